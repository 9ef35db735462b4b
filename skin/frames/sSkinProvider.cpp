#include "skin/frames/sSkinProvider.h"

#include <algorithm>
#include <string>

#include "base/Exceptions.h"
#include "base/ScopedAssign.h"
#include "framework/Application.h"
#include "framework/Messages.h"
#include "platform/gdi/Rects.h"
#include "platform/win/Focus.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/SystemValues.h"
#include "platform/win/TabControlClass.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/frames/acCtrlAdapter.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/sMDIForm.h"
#include "skin/frames/sSystemMenu.h"

namespace parch {

namespace {

constexpr int kProviderControlKind = 224;
constexpr UINT kProviderScContextHelp = 0xF180;
constexpr int kProviderDefaultButtonSize = 21;

DWORD ProviderStyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE));
}

bool ProviderIsMDIButtonCode(int code) {
    return code >= kMDIChildCloseHit && code <= kMDIChildMinimizeHit;
}

bool ProviderIsButtonCode(int code) {
    return code == HTMINBUTTON || code == HTMAXBUTTON || code == HTCLOSE || code == HTHELP ||
           code >= kUserTitleButtonHitBase || ProviderIsMDIButtonCode(code);
}

}  // namespace

// ---- Title buttons

TsTitleButton::TsTitleButton() : name_("TsTitleButton") {
    glyph_.OnChange = [this] { GlyphChanged(); };
}

TsTitleButton::~TsTitleButton() {
    Button.Animation.reset();
}

void TsTitleButton::SetGlyph(TBitmap* value) {
    glyph_.Assign(value);
    GlyphChanged();
}

// The hover pictures hold the old glyph: they are made again on the next hover.
void TsTitleButton::GlyphChanged() {
    Button.Animation.reset();
}

void TsTitleButton::AssignTo(TsTitleButton& dest) const {
    dest.Enabled = Enabled;
    dest.SetGlyph(const_cast<TBitmap*>(&glyph_));
    dest.Hint = Hint;
    dest.SetName(name_);
    dest.UseSkinData = UseSkinData;
    dest.OnMouseDown = OnMouseDown;
    dest.OnMouseUp = OnMouseUp;
}

void TsTitleButton::SetVisible(bool value) {
    if (visible_ == value) return;
    visible_ = value;
    if (!value) {
        // A hidden button keeps no hover picture on the screen.
        Button.Animation.reset();
        Button.State = 0;
        if (provider_) provider_->ForgetTitleButton(*this);
    }
    if (provider_) provider_->RedrawFrameNow();
}

void TsTitleButton::DoMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(*this, button, shift, x, y);
}

void TsTitleButton::DoMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(*this, button, shift, x, y);
}

// ---- Added title

TacAddedTitle::TacAddedTitle(TsSkinProvider* provider) : provider_(provider) {
    font_.SetColor(clNone);
}

void TacAddedTitle::SetFont(const TFont& value) {
    font_.Assign(value);
    Repaint();
}

void TacAddedTitle::SetText(const std::string& value) {
    if (text_ == value) return;
    text_ = value;
    Repaint();
}

void TacAddedTitle::SetShowMainCaption(bool value) {
    if (showMainCaption_ == value) return;
    showMainCaption_ = value;
    Repaint();
}

void TacAddedTitle::Repaint() {
    if (provider_ && !(provider_->ComponentState() & csLoading)) provider_->RedrawFrameNow();
}

TsTitleButton& TsTitleButtons::Add() {
    items_.push_back(std::make_unique<TsTitleButton>());
    items_.back()->provider_ = provider_;
    return *items_.back();
}

void TsTitleButtons::Delete(int index) {
    if (index < 0 || index >= Count())
        throw EListError("Title button index out of bounds (" + std::to_string(index) + ")");
    ForgetPressAndHover();
    items_.erase(items_.begin() + index);
    if (provider_) provider_->RedrawFrameNow();
}

void TsTitleButtons::Assign(const TsTitleButtons& source) {
    if (&source == this) return;
    ForgetPressAndHover();
    items_.clear();
    for (const auto& item : source.items_) item->AssignTo(Add());
    if (provider_) provider_->RedrawFrameNow();
}

// Hit codes of user buttons are positions: a change of the buttons changes what they stand for.
void TsTitleButtons::ForgetPressAndHover() {
    if (!provider_) return;
    provider_->CancelPress();
    provider_->SetHotButton(0);
}

// ---- Frame measures

bool HasThickFrame(HWND window) {
    return (ProviderStyleOf(window) & WS_THICKFRAME) != 0;
}

int GetFrameWidth(HWND window) {
    if (HasThickFrame(window)) return GetSystemMetrics(SM_CXFRAME);
    if (ProviderStyleOf(window) & WS_BORDER) return GetSystemMetrics(SM_CXDLGFRAME);
    return 0;
}

int GetSysCaptionHeight(const TCustomForm& form) {
    // Each metric is read once and kept for the process.
    static const int caption = GetSystemMetrics(SM_CYCAPTION);
    static const int smallCaption = GetSystemMetrics(SM_CYSMCAPTION);
    bool toolWindow = form.BorderStyle() == bsToolWindow || form.BorderStyle() == bsSizeToolWin;
    return toolWindow && form.WindowState() != wsMinimized ? smallCaption : caption;
}

int IconSizeForCaption(int height) {
    if (height <= 8) return 1;
    return height <= 16 ? 8 : 16;
}

bool IsSingleFrameMask(int index, const TsSkinManager* manager) {
    if (index < 0) return true;
    if (!manager || !IsValidMaskIndex(manager->Tables(), index)) return false;
    return manager->Tables().Masks[static_cast<size_t>(index)].FrameCount == 1;
}

// ---- Construction and destruction

TsSkinProvider::TsSkinProvider(TComponent* owner) : TComponent(nullptr) {
    form_ = dynamic_cast<TCustomForm*>(owner);
    if (!form_) throw EAbort("TsSkinProvider component may be used with forms only!");
    if (!(ComponentState() & csDesigning)) RequestSkinEditorLinkFromCommandLine();
    auto* existing = reinterpret_cast<TsSkinProvider*>(
        form_->Perform(SkinCommandMessage, static_cast<WPARAM>(scGetProvider) << 16, 0));
    if (existing && existing->runTimeCreated_)
        delete existing;
    else if (existing)
        passive_ = true;
    owner->InsertComponent(this);

    skinData_ = std::make_unique<TsCommonData>(this, true);
    skinData_->SetSkinSection("FORM");
    skinData_->ControlKind = kProviderControlKind;
    if (passive_) return;
    // The skin paints the client from its own picture: a second buffer would only copy it again.
    if (!(ComponentState() & csDesigning)) form_->SetDoubleBuffered(false);

    link_ = form_->WindowProcChain().Join(
        [this](TMessage& message, const TWndMethod& inherited) { FormWndProc(message, inherited); });
    AddSkinnedForm(form_);
    registered_ = true;
    PrepareForm();
}

TsSkinProvider* TsSkinProvider::CreateRunTime(TCustomForm* form) {
    auto* provider = new TsSkinProvider(form);
    provider->runTimeCreated_ = true;
    return provider;
}

TsSkinProvider::~TsSkinProvider() {
    if (pressedCode_ != 0 && form_->HandleAllocated() && GetCapture() == form_->Handle()) {
        pressedCode_ = 0;
        ReleaseCapture();
    }
    EndBorderDrag(false);
    *alive_ = false;
    ForgetActiveMDIChild();
    ForgetMDIIcons();
    FreeAnimationTimer();
    mdiForm_.reset();
    ReleaseCtrlAdapter();
    ReleaseScrollWnd();
    HideCaptionCover();
    borderForm_.reset();
    StopButtonAnimations();
    link_.Leave();
    if (registered_) RemoveSkinnedForm(form_);
    if (!(form_->ComponentState() & csDestroying)) {
        if (systemMenuRemoved_) UpdateSysMenuStyle(false);
        if (!passive_) DropRegion();
    }
}

