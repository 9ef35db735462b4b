#include "platform/gdi/AntiAliasedGraphics.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GdiTestSupport.h"
#include "LittleMemory.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/BmpFile.h"
#include "platform/gdi/PixelView.h"
#include "platform/gdi/PngFile.h"

namespace parch {
namespace {

using test::Rows;
using test::Surface;

constexpr std::uint32_t kAaTestRed = 0xFFFF0000;
constexpr std::uint32_t kAaTestBlack = 0xFF000000;

AaPath AaTestRectangle(double left, double top, double right, double bottom, AaFillMode mode = AaFillMode::Alternate) {
    AaPath path(mode);
    path.AddLine({left, top}, {right, top});
    path.AddLine({right, top}, {right, bottom});
    path.AddLine({right, bottom}, {left, bottom});
    path.CloseFigure();
    return path;
}

AaPath AaTestLine(double x1, double y1, double x2, double y2) {
    AaPath path;
    path.AddLine({x1, y1}, {x2, y2});
    return path;
}

std::unique_ptr<AntiAliasedGraphics> AaTestGraphics(const Surface& surface) {
    auto graphics = AntiAliasedGraphics::FromDC(surface.dc());
    EXPECT_NE(graphics, nullptr);
    return graphics;
}

// A BMP file of straight ARGB pixels (row-major, top row first), 24 bits per pixel.
std::vector<BYTE> AaTestBmp(int width, int height, const std::vector<std::uint32_t>& pixels) {
    std::unique_ptr<GdiBitmap> bitmap = GdiBitmap::Create(width, height, 24, false, true);
    const PixelView view = PixelView::Of(*bitmap);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            view.WriteValue(x, y, pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF);
    return EncodeBmp(*bitmap);
}

std::unique_ptr<AaImage> AaTestImage(const std::vector<BYTE>& file) {
    std::string error;
    auto image = AaImage::Decode(file.data(), file.size(), error);
    EXPECT_NE(image, nullptr) << error;
    return image;
}

// Red, green / blue, yellow quarters.
std::unique_ptr<AaImage> AaTestQuarters() {
    return AaTestImage(AaTestBmp(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00}));
}

const std::vector<std::pair<COLORREF, char>> kAaTestLegend = {{RGB(255, 0, 0), 'R'},     {RGB(0, 255, 0), 'G'},
                                                              {RGB(0, 0, 255), 'B'},     {RGB(255, 255, 0), 'Y'},
                                                              {RGB(255, 255, 255), '.'}, {RGB(0, 0, 0), '#'}};

TEST(AntiAliasedGraphics, FillsFollowTheFillMode) {
    struct Case {
        AaFillMode mode;
        const char* middleRow;
    };
    // Two squares, the inner one drawn in the same direction as the outer.
    for (const Case& c : {Case{AaFillMode::Alternate, "#..#"}, Case{AaFillMode::Winding, "####"}}) {
        Surface s(4, 4);
        s.Fill(test::kWhite);
        AaPath path(c.mode);
        path.AddLine({0, 0}, {4, 0});
        path.AddLine({4, 0}, {4, 4});
        path.AddLine({4, 4}, {0, 4});
        path.CloseFigure();
        path.AddLine({1, 1}, {3, 1});
        path.AddLine({3, 1}, {3, 3});
        path.AddLine({3, 3}, {1, 3});
        path.CloseFigure();
        ASSERT_TRUE(AaTestGraphics(s)->FillPath(path, kAaTestBlack));
        EXPECT_EQ(s.Picture(test::kBlack), Rows({"####", c.middleRow, c.middleRow, "####"}));
    }
}

TEST(AntiAliasedGraphics, PixelAlignedFillCoversWholePixelsAndBlendsAlpha) {
    Surface s(6, 4);
    s.Fill(test::kWhite);
    auto g = AaTestGraphics(s);
    ASSERT_TRUE(g->FillPath(AaTestRectangle(1, 1, 3, 3), kAaTestRed));
    ASSERT_TRUE(g->FillPath(AaTestRectangle(4, 1, 5, 2), 0x80000000));
    EXPECT_EQ(s.Picture(test::kRed), Rows({"......", ".##...", ".##...", "......"}));
    EXPECT_EQ(s.Color(4, 1), RGB(127, 127, 127));
}

TEST(AntiAliasedGraphics, CapsExtendOpenLinesByHalfTheWidth) {
    struct Case {
        AaLineCap cap;
        const char* row;
    };
    for (const Case& c : {Case{AaLineCap::Flat, "..####.."}, Case{AaLineCap::Square, ".######."}}) {
        Surface s(8, 4);
        s.Fill(test::kWhite);
        AaPen pen;
        pen.width = 2;
        pen.cap = c.cap;
        ASSERT_TRUE(AaTestGraphics(s)->DrawPath(AaTestLine(2, 2, 6, 2), pen));
        EXPECT_EQ(s.Picture(test::kBlack), Rows({"........", c.row, c.row, "........"})) << static_cast<int>(c.cap);
    }
    // A round cap covers part of the pixels beyond the ends.
    Surface s(8, 4);
    s.Fill(test::kWhite);
    AaPen pen;
    pen.width = 2;
    pen.cap = AaLineCap::Round;
    ASSERT_TRUE(AaTestGraphics(s)->DrawPath(AaTestLine(2, 2, 6, 2), pen));
    EXPECT_NE(s.Color(1, 1), test::kWhite);
    EXPECT_NE(s.Color(1, 1), test::kBlack);
    EXPECT_EQ(s.Color(0, 1), test::kWhite);
}

TEST(AntiAliasedGraphics, DashesAreMultiplesOfTheWidthAndTheOffsetShiftsThem) {
    struct Case {
        double offset;
        const char* row;
    };
    for (const Case& c : {Case{0, "##..##..##..##.."}, Case{0.5, "#..##..##..##..#"}, Case{1, "..##..##..##..##"}}) {
        Surface s(16, 3);
        s.Fill(test::kWhite);
        AaPen pen;
        pen.width = 2;
        pen.dashes = {1, 1};
        pen.dashOffset = c.offset;
        ASSERT_TRUE(AaTestGraphics(s)->DrawPath(AaTestLine(0, 1, 16, 1), pen));
        EXPECT_EQ(s.Picture(test::kBlack), Rows({c.row, c.row, "................"})) << c.offset;
    }
}

TEST(AntiAliasedGraphics, UndrawableDashPatternsDrawSolidAndLaterDrawingStillWorks) {
    for (const std::vector<double>& dashes :
         std::vector<std::vector<double>>{{-1, 2}, {0, 0}, {2, std::nan("")}, {1e-6, 1e-6}}) {
        Surface s(8, 4);
        s.Fill(test::kWhite);
        auto g = AaTestGraphics(s);
        AaPen pen;
        pen.width = 2;
        pen.dashes = dashes;
        ASSERT_TRUE(g->DrawPath(AaTestLine(0, 1, 8, 1), pen));
        ASSERT_TRUE(g->FillPath(AaTestRectangle(0, 3, 8, 4), kAaTestRed));
        EXPECT_EQ(s.Picture({{test::kBlack, '#'}, {test::kRed, 'R'}, {test::kWhite, '.'}}),
                  Rows({"########", "########", "........", "RRRRRRRR"}));
    }
}

// Pens of a pixel or thinner draw one whole pixel, as other readers draw hairlines: a line on a
// pixel edge used to spread over two pixels at half strength, and a thinner pen's line to fade
// to a trace. The ends are whole pixels too; a wider pen keeps its edges.
TEST(AntiAliasedGraphics, PensOfAPixelOrThinnerDrawOneWholePixel) {
    const std::string hairline = Rows({"..#..", "..#..", "..#..", "....."});
    const struct {
        double width;
        double x;
        std::string picture;
    } cases[] = {
        {0, 2, hairline},
        {0.1, 2, hairline},
        {1, 2, hairline},
        {0.5, 2.7, hairline},
        {2, 2, Rows({".##..", ".##..", ".....", "....."})},
    };
    for (const auto& c : cases) {
        Surface s(5, 4);
        s.Fill(test::kWhite);
        AaPen pen;
        pen.width = c.width;
        ASSERT_TRUE(AaTestGraphics(s)->DrawPath(AaTestLine(c.x, 0, c.x, 2), pen));
        EXPECT_EQ(s.Picture(test::kBlack), c.picture) << c.width;
    }
}

// Dashed lines of a pixel or thinner keep gaps of a pixel: the whole-pixel line's squared ends
// once went on every dash, and closed them. Each dash covers whole pixels where the pattern puts
// it along the line, around a rectangle's corners too.
TEST(AntiAliasedGraphics, ThinDashedLinesKeepGapsOfAPixel) {
    const struct {
        double width;
        std::vector<double> dashes;
        double y;
        const char* row;
    } lines[] = {
        {1, {1, 1}, 1.5, "#.#.#.#.#.#."},  {1, {2, 1}, 1.5, "##.##.##.##."}, {0.5, {2, 2}, 1.5, "#.#.#.#.#.#."},
        {1, {3, 3}, 1.5, "###...###..."},  {1, {1, 1}, 1, "#.#.#.#.#.#."},   {0, {1, 1}, 1.5, "#.#.#.#.#.#."},
    };
    for (const auto& c : lines) {
        Surface s(12, 3);
        s.Fill(test::kWhite);
        AaPen pen;
        pen.width = c.width;
        pen.dashes = c.dashes;
        ASSERT_TRUE(AaTestGraphics(s)->DrawPath(AaTestLine(0, c.y, 12, c.y), pen));
        EXPECT_EQ(s.Picture(kAaTestLegend), Rows({"............", c.row, "............"}))
            << c.width << " " << c.dashes[0] << " " << c.y;
    }
    Surface s(8, 7);
    s.Fill(test::kWhite);
    AaPen pen;
    pen.dashes = {1, 1};
    ASSERT_TRUE(AaTestGraphics(s)->DrawPath(AaTestRectangle(1, 1, 7, 6), pen));
    EXPECT_EQ(s.Picture(kAaTestLegend),
              Rows({"........", ".#.#.#.#", ".#......", ".......#", ".#......", ".......#", ".#.#.#.."}));
}

// A pen drawn through a map that stretches one way only: lines across that way are wider, and
// dashes along it longer, as the map makes them.
TEST(AntiAliasedGraphics, APenStretchedOneWayDrawsLinesAcrossThatWayWider) {
    Surface s(24, 20);
    s.Fill(test::kWhite);
    auto g = AaTestGraphics(s);
    AaPen pen;
    pen.width = 2;
    pen.transform[0] = 4;  // {4, 0, 0, 1}: four times as wide across upright lines
    ASSERT_TRUE(g->DrawPath(AaTestLine(10, 1, 10, 9), pen));
    ASSERT_TRUE(g->DrawPath(AaTestLine(2, 14, 22, 14), pen));
    const auto inkAcross = [&](int x1, int x2, int y1, int y2) {
        int ink = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) ink += s.Color(x, y) == test::kBlack;
        return ink;
    };
    EXPECT_EQ(inkAcross(0, 24, 5, 6), 8);  // the upright line: columns 6 to 13
    EXPECT_EQ(s.Color(6, 5), test::kBlack);
    EXPECT_EQ(s.Color(13, 5), test::kBlack);
    EXPECT_EQ(inkAcross(12, 13, 10, 20), 2);  // the level line: rows 13 and 14

