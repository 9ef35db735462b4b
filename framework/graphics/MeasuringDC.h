#pragma once
// A memory device context for measuring text and fonts. Unlike the screen's context it needs no
// composed screen behind it, so measuring costs only the measuring.

#include "platform/gdi/DeviceContext.h"

namespace parch {

class TMeasuringDC {
public:
    TMeasuringDC() : dc_(CreateCompatibleDC(nullptr)) {}
    ~TMeasuringDC() {
        if (dc_) DeleteDC(dc_);
    }
    TMeasuringDC(const TMeasuringDC&) = delete;
    TMeasuringDC& operator=(const TMeasuringDC&) = delete;

    HDC Handle() const { return dc_; }

private:
    HDC dc_;
};

}  // namespace parch