// ---- Window procedure

bool TsSkinProvider::IsSkinnedNow() const {
    return !(form_->ComponentState() & csDestroying) && skinData_->IsSkinned(true);
}

bool TsSkinProvider::OwnManager(const TMessage& message) const {
    auto* manager = reinterpret_cast<TsSkinManager*>(message.LParam);
    return manager == nullptr || manager == skinData_->GetSkinManager();
}

// A provider the creation hook made before its form had a window could not prepare the form:
// it does so when the form first meets the screen.
bool TsSkinProvider::StartsRunTimeSkinning(const TMessage& message) const {
    if (!runTimeCreated_ || !form_->HandleAllocated()) return false;
    return message.Msg == WM_NCHITTEST || message.Msg == WM_NCPAINT ||
           (message.Msg == CM_VISIBLECHANGED && message.WParam != 0);
}

void TsSkinProvider::FormWndProc(TMessage& message, const TWndMethod& inherited) {
    if (StartsRunTimeSkinning(message)) {
        runTimeCreated_ = false;
        PrepareForm();
    }
    TakePendingIndexes();
    if (message.Msg == SkinCommandMessage && HandleSkinCommand(message)) return;
    // Seen in every state of the skin: the held region and the helper form never outlive the loop.
    if (message.Msg == WM_EXITMENULOOP && inMenuLoop_) ExitMDIMenuLoop();
    // Counted in every state, so a lock taken while the frame is left to the window system is
    // still released when the skin draws it again.
    if (message.Msg == WM_SETREDRAW)
        redrawLockCount_ = message.WParam == 1 ? std::max(0, redrawLockCount_ - 1) : redrawLockCount_ + 1;
    if (message.Msg == CM_MOUSEWHEEL) {
        inherited(message);
        RouteMouseWheel(message);
        return;
    }
    if (!IsSkinnedNow()) {
        if (message.Msg == WM_NCDESTROY && form_->FormStyle() == fsMDIChild)
            PassMDIChildDestroy(message, inherited);
        else if (ReleasedHideAnimates(message))
            HideAnimated(message, inherited);
        else if (PassThroughHideAnimates(message))
            HidePassingThrough(message, inherited);
        else
            inherited(message);
        return;
    }
    // The client area is the skin's also while the frame is left to the window system.
    if ((message.Msg == WM_ERASEBKGND || message.Msg == WM_PAINT || message.Msg == WM_PRINTCLIENT) &&
        HandleClientPaint(message))
        return;
    if (message.Msg == CM_VISIBLECHANGED) {
        VisibleChanged(message, inherited);
        return;
    }
    // The system's metrics or work area changed: the frame is painted afresh.
    if (message.Msg == WM_SETTINGCHANGE) skinData_->BackgroundDirty = true;
    if (HandleFrameStateMessage(message, inherited)) return;
    if (!drawNonClientArea_) {
        inherited(message);
        return;
    }
    if (HandleMDIMessage(message, inherited)) return;
    // Frame clicks the border window passes on leave the hit code to the form.
    bool fromBorder = message.Msg == WM_NCLBUTTONDOWN || message.Msg == WM_NCLBUTTONUP || message.Msg == WM_NCRBUTTONUP;
    if (borderForm_ && fromBorder && message.WParam == static_cast<WPARAM>(-1))
        message.WParam = static_cast<WPARAM>(borderForm_->HitTest(PointFromLParam(message.LParam)));
    switch (message.Msg) {
        case WM_CREATE:
            if (form_->FormStyle() == fsMDIChild) MDIChildCreating();
            inherited(message);
            PrepareForm();
            return;
        case WM_PARENTNOTIFY:
            inherited(message);
            if (LOWORD(message.WParam) == WM_CREATE) AdaptControls();
            // A child made or gone may change what the other children lie on.
            if ((LOWORD(message.WParam) == WM_CREATE || LOWORD(message.WParam) == WM_DESTROY) &&
                !(form_->ComponentState() & csLoading) && !(ComponentState() & csLoading)) {
                TellControlsTheBackgroundKind();
            }
            // A child made or gone may change the scrolled extent.
            if ((LOWORD(message.WParam) == WM_CREATE || LOWORD(message.WParam) == WM_DESTROY) && scrollWnd_ &&
                !scrollWnd_->Destroyed())
                scrollWnd_->UpdateScrollInfo(true);
            return;
        case WM_ACTIVATE:
            inherited(message);
            if (!form_->Showing()) return;
            if (!scrollWnd_) UpdateFormScrollBars();
            if (form_->ControlState() & csCreating) return;
            if (LOWORD(message.WParam) == WA_ACTIVE) {
                // Menus added while the form was inactive take the skin when it comes forward.
                if (!(ComponentState() & csDesigning)) HookMenus(true);
                SystemMenu().UpdateItems(false);
                if (form_->BorderStyle() == bsNone) RefreshChildControls(*form_);
            }
            return;
        case CM_FLOAT:
            inherited(message);
            ReleaseScrollWnd();
            form_->Perform(SkinCommandMessage, static_cast<WPARAM>(scRefreshFromSkin) << 16,
                           reinterpret_cast<LPARAM>(skinData_->GetSkinManager()));
            return;
        case WM_NOTIFY:
            inherited(message);
            // A page brought forward may show controls made since the form was adapted.
            if (message.LParam && reinterpret_cast<const NMHDR*>(message.LParam)->code == TCN_SELCHANGE)
                AdaptControls();
            return;
        case WM_NCPAINT:
            if (StandsAsTaskbarButton()) {
                message.Result = 0;
                return;
            }
            if (regionChanged_ && !settingRegion_) borderForm_ ? SetBorderFormRegion() : RefreshRegion();
            PaintFrameToWindow();
            firstPainted_ = true;
            message.Result = 0;
            return;
        case WM_NCACTIVATE: {
            const bool active = message.WParam != 0;
            const bool lookChanged = activeLook_ != active;
            activeLook_ = active;
            // A form its owner hid maximized comes back before its last placement: its frame
            // waits for the repaint that ends the activation, and keeps its image unless the
            // look changed.
            const bool maximizedReturn = showAction_ == saMaximized && !borderForm_;
            const bool waits = maximizedReturn && !skinData_->PaintSuspended;
            if (maximizedReturn)
                skinData_->PaintSuspended = true;
            else
                skinData_->BackgroundDirty = true;
            if (!active && showAction_ == saMaximized) showAction_ = saIgnore;
            if (lookChanged) skinData_->BackgroundDirty = true;
            inNcActivate_ = true;
            NcActivateUnderCover(message, inherited, waits);
            inNcActivate_ = false;
            MDIChildActivationShown();
            if (lookChanged) ClientLookChanged();
            return;
        }
        case WM_SETTEXT: SetTextUnderCover(message, inherited); return;
        case WM_PRINT:
            if (!(message.LParam & PRF_CHECKVISIBLE) || IsWindowVisible(form_->Handle()))
                PrintForm(reinterpret_cast<HDC>(message.WParam));
            message.Result = 0;
            return;
        case WM_SIZE: {
            const RECT lastClient = lastClientRect_;
            inherited(message);
            InvalidateCornersOnSize();
            skinData_->BackgroundDirty = true;
            regionChanged_ = true;
            // A new size or state changes the shape now, not only at the next frame paint.
            if (!settingRegion_ && borderForm_) {
                // The border window takes the new size where it stands in the z-order.
                ScopedAssign sizing(anim_.Sizing, true);
                SetBorderFormRegion();
                if (!anim_.Blending && !anim_.InAnimation) borderForm_->UpdateBorderWindow(true, 255);
            } else if (!settingRegion_) {
                RefreshRegion();
            }
            if (message.WParam == SIZE_MAXIMIZED) MDIChildMaximized();
            TellChildrenOfSizeDependentBackground(lastClient);
            // What the window showed while minimized was its title alone: back from there it is
            // painted whole, also when its size did not change.
            if (message.WParam == SIZE_MINIMIZED) {
                minimizedShown_ = true;
            } else if (minimizedShown_) {
                minimizedShown_ = false;
                RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            }
            return;
        }
        case WM_WINDOWPOSCHANGED:
            // A hide may hand the form over to its fading picture first.
            if (!HandleAnimationMessage(message, inherited)) inherited(message);
            // The border window follows the form; it comes with the form's first showing. In
            // a translucent move it is the border window that moves, and the form follows it.
            // While the show fades the form's picture in, shadow and borders included, the
            // border window waits until the form has its screen back.
            if (!borderForm_) {
                // A hidden form is given no border window: its hide let the last one go.
                if (IsWindowVisible(form_->Handle())) UpdateBorderForm(true);
            } else if (!anim_.Blending && !anim_.InAnimation)
                borderForm_->UpdateBorderWindow(false, 255);
            return;
        case WM_NCHITTEST: {
            if (borderForm_) {
                // The form shows only its client part and menu line; the border window the rest.
                inherited(message);
                return;
            }
            int code = HitTest(PointFromLParam(message.LParam));
            if (code == HTNOWHERE || code == HTCLIENT || code == HTCAPTION || code == HTMENU) {
                inherited(message);
                return;
            }
            message.Result = code;
            return;
        }
        default:
            if (HandleAnimationMessage(message, inherited)) return;
            if (HandleSizing(message, inherited)) return;
            if (HandleMenuMessage(message, inherited)) return;
            if (HandleMouse(message, inherited)) return;
            inherited(message);
    }
}

