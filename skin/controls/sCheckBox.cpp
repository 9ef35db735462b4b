/*
 * Draws a skinned check box into a cache bitmap and handles its press, toggle and fading itself;
 * without a skin it falls back on the platform check box. PrepareCache fills the cache with the
 * parent's backdrop and the face, then the caption, then the glyph. The glyph comes from the image
 * list when both indices are set, else from the user bitmap of the present state, else from the
 * skin's check mask. PaintCached copies the cache to the window. Press and ReleaseAndToggle share
 * pressed_ and the mouse capture between mouse and space-bar input. WndProc answers skin commands
 * first, then routes each message to the focus and hover handler, the skinned handler or the
 * unskinned handler.
 */
#include "skin/controls/sCheckBox.h"

#include <algorithm>
#include <cstdint>

#include "framework/Application.h"
#include "framework/PropertyText.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Fonts.h"
#include "platform/win/ButtonClass.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "skin/controls/sRedrawOff.h"
#include "skin/engine/acAlphaImageList.h"
#include "skin/engine/acRectMath.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sColorTransforms.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sScopedPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

namespace {

constexpr int kCheckBoxKind = 32;
// Glyph size used when no image list, user bitmap or skin mask supplies one.
constexpr SIZE kDefaultGlyphSize{16, 16};
// Spacings from a form or skin are kept where the arithmetic on them cannot overflow, and an
// auto-sized box never grows past what a window can be.
constexpr int kMaxSpacing = 4096;
constexpr int kMaxAutoExtent = 32767;

// Slots in the skin manager's CheckGlyph table; these are table positions, not check states.
enum SkinCheckGlyph { kBoxChecked = 0, kBoxUnchecked = 1, kBoxGrayed = 2 };

POINT PointOfMouseMessage(LPARAM lParam) {
    // Coordinates are signed 16-bit, so a release left of or above the box under capture reads
    // negative: LOWORD 0xFFFF gives -1.
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

const TsMaskData* ValidMask(TsSkinManager* manager, int index) {
    // A missing manager or an index outside the mask table gives null, which callers treat as no
    // skin glyph.
    if (manager == nullptr || !IsValidMaskIndex(manager->Tables(), index)) return nullptr;
    return &manager->Tables().Masks[static_cast<size_t>(index)];
}

// The size of one state frame of a skin glyph; 0 x 0 for a glyph without frames or bands.
// A skin's mask may name any source rectangle: its frames are taken no larger than a box can be.
SIZE SkinGlyphFrameSize(const TsMaskData& mask) {
    // A mask with its own picture is cut into a 3-by-2 grid, so a 48 x 32 picture gives 16 x 16
    // frames.
    if (mask.Picture != nullptr) return SIZE{mask.Picture->Width() / 3, mask.Picture->Height() / 2};
    return SIZE{std::clamp(MaskFrameWidth(mask), 0, kMaxAutoExtent),
                std::clamp(MaskStateHeight(mask), 0, kMaxAutoExtent)};
}

// The width of one frame of a strip whose frames are square (the whole strip when its width is
// not a multiple of its height).
SIZE StripFrameSize(int width, int height) {
    int frames = GlyphFrameCount(width, height);
    if (frames <= 0) return SIZE{0, 0};
    return SIZE{width / frames, height};
}

}  // namespace

// Frames are square and side by side: 48 x 16 gives 3, 50 x 16 gives 1 because the width is not a
// multiple, and any non-positive side gives 0.
int GlyphFrameCount(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    if (width % height != 0) return 1;
    return width / height;
}

TsCheckBox::TsCheckBox(TComponent* owner)
    : TsSkinnedControl(owner, kCheckBoxKind, false),
      glyphChecked_(std::make_unique<TBitmap>()),
      glyphUnChecked_(std::make_unique<TBitmap>()) {
    SetAutoSize(true);
    AfterConstruction();
}

TsCheckBox::~TsCheckBox() {
    StopControlFade(fadeTimer_);
}

bool TsCheckBox::Loading() const {
    return (ComponentState() & csLoading) != 0;
}
bool TsCheckBox::Designing() const {
    return (ComponentState() & csDesigning) != 0;
}

bool TsCheckBox::Skinned() const {
    TsSkinManager* manager = SkinData().GetSkinManager();
    // Skinned only when the skin data is skinned and its manager has an active skin; with no
    // manager it is false.
    return SkinData().IsSkinned() && manager != nullptr && manager->SkinData().SkinActive;
}

void TsCheckBox::Loaded() {
    TsSkinnedControl::Loaded();
    // Size is computed after loading, since CanAutoSize refuses while loading.
    AdjustSize();
}

void TsCheckBox::SetChecked(bool value) {
    // Changes arriving while loading are dropped, not applied later.
    if (Loading()) return;
    // Marked dirty only on a real change; the repaint below also follows a background that was
    // already dirty.
    if (value != Checked()) SkinData().BackgroundDirty = true;
    TsSkinnedControl::SetChecked(value);
    if (SkinData().BackgroundDirty) Repaint();
}

TAlignment TsCheckBox::GetControlsAlignment() const {
    if (!UseRightToLeftAlignment()) return Alignment();
    // Right-to-left swaps left and right; taCenter becomes taLeftJustify.
    return Alignment() == taLeftJustify ? taRightJustify : taLeftJustify;
}

void TsCheckBox::ActionChange(TBasicAction* sender, bool checkDefaults) {
    // Dirtied before the base applies the action, so the repaint afterwards rebuilds the face.
    SkinData().BackgroundDirty = true;
    TsSkinnedControl::ActionChange(sender, checkDefaults);
    Repaint();
}

void TsCheckBox::Notification(TComponent* component, TOperation operation) {
    TsSkinnedControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == images_) images_ = nullptr;
}

