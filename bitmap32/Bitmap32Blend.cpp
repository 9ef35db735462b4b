/*
 * Holds the portable pixel routines for blending, merging, combining and per-channel colour
 * operations, and builds the binding table every caller goes through. BlendBindings hands the
 * registry the table's slots, then the portable variants, then vector variants tagged with the CPU
 * features they need, and BindAll fills the slots. Several portable routines call back through
 * BlendBindings(): the weighted blend row, the combine row, MergePixelInto and the
 * opaque-background case of MergePixel. So the table is built, on first call, before any of them
 * runs. Merging reads two 256×256 division tables that Tables() builds once.
 */
#include "bitmap32/Bitmap32Blend.h"

#include <algorithm>
#include <cstdlib>

#include "bitmap32/Bitmap32Registry.h"
#include "bitmap32/Bitmap32Simd.h"

namespace parch {

namespace {

// Round(a * b / 255) and Round(255 * v / r): the divisions of the merge, as look-ups.
struct BlendTables {
    // DivTable[a][b] is a*b/255 rounded half up. For example, a = b = 128 gives (32768 + 255) /
    // 510 = 64, and 16384 / 255 = 64.25.
    std::uint8_t DivTable[256][256];
    // ReciprocalTable[r][v] is 255*v/r rounded to nearest. Row 0 is all zero because a merged
    // alpha of 0 is never divided by.
    std::uint8_t ReciprocalTable[256][256];

    BlendTables() {
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) DivTable[a][b] = static_cast<std::uint8_t>((a * b * 2 + 255) / 510);
        for (int v = 0; v < 256; ++v) ReciprocalTable[0][v] = 0;
        for (int r = 1; r < 256; ++r) {
            for (int v = 0; v < 256; ++v) {
                // Nearest with ties to even; above 255 only for v > r, which the merge never reads.
                const int twice = 2 * 255 * v;
                // q is floor(255v/r), and rest/(2r) is the fraction left over, so comparing rest
                // with r decides the rounding. For example, r = 128 and v = 64 give q = 127 and
                // rest = 128 = r with q odd, so q becomes 128 (the exact value is 127.5).
                int q = twice / (2 * r);
                const int rest = twice - q * 2 * r;
                if (rest > r || (rest == r && (q & 1) != 0)) ++q;
                // Values above 255 are capped so the entry fits a byte.
                ReciprocalTable[r][v] = static_cast<std::uint8_t>(std::min(q, 255));
            }
        }
    }
};

// The function-local static is built once on first call, and C++ makes that initialisation
// thread-safe. The tables take 128 KiB.
const BlendTables& Tables() {
    static const BlendTables tables;
    return tables;
}

// Alpha is the top byte of a TColor32.
constexpr TColor32 BlendAlphaOf(TColor32 c) {
    return c >> 24;
}

// Per channel ((F * W + 128) shr 8) + ((B * (255 - W) + 128) shr 8), two channels per multiply.
inline TColor32 BlendMix255(TColor32 f, TColor32 b, TColor32 w) {
    const TColor32 iw = 255 - w;
    // The mask 0x00FF00FF puts bytes 0 and 2 (then 1 and 3) into separate 16-bit lanes. With w ≤
    // 255, the largest lane value is 255*255 + 128 = 65153, which cannot carry into the next lane.
    // Alpha is mixed as well.
    const TColor32 fLow = (((f & 0x00FF00FF) * w + 0x00800080) >> 8) & 0x00FF00FF;
    const TColor32 fHigh = ((((f >> 8) & 0x00FF00FF) * w + 0x00800080) >> 8) & 0x00FF00FF;
    const TColor32 bLow = (((b & 0x00FF00FF) * iw + 0x00800080) >> 8) & 0x00FF00FF;
    const TColor32 bHigh = ((((b >> 8) & 0x00FF00FF) * iw + 0x00800080) >> 8) & 0x00FF00FF;
    return (fLow + bLow) | ((fHigh + bHigh) << 8);
}

// Per channel Round((X * W + Y * (255 - W)) / 255), two channels per word: the weights sum to
// 255, so a pixel mixed with an equal one stays as it is (the two halves of mix255 are each
// rounded down by the shift and together lost a level: white mixed with white gave FE).
inline TColor32 CombineMixRounded(TColor32 x, TColor32 y, TColor32 w) {
    const TColor32 iw = 255 - w;
    const auto lanes = [w, iw](TColor32 xLanes, TColor32 yLanes) {
        // Adding t>>8 before the final shift turns the division by 256 into a rounded division by
        // 255. For example, x = y = 255 with w = 1 gives t = 65153, and (65153 + 254) >> 8 = 255.
        // The mask on t>>8 stops the upper lane's bits from leaking into the lower lane's
        // correction.
        const TColor32 t = xLanes * w + yLanes * iw + 0x00800080u;
        return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    };
    return lanes(x & 0x00FF00FFu, y & 0x00FF00FFu) | (lanes((x >> 8) & 0x00FF00FFu, (y >> 8) & 0x00FF00FFu) << 8);
}

// Scales the foreground alpha by the master weight m. For example, m = 255 and alpha 255 give
// 256*255 >> 8 = 255, m = 0 gives 0, and m = 127 with alpha 200 gives 100.
inline int BlendWeightOf(TColor32 f, int m) {
    return ((m + 1) * static_cast<int>(BlendAlphaOf(f))) >> 8;
}

// Applies op to all four bytes, alpha included. The & 0xFF keeps only the low byte of each result.
template <class Op>
inline TColor32 BlendPerChannel(TColor32 c1, TColor32 c2, Op op) {
    TColor32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((c1 >> shift) & 0xFF);
        const int b = static_cast<int>((c2 >> shift) & 0xFF);
        result |= static_cast<TColor32>(op(a, b) & 0xFF) << shift;
    }
    return result;
}

