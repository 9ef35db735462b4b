#pragma once
// The component a form places to be drawn in the skin. It joins the form's window procedure
// chain, answers the skin commands for the form, measures the skinned frame and lays out and
// hit-tests the caption buttons and the user's title buttons, turning a completed click into
// the matching system command.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Controls.h"
#include "framework/Forms.h"
#include "framework/HintWindow.h"
#include "framework/Timer.h"
#include "framework/WindowProcChain.h"
#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Graphics.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinText.h"
#include "skin/frames/sBorderForm.h"
#include "skin/frames/sTitleButtonAnim.h"

namespace parch {

class TsSkinProvider;
class TsSystemMenu;

// Sender the button; the point in the provider's frame coordinates.
using TTitleButtonMouseEvent =
    std::function<void(class TsTitleButton& sender, TMouseButton button, TShiftState shift, int x, int y)>;

// A user button of the title bar.
class TsTitleButton {
public:
    TsTitleButton();
    TsTitleButton(const TsTitleButton&) = delete;
    TsTitleButton& operator=(const TsTitleButton&) = delete;
    ~TsTitleButton();
    bool Enabled = true;
    bool UseSkinData = true;
    std::string Hint;
    // The picture drawn centred on the button; setting it copies the bitmap and drops the
    // cached hover pictures.
    TBitmap& Glyph() { return glyph_; }
    const TBitmap& Glyph() const { return glyph_; }
    void SetGlyph(TBitmap* value);
    // Copies the published properties (not the visibility) to another button.
    void AssignTo(TsTitleButton& dest) const;
    const std::string& GetDisplayName() const { return name_; }
    TTitleButtonMouseEvent OnMouseDown;
    TTitleButtonMouseEvent OnMouseUp;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& value) { name_ = value; }
    bool Visible() const { return visible_; }
    // Hiding or showing repaints the title bar at once.
    void SetVisible(bool value);
    void DoMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void DoMouseUp(TMouseButton button, TShiftState shift, int x, int y);

    TsTitleButtonRecord Button;

private:
    friend class TsTitleButtons;
    void GlyphChanged();

    TsSkinProvider* provider_ = nullptr;
    std::string name_;
    bool visible_ = true;
    TBitmap glyph_;
};

// The form's own title icon; a size of 0 means automatic.
class TsTitleIcon {
public:
    TBitmap& Glyph() { return glyph_; }
    void SetGlyph(TBitmap* value) { glyph_.Assign(value); }
    int Width = 0;
    int Height = 0;

private:
    TBitmap glyph_;
};

// A second text drawn after the form's caption. A font colour of clNone takes the caption's.
class TacAddedTitle {
public:
    explicit TacAddedTitle(TsSkinProvider* provider);
    TFont& Font() { return font_; }
    void SetFont(const TFont& value);
    const std::string& Text() const { return text_; }
    void SetText(const std::string& value);
    bool ShowMainCaption() const { return showMainCaption_; }
    void SetShowMainCaption(bool value);

private:
    void Repaint();

    TsSkinProvider* provider_;
    TFont font_;
    std::string text_;
    bool showMainCaption_ = true;
};

// The user buttons of a provider, in title-bar order (rightmost first after the caption buttons).
class TsTitleButtons {
public:
    explicit TsTitleButtons(TsSkinProvider* provider) : provider_(provider) {}
    TsSkinProvider* GetOwner() const { return provider_; }
    TsTitleButton& Add();
    // Frees the button at index; a press or hover on the title buttons ends, and the title is
    // painted without it.
    void Delete(int index);
    // Replaces the buttons with copies of the source's (visible, whatever the source's show); a
    // press or hover on the title buttons ends, and the title is painted with the new ones.
    void Assign(const TsTitleButtons& source);
    int Count() const { return static_cast<int>(items_.size()); }
    TsTitleButton& Items(int index) { return *items_.at(static_cast<size_t>(index)); }
    const TsTitleButton& Items(int index) const { return *items_.at(static_cast<size_t>(index)); }

private:
    void ForgetPressAndHover();

    TsSkinProvider* provider_;
    std::vector<std::unique_ptr<TsTitleButton>> items_;
};

// The window is sized by dragging its frame.
bool HasThickFrame(HWND window);
// Frame measures of a window (no border window here: its extended borders are not used).
int GetFrameWidth(HWND window);
// The frame rows above the title that the form's own image holds: none with a border window,
// which shows the frame itself.
int GetInnerFrameWidth(HWND window, const TacBorderForm* borderForm);
int GetSysCaptionHeight(const TCustomForm& form);
int IconSizeForCaption(int height);
// No mask image (a negative index) or one with a single frame: the same picture in every state.
bool IsSingleFrameMask(int index, const TsSkinManager* manager);

// A user button's glyph centred in rect of the target (one pixel right and down while pressed):
// 32-bit glyphs blended by their alpha, others keyed by their bottom-left pixel and opaque.
void DrawTitleButtonGlyph(TBitmap& target, TsTitleButton& button, RECT rect, bool pressed);

// ---- Moving and sizing helpers
// When |value + size - edge| < distance, value becomes edge - size.
void SnapCoordinate(int& value, int edge, int distance, int size);
// The work area of the monitor that holds the form.
RECT GetFormWorkArea(const TCustomForm& form);

enum TacResizeMode { rmStandard, rmBorder };

