// AVX2 variants: the SSE2 arithmetic on eight pixels per step. The byte unpacks work within
// each 128-bit half, and the packs undo them the same way, so pixels keep their places.

#include <immintrin.h>

#include <algorithm>

#include "bitmap32/Bitmap32Resamplers.h"
#include "bitmap32/Bitmap32Simd.h"

namespace parch::simd::avx2 {

namespace {

// Unaligned loads and stores of eight pixels, so rows and the sums buffer need no 32-byte
// alignment.
inline __m256i Avx2Load(const Pixel* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void Avx2Store(Pixel* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Works on pixels widened to 16-bit words. It copies each pixel's word 3 (its alpha, bits 24-31)
// into all four of that pixel's words; each shuffle works within a 64-bit group, which holds one
// widened pixel.
inline __m256i Avx2SpreadAlpha(__m256i wide) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(wide, 0xFF), 0xFF);
}

// Mixes widened channels by weights 0 .. 255, rounding each term on its own by adding 128 and
// shifting by 8. Example: f 200, b 100, w 128 gives (25600 + 128) >> 8 = 100 plus (12700 + 128) >>
// 8 = 50, so 150. Each product plus 128 stays below 65536, so the unsigned shift reads it whole.
inline __m256i Avx2Mix255(__m256i f, __m256i b, __m256i w) {
    const __m256i bias = _mm256_set1_epi16(128);
    const __m256i iw = _mm256_sub_epi16(_mm256_set1_epi16(255), w);
    const __m256i fw = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(f, w), bias), 8);
    const __m256i bw = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(b, iw), bias), 8);
    return _mm256_add_epi16(fw, bw);
}

// Weighs each pixel by the alpha byte of the same pixel in weights, for all four channels
// including alpha. The unpacks widen pixels 0 1 and 4 5 into lo and pixels 2 3 and 6 7 into hi.
// The saturating pack then returns them to their places.
inline __m256i Avx2MixByPixelWeights(__m256i f, __m256i b, __m256i weights) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = Avx2Mix255(_mm256_unpacklo_epi8(f, zero), _mm256_unpacklo_epi8(b, zero),
                                  Avx2SpreadAlpha(_mm256_unpacklo_epi8(weights, zero)));
    const __m256i hi = Avx2Mix255(_mm256_unpackhi_epi8(f, zero), _mm256_unpackhi_epi8(b, zero),
                                  Avx2SpreadAlpha(_mm256_unpackhi_epi8(weights, zero)));
    return _mm256_packus_epi16(lo, hi);
}

// The combine's mix, as the SSE2 one: Round((f * w + b * (255 - w)) / 255).
inline __m256i Avx2MixRounded(__m256i f, __m256i b, __m256i w) {
    // f * w + b * (255 - w) is at most 255 * 255, so t with its 128 still fits 16 bits. Adding t
    // >> 8 before the final shift divides by 255 with rounding. Example: f 255, b 0, w 128 gives t
    // 32768, then (32768 + 128) >> 8 = 128.
    const __m256i iw = _mm256_sub_epi16(_mm256_set1_epi16(255), w);
    const __m256i t = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(f, w), _mm256_mullo_epi16(b, iw)),
                                       _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// One weight w16 applies to every channel of every pixel, alpha included.
inline __m256i Avx2MixByWeight(__m256i f, __m256i b, __m256i w16) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = Avx2MixRounded(_mm256_unpacklo_epi8(f, zero), _mm256_unpacklo_epi8(b, zero), w16);
    const __m256i hi = Avx2MixRounded(_mm256_unpackhi_epi8(f, zero), _mm256_unpackhi_epi8(b, zero), w16);
    return _mm256_packus_epi16(lo, hi);
}

// Applies op with mask to eight pixels at a time, then to the rest one by one in the low lane of a
// register; only the low 32 bits of that lane are read back.
template <class Op>
inline void Avx2RowOp(const Pixel* src, Pixel* dst, int count, Pixel mask, Op op) {
    const __m256i m = _mm256_set1_epi32(static_cast<int>(mask));
    int i = 0;
    for (; i + 8 <= count; i += 8) Avx2Store(dst + i, op(Avx2Load(src + i), m));
    const __m128i m4 = _mm256_castsi256_si128(m);
    for (; i < count; ++i) {
        const __m256i one = _mm256_castsi128_si256(_mm_cvtsi32_si128(static_cast<int>(src[i])));
        dst[i] = static_cast<Pixel>(_mm_cvtsi128_si32(_mm256_castsi256_si128(op(one, _mm256_castsi128_si256(m4)))));
    }
}

}  // namespace

void CombineRow(const Pixel* src, Pixel* dst, int count, int w) {
    // Empty rows and weights of zero or below leave dst untouched, and weights of 255 or more copy
    // src, so the mix only ever sees weights 1 .. 254, which fit the signed 16-bit splat.
    if (count <= 0 || w <= 0) return;
    if (w >= 255) {
        std::copy_n(src, count, dst);
        return;
    }
    const __m256i w16 = _mm256_set1_epi16(static_cast<short>(w));
    int i = 0;
    for (; i + 8 <= count; i += 8) Avx2Store(dst + i, Avx2MixByWeight(Avx2Load(src + i), Avx2Load(dst + i), w16));
    // Fewer than eight remaining pixels go to the SSE2 routine.
    if (i < count) sse2::CombineRow(src + i, dst + i, count - i, w);
}

