// The published look of a skinned form: caption alignment, the size grip, the sections of the
// title and the menu line, the form's colour from the skin, the strip behind the title buttons
// and the hints of the user's title buttons.

#include <algorithm>

#include "base/ScopeExit.h"
#include "framework/Application.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/AnimateWindow.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/sSkinProvider.h"

namespace parch {

namespace {

// Widest layout CalcHintRect may give a title button's hint; the hint then sits at the cursor
// shifted by kTitleButtonHintOffset, and kTitleButtonHintFadeMs is the AnimateWindow time when it
// fades in.
constexpr int kTitleButtonHintMaxWidth = 800;
const POINT kTitleButtonHintOffset{8, 16};
constexpr DWORD kTitleButtonHintFadeMs = 200;

// Setters below repaint at once only when this holds; a form with no handle, or a hidden one, only
// has its background marked dirty and picks the change up on its next paint.
bool LookIsOnScreen(TCustomForm& form) {
    return form.HandleAllocated() && IsWindowVisible(form.Handle());
}

}  // namespace

// ---- Properties

void TsSkinProvider::SetCaptionAlignment(TAlignment value) {
    if (captionAlignment_ == value) return;
    captionAlignment_ = value;
    // Marked stale before any repaint, so whichever path paints the frame next rebuilds the cached
    // image with the new alignment.
    skinData_->BackgroundDirty = true;
    if (LookIsOnScreen(*form_) && IsSkinnedNow()) RedrawFrameNow();
}

void TsSkinProvider::SetGripMode(TsGripMode value) {
    if (gripMode_ == value) return;
    gripMode_ = value;
    skinData_->BackgroundDirty = true;
    // The grip is drawn in the client face and is tested against the frame, so client and frame
    // are both invalidated and erased; unlike the caption setters, no IsSkinnedNow check is made.
    if (LookIsOnScreen(*form_)) RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void TsSkinProvider::SetTitleSkin(const std::string& value) {
    if (titleSkin_ == value) return;
    titleSkin_ = value;
    skinData_->BackgroundDirty = true;
    if (!LookIsOnScreen(*form_)) return;
    // A border window draws the title itself, so it is rebuilt; without one the form's non-client
    // area is painted again synchronously through SendMessage.
    if (borderForm_)
        borderForm_->UpdateBorderWindow(true, 255);
    else
        SendMessage(form_->Handle(), WM_NCPAINT, 0, 0);
}

void TsSkinProvider::SetMenuLineSkin(const std::string& value) {
    if (menuLineSkin_ == value) return;
    menuLineSkin_ = value;
    skinData_->BackgroundDirty = true;
    if (LookIsOnScreen(*form_) && IsSkinnedNow()) RedrawFrameNow();
}

void TsSkinProvider::SetUseGlobalColor(bool value) {
    useGlobalColor_ = value;
    ApplyGlobalColor();
}

// A passive provider leaves the form's colour alone. The global colour needs a manager,
// IsSkinned(true) and no custom colour; in every other case the form is set back to clBtnFace, so
// turning UseGlobalColor off also resets a colour set earlier.
void TsSkinProvider::ApplyGlobalColor() {
    if (passive_) return;
    TsSkinManager* manager = skinData_->GetSkinManager();
    bool global = useGlobalColor_ && manager && skinData_->IsSkinned(true) && !skinData_->CustomColor();
    form_->SetColor(global ? manager->GetGlobalColor() : clBtnFace);
}

// ---- Title buttons' room and the strip behind them

int TsSkinProvider::ButtonsWidth() const {
    // Sum of the skin's BIRight margin and each visible button's width, spacing added only with
    // big buttons and never after Close. Example: BIRight 4, Close, Max and Min 30 each, no big
    // buttons, no user buttons: 4+30+30+30 = 94. System buttons count only while
    // systemMenuRemoved_ is set.
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!manager) return 0;
    const TsSkinData& skin = manager->SkinData();
    int spacing = HasBigButtons() ? skin.BISpace : 0;
    int width = skin.BIRight;
    if (systemMenuRemoved_) {
        width += ButtonWidth(buttons_.Close);
        if (VisibleMax()) width += ButtonWidth(buttons_.Max) + spacing;
        if (VisibleMin()) width += ButtonWidth(buttons_.Min) + spacing;
        if (form_->BorderIcons() & biHelp) width += ButtonWidth(buttons_.Help) + spacing;
    }
    // One 8-pixel gap is added whenever user buttons exist, even if none of them is visible.
    if (titleButtons_.Count() > 0) width += 8;
    for (int i = 0; i < titleButtons_.Count(); ++i) {
        const TsTitleButton& user = titleButtons_.Items(i);
        if (user.Visible()) width += UserButtonWidth(user) + spacing;
    }
    return width;
}

void TsSkinProvider::PaintTitleBarStrip(TBitmap& image) {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!manager || !systemMenuRemoved_) return;
    int index = manager->GetMaskIndex(skinData_->SectionIndex, skinData_->SkinSection(), "TITLEBAR");
    if (!IsValidMaskIndex(manager->Tables(), index)) return;
    const TsMaskData& mask = manager->Tables().Masks[static_cast<size_t>(index)];
    int inner = borderForm_ ? 0 : GetFrameWidth(form_->Handle());
    // The TITLEBAR mask goes at the right end of the frame image, behind the buttons. Example:
    // image 500 wide, mask frame width 10, ButtonsWidth 94: left = 500 - (20 + 94) = 386. Its
    // height is the caption's plus the frame width when there is no border window.
    RECT strip{image.Width() - (2 * MaskFrameWidth(mask) + ButtonsWidth()), 0, image.Width(),
               CaptionHeight(true) + inner};
    // Clipped to the image; a strip left empty by clipping paints nothing.
    strip.left = std::max<LONG>(0, strip.left);
    strip.bottom = std::min<LONG>(image.Height(), strip.bottom);
    if (strip.right <= strip.left || strip.bottom <= strip.top) return;
    if (mask.ImageKind == ikTexture) {
        // A picture of the strip itself: stretched over the button area.
        TBitmap* source = mask.Picture ? mask.Picture.get() : manager->Tables().MasterBitmap.get();
        if (source) StretchBitmapRect(image, strip, *source, mask.SourceRect);
        return;
    }
    // The active look uses state 1 only when the mask has at least two frames; a single-frame
    // mask, or a FrameCount of 0, falls back to state 0.
    int state = std::min(activeLook_ ? 1 : 0, std::max(0, static_cast<int>(mask.FrameCount) - 1));
    DrawBordersMask(image, strip, TsBackgroundSource{&image, 0, 0, TransparentKey, true}, mask, state, true, strip);
}

