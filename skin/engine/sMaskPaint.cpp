#include "skin/engine/sMaskPaint.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

bool SourceRectMeetsPicture(const TsMaskData& mask, const TBitmap& image) {
    const RECT& r = mask.SourceRect;
    return r.left < r.right && r.top < r.bottom && r.left < image.Width() && r.right > 0 && r.top < image.Height() &&
           r.bottom > 0;
}

TBitmap* MaskImage(const TsMaskData& mask) {
    TBitmap* image = mask.Picture ? mask.Picture.get()
                                  : (mask.OwnerManager ? mask.OwnerManager->Tables().MasterBitmap.get() : nullptr);
    if (!image || image->PixelFormat() != pf32bit || !SourceRectMeetsPicture(mask, *image)) return nullptr;
    return image;
}

namespace mask_paint_detail {

inline int MaskByte(std::uint32_t pixel, int channel) {
    return static_cast<int>((pixel >> (8 * channel)) & 0xFF);
}

// Picture byte s over destination byte d through mask byte m: 0 shows s, 255 keeps d.
inline int MaskedChannel(int d, int s, int m) {
    return ClampToByte(((d - s) * m + s * 256) >> 8);
}

inline std::uint32_t MaskedPixel(std::uint32_t d, std::uint32_t s, std::uint32_t m, int maskBoost) {
    std::uint32_t out = d & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
        int mv = std::min(MaskByte(m, c) + maskBoost, 255);
        out |= static_cast<std::uint32_t>(MaskedChannel(MaskByte(d, c), MaskByte(s, c), mv)) << (8 * c);
    }
    return out;
}

inline std::uint32_t PixelOrderOf(std::uint32_t colour) {
    return static_cast<std::uint32_t>(ExchangeRedBlueNoAlpha(static_cast<TColor>(colour)));
}

enum class PieceKind { KeyCopy, Opaque };

// Rectangles far outside any picture are refused before their sizes are taken, so no sum of
// coordinates can overflow.
constexpr long kPictureRange = 1L << 24;
bool WithinPictureRange(const RECT& r) {
    for (long v :
         {static_cast<long>(r.left), static_cast<long>(r.top), static_cast<long>(r.right), static_cast<long>(r.bottom)})
        if (v < -kPictureRange || v > kPictureRange) return false;
    return true;
}

// The source offsets of consecutive target offsets along one axis: the same offset (1:1), the
// offset modulo the source size (tiled), or offset x fromSize div toSize (stretched, nearest
// pixel), stepped without dividing.
class AxisWalk {
public:
    AxisWalk(int first, int fromSize, int toSize, bool stretch)
        : fromSize_(fromSize),
          toSize_(toSize),
          scaled_(stretch && fromSize != toSize),
          tiled_(!stretch && fromSize != toSize) {
        if (scaled_) {
            const long long scaledFirst = static_cast<long long>(first) * fromSize;
            offset_ = static_cast<int>(scaledFirst / toSize);
            remainder_ = scaledFirst % toSize;
        } else {
            offset_ = tiled_ ? first % fromSize : first;
        }
    }
    int Offset() const { return offset_; }
    // How many target offsets from here on, this one included, take the same source offset
    // when stretching.
    int Repeats() const {
        if (!scaled_) return 1;
        return static_cast<int>(std::max<long long>(1, (toSize_ - remainder_ + fromSize_ - 1) / fromSize_));
    }
    void Skip(int count) {
        if (!scaled_ || count == 1) {
            for (int i = 0; i < count; ++i) Next();
            return;
        }
        remainder_ += static_cast<long long>(count) * fromSize_;
        offset_ += static_cast<int>(remainder_ / toSize_);
        remainder_ %= toSize_;
    }
    void Next() {
        if (scaled_) {
            // The quotient and remainder of (o x fromSize) div toSize, one target pixel on.
            remainder_ += fromSize_;
            while (remainder_ >= toSize_) remainder_ -= toSize_, ++offset_;
        } else if (tiled_) {
            if (++offset_ == fromSize_) offset_ = 0;
        } else {
            ++offset_;
        }
    }

private:
    int fromSize_, toSize_;
    bool scaled_, tiled_;
    int offset_ = 0;
    long long remainder_ = 0;
};

// A picture pixel through its mask pixel over a target pixel, made opaque by `opaque`.
inline std::uint32_t MixedThroughMask(std::uint32_t d, std::uint32_t s, std::uint32_t m, int maskBoost,
                                      std::uint32_t opaque) {
    // A black mask shows the picture as it is.
    const std::uint32_t out =
        (m & 0xFFFFFFu) == 0 && maskBoost == 0 ? (d & 0xFF000000u) | (s & 0xFFFFFFu) : MaskedPixel(d, s, m, maskBoost);
    return out | opaque;
}

#if defined(__SSE2__)
// The first count (1 to 4) pixels of a row in the low lanes, the others 0; and back.
inline __m128i LoadPixels(const std::uint32_t* p, int count) {
    switch (count) {
        case 1: return _mm_cvtsi32_si128(static_cast<int>(p[0]));
        case 2: return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        case 3:
            return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                      _mm_cvtsi32_si128(static_cast<int>(p[2])));
        default: return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
}

