/*
 * Blends, fills, fades and masks 32-bit bitmaps in place, working on scan-line pixels with blue in
 * byte 0 and alpha in byte 3. TacFast32 and the local RowView fix a bitmap's first row and stride
 * once, then reach any row by arithmetic. TacFastSum32 pairs two of them and mixes its DstRect
 * with its SrcRect by DstWeight, which BlendRectAt sets only after clipping both rectangles.
 * Weighted row mixes and the own-alpha draw take four pixels per step with SSE2, and the weighted
 * mix also through compiler vector types without it; each row is then finished with the same
 * per-pixel sums. Most routines do nothing when a bitmap is not 32-bit, is empty or differs in
 * size from its partner, and several skip the transparent key colour or show a backdrop pixel in
 * its place.
 */
#include "skin/engine/sPixelBlend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/Raster.h"
#include "platform/gdi/Rects.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

namespace {

// The key colour is told by the colour bytes: converted pictures carry it opaque.
bool IsKeyPixel(std::uint32_t pixel) {
    // The alpha byte is masked off first, so a key pixel matches whether its alpha is 0, 255 or
    // anything between.
    return (pixel & 0x00FFFFFFu) == TransparentKey;
}

// Channel 0 is blue, 1 green, 2 red and 3 alpha in scan-line order; for 0x80112233, channel 0
// gives 0x33 and channel 3 gives 0x80.
inline int ByteOf(std::uint32_t pixel, int channel) {
    return static_cast<int>((pixel >> (8 * channel)) & 0xFF);
}
// Only the low eight bits of value are kept, so an out-of-range value wraps instead of spilling
// into the neighbouring channel: WithByte(0x00112233, 1, 0x1FF) gives 0x0011FF33.
inline std::uint32_t WithByte(std::uint32_t pixel, int channel, int value) {
    return (pixel & ~(0xFFu << (8 * channel))) | (static_cast<std::uint32_t>(value & 0xFF) << (8 * channel));
}
// Scan-line order (blue in byte 0) of a TColor.
inline std::uint32_t PixelOfColor(TColor color) {
    // The colour goes through ColorToRGB before red and blue change places, so a TColor with red
    // in its low byte ends up with red in byte 2 of the pixel.
    return static_cast<std::uint32_t>(ExchangeRedBlue(static_cast<TColor>(ColorToRGB(color))));
}
// nearbyint follows the current rounding mode; under the default mode halves go to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4.
inline int BlendRound(double v) {
    return static_cast<int>(std::nearbyint(v));
}
// (d x m + s x (256 - m)) shr 8 per colour channel: mask 0 shows s, 255 keeps d exactly (the
// formula alone would take one level off it, so a white mask would darken what it keeps).
inline int MaskMix(int d, int s, int m) {
    // (d - s) x m + s x 256 equals d x m + s x (256 - m) and never goes below zero for m up to
    // 255, so the shift is a plain division: d 200, s 100, m 128 gives (12,800 + 25,600) >> 8 =
    // 150.
    if (m == 255) return d;
    return ((d - s) * m + s * 256) >> 8;
}

// Compares dimensions only, not pixel formats.
bool SameSize(TBitmap& a, TBitmap& b) {
    return a.Width() == b.Width() && a.Height() == b.Height();
}

// A pixel view of a 32-bit bitmap. The first row asked for fixes where the rows lie; later rows
// cost no look-up.
class RowView {
public:
    // The view holds only a reference, so the bitmap must outlive it; nothing is read until the
    // first Row call.
    explicit RowView(TBitmap& bitmap) : bitmap_(bitmap) {}
    // Row is only meaningful after Usable is true, since Row reads scan lines without checking the
    // format or size.
    bool Usable() const { return bitmap_.PixelFormat() == pf32bit && bitmap_.Width() > 0 && bitmap_.Height() > 0; }
    std::uint32_t* Row(int y) const {
        // The first call caches row 0 and the distance to row 1, which is negative when rows are
        // stored bottom-up; a one-row bitmap keeps a stride of 0, so every y then gives row 0.
        if (base_ == nullptr) {
            base_ = bitmap_.ScanLine(0);
            if (bitmap_.Height() > 1) stride_ = bitmap_.ScanLine(1) - base_;
        }
        // y is not checked here, so callers must keep it within 0 to height - 1.
        return reinterpret_cast<std::uint32_t*>(base_ + stride_ * y);
    }

private:
    TBitmap& bitmap_;
    // Mutable so that the const Row can fill the cache on first use.
    mutable BYTE* base_ = nullptr;
    mutable std::ptrdiff_t stride_ = 0;
};

}  // namespace

// The fields are cleared first, so a failed attach leaves the object detached rather than pointing
// at an earlier bitmap.
bool TacFast32::Attach(TBitmap& bitmap) {
    Width = 0;
    Height = 0;
    Bitmap = nullptr;
    if (bitmap.PixelFormat() != pf32bit || bitmap.Height() < 1 || bitmap.Width() < 1) return false;
    Bitmap = &bitmap;
    Width = bitmap.Width();
    Height = bitmap.Height();
    line0_ = bitmap.ScanLine(0);
    // A bitmap of one row has no second row to tell the stride; none is needed.
    stride_ = Height > 1 ? bitmap.ScanLine(1) - line0_ : 0;
    return true;
}

