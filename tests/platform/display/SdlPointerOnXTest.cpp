// A click on a real X server reaches the window the window system means, also where one of our
// windows that lets the mouse through lies over it and goes away before the display reads the
// click. Skipped where Xvfb is not installed.

#include <gtest/gtest.h>
#include <SDL.h>

#include <string>
#include <vector>

#include "platform/display/SdlDisplay.h"
#include "platform/win/DefWindowProc.h"
#include "platform/win/Layered.h"
#include "platform/win/Messages.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowTree.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/platform/display/SdlDisplayOnServer.h"
#include "tests/platform/display/XDesktopDriver.h"

namespace parch {
namespace {

using onscreen::Xvfb;

std::vector<std::string> clicks;

LRESULT ClickedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN) {
        char name[32] = {};
        GetWindowText(hwnd, name, sizeof name);
        clicks.push_back(std::string(name) + " " + std::to_string(GET_X_LPARAM(lParam)) + "," +
                         std::to_string(GET_Y_LPARAM(lParam)));
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The SDL window X told each press of.
int WatchPresses(void* pressedIn, SDL_Event* event) {
    if (event->type == SDL_MOUSEBUTTONDOWN)
        static_cast<std::vector<unsigned>*>(pressedIn)->push_back(event->button.windowID);
    return 0;
}

// A form with a small window laid over part of it that lets the mouse through, as a title
// button's hover fade lies over the button. The user clicks there; the fade ends, and its window
// goes, before the display reads the click. Tells which of our SDL windows X told of the press
// and which window of the window system got it.
std::string ClickThroughAWindowThatGoes(const Xvfb& server) {
    auto display = OpenSdlDisplayOn(server);
    if (!display) return "no display";
    xdesktop::XDriver x(server.Name());
    if (!x.Connected()) return "no X connection";
    WNDCLASSEX wc;
    wc.lpfnWndProc = &ClickedProc;
    wc.lpszClassName = "SdlClicked";
    RegisterClassEx(&wc);
    HWND form = CreateWindowEx(0, "SdlClicked", "form", WS_POPUP | WS_VISIBLE, 40, 30, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
    HWND fade = CreateWindowEx(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "SdlClicked",
                               "fade", WS_POPUP, 180, 40, 20, 20, nullptr, nullptr, nullptr, nullptr);
    SetLayeredWindowAttributes(fade, 0, 255, LWA_ALPHA);
    ShowWindow(fade, SW_SHOWNOACTIVATE);
    x.MoveTo(190, 50);
    const bool ready = onscreen::WaitUntil([&] {
        PumpAll(*display);
        return display->WindowId(form) != 0 && display->WindowId(fade) != 0 && SDL_GetMouseFocus() != nullptr;
    });
    if (!ready) return "the windows never showed";
    const unsigned formId = display->WindowId(form), fadeId = display->WindowId(fade);
    std::vector<unsigned> pressedIn;
    SDL_AddEventWatch(&WatchPresses, &pressedIn);
    clicks.clear();
    x.Click(190, 50);
    DestroyWindow(fade);
    onscreen::WaitUntil([&] {
        PumpAll(*display);
        return !clicks.empty();
    });
    SDL_DelEventWatch(&WatchPresses, &pressedIn);
    std::string told;
    for (unsigned id : pressedIn) told += id == formId ? " form" : id == fadeId ? " fade" : " other";
    std::string got;
    for (const std::string& click : clicks) got += " " + click;
    DestroyWindow(form);
    return "X told of a press on:" + told + "; clicked:" + got;
}

TEST(SdlPointerOnX, AClickThroughAWindowThatLetsTheMouseThroughReachesTheWindowBeneath) {
    if (!Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    Xvfb server;
    ASSERT_TRUE(server.Running());
    EXPECT_EQ(onscreen::RunInChild([&] { return ClickThroughAWindowThatGoes(server); }),
              "X told of a press on: form; clicked: form 150,20");
}

}  // namespace
}  // namespace parch
