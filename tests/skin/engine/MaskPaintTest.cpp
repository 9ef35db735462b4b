#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/gdi/GdiObject.h"
#include "skin/engine/sMaskFrames.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

using test::FilledBitmap;
using test::PixelAt;

// A master bitmap holding one borders mask of two 9 x 9 frames with 3-pixel borders; every
// pixel's value names its frame, column and row, so the tests can tell where it came from.
class MaskPaint : public ::testing::Test {
protected:
    static constexpr int kFrame = 9;
    static std::uint32_t Source(int frame, int x, int y) {
        return 0xFF000000u | static_cast<std::uint32_t>(frame << 16 | x << 8 | y);
    }

    void SetUp() override {
        manager.Tables().MasterBitmap = NewPf32Bitmap(2 * kFrame, 2 * kFrame);
        for (int f = 0; f < 2; ++f)
            for (int y = 0; y < kFrame; ++y)
                for (int x = 0; x < kFrame; ++x) {
                    PixelAt(Master(), f * kFrame + x, y) = Source(f, x, y);
                    PixelAt(Master(), f * kFrame + x, kFrame + y) = 0xFF000000u;  // mask: black shows the picture
                }
        mask.OwnerManager = &manager;
        mask.SourceRect = RECT{0, 0, 2 * kFrame, kFrame};
        mask.FrameCount = 2;
        mask.LeftWidth = mask.TopWidth = mask.RightWidth = mask.BottomWidth = 3;
    }
    TBitmap& Master() { return *manager.Tables().MasterBitmap; }

    // Both frames' pictures, each with its band below it.
    template <class Picture, class Band>
    void DrawFramesAndBands(Picture picture, Band band) {
        for (int f = 0; f < 2; ++f)
            for (int y = 0; y < kFrame; ++y)
                for (int x = 0; x < kFrame; ++x) {
                    PixelAt(Master(), f * kFrame + x, y) = picture(f, x, y);
                    PixelAt(Master(), f * kFrame + x, kFrame + y) = band(f, x, y);
                }
    }

    // Where the nine-part rule takes target pixel (x, y) of a W x H rectangle from: tiles of the
    // 3-pixel middle, or the middle stretched.
    static int SourceAxis(int t, int size, int border, bool stretch) {
        if (t < border) return t;
        if (t >= size - border) return kFrame - (size - t);
        int middle = kFrame - 2 * border;
        return border + (stretch ? (t - border) * middle / (size - 2 * border) : (t - border) % middle);
    }

    // Three channels that differ from pixel to pixel and from each other.
    static std::uint32_t Channels(int seed, int x, int y, int cx, int cy) {
        std::uint32_t pixel = 0;
        for (int c = 0; c < 3; ++c)
            pixel |= static_cast<std::uint32_t>((seed + x * cx + y * cy + c * 71) % 256) << (8 * c);
        return pixel;
    }

    TsSkinManager manager;
    TsMaskData mask;
};

TEST_F(MaskPaint, NinePartsTileOrStretchAndSkipTheCentre) {
    for (bool stretch : {false, true}) {
        mask.DrawFlags = stretch ? 1 : 0;
        auto target = FilledBitmap(16, 13, 0xFF777777u);
        DrawBordersMask(*target, RECT{1, 1, 15, 12}, EmptyBackdrop, mask, 1, false);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 14; ++x) {
                bool centre = x >= 3 && x < 11 && y >= 3 && y < 8;
                std::uint32_t expected =
                    centre ? 0xFF777777u : Source(1, SourceAxis(x, 14, 3, stretch), SourceAxis(y, 11, 3, stretch));
                ASSERT_EQ(PixelAt(*target, x + 1, y + 1), expected) << stretch << " " << x << "," << y;
            }
        EXPECT_EQ(PixelAt(*target, 0, 0), 0xFF777777u);
        mask.DrawFlags |= 4;  // with the centre
        DrawBordersMask(*target, RECT{1, 1, 15, 12}, EmptyBackdrop, mask, 1, false);
        EXPECT_EQ(PixelAt(*target, 6, 5), Source(1, SourceAxis(5, 14, 3, stretch), SourceAxis(4, 11, 3, stretch)));
    }
}

TEST_F(MaskPaint, BordersShrinkToHalvesOfSmallRectangles) {
    mask.LeftWidth = mask.TopWidth = mask.RightWidth = mask.BottomWidth = 4;  // middle of 1
    struct Case {
        int size, firstRight;  // first column taken from the right border
    };
    for (Case c : {Case{10, 5}, Case{9, 5}, Case{7, 4}}) {
        auto target = FilledBitmap(c.size, c.size, 0u);
        DrawBordersMask(*target, RECT{0, 0, c.size, c.size}, EmptyBackdrop, mask, 0, false);
        EXPECT_EQ(PixelAt(*target, c.firstRight - 1, 0), Source(0, c.firstRight - 1, 0)) << c.size;
        EXPECT_EQ(PixelAt(*target, c.firstRight, 0), Source(0, kFrame - (c.size - c.firstRight), 0)) << c.size;
    }
    auto thin = FilledBitmap(4, 4, 0u);
    DrawBordersMask(*thin, RECT{0, 0, 1, 4}, EmptyBackdrop, mask, 0, false);
    EXPECT_EQ(PixelAt(*thin, 0, 0), 0u);
}

