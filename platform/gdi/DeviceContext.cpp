/*
 * Implements the device context: its drawing state of selected objects, origins and clip, the
 * Win32-style functions over it, and the pixel routines that fill rectangles and blend glyph
 * coverage. A context either draws into its selected bitmap, when memory_ is set, or onto a
 * surface bitmap placed at surfaceOrigin_; Target picks which. Every copy of the state, including
 * those pushed by Save, holds its objects through RetainSelection and gives them back through
 * ReleaseSelection. The effective clip, in target coordinates, is the target's bounds intersected
 * with the system clip and the clip region; it is cached, narrowed in place for AND and DIFF,
 * rebuilt otherwise, and clipBasis_ tells Restore whether a saved copy still fits. On a recording
 * context, calls reach the MetafileRecorder before taking effect.
 */
#include "platform/gdi/DeviceContext.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/EmfRecordTypes.h"
#include "platform/gdi/MetafileRecorder.h"
#include "platform/gdi/Paths.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/PixelView.h"
#include "platform/gdi/Regions.h"
#include "platform/gdi/StockObjects.h"

namespace parch {
namespace {

// Visits the five object slots of a state in one fixed order, so retaining and releasing always
// cover the same objects.
template <class T>
void ForEachObject(const DeviceContextState& state, T&& f) {
    f(state.bitmap);
    f(state.pen);
    f(state.brush);
    f(state.font);
    f(state.palette);
}

// `from` moved towards `to` by coverage / 255, rounded half away from `from`:
// from + sign(d) x floor((|d| x coverage + 127) / 255) with d = to - from. The division is done as
// (x + 1 + (x >> 8)) >> 8, exact for every x below 65535, so vector lanes of 16 bits can do it too.
BYTE Mix(int from, int to, int coverage) {
    const int d = to - from;
    // Example: from 0 to 255 at coverage 128 gives x = 32767 and q = (32767 + 1 + 127) >> 8 = 128;
    // the largest x, 255 * 255 + 127 = 65152, stays within the exact range.
    const int x = (d < 0 ? -d : d) * coverage + 127;
    const int q = (x + 1 + (x >> 8)) >> 8;
    return static_cast<BYTE>(from + (d < 0 ? -q : q));
}

// One pixel of `Bytes` bytes towards the ink; 32-bit pixels that get any ink lose their alpha.
template <int Bytes>
void MixPixel(BYTE* pixel, int coverage, DWORD ink) {
    // Zero coverage leaves the whole pixel untouched, alpha included.
    if (coverage == 0) return;
    // Byte c of the pixel moves towards byte c of ink, so ink must already be in the pixel's byte
    // order.
    for (int c = 0; c < 3; ++c) pixel[c] = Mix(pixel[c], static_cast<int>((ink >> (8 * c)) & 0xFF), coverage);
    if constexpr (Bytes == 4) pixel[3] = 0;
}

#if defined(__SSE2__)
// Mix of two 32-bit pixels (16-bit lanes) towards `ink` (16-bit lanes, alpha lane 0).
__m128i MixLanes(__m128i from, __m128i ink, __m128i coverage) {
    const __m128i d = _mm_sub_epi16(ink, from);
    const __m128i negative = _mm_cmplt_epi16(d, _mm_setzero_si128());
    // Absolute value in two's complement: negative is all ones in negative lanes, so xor then
    // subtract negates exactly those lanes.
    const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(d, negative), negative);
    // At most 255 * 255 + 127 = 65152, which fits 16 unsigned bits; the logical shifts below read
    // the lanes as unsigned.
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(magnitude, coverage), _mm_set1_epi16(127));
    const __m128i q = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
    // The sign is put back the same way before adding the step to from.
    return _mm_add_epi16(from, _mm_sub_epi16(_mm_xor_si128(q, negative), negative));
}

// Four 32-bit pixels under four coverage bytes, as MixPixel<4> does each.
inline __attribute__((always_inline)) void MixFour(BYTE* pixels, const BYTE* coverage, __m128i ink) {
    const __m128i zero = _mm_setzero_si128();
    std::int32_t four;
    std::memcpy(&four, coverage, sizeof four);
    // All four coverage bytes are 255.
    if (four == -1) {
        // Full coverage everywhere: the ink itself, alpha cleared, as Mix gives at 255.
        const __m128i inkPixels = _mm_packus_epi16(ink, ink);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), inkPixels);
        return;
    }
    // Each coverage byte spread over the four 16-bit lanes of its pixel.
    const __m128i perPixel = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);
    const __m128i spread = _mm_unpacklo_epi16(perPixel, perPixel);
    // low holds the coverage of pixels 0 and 1 and high that of pixels 2 and 3, matching the
    // unpacked halves of from.
    const __m128i low = _mm_unpacklo_epi32(spread, spread), high = _mm_unpackhi_epi32(spread, spread);
    const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    // Pixels are widened to 16-bit lanes, mixed, then packed back with unsigned saturation.
    const __m128i mixed = _mm_packus_epi16(MixLanes(_mm_unpacklo_epi8(from, zero), ink, low),
                                           MixLanes(_mm_unpackhi_epi8(from, zero), ink, high));
    // Pixels without coverage stay as they were, alpha included; inked ones lose their alpha.
    const __m128i untouchedPixels = _mm_cmpeq_epi32(_mm_unpacklo_epi16(perPixel, zero), zero);
    const __m128i result =
        _mm_or_si128(_mm_and_si128(untouchedPixels, from),
                     _mm_andnot_si128(untouchedPixels, _mm_and_si128(mixed, _mm_set1_epi32(0x00FFFFFF))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), result);
}
#endif