    Surface dashed(16, 3);
    dashed.Fill(test::kWhite);
    AaPen dashes;
    dashes.dashes = {1, 1};
    dashes.transform[0] = 4;
    ASSERT_TRUE(AaTestGraphics(dashed)->DrawPath(AaTestLine(0, 1.5, 16, 1.5), dashes));
    EXPECT_EQ(dashed.Picture(kAaTestLegend), Rows({"................", "####....####....", "................"}));
}

// Only upright and level lines move onto whole pixels: a curve or a slanted line drawn with a
// one-pixel pen keeps its place, as the peers draw it (moved onto pixel centres, a circle about
// a pixel corner shifted half a pixel right and down), and a thinner pen keeps its lighter ink.
TEST(AntiAliasedGraphics, ThinCurvesAndSlantedLinesKeepTheirPlaces) {
    const double k = 0.5523 * 6;  // a circle of radius 6 about (10, 10) in four curves
    AaPath circle;
    circle.AddBezier({16, 10}, {16, 10 + k}, {10 + k, 16}, {10, 16});
    circle.AddBezier({10, 16}, {10 - k, 16}, {4, 10 + k}, {4, 10});
    circle.AddBezier({4, 10}, {4, 10 - k}, {10 - k, 4}, {10, 4});
    circle.AddBezier({10, 4}, {10 + k, 4}, {16, 10 - k}, {16, 10});
    AaPath cross;
    cross.AddLine({4, 4}, {16, 16});
    cross.StartFigure();
    cross.AddLine({4, 16}, {16, 4});
    for (const AaPath* path : {&circle, &cross}) {
        Surface s(20, 20);
        s.Fill(test::kWhite);
        AaPen pen;
        pen.width = 1;
        ASSERT_TRUE(AaTestGraphics(s)->DrawPath(*path, pen));
        double ink = 0, sumX = 0, sumY = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const double darkness = 255 - GetRValue(s.Color(x, y));
                ink += darkness;
                sumX += darkness * (x + 0.5);
                sumY += darkness * (y + 0.5);
            }
        ASSERT_GT(ink, 0);
        EXPECT_NEAR(sumX / ink, 10, 0.1) << (path == &circle ? "circle" : "cross");
        EXPECT_NEAR(sumY / ink, 10, 0.1) << (path == &circle ? "circle" : "cross");

        // A quarter-pixel pen lays about a quarter of the ink.
        Surface thin(20, 20);
        thin.Fill(test::kWhite);
        pen.width = 0.25;
        ASSERT_TRUE(AaTestGraphics(thin)->DrawPath(*path, pen));
        double thinInk = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) thinInk += 255 - GetRValue(thin.Color(x, y));
        EXPECT_NEAR(thinInk / ink, 0.25, 0.06) << (path == &circle ? "circle" : "cross");
    }
}

