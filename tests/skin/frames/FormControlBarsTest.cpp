// Controls that already show when their form gets a provider: their adapters take over the
// scroll bars and the frame at once, not only after the next frame change. A scroll box whose
// content reaches under its bars shows the bars, skinned or not.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/ExtCtrls.h"
#include "framework/Scrolling.h"
#include "framework/StdCtrls.h"
#include "framework/graphics/Bitmap.h"
#include "platform/win/ScrollBarInfo.h"
#include "platform/win/ScrollBars.h"
#include "platform/win/WinMessages.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acAdapterPaint.h"
#include "skin/frames/acEditAdapters.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/framework/FormFixture.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

class FormControlBars : public FormFixture {
protected:
    void SetUp() override {
        test::LoadInternalSkin(manager);
        manager.ThirdParty.WriteKindList(0, "TEdit\r\nTMemo\r\nTListBox");
        manager.FillThirdLists(false);
    }
    TsSkinManager manager;
};

// The pixels of the form's picture that differ from `expected`, a picture of what should show
// at `onScreen` (screen coordinates), which lies on `control`.
int DifferencesOnScreen(TForm* form, TWinControl* control, const RECT& onScreen, TBitmap& expected) {
    RECT window;
    GetWindowRect(control->Handle(), &window);
    const WindowPixels shot(form);
    int differences = 0;
    for (int y = 0; y < expected.Height(); ++y)
        for (int x = 0; x < expected.Width(); ++x)
            if (shot.AtWindow(control, onScreen.left - window.left + x, onScreen.top - window.top + y) !=
                GetPixel(expected.Canvas().Handle(), x, y))
                ++differences;
    return differences;
}

struct BarsCase {
    const char* name;
    std::function<TWinControl*(TForm*)> make;
};

TEST_F(FormControlBars, AShownControlsBarIsTheAdaptersAtOnce) {
    const std::vector<BarsCase> cases = {
        {"list box",
         [](TForm* f) {
             auto* list = new TListBox(f);
             list->SetParent(f);
             list->SetBounds(10, 10, 200, 160);
             for (int i = 0; i < 200; ++i) list->Items().Add("Line " + std::to_string(i));
             return list;
         }},
        {"memo",
         [](TForm* f) {
             auto* memo = new TMemo(f);
             memo->SetParent(f);
             memo->SetBounds(10, 10, 200, 160);
             memo->SetScrollBars(ssVertical);
             for (int i = 0; i < 200; ++i) memo->Lines().Add("Line " + std::to_string(i));
             return memo;
         }},
    };
    for (const BarsCase& c : cases) {
        SCOPED_TRACE(c.name);
        TForm* form = MakeForm(300, 200);
        TWinControl* control = c.make(form);
        Show(form);
        new TsSkinProvider(form);
        display.PumpMessages();
        auto* adapter = dynamic_cast<TacScrollWnd*>(GetAdapterOfWnd(control->Handle()));
        ASSERT_NE(adapter, nullptr);
        EXPECT_TRUE(adapter->VertBar().shown);
        const RECT bar = adapter->GetVertBarRect();
        ASSERT_GT(bar.right, bar.left);
        // The bar answers as the adapter's: a click on its lower arrow scrolls one line.
        const POINT arrow{(bar.left + bar.right) / 2, bar.bottom - 3};
        EXPECT_EQ(SendMessage(control->Handle(), WM_NCHITTEST, 0, MAKELPARAM(arrow.x, arrow.y)), HTVSCROLL);
        // Laid out again with the same font, the control sets its bars anew: they stay skinned.
        SendMessage(control->Handle(), WM_SETFONT, SendMessage(control->Handle(), WM_GETFONT, 0, 0), 1);
        display.PumpMessages();
        TBitmap expected(1, 1);
        ASSERT_TRUE(adapter->PaintBar(SB_VERT, expected));
        EXPECT_EQ(DifferencesOnScreen(form, control, bar, expected), 0);
        delete form;
    }
}

