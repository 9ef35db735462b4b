/*
 * Checks the pixel blending routines against plain one-channel models and against each other. The
 * portable routines are swept over every weight, foreground and background value. Foreground and
 * Background spread each value differently over the four channels, so a carry between channels
 * changes the result. Vector variants taken from the registry by instruction set are compared with
 * the portable ones. Every registered variant this processor can run is checked against
 * hand-worked results. Line filters are checked in place, out of place, and for writing nothing
 * past their count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <span>
#include <vector>

#include "bitmap32/Bitmap32Blend.h"
#include "bitmap32/Bitmap32LineFilters.h"
#include "bitmap32/Bitmap32Registry.h"

namespace parch {
namespace {

// The formulas, one channel at a time, written without the two-channels-per-word shortcuts.
int ModelMix255(int f, int b, int w) {
    // Each side is rounded on its own: f = 255, b = 0, w = 128 gives (32640 + 128) >> 8 = 128 plus
    // 0, so 0x80.
    return ((f * w + 128) >> 8) + ((b * (255 - w) + 128) >> 8);
}

// The combine's mix: the two weights sum to 255 and the quotient is rounded once, so a channel
// mixed with an equal one keeps its value at every weight (mix255 gave 254 for 255 and 255 at
// weight 157).
int ModelCombine(int x, int y, int w) {
    // x = y = 255 at w = 157 gives (65025 + 127) / 255 = 255; x = 0, y = 255 at w = 64 gives 48832
    // / 255 = 191.
    return (x * w + y * (255 - w) + 127) / 255;
}

int ChannelOf(TColor32 c, int channel) {
    // Channel 0 is the lowest byte, channel 3 the alpha.
    return static_cast<int>((c >> (8 * channel)) & 0xFF);
}

TColor32 Pack(int b, int g, int r, int a) {
    // Packs from the low byte up; an argument outside 0..255 would spill into the next channel.
    return static_cast<TColor32>(b) | (static_cast<TColor32>(g) << 8) | (static_cast<TColor32>(r) << 16) |
           (static_cast<TColor32>(a) << 24);
}

// A foreground whose four channels carry f in different disguises, and a background likewise
// with b: every channel sees its own (f, b) pair, so carries between channels show.
TColor32 Foreground(int f, int alpha) {
    // XOR gives the red channel a different order of the same 256 values than blue and green have.
    return Pack(f, 255 - f, f ^ 0x5A, alpha);
}
TColor32 Background(int b) {
    return Pack(255 - b, b, b ^ 0xA5, b);
}

// Sweeps all 256³ triples, about 16.8 million. Weight 0 must give the background exactly and 255
// the foreground; between them every channel, alpha included, must match ModelCombine. The first
// mismatch reports and ends the sweep.
TEST(BlendPortable, CombinePixelOverEveryTriple) {
    for (int w = 0; w < 256; ++w)
        for (int f = 0; f < 256; ++f)
            for (int b = 0; b < 256; ++b) {
                const TColor32 x = Foreground(f, f), y = Background(b);
                const TColor32 got = portable::CombinePixel(x, y, w);
                const TColor32 expected = w == 0 ? y : w == 255 ? x : 0;
                if (w == 0 || w == 255) {
                    if (got != expected) ADD_FAILURE() << "w " << w;
                    continue;
                }
                for (int c = 0; c < 4; ++c)
                    if (ChannelOf(got, c) != ModelCombine(ChannelOf(x, c), ChannelOf(y, c), w))
                        return ADD_FAILURE() << "CombinePixel w=" << w << " f=" << f << " b=" << b;
            }
}

TEST(BlendPortable, BlendPixelOverEveryTriple) {
    for (int a = 0; a < 256; ++a)
        for (int f = 0; f < 256; ++f)
            for (int b = 0; b < 256; ++b) {
                const TColor32 fg = Foreground(f, a), bg = Background(b);
                const TColor32 got = portable::BlendPixel(fg, bg);
                // Alpha 0 must give the background and 255 the foreground unchanged; any other
                // alpha is the weight of ModelMix255 in every channel, alpha included.
                if (a == 0 || a == 255) {
                    if (got != (a == 0 ? bg : fg)) return ADD_FAILURE() << "alpha " << a;
                    continue;
                }
                for (int c = 0; c < 4; ++c)
                    if (ChannelOf(got, c) != ModelMix255(ChannelOf(fg, c), ChannelOf(bg, c), a))
                        return ADD_FAILURE() << "BlendPixel a=" << a << " f=" << f << " b=" << b;
            }
    // Traced at weight 128: red 128 + 0, blue 0 + 127, alpha 64 + 127 = 191, giving 0xBF80007F.
    EXPECT_EQ(portable::BlendPixel(0x80FF0000u, 0xFF0000FFu), 0xBF80007Fu);
}

TEST(BlendPortable, WeightedBlendMixesAlphaLikeTheColours) {
    // The weight ((M + 1) * A) shr 8 over every master alpha and pixel alpha ...
    for (int m = 0; m < 256; ++m)
        for (int a = 0; a < 256; ++a) {
            const TColor32 fg = Foreground(200, a), bg = Background(30);
            // For example M = 127, A = 255 gives (128 × 255) >> 8 = 127. A weight of 0, from A = 0
            // or a small product, must leave the background exactly.
            const int w = ((m + 1) * a) >> 8;
            const TColor32 got = portable::BlendPixelWeighted(fg, bg, m);
            if (a == 0 || w == 0) {
                if (got != bg) return ADD_FAILURE() << "m " << m << " a " << a;
                continue;
            }
            for (int c = 0; c < 4; ++c)
                if (ChannelOf(got, c) != ModelMix255(ChannelOf(fg, c), ChannelOf(bg, c), w))
                    return ADD_FAILURE() << "m " << m << " a " << a << " channel " << c;
        }
    // ... and every channel pair under every weight that arises with M = 254.
    for (int a = 1; a < 256; ++a)
        for (int f = 0; f < 256; ++f)
            for (int b = 0; b < 256; b += 3) {
                const TColor32 fg = Foreground(f, a), bg = Background(b);
                // With M = 254 the weight is (255 × A) >> 8, 0 at A = 1 and 254 at A = 255. The
                // foreground's alpha channel is a itself, which the model mixes into the
                // background alpha.
                const int w = (255 * a) >> 8;
                const TColor32 got = portable::BlendPixelWeighted(fg, bg, 254);
                const TColor32 expected = w == 0 ? bg
                                                 : Pack(ModelMix255(ChannelOf(fg, 0), ChannelOf(bg, 0), w),
                                                        ModelMix255(ChannelOf(fg, 1), ChannelOf(bg, 1), w),
                                                        ModelMix255(ChannelOf(fg, 2), ChannelOf(bg, 2), w),
                                                        ModelMix255(a, ChannelOf(bg, 3), w));
                if (got != expected) return ADD_FAILURE() << "a " << a << " f " << f << " b " << b;
            }
    // Half-transparent drawing over an opaque background stays opaque.
    EXPECT_EQ(portable::BlendPixelWeighted(0xFFFF0000u, 0xFF0000FFu, 128) >> 24, 0xFFu);
}

TEST(BlendPortable, ChannelOperationsOverEveryPair) {
    struct Op {
        const char* Name;
        TChannelsProc* Routine;
        std::function<int(int, int)> Model;
    };
    // Divide takes a zero divisor to 255; Exclusion of 255 with 255 is 510 − 65025 / 128 = 2,
    // hence 0x02020202.
    const Op ops[] = {
        {"Max", portable::MaxChannels, [](int a, int b) { return std::max(a, b); }},
        {"Min", portable::MinChannels, [](int a, int b) { return std::min(a, b); }},
        {"Average", portable::AverageChannels, [](int a, int b) { return (a + b) / 2; }},
        {"Add", portable::AddChannels, [](int a, int b) { return std::min(a + b, 255); }},
        {"Subtract", portable::SubtractChannels, [](int a, int b) { return std::max(a - b, 0); }},
        {"Divide", portable::DivideChannels, [](int a, int b) { return a == 0 ? 255 : std::min(b * 256 / a, 255); }},
        {"Modulate", portable::ModulateChannels, [](int a, int b) { return a * b / 256; }},
        {"Difference", portable::DifferenceChannels, [](int a, int b) { return std::abs(a - b); }},
        {"Exclusion", portable::ExclusionChannels, [](int a, int b) { return a + b - a * b / 128; }},
    };
    for (const Op& op : ops)
        for (int f = 0; f < 256; ++f)
            for (int b = 0; b < 256; ++b) {
                const TColor32 c1 = Foreground(f, f), c2 = Background(b);
                const TColor32 got = op.Routine(c1, c2);
                for (int c = 0; c < 4; ++c)
                    if (ChannelOf(got, c) != op.Model(ChannelOf(c1, c), ChannelOf(c2, c)))
                        return ADD_FAILURE() << op.Name << " " << f << " " << b;
            }
    EXPECT_EQ(portable::DivideChannels(0, 0x12345678u), 0xFFFFFFFFu);
    EXPECT_EQ(portable::ExclusionChannels(0xFFFFFFFFu, 0xFFFFFFFFu), 0x02020202u);
}

TEST(BlendPortable, ScaleChannelsOverEveryWeight) {
    // Weights up to 599 go past 256, so every channel must saturate at 255 instead of spilling
    // into the next; at 256 a channel keeps its value.
    for (int w = 0; w < 600; ++w)
        for (int v = 0; v < 256; ++v) {
            const TColor32 got = portable::ScaleChannels(Foreground(v, v), w);
            for (int c = 0; c < 4; ++c)
                if (ChannelOf(got, c) != std::min(ChannelOf(Foreground(v, v), c) * w / 256, 255))
                    return ADD_FAILURE() << "w " << w << " v " << v;
        }
    EXPECT_EQ(portable::ScaleChannels(0xFF808080u, 256), 0xFF808080u);
}

// The merge's formula with its two divisions done in floating point: Round(a * b / 255) for
// the premultiplication and Round(255 * v / r), ties to even, for the division by the alpha.
TColor32 ModelMerge(TColor32 f, TColor32 b) {
    const int fa = ChannelOf(f, 3), ba = ChannelOf(b, 3);
    auto div = [](int x, int y) { return static_cast<int>(std::floor(x * y / 255.0 + 0.5)); };
    // The early returns give the background for a clear colour, a plain blend forced opaque over
    // an opaque background, and the colour itself when it is opaque or the background is clear.
    if (fa == 0) return b;
    if (ba == 255) return portable::BlendPixel(f, b) | 0xFF000000u;
    if (fa == 255 || ba == 0) return f;
    // The result's coverage: for fa = ba = 128, div gives round(64.25) = 64, so ra = 192 (0xC0).
    const int ra = fa + ba - div(ba, fa);
    int channels[3];
    for (int c = 0; c < 3; ++c) {
        // Premultiplies each channel by its alpha and adds the difference scaled by the foreground
        // alpha. Splitting on the sign rounds the magnitude, so d and −d move by the same amount.
        // nearbyint then divides by ra, rounding ties to even under the default mode.
        const int bc = div(ba, ChannelOf(b, c));
        const int d = ChannelOf(f, c) - bc;
        const int p = d >= 0 ? bc + div(fa, d) : bc - div(fa, -d);
        channels[c] = std::min(255, static_cast<int>(std::nearbyint(255.0 * p / ra)));
    }
    return Pack(channels[0], channels[1], channels[2], ra);
}

TEST(BlendPortable, MergeOverEveryAlphaPair) {
    // A fixed seed makes failures repeat. Four colour pairs per alpha pair must match the model,
    // keep an opaque background opaque, and equal MergePixelWeighted at full weight.
    std::mt19937 random(7);
    for (int fa = 0; fa < 256; ++fa)
        for (int ba = 0; ba < 256; ++ba)
            for (int sample = 0; sample < 4; ++sample) {
                const TColor32 f = (random() & 0x00FFFFFF) | (static_cast<TColor32>(fa) << 24);
                const TColor32 b = (random() & 0x00FFFFFF) | (static_cast<TColor32>(ba) << 24);
                const TColor32 got = portable::MergePixel(f, b);
                if (got != ModelMerge(f, b))
                    return ADD_FAILURE() << std::hex << "merge " << f << " over " << b << ": " << got << " against "
                                         << ModelMerge(f, b);
                if (ba == 255 && (got >> 24) != 255) return ADD_FAILURE() << "an opaque background stays opaque";
                if (portable::MergePixelWeighted(f, b, 255) != got)
                    return ADD_FAILURE() << "weight 255 is the plain merge";
            }
    // Over a half-covered background, a half-covered colour: the result is more covered than
    // either and lies between the two colours.
    const TColor32 merged = portable::MergePixel(0x80FF0000u, 0x800000FFu);
    EXPECT_EQ(merged >> 24, 0xC0u);
    EXPECT_GT(ChannelOf(merged, 2), ChannelOf(merged, 0));
}

// ---- vector variants against the portable ones --------------------------------------------------

class BlendVariants : public ::testing::TestWithParam<TCpuFeature> {
protected:
    void SetUp() override {
        // Skips rather than fails, since variants for a missing instruction set cannot be called.
        if (!HasFeature(CpuFeatures(), GetParam())) GTEST_SKIP() << "the processor lacks this instruction set";
    }
    // The variant of exactly this feature, or nullptr when the routine has none.
    template <class F>
    F* Variant(const TFunctionRegistry& registry, int id) const {
        const TCpuFeatures wanted = FeatureSet(GetParam());
        // Ranks 0 only the variant whose feature set is exactly this one feature; a variant
        // needing more features, or others, gets NoPriority.
        return registry.Find<F>(id, [wanted](const TFunctionInfo& v) { return v.Features == wanted ? 0 : NoPriority; });
    }
    template <class F>
    F* Portable(const TFunctionRegistry& registry, int id) const {
        // A feature set of 0 marks the portable variant.
        return registry.Find<F>(id, [](const TFunctionInfo& v) { return v.Features == 0 ? 0 : NoPriority; });
    }
};

// Rows of 256 pixels carrying every (f, b, w) triple in one sweep: for each weight and each f
// the background runs over all b, and the alpha over all values as the weight changes; counts
// below 256 make the tails of the vector loops work too.
TEST_P(BlendVariants, RowsMatchPortableOverEveryTriple) {
    const TFunctionRegistry& registry = *BlendBindings().Registry;
    auto* blendRow = Variant<TBlendRowProc>(registry, idBlendRow);
    auto* blendRowWeighted = Variant<TBlendRowWeightedProc>(registry, idBlendRowWeighted);
    auto* combineRow = Variant<TBlendRowWeightedProc>(registry, idCombineRow);
    ASSERT_TRUE(blendRow && blendRowWeighted && combineRow);
    TColor32 src[256], dst[256], a[256], b[256];
    for (int i = 0; i < 256; ++i) dst[i] = Background(i);
    auto same = [&](int count) { return std::equal(a, a + count, b); };
    for (int w = 0; w < 256; ++w) {
        // Counts run from 256 down to 252 so the vector loops end on varied tails. 7 is odd, so (i
        // × 7 + w) & 0xFF gives every alpha once across a row.
        const int count = 256 - (w % 5);
        for (int f = 0; f < 256; ++f) {
            for (int i = 0; i < 256; ++i) src[i] = Foreground(f, (i * 7 + w) & 0xFF);
            // Both buffers restart from the same backgrounds before each routine, so one routine's
            // output never feeds the next.
            std::copy_n(dst, 256, a);
            std::copy_n(dst, 256, b);
            blendRow(src, a, count);
            portable::BlendRow(src, b, count);
            if (!same(count)) return (void)(ADD_FAILURE() << "BlendRow w " << w << " f " << f);
            std::copy_n(dst, 256, a);
            std::copy_n(dst, 256, b);
            blendRowWeighted(src, a, count, w);
            portable::BlendRowWeighted(src, b, count, w);
            if (!same(count)) return (void)(ADD_FAILURE() << "BlendRowWeighted m " << w << " f " << f);
            std::copy_n(dst, 256, a);
            std::copy_n(dst, 256, b);
            combineRow(src, a, count, w);
            portable::CombineRow(src, b, count, w);
            if (!same(count)) return (void)(ADD_FAILURE() << "CombineRow w " << w << " f " << f);
        }
    }
}

// One pixel at a time gains nothing from wider registers: only SSE2 has such variants.
class SinglePixelVariants : public BlendVariants {};

TEST_P(SinglePixelVariants, PixelRoutinesMatchPortable) {
    const TFunctionRegistry& registry = *BlendBindings().Registry;
    TBlendPixelProc* pixel = Variant<TBlendPixelProc>(registry, idBlendPixel);
    TBlendPixelWeightedProc* weighted = Variant<TBlendPixelWeightedProc>(registry, idBlendPixelWeighted);
    TBlendPixelWeightedProc* combine = Variant<TBlendPixelWeightedProc>(registry, idCombinePixel);
    ASSERT_TRUE(pixel && weighted && combine) << "the single-pixel variants are registered";
    std::mt19937 random(3);
    // 200000 random pairs and weights from a fixed seed, then the extreme alphas and weights 0 and
    // 255.
    for (int i = 0; i < 200000; ++i) {
        const TColor32 f = random(), b = random();
        const int w = static_cast<int>(random() & 0xFF);
        if (pixel) {
            ASSERT_EQ(pixel(f, b), portable::BlendPixel(f, b)) << std::hex << f << " " << b;
        }
        if (weighted) {
            ASSERT_EQ(weighted(f, b, w), portable::BlendPixelWeighted(f, b, w));
        }
        if (combine) {
            ASSERT_EQ(combine(f, b, w), portable::CombinePixel(f, b, w));
        }
    }
    for (int a : {0, 255})
        for (int w : {0, 255}) {
            const TColor32 f = Pack(0, 255, 7, a), b = Pack(255, 0, 9, 255 - a);
            if (pixel) {
                EXPECT_EQ(pixel(f, b), portable::BlendPixel(f, b));
            }
            if (combine) {
                EXPECT_EQ(combine(f, b, w), portable::CombinePixel(f, b, w));
            }
        }
}

TEST_P(BlendVariants, ChannelRoutinesMatchPortableOverEveryPair) {
    const TFunctionRegistry& registry = *BlendBindings().Registry;
    // Walks the channel operation ids in order, skipping any without a variant for this feature,
    // and compares each with its portable variant over every pair; Foreground takes b as its alpha
    // here.
    for (int id = idMaxChannels; id <= idExclusionChannels; ++id) {
        auto* variant = Variant<TChannelsProc>(registry, id);
        if (!variant) continue;
        auto* reference = Portable<TChannelsProc>(registry, id);
        for (int f = 0; f < 256; ++f)
            for (int b = 0; b < 256; ++b)
                if (variant(Foreground(f, b), Background(b)) != reference(Foreground(f, b), Background(b)))
                    return (void)(ADD_FAILURE() << "routine " << id << " " << f << " " << b);
    }
    if (auto* scale = Variant<TScaleChannelsProc>(registry, idScaleChannels)) {
        // The weights include negative ones, checked only for agreement with the portable routine.
        for (int w = -2; w < 600; ++w) {
            for (int v = 0; v < 256; ++v) {
                ASSERT_EQ(scale(Foreground(v, v), w), portable::ScaleChannels(Foreground(v, v), w)) << w << " " << v;
            }
        }
    }
}

TEST_P(BlendVariants, LineFiltersMatchTheSimpleLoops) {
    const TFunctionRegistry& registry = *LineFilterBindings().Registry;
    for (int id = idAndPixelsTo; id <= idXorPixelsTo; ++id) {
        auto* variant = Variant<TLogicalPixelsToProc>(registry, id);
        if (!variant) continue;
        auto* reference = Portable<TLogicalPixelsToProc>(registry, id);
        // Counts cover an empty call, short runs and lengths on and just past multiples of 16. The
        // 101-entry destinations start with a fixed fill, so comparing whole vectors also catches
        // any write past count.
        for (int count : {0, 1, 7, 16, 17, 33, 100}) {
            std::vector<std::uint32_t> src(101), a(101, 0xDEADBEEFu), b(101, 0xDEADBEEFu);
            for (int i = 0; i < 101; ++i) src[i] = static_cast<std::uint32_t>(i * 2654435761u);
            variant(src.data(), a.data(), count, 0x0F0F00FFu);
            reference(src.data(), b.data(), count, 0x0F0F00FFu);
            EXPECT_EQ(a, b) << "filter " << id << " count " << count;
        }
    }
}

// Names the instances so a run says which feature it used.
INSTANTIATE_TEST_SUITE_P(Simd, BlendVariants, ::testing::Values(cfSSE2, cfAVX2),
                         [](const ::testing::TestParamInfo<TCpuFeature>& info) {
                             return info.param == cfSSE2 ? std::string("SSE2") : std::string("AVX2");
                         });
INSTANTIATE_TEST_SUITE_P(Simd, SinglePixelVariants, ::testing::Values(cfSSE2),
                         [](const ::testing::TestParamInfo<TCpuFeature>&) { return std::string("SSE2"); });

// Every variant the blend registry holds of the blends, combines and channel operations
// (whatever instruction set it needs, as long as this processor has it) against results worked
// out by hand from the rounded 255-weight mix (the combines: its rounded quotient). The
// truncating 256-weight mix of older vector code differs in each row marked so: an opaque pixel
// would let one level of the background through, and a full weight would not take the pixel
// whole; mix255 of the two halves, each rounded down, differs in the combine rows marked so.
TEST(BlendRegistry, EveryRegisteredVariantGivesTheRoundedMix) {
    struct PixelCase {
        TColor32 f, b;
        int weight;  // the master alpha or the combine weight; unused by the plain blend
        TColor32 expected;
    };
    // The first case traces to 0xBF80007F at weight 128; an opaque foreground must come through
    // whole and a clear one must leave the background.
    const PixelCase blends[] = {
        {0x80FF0000u, 0xFF0000FFu, 0, 0xBF80007Fu},
        {0xFF000000u, 0xFFFFFFFFu, 0, 0xFF000000u},  // truncating: FF010101
        {0x40FF8000u, 0xC0204060u, 0, 0x9F585048u},  // truncating: A0585048
        {0xFE00FF7Fu, 0x80FF0001u, 0, 0xFD01FD7Eu},  // truncating: FD02FD7E
        {0x00123456u, 0x89ABCDEFu, 0, 0x89ABCDEFu},
    };
    // At weight 64, 0 over 255 gives (255 × 191 + 127) / 255 = 191 = 0xBF per channel; at weight
    // 1, 255 over 0 gives 382 / 255 = 1.
    const PixelCase combines[] = {
        {0x00000000u, 0xFFFFFFFFu, 64, 0xBFBFBFBFu},   // mix255: BEBEBEBE
        {0xFFFFFFFFu, 0x00000000u, 255, 0xFFFFFFFFu},  // truncating: FEFEFEFE
        {0x12345678u, 0x9ABCDEF0u, 100, 0x6587A9C1u},  // mix255: 6486A8C0
        {0xFFFFFFFFu, 0xFFFFFFFFu, 157, 0xFFFFFFFFu},  // mix255: FEFEFEFE
        {0xFFFFFFFFu, 0x00000000u, 1, 0x01010101u},
        {0x12345678u, 0x9ABCDEF0u, 0, 0x9ABCDEF0u},
    };
    // Weight ((M + 1) * A) shr 8; alpha is mixed like the colours.
    const PixelCase weighted[] = {
        {0xFFFFFFFFu, 0xFF000000u, 127, 0xFF7F7F7Fu},
        {0x80FF0000u, 0xFF0000FFu, 255, 0xBF80007Fu},
        {0xC0FF8040u, 0x40204060u, 200, 0x8BA2654Du},  // truncating: 8BA3664D
        {0x01FFFFFFu, 0xFF000000u, 128, 0xFF000000u},  // weight 0 (((A + 1) * M) shr 8 would be 1)
        {0xFF123456u, 0x89ABCDEFu, 0, 0x89ABCDEFu},
        {0x00FFFFFFu, 0x89ABCDEFu, 255, 0x89ABCDEFu},
    };
    // Each case as a row of nine pixels (an eight-pixel step and a tail); a count of 0 writes
    // nothing.
    const auto checkRow = [](std::span<const PixelCase> cases, const auto& run, const char* name,
                             TCpuFeatures features) {
        // A count of 0 must leave all nine pixels as the background; a count of 9 run over the
        // same destination must then give the expected value in each pixel.
        for (const PixelCase& c : cases) {
            const std::vector<TColor32> src(9, c.f);
            std::vector<TColor32> dst(9, c.b);
            run(src.data(), dst.data(), 0, c.weight);
            EXPECT_EQ(dst, std::vector<TColor32>(9, c.b)) << name << " count 0, features " << int(features);
            run(src.data(), dst.data(), 9, c.weight);
            EXPECT_EQ(dst, std::vector<TColor32>(9, c.expected))
                << std::hex << name << " " << c.f << " " << c.b << std::dec << " " << c.weight << ", features "
                << int(features);
        }
    };
    // The per-channel operations, which every variant computes alike.
    struct ChannelCase {
        int id;
        TColor32 c1, c2, expected;
    };
    // Divide: 0x40 over 0x80 gives 0x40 × 256 / 0x80 = 0x80, and 0xFF over 0x80 caps at 0xFF.
    // Exclusion: 0x80 with itself is 256 − 128 = 0x80, and 0x40 with itself is 128 − 32 = 0x60.
    const ChannelCase channels[] = {
        {idMaxChannels, 0x10F02080u, 0x20E03070u, 0x20F03080u},
        {idMinChannels, 0x10F02080u, 0x20E03070u, 0x10E02070u},
        {idAverageChannels, 0xFF000001u, 0x01000003u, 0x80000002u},
        {idAddChannels, 0xF0108040u, 0x20108030u, 0xFF20FF70u},
        {idSubtractChannels, 0x10108040u, 0x20058030u, 0x000B0010u},
        {idDivideChannels, 0x00000000u, 0x12345678u, 0xFFFFFFFFu},
        {idDivideChannels, 0x80804020u, 0x40FF2010u, 0x80FF8080u},
        {idModulateChannels, 0xFF80FF10u, 0xFF80800Fu, 0xFE407F00u},
        {idDifferenceChannels, 0x10F02080u, 0x20E03070u, 0x10101010u},
        {idExclusionChannels, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x02020202u},
        {idExclusionChannels, 0x80400000u, 0x80400000u, 0x80600000u},
    };
    int checked = 0;
    for (const TFunctionInfo& variant : BlendBindings().Registry->Variants()) {
        // Skips variants that need a feature this processor lacks; a portable variant needs none,
        // so it always runs.
        if ((variant.Features & CpuFeatures()) != variant.Features) continue;
        const TCpuFeatures features = variant.Features;
        // Code is an untyped entry point; each case casts it to the signature its FunctionID
        // implies.
        const auto code = variant.Code;
        switch (variant.FunctionID) {
            case idBlendPixel:
                for (const PixelCase& c : blends)
                    EXPECT_EQ(reinterpret_cast<TBlendPixelProc*>(code)(c.f, c.b), c.expected)
                        << std::hex << c.f << " over " << c.b << ", features " << int(features);
                break;
            case idBlendPixelInto:
                for (const PixelCase& c : blends) {
                    TColor32 b = c.b;
                    reinterpret_cast<TBlendPixelIntoProc*>(code)(c.f, b);
                    EXPECT_EQ(b, c.expected) << std::hex << c.f << " into " << c.b << ", features " << int(features);
                }
                break;
            case idBlendRow:
                checkRow(blends,
                         [code](const TColor32* s, TColor32* d, int n, int) {
                             reinterpret_cast<TBlendRowProc*>(code)(s, d, n);
                         },
                         "BlendRow", features);
                break;
            case idCombinePixel:
            case idBlendPixelWeighted:
                for (const PixelCase& c : variant.FunctionID == idCombinePixel ? std::span<const PixelCase>(combines) : std::span<const PixelCase>(weighted))
                    EXPECT_EQ(reinterpret_cast<TBlendPixelWeightedProc*>(code)(c.f, c.b, c.weight), c.expected)
                        << std::hex << "routine " << variant.FunctionID << " " << c.f << " " << c.b << " "
                        << std::dec << c.weight << ", features " << int(features);
                break;
            case idCombinePixelInto:
            case idBlendPixelIntoWeighted:
                for (const PixelCase& c :
                     variant.FunctionID == idCombinePixelInto ? std::span<const PixelCase>(combines) : std::span<const PixelCase>(weighted)) {
                    TColor32 b = c.b;
                    reinterpret_cast<TBlendPixelIntoWeightedProc*>(code)(c.f, b, c.weight);
                    EXPECT_EQ(b, c.expected) << std::hex << "routine " << variant.FunctionID << " " << c.f << " "
                                             << c.b << ", features " << int(features);
                }
                break;
            case idCombineRow:
            case idBlendRowWeighted: {
                const auto run = [code](const TColor32* s, TColor32* d, int n, int w) {
                    reinterpret_cast<TBlendRowWeightedProc*>(code)(s, d, n, w);
                };
                if (variant.FunctionID == idCombineRow)
                    checkRow(combines, run, "CombineRow", features);
                else
                    checkRow(weighted, run, "BlendRowWeighted", features);
                break;
            }
            case idScaleChannels: {
                auto* scale = reinterpret_cast<TScaleChannelsProc*>(code);
                // At weight 128, 0xFF becomes 255 × 128 / 256 = 127 (0x7F) and 0x80 becomes 0x40;
                // weight 0 clears every channel and 256 keeps each.
                EXPECT_EQ(scale(0xFF808040u, 128), 0x7F404020u) << "features " << int(features);
                EXPECT_EQ(scale(0xFF808040u, 0), 0u) << "features " << int(features);
                EXPECT_EQ(scale(0xFF808080u, 256), 0xFF808080u) << "features " << int(features);
                break;
            }
            default: {
                bool known = false;
                for (const ChannelCase& c : channels) {
                    if (c.id != variant.FunctionID) continue;
                    known = true;
                    EXPECT_EQ(reinterpret_cast<TChannelsProc*>(code)(c.c1, c.c2), c.expected)
                        << std::hex << "routine " << std::dec << c.id << " " << std::hex << c.c1 << " " << c.c2
                        << ", features " << int(features);
                }
                // An id with no hand-worked case skips the count, so checked counts only variants
                // actually compared.
                if (!known) continue;
            }
        }
        ++checked;
    }
    // The portable variant of each of the nineteen routines at least.
    EXPECT_GE(checked, 19);
}

// XOR with one mask twice restores the pixels, and OrPixelsTo may use one buffer as source and
// destination. AndPixelsTo into 18 entries must leave entry 17, past the count, at 7, and must
// match AndPixels done in place.
TEST(LineFilters, InPlaceAndOutOfPlace) {
    std::vector<std::uint32_t> pixels(17);
    for (int i = 0; i < 17; ++i) pixels[i] = static_cast<std::uint32_t>(i * 0x01020304);
    const std::vector<std::uint32_t> original = pixels;
    XorPixels(pixels.data(), 0xA5A5A5A5u, 17);
    EXPECT_NE(pixels, original);
    XorPixels(pixels.data(), 0xA5A5A5A5u, 17);
    EXPECT_EQ(pixels, original);
    OrPixelsTo(pixels.data(), pixels.data(), 17, 0xFF000000u);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(pixels[i], original[i] | 0xFF000000u);
    std::vector<std::uint32_t> out(18, 7);
    AndPixelsTo(pixels.data(), out.data(), 17, 0x00FF00FFu);
    AndPixels(pixels.data(), 0x00FF00FFu, 17);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), out.begin()));
    EXPECT_EQ(out[17], 7u);
}

}  // namespace
}  // namespace parch
