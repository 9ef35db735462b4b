#pragma once
// What skinned forms share with the skinned controls on them: the wheel turns a control takes
// while the focus is elsewhere, and the switch that stops the controls' fading when the
// session ends.

#include "framework/Controls.h"

namespace parch {

// A windowed control that takes the wheel turned over it even while the focus is elsewhere: a
// skinned form gives it the turns that no control handled.
class TacWheelTarget {
public:
    // Whether it takes the turns over it (the control's own switch).
    virtual bool TakesWheelOverIt() const = 0;
    // One turn: true when it was used.
    virtual bool WheelOverIt(TShiftState shift, int wheelDelta, POINT mousePos) = 0;

protected:
    ~TacWheelTarget() = default;
};

// Stops every fade of the skinned controls for good (set when the session ends).
extern bool FadingStopped;
// Fade and animation timers of the skinned controls alive.
extern int FadeTimerCount;

}  // namespace parch
