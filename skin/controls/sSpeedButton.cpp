/*
 * A speed button drawn in the loaded skin, whose face lives in a cached bitmap that PrepareCache
 * builds and that Paint and RepaintNow copy to the screen. Setters, mouse events and skin commands
 * mark BackgroundDirty, so the next paint rebuilds the cache. WndProc turns entering, leaving,
 * pressing and releasing into DoAnimation calls. DoAnimation either fades from the old cache to a
 * freshly built one through a timer, or just repaints. Without a skin the button draws itself with
 * plain system frames in PaintUnskinned, and a file-level pointer lets only one drop-down menu
 * open at a time.
 */
#include "skin/controls/sSpeedButton.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "framework/Actions.h"
#include "framework/Application.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Drawing.h"
#include "platform/win/Input.h"
#include "platform/win/Painting.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sColorTransforms.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sPressedControl.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/frames/sSkinMenus.h"

namespace parch {

namespace {

constexpr int kSpeedButtonKind = 92;
// The width in pixels of the drop-down arrow part at the right edge. Hit testing, caption and
// glyph layout, and the width change in SetButtonStyle all use this value.
constexpr int kArrowPart = 16;

// The button whose drop-down menu is open; one at a time.
const TsSpeedButton* SpeedMenuOpenFor = nullptr;

// True while the component is being destroyed or loaded. Repaints and animation repaints are
// skipped then.
bool SpeedGoing(const TComponent& c) {
    return (c.ComponentState() & (csDestroying | csLoading)) != 0;
}

// Returns r moved by dx and dy. Pressed faces use it to shift the caption and arrow one pixel down
// and right, and reflected glyphs use it to move up.
RECT SpeedMoved(RECT r, int dx, int dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace

// The change link repaints the button when the image list changes. ChainGlyphChange keeps the
// glyph's existing handler. FollowOpaqueness runs here and again in Loaded, after the stored
// properties are read.
TsSpeedButton::TsSpeedButton(TComponent* owner)
    : TsSkinnedControl(owner, kSpeedButtonKind, true), imageChangeLink_(std::make_unique<TChangeLink>()) {
    imageChangeLink_->OnChange = [this](TObject*) { ImagesChanged(); };
    ChainGlyphChange();
    AfterConstruction();
    FollowOpaqueness();
}

// Stops and frees the animation timer first. The destructor then drops the pressed-control record
// and clears the open-menu pointer if it names this button, so another button's menu can open
// later.
TsSpeedButton::~TsSpeedButton() {
    StopAnimation();
    ReleasePressedControl(this);
    if (SpeedMenuOpenFor == this) SpeedMenuOpenFor = nullptr;
}

void TsSpeedButton::Loaded() {
    TsSkinnedControl::Loaded();
    FollowOpaqueness();
    // A valid image-list entry wins. The glyph bitmap is emptied because GlyphWidth and
    // GlyphHeight prefer a non-empty glyph over the list.
    if (images_ != nullptr && imageIndex_ >= 0 && imageIndex_ < images_->Count()) Glyph().SetSize(0, 0);
}

// Clears the pointers to a removed image list or drop-down menu. After that, layout and MouseDown
// see nullptr instead of a destroyed object.
void TsSpeedButton::Notification(TComponent* component, TOperation operation) {
    TsSkinnedControl::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    // The list is being destroyed (its own part already gone): it has let go of the link itself.
    if (component == images_) images_ = nullptr;
    if (component == dropdownMenu_) dropdownMenu_ = nullptr;
}

void TsSpeedButton::ActionChange(TBasicAction* sender, bool checkDefaults) {
    TsSkinnedControl::ActionChange(sender, checkDefaults);
    // A custom action supplies its list's images and its image index. When both are set, the glyph
    // bitmap is cleared so the list picture is the one drawn.
    if (auto* action = dynamic_cast<TCustomAction*>(sender)) {
        if (action->ActionList() != nullptr) SetImages(action->ActionList()->Images());
        SetImageIndex(action->ImageIndex());
        if (images_ != nullptr && imageIndex_ >= 0) Glyph().SetSize(0, 0);
    }
    SkinData().BackgroundDirty = true;
    if (!SpeedGoing(*this)) Repaint();
}

// Switching to drop-down widens the button by 16 pixels, and switching away from drop-down narrows
// it by 16. For example, a 40-pixel button becomes 56 and then back to 40. While loading, the
// width is left as it was read.
void TsSpeedButton::SetButtonStyle(TToolButtonStyle value) {
    if (buttonStyle_ == value) return;
    bool wasDropDown = buttonStyle_ == TToolButtonStyle::tbsDropDown;
    buttonStyle_ = value;
    if ((ComponentState() & csLoading) == 0) {
        if (value == TToolButtonStyle::tbsDropDown)
            SetWidth(Width() + kArrowPart);
        else if (wasDropDown)
            SetWidth(Width() - kArrowPart);
    }
    SkinData().BackgroundDirty = true;
    RepaintNow();
}

// The free notification moves from the old menu to the new one, so Notification can clear the
// pointer when the menu is destroyed.
void TsSpeedButton::SetDropdownMenu(TPopupMenu* value) {
    if (dropdownMenu_ == value) return;
    if (dropdownMenu_ != nullptr) dropdownMenu_->RemoveFreeNotification(this);
    dropdownMenu_ = value;
    if (dropdownMenu_ != nullptr) dropdownMenu_->FreeNotification(this);
}

// Change registration and free notification are moved from the old list to the new one.
// LookChanged then marks the cache dirty and repaints when allowed.
void TsSpeedButton::SetImages(TCustomImageList* value) {
    if (images_ == value) return;
    if (images_ != nullptr) {
        images_->UnRegisterChanges(imageChangeLink_.get());
        images_->RemoveFreeNotification(this);
    }
    images_ = value;
    if (images_ != nullptr) {
        images_->RegisterChanges(imageChangeLink_.get());
        images_->FreeNotification(this);
    }
    LookChanged(false);
}

// An unskinned button takes an ordinary Repaint. A skinned one rebuilds its cache and copies it to
// the parent at once.
void TsSpeedButton::ImagesChanged() {
    if (!SkinData().IsSkinned()) {
        Repaint();
        return;
    }
    SkinData().BackgroundDirty = true;
    RepaintNow();
}

// Only ever adds csOpaque here. The flag is taken away in WndProc when the skin is removed.
void TsSpeedButton::FollowOpaqueness() {
    // Skinned, the button paints every pixel of its face from its cache.
    if (SkinData().IsSkinned()) SetControlStyle(ControlStyle() | csOpaque);
}

// Draws into the canvas the visible windowless siblings that come after this button in the
// parent's list and whose top-left or bottom-right corner lies inside the button, edges included.
// Each one gets a WM_PAINT with the viewport origin moved by its offset from the button. For
// example, a button at (10,10) and a sibling at (20,15) give an origin of (10,5). The clip is
// limited to the sibling's own size.
void TsSpeedButton::PaintOverlappingSiblings(TCanvas& canvas) {
    TWinControl* parent = Parent();
    if (parent == nullptr) return;
    const RECT own = BoundsRect();
    auto inside = [&own](LONG x, LONG y) { return x >= own.left && x <= own.right && y >= own.top && y <= own.bottom; };
    HDC dc = canvas.Handle();
    bool above = false;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* sibling = parent->Controls(i);
        if (sibling == this) {
            above = true;
            continue;
        }
        // Only windowless controls above the button share its pixels; windows paint themselves.
        if (!above || !sibling->Visible() || dynamic_cast<TWinControl*>(sibling) != nullptr) continue;
        const RECT b = sibling->BoundsRect();
        if (!inside(b.left, b.top) && !inside(b.right, b.bottom)) continue;
        canvas.Lock();
        // SaveDC and RestoreDC undo the origin and clip, so each sibling starts from the button's
        // coordinates. csPaintCopy is set only while the sibling paints.
        const int saved = SaveDC(dc);
        sibling->SetControlState(sibling->ControlState() | csPaintCopy);
        OffsetViewportOrgEx(dc, b.left - own.left, b.top - own.top, nullptr);
        IntersectClipRect(dc, 0, 0, sibling->Width(), sibling->Height());
        sibling->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        sibling->SetControlState(sibling->ControlState() & ~csPaintCopy);
        RestoreDC(dc, saved);
        canvas.Unlock();
    }
}

void TsSpeedButton::SetImageIndex(int value) {
    if (imageIndex_ == value) return;
    imageIndex_ = value;
    LookChanged(false);
}

void TsSpeedButton::SetBlend(int value) {
    // Clamped to 0..100 before the comparison. For example, 150 becomes 100 and changes nothing
    // when blend_ is already 100.
    value = std::clamp(value, 0, 100);
    if (blend_ == value) return;
    blend_ = value;
    LookChanged(false);
}

void TsSpeedButton::SetGrayed(bool value) {
    if (grayed_ == value) return;
    grayed_ = value;
    LookChanged(false);
}

void TsSpeedButton::SetReflected(bool value) {
    if (reflected_ == value) return;
    reflected_ = value;
    SkinData().BackgroundDirty = true;
    RepaintNow();
}

// Always marks the cache dirty. Painting is skipped for a hidden button at run time, and while
// UpdateLevel is above zero unless repaintWhileUpdating is set.
void TsSpeedButton::LookChanged(bool repaintWhileUpdating) {
    TsCommonData& data = SkinData();
    data.BackgroundDirty = true;
    if (!Visible() && (ComponentState() & csDesigning) == 0) return;
    if (!repaintWhileUpdating && data.UpdateLevel > 0) return;
    RepaintNow();
}

// Wraps the glyph's current OnChange so that handler still runs first. The skin data is then
// invalidated, except while loading or destroying.
void TsSpeedButton::ChainGlyphChange() {
    std::function<void()> previous = Glyph().OnChange;
    Glyph().OnChange = [this, previous] {
        if (previous) previous();
        if ((ComponentState() & (csLoading | csDestroying)) == 0) SkinData().Invalidate();
    };
}

void TsSpeedButton::Invalidate() {
    // If the layout differs from the one the cache was built with, the cache is marked dirty
    // before the base invalidates.
    if (Layout() != builtLayout_) SkinData().BackgroundDirty = true;
    TsSkinnedControl::Invalidate();
}

bool TsSpeedButton::Separating() const {
    return buttonStyle_ == TToolButtonStyle::tbsSeparator || buttonStyle_ == TToolButtonStyle::tbsDivider;
}

// Returns the face state index: 2 for down or exclusive, 1 for hot or focused, 0 otherwise. State
// 2 also shifts caption and glyph one pixel.
int TsSpeedButton::CurrentState() {
    if (state_ == bsDown || state_ == bsExclusive) return 2;
    return SkinData().IsHotOrFocused() ? 1 : 0;
}

int TsSpeedButton::ArrowWidth() const {
    return buttonStyle_ == TToolButtonStyle::tbsDropDown ? kArrowPart : 0;
}
int TsSpeedButton::MarginOffset() const {
    // A negative margin means none. Otherwise three pixels are added, so a margin of 4 gives an
    // offset of 7.
    return Margin() < 0 ? 0 : Margin() + 3;
}

// Returns the width of one frame. For example, a 64-pixel glyph strip with NumGlyphs 4 gives 16,
// and a NumGlyphs of 0 or less counts as 1. The image list is used only for an index inside its
// range.
int TsSpeedButton::GlyphWidth() {
    int frames = std::max(NumGlyphs(), 1);
    if (!Glyph().Empty()) return Glyph().Width() / frames;
    if (images_ != nullptr && imageIndex_ >= 0 && imageIndex_ < images_->Count()) return images_->Width() / frames;
    return 0;
}

int TsSpeedButton::GlyphHeight() {
    if (!Glyph().Empty()) return Glyph().Height();
    if (images_ != nullptr && imageIndex_ >= 0 && imageIndex_ < images_->Count()) return images_->Height();
    return 0;
}

// Measures the caption with word wrap inside the room left over. That room is the width less both
// margins (a negative margin counts as 0), less the arrow part, and for side layouts less the
// glyph and spacing. For example, width 100, margin 2, drop-down, 16-pixel glyph on the left and
// spacing 4 leave 100-4-16-20 = 60. A hidden or empty caption, or no room, gives {0,0}.
SIZE TsSpeedButton::MeasureCaption() {
    std::string caption = Text();
    int limit = 0;
    if (ShowCaption() && !caption.empty()) {
        limit = Width() - 2 * std::max(Margin(), 0) - ArrowWidth();
        if ((Layout() == blGlyphLeft || Layout() == blGlyphRight) && GlyphWidth() > 0)
            limit -= GlyphWidth() + Spacing();
    }
    if (limit <= 0) return SIZE{0, 0};
    TsCommonData& data = SkinData();
    // The cache bitmap is made ready here so its canvas can measure with the button font even
    // before the first paint.
    data.PrepareCacheBitmap();
    TCanvas& canvas = data.CacheBitmap->Canvas();
    canvas.Font().Assign(Font());
    RECT r{0, 0, limit, 0};
    DrawText(canvas.Handle(), caption.c_str(), static_cast<int>(caption.size()), &r,
             DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    return SIZE{std::min(RectWidth(r), limit), RectHeight(r)};
}

// d is half the free width after arrow, glyph, spacing and text, less the margin offset, and the
// alignment places the text at 0, d or 2d. Example for blGlyphLeft, centred, with w=100, no arrow,
// gw=16, sp=4, tw=40, mo=0: d=20, so left=16+20+4=40 and right=100-20=80.
RECT TsSpeedButton::CaptionRect() {
    const SIZE t = MeasureCaption();
    const int tw = t.cx, th = t.cy, gw = GlyphWidth(), gh = GlyphHeight(), w = Width(), h = Height();
    const int aw = ArrowWidth(), mo = MarginOffset();
    const int sp = gw > 0 && tw > 0 ? Spacing() : 0;
    const int spacingIfGlyph = gw > 0 ? Spacing() : 0;
    RECT r{};
    switch (Layout()) {
        case blGlyphLeft: {
            int d = (w - aw - gw - sp - tw) / 2 - mo;
            r.top = (h - th) / 2;
            r.bottom = h - r.top;
            if (Alignment() == taLeftJustify) {
                r.left = gw + mo + spacingIfGlyph;
                r.right = w - aw - mo - 2 * d;
            } else if (Alignment() == taRightJustify) {
                r.left = mo + 2 * d + gw + spacingIfGlyph;
                r.right = w - aw - mo;
            } else {
                r.left = gw + mo + d + spacingIfGlyph;
                r.right = w - aw - mo - d;
            }
            break;
        }
        case blGlyphRight: {
            int d = (w - aw - gw - sp - tw) / 2 - mo;
            r.top = (h - th) / 2;
            r.bottom = h - r.top;
            r.left = Alignment() == taLeftJustify ? mo : Alignment() == taRightJustify ? mo + 2 * d : mo + d;
            r.right = r.left + tw;
            break;
        }
        case blGlyphTop: {
            int e = (h - gh - sp - th) / 2 - mo;
            r.left = (w - tw - aw) / 2;
            r.right = w - r.left - aw;
            r.top = gh + mo + e + sp;
            r.bottom = h - e - mo;
            break;
        }
        case blGlyphBottom: {
            int e = (h - gh - sp - th) / 2 - mo;
            r.left = (w - tw - aw) / 2;
            r.right = w - (w - tw - aw) / 2 - aw;
            r.top = mo + e;
            r.bottom = h - e - mo - gh - sp;
            break;
        }
    }
    // The rectangle is widened by TextOffset with one pixel on the left and two on the right. A
    // pressed face then moves it by (1,1).
    r = RECT{r.left + TextOffset() - 1, r.top, r.right + TextOffset() + 2, r.bottom};
    return CurrentState() == 2 ? SpeedMoved(r, 1, 1) : r;
}

// f and v are half the free horizontal and vertical room less the margin offset. For blGlyphTop
// with w=40, no arrow and gw=16, x is (40-16)/2+1 = 13.
RECT TsSpeedButton::GlyphRect() {
    const SIZE t = MeasureCaption();
    const int tw = t.cx, th = t.cy, gw = GlyphWidth(), gh = GlyphHeight(), w = Width(), h = Height();
    const int aw = ArrowWidth(), mo = MarginOffset();
    // Unlike CaptionRect, spacing here depends on ShowCaption and non-empty text rather than on a
    // measured width above zero.
    const int sp = ShowCaption() && gw > 0 && !Text().empty() ? Spacing() : 0;
    const int f = (w - aw - gw - sp - tw) / 2 - mo;
    const int v = (h - gh - sp - th) / 2 - mo;
    POINT p{0, 0};
    switch (Layout()) {
        case blGlyphLeft:
            p.x = Alignment() == taLeftJustify ? mo : Alignment() == taRightJustify ? mo + 2 * f : mo + f;
            p.y = (h - gh) / 2;
            break;
        case blGlyphRight:
            p.y = (h - gh) / 2;
            // With left alignment the glyph follows the caption rectangle plus Spacing, so
            // CaptionRect is computed inside this layout.
            p.x = Alignment() == taLeftJustify    ? CaptionRect().right + Spacing()
                  : Alignment() == taRightJustify ? w - aw - gw - mo
                                                : (w + sp + tw - aw - gw) / 2;
            break;
        case blGlyphTop: p = POINT{(w - aw - gw) / 2 + 1, v + mo}; break;
        case blGlyphBottom: p = POINT{(w - aw - gw) / 2 + 1, h - mo - v - gh}; break;
    }
    if (CurrentState() == 2) p = POINT{p.x + 1, p.y + 1};
    RECT r{p.x, p.y, p.x + gw, p.y + gh};
    // A reflected glyph is lifted by a sixth of its height, for example 3 pixels for an 18-pixel
    // glyph.
    return Reflected() ? SpeedMoved(r, 0, -(gh / 6)) : r;
}

// Collects everything the shared glyph painter needs, with the frame count raised to at least 1 as
// in GlyphWidth.
TsButtonGlyphInputs TsSpeedButton::ButtonGlyphInputs() {
    TsButtonGlyphInputs in;
    in.Images = images_;
    in.Glyph = &Glyph();
    in.ImageIndex = imageIndex_;
    in.GlyphRect = GlyphRect();
    in.FrameCount = std::max(NumGlyphs(), 1);
    in.Blend = blend_;
    in.Down = Down();
    in.Grayed = Grayed();
    in.State = CurrentState();
    in.DisabledGlyphKind = disabledGlyphKind_;
    in.Reflected = Reflected();
    return in;
}

// Draws onto the given canvas, or onto the cache when none is given. DT_SINGLELINE is removed and
// DT_WORDBREAK added so the text wraps as MeasureCaption measured it. Whether state is non-zero is
// passed on to the text painter.
void TsSpeedButton::DrawCaption(int state, TCanvas* onCanvas) {
    if (!ShowCaption()) return;
    TCanvas& canvas = onCanvas != nullptr ? *onCanvas : SkinData().CacheBitmap->Canvas();
    canvas.Font().Assign(Font());
    canvas.Brush().SetStyle(bsClear);
    UINT flags =
        (TextAlignFlags(*this, TextAlignment()) | DT_WORDBREAK | DT_EXPANDTABS) & ~static_cast<UINT>(DT_SINGLELINE);
    DrawControlText(canvas, Text(), Enabled(), CaptionRect(), flags, SkinData(), state != 0);
}

// The arrow state is 2 while dropped down or pressed, 1 when hot, and 0 otherwise. Hue and
// saturation are zeroed only for this face and then restored. The arrow colour comes from the font
// section's hot or normal colour. faceState is set to this state, so the main face is drawn in the
// same state, for example pressed while the menu is open.
void TsSpeedButton::PaintArrowPart(const TsBackgroundSource& backdrop, int& faceState) {
    TsCommonData& data = SkinData();
    TBitmap& cache = *data.CacheBitmap;
    const int w = Width(), h = Height();
    int a = droppedDown_ || Down() || state_ == bsDown ? 2 : (data.IsHotOrFocused() ? 1 : 0);
    // The arrow part keeps the skin's own hue.
    int hue = data.HUEOffset, saturation = data.Saturation;
    data.HUEOffset = data.Saturation = 0;
    PaintControlFace(data, backdrop, a, RECT{w - kArrowPart, 0, w, h}, POINT{Left() + w - kArrowPart, Top()}, cache,
                     true);
    data.HUEOffset = hue;
    data.Saturation = saturation;
    TsSkinManager* manager = data.GetSkinManager();
    int fontSection = FindFontSectionIndex(this, data.SectionIndex, manager, a);
    TColor colour = Font().Color();
    if (manager != nullptr && IsValidSectionIndex(manager->Tables(), fontSection)) {
        const TsGeneralData& section = manager->Tables().Sections[static_cast<size_t>(fontSection)];
        colour = static_cast<TColor>(a != 0 ? section.HotFontColor : section.FontColor);
    }
    RECT part{w - kArrowPart, 0, w, h};
    if (a == 2) part = SpeedMoved(part, 1, 1);
    DrawSmallArrow(cache.Canvas(), colour, part, 8);
    faceState = a;
}

// Builds the face over the parent's backdrop. When the backdrop request is of kind 2 with a
// zero-width bitmap, nothing is built and the cache stays dirty. Separators copy the backdrop or
// fill its colour, and dividers also draw the DIVIDER borders mask as a 2-pixel strip at the
// centre. Other buttons go arrow part, face, caption, glyph, borders mask, disabled look, then
// OnPaint. Spacing, glyph count and layout are recorded so Paint can tell when they change.
void TsSpeedButton::PrepareCache() {
    TsCommonData& data = SkinData();
    data.PrepareCacheBitmap();
    TBitmap& cache = *data.CacheBitmap;
    cache.Canvas().Font().Assign(Font());
    TsBackgroundRequest request;
    if (Parent() != nullptr) GetControlBackdrop(request, *Parent(), false);
    if (request.Kind == 2 && request.Bmp != nullptr && request.Bmp->Width() == 0) return;
    TsBackgroundSource backdrop = BackdropFromQuery(request);
    const int w = Width(), h = Height();
    if (Separating()) {
        if (backdrop.Valid && backdrop.Bmp != nullptr)
            BitBlt(cache.Canvas().Handle(), 0, 0, w, h, backdrop.Bmp->Canvas().Handle(), backdrop.X + Left(),
                   backdrop.Y + Top(), SRCCOPY);
        else
            FillBitmapRect32(cache, RECT{0, 0, w, h}, static_cast<TColor>(backdrop.Color));
        TsSkinManager* manager = data.GetSkinManager();
        if (buttonStyle_ == TToolButtonStyle::tbsDivider && manager != nullptr) {
            int section = GetSectionIndex(manager, "DIVIDER");
            int mask = section >= 0 ? manager->GetMaskIndex(section, "DIVIDER", "BORDERSMASK") : -1;
            if (IsValidMaskIndex(manager->Tables(), mask))
                DrawBordersMask(cache, RECT{w / 2 - 1, 0, w / 2 + 1, h}, backdrop,
                                manager->Tables().Masks[static_cast<size_t>(mask)], 0, true);
        }
        data.BackgroundDirty = false;
        return;
    }
    int faceState = CurrentState();
    if (buttonStyle_ == TToolButtonStyle::tbsDropDown) PaintArrowPart(backdrop, faceState);
    RECT face{0, 0, w - ArrowWidth(), h};
    // With DrawOverBorder the face includes its border. Otherwise the borders mask is drawn after
    // caption and glyph, with the backdrop offset by the button's position so the mask corners
    // show the parent behind.
    if (DrawOverBorder())
        PaintControlFace(data, backdrop, faceState, face, POINT{Left(), Top()}, cache, true);
    else
        PaintControlBackground(data, backdrop, faceState, face, POINT{Left(), Top()}, cache);
    DrawCaption(faceState);
    DrawButtonGlyph(*this, nullptr);
    if (!DrawOverBorder()) {
        TsSkinManager* manager = data.GetSkinManager();
        if (manager != nullptr && IsValidMaskIndex(manager->Tables(), data.BordersMaskIndex)) {
            TsBackgroundSource shifted = backdrop;
            shifted.X += Left();
            shifted.Y += Top();
            DrawBordersMask(cache, face, shifted, manager->Tables().Masks[static_cast<size_t>(data.BordersMaskIndex)],
                            faceState, true);
        }
    }
    if (!Enabled()) ApplyDisabledLook(cache, DisabledKind, GetControlBgColor(Parent()), backdrop, POINT{Left(), Top()});
    if (OnPaint) OnPaint(this, cache);
    data.BackgroundDirty = false;
    builtSpacing_ = Spacing();
    builtNumGlyphs_ = NumGlyphs();
    builtLayout_ = Layout();
}

// Refreshes section indexes when the skin is active and the index is 0 or below. While a fade runs
// with a frame of the current width, the frame is shown instead of the cache. The cache is rebuilt
// when dirty, except under PaintUrgent, where the old cache is shown.
void TsSpeedButton::Paint() {
    TsCommonData& data = SkinData();
    TsSkinManager* manager = data.GetSkinManager();
    if (manager != nullptr && manager->SkinData().SkinActive && data.SectionIndex <= 0) data.UpdateIndexes();
    if (!data.IsSkinned()) {
        PaintUnskinned(true);
        return;
    }
    if (Width() <= 0 || Height() <= 0) return;
    if (animTimer_ != nullptr && animTimer_->Enabled() && animTimer_->FrameImage->Width() == Width()) {
        BitBlt(Canvas().Handle(), 0, 0, Width(), Height(), animTimer_->FrameImage->Canvas().Handle(), 0, 0, SRCCOPY);
        return;
    }
    // A change of Down since the last paint, or a face that depended on the parent last time,
    // forces a rebuild.
    if (Down() != storedDown_ || data.PartlyVisible) data.BackgroundDirty = true;
    if (Spacing() != builtSpacing_ || NumGlyphs() != builtNumGlyphs_ || Layout() != builtLayout_)
        data.BackgroundDirty = true;
    storedDown_ = Down();
    data.PartlyVisible = data.DependsOnParentBackground();
    if (data.BackgroundDirty && !data.PaintUrgent) PrepareCache();
    BitBlt(Canvas().Handle(), 0, 0, Width(), Height(), data.CacheBitmap->Canvas().Handle(), 0, 0, SRCCOPY);
}

// Disabling forces bsDisabled and ends any drag. Re-enabling restores bsExclusive for a down
// button in a group, and bsUp otherwise.
void TsSpeedButton::NormaliseState() {
    if (!Enabled()) {
        state_ = bsDisabled;
        dragging_ = false;
    } else if (state_ == bsDisabled) {
        state_ = Down() && GroupIndex() != 0 ? bsExclusive : bsUp;
    }
}

// A raised button gets a push frame and is inset by 2. A flat one is filled unless it is
// transparent and idle, and gets an edge when pressed or hot.
void TsSpeedButton::PaintPlainFace(TCanvas& canvas, RECT face) {
    const bool pressed = state_ == bsDown || state_ == bsExclusive;
    HDC dc = canvas.Handle();
    if (!Flat()) {
        DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
        InflateRect(&face, -2, -2);
    } else {
        if (!Transparent() || pressed || MouseInControl()) {
            canvas.Brush().SetColor(Color());
            canvas.FillRect(face);
        }
        if (pressed || (MouseInControl() && state_ != bsDisabled))
            DrawEdge(dc, &face, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    }
    if (state_ != bsExclusive || (Flat() && MouseInControl())) return;
    // The down face of a group: a checkered face, one pixel of each colour in turn.
    for (int y = face.top; y < face.bottom; ++y)
        for (int x = face.left + ((y - face.top) & 1); x < face.right; x += 2) canvas.SetPixels(x, y, clBtnHighlight);
}

// Draws a 5-by-5 triangle centred in the arrow part, shifted one pixel when pressed. Example for
// 56x22: part 40..56, x=48-2=46, y=11-2=9, corners (46,9), (51,9), (48,14).
void TsSpeedButton::PaintPlainArrowPart(TCanvas& canvas) {
    const bool pressed = droppedDown_ || state_ == bsDown;
    RECT part{Width() - kArrowPart, 0, Width(), Height()};
    DrawFrameControl(canvas.Handle(), &part, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    const int x = (part.left + part.right) / 2 - 2 + (pressed ? 1 : 0);
    const int y = (part.top + part.bottom) / 2 - 2 + (pressed ? 1 : 0);
    const POINT corners[] = {{x, y}, {x + 5, y}, {x + 2, y + 5}};
    canvas.Brush().SetColor(clBtnText);
    canvas.Pen().SetColor(clBtnText);
    canvas.Polygon(corners);
}

// Separators draw nothing and dividers an etched line at the centre. With drawFrame false, only
// caption and glyph are drawn.
void TsSpeedButton::PaintUnskinned(bool drawFrame) {
    NormaliseState();
    TCanvas& canvas = Canvas();
    canvas.Font().Assign(Font());
    if (buttonStyle_ == TToolButtonStyle::tbsSeparator) return;
    if (buttonStyle_ == TToolButtonStyle::tbsDivider) {
        RECT line{Width() / 2 - 1, 0, Width() / 2 + 1, Height()};
        DrawEdge(canvas.Handle(), &line, EDGE_ETCHED, BF_LEFT);
        return;
    }
    if (drawFrame) {
        PaintPlainFace(canvas, RECT{0, 0, Width() - ArrowWidth(), Height()});
        if (buttonStyle_ == TToolButtonStyle::tbsDropDown) PaintPlainArrowPart(canvas);
    }
    canvas.Brush().SetStyle(bsClear);
    DrawCaption(CurrentState(), &canvas);
    DrawButtonGlyph(*this, &canvas);
}

// Paints straight into the parent's DC at the button's position instead of waiting for a paint
// message. It is skipped while loading or destroying, without a parent, when hidden, or before the
// parent has a handle.
void TsSpeedButton::RepaintNow() {
    if (SpeedGoing(*this) || Parent() == nullptr || !Visible() || !Parent()->HandleAllocated()) return;
    TsCommonData& data = SkinData();
    if (!data.IsSkinned()) {
        Repaint();
        return;
    }
    if (data.BackgroundDirty) {
        PrepareCache();
        // Overlapping siblings are added after a rebuild, except when this button is itself being
        // painted as a copy for another control.
        if ((ControlState() & csPaintCopy) == 0 && data.CacheBitmap != nullptr)
            PaintOverlappingSiblings(data.CacheBitmap->Canvas());
    }
    TBitmap* picture =
        animTimer_ != nullptr && animTimer_->Enabled() ? animTimer_->FrameImage.get() : data.CacheBitmap.get();
    if (picture == nullptr || picture->Empty()) return;
    HWND window = Parent()->Handle();
    HDC dc = GetDC(window);
    BitBlt(dc, Left(), Top(), Width(), Height(), picture->Canvas().Handle(), 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
}

// Disables and frees the timer. The button repaints from a rebuilt cache only if the fade had
// moved past level 0, and never while loading or destroying.
void TsSpeedButton::StopAnimation() {
    if (animTimer_ == nullptr) return;
    animTimer_->SetEnabled(false);
    bool stepped = animTimer_->Level != 0;
    animTimer_.reset();
    if (stepped && !SpeedGoing(*this)) {
        SkinData().BackgroundDirty = true;
        RepaintNow();
    }
}

// Copies the current cache, siblings included, as the start image. It then rebuilds the cache for
// the new state as the end picture and runs the first step. half halves the step count, for
// example 10 to 5. When fading is off, the old timer is already gone and none is made.
void TsSpeedButton::StartAnimation(bool half) {
    int level = 1;
    if (animTimer_ != nullptr) {
        // A reversed animation goes on from where the previous one stood (one that had run its
        // course starts from its first picture).
        level = std::max(animTimer_->StepTotal - animTimer_->Level, 0);
        animTimer_.reset();
    }
    const TsGeneralData* section = SkinData().Section();
    if (section == nullptr || !section->FadingEnabled || FadingStopped) return;
    animTimer_ = std::make_unique<TsAnimTimer>(nullptr);
    animTimer_->SetEnabled(false);
    animTimer_->PrepareAnim(SkinData());
    if (half) animTimer_->StepTotal /= 2;
    animTimer_->Level = level;
    TBitmap& cache = *SkinData().CacheBitmap;
    PaintOverlappingSiblings(cache.Canvas());
    animTimer_->StartImage = NewPf32Bitmap(cache.Width(), cache.Height());
    BitBlt(animTimer_->StartImage->Canvas().Handle(), 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0,
           0, SRCCOPY);
    PrepareCache();
    PaintOverlappingSiblings(SkinData().CacheBitmap->Canvas());
    // The mask's corners show what lies behind the button in the new look too.
    PaintControlBorder(SkinData(), CurrentState());
    animTimer_->SetEnabled(true);
    animTimer_->AnimStep();
}

// A fade needs a skinned button with fading enabled and an already built, clean, non-empty cache
// to start from. The cache is then marked dirty either way. Without a fade, the button stops any
// running one and repaints. The glow is updated in both cases.
void TsSpeedButton::DoAnimation(bool half, bool allowed) {
    TsCommonData& data = SkinData();
    const TsGeneralData* section = data.Section();
    bool canAnimate = allowed && !SkinLoading && data.IsSkinned() && section != nullptr && section->FadingEnabled &&
                      !FadingStopped && !data.BackgroundDirty && data.CacheBitmap != nullptr &&
                      !data.CacheBitmap->Empty();
    data.BackgroundDirty = true;
    if (canAnimate) {
        StartAnimation(half);
    } else {
        StopAnimation();
        RepaintNow();
    }
    data.UpdateGlow(half, nullptr);
}

// OnMouseEnter fires even when the pointer is already counted as inside. Separators and dividers
// never take the hot look.
void TsSpeedButton::MouseEntered() {
    if (OnMouseEnter) OnMouseEnter(this);
    TsCommonData& data = SkinData();
    if (data.MouseInside || Separating()) return;
    data.MouseInside = true;
    // The manager tells the windowless control hot before this one that the pointer left it.
    if (TsSkinManager* manager = data.GetSkinManager()) manager->SetActiveGraphControl(this);
    DoAnimation(false, AnimatEventAllowed(aeMouseEnter, AnimatEvents));
}

// Leaving while the button is held turns bsDown back to bsUp. A hidden button does not fade.
void TsSpeedButton::MouseLeft() {
    TsCommonData& data = SkinData();
    if (!data.MouseInside) return;
    if (OnMouseLeave) OnMouseLeave(this);
    data.MouseInside = false;
    if (state_ == bsDown) state_ = bsUp;
    if (Visible()) DoAnimation(false, AnimatEventAllowed(aeMouseLeave, AnimatEvents));
}

// Returns at once while any button's menu is open. Down and dropped states are set only for the
// time Popup runs and are cleared when it returns. Without OnClick, the whole button shows as
// down.
void TsSpeedButton::OpenDropDown() {
    if (SpeedMenuOpenFor != nullptr) return;
    StopAnimation();
    SpeedMenuOpenFor = this;
    // The menu is drawn in the skin while the skin is active.
    if (TsSkinManager* manager = SkinData().GetSkinManager())
        SkinableMenusOf(*manager).HookPopupMenu(dropdownMenu_, manager->Active());
    droppedDown_ = true;
    SkinData().BackgroundDirty = true;
    if (!OnClick) state_ = bsDown;
    RepaintNow();
    // The menu opens at the button's bottom-left corner, one pixel below it.
    POINT at = ClientToScreen(POINT{0, Height() + 1});
    dropdownMenu_->SetPopupComponent(this);
    dropdownMenu_->Popup(at.x, at.y);
    droppedDown_ = false;
    SpeedMenuOpenFor = nullptr;
    // The menu's loop ate the release: the press is over.
    ReleasePressedControl(this);
    if (!SpeedGoing(*this)) {
        POINT cursor{};
        GetCursorPos(&cursor);
        RECT screen{};
        POINT origin = ClientToScreen(POINT{0, 0});
        screen = RECT{origin.x, origin.y, origin.x + Width(), origin.y + Height()};
        bool inside =
            cursor.x >= screen.left && cursor.x < screen.right && cursor.y >= screen.top && cursor.y < screen.bottom;
        // A pointer that left while the menu was open gets a CM_MOUSELEAVE here so the hot look
        // ends.
        if (!inside) Perform(CM_MOUSELEAVE);
        if (!OnClick) state_ = bsUp;
        SkinData().BackgroundDirty = true;
        if (SkinData().IsSkinned())
            RepaintNow();
        else
            Repaint();
    }
}

// Records the press first. The menu opens on a left click of an enabled drop-down button with a
// menu, when the click is on the arrow part or there is no OnClick. For example, at width 56 any x
// above 40 qualifies. The base press handling is then skipped.
void TsSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    RecordPressedControl(this);
    bool dropDown = button == mbLeft && Enabled() && buttonStyle_ == TToolButtonStyle::tbsDropDown &&
                    dropdownMenu_ != nullptr && (x > Width() - kArrowPart || !OnClick);
    if (dropDown) {
        OpenDropDown();
        return;
    }
    TSpeedButton::MouseDown(button, shift, x, y);
}

void TsSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // Nothing is done while destroying. Otherwise the press record is dropped before the base
    // runs.
    if ((ComponentState() & csDestroying) != 0) return;
    ReleasePressedControl(this);
    if (button == mbLeft && Enabled() && buttonStyle_ == TToolButtonStyle::tbsDropDown) {
        droppedDown_ = false;
        if (SpeedMenuOpenFor == this) SpeedMenuOpenFor = nullptr;
    }
    TSpeedButton::MouseUp(button, shift, x, y);
}

// Skin commands come first, skinned or not. scSkinRemoved breaks out rather than returning, so the
// message goes on through the rest of the procedure. Unskinned buttons track the pointer and fire
// enter and leave themselves. Skinned ones mark the cache dirty on changes and fade on mouse
// events.
void TsSpeedButton::WndProc(TMessage& message) {
    TsCommonData& data = SkinData();
    if (message.Msg == SkinCommandMessage) {
        bool own = IsOwnManagerCommand(message, data);
        switch (SkinCommandOf(message.WParam)) {
            case scSkinLoaded:
                if (own) {
                    SharedControlMessageHandler(message, &data);
                    if (data.IsSkinned()) SetControlStyle(ControlStyle() | csOpaque);
                }
                return;
            case scSkinRemoved:
                if (own && (ComponentState() & csDestroying) == 0) {
                    SharedControlMessageHandler(message, &data);
                    SetControlStyle(ControlStyle() & ~csOpaque);
                    if (Visible()) Repaint();
                }
                break;
            case scRefreshFromSkin:
                if (own) {
                    SharedControlMessageHandler(message, &data);
                    if (Visible()) Repaint();
                }
                return;
            case scResumePainting:
                if (data.CheckUpdating()) {
                    data.SetUpdating(false);
                    RepaintNow();
                }
                return;
            case scIsSkinned: message.Result = 1; return;
            case scAnimationFrameReady:
                data.SetUpdating(false);
                data.BackgroundDirty = true;
                RepaintNow();
                break;
            case scGraphicMouseLeave: MouseLeft(); return;
            case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return;
            default: break;
        }
    }
    // A cancelled mode ends the recorded press whatever the skin state.
    if (message.Msg == CM_CANCELMODE) ReleasePressedControl(this);
    if (!data.IsSkinned()) {
        bool interactive = Enabled();
        if (message.Msg == CM_MOUSEENTER && interactive) {
            data.MouseInside = true;
            if (OnMouseEnter) OnMouseEnter(this);
        } else if (message.Msg == CM_MOUSELEAVE && interactive) {
            data.MouseInside = false;
            if (OnMouseLeave) OnMouseLeave(this);
            if (state_ == bsDown) state_ = bsUp;
        }
        // The base fires the events itself; keep them once.
        TNotifyEvent enter = std::move(OnMouseEnter), leave = std::move(OnMouseLeave);
        TsSkinnedControl::WndProc(message);
        OnMouseEnter = std::move(enter);
        OnMouseLeave = std::move(leave);
        return;
    }
    if (message.Msg == SkinCommandMessage) {
        switch (SkinCommandOf(message.WParam)) {
            case scMustPaintingWait: message.Result = data.PaintSuspended ? 1 : 0; return;
            case scRepaintNamedSection: RepaintNow(); return;
            case scNextFadeFrame: StopAnimation(); return;
            default: break;
        }
    }
    switch (message.Msg) {
        // Moving or resizing a visible button invalidates its cache, whose face depends on the
        // backdrop at its position.
        case WM_SIZE:
        case WM_WINDOWPOSCHANGED:
            if (Visible()) data.BackgroundDirty = true;
            break;
        // Swallowed: the cached face covers every pixel.
        case WM_ERASEBKGND: return;
        case WM_LBUTTONUP:
            // A release during a running fade jumps straight to the final look before the base
            // handles the click.
            if (animTimer_ != nullptr && animTimer_->Enabled() && animTimer_->FrameImage->Width() == Width()) {
                StopAnimation();
                PrepareCache();
                RepaintNow();
            }
            break;
        case CM_VISIBLECHANGED:
            data.BackgroundDirty = true;
            data.MouseInside = false;
            break;
        case CM_TEXTCHANGED:
            if (ShowCaption()) {
                data.BackgroundDirty = true;
                RepaintNow();
                return;
            }
            break;
        case CM_MOUSEENTER:
            // Handled only once while mouseInControl_ is false. OnMouseEnter is held outside the
            // base call because MouseEntered has already fired it.
            if (Enabled() && !mouseInControl_) {
                MouseEntered();
                TNotifyEvent enter = std::move(OnMouseEnter);
                TsSkinnedControl::WndProc(message);
                OnMouseEnter = std::move(enter);
                return;
            }
            break;
        case CM_MOUSELEAVE:
            if (Enabled()) {
                MouseLeft();
                TNotifyEvent leave = std::move(OnMouseLeave);
                TsSkinnedControl::WndProc(message);
                OnMouseLeave = std::move(leave);
                return;
            }
            break;
        default: break;
    }
    // A message the shared handler consumes ends here, without the base.
    if (SharedControlMessageHandler(message, &data)) return;
    TsSkinnedControl::WndProc(message);
    switch (message.Msg) {
        // These run after the base has updated the pressed state, so the half-length fade ends in
        // the new state.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: DoAnimation(true, AnimatEventAllowed(aeMouseDown, AnimatEvents)); break;
        case WM_LBUTTONUP:
            // For a button being destroyed, the release is answered with 1 and no fade starts.
            if ((ComponentState() & csDestroying) != 0) {
                message.Result = 1;
                return;
            }
            DoAnimation(true, AnimatEventAllowed(aeMouseUp, AnimatEvents));
            break;
        // Disabling stops a running fade. The repaint waits while loading.
        case CM_ENABLEDCHANGED:
            if (Visible()) {
                if (!Enabled()) StopAnimation();
                data.BackgroundDirty = true;
                if ((ComponentState() & csLoading) == 0) RepaintNow();
            }
            break;
        case CM_BUTTONPRESSED:
            data.BackgroundDirty = true;
            RepaintNow();
            break;
        default: break;
    }
}

}  // namespace parch
