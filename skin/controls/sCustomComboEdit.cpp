/*
 * A skinned one-line edit with a speed button docked on its right that opens or closes a popup
 * control. The button keeps its own cache bitmap: it copies the edit's face cache at the button's
 * place, then draws its glyph (the glyph mode's own image list, or a three-frame default glyph)
 * over it. Hover changes fade from the old cache picture to the rebuilt one through an animation
 * timer. Messages go through HandleBeforeMaskEdit, then the mask edit, then HandleAfterMaskEdit.
 * The edit keeps its text margins clear of the button, places the popup with ComboPopupPosition,
 * and closes the popup when focus or a cancel-mode message comes from outside it.
 */
#include "skin/controls/sCustomComboEdit.h"

#include <algorithm>

#include "framework/Application.h"
#include "framework/Messages.h"
#include "framework/Screen.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/EditClass.h"
#include "platform/win/Messages.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "platform/gdi/Drawing.h"
#include "skin/engine/sScopedPaint.h"
#include "platform/win/Painting.h"
#include "platform/win/SystemValues.h"
#include "skin/engine/acAlphaImageList.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sColorTransforms.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sScopedPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

namespace {

// Both values are applied in the constructor: the kind goes into the skin data's ControlKind, and
// the height becomes the initial Height.
constexpr int kComboEditKind = 138;
constexpr int kComboEditHeight = 21;

// True while the component is being destroyed or loaded; the painting and fading paths then only
// mark caches dirty or return.
bool ComboEditGoing(const TComponent& c) {
    return (c.ComponentState() & (csDestroying | csLoading)) != 0;
}

// An index is usable only with a non-null list and a value in 0..Count-1, so -1 or an index past
// the end gives false.
bool ListHolds(const TCustomImageList* list, int index) {
    return list != nullptr && index >= 0 && index < const_cast<TCustomImageList*>(list)->Count();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The button

TsEditButton::TsEditButton(TsCustomComboEdit& owner) : TsSpeedButton(&owner), owner_(owner) {
    // The button is flat and docks against the edit's right edge. It is 22 wide until Invalidate
    // sets it to the glyph width. Only mouse enter and leave are animated events.
    SkinData().SetSkinSection("SPEEDBUTTON_SMALL");
    SetDisabledGlyphKind(1u << dgBlended);
    SetFlat(true);
    SetCursor(crArrow);
    SetAlign(alRight);
    SetWidth(22);
    SetShowCaption(false);
    AnimatEvents = (1u << aeMouseEnter) | (1u << aeMouseLeave);
}

// With the glyph mode's own images, the index follows the button state (2 pressed, 1 hot,
// otherwise normal). An index outside the list falls back to the normal one: in state 1 with
// ImageIndexHot -1, ImageIndex is used. Otherwise the default glyph list is used with three
// frames. If the id is not in that list, the Selection is returned as constructed.
TsEditButton::Selection TsEditButton::SelectGlyph() {
    TsGlyphMode& mode = owner_.GlyphMode();
    Selection chosen;
    if (mode.HasOwnImage()) {
        chosen.Images = mode.Images();
        int state = CurrentState();
        int index = state == 2 ? mode.ImageIndexPressed() : state == 1 ? mode.ImageIndexHot() : mode.ImageIndex();
        chosen.ImageIndex = ListHolds(chosen.Images, index) ? index : mode.ImageIndex();
        chosen.FrameCount = 1;
        return chosen;
    }
    TsAlphaImageList& defaults = DefaultButtonGlyphs();
    if (ListHolds(&defaults, owner_.DefaultGlyphId())) {
        chosen.Images = &defaults;
        chosen.ImageIndex = owner_.DefaultGlyphId();
        chosen.FrameCount = 3;
    }
    return chosen;
}

// The glyph is centred. For a 22 by 21 button and a 16 by 16 glyph, p is (3,2); the pressed state
// moves it one pixel to (4,3). Blend and graying apply only to the glyph mode's own images.
TsButtonGlyphInputs TsEditButton::ButtonGlyphInputs() {
    TsGlyphMode& mode = owner_.GlyphMode();
    const Selection chosen = SelectGlyph();
    TsButtonGlyphInputs in;
    in.Images = chosen.Images;
    in.ImageIndex = chosen.ImageIndex;
    in.FrameCount = chosen.FrameCount;
    in.State = CurrentState();
    in.Down = false;
    in.Blend = mode.HasOwnImage() ? Blend() : 0;
    in.Grayed = mode.HasOwnImage() && Grayed();
    in.DisabledGlyphKind = DisabledGlyphKind();
    in.Reflected = false;
    const int gw = mode.GlyphWidth(), gh = mode.GlyphHeight();
    POINT p{(Width() - gw) / 2, (Height() - gh) / 2};
    if (in.State == 2) p = POINT{p.x + 1, p.y + 1};
    in.GlyphRect = RECT{p.x, p.y, p.x + gw, p.y + gh};
    return in;
}

// The edit's cache is rebuilt first when dirty, because the button's background is copied from it
// at the button's Left and Top plus ButtonOffset. Without a face, the cache is filled with the
// edit's colour. The glyph is then drawn into the cache, the dirty flag is cleared, and the
// disabled look goes over the result.
void TsEditButton::PrepareButtonCache() {
    TsCommonData& data = SkinData();
    data.PrepareCacheBitmap();
    TBitmap& cache = *data.CacheBitmap;
    TsCtrlSkinData& edit = owner_.SkinData();
    if (edit.BackgroundDirty) owner_.PrepareCache();
    const int bo = owner_.ButtonOffset();
    TBitmap* face = edit.CacheBitmap.get();
    if (face != nullptr && !face->Empty())
        BitBlt(cache.Canvas().Handle(), 0, 0, Width(), Height(), face->Canvas().Handle(), bo + Left(), bo + Top(),
               SRCCOPY);
    else
        FillBitmapRect32(cache, RECT{0, 0, Width(), Height()}, owner_.Color());
    DrawButtonGlyph(*this, nullptr);
    data.BackgroundDirty = false;
    if (!Enabled() && face != nullptr)
        ApplyDisabledLook(cache, owner_.DisabledKind(), owner_.Color(), InitBackgroundSource(face, 2, 2),
                          POINT{Left(), Top()});
}

// Draws the button into another DC, such as the edit's, at the given point. While a fade runs, its
// current frame is shown instead of the cache. When the edit is unskinned, the button repaints
// itself instead.
void TsEditButton::PaintTo(HDC dc, POINT at) {
    if (dc == nullptr || Width() <= 0 || Height() <= 0) return;
    if (!owner_.SkinData().IsSkinned()) {
        Repaint();
        return;
    }
    PrepareButtonCache();
    BitBlt(dc, at.x, at.y, Width(), Height(), ShownPicture().Canvas().Handle(), 0, 0, SRCCOPY);
}

void TsEditButton::Paint() {
    if (Width() <= 0 || Height() <= 0) return;
    TsCtrlSkinData& edit = owner_.SkinData();
    if (!edit.IsSkinned()) {
        PaintUnskinned();
        return;
    }
    // While painting is suspended, the only thing drawn is a print aimed at this button's own
    // canvas.
    if ((edit.PaintSuspended || SkinPaintingSuspended()) &&
        (edit.PrintTarget == nullptr || edit.PrintTarget != Canvas().Handle()))
        return;
    PrepareButtonCache();
    BitBlt(Canvas().Handle(), 0, 0, Width(), Height(), ShownPicture().Canvas().Handle(), 0, 0, SRCCOPY);
}

// The classic face of the framework's button with the glyph over it.
void TsEditButton::PaintUnskinned() {
    TSpeedButton::Paint();
    DrawButtonGlyph(*this, &Canvas());
}

// Uses the fade frame only if a fade runs and its frame matches the button's size; otherwise the
// cache is used.
TBitmap& TsEditButton::ShownPicture() {
    if (fade_ != nullptr && fade_->Enabled() && fade_->FrameImage->Width() == Width() &&
        fade_->FrameImage->Height() == Height())
        return *fade_->FrameImage;
    return *SkinData().CacheBitmap;
}

// Blits the shown picture straight into the edit's window DC at the button's place plus
// ButtonOffset, so a fade frame appears without a full repaint.
void TsEditButton::ShowNow() {
    if (ComboEditGoing(owner_) || !owner_.HandleAllocated() || !Visible() || Parent() == nullptr) return;
    if (!IsWindowVisible(owner_.Handle())) return;
    TBitmap& picture = ShownPicture();
    if (picture.Empty()) return;
    TsWindowDCScope target(owner_.Handle());
    if (target.Handle() == nullptr) return;
    const int bo = owner_.ButtonOffset();
    BitBlt(target.Handle(), bo + Left(), bo + Top(), Width(), Height(), picture.Canvas().Handle(), 0, 0, SRCCOPY);
}

// The mouse came or went: the edit takes its hot or normal face at its next paint, and the
// button fades to its new look over it (or shows it at once where fading is not possible).
void TsEditButton::HoverChanged(bool inside) {
    TsCommonData& data = SkinData();
    // A repeated enter or leave changes nothing.
    if (data.MouseInside == inside) return;
    data.MouseInside = inside;
    // Leaving releases a pressed button.
    if (!inside && state_ == bsDown) state_ = bsUp;
    // The edit's face depends on the button's hover state (see PaintState), so the edit is rebuilt
    // too.
    owner_.SkinData().BackgroundDirty = true;
    if (ComboEditGoing(owner_)) {
        data.BackgroundDirty = true;
        return;
    }
    if (owner_.SkinData().IsSkinned())
        FadeToNewLook(AnimatEventAllowed(inside ? aeMouseEnter : aeMouseLeave, AnimatEvents));
    else
        Invalidate();
    owner_.Invalidate();
}

void TsEditButton::FadeToNewLook(bool allowed) {
    TsCommonData& data = SkinData();
    const TsGeneralData* section = data.Section();
    // canFade is computed before BackgroundDirty is set, because a fade needs the present cache as
    // its start picture; a cache that is already dirty cannot serve as one.
    const bool canFade = allowed && !SkinLoading && !FadingStopped && section != nullptr && section->FadingEnabled &&
                         Enabled() && Visible() && data.CacheBitmap != nullptr && !data.CacheBitmap->Empty() &&
                         !data.BackgroundDirty;
    data.BackgroundDirty = true;
    if (canFade) {
        StartFade();
    } else {
        StopFade(false);
        Invalidate();
    }
}

// The cache still holds the old look: it becomes the fade's first picture, the cache is rebuilt
// in the new look and the first frame shows at once. A fade that was running reverses from
// where it stood.
void TsEditButton::StartFade() {
    // A running fade is replaced by one going back from where it stood. With StepTotal 10 and
    // Level 3, the new fade starts at level 7; a fresh fade starts at 1.
    int level = 1;
    if (fade_ != nullptr) {
        level = std::max(fade_->StepTotal - fade_->Level, 1);
        fade_.reset();
    }
    auto timer = std::make_unique<TsAnimTimer>(nullptr);
    timer->PrepareAnim(SkinData());
    // A timer with no steps leaves the button without a fade.
    if (timer->StepTotal <= 0) return;
    timer->Level = level;
    TBitmap& cache = *SkinData().CacheBitmap;
    // The old look is copied out before PrepareButtonCache overwrites the cache.
    timer->StartImage = NewPf32Bitmap(cache.Width(), cache.Height());
    BitBlt(timer->StartImage->Canvas().Handle(), 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0,
           SRCCOPY);
    fade_ = std::move(timer);
    PrepareButtonCache();
    fade_->SetEnabled(true);
    fade_->AnimStep();
}

// A fade that never stepped (Level 0) needs no repaint. Otherwise, with repaint asked and the edit
// not going away, the cache is rebuilt in the current look and shown at once.
void TsEditButton::StopFade(bool repaint) {
    if (fade_ == nullptr) return;
    fade_->SetEnabled(false);
    const bool stepped = fade_->Level != 0;
    fade_.reset();
    if (!repaint || !stepped || ComboEditGoing(owner_)) return;
    SkinData().BackgroundDirty = true;
    if (owner_.SkinData().IsSkinned()) {
        PrepareButtonCache();
        ShowNow();
    }
}

// A frame-ready command shows the frame straight away, and scNextFadeFrame ends the fade with a
// repaint. Mouse enter and leave never reach the speed button base. Clicks, visibility changes and
// disabling cancel the fade before the base handles the message.
void TsEditButton::WndProc(TMessage& message) {
    if (message.Msg == SkinCommandMessage) {
        switch (SkinCommandOf(message.WParam)) {
            case scAnimationFrameReady:
                SkinData().SetUpdating(false);
                ShowNow();
                return;
            case scNextFadeFrame: StopFade(true); return;
            default: break;
        }
    }
    switch (message.Msg) {
        case CM_MOUSEENTER:
        case CM_MOUSELEAVE: HoverChanged(message.Msg == CM_MOUSEENTER); return;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case CM_VISIBLECHANGED: StopFade(false); break;
        case CM_ENABLEDCHANGED:
            if (!Enabled()) StopFade(false);
            break;
        default: break;
    }
    TsSpeedButton::WndProc(message);
}

// ---------------------------------------------------------------------------------------------
// Popup placement

POINT ComboPopupPosition(POINT editTopLeft, SIZE edit, SIZE popup, RECT desktop, bool alignRight) {
    // The popup goes below the edit, or above it when it would pass the desktop's height. X is
    // then clamped, while Y is not. Example on a 1920 by 1080 desktop at 0,0: an edit at (100,900)
    // sized 150x21 with a 200x300 popup gives y 921, and 921+300 > 1080, so y becomes 600.
    // Left-aligned, x is 100; right-aligned, x is 100+150-200 = 50.
    const int desktopWidth = desktop.right - desktop.left;
    const int desktopHeight = desktop.bottom - desktop.top;
    POINT at{0, editTopLeft.y + edit.cy};
    if (at.y + popup.cy > desktopHeight) at.y = editTopLeft.y - popup.cy;
    if (alignRight) {
        at.x = editTopLeft.x + edit.cx - popup.cx;
        if (at.x < desktop.left) at.x += popup.cx - edit.cx;
    } else {
        at.x = editTopLeft.x;
        if (at.x + popup.cx > desktopWidth) at.x += edit.cx - popup.cx;
    }
    at.x = std::max(static_cast<int>(desktop.left),
                    std::min(static_cast<int>(at.x), desktopWidth - static_cast<int>(popup.cx)));
    return at;
}

// ---------------------------------------------------------------------------------------------
// The edit

TsCustomComboEdit::TsCustomComboEdit(TComponent* owner) : TsMaskEdit(owner) {
    // Clicks go through DoClick, so ReadOnly can block them. The glyph mode is linked to the
    // button, which it resizes and redraws.
    SkinData().ControlKind = kComboEditKind;
    SetAutoSize(false);
    button_ = new TsEditButton(*this);
    button_->SetParent(this);
    button_->SetVisible(true);
    button_->OnClick = [this](TObject*) { DoClick(); };
    glyphMode_ = std::make_unique<TsGlyphMode>(this);
    glyphMode_->Button = button_;
    SetHeight(kComboEditHeight);
}

// Unhooks the key handler, the glyph mode's link to the button and the button's click handler
// before the members are released.
TsCustomComboEdit::~TsCustomComboEdit() {
    OnKeyDown = nullptr;
    if (glyphMode_ != nullptr) glyphMode_->Button = nullptr;
    glyphMode_.reset();
    if (button_ != nullptr) button_->OnClick = nullptr;
}

// Button coordinates are client-relative. Painting into the edit's window DC adds this offset: 2
// with a 3D border, 0 otherwise.
int TsCustomComboEdit::ButtonOffset() const {
    return BorderStyle() != bsNone && Ctl3D() ? 2 : 0;
}

bool TsCustomComboEdit::ButtonShown() const {
    return button_ != nullptr && showButton_ && button_->Visible();
}

void TsCustomComboEdit::SetShowButton(bool value) {
    if (showButton_ == value) return;
    showButton_ = value;
    Invalidate();
    UpdateEditRect();
}

// The window is read-only whenever ReadOnly is set or direct input is off; this setter and
// SetReadOnly both keep that rule.
void TsCustomComboEdit::SetDirectInput(bool value) {
    TCustomEdit::SetReadOnly(!value || readOnly_);
    directInput_ = value;
}

void TsCustomComboEdit::SetReadOnly(bool value) {
    if (readOnly_ == value) return;
    readOnly_ = value;
    TCustomEdit::SetReadOnly(value || !directInput_);
}

// The glyph decides the button's width, so the margins are recomputed.
void TsCustomComboEdit::SetDefaultGlyphId(int value) {
    if (defaultGlyphId_ == value) return;
    defaultGlyphId_ = value;
    glyphMode_->Changed();
    UpdateEditRect();
}

bool TsCustomComboEdit::PopupVisible() const {
    return Popup != nullptr && Popup->Visible();
}

void TsCustomComboEdit::DoClick() {
    if (ReadOnly()) return;
    ButtonClick();
}

// OnButtonClick runs first, then the popup toggles.
void TsCustomComboEdit::ButtonClick() {
    if (OnButtonClick) OnButtonClick(this);
    if (PopupVisible())
        PopupCloseUp();
    else
        PopupDropDown();
}

void TsCustomComboEdit::SelectAllText() {
    // Selecting from 0 to -1 selects all the text.
    if (!Text().empty() && HandleAllocated()) SendMessage(Handle(), EM_SETSEL, 0, static_cast<LPARAM>(-1));
}

// The popup is hidden and sized first, then placed by ComboPopupPosition on the whole virtual
// screen. It is made stay-on-top when the parent form is, then positioned and shown with
// SetWindowPos relative to the main form, the parent form, or HWND_TOP.
void TsCustomComboEdit::PopupDropDown() {
    if (Popup == nullptr || ReadOnly() || Popup->Visible()) return;
    Popup->SetVisible(false);
    Popup->SetBounds(Popup->Left(), Popup->Top(), PopupWidth, PopupHeight);
    const POINT topLeft = Parent() != nullptr ? Parent()->ClientToScreen(POINT{Left(), Top()}) : POINT{Left(), Top()};
    const RECT desktop{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                       GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                       GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    const POINT at =
        ComboPopupPosition(topLeft, SIZE{Width(), Height()}, SIZE{PopupWidth, PopupHeight}, desktop, PopupAlignRight);
    auto* popupForm = dynamic_cast<TCustomForm*>(Popup);
    TCustomForm* parentForm = ParentForm();
    if (popupForm != nullptr && parentForm != nullptr && parentForm->FormStyle() == fsStayOnTop)
        popupForm->SetFormStyle(fsStayOnTop);
    Popup->SetBounds(at.x, at.y, PopupWidth, PopupHeight);
    if (Popup->HandleAllocated() || popupForm != nullptr) {
        TCustomForm* after =
            Application != nullptr && Application->MainForm() != nullptr ? Application->MainForm() : parentForm;
        HWND insertAfter = after != nullptr && after->HandleAllocated() ? after->Handle() : HWND_TOP;
        SetWindowPos(Popup->Handle(), insertAfter, at.x, at.y, PopupWidth, PopupHeight, SWP_SHOWWINDOW);
    }
    Popup->SetVisible(true);
}

// A form popup is closed through Close, so its close handling runs; any other control is just
// hidden.
void TsCustomComboEdit::PopupCloseUp() {
    if (!PopupVisible()) return;
    if (auto* form = dynamic_cast<TCustomForm*>(Popup))
        form->Close();
    else
        Popup->SetVisible(false);
}

// Also syncs the button with ShowButton. When shown, it is visible and parented at the glyph
// width; otherwise it is detached and given width 0. Its cache is marked dirty unless a skin is
// being applied.
void TsCustomComboEdit::Invalidate() {
    TsMaskEdit::Invalidate();
    if (button_ == nullptr || glyphMode_ == nullptr) return;
    if (!SkinApplying) button_->SkinData().BackgroundDirty = true;
    if (showButton_) {
        button_->SetWidth(glyphMode_->GlyphWidth());
        if (!button_->Visible()) {
            button_->SetVisible(true);
            button_->SetParent(this);
        }
    } else if (button_->Visible()) {
        button_->SetVisible(false);
        button_->SetParent(nullptr);
        button_->SetWidth(0);
    }
    glyphMode_->Changed();
}

// Needs a parent and a window handle, so CreateWnd and Loaded call it again. The left margin is 2
// for a flat bordered edit; the right margin is the button's width.
void TsCustomComboEdit::UpdateEditRect() {
    if (Parent() == nullptr || !HandleAllocated()) return;
    const int left = BorderStyle() != bsNone && !Ctl3D() ? 2 : 0;
    const int buttonWidth = ButtonShown() ? button_->Width() : 0;
    // One line takes margins, not a text rectangle: the text stops short of the button.
    SendMessage(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(left, buttonWidth));
}

// Returns 1 (hot) when the edit is focused or its button is hovered, hot or focused, else 0.
int TsCustomComboEdit::PaintState() const {
    if (Focused()) return 1;
    if (button_ == nullptr) return 0;
    return button_->SkinData().MouseInside || button_->SkinData().IsHotOrFocused() ? 1 : 0;
}

// The text box lies inside the border inset, with 2 pixels of left padding without 3D, and stops
// at the button. With Width 150, inset 2 and a 22-wide button, its right edge is 126. A skinned
// edit always draws its text as enabled.
void TsCustomComboEdit::PaintText() {
    if (Text().empty()) return;
    TCanvas& canvas = SkinData().CacheBitmap->Canvas();
    canvas.Font().Assign(Font());
    const int bi = BorderInset();
    const int left = Ctl3D() ? 0 : 2;
    const int buttonWidth = ButtonShown() ? button_->Width() : 0;
    RECT r{bi + left, bi, Width() - bi - buttonWidth, Height() - bi};
    const bool enabled = Enabled() || SkinData().IsSkinned();
    DrawControlText(canvas, DisplayText(), enabled, r, TextAlignFlags(*this, taLeftJustify) | DT_NOPREFIX, SkinData(),
                    SkinData().IsHotOrFocused());
}

// The face runs on under the button (the mask edit's copy leaves the button's place out), so
// the whole cache is copied and the button drawn over it.
void TsCustomComboEdit::PaintFromCache(HDC dc) {
    TsMaskEdit::PaintFromCache(dc);
    TsCtrlSkinData& data = SkinData();
    if (!data.IsSkinned() || data.PaintSuspended || !HandleAllocated()) return;
    if (data.CacheBitmap == nullptr || data.CacheBitmap->Empty()) return;
    TsWindowDCScope target(Handle(), dc);
    if (target.Handle() == nullptr) return;
    BitBlt(target.Handle(), 0, 0, Width(), Height(), data.CacheBitmap->Canvas().Handle(), 0, 0, SRCCOPY);
    // While focused, the button comes from PaintBorder, which draws it whenever the edit is hot or
    // focused; a print still needs it drawn here.
    const bool printing = dc != nullptr && dc == data.PrintTarget;
    if ((!Focused() || printing) && ButtonShown()) {
        const int bo = ButtonOffset();
        button_->PaintTo(target.Handle(), POINT{bo + button_->Left(), bo + button_->Top()});
    }
}

void TsCustomComboEdit::PaintBorder(HDC dc) {
    TsMaskEdit::PaintBorder(dc);
    if (!SkinData().IsHotOrFocused() || !ButtonShown() || !HandleAllocated()) return;
    TsWindowDCScope target(Handle(), dc);
    if (target.Handle() == nullptr) return;
    const int bo = ButtonOffset();
    button_->PaintTo(target.Handle(), POINT{bo + button_->Left(), bo + button_->Top()});
}

// The edit's window clips its children, so the button's area is left to the button.
void TsCustomComboEdit::CreateParams(TCreateParams& params) {
    TsMaskEdit::CreateParams(params);
    // One line: the text names a file or a folder, a line break (Ctrl+Enter) has no place in it.
    params.Style |= WS_CLIPCHILDREN;
}

// Read-only state and margins live in the window, so a new window gets them again.
void TsCustomComboEdit::CreateWnd() {
    TsMaskEdit::CreateWnd();
    TCustomEdit::SetReadOnly(readOnly_ || !directInput_);
    UpdateEditRect();
}

void TsCustomComboEdit::Loaded() {
    TsMaskEdit::Loaded();
    UpdateEditRect();
}

void TsCustomComboEdit::Change() {
    // Change notifications are held back while the popup is open.
    if (PopupVisible()) return;
    TsMaskEdit::Change();
}

void TsCustomComboEdit::Notification(TComponent* component, TOperation operation) {
    TsMaskEdit::Notification(component, operation);
    // Drops references to removed components: the glyph images, the popup and the button.
    if (operation != TOperation::opRemove || glyphMode_ == nullptr) return;
    if (component == glyphMode_->Images()) glyphMode_->SetImages(nullptr);
    if (component == Popup) Popup = nullptr;
    if (component == button_) button_ = nullptr;
}

void TsCustomComboEdit::KeyDown(WORD& key, TShiftState shift) {
    TsMaskEdit::KeyDown(key, shift);
    // The ClickKey shortcut acts as a button click when there is a glyph, and the key is consumed.
    if (key != 0 && ShortCut(key, shift) == ClickKey && glyphMode_->GlyphWidth() > 0) {
        DoClick();
        key = 0;
    }
    UpdateEditRect();
}

void TsCustomComboEdit::KeyPress(char16_t& key) {
    // Enter and Escape are passed to the parent form as dialog keys. Enter is then swallowed after
    // the base has seen it.
    if (key == u'\r' || key == 27) {
        if (TCustomForm* form = ParentForm()) {
            if (form->HandleAllocated()) SendMessage(form->Handle(), CM_DIALOGKEY, key, 0);
        }
    }
    if (key == u'\r') {
        TsMaskEdit::KeyPress(key);
        key = 0;
        return;
    }
    TsMaskEdit::KeyPress(key);
}

void TsCustomComboEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (!SkinApplying) SkinData().BackgroundDirty = true;
    TsMaskEdit::MouseDown(button, shift, x, y);
    // Clicking in the edit closes an open popup.
    if (PopupVisible()) PopupCloseUp();
    UpdateEditRect();
}

// The button is hidden while the mask edit prints from the cache, so the base path leaves it out.
// The frame strips are then copied from the cache, and the button is painted at its offset.
void TsCustomComboEdit::PrintWithButton(HDC dc) {
    TsCtrlSkinData& data = SkinData();
    data.SetUpdating(false);
    if (data.BackgroundDirty) PrepareCache();
    PaintControlBorder(data, 0);
    const bool wasVisible = button_ != nullptr && button_->Visible();
    if (wasVisible) button_->SetVisible(false);
    TsMaskEdit::PaintFromCache(dc);
    if (dc != nullptr) {
        TBitmap& cache = *data.CacheBitmap;
        CopyFrameStrips(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0, BorderInset());
    }
    if (wasVisible) button_->SetVisible(true);
    if (showButton_ && button_ != nullptr && dc != nullptr) {
        const int bo = ButtonOffset();
        button_->PaintTo(dc, POINT{bo + button_->Left(), bo + button_->Top()});
    }
}

// Returning true swallows the message. Background erasing is swallowed while painting is
// suspended. Paste and cut are blocked under the read-only rule. A background request is answered
// with the edit's background, offset by the border inset.
bool TsCustomComboEdit::HandleBeforeMaskEdit(TMessage& message) {
    TsCtrlSkinData& data = SkinData();
    const bool skinned = data.IsSkinned();
    switch (message.Msg) {
        case WM_ERASEBKGND:
            if (skinned && HandleAllocated() && IsWindowVisible(Handle())) {
                data.SetUpdating(data.CheckUpdating());
                return data.PaintSuspended;
            }
            return false;
        case WM_PRINT:
            if (!skinned) return false;
            PrintWithButton(reinterpret_cast<HDC>(message.WParam));
            return true;
        case WM_PASTE:
        case WM_CUT: return !directInput_ || readOnly_;
        case CM_CANCELMODE: {
            auto* sender = reinterpret_cast<TControl*>(message.LParam);
            // Cancel mode from any control other than the edit, the popup or the button closes the
            // popup. The loop walks the sender's parent chain, so a list inside the popup form
            // keeps it open.
            if (sender != this && sender != Popup && sender != button_ && PopupVisible()) {
                auto* popupWindow = Popup;
                bool inside = false;
                for (TControl* c = sender; c != nullptr; c = c->Parent())
                    if (c == popupWindow) inside = true;
                if (!inside) PopupCloseUp();
            }
            return false;
        }
        case CM_FOCUSCHANGED: {
            auto* focused = reinterpret_cast<TWinControl*>(message.LParam);
            // Focus moving anywhere but the edit or the popup closes the popup.
            if (PopupVisible() && focused != this && focused != Popup) PopupCloseUp();
            return false;
        }
        default: break;
    }
    if (message.Msg == SkinCommandMessage && SkinCommandOf(message.WParam) == scGetBackground && skinned) {
        auto* request = reinterpret_cast<TsBackgroundRequest*>(message.LParam);
        if (request == nullptr) return true;
        data.FillBackgroundRequest(*request, 0, HandleAllocated() ? Handle() : nullptr);
        request->X = BorderInset();
        request->Y = BorderInset();
        return true;
    }
    return false;
}

void TsCustomComboEdit::HandleAfterMaskEdit(TMessage& message) {
    if (message.Msg == SkinCommandMessage) {
        switch (SkinCommandOf(message.WParam)) {
            case scSkinLoaded:
            case scSkinRemoved:
            case scRefreshFromSkin:
                // For its own skin manager's skin commands, the edit passes them on to its child
                // controls and recomputes the margins.
                if (IsOwnManagerCommand(message, SkinData())) {
                    BroadcastToControls(*this, message);
                    UpdateEditRect();
                }
                break;
            case scMustPaintingWait: message.Result = 0; break;
            default: break;
        }
        return;
    }
    switch (message.Msg) {
        case WM_SIZE:
        case CM_FONTCHANGED: UpdateEditRect(); break;
        case WM_SETFOCUS:
            if (AutoSelect()) SelectAllText();
            break;
        case CM_ENABLEDCHANGED:
            // The button follows the edit's enabled state.
            if (button_ != nullptr) button_->SetEnabled(Enabled());
            break;
        case CM_EXIT: Repaint(); break;
        default: break;
    }
}

// The message goes through the skin and popup handling first, then the mask edit unless swallowed,
// then the follow-up handling.
void TsCustomComboEdit::WndProc(TMessage& message) {
    if (HandleBeforeMaskEdit(message)) return;
    TsMaskEdit::WndProc(message);
    HandleAfterMaskEdit(message);
}

}  // namespace parch