TEST(AntiAliasedGraphics, FarAwayCoordinatesDoNotWrapAround) {
    Surface s(8, 4);
    s.Fill(test::kWhite);
    auto g = AaTestGraphics(s);
    ASSERT_TRUE(g->FillPath(AaTestRectangle(-1e12, 1, 1e12, 2), kAaTestBlack));
    ASSERT_TRUE(g->FillPath(AaTestRectangle(-1, 3, 9e6, 4), kAaTestBlack));
    AaPen pen;  // a hairline: its end pixel, the one at x = 1, is drawn whole
    ASSERT_TRUE(g->DrawPath(AaTestLine(std::nan(""), 0.5, 1, 0.5), pen));
    EXPECT_EQ(s.Picture(test::kBlack), Rows({"##......", "########", "........", "########"}));
}

TEST(AntiAliasedGraphics, ClipsIntersectAndSavedClipsComeBack) {
    Surface s(6, 3);
    s.Fill(test::kWhite);
    auto g = AaTestGraphics(s);
    g->IntersectClip(AaTestRectangle(0, 0, 4, 3));
    const AaClip saved = g->Clip();
    g->IntersectClip(AaTestRectangle(2, 0, 6, 3));
    ASSERT_TRUE(g->FillPath(AaTestRectangle(0, 0, 6, 1), kAaTestBlack));
    g->SetClip(saved);
    ASSERT_TRUE(g->FillPath(AaTestRectangle(0, 1, 6, 2), kAaTestBlack));
    g->ResetClip();
    ASSERT_TRUE(g->FillPath(AaTestRectangle(0, 2, 6, 3), kAaTestBlack));
    EXPECT_EQ(s.Picture(test::kBlack), Rows({"..##..", "####..", "######"}));
    // Drawing wholly outside the clip draws nothing.
    g->IntersectClip(AaTestRectangle(0, 0, 1, 1));
    EXPECT_FALSE(g->FillPath(AaTestRectangle(3, 0, 6, 3), kAaTestRed));
}

