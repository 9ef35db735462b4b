#pragma once
// The cairo side of the skin benchmarks: one piece of a nine-part frame.

#include <cairo.h>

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

}  // namespace parch::bench
