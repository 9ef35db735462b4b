#include "pdf/images/ScrivletDither.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Bitmaps.h"

namespace parch {

int TMonochromeLookup::MapColor(int red, int green, int blue, int& outRed, int& outGreen, int& outBlue) const {
    const bool white = 77 * red + 150 * green + 29 * blue > kThreshold;
    outRed = outGreen = outBlue = white ? 255 : 0;
    return white ? 1 : 0;
}

TDitherEngine::TDitherEngine(int width, const TColorLookup& lookup) : lookup_(lookup), width_(std::max(0, width)) {}

int TDitherEngine::DitherPixel(int red, int green, int blue, int& outRed, int& outGreen, int& outBlue) {
    const int index = lookup_.MapColor(red, green, blue, outRed, outGreen, outBlue);
    column_ += direction_;
    return index;
}

void TDitherEngine::NextRow() {
    direction_ = -direction_;
    column_ = direction_ > 0 ? 0 : width_ - 1;
}

T5by3Ditherer::T5by3Ditherer(int width, const TColorLookup& lookup, int divisor)
    : TDitherEngine(width, lookup), divisor_(std::max(1, divisor)) {
    for (ChannelRows& channel : channels_)
        for (std::vector<std::int32_t>& row : channel.Rows)
            row.assign(static_cast<std::size_t>(Width()) + 2 * kMargin, 0);
}

std::int32_t T5by3Ditherer::ErrorAt(int channel, int row, int entry) const {
    return channels_.at(static_cast<std::size_t>(channel))
        .Rows.at(static_cast<std::size_t>(row))
        .at(static_cast<std::size_t>(entry));
}

int T5by3Ditherer::DitherPixel(int red, int green, int blue, int& outRed, int& outGreen, int& outBlue) {
    const int half = divisor_ / 2;
    const std::array<int, 3> wanted{red, green, blue};
    std::array<int, 3> corrected{};
    for (std::size_t c = 0; c < 3; ++c) {
        const std::int32_t carried = channels_[c].Rows[0][static_cast<std::size_t>(cursor_)];
        corrected[c] = std::clamp(wanted[c] + (carried + half) / divisor_, 0, 255);
    }
    const int index = TDitherEngine::DitherPixel(corrected[0], corrected[1], corrected[2], outRed, outGreen, outBlue);
    const std::array<int, 3> chosen{outRed, outGreen, outBlue};
    for (std::size_t c = 0; c < 3; ++c) {
        auto& rows = channels_[c].Rows;
        const auto at = static_cast<std::size_t>(cursor_);
        SpreadError(rows[0].data() + at, rows[1].data() + at, corrected[c] - chosen[c], rows[2].data() + at);
    }
    cursor_ += Direction();
    return index;
}

void T5by3Ditherer::NextRow() {
    for (ChannelRows& channel : channels_) {
        std::fill(channel.Rows[0].begin(), channel.Rows[0].end(), 0);
        std::rotate(channel.Rows.begin(), channel.Rows.begin() + 1, channel.Rows.end());
    }
    TDitherEngine::NextRow();
    direction2_ = 2 * Direction();
    cursor_ = Direction() > 0 ? kMargin : Width() + 1;
}

void TStuckiDitherer::SpreadError(std::int32_t* current, std::int32_t* next, int error, std::int32_t* afterNext) {
    if (error == 0) return;
    const int d = Direction();
    const int d2 = Direction2();
    current[d] += 8 * error;
    current[d2] += 4 * error;
    next[-d2] += 2 * error;
    next[-d] += 4 * error;
    next[0] += 8 * error;
    next[d] += 4 * error;
    next[d2] += 2 * error;
    afterNext[-d2] += error;
    afterNext[-d] += 2 * error;
    afterNext[0] += 4 * error;
    afterNext[d] += 2 * error;
    afterNext[d2] += error;
}

namespace {

constexpr int kStuckiDivisor = 42;

// The least accumulated error s for which value + s / 42 (truncated toward zero, as the engine
// divides) reaches `at` or more.
constexpr int LeastErrorReaching(int at) {
    return at >= 1 ? kStuckiDivisor * at : kStuckiDivisor * at - (kStuckiDivisor - 1);
}

// For one source value, the accumulated errors at which its corrected value turns white, and
// below and from which the clamp to 0..255 takes over. Compared against the error sum, they
// decide the pixel without waiting for the division.
struct CorrectionLimits {
    std::int32_t WhiteFrom;
    std::int32_t ClampedBelow;
    std::int32_t ClampedFrom;
};

constexpr std::array<CorrectionLimits, 256> MakeCorrectionLimits() {
    std::array<CorrectionLimits, 256> limits{};
    for (int value = 0; value < 256; ++value)
        limits[static_cast<std::size_t>(value)] = {LeastErrorReaching(128 - value), LeastErrorReaching(-value),
                                                   LeastErrorReaching(256 - value)};
    return limits;
}

constexpr std::array<CorrectionLimits, 256> kCorrectionLimits = MakeCorrectionLimits();

// value + error / 42 clamped to 0..255. The division lies on the walk's chain from pixel to
// pixel whatever is done, and a plain clamp after it adds the least to that chain.
inline int StuckiCorrected(int value, int error) {
    return std::clamp(value + error / kStuckiDivisor, 0, 255);
}

#if defined(__GNUC__)
// Error entries in vectors, for the sums over the rows above.
typedef std::int16_t EightEntries __attribute__((vector_size(16)));
typedef std::int16_t SixteenEntries __attribute__((vector_size(32)));
#endif

// The Stucki ditherer with the monochrome look-up, a row at a time. Integer sums do not depend
// on their order, so the error that the two rows above pass down is added up for a whole row
// before it is walked (a loop whose steps do not wait on each other, which the compiler
// vectorises); the serpentine walk itself only carries the errors of the two pixels behind it.
// The rows below weigh 2 4 8 4 2 and 1 2 4 2 1, the same both ways, so right-to-left rows use
// them unchanged.
// Gives exactly the indices that TStuckiDitherer and TMonochromeLookup give pixel by pixel.
// Channels is 3 (red, green and blue carry their own errors) or 1 (a grey source, where the
// three channels are the same number throughout and 77 + 150 + 29 = 256). ByteShuffles: the
// processor has SSSE3's byte shuffle (every build newer than the baseline). WideSums: it has
// AVX2, whose vectors take 16 entries.
template <int Channels, bool ByteShuffles = false, bool WideSums = false>
class StuckiMonochromeRows {
public:
    explicit StuckiMonochromeRows(int width)
        : width_(width), stride_(static_cast<std::size_t>(width + 2 * kPad) * kLanes) {
        for (std::vector<std::int16_t>& row : storage_) row.assign(stride_ + kSpare, 0);
        combined_.assign(stride_ + kSpare, 0);
        carried_.assign(static_cast<std::size_t>(width) * kLanes + kSpare, kStuckiDivisor / 2);
        current_ = storage_[0].data();
        above_ = storage_[1].data();
        twoAbove_ = storage_[2].data();
    }

