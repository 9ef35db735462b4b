#include "skin/frames/acMiscAdapters.h"

#include <algorithm>

#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/IconObjects.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/StaticClass.h"
#include "platform/win/WindowLong.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sPixelBlend.h"

namespace parch {
namespace {

constexpr int kEdgeFrameWidth = 2;

DWORD MiscStyle(HWND window) { return static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE)); }

// Copies the rectangle (0, 0, width, height) of a bitmap the caller does not own into dst at
// (x, y). False when the bitmap cannot be selected for reading.
bool MiscCopyForeignBitmap(HDC dst, int x, int y, int width, int height, HBITMAP bitmap) {
    HDC source = CreateCompatibleDC(nullptr);
    if (!source) return false;
    HGDIOBJ previous = SelectObject(source, bitmap);
    const bool selected = previous != nullptr;
    if (selected) {
        BitBlt(dst, x, y, width, height, source, 0, 0, SRCCOPY);
        SelectObject(source, previous);
    }
    DeleteDC(source);
    return selected;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TacIconWnd

TacIconWnd::TacIconWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl)
    : TacStaticWnd(handle, manager, section, ownerControl), isBitmap_((MiscStyle(handle) & 3) != 3) {}

bool TacIconWnd::DrawFace() {
    if (!skinData_.CacheBitmap) return false;
    // Without a picture the skinned background alone is shown.
    if (isBitmap_) DrawBitmap();
    else DrawIcon();
    return true;
}

bool TacIconWnd::DrawIcon() {
    auto icon = reinterpret_cast<HICON>(SendMessage(Handle(), STM_GETICON, 0, 0));
    if (!icon) return false;
    DrawIconEx(skinData_.CacheBitmap->Canvas().Handle(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    return true;
}

bool TacIconWnd::DrawBitmap() {
    // Borrowed: the static keeps owning its bitmap and may replace it at any time.
    auto image = reinterpret_cast<HBITMAP>(SendMessage(Handle(), STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP info{};
    if (!image || GetObject(image, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0) return false;
    TBitmap& cache = *skinData_.CacheBitmap;
    const int width = std::min<int>(info.bmWidth, cache.Width());
    const int height = std::min<int>(info.bmHeight, cache.Height());
    if (width <= 0 || height <= 0) return false;
    if (info.bmBitsPixel != 32)
        return MiscCopyForeignBitmap(cache.Canvas().Handle(), 0, 0, width, height, image);
    // A 32-bit picture keeps its transparency: the part that fits the window is blended over
    // the cache.
    TBitmap picture(width, height, pf32bit);
    if (!MiscCopyForeignBitmap(picture.Canvas().Handle(), 0, 0, width, height, image)) return false;
    const TsBackgroundSource backdrop{&cache, 0, 0, TransparentKey, false};
    DrawAlphaImage(RECT{0, 0, width, height}, RECT{0, 0, width, height}, cache, picture, backdrop, false, clNone, 0,
                   false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// TacEdgeWnd

TacEdgeWnd::TacEdgeWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl)
    : TacStaticWnd(handle, manager, section, ownerControl) {}

LRESULT TacEdgeWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Skinned()) return TacMainWnd::WndProc(msg, wParam, lParam);
    switch (msg) {
        case WM_PAINT: {
            // The static paints its face itself; the skin only draws the edge around it.
            const LRESULT result = CallPrevWndProc(msg, wParam, lParam);
            if (!Destroyed()) PaintEdge(reinterpret_cast<HDC>(wParam));
            return result;
        }
        case WM_ERASEBKGND:
        case WM_NCPAINT: return 0;
        default: break;
    }
    return StaticWndProc(msg, wParam, lParam);
}

void TacEdgeWnd::PaintEdge(HDC given) {
    const HWND h = Handle();
    HDC dc = given ? given : GetWindowDC(h);
    if (!dc) return;
    const int saved = SaveDC(dc);
    skinData_.BackgroundDirty = true;
    if (UpdateWndCache(skinData_, h, false, 0) && skinData_.CacheBitmap) {
        TBitmap& cache = *skinData_.CacheBitmap;
        DrawFace();
        CopyFrameStrips(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0, kEdgeFrameWidth);
    }
    RestoreDC(dc, saved);
    if (!given) ReleaseDC(h, dc);
}

}  // namespace parch