// ----- properties -----

void TsCheckBox::AdjustIfAutoSize() {
    if (AutoSize()) AdjustSize();
}

void TsCheckBox::SetMargin(int value) {
    // Clamped so the sums in layout and auto-size stay far from overflow: 10000 is stored as 4096.
    // The clamped value is compared, so repeating an out-of-range value changes nothing.
    value = std::clamp(value, -kMaxSpacing, kMaxSpacing);
    if (value == margin_) return;
    margin_ = value;
    AdjustIfAutoSize();
    Invalidate();
}

void TsCheckBox::SetTextIndent(int value) {
    value = std::clamp(value, -kMaxSpacing, kMaxSpacing);
    if (value == textIndent_) return;
    textIndent_ = value;
    AdjustIfAutoSize();
    Invalidate();
}

void TsCheckBox::SetShowFocus(bool value) {
    // No comparison here, so every call repaints.
    showFocus_ = value;
    Invalidate();
}

void TsCheckBox::SetDisabledKind(TsDisabledKind value) {
    if (value == disabledKind_) return;
    disabledKind_ = value;
    SkinData().Invalidate();
}

void TsCheckBox::SetImages(TCustomImageList* value) {
    if (value == images_) return;
    // Free notification moves to the new list so that Notification clears images_ when that list
    // is freed.
    if (images_ != nullptr) images_->RemoveFreeNotification(this);
    images_ = value;
    if (images_ != nullptr) images_->FreeNotification(this);
    AdjustIfAutoSize();
    SkinData().Invalidate();
}

void TsCheckBox::SetGlyphChecked(TBitmap* value) {
    // The checked glyph can change the glyph size, so auto-size runs before the cache is
    // invalidated.
    glyphChecked_->Assign(value);
    AdjustIfAutoSize();
    SkinData().Invalidate();
}

void TsCheckBox::SetGlyphUnChecked(TBitmap* value) {
    glyphUnChecked_->Assign(value);
    AdjustIfAutoSize();
    Invalidate();
}

void TsCheckBox::SetImgChecked(int value) {
    if (value == imgChecked_) return;
    imgChecked_ = value;
    AdjustIfAutoSize();
    // Only the present state's image is shown, so changing the other state's index rebuilds
    // nothing.
    if (Checked()) SkinData().Invalidate();
}

void TsCheckBox::SetImgUnchecked(int value) {
    if (value == imgUnchecked_) return;
    imgUnchecked_ = value;
    AdjustIfAutoSize();
    if (!Checked()) SkinData().Invalidate();
}

void TsCheckBox::SetWordWrap(bool value) {
    if (value == wordWrap_) return;
    wordWrap_ = value;
    AdjustIfAutoSize();
    Invalidate();
}