// A clip cut between drawings under an earlier clip holds for the drawings after it, fills,
// lines and glyph coverages alike, and a clip set back afterwards lets them out again.
TEST(AntiAliasedGraphics, ClipsCutBetweenDrawingsHoldForTheNextOnes) {
    Surface s(6, 4);
    s.Fill(test::kWhite);
    auto g = AaTestGraphics(s);
    g->IntersectClip(AaTestRectangle(0, 0, 6, 4));
    const AaClip whole = g->Clip();
    ASSERT_TRUE(g->FillPath(AaTestRectangle(0, 0, 1, 4), kAaTestBlack));
    // The first and last rows: a clip whose box is the whole surface.
    AaPath rows = AaTestRectangle(0, 0, 6, 1);
    rows.StartFigure();
    rows.AddLine({0, 3}, {6, 3});
    rows.AddLine({6, 3}, {6, 4});
    rows.AddLine({6, 4}, {0, 4});
    rows.CloseFigure();
    g->IntersectClip(rows);
    ASSERT_TRUE(g->FillPath(AaTestRectangle(1, 0, 2, 4), kAaTestBlack));
    AaPen pen;
    ASSERT_TRUE(g->DrawPath(AaTestLine(2.5, 0, 2.5, 4), pen));
    AaCoverage column;
    ASSERT_TRUE(g->CoverageOf(AaTestRectangle(3, 0, 4, 4), 16, column));
    ASSERT_TRUE(g->FillCoverages({{&column, 0, 0}}, kAaTestBlack));
    g->SetClip(whole);
    ASSERT_TRUE(g->FillPath(AaTestRectangle(5, 0, 6, 4), kAaTestBlack));
    EXPECT_EQ(s.Picture(test::kBlack), Rows({"####.#", "#....#", "#....#", "####.#"}));
}

// A clip keeps the smoothing it was cut with, whatever the smoothing of the drawing it clips,
// and fills, lines and images clip alike.
TEST(AntiAliasedGraphics, ClipEdgesKeepTheSmoothingTheyWereCutWith) {
    AaPath diagonal;
    diagonal.AddLine({0, 0}, {8, 0});
    diagonal.AddLine({8, 0}, {0, 7});
    diagonal.CloseFigure();
    AaPen wide;
    wide.width = 12;
    wide.argb = kAaTestBlack;
    const auto quarters = AaTestQuarters();
    for (const AaSmoothingMode clipMode : {AaSmoothingMode::None, AaSmoothingMode::AntiAlias}) {
        for (int drawing = 0; drawing < 3; ++drawing) {
            Surface s(8, 8);
            s.Fill(test::kWhite);
            auto g = AaTestGraphics(s);
            g->SetSmoothingMode(clipMode);
            g->IntersectClip(diagonal);
            g->SetSmoothingMode(clipMode == AaSmoothingMode::None ? AaSmoothingMode::AntiAlias : AaSmoothingMode::None);
            g->SetInterpolationMode(AaInterpolationMode::NearestNeighbor);
            const bool drawn = drawing == 0   ? g->FillPath(AaTestRectangle(0, 0, 8, 8), kAaTestBlack)
                               : drawing == 1 ? g->DrawPath(AaTestLine(4, -2, 4, 10), wide)
                                              : g->DrawImage(*quarters, {0, 0}, {8, 0}, {0, 8});
            ASSERT_TRUE(drawn) << "drawing " << drawing;
            int partial = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const COLORREF c = s.Color(x, y);
                    const bool pure = c == test::kWhite || c == test::kBlack || c == RGB(255, 0, 0) ||
                                      c == RGB(0, 255, 0) || c == RGB(0, 0, 255) || c == RGB(255, 255, 0);
                    partial += !pure;
                }
            if (clipMode == AaSmoothingMode::None)
                EXPECT_EQ(partial, 0) << "drawing " << drawing;
            else
                EXPECT_GT(partial, 0) << "drawing " << drawing;
        }
    }
}