inline void StorePixels(std::uint32_t* p, __m128i pixels, int count) {
    switch (count) {
        case 1: p[0] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(pixels)); return;
        case 2: _mm_storel_epi64(reinterpret_cast<__m128i*>(p), pixels); return;
        case 3:
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), pixels);
            p[2] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(pixels, 8)));
            return;
        default: _mm_storeu_si128(reinterpret_cast<__m128i*>(p), pixels);
    }
}

// Lanes of pixels whose colour is the key colour.
inline __m128i KeyLanes(__m128i pixels) {
    return _mm_cmpeq_epi32(_mm_and_si128(pixels, _mm_set1_epi32(0x00FFFFFF)),
                           _mm_set1_epi32(static_cast<int>(TransparentKey)));
}
#endif

// count target pixels d through the picture pixels s and their mask pixels m, side by side;
// keyPixel(i) paints the key-coloured ones.
template <class KeyPixel>
void MixRowThroughMask(std::uint32_t* d, const std::uint32_t* s, const std::uint32_t* m, int count, int maskBoost,
                       std::uint32_t opaque, KeyPixel&& keyPixel) {
    auto onePixel = [&](int i) {
        if (IsSkinKeyPixel(s[i]))
            keyPixel(i);
        else
            d[i] = MixedThroughMask(d[i], s[i], m[i], maskBoost, opaque);
    };
    int i = 0;
#if defined(__SSE2__)
    if (maskBoost >= 0 && maskBoost <= 255) {
        // Up to four pixels at a time where none is key-coloured: per channel d x m + s x (256 - m)
        // stays below 65,536, so 16-bit lanes hold it exactly.
        const __m128i zero = _mm_setzero_si128();
        const __m128i boost = _mm_set1_epi8(static_cast<char>(maskBoost));
        const __m128i full = _mm_set1_epi16(256);
        const __m128i colourBits = _mm_set1_epi32(0x00FFFFFF);
        const __m128i alphaOr = _mm_set1_epi32(static_cast<int>(opaque));
        auto mix = [&](__m128i target, __m128i picture, __m128i mask) {
            return _mm_srli_epi16(
                _mm_add_epi16(_mm_mullo_epi16(target, mask), _mm_mullo_epi16(picture, _mm_sub_epi16(full, mask))), 8);
        };
        // Inlined: called for whole groups of four and once for the rest of the row.
        auto group = [&](int at, int n) __attribute__((always_inline)) {
            const __m128i picture = LoadPixels(s + at, n);
            if (_mm_movemask_epi8(KeyLanes(picture)) != 0) {
                for (int k = at; k < at + n; ++k) onePixel(k);
                return;
            }
            const __m128i target = LoadPixels(d + at, n);
            const __m128i mask = _mm_adds_epu8(LoadPixels(m + at, n), boost);
            __m128i colours = picture;  // a black mask, common inside borders, shows the picture
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(mask, colourBits), zero)) != 0xFFFF)
                colours = _mm_packus_epi16(mix(_mm_unpacklo_epi8(target, zero), _mm_unpacklo_epi8(picture, zero),
                                               _mm_unpacklo_epi8(mask, zero)),
                                           mix(_mm_unpackhi_epi8(target, zero), _mm_unpackhi_epi8(picture, zero),
                                               _mm_unpackhi_epi8(mask, zero)));
            const __m128i out = _mm_or_si128(
                _mm_or_si128(_mm_and_si128(colours, colourBits), _mm_andnot_si128(colourBits, target)), alphaOr);
            StorePixels(d + at, out, n);
        };
        for (; i + 4 <= count; i += 4) group(i, 4);
        if (i < count) group(i, count - i);
        return;
    }
#endif
    for (; i < count; ++i) onePixel(i);
}

// What key-coloured pixels of a key copy leave: the target (made opaque by `opaque`), a colour,
// or, when `perPixel`, whatever keyPixel(i) paints.
struct KeyedLook {
    std::uint32_t opaque = 0;  // also made opaque: every picture pixel
    bool takesColour = false;
    std::uint32_t colour = 0;
    bool perPixel = false;
};