// Replaces the alpha byte; alpha must already be in 0..255.
TColor32 BlendWithAlpha(TColor32 c, int alpha) {
    return (c & 0x00FFFFFF) | (static_cast<TColor32>(alpha) << 24);
}

}  // namespace

namespace portable {

// The portable routines keep no processor state, so there is nothing to clear.
void ClearSimdState() {}

// A transparent foreground leaves b untouched and an opaque one replaces it. Otherwise the
// foreground alpha is the mixing weight for all four channels.
TColor32 BlendPixel(TColor32 f, TColor32 b) {
    const TColor32 a = BlendAlphaOf(f);
    if (a == 0) return b;
    if (a == 255) return f;
    return BlendMix255(f, b, a);
}

void BlendPixelInto(TColor32 f, TColor32& b) {
    b = BlendPixel(f, b);
}

void BlendRow(const TColor32* src, TColor32* dst, int count) {
    for (int i = 0; i < count; ++i) BlendPixelInto(src[i], dst[i]);
}

// Alpha is mixed like the colours, as in BlendPixel: a weighted blend keeps the background's
// coverage instead of turning every blended pixel transparent.
TColor32 BlendPixelWeighted(TColor32 f, TColor32 b, int m) {
    if (BlendAlphaOf(f) == 0) return b;
    // w can be 0 even when alpha is not: alpha 1 with m = 254 gives 255 >> 8 = 0.
    const int w = BlendWeightOf(f, m);
    if (w == 0) return b;
    return BlendMix255(f, b, static_cast<TColor32>(w));
}

void BlendPixelIntoWeighted(TColor32 f, TColor32& b, int m) {
    b = BlendPixelWeighted(f, b, m);
}

void BlendRowWeighted(const TColor32* src, TColor32* dst, int count, int m) {
    // The bound per-pixel routine is fetched once per row, so this portable row loop runs
    // whichever variant the table holds.
    TBlendPixelIntoWeightedProc* into = BlendBindings().BlendPixelIntoWeighted;
    for (int i = 0; i < count; ++i) into(src[i], dst[i], m);
}

// Weights outside 1..254 return an input unchanged rather than reaching the lane arithmetic, which
// needs w ≤ 255.
TColor32 CombinePixel(TColor32 x, TColor32 y, int w) {
    if (w <= 0) return y;
    if (w >= 255) return x;
    return CombineMixRounded(x, y, static_cast<TColor32>(w));
}

void CombinePixelInto(TColor32 f, TColor32& b, int w) {
    b = CombinePixel(f, b, w);
}

void CombineRow(const TColor32* src, TColor32* dst, int count, int w) {
    TBlendPixelIntoWeightedProc* into = BlendBindings().CombinePixelInto;
    for (int i = 0; i < count; ++i) into(src[i], dst[i], w);
}

// This is non-premultiplied "over": the result alpha is fa + ba - fa*ba/255, and each channel is
// premultiplied, mixed, then divided back by the result alpha. For example, f = (alpha 128, red
// 255) over b = (alpha 128, red 0) gives ra = 256 - 64 = 192, p = 128, and red = 255*128/192 =
// 170.
TColor32 MergePixel(TColor32 f, TColor32 b) {
    const int fa = static_cast<int>(BlendAlphaOf(f));
    const int ba = static_cast<int>(BlendAlphaOf(b));
    if (fa == 0) return b;
    // Over an opaque background the result is the plain blend. Its alpha is forced to FF because
    // the mixed alpha can round below 255.
    if (ba == 255) return BlendBindings().BlendPixel(f, b) | 0xFF000000u;
    // An opaque foreground replaces b, and with nothing underneath the foreground is kept as it
    // is.
    if (fa == 255 || ba == 0) return f;
    const BlendTables& t = Tables();
    const int ra = fa + ba - t.DivTable[ba][fa];
    TColor32 result = static_cast<TColor32>(ra) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const int bc = t.DivTable[ba][(b >> shift) & 0xFF];
        const int d = static_cast<int>((f >> shift) & 0xFF) - bc;
        // The tables take only indexes 0..255, so a negative difference is looked up by its
        // magnitude and subtracted.
        const int p = d >= 0 ? bc + t.DivTable[fa][d] : bc - t.DivTable[fa][-d];
        // The clamp keeps the index inside the table.
        result |= static_cast<TColor32>(t.ReciprocalTable[ra][std::clamp(p, 0, 255)]) << shift;
    }
    return result;
}