// Reads the stored pixel and exchanges red and blue back into TColor order.
TColor TacFast32::GetPixel(int x, int y) const {
    return ExchangeRedBlue(static_cast<TColor>(Row(y)[x]));
}

// Unlike FillRect, the colour is not passed through ColorToRGB first; only red and blue change
// places.
void TacFast32::SetPixel(int x, int y, TColor color) {
    Row(y)[x] = static_cast<std::uint32_t>(ExchangeRedBlue(color));
}

// The rectangle is cut to the bitmap first: {-5, 0, 10, 3} on an 8 x 8 bitmap becomes {0, 0, 8,
// 3}, three rows of eight pixels.
void TacFast32::FillRect(RECT r, TColor color) {
    r = IntersectRects(r, RECT{0, 0, Width, Height});
    if (IsRectEmpty(r)) return;
    // The fill forces alpha to 255, so the filled pixels are opaque.
    std::uint32_t pixel = PixelOfColor(color) | 0xFF000000u;
    for (int y = r.top; y < r.bottom; ++y)
        FillValues(Row(y) + r.left, pixel, static_cast<std::size_t>(r.right - r.left));
}

// The && stops at a failed source, so dst_ is then not attached at all; false means nothing may be
// blended.
bool TacFastSum32::Attach(TBitmap& src, TBitmap& dst) {
    return src_.Attach(src) && dst_.Attach(dst);
}

namespace {

// d x a + s x (255 - a), rounded, shr 8 per channel (alpha included): two channels per 32-bit
// lane, each 16-bit half at most 255 x 255 + 127.
std::uint32_t MixByWeight(std::uint32_t d, std::uint32_t s, std::uint32_t a) {
    // a is d's weight: d 200, s 100, a 128 gives (25,600 + 12,700 + 127) >> 8 = 150. The largest
    // sum, 255 x 255 + 127 = 65,152, never carries into the neighbouring 16-bit half.
    const std::uint32_t sa = 255 - a;
    std::uint32_t redBlue = ((d & 0x00FF00FFu) * a + (s & 0x00FF00FFu) * sa + 0x007F007Fu) >> 8;
    // Green and alpha are shifted down before multiplying, so each product's high byte already
    // sits at its channel's place and the mask picks it without a shift back.
    std::uint32_t alphaGreen = ((d >> 8) & 0x00FF00FFu) * a + ((s >> 8) & 0x00FF00FFu) * sa + 0x007F007Fu;
    return (redBlue & 0x00FF00FFu) | (alphaGreen & 0xFF00FF00u);
}

// Four pixels at a time, one 16-bit lane per channel (the same sums, the same bounds).
using ChannelBytes = std::uint8_t __attribute__((vector_size(16)));
using ChannelWords = std::uint16_t __attribute__((vector_size(32)));

// Rows that overlap each other (one bitmap blended onto itself, shifted) go pixel by pixel, so
// that each pixel is read before it is written, as one at a time does.
bool RowsOverlap(const std::uint32_t* d, const std::uint32_t* s, int width) {
    // Rows that start at the same address count as not overlapping, because mixing in place reads
    // each pixel right before writing the same index. A row shifted by one pixel (s = d + 1, width
    // 4) overlaps.
    const auto dAt = reinterpret_cast<std::uintptr_t>(d), sAt = reinterpret_cast<std::uintptr_t>(s);
    const auto bytes = static_cast<std::uintptr_t>(width) * sizeof(std::uint32_t);
    return dAt != sAt && dAt < sAt + bytes && sAt < dAt + bytes;
}

// out := d x a + s x (255 - a) per channel; out may be d itself.
void MixRowsByWeight(std::uint32_t* out, const std::uint32_t* d, const std::uint32_t* s, int width, std::uint32_t a) {
    const auto weight = static_cast<std::uint16_t>(a), rest = static_cast<std::uint16_t>(255 - a);
    int x = 0;
    // Overlapping rows take the per-pixel path so that a four-pixel store cannot overwrite source
    // pixels not yet read.
    if (RowsOverlap(out, s, width) || RowsOverlap(out, d, width)) {
        for (; x < width; ++x) out[x] = MixByWeight(d[x], s[x], a);
        return;
    }
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i dWeight = _mm_set1_epi16(static_cast<short>(weight));
    const __m128i sWeight = _mm_set1_epi16(static_cast<short>(rest));
    const __m128i half = _mm_set1_epi16(0x7F);
    // Each 16-bit lane gets d x weight + s x rest + 127, shifted right by 8; the low 16 bits from
    // mullo hold the whole product, since no sum exceeds 65,152. The alpha channel is mixed the
    // same way.
    auto mix = [&](__m128i dl, __m128i sl) {
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(dl, dWeight), _mm_mullo_epi16(sl, sWeight)), half), 8);
    };
    // unpacklo widens pixels 0 and 1 to eight words and unpackhi pixels 2 and 3; packus narrows
    // them back without saturating anything, since every result is at most 254.
    for (; x + 4 <= width; x += 4) {
        const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        const __m128i low = mix(_mm_unpacklo_epi8(dp, zero), _mm_unpacklo_epi8(sp, zero));
        const __m128i high = mix(_mm_unpackhi_epi8(dp, zero), _mm_unpackhi_epi8(sp, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
#else
    // Without SSE2 the compiler's vector types do the same lane sums over sixteen bytes, four
    // pixels at once.
    for (; x + 4 <= width; x += 4) {
        ChannelBytes db, sb;
        std::memcpy(&db, d + x, sizeof db);
        std::memcpy(&sb, s + x, sizeof sb);
        ChannelWords mixed = (__builtin_convertvector(db, ChannelWords) * weight +
                              __builtin_convertvector(sb, ChannelWords) * rest + 0x7F) >>
                             8;
        db = __builtin_convertvector(mixed, ChannelBytes);
        std::memcpy(out + x, &db, sizeof db);
    }
#endif
    // The last zero to three pixels take the scalar form of the same sum, so they get the same
    // bytes the block path would give.
    for (; x < width; ++x) out[x] = MixByWeight(d[x], s[x], a);
}

}  // namespace

// No clipping happens here: DstRect and SrcRect must already lie inside their bitmaps, with the
// source at least as large as DstRect, as BlendRectAt arranges. Each destination row is both input
// and output.
void TacFastSum32::Blend() {
    int width = RectWidth(DstRect), height = RectHeight(DstRect);
    for (int y = 0; y < height; ++y)
        MixRowsByWeight(dst_.Row(DstRect.top + y) + DstRect.left, dst_.Row(DstRect.top + y) + DstRect.left,
                        src_.Row(SrcRect.top + y) + SrcRect.left, width, DstWeight);
}

// Attach fails for a non-32-bit or empty bitmap, which is then left untouched.
void FillBitmapRect32(TBitmap& bitmap, RECT r, TColor color) {
    TacFast32 fast;
    if (fast.Attach(bitmap)) fast.FillRect(r, color);
}

// Only byte 3 changes; with skipKey, pixels whose colour bytes equal the key keep their old alpha.
void SetAlphaInRect(TBitmap& bitmap, RECT r, std::uint8_t alpha, bool skipKey) {
    RowView view(bitmap);
    if (!view.Usable()) return;
    r = IntersectRects(r, RECT{0, 0, bitmap.Width(), bitmap.Height()});
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint32_t* row = view.Row(y);
        for (int x = r.left; x < r.right; ++x)
            if (!skipKey || !IsKeyPixel(row[x])) row[x] = WithByte(row[x], 3, alpha);
    }
}

