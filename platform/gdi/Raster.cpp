/*
 * Raster operations and the Painter that puts a pen colour or a brush onto a context's target
 * bitmap. ForPen or ForBrush picks the source, and the constructor turns it into target pixel
 * values once: the solid value, plus a table for a patterned brush. Span and Region move device
 * coordinates to target ones and let the context's effective clip split them into visible runs.
 * PaintTargetSpan then fills each run directly for a solid R2_COPYPEN at 8 bits or more, or reads,
 * combines and writes each pixel otherwise.
 */
#include "platform/gdi/Raster.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/PensBrushes.h"

namespace parch {

// The C library's wide fill stores as wide as the processor allows; the compiler's own loop
// stays at the width of the baseline instruction set.
void FillValues(DWORD* to, DWORD value, std::size_t count) {
    // The cast below only compiles where wchar_t is 32 bits wide, so each wide character stored is
    // one whole DWORD value.
    static_assert(sizeof(wchar_t) == sizeof(DWORD));
    std::wmemset(reinterpret_cast<wchar_t*>(to), static_cast<wchar_t>(value), count);
}

DWORD ApplyRop2(int rop2, DWORD pen, DWORD destination) {
    switch (rop2) {
        // The most common codes skip the truth-table loop.
        case R2_COPYPEN: return pen;
        case R2_XORPEN: return pen ^ destination;
        case R2_NOP: return destination;
        case R2_NOT: return ~destination;
        default: break;
    }
    // R2 codes minus one are truth tables indexed by pen * 2 + destination.
    const unsigned table = static_cast<unsigned>(rop2 - 1) & 0xF;
    DWORD result = 0;
    for (unsigned i = 0; i < 4; ++i)
        if (table & (1u << i)) result |= ((i & 2) ? pen : ~pen) & ((i & 1) ? destination : ~destination);
    return result;
}

DWORD ApplyRop3(BYTE rop3, DWORD pattern, DWORD source, DWORD destination) {
    switch (rop3) {
        // These are the common blit codes that need no table walk.
        case 0xCC: return source;
        case 0x66: return source ^ destination;
        case 0x88: return source & destination;
        case 0xEE: return source | destination;
        case 0xF0: return pattern;
        case 0x00: return 0;
        case 0xFF: return 0xFFFFFFFF;
        default: break;
    }
    // The code is a truth table indexed by pattern * 4 + source * 2 + destination.
    DWORD result = 0;
    for (unsigned i = 0; i < 8; ++i)
        if (rop3 & (1u << i))
            result |=
                ((i & 4) ? pattern : ~pattern) & ((i & 2) ? source : ~source) & ((i & 1) ? destination : ~destination);
    return result;
}

COLORREF PenColor(DeviceContext& dc) {
    const GdiPen* pen = dc.State().pen;
    // A context with no pen selected draws with 0.
    if (!pen) return 0;
    return pen->FollowsDCColor() ? dc.State().dcPenColor : pen->Color();
}

Painter::Painter(DeviceContext& dc, COLORREF color, int rop2) : dc_(dc), rop2_(rop2) {
    GdiBitmap* target = dc.Target();
    if (!target) return;
    view_ = PixelView::Of(*target);
    // Only the low 24 bits of the COLORREF are used, so anything in its top byte is dropped.
    // solid_ holds the colour as the target stores a pixel.
    solid_ = view_.ValueOfColor(ColorOfColorRef(color & 0xFFFFFF));
    // origin_ is added to every device coordinate to reach target pixels.
    origin_ = dc.SurfaceOrigin();
    active_ = true;
}

Painter::Painter(DeviceContext& dc, const GdiBrush* brush, int rop2) : dc_(dc), rop2_(rop2) {
    GdiBitmap* target = dc.Target();
    // The painter stays inactive, and paints nothing, for a missing target, no brush or a
    // null-style brush.
    if (!target || !brush || brush->IsNull()) return;
    view_ = PixelView::Of(*target);
    origin_ = dc.SurfaceOrigin();
    // A brush that follows the DC colour takes the context's current brush colour.
    const COLORREF color = brush->FollowsDCColor() ? dc.State().dcBrushColor : brush->Color();
    solid_ = view_.ValueOfColor(ColorOfColorRef(color & 0xFFFFFF));
    if (brush->PatternWidth() > 0 && brush->PatternHeight() > 0) {
        pattern_ = brush;
        // The pattern is anchored at the brush origin in target pixels, so neighbouring fills line
        // up.
        patternOrigin_ = POINT{origin_.x + dc.State().brushOrigin.x, origin_.y + dc.State().brushOrigin.y};
        DWORD bits[2];
        if (brush->Style() == BS_HATCHED) {
            // In a hatch, bit 1 is the line in the brush colour and bit 0 the background colour.
            bits[1] = solid_;
            bits[0] = view_.ValueOfColor(ColorOfColorRef(dc.State().bkColor));
            hatchTransparent_ = dc.State().bkMode == TRANSPARENT;
        } else {
            // A monochrome pattern brush uses the text colour for bit 0 and the background colour
            // for bit 1.
            bits[0] = view_.ValueOfColor(ColorOfColorRef(dc.State().textColor));
            bits[1] = view_.ValueOfColor(ColorOfColorRef(dc.State().bkColor));
        }
        // The pattern in target values, worked out once per painter.
        const int w = brush->PatternWidth(), h = brush->PatternHeight();
        patternValues_.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const COLORREF entry = brush->PatternColor(x, y);
                patternValues_[static_cast<size_t>(y) * w + x] =
                    brush->PatternIsMonochrome() ? bits[entry & 1] : view_.ValueOfColor(ColorOfColorRef(entry));
            }
    }
    active_ = true;
}

