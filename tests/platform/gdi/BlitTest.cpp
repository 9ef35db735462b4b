/*
 * Tests for the blit functions: BitBlt, StretchBlt, AlphaBlend, TransparentBlt, PatBlt and
 * StretchDIBits. Each test builds small test::Surface bitmaps, writes raw pixel values or colours
 * into them, runs one blit and reads the result back as raw values, colours or a '#'/'.' picture.
 * Some tests compare results with a formula written out here (AreaAverage, Scaled, the 2 x 2 box
 * mean). Others compare two routes through the blitter that must give identical pixels, such as
 * halving directly versus a mirrored general average. Random inputs use fixed seeds, so every run
 * sees the same pixels.
 */
#include <cstring>
#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <random>

#include "GdiTestSupport.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/PensBrushes.h"

namespace parch {
namespace {

using test::Rows;
using test::Surface;

using test::kBlack;
using test::kWhite;

// Each raster operation runs on one pixel with a known source, destination and brush, and the
// result is compared with the same bit logic done on 32-bit values. Only the pattern's top byte is
// zero, so alpha comes out only where the source or destination takes part, and WHITENESS sets
// just the low 24 bits.
TEST(Blit, RasterOperationsCombineSourcePatternAndDestination) {
    const DWORD source = 0x80F0A050, destination = 0x40335577;
    const COLORREF brushColor = RGB(0x0F, 0xF0, 0x3C);  // stored as 0x000FF03C
    // The pattern is the brush colour in pixel byte order, blue lowest. RGB(0x0F, 0xF0, 0x3C) puts
    // red in the low byte, so the two words differ.
    const DWORD pattern = 0x000FF03C;
    const std::vector<std::pair<DWORD, DWORD>> cases = {
        {SRCCOPY, source},
        {SRCINVERT, source ^ destination},
        {SRCAND, source & destination},
        {SRCPAINT, source | destination},
        {NOTSRCCOPY, ~source},
        {SRCERASE, source & ~destination},
        {MERGEPAINT, ~source | destination},
        {DSTINVERT, ~destination},
        {PATCOPY, pattern},
        {PATINVERT, pattern ^ destination},
        {MERGECOPY, pattern & source},
        {BLACKNESS, 0},
        {WHITENESS, 0x00FFFFFF},
    };
    // The one-pixel source is written once and reused for every case; only the target is rebuilt.
    Surface from(1, 1);
    from.SetValue(0, 0, source);
    for (const auto& [rop, expected] : cases) {
        // Each case gets a fresh destination, so an earlier operation cannot leak into the next
        // expectation.
        Surface to(1, 1);
        to.SetValue(0, 0, destination);
        // The pattern comes from the brush selected into the destination context, so each case
        // selects a new solid brush and puts the old one back before deleting its own.
        HBRUSH brush = CreateSolidBrush(brushColor);
        HGDIOBJ old = SelectObject(to.dc(), brush);
        ASSERT_TRUE(BitBlt(to.dc(), 0, 0, 1, 1, from.dc(), 0, 0, rop));
        EXPECT_EQ(to.Value(0, 0), expected) << std::hex << rop;
        SelectObject(to.dc(), old);
        DeleteObject(brush);
    }
}

// The 2 x 2 black source is read from (-1, -1), so only target pixels 1 and 2 on each axis have
// source pixels behind them. The ring around them must stay white rather than take black or zero.
TEST(Blit, SourceAreasOutsideTheSourceBitmapLeaveTheDestination) {
    Surface from(2, 2), to(4, 4);
    from.Fill(kBlack);
    to.Fill(kWhite);
    BitBlt(to.dc(), 0, 0, 4, 4, from.dc(), -1, -1, SRCCOPY);
    EXPECT_EQ(to.Picture(kBlack), Rows({"....", ".##.", ".##.", "...."}));
}

TEST(Blit, ClipAndOriginsOfBothContextsApply) {
    Surface from(4, 1), to(6, 2);
    from.Fill(kWhite);
    SetPixel(from.dc(), 2, 0, kBlack);
    SetPixel(from.dc(), 3, 0, kBlack);
    to.Fill(kWhite);
    SetWindowOrgEx(from.dc(), -2, 0, nullptr);  // logical 0 is source pixel 2
    SetViewportOrgEx(to.dc(), 1, 1, nullptr);   // logical 0 lands at (1, 1)
    IntersectClipRect(to.dc(), 0, 0, 1, 1);     // only device (1, 1)
    // Logical 0 and 1 read source pixels 2 and 3, both black, and would land on device (1, 1) and
    // (2, 1). The clip keeps only (1, 1), so a single '#' in the second row shows that both
    // origins and the clip were used.
    BitBlt(to.dc(), 0, 0, 2, 1, from.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(to.Picture(kBlack), Rows({"......", ".#...."}));
}

// Plain copies through a clip of several bands and pieces, between bitmaps stored either way
// up, moved pixel for pixel: each target pixel in the clip and over the source gets its own
// source pixel, the others keep theirs.
TEST(Blit, PlainCopiesThroughAPiecedClipMoveEveryPixelFromItsPlace) {
    // All four combinations of source and target row order run, so a flipped row index in either
    // bitmap shows up as wrong values.
    for (const bool fromTopDown : {true, false})
        for (const bool toTopDown : {true, false}) {
            test::Surface from(7, 6, 32, fromTopDown), to(8, 7, 32, toTopDown);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 7; ++x) from.SetValue(x, y, static_cast<DWORD>(0x100 + y * 16 + x));
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 8; ++x) to.SetValue(x, y, 0);
            ExcludeClipRect(to.dc(), 3, 2, 5, 4);  // a hole: bands above, beside and below it
            ExcludeClipRect(to.dc(), 0, 5, 2, 6);
            // Target (1, 1) takes source (2, 0); the copy reaches past the source's right and bottom.
            BitBlt(to.dc(), 1, 1, 7, 6, from.dc(), 2, 0, SRCCOPY);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 8; ++x) {
                    // Target x takes source x + 1, which must stay below 7, so columns 1 to 5 are
                    // copied. Target y takes source y - 1, and every y from 1 to 6 is within the
                    // six source rows.
                    const bool inCopy = x >= 1 && y >= 1 && x - 1 + 2 < 7 && y - 1 < 6;
                    const bool clipped = (x >= 3 && x < 5 && y >= 2 && y < 4) || (x < 2 && y == 5);
                    // Example: target (1, 1) takes source (2, 0), which holds 0x100 + 0 * 16 + 2 =
                    // 0x102. Pixels outside the copy or inside either excluded rectangle must
                    // still hold the 0 written before.
                    const DWORD expected = inCopy && !clipped ? static_cast<DWORD>(0x100 + (y - 1) * 16 + x + 1) : 0;
                    EXPECT_EQ(to.Value(x, y), expected)
                        << "at " << x << "," << y << (fromTopDown ? " from top-down" : " from bottom-up")
                        << (toTopDown ? " to top-down" : " to bottom-up");
                }
        }
}