// A bitmap with rows but no columns holds no pixels at all: painting into it draws nothing
// instead of asking for rows it does not have.
TEST_F(MaskPaint, ABitmapWithoutColumnsTakesNothing) {
    TBitmap empty;
    empty.SetPixelFormat(pf32bit);
    empty.SetSize(0, 5);
    ASSERT_EQ(empty.Height(), 5);
    EXPECT_NO_THROW(DrawBordersMask(empty, RECT{0, 0, 10, 5}, EmptyBackdrop, mask, 0, false));
    mask.ExtraBands = 1;
    mask.SourceRect = RECT{0, 0, 2 * kFrame, kFrame / 2};
    EXPECT_NO_THROW(DrawMaskGlyph(empty, POINT{0, 0}, 0, 1, mask, EmptyBackdrop));
}

TEST_F(MaskPaint, StatesPickFramesClampedBothWays) {
    struct Case {
        int state, flags, frame;  // frame -1: nothing drawn
    };
    for (Case c : {Case{0, 0, 0}, Case{5, 0, 1}, Case{-3, 0, 0}, Case{0, 2, -1}, Case{1, 2, 1}}) {
        mask.DrawFlags = static_cast<std::int16_t>(c.flags);
        auto target = FilledBitmap(9, 9, 0u);
        DrawBordersMask(*target, RECT{0, 0, 9, 9}, EmptyBackdrop, mask, c.state, false);
        EXPECT_EQ(PixelAt(*target, 0, 0), c.frame < 0 ? 0u : Source(c.frame, 0, 0)) << c.state;
        auto glyph = FilledBitmap(9, 9, 0u);
        DrawMaskGlyph(*glyph, POINT{0, 0}, c.state, 1, mask, EmptyBackdrop);
        EXPECT_EQ(PixelAt(*glyph, 8, 8), Source(std::max(c.frame, c.state > 0 ? 1 : 0), 8, 8)) << c.state;
    }
}

TEST_F(MaskPaint, KeyCornersShowTheBackdropInsideItOnly) {
    PixelAt(Master(), 0, 0) = PixelAt(Master(), 1, 0) = TransparentKey;
    mask.CornerKind = 1;
    auto behind = FilledBitmap(3, 3, 0xFF123456u);
    auto target = FilledBitmap(9, 9, 0u);
    // The target lies one pixel left of and above the backdrop's picture.
    DrawBordersMask(*target, RECT{0, 0, 9, 9}, InitBackgroundSource(behind.get(), -1, -1), mask, 0, true);
    EXPECT_EQ(PixelAt(*target, 0, 0), 0u);  // behind it: outside the backdrop, left alone
    EXPECT_EQ(PixelAt(*target, 1, 0), 0u);
    auto inside = FilledBitmap(9, 9, 0u);
    DrawBordersMask(*inside, RECT{0, 0, 9, 9}, InitBackgroundSource(behind.get(), 0, 0), mask, 0, true);
    EXPECT_EQ(PixelAt(*inside, 1, 0), 0xFF123456u);
    auto unknown = FilledBitmap(9, 9, 0u);
    TsBackgroundSource colour;
    colour.Color = 0x0000FF;
    DrawBordersMask(*unknown, RECT{0, 0, 9, 9}, colour, mask, 0, true);
    EXPECT_EQ(PixelAt(*unknown, 0, 0), 0xFFFF0000u);
    // Nothing known behind: the key colour is not painted as if it were one.
    auto nothingKnown = FilledBitmap(9, 9, 0xFF010203u);
    DrawBordersMask(*nothingKnown, RECT{0, 0, 9, 9}, EmptyBackdrop, mask, 0, true);
    EXPECT_EQ(PixelAt(*nothingKnown, 0, 0), 0xFF010203u);
    auto glyph = FilledBitmap(9, 9, 0xFF010203u);
    DrawMaskGlyph(*glyph, POINT{0, 0}, 0, 1, mask, EmptyBackdrop);
    EXPECT_EQ(PixelAt(*glyph, 1, 0), 0xFF010203u);
    EXPECT_EQ(PixelAt(*glyph, 2, 0), Source(0, 2, 0));
}

