#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "skin/engine/sPixelBlend.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

using test::ChannelOf;
using test::FilledBitmap;
using test::PixelAt;

// Destination bytes run along x and source bytes along y, so one blend per weight covers every
// (destination, source, weight) triple, alpha included.
TEST(PixelBlend, OneWeightBlendOverAllByteTriples) {
    auto dst = NewPf32Bitmap(256, 256);
    auto src = NewPf32Bitmap(256, 256);
    for (int weight = 0; weight < 256; weight += 1) {
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                PixelAt(*dst, x, y) = static_cast<std::uint32_t>(x) * 0x01010101u;
                PixelAt(*src, x, y) = static_cast<std::uint32_t>(y) * 0x01010101u;
            }
        // Into a third bitmap the same, the first left as it was.
        auto out = NewPf32Bitmap(256, 256);
        BlendBitmapsInto(*out, *dst, *src, weight);
        BlendBitmaps(*dst, *src, weight);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                std::uint32_t expected = static_cast<std::uint32_t>((x * weight + y * (255 - weight) + 127) >> 8);
                ASSERT_EQ(PixelAt(*dst, x, y), expected * 0x01010101u) << x << " " << y << " " << weight;
                ASSERT_EQ(PixelAt(*out, x, y), expected * 0x01010101u) << x << " " << y << " " << weight;
            }
    }
}

// A shadow over every (below, strength) pair and three shadow colours, on rows of 256 pixels
// and on a shorter row whose last pixels take the one-at-a-time path; the pixel's own alpha
// byte (here: its position) always stays.
TEST(PixelBlend, ShadowRowsFollowTheFormulaForEveryStrengthAndChannel) {
    const std::uint32_t shadows[][3] = {{0, 0, 0}, {255, 255, 255}, {17, 128, 254}};
    const std::uint32_t back[3] = {200, 3, 99};
    std::vector<std::uint8_t> strength(256);
    for (int a = 0; a < 256; ++a) strength[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a);
    const auto expected = [](std::uint32_t below, std::uint32_t a, std::uint32_t shadow) {
        return (below * (255 - a) + shadow * a + 127) / 255;
    };
    for (const auto& shadow : shadows)
        for (const bool ownPixels : {true, false})
            for (const int width : {256, 7}) {
                for (std::uint32_t below = 0; below < 256; ++below) {
                    std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
                    for (int x = 0; x < width; ++x)
                        row[static_cast<std::size_t>(x)] =
                            static_cast<std::uint32_t>(x) << 24 | below << 16 | (255 - below) << 8 | below;
                    LayShadowOnRow(row.data(), strength.data(), width, shadow, ownPixels ? nullptr : back);
                    for (int x = 0; x < width; ++x) {
                        const std::uint32_t a = static_cast<std::uint32_t>(x);
                        const std::uint32_t b = ownPixels ? below : back[0], g = ownPixels ? 255 - below : back[1],
                                            r = ownPixels ? below : back[2];
                        const std::uint32_t want = a << 24 | expected(r, a, shadow[2]) << 16 |
                                                   expected(g, a, shadow[1]) << 8 | expected(b, a, shadow[0]);
                        ASSERT_EQ(row[static_cast<std::size_t>(x)], want)
                            << "below " << below << " strength " << a << " width " << width
                            << (ownPixels ? "" : " on a colour");
                    }
                }
            }
}

