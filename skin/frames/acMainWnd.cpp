#include "skin/frames/acMainWnd.h"

#include <algorithm>
#include <utility>

#include "framework/Application.h"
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

namespace parch {

// ---------------------------------------------------------------------------------------------
// TacMainWnd

TacMainWnd::TacMainWnd(HWND handle, TsSkinManager* manager, std::string section, TWinControl* ownerControl)
    : handle_(handle), manager_(manager), section_(std::move(section)), ownerControl_(ownerControl) {}

TacMainWnd::~TacMainWnd() {
    Detach();
}

void TacMainWnd::Attach() {
    if (attached_ || !IsWindow(handle_)) return;
    SetProp(handle_, kAdapterProperty, this);
    if (ownerControl_) {
        ownerLink_ = ownerControl_->WindowProcChain().Join(
            [this](TMessage& message, const TWndMethod& inherited) { HandleChainMessage(message, inherited); });
        attached_ = true;
    } else {
        attached_ = SetWindowSubclass(handle_, &TacMainWnd::SubclassProc, reinterpret_cast<UINT_PTR>(this),
                                      reinterpret_cast<DWORD_PTR>(this)) != 0;
    }
    if (!attached_) RemoveProp(handle_, kAdapterProperty);
}

void TacMainWnd::Detach() {
    if (!attached_) return;
    attached_ = false;
    destroyed_ = true;
    if (ownerControl_)
        ownerLink_.Leave();
    else
        RemoveWindowSubclass(handle_, &TacMainWnd::SubclassProc, reinterpret_cast<UINT_PTR>(this));
    if (GetProp(handle_, kAdapterProperty) == this) RemoveProp(handle_, kAdapterProperty);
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
                TMessage message{SkinCommandMessage, wParam, lParam, 0};
                BroadcastToChildWindows(handle_, message);
            }
            return false;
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
    switch (msg) {
        case WM_NCDESTROY: {
            // The next member of the chain (in the end the window's own procedure) sees the
            // message once; the adapter then leaves, its creator frees it.
            const LRESULT result = CallPrevWndProc(msg, wParam, lParam);
            WindowGone();
            Detach();
            return result;
        }
        case WM_UPDATEUISTATE: return 0;
        default: break;
    }
    if (!SkinActive()) return CallPrevWndProc(msg, wParam, lParam);
    if (msg == SkinCommandMessage) {
        LRESULT result = 0;
        if (HandleSkinCommand(wParam, lParam, result)) return result;
    }
    return CallPrevWndProc(msg, wParam, lParam);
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
