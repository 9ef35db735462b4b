#pragma once
// The skinned frame of a system dialog ("#32770": message boxes, open and save dialogs): the
// adapter TacDialogWnd paints the dialog's frame, title bar, caption, title buttons and client
// background from the skin, cuts the window region at the skin's corners, replaces the system's
// caption hit-testing and mouse handling, and shows TacSystemMenu in place of the system menu.
// The dialog's own procedure keeps running underneath.
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Graphics.h"
#include "skin/engine/sCommonData.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/sBorderForm.h"
#include "skin/frames/sSystemMenu.h"
#include "skin/frames/sTitleButtonAnim.h"
#include "skin/frames/sWindowAnimTimers.h"

namespace parch {

class TacProvider;
struct TacFormAnimation;
class TacDialogWnd;
class TForm;

// One title button of a skinned dialog, in the dialog's painted image.
using TacTitleButton = TsTitleButtonRecord;

// The skinned system menu of a dialog: restore, move, size, minimize, maximize, a separator
// and close, each shown and enabled from the dialog's saved style and state.
class TacSystemMenu : public TsCustomSysMenu {
public:
    explicit TacSystemMenu(TacDialogWnd* owner);

    void UpdateItems();
    // Shows the menu for the dialog and runs the chosen item.
    void Popup(int x, int y) override;

    bool VisibleClose() override;
    bool VisibleMax() override { return false; }
    bool VisibleMin() override { return false; }
    bool EnabledMax() override { return false; }
    bool EnabledMin() override { return false; }
    bool EnabledRestore() override { return false; }

    TMenuItem* ItemRestore = nullptr;
    TMenuItem* ItemMove = nullptr;
    TMenuItem* ItemSize = nullptr;
    TMenuItem* ItemMinimize = nullptr;
    TMenuItem* ItemMaximize = nullptr;
    TMenuItem* ItemClose = nullptr;

private:
    TMenuItem* AddItem(const char* name, const char* caption, UINT command, bool updateAfter);
    TacDialogWnd* owner_;
};

// Frame kinds of a dialog.
enum TacDialogFrameKind {
    dfkDialog = 0,
    dfkSingle = 1,
    dfkNone = 2,
    dfkSizeable = 3,
    dfkToolWindow = 4,
    dfkSizeToolWin = 5
};

class TacDialogWnd : public TacScrollWnd, public TacTitleButtonHost, public TacBorderOwner {
public:
    TacDialogWnd(HWND handle, TsSkinManager* manager, const std::string& section, bool repaint);
    ~TacDialogWnd() override;

    // Reads the dialog's styles and frame kind, its icon, title buttons and caption font, and
    // takes WS_SYSMENU from the live style so that the system draws no caption buttons.
    void InitDialog();
    // Leaves the window and gives it back its system menu, its region and the system's frame.
    void GiveBackOwnLook();

    TacProvider* Provider = nullptr;
    // Swallow the dialog's own WM_PAINT (cleared for dialogs with edits, combo and list boxes).
    bool SkipOwnPaint = true;

    TsCommonData& SkinData() { return skinData_; }
    int FrameKind() const { return frameKind_; }
    DWORD SavedStyle() const { return savedStyle_; }
    DWORD SavedExStyle() const { return savedExStyle_; }
    bool FrameActive() const { return frameActive_; }
    const TAOR& CornerRects() const { return cornerRects_; }
    const std::string& TitleSection() const { return titleSection_; }

    // Shows the skin's extended borders and shadow in a border window behind the dialog, or
    // takes it away.
    void SetExtBorders(bool on);
    TacBorderForm* BorderWindow() const { return borderWindow_.get(); }

    // Metrics of the painted image: with a border window the frame is the skin's extended one.
    int FrameWidth() const;
    // With useExtended the border window's title height, when it gives one.
    int CaptionHeight(bool useExtended = true) const;
    // Shadow margins around the face in the painted image (none without a border window).
    RECT GetShadowSize() const;
    int TitleHeight() const { return CaptionHeight() + FrameWidth(); }
    int ClientOffsetX() const;
    int ClientOffsetY() const;

