/*
 * Places, sizes, shows, hides, minimizes and maximizes windows, and maps points between their
 * coordinate spaces. SetWindowPos is the core. It normalizes the flags, sends WM_WINDOWPOSCHANGING
 * and WM_NCCALCSIZE, stores the rectangles, z-order and visibility under the lock, and tells the
 * geometry listener. It then activates the window and sends WM_WINDOWPOSCHANGED. ShowWindow and
 * ApplyMinMax turn show commands into a MinMaximize state change followed by a SetWindowPos call.
 * Calls made for another thread's window are carried out on that thread. Messages are sent with
 * the lock released.
 */
#include "platform/win/WindowPos.h"

#include <algorithm>

#include "platform/win/Focus.h"
#include "platform/win/Hooks.h"
#include "platform/win/Messages.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WinState.h"
#include "platform/win/WindowSideTable.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowTree.h"

namespace parch::win {

namespace {

GeometryListener& TheGeometryListener() {
    // Allocated once and never destroyed, so it stays usable during static destruction.
    static GeometryListener* listener = new GeometryListener;
    return *listener;
}

LPARAM PackPoint(int x, int y) {
    // Each coordinate is cut to 16 bits, so -1 becomes 0xFFFF in its half.
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

RECT Offset(RECT r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The popups hidden because their owner was minimized; they come back with it.
WindowSideTable<bool>& HiddenWithOwner() {
    static WindowSideTable<bool> table;  // guarded by the window system's lock
    return table;
}

// Hides the owner's visible popups (WM_SHOWWINDOW with SW_PARENTCLOSING) or shows those it hid
// (SW_PARENTOPENING), without activating anything.
void ShowPopupsOfOwner(HWND owner, bool show) {
    // Only the desktop's direct children are scanned. Hiding marks each visible popup; showing
    // takes only marked popups and clears their marks. A popup that was already hidden before its
    // owner was minimized therefore stays hidden. Handles are gathered under the lock and the
    // messages are sent after it is released; IsWindow skips a popup destroyed during
    // WM_SHOWWINDOW.
    std::vector<HWND> popups;
    {
        Lock lock(S().mutex);
        for (Window* c : S().desktop->children) {
            if (!c->owner || c->owner->handle != owner || c->destroying) continue;
            const bool marked = HiddenWithOwner().Find(c->handle) != nullptr;
            if (show ? marked : (c->style & WS_VISIBLE) != 0) popups.push_back(c->handle);
            if (show && marked) HiddenWithOwner().Erase(c->handle);
            if (!show && (c->style & WS_VISIBLE)) HiddenWithOwner().Get(c->handle) = true;
        }
    }
    const UINT keep = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    for (HWND h : popups) {
        SendMessage(h, WM_SHOWWINDOW, show ? 1 : 0, show ? SW_PARENTOPENING : SW_PARENTCLOSING);
        if (IsWindow(h)) SetWindowPos(h, nullptr, 0, 0, 0, 0, keep | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    }
}

bool OwnedBy(const Window* w, const Window* owner) {
    // Follows the whole owner chain, so windows owned indirectly also match.
    for (const Window* o = w->owner; o; o = o->owner)
        if (o == owner) return true;
    return false;
}

// Owned windows stay above their owner: after the owner moved in the z-order they are put
// back right above it, in their present order (lock held).
void RaiseOwnedAbove(Window* w) {
    // The front of the list is the top. Owned windows in the same topmost band are taken out and
    // reinserted just before w, which puts them directly above it. For example, [A, W, B] with B
    // owned by W becomes [A, B, W].
    auto& list = w->parent->children;
    std::vector<Window*> owned;
    bool topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
    for (Window* s : list)
        if (OwnedBy(s, w) && ((s->exStyle & WS_EX_TOPMOST) != 0) == topmost) owned.push_back(s);
    if (owned.empty()) return;
    for (Window* s : owned) std::erase(list, s);
    auto at = std::find(list.begin(), list.end(), w);
    list.insert(at, owned.begin(), owned.end());
}

// Drops z-order requests that would change nothing (lock held).
bool ZOrderUnchanged(const Window* w, HWND after) {
    // HWND_TOP is a no-op for a non-topmost window sitting right below the topmost band of a root
    // parent, since it cannot rise past that band. A handle counts as unchanged when that window
    // is already directly above w.
    const auto& siblings = w->parent->children;
    auto it = std::find(siblings.begin(), siblings.end(), w);
    bool topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
    if (after == w->handle) return true;
    if (after == HWND_TOP)
        return it == siblings.begin() || (!topmost && ((*(it - 1))->exStyle & WS_EX_TOPMOST) && w->parent->isRoot);
    if (after == HWND_BOTTOM) return it + 1 == siblings.end() && !topmost;
    if (after == HWND_TOPMOST) return topmost && it == siblings.begin();
    if (after == HWND_NOTOPMOST) return !topmost;
    return it != siblings.begin() && (*(it - 1))->handle == after;
}

// When changed is false the state did not change and rect is unset.
struct MinMaxResult {
    bool changed = false;
    RECT rect;
};

RECT MaximizedRect(HWND hwnd) {
    // Starts from the defaults, and the WM_GETMINMAXINFO handler may adjust position and size.
    MINMAXINFO info = DefaultMinMaxInfo(hwnd);
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return {info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
            info.ptMaxPosition.y + info.ptMaxSize.y};
}

bool IsMinimizeCommand(int command) {
    return command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE ||
           command == SW_FORCEMINIMIZE;
}

// Changes the minimized and maximized state bits and tells where the window goes.
MinMaxResult MinMaximize(HWND hwnd, int command) {
    // A nonzero answer from the CBT hook vetoes the change. normalRect is saved only when neither
    // bit is set, so it keeps the size the window had before any minimize or maximize.
    MinMaxResult result;
    if (CallHooks(WH_CBT, HCBT_MINMAX, reinterpret_cast<WPARAM>(hwnd), command) != 0) return result;
    DWORD style;
    {
        Lock lock(S().mutex);
        Window* w = FindLive(hwnd);
        if (!w) return result;
        style = w->style;
        if (!(style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normalRect = w->windowRect;
    }
    bool wantMaximized = false;
    if (IsMinimizeCommand(command)) {
        if (style & WS_MINIMIZE) return result;
        Lock lock(S().mutex);
        Window* w = FindLive(hwnd);
        if (!w) return result;
        w->restoreMaximized = (style & WS_MAXIMIZE) != 0;
        w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
        SIZE size{GetSystemMetrics(SM_CXMINIMIZED), GetSystemMetrics(SM_CYMINIMIZED)};
        POINT at{-32000, -32000};
        // A minimized child sits at the bottom left of its parent's client area. For a client
        // height of 400 and a minimized height of 30, y is 370.
        if (!IsTopLevel(w)) at = {0, w->parent->clientRect.bottom - w->parent->clientRect.top - size.cy};
        result.rect = {at.x, at.y, at.x + size.cx, at.y + size.cy};
        result.changed = true;
        return result;
    }
    // Maximizing an already maximized window does nothing. Restoring from minimized goes back to
    // maximized if the window was maximized before. A restore of a window with neither bit set
    // does nothing.
    if (command == SW_MAXIMIZE) {
        if (style & WS_MAXIMIZE) return result;
        wantMaximized = true;
    } else if (style & WS_MINIMIZE) {
        wantMaximized = false;
        Lock lock(S().mutex);
        if (Window* w = FindLive(hwnd)) wantMaximized = w->restoreMaximized;
    } else if (!(style & WS_MAXIMIZE)) {
        return result;
    }
    // Computed before locking because MaximizedRect sends a message.
    RECT target = wantMaximized ? MaximizedRect(hwnd) : RECT{};
    Lock lock(S().mutex);
    Window* w = FindLive(hwnd);
    if (!w) return result;
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    if (wantMaximized) w->style |= WS_MAXIMIZE;
    w->restoreMaximized = false;
    result.rect = wantMaximized ? target : w->normalRect;
    result.changed = true;
    return result;
}

// What follows hiding a window: another window becomes active, and the focus leaves it.
void AfterHide(HWND hwnd) {
    // Focus inside the hidden window moves to the parent of a child, or to nothing for a top-level
    // window.
    if (GetActiveWindow() == hwnd) ActivateOtherWindow(hwnd);
    HWND focus = GetFocus();
    if (focus && (focus == hwnd || IsChild(hwnd, focus))) {
        HWND parent = GetParent(hwnd);
        Lock lock(S().mutex);
        Window* w = FindLive(hwnd);
        bool child = w && (w->style & WS_CHILD);
        lock.unlock();
        SetFocus(child ? parent : nullptr);
    }
}

// A window is placed by its own thread: a call from elsewhere runs there, as a sent message
// would. True when the call was handled here (forwarded, or the window does not exist).
bool RunOnOwnThread(HWND hwnd, const std::function<BOOL()>& call, BOOL& result) {
    {
        Lock lock(S().mutex);
        Window* w = FindLive(hwnd);
        if (w && IsOwnThread(w)) return false;
    }
    LRESULT answer = 0;
    if (!CallOnWindowThread(
            hwnd, [&] { return static_cast<LRESULT>(call()); }, answer)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        result = 0;
        return true;
    }
    result = static_cast<BOOL>(answer);
    return true;
}

}  // namespace

void ApplyMinMax(HWND hwnd, int command, bool show) {
    MinMaxResult mm = MinMaximize(hwnd, command);
    if (!mm.changed) return;
    // The window is placed at the state's rectangle without changing the z-order or activation.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_STATECHANGED | (show ? SWP_SHOWWINDOW : 0);
    SetWindowPos(hwnd, nullptr, mm.rect.left, mm.rect.top, mm.rect.right - mm.rect.left, mm.rect.bottom - mm.rect.top,
                 flags);
}

void SetGeometryListener(GeometryListener listener) {
    // The listener is replaced under the lock because SetWindowPos copies it under the same lock.
    Lock lock(S().mutex);
    TheGeometryListener() = std::move(listener);
}

}  // namespace parch::win

namespace parch {

using namespace win;

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    // The repeat drops SWP_ASYNCWINDOWPOS so a forwarded call does not post itself again.
    auto again = [=] { return SetWindowPos(hwnd, insertAfter, x, y, cx, cy, flags & ~SWP_ASYNCWINDOWPOS); };
    if (flags & SWP_ASYNCWINDOWPOS) {
        // Another thread's window is placed by its thread when it gets to it; the caller
        // does not wait.
        Lock lock(S().mutex);
        Window* w = FindLive(hwnd);
        if (w && !IsOwnThread(w)) {
            lock.unlock();
            return PostCallToWindowThread(hwnd, [again] { return static_cast<LRESULT>(again()); }) ? 1 : 0;
        }
    }
    BOOL forwarded;
    if (RunOnOwnThread(hwnd, again, forwarded)) return forwarded;
    WINDOWPOS pos{
        hwnd, insertAfter, x, y, std::max(cx, 0), std::max(cy, 0), flags & ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE)};
    RECT oldWindow, oldClient, oldScreen;
    bool childActivation = false;
    {
        Lock lock(S().mutex);
        Window* w = FindLive(hwnd);
        oldWindow = w->windowRect;
        oldClient = w->clientRect;
        oldScreen = WindowRectOnScreen(w);
        // A window frozen by WM_SETREDRAW is still shown: hiding it is a change, showing not.
        if ((w->style & WS_VISIBLE) || w->paint.frozen)
            pos.flags &= ~SWP_SHOWWINDOW;
        else
            pos.flags &= ~SWP_HIDEWINDOW;
        // A request for the current size or position turns into SWP_NOSIZE or SWP_NOMOVE, so a
        // MoveWindow to the same rectangle changes nothing.
        if (!(pos.flags & SWP_NOSIZE) && pos.cx == oldWindow.right - oldWindow.left &&
            pos.cy == oldWindow.bottom - oldWindow.top)
            pos.flags |= SWP_NOSIZE;
        if (!(pos.flags & SWP_NOMOVE) && pos.x == oldWindow.left && pos.y == oldWindow.top) pos.flags |= SWP_NOMOVE;
        bool child = (w->style & (WS_CHILD | WS_POPUP)) == WS_CHILD || w->parent != S().desktop;
        // A child is not activated; asked to be, it hears WM_CHILDACTIVATE.
        childActivation = child && !(pos.flags & SWP_NOACTIVATE) && !(pos.flags & SWP_HIDEWINDOW);
        // Children and the window that is already active are never activated here. Any other
        // window being activated is also brought to HWND_TOP.
        if (child || S().active == hwnd) {
            pos.flags |= SWP_NOACTIVATE;
        } else if (!(pos.flags & SWP_NOACTIVATE)) {
            pos.flags &= ~SWP_NOZORDER;
            pos.hwndInsertAfter = HWND_TOP;
        }
        if (!(pos.flags & SWP_NOZORDER) && ZOrderUnchanged(w, pos.hwndInsertAfter)) pos.flags |= SWP_NOZORDER;
    }
    // The handler may rewrite pos, so hwnd is restored and the sizes are clamped again.
    if (!(pos.flags & SWP_NOSENDCHANGING)) {
        SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        if (!IsWindow(hwnd)) return 0;
        pos.hwnd = hwnd;
        pos.cx = std::max(pos.cx, 0);
        pos.cy = std::max(pos.cy, 0);
    }
    RECT newWindow =
        PlacedRect((pos.flags & SWP_NOMOVE) ? oldWindow.left : pos.x, (pos.flags & SWP_NOMOVE) ? oldWindow.top : pos.y,
                   (pos.flags & SWP_NOSIZE) ? oldWindow.right - oldWindow.left : pos.cx,
                   (pos.flags & SWP_NOSIZE) ? oldWindow.bottom - oldWindow.top : pos.cy);
    // Without WM_NCCALCSIZE the client area just moves with the window.
    RECT newClient = Offset(oldClient, newWindow.left - oldWindow.left, newWindow.top - oldWindow.top);
    bool sizeChanged = newWindow.right - newWindow.left != oldWindow.right - oldWindow.left ||
                       newWindow.bottom - newWindow.top != oldWindow.bottom - oldWindow.top;
    if (sizeChanged || (pos.flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS params;
        params.rgrc[0] = newWindow;
        params.rgrc[1] = oldWindow;
        params.rgrc[2] = oldClient;
        params.lppos = &pos;
        SendMessage(hwnd, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&params));
        if (!IsWindow(hwnd)) return 0;
        // The handler leaves the new client rectangle in rgrc[0].
        newClient = params.rgrc[0];
    }
    bool shown = false;
    bool hidden = false;
    GeometryListener listener;
    {
        Lock lock(S().mutex);
        Window* w = FindLive(hwnd);
        if (!w) return 0;
        w->windowRect = newWindow;
        w->clientRect = newClient;
        if (!(pos.flags & SWP_NOZORDER)) {
            LinkWindow(w, w->parent, pos.hwndInsertAfter);
            // Owned windows follow their owner unless SWP_NOOWNERZORDER is given.
            if (IsTopLevel(w) && !(pos.flags & SWP_NOOWNERZORDER)) RaiseOwnedAbove(w);
        }
        if (pos.flags & SWP_SHOWWINDOW) {
            w->style |= WS_VISIBLE;
            shown = true;
        }
        if (pos.flags & SWP_HIDEWINDOW) {
            w->style &= ~WS_VISIBLE;
            w->paint.frozen = false;
            hidden = true;
        }
        // The client flags now describe what actually changed, for the listener and
        // WM_WINDOWPOSCHANGED.
        if (newClient.right - newClient.left == oldClient.right - oldClient.left &&
            newClient.bottom - newClient.top == oldClient.bottom - oldClient.top)
            pos.flags |= SWP_NOCLIENTSIZE;
        if (newClient.left == oldClient.left && newClient.top == oldClient.top) pos.flags |= SWP_NOCLIENTMOVE;
        // Copied so it can be called after the lock is released.
        listener = TheGeometryListener();
    }
    if (listener) listener(hwnd, oldScreen, pos);
    if (!(pos.flags & SWP_NOACTIVATE) && !hidden) ActivateWindow(hwnd, false);
    if (childActivation) SendMessage(hwnd, WM_CHILDACTIVATE, 0, 0);
    constexpr UINT kNothing = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE;
    // WM_WINDOWPOSCHANGED is sent only when something moved, was sized or reordered, the frame
    // changed, or visibility changed.
    if ((pos.flags & kNothing) != kNothing || (pos.flags & (SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_HIDEWINDOW)) ||
        shown || hidden)
        SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    if (hidden && IsWindow(hwnd)) AfterHide(hwnd);
    return 1;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Returns whether the window was visible before the call, where a frozen window counts as visible.
// Minimizing a top-level window first hides its owned popups, and leaving the minimized state
// shows them again.
BOOL ShowWindow(HWND hwnd, int command) {
    BOOL forwarded;
    if (RunOnOwnThread(
            hwnd, [=] { return ShowWindow(hwnd, command); }, forwarded))
        return forwarded;
    bool wasVisible;
    bool child;
    RECT rect;
    {
        Lock lock(S().mutex);
        Window* w = FindLive(hwnd);
        if (!w) return 0;
        wasVisible = (w->style & WS_VISIBLE) || w->paint.frozen;
        child = (w->style & WS_CHILD) != 0;
        rect = w->windowRect;
    }
    UINT swp = 0;
    bool showFlag = command != SW_HIDE;
    const bool wasIconic = IsIconic(hwnd);
    if (!child && !wasIconic && IsMinimizeCommand(command)) ShowPopupsOfOwner(hwnd, false);
    // Switches to the state's rectangle, or keeps size and position when the state did not change.
    auto applyState = [&](int cmd) {
        MinMaxResult mm = MinMaximize(hwnd, cmd);
        if (mm.changed) {
            rect = mm.rect;
            swp |= SWP_STATECHANGED | SWP_FRAMECHANGED;
        } else {
            swp |= SWP_NOSIZE | SWP_NOMOVE;
        }
    };
    switch (command) {
        case SW_HIDE:
            // Hiding a hidden window sends nothing and returns 0.
            if (!wasVisible) return 0;
            swp |= SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE;
            if (hwnd != GetActiveWindow()) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
            break;
        case SW_SHOWMINNOACTIVE:
        case SW_MINIMIZE:
        case SW_FORCEMINIMIZE: swp |= SWP_NOACTIVATE | SWP_NOZORDER; [[fallthrough]];
        case SW_SHOWMINIMIZED:
            swp |= SWP_SHOWWINDOW | SWP_FRAMECHANGED;
            applyState(command);
            break;
        case SW_SHOWMAXIMIZED:
            if (!wasVisible) swp |= SWP_SHOWWINDOW;
            swp |= SWP_FRAMECHANGED;
            applyState(SW_MAXIMIZE);
            break;
        case SW_SHOWNA:
            swp |= SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
            if (child) swp |= SWP_NOZORDER;
            break;
        case SW_SHOW:
            // Showing a visible window sends nothing and returns 1.
            if (wasVisible) return 1;
            swp |= SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
            if (child) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
            break;
        case SW_SHOWNOACTIVATE: swp |= SWP_NOACTIVATE | SWP_NOZORDER; [[fallthrough]];
        case SW_RESTORE:
        case SW_SHOWNORMAL:
        case SW_SHOWDEFAULT:
            if (!wasVisible) swp |= SWP_SHOWWINDOW;
            if (IsIconic(hwnd) || IsZoomed(hwnd))
                applyState(SW_RESTORE);
            else
                swp |= SWP_NOSIZE | SWP_NOMOVE;
            if (child) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
            break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return wasVisible;
    }
    // WM_SHOWWINDOW is sent only when visibility flips, or for SW_SHOWNA. It is skipped for
    // maximizing and for any state change.
    if ((showFlag != wasVisible || command == SW_SHOWNA) && command != SW_SHOWMAXIMIZED && !(swp & SWP_STATECHANGED)) {
        SendMessage(hwnd, WM_SHOWWINDOW, showFlag ? 1 : 0, 0);
        if (!IsWindow(hwnd)) return wasVisible;
    }
    HWND parent = GetAncestor(hwnd, GA_PARENT);
    if (child && !IsWindowVisible(parent)) {
        // Under a hidden parent only the style bit changes; nothing is placed or activated.
        {
            Lock lock(S().mutex);
            if (Window* w = FindLive(hwnd)) {
                if (showFlag && !w->paint.frozen) w->style |= WS_VISIBLE;
                if (!showFlag) {
                    w->style &= ~WS_VISIBLE;
                    w->paint.frozen = false;
                }
            }
        }
        if (swp & SWP_STATECHANGED)
            SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                         (swp & ~(SWP_SHOWWINDOW | SWP_HIDEWINDOW)) | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        // HWND_TOP is ignored wherever swp carries SWP_NOZORDER.
        SetWindowPos(hwnd, HWND_TOP, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, swp);
    }
    if (!child && wasIconic && !IsIconic(hwnd) && showFlag) ShowPopupsOfOwner(hwnd, true);
    // Minimizing without activation gives the activation to another window.
    bool minimizedAway = command == SW_MINIMIZE || command == SW_SHOWMINNOACTIVE || command == SW_FORCEMINIMIZE;
    if (minimizedAway && GetActiveWindow() == hwnd) ActivateOtherWindow(hwnd);
    bool needSize = false;
    RECT client{};
    DWORD style = 0;
    {
        Lock lock(S().mutex);
        // needSize marks the WM_SIZE and WM_MOVE that an overlapped window gets when it is first
        // shown. The flag is cleared under the lock so they are sent once.
        if (Window* w = FindLive(hwnd); w && w->needSize) {
            needSize = true;
            w->needSize = false;
            client = w->clientRect;
            style = w->style;
        }
    }
    if (needSize) {
        WPARAM type = (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED;
        SendMessage(hwnd, WM_SIZE, type, PackPoint(client.right - client.left, client.bottom - client.top));
        SendMessage(hwnd, WM_MOVE, 0, PackPoint(client.left, client.top));
    }
    return wasVisible;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    Lock lock(S().mutex);
    Window* w = Find(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    *rect = WindowRectOnScreen(w);
    return 1;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    Lock lock(S().mutex);
    Window* w = Find(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The root reports its window rectangle as its client area.
    const RECT& c = w->isRoot ? w->windowRect : w->clientRect;
    *rect = {0, 0, c.right - c.left, c.bottom - c.top};
    return 1;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    Lock lock(S().mutex);
    Window* w = Find(hwnd);
    if (!w || !point) return 0;
    POINT origin = ClientOriginOnScreen(w);
    point->x += origin.x;
    point->y += origin.y;
    return 1;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    Lock lock(S().mutex);
    Window* w = Find(hwnd);
    if (!w || !point) return 0;
    POINT origin = ClientOriginOnScreen(w);
    point->x -= origin.x;
    point->y -= origin.y;
    return 1;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    Lock lock(S().mutex);
    // A null handle means the desktop.
    Window* a = from ? Find(from) : S().desktop;
    Window* b = to ? Find(to) : S().desktop;
    if (!a || !b) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    POINT pa = ClientOriginOnScreen(a);
    POINT pb = ClientOriginOnScreen(b);
    int dx = pa.x - pb.x;
    int dy = pa.y - pb.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // For client origins (100, 50) and (30, 20), each point moves by (70, 30), and that offset is
    // returned with each half cut to 16 bits.
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

}  // namespace parch