// A run of pixels under a run of coverage. Text masks are mostly empty, so eight empty coverage
// bytes are passed over at once.
template <int Bytes>
void MixSpan(BYTE* pixel, const BYTE* coverage, int count, DWORD ink) {
#if defined(__SSE2__)
    // Two copies of the ink as 16-bit lanes, byte 0 lowest and a zero alpha lane, the layout
    // MixLanes expects.
    const __m128i inkLanes =
        _mm_set_epi16(0, static_cast<short>((ink >> 16) & 0xFF), static_cast<short>((ink >> 8) & 0xFF),
                      static_cast<short>(ink & 0xFF), 0, static_cast<short>((ink >> 16) & 0xFF),
                      static_cast<short>((ink >> 8) & 0xFF), static_cast<short>(ink & 0xFF));
#endif
    int i = 0;
    // Whole groups of eight; the 0 to 7 pixels left go through the scalar loop at the end.
    for (; i + 8 <= count; i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, coverage + i, sizeof eight);
        // Eight zero coverage bytes compare as one 64-bit zero.
        if (eight == 0) continue;
#if defined(__SSE2__)
        if constexpr (Bytes == 4) {
            // Glyph edges often leave one half of the eight empty.
            if (eight & 0xFFFFFFFFu) MixFour(pixel + static_cast<std::ptrdiff_t>(i) * 4, coverage + i, inkLanes);
            // On the little-endian targets with SSE2, the high 32 bits hold coverage bytes 4 to 7.
            if (eight >> 32) MixFour(pixel + static_cast<std::ptrdiff_t>(i + 4) * 4, coverage + i + 4, inkLanes);
            continue;
        }
#endif
        // 3-byte pixels, and builds without SSE2, mix the eight one at a time.
        for (int k = i; k < i + 8; ++k)
            MixPixel<Bytes>(pixel + static_cast<std::ptrdiff_t>(k) * Bytes, coverage[k], ink);
    }
    for (; i < count; ++i) MixPixel<Bytes>(pixel + static_cast<std::ptrdiff_t>(i) * Bytes, coverage[i], ink);
}

}  // namespace

DeviceContext::DeviceContext() : GdiObject(kKind) {
    SelectDefaults();
}

// memory_ is false here, so bitmaps cannot be selected and Target is always the surface.
DeviceContext::DeviceContext(GdiBitmap* surface, POINT surfaceOrigin)
    : GdiObject(kKind), memory_(false), surface_(surface), surfaceOrigin_(surfaceOrigin) {
    // The surface stays alive as long as a context draws on it.
    RetainSelection(surface_);
    SelectDefaults();
}

DeviceContext::~DeviceContext() {
    // The bitmap is freed for other contexts only if this context is still marked as its owner.
    if (GdiBitmap* bitmap = state_.bitmap; bitmap && bitmap->SelectedInto() == this) bitmap->SetSelectedInto(nullptr);
    // The current state and each saved state hold their own references.
    Release(state_);
    for (const auto& saved : saved_) Release(saved);
    ReleaseSelection(surface_);
}

void DeviceContext::SelectDefaults() {
    // Only a context with memory_ set gets a bitmap in its slot.
    if (memory_) state_.bitmap = DefaultBitmap();
    state_.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    state_.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    state_.font = GetStockObject(SYSTEM_FONT);
    state_.palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    // One reference per object for this state; each Save adds another.
    Retain(state_);
}

void DeviceContext::Retain(const DeviceContextState& state) {
    ForEachObject(state, [](GdiObject* object) { RetainSelection(object); });
}

void DeviceContext::Release(const DeviceContextState& state) {
    ForEachObject(state, [](GdiObject* object) { ReleaseSelection(object); });
}

