/*
 * Wraps the system up-down and trackbar controls as framework controls. Each keeps its settings in
 * fields, so they can be set before any window exists. CreateParams turns the settings that are
 * window styles into style bits, and CreateWnd pushes the rest to the window with messages once
 * the handle exists. Setters that change a style recreate the window; the other setters send their
 * message only when a handle is allocated. Notifications come back as CN_ messages through
 * Dispatch, which turns them into the OnChanging, OnClick and OnChange events.
 */
#include "framework/UpDown.h"

#include <algorithm>

#include "framework/PropertyText.h"
#include "platform/win/CommonControls.h"
#include "platform/win/TrackBarClass.h"
#include "platform/win/UpDownClass.h"
#include "platform/win/WinApi.h"

namespace parch {

// ---- TCustomUpDown

TCustomUpDown::TCustomUpDown(TComponent* owner) : TWinControl(owner) {
    SetControlStyle(csCaptureMouse | csDoubleClicks);
    // The default size is 17 wide by 24 high, a vertical layout; SetOrientation swaps the two.
    StoreBounds(0, 0, 17, 24);
}

// The associate may be gone already (its owner frees its components without a word to each
// other); the component base ends the notifications both ways.
TCustomUpDown::~TCustomUpDown() = default;

void TCustomUpDown::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, "msctls_updown32");
    // UDS_SETBUDDYINT is always set, so the window itself writes the position as text into the
    // associate after every step. The alignment picks one side, never both.
    params.Style |= UDS_SETBUDDYINT | (alignButton_ == udLeft ? UDS_ALIGNLEFT : UDS_ALIGNRIGHT);
    if (orientation_ == udHorizontal) params.Style |= UDS_HORZ;
    if (arrowKeys_) params.Style |= UDS_ARROWKEYS;
    // Thousands works inverted: the style switches separators off, so it is added only when
    // thousands_ is false.
    if (!thousands_) params.Style |= UDS_NOTHOUSANDS;
    if (wrap_) params.Style |= UDS_WRAP;
}

void TCustomUpDown::CreateWnd() {
    TWinControl::CreateWnd();
    // The range goes in before the position, so the position sent next is judged against the new
    // range rather than the window's initial one. The buddy comes last, after the position it is
    // to show.
    ApplyRange();
    ApplyIncrement();
    SendMessage(Handle(), UDM_SETPOS32, 0, position_);
    if (associate_) SendMessage(Handle(), UDM_SETBUDDY, reinterpret_cast<WPARAM>(associate_->Handle()), 0);
}

void TCustomUpDown::ApplyRange() {
    // UDM_SETRANGE32 takes the lower bound in WParam and the upper bound in LParam. With no
    // window, the fields alone carry the range until CreateWnd calls here.
    if (HandleAllocated()) SendMessage(Handle(), UDM_SETRANGE32, static_cast<WPARAM>(min_), max_);
}

void TCustomUpDown::ApplyIncrement() {
    if (!HandleAllocated()) return;
    // A single acceleration entry is sent (count 1), so increment_ is the step the arrows use.
    UDACCEL accel;
    accel.nInc = static_cast<UINT>(increment_);
    SendMessage(Handle(), UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
}

void TCustomUpDown::SetAssociate(TWinControl* value) {
    // Choosing the current associate again does nothing, and the control cannot be its own
    // associate.
    if (value == associate_ || value == this) return;
    // The free notification moves from the old associate to the new one, so Notification can clear
    // associate_ if the associate is freed first.
    if (associate_) associate_->RemoveFreeNotification(this);
    associate_ = value;
    if (associate_) associate_->FreeNotification(this);
    if (!HandleAllocated()) return;
    // A null associate sends 0, which detaches any buddy the window had.
    SendMessage(Handle(), UDM_SETBUDDY, associate_ ? reinterpret_cast<WPARAM>(associate_->Handle()) : 0, 0);
}

void TCustomUpDown::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    // Only the removal of the current associate matters here. associate_ is cleared before the
    // window is told, so nothing later touches the freed control.
    if (operation == TOperation::opRemove && component == associate_) {
        associate_ = nullptr;
        if (HandleAllocated()) SendMessage(Handle(), UDM_SETBUDDY, 0, 0);
    }
}

