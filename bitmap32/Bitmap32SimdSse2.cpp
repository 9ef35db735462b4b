// SSE2 variants. Four pixels per step, channels widened to 16-bit lanes; every product of the
// 255-weighted mix stays below 65536, so the lanes compute exactly what the portable code does.

#include <emmintrin.h>

#include <algorithm>

#include "bitmap32/Bitmap32Blend.h"
#include "bitmap32/Bitmap32Resamplers.h"
#include "bitmap32/Bitmap32Simd.h"
#include "bitmap32/MicroTiles.h"

namespace parch::simd::sse2 {

namespace {

// Provides SSE2 versions of the pixel routines: filling, weighted combining, alpha blending,
// per-channel arithmetic, bitwise masks, block averaging, bilinear sampling, vertical resampling
// and tile-rectangle union. Row routines load four 32-bit pixels into one register and run the
// lane math on them. The last count mod 4 pixels are then done one at a time: a single pixel is
// placed in lane 0 and lane 0 is read back. Byte channels are unpacked against this shared zero
// register into 16-bit lanes for multiplication and packed back with unsigned saturation. Inputs
// outside the ranges the lanes can hold are handed to the portable routines instead.
const __m128i kSse2Zero = _mm_setzero_si128();

// Needs four readable pixels at p; the row loops only call it while i + 4 <= count.
inline __m128i Sse2Load(const Pixel* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Sse2Store(Pixel* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
// Places one pixel in lane 0 with the other three lanes zero, so the four-pixel math runs on a
// single pixel and Sse2Value reads lane 0 back.
inline __m128i Sse2One(Pixel p) {
    return _mm_cvtsi32_si128(static_cast<int>(p));
}
inline Pixel Sse2Value(__m128i v) {
    return static_cast<Pixel>(_mm_cvtsi128_si32(v));
}

// The alpha lane of each pixel copied into its four lanes (16-bit lanes, two pixels).
inline __m128i Sse2SpreadAlpha(__m128i wide) {
    // The control 0xFF picks word 3 for all four words of each 64-bit half, and word 3 of each
    // half is that pixel's alpha channel.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, 0xFF), 0xFF);
}

// ((f * w + 128) shr 8) + ((b * (255 - w) + 128) shr 8) on 16-bit lanes.
inline __m128i Sse2Mix255(__m128i f, __m128i b, __m128i w) {
    // Each product is at most 255 * 255, so adding the bias never wraps the unsigned 16-bit lane;
    // for f = 200, b = 100, w = 128: (25600 + 128) shr 8 = 100 and (12700 + 128) shr 8 = 50,
    // giving 150.
    const __m128i bias = _mm_set1_epi16(128);
    const __m128i iw = _mm_sub_epi16(_mm_set1_epi16(255), w);
    const __m128i fw = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(f, w), bias), 8);
    const __m128i bw = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(b, iw), bias), 8);
    return _mm_add_epi16(fw, bw);
}

// Mixes four pixels, each by the weight in the alpha byte of the same pixel of weights.
inline __m128i Sse2MixByPixelWeights(__m128i f, __m128i b, __m128i weights) {
    // Bytes 0-7 (pixels 0 and 1) take the low unpack and bytes 8-15 (pixels 2 and 3) the high one;
    // each weight pixel's alpha is spread over its own four channels, so alpha is mixed by the
    // same weight as the colours.
    const __m128i lo = Sse2Mix255(_mm_unpacklo_epi8(f, kSse2Zero), _mm_unpacklo_epi8(b, kSse2Zero),
                                  Sse2SpreadAlpha(_mm_unpacklo_epi8(weights, kSse2Zero)));
    const __m128i hi = Sse2Mix255(_mm_unpackhi_epi8(f, kSse2Zero), _mm_unpackhi_epi8(b, kSse2Zero),
                                  Sse2SpreadAlpha(_mm_unpackhi_epi8(weights, kSse2Zero)));
    // Packs both halves back with unsigned saturation into four pixels in their original order.
    return _mm_packus_epi16(lo, hi);
}