bool TsSkinProvider::HandleSkinCommand(TMessage& message) {
    int command = static_cast<int>(message.WParam >> 16);
    switch (command) {
        case scGetProvider: message.Result = reinterpret_cast<LRESULT>(this); return true;
        case scIsSkinned: message.Result = 1; return true;
        case 36: message.Result = skinData_->StateFlags; return true;
        case 61:
            message.Result = static_cast<LRESULT>((ClientOffsetX() & 0xFFFF) | ((ClientOffsetY() & 0xFFFF) << 16));
            return true;
        case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return true;
        case scUpdateEnds:
            // Told also after the skin left during the update: the change is the form's to show.
            if (skinData_->StateFlags & kMenuChangedWhileUpdating) {
                skinData_->StateFlags &= static_cast<std::uint16_t>(~kMenuChangedWhileUpdating);
                form_->Perform(CM_MENUCHANGED, 0, 0);
            }
            return true;
        case scSkinLoaded:
            if (!OwnManager(message)) return true;
            parch::HandleSkinCommand(message, skinData_.get());
            ApplyLoadedSkin();
            AdaptControls();
            return true;
        case scSkinRemoved:
            // Controls of the form may be skinned by another manager: they hear of it all the same.
            if (!OwnManager(message)) {
                BroadcastToControls(*form_, message);
                return true;
            }
            RemoveSkin(message);
            return true;
        case scGetBackground:
            if (!IsSkinnedNow() || !message.LParam) return false;
            AnswerBackdropQuery(*reinterpret_cast<TsBackgroundRequest*>(message.LParam));
            return true;
        case scAttachAdapters:
            if (!IsSkinnedNow()) return false;
            if (!(form_->ComponentState() & csLoading)) AdaptControls(reinterpret_cast<TControl*>(message.LParam));
            return true;
        default:
            if (!IsSkinnedNow()) return false;
            if (!AnswerSkinnedCommand(message, command)) parch::HandleSkinCommand(message, skinData_.get());
            if (command == scRefreshFromSkin && OwnManager(message)) {
                AdaptControls();
                UpdateFormScrollBars();
                // A changed skin may bring another global colour for the form.
                if (useGlobalColor_) ApplyGlobalColor();
                RefreshShownForm();
            }
            return true;
    }
}

// A shown form takes the refreshed skin at once: the border window is decided again and the
// frame with everything on it is painted anew.
void TsSkinProvider::RefreshShownForm() {
    // A minimized form has no frame on the screen to show it on; it takes the skin when restored.
    if (!form_->HandleAllocated() || !IsWindowVisible(form_->Handle()) || IsIconic(form_->Handle())) return;
    skinData_->BackgroundDirty = true;
    const TsSkinManager* manager = skinData_->GetSkinManager();
    UpdateBorderForm(manager && manager->ExtendedBorders());
    // A maximized child's title lies in the parent's menu line, and the child covers the client:
    // the parent's frame is painted at once, and the child anew.
    if (TCustomForm* child = MaximizedActiveMDIChild()) {
        InvalidateFrame();
        InvalidateRect(child->Handle(), nullptr, true);
        return;
    }
    constexpr UINT kEverything = RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE;
    RedrawWindow(form_->Handle(), nullptr, nullptr, kEverything);
    if (form_->FormStyle() == fsMDIForm && form_->ClientHandle())
        RedrawWindow(form_->ClientHandle(), nullptr, nullptr, kEverything);
}