TEST(AntiAliasedGraphics, SmoothingAndPixelOffsetModes) {
    // A diagonal edge: anti-aliased it has in-between shades, without smoothing none.
    auto shades = [](AaSmoothingMode mode) {
        Surface s(8, 8);
        s.Fill(test::kWhite);
        auto g = AaTestGraphics(s);
        g->SetSmoothingMode(mode);
        AaPath triangle;
        triangle.AddLine({0, 0}, {8, 0});
        triangle.AddLine({8, 0}, {0, 7});
        triangle.CloseFigure();
        g->FillPath(triangle, kAaTestBlack);
        int count = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) count += s.Color(x, y) != test::kWhite && s.Color(x, y) != test::kBlack;
        return count;
    };
    EXPECT_GT(shades(AaSmoothingMode::AntiAlias), 0);
    EXPECT_EQ(shades(AaSmoothingMode::None), 0);

    // Without the half-pixel offset, integer coordinates are pixel centres.
    Surface s(4, 3);
    s.Fill(test::kWhite);
    auto g = AaTestGraphics(s);
    g->SetPixelOffsetMode(AaPixelOffsetMode::None);
    g->SetSmoothingMode(AaSmoothingMode::None);
    ASSERT_TRUE(g->FillPath(AaTestRectangle(0.5, 0.5, 2.5, 1.5), kAaTestBlack));
    EXPECT_EQ(s.Picture(test::kBlack), Rows({"....", ".##.", "...."}));
}

TEST(AntiAliasedGraphics, ImagesLandOnThreePoints) {
    struct Case {
        const char* name;
        AaPoint upperLeft, upperRight, lowerLeft;
        const char* picture;
    };
    const Case cases[] = {
        {"upright", {0, 0}, {4, 0}, {0, 4}, "RRGG\nRRGG\nBBYY\nBBYY\n"},
        {"mirrored", {4, 0}, {0, 0}, {4, 4}, "GGRR\nGGRR\nYYBB\nYYBB\n"},
        // A quarter turn clockwise: the upper-left corner lands at the upper right.
        {"rotated", {4, 0}, {4, 4}, {0, 0}, "BBRR\nBBRR\nYYGG\nYYGG\n"},
    };
    auto image = AaTestQuarters();
    for (const Case& c : cases) {
        Surface s(4, 4);
        s.Fill(test::kWhite);
        auto g = AaTestGraphics(s);
        g->SetInterpolationMode(AaInterpolationMode::NearestNeighbor);
        ASSERT_TRUE(g->DrawImage(*image, c.upperLeft, c.upperRight, c.lowerLeft)) << c.name;
        EXPECT_EQ(s.Picture(kAaTestLegend), c.picture) << c.name;
    }
}

TEST(AntiAliasedGraphics, ImageSourceRectangleAndColorKey) {
    auto image = AaTestQuarters();
    Surface s(4, 2);
    s.Fill(test::kWhite);
    auto g = AaTestGraphics(s);
    g->SetInterpolationMode(AaInterpolationMode::NearestNeighbor);
    AaImageDrawing drawing;
    drawing.sourceWidth = 2;
    drawing.sourceHeight = 1;  // the upper row only
    // Green and yellow keyed out: red 0..0, green 0xF0..0xFF, blue 0..0.
    drawing.useColorKey = true;
    drawing.keyLow = 0xFF00F000;
    drawing.keyHigh = 0xFFFFFF00;
    ASSERT_TRUE(g->DrawImage(*image, {0, 0}, {4, 0}, {0, 2}, drawing));
    EXPECT_EQ(s.Picture(kAaTestLegend), Rows({"RR..", "RR.."}));
}

TEST(AntiAliasedGraphics, SmoothedImagesStayInsideTheirParallelogram) {
    auto image = AaTestQuarters();
    Surface s(8, 8);
    s.Fill(test::kBlack);
    auto g = AaTestGraphics(s);
    g->SetInterpolationMode(AaInterpolationMode::Bicubic);
    ASSERT_TRUE(g->DrawImage(*image, {2, 2}, {6, 2}, {2, 6}));
    EXPECT_EQ(s.Color(1, 1), test::kBlack);
    EXPECT_EQ(s.Color(6, 6), test::kBlack);
    // Corners keep their colour: the picture's edges are not faded towards transparency.
    EXPECT_EQ(s.Color(2, 2), test::kRed);
    EXPECT_EQ(s.Color(5, 5), RGB(255, 255, 0));
}

// A 12 x 12 picture of scattered colours, its left half half transparent: every sample differs
// from its neighbours, so a sample taken from the next one shows.
std::vector<std::uint32_t> AaTestSpeckledPixels() {
    std::vector<std::uint32_t> pixels(12 * 12);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        state = state * 1103515245u + 12345u;
        const std::uint32_t alpha = i % 12 < 6 ? 0x80u : 0xFFu;
        pixels[i] = AaPremultiply(alpha << 24 | (state >> 8 & 0xFFFFFF));
    }
    return pixels;
}