HGDIOBJ DeviceContext::Select(GdiObject* object) {
    // Retains the replacement before releasing the previous object, so reselecting the object
    // already in the slot never drops its reference in between; the previous object is returned as
    // the old handle.
    auto swap = [](auto& slot, auto* replacement) -> HGDIOBJ {
        auto* previous = slot;
        RetainSelection(replacement);
        slot = replacement;
        ReleaseSelection(previous);
        return previous;
    };
    switch (object->Kind()) {
        case GdiObjectKind::Pen: return swap(state_.pen, static_cast<GdiPen*>(object));
        case GdiObjectKind::Brush: return swap(state_.brush, static_cast<GdiBrush*>(object));
        case GdiObjectKind::Font: return swap(state_.font, object);
        case GdiObjectKind::Palette: return swap(state_.palette, static_cast<GdiPalette*>(object));
        case GdiObjectKind::Bitmap: {
            auto* bitmap = static_cast<GdiBitmap*>(object);
            // Contexts without memory_ refuse bitmaps and answer null.
            if (!memory_) return nullptr;
            // A bitmap lives in one context at a time; the shared default bitmap is the exception.
            if (bitmap->SelectedInto() && bitmap->SelectedInto() != this && bitmap != DefaultBitmap()) return nullptr;
            GdiBitmap* previous = state_.bitmap;
            // The outgoing bitmap loses its owner mark only if this context holds it.
            if (previous && previous->SelectedInto() == this) previous->SetSelectedInto(nullptr);
            // The shared default bitmap is never marked, since many contexts hold it at once.
            if (bitmap != DefaultBitmap()) bitmap->SetSelectedInto(this);
            // A new target changes the bounds the effective clip starts from, so the cache is
            // dropped and clipBasis_ moves on, which also retires clips kept by Save.
            effectiveClipValid_ = false;
            ++clipBasis_;
            return swap(state_.bitmap, bitmap);
        }
        case GdiObjectKind::Region: {
            // A region is not held as a selection: it becomes the clip region, and the region type
            // is returned in place of a handle.
            const int type = SelectClipRgn(this, static_cast<GdiRegion*>(object));
            return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(type));
        }
        default: return nullptr;
    }
}

int DeviceContext::Save() {
    saved_.push_back(state_);
    // The cached clip is saved with the basis it was built on, so Restore can tell whether it
    // still applies.
    savedClips_.push_back(
        SavedClip{effectiveClipValid_ ? effectiveClip_ : RegionRects(), effectiveClipValid_, clipBasis_});
    // The saved copy now holds references of its own.
    Retain(state_);
    // Returns the new depth, 1 for the first save.
    return static_cast<int>(saved_.size());
}

bool DeviceContext::Restore(int savedIndex) {
    const int count = static_cast<int>(saved_.size());
    // Positive indices are absolute depths; negative ones count back from the top. With 3 saves,
    // -1 gives 3 and -3 gives 1, while 0, -4 and 4 fail.
    const int index = savedIndex > 0 ? savedIndex : count + 1 + savedIndex;
    if (savedIndex == 0 || index < 1 || index > count) return false;
    GdiBitmap* previousBitmap = state_.bitmap;
    Release(state_);
    // The saved references move into state_ in place of those released just before; saved states
    // above the index are released and dropped.
    state_ = std::move(saved_[index - 1]);
    SavedClip clip = std::move(savedClips_[index - 1]);
    for (int i = index; i < count; ++i) Release(saved_[i]);
    saved_.resize(index - 1);
    savedClips_.resize(index - 1);
    effectiveClipValid_ = false;
    // If the bitmap changes, the owner marks follow it and the effective clip is rebuilt on next
    // use.
    if (previousBitmap != state_.bitmap) {
        if (previousBitmap && previousBitmap->SelectedInto() == this) previousBitmap->SetSelectedInto(nullptr);
        if (state_.bitmap && state_.bitmap != DefaultBitmap()) state_.bitmap->SetSelectedInto(this);
        ++clipBasis_;
    } else if (clip.valid && clip.basis == clipBasis_) {
        // Same target and system clip as when saved: the saved effective clip stands again.
        effectiveClip_ = std::move(clip.effective);
        effectiveClipValid_ = true;
    }
    return true;
}

namespace {

// Coordinates are kept within 29 bits so that later sums and differences cannot overflow.
LONG Saturated(long long v) {
    // Two values within 2^29 can be added or subtracted without leaving 32 bits.
    constexpr long long kLimit = 1 << 29;
    return static_cast<LONG>(std::clamp(v, -kLimit, kLimit));
}

}  // namespace

POINT DeviceContext::ToDevice(POINT p) const {
    // Device = logical - window origin + viewport origin, summed in 64 bits and then saturated.
    return POINT{Saturated(static_cast<long long>(p.x) - state_.windowOrigin.x + state_.viewportOrigin.x),
                 Saturated(static_cast<long long>(p.y) - state_.windowOrigin.y + state_.viewportOrigin.y)};
}