// ---- Caption alignment

void TsSkinProvider::AlignCaption(RECT& text, int captionWidth, int addedWidth) const {
    TAlignment alignment = captionAlignment_;
    // A right-to-left form starts from the other side.
    if (form_->UseRightToLeftAlignment()) {
        if (alignment == taLeftJustify)
            alignment = taRightJustify;
        else if (alignment == taRightJustify)
            alignment = taLeftJustify;
    }
    // The 4-pixel gap counts only when an added title exists. Centred example: width 200, caption
    // 80, no added title: needed 80, left moves by 60 and right becomes left+80; when needed
    // exceeds the width, left stays.
    int needed = captionWidth + addedWidth + (addedWidth > 0 ? 4 : 0);
    int width = text.right - text.left;
    if (alignment == taRightJustify) {
        // The caption, the added title and the 4 pixels between them (or at the end) end at the
        // right edge.
        const int rightJustified = captionWidth + addedWidth + 4;
        if (rightJustified <= width) text.left = text.right - rightJustified;
    } else if (alignment == taCenter) {
        text.left = std::max<LONG>(text.left, text.left + (width - needed) / 2);
        text.right = std::min<LONG>(text.left + captionWidth, text.right);
    }
}

// ---- Size grip

bool TsSkinProvider::ShowsGrip() const {
    // Only gmRightBottom shows a grip, never on a maximized form, and only with a thick
    // (resizable) frame.
    if (gripMode_ != gmRightBottom || !form_->HandleAllocated() || form_->WindowState() == wsMaximized) return false;
    return HasThickFrame(form_->Handle());
}

int TsSkinProvider::GripImageIndex() const {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!manager) return -1;
    int index = manager->ConstData().GripImage;
    // -1 when there is no manager or the skin's grip index is not a valid mask; callers take any
    // negative value as no grip.
    return IsValidMaskIndex(manager->Tables(), index) ? index : -1;
}