    // One row of 24-bit pixels (blue, green, red) to indices 0 and 1.
    void DitherRow(const BYTE* pixels, BYTE* indices, bool leftToRight) {
        SumCarriedErrors();
        const bool busy = leftToRight ? Walk<1>(pixels, indices) : Walk<-1>(pixels, indices);
        std::int16_t* reused = twoAbove_;
        twoAbove_ = above_;
        above_ = current_;
        current_ = reused;  // every pixel entry is written again; the padding stays 0
        twoAboveBusy_ = aboveBusy_;
        aboveBusy_ = busy;
    }

private:
    static constexpr int kPad = 2;
    // Entries per pixel: a colour pixel keeps blue, green, red (its order in the bitmap) and a
    // fourth entry that stays 0, so that a pixel's errors fill one 64-bit word.
    static constexpr int kLanes = Channels == 1 ? 1 : 4;
    // Entries every buffer has past its end, which stay 0: the sums over the rows above run in
    // whole vectors of up to 16 and may read and write up to 15 entries past the last one they
    // need.
    static constexpr std::size_t kSpare = 16;

    // The error entering each entry from the two rows above, plus half the divisor for rounding.
    // The rows weigh 2 4 8 4 2 and 1 2 4 2 1, so the sum is twice the row above plus the one
    // before it, taken with the weights 1 2 4 2 1: half the work. At most 10 x 765 + 21 in
    // size, so 16 bits hold it. Below two rows that were quiet throughout (margins, gaps
    // between pictures) there is only the rounding, and it is already there: a row is quiet
    // only where the rounding alone reached every pixel.
    // Sums wrap at 16 bits like the stores of the plain loop would; they never reach the limit.
    void SumCarriedErrors() {
        if (!aboveBusy_ && !twoAboveBusy_) return;
#if defined(__GNUC__)
        // Written out in vectors: the optimiser's default cost model leaves such loops scalar.
        if constexpr (WideSums)
            SumCarriedErrorsWide(above_, twoAbove_, combined_.data(), carried_.data(), stride_, width_ * kLanes);
        else
            SumCarriedErrorsIn<EightEntries>(above_, twoAbove_, combined_.data(), carried_.data(), stride_,
                                             width_ * kLanes);
#else
        std::int16_t* combined = combined_.data();
        const std::int16_t* f = combined + kPad * kLanes;
        constexpr int c = kLanes;
        for (std::size_t i = 0; i < stride_; ++i) combined[i] = static_cast<std::int16_t>(2 * above_[i] + twoAbove_[i]);
        for (int i = 0, count = width_ * kLanes; i < count; ++i)
            carried_[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
                kStuckiDivisor / 2 + f[i - 2 * c] + 2 * f[i - c] + 4 * f[i] + 2 * f[i + c] + f[i + 2 * c]);
#endif
    }

#if defined(__GNUC__)
    // The sums for `count` entries, a vector at a time: 8 entries fill an SSE2 register, 16 an
    // AVX2 one, with which the rows take half the steps. Always inlined, so that it takes the
    // instructions of the build it is called from.
    // The wide vectors never cross a call, so how a call would pass them does not matter: the
    // helpers below are inlined too, also unoptimised, where a call compiled without AVX would
    // return its vector where the AVX2 caller does not look.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
    template <typename Vector>
    __attribute__((always_inline)) static void SumCarriedErrorsIn(const std::int16_t* above,
                                                                  const std::int16_t* twoAbove, std::int16_t* combined,
                                                                  std::int16_t* out, std::size_t stride, int count) {
        using V = Vector;
        constexpr int Entries = sizeof(V) / sizeof(std::int16_t);
        static_assert(Entries <= static_cast<int>(kSpare), "the sums may run past the rows' spare entries only");
        const auto load = [](const std::int16_t* at) __attribute__((always_inline)) {
            V value;
            std::memcpy(&value, at, sizeof value);
            return value;
        };
        const auto store = [](std::int16_t * at, const V& value) __attribute__((always_inline)) {
            std::memcpy(at, &value, sizeof value);
        };
        for (std::size_t i = 0; i < stride; i += Entries) {
            const V row = load(above + i);
            store(combined + i, row + row + load(twoAbove + i));
        }
        const std::int16_t* f = combined + kPad * kLanes;
        constexpr int c = kLanes;
        for (int i = 0; i < count; i += Entries) {
            const std::int16_t* at = f + i;
            const V outer = load(at - 2 * c) + load(at + 2 * c);
            const V inner = load(at - c) + load(at + c);
            store(out + i, (kStuckiDivisor / 2 + outer) + ((inner << 1) + (load(at) << 2)));
        }
    }
#pragma GCC diagnostic pop

#if defined(__x86_64__)
    // Only called by the builds for processors with AVX2 (WideSums).
    __attribute__((target("avx2"))) static void SumCarriedErrorsWide(const std::int16_t* above,
                                                                     const std::int16_t* twoAbove,
                                                                     std::int16_t* combined, std::int16_t* out,
                                                                     std::size_t stride, int count) {
        SumCarriedErrorsIn<SixteenEntries>(above, twoAbove, combined, out, stride, count);
    }
#else
    static void SumCarriedErrorsWide(const std::int16_t* above, const std::int16_t* twoAbove, std::int16_t* combined,
                                     std::int16_t* out, std::size_t stride, int count) {
        SumCarriedErrorsIn<SixteenEntries>(above, twoAbove, combined, out, stride, count);
    }
#endif
#endif

