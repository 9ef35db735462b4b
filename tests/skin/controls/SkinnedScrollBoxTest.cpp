// The skinned scroll box: the wheel with and without AutoMouseWheel, the scroll notifications
// of the skinned bars, printing into a caller's DC, and its look.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/display/PngFile.h"
#include "platform/win/Compositor.h"
#include "skin/controls/sScrollBox.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

// A focusable child that takes the wheel or leaves it.
class WheelTaker : public TWinControl {
public:
    explicit WheelTaker(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }
    bool Takes = false;
    int Turns = 0;

protected:
    void WndProc(TMessage& message) override {
        if (message.Msg == WM_MOUSEWHEEL) {
            ++Turns;
            message.Result = Takes ? 1 : 0;
            return;
        }
        TWinControl::WndProc(message);
    }
};

class SkinnedScrollBox : public test::SkinnedForm {
protected:
    void SetUp() override {
        ShowSkinnedForm(260, 220);
        box = Child<TsScrollBox>(form, 10, 10, 200, 150);
        box->VertScrollBar().SetIncrement(8);
        child = Child<WheelTaker>(box, 10, 10, 60, 20);
        child->SetParent(box);
        auto* tall = Child<TWinControl>(box, 10, 400, 60, 20);
        tall->SetParent(box);
        box->HandleNeeded();
        display.PumpMessages();
    }

    TsScrollBox* box = nullptr;
    WheelTaker* child = nullptr;
};

TEST_F(SkinnedScrollBox, AutoMouseWheelGivesTheFocusedControlTheFirstTurn) {
    struct Case {
        bool autoWheel;
        bool childTakes;
        int childTurns;
        int position;  // after one notch down from 40
    };
    const Case cases[] = {
        {true, true, 1, 40},   // the child keeps the turn
        {true, false, 1, 48},  // it leaves it: the box scrolls by one increment
    };
    for (const Case& c : cases) {
        box->SetAutoMouseWheel(c.autoWheel);
        child->SetFocus();
        display.PumpMessages();
        box->VertScrollBar().SetPosition(40);  // after the focus, which scrolls the child into view
        child->Takes = c.childTakes;
        child->Turns = 0;
        int befores = 0;
        int afters = 0;
        box->OnBeforeScroll = [&](TObject*) { ++befores; };
        box->OnAfterScroll = [&](TObject*) { ++afters; };
        POINT over = box->ClientToScreen({100, 100});
        box->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(over.x, over.y));
        EXPECT_EQ(child->Turns, c.childTurns) << c.childTakes;
        EXPECT_EQ(box->VertScrollBar().Position(), c.position) << c.childTakes;
        EXPECT_EQ(befores, c.position != 40 ? 1 : 0);
        EXPECT_EQ(afters, befores);
    }
}