void TsCheckBox::SetPropertyText(const std::string& name, const std::string& value) {
    // Names compare without case. Each known name converts its text and goes through its setter,
    // so clamping and repaints apply as for code; other names go to the base.
    if (SameText(name, "Margin")) return SetMargin(PropertyInt(name, value));
    if (SameText(name, "TextIndent")) return SetTextIndent(PropertyInt(name, value));
    if (SameText(name, "ShowFocus")) return SetShowFocus(PropertyBool(name, value));
    if (SameText(name, "ReadOnly")) return SetReadOnly(PropertyBool(name, value));
    if (SameText(name, "ImgChecked")) return SetImgChecked(PropertyInt(name, value));
    if (SameText(name, "ImgUnchecked")) return SetImgUnchecked(PropertyInt(name, value));
    if (SameText(name, "WordWrap")) return SetWordWrap(PropertyBool(name, value));
    TsSkinnedControl::SetPropertyText(name, value);
}

// ----- glyphs -----

bool TsCheckBox::UsesImageList() const {
    // Both indices must be set; with one negative, the user bitmaps or the skin glyph serve both
    // states.
    return images_ != nullptr && imgChecked_ >= 0 && imgUnchecked_ >= 0;
}

TBitmap* TsCheckBox::UserGlyph() {
    TBitmap* glyph = Checked() ? glyphChecked_.get() : glyphUnChecked_.get();
    // An empty bitmap counts as no glyph, so the next source in GlyphSize and PaintGlyph is tried.
    return glyph->Empty() ? nullptr : glyph;
}

int TsCheckBox::SkinGlyphIndex() const {
    TsSkinManager* manager = SkinData().GetSkinManager();
    if (manager == nullptr) return -1;
    // A grayed box has its own skin glyph; any other state that is not checked uses the unchecked
    // one.
    int slot = State() == cbChecked ? kBoxChecked : (State() == cbGrayed ? kBoxGrayed : kBoxUnchecked);
    return manager->ConstData().CheckGlyph[static_cast<size_t>(slot)];
}

SIZE TsCheckBox::GlyphSize() {
    // Sources are tried in the order PaintGlyph draws them: image list, user bitmap, skin mask,
    // then 16 x 16.
    if (UsesImageList()) return StripFrameSize(images_->Width(), images_->Height());
    if (TBitmap* glyph = UserGlyph()) return StripFrameSize(glyph->Width(), glyph->Height());
    if (const TsMaskData* mask = ValidMask(SkinData().GetSkinManager(), SkinGlyphIndex()))
        return SkinGlyphFrameSize(*mask);
    return kDefaultGlyphSize;
}

RECT TsCheckBox::CheckRect() {
    // Without an image list, GlyphSize is asked only when a checked bitmap is set; otherwise the
    // size is the skin's checked-glyph frame, whatever the present state.
    SIZE size = kDefaultGlyphSize;
    if (UsesImageList()) {
        size = GlyphSize();
    } else if (!glyphChecked_->Empty()) {
        size = GlyphSize();
    } else {
        TsSkinManager* manager = SkinData().GetSkinManager();
        const TsMaskData* mask =
            manager != nullptr ? ValidMask(manager, manager->ConstData().CheckGlyph[kBoxChecked]) : nullptr;
        if (mask != nullptr) size = SkinGlyphFrameSize(*mask);
    }
    // taRightJustify (after mirroring) puts the box margin_ from the left edge, any other
    // alignment margin_ from the right edge; vertically it is centred, so height 20 and a 16-pixel
    // glyph give y 2.
    int x = GetControlsAlignment() == taRightJustify ? margin_ : Width() - size.cx - margin_;
    int y = (Height() - size.cy) / 2;
    return RECT{x, y, x + size.cx, y + size.cy};
}

int TsCheckBox::CurrentFrame(int frames) const {
    if (frames <= 0) return 0;
    // Pressed uses frame 2, hot or focused uses frame 1 unless read-only, otherwise frame 0, each
    // capped at the last frame: a two-frame strip shows frame 1 when pressed.
    if (pressed_) return std::min(2, frames - 1);
    if (SkinData().IsHotOrFocused() && !GetReadOnly()) return std::min(1, frames - 1);
    return 0;
}

int TsCheckBox::LookState() const {
    return SkinData().IsHotOrFocused() && !GetReadOnly() ? 1 : 0;
}