// ---- Window region helpers
// Appends the key-coloured (magenta, any alpha) runs of a borders mask's corners in its first frame: the
// top rows (or, with bottom, the last rows of the state picture) at vertical offset y, the
// right corner placed against width.
void CollectCornerHoles(TAOR& rects, int width, const TsMaskData& mask, int y, bool bottom);
// The question whether a window keeps its own region, and the answer of such windows.
constexpr UINT kOwnRegionQuery = 48205;
constexpr WPARAM kOwnRegionAnswer = 16802;

class IAnimatedForm;
class TacThreadedTimer;
class TacCtrlAdapter;
class TsMDIForm;

// Hit-test codes of a maximized MDI child's buttons in its parent's menu line.
constexpr int kMDIChildCloseHit = 101;
constexpr int kMDIChildRestoreHit = 102;
constexpr int kMDIChildMinimizeHit = 103;

// A form's icon (its own, else the application's, else the system's) drawn into rect of a
// frame image: pixels the icon leaves unchanged keep the picture, changed ones become opaque.
void PaintFormIconOnFrame(TBitmap& image, TCustomForm& form, RECT rect);
class TacMinTimer;
class TacMoveTimer;
class TacScrollWnd;
class TsSkinableMenus;

// The size grip in the lower right corner of a form's client area.
enum TsGripMode { gmNone, gmRightBottom };
// Which animation of the form ended.
enum TacAnimEvent { aeShowing, aeHiding, aeSkinChanging };

// The state a form had when its owner hid it (ignore: not hidden with its owner since).
enum TacShowAction { saIgnore = 0, saNormal = 1, saMinimized = 2, saMaximized = 3 };
// Asked with a WM_NCHITTEST message; a non-zero Result is the answer.
using TacNCHitTest = std::function<void(TMessage& message)>;

class TsSkinProvider : public TComponent, public IFormSkinProvider, public TacBorderOwner, public TacTitleButtonHost {
public:
    // The owner must be a form ("TsSkinProvider component may be used with forms only!",
    // EAbort). A second provider on a form stays passive; a provider the creation hook made
    // for the form is freed and replaced.
    explicit TsSkinProvider(TComponent* owner);
    // A provider made by the window-creation hook for a form that placed none.
    static TsSkinProvider* CreateRunTime(TCustomForm* form);
    ~TsSkinProvider() override;

    TCustomForm* ProvidedForm() const override { return form_; }
    TsCommonData& SkinData() { return *skinData_; }
    TsTitleButtons& TitleButtons() { return titleButtons_; }
    void SetTitleButtons(const TsTitleButtons& value) { titleButtons_.Assign(value); }
    bool Passive() const { return passive_; }
    bool RunTimeCreated() const { return runTimeCreated_; }
    bool DrawNonClientArea() const { return drawNonClientArea_; }
    // Off leaves the frame, title and system menu to the window system; on takes them back.
    void SetDrawNonClientArea(bool value);
    // How often the form's redraw was switched off (WM_SETREDRAW 0) and not yet on again.
    int RedrawLockCount() const { return redrawLockCount_; }

    // Frame measures.
    bool HasBorder() const;
    // With ext, the skin's extended title height when the form has a border window.
    int CaptionHeight(bool ext = false) const;
    // A maximized form with a border window whose skin's maximized title is lower than the
    // system caption + 4: the caption never gets lower than that.
    bool HasMaximizedTitle() const;
    // How far a maximized form with a border window reaches above the work area beyond its frame.
    int MaximizedTitleOffset() const;
    // With a border window, how far the title's icon and caption sit below where the title's
    // height alone would centre them: the skin's centre offset, and for a maximized form whose
    // maximized title differs from its title, half the difference plus extra.
    int ExtendedTitleShift() const;
    int MaximizedTitleShift(int extra) const;
    // A border window whose skin is in extended draw mode 1: the title is the skin's extended
    // border picture.
    bool ExtendedDrawMode() const;
    int ClientOffsetX() const;
    int ClientOffsetY() const;
    bool SystemMenuRemoved() const { return systemMenuRemoved_; }

    // ---- Border window (extended borders and shadow)
    // A form may use the border window when the skin manager has extended borders on; a change
    // takes or gives up the border window at once and redraws the frame.
    bool AllowExtBorders() const { return allowExtBorders_; }
    void SetAllowExtBorders(bool value);
    TacBorderForm* BorderForm() const { return borderForm_.get(); }
    // Creates the border window when on and the form qualifies, frees it otherwise.
    void UpdateBorderForm(bool on);
    // The frame image's size, and where the form window lies in it (0, 0 without border window).
    SIZE FrameImageSize() const;
    // There is no frame image, or it is not of the frame image's size: it is painted anew.
    bool CacheSizeChanged() const;
    POINT WindowOriginInImage() const;
    // The shadow margins of the frame image: empty without border window.
    RECT ShadowSize() const;

    // The buttons as laid out for the form's present size, in frame coordinates.
    void LayOutTitleButtons();
    const TsTitleButtonRecord& CaptionButton(int hitCode) const;
    // WM_NCHITTEST's answer for a screen point.
    int HitTest(POINT screen);
    int HotCode() const { return hotCode_; }
    int PressedCode() const { return pressedCode_; }

    // Called by a title button whose visibility changed.
    void RedrawFrameNow();
    // A user title button going out of sight is neither hot nor held any more.
    void ForgetTitleButton(const TsTitleButton& button);