RECT DeviceContext::ToDevice(const RECT& r) const {
    const POINT a = ToDevice(POINT{r.left, r.top});
    const POINT b = ToDevice(POINT{r.right, r.bottom});
    // Corners are reordered so the result always has left <= right and top <= bottom.
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

POINT DeviceContext::ToLogical(POINT p) const {
    // The inverse of ToDevice wherever saturation did not apply.
    return POINT{Saturated(static_cast<long long>(p.x) + state_.windowOrigin.x - state_.viewportOrigin.x),
                 Saturated(static_cast<long long>(p.y) + state_.windowOrigin.y - state_.viewportOrigin.y)};
}

GdiBitmap* DeviceContext::Target() const {
    return memory_ ? state_.bitmap : surface_;
}

// Moving clipBasis_ on retires clips kept by Save.
void DeviceContext::SetSystemClip(std::optional<RegionRects> region) {
    systemClip_ = std::move(region);
    effectiveClipValid_ = false;
    ++clipBasis_;
}

void DeviceContext::ClipNarrowed(const RegionRects& deviceRegion, int mode) {
    // OR, XOR and COPY can widen the clip, so for them the cache is dropped and rebuilt on the
    // next EffectiveClip; an invalid cache is simply left invalid.
    if (!effectiveClipValid_ || (mode != RGN_AND && mode != RGN_DIFF)) {
        effectiveClipValid_ = false;
        return;
    }
    // Target, system clip and clip meet in an intersection, so narrowing one narrows them all.
    effectiveClip_ =
        RegionRects::Combine(effectiveClip_, deviceRegion.Offsetted(surfaceOrigin_.x, surfaceOrigin_.y), mode);
}

const RegionRects& DeviceContext::EffectiveClip() {
    if (effectiveClipValid_) return effectiveClip_;
    GdiBitmap* target = Target();
    // Starts from the whole target in target coordinates, or empty without a target.
    effectiveClip_ = target ? RegionRects(RECT{0, 0, target->Width(), target->Height()}) : RegionRects();
    // System clip first, then the clip region, each shifted from device into target coordinates;
    // once the result is empty the rest is skipped.
    for (const auto* region : {systemClip_ ? &*systemClip_ : nullptr, state_.clip ? &*state_.clip : nullptr}) {
        if (!region || effectiveClip_.Empty()) continue;
        RegionRects shifted = *region;
        shifted.Offset(surfaceOrigin_.x, surfaceOrigin_.y);
        effectiveClip_ = RegionRects::Combine(effectiveClip_, shifted, RGN_AND);
    }
    effectiveClipValid_ = true;
    return effectiveClip_;
}

// Bounds of the visible area in device coordinates, widened by margin on every side, with margin
// clamped to 0..2^20; an empty clip gives an empty rect.
RECT DeviceContext::DrawingLimit(int margin) {
    const RegionRects& clip = EffectiveClip();
    if (clip.Empty()) return RECT{};
    const RECT b = clip.Bounds();
    const int m = std::clamp(margin, 0, 1 << 20);
    return RECT{b.left - surfaceOrigin_.x - m, b.top - surfaceOrigin_.y - m, b.right - surfaceOrigin_.x + m,
                b.bottom - surfaceOrigin_.y + m};
}

void DeviceContext::FillDeviceRect(const RECT& deviceRect, COLORREF color, const RECT* deviceClip) {
    GdiBitmap* target = Target();
    if (!target) return;
    RECT r = deviceRect;
    if (deviceClip) {
        r.left = std::max(r.left, deviceClip->left);
        r.top = std::max(r.top, deviceClip->top);
        r.right = std::min(r.right, deviceClip->right);
        r.bottom = std::min(r.bottom, deviceClip->bottom);
    }
    // Rows are trimmed to the visible bounds so rows outside the clip are never walked; horizontal
    // clipping is left to ForEachClippedSpan.
    const RECT visible = DrawingLimit(0);
    r.top = std::max(r.top, visible.top);
    r.bottom = std::min(r.bottom, visible.bottom);
    if (r.left >= r.right || r.top >= r.bottom) return;
    const PixelView view = PixelView::Of(*target);
    // The colour is converted once to the target's raw pixel value.
    const DWORD value = view.ValueOfColor(ColorOfColorRef(color));
    const RegionRects& clip = EffectiveClip();
    // Loops in target coordinates: with surfaceOrigin_ (10, 5), device rows 0 to 2 become target
    // rows 5 to 7, end excluded.
    for (int y = r.top + surfaceOrigin_.y; y < r.bottom + surfaceOrigin_.y; ++y)
        clip.ForEachClippedSpan(y, r.left + surfaceOrigin_.x, r.right + surfaceOrigin_.x, [&](int x0, int x1) {
            for (int x = x0; x < x1; ++x) view.WriteValue(x, y, value);
        });
}

void DeviceContext::PaintCoverage(int deviceX, int deviceY, const CoverageMask& mask, COLORREF color,
                                  const RECT* deviceClip) {
    GdiBitmap* target = Target();
    // A missing or empty mask draws nothing.
    if (!target || !mask.data || mask.width <= 0 || mask.height <= 0) return;
    // The mask's top-left sits at (deviceX, deviceY) in device coordinates.
    RECT r{deviceX, deviceY, deviceX + mask.width, deviceY + mask.height};
    if (deviceClip) {
        r.left = std::max(r.left, deviceClip->left);
        r.top = std::max(r.top, deviceClip->top);
        r.right = std::min(r.right, deviceClip->right);
        r.bottom = std::min(r.bottom, deviceClip->bottom);
    }
    if (r.left >= r.right || r.top >= r.bottom) return;
    const PixelView view = PixelView::Of(*target);
    const DWORD ink = ColorOfColorRef(color);
    const DWORD inkValue = view.ValueOfColor(ink);
    const RegionRects& clip = EffectiveClip();
    const int ox = surfaceOrigin_.x, oy = surfaceOrigin_.y;
    const int bytes = view.bitsPerPixel / 8;  // 3 or 4 on the direct path
    for (int y = r.top; y < r.bottom; ++y) {
        // Mask rows are addressed from the mask's own origin and stride.
        const BYTE* coverageRow = mask.data + static_cast<std::int64_t>(y - deviceY) * mask.stride;
        clip.ForEachClippedSpan(y + oy, r.left + ox, r.right + ox, [&](int x0, int x1) {
            // Paletted targets cannot blend, so coverage is thresholded: 128 or more writes the
            // ink's palette value, less leaves the pixel.
            if (view.Paletted()) {
                for (int x = x0; x < x1; ++x)
                    if (coverageRow[x - ox - deviceX] >= 128) view.WriteValue(x, y + oy, inkValue);
                return;
            }
            // 24 and 32-bit pixels are mixed in place, channel by channel.
            BYTE* pixel = view.Row(y + oy) + static_cast<std::ptrdiff_t>(x0) * bytes;
            // Target column x0 maps back to mask column x0 - ox - deviceX.
            const BYTE* coverage = coverageRow + (x0 - ox - deviceX);
            if (bytes == 4)
                MixSpan<4>(pixel, coverage, x1 - x0, ink);
            else
                MixSpan<3>(pixel, coverage, x1 - x0, ink);
        });
    }
}

void DeviceContext::SetPath(std::unique_ptr<GdiPath> path) {
    path_ = std::move(path);
}

void DeviceContext::SetRecorder(std::unique_ptr<MetafileRecorder> recorder) {
    recorder_ = std::move(recorder);
}

std::unique_ptr<MetafileRecorder> DeviceContext::TakeRecorder() {
    return std::move(recorder_);
}

// A null context gives a null recorder.
MetafileRecorder* RecorderOf(DeviceContext* dc) {
    return dc ? dc->Recorder() : nullptr;
}

// ---- Win32 calls ----

HDC CreateCompatibleDC(HDC dc) {
    // The reference context only has to resolve when given; the new context takes nothing from it.
    if (dc && !ResolveHandle(dc)) return nullptr;
    return AdoptGdiObject(std::make_unique<DeviceContext>());
}

HDC CreateSurfaceDC(HBITMAP surface, POINT surfaceOrigin) {
    GdiBitmap* bitmap = ResolveHandle(surface);
    if (!bitmap) return nullptr;
    return AdoptGdiObject(std::make_unique<DeviceContext>(bitmap, surfaceOrigin));
}

BOOL DeleteDC(HDC dc) {
    DeviceContext* context = ResolveHandle(dc);
    if (!context) return 0;
    return DestroyGdiObject(context) ? 1 : 0;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    DeviceContext* context = ResolveHandle(dc);
    GdiObject* live = ResolveGdiObject(object);
    if (!context || !live) return nullptr;
    // Recording comes before the selection; bitmaps are never recorded, and a region is recorded
    // as a copy of its rectangles into the clip.
    if (MetafileRecorder* recorder = context->Recorder()) {
        if (live->Kind() == GdiObjectKind::Region) {
            recorder->SelectClipRegion(static_cast<GdiRegion*>(live)->Rects().Rects(), RGN_COPY);
        } else if (live->Kind() != GdiObjectKind::Bitmap) {
            recorder->Select(live);
        }
    }
    return context->Select(live);
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    DeviceContext* context = ResolveHandle(dc);
    if (!context) return nullptr;
    const DeviceContextState& s = context->State();
    switch (type) {
        case OBJ_PEN: return s.pen;
        case OBJ_BRUSH: return s.brush;
        case OBJ_FONT: return s.font;
        case OBJ_PAL: return s.palette;
        // Contexts without memory_ report their surface here.
        case OBJ_BITMAP: return context->Target();
        default: return nullptr;
    }
}

int SaveDC(HDC dc) {
    DeviceContext* context = ResolveHandle(dc);
    if (!context) return 0;
    if (MetafileRecorder* recorder = context->Recorder()) recorder->SaveDC();
    return context->Save();
}

BOOL RestoreDC(HDC dc, int savedDC) {
    DeviceContext* context = ResolveHandle(dc);
    if (!context) return 0;
    // The caller's index is recorded as given, before Restore resolves it.
    if (MetafileRecorder* recorder = context->Recorder()) recorder->RestoreDC(savedDC);
    return context->Restore(savedDC) ? 1 : 0;
}

namespace {

// Reads and replaces one field of a context's state; `fallback` answers a bad handle.
template <class T, class F>
T Exchange(HDC dc, T fallback, F&& field, const T* replacement) {
    // Shared by the field getters and setters; a null replacement reads without writing.
    DeviceContext* context = ResolveHandle(dc);
    if (!context) return fallback;
    T& slot = field(context->State());
    const T previous = slot;
    if (replacement) slot = *replacement;
    return previous;
}

BOOL SetPoint(HDC dc, POINT DeviceContextState::*field, int x, int y, POINT* previous, bool relative) {
    DeviceContext* context = ResolveHandle(dc);
    if (!context) return 0;
    POINT& slot = context->State().*field;
    if (previous) *previous = slot;
    // A relative call offsets the current value: an origin of (10, 0) offset by (5, 5) becomes
    // (15, 5).
    slot = relative ? POINT{slot.x + x, slot.y + y} : POINT{x, y};
    // Only window and viewport origins are recorded; the brush origin is not.
    if (MetafileRecorder* recorder = context->Recorder()) {
        if (field == &DeviceContextState::windowOrigin) recorder->SetPoint(emr::SETWINDOWORGEX, slot);
        if (field == &DeviceContextState::viewportOrigin) recorder->SetPoint(emr::SETVIEWPORTORGEX, slot);
    }
    return 1;
}

BOOL GetPoint(HDC dc, POINT DeviceContextState::*field, POINT* out) {
    DeviceContext* context = ResolveHandle(dc);
    if (!context || !out) return 0;
    *out = context->State().*field;
    return 1;
}

}  // namespace

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
    return SetPoint(dc, &DeviceContextState::windowOrigin, x, y, previous, false);
}
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* previous) {
    return SetPoint(dc, &DeviceContextState::windowOrigin, dx, dy, previous, true);
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
    return SetPoint(dc, &DeviceContextState::viewportOrigin, x, y, previous, false);
}
BOOL GetViewportOrgEx(HDC dc, POINT* origin) {
    return GetPoint(dc, &DeviceContextState::viewportOrigin, origin);
}
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous) {
    return SetPoint(dc, &DeviceContextState::viewportOrigin, dx, dy, previous, true);
}
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous) {
    return SetPoint(dc, &DeviceContextState::brushOrigin, x, y, previous, false);
}
BOOL GetCurrentPositionEx(HDC dc, POINT* position) {
    return GetPoint(dc, &DeviceContextState::currentPosition, position);
}

