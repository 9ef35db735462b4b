/*
 * Skin adapters for up-down (spin) controls and track bars, built on TacMainWnd. TacSpinWnd paints
 * its window as two halves, each a button face over the parent's background with an arrow glyph,
 * into the skin data's cache bitmap and copies that to the DC; the cursor position and
 * MousePressed decide each half's state. TacTrackWnd has the skin paint its cached background,
 * then draws the channel mask, the ticks placed by TrackTickPositions and the thumb, reading the
 * channel and thumb rectangles and the tick count from the control by message. While skinned, both
 * adapters answer paint, print, erase and non-client paint themselves, keep MousePressed from the
 * button messages and pass everything else on to TacMainWnd::WndProc.
 */
#include "skin/frames/acSpinAdapters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/Rects.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/TrackBarClass.h"
#include "platform/win/UpDownClass.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sScopedPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sVclUtils.h"

namespace parch {
namespace {

// Mirrors the bitmap in place: left to right for a vertical track's thumb, top to bottom for a
// horizontal one.
void MirrorTrackImage(TBitmap& image, bool vertical) {
    // Each pixel is handled as one 32-bit word, so the image must be 32 bits per pixel, as the
    // thumb painter's bitmaps are. In the horizontal case only h / 2 rows are swapped, so the
    // middle row of an odd height stays in place.
    const int w = image.Width(), h = image.Height();
    if (vertical) {
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(image.ScanLine(y));
            std::reverse(row, row + w);
        }
        return;
    }
    for (int y = 0; y < h / 2; ++y) {
        auto* top = reinterpret_cast<std::uint32_t*>(image.ScanLine(y));
        auto* bottom = reinterpret_cast<std::uint32_t*>(image.ScanLine(h - 1 - y));
        std::swap_ranges(top, top + w, bottom);
    }
}

// The thumb's picture scaled to the target's size with the Mitchell filter; the resampler needs
// at least 2 x 2 pixels, so a thinner source is stretched to the nearest pixel.
void FitThumbPicture(TBitmap& source, TBitmap& target) {
    constexpr int kMitchellFilter = 6;
    // For example, a 1 x 20 source goes to the stretch, and a 2 x 2 or larger one goes to the
    // resampler.
    if (source.Width() >= 2 && source.Height() >= 2) {
        ResampleBitmap(source, target, target.Width(), target.Height(), kMitchellFilter);
        return;
    }
    StretchBitmapRect(target, RECT{0, 0, target.Width(), target.Height()}, source,
                      RECT{0, 0, source.Width(), source.Height()});
}

constexpr int kSpinMouseLeft = 30;
// The update is painted at once and includes the frame, so the new state shows without waiting for
// the next paint.
constexpr UINT kSpinRedraw = RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME;
constexpr int kTrackParentNotify = 5;
constexpr int kTrackDirectThumb = 23;

// Both adapters read their window style through this.
DWORD SpinStyle(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE));
}

const TsMaskData* SpinGlyph(const TsSkinManager* manager, const char* section) {
    // Without a manager, or when the mask index falls outside the mask table, there is no glyph
    // and the caller paints only the face.
    if (!manager) return nullptr;
    const int index = GetSectionIndex(manager->Tables(), section);
    const int mask = manager->GetMaskIndex(index, section, "GLYPHMASK");
    if (mask < 0 || mask >= static_cast<int>(manager->Tables().Masks.size())) return nullptr;
    return &manager->Tables().Masks[static_cast<size_t>(mask)];
}