    // Black or white, with no error reaching it from the rows above: with none from the two
    // pixels behind either, the pixel stays as it is and passes no error on. Pages have many
    // such pixels (margins, the space between lines), which need no arithmetic at all.
    bool QuietPixel(const BYTE* pixels, const std::int16_t* carried, int x) const {
        const BYTE* pixel = pixels + 3 * x;
        const int value = pixel[0];
        if ((value != 0 && value != 255) || pixel[1] != value || pixel[2] != value) return false;
        const std::int16_t* in = carried + static_cast<std::ptrdiff_t>(x) * kLanes;
        for (int c = 0; c < Channels; ++c)
            if (in[c] != kStuckiDivisor / 2) return false;
        return true;
    }

    // Writes the quiet pixels from x on (x is one) with no error, and leaves x on the last of
    // them and `left` counting it, for the walk's own step to pass it.
    template <int Step>
    void SkipQuietRun(const BYTE* pixels, BYTE* indices, int& x, int& left) {
        const std::int16_t* carried = carried_.data();
        std::int16_t* errors = current_ + kPad * kLanes;
        for (;;) {
            const BYTE value = pixels[3 * x];  // black and white may follow each other in a run
            indices[x] = static_cast<BYTE>(value & 1);
            std::fill_n(errors + static_cast<std::ptrdiff_t>(x) * kLanes, kLanes, std::int16_t{0});
            // Margins are long: the stretch ahead is taken a block at a time while it holds on.
            while (left > kQuietBlock && QuietBlock(pixels, carried, Step > 0 ? x + 1 : x - kQuietBlock, value)) {
                const int first = Step > 0 ? x + 1 : x - kQuietBlock;
                std::memset(indices + first, value & 1, kQuietBlock);
                std::fill_n(errors + static_cast<std::ptrdiff_t>(first) * kLanes, kQuietBlock * kLanes,
                            std::int16_t{0});
                x += Step * kQuietBlock;
                left -= kQuietBlock;
            }
            if (left == 1 || !QuietPixel(pixels, carried, x + Step)) return;
            x += Step;
            --left;
        }
    }