void TsCheckBox::DrawGlyphFrame(TBitmap& strip, SIZE glyph) {
    TBitmap* cache = SkinData().CacheBitmap.get();
    // Nothing is drawn into a missing or empty cache, or for an empty frame size.
    if (cache == nullptr || cache->Empty() || glyph.cx <= 0 || glyph.cy <= 0) return;
    // The strip is made 32-bit so its alpha channel drives the blend.
    if (strip.PixelFormat() != pf32bit) strip.SetPixelFormat(pf32bit);
    int frame = CurrentFrame(GlyphFrameCount(strip.Width(), strip.Height()));
    RECT where = CheckRect();
    // The source is the chosen frame's column: a 48 x 16 strip in the hot look reads x 16..32.
    RECT from{frame * glyph.cx, 0, (frame + 1) * glyph.cx, glyph.cy};
    BlendAlphaRect(RECT{where.left, where.top, where.left + glyph.cx, where.top + glyph.cy}, from, *cache, strip,
                   EmptyBackdrop, false);
}

void TsCheckBox::PaintGlyph() {
    TBitmap& cache = *SkinData().CacheBitmap;
    if (UsesImageList()) {
        int index = Checked() ? imgChecked_ : imgUnchecked_;
        if (index < 0) return;
        SIZE glyph = GlyphSize();
        int frames = GlyphFrameCount(images_->Width(), images_->Height());
        // An image that is not a strip of frames is drawn whole, with the list's own disabled
        // drawing when the box is disabled.
        if (frames < 2) {
            RECT where = CheckRect();
            images_->Draw(cache.Canvas(), where.left, where.top, index, Enabled());
            return;
        }
        TBitmap strip;
        bool taken = false;
        // An alpha image list hands over its item through ImageListItemToBitmap, other lists
        // through GetBitmap; a failed copy draws nothing.
        if (auto* alphaList = dynamic_cast<TsAlphaImageList*>(images_))
            taken = ImageListItemToBitmap(*alphaList, index, &strip);
        else
            taken = images_->GetBitmap(index, &strip);
        if (taken) DrawGlyphFrame(strip, glyph);
        return;
    }
    if (TBitmap* glyph = UserGlyph()) {
        DrawGlyphFrame(*glyph, GlyphSize());
        return;
    }
    const TsMaskData* mask = ValidMask(SkinData().GetSkinManager(), SkinGlyphIndex());
    if (mask == nullptr) return;
    SIZE size = SkinGlyphFrameSize(*mask);
    if (size.cx <= 0 || size.cy <= 0) return;  // a glyph without frames shows nothing
    // The skin glyph has a pressed state 2 next to LookState's 0 and 1.
    int state = pressed_ ? 2 : LookState();
    RECT where = CheckRect();
    DrawMaskGlyph(cache, POINT{where.left, where.top}, state, 1, *mask, InitBackgroundSource(&cache, 0, 0));
}

// ----- painting -----