// A one-bit source draws its 0 pixels in the target's text colour and its 1 pixels in the target's
// background colour. Red therefore lands at x 0 and blue at x 1.
TEST(Blit, MonochromeConversionsUseTheTextAndBackgroundColours) {
    Surface mono(2, 1, 1, true, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}});
    mono.SetValue(0, 0, 0);
    mono.SetValue(1, 0, 1);
    Surface colour(2, 1);
    SetTextColor(colour.dc(), RGB(255, 0, 0));
    SetBkColor(colour.dc(), RGB(0, 0, 255));
    BitBlt(colour.dc(), 0, 0, 2, 1, mono.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(colour.Color(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(colour.Color(1, 0), RGB(0, 0, 255));

    // Colour to monochrome: the source's background colour becomes 1, anything else 0.
    Surface mask(2, 1, 1, true, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}});
    // For colour to monochrome, the background colour of the source context decides: blue at x 1
    // matches it and becomes 1, red at x 0 becomes 0.
    SetBkColor(colour.dc(), RGB(0, 0, 255));
    BitBlt(mask.dc(), 0, 0, 2, 1, colour.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(mask.Value(0, 0), 0u);
    EXPECT_EQ(mask.Value(1, 0), 1u);
}

// Nearest-pixel stretching from 2 x 1 to 4 x 2 repeats each source column twice and the single row
// twice.
TEST(Blit, StretchNearestDoublesAndMirrors) {
    Surface from(2, 1), to(4, 2);
    from.SetValue(0, 0, 0x11);
    from.SetValue(1, 0, 0x22);
    SetStretchBltMode(to.dc(), COLORONCOLOR);
    StretchBlt(to.dc(), 0, 0, 4, 2, from.dc(), 0, 0, 2, 1, SRCCOPY);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(to.Value(0, y), 0x11u);
        EXPECT_EQ(to.Value(1, y), 0x11u);
        EXPECT_EQ(to.Value(2, y), 0x22u);
        EXPECT_EQ(to.Value(3, y), 0x22u);
    }
    // A negative width mirrors: the destination rectangle runs from x 4 back to 0.
    StretchBlt(to.dc(), 4, 0, -4, 1, from.dc(), 0, 0, 2, 1, SRCCOPY);
    // With the destination reversed, source pixel 0x11 lands at the right end and 0x22 at the
    // left.
    EXPECT_EQ(to.Value(0, 0), 0x22u);
    EXPECT_EQ(to.Value(3, 0), 0x11u);
}

