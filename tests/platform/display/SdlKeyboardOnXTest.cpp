// Keys typed on a real X server reach the window system in the order and with the modifiers
// they were typed with, also when the display reads them late, in one go with other events, and
// when the keyboard moves to another window while a modifier is held. Skipped where Xvfb is not
// installed.

#include <gtest/gtest.h>
#include <SDL.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/SdlDisplay.h"
#include "platform/win/DefWindowProc.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLife.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/platform/display/SdlDisplayOnServer.h"
#include "tests/platform/display/XDesktopDriver.h"

namespace parch {
namespace {

using onscreen::Xvfb;

std::vector<std::string> typed;

// Notes each key pressed (a letter with Ctrl and Shift as the window system had them then).
LRESULT TypedKeysProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        switch (wParam) {
            case VK_CONTROL: typed.push_back("Ctrl"); break;
            case VK_SHIFT: typed.push_back("Shift"); break;
            case VK_MENU: typed.push_back("Alt"); break;
            default:
                typed.push_back(std::string(GetKeyState(VK_CONTROL) < 0 ? "Ctrl+" : "") +
                                (GetKeyState(VK_SHIFT) < 0 ? "Shift+" : "") + static_cast<char>(wParam));
        }
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND TypedKeysWindow(const char* title, int left) {
    WNDCLASSEX wc;
    wc.lpfnWndProc = &TypedKeysProc;
    wc.lpszClassName = "SdlTypedKeys";
    RegisterClassEx(&wc);
    return CreateWindowEx(0, "SdlTypedKeys", title, WS_POPUP | WS_VISIBLE, left, 30, 200, 100, nullptr, nullptr,
                          nullptr, nullptr);
}

// Two windows of ours side by side on the server's screen, the left one active, and the keys and
// pointer of a user driving them.
struct TwoWindowsTypedInto {
    explicit TwoWindowsTypedInto(const Xvfb& server) : display(OpenSdlDisplayOn(server)), x(server.Name()) {
        if (!display || !x.Connected()) return;
        left = TypedKeysWindow("left", 40);
        right = TypedKeysWindow("right", 260);
        SetActiveWindow(left);
        SetFocus(left);
    }
    ~TwoWindowsTypedInto() {
        if (right) DestroyWindow(right);
        if (left) DestroyWindow(left);
    }
    TwoWindowsTypedInto(const TwoWindowsTypedInto&) = delete;
    TwoWindowsTypedInto& operator=(const TwoWindowsTypedInto&) = delete;
    // Empty once both stand; else what is missing.
    std::string Missing() const { return !display ? "no display" : !x.Connected() ? "no X connection" : ""; }

