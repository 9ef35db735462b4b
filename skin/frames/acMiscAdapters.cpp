/*
 * Gives skinned looks to three kinds of window: picture statics, statics with an edge, and popup
 * menu windows. The icon and edge adapters build on the static adapter's skin cache: the picture
 * is drawn into the cache, and the edge adapter copies a two-pixel frame from it. Menu adapters
 * are made by AdaptPopupMenuWindow and kept in one shared list. Each menu window is shown fully
 * transparent when it appears and gets its skin's alpha at its first frame paint. The whole list
 * is released once the last live menu window is destroyed.
 */
#include "skin/frames/acMiscAdapters.h"

#include <algorithm>

#include "framework/Application.h"
#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/IconObjects.h"
#include "platform/win/Layered.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/StaticClass.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acAdapterPaint.h"
#include "skin/frames/sSkinMenus.h"

namespace parch {
namespace {

constexpr int kEdgeFrameWidth = 2;

DWORD MiscStyle(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE));
}

// Copies the rectangle (0, 0, width, height) of a bitmap the caller does not own into dst at
// (x, y). False when the bitmap cannot be selected for reading.
bool MiscCopyForeignBitmap(HDC dst, int x, int y, int width, int height, HBITMAP bitmap) {
    // A memory DC compatible with the screen; selecting the bitmap fails when it is already
    // selected into another DC or does not suit this DC, and then nothing is copied.
    HDC source = CreateCompatibleDC(nullptr);
    if (!source) return false;
    HGDIOBJ previous = SelectObject(source, bitmap);
    const bool selected = previous != nullptr;
    if (selected) {
        BitBlt(dst, x, y, width, height, source, 0, 0, SRCCOPY);
        // The old bitmap goes back before the DC is deleted, so the borrowed bitmap is not left
        // selected into it.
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

// Without a cache there is nothing to draw into. Otherwise the result is true even when the static
// holds no picture. isBitmap_ is set from the window style: a picture counts as a bitmap unless
// both of the two lowest style bits are set.
bool TacIconWnd::DrawFace() {
    if (!skinData_.CacheBitmap) return false;
    // Without a picture the skinned background alone is shown.
    if (isBitmap_)
        DrawBitmap();
    else
        DrawIcon();
    return true;
}

bool TacIconWnd::DrawIcon() {
    auto icon = reinterpret_cast<HICON>(SendMessage(Handle(), STM_GETICON, 0, 0));
    if (!icon) return false;
    // Width and height 0 without DI_DEFAULTSIZE draw the icon at its own size at the cache's
    // corner.
    DrawIconEx(skinData_.CacheBitmap->Canvas().Handle(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    return true;
}

bool TacIconWnd::DrawBitmap() {
    // Borrowed: the static keeps owning its bitmap and may replace it at any time.
    auto image = reinterpret_cast<HBITMAP>(SendMessage(Handle(), STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP info{};
    if (!image || GetObject(image, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0) return false;
    TBitmap& cache = *skinData_.CacheBitmap;
    // Only what fits the cache is taken. For example, a 40×30 bitmap in a 32×32 cache copies
    // 32×30.
    const int width = std::min<int>(info.bmWidth, cache.Width());
    const int height = std::min<int>(info.bmHeight, cache.Height());
    if (width <= 0 || height <= 0) return false;
    // Pictures below 32 bits carry no alpha, so a plain copy is enough.
    if (info.bmBitsPixel != 32) return MiscCopyForeignBitmap(cache.Canvas().Handle(), 0, 0, width, height, image);
    // A 32-bit picture keeps its transparency: the part that fits the window is blended over
    // the cache.
    TBitmap picture(width, height, pf32bit);
    if (!MiscCopyForeignBitmap(picture.Canvas().Handle(), 0, 0, width, height, image)) return false;
    // The cache is both the target and the backdrop, so transparent pixels keep the skinned
    // background under them.
    const TsBackgroundSource backdrop{&cache, 0, 0, TransparentKey, false};
    DrawAlphaImage(RECT{0, 0, width, height}, RECT{0, 0, width, height}, cache, picture, backdrop, false, clNone, 0,
                   false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// TacEdgeWnd

TacEdgeWnd::TacEdgeWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl)
    : TacStaticWnd(handle, manager, section, ownerControl) {}

// An unskinned edge static gets only the base adapter's handling. Erasing and non-client painting
// are swallowed, because the edge is drawn after the static's own paint.
LRESULT TacEdgeWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Skinned()) return TacMainWnd::WndProc(msg, wParam, lParam);
    switch (msg) {
        case WM_PAINT: {
            // The static paints its face itself; the skin only draws the edge around it.
            const LRESULT result = CallPrevWndProc(msg, wParam, lParam);
            // wParam is the DC given with WM_PAINT. When it is null, PaintEdge takes the window DC
            // itself.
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
    // The cache is rebuilt on every paint, so the edge follows the current size and state.
    skinData_.BackgroundDirty = true;
    if (UpdateWndCache(skinData_, h, false, 0) && skinData_.CacheBitmap) {
        TBitmap& cache = *skinData_.CacheBitmap;
        DrawFace();
        // Only strips kEdgeFrameWidth (2) pixels wide around the cache are copied, so the face the
        // static painted stays visible.
        CopyFrameStrips(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0, kEdgeFrameWidth);
    }
    // SaveDC and RestoreDC give a caller's DC back in the state it was handed in.
    RestoreDC(dc, saved);
    if (!given) ReleaseDC(h, dc);
}

// ---------------------------------------------------------------------------------------------
// TacMnuWnd

namespace {

constexpr int kMnuBorder = 3;
constexpr int kMnuCmdRegionMade = 14;
constexpr int kMnuCmdApplication = 60;
constexpr BYTE kMnuOpaque = 255;

// Entries are set to null rather than erased when an adapter is destroyed, so a loop over a copy
// or over the list itself stays valid.
std::vector<TacMnuWnd*>& MnuList() {
    static std::vector<TacMnuWnd*> list;
    return list;
}

// Making a window layered moves it again; that move must not start another round.
bool& MnuSettingLayered() {
    static bool setting = false;
    return setting;
}

void MnuSetAlpha(HWND window, BYTE alpha) {
    bool& setting = MnuSettingLayered();
    if (setting) return;
    setting = true;
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtr(window, GWL_EXSTYLE));
    // Full opacity drops the layered style altogether instead of keeping a layered window at alpha
    // 255.
    if (alpha == kMnuOpaque) {
        if (exStyle & WS_EX_LAYERED)
            SetWindowLongPtr(window, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle & ~WS_EX_LAYERED));
    } else {
        if (!(exStyle & WS_EX_LAYERED))
            SetWindowLongPtr(window, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle | WS_EX_LAYERED));
        SetLayeredWindowAttributes(window, 0, alpha, LWA_ALPHA);
    }
    setting = false;
}

}  // namespace

const std::vector<TacMnuWnd*>& MenuWndList() {
    return MnuList();
}

TacMnuWnd* AdaptPopupMenuWindow(HWND window) {
    TsSkinManager* manager = TsSkinManager::DefaultManager();
    if (!window || !manager || !manager->SkinnedPopups()) return nullptr;
    // A window that already answers the skinned query with 1 (such as one with a menu adapter, see
    // OnSkinCommand) is not adapted a second time.
    if (SendMessage(window, SkinCommandMessage, MAKEWPARAM(0, kCmdIsSkinned), 0) == 1) return nullptr;
    auto* adapter = new TacMnuWnd(window, manager, "MAINMENU", false);
    MnuList().push_back(adapter);
    return adapter;
}

void FreeMenuWnds() {
    // Copied first: each adapter takes itself off the list as it goes.
    const std::vector<TacMnuWnd*> adapters = MnuList();
    for (TacMnuWnd* adapter : adapters)
        if (adapter) adapter->Release();
    MnuList().clear();
}

TacMnuWnd::TacMnuWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint)
    : TacScrollWnd(handle, manager, section.empty() ? std::string("MAINMENU") : section, repaint) {
    InitAdapterSkinData(skinData_, manager, Section(), "MAINMENU");
    KeepVisualTheme();
}

TacMnuWnd::~TacMnuWnd() {
    for (TacMnuWnd*& entry : MnuList())
        if (entry == this) entry = nullptr;
    WindowGone();
    Detach();
}

void TacMnuWnd::PrepareCache() {
    const TacWndGeometry geometry = GetWindowGeometry(Handle());
    // The cache is reused while it is clean and matches the window's size.
    if (!skinData_.BackgroundDirty && skinData_.CacheBitmap && skinData_.CacheBitmap->Width() == geometry.size.cx &&
        skinData_.CacheBitmap->Height() == geometry.size.cy)
        return;
    skinData_.PrepareCacheBitmap();
    TBitmap& cache = *skinData_.CacheBitmap;
    cache.SetSize(std::max<int>(0, geometry.size.cx), std::max<int>(0, geometry.size.cy));
    // An empty cache leaves BackgroundDirty set, so the next call tries again.
    if (cache.Empty()) return;
    const TsBackgroundSource none{nullptr, 0, 0, TransparentKey, false};
    PaintControlFace(skinData_, none, 0, RECT{0, 0, cache.Width(), cache.Height()}, POINT{0, 0}, cache, false);
    FillMaskCornersFromBackdrop(skinData_, 0, Handle(), false);
    skinData_.BackgroundDirty = false;
}

LRESULT TacMnuWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_DESTROY:
        case WM_NCDESTROY: return OnWindowGoing(msg, wParam, lParam);
        // Timers go straight to the window, bypassing the scroll adapter.
        case WM_TIMER: return CallPrevWndProc(msg, wParam, lParam);
        case SkinCommandMessage: return OnSkinCommand(wParam, lParam);
        default: break;
    }
    // The painting below runs only while the adapter is attached, a skin is active and menus are
    // in use.
    if (Destroyed() || !SkinActive() || !MenusInUse()) return TacScrollWnd::WndProc(msg, wParam, lParam);
    switch (msg) {
        case WM_ERASEBKGND: return OnEraseBackground(wParam);
        case WM_WINDOWPOSCHANGING: return OnWindowPosChanging(wParam, lParam);
        case WM_NCPAINT: return OnNcPaint();
        default: break;
    }
    return TacScrollWnd::WndProc(msg, wParam, lParam);
}

LRESULT TacMnuWnd::OnWindowGoing(UINT msg, WPARAM wParam, LPARAM lParam) {
    // A second destroy message (WM_NCDESTROY after WM_DESTROY) only passes through.
    if (Destroyed()) return CallPrevWndProc(msg, wParam, lParam);
    // The window sees the message once; the adapter then leaves before anything else runs.
    const LRESULT result = CallPrevWndProc(msg, wParam, lParam);
    WindowGone();
    Detach();
    needsRepaint_ = false;
    ResetMenuBgCache();
    bool othersLive = false;
    for (TacMnuWnd* other : MnuList()) {
        if (!other || other == this || other->Destroyed()) continue;
        othersLive = true;
        RedrawWindow(other->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
    }
    // When this was the last live menu window, every menu adapter is released. This one is in the
    // middle of a message, so it is deleted only after this message returns.
    if (!othersLive) FreeMenuWnds();
    SetMenusInUse(false);
    return result;
}

LRESULT TacMnuWnd::OnSkinCommand(WPARAM wParam, LPARAM lParam) {
    switch (HIWORD(static_cast<DWORD>(wParam))) {
        case kCmdIsSkinned: return 1;
        // The region notice asks for a repaint only while the window is visible.
        case kMnuCmdRegionMade:
            if (IsWindowVisible(Handle())) needsRepaint_ = true;
            return 0;
        case kMnuCmdApplication: return reinterpret_cast<LRESULT>(Application);
        // Every other command answers 0 here and is not handed on.
        default: return 0;
    }
}

LRESULT TacMnuWnd::OnEraseBackground(WPARAM wParam) {
    PrepareCache();
    HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : GetDC(Handle());
    if (dc && skinData_.CacheBitmap && !skinData_.CacheBitmap->Empty()) {
        TBitmap& cache = *skinData_.CacheBitmap;
        // The client starts inside the border.
        BitBlt(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), kMnuBorder, kMnuBorder, SRCCOPY);
    }
    if (dc && !wParam) ReleaseDC(Handle(), dc);
    needsRepaint_ = false;
    // Returning 1 tells the window the background is erased. The pending repaint is then cleared.
    return 1;
}

LRESULT TacMnuWnd::OnWindowPosChanging(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = TacScrollWnd::WndProc(WM_WINDOWPOSCHANGING, wParam, lParam);
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    if (Destroyed() || !pos || (pos->flags & SWP_NOREDRAW)) return result;
    // Shown first fully transparent: the border and the items appear together.
    if ((pos->flags & SWP_SHOWWINDOW) && !IsWindowVisible(Handle())) MnuSetAlpha(Handle(), 0);
    return result;
}

LRESULT TacMnuWnd::OnNcPaint() {
    const HWND h = Handle();
    const SIZE size = GetWindowGeometry(h).size;
    TBitmap* source = nullptr;
    const TacMenuBgInfo background = SkinableMenusOf(*SkinManager()).GetMenuBgInfo(nullptr, 0, 0, h);
    // The shared menu background is used when it is 6 pixels narrower than the window and just as
    // high. For example, a 120×200 window takes a 114×200 background; any other size falls back to
    // the adapter's own cache.
    if (background.Background && background.Background->Width() + 6 == size.cx &&
        background.Background->Height() == size.cy) {
        source = background.Background;
    } else {
        PrepareCache();
        source = skinData_.CacheBitmap.get();
    }
    if (source && !source->Empty()) {
        if (HDC dc = GetWindowDC(h)) {
            // Only the border strips, kMnuBorder pixels wide, are painted here; the client is
            // painted on erase.
            CopyFrameStrips(dc, 0, 0, size.cx, size.cy, source->Canvas().Handle(), 0, 0, kMnuBorder);
            ReleaseDC(h, dc);
        }
    }
    // The skin's menu alpha replaces the transparency set while showing. A value of 255 takes the
    // layered style away.
    MnuSetAlpha(h, SkinManager()->MenuSupport.AlphaBlend);
    shown_ = true;
    return 0;
}

}  // namespace parch