POINT TsSkinProvider::GripPosition() const {
    int index = GripImageIndex();
    if (index < 0) return POINT{0, 0};
    const TsMaskData& mask = skinData_->GetSkinManager()->Tables().Masks[static_cast<size_t>(index)];
    SIZE size = FrameImageSize();
    RECT shadow = ShadowSize();
    int frame = borderForm_ ? borderForm_->FrameWidth(true) : GetFrameWidth(form_->Handle());
    // In frame-image coordinates, inside the frame and the shadow. Example: image 600x400, grip
    // 16x16, frame 4, no shadow: (600-16-4-1, 400-16-4-1) = (579, 379).
    return POINT{size.cx - MaskFrameWidth(mask) - frame - shadow.right - 1,
                 size.cy - MaskStateHeight(mask) - frame - shadow.bottom - 1};
}

bool TsSkinProvider::GripAt(POINT frame) const {
    if (!ShowsGrip() || GripImageIndex() < 0) return false;
    POINT grip = GripPosition();
    // No right or bottom bound: any frame-image point right of and below the grip's corner counts
    // as a hit.
    return frame.x >= grip.x && frame.y >= grip.y;
}

bool TsSkinProvider::BorderGripAt(POINT frame) const {
    return GripAt(frame);
}

void TsSkinProvider::PaintGrip(HDC dc, POINT origin) {
    int index = GripImageIndex();
    if (index < 0 || !dc) return;
    TsSkinManager* manager = skinData_->GetSkinManager();
    const TsMaskData& mask = manager->Tables().Masks[static_cast<size_t>(index)];
    int width = MaskFrameWidth(mask);
    int height = MaskStateHeight(mask);
    POINT at = GripPosition();
    // The face under the grip is put into a work bitmap first and the glyph drawn over it, so the
    // glyph's transparent parts show the face, not what dc held; the result is copied shifted by
    // origin, which PaintGripOnClient sets to the client offset so a client DC gets it in its own
    // coordinates.
    auto work = NewPf32Bitmap(width, height);
    // What lies under the grip: the client face, from the frame image when it holds it.
    TBitmap* image = skinData_->CacheBitmap.get();
    if (image && ClientFromImage())
        BitBlt(work->Canvas().Handle(), 0, 0, width, height, image->Canvas().Handle(), at.x, at.y, SRCCOPY);
    else
        FillRectWithColor(work->Canvas().Handle(), RECT{0, 0, width, height}, FormColor());
    DrawMaskGlyph(*work, POINT{0, 0}, 0, 1, mask, TsBackgroundSource{work.get(), 0, 0, TransparentKey, true});
    BitBlt(dc, at.x - origin.x, at.y - origin.y, width, height, work->Canvas().Handle(), 0, 0, SRCCOPY);
}

void TsSkinProvider::PaintGripOnClient(HDC dc) {
    if (ShowsGrip()) PaintGrip(dc, POINT{ClientOffsetX(), ClientOffsetY()});
}

void TsSkinProvider::InvalidateCornersOnSize() {
    HWND window = form_->Handle();
    RECT client{};
    GetClientRect(window, &client);
    // Updated before any early return, so the next resize compares against this size even while
    // unskinned.
    const RECT last = lastClientRect_;
    lastClientRect_ = client;
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!manager || !skinData_->IsSkinned()) return;
    const bool lastEmpty = IsRectEmpty(&last);
    const bool grew = client.right > last.right || client.bottom > last.bottom;
    const bool shrank = client.right < last.right || client.bottom < last.bottom;
    const bool plain = !ClientFromImage();
    const auto& masks = manager->Tables().Masks;
    int grip = GripImageIndex();
    if (ShowsGrip() && grip >= 0) {
        const TsMaskData& mask = masks[static_cast<size_t>(grip)];
        if (grew && plain && !lastEmpty) {
            RECT old{last.right - MaskFrameWidth(mask), last.bottom - MaskStateHeight(mask), last.right, last.bottom};
            // The erase flag is plain: only a colour-filled client is erased under the invalidated
            // grip area.
            InvalidateRect(window, &old, plain);
        }
        if (shrank) {
            RECT now{client.right - MaskFrameWidth(mask), client.bottom - MaskStateHeight(mask), client.right,
                     client.bottom};
            InvalidateRect(window, &now, plain);
        }
    }
    // The right corner images are redone when the client shrank or on the first size, when the
    // last rectangle was empty.
    if (shrank || lastEmpty) InvalidateRightCornerImages(window, *manager, skinData_->SectionIndex, last, plain);
}

