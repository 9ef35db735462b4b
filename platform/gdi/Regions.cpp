/*
 * Implements the Win32 region calls on GdiRegion objects, each owning a RegionRects. Creation
 * calls build a RegionRects from a rectangle, the ellipse or polygon rasterisers, or an RGNDATA
 * rectangle list, and NewRegion turns it into a handle. Other calls resolve their handles with
 * ResolveHandle and fail on any that do not resolve. CombineRgn and OffsetRgn replace the stored
 * rectangles in place. FillRgn and FrameRgn shift the region to device coordinates and paint it
 * through a Painter in R2_COPYPEN mode.
 */
#include "platform/gdi/Regions.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/Shapes.h"

namespace parch {
namespace {

// Bound on the rectangles ExtCreateRegion accepts, so a damaged header cannot ask for more.
constexpr std::int64_t kMaxRegionRects = 1 << 22;

// Passes ownership of a new GdiRegion to AdoptGdiObject and returns the handle it gives back.
HRGN NewRegion(RegionRects rects) {
    return AdoptGdiObject(std::make_unique<GdiRegion>(std::move(rects)));
}

// A region given in logical coordinates, moved to device coordinates.
RegionRects ToDevice(DeviceContext& context, const RegionRects& logical) {
    // Only the device position of logical (0,0) is used, so the region is shifted, not scaled: if
    // it maps to (10,5), the rectangle (0,0)-(4,4) becomes (10,5)-(14,9).
    const POINT shift = context.ToDevice(POINT{0, 0});
    return logical.Offsetted(shift.x, shift.y);
}

}  // namespace

RegionRects EllipseRegion(const RECT& box) {
    return RegionRects::FromSpans(EllipseSpans(box));
}

RegionRects PolygonRegion(const POINT* const* polygons, const int* counts, int polygonCount, int fillMode) {
    std::vector<std::vector<PointF>> shapes;
    for (int i = 0; i < polygonCount; ++i) {
        std::vector<PointF> shape;
        for (int k = 0; k < counts[i]; ++k) shape.push_back({double(polygons[i][k].x), double(polygons[i][k].y)});
        shapes.push_back(std::move(shape));
    }
    return RegionRects::FromSpans(PolygonSpans(shapes, fillMode));
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    // NormalizedRect swaps reversed corners and clamps coordinates, so CreateRectRgn(10, 10, 0, 0)
    // gives the same region as CreateRectRgn(0, 0, 10, 10).
    return NewRegion(RegionRects(NormalizedRect(RECT{left, top, right, bottom})));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    return NewRegion(EllipseRegion(RECT{left, top, right, bottom}));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    return CreatePolyPolygonRgn(points, &count, 1, fillMode);
}

HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygonCount, int fillMode) {
    if (!points || !counts || polygonCount <= 0 || (fillMode != ALTERNATE && fillMode != WINDING)) return nullptr;
    std::vector<const POINT*> starts;
    const POINT* next = points;
    // Splits the flat point array into per-polygon start pointers: counts {3, 4} give starts
    // points and points + 3. A negative count is rejected, since it would move the pointer
    // backwards.
    for (int i = 0; i < polygonCount; ++i) {
        if (counts[i] < 0) return nullptr;
        starts.push_back(next);
        next += counts[i];
    }
    return NewRegion(PolygonRegion(starts.data(), counts, polygonCount, fillMode));
}

