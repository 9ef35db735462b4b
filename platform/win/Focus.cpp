/*
 * Keeps the shared active, focus and capture state in S() and sends the messages that follow each
 * change. ActivateWindow is the central path: it asks the CBT hook, deactivates the previous
 * top-level window and stores the new one. It then raises the new window within its band, sends
 * WM_ACTIVATEAPP when the owning thread changes, activates the new window, and gives it the focus
 * if its procedure did not take it. S().mutex is held only while state is read or written and is
 * released before each SendMessage, so values read before a send are checked again afterwards with
 * FindLive or IsWindow. The Get functions report a window only to its own thread, except
 * GetForegroundWindow.
 */
#include "platform/win/Focus.h"

#include "platform/win/Hooks.h"
#include "platform/win/Messages.h"
#include "platform/win/WinState.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"

namespace parch::win {

namespace {

// Returns hwnd only when it is live and belongs to the calling thread; otherwise null.
HWND OwnThreadOnly(HWND hwnd) {
    Window* w = FindLive(hwnd);
    return w && IsOwnThread(w) ? hwnd : nullptr;
}

// 0 for a null or dead handle, which SendActivateApp treats as no thread.
DWORD ThreadOf(HWND hwnd) {
    Lock lock(S().mutex);
    Window* w = FindLive(hwnd);
    return w ? w->threadId : 0;
}

void SendActivateApp(DWORD thread, bool active, DWORD otherThread) {
    if (!thread) return;
    std::vector<HWND> windows;
    {
        Lock lock(S().mutex);
        // Only top-level windows directly under the desktop are collected, under the lock; the
        // messages go out after it is released.
        for (Window* w : S().desktop->children)
            if (w->threadId == thread) windows.push_back(w->handle);
    }
    for (HWND h : windows) SendMessage(h, WM_ACTIVATEAPP, active ? 1 : 0, otherThread);
}

// Moves the focus without asking the hooks.
void MoveFocus(HWND hwnd, HWND previous) {
    {
        Lock lock(S().mutex);
        S().focus = hwnd;
    }
    // WM_KILLFOCUS goes first. Its handler may move the focus again, so WM_SETFOCUS is sent only
    // if hwnd still holds it.
    if (previous && IsWindow(previous)) SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    bool stillFocused;
    {
        Lock lock(S().mutex);
        stillFocused = hwnd && S().focus == hwnd;
    }
    if (stillFocused) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
}

// A window that activation can move to: live top-level, visible, enabled, not WS_EX_NOACTIVATE,
// and not the one being left.
bool CanBeActivated(const Window* w, const Window* except) {
    return w && w != except && IsTopLevel(w) && !w->destroying && (w->style & WS_VISIBLE) &&
           !(w->style & WS_DISABLED) && !(w->exStyle & WS_EX_NOACTIVATE);
}

}  // namespace

bool ActivateWindow(HWND hwnd, bool byMouse) {
    HWND previous;
    {
        Lock lock(S().mutex);
        previous = S().active;
        if (hwnd) {
            Window* w = FindLive(hwnd);
            // A child is replaced by its top-level window; one whose top-level window is not
            // directly under the desktop cannot be activated.
            if (!w || TopLevelOf(w)->parent != S().desktop) return false;
            hwnd = TopLevelOf(w)->handle;
        }
        // Already active: nothing is sent and the call counts as success.
        if (previous == hwnd) return true;
    }
    CBTACTIVATESTRUCT cbt{byMouse ? 1 : 0, previous};
    // A nonzero hook answer vetoes the change before anything is sent; deactivating to null does
    // not ask the hook.
    if (hwnd && CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt)))
        return false;
    if (previous && IsWindow(previous)) {
        SendMessage(previous, WM_NCACTIVATE, 0, 0);
        SendMessage(previous, WM_ACTIVATE, MAKELONG(WA_INACTIVE, static_cast<WORD>(IsIconic(previous))),
                    reinterpret_cast<LPARAM>(hwnd));
    }
    // Both threads are read before the switch so that WM_ACTIVATEAPP can name the other side.
    DWORD oldThread = ThreadOf(previous);
    DWORD newThread = ThreadOf(hwnd);
    {
        Lock lock(S().mutex);
        // The previous window's handlers may have destroyed hwnd; the state then becomes no active
        // window.
        if (hwnd && !FindLive(hwnd)) hwnd = nullptr;
        S().active = hwnd;
    }
    if (hwnd) {
        bool onTop;
        {
            Lock lock(S().mutex);
            Window* w = FindLive(hwnd);
            // On top of its band: no topmost window of the same kind stands above it.
            onTop = true;
            const std::vector<Window*> none;
            // Only siblings listed before w are checked. Any of them with the same WS_EX_TOPMOST
            // bit means w is raised to HWND_TOP.
            for (Window* s : w ? w->parent->children : none) {
                if (s == w) break;
                if (((s->exStyle ^ w->exStyle) & WS_EX_TOPMOST) == 0) onTop = false;
            }
        }
        if (!onTop) SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    }
    // The old thread is told first that it lost activation, then the new thread that it gained it.
    if (oldThread != newThread) {
        SendActivateApp(oldThread, false, newThread);
        SendActivateApp(newThread, true, oldThread);
    }
    if (hwnd && IsWindow(hwnd)) {
        SendMessage(hwnd, WM_NCACTIVATE, 1, 0);
        SendMessage(hwnd, WM_ACTIVATE,
                    MAKELONG(byMouse ? WA_CLICKACTIVE : WA_ACTIVE, static_cast<WORD>(IsIconic(hwnd))),
                    reinterpret_cast<LPARAM>(previous));
    }
    // The keyboard follows the active window: when the focus is not inside it by now (its
    // procedure did not take it), the active window itself gets it.
    HWND focus;
    bool focusInside;
    bool iconic = hwnd && IsIconic(hwnd);
    {
        Lock lock(S().mutex);
        focus = S().focus;
        Window* f = FindLive(focus);
        focusInside = f && hwnd && TopLevelOf(f)->handle == hwnd;
        // A handler changed the active window meanwhile; that change wins and the focus is left
        // alone.
        if (S().active != hwnd) return true;
    }
    // A minimized or null active window clears the focus instead of taking it; when there is no
    // focus to clear, nothing happens.
    if (!focusInside && (focus || (hwnd && !iconic))) MoveFocus(hwnd && !iconic ? hwnd : nullptr, focus);
    return true;
}