void BlendRow(const Pixel* src, Pixel* dst, int count) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(255);
    int i = 0;
    // For each group of eight: if all are opaque, src is copied; if all are transparent, dst is
    // left as it is. Otherwise each pixel is mixed by its own alpha, and the selects then give
    // alpha 0 pixels exactly b and alpha 255 pixels exactly f.
    for (; i + 8 <= count; i += 8) {
        const __m256i f = Avx2Load(src + i);
        const __m256i alpha = _mm256_srli_epi32(f, 24);
        const __m256i full = _mm256_cmpeq_epi32(alpha, opaque);
        const __m256i none = _mm256_cmpeq_epi32(alpha, zero);
        // The compares fill whole 32-bit lanes, so a movemask of -1 means all eight pixels
        // matched, and the byte blends pick whole pixels.
        if (_mm256_movemask_epi8(full) == -1) {
            Avx2Store(dst + i, f);
            continue;
        }
        if (_mm256_movemask_epi8(none) == -1) continue;
        const __m256i b = Avx2Load(dst + i);
        const __m256i mixed = Avx2MixByPixelWeights(f, b, f);
        Avx2Store(dst + i, _mm256_blendv_epi8(_mm256_blendv_epi8(mixed, b, none), f, full));
    }
    if (i < count) sse2::BlendRow(src + i, dst + i, count - i);
}

void BlendRowWeighted(const Pixel* src, Pixel* dst, int count, int m) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i m1 = _mm256_set1_epi32(m + 1);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i f = Avx2Load(src + i);
        const __m256i b = Avx2Load(dst + i);
        // Computes w = (alpha * (m + 1)) >> 8 in the low word of each lane. With m up to 255 the
        // product fits the 16-bit multiply. Examples: alpha 128 and m 127 give 16384 >> 8 = 64;
        // alpha 255 and m 255 give 255.
        const __m256i w = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_srli_epi32(f, 24), m1), 8);
        const __m256i keep = _mm256_cmpeq_epi32(w, zero);
        // Moves the weight into the alpha byte, where the mix reads it; pixels whose weight is 0
        // keep dst exactly.
        const __m256i mixed = Avx2MixByPixelWeights(f, b, _mm256_slli_epi32(w, 24));
        Avx2Store(dst + i, _mm256_blendv_epi8(mixed, b, keep));
    }
    if (i < count) sse2::BlendRowWeighted(src + i, dst + i, count - i, m);
}

void AndPixelsTo(const Pixel* src, Pixel* dst, int count, Pixel mask) {
    Avx2RowOp(src, dst, count, mask, [](__m256i v, __m256i m) { return _mm256_and_si256(v, m); });
}
void OrPixelsTo(const Pixel* src, Pixel* dst, int count, Pixel mask) {
    Avx2RowOp(src, dst, count, mask, [](__m256i v, __m256i m) { return _mm256_or_si256(v, m); });
}
void XorPixelsTo(const Pixel* src, Pixel* dst, int count, Pixel mask) {
    Avx2RowOp(src, dst, count, mask, [](__m256i v, __m256i m) { return _mm256_xor_si256(v, m); });
}

Pixel AverageBlock(int w, int h, const Pixel* src, int rowBytes) {
    // Large blocks divide their sums, which would also outgrow these 32-bit lanes.
    if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > AverageBlockLaneLimit)
        return portable::AverageBlock(w, h, src, rowBytes);
    // Each step adds pixels 0 + 2 and 1 + 3 of each half as words, then widens them to four 32-bit
    // channel sums per half. A row's leftover pixels are added into tail one at a time.
    const __m256i zero = _mm256_setzero_si256();
    __m256i sum = zero;
    __m128i tail = _mm_setzero_si128();
    const auto* row = reinterpret_cast<const unsigned char*>(src);
    for (int y = 0; y < h; ++y, row += rowBytes) {
        const auto* p = reinterpret_cast<const Pixel*>(row);
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            const __m256i v = Avx2Load(p + x);
            const __m256i pairs = _mm256_add_epi16(_mm256_unpacklo_epi8(v, zero), _mm256_unpackhi_epi8(v, zero));
            sum = _mm256_add_epi32(
                sum, _mm256_add_epi32(_mm256_unpacklo_epi16(pairs, zero), _mm256_unpackhi_epi16(pairs, zero)));
        }
        for (; x < w; ++x) {
            const __m128i one = _mm_cvtsi32_si128(static_cast<int>(p[x]));
            tail = _mm_add_epi32(tail,
                                 _mm_unpacklo_epi16(_mm_unpacklo_epi8(one, _mm_setzero_si128()), _mm_setzero_si128()));
        }
    }
    // Folding the two halves and tail gives one sum per channel, in channel order, for BlockMean.
    const __m128i total =
        _mm_add_epi32(_mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1)), tail);
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), total);
    const std::uint64_t sums[4] = {lanes[0], lanes[1], lanes[2], lanes[3]};
    return BlockMean(sums, static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h));
}

