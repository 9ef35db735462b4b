// A skinned dialog's animated show and hide (when each runs, and what the skin engine's show and
// hide see of the dialog through its frame adapter) and its translucent move.

#include "framework/Forms.h"
#include "platform/win/Focus.h"
#include "platform/win/Painting.h"
#include "platform/win/SysCommand.h"
#include "platform/win/WindowLong.h"
#include "platform/win/Layered.h"
#include "platform/win/Messages.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "platform/gdi/Blits.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sGlow.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acDialogFrame.h"
#include "skin/frames/acDials.h"

namespace parch {

// What the engine's show and hide see of this adapter.
class TacDialogWnd::AnimatedDialogSource final : public IAnimatedDialog {
public:
    // wholeImage: the dialog's client lies in the whole frame image (border and shadow included),
    // not in the dialog's own rectangle of it.
    explicit AnimatedDialogSource(TacDialogWnd& adapter, bool wholeImage = false)
        : adapter_(adapter), wholeImage_(wholeImage) {}
    HWND DialogWindow() override { return adapter_.Handle(); }
    // With a border window the animations show the dialog's own rectangle of the frame image.
    void RenderCache() override {
        adapter_.PaintAll();
        if (adapter_.borderWindow_) adapter_.CutWindowPicture();
    }
    TBitmap* Cache() override {
        if (!wholeImage_ && adapter_.borderWindow_ && adapter_.windowPicture_) return adapter_.windowPicture_.get();
        return adapter_.skinData_.CacheBitmap.get();
    }
    POINT ClientOffset() override {
        POINT offset{adapter_.ClientOffsetX(), adapter_.ClientOffsetY()};
        if (adapter_.borderWindow_ && !wholeImage_) {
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
    bool HasBorderWindow() override { return adapter_.borderWindow_ != nullptr; }

private:
    TacDialogWnd& adapter_;
    bool wholeImage_;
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
        if (!FadeBorderWindowAway(hide)) {
            AnimatedDialogSource source(*this);
            AnimateDialogHide(source, hide.Time, hide.Mode);
        }
        SetWindowAnimLayered(Handle(), false);
    }
    hideSnapshotShown_ = false;
    // The cache may hold the client as copied from the screen: a later show renders it afresh.
    if (imagePrepared_) skinData_.BackgroundDirty = true;
    imagePrepared_ = false;
    coverForm_.reset();
    return result;
}

LRESULT TacDialogWnd::OnCloseCommand(WPARAM wParam, LPARAM lParam) {
    if (HideAnimationWanted() && LayeredWindowsAvailable() && IsWindowVisible(Handle())) {
        // The dialog as the user sees it now, kept for the hide that the command may bring: with
        // a border window the whole picture, shown there, else the dialog's own under a cover.
        const bool onBorder = borderWindow_ && borderWindow_->LayerHandle();
        AnimatedDialogSource source(*this, onBorder);
        source.RenderCache();
        if (TBitmap* picture = source.Cache()) {
            PaintDialogToBitmap(source, *picture, true);
            imagePrepared_ = true;
            if (onBorder) {
                hideSnapshotShown_ = true;
                borderWindow_->ShowSnapshot(*picture, 255);
            }
        }
        if (!hideSnapshotShown_) coverForm_ = CreateCoverForm(Handle());
    }
    const LRESULT result = BaseProc(WM_COMMAND, wParam, lParam);
    // A dialog that stays (its procedure refused to close) must not stay under the cover.
    if (!Destroyed() && IsWindowVisible(Handle())) {
        coverForm_.reset();
        if (imagePrepared_) skinData_.BackgroundDirty = true;
        imagePrepared_ = false;
        if (hideSnapshotShown_) {
            hideSnapshotShown_ = false;
            borderWindow_->ReleaseSnapshot();
            UpdateBorderWindowIfShown(true);
        }
    }
    return result;
}

bool TacDialogWnd::FadeBorderWindowAway(const TacFormAnimation& hide) {
    if (!borderWindow_ || !borderWindow_->LayerHandle()) return false;
    TsAnimationRunningScope running;
    FreeAllGlowEffects(false);
    TsSkinPaintingSuspension suspension;
    AnimatedDialogSource source(*this, true);
    if (!imagePrepared_) {
        // Not closed through a button: the dialog is gone from the screen, so its children are
        // painted onto the rendered picture.
        source.RenderCache();
        if (TBitmap* picture = source.Cache()) PaintDialogToBitmap(source, *picture, false);
    }
    TBitmap* picture = source.Cache();
    if (!picture || picture->Width() <= 0 || picture->Height() <= 0) return false;
    auto snapshot = NewPf32Bitmap(picture->Width(), picture->Height());
    BitBlt(snapshot->Canvas().Handle(), 0, 0, picture->Width(), picture->Height(), picture->Canvas().Handle(), 0, 0,
           SRCCOPY);
    if (!hideSnapshotShown_) {
        hideSnapshotShown_ = true;
        borderWindow_->ShowSnapshot(*snapshot, 255);
    }
    std::unique_ptr<TForm> helper = borderWindow_->TakeLayerForm();
    if (!helper) return false;
    StartHideAnimation(std::move(helper), std::move(snapshot), hide.Time, hide.Mode, 255);
    return true;
}

// ---- Translucent move

namespace {

constexpr WPARAM kDlgMoveByCaption = SC_MOVE | HTCAPTION;

void DlgMoveDropLayered(HWND window) {
    SetWindowLongPtr(window, GWL_EXSTYLE,
                     GetWindowLongPtr(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
}

}  // namespace

bool TacDialogWnd::BlendMoveWanted() const {
    const TsSkinManager* manager = SkinManager();
    return manager != nullptr && manager->AnimEffects.BlendOnMoving.Active &&
           manager->AnimEffects.BlendOnMoving.BlendValue != 255 && !Iconic();
}

// The border window shows the whole dialog while it is dragged in the dialog's place: the frame
// image with the client as it is on screen now.
void TacDialogWnd::BorderCaptureOwner() {
    PaintAll();
    if (TBitmap* cache = skinData_.CacheBitmap.get()) {
        AnimatedDialogSource source(*this, true);
        PaintDialogToBitmap(source, *cache, true);
    }
}

void TacDialogWnd::StartBlendMoving() {
    const TsSkinManager* manager = SkinManager();
    if (blendMoving_ || manager == nullptr || !manager->AnimEffects.BlendOnMoving.Active) return;
    const std::uint8_t target = manager->AnimEffects.BlendOnMoving.BlendValue;
    const HWND window = Handle();
    blendMoving_ = true;
    TacBorderForm* border =
        borderWindow_ != nullptr && borderWindow_->LayerHandle() != nullptr ? borderWindow_.get() : nullptr;
    moveTimer_ = std::make_unique<TacMoveTimer>(window, 255, target, DialogBlendMoveStep(target), border);
    std::shared_ptr<bool> alive = alive_;
    if (border != nullptr) {
        border->UpdateBorderWindow(true, 255);
        const HWND layer = border->LayerHandle();
        SetWindowPos(window, layer, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
        SetLayeredWindowImage(window, nullptr, 0);
        moveTimer_->SetEnabled(true);
        // Returns when the mouse is let go; the dialog and this adapter may be gone by then.
        SendMessage(layer, WM_SYSCOMMAND, kDlgMoveByCaption, 0);
    } else {
        {
            auto cover = CreateCoverForm(window);
            SetWindowLongPtr(window, GWL_EXSTYLE, GetWindowLongPtr(window, GWL_EXSTYLE) | WS_EX_LAYERED);
            SetLayeredWindowAttributes(window, 0, 255, LWA_ALPHA);
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }
        moveTimer_->SetEnabled(true);
        SendMessage(window, WM_SYSCOMMAND, kDlgMoveByCaption, 0);
    }
    if (!*alive || Destroyed() || !IsWindow(window)) return;
    StopBlendMoving();
}

void TacDialogWnd::StopBlendMoving() {
    if (moveTimer_ != nullptr && moveTimer_->BorderWindow != nullptr && borderWindow_ != nullptr &&
        borderWindow_->LayerHandle() != nullptr) {
        StopBlendMovingWithBorder();
    } else {
        const HWND window = Handle();
        auto cover = CreateCoverForm(window);
        DlgMoveDropLayered(window);
        UpdateWindow(window);
        if (moveTimer_ != nullptr) moveTimer_->SetEnabled(false);
        SetFocus(window);
        RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        cover.reset();
        blendMoving_ = false;
    }
    if (moveTimer_ != nullptr) moveTimer_->MoveAlpha = 255;
    moveTimer_.reset();
    if (borderWindow_ != nullptr) {
        // The picture held the client as dragged: the frame image is painted afresh.
        skinData_.BackgroundDirty = true;
        UpdateBorderWindowIfShown(true);
    }
}

// The dialog takes the place where the border window's picture was let go, under the picture.
void TacDialogWnd::StopBlendMovingWithBorder() {
    const HWND window = Handle();
    TacBorderForm& border = *borderWindow_;
    moveTimer_->SetEnabled(false);
    const HWND layer = border.LayerHandle();
    if (TBitmap* picture = skinData_.CacheBitmap.get()) SetLayeredWindowImage(layer, picture, 255);
    RECT layerRect{};
    GetWindowRect(layer, &layerRect);
    SetWindowPos(window, nullptr, layerRect.left + border.GetLeftOffset(), layerRect.top + border.GetTopOffset(), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
    blendMoving_ = false;
    DlgMoveDropLayered(window);
    SetFocus(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    SetWindowPos(layer, window, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
}

}  // namespace parch
