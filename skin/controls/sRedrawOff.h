#pragma once
// A control's window redrawing switched off for as long as a scope lives, and on again on every
// path out of it: also when the handling that runs meanwhile (an OnExit handler) throws.

#include "framework/WinControls.h"
#include "platform/win/Messages.h"
#include "platform/win/WinMessages.h"

namespace parch {

class TsRedrawOff {
public:
    explicit TsRedrawOff(TWinControl& control) : window_(control.HandleAllocated() ? control.Handle() : nullptr) {
        if (window_) SendMessage(window_, WM_SETREDRAW, 0, 0);
    }
    ~TsRedrawOff() {
        if (window_) SendMessage(window_, WM_SETREDRAW, 1, 0);
    }
    TsRedrawOff(const TsRedrawOff&) = delete;
    TsRedrawOff& operator=(const TsRedrawOff&) = delete;

private:
    HWND window_;
};

}  // namespace parch
