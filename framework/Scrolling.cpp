/*
 * Keeps a scrolling container's two scroll bars and its children in step. Each TControlScrollBar
 * holds a range, a position and an increment, and a change of position shifts every child by the
 * difference through TScrollingWinControl::ScrollBy, rather than scrolling the window's pixels.
 * UpdateScrollBars recomputes the ranges from the children when AutoScroll is on, then hands
 * range, page and position to the window's bars. WM_HSCROLL and WM_VSCROLL arrive through Dispatch
 * and become SetPosition calls. The bar and the control reach into each other's private state
 * (autoScroll_, updatingBars_, position_, SetAutoRange), so the two classes only work as a pair.
 * TScrollBox adds a border style, and TCustomFrame sets its style, colour and default bounds.
 */
#include "framework/Scrolling.h"

#include "base/ScopeExit.h"
#include "base/ScopedAssign.h"
#include "framework/PropertyText.h"
#include "platform/gdi/Rects.h"
#include "platform/win/WinApi.h"

namespace parch {

int TControlScrollBar::Bar() const {
    return kind_ == sbHorizontal ? SB_HORZ : SB_VERT;
}

int TControlScrollBar::ControlSize() const {
    RECT client = control_.ClientRect();
    // The client rectangle's right or bottom edge is taken as the extent that can be seen in this
    // direction.
    return kind_ == sbHorizontal ? client.right : client.bottom;
}

int TControlScrollBar::MaxPosition() const {
    // For example, a range of 500 and a visible extent of 200 give a largest position of 300. A
    // range smaller than the extent gives 0, so no scrolling is possible.
    return std::max(0, range_ - ControlSize());
}

bool TControlScrollBar::IsScrollBarVisible() const {
    // Visible alone does not show the bar: when everything fits, the window's bar stays hidden.
    return visible_ && range_ > ControlSize();
}

void TControlScrollBar::SetRange(int value) {
    // AutoScroll is switched off before the range is stored, so that the UpdateScrollBars below
    // does not recompute the range over the value just given.
    control_.autoScroll_ = false;
    range_ = std::max(value, 0);
    control_.UpdateScrollBars();
}

void TControlScrollBar::SetAutoRange(int value) {
    // Only stores the value. CalcAutoRange and SetAutoScroll follow it with UpdateScrollBars
    // themselves, so no window update happens here.
    range_ = std::max(value, 0);
}

void TControlScrollBar::SetVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    control_.UpdateScrollBars();
}

void TControlScrollBar::SetPosition(int value) {
    // For example, at position 250 with a largest position of 300, SetPosition(400) becomes 300.
    // The delta is then 250 - 300 = -50, and every child moves 50 pixels left or up.
    value = std::clamp(value, 0, MaxPosition());
    if (value == position_) return;
    int delta = position_ - value;
    position_ = value;
    if (kind_ == sbHorizontal)
        control_.ScrollBy(delta, 0);
    else
        control_.ScrollBy(0, delta);
    // ScrollBy moves the children but not the bar, so the new position is written to the window's
    // bar here.
    Update();
}

void TControlScrollBar::Update() {
    // The range or the visible extent may have shrunk under the current position. SetPosition
    // scrolls back and calls Update again, which no longer takes this branch because the position
    // now equals the maximum.
    if (position_ > MaxPosition()) SetPosition(MaxPosition());
    // Without a window only the stored values change; the bar is written the next time Update runs
    // with a handle.
    if (!control_.HandleAllocated()) return;
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    if (visible_) {
        // SCROLLINFO ranges are inclusive. A range of 500 becomes 0..499, with a page of the
        // visible extent, for example 200.
        info.nMax = std::max(range_ - 1, 0);
        info.nPage = static_cast<UINT>(std::max(ControlSize(), 0));
        info.nPos = position_;
    } else {
        info.nMax = 0;
        info.nPage = 1;  // a page larger than the range hides the bar
        info.nPos = 0;
    }
    // The last argument asks the window to redraw the bar at once.
    SetScrollInfo(control_.Handle(), Bar(), &info, 1);
}

