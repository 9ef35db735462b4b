#include <gtest/gtest.h>

#include <vector>

#include "platform/win/ProcedureEntries.h"
#include "skin/engine/sGradient.h"

namespace parch {
namespace {

constexpr std::uint32_t kUntouched = 0x12345678;

// A pf32bit bitmap filled with a marker value, read back as B, G, R, A words.
struct GradientCanvas {
    explicit GradientCanvas(int width, int height) : bitmap(width, height, pf32bit) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) Set(x, y, kUntouched);
    }
    std::uint32_t At(int x, int y) { return reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(y))[x]; }
    void Set(int x, int y, std::uint32_t v) { reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(y))[x] = v; }
    TBitmap bitmap;
};

// Framework colour (red low) to the pixel word (blue low), opaque.
std::uint32_t Pixel(std::uint32_t colour) {
    return 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

TsGradArray Stops(const char* text) {
    TsGradArray stops;
    ParseGradientData(text, stops);
    return stops;
}

// Every stop keeps all five of its fields; empty fields do not count, the percent is clamped,
// colours below 0 are 0 and an incomplete last group is dropped.
TEST(GradientPainting, StopsKeepTheirFiveFields) {
    const TsGradArray stops = Stops("1;2;150;1;7;;-5;3;-1;2;9;4;5");
    ASSERT_EQ(stops.size(), 2u);
    struct Expected {
        std::uint32_t color1, color2;
        int percent, mode, fifth;
    } expected[] = {{1, 2, 100, 1, 7}, {0, 3, 0, 2, 9}};
    for (size_t i = 0; i < stops.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stops[i].Color1, expected[i].color1);
        EXPECT_EQ(stops[i].Color2, expected[i].color2);
        EXPECT_EQ(stops[i].Percent, expected[i].percent);
        EXPECT_EQ(stops[i].Mode, expected[i].mode);
        EXPECT_EQ(stops[i].Reserved, expected[i].fifth);
    }
}

TEST(GradientPainting, DownwardStopsShareTheirBoundaryRow) {
    GradientCanvas canvas(4, 100);
    // red 0 -> 200 over the first half, then blue 100 -> 100 to the bottom
    PaintMultiGradient(canvas.bitmap, RECT{0, 0, 4, 100}, Stops("0;200;50;0;0;6553600;6553600;50;0;0"), 0);
    EXPECT_EQ(canvas.At(0, 0), Pixel(0));
    EXPECT_EQ(canvas.At(3, 49), Pixel(196));
    EXPECT_EQ(canvas.At(0, 50), Pixel(6553600));  // the second stop's first row overwrites
    EXPECT_EQ(canvas.At(2, 99), Pixel(6553600));
}

TEST(GradientPainting, EmptyFirstStopAndLastStopReachingTheEdge) {
    GradientCanvas canvas(3, 10);
    PaintMultiGradient(canvas.bitmap, RECT{0, 0, 3, 10}, Stops("255;255;0;0;0;65280;65280;1;0;0"), 0);
    EXPECT_EQ(canvas.At(0, 0), Pixel(65280));
    EXPECT_EQ(canvas.At(0, 9), Pixel(65280));
}

TEST(GradientPainting, RightwardStopsFillEveryRow) {
    GradientCanvas canvas(11, 3);
    PaintMultiGradient(canvas.bitmap, RECT{0, 0, 11, 3}, Stops("0;100;100;1;0"), 0);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(canvas.At(0, y), Pixel(0));
        EXPECT_EQ(canvas.At(5, y), Pixel(50));
        EXPECT_EQ(canvas.At(10, y), Pixel(100));
    }
}

TEST(GradientPainting, TrianglesFromTheCentre) {
    RegisterWindowSystemProcedures();  // what the program does at start
    GradientCanvas canvas(40, 40);
    PaintMultiGradient(canvas.bitmap, RECT{0, 0, 40, 40}, Stops("255;0;0;2;0;16711680;0;0;2;0"), 0);
    // Pixels are sampled at their centres, so the corner pixel is close to, not at, its vertex.
    auto red = [&](int x, int y) { return (canvas.At(x, y) >> 16) & 0xFF; };
    auto blue = [&](int x, int y) { return canvas.At(x, y) & 0xFF; };
    EXPECT_GE(red(0, 0), 240u);
    EXPECT_LE(blue(0, 0), 16u);
    for (auto [x, y] : {std::pair{20, 20}, std::pair{30, 20}, std::pair{20, 34}, std::pair{39, 39}}) {
        SCOPED_TRACE(::testing::Message() << x << "," << y);
        EXPECT_GE(blue(x, y), 240u);
        EXPECT_LE(red(x, y), 16u);
    }
}

TEST(GradientPainting, RectanglesAreClipped) {
    GradientCanvas canvas(5, 5);
    PaintMultiGradient(canvas.bitmap, RECT{10, 10, 20, 20}, Stops("255;255;100;0;0"), 0);
    EXPECT_EQ(canvas.At(4, 4), kUntouched);
    PaintMultiGradient(canvas.bitmap, RECT{-5, 3, 50, 50}, Stops("255;255;100;0;0"), 0);
    EXPECT_EQ(canvas.At(0, 2), kUntouched);
    EXPECT_EQ(canvas.At(0, 3), Pixel(255));
    EXPECT_EQ(canvas.At(4, 4), Pixel(255));
}