// Area average by plain floating point, to check the fixed-point filter against.
double AreaAverage(const std::vector<int>& row, int k, int n) {
    // The source span for target pixel k is [k * scale, (k + 1) * scale), and each source pixel is
    // weighted by its overlap. Example, 7 to 3: scale 7 / 3, k 0 covers 0 and 100 fully and a
    // third of 200, (100 + 66.7) / 2.333 = 71.4.
    const double scale = static_cast<double>(row.size()) / n;
    const double start = k * scale, end = (k + 1) * scale;
    double sum = 0;
    for (size_t j = 0; j < row.size(); ++j) {
        const double overlap = std::min(end, j + 1.0) - std::max(start, static_cast<double>(j));
        if (overlap > 0) sum += overlap * row[j];
    }
    return sum / scale;
}

// Multiplying by 0x01010101 puts the value in all four bytes, alpha included. Both source rows are
// equal, so the vertical average cannot change any value. Widths 3, 2 and 5 shrink and 11
// enlarges.
TEST(Blit, HalftoneAveragesTheCoveredArea) {
    const std::vector<int> values = {0, 100, 200, 255, 10, 90, 30};
    Surface from(7, 2);
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 2; ++y) from.SetValue(x, y, static_cast<DWORD>(values[x]) * 0x01010101u);
    for (int width : {3, 2, 5, 11}) {
        Surface to(width, 1);
        SetStretchBltMode(to.dc(), HALFTONE);
        ASSERT_TRUE(StretchBlt(to.dc(), 0, 0, width, 1, from.dc(), 0, 0, 7, 2, SRCCOPY));
        for (int k = 0; k < width; ++k) {
            const double expected = AreaAverage(values, k, width);
            const DWORD v = to.Value(k, 0);
            // Only the low byte is checked against the float average, within about half a step so
            // the fixed-point filter's rounding passes.
            EXPECT_NEAR(static_cast<double>(v & 0xFF), expected, 0.51) << width << ":" << k;
            EXPECT_EQ(v & 0xFF, v >> 24) << "alpha is averaged too";
        }
    }
}

// Four grey-palette indices shrink to one pixel. The area average of the grey levels is (0 + 100 +
// 200 + 60) / 4 = 90, and with this identity grey palette that is also the index.
TEST(Blit, HalftoneIntoAGreyPaletteBitmapAverages) {
    std::vector<RGBQUAD> grey;
    for (int i = 0; i < 256; ++i) grey.push_back(RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0});
    Surface from(2, 2, 8, true, grey), to(1, 1, 8, true, grey);
    from.SetValue(0, 0, 0);
    from.SetValue(1, 0, 100);
    from.SetValue(0, 1, 200);
    from.SetValue(1, 1, 60);
    SetStretchBltMode(to.dc(), HALFTONE);
    StretchBlt(to.dc(), 0, 0, 1, 1, from.dc(), 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(to.Value(0, 0), 90u);
}