    static constexpr int kQuietBlock = 16;

    // The kQuietBlock pixels from `first` on are all `value` (0 or 255) in every channel, and
    // no error reaches them from the rows above.
    static bool QuietBlock(const BYTE* pixels, const std::int16_t* carried, int first, BYTE value) {
        static constexpr std::array<std::int16_t, kQuietBlock* kLanes> kNoError = [] {
            std::array<std::int16_t, kQuietBlock * kLanes> none{};
            none.fill(kStuckiDivisor / 2);
            return none;
        }();
        static constexpr std::array<BYTE, 3 * kQuietBlock> kBlack{};
        static constexpr std::array<BYTE, 3 * kQuietBlock> kWhite = [] {
            std::array<BYTE, 3 * kQuietBlock> white{};
            white.fill(255);
            return white;
        }();
        return std::memcmp(pixels + 3 * first, value ? kWhite.data() : kBlack.data(), kWhite.size()) == 0 &&
               std::memcmp(carried + static_cast<std::ptrdiff_t>(first) * kLanes, kNoError.data(), sizeof kNoError) ==
                   0;
    }

    // True when some pixel of the row was not quiet.
    template <int Step>
    bool Walk(const BYTE* pixels, BYTE* indices) {
        if constexpr (Channels == 1)
            return WalkGrey<Step>(pixels, indices);
        else
            return WalkColour<Step, ByteShuffles>(pixels, indices);
    }

