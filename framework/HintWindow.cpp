/*
 * Shows a control's hint after a pause and takes it away again. THintController sees each message
 * before dispatch. A mouse move onto a new control with a hint starts a one-shot show timer on a
 * hidden timer window. When it fires, ShowHintNow checks the cursor again and lets the control
 * (CM_HINTSHOW) and Application->OnShowHint adjust or veto the hint. It then builds the window
 * from the application's hint-window class, sizes it with CalcHintRect, shows it with ActivateHint
 * and starts the hide timer. Clicks, keys and the wheel cancel everything. control_, window_ and
 * showTimerRunning_ hold the shared state.
 */
#include "framework/HintWindow.h"

#include <algorithm>

#include "framework/Application.h"
#include "framework/UtilWindow.h"
#include "framework/graphics/MeasuringDC.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/TextLayout.h"
#include "platform/win/WinApi.h"

namespace parch {

namespace {

// Timer ids on timerWindow_; TimerTick tells them apart by WParam.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kHideTimer = 2;
// Pixels between the border and the text; CalcHintRect and Paint both use it, so the measured size
// and the drawn inset stay in step.
constexpr int kMargin = 2;
// Measuring and drawing use the same format, so the text wraps the same way both times;
// DT_NOPREFIX draws '&' literally.
constexpr UINT kTextFormat = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;

// The control under the mouse: the windowless child under it, else the window's own control.
TControl* ControlUnderCursor() {
    POINT p;
    if (!GetCursorPos(&p)) return nullptr;
    HWND wnd = WindowFromPoint(p);
    // A window of the platform's own inside a control (the edit of a combo box) stands for the
    // control that holds it; a popup of no control (a dropped list) for none.
    TWinControl* win = TWinControl::FindControl(wnd);
    // Climbs only through child windows, so a popup or top-level window of no control ends the
    // search with nullptr.
    while (!win && wnd && (GetWindowLongPtr(wnd, GWL_STYLE) & WS_CHILD)) {
        wnd = GetAncestor(wnd, GA_PARENT);
        win = TWinControl::FindControl(wnd);
    }
    if (!win) return nullptr;
    POINT local = p;
    // wnd is now the window of the found control, so local is in that control's client
    // coordinates.
    ScreenToClient(wnd, &local);
    TControl* child = win->ControlAtPos(local, true);
    return child ? child : win;
}

// The control whose hint applies: the first up the chain with a hint text.
TControl* HintOwner(TControl* control) {
    for (TControl* c = control; c; c = c->Parent())
        if (!c->Hint().empty()) return c;
    return nullptr;
}

}  // namespace

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
    SetVisible(false);
    // Works without an application object, falling back to the system info colour.
    SetColor(Application ? Application->HintColor : clInfoBk);
    if (Screen) Font().Assign(Screen->HintFont());
}

THintWindow::~THintWindow() = default;

void THintWindow::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // Replaces the style entirely: a bordered popup, not a child. WS_EX_NOACTIVATE keeps focus
    // where it was.
    params.Style = WS_POPUP | WS_BORDER;
    params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    params.WndParent = Application ? Application->Handle() : nullptr;
    params.WindowClass.style |= CS_SAVEBITS;
}

RECT THintWindow::CalcHintRect(int maxWidth, const std::string& hint) {
    // A zero or negative width becomes 1. DT_CALCRECT with DT_WORDBREAK wraps at that width and
    // sets the bottom to the text height.
    RECT r{0, 0, std::max(maxWidth, 1), 0};
    TMeasuringDC measuring;
    HDC dc = measuring.Handle();
    HGDIOBJ old = SelectObject(dc, Font().Handle());
    DrawText(dc, hint.c_str(), -1, &r, kTextFormat | DT_CALCRECT);
    SelectObject(dc, old);
    // Room for the margins and the border.
    r.right += 2 * kMargin + 2 + 4;
    r.bottom += 2 * kMargin + 2;
    return r;
}

