// What the default manager does with the application window's messages: animated minimize and
// restore of the main form, refreshing every form, and skinning popup menu windows.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "framework/Application.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/win/Clock.h"
#include "platform/win/DefWindowProc.h"
#include "platform/win/Messages.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acSystemSettings.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/engine/SkinFixtures.h"
#include "tests/skin/engine/SkinnedFormFixtures.h"

namespace parch {
namespace {

// CreateForm writes the new form into the pointer passed to it. The result is handed to the
// recording form as its window.
TForm* MakeMainForm(TApplication& app) {
    TForm* form = nullptr;
    app.CreateForm(form);
    return form;
}

// Members are built in declaration order. So events exists before formSkinning and the recording
// forms log into it, and app exists before mainForm is made from it.
class ApplicationHookMessages : public ::testing::Test {
protected:
    // Writes the Ocean skin, registers the main form with the fake skinning and points the manager
    // at the skin, then drops whatever setup logged.
    void SetUp() override {
        test::WriteOceanSkin(skins);
        formSkinning.logSteps = false;
        formSkinning.providers.insert(mainForm.form);
        manager.SetSkinDirectory(skins.Path());
        manager.SetSkinName("Ocean");
        events.clear();
    }
    // Counts the logged entries equal to the given string.
    size_t Count(const std::string& event) const { return std::count(events.begin(), events.end(), event); }
    // Sends WM_SYSCOMMAND to the application window and returns the handler's result.
    LRESULT SysCommand(UINT command) { return SendMessage(app.Handle(), WM_SYSCOMMAND, command, 0); }