void TsSkinProvider::RemoveSkin(TMessage& message) {
    CancelPress();
    EndBorderDrag(false);
    UpdateBorderForm(false);
    parch::HandleSkinCommand(message, skinData_.get());
    StopButtonAnimations();
    ReleaseCtrlAdapter();
    ReleaseScrollWnd();
    UpdateMDIArea(false);
    if (!(form_->ComponentState() & csDestroying)) {
        UpdateSysMenuStyle(false);
        HookMenus(false);
        DropRegion();
        RefreshMainMenu();
        if (form_->FormStyle() == fsMDIForm && form_->ClientHandle())
            RedrawWindow(form_->ClientHandle(), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
        // The client area takes the form's own colour again.
        if (useGlobalColor_) ApplyGlobalColor();
        InvalidateClient();
    }
    hotCode_ = -1;
}

// The commands whose answer is the form's own while it is skinned; false leaves the command to
// the handling every skinned control shares.
bool TsSkinProvider::AnswerSkinnedCommand(TMessage& message, int command) {
    switch (command) {
        case scResumePainting:
            if (skinData_->PaintSuspended) {
                skinData_->PaintSuspended = false;
                if (form_->HandleAllocated()) RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
            }
            return true;
        case scSetUpdating:
            skinData_->PaintSuspended = SkinSubArgumentOf(message.WParam) == 1;
            if (skinData_->CheckUpdating()) skinData_->BackgroundDirty = true;
            return true;
        case scSetUrgentPainting:
            parch::HandleSkinCommand(message, skinData_.get());
            if (skinData_->PaintUrgent) PaintAll();
            return true;
        case scMustPaintingWait:
            message.Result =
                !HideAnimationRunning() && skinData_->NeedsSkinPainting() && skinData_->PaintSuspended ? 1 : 0;
            return true;
        case scDependsOnParentBackground: {
            const TsGeneralData* section = skinData_->Section();
            message.Result = section != nullptr && section->GradientPercent + section->ImagePercent > 0 ? 1 : 0;
            message.LParam = message.Result;
            return true;
        }
        case scGetBackgroundColor:
            message.Result = static_cast<LRESULT>(
                skinData_->GetBackgroundColor(ClientState(), form_->HandleAllocated() ? form_->Handle() : nullptr));
            return true;
        case scGraphicMouseLeave:
            // A button held down keeps its press: the capture decides where the click ends.
            if (pressedCode_ == 0) SetHotButton(0);
            return true;
        case scScrollNotify1:
        case scScrollNotify2: SuspendRedrawing(command == scScrollNotify1); return true;
        default: return false;
    }
}

// Commands 51 and 52 hold the form's drawing and let it go again, repainting it all.
void TsSkinProvider::SuspendRedrawing(bool suspend) {
    if (!form_->HandleAllocated()) return;
    HWND window = form_->Handle();
    SendMessage(window, WM_SETREDRAW, suspend ? 0 : 1, 0);
    if (suspend) return;
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
    if (form_->FormStyle() == fsMDIForm && form_->ClientHandle() != nullptr)
        RedrawWindow(form_->ClientHandle(), nullptr, nullptr,
                     RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
}

void TsSkinProvider::PrepareForm() {
    if (passive_ || runTimeCreated_ || !form_->HandleAllocated()) return;
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!manager || !manager->Active() || !manager->SkinData().SkinActive) return;
    skinData_->Loaded();
    skinData_->UpdateIndexes();
    if (!skinData_->IsSkinned(true)) return;
    // A small tool window is never made translucent while it moves, and takes the skin's colour.
    if (form_->BorderStyle() == bsSizeToolWin) {
        AllowBlendOnMoving = false;
        useGlobalColor_ = true;
    }
    if (useGlobalColor_ && !skinData_->CustomColor()) ApplyGlobalColor();
    UpdateSysMenuStyle(true);
    UpdateButtonImages();
    regionChanged_ = true;
    HookMenus(true);
    UpdateBorderForm(true);
    AdaptControls();
    TellControlsTheBackgroundKind();
    UpdateMDIArea(true);
    UpdateFormScrollBars();
    // A form already on screen shows its skinned frame at once, and its client area when it
    // is painted next.
    if (!form_->Showing()) return;
    RedrawFrameNow();
    InvalidateClient();
}

// The controls decided what they lie on as they were made, before the form knew its own
// background: a panel inside a panel asked its parent before the parent knew, took the plain
// ground for a picture and drew its first picture over its cached face, and every later one over
// the plain colour. Each container decides again now, its parent first.
void TsSkinProvider::TellControlsTheBackgroundKind() {
    TMessage kind{SkinCommandMessage, SkinCommandWParam(scBackgroundKind), 1, 0};
    BroadcastToControls(*form_, kind);
}

void TsSkinProvider::AdaptControls(TControl* control) {
    if (passive_ || (form_->ComponentState() & csDestroying) || !form_->HandleAllocated()) return;
    if (!ctrlAdapter_) ctrlAdapter_ = std::make_unique<TacCtrlAdapter>(*this);
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (!control)
        ctrlAdapter_->AdaptAll();
    else if (windowed && ctrlAdapter_->IsControlSupported(windowed))
        ctrlAdapter_->AddNewItem(windowed);
}

void TsSkinProvider::ReleaseCtrlAdapter() {
    if (!ctrlAdapter_) return;
    ctrlAdapter_->WndProc(MakeSkinCommand(scSkinRemoved, skinData_->GetSkinManager()));
    ctrlAdapter_.reset();
}

void TsSkinProvider::TakePendingIndexes() {
    if (!indexesPending_) return;
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!manager || !manager->SkinData().SkinActive) return;
    indexesPending_ = false;
    skinData_->UpdateIndexes();
    skinData_->BackgroundDirty = true;
    // The form (and the controls that take its colour) leave clBtnFace for the skin's colour.
    if (useGlobalColor_) ApplyGlobalColor();
    HookMenus(true);
    UpdateBorderForm(true);
    UpdateMDIArea(true);
    UpdateFormScrollBars();
}

// The manager sends the new skin before it marks it active: the form takes its sections and
// leaves the caption buttons to the provider now, and is painted when the manager repaints.
void TsSkinProvider::ApplyLoadedSkin() {
    if (passive_ || (form_->ComponentState() & csDestroying)) return;
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!manager || !manager->Active()) return;
    if (!IsValidSectionIndex(manager->Tables(), GetSectionIndex(manager, skinData_->SkinSection()))) return;
    // The skin data takes its indexes once the manager marks the skin active.
    indexesPending_ = true;
    regionChanged_ = true;
    StopButtonAnimations();
    UpdateSysMenuStyle(true);
    UpdateButtonImages();
    hotCode_ = -1;
    skinData_->BackgroundDirty = true;
    TakePendingIndexes();
    RedrawFrameNow();
    InvalidateClient();
}

void TsSkinProvider::UpdateSysMenuStyle(bool on) {
    if (!form_->HandleAllocated()) return;
    HWND window = form_->Handle();
    DWORD style = ProviderStyleOf(window);
    if (on && ((style & WS_SYSMENU) || systemMenuRemoved_)) {
        DWORD wanted = drawNonClientArea_ ? (style & ~WS_SYSMENU) : (style | WS_SYSMENU);
        if (wanted != style) SetWindowLongPtr(window, GWL_STYLE, static_cast<LONG_PTR>(wanted));
        systemMenuRemoved_ = true;
    } else if (!on && systemMenuRemoved_) {
        SetWindowLongPtr(window, GWL_STYLE, static_cast<LONG_PTR>(style | WS_SYSMENU));
        // The window system draws the small icon again from the one it is given.
        const LRESULT icon = SendMessage(window, WM_GETICON, ICON_SMALL, 0);
        SendMessage(window, WM_SETICON, ICON_SMALL, icon);
        systemMenuRemoved_ = false;
    }
}

void TsSkinProvider::SetDrawNonClientArea(bool value) {
    if (drawNonClientArea_ == value) return;
    drawNonClientArea_ = value;
    if (passive_ || !form_->HandleAllocated() || (form_->ComponentState() & csDestroying)) return;
    if (value) {
        UpdateSysMenuStyle(true);
        if (!form_->Showing() || !IsSkinnedNow()) return;
        skinData_->BackgroundDirty = true;
        regionChanged_ = true;
        HookMenus(true);
        UpdateBorderForm(true);
        RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_INVALIDATE);
        UpdateFormScrollBars();
        return;
    }
    // From now on every message passes the provider by: a press, a drag or a fading button the
    // skin began would never see its end.
    CancelPress();
    EndBorderDrag(false);
    StopButtonAnimations();
    HideCaptionCover();
    hotCode_ = -1;
    UpdateBorderForm(false);
    // The menu line goes back to the window system; the popups keep the skin.
    HookMenus(true);
    ReleaseScrollWnd();
    UpdateSysMenuStyle(false);
    if (form_->Showing()) DropRegion();
    RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TsSkinProvider::RedrawFrameNow() {
    // A running animation shows its own pictures; a hidden form shows nothing to redraw.
    if (anim_.InAnimation || !form_->HandleAllocated() || !IsWindowVisible(form_->Handle())) return;
    // A maximized child's title lies in its parent's frame.
    if (form_->FormStyle() == fsMDIChild && form_->WindowState() == wsMaximized) {
        if (TsSkinProvider* parent = MDIParentProvider()) {
            parent->skinData_->BackgroundDirty = true;
            parent->RepaintButtons();
        }
    }
    RepaintButtons();
}