void SpinTrackMouse(HWND window) {
    // TME_LEAVE ends once WM_MOUSELEAVE has been sent, so it is asked for again on every
    // WM_MOUSEMOVE.
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = window;
    TrackMouseEvent(&track);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TacSpinWnd

namespace {

// Holds a skin data's hue offset and saturation at 0 for its lifetime.
class UntintedScope {
public:
    // Saves both values first and then zeroes them; the destructor puts back the saved values, and
    // copying is deleted so that restore happens exactly once.
    explicit UntintedScope(TsCommonData& data) : data_(data), hue_(data.HUEOffset), saturation_(data.Saturation) {
        data_.HUEOffset = data_.Saturation = 0;
    }
    ~UntintedScope() {
        data_.HUEOffset = hue_;
        data_.Saturation = saturation_;
    }
    UntintedScope(const UntintedScope&) = delete;
    UntintedScope& operator=(const UntintedScope&) = delete;

private:
    TsCommonData& data_;
    int hue_;
    int saturation_;
};

}  // namespace

TacSpinWnd::TacSpinWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl)
    : TacMainWnd(handle, manager, section.empty() ? std::string("SPEEDBUTTON_SMALL") : section, ownerControl) {
    InitAdapterSkinData(skinData_, manager, Section(), "SPEEDBUTTON_SMALL");
    // A skin without the section draws the buttons as push buttons.
    if (skinData_.SectionIndex < 0) skinData_.SetSkinSection("BUTTON");
    // Attach comes after the skin data is ready. The invalidate, with erase, has a visible control
    // painted skinned at once.
    Attach();
    if (IsWindowVisible(handle)) InvalidateRect(handle, nullptr, 1);
}

TacSpinWnd::~TacSpinWnd() {
    // Taken before Detach, so the repaint below happens only for an adapter that was still
    // attached to a live window; after Detach that paint no longer passes through this adapter.
    const bool wasAttached = !Destroyed();
    Detach();
    if (wasAttached && IsWindow(Handle()) && IsWindowVisible(Handle())) InvalidateRect(Handle(), nullptr, 1);
}

bool TacSpinWnd::IsVertical() const {
    return (SpinStyle(Handle()) & UDS_HORZ) == 0;
}

int TacSpinWnd::UnpaintedLeft() const {
    // Returns PaintOffsetX only for a vertical spin whose visible buddy wholly covers the
    // PaintOffsetX-wide strip at the spin's left. For example, with an offset of 2 and the spin at
    // screen x 100 to 118, a buddy ending at 102 covers the strip and gives 2, while one ending at
    // 101 gives 0.
    if (PaintOffsetX <= 0 || !IsVertical()) return 0;
    const HWND buddy = reinterpret_cast<HWND>(SendMessage(Handle(), UDM_GETBUDDY, 0, 0));
    if (!buddy || !IsWindowVisible(buddy)) return 0;
    RECT own{}, underneath{}, covered{};
    GetWindowRect(Handle(), &own);
    GetWindowRect(buddy, &underneath);
    const RECT strip{own.left, own.top, own.left + PaintOffsetX, own.bottom};
    return IntersectRect(&covered, &strip, &underneath) && EqualRect(&covered, &strip) ? PaintOffsetX : 0;
}

RECT TacSpinWnd::FirstHalf() const {
    const SIZE s = GetWindowGeometry(Handle()).size;
    // The first half rounds up and the second starts at the floor. A height of 17 gives rows 0 to
    // 9 and 8 to 17, so they share a row; a height of 16 splits evenly at 8.
    return IsVertical() ? RECT{UnpaintedLeft(), 0, s.cx, (s.cy + 1) / 2} : RECT{0, 0, (s.cx + 1) / 2, s.cy};
}

RECT TacSpinWnd::SecondHalf() const {
    const SIZE s = GetWindowGeometry(Handle()).size;
    return IsVertical() ? RECT{UnpaintedLeft(), s.cy / 2, s.cx, s.cy} : RECT{s.cx / 2, 0, s.cx, s.cy};
}

void TacSpinWnd::UpdateStates() {
    POINT cursor{};
    GetCursorPos(&cursor);
    const RECT window = GetWindowGeometry(Handle()).windowRect;
    // Both states are reset first, so a cursor outside the window leaves both halves normal.
    FirstState = SecondState = 0;
    if (!PtInRect(&window, cursor)) return;
    RECT first = window;
    // Uses the same split as FirstHalf: for a height of 17 the first part ends 9 rows down. The
    // UnpaintedLeft strip is not excluded, so the cursor over it still counts.
    if (IsVertical())
        first.bottom -= (window.bottom - window.top) / 2;
    else
        first.right -= (window.right - window.left) / 2;
    // 2 when pressed, else 1 for hover; only the half under the cursor gets it.
    const int state = MousePressed ? 2 : 1;
    if (PtInRect(&first, cursor))
        FirstState = state;
    else
        SecondState = state;
}