    test::ScratchDir skins;
    HeadlessDisplay display;
    TApplication app;
    std::vector<std::string> events;
    test::FakeFormSkinning formSkinning{events};
    test::RecordingForm mainForm{MakeMainForm(app), "main", events, true};
    test::RecordingForm other{&app, "other", events, false};
    TsSkinManager manager;
};

TEST_F(ApplicationHookMessages, MinimizeAndRestoreAreAnimatedByTheMainFormsProvider) {
    // After minimize, SysCommandState reads 2 and the main form's provider logs one minimize
    // animation.
    SysCommand(SC_MINIMIZE);
    EXPECT_EQ(manager.SysCommandState(), 2);
    EXPECT_EQ(Count("minimize animation"), 1u);
    EXPECT_TRUE(IsIconic(app.Handle()));

    SysCommand(SC_MINIMIZE);  // already minimized: only the state
    EXPECT_EQ(Count("minimize animation"), 1u);

    // With restoreAnimationStarts false, restore logs its animation followed by "shown restored",
    // and SysCommandState returns to 1.
    formSkinning.restoreAnimationStarts = false;
    SysCommand(SC_RESTORE);
    EXPECT_EQ(manager.SysCommandState(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"minimize animation", "restore animation", "shown restored"}));
    EXPECT_FALSE(IsIconic(app.Handle()));
}

// The application window follows the default manager: one made the default later takes its
// messages over, and the earlier one lets go of them.
TEST_F(ApplicationHookMessages, AManagerMadeTheDefaultLaterHearsTheApplication) {
    // Making later the default moves the application's messages to it. The same commands now
    // update later's state, and still only one minimize animation is logged.
    auto later = std::make_unique<TsSkinManager>();
    later->SetSkinDirectory(skins.Path());
    later->SetSkinName("Ocean");
    later->SetIsDefault(true);
    ASSERT_EQ(TsSkinManager::DefaultManager(), later.get());

    SysCommand(SC_MINIMIZE);
    EXPECT_EQ(later->SysCommandState(), 2);
    EXPECT_EQ(Count("minimize animation"), 1u);
    EXPECT_TRUE(IsIconic(app.Handle()));
    SysCommand(SC_RESTORE);
    EXPECT_EQ(later->SysCommandState(), 1);
    EXPECT_FALSE(IsIconic(app.Handle()));
}

// The provider's animation stands in for the window system's own: that one is off while the
// hook minimizes or restores the application, and on again afterwards.
TEST_F(ApplicationHookMessages, TheSystemsMinimizeAnimationIsOffWhileTheHookMinimizesOrRestores) {
    std::vector<bool> systemAnimationDuring;
    // The handlers record the system's minimize animation setting at the moment of minimizing and
    // restoring. It reads false both times and is back to true afterwards.
    app.OnMinimize = [&](TObject*) { systemAnimationDuring.push_back(GetMinimizeAnimation()); };
    app.OnRestore = [&](TObject*) { systemAnimationDuring.push_back(GetMinimizeAnimation()); };
    SetMinimizeAnimation(true);
    SysCommand(SC_MINIMIZE);
    SysCommand(SC_RESTORE);
    EXPECT_EQ(systemAnimationDuring, (std::vector<bool>{false, false}));
    EXPECT_TRUE(GetMinimizeAnimation());
}

TEST_F(ApplicationHookMessages, WithoutMinimizeAnimationTheBorderHelperGoes) {
    // With the minimizing effect off, minimizing only releases the border helper and starts no
    // animation.
    manager.AnimEffects.Minimizing.Active = false;
    SysCommand(SC_MINIMIZE);
    EXPECT_EQ(events, (std::vector<std::string>{"border helper released"}));
}

TEST_F(ApplicationHookMessages, ARefreshReachesEveryFormOfTheScreen) {
    // Both forms log every command they receive, and each must see the refresh exactly once.
    mainForm.logAllCommands = true;
    other.logAllCommands = true;
    SendMessage(app.Handle(), 0xB000, 0, 0);
    EXPECT_EQ(Count("main: 18"), 1u);
    EXPECT_EQ(Count("other: 18"), 1u);
}

// A window of the popup menus' class, which the window system registers with its first menu.
HWND MakePopupMenuWindow() {
    WNDCLASSEX windowClass;
    // The class is registered only if the lookup fails, so later calls reuse it.
    if (!GetClassInfoEx(nullptr, "#32768", &windowClass)) {
        windowClass.lpfnWndProc = DefWindowProc;
        windowClass.lpszClassName = "#32768";
        RegisterClassEx(&windowClass);
    }
    return CreateWindowEx(0, "#32768", "", WS_POPUP, 10, 10, 80, 60, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(ApplicationHookMessages, OnlyPopupMenuWindowsGetTheSkinnedBorder) {
    HWND popup = MakePopupMenuWindow();
    ASSERT_NE(popup, nullptr);
    // The popup-class window is painted. The form's window, sent the same message, is not.
    SendMessage(app.Handle(), 0xBCB4, 0, reinterpret_cast<LPARAM>(popup));
    SendMessage(app.Handle(), 0xBCB4, 0, reinterpret_cast<LPARAM>(other.form->Handle()));
    EXPECT_EQ(formSkinning.paintedMenus, (std::vector<HWND>{popup}));

    // With skinned popups off, the same message paints nothing more.
    manager.SetSkinnedPopups(false);
    SendMessage(app.Handle(), 0xBCB4, 0, reinterpret_cast<LPARAM>(popup));
    EXPECT_EQ(formSkinning.paintedMenus.size(), 1u);
    DestroyWindow(popup);
}

// The application window going while the program ends hands the main form to its provider's
// fading hide, only when every condition holds.
struct ExitHideCase {
    const char* name;
    // Sets up the state before the message is sent: ending the program, switching an effect off,
    // minimizing, hiding the form or making the provider refuse.
    std::function<void(TApplication&, TsSkinManager&, test::FakeFormSkinning&, TForm&)> setUp;
    // Flags of the WINDOWPOS sent with WM_WINDOWPOSCHANGED.
    UINT flags;
    // Log expected from the message, empty where no hide should start.
    std::vector<std::string> expected;
};

TEST(ApplicationHookExitHide, TheMainFormFadesOutWhenTheApplicationWindowGoesAtTheEnd) {
    // Marks the application terminated. Every case except "program running" calls it first.
    auto ending = [](TApplication& application, TsSkinManager&, test::FakeFormSkinning&, TForm&) {
        application.Terminate();
    };
    const std::vector<std::string> fades{"exit hide prepared", "exit hide of a layered form"};
    // Only the first case meets every condition, and both fade steps are logged. Each of the
    // others breaks one condition, and a provider that declines logs only its refusal.
    const ExitHideCase cases[] = {
        {"program ending", ending, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE, fades},
        {"program running", [](auto&, auto&, auto&, auto&) {}, SWP_HIDEWINDOW, {}},
        {"not a hide", ending, SWP_NOSIZE | SWP_NOMOVE, {}},
        {"hide switched off",
         [&](TApplication& a, TsSkinManager& m, auto& f, TForm& form) {
             ending(a, m, f, form);
             m.AnimEffects.FormHide.Active = false;
         },
         SWP_HIDEWINDOW, {}},
        {"hide of no time",
         [&](TApplication& a, TsSkinManager& m, auto& f, TForm& form) {
             ending(a, m, f, form);
             m.AnimEffects.FormHide.Time = 0;
         },
         SWP_HIDEWINDOW, {}},
        {"application minimized",
         [&](TApplication& a, TsSkinManager& m, auto& f, TForm& form) {
             ending(a, m, f, form);
             ShowWindow(a.Handle(), SW_MINIMIZE);
         },
         SWP_HIDEWINDOW, {}},
        {"main form hidden",
         [&](TApplication& a, TsSkinManager& m, auto& f, TForm& form) {
             ending(a, m, f, form);
             ShowWindow(form.Handle(), SW_HIDE);
         },
         SWP_HIDEWINDOW, {}},
        {"provider declines",
         [&](TApplication& a, TsSkinManager& m, test::FakeFormSkinning& f, TForm& form) {
             ending(a, m, f, form);
             f.exitHideAllowed = false;
         },
         SWP_HIDEWINDOW, {"exit hide declined"}},
    };
    for (const ExitHideCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh folder, screen, application, forms and manager, so no state
        // carries over between cases.
        test::ScratchDir folder;
        HeadlessDisplay screen;
        TApplication application;
        std::vector<std::string> log;
        test::FakeFormSkinning skinning{log};
        skinning.logSteps = false;
        test::RecordingForm main{MakeMainForm(application), "main", log, true};
        skinning.providers.insert(main.form);
        TsSkinManager skinManager;
        test::WriteOceanSkin(folder);
        skinManager.SetSkinDirectory(folder.Path());
        skinManager.SetSkinName("Ocean");
        // A 120 ms fading hide is active in every case before setUp switches parts of it off.
        skinManager.AnimEffects.FormHide = TacFormAnimation(true, 120, atFading);
        c.setUp(application, skinManager, skinning, *main.form);
        // Clears what setup logged, so only the message's effect is compared.
        log.clear();
        WINDOWPOS position{};
        position.hwnd = application.Handle();
        position.flags = c.flags;
        // The WINDOWPOS is built by hand, so no window moves; only the reaction to the message is
        // checked.
        SendMessage(application.Handle(), WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
        EXPECT_EQ(log, c.expected);
    }
}

// Closing the main form ends the program: the application window goes first, while the main form
// still shows, and the form fades out on the clock before the forms are freed.
TEST(ApplicationHookExitHide, ClosingTheMainFormFadesItOutBeforeTheProgramGoes) {
    test::ScratchDir folder;
    HeadlessDisplay screen;
    std::vector<std::string> log;
    test::FakeFormSkinning skinning{log};
    skinning.logSteps = false;
    skinning.fadesOnExit = true;
    auto application = std::make_unique<TApplication>();
    TForm* main = MakeMainForm(*application);
    main->SetBounds(20, 20, 160, 100);
    main->Show();
    HWND applicationWindow = application->Handle();
    TsSkinManager manager;
    test::WriteOceanSkin(folder);
    manager.SetSkinDirectory(folder.Path());
    manager.SetSkinName("Ocean");
    manager.AnimEffects.FormHide = TacFormAnimation(true, 120, atFading);
    log.clear();

    // Closing the main form ends the program: Terminated is set, but the hide has not started.
    main->Close();
    ASSERT_TRUE(application->Terminated());
    EXPECT_TRUE(log.empty());  // the loop ends first
    const std::uint64_t start = GetTickCount64();
    // Destroying the application runs the exit hide on the clock: it is prepared and fades the
    // layered form, and it finishes before reset returns.
    application.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"exit hide prepared", "exit hide of a layered form"}));
    // Ten steps of 12 ms, the last at alpha 0; the helper is gone when the program goes on.
    EXPECT_GE(GetTickCount64() - start, 120u);
    EXPECT_FALSE(HideAnimationRunning());
    // The application window is destroyed along with the application.
    EXPECT_FALSE(IsWindow(applicationWindow));
}

}  // namespace
}  // namespace parch