void TControlScrollBar::ScrollMessage(TMessage& message) {
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    // The 32-bit track position is read here, because the thumb position in WParam is only 16 bits
    // wide.
    GetScrollInfo(control_.Handle(), Bar(), &info);
    switch (LOWORD(message.WParam)) {
        case SB_LINEUP: SetPosition(position_ - increment_); break;
        case SB_LINEDOWN: SetPosition(position_ + increment_); break;
        case SB_PAGEUP: SetPosition(position_ - ControlSize()); break;
        case SB_PAGEDOWN: SetPosition(position_ + ControlSize()); break;
        // The last drag position is remembered on every track message, but the children only
        // follow it while Tracking is on.
        case SB_THUMBTRACK:
            lastTrackPos_ = info.nTrackPos;
            trackSeen_ = true;
            if (tracking_) SetPosition(info.nTrackPos);
            break;
        case SB_THUMBPOSITION:
            // The bar may have ended its drag already: the last position seen while dragging
            // is where the thumb was let go.
            SetPosition(trackSeen_ ? lastTrackPos_ : info.nTrackPos);
            trackSeen_ = false;
            break;
        case SB_TOP: SetPosition(0); break;
        case SB_BOTTOM: SetPosition(MaxPosition()); break;
        // Ending the scroll clears the remembered drag, so a later SB_THUMBPOSITION uses its own
        // track position.
        case SB_ENDSCROLL: trackSeen_ = false; break;
        default: break;
    }
    // Zero tells the window the message was handled.
    message.Result = 0;
}

TScrollingWinControl::TScrollingWinControl(TComponent* owner) : TWinControl(owner) {}

TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::SetAutoScroll(bool value) {
    if (value == autoScroll_) return;
    autoScroll_ = value;
    // With AutoScroll turned off the ranges drop to 0, so the bars hide until SetRange gives them
    // a value.
    if (!value) {
        horz_.SetAutoRange(0);
        vert_.SetAutoRange(0);
    }
    UpdateScrollBars();
}

void TScrollingWinControl::CalcAutoRange() {
    int right = 0, bottom = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        // Hidden children are skipped, and so are aligned children (other than alNone and
        // alCustom), since those follow the client area instead of extending it.
        if (!c->Visible() || (c->Align() != alNone && c->Align() != alCustom)) continue;
        // Adding the position turns the scrolled coordinate back into an unscrolled one. For
        // example, a child now at Left 100 with width 50 while scrolled by 30 extends to 100 + 50
        // + 30 = 180.
        right = std::max(right, c->Left() + c->Width() + horz_.position_);
        bottom = std::max(bottom, c->Top() + c->Height() + vert_.position_);
    }
    horz_.SetAutoRange(right);
    vert_.SetAutoRange(bottom);
}

void TScrollingWinControl::UpdateScrollBars() {
    // The call can reenter: Update may call SetPosition, which calls ScrollBy, whose SetBounds
    // calls can realign and reach ControlsAligned. The flag cuts that loop short.
    if (updatingBars_) return;
    ScopedAssign updating(updatingBars_, true);
    if (autoScroll_) CalcAutoRange();
    // Twice: a bar that appears narrows the other direction's visible extent.
    for (int pass = 0; pass < 2; ++pass) {
        horz_.Update();
        vert_.Update();
    }
}

void TScrollingWinControl::ScrollBy(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    {
        // Alignment is paused so that each child's SetBounds does not realign the whole container.
        // EnableAlign runs when the block is left.
        DisableAlign();
        ScopeExit enableAlign([this] { EnableAlign(); });
        for (int i = 0; i < ControlCount(); ++i) {
            TControl* c = Controls(i);
            // Every child moves, aligned ones included; only the stored bar positions stay
            // untouched.
            c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
        }
    }
    Invalidate();
}

void TScrollingWinControl::ScrollInView(TControl* control) {
    if (!ContainsControl(control)) return;
    RECT r = control->BoundsRect();
    // BoundsRect is relative to the control's own parent. Each parent's offset up to this
    // container is added, so that r is in this container's client coordinates.
    for (TWinControl* p = control->Parent(); p && p != this; p = p->Parent()) OffsetRect(&r, p->Left(), p->Top());
    auto bringIn = [](TControlScrollBar& bar, int low, int high) {
        int size = bar.ControlSize();
        // A negative low edge lies before the visible start. For example, low = -40 at position
        // 100 scrolls back to 60.
        if (low < 0) {
            bar.SetPosition(bar.Position() + low);
        } else if (high > size) {
            if (high - low > size) high = low + size;  // the start shows when not all fits
            // For example, with low 120, high 250 and size 200, the position grows by 50 so that
            // the far edge lands on the visible edge.
            bar.SetPosition(bar.Position() + high - size);
        }
    };
    bringIn(horz_, r.left, r.right);
    bringIn(vert_, r.top, r.bottom);
}