    // The frame image: the form section, the title band, the caption and the title buttons in
    // the skin, rebuilt into the skin data's cache bitmap.
    void PaintAll();
    // Height of the frame above the client area.
    int TopAreaHeight() const;
    bool ActiveLook() const { return activeLook_; }

    // ---- Window region with the skin's transparent corners
    int FrameImageWidth() const;
    const TAOR& CornerRects() const { return cornerRects_; }
    void UpdateCornerRects();
    // The form's shape at (x, y): its rectangle less the corner holes; the caller owns it.
    HRGN CreateFormRgn(int x, int y) const;
    void UpdateRgn(bool redraw);
    bool RegionChanged() const { return regionChanged_; }

    // ---- Title icon and added title
    bool ShowAppIcon() const { return showAppIcon_; }
    void SetShowAppIcon(bool value);
    TsTitleIcon& TitleIcon() { return titleIcon_; }
    TacAddedTitle& AddedTitle() { return addedTitle_; }
    bool ShowsIcon() const;
    int IconWidth() const;
    int IconHeight() const;
    RECT IconRect() const;

    // ---- Outline resizing, screen snapping and maximized size
    TacResizeMode ResizeMode = rmStandard;
    bool ScreenSnap = false;
    int SnapBuffer = 10;
    bool BorderDragging() const { return drag_.Dragging; }
    RECT DragOutline() const { return drag_.Outline; }

    // ---- Title-button hover animation
    // Frees every running button animation (destroy, hide, skin change).
    void StopButtonAnimations();
    // Frames of a button's state change: animated when the skin allows glowing.
    bool AnimatesButtons() const;
    // The title band as painted before the buttons, for pictures of single buttons.
    TBitmap* TitleBackground() const { return titleBackground_.get(); }
    // ---- Skinned menus: the system menu and the menu line
    // The form's skinned system menu, made on first use and freed with the provider.
    TsSystemMenu& SystemMenu();
    // Pops the system menu up at a screen point: the skinned one with skinned popups, else the
    // window's own with its items enabled for the form.
    void PopupSystemMenu(int x, int y);
    // The screen point below the title icon where the system menu opens from the icon or the
    // keyboard (for an MDI child below its caption).
    POINT SystemMenuPointBelowIcon() const;
    void PopupSystemMenuBelowIcon();
    // The menu line's background as last painted (nullptr before the first paint with a menu).
    TBitmap* MenuLineImage() const { return menuLineImage_.get(); }
    // The system menu lists the available skins.
    bool MakeSkinMenu = false;
    // Set while a command runs that must not be animated.
    bool SkipAnimation = false;
    // Frozen by the skin manager while a new skin is applied; cleared when the form is redrawn.
    bool FrozenForSkinChange = false;

    // ---- Form show, hide, minimize, restore and translucent move animations
    bool AllowAnimation = true;
    bool AllowBlendOnMoving = true;
    std::function<void(TacAnimEvent animType)> OnAfterAnimation;
    // A new 32-bit picture of the form and its children as on screen (opaque), or nullptr
    // without a frame image; freeCache drops the frame image afterwards.
    std::unique_ptr<TBitmap> CopyFormImage(bool freeCache);
    // Flies the form's picture to the taskbar (the form is made transparent meanwhile).
    void StartMinimizeAnimation();
    // Flies it back; false when no minimized picture waits.
    bool StartRestoreAnimation();
    // The program ends with the form on screen: when the provider draws the frame and may
    // animate, it skips the form's own hide from now on and takes the picture to fade; false
    // when it declines.
    bool PrepareExitHide();
    // Fades the picture PrepareExitHide took.
    void AnimateExitHide();
    // A skin change: with a border window the form's picture is taken before the new skin is
    // read, shown in the border window while the form is frozen, and faded out there when the
    // new look comes (AnimationSource); it goes when the change ends or applies nothing.
    void PrepareChangeSnapshot();
    void ShowChangeSnapshot();
    void DropChangeSnapshot();
    // What the engine's animations see of this provider.
    std::unique_ptr<IAnimatedForm> AnimationSource();
    void StartBlendMoving();
    void EndBlendMoving();
    bool InAnimation() const { return anim_.InAnimation; }
    // An animation is being prepared or its picture flies: the form's own painting waits.
    bool Animating() const { return anim_.Animating; }
    bool MinimizeAnimationRunning() const { return anim_.Minimizing; }
    bool RestoreAnimationRunning() const { return anim_.Restoring; }
    bool BlendingWhileMoving() const { return anim_.Blending; }
    // A picture for the hide was taken and waits for the form to go.
    bool HideSnapshotTaken() const { return anim_.HideSnapshot; }
    // What the form was when its owner last hid it; a maximized one waits with its frame at its
    // next activation.
    TacShowAction ShowAction() const { return showAction_; }
    // The minimize or move timer in use, nullptr for none.
    TacThreadedTimer* AnimationTimer() const { return animTimer_.get(); }

    // ---- Scroll bars of an AutoScroll form
    // The adapter that draws the form's own scroll bars in the skin, or nullptr.
    TacScrollWnd* ScrollWnd() const { return scrollWnd_.get(); }
    // An AutoScroll form that is skinned has a live scroll adapter (a detached one is replaced);
    // otherwise it has none and the system draws its bars.
    void UpdateFormScrollBars();
    void RefreshShownForm();
    // The room the skinned bars take now: cx the vertical bar's width, cy the horizontal bar's
    // height (0 for a bar not shown).
    SIZE SkinnedScrollBarSize() const;

