#pragma once
// Forms: top-level windows that own their components, are built from a declarative
// description, show themselves modeless or modal, close through OnCloseQuery and OnClose, keep
// the active control, see keys first when asked (KeyPreview) and take short-cuts. The forms
// register with the screen and plug into the application's message loop.

#include <map>
#include <memory>
#include <string>

#include "framework/Application.h"
#include "framework/Scrolling.h"
#include "framework/graphics/Canvas.h"
#include "framework/graphics/Picture.h"

namespace parch {

struct TComponentDescription;
class TMainMenu;

using TBorderIcons = unsigned;
constexpr TBorderIcons biSystemMenu = 1;
constexpr TBorderIcons biMinimize = 2;
constexpr TBorderIcons biMaximize = 4;
constexpr TBorderIcons biHelp = 8;

enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
using enum TFormStyle;

enum class TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
using enum TPosition;

// How Tile arranges MDI children: side by side (tbVertical) or one above another.
enum class TTileMode { tbHorizontal, tbVertical };
using enum TTileMode;

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
using enum TWindowState;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using enum TCloseAction;

// What a form's window went through. fsCreatedMDIChild: its window was made by the MDI client
// (and is one of the client's children until it is destroyed).
using TFormState = unsigned;
constexpr TFormState fsCreatedMDIChild = 0x01;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;
constexpr TModalResult mrClose = 11;

// A key with its shift keys: the key code in the low byte.
using TShortCut = WORD;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
TShortCut ShortCut(WORD key, TShiftState shift);

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
using TShortCutEvent = std::function<void(TMessage& message, bool& handled)>;

// Handlers a description names, by name; each holds the event's own function type.
using THandlerTable = std::map<std::string, std::any>;

class TCustomForm : public TScrollingWinControl {
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    // Creates the components of a description (the first entry describes the form itself),
    // sets their properties and events in order, calls Loaded on each and then OnCreate.
    void ReadDescription(const TComponentDescription& description, const THandlerTable& handlers);
    // Fires OnCreate once, when the form is complete.
    void AfterConstruction();

    void Show();
    // Shows the form with the other windows disabled until ModalResult is set; answers it.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result) { modalResult_ = result; }
    bool Modal() const { return modal_; }
    // Asks OnCloseQuery, then OnClose decides: hide (the default), free, minimize or nothing.
    // Closing the main form ends the application.
    void Close();
    virtual bool CloseQuery();
    // Frees the form once the messages waiting for it are handled.
    void Release();

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle style);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState state);
    TFormState FormState() const { return formState_; }
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool value) { keyPreview_ = value; }
    bool AlphaBlend() const { return alphaBlend_; }
    void SetAlphaBlend(bool value);
    BYTE AlphaBlendValue() const { return alphaBlendValue_; }
    void SetAlphaBlendValue(BYTE value);
    TIcon& Icon() { return *icon_; }

    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* control);
    bool Active() const { return active_; }

    // Every control's action updates itself (the application does this when idle).
    void UpdateActions();
    // The wheel goes to the active control first.
    void MouseWheelHandler(TMessage& message) override;
    // A key message before anyone else sees it: OnShortCut decides, then the main menu's
    // shortcuts.
    virtual bool IsShortCut(TMessage& message);

    // The menu bar of the window (not owned; nullptr for none).
    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* menu);
    // An MDI form (fsMDIForm) holds its MDI children in the client window (ClientHandle), made
    // with the form's window; an MDI child (fsMDIChild) lives in the main form's client.
    HWND ClientHandle() const { return clientHandle_; }
    int MDIChildCount() const;
    // The children from the active one down the z-order.
    TCustomForm* MDIChildren(int index) const;
    TCustomForm* ActiveMDIChild() const;
    void Cascade();
    void Tile();
    void ArrangeIcons();
    void Next();
    void Previous();
    void SetTileMode(TTileMode mode) { tileMode_ = mode; }
    // The popup menu that lists the MDI children (a menu of the form's bar).
    HMENU WindowMenu() const { return windowMenu_; }
    void SetWindowMenu(HMENU menu);

    RECT ClientRect() const override;
    void SetPropertyText(const std::string& name, const std::string& value) override;
    void SetEvent(const std::string& name, const std::any& handler) override;

    // The canvas OnPaint draws on; bound to a DC only while the form paints.
    TCanvas& Canvas() { return *canvas_; }
    // Runs OnPaint with the canvas bound to dc (nothing without a handler).
    void PaintOnDC(HDC dc);

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnPaint;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TShortCutEvent OnShortCut;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Notification(TComponent* component, TOperation operation) override;
    void CreateWindowHandle(const TCreateParams& params) override;
    void DestroyWindowHandle() override;
    // The MDI client takes the area the aligned controls leave.
    void AlignControls(TControl* control, RECT& rect) override;
    void DefaultHandler(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void ShowingChanged() override;
    void PaintWindow(HDC dc) override;
    virtual void DoCreate();
    virtual void DoClose(TCloseAction& action);
    virtual void Activate();
    virtual void Deactivate();
    // An MDI child's menu shows in its parent's bar while the child is active.
    void MergeMenu(bool on);
    void SetMDIChildMenu(TMainMenu* menu);

private:
    void ApplyPosition();
    void ApplyAlphaBlend();
    void FocusChanged(TWinControl* control);
    bool DialogKey(TMessage& message);
    void FrameStyles(DWORD& style, DWORD& exStyle) const;
    void DisableOtherWindows(std::vector<HWND>& disabled);
    std::vector<TCustomForm*> MDIChildList() const;

    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TFormStyle formStyle_ = fsNormal;
    TPosition position_ = poDesigned;
    TWindowState windowState_ = wsNormal;
    TFormState formState_ = 0;
    bool keyPreview_ = false;
    bool alphaBlend_ = false;
    BYTE alphaBlendValue_ = 255;
    std::unique_ptr<TIcon> icon_;
    std::unique_ptr<TCanvas> canvas_ = std::make_unique<TCanvas>();
    TWinControl* activeControl_ = nullptr;
    TMainMenu* menu_ = nullptr;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool active_ = false;
    bool created_ = false;
    bool positioned_ = false;
    HWND clientHandle_ = nullptr;
    HMENU windowMenu_ = nullptr;
    TTileMode tileMode_ = tbHorizontal;
};

// The MDI client window of the application's main form, when it is an MDI form.
HWND MainMDIClient();

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

// The forms' part of the application: installed with the first form.
void InstallFormsLink();

}  // namespace parch