// Round((f * w + b * (255 - w)) / 255) on 16-bit lanes, the combine's mix: the sum stays below
// 65536, and t + (t shr 8), shifted, divides t - 128 by 255 rounded.
inline __m128i Sse2MixRounded(__m128i f, __m128i b, __m128i w) {
    const __m128i iw = _mm_sub_epi16(_mm_set1_epi16(255), w);
    const __m128i t =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(f, w), _mm_mullo_epi16(b, iw)), _mm_set1_epi16(128));
    // For f = 255, b = 0, w = 128: t = 32640 + 128 = 32768, t shr 8 = 128, and (32768 + 128) shr 8
    // = 128, which is 255 * 128 / 255 rounded.
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

inline __m128i Sse2MixByWeight(__m128i f, __m128i b, int w) {
    // One weight for every channel, alpha included; callers pass 1..254 or a value clamped to
    // 0..255, so it fits a signed 16-bit lane.
    const __m128i w16 = _mm_set1_epi16(static_cast<short>(w));
    const __m128i lo = Sse2MixRounded(_mm_unpacklo_epi8(f, kSse2Zero), _mm_unpacklo_epi8(b, kSse2Zero), w16);
    const __m128i hi = Sse2MixRounded(_mm_unpackhi_epi8(f, kSse2Zero), _mm_unpackhi_epi8(b, kSse2Zero), w16);
    return _mm_packus_epi16(lo, hi);
}

// Takes bits from ifSet where mask bits are set and from ifClear elsewhere; the masks used here
// are all-ones or all-zeros per 32-bit lane.
inline __m128i Sse2Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// BlendPixel on four pixels: alpha 0 keeps b, alpha 255 takes f, any other mixes.
inline __m128i Sse2Blend4(__m128i f, __m128i b) {
    // Shifting each 32-bit lane right by 24 leaves the alpha byte as a plain value 0..255 per
    // pixel.
    const __m128i alpha = _mm_srli_epi32(f, 24);
    const __m128i none = _mm_cmpeq_epi32(alpha, kSse2Zero);
    const __m128i full = _mm_cmpeq_epi32(alpha, _mm_set1_epi32(255));
    const __m128i mixed = Sse2MixByPixelWeights(f, b, f);
    // The full test is applied last, so it wins over the others; mixed is computed for every lane
    // and discarded where either test holds.
    return Sse2Select(full, f, Sse2Select(none, b, mixed));
}

// BlendPixelWeighted on four pixels: W = ((m + 1) * alpha) shr 8, and W = 0 keeps b.
inline __m128i Sse2BlendWeighted4(__m128i f, __m128i b, __m128i m1) {
    const __m128i alpha = _mm_srli_epi32(f, 24);
    // alpha and m + 1 sit in the low 16 bits of their 32-bit lanes, so for m in 0..255 the 16-bit
    // multiply gives the whole product: m = 255 with alpha 128 gives (128 * 256) shr 8 = 128, as
    // plain blending; m = 0 gives 0 for every alpha.
    const __m128i w = _mm_srli_epi32(_mm_mullo_epi16(alpha, m1), 8);
    const __m128i keep = _mm_cmpeq_epi32(w, kSse2Zero);
    // Shifting W into the top byte makes it the alpha that Sse2MixByPixelWeights spreads, so
    // colour and alpha of f are both mixed by W.
    const __m128i mixed = Sse2MixByPixelWeights(f, b, _mm_slli_epi32(w, 24));
    return Sse2Select(keep, b, mixed);
}

template <class Op>
inline void Sse2RowOp(const Pixel* src, Pixel* dst, int count, Pixel mask, Op op) {
    // The mask is broadcast to all lanes; in the single-pixel tail only lane 0 of the result is
    // stored.
    const __m128i m = _mm_set1_epi32(static_cast<int>(mask));
    int i = 0;
    for (; i + 4 <= count; i += 4) Sse2Store(dst + i, op(Sse2Load(src + i), m));
    for (; i < count; ++i) dst[i] = Sse2Value(op(Sse2One(src[i]), m));
}

}  // namespace

// A count of zero or less writes nothing.
void FillWords(Pixel* dest, int count, Pixel value) {
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    int i = 0;
    for (; i + 4 <= count; i += 4) Sse2Store(dest + i, v);
    for (; i < count; ++i) dest[i] = value;
}

Pixel CombinePixel(Pixel x, Pixel y, int w) {
    // Weights at or below 0 give y and at or above 255 give x unchanged, so only 1..254 reach the
    // rounded mix.
    if (w <= 0) return y;
    if (w >= 255) return x;
    return Sse2Value(Sse2MixByWeight(Sse2One(x), Sse2One(y), w));
}