// A negative destination corner is moved onto the bitmap by moving the source corner the same
// amount: p (-3, 2) with srcRect {0, 0, 10, 10} becomes p (0, 2) and srcRect {3, 0, 10, 10}, seven
// columns wide.
void BlendRectAt(TBitmap& dst, TBitmap& src, int alpha, RECT srcRect, POINT p) {
    TacFastSum32 sum;
    if (!sum.Attach(src, dst)) return;
    if (p.x < 0) srcRect.left -= p.x, p.x = 0;
    if (p.y < 0) srcRect.top -= p.y, p.y = 0;
    // A negative source corner does the opposite, shifting the destination right or down so the
    // same pixels still meet.
    if (srcRect.left < 0) p.x -= srcRect.left, srcRect.left = 0;
    if (srcRect.top < 0) p.y -= srcRect.top, srcRect.top = 0;
    // The width is the least of what remains of the source rectangle, of the source bitmap right
    // of its corner and of the destination right of p.
    int width = std::min(
        {RectWidth(srcRect), src.Width() - static_cast<int>(srcRect.left), dst.Width() - static_cast<int>(p.x)});
    int height = std::min(
        {RectHeight(srcRect), src.Height() - static_cast<int>(srcRect.top), dst.Height() - static_cast<int>(p.y)});
    if (width <= 0 || height <= 0) return;
    // alpha is the destination's weight, so the source gets 255 minus it; 128 mixes the two about
    // evenly.
    sum.DstWeight = static_cast<std::uint8_t>(ClampToByte(alpha));
    sum.SrcRect = RECT{srcRect.left, srcRect.top, srcRect.left + width, srcRect.top + height};
    sum.DstRect = RECT{p.x, p.y, p.x + width, p.y + height};
    sum.Blend();
}

// Bitmaps of different sizes are not blended at all; bitmaps of the same size are mixed whole
// through BlendRectAt.
void BlendBitmaps(TBitmap& dst, TBitmap& src, int alpha) {
    if (!SameSize(dst, src)) return;
    BlendRectAt(dst, src, alpha, RECT{0, 0, src.Width(), src.Height()}, POINT{0, 0});
}

// out gets dst x alpha + src x (255 - alpha); out may be dst itself, since rows starting at the
// same address are mixed in place.
void BlendBitmapsInto(TBitmap& out, TBitmap& dst, TBitmap& src, int alpha) {
    RowView to(out), first(dst), second(src);
    if (!SameSize(out, dst) || !SameSize(dst, src) || !to.Usable() || !first.Usable() || !second.Usable()) return;
    const int width = out.Width();
    const auto weight = static_cast<std::uint32_t>(ClampToByte(alpha));
    for (int y = 0; y < out.Height(); ++y) MixRowsByWeight(to.Row(y), first.Row(y), second.Row(y), width, weight);
}