// Eight pixels and two taps per step; the unpacks leave the pixels in the order 0 4, 1 5,
// 2 6, 3 7 across the halves, which the stores put back.
void ResampleVertical(std::uint32_t* sums, const Pixel* const* rows, const int* weights, int taps, int span) {
    // madd multiplies 16-bit words, so any weight outside the signed 16-bit range sends the whole
    // call to the portable routine.
    for (int k = 0; k < taps; ++k)
        if (weights[k] < -32768 || weights[k] > 32767)
            return portable::ResampleVertical(sums, rows, weights, taps, span);
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 8 <= span; x += 8) {
        __m256i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
        // Taps go in pairs. The unpacks interleave each channel of row k with the same channel of
        // row k + 1, so madd against the word pair (weights[k], weights[k + 1]) sums both products
        // per channel. An odd last tap is paired with a zero row and a zero weight.
        for (int k = 0; k < taps; k += 2) {
            const bool pair = k + 1 < taps;
            const __m256i a = Avx2Load(rows[k] + x);
            const __m256i b = pair ? Avx2Load(rows[k + 1] + x) : zero;
            const int wb = pair ? weights[k + 1] : 0;
            const __m256i w = _mm256_set1_epi32(
                static_cast<int>((static_cast<unsigned>(wb) << 16) | (static_cast<unsigned>(weights[k]) & 0xFFFF)));
            const __m256i aLo = _mm256_unpacklo_epi8(a, zero), bLo = _mm256_unpacklo_epi8(b, zero);
            const __m256i aHi = _mm256_unpackhi_epi8(a, zero), bHi = _mm256_unpackhi_epi8(b, zero);
            acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi16(aLo, bLo), w));
            acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi16(aLo, bLo), w));
            acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi16(aHi, bHi), w));
            acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi16(aHi, bHi), w));
        }
        // Each pixel's four sums take 16 bytes, so eight pixels fill these four stores starting at
        // word 4 * x.
        auto* out = reinterpret_cast<__m256i*>(sums + static_cast<std::ptrdiff_t>(x) * 4);
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(acc0, acc1, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(acc2, acc3, 0x20));
        _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(acc0, acc1, 0x31));
        _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(acc2, acc3, 0x31));
    }
    if (x < span) {
        // rest holds the rows advanced to column x, so the SSE2 routine treats the tail as a span
        // of its own. With more than 64 taps, the portable routine instead redoes the whole span,
        // including the columns before x.
        const Pixel* rest[64];
        if (taps <= 64) {
            for (int k = 0; k < taps; ++k) rest[k] = rows[k] + x;
            sse2::ResampleVertical(sums + static_cast<std::ptrdiff_t>(x) * 4, rest, weights, taps, span - x);
        } else {
            portable::ResampleVertical(sums, rows, weights, taps, span);
        }
    }
}

void ResampleHorizontal(const std::uint32_t* sums, const int* offsets, const int* weights, const int* starts, int count,
                        bool clamp, Pixel* out) {
    const __m128i low = _mm_set1_epi32(0xFF);
    // starts needs count + 1 entries; an output with no entries gets 0.
    for (int i = 0; i < count; ++i) {
        __m256i acc = _mm256_setzero_si256();
        int e = starts[i];
        const int end = starts[i + 1];
        // Two entries per step: each loads the four channel sums at its word offset into one half
        // and multiplies them by its weight in 32-bit wrapping arithmetic. The halves are folded
        // afterwards, and an odd last entry is added on its own.
        for (; e + 2 <= end; e += 2) {
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + offsets[e]));
            const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + offsets[e + 1]));
            const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
            const __m256i w = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_set1_epi32(weights[e])),
                                                      _mm_set1_epi32(weights[e + 1]), 1);
            acc = _mm256_add_epi32(acc, _mm256_mullo_epi32(v, w));
        }
        __m128i s = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
        if (e < end)
            s = _mm_add_epi32(s, _mm_mullo_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + offsets[e])),
                                                 _mm_set1_epi32(weights[e])));
        // Clamped: the signed sum shifted, saturated to 0 .. 255 by the packs. Otherwise bits 16-23.
        const __m128i v = clamp ? _mm_srai_epi32(s, 16) : _mm_and_si128(_mm_srli_epi32(s, 16), low);
        // packs_epi32 saturates to signed 16 bits and packus_epi16 to 0 .. 255, so clamped sums
        // below zero give 0 and, for example, 300 << 16 gives 255. The four channels land in bytes
        // 0 .. 3.
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(v, v), _mm_setzero_si128());
        out[i] = static_cast<Pixel>(_mm_cvtsi128_si32(packed));
    }
}

}  // namespace parch::simd::avx2