void CombinePixelInto(Pixel f, Pixel& b, int w) {
    b = CombinePixel(f, b, w);
}

void CombineRow(const Pixel* src, Pixel* dst, int count, int w) {
    // An empty row or a zero weight leaves dst as it is, and a full weight is a plain copy of src.
    if (count <= 0 || w <= 0) return;
    if (w >= 255) {
        std::copy_n(src, count, dst);
        return;
    }
    int i = 0;
    for (; i + 4 <= count; i += 4) Sse2Store(dst + i, Sse2MixByWeight(Sse2Load(src + i), Sse2Load(dst + i), w));
    for (; i < count; ++i) dst[i] = Sse2Value(Sse2MixByWeight(Sse2One(src[i]), Sse2One(dst[i]), w));
}

Pixel BlendPixel(Pixel f, Pixel b) {
    // Fully transparent and fully opaque sources skip the vector mix; only alpha 1..254 reaches
    // it.
    const Pixel a = f >> 24;
    if (a == 0) return b;
    if (a == 255) return f;
    return Sse2Value(Sse2MixByPixelWeights(Sse2One(f), Sse2One(b), Sse2One(f)));
}

void BlendPixelInto(Pixel f, Pixel& b) {
    b = BlendPixel(f, b);
}

void BlendRow(const Pixel* src, Pixel* dst, int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i f = Sse2Load(src + i);
        const __m128i alpha = _mm_srli_epi32(f, 24);
        // movemask gathers one bit per byte, so 0xFFFF means all sixteen compare bytes, hence all
        // four pixels, matched.
        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255)));
        if (opaque == 0xFFFF) {
            Sse2Store(dst + i, f);
            continue;
        }
        // All four source pixels fully transparent: the destination is neither loaded nor stored.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, kSse2Zero)) == 0xFFFF) continue;
        Sse2Store(dst + i, Sse2Blend4(f, Sse2Load(dst + i)));
    }
    for (; i < count; ++i) dst[i] = BlendPixel(src[i], dst[i]);
}

Pixel BlendPixelWeighted(Pixel f, Pixel b, int m) {
    const __m128i m1 = _mm_set1_epi32(m + 1);
    return Sse2Value(Sse2BlendWeighted4(Sse2One(f), Sse2One(b), m1));
}

void BlendPixelIntoWeighted(Pixel f, Pixel& b, int m) {
    b = BlendPixelWeighted(f, b, m);
}

void BlendRowWeighted(const Pixel* src, Pixel* dst, int count, int m) {
    // The m + 1 term is broadcast once for the whole row.
    const __m128i m1 = _mm_set1_epi32(m + 1);
    int i = 0;
    for (; i + 4 <= count; i += 4) Sse2Store(dst + i, Sse2BlendWeighted4(Sse2Load(src + i), Sse2Load(dst + i), m1));
    for (; i < count; ++i) dst[i] = Sse2Value(Sse2BlendWeighted4(Sse2One(src[i]), Sse2One(dst[i]), m1));
}

// Each channel byte is handled on its own: max and min here, then saturating add (clamped at 255)
// and saturating subtract (clamped at 0).
Pixel MaxChannels(Pixel a, Pixel b) {
    return Sse2Value(_mm_max_epu8(Sse2One(a), Sse2One(b)));
}
Pixel MinChannels(Pixel a, Pixel b) {
    return Sse2Value(_mm_min_epu8(Sse2One(a), Sse2One(b)));
}
Pixel AddChannels(Pixel a, Pixel b) {
    return Sse2Value(_mm_adds_epu8(Sse2One(a), Sse2One(b)));
}
Pixel SubtractChannels(Pixel a, Pixel b) {
    return Sse2Value(_mm_subs_epu8(Sse2One(a), Sse2One(b)));
}

Pixel ModulateChannels(Pixel a, Pixel b) {
    // Each channel becomes (a * b) shr 8; for a = b = 255 the product 65025 fits the lane
    // unsigned, and the logical shift gives 254.
    const __m128i product =
        _mm_mullo_epi16(_mm_unpacklo_epi8(Sse2One(a), kSse2Zero), _mm_unpacklo_epi8(Sse2One(b), kSse2Zero));
    return Sse2Value(_mm_packus_epi16(_mm_srli_epi16(product, 8), kSse2Zero));
}