// The blend into a third bitmap keeps BlendBitmaps's limit: nothing unless all three sizes
// agree. A single row or column blends as any other bitmap does, in place as into a third.
TEST(PixelBlend, BlendIntoAThirdBitmapFollowsTheSizes) {
    struct Case {
        int outWidth, width, height;
        std::uint32_t expected;
    };
    for (Case c : {Case{4, 4, 3, 0x7F7F7F7Fu}, Case{5, 4, 3, 0x11111111u}, Case{1, 1, 3, 0x7F7F7F7Fu},
                   Case{4, 4, 1, 0x7F7F7F7Fu}, Case{1, 1, 1, 0x7F7F7F7Fu}}) {
        auto out = FilledBitmap(c.outWidth, c.height, 0x11111111u);
        auto first = FilledBitmap(c.width, c.height, 0xFFFFFFFFu);
        auto second = FilledBitmap(c.width, c.height, 0u);
        BlendBitmapsInto(*out, *first, *second, 128);
        EXPECT_EQ(PixelAt(*out, 0, c.height - 1), c.expected) << c.outWidth << "x" << c.height;
        EXPECT_EQ(PixelAt(*first, 0, 0), 0xFFFFFFFFu);
        if (c.outWidth != c.width) continue;
        BlendBitmaps(*first, *second, 128);
        EXPECT_EQ(PixelAt(*first, c.width - 1, c.height - 1), c.expected) << "in place " << c.width << "x" << c.height;
    }
}

// An image drawn by its own alpha alone, over every (target, image, alpha) byte triple: each
// channel becomes ((s - d) x a + d x 256) shr 8; the alpha stays, or with a backdrop known
// becomes the larger of both. Key pixels among the others leave the target alone.
TEST(PixelBlend, AlphaImageByOwnAlphaOverAllByteTriples) {
    auto dst = NewPf32Bitmap(256, 256);
    auto src = NewPf32Bitmap(256, 256);
    for (int alpha = 0; alpha < 256; ++alpha) {
        const bool backdropKnown = alpha % 2 == 1;
        TsBackgroundSource backdrop;
        backdrop.Valid = backdropKnown;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                PixelAt(*dst, x, y) = static_cast<std::uint32_t>(x) * 0x01010101u;
                PixelAt(*src, x, y) =
                    static_cast<std::uint32_t>(alpha) << 24 | static_cast<std::uint32_t>(y) * 0x010101u;
            }
        // Key pixels scattered through the groups the rows are taken in.
        for (int y = 0; y < 256; y += 37) PixelAt(*src, (y * 7) % 256, y) = TransparentKey;
        DrawAlphaImage(RECT{0, 0, 256, 256}, RECT{0, 0, 256, 256}, *dst, *src, backdrop, false, clNone, 0, false);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const std::uint32_t s = PixelAt(*src, x, y);
                std::uint32_t expected = static_cast<std::uint32_t>(x) * 0x01010101u;
                if (!(backdropKnown && s == TransparentKey)) {
                    const int sa = static_cast<int>(s >> 24), sv = static_cast<int>(s & 0xFF);
                    const auto channel = static_cast<std::uint32_t>(((sv - x) * sa + x * 256) >> 8);
                    const auto a = static_cast<std::uint32_t>(backdropKnown ? std::max(x, sa) : x);
                    expected = a << 24 | channel * 0x010101u;
                }
                ASSERT_EQ(PixelAt(*dst, x, y), expected) << x << " " << y << " alpha " << alpha;
            }
    }
}

TEST(PixelBlend, BlendRectAtCutsNegativePointsAndClipsToBothBitmaps) {
    auto dst = FilledBitmap(6, 6, 0xFF000000u);
    auto src = FilledBitmap(4, 4, 0xFFFFFFFFu);
    PixelAt(*src, 0, 0) = 0xFF102030u;  // cut away by the negative point
    BlendRectAt(*dst, *src, 0, RECT{0, 0, 4, 4}, POINT{-1, 4});
    EXPECT_EQ(PixelAt(*dst, 0, 4), 0xFEFEFEFEu);
    EXPECT_EQ(PixelAt(*dst, 2, 5), 0xFEFEFEFEu);
    EXPECT_EQ(PixelAt(*dst, 3, 5), 0xFF000000u);  // beyond the source's width after the cut
    EXPECT_EQ(PixelAt(*dst, 0, 3), 0xFF000000u);
}

