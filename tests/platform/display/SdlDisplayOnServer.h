#pragma once
// The display on a test's own X server, and one turn of it with the window system's messages.

#include <cstdlib>
#include <memory>

#include "platform/display/SdlDisplay.h"
#include "platform/win/Messages.h"
#include "tests/platform/display/OnScreenCheck.h"

namespace parch {

// The display shown through SDL on the server's X (null when it does not open).
inline std::unique_ptr<SdlDisplay> OpenSdlDisplayOn(const onscreen::Xvfb& server) {
    setenv("DISPLAY", server.Name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return SdlDisplay::Open();
}

// Dispatches what is queued, lets the display mirror the windows and read X, and dispatches what
// that brought.
inline void PumpAll(SdlDisplay& display) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    display.Pump();
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

}  // namespace parch
