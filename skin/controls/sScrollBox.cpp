/*
 * A scroll box drawn in the loaded skin, with its frame and scroll bars painted by the box itself
 * and through the scroll adapter held in adapter_. WndProc answers the skin life-cycle commands
 * first, then the scroll notifications and mouse enter/leave events, and sends the rest to the
 * base control when the box cannot paint or is not skinned, otherwise to SkinnedWndProc. PaintAll
 * picks PaintCached when CachedLook holds and painting is not suspended, otherwise PaintFlat.
 * PaintNonClient and Print copy the frame strips out of the cache that PrepareCache rebuilds.
 * ScrollStarts stores the scroll position in scrollStart_ for ScrollEnds to compare against. The
 * adapter is refreshed on load, on window creation, on a showing change and on a skin refresh, and
 * it is removed on destruction and on skin removal.
 */
#include "skin/controls/sScrollBox.h"

#include <algorithm>

#include "base/ScopedAssign.h"
#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Rects.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/Messages.h"
#include "platform/win/ScrollBars.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"

namespace parch {

namespace {

// The control kind the constructor passes to the skin data.
constexpr int kScrollBoxKind = 58;

// The low word of LParam carries the scroll message behind the notification; any value other than
// WM_VSCROLL counts as horizontal.
bool VerticalScroll(const TMessage& message) {
    return LOWORD(static_cast<DWORD>(message.LParam)) == WM_VSCROLL;
}

// The client DC (or the caller's) for the time it lives.
class TsScrollBoxDC {
public:
    // The window is kept only when the DC is fetched here, so the destructor releases only its own
    // DC and never the caller's. If GetDC fails, Handle is null, and PaintAll checks for that.
    TsScrollBoxDC(HWND window, HDC given) : window_(given == nullptr ? window : nullptr) {
        dc_ = given != nullptr ? given : GetDC(window);
    }
    ~TsScrollBoxDC() {
        if (window_ != nullptr && dc_ != nullptr) ReleaseDC(window_, dc_);
    }
    TsScrollBoxDC(const TsScrollBoxDC&) = delete;
    TsScrollBoxDC& operator=(const TsScrollBoxDC&) = delete;
    HDC Handle() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

}  // namespace

// Children can be dropped into the box. Its default size is 185 by 41, and AfterConstruction comes
// last so a box made at run time gets its section at once.
TsScrollBox::TsScrollBox(TComponent* owner) : TsSkinnedControl(owner, kScrollBoxKind, true) {
    SetControlStyle(ControlStyle() | csAcceptsControls);
    SetBounds(Left(), Top(), 185, 41);
    AfterConstruction();
}

TsScrollBox::~TsScrollBox() {
    RemoveScrollWnd(adapter_);
}

void TsScrollBox::Loaded() {
    TsSkinnedControl::Loaded();
    RefreshScrollWnd(SkinData(), adapter_);
}

// The section is resolved again each time the box gets a parent; being taken off a parent does not
// resolve it.
void TsScrollBox::SetParent(TWinControl* parent) {
    TsSkinnedControl::SetParent(parent);
    if (parent != nullptr) SkinData().Loaded();
}

void TsScrollBox::CreateWnd() {
    TsSkinnedControl::CreateWnd();
    RefreshScrollWnd(SkinData(), adapter_);
}

// For example, a BorderWidth of 3 with bsSingle gives 5; with any other style it gives 3.
int TsScrollBox::FrameWidth() const {
    return BorderWidth() + (BorderStyle() == bsSingle ? 2 : 0);
}

// An OnPaint handler forces the cached look even for an unskinned or custom-coloured box, because
// the handler draws on the cache bitmap.
bool TsScrollBox::CachedLook() const {
    return (SkinData().NeedsSkinPainting() && !SkinData().CustomColor()) || OnPaint != nullptr;
}

void TsScrollBox::RereadScrollInfo() {
    if (adapter_ && !adapter_->Destroyed()) adapter_->UpdateScrollInfo(true);
}

// The face is painted over the parent's backdrop at the box's position within the parent, or over
// an empty backdrop at the origin when there is no parent. OnPaint runs last so its drawing lies
// over the face, and BackgroundDirty is cleared before it runs.
void TsScrollBox::PrepareCache() {
    TsCommonData& data = SkinData();
    data.PrepareCacheBitmap();
    TBitmap& cache = *data.CacheBitmap;
    RECT all{0, 0, Width(), Height()};
    if (Parent() != nullptr)
        PaintControlFaceOnParent(data, *Parent(), 0, all, POINT{Left(), Top()}, cache, true);
    else
        PaintControlFace(data, EmptyBackdrop, 0, all, POINT{0, 0}, cache, true);
    data.BackgroundDirty = false;
    if (OnPaint) OnPaint(cache);
}

// Painting goes into the caller's DC, or into the client DC fetched and released here. A suspended
// skin paints flat even when CachedLook holds. Child controls are refreshed after either path.
void TsScrollBox::PaintAll(HDC given) {
    if (!HandleAllocated()) return;
    TsScrollBoxDC target(Handle(), given);
    if (target.Handle() == nullptr) return;
    TsCommonData& data = SkinData();
    data.SetUpdating(data.CheckUpdating());
    if (CachedLook() && !data.PaintSuspended)
        PaintCached(target.Handle());
    else
        PaintFlat(target.Handle());
    RefreshChildControls(*this);
}

void TsScrollBox::PaintCached(HDC dc) {
    TsCommonData& data = SkinData();
    // The decision to rebuild uses PartlyVisible from the previous paint, before it is recomputed
    // below. For example, a 200x100 client clipped to 200x40 marks the box partly visible, so the
    // next paint rebuilds the cache.
    bool rebuild = data.PartlyVisible || data.BackgroundDirty;
    if (data.DependsOnParentBackground()) {
        RECT clip{};
        GetClipBox(dc, &clip);
        data.PartlyVisible = RectWidth(clip) < ClientWidth() || RectHeight(clip) < ClientHeight();
    } else {
        data.PartlyVisible = false;
    }
    if (rebuild || !data.CacheBitmap || data.CacheBitmap->Width() == 0) PrepareCache();
    int fw = FrameWidth();
    // Children get the box's rectangle inset by the frame width on each side. For example, with fw
    // 2 and Width 100, the horizontal span is 2 to 98, and the size rectangle is 96 wide.
    PaintChildControls(*this, data, RECT{fw, fw, Width() - fw, Height() - fw},
                       RECT{0, 0, Width() - 2 * fw, Height() - 2 * fw}, dc, false, 0, 0);
    PaintGraphicChildren(dc, *this, false, POINT{0, 0});
}

// A plain section: the parent's backdrop (or a colour) through the box, no cache kept.
void TsScrollBox::PaintFlat(HDC dc) {
    TsCommonData& data = SkinData();
    data.SetUpdating(false);
    int fw = FrameWidth();
    // Each DC change made below is undone by the RestoreDC at the end.
    int saved = SaveDC(dc);
    ExcludeGraphicChildren(dc, *this, 0, 0);
    // The offset lets window coordinates be used with the client DC: with fw 2, window point (2,2)
    // lands at client (0,0).
    OffsetViewportOrgEx(dc, -fw, -fw, nullptr);
    TsBackgroundRequest request;
    // A custom colour becomes a kind 1 request carrying that colour. Otherwise the parent's
    // backdrop is asked for. Without a parent, the request keeps its defaults.
    if (data.CustomColor()) {
        request.Kind = 1;
        request.Color = static_cast<std::uint32_t>(ColorToRGB(Color()));
    } else if (Parent() != nullptr) {
        GetControlBackdrop(request, *Parent(), false);
    }
    const TsGeneralData* section = data.Section();
    const int transparency = section != nullptr ? section->Transparency : 0;
    // The box is seen through only at transparency 100 with a kind 2 request that carries a
    // bitmap.
    const bool seeThrough = transparency == 100 && request.Kind == 2 && request.Bmp != nullptr;
    // A borders mask is drawn around the box, the inside filled or seen through.
    const int border = data.MaxBorderWidth();
    const RECT all{0, 0, Width(), Height()};
    RECT inner = all;
    if (border > 0) {
        // The frame strips are copied from the cache bitmap, which the last line of this method
        // empties, so it is prepared again here when absent.
        if (!data.CacheBitmap) data.PrepareCacheBitmap();
        PaintNonClientFrame(dc, all, border, data, 0, inner);
        FillRectWithColor(dc, inner,
                          seeThrough ? static_cast<TColor>(request.Color) : data.GetBackgroundColor(0, Handle()));
        if (data.CacheBitmap && data.CacheBitmap->Width() > 0)
            CopyFrameStrips(dc, 0, 0, Width(), Height(), data.CacheBitmap->Canvas().Handle(), 0, 0, border);
    }
    if (seeThrough) {
        // The source point adds the backdrop's origin, the box's position and the inner offset, so
        // only the part of the parent's picture under the inner area is copied.
        BitBlt(dc, inner.left, inner.top, RectWidth(inner), RectHeight(inner), request.Bmp->Canvas().Handle(),
               request.X + Left() + inner.left, request.Y + Top() + inner.top, SRCCOPY);
    } else if (border == 0) {
        // Without a frame of its own the box is the backdrop's colour, its parent's face.
        const bool answered = Parent() != nullptr || data.CustomColor();
        // When a parent or a custom colour filled the request, its colour is used; otherwise the
        // box's own background colour is used.
        const TColor fill = answered ? static_cast<TColor>(request.Color) : data.GetBackgroundColor(0, Handle());
        FillRectWithColor(dc, all, fill);
    }
    RestoreDC(dc, saved);
    PaintGraphicChildren(dc, *this, false, POINT{0, 0});
    // Emptying the cache makes the next cached paint rebuild it, since PaintCached and
    // PaintNonClient test for a zero width.
    if (data.CacheBitmap) data.CacheBitmap->SetSize(0, 0);
}

// The window DC covers the frame as well as the client. The skinned path rebuilds the cache when
// it is dirty or empty, draws the border into it and copies frame strips fw wide. Scroll bars are
// painted only when the adapter's vertical bar is shown.
void TsScrollBox::PaintNonClient() {
    TsCommonData& data = SkinData();
    if (SkinPaintingSuspended()) return;
    data.SetUpdating(data.CheckUpdating());
    if (!ControlCanPaint(this) || data.PaintSuspended) return;
    HDC dc = GetWindowDC(Handle());
    if (dc == nullptr) return;
    int fw = FrameWidth();
    if (data.NeedsSkinPainting()) {
        if (data.BackgroundDirty || !data.CacheBitmap || data.CacheBitmap->Width() == 0) PrepareCache();
        PaintControlBorder(data, 0);
        CopyFrameStrips(dc, 0, 0, Width(), Height(), data.CacheBitmap->Canvas().Handle(), 0, 0, fw);
        if (adapter_ && !adapter_->Destroyed() && adapter_->VertBar().shown) adapter_->PaintScrollBars(dc);
    } else {
        // The unskinned path draws the frame straight onto the window and empties the cache.
        RECT inner{};
        PaintNonClientFrame(dc, RECT{0, 0, Width(), Height()}, fw, data, 0, inner);
        if (data.CacheBitmap) data.CacheBitmap->SetSize(0, 0);
    }
    ReleaseDC(Handle(), dc);
}

// Into the caller's DC, which it gets back as it gave it.
void TsScrollBox::Print(HDC dc) {
    TsCommonData& data = SkinData();
    data.SetUpdating(false);
    if (dc == nullptr || !ControlCanPaint(this)) return;
    int saved = SaveDC(dc);
    // The cache is always rebuilt here, whatever its dirty state.
    PrepareCache();
    int fw = FrameWidth();
    CopyFrameStrips(dc, 0, 0, Width(), Height(), data.CacheBitmap->Canvas().Handle(), 0, 0, fw);
    if (adapter_ && !adapter_->Destroyed()) adapter_->PaintScrollBars(dc);
    // The offset and the clip make PaintAll draw the client area inside the frame, clipped to the
    // client size. PaintAll then uses the given DC and does not release it.
    OffsetViewportOrgEx(dc, fw, fw, nullptr);
    IntersectClipRect(dc, 0, 0, ClientWidth(), ClientHeight());
    data.PartlyVisible = false;
    PaintAll(dc);
    RestoreDC(dc, saved);
}

// Returns true when the message is a life-cycle command that needs no more handling. Children get
// a copy of the message, so their answers never overwrite message.Result.
bool TsScrollBox::AnswerLifecycleCommand(TMessage& message) {
    if (message.Msg != SkinCommandMessage) return false;
    TsCommonData& data = SkinData();
    bool own = IsOwnManagerCommand(message, data);
    auto broadcast = [&] {
        TMessage copy = message;
        BroadcastToControls(*this, copy);
    };
    switch (SkinCommandOf(message.WParam)) {
        case scSkinLoaded:
            // Children are told first when a skin loads; when a skin is removed, the box handles
            // it first and the children afterwards.
            broadcast();
            if (own) SharedControlMessageHandler(message, &data);
            return true;
        case scSkinRemoved:
            if (own) {
                RemoveScrollWnd(adapter_);
                SharedControlMessageHandler(message, &data);
                // A box being destroyed skips the reset of its section and mask indexes and the
                // redraw.
                if ((ComponentState() & csDestroying) == 0) {
                    data.SectionIndex = -1;
                    data.BordersMaskIndex = -1;
                    SetControlStyle(ControlStyle() & ~csOpaque);
                    if (HandleAllocated())
                        RedrawWindow(Handle(), nullptr, nullptr,
                                     RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
                }
            }
            broadcast();
            return true;
        case scRefreshFromSkin:
            if (own) {
                SharedControlMessageHandler(message, &data);
                data.SetUpdating(data.CheckUpdating());
                UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME;
                if (!data.PaintSuspended && !SkinPaintingSuspended()) flags |= RDW_UPDATENOW;
                if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, flags);
                RefreshScrollWnd(data, adapter_);
            }
            broadcast();
            return true;
        case scResumePainting:
            // While the skin data is still updating, the box is only invalidated and the updating
            // flag is cleared. Otherwise the command goes to the general skin command handler.
            if (data.CheckUpdating()) {
                if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
                data.SetUpdating(false);
            } else {
                HandleSkinCommand(message, &data);
            }
            return true;
        // The box answers that it is skinned whether or not a skin is active.
        case scIsSkinned: message.Result = 1; return true;
        case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return true;
        default: return false;
    }
}

void TsScrollBox::ScrollStarts(const TMessage& message) {
    if (OnBeforeScroll) OnBeforeScroll(this);
    int bar = VerticalScroll(message) ? SB_VERT : SB_HORZ;
    scrollStart_ = HandleAllocated() ? GetScrollPos(Handle(), bar) : 0;
    // While the thumb is tracking on a skinned box, window redrawing stays off until ScrollEnds
    // turns it back on.
    if (SkinData().NeedsSkinPainting() && ScrollTracking().thumbTracking) Perform(WM_SETREDRAW, 0, 0);
}

void TsScrollBox::ScrollEnds(const TMessage& message) {
    bool tracking = ScrollTracking().thumbTracking;
    if (HandleAllocated()) {
        if (SkinData().NeedsSkinPainting()) {
            if (!tracking) {
                // Without tracking, the skinned box is redrawn at once, without its children.
                RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
            } else {
                Perform(WM_SETREDRAW, 1, 0);
                RedrawWindow(Handle(), nullptr, nullptr, RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
            }
        } else if (tracking) {
            // Only the strip the scroll uncovered.
            bool vertical = VerticalScroll(message);
            int now = GetScrollPos(Handle(), vertical ? SB_VERT : SB_HORZ);
            // For example, a vertical scroll from 10 to 30 moves 20, so with a client bottom of
            // 100 the strip starts at 80. A move of -20 instead ends the strip 20 below the client
            // top.
            int moved = now - scrollStart_;
            RECT client = ClientRect();
            RECT strip = client;
            int extent = std::abs(moved);
            if (vertical) {
                if (moved > 0)
                    strip.top = client.bottom - extent;
                else
                    strip.bottom = client.top + extent;
            } else {
                if (moved > 0)
                    strip.left = client.right - extent;
                else
                    strip.right = client.left + extent;
            }
            if (moved != 0)
                RedrawWindow(Handle(), &strip, nullptr,
                             RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_INVALIDATE);
        }
    }
    if (OnAfterScroll) OnAfterScroll(this);
}

bool TsScrollBox::DoMouseWheel(TShiftState shift, int wheelDelta, POINT mousePos) {
    if (!autoMouseWheel_) return TsSkinnedControl::DoMouseWheel(shift, wheelDelta, mousePos);
    // forwardingWheel_ is set only while the wheel is passed on, so a wheel message coming back to
    // this box returns false instead of passing it on again.
    if (forwardingWheel_) return false;
    TCustomForm* form = ParentForm();
    // Without a parent form, the wheel is taken as handled and nothing scrolls.
    if (form == nullptr) return true;
    if (TWinControl* active = form->ActiveControl(); active != nullptr && active != this && active->HandleAllocated()) {
        LRESULT answer = 0;
        {
            ScopedAssign forwarding(forwardingWheel_, true);
            WPARAM wParam = MAKEWPARAM(static_cast<WORD>(shift), static_cast<WORD>(static_cast<SHORT>(wheelDelta)));
            answer = SendMessage(active->Handle(), WM_MOUSEWHEEL, wParam, MAKELPARAM(mousePos.x, mousePos.y));
        }
        // The scroll info is read again whether or not the active control handled the wheel, and a
        // non-zero answer ends the handling.
        RereadScrollInfo();
        if (answer != 0) return true;
    }
    if (OnBeforeScroll) OnBeforeScroll(this);
    TControlScrollBar& bar = VertScrollBar();
    // The step is in whole notches of 120. For example, a delta of 240 with an increment of 8
    // lowers the position by 16, and a delta below 120 moves nothing.
    bar.SetPosition(bar.Position() - (wheelDelta / 120) * bar.Increment());
    if (OnAfterScroll) OnAfterScroll(this);
    return true;
}

void TsScrollBox::SkinnedWndProc(TMessage& message) {
    TsCommonData& data = SkinData();
    switch (message.Msg) {
        case SkinCommandMessage:
            switch (SkinCommandOf(message.WParam)) {
                case scMustPaintingWait:
                    message.Result = data.NeedsSkinPainting() && data.PaintSuspended ? 1 : 0;
                    return;
                case scGetBackground: {
                    // Without a cache there is no background to give, and the answer is 0.
                    if (!data.CacheBitmap || data.CacheBitmap->Width() == 0) {
                        message.Result = 0;
                        return;
                    }
                    auto* request = reinterpret_cast<TsBackgroundRequest*>(message.LParam);
                    data.FillBackgroundRequest(*request, 0, Handle());
                    // The cache spans the whole window, frame included, so a picture request not
                    // asking for painting has its origin shifted by the frame width.
                    if (request->Kind == 2 && request->PaintIt == 0) {
                        request->X += FrameWidth();
                        request->Y += FrameWidth();
                    }
                    return;
                }
                default: HandleSkinCommand(message, &data); return;
            }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            if (data.NeedsSkinPainting()) {
                BeginPaint(Handle(), &ps);
                // BeginPaint validates the window. The paint then goes to the DC in WParam, or to
                // a client DC fetched by PaintAll when WParam is null.
                PaintAll(reinterpret_cast<HDC>(message.WParam));
                EndPaint(Handle(), &ps);
            } else {
                // The whole client is invalidated with erase before BeginPaint, so the erase
                // handled below runs before the graphic children are drawn.
                InvalidateRect(Handle(), nullptr, 1);
                HDC dc = BeginPaint(Handle(), &ps);
                PaintGraphicChildren(dc, *this, false, POINT{0, 0});
                EndPaint(Handle(), &ps);
            }
            return;
        }
        case WM_NCPAINT: PaintNonClient(); return;
        case WM_ERASEBKGND: {
            HDC dc = reinterpret_cast<HDC>(message.WParam);
            message.Result = 0;
            // The answer stays 0 when painting is suspended for any DC but the print target, or
            // when the box cannot paint.
            if ((SkinPaintingSuspended() && dc != data.PrintTarget) || !ControlCanPaint(this)) return;
            const TsGeneralData* section = data.Section();
            bool opaque = section != nullptr && section->Transparency == 0;
            // The box paints here only when its section is opaque or the parent reports bit 1 of
            // its background kind. Either way it answers 1, so no default erase follows.
            if (opaque || (Parent() != nullptr && (SendSkinCommand(Parent(), scBackgroundKind, 0) & 1) != 0))
                PaintAll(dc);
            message.Result = 1;
            return;
        }
        case WM_PRINT: Print(reinterpret_cast<HDC>(message.WParam)); return;
        // A visibility change marks the background dirty and still goes on to the shared handler
        // and the base.
        case CM_VISIBLECHANGED: data.BackgroundDirty = true; break;
        case CM_ENTER:
        case CM_EXIT:
            // Focus entering or leaving is handled while the skin data is in an update, which ends
            // without a repaint, and the shared handler is skipped.
            data.BeginUpdate();
            TsSkinnedControl::WndProc(message);
            data.EndUpdate(false);
            return;
        default: break;
    }
    SharedControlMessageHandler(message, &data);
    TsSkinnedControl::WndProc(message);
    switch (message.Msg) {
        case WM_SIZE:
            if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
            break;
        case WM_WINDOWPOSCHANGING:
        case WM_MOUSEWHEEL:
        case CM_CONTROLLISTCHANGE:
        case CM_CONTROLCHANGE:
        case CM_FOCUSCHANGED:
            // These messages reread the scroll info only when AutoScroll is on and painting is not
            // suspended.
            if (!data.PaintSuspended && AutoScroll()) RereadScrollInfo();
            break;
        case WM_PARENTNOTIFY:
            if (AutoScroll() && (LOWORD(message.WParam) == WM_CREATE || LOWORD(message.WParam) == WM_DESTROY))
                RereadScrollInfo();
            break;
        case CM_SHOWINGCHANGED: RefreshScrollWnd(data, adapter_); break;
        default: break;
    }
}

// Scroll notifications and mouse enter/leave events do not end the handling here; they also reach
// the base control or SkinnedWndProc below.
void TsScrollBox::WndProc(TMessage& message) {
    if (AnswerLifecycleCommand(message)) return;
    if (message.Msg == SkinCommandMessage) {
        switch (SkinCommandOf(message.WParam)) {
            case scAnimationFrameReady:
                if (HandleAllocated())
                    RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
                break;
            case scScrollNotify1: ScrollStarts(message); break;
            case scScrollNotify2: ScrollEnds(message); break;
            default: break;
        }
    } else if (message.Msg == CM_MOUSEENTER && OnMouseEnter) {
        OnMouseEnter(this);
    } else if (message.Msg == CM_MOUSELEAVE && OnMouseLeave) {
        OnMouseLeave(this);
    }
    if (!ControlCanPaint(this) || !SkinData().IsSkinned()) {
        TsSkinnedControl::WndProc(message);
        return;
    }
    SkinnedWndProc(message);
}

}  // namespace parch
