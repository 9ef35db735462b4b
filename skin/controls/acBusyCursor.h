#pragma once
// The hourglass over a control for as long as a scope lives (while it fills itself from a
// folder), and the control's own cursor back on every path out of it.

#include "framework/Controls.h"
#include "framework/Screen.h"

namespace parch {

class TacBusyCursor {
public:
    explicit TacBusyCursor(TControl& control) : control_(control), saved_(control.Cursor()) {
        control_.SetCursor(crHourGlass);
    }
    ~TacBusyCursor() { control_.SetCursor(saved_); }
    TacBusyCursor(const TacBusyCursor&) = delete;
    TacBusyCursor& operator=(const TacBusyCursor&) = delete;

private:
    TControl& control_;
    TCursor saved_;
};

}  // namespace parch