void TCustomUpDown::SetMin(int value) {
    // The other bound yields to the new one. Example: Min 0, Max 100, Position 5; SetMin(150)
    // makes Max 150 and Position 150.
    min_ = value;
    max_ = std::max(max_, min_);
    position_ = std::clamp(position_, min_, max_);
    ApplyRange();
    // SetPosition sends the clamped position to the window, which ApplyRange alone does not do.
    SetPosition(position_);
}

void TCustomUpDown::SetMax(int value) {
    // Mirror of SetMin: SetMax(-10) with Min 0 and Position 5 gives Min -10, Max -10 and Position
    // -10.
    max_ = value;
    min_ = std::min(min_, max_);
    position_ = std::clamp(position_, min_, max_);
    ApplyRange();
    SetPosition(position_);
}

int TCustomUpDown::Position() {
    // With a window, the window's position wins and refreshes the cached one, since the arrows
    // change it without calling SetPosition.
    if (HandleAllocated()) position_ = static_cast<int>(SendMessage(Handle(), UDM_GETPOS32, 0, 0));
    return position_;
}

void TCustomUpDown::SetPosition(int value) {
    // Clamping keeps Position within Min..Max even before a window exists.
    position_ = std::clamp(value, min_, max_);
    if (HandleAllocated()) SendMessage(Handle(), UDM_SETPOS32, 0, position_);
}

void TCustomUpDown::SetIncrement(int value) {
    // A zero or negative step becomes 1.
    increment_ = std::max(value, 1);
    ApplyIncrement();
}

void TCustomUpDown::SetOrientation(TUDOrientation value) {
    if (value == orientation_) return;
    orientation_ = value;
    // Width and height are swapped, so a 17x24 vertical control becomes 24x17 horizontally. While
    // loading, the stored bounds are taken as already fitting the orientation.
    if (!(ComponentState() & csLoading)) SetBounds(Left(), Top(), Height(), Width());
    // Orientation, alignment, arrow keys, thousands and wrap are all window styles, so these
    // setters rebuild the window. Before a handle exists nothing is rebuilt, and CreateParams
    // reads the field later.
    RecreateWnd();
}

void TCustomUpDown::SetAlignButton(TUDAlignButton value) {
    if (value == alignButton_) return;
    alignButton_ = value;
    RecreateWnd();
}

void TCustomUpDown::SetArrowKeys(bool value) {
    if (value == arrowKeys_) return;
    arrowKeys_ = value;
    RecreateWnd();
}

void TCustomUpDown::SetThousands(bool value) {
    if (value == thousands_) return;
    thousands_ = value;
    RecreateWnd();
}

void TCustomUpDown::SetWrap(bool value) {
    if (value == wrap_) return;
    wrap_ = value;
    RecreateWnd();
}

bool TCustomUpDown::DoCanChange(int newValue, int delta) {
    // OnChangingEx is asked first, with the target value and a direction taken from the sign of
    // delta. OnChanging runs only if the change is still allowed, so either handler can refuse it.
    bool allowChange = true;
    if (OnChangingEx) OnChangingEx(this, allowChange, newValue, delta > 0 ? updUp : delta < 0 ? updDown : updNone);
    if (allowChange && OnChanging) OnChanging(this, allowChange);
    return allowChange;
}

void TCustomUpDown::Click(TUDBtnType button) {
    if (OnClick) OnClick(this, button);
}

void TCustomUpDown::ScrollMessage(TMessage& message) {
    // SB_THUMBPOSITION is the only scroll code acted on; any other is answered with 0 and ignored.
    message.Result = 0;
    if (LOWORD(message.WParam) != SB_THUMBPOSITION) return;
    // previous is the cached value and now is the window's value; if they are equal, no click is
    // reported.
    const int previous = position_;
    const int now = Position();
    if (now == previous) return;
    // The step's own direction: a wrap from the top to the bottom is still a step up.
    Click(lastDelta_ > 0 ? btNext : lastDelta_ < 0 ? btPrev : now > previous ? btNext : btPrev);
}