void MergePixelInto(TColor32 f, TColor32& b) {
    // Goes through the bound MergePixel, whereas MergeRow below calls the portable one directly.
    b = BlendBindings().MergePixel(f, b);
}

void MergeRow(const TColor32* src, TColor32* dst, int count) {
    for (int i = 0; i < count; ++i) dst[i] = MergePixel(src[i], dst[i]);
}

TColor32 MergePixelWeighted(TColor32 f, TColor32 b, int m) {
    // Scales the foreground alpha by m/255, rounded, with m clamped to 0..255, and then merges.
    // For example, m = 128 with alpha 255 gives alpha 128.
    return MergePixel(BlendWithAlpha(f, Tables().DivTable[std::clamp(m, 0, 255)][BlendAlphaOf(f)]), b);
}

void MergePixelIntoWeighted(TColor32 f, TColor32& b, int m) {
    b = MergePixelWeighted(f, b, m);
}

void MergeRowWeighted(const TColor32* src, TColor32* dst, int count, int m) {
    for (int i = 0; i < count; ++i) dst[i] = MergePixelWeighted(src[i], dst[i], m);
}

TColor32 MaxChannels(TColor32 c1, TColor32 c2) {
    return BlendPerChannel(c1, c2, [](int a, int b) { return std::max(a, b); });
}

TColor32 MinChannels(TColor32 c1, TColor32 c2) {
    return BlendPerChannel(c1, c2, [](int a, int b) { return std::min(a, b); });
}

TColor32 AverageChannels(TColor32 c1, TColor32 c2) {
    // Averages each byte, rounding down, without carries between bytes. The mask drops the bit
    // that the shift moves in from the byte above. For example, bytes 1 and 2 average to 0 + 1 =
    // 1.
    return (((c1 ^ c2) >> 1) & 0x7F7F7F7F) + (c1 & c2);
}

TColor32 AddChannels(TColor32 c1, TColor32 c2) {
    return BlendPerChannel(c1, c2, [](int a, int b) { return std::min(a + b, 255); });
}

TColor32 SubtractChannels(TColor32 c1, TColor32 c2) {
    return BlendPerChannel(c1, c2, [](int a, int b) { return std::max(a - b, 0); });
}

TColor32 DivideChannels(TColor32 c1, TColor32 c2) {
    // A zero divisor gives 255. Otherwise b*256/a is capped at 255; for example, a = 128 and b =
    // 64 give 128.
    return BlendPerChannel(c1, c2, [](int a, int b) { return a == 0 ? 255 : std::min(b * 256 / a, 255); });
}

TColor32 ModulateChannels(TColor32 c1, TColor32 c2) {
    // Because of the shift by 8, 255 modulated by 255 gives 254.
    return BlendPerChannel(c1, c2, [](int a, int b) { return (a * b) >> 8; });
}

TColor32 DifferenceChannels(TColor32 c1, TColor32 c2) {
    return BlendPerChannel(c1, c2, [](int a, int b) { return std::abs(a - b); });
}