    // ---- Caption cover
    // Keeps the skinned caption on screen while the window system would paint its own over it:
    // a borderless, non-activating window right above the form holding what the screen shows
    // of the top band (the whole form when whole; only the menu line with a border window).
    void ShowCaptionCover(bool whole);
    void HideCaptionCover();
    TForm* CaptionCover() const { return captionCover_.get(); }

    // ---- Foreign controls of the form
    // Asked before a control is adapted; may refuse it or change its section.
    std::function<void(TComponent* item, bool& canBeAdded, std::string& section)> OnSkinItem;
    // The adapter of the form's foreign controls while a skin is applied, else nullptr.
    TacCtrlAdapter* CtrlAdapter() const { return ctrlAdapter_.get(); }

    // ---- MDI parents and children
    // The MDI area object of an MDI parent while skinned (it adapts the MDI client), or nullptr.
    TsMDIForm* MDIForm() const { return mdiForm_.get(); }
    // On: an MDI parent gets its MDI area object (a stale one is replaced); off: it goes.
    void UpdateMDIArea(bool on);
    // The frame image is rebuilt and the frame painted again.
    void InvalidateFrame();
    // From an MDI child: its parent's frame and MDI client painted afresh (a maximized child's
    // icon and buttons came into the menu line or left it); border also updates the parent's
    // border window at once.
    void RefreshMDIParentFrame(bool border);
    // An MDI parent whose active child is maximized shows the child's icon and buttons in its
    // menu line.
    bool ShowsMDIButtons() const;
    // A maximized child's button in the menu line (frame coordinates), by hit code.
    const TsTitleButtonRecord& MDIButton(int hitCode) const;
    // The window menu's item for the child at its index brings that child to the front.
    void WindowMenuClick(TObject* sender);
    // OnPaint of the helper form that keeps a maximized child's skinned buttons over the menu
    // line while a menu loop runs: the frame image's part under it.
    void PaintMDIIcons(TObject* sender);
    // The provider of the MDI child last activated, maximized or destroyed while skinned;
    // nullptr once that child is restored or its provider is gone.
    static TsSkinProvider* ActiveMDIChildProvider();
    // Bit of the skin data's state flags: the menu changed while the form was inside an update;
    // the change is told again when the update ends.
    static constexpr std::uint16_t kMenuChangedWhileUpdating = 0x0400;

private:
    struct CaptionButtons {
        TsTitleButtonRecord Close, Max, Min, Help;
    };

    void FormWndProc(TMessage& message, const TWndMethod& inherited);
    bool StartsRunTimeSkinning(const TMessage& message) const;
    bool HandleSkinCommand(TMessage& message);
    bool AnswerSkinnedCommand(TMessage& message, int command);
    void RemoveSkin(TMessage& message);
    void SuspendRedrawing(bool suspend);
    bool HandleMouse(TMessage& message, const TWndMethod& inherited);
    bool IsSkinnedNow() const;
    bool OwnManager(const TMessage& message) const;
    void PrepareForm();
    void ApplyLoadedSkin();
    void TakePendingIndexes();
    void UpdateSysMenuStyle(bool on);

    // What the system menu allows.
    bool VisibleClose() const;
    bool VisibleMax() const;
    bool VisibleMin() const;
    bool EnabledMax() const;
    bool EnabledMin() const;
    bool EnabledRestore() const;
    // ---- Skinned menus
    bool HandleMenuMessage(TMessage& message, const TWndMethod& inherited);
    void ClickMinimizedChildCaption(TMessage& message, const TWndMethod& inherited);
    void PaintMenuLine(TBitmap& image);
    void PopupWindowsSystemMenu(int x, int y);
    // Puts the skinned menus' handlers on the form's menus (or takes them away).
    void HookMenus(bool on);
    void HookPopupMenusOwnedBy(TComponent& owner, TsSkinableMenus& menus, bool on);

    bool HasBigButtons() const;
    // A minimized MDI child's minimize button restores it.
    bool MinimizeButtonRestores() const;
    int ButtonWidth(const TsTitleButtonRecord& button) const;
    int ButtonHeight() const;
    int UserButtonWidth(const TsTitleButton& button) const;
    void UpdateButtonImages();
    void PlaceButton(TsTitleButtonRecord& button, int& right, int width);
    // Where the frame image's top-left corner lies on the screen.
    POINT FormScreenOrigin() const;
    POINT ScreenToFrame(POINT screen) const;
    int ButtonCodeAt(POINT frame);
    enum class CaptionButtonKind { Close, Max, Min, Help };
    std::vector<CaptionButtonKind> CaptionButtonsInOrder() const;
    const TsTitleButtonRecord& ButtonRecordOf(CaptionButtonKind kind) const;
    int ButtonAtPosition(POINT frame) const;
    int CodeForPosition(int position) const;
    TsTitleButtonRecord* ButtonByCode(int code);