void TCustomUpDown::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CN_NOTIFY: {
            // UDN_DELTAPOS arrives before the window moves the position. Other notifications are
            // dropped without reaching the base class.
            auto* header = reinterpret_cast<NMHDR*>(message.LParam);
            if (!header || header->code != UDN_DELTAPOS) return;
            auto* note = reinterpret_cast<NMUPDOWN*>(header);
            // The sum is taken in 64 bits so it cannot overflow: iPos INT32_MAX with iDelta 1
            // gives 2147483648, which is clamped back to INT32_MAX.
            const long long target = static_cast<long long>(note->iPos) + note->iDelta;
            const int newValue = static_cast<int>(std::clamp<long long>(target, INT32_MIN, INT32_MAX));
            // Kept for ScrollMessage, which follows this step and reads the step's direction from
            // it.
            lastDelta_ = note->iDelta;
            // A nonzero result tells the window to refuse the step, so the position stays as it
            // was.
            message.Result = DoCanChange(newValue, note->iDelta) ? 0 : 1;
            return;
        }
        case CN_HSCROLL:
        // Both scroll messages go to the same handler.
        case CN_VSCROLL: ScrollMessage(message); return;
        default: TWinControl::Dispatch(message);
    }
}

void TCustomUpDown::SetPropertyText(const std::string& name, const std::string& value) {
    // Each known name is parsed to its type and passed to its setter, so the clamping and
    // recreation rules above apply to loaded values too. Unknown names fall through to
    // TWinControl.
    if (SameText(name, "Min")) return SetMin(PropertyInt(name, value));
    if (SameText(name, "Max")) return SetMax(PropertyInt(name, value));
    if (SameText(name, "Position")) return SetPosition(PropertyInt(name, value));
    if (SameText(name, "Increment")) return SetIncrement(PropertyInt(name, value));
    if (SameText(name, "ArrowKeys")) return SetArrowKeys(PropertyBool(name, value));
    if (SameText(name, "Thousands")) return SetThousands(PropertyBool(name, value));
    if (SameText(name, "Wrap")) return SetWrap(PropertyBool(name, value));
    if (SameText(name, "Orientation"))
        return SetOrientation(
            PropertyEnum<TUDOrientation>(name, value, {{"udHorizontal", udHorizontal}, {"udVertical", udVertical}}));
    if (SameText(name, "AlignButton"))
        return SetAlignButton(PropertyEnum<TUDAlignButton>(name, value, {{"udLeft", udLeft}, {"udRight", udRight}}));
    TWinControl::SetPropertyText(name, value);
}

void TCustomUpDown::SetEvent(const std::string& name, const std::any& handler) {
    // Handlers are stored by name through AssignEvent; names not listed here go to the base class.
    if (SameText(name, "OnClick")) return AssignEvent(OnClick, name, handler);
    if (SameText(name, "OnChanging")) return AssignEvent(OnChanging, name, handler);
    if (SameText(name, "OnChangingEx")) return AssignEvent(OnChangingEx, name, handler);
    TWinControl::SetEvent(name, handler);
}

// ---- TTrackBar

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner) {
    // Unlike the up-down, the trackbar takes tab stops and click events, and it paints on the
    // button face color rather than its parent's color.
    SetControlStyle(csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks);
    SetTabStop(true);
    SetColor(clBtnFace);
    SetParentColor(false);
    // The default size is 150 by 45, a horizontal layout; SetOrientation swaps width and height.
    StoreBounds(0, 0, 150, 45);
}

void TTrackBar::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, TRACKBAR_CLASS);
    // TBS_FIXEDLENGTH lets TBM_SETTHUMBLENGTH set the thumb size, and TBS_ENABLESELRANGE lets the
    // selection range show. Both are always on.
    params.Style |= TBS_FIXEDLENGTH | TBS_ENABLESELRANGE;
    if (orientation_ == trVertical) params.Style |= TBS_VERT;
    static constexpr DWORD kTickMarks[] = {TBS_BOTTOM, TBS_TOP, TBS_BOTH};
    // The array follows the enum's order: tmBottomRight picks TBS_BOTTOM, tmTopLeft picks TBS_TOP
    // and tmBoth picks TBS_BOTH. A new TTickMark value needs an entry here.
    params.Style |= kTickMarks[static_cast<int>(tickMarks_)];
    if (tickStyle_ == tsNone) params.Style |= TBS_NOTICKS;
    // tsManual adds neither flag, so ticks appear only where SetTick puts them.
    if (tickStyle_ == tsAuto) params.Style |= TBS_AUTOTICKS;
    if (!sliderVisible_) params.Style |= TBS_NOTHUMB;
}