// ---- Frame measures of the form

bool TsSkinProvider::HasBorder() const {
    if (form_->BorderStyle() != bsNone || form_->FormStyle() == fsMDIChild) return true;
    return form_->HandleAllocated() && (ProviderStyleOf(form_->Handle()) & WS_CHILD);
}

int TsSkinProvider::CaptionHeight(bool ext) const {
    if (!form_->HandleAllocated()) return 0;
    bool minimized = form_->WindowState() == wsMinimized;
    if (!minimized && (!HasBorder() || (ProviderStyleOf(form_->Handle()) & WS_CAPTION) != WS_CAPTION)) return 0;
    int extended = ext && borderForm_ ? borderForm_->ExtTitleHeight() : 0;
    if (HasMaximizedTitle()) return std::max(extended, GetSysCaptionHeight(*form_) + 4);
    return extended != 0 ? extended : GetSysCaptionHeight(*form_);
}

bool TsSkinProvider::HasMaximizedTitle() const {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!borderForm_ || !manager || form_->WindowState() != wsMaximized) return false;
    const TsSkinData& skin = manager->SkinData();
    int maximizedTitle = skin.MaxHeight != 0 ? skin.MaxHeight : skin.TitleHeight;
    return maximizedTitle < GetSysCaptionHeight(*form_) + 4;
}

// A caption higher than the system caption + 4 is shown lower by the difference: the form
// reaches less far up.
// In extended draw mode 1 the skin's title is also higher than its maximized title by a part
// that is left above the screen, with the buttons' top margin.
int TsSkinProvider::MaximizedTitleOffset() const {
    int excess = CaptionHeight(true) - GetSysCaptionHeight(*form_) - 4;
    int offset = excess > 0 ? -excess : 0;
    if (ExtendedDrawMode()) {
        const TsSkinData& skin = skinData_->GetSkinManager()->SkinData();
        int maximizedTitle = skin.MaxHeight != 0 ? skin.MaxHeight : skin.TitleHeight;
        offset += std::max(0, skin.TitleHeight - maximizedTitle) + skin.BITop;
    }
    return offset;
}

bool TsSkinProvider::ExtendedDrawMode() const {
    return borderForm_ && skinData_->GetSkinManager() && borderForm_->ExtendedDrawMode();
}

int TsSkinProvider::ExtendedTitleShift() const {
    TsSkinManager* manager = skinData_->GetSkinManager();
    return borderForm_ && manager ? manager->SkinData().CenterOffset : 0;
}

int TsSkinProvider::MaximizedTitleShift(int extra) const {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!borderForm_ || !manager || form_->WindowState() != wsMaximized) return 0;
    const TsSkinData& skin = manager->SkinData();
    return skin.TitleHeight != skin.MaxHeight ? (skin.TitleHeight - skin.MaxHeight) / 2 + extra : 0;
}

// With a border window the client area lies where the window lies in the larger frame image.
int TsSkinProvider::ClientOffsetX() const {
    if (!form_->HandleAllocated()) return 0;
    RECT client{};
    GetClientRect(form_->Handle(), &client);
    int frame = (form_->Width() - client.right - SkinnedScrollBarSize().cx) / 2;
    return borderForm_ ? WindowOriginInImage().x + frame : frame;
}

int TsSkinProvider::ClientOffsetY() const {
    if (!form_->HandleAllocated()) return 0;
    if (borderForm_) {
        RECT window{};
        GetWindowRect(form_->Handle(), &window);
        POINT origin{0, 0};
        ClientToScreen(form_->Handle(), &origin);
        return WindowOriginInImage().y + origin.y - window.top;
    }
    RECT client{};
    GetClientRect(form_->Handle(), &client);
    // The margin of BorderWidth lies around the client area on both sides, as the frame does.
    int frame = (ProviderStyleOf(form_->Handle()) & WS_BORDER) ? GetFrameWidth(form_->Handle()) + form_->BorderWidth() : 0;
    return form_->Height() - client.bottom - frame - SkinnedScrollBarSize().cy;
}

// ---- Title icon

void TsSkinProvider::SetShowAppIcon(bool value) {
    if (showAppIcon_ == value) return;
    showAppIcon_ = value;
    skinData_->BackgroundDirty = true;
    if (form_->HandleAllocated() && form_->Visible()) SendMessage(form_->Handle(), WM_NCPAINT, 1, 0);
}

bool TsSkinProvider::ShowsIcon() const {
    bool style = form_->BorderStyle() == bsSingle || form_->BorderStyle() == bsSizeable;
    return style && showAppIcon_ && (form_->BorderIcons() & biSystemMenu);
}

int TsSkinProvider::IconWidth() const {
    if (!ShowsIcon()) return 0;
    return titleIcon_.Width != 0 ? titleIcon_.Width : IconSizeForCaption(CaptionHeight(true));
}

int TsSkinProvider::IconHeight() const {
    if (!ShowsIcon()) return 0;
    return titleIcon_.Height != 0 ? titleIcon_.Height : IconSizeForCaption(CaptionHeight(true));
}

RECT TsSkinProvider::IconRect() const {
    if (!form_->HandleAllocated()) return RECT{};
    TsSkinManager* manager = skinData_->GetSkinManager();
    int frame = GetFrameWidth(form_->Handle());
    int extFrame = borderForm_ ? borderForm_->FrameWidth(true) : frame;
    int inner = borderForm_ ? 0 : frame;
    RECT shadow = ShadowSize();
    RECT rect{};
    rect.left = extFrame + (manager ? manager->SkinData().BILeft : 0) + shadow.left;
    rect.right = rect.left + IconWidth();
    rect.top = frame / 2 + shadow.top - 1;
    rect.top += (inner + CaptionHeight(true) + shadow.top - rect.top - IconHeight()) / 2;
    rect.top += ExtendedTitleShift() + MaximizedTitleShift(-2);
    rect.bottom = rect.top + IconHeight();
    return rect;
}

// ---- What the system menu allows

bool TsSkinProvider::VisibleClose() const {
    return const_cast<TsSkinProvider*>(this)->SystemMenu().VisibleClose();
}
bool TsSkinProvider::VisibleMax() const {
    return const_cast<TsSkinProvider*>(this)->SystemMenu().VisibleMax();
}
bool TsSkinProvider::VisibleMin() const {
    return const_cast<TsSkinProvider*>(this)->SystemMenu().VisibleMin();
}
bool TsSkinProvider::EnabledMax() const {
    return const_cast<TsSkinProvider*>(this)->SystemMenu().EnabledMax();
}
bool TsSkinProvider::EnabledMin() const {
    return const_cast<TsSkinProvider*>(this)->SystemMenu().EnabledMin();
}
bool TsSkinProvider::EnabledRestore() const {
    return const_cast<TsSkinProvider*>(this)->SystemMenu().EnabledRestore();
}

// ---- Layout of the title buttons

bool TsSkinProvider::MinimizeButtonRestores() const {
    return form_->FormStyle() == fsMDIChild && form_->WindowState() == wsMinimized &&
           (Application == nullptr || Application->MainForm() != form_);
}

bool TsSkinProvider::HasBigButtons() const {
    return form_->BorderStyle() == bsSingle || form_->BorderStyle() == bsSizeable;
}