void ActivateOtherWindow(HWND hwnd) {
    HWND next = nullptr;
    {
        Lock lock(S().mutex);
        Window* w = FindLive(hwnd);
        // Prefers hwnd's owner; otherwise the first activatable desktop child; with neither, next
        // stays null and activation is cleared.
        if (w && CanBeActivated(w->owner, w)) {
            next = w->owner->handle;
        } else {
            for (Window* c : S().desktop->children)
                if (CanBeActivated(c, w)) {
                    next = c->handle;
                    break;
                }
        }
    }
    ActivateWindow(next, false);
}

// Capture and focus held by hwnd or its descendants are released. The focus moves to the parent
// for a child window, and to nobody for a top-level window.
void ReleaseInputFrom(HWND hwnd) {
    HWND capture, focus, parent = nullptr;
    bool captureInside, focusInside;
    {
        Lock lock(S().mutex);
        Window* w = FindLive(hwnd);
        if (!w) return;
        capture = S().capture;
        focus = S().focus;
        Window* c = FindLive(capture);
        Window* f = FindLive(focus);
        captureInside = c && (c == w || IsDescendant(w, c));
        focusInside = f && (f == w || IsDescendant(w, f));
        if ((w->style & WS_CHILD) && !w->parent->isRoot) parent = w->parent->handle;
    }
    if (captureInside) ReleaseCapture();
    if (focusInside) SetFocus(parent);
}

void ForgetWindow(HWND hwnd) {
    State& s = S();
    // Clears each of the six state slots that holds hwnd.
    for (HWND* slot : {&s.active, &s.focus, &s.capture, &s.cursorWindow, &s.tracking.hwnd, &s.lastClick.hwnd})
        if (*slot == hwnd) *slot = nullptr;
}

}  // namespace parch::win

