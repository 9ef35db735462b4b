// A skinned dialog's animated show and hide: when each runs, and what the skin engine's show
// and hide see of the dialog through its frame adapter.

#include "framework/Forms.h"
#include "platform/win/Layered.h"
#include "platform/win/Messages.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acDialogFrame.h"
#include "skin/frames/acDials.h"

namespace parch {

// What the engine's show and hide see of this adapter.
class TacDialogWnd::AnimatedDialogSource final : public IAnimatedDialog {
public:
    explicit AnimatedDialogSource(TacDialogWnd& adapter) : adapter_(adapter) {}
    HWND DialogWindow() override { return adapter_.Handle(); }
    // With a border window the animations show the dialog's own rectangle of the frame image.
    void RenderCache() override {
        adapter_.PaintAll();
        if (adapter_.borderWindow_) adapter_.CutWindowPicture();
    }
    TBitmap* Cache() override {
        if (adapter_.borderWindow_ && adapter_.windowPicture_) return adapter_.windowPicture_.get();
        return adapter_.skinData_.CacheBitmap.get();
    }
    POINT ClientOffset() override {
        POINT offset{adapter_.ClientOffsetX(), adapter_.ClientOffsetY()};
        if (adapter_.borderWindow_) {
            offset.x -= adapter_.borderWindow_->GetLeftOffset();
            offset.y -= adapter_.borderWindow_->GetTopOffset();
        }
        return offset;
    }
    void PaintChildWindows(HDC dc) override {
        if (adapter_.Provider != nullptr) adapter_.Provider->PrintChildWindows(adapter_.Handle(), dc);
    }
    bool ImagePrepared() override { return adapter_.imagePrepared_; }
    std::unique_ptr<TForm> TakeCoverForm() override { return std::move(adapter_.coverForm_); }

private:
    TacDialogWnd& adapter_;
};

bool TacDialogWnd::HideAnimationWanted() const {
    const TsSkinManager* manager = SkinManager();
    return manager != nullptr && manager->AnimEffects.DialogHide.Active && manager->AnimEffects.DialogHide.Time != 0;
}

LRESULT TacDialogWnd::OnShowWindow(WPARAM wParam, LPARAM lParam) {
    // A dialog already on screen (shown again without activation) does not come in again.
    const bool appearing = LOWORD(static_cast<DWORD>(wParam)) == 1 && !IsWindowVisible(Handle());
    const LRESULT result = CallPrevWndProc(WM_SHOWWINDOW, wParam, lParam);
    if (Destroyed() || !appearing) return result;
    const TsSkinManager* manager = SkinManager();
    if (manager == nullptr || !LayeredWindowsAvailable()) return result;
    const TacFormAnimation& show = manager->AnimEffects.DialogShow;
    if (!show.Active || show.Time == 0) return result;
    if (Provider != nullptr) Provider->AdaptChildren(Handle());
    if (Destroyed()) return result;
    AnimatedDialogSource source(*this);
    AnimateDialogShow(source, show.Time, 255, show.Mode);
    return result;
}

LRESULT TacDialogWnd::OnHidingPosChanged(WPARAM wParam, LPARAM lParam) {
    rgnChanged_ = true;
    const LRESULT result = CallPrevWndProc(WM_WINDOWPOSCHANGED, wParam, lParam);
    if (Destroyed()) return result;
    if (LayeredWindowsAvailable() && HideAnimationWanted() && !IsWindowVisible(Handle())) {
        const TacFormAnimation& hide = SkinManager()->AnimEffects.DialogHide;
        AnimatedDialogSource source(*this);
        AnimateDialogHide(source, hide.Time, hide.Mode);
        SetWindowAnimLayered(Handle(), false);
    }
    // The cache may hold the client as copied from the screen: a later show renders it afresh.
    if (imagePrepared_) skinData_.BackgroundDirty = true;
    imagePrepared_ = false;
    coverForm_.reset();
    return result;
}

LRESULT TacDialogWnd::OnCloseCommand(WPARAM wParam, LPARAM lParam) {
    if (HideAnimationWanted() && LayeredWindowsAvailable() && IsWindowVisible(Handle())) {
        // The dialog as the user sees it now, kept for the hide that the command may bring.
        AnimatedDialogSource source(*this);
        source.RenderCache();
        if (TBitmap* picture = source.Cache()) {
            PaintDialogToBitmap(source, *picture, true);
            imagePrepared_ = true;
        }
        coverForm_ = CreateCoverForm(Handle());
    }
    const LRESULT result = BaseProc(WM_COMMAND, wParam, lParam);
    // A dialog that stays (its procedure refused to close) must not stay under the cover.
    if (!Destroyed() && IsWindowVisible(Handle())) {
        coverForm_.reset();
        if (imagePrepared_) skinData_.BackgroundDirty = true;
        imagePrepared_ = false;
    }
    return result;
}

}  // namespace parch
