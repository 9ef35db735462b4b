// Keys typed on a real X server reach the window system in the order and with the modifiers
// they were typed with, also when the display reads them late, in one go with other events.
// Skipped where Xvfb is not installed.

#include <gtest/gtest.h>
#include <SDL.h>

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

// Notes each key pressed, with Ctrl as the window system had it then.
LRESULT TypedKeysProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN && wParam != VK_CONTROL)
        typed.push_back(std::string(GetKeyState(VK_CONTROL) < 0 ? "Ctrl+" : "") + static_cast<char>(wParam));
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Ctrl+S typed while the pointer moves from one window of ours to the other, all of it done
// before the display reads any of it, as on a busy machine. X tells a window the pointer
// entered of the keys held at that moment, which is after the whole chord: that news must not
// undo the Ctrl still ahead of the S in the queue.
std::string ChordWhileThePointerCrosses(const Xvfb& server) {
    auto display = OpenSdlDisplayOn(server);
    if (!display) return "no display";
    xdesktop::XDriver x(server.Name());
    if (!x.Connected()) return "no X connection";
    WNDCLASSEX wc;
    wc.lpfnWndProc = &TypedKeysProc;
    wc.lpszClassName = "SdlTypedKeys";
    RegisterClassEx(&wc);
    HWND left = CreateWindowEx(0, "SdlTypedKeys", "left", WS_POPUP | WS_VISIBLE, 40, 30, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
    HWND right = CreateWindowEx(0, "SdlTypedKeys", "right", WS_POPUP | WS_VISIBLE, 260, 30, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
    SetActiveWindow(left);
    SetFocus(left);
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
        return !typed.empty();
    });
    // Whatever else is still on its way.
    for (int turn = 0; turn < 10; ++turn) PumpAll(*display);
    std::string keys;
    for (const std::string& key : typed) keys += (keys.empty() ? "" : " ") + key;
    DestroyWindow(right);
    DestroyWindow(left);
    return keys;
}

TEST(SdlKeyboardOnX, ChordTypedWhileThePointerCrossesWindowsKeepsItsModifier) {
    if (!Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    Xvfb server;
    ASSERT_TRUE(server.Running());
    EXPECT_EQ(onscreen::RunInChild([&] { return ChordWhileThePointerCrosses(server); }), "Ctrl+S");
}

}  // namespace
}  // namespace parch