    // Renders the whole window (frame, title, caption, buttons, client background) into the
    // skin data's cache when the background changed.
    void PaintAll();
    void UpdateRgn(bool redraw);
    void RepaintAll();

    // The translucent move: while its caption is dragged the dialog (or, with a border window,
    // the border window showing the whole dialog in its place) fades to the skin manager's
    // blend value; it comes back opaque where it was let go.
    void StartBlendMoving();
    bool BlendingWhileMoving() const { return blendMoving_; }
    const TacMoveTimer* MoveTimer() const { return moveTimer_.get(); }

    // Title bar.
    void LoadTitleButtons();
    int TitleButtonWidth(const TacTitleButton& button) const;
    int TitleButtonHeight(const TacTitleButton& button) const;
    int TitleButtonsWidth() const;
    RECT IconRect() const;
    // The caption hit code at a screen point; `current` when the point is on no part of the title.
    LRESULT TitleHitTest(POINT screen, LRESULT current);
    // The title button placed across the frame column x; null for none.
    const TacTitleButton* ButtonAtX(int x) const;
    int ButtonHitCode(const TacTitleButton& button) const;
    void SetHotButton(int code, bool repaint = true);
    void PressTitleButton(int code);
    void ShowSystemMenu(int x, int y);
    int HotCode() const { return hotCode_; }
    bool Pressed() const { return pressed_; }
    const TacTitleButton* Button(int code) const;
    TacSystemMenu& SystemMenu() { return *systemMenu_; }

    bool HasSysMenu() const { return (savedStyle_ & WS_SYSMENU) != 0; }
    bool HasMaxButton() const { return (savedStyle_ & WS_MAXIMIZEBOX) != 0; }
    bool HasMinButton() const { return (savedStyle_ & WS_MINIMIZEBOX) != 0; }
    bool HasHelpButton() const { return (savedExStyle_ & WS_EX_CONTEXTHELP) != 0; }
    bool CloseEnabled() const;
    bool MaxEnabled() const;
    bool MinEnabled() const;
    bool RestoreEnabled() const;
    bool Iconic() const;
    bool Maximized() const;

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void WindowGone() override;