BOOL LPtoDP(HDC dc, POINT* points, int count) {
    DeviceContext* context = ResolveHandle(dc);
    // Null points is allowed only when count is 0 or less, and then nothing is converted.
    if (!context || (!points && count > 0)) return 0;
    for (int i = 0; i < count; ++i) points[i] = context->ToDevice(points[i]);
    return 1;
}

BOOL DPtoLP(HDC dc, POINT* points, int count) {
    DeviceContext* context = ResolveHandle(dc);
    if (!context || (!points && count > 0)) return 0;
    for (int i = 0; i < count; ++i) points[i] = context->ToLogical(points[i]);
    return 1;
}

// Recording contexts write the new value as the record `record` (0: not recorded).
void RecordValue(HDC dc, std::uint32_t record, std::uint32_t value) {
    if (record == 0) return;
    if (MetafileRecorder* recorder = RecorderOf(ResolveHandle(dc))) recorder->SetValue(record, value);
}

// Each use defines a setter that validates, records and stores the value and returns the previous
// one, plus a getter; fallback answers a bad handle and, in the setter, an invalid value, which is
// then neither recorded nor stored.
#define PARCH_DC_FIELD(Type, Setter, Getter, member, fallback, valid, record)                \
    Type Setter(HDC dc, Type value) {                                                        \
        if (!(valid)) return fallback;                                                       \
        RecordValue(dc, record, static_cast<std::uint32_t>(value));                          \
        return Exchange<Type>(                                                               \
            dc, fallback, [](DeviceContextState& s) -> Type& { return s.member; }, &value);  \
    }                                                                                        \
    Type Getter(HDC dc) {                                                                    \
        return Exchange<Type>(                                                               \
            dc, fallback, [](DeviceContextState& s) -> Type& { return s.member; }, nullptr); \
    }

