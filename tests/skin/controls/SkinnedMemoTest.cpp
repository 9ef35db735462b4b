// The skinned memo: its window carries a scroll adapter while skinned and gets its native
// look back with a new window when the skin goes; scroll notifications.

#include <gtest/gtest.h>

#include "platform/display/PngFile.h"
#include "platform/win/Compositor.h"
#include "skin/controls/sMemo.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

// Fixture: every test gets a skinned form of 220 by 200 pixels and makes its memos with NewMemo at
// a chosen top.
class SkinnedMemo : public test::SkinnedForm {
protected:
    void SetUp() override { ShowSkinnedForm(220, 200); }
    // Makes a 180 by 80 memo with a vertical scroll bar and ten lines (the count the skin-removal
    // test expects to survive a new window), makes its window and handles pending messages before
    // returning it.
    TsMemo* NewMemo(int top) {
        auto* memo = Child<TsMemo>(form, 10, top, 180, 80);
        memo->SetScrollBars(ssVertical);
        memo->Lines().SetText("one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten");
        memo->HandleNeeded();
        display.PumpMessages();
        return memo;
    }
};

TEST_F(SkinnedMemo, SkinGoingGivesTheWindowItsNativeLookBack) {
    TsMemo* memo = NewMemo(10);
    EXPECT_EQ(memo->SkinData().SkinSection(), "EDIT");
    EXPECT_EQ(memo->SkinData().ControlKind, 7);
    ASSERT_NE(memo->ScrollAdapter(), nullptr);
    HWND before = memo->Handle();

    // A second manager that this memo does not belong to: a removal sent with it as the sender
    // must leave the scroll adapter in place.
    TsSkinManager other;
    memo->Perform(SkinCommandMessage, SkinCommandWParam(scSkinRemoved), reinterpret_cast<LPARAM>(&other));
    EXPECT_NE(memo->ScrollAdapter(), nullptr) << "another manager's skin is none of its business";

    // The removal from the memo's own manager drops the adapter; HandleNeeded afterwards must give
    // a different window handle than the one saved before.
    memo->Perform(SkinCommandMessage, SkinCommandWParam(scSkinRemoved), reinterpret_cast<LPARAM>(&manager));
    EXPECT_EQ(memo->ScrollAdapter(), nullptr);
    memo->HandleNeeded();
    EXPECT_NE(memo->Handle(), before) << "a new window";
    EXPECT_EQ(memo->Lines().Count(), 10) << "the text survives";
}

// The same SB_LINEDOWN is sent as WM_VSCROLL and as WM_HSCROLL; only the vertical one may raise
// OnVScroll.
TEST_F(SkinnedMemo, OnlyVerticalScrollingIsReported) {
    TsMemo* memo = NewMemo(10);
    int vertical = 0;
    memo->OnVScroll = [&](TObject*) { ++vertical; };
    struct Case {
        UINT msg;
        int expected;
    };
    for (const Case& c : {Case{WM_VSCROLL, 1}, Case{WM_HSCROLL, 0}}) {
        // Reset per case so each count covers one message only.
        vertical = 0;
        memo->Perform(c.msg, SB_LINEDOWN, 0);
        EXPECT_EQ(vertical, c.expected) << c.msg;
    }
}

// A picture for people to look at: a focused memo above a disabled one. The only check is that the
// skin's scroll adapter is still attached.
TEST_F(SkinnedMemo, ContactSheet) {
    TsMemo* normal = NewMemo(10);
    TsMemo* disabled = NewMemo(100);
    disabled->SetEnabled(false);
    normal->SetFocus();
    display.PumpMessages();
    HBITMAP picture = CaptureWindow(form->Handle());
    EXPECT_TRUE(SavePng(picture, parch::test::PicturePath("memo_contact_sheet.png")));
    DeleteObject(picture);
    EXPECT_NE(normal->ScrollAdapter(), nullptr);
}

}  // namespace
}  // namespace parch