// ---- Hit test of the border window's owner

int TsSkinProvider::BorderExtHitTest(POINT screen) {
    if (!OnExtHitTest) return 0;
    TMessage message{};
    message.Msg = WM_NCHITTEST;
    // Packed like WM_NCHITTEST's lParam, x in the low word and y in the high one; masking keeps
    // the low 16 bits of negative coordinates. The handler's Result is returned, 0 if it leaves
    // it.
    message.LParam = static_cast<LPARAM>((screen.x & 0xFFFF) | ((screen.y & 0xFFFF) << 16));
    message.Result = 0;
    OnExtHitTest(message);
    return static_cast<int>(message.Result);
}

// ---- Hints of the user's title buttons

namespace {

// Short hints fade in when the system's tooltip animation and fading are both on.
bool FadesTitleButtonHint(const std::string& hint) {
    // Hints longer than 99 characters appear at once; the tooltip animation and fade settings must
    // both be on for a fade.
    constexpr std::size_t kLongestFadedHint = 99;
    BOOL animation = 0;
    BOOL fade = 0;
    SystemParametersInfo(SPI_GETTOOLTIPANIMATION, 0, &animation, 0);
    SystemParametersInfo(SPI_GETTOOLTIPFADE, 0, &fade, 0);
    return hint.size() <= kLongestFadedHint && animation && fade;
}

}  // namespace

void TsSkinProvider::ShowTitleButtonHint(TsTitleButton& button) {
    // At most one hint exists: the old one is destroyed first, and an empty hint leaves none.
    HideTitleButtonHint();
    if (button.Hint.empty()) return;
    titleButtonHint_ = std::make_unique<THintWindow>(nullptr);
    titleButtonHint_->SetColor(clInfoBk);
    RECT rect = titleButtonHint_->CalcHintRect(kTitleButtonHintMaxWidth, button.Hint);
    POINT cursor{};
    GetCursorPos(&cursor);
    OffsetRect(&rect, cursor.x + kTitleButtonHintOffset.x, cursor.y + kTitleButtonHintOffset.y);
    rect.bottom += 4;
    // Kept on the form's monitor.
    RECT work = GetFormWorkArea(*form_);
    // Only the right and bottom edges are checked: a hint past them is shifted left or up into the
    // form's work area.
    if (rect.right > work.right) OffsetRect(&rect, work.right - rect.right, 0);
    if (rect.bottom > work.bottom) OffsetRect(&rect, 0, work.bottom - rect.bottom);
    titleButtonHint_->SetText(button.Hint);
    titleButtonHint_->SetBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    HWND hint = titleButtonHint_->Handle();
    // Topmost without activation, so the form keeps the focus while the hint shows.
    SetWindowPos(hint, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (FadesTitleButtonHint(button.Hint)) AnimateWindow(hint, kTitleButtonHintFadeMs, AW_BLEND);
    ShowWindow(hint, SW_SHOWNOACTIVATE);
    titleButtonHint_->Repaint();
}

void TsSkinProvider::HideTitleButtonHint() {
    titleButtonHint_.reset();
}

// ---- The form's own painting

void TsSkinProvider::PaintFormOnPaint(HDC dc) {
    // While the form animates its own OnPaint drawing is skipped.
    if (!anim_.Animating && !anim_.InAnimation) form_->PaintOnDC(dc);
}

void TsSkinProvider::PaintOnPaintIntoImage(TBitmap& image) {
    if (!form_->OnPaint || !ClientFromImage()) return;
    HDC dc = image.Canvas().Handle();
    const int saved = SaveDC(dc);
    // The viewport origin is restored even if PaintOnDC throws, so later copies out of the image
    // are not shifted by the client offset.
    const ScopeExit restore([dc, saved] { RestoreDC(dc, saved); });
    OffsetViewportOrgEx(dc, ClientOffsetX(), ClientOffsetY(), nullptr);
    form_->PaintOnDC(dc);
}

}  // namespace parch