// Where the record is 0 the value is not recorded, as for character extra, arc direction and the
// DC pen and brush colours below.
PARCH_DC_FIELD(int, SetBkMode, GetBkMode, bkMode, 0, value == TRANSPARENT || value == OPAQUE, emr::SETBKMODE)
PARCH_DC_FIELD(COLORREF, SetBkColor, GetBkColor, bkColor, CLR_INVALID, true, emr::SETBKCOLOR)
PARCH_DC_FIELD(COLORREF, SetTextColor, GetTextColor, textColor, CLR_INVALID, true, emr::SETTEXTCOLOR)
PARCH_DC_FIELD(UINT, SetTextAlign, GetTextAlign, textAlign, GDI_ERROR, true, emr::SETTEXTALIGN)
PARCH_DC_FIELD(int, SetTextCharacterExtra, GetTextCharacterExtra, textCharacterExtra, static_cast<int>(0x80000000),
               true, 0)
PARCH_DC_FIELD(int, SetROP2, GetROP2, rop2, 0, value >= R2_BLACK && value <= R2_WHITE, emr::SETROP2)
PARCH_DC_FIELD(int, SetStretchBltMode, GetStretchBltMode, stretchBltMode, 0, value >= BLACKONWHITE && value <= HALFTONE,
               emr::SETSTRETCHBLTMODE)