// The bar as it should look, from the adapter when skinned, else from the system's painting;
// `onScreen` is where it lies.
void ExpectedBar(HWND window, TacScrollWnd* adapter, int kind, TBitmap& picture, RECT& onScreen) {
    if (adapter) {
        onScreen = kind == SB_VERT ? adapter->GetVertBarRect() : adapter->GetHorzBarRect();
        ASSERT_TRUE(adapter->PaintBar(kind, picture));
        return;
    }
    SCROLLBARINFO info;
    ASSERT_TRUE(GetScrollBarInfo(window, kind == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL, &info));
    onScreen = info.rcScrollBar;
    win::ScrollState state;
    ASSERT_TRUE(win::GetScrollState(window, kind, state));
    picture.SetSize(onScreen.right - onScreen.left, onScreen.bottom - onScreen.top);
    const RECT whole{0, 0, picture.Width(), picture.Height()};
    win::PaintScrollBar(picture.Canvas().Handle(), whole, kind == SB_VERT, state);
}

TEST_F(FormControlBars, AScrollBoxShowsItsBarsOverContentReachingUnderThem) {
    manager.ThirdParty.WriteKindList(18, "TScrollBox");
    manager.FillThirdLists(false);
    for (const bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "skinned" : "system bars");
        TForm* form = MakeForm(300, 200);
        auto* box = Child<TScrollBox>(form, 10, 10, 180, 94);
        Child<TPanel>(box, 0, 0, 360, 188);
        Show(form);
        TacScrollWnd* adapter = nullptr;
        if (skinned) {
            new TsSkinProvider(form);
            display.PumpMessages();
            adapter = dynamic_cast<TacScrollWnd*>(GetAdapterOfWnd(box->Handle()));
            ASSERT_NE(adapter, nullptr);
        }
        for (const int kind : {SB_VERT, SB_HORZ}) {
            SCOPED_TRACE(kind == SB_VERT ? "vertical" : "horizontal");
            TBitmap expected(1, 1);
            RECT bar{};
            ExpectedBar(box->Handle(), adapter, kind, expected, bar);
            ASSERT_EQ(expected.Width(), bar.right - bar.left);
            ASSERT_EQ(expected.Height(), bar.bottom - bar.top);
            EXPECT_EQ(DifferencesOnScreen(form, box, bar, expected), 0)
                << "of " << expected.Width() * expected.Height();
        }
        delete form;
    }
}

// A list box wears the edit section's frame and face as the memo beside it does, not the
// window's own sunken edge, though it lays itself out anew while the skin's colours go on.
TEST_F(FormControlBars, AListBoxShowsTheEditSectionsFrameAndFace) {
    for (int lines : {3, 30}) {
        SCOPED_TRACE(std::to_string(lines) + " lines");
        TForm* form = MakeForm(420, 160);
        auto* memo = Child<TMemo>(form, 10, 10, 180, 120);
        auto* list = Child<TListBox>(form, 210, 10, 180, 120);
        for (int i = 0; i < lines; ++i) list->Items().Add("List line " + std::to_string(i));
        Show(form);
        new TsSkinProvider(form);
        display.AdvanceTime(2000);
        display.PumpMessages();
        auto* adapter = dynamic_cast<TacEditWnd*>(GetAdapterOfWnd(list->Handle()));
        ASSERT_NE(adapter, nullptr);
        ASSERT_EQ(adapter->SkinData().SkinSection(), "EDIT");

        WindowPixels pixels(form);
        // The frame is the memo's, pixel for pixel, along the left and top edges the bar leaves alone.
        const int frame = adapter->FrameWidth();
        ASSERT_GT(frame, 0);
        int differing = 0;
        for (int d = 0; d < frame; ++d)
            for (int along = 4; along < 100; ++along) {
                differing += pixels.AtWindow(list, d, along) != pixels.AtWindow(memo, d, along);
                differing += pixels.AtWindow(list, along, d) != pixels.AtWindow(memo, along, d);
            }
        EXPECT_EQ(differing, 0);
        const COLORREF face = static_cast<COLORREF>(ColorToRGB(SectionColor(adapter->SkinData(), false)));
        EXPECT_EQ(pixels.AtWindow(list, 90, 112), face);
        EXPECT_EQ(list->Color(), SectionColor(adapter->SkinData(), false));
        delete form;
    }
}

}  // namespace
}  // namespace parch
