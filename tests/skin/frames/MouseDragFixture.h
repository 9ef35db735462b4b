#pragma once
// A drag with the mouse on the headless screen, on the virtual clock: the button goes down at
// one point, the mouse goes to another after 24 ms and the button is let go after a hold.
#include <functional>

#include "framework/Timer.h"
#include "platform/display/HeadlessDisplay.h"

namespace parch::test {

// during(elapsed) runs every 12 ms meanwhile, from inside whatever move loop the press starts.
inline void DragMouse(HeadlessDisplay& display, POINT from, POINT to, unsigned hold,
                      const std::function<void(unsigned)>& during = {}) {
    TTimer sampler(nullptr);
    unsigned elapsed = 0;
    sampler.SetInterval(12);
    sampler.SetOnTimer([&](TObject*) {
        elapsed += 12;
        if (during) during(elapsed);
        if (elapsed == 24) display.MoveMouse(to.x, to.y);
        if (elapsed >= hold) {
            sampler.SetEnabled(false);
            display.MouseUp();
        }
    });
    display.MoveMouse(from.x, from.y);
    display.MouseDown();
    display.PumpMessages();
    display.AdvanceTime(1000);
    display.PumpMessages();
}

}  // namespace parch::test