// Constant alpha scales the whole source pixel, alpha included, and the destination keeps 255
// minus that constant.
TEST(Blit, AlphaBlendWithConstantAndPerPixelAlpha) {
    Surface from(1, 1), to(1, 1);
    from.SetValue(0, 0, 0x80C8C8C8);  // 200 in every colour, alpha 128
    to.SetValue(0, 0, 0xFF646464);    // 100, opaque
    BLENDFUNCTION constant{AC_SRC_OVER, 0, 128, 0};
    ASSERT_TRUE(AlphaBlend(to.dc(), 0, 0, 1, 1, from.dc(), 0, 0, 1, 1, constant));
    // 200 * 128 / 255 + 100 * 127 / 255 = 100.4 + 49.8; alpha 128 * 128 / 255 + 255 * 127 / 255.
    EXPECT_EQ(to.Value(0, 0), 0xBF969696u);

    from.SetValue(0, 0, 0x80646464);  // premultiplied 100 at alpha 128
    to.SetValue(0, 0, 0xFFC8C8C8);
    BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(to.dc(), 0, 0, 1, 1, from.dc(), 0, 0, 1, 1, perPixel));
    // 100 + 200 * 127 / 255 = 199.6; alpha 128 + 255 * 127 / 255.
    EXPECT_EQ(to.Value(0, 0), 0xFFC8C8C8u);

    // With both kinds of alpha, the constant 128 scales the source: alpha 128 becomes 64.25,
    // colour 100 becomes 50.2, and the zero target adds nothing, which gives 0x40323232.
    BLENDFUNCTION both{AC_SRC_OVER, 0, 128, AC_SRC_ALPHA};
    to.SetValue(0, 0, 0x00000000);
    ASSERT_TRUE(AlphaBlend(to.dc(), 0, 0, 1, 1, from.dc(), 0, 0, 1, 1, both));
    EXPECT_EQ(to.Value(0, 0), 0x40323232u);
}

// Each refused call must return false and leave the white target untouched.
TEST(Blit, AlphaBlendRefusesSourceRectanglesBeyondTheSource) {
    Surface from(2, 2), to(2, 2);
    to.Fill(kWhite);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, 0};
    // Source x 1 with width 2 reaches column 2 of a 2-wide source.
    EXPECT_FALSE(AlphaBlend(to.dc(), 0, 0, 2, 2, from.dc(), 1, 0, 2, 2, blend));
    // A negative destination width is refused here, unlike StretchBlt's mirroring.
    EXPECT_FALSE(AlphaBlend(to.dc(), 0, 0, -2, 2, from.dc(), 0, 0, 2, 2, blend));
    Surface rgb(2, 2, 24);
    BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Per-pixel alpha needs a 32-bit source, so the 24-bit bitmap is refused.
    EXPECT_FALSE(AlphaBlend(to.dc(), 0, 0, 2, 2, rgb.dc(), 0, 0, 2, 2, perPixel));
    EXPECT_EQ(to.Picture(kWhite), Rows({"##", "##"}));
}

TEST(Blit, TransparentBltSkipsTheKeyColour) {
    Surface from(3, 1), to(6, 1);
    from.Fill(RGB(255, 0, 255));
    SetPixel(from.dc(), 1, 0, kBlack);
    to.Fill(kWhite);
    // The three source pixels are stretched to six, so black source pixel 1 covers target columns
    // 2 and 3. Magenta pixels are skipped and leave the white target.
    ASSERT_TRUE(TransparentBlt(to.dc(), 0, 0, 6, 1, from.dc(), 0, 0, 3, 1, RGB(255, 0, 255)));
    EXPECT_EQ(to.Picture(kBlack), "..##..\n");
}