TEST(GradientPainting, TexturedGradientTilesAndMixes) {
    GradientCanvas texture(3, 3);  // tile 2 x 2 (one less than the distance to the edge)
    texture.Set(0, 0, 0xFF0000FF);
    texture.Set(1, 0, 0xFF000000);
    texture.Set(0, 1, 0xFF000000);
    texture.Set(1, 1, 0xFF000000);
    GradientCanvas canvas(4, 4);
    PaintMultiGradientTextured(canvas.bitmap, RECT{0, 0, 4, 4}, Stops("0;0;100;1;0"), 256, RECT{0, 0, 0, 0},
                               texture.bitmap);
    EXPECT_EQ(canvas.At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(canvas.At(2, 2), 0xFF0000FFu);
    EXPECT_EQ(canvas.At(1, 0), 0xFF000000u);
    EXPECT_EQ(canvas.At(3, 3), kUntouched);  // rightward: the last row keeps what it held
}

// Rightward over a texture: the gradient row mixed with the texture rows of one block of K rows
// (K one less than the tile height, at most the rectangle's height less one), and that block
// repeated down to the last row but one.
TEST(GradientPainting, TexturedRightwardRepeatsABlockOfRows) {
    const std::uint32_t shades[] = {0xFF000010u, 0xFF000020u, 0xFF000030u, 0xFF000040u, 0xFF000050u};
    GradientCanvas texture(2, 5);  // tile 1 x 4: rows A, B, C, D
    for (int y = 0; y < 5; ++y) texture.Set(0, y, shades[y]);
    const std::uint32_t A = shades[0], B = shades[1], C = shades[2], D = shades[3];
    struct Case {
        int top, bottom;
        std::vector<std::uint32_t> rows;  // from row 0 of the canvas
    };
    const Case cases[] = {
        {0, 10, {A, B, C, A, B, C, A, B, C, kUntouched}},
        {0, 4, {A, B, C, D}},  // the first block reaches the last row
        {0, 3, {A, B, C}},     // a rectangle lower than the tile shortens the block
        {1, 8, {kUntouched, B, C, D, B, C, D, kUntouched}},  // texture rows follow the bitmap's rows
        {0, 1, {A}},
    };
    for (const Case& c : cases) {
        GradientCanvas canvas(3, static_cast<int>(c.rows.size()));
        PaintMultiGradientTextured(canvas.bitmap, RECT{0, c.top, 3, c.bottom}, Stops("0;0;100;1;0"), 256,
                                   RECT{0, 0, 0, 0}, texture.bitmap);
        for (int y = 0; y < static_cast<int>(c.rows.size()); ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(canvas.At(x, y), c.rows[static_cast<size_t>(y)])
                    << "rows " << c.top << ".." << c.bottom << " at " << x << "," << y;
    }
}

// Columns no stop reaches keep what they held (a one-column rectangle has no stop of any width).
TEST(GradientPainting, RightwardColumnsNoStopPaintsKeepTheirPixels) {
    GradientCanvas canvas(1, 3);
    PaintMultiGradient(canvas.bitmap, RECT{0, 0, 1, 3}, Stops("255;255;100;1;0"), 0);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(canvas.At(0, y), kUntouched) << y;
}

// Tiles without width paint nothing; tiles one row high end and cover every row (rightward: but
// the last).
TEST(GradientPainting, DegenerateTilesAreSafe) {
    GradientCanvas narrow(1, 5);
    GradientCanvas canvas(4, 6);
    PaintMultiGradientTextured(canvas.bitmap, RECT{0, 0, 4, 6}, Stops("0;0;100;1;0"), 128, RECT{0, 0, 0, 0},
                               narrow.bitmap);
    EXPECT_EQ(canvas.At(0, 0), kUntouched);
    GradientCanvas flat(5, 2);
    PaintMultiGradientTextured(canvas.bitmap, RECT{0, 0, 4, 6}, Stops("0;0;100;1;0"), 0, RECT{0, 0, 0, 0}, flat.bitmap);
    for (int y = 0; y < 5; ++y) EXPECT_EQ(canvas.At(3, y), 0xFF000000u) << y;
    EXPECT_EQ(canvas.At(3, 5), kUntouched);
    PaintMultiGradientTextured(canvas.bitmap, RECT{0, 0, 4, 6}, Stops("0;0;100;0;0"), 0, RECT{0, 0, 0, 0}, flat.bitmap);
    EXPECT_EQ(canvas.At(0, 5), 0xFF000000u);
}

// Long rows: every texture byte against the formula, with the tile restarting mid-row and the
// rectangle starting off the tile's first column.
TEST(GradientPainting, TexturedMixMatchesTheFormulaForEveryByte) {
    GradientCanvas texture(258, 2);  // tile 257 x 1
    for (int x = 0; x < 258; ++x) texture.Set(x, 0, 0xFF000000u | static_cast<std::uint32_t>(x & 0xFF) * 0x010101u);
    for (int blend : {0, 1, 77, 128, 255, 256}) {
        GradientCanvas canvas(600, 2);
        PaintMultiGradientTextured(canvas.bitmap, RECT{3, 0, 600, 2}, Stops("8421504;8421504;100;0;0"), blend,
                                   RECT{0, 0, 0, 0}, texture.bitmap);
        for (int y = 0; y < 2; ++y)
            for (int x = 3; x < 600; ++x) {
                const std::uint32_t t = static_cast<std::uint32_t>((x % 257) & 0xFF);
                const std::uint32_t channel =
                    (0x80u * static_cast<std::uint32_t>(256 - blend) + t * static_cast<std::uint32_t>(blend)) >> 8;
                ASSERT_EQ(canvas.At(x, y), 0xFF000000u | channel * 0x010101u) << x << " " << y << " blend " << blend;
            }
    }
}

}  // namespace
}  // namespace parch