TEST(PixelBlend, PercentBlendsRoundHalvesToEven) {
    struct Case {
        int percent;
        std::uint32_t pixel;
        TColor colour;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {100, 0xFF204060u, clWhite, 0xFF204060u},
        {0, 0xFF204060u, 0x0000FF, 0xFFFF0000u},  // red colour lands in byte 2
        {50, 0x80010203u, clBlack, 0x80000102u},  // 0.5, 1, 1.5 round to even; alpha kept
    };
    for (const Case& c : cases) {
        auto bitmap = FilledBitmap(3, 3, c.pixel);
        BlendRectWithColor(*bitmap, RECT{0, 0, 1, 1}, c.percent, c.colour);  // inclusive edges
        EXPECT_EQ(PixelAt(*bitmap, 1, 1), c.expected) << c.percent;
        EXPECT_EQ(PixelAt(*bitmap, 2, 2), c.pixel);
    }
    EXPECT_EQ(MixColorsByFactor(static_cast<TColor>(0x7F000064), 0x0000C8, 0.5), static_cast<TColor>(0x7F000096));
    EXPECT_EQ(MixColorsHalf(0xFFFFFF, 0), 0x7E7E7E);
}

TEST(PixelBlend, KeyedBlendSkipsKeyPixelsAndClipsTheTarget) {
    auto dst = FilledBitmap(4, 4, 0xFF646464u);
    auto src = FilledBitmap(3, 3, 0xFFC8C8C8u);
    PixelAt(*src, 1, 1) = TransparentKey;
    BlendKeyedRect(*dst, 2, 2, *src, RECT{0, 0, 2, 2}, 0.5, TransparentKey);
    EXPECT_EQ(PixelAt(*dst, 2, 2), 0xFF969696u);
    EXPECT_EQ(PixelAt(*dst, 3, 3), 0xFF646464u);  // the key pixel
    EXPECT_EQ(PixelAt(*dst, 1, 1), 0xFF646464u);
}

TEST(PixelBlend, AlphaRectBlendsBySourceAlpha) {
    auto dst = FilledBitmap(4, 4, 0x40204060u);
    auto src = FilledBitmap(4, 4, 0x00FFFFFFu);
    BlendAlphaRect(RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, *dst, *src, EmptyBackdrop, false);
    EXPECT_EQ(PixelAt(*dst, 1, 1), 0x40204060u);  // alpha 0 changes nothing
    PixelAt(*src, 1, 1) = 0x80FFFFFFu;
    BlendAlphaRect(RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, *dst, *src, EmptyBackdrop, false);
    std::uint32_t p = PixelAt(*dst, 1, 1);
    EXPECT_EQ(ChannelOf(p, 0), ((255 - 0x60) * 128 + 0x60 * 256) >> 8);
    EXPECT_EQ(ChannelOf(p, 3), 0x40 + 128 * (255 - 0x40) / 255);
}

// A control partly outside its parent: key pixels take the backdrop only where the parent's
// picture has pixels, and nothing is read beyond it.
TEST(PixelBlend, KeyPixelsReadTheBackdropOnlyInsideIt) {
    auto parent = FilledBitmap(4, 4, 0xFF0000FFu);
    auto dst = FilledBitmap(6, 6, 0xFF111111u);
    auto src = FilledBitmap(6, 6, TransparentKey);
    TsBackgroundSource behind = InitBackgroundSource(parent.get(), 2, 2);
    BlendAlphaRect(RECT{0, 0, 6, 6}, RECT{0, 0, 6, 6}, *dst, *src, behind, true);
    EXPECT_EQ(PixelAt(*dst, 1, 1), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(*dst, 2, 2), 0xFF111111u);
    dst = FilledBitmap(6, 6, 0xFF111111u);
    DrawAlphaImage(RECT{0, 0, 6, 6}, RECT{0, 0, 6, 6}, *dst, *src, InitBackgroundSource(parent.get(), -3, -3), true,
                   clNone, 100, false);
    EXPECT_EQ(PixelAt(*dst, 4, 4), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(*dst, 0, 0), 0xFF111111u);
}

