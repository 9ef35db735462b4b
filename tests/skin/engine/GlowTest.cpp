// Glows around hot controls: size, placement and cropping, click-through windows, and handles
// that stay harmless once their glow is gone.

#include <gtest/gtest.h>

#include <functional>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/win/Messages.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sGlow.h"
#include "skin/engine/sSkinnedForms.h"
#include "tests/platform/win/ScreenPixel.h"
#include "tests/skin/engine/CommonDataFixtures.h"

namespace parch {
namespace {

class Glow : public ::testing::Test {
protected:
    void SetUp() override {
        TsGeneralData button = test::MakeSection("BTN", 0x00C0C0C0, 0);
        button.Glow = 1;
        button.GlowMargin = 2;
        test::LoadSections(manager, {button, test::MakeSection("PLAIN", 0, 0)});
        manager.Tables().Masks.push_back(test::MakeMask(manager, "BTN", "GLOW0", 30, 30, 10));
    }
    void TearDown() override { FreeAllGlowEffects(false); }

    int Show(RECT r, RECT v, int margin = 2, const char* section = "BTN") {
        return ShowGlowEffect(r, v, section, &manager, nullptr, 255, margin, "GLOW");
    }
    static RECT WindowRect(int handle) {
        RECT rect{};
        GetWindowRect(GlowWindow(handle)->Handle(), &rect);
        return rect;
    }

