/*
 * Skins a memo: the standard memo paints its own text, and an edit adapter draws the border from
 * the memo's section and the scroll bars in the skin. RefreshMemoEditAdapter keeps that adapter.
 * It runs after loading, after each new window, on a skin refresh and when showing changes, while
 * removal of the skin and destruction drop the adapter. WndProc answers skin commands first and
 * passes everything unchanged while unskinned. While skinned, it runs the shared handler and
 * standard processing, and then AfterStandardProcessing invalidates, fires the scroll events and
 * updates the adapter's scroll info.
 */
#include "skin/controls/sMemo.h"

#include "skin/controls/sEdit.h"

#include "framework/Application.h"
#include "platform/win/EditClass.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acEditAdapters.h"

namespace parch {

namespace {

constexpr int kMemoKind = 7;

// The memo paints only its text: an edit adapter draws its border from the memo's section and
// its scroll bars in the skin. It exists while the memo is skinned and has a window.
void RefreshMemoEditAdapter(TsCommonData& skinData, std::unique_ptr<TacScrollWnd>& adapter) {
    auto* memo = dynamic_cast<TWinControl*>(skinData.HostControl);
    // No adapter is made or removed while the memo is loading, being destroyed or at design time;
    // Loaded runs this again once loading ends.
    if (memo == nullptr || (memo->ComponentState() & (csLoading | csDestroying | csDesigning))) return;
    if (!skinData.IsSkinned()) {
        RemoveScrollWnd(adapter);
        return;
    }
    // An adapter whose window work is over is dropped, so that a fresh one is made for the current
    // window below.
    if (adapter && adapter->Destroyed()) RemoveScrollWnd(adapter);
    // The memo's skin data goes with the adapter: asking the window for it would be answered by
    // the memo's default processing, not by its skin data.
    if (!adapter && memo->HandleAllocated())
        adapter = std::make_unique<TacEditWnd>(memo->Handle(), skinData.GetSkinManager(), skinData.SkinSection(), true,
                                               memo, &skinData);
}

}  // namespace

TsMemo::TsMemo(TComponent* owner) : TsSkinnedControl(owner, kMemoKind, false) {
    SetControlStyle(ControlStyle() & ~csOpaque);
    if (SkinData().SkinSection().empty()) SkinData().SetSkinSection("EDIT");
    boundLabel_ = std::make_unique<TsBoundLabel>(SkinData());
    AfterConstruction();
}

TsMemo::~TsMemo() {
    // The adapter is removed before the bound label goes, while the memo's skin data it was given
    // still exists.
    RemoveScrollWnd(adapter_);
    boundLabel_.reset();
}

void TsMemo::Loaded() {
    TsSkinnedControl::Loaded();
    RefreshMemoEditAdapter(SkinData(), adapter_);
}

// A window made anew (a changed scroll style, or the skin gone) gets its adapter again.
void TsMemo::CreateWnd() {
    TMemo::CreateWnd();
    RefreshMemoEditAdapter(SkinData(), adapter_);
}

void TsMemo::SetDisabledKind(TsDisabledKind value) {
    if (value == disabledKind_) return;
    disabledKind_ = value;
    SkinData().Invalidate();
}

void TsMemo::RedrawFrameAndClient() {
    // RDW_FRAME includes the non-client area, where the adapter draws the border and scroll bars.
    if (HandleAllocated() && Visible())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
}

bool TsMemo::AnswerOwnSkinCommand(TMessage& message) {
    if (message.Msg != SkinCommandMessage) return false;
    TsCtrlSkinData& data = SkinData();
    switch (SkinCommandOf(message.WParam)) {
        case scSkinLoaded:
            if (!IsOwnManagerCommand(message, data)) return false;
            SharedControlMessageHandler(message, &data);
            return true;
        case scSkinRemoved:
            if (!IsOwnManagerCommand(message, data)) return false;
            // The native border and bars come back with a new window.
            RemoveScrollWnd(adapter_);
            SharedControlMessageHandler(message, &data);
            if (HandleAllocated()) RecreateWnd();
            return true;
        case scRefreshFromSkin:
            if (!IsOwnManagerCommand(message, data)) return false;
            SharedControlMessageHandler(message, &data);
            RefreshMemoEditAdapter(data, adapter_);
            RedrawFrameAndClient();
            return true;
        case scIsSkinned: message.Result = 1; return true;
        case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return true;
        default: return false;
    }
}

void TsMemo::WndProc(TMessage& message) {
    // A font change repaints frame and client before any other handling, whether skinned or not.
    if (message.Msg == CM_FONTCHANGED && Showing() && HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
    if (AnswerOwnSkinCommand(message)) return;
    TsCtrlSkinData& data = SkinData();
    if (!ControlCanPaint(this) || !data.IsSkinned()) {
        TMemo::WndProc(message);
        FollowWithBoundLabel(boundLabel_.get(), *this, disabledKind_, message);
        return;
    }
    switch (message.Msg) {
        case WM_SETFOCUS:
        // Focus changes go straight to the standard memo, bypassing the shared skin handler and
        // the bound label.
        case WM_KILLFOCUS: TMemo::WndProc(message); return;
        case WM_PAINT:
            data.SetUpdating(data.CheckUpdating());
            if (data.PaintSuspended) {
                // An empty BeginPaint/EndPaint pair validates the update region, so the suspended
                // memo is not sent WM_PAINT again and again.
                PAINTSTRUCT ps;
                BeginPaint(Handle(), &ps);
                EndPaint(Handle(), &ps);
            } else {
                TMemo::WndProc(message);
            }
            return;
        default: break;
    }
    SharedControlMessageHandler(message, &data);
    TMemo::WndProc(message);
    AfterStandardProcessing(message);
    FollowWithBoundLabel(boundLabel_.get(), *this, disabledKind_, message);
}

void TsMemo::AfterStandardProcessing(const TMessage& message) {
    switch (message.Msg) {
        case WM_SETFONT:
        case CM_VISIBLECHANGED:
        case CM_ENABLEDCHANGED: SkinData().Invalidate(); break;
        case EM_SCROLLCARET:
            if (OnScrollCaret) OnScrollCaret(this);
            break;
        case WM_VSCROLL:
            if (OnVScroll) OnVScroll(this);
            break;
        case CM_TEXTCHANGED:
        case CM_CHANGED:
            // After text changes, the adapter re-reads the scroll information so the skinned bars
            // match the memo's own.
            if (adapter_ && !adapter_->Destroyed()) adapter_->UpdateScrollInfo(true);
            break;
        case CM_SHOWINGCHANGED: RefreshMemoEditAdapter(SkinData(), adapter_); break;
        default: break;
    }
}

}  // namespace parch