// Images are painted in a surface of the area's rows alone, at the target's own coordinates; so
// cairo takes every sample where it took it in a picture of the whole target, where images are
// still painted under a deep pile of clips. Nearest samples of a picture enlarged onto whole
// pixels fall on ties between two samples, where a placement moved by whole pixels could take
// the other one: the two must give the same bytes.
TEST(AntiAliasedGraphics, ImagesPaintTheSameInTheirOwnRowsAsInAPictureOfTheTarget) {
    const std::vector<std::uint32_t> pixels = AaTestSpeckledPixels();
    const std::unique_ptr<AaImage> image = AaImage::OverPixels(pixels.data(), 12, 12);
    ASSERT_NE(image, nullptr);
    const struct {
        const char* name;
        AaPoint upperLeft, upperRight, lowerLeft;
    } placements[] = {
        {"enlarged onto whole pixels", {10, 10}, {60, 10}, {10, 60}},
        {"at fractions of a pixel", {10.3, 20.6}, {57.9, 20.6}, {10.3, 66.1}},
        {"turned", {60, 5}, {95, 40}, {25, 40}},
        {"mirrored and flipped", {70, 80}, {20, 80}, {70, 30}},
        {"over the top edge", {20, -15}, {70, -15}, {20, 35}},
        {"over the bottom and right edges", {90, 70}, {140, 70}, {90, 120}},
        {"reduced", {5, 5}, {12, 5}, {5, 12}},
    };
    const struct {
        const char* name;
        AaPath clip;
    } clips[] = {{"unclipped", AaTestRectangle(0, 0, 120, 90)}, {"clipped", AaTestRectangle(3, 4, 101, 77)}};
    for (const auto& placement : placements)
        for (const auto& clip : clips)
            for (const AaInterpolationMode interpolation :
                 {AaInterpolationMode::NearestNeighbor, AaInterpolationMode::Bilinear, AaInterpolationMode::Bicubic})
                for (const AaSmoothingMode smoothing : {AaSmoothingMode::None, AaSmoothingMode::AntiAlias}) {
                    const auto drawn = [&](std::size_t clipPaths) {
                        auto surface = std::make_unique<Surface>(120, 90, 24);
                        for (int x = 0; x < 120; ++x)
                            for (int y = 0; y < 90; ++y)
                                surface->SetValue(x, y, (x * 7 + y * 3) % 2 ? 0xFFFFFF : 0x404040);
                        auto g = AaTestGraphics(*surface);
                        // The same rectangle cut again and again is the same clip.
                        for (std::size_t i = 0; i < clipPaths; ++i) g->IntersectClip(clip.clip);
                        g->SetInterpolationMode(interpolation);
                        g->SetSmoothingMode(smoothing);
                        EXPECT_TRUE(g->DrawImage(*image, placement.upperLeft, placement.upperRight,
                                                 placement.lowerLeft));
                        return surface;
                    };
                    const auto own = drawn(1);
                    const auto whole = drawn(40);
                    int differing = 0;
                    for (int y = 0; y < 90; ++y)
                        for (int x = 0; x < 120; ++x) differing += own->Value(x, y) != whole->Value(x, y);
                    EXPECT_EQ(differing, 0) << placement.name << ", " << clip.name << ", interpolation "
                                            << static_cast<int>(interpolation) << ", smoothing "
                                            << static_cast<int>(smoothing);
                }
}

// Draws pictures scattered from the top of a 4200 x 4200 bitmap to its bottom with 64 MB of
// address space to spare, less than a picture of the whole bitmap takes (70 MB); exits 0 when
// every one is drawn.
[[noreturn]] void DrawScatteredImagesWithLittleMemoryAndExit(Surface& surface) {
    const std::vector<std::uint32_t> pixels = AaTestSpeckledPixels();
    const std::unique_ptr<AaImage> image = AaImage::OverPixels(pixels.data(), 12, 12);
    auto g = AntiAliasedGraphics::FromDC(surface.dc());
    test::LeaveLittleAddressSpace();
    bool drawn = image && g;
    for (int i = 0; i < 40 && drawn; ++i) {
        const double x = (i * 977) % 4100, y = i * 104.5;
        drawn = g->DrawImage(*image, {x, y}, {x + 60, y}, {x, y + 60});
    }
    std::exit(drawn && surface.Color(30, 30) != test::kWhite ? 0 : 1);
}

// Pictures are drawn in as many rows of memory as they cover, not in a picture of the whole
// bitmap that scattered pictures make resident row by row.
TEST(AntiAliasedGraphics, ScatteredImagesTakeMemoryForTheirOwnRowsOnly) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#endif
    Surface surface(4200, 4200, 24);
    surface.Fill(test::kWhite);
    EXPECT_EXIT(DrawScatteredImagesWithLittleMemoryAndExit(surface), ::testing::ExitedWithCode(0), "");
}

TEST(AntiAliasedGraphics, DrawsOnEveryBitmapDepthAndKeepsUntouchedPixels) {
    for (int bits : {24, 32}) {
        for (bool topDown : {true, false}) {
            Surface s(4, 3, bits, topDown);
            s.Fill(test::kWhite);
            s.SetValue(3, 2, bits == 32 ? 0x7F00FF00 : 0x00FF00);
            auto g = AaTestGraphics(s);
            ASSERT_TRUE(g->FillPath(AaTestRectangle(0, 0, 2, 1), kAaTestRed));
            EXPECT_EQ(s.Picture(kAaTestLegend), Rows({"RR..", "....", "...G"})) << bits << topDown;
            if (bits == 32) {
                EXPECT_EQ(s.Value(3, 2), 0x7F00FF00u);
            }
        }
    }
    // Drawing on the bitmap through the context in between is seen by the next operation.
    Surface s(4, 1);
    s.Fill(test::kWhite);
    auto g = AaTestGraphics(s);
    s.Fill(test::kRed);
    ASSERT_TRUE(g->FillPath(AaTestRectangle(0, 0, 1, 1), 0x00000000));
    EXPECT_EQ(s.Picture(test::kRed), "####\n");
}