    // White and the clamps follow from comparisons of the error sum, which run beside the
    // division instead of after it.
    template <int Step>
    bool WalkGrey(const BYTE* pixels, BYTE* indices) {
        const std::int16_t* carried = carried_.data();
        std::int16_t* errors = current_ + kPad;
        int behind = 0, twoBehind = 0;
        bool busy = false;
        for (int x = Step > 0 ? 0 : width_ - 1, left = width_; left > 0; --left, x += Step) {
            if ((behind | twoBehind) == 0 && QuietPixel(pixels, carried, x)) {
                SkipQuietRun<Step>(pixels, indices, x, left);
                continue;
            }
            busy = true;
            const int grey = pixels[3 * x];
            const CorrectionLimits& limits = kCorrectionLimits[static_cast<std::size_t>(grey)];
            const int error = carried[x] + 8 * behind + 4 * twoBehind;
            const int white = error >= limits.WhiteFrom;
            const int inside = (error >= limits.ClampedBelow) & (error < limits.ClampedFrom);
            twoBehind = behind;
            // Clamped values are 0 (black) or 255 (white): no error left.
            behind = (error / kStuckiDivisor + grey - (-white & 255)) & -inside;
            errors[x] = static_cast<std::int16_t>(behind);
            indices[x] = static_cast<BYTE>(white);
        }
        return busy;
    }

#if defined(__SSE2__)
    // Blue, green, red and 0 in the four low lanes. Past the first pixel the four bytes that
    // end with the pixel are read, which stay inside the row, and shifted into place.
    static __m128i PixelLanes(const BYTE* pixels, int x) {
        if (x == 0) return _mm_set_epi16(0, 0, 0, 0, 0, pixels[2], pixels[1], pixels[0]);
        std::int32_t word;
        std::memcpy(&word, pixels + 3 * x - 1, sizeof word);
        return _mm_srli_epi64(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), _mm_setzero_si128()), 16);
    }

    // The half of `taken` that `pick` names (bytes 0 to 7 or 8 to 15), in both halves.
    __attribute__((target("ssse3"))) static __m128i PickHalf(__m128i taken, __m128i pick) {
        return _mm_shuffle_epi8(taken, pick);
    }

    // The three channels of a pixel side by side in one vector, twice: the low half assumes
    // the pixel behind turned out black, the high half that it turned out white. Both sums,
    // divisions and clamps run while that pixel's choice is still being made, and the choice
    // then only selects a half, which keeps the chain from pixel to pixel short: every
    // operation on it counts, vector operations take two cycles or more on some processors.
    // Without byte shuffles the choice empties the other half and the halves are merged; with
    // them one shuffle copies the chosen half into both, two operations fewer on the chain.
    // Lanes are blue, green, red and an unused fourth that stays 0.
    template <int Step, bool PickByShuffle>
    bool WalkColour(const BYTE* pixels, BYTE* indices) {
        const std::int16_t* carried = carried_.data();
        std::int16_t* errors = current_ + kPad * kLanes;
        // A pixel behind that turned out white passes on 255 less than a black one would, at
        // a weight of 8.
        const __m128i whiteBehind = _mm_set_epi16(0, -8 * 255, -8 * 255, -8 * 255, 0, 0, 0, 0);
        // trunc(s / 42) for |s| < 27,594 (every sum here stays within 11,000): the high half
        // of s x 24,967, shifted right by 4 more, is floor(s / 42) but for negative multiples
        // of 42 one less; adding 1 for every negative s gives the truncated quotient.
        const __m128i reciprocal = OffChain(_mm_set1_epi16(24967));
        // value + quotient clamped to 0..255 in two saturating steps: adding the floor to the
        // value raised by kLift stops at 32,767 (255 over the lift), and taking the lift off
        // again without sign stops at 0. The 1 that truncation adds to a negative sum's floor
        // comes off the lift: such a sum never reaches 255. Taking off 65,535 instead leaves 0
        // whatever the sum: the half of the choice not taken.
        constexpr std::int16_t kLift = 32767 - 255;
        const __m128i lift = OffChain(_mm_set1_epi16(kLift));
        // Merging: the luminance, weighed once as it is and once negated: compared, the low
        // half says "white" and the high half "black", which is the half to drop in each case.
        // Shuffling: weighed as it is in both halves, which then both say "white".
        const __m128i lumaWeights = PickByShuffle ? _mm_set_epi16(0, 77, 150, 29, 0, 77, 150, 29)
                                                  : _mm_set_epi16(0, -77, -150, -29, 0, 77, 150, 29);
        const __m128i thresholds = OffChain(
            PickByShuffle ? _mm_set1_epi32(TMonochromeLookup::kThreshold)
                          : _mm_set_epi32(-TMonochromeLookup::kThreshold - 1, -TMonochromeLookup::kThreshold - 1,
                                          TMonochromeLookup::kThreshold, TMonochromeLookup::kThreshold));
        const __m128i levels = _mm_set_epi16(0, 255, 255, 255, 0, 255, 255, 255);
        const __m128i zero = _mm_setzero_si128();
        // What a black pixel behind chooses: merging drops the high half, shuffling picks the
        // low half's bytes; a white one adds 8 to pick the high half's.
        const __m128i behindBlack = PickByShuffle ? _mm_set_epi8(7, 6, 5, 4, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0)
                                                  : _mm_set_epi16(-1, -1, -1, -1, 0, 0, 0, 0);
        const __m128i toWhiteHalf = _mm_set1_epi8(8);

        __m128i behind = zero;         // corrected colour of the pixel behind, in both halves
        __m128i choice = behindBlack;  // the half its choice rules out, or the one it picks
        __m128i behindError = zero, twoBehindError = zero;
        // The pixel two behind, its colour and its choice, for the error it passes on: that
        // error is 4 x colour less 4 x 255 where white, and the colour is known long before
        // the choice, so only the choice's share is added last.
        __m128i twoBehind = zero, behindWhite = zero, twoBehindWhite = zero;
        const __m128i fourLevels = _mm_slli_epi16(levels, 2);
        bool busy = false;
        for (int x = Step > 0 ? 0 : width_ - 1, left = width_; left > 0; --left, x += Step) {
            // The pixel first: in pictures it is rarely black or white, and that answer does
            // not wait on the pixel behind.
            if (QuietPixel(pixels, carried, x) &&
                _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(behindError, twoBehindError), zero)) == 0xFFFF) {
                SkipQuietRun<Step>(pixels, indices, x, left);
                behind = behindError = twoBehindError = twoBehind = behindWhite = twoBehindWhite = zero;
                choice = behindBlack;
                continue;
            }
            busy = true;
            const __m128i pixel = PixelLanes(pixels, x);
            const __m128i liftedValues = _mm_add_epi16(_mm_unpacklo_epi64(pixel, pixel), lift);
            std::int64_t carriedWord;
            std::memcpy(&carriedWord, carried + static_cast<std::ptrdiff_t>(x) * kLanes, sizeof carriedWord);
            const __m128i early =
                _mm_add_epi16(_mm_add_epi16(_mm_set1_epi64x(carriedWord), whiteBehind), _mm_slli_epi16(twoBehind, 2));
            const __m128i known = OffChain(_mm_sub_epi16(early, _mm_and_si128(twoBehindWhite, fourLevels)));