PARCH_DC_FIELD(int, SetPolyFillMode, GetPolyFillMode, polyFillMode, 0, value == ALTERNATE || value == WINDING,
               emr::SETPOLYFILLMODE)
PARCH_DC_FIELD(int, SetArcDirection, GetArcDirection, arcDirection, 0,
               value == AD_COUNTERCLOCKWISE || value == AD_CLOCKWISE, 0)
PARCH_DC_FIELD(COLORREF, SetDCBrushColor, GetDCBrushColor, dcBrushColor, CLR_INVALID, true, 0)
PARCH_DC_FIELD(COLORREF, SetDCPenColor, GetDCPenColor, dcPenColor, CLR_INVALID, true, 0)
#undef PARCH_DC_FIELD

int GetDeviceCaps(HDC dc, int index) {
    DeviceContext* context = ResolveHandle(dc);
    return context ? context->Capability(index) : 0;
}

// Apart from the target size, answers are fixed: every context reports 32 bits per pixel and 96
// dots per inch whatever its target.
int DeviceContext::Capability(int index) {
    GdiBitmap* target = Target();
    switch (index) {
        case HORZRES: return target ? target->Width() : 0;
        case VERTRES: return target ? target->Height() : 0;
        case BITSPIXEL: return 32;
        case PLANES: return 1;
        case NUMCOLORS: return -1;
        case LOGPIXELSX:
        case LOGPIXELSY: return 96;
        case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP;
        case SIZEPALETTE: return 0;
        default: return 0;
    }
}

// ---- clipping ----

namespace {

// The device area of the context: where its target lies in device coordinates.
RegionRects DeviceArea(DeviceContext& context) {
    GdiBitmap* target = context.Target();
    if (!target) return {};
    const POINT o = context.SurfaceOrigin();
    // With surfaceOrigin (10, 5) and a 100 by 50 target, the area runs from (-10, -5) to (90, 45).
    return RegionRects(RECT{-o.x, -o.y, target->Width() - o.x, target->Height() - o.y});
}

int VisibleType(DeviceContext& context) {
    return context.EffectiveClip().Type();
}

int ApplyClip(DeviceContext& context, const RegionRects& region, int mode) {
    auto& clip = context.State().clip;
    // Copy replaces the clip region outright and drops the cache.
    if (mode == RGN_COPY) {
        clip = region;
        context.ClipChanged();
    } else {
        // Other modes combine with the current clip, or with the whole device area when none is
        // set, so excluding a rectangle from no clip keeps the rest of the target visible.
        clip = RegionRects::Combine(clip ? *clip : DeviceArea(context), region, mode);
        // Lets the cached effective clip narrow in place for AND and DIFF.
        context.ClipNarrowed(region, mode);
    }
    // Each clip call answers with the type of the visible area, not of the clip region alone.
    return VisibleType(context);
}

}  // namespace

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    DeviceContext* context = ResolveHandle(dc);
    if (!context) return ERROR;
    // The rectangle is recorded in logical coordinates, before conversion.
    if (MetafileRecorder* recorder = context->Recorder())
        recorder->ClipRect(emr::INTERSECTCLIPRECT, RECT{left, top, right, bottom});
    return ApplyClip(*context, RegionRects(context->ToDevice(RECT{left, top, right, bottom})), RGN_AND);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    DeviceContext* context = ResolveHandle(dc);
    if (!context) return ERROR;
    if (MetafileRecorder* recorder = context->Recorder())
        recorder->ClipRect(emr::EXCLUDECLIPRECT, RECT{left, top, right, bottom});
    return ApplyClip(*context, RegionRects(context->ToDevice(RECT{left, top, right, bottom})), RGN_DIFF);
}