TEST(AntiAliasedGraphics, NoGraphicsWithoutALiveContext) {
    HDC dc = CreateCompatibleDC(nullptr);
    DeleteDC(dc);
    EXPECT_EQ(AntiAliasedGraphics::FromDC(dc), nullptr);
    EXPECT_EQ(AntiAliasedGraphics::FromDC(nullptr), nullptr);
}

// A diamond with slanted edges, so that its coverage has every shade.
AaPath AaTestDiamond(double cx, double cy, double r) {
    AaPath path(AaFillMode::Winding);
    path.AddLine({cx, cy - r}, {cx + r, cy});
    path.AddLine({cx + r, cy}, {cx, cy + r});
    path.AddLine({cx, cy + r}, {cx - r, cy});
    path.CloseFigure();
    return path;
}

// A coverage kept and painted moved by whole pixels gives what filling the moved path gives,
// for either pixel offset, and a clip cuts it. The coverage is the exact area, the fill cairo's
// sampling of fifteen sub-rows a pixel: they may part by a few levels on slanted edges. (Where a
// clip cuts a fill, cairo cuts the path itself, which may shade the cut edge apart from a cut
// coverage: only the uncut diamonds, left of x = 24, are compared.)
TEST(AntiAliasedGraphics, CoveragesPaintWhatTheirFillsPaintWhereverTheyAreMoved) {
    constexpr int kLevels = 10;
    for (const AaPixelOffsetMode offset : {AaPixelOffsetMode::Half, AaPixelOffsetMode::None}) {
        Surface filled(40, 30), painted(40, 30);
        filled.Fill(test::kWhite);
        painted.Fill(test::kWhite);
        auto byFill = AaTestGraphics(filled);
        auto byCoverage = AaTestGraphics(painted);
        for (auto* g : {byFill.get(), byCoverage.get()}) {
            g->SetPixelOffsetMode(offset);
            g->IntersectClip(AaTestRectangle(0, 0, 30, 30));
        }
        AaCoverage coverage;
        ASSERT_TRUE(byCoverage->CoverageOf(AaTestDiamond(5.3, 6.7, 4.6), 64, coverage));
        std::vector<AaPlacedCoverage> pieces;
        for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{0, 0}, {9, 3}, {14, 17}, {24, 12}}) {
            ASSERT_TRUE(byFill->FillPath(AaTestDiamond(5.3 + dx, 6.7 + dy, 4.6), 0xFF2040C0));
            pieces.push_back({&coverage, dx, dy});
        }
        ASSERT_TRUE(byCoverage->FillCoverages(pieces, 0xFF2040C0));
        int differing = 0, beyondClip = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const COLORREF a = filled.Color(x, y), b = painted.Color(x, y);
                for (int shift : {0, 8, 16})
                    differing += x < 24 && std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > kLevels;
                // Without the half-pixel offset the clip's edge halves column 30.
                beyondClip += x >= 31 && b != test::kWhite;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(beyondClip, 0);
    }
}

// Coverages are painted together: where they overlap, a translucent colour is laid on once, as
// one fill of both shapes lays it.
TEST(AntiAliasedGraphics, OverlappingCoveragesPaintTheirPixelsOnce) {
    Surface s(8, 2);
    s.Fill(test::kWhite);
    auto g = AaTestGraphics(s);
    AaCoverage square;
    ASSERT_TRUE(g->CoverageOf(AaTestRectangle(0, 0, 4, 2, AaFillMode::Winding), 64, square));
    ASSERT_TRUE(g->FillCoverages({{&square, 0, 0}, {&square, 2, 0}}, 0x80000000));
    EXPECT_EQ(s.Color(1, 0), s.Color(3, 0));
    EXPECT_EQ(s.Color(3, 0), s.Color(5, 0));
    EXPECT_EQ(s.Color(7, 0), test::kWhite);
    EXPECT_NE(s.Color(3, 0), test::kWhite);
}

// Pieces far apart are painted where they meet the bitmap: what is kept for their sum is the
// bitmap's part of their box, not the whole box.
TEST(AntiAliasedGraphics, CoveragesFarApartPaintOnlyWhereTheBitmapIs) {
    Surface s(6, 4);
    s.Fill(test::kWhite);
    auto g = AaTestGraphics(s);
    AaCoverage square;
    ASSERT_TRUE(g->CoverageOf(AaTestRectangle(1, 1, 3, 3, AaFillMode::Winding), 64, square));
    ASSERT_TRUE(
        g->FillCoverages({{&square, -900000, -900000}, {&square, 2, 0}, {&square, 900000, 900000}}, kAaTestBlack));
    EXPECT_EQ(s.Picture(test::kBlack), Rows({"......", "...##.", "...##.", "......"}));
}

