/*
 * Paints the face of a window the library did not create into the skin data's cache bitmap and
 * hands that picture to the window. GetWindowGeometry places the window in its parent.
 * UpdateWndCache uses that place with the parent's backdrop to paint a skin section or a plain
 * frame into CacheBitmap. FillMaskCornersFromBackdrop and FadeCacheToBackdrop then rework that
 * cache, so they come after it, and CopyCacheToDC copies it out. The remaining helpers make system
 * fonts, read window text and set up device contexts for printing a window and its children.
 */
#include "skin/frames/acAdapterPaint.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "framework/Controls.h"
#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/SystemColors.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sColorTransforms.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"

namespace parch {

TacWndGeometry GetWindowGeometry(HWND window) {
    TacWndGeometry g;
    GetWindowRect(window, &g.windowRect);
    // The size comes from the screen rectangle: left 100 and right 250 give a width of 150.
    g.size = SIZE{g.windowRect.right - g.windowRect.left, g.windowRect.bottom - g.windowRect.top};
    g.parent = GetParent(window);
    g.posInParent = POINT{g.windowRect.left, g.windowRect.top};
    // Without a parent, posInParent keeps the screen top-left and parentRect stays zeroed.
    if (g.parent) {
        GetWindowRect(g.parent, &g.parentRect);
        ScreenToClient(g.parent, &g.posInParent);
    }
    return g;
}

HFONT CreateSystemFont(int kind) {
    NONCLIENTMETRICS metrics;
    if (!SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return nullptr;
    const LOGFONT* font = nullptr;
    switch (kind) {
        case 1: font = &metrics.lfCaptionFont; break;
        case 2: font = &metrics.lfSmCaptionFont; break;
        case 3: font = &metrics.lfMenuFont; break;
        case 4: font = &metrics.lfStatusFont; break;
        case 5: font = &metrics.lfMessageFont; break;
        // Any kind outside 1 to 5 returns before a font is made, so nothing needs freeing.
        default: return nullptr;
    }
    return CreateFontIndirect(font);
}

TacSystemFont::TacSystemFont(int kind, bool underline) {
    HFONT handle = CreateSystemFont(kind);
    // On failure valid_ stays false, so Font() answers null and font_ keeps its default handle.
    if (!handle) return;
    font_.SetHandle(handle);  // the TFont owns it from here
    // Underline is added to the system font's own style, so bold or italic from the metrics stays.
    if (underline) font_.SetStyle(font_.Style() | fsUnderline);
    valid_ = true;
}

void InitAdapterSkinData(TsCommonData& data, TsSkinManager* manager, const std::string& section,
                         const char* defaultSection) {
    // A null manager leaves whatever manager the data already has.
    if (manager) data.SetSkinManager(manager);
    data.SetSkinSection(section.empty() ? std::string(defaultSection) : section);
    // Indexes are looked up again after the section changes, and the dirty mark makes the next
    // UpdateWndCache repaint with them.
    data.UpdateIndexes();
    data.BackgroundDirty = true;
}

bool HasHotState(const TsCommonData& data) {
    TsSkinManager* manager = data.GetSkinManager();
    // The negative-index and table-range checks come before the tables are indexed below.
    if (!manager || data.SectionIndex < 0 || data.BordersMaskIndex < 0) return false;
    const TsSkinTables& tables = manager->Tables();
    if (!IsValidSectionIndex(tables, data.SectionIndex) || !IsValidMaskIndex(tables, data.BordersMaskIndex))
        return false;
    return tables.Masks[static_cast<size_t>(data.BordersMaskIndex)].FrameCount > 1 ||
           tables.Sections[static_cast<size_t>(data.SectionIndex)].StateCount > 1;
}

namespace {

// What lies behind the window, or nothing when its parent's painting waits.
std::optional<TsBackgroundSource> AdapterBackdrop(HWND parent) {
    // A window without a parent gets EmptyBackdrop rather than a wait, so its painting goes ahead.
    if (!parent) return EmptyBackdrop;
    TsBackgroundRequest request;
    GetWndBackdrop(request, parent, false);
    // A parent still waiting to paint gives no backdrop, which UpdateWndCache treats as "try again
    // later".
    if (request.Kind == kBackdropParentUpdating) return std::nullopt;
    TsBackgroundSource source = BackdropFromQuery(request);
    // The source counts as valid only when the query answered with kind 2.
    source.Valid = request.Kind == 2;
    return source;
}

}  // namespace

namespace {

// A disabled control's face in the look the window asks for (faded by default), over what lies
// behind it in its parent.
void ApplyOwnerDisabledLook(TBitmap& cache, HWND window, TControl& ownerControl, const TsBackgroundSource& backdrop,
                            const TacWndGeometry& g) {
    // The window may overwrite kind through the pointer it receives, so the default holds only
    // when it does not answer.
    std::uint8_t kind = kDisabledBlended;
    SendMessage(window, SkinCommandMessage, MAKEWPARAM(0, scDisabledGlyph), reinterpret_cast<LPARAM>(&kind));
    ApplyDisabledLook(cache, kind, GetControlBgColor(ownerControl.Parent()), backdrop, g.posInParent);
}

}  // namespace

bool UpdateWndCache(TsCommonData& data, HWND window, bool plainFrame, int state, TControl* ownerControl,
                    int height) {
    // True means nothing is waiting: no window, or a cache that is already up to date.
    if (!window || !data.BackgroundDirty) return true;
    // The cache bitmap must exist before it is dereferenced below.
    data.PrepareCacheBitmap();
    TacWndGeometry g = GetWindowGeometry(window);
    // A frame of its own height at the window's top (a simple combo's edit field).
    if (height >= 0) g.size.cy = std::min<LONG>(g.size.cy, height);
    const std::optional<TsBackgroundSource> backdrop = AdapterBackdrop(g.parent);
    if (!backdrop) {
        // Painted once the parent is.
        data.SetUpdating(true);
        return false;
    }
    // A state below 0 becomes 1 only when the window has the focus or the mouse and the face has a
    // hot look, and 0 otherwise.
    if (state < 0) state = (data.HasFocus || data.MouseInside) && HasHotState(data) ? 1 : 0;
    TBitmap& cache = *data.CacheBitmap;
    // Negative sizes are clamped to 0, so the cache becomes empty; the return below then leaves
    // BackgroundDirty set, and the next call tries again.
    cache.SetSize(std::max<int>(0, g.size.cx), std::max<int>(0, g.size.cy));
    if (g.size.cx <= 0 || g.size.cy <= 0) return true;
    TsSkinManager* manager = data.GetSkinManager();
    if (!manager) return true;
    // A plain frame is used only when the skin's border colour is not the transparent key;
    // otherwise the section is painted as for any other window.
    if (plainFrame && manager->SkinData().BorderColor != TransparentKey) {
        const RECT all{0, 0, g.size.cx, g.size.cy};
        cache.Canvas().Brush().SetColor(clWindow);
        cache.Canvas().FillRect(all);
        cache.Canvas().Brush().SetColor(static_cast<TColor>(manager->SkinData().BorderColor));
        cache.Canvas().FrameRect(all);
    } else {
        // Section painting needs a parent and a section index; without them the call returns true
        // with the cache still marked dirty.
        if (!g.parent) return true;
        if (data.SectionIndex < 0) return true;
        PaintSkinSection(data.SectionIndex, data.SkinSection(), *backdrop, state, RECT{0, 0, g.size.cx, g.size.cy},
                         g.posInParent, cache, manager);
    }
    // The disabled look goes over the finished face, so it fades whatever was painted above.
    if (ownerControl && !ownerControl->Enabled()) ApplyOwnerDisabledLook(cache, window, *ownerControl, *backdrop, g);
    // The cache is marked clean only after a complete paint.
    data.BackgroundDirty = false;
    return true;
}

namespace {

// A mask's frames as FillMaskCornersFromBackdrop reads them: a picture of its own with no frame
// count is three frames over the whole picture.
struct MaskFrames {
    TBitmap* picture = nullptr;
    RECT source{};
    int count = 0;
    int stateHeight = 0;
};

// A picture of the mask's own with FrameCount 0 and a size of 90 by 20 reads as three 30-pixel
// frames of height 20; otherwise the mask's source rectangle in the master bitmap is used.
MaskFrames MaskFramesOf(const TsMaskData& mask, TBitmap* master) {
    MaskFrames frames{mask.Picture ? mask.Picture.get() : master, mask.SourceRect, mask.FrameCount,
                      MaskStateHeight(mask)};
    if (frames.count == 0 && mask.Picture) {
        frames.count = 3;
        frames.source = RECT{0, 0, mask.Picture->Width(), mask.Picture->Height()};
        frames.stateHeight = mask.Picture->Height();
    }
    return frames;
}

bool InsideOf(const TBitmap& bitmap, int x, int y) {
    return x >= 0 && y >= 0 && x < bitmap.Width() && y < bitmap.Height();
}

// The bitmap is read as 32-bit pixels, and x is not checked here, so callers test InsideOf first.
std::uint32_t& PixelOf(TBitmap& bitmap, int x, int y) {
    return reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(y))[x];
}

// Every cache pixel of `to` whose mask pixel (from `from` on) is the key colour takes the
// backdrop picture's pixel, or its colour.
void FillKeyedCorner(TBitmap& cache, TBitmap& mask, POINT from, RECT to, const TsBackgroundSource& backdrop) {
    for (int y = to.top; y < to.bottom; ++y)
        for (int x = to.left; x < to.right; ++x) {
            // The offset into the corner maps a cache pixel onto the same offset from `from` in
            // the mask.
            const int mx = from.x + x - to.left;
            const int my = from.y + y - to.top;
            if (!InsideOf(cache, x, y) || !InsideOf(mask, mx, my)) continue;
            // Only the lower 24 bits are compared, so the alpha byte of the mask pixel does not
            // matter.
            if ((PixelOf(mask, mx, my) & 0xFFFFFFu) != TransparentKey) continue;
            if (backdrop.Bmp) {
                // backdrop.X and backdrop.Y already hold the window's place in the backdrop
                // picture.
                const int bx = backdrop.X + x;
                const int by = backdrop.Y + y;
                if (InsideOf(*backdrop.Bmp, bx, by)) PixelOf(cache, x, y) = PixelOf(*backdrop.Bmp, bx, by);
            } else {
                // The colour goes through ExchangeRedBlue before it is stored as a raw pixel.
                PixelOf(cache, x, y) = static_cast<std::uint32_t>(ExchangeRedBlue(static_cast<TColor>(backdrop.Color)));
            }
        }
}

}  // namespace

void FillMaskCornersFromBackdrop(TsCommonData& data, int state, HWND window, bool dialogMode) {
    TsSkinManager* manager = data.GetSkinManager();
    if (!manager || dialogMode || !data.CacheBitmap) return;
    TsSkinTables& tables = manager->Tables();
    if (!IsValidMaskIndex(tables, data.BordersMaskIndex)) return;
    TBitmap& cache = *data.CacheBitmap;
    const int w = cache.Width();
    const int h = cache.Height();
    // A cache one pixel wide or high has no corners to fill.
    if (w <= 1 || h <= 1) return;
    TsBackgroundSource backdrop = GetWindowParentBackground(window);
    if (backdrop.Valid && backdrop.Bmp) {
        const POINT at = GetWindowGeometry(window).posInParent;
        // Adding the window's place in the parent lets backdrop.X + x address the pixel behind
        // cache column x.
        backdrop.X += at.x;
        backdrop.Y += at.y;
    } else {
        backdrop.Bmp = nullptr;
        // A backdrop colour equal to the key leaves the corners as painted.
        if (backdrop.Color == TransparentKey) return;
        // ColorToRGB turns the colour into a plain RGB value before it is written into pixels.
        backdrop.Color = static_cast<std::uint32_t>(ColorToRGB(static_cast<TColor>(backdrop.Color)));
    }
    const int index = data.BordersMaskIndex;
    const TsMaskData& mask = tables.Masks[static_cast<size_t>(index)];
    const MaskFrames frames = MaskFramesOf(mask, tables.MasterBitmap.get());
    // Zero frames returns here, which also keeps the division below from dividing by zero.
    if (!frames.picture || frames.count <= 0) return;
    const int frameWidth = (frames.source.right - frames.source.left) / frames.count;
    // For example, a source 90 pixels wide with 3 frames gives frameWidth 30, and state 5 is
    // clamped to 2, so the frame runs from left 60 to right 90.
    const int left = frames.source.left + std::clamp(state, 0, frames.count - 1) * frameWidth;
    const int top = frames.source.top;
    const int right = left + frameWidth;
    const int bottom = top + frames.stateHeight;
    const int lw = LeftBorderWidth(tables, index);
    const int tw = TopBorderWidth(tables, index);
    const int rw = RightBorderWidth(tables, index);
    const int bw = BottomBorderWidth(tables, index);
    TBitmap& picture = *frames.picture;
    // Each call maps one corner of the frame, as large as the border widths, onto the same corner
    // of the cache; the right corners start at right - rw in the mask and at w - rw in the cache.
    FillKeyedCorner(cache, picture, {left, top}, RECT{0, 0, lw, tw}, backdrop);
    FillKeyedCorner(cache, picture, {right - rw, top}, RECT{w - rw, 0, w, tw}, backdrop);
    FillKeyedCorner(cache, picture, {left, bottom - bw}, RECT{0, h - bw, lw, h}, backdrop);
    FillKeyedCorner(cache, picture, {right - rw, bottom - bw}, RECT{w - rw, h - bw, w, h}, backdrop);
}

TColor SectionColor(const TsCommonData& data, bool hot) {
    const TsGeneralData* section = data.Section();
    if (!section) return clWindow;
    // The hot colour is used only when the section has more than one state, and a missing section
    // falls back to the window colour.
    return static_cast<TColor>(hot && section->StateCount > 1 ? section->HotColor : section->Color);
}

TColor SectionFontColor(const TsCommonData& data, bool hot) {
    const TsGeneralData* section = data.Section();
    if (!section) return clWindowText;
    return static_cast<TColor>(hot && section->StateCount > 1 ? section->HotFontColor : section->FontColor);
}

void CopyParentBackdrop(TBitmap& bitmap, HWND window, RECT r) {
    const TsBackgroundSource backdrop = GetWindowParentBackground(window);
    const POINT at = GetWindowGeometry(window).posInParent;
    if (backdrop.Valid && backdrop.Bmp) {
        BitBlt(bitmap.Canvas().Handle(), r.left, r.top, r.right - r.left, r.bottom - r.top,
               backdrop.Bmp->Canvas().Handle(), backdrop.X + at.x + r.left, backdrop.Y + at.y + r.top, SRCCOPY);
        return;
    }
    // When there is no backdrop picture, R is filled with the backdrop's colour, or with the
    // button face colour when that colour is the key.
    bitmap.Canvas().Brush().SetColor(backdrop.Color == TransparentKey ? clBtnFace
                                                                      : static_cast<TColor>(backdrop.Color));
    bitmap.Canvas().FillRect(r);
}

void PaintClientPartInto(HWND window, HDC dc, const std::function<void(HDC)>& paint) {
    const RECT client = GetClientRectInWindow(window);
    const int saved = SaveDC(dc);
    // With a client area at (3, 22) in the window, the painter's (0, 0) lands on window point (3,
    // 22); SaveDC and RestoreDC give the caller back its DC state.
    OffsetViewportOrgEx(dc, client.left, client.top, nullptr);
    IntersectClipRect(dc, 0, 0, client.right - client.left, client.bottom - client.top);
    paint(dc);
    RestoreDC(dc, saved);
}

void PrintChildWindows(HWND window, HDC dc) {
    if (!dc) return;
    std::vector<HWND> children;
    // GW_CHILD starts at the top of the z-order, so the list runs from top to bottom.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child)) children.push_back(child);
    if (children.empty()) return;
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    POINT clientOrigin{0, 0};
    ClientToScreen(window, &clientOrigin);
    const int saved = SaveDC(dc);
    // The clip uses the client area in window coordinates: a window at screen x 100 with its
    // client at screen x 104 clips from 4.
    IntersectClipRect(dc, clientOrigin.x - outer.left, clientOrigin.y - outer.top,
                      clientOrigin.x - outer.left + client.right, clientOrigin.y - outer.top + client.bottom);
    // Going backwards paints the lowest child first, so the higher children cover it as on screen.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        RECT r{};
        GetWindowRect(*it, &r);
        const int childSaved = SaveDC(dc);
        // Each child's origin moves to its place within the window, and its own save and restore
        // keep the offsets from adding up.
        OffsetViewportOrgEx(dc, r.left - outer.left, r.top - outer.top, nullptr);
        IntersectClipRect(dc, 0, 0, r.right - r.left, r.bottom - r.top);
        SendMessage(*it, WM_PRINT, reinterpret_cast<WPARAM>(dc),
                    PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
        RestoreDC(dc, childSaved);
    }
    RestoreDC(dc, saved);
}

void CopyCacheToDC(TsCommonData& data, HDC dc) {
    if (!dc || !data.CacheBitmap) return;
    TBitmap& cache = *data.CacheBitmap;
    BitBlt(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0, SRCCOPY);
}

void FadeCacheToBackdrop(TsCommonData& data, HWND window) {
    if (!data.CacheBitmap) return;
    TBitmap& cache = *data.CacheBitmap;
    const TsBackgroundSource backdrop = GetWindowParentBackground(window);
    if (backdrop.Valid && backdrop.Bmp) {
        const POINT at = GetWindowGeometry(window).posInParent;
        // The backdrop picture under the window, as big as the cache.
        TBitmap behind(cache.Width(), cache.Height(), pf32bit);
        BitBlt(behind.Canvas().Handle(), 0, 0, cache.Width(), cache.Height(), backdrop.Bmp->Canvas().Handle(),
               backdrop.X + at.x, backdrop.Y + at.y, SRCCOPY);
        BlendKeyedRect(cache, 0, 0, behind, RECT{0, 0, cache.Width() - 1, cache.Height() - 1}, 0.4, TransparentKey);
    } else {
        // Without a backdrop picture, the cache fades toward the backdrop colour, or toward the
        // button face colour when that colour is the key.
        const TColor colour = backdrop.Color == TransparentKey ? clBtnFace : static_cast<TColor>(backdrop.Color);
        FadeBitmapToColor(cache, colour, 0.4);
    }
}

std::string ReadWindowText(HWND window) {
    const int length = GetWindowTextLength(window);
    if (length <= 0) return {};
    // One extra character holds the terminator that GetWindowText writes.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    const int got = GetWindowText(window, buffer.data(), static_cast<int>(buffer.size()));
    // The count actually copied is used, and a negative result gives an empty string.
    return std::string(buffer.data(), static_cast<size_t>(std::max(0, got)));
}

}  // namespace parch