    HeadlessDisplay display;
    TApplication app;
    TsSkinManager manager;
};

TEST_F(Glow, SurroundsTheControlByTheMaskBordersLessTheMargin) {
    int handle = Show({100, 100, 160, 130}, {0, 0, 60, 30});
    ASSERT_GE(handle, 0);
    RECT r = WindowRect(handle);
    EXPECT_EQ(r.left, 92);
    EXPECT_EQ(r.top, 92);
    EXPECT_EQ(r.right - r.left, 60 + 20 - 4);
    EXPECT_EQ(r.bottom - r.top, 30 + 20 - 4);
    HWND window = GlowWindow(handle)->Handle();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(SendMessage(window, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    EXPECT_NE(GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
}

TEST_F(Glow, APartlyVisibleControlCropsItsGlow) {
    // Ten pixels of the control lie outside on the left: the glow starts L + 10 - M further in.
    int handle = Show({100, 100, 160, 130}, {10, 0, 60, 30});
    ASSERT_GE(handle, 0);
    RECT r = WindowRect(handle);
    EXPECT_EQ(r.left, 100 + 18 + 2 - 10);
    EXPECT_EQ(r.right - r.left, 76 - 18);
    EXPECT_EQ(r.bottom - r.top, 46);
}

// A mask whose ten-pixel borders are opaque red and whose centre is clear: wherever the screen
// shows red, a border of the glow stands there.
TsMaskData RedRingMask(TsSkinManager& manager) {
    TsMaskData mask = test::MakeMask(manager, "RING", "GLOW0", 30, 30, 10);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool centre = x >= 10 && x < 20 && y >= 10 && y < 20;
            reinterpret_cast<std::uint32_t*>(mask.Picture->ScanLine(y))[x] = centre ? 0u : 0xFFFF0000u;
        }
    return mask;
}

// The glow of a control cut by its parent keeps the borders of the whole control's glow: none of
// them may stand over the part of the control that shows (beyond the margin by which every glow
// reaches over its control).
TEST_F(Glow, ACutGlowDrawsNoBorderOverTheVisibleControl) {
    TsGeneralData ring = test::MakeSection("RING", 0, 0);
    ring.Glow = 1;
    test::LoadSections(manager, {ring});
    manager.Tables().Masks.push_back(RedRingMask(manager));
    const COLORREF red = RGB(255, 0, 0);
    const RECT control{100, 100, 160, 130};
    struct Case {
        const char* name;
        RECT visible;
    };
    const Case cases[] = {
        {"right part hidden", {0, 0, 40, 30}},
        {"bottom part hidden", {0, 0, 60, 18}},
        {"both sides hidden", {10, 0, 40, 30}},
        {"top and bottom hidden", {0, 8, 60, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int handle = ShowGlowEffect(control, c.visible, "RING", &manager, nullptr, 255, 2, "GLOW");
        ASSERT_GE(handle, 0);
        const RECT shown{control.left + c.visible.left, control.top + c.visible.top, control.left + c.visible.right,
                         control.top + c.visible.bottom};
        const int margin = 2;
        const RECT inside{shown.left + margin, shown.top + margin, shown.right - margin, shown.bottom - margin};
        ScreenSnapshot screen;
        EXPECT_EQ(screen.CountInRect(inside, red), 0);
        // Where the whole glow has a border outside the control, the cut one shows it too.
        RECT glow = WindowRect(handle);
        if (c.visible.left == 0) {
            EXPECT_EQ(screen.Pixel(glow.left + 2, shown.top + 5), red);
        }
        if (c.visible.top == 0) {
            EXPECT_EQ(screen.Pixel(shown.left + 5, glow.top + 2), red);
        }
        FreeAllGlowEffects(false);
    }
}

// A control of an MDI child glows among the top-level windows beside the MDI frame: the child's
// own window lies inside the frame and has no place among them. A frame that stays on top takes
// the glow into the topmost band with it, or the glow would lie hidden behind the frame.
TEST_F(Glow, AControlOfAnMdiChildGlowsBesideTheFrame) {
    TForm* frame = nullptr;
    app.CreateForm(frame);
    frame->SetFormStyle(fsMDIForm);
    frame->SetBounds(20, 20, 500, 400);
    frame->Show();
    SetWindowPos(frame->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    AddSkinnedForm(frame);
    auto* child = new TForm(&app);
    child->SetFormStyle(fsMDIChild);
    child->SetBounds(0, 0, 250, 180);
    child->Show();
    auto* panel = new test::TsPanel(child, 32);
    panel->SetParent(child);
    panel->SetBounds(10, 10, 60, 30);
    panel->SkinData.SetSkinSection("BTN");
    panel->Perform(CM_MOUSEENTER, 0, 0);
    ASSERT_NE(panel->SkinData.GlowSlot, -1);
    HWND glow = GlowWindow(panel->SkinData.GlowSlot)->Handle();
    EXPECT_NE(GetWindowLongPtr(glow, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(GetWindow(glow, GW_HWNDNEXT), frame->Handle());
    FreeAllGlowEffects(false);
    RemoveSkinnedForm(frame);
    app.DestroyComponents();
}

TEST_F(Glow, NothingToShowGivesNoHandle) {
    EXPECT_EQ(Show({0, 0, 60, 30}, {0, 0, 60, 30}, 2, "PLAIN"), -1);
    // A margin wider than the borders and the control leaves no area.
    EXPECT_EQ(Show({0, 0, 6, 3}, {0, 0, 6, 3}, 20), -1);
    // Cropping to the visible part can leave nothing as well.
    EXPECT_GE(Show({0, 0, 60, 30}, {55, 0, 60, 30}, 14), 0);
    FreeAllGlowEffects(false);
    EXPECT_EQ(Show({0, 0, 60, 30}, {55, 0, 60, 30}, 15), -1);
    EXPECT_EQ(GlowEffectCount(), 0);
}

// A removed glow's window is released: it goes after the messages already waiting for it.
// When the manager or the program is going, nothing will handle them, and it goes at once.
TEST_F(Glow, ARemovedGlowsWindowIsReleasedUnlessItsManagerOrTheProgramIsGoing) {
    struct Case {
        const char* name;
        std::function<void(TsSkinManager&)> remove;
        bool goneAtOnce;
    } cases[] = {
        {"removed", [](TsSkinManager&) { FreeAllGlowEffects(false); }, false},
        {"manager going", [](TsSkinManager& m) { m.Destroying(); FreeAllGlowEffects(false); }, true},
        {"program ending", [this](TsSkinManager&) { app.Terminate(); FreeAllGlowEffects(false); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TsSkinManager own;
        TsGeneralData button = test::MakeSection("BTN", 0x00C0C0C0, 0);
        button.Glow = 1;
        test::LoadSections(own, {button});
        own.Tables().Masks.push_back(test::MakeMask(own, "BTN", "GLOW0", 30, 30, 10));
        const int handle = ShowGlowEffect({0, 0, 60, 30}, {0, 0, 60, 30}, "BTN", &own, nullptr, 255, 2, "GLOW");
        ASSERT_GE(handle, 0);
        HWND window = GlowWindow(handle)->Handle();
        c.remove(own);
        EXPECT_EQ(GlowWindow(handle), nullptr);
        EXPECT_EQ(IsWindow(window) == 0, c.goneAtOnce);
        EXPECT_FALSE(IsWindowVisible(window)) << "off the screen at once";
        display.PumpMessages();
        EXPECT_FALSE(IsWindow(window));
    }
}

TEST_F(Glow, StaleHandlesRemoveNothing) {
    int first = Show({0, 0, 60, 30}, {0, 0, 60, 30});
    int second = Show({0, 50, 60, 80}, {0, 0, 60, 30});
    FreeAllGlowEffects(false);
    EXPECT_EQ(GlowEffectCount(), 0);
    int third = Show({0, 100, 60, 130}, {0, 0, 60, 30});
    RemoveGlowEffect(first);
    RemoveGlowEffect(second);
    RemoveGlowEffect(12345);
    EXPECT_NE(GlowWindow(third), nullptr);
    RemoveGlowEffect(third);
    RemoveGlowEffect(third);
    EXPECT_EQ(GlowEffectCount(), 0);
}

// One control's mouse-leave removes every glow; the control that still holds its old handle
// must not take away the glow another control shows afterwards.
TEST_F(Glow, ControlsKeepOnlyTheirOwnGlow) {
    TForm form(&app);
    form.SetBounds(0, 0, 300, 200);
    form.Show();
    auto* a = new test::TsPanel(&form, 32);
    auto* b = new test::TsPanel(&form, 32);
    a->SetParent(&form);
    b->SetParent(&form);
    a->SetBounds(10, 10, 60, 30);
    b->SetBounds(10, 60, 60, 30);
    a->SkinData.SetSkinSection("BTN");
    b->SkinData.SetSkinSection("BTN");

    a->Perform(CM_MOUSEENTER, 0, 0);
    ASSERT_NE(a->SkinData.GlowSlot, -1);
    int staleHandle = a->SkinData.GlowSlot;
    b->Perform(CM_MOUSELEAVE, 0, 0);  // frees every glow; a keeps its handle
    EXPECT_EQ(GlowWindow(staleHandle), nullptr);
    b->Perform(CM_MOUSEENTER, 0, 0);
    ASSERT_NE(b->SkinData.GlowSlot, -1);
    a->Perform(WM_SIZE, 0, 0);
    EXPECT_NE(GlowWindow(b->SkinData.GlowSlot), nullptr);
    EXPECT_EQ(a->SkinData.GlowSlot, -1);
}

// A glow drawn in one skin must not outlive it: taking the skin off, or applying another, takes
// every glow window away, also when the mouse never leaves the control afterwards.
TEST_F(Glow, ApplyingOrRemovingASkinTakesEveryGlowAway) {
    struct Case {
        const char* name;
        void (*change)(TsSkinManager&);
    };
    const Case cases[] = {
        {"RemoveSkin", [](TsSkinManager& m) { m.RemoveSkin(); }},
        {"UpdateSkin", [](TsSkinManager& m) { m.UpdateSkin(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (manager.Tables().Sections.empty()) SetUp();  // the skin taken off before
        TForm form(&app);
        form.SetBounds(0, 0, 300, 200);
        form.Show();
        auto* panel = new test::TsPanel(&form, 32);
        panel->SetParent(&form);
        panel->SetBounds(10, 10, 60, 30);
        panel->SkinData.SetSkinSection("BTN");
        panel->Perform(CM_MOUSEENTER, 0, 0);
        ASSERT_NE(panel->SkinData.GlowSlot, -1);
        HWND glowWindow = GlowWindow(panel->SkinData.GlowSlot)->Handle();

        c.change(manager);
        EXPECT_EQ(GlowEffectCount(), 0);
        display.PumpMessages();  // released windows go once their waiting messages are handled
        EXPECT_FALSE(IsWindow(glowWindow));
        panel->Perform(CM_MOUSELEAVE, 0, 0);
        EXPECT_EQ(GlowEffectCount(), 0);
    }
}

}  // namespace
}  // namespace parch