    void SetHotButton(int code);
    void PressButton(int code);
    void ReleaseButton(int code, POINT screen);
    void CancelPress();
    void ShowPressWhileOver(int codeUnderPointer);
    void RepaintPressedButton(int code);
    void DoubleClickCaption();
    void SendSysCommand(UINT command);
    void RepaintButtons();
    // Copies the frame image around the client area into the window.
    void PaintFrameToWindow();
    // The frame image around the client area into dc (the window's top-left at its origin).
    void CopyFrameStrips(HDC dc);
    // WM_PRINT: the skinned frame, then the client area and the form's own painting.
    void PrintForm(HDC dc);
    void PrintMDIClient(HDC dc);
    // ---- Client area
    // WM_ERASEBKGND, WM_PAINT and WM_PRINTCLIENT of a skinned form; false for those left to the
    // form (hidden forms, MDI parents, whose client window covers the area).
    bool HandleClientPaint(TMessage& message);
    // The face under the client area and the windowless children over it.
    void EraseBackground(HDC dc, bool refresh);
    // The client area's face: the frame image's client part for a face the image must hold,
    // one fill of the face colour otherwise; refresh lets the children end a held-back repaint.
    void PaintClient(HDC dc, bool refresh);
    // The client face comes from the frame image (textures, gradients, see-through faces).
    bool ClientFromImage() const;
    // The colour of a plain client face. It does not follow the activation: the children's
    // backdrop answers do not either, and nothing repaints them when the form is activated.
    TColor FormColor() const;
    // The client area is painted again at the next update of a form on screen, erased first.
    void InvalidateClient();
    // Skin command 34 for the form's children: where the frame image holds what lies behind them.
    void AnswerBackdropQuery(TsBackgroundRequest& request);
    bool erasedInPaint_ = false;
    bool answeringBackdrop_ = false;
    // The part of the frame image the window never shows: the client area and the skinned scroll
    // bars (without border window).
    RECT FrameHoleInImage() const;
    // The form section's face in the frame image over what lies behind the form; the top rows
    // given are left to what is painted over them.
    void PaintFrameFace(TBitmap& image, RECT face, int state, int hiddenTopRows, const TsBackgroundSource& behind);
    // What lies behind a form placed on a control: its parent's answer, shifted so that the
    // frame image's pixels line up with it; a top-level form has nothing behind it.
    TsBackgroundSource FormBackdrop() const;
    // ---- Border window
    bool QualifiesForBorderForm() const;
    // The form shows only its client part and menu line; the border window shows the rest.
    void SetBorderFormRegion();
    // The skin's shadow stretched over the whole image, premultiplied.
    void PaintBorderShadow(TBitmap& image, int imageHeight);
    RECT ExtendedBorderCorners(int imageHeight) const;
    // A corner of the face with the border picture that lies there, to be shown again where the
    // corner's mask is key-coloured once the face and title have been painted over it.
    struct MaskCornerPicture {
        RECT Place{};
        int MaskIndex = -1;
        int Kind = 0;
        std::unique_ptr<TBitmap> Picture;
    };
    std::vector<MaskCornerPicture> BorderPictureAtMaskCorners(TBitmap& image, RECT face, int titleIndex) const;
    void ShowBorderPictureThroughMaskCorners(TBitmap& image, const std::vector<MaskCornerPicture>& corners) const;
    // Icon, button strip, caption and title buttons over the painted title.
    void PaintTitleContent(TBitmap& image, int titleIndex, int titleRows);
    // The menu line painted at the window's place in the frame image.
    void PaintMenuLineInImage(TBitmap& image);
    HWND BorderOwnerHandle() const override;
    int BorderCaptionHeight(bool ext) const override { return CaptionHeight(ext); }
    bool BorderMaximizedTitle() const override { return HasMaximizedTitle(); }
    int BorderMenuLineHeight() const override;
    RECT BorderIconRect() const override { return IconRect(); }
    int BorderButtonAt(POINT frame) override;
    void BorderSetHotButton(int code) override;
    void BorderPaintOwner() override { PaintAll(); }
    void BorderCaptureOwner() override;
    TacOwnerStates BorderOwnerState() const override;
    int BorderConstantAlpha() const override;
    void BorderStopAnimations() override { StopButtonAnimations(); }
    RECT BorderClientHole(int newWidth, int newHeight) const override;
    bool BorderOwnerGoing() const override;
    bool BorderOwnerCreating() const override;
    bool BorderStaysOnTop() const override { return form_->FormStyle() == fsStayOnTop; }
    bool BorderIsMainForm() const override;
    bool BorderStretchable() const override { return form_->BorderStyle() == bsSizeable; }
    void BorderEndOutlineDrag(POINT screen) override;
    int BorderSnapDistance() const override;
    RECT BorderWorkArea() const override { return GetFormWorkArea(*form_); }
    void PaintCaptionText(TBitmap& image, int titleIndex);
    // Rebuilds the corner list and sets the region (or takes it away for forms without one).
    void RefreshRegion();
    // The form gets Windows' own shape back.
    void DropRegion();
    // A minimized application window: the taskbar shows it, its frame is not painted.
    bool StandsAsTaskbarButton() const;
    // The added title from text.left on, as wide as its text but not beyond limit.
    void PaintAddedTitle(TBitmap& image, RECT text, int limit, int titleIndex);
    void PaintTitleIcon(TBitmap& image);
    void RepaintButton(int code);

    TCustomForm* form_ = nullptr;
    std::unique_ptr<TsCommonData> skinData_;
    bool allowExtBorders_ = true;
    std::unique_ptr<TacBorderForm> borderForm_;
    bool inNcActivate_ = false;
    TsTitleButtons titleButtons_{this};
    TWindowProcChain::Link link_;
    CaptionButtons buttons_;
    bool passive_ = false;
    bool runTimeCreated_ = false;
    bool drawNonClientArea_ = true;
    int redrawLockCount_ = 0;
    bool systemMenuRemoved_ = false;
    bool registered_ = false;
    int hotCode_ = -1;
    int pressedCode_ = 0;  // the button held down (with the mouse captured), 0 none
    bool releasing_ = false;
    bool activeLook_ = true;
    bool indexesPending_ = false;