            const __m128i sums = _mm_add_epi16(known, _mm_slli_epi16(behind, 3));
            const __m128i floors = _mm_srai_epi16(_mm_mulhi_epi16(sums, reciprocal), 4);
            const __m128i raised = _mm_adds_epi16(floors, liftedValues);
            const __m128i unlift = _mm_add_epi16(lift, _mm_srai_epi16(sums, 15));
            __m128i current;
            if constexpr (PickByShuffle) {
                current = PickHalf(_mm_subs_epu16(raised, unlift), choice);
            } else {
                const __m128i taken = _mm_subs_epu16(raised, _mm_or_si128(choice, unlift));
                current = _mm_or_si128(taken, _mm_shuffle_epi32(taken, _MM_SHUFFLE(1, 0, 3, 2)));
            }

            const __m128i luma = _mm_madd_epi16(current, lumaWeights);
            const __m128i compared =
                _mm_cmpgt_epi32(_mm_add_epi32(luma, _mm_shuffle_epi32(luma, _MM_SHUFFLE(2, 3, 0, 1))), thresholds);
            choice = PickByShuffle ? _mm_or_si128(behindBlack, _mm_and_si128(compared, toWhiteHalf)) : compared;
            // The low half of `compared` is all ones when the pixel turned out white; shuffling,
            // both halves are (no step more before the error that two pixels ahead wait for).
            const __m128i white = PickByShuffle ? compared : _mm_unpacklo_epi64(compared, compared);
            const __m128i error = _mm_sub_epi16(current, _mm_and_si128(white, levels));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(errors + static_cast<std::ptrdiff_t>(x) * kLanes), error);
            indices[x] = static_cast<BYTE>(_mm_cvtsi128_si32(white) & 1);

            twoBehindError = behindError;
            behindError = error;
            twoBehind = behind;
            twoBehindWhite = behindWhite;
            behindWhite = white;
            behind = current;
        }
        return busy;
    }

    // The value as it stands: keeps the compiler from folding the additions that make it into
    // the ones that wait on the pixel behind, which would lengthen the walk's chain, and keeps
    // constants in registers instead of building them again for every pixel (any register:
    // the newer builds have sixteen more).
    static __m128i OffChain(__m128i value) {
        asm("" : "+v"(value));
        return value;
    }
