// A skinned form's show, hide, minimize, restore and translucent-move animations: when each runs,
// how the form is prepared for it, and the hand-over to the skin engine's show and hide or to
// the provider's minimize and move timers.

#include <algorithm>

#include "framework/Messages.h"
#include "platform/win/Layered.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sBitmapUtils.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sWindowAnimTimers.h"
#include "skin/frames/sSkinProvider.h"

namespace parch {

namespace {

constexpr COLORREF kFormAnimNoKey = 0x1FFFFFFF;
constexpr WPARAM kMoveByCaption = 0xF012;

void FormAnimSetRedrawOfChildren(TWinControl& parent, bool on) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(parent.Controls(i));
        if (child != nullptr && child->Visible() && child->HandleAllocated())
            SendMessage(child->Handle(), WM_SETREDRAW, on ? 1 : 0, 0);
    }
}

void FormAnimDropLayered(HWND window) {
    SetWindowLongPtr(window, GWL_EXSTYLE, GetWindowLongPtr(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
}

void FormAnimMakeTransparent(HWND window, BYTE alpha) {
    LONG_PTR exStyle = GetWindowLongPtr(window, GWL_EXSTYLE);
    if ((exStyle & WS_EX_LAYERED) == 0) SetWindowLongPtr(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    SetLayeredWindowAttributes(window, kFormAnimNoKey, alpha, LWA_ALPHA);
}

// Clears a flag when the scope ends, an exception passing through included.
class FormAnimFlagReset {
public:
    explicit FormAnimFlagReset(bool& flag) : flag_(flag) {}
    ~FormAnimFlagReset() { flag_ = false; }
    FormAnimFlagReset(const FormAnimFlagReset&) = delete;
    FormAnimFlagReset& operator=(const FormAnimFlagReset&) = delete;

private:
    bool& flag_;
};

}  // namespace

// What the engine's show and hide see of this provider.
class TsSkinProvider::AnimatedFormSource final : public IAnimatedForm {
public:
    explicit AnimatedFormSource(TsSkinProvider& provider) : provider_(provider) {}
    TCustomForm& AnimatedForm() override { return *provider_.form_; }
    std::unique_ptr<TBitmap> CopyFormImage() override {
        if (provider_.hideSnapshot_ != nullptr) return std::move(provider_.hideSnapshot_);
        return provider_.CopyFormImage(false);
    }
    std::unique_ptr<TForm> TakeCoverForm() override { return std::move(provider_.hideCover_); }
    void ShowAnimationDone() override {
        provider_.anim_.InAnimation = false;
        // The form stayed transparent under the show; now the picture covers it at full alpha.
        if (provider_.showMadeLayered_) FormAnimDropLayered(provider_.form_->Handle());
        provider_.showMadeLayered_ = false;
    }

private:
    TsSkinProvider& provider_;
};

std::unique_ptr<TBitmap> TsSkinProvider::CopyFormImage(bool freeCache) {
    if (!form_->HandleAllocated()) return nullptr;
    PaintAll();
    auto& cache = skinData_->CacheBitmap;
    if (cache == nullptr || cache->Width() <= 0 || cache->Height() <= 0) return nullptr;
    // The frame image, then the client area and the children as they paint themselves.
    auto picture = NewPf32Bitmap(cache->Width(), cache->Height());
    HDC dc = picture->Canvas().Handle();
    BitBlt(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas().Handle(), 0, 0, SRCCOPY);
    SendMessage(form_->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
    SetAlphaInRect(*picture, RECT{0, 0, picture->Width(), picture->Height()}, 255, false);
    if (freeCache) cache.reset();
    return picture;
}

void TsSkinProvider::FreeAnimationTimer() { animTimer_.reset(); }

bool TsSkinProvider::HandleAnimationMessage(TMessage& message, const TWndMethod& inherited) {
    switch (message.Msg) {
        case CM_SHOWINGCHANGED:
            if (!form_->Showing()) {
                hideCover_.reset();
                return false;
            }
            anim_.HideSnapshot = false;
            if (dynamic_cast<TacMinTimer*>(animTimer_.get()) != nullptr) FreeAnimationTimer();
            if (!ShowsAnimated()) return false;
            ShowAnimated(message, inherited);
            return true;
        case WM_WINDOWPOSCHANGING: {
            auto* position = reinterpret_cast<WINDOWPOS*>(message.LParam);
            if (position != nullptr && (position->flags & SWP_HIDEWINDOW) && HidesAnimated()) TakeHideSnapshot();
            return false;
        }
        case WM_WINDOWPOSCHANGED: {
            auto* position = reinterpret_cast<WINDOWPOS*>(message.LParam);
            if (position == nullptr || !(position->flags & SWP_HIDEWINDOW) || !anim_.HideSnapshot) return false;
            HideAnimated(message, inherited);
            return true;
        }
        case WM_SHOWWINDOW:
            if (message.WParam != 0) {
                bool restoring = anim_.Restoring;
                anim_ = FormAnimState{};
                anim_.Restoring = restoring;
                hideCover_.reset();
                hideSnapshot_.reset();
            }
            return false;
        case WM_SYSCOMMAND:
            return HandleAnimationSysCommand(message, inherited);
        case WM_SETTINGCHANGE:
            // The taskbar may have moved: a picture flies to where it is now.
            if (message.WParam == SPI_SETWORKAREA)
                if (auto* timer = dynamic_cast<TacMinTimer*>(animTimer_.get())) timer->ComputeTarget();
            return false;
        case WM_NCLBUTTONDOWN: {
            TsSkinManager* manager = skinData_->GetSkinManager();
            if (message.WParam != static_cast<WPARAM>(HTCAPTION) || ResizeMode == rmBorder || manager == nullptr ||
                !manager->AnimEffects.BlendOnMoving.Active || form_->WindowState() != wsNormal || anim_.Blending)
                return false;
            SetHotButton(0);
            message.Result = 0;
            StartBlendMoving();
            return true;
        }
        default:
            return false;
    }
}

// Maximizing a form whose picture waits at the taskbar flies it out first; a minimize leaves
// the animating state once the command is through.
bool TsSkinProvider::HandleAnimationSysCommand(TMessage& message, const TWndMethod& inherited) {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (manager == nullptr || form_->FormStyle() == fsMDIChild) return false;
    UINT command = static_cast<UINT>(message.WParam & 0xFFF0);
    std::shared_ptr<bool> alive = alive_;
    if (command == SC_MAXIMIZE && form_->Parent() == nullptr) {
        auto* timer = dynamic_cast<TacMinTimer*>(animTimer_.get());
        if (timer == nullptr || !timer->AtTaskbar) return false;
        StartRestoreAnimation();
        inherited(message);
        return true;
    }
    if (command != SC_MINIMIZE) return false;
    inherited(message);
    if (*alive && manager->AnimEffects.Minimizing.Active) anim_.Animating = false;
    return true;
}

// ---- Show

bool TsSkinProvider::ShowsAnimated() const {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (manager == nullptr || !AllowAnimation || SkipAnimation || !manager->AnimEffects.FormShow.Active) return false;
    if (!LayeredWindowsAvailable() || form_->Parent() != nullptr || form_->FormStyle() == fsMDIChild) return false;
    return form_->HandleAllocated() && !(GetWindowLongPtr(form_->Handle(), GWL_STYLE) & WS_CHILD);
}

void TsSkinProvider::ShowAnimated(TMessage& message, const TWndMethod& inherited) {
    HWND window = form_->Handle();
    TsSkinManager& manager = *skinData_->GetSkinManager();
    FormAnimFlagReset animationEnds(anim_.InAnimation);
    FormAnimFlagReset preparationEnds(anim_.Animating);
    anim_.InAnimation = true;
    anim_.Animating = true;
    skinData_->BackgroundDirty = true;
    BYTE finalAlpha = 255;
    bool madeLayered = SetWindowAnimLayered(window, true);
    if (!madeLayered) {
        finalAlpha = form_->AlphaBlendValue();
        form_->SetAlphaBlendValue(0);
    }
    FormAnimSetRedrawOfChildren(*form_, false);
    UpdateRgn(false);
    try {
        inherited(message);  // the window comes up, transparent
    } catch (...) {
        FormAnimSetRedrawOfChildren(*form_, true);
        if (madeLayered) FormAnimDropLayered(window);
        else form_->SetAlphaBlendValue(finalAlpha);
        throw;
    }
    FormAnimSetRedrawOfChildren(*form_, true);
    // Frozen and fully transparent until the show gives the screen back to it.
    if (madeLayered) SetLayeredWindowAttributes(window, kFormAnimNoKey, 0, LWA_ALPHA);
    SendMessage(window, WM_SETREDRAW, 0, 0);
    showMadeLayered_ = madeLayered;
    anim_.Animating = false;
    std::shared_ptr<bool> alive = alive_;
    AnimatedFormSource source(*this);
    try {
        AnimateFormShow(source, manager.AnimEffects.FormShow.Time, finalAlpha, manager.AnimEffects.FormShow.Mode);
    } catch (...) {
        // The form must not stay transparent when the show fails half-way.
        if (*alive && showMadeLayered_ && IsWindow(window)) {
            FormAnimDropLayered(window);
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
        }
        if (*alive) showMadeLayered_ = false;
        throw;
    }
    if (!*alive) return;
    if (OnAfterAnimation) OnAfterAnimation();
}

// ---- Hide

bool TsSkinProvider::HidesAnimated() const {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (manager == nullptr || !AllowAnimation || SkipAnimation || anim_.HideSnapshot) return false;
    const TacFormAnimation& hide = manager->AnimEffects.FormHide;
    if (!hide.Active || hide.Time <= 0 || !LayeredWindowsAvailable()) return false;
    if (form_->Parent() != nullptr || form_->FormStyle() == fsMDIChild || !form_->HandleAllocated()) return false;
    return IsWindowVisible(form_->Handle()) && !IsIconic(form_->Handle());
}

void TsSkinProvider::TakeHideSnapshot() {
    hideSnapshot_ = CopyFormImage(false);
    if (hideSnapshot_ == nullptr) return;
    // The cover keeps the form's picture on screen while the form goes.
    hideCover_ = CreateCoverForm(form_->Handle());
    anim_.HideSnapshot = true;
}

void TsSkinProvider::HideAnimated(TMessage& message, const TWndMethod& inherited) {
    TsSkinManager* manager = skinData_->GetSkinManager();
    inherited(message);
    FormAnimFlagReset snapshotUsed(anim_.HideSnapshot);
    if (manager != nullptr && !IsWindowVisible(form_->Handle())) {
        SkipAnimation = true;
        FormAnimFlagReset skipEnds(SkipAnimation);
        AnimatedFormSource source(*this);
        AnimateFormHide(source, manager->AnimEffects.FormHide.Time, manager->AnimEffects.FormHide.Mode);
    }
    hideCover_.reset();
    hideSnapshot_.reset();
}

// ---- Minimize and restore

void TsSkinProvider::StartMinimizeAnimation() {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (manager != nullptr && manager->AnimEffects.Minimizing.Active && form_->HandleAllocated()) {
        StopButtonAnimations();
        if (anim_.Minimizing) return;
        anim_.Minimizing = true;
        anim_.Animating = true;
        auto* timer = dynamic_cast<TacMinTimer*>(animTimer_.get());
        // A picture left at the taskbar by a form restored without the animation is stale.
        if (timer != nullptr && timer->AtTaskbar && !anim_.Restoring && !IsIconic(form_->Handle())) timer = nullptr;
        if (timer == nullptr) {
            FreeAnimationTimer();
            auto made = std::make_unique<TacMinTimer>(*this);
            timer = made.get();
            animTimer_ = std::move(made);
        } else if (!anim_.Restoring) {
            timer->Init();
        }
        anim_.Restoring = false;
        // A fresh picture unless a minimize or restore is half-way.
        if (timer->Opacity >= timer->StartAlpha) {
            auto picture = CopyFormImage(false);
            timer->Snapshot = picture != nullptr ? std::move(picture) : NewPf32Bitmap(0, 0);
        }
        FormAnimMakeTransparent(form_->Handle(), 0);
        timer->SetEnabled(true);
    }
    if (form_->HandleAllocated()) InvalidateIconicBitmaps(form_->Handle());
}

bool TsSkinProvider::StartRestoreAnimation() {
    TsSkinManager* manager = skinData_->GetSkinManager();
    auto* timer = dynamic_cast<TacMinTimer*>(animTimer_.get());
    if (timer == nullptr || manager == nullptr || !manager->AnimEffects.Minimizing.Active || anim_.Restoring) return false;
    anim_.Minimizing = false;
    anim_.Restoring = true;
    anim_.Animating = true;
    FormAnimMakeTransparent(form_->Handle(), 0);
    timer->SetEnabled(true);
    return true;
}

// ---- Translucent move

void TsSkinProvider::StartBlendMoving() {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (anim_.Blending || manager == nullptr || !manager->AnimEffects.BlendOnMoving.Active) return;
    const TacBlendOnMoving& blend = manager->AnimEffects.BlendOnMoving;
    HWND window = form_->Handle();
    anim_.Blending = true;
    FreeAnimationTimer();
    BYTE start = form_->AlphaBlend() ? form_->AlphaBlendValue() : 255;
    BYTE target = AllowBlendOnMoving ? blend.BlendValue : 255;
    auto timer = std::make_unique<TacMoveTimer>(window, start, target, BlendMoveStep(target, blend.Time));
    TacMoveTimer& moveTimer = *timer;
    animTimer_ = std::move(timer);
    if (!form_->AlphaBlend()) {
        auto cover = CreateCoverForm(window);
        FormAnimMakeTransparent(window, 255);
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
    }
    moveTimer.SetEnabled(true);
    std::shared_ptr<bool> alive = alive_;
    // Returns when the mouse is let go. A message handled meanwhile may have closed the form
    // and freed it with this provider: nothing more is done then.
    form_->Perform(WM_SYSCOMMAND, kMoveByCaption, 0);
    if (!*alive || (form_->ComponentState() & csDestroying) || !IsWindow(window)) return;
    EndBlendMoving();
}

void TsSkinProvider::EndBlendMoving() {
    HWND window = form_->Handle();
    auto* timer = dynamic_cast<TacMoveTimer*>(animTimer_.get());
    if (form_->AlphaBlend()) {
        FormAnimMakeTransparent(window, form_->AlphaBlendValue());
    } else {
        auto cover = CreateCoverForm(window);
        FormAnimDropLayered(window);
        UpdateWindow(window);
        if (timer != nullptr) timer->SetEnabled(false);
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
    }
    anim_.Blending = false;
    if (timer != nullptr) timer->MoveAlpha = 255;
    FreeAnimationTimer();
}

}  // namespace parch
