#pragma once
// Small pieces the page control's skinned and plain painting share.

#include "framework/graphics/Canvas.h"
#include "framework/graphics/Graphics.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Rects.h"
#include "platform/win/Painting.h"

namespace parch::pagecontrol {

inline void MoveRect(RECT& r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

// A button tab is drawn 3 pixels in along the strip and 1 across it.
inline RECT ShrunkButtonTab(RECT r, bool horizontalStrip) {
    if (horizontalStrip) return RECT{r.left + 3, r.top + 1, r.right - 3, r.bottom - 1};
    return RECT{r.left + 1, r.top + 3, r.right - 1, r.bottom - 3};
}

// The DC of a window for as long as this lives.
class TabWindowDC {
public:
    explicit TabWindowDC(HWND window) : window_(window), dc_(GetWindowDC(window)) {}
    ~TabWindowDC() { ReleaseDC(window_, dc_); }
    TabWindowDC(const TabWindowDC&) = delete;
    TabWindowDC& operator=(const TabWindowDC&) = delete;
    HDC Handle() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// The control's canvas drawing on another DC for as long as this lives; the DC's state and the
// canvas's own handle are given back afterwards.
class TabCanvasOnDC {
public:
    TabCanvasOnDC(TCanvas& canvas, HDC dc, const TFont& font) : canvas_(canvas), dc_(dc), savedDC_(SaveDC(dc)) {
        canvas_.Lock();
        previous_ = canvas_.HandleAllocated() ? canvas_.Handle() : nullptr;
        canvas_.SetHandle(dc);
        canvas_.Font().Assign(font);
    }
    ~TabCanvasOnDC() {
        canvas_.SetHandle(previous_);
        canvas_.Unlock();
        RestoreDC(dc_, savedDC_);
    }
    TabCanvasOnDC(const TabCanvasOnDC&) = delete;
    TabCanvasOnDC& operator=(const TabCanvasOnDC&) = delete;

private:
    TCanvas& canvas_;
    HDC dc_;
    int savedDC_;
    HDC previous_ = nullptr;
};

}  // namespace parch::pagecontrol