void TsSkinProvider::UpdateButtonImages() {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!manager || manager->ConstData().GlobalInfo < 0) return;
    int global = manager->ConstData().GlobalInfo;
    auto image = [&](const char* name) { return manager->GetMaskIndex(global, "GLOBALINFO", name); };
    buttons_.Min.HitCode = HTMINBUTTON;
    buttons_.Max.HitCode = HTMAXBUTTON;
    buttons_.Close.HitCode = HTCLOSE;
    buttons_.Help.HitCode = HTHELP;
    bool big = HasBigButtons();
    if (big) {
        buttons_.Min.ImageIndex = image("BICONMIN");
        buttons_.Max.ImageIndex = image("BICONMAX");
        bool closeAlone = (!VisibleMax() && !VisibleMin()) || !(form_->BorderIcons() & biSystemMenu);
        buttons_.Close.ImageIndex = closeAlone ? image("BICLOSEALONE") : -1;
        if (!IsValidMaskIndex(manager->Tables(), buttons_.Close.ImageIndex))
            buttons_.Close.ImageIndex = image("BICONCLOSE");
        buttons_.Help.ImageIndex = image("BICONHELP");
    } else {
        buttons_.Close.ImageIndex = image("SICONCLOSE");
        buttons_.Min.ImageIndex = image("SICONMIN");
        buttons_.Max.ImageIndex = image("SICONMAX");
        buttons_.Help.ImageIndex = image("SICONHELP");
        if (!IsValidMaskIndex(manager->Tables(), buttons_.Help.ImageIndex))
            buttons_.Help.ImageIndex = image("BICONHELP");
    }
    buttons_.Min.Aligned = buttons_.Max.Aligned = buttons_.Close.Aligned = big;
    buttons_.Help.Aligned = false;
    if (!IsValidMaskIndex(manager->Tables(), buttons_.Close.ImageIndex)) {
        buttons_.Close.ImageIndex = image("BICONCLOSE");
        buttons_.Min.ImageIndex = image("BICONMIN");
        buttons_.Max.ImageIndex = image("BICONMAX");
        buttons_.Help.ImageIndex = image("BICONHELP");
        buttons_.Min.Aligned = buttons_.Max.Aligned = buttons_.Close.Aligned = buttons_.Help.Aligned = true;
    }
    // A maximized form's maximize button restores, and so does a minimized MDI child's minimize
    // button: each shows the restore glyph.
    int restore = image("BICONNORM");
    if (!IsValidMaskIndex(manager->Tables(), restore))
        restore = manager->GetMaskIndex(skinData_->SectionIndex, skinData_->SkinSection(), "BICONNORM");
    if (IsValidMaskIndex(manager->Tables(), restore)) {
        if (form_->WindowState() == wsMaximized) buttons_.Max.ImageIndex = restore;
        if (MinimizeButtonRestores()) buttons_.Min.ImageIndex = restore;
    }
    int userImage = image("TITLEBUTTON");
    for (int i = 0; i < titleButtons_.Count(); ++i) {
        TsTitleButton& user = titleButtons_.Items(i);
        user.Button.ImageIndex = user.UseSkinData ? userImage : -1;
    }
}

int TsSkinProvider::ButtonWidth(const TsTitleButtonRecord& button) const {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!manager || !IsValidMaskIndex(manager->Tables(), button.ImageIndex)) return kProviderDefaultButtonSize;
    return MaskFrameWidth(manager->Tables().Masks[static_cast<size_t>(button.ImageIndex)]);
}

// A user button is as wide as its skin image, but never narrower than its glyph.
int TsSkinProvider::UserButtonWidth(const TsTitleButton& button) const {
    TsSkinManager* manager = skinData_->GetSkinManager();
    int image = kProviderDefaultButtonSize;
    if (manager && IsValidMaskIndex(manager->Tables(), button.Button.ImageIndex))
        image = MaskFrameWidth(manager->Tables().Masks[static_cast<size_t>(button.Button.ImageIndex)]);
    return std::max(button.Glyph().Width() + 2, image);
}

int TsSkinProvider::ButtonHeight() const {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!manager || !IsValidMaskIndex(manager->Tables(), buttons_.Close.ImageIndex)) return kProviderDefaultButtonSize;
    return MaskStateHeight(manager->Tables().Masks[static_cast<size_t>(buttons_.Close.ImageIndex)]);
}

void TsSkinProvider::PlaceButton(TsTitleButtonRecord& button, int& right, int width) {
    TsSkinManager* manager = skinData_->GetSkinManager();
    const TsSkinData& skin = manager->SkinData();
    bool maximized = form_->WindowState() == wsMaximized;
    int height = ButtonHeight();
    int inner = borderForm_ ? 0 : GetFrameWidth(form_->Handle());
    int shadowTop = ShadowSize().top;
    int top;
    if (!button.Aligned || skin.BIVerticalAlign != 1) {
        top = (inner + CaptionHeight(true) - height) / 2 + shadowTop + ExtendedTitleShift();
        if (borderForm_ && maximized) {
            // Centred, as the icon and caption are, in what shows of the maximized title.
            top += GetFrameWidth(form_->Handle()) / 2 - 2;
            if (skin.TitleHeight != skin.MaxHeight) top += (skin.TitleHeight - skin.MaxHeight - skin.CenterOffset) / 2 - 2;
        }
        if (HasBigButtons() && height < 16) top += 2;
    } else if (borderForm_ && maximized) {
        // Aligned with the title where the maximized form shows it.
        top = GetFrameWidth(form_->Handle()) + MaximizedTitleOffset() + borderForm_->OwnerTopInImage();
        if (!IsCompositionEnabled()) --top;
    } else if (borderForm_) {
        top = shadowTop + skin.BITop;
    } else {
        top = maximized ? 3 : 0;
    }
    button.Rect = RECT{right - width, top, right, top + height};
    right = button.Rect.left - (HasBigButtons() ? skin.BISpace : 0);
}

void TsSkinProvider::LayOutTitleButtons() {
    for (auto* button : {&buttons_.Close, &buttons_.Max, &buttons_.Min, &buttons_.Help}) button->Rect = RECT{};
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!manager || !form_->HandleAllocated() || !HasBorder()) return;
    UpdateButtonImages();
    const TsSkinTables& tables = manager->Tables();
    int frame = borderForm_ ? borderForm_->FrameWidth(true) : GetFrameWidth(form_->Handle());
    int right = FrameImageSize().cx - manager->SkinData().BIRight - frame - ShadowSize().right;
    if (systemMenuRemoved_) {
        auto place = [&](TsTitleButtonRecord& button) {
            if (IsValidMaskIndex(tables, button.ImageIndex)) PlaceButton(button, right, ButtonWidth(button));
        };
        place(buttons_.Close);
        if (VisibleMax()) place(buttons_.Max);
        if (VisibleMin()) place(buttons_.Min);
        if (form_->BorderIcons() & biHelp) {
            right -= 6;
            place(buttons_.Help);
        }
    }
    right -= 8;
    for (int i = 0; i < titleButtons_.Count(); ++i) {
        TsTitleButton& user = titleButtons_.Items(i);
        user.Button.HitCode = kUserTitleButtonHitBase + i;
        if (!user.Visible()) {
            user.Button.Rect = RECT{};
            continue;
        }
        PlaceButton(user.Button, right, UserButtonWidth(user));
    }
}

const TsTitleButtonRecord& TsSkinProvider::CaptionButton(int hitCode) const {
    switch (hitCode) {
        case HTMINBUTTON: return buttons_.Min;
        case HTMAXBUTTON: return buttons_.Max;
        case HTHELP: return buttons_.Help;
        default: return buttons_.Close;
    }
}

