/*
 * Draws a skinned button's glyph for the button's present state. DrawButtonGlyph gets the inputs
 * and skin data through IsButtonGlyphSource and picks a grey colour. It then draws either the
 * button's own glyph bitmap (with alpha, or keyed by a transparent colour) or an image-list entry,
 * straight into the cache or into a 32-bit copy of the canvas area that is copied back afterwards.
 * The file also builds the default combo-edit button glyphs lazily from embedded PNGs. TsGlyphMode
 * keeps the image settings of a combo edit's embedded button and refits that button after each
 * change.
 */
#include "skin/controls/sGlyphUtils.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "framework/Controls.h"
#include "platform/gdi/Rects.h"
#include "resources/EmbeddedResources.h"
#include "skin/controls/sCustomComboEdit.h"
#include "skin/controls/sSpeedButton.h"
#include "platform/gdi/Blits.h"
#include "skin/engine/acAlphaImageList.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sColorTransforms.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sToolButtonGlyph.h"

namespace parch {
namespace {

// Least blend for a disabled glyph with dgBlended; a larger Blend is kept, so 20 becomes 50 while
// 70 stays 70.
constexpr int kDisabledGlyphBlend = 50;

bool Has(TsDisabledGlyphKind kinds, TsDisabledGlyphKindItem item) {
    // kinds is a bit set indexed by item, so an item is present when bit 1 << item is set.
    return (kinds & (1u << item)) != 0;
}

// A 32-bit glyph counts as one with alpha only when some pixel is opaque.
bool GlyphHasAlpha(TBitmap& glyph) {
    if (glyph.PixelFormat() != pf32bit) return false;
    for (int y = 0; y < glyph.Height(); ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(glyph.ScanLine(y));
        for (int x = 0; x < glyph.Width(); ++x)
            if ((row[x] >> 24) == 0xFF) return true;
    }
    return false;
}

// Alpha of every pixel scaled to (100 - percent) %.
void FadeAlpha(TBitmap& bitmap, int percent) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x) {
            // Example: alpha 200 with percent 30 gives 200 * 70 / 100 = 140; callers clamp percent
            // to 0..100 first.
            const std::uint32_t alpha = (row[x] >> 24) * static_cast<std::uint32_t>(100 - percent) / 100;
            // Only the top byte changes; the colour bytes stay as they were.
            row[x] = (row[x] & 0xFFFFFFu) | (alpha << 24);
        }
    }
}

// One frame of a 32-bit glyph as a bitmap of its own.
std::unique_ptr<TBitmap> GlyphFrame(TBitmap& glyph, RECT source) {
    // source must lie inside glyph; rows are copied raw from source.left of each scan line.
    auto frame = NewPf32Bitmap(RectWidth(source), RectHeight(source));
    for (int y = 0; y < frame->Height(); ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(glyph.ScanLine(source.top + y)) + source.left;
        std::copy_n(from, frame->Width(), reinterpret_cast<std::uint32_t*>(frame->ScanLine(y)));
    }
    return frame;
}

// A 32-bit glyph drawn for another canvas: its frame greyed by desaturation (a tint would take
// the face's colour) and faded in the normal state.
void DrawAlphaFrameForCanvas(const TsButtonGlyphInputs& in, bool enabled, TColor grey, RECT source, TBitmap& target) {
    // Works on a copy of the frame so that fading and desaturating leave the button's glyph
    // untouched.
    auto frame = GlyphFrame(*in.Glyph, source);
    int blend = in.Blend;
    if (!enabled && Has(in.DisabledGlyphKind, dgBlended)) blend = std::max(blend, kDisabledGlyphBlend);
    // Only the normal state (State 0) fades, so the disabled minimum of 50 also applies only
    // there.
    if (in.State == 0 && blend != 0) FadeAlpha(*frame, std::clamp(blend, 0, 100));
    // grey only decides whether to desaturate; its colour value is not used on this path.
    if (grey != clNone) DesaturateBitmap(*frame);
    RECT whole{0, 0, frame->Width(), frame->Height()};
    // Fade and grey are already applied, so this passes clNone and 0 instead of grey and blend.
    DrawAlphaImage(in.GlyphRect, whole, target, *frame, EmptyBackdrop, false, clNone, 0, in.Reflected);
}

