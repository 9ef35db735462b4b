// A skinned form's show, hide, minimize, restore and translucent-move animations: when each runs,
// how the form is prepared for it, and the hand-over to the skin engine's show and hide or to
// the provider's minimize and move timers.

#include <algorithm>

#include "base/ScopeExit.h"
#include "base/ScopedAssign.h"
#include "framework/Application.h"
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
#include "skin/engine/acSystemSettings.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sBitmapUtils.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acDials.h"
#include "skin/frames/sWindowAnimTimers.h"
#include "skin/frames/sSkinProvider.h"

namespace parch {

namespace {

// The window system's own minimize animation is off while the object lives; the setting comes
// back after.
class SystemMinimizeAnimationOff {
public:
    SystemMinimizeAnimationOff() : was_(GetMinimizeAnimation()) { SetMinimizeAnimation(false); }
    SystemMinimizeAnimationOff(const SystemMinimizeAnimationOff&) = delete;
    SystemMinimizeAnimationOff& operator=(const SystemMinimizeAnimationOff&) = delete;
    ~SystemMinimizeAnimationOff() { SetMinimizeAnimation(was_); }

private:
    bool was_;
};

constexpr COLORREF kFormAnimNoKey = 0x1FFFFFFF;
constexpr WPARAM kMoveByCaption = 0xF012;

void FormAnimSetRedrawOfChildren(TWinControl& parent, bool on) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(parent.Controls(i));
        if (child != nullptr && child->Visible() && child->HandleAllocated())
            SendMessage(child->Handle(), WM_SETREDRAW, on ? 1 : 0, 0);
    }
}

// A skinned control prints only itself: each windowed child of the form, with all of its own,
// is painted as on screen at its place in the client, whose top-left lies at `client` in the
// bitmap's DC.
void PaintWindowedChildren(TBitmap& picture, TWinControl& form, POINT client) {
    HDC dc = picture.Canvas().Handle();
    for (int i = 0; i < form.ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(form.Controls(i));
        if (child == nullptr || !child->Visible() || !child->HandleAllocated()) continue;
        const int saved = SaveDC(dc);
        OffsetViewportOrgEx(dc, client.x + child->Left(), client.y + child->Top(), nullptr);
        PaintControlToBitmap(picture, *child, child->Left(), child->Top(), nullptr);
        RestoreDC(dc, saved);
    }
}