// r counts its right and bottom edges in: {0, 0, 9, 9} covers 10 x 10 pixels before being cut to
// the bitmap.
void BlendRectWithColor(TBitmap& bitmap, RECT r, int percent, TColor color) {
    RowView view(bitmap);
    if (!view.Usable()) return;
    r = IntersectRects(RECT{r.left, r.top, r.right + 1, r.bottom + 1}, RECT{0, 0, bitmap.Width(), bitmap.Height()});
    if (r.left >= r.right || r.top >= r.bottom) return;
    // percent is the pixel's share: 100 keeps it, 0 gives the colour, and 25 with a channel of 200
    // over a colour channel of 0 gives 50.
    double p = percent / 100.0;
    std::uint32_t c = PixelOfColor(color);
    // A channel's blend depends on its byte alone: the 256 answers of each channel, worked out
    // once, stand for three floating-point blends a pixel.
    std::array<std::array<std::uint32_t, 256>, 3> blended;
    for (int ch = 0; ch < 3; ++ch)
        for (int v = 0; v < 256; ++v)
            blended[ch][v] = static_cast<std::uint32_t>(BlendRound(v * p + ByteOf(c, ch) * (1 - p)) & 0xFF) << (8 * ch);
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint32_t* row = view.Row(y);
        for (int x = r.left; x < r.right; ++x) {
            const std::uint32_t pixel = row[x];
            // The alpha byte is kept; each colour byte is replaced by its table entry, already
            // shifted to its place.
            row[x] = (pixel & 0xFF000000u) | blended[2][(pixel >> 16) & 0xFF] | blended[1][(pixel >> 8) & 0xFF] |
                     blended[0][pixel & 0xFF];
        }
    }
}

// srcRect includes its right and bottom edges, like BlendRectWithColor. Each source pixel lands at
// (x, y) plus its offset from srcRect's corner, and pixels falling outside dst are skipped one by
// one.
void BlendKeyedRect(TBitmap& dst, int x, int y, TBitmap& src, RECT srcRect, double factor, std::uint32_t key) {
    RowView to(dst), from(src);
    if (!to.Usable() || !from.Usable()) return;
    RECT clipped = IntersectRects(RECT{srcRect.left, srcRect.top, srcRect.right + 1, srcRect.bottom + 1},
                                  RECT{0, 0, src.Width(), src.Height()});
    for (int sy = clipped.top; sy < clipped.bottom; ++sy) {
        int dy = y + sy - srcRect.top;
        if (dy < 0 || dy >= dst.Height()) continue;
        const std::uint32_t* s = from.Row(sy);
        std::uint32_t* d = to.Row(dy);
        for (int sx = clipped.left; sx < clipped.right; ++sx) {
            int dx = x + sx - srcRect.left;
            // The key is compared with all 32 bits, alpha included, unlike IsKeyPixel.
            if (dx < 0 || dx >= dst.Width() || s[sx] == key) continue;
            for (int ch = 0; ch < 3; ++ch) {
                int sv = ByteOf(s[sx], ch), dv = ByteOf(d[dx], ch);
                // factor 0 gives the source and 1 keeps the destination: source 200, destination
                // 100 and factor 0.25 give 200 - 25 = 175. Alpha is left alone.
                d[dx] = WithByte(d[dx], ch, BlendRound(sv - (sv - dv) * factor));
            }
        }
    }
}

// factor is the pixel's share: 1 keeps it, 0 turns it into the colour, and 0.5 takes 200 over a
// colour channel of 0 to 100. Key pixels and alpha stay as they are.
void FadeBitmapToColor(TBitmap& bitmap, TColor color, double factor) {
    RowView view(bitmap);
    if (!view.Usable()) return;
    std::uint32_t c = PixelOfColor(color);
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint32_t* row = view.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            if (IsKeyPixel(row[x])) continue;
            for (int ch = 0; ch < 3; ++ch) {
                int cv = ByteOf(c, ch);
                row[x] = WithByte(row[x], ch, BlendRound(factor * (ByteOf(row[x], ch) - cv) + cv));
            }
        }
    }
}

// Each channel's own mask byte decides: 0 paints the colour, 255 keeps the pixel and 128 mixes
// them about evenly through MaskMix. Alpha is kept.
void ApplyColorMask(TBitmap& bitmap, TBitmap& mask, TColor color) {
    RowView view(bitmap), masks(mask);
    if (!view.Usable() || !masks.Usable() || !SameSize(bitmap, mask)) return;
    std::uint32_t c = PixelOfColor(color);
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint32_t* row = view.Row(y);
        const std::uint32_t* m = masks.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            for (int ch = 0; ch < 3; ++ch)
                row[x] = WithByte(row[x], ch, MaskMix(ByteOf(row[x], ch), ByteOf(c, ch), ByteOf(m[x], ch)));
    }
}