// count target pixels d from the picture pixels s, side by side, through the key colour.
template <class KeyPixel>
void CopyRowThroughKey(std::uint32_t* d, const std::uint32_t* s, int count, const KeyedLook& look,
                       KeyPixel&& keyPixel) {
    auto onePixel = [&](int i) {
        if (!IsSkinKeyPixel(s[i]))
            d[i] = s[i] | look.opaque;
        else if (look.perPixel)
            keyPixel(i);
        else
            d[i] = look.takesColour ? look.colour : d[i] | look.opaque;
    };
    int i = 0;
#if defined(__SSE2__)
    const __m128i alphaOr = _mm_set1_epi32(static_cast<int>(look.opaque));
    const __m128i colour = _mm_set1_epi32(static_cast<int>(look.colour));
    // Inlined: called for whole groups of four and once for the rest of the row.
    auto group = [&](int at, int n) __attribute__((always_inline)) {
        const __m128i picture = LoadPixels(s + at, n);
        const __m128i keys = KeyLanes(picture);
        if (look.perPixel && _mm_movemask_epi8(keys) != 0) {
            for (int k = at; k < at + n; ++k) onePixel(k);
            return;
        }
        const __m128i target = LoadPixels(d + at, n);
        const __m128i behind = look.takesColour ? colour : _mm_or_si128(target, alphaOr);
        StorePixels(d + at,
                    _mm_or_si128(_mm_and_si128(keys, behind), _mm_andnot_si128(keys, _mm_or_si128(picture, alphaOr))),
                    n);
    };
    for (; i + 4 <= count; i += 4) group(i, 4);
    if (i < count) group(i, count - i);
    return;
#endif
    for (; i < count; ++i) onePixel(i);
}

// Copies pieces of one mask frame into a target: 1:1, tiled or stretched (nearest pixel),
// through the key colour or the mask part below the picture. Every read and write is clipped.
class PiecePainter {
public:
    PiecePainter(TBitmap& target, TBitmap& image, const TsBackgroundSource& backdrop, int maskOffset)
        : target_(target), image_(image), backdrop_(backdrop), maskOffset_(maskOffset) {}

    bool stretch = false;
    bool backdropForKeys = false;  // key-coloured pixels of key copies show the backdrop
    int maskBoost = 0;             // added to mask bytes: faded glyphs
    std::optional<RECT> clip;      // when set, nothing outside it is painted

    void Piece(RECT to, RECT from, PieceKind kind) {
        if (!WithinPictureRange(to) || !WithinPictureRange(from)) return;
        int fromWidth = RectWidth(from), fromHeight = RectHeight(from);
        int toWidth = RectWidth(to), toHeight = RectHeight(to);
        if (fromWidth <= 0 || fromHeight <= 0 || toWidth <= 0 || toHeight <= 0) return;
        RECT visible{0, 0, target_.Width(), target_.Height()};
        if (clip) visible = IntersectRects(visible, *clip);
        int top = std::max<int>(to.top, visible.top), bottom = std::min<int>(to.bottom, visible.bottom);
        int left = std::max<int>(to.left, visible.left), right = std::min<int>(to.right, visible.right);
        if (left >= right || top >= bottom) return;  // nothing visible (an empty target has no rows)
        const PixelRows& targetRows = TargetRows();
        const PixelRows& imageRows = ImageRows();
        MapColumns(left - to.left, right - left, from.left, fromWidth, toWidth, imageRows.Width());
        const bool useBackdrop = kind == PieceKind::KeyCopy && backdropForKeys && backdrop_.Valid && backdrop_.Bmp;
        const bool behindIsTarget = useBackdrop && BackdropIsTarget();
        const std::uint32_t opaque = useBackdrop ? 0xFF000000u : 0;
        KeyedLook look;
        look.opaque = opaque;
        look.perPixel = useBackdrop && !behindIsTarget;
        // Nothing known behind but a colour: key pixels take it.
        look.takesColour = !useBackdrop && !backdrop_.Valid && backdrop_.Color != TransparentKey;
        look.colour = PixelOrderOf(backdrop_.Color) | 0xFF000000u;
        // Whole rows at once, unless a column lies outside the picture or the picture is the
        // target (whose pixels must be read one by one, each after the writes before it).
        const bool wholeRows = columnsInside_ && &target_ != &image_;
        const int count = right - left;
        // A row composed from the same picture row over the same pixels as the row above comes
        // out the same: stretched edges repeat one picture row over many target rows, and are
        // composed once per run and copied. Opaque copies without a mask gain nothing from it;
        // pixels that show a backdrop depend on their row.
        const bool composesOverTarget = wholeRows && (maskOffset_ > 0 || kind == PieceKind::KeyCopy) && !look.perPixel;
        RowRepeater repeater(count);
        AxisWalk rows(top - to.top, fromHeight, toHeight, stretch);
        for (int ty = top; ty < bottom; ++ty, rows.Next()) {
            int sy = from.top + rows.Offset();
            if (composesOverTarget && repeater.CopiedInto(targetRows.Row(ty) + left, sy)) continue;
            if (sy < 0 || sy >= imageRows.Height()) continue;
            const std::uint32_t* picture = imageRows.Row(sy);
            const std::uint32_t* masks = nullptr;
            if (maskOffset_ > 0) {
                if (std::int64_t{sy} + maskOffset_ >= imageRows.Height()) continue;  // no int overflow
                masks = imageRows.Row(sy + maskOffset_);
            }
            std::uint32_t* d = targetRows.Row(ty) + left;
            // Key pixels of banded pieces show the backdrop only where the piece asks for it.
            auto maskedKeyPixel = [&](int i) {
                std::uint32_t behind;
                if (behindIsTarget)
                    d[i] |= 0xFF000000u;
                else if (useBackdrop && PixelBehind(left + i, ty, behind))
                    d[i] = behind | 0xFF000000u;
            };
            auto keyedKeyPixel = [&](int i) {
                std::uint32_t behind;
                if (PixelBehind(left + i, ty, behind)) d[i] = behind | 0xFF000000u;
            };
            if (!wholeRows) {
                ForEachColumn([&](int i, int column) {
                    if (masks != nullptr)
                        MixRowThroughMask(d + i, picture + column, masks + column, 1, maskBoost, opaque,
                                          [&](int) { maskedKeyPixel(i); });
                    else if (kind == PieceKind::Opaque)
                        d[i] = picture[column];
                    else
                        CopyRowThroughKey(d + i, picture + column, 1, look, [&](int) { keyedKeyPixel(i); });
                });
            } else if (kind == PieceKind::Opaque && masks == nullptr) {
                LaySpans(picture, d);
            } else {
                const bool repeats = composesOverTarget && rows.Repeats() > 1;
                if (repeats) repeater.Remember(d, sy);
                if (masks != nullptr)
                    MixRowThroughMask(d, SourcesOf(picture, rowPictures_), SourcesOf(masks, rowMasks_), count,
                                      maskBoost, opaque, maskedKeyPixel);
                else
                    CopyRowThroughKey(d, SourcesOf(picture, rowPictures_), count, look, keyedKeyPixel);
                if (repeats) repeater.Composed(d);
            }
        }
    }

private:
    // The last row composed through a repeating picture row: what it held before and after.
    class RowRepeater {
    public:
        explicit RowRepeater(int count) : count_(static_cast<size_t>(count)) {}

