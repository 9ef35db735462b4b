// The provider's answers to the window messages that change what the frame shows (icon,
// enabled state, menu, styles, activation, showing), the wheel turns that no control took, and
// the link to a skin editor that pushes skins into the running program for a preview.

#include <string>
#include <vector>

#include "base/ScopedAssign.h"
#include "framework/Application.h"
#include "framework/Menus.h"
#include "framework/Messages.h"
#include "platform/os/Process.h"
#include "platform/win/Input.h"
#include "platform/win/MenuBar.h"
#include "platform/win/Messages.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sGlow.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acDials.h"
#include "skin/frames/sSkinMenus.h"
#include "skin/frames/sSkinProvider.h"
#include "skin/frames/sSkinProviderShared.h"

namespace parch {

bool FadingStopped = false;
int FadeTimerCount = 0;

namespace {

constexpr int kEditorCloseForm = 1;
constexpr int kEditorLinkForm = 3;
constexpr int kEditorQuery = 4;
constexpr int kEditorLinkTries = 101;
constexpr char kEditorPreviewSwitch[] = "/acpreview";
// A framework message the skinned form answers with 0 itself. (The question whether the form
// keeps a region of its own goes on to the form, which may answer it.)
constexpr UINT kFrameworkQuery0xB04C = 0xB04C;
// The taskbar's requests for the pictures of a minimized window: the skin has none to give.
constexpr UINT kIconicThumbnailRequest = 0x0323;
constexpr UINT kIconicLivePreviewRequest = 0x0326;

// The link to the skin editor, one for the program.
bool editorLinkRequested = false;
HWND editorLinkedForm = nullptr;
// Re-entry guards of the window procedure's helpers.
bool receivingEditorSkin = false;
bool routingMouseWheel = false;
bool refreshingMainMenu = false;

// The first control taking the wheel found under the screen point, descending from the form
// through the windowed controls; a windowless control there ends the search.
TacWheelTarget* WheelTargetAt(TWinControl& form, POINT screen) {
    TWinControl* container = &form;
    for (;;) {
        TControl* control = container->ControlAtPos(container->ScreenToClient(screen), true, true);
        if (auto* target = dynamic_cast<TacWheelTarget*>(control)) return target;
        auto* windowed = dynamic_cast<TWinControl*>(control);
        if (windowed == nullptr) return nullptr;
        container = windowed;
    }
}

}  // namespace

// ---- Skin editor link

void RequestSkinEditorLinkFromCommandLine() {
    std::vector<std::string> parameters = ProgramParameters();
    if (!parameters.empty()) editorLinkRequested = parameters.front() == kEditorPreviewSwitch;
}

HWND SkinEditorLinkedForm() {
    return editorLinkedForm;
}

void LinkSkinEditor(HWND handle) {
    if (!editorLinkRequested || editorLinkedForm != nullptr || handle == nullptr) return;
    TCustomForm* mainForm = Application ? Application->MainForm() : nullptr;
    if (mainForm != nullptr && (!mainForm->HandleAllocated() || mainForm->Handle() != handle)) return;
    editorLinkedForm = handle;
    editorLinkRequested = false;
    for (int attempt = 0; attempt < kEditorLinkTries; ++attempt) {
        HWND editor = FindWindow(nullptr, kSkinEditorTitle);
        if (editor == nullptr) return;
        if (SendMessage(editor, kSkinEditorMessage, kEditorLinkForm, reinterpret_cast<LPARAM>(handle)) == 1) return;
    }
}

// ---- Window messages

bool TsSkinProvider::HandleFrameStateMessage(TMessage& message, const TWndMethod& inherited) {
    switch (message.Msg) {
        case WM_SETICON: SetIconUnderLock(message, inherited); return true;
        case WM_DESTROY:
            // No title-button fade or glow may outlive the window it is drawn on.
            StopButtonAnimations();
            FreeAllGlowEffects(false);
            inherited(message);
            return true;
        case kIconicThumbnailRequest:
        case kIconicLivePreviewRequest:
        case kFrameworkQuery0xB04C: message.Result = 0; return true;
        case CM_ENABLEDCHANGED:
            inherited(message);
            if (!drawNonClientArea_) return true;
            skinData_->BackgroundDirty = true;
            if (form_->HandleAllocated()) SendMessage(form_->Handle(), WM_NCPAINT, 1, 0);
            return true;
        case CM_MENUCHANGED:
            // The menu line is painted afresh with the changed items.
            if (!(form_->ControlState() & csCreating) && form_->Visible() && !anim_.InAnimation) {
                if (skinData_->PaintSuspended)
                    skinData_->StateFlags |= kMenuChangedWhileUpdating;
                else
                    skinData_->BackgroundDirty = true;
            }
            if (IsSkinnedNow()) HookMergedMenu();
            inherited(message);
            return true;
        case WM_STYLECHANGED:
            inherited(message);
            if (message.WParam == static_cast<WPARAM>(GWL_EXSTYLE) && message.LParam != 0 && borderForm_ &&
                !anim_.Blending && !anim_.Minimizing && !anim_.Restoring) {
                const auto* styles = reinterpret_cast<const STYLESTRUCT*>(message.LParam);
                if ((styles->styleOld ^ styles->styleNew) & WS_EX_LAYERED) borderForm_->UpdateBorderWindow(true, 255);
            }
            return true;
        case WM_ACTIVATEAPP:
            inherited(message);
            // A show activates the program while its picture fades in: the border window waits
            // until the form has its screen back.
            if (borderForm_ && !anim_.Minimizing && !anim_.InAnimation) borderForm_->UpdateBorderWindow(false, 255);
            return true;
        case WM_SIZING:
            inherited(message);
            if (borderForm_) borderForm_->UpdateBorderWindow(false, 255);
            return true;
        case WM_EXITSIZEMOVE:
            inherited(message);
            // Skinned dialogs of the program may show through the border window's shadow.
            if (borderForm_)
                for (TacProvider* dialog : SkinHookProviders())
                    if (dialog->DialogHandle() != nullptr)
                        SendMessage(dialog->DialogHandle(), SkinCommandMessage,
                                    SkinCommandWParam(scAnimationFrameReady), 0);
            return true;
        case WM_QUERYENDSESSION:
            // The session ends: no fade may start, and the steps waiting now are shown. Fade
            // timers live as long as their controls, so waiting until none is left could last
            // for ever: one pass over the waiting messages.
            FadingStopped = true;
            if (Application && !Application->Terminated() && FadeTimerCount > 0) Application->ProcessMessages();
            inherited(message);
            return true;
        case WM_SYSCOLORCHANGE:
            inherited(message);
            RefreshMainMenu();
            return true;
        case WM_CHILDACTIVATE:
            inherited(message);
            RefreshMainMenu();
            ChildActivated();
            return true;
        case WM_CONTEXTMENU:
            if (TsSkinManager* manager = skinData_->GetSkinManager(); manager && form_->PopupMenu())
                SkinableMenusOf(*manager).HookPopupMenu(form_->PopupMenu(), manager->SkinnedPopups());
            inherited(message);
            return true;
        case WM_MEASUREITEM:
            HookMeasuredMenuItem(message);
            inherited(message);
            return true;
        case WM_COPYDATA:
            inherited(message);
            ReceiveFromSkinEditor(message);
            return true;
        case kSkinEditorMessage: AnswerSkinEditor(message, inherited); return true;
        case WM_ENTERIDLE:
            // A modal menu or dialog of the form idles: nothing of the form's own is to run.
            message.Result = 0;
            return true;
        case CM_MOUSEENTER:
            inherited(message);
            MouseEntered();
            return true;
        case CM_CONTROLLISTCHANGE:
            inherited(message);
            if (message.WParam != 0 && message.LParam != 0)
                TakeInsertedControl(*reinterpret_cast<TControl*>(message.WParam));
            return true;
        default: return false;
    }
}

void TsSkinProvider::SetIconUnderLock(TMessage& message, const TWndMethod& inherited) {
    if ((form_->ComponentState() & csLoading) || message.LParam == 0 || HideAnimationRunning() || !form_->Showing()) {
        inherited(message);
        return;
    }
    // The window system would show the new icon on its own caption first.
    HWND window = form_->Handle();
    bool locked = !IsCompositionEnabled();
    if (locked) SendMessage(window, WM_SETREDRAW, 0, 0);
    inherited(message);
    if (locked) SendMessage(window, WM_SETREDRAW, 1, 0);
    RedrawFrameNow();
}

// A hidden form keeps no frame picture; a shown one takes up its skin.
void TsSkinProvider::VisibleChanged(TMessage& message, const TWndMethod& inherited) {
    bool showing = message.WParam != 0;
    inherited(message);
    if (!showing) {
        if (!(form_->ComponentState() & csDestroying) && skinData_->CacheBitmap) skinData_->CacheBitmap->SetSize(0, 0);
        StopButtonAnimations();
        return;
    }
    if (form_->Parent() != nullptr) RefreshChildControls(*form_);
}

void TsSkinProvider::MouseEntered() {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (manager != nullptr && !(ComponentState() & csDesigning)) manager->SetActiveControl(form_);
    // A hole punched for the shadow under the mouse is closed once the mouse is on the form.
    if (borderForm_ && borderForm_->RegionReset()) borderForm_->ResetRegion();
}

void TsSkinProvider::TakeInsertedControl(TControl& control) {
    if ((form_->ComponentState() & csLoading) || (ComponentState() & csLoading)) return;
    if (auto* windowed = dynamic_cast<TWinControl*>(&control)) {
        // Foreign controls take the skin only while the rules let the adapter skin them at all.
        TsSkinManager* manager = skinData_->GetSkinManager();
        if (manager && (manager->SkinningRules & (1u << srThirdParty))) AdaptControls(windowed);
        TMessage command;
        command.Msg = SkinCommandMessage;
        command.WParam = SkinCommandWParam(scBackgroundKind);
        command.LParam = 1;
        BroadcastToControls(*windowed, command);
    }
    SendSkinCommand(&control, scBackgroundKind, 1);
}

void TsSkinProvider::RefreshMainMenu() {
    if (refreshingMainMenu || form_->Menu() == nullptr || form_->Menu()->Items()->Count() == 0) return;
    ScopedAssign guard(refreshingMainMenu, true);
    form_->Menu()->MenuChanged();
}

// An MDI child activated: a maximized active child shows in the parent's menu line, another
// keeps the title buttons of the skin.
void TsSkinProvider::ChildActivated() {
    TsSkinProvider* parent = MDIParentProvider();
    TCustomForm* active = parent != nullptr ? parent->form_->ActiveMDIChild() : nullptr;
    if (active == nullptr) return;
    if (active->WindowState() == wsMaximized) {
        parent->UpdateMDIArea(true);
        return;
    }
    UpdateSysMenuStyle(true);
}

// A menu item of the menu line measured by the window system gets the skinned handlers.
void TsSkinProvider::HookMeasuredMenuItem(const TMessage& message) {
    const auto* measure = reinterpret_cast<const MEASUREITEMSTRUCT*>(message.LParam);
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (measure == nullptr || measure->CtlType != ODT_MENU || manager == nullptr || form_->Menu() == nullptr ||
        !form_->HandleAllocated() || GetMenu(form_->Handle()) == nullptr)
        return;
    if (TMenuItem* item = form_->Menu()->FindItem(measure->itemID, fkCommand))
        SkinableMenusOf(*manager).HookItem(item, true);
}

void TsSkinProvider::ReceiveFromSkinEditor(TMessage& message) {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (message.Result != 0 || message.LParam == 0 || manager == nullptr || receivingEditorSkin) return;
    if (editorLinkedForm == nullptr || !form_->HandleAllocated() || form_->Handle() != editorLinkedForm) return;
    ScopedAssign guard(receivingEditorSkin, true);
    ReceiveEditorSkin(message, *manager);
}

void TsSkinProvider::AnswerSkinEditor(TMessage& message, const TWndMethod& inherited) {
    switch (static_cast<int>(message.WParam)) {
        case kEditorCloseForm:
            // Closing may free the form and this provider: nothing may follow.
            message.Result = 0;
            form_->Close();
            return;
        case kEditorLinkForm: inherited(message); return;
        case kEditorQuery: message.Result = 1; return;
        default: message.Result = 0; return;
    }
}

// ---- Mouse wheel

void TsSkinProvider::RouteMouseWheel(TMessage& message) {
    if (routingMouseWheel || message.Result != 0 || !form_->HandleAllocated()) return;
    ScopedAssign guard(routingMouseWheel, true);
    POINT cursor{};
    GetCursorPos(&cursor);
    TacWheelTarget* target = WheelTargetAt(*form_, cursor);
    if (target == nullptr || !target->TakesWheelOverIt()) return;
    bool used = target->WheelOverIt(static_cast<TShiftState>(LOWORD(message.WParam)), MouseWheelDelta(message.WParam),
                                    PointFromLParam(message.LParam));
    message.Result = used ? 1 : 0;
}

}  // namespace parch
