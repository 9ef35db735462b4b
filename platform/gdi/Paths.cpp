/*
 * Records and paints GDI paths. BeginPath gives a context a GdiPath that stores points in device
 * coordinates. GdiPath's MoveTo, LineTo and BezierTo append to it while it is open, and EndPath
 * closes it. The closed path is then consumed by StrokePath, FillPath, StrokeAndFillPath,
 * SelectClipPath or PathToRegion, each of which first turns curves into point lists through
 * Flatten. On a recording context, each call instead hands its record to the recorder and returns
 * success without touching any path.
 */
#include "platform/gdi/Paths.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/EmfRecordTypes.h"
#include "platform/gdi/MetafileRecorder.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/Regions.h"
#include "platform/gdi/Shapes.h"
#include "platform/gdi/Strokes.h"

namespace parch {
namespace {

// Points on a cubic Bézier after `from`, enough that neighbours lie a few pixels apart.
void FlattenBezier(POINT from, POINT c1, POINT c2, POINT to, std::vector<POINT>& out) {
    // The control polygon is never shorter than the curve, so taking a step every 3 units keeps
    // neighbours close. From (0,0) through (30,0) and (30,30) to (0,30), the legs sum to 90, which
    // gives 30 steps.
    const double length = std::hypot(c1.x - from.x, c1.y - from.y) + std::hypot(c2.x - c1.x, c2.y - c1.y) +
                          std::hypot(to.x - c2.x, to.y - c2.y);
    // Even a zero-length curve gets one step, and 1024 caps the work for very large coordinates.
    const int steps = std::clamp(static_cast<int>(length / 3), 1, 1024);
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps, u = 1 - t;
        const double x = u * u * u * from.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * to.x;
        const double y = u * u * u * from.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * to.y;
        const POINT p{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
        // Rounding can put two steps on the same pixel, so only points that differ from their
        // neighbour are kept.
        if (out.empty() || !(out.back() == p)) out.push_back(p);
    }
    if (!(out.back() == to)) out.push_back(to);
}

// The path of a context once EndPath has closed it; nullptr otherwise.
GdiPath* ClosedPath(DeviceContext* context) {
    GdiPath* path = context ? context->Path() : nullptr;
    return path && !path->Open() ? path : nullptr;
}

std::vector<std::vector<PointF>> Polygons(const std::vector<std::vector<POINT>>& figures) {
    std::vector<std::vector<PointF>> polygons;
    for (const auto& figure : figures) {
        std::vector<PointF> polygon;
        for (const POINT& p : figure) polygon.push_back({double(p.x), double(p.y)});
        polygons.push_back(std::move(polygon));
    }
    return polygons;
}

enum class PathUse { Stroke, Fill, StrokeAndFill };

// Fills before stroking so the outline lies on top of the fill. The recording branch writes its
// record without looking for a path, since BeginPath on a recording context creates none.
BOOL UsePath(HDC dc, PathUse use) {
    DeviceContext* context = ResolveHandle(dc);
    if (MetafileRecorder* recorder = RecorderOf(context)) {
        recorder->PathPaint(*context, use == PathUse::Fill     ? emr::FILLPATH
                                      : use == PathUse::Stroke ? emr::STROKEPATH
                                                               : emr::STROKEANDFILLPATH);
        return 1;
    }
    GdiPath* path = ClosedPath(context);
    if (!path) return 0;
    std::vector<std::vector<POINT>> figures;
    std::vector<bool> closed;
    path->Flatten(figures, closed);
    if (use != PathUse::Stroke)
        Painter::ForBrush(*context).Region(RegionRects::FromSpans(
            PolygonSpans(Polygons(figures), context->State().polyFillMode, context->DrawingLimit(1))));
    // StrokeAndFillPath strokes every figure as closed, matching the filled outline. StrokePath
    // closes only the figures ended by CloseFigure.
    if (use != PathUse::Fill)
        for (size_t i = 0; i < figures.size(); ++i)
            StrokeDevicePolyline(*context, figures[i], closed[i] || use == PathUse::StrokeAndFill);
    // The path is spent after one use, so a second StrokePath without a new BeginPath returns 0.
    context->SetPath(nullptr);
    return 1;
}

}  // namespace

// MoveTo only moves current_. The PT_MOVETO entry is written by the first segment that follows, so
// repeated MoveTo calls leave no empty figures.
void GdiPath::StartFigureIfNeeded() {
    if (figureOpen_) return;
    points_.push_back(current_);
    types_.push_back(PT_MOVETO);
    figureStart_ = current_;
    figureOpen_ = true;
}

void GdiPath::MoveTo(POINT p) {
    current_ = p;
    figureOpen_ = false;
}

void GdiPath::LineTo(POINT p) {
    StartFigureIfNeeded();
    points_.push_back(p);
    types_.push_back(PT_LINETO);
    current_ = p;
}

void GdiPath::BezierTo(POINT c1, POINT c2, POINT end) {
    StartFigureIfNeeded();
    for (const POINT& p : {c1, c2, end}) {
        points_.push_back(p);
        types_.push_back(PT_BEZIERTO);
    }
    current_ = end;
}

void GdiPath::CloseFigure() {
    // Without an open figure there is nothing to mark, and the call does nothing.
    if (!figureOpen_ || types_.empty()) return;
    types_.back() |= PT_CLOSEFIGURE;
    figureOpen_ = false;
    // The next segment starts a new figure at the closed figure's start point.
    current_ = figureStart_;
}

// Walks the point and type arrays in order. A new figure starts at each PT_MOVETO; lines are
// appended directly, and curves are appended as flattened points. closed gets one flag per figure.
void GdiPath::Flatten(std::vector<std::vector<POINT>>& figures, std::vector<bool>& closed) const {
    for (size_t i = 0; i < points_.size();) {
        const BYTE type = types_[i] & ~PT_CLOSEFIGURE;
        if (type == PT_MOVETO) {
            figures.push_back({points_[i]});
            closed.push_back(false);
        } else if (figures.empty()) {
            figures.push_back({current_});
            closed.push_back(false);
        }
        auto& figure = figures.back();
        if (type == PT_LINETO) {
            figure.push_back(points_[i]);
        } else if (type == PT_BEZIERTO && i + 2 < points_.size()) {
            FlattenBezier(figure.back(), points_[i], points_[i + 1], points_[i + 2], figure);
            i += 2;
        }
        // After a Bézier, i points at the curve's end entry, which is where CloseFigure puts the
        // flag.
        if (types_[i] & PT_CLOSEFIGURE) closed.back() = true;
        ++i;
    }
}

BOOL BeginPath(HDC dc) {
    DeviceContext* context = ResolveHandle(dc);
    // The comma operator writes the record and still returns 1.
    if (MetafileRecorder* recorder = RecorderOf(context)) return recorder->Bare(emr::BEGINPATH), 1;
    if (!context) return 0;
    // Replaces any earlier path. The new path starts at the current position, mapped to device
    // coordinates.
    context->SetPath(std::make_unique<GdiPath>(context->ToDevice(context->State().currentPosition)));
    return 1;
}

BOOL EndPath(HDC dc) {
    DeviceContext* context = ResolveHandle(dc);
    if (MetafileRecorder* recorder = RecorderOf(context)) return recorder->Bare(emr::ENDPATH), 1;
    GdiPath* path = context ? context->Path() : nullptr;
    // Fails when no path is open, so a second EndPath returns 0.
    if (!path || !path->Open()) return 0;
    path->Close();
    return 1;
}

BOOL AbortPath(HDC dc) {
    DeviceContext* context = ResolveHandle(dc);
    if (MetafileRecorder* recorder = RecorderOf(context)) return recorder->Bare(emr::ABORTPATH), 1;
    if (!context) return 0;
    // Succeeds even when the context has no path.
    context->SetPath(nullptr);
    return 1;
}

BOOL CloseFigure(HDC dc) {
    DeviceContext* context = ResolveHandle(dc);
    if (MetafileRecorder* recorder = RecorderOf(context)) return recorder->Bare(emr::CLOSEFIGURE), 1;
    GdiPath* path = context ? context->Path() : nullptr;
    if (!path || !path->Open()) return 0;
    path->CloseFigure();
    return 1;
}

BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count) {
    DeviceContext* context = ResolveHandle(dc);
    // count must be a multiple of 3 (two control points and an end point per curve). A count of 0
    // succeeds without moving the current position.
    if (!context || !points || count % 3 != 0) return 0;
    if (count == 0) return 1;
    if (MetafileRecorder* recorder = context->Recorder()) {
        // The recorder takes the logical points as given. The current position still advances, so
        // later calls continue from the curve's end.
        recorder->Poly(*context, emr::POLYBEZIERTO, emr::POLYBEZIERTO16, points, count);
        context->State().currentPosition = points[count - 1];
        return 1;
    }
    // Inside an open path the curves are stored unflattened, in device coordinates, and are
    // flattened only when the path is used.
    if (GdiPath* path = context->Path(); path && path->Open()) {
        for (DWORD i = 0; i < count; i += 3)
            path->BezierTo(context->ToDevice(points[i]), context->ToDevice(points[i + 1]),
                           context->ToDevice(points[i + 2]));
    } else {
        // Outside a path, the curves are chained from the current position into one open polyline
        // and stroked at once.
        std::vector<POINT> line{context->ToDevice(context->State().currentPosition)};
        for (DWORD i = 0; i < count; i += 3)
            FlattenBezier(line.back(), context->ToDevice(points[i]), context->ToDevice(points[i + 1]),
                          context->ToDevice(points[i + 2]), line);
        StrokeDevicePolyline(*context, line, false);
    }
    // The current position stays in logical coordinates: it is the last end point exactly as
    // passed.
    context->State().currentPosition = points[count - 1];
    return 1;
}