    // Region state.
    TAOR cornerRects_;
    bool regionChanged_ = true;
    bool settingRegion_ = false;
    bool firstPainted_ = false;
    bool ownsRegion_ = false;  // the region in place is ours
    // The client rectangle after the last size change; empty at first.
    RECT lastClientRect_{0, 0, 0, 0};

    // Title icon and added title.
    bool showAppIcon_ = true;
    TsTitleIcon titleIcon_;
    TacAddedTitle addedTitle_{this};

    // Outline resizing, screen snapping and maximized size. The drag belongs to this form
    // alone and ends with it, with lost capture or with a cancelled mode.
    struct BorderDrag {
        bool Dragging = false;
        bool Moved = false;
        int Kind = 0;  // sizing hit code, 0 for a move
        POINT Anchor{0, 0};
        RECT Outline{0, 0, 0, 0};
        RECT Start{0, 0, 0, 0};
        SIZE MinSize{0, 0};
        SIZE MaxSize{0, 0};
        HDC ScreenDC = nullptr;
        int SavedDC = 0;
    };
    BorderDrag drag_;
    bool HandleSizing(TMessage& message, const TWndMethod& inherited);
    // True when the message is answered here (a stretched form given its size back).
    bool SnapToWorkArea(WINDOWPOS& position);
    bool UnstretchOnMove(WINDOWPOS& position, const RECT& window);
    void GetMinMaxInfo(MINMAXINFO& info);
    void BeginBorderDrag(int kind, POINT screen);
    void DrawDragFrame();
    void DragTo(POINT screen);
    // apply: the form takes the outline's place; otherwise it stays where it is.
    void EndBorderDrag(bool apply);