        // Before composing target row d from picture row sy.
        void Remember(const std::uint32_t* d, int sy) {
            before_.assign(d, d + count_);
            sourceRow_ = sy;
            after_ = nullptr;
        }
        void Composed(const std::uint32_t* d) { after_ = d; }

        // Copies the remembered result into d when d is composed from the same picture row
        // and holds what the remembered row held before.
        bool CopiedInto(std::uint32_t* d, int sy) const {
            if (after_ == nullptr || sy != sourceRow_ || !std::equal(d, d + count_, before_.begin())) return false;
            std::copy_n(after_, count_, d);
            return true;
        }

    private:
        size_t count_;
        std::vector<std::uint32_t> before_;
        const std::uint32_t* after_ = nullptr;
        int sourceRow_ = 0;
    };

    // Target columns from `start` on taking source columns: `length` times `column`, or
    // column, column + 1... side by side.
    struct Span {
        int start, length, column;
        bool repeated;
    };

    const PixelRows& TargetRows() {
        if (!targetRows_) targetRows_.emplace(target_);
        return *targetRows_;
    }
    const PixelRows& ImageRows() {
        if (!imageRows_) imageRows_.emplace(image_);
        return *imageRows_;
    }

    // The backdrop pixel behind target point (x, y); false outside the backdrop bitmap, so a
    // control partly outside its parent never reads beyond the parent's picture.
    bool PixelBehind(int x, int y, std::uint32_t& pixel) {
        TBitmap* behind = backdrop_.Bmp;
        if (!backdrop_.Valid || !behind || behind->PixelFormat() != pf32bit) return false;
        if (!backdropRows_) backdropRows_.emplace(*behind);
        const int bx = backdrop_.X + x, by = backdrop_.Y + y;
        if (bx < 0 || by < 0 || bx >= backdropRows_->Width() || by >= backdropRows_->Height()) return false;
        pixel = backdropRows_->Row(by)[bx];
        return true;
    }

    // The backdrop is the target itself, unshifted: behind a pixel lies what the target holds there.
    bool BackdropIsTarget() const {
        return backdrop_.Valid && backdrop_.Bmp == &target_ && target_.PixelFormat() == pf32bit && backdrop_.X == 0 &&
               backdrop_.Y == 0;
    }

    // The source columns of the target columns from left to right, the same for all rows, as
    // spans; and whether all of them lie inside the picture.
    void MapColumns(int firstOffset, int count, int fromLeft, int fromSize, int toSize, int imageWidth) {
        spans_.clear();
        if (stretch && fromSize != toSize) {
            AxisWalk walk(firstOffset, fromSize, toSize, true);
            for (int i = 0; i < count;) {
                const int length = std::min(walk.Repeats(), count - i);
                spans_.push_back(Span{i, length, fromLeft + walk.Offset(), true});
                i += length;
                walk.Skip(length);
            }
        } else {
            // Tiles: whole runs of the source, the first one entered part way.
            int offset = fromSize == toSize ? firstOffset : firstOffset % fromSize;
            for (int i = 0; i < count;) {
                const int length = std::min(fromSize - offset, count - i);
                spans_.push_back(Span{i, length, fromLeft + offset, false});
                i += length;
                offset = 0;
            }
        }
        columnsInside_ = true;
        for (const Span& span : spans_) {
            const int last = span.repeated ? span.column : span.column + span.length - 1;
            if (span.column < 0 || last >= imageWidth) columnsInside_ = false;
        }
        imageWidth_ = imageWidth;
    }