TEST_F(MaskPaint, MaskBandsMixPictureAndTarget) {
    mask.ExtraBands = 1;
    mask.SourceRect.bottom = 2 * kFrame;
    PixelAt(Master(), 1, kFrame) = 0xFFFFFFFFu;  // white: keeps the target
    PixelAt(Master(), 2, kFrame) = 0xFF808080u;
    auto target = FilledBitmap(9, 9, 0xFF000000u);
    DrawBordersMask(*target, RECT{0, 0, 9, 9}, EmptyBackdrop, mask, 0, false);
    EXPECT_EQ(PixelAt(*target, 0, 0), Source(0, 0, 0));
    EXPECT_EQ(PixelAt(*target, 1, 0) & 0xFFFFFFu, 0u);
    std::uint32_t s = Source(0, 2, 0);
    std::uint32_t half = ((0u - ((s >> 8) & 0xFF)) * 128 + ((s >> 8) & 0xFF) * 256) >> 8 & 0xFF;
    EXPECT_EQ((PixelAt(*target, 2, 0) >> 8) & 0xFF, half);
    // A glyph through its mask grows the target's alpha.
    auto glyph = FilledBitmap(9, 9, 0x00000000u);
    DrawMaskGlyph(*glyph, POINT{-1, 0}, 0, 1, mask, EmptyBackdrop);
    EXPECT_EQ(PixelAt(*glyph, 0, 0) & 0xFFFFFFu, 0u);  // source column 1: white mask
    EXPECT_EQ(PixelAt(*glyph, 2, 0), Source(0, 3, 0));
    EXPECT_EQ(PixelAt(*glyph, 1, 0) >> 24, 127u);
}

// Key-coloured corner pixels stay out of the region, also those it already lacked.
TEST_F(MaskPaint, BordersOnlyCutKeyCornersFromTheRegion) {
    PixelAt(Master(), 1, 0) = TransparentKey | 0xFF000000u;  // a run in the middle of a row
    PixelAt(Master(), 2, 2) = TransparentKey | 0xFF000000u;  // a run at the end of the corner's row
    auto bitmap = FilledBitmap(12, 12, 0xFF444444u);
    HRGN region = CreateRectRgn(0, 0, 12, 12);
    HRGN missing = CreateRectRgn(1, 0, 2, 1);
    CombineRgn(region, region, missing, RGN_DIFF);
    DeleteObject(missing);
    DrawBordersOnly(*bitmap, region, false, mask, 0);
    EXPECT_FALSE(PtInRegion(region, 1, 0));
    EXPECT_TRUE(PtInRegion(region, 2, 0));
    EXPECT_FALSE(PtInRegion(region, 2, 2));
    EXPECT_TRUE(PtInRegion(region, 0, 0));
    EXPECT_EQ(PixelAt(*bitmap, 1, 0), 0xFF444444u);  // skipped, not drawn
    EXPECT_EQ(PixelAt(*bitmap, 0, 0), Source(0, 0, 0));
    EXPECT_EQ(PixelAt(*bitmap, 11, 11), Source(0, 8, 8));
    EXPECT_EQ(PixelAt(*bitmap, 5, 0), Source(0, 3 + (5 - 3) % 3, 0));  // tiled top edge
    EXPECT_EQ(PixelAt(*bitmap, 6, 6), 0xFF444444u);                    // centre untouched
    DeleteObject(region);
}

