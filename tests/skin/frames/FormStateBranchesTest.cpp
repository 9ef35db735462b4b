// A skinned form's animation states at the window system's turns, on the headless screen: the
// hide of a form the skin does not draw, a shrink that the border window's hole takes first,
// the restore without the system's own animation, the border window's window going with a
// minimize and its object with a hide that does not fade, and the system menu's size item.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/Regions.h"
#include "platform/win/Messages.h"
#include "platform/win/PopupMenus.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acSystemSettings.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sBorderForm.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/engine/AnimationFixtures.h"
#include "tests/platform/win/ControlTestSupport.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch::test {
namespace {

bool StateTestLayered(HWND window) {
    return (GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

// Whether the window's region holds a window point; every point when it has none.
bool StateTestRegionHolds(HWND window, POINT point) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    bool holds = GetWindowRgn(window, region) == ERROR || PtInRegion(region, point.x, point.y);
    DeleteObject(region);
    return holds;
}

class FormStateBranchesTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadInternalSkin(manager);
        manager.AnimEffects.FormShow = TacFormAnimation{false, 0, atFading};
        manager.AnimEffects.FormHide = TacFormAnimation{false, 0, atFading};
        manager.AnimEffects.Minimizing = TacFormAnimation{false, 150, atAero};
    }
    void TearDown() override {
        for (int i = 0; i < 10 && HideAnimationRunning(); ++i) {
            display.AdvanceTime(12);
            display.PumpMessages();
        }
    }