TColor32 ExclusionChannels(TColor32 c1, TColor32 c2) {
    // For example, 255 and 255 give 510 - 508 = 2.
    return BlendPerChannel(c1, c2, [](int a, int b) { return a + b - ((a * b) >> 7); });
}

TColor32 ScaleChannels(TColor32 c, int w) {
    // Negative weights count as 0, and 256 leaves a channel unchanged. The 64-bit product avoids
    // overflow for large weights, and each channel is capped at 255.
    const std::int64_t weight = std::max(w, 0);
    TColor32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::int64_t v = ((static_cast<std::int64_t>((c >> shift) & 0xFF) * weight) >> 8);
        result |= static_cast<TColor32>(std::min<std::int64_t>(v, 255)) << shift;
    }
    return result;
}

}  // namespace portable

namespace {

void RegisterBlendBindings(TFunctionRegistry& r, TBlendBindings& b) {
    r.AddBinding(idClearSimdState, &b.ClearSimdState);
    r.AddBinding(idMergePixel, &b.MergePixel);
    r.AddBinding(idMergePixelInto, &b.MergePixelInto);
    r.AddBinding(idMergeRow, &b.MergeRow);
    r.AddBinding(idMergePixelWeighted, &b.MergePixelWeighted);
    r.AddBinding(idMergePixelIntoWeighted, &b.MergePixelIntoWeighted);
    r.AddBinding(idMergeRowWeighted, &b.MergeRowWeighted);
    r.AddBinding(idCombinePixel, &b.CombinePixel);
    r.AddBinding(idCombinePixelInto, &b.CombinePixelInto);
    r.AddBinding(idCombineRow, &b.CombineRow);
    r.AddBinding(idBlendPixel, &b.BlendPixel);
    r.AddBinding(idBlendPixelInto, &b.BlendPixelInto);
    r.AddBinding(idBlendRow, &b.BlendRow);
    r.AddBinding(idBlendPixelWeighted, &b.BlendPixelWeighted);
    r.AddBinding(idBlendPixelIntoWeighted, &b.BlendPixelIntoWeighted);
    r.AddBinding(idBlendRowWeighted, &b.BlendRowWeighted);
    r.AddBinding(idMaxChannels, &b.MaxChannels);
    r.AddBinding(idMinChannels, &b.MinChannels);
    r.AddBinding(idAverageChannels, &b.AverageChannels);
    r.AddBinding(idAddChannels, &b.AddChannels);
    r.AddBinding(idSubtractChannels, &b.SubtractChannels);
    r.AddBinding(idDivideChannels, &b.DivideChannels);
    r.AddBinding(idModulateChannels, &b.ModulateChannels);
    r.AddBinding(idDifferenceChannels, &b.DifferenceChannels);
    r.AddBinding(idExclusionChannels, &b.ExclusionChannels);
    r.AddBinding(idScaleChannels, &b.ScaleChannels);
}

// These variants are registered with no feature set.
void RegisterPortableBlends(TFunctionRegistry& r) {
    r.AddVariant(idClearSimdState, &portable::ClearSimdState);
    r.AddVariant(idMergePixel, &portable::MergePixel);
    r.AddVariant(idMergePixelInto, &portable::MergePixelInto);
    r.AddVariant(idMergeRow, &portable::MergeRow);
    r.AddVariant(idMergePixelWeighted, &portable::MergePixelWeighted);
    r.AddVariant(idMergePixelIntoWeighted, &portable::MergePixelIntoWeighted);
    r.AddVariant(idMergeRowWeighted, &portable::MergeRowWeighted);
    r.AddVariant(idCombinePixel, &portable::CombinePixel);
    r.AddVariant(idCombinePixelInto, &portable::CombinePixelInto);
    r.AddVariant(idCombineRow, &portable::CombineRow);
    r.AddVariant(idBlendPixel, &portable::BlendPixel);
    r.AddVariant(idBlendPixelInto, &portable::BlendPixelInto);
    r.AddVariant(idBlendRow, &portable::BlendRow);
    r.AddVariant(idBlendPixelWeighted, &portable::BlendPixelWeighted);
    r.AddVariant(idBlendPixelIntoWeighted, &portable::BlendPixelIntoWeighted);
    r.AddVariant(idBlendRowWeighted, &portable::BlendRowWeighted);
    r.AddVariant(idMaxChannels, &portable::MaxChannels);
    r.AddVariant(idMinChannels, &portable::MinChannels);
    r.AddVariant(idAverageChannels, &portable::AverageChannels);
    r.AddVariant(idAddChannels, &portable::AddChannels);
    r.AddVariant(idSubtractChannels, &portable::SubtractChannels);
    r.AddVariant(idDivideChannels, &portable::DivideChannels);
    r.AddVariant(idModulateChannels, &portable::ModulateChannels);
    r.AddVariant(idDifferenceChannels, &portable::DifferenceChannels);
    r.AddVariant(idExclusionChannels, &portable::ExclusionChannels);
    r.AddVariant(idScaleChannels, &portable::ScaleChannels);
}

// Only some routines have SSE2 forms, and AVX2 covers only the three row routines. Merge, average,
// divide and ClearSimdState keep their portable variants. Builds for other processors add nothing.
void RegisterVectorBlends(TFunctionRegistry& r) {
#if defined(__x86_64__)
    namespace s = simd::sse2;
    const TCpuFeatures sse2 = FeatureSet(cfSSE2);
    r.AddVariant(idCombinePixel, &s::CombinePixel, sse2);
    r.AddVariant(idCombinePixelInto, &s::CombinePixelInto, sse2);
    r.AddVariant(idCombineRow, &s::CombineRow, sse2);
    r.AddVariant(idBlendPixel, &s::BlendPixel, sse2);
    r.AddVariant(idBlendPixelInto, &s::BlendPixelInto, sse2);
    r.AddVariant(idBlendRow, &s::BlendRow, sse2);
    r.AddVariant(idBlendPixelWeighted, &s::BlendPixelWeighted, sse2);
    r.AddVariant(idBlendPixelIntoWeighted, &s::BlendPixelIntoWeighted, sse2);
    r.AddVariant(idBlendRowWeighted, &s::BlendRowWeighted, sse2);
    r.AddVariant(idMaxChannels, &s::MaxChannels, sse2);
    r.AddVariant(idMinChannels, &s::MinChannels, sse2);
    r.AddVariant(idAddChannels, &s::AddChannels, sse2);
    r.AddVariant(idSubtractChannels, &s::SubtractChannels, sse2);
    r.AddVariant(idModulateChannels, &s::ModulateChannels, sse2);
    r.AddVariant(idDifferenceChannels, &s::DifferenceChannels, sse2);
    r.AddVariant(idExclusionChannels, &s::ExclusionChannels, sse2);
    r.AddVariant(idScaleChannels, &s::ScaleChannels, sse2);
    namespace a = simd::avx2;
    const TCpuFeatures avx2 = FeatureSet(cfAVX2);
    r.AddVariant(idCombineRow, &a::CombineRow, avx2);
    r.AddVariant(idBlendRow, &a::BlendRow, avx2);
    r.AddVariant(idBlendRowWeighted, &a::BlendRowWeighted, avx2);
#else
    (void)r;
#endif
}

}  // namespace

