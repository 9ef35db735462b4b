#pragma once
// Checks that a repaint reaches every pixel: a window and all its shown descendants filled with
// one colour, and the window's picture read back as plain colours.

#include <cstdint>
#include <vector>

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/win/Compositor.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"

namespace parch::test {

// Every shown window of the tree, frame included, filled with color (0x00BBGGRR): what a
// repaint leaves out keeps it.
inline void ScribbleOverWindows(HWND top, COLORREF color) {
    auto fill = [color](HWND window) {
        RECT r;
        GetWindowRect(window, &r);
        const RECT all{0, 0, r.right - r.left, r.bottom - r.top};
        HDC dc = GetWindowDC(window);
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &all, brush);
        DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
        ReleaseDC(window, dc);
    };
    fill(top);
    EnumChildWindows(
        top,
        [](HWND window, LPARAM f) -> BOOL {
            (*reinterpret_cast<decltype(fill)*>(f))(window);
            return 1;
        },
        reinterpret_cast<LPARAM>(&fill));
}

// The top-level window's picture as the screen shows it, frame included: COLORREF values
// (0x00BBGGRR), rows top first.
inline std::vector<COLORREF> WindowColors(HWND window) {
    HBITMAP picture = CaptureWindow(window);
    BITMAP size{};
    GetObject(picture, sizeof size, &size);
    std::vector<COLORREF> colors(static_cast<std::size_t>(size.bmWidth) * static_cast<std::size_t>(size.bmHeight));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    for (int y = 0; y < size.bmHeight; ++y)
        for (int x = 0; x < size.bmWidth; ++x)
            colors[static_cast<std::size_t>(y) * size.bmWidth + x] = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
    return colors;
}

}  // namespace parch::test