void TsCheckBox::PaintText() {
    const std::string caption = Caption();
    // With no caption there is neither text nor focus frame.
    if (caption.empty()) return;
    TBitmap& cache = *SkinData().CacheBitmap;
    TCanvas& canvas = cache.Canvas();
    const RECT glyph = CheckRect();
    const int glyphWidth = RectWidth(glyph);
    // Width left for text after the glyph, the indent, both margins and 2 spare pixels: width 100,
    // glyph 16, indent 0 and margin 2 give 78.
    const int available = Width() - glyphWidth - textIndent_ - 2 * margin_ - 2;
    const UINT lineFlag = wordWrap_ ? DT_WORDBREAK : DT_SINGLELINE;
    RECT measured{0, 0, available, 0};
    DrawText(canvas.Handle(), caption.c_str(), static_cast<int>(caption.size()), &measured, DT_CALCRECT | lineFlag);
    const int h = RectHeight(measured), w = RectWidth(measured);
    // Centred vertically, but never higher than margin_.
    RECT r{0, std::max((Height() - h) / 2, margin_), 0, 0};
    r.bottom = r.top + h;
    UINT flags = lineFlag;
    // Alignment here is the unmirrored property; the box side it implies was chosen in CheckRect
    // through GetControlsAlignment.
    if (Alignment() == taRightJustify) {
        if (UseRightToLeftAlignment()) {
            // Under right-to-left the box is at the right, so the text ends 4 pixels before glyph
            // and indent.
            r.right = Width() - margin_ - glyphWidth - textIndent_ - 4;
            r.left = r.right - w;
            if (!wordWrap_) flags |= DT_RIGHT;
        } else {
            // The text starts after the box at the left: with the numbers above, 100 - 78 - 2 + 2
            // gives 22.
            r.left = Width() - available - margin_ + 2;
            r.right = r.left + w;
        }
    } else {
        // Left-justified text starts at margin_ and may use the whole available width, because the
        // box is at the right.
        r.left = margin_;
        r.right = available + margin_;
    }
    // The whole rectangle moves up one pixel, and one pixel left as well when wrapping.
    r = RECT{r.left - (wordWrap_ ? 1 : 0), r.top - 1, r.right - (wordWrap_ ? 1 : 0), r.bottom - 1};
    if (UseRightToLeftReading()) flags |= DT_RTLREADING;
    DrawControlText(canvas, caption, Enabled(), r, flags, SkinData(), LookState() != 0);
    if (Focused() && showFocus_) {
        // The frame lies one pixel outside the text on each side, with a single-line text's bottom
        // raised by a pixel first.
        if (!wordWrap_) r.bottom -= 1;
        r.top += 1;
        r = RECT{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
        // Sides beyond the box stay one pixel outside it, so the dots walked are the box's.
        r = RECT{std::max<LONG>(r.left, -1), std::max<LONG>(r.top, -1), std::min<LONG>(r.right, Width() + 1),
                 std::min<LONG>(r.bottom, Height() + 1)};
        DrawDottedFrame(canvas, r, clBtnFace, clBlack);
    }
}

void TsCheckBox::PrepareCache() {
    TsCommonData& data = SkinData();
    data.PrepareCacheBitmap();
    TBitmap& cache = *data.CacheBitmap;
    // The cache font is set before PaintText measures and draws with it.
    cache.Canvas().Font().Assign(Font());
    // Offsets in the backdrop are the parent's: the control's place is added when painting.
    TsBackgroundSource backdrop = InitBackgroundSource(&cache, -Left(), -Top());
    if (Parent() != nullptr) {
        TsBackgroundRequest request;
        request.R = RECT{0, 0, Width(), Height()};
        cache.Canvas().Lock();
        // The canvas is locked while the parent renders into it; a zero Kind in the answer keeps
        // the backdrop set above.
        GetControlBackdrop(request, *Parent(), true);
        cache.Canvas().Unlock();
        if (request.Kind != 0) backdrop = BackdropFromQuery(request);
    }
    PaintControlFace(data, backdrop, LookState(), RECT{0, 0, cache.Width(), Height()}, POINT{Left(), Top()}, cache,
                     true);
    PaintText();
    // The glyph follows the text, so it lies on top wherever the two overlap.
    PaintGlyph();
    // The disabled look goes over everything drawn, blended against the same backdrop.
    if (!Enabled()) ApplyDisabledLook(cache, disabledKind_, Color(), backdrop, POINT{Left(), Top()});
    // Cleared so that a later change marks the face out of date again.
    data.BackgroundDirty = false;
}

void TsCheckBox::PaintCached(HDC dc) {
    TsCommonData& data = SkinData();
    // No paint while updating or while a fade is in progress.
    if (data.CheckUpdating() || (fadeTimer_ != nullptr && fadeTimer_->Enabled())) return;
    PrepareCache();
    // Partly visible means no parent, or a box reaching outside the parent's client area;
    // scResumePainting repaints such a box.
    data.PartlyVisible = Parent() == nullptr || !RectContains(Parent()->ClientRect(), BoundsRect());
    PaintControlBorder(data, 0);
    BitBlt(dc, 0, 0, Width(), Height(), data.CacheBitmap->Canvas().Handle(), 0, 0, SRCCOPY);
}

void TsCheckBox::PaintMessage(TMessage& message) {
    TsCommonData& data = SkinData();
    HDC given = reinterpret_cast<HDC>(message.WParam);
    // EndPaint is reached and the DC's state comes back also when painting throws.
    TsPaintScope paint(Handle(), given == nullptr);
    // A DC in WParam, as WM_PRINT gives, is painted on directly; otherwise the DC from BeginPaint
    // is used.
    const HDC dc = given != nullptr ? given : paint.Handle();
    message.Result = 0;
    if (data.CheckUpdating()) {
        // The paint is skipped here; a later scResumePainting clears the updating state and
        // repaints.
        data.SetUpdating(true);
        return;
    }
    if (dc == nullptr) return;
    TsWindowDCScope saved(Handle(), dc);
    PaintCached(dc);
}

bool TsCheckBox::CanAutoSize(int& width, int& height) {
    // Text extents of huge fonts reach the int limit: sums are taken in 64 bits.
    const auto extent = [](std::int64_t value) {
        return static_cast<int>(std::clamp<std::int64_t>(value, 0, kMaxAutoExtent));
    };
    if (Skinned()) {
        // Refused while loading; Loaded calls AdjustSize afterwards.
        if (Loading() || !AutoSize()) return false;
        const std::string caption = Caption();
        SIZE text = caption.empty() ? SIZE{0, 0} : GetFontTextSize(Font().Handle(), caption);
        RECT glyph = CheckRect();
        const std::int64_t margins = 2 * std::int64_t{margin_};
        // Glyph 16 x 16, margin 2, indent 0 and text 50 x 13 give width 16 + 4 + 50 + 8 = 78 and
        // height max(16, 13 + 4) + 2 = 19; with no caption only glyph and margins count.
        width = extent(RectWidth(glyph) + margins + (caption.empty() ? 0 : text.cx + std::int64_t{textIndent_} + 8));
        height = extent(std::max<std::int64_t>(RectHeight(glyph), text.cy + margins) + 2);
        return true;
    }
    if (AutoSize()) {
        SIZE text = GetFontTextSize(Font().Handle(), Caption());
        // Without a skin: the text width plus 20, and a height of at least 20.
        width = extent(text.cx + std::int64_t{20});
        height = extent(std::max<std::int64_t>(text.cy + std::int64_t{4}, 20));
        return true;
    }
    return TsSkinnedControl::CanAutoSize(width, height);
}

// ----- mouse and keys -----

void TsCheckBox::Press() {
    pressed_ = true;
    // Capture sends the release here even when it happens off the box, where WM_LBUTTONUP then
    // cancels the toggle.
    if (HandleAllocated()) SetCapture(Handle());
    // Set only for the duration of SetFocus.
    clicksDisabled_ = true;
    if (CanFocus() && !Focused()) SetFocus();
    clicksDisabled_ = false;
}

void TsCheckBox::ReleaseAndToggle(bool toggle) {
    // The mouse is given back at every release: a press that the pointer's leaving ended still
    // holds it.
    if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
    // Without a press, as after the pointer left, nothing toggles and no fade starts.
    if (!pressed_) return;
    pressed_ = false;
    SkinData().BackgroundDirty = true;
    if (toggle) Toggle();
    StartControlFade(fadeTimer_, SkinData(), true, 1, AnimatEventAllowed(aeMouseUp, animatEvents_));
}

void TsCheckBox::StopFadeIfSizeChanged() {
    TBitmap* cache = SkinData().CacheBitmap.get();
    // When the width no longer matches the cache the fade frames do not fit, so the fade stops and
    // the box repaints.
    if (fadeTimer_ != nullptr && fadeTimer_->Enabled() && cache != nullptr && cache->Width() != Width()) {
        StopControlFade(fadeTimer_);
        Repaint();
    }
}

bool TsCheckBox::HandleFocusAndHover(TMessage& message) {
    TsCommonData& data = SkinData();
    switch (message.Msg) {
        case WM_SETFOCUS:
        case CM_ENTER:
            // At design time focus messages go on untouched; a disabled box swallows them.
            if (Designing()) return false;
            if (!Enabled()) return true;
            TsSkinnedControl::WndProc(message);
            data.BackgroundDirty = true;
            // A running fade picks up the new look with its next step instead of a full repaint.
            if (fadeTimer_ != nullptr && fadeTimer_->Enabled())
                fadeTimer_->FadeStep();
            else
                Repaint();
            return true;
        case WM_KILLFOCUS:
        case CM_EXIT:
            if (Designing() || !Enabled()) return false;
            if (fadeTimer_ != nullptr) StopControlFade(fadeTimer_);
            {
                // Redraw is off while the base handles the loss, so only the invalidation
                // afterwards repaints.
                TsRedrawOff off(*this);
                TsSkinnedControl::WndProc(message);
            }
            data.HasFocus = false;
            data.MouseInside = false;
            data.Invalidate();
            return true;
        case CM_MOUSEENTER:
            if (Designing() || !Enabled()) return false;
            // Only the first enter starts a fade; returning false passes the message on.
            if (!data.MouseInside) {
                data.MouseInside = true;
                StartControlFade(fadeTimer_, data, false, 1, AnimatEventAllowed(aeMouseEnter, animatEvents_));
            }
            return false;
        case CM_MOUSELEAVE:
            if (Designing() || !Enabled()) return false;
            data.MouseInside = false;
            // Leaving ends the press, so the later release frees the capture but toggles nothing.
            pressed_ = false;
            StartControlFade(fadeTimer_, data, false, 1, AnimatEventAllowed(aeMouseLeave, animatEvents_));
            return false;
        default: return false;
    }
}

bool TsCheckBox::HandleSkinnedMessage(TMessage& message) {
    TsCommonData& data = SkinData();
    const bool acting = Enabled() && !Designing();
    switch (message.Msg) {
        case WM_ENABLE:
        // Swallowed, so the window draws neither its border nor its enabled change over the
        // skinned face.
        case WM_NCPAINT: return true;
        case WM_PAINT:
            PaintMessage(message);
            if (Designing()) return false;
            return true;
        // A nonzero result without erasing, since the cached face covers the whole box.
        case WM_ERASEBKGND: message.Result = 1; return true;
        case BM_SETCHECK:
            // An unfinished fade stops, and the message never reaches the window, so its own check
            // state stays put; scSkinRemoved sends the state again.
            if (fadeTimer_ != nullptr && fadeTimer_->Level < fadeTimer_->StepTotal) StopControlFade(fadeTimer_);
            return true;
        case WM_KEYDOWN:
            // Only space acts, and only on an enabled box outside design time; other keys go on.
            if (message.WParam != VK_SPACE || !acting) return false;
            if (!GetReadOnly()) {
                Press();
                Repaint();
                if (OnKeyDown) {
                    WORD key = VK_SPACE;
                    OnKeyDown(this, key, KeyboardShiftState());
                }
            }
            return true;
        case WM_KEYUP:
            if (message.WParam != VK_SPACE || !acting) return false;
            if (GetReadOnly()) return true;
            ReleaseAndToggle(true);
            if (OnKeyUp) {
                WORD key = VK_SPACE;
                OnKeyUp(this, key, KeyboardShiftState());
            }
            StopFadeIfSizeChanged();
            return true;
        case WM_UPDATEUISTATE: return true;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // Only in manual drag mode; read-only boxes swallow the press.
            if (!acting || DragMode() != dmManual) return false;
            if (GetReadOnly()) return true;
            Press();
            StartControlFade(fadeTimer_, data, true, 1, AnimatEventAllowed(aeMouseDown, animatEvents_));
            POINT p = PointOfMouseMessage(message.LParam);
            // A double click presses like a single click, so two quick clicks toggle twice;
            // OnDblClick is called in place of OnMouseDown.
            if (message.Msg == WM_LBUTTONDBLCLK) {
                if (OnDblClick) OnDblClick(this);
            } else if (OnMouseDown) {
                OnMouseDown(this, mbLeft, KeyboardShiftState(), p.x, p.y);
            }
            return true;
        }
        case WM_LBUTTONUP: {
            if (!acting) return false;
            if (GetReadOnly()) return true;
            // A release off the box cancels the click, as with the platform's own button.
            POINT p = PointOfMouseMessage(message.LParam);
            const bool inside = p.x >= 0 && p.y >= 0 && p.x < Width() && p.y < Height();
            ReleaseAndToggle(inside);
            if (OnMouseUp) OnMouseUp(this, mbLeft, KeyboardShiftState(), p.x, p.y);
            StopFadeIfSizeChanged();
            return true;
        }
        case WM_PRINT:
            // WM_PRINT paints regardless of the updating state, then goes on to the base.
            data.SetUpdating(false);
            PaintMessage(message);
            return false;
        case CM_ENABLEDCHANGED:
            TsSkinnedControl::WndProc(message);
            Repaint();
            return true;
        case CM_FONTCHANGED:
        case CM_TEXTCHANGED:
            AdjustIfAutoSize();
            Repaint();
            return true;
        case CM_CHANGED:
            if (Designing())
                data.Invalidate();
            else
                StartControlFade(fadeTimer_, data, true, 1, AnimatEventAllowed(aeMouseUp, animatEvents_));
            return false;
        case SkinCommandMessage:
            if (SkinCommandOf(message.WParam) == scResumePainting) {
                // Only a box whose paint was skipped or that is partly visible repaints on resume.
                if (data.PaintSuspended || data.PartlyVisible) {
                    data.SetUpdating(false);
                    if (!Designing()) Repaint();
                }
                return true;
            }
            return false;
        default: return false;
    }
}