// A glyph without alpha drawn with its mirror image: its transparent colour (bottom-left pixel
// of the frame) cut out and the rest drawn as the alpha glyphs are, faded and greyed alike.
void DrawReflectedKeyedGlyph(const TsButtonGlyphInputs& in, bool enabled, TColor grey, TBitmap& target) {
    TBitmap& glyph = *in.Glyph;
    // Changes the passed glyph's pixel format in place, which is why DrawGlyphBitmap hands over a
    // copy.
    glyph.SetPixelFormat(pf32bit);
    const int frames = std::max(in.FrameCount, 1);
    const int frameWidth = glyph.Width() / frames;
    // A glyph narrower than its frame count gives a frame width of 0, and then nothing is drawn.
    if (frameWidth < 1 || glyph.Height() < 1) return;
    // Framework glyph frames: up, disabled, down.
    const int index = std::min(!enabled ? 1 : in.State == 2 ? 2 : 0, frames - 1);
    auto frame = GlyphFrame(glyph, RECT{index * frameWidth, 0, (index + 1) * frameWidth, glyph.Height()});
    // Alpha is reset across the whole frame first, so each pixel's comparison with the key depends
    // on its colour bytes only.
    SetAlphaInRect(*frame, RECT{0, 0, frame->Width(), frame->Height()}, 0, false);
    const std::uint32_t key = reinterpret_cast<const std::uint32_t*>(frame->ScanLine(frame->Height() - 1))[0];
    // Pixels other than the key become fully opaque; key pixels keep alpha 0 and drop out.
    for (int y = 0; y < frame->Height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(frame->ScanLine(y));
        for (int x = 0; x < frame->Width(); ++x)
            if (row[x] != key) row[x] |= 0xFF000000u;
    }
    int blend = in.State == 0 ? in.Blend : 0;
    if (!enabled && Has(in.DisabledGlyphKind, dgBlended)) blend = std::max(blend, kDisabledGlyphBlend);
    RECT whole{0, 0, frame->Width(), frame->Height()};
    // Here grey and blend go to DrawAlphaImage rather than being applied beforehand, and the image
    // is always drawn reflected.
    DrawAlphaImage(in.GlyphRect, whole, target, *frame, EmptyBackdrop, false, grey, std::clamp(blend, 0, 100), true);
}

void DrawGlyphBitmap(const TsButtonGlyphInputs& in, bool enabled, TColor grey, bool intoCache, TBitmap& target) {
    TBitmap& glyph = *in.Glyph;
    // Frame width comes from GlyphRect, so the glyph's frames are assumed to sit side by side at
    // that width.
    const int frameWidth = RectWidth(in.GlyphRect);
    if (GlyphHasAlpha(glyph)) {
        // State capped at the last frame; e.g. State 2 with FrameCount 2 gives frame 1, and
        // FrameCount 0 or 1 gives frame 0.
        int frame = std::min(in.State, std::max(in.FrameCount - 1, 0));
        RECT source{frame * frameWidth, 0, (frame + 1) * frameWidth, glyph.Height()};
        // For another canvas the fade and desaturation are applied to a frame copy before drawing.
        if (!intoCache) {
            DrawAlphaFrameForCanvas(in, enabled, grey, source, target);
            return;
        }
        int blend = in.State == 0 ? in.Blend : 0;
        DrawAlphaImage(in.GlyphRect, source, target, glyph, EmptyBackdrop, false, grey, blend, in.Reflected);
        return;
    }
    if (in.Reflected) {
        // Copy so that the conversion to 32 bits does not alter the button's own glyph.
        TBitmap copy;
        copy.Assign(&glyph);
        TsButtonGlyphInputs own = in;
        own.Glyph = &copy;
        DrawReflectedKeyedGlyph(own, enabled, grey, target);
        return;
    }
    DrawTransparentGlyph(glyph, target, in.GlyphRect, in.FrameCount, enabled, in.DisabledGlyphKind, in.State, in.Blend,
                         in.Down ? 1 : 0);
}

// The image of a list without alpha (a framework image list): drawn over the list's background
// colour (magenta for none), which is then left out; greyed, faded or half transparent as the
// button's state asks. skinned: drawn into the cache.
void DrawPlainListGlyph(const TsButtonGlyphInputs& in, bool enabled, bool skinned, TBitmap& target) {
    // KeyedListImage yields the rendered picture and the key colour it was drawn over.
    const TsKeyedListImage image = KeyedListImage(*in.Images, in.ImageIndex);
    TBitmap* work = image.Picture.get();
    const std::uint32_t key = image.Key;
    const int x = in.GlyphRect.left, y = in.GlyphRect.top;
    const RECT whole{0, 0, work->Width() - 1, work->Height() - 1};
    // Unskinned: greyed only when disabled with dgGrayed, and never blended.
    if (!skinned) {
        if (!enabled && Has(in.DisabledGlyphKind, dgGrayed)) DesaturateExceptColor(*work, key);
        CopyKeyedOpaque(target, *work, x, y, key);
        return;
    }
    if (enabled) {
        // Hot or focused buttons show their image in full.
        const bool resting = in.State == 0;
        if (resting && in.Grayed) DesaturateExceptColor(*work, key);
        // At rest with Blend 1 or more the image is drawn at Blend / 100 opacity, e.g. 40 gives
        // 0.4.
        if (!resting || in.Blend < 1)
            CopyKeyedOpaque(target, *work, x, y, key);
        else
            BlendKeyedRect(target, x, y, *work, whole, std::clamp(in.Blend, 0, 100) / 100.0, key);
        return;
    }
    // Disabled: greyed with dgGrayed, half blended with dgBlended; both may apply together.
    if (Has(in.DisabledGlyphKind, dgGrayed)) DesaturateExceptColor(*work, key);
    if (Has(in.DisabledGlyphKind, dgBlended))
        BlendKeyedRect(target, x, y, *work, whole, 0.5, key);
    else
        CopyKeyedOpaque(target, *work, x, y, key);
}