#else
    template <int Step, bool>
    bool WalkColour(const BYTE* pixels, BYTE* indices) {
        const std::int16_t* carried = carried_.data();
        std::int16_t* errors = current_ + kPad * kLanes;
        int r1 = 0, g1 = 0, b1 = 0, r2 = 0, g2 = 0, b2 = 0;
        bool busy = false;
        for (int x = Step > 0 ? 0 : width_ - 1, left = width_; left > 0; --left, x += Step) {
            if ((r1 | g1 | b1 | r2 | g2 | b2) == 0 && QuietPixel(pixels, carried, x)) {
                SkipQuietRun<Step>(pixels, indices, x, left);
                continue;
            }
            busy = true;
            const BYTE* pixel = pixels + 3 * x;
            const std::int16_t* in = carried + static_cast<std::ptrdiff_t>(x) * kLanes;
            const int blue = StuckiCorrected(pixel[0], in[0] + 8 * b1 + 4 * b2);
            const int green = StuckiCorrected(pixel[1], in[1] + 8 * g1 + 4 * g2);
            const int red = StuckiCorrected(pixel[2], in[2] + 8 * r1 + 4 * r2);
            const int white = 77 * red + 150 * green + 29 * blue > TMonochromeLookup::kThreshold;
            const int level = -white & 255;
            r2 = r1;
            g2 = g1;
            b2 = b1;
            r1 = red - level;
            g1 = green - level;
            b1 = blue - level;
            std::int16_t* error = errors + static_cast<std::ptrdiff_t>(x) * kLanes;
            error[0] = static_cast<std::int16_t>(b1);
            error[1] = static_cast<std::int16_t>(g1);
            error[2] = static_cast<std::int16_t>(r1);
            indices[x] = static_cast<BYTE>(white);
        }
        return busy;
    }
#endif

    int width_;
    std::size_t stride_;
    std::array<std::vector<std::int16_t>, 3> storage_;
    std::vector<std::int16_t> combined_;
    std::vector<std::int16_t> carried_;
    std::int16_t* current_;
    std::int16_t* above_;
    std::int16_t* twoAbove_;
    // Whether any pixel of the row above, or of the one before it, was not quiet (and may have
    // passed an error on).
    bool aboveBusy_ = false;
    bool twoAboveBusy_ = false;
};

// Each byte against the next one, where both belong to the same pixel: in blocks of 48 bytes
// (whole pixels, whole vector registers) with a fixed mask, so the compiler vectorises it.
bool DitherRowIsGrey(const BYTE* row, int width) {
    constexpr int kBlock = 48;
    static constexpr std::array<BYTE, kBlock> kSamePixel = [] {
        std::array<BYTE, kBlock> mask{};
        for (int i = 0; i < kBlock; ++i) mask[static_cast<std::size_t>(i)] = i % 3 == 2 ? 0 : 0xFF;
        return mask;
    }();
    const int bytes = 3 * width;
    unsigned difference = 0;
    int i = 0;
    for (; i + kBlock < bytes; i += kBlock) {
        BYTE block = 0;
        for (int k = 0; k < kBlock; ++k)
            block |= static_cast<BYTE>((row[i + k] ^ row[i + k + 1]) & kSamePixel[static_cast<std::size_t>(k)]);
        difference |= block;
    }
    for (; i < bytes; i += 3) difference |= static_cast<unsigned>((row[i] ^ row[i + 1]) | (row[i] ^ row[i + 2]));
    return difference == 0;
}

// A bitmap's rows by address: they lie a fixed stride apart, and looking each one up through
// the bitmap's handle takes longer than dithering a quiet row.
class BitmapRows {
public:
    explicit BitmapRows(TBitmap& bitmap)
        : first_(bitmap.ScanLine(0)), stride_(bitmap.Height() > 1 ? bitmap.ScanLine(1) - first_ : 0) {}
    BYTE* operator[](int y) const { return first_ + static_cast<std::ptrdiff_t>(y) * stride_; }

private:
    BYTE* first_;
    std::ptrdiff_t stride_;
};