    std::unique_ptr<SdlDisplay> display;
    xdesktop::XDriver x;
    HWND left = nullptr;
    HWND right = nullptr;
};

// The keys noted, in their order, once whatever else is still on its way has come.
std::string TypedKeys(SdlDisplay& display) {
    for (int turn = 0; turn < 10; ++turn) PumpAll(display);
    std::string keys;
    for (const std::string& key : typed) keys += (keys.empty() ? "" : " ") + key;
    return keys;
}

// Ctrl+S typed while the pointer moves from one window of ours to the other, all of it done
// before the display reads any of it, as on a busy machine. X tells a window the pointer
// entered of the keys held at that moment, which is after the whole chord: that news must not
// undo the Ctrl still ahead of the S in the queue.
std::string ChordWhileThePointerCrosses(const Xvfb& server) {
    TwoWindowsTypedInto windows(server);
    if (!windows.Missing().empty()) return windows.Missing();
    // Named references, not a structured binding: lambdas below capture them.
    std::unique_ptr<SdlDisplay>& display = windows.display;
    xdesktop::XDriver& x = windows.x;
    HWND left = windows.left;
    HWND right = windows.right;
    x.MoveTo(100, 60);
    const bool ready = onscreen::WaitUntil([&] {
        PumpAll(*display);
        const unsigned id = display->WindowId(left);
        return id != 0 && display->WindowId(right) != 0 && SDL_GetKeyboardFocus() == SDL_GetWindowFromID(id) &&
               SDL_GetMouseFocus() == SDL_GetWindowFromID(id);
    });
    if (!ready) return "the left window never held the keyboard and the pointer";
    typed.clear();
    x.Key(XK_Control_L, true);
    x.MoveTo(300, 60);
    x.Tap(XK_s);
    x.Key(XK_Control_L, false);
    onscreen::WaitUntil([&] {
        PumpAll(*display);
        return typed.size() >= 2;
    });
    return TypedKeys(*display);
}

// A modifier goes down in one window of ours, the keyboard moves to another (as to a dialog or
// a menu coming up) and, the modifier still held, the key given (if any) is typed there. SDL
// tells the window losing the keyboard that every key went up and the one getting it that the
// modifiers X holds went down: a made-up second press of an Alt held from Alt+Space closed the
// system menu that had just opened it. The keys pressed, in their order.
std::string HeldWhileTheKeyboardMoves(const Xvfb& server, KeySym held, KeySym typedThen) {
    TwoWindowsTypedInto windows(server);
    if (!windows.Missing().empty()) return windows.Missing();
    // Named references, not a structured binding: lambdas below capture them.
    std::unique_ptr<SdlDisplay>& display = windows.display;
    xdesktop::XDriver& x = windows.x;
    HWND left = windows.left;
    HWND right = windows.right;
    const auto holdsKeyboard = [&](HWND hwnd) {
        return onscreen::WaitUntil([&] {
            PumpAll(*display);
            const unsigned id = display->WindowId(hwnd);
            return id != 0 && SDL_GetKeyboardFocus() == SDL_GetWindowFromID(id);
        });
    };
    if (!holdsKeyboard(left)) return "the left window never held the keyboard";
    typed.clear();
    x.Key(held, true);
    onscreen::WaitUntil([&] {
        PumpAll(*display);
        return !typed.empty();
    });
    SetActiveWindow(right);
    SetFocus(right);
    if (!holdsKeyboard(right)) return "the right window never took the keyboard";
    if (typedThen) {
        x.Tap(typedThen);
        const char letter = static_cast<char>(std::toupper(static_cast<int>(typedThen)));
        onscreen::WaitUntil([&] {
            PumpAll(*display);
            return typed.back().back() == letter;
        });
    }
    x.Key(held, false);
    return TypedKeys(*display);
}

TEST(SdlKeyboardOnX, ChordTypedWhileThePointerCrossesWindowsKeepsItsModifier) {
    if (!Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    Xvfb server;
    ASSERT_TRUE(server.Running());
    EXPECT_EQ(onscreen::RunInChild([&] { return ChordWhileThePointerCrosses(server); }), "Ctrl Ctrl+S");
}

TEST(SdlKeyboardOnX, AltHeldWhileTheKeyboardMovesIsPressedOnce) {
    if (!Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    Xvfb server;
    ASSERT_TRUE(server.Running());
    EXPECT_EQ(onscreen::RunInChild([&] { return HeldWhileTheKeyboardMoves(server, XK_Alt_L, 0); }), "Alt");
}

// The made-up press left out, a letter typed after the move still comes with Shift.
TEST(SdlKeyboardOnX, ShiftHeldWhileTheKeyboardMovesStillShiftsTheLetterTypedThen) {
    if (!Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    Xvfb server;
    ASSERT_TRUE(server.Running());
    const std::string keys = onscreen::RunInChild([&] { return HeldWhileTheKeyboardMoves(server, XK_Shift_L, XK_a); });
    EXPECT_TRUE(keys.starts_with("Shift") && keys.ends_with(" Shift+A")) << keys;
}

}  // namespace
}  // namespace parch