void DrawListGlyph(const TsButtonGlyphInputs& in, bool enabled, bool skinned, TColor grey, TBitmap& target) {
    // Any list that is not a TsAlphaImageList takes the keyed path.
    if (dynamic_cast<TsAlphaImageList*>(in.Images) == nullptr) {
        DrawPlainListGlyph(in, enabled, skinned, target);
        return;
    }
    // E.g. disabled with dgBlended and Blend 30 at rest gives 50; pressed and enabled gives 0.
    int blend = std::max(in.State == 0 ? in.Blend : 0,
                         !enabled && Has(in.DisabledGlyphKind, dgBlended) ? kDisabledGlyphBlend : 0);
    SIZE size{};
    DrawImageListGlyph(*in.Images, target, in.GlyphRect.left, in.GlyphRect.top, in.ImageIndex,
                       in.State + (in.Down ? 1 : 0), in.FrameCount, in.Reflected, blend, grey, size);
}

// E.g. 48 x 16 gives 3 frames; 40 x 16 (no even split), 10 x 16 (narrower than high) or height 0
// give 1.
int FramesOf(const TCustomImageList& list) {
    const int w = list.Width(), h = list.Height();
    return h > 0 && w >= h && w % h == 0 ? w / h : 1;
}

// This order matches TsDefaultGlyph only when every resource is found, because a missing one is
// skipped.
constexpr const char* kDefaultGlyphNames[] = {"SF", "SR", "SD", "SE", "SC"};

std::unique_ptr<TsAlphaImageList> MakeDefaultButtonGlyphs() {
    auto list = std::make_unique<TsAlphaImageList>(nullptr, 48, 16);
    // Items are added between BeginItemsUpdate and EndItemsUpdate, and GenerateStdList runs after
    // that.
    list->BeginItemsUpdate();
    for (const char* name : kDefaultGlyphNames) {
        std::optional<std::string> png = ReadEmbeddedResource(std::string_view(name));
        if (!png) continue;
        TsImgListItem* item = list->Items().Add();
        item->ImageFormat = ifPNG;
        item->PixelFormat = pf32bit;
        item->ImgData().WriteBuffer(png->data(), static_cast<std::int64_t>(png->size()));
        // Rewound so the PNG data is read from its start.
        item->ImgData().SetPosition(0);
    }
    list->EndItemsUpdate(false);
    list->GenerateStdList();
    return list;
}

}  // namespace

TsAlphaImageList& DefaultButtonGlyphs() {
    // Function-local static: built on the first call, with initialisation done once even across
    // threads, and kept until the program ends.
    static const std::unique_ptr<TsAlphaImageList> glyphs = MakeDefaultButtonGlyphs();
    return *glyphs;
}

TsGlyphMode::TsGlyphMode(TsCustomComboEdit* owner) : owner_(owner) {}

bool TsGlyphMode::ButtonUsable() const {
    if (Button == nullptr || owner_ == nullptr) return false;
    return (owner_->ComponentState() & (csLoading | csDestroying)) == 0;
}

// The free notification moves from the old list to the new one, so the owner hears when the list
// it uses is freed.
void TsGlyphMode::SetImages(TCustomImageList* value) {
    if (images_ == value) return;
    if (images_ != nullptr && owner_ != nullptr) images_->RemoveFreeNotification(owner_);
    images_ = value;
    if (images_ != nullptr && owner_ != nullptr) images_->FreeNotification(owner_);
    // Called on every change; it does nothing while the button is unusable.
    Changed();
}

void TsGlyphMode::SetImageIndex(int value) {
    if (imageIndex_ == value) return;
    imageIndex_ = value;
    Changed();
}

void TsGlyphMode::SetImageIndexHot(int value) {
    if (imageIndexHot_ == value) return;
    imageIndexHot_ = value;
    Changed();
}

