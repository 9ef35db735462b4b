/*
 * Skins a frame without subclassing it: the adapter is owned by the frame, joins its window
 * procedure chain and keeps skin data with the frame as host, painted with the group box section
 * unless another is set. FrameWndProc passes messages through at design time, answers lifecycle
 * skin commands whether or not the frame is skinned, and sends the rest through SkinnedWndProc
 * while a manager is active and the data skinned. Painting goes through PaintFrame: sections that
 * need the skin use a cached bitmap built by PrepareCache over the parent's backdrop, others
 * PaintFlat with border strips and a flat colour. Skin commands are passed on to the frame's
 * children, and popup menus among its components are hooked.
 */
#include "skin/controls/sFrameAdapter.h"

#include <string>

#include "framework/Application.h"
#include "framework/FormDescription.h"
#include "framework/Menus.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Rects.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowPos.h"
#include "skin/controls/sSpeedButton.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/frames/sSkinMenus.h"

namespace parch {

namespace {

constexpr int kFrameAdapterKind = 226;
constexpr const char* kFrameAdapterSection = "GROUPBOX";
// The section name a new skin data takes from the adapter's class.
constexpr const char* kFrameAdapterClassSection = "TSFRAMEADAPTER";

// The frame's client DC (or the caller's) for the time it lives, given back as it was found.
class TsFrameAdapterDC {
public:
    // A given DC is borrowed and never released; window_ is null then, so only a DC fetched here
    // with GetDC is released.
    TsFrameAdapterDC(HWND window, HDC given) : window_(given == nullptr ? window : nullptr) {
        dc_ = given != nullptr ? given : GetDC(window);
        if (dc_ != nullptr) saved_ = SaveDC(dc_);
    }
    ~TsFrameAdapterDC() {
        // The DC's state is restored before release, so clip and viewport changes made through it
        // end with the scope.
        if (dc_ != nullptr) RestoreDC(dc_, saved_);
        if (window_ != nullptr && dc_ != nullptr) ReleaseDC(window_, dc_);
    }
    TsFrameAdapterDC(const TsFrameAdapterDC&) = delete;
    TsFrameAdapterDC& operator=(const TsFrameAdapterDC&) = delete;
    HDC Handle() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
    int saved_ = 0;
};

// BeginPaint and EndPaint around a paint message, on every path.
class TsFramePaintScope {
public:
    explicit TsFramePaintScope(HWND window) : window_(window) { BeginPaint(window_, &ps_); }
    ~TsFramePaintScope() { EndPaint(window_, &ps_); }
    TsFramePaintScope(const TsFramePaintScope&) = delete;
    TsFramePaintScope& operator=(const TsFramePaintScope&) = delete;

private:
    HWND window_;
    PAINTSTRUCT ps_{};
};

bool FrameIsGoing(const TComponent& component) {
    return (component.ComponentState() & csDestroying) != 0;
}

}  // namespace

TsFrameAdapter::TsFrameAdapter(TComponent* owner) : TComponent(owner) {
    frame_ = dynamic_cast<TCustomFrame*>(owner);
    // Only a frame can own the adapter; any other owner throws with the skin's placement text.
    if (frame_ == nullptr) throw EComponentError(SkinText(stFrameAdapterPlacement));
    skinData_ = std::make_unique<TsCommonData>(frame_, true);
    // An empty, UNKNOWN or class-named section falls back to the group box section; any other name
    // set on the data is kept.
    if (skinData_->SkinSection().empty() || skinData_->SkinSection() == "UNKNOWN" ||
        skinData_->SkinSection() == kFrameAdapterClassSection)
        skinData_->SetSkinSection(kFrameAdapterSection);
    skinData_->ControlKind = kFrameAdapterKind;
    skinData_->HostControl = frame_;
    // The lambda sees every frame message, with the frame's own handling passed in as inherited;
    // link_ holds the membership until Leave.
    link_ = frame_->WindowProcChain().Join(
        [this](TMessage& message, const TWndMethod& inherited) { FrameWndProc(message, inherited); });
    AfterConstruction();
}

TsFrameAdapter::~TsFrameAdapter() {
    if (FrameIsGoing(*this)) {
        // The frame is being torn down around its components: its window and chain are gone
        // already, so nothing of it is touched.
        link_ = TWindowProcChain::Link{};
        // The skin data no longer points at the frame, so its teardown below reaches nothing of
        // it.
        skinData_->HostControl = nullptr;
        skinData_->HostObject = nullptr;
    } else {
        link_.Leave();
    }
    // The scroll adapter goes before the skin data it was made with.
    RemoveScrollWnd(scrollAdapter_);
    skinData_.reset();
}

void TsFrameAdapter::AfterConstruction() {
    // Indexes are read now when the frame has no window yet or answers that it is skinned; Loaded
    // reads them again after loading.
    if (!frame_->HandleAllocated() || SendSkinQuery(frame_, scIsSkinned) != 0) skinData_->UpdateIndexes();
}

const TPropertyTable& TsFrameAdapter::PublishedProperties() const {
    // One published property, SkinData, read through the adapter's accessor.
    static const TPropertyTable table = {
        {"SkinData", TTypeKind::tkClass, {}, {}, [](const TObject& object) -> TPersistent* {
             return &static_cast<const TsFrameAdapter&>(object).SkinData();
         }}};
    return table;
}

bool TsFrameAdapter::ThirdPartyRule() const {
    TsSkinManager* manager = skinData_->GetSkinManager();
    // True when the manager's SkinningRules has the srThirdParty bit; no manager gives false.
    return manager != nullptr && (manager->SkinningRules & (1u << static_cast<unsigned>(srThirdParty))) != 0;
}

bool TsFrameAdapter::FrameSkinned() const {
    TsSkinManager* manager = skinData_->GetSkinManager();
    // Skinned only while neither adapter nor frame is being destroyed and an active manager skins
    // the data.
    return !FrameIsGoing(*this) && !FrameIsGoing(*frame_) && manager != nullptr && manager->Active() &&
           skinData_->IsSkinned();
}

void TsFrameAdapter::Loaded() {
    TComponent::Loaded();
    TsSkinManager* manager = skinData_->GetSkinManager();
    // Needs a manager and a frame that answers it is skinned.
    if (manager == nullptr || SendSkinQuery(frame_, scIsSkinned) == 0) return;
    skinData_->UpdateIndexes();
    // At design time or with an inactive manager only the indexes are updated.
    if (!manager->Active() || (ComponentState() & csDesigning) != 0) return;
    HookPopupMenus();
    // Third-party controls on the frame get adapters only when the manager's rules ask for it.
    if (skinData_->IsSkinned() && ThirdPartyRule()) RequestControlAdapter(frame_);
}

void TsFrameAdapter::HookPopupMenus() {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (manager == nullptr || !manager->SkinnedPopups()) return;
    // Only components owned by the frame are checked, and only popup menus are hooked.
    for (int i = 0; i < frame_->ComponentCount(); ++i)
        if (auto* menu = dynamic_cast<TPopupMenu*>(frame_->Components(i)))
            SkinableMenusOf(*manager).HookPopupMenu(menu, true);
}

void TsFrameAdapter::RedrawEverything() {
    if (frame_->HandleAllocated())
        RedrawWindow(frame_->Handle(), nullptr, nullptr,
                     RDW_FRAME | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TsFrameAdapter::FrameWndProc(TMessage& message, const TWndMethod& inherited) {
    // At design time the adapter only passes the message on.
    if ((ComponentState() & csDesigning) != 0) {
        inherited(message);
        return;
    }
    if (LifecycleCommand(message)) return;
    if (!FrameSkinned()) {
        // An unskinned frame becoming visible or shown while its manager is active re-reads its
        // indexes and sends its children the skin-loaded command with that manager before handling
        // the change.
        if ((message.Msg == CM_VISIBLECHANGED || message.Msg == CM_SHOWINGCHANGED) && frame_->HandleAllocated() &&
            !FrameIsGoing(*frame_)) {
            TsSkinManager* manager = skinData_->GetSkinManager();
            if (manager != nullptr && manager->Active()) {
                skinData_->UpdateIndexes();
                TMessage loaded{SkinCommandMessage, SkinCommandWParam(scSkinLoaded), reinterpret_cast<LPARAM>(manager),
                                0};
                BroadcastToControls(*frame_, loaded);
            }
        }
        inherited(message);
        return;
    }
    SkinnedWndProc(message, inherited);
}

// Commands answered alike whether the frame is skinned or not; true when done.
bool TsFrameAdapter::LifecycleCommand(TMessage& message) {
    if (message.Msg != SkinCommandMessage) return false;
    TsCommonData& data = *skinData_;
    // Load, removal and refresh are acted on only when LParam names this data's manager.
    bool own = reinterpret_cast<TsSkinManager*>(message.LParam) == data.GetSkinManager();
    auto broadcast = [&] {
        // Children get a copy, so their answers never change this message's Result or LParam.
        TMessage copy = message;
        BroadcastToControls(*frame_, copy);
    };
    switch (SkinCommandOf(message.WParam)) {
        case scSkinLoaded:
            if (!own) return false;
            // On load the children are told before the frame's own data handles it.
            broadcast();
            SharedControlMessageHandler(message, &data);
            HookPopupMenus();
            return true;
        case scSkinRemoved:
            if (!own) return false;
            // On removal the scroll adapter goes first, and the children are told after the
            // frame's own data.
            RemoveScrollWnd(scrollAdapter_);
            SharedControlMessageHandler(message, &data);
            broadcast();
            if (frame_->HandleAllocated() && !FrameIsGoing(*frame_)) {
                // SWP_FRAMECHANGED makes the frame recompute its non-client area, then the frame
                // and all children are redrawn.
                SetWindowPos(frame_->Handle(), nullptr, 0, 0, 0, 0,
                             SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                RedrawEverything();
            }
            return true;
        case scRefreshFromSkin:
            if (!own) return false;
            SharedControlMessageHandler(message, &data);
            // Indexes are re-read after the shared refresh; children and scroll bars follow only
            // while a manager remains.
            data.UpdateIndexes();
            if (data.GetSkinManager() != nullptr) {
                broadcast();
                RedrawEverything();
                RefreshScrollWnd(data, scrollAdapter_);
            }
            return true;
        case scIsSkinned: message.Result = 1; return true;
        case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return true;
        // Children are told of the fade frame, but false lets the frame handle the command as
        // well.
        case scNextFadeFrame: broadcast(); return false;
        case scGetSection:
            // A null info pointer is ignored; the command counts as answered either way.
            if (auto* info = reinterpret_cast<TacSectionInfo*>(message.LParam)) info->Index = data.SectionIndex;
            return true;
        case scScrollNotify1:
        case scScrollNotify2: {
            bool starts = SkinCommandOf(message.WParam) == scScrollNotify1;
            // Only a frame that depends on its parent's background stops redrawing when scrolling
            // starts and is redrawn with all children when it ends.
            if (frame_->HandleAllocated() &&
                (SendSkinQuery(frame_, scDependsOnParentBackground) != 0 || data.DependsOnParentBackground())) {
                frame_->Perform(WM_SETREDRAW, starts ? 0 : 1, 0);
                if (!starts)
                    RedrawWindow(frame_->Handle(), nullptr, nullptr,
                                 RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            }
            // Then handled as any other command: by the skin while it is on, else by the frame.
            return false;
        }
        default: return false;
    }
}

void TsFrameAdapter::SkinnedCommand(TMessage& message) {
    TsCommonData& data = *skinData_;
    switch (SkinCommandOf(message.WParam)) {
        case scResumePainting:
            // Redrawn only when painting was suspended or the section needs no skin painting;
            // children are refreshed in every case.
            if (data.PaintSuspended || !data.NeedsSkinPainting()) {
                data.SetUpdating(false);
                if (frame_->HandleAllocated())
                    RedrawWindow(frame_->Handle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
            }
            RefreshChildControls(*frame_);
            return;
        case scSetUpdating: {
            // Updating is on when the low word of WParam is 1, and the unchanged message goes to
            // every child control.
            data.SetUpdating(LOWORD(message.WParam) == 1);
            for (int i = 0; i < frame_->ControlCount(); ++i)
                frame_->Controls(i)->Perform(message.Msg, message.WParam, message.LParam);
            return;
        }
        case scMustPaintingWait:
            // Answers 1 while painting is suspended and the data's flags lack sfPlainBackground,
            // else 0.
            message.Result = data.PaintSuspended && (data.StateFlags & sfPlainBackground) == 0 ? 1 : 0;
            return;
        case scDependsOnParentBackground: {
            const TsGeneralData* section = data.Section();
            // A section with any gradient or image depends on the parent, as does data that says
            // so; no section gives 0.
            bool depends = section != nullptr &&
                           (section->GradientPercent + section->ImagePercent > 0 || data.DependsOnParentBackground());
            message.Result = depends ? 1 : 0;
            // The answer goes in both Result and LParam, for callers reading either.
            message.LParam = message.Result;
            return;
        }
        case scGetBackgroundColor:
            // A face drawn from the skin is no flat colour: children ask for its picture.
            if (data.NeedsSkinPainting()) {
                message.Result = static_cast<LRESULT>(TransparentKey);
                return;
            }
            // Else the section colour mixed per channel with the parent's answer.
            SharedControlMessageHandler(message, &data);
            return;
        default: SharedControlMessageHandler(message, &data); return;
    }
}

void TsFrameAdapter::SkinnedWndProc(TMessage& message, const TWndMethod& inherited) {
    TsCommonData& data = *skinData_;
    switch (message.Msg) {
        case SkinCommandMessage: SkinnedCommand(message); return;
        case WM_MOVE:
        case WM_SIZE:
            // A dirty flag already set stays; a size always dirties the picture, a move only when
            // it depends on the parent's background.
            data.BackgroundDirty = data.BackgroundDirty || message.Msg == WM_SIZE || data.DependsOnParentBackground();
            if (data.BackgroundDirty) {
                TMessage changed{SkinCommandMessage, SkinCommandWParam(scBackgroundChanged, 1), 0, 0};
                // Children are sent scBackgroundChanged with 1 only when the picture is dirty.
                frame_->Broadcast(changed);
            }
            // A size change invalidates the whole frame before its own handling.
            if (message.Msg == WM_SIZE && frame_->HandleAllocated()) InvalidateRect(frame_->Handle(), nullptr, 1);
            inherited(message);
            return;
        case WM_PAINT:
            // A frame with no parent is painted by its own procedure.
            if (frame_->Parent() == nullptr) {
                inherited(message);
                return;
            }
            HandlePaint(reinterpret_cast<HDC>(message.WParam));
            message.Result = 0;
            return;
        case WM_ERASEBKGND:
            // A hidden frame is erased by its own procedure.
            if (!frame_->Visible()) {
                inherited(message);
                return;
            }
            // Result 1 reports the background as erased even when nothing is drawn, so no default
            // erase runs.
            message.Result = 1;
            if (SkinPaintingSuspended()) return;
            if (data.PaintSuspended && data.CheckUpdating()) return;
            data.SetUpdating(data.CheckUpdating());
            // Drawn here only when the section needs no skin painting or the cache is clean; a
            // dirty cache is left for WM_PAINT to rebuild.
            if (!data.PaintSuspended && (!data.NeedsSkinPainting() || !data.BackgroundDirty))
                PaintFrame(reinterpret_cast<HDC>(message.WParam));
            return;
        case WM_NCPAINT:
            data.SetUpdating(data.CheckUpdating());
            // The non-client area is not drawn; only the updating state is refreshed.
            message.Result = 0;
            return;
        case WM_PARENTNOTIFY: {
            WORD event = LOWORD(message.WParam);
            // Only creation and destruction of a child count, and not while the frame loads.
            bool childChange =
                (event == WM_CREATE || event == WM_DESTROY) && (frame_->ComponentState() & csLoading) == 0;
            if (childChange && event == WM_CREATE && ThirdPartyRule()) RequestControlAdapter(frame_);
            inherited(message);
            // After the frame has handled the change, the scroll adapter updates its scroll
            // information.
            if (childChange && scrollAdapter_ && !scrollAdapter_->Destroyed()) scrollAdapter_->UpdateScrollInfo(false);
            return;
        }
        case WM_PRINT: {
            data.SetUpdating(false);
            HDC dc = reinterpret_cast<HDC>(message.WParam);
            // The caller's DC state is saved around the frame's picture and its skinned scroll
            // bars.
            if (dc != nullptr && ControlCanPaint(frame_)) {
                int saved = SaveDC(dc);
                PaintFrame(dc);
                if (scrollAdapter_ && !scrollAdapter_->Destroyed()) scrollAdapter_->PaintScrollBars(dc);
                RestoreDC(dc, saved);
            }
            return;
        }
        case CM_VISIBLECHANGED:
            data.BackgroundDirty = true;
            inherited(message);
            // The refresh command carries the data's manager, so LifecycleCommand takes it as its
            // own.
            if (TsSkinManager* manager = data.GetSkinManager())
                frame_->Perform(SkinCommandMessage, SkinCommandWParam(scRefreshFromSkin),
                                reinterpret_cast<LPARAM>(manager));
            return;
        case CM_MOUSEENTER: {
            inherited(message);
            auto* entered = reinterpret_cast<TControl*>(message.LParam);
            // Skinned speed buttons other than the one entered that still have MouseInside set are
            // sent CM_MOUSELEAVE.
            for (int i = 0; i < frame_->ControlCount(); ++i) {
                auto* button = dynamic_cast<TsSpeedButton*>(frame_->Controls(i));
                if (button != nullptr && button != entered && button->SkinData().MouseInside)
                    button->Perform(CM_MOUSELEAVE, 0, 0);
            }
            // The frame becomes the default manager's active control once it has a window.
            if (TsSkinManager* manager = TsSkinManager::DefaultManager();
                manager != nullptr && frame_->HandleAllocated())
                manager->SetActiveControl(frame_);
            return;
        }
        case CM_SHOWINGCHANGED:
            inherited(message);
            // Scroll bars are refreshed after the frame handled the change, then third-party
            // adapters are requested when the rules ask.
            RefreshScrollWnd(data, scrollAdapter_);
            if (ThirdPartyRule()) RequestControlAdapter(frame_);
            return;
        default: inherited(message); return;
    }
}

void TsFrameAdapter::HandlePaint(HDC given) {
    TsCommonData& data = *skinData_;
    // A frame that needs no skin painting is invalidated whole, so BeginPaint erases all of it and
    // the WM_ERASEBKGND handler paints the flat face.
    if (!data.NeedsSkinPainting()) InvalidateRect(frame_->Handle(), nullptr, 1);
    // Declared before the DC, so the DC is given back before EndPaint.
    TsFramePaintScope paint(frame_->Handle());
    TsFrameAdapterDC target(frame_->Handle(), given);
    if (target.Handle() == nullptr || !data.NeedsSkinPainting()) return;
    data.SetUpdating(data.CheckUpdating());
    if (!data.PaintSuspended) PaintFrame(target.Handle());
}

void TsFrameAdapter::PaintFrame(HDC dc) {
    TsCommonData& data = *skinData_;
    if (dc == nullptr || !frame_->HandleAllocated()) return;
    // While painting is suspended only the print target is drawn, so a print still gets a picture.
    if ((data.PaintSuspended || SkinPaintingSuspended()) && dc != data.PrintTarget) return;
    if (data.NeedsSkinPainting())
        PaintCached(dc);
    else
        PaintFlat(dc);
}

void TsFrameAdapter::PaintCached(HDC dc) {
    TsCommonData& data = *skinData_;
    if (data.PaintSuspended) return;
    const TsGeneralData* section = data.Section();
    {
        // Saves the DC state, so the clipping below is undone before graphic children are painted.
        TsFrameAdapterDC kept(nullptr, dc);
        // A fully transparent section with no border mask shows the parent's picture behind the
        // frame, or the background colour when the parent gives no bitmap.
        if (data.BordersMaskIndex < 0 && section != nullptr && section->Transparency == 100) {
            TsBackgroundRequest request;
            if (frame_->Parent() != nullptr) GetControlBackdrop(request, *frame_->Parent(), false);
            if (request.Kind == 2 && request.Bmp != nullptr) {
                // The parent's bitmap is read at the frame's position plus the offset the request
                // returned.
                BitBlt(dc, 0, 0, frame_->Width(), frame_->Height(), request.Bmp->Canvas().Handle(),
                       frame_->Left() + request.X, frame_->Top() + request.Y, SRCCOPY);
            } else {
                ExcludeGraphicChildren(dc, *frame_, 0, 0);
                FillRectWithColor(dc, RECT{0, 0, frame_->Width(), frame_->Height()},
                                  data.GetBackgroundColor(0, frame_->Handle()));
            }
        } else {
            // A frame that was partly visible last time has its cache rebuilt.
            data.BackgroundDirty = data.BackgroundDirty || data.PartlyVisible;
            data.PartlyVisible = false;
            if (data.DependsOnParentBackground() && frame_->Parent() != nullptr) {
                RECT client = frame_->Parent()->ClientRect();
                POINT topLeft{frame_->Left() + 1, frame_->Top() + 1};
                POINT bottomRight{frame_->Left() + frame_->Width() - 1, frame_->Top() + frame_->Height() - 1};
                // Partly visible when a corner, taken one pixel inside, falls outside the parent's
                // client area. Example: Left -5 puts the top-left test point at x -4, outside.
                data.PartlyVisible = !PtInRect(&client, topLeft) || !PtInRect(&client, bottomRight);
            }
            // While the cache is to be kept, a stale picture is shown rather than rebuilt.
            if ((data.BackgroundDirty && !data.PaintUrgent) || !data.CacheBitmap || data.CacheBitmap->Width() == 0)
                PrepareCache();
            RECT all{0, 0, frame_->Width(), frame_->Height()};
            // The cached picture goes to the DC together with the windowed children's parts of it.
            PaintChildControls(*frame_, data, all, all, dc, true, 0, 0);
        }
    }
    // With the saved state back, graphic children go on top and the windowed children are
    // refreshed.
    PaintGraphicChildren(dc, *frame_, false, POINT{0, 0});
    RefreshChildControls(*frame_);
}

// A section the frame need not cache: its border from the mask, the inside in the section colour.
// It goes into the DC it is given (a caller printing the frame gets the picture), else into the
// frame's client DC.
void TsFrameAdapter::PaintFlat(HDC given) {
    TsCommonData& data = *skinData_;
    data.SetUpdating(false);
    // Border width from the section's mask; 0 means no border is drawn or copied.
    int border = data.MaxBorderWidth();
    TsFrameAdapterDC target(frame_->Handle(), given);
    HDC dc = target.Handle();
    if (dc == nullptr) return;
    RECT all{0, 0, frame_->Width(), frame_->Height()};
    RECT inner = all;
    {
        TsFrameAdapterDC kept(nullptr, dc);
        // Graphic children are clipped out, so the fill does not cover them before they are
        // painted.
        ExcludeGraphicChildren(dc, *frame_, 0, 0);
        if (border > 0) {
            // The border is drawn into the DC, with the cache bitmap made first if missing.
            if (!data.CacheBitmap) data.PrepareCacheBitmap();
            PaintNonClientFrame(dc, all, border, data, 0, inner);
        }
        FillRectWithColor(dc, inner, data.GetBackgroundColor(0, frame_->Handle()));
    }
    // The border strips are copied from the cache only when it holds a picture.
    if (border > 0 && data.CacheBitmap && data.CacheBitmap->Width() > 0)
        CopyFrameStrips(dc, 0, 0, frame_->Width(), frame_->Height(), data.CacheBitmap->Canvas().Handle(), 0, 0, border);
    PaintGraphicChildren(dc, *frame_, false, POINT{0, 0});
    // The cache is emptied to 0 by 0, so a later PaintCached sees width 0 and rebuilds it.
    if (data.CacheBitmap) data.CacheBitmap->SetSize(0, 0);
}

void TsFrameAdapter::PrepareCache() {
    TsCommonData& data = *skinData_;
    // Only sections that need skin painting get a picture; the dirty flag is cleared either way.
    if (data.NeedsSkinPainting()) {
        data.PrepareCacheBitmap();
        TBitmap& cache = *data.CacheBitmap;
        cache.SetSize(frame_->Width(), frame_->Height());
        cache.Canvas().Font().Assign(frame_->Font());
        RECT all{0, 0, frame_->Width(), frame_->Height()};
        // The whole face, hue and saturation included, over what the parent shows behind the frame.
        TsBackgroundSource backdrop = EmptyBackdrop;
        POINT offset{0, 0};
        if (frame_->Parent() != nullptr) {
            TsBackgroundRequest request;
            // The request asks for the frame's bounds in the parent, and the offset places the
            // face at the frame's position in that backdrop.
            request.R = frame_->BoundsRect();
            GetControlBackdrop(request, *frame_->Parent(), false);
            backdrop = BackdropFromQuery(request);
            offset = POINT{frame_->Left(), frame_->Top()};
        }
        PaintControlFace(data, backdrop, 0, all, offset, cache, true);
    }
    data.BackgroundDirty = false;
}

void RegisterFrameAdapterClass() {
    // Form skinning looks the adapter up by its class name.
    RegisterComponentClass<TsFrameAdapter>("TsFrameAdapter");
}

}  // namespace parch