TsTitleButtonRecord* TsSkinProvider::ButtonByCode(int code) {
    switch (code) {
        case HTMINBUTTON: return &buttons_.Min;
        case HTMAXBUTTON: return &buttons_.Max;
        case HTCLOSE: return &buttons_.Close;
        case HTHELP: return &buttons_.Help;
        case kMDIChildCloseHit: return &mdiButtons_.Close;
        case kMDIChildRestoreHit: return &mdiButtons_.Restore;
        case kMDIChildMinimizeHit: return &mdiButtons_.Min;
        default: break;
    }
    int index = code - kUserTitleButtonHitBase;
    if (index >= 0 && index < titleButtons_.Count()) return &titleButtons_.Items(index).Button;
    return nullptr;
}

// ---- Hit-testing

// The window's corner, less where the window lies in the frame image (the shadow's and the
// extended border's reach with a border window). An MDI child's window rectangle is on the
// screen as well, so it needs no reckoning from its client area.
POINT TsSkinProvider::FormScreenOrigin() const {
    RECT window{};
    GetWindowRect(form_->Handle(), &window);
    POINT origin = WindowOriginInImage();
    return POINT{window.left - origin.x, window.top - origin.y};
}

POINT TsSkinProvider::ScreenToFrame(POINT screen) const {
    POINT origin = FormScreenOrigin();
    return POINT{screen.x - origin.x, screen.y - origin.y};
}

// The caption buttons in the order the title holds them, each counted once: the same list
// gives a point its position and a position its button.
std::vector<TsSkinProvider::CaptionButtonKind> TsSkinProvider::CaptionButtonsInOrder() const {
    std::vector<CaptionButtonKind> order;
    if (!systemMenuRemoved_) return order;
    order.push_back(CaptionButtonKind::Close);
    if (VisibleMax()) order.push_back(CaptionButtonKind::Max);
    if (VisibleMin() || form_->WindowState() == wsMinimized) order.push_back(CaptionButtonKind::Min);
    if (form_->BorderIcons() & biHelp) order.push_back(CaptionButtonKind::Help);
    return order;
}

const TsTitleButtonRecord& TsSkinProvider::ButtonRecordOf(CaptionButtonKind kind) const {
    switch (kind) {
        case CaptionButtonKind::Close: return buttons_.Close;
        case CaptionButtonKind::Max: return buttons_.Max;
        case CaptionButtonKind::Min: return buttons_.Min;
        case CaptionButtonKind::Help: break;
    }
    return buttons_.Help;
}

// The 1-based position of the button under the point: the caption buttons in their order,
// then the visible user buttons; 0 for none.
int TsSkinProvider::ButtonAtPosition(POINT frame) const {
    int position = 0;
    for (CaptionButtonKind kind : CaptionButtonsInOrder()) {
        ++position;
        if (PtInRect(ButtonRecordOf(kind).Rect, frame)) return position;
    }
    for (int i = 0; i < titleButtons_.Count(); ++i) {
        ++position;
        const TsTitleButton& user = titleButtons_.Items(i);
        if (user.Visible() && PtInRect(user.Button.Rect, frame)) return position;
    }
    return 0;
}

int TsSkinProvider::CodeForPosition(int position) const {
    if (position <= 0) return HTCLIENT;
    const std::vector<CaptionButtonKind> order = CaptionButtonsInOrder();
    const int captionPositions = static_cast<int>(order.size());
    if (position > captionPositions) {
        int index = position - captionPositions - 1;
        if (index < titleButtons_.Count() && titleButtons_.Items(index).Enabled) return kUserTitleButtonHitBase + index;
        return HTCLIENT;
    }
    const bool minimized = form_->WindowState() == wsMinimized;
    switch (order[static_cast<size_t>(position - 1)]) {
        // A form whose system menu has no Close cannot be closed from its title.
        case CaptionButtonKind::Close: return VisibleClose() ? HTCLOSE : HTNOWHERE;
        case CaptionButtonKind::Max:
            return EnabledMax() || (EnabledRestore() && !minimized) ? HTMAXBUTTON : HTCAPTION;
        case CaptionButtonKind::Min: return minimized || EnabledMin() ? HTMINBUTTON : HTCAPTION;
        case CaptionButtonKind::Help: return HTHELP;
    }
    return HTCLIENT;
}

int TsSkinProvider::ButtonCodeAt(POINT frame) {
    if (int mdi = MDIButtonAt(frame)) return mdi;
    LayOutTitleButtons();
    int code = CodeForPosition(ButtonAtPosition(frame));
    return ProviderIsButtonCode(code) ? code : 0;
}

int TsSkinProvider::HitTest(POINT screen) {
    if (!form_->HandleAllocated()) return HTNOWHERE;
    POINT frame = ScreenToFrame(screen);
    if (int mdi = MDIButtonAt(frame)) return mdi;
    LayOutTitleButtons();
    // A disabled user button answers as the client: it is not the caption to drag by.
    const int position = ButtonAtPosition(frame);
    const int code = CodeForPosition(position);
    if (code != HTCLIENT || position > 0) return code;

    HWND window = form_->Handle();
    int width = form_->Width();
    int height = form_->Height();
    if (form_->WindowState() != wsMaximized && HasThickFrame(window)) {
        int border = GetFrameWidth(window);
        int sizing = 0;
        if (frame.y > height - border)
            sizing = HTBOTTOM;
        else if (frame.y < border)
            sizing = HTTOP;
        if (frame.x < border)
            sizing = sizing == HTBOTTOM ? HTBOTTOMLEFT : sizing == HTTOP ? HTTOPLEFT : HTLEFT;
        else if (frame.x > width - border)
            sizing = sizing == HTBOTTOM ? HTBOTTOMRIGHT : sizing == HTTOP ? HTTOPRIGHT : HTRIGHT;
        if (sizing != 0) return sizing;
    }
    int titleBottom = GetSysCaptionHeight(*form_) + GetFrameWidth(window);
    if (CaptionHeight() > 0 && frame.y >= 0 && frame.y < titleBottom)
        return ShowsIcon() && PtInRect(IconRect(), frame) ? HTSYSMENU : HTCAPTION;
    if (GripAt(frame)) return HTBOTTOMRIGHT;
    return HTCLIENT;
}

// ---- Mouse on the title buttons

bool TsSkinProvider::HandleMouse(TMessage& message, const TWndMethod& inherited) {
    switch (message.Msg) {
        case WM_NCMOUSEMOVE: {
            int code = ButtonCodeAt(ScreenToFrame(PointFromLParam(message.LParam)));
            if (pressedCode_ != 0) ShowPressWhileOver(code);
            SetHotButton(code);
            if (code != 0) return true;
            inherited(message);
            return true;
        }
        case WM_NCLBUTTONDOWN: {
            int code = static_cast<int>(message.WParam);
            if (!ProviderIsButtonCode(code)) {
                SetHotButton(0);
                return false;
            }
            // A dimmed button of the active MDI child takes no press.
            if (ProviderIsMDIButtonCode(code) && !MDIChildAllows(code)) return true;
            PressButton(code);
            if (code >= kUserTitleButtonHitBase && pressedCode_ == code) {
                POINT frame = ScreenToFrame(PointFromLParam(message.LParam));
                titleButtons_.Items(code - kUserTitleButtonHitBase).DoMouseDown(mbLeft, 0, frame.x, frame.y);
            }
            return true;
        }
        case WM_NCLBUTTONUP:
        case WM_LBUTTONUP: {
            if (pressedCode_ == 0) return false;
            POINT screen = PointFromLParam(message.LParam);
            if (message.Msg == WM_LBUTTONUP) screen = form_->ClientToScreen(screen);
            ReleaseButton(pressedCode_, screen);
            return true;
        }
        case WM_NCLBUTTONDBLCLK:
            if (message.WParam == static_cast<WPARAM>(HTSYSMENU)) {
                // A double click on the title icon closes the form, which may free it and this
                // provider: nothing may follow.
                message.Result = 0;
                form_->Close();
                return true;
            }
            if (message.WParam != static_cast<WPARAM>(HTCAPTION)) return false;
            DoubleClickCaption();
            message.Result = 0;
            return true;
        case WM_CAPTURECHANGED:
            if (!releasing_) CancelPress();
            return false;
        case WM_CANCELMODE: CancelPress(); return false;
        case WM_MOUSEMOVE:
            // The mouse is on the form's own face: no title button and no control is hot. A held
            // button has the mouse captured: its moves come here wherever the pointer is.
            if (pressedCode_ == 0)
                SetHotButton(0);
            else
                ShowPressWhileOver(ButtonCodeAt(ScreenToFrame(form_->ClientToScreen(PointFromLParam(message.LParam)))));
            inherited(message);
            if (TsSkinManager* manager = TsSkinManager::DefaultManager(); manager && !(ComponentState() & csDesigning))
                manager->SetActiveControl(nullptr);
            return true;
        case WM_MOUSELEAVE:
            // The mouse went away: no title button is hot any more.
            if (pressedCode_ == 0) SetHotButton(0);
            return false;
        default: return false;
    }
}