void TacSpinWnd::PaintHalf(RECT half, int state, const char* arrowSection) {
    TBitmap& cache = *skinData_.CacheBitmap;
    TsSkinManager* manager = skinData_.GetSkinManager();
    if (half.right <= half.left || half.bottom <= half.top) return;
    // Each half shows the part of the parent's picture that lies behind it.
    const POINT at = GetWindowGeometry(Handle()).posInParent;
    // The parent's background is offset by the window's position plus the half's origin, so the
    // face shows what lies behind that half.
    PaintControlFace(skinData_, GetWindowParentBackground(Handle()), state, half, POINT{at.x + half.left, at.y + half.top},
                     cache, true);
    if (const TsMaskData* glyph = SpinGlyph(manager, arrowSection)) {
        // Centres the glyph: a half 17 wide with a glyph frame 9 wide puts it 4 pixels in.
        const POINT p{half.left + (half.right - half.left - MaskFrameWidth(*glyph)) / 2,
                      half.top + (half.bottom - half.top - MaskStateHeight(*glyph)) / 2};
        DrawMaskGlyph(cache, p, state, 1, *glyph, InitBackgroundSource(&cache, 0, 0));
    }
}

void TacSpinWnd::PaintCache() {
    TsSkinManager* manager = skinData_.GetSkinManager();
    if (!manager) return;
    // The section is checked on every paint, so a skin switched to one without it falls back to
    // BUTTON here as well.
    if (GetSectionIndex(manager->Tables(), skinData_.SkinSection()) < 0) skinData_.SetSkinSection("BUTTON");
    skinData_.PrepareCacheBitmap();
    const SIZE size = GetWindowGeometry(Handle()).size;
    // The cache takes the window's size, clamped at 0, before the empty-size return, so a
    // zero-size window leaves an empty cache.
    skinData_.CacheBitmap->SetSize(std::max<int>(0, size.cx), std::max<int>(0, size.cy));
    if (size.cx <= 0 || size.cy <= 0) return;
    const bool vertical = IsVertical();
    {
        // The face painter tints the whole picture each time: the halves are tinted once, after
        // both are painted, or the first would be tinted twice.
        const UntintedScope untinted(skinData_);
        PaintHalf(FirstHalf(), FirstState, vertical ? "SCROLLBTNTOP" : "SCROLLBTNLEFT");
        PaintHalf(SecondHalf(), SecondState, vertical ? "SCROLLBTNBOTTOM" : "SCROLLBTNRIGHT");
    }
    // Tints the whole cache once, using the hue and saturation the scope has put back.
    ApplyHueAndSaturation(skinData_, *skinData_.CacheBitmap);
    skinData_.BackgroundDirty = false;
}

void TacSpinWnd::PaintToDC(HDC given) {
    // The half states are taken from the cursor now, so the paint matches where the mouse is.
    UpdateStates();
    // A print leaves the paint owed to the screen owed.
    const TsPaintScope paint(Handle(), given == nullptr);
    if (!skinData_.CheckUpdating()) {
        HDC dc = given ? given : GetDC(Handle());
        skinData_.BackgroundDirty = true;
        PaintCache();
        if (dc && skinData_.CacheBitmap) {
            TBitmap& cache = *skinData_.CacheBitmap;
            // Columns inside the buddy's strip are not copied, so the buddy shows there; the min
            // keeps the copy width from going negative.
            const int from = std::min(UnpaintedLeft(), cache.Width());
            BitBlt(dc, from, 0, cache.Width() - from, cache.Height(), cache.Canvas().Handle(), from, 0, SRCCOPY);
        }
        // Only a DC this method fetched is released; a given one belongs to the caller.
        if (!given && dc) ReleaseDC(Handle(), dc);
    }
}

