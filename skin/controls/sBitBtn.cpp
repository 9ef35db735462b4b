/*
 * Skinned push buttons whose face is built into a cache bitmap and copied to the window, with one
 * template, TsPushButton, shared by a bit-button base and a plain-button base, and TsBitBtn adding
 * glyph and caption layout. WndProc first runs HandleAlwaysCommands, then either draws the
 * unskinned owner-draw face or hands off to SkinnedWndProc, which turns moves, sizes, focus, mouse
 * and key events into the RegionChanged and BackgroundDirty flags. PaintHandler reads those flags
 * to decide whether to call PrepareCache, the bit button's build of background, caption, glyph,
 * borders and disabled look. When the borders mask's corner kind asks for it, ApplyRegion then
 * hands the window a region made during that build. Mouse enter, leave, down and up start fades
 * through fadeTimer_, and while a fade runs both painting and erasing leave the window alone.
 */
#include "skin/controls/sBitBtn.h"

#include <algorithm>
#include <functional>
#include <type_traits>

#include "framework/Actions.h"
#include "framework/Application.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Regions.h"
#include "platform/win/ButtonClass.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/WindowLong.h"
#include "platform/win/Painting.h"
#include "platform/win/WinMessages.h"
#include "skin/controls/sRedrawOff.h"
#include "skin/engine/acRectMath.h"
#include "skin/engine/acSystemSettings.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sColorTransforms.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sGlow.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sMaskFrames.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

// Read by CurrentState as a pressed cue. MouseUp sets it only around one immediate redraw, so a
// press whose fade had not finished is drawn at state 2 even though BM_GETSTATE may no longer
// report it pushed.
bool ForcePressedLook = false;

// ----- the shared push button -----