    // f(i, column) for every target column i whose source column lies inside the picture.
    template <class F>
    void ForEachColumn(F&& f) const {
        for (const Span& span : spans_)
            for (int k = 0; k < span.length; ++k) {
                const int column = span.repeated ? span.column : span.column + k;
                if (column >= 0 && column < imageWidth_) f(span.start + k, column);
            }
    }

    // A picture row's pixels under the target columns, side by side: in the row itself when
    // one run of the source covers them all, else laid out in `scratch`.
    const std::uint32_t* SourcesOf(const std::uint32_t* row, std::vector<std::uint32_t>& scratch) const {
        if (spans_.size() == 1 && !spans_.front().repeated) return row + spans_.front().column;
        scratch.resize(static_cast<size_t>(spans_.back().start + spans_.back().length));
        LaySpans(row, scratch.data());
        return scratch.data();
    }

    void LaySpans(const std::uint32_t* row, std::uint32_t* out) const {
        for (const Span& span : spans_) {
            if (span.repeated)
                std::fill_n(out + span.start, span.length, row[span.column]);
            else
                std::copy_n(row + span.column, span.length, out + span.start);
        }
    }

    TBitmap& target_;
    TBitmap& image_;
    const TsBackgroundSource& backdrop_;
    int maskOffset_;
    std::optional<PixelRows> targetRows_, imageRows_, backdropRows_;
    std::vector<Span> spans_;
    bool columnsInside_ = false;
    int imageWidth_ = 0;
    std::vector<std::uint32_t> rowPictures_, rowMasks_;  // picture and mask pixels laid side by side
};

int FrameOfState(const TsMaskData& mask, int state) {
    return std::clamp(state, 0, mask.FrameCount - 1);
}

// Stretched banded pieces that are scaled smoothly rather than by nearest pixel: the centre, or
// an edge shrinking along one side while keeping the other; both target sides above one pixel
// and the source at least 2 x 2, which the resampler needs. Huge targets stay nearest pixel, so
// no temporary bitmap grows with a rectangle reaching far outside the target.
bool ResamplesPiece(RECT to, RECT from, bool centre) {
    const int tw = RectWidth(to), th = RectHeight(to), fw = RectWidth(from), fh = RectHeight(from);
    constexpr long long kMostPixels = 1LL << 22;
    if (tw <= 1 || th <= 1 || fw < 2 || fh < 2 || static_cast<long long>(tw) * th > kMostPixels) return false;
    if (centre) return tw != fw || th != fh;
    return (tw < fw && th == fh) || (th < fh && tw == fw);
}

// The w x h block of `rows` at (x, y) copied into the block of `into` at (0, atY).
void CopyBlock(const PixelRows& rows, int x, int y, int w, int h, const PixelRows& into, int atY) {
    for (int k = 0; k < h; ++k) std::copy_n(rows.Row(y + k) + x, w, into.Row(atY + k));
}

// A banded piece resampled to its target size, the picture with the Mitchell filter and its
// band with the Hermite one, then mixed into the target through the band. False when the piece
// or its band lies outside the image.
bool PaintResampledPiece(TBitmap& target, TBitmap& image, RECT to, RECT from, int bandOffset,
                         const TsBackgroundSource& backdrop, RECT clip) {
    const int fw = RectWidth(from), fh = RectHeight(from), tw = RectWidth(to), th = RectHeight(to);
    if (from.left < 0 || from.top < 0 || from.right > image.Width() ||
        std::int64_t{from.bottom} + bandOffset > image.Height())
        return false;
    auto picture = NewPf32Bitmap(fw, fh), band = NewPf32Bitmap(fw, fh);
    const PixelRows imageRows(image);
    CopyBlock(imageRows, from.left, from.top, fw, fh, PixelRows(*picture), 0);
    CopyBlock(imageRows, from.left, from.top + bandOffset, fw, fh, PixelRows(*band), 0);
    TBitmap smoothPicture, smoothBand;
    ResampleBitmap(*picture, smoothPicture, tw, th, 6);
    ResampleBitmap(*band, smoothBand, tw, th, 2);
    auto resampled = NewPf32Bitmap(tw, 2 * th);  // the picture above its band, as in the image
    const PixelRows resampledRows(*resampled);
    CopyBlock(PixelRows(smoothPicture), 0, 0, tw, th, resampledRows, 0);
    CopyBlock(PixelRows(smoothBand), 0, 0, tw, th, resampledRows, th);
    PiecePainter painter(target, *resampled, backdrop, th);
    painter.clip = clip;
    painter.Piece(to, RECT{0, 0, tw, th}, PieceKind::Opaque);
    return true;
}