namespace parch {

using namespace win;

HWND SetFocus(HWND hwnd) {
    HWND previous = GetFocus();
    if (hwnd) {
        HWND top;
        bool activatable;
        {
            Lock lock(S().mutex);
            Window* w = FindLive(hwnd);
            // Only live windows of the calling thread can take the focus; ERROR_ACCESS_DENIED
            // separates a foreign window from a dead one.
            if (!w || !IsOwnThread(w)) {
                SetLastError(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            if (hwnd == previous) return previous;
            // Fails when hwnd or any ancestor below the root is minimized or disabled.
            for (Window* cur = w; cur && !cur->isRoot; cur = cur->parent)
                if (cur->style & (WS_MINIMIZE | WS_DISABLED)) return nullptr;
            top = TopLevelOf(w)->handle;
            activatable = TopLevelOf(w)->parent == S().desktop;
        }
        if (CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(previous)))
            return nullptr;
        // Focusing into an inactive top-level window activates it first. The call fails if
        // activation was vetoed, hwnd died, or another window ended up active.
        if (activatable && GetActiveWindow() != top) {
            if (!ActivateWindow(top, false) || !IsWindow(hwnd) || GetActiveWindow() != top) return nullptr;
        }
        // The focus is read again because activation may have moved it.
        MoveFocus(hwnd, GetFocus());
        return previous;
    }
    // Clearing the focus also asks the hook, with a null wParam.
    if (CallHooks(WH_CBT, HCBT_SETFOCUS, 0, reinterpret_cast<LPARAM>(previous))) return nullptr;
    if (previous) MoveFocus(nullptr, previous);
    return previous;
}

HWND GetFocus() {
    Lock lock(S().mutex);
    return OwnThreadOnly(S().focus);
}

HWND SetActiveWindow(HWND hwnd) {
    HWND previous = GetActiveWindow();
    if (hwnd) {
        Lock lock(S().mutex);
        Window* w = FindLive(hwnd);
        if (!w || !IsOwnThread(w)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    // Returns null also when activation is vetoed by the hook or refused.
    return ActivateWindow(hwnd, false) ? previous : nullptr;
}

HWND GetActiveWindow() {
    Lock lock(S().mutex);
    return OwnThreadOnly(S().active);
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) return 0;
    return ActivateWindow(hwnd, false) ? 1 : 0;
}

HWND GetForegroundWindow() {
    Lock lock(S().mutex);
    // Not limited to the calling thread, unlike GetActiveWindow.
    return S().active;
}

HWND SetCapture(HWND hwnd) {
    HWND previous;
    {
        Lock lock(S().mutex);
        // A null or dead hwnd fails without touching the capture.
        if (!FindLive(hwnd)) return nullptr;
        previous = S().capture;
        S().capture = hwnd;
    }
    // The old captor gets WM_CAPTURECHANGED with the new one in lParam.
    if (previous && previous != hwnd) SendMessage(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return previous;
}

BOOL ReleaseCapture() {
    HWND previous;
    {
        Lock lock(S().mutex);
        previous = S().capture;
        S().capture = nullptr;
    }
    if (previous) SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
    return 1;
}

HWND GetCapture() {
    Lock lock(S().mutex);
    return OwnThreadOnly(S().capture);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled;
    {
        Lock lock(S().mutex);
        Window* w = FindLive(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // Enabling clears the bit before WM_ENABLE. Disabling first sends WM_CANCELMODE while hwnd
        // is still enabled, then sets the bit, drops the focus, and only then sends WM_ENABLE 0.
        if (enable && wasDisabled) w->style &= ~WS_DISABLED;
    }
    if (enable && wasDisabled) {
        SendMessage(hwnd, WM_ENABLE, 1, 0);
    } else if (!enable && !wasDisabled) {
        SendMessage(hwnd, WM_CANCELMODE, 0, 0);
        {
            Lock lock(S().mutex);
            if (Window* w = FindLive(hwnd)) w->style |= WS_DISABLED;
        }
        // Only focus on hwnd itself is dropped, not focus held by its children.
        if (GetFocus() == hwnd) SetFocus(nullptr);
        SendMessage(hwnd, WM_ENABLE, 0, 0);
    }
    // Returns the earlier disabled state, not success.
    return wasDisabled ? 1 : 0;
}

}  // namespace parch