bool DitherSourceIsGrey(const BitmapRows& source, int width, int height) {
    for (int y = 0; y < height; ++y)
        if (!DitherRowIsGrey(source[y], width)) return false;
    return true;
}

template <int Channels, bool ByteShuffles = false, bool WideSums = false>
void DitherRows(const BitmapRows& source, const BitmapRows& destination, int width, int height) {
    StuckiMonochromeRows<Channels, ByteShuffles, WideSums> rows(width);
    for (int y = 0; y < height; ++y) rows.DitherRow(source[y], destination[y], y % 2 == 0);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define PARCH_DITHER_BUILDS 1
// The same rows compiled for newer processors, taken when the processor has what they need:
// the sums over the rows above run on more entries at a time, the walk's vector steps need
// no copies of their operands, and its choices pick a half by shuffling bytes.
template <int Channels>
__attribute__((target("avx2"), flatten)) void DitherRowsAvx2(const BitmapRows& source, const BitmapRows& destination,
                                                             int width, int height) {
    DitherRows<Channels, true, true>(source, destination, width, height);
}

template <int Channels>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"), flatten)) void DitherRowsAvx512(const BitmapRows& source,
                                                                                         const BitmapRows& destination,
                                                                                         int width, int height) {
    DitherRows<Channels, true, true>(source, destination, width, height);
}
#endif

template <int Channels>
void DitherRowsWith(TDitherInstructions instructions, const BitmapRows& source, const BitmapRows& destination,
                    int width, int height) {
#if defined(PARCH_DITHER_BUILDS)
    if (instructions == TDitherInstructions::Avx512)
        return DitherRowsAvx512<Channels>(source, destination, width, height);
    if (instructions == TDitherInstructions::Avx2) return DitherRowsAvx2<Channels>(source, destination, width, height);
#endif
    DitherRows<Channels>(source, destination, width, height);
}

}  // namespace

void DitherToMonochrome(TBitmap& source, TBitmap& destination, TDitherInstructions instructions) {
    if (source.PixelFormat() != pf24bit) throw EInvalidGraphic("Dithering needs a 24-bit source bitmap");
    if (&source == &destination) throw EInvalidGraphic("Dithering needs a destination other than its source");
    static const std::vector<TDitherInstructions> available = AvailableDitherInstructions();
    if (std::find(available.begin(), available.end(), instructions) == available.end())
        throw EInvalidGraphic("This processor cannot run the requested dithering build");
    const int width = source.Width();
    const int height = source.Height();
    destination.SetPixelFormat(pf8bit);
    destination.SetSize(width, height);
    if (width == 0 || height == 0) return;
    // The two indices must read as black and white when the bitmap is converted further.
    if (GdiBitmap* pixels = ResolveHandle(destination.Handle()); pixels && pixels->ColorTable().size() >= 2) {
        pixels->ColorTable()[0] = RGBQUAD{0, 0, 0, 0};
        pixels->ColorTable()[1] = RGBQUAD{255, 255, 255, 0};
    }
    const BitmapRows sourceRows(source), destinationRows(destination);
    if (DitherSourceIsGrey(sourceRows, width, height))
        DitherRowsWith<1>(instructions, sourceRows, destinationRows, width, height);
    else
        DitherRowsWith<3>(instructions, sourceRows, destinationRows, width, height);
}

std::vector<TDitherInstructions> AvailableDitherInstructions() {
    std::vector<TDitherInstructions> available{TDitherInstructions::Baseline};
#if defined(PARCH_DITHER_BUILDS)
    if (__builtin_cpu_supports("avx2")) available.push_back(TDitherInstructions::Avx2);
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl"))
        available.push_back(TDitherInstructions::Avx512);
#endif
    return available;
}

void DitherToMonochrome(TBitmap& source, TBitmap& destination) {
    static const TDitherInstructions best = AvailableDitherInstructions().back();
    DitherToMonochrome(source, destination, best);
}

}  // namespace parch