BOOL PolyBezier(HDC dc, const POINT* points, DWORD count) {
    DeviceContext* context = ResolveHandle(dc);
    // Valid counts are 4, 7, 10 and so on: a start point followed by whole triples.
    if (!context || !points || count < 4 || (count - 1) % 3 != 0) return 0;
    const POINT saved = context->State().currentPosition;
    // Moving to the first point makes it the start from which PolyBezierTo draws.
    MoveToEx(dc, points[0].x, points[0].y, nullptr);
    const BOOL done = PolyBezierTo(dc, points + 1, count - 1);
    // PolyBezier leaves the current position alone.
    context->State().currentPosition = saved;
    return done;
}

BOOL StrokePath(HDC dc) {
    return UsePath(dc, PathUse::Stroke);
}
BOOL FillPath(HDC dc) {
    return UsePath(dc, PathUse::Fill);
}
BOOL StrokeAndFillPath(HDC dc) {
    return UsePath(dc, PathUse::StrokeAndFill);
}

int SelectClipPath(HDC dc, int mode) {
    DeviceContext* context = ResolveHandle(dc);
    // A mode outside RGN_AND..RGN_COPY fails before the path is consumed.
    if (!context || mode < RGN_AND || mode > RGN_COPY) return 0;
    if (MetafileRecorder* recorder = context->Recorder()) return recorder->SelectClipPath(mode), 1;
    // PathToRegion consumes the path. The region handle made here is deleted once it has been
    // selected.
    HRGN region = PathToRegion(dc);
    if (!region) return 0;
    ExtSelectClipRgn(dc, region, mode);
    DeleteObject(region);
    return 1;
}