// Corners and edges of a borders-only frame, tiled or stretched, all take the transparency band
// the same way: per channel picture + (target - picture) x band / 256, truncated, the target's
// alpha kept. Picture, band and target differ in every pixel and channel, so a piece copied
// opaque or mixed through the wrong band pixel shows.
TEST_F(MaskPaint, BordersOnlyMixEveryPieceThroughTheBand) {
    auto channels = [](int seed, int x, int y, int cx, int cy) {
        std::uint32_t pixel = 0;
        for (int c = 0; c < 3; ++c)
            pixel |= static_cast<std::uint32_t>((seed + x * cx + y * cy + c * 83) % 256) << (8 * c);
        return pixel;
    };
    auto picture = [&](int f, int x, int y) { return 0xFF000000u | channels(f * 90, x, y, 47, 29); };
    auto band = [&](int f, int x, int y) { return 0xFF000000u | channels(f * 61 + 5, x, y, 37, 113); };
    auto under = [&](int x, int y) {
        return static_cast<std::uint32_t>(0x40 + x + y) << 24 | channels(7, x, y, 13, 59);
    };
    mask.ExtraBands = 1;
    mask.SourceRect.bottom = 2 * kFrame;
    for (int f = 0; f < 2; ++f)
        for (int y = 0; y < kFrame; ++y)
            for (int x = 0; x < kFrame; ++x) ASSERT_FALSE(IsSkinKeyPixel(picture(f, x, y)));
    DrawFramesAndBands(picture, band);
    auto mixed = [](std::uint32_t d, std::uint32_t s, std::uint32_t m) {
        std::uint32_t out = d & 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            double sv = test::ChannelOf(s, c), dv = test::ChannelOf(d, c), mv = test::ChannelOf(m, c);
            out |= static_cast<std::uint32_t>(sv + std::trunc((dv - sv) * mv / 256)) << (8 * c);
        }
        return out;
    };
    const int W = 14, H = 11, state = 1;
    for (bool stretch : {false, true})
        for (bool centre : {false, true}) {
            mask.DrawFlags = (stretch ? 1 : 0) | (centre ? 4 : 0);
            auto bitmap = NewPf32Bitmap(W, H);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) PixelAt(*bitmap, x, y) = under(x, y);
            DrawBordersOnly(*bitmap, nullptr, centre, mask, state);
            int wrong = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    bool inCentre = x >= 3 && x < W - 3 && y >= 3 && y < H - 3;
                    int sx = SourceAxis(x, W, 3, stretch), sy = SourceAxis(y, H, 3, stretch);
                    std::uint32_t expected = inCentre && !centre
                                                 ? under(x, y)
                                                 : mixed(under(x, y), picture(state, sx, sy), band(state, sx, sy));
                    if (PixelAt(*bitmap, x, y) != expected && ++wrong <= 3)
                        ADD_FAILURE() << (stretch ? "stretched" : "tiled") << (centre ? " with centre" : "") << " at "
                                      << x << "," << y << ": " << std::hex << PixelAt(*bitmap, x, y)
                                      << " != " << expected;
                }
            EXPECT_EQ(wrong, 0) << (stretch ? "stretched" : "tiled") << (centre ? " with centre" : "");
        }
}

// Wide frames go through the band several pixels at a time; key pixels among them, in corners
// and edges, must still show the backdrop (corners) or leave the target (edges), and every other
// pixel must be the band's mix, its alpha made opaque exactly where the corners read the backdrop.
TEST_F(MaskPaint, WideBandedFramesMixEveryPixelAroundKeyPixels) {
    auto isKey = [](int f, int x, int y) { return (f * 5 + x * 7 + y * 3) % 11 == 0; };
    auto picture = [&](int f, int x, int y) {
        return isKey(f, x, y) ? 0xFF000000u | TransparentKey : 0xFF000000u | Channels(f * 40, x, y, 53, 31);
    };
    auto band = [&](int f, int x, int y) { return 0xFF000000u | Channels(f * 17 + 9, x, y, 41, 107); };
    auto under = [&](int x, int y) {
        return static_cast<std::uint32_t>(0x30 + x + 3 * y) << 24 | Channels(3, x, y, 11, 67);
    };
    auto behind = [&](int x, int y) { return 0x20000000u | Channels(101, x, y, 5, 19); };
    mask.ExtraBands = 1;
    mask.CornerKind = 1;
    mask.SourceRect.bottom = 2 * kFrame;
    DrawFramesAndBands(picture, band);
    // (d x m + s x (256 - m)) shr 8 per channel.
    auto mixed = [](std::uint32_t d, std::uint32_t s, std::uint32_t m) {
        std::uint32_t out = d & 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            double sv = test::ChannelOf(s, c), dv = test::ChannelOf(d, c), mv = test::ChannelOf(m, c);
            out |= static_cast<std::uint32_t>(std::floor((dv * mv + sv * (256 - mv)) / 256)) << (8 * c);
        }
        return out;
    };
    const int W = 38, H = 13, state = 1;
    auto backdrop = NewPf32Bitmap(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) PixelAt(*backdrop, x, y) = behind(x, y);
    for (bool stretch : {false, true})
        for (bool useBackdrop : {false, true}) {
            mask.DrawFlags = stretch ? 1 : 0;
            auto bitmap = NewPf32Bitmap(W, H);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) PixelAt(*bitmap, x, y) = under(x, y);
            DrawBordersMask(*bitmap, RECT{0, 0, W, H}, InitBackgroundSource(backdrop.get(), 0, 0), mask, state,
                            useBackdrop);
            int wrong = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const bool inCentre = x >= 3 && x < W - 3 && y >= 3 && y < H - 3;
                    const bool corner = (x < 3 || x >= W - 3) && (y < 3 || y >= H - 3);
                    const bool readsBackdrop = corner && useBackdrop;
                    const int sx = SourceAxis(x, W, 3, stretch), sy = SourceAxis(y, H, 3, stretch);
                    std::uint32_t expected = under(x, y);
                    if (!inCentre && isKey(state, sx, sy))
                        expected = readsBackdrop ? behind(x, y) | 0xFF000000u : under(x, y);
                    else if (!inCentre)
                        expected = mixed(under(x, y), picture(state, sx, sy), band(state, sx, sy)) |
                                   (readsBackdrop ? 0xFF000000u : 0);
                    if (PixelAt(*bitmap, x, y) != expected && ++wrong <= 3)
                        ADD_FAILURE() << (stretch ? "stretched" : "tiled") << (useBackdrop ? " over the backdrop" : "")
                                      << " at " << x << "," << y << ": " << std::hex << PixelAt(*bitmap, x, y)
                                      << " != " << expected;
                }
            EXPECT_EQ(wrong, 0) << (stretch ? "stretched" : "tiled") << (useBackdrop ? " over the backdrop" : "");
        }
}