void TsSkinProvider::ForgetTitleButton(const TsTitleButton& button) {
    for (int i = 0; i < titleButtons_.Count(); ++i) {
        if (&titleButtons_.Items(i) != &button) continue;
        const int code = kUserTitleButtonHitBase + i;
        if (hotCode_ == code) {
            HideTitleButtonHint();
            hotCode_ = -1;
        }
        if (pressedCode_ == code) pressedCode_ = 0;
    }
}

void TsSkinProvider::SetHotButton(int code) {
    if (code == hotCode_ || (code == 0 && hotCode_ == -1)) return;
    int oldCode = hotCode_;
    bool oldChanged = false;
    if (TsTitleButtonRecord* old = ButtonByCode(oldCode); old && old->State != 2) {
        oldChanged = old->State != 0;
        old->State = 0;
    }
    if (oldCode >= kUserTitleButtonHitBase) HideTitleButtonHint();
    hotCode_ = code;
    bool newChanged = false;
    if (pressedCode_ == 0)
        if (TsTitleButtonRecord* hot = ButtonByCode(code)) {
            newChanged = hot->State != 1;
            hot->State = 1;
            if (code >= kUserTitleButtonHitBase)
                ShowTitleButtonHint(titleButtons_.Items(code - kUserTitleButtonHitBase));
        }
    // The MDI child's buttons in the menu line are always painted directly.
    if (!AnimatesButtons() || ProviderIsMDIButtonCode(code) || ProviderIsMDIButtonCode(oldCode)) {
        RepaintButtons();
        return;
    }
    if (oldChanged) RepaintButton(oldCode);
    if (newChanged) RepaintButton(code);
}

void TsSkinProvider::RepaintButtons() {
    if (!form_->HandleAllocated() || !drawNonClientArea_ || !IsSkinnedNow()) return;
    skinData_->BackgroundDirty = true;
    PaintFrameToWindow();
}

void TsSkinProvider::PressButton(int code) {
    bool maximized = form_->WindowState() == wsMaximized;
    if (code == HTMAXBUTTON && !(EnabledMax() || (maximized && EnabledRestore()))) {
        hotCode_ = 0;
        return;
    }
    int oldCode = hotCode_;
    TsTitleButtonRecord* old = ButtonByCode(oldCode);
    if (old && oldCode != code) old->State = 0;
    hotCode_ = code;
    TsTitleButtonRecord* button = ButtonByCode(code);
    if (!button) return;
    button->State = 2;
    pressedCode_ = code;
    SetCapture(form_->Handle());
    if (!AnimatesButtons() || borderForm_ || ProviderIsMDIButtonCode(code) || ProviderIsMDIButtonCode(oldCode)) {
        RepaintButtons();
        return;
    }
    if (old && oldCode != code) RepaintButton(oldCode);
    RepaintButton(code);
}

// The held button looks pressed while the pointer is on it (letting go acts only there) and
// normal while it is off.
void TsSkinProvider::ShowPressWhileOver(int codeUnderPointer) {
    TsTitleButtonRecord* button = ButtonByCode(pressedCode_);
    if (!button) return;
    const int state = codeUnderPointer == pressedCode_ ? 2 : 0;
    if (button->State == state) return;
    button->State = state;
    RepaintPressedButton(pressedCode_);
}

void TsSkinProvider::RepaintPressedButton(int code) {
    if (borderForm_ || ProviderIsMDIButtonCode(code))
        RepaintButtons();
    else
        RepaintButton(code);
}

void TsSkinProvider::CancelPress() {
    if (pressedCode_ == 0) return;
    int code = pressedCode_;
    if (TsTitleButtonRecord* button = ButtonByCode(code)) button->State = 0;
    pressedCode_ = 0;
    hotCode_ = 0;
    if (form_->HandleAllocated() && GetCapture() == form_->Handle()) {
        releasing_ = true;
        ReleaseCapture();
        releasing_ = false;
    }
    RepaintPressedButton(code);
}

void TsSkinProvider::ReleaseButton(int code, POINT screen) {
    POINT frame = ScreenToFrame(screen);
    bool overPressed = ButtonCodeAt(frame) == code;
    CancelPress();
    // A user button hears of every release of its press, wherever it happens: its handler
    // may have begun something on the press.
    const bool userButton = code >= kUserTitleButtonHitBase && code - kUserTitleButtonHitBase < titleButtons_.Count();
    if (!overPressed && !userButton) return;
    bool maximized = form_->WindowState() == wsMaximized;
    bool minimized = form_->WindowState() == wsMinimized;
    switch (code) {
        case HTMINBUTTON: SendSysCommand(minimized ? SC_RESTORE : SC_MINIMIZE); return;
        case HTMAXBUTTON: {
            const bool mdiChild = form_->FormStyle() == fsMDIChild;
            // A maximized form is restored, never maximized again.
            if (EnabledMax() || (maximized && EnabledRestore())) SendSysCommand(maximized ? SC_RESTORE : SC_MAXIMIZE);
            // Which child stands in the parent's frame is told by its next activation.
            if (mdiChild) ClearActiveMDIChild();
            return;
        }
        case HTCLOSE: SendSysCommand(SC_CLOSE); return;
        case HTHELP: SendSysCommand(kProviderScContextHelp); return;
        case kMDIChildCloseHit:
        case kMDIChildRestoreHit:
        case kMDIChildMinimizeHit: ClickMDIButton(code); return;
        default: titleButtons_.Items(code - kUserTitleButtonHitBase).DoMouseUp(mbLeft, 0, frame.x, frame.y);
    }
}

// Without WS_SYSMENU Windows would not maximize on a caption double click: the provider does.
void TsSkinProvider::DoubleClickCaption() {
    TWindowState state = form_->WindowState();
    bool canToggle = EnabledMax() || (state != wsNormal && EnabledRestore());
    if (systemMenuRemoved_ && canToggle)
        SendSysCommand(state == wsNormal ? SC_MAXIMIZE : SC_RESTORE);
    else if (state == wsMinimized)
        SendSysCommand(SC_RESTORE);
}

// The command may free the form and this provider with it: nothing may follow it.
void TsSkinProvider::SendSysCommand(UINT command) {
    SendMessage(form_->Handle(), WM_SYSCOMMAND, command, 0);
}

}  // namespace parch
