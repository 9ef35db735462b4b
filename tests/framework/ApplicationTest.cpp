/*
 * Exercises the application object on a headless display: its timers, its hidden window and hooks,
 * its message loop, shutdown order and the screen. Tests using the Headless fixture get a fresh
 * display and application each, and the members are destroyed in reverse order, so the application
 * goes before the display. Timer tests run app.Run() until a handler asks to terminate, which
 * makes the elapsed virtual time exact. Shutdown tests build the application on the heap so they
 * can watch what its destructor does.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "BoundedWait.h"
#include "framework/Application.h"
#include "base/Exceptions.h"
#include "framework/Forms.h"
#include "framework/Screen.h"
#include "framework/Thread.h"
#include "framework/Timer.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/win/WinApi.h"

namespace parch {
namespace {

// Every test runs on the headless screen and its virtual clock, with an application of its own.
class Headless : public ::testing::Test {
protected:
    // Declared before app, so the display exists while the application is built and outlives it at
    // teardown.
    HeadlessDisplay display;
    TApplication app;
};

int CountUtilWindows() {
    int count = 0;
    // Walks the message-only windows of the utility class, starting each search after the window
    // found last. A timer adds one such window.
    for (HWND w = FindWindowEx(HWND_MESSAGE, nullptr, "TPUtilWindow", nullptr); w;
         w = FindWindowEx(HWND_MESSAGE, w, "TPUtilWindow", nullptr))
        ++count;
    return count;
}

// A timer whose ticks call tick; it ends the application's loop when tick answers false.
TTimer* MakeTimer(TComponent* owner, unsigned interval, std::function<bool()> tick) {
    auto* timer = new TTimer(owner);
    timer->SetInterval(interval);
    // The tick function is moved into the handler, so anything it captures by reference must
    // outlive the timer's last tick. Answering false terminates the global Application, which is
    // the test's own app.
    timer->SetOnTimer([tick = std::move(tick)](TObject*) {
        if (!tick()) Application->Terminate();
    });
    return timer;
}

using Timers = Headless;

TEST_F(Timers, TickOnVirtualTimeThroughAHiddenUtilityWindow) {
    int windowsBefore = CountUtilWindows();
    std::vector<std::uint64_t> ticks;
    std::uint64_t start = GetTickCount64();
    // With interval 100 the handler records 100, 200 and 300 virtual milliseconds after start. At
    // the third tick size() is 3, so it answers false and Run ends.
    TTimer* timer = MakeTimer(&app, 100, [&] {
        ticks.push_back(GetTickCount64() - start);
        return ticks.size() < 3;
    });
    // Creating the timer created its utility window, and deleting the timer below removes that
    // window again.
    EXPECT_EQ(CountUtilWindows(), windowsBefore + 1);
    app.Run();
    EXPECT_EQ(ticks, (std::vector<std::uint64_t>{100, 200, 300}));
    delete timer;
    EXPECT_EQ(CountUtilWindows(), windowsBefore);
}

TEST_F(Timers, RunOnlyWhenEnabledWithAnIntervalAndAHandler) {
    std::vector<std::string> fired;
    std::uint64_t start = GetTickCount64();
    auto at = [&](const char* name) { return name + std::string("@") + std::to_string(GetTickCount64() - start); };
    TTimer* disabled = MakeTimer(&app, 50, [&] { return fired.push_back(at("disabled")), true; });
    disabled->SetEnabled(false);
    TTimer* noInterval = MakeTimer(&app, 50, [&] { return fired.push_back(at("no interval")), true; });
    // An interval of 0 keeps this timer from ever ticking, even though it is enabled and has a
    // handler.
    noInterval->SetInterval(0);
    // This timer has an interval but no OnTimer handler, so nothing records it.
    auto* noHandler = new TTimer(&app);
    noHandler->SetInterval(50);
    // Enabling starts the period anew from that moment.
    TTimer* enabler = nullptr;
    enabler = MakeTimer(&app, 120, [&] {
        disabled->SetEnabled(true);
        // The enabler switches itself off after its first tick, so the disabled timer is enabled
        // only once, at 120.
        enabler->SetEnabled(false);
        return true;
    });
    // Ends the loop at 230. The re-enabled timer starts its period at 120 and fires at 170 and
    // 220; its next tick would come at 270.
    MakeTimer(&app, 230, [] { return false; });
    app.Run();
    EXPECT_EQ(fired, (std::vector<std::string>{"disabled@170", "disabled@220"}));
    // The loop stops on the terminating tick, so no virtual time passes beyond 230.
    EXPECT_EQ(GetTickCount64() - start, 230u);
}

TEST_F(Timers, AnExceptionInAHandlerGoesToTheApplicationAndTheLoopGoesOn) {
    std::vector<std::string> reported;
    app.OnException = [&](TObject* sender, const std::exception& e) {
        reported.push_back(sender->ClassName() + ": " + e.what());
    };
    int ticks = 0;
    MakeTimer(&app, 10, [&]() -> bool {
        ++ticks;
        if (ticks == 1) throw EAbort();  // silent
        // The EConvertError reaches OnException with the timer as sender, while the EAbort before
        // it reaches nobody.
        if (ticks == 2) throw EConvertError("'q' is not a valid integer value");
        return ticks < 3;
    });
    app.Run();
    // The third tick answers false, so the loop survived both throws and ended normally.
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(reported, (std::vector<std::string>{"TTimer: 'q' is not a valid integer value"}));
}

using ApplicationWindow = Headless;

TEST_F(ApplicationWindow, IsAHiddenWindowOfItsOwnClassCarryingTheTitle) {
    app.SetTitle("Parchwise");
    HWND wnd = app.Handle();
    char name[32];
    GetClassName(wnd, name, sizeof name);
    EXPECT_STREQ(name, "TApplication");
    EXPECT_FALSE(IsWindowVisible(wnd));
    char text[32];
    GetWindowText(wnd, text, sizeof text);
    EXPECT_STREQ(text, "Parchwise");
    // While app exists, the global Application points at it and the global Screen is set.
    EXPECT_EQ(Application, &app);
    ASSERT_NE(Screen, nullptr);
}

TEST_F(ApplicationWindow, HooksSeeItsMessagesFirst) {
    HWND wnd = app.Handle();
    // A hook that answers true stops the message and replies with m.Result. This first hook claims
    // only WM_USER + 1, so the second hook sees only WM_USER + 2.
    int first = app.HookMainWindow([](TMessage& m) {
        if (m.Msg != WM_USER + 1) return false;
        m.Result = 5;
        return true;
    });
    std::vector<UINT> seen;
    int second = app.HookMainWindow([&](TMessage& m) {
        seen.push_back(m.Msg);
        return false;
    });
    EXPECT_EQ(SendMessage(wnd, WM_USER + 1, 0, 0), 5);
    EXPECT_EQ(SendMessage(wnd, WM_USER + 2, 0, 0), 0);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 2}));
    app.UnhookMainWindow(first);
    // With the first hook gone, WM_USER + 1 is no longer claimed and the reply is 0.
    EXPECT_EQ(SendMessage(wnd, WM_USER + 1, 0, 0), 0);
    app.UnhookMainWindow(second);
    // Closing it without a main form ends the loop.
    PostMessage(wnd, WM_CLOSE, 0, 0);
    app.Run();
    EXPECT_TRUE(app.Terminated());
}

TEST_F(ApplicationWindow, MinimizeRestoreAndBringToFront) {
    std::vector<std::string> events;
    app.OnMinimize = [&](TObject*) { events.push_back("minimize"); };
    app.OnRestore = [&](TObject*) { events.push_back("restore"); };
    app.Minimize();
    EXPECT_TRUE(IsIconic(app.Handle()));
    app.Minimize();  // already: nothing
    app.Restore();
    EXPECT_FALSE(IsIconic(app.Handle()));
    EXPECT_EQ(events, (std::vector<std::string>{"minimize", "restore"}));

    WNDCLASSEX plain;
    plain.lpfnWndProc = DefWindowProc;
    plain.lpszClassName = "PlainTestWindow";
    // A class that uses DefWindowProc, so these windows have none of the framework's behaviour.
    RegisterClassEx(&plain);
    HWND owned = CreateWindowEx(0, "PlainTestWindow", "owned", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, app.Handle(),
                                nullptr, nullptr, nullptr);
    HWND stranger = CreateWindowEx(0, "PlainTestWindow", "stranger", WS_POPUP | WS_VISIBLE, 50, 50, 100, 100, nullptr,
                                   nullptr, nullptr, nullptr);
    SetForegroundWindow(stranger);
    ASSERT_EQ(GetForegroundWindow(), stranger);
    // BringToFront passes over the unowned window and raises the visible window owned by the
    // application window.
    app.BringToFront();
    EXPECT_EQ(GetForegroundWindow(), owned);
    DestroyWindow(stranger);
    DestroyWindow(owned);
}

TEST_F(ApplicationWindow, ExceptionsWithoutAHandlerAreShownWithTheTitle) {
    app.SetTitle("Parchwise");
    ::testing::internal::CaptureStderr();
    try {
        throw EConvertError("Bad number");
    } catch (...) {
        // HandleException works on the exception in flight, so it is called inside catch. For
        // EAbort it prints nothing.
        app.HandleException(&app);
    }
    try {
        throw EAbort();
    } catch (...) {
        app.HandleException(&app);
    }
    // With no OnException set, the message goes to stderr, prefixed with the title and ending in a
    // period.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Parchwise: Bad number.\n");
}

using ApplicationLoop = Headless;

TEST_F(ApplicationLoop, AWorkerEndsTheLoopAfterItsSynchronizedCall) {
    app.Initialize();
    bool servedInRun = false;
    bool running = false;
    TThread* worker = nullptr;
    struct TEnder : TThread {
        std::function<void()> body;
        void Execute() override { body(); }
    } ender;
    ender.body = [&] {
        // Synchronize holds the worker until the main thread serves the call, and that happens
        // only once app.Run() is dispatching. So servedInRun captures running as true.
        TThread::Synchronize([&] { servedInRun = running; });
        // Terminate, called from the worker, ends the loop once the synchronized call has been
        // served.
        Application->Terminate();
    };
    worker = &ender;
    worker->Start();
    running = true;
    app.Run();
    running = false;
    EXPECT_TRUE(servedInRun);
    // Joins the worker before ender, a local object, goes out of scope.
    worker->WaitFor();
}

TEST_F(ApplicationLoop, TerminatedBeforeRunEndsAtOnceAndLeavesNoQuitBehind) {
    // A second application on the heap, terminated before its loop starts.
    auto* early = new TApplication;
    early->Terminate();
    early->Run();
    EXPECT_TRUE(early->Terminated());
    delete early;
    MSG msg;
    // No WM_QUIT may stay queued for the fixture's application to pick up later.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(ApplicationLoop, ProcessMessagesHandlesWhatWaitsAndReturns) {
    HWND wnd = app.Handle();
    std::vector<WPARAM> handled;
    app.HookMainWindow([&](TMessage& m) {
        if (m.Msg == WM_USER) handled.push_back(m.WParam);
        return m.Msg == WM_USER;
    });
    for (WPARAM i = 1; i <= 3; ++i) PostMessage(wnd, WM_USER, i, 0);
    // ProcessMessages handles the three posted messages in order, then returns without waiting and
    // without terminating.
    app.ProcessMessages();
    EXPECT_EQ(handled, (std::vector<WPARAM>{1, 2, 3}));
    EXPECT_FALSE(app.Terminated());
}

TEST_F(ApplicationLoop, ModalLevelAndHintEvents) {
    std::vector<std::string> events;
    app.OnModalBegin = [&](TObject*) { events.push_back("begin"); };
    app.OnModalEnd = [&](TObject*) { events.push_back("end"); };
    app.OnHint = [&](TObject*) { events.push_back("hint " + app.Hint()); };
    // Only the step from level 0 to 1 fires OnModalBegin, and only the step back to 0 fires
    // OnModalEnd. The nested pair fires nothing.
    app.ModalStarted();
    app.ModalStarted();
    app.ModalFinished();
    app.SetHint("Add PDF");
    // Setting the same hint a second time fires no second OnHint.
    app.SetHint("Add PDF");
    app.ModalFinished();
    app.ModalFinished();  // one too many: ignored
    EXPECT_EQ(app.ModalLevel(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "hint Add PDF", "end"}));
}

// The program leaves with its main form on the screen: the hooks hear the application window
// hidden while that form still shows; without a main form on the screen nothing is hidden.
TEST(ApplicationShutdown, HooksHearTheWindowHiddenWhileTheMainFormStillShows) {
    for (bool mainFormShown : {true, false}) {
        SCOPED_TRACE(mainFormShown ? "main form shown" : "main form hidden");
        HeadlessDisplay display;
        // Built on the heap so the hook can watch what the destructor does to the application
        // window.
        auto* app = new TApplication;
        TForm* main = nullptr;
        app->CreateForm(main);
        main->SetBounds(10, 10, 200, 120);
        if (mainFormShown) main->Show();
        HWND mainWindow = main->Handle();
        std::vector<bool> mainShownAtHide;
        app->HookMainWindow([&](TMessage& m) {
            // Catches the position change that hides the application window and records whether
            // the main form was still visible at that moment.
            if (m.Msg == WM_WINDOWPOSCHANGED && (reinterpret_cast<const WINDOWPOS*>(m.LParam)->flags & SWP_HIDEWINDOW))
                mainShownAtHide.push_back(IsWindowVisible(mainWindow) != 0);
            return false;
        });
        EXPECT_FALSE(IsWindowVisible(app->Handle()));  // it stands hidden while the program runs
        app->Terminate();
        delete app;
        // With the main form shown, one hide is heard before the form goes. With the form hidden,
        // none is heard.
        EXPECT_EQ(mainShownAtHide, mainFormShown ? std::vector<bool>{true} : std::vector<bool>{});
    }
}

// However the main form goes (freed by itself, or with the application's components), the
// application forgets it: it looks at its main form once more as it goes.
TEST(ApplicationShutdown, TheMainFormIsForgottenHoweverItGoes) {
    HeadlessDisplay display;
    for (bool withTheComponents : {true, false}) {
        SCOPED_TRACE(withTheComponents ? "with the application's components" : "freed by itself");
        TApplication app;
        TForm* main = nullptr;
        app.CreateForm(main);
        main->Show();
        ASSERT_EQ(app.MainForm(), main);
        // DestroyComponents frees the form as one of the application's components, while delete
        // frees it directly. In both cases MainForm must read null afterwards.
        if (withTheComponents)
            app.DestroyComponents();
        else
            delete main;
        EXPECT_EQ(app.MainForm(), nullptr);
    }
}

TEST(ApplicationShutdown, WorkersAreReleasedBeforeTheComponentsGo) {
    HeadlessDisplay display;
    struct TProbe : TComponent {
        TProbe(TComponent* owner, std::atomic<bool>* gone) : TComponent(owner), gone(gone) {}
        ~TProbe() override { *gone = true; }
        std::atomic<bool>* gone;
    };
    std::atomic<bool> probeGone{false};
    std::atomic<bool> aboutToSynchronize{false};
    std::atomic<int> releasedWithProbeAlive{-1};
    struct TBlocked : TThread {
        std::function<void()> body;
        void Execute() override { body(); }
    };
    auto* app = new TApplication;
    // The application owns the probe, so the probe's destructor marks the moment the application
    // frees its components.
    new TProbe(app, &probeGone);
    auto* worker = new TBlocked;
    // The thread frees itself when it ends, so the test never deletes worker.
    worker->SetFreeOnTerminate(true);
    worker->body = [&] {
        aboutToSynchronize = true;
        try {
            // Nobody serves this call, so it stays blocked until the application's destructor
            // releases it with EThreadShutdown.
            TThread::Synchronize([] {});
        } catch (const EThreadShutdown&) {
            // Stores 1 if the probe, and with it the components, still existed when the worker was
            // released.
            releasedWithProbeAlive = probeGone ? 0 : 1;
        }
    };
    worker->Start();
    // Waits until the worker reaches its Synchronize call before the application is destroyed.
    ASSERT_TRUE(test::SpinUntil(aboutToSynchronize));
    delete app;
    EXPECT_EQ(releasedWithProbeAlive, 1);
    EXPECT_TRUE(probeGone);
}

using Screens = Headless;

TEST_F(Screens, MetricsAndWorkArea) {
    EXPECT_EQ(Screen->PixelsPerInch(), 96);
    EXPECT_EQ(Screen->Width(), 1920);
    EXPECT_EQ(Screen->Height(), 1080);
    // The default work area gives 1040 of the 1080 pixels of height. After the work area is set to
    // top 30 and bottom 1080, it gives 1050, with width 1800.
    EXPECT_EQ(Screen->WorkAreaHeight(), 1040);
    display.SetWorkArea({0, 30, 1800, 1080});
    EXPECT_EQ(Screen->WorkAreaTop(), 30);
    EXPECT_EQ(Screen->WorkAreaWidth(), 1800);
    EXPECT_EQ(Screen->WorkAreaHeight(), 1050);
}

TEST_F(Screens, CursorsTableAndTheProgramsCursor) {
    struct Case {
        TCursor cursor;
        const char* system;
    } cases[] = {{crDefault, IDC_ARROW}, {crArrow, IDC_ARROW},   {crHourGlass, IDC_WAIT}, {crHandPoint, IDC_HAND},
                 {crSizeWE, IDC_SIZEWE}, {crHSplit, IDC_SIZEWE}, {crNo, IDC_NO},          {1234, IDC_ARROW}};
    // Each entry maps to the shared system cursor: crDefault and crArrow give the arrow, crHSplit
    // gives the west-east sizer, and an unknown number such as 1234 falls back to the arrow.
    for (const Case& c : cases) EXPECT_EQ(Screen->Cursors(c.cursor), LoadCursor(nullptr, c.system)) << c.cursor;
    // crNone alone maps to no cursor at all.
    EXPECT_EQ(Screen->Cursors(crNone), nullptr);

    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
    Screen->SetCursors(1, LoadCursor(nullptr, IDC_CROSS));
    Screen->SetCursor(1);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_CROSS));
    Screen->SetCursor(crDefault);  // nothing under the mouse: the default cursor
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
    Screen->SetCursors(crDefault, nullptr);
    // Storing null in the default entry does not stick: crDefault still answers a cursor.
    EXPECT_NE(Screen->Cursors(crDefault), nullptr);
}

TEST_F(Screens, FontsAreTheInstalledFamiliesSortedWithTheSystemFontsOfMenusAndHints) {
    TStrings& fonts = Screen->Fonts();
    ASSERT_GT(fonts.Count(), 0);
    // The names are sorted without regard to case, so each one is compared lowercased with the
    // name before it.
    for (int i = 1; i < fonts.Count(); ++i) EXPECT_LE(LowerCase(fonts.Strings(i - 1)), LowerCase(fonts.Strings(i)));
    NONCLIENTMETRICS metrics;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    EXPECT_EQ(Screen->MenuFont().Name(), std::string(metrics.lfMenuFont.lfFaceName));
    EXPECT_EQ(Screen->MenuFont().Height(), metrics.lfMenuFont.lfHeight);
    // The hint font takes the face of the system status font, together with the info-text color.
    EXPECT_EQ(Screen->HintFont().Name(), std::string(metrics.lfStatusFont.lfFaceName));
    EXPECT_EQ(Screen->HintFont().Color(), clInfoText);
}

TEST_F(Screens, FormsRegisterThemselvesAndTheActiveOneIsForgottenWhenItGoes) {
    // The forms layer registers its forms; the screen only keeps the pointers.
    int a = 0, b = 0;
    auto* formA = reinterpret_cast<TCustomForm*>(&a);
    auto* formB = reinterpret_cast<TCustomForm*>(&b);
    int changes = 0;
    Screen->OnActiveFormChange = [&](TObject*) { ++changes; };
    Screen->AddForm(formA);
    Screen->AddForm(formB);
    // Adding formA a second time leaves the count at 2.
    Screen->AddForm(formA);
    EXPECT_EQ(Screen->FormCount(), 2);
    Screen->SetActiveForm(formB);
    Screen->RemoveForm(formB);
    EXPECT_EQ(Screen->ActiveForm(), nullptr);
    EXPECT_EQ(Screen->FormCount(), 1);
    EXPECT_EQ(Screen->Forms(0), formA);
    // Two changes: making formB active, and removing it, which also cleared ActiveForm.
    EXPECT_EQ(changes, 2);
    // Unregisters formA too, so the screen keeps no pointer into this test's stack.
    Screen->RemoveForm(formA);
}

}  // namespace
}  // namespace parch
