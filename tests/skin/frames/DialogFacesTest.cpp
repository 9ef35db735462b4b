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

#include "platform/gdi/Regions.h"
#include "platform/win/Painting.h"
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

}  // namespace
}  // namespace parch::test
