/*
 * Checks the low-level helpers of the bitmap library: the wrap routines that fold a coordinate
 * into Min..Max by repeating or mirroring, the selectors that pick one by mode and range, integer
 * clamps and ordering, 16.16 fixed-point rounding and arithmetic, and the word fill and move
 * routines. Fill is checked in every registered variant the processor can run, not just the bound
 * one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bitmap32/Bitmap32.h"
#include "bitmap32/Bitmap32Registry.h"
#include "bitmap32/LowLevel.h"

namespace parch {
namespace {

struct WrapCase {
    TWrapProc Proc;
    int Value, Min, Max, Expected;
};

TEST(LowLevelWrap, RepeatAndMirrorFoldIntoTheRange) {
    // Repeat has period Max-Min+1, so -3 in 0..9 is -3+10 = 7. Mirror repeats each edge value, so
    // its period is twice that: in 0..9, 10 gives 9, -1 gives 0, -12 gives 8, and 19 and 20 both
    // give 0.
    const WrapCase cases[] = {
        {WrapRepeat, -3, 0, 9, 7},     {WrapRepeat, -11, 0, 9, 9},    {WrapRepeat, 12, 0, 9, 2},
        {WrapRepeat, 5, 3, 7, 5},      {WrapMirror, 10, 0, 9, 9},     {WrapMirror, -1, 0, 9, 0},
        {WrapMirror, 19, 0, 9, 0},     {WrapMirror, 20, 0, 9, 0},     {WrapMirror, -12, 0, 9, 8},
        {WrapRepeatPow2, -1, 0, 7, 7}, {WrapRepeatPow2, 9, 0, 7, 1},  {WrapMirrorPow2, 8, 0, 7, 7},
        {WrapMirrorPow2, -1, 0, 7, 0}, {WrapMirrorPow2, 17, 0, 7, 1},
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(c.Proc(c.Value, c.Min, c.Max), c.Expected) << c.Value << " in " << c.Min << ".." << c.Max;
}

TEST(LowLevelWrap, PowerOfTwoFormsAgreeWithThePlainOnes) {
    // The span -40..40 covers several periods of 16 on both sides of zero.
    for (int value = -40; value <= 40; ++value) {
        EXPECT_EQ(WrapRepeatPow2(value, 0, 15), WrapRepeat(value, 0, 15)) << value;
        EXPECT_EQ(WrapMirrorPow2(value, 0, 15), WrapMirror(value, 0, 15)) << value;
    }
}

// With Max = Min - 1 the width is zero, so a modulo by it would divide by zero; both routines
// answer Min.
TEST(LowLevelWrap, EmptyRangeAnswersWithoutDividing) {
    // An empty clip gives Max = Min - 1.
    EXPECT_EQ(WrapRepeat(5, 0, -1), 0);
    EXPECT_EQ(WrapMirror(-7, 0, -1), 0);
}

// The selected wrap routine folds as its mode says, over ranges of every kind (a power of two
// from 0, one that is not, one from a negative start, one of a single value): clamped, repeated
// or mirrored, and the power-of-two forms only where they agree with the plain ones.
TEST(LowLevelWrap, SelectedRoutinesFoldAsTheirModeSays) {
    const struct {
        int Min, Max;
    } ranges[] = {{0, 15}, {0, 9}, {-4, 3}, {4, 11}, {5, 5}};
    for (const auto& range : ranges) {
        for (int value = -40; value <= 40; ++value) {
            SCOPED_TRACE(::testing::Message() << value << " in " << range.Min << ".." << range.Max);
            const int clamped = value < range.Min ? range.Min : value > range.Max ? range.Max : value;
            const int repeated = WrapRepeat(value, range.Min, range.Max);
            const int mirrored = WrapMirror(value, range.Min, range.Max);
            EXPECT_EQ(SelectWrapProc(wmClamp)(value, range.Min, range.Max), clamped);
            EXPECT_EQ(SelectWrapProc(wmRepeat)(value, range.Min, range.Max), repeated);
            EXPECT_EQ(SelectWrapProc(wmMirror)(value, range.Min, range.Max), mirrored);
            EXPECT_EQ(SelectWrapProcRange(wmClamp, range.Min, range.Max)(value, range.Min, range.Max), clamped);
            EXPECT_EQ(SelectWrapProcRange(wmRepeat, range.Min, range.Max)(value, range.Min, range.Max), repeated);
            EXPECT_EQ(SelectWrapProcRange(wmMirror, range.Min, range.Max)(value, range.Min, range.Max), mirrored);
        }
    }
    // Only a range from 0 whose width is a power of two gets the Pow2 forms: -4..3 is eight wide
    // but starts below 0, so it gets plain WrapMirror.
    EXPECT_EQ(SelectWrapProcRange(wmRepeat, 0, 15), WrapRepeatPow2);
    EXPECT_EQ(SelectWrapProcRange(wmMirror, 0, 15), WrapMirrorPow2);
    EXPECT_EQ(SelectWrapProcRange(wmRepeat, 0, 9), WrapRepeat);
    EXPECT_EQ(SelectWrapProcRange(wmMirror, -4, 3), WrapMirror);
}

TEST(LowLevelClamp, ClampsAndOrders) {
    // A lower bound above the upper one gives the upper one, 0 here.
    EXPECT_EQ(ClampRange(5, 10, 0), 0);
    EXPECT_EQ(ClampRange(-5, 0, 10), 0);
    EXPECT_EQ(ClampToMax(-4, 9), 0);
    EXPECT_EQ(ClampToMax(12, 9), 9);
    EXPECT_EQ(ClampByte(300), 255);
    EXPECT_EQ(ClampByte(-1), 0);
    int a = 5, b = 2;
    OrderInts(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 5);
    // Zero counts as a power of two.
    EXPECT_TRUE(IsPowerOfTwo(0));
    EXPECT_TRUE(IsPowerOfTwo(64));
    EXPECT_FALSE(IsPowerOfTwo(100));
    int rest = 0;
    // The quotient truncates toward zero and the remainder takes the dividend's sign: -7 = 2 * -3
    // + -1.
    EXPECT_EQ(DivRem(-7, 2, rest), -3);
    EXPECT_EQ(rest, -1);
}

TEST(LowLevelFixed, RoundsAndMultiplies) {
    // Halves round toward minus infinity: -1.5 gives -2 and 1.5 gives 1.
    EXPECT_EQ(FixedToIntRound(static_cast<TFixed>(0xFFFE8000u)), -2);  // -1.5
    EXPECT_EQ(FixedToIntRound(0x18000), 1);                            // 1.5 rounds down
    // -1 is the smallest negative fraction, -1/65536, so flooring gives -1; 0x10001 is one step
    // above 1.0, so ceiling gives 2.
    EXPECT_EQ(FixedToIntFloor(-1), -1);
    EXPECT_EQ(FixedToIntCeil(0x10001), 2);
    // In 16.16, 1.5 * 1.5 = 2.25 = 0x24000, and the sign carries through.
    EXPECT_EQ(FixedProduct(0x18000, 0x18000), 0x24000);
    EXPECT_EQ(FixedProduct(-0x18000, 0x18000), -0x24000);
    EXPECT_EQ(FixedQuotient(0x30000, 0x20000), 0x18000);
    EXPECT_EQ(FixedQuotient(-1, 0x30000), 0);  // toward zero
}

TEST(LowLevelWords, EveryFillVariantWritesExactlyCountWords) {
    const TLowLevelBindings& bindings = LowLevelBindings();
    for (const TFunctionInfo& variant : bindings.Registry->Variants()) {
        // Variants needing features the processor lacks are skipped rather than run.
        if ((variant.Features & ~CpuFeatures()) != 0) continue;
        auto* fill = reinterpret_cast<TFillWordsProc*>(variant.Code);
        // A negative count is expected to write nothing, like 0.
        for (int count : {-3, 0, 1, 3, 4, 5, 17}) {
            // Two guard words before the target and at least five after it (24 - 2 - 17) must keep
            // 0xAAAAAAAA, catching writes past either end.
            std::vector<std::uint32_t> words(24, 0xAAAAAAAAu);
            fill(words.data() + 2, count, 0x12345678u);
            for (int i = 0; i < 24; ++i) {
                const bool inside = i >= 2 && i < 2 + count;
                EXPECT_EQ(words[i], inside ? 0x12345678u : 0xAAAAAAAAu) << "count " << count << " word " << i;
            }
        }
    }
}

TEST(LowLevelWords, MoveCopiesUpwardsAndDownwardOverlap) {
    std::vector<std::uint32_t> words{1, 2, 3, 4, 5, 6};
    // The first argument is the source: copying words 2..5 onto 0..3 overlaps downward and leaves
    // {3, 4, 5, 6, 5, 6}. Moving a range onto itself must change nothing.
    MoveWords(words.data() + 2, words.data(), 4);
    EXPECT_EQ(words, (std::vector<std::uint32_t>{3, 4, 5, 6, 5, 6}));
    MoveWords(words.data(), words.data(), 6);
    EXPECT_EQ(words[0], 3u);
}

}  // namespace
}  // namespace parch