void TsGlyphMode::SetImageIndexPressed(int value) {
    if (imageIndexPressed_ == value) return;
    imageIndexPressed_ = value;
    Changed();
}

int TsGlyphMode::Blend() const {
    return ButtonUsable() ? Button->Blend() : 0;
}
void TsGlyphMode::SetBlend(int value) {
    if (ButtonUsable()) Button->SetBlend(value);
}

bool TsGlyphMode::Grayed() const {
    return ButtonUsable() && Button->Grayed();
}
void TsGlyphMode::SetGrayed(bool value) {
    if (!ButtonUsable()) return;
    Button->SetGrayed(value);
}

// Unlike Blend and Grayed, the hint is read from the button even while the owner loads or is
// destroyed.
std::string TsGlyphMode::Hint() const {
    if (Button != nullptr) return Button->Hint();
    return owner_ != nullptr ? owner_->Hint() : std::string();
}
void TsGlyphMode::SetHint(const std::string& value) {
    if (Button != nullptr) Button->SetHint(value);
}

bool TsGlyphMode::HasOwnImage() const {
    return GlyphListHolds(images_, imageIndex_);
}

TCustomImageList& TsGlyphMode::SizeSource() const {
    if (HasOwnImage()) return *images_;
    return DefaultButtonGlyphs();
}

int TsGlyphMode::FrameCount() const {
    return FramesOf(SizeSource());
}
int TsGlyphMode::GlyphWidth() const {
    // E.g. a 48-wide default list with 3 frames gives 16.
    return SizeSource().Width() / FrameCount();
}
int TsGlyphMode::GlyphHeight() const {
    return SizeSource().Height();
}

void TsGlyphMode::Changed() {
    if (owner_ == nullptr || !ButtonUsable()) return;
    // Two pixels wider than one frame, e.g. 16 gives 18.
    Button->SetWidth(GlyphWidth() + 2);
    Button->SetNumGlyphs(FrameCount());
    // Marks the cached background stale so the next paint rebuilds it with the new glyph.
    Button->SkinData().BackgroundDirty = true;
    Button->Invalidate();
}

TColor GlyphGreyColor(const TsButtonGlyphInputs& inputs, bool enabled, const TsCommonData& data) {
    bool grey = (inputs.State == 0 && inputs.Grayed) || (!enabled && Has(inputs.DisabledGlyphKind, dgGrayed));
    if (!grey) return clNone;
    // Skinned: the skin section's colour; otherwise the button face colour resolved to RGB.
    if (const TsGeneralData* section = data.Section(); section != nullptr && data.IsSkinned())
        return static_cast<TColor>(section->Color);
    return static_cast<TColor>(ColorToRGB(clBtnFace));
}

void DrawButtonGlyph(TControl& control, TCanvas* canvas) {
    auto* source = dynamic_cast<IsButtonGlyphSource*>(&control);
    if (source == nullptr) return;
    const TsButtonGlyphInputs in = source->ButtonGlyphInputs();
    TsCommonData& data = source->ButtonSkinData();
    const bool enabled = control.Enabled();
    const TColor grey = GlyphGreyColor(in, enabled, data);
    const bool hasGlyph = in.Glyph != nullptr && !in.Glyph->Empty();
    // A glyph takes precedence; the image list is used only when there is no glyph and its index
    // is in range.
    const bool hasImage = in.Images != nullptr && in.ImageIndex >= 0 && in.ImageIndex < in.Images->Count();
    if (!hasGlyph && !hasImage) return;

    // The cache is drawn into directly; another canvas through a copy of the control's area.
    const bool intoCache = canvas == nullptr;
    std::unique_ptr<TBitmap> work;
    TBitmap* target = data.CacheBitmap.get();
    if (!intoCache) {
        // The canvas is assumed to have the control's origin at 0,0, since the area is copied out
        // and back at that offset.
        work = NewPf32Bitmap(control.Width(), control.Height());
        BitBlt(work->Canvas().Handle(), 0, 0, control.Width(), control.Height(), canvas->Handle(), 0, 0, SRCCOPY);
        target = work.get();
    }
    // Nothing is drawn without a cache bitmap, or when the target is empty.
    if (target == nullptr || target->Empty()) return;
    if (hasGlyph)
        DrawGlyphBitmap(in, enabled, grey, intoCache, *target);
    else
        DrawListGlyph(in, enabled, intoCache, grey, *target);
    if (!intoCache)
        BitBlt(canvas->Handle(), 0, 0, control.Width(), control.Height(), work->Canvas().Handle(), 0, 0, SRCCOPY);
}

}  // namespace parch