int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode) {
    GdiRegion* target = ResolveHandle(destination);
    GdiRegion* a = ResolveHandle(source1);
    if (!target || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    // RGN_COPY reads only source1, so source2 is resolved afterwards and need not be valid for a
    // copy.
    if (mode == RGN_COPY) {
        target->Rects() = a->Rects();
        return target->Rects().Type();
    }
    GdiRegion* b = ResolveHandle(source2);
    if (!b) return ERROR;
    // Combine builds a new value before it is assigned, so destination may be the same handle as
    // either source.
    target->Rects() = RegionRects::Combine(a->Rects(), b->Rects(), mode);
    return target->Rects().Type();
}

int OffsetRgn(HRGN region, int dx, int dy) {
    GdiRegion* live = ResolveHandle(region);
    if (!live) return ERROR;
    live->Rects().Offset(dx, dy);
    return live->Rects().Type();
}

int GetRgnBox(HRGN region, RECT* rect) {
    GdiRegion* live = ResolveHandle(region);
    if (!live || !rect) return ERROR;
    *rect = live->Rects().Bounds();
    return live->Rects().Type();
}

BOOL PtInRegion(HRGN region, int x, int y) {
    GdiRegion* live = ResolveHandle(region);
    return live && live->Rects().Contains(x, y) ? 1 : 0;
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
    GdiRegion* live = ResolveHandle(region);
    return live && rect && live->Rects().Overlaps(NormalizedRect(*rect)) ? 1 : 0;
}

BOOL EqualRgn(HRGN region1, HRGN region2) {
    GdiRegion* a = ResolveHandle(region1);
    GdiRegion* b = ResolveHandle(region2);
    if (!a || !b) return static_cast<BOOL>(ERROR);
    return a->Rects() == b->Rects() ? 1 : 0;
}

DWORD GetRegionData(HRGN region, DWORD size, RGNDATA* data) {
    GdiRegion* live = ResolveHandle(region);
    if (!live) return 0;
    const auto& rects = live->Rects().Rects();
    // Computed in 64 bits as the header size plus sizeof(RECT) per rectangle; a null data pointer
    // makes this a size query.
    const std::int64_t needed = sizeof(RGNDATAHEADER) + static_cast<std::int64_t>(rects.size()) * sizeof(RECT);
    if (!data) return static_cast<DWORD>(needed);
    if (size < needed) return 0;
    RGNDATAHEADER header;
    header.nCount = static_cast<DWORD>(rects.size());
    header.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    header.rcBound = live->Rects().Bounds();
    std::memcpy(static_cast<void*>(data), &header, sizeof header);
    if (!rects.empty())
        std::memcpy(reinterpret_cast<BYTE*>(data) + sizeof header, rects.data(), rects.size() * sizeof(RECT));
    return size;
}

HRGN ExtCreateRegion(const void* xform, DWORD size, const RGNDATA* data) {
    if (xform || !data || size < sizeof(RGNDATAHEADER)) return nullptr;
    RGNDATAHEADER header;
    std::memcpy(&header, static_cast<const void*>(data), sizeof header);
    // dwSize is the offset of the rectangles from the start of data, so it must lie within size.
    if (header.iType != RDH_RECTANGLES || header.dwSize < sizeof(RGNDATAHEADER) || header.dwSize > size) return nullptr;
    const std::int64_t count = header.nCount;
    // The count is capped before the multiplication and the sum is done in 64 bits, so it cannot
    // wrap: dwSize 32 with 2 rectangles needs size of at least 32 + 2 * sizeof(RECT).
    if (count > kMaxRegionRects || header.dwSize + count * static_cast<std::int64_t>(sizeof(RECT)) > size)
        return nullptr;
    std::vector<RECT> rects(static_cast<size_t>(count));
    if (count > 0)
        std::memcpy(rects.data(), reinterpret_cast<const BYTE*>(data) + header.dwSize, rects.size() * sizeof(RECT));
    // FromRects sorts, merges and drops empty rectangles, so a list in any order yields a
    // canonical region.
    return NewRegion(RegionRects::FromRects(std::move(rects)));
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
    DeviceContext* context = ResolveHandle(dc);
    GdiRegion* live = ResolveHandle(region);
    GdiBrush* fill = ResolveHandle(brush);
    if (!context || !live || !fill) return 0;
    Painter(*context, fill, R2_COPYPEN).Region(ToDevice(*context, live->Rects()));
    return 1;
}

BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height) {
    DeviceContext* context = ResolveHandle(dc);
    GdiRegion* live = ResolveHandle(region);
    GdiBrush* fill = ResolveHandle(brush);
    if (!context || !live || !fill || width <= 0 || height <= 0) return 0;
    // The inside: pixels at least `width` columns and `height` rows away from the outside.
    const RegionRects inside = live->Rects().ErodedBy(width, height);
    // The frame is the region minus its eroded inside: for a 10 by 10 square with width 2 and
    // height 1, the inside is columns 2 to 7 and rows 1 to 8.
    const RegionRects frame = RegionRects::Combine(live->Rects(), inside, RGN_DIFF);
    Painter(*context, fill, R2_COPYPEN).Region(ToDevice(*context, frame));
    return 1;
}

}  // namespace parch