Pixel DifferenceChannels(Pixel a, Pixel b) {
    const __m128i x = Sse2One(a), y = Sse2One(b);
    // One of the two saturating differences is always zero, so OR-ing them gives the absolute
    // difference per channel: 30 and 200 give 170.
    return Sse2Value(_mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x)));
}

Pixel ExclusionChannels(Pixel a, Pixel b) {
    const __m128i x = _mm_unpacklo_epi8(Sse2One(a), kSse2Zero);
    const __m128i y = _mm_unpacklo_epi8(Sse2One(b), kSse2Zero);
    // Per channel x + y - ((x * y) shr 7), clamped to 0..255 by the pack: x = 255, y = 0 gives
    // 255; x = y = 128 gives 256 - 128 = 128.
    const __m128i r = _mm_sub_epi16(_mm_add_epi16(x, y), _mm_srli_epi16(_mm_mullo_epi16(x, y), 7));
    return Sse2Value(_mm_packus_epi16(r, kSse2Zero));
}

Pixel ScaleChannels(Pixel c, int w) {
    // Inside 0..255 each channel becomes (c * w) shr 8: 200 with w = 128 gives 100.
    if (w < 0 || w > 255) return portable::ScaleChannels(c, w);
    const __m128i product =
        _mm_mullo_epi16(_mm_unpacklo_epi8(Sse2One(c), kSse2Zero), _mm_set1_epi16(static_cast<short>(w)));
    return Sse2Value(_mm_packus_epi16(_mm_srli_epi16(product, 8), kSse2Zero));
}

void AndPixelsTo(const Pixel* src, Pixel* dst, int count, Pixel mask) {
    Sse2RowOp(src, dst, count, mask, [](__m128i v, __m128i m) { return _mm_and_si128(v, m); });
}
void OrPixelsTo(const Pixel* src, Pixel* dst, int count, Pixel mask) {
    Sse2RowOp(src, dst, count, mask, [](__m128i v, __m128i m) { return _mm_or_si128(v, m); });
}
void XorPixelsTo(const Pixel* src, Pixel* dst, int count, Pixel mask) {
    Sse2RowOp(src, dst, count, mask, [](__m128i v, __m128i m) { return _mm_xor_si128(v, m); });
}

// Channel sums in 32-bit lanes, which hold the sums of AverageBlockLaneLimit pixels.
Pixel AverageBlock(int w, int h, const Pixel* src, int rowBytes) {
    // Empty blocks and blocks above AverageBlockLaneLimit pixels are left to the portable routine.
    if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > AverageBlockLaneLimit)
        return portable::AverageBlock(w, h, src, rowBytes);
    __m128i sum = kSse2Zero;
    // Rows advance by rowBytes bytes, so the stride may exceed w pixels.
    const auto* row = reinterpret_cast<const unsigned char*>(src);
    for (int y = 0; y < h; ++y, row += rowBytes) {
        const auto* p = reinterpret_cast<const Pixel*>(row);
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            const __m128i v = Sse2Load(p + x);
            // Pixel 0 plus pixel 2 and pixel 1 plus pixel 3 per channel is at most 510, which fits
            // 16 bits; widening both halves to 32 bits and adding them leaves one lane per channel
            // holding the sum of all four pixels.
            const __m128i pairs = _mm_add_epi16(_mm_unpacklo_epi8(v, kSse2Zero), _mm_unpackhi_epi8(v, kSse2Zero));
            sum = _mm_add_epi32(
                sum, _mm_add_epi32(_mm_unpacklo_epi16(pairs, kSse2Zero), _mm_unpackhi_epi16(pairs, kSse2Zero)));
        }
        for (; x < w; ++x) {
            // Widened twice, a lone pixel's four channels land in the four 32-bit lanes, the lane
            // order the block loop uses.
            const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(Sse2One(p[x]), kSse2Zero), kSse2Zero);
            sum = _mm_add_epi32(sum, v);
        }
    }
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sum);
    // Lane c holds the total of channel byte c; the totals go to BlockMean with the pixel count w
    // * h.
    const std::uint64_t sums[4] = {lanes[0], lanes[1], lanes[2], lanes[3]};
    return BlockMean(sums, static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h));
}