namespace {

// The common copy area of two rectangles over two bitmaps: the smaller size, negative corners
// moving both rectangles, limited to both bitmaps. False when nothing remains.
bool ClipPairedRects(RECT& dstRect, RECT& srcRect, TBitmap& dst, TBitmap& src, int& width, int& height) {
    // Only left and top move; right and bottom stay as given, so callers go by width and height.
    // dstRect {-2, 0, 10, 5} with srcRect {0, 0, 8, 5} gives width 8, a cut of 2, corners 0 and 2,
    // then width 6, further limited to both bitmaps.
    width = std::min(RectWidth(dstRect), RectWidth(srcRect));
    height = std::min(RectHeight(dstRect), RectHeight(srcRect));
    int cutX = std::max({0, static_cast<int>(-dstRect.left), static_cast<int>(-srcRect.left)});
    int cutY = std::max({0, static_cast<int>(-dstRect.top), static_cast<int>(-srcRect.top)});
    dstRect.left += cutX, srcRect.left += cutX, width -= cutX;
    dstRect.top += cutY, srcRect.top += cutY, height -= cutY;
    width =
        std::min({width, dst.Width() - static_cast<int>(dstRect.left), src.Width() - static_cast<int>(srcRect.left)});
    height =
        std::min({height, dst.Height() - static_cast<int>(dstRect.top), src.Height() - static_cast<int>(srcRect.top)});
    return width > 0 && height > 0;
}

// The backdrop pixel behind target point (x, y), when it lies inside the backdrop bitmap. A
// backdrop of another format is read through its canvas, its pixels opaque.
bool BackdropPixel(const TsBackgroundSource& backdrop, int x, int y, std::uint32_t& pixel) {
    // backdrop.X and backdrop.Y shift target coordinates into the backdrop bitmap. A 32-bit
    // backdrop gives its stored alpha; other formats are read through the canvas one pixel at a
    // time.
    if (!backdrop.Valid || !backdrop.Bmp) return false;
    int bx = backdrop.X + x, by = backdrop.Y + y;
    if (bx < 0 || by < 0 || bx >= backdrop.Bmp->Width() || by >= backdrop.Bmp->Height()) return false;
    if (backdrop.Bmp->PixelFormat() == pf32bit)
        pixel = reinterpret_cast<const std::uint32_t*>(backdrop.Bmp->ScanLine(by))[bx];
    else
        pixel = PixelOfColor(backdrop.Bmp->Canvas().Pixels(bx, by)) | 0xFF000000u;
    return true;
}

// weight is the source's share out of 256: d 100, s 200, weight 128 gives (12,800 + 25,600) >> 8 =
// 150. Only the colour bytes change, and d's alpha is returned as it was.
inline std::uint32_t AlphaMix(std::uint32_t d, std::uint32_t s, int weight) {
    for (int ch = 0; ch < 3; ++ch) {
        int dv = ByteOf(d, ch);
        d = WithByte(d, ch, ((ByteOf(s, ch) - dv) * weight + dv * 256) >> 8);
    }
    return d;
}

// The first columns of a row that AlphaMix by the source's own alpha can take four at a time
// (none of them the key when keys are skipped): (s - d) x a + d x 256 = s x a + d x (256 - a)
// stays below 65,536 per channel. The alpha byte stays, or with raiseAlpha becomes the larger
// of both. Answers how many columns it did.
int AlphaMixRowByOwnAlpha(std::uint32_t* d, const std::uint32_t* s, int width, bool raiseAlpha, bool skipKeys) {
    // Without SSE2 nothing is done and 0 is answered, which leaves the whole row to the caller's
    // per-pixel loop.
    int col = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i key = _mm_set1_epi32(static_cast<int>(TransparentKey));
    auto mix = [&](__m128i dl, __m128i sl) {
        // The shuffles copy each pixel's alpha word into all four of its words, so every channel
        // is weighted by its own pixel's alpha, as AlphaMix is with weightOf(sa) when there is no
        // tint or fading.
        const __m128i a =
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(sl, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sl, a), _mm_mullo_epi16(dl, _mm_sub_epi16(full, a))), 8);
    };
    for (; col + 4 <= width; col += 4) {
        const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + col));
        // A key anywhere in the four stops the block loop for the rest of the row; the caller goes
        // on from col pixel by pixel, where keys are handled. The compare takes all 32 bits, like
        // the caller's.
        if (skipKeys && _mm_movemask_epi8(_mm_cmpeq_epi32(sp, key)) != 0) break;
        const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + col));
        const __m128i colours = _mm_packus_epi16(mix(_mm_unpacklo_epi8(dp, zero), _mm_unpacklo_epi8(sp, zero)),
                                                 mix(_mm_unpackhi_epi8(dp, zero), _mm_unpackhi_epi8(sp, zero)));
        // A byte-wise max over whole pixels, of which only the alpha bytes are kept below, giving
        // max(da, sa) as the per-pixel path does.
        const __m128i alpha = raiseAlpha ? _mm_max_epu8(dp, sp) : dp;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + col),
                         _mm_or_si128(_mm_andnot_si128(alphaBits, colours), _mm_and_si128(alphaBits, alpha)));
    }
#else
    (void)d, (void)s, (void)width, (void)raiseAlpha, (void)skipKeys;
#endif
    return col;
}

}  // namespace

