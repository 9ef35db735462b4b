#include "skin/frames/acMainWnd.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "base/Classes.h"
#include "framework/Application.h"
#include "framework/Menus.h"
#include "framework/WinControls.h"
#include "platform/os/ProcedureTable.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowProcs.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acAdapterPaint.h"
#include "skin/frames/sSkinMenus.h"

namespace parch {

namespace {

// SetWindowTheme of the theme library when there is one; the window system draws its controls
// in one look of its own and has none.
SetWindowThemeFunction AdapterThemeSwitch() {
    HMODULE library = GetModuleHandle("UXTHEME");
    return library ? GetProcAddressOf<std::remove_pointer_t<SetWindowThemeFunction>>(library, "SetWindowTheme")
                   : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TacMainWnd

TacMainWnd::TacMainWnd(HWND handle, TsSkinManager* manager, std::string section, TWinControl* ownerControl)
    : handle_(handle), manager_(manager), section_(std::move(section)), ownerControl_(ownerControl) {}

TacMainWnd::~TacMainWnd() {
    Detach();
}

void TacMainWnd::Attach() {
    if (attached_ || !IsWindow(handle_)) return;
    text_ = ReadWindowText(handle_);
    SetProp(handle_, kAdapterProperty, this);
    if (ownerControl_) {
        ownerLink_ = ownerControl_->WindowProcChain().Join(
            [this](TMessage& message, const TWndMethod& inherited) { HandleChainMessage(message, inherited); });
        attached_ = true;
    } else {
        attached_ = SetWindowSubclass(handle_, &TacMainWnd::SubclassProc, reinterpret_cast<UINT_PTR>(this),
                                      reinterpret_cast<DWORD_PTR>(this)) != 0;
    }
    if (!attached_) {
        RemoveProp(handle_, kAdapterProperty);
        return;
    }
    // The skin draws the window: a visual theme would only fight it. A dialog keeps its own.
    if (section_ != "DIALOG")
        if (SetWindowThemeFunction setTheme = AdapterThemeSwitch()) setTheme(handle_, L" ", L" ");
    // The adapter paints the whole control: the framework need not erase behind it.
    if (ownerControl_ && !controlStyleSaved_) {
        savedControlStyle_ = ownerControl_->ControlStyle();
        controlStyleSaved_ = true;
        ownerControl_->SetControlStyle(savedControlStyle_ | csOpaque);
    }
}

void TacMainWnd::Detach(bool refreshFrame) {
    if (!attached_) return;
    attached_ = false;
    destroyed_ = true;
    if (ownerControl_) {
        if (controlStyleSaved_ && ownerLink_.Joined()) ownerControl_->SetControlStyle(savedControlStyle_);
        controlStyleSaved_ = false;
        ownerLink_.Leave();
    }
    else
        RemoveWindowSubclass(handle_, &TacMainWnd::SubclassProc, reinterpret_cast<UINT_PTR>(this));
    if (GetProp(handle_, kAdapterProperty) == this) RemoveProp(handle_, kAdapterProperty);
    if (!IsWindow(handle_)) return;
    KeepVisualTheme();
    // The window's own frame comes back at once, not at its next frame change.
    if (refreshFrame && IsWindowVisible(handle_)) RefreshWindowFrame(handle_, false);
}

// The window's destruction goes on whatever fails here: a failure is reported as an event's
// would be, and the adapter leaves the window all the same.
void TacMainWnd::LeaveGoneWindow() {
    try {
        WindowGone();
    } catch (...) {
        HandleEventException(nullptr);
    }
    try {
        Detach(false);
    } catch (...) {
        HandleEventException(nullptr);
    }
}

void TacMainWnd::KeepVisualTheme() {
    if (SetWindowThemeFunction setTheme = AdapterThemeSwitch()) setTheme(handle_, nullptr, nullptr);
}

void TacMainWnd::Release() {
    Detach();
    if (dispatchDepth_ > 0)
        releaseWhenDone_ = true;
    else
        delete this;
}

LRESULT TacMainWnd::SubclassProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR refData) {
    auto* adapter = reinterpret_cast<TacMainWnd*>(refData);
    TMessage message{msg, wParam, lParam, 0};
    adapter->Dispatch(message, nullptr);
    return message.Result;
}

void TacMainWnd::HandleChainMessage(TMessage& message, const TWndMethod& inherited) {
    Dispatch(message, &inherited);
}

void TacMainWnd::Dispatch(TMessage& message, const TWndMethod* inherited) {
    // However the message ends (a handler's exception among the ways), the depth goes back and
    // an adapter released while it was handled is freed; nothing touches it after that.
    class DispatchScope {
    public:
        DispatchScope(TacMainWnd& adapter, const TWndMethod* inherited)
            : adapter_(adapter), saved_(std::exchange(adapter.inherited_, inherited)) {
            ++adapter_.dispatchDepth_;
        }
        ~DispatchScope() {
            if (--adapter_.dispatchDepth_ == 0 && adapter_.releaseWhenDone_) {
                delete &adapter_;
                return;
            }
            adapter_.inherited_ = saved_;
        }
        DispatchScope(const DispatchScope&) = delete;
        DispatchScope& operator=(const DispatchScope&) = delete;

    private:
        TacMainWnd& adapter_;
        const TWndMethod* saved_;
    };
    DispatchScope scope(*this, inherited);
    message.Result = WndProc(message.Msg, message.WParam, message.LParam);
}

LRESULT TacMainWnd::CallPrevWndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (inherited_) {
        TMessage message{msg, wParam, lParam, 0};
        (*inherited_)(message);
        return message.Result;
    }
    return DefSubclassProc(handle_, msg, wParam, lParam);
}

bool TacMainWnd::SkinActive() const {
    return manager_ && manager_->Active();
}

bool TacMainWnd::HandleSkinCommand(WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const int command = HIWORD(static_cast<DWORD>(wParam));
    switch (command) {
        case kCmdIsSkinned: result = 1; return true;
        case scGetApplication: result = reinterpret_cast<LRESULT>(Application); return true;
        case kCmdRefresh: {
            // The skin's sections may have moved or changed: pick them up again and paint anew.
            TsCommonData* data = RefreshedSkinData();
            if (!data || reinterpret_cast<TsSkinManager*>(lParam) != manager_) return false;
            data->UpdateIndexes();
            data->BackgroundDirty = true;
            data->SetUpdating(false);
            if (IsWindowVisible(handle_)) SendMessage(handle_, WM_PAINT, 0, 0);
            result = 0;
            return true;
        }
        default: break;
    }
    TsCommonData* data = AdapterSkinData();
    return data != nullptr && HandleDataCommand(*data, command, wParam, lParam, result);
}

// The commands answered from the adapter's skin data; false passes the command on (after what
// the command asks of the adapter first).
bool TacMainWnd::HandleDataCommand(TsCommonData& data, int command, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (command) {
        case scSkinLoaded:
            if (reinterpret_cast<TsSkinManager*>(lParam) == manager_) {
                data.UpdateIndexes();
                data.BackgroundDirty = true;
                ForwardToChildren(SkinCommandMessage, wParam, lParam);
            }
            return false;
        case scSkinRemoved:
            if (reinterpret_cast<TsSkinManager*>(lParam) == manager_) RestoreOwnColors();
            return false;
        case scDependsOnParentBackground: {
            // A control's adapter answers as a skinned control would; a bare window leaves it to
            // its own procedure.
            if (!OwnerControl()) return false;
            TMessage message{SkinCommandMessage, wParam, lParam, 0};
            if (!parch::HandleSkinCommand(message, &data)) return false;
            result = message.Result;
            return true;
        }
        case scResumePainting:
            if (!data.PaintSuspended) return false;
            data.SetUpdating(false);
            data.SetUpdating(data.CheckUpdating());
            if (!data.PaintSuspended)
                RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
            result = 0;
            return true;
        case scMustPaintingWait: result = data.PaintSuspended ? 1 : 0; return true;
        case scTakeSection:
            if (const auto* info = reinterpret_cast<const TacSectionInfo*>(lParam)) data.SetSkinSection(info->Name);
            return false;
        case scGetBackgroundColor:
            // The window's own answer first; the skin's colour where it has none.
            result = CallPrevWndProc(SkinCommandMessage, wParam, lParam);
            if (result == 0) result = static_cast<LRESULT>(data.GetBackgroundColor(0, handle_));
            return true;
        case scRebuildCache: UpdateWndCache(data, handle_, false); return false;
        case scGetBackground:
            if (auto* request = reinterpret_cast<TsBackgroundRequest*>(lParam))
                data.FillBackgroundRequest(*request, 0, handle_);
            result = 0;
            return true;
        case scGetCommonData: result = reinterpret_cast<LRESULT>(&data); return true;
        default: return false;
    }
}

LRESULT TacMainWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT answered = 0;
    if (HandleWindowMessage(msg, wParam, lParam, answered)) return answered;
    if (!SkinActive()) return CallPrevWndProc(msg, wParam, lParam);
    if (msg == SkinCommandMessage) {
        LRESULT result = 0;
        if (HandleSkinCommand(wParam, lParam, result)) return result;
    }
    return CallPrevWndProc(msg, wParam, lParam);
}