int ExcludeClipRects(HDC dc, const std::vector<RECT>& rects) {
    DeviceContext* context = ResolveHandle(dc);
    if (!context) return ERROR;
    // An empty list changes nothing and reports the current type.
    if (rects.empty()) return VisibleType(*context);
    if (context->Recorder()) {
        // A recording keeps each exclusion as its own record.
        int type = ERROR;
        // Each call records one exclusion and applies it; the type after the last is returned.
        for (const RECT& r : rects) type = ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
        return type;
    }
    std::vector<RECT> device;
    device.reserve(rects.size());
    for (const RECT& r : rects) device.push_back(context->ToDevice(r));
    // Without a recorder, all rectangles are excluded in one combine.
    return ApplyClip(*context, RegionRects::FromRects(std::move(device)), RGN_DIFF);
}

int SelectClipRgn(HDC dc, HRGN region) {
    return ExtSelectClipRgn(dc, region, RGN_COPY);
}

int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
    DeviceContext* context = ResolveHandle(dc);
    // The mode must lie in the RGN_AND..RGN_COPY range.
    if (!context || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    if (MetafileRecorder* recorder = context->Recorder()) {
        // A null region is recorded as an empty list; a handle that does not resolve is not
        // recorded.
        GdiRegion* recorded = region ? ResolveHandle(region) : nullptr;
        if (!region || recorded)
            recorder->SelectClipRegion(recorded ? recorded->Rects().Rects() : std::vector<RECT>{}, mode);
    }
    if (!region) {
        // Only a copy may remove the clip region.
        if (mode != RGN_COPY) return ERROR;
        context->State().clip.reset();
        context->ClipChanged();
        return VisibleType(*context);
    }
    GdiRegion* live = ResolveHandle(region);
    if (!live) return ERROR;
    return ApplyClip(*context, live->Rects(), mode);
}

int OffsetClipRgn(HDC dc, int dx, int dy) {
    DeviceContext* context = ResolveHandle(dc);
    if (!context) return ERROR;
    // The offset is in device units, applied straight to the stored clip region.
    if (context->State().clip) context->State().clip->Offset(dx, dy);
    // A shift can move the clip anywhere, so the cache is rebuilt rather than adjusted.
    context->ClipChanged();
    return VisibleType(*context);
}

int GetClipBox(HDC dc, RECT* rect) {
    DeviceContext* context = ResolveHandle(dc);
    if (!context || !rect) return ERROR;
    const RegionRects& visible = context->EffectiveClip();
    RECT box = visible.Bounds();
    if (visible.Empty()) {
        *rect = RECT{};
        return NULLREGION;
    }
    const POINT o = context->SurfaceOrigin();
    // The box goes from target to device coordinates by removing the surface origin, then to
    // logical coordinates.
    const POINT a = context->ToLogical(POINT{box.left - o.x, box.top - o.y});
    const POINT b = context->ToLogical(POINT{box.right - o.x, box.bottom - o.y});
    *rect = RECT{a.x, a.y, b.x, b.y};
    return visible.Type();
}

int GetClipRgn(HDC dc, HRGN region) {
    DeviceContext* context = ResolveHandle(dc);
    GdiRegion* live = ResolveHandle(region);
    // -1 for a bad context or region, 0 with the region untouched when no clip region is set, 1
    // after copying it.
    if (!context || !live) return -1;
    if (!context->State().clip) return 0;
    live->Rects() = *context->State().clip;
    return 1;
}

BOOL PtVisible(HDC dc, int x, int y) {
    DeviceContext* context = ResolveHandle(dc);
    if (!context) return 0;
    // Logical point to device, then to target coordinates where the effective clip lives.
    const POINT d = context->ToDevice(POINT{x, y});
    const POINT o = context->SurfaceOrigin();
    return context->EffectiveClip().Contains(d.x + o.x, d.y + o.y) ? 1 : 0;
}

BOOL RectVisible(HDC dc, const RECT* rect) {
    DeviceContext* context = ResolveHandle(dc);
    if (!context || !rect) return 0;
    RECT d = context->ToDevice(*rect);
    const POINT o = context->SurfaceOrigin();
    // Shifted into target coordinates, like PtVisible's point.
    d = RECT{d.left + o.x, d.top + o.y, d.right + o.x, d.bottom + o.y};
    return context->EffectiveClip().Overlaps(d) ? 1 : 0;
}

}  // namespace parch