// Excluded column 1 stays white while the stock black brush covers the rest.
TEST(Blit, PatBltPaintsTheBrushThroughTheClip) {
    Surface to(4, 1);
    to.Fill(kWhite);
    SelectObject(to.dc(), GetStockObject(BLACK_BRUSH));
    ExcludeClipRect(to.dc(), 1, 0, 2, 1);
    PatBlt(to.dc(), 0, 0, 4, 1, PATCOPY);
    EXPECT_EQ(to.Picture(kBlack), "#.##\n");
    // A raster operation that reads a source is refused, because PatBlt has none.
    EXPECT_FALSE(PatBlt(to.dc(), 0, 0, 4, 1, SRCCOPY));
}

TEST(Blit, StretchDIBitsCountsSourceRowsFromTheBottomOfBottomUpDibs) {
    // A bottom-up 1 x 3 DIB: memory rows are bottom (value 1), middle (2), top (3).
    DWORD pixels[3] = {1, 2, 3};
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = 3;
    info.bmiHeader.biBitCount = 32;
    Surface to(1, 1);
    // ySource 1 with one row: the second row from the bottom.
    EXPECT_EQ(StretchDIBits(to.dc(), 0, 0, 1, 1, 0, 1, 1, 1, pixels, &info, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(to.Value(0, 0), 2u);
    // ySource 0 selects the bottom row, which holds value 1 in this bottom-up layout.
    EXPECT_EQ(StretchDIBits(to.dc(), 0, 0, 1, 1, 0, 0, 1, 1, pixels, &info, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(to.Value(0, 0), 1u);
}

TEST(Blit, StretchDIBitsReadsBitsAtAnyAddress) {
    // A metafile record's bits need not start on a pixel boundary.
    alignas(4) BYTE record[1 + 2 * 4] = {};
    const DWORD pixels[2] = {0x00112233u, 0x00445566u};
    std::memcpy(record + 1, pixels, sizeof pixels);
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = -1;
    info.bmiHeader.biBitCount = 32;
    Surface to(4, 1);
    SetStretchBltMode(to.dc(), COLORONCOLOR);
    // Nearest stretching from 2 to 4: columns 0 and 1 come from the first unaligned pixel and
    // columns 2 and 3 from the second.
    EXPECT_EQ(StretchDIBits(to.dc(), 0, 0, 4, 1, 0, 0, 2, 1, record + 1, &info, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(to.Value(0, 0), 0x00112233u);
    EXPECT_EQ(to.Value(3, 0), 0x00445566u);
}

}  // namespace
}  // namespace parch

namespace parch {
namespace {

// Source and target are the same bitmap and the rectangles overlap. Copying row by row from the
// top would spread value 1 down the column.
TEST(Blit, CopiesWithinOneBitmapReadTheOriginalPixels) {
    test::Surface s(1, 4);
    for (int y = 0; y < 4; ++y) s.SetValue(0, y, static_cast<DWORD>(y + 1));
    // Scrolling down by one: every row must come from the picture before the copy.
    BitBlt(s.dc(), 0, 1, 1, 3, s.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(s.Value(0, 1), 1u);
    EXPECT_EQ(s.Value(0, 2), 2u);
    EXPECT_EQ(s.Value(0, 3), 3u);
    SetStretchBltMode(s.dc(), COLORONCOLOR);
    // After the scroll, rows 0 and 1 both hold 1, so doubling them onto four rows leaves row 3 at
    // 1.
    StretchBlt(s.dc(), 0, 0, 1, 4, s.dc(), 0, 0, 1, 2, SRCCOPY);
    EXPECT_EQ(s.Value(0, 3), 1u);
}

}  // namespace
}  // namespace parch

namespace parch {
namespace {

// Rounds x * a / 255 to the nearest integer; for example Scaled(200, 128) is round(100.39) = 100.
int Scaled(int x, int a) {
    return static_cast<int>(std::lround(x * a / 255.0));
}

// Random source and target words are blended at constant alphas 255, 128 and 0, with and without
// per-pixel alpha. Every channel is checked against the formula computed from the kept target
// values.
TEST(Blit, AlphaBlendRowsMatchThePerPixelFormula) {
    std::mt19937 random(5);
    const int width = 37;  // wide runs and a remainder
    for (unsigned constant : {255u, 128u, 0u}) {
        for (bool perPixel : {true, false}) {
            test::Surface from(width, 2), to(width, 2);
            std::vector<DWORD> before(width * 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < width; ++x) {
                    // Some pixels are badly premultiplied (colour above alpha) on purpose.
                    from.SetValue(x, y, static_cast<DWORD>(random()));
                    before[y * width + x] = static_cast<DWORD>(random());
                    to.SetValue(x, y, before[y * width + x]);
                }
            const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(constant),
                                      static_cast<BYTE>(perPixel ? AC_SRC_ALPHA : 0)};
            ASSERT_TRUE(AlphaBlend(to.dc(), 0, 0, width, 2, from.dc(), 0, 0, width, 2, blend));
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < width; ++x) {
                    const DWORD s = from.Value(x, y), d = before[y * width + x];
                    // The share the target keeps comes from the per-pixel alpha scaled by the
                    // constant, or from the constant alone.
                    const int sa = perPixel ? Scaled(static_cast<int>(s >> 24), constant) : static_cast<int>(constant);
                    for (int c = 0; c < 4; ++c) {
                        const int sc = Scaled((s >> (8 * c)) & 0xFF, constant);
                        // All four channels, alpha included, are blended the same way. The sum is
                        // capped at 255 because badly premultiplied sources can push it past.
                        const int expected = std::min(255, sc + Scaled((d >> (8 * c)) & 0xFF, 255 - sa));
                        ASSERT_EQ(static_cast<int>((to.Value(x, y) >> (8 * c)) & 0xFF), expected)
                            << "constant " << constant << " per pixel " << perPixel << " at " << x << "," << y
                            << " channel " << c;
                    }
                }
        }
    }
}

}  // namespace
}  // namespace parch

namespace parch {
namespace {

// Rectangles a billion pixels wide must finish quickly and succeed. The first call's source area
// and the second call's target area lie wholly outside their bitmaps.
TEST(Blit, HugeRectanglesCostOnlyTheVisiblePart) {
    constexpr int kFar = 1 << 30;
    test::Surface from(4, 4), to(4, 4);
    from.Fill(RGB(0, 0, 0));
    to.Fill(RGB(255, 255, 255));
    for (int mode : {COLORONCOLOR, HALFTONE}) {
        SetStretchBltMode(to.dc(), mode);
        EXPECT_TRUE(StretchBlt(to.dc(), 0, 0, 4, 4, from.dc(), -kFar, -kFar, kFar, kFar, SRCCOPY));
        EXPECT_TRUE(StretchBlt(to.dc(), -kFar, -kFar, kFar, kFar, from.dc(), 0, 0, 4, 4, SRCCOPY));
    }
    // A width of INT32_MIN cannot be negated within int, and the call must fail rather than wrap.
    EXPECT_FALSE(StretchBlt(to.dc(), INT32_MIN, 0, INT32_MIN, 4, from.dc(), 0, 0, 4, 4, SRCCOPY));
    // The pattern spans -2^29 to 2^29 on each axis, which covers the whole 4 x 4 target, so (3, 3)
    // turns black.
    EXPECT_TRUE(PatBlt(to.dc(), -kFar / 2, -kFar / 2, kFar, kFar, BLACKNESS));
    EXPECT_EQ(to.Color(3, 3), RGB(0, 0, 0));
}

}  // namespace
}  // namespace parch

namespace parch {
namespace {

using test::Surface;

// Halving has its own path; a mirrored source read back mirrored takes the general area
// average over the very same 2 x 2 boxes, so both must give identical pixels, clipped or not.
TEST(Blit, HalftoneAtExactlyHalfMatchesTheGeneralAverage) {
    struct Case {
        int targetBits;
        DWORD rop;
    };
    // The cases cover a destination-reading operation (SRCINVERT), 24-bit targets and 8-bit
    // grey-palette targets, besides plain 32-bit copies.
    const std::vector<Case> cases = {{32, SRCCOPY}, {32, SRCINVERT}, {24, SRCCOPY}, {8, SRCCOPY}};
    std::vector<RGBQUAD> grey;
    for (int i = 0; i < 256; ++i) grey.push_back(RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0});
    std::mt19937 random(11);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (const Case& c : cases) {
        for (int trial = 0; trial < 24; ++trial) {
            // Targets are 1 to 23 pixels wide and 1 to 9 high. The source holds exactly twice that
            // plus up to 4 spare pixels, and the source offset sits somewhere within the spare
            // pixels.
            const int dw = 1 + below(23), dh = 1 + below(9);  // runs of four and remainders
            const int sw = 2 * dw + below(5), sh = 2 * dh + below(5);
            const int sx = below(sw - 2 * dw + 1), sy = below(sh - 2 * dh + 1);
            Surface from(sw, sh), mirrored(sw, sh);
            for (int y = 0; y < sh; ++y)
                for (int x = 0; x < sw; ++x) {
                    const auto value = static_cast<DWORD>(random());
                    from.SetValue(x, y, value);
                    mirrored.SetValue(sw - 1 - x, y, value);
                }
            // The target may cut the blit on any side.
            const int tw = std::max(dw + below(6) - 2, 1), th = std::max(dh + below(4) - 1, 1);
            const int dx = below(5) - 2, dy = below(3) - 1;
            const std::vector<RGBQUAD> palette = c.targetBits == 8 ? grey : std::vector<RGBQUAD>{};
            Surface fast(tw, th, c.targetBits, true, palette), general(tw, th, c.targetBits, true, palette);
            for (Surface* to : {&fast, &general}) {
                // Both targets start with the same colour, so pixels outside the blit compare
                // equal and SRCINVERT has a non-zero destination to combine with.
                to->Fill(RGB(7, 70, 140));
                SetStretchBltMode(to->dc(), HALFTONE);
            }
            ASSERT_TRUE(StretchBlt(fast.dc(), dx, dy, dw, dh, from.dc(), sx, sy, 2 * dw, 2 * dh, c.rop));
            // Mirrored column sw - 1 - x holds from's column x. Starting at sw - sx with width
            // -2dw reads from's columns sx to sx + 2dw - 1 back in their original order.
            ASSERT_TRUE(StretchBlt(general.dc(), dx, dy, dw, dh, mirrored.dc(), sw - sx, sy, -2 * dw, 2 * dh, c.rop));
            for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw; ++x)
                    ASSERT_EQ(fast.Value(x, y), general.Value(x, y))
                        << c.targetBits << " bits, " << dw << "x" << dh << " from " << sx << "," << sy << " at " << x
                        << "," << y;
        }
    }
}

// The halved pixel is the rounded mean of its 2 x 2 box, alpha included, through AlphaBlend too.
TEST(Blit, HalftoneAtExactlyHalfIsTheRoundedBoxMean) {
    std::mt19937 random(12);
    const int dw = 9, dh = 3;
    Surface from(2 * dw, 2 * dh), stretched(dw, dh), blended(dw, dh);
    for (int y = 0; y < 2 * dh; ++y)
        for (int x = 0; x < 2 * dw; ++x) from.SetValue(x, y, static_cast<DWORD>(random()) | 0xFF000000u);
    SetStretchBltMode(stretched.dc(), HALFTONE);
    SetStretchBltMode(blended.dc(), HALFTONE);
    ASSERT_TRUE(StretchBlt(stretched.dc(), 0, 0, dw, dh, from.dc(), 0, 0, 2 * dw, 2 * dh, SRCCOPY));
    ASSERT_TRUE(AlphaBlend(blended.dc(), 0, 0, dw, dh, from.dc(), 0, 0, 2 * dw, 2 * dh,
                           BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            DWORD expected = 0;
            for (int c = 0; c < 32; c += 8) {
                // Starting the sum at 2 rounds the mean of four halves up; for example 1, 2, 2, 2
                // gives (7 + 2) >> 2 = 2.
                DWORD sum = 2;
                for (int j = 0; j < 4; ++j) sum += (from.Value(2 * x + j % 2, 2 * y + j / 2) >> c) & 0xFF;
                expected |= (sum >> 2) << c;
            }
            EXPECT_EQ(stretched.Value(x, y), expected) << x << "," << y;
            EXPECT_EQ(blended.Value(x, y), expected) << "an opaque box replaces the target, at " << x << "," << y;
        }
}

}  // namespace
}  // namespace parch