void BlendAlphaRect(RECT dstRect, RECT srcRect, TBitmap& dst, TBitmap& src, const TsBackgroundSource& backdrop,
                    bool useBackdrop) {
    RowView to(dst), from(src);
    int width = 0, height = 0;
    if (!to.Usable() || !from.Usable() || !ClipPairedRects(dstRect, srcRect, dst, src, width, height)) return;
    for (int row = 0; row < height; ++row) {
        std::uint32_t* d = to.Row(dstRect.top + row) + dstRect.left;
        const std::uint32_t* s = from.Row(srcRect.top + row) + srcRect.left;
        for (int col = 0; col < width; ++col) {
            // A key source pixel over a valid backdrop is never mixed: it becomes the opaque
            // backdrop pixel when useBackdrop finds one, else the destination stays.
            if (backdrop.Valid && s[col] == TransparentKey) {
                std::uint32_t behind;
                if (useBackdrop && BackdropPixel(backdrop, dstRect.left + col, dstRect.top + row, behind))
                    d[col] = behind | 0xFF000000u;
                continue;
            }
            int sa = ByteOf(s[col], 3);
            std::uint32_t out = AlphaMix(d[col], s[col], sa);
            // Colours mix by the source's alpha; alpha then combines as da + sa x (255 - da) /
            // 255, so da 128 and sa 128 give 128 + 63 = 191. Source alpha 0 leaves the pixel
            // unchanged.
            if (sa != 0) {
                int da = ByteOf(d[col], 3);
                out = WithByte(out, 3, da + sa * (255 - da) / 255);
            }
            d[col] = out;
        }
    }
}

void DrawAlphaImage(RECT dstRect, RECT srcRect, TBitmap& dst, TBitmap& src, const TsBackgroundSource& backdrop,
                    bool useBackdrop, TColor tint, int percent, bool reflected) {
    // The source is converted in place, so the caller's bitmap stays 32-bit afterwards.
    if (src.PixelFormat() != pf32bit) src.SetPixelFormat(pf32bit);
    RowView to(dst), from(src);
    int width = 0, height = 0;
    if (!to.Usable() || !from.Usable() || !ClipPairedRects(dstRect, srcRect, dst, src, width, height)) return;
    std::uint32_t tintPixel = tint == clNone ? 0 : PixelOfColor(tint);
    // percent fades the source's alpha: 25 with alpha 200 gives 150, and 0 means no fading.
    auto weightOf = [percent](int sa) { return percent == 0 ? sa : (100 - percent) * sa / 100; };
    auto colourOf = [&](std::uint32_t s) {
        if (tint == clNone) return s;
        // With a tint each pixel becomes its integer grey times the tint over 255: grey 128 with a
        // tint channel of 255 stays 128.
        int grey = (ByteOf(s, 0) + ByteOf(s, 1) + ByteOf(s, 2)) / 3;
        for (int ch = 0; ch < 3; ++ch)
            s = WithByte(s, ch, ClampToByte(BlendRound(grey * ByteOf(tintPixel, ch) / 255.0)));
        return s;
    };
    // Alpha is raised to max(da, sa) only for a plain draw, with no tint and no fading, over a
    // valid backdrop.
    bool raiseAlpha = tint == clNone && percent == 0 && backdrop.Valid;
    const bool ownAlpha = tint == clNone && percent == 0;
    for (int row = 0; row < height; ++row) {
        std::uint32_t* d = to.Row(dstRect.top + row) + dstRect.left;
        const std::uint32_t* s = from.Row(srcRect.top + row) + srcRect.left;
        // Plain draws let the four-pixel path take the row's first columns; tinted or faded draws,
        // and overlapping rows, start the per-pixel loop at column 0.
        const int done =
            ownAlpha && !RowsOverlap(d, s, width) ? AlphaMixRowByOwnAlpha(d, s, width, raiseAlpha, backdrop.Valid) : 0;
        for (int col = done; col < width; ++col) {
            // Unlike BlendAlphaRect, the backdrop pixel is copied with its own alpha.
            if (backdrop.Valid && s[col] == TransparentKey) {
                std::uint32_t behind;
                if (useBackdrop && BackdropPixel(backdrop, dstRect.left + col, dstRect.top + row, behind))
                    d[col] = behind;
                continue;
            }
            int sa = ByteOf(s[col], 3);
            std::uint32_t out = AlphaMix(d[col], colourOf(s[col]), weightOf(sa));
            if (raiseAlpha) out = WithByte(out, 3, std::max(ByteOf(d[col], 3), sa));
            d[col] = out;
        }
    }
    // The reflection mirrors the drawn rows below the destination: row k under it shows source row
    // srcBottom - k - 1, for k from 1 to half - 1, stopping at dst's bottom.
    if (!reflected) return;
    int half = height / 2;
    if (half <= 0) return;
    int dstBottom = dstRect.top + height, srcBottom = srcRect.top + height;
    // r falls by 255 / half each row: a height of 10 gives half 5 and fall 51, so rows 1 to 4 get
    // r 255, 204, 153 and 102.
    int r = 255, fall = 255 / half;
    for (int k = 1; k < half && dstBottom + k < dst.Height(); ++k) {
        std::uint32_t* d = to.Row(dstBottom + k) + dstRect.left;
        const std::uint32_t* s = from.Row(srcBottom - k - 1) + srcRect.left;
        for (int col = 0; col < width; ++col) {
            int sa = ByteOf(s[col], 3);
            // The reflection takes at most a third of the source alpha, scaled by r: alpha 255 at
            // r 255 gives 255 x 85 / 255 = 85. Keys are not skipped and alpha stays.
            int n = percent == 0 ? r * (sa / 3) / 255 : (100 - percent) * sa / 300 * r / 255;
            d[col] = AlphaMix(d[col], colourOf(s[col]), n);
        }
        r -= fall;
    }
}