    // Title-button hover animation.
    std::unique_ptr<TBitmap> titleBackground_;
    // Form animations.
    friend class TacMinTimer;
    friend class TacMoveTimer;
    friend class TsTitleButtons;
    class AnimatedFormSource;
    struct FormAnimState {
        bool InAnimation = false;
        bool Animating = false;
        bool Minimizing = false;
        bool Restoring = false;
        bool HideSnapshot = false;
        bool Blending = false;
        bool Sizing = false;  // the form is being resized together with its border window
    };
    FormAnimState anim_;
    TacShowAction showAction_ = saIgnore;
    bool showMadeLayered_ = false;  // the show made the form layered and takes it away again
    bool minimizedShown_ = false;   // the last size change minimized the form
    std::unique_ptr<TacThreadedTimer> animTimer_;
    std::unique_ptr<TForm> hideCover_;
    // Caption cover.
    std::unique_ptr<TForm> captionCover_;
    TWindowProcChain::Link captionCoverLink_;
    bool CoversCaption() const;
    // The provider of an MDI child's parent form, or nullptr.
    TsSkinProvider* MDIParentProvider() const;
    RECT CaptionCoverRect(bool whole) const;
    void SetTextUnderCover(TMessage& message, const TWndMethod& inherited);
    // waiting: the activation holds the frame's painting until the frame is painted here.
    void NcActivateUnderCover(TMessage& message, const TWndMethod& inherited, bool waiting);
    std::unique_ptr<TBitmap> hideSnapshot_;
    std::unique_ptr<TBitmap> changeSnapshot_;
    // Cleared when the provider goes: loops that let messages run check it before going on.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool HandleAnimationMessage(TMessage& message, const TWndMethod& inherited);
    bool HandleAnimationSysCommand(TMessage& message, const TWndMethod& inherited);
    bool HideKeepsBorderWindow() const;
    // The border window's own window goes; its next update makes a new one.
    void ReleaseBorderLayer();
    bool ManagerMinimizesApplication() const;
    bool HiddenWithApplication() const;
    void HideWithApplication(TMessage& message, const TWndMethod& inherited);
    void ShrinkBorderHoleAhead(WINDOWPOS& position);
    bool ShowWindowNotice(TMessage& message, const TWndMethod& inherited);
    void RedrawShownUnderComposition();
    class PassThroughFormSource;
    bool PassThroughHideAnimates(const TMessage& message) const;
    void HidePassingThrough(TMessage& message, const TWndMethod& inherited);
    bool ReleasedHideAnimates(const TMessage& message) const;
    bool ShowsAnimated() const;
    void ShowAnimated(TMessage& message, const TWndMethod& inherited);
    bool HidesAnimated() const;
    void TakeHideSnapshot();
    void PrintClientIntoFrameImage(TBitmap& picture);
    void HideAnimated(TMessage& message, const TWndMethod& inherited);
    void FreeAnimationTimer();
    void BlendMoveWithBorder(BYTE start, BYTE target, BYTE step);
    void EndBlendMovingWithBorder();
    // ---- Skinned menus
    TsSystemMenu* systemMenu_ = nullptr;  // owned as a component of this provider
    std::unique_ptr<TBitmap> menuLineImage_;
    std::unique_ptr<TacCtrlAdapter> ctrlAdapter_;
    std::unique_ptr<TacScrollWnd> scrollWnd_;
    bool updatingScrollBars_ = false;
    void ReleaseScrollWnd();
    // Adapts the form's foreign controls, or only the given one.
    void AdaptControls(TControl* control = nullptr);
    void TellControlsTheBackgroundKind();
    void ReleaseCtrlAdapter();
    // ---- MDI parents and children
    struct MDIButtons {
        TsTitleButtonRecord Close, Restore, Min;
    };
    std::unique_ptr<TsMDIForm> mdiForm_;
    MDIButtons mdiButtons_;
    // Set while a menu loop runs on an MDI parent with a maximized child, and while a child's
    // close runs: the window region is left as it is meanwhile.
    bool inMenuLoop_ = false;
    // Clearing the flag sets a region that changed meanwhile.
    void SetInMenuLoop(bool value);
    // WM_ENTERMENULOOP and WM_EXITMENULOOP of an MDI parent: the helper form with the skinned
    // buttons comes and goes.
    void EnterMDIMenuLoop();
    void ExitMDIMenuLoop();
    // The helper form goes with the provider whose frame image it shows.
    void ForgetMDIIcons();
    // Where the helper form lies on screen, and the frame image's part under it.
    RECT MDIIconsRect() const;
    POINT MDIIconsImageOrigin() const;
    bool HandleMDIMessage(TMessage& message, const TWndMethod& inherited);
    bool HandleMDIChildMessage(TMessage& message, const TWndMethod& inherited);
    bool HandleMDIChildSysCommand(TMessage& message, const TWndMethod& inherited);
    // WM_SIZE with SIZE_MAXIMIZED of an MDI child.
    void MDIChildMaximized();
    // The parent's active MDI child when it is maximized; nullptr otherwise.
    TCustomForm* MaximizedActiveMDIChild() const;
    // The provider stops being the active MDI child provider, and the child made while
    // maximized.
    void ForgetActiveMDIChild();
    // No MDI child stands in its parent's frame until one is activated or maximized again.
    static void ClearActiveMDIChild();
    // WM_CREATE of an MDI child: a parent without a provider is offered to the creation hook,
    // and a child made while the active one is maximized is remembered until its first paint.
    void MDIChildCreating();
    bool CreatedWhileMaximized() const;
    // After an MDI child's first paint: one made while the active child was maximized is
    // maximized by its own command now.
    void MaximizeIfCreatedWhileMaximized();
    // WM_ERASEBKGND of an MDI child, before it paints.
    void MDIChildErasing();
    // WM_NCACTIVATE of an MDI child the client made, once handled.
    void MDIChildActivationShown();
    // SC_CLOSE of an MDI child, with the parent's frame held and painted once afterwards.
    void CloseMDIChild(TMessage& message, const TWndMethod& inherited);
    // SC_MAXIMIZE of an MDI child: maximized out of sight and painted at once.
    void MaximizeMDIChild(TMessage& message, const TWndMethod& inherited);
    // SC_RESTORE of an MDI child; the parent is held while it runs when the child was maximized.
    void RestoreMDIChild(TMessage& message, const TWndMethod& inherited, bool maximized);
    class MDIParentHold;
    class MDIParentUpdate;
    // The parent's frame and MDI client painted afresh (see RefreshMDIParentFrame).
    static void RefreshParentFrame(TsSkinProvider& parent, bool border);
    // An MDI child's WM_NCDESTROY while the skin is not drawing it.
    void PassMDIChildDestroy(TMessage& message, const TWndMethod& inherited);
    // Rebuilds the window menu's list of children; false when the popup is not the window menu.
    bool InitWindowMenu(TMessage& message);
    void LayOutMDIButtons();
    int MDIButtonAt(POINT frame);
    void PaintMDIArea(TBitmap& image);
    void PaintMDIMenuItems(TBitmap& image);
    void ClickMDIButton(int code);
    // The active MDI child lets its menu-line button of that code act (close always).
    bool MDIChildAllows(int code) const;
    // One walk of the menu line over the form's items and, group by group, the active child's
    // merged items: where the next merged item goes (line coordinates) and how far they are
    // painted.
    struct MenuLineWalk {
        TCanvas* Canvas = nullptr;
        HMENU Bar = nullptr;
        const std::vector<RECT>* Places = nullptr;  // the bar's entries, line coordinates
        int LineWidth = 0;
        POINT At{0, 0};
        int NextMerged = 0;
        int LastMergedGroup = -1;
    };
    MenuLineWalk menuWalk_;
    // Paints the active child's merged items of the groups up to group that are not painted
    // yet; true when that group is the child's (the form's items of that group are left out).
    bool PaintMergedMenuItems(int group);
    // The merged child menu's items get the skinned handlers, as the form's own have them.
    void HookMergedMenu();

    // ---- Frame-state messages, wheel turns and the skin editor's messages
    bool HandleFrameStateMessage(TMessage& message, const TWndMethod& inherited);
    void SetIconUnderLock(TMessage& message, const TWndMethod& inherited);
    void VisibleChanged(TMessage& message, const TWndMethod& inherited);
    // The menu line is laid out and painted again.
    void RefreshMainMenu();
    void ChildActivated();
    void HookMeasuredMenuItem(const TMessage& message);
    // The mouse came onto the form: the form is the manager's hot control.
    void MouseEntered();
    // A control put on the form at run time takes the skin with its background kind.
    void TakeInsertedControl(TControl& control);
    // A wheel turn no control took goes to the control taking turns under the mouse.
    void RouteMouseWheel(TMessage& message);
    void ReceiveFromSkinEditor(TMessage& message);
    void AnswerSkinEditor(TMessage& message, const TWndMethod& inherited);

