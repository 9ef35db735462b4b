/*
 * Tests the resampler of sBitmapUtils against reference PNG fixtures and against a floating-point
 * model of its filters built here, then its size rules and errors, and then quarter turns and the
 * split of a picture from its mask. The model in Kernel and ModelWeights finds, for one output
 * position, the normalised weights of the source rows or columns that a filter kind covers. The
 * second test multiplies those weights out as a two-dimensional sum for each pixel and allows a
 * difference of two per channel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "base/SysUtils.h"
#include "platform/gdi/PngFile.h"
#include "skin/engine/sBitmapUtils.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

using test::ChannelOf;
using test::FilledBitmap;
using test::PixelAt;

// Fixtures are read from the source tree, so every run uses the same files; callers assert that
// the result is non-null before they use it.
std::unique_ptr<TBitmap> ReadPngFixture(const std::string& name) {
    return test::ReadPngFile(PARCH_SOURCE_DIR "/tests/skin/engine/paint/" + name);
}

// Linear filtering against Pillow's BILINEAR on a mirrored copy of the source, sampled at the
// same positions: up, down and mixed. Pillow rounds after each pass where the resampler cuts,
// which may differ by one per pass.
TEST(Resample, TriangleFilterMatchesPillowBilinear) {
    // Each pair is a target size with its own reference file, named bilinear-WxH.png; every
    // channel, alpha included, must lie within two of that file.
    for (auto [w, h] : {std::pair{74, 46}, {60, 23}, {37, 60}, {20, 11}, {9, 17}, {30, 30}}) {
        auto source = ReadPngFixture("source.png");
        auto expected = ReadPngFixture("bilinear-" + std::to_string(w) + "x" + std::to_string(h) + ".png");
        ASSERT_TRUE(source && expected);
        TBitmap scaled;
        ResampleBitmap(*source, scaled, w, h, 1);
        ASSERT_EQ(scaled.Width(), w);
        ASSERT_EQ(scaled.Height(), h);
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                    worst = std::max(
                        worst, std::abs(ChannelOf(PixelAt(scaled, x, y), c) - ChannelOf(PixelAt(*expected, x, y), c)));
        EXPECT_LE(worst, 2) << w << "x" << h;
    }
}

// The filters of the other kinds, evaluated in floating point with each pixel's weights
// normalised, as a direct two-dimensional sum.
double Kernel(int kind, double h) {
    // h is the distance from the sample centre, already scaled into filter units and never
    // negative because ModelWeights passes a fabs; each branch is only asked for an h below that
    // kind's support.
    switch (kind) {
        case 2: return h * h * (2 * h - 3) + 1;
        case 3: return h < 0.5 ? 0.75 - h * h : 0.5 * (h - 1.5) * (h - 1.5);
        case 4: return h < 1 ? h * h * (h / 2 - 1) + 2.0 / 3 : std::pow(2 - h, 3) / 6;
        case 5: return h == 0 ? 1 : std::sin(std::numbers::pi * h) * std::sin(h) / (std::numbers::pi * h * h);
        default:
            return h < 1 ? h * h * (7.0 / 6 * h - 2) + 8.0 / 9 : h * h * (-7.0 / 18 * h + 2) - 10.0 / 3 * h + 16.0 / 9;
    }
}

std::vector<std::pair<int, double>> ModelWeights(int kind, int size, int newSize, int i) {
    // The support radius of each kind, indexed by kind from 0 to 6; kind 1 has a place in the
    // table but is checked against the Pillow files instead.
    const double support[] = {0.51, 1, 1, 1.5, 2, 3, 2};
    // When shrinking, a d below one widens the filter: for 50 out of 100 rows d is 0.5, so a
    // support of 2 reaches 4 source rows on each side.
    double d = newSize < size ? static_cast<double>(newSize) / size : 1;
    // The centre passes through float, so the model rounds the position as a single-precision
    // value would; for size 100, newSize 50 and i 3 the centre is 6.
    double c = static_cast<float>(static_cast<double>(size) * i / newSize);
    std::vector<std::pair<int, double>> weights;
    double total = 0;
    for (int j = static_cast<int>(std::floor(c - support[kind] / d)); j <= std::ceil(c + support[kind] / d); ++j) {
        double h = std::fabs(c - j) * d;
        if (h >= support[kind]) continue;
        // Positions outside the picture are reflected back into it: for size 10, j = -1 reads row
        // 1 and j = 10 reads row 9.
        int mirrored = j < 0 ? -j : (j >= size ? 2 * size - 1 - j : j);
        weights.emplace_back(mirrored, Kernel(kind, h));
        total += Kernel(kind, h);
    }
    // Normalising makes the weights of each output sum to one, which the flat-picture test below
    // relies on.
    for (auto& weight : weights) weight.second /= total;
    return weights;
}

TEST(Resample, OtherKindsMatchAFloatingPointModel) {
    auto source = ReadPngFixture("source.png");
    ASSERT_TRUE(source);
    for (int kind = 2; kind <= 6; ++kind)
        for (auto [w, h] : {std::pair{50, 31}, {25, 15}}) {
            TBitmap scaled;
            // The resampler works on a 32-bit copy, while the model reads the pixels of the
            // original.
            auto copy = NewPf32Bitmap(0, 0);
            copy->Assign(source.get());
            ResampleBitmap(*copy, scaled, w, h, kind);
            int worst = 0;
            for (int y = 0; y < h; ++y) {
                auto rows = ModelWeights(kind, source->Height(), h, y);
                for (int x = 0; x < w; ++x) {
                    auto columns = ModelWeights(kind, source->Width(), w, x);
                    // Only the three colour channels are compared here; alpha is not.
                    for (int c = 0; c < 3; ++c) {
                        double sum = 0;
                        // Each source row is first summed across and clamped to 0..255, and only
                        // then are the vertical weights applied, so the model keeps a clamp
                        // between the two passes.
                        for (auto [sy, wy] : rows) {
                            double across = 0;
                            for (auto [sx, wx] : columns) across += wx * ChannelOf(PixelAt(*source, sx, sy), c);
                            sum += wy * std::clamp(across, 0.0, 255.0);
                        }
                        worst = std::max(worst, std::abs(ChannelOf(PixelAt(scaled, x, y), c) -
                                                         static_cast<int>(std::clamp(sum, 0.0, 255.0))));
                    }
                }
            }
            EXPECT_LE(worst, 2) << "kind " << kind << " " << w << "x" << h;
        }
}

// Flat areas stay flat when shrinking: each pixel's weights sum to one.
TEST(Resample, ShrinkingAFlatPictureKeepsItFlat) {
    // A flat 40 x 40 grey shrunk to 30 x 30 must stay exactly 0xFFC8C8C8 for every filter kind.
    for (int kind = 0; kind < kResampleFilterCount; ++kind) {
        auto grey = FilledBitmap(40, 40, 0xFFC8C8C8u);
        TBitmap scaled;
        ResampleBitmap(*grey, scaled, 30, 30, kind);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) ASSERT_EQ(PixelAt(scaled, x, y), 0xFFC8C8C8u) << kind << " " << x << "," << y;
    }
}

TEST(Resample, SizesAndErrors) {
    auto picture = FilledBitmap(4, 4, 0xFF102030u);
    TBitmap untouched;
    // A width of zero or a negative height leaves an empty target empty.
    ResampleBitmap(*picture, untouched, 0, 5, 1);
    ResampleBitmap(*picture, untouched, 5, -1, 1);
    EXPECT_TRUE(untouched.Empty());
    // No columns asked for: the earlier picture of the target goes.
    auto earlier = FilledBitmap(3, 3, 0xFF405060u);
    // Even with zero columns the target takes the asked height of 5.
    ResampleBitmap(*picture, *earlier, 0, 5, 1);
    EXPECT_EQ(earlier->Width(), 0);
    EXPECT_EQ(earlier->Height(), 5);
    auto line = FilledBitmap(1, 10, 0u);
    // A source one pixel wide cannot be resampled to 5 columns and raises an Exception with this
    // message.
    try {
        ResampleBitmap(*line, untouched, 5, 5, 1);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Source bitmap is too small");
    }
    TBitmap same;
    ResampleBitmap(*picture, same, 4, 4, 1);
    EXPECT_EQ(PixelAt(same, 3, 3), 0xFF102030u);
    // Doubling 2 x 2 keeps the corner that sits on a sample position.
    auto corners = FilledBitmap(2, 2, 0xFF000000u);
    PixelAt(*corners, 1, 0) = 0xFFFFFFFFu;
    TBitmap doubled;
    // Output column x samples source position 2·x/4. Column 2 lands on source column 1, which is
    // white; column 1 falls halfway between, where the mix of 127.5 comes out as 127.
    ResampleBitmap(*corners, doubled, 4, 4, 1);
    EXPECT_EQ(PixelAt(doubled, 0, 0), 0xFF000000u);
    EXPECT_EQ(PixelAt(doubled, 2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(ChannelOf(PixelAt(doubled, 1, 0), 0), 127);
}

TEST(BitmapUtils, QuarterTurnsAndMaskedImages) {
    auto picture = NewPf32Bitmap(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) PixelAt(*picture, x, y) = static_cast<std::uint32_t>(y * 3 + x);
    // With true, the 3 x 2 picture becomes 2 x 3 and pixel (x, y) moves to (H − 1 − y, x). Pixel
    // (2, 1), which holds 5, lands on (0, 2), and turning with false brings it back.
    auto turned = RotateBitmap90(*picture, true);
    ASSERT_EQ(turned->Width(), 2);
    ASSERT_EQ(turned->Height(), 3);
    EXPECT_EQ(PixelAt(*turned, 1, 0), 0u);  // (0, 0) goes to (H - 1 - 0, 0)
    EXPECT_EQ(PixelAt(*turned, 0, 2), 5u);
    auto back = RotateBitmap90(*turned, false);
    EXPECT_EQ(PixelAt(*back, 2, 1), 5u);
    auto grey = NewPf32Bitmap(2, 2);
    // Only 32-bit pixels are turned; a 24-bit picture yields null.
    grey->SetPixelFormat(pf24bit);
    EXPECT_EQ(RotateBitmap90(*grey, true), nullptr);

    auto masked = FilledBitmap(10, 21, 0xFF336699u);
    // Row 10 carries red x·20 in each column. The split is expected to keep the upper colour and
    // take alpha 255 minus that red: column 3 has red 60, so alpha 195.
    for (int x = 0; x < 10; ++x) PixelAt(*masked, x, 10) = 0xFF00FF00u | static_cast<std::uint32_t>(x * 20 << 16);
    auto split = SplitMaskedImage(*masked, RECT{0, 0, 10, 21});
    ASSERT_EQ(split->Height(), 10);
    EXPECT_EQ(PixelAt(*split, 3, 0), 0x00336699u | static_cast<std::uint32_t>(255 - 60) << 24);
    // A rectangle one row high yields no split picture.
    EXPECT_EQ(SplitMaskedImage(*masked, RECT{0, 0, 10, 1}), nullptr);
}

}  // namespace
}  // namespace parch