void THintWindow::ActivateHint(const RECT& rect, const std::string& hint) {
    SetText(hint);
    RECT r = rect;
    // Kept on the screen.
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Right and bottom are pulled in first, then left and top. A hint wider than the screen ends
    // at 0. Example: left 100, right 1400 on a 1280-wide screen shifts to -20..1260, then to
    // 0..1280.
    if (r.right > screenWidth) OffsetRect(&r, screenWidth - r.right, 0);
    if (r.bottom > screenHeight) OffsetRect(&r, 0, screenHeight - r.bottom);
    if (r.left < 0) OffsetRect(&r, -r.left, 0);
    if (r.top < 0) OffsetRect(&r, 0, -r.top);
    // The handle must exist before SetWindowPos uses it; SetBounds keeps the control's own bounds
    // matching the window.
    HandleNeeded();
    SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    SetWindowPos(Handle(), HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // Repaints the new text even when the size did not change.
    Invalidate();
}

void THintWindow::ReleaseHandle() {
    // Only hides; the window and its handle stay for the next hint.
    if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
}

bool THintWindow::IsHintShowing() const {
    // Handle() is not const, hence the cast; HandleAllocated is checked first so no window is
    // created here.
    return HandleAllocated() && IsWindowVisible(const_cast<THintWindow*>(this)->Handle());
}

void THintWindow::Paint() {
    TCanvas& canvas = Canvas();
    RECT r = ClientRect();
    canvas.Brush().SetColor(Color());
    canvas.FillRect(r);
    canvas.Brush().SetStyle(bsClear);
    // The text inset matches the margins CalcHintRect added.
    r = {r.left + kMargin + 1, r.top + kMargin, r.right - kMargin - 1, r.bottom - kMargin};
    DrawText(canvas.Handle(), Text().c_str(), -1, &r, kTextFormat);
}

void THintWindow::Dispatch(TMessage& message) {
    if (message.Msg == WM_NCHITTEST) {
        message.Result = HTTRANSPARENT;  // the mouse goes to what lies below
        return;
    }
    TCustomControl::Dispatch(message);
}

THintController::THintController() {
    // Every message of the timer window goes to TimerTick.
    timerWindow_ = AllocateHWnd([this](TMessage& message) { TimerTick(message); });
}

THintController::~THintController() {
    DeallocateHWnd(timerWindow_);
}

void THintController::MessageSeen(const MSG& msg) {
    switch (msg.message) {
        case WM_MOUSEMOVE:
            // Moves over the hint window itself are ignored, so the hint does not take itself
            // away.
            if (TWinControl::FindControl(msg.hwnd) == window_.get() && window_) return;
            MouseOver(ControlUnderCursor());
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        // control_ is cleared too, so the next move over the same control waits the full HintPause
        // again.
        case WM_MOUSEWHEEL: CancelHint(); break;
        default: break;
    }
}

void THintController::MouseIdle() {
    // Does nothing unless a hint is due or shown.
    if (!control_ && !(window_ && window_->IsHintShowing())) return;
    if (!ControlUnderCursor()) CancelHint();
}

void THintController::MouseOver(const TControl* control) {
    TControl* owner = HintOwner(const_cast<TControl*>(control));
    // The status hint (long part) is refreshed on every move, even when the owner is unchanged.
    if (Application) Application->SetHint(owner ? GetLongHint(owner->Hint()) : std::string());
    // Same owner: a running timer or a shown hint is left alone.
    if (owner == control_) return;
    // Read before HideHint hides the window.
    bool wasShowing = window_ && window_->IsHintShowing();
    HideHint();
    control_ = owner;
    // control_ is kept even when hints are off, so further moves over the same control stop at the
    // check above.
    if (!owner || !Application || !Application->ShowHint || !owner->ShowHint()) return;
    // Moving from one hint to the next shows the next one sooner.
    SetTimer(timerWindow_, kShowTimer,
             static_cast<UINT>(wasShowing ? Application->HintShortPause : Application->HintPause), nullptr);
    showTimerRunning_ = true;
}

void THintController::CancelHint() {
    HideHint();
    control_ = nullptr;
}

void THintController::HideHint() {
    // The hide timer is killed unconditionally; killing one that is not set just fails.
    if (showTimerRunning_) KillTimer(timerWindow_, kShowTimer);
    showTimerRunning_ = false;
    KillTimer(timerWindow_, kHideTimer);
    if (window_) window_->ReleaseHandle();
}

void THintController::ShowHintNow() {
    TControl* owner = HintOwner(ControlUnderCursor());
    if (!owner || owner != control_ || !Application) return;  // the mouse moved on meanwhile
    // A window holding the mouse (an open dropped list or menu, a drag) keeps hints away.
    if (GetCapture()) return;
    POINT cursor;
    GetCursorPos(&cursor);
    THintInfo info;
    info.HintControl = owner;
    info.CursorPos = owner->ScreenToClient(cursor);
    info.CursorRect = owner->ClientRect();
    info.HintPos = {cursor.x, cursor.y + GetSystemMetrics(SM_CYCURSOR)};
    info.HintMaxWidth = GetSystemMetrics(SM_CXSCREEN);
    info.HintColor = Application->HintColor;
    info.HintStr = GetShortHint(owner->Hint());
    info.HideTimeout = Application->HintHidePause;
    // The control answers 0 to allow the hint and may edit info on the way.
    bool canShow = owner->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
    if (Application->OnShowHint) Application->OnShowHint(info.HintStr, canShow, info);
    if (!canShow || info.HintStr.empty()) return;
    // The application's hint-window class makes the window; a new class takes effect here.
    THintWindowClass windowClass = Application->HintWindowClass();
    // The class is compared by name; a different name discards the old window.
    if (window_ && windowClass.ClassName != windowClassName_) window_.reset();
    if (!window_) {
        window_.reset(windowClass.Create ? windowClass.Create(nullptr) : new THintWindow(nullptr));
        windowClassName_ = windowClass.ClassName;
    }
    window_->SetColor(info.HintColor);
    RECT r = window_->CalcHintRect(info.HintMaxWidth, info.HintStr);
    // CalcHintRect answers at the origin; this moves it to HintPos, one cursor height below the
    // pointer.
    OffsetRect(&r, info.HintPos.x, info.HintPos.y);
    window_->ActivateHint(r, info.HintStr);
    // A timeout of zero or less keeps the hint until something else hides it.
    if (info.HideTimeout > 0) SetTimer(timerWindow_, kHideTimer, static_cast<UINT>(info.HideTimeout), nullptr);
}

void THintController::TimerTick(TMessage& message) {
    if (message.Msg != WM_TIMER) {
        message.Result = DefWindowProc(timerWindow_, message.Msg, message.WParam, message.LParam);
        return;
    }
    // Both timers fire once: each is killed on its first tick.
    KillTimer(timerWindow_, message.WParam);
    if (message.WParam == kShowTimer) {
        showTimerRunning_ = false;
        ShowHintNow();
    } else if (message.WParam == kHideTimer && window_) {
        window_->ReleaseHandle();
    }
}

}  // namespace parch