namespace {

// Bit in a borders mask's DrawFlags. When it is set, BordersMaskFor gives no mask for state 0, so
// the normal state is drawn without borders.
constexpr std::uint16_t kMaskSkipsStateZero = 0x2;

// Shifts both corners by the same amounts, so the size is kept: {0,0,10,5} moved by 1,1 becomes
// {1,1,11,6}.
RECT MovedRect(RECT r, int dx, int dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
// Grows every side by d, so width and height each grow by 2d. DrawFocusFrame uses it to put
// FocusMargin around the caption.
RECT GrownRect(RECT r, int d) {
    return RECT{r.left - d, r.top - d, r.right + d, r.bottom + d};
}
// Borders-mask CornerKind for which the button shapes its window with a region; see
// CutsCornersFromRegion.
constexpr int kCornerKindCutsRegion = 2;

bool ButtonGoing(const TComponent& component) {
    return (component.ComponentState() & csDestroying) != 0;
}
bool ButtonLoading(const TComponent& component) {
    return (component.ComponentState() & csLoading) != 0;
}

// Hints stay off while a press is drawn; the saved setting comes back on every path.
class TsHintsOffWhilePressing {
public:
    // A null Application saves false and the destructor then writes nothing back. MouseDown holds
    // one in a unique_ptr, so hints stay off through Base::MouseDown and return as MouseDown
    // exits.
    TsHintsOffWhilePressing() : saved_(Application != nullptr && Application->ShowHint) {
        if (Application != nullptr) Application->ShowHint = false;
    }
    ~TsHintsOffWhilePressing() {
        if (Application != nullptr) Application->ShowHint = saved_;
    }
    // Copying is deleted so the saved setting is restored exactly once.
    TsHintsOffWhilePressing(const TsHintsOffWhilePressing&) = delete;
    TsHintsOffWhilePressing& operator=(const TsHintsOffWhilePressing&) = delete;

private:
    bool saved_;
};

}  // namespace

// Clearing csOpaque tells the framework the button does not cover its whole rectangle. The change
// link invalidates the skin only while an image list is assigned, and SetImages registers it with
// each list.
template <class Base>
TsPushButton<Base>::TsPushButton(TComponent* owner, int controlKind)
    : TsSkinnedControl<Base, TsCtrlSkinData>(owner, controlKind, true),
      imageChangeLink_(std::make_unique<TChangeLink>()) {
    this->SetControlStyle(this->ControlStyle() & ~csOpaque);
    imageChangeLink_->OnChange = [this](TObject*) {
        if (images_ != nullptr) this->SkinData().Invalidate();
    };
}

// Only a region not yet handed to the window is deleted here. ApplyRegion nulls pendingRegion_
// once SetWindowRgn takes it, so the two never free the same handle.
template <class Base>
TsPushButton<Base>::~TsPushButton() {
    StopControlFade(fadeTimer_);
    if (pendingRegion_ != nullptr) DeleteObject(pendingRegion_);
}

// Down forces state 2 in CurrentState, so both the region and the cached face must be rebuilt. The
// repaint waits while the component is loading.
template <class Base>
void TsPushButton<Base>::SetDown(bool value) {
    if (down_ == value) return;
    down_ = value;
    RegionChanged = true;
    this->SkinData().BackgroundDirty = true;
    if (!ButtonLoading(*this)) this->Repaint();
}

template <class Base>
void TsPushButton<Base>::SetDisabledKind(TsDisabledKind value) {
    SetChanged(disabledKind_, value);
}

template <class Base>
void TsPushButton<Base>::SetShowFocus(bool value) {
    SetChanged(showFocus_, value);
}

template <class Base>
void TsPushButton<Base>::SetReflected(bool value) {
    SetChanged(reflected_, value);
}

template <class Base>
void TsPushButton<Base>::SetWordWrap(bool value) {
    SetChanged(wordWrap_, value);
}

// No range check is made here; ImagesSupplyGlyph checks the index against the list when the glyph
// is used.
template <class Base>
void TsPushButton<Base>::SetImageIndex(int value) {
    if (imageIndex_ == value) return;
    imageIndex_ = value;
    this->SkinData().Invalidate();
}

// The old list is unhooked from both change and free notifications before the switch, so it no
// longer calls back into this button. FreeNotification on the new list lets Notification drop the
// pointer when that list is freed.
template <class Base>
void TsPushButton<Base>::SetImages(TCustomImageList* value) {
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
    this->SkinData().Invalidate();
}

// Clears the image list pointer when that list is removed, so no freed list is used. The
// invalidate is skipped while the button itself is being destroyed.
template <class Base>
void TsPushButton<Base>::Notification(TComponent* component, TOperation operation) {
    Base::Notification(component, operation);
    if (operation == TOperation::opRemove && component == images_) {
        images_ = nullptr;
        if (!ButtonGoing(*this)) this->SkinData().Invalidate();
    }
}

// Actions that are not TCustomAction only get the base handling. The image list is taken only when
// the action belongs to an action list, but the image index is always copied, even -1.
template <class Base>
void TsPushButton<Base>::ActionChange(TBasicAction* sender, bool checkDefaults) {
    Base::ActionChange(sender, checkDefaults);
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (action == nullptr) return;
    if (action->ActionList() != nullptr) SetImages(action->ActionList()->Images());
    SetImageIndex(action->ImageIndex());
    // Nothing is drawn while loading or going.
    this->SkinData().Invalidate();
}

template <class Base>
void TsPushButton<Base>::SetButtonStyle(bool isDefault) {
    // The plain push button's style would drop the owner drawing the button lives by; the bit
    // button keeps it in its own style change.
    if constexpr (!std::is_same_v<Base, TButton>) Base::SetButtonStyle(isDefault);
    // Kept for both bases: DrawUnskinnedItem and CurrentState read it to draw the default-button
    // look.
    IsDefaultActive = isDefault;
    this->SkinData().Invalidate();
}

// Draws the unskinned face from owner-draw data. A default or focused button gets a one-pixel
// window frame and is drawn 1 px inside it. A pressed face is filled and framed with the shadow
// colour; otherwise the system push frame is drawn, inactive when disabled. The dotted focus
// rectangle appears only when the button is both default-active and focused, 4 px inside the item
// and further in on the right by UnskinnedFocusInsetRight.
template <class Base>
void TsPushButton<Base>::DrawUnskinnedItem(const DRAWITEMSTRUCT& item) {
    TCanvas canvas;
    canvas.SetHandle(item.hDC);
    canvas.Font().Assign(this->Font());
    const bool pressed = (item.itemState & ODS_SELECTED) != 0 || down_;
    const bool focused = (item.itemState & ODS_FOCUS) != 0;
    RECT r = item.rcItem;
    if (IsDefaultActive || focused) {
        canvas.Brush().SetColor(clWindowFrame);
        canvas.FrameRect(r);
        InflateRect(&r, -1, -1);
    }
    if (pressed) {
        canvas.Brush().SetColor(clBtnFace);
        canvas.FillRect(r);
        canvas.Brush().SetColor(clBtnShadow);
        canvas.FrameRect(r);
    } else {
        DrawFrameControl(item.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (this->Enabled() ? 0 : DFCS_INACTIVE));
    }
    if (IsDefaultActive && focused) {
        RECT focus = item.rcItem;
        InflateRect(&focus, -4, -4);
        focus.right -= UnskinnedFocusInsetRight();
        DrawFocusRect(item.hDC, &focus);
    }
    canvas.Brush().SetStyle(bsClear);
    DrawUnskinnedContent(canvas);
    // The canvas is detached before return so it holds no reference to the item's DC.
    canvas.SetHandle(nullptr);
}

// Gives 2 for pressed, 1 for default, hot or focused, and 0 otherwise. A pushed or forced press
// counts only while the pointer is inside or the left button is up, so dragging out with the
// button held shows the raised look.
template <class Base>
int TsPushButton<Base>::CurrentState() {
    TsCommonData& data = this->SkinData();
    if (down_) return 2;
    bool pushed = this->HandleAllocated() && (SendMessage(this->Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    bool held = (this->ControlState() & csLButtonDown) != 0;
    if ((pushed || ForcePressedLook) && (data.MouseInside || !held)) return 2;
    // The low four style bits are the button type, compared here with the default push button
    // type.
    bool defaultStyle =
        this->HandleAllocated() && (GetWindowLongPtr(this->Handle(), GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
    if (IsDefaultActive || defaultStyle || data.IsHotOrFocused()) return 1;
    return 0;
}

// Clamps the wanted state to the section's state count. A pressed button (2) in a section with
// StateCount 2 paints state 1. With no section, or a count of 0, it paints state 0.
template <class Base>
int TsPushButton<Base>::PaintState() {
    const TsGeneralData* section = this->SkinData().Section();
    int count = section != nullptr ? section->StateCount : 1;
    return std::min(CurrentState(), std::max(count - 1, 0));
}

// Returns null when there is no skin manager, the mask index is invalid, or the state is 0 and the
// mask skips state 0.
template <class Base>
const TsMaskData* TsPushButton<Base>::BordersMaskFor(int state) const {
    TsCommonData& data = this->SkinData();
    TsSkinManager* manager = data.GetSkinManager();
    if (manager == nullptr || !IsValidMaskIndex(manager->Tables(), data.BordersMaskIndex)) return nullptr;
    const TsMaskData& mask = manager->Tables().Masks[static_cast<size_t>(data.BordersMaskIndex)];
    if (state == 0 && (mask.DrawFlags & kMaskSkipsStateZero) != 0) return nullptr;
    return &mask;
}

template <class Base>
bool TsPushButton<Base>::CutsCornersFromRegion() const {
    TsCommonData& data = this->SkinData();
    TsSkinManager* manager = data.GetSkinManager();
    if (manager == nullptr || !IsValidMaskIndex(manager->Tables(), data.BordersMaskIndex)) return false;
    return manager->Tables().Masks[static_cast<size_t>(data.BordersMaskIndex)].CornerKind == kCornerKindCutsRegion;
}

// Paints the section background for the state into the cache, using the custom colour as RGB when
// one is set, else TransparentKey. Borders are drawn here only when drawOverBorder is set;
// PrepareCache then draws the content over them. The backdrop is returned for the border and
// disabled passes that follow.
template <class Base>
TsBackgroundSource TsPushButton<Base>::PaintFaceBackground(int state, bool drawOverBorder) {
    TsCommonData& data = this->SkinData();
    TsBackgroundSource backdrop = data.GetParentBackground();
    data.PrepareCacheBitmap();
    TBitmap& cache = *data.CacheBitmap;
    const RECT all{0, 0, this->Width(), this->Height()};
    const POINT position{this->Left(), this->Top()};
    TColor own =
        data.CustomColor() ? static_cast<TColor>(ColorToRGB(this->Color())) : static_cast<TColor>(TransparentKey);
    PaintSectionBackground(data.SectionIndex, data.SkinSection(), backdrop, state, all, position, cache,
                           data.GetSkinManager(), data.PatternIndex, data.HotPatternIndex, own);
    const TsMaskData* mask = BordersMaskFor(state);
    const bool fadeRunning = fadeTimer_ != nullptr && fadeTimer_->Enabled();
    // A state whose borders are not drawn still gets its region: the whole button, so the corners
    // another state cut out come back.
    const bool newRegion = RegionChanged && CutsCornersFromRegion() && !SkinPaintingSuspended() && !fadeRunning;
    if (newRegion) {
        if (pendingRegion_ != nullptr) DeleteObject(pendingRegion_);
        // The new region starts as the whole client rectangle and is given to DrawBordersOnly with
        // the mask.
        pendingRegion_ = CreateRectRgn(0, 0, this->Width(), this->Height());
    }
    if (mask != nullptr && drawOverBorder) {
        if (newRegion) {
            DrawBordersOnly(cache, pendingRegion_, false, *mask, state);
        } else {
            // DrawBordersMask is given the backdrop offset by the button's position in its parent.
            TsBackgroundSource shifted = backdrop;
            shifted.X += position.x;
            shifted.Y += position.y;
            DrawBordersMask(cache, all, shifted, *mask, state, true);
        }
    }
    ApplyHueAndSaturation(data, cache);
    return backdrop;
}

// Draws borders after the caption and glyph, for the build where borders cover the content. Unlike
// PaintFaceBackground, it replaces pendingRegion_ whenever the mask cuts corners, whatever
// RegionChanged says.
template <class Base>
void TsPushButton<Base>::PaintBordersOver(int state, const TsBackgroundSource& backdrop) {
    const TsMaskData* mask = BordersMaskFor(state);
    if (mask == nullptr) return;
    TBitmap& cache = *this->SkinData().CacheBitmap;
    if (CutsCornersFromRegion()) {
        if (pendingRegion_ != nullptr) DeleteObject(pendingRegion_);
        pendingRegion_ = CreateRectRgn(0, 0, this->Width(), this->Height());
        DrawBordersOnly(cache, pendingRegion_, false, *mask, state);
        return;
    }
    TsBackgroundSource shifted = backdrop;
    shifted.X += this->Left();
    shifted.Y += this->Top();
    DrawBordersMask(cache, RECT{0, 0, this->Width(), this->Height()}, shifted, *mask, state, true);
}

// The disabled look goes on last, so it covers text and glyph too. Clearing BackgroundDirty stops
// PaintHandler from rebuilding on the next paint.
template <class Base>
void TsPushButton<Base>::FinishCache(const TsBackgroundSource& backdrop) {
    TsCommonData& data = this->SkinData();
    if (!this->Enabled())
        ApplyDisabledLook(*data.CacheBitmap, disabledKind_, GetControlBgColor(this->Parent()), backdrop,
                          POINT{this->Left(), this->Top()});
    data.BackgroundDirty = false;
}

// Draws the dotted frame only for an enabled, focused button with text, its own showFocus_ on, and
// a section that allows focus. The frame lies FocusMargin outside the caption rectangle.
template <class Base>
void TsPushButton<Base>::DrawFocusFrame(TCanvas& canvas, RECT captionRect) {
    TsCommonData& data = this->SkinData();
    const TsGeneralData* section = data.Section();
    if (!this->Enabled() || !this->Focused() || this->Text().empty() || !showFocus_ || section == nullptr ||
        !section->ShowFocus)
        return;
    captionRect = GrownRect(captionRect, FocusMargin);
    DrawDottedFrame(canvas, captionRect, clBtnFace, clBlack);
}

template <class Base>
void TsPushButton<Base>::ApplyRegion(HDC dc) {
    TsCommonData& data = this->SkinData();
    // The control border is painted for the current state even when no region is waiting.
    PaintControlBorder(data, PaintState());
    if (pendingRegion_ == nullptr || !this->HandleAllocated()) return;
    // The printing DC gets the picture, never the region.
    if (data.PrintTarget != nullptr && dc == data.PrintTarget) return;
    // The window is redrawn only the first time a region is set, or while a skin loads; later
    // replacements skip the redraw.
    bool redraw = !regionApplied_ || SkinLoading;
    SetWindowRgn(this->Handle(), pendingRegion_, redraw ? 1 : 0);
    // After a successful SetWindowRgn the system owns the region, so the handle must not be
    // deleted here.
    pendingRegion_ = nullptr;  // the window owns it now
    regionApplied_ = true;
    RegionChanged = false;
    // Must run before lastBounds_ is updated, because it compares the current bounds with the
    // previous ones.
    InvalidateOldCorners();
    lastBounds_ = this->BoundsRect();
}

// When the button shrank, parts of the parent under the old bounds may still show corners the
// region cut. Three corner rectangles of the old bounds, sized by the mask's border widths, are
// invalidated on the parent: top-right, bottom-right and bottom-left. Example: old {10,10,110,40}
// with RightWidth 4 and TopWidth 3 gives top-right {106,10,110,13}.
template <class Base>
void TsPushButton<Base>::InvalidateOldCorners() {
    const RECT now = this->BoundsRect(), old = lastBounds_;
    const bool shrank = RectWidth(now) < RectWidth(old) || RectHeight(now) < RectHeight(old);
    TWinControl* parent = this->Parent();
    if (!shrank || parent == nullptr || !parent->HandleAllocated()) return;
    // A parent that paints from its cache image shows its own corners again anyway.
    TsBackgroundSource behind = this->SkinData().GetParentBackground();
    if (behind.Bmp != nullptr) return;
    const TsMaskData* mask = BordersMaskFor(PaintState());
    if (mask == nullptr) return;
    const RECT corners[] = {
        {old.right - mask->RightWidth, old.top, old.right, old.top + mask->TopWidth},
        {old.right - mask->RightWidth, old.bottom - mask->BottomWidth, old.right, old.bottom},
        {old.left, old.bottom - mask->BottomWidth, old.left + mask->LeftWidth, old.bottom},
    };
    for (const RECT& corner : corners) InvalidateRect(parent->Handle(), &corner, 1);
}

// Clears the window region and sets RegionChanged, so the next paint with a corner-cutting mask
// builds and applies a new one.
template <class Base>
void TsPushButton<Base>::RemoveRegion() {
    if (regionApplied_ && this->HandleAllocated()) SetWindowRgn(this->Handle(), nullptr, 0);
    regionApplied_ = false;
    RegionChanged = true;
}

template <class Base>
void TsPushButton<Base>::PaintHandler(HDC givenDC) {
    TsCommonData& data = this->SkinData();
    // While skin painting is suspended, only a paint into the print target DC goes ahead.
    if (SkinPaintingSuspended() && (givenDC == nullptr || givenDC != data.PrintTarget)) return;
    PAINTSTRUCT ps{};
    HDC dc = givenDC;
    if (dc == nullptr) {
        // beginningPaint_ is true only inside BeginPaint, where the erase message can be sent; the
        // WM_ERASEBKGND handler reads it to skip a copy that the paint is about to overwrite.
        struct BeginningScope {
            bool& flag;
            explicit BeginningScope(bool& f) : flag(f) { flag = true; }
            ~BeginningScope() { flag = false; }
        } beginning{beginningPaint_};
        dc = BeginPaint(this->Handle(), &ps);
    }
    // EndPaint runs on every return path, including the early returns below, whenever this handler
    // called BeginPaint.
    struct EndPaintOnExit {
        TsPushButton& button;
        bool began;
        PAINTSTRUCT& ps;
        ~EndPaintOnExit() {
            if (began) EndPaint(button.Handle(), &ps);
        }
    } endPaint{*this, givenDC == nullptr, ps};

    data.SetUpdating(data.CheckUpdating());
    // Nothing is copied while painting is suspended or a fade timer runs.
    if (data.PaintSuspended || (fadeTimer_ != nullptr && fadeTimer_->Enabled())) return;
    bool parentPartly = this->Parent() != nullptr && SendSkinQuery(this->Parent(), scIsPartlyOutside) == 1;
    // A button that was partly outside its parent last time, or whose parent reports being partly
    // outside, gets a fresh background. PartlyVisible is then recomputed for the next paint.
    if (data.PartlyVisible || parentPartly) data.BackgroundDirty = true;
    data.PartlyVisible = this->Parent() != nullptr && !RectContains(this->Parent()->ClientRect(), this->BoundsRect());
    // Hook for the derived button to mark the cache dirty on changes it tracks, such as the bit
    // button's spacing and layout.
    NoteChangesSinceLastBuild();
    // The cache is built before ApplyRegion because PaintFaceBackground produces the pending
    // region that ApplyRegion hands over.
    if (RegionChanged && CutsCornersFromRegion()) {
        PrepareCache();
        ApplyRegion(dc);
    } else if (data.BackgroundDirty) {
        PrepareCache();
    }
    if (data.CacheBitmap != nullptr)
        BitBlt(dc, 0, 0, this->Width(), this->Height(), data.CacheBitmap->Canvas().Handle(), 0, 0, SRCCOPY);
}

// The event only animates if AnimatEvents allows it; half is passed through to the shared fade
// starter.
template <class Base>
void TsPushButton<Base>::StartFade(bool half, TacAnimatEvent event) {
    StartControlFade(fadeTimer_, this->SkinData(), half, 1, AnimatEventAllowed(event, AnimatEvents));
}

// Runs before the skinned check, so these commands are handled skinned or not. It returns true
// when the message is fully handled. scRebuildCache and scPaintIntoBitmap return false so the
// message still reaches the regular handling after their work. own is true only for a command from
// this control's skin manager.
template <class Base>
bool TsPushButton<Base>::HandleAlwaysCommands(TMessage& message) {
    TsCommonData& data = this->SkinData();
    // A focus loss during destruction is dropped before any handling.
    if (message.Msg == WM_KILLFOCUS && ButtonGoing(*this)) return true;
    if (message.Msg != SkinCommandMessage) return false;
    bool own = IsOwnManagerCommand(message, data);
    switch (SkinCommandOf(message.WParam)) {
        case scSkinLoaded:
            if (own) {
                RegionChanged = true;
                StopControlFade(fadeTimer_);
                SharedControlMessageHandler(message, &data);
            }
            return true;
        case scSkinRemoved:
            if (own && !ButtonGoing(*this)) {
                StopControlFade(fadeTimer_);
                SharedControlMessageHandler(message, &data);
                RemoveRegion();
                this->Repaint();
            }
            return true;
        case scRefreshFromSkin:
            if (own) {
                StopControlFade(fadeTimer_);
                RemoveRegion();
                SharedControlMessageHandler(message, &data);
                RegionChanged = true;
                if (data.PrintTarget == nullptr) this->Repaint();
            }
            return true;
        case scIsSkinned: message.Result = 1; return true;
        case scNextFadeFrame:
            // The last blend is off by a level from the new look: show the look itself.
            StopControlFade(fadeTimer_);
            if (data.IsSkinned() && this->Visible()) this->Invalidate();
            return true;
        case scRebuildCache: PrepareCache(); return false;
        case scPaintIntoBitmap:
            // A region prepared for the window is not the picture's: it is made again.
            if (pendingRegion_ != nullptr) {
                DeleteObject(pendingRegion_);
                pendingRegion_ = nullptr;
                RegionChanged = true;
            }
            return false;
        case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return true;
        default: return false;
    }
}

// Focus messages for a hidden, disabled or dying button only reach the base. Losing focus stops
// the fade, clears HasFocus, invalidates and removes the glow. Gaining focus runs the base with
// redraw off, then either advances a running fade by one step or invalidates.
template <class Base>
void TsPushButton<Base>::FocusChanged(TMessage& message, bool gained) {
    TsCommonData& data = this->SkinData();
    bool active = this->Visible() && this->Enabled() && !ButtonGoing(*this);
    if (!active) {
        TsSkinnedControl<Base, TsCtrlSkinData>::WndProc(message);
        return;
    }
    if (!gained) {
        StopControlFade(fadeTimer_);
        {
            TsRedrawOff off(*this);
            TsSkinnedControl<Base, TsCtrlSkinData>::WndProc(message);
        }
        data.HasFocus = false;
        data.Invalidate();
        data.RemoveGlow();
        return;
    }
    // focusRepaintLock_ is set only while the base handles a gain of focus. A focus message that
    // arrives inside that call goes straight to the base, and CM_FOCUSCHANGED honours the same
    // lock.
    if (focusRepaintLock_) {
        TsSkinnedControl<Base, TsCtrlSkinData>::WndProc(message);
        return;
    }
    focusRepaintLock_ = true;
    {
        TsRedrawOff off(*this);
        TsSkinnedControl<Base, TsCtrlSkinData>::WndProc(message);
    }
    focusRepaintLock_ = false;
    if (fadeTimer_ != nullptr)
        fadeTimer_->FadeStep();
    else
        data.Invalidate();
}

template <class Base>
void TsPushButton<Base>::WndProc(TMessage& message) {
    TsCommonData& data = this->SkinData();
    if (HandleAlwaysCommands(message)) return;
    if constexpr (std::is_same_v<Base, TButton>) {
        // The plain button answers owner-draw measuring with its own size.
        if (message.Msg == CN_MEASUREITEM && message.LParam != 0) {
            auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
            item.itemWidth = static_cast<UINT>(this->Width());
            item.itemHeight = static_cast<UINT>(this->Height());
            message.Result = 1;
            return;
        }
    }
    // Unskinned path: owner drawing goes to DrawUnskinnedItem, and hover is tracked only while
    // enabled and not being destroyed.
    if (!data.IsSkinned()) {
        if (message.Msg == CN_DRAWITEM && message.LParam != 0) {
            DrawUnskinnedItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam));
            message.Result = 1;
            return;
        }
        bool interactive = this->Enabled() && !ButtonGoing(*this);
        const bool hoverMessage = message.Msg == CM_MOUSEENTER || message.Msg == CM_MOUSELEAVE;
        // A push button going away tells the program of no hover any more.
        if constexpr (std::is_same_v<Base, TButton>)
            if (hoverMessage && ButtonGoing(*this)) return;
        if (message.Msg == CM_MOUSEENTER && interactive) data.MouseInside = true;
        if (message.Msg == CM_MOUSELEAVE && interactive) data.MouseInside = false;
        TsSkinnedControl<Base, TsCtrlSkinData>::WndProc(message);
        // The push button's face without skin shows the pointer over it.
        if constexpr (std::is_same_v<Base, TButton>)
            if (hoverMessage) this->Repaint();
        return;
    }
    SkinnedWndProc(message);
}

// Works in three stages. Skin commands and selected messages are handled first, some returning
// early. The rest go to SharedControlMessageHandler and then the base. A second switch then reacts
// to the base's outcome, unless the button is being destroyed.
template <class Base>
void TsPushButton<Base>::SkinnedWndProc(TMessage& message) {
    using Inherited = TsSkinnedControl<Base, TsCtrlSkinData>;
    TsCommonData& data = this->SkinData();
    if (message.Msg == SkinCommandMessage) {
        switch (SkinCommandOf(message.WParam)) {
            case scResumePainting:
                // Repaints only when updating was still on; otherwise the command goes on to the
                // shared handler.
                if (data.CheckUpdating()) {
                    data.SetUpdating(false);
                    this->Repaint();
                    return;
                }
                break;
            case scSetUrgentPainting:
                // The picture kept until now is renewed as the keeping ends.
                if (data.PaintUrgent) PrepareCache();
                SharedControlMessageHandler(message, &data);
                return;
            default: break;
        }
    }
    switch (message.Msg) {
        case WM_MOVE: {
            // Moving changes what shows through, so the face is rebuilt only for a transparent
            // section, or a hot-transparent one in a non-normal state.
            const TsGeneralData* section = data.Section();
            if (section != nullptr &&
                (section->Transparency > 0 || (section->HotTransparency > 0 && CurrentState() != 0))) {
                data.BackgroundDirty = true;
                this->Repaint();
            }
            break;
        }
        case WM_SIZE:
            RegionChanged = true;
            // A glow drawn for the old size would stand around the button.
            if constexpr (std::is_same_v<Base, TButton>) FreeAllGlowEffects(false);
            break;
        case WM_WINDOWPOSCHANGING: RegionChanged = true; break;
        case WM_WINDOWPOSCHANGED:
            RegionChanged = true;
            data.BackgroundDirty = true;
            break;
        case WM_SETFOCUS:
        case CM_ENTER: FocusChanged(message, true); return;
        case WM_KILLFOCUS:
        case CM_EXIT:
            // The push button's region follows its look without the focus.
            if constexpr (std::is_same_v<Base, TButton>) RegionChanged = true;
            FocusChanged(message, false);
            return;
        // WM_ENABLE never reaches the base here; the look is refreshed on CM_ENABLEDCHANGED after
        // the base.
        case WM_ENABLE: return;
        case WM_SETTEXT:
            // While showing, the text is set with redraw off and the fade stopped; CM_TEXTCHANGED
            // then invalidates the skin data.
            if (this->Showing()) {
                StopControlFade(fadeTimer_);
                TsRedrawOff off(*this);
                Inherited::WndProc(message);
                return;
            }
            break;
        case WM_PAINT:
            if (this->Visible() && this->Parent() != nullptr) {
                PaintHandler(reinterpret_cast<HDC>(message.WParam));
                message.Result = 0;
                return;
            }
            break;
        case WM_ERASEBKGND:
            // The result is always 0, so the system never paints its own background behind the
            // cached face.
            if (this->Visible()) {
                bool fadeRunning = fadeTimer_ != nullptr && fadeTimer_->Enabled();
                // The paint that sent this erase copies the whole cache next: a copy here
                // would only be painted over.
                const bool paintCopiesNext = beginningPaint_ && !fadeRunning && !data.CheckUpdating();
                // Only a clean cache with no fade is used for the copy, and only when a DC came
                // with the message.
                if (message.WParam != 0 && data.CacheBitmap != nullptr && !data.BackgroundDirty && !fadeRunning &&
                    !paintCopiesNext) {
                    RECT all{0, 0, this->Width(), this->Height()};
                    PaintChildControls(*this, data, all, all, reinterpret_cast<HDC>(message.WParam), false, 0, 0);
                }
                message.Result = 0;
                return;
            }
            break;
        case WM_UPDATEUISTATE:
            if (this->Visible()) {
                // The push button says it took the change; the bit button passes on nothing.
                message.Result = std::is_same_v<Base, TButton> ? 1 : 0;
                return;
            }
            break;
        case WM_PRINT:
            // Setting RegionChanged makes PaintHandler rebuild the cache for the print DC;
            // ApplyRegion does not give the region to that DC.
            RegionChanged = true;
            data.SetUpdating(false);
            PaintHandler(reinterpret_cast<HDC>(message.WParam));
            return;
        case CM_DIALOGCHAR:
            // A space typed while focused redraws the pressed look at once, with the glow removed.
            if (this->Enabled() && this->Focused() && message.WParam == VK_SPACE) {
                StopControlFade(fadeTimer_);
                RegionChanged = true;
                data.BackgroundDirty = true;
                data.RemoveGlow();
                this->Repaint();
            }
            break;
        case CM_TEXTCHANGED:
            if (!ButtonGoing(*this)) data.Invalidate();
            return;
        case CM_FOCUSCHANGED:
            if (this->Visible()) {
                if (focusRepaintLock_) {
                    Inherited::WndProc(message);
                    return;
                }
                TsRedrawOff off(*this);
                Inherited::WndProc(message);
                return;
            }
            break;
        case CM_MOUSEENTER:
            // The MouseInside check keeps a repeated enter from restarting the fade.
            // BackgroundDirty is cleared so the fade drives the change, not a full rebuild in
            // PaintHandler.
            if (this->Enabled() && !data.MouseInside) {
                data.MouseInside = true;
                data.BackgroundDirty = false;
                StartFade(false, aeMouseEnter);
            }
            break;
        case CM_MOUSELEAVE:
            if (this->Enabled()) {
                data.MouseInside = false;
                data.BackgroundDirty = false;
                StartFade(false, aeMouseLeave);
            }
            break;
        case CM_UIACTIVATE: data.SetUpdating(false); break;
        // The skinned face comes from WM_PAINT, so owner drawing is claimed as done with empty
        // parameters.
        case CN_DRAWITEM:
            message.WParam = 0;
            message.LParam = 0;
            message.Result = 1;
            return;
        default: break;
    }
    if (SharedControlMessageHandler(message, &data)) return;
    Inherited::WndProc(message);
    if (ButtonGoing(*this)) return;
    switch (message.Msg) {
        case WM_SETFONT:
            if (this->Visible()) {
                // A new font changes the caption, so the cached face is invalidated.
                data.SetUpdating(false);
                data.Invalidate();
            }
            break;
        case CM_CANCELMODE: data.RemoveGlow(); break;
        case WM_KEYUP:
            // The release of a space press shows the button up again.
            if (message.WParam == VK_SPACE) {
                RegionChanged = true;
                data.BackgroundDirty = true;
                this->Repaint();
            }
            break;
        case CM_VISIBLECHANGED:
            // Only becoming visible triggers the rebuild; a zero WParam is a hide.
            if (message.WParam != 0) {
                data.BackgroundDirty = true;
                data.SetUpdating(false);
                this->Repaint();
            }
            break;
        case CM_ENABLEDCHANGED:
            if (this->Visible()) {
                if (!this->Enabled()) StopControlFade(fadeTimer_);
                data.SetUpdating(false);
                data.Invalidate();
            }
            break;
        case CM_ACTIONUPDATE:
            // The bit button follows its action's Enabled whenever the action is updated.
            if constexpr (!std::is_same_v<Base, TButton>) {
                if (auto* action = dynamic_cast<TCustomAction*>(this->Action())) this->SetEnabled(action->Enabled());
            }
            break;
        default: break;
    }
}

// Hints are off for the whole call, including Base::MouseDown. MouseClicked is set for any button
// when skinned and enabled, but only a left press on a button that is not down starts the half
// fade toward the pressed look.
template <class Base>
void TsPushButton<Base>::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TsCommonData& data = this->SkinData();
    if (data.IsSkinned() && this->Enabled()) {
        data.SetUpdating(false);
        std::unique_ptr<TsHintsOffWhilePressing> hints;
        if (button == mbLeft) hints = std::make_unique<TsHintsOffWhilePressing>();
        MouseClicked = true;
        if (button == mbLeft && !down_) {
            RegionChanged = true;
            data.SetUpdating(data.CheckUpdating());
            data.BackgroundDirty = false;
            StartFade(true, aeMouseDown);
        }
    }
    Base::MouseDown(button, shift, x, y);
}

// Returns before Base::MouseUp while destroying. A release with no recorded click stops any fade.
// A left release after a click fades back from the pressed look.
template <class Base>
void TsPushButton<Base>::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (ButtonGoing(*this)) return;
    TsCommonData& data = this->SkinData();
    if (data.IsSkinned() && this->Enabled()) {
        if (!MouseClicked) {
            StopControlFade(fadeTimer_);
        } else {
            MouseClicked = false;
            if (button == mbLeft) {
                if (fadeTimer_ != nullptr && fadeTimer_->Level < fadeTimer_->StepTotal) {
                    // The press has not been shown to its end: show it before fading back.
                    StopControlFade(fadeTimer_);
                    data.BackgroundDirty = true;
                    // The forced flag is on only for this one immediate redraw, so CurrentState
                    // reports pressed even if the button state has already cleared.
                    ForcePressedLook = true;
                    RedrawControlNow(*this);
                    ForcePressedLook = false;
                    // Lets queued messages run for 30 units of WaitProcessingMessages so the full
                    // press stays on screen briefly.
                    WaitProcessingMessages(30);
                }
                data.SetUpdating(false);
                RegionChanged = true;
                data.BackgroundDirty = false;
                StartFade(true, aeMouseUp);
            }
        }
    }
    Base::MouseUp(button, shift, x, y);
}

// ----- TsBitBtn -----

namespace {
// Control kind passed to the shared base constructor for the bit button.
constexpr int kBitBtnKind = 94;
}

TsBitBtn::TsBitBtn(TComponent* owner) : TsPushButton(owner, kBitBtnKind) {
    // The starting layout and spacing are recorded so NoteChangesSinceLastBuild and Invalidate can
    // detect later changes.
    lastLayout_ = TBitBtn::Layout();
    oldSpacing_ = Spacing();
    // A new glyph bitmap is a new look.
    std::function<void()> previous = Glyph().OnChange;
    // Any earlier OnChange handler still runs first. The face is marked dirty only outside loading
    // and destroying.
    Glyph().OnChange = [this, previous] {
        if (previous) previous();
        if ((ComponentState() & (csLoading | csDestroying)) == 0) SkinData().BackgroundDirty = true;
    };
    AfterConstruction();
}

// Marks the cache dirty only when spacing or layout differ from the recorded values, then records
// the new ones.
void TsBitBtn::NoteChangesSinceLastBuild() {
    if (Spacing() == oldSpacing_ && TBitBtn::Layout() == lastLayout_) return;
    oldSpacing_ = Spacing();
    lastLayout_ = TBitBtn::Layout();
    SkinData().BackgroundDirty = true;
}

void TsBitBtn::Loaded() {
    TsPushButton::Loaded();
    // When the image list supplies a valid glyph, the glyph bitmap is emptied, leaving the list as
    // its only source.
    if (ImagesSupplyGlyph()) Glyph().SetSize(0, 0);
}

void TsBitBtn::Invalidate() {
    if (TBitBtn::Layout() != lastLayout_) {
        lastLayout_ = TBitBtn::Layout();
        SkinData().BackgroundDirty = true;
    }
    TsPushButton::Invalidate();
}

void TsBitBtn::SetBlend(int value) {
    // Out-of-range values are clamped: 150 becomes 100, and if blend_ is already 100 nothing is
    // invalidated.
    value = std::clamp(value, 0, 100);
    if (blend_ == value) return;
    blend_ = value;
    SkinData().Invalidate();
}

void TsBitBtn::SetTextOffset(int value) {
    if (textOffset_ == value) return;
    textOffset_ = value;
    SkinData().Invalidate();
}

bool TsBitBtn::ImagesSupplyGlyph() {
    // True only for a non-empty list and an index in [0, Count).
    return Images() != nullptr && Images()->Count() > 0 && ImageIndex() >= 0 && ImageIndex() < Images()->Count();
}

// The source width is split across the frame count, with NumGlyphs below 1 treated as 1. A 64-wide
// strip with NumGlyphs 4 gives a 16-wide glyph. Image-list size is preferred over the glyph
// bitmap.
SIZE TsBitBtn::GlyphSize() {
    int frames = std::max(NumGlyphs(), 1);
    if (ImagesSupplyGlyph()) return SIZE{Images()->Width() / frames, Images()->Height()};
    if (!Glyph().Empty()) return SIZE{Glyph().Width() / frames, Glyph().Height()};
    return SIZE{0, 0};
}

// Measures the caption on the cache bitmap's canvas, so that bitmap is prepared even for unskinned
// drawing. CalcButtonLayout then fills GlyphPos and CaptionRect from the client rectangle.
void TsBitBtn::Layout() {
    TsCommonData& data = SkinData();
    data.PrepareCacheBitmap();
    TCanvas& canvas = data.CacheBitmap->Canvas();
    AssignFontIfDifferent(canvas.Font(), Font());
    SIZE glyph = GlyphSize();
    std::string caption = Text();
    int available = 0;
    if (showCaption_ && !caption.empty()) {
        // Only the width used for measuring treats a negative Margin as 0; CalcButtonLayout gets
        // Margin as it is.
        int margin = std::max(Margin(), 0);
        available = Width() - 2 * margin;
        TButtonLayout layout = TBitBtn::Layout();
        // Side layouts take glyph and spacing from the text width. Width 100, Margin 4, a 16-wide
        // glyph and Spacing 4 leave 100 - 8 - 20 = 72.
        if ((layout == blGlyphLeft || layout == blGlyphRight) && glyph.cx > 0) available -= glyph.cx + Spacing();
    }
    SIZE text{0, 0};
    // With no room, or no caption shown, the text size stays 0 by 0.
    if (available > 0) {
        UINT flags =
            DT_CALCRECT | DT_EXPANDTABS | TextAlignFlags(*this, textAlignment_) | (WordWrap() ? DT_WORDBREAK : 0);
        RECT r{0, 0, available, 0};
        DrawText(canvas.Handle(), caption.c_str(), static_cast<int>(caption.size()), &r, flags);
        // The measured width is capped at the available width; word wrap only grows the height.
        text = SIZE{std::min(RectWidth(r), available), RectHeight(r)};
    }
    // Flag passed to CalcButtonLayout only when right-to-left alignment is in use.
    constexpr unsigned kRightToLeft = 2;
    CalcButtonLayout(ClientRect(), glyph, text, static_cast<int>(TBitBtn::Layout()), static_cast<int>(alignment_),
                     Margin(), Spacing(), GlyphPos, CaptionRect, UseRightToLeftAlignment() ? kRightToLeft : 0);
}

// Places the glyph at GlyphPos with the glyph size. A pressed CurrentState shifts it by 1,1.
// Reflected moves it up by one sixth of its width, so an 18-wide glyph rises 3.
RECT TsBitBtn::BitBtnGlyphRect() {
    SIZE size = GlyphSize();
    RECT r{GlyphPos.x, GlyphPos.y, GlyphPos.x + size.cx, GlyphPos.y + size.cy};
    if (CurrentState() == 2) r = MovedRect(r, 1, 1);
    if (Reflected()) r = MovedRect(r, 0, -(size.cx / 6));
    return r;
}

// Collects everything DrawButtonGlyph reads. GlyphRect uses the unclamped CurrentState for the
// press offset, while State is the clamped PaintState.
TsButtonGlyphInputs TsBitBtn::ButtonGlyphInputs() {
    TsButtonGlyphInputs in;
    in.Images = Images();
    in.Glyph = &Glyph();
    in.ImageIndex = ImageIndex();
    in.GlyphRect = BitBtnGlyphRect();
    in.FrameCount = std::max(NumGlyphs(), 1);
    in.Blend = blend_;
    in.Down = Down();
    in.Grayed = grayed_;
    in.State = PaintState();
    in.DisabledGlyphKind = disabledGlyphKind_;
    in.Reflected = Reflected();
    return in;
}

// With no canvas given, the caption goes into the skin cache bitmap. The caption rectangle moves
// 1,1 when the clamped paint state is 2, and long text ends in an ellipsis.
void TsBitBtn::DrawCaption(TCanvas* canvas) {
    TsCommonData& data = SkinData();
    if (canvas == nullptr) canvas = &data.CacheBitmap->Canvas();
    AssignFontIfDifferent(canvas->Font(), Font());
    canvas->Brush().SetStyle(bsClear);
    const int state = PaintState();
    RECT r = CaptionRect;
    if (state == 2) r = MovedRect(r, 1, 1);
    UINT flags =
        TextAlignFlags(*this, textAlignment_) | DT_EXPANDTABS | DT_END_ELLIPSIS | (WordWrap() ? DT_WORDBREAK : 0);
    if (UseRightToLeftReading()) flags |= DT_RTLREADING;
    DrawControlText(*canvas, Text(), Enabled(), r, flags, data, state != 0);
    // The focus frame follows the moved caption rectangle and appears only when the caption is
    // shown.
    if (ShowCaption()) DrawFocusFrame(*canvas, r);
}

// Layout must run first so CaptionRect and GlyphPos are current for this canvas.
void TsBitBtn::DrawUnskinnedContent(TCanvas& canvas) {
    Layout();
    if (showCaption_) DrawCaption(&canvas);
    DrawButtonGlyph(*this, &canvas);
}

// Builds the skinned face in a fixed order: background (with borders when drawOverBorder_),
// layout, caption, glyph, borders over the content otherwise, disabled look. OnPaint then gets the
// finished cache bitmap.
void TsBitBtn::PrepareCache() {
    TsCommonData& data = SkinData();
    if (!data.IsSkinned()) return;
    const int state = PaintState();
    TsBackgroundSource backdrop = PaintFaceBackground(state, drawOverBorder_);
    Layout();
    if (showCaption_) DrawCaption(nullptr);
    DrawButtonGlyph(*this, nullptr);
    if (!drawOverBorder_) PaintBordersOver(state, backdrop);
    FinishCache(backdrop);
    if (OnPaint) OnPaint(this, *data.CacheBitmap);
}

// The template's members are defined in this file, so both bases are instantiated here.
template class TsPushButton<TBitBtn>;
template class TsPushButton<TButton>;

}  // namespace parch