// A banded centre taken from a single picture pixel whose band is black is that pixel's colour,
// opaque, all over; a white band leaves the centre as it was. False when the centre is anything
// else.
bool FilledFromOnePixel(TBitmap& target, TBitmap& image, RECT to, RECT from, int bandOffset, RECT clip) {
    if (RectWidth(from) != 1 || RectHeight(from) != 1 || from.left < 0 || from.top < 0 ||
        from.left >= image.Width() || std::int64_t{from.top} + bandOffset >= image.Height())
        return false;
    const PixelRows imageRows(image);
    const std::uint32_t colour = imageRows.Row(from.top)[from.left];
    const std::uint32_t band = imageRows.Row(from.top + bandOffset)[from.left];
    if ((band & 0xFFFFFFu) == 0xFFFFFFu) return true;
    if ((band & 0xFFFFFFu) != 0 || IsSkinKeyPixel(colour)) return false;
    const RECT visible = IntersectRects(IntersectRects(to, clip), RECT{0, 0, target.Width(), target.Height()});
    if (visible.left >= visible.right || visible.top >= visible.bottom) return true;
    const PixelRows targetRows(target);
    for (int y = visible.top; y < visible.bottom; ++y)
        std::fill(targetRows.Row(y) + visible.left, targetRows.Row(y) + visible.right, colour | 0xFF000000u);
    return true;
}

}  // namespace mask_paint_detail

using namespace mask_paint_detail;

void ShrinkBordersToFit(int size, int& first, int& second) {
    if (size >= first + second) return;
    int d = (first + second - size) / 2;
    first -= d;
    second -= d;
    if (size % 2 != 0) --second;
    first = std::max(first, 0);
    second = std::max(second, 0);
}

void DrawBordersMask(TBitmap& bitmap, RECT r, const TsBackgroundSource& backdrop, const TsMaskData& mask, int state,
                     bool cornersUseBackdrop) {
    DrawBordersMask(bitmap, r, backdrop, mask, state, cornersUseBackdrop, RECT{0, 0, bitmap.Width(), bitmap.Height()});
}

void DrawBordersMask(TBitmap& bitmap, RECT r, const TsBackgroundSource& backdrop, const TsMaskData& mask, int state,
                     bool cornersUseBackdrop, RECT clip) {
    if (!WithinPictureRange(r)) return;
    if ((state == 0 && (mask.DrawFlags & 2)) || RectWidth(r) < 2 || RectHeight(r) < 2 || !mask.OwnerManager) return;
    if (mask.FrameCount <= 0 || bitmap.PixelFormat() != pf32bit) return;
    TBitmap* image = MaskImage(mask);
    if (!image) return;
    int l = mask.LeftWidth, t = mask.TopWidth, rw = mask.RightWidth, b = mask.BottomWidth;
    ShrinkBordersToFit(RectWidth(r), l, rw);
    ShrinkBordersToFit(RectHeight(r), t, b);
    int fw = MaskFrameWidth(mask), sh = MaskStateHeight(mask);
    int x0 = mask.SourceRect.left + fw * FrameOfState(mask, state), y0 = mask.SourceRect.top;
    int mw = fw - l - rw, mh = sh - t - b;
    if (mw < 0 || mh < 0) return;

    PiecePainter painter(bitmap, *image, backdrop, mask.ExtraBands > 0 ? sh : 0);
    painter.stretch = (mask.DrawFlags & 1) != 0;
    painter.backdropForKeys = cornersUseBackdrop && mask.CornerKind > 0;
    painter.clip = clip;
    auto corner = [&](RECT to, RECT from) { painter.Piece(to, from, PieceKind::KeyCopy); };
    const int bandOffset = mask.ExtraBands > 0 ? sh : 0;
    auto middle = [&](RECT to, RECT from, bool centre = false) {
        if (bandOffset > 0 && centre && FilledFromOnePixel(bitmap, *image, to, from, bandOffset, clip)) return;
        if (bandOffset > 0 && painter.stretch && ResamplesPiece(to, from, centre) &&
            PaintResampledPiece(bitmap, *image, to, from, bandOffset, backdrop, clip))
            return;
        painter.Piece(to, from, PieceKind::Opaque);
    };
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    const int right = x0 + fw - rw, bottom = y0 + sh - b;
    corner({L, T, L + l, T + t}, {x0, y0, x0 + l, y0 + t});
    middle({L, T + t, L + l, B - b}, {x0, y0 + t, x0 + l, y0 + t + mh});
    middle({L + l, T, R - rw, T + t}, {x0 + l, y0, x0 + l + mw, y0 + t});
    corner({L, B - b, L + l, B}, {x0, bottom, x0 + l, y0 + sh});
    middle({L + l, B - b, R - rw, B}, {x0 + l, bottom, x0 + l + mw, y0 + sh});
    corner({R - rw, B - b, R, B}, {right, bottom, x0 + fw, y0 + sh});
    corner({R - rw, T, R, T + t}, {right, y0, x0 + fw, y0 + t});
    middle({R - rw, T + t, R, B - b}, {right, y0 + t, x0 + fw, y0 + t + mh});
    if (mask.DrawFlags & 4) middle({L + l, T + t, R - rw, B - b}, {x0 + l, y0 + t, x0 + l + mw, y0 + t + mh}, true);
}

