// The on-screen display on a private Xvfb server, checked with a screenshot of the X screen.
// Skipped where Xvfb is not installed.

#include <gtest/gtest.h>
#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/DisplayWaker.h"
#include "platform/display/SdlDisplay.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/win/Clipboard.h"
#include "platform/win/SystemValues.h"
#include "platform/win/TextInput.h"
#include "platform/win/DefWindowProc.h"
#include "platform/win/FileDrop.h"
#include "platform/win/Focus.h"
#include "platform/win/Layered.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/Timers.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/platform/display/SdlDisplayOnServer.h"
#include "tests/platform/win/ImageTestSupport.h"

namespace parch {
namespace {

using onscreen::Xvfb;

std::vector<std::string> received;

LRESULT BlueProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
            RECT client;
            GetClientRect(hwnd, &client);
            FillRect(dc, &client, blue);
            DeleteObject(blue);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
            received.push_back("click " + std::to_string(GET_X_LPARAM(lParam)) + "," +
                               std::to_string(GET_Y_LPARAM(lParam)));
            return 0;
        case WM_LBUTTONUP:
            received.push_back("release " + std::to_string(GET_X_LPARAM(lParam)) + "," +
                               std::to_string(GET_Y_LPARAM(lParam)));
            return 0;
        case WM_DROPFILES: {
            auto drop = reinterpret_cast<HDROP>(wParam);
            char name[254];
            DragQueryFile(drop, 0, name, sizeof name);
            received.push_back("drop " + std::to_string(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0)) + " " + name);
            DragFinish(drop);
            return 0;
        }
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

SDL_Event LeftButtonEvent(Uint32 type, unsigned windowId, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = windowId;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// What run reported on the server from a child process, its lines joined.
std::string ReportFromChild(const Xvfb& server, std::vector<std::string> (*run)(const Xvfb&)) {
    return onscreen::RunInChild([&] {
        std::string lines;
        for (const std::string& line : run(server)) lines += line + "\n";
        return lines;
    });
}

// What the child process saw, one line each: the screenshot pixel inside the window and one
// outside it, the messages the window received, and the clipboard text read back.
std::vector<std::string> RunOnScreen(const Xvfb& server) {
    std::vector<std::string> seen;
    auto display = OpenSdlDisplayOn(server);
    if (!display) return {"no display"};

    WNDCLASSEX wc;
    wc.lpfnWndProc = &BlueProc;
    wc.lpszClassName = "SdlBlue";
    RegisterClassEx(&wc);
    HWND window = CreateWindowEx(WS_EX_ACCEPTFILES, "SdlBlue", "blue", WS_POPUP | WS_VISIBLE, 40, 30, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    long pixel = -1;
    onscreen::WaitUntil([&] {
        PumpAll(*display);
        pixel = server.Pixel(140, 80);
        return pixel == 0x0000FF;
    });
    seen.push_back("inside " + std::to_string(pixel));
    seen.push_back("outside " + std::to_string(server.Pixel(10, 10)));

    // Events of the window come back as input of the window system.
    // Pressed with the pointer on the window, as a click is.
    SDL_WarpMouseGlobal(100, 60);
    onscreen::WaitUntil([&] {
        PumpAll(*display);
        return SDL_GetMouseFocus() != nullptr;
    });
    SDL_Event press = LeftButtonEvent(SDL_MOUSEBUTTONDOWN, display->WindowId(window), 12, 7);
    SDL_PushEvent(&press);
    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    drop.drop.windowID = press.button.windowID;
    drop.drop.file = SDL_strdup("/tmp/dropped.pdf");
    SDL_PushEvent(&drop);
    // SDL tells the files of one drop one by one between its begin and its end: the window gets
    // them in one drop, in their order.
    SDL_Event dropEdge{};
    dropEdge.type = SDL_DROPBEGIN;
    dropEdge.drop.windowID = press.button.windowID;
    SDL_PushEvent(&dropEdge);
    for (const char* name : {"/tmp/first.pdf", "/tmp/second.pdf", "/tmp/third.pdf"}) {
        drop.drop.file = SDL_strdup(name);
        SDL_PushEvent(&drop);
    }
    dropEdge.type = SDL_DROPCOMPLETE;
    SDL_PushEvent(&dropEdge);
    PumpAll(*display);
    seen.insert(seen.end(), received.begin(), received.end());

    SetClipboardText("caf\xC3\xA9");
    seen.push_back("clipboard " + GetClipboardText());
    DestroyWindow(window);
    return seen;
}

// Paints its client white.
LRESULT WhiteProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProc(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EndPaint(hwnd, &ps);
    return 0;
}

void FillWith(HDC dc, RECT r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The display sends X only what changed in the windows, so it must hear of every way a window's
// picture changes. Each step changes something, then the X screen is read at one point until it
// shows the change (or the bound passes): one line per step with the pixel it showed. A blue
// window at (40, 30) 200 x 100 lies under a white layered one at (100, 50) 100 x 60, shown at
// half opacity and composed over what lies beneath it.
std::vector<std::string> EveryChangeReachesTheScreen(const Xvfb& server) {
    auto display = OpenSdlDisplayOn(server);
    if (!display) return {"no display"};
    WNDCLASSEX blueClass{}, whiteClass{};
    blueClass.lpfnWndProc = &BlueProc;
    blueClass.lpszClassName = "SdlChangesBlue";
    whiteClass.lpfnWndProc = &WhiteProc;
    whiteClass.lpszClassName = "SdlChangesWhite";
    RegisterClassEx(&blueClass);
    RegisterClassEx(&whiteClass);
    HWND blue = CreateWindowEx(0, "SdlChangesBlue", "blue", WS_POPUP | WS_VISIBLE, 40, 30, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
    std::vector<std::string> seen;
    const auto expect = [&](const char* step, int x, int y, long wanted) {
        long pixel = -1;
        onscreen::WaitUntil([&] {
            PumpAll(*display);
            pixel = server.Pixel(x, y);
            return pixel == wanted;
        });
        char line[96];
        std::snprintf(line, sizeof line, "%s %06lX", step, static_cast<unsigned long>(pixel));
        seen.push_back(line);
    };
    expect("painted", 140, 40, 0x0000FF);

    HDC dc = GetDC(blue);
    FillWith(dc, {10, 10, 30, 30}, RGB(255, 0, 0));
    ReleaseDC(blue, dc);
    expect("drawn outside painting", 55, 45, 0xFF0000);

    HDC kept = GetDC(blue);
    FillWith(kept, {170, 10, 190, 30}, RGB(0, 255, 0));
    expect("drawn through a context left open", 215, 45, 0x00FF00);
    FillWith(kept, {170, 10, 190, 30}, RGB(255, 255, 0));
    expect("drawn again through it", 215, 45, 0xFFFF00);
    ReleaseDC(blue, kept);

    RECT square{10, 10, 30, 30};
    ScrollWindowEx(blue, 0, 50, &square, nullptr, nullptr, nullptr, 0);
    expect("scrolled", 55, 95, 0xFF0000);

    HWND glass = CreateWindowEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW, "SdlChangesWhite", "glass", WS_POPUP, 100, 50, 100,
                                60, nullptr, nullptr, nullptr, nullptr);
    SetLayeredWindowAttributes(glass, 0, 128, LWA_ALPHA);
    ShowWindow(glass, SW_SHOWNOACTIVATE);
    expect("half white over blue", 150, 80, 0x8080FF);

    dc = GetDC(blue);
    FillWith(dc, {100, 40, 120, 60}, RGB(0, 255, 0));
    ReleaseDC(blue, dc);
    expect("half white over green drawn beneath", 150, 80, 0x80FF80);

    SetLayeredWindowAttributes(glass, 0, 255, LWA_ALPHA);
    expect("made opaque", 150, 80, 0xFFFFFF);
    SetLayeredWindowAttributes(glass, 0, 128, LWA_ALPHA);
    SetWindowPos(blue, nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    expect("half white once the window beneath moved away", 150, 80, 0x808080);

    HBITMAP red = test::Solid(100, 60, 0xFFFF0000u);  // premultiplied, opaque
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(source, red);
    POINT origin{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(glass, nullptr, nullptr, nullptr, source, &origin, 0, &blend, ULW_ALPHA);
    expect("given a layered picture", 150, 80, 0xFF0000);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(red);
    DestroyWindow(glass);
    DestroyWindow(blue);
    return seen;
}

// A drag ends wherever the pointer is released, also outside every window, where SDL follows
// the pointer only while it holds the mouse (for the window with the keyboard focus). Without
// that, it reports the release with no window and the last point inside the window it left, or
// not at all when the window that held the mouse went away. The window holds the capture as a
// drag does; the real pointer is placed with no button held, so it was released there.
std::vector<std::string> DragsReleasedAt(const Xvfb& server) {
    auto display = OpenSdlDisplayOn(server);
    if (!display) return {"no display"};
    WNDCLASSEX wc;
    wc.lpfnWndProc = &BlueProc;
    wc.lpszClassName = "SdlBlue";
    RegisterClassEx(&wc);
    HWND window = CreateWindowEx(0, "SdlBlue", "blue", WS_POPUP | WS_VISIBLE, 40, 30, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    onscreen::WaitUntil([&] {
        PumpAll(*display);
        return display->WindowId(window) != 0;
    });
    struct Case {
        const char* name;
        POINT pointer;
        bool pointerInside;
        bool sdlReportsRelease;
    } cases[] = {
        {"release of no window", {100, 60}, true, true},
        {"release never reported", {400, 300}, false, false},
    };
    std::vector<std::string> seen;
    for (const Case& c : cases) {
        SDL_WarpMouseGlobal(c.pointer.x, c.pointer.y);
        onscreen::WaitUntil([&] {
            PumpAll(*display);
            return (SDL_GetMouseFocus() != nullptr) == c.pointerInside;
        });
        received.clear();
        SetCapture(window);
        SDL_Event press = LeftButtonEvent(SDL_MOUSEBUTTONDOWN, display->WindowId(window), 190, 90);
        SDL_PushEvent(&press);
        if (c.sdlReportsRelease) {
            SDL_Event release = LeftButtonEvent(SDL_MOUSEBUTTONUP, 0, 199, 99);
            SDL_PushEvent(&release);
        }
        PumpAll(*display);
        PumpAll(*display);
        std::string line = std::string(c.name) + ":";
        for (const std::string& message : received) line += " " + message;
        seen.push_back(line);
        ReleaseCapture();
    }
    DestroyWindow(window);
    return seen;
}

// Tells where on the screen the window system moved the pointer over it.
LRESULT MoveRecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_MOUSEMOVE) return DefWindowProc(hwnd, message, wParam, lParam);
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(hwnd, &p);
    received.push_back("move " + std::to_string(p.x) + "," + std::to_string(p.y));
    return 0;
}

// Two windows, one laid over the other as a border window over its form, the pointer resting
// where both are. SDL tells of the pointer crossing from one into the other with a motion of the
// window entered at the point last seen in the window left, in that window's coordinates; the
// pointer stays where it is. Tells the last move the windows were given.
std::vector<std::string> MotionCarriedIntoAnotherWindow(const Xvfb& server) {
    auto display = OpenSdlDisplayOn(server);
    if (!display) return {"no display"};
    WNDCLASSEX wc;
    wc.lpfnWndProc = &MoveRecordingProc;
    wc.lpszClassName = "SdlMoves";
    RegisterClassEx(&wc);
    HWND form = CreateWindowEx(0, "SdlMoves", "form", WS_POPUP | WS_VISIBLE, 50, 43, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
    HWND border = CreateWindowEx(0, "SdlMoves", "border", WS_POPUP | WS_VISIBLE, 40, 30, 220, 126, nullptr, nullptr,
                                 nullptr, nullptr);
    SDL_WarpMouseGlobal(120, 90);
    onscreen::WaitUntil([&] {
        PumpAll(*display);
        return display->WindowId(form) != 0 && display->WindowId(border) != 0 && SDL_GetMouseFocus() != nullptr;
    });
    received.clear();
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = display->WindowId(border);
    motion.motion.x = 80;
    motion.motion.y = 60;
    SDL_PushEvent(&motion);
    motion.motion.windowID = display->WindowId(form);
    SDL_PushEvent(&motion);
    PumpAll(*display);
    std::vector<std::string> seen{received.empty() ? "no move" : received.back()};
    DestroyWindow(border);
    DestroyWindow(form);
    return seen;
}

// Restores itself a moment after it is asked, as a window that animates back into place does.
LRESULT SlowToRestoreProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_RESTORE) {
        SetTimer(hwnd, 1, 200, nullptr);
        return 0;
    }
    if (message == WM_TIMER) {
        KillTimer(hwnd, 1);
        ShowWindow(hwnd, SW_RESTORE);
        return 0;
    }
    return BlueProc(hwnd, message, wParam, lParam);
}

// A click on a minimized window restores it; clicks that follow before the window system has
// restored it are meant for the restored window and reach it, in their order. Without a window
// manager the minimized window stays on the screen, so a user may click it again at once.
std::string ClicksRightAfterRestoring(SdlDisplay& display, WNDPROC proc) {
    WNDCLASSEX wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = proc == &BlueProc ? "SdlRestored" : "SdlSlowToRestore";
    RegisterClassEx(&wc);
    // At the screen's bottom-left corner, where the window stands minimized without a window
    // manager: the place clicked to restore it lies over the window restored.
    HWND window = CreateWindowEx(0, wc.lpszClassName, "restored", WS_POPUP | WS_VISIBLE, 0, 500, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    onscreen::WaitUntil([&] {
        PumpAll(display);
        return display.WindowId(window) != 0;
    });
    ShowWindow(window, SW_MINIMIZE);
    // The pointer rests where the clicks are, on the minimized window.
    SDL_WarpMouseGlobal(12, 600 - GetSystemMetrics(SM_CYMINIMIZED) + 7);
    onscreen::WaitUntil([&] {
        PumpAll(display);
        return SDL_GetMouseFocus() != nullptr;
    });
    received.clear();
    // The restoring click, then one on the window's client area, both read in one go.
    for (int click = 0; click < 2; ++click)
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event = LeftButtonEvent(type, display.WindowId(window), 12, 7);
            SDL_PushEvent(&event);
        }
    onscreen::WaitUntil([&] {
        PumpAll(display);
        return !IsIconic(window);
    });
    // The display hands on what it held at its next turn.
    PumpAll(display);
    std::string line = IsIconic(window) ? "minimized:" : "restored:";
    for (const std::string& message : received) line += " " + message;
    DestroyWindow(window);
    return line;
}

// For a window that comes back at once, and for one that takes a moment.
std::vector<std::string> ClicksRightAfterARestore(const Xvfb& server) {
    auto display = OpenSdlDisplayOn(server);
    if (!display) return {"no display"};
    std::vector<std::string> seen;
    for (WNDPROC proc : {&BlueProc, &SlowToRestoreProc}) seen.push_back(ClicksRightAfterRestoring(*display, proc));
    return seen;
}

// The display on the server (null when it does not open), with a window class of proc.
std::unique_ptr<SdlDisplay> OpenWithClass(const Xvfb& server, WNDPROC proc, const char* className) {
    auto display = OpenSdlDisplayOn(server);
    WNDCLASSEX wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    RegisterClassEx(&wc);
    return display;
}

// Minimizes itself when clicked, as a click on its minimize button does.
LRESULT MinimizedByAClickProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT answer = BlueProc(hwnd, message, wParam, lParam);
    if (message == WM_LBUTTONUP) ShowWindow(hwnd, SW_MINIMIZE);
    return answer;
}

// A click that minimizes the window, and a click meant to restore it (without a window manager
// the minimized window stays on the screen) that comes before the first was read, as on a busy
// machine: the second meets the minimized window, and restores it. The thread reads its queue as
// a program does, waiting for messages, with nothing from X to wake it after the clicks.
std::vector<std::string> ClickAfterAMinimizingClick(const Xvfb& server) {
    auto display = OpenWithClass(server, &MinimizedByAClickProc, "SdlMinimizedByAClick");
    if (!display) return {"no display"};
    HWND window = CreateWindowEx(0, "SdlMinimizedByAClick", "minimizing", WS_POPUP | WS_VISIBLE, 40, 30, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    SDL_WarpMouseGlobal(52, 37);
    onscreen::WaitUntil([&] {
        PumpAll(*display);
        return display->WindowId(window) != 0 && SDL_GetMouseFocus() != nullptr;
    });
    received.clear();
    for (int click = 0; click < 2; ++click)
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event = LeftButtonEvent(type, display->WindowId(window), 12, 7);
            SDL_PushEvent(&event);
        }
    // Until the window is back after the first click, or a bound runs out.
    constexpr UINT_PTR kBound = 1;
    SetTimer(window, kBound, 5000, nullptr);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0 && !(msg.message == WM_TIMER && msg.wParam == kBound)) {
        DispatchMessage(&msg);
        if (!IsIconic(window) && received.size() >= 2) break;
    }
    KillTimer(window, kBound);
    PumpAll(*display);
    std::string line = IsIconic(window) ? "minimized:" : "restored:";
    for (const std::string& message : received) line += " " + message;
    DestroyWindow(window);
    return {line};
}

// A window a minimized window keeps over its frame on the screen (a skin's border, shown again
// while the minimizing animates) stands for it: without a window manager a click there restores
// the minimized window.
std::vector<std::string> ClickOnAWindowOwnedByAMinimizedOne(const Xvfb& server) {
    const char* className = "SdlOwnerAndBorder";
    auto display = OpenWithClass(server, &BlueProc, className);
    if (!display) return {"no display"};
    HWND owner = CreateWindowEx(0, className, "owner", WS_POPUP | WS_VISIBLE, 40, 30, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
    HWND border = CreateWindowEx(WS_EX_NOACTIVATE, className, "border", WS_POPUP | WS_VISIBLE, 40, 30, 200, 20, owner,
                                 nullptr, nullptr, nullptr);
    onscreen::WaitUntil([&] {
        PumpAll(*display);
        return display->WindowId(owner) != 0 && display->WindowId(border) != 0;
    });
    ShowWindow(owner, SW_MINIMIZE);
    ShowWindow(border, SW_SHOWNA);
    PumpAll(*display);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event event = LeftButtonEvent(type, display->WindowId(border), 12, 7);
        SDL_PushEvent(&event);
    }
    onscreen::WaitUntil(
        [&] {
            PumpAll(*display);
            return !IsIconic(owner);
        },
        onscreen::kGenerousBound / 8);
    const std::string seen = IsIconic(owner) ? "owner minimized" : "owner restored";
    DestroyWindow(owner);
    return {seen};
}

// While the display holds input back, the GUI thread is woken again and again with no news at
// all, so that it looks whether the input can go on: also when the watcher was already waiting,
// before it was told (the thread looked without being woken).
TEST(DisplayWaker, WakesTheThreadAgainWhileInputIsHeld) {
    MSG unused;
    PeekMessage(&unused, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, for the wakes to reach
    DisplayWaker waker(GetCurrentThreadId());
    // A moment for the watcher to start waiting; should it not have, the first turn is as the others.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int turn = 0; turn < 3; ++turn) {
        waker.Rearm(true);
        // The first look is the waiting thread's own; one before the bound is a wake.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int looks = 0;
        auto woken = [&] { return ++looks > 1 && std::chrono::steady_clock::now() < bound; };
        ASSERT_TRUE(WaitServingSentMessages(woken, 30000)) << "not woken at turn " << turn;
    }
    waker.Rearm(false);
}

// What arrives on the connection while the GUI thread reads it itself (the answers to its own
// requests during a pump) is no news: once the thread rearms with everything read, nothing wakes
// it. An armed watcher does wake for the same arrival; woken for each pump's answers, the thread
// pumped again and again, for good.
TEST(DisplayWaker, AnswersReadDuringAPumpWakeNobody) {
    MSG unused;
    PeekMessage(&unused, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, for the wakes to reach
    int connection[2];
    ASSERT_EQ(pipe2(connection, O_NONBLOCK), 0);
    DisplayWaker waker(GetCurrentThreadId());
    waker.Watch(connection[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the watcher starts waiting
    // Whether the thread, waiting, is woken after an answer arrives (sent at its first look).
    const auto answerWakes = [&](bool duringAPump) {
        const auto arrive = [&] {
            if (duringAPump) waker.Disarm();
            EXPECT_EQ(write(connection[1], "a", 1), 1);
            if (!duringAPump) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // time for an armed watcher to see it
            char answer;
            EXPECT_EQ(read(connection[0], &answer, 1), 1);
            waker.Rearm(false);
        };
        // A look after the first before the bound is a wake.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
        int looks = 0;
        const bool woken = WaitServingSentMessages(
            [&] {
                if (looks++ == 0) arrive();
                return looks > 1 && std::chrono::steady_clock::now() < bound;
            },
            1000);
        char left;
        while (read(connection[0], &left, 1) == 1) {}
        return woken;
    };
    EXPECT_FALSE(answerWakes(true)) << "woken for an answer read during the pump";
    EXPECT_TRUE(answerWakes(false)) << "an armed watcher missed an arrival";
    waker.Rearm(false);
    close(connection[0]);
    close(connection[1]);
}

// SDL takes composed text as the window system's text-input state says: from the start when
// the state was closed before the display opened, and at every change after.
std::vector<std::string> TextInputFollowsTheWindowSystem(const Xvfb& server) {
    std::vector<std::string> seen;
    auto state = [] { return std::string(SDL_IsTextInputActive() ? "taken" : "stopped"); };
    win::SetTextInputOpen(false);
    auto display = OpenSdlDisplayOn(server);
    if (!display) return {"no display"};
    seen.push_back("opened while closed: " + state());
    win::SetTextInputOpen(true);
    seen.push_back("open: " + state());
    win::SetTextInputOpen(false);
    seen.push_back("closed: " + state());
    win::SetTextInputOpen(true);
    return seen;
}

// Each check runs in a child process against a private Xvfb server of its own.
class SdlDisplayOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
        server_.emplace();
        ASSERT_TRUE(server_->Running());
    }
    std::string Report(std::vector<std::string> (*run)(const Xvfb&)) { return ReportFromChild(*server_, run); }

private:
    std::optional<Xvfb> server_;
};

TEST_F(SdlDisplayOnXvfb, DragEndsWhereThePointerIsReleased) {
    std::string report = Report(&DragsReleasedAt);
    EXPECT_EQ(report,
              "release of no window: click 190,90 release 60,30\n"
              "release never reported: click 190,90 release 360,270\n");
}

TEST_F(SdlDisplayOnXvfb, AMotionCarriedIntoAnotherWindowStaysWhereThePointerIs) {
    EXPECT_EQ(Report(&MotionCarriedIntoAnotherWindow), "move 120,90\n");
}

TEST_F(SdlDisplayOnXvfb, ShowsWindowsAndFeedsInputUnderXvfb) {
    std::string report = Report(&RunOnScreen);
    // Posted messages come before input, as the queue orders them.
    EXPECT_EQ(
        report,
        "inside 255\noutside 0\ndrop 1 /tmp/dropped.pdf\ndrop 3 /tmp/first.pdf\nclick 12,7\nclipboard caf\xC3\xA9\n");
}

TEST_F(SdlDisplayOnXvfb, EveryWayAWindowChangesReachesTheScreen) {
    EXPECT_EQ(Report(&EveryChangeReachesTheScreen),
              "painted 0000FF\n"
              "drawn outside painting FF0000\n"
              "drawn through a context left open 00FF00\n"
              "drawn again through it FFFF00\n"
              "scrolled FF0000\n"
              "half white over blue 8080FF\n"
              "half white over green drawn beneath 80FF80\n"
              "made opaque FFFFFF\n"
              "half white once the window beneath moved away 808080\n"
              "given a layered picture FF0000\n");
}

TEST_F(SdlDisplayOnXvfb, ComposedTextFollowsTheWindowSystemsTextInputState) {
    EXPECT_EQ(Report(&TextInputFollowsTheWindowSystem),
              "opened while closed: stopped\nopen: taken\nclosed: stopped\n");
}

TEST_F(SdlDisplayOnXvfb, ClicksRightAfterARestoringClickReachTheRestoredWindow) {
    EXPECT_EQ(Report(&ClicksRightAfterARestore),
              "restored: click 12,79 release 12,79\nrestored: click 12,79 release 12,79\n");
}

TEST_F(SdlDisplayOnXvfb, ClickMeantToRestoreReadBehindAMinimizingClickRestores) {
    EXPECT_EQ(Report(&ClickAfterAMinimizingClick), "restored: click 12,7 release 12,7\n");
}

TEST_F(SdlDisplayOnXvfb, ClickOnAWindowAMinimizedWindowKeepsOverItRestoresIt) {
    EXPECT_EQ(Report(&ClickOnAWindowOwnedByAMinimizedOne), "owner restored\n");
}

// Which of the named windows holds the X keyboard: its name, or "none". Looked at once the
// screen shows exactly the visible ones and the holder has stayed `wanted` for a stretch of looks
// (X answers the display's focus requests well within it); the last holder seen otherwise.
std::string KeyboardHolder(SdlDisplay& display, const std::vector<std::pair<std::string, HWND>>& windows,
                           const std::string& wanted) {
    constexpr int kSteadyLooks = 30;
    std::string holder;
    int steady = 0;
    onscreen::WaitUntil(
        [&] {
            PumpAll(display);
            holder = "none";
            bool mirrored = true;
            for (const auto& [name, hwnd] : windows) {
                const unsigned id = display.WindowId(hwnd);
                mirrored = mirrored && (id != 0) == (IsWindow(hwnd) && IsWindowVisible(hwnd));
                if (id != 0 && SDL_GetKeyboardFocus() == SDL_GetWindowFromID(id)) holder = name;
            }
            steady = mirrored && holder == wanted ? steady + 1 : 0;
            return steady == kSteadyLooks;
        },
        onscreen::kGenerousBound / 8);  // five looks within the parent's bound
    return holder;
}

// The keyboard's holder after each step, one line each.
std::vector<std::string> FollowKeyboard(const Xvfb& server) {
    auto display = OpenSdlDisplayOn(server);
    if (!display) return {"no display"};
    WNDCLASSEX wc;
    wc.lpfnWndProc = &BlueProc;
    wc.lpszClassName = "SdlKeyboard";
    RegisterClassEx(&wc);
    HWND main =
        CreateWindowEx(0, "SdlKeyboard", "main", WS_POPUP, 40, 30, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(main, SW_SHOW);
    // A hint: shown over the main window without activating it, hidden again.
    HWND hint = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "SdlKeyboard", "hint", WS_POPUP, 60,
                               50, 120, 30, main, nullptr, nullptr, nullptr);
    HWND dialog =
        CreateWindowEx(0, "SdlKeyboard", "dialog", WS_POPUP, 100, 80, 150, 100, main, nullptr, nullptr, nullptr);
    const std::vector<std::pair<std::string, HWND>> ours{{"main", main}, {"hint", hint}, {"dialog", dialog}};
    std::vector<std::string> seen;
    seen.push_back("shown: " + KeyboardHolder(*display, ours, "main"));
    ShowWindow(hint, SW_SHOWNOACTIVATE);
    seen.push_back("hint shown: " + KeyboardHolder(*display, ours, "main"));
    ShowWindow(hint, SW_HIDE);
    seen.push_back("hint hidden: " + KeyboardHolder(*display, ours, "main"));
    ShowWindow(dialog, SW_SHOW);
    seen.push_back("dialog shown: " + KeyboardHolder(*display, ours, "dialog"));
    DestroyWindow(dialog);
    seen.push_back("dialog closed: " + KeyboardHolder(*display, ours, "main"));

    // Another program's window takes the keyboard and keeps it while it stands; when it goes,
    // X sends the keys nowhere, and the active window takes them back, so that keys typed then
    // are not lost.
    SDL_Window* other = SDL_CreateWindow("other", 400, 300, 50, 50, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    seen.push_back("other shown: " + KeyboardHolder(*display, ours, "none"));
    SDL_DestroyWindow(other);
    seen.push_back("other gone: " + KeyboardHolder(*display, ours, "main"));
    SDL_Event press = LeftButtonEvent(SDL_MOUSEBUTTONDOWN, display->WindowId(main), 10, 10);
    SDL_PushEvent(&press);
    seen.push_back("clicked: " + KeyboardHolder(*display, ours, "main"));
    DestroyWindow(hint);
    DestroyWindow(main);
    return seen;
}

// Without a window manager X hands the keyboard to every window shown and to nothing once that
// window goes; the keys must still reach the window the window system made active.
TEST_F(SdlDisplayOnXvfb, KeyboardStaysWithTheActiveWindowUnderXvfb) {
    std::string report = Report(&FollowKeyboard);
    EXPECT_EQ(report,
              "shown: main\nhint shown: main\nhint hidden: main\ndialog shown: dialog\ndialog closed: main\n"
              "other shown: none\nother gone: main\nclicked: main\n");
}

}  // namespace
}  // namespace parch