// Every size from the narrowest with whole borders up, placed inside the target or hanging over
// its top-left corner, tiled and stretched, banded or keyed (corners through the key colour,
// edges copied), against three backdrops: another bitmap, the target itself (key pixels keep
// what the target holds, made opaque) and none. Rows of every length leave every remainder after
// groups of four; a middle of one pixel takes one of the three source columns. Targets whose rows
// repeat in runs of four, against stretched rows that repeat in runs of two or three, catch a
// row copied from the one above where the two held different pixels.
TEST_F(MaskPaint, EverySizeAndPlacementMatchesTheNinePartModel) {
    auto isKey = [](int f, int x, int y) { return (f * 3 + x * 5 + y * 7) % 13 == 0; };
    auto picture = [&](int f, int x, int y) {
        return isKey(f, x, y) ? 0xFF000000u | TransparentKey : 0xFF000000u | Channels(f * 40, x, y, 53, 31);
    };
    // Black (the picture as it is) in a third of the band's pixels.
    auto band = [&](int f, int x, int y) {
        return (x + 2 * y) % 3 == 0 ? 0xFF000000u : 0xFF000000u | Channels(f * 17 + 9, x, y, 41, 107);
    };
    bool rowsInRuns = false;
    auto under = [&](int x, int y) {
        const int row = rowsInRuns ? y / 4 : y;
        return static_cast<std::uint32_t>(0x30 + x + 3 * row) << 24 | Channels(3, x, row, 11, 67);
    };
    auto behind = [&](int x, int y) { return 0x20000000u | Channels(101, x, y, 5, 19); };
    auto mixed = [](std::uint32_t d, std::uint32_t s, std::uint32_t m) {
        std::uint32_t out = d & 0xFF000000u;
        for (int c = 0; c < 3; ++c)
            out |= static_cast<std::uint32_t>((test::ChannelOf(d, c) * test::ChannelOf(m, c) +
                                               test::ChannelOf(s, c) * (256 - test::ChannelOf(m, c))) /
                                              256)
                   << (8 * c);
        return out;
    };
    mask.CornerKind = 1;
    DrawFramesAndBands(picture, band);
    enum class Behind { OtherBitmap, Target, Nothing };
    const int state = 1, T = 16;  // the target is T x T
    auto others = NewPf32Bitmap(T, T);
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) PixelAt(*others, x, y) = behind(x, y);
    for (bool runs : {false, true})
        for (bool banded : {true, false})
            for (bool stretch : {false, true})
                for (Behind kind : {Behind::OtherBitmap, Behind::Target, Behind::Nothing})
                    for (int size : {6, 7, 9, 14})
                        for (int shift : {0, -2}) {
                            rowsInRuns = runs;
                            mask.ExtraBands = banded ? 1 : 0;
                            mask.SourceRect.bottom = banded ? 2 * kFrame : kFrame;
                            mask.DrawFlags = stretch ? 1 : 0;
                            auto bitmap = NewPf32Bitmap(T, T);
                            for (int y = 0; y < T; ++y)
                                for (int x = 0; x < T; ++x) PixelAt(*bitmap, x, y) = under(x, y);
                            const TsBackgroundSource backdrop =
                                kind == Behind::OtherBitmap ? InitBackgroundSource(others.get(), 0, 0)
                                : kind == Behind::Target    ? InitBackgroundSource(bitmap.get(), 0, 0)
                                                            : EmptyBackdrop;
                            const int W = size, H = size - 1;
                            DrawBordersMask(*bitmap, RECT{shift, shift, shift + W, shift + H}, backdrop, mask, state,
                                            true);
                            int wrong = 0;
                            for (int y = 0; y < T; ++y)
                                for (int x = 0; x < T; ++x) {
                                    const int lx = x - shift, ly = y - shift;
                                    const bool inside = lx < W && ly < H;
                                    const bool inCentre = lx >= 3 && lx < W - 3 && ly >= 3 && ly < H - 3;
                                    const bool corner = (lx < 3 || lx >= W - 3) && (ly < 3 || ly >= H - 3);
                                    std::uint32_t expected = under(x, y);
                                    // Banded edges shrinking from the 3-pixel middle to 2 are scaled
                                    // smoothly (tested on their own), not by this model.
                                    const bool sideEdge = (lx < 3 || lx >= W - 3) && !corner,
                                               topEdge = (ly < 3 || ly >= H - 3) && !corner;
                                    if (inside && banded && stretch &&
                                        ((sideEdge && H - 6 == 2) || (topEdge && W - 6 == 2)))
                                        continue;
                                    if (inside && !inCentre) {
                                        const int sx = SourceAxis(lx, W, 3, stretch),
                                                  sy = SourceAxis(ly, H, 3, stretch);
                                        const bool readsBackdrop = corner && kind != Behind::Nothing;
                                        const std::uint32_t opaque = readsBackdrop ? 0xFF000000u : 0;
                                        if (!banded && !corner)  // edges without a band are copied as they are
                                            expected = picture(state, sx, sy);
                                        else if (!isKey(state, sx, sy))
                                            expected = (banded ? mixed(under(x, y), picture(state, sx, sy),
                                                                       band(state, sx, sy))
                                                               : picture(state, sx, sy)) |
                                                       opaque;
                                        else if (readsBackdrop)
                                            expected =
                                                (kind == Behind::Target ? under(x, y) : behind(x, y)) | 0xFF000000u;
                                    }
                                    if (PixelAt(*bitmap, x, y) != expected && ++wrong <= 3)
                                        ADD_FAILURE() << "runs " << runs << " banded " << banded << " stretch "
                                                      << stretch << " behind " << static_cast<int>(kind) << " size "
                                                      << size << " shift " << shift << " at " << x << "," << y << ": "
                                                      << std::hex << PixelAt(*bitmap, x, y) << " != " << expected;
                                }
                            ASSERT_EQ(wrong, 0);
                        }
}