Pixel InterpolateQuad(int wx, int wy, const Pixel* p0, const Pixel* p1) {
    // wx weighs the left column and wy the upper row.
    wx = std::clamp(wx, 0, 255);
    wy = std::clamp(wy, 0, 255);
    // Left pixels of both rows against the right ones, then the upper result against the lower.
    const __m128i left = _mm_unpacklo_epi32(Sse2One(p0[0]), Sse2One(p1[0]));
    // Lane 0 holds the upper row (p0) and lane 1 the lower row (p1), so one mix handles both rows.
    const __m128i right = _mm_unpacklo_epi32(Sse2One(p0[1]), Sse2One(p1[1]));
    __m128i rows;
    if (wx == 0)
        rows = right;
    else if (wx == 255)
        rows = left;
    else
        rows = Sse2MixByWeight(left, right, wx);
    // The byte shift moves lane 1, the lower row's result, down into lane 0.
    const __m128i top = rows, bottom = _mm_srli_si128(rows, 4);
    if (wy == 0) return Sse2Value(bottom);
    if (wy == 255) return Sse2Value(top);
    return Sse2Value(Sse2MixByWeight(top, bottom, wy));
}

// Two taps per step: the 16-bit channels of two rows interleaved, so that one multiply-add
// gives a * wa + b * wb per channel. Needs the weights in 16 bits, which every kernel's are.
void ResampleVertical(std::uint32_t* sums, const Pixel* const* rows, const int* weights, int taps, int span) {
    // A weight outside the signed 16-bit range sends the whole call to the portable routine, since
    // _mm_madd_epi16 multiplies signed 16-bit values.
    for (int k = 0; k < taps; ++k)
        if (weights[k] < -32768 || weights[k] > 32767)
            return portable::ResampleVertical(sums, rows, weights, taps, span);
    int x = 0;
    for (; x + 4 <= span; x += 4) {
        __m128i acc0 = kSse2Zero, acc1 = kSse2Zero, acc2 = kSse2Zero, acc3 = kSse2Zero;
        // With an odd tap count the last step pairs the final row with a zero vector and a zero
        // weight, adding nothing.
        for (int k = 0; k < taps; k += 2) {
            const bool pair = k + 1 < taps;
            const __m128i a = Sse2Load(rows[k] + x);
            const __m128i b = pair ? Sse2Load(rows[k + 1] + x) : kSse2Zero;
            const int wb = pair ? weights[k + 1] : 0;
            // Weight k goes in the low 16 bits and weight k + 1 in the high 16 bits of each 32-bit
            // lane, matching the a, b order of the interleaved channels.
            const __m128i w = _mm_set1_epi32(
                static_cast<int>((static_cast<unsigned>(wb) << 16) | (static_cast<unsigned>(weights[k]) & 0xFFFF)));
            const __m128i aLo = _mm_unpacklo_epi8(a, kSse2Zero), bLo = _mm_unpacklo_epi8(b, kSse2Zero);
            const __m128i aHi = _mm_unpackhi_epi8(a, kSse2Zero), bHi = _mm_unpackhi_epi8(b, kSse2Zero);
            // Interleaving gives (a, b) word pairs per channel; madd multiplies each pair by
            // (weight k, weight k + 1) and adds them, so acc0..acc3 hold the 32-bit channel sums
            // of pixels x, x + 1, x + 2 and x + 3.
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(aLo, bLo), w));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(aLo, bLo), w));
            acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(aHi, bHi), w));
            acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(aHi, bHi), w));
        }
        // Each pixel owns four consecutive sums, so pixel x starts at sums + 4 * x.
        auto* out = reinterpret_cast<__m128i*>(sums + static_cast<std::ptrdiff_t>(x) * 4);
        _mm_storeu_si128(out, acc0);
        _mm_storeu_si128(out + 1, acc1);
        _mm_storeu_si128(out + 2, acc2);
        _mm_storeu_si128(out + 3, acc3);
    }
    for (; x < span; ++x) {
        std::uint32_t sum[4] = {0, 0, 0, 0};
        for (int k = 0; k < taps; ++k) {
            const Pixel p = rows[k][x];
            // Unsigned arithmetic with wraparound yields the same 32-bit patterns as the signed
            // vector sums, negative weights included.
            const auto w = static_cast<std::uint32_t>(weights[k]);
            for (int c = 0; c < 4; ++c) sum[c] += w * ((p >> (8 * c)) & 0xFF);
        }
        std::copy_n(sum, 4, sums + static_cast<std::ptrdiff_t>(x) * 4);
    }
}