void TScrollingWinControl::AdjustClientRect(RECT& rect) {
    TWinControl::AdjustClientRect(rect);
    // Aligned children are laid out in scrolled coordinates. At horizontal position 30 the client
    // rectangle shifts 30 pixels left, so an alLeft child sits at -30.
    OffsetRect(&rect, -horz_.position_, -vert_.position_);
}

void TScrollingWinControl::ControlsAligned() {
    // After a realign the children may have moved or resized, so the automatic ranges and the bars
    // are brought up to date.
    UpdateScrollBars();
}

void TScrollingWinControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_HSCROLL:
        case WM_VSCROLL:
            if (message.LParam) break;  // a scroll-bar control's notification: reflected to it
            (message.Msg == WM_HSCROLL ? horz_ : vert_).ScrollMessage(message);
            return;
        case WM_SIZE:
            TWinControl::Dispatch(message);
            // A bar coming or going changes the client area without moving the window.
            if (!updatingBars_) Realign();
            return;
        default: break;
    }
    TWinControl::Dispatch(message);
}

void TScrollingWinControl::SetPropertyText(const std::string& name, const std::string& value) {
    // Dotted names reach the matching bar. A name that matches none falls through to TWinControl.
    // Setting a Range turns AutoScroll off, as SetRange does.
    if (SameText(name, "AutoScroll")) return SetAutoScroll(PropertyBool(name, value));
    if (SameText(name, "HorzScrollBar.Range")) return horz_.SetRange(PropertyInt(name, value));
    if (SameText(name, "VertScrollBar.Range")) return vert_.SetRange(PropertyInt(name, value));
    if (SameText(name, "HorzScrollBar.Position")) return horz_.SetPosition(PropertyInt(name, value));
    if (SameText(name, "VertScrollBar.Position")) return vert_.SetPosition(PropertyInt(name, value));
    if (SameText(name, "HorzScrollBar.Increment")) return horz_.SetIncrement(PropertyInt(name, value));
    if (SameText(name, "VertScrollBar.Increment")) return vert_.SetIncrement(PropertyInt(name, value));
    if (SameText(name, "HorzScrollBar.Visible")) return horz_.SetVisible(PropertyBool(name, value));
    if (SameText(name, "VertScrollBar.Visible")) return vert_.SetVisible(PropertyBool(name, value));
    if (SameText(name, "HorzScrollBar.Tracking")) return horz_.SetTracking(PropertyBool(name, value));
    if (SameText(name, "VertScrollBar.Tracking")) return vert_.SetTracking(PropertyBool(name, value));
    TWinControl::SetPropertyText(name, value);
}

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner) {
    SetControlStyle(ControlStyle() | csAcceptsControls);
    SetColor(clBtnFace);
    StoreBounds(0, 0, 185, 41);
}

void TScrollBox::SetBorderStyle(TBorderStyle style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    // The border is a window style, so it only takes effect in a new window.
    RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& params) {
    TScrollingWinControl::CreateParams(params);
    // Ctl3D picks the sunken client edge; otherwise a flat one-pixel border is used.
    if (borderStyle_ == bsSingle) {
        if (Ctl3D())
            params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            params.Style |= WS_BORDER;
    }
}

void TScrollBox::Dispatch(TMessage& message) {
    // The 3-D look is the border's window style: the window is made anew.
    if (message.Msg == CM_CTL3DCHANGED && borderStyle_ == bsSingle) RecreateWnd();
    TScrollingWinControl::Dispatch(message);
}

void TScrollBox::SetPropertyText(const std::string& name, const std::string& value) {
    if (SameText(name, "BorderStyle"))
        return SetBorderStyle(PropertyEnum<TBorderStyle>(name, value, {{"bsNone", bsNone}, {"bsSingle", bsSingle}}));
    TScrollingWinControl::SetPropertyText(name, value);
}

TCustomFrame::TCustomFrame(TComponent* owner) : TScrollingWinControl(owner) {
    SetControlStyle(ControlStyle() | csAcceptsControls);
    SetColor(clBtnFace);
    StoreBounds(0, 0, 320, 240);
}

}  // namespace parch