// On a skinned form a wheel turned over a box that takes it scrolls the box although the focus
// is on a control outside it that leaves the turn; a box inside a panel is found too.
TEST_F(SkinnedScrollBox, WheelOverTheBoxScrollsItWithTheFocusElsewhere) {
    new TsSkinProvider(form);
    auto* outside = Child<TWinControl>(form, 220, 10, 30, 20);
    outside->SetTabStop(true);
    auto* panel = Child<TPanel>(form, 10, 165, 200, 50);
    auto* inner = Child<TsScrollBox>(panel, 0, 0, 200, 50);
    inner->VertScrollBar().SetIncrement(8);
    Child<TWinControl>(inner, 10, 400, 60, 20);
    display.PumpMessages();
    struct Case {
        const char* name;
        TsScrollBox* target;
        bool autoWheel;
        TControl* under;  // where the mouse is
        POINT at;
        int position;  // of the target after one notch down from 40
    };
    const Case cases[] = {
        {"over the box", box, true, box, {100, 100}, 48},
        {"over the box in a panel", inner, true, inner, {100, 25}, 48},
        {"box without AutoMouseWheel", box, false, box, {100, 100}, 40},
        {"over the focused control", box, true, outside, {10, 10}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.target->SetAutoMouseWheel(c.autoWheel);
        outside->SetFocus();
        display.PumpMessages();
        c.target->VertScrollBar().SetPosition(40);
        POINT mouse = c.under->ClientToScreen(c.at);
        display.MoveMouse(mouse.x, mouse.y);
        display.PumpMessages();
        display.Wheel(-120);
        display.PumpMessages();
        EXPECT_EQ(c.target->VertScrollBar().Position(), c.position);
        EXPECT_TRUE(outside->Focused());
    }

    // Also while the skin is off.
    manager.SetActive(false);
    display.PumpMessages();
    box->SetAutoMouseWheel(true);
    outside->SetFocus();
    box->VertScrollBar().SetPosition(40);
    POINT mouse = box->ClientToScreen({100, 100});
    display.MoveMouse(mouse.x, mouse.y);
    display.Wheel(-120);
    display.PumpMessages();
    EXPECT_EQ(box->VertScrollBar().Position(), 48);
}

TEST_F(SkinnedScrollBox, ScrollCommandsFrameEveryScroll) {
    std::vector<std::string> calls;
    box->OnBeforeScroll = [&](TObject*) { calls.push_back("before"); };
    box->OnAfterScroll = [&](TObject*) { calls.push_back("after"); };
    box->Perform(SkinCommandMessage, SkinCommandWParam(scScrollNotify1), WM_VSCROLL);
    box->VertScrollBar().SetPosition(16);
    box->Perform(SkinCommandMessage, SkinCommandWParam(scScrollNotify2), WM_VSCROLL);
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"}));
}

TEST_F(SkinnedScrollBox, PrintGivesTheCallersDCBack) {
    auto printed = NewPf32Bitmap(box->Width() + 20, box->Height() + 20);
    HDC dc = printed->Canvas().Handle();
    SetViewportOrgEx(dc, 10, 10, nullptr);
    IntersectClipRect(dc, 0, 0, box->Width(), box->Height());
    RECT clipBefore{};
    GetClipBox(dc, &clipBefore);
    box->Perform(WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_NONCLIENT);
    POINT origin{};
    RECT clipAfter{};
    GetViewportOrgEx(dc, &origin);
    GetClipBox(dc, &clipAfter);
    EXPECT_EQ(origin.x, 10);
    EXPECT_EQ(origin.y, 10);
    EXPECT_EQ(clipAfter.right, clipBefore.right);
    EXPECT_EQ(clipAfter.bottom, clipBefore.bottom);

    ASSERT_NE(box->ScrollAdapter(), nullptr);
    HBITMAP picture = CaptureWindow(form->Handle());
    EXPECT_TRUE(SavePng(picture, parch::test::PicturePath("scroll_box_contact_sheet.png")));
    DeleteObject(picture);
}

// A plain section with a borders mask wider than the window's frame: the part of the borders
// inside the client area is the mask's, the rest the section's colour.
class PlainScrollBox : public FormFixture {
protected:
    TsSkinManager manager;
};

TEST_F(PlainScrollBox, BordersWiderThanTheFrameReachIntoTheClientArea) {
    auto section = test::MakeSection("PANEL_LOW", 0x00A000, 0);
    test::LoadSections(manager, {section});
    manager.Tables().Masks.push_back(test::MakeMask(manager, "PANEL_LOW", "BORDERSMASK", 18, 18, 6));
    manager.Tables().Sections[0].BordersMaskIdx = static_cast<int>(manager.Tables().Masks.size()) - 1;
    TForm* form = MakeForm(200, 160);
    Show(form);
    auto* box = Child<TsScrollBox>(form, 10, 10, 120, 90);
    box->SkinData().UpdateIndexes();
    box->HandleNeeded();
    ASSERT_FALSE(box->SkinData().NeedsSkinPainting());
    box->Invalidate();
    display.PumpMessages();
    auto shown = test::ScreenImage(*form, *box);
    // Window (3, 3): inside the client, within the 6-pixel borders.
    EXPECT_EQ(test::PixelAt(*shown, 3, 3) & 0xFFFFFF, 0x606060u);
    EXPECT_EQ(test::PixelAt(*shown, 60, 45) & 0xFFFFFF, 0x00A000u);
}

// A plain section without borders shows its parent's colour through the box, whatever colour
// the section has; with a custom colour the box shows its own.
TEST_F(PlainScrollBox, APlainSectionWithoutBordersShowsTheParentsColour) {
    auto section = test::MakeSection("PANEL_LOW", 0x00A000, 0);
    test::LoadSections(manager, {section});
    TForm* form = MakeForm(200, 160);
    form->SetColor(static_cast<TColor>(0x404040));
    Show(form);
    auto* box = Child<TsScrollBox>(form, 10, 10, 120, 90);
    box->SkinData().UpdateIndexes();
    box->HandleNeeded();
    ASSERT_FALSE(box->SkinData().NeedsSkinPainting());
    box->Invalidate();
    display.PumpMessages();
    EXPECT_EQ(test::PixelAt(*test::ScreenImage(*form, *box), 60, 45) & 0xFFFFFF, 0x404040u) << "the parent's";
    box->SkinData().SetCustomColor(true);
    box->SetColor(static_cast<TColor>(0x202020));
    box->Invalidate();
    display.PumpMessages();
    EXPECT_EQ(test::PixelAt(*test::ScreenImage(*form, *box), 60, 45) & 0xFFFFFF, 0x202020u) << "a custom colour";
}

TEST_F(SkinnedScrollBox, ConstrainedResizeGetsTheLimitsAndMayChangeThem) {
    struct Case {
        const char* name;
        std::function<void(int& minW, int& minH, int& maxW, int& maxH)> adjust;
        int width, height;  // asked for
        int wantWidth, wantHeight;
    };
    const Case cases[] = {
        {"limits kept", [](int&, int&, int&, int&) {}, 300, 10, 180, 40},
        {"narrower", [](int&, int&, int& maxW, int&) { maxW = 120; }, 300, 100, 120, 100},
        {"lower", [](int&, int& minH, int&, int&) { minH = 0; }, 100, 10, 100, 10},
        {"loosened", [](int&, int&, int& maxW, int&) { maxW = 0; }, 300, 100, 300, 100},
    };
    box->Constraints().MinHeight = 40;
    box->Constraints().MaxWidth = 180;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> seen;
        box->OnConstrainedResize = [&](TObject* sender, int& minW, int& minH, int& maxW, int& maxH) {
            EXPECT_EQ(sender, box);
            seen = {minW, minH, maxW, maxH};
            c.adjust(minW, minH, maxW, maxH);
        };
        box->SetBounds(10, 10, c.width, c.height);
        display.PumpMessages();
        EXPECT_EQ(seen, (std::vector<int>{0, 40, 180, 0}));
        EXPECT_EQ(box->Width(), c.wantWidth);
        EXPECT_EQ(box->Height(), c.wantHeight);
        RECT window;
        GetWindowRect(box->Handle(), &window);
        EXPECT_EQ(window.right - window.left, c.wantWidth);
    }
    EXPECT_EQ(box->Constraints().MaxWidth, 180);  // a handler's change holds for that resize only
}

}  // namespace
}  // namespace parch