Painter Painter::ForPen(DeviceContext& dc) {
    return Painter(dc, PenColor(dc), dc.State().rop2);
}

Painter Painter::ForBrush(DeviceContext& dc) {
    return Painter(dc, dc.State().brush, dc.State().rop2);
}

bool Painter::PatternAt(int x, int y, DWORD& value) const {
    if (!pattern_) {
        value = solid_;
        return true;
    }
    const int w = pattern_->PatternWidth(), h = pattern_->PatternHeight();
    // The double modulo keeps the index in [0, w) for pixels left of the origin. With x - origin =
    // -3 and w = 8, -3 % 8 is -3, and adding 8 and taking the modulo again gives 5.
    const int px = ((x - patternOrigin_.x) % w + w) % w;
    const int py = ((y - patternOrigin_.y) % h + h) % h;
    // Hatches leave their background alone in transparent mode.
    if (hatchTransparent_ && pattern_->PatternColor(px, py) == 0) return false;
    value = patternValues_[static_cast<size_t>(py) * w + px];
    return true;
}

void Painter::Span(int y, int x0, int x1) {
    // An inactive painter, or an empty or reversed span, paints nothing.
    if (!active_ || x0 >= x1) return;
    // The span moves to target coordinates before clipping, and the clip hands back only its
    // visible pieces.
    dc_.EffectiveClip().ForEachClippedSpan(y + origin_.y, x0 + origin_.x, x1 + origin_.x,
                                           [&](int a, int b) { PaintTargetSpan(y + origin_.y, a, b); });
}

void Painter::Region(const RegionRects& deviceRegion) {
    if (!active_) return;
    const RECT visible = dc_.DrawingLimit(0);
    const RegionRects& clip = dc_.EffectiveClip();
    for (const RECT& r : deviceRegion.Rects()) {
        // Rectangles with no width are skipped.
        if (r.left >= r.right) continue;
        // Each rectangle's rows are first cut to the vertical extent that DrawingLimit(0) reports.
        const int top = std::max(r.top, visible.top), bottom = std::min(r.bottom, visible.bottom);
        clip.ForEachClippedSpanInRows(top + origin_.y, bottom + origin_.y, r.left + origin_.x, r.right + origin_.x,
                                      [this](int y, int a, int b) { PaintTargetSpan(y, a, b); });
    }
}

void Painter::PaintTargetSpan(int y, int x0, int x1) {
    const DWORD mask = view_.ValueMask();
    // The direct fill only works when each pixel simply becomes solid_: no pattern, a copying
    // operation, and whole bytes per pixel.
    if (!pattern_ && rop2_ == R2_COPYPEN && view_.bitsPerPixel >= 8) {
        BYTE* row = view_.Row(y);
        switch (view_.bitsPerPixel) {
            case 32: FillValues(reinterpret_cast<DWORD*>(row) + x0, solid_, static_cast<std::size_t>(x1 - x0)); return;
            // At 8 bits, solid_ is a single byte per pixel.
            case 8: std::fill(row + x0, row + x1, static_cast<BYTE>(solid_)); return;
            default:
                // Grey values, white and black above all, have three equal bytes.
                if (static_cast<BYTE>(solid_) == static_cast<BYTE>(solid_ >> 8) &&
                    static_cast<BYTE>(solid_) == static_cast<BYTE>(solid_ >> 16)) {
                    std::memset(row + static_cast<std::ptrdiff_t>(x0) * 3, static_cast<BYTE>(solid_),
                                static_cast<std::size_t>(x1 - x0) * 3);
                    return;
                }
                for (BYTE* p = row + static_cast<std::ptrdiff_t>(x0) * 3; p < row + static_cast<std::ptrdiff_t>(x1) * 3;
                     p += 3) {
                    p[0] = static_cast<BYTE>(solid_);
                    p[1] = static_cast<BYTE>(solid_ >> 8);
                    p[2] = static_cast<BYTE>(solid_ >> 16);
                }
                return;
        }
    }
    // Patterns, other raster operations and depths below 8 bits go pixel by pixel. The mask keeps
    // results such as ~destination within the pixel's bits.
    for (int x = x0; x < x1; ++x) {
        DWORD value;
        if (!PatternAt(x, y, value)) continue;
        const DWORD d = view_.ReadValue(x, y);
        view_.WriteValue(x, y, ApplyRop2(rop2_, value, d) & mask);
    }
}

}  // namespace parch