    // ---- Caption alignment, size grip, title sections, the form's colour, title-button hints
public:
    TAlignment CaptionAlignment() const { return captionAlignment_; }
    void SetCaptionAlignment(TAlignment value);
    TsGripMode GripMode() const { return gripMode_; }
    void SetGripMode(TsGripMode value);
    // The sections of the title bar and of the menu line; empty: "FORMTITLE" and "MENULINE".
    const std::string& TitleSkin() const { return titleSkin_; }
    void SetTitleSkin(const std::string& value);
    const std::string& MenuLineSkin() const { return menuLineSkin_; }
    void SetMenuLineSkin(const std::string& value);
    std::string TitleSectionName() const { return titleSkin_.empty() ? "FORMTITLE" : titleSkin_; }
    std::string MenuLineSection() const { return menuLineSkin_.empty() ? "MENULINE" : menuLineSkin_; }
    // On: a skinned form takes the skin's global colour unless its skin data has a custom one;
    // otherwise (and without skin) the form is clBtnFace.
    bool UseGlobalColor() const { return useGlobalColor_; }
    void SetUseGlobalColor(bool value);
    // Asked by the border window's hit test before its own.
    TacNCHitTest OnExtHitTest;
    // A size grip shows: asked for, not maximized, and a sizing frame.
    bool ShowsGrip() const;
    // The grip's top-left corner in the frame image; the grip image's index (-1 none).
    POINT GripPosition() const;
    int GripImageIndex() const;
    // The grip over what lies under it, at GripPosition shifted by origin in dc.
    void PaintGrip(HDC dc, POINT origin);
    // The hint window of a user title button under the mouse; nullptr when none shows.
    void ShowTitleButtonHint(TsTitleButton& button);
    void HideTitleButtonHint();
    THintWindow* TitleButtonHint() const { return titleButtonHint_.get(); }
    // The caption's rectangle in the title's text room, for a caption and an added title of
    // these widths: moved for the alignment (mirrored for right-to-left); a centred caption's
    // rectangle ends where its text ends.
    void AlignCaption(RECT& text, int captionWidth, int addedWidth) const;

private:
    // The width the title buttons take from the right edge of the title.
    int ButtonsWidth() const;
    // The form section's "TITLEBAR" strip behind the caption buttons.
    void PaintTitleBarStrip(TBitmap& image);
    int AddedTitleWidth(TBitmap& image);
    // The caption's glow of the section for the look, under the text.
    void PaintCaptionGlow(TBitmap& image, const std::string& caption, RECT text, UINT format, int sectionIndex);
    // The caption glow of the inactive and the active look.
    TsGlowCache captionGlow_[2];
    // The form's OnPaint on the window (not while it animates) and into the frame image at the
    // client offsets, when the image holds the client's face.
    void PaintFormOnPaint(HDC dc);
    void PaintOnPaintIntoImage(TBitmap& image);
    // A plain client face leaves the grip to the client paint.
    void PaintGripOnClient(HDC dc);
    // On a new client size: the grip's old or new place and the section's right corner images
    // at the old corner are painted again (a form that does not repaint whole when resized
    // would keep them where they were), then the size is remembered.
    void InvalidateCornersOnSize();
    int BorderExtHitTest(POINT screen) override;
    bool BorderGripAt(POINT frame) const override;
    // The title buttons' fading looks.
    TsSkinManager* ButtonSkinManager() const override;
    HWND ButtonWindow() const override;
    HWND ButtonFrameWindow() const override;
    TBitmap* ButtonBackground() const override;
    bool ButtonWindowIconic() const override;
    bool ButtonWindowTopmost() const override;
    void DrawButtonExtras(TBitmap& picture, const TsTitleButtonRecord& button, int state) override;
    void ApplyGlobalColor();
    // The client's painting state: 1 (hot) for an active form whose section has a hot state.
    int ClientState() const;
    // The client looks different when the form is active.
    bool ClientLookFollowsActivation() const;
    void ClientLookChanged();
    // After a size change: command 20 to the children when the background depends on the
    // dimension that changed.
    void TellChildrenOfSizeDependentBackground(const RECT& lastClient);
    // The grip hit in frame coordinates.
    bool GripAt(POINT frame) const;
    TAlignment captionAlignment_ = taLeftJustify;
    TsGripMode gripMode_ = gmNone;
    std::string titleSkin_;
    std::string menuLineSkin_;
    bool useGlobalColor_ = true;
    std::unique_ptr<THintWindow> titleButtonHint_;
};

// ---- Skin editor link
// A skin editor's window is found by its title; it is sent kSkinEditorMessage with WParam 3 and
// the form's window, and may then push skins to that form with WM_COPYDATA. The form itself
// answers kSkinEditorMessage: WParam 1 closes it, 4 answers 1.
inline constexpr char kSkinEditorTitle[] = "Velvorins Editor";
constexpr UINT kSkinEditorMessage = 0xA400;
// Requested when the program's first parameter is "/acpreview" (a program without parameters
// keeps what was decided).
void RequestSkinEditorLinkFromCommandLine();
// Links the form of the handle (only the main form, or any form while there is none) to the
// running skin editor, once for the program.
void LinkSkinEditor(HWND handle);
// The form linked to the skin editor, nullptr before.
HWND SkinEditorLinkedForm();

}  // namespace parch