// Formats other than 32-bit and 24-bit are copied into a temporary 24-bit bitmap; src itself is
// not changed.
void CopyKeyedOpaque(TBitmap& dst, TBitmap& src, int x, int y, std::uint32_t key) {
    RowView to(dst);
    if (!to.Usable() || src.Empty()) return;
    std::unique_ptr<TBitmap> converted;
    TBitmap* source = &src;
    if (src.PixelFormat() != pf32bit && src.PixelFormat() != pf24bit) {
        converted = std::make_unique<TBitmap>();
        converted->Assign(&src);
        converted->SetPixelFormat(pf24bit);
        source = converted.get();
    }
    bool wide = source->PixelFormat() == pf32bit;
    // Starting at max(0, -y) and max(0, -x) clips a negative position, and the loop conditions
    // stop at either bitmap's edge.
    for (int sy = std::max(0, -y); sy < source->Height() && y + sy < dst.Height(); ++sy) {
        const BYTE* s = source->ScanLine(sy);
        std::uint32_t* d = to.Row(y + sy);
        for (int sx = std::max(0, -x); sx < source->Width() && x + sx < dst.Width(); ++sx) {
            std::uint32_t pixel;
            if (wide) {
                pixel = reinterpret_cast<const std::uint32_t*>(s)[sx];
                if (pixel == key) continue;
            } else {
                // 24-bit rows hold three bytes a pixel, blue first, and are compared with the
                // key's colour bytes only; 32-bit pixels are compared whole, alpha included.
                pixel = s[sx * 3] | (s[sx * 3 + 1] << 8) | (s[sx * 3 + 2] << 16);
                if (pixel == (key & 0xFFFFFFu)) continue;
            }
            // Copied pixels always become opaque.
            d[x + sx] = pixel | 0xFF000000u;
        }
    }
}

// Each channel becomes a x w + b x (256 - w), shifted right by 8: w 64, a 200, b 100 give (6,400 +
// 25,600) >> 8 = 125. With weightBitmap, w is that bitmap's byte for the same channel, else weight
// serves for all. dst's alpha is kept.
void MixBitmaps(TBitmap& dst, TBitmap& a, TBitmap& b, TBitmap* weightBitmap, int weight) {
    RowView to(dst), first(a), second(b);
    if (!to.Usable() || !first.Usable() || !second.Usable() || !SameSize(a, b) || !SameSize(dst, a)) return;
    if (weightBitmap && (!RowView(*weightBitmap).Usable() || !SameSize(*weightBitmap, a))) return;
    for (int y = 0; y < a.Height(); ++y) {
        std::uint32_t* d = to.Row(y);
        const std::uint32_t* pa = first.Row(y);
        const std::uint32_t* pb = second.Row(y);
        // A fresh view per row looks that row up on its own.
        const std::uint32_t* w = weightBitmap ? RowView(*weightBitmap).Row(y) : nullptr;
        for (int x = 0; x < a.Width(); ++x) {
            std::uint32_t out = d[x];
            for (int ch = 0; ch < 3; ++ch) {
                int wv = w ? ByteOf(w[x], ch) : weight;
                out = WithByte(out, ch, ((ByteOf(pa[x], ch) - ByteOf(pb[x], ch)) * wv + ByteOf(pb[x], ch) * 256) >> 8);
            }
            d[x] = out;
        }
    }
}

namespace {

// No clipping: r must lie wholly inside the bitmap, right and bottom exclusive, and hold at least
// one pixel.
bool FitsInside(const RECT& r, TBitmap& bitmap) {
    return r.left >= 0 && r.top >= 0 && r.right <= bitmap.Width() && r.bottom <= bitmap.Height() && !IsRectEmpty(r);
}

}  // namespace

// The same r is used in all three bitmaps. Mask bytes work per channel: 0 takes src, 255 keeps
// dst, and values between mix through MaskMix.
void MixByMaskBitmap(TBitmap& dst, TBitmap& src, TBitmap& mask, RECT r) {
    RowView to(dst), from(src), masks(mask);
    if (!to.Usable() || !from.Usable() || !masks.Usable()) return;
    if (!FitsInside(r, dst) || !FitsInside(r, src) || !FitsInside(r, mask)) return;
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint32_t* d = to.Row(y);
        const std::uint32_t* s = from.Row(y);
        const std::uint32_t* m = masks.Row(y);
        for (int x = r.left; x < r.right; ++x)
            for (int ch = 0; ch < 3; ++ch)
                d[x] = WithByte(d[x], ch, MaskMix(ByteOf(d[x], ch), ByteOf(s[x], ch), ByteOf(m[x], ch)));
    }
}

