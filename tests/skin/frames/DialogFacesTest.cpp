// Skinned system dialogs in the internal skin against the faces tools/make_adapter_refs.py
// composes with Pillow (AdapterFaceCells.h): frame, title band and title buttons of a message
// box and of a sizeable dialog, active and inactive, with a title button hot and pressed. The
// caption's text is masked; pixels the dialog's region cuts away are left out. Statics and check
// boxes on the dialog show its face around their text, whichever look the dialog has.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/PngFile.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Regions.h"
#include "platform/win/Compositor.h"
#include "platform/win/Painting.h"
#include "skin/frames/acButtonAdapters.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/frames/AdapterFaceCells.h"
#include "tests/skin/frames/DialogFrameFixtures.h"

namespace parch::test {
namespace {

class DialogFaces : public DialogFrameTest {
protected:
    // Another top-level window to take the activation away from the dialog.
    HWND Elsewhere() {
        if (!elsewhere_) elsewhere_ = rec.Create("elsewhere", WS_POPUP | WS_VISIBLE, nullptr, {700, 500, 760, 540});
        return elsewhere_;
    }

    // Each cell of the dialog against refs/<prefix>_<cell>.png, outside the caption's text.
    void ExpectDialogCells(HWND dialog, const std::string& prefix, const std::vector<FaceCell>& cells) {
        TacDialogWnd* adapter = DialogAdapterOf(dialog);
        ASSERT_NE(adapter, nullptr);
        FaceSheet sheet(prefix);
        for (const FaceCell& cell : cells) {
            cell.arrange();
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
            display.PumpMessages();
            // The region's corners show what lies behind the dialog; they are not its face.
            std::vector<RECT> masked = cell.masked;
            HRGN region = CreateRectRgn(0, 0, 0, 0);
            const RECT w = WindowRect(dialog);
            if (GetWindowRgn(dialog, region) != ERROR)
                for (int y = 0; y < w.bottom - w.top; ++y)
                    for (int x = 0; x < w.right - w.left; ++x)
                        if (!PtInRegion(region, x, y)) masked.push_back(RECT{x, y, x + 1, y + 1});
            DeleteObject(region);
            ExpectFaceMatchesRef(dialog, prefix + "_" + cell.name, masked, &sheet);
        }
    }

