// A skinned form's animation states at the window system's turns, on the headless screen: the
// hide of a form the skin does not draw, a shrink that the border window's hole takes first,
// the restore without the system's own animation, the border window's window going with a
// minimize and its object with a hide that does not fade, the system menu's size item, the
// state a form had when the program hid it and its next activation, the redraw of a form shown
// under composition, an MDI parent shown again and its plain children, a minimized MDI child's
// picture and its minimize button, and the forms the manager hides with the minimized program.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/Application.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/win/Compositor.h"
#include "platform/gdi/Regions.h"
#include "platform/os/ProcedureTable.h"
#include "platform/win/Layered.h"
#include "platform/win/Messages.h"
#include "platform/win/PopupMenus.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acSystemSettings.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acDials.h"
#include "skin/frames/sBorderForm.h"
#include "skin/frames/sFormSkinning.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/engine/AnimationFixtures.h"
#include "tests/platform/win/ControlTestSupport.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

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

HRESULT StateTestCompositionOn(BOOL* enabled) {
    *enabled = 1;
    return S_OK;
}

// A picture of the headless screen for people to look at.
void SaveScreenPicture(const char* name) {
    HBITMAP screen = CaptureScreen();
    EXPECT_TRUE(SavePng(screen, PicturePath(name)));
    DeleteObject(screen);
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
    // A skinned MDI parent, the program's main form, shown.
    TForm* MakeMDIParent() {
        TForm* parent = MakeForm(true);
        parent->SetFormStyle(fsMDIForm);
        parent->SetBounds(40, 30, 520, 380);
        Skin(parent);
        return parent;
    }
    // A shown MDI child of it, with a provider when one is asked for.
    TForm* MakeMDIChild(TsSkinProvider** provider) {
        auto* child = new TForm(&app);
        if (provider != nullptr) *provider = new TsSkinProvider(child);
        child->SetFormStyle(fsMDIChild);
        child->SetCaption("Report");
        child->SetBounds(0, 0, 220, 150);
        child->Show();
        display.PumpMessages();
        return child;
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

// The manager minimizing the program hides its forms with the program's window, and none of
// them fades out. The main form whose picture flies to the taskbar keeps its border window's
// window for the flight and leaves the animating state; any other form lets that window go,
// and the restore brings a new one. Restored, a form's own hide fades again.
TEST_F(FormBorderStateTest, FormsHiddenWithTheMinimizedProgramDoNotFade) {
    const TsFormSkinning formSkinning;
    manager.AnimEffects.FormHide = TacFormAnimation{true, 60, atFading};
    struct Case {
        const char* name;
        bool mainForm;
        bool pictureFlies;
        bool layerKept;
    } cases[] = {{"main form, its picture flies", true, true, true},
                 {"main form", true, false, false},
                 {"another form", false, false, false},
                 {"another form while the main form's picture flies", false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.AnimEffects.Minimizing.Active = c.pictureFlies;
        TForm* mainForm = MakeForm(true);
        TsSkinProvider* mainProvider = Skin(mainForm);
        TForm* other = MakeForm();
        other->SetBounds(420, 80, 300, 200);
        TsSkinProvider* otherProvider = Skin(other);
        ASSERT_EQ(app.MainForm(), mainForm);
        TForm* form = c.mainForm ? mainForm : other;
        TsSkinProvider* provider = c.mainForm ? mainProvider : otherProvider;
        ASSERT_NE(provider->BorderForm(), nullptr);
        HWND layer = provider->BorderForm()->LayerHandle();
        ASSERT_NE(layer, nullptr);

        SendMessage(app.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_FALSE(IsWindowVisible(form->Handle()));
        EXPECT_FALSE(HideAnimationRunning());
        EXPECT_FALSE(provider->HideSnapshotTaken());
        EXPECT_FALSE(provider->Animating());
        EXPECT_EQ(IsWindow(layer) != 0, c.layerKept);
        for (int i = 0; i < 40 && mainProvider->AnimationTimer() != nullptr && mainProvider->MinimizeAnimationRunning(); ++i) {
            display.AdvanceTime(15);
            display.PumpMessages();
        }

        SendMessage(app.Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
        for (int i = 0; i < 40 && mainProvider->RestoreAnimationRunning(); ++i) {
            display.AdvanceTime(15);
            display.PumpMessages();
        }
        display.PumpMessages();
        ASSERT_TRUE(IsWindowVisible(form->Handle()));
        ASSERT_NE(provider->BorderForm(), nullptr);
        ASSERT_NE(provider->BorderForm()->LayerHandle(), nullptr);
        EXPECT_TRUE(IsWindowVisible(provider->BorderForm()->LayerHandle()));
        EXPECT_EQ(GetWindow(form->Handle(), GW_HWNDNEXT), provider->BorderForm()->LayerHandle());

        form->Hide();
        EXPECT_TRUE(HideAnimationRunning());
        for (int i = 0; i < 10 && HideAnimationRunning(); ++i) {
            display.AdvanceTime(12);
            display.PumpMessages();
        }
        delete other;
        delete mainForm;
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

// Under composition a form told it is shown has its frame and its children drawn afresh, unless
// it is layered (its picture is the layer's). Without composition nothing is drawn again.
TEST_F(FormStateBranchesTest, AShownFormIsRedrawnUnderComposition) {
    struct Case {
        const char* name;
        bool composition;
        bool layered;
        bool redrawn;
    } cases[] = {{"composition", true, false, true},
                 {"no composition", false, false, false},
                 {"layered form", true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm* form = MakeForm();
        auto* panel = new TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(20, 20, 120, 60);
        int framePaints = 0, childPaints = 0;
        auto watchChild = panel->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
            if (m.Msg == WM_PAINT) ++childPaints;
            inherited(m);
        });
        Skin(form);
        // Joined after the provider: it sees the frame's paints the provider takes.
        auto watchFrame = form->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
            if (m.Msg == WM_NCPAINT) ++framePaints;
            inherited(m);
        });
        if (c.layered) {
            SetWindowLongPtr(form->Handle(), GWL_EXSTYLE, GetWindowLongPtr(form->Handle(), GWL_EXSTYLE) | WS_EX_LAYERED);
            SetLayeredWindowAttributes(form->Handle(), 0, 255, LWA_ALPHA);
        }
        display.PumpMessages();
        if (c.composition) RegisterProcedureOf("dwmapi", "DwmIsCompositionEnabled", &StateTestCompositionOn);
        framePaints = childPaints = 0;
        SendMessage(form->Handle(), WM_SHOWWINDOW, 1, 0);
        display.PumpMessages();
        UnregisterLibrary("dwmapi");
        EXPECT_EQ(framePaints > 0, c.redrawn);
        EXPECT_EQ(childPaints > 0, c.redrawn);
        if (c.redrawn) SaveScreenPicture("form_redrawn_when_shown_under_composition.png");
        delete form;
        display.PumpMessages();
    }
}

// A minimized MDI child lets the picture of its old size go with the command; the paint that
// follows draws its skinned title into a picture of the minimized size, and the restore brings
// its face back.
TEST_F(FormStateBranchesTest, AMinimizedMDIChildPaintsItsTitleIntoANewPicture) {
    TForm* parent = MakeMDIParent();
    TsSkinProvider* provider = nullptr;
    TForm* child = MakeMDIChild(&provider);
    HWND window = child->Handle();
    RECT bounds{};
    GetWindowRect(window, &bounds);
    const POINT middle{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
    const COLORREF face = ScreenShot().Pixel(middle.x, middle.y);

    SendMessage(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(IsIconic(window));
    ASSERT_NE(provider->SkinData().CacheBitmap, nullptr);
    EXPECT_EQ(provider->SkinData().CacheBitmap->Width(), 0);
    EXPECT_EQ(provider->SkinData().CacheBitmap->Height(), 0);
    display.PumpMessages();
    GetWindowRect(window, &bounds);
    ASSERT_NE(provider->SkinData().CacheBitmap, nullptr);
    EXPECT_EQ(provider->SkinData().CacheBitmap->Width(), bounds.right - bounds.left);
    EXPECT_LE(provider->SkinData().CacheBitmap->Height(), bounds.bottom - bounds.top);
    // The title on screen is the one a whole repaint of the minimized frame shows.
    const POINT inTitle{bounds.left + 30, (bounds.top + bounds.bottom) / 2};
    const COLORREF title = ScreenShot().Pixel(inTitle.x, inTitle.y);
    SaveScreenPicture("mdi_child_minimized.png");
    provider->SkinData().BackgroundDirty = true;
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(ScreenShot().Pixel(inTitle.x, inTitle.y), title);

    SendMessage(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    display.PumpMessages();
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(ScreenShot().Pixel(middle.x, middle.y), face);
    delete child;
    delete parent;
    display.PumpMessages();
}

// A minimized MDI child's minimize button restores it: the button shows the restore glyph as
// plainly as the maximize button beside it shows its own (a dimmed minimize glyph stood there),
// and a click on it restores the child.
TEST_F(FormStateBranchesTest, AMinimizedMDIChildsMinimizeButtonRestoresIt) {
    TForm* parent = MakeMDIParent();
    TsSkinProvider* provider = nullptr;
    TForm* child = MakeMDIChild(&provider);
    HWND window = child->Handle();
    SendMessage(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    display.PumpMessages();
    ASSERT_TRUE(IsIconic(window));
    RECT bounds{};
    GetWindowRect(window, &bounds);
    auto onScreen = [&](int code) {
        RECT r = provider->CaptionButton(code).Rect;
        OffsetRect(&r, bounds.left, bounds.top);
        return r;
    };
    // Pixels of a button on the screen dark enough to be its glyph's ink.
    auto ink = [&](const RECT& r) {
        ScreenShot shot;
        int dark = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const COLORREF c = shot.Pixel(x, y);
                dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 240;
            }
        return dark;
    };
    const RECT minimize = onScreen(HTMINBUTTON);
    const RECT maximize = onScreen(HTMAXBUTTON);
    ASSERT_GT(minimize.right, minimize.left);
    ASSERT_GT(maximize.right, maximize.left);
    EXPECT_GE(ink(minimize), ink(maximize));
    EXPECT_GT(ink(maximize), 0);
    SaveScreenPicture("mdi_child_minimized_buttons.png");
    display.Click((minimize.left + minimize.right) / 2, (minimize.top + minimize.bottom) / 2);
    display.PumpMessages();
    EXPECT_FALSE(IsIconic(window));
    delete child;
    delete parent;
    display.PumpMessages();
}

// An MDI child dragged by its outline lands where the outline was on the screen: its place in
// the MDI client moves by the way the pointer went.
TEST_F(FormStateBranchesTest, AnMDIChildDraggedByItsOutlineLandsUnderIt) {
    TForm* parent = MakeMDIParent();
    TsSkinProvider* provider = nullptr;
    TForm* child = MakeMDIChild(&provider);
    provider->ResizeMode = rmBorder;
    HWND window = child->Handle();
    RECT before{};
    GetWindowRect(window, &before);
    const POINT press{before.left + 60, before.top + 10};
    ASSERT_EQ(SendMessage(window, WM_NCHITTEST, 0, MAKELPARAM(press.x, press.y)), HTCAPTION);
    display.AdvanceTime(1000);
    display.MoveMouse(press.x, press.y);
    display.PumpMessages();
    display.MouseDown();
    display.PumpMessages();
    display.MoveMouse(press.x + 15, press.y + 10);
    display.PumpMessages();
    display.MoveMouse(press.x + 30, press.y + 20);
    display.PumpMessages();
    display.MouseUp();
    display.PumpMessages();
    RECT after{};
    GetWindowRect(window, &after);
    EXPECT_EQ(after.left, before.left + 30);
    EXPECT_EQ(after.top, before.top + 20);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    delete child;
    delete parent;
    display.PumpMessages();
}

// An MDI parent shown again offers the children the skin has not taken to the creation hook,
// except a main form the program brings back while its picture would fly from the taskbar.
TEST_F(FormStateBranchesTest, AnMDIParentShownAgainHandsItsPlainChildrenToTheHook) {
    struct Case {
        const char* name;
        bool pictureFlies;
        bool handedOver;
    } cases[] = {{"no minimize effect", false, true}, {"minimize effect", true, false}};
    InstallSkinHook();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.AnimEffects.Minimizing.Active = c.pictureFlies;
        TForm* parent = MakeMDIParent();
        TForm* child = MakeMDIChild(nullptr);
        ASSERT_FALSE(WndAnswersSkinCommand(child->Handle(), scIsSkinned));

        app.Minimize();
        display.PumpMessages();
        ASSERT_FALSE(IsWindowVisible(parent->Handle()));
        app.Restore();
        display.PumpMessages();
        ASSERT_TRUE(IsWindowVisible(parent->Handle()));
        EXPECT_EQ(WndAnswersSkinCommand(child->Handle(), scIsSkinned), c.handedOver);
        delete child;
        delete parent;
        display.PumpMessages();
    }
    RemoveSkinHook();
}

// Hidden with the program's window, a form remembers how it stood. A maximized one, brought
// back and activated, holds its frame's painting through the window system's own activation
// and is painted whole by the repaint that ends it; a deactivation forgets the maximized state.
TEST_F(FormStateBranchesTest, AFormHiddenWithTheProgramRemembersHowItStood) {
    struct Case {
        const char* name;
        TWindowState state;
        TacShowAction recorded;
        bool waitsAtActivation;
        TacShowAction afterDeactivation;
    } cases[] = {{"normal", wsNormal, saNormal, false, saNormal},
                 {"maximized", wsMaximized, saMaximized, true, saIgnore},
                 {"minimized", wsMinimized, saMinimized, false, saMinimized}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm* form = MakeForm();
        std::vector<bool> suspendedInDefaultActivation;
        TsSkinProvider* provider = nullptr;
        // Joined before the provider: it sees what the provider hands on.
        auto watch = form->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
            if (m.Msg == WM_NCACTIVATE && m.WParam != 0 && provider != nullptr)
                suspendedInDefaultActivation.push_back(provider->SkinData().PaintSuspended);
            inherited(m);
        });
        provider = Skin(form);
        form->SetWindowState(c.state);
        display.PumpMessages();
        // Another form is the active one: the hide deactivates nothing of this one.
        TForm* other = MakeForm();
        other->SetBounds(500, 60, 200, 150);
        Skin(other);
        ASSERT_EQ(GetActiveWindow(), other->Handle());
        EXPECT_EQ(provider->ShowAction(), saIgnore);

        app.Minimize();
        display.PumpMessages();
        ASSERT_FALSE(IsWindowVisible(form->Handle()));
        EXPECT_EQ(provider->ShowAction(), c.recorded);
        app.Restore();
        display.PumpMessages();
        ASSERT_TRUE(IsWindowVisible(form->Handle()));

        suspendedInDefaultActivation.clear();
        SetActiveWindow(form->Handle());
        display.PumpMessages();
        EXPECT_EQ(suspendedInDefaultActivation, std::vector<bool>{c.waitsAtActivation});
        EXPECT_FALSE(provider->SkinData().PaintSuspended);
        // The title shows the skin's active look, as a repaint of the whole frame shows it.
        RECT bounds{};
        GetWindowRect(form->Handle(), &bounds);
        const POINT inTitle{bounds.left + 60, bounds.top + GetSystemMetrics(SM_CYCAPTION) / 2 + 4};
        const COLORREF shown = ScreenShot().Pixel(inTitle.x, inTitle.y);
        provider->SkinData().BackgroundDirty = true;
        RedrawWindow(form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        EXPECT_EQ(shown, ScreenShot().Pixel(inTitle.x, inTitle.y));
        if (c.state == wsMaximized) SaveScreenPicture("form_back_maximized_with_the_program.png");
        SetActiveWindow(other->Handle());
        display.PumpMessages();
        EXPECT_EQ(provider->ShowAction(), c.afterDeactivation);
        delete other;
        delete form;
        display.PumpMessages();
    }
}

}  // namespace
}  // namespace parch::test