void DrawMaskGlyph(TBitmap& bitmap, POINT p, int state, int mode, const TsMaskData& mask,
                   const TsBackgroundSource& backdrop) {
    if (mask.FrameCount <= 0 || bitmap.PixelFormat() != pf32bit) return;
    if (!WithinPictureRange(RECT{p.x, p.y, p.x, p.y})) return;
    TBitmap* image = mask.Picture.get();
    bool ownPicture = image && image->PixelFormat() == pf32bit && SourceRectMeetsPicture(mask, *image);
    if (!ownPicture) {
        if (!mask.OwnerManager) return;
        image = mask.OwnerManager->Tables().MasterBitmap.get();
        if (!image || image->PixelFormat() != pf32bit || !SourceRectMeetsPicture(mask, *image)) return;
    }
    int fw = MaskFrameWidth(mask), sh = MaskStateHeight(mask);
    int x0 = mask.SourceRect.left + fw * FrameOfState(mask, state), y0 = mask.SourceRect.top;
    RECT from{x0, y0, x0 + fw, y0 + sh};
    // A part of P outside the target is cut from the source, so the visible part stays put.
    if (p.x < 0) from.left -= p.x, p.x = 0;
    if (p.y < 0) from.top -= p.y, p.y = 0;
    RECT to{p.x, p.y, p.x + RectWidth(from), p.y + RectHeight(from)};

    if (mask.ExtraBands > 0) {
        // The glyph's alpha grows with the mask: full where the mask is black.
        int boost = mode == 1 ? 0 : 100;
        if (std::max<int>(to.left, 0) >= std::min<int>(to.right, bitmap.Width())) return;  // no visible column
        for (int y = std::max<int>(to.top, 0); y < std::min<int>(to.bottom, bitmap.Height()); ++y) {
            int sy = from.top + y - to.top;
            if (sy < 0 || sh <= 0) continue;
            if (std::int64_t{sy} + sh >= image->Height()) break;  // no int overflow
            const auto* s = reinterpret_cast<const std::uint32_t*>(image->ScanLine(sy));
            const auto* m = reinterpret_cast<const std::uint32_t*>(image->ScanLine(sy + sh));
            auto* d = reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(y));
            for (int x = std::max<int>(to.left, 0); x < std::min<int>(to.right, bitmap.Width()); ++x) {
                int sx = from.left + x - to.left;
                if (sx < 0) continue;
                if (sx >= image->Width()) break;
                int maskRed = MaskByte(m[sx], 2);
                if (IsSkinKeyPixel(s[sx]) || maskRed == 255) continue;
                std::uint32_t out = MaskedPixel(d[x], s[sx], m[sx], boost);
                int a = MaskByte(d[x], 3);
                a += (255 - maskRed) * (255 - a) / 255;
                d[x] = (out & 0xFFFFFFu) | (static_cast<std::uint32_t>(a) << 24);
            }
        }
        return;
    }
    if (ownPicture) {
        TsBackgroundSource keep = backdrop;
        keep.Valid = true;
        keep.Bmp = nullptr;  // key pixels leave the target as it is
        PiecePainter(bitmap, *image, keep, 0).Piece(to, from, PieceKind::KeyCopy);
        return;
    }
    if (mode == 1) {
        PiecePainter painter(bitmap, *image, backdrop, 0);
        painter.backdropForKeys = true;
        painter.Piece(to, from, PieceKind::KeyCopy);
        return;
    }
    BlendKeyedRect(bitmap, to.left, to.top, *image, RECT{from.left, from.top, from.right - 1, from.bottom - 1}, 0.5,
                   TransparentKey | 0xFF000000u);
}

void TileBitmapRect(TBitmap& dst, RECT to, TBitmap& src, RECT from) {
    if (dst.PixelFormat() != pf32bit || src.PixelFormat() != pf32bit) return;
    PiecePainter(dst, src, EmptyBackdrop, 0).Piece(to, from, PieceKind::Opaque);
}

void StretchBitmapRect(TBitmap& dst, RECT to, TBitmap& src, RECT from) {
    if (dst.PixelFormat() != pf32bit || src.PixelFormat() != pf32bit) return;
    PiecePainter painter(dst, src, EmptyBackdrop, 0);
    painter.stretch = true;
    painter.Piece(to, from, PieceKind::Opaque);
}

void StretchBitmapRectSmooth(TBitmap& dst, RECT to, TBitmap& src, RECT from) {
    if (dst.PixelFormat() != pf32bit || src.PixelFormat() != pf32bit) return;
    if (RectWidth(to) <= 0 || RectHeight(to) <= 0 || RectWidth(from) <= 0 || RectHeight(from) <= 0) return;
    HDC target = dst.Canvas().Handle();
    const int oldMode = SetStretchBltMode(target, HALFTONE);
    StretchBlt(target, to.left, to.top, RectWidth(to), RectHeight(to), src.Canvas().Handle(), from.left, from.top,
               RectWidth(from), RectHeight(from), SRCCOPY);
    SetStretchBltMode(target, oldMode);
}