void FormAnimDropLayered(HWND window) {
    SetWindowLongPtr(window, GWL_EXSTYLE,
                     GetWindowLongPtr(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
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
    std::unique_ptr<TForm> TakeCoverForm() override {
        // With a border window the snapshot is already on screen in its layer window.
        if (provider_.hideCover_ == nullptr && provider_.borderForm_ != nullptr && provider_.anim_.HideSnapshot)
            return provider_.borderForm_->TakeLayerForm();
        return std::move(provider_.hideCover_);
    }
    POINT WindowOriginInPicture() override { return provider_.WindowOriginInImage(); }
    HWND OldPictureWindow() override {
        return provider_.borderForm_ != nullptr ? provider_.borderForm_->LayerHandle() : nullptr;
    }
    std::unique_ptr<TBitmap> TakeOldPicture() override { return std::move(provider_.changeSnapshot_); }
    void ChangeAnimationDone() override {
        if (provider_.borderForm_ == nullptr) return;
        provider_.borderForm_->ReleaseSnapshot();
        // The border window still shows the picture from before the change, and the frame it
        // is given next is the one already painted: it is shown now, not only when it changes.
        provider_.borderForm_->UpdateBorderWindow(true, 255);
    }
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
    if (borderForm_ == nullptr) {
        SendMessage(form_->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(dc),
                    PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
        const RECT client = GetClientRectInWindow(form_->Handle());
        PaintWindowedChildren(*picture, *form_, POINT{client.left, client.top});
        SetAlphaInRect(*picture, RECT{0, 0, picture->Width(), picture->Height()}, 255, false);
    } else {
        PrintClientIntoFrameImage(*picture);
    }
    if (freeCache) cache.reset();
    return picture;
}

// The form prints in window coordinates, and the frame image holds the window at its offset
// with the translucent shadow around it: the client is printed into a window-sized piece and
// copied to its place, where it is opaque.
void TsSkinProvider::PrintClientIntoFrameImage(TBitmap& picture) {
    HWND window = form_->Handle();
    POINT origin = WindowOriginInImage();
    RECT client{};
    GetClientRect(window, &client);
    POINT clientOrigin{0, 0};
    ClientToScreen(window, &clientOrigin);
    RECT windowRect{};
    GetWindowRect(window, &windowRect);
    POINT offset{clientOrigin.x - windowRect.left, clientOrigin.y - windowRect.top};
    int width = windowRect.right - windowRect.left;
    int height = windowRect.bottom - windowRect.top;
    if (width <= 0 || height <= 0 || client.right <= 0 || client.bottom <= 0) return;
    auto piece = NewPf32Bitmap(width, height);
    HDC pieceDC = piece->Canvas().Handle();
    SendMessage(window, WM_PRINT, reinterpret_cast<WPARAM>(pieceDC), PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
    PaintWindowedChildren(*piece, *form_, offset);
    RECT target{origin.x + offset.x, origin.y + offset.y, origin.x + offset.x + client.right,
                origin.y + offset.y + client.bottom};
    BitBlt(picture.Canvas().Handle(), target.left, target.top, client.right, client.bottom, pieceDC, offset.x, offset.y,
           SRCCOPY);
    SetAlphaInRect(picture, target, 255, false);
}

void TsSkinProvider::FreeAnimationTimer() {
    animTimer_.reset();
}

bool TsSkinProvider::HandleAnimationMessage(TMessage& message, const TWndMethod& inherited) {
    switch (message.Msg) {
        case CM_SHOWINGCHANGED:
            if (!form_->Showing()) {
                hideCover_.reset();
                // Only a hide that fades shows the form's last picture in the border window.
                if (!HideKeepsBorderWindow()) UpdateBorderForm(false);
                return false;
            }
            // A child shows inside its parent's client, which its parent's skin already holds.
            if (form_->FormStyle() == fsMDIChild) return false;
            if (form_->FormStyle() == fsMDIForm) UpdateMDIArea(true);
            anim_.HideSnapshot = false;
            if (dynamic_cast<TacMinTimer*>(animTimer_.get()) != nullptr) FreeAnimationTimer();
            LinkSkinEditor(form_->Handle());
            // Menus and controls added while the form was hidden take the skin as it shows.
            HookMenus(true);
            AdaptControls();
            // A border window let go at the last hide is made again: the show's picture holds it.
            if (drawNonClientArea_) UpdateBorderForm(true);
            if (!ShowsAnimated()) return false;
            ShowAnimated(message, inherited);
            return true;
        case WM_WINDOWPOSCHANGING: {
            auto* position = reinterpret_cast<WINDOWPOS*>(message.LParam);
            if (position != nullptr && (position->flags & SWP_HIDEWINDOW) && HidesAnimated()) TakeHideSnapshot();
            if (position != nullptr && !(position->flags & SWP_HIDEWINDOW) && !anim_.HideSnapshot)
                ShrinkBorderHoleAhead(*position);
            return false;
        }
        case WM_WINDOWPOSCHANGED: {
            auto* position = reinterpret_cast<WINDOWPOS*>(message.LParam);
            if (position == nullptr || !(position->flags & SWP_HIDEWINDOW)) return false;
            if (HiddenWithApplication()) {
                HideWithApplication(message, inherited);
                return true;
            }
            if (!anim_.HideSnapshot) return false;
            HideAnimated(message, inherited);
            return true;
        }
        case WM_SHOWWINDOW:
            if (message.WParam != 0) {
                // The form's state bits start again; a show in progress, which brought this
                // message, goes on.
                FormAnimState fresh;
                fresh.Restoring = anim_.Restoring;
                fresh.InAnimation = anim_.InAnimation;
                fresh.Animating = anim_.Animating;
                anim_ = fresh;
                hideCover_.reset();
                hideSnapshot_.reset();
                // A hide that never came leaves no picture holding the border window.
                if (borderForm_ != nullptr) borderForm_->ReleaseSnapshot();
                if (form_->FormStyle() != fsMDIChild) RedrawShownUnderComposition();
            }
            return ShowWindowNotice(message, inherited);
        case WM_SYSCOMMAND: return HandleAnimationSysCommand(message, inherited);
        case CM_RELEASE:
            // The form is freed next and hidden only while it is destroyed, when the skin no
            // longer paints it: the hide fades the picture it shows now.
            if (HidesAnimated()) TakeHideSnapshot();
            return false;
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
            // Under composition a border window fades only toward a real translucency.
            const TacBlendOnMoving& blend = manager->AnimEffects.BlendOnMoving;
            if (borderForm_ != nullptr && IsCompositionEnabled() && !(blend.BlendValue != 255 && AllowBlendOnMoving))
                return false;
            SetHotButton(0);
            message.Result = 0;
            StartBlendMoving();
            return true;
        }
        default: return false;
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
        // The picture flies out: the window system's own animation would show the form twice.
        const SystemMinimizeAnimationOff animationOff;
        StartRestoreAnimation();
        inherited(message);
        return true;
    }
    if (command == SC_RESTORE) {
        // A form coming back from a hide that took its picture, and any form but the main one,
        // is restored without the window system's own animation.
        const bool hideSnapshot = anim_.HideSnapshot;
        if (hideSnapshot) {
            anim_.HideSnapshot = false;
            if (borderForm_ != nullptr) borderForm_->ReleaseSnapshot();
        }
        if (!hideSnapshot && (Application == nullptr || Application->MainForm() == form_)) return false;
        const SystemMinimizeAnimationOff animationOff;
        // The title buttons' own answer to a restore still comes with it.
        if (!HandleMenuMessage(message, inherited)) inherited(message);
        return true;
    }
    if (command != SC_MINIMIZE) return false;
    inherited(message);
    if (!*alive) return true;
    if (manager->AnimEffects.Minimizing.Active) anim_.Animating = false;
    // Without a picture flying to the taskbar the border window's own window goes with the
    // form; the next update after the restore makes it again.
    if (!anim_.Minimizing) ReleaseBorderLayer();
    return true;
}

void TsSkinProvider::ReleaseBorderLayer() {
    if (borderForm_ == nullptr) return;
    borderForm_->Updating = true;
    borderForm_->TakeLayerForm().reset();
}

// The manager minimizes the program: its forms go with the program's window, not one by one,
// and none of them fades out.
bool TsSkinProvider::ManagerMinimizesApplication() const {
    TsSkinManager* manager = skinData_->GetSkinManager();
    return manager != nullptr && manager->SysCommandState() == TsSkinManager::kSysCommandMinimize;
}

bool TsSkinProvider::HiddenWithApplication() const {
    if (!ManagerMinimizesApplication() || !LayeredWindowsAvailable() || !drawNonClientArea_ || SkipAnimation)
        return false;
    if (skinData_->CacheBitmap == nullptr || !form_->HandleAllocated()) return false;
    return !IsIconic(form_->Handle());
}

// The main form whose picture flies to the taskbar leaves the animating state once hidden;
// any other form lets its border window's window go, and the restore makes a new one.
void TsSkinProvider::HideWithApplication(TMessage& message, const TWndMethod& inherited) {
    TsSkinManager* manager = skinData_->GetSkinManager();
    std::shared_ptr<bool> alive = alive_;
    inherited(message);
    if (!*alive) return;
    if (Application != nullptr && Application->MainForm() == form_ && manager->AnimEffects.Minimizing.Active) {
        anim_.Animating = false;
        return;
    }
    ReleaseBorderLayer();
}

// The hide fades the form's picture: the border window shows it meanwhile.
bool TsSkinProvider::HideKeepsBorderWindow() const {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (manager == nullptr || !AllowAnimation) return false;
    const TacFormAnimation& hide = manager->AnimEffects.FormHide;
    return hide.Active && hide.Time / 12 > 0;
}

// A form shrunk without being activated: before its window takes the new size the border
// window's hole takes it, and the form goes right behind the border window, so that what the
// old hole showed of the form is not seen outside the new frame.
void TsSkinProvider::ShrinkBorderHoleAhead(WINDOWPOS& position) {
    if (borderForm_ == nullptr || borderForm_->LayerHandle() == nullptr) return;
    if (position.cx == 0 || position.cy == 0 || !(position.flags & SWP_NOACTIVATE) ||
        (position.flags & (SWP_NOMOVE | SWP_NOSIZE)))
        return;
    if (position.cx >= lastClientRect_.right && position.cy >= lastClientRect_.bottom) return;
    const SIZE bars = SkinnedScrollBarSize();
    if (bars.cx != 0 || bars.cy != 0) return;
    HWND layer = borderForm_->LayerHandle();
    ScopedAssign sizing(anim_.Sizing, true);
    if (HRGN region = borderForm_->CreateBorderRgn(position.cx, position.cy)) SetWindowRgn(layer, region, 0);
    position.hwndInsertAfter = layer;
    position.flags &= ~static_cast<UINT>(SWP_NOZORDER);
}

// The compositor keeps what the window showed when it was hidden: the frame and the children
// are drawn afresh, unless a hide still fades or the form's picture is a layered one.
void TsSkinProvider::RedrawShownUnderComposition() {
    if (!IsCompositionEnabled() || HideAnimationRunning() || !form_->HandleAllocated()) return;
    if (GetWindowLongPtr(form_->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED) return;
    RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_INVALIDATE);
}

// WM_SHOWWINDOW after the state bits. A form its owner hides remembers the state it had; a main
// form the application brings back while its restore animation flies is only shown. Otherwise a
// form shown inside another takes its backdrop afresh, and an MDI parent offers the children
// the skin has not taken to the creation hook.
bool TsSkinProvider::ShowWindowNotice(TMessage& message, const TWndMethod& inherited) {
    if (form_->FormStyle() == fsMDIChild) return false;
    const bool showing = message.WParam != 0;
    HWND window = form_->HandleAllocated() ? form_->Handle() : nullptr;
    if (message.LParam == SW_PARENTCLOSING && window != nullptr)
        showAction_ = IsIconic(window) ? saMinimized : IsZoomed(window) ? saMaximized : saNormal;
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (message.LParam == SW_PARENTOPENING && manager != nullptr && manager->AnimEffects.Minimizing.Active &&
        Application != nullptr && Application->MainForm() == form_) {
        inherited(message);
        return true;
    }
    std::shared_ptr<bool> alive = alive_;
    inherited(message);
    if (!showing || !*alive) return true;
    if (form_->Parent() != nullptr) {
        skinData_->StateFlags &= static_cast<std::uint16_t>(~sfPlainBackground);
        skinData_->BackgroundDirty = true;
    }
    if (form_->FormStyle() == fsMDIForm)
        for (int i = 0; i < form_->MDIChildCount(); ++i)
            if (TCustomForm* child = form_->MDIChildren(i); child != nullptr && child->HandleAllocated())
                TrySkinWindow(child->Handle());
    return true;
}

// ---- Show

bool TsSkinProvider::ShowsAnimated() const {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (manager == nullptr || !AllowAnimation || SkipAnimation || !manager->AnimEffects.FormShow.Active) return false;
    if (!LayeredWindowsAvailable() || form_->Parent() != nullptr || form_->FormStyle() == fsMDIChild) return false;
    // The skin editor shows its skins on its form at once.
    if (!form_->HandleAllocated() || form_->Handle() == SkinEditorLinkedForm()) return false;
    return !(GetWindowLongPtr(form_->Handle(), GWL_STYLE) & WS_CHILD);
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
    try {
        FormAnimSetRedrawOfChildren(*form_, false);
        const ScopeExit redrawChildren([this] { FormAnimSetRedrawOfChildren(*form_, true); });
        UpdateRgn(false);
        inherited(message);  // the window comes up, transparent
    } catch (...) {
        // A show that fails leaves the form opaque, as it found it.
        if (madeLayered)
            FormAnimDropLayered(window);
        else
            form_->SetAlphaBlendValue(finalAlpha);
        throw;
    }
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
    if (OnAfterAnimation) OnAfterAnimation(aeShowing);
}

// ---- Hide

bool TsSkinProvider::HidesAnimated() const {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (manager == nullptr || !AllowAnimation || SkipAnimation || anim_.HideSnapshot) return false;
    if (ManagerMinimizesApplication()) return false;
    const TacFormAnimation& hide = manager->AnimEffects.FormHide;
    if (!hide.Active || hide.Time <= 0 || !LayeredWindowsAvailable()) return false;
    if (form_->Parent() != nullptr || form_->FormStyle() == fsMDIChild || !form_->HandleAllocated()) return false;
    return IsWindowVisible(form_->Handle()) && !IsIconic(form_->Handle());
}

void TsSkinProvider::TakeHideSnapshot() {
    hideSnapshot_ = CopyFormImage(false);
    if (hideSnapshot_ == nullptr) return;
    anim_.HideSnapshot = true;
    // The border window shows the whole picture, shadow included, where the form stands;
    // without one a cover keeps the form's picture on screen while the form goes.
    if (borderForm_ != nullptr && borderForm_->LayerHandle() != nullptr)
        borderForm_->ShowSnapshot(*hideSnapshot_, form_->AlphaBlend() ? form_->AlphaBlendValue() : 255);
    else
        hideCover_ = CreateCoverForm(form_->Handle());
}

void TsSkinProvider::HideAnimated(TMessage& message, const TWndMethod& inherited) {
    TsSkinManager* manager = skinData_->GetSkinManager();
    inherited(message);
    FormAnimFlagReset snapshotUsed(anim_.HideSnapshot);
    if (manager != nullptr && !IsWindowVisible(form_->Handle())) {
        SkipAnimation = true;
        FormAnimFlagReset skipEnds(SkipAnimation);
        AnimatedFormSource source(*this);
        std::shared_ptr<bool> alive = alive_;
        AnimateFormHide(source, manager->AnimEffects.FormHide.Time, manager->AnimEffects.FormHide.Mode);
        if (*alive && OnAfterAnimation) OnAfterAnimation(aeHiding);
    }
    hideCover_.reset();
    hideSnapshot_.reset();
    // A snapshot the hide did not take leaves the border window: it goes with the hidden form.
    if (borderForm_ != nullptr) borderForm_->ReleaseSnapshot();
}

bool TsSkinProvider::ReleasedHideAnimates(const TMessage& message) const {
    const auto* position = reinterpret_cast<const WINDOWPOS*>(message.LParam);
    return message.Msg == WM_WINDOWPOSCHANGED && position != nullptr && (position->flags & SWP_HIDEWINDOW) &&
           anim_.HideSnapshot && (form_->ComponentState() & csDestroying);
}

// What the hide of a form the skin does not draw sees: the window as the window system draws it.
class TsSkinProvider::PassThroughFormSource final : public IAnimatedForm {
public:
    explicit PassThroughFormSource(TCustomForm& form) : form_(form) {}
    TCustomForm& AnimatedForm() override { return form_; }
    std::unique_ptr<TBitmap> CopyFormImage() override {
        RECT bounds{};
        GetWindowRect(form_.Handle(), &bounds);
        const int width = bounds.right - bounds.left;
        const int height = bounds.bottom - bounds.top;
        if (width <= 0 || height <= 0) return nullptr;
        auto picture = NewPf32Bitmap(width, height);
        SendMessage(form_.Handle(), WM_PRINT, reinterpret_cast<WPARAM>(picture->Canvas().Handle()),
                    PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
        const RECT client = GetClientRectInWindow(form_.Handle());
        PaintWindowedChildren(*picture, form_, POINT{client.left, client.top});
        SetAlphaInRect(*picture, RECT{0, 0, width, height}, 255, false);
        return picture;
    }

private:
    TCustomForm& form_;
};

bool TsSkinProvider::PassThroughHideAnimates(const TMessage& message) const {
    const auto* position = reinterpret_cast<const WINDOWPOS*>(message.LParam);
    if (message.Msg != WM_WINDOWPOSCHANGED || position == nullptr || !(position->flags & SWP_HIDEWINDOW)) return false;
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (manager == nullptr || !manager->Active() || !LayeredWindowsAvailable() || !AllowAnimation ||
        !drawNonClientArea_ || SkipAnimation || !manager->AnimEffects.FormHide.Active)
        return false;
    return form_->HandleAllocated() && !IsIconic(form_->Handle()) && !(form_->ComponentState() & csDestroying);
}

// The form is left to the window system while its skin is not drawn, and still fades out when
// the manager's hide animation is on.
void TsSkinProvider::HidePassingThrough(TMessage& message, const TWndMethod& inherited) {
    inherited(message);
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (IsWindowVisible(form_->Handle())) return;
    ForgetHideTimer();
    {
        ScopedAssign skipping(SkipAnimation, true);
        PassThroughFormSource source(*form_);
        AnimateFormHide(source, manager->AnimEffects.FormHide.Time, manager->AnimEffects.FormHide.Mode);
    }
    FormAnimDropLayered(form_->Handle());
}

std::unique_ptr<IAnimatedForm> TsSkinProvider::AnimationSource() {
    return std::make_unique<AnimatedFormSource>(*this);
}

// ---- Skin change

void TsSkinProvider::PrepareChangeSnapshot() {
    changeSnapshot_.reset();
    if (borderForm_ != nullptr && borderForm_->LayerHandle() != nullptr) changeSnapshot_ = CopyFormImage(false);
}

void TsSkinProvider::ShowChangeSnapshot() {
    if (changeSnapshot_ != nullptr && borderForm_ != nullptr)
        borderForm_->ShowSnapshot(*changeSnapshot_, form_->AlphaBlend() ? form_->AlphaBlendValue() : 255);
}

void TsSkinProvider::DropChangeSnapshot() {
    const bool shown = changeSnapshot_ != nullptr;
    changeSnapshot_.reset();
    if (shown && borderForm_ != nullptr) borderForm_->ReleaseSnapshot();
}

// ---- Leaving with the program

bool TsSkinProvider::PrepareExitHide() {
    if (!DrawNonClientArea() || !AllowAnimation || SkipAnimation) return false;
    SkipAnimation = true;
    TakeHideSnapshot();
    return true;
}

void TsSkinProvider::AnimateExitHide() {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (manager != nullptr && anim_.HideSnapshot) {
        AnimatedFormSource source(*this);
        AnimateFormHide(source, manager->AnimEffects.FormHide.Time, manager->AnimEffects.FormHide.Mode);
    }
    anim_.HideSnapshot = false;
    hideCover_.reset();
    hideSnapshot_.reset();
    if (borderForm_ != nullptr) borderForm_->ReleaseSnapshot();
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
    if (timer == nullptr || manager == nullptr || !manager->AnimEffects.Minimizing.Active || anim_.Restoring)
        return false;
    anim_.Minimizing = false;
    anim_.Restoring = true;
    anim_.Animating = true;
    // A minimize that ended with the border window freed its layer form: the picture flies
    // back in a new one.
    if (timer->FlyForm() == nullptr) timer->PrepareFlyForm();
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
    if (borderForm_ != nullptr && borderForm_->LayerHandle() != nullptr) {
        BlendMoveWithBorder(start, target, BlendMoveStep(target, blend.Time));
        return;
    }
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

// The border window takes the whole form's picture and is dragged; the form waits, invisible,
// and takes the place where the picture was let go.
void TsSkinProvider::BlendMoveWithBorder(BYTE start, BYTE target, BYTE step) {
    HWND window = form_->Handle();
    TacBorderForm& border = *borderForm_;
    auto timer = std::make_unique<TacMoveTimer>(window, start, target, step, &border);
    TacMoveTimer& moveTimer = *timer;
    animTimer_ = std::move(timer);
    border.UpdateBorderWindow(true, start);
    HWND layer = border.LayerHandle();
    if (layer == nullptr) {
        anim_.Blending = false;
        FreeAnimationTimer();
        return;
    }
    SetWindowPos(window, layer, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOOWNERZORDER);
    SetLayeredWindowImage(window, nullptr, 0);
    moveTimer.SetEnabled(true);
    std::shared_ptr<bool> alive = alive_;
    // Returns when the mouse is let go; the form and this provider may be gone by then.
    SendMessage(layer, WM_SYSCOMMAND, kMoveByCaption, 0);
    if (!*alive || (form_->ComponentState() & csDestroying) || !IsWindow(window)) return;
    EndBlendMoving();
}

void TsSkinProvider::EndBlendMoving() {
    HWND window = form_->Handle();
    if (borderForm_ != nullptr && anim_.Blending && borderForm_->LayerHandle() != nullptr) {
        EndBlendMovingWithBorder();
        return;
    }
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

void TsSkinProvider::EndBlendMovingWithBorder() {
    HWND window = form_->Handle();
    TacBorderForm& border = *borderForm_;
    if (auto* timer = dynamic_cast<TacMoveTimer*>(animTimer_.get())) timer->SetEnabled(false);
    BYTE alpha = form_->AlphaBlend() ? form_->AlphaBlendValue() : 255;
    HWND layer = border.LayerHandle();
    if (TBitmap* picture = skinData_->CacheBitmap.get()) SetLayeredWindowImage(layer, picture, alpha);
    RECT layerRect{};
    GetWindowRect(layer, &layerRect);
    // The form goes where the picture shows it, under the picture.
    SetWindowPos(window, nullptr, layerRect.left + border.GetLeftOffset(), layerRect.top + border.OwnerTopInImage(), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    anim_.Blending = false;
    if (form_->AlphaBlend())
        FormAnimMakeTransparent(window, form_->AlphaBlendValue());
    else
        FormAnimDropLayered(window);
    skinData_->BackgroundDirty = true;
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    border.UpdateBorderWindow(true, 255);
    if (auto* timer = dynamic_cast<TacMoveTimer*>(animTimer_.get())) timer->MoveAlpha = 255;
    FreeAnimationTimer();
}

}  // namespace parch