    // What the border window asks of the dialog.
    HWND BorderOwnerHandle() const override;
    int BorderCaptionHeight(bool ext) const override { return CaptionHeight(ext); }
    int BorderMenuLineHeight() const override { return 0; }
    RECT BorderIconRect() const override;
    int BorderButtonAt(POINT frame) override;
    void BorderSetHotButton(int code) override;
    void BorderPaintOwner() override { PaintAll(); }
    void BorderCaptureOwner() override;
    TacOwnerStates BorderOwnerState() const override;
    int BorderConstantAlpha() const override { return -1; }
    void BorderStopAnimations() override { FreeButtonTimers(); }
    RECT BorderClientHole(int newWidth, int newHeight) const override;
    bool BorderOwnerGoing() const override;
    bool BorderIsDialog() const override { return true; }

private:
    LRESULT OnSkinCommand(WPARAM wParam, LPARAM lParam);
    LRESULT BaseProc(UINT msg, WPARAM wParam, LPARAM lParam);
    void LoadSkin();
    void LoadTitleIcon();
    void UpdateCornerRects();
    HRGN CreateSkinRgn(int x, int y) const;
    void UpdateFrame();
    void PaintFrame(HDC dc);
    LRESULT PaintBackground(HDC given);
    void PaintClient(HDC dc);
    void PaintCaption(TBitmap& image);
    void PaintCaptionGlow(TBitmap& image, const std::string& text, RECT r, UINT format, int textSection);
    void PaintTitleIcon(TBitmap& image);
    void PaintTitleButtons(TBitmap& image);
    void PlaceTitleButton(TBitmap& image, TacTitleButton& button, int imageIndex, bool enabled, int& x, int spacing);
    int ButtonImage(const TacTitleButton& button, bool& disabled) const;
    int RestoreImage() const;
    void RepaintTitleButton(int code);
    // The button drawn in the state into the painted image and the window, over the clean title.
    void DrawTitleButtonNow(TacTitleButton& button, int state);
    // State changes fade (and the hot caption buttons glow) when the skin allows glowing.
    bool AnimatesTitleButtons() const;
    void FreeButtonTimers();
    TsSkinManager* ButtonSkinManager() const override { return SkinManager(); }
    HWND ButtonWindow() const override { return Destroyed() ? nullptr : Handle(); }
    HWND ButtonFrameWindow() const override;
    POINT ButtonFrameOffset() const override;
    TBitmap* ButtonBackground() const override;
    bool ButtonWindowIconic() const override { return Iconic(); }
    bool ButtonWindowTopmost() const override;
    TacTitleButton* MutableButton(int code);
    LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnButtonUp(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnNcLButtonDblClk(WPARAM wParam, LPARAM lParam);
    LRESULT OnSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnSizeWithBorderWindow(WPARAM wParam, LPARAM lParam);
    void TellChildrenOfSizeDependentBackground(const RECT& last, const RECT& client);
    bool QualifiesForBorderWindow() const;
    // The face (frame, title, client background) painted into the image's face rectangle.
    void PaintFace(TBitmap& image, RECT face);
    // Caption, the clean title kept for the buttons, and the buttons, over the painted face.
    void PaintTitle(TBitmap& image);
    // With a border window whose skin is in extended draw mode 1 the title is the skin's extended
    // border picture: it covers the whole image, and the title's content is drawn over it.
    bool ExtendedDrawMode() const;
    void PaintExtendedFace(TBitmap& image, RECT face);
    // How far the title's content sits below the title's middle: the skin's centre offset in
    // extended draw mode 1.
    int ExtendedTitleShift() const;
    void UpdateBorderWindowIfShown(bool repaint);
    void CutWindowPicture();
    void ReleasePress();
    void SendSysCommand(UINT command);

    // Animated show and hide (acDialogAnimations.cpp).
    class AnimatedDialogSource;
    LRESULT OnShowWindow(WPARAM wParam, LPARAM lParam);
    LRESULT OnHidingPosChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnCloseCommand(WPARAM wParam, LPARAM lParam);
    bool HideAnimationWanted() const;
    // With a border window the hide fades the border window's whole picture, shadow included.
    bool FadeBorderWindowAway(const TacFormAnimation& hide);
    bool BlendMoveWanted() const;
    void StopBlendMoving();
    void StopBlendMovingWithBorder();

    TsCommonData skinData_{nullptr, true};
    TacTitleButton buttonMin_, buttonMax_, buttonClose_, buttonHelp_;
    TAOR cornerRects_;
    std::unique_ptr<TBitmap> titleBackground_;
    std::unique_ptr<TacSystemMenu> systemMenu_;
    TFont titleFont_;
    HICON titleIcon_ = nullptr;
    HBRUSH dialogBrush_ = nullptr;
    std::string titleSection_;
    int titleSectionIndex_ = -1;
    int captionSectionIndex_ = -1;
    int frameKind_ = dfkSingle;
    int hotCode_ = 0;
    DWORD savedStyle_ = 0;
    DWORD savedExStyle_ = 0;
    bool frameActive_ = true;
    bool rgnChanged_ = true;
    bool initialized_ = false;
    bool regionUpdating_ = false;
    bool regionKeptByWindow_ = false;
    // A title button is held down: the mouse is captured until the release.
    bool pressed_ = false;
    bool capturing_ = false;
    // Made by a close command for the hide animation: the dialog's picture kept on screen while
    // the dialog goes, and the cache holding the dialog as it was last seen.
    std::unique_ptr<TForm> coverForm_;
    bool imagePrepared_ = false;
    // The border window shows the dialog's whole picture, client and all, for the hide.
    bool hideSnapshotShown_ = false;
    std::unique_ptr<TacBorderForm> borderWindow_;
    // The dialog's own rectangle of the frame image, for the show and hide animations.
    std::unique_ptr<TBitmap> windowPicture_;
    bool inNcActivate_ = false;
    bool resizing_ = false;
    // The client rectangle after the last size change with a border window; empty at first.
    RECT lastClientRect_{0, 0, 0, 0};
    // The translucent move runs; its timer lives for one drag.
    bool blendMoving_ = false;
    std::unique_ptr<TacMoveTimer> moveTimer_;
    // Cleared when the adapter goes: a drag's move loop may outlive it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace parch
