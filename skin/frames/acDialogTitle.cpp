// The title bar of a skinned dialog: title section, icon, caption text, the four title buttons
// with their hot and pressed states, caption hit-testing, the mouse on the caption, and the
// skinned system menu.
#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/Menus.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/IconObjects.h"
#include "platform/gdi/Rects.h"
#include "platform/win/Focus.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/PopupMenus.h"
#include "platform/win/SysCommand.h"
#include "platform/win/SystemIcons.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sSkinText.h"
#include "skin/frames/acAdapterPaint.h"
#include "skin/frames/acDialogFrame.h"

namespace parch {
namespace {

// Fallback width and height for a title button whose mask index is not valid in the skin tables.
// TitleButtonWidth and TitleButtonHeight return it, so layout and hit-testing still get a
// plausible button size.
constexpr int kDlgTitleDefaultButtonSize = 21;
// The caption is drawn as one vertically centred line, with ampersands shown as they are, and cut
// with an ellipsis when it is wider than its rect. PaintCaption adds DT_RIGHT | DT_RTLREADING for
// right-to-left styles.
constexpr UINT kDlgTitleCaptionFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

// Only the four title-button hit codes pass. HTSYSMENU and HTCAPTION do not, so callers handle the
// icon and the bare caption on their own paths.
bool DlgTitleIsButtonCode(WPARAM code) {
    return code == HTMINBUTTON || code == HTMAXBUTTON || code == HTCLOSE || code == HTHELP;
}

// The casts through short keep negative screen coordinates negative. For example, a low word of
// 65526 on a monitor left of the primary one becomes -10.
POINT DlgTitlePoint(LPARAM lParam) {
    return POINT{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                 static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
}

// Looks up a named mask in the skin's GLOBALINFO section. It returns -1 when there is no manager
// or no such section, so callers treat any negative result as a missing image.
int DlgTitleMask(const TsSkinManager* manager, const char* name) {
    if (!manager) return -1;
    const int global = GetSectionIndex(manager, "GLOBALINFO");
    if (global < 0) return -1;
    return manager->GetMaskIndex(global, "GLOBALINFO", name);
}

// Returns a writable reference to one pixel, read as 32 bits. The bitmap must be 32 bits per
// pixel, and x and y must already be inside it; both callers clip their loops before calling.
std::uint32_t& DlgTitlePixel(TBitmap& image, int x, int y) {
    return reinterpret_cast<std::uint32_t*>(image.ScanLine(y))[x];
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// State tests

bool TacDialogWnd::CloseEnabled() const {
    // Close needs a system menu, and the window class must not carry CS_NOCLOSE.
    return HasSysMenu() && !(GetClassLongPtr(Handle(), GCL_STYLE) & CS_NOCLOSE);
}

bool TacDialogWnd::MaxEnabled() const {
    // Maximize is offered only for single, sizeable and sizeable tool-window frames, and never
    // while the window is already maximized.
    return HasMaxButton() && !Maximized() &&
           (frameKind_ == dfkSingle || frameKind_ == dfkSizeable || frameKind_ == dfkSizeToolWin);
}

// A minimized window has nothing further to minimize, so the button counts as disabled then.
bool TacDialogWnd::MinEnabled() const {
    return HasMinButton() && !Iconic();
}

// Restore applies to a window with a maximize button whenever it is minimized or maximized,
// whatever its frame kind.
bool TacDialogWnd::RestoreEnabled() const {
    return HasMaxButton() && (Iconic() || Maximized());
}

// ---------------------------------------------------------------------------------------------
// Buttons and their images

void TacDialogWnd::LoadTitleButtons() {
    TsSkinManager* manager = SkinManager();
    // Without a manager or a GLOBALINFO section, nothing here changes, and the buttons keep
    // whatever hit codes and images they had.
    if (!manager || GetSectionIndex(manager, "GLOBALINFO") < 0) return;
    buttonMin_.HitCode = HTMINBUTTON;
    buttonMax_.HitCode = HTMAXBUTTON;
    buttonClose_.HitCode = HTCLOSE;
    buttonHelp_.HitCode = HTHELP;
    // The section index is reset so that the FORMTITLE fallback below runs for single and sizeable
    // frames, which never look up DIALOGTITLE.
    titleSectionIndex_ = -1;
    // Picks the big button set. The lone close picture is used only when the window has neither a
    // minimize nor a maximize button and the skin provides that picture.
    auto bigSet = [&] {
        const int alone = DlgTitleMask(manager, "BICLOSEALONE");
        buttonClose_.ImageIndex =
            !HasMaxButton() && !HasMinButton() && alone >= 0 ? alone : DlgTitleMask(manager, "BICONCLOSE");
        buttonMin_.ImageIndex = DlgTitleMask(manager, "BICONMIN");
        buttonMax_.ImageIndex = DlgTitleMask(manager, "BICONMAX");
        buttonHelp_.ImageIndex = DlgTitleMask(manager, "BICONHELP");
        // Aligned buttons may follow the skin's top alignment in PlaceTitleButton; unaligned ones
        // are always centred in the title.
        for (TacTitleButton* b : {&buttonMin_, &buttonMax_, &buttonClose_, &buttonHelp_}) b->Aligned = true;
    };
    if (frameKind_ == dfkSingle || frameKind_ == dfkSizeable) {
        bigSet();
    } else {
        buttonClose_.ImageIndex = DlgTitleMask(manager, "SICONCLOSE");
        buttonMin_.ImageIndex = DlgTitleMask(manager, "SICONMIN");
        buttonMax_.ImageIndex = DlgTitleMask(manager, "SICONMAX");
        buttonHelp_.ImageIndex = DlgTitleMask(manager, "SICONHELP");
        // A skin without a small help picture gets the big one, while the other three stay small.
        if (buttonHelp_.ImageIndex < 0) buttonHelp_.ImageIndex = DlgTitleMask(manager, "BICONHELP");
        for (TacTitleButton* b : {&buttonMin_, &buttonMax_, &buttonClose_, &buttonHelp_}) b->Aligned = false;
        // Without a small close picture, the whole big set replaces the small images, including
        // alignment.
        if (buttonClose_.ImageIndex < 0) bigSet();
        titleSection_ = "DIALOGTITLE";
        titleSectionIndex_ = GetSectionIndex(manager, titleSection_);
    }
    // FORMTITLE serves when DIALOGTITLE is absent, and it is the only title section single and
    // sizeable frames use.
    if (titleSectionIndex_ < 0) {
        titleSection_ = "FORMTITLE";
        titleSectionIndex_ = GetSectionIndex(manager, titleSection_);
    }
}

int TacDialogWnd::TitleButtonWidth(const TacTitleButton& button) const {
    const TsSkinManager* manager = SkinManager();
    // Without a valid mask the default size is used, e.g. 21 pixels wide.
    if (!manager || !IsValidMaskIndex(manager->Tables(), button.ImageIndex)) return kDlgTitleDefaultButtonSize;
    return MaskFrameWidth(manager->Tables().Masks[static_cast<size_t>(button.ImageIndex)]);
}

int TacDialogWnd::TitleButtonHeight(const TacTitleButton& button) const {
    const TsSkinManager* manager = SkinManager();
    if (!manager || !IsValidMaskIndex(manager->Tables(), button.ImageIndex)) return kDlgTitleDefaultButtonSize;
    return MaskStateHeight(manager->Tables().Masks[static_cast<size_t>(button.ImageIndex)]);
}

int TacDialogWnd::TitleButtonsWidth() const {
    // The total is zero without a system menu, since no buttons are painted then. The close width
    // is always counted, but the spacing between buttons is not. For example, close, maximize and
    // minimize at 21 each give 63.
    if (!HasSysMenu()) return 0;
    int width = TitleButtonWidth(buttonClose_);
    if (HasMaxButton()) width += TitleButtonWidth(buttonMax_);
    if (HasMinButton()) width += TitleButtonWidth(buttonMin_);
    if (HasHelpButton()) width += TitleButtonWidth(buttonHelp_);
    return width;
}

RECT TacDialogWnd::IconRect() const {
    const TsSkinManager* manager = SkinManager();
    RECT r{};
    // Window coordinates: the icon starts after the frame plus the skin's BILeft offset.
    r.left = FrameWidth() + (manager ? manager->Tables().SkinData.BILeft : 0);
    r.right = r.left + GetSystemMetrics(SM_CXSMICON);
    // Centres the small icon in the title and adds the extended shift. For example, a title of 30
    // and an icon of 16 give a top of 7 plus the shift.
    r.top = (TitleHeight() - GetSystemMetrics(SM_CYSMICON)) / 2 + ExtendedTitleShift();
    r.bottom = r.top + GetSystemMetrics(SM_CYSMICON);
    return r;
}

// Any other code, such as 0 or HTSYSMENU, maps to nullptr. The hot and press logic relies on this
// to mean that no button is involved.
const TacTitleButton* TacDialogWnd::Button(int code) const {
    switch (code) {
        case HTMINBUTTON: return &buttonMin_;
        case HTMAXBUTTON: return &buttonMax_;
        case HTCLOSE: return &buttonClose_;
        case HTHELP: return &buttonHelp_;
        default: return nullptr;
    }
}

TacTitleButton* TacDialogWnd::MutableButton(int code) {
    // The buttons are members of a non-const this here, so writing through the pointer is allowed.
    return const_cast<TacTitleButton*>(Button(code));
}

// ---------------------------------------------------------------------------------------------
// Painting

void TacDialogWnd::PaintCaption(TBitmap& image) {
    TsSkinManager* manager = SkinManager();
    const int caption = CaptionHeight();
    // A window without a caption gets no title, icon or text.
    if (caption == 0 || !manager) return;
    const int frame = FrameWidth();
    // A minimized window's image is all title; otherwise the title height is clipped to the image
    // height.
    const int titleBottom = Iconic() ? image.Height() : std::min(image.Height(), TitleHeight());
    // In extended draw mode 1 the title is already there: the skin's extended border picture.
    if (!ExtendedDrawMode() && IsValidSectionIndex(manager->Tables(), titleSectionIndex_)) {
        // Over a copy of the face, so the title's transparent parts show it.
        auto under = NewPf32Bitmap(image.Width(), titleBottom);
        // Copies whole rows at 4 bytes per pixel, so the source must be 32 bits per pixel like the
        // new bitmap.
        for (int y = 0; y < titleBottom; ++y)
            std::memcpy(under->ScanLine(y), image.ScanLine(y), static_cast<size_t>(image.Width()) * 4);
        TsBackgroundSource backdrop{under.get(), 0, 0, TransparentKey, true};
        // The title section is drawn in state 1 when the frame is active and state 0 otherwise.
        PaintSkinSection(titleSectionIndex_, titleSection_, backdrop, frameActive_ ? 1 : 0,
                         RECT{0, 0, image.Width(), titleBottom}, POINT{0, 0}, image, manager);
    }
    PaintTitleIcon(image);

    // The icon is painted before the text, so the text lands over the icon's neighbourhood but
    // never under it.
    const std::string text = ReadWindowText(Handle());
    image.Canvas().SetFont(titleFont_);
    const int shift = ExtendedTitleShift();
    // The text box starts after the frame, the icon if there is one, BILeft and a 4-pixel gap, and
    // it ends 6 pixels before the buttons. For example, width 300, frame 4, icon 16, BILeft 2 and
    // buttons 63 give left 26 and right 231.
    RECT r{frame + (titleIcon_ ? GetSystemMetrics(SM_CXSMICON) : 0) + manager->SkinData().BILeft + 4, 2 + shift,
           image.Width() - TitleButtonsWidth() - 6, TitleHeight() + shift};
    // Empty text or a collapsed box leaves the title and icon already painted and draws no text.
    if (r.right <= r.left || r.bottom <= r.top || text.empty()) return;
    const SIZE extent = image.Canvas().TextExtent(text);
    // Shrinks the box to the text height, centred. For example, a box 28 high with text 16 high
    // moves the top down by 6.
    r.top += (r.bottom - r.top - extent.cy) / 2;
    r.bottom = r.top + extent.cy;
    UINT format = kDlgTitleCaptionFormat;
    if (savedExStyle_ & (WS_EX_RTLREADING | WS_EX_LAYOUTRTL)) format |= DT_RIGHT | DT_RTLREADING;
    // The text takes its colours from the caption section when one exists, else from the title
    // section.
    int textSection = titleSectionIndex_;
    if (IsValidSectionIndex(manager->Tables(), captionSectionIndex_)) {
        textSection = captionSectionIndex_;
        // The caption plate covers only the text, clipped to the box. With DT_RIGHT it is anchored
        // to the right edge, where the text will be drawn.
        const int width = std::min<int>(extent.cx, r.right - r.left);
        RECT box{r.left, r.top, r.left + width, r.bottom};
        if (format & DT_RIGHT) box = RECT{r.right - width, r.top, r.right, r.bottom};
        PaintCaptionPlate(image, captionSectionIndex_, box, titleBottom, frameActive_ ? 1 : 0, manager);
    }
    // The glow goes down before the text, so the text is painted over it.
    PaintCaptionGlow(image, text, r, format, textSection);
    WriteSectionTextOnBitmap(image, text, true, r, format, textSection, frameActive_, manager);
}

// A soft glow around the caption text, as the text section gives it for the window's state.
void TacDialogWnd::PaintCaptionGlow(TBitmap& image, const std::string& text, RECT r, UINT format, int textSection) {
    TsSkinManager* manager = SkinManager();
    // No glow is drawn when the skin's effects forbid glowing, or when the text section index is
    // invalid.
    if (!manager || !manager->Effects.GetAllowGlowing() || !IsValidSectionIndex(manager->Tables(), textSection)) return;
    const TsGeneralData& section = manager->Tables().Sections[static_cast<size_t>(textSection)];
    // The active look is taken from state 1 only when the frame is active and the section declares
    // states; otherwise state 0 is used.
    const TsGenState& look = section.StateProps[frameActive_ && section.StateCount > 0 ? 1 : 0];
    if (look.GlowSize == 0) return;
    constexpr int kGlowAllSides = 15;
    // A fresh cache for each call, so no glow picture is kept between paints.
    TsGlowCache glow;
    DrawTextWithGlow(image, text, r, glow, static_cast<TColor>(look.GlowColor), look.GlowSize, kGlowAllSides, format);
}

void TacDialogWnd::PaintTitleIcon(TBitmap& image) {
    if (!titleIcon_) return;
    RECT r = IconRect();
    // Clips the icon to the image and gives up if anything lies outside or the rect collapses.
    r.right = std::min<LONG>(r.right, image.Width());
    r.bottom = std::min<LONG>(r.bottom, image.Height());
    if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top) return;
    // Pixels the icon leaves unchanged keep the title's picture; the others become opaque.
    std::vector<std::uint32_t> saved;
    // Saves the pixels row by row, in the same order the restore loop below walks them.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) saved.push_back(DlgTitlePixel(image, x, y));
    // If the window's icon fails to draw, the stock application icon is drawn in its place.
    if (!DrawIconEx(image.Canvas().Handle(), r.left, r.top, titleIcon_, r.right - r.left, r.bottom - r.top, 0, nullptr,
                    DI_NORMAL))
        DrawIconEx(image.Canvas().Handle(), r.left, r.top, LoadIcon(nullptr, IDI_APPLICATION), r.right - r.left,
                   r.bottom - r.top, 0, nullptr, DI_NORMAL);
    size_t i = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x, ++i) {
            std::uint32_t& pixel = DlgTitlePixel(image, x, y);
            // Only pixels the icon changed get a full alpha byte; the colour bits are kept.
            // Unchanged pixels keep the title's alpha. A pixel the icon paints in exactly the
            // background colour is therefore treated as untouched.
            if (pixel != saved[i]) pixel |= 0xFF000000u;
        }
}

// The restore picture: the global section's, else the dialog's own section's.
int TacDialogWnd::RestoreImage() const {
    const TsSkinManager* manager = SkinManager();
    const int global = DlgTitleMask(manager, "BICONNORM");
    // Returns the global picture if it exists; without a manager it returns -1.
    if (global >= 0 || !manager) return global;
    // Otherwise falls back to the restore picture in the dialog's own skin section.
    return manager->GetMaskIndex(skinData_.SectionIndex, skinData_.SkinSection(), "BICONNORM");
}

// The image a button shows now; disabled tells whether it is drawn faded.
int TacDialogWnd::ButtonImage(const TacTitleButton& button, bool& disabled) const {
    disabled = false;
    // Buttons are told apart by address, so the reference must be one of the four member buttons.
    if (&button == &buttonClose_) {
        disabled = !CloseEnabled();
        return button.ImageIndex;
    }
    if (&button == &buttonMax_) {
        // A maximized window's maximize button shows the restore picture and is faded by
        // RestoreEnabled. It keeps the maximize picture if the skin has no restore picture.
        if (Maximized()) {
            disabled = !RestoreEnabled();
            const int normal = RestoreImage();
            return normal >= 0 ? normal : button.ImageIndex;
        }
        disabled = !MaxEnabled();
        return button.ImageIndex;
    }
    if (&button == &buttonMin_) {
        // Likewise, a minimized window's minimize button becomes a restore button.
        if (Iconic()) {
            disabled = !RestoreEnabled();
            const int normal = RestoreImage();
            return normal >= 0 ? normal : button.ImageIndex;
        }
        disabled = !MinEnabled();
        return button.ImageIndex;
    }
    // The help button is never faded.
    return button.ImageIndex;
}

// Lays the button out leftward from x, moves x past it and its spacing, then draws it. The rect is
// set even when the image is invalid and nothing is drawn.
void TacDialogWnd::PlaceTitleButton(TBitmap& image, TacTitleButton& button, int imageIndex, bool enabled, int& x,
                                    int spacing) {
    TsSkinManager* manager = SkinManager();
    const int width = TitleButtonWidth(button);
    const int height = TitleButtonHeight(button);
    // A maximized dialog's top frame lies off the screen: with a border window its buttons come
    // down into what shows of the title.
    const bool maximizedWithBorder = borderWindow_ && IsZoomed(Handle());
    int top = 0;
    // With skin vertical alignment 1, aligned buttons other than help sit at BITop (only with a
    // border window), plus 3 when maximized with a border. All other buttons are centred in the
    // title.
    if (button.Aligned && manager->SkinData().BIVerticalAlign == 1 && &button != &buttonHelp_)
        top = (borderWindow_ ? manager->SkinData().BITop : 0) + (maximizedWithBorder ? 3 : 0);
    else
        top = (TitleHeight() - height) / 2 + (maximizedWithBorder ? borderWindow_->FrameWidth(false) / 2 : 0) +
              ExtendedTitleShift();
    button.Rect = RECT{x - width, top, x, top + height};
    // For example, x of 290, width 21 and spacing 2 give a rect from 269 to 290, and the next
    // button ends at 267.
    x = button.Rect.left - spacing;
    if (!IsValidMaskIndex(manager->Tables(), imageIndex)) return;
    TsBackgroundSource behind{&image, 0, 0, TransparentKey, true};
    // A running animation shows the state over the button; the image keeps it normal.
    const int state = button.Animation ? 0 : std::max(0, button.State);
    // Drawing mode 1 is used for an enabled button on an active frame; mode 2, the faded look,
    // covers everything else.
    DrawMaskGlyph(image, POINT{button.Rect.left, button.Rect.top}, state, frameActive_ && enabled ? 1 : 2,
                  manager->Tables().Masks[static_cast<size_t>(imageIndex)], behind);
}

void TacDialogWnd::PaintTitleButtons(TBitmap& image) {
    TsSkinManager* manager = SkinManager();
    // Every rect is cleared first, so buttons not painted this time have empty rects. ButtonAtX
    // and RepaintTitleButton then ignore them.
    for (TacTitleButton* b : {&buttonMin_, &buttonMax_, &buttonClose_, &buttonHelp_}) b->Rect = RECT{};
    if (!manager || !HasSysMenu() || CaptionHeight() == 0) return;
    // Buttons run right to left in the order close, maximize, minimize, help, starting inside the
    // frame and the skin's BIRight margin.
    int x = image.Width() - manager->SkinData().BIRight - FrameWidth();
    const bool bigClose =
        buttonClose_.ImageIndex >= 0 && buttonClose_.ImageIndex == DlgTitleMask(manager, "BICONCLOSE");
    const int spacing =
        frameKind_ == dfkSingle || frameKind_ == dfkSizeable || bigClose ? manager->SkinData().BISpace : 0;
    const TsSkinTables& tables = manager->Tables();
    bool disabled = false;
    // Close is checked on its own image, while maximize and minimize are checked on the image
    // ButtonImage chose, which may be the restore picture.
    if (IsValidMaskIndex(tables, buttonClose_.ImageIndex)) {
        const int imageIndex = ButtonImage(buttonClose_, disabled);
        PlaceTitleButton(image, buttonClose_, imageIndex, !disabled, x, spacing);
    }
    if (HasMaxButton()) {
        const int imageIndex = ButtonImage(buttonMax_, disabled);
        if (IsValidMaskIndex(tables, imageIndex))
            PlaceTitleButton(image, buttonMax_, imageIndex, !disabled, x, spacing);
    }
    if (HasMinButton()) {
        const int imageIndex = ButtonImage(buttonMin_, disabled);
        if (IsValidMaskIndex(tables, imageIndex))
            PlaceTitleButton(image, buttonMin_, imageIndex, !disabled, x, spacing);
    }
    if (HasHelpButton() && IsValidMaskIndex(tables, buttonHelp_.ImageIndex))
        PlaceTitleButton(image, buttonHelp_, buttonHelp_.ImageIndex, true, x, spacing);
}

void TacDialogWnd::RepaintTitleButton(int code) {
    TacTitleButton* button = MutableButton(code);
    // Nothing is drawn for an unknown code, a missing cache, a negative state or a destroyed
    // window.
    if (!button || !SkinManager() || !skinData_.CacheBitmap || button->State < 0 || Destroyed()) return;
    // A button left unplaced by the last paint has an empty rect and is skipped.
    if (button->Rect.right <= button->Rect.left) return;
    // Without glow effects, the state is drawn into the cache and onto the window at once.
    if (!AnimatesTitleButtons()) {
        DrawTitleButtonNow(*button, button->State);
        return;
    }
    const bool hadAnimation = button->Animation != nullptr;
    AnimateButtonState(*this, *button, button->State);
    // The image under a newly animated button goes back to the normal look.
    if (!hadAnimation && button->Animation) DrawTitleButtonNow(*button, 0);
}

bool TacDialogWnd::AnimatesTitleButtons() const {
    const TsSkinManager* manager = SkinManager();
    return manager && manager->Effects.GetAllowGlowing();
}

void TacDialogWnd::FreeButtonTimers() {
    // Drops every button animation. OnButtonUp calls this after a close command if the window
    // still exists.
    for (TacTitleButton* b : {&buttonMin_, &buttonMax_, &buttonClose_, &buttonHelp_}) b->Animation.reset();
}

// With a border window the title lies on its layer, at the face's place inside the shadow.
HWND TacDialogWnd::ButtonFrameWindow() const {
    // Without a layered border window, the buttons are drawn in the dialog's own button window.
    if (borderWindow_ && borderWindow_->LayerHandle()) return borderWindow_->LayerHandle();
    return ButtonWindow();
}

POINT TacDialogWnd::ButtonFrameOffset() const {
    // The shadow's left and top sizes place the face inside the layer; there is no offset without
    // a layer.
    if (!borderWindow_ || !borderWindow_->LayerHandle()) return POINT{0, 0};
    const RECT shadow = GetShadowSize();
    return POINT{shadow.left, shadow.top};
}

TBitmap* TacDialogWnd::ButtonBackground() const {
    // Prefers the clean title copy, and falls back to the full cached image.
    return titleBackground_ ? titleBackground_.get() : skinData_.CacheBitmap.get();
}

bool TacDialogWnd::ButtonWindowTopmost() const {
    return !Destroyed() && (GetWindowLongPtr(Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

void TacDialogWnd::DrawTitleButtonNow(TacTitleButton& button, int state) {
    TsSkinManager* manager = SkinManager();
    TBitmap* cache = skinData_.CacheBitmap.get();
    // With a border window, the title belongs to it: the image is marked dirty and the border
    // window is redrawn in full opacity if the dialog is visible. No direct blit follows.
    if (borderWindow_) {
        // The title lies on the border window: its picture is made again with the button's state.
        skinData_.BackgroundDirty = true;
        if (IsWindowVisible(Handle())) borderWindow_->UpdateBorderWindow(true, 255);
        return;
    }
    // A full repaint is needed when the image is dirty, there is no clean title copy, or its width
    // no longer matches the cache, for example after a resize.
    if (skinData_.BackgroundDirty || !titleBackground_ || titleBackground_->Width() != cache->Width()) {
        // No clean title to restore from: the whole image is painted again.
        skinData_.BackgroundDirty = true;
        PaintAll();
    } else {
        const RECT r = button.Rect;
        // Restores the clean title under the button, clipped to the copy's height and the cache's
        // width, so the new state is not drawn over the old one.
        const int rows = std::min<int>(r.bottom, titleBackground_->Height());
        for (int y = std::max<int>(0, r.top); y < rows; ++y)
            for (int x = std::max<int>(0, r.left); x < std::min<int>(r.right, cache->Width()); ++x)
                DlgTitlePixel(*cache, x, y) = DlgTitlePixel(*titleBackground_, x, y);
        bool disabled = false;
        const int imageIndex = ButtonImage(button, disabled);
        if (IsValidMaskIndex(manager->Tables(), imageIndex)) {
            TsBackgroundSource behind{cache, 0, 0, TransparentKey, true};
            // Mode 2 is used when the button is disabled, or in its normal state on an inactive
            // frame. A hot or pressed button on an inactive frame still draws in the active look.
            const int mode = disabled || (state == 0 && !frameActive_) ? 2 : 1;
            DrawMaskGlyph(*cache, POINT{r.left, r.top}, state, mode,
                          manager->Tables().Masks[static_cast<size_t>(imageIndex)], behind);
        }
    }
    if (!IsWindowVisible(Handle())) return;
    // GetWindowDC uses window coordinates, the same ones as the button rects and the cache, so the
    // rect is copied unchanged.
    HDC dc = GetWindowDC(Handle());
    if (!dc) return;
    const RECT r = button.Rect;
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, cache->Canvas().Handle(), r.left, r.top, SRCCOPY);
    ReleaseDC(Handle(), dc);
}

// ---------------------------------------------------------------------------------------------
// Hot and pressed buttons

void TacDialogWnd::SetHotButton(int code, bool repaint) {
    // A repeated hit test over the same button does nothing, which avoids repaint flicker.
    if (code == hotCode_) return;
    // The previous button goes back to normal. Codes that name no button, such as 0 or HTSYSMENU,
    // only change hotCode_.
    if (TacTitleButton* previous = MutableButton(hotCode_)) {
        previous->State = 0;
        if (repaint) RepaintTitleButton(hotCode_);
    }
    hotCode_ = code;
    if (TacTitleButton* now = MutableButton(code)) now->State = 1;
    // Any change of the hot button ends a pending press and releases the capture taken for it.
    ReleasePress();
    if (repaint) RepaintTitleButton(code);
}

void TacDialogWnd::PressTitleButton(int code) {
    // Pressing a different button first returns the old hot button to normal.
    if (code != hotCode_) {
        if (TacTitleButton* previous = MutableButton(hotCode_)) {
            previous->State = 0;
            RepaintTitleButton(hotCode_);
        }
    }
    hotCode_ = code;
    if (TacTitleButton* button = MutableButton(code)) {
        // The maximize button shows as pressed only when it can act. Even when it cannot, pressed_
        // is set and the release is still handled.
        if (code != HTMAXBUTTON || MaxEnabled() || (Maximized() && RestoreEnabled())) button->State = 2;
    }
    pressed_ = true;
    // The release decides, wherever it happens: the mouse stays with the dialog until then.
    if (GetCapture() != Handle()) SetCapture(Handle());
    // This records whether capture was actually obtained, so ReleasePress only releases a capture
    // this code took.
    capturing_ = GetCapture() == Handle();
    RepaintTitleButton(code);
}

void TacDialogWnd::ReleasePress() {
    pressed_ = false;
    if (!capturing_) return;
    capturing_ = false;
    if (GetCapture() == Handle()) ReleaseCapture();
}

void TacDialogWnd::SendSysCommand(UINT command) {
    // SendMessage runs the command before returning, and the window may be destroyed by then. That
    // is why callers check Destroyed() afterwards.
    SendMessage(Handle(), WM_SYSCOMMAND, command, 0);
}

// ---------------------------------------------------------------------------------------------
// Hit-testing

const TacTitleButton* TacDialogWnd::ButtonAtX(int x) const {
    // Tests only x; the caller has already checked that y lies in the button band. Edges are
    // inclusive, so at a shared edge the earlier button in close, maximize, minimize, help order
    // wins.
    if (!HasSysMenu()) return nullptr;
    for (const TacTitleButton* button : {&buttonClose_, &buttonMax_, &buttonMin_, &buttonHelp_}) {
        const RECT& r = button->Rect;
        if (r.right > r.left && x >= r.left && x <= r.right) return button;
    }
    return nullptr;
}

// The hit code of a title button, or HTCAPTION where it is shown but cannot act now.
int TacDialogWnd::ButtonHitCode(const TacTitleButton& button) const {
    switch (button.HitCode) {
        case HTMAXBUTTON: return MaxEnabled() || RestoreEnabled() ? HTMAXBUTTON : HTCAPTION;
        // A minimized window keeps HTMINBUTTON even without MinEnabled, because the button then
        // restores the window.
        case HTMINBUTTON: return Iconic() || MinEnabled() ? HTMINBUTTON : HTCAPTION;
        default: return button.HitCode;
    }
}

LRESULT TacDialogWnd::TitleHitTest(POINT screen, LRESULT current) {
    RECT window{};
    GetWindowRect(Handle(), &window);
    const POINT p{screen.x - window.left, screen.y - window.top};
    // Repaints first when the image is stale, so the button rects tested below are current.
    if (skinData_.BackgroundDirty || !skinData_.CacheBitmap) PaintAll();
    const int closeHeight = TitleButtonHeight(buttonClose_);
    // The band is centred on the close button. For example, caption 24, close 21 and frame 4 give
    // a top of 3, so rows 3 to 24 count.
    const int top = (CaptionHeight() - closeHeight + FrameWidth()) / 2;
    if (CaptionHeight() != 0 && p.y >= top && p.y <= top + closeHeight) {
        const int frame = FrameWidth();
        // The icon area runs from the frame for one small-icon width and opens the system menu.
        if (p.x >= frame && p.x <= frame + GetSystemMetrics(SM_CXSMICON)) {
            SetHotButton(HTSYSMENU);
            return HTSYSMENU;
        }
        const TacTitleButton* button = ButtonAtX(p.x);
        if (!button) return HTCAPTION;
        const int code = ButtonHitCode(*button);
        SetHotButton(code);
        return code;
    }
    // A maximized window returns -1 and clears the hot button in its outer 2 pixels at the top and
    // left and 4 pixels at the right and bottom.
    if (Maximized() &&
        !(p.x >= 2 && p.y >= 2 && p.x < window.right - window.left - 4 && p.y < window.bottom - window.top - 4)) {
        SetHotButton(0);
        return -1;
    }
    return current;
}

LRESULT TacDialogWnd::OnNcHitTest(WPARAM wParam, LPARAM lParam) {
    // While a button is pressed, hit-testing is left to the previous procedure, so the pressed
    // state is not changed by hovering.
    if (pressed_) return CallPrevWndProc(WM_NCHITTEST, wParam, lParam);
    LRESULT result = TitleHitTest(DlgTitlePoint(lParam), 0);
    if (Destroyed()) return result;
    // A bare caption or an area outside the title goes to the base class, which resolves borders
    // and the client area, and the hot button is cleared.
    if (result == 0 || result == HTCAPTION) {
        result = TacScrollWnd::WndProc(WM_NCHITTEST, wParam, lParam);
        if (!Destroyed()) SetHotButton(0);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Mouse on the caption

LRESULT TacDialogWnd::OnNcLButtonDown(WPARAM wParam, LPARAM lParam) {
    const POINT screen = DlgTitlePoint(lParam);
    // HTBOTTOMRIGHT keeps its code; every other code is replaced by the title hit test's answer.
    if (wParam != HTBOTTOMRIGHT) wParam = static_cast<WPARAM>(TitleHitTest(screen, static_cast<LRESULT>(wParam)));
    if (wParam == HTSYSMENU) {
        SetHotButton(0);
        RECT window{};
        GetWindowRect(Handle(), &window);
        // The menu opens at the frame's corner, one small-icon height down.
        ShowSystemMenu(window.left + FrameWidth(), window.top + FrameWidth() + GetSystemMetrics(SM_CYSMICON));
        return 0;
    }
    if (DlgTitleIsButtonCode(wParam)) {
        PressTitleButton(static_cast<int>(wParam));
        return 0;
    }
    // On a minimized window, any other press starts a move.
    if (Iconic()) {
        SendSysCommand(SC_MOVE | HTCAPTION);
        return 0;
    }
    SetHotButton(0);
    if (Maximized()) {
        RECT window{};
        GetWindowRect(Handle(), &window);
        // In a maximized window, a press in the title only takes focus if the window is not
        // active; it starts no drag.
        if (screen.y - window.top < TitleHeight()) {
            if (GetActiveWindow() != Handle()) SetFocus(Handle());
            return 0;
        }
    }
    // Blend moving forces the active look and repaints before the move starts.
    if (wParam == HTCAPTION && BlendMoveWanted()) {
        skinData_.BackgroundDirty = true;
        frameActive_ = true;
        PaintAll();
        StartBlendMoving();
        return 0;
    }
    return BaseProc(WM_NCLBUTTONDOWN, wParam, lParam);
}

LRESULT TacDialogWnd::OnButtonUp(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!pressed_) {
        // With no press pending, a non-client release over a button only clears the hot button;
        // everything else goes to the base procedure.
        if (msg == WM_NCLBUTTONUP && DlgTitleIsButtonCode(wParam)) {
            SetHotButton(0);
            return 0;
        }
        return BaseProc(msg, wParam, lParam);
    }
    POINT screen = DlgTitlePoint(lParam);
    // During capture the release arrives as WM_LBUTTONUP in client coordinates, so it is converted
    // to screen coordinates first.
    if (msg == WM_LBUTTONUP) ClientToScreen(Handle(), &screen);
    const int code = hotCode_;
    // Acts only when released over the button that was pressed; elsewhere the press is cancelled.
    ReleasePress();
    const TacTitleButton* button = Button(code);
    RECT window{};
    GetWindowRect(Handle(), &window);
    const int x = screen.x - window.left, y = screen.y - window.top;
    // The rect test here is half-open, unlike the inclusive test in ButtonAtX.
    const bool over =
        button && x >= button->Rect.left && x < button->Rect.right && y >= button->Rect.top && y < button->Rect.bottom;
    if (!over) {
        if (TacTitleButton* b = MutableButton(code)) b->State = 0;
        RepaintTitleButton(code);
        hotCode_ = 0;
        // The window system hears where a minimize press ended, as it would without the skin.
        return code == HTMINBUTTON ? BaseProc(msg, wParam, lParam) : 0;
    }
    switch (code) {
        case HTMINBUTTON:
            SetHotButton(0);
            SendSysCommand(Iconic() ? SC_RESTORE : SC_MINIMIZE);
            break;
        case HTMAXBUTTON:
            SetHotButton(0);
            // A minimized window acts here only when maximize is enabled; the command restores if
            // maximized, else maximizes.
            if (!Iconic() || MaxEnabled()) {
                SendSysCommand(Maximized() ? SC_RESTORE : SC_MAXIMIZE);
                if (!Destroyed()) systemMenu_->UpdateItems();
            }
            break;
        case HTCLOSE:
            // The state is reset before SC_CLOSE, since the window may be gone once the command
            // returns.
            buttonClose_.State = 0;
            SetHotButton(0);
            SendSysCommand(SC_CLOSE);
            if (!Destroyed()) FreeButtonTimers();
            break;
        case HTHELP:
            SetHotButton(0);
            SendSysCommand(SC_CONTEXTHELP);
            if (!Destroyed()) {
                // After context help, the menu is refreshed and the frame repainted.
                systemMenu_->UpdateItems();
                SendMessage(Handle(), WM_NCPAINT, 0, 0);
            }
            break;
        default: break;
    }
    return 0;
}

LRESULT TacDialogWnd::OnNcLButtonDblClk(WPARAM wParam, LPARAM lParam) {
    // A quick second click on a title button is another press of it.
    const LRESULT hit = TitleHitTest(DlgTitlePoint(lParam), static_cast<LRESULT>(wParam));
    // The second click re-enters the press path with the recomputed hit code, so it presses the
    // button like a single click.
    if (DlgTitleIsButtonCode(static_cast<WPARAM>(hit))) return OnNcLButtonDown(static_cast<WPARAM>(hit), lParam);
    // Double-clicking the caption toggles between maximized and restored, or restores a minimized
    // window, when either is possible. Double-clicking the icon closes the window.
    if (wParam == HTCAPTION) {
        if (MaxEnabled() || RestoreEnabled()) {
            SendSysCommand(Maximized() || Iconic() ? SC_RESTORE : SC_MAXIMIZE);
            if (!Destroyed()) systemMenu_->UpdateItems();
        }
    } else if (wParam == HTSYSMENU) {
        SendSysCommand(SC_CLOSE);
    }
    return 0;
}

void TacDialogWnd::ShowSystemMenu(int x, int y) {
    // The items are brought up to date before every popup.
    systemMenu_->UpdateItems();
    systemMenu_->Popup(x, y);
}

// ---------------------------------------------------------------------------------------------
// TacSystemMenu

TacSystemMenu::TacSystemMenu(TacDialogWnd* owner) : TsCustomSysMenu(nullptr), owner_(owner) {
    // Items appear in the order they are added, with a separator before Close. Only Restore and
    // Maximize refresh the menu after their command.
    ItemRestore = AddItem("miRestore", "Restore", SC_RESTORE, true);
    ItemMove = AddItem("miMove", "Move", SC_MOVE, false);
    ItemSize = AddItem("miSize", "Size", SC_SIZE, false);
    ItemMinimize = AddItem("miMinimize", "Minimize", SC_MINIMIZE, false);
    ItemMaximize = AddItem("miMaximize", "Maximize", SC_MAXIMIZE, true);
    auto* separator = new TMenuItem(this);
    separator->SetCaption("-");
    Items()->Add(separator);
    ItemClose = AddItem("miClose", "Close", SC_CLOSE, false);
    // Alt+F4 is only shown as the shortcut text here; the close item sends SC_CLOSE when clicked.
    ItemClose->SetShortCut(TextToShortCut("Alt+F4"));
}

TMenuItem* TacSystemMenu::AddItem(const char* name, const char* caption, UINT command, bool updateAfter) {
    auto* item = new TMenuItem(this);
    item->SetName(name);
    item->SetCaption(caption);
    // The command and flag are captured by value, but the handler reads owner_, so the owner has
    // to exist when an item is clicked.
    item->OnClick = [this, command, updateAfter](TObject*) {
        SendMessage(owner_->Handle(), WM_SYSCOMMAND, command, 0);
        if (updateAfter) UpdateItems();
    };
    Items()->Add(item);
    return item;
}

void TacSystemMenu::Popup(int x, int y) {
    // DoPopup runs before the owner's handle is attached.
    DoPopup();
    SetWindowHandle(owner_->Handle());
    // With TPM_RETURNCMD, the chosen command is returned instead of posted, and 0 means the menu
    // was dismissed.
    const UINT command = static_cast<UINT>(
        TrackPopupMenu(Handle(), TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, x, y, 0, owner_->Handle(), nullptr));
    if (command) DispatchCommand(command);
}

bool TacSystemMenu::VisibleClose() {
    return owner_->HasSysMenu();
}

void TacSystemMenu::UpdateItems() {
    const int kind = owner_->FrameKind();
    // Restore is hidden for dialog, none, tool-window and sizeable tool-window frames, and
    // whenever there is no system menu.
    ItemRestore->SetVisible(kind != dfkDialog && kind != dfkNone && kind != dfkToolWindow && kind != dfkSizeToolWin &&
                            owner_->HasSysMenu());
    ItemRestore->SetEnabled(owner_->RestoreEnabled());
    ItemMove->SetVisible(true);
    ItemMove->SetEnabled(!owner_->Maximized());
    // Size is hidden for dialog, none and tool-window frames. A single frame shows it disabled, as
    // does a minimized window.
    ItemSize->SetVisible(kind != dfkDialog && kind != dfkNone && kind != dfkToolWindow);
    ItemSize->SetEnabled(kind != dfkSingle && !owner_->Iconic());
    ItemMinimize->SetVisible(owner_->HasMinButton());
    ItemMinimize->SetEnabled(owner_->MinEnabled());
    ItemMaximize->SetVisible(owner_->HasMaxButton());
    ItemMaximize->SetEnabled(owner_->MaxEnabled());
    ItemClose->SetVisible(owner_->HasSysMenu());
    ItemClose->SetEnabled(true);
}

}  // namespace parch