void TTrackBar::CreateWnd() {
    TWinControl::CreateWnd();
    HWND hwnd = Handle();
    // Each setting kept in a field is replayed to the new window, since everything sent to an
    // earlier window is lost with it on RecreateWnd.
    SendMessage(hwnd, TBM_SETTHUMBLENGTH, static_cast<WPARAM>(thumbLength_), 0);
    SendMessage(hwnd, TBM_SETLINESIZE, 0, lineSize_);
    SendMessage(hwnd, TBM_SETPAGESIZE, 0, pageSize_);
    SendMessage(hwnd, TBM_SETRANGEMIN, 0, min_);
    SendMessage(hwnd, TBM_SETRANGEMAX, 0, max_);
    // The selection follows the range so its bounds are read against it, and the position is set
    // after both. The tick frequency comes last, with a redraw.
    ApplySelection();
    SendMessage(hwnd, TBM_SETPOS, 1, position_);
    SendMessage(hwnd, TBM_SETTICFREQ, static_cast<WPARAM>(frequency_), 1);
}

void TTrackBar::SetRange(int minimum, int maximum) {
    min_ = minimum;
    // A maximum below the minimum is raised to it: SetRange(5, 2) gives 5..5.
    max_ = std::max(minimum, maximum);
    position_ = std::clamp(position_, min_, max_);
    if (!HandleAllocated()) return;
    SendMessage(Handle(), TBM_SETRANGEMIN, 0, min_);
    // Only the second message asks for a redraw, so the control repaints once for both bounds.
    SendMessage(Handle(), TBM_SETRANGEMAX, 1, max_);
    // The frequency is sent again so automatic ticks are laid out over the new range.
    SendMessage(Handle(), TBM_SETTICFREQ, static_cast<WPARAM>(frequency_), 1);
}

void TTrackBar::SetMin(int value) {
    // Example: Min 0, Max 10; SetMin(20) gives the range 20..20, and Position clamps to 20.
    SetRange(value, std::max(value, max_));
}

void TTrackBar::SetMax(int value) {
    // Example: Min 0; SetMax(-5) lowers Min too, giving -5..-5.
    SetRange(std::min(min_, value), value);
}

int TTrackBar::Position() {
    // The window's position wins when there is a window, since dragging and keys move the thumb
    // without SetPosition.
    if (HandleAllocated()) position_ = static_cast<int>(SendMessage(Handle(), TBM_GETPOS, 0, 0));
    return position_;
}

void TTrackBar::SetPosition(int value) {
    value = std::clamp(value, min_, max_);
    // Comparing against the window's position, not the cached field, means OnChange fires only
    // when the shown value actually moves.
    if (value == Position()) return;
    position_ = value;
    if (HandleAllocated()) SendMessage(Handle(), TBM_SETPOS, 1, position_);
    Changed();
}

void TTrackBar::SetFrequency(int value) {
    // A frequency below 1 is raised to 1.
    frequency_ = std::max(value, 1);
    if (HandleAllocated()) SendMessage(Handle(), TBM_SETTICFREQ, static_cast<WPARAM>(frequency_), 1);
}

void TTrackBar::SetLineSize(int value) {
    // Negative line and page sizes become 0.
    lineSize_ = std::max(value, 0);
    if (HandleAllocated()) SendMessage(Handle(), TBM_SETLINESIZE, 0, lineSize_);
}

void TTrackBar::SetPageSize(int value) {
    pageSize_ = std::max(value, 0);
    if (HandleAllocated()) SendMessage(Handle(), TBM_SETPAGESIZE, 0, pageSize_);
}

void TTrackBar::SetOrientation(TTrackBarOrientation value) {
    if (value == orientation_) return;
    orientation_ = value;
    // As with the up-down, width and height swap outside loading: 150x45 becomes 45x150.
    if (!(ComponentState() & csLoading)) SetBounds(Left(), Top(), Height(), Width());
    RecreateWnd();
}