// The lambda runs once, under the language's thread-safe static initialisation. The call to
// Tables() builds the division tables along with the bindings.
const TBlendBindings& BlendBindings() {
    static const TBlendBindings bindings = [] {
        TBlendBindings b;
        TFunctionRegistry& registry = NewRegistry("B32_Blend bindings");
        RegisterBlendBindings(registry, b);
        RegisterPortableBlends(registry);
        RegisterVectorBlends(registry);
        registry.BindAll();
        b.Registry = &registry;
        Tables();
        return b;
    }();
    return bindings;
}

// Any mode other than cmMerge selects the blend family.
TBlendPixelIntoProc* BlendIntoByMode(TCombineMode mode) {
    return mode == cmMerge ? BlendBindings().MergePixelInto : BlendBindings().BlendPixelInto;
}

TBlendPixelIntoWeightedProc* BlendIntoWeightedByMode(TCombineMode mode) {
    return mode == cmMerge ? BlendBindings().MergePixelIntoWeighted : BlendBindings().BlendPixelIntoWeighted;
}

TBlendRowProc* BlendRowByMode(TCombineMode mode) {
    return mode == cmMerge ? BlendBindings().MergeRow : BlendBindings().BlendRow;
}

TBlendRowWeightedProc* BlendRowWeightedByMode(TCombineMode mode) {
    return mode == cmMerge ? BlendBindings().MergeRowWeighted : BlendBindings().BlendRowWeighted;
}

}  // namespace parch