namespace {

RECT RectAt(int left, int top, int width, int height) {
    return RECT{left, top, left + width, top + height};
}

// One piece of a nine-part copy: tiled or stretched by mode; nothing for other modes.
void CopyPiece(TBitmap& dst, RECT to, TBitmap& src, RECT from, int mode, bool smooth) {
    if (mode == 0)
        TileBitmapRect(dst, to, src, from);
    else if (mode == 1 && smooth)
        StretchBitmapRectSmooth(dst, to, src, from);
    else if (mode == 1)
        StretchBitmapRect(dst, to, src, from);
}

}  // namespace

void StretchKeepingCorners(TBitmap& dst, TBitmap& src, RECT to, RECT from, RECT margins, RECT innerMargins,
                           RECT edgeModes, int centreMode, bool drawCentre, bool smooth) {
    const int l = margins.left, t = margins.top, r = margins.right, b = margins.bottom;
    const int li = std::min(l, innerMargins.left), ti = std::min(t, innerMargins.top);
    const int ri = std::min(r, innerMargins.right), bi = std::min(b, innerMargins.bottom);
    auto copy = [&](int dx, int dy, int w, int h, int sx, int sy) {
        TileBitmapRect(dst, RectAt(dx, dy, w, h), src, RectAt(sx, sy, w, h));
    };
    // Corners, each narrowing to its inner margin where the inner margin is the smaller.
    copy(to.left, to.top, l, ti, from.left, from.top);
    if (ti != t) copy(to.left, to.top + ti, li, t - ti, from.left, from.top + ti);
    copy(to.right - r, to.top, r, ti, from.right - r, from.top);
    if (ti != t) copy(to.right - ri, to.top + ti, ri, t - ti, from.right - ri, from.top + ti);
    copy(to.left, to.bottom - bi, l, bi, from.left, from.bottom - bi);
    if (bi != b) copy(to.left, to.bottom - b, li, b - bi, from.left, from.bottom - b);
    copy(to.right - r, to.bottom - bi, r, bi, from.right - r, from.bottom - bi);
    if (bi != b) copy(to.right - ri, to.bottom - b, ri, b - bi, from.right - ri, from.bottom - b);

    const int mw = std::max(0, RectWidth(from) - l - r);
    const int mh = std::max(0, RectHeight(from) - t - b);
    if (mh > 0) {
        CopyPiece(dst, RECT{to.left, to.top + t, to.left + li, to.bottom - b}, src,
                  RectAt(from.left, from.top + t, li, mh), edgeModes.left, smooth);
        CopyPiece(dst, RECT{to.right - ri, to.top + t, to.right, to.bottom - b}, src,
                  RectAt(from.right - ri, from.top + t, ri, mh), edgeModes.right, smooth);
    }
    if (mw > 0) {
        CopyPiece(dst, RECT{to.left + l, to.top, to.right - r, to.top + ti}, src,
                  RectAt(from.left + l, from.top, mw, ti), edgeModes.top, smooth);
        CopyPiece(dst, RECT{to.left + l, to.bottom - bi, to.right - r, to.bottom}, src,
                  RectAt(from.left + l, from.bottom - bi, mw, bi), edgeModes.bottom, smooth);
    }
    if (!drawCentre || mw <= 0 || mh <= 0) return;
    CopyPiece(dst, RECT{to.left + l, to.top + t, to.right - r, to.bottom - b}, src,
              RectAt(from.left + l, from.top + t, mw, mh), centreMode, smooth);
}

void CopyThroughMaskCorner(TBitmap& dst, TBitmap& src, RECT dstRect, RECT srcRect, int maskIndex,
                           const TsSkinManager* manager, int kind) {
    if (dst.PixelFormat() != pf32bit || src.PixelFormat() != pf32bit) return;
    TBitmap* reference = &dst;
    POINT corner{dstRect.left, dstRect.top};
    if (maskIndex != -1) {
        if (manager == nullptr || !IsValidMaskIndex(manager->Tables(), maskIndex)) return;
        const TsMaskData& mask = manager->Tables().Masks[static_cast<size_t>(maskIndex)];
        reference = MaskImage(mask);
        if (reference == nullptr) return;
        const RECT& m = mask.SourceRect;
        const bool right = kind == 14 || kind == 17, bottom = kind == 16 || kind == 17;
        corner = POINT{right ? m.left + MaskFrameWidth(mask) - mask.RightWidth : m.left,
                       bottom ? m.top + MaskStateHeight(mask) - mask.BottomWidth : m.top};
    }
    const int width = std::min(RectWidth(dstRect), src.Width() - srcRect.left);
    const int height = std::min(RectHeight(dstRect), src.Height() - srcRect.top);
    auto pixel = [](TBitmap& bitmap, int x, int y) -> std::uint32_t* {
        if (x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height()) return nullptr;
        return reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(y)) + x;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The reference is read before the copy changes it.
            const std::uint32_t* key = pixel(*reference, corner.x + x, corner.y + y);
            std::uint32_t* target = pixel(dst, dstRect.left + x, dstRect.top + y);
            const std::uint32_t* source = pixel(src, srcRect.left + x, srcRect.top + y);
            if (key == nullptr || target == nullptr || source == nullptr) continue;
            if ((*key & 0xFFFFFFu) == TransparentKey) *target = *source;
        }
    }
}

}  // namespace parch
