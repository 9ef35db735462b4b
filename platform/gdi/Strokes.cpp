/*
 * Strokes polylines with the DC's pen. A wide pen becomes a single region built by
 * WideStrokeSpans. A thin pen is walked pixel by pixel with ForEachLinePixel, and its dash pattern
 * carries on across the joins between segments. Dash pixels go to the pen's painter. When the
 * background mode is OPAQUE, the gap pixels are painted in the background colour. PaintShape fills
 * with the brush and then outlines with the pen.
 */
#include "platform/gdi/Strokes.h"

#include <cstdlib>

#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/Shapes.h"

namespace parch {
namespace {

// On and off lengths of the styled one-pixel pens.
std::vector<int> DashPattern(DWORD style) {
    // Lengths alternate between drawn and skipped pixels, starting with a drawn run. Solid styles
    // get an empty pattern, which draws every pixel.
    switch (style) {
        case PS_DASH: return {18, 6};
        case PS_DOT: return {3, 3};
        case PS_DASHDOT: return {9, 6, 3, 6};
        case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
        case PS_ALTERNATE: return {1, 1};
        default: return {};
    }
}

}  // namespace

void StrokeDevicePolyline(DeviceContext& dc, const std::vector<POINT>& points, bool closed) {
    const GdiPen* pen = dc.State().pen;
    // A null pen, or no points at all, draws nothing.
    if (!pen || pen->IsNull() || points.empty()) return;
    Painter painter = Painter::ForPen(dc);
    if (!painter.Active()) return;
    if (!pen->IsThin()) {
        // The drawing limit has a margin of the pen width plus two, so a stroke just outside the
        // visible area still reaches into it.
        const RECT limit = dc.DrawingLimit(pen->Width() + 2);
        painter.Region(RegionRects::FromSpans(WideStrokeSpans(points, closed, pen->Width(), pen->EndCap(), limit)));
        return;
    }
    const RECT limit = dc.DrawingLimit(1);
    const std::vector<int> dashes = DashPattern(pen->Style());
    long long patternLength = 0;
    for (int d : dashes) patternLength += d;
    std::vector<Span> on, off;
    // The dash pattern runs on from one segment to the next.
    long long phase = 0;
    // A closed polyline adds the segment from the last point back to the first. An open polyline
    // of one point has no segment.
    const size_t segments = closed ? points.size() : points.size() - 1;
    for (size_t s = 0; s < segments; ++s) {
        const POINT a = points[s], b = points[(s + 1) % points.size()];
        ForEachLinePixel(a, b, limit, [&](int x, int y, long long i) {
            bool drawn = true;
            if (patternLength > 0) {
                // Finds the run that holds this pixel. Example with PS_DASHDOT {9, 6, 3, 6},
                // pattern length 24, and phase + i = 17: subtracting 9 leaves 8, subtracting 6
                // leaves 2, and 2 falls in run 2, which is even, so the pixel is drawn.
                long long position = (phase + i) % patternLength;
                size_t dash = 0;
                while (position >= dashes[dash]) position -= dashes[dash++];
                drawn = dash % 2 == 0;
            }
            (drawn ? on : off).push_back({y, x, x + 1});
        });
        // The phase advances by the segment's major length. That equals the number of pixels the
        // segment drew, because the end pixel is left out.
        phase += std::max(std::llabs(static_cast<long long>(b.x) - a.x), std::llabs(static_cast<long long>(b.y) - a.y));
    }
    const RegionRects onPixels = RegionRects::FromSpans(std::move(on));
    painter.Region(onPixels);
    if (!off.empty() && dc.State().bkMode == OPAQUE) {
        Painter gaps(dc, dc.State().bkColor, dc.State().rop2);
        // The dash pixels are taken out of the gaps, so a pixel that is both on and off, where
        // segments meet, keeps the pen colour.
        gaps.Region(RegionRects::Combine(RegionRects::FromSpans(std::move(off)), onPixels, RGN_DIFF));
    }
}

void PaintShape(DeviceContext& dc, const RegionRects& outline, const RegionRects& inside) {
    // The brush is painted first, so the outline lies on top of the fill.
    Painter::ForBrush(dc).Region(inside);
    const GdiPen* pen = dc.State().pen;
    if (pen && !pen->IsNull()) Painter::ForPen(dc).Region(outline);
}

}  // namespace parch