LRESULT TacSpinWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Without an active, skinned adapter every message goes straight to the base procedure.
    if (Destroyed() || !SkinActive() || !skinData_.IsSkinned(true)) return TacMainWnd::WndProc(msg, wParam, lParam);
    const HWND h = Handle();
    // This redraw does not end the message: it still goes through the switches and the base
    // procedure.
    if (msg == SkinCommandMessage && HIWORD(static_cast<DWORD>(wParam)) == kSpinMouseLeft)
        RedrawWindow(h, nullptr, nullptr, kSpinRedraw);
    switch (msg) {
        // A real WM_PAINT carries no DC in wParam, so PaintToDC takes the window DC and the paint
        // scope.
        case WM_PAINT: PaintToDC(reinterpret_cast<HDC>(wParam)); return 0;
        case WM_PRINT: PaintToDC(reinterpret_cast<HDC>(wParam)); return 0;
        case WM_ERASEBKGND:
        // The cache covers the whole window, so erasing and frame painting are swallowed.
        case WM_NCPAINT: return 0;
        // MousePressed is set before the base procedure runs, so the redraw after it shows the
        // pressed or released face.
        case WM_LBUTTONDOWN: MousePressed = true; break;
        case WM_LBUTTONUP: MousePressed = false; break;
        case WM_MOUSELEAVE: InvalidateRect(h, nullptr, 0); break;
        default: break;
    }
    const LRESULT result = TacMainWnd::WndProc(msg, wParam, lParam);
    // The base procedure may have destroyed the window; then nothing more touches it.
    if (Destroyed()) return result;
    switch (msg) {
        case WM_MOUSEMOVE:
            SpinTrackMouse(h);
            FollowMouse();
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP: RedrawWindow(h, nullptr, nullptr, kSpinRedraw); break;
        case WM_LBUTTONDBLCLK:
            // A double click is shown pressed for one immediate redraw and then cleared, since no
            // button-up is counted for it here.
            MousePressed = true;
            RedrawWindow(h, nullptr, nullptr, kSpinRedraw);
            MousePressed = false;
            break;
        default: break;
    }
    return result;
}