    // A sizeable form at (150, 120), 360 x 240, not shown yet; with a provider unless told not to.
    TForm* MakeForm(bool main = false) {
        TForm* form = nullptr;
        if (main)
            app.CreateForm(form);
        else
            form = new TForm(&app);
        form->SetBorderStyle(bsSizeable);
        form->SetBounds(150, 120, 360, 240);
        form->SetCaption("Parchwise");
        return form;
    }
    TsSkinProvider* Skin(TForm* form) {
        auto* provider = new TsSkinProvider(form);
        form->Show();
        display.PumpMessages();
        return provider;
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
};

// A form whose skin section the skin does not have is left to the window system, and its hide
// still fades when the manager's hide animation is on and the form allows it.
TEST_F(FormStateBranchesTest, AFormTheSkinDoesNotDrawStillFadesOutWhenHidden) {
    struct Case {
        const char* name;
        bool hideActive;
        bool allow;
        bool fades;
    } cases[] = {{"fading hide", true, true, true},
                 {"hide effect off", false, true, false},
                 {"form forbids", true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.AnimEffects.FormHide = TacFormAnimation{c.hideActive, 60, atFading};
        TForm* form = MakeForm();
        auto* provider = new TsSkinProvider(form);
        provider->SkinData().SetSkinSection("NO SUCH SECTION");
        provider->AllowAnimation = c.allow;
        form->Show();
        display.PumpMessages();
        ASSERT_FALSE(provider->SkinData().IsSkinned(true));
        ASSERT_TRUE(IsWindowVisible(form->Handle()));

        form->Hide();
        EXPECT_FALSE(IsWindowVisible(form->Handle()));
        EXPECT_EQ(HideAnimationRunning(), c.fades);
        // The fading picture stands where the form was.
        EXPECT_EQ(VisibleTopLevelWindowCount(), c.fades ? 1 : 0);
        EXPECT_FALSE(StateTestLayered(form->Handle()));
        EXPECT_FALSE(provider->SkipAnimation);
        for (int i = 0; i < 10 && HideAnimationRunning(); ++i) {
            display.AdvanceTime(12);
            display.PumpMessages();
        }
        EXPECT_FALSE(HideAnimationRunning());
        EXPECT_EQ(VisibleTopLevelWindowCount(), 0);
        delete form;
    }
}

// Restoring a form other than the main one, or one whose hide picture was taken, happens with
// the window system's minimize animation switched off; the setting comes back after.
TEST_F(FormStateBranchesTest, RestoreRunsWithoutTheSystemAnimationExceptForThePlainMainForm) {
    manager.AnimEffects.FormHide = TacFormAnimation{true, 60, atFading};
    TForm* mainForm = MakeForm(true);
    TsSkinProvider* mainProvider = Skin(mainForm);
    TForm* other = MakeForm();
    other->SetBounds(200, 160, 300, 200);
    TsSkinProvider* otherProvider = Skin(other);
    ASSERT_EQ(app.MainForm(), mainForm);
    ASSERT_TRUE(GetMinimizeAnimation());

    struct Case {
        const char* name;
        TForm* form;
        TsSkinProvider* provider;
        bool hideSnapshot;
        bool systemAnimation;
    } cases[] = {{"main form", mainForm, mainProvider, false, true},
                 {"other form", other, otherProvider, false, false},
                 {"main form with a hide picture", mainForm, mainProvider, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bool> animationWhenRestored;
        auto watch = c.form->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
            if (m.Msg == WM_SIZE && m.WParam == SIZE_RESTORED) animationWhenRestored.push_back(GetMinimizeAnimation());
            inherited(m);
        });
        SendMessage(c.form->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        ASSERT_TRUE(IsZoomed(c.form->Handle()));
        if (c.hideSnapshot) {
            // A hide announced and then not carried out leaves its picture taken.
            WINDOWPOS position{};
            position.hwnd = c.form->Handle();
            position.flags = SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
            SendMessage(c.form->Handle(), WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
            ASSERT_TRUE(c.provider->HideSnapshotTaken());
        }
        SendMessage(c.form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
        display.PumpMessages();
        EXPECT_FALSE(IsZoomed(c.form->Handle()));
        EXPECT_EQ(animationWhenRestored, std::vector<bool>{c.systemAnimation});
        EXPECT_TRUE(GetMinimizeAnimation()) << "the setting comes back";
        EXPECT_FALSE(c.provider->HideSnapshotTaken());
        // The maximize button is let go with the restore, as without the switch.
        EXPECT_EQ(c.provider->HotCode(), 0);
    }
    delete other;
    delete mainForm;
}

// The window system's system menu never offers its keyboard sizing on a form the skin draws
// with skinned popups.
TEST_F(FormStateBranchesTest, TheSystemMenusSizeItemIsGreyedForSkinnedPopups) {
    TForm* form = MakeForm();
    Skin(form);
    HWND window = form->Handle();
    struct Case {
        const char* name;
        bool skinnedPopups;
        bool systemMenu;
        bool greyed;
    } cases[] = {{"system menu", true, true, true},
                 {"another popup", true, false, false},
                 {"popups not skinned", false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.SetSkinnedPopups(c.skinnedPopups);
        HMENU menu = GetSystemMenu(window, 0);
        ASSERT_NE(menu, nullptr);
        EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | MF_ENABLED);
        SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, c.systemMenu ? 1 : 0));
        EXPECT_EQ((GetMenuState(menu, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED) != 0, c.greyed);
    }
    delete form;
}

// A form shown inside another takes what lies behind it afresh.
TEST_F(FormStateBranchesTest, AFormShownInsideAnotherDropsItsPlainBackground) {
    TForm* host = MakeForm();
    host->Show();
    TForm* inner = MakeForm();
    inner->SetBorderStyle(bsNone);
    inner->SetParent(host);
    inner->SetBounds(10, 10, 120, 80);
    auto* provider = new TsSkinProvider(inner);
    inner->HandleNeeded();
    provider->SkinData().StateFlags |= sfPlainBackground;
    provider->SkinData().BackgroundDirty = false;
    inner->Show();
    display.PumpMessages();
    EXPECT_EQ(provider->SkinData().StateFlags & sfPlainBackground, 0);
    delete host;
}

class FormBorderStateTest : public FormStateBranchesTest {
protected:
    void SetUp() override {
        FormStateBranchesTest::SetUp();
        manager.SetExtendedBorders(true);
    }
};

// A form moved and shrunk without being activated: the border window's hole takes the new size before the
// form does, and the form goes right behind the border window meanwhile; afterwards the border
// window is behind the form again.
TEST_F(FormBorderStateTest, AShrinkWithoutActivationCutsTheBorderHoleFirst) {
    struct Case {
        const char* name;
        int width, height;
        UINT flags;
        bool ahead;
    } cases[] = {{"moved and shrunk", 300, 200, SWP_NOACTIVATE | SWP_NOZORDER, true},
                 {"moved and grown", 400, 280, SWP_NOACTIVATE | SWP_NOZORDER, false},
                 {"shrunk in place", 300, 200, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm* form = MakeForm();
        HWND layer = nullptr;
        POINT oldCorner{};  // the old client area's lower right corner, on the screen
        bool seen = false, heldCorner = false;
        HWND insertAfter = nullptr;
        // Joined before the provider: it sees what the provider hands on.
        auto watch = form->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
            if (m.Msg == WM_WINDOWPOSCHANGING && layer != nullptr && !seen) {
                const auto* position = reinterpret_cast<const WINDOWPOS*>(m.LParam);
                if (!(position->flags & SWP_NOSIZE) && position->cx == c.width) {
                    seen = true;
                    insertAfter = position->hwndInsertAfter;
                    RECT layerRect{};
                    GetWindowRect(layer, &layerRect);
                    heldCorner = StateTestRegionHolds(layer, POINT{oldCorner.x - layerRect.left, oldCorner.y - layerRect.top});
                }
            }
            inherited(m);
        });
        TsSkinProvider* provider = Skin(form);
        ASSERT_NE(provider->BorderForm(), nullptr);
        layer = provider->BorderForm()->LayerHandle();
        ASSERT_NE(layer, nullptr);
        RECT client{};
        GetClientRect(form->Handle(), &client);
        oldCorner = POINT{client.right - 2, client.bottom - 2};
        ClientToScreen(form->Handle(), &oldCorner);
        {
            RECT layerRect{};
            GetWindowRect(layer, &layerRect);
            ASSERT_FALSE(StateTestRegionHolds(layer, POINT{oldCorner.x - layerRect.left, oldCorner.y - layerRect.top}));
        }

        SetWindowPos(form->Handle(), nullptr, 160, 130, c.width, c.height, c.flags);
        display.PumpMessages();
        ASSERT_TRUE(seen);
        EXPECT_EQ(insertAfter == layer, c.ahead);
        EXPECT_EQ(heldCorner, c.ahead);
        EXPECT_EQ(GetWindow(form->Handle(), GW_HWNDNEXT), provider->BorderForm()->LayerHandle());
        EXPECT_EQ(form->Width(), c.width);
        delete form;
    }
}

// Minimized without the skin's minimize animation, the form lets its border window's window go;
// the restore brings a new one. A minimize whose picture flies keeps it for the flight.
TEST_F(FormBorderStateTest, MinimizeLetsTheBorderWindowsWindowGoUnlessItsPictureFlies) {
    struct Case {
        const char* name;
        bool animated;
    } cases[] = {{"plain minimize", false}, {"flying picture", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.AnimEffects.Minimizing.Active = c.animated;
        TForm* form = MakeForm();
        TsSkinProvider* provider = Skin(form);
        ASSERT_NE(provider->BorderForm(), nullptr);
        HWND layer = provider->BorderForm()->LayerHandle();
        ASSERT_TRUE(IsWindowVisible(layer));
        if (c.animated) provider->StartMinimizeAnimation();
        SendMessage(form->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        ASSERT_TRUE(IsIconic(form->Handle()));
        EXPECT_EQ(IsWindow(layer), c.animated);
        EXPECT_EQ(provider->BorderForm()->LayerForm() != nullptr, c.animated);

        if (!c.animated) {
            SendMessage(form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
            display.PumpMessages();
            EXPECT_FALSE(IsIconic(form->Handle()));
            ASSERT_NE(provider->BorderForm()->LayerHandle(), nullptr);
            EXPECT_TRUE(IsWindowVisible(provider->BorderForm()->LayerHandle()));
            EXPECT_EQ(GetWindow(form->Handle(), GW_HWNDNEXT), provider->BorderForm()->LayerHandle());
        }
        delete form;
        display.PumpMessages();
    }
}

// Hidden without a fading hide the form lets its border window go; with one the border window
// stays to show the picture. Shown again, the form has its border window either way.
TEST_F(FormBorderStateTest, AHideThatDoesNotFadeLetsTheBorderWindowGo) {
    struct Case {
        const char* name;
        TacFormAnimation hide;
        bool allow;
        bool kept;
    } cases[] = {{"no hide effect", {false, 60, atFading}, true, false},
                 {"under one step", {true, 11, atFading}, true, false},
                 {"form forbids", {true, 60, atFading}, false, false},
                 {"fading hide", {true, 60, atFading}, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.AnimEffects.FormHide = c.hide;
        TForm* form = MakeForm();
        TsSkinProvider* provider = Skin(form);
        provider->AllowAnimation = c.allow;
        ASSERT_NE(provider->BorderForm(), nullptr);
        form->Hide();
        EXPECT_EQ(provider->BorderForm() != nullptr, c.kept);
        for (int i = 0; i < 10 && HideAnimationRunning(); ++i) {
            display.AdvanceTime(12);
            display.PumpMessages();
        }
        form->Show();
        display.PumpMessages();
        ASSERT_NE(provider->BorderForm(), nullptr);
        EXPECT_TRUE(IsWindowVisible(provider->BorderForm()->LayerHandle()));
        delete form;
        display.PumpMessages();
    }
}

// A skinned form minimized and restored shows its face again, with or without a border window
// (minimized it painted its title alone).
TEST_F(FormStateBranchesTest, ARestoredFormShowsItsFaceAgain) {
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "border window" : "no border window");
        manager.SetExtendedBorders(extended);
        TForm* form = MakeForm();
        Skin(form);
        RECT bounds{};
        GetWindowRect(form->Handle(), &bounds);
        const POINT middle{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
        const COLORREF face = ScreenShot().Pixel(middle.x, middle.y);
        SendMessage(form->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        display.PumpMessages();
        SendMessage(form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
        display.PumpMessages();
        EXPECT_EQ(ScreenShot().Pixel(middle.x, middle.y), face);
        delete form;
        display.PumpMessages();
    }
}

}  // namespace
}  // namespace parch::test
