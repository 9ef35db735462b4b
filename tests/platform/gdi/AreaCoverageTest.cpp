#include "platform/gdi/AreaCoverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace parch {
namespace {

struct Figure {
    std::vector<std::pair<double, double>> points;  // closed back to the first
};

std::vector<std::uint8_t> Cover(int width, int height, const std::vector<Figure>& figures) {
    AreaCoverage area(width, height);
    for (const Figure& figure : figures)
        for (std::size_t i = 0; i < figure.points.size(); ++i) {
            const auto& [x0, y0] = figure.points[i];
            const auto& [x1, y1] = figure.points[(i + 1) % figure.points.size()];
            area.AddLine(x0, y0, x1, y1);
        }
    std::vector<std::uint8_t> values(static_cast<std::size_t>(width * height));
    area.Resolve(values.data(), width);
    return values;
}

Figure Box(double left, double top, double right, double bottom, bool clockwise = true) {
    Figure f{{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
    if (!clockwise) std::swap(f.points[1], f.points[3]);
    return f;
}

struct CoverageCase {
    const char* name;
    std::vector<Figure> figures;
    std::vector<std::uint8_t> expected;  // 3 x 2 pixels
};

// Each pixel holds the share of its area inside the figures, by the non-zero rule.
TEST(AreaCoverage, PixelsHoldTheShareOfTheirAreaInside) {
    const std::vector<CoverageCase> cases = {
        {"a box on quarter pixels", {Box(0.25, 0.5, 2.75, 1.5)}, {96, 128, 96, 96, 128, 96}},
        {"either winding", {Box(0.25, 0.5, 2.75, 1.5, false)}, {96, 128, 96, 96, 128, 96}},
        {"a diagonal halves its pixels",
         {Figure{{{0, 0}, {3, 0}, {3, 2}, {1, 2}, {0, 2}, {0, 2}}}},
         {255, 255, 255, 255, 255, 255}},
        {"a triangle", {Figure{{{0, 0}, {2, 0}, {0, 2}}}}, {255, 128, 0, 128, 0, 0}},
        {"overlapping boxes of one winding count once",
         {Box(0, 0, 2, 2), Box(1, 0, 3, 2)},
         {255, 255, 255, 255, 255, 255}},
        {"a box of opposite winding cuts a hole",
         {Box(0, 0, 3, 2), Box(1, 0, 2, 2, false)},
         {255, 0, 255, 255, 0, 255}},
        {"beyond the box on the left it covers from the edge", {Box(-5, 0, 1.5, 1)}, {255, 128, 0, 0, 0, 0}},
        {"beyond the box on the right and below", {Box(2.5, 1, 9, 9)}, {0, 0, 0, 0, 0, 128}},
    };
    for (const CoverageCase& c : cases) EXPECT_EQ(Cover(3, 2, c.figures), c.expected) << c.name;
}

// A circle of four Bézier arcs covers its area, less the slivers its chords cut off (each at
// most a tenth of a pixel deep), and its edge pixels are shaded by how much of them lies inside.
TEST(AreaCoverage, CurvesCoverTheirArea) {
    const double r = 9.5, cx = 12, cy = 12, k = 0.5522847498 * r;
    AreaCoverage area(24, 24);
    area.AddCubic(cx + r, cy, cx + r, cy + k, cx + k, cy + r, cx, cy + r);
    area.AddCubic(cx, cy + r, cx - k, cy + r, cx - r, cy + k, cx - r, cy);
    area.AddCubic(cx - r, cy, cx - r, cy - k, cx - k, cy - r, cx, cy - r);
    area.AddCubic(cx, cy - r, cx + k, cy - r, cx + r, cy - k, cx + r, cy);
    std::vector<std::uint8_t> values(24 * 24);
    area.Resolve(values.data(), 24);
    double covered = 0;
    for (std::uint8_t v : values) covered += v / 255.0;
    EXPECT_LT(covered, M_PI * r * r);
    EXPECT_GT(covered, M_PI * r * r - 0.1 * 2 * M_PI * r);
    EXPECT_EQ(values[12 * 24 + 12], 255);
    EXPECT_EQ(values[0], 0);
    // The pixel the circle's rightmost point touches is half inside at most.
    EXPECT_GT(values[12 * 24 + 21], 0);
    EXPECT_LT(values[12 * 24 + 21], 160);
}

TEST(AreaCoverage, DegenerateInputDrawsNothing) {
    AreaCoverage area(4, 4);
    area.AddLine(NAN, 0, 2, 3);
    area.AddLine(0, 1, 3, 1);
    area.AddCubic(0, 0, INFINITY, 0, 1, 1, 0, 0);
    std::vector<std::uint8_t> values(16, 7);
    area.Resolve(values.data(), 4);
    for (std::uint8_t v : values) EXPECT_EQ(v, 0);
    AreaCoverage empty(0, 0);
    empty.AddLine(0, 0, 1, 1);
    empty.Resolve(values.data(), 0);
}

}  // namespace
}  // namespace parch
