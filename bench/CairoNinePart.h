#pragma once
// The cairo side of the skin benchmarks: skin pictures as cairo surfaces and nine-part frames.

#include <cairo.h>

#include <cstdint>

#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Rects.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sSkinTables.h"

namespace parch::bench {

// The source rectangle of the frame picture stretched over the target rectangle, nearest pixel.
inline void CairoPiece(cairo_t* cr, cairo_surface_t* frame, double sx, double sy, double sw, double sh, double dx,
                       double dy, double dw, double dh) {
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, dx, dy, dw, dh);
    cairo_clip(cr);
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, dw / sw, dh / sh);
    cairo_set_source_surface(cr, frame, -sx, -sy);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
}

// The borders of a mask's frame picture over a w x h box at the origin: the corners as they
// are, the edges stretched; the middle is left as it was painted.
inline void CairoFrameBorders(cairo_t* cr, cairo_surface_t* frame, const TsMaskData& borders, double w, double h) {
    const double fw = MaskFrameWidth(borders), sh = MaskStateHeight(borders);
    const double l = borders.LeftWidth, t = borders.TopWidth, r = borders.RightWidth, b = borders.BottomWidth;
    const double mw = fw - l - r, mh = sh - t - b;
    CairoPiece(cr, frame, 0, 0, l, t, 0, 0, l, t);
    CairoPiece(cr, frame, l, 0, mw, t, l, 0, w - l - r, t);
    CairoPiece(cr, frame, fw - r, 0, r, t, w - r, 0, r, t);
    CairoPiece(cr, frame, 0, t, l, mh, 0, t, l, h - t - b);
    CairoPiece(cr, frame, fw - r, t, r, mh, w - r, t, r, h - t - b);
    CairoPiece(cr, frame, 0, sh - b, l, b, 0, h - b, l, b);
    CairoPiece(cr, frame, l, sh - b, mw, b, l, h - b, w - l - r, b);
    CairoPiece(cr, frame, fw - r, sh - b, r, b, w - r, h - b, r, b);
}

// Skin pictures are opaque but for their key colour.
inline std::uint32_t KeyedAlpha(std::uint32_t pixel) {
    return IsSkinKeyPixel(pixel) ? 0 : 255;
}

// Alpha as the picture has it.
inline std::uint32_t OwnAlpha(std::uint32_t pixel) {
    return pixel >> 24;
}

// A rectangle of a 32-bit picture as a premultiplied surface: alpha from the mask band
// maskOffset rows below it (255 minus its red) when there is one, else alphaOf(pixel).
template <class AlphaOf>
cairo_surface_t* PremultipliedSurface(TBitmap& image, RECT r, int maskOffset, AlphaOf alphaOf) {
    const int w = RectWidth(r), h = RectHeight(r);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(data + y * stride);
        const auto* in = reinterpret_cast<const std::uint32_t*>(image.ScanLine(r.top + y)) + r.left;
        const auto* mask = maskOffset
                               ? reinterpret_cast<const std::uint32_t*>(image.ScanLine(r.top + y + maskOffset)) + r.left
                               : nullptr;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = mask ? 255 - ((mask[x] >> 16) & 0xFF) : alphaOf(in[x]);
            std::uint32_t p = 0;
            for (int c = 0; c < 3; ++c) p |= (((in[x] >> (8 * c)) & 0xFF) * a / 255) << (8 * c);
            out[x] = p | a << 24;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace parch::bench
