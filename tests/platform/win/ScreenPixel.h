#pragma once
// One pixel of the composed screen, as a user would see it.

#include "platform/gdi/Drawing.h"
#include "platform/win/Painting.h"

namespace parch {

inline COLORREF ScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    COLORREF color = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return color;
}

// Many pixels of one composed screen: every screen context composes the whole screen anew, so
// loops over areas read through one context instead of one per pixel.
class ScreenSnapshot {
public:
    ScreenSnapshot() : dc_(GetDC(nullptr)) {}
    ~ScreenSnapshot() { ReleaseDC(nullptr, dc_); }
    ScreenSnapshot(const ScreenSnapshot&) = delete;
    ScreenSnapshot& operator=(const ScreenSnapshot&) = delete;

    COLORREF Pixel(int x, int y) const { return GetPixel(dc_, x, y); }

    int CountInRect(const RECT& r, COLORREF color) const {
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) count += Pixel(x, y) == color;
        return count;
    }

private:
    HDC dc_;
};

}  // namespace parch