void TsCheckBox::HandleUnskinnedMessage(TMessage& message) {
    switch (message.Msg) {
        case BM_SETCHECK:
        case BM_SETSTATE:
            // A read-only box that is pressed blocks check and highlight changes, except while the
            // window is being created.
            if (GetReadOnly() && pressed_ && (ControlState() & csCreating) == 0) return;
            break;
        case WM_LBUTTONDBLCLK:
            if (GetReadOnly()) return;
            break;
        case CN_COMMAND:
            // The window's click, by mouse or space bar, is what toggles the box.
            if (GetReadOnly() && HIWORD(message.WParam) == BN_CLICKED) return;
            break;
        case WM_KEYDOWN:
        // pressed_ follows the window's own press so that the read-only checks above know about
        // it.
        case WM_LBUTTONDOWN: pressed_ = true; break;
        case WM_KEYUP:
        case WM_LBUTTONUP: pressed_ = false; break;
        case CM_FONTCHANGED:
        case CM_TEXTCHANGED:
            // The base runs first, so the new font or text is in place before auto-size measures
            // it.
            TsSkinnedControl::WndProc(message);
            AdjustIfAutoSize();
            return;
        default: break;
    }
    TsSkinnedControl::WndProc(message);
}

void TsCheckBox::WndProc(TMessage& message) {
    TsCommonData& data = SkinData();
    if (message.Msg == SkinCommandMessage) {
        // Commands from another skin manager go on to the general handling below.
        const bool own = IsOwnManagerCommand(message, data);
        switch (SkinCommandOf(message.WParam)) {
            case scSkinLoaded:
                if (!own) break;
                StopControlFade(fadeTimer_);
                SharedControlMessageHandler(message, &data);
                return;
            case scSkinRemoved:
                if (!own) break;
                StopControlFade(fadeTimer_);
                SharedControlMessageHandler(message, &data);
                // The skinned path swallowed BM_SETCHECK, so the window is given State() before it
                // draws itself again.
                if (HandleAllocated()) SendMessage(Handle(), BM_SETCHECK, static_cast<WPARAM>(State()), 0);
                Repaint();
                return;
            case scRefreshFromSkin:
                if (!own) break;
                StopControlFade(fadeTimer_);
                SharedControlMessageHandler(message, &data);
                // A refreshed skin can bring other glyph sizes, so the size is computed again.
                AdjustSize();
                Repaint();
                return;
            case scIsSkinned: message.Result = 1; return;
            case scNextFadeFrame: StopControlFade(fadeTimer_); return;
            // The cache is rebuilt, and the message still goes through the handlers below.
            case scRebuildCache: PrepareCache(); break;
            case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return;
            default: break;
        }
    }
    const bool skinned = Skinned();
    // For a skinned box focus and hover come first; a message handled there stops.
    if (skinned && HandleFocusAndHover(message)) return;
    // A box that cannot paint gets only the base handling.
    if (!ControlCanPaint(this)) {
        TsSkinnedControl::WndProc(message);
        return;
    }
    const bool consumed = SharedControlMessageHandler(message, &data);
    if (skinned) {
        if (HandleSkinnedMessage(message)) return;
        // A skin command that the shared handler consumed ends here; other messages go to the
        // base.
        if (consumed && message.Msg == SkinCommandMessage) return;
        TsSkinnedControl::WndProc(message);
        return;
    }
    if (consumed && message.Msg == SkinCommandMessage) return;
    HandleUnskinnedMessage(message);
}

}  // namespace parch
