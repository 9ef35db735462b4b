#pragma once
// What the animation tests share: the clock for watching synchronous animations frame by frame
// (from the window system's tests), a count of the windows on the screen (helpers left behind
// show up in it) and the picture of the screen where a window stands.

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObject.h"
#include "platform/win/Compositor.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "tests/platform/win/FrameWatchClock.h"

namespace parch::test {

inline int VisibleTopLevelWindowCount() {
    int count = 0;
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w)) ++count;
    return count;
}

// The composed screen where the window stands, as a bitmap the caller deletes.
inline HBITMAP ScreenPlaceOf(HWND window) {
    RECT place{};
    GetWindowRect(window, &place);
    const int width = place.right - place.left, height = place.bottom - place.top;
    HBITMAP screen = CaptureScreen();
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSource = SelectObject(source, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP picture = CreateBitmap(width, height, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    BitBlt(dc, 0, 0, width, height, source, place.left, place.top, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    SelectObject(source, oldSource);
    DeleteDC(source);
    DeleteObject(screen);
    return picture;
}

}  // namespace parch::test