HRGN PathToRegion(HDC dc) {
    DeviceContext* context = ResolveHandle(dc);
    GdiPath* path = ClosedPath(context);
    if (!path) return nullptr;
    std::vector<std::vector<POINT>> figures;
    std::vector<bool> closed;
    path->Flatten(figures, closed);
    // The fill mode is read before the path is cleared. The region is built from the same polygon
    // spans that FillPath paints.
    const int fillMode = context->State().polyFillMode;
    context->SetPath(nullptr);
    return AdoptGdiObject(
        std::make_unique<GdiRegion>(RegionRects::FromSpans(PolygonSpans(Polygons(figures), fillMode))));
}

int GetPath(HDC dc, POINT* points, BYTE* types, int count) {
    DeviceContext* context = ResolveHandle(dc);
    GdiPath* path = ClosedPath(context);
    if (!path) return -1;
    const int size = static_cast<int>(path->Points().size());
    // A count of 0 or a null buffer asks only for the number of entries. In every case the path is
    // left in place.
    if (count == 0 || !points || !types) return size;
    if (count < size) return -1;
    for (int i = 0; i < size; ++i) {
        // Stored device points are mapped back to logical coordinates, and types are copied
        // together with their PT_CLOSEFIGURE flags.
        points[i] = context->ToLogical(path->Points()[i]);
        types[i] = path->Types()[i];
    }
    return size;
}

}  // namespace parch