namespace {

// Four tiles united with four values, lane by lane, under the same rules as the portable
// routine: a full tile or an empty or degenerate value leaves the tile; an empty tile or a full
// value takes the value; otherwise the smaller left and top bytes and the larger right and
// bottom bytes.
inline __m128i Sse2UniteTiles(__m128i tiles, __m128i values) {
    const __m128i full = _mm_set1_epi32(static_cast<int>(TileFull));
    // Byte 1 of each lane: left xor right; byte 0: top xor bottom. Zero where they are equal.
    const __m128i sides = _mm_xor_si128(values, _mm_srli_epi32(values, 16));
    // A value counts as degenerate when its left and right bytes are equal or its top and bottom
    // bytes are equal.
    const __m128i degenerate = _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(sides, _mm_set1_epi32(0xFF00)), kSse2Zero),
                                            _mm_cmpeq_epi32(_mm_and_si128(sides, _mm_set1_epi32(0xFF)), kSse2Zero));
    // keep is applied before take, so a full tile or a degenerate value wins even over an empty
    // tile.
    const __m128i keep = _mm_or_si128(_mm_cmpeq_epi32(tiles, full), degenerate);
    const __m128i take = _mm_or_si128(_mm_cmpeq_epi32(tiles, kSse2Zero), _mm_cmpeq_epi32(values, full));
    // The low two bytes (right, bottom) take the per-byte maximum and the high two (left, top) the
    // minimum: tile 2, 3, 5, 6 with value 1, 4, 8, 5 (left, top, right, bottom) gives 1, 3, 8, 6.
    const __m128i rightBottom = _mm_set1_epi32(0xFFFF);
    const __m128i united = _mm_or_si128(_mm_andnot_si128(rightBottom, _mm_min_epu8(tiles, values)),
                                        _mm_and_si128(rightBottom, _mm_max_epu8(tiles, values)));
    return Sse2Select(keep, tiles, Sse2Select(take, values, united));
}

// The last column of row y that lies in the grid's store, or -1.
int Sse2LastStoredColumn(const TTileGrid& grid, int y) {
    // Rows below 0 or above GridRows have no stored columns.
    if (y < 0 || y > grid.GridRows) return -1;
    // slots counts store entries from the start of row y on: with 10 columns, 25 slots and y = 2,
    // 5 remain and the result is 4.
    const std::int64_t slots = grid.SlotsInStore() - std::int64_t{y} * grid.Columns;
    return static_cast<int>(std::min<std::int64_t>(grid.Columns, slots - 1));
}

}  // namespace

void UniteTile(Pixel& tile, Pixel value) {
    tile = Sse2Value(Sse2UniteTiles(Sse2One(tile), Sse2One(value)));
}

void UniteGrids(TTileGrid& dst, const TTileGrid& src) {
    const RECT used = src.OccupiedTiles;
    // Only the rows of src's occupied rectangle are visited, with a negative top or left raised to
    // 0.
    for (int y = std::max<int>(used.top, 0); y <= used.bottom; ++y) {
        // The last column is the smallest of the rectangle's right edge and this row's last stored
        // column in each grid; rows where it falls before the first column are skipped.
        const int last =
            std::min({static_cast<int>(used.right), Sse2LastStoredColumn(src, y), Sse2LastStoredColumn(dst, y)});
        int x = std::max<int>(used.left, 0);
        if (last < x) continue;
        // Each grid is indexed with its own Columns as row stride.
        Pixel* to = dst.GridTiles.data() + static_cast<std::ptrdiff_t>(y) * dst.Columns;
        const Pixel* from = src.GridTiles.data() + static_cast<std::ptrdiff_t>(y) * src.Columns;
        // Four tiles are united while x through x + 3 are all at or below last, then the rest one
        // at a time.
        for (; x + 3 <= last; x += 4) Sse2Store(to + x, Sse2UniteTiles(Sse2Load(to + x), Sse2Load(from + x)));
        for (; x <= last; ++x) UniteTile(to[x], from[x]);
    }
}

}  // namespace parch::simd::sse2