void BlendThroughMask(TBitmap& dst, TBitmap& src, TBitmap& mask, RECT r) {
    RowView to(dst), from(src), masks(mask);
    if (!to.Usable() || !from.Usable() || !masks.Usable()) return;
    if (!FitsInside(r, dst) || !FitsInside(r, src) || !FitsInside(r, mask)) return;
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint32_t* d = to.Row(y);
        const std::uint32_t* s = from.Row(y);
        const std::uint32_t* m = masks.Row(y);
        for (int x = r.left; x < r.right; ++x) {
            // Only byte 2 of the mask counts. 255 leaves the pixel, 0 mixes by the source's full
            // alpha, and 128 over alpha 255 gives 127 x 255 >> 8 = 126.
            int mv = ByteOf(m[x], 2);
            if (mv == 255) continue;
            int a = ByteOf(s[x], 3);
            if (mv != 0) a = (255 - mv) * a >> 8;
            d[x] = AlphaMix(d[x], s[x], a);
        }
    }
}

// Works in TColor byte order; a gets 127/256 and b 129/256, so a 0 and b 255 give 128. The top
// byte of the result is 0.
TColor MixColorsHalf(TColor a, TColor b) {
    std::uint32_t out = 0;
    for (int ch = 0; ch < 3; ++ch)
        out |= static_cast<std::uint32_t>((ByteOf(a, ch) * 127 + ByteOf(b, ch) * 129) >> 8) << (8 * ch);
    return static_cast<TColor>(out);
}

// k is a's share: k 0.25, a 200, b 100 give 50 + 75 = 125. a's top byte is kept.
TColor MixColorsByFactor(TColor a, TColor b, double k) {
    auto out = static_cast<std::uint32_t>(a) & 0xFF000000u;
    for (int ch = 0; ch < 3; ++ch)
        out |= static_cast<std::uint32_t>(ClampToByte(BlendRound(k * ByteOf(a, ch) + (1 - k) * ByteOf(b, ch))))
               << (8 * ch);
    return static_cast<TColor>(out);
}

// strength holds each pixel's shadow weight from 0 to 255, and shadow the blue, green and red of
// the shadow. back, when given, replaces the pixel's own colour underneath; alpha is kept in both
// cases.
void LayShadowOnRow(std::uint32_t* row, const std::uint8_t* strength, int width, const std::uint32_t shadow[3],
                    const std::uint32_t* back) {
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time, a channel in each 16-bit lane: every sum stays below 65,536, and
    // t / 255 for such t is (t + 1 + (t >> 8)) >> 8.
    const __m128i zero = _mm_setzero_si128();
    // Two pixels' worth of words: blue, green, red, then 0 in the alpha lane, matching the order
    // the unpacks give.
    const auto lanes = [](std::uint32_t b, std::uint32_t g, std::uint32_t r) {
        return _mm_set_epi16(0, static_cast<short>(r), static_cast<short>(g), static_cast<short>(b), 0,
                             static_cast<short>(r), static_cast<short>(g), static_cast<short>(b));
    };
    const __m128i shadowLanes = lanes(shadow[0], shadow[1], shadow[2]);
    const __m128i backLanes = back != nullptr ? lanes(back[0], back[1], back[2]) : zero;
    const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(127), one = _mm_set1_epi16(1);
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const auto mix = [&](__m128i below, __m128i a) {
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(below, _mm_sub_epi16(full, a)), _mm_mullo_epi16(shadowLanes, a));
        t = _mm_add_epi16(t, half);
        // below 200, shadow 0 and a 128 give t = 25,400 + 127 = 25,527, and (25,528 + 99) >> 8 =
        // 100, the same as the scalar 25,527 / 255.
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
    };
    for (; x + 4 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        int four;
        std::memcpy(&four, strength + x, sizeof four);
        const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);  // a0 a1 a2 a3 as 16 bits
        const __m128i pairs = _mm_unpacklo_epi16(a, a);                      // a0 a0 a1 a1 a2 a2 a3 a3
        // unpacklo_epi32 of the pairs gives a0 a0 a0 a0 a1 a1 a1 a1, one strength over all four
        // lanes of each of the first two pixels; unpackhi does the same for the last two.
        const __m128i low =
            mix(back != nullptr ? backLanes : _mm_unpacklo_epi8(pixels, zero), _mm_unpacklo_epi32(pairs, pairs));
        const __m128i high =
            mix(back != nullptr ? backLanes : _mm_unpackhi_epi8(pixels, zero), _mm_unpackhi_epi32(pairs, pairs));
        const __m128i mixed = _mm_packus_epi16(low, high);
        // The stored alpha bytes come from the original pixels; the mixed alpha lanes are
        // discarded.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                         _mm_or_si128(_mm_andnot_si128(alphaBytes, mixed), _mm_and_si128(alphaBytes, pixels)));
    }
#endif
    for (; x < width; ++x) {
        const std::uint32_t a = strength[x];
        std::uint32_t& pixel = row[x];
        std::uint32_t out = pixel & 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t below = back != nullptr ? back[c] : (pixel >> (8 * c)) & 0xFF;
            // A rounded division by 255: below 200, shadow 0 and strength 128 give 25,527 / 255 =
            // 100.
            out |= (((below * (255 - a) + shadow[c] * a + 127) / 255) & 0xFF) << (8 * c);
        }
        pixel = out;
    }
}

}  // namespace parch