// A parent painted in another format is read through its canvas, as opaque pixels; and a row
// that runs past the parent's edge still draws its own pixels beyond it.
TEST(PixelBlend, KeyPixelsReadBackdropsOfAnyFormatAndRowsGoOnPastTheirEdge) {
    TBitmap parent(4, 4, pf24bit);
    parent.Canvas().Brush().SetColor(clBlue);
    parent.Canvas().FillRect(RECT{0, 0, 4, 4});
    auto src = FilledBitmap(4, 1, TransparentKey);
    PixelAt(*src, 3, 0) = 0xFF00FF00u;
    for (bool alphaImage : {false, true}) {
        SCOPED_TRACE(alphaImage ? "DrawAlphaImage" : "BlendAlphaRect");
        auto dst = FilledBitmap(4, 1, 0x00111111u);
        // The parent's column 4 and beyond lie past its edge: the backdrop starts two columns in.
        const TsBackgroundSource behind = InitBackgroundSource(&parent, 2, 0);
        if (alphaImage)
            DrawAlphaImage(RECT{0, 0, 4, 1}, RECT{0, 0, 4, 1}, *dst, *src, behind, true, clNone, 0, false);
        else
            BlendAlphaRect(RECT{0, 0, 4, 1}, RECT{0, 0, 4, 1}, *dst, *src, behind, true);
        EXPECT_EQ(PixelAt(*dst, 0, 0), 0xFF0000FFu);
        EXPECT_EQ(PixelAt(*dst, 1, 0), 0xFF0000FFu);
        EXPECT_EQ(PixelAt(*dst, 2, 0), 0x00111111u) << "nothing behind it to read";
        // The image's own pixel past the edge, mixed at its full alpha: 255 over 0x11 gives 254.
        EXPECT_EQ(PixelAt(*dst, 3, 0), 0xFF00FE00u);
    }
}

TEST(PixelBlend, AlphaImageLowersOpacityTintsAndReflects) {
    auto dst = FilledBitmap(4, 8, 0xFF000000u);
    auto src = FilledBitmap(4, 4, 0xFFC86432u);
    DrawAlphaImage(RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, *dst, *src, EmptyBackdrop, false, clNone, 50, true);
    std::uint32_t p = PixelAt(*dst, 0, 0);
    int w = 50 * 255 / 100;
    EXPECT_EQ(ChannelOf(p, 2), (0xC8 * w) >> 8);
    // The mirror starts one row below the image, with a third of the opacity.
    EXPECT_EQ(PixelAt(*dst, 0, 4), 0xFF000000u);
    EXPECT_EQ(ChannelOf(PixelAt(*dst, 0, 5), 2), (0xC8 * ((100 - 50) * 255 / 300 * 255 / 255)) >> 8);
    auto grey = FilledBitmap(1 + 1, 2, 0xFF000000u);
    auto coloured = FilledBitmap(2, 2, 0xFF3C78B4u);  // grey level (180 + 120 + 60) / 3 = 120
    DrawAlphaImage(RECT{0, 0, 2, 2}, RECT{0, 0, 2, 2}, *grey, *coloured, EmptyBackdrop, false, clRed, 0, false);
    EXPECT_EQ(PixelAt(*grey, 1, 1), 0xFF770000u);  // 120 in red, mixed at weight 255
}