void TacMainWnd::ForwardToChildren(UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage message{msg, wParam, lParam, 0};
    // A control's windowless children hear of it too; a bare window has only child windows.
    if (TWinControl* owner = OwnerControl())
        BroadcastToControls(*owner, message);
    else
        BroadcastToChildWindows(handle_, message);
}

bool TacMainWnd::HandleWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
        case WM_DESTROY:
        case WM_NCDESTROY: {
            // A glow outlives nothing it was shown for.
            if (TsCommonData* data = AdapterSkinData(); data && data->GlowSlot >= 0) data->RemoveGlow();
            // The next member of the chain (in the end the window's own procedure) sees the
            // message once; the adapter then leaves at the first of the two, before the child
            // windows go, so nothing they send on their way out reaches it. Its creator frees it.
            result = CallPrevWndProc(msg, wParam, lParam);
            if (result == 0 && !Destroyed()) LeaveGoneWindow();
            return true;
        }
        case WM_UPDATEUISTATE: result = 0; return true;
        case WM_SIZE:
            if (TsCommonData* data = AdapterSkinData()) data->BackgroundDirty = true;
            return false;
        case WM_SETTEXT:
            result = CallPrevWndProc(msg, wParam, lParam);
            if (!Destroyed()) text_ = ReadWindowText(handle_);
            return true;
        case WM_CONTEXTMENU: HookOwnerPopupMenu(); return false;
        case WM_MOUSEMOVE: MakeOwnerActive(); return false;
        case WM_PRINT:
            // The adapters' paint handlers draw the whole window into a DC given in WParam. An
            // unskinned window keeps its own print, frame and children included.
            if (TsCommonData* data = AdapterSkinData(); !SkinActive() || !data || !data->IsSkinned(true)) return false;
            result = SendMessage(handle_, WM_PAINT, wParam, lParam);
            return true;
        default: return false;
    }
}