    HWND elsewhere_ = nullptr;
};

// A message box (a close button only, hot and pressed too) and a sizeable dialog, each active
// and inactive.
TEST_F(DialogFaces, MessageBoxAndSizeableDialog) {
    // The frame itself shows a hot or pressed button, not a fading window over it.
    manager.Effects.AllowGlowing = false;
    // The reference script's DIALOG_KINDS: the frame, the caption and where each title button
    // lies (its code, left and top).
    struct Place {
        int code, left, top;
    };
    struct Kind {
        const char* prefix;
        DWORD style;
        int frame;
        std::vector<Place> buttons;
        bool closeStates;
    };
    const Kind kinds[] = {
        {"dialog_message_box", kMessageBoxStyle, 3, {{HTCLOSE, 285, 6}}, true},
        {"dialog_sizeable",
         kSizeableDialogStyle,
         4,
         {{HTCLOSE, 280, 3}, {HTMAXBUTTON, 258, 3}, {HTMINBUTTON, 236, 3}},
         false},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.prefix);
        HWND dialog = MakeDialog(kind.style);
        TacDialogWnd* adapter = DialogAdapterOf(dialog);
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(adapter->FrameWidth(), kind.frame);
        EXPECT_EQ(adapter->CaptionHeight(), 23);
        for (const Place& place : kind.buttons) {
            EXPECT_EQ(adapter->Button(place.code)->Rect.left, place.left) << place.code;
            EXPECT_EQ(adapter->Button(place.code)->Rect.top, place.top) << place.code;
        }
        const RECT caption{adapter->FrameWidth(), 0, 90, adapter->TitleHeight()};
        const POINT close = ButtonCentre(dialog, *adapter->Button(HTCLOSE));
        std::vector<FaceCell> cells = {
            {"active", [&] { SetActiveWindow(dialog); }, {caption}},
            {"inactive", [&] { SetActiveWindow(Elsewhere()); }, {caption}},
        };
        if (kind.closeStates) {
            cells.push_back({"close_hot",
                             [&] {
                                 SetActiveWindow(dialog);
                                 display.MoveMouse(close.x, close.y);
                                 display.PumpMessages();
                             },
                             {caption}});
            cells.push_back({"close_pressed",
                             [&] {
                                 display.MouseDown();
                                 display.PumpMessages();
                             },
                             {caption}});
        }
        ExpectDialogCells(dialog, kind.prefix, cells);
        // Let go away from the button: the dialog stays.
        display.MoveMouse(5, 5);
        display.MouseUp();
        display.PumpMessages();
        DestroyWindow(dialog);
        display.PumpMessages();
    }
}

// The dialog's face changes with its activation; statics and check boxes let it show through
// around their text instead of laying a face of their own over it.
TEST_F(DialogFaces, StaticsAndCheckBoxesShowTheDialogsFace) {
    HWND dialog = MakeDialog(kMessageBoxStyle, 0, "Document properties", [](DialogTemplateBuilder& b) {
        b.AddItem("Static", WS_CHILD | WS_VISIBLE | SS_LEFT, RECT{10, 10, 190, 24}, 101, "Pages: 12");
        b.AddItem("Button", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, RECT{10, 30, 150, 42}, 102, "Keep images");
    });
    ASSERT_NE(DialogAdapterOf(dialog), nullptr);
    const HWND children[] = {GetDlgItem(dialog, 101), GetDlgItem(dialog, 102)};
    const std::pair<const char*, std::function<void()>> looks[] = {
        {"active", [&] { SetActiveWindow(dialog); }},
        {"inactive", [&] { SetActiveWindow(Elsewhere()); }},
    };
    for (const auto& [look, arrange] : looks) {
        SCOPED_TRACE(look);
        arrange();
        RedrawWindow(dialog, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        display.PumpMessages();
        const ScreenShot shot;
        RECT client;
        GetClientRect(dialog, &client);
        const COLORREF face = shot.ClientPixel(dialog, client.right / 2, client.bottom - 4);
        for (HWND child : children) {
            ASSERT_NE(child, nullptr);
            RECT r;
            GetClientRect(child, &r);
            // Right of the text, on the child's middle row.
            EXPECT_EQ(shot.ClientPixel(child, r.right - 3, r.bottom / 2), face) << GetDlgCtrlID(child);
        }
    }
    DestroyWindow(dialog);
    display.PumpMessages();
}

// A group box in a dialog shows the skin's frame and caption and leaves its inside to the
// dialog: the controls it groups and the dialog's face between them.
TEST_F(DialogFaces, GroupBoxShowsTheSkinsFrameAroundTheDialogsFace) {
    HWND dialog = MakeDialog(kMessageBoxStyle, 0, "Export", [](DialogTemplateBuilder& b) {
        b.AddItem("Button", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, RECT{8, 6, 192, 80}, 101, "Output");
        b.AddItem("Button", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, RECT{18, 24, 150, 36}, 102, "Keep images");
        b.AddItem("Static", WS_CHILD | WS_VISIBLE | SS_LEFT, RECT{18, 44, 150, 56}, 103, "Pages: 12");
    });
    ASSERT_NE(DialogAdapterOf(dialog), nullptr);
    const HWND group = GetDlgItem(dialog, 101);
    auto* adapter = dynamic_cast<TacGroupBoxWnd*>(GetAdapterOfWnd(group));
    ASSERT_NE(adapter, nullptr);
    EXPECT_TRUE(adapter->DialogMode);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();
    HBITMAP picture = CaptureWindow(dialog);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(SavePng(picture, PicturePath("dialog_group_box-headless.png")));
    DeleteObject(picture);

    const ScreenShot shot;
    RECT client;
    GetClientRect(dialog, &client);
    const COLORREF face = shot.ClientPixel(dialog, client.right / 2, client.bottom - 4);
    RECT box;
    GetClientRect(group, &box);
    TBitmap* cache = adapter->SkinData().CacheBitmap.get();
    ASSERT_TRUE(cache && !cache->Empty());
    const RECT caption = adapter->CaptionArea();
    const int half = (caption.bottom - caption.top) / 2;
    // The frame's edges, below the caption, are the skin's picture of the group.
    const POINT edges[] = {{0, half + 8}, {1, box.bottom / 2}, {box.right - 1, box.bottom / 2},
                           {box.right / 2, box.bottom - 1}, {box.right - 20, half}};
    for (const POINT& p : edges)
        EXPECT_EQ(shot.ClientPixel(group, p.x, p.y), static_cast<COLORREF>(cache->Canvas().Pixels(p.x, p.y)) & 0xFFFFFF)
            << p.x << "," << p.y;
    // Inside the frame, around and between the grouped controls, the dialog's face.
    const POINT inside[] = {{box.right - 12, box.bottom / 2}, {box.right / 2, box.bottom - 10}};
    for (const POINT& p : inside) EXPECT_EQ(shot.ClientPixel(group, p.x, p.y), face) << p.x << "," << p.y;
    for (const int id : {102, 103}) {
        const HWND child = GetDlgItem(dialog, id);
        RECT r;
        GetClientRect(child, &r);
        EXPECT_EQ(shot.ClientPixel(child, r.right - 3, r.bottom / 2), face) << id;
    }
    DestroyWindow(dialog);
    display.PumpMessages();
}

}  // namespace
}  // namespace parch::test
