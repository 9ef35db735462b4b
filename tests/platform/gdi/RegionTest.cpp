/*
 * Checks the region functions against a pixel-by-pixel reference. Random and hand-built regions
 * are sampled point by point, and every combine mode's result must hold exactly the points its
 * boolean rule gives. Other tests cover the type and bounding-box answers, region data round trips
 * and refusals, and that filled elliptic and framed regions paint what the drawing calls paint.
 * The later tests drive `RegionRects` directly: combinations must come out in one banded form, row
 * and block span walks must agree, and erosion must match a brute-force check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "GdiTestSupport.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Regions.h"

namespace parch {
namespace {

using test::Rows;
using test::Surface;

// Side of the sampled square. `Pixels` offsets it by -2, so it covers -2..21. That leaves a margin
// around the 0..20 coordinates the random shapes use, so a result leaking past its operands would
// show.
constexpr int kGrid = 24;

// Membership of every grid point, the oracle the region operations are checked against.
std::vector<bool> Pixels(HRGN region) {
    std::vector<bool> inside(kGrid * kGrid);
    // Row-major, so index `y * kGrid + x` means the same point in every vector compared below.
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) inside[y * kGrid + x] = PtInRegion(region, x - 2, y - 2);
    return inside;
}

// Reference rule for one point, given whether it lies in each operand; the default case stands for
// `RGN_COPY`, which keeps the first operand.
bool Expected(int mode, bool a, bool b) {
    switch (mode) {
        case RGN_AND: return a && b;
        case RGN_OR: return a || b;
        case RGN_XOR: return a != b;
        case RGN_DIFF: return a && !b;
        default: return a;
    }
}

TEST(Region, EveryCombineModeMatchesThePixelSets) {
    // Fixed seed, so a failing round repeats on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(0, 20);
    // Starts from an empty region and adds four pieces, rectangles on even steps and ellipses on
    // odd ones. The last is XORed, so results can have holes as well as overlaps.
    auto randomRegion = [&] {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        for (int i = 0; i < 4; ++i) {
            HRGN piece =
                i % 2
                    ? CreateEllipticRgn(coordinate(random), coordinate(random), coordinate(random), coordinate(random))
                    : CreateRectRgn(coordinate(random), coordinate(random), coordinate(random), coordinate(random));
            CombineRgn(region, region, piece, i == 3 ? RGN_XOR : RGN_OR);
            DeleteObject(piece);
        }
        return region;
    };
    for (int round = 0; round < 40; ++round) {
        // `result` is reused as the destination for all five modes; each combine replaces its
        // previous contents.
        HRGN a = randomRegion(), b = randomRegion(), result = CreateRectRgn(0, 0, 0, 0);
        // The operands are sampled once and never changed by the combines, so the same samples
        // serve every mode.
        const auto pa = Pixels(a), pb = Pixels(b);
        for (int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY}) {
            // The returned type is kept and checked against `GetRgnBox` and the pixel count below.
            const int type = CombineRgn(result, a, b, mode);
            const auto pr = Pixels(result);
            int count = 0;
            for (size_t i = 0; i < pr.size(); ++i) {
                ASSERT_EQ(pr[i], Expected(mode, pa[i], pb[i])) << "mode " << mode << " round " << round;
                count += pr[i];
            }
            RECT box;
            // `GetRgnBox` must report the same region type that `CombineRgn` returned.
            EXPECT_EQ(GetRgnBox(result, &box), type);
            // The region is reported empty exactly when no sampled point is inside. The shapes lie
            // wholly within the sampled square, so this holds.
            EXPECT_EQ(type == NULLREGION, count == 0);
            if (type == SIMPLEREGION) {
                // A simple region is one rectangle, so its point count must equal its box area,
                // e.g. a box 2..4 by 2..4 holds 4 points.
                EXPECT_EQ(count, (box.right - box.left) * (box.bottom - box.top));
            }
        }
        DeleteObject(a);
        DeleteObject(b);
        DeleteObject(result);
    }
}

TEST(Region, TypesBoxesAndQueries) {
    // Two 4x4 squares overlapping in the 2x2 square from (2,2) to (4,4).
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), r = CreateRectRgn(0, 0, 0, 0);
    // The overlap is one rectangle, so the result is simple.
    EXPECT_EQ(CombineRgn(r, a, b, RGN_AND), SIMPLEREGION);
    RECT box;
    GetRgnBox(r, &box);
    EXPECT_EQ(box, (RECT{2, 2, 4, 4}));
    // The union is not a rectangle, so it is complex, with the box of both squares.
    EXPECT_EQ(CombineRgn(r, a, b, RGN_OR), COMPLEXREGION);
    GetRgnBox(r, &box);
    EXPECT_EQ(box, (RECT{0, 0, 6, 6}));
    EXPECT_TRUE(PtInRegion(r, 5, 5));
    EXPECT_FALSE(PtInRegion(r, 5, 0));
    // `corner` covers x 4..5 and y 0..1, which touches neither square because the right edges are
    // exclusive; `overlapping` also takes column 3, which is in `a`.
    const RECT corner{4, 0, 6, 2}, overlapping{3, 0, 6, 2};
    EXPECT_FALSE(RectInRegion(r, &corner));
    EXPECT_TRUE(RectInRegion(r, &overlapping));
    // Offsetting keeps the type; the point (5,5) moves to (15,25).
    EXPECT_EQ(OffsetRgn(r, 10, 20), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(r, 15, 25));
    EXPECT_EQ(CombineRgn(r, a, a, RGN_DIFF), NULLREGION);
    // Copying needs no second operand, but a two-operand mode given a null one fails with `ERROR`.
    EXPECT_EQ(CombineRgn(r, a, nullptr, RGN_COPY), SIMPLEREGION);
    EXPECT_EQ(CombineRgn(r, a, nullptr, RGN_AND), ERROR);
    // Equal areas built differently compare equal.
    HRGN left = CreateRectRgn(0, 0, 2, 4), right = CreateRectRgn(2, 0, 4, 4), joined = CreateRectRgn(0, 0, 0, 0);
    // Two 2x4 halves joined side by side cover exactly `a`, so they must compare equal to it.
    CombineRgn(joined, left, right, RGN_OR);
    EXPECT_TRUE(EqualRgn(joined, a));
    EXPECT_FALSE(EqualRgn(joined, b));
    for (HRGN region : {a, b, r, left, right, joined}) DeleteObject(region);
}

TEST(Region, RegionDataRoundTripsAndDamagedDataIsRefused) {
    HRGN ellipse = CreateEllipticRgn(0, 0, 9, 7);
    // Asked with no buffer, `GetRegionData` returns the size it needs.
    const DWORD size = GetRegionData(ellipse, 0, nullptr);
    ASSERT_GT(size, sizeof(RGNDATAHEADER));
    std::vector<BYTE> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    // One byte short is refused with 0 rather than a partial copy.
    EXPECT_EQ(GetRegionData(ellipse, size - 1, data), 0u);
    EXPECT_EQ(GetRegionData(ellipse, size, data), size);
    // The data is a header followed by `nCount` rectangles and nothing else.
    EXPECT_EQ(data->rdh.nCount * sizeof(RECT) + sizeof(RGNDATAHEADER), size);
    EXPECT_EQ(data->rdh.rcBound, (RECT{0, 0, 9, 7}));
    // With no transform, the rebuilt region must equal the source.
    HRGN copy = ExtCreateRegion(nullptr, size, data);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(EqualRgn(copy, ellipse));
    DeleteObject(copy);

    EXPECT_EQ(ExtCreateRegion(nullptr, size - 1, data), nullptr);  // rectangles beyond the size
    // A count whose rectangles cannot fit in the given size is refused.
    data->rdh.nCount = 0xFFFFFFFF;
    EXPECT_EQ(ExtCreateRegion(nullptr, size, data), nullptr);
    data->rdh.nCount = 1;
    // Only `RDH_RECTANGLES` is accepted as the data type.
    data->rdh.iType = 2;
    EXPECT_EQ(ExtCreateRegion(nullptr, size, data), nullptr);
    data->rdh.iType = RDH_RECTANGLES;
    // A header whose size field differs from the header's own is refused as well.
    data->rdh.dwSize = 0xFFFF;
    EXPECT_EQ(ExtCreateRegion(nullptr, size, data), nullptr);
    DeleteObject(ellipse);

    // Overlapping, unordered rectangles are merged.
    std::vector<BYTE> raw(sizeof(RGNDATAHEADER) + 2 * sizeof(RECT));
    RGNDATAHEADER header;
    header.nCount = 2;
    // The second rectangle lies above and left of the first and overlaps it, so the builder must
    // sort and merge them.
    const RECT rects[2] = {{2, 2, 6, 6}, {0, 0, 4, 4}};
    std::memcpy(raw.data(), &header, sizeof header);
    std::memcpy(raw.data() + sizeof header, rects, sizeof rects);
    HRGN merged = ExtCreateRegion(nullptr, static_cast<DWORD>(raw.size()), reinterpret_cast<RGNDATA*>(raw.data()));
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), expected = CreateRectRgn(0, 0, 0, 0);
    // The reference is the union of the same two squares built with `CombineRgn`.
    CombineRgn(expected, a, b, RGN_OR);
    EXPECT_TRUE(EqualRgn(merged, expected));
    for (HRGN region : {merged, a, b, expected}) DeleteObject(region);
}

TEST(Region, EllipticRegionHoldsThePixelsEllipseDraws) {
    // Two white surfaces of the same size: one for `Ellipse`, one for `FillRgn`.
    Surface drawn(11, 8), filled(11, 8);
    drawn.Fill(RGB(255, 255, 255));
    filled.Fill(RGB(255, 255, 255));
    // `Ellipse` fills with the selected brush, so black makes its painted pixels comparable with
    // the black-filled region.
    SelectObject(drawn.dc(), GetStockObject(BLACK_BRUSH));
    Ellipse(drawn.dc(), 1, 0, 11, 7);
    HRGN region = CreateEllipticRgn(1, 0, 11, 7);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRgn(filled.dc(), region, black);
    // `Picture` marks the pixels of the given colour, so this compares which pixels each path
    // painted black.
    EXPECT_EQ(filled.Picture(RGB(0, 0, 0)), drawn.Picture(RGB(0, 0, 0)));
    DeleteObject(region);
    DeleteObject(black);
}

TEST(Region, PolygonRegionsFollowTheFillMode) {
    // Two 4x4 squares as one closed outline, each ending on its own start point; they overlap in
    // the square from (2,2) to (4,4).
    const POINT points[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {2, 2}, {6, 2}, {6, 6}, {2, 6}, {2, 2}};
    HRGN alternate = CreatePolygonRgn(points, 10, ALTERNATE), winding = CreatePolygonRgn(points, 10, WINDING);
    // Under `ALTERNATE` the doubly covered overlap counts as outside; under `WINDING` both squares
    // wind the same way, so it is inside.
    EXPECT_FALSE(PtInRegion(alternate, 3, 3));
    EXPECT_TRUE(PtInRegion(winding, 3, 3));
    EXPECT_TRUE(PtInRegion(alternate, 1, 1));
    // A fill mode other than the two defined ones gives no region.
    EXPECT_EQ(CreatePolygonRgn(points, 10, 7), nullptr);
    DeleteObject(alternate);
    DeleteObject(winding);
}

TEST(Region, FrameRgnPaintsTheInnerBorderInLogicalCoordinates) {
    Surface s(6, 5);
    s.Fill(RGB(255, 255, 255));
    // Logical x 0 lands on device column 1, so column 0 must stay white if the frame honours the
    // viewport origin.
    SetViewportOrgEx(s.dc(), 1, 0, nullptr);
    HRGN region = CreateRectRgn(0, 0, 5, 5);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    // Brush width 2 and height 1: the frame is painted inside the region's edge, two columns wide
    // at the sides and one row tall at top and bottom.
    FrameRgn(s.dc(), region, black, 2, 1);
    // Row ".##.##": device columns 1-2 and 4-5 are the side borders, and column 3 is the unpainted
    // inside.
    EXPECT_EQ(s.Picture(RGB(0, 0, 0)), Rows({".#####", ".##.##", ".##.##", ".##.##", ".#####"}));
    DeleteObject(region);
    DeleteObject(black);
}

}  // namespace
}  // namespace parch

namespace parch {
namespace {

// Equal areas must give equal lists (the window system compares regions with ==), whichever
// way a combination is worked out: areas apart, one inside the other, empty ones, shared bands.
TEST(Region, CombinationsComeOutInTheOneBandedFormOfTheirArea) {
    // A separate seed, so this test's cases do not depend on the earlier test.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coordinate(0, 24);
    // Zero to three rectangles, so empty operands also occur.
    std::uniform_int_distribution<int> count(0, 3);
    auto randomRegion = [&] {
        std::vector<RECT> rects;
        for (int i = count(random); i > 0; --i)
            rects.push_back(RECT{coordinate(random), coordinate(random), coordinate(random), coordinate(random)});
        return RegionRects::FromRects(rects);
    };
    // Builds the reference from one-pixel spans of the boolean rule over -1..25. Comparing with
    // `==` therefore demands that `Combine` produce the very rectangle list `FromSpans` makes for
    // that area, not just the same point set.
    auto canonical = [](const RegionRects& a, const RegionRects& b, int op) {
        std::vector<Span> spans;
        for (int y = -1; y < 26; ++y)
            for (int x = -1; x < 26; ++x)
                if (Expected(op, a.Contains(x, y), b.Contains(x, y))) spans.push_back({y, x, x + 1});
        return RegionRects::FromSpans(spans);
    };
    // Hand-picked layouts: one square inside another in both orders, squares apart in one band,
    // touching, stacked, an empty operand, and an L shape built from two rectangles.
    const std::vector<std::pair<RegionRects, RegionRects>> fixed = {
        {RegionRects(RECT{0, 0, 10, 10}), RegionRects(RECT{2, 2, 5, 5})},  // inside
        {RegionRects(RECT{2, 2, 5, 5}), RegionRects(RECT{0, 0, 10, 10})},
        {RegionRects(RECT{0, 0, 4, 4}), RegionRects(RECT{6, 0, 9, 4})},  // apart, one band
        {RegionRects(RECT{0, 0, 4, 4}), RegionRects(RECT{4, 0, 9, 4})},  // touching
        {RegionRects(RECT{0, 0, 4, 4}), RegionRects(RECT{0, 4, 4, 9})},  // stacked
        {RegionRects(), RegionRects(RECT{1, 1, 3, 3})},
        {RegionRects::FromRects({RECT{0, 0, 3, 10}, RECT{0, 0, 10, 3}}), RegionRects(RECT{0, 0, 3, 10})},
    };
    std::vector<std::pair<RegionRects, RegionRects>> cases = fixed;
    for (int round = 0; round < 200; ++round) cases.emplace_back(randomRegion(), randomRegion());
    // A single rectangle cutting into or out of many bands, as clipping does.
    for (int round = 0; round < 200; ++round) {
        const int x0 = coordinate(random), y0 = coordinate(random);
        // Each clipping rectangle is at least 1 wide and capped at 25. For example, x0 20 with a
        // draw of 24 gives 20 + 12 + 1 = 33, which is capped to 25, so it stays inside the sampled
        // range.
        const int x1 = std::min(x0 + coordinate(random) / 2 + 1, 25),
                  y1 = std::min(y0 + coordinate(random) / 2 + 1, 25);
        cases.emplace_back(randomRegion(), RegionRects(RECT{x0, y0, x1, y1}));
    }
    // Only the four two-operand modes are checked; `RegionRects` is not asked to copy.
    for (const auto& [a, b] : cases)
        for (int op : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF})
            ASSERT_EQ(RegionRects::Combine(a, b, op), canonical(a, b, op)) << "op " << op;
}

TEST(Region, SpansOfARangeOfRowsAreThoseOfEachRowInTurn) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> coordinate(0, 30);
    // Four random rectangles per round, with a row range and column clip that may reach past the
    // region or come out empty when `top >= bottom`.
    for (int round = 0; round < 100; ++round) {
        std::vector<RECT> rects;
        for (int i = 0; i < 4; ++i)
            rects.push_back(RECT{coordinate(random), coordinate(random), coordinate(random), coordinate(random)});
        const RegionRects region = RegionRects::FromRects(rects);
        const int top = coordinate(random) - 2, bottom = coordinate(random) + 2;
        const int x0 = coordinate(random) - 2, x1 = coordinate(random) + 2;
        std::vector<Span> rowByRow, walked;
        // The per-row walk is the reference: spans of each row in turn, clipped to `x0..x1`.
        for (int y = top; y < bottom; ++y)
            region.ForEachClippedSpan(y, x0, x1, [&](int a, int b) { rowByRow.push_back({y, a, b}); });
        // The range walk must give the same spans in the same order, checked element by element
        // below.
        region.ForEachClippedSpanInRows(top, bottom, x0, x1, [&](int y, int a, int b) { walked.push_back({y, a, b}); });
        ASSERT_EQ(walked.size(), rowByRow.size()) << "round " << round;
        for (std::size_t i = 0; i < walked.size(); ++i)
            ASSERT_TRUE(walked[i].y == rowByRow[i].y && walked[i].x0 == rowByRow[i].x0 &&
                        walked[i].x1 == rowByRow[i].x1)
                << "round " << round << " span " << i;
        // Blocks of rows cover the same spans, each once.
        std::vector<std::array<int, 3>> fromBlocks, expected;
        // Blocks carry a row range with one column span; each is expanded to single rows for
        // comparison.
        region.ForEachClippedBlockInRows(top, bottom, x0, x1, [&](int y0, int y1, int a, int b) {
            for (int y = y0; y < y1; ++y) fromBlocks.push_back({y, a, b});
        });
        for (const Span& span : rowByRow) expected.push_back({span.y, span.x0, span.x1});
        // Blocks may come in any order, so they are sorted. `expected` is already in row order,
        // and any duplicate or missing row fails the equality.
        std::sort(fromBlocks.begin(), fromBlocks.end());
        ASSERT_EQ(fromBlocks, expected) << "round " << round;
    }
}

TEST(Region, ErosionBySteppedShiftsMatchesPixelByPixelErosion) {
    std::mt19937 random(9);
    std::uniform_int_distribution<int> coordinate(0, 30);
    for (int round = 0; round < 20; ++round) {
        std::vector<RECT> rects;
        for (int i = 0; i < 5; ++i)
            rects.push_back(RECT{coordinate(random), coordinate(random), coordinate(random), coordinate(random)});
        const RegionRects region = RegionRects::FromRects(rects);
        // Half-widths from none (the region unchanged) up to 12, which removes most shapes built
        // from 0..30 coordinates.
        for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 3}, {2, 5}, {7, 1}, {12, 12}}) {
            const RegionRects eroded = region.ErodedBy(dx, dy);
            for (int y = -1; y < 32; ++y)
                for (int x = -1; x < 32; ++x) {
                    bool inside = true;
                    // Brute-force erosion: a point stays only if every point of the (2dx+1) by
                    // (2dy+1) box around it is in the region. For example, a rectangle spanning x
                    // 0..9 eroded by dx 1 keeps x 1..8.
                    for (int v = -dy; v <= dy && inside; ++v)
                        for (int u = -dx; u <= dx && inside; ++u) inside = region.Contains(x + u, y + v);
                    ASSERT_EQ(eroded.Contains(x, y), inside) << dx << "," << dy << " at " << x << "," << y;
                }
        }
    }
}

}  // namespace
}  // namespace parch