// The control under the mouse (or the window, when no control owns it) is the skin's hot one;
// a move seen outside (the mouse held down and dragged away) gives that up.
void TacSpinWnd::FollowMouse() {
    const HWND h = Handle();
    TsSkinManager* manager = TsSkinManager::DefaultManager();
    // Nothing at design time, without a default manager, or while the window is disabled.
    if (!manager || (manager->ComponentState() & csDesigning) || !IsWindowEnabled(h)) return;
    POINT cursor{};
    GetCursorPos(&cursor);
    const RECT window = GetWindowGeometry(h).windowRect;
    TWinControl* control = OwnerControl();
    // The control is compared when there is one, otherwise the plain window.
    const bool hot = control ? manager->ActiveControl() == control : manager->ActivePlainWindow() == h;
    if (PtInRect(&window, cursor)) {
        if (hot)
            RedrawWindow(h, nullptr, nullptr, kSpinRedraw);
        else if (control)
            manager->SetActiveControl(control);
        else
            manager->SetActivePlainWindow(h);
    } else if (hot) {
        // Leaving clears the active control in both cases, including when the hot one was the
        // plain window.
        manager->SetActiveControl(nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Ticks

std::vector<int> TrackTickPositions(int tickCount, int channelStart, int channelLength, int thumbLength) {
    // Computed in 64 bits so large channels cannot overflow; each result is clamped to the int
    // range. Ticks run from the thumb's centre at its first position over the travel, which is the
    // channel minus the thumb and never below 0.
    const long long start = static_cast<long long>(channelStart) + thumbLength / 2;
    const long long travel = std::max(0LL, static_cast<long long>(channelLength) - thumbLength);
    std::vector<int> positions;
    auto add = [&positions](long long p) {
        positions.push_back(static_cast<int>(std::clamp<long long>(p, INT32_MIN, INT32_MAX)));
    };
    // With fewer than 2 ticks there are the two ends, or only the start when there is no travel.
    if (tickCount < 2) {
        add(start);
        if (travel > 0) add(start + travel);
        return positions;
    }
    // More ticks than pixels: every pixel of the travel carries one.
    if (tickCount - 1 > travel) {
        // For example, 20 ticks over a travel of 10 give 11 positions, start to start + 10.
        for (long long p = 0; p <= travel; ++p) add(start + p);
        return positions;
    }
    // Even spacing, rounded: 5 ticks, channel start 10, length 110, thumb 10 give start 15, travel
    // 100, step 25, and so 15, 40, 65, 90, 115.
    const double step = static_cast<double>(travel) / (tickCount - 1);
    for (int i = 0; i < tickCount; ++i) add(start + std::llround(i * step));
    return positions;
}

// ---------------------------------------------------------------------------------------------
// TacTrackWnd

TacTrackWnd::TacTrackWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl)
    : TacMainWnd(handle, manager, section.empty() ? std::string("TRACKBAR") : section, ownerControl) {
    // An empty section falls back to TRACKBAR.
    InitAdapterSkinData(skinData_, manager, Section(), "TRACKBAR");
    Attach();
    if (IsWindowVisible(handle)) InvalidateRect(handle, nullptr, 1);
}

TacTrackWnd::~TacTrackWnd() {
    const bool wasAttached = !Destroyed();
    Detach();
    if (wasAttached && IsWindow(Handle()) && IsWindowVisible(Handle())) InvalidateRect(Handle(), nullptr, 1);
}

bool TacTrackWnd::IsVertical() const {
    return (SpinStyle(Handle()) & TBS_VERT) != 0;
}

int TacTrackWnd::TickSide() const {
    const DWORD style = SpinStyle(Handle());
    // TBS_BOTH is tested first, so a style with both bits gives 2. 1 means ticks above or left
    // only, 0 below or right only.
    if (style & TBS_BOTH) return 2;
    if (style & TBS_TOP) return 1;
    return 0;
}

RECT TacTrackWnd::ChannelRect() const {
    RECT r{};
    SendMessage(Handle(), TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r;
}

RECT TacTrackWnd::ThumbRect() const {
    RECT r{};
    SendMessage(Handle(), TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r;
}

std::vector<int> TacTrackWnd::TickPositions() const {
    const RECT channel = ChannelRect(), thumb = ThumbRect();
    const int count = static_cast<int>(SendMessage(Handle(), TBM_GETNUMTICS, 0, 0));
    // Positions run along the track's axis: tops and heights for a vertical track, lefts and
    // widths otherwise.
    if (IsVertical())
        return TrackTickPositions(count, channel.top, channel.bottom - channel.top, thumb.bottom - thumb.top);
    return TrackTickPositions(count, channel.left, channel.right - channel.left, thumb.right - thumb.left);
}

const TsMaskData* TacTrackWnd::TrackMask(const char* name) const {
    const TsSkinManager* manager = skinData_.GetSkinManager();
    // Without a manager or a section there are no masks; an index outside the table also gives
    // null.
    if (!manager || skinData_.SectionIndex < 0) return nullptr;
    const int mask = manager->GetMaskIndex(skinData_.SectionIndex, skinData_.SkinSection(), name);
    if (mask < 0 || mask >= static_cast<int>(manager->Tables().Masks.size())) return nullptr;
    return &manager->Tables().Masks[static_cast<size_t>(mask)];
}

void TacTrackWnd::PaintChannel(TBitmap& cache) {
    if (const TsMaskData* mask = TrackMask("SLIDERCHANNEL")) {
        RECT r = ChannelRect();
        if (IsVertical()) {
            // Centres the mask across the channel, one pixel less than its frame. For a channel 4
            // high and a mask state 8 high, top moves by (4 - 8 + 1) / 2 = -1 and the band is 7
            // high.
            r.left += (r.right - r.left - MaskFrameWidth(*mask) + 1) / 2;
            r.right = r.left + MaskFrameWidth(*mask) - 1;
        } else {
            r.top += (r.bottom - r.top - MaskStateHeight(*mask) + 1) / 2;
            r.bottom = r.top + MaskStateHeight(*mask) - 1;
        }
        // State 1 while focused or hovered.
        const int state = (skinData_.HasFocus || skinData_.MouseInside) ? 1 : 0;
        DrawBordersMask(cache, r, InitBackgroundSource(&cache, 0, 0), *mask, state, true);
    }
    // Ticks are painted even when the skin has no channel mask.
    PaintTicks(cache);
}

void TacTrackWnd::PaintTick(TBitmap& cache, POINT p, bool horizontal) {
    if (const TsMaskData* mask = TrackMask(horizontal ? "TICKHORZ" : "TICKVERT")) {
        // Shifted back by the glyph's full width or height, so the glyph ends at the tick
        // position.
        if (horizontal)
            p.x -= MaskFrameWidth(*mask);
        else
            p.y -= MaskStateHeight(*mask);
        DrawMaskGlyph(cache, p, MousePressed ? 1 : 0, 1, *mask, InitBackgroundSource(&cache, 0, 0));
        return;
    }
    // Without a tick mask, a 2-pixel-thick frame TickHeight long in the button shadow colour.
    const RECT r = horizontal ? RECT{p.x, p.y, p.x + 2, p.y + TickHeight} : RECT{p.x, p.y, p.x + TickHeight, p.y + 2};
    cache.Canvas().Brush().SetColor(clBtnShadow);
    cache.Canvas().FrameRect(r);
}

void TacTrackWnd::PaintTicks(TBitmap& cache) {
    // TBS_NOTICKS means no ticks at all.
    if (SpinStyle(Handle()) & TBS_NOTICKS) return;
    const RECT channel = ChannelRect(), thumb = ThumbRect();
    const int side = TickSide();
    const bool horizontal = !IsVertical();
    for (const int at : TickPositions()) {
        if (horizontal) {
            // Ticks sit 2 pixels beyond where the thumb overhangs the channel: a thumb 20 high on
            // a channel 4 high gives a gap of 10.
            const int gap = ((thumb.bottom - thumb.top) - (channel.bottom - channel.top)) / 2 + 2;
            // side != 0 paints the top or left row and side != 1 the bottom or right row, so 2
            // paints both.
            if (side != 0) PaintTick(cache, POINT{at, channel.top - gap - TickHeight}, true);
            if (side != 1) PaintTick(cache, POINT{at, channel.bottom + gap}, true);
        } else {
            const int gap = ((thumb.right - thumb.left) - (channel.right - channel.left)) / 2 + 2;
            if (side != 0) PaintTick(cache, POINT{channel.left - gap - TickHeight, at}, false);
            if (side != 1) PaintTick(cache, POINT{channel.right + gap, at}, false);
        }
    }
}

void TacTrackWnd::PaintThumb(TBitmap& cache) {
    // A vertical track first tries the vertical thumb mask, then falls back to SLIDERMASK; with
    // neither, no thumb is drawn.
    const TsMaskData* mask = IsVertical() ? TrackMask("SLIDERVMASK") : nullptr;
    if (!mask) mask = TrackMask("SLIDERMASK");
    if (!mask) return;
    const RECT t = ThumbRect();
    const int fw = MaskFrameWidth(*mask), sh = MaskStateHeight(*mask);
    const int across = IsVertical() ? t.right - t.left : t.bottom - t.top;
    const bool exact = t.right - t.left == fw && t.bottom - t.top == sh;
    // The mask is drawn centred at its own size when the thumb is kTrackDirectThumb thick or
    // exactly the mask's size, unless the thumb points up or left.
    if ((across == kTrackDirectThumb || exact) && TickSide() != 1) {
        const POINT p{t.left + (t.right - t.left - fw) / 2, t.top + (t.bottom - t.top - sh) / 2};
        DrawMaskGlyph(cache, p, MousePressed ? 1 : 0, 1, *mask, InitBackgroundSource(&cache, 0, 0));
        return;
    }
    // The image drawn at its own size over what lies under the thumb, then fitted to the thumb;
    // a thumb pointing up or left is the image mirrored.
    const int tw = t.right - t.left, th = t.bottom - t.top;
    // Any zero size would give empty bitmaps to the scaler, so nothing is drawn.
    if (fw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return;
    TBitmap under(tw, th, pf32bit);
    BitBlt(under.Canvas().Handle(), 0, 0, tw, th, cache.Canvas().Handle(), t.left, t.top, SRCCOPY);
    TBitmap image(fw, sh, pf32bit);
    FitThumbPicture(under, image);
    // The image is turned for a thumb that points up or left; what lies under it is not.
    const bool turned = TickSide() == 1;
    // Mirroring before and after drawing returns the backdrop to its own orientation, so only the
    // glyph ends up mirrored.
    if (turned) MirrorTrackImage(image, IsVertical());
    DrawMaskGlyph(image, POINT{0, 0}, MousePressed ? 1 : 0, 1, *mask, InitBackgroundSource(&image, 0, 0));
    if (turned) MirrorTrackImage(image, IsVertical());
    TBitmap fitted(tw, th, pf32bit);
    FitThumbPicture(image, fitted);
    // The fitted picture replaces the thumb's area of the cache.
    BitBlt(cache.Canvas().Handle(), t.left, t.top, tw, th, fitted.Canvas().Handle(), 0, 0, SRCCOPY);
}

void TacTrackWnd::PaintCache() {
    // Forces the window cache to be repainted; the state follows MousePressed.
    skinData_.BackgroundDirty = true;
    UpdateWndCache(skinData_, Handle(), false, MousePressed ? 1 : 0);
    // Without a cache or a section, only the base picture is there.
    if (!skinData_.CacheBitmap || skinData_.SectionIndex < 0) return;
    TBitmap& cache = *skinData_.CacheBitmap;
    if (cache.Width() <= 0 || cache.Height() <= 0) return;
    // The channel and ticks go first and the thumb over them; the fade for a disabled window comes
    // last, so it covers everything.
    PaintChannel(cache);
    PaintThumb(cache);
    if (!IsWindowEnabled(Handle())) FadeCacheToBackdrop(skinData_, Handle());
}

void TacTrackWnd::PaintToDC(HDC given) {
    // A print leaves the paint owed to the screen owed.
    const TsPaintScope paint(Handle(), given == nullptr);
    if (!skinData_.CheckUpdating()) {
        // The parent gets skin command kTrackParentNotify before each paint.
        if (HWND parent = GetParent(Handle()))
            SendMessage(parent, SkinCommandMessage, MAKEWPARAM(0, kTrackParentNotify), 0);
        // A hidden window is painted only when a DC is given, as for a print.
        if (IsWindowVisible(Handle()) || given) {
            HDC dc = given ? given : GetDC(Handle());
            PaintCache();
            CopyCacheToDC(skinData_, dc);
            if (!given && dc) ReleaseDC(Handle(), dc);
        }
    }
}

LRESULT TacTrackWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Same rule as the spin: unskinned or detached, the base procedure handles everything.
    if (Destroyed() || !SkinActive() || !skinData_.IsSkinned(true)) return TacMainWnd::WndProc(msg, wParam, lParam);
    switch (msg) {
        case WM_PAINT:
        case WM_PRINT: PaintToDC(reinterpret_cast<HDC>(wParam)); return 0;
        case WM_ERASEBKGND:
        case WM_NCPAINT: return 0;
        // MousePressed chooses the pressed state of the thumb and tick glyphs on the next paint.
        case WM_LBUTTONDOWN: MousePressed = true; break;
        case WM_LBUTTONUP: MousePressed = false; break;
        default: break;
    }
    return TacMainWnd::WndProc(msg, wParam, lParam);
}

}  // namespace parch