// The control under the mouse becomes the skin's hot control, which tells it (and the one
// before it) so that hover looks follow the mouse. A window no control owns is the hot window
// itself.
void TacMainWnd::MakeOwnerActive() {
    TsSkinManager* manager = TsSkinManager::DefaultManager();
    if (!manager || (manager->ComponentState() & csDesigning) || !IsWindowEnabled(handle_)) return;
    if (TWinControl* control = OwnerControl()) {
        if (manager->ActiveControl() != control) manager->SetActiveControl(control);
        return;
    }
    if (manager->ActivePlainWindow() != handle_) manager->SetActivePlainWindow(handle_);
}

void TacMainWnd::HookOwnerPopupMenu() {
    TWinControl* control = OwnerControl();
    TsCommonData* data = AdapterSkinData();
    TsSkinManager* manager = data ? data->GetSkinManager() : nullptr;
    if (!control || !control->PopupMenu() || !manager) return;
    SkinableMenusOf(*manager).HookPopupMenu(control->PopupMenu(), manager->Active());
}

TacMainWnd* GetAdapterOfWnd(HWND handle) {
    return static_cast<TacMainWnd*>(GetProp(handle, kAdapterProperty));
}

void RefreshWindowFrame(HWND handle, bool full) {
    if (full)
        SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    else
        SendMessage(handle, WM_NCPAINT, 1, 0);
}

LRESULT RequestAdaptersFromTopWindow(HWND handle) {
    HWND top = handle;
    while (HWND parent = GetParent(top)) top = parent;
    return SendMessage(top, SkinCommandMessage, MAKEWPARAM(0, scAttachAdapters), 0);
}

TacControlWatch::TacControlWatch(TWinControl* control) : TComponent(nullptr), control_(control) {
    if (control_) control_->FreeNotification(this);
}

TacControlWatch::~TacControlWatch() {
    if (control_) control_->RemoveFreeNotification(this);
}

void TacControlWatch::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == control_) control_ = nullptr;
}

}  // namespace parch