void TTrackBar::SetTickMarks(TTickMark value) {
    if (value == tickMarks_) return;
    tickMarks_ = value;
    RecreateWnd();
}

void TTrackBar::SetTickStyle(TTickStyle value) {
    if (value == tickStyle_) return;
    tickStyle_ = value;
    RecreateWnd();
}

void TTrackBar::SetTick(int value) {
    // Nothing is stored, so a tick set here is lost when the window is recreated, and it is
    // ignored before a window exists.
    if (HandleAllocated()) SendMessage(Handle(), TBM_SETTIC, 0, value);
}

void TTrackBar::ApplySelection() {
    if (!HandleAllocated()) return;
    // A selection needs its end above its start; equal or reversed bounds clear it. SelStart 3
    // with SelEnd 3 shows no selection.
    if (selEnd_ > selStart_) {
        SendMessage(Handle(), TBM_SETSELSTART, 0, selStart_);
        // Only the second message redraws, once for both bounds.
        SendMessage(Handle(), TBM_SETSELEND, 1, selEnd_);
    } else {
        SendMessage(Handle(), TBM_CLEARSEL, 1, 0);
    }
}

void TTrackBar::SetSelStart(int value) {
    selStart_ = value;
    ApplySelection();
}

void TTrackBar::SetSelEnd(int value) {
    selEnd_ = value;
    ApplySelection();
}

void TTrackBar::SetThumbLength(int value) {
    // A thumb length below 1 becomes 1.
    thumbLength_ = std::max(value, 1);
    if (HandleAllocated()) SendMessage(Handle(), TBM_SETTHUMBLENGTH, static_cast<WPARAM>(thumbLength_), 0);
}

void TTrackBar::SetSliderVisible(bool value) {
    if (value == sliderVisible_) return;
    sliderVisible_ = value;
    RecreateWnd();
}

void TTrackBar::Changed() {
    if (OnChange) OnChange(this);
}

void TTrackBar::Dispatch(TMessage& message) {
    if (message.Msg == CN_HSCROLL || message.Msg == CN_VSCROLL) {
        // The change is found by comparing the cached position with the window's. Reading the
        // window's position refreshes the cache, so the next comparison starts from here.
        message.Result = 0;
        const int previous = position_;
        if (Position() != previous) Changed();
        return;
    }
    TWinControl::Dispatch(message);
}

void TTrackBar::SetPropertyText(const std::string& name, const std::string& value) {
    // Values are parsed by type and go through the setters, so their clamping applies; names not
    // listed go on to TWinControl.
    if (SameText(name, "Min")) return SetMin(PropertyInt(name, value));
    if (SameText(name, "Max")) return SetMax(PropertyInt(name, value));
    if (SameText(name, "Position")) return SetPosition(PropertyInt(name, value));
    if (SameText(name, "Frequency")) return SetFrequency(PropertyInt(name, value));
    if (SameText(name, "LineSize")) return SetLineSize(PropertyInt(name, value));
    if (SameText(name, "PageSize")) return SetPageSize(PropertyInt(name, value));
    if (SameText(name, "ThumbLength")) return SetThumbLength(PropertyInt(name, value));
    if (SameText(name, "SliderVisible")) return SetSliderVisible(PropertyBool(name, value));
    if (SameText(name, "Orientation"))
        return SetOrientation(PropertyEnum<TTrackBarOrientation>(
            name, value, {{"trHorizontal", trHorizontal}, {"trVertical", trVertical}}));
    if (SameText(name, "TickMarks"))
        return SetTickMarks(PropertyEnum<TTickMark>(
            name, value, {{"tmBottomRight", tmBottomRight}, {"tmTopLeft", tmTopLeft}, {"tmBoth", tmBoth}}));
    if (SameText(name, "TickStyle"))
        return SetTickStyle(
            PropertyEnum<TTickStyle>(name, value, {{"tsNone", tsNone}, {"tsAuto", tsAuto}, {"tsManual", tsManual}}));
    TWinControl::SetPropertyText(name, value);
}

void TTrackBar::SetEvent(const std::string& name, const std::any& handler) {
    // Only OnChange is known here; other event names go to the base class.
    if (SameText(name, "OnChange")) return AssignEvent(OnChange, name, handler);
    TWinControl::SetEvent(name, handler);
}

}  // namespace parch
