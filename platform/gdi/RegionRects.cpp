/*
 * Regions kept as banded rectangle lists: rectangles in bands by top, the bands one after another
 * down the list, and each band a left-to-right row of rectangles sharing one top and bottom.
 * FromSpans, FromRects and the general path of Combine all sweep horizontal slices. Each slice
 * gathers one row of intervals, CombineIntervals joins two rows by the operation, and BandBuilder
 * appends the result, merging it into the band above when that band touches it and has the same
 * spans. Combine first tries shortcuts for empty, far-apart or covering operands and for a
 * single-rectangle operand. Erosion and Boundary are built from Combine on shifted copies, and all
 * coordinates are clamped to plus or minus 2^30.
 */
#include "platform/gdi/RegionRects.h"

#include <algorithm>
#include <limits>

namespace parch {
namespace {

struct Interval {
    // The interval is half-open, covering x0 up to but not including x1.
    int x0;
    int x1;
    friend bool operator==(const Interval&, const Interval&) = default;
};

bool Keeps(int op, bool inA, bool inB) {
    switch (op) {
        case RGN_AND: return inA && inB;
        case RGN_OR: return inA || inB;
        case RGN_XOR: return inA != inB;
        case RGN_DIFF: return inA && !inB;
        // An unknown operation keeps nothing.
        default: return false;
    }
}

// Combines two sorted lists of disjoint, non-touching intervals into `result` by walking both
// at once, without sorting or allocating beyond the result.
void CombineIntervals(const Interval* a, size_t na, const Interval* b, size_t nb, int op,
                      std::vector<Interval>& result) {
    result.clear();
    size_t ia = 0, ib = 0;
    // INT_MIN only marks the start, before any boundary. Region coordinates are clamped to plus or
    // minus 2^30, so no interval starts there.
    int x = std::numeric_limits<int>::min();
    while (ia < na || ib < nb) {
        // The next boundary after x where membership in a or b changes.
        const bool inA = ia < na && a[ia].x0 <= x;
        const bool inB = ib < nb && b[ib].x0 <= x;
        int next = std::numeric_limits<int>::max();
        // next is the nearer of each list's current edge: its end when x lies inside the interval,
        // its start when x lies before it.
        if (ia < na) next = std::min(next, inA ? a[ia].x1 : a[ia].x0);
        if (ib < nb) next = std::min(next, inB ? b[ib].x1 : b[ib].x0);
        // The first pass only finds the first boundary and emits nothing.
        if (x != std::numeric_limits<int>::min() && Keeps(op, inA, inB)) {
            // A piece that continues the last one is joined to it, so the result never has
            // touching intervals. XOR of [0,2) and [2,4) gives [0,4), not two pieces.
            if (!result.empty() && result.back().x1 == x)
                result.back().x1 = next;
            else
                result.push_back({x, next});
        }
        x = next;
        while (ia < na && a[ia].x1 <= x) ++ia;
        while (ib < nb && b[ib].x1 <= x) ++ib;
    }
}

// Appends bands, merging a band into the one above when they touch and have equal spans.
class BandBuilder {
public:
    void Add(int top, int bottom, const std::vector<Interval>& intervals) {
        // An empty row or an empty height adds nothing, which leaves a gap in the list.
        if (intervals.empty() || top >= bottom) return;
        // The last band grows downward when the new one starts at its bottom with equal spans.
        // Rows [0,1) and [1,2) that both hold [0,4) become the single rectangle {0,0,4,2}.
        if (lastStart_ < rects_.size() && rects_[lastStart_].bottom == top && lastIntervals_ == intervals) {
            for (size_t i = lastStart_; i < rects_.size(); ++i) rects_[i].bottom = bottom;
            return;
        }
        lastStart_ = rects_.size();
        lastIntervals_ = intervals;
        for (const auto& i : intervals) rects_.push_back(RECT{i.x0, top, i.x1, bottom});
    }
    std::vector<RECT> Take() { return std::move(rects_); }

private:
    std::vector<RECT> rects_;
    // The largest size_t means there is no band yet, so the first Add never merges.
    size_t lastStart_ = static_cast<size_t>(-1);
    std::vector<Interval> lastIntervals_;
};

// The spans of a banded list over [y0, y1), which lies inside one of its bands or in a gap.
void BandIntervals(const std::vector<RECT>& rects, size_t& cursor, int y0, std::vector<Interval>& intervals) {
    while (cursor < rects.size() && rects[cursor].bottom <= y0) ++cursor;
    // The cursor is kept between calls and only moves forward, so callers must ask with y0 that
    // never decreases. A y0 in a gap yields no intervals.
    intervals.clear();
    // The loop stops at the first rectangle of a later band, whose top is past y0.
    for (size_t i = cursor; i < rects.size() && rects[i].top <= y0 && rects[i].bottom > y0; ++i)
        intervals.push_back({rects[i].left, rects[i].right});
}

bool Disjoint(const RECT& a, const RECT& b) {
    // Rectangles that only share an edge count as disjoint, since the edges are half-open.
    return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
}

bool Covers(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// a combined with one rectangle by RGN_AND or RGN_DIFF, a band of a at a time: the parts of a
// band above and below the rectangle are kept (RGN_DIFF) or dropped (RGN_AND) whole, without
// the sweep over the edges of both.
std::vector<RECT> CombinedWithRect(const std::vector<RECT>& a, const RECT& r, int op) {
    BandBuilder builder;
    std::vector<Interval> band, cut;
    const Interval with{r.left, r.right};
    for (size_t first = 0, end = 0; first < a.size(); first = end) {
        band.clear();
        // A band is the run of consecutive rectangles that share the first one's top.
        for (end = first; end < a.size() && a[end].top == a[first].top; ++end)
            band.push_back({a[end].left, a[end].right});
        const int top = a[first].top, bottom = a[first].bottom;
        // The rectangle's rows are clamped into the band. For band [10,20) and rows [15,30), inTop
        // is 15 and inBottom is 20: DIFF keeps [10,15) whole, cuts [15,20), and the empty [20,20)
        // is dropped by Add.
        const int inTop = std::clamp(r.top, top, bottom), inBottom = std::clamp(r.bottom, inTop, bottom);
        if (op == RGN_DIFF) builder.Add(top, inTop, band);
        // Only the rows the rectangle crosses need the interval combine; for AND, the rows outside
        // are simply never added.
        CombineIntervals(band.data(), band.size(), &with, 1, op, cut);
        builder.Add(inTop, inBottom, cut);
        if (op == RGN_DIFF) builder.Add(inBottom, bottom, band);
    }
    return builder.Take();
}

}  // namespace

namespace {

// Region coordinates stay within 30 bits, so moving them never overflows.
constexpr long long kCoordinateLimit = 1 << 30;

LONG Clamped(long long v) {
    // Clamping keeps every stored coordinate within plus or minus 2^30, so adding any int offset
    // in Offset stays within long long and the clamp brings it back.
    return static_cast<LONG>(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

RECT ClampedRect(const RECT& r) {
    return RECT{Clamped(r.left), Clamped(r.top), Clamped(r.right), Clamped(r.bottom)};
}

}  // namespace

RegionRects::RegionRects(const RECT& rect) {
    const RECT r = ClampedRect(rect);
    // An empty or inverted rectangle gives the empty region.
    if (r.left < r.right && r.top < r.bottom) rects_.push_back(r);
}

RegionRects RegionRects::FromSpans(std::vector<Span> spans) {
    // Sorting by row and then by x0 lets each row's spans be merged in one pass.
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
    BandBuilder builder;
    std::vector<Interval> row;
    for (size_t i = 0; i < spans.size();) {
        const int y = spans[i].y;
        row.clear();
        for (; i < spans.size() && spans[i].y == y; ++i) {
            // Empty spans are dropped.
            if (spans[i].x0 >= spans[i].x1) continue;
            // A span that overlaps or touches the previous one extends it.
            if (!row.empty() && spans[i].x0 <= row.back().x1)
                row.back().x1 = std::max(row.back().x1, spans[i].x1);
            else
                row.push_back({spans[i].x0, spans[i].x1});
        }
        // Each pixel row is a band one pixel high, and BandBuilder folds equal rows into taller
        // rectangles: rows 5 and 6 that both hold [0,3) become {0,5,3,7}.
        builder.Add(y, y + 1, row);
    }
    RegionRects region;
    region.rects_ = builder.Take();
    return region;
}

RegionRects RegionRects::FromRects(std::vector<RECT> rects) {
    // Rectangles are clamped first, and any that end up empty are dropped before the sweep.
    for (RECT& r : rects) r = ClampedRect(r);
    std::erase_if(rects, [](const RECT& r) { return r.left >= r.right || r.top >= r.bottom; });
    std::sort(rects.begin(), rects.end(), [](const RECT& a, const RECT& b) { return a.top < b.top; });
    // Between two consecutive edges from ys, the set of rectangles covering a row does not change,
    // so each such slice becomes one band.
    std::vector<int> ys;
    for (const auto& r : rects) ys.insert(ys.end(), {r.top, r.bottom});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    BandBuilder builder;
    std::vector<const RECT*> active;
    size_t next = 0;
    std::vector<Interval> row;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const int y = ys[k];
        // Rectangles that end by this slice leave, and those starting by it join; the sort by top
        // lets next only move forward.
        std::erase_if(active, [y](const RECT* r) { return r->bottom <= y; });
        while (next < rects.size() && rects[next].top <= y) active.push_back(&rects[next++]);
        row.clear();
        for (const RECT* r : active) row.push_back({r->left, r->right});
        std::sort(row.begin(), row.end(), [](const Interval& a, const Interval& b) { return a.x0 < b.x0; });
        std::vector<Interval> merged;
        // Overlapping or touching intervals merge, so the band holds disjoint, non-touching
        // intervals. A slice with no rectangles gives an empty row, which Add skips.
        for (const auto& i : row) {
            if (!merged.empty() && i.x0 <= merged.back().x1)
                merged.back().x1 = std::max(merged.back().x1, i.x1);
            else
                merged.push_back(i);
        }
        builder.Add(y, ys[k + 1], merged);
    }
    RegionRects region;
    region.rects_ = builder.Take();
    return region;
}

RegionRects RegionRects::Eroded(int times) const {
    RegionRects result = *this;
    // Each pass keeps a pixel only if it and its four side neighbours are all in the region, so a
    // 3x3 square comes down to its centre pixel. The loop stops early once nothing is left.
    for (int i = 0; i < times && !result.Empty(); ++i) {
        RegionRects next = Combine(result, result.Offsetted(1, 0), RGN_AND);
        next = Combine(next, result.Offsetted(-1, 0), RGN_AND);
        next = Combine(next, result.Offsetted(0, 1), RGN_AND);
        result = Combine(next, result.Offsetted(0, -1), RGN_AND);
    }
    return result;
}

namespace {

// Erosion along one axis by `distance`: E(a + b) = E(a) shifted by -b and by +b, for b <= a.
RegionRects ErodeAxis(const RegionRects& region, int distance, bool horizontal) {
    auto shifted = [horizontal](const RegionRects& r, int by) {
        return horizontal ? r.Offsetted(by, 0) : r.Offsetted(0, by);
    };
    if (distance <= 0 || region.Empty()) return region;
    // The first step keeps pixels whose neighbours at -1 and +1 are both in the region.
    RegionRects eroded =
        RegionRects::Combine(RegionRects::Combine(region, shifted(region, 1), RGN_AND), shifted(region, -1), RGN_AND);
    int reached = 1;
    // Each step ANDs two shifted copies, growing the erosion reached by step, and step never
    // exceeds what is already reached. For distance 5, reached goes 1, 2, 4, 5.
    while (reached < distance && !eroded.Empty()) {
        const int step = std::min(reached, distance - reached);
        eroded = RegionRects::Combine(shifted(eroded, step), shifted(eroded, -step), RGN_AND);
        reached += step;
    }
    return eroded;
}

}  // namespace

RegionRects RegionRects::ErodedBy(int dx, int dy) const {
    // A zero or negative distance leaves that axis as it is.
    return ErodeAxis(ErodeAxis(*this, dx, true), dy, false);
}

RegionRects RegionRects::Boundary() const {
    // These are the region's pixels that have at least one side neighbour outside it.
    return Combine(*this, Eroded(1), RGN_DIFF);
}

int RegionRects::Type() const {
    if (rects_.empty()) return NULLREGION;
    return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT RegionRects::Bounds() const {
    if (rects_.empty()) return RECT{};
    // Banded order puts the top in the first rectangle and the bottom in the last; left and right
    // need a scan of every rectangle.
    RECT bounds{rects_.front().left, rects_.front().top, rects_.front().right, rects_.back().bottom};
    for (const auto& r : rects_) {
        bounds.left = std::min(bounds.left, r.left);
        bounds.right = std::max(bounds.right, r.right);
    }
    return bounds;
}

std::vector<RECT>::const_iterator RegionRects::FirstRectOfRow(int y) const {
    // Bands are sorted and disjoint, so bottoms never decrease along the list.
    return std::partition_point(rects_.begin(), rects_.end(), [y](const RECT& r) { return r.bottom <= y; });
}

bool RegionRects::Contains(int x, int y) const {
    bool inside = false;
    // The test is half-open: x equal to a span's x1 is outside.
    ForEachSpanInRow(y, [&](int x0, int x1) { inside = inside || (x >= x0 && x < x1); });
    return inside;
}

bool RegionRects::Overlaps(const RECT& rect) const {
    if (rect.left >= rect.right || rect.top >= rect.bottom) return false;
    // The walk starts at the first rectangle reaching rect.top and stops at the first one starting
    // at or below rect.bottom.
    for (auto it = FirstRectOfRow(rect.top); it != rects_.end() && it->top < rect.bottom; ++it)
        if (it->left < rect.right && it->right > rect.left) return true;
    return false;
}

RegionRects RegionRects::Combine(const RegionRects& a, const RegionRects& b, int op) {
    // Answers that need no sweep: an empty side, areas apart, or one rectangle covering the other.
    // Each returns a list already in banded form.
    if (a.Empty() || b.Empty()) {
        // With an empty side, AND is empty, DIFF leaves a, and OR or XOR give the non-empty side.
        // An unknown operation gives the empty region.
        switch (op) {
            case RGN_AND: return RegionRects();
            case RGN_DIFF: return a;
            case RGN_OR:
            case RGN_XOR: return a.Empty() ? b : a;
            default: return RegionRects();
        }
    }
    const RECT boundsA = a.Bounds(), boundsB = b.Bounds();
    // Far-apart bounds settle AND and DIFF at once; OR and XOR still take the sweep to build a
    // single banded list.
    if (Disjoint(boundsA, boundsB)) {
        if (op == RGN_AND) return RegionRects();
        if (op == RGN_DIFF) return a;
    }
    if (op == RGN_AND) {
        // A single rectangle covering the other side's bounds makes AND that other side, and OR
        // the covering rectangle.
        if (b.rects_.size() == 1 && Covers(b.rects_.front(), boundsA)) return a;
        if (a.rects_.size() == 1 && Covers(a.rects_.front(), boundsB)) return b;
    }
    if (op == RGN_OR) {
        if (b.rects_.size() == 1 && Covers(b.rects_.front(), boundsA)) return b;
        if (a.rects_.size() == 1 && Covers(a.rects_.front(), boundsB)) return a;
    }
    if (op == RGN_DIFF && b.rects_.size() == 1 && Covers(b.rects_.front(), boundsA)) return RegionRects();
    // A single-rectangle b goes band by band through CombinedWithRect instead of the full sweep.
    if ((op == RGN_AND || op == RGN_DIFF) && b.rects_.size() == 1) {
        RegionRects result;
        result.rects_ = CombinedWithRect(a.rects_, b.rects_.front(), op);
        return result;
    }

    std::vector<int> ys;
    ys.reserve((a.rects_.size() + b.rects_.size()) * 2);
    for (const auto& r : a.rects_) ys.insert(ys.end(), {r.top, r.bottom});
    for (const auto& r : b.rects_) ys.insert(ys.end(), {r.top, r.bottom});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    BandBuilder builder;
    size_t ca = 0, cb = 0;
    std::vector<Interval> ia, ib, combined;
    // Every band edge of both lists is in ys, so each slice lies inside one band or one gap of
    // each list, as BandIntervals requires. k only rises, so the cursors ca and cb do too.
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        BandIntervals(a.rects_, ca, ys[k], ia);
        BandIntervals(b.rects_, cb, ys[k], ib);
        CombineIntervals(ia.data(), ia.size(), ib.data(), ib.size(), op, combined);
        builder.Add(ys[k], ys[k + 1], combined);
    }
    RegionRects result;
    result.rects_ = builder.Take();
    return result;
}

RegionRects RegionRects::Intersected(const RECT& rect) const {
    // One rectangle meets another directly; the constructor clamps the result and drops it if
    // empty. An empty region goes to Combine and comes back empty.
    if (rects_.size() == 1) {
        const RECT& r = rects_.front();
        return RegionRects(RECT{std::max(r.left, rect.left), std::max(r.top, rect.top), std::min(r.right, rect.right),
                                std::min(r.bottom, rect.bottom)});
    }
    return Combine(*this, RegionRects(rect), RGN_AND);
}

void RegionRects::Offset(int dx, int dy) {
    for (auto& r : rects_) {
        // The sums are taken in long long, so an int offset cannot overflow before the clamp.
        r = RECT{Clamped(static_cast<long long>(r.left) + dx), Clamped(static_cast<long long>(r.top) + dy),
                 Clamped(static_cast<long long>(r.right) + dx), Clamped(static_cast<long long>(r.bottom) + dy)};
    }
    // Rectangles pressed against the limit may have lost their area.
    std::erase_if(rects_, [](const RECT& r) { return r.left >= r.right || r.top >= r.bottom; });
}

}  // namespace parch