// A clip leaves the target outside it as it was and paints inside it what the unclipped mask
// paints there, wherever it cuts the nine parts.
TEST_F(MaskPaint, AClipKeepsWhatLiesOutsideIt) {
    for (int f = 0; f < 2; ++f)
        for (int y = 0; y < kFrame; ++y)
            for (int x = 0; x < kFrame; ++x)
                PixelAt(Master(), f * kFrame + x, kFrame + y) = 0xFF000000u | Channels(f * 17 + 9, x, y, 41, 107);
    mask.ExtraBands = 1;
    mask.SourceRect.bottom = 2 * kFrame;
    mask.DrawFlags = 1;
    const int T = 16;
    auto under = [](int x, int y) { return 0x80000000u | Channels(3, x, y / 4, 11, 67); };
    auto painted = [&](const RECT* clip) {
        auto bitmap = NewPf32Bitmap(T, T);
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) PixelAt(*bitmap, x, y) = under(x, y);
        const RECT r{1, 1, 15, 14};
        if (clip)
            DrawBordersMask(*bitmap, r, EmptyBackdrop, mask, 1, true, *clip);
        else
            DrawBordersMask(*bitmap, r, EmptyBackdrop, mask, 1, true);
        return bitmap;
    };
    const auto whole = painted(nullptr);
    const RECT clips[] = {{0, 4, T, T}, {2, 2, 9, 12}, {12, 0, T, 3}, {-50, -50, 50, 50}, {5, 5, 5, 9}};
    for (const RECT& clip : clips) {
        const auto bitmap = painted(&clip);
        int wrong = 0;
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                const std::uint32_t expected = inside ? PixelAt(*whole, x, y) : under(x, y);
                if (PixelAt(*bitmap, x, y) != expected && ++wrong <= 3)
                    ADD_FAILURE() << "clip " << clip.left << "," << clip.top << "," << clip.right << "," << clip.bottom
                                  << " at " << x << "," << y << ": " << std::hex << PixelAt(*bitmap, x, y)
                                  << " != " << expected;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(MaskPaint, BordersOnlyHalveWideBorders) {
    mask.LeftWidth = mask.RightWidth = 4;
    for (auto [width, firstRight] : {std::pair{7, 4}, std::pair{8, 4}}) {
        auto bitmap = FilledBitmap(width, 9, 0u);
        DrawBordersOnly(*bitmap, nullptr, false, mask, 0);
        EXPECT_EQ(PixelAt(*bitmap, firstRight, 0), Source(0, kFrame - (width - firstRight), 0)) << width;
        EXPECT_EQ(PixelAt(*bitmap, firstRight - 1, 0), Source(0, firstRight - 1, 0)) << width;
    }
}

}  // namespace
}  // namespace parch