TEST(PixelBlend, MaskMixesAndKeyedCopies) {
    auto bitmap = FilledBitmap(2, 2, 0xFF808080u);
    auto mask = FilledBitmap(2, 2, 0xFF000000u);
    PixelAt(*mask, 1, 0) = 0xFFFFFFFFu;
    ApplyColorMask(*bitmap, *mask, clRed);
    EXPECT_EQ(PixelAt(*bitmap, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(*bitmap, 1, 0), 0xFF808080u);  // a white mask keeps the pixel
    auto dst = FilledBitmap(3, 3, 0x00000000u);
    auto src = FilledBitmap(2, 2, 0x00123456u);
    PixelAt(*src, 0, 0) = TransparentKey;
    CopyKeyedOpaque(*dst, *src, 1, 1, TransparentKey);
    EXPECT_EQ(PixelAt(*dst, 1, 1), 0u);
    EXPECT_EQ(PixelAt(*dst, 2, 2), 0xFF123456u);
}

// The key colour is told by its colour bytes alone: an opaque magenta pixel (alpha 255, as
// every pixel of a converted picture has) is as much a key pixel as one with alpha 0, and the
// fade and the alpha fill leave both as they are.
TEST(PixelBlend, FadeAndAlphaFillSkipKeyPixelsWhateverTheirAlpha) {
    const std::uint32_t keys[] = {TransparentKey, 0xFF000000u | TransparentKey, 0x80000000u | TransparentKey};
    for (std::uint32_t key : keys) {
        SCOPED_TRACE(key);
        auto faded = FilledBitmap(2, 1, key);
        PixelAt(*faded, 1, 0) = 0xFF000000u;
        FadeBitmapToColor(*faded, clWhite, 0.5);
        EXPECT_EQ(PixelAt(*faded, 0, 0), key);
        EXPECT_NE(PixelAt(*faded, 1, 0), 0xFF000000u) << "other pixels fade";

        auto filled = FilledBitmap(2, 1, key);
        PixelAt(*filled, 1, 0) = 0x00123456u;
        SetAlphaInRect(*filled, RECT{0, 0, 2, 1}, 0x40, true);
        EXPECT_EQ(PixelAt(*filled, 0, 0), key);
        EXPECT_EQ(PixelAt(*filled, 1, 0), 0x40123456u);
    }
}

TEST(PixelBlend, FillsTakeOneRowBitmapsAndClip) {
    // A fill of a one-row bitmap ends where its rectangle does.
    auto row = FilledBitmap(5, 1, 0u);
    TacFast32 fast;
    EXPECT_TRUE(fast.Attach(*row));
    FillBitmapRect32(*row, RECT{2, 0, 3, 1}, clBlue);
    EXPECT_EQ(PixelAt(*row, 1, 0), 0u);
    EXPECT_EQ(PixelAt(*row, 2, 0), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(*row, 3, 0), 0u);
    EXPECT_EQ(PixelAt(*row, 4, 0), 0u);
    auto bitmap = FilledBitmap(3, 3, 0u);
    FillBitmapRect32(*bitmap, RECT{-5, -5, 2, 2}, clWhite);
    EXPECT_EQ(PixelAt(*bitmap, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(*bitmap, 2, 2), 0u);
    ASSERT_TRUE(fast.Attach(*bitmap));
    fast.SetPixel(2, 2, static_cast<TColor>(0x80FF0000));
    EXPECT_EQ(PixelAt(*bitmap, 2, 2), 0x800000FFu);
    EXPECT_EQ(fast.GetPixel(2, 2), static_cast<TColor>(0x80FF0000));

    // Rows of three bytes a pixel are not walked as four: such a bitmap is refused, untouched.
    TBitmap narrow(3, 3, pf24bit);
    narrow.Canvas().Brush().SetColor(clBlack);
    narrow.Canvas().FillRect(RECT{0, 0, 3, 3});
    EXPECT_FALSE(fast.Attach(narrow));
    EXPECT_EQ(fast.Width, 0);
    FillBitmapRect32(narrow, RECT{0, 0, 3, 3}, clWhite);
    EXPECT_EQ(narrow.Canvas().Pixels(2, 2), clBlack);
}

}  // namespace
}  // namespace parch