TEST(AntiAliasedGraphics, CoveragesAreRefusedWhenTooLargeOrEmpty) {
    Surface s(8, 8);
    auto g = AaTestGraphics(s);
    AaCoverage coverage;
    EXPECT_FALSE(g->CoverageOf(AaTestRectangle(0, 0, 100, 2), 64, coverage));
    EXPECT_FALSE(g->CoverageOf(AaPath(), 64, coverage));
    EXPECT_FALSE(g->FillCoverages({}, kAaTestBlack));
    ASSERT_TRUE(g->CoverageOf(AaTestRectangle(0, 0, 2, 2), 64, coverage));
    // Wholly outside the bitmap: nothing to paint.
    EXPECT_FALSE(g->FillCoverages({{&coverage, 50, 50}}, kAaTestBlack));
}

TEST(AntiAliasedImage, ConvertsBetweenBmpAndPngWithoutLosingPixels) {
    const std::vector<std::uint32_t> pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF123456, 0xFFFFFFFF, 0xFF000000};
    const std::vector<BYTE> bmp = AaTestBmp(3, 2, pixels);
    std::vector<BYTE> png;
    ASSERT_TRUE(ConvertAaImage(bmp.data(), bmp.size(), AaImageFormat::Png, png));
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    std::vector<BYTE> back;
    ASSERT_TRUE(ConvertAaImage(png.data(), png.size(), AaImageFormat::Bmp, back));
    EXPECT_EQ(back[0], 'B');
    auto image = AaTestImage(back);
    ASSERT_EQ(image->Width(), 3);
    ASSERT_EQ(image->Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(image->Pixel(x, y), pixels[static_cast<std::size_t>(y) * 3 + x]);
}

TEST(AntiAliasedImage, MimeTypesAreMatchedExactly) {
    struct Case {
        const char* mime;
        bool known;
        AaImageFormat format;
    };
    for (const Case& c : {Case{"image/bmp", true, AaImageFormat::Bmp}, Case{"image/png", true, AaImageFormat::Png},
                          Case{"image/PNG", false, {}}, Case{"image/tiff", false, {}}, Case{"", false, {}}}) {
        AaImageFormat format{};
        EXPECT_EQ(AaImageFormatOfMimeType(c.mime, format), c.known) << c.mime;
        if (c.known) {
            EXPECT_EQ(format, c.format) << c.mime;
        }
    }
}

TEST(AntiAliasedImage, DamagedOrHugePicturesAreRefused) {
    std::vector<BYTE> huge = AaTestBmp(1, 1, {0xFF000000});
    // Announce 100000 x 100000 pixels in the info header.
    const std::int32_t side = 100000;
    std::memcpy(&huge[18], &side, 4);
    std::memcpy(&huge[22], &side, 4);
    const std::vector<std::vector<BYTE>> inputs = {
        {}, {'B', 'M', 1, 2}, {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0}, huge};
    for (const auto& input : inputs) {
        std::string error;
        EXPECT_EQ(AaImage::Decode(input.data(), input.size(), error), nullptr);
        EXPECT_FALSE(error.empty());
        std::vector<BYTE> out;
        EXPECT_FALSE(ConvertAaImage(input.data(), input.size(), AaImageFormat::Png, out));
    }
}

// A straight ARGB pixel as an ARGB32 surface holds it: each colour scaled by alpha, rounded.
std::uint32_t AaTestPremultiplied(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (scale((argb >> 16) & 0xFF) << 16) | (scale((argb >> 8) & 0xFF) << 8) | scale(argb & 0xFF);
}

// Every PNG of the fuzzing corpus (interlaced, palettes, grey, alpha, damaged, over-sized):
// a picture decodes exactly when the PNG decoder takes it, into the very pixels that decoder
// gives, and the same file cut short anywhere gives no picture rather than rows never written.
TEST(AntiAliasedImage, PngPicturesHoldTheDecodedPixelsAndCutShortOnesAreRefused) {
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PARCH_SOURCE_DIR "/fuzz/corpus/png")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<BYTE> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::string name = entry.path().filename().string();
        DecodedPixels decoded;
        std::string error;
        const bool decodes = DecodePng(file.data(), file.size(), decoded, error) &&
                             decoded.width <= AaImage::kMaxSide && decoded.height <= AaImage::kMaxSide;
        std::unique_ptr<AaImage> image = AaImage::Decode(file.data(), file.size(), error);
        ASSERT_EQ(image != nullptr, decodes) << name << ": " << error;
        if (!image) continue;
        ++pictures;
        ASSERT_EQ(image->Width(), decoded.width) << name;
        ASSERT_EQ(image->Height(), decoded.height) << name;
        cairo_surface_t* surface = image->Surface();
        int mismatches = 0;
        for (int y = 0; y < decoded.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                                     y * cairo_image_surface_get_stride(surface));
            for (int x = 0; x < decoded.width; ++x)
                mismatches +=
                    row[x] != AaTestPremultiplied(decoded.pixels[static_cast<std::size_t>(y) * decoded.width + x]);
        }
        EXPECT_EQ(mismatches, 0) << name;
        for (const std::size_t kept : {file.size() / 4, file.size() / 2, file.size() - 13, file.size() - 1}) {
            error.clear();
            EXPECT_EQ(AaImage::Decode(file.data(), kept, error), nullptr) << name << " cut to " << kept;
            EXPECT_FALSE(error.empty()) << name << " cut to " << kept;
        }
    }
    EXPECT_GE(pictures, 10);
}

}  // namespace
}  // namespace parch