namespace parch {

void PaintCaptionPlate(TBitmap& image, int sectionIndex, RECT box, int bandRows, int state, TsSkinManager* manager) {
    if (!manager || !IsValidSectionIndex(manager->Tables(), sectionIndex)) return;
    // The band cannot reach beyond the image's height.
    bandRows = std::min(bandRows, image.Height());
    // For example, a box of (10, 5, 60, 15) with an 18-row band becomes (6, 3, 64, 17) after
    // inflating and clipping.
    InflateRect(&box, 4, 2);
    box.left = std::max<LONG>(0, box.left);
    box.top = std::max<LONG>(0, box.top);
    box.right = std::min<LONG>(image.Width(), box.right);
    box.bottom = std::min<LONG>(bandRows, box.bottom);
    // A box clipped to nothing paints nothing.
    if (box.right <= box.left || box.bottom <= box.top) return;
    // Over a copy of the title, so the plate's transparent parts show it.
    auto under = NewPf32Bitmap(image.Width(), bandRows);
    for (int y = 0; y < bandRows; ++y)
        std::memcpy(under->ScanLine(y), image.ScanLine(y), static_cast<size_t>(image.Width()) * 4);
    // The copy, placed at (0, 0) with the key colour, is the backdrop the section is painted over.
    PaintSkinSection(sectionIndex, "CAPTION", TsBackgroundSource{under.get(), 0, 0, TransparentKey, true}, state, box,
                     POINT{0, 0}, image, manager);
}

}  // namespace parch