namespace parch {
namespace {

// A 9 x 9 picture of nine 3 x 3 zones, zone k (row by row) holding colour k + 1.
std::unique_ptr<TBitmap> NineZones() {
    auto picture = test::FilledBitmap(9, 9, 0);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            test::PixelAt(*picture, x, y) = 0xFF000000u | static_cast<std::uint32_t>((y / 3) * 3 + x / 3 + 1);
    return picture;
}

int ZoneAt(TBitmap& bitmap, int x, int y) {
    return static_cast<int>(test::PixelAt(bitmap, x, y) & 0xFFFFFFu);
}

// Stretched banded pieces: the centre and an edge that shrinks along one side are scaled
// smoothly, so a picture of three red steps shows values between the steps; an edge that grows
// stays nearest pixel and shows the steps only.
TEST_F(MaskPaint, StretchedBandedCentreAndShrinkingEdgesAreSmooth) {
    const std::uint32_t steps[3] = {0x00, 0x78, 0xF0};
    auto red = [&](int i) { return 0xFF000000u | steps[i % 3] << 16 | 0x4040u; };
    mask.ExtraBands = 1;
    mask.SourceRect.bottom = 2 * kFrame;
    mask.DrawFlags = 1 | 4;
    struct Case {
        const char* what;
        bool alongRows;  // the steps change from row to row, else from column to column
        int w, h;        // target size
        int x, y0, y1;   // the column and rows looked at (x0 = x1 = x when alongRows is false: row y0)
        bool smooth;
    };
    for (Case c : {Case{"centre", false, 14, 11, -1, 5, 5, true}, Case{"shrinking left edge", true, 9, 8, 1, 3, 5, true},
                   Case{"growing left edge", true, 9, 11, 1, 3, 8, false}}) {
        DrawFramesAndBands([&](int, int x, int y) { return red(c.alongRows ? y : x); },
                           [](int, int, int) { return 0xFF000000u; });
        auto target = FilledBitmap(c.w, c.h, 0xFF777777u);
        DrawBordersMask(*target, RECT{0, 0, c.w, c.h}, EmptyBackdrop, mask, 1, false);
        bool between = false;
        auto look = [&](int x, int y) {
            const std::uint32_t v = PixelAt(*target, x, y) >> 16 & 0xFF;
            if (v != steps[0] && v != steps[1] && v != steps[2]) between = true;
        };
        if (c.alongRows)
            for (int y = c.y0; y < c.y1; ++y) look(c.x, y);
        else
            for (int x = 3; x < c.w - 3; ++x) look(x, c.y0);
        EXPECT_EQ(between, c.smooth) << c.what;
    }
}

// A banded centre from one picture pixel with a black band is that colour, opaque, over a
// target that was not; with a white band the target keeps what it held.
TEST_F(MaskPaint, OnePixelCentreFillsOpaque) {
    mask.LeftWidth = mask.TopWidth = mask.RightWidth = mask.BottomWidth = 4;  // middle of 1
    mask.ExtraBands = 1;
    mask.SourceRect.bottom = 2 * kFrame;
    DrawFramesAndBands([](int, int, int) { return 0x00336699u; }, [](int, int, int) { return 0u; });
    for (int flags : {4, 5}) {
        mask.DrawFlags = static_cast<std::int16_t>(flags);
        auto target = FilledBitmap(14, 12, 0x00777777u);
        DrawBordersMask(*target, RECT{0, 0, 14, 12}, EmptyBackdrop, mask, 1, false);
        EXPECT_EQ(PixelAt(*target, 6, 6), 0xFF336699u) << flags;
        EXPECT_EQ(PixelAt(*target, 9, 7), 0xFF336699u) << flags;
    }
    // A white band keeps what the centre held.
    DrawFramesAndBands([](int, int, int) { return 0x00336699u; }, [](int, int, int) { return 0x00FFFFFFu; });
    for (int flags : {4, 5}) {
        mask.DrawFlags = static_cast<std::int16_t>(flags);
        auto target = FilledBitmap(14, 12, 0x00777777u);
        DrawBordersMask(*target, RECT{0, 0, 14, 12}, EmptyBackdrop, mask, 1, false);
        EXPECT_EQ(PixelAt(*target, 6, 6), 0x00777777u) << flags;
        EXPECT_EQ(PixelAt(*target, 9, 7), 0x00777777u) << flags;
    }
}

TEST(KeepingCorners, CornersStayEdgesAndCentreFill) {
    auto source = NineZones();
    struct Probe {
        int x, y, zone;  // zone 0: left untouched
    };
    struct Case {
        const char* what;
        RECT inner, modes;
        int centreMode;
        bool centre;
        std::vector<Probe> probes;
    };
    const RECT all{3, 3, 3, 3};
    const Case cases[] = {
        {"tiled edges and centre",
         all,
         RECT{0, 0, 0, 0},
         0,
         true,
         {{0, 0, 1},
          {2, 2, 1},
          {7, 1, 2},
          {11, 2, 2},
          {14, 0, 3},
          {12, 2, 3},
          {1, 6, 4},
          {7, 6, 5},
          {13, 8, 6},
          {0, 11, 7},
          {8, 10, 8},
          {14, 11, 9}}},
        {"stretched edges, no centre",
         all,
         RECT{1, 1, 1, 1},
         1,
         false,
         {{1, 5, 4}, {7, 1, 2}, {7, 6, 0}, {13, 6, 6}, {7, 10, 8}}},
        {"an edge mode of 2 draws no edge", all, RECT{2, 0, 0, 0}, 0, false, {{1, 5, 0}, {13, 5, 6}}},
        {"a smaller inner margin narrows the corner below it",
         RECT{1, 1, 3, 3},
         RECT{0, 0, 0, 0},
         0,
         false,
         {{2, 0, 1}, {0, 2, 1}, {2, 2, 0}, {1, 2, 0}, {5, 0, 2}, {5, 1, 0}, {0, 5, 4}, {1, 5, 0}}},
    };
    for (const Case& c : cases) {
        auto target = test::FilledBitmap(15, 12, 0xFF000000u);
        StretchKeepingCorners(*target, *source, RECT{0, 0, 15, 12}, RECT{0, 0, 9, 9}, all, c.inner, c.modes,
                              c.centreMode, c.centre);
        for (const Probe& p : c.probes)
            EXPECT_EQ(ZoneAt(*target, p.x, p.y), p.zone) << c.what << " at " << p.x << "," << p.y;
    }
}

// A smooth stretch averages the source pixels a target pixel covers, alpha included; the plain
// one takes the nearest. Corners stay as they are either way.
TEST(KeepingCorners, SmoothStretchAveragesTheEdgesAndCentre) {
    // 8 x 8: 2-pixel corners, every other column of the rest black or white, half transparent.
    auto source = test::FilledBitmap(8, 8, 0xFF0000FFu);
    for (int y = 0; y < 8; ++y)
        for (int x = 2; x < 6; ++x) test::PixelAt(*source, x, y) = (x % 2) ? 0x80FFFFFFu : 0x80000000u;
    const RECT corners{2, 2, 2, 2};
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth" : "plain");
        // The middle four columns go into two: each target column covers one black and one white.
        auto target = test::FilledBitmap(6, 8, 0xFF00FF00u);
        StretchKeepingCorners(*target, *source, RECT{0, 0, 6, 8}, RECT{0, 0, 8, 8}, corners, corners,
                              RECT{1, 1, 1, 1}, 1, true, smooth);
        EXPECT_EQ(test::PixelAt(*target, 0, 0), 0xFF0000FFu) << "a corner";
        EXPECT_EQ(test::PixelAt(*target, 5, 7), 0xFF0000FFu) << "a corner";
        for (POINT p : {POINT{2, 0}, POINT{3, 4}, POINT{2, 7}}) {
            const std::uint32_t pixel = test::PixelAt(*target, p.x, p.y);
            const int red = static_cast<int>((pixel >> 16) & 0xFF), alpha = static_cast<int>(pixel >> 24);
            if (smooth) {
                EXPECT_NEAR(red, 0x80, 2) << p.x << "," << p.y;
            } else {
                EXPECT_TRUE(red == 0 || red == 0xFF) << p.x << "," << p.y;
            }
            EXPECT_NEAR(alpha, 0x80, 1) << p.x << "," << p.y;
        }
    }
}

TEST(KeepingCorners, CopiesThroughKeyPixelsOnlyAndInsideTheBitmaps) {
    auto source = NineZones();
    auto target = test::FilledBitmap(6, 6, 0xFF000001u);
    test::PixelAt(*target, 1, 1) = 0xFFFF00FFu;
    test::PixelAt(*target, 5, 5) = 0x00FF00FFu;  // the alpha byte does not matter
    // The source rectangle's corner lies near the picture's edge: only what it holds is copied.
    CopyThroughMaskCorner(*target, *source, RECT{0, 0, 6, 6}, RECT{4, 4, 9, 9}, -1, nullptr, 13);
    EXPECT_EQ(ZoneAt(*target, 1, 1), 5);  // source (5, 5)
    EXPECT_EQ(ZoneAt(*target, 0, 0), 1);
    EXPECT_EQ(test::PixelAt(*target, 5, 5) & 0xFFFFFFu, 0xFF00FFu) << "beyond what the source holds";
    CopyThroughMaskCorner(*target, *source, RECT{0, 0, 6, 6}, RECT{0, 0, 9, 9}, 3, nullptr, 13);
    EXPECT_EQ(test::PixelAt(*target, 5, 5) & 0xFFFFFFu, 0xFF00FFu) << "a mask without a manager: nothing";
}

}  // namespace
}  // namespace parch
