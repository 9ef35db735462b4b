/*
 * Turns injected mouse, wheel, key and character events into posted window messages, and keeps the
 * shared input state they read and change: async key bytes, cursor position, last click, press
 * target and leave/hover tracking. Each mouse event goes through RouteMouse, which picks the
 * capture window or the hit-test target, ends leave tracking, restarts the hover wait, asks for
 * activation and a cursor on a press, detects double clicks and posts the client or non-client
 * form. Wheel turns pass through a WheelAccumulator and go out in chunks that fit 16 bits. The
 * shared mutex is taken in short blocks and dropped before hit testing, SendMessage, PostMessage
 * and PostInput.
 */
#include "platform/gdi/Rects.h"
#include "platform/win/Input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/win/Clock.h"
#include "platform/win/Focus.h"
#include "platform/win/Icons.h"
#include "platform/win/Messages.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WinState.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowTree.h"

namespace parch::win {

namespace {

LPARAM PackPoint(int x, int y) {
    // The WORD casts keep the low 16 bits of each coordinate, so negative screen positions travel
    // as two's complement: x = -1 becomes 0xFFFF in the low word.
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

bool Down(const KeyStates& keys, UINT vk) {
    // Masking with 0xFF lets any UINT index the 256-entry array; bit 0x80 is the down bit.
    return (keys[vk & 0xFF] & 0x80) != 0;
}

// MK_ flags from the key states (lock held).
WPARAM MouseKeys() {
    return MouseKeyFlags(S().asyncKeys);
}

// Callers hold the lock. The toggle bit flips only on a press from up, so auto-repeat does not
// flip it again: 0x00 pressed gives 0x81, pressed again stays 0x81, released gives 0x01.
void SetKey(UINT vk, bool down) {
    BYTE& state = S().asyncKeys[vk & 0xFF];
    if (down && !(state & 0x80)) state ^= 0x01;
    state = static_cast<BYTE>(down ? (state | 0x80) : (state & ~0x80));
}

// Takes the lock itself, so callers must not hold it; a window that is gone leaves the point in
// screen coordinates.
POINT ToClient(HWND hwnd, POINT screen) {
    Lock lock(S().mutex);
    Window* w = FindLive(hwnd);
    if (!w) return screen;
    POINT origin = ClientOriginOnScreen(w);
    return {screen.x - origin.x, screen.y - origin.y};
}

// Ends leave tracking when the cursor is no longer where it was tracked.
void CheckMouseLeave(HWND under, LRESULT hit) {
    HWND tracked;
    bool nonClient;
    {
        Lock lock(S().mutex);
        MouseTracking& t = S().tracking;
        if (!t.hwnd || !(t.flags & TME_LEAVE)) return;
        nonClient = (t.flags & TME_NONCLIENT) != 0;
        // The cursor counts as still there only over the same window and in the tracked kind of
        // area: HTCLIENT for client tracking, any other hit code for non-client tracking.
        bool stillThere = under == t.hwnd && ((hit == HTCLIENT) != nonClient);
        if (stillThere) return;
        tracked = t.hwnd;
        t.flags &= ~TME_LEAVE;
        // Only the leave request ends here; the window stays tracked while a hover is still
        // pending.
        if (!(t.flags & TME_HOVER)) t.hwnd = nullptr;
    }
    PostMessage(tracked, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
}

// Hover waits for the cursor to rest: moving beyond the hover rectangle starts the wait again.
void RestartHoverIfMoved(POINT screen) {
    // Called with the lock held. The sizes fall back to 4 by 4, and the cursor may stray half of
    // each from where the wait began: with a width of 4, a move of 3 pixels restarts the wait and
    // a move of 2 does not.
    MouseTracking& t = S().tracking;
    if (!t.hwnd || !(t.flags & TME_HOVER)) return;
    UINT width = 4, height = 4;
    SystemParametersInfo(SPI_GETMOUSEHOVERWIDTH, 0, &width, 0);
    SystemParametersInfo(SPI_GETMOUSEHOVERHEIGHT, 0, &height, 0);
    if (std::abs(screen.x - t.hoverOrigin.x) > static_cast<int>(width / 2) ||
        std::abs(screen.y - t.hoverOrigin.y) > static_cast<int>(height / 2)) {
        t.hoverOrigin = screen;
        t.hoverDue = CurrentClock().NowMs() + t.hoverTime;
    }
}

// Called with the lock held. A second press of the same message on the same window, within the
// double-click time and half the SM_CXDOUBLECLK/SM_CYDOUBLECLK box, is a double click.
bool IsDoubleClick(HWND hwnd, UINT message, POINT screen, bool client) {
    State& s = S();
    std::uint64_t now = CurrentClock().NowMs();
    auto& last = s.lastClick;
    bool isDouble = last.hwnd == hwnd && last.message == message && now - last.time <= GetDoubleClickTime() &&
                    std::abs(screen.x - last.pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                    std::abs(screen.y - last.pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (isDouble) {
        Window* w = FindLive(hwnd);
        // Client-area double clicks need a class with CS_DBLCLKS; non-client ones are always
        // allowed.
        if (client && !(w && (w->windowClass->style & CS_DBLCLKS))) isDouble = false;
    }
    // Forgetting the click after a double click makes a third click start a new pair instead of
    // making another double click.
    if (isDouble)
        last = {};
    else
        last = {hwnd, message, now, screen};
    return isDouble;
}

UINT NonClientForm(UINT message) {
    // Client and non-client mouse messages lie the same distance apart, so WM_LBUTTONDOWN maps to
    // WM_NCLBUTTONDOWN and WM_LBUTTONDBLCLK to WM_NCLBUTTONDBLCLK.
    return message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
}

// Sends one mouse event to its window. message is the client-area form.
void RouteMouse(UINT message) {
    POINT screen;
    HWND capture;
    {
        Lock lock(S().mutex);
        screen = S().cursorPos;
        capture = S().capture;
    }
    LRESULT hit = HTCLIENT;
    HWND target;
    HWND under;
    bool buttonDown = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
    bool buttonUp = message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
    // Under capture, hit stays HTCLIENT, so captured input is always posted in client form; under
    // is the capture window only while the cursor is inside its window rectangle, so leave
    // tracking still ends when the pointer moves off it.
    if (capture) {
        target = capture;
        RECT r;
        {
            Lock lock(S().mutex);
            Window* w = FindLive(capture);
            r = w ? WindowRectOnScreen(w) : RECT{};
        }
        under = PtInRect(&r, screen) ? capture : nullptr;
    } else {
        target = HitTestWindow(screen, &hit);
        under = target;
        if (!target && buttonUp) {
            // A release over no window goes where its press went, as under the capture the press
            // usually sets: the press may still be queued, its capture not yet taken, and a loop
            // that tracks it would wait for a release that never comes.
            Lock lock(S().mutex);
            if (FindLive(S().pressTarget)) {
                capture = target = S().pressTarget;
                hit = HTCLIENT;
            }
        }
    }
    {
        Lock lock(S().mutex);
        // Recorded so TrackMouseEvent can tell whether the cursor is over the window asking to be
        // tracked.
        S().cursorWindow = under;
    }
    CheckMouseLeave(under, hit);
    {
        Lock lock(S().mutex);
        RestartHoverIfMoved(screen);
    }
    // With no target nothing is posted, but leave and hover bookkeeping has already run.
    if (!target) return;
    if (!capture) {
        if (buttonDown && hit != HTERROR) {
            HWND top = GetAncestor(target, GA_ROOT);
            bool activatable;
            {
                Lock lock(S().mutex);
                Window* t = FindLive(top);
                // Only a top-level window under the desktop that is not already active and lacks
                // WS_EX_NOACTIVATE is asked through WM_MOUSEACTIVATE.
                activatable = t && t->parent == S().desktop && S().active != top && !(t->exStyle & WS_EX_NOACTIVATE);
            }
            if (activatable) {
                LRESULT answer = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                             MAKELONG(static_cast<WORD>(hit), static_cast<WORD>(message)));
                if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) ActivateWindow(top, true);
                if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) return;
            }
        }
        // The target is checked again because the messages sent above may have destroyed it.
        if (!IsWindow(target)) return;
        SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                    MAKELONG(static_cast<WORD>(hit), static_cast<WORD>(message)));
        if (hit == HTERROR && buttonDown) {
            // A click on a window disabled by its modal popup brings that popup forward.
            if (HWND popup = GetWindow(target, GW_ENABLEDPOPUP)) ActivateWindow(popup, true);
        }
        // A press on a disabled window (HTERROR) or a destroyed target posts nothing.
        if (hit == HTERROR || !IsWindow(target)) return;
    }
    bool client = hit == HTCLIENT;
    Lock lock(S().mutex);
    WPARAM keys = MouseKeys();
    // Set on each press and cleared on each release; the release-over-no-window case above reads
    // it.
    if (buttonDown || buttonUp) S().pressTarget = buttonDown ? target : nullptr;
    // The button messages keep the same distance to their double-click forms, so adding
    // WM_LBUTTONDBLCLK - WM_LBUTTONDOWN also turns right and middle presses into double clicks.
    if (buttonDown && IsDoubleClick(target, message, screen, client)) message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
    MSG m;
    if (client) {
        // Unlocked because ToClient takes the lock itself.
        lock.unlock();
        POINT p = ToClient(target, screen);
        lock.lock();
        m = MakeMessage(target, message, keys, PackPoint(p.x, p.y));
    } else {
        // The non-client form carries the hit-test code in wParam and screen coordinates in
        // lParam.
        m = MakeMessage(target, NonClientForm(message), static_cast<WPARAM>(hit), PackPoint(screen.x, screen.y));
    }
    lock.unlock();
    PostInput(m);
}

// The keyboard goes to the focus window, else to the active window as system keys.
HWND KeyboardTarget(bool& system) {
    Lock lock(S().mutex);
    if (FindLive(S().focus)) return S().focus;
    system = true;
    return FindLive(S().active) ? S().active : nullptr;
}

}  // namespace

WPARAM MouseKeyFlags(const std::array<BYTE, 256>& keys) {
    WPARAM flags = 0;
    if (Down(keys, VK_LBUTTON)) flags |= MK_LBUTTON;
    if (Down(keys, VK_RBUTTON)) flags |= MK_RBUTTON;
    if (Down(keys, VK_MBUTTON)) flags |= MK_MBUTTON;
    if (Down(keys, VK_SHIFT)) flags |= MK_SHIFT;
    if (Down(keys, VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

// The position is stored first because RouteMouse reads the cursor from the shared state.
void InjectMouseMove(POINT screen) {
    {
        Lock lock(S().mutex);
        S().cursorPos = screen;
    }
    RouteMouse(WM_MOUSEMOVE);
}

void InjectMouseButton(MouseButton button, bool down) {
    // Indexed by the MouseButton order Left, Right, Middle; each up message is its down message
    // plus one.
    static constexpr UINT kVirtualKeys[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    static constexpr UINT kDownMessages[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    auto index = static_cast<std::size_t>(button);
    {
        Lock lock(S().mutex);
        // The key byte changes before routing, so the MK_ flags include the button on its press
        // and leave it out on its release.
        SetKey(kVirtualKeys[index], down);
    }
    RouteMouse(kDownMessages[index] + (down ? 0 : 1));
}

int WheelAccumulator::Add(HWND target, int delta) {
    // A new target drops the leftover motion of the previous one.
    if (target != target_) {
        target_ = target;
        rest_ = 0;
    }
    // Kept below a whole step, so the sum cannot overflow.
    long long sum = static_cast<long long>(rest_) + delta;
    // Integer division truncates toward zero. With WHEEL_DELTA 120 and rest 10, delta 130 gives
    // sum 140, steps 120, rest 20; delta -150 gives sum -140, steps -120, rest -20.
    long long steps = sum / WHEEL_DELTA * WHEEL_DELTA;
    rest_ = static_cast<int>(sum - steps);
    return static_cast<int>(steps);
}

namespace {

// The wheel turns the window under the pointer, as the platform does since it scrolls the
// windows the pointer rests over: sent to the focus, a turn over a list while a box had the focus
// only moved the list's hover mark. With the mouse captured the capturing window takes it; over
// none of our windows, or over one a modal window disables, the focus does.
HWND WheelTarget() {
    // Called without the lock; it takes the lock itself and KeyboardTarget takes it again.
    POINT at;
    HWND capture;
    {
        Lock lock(S().mutex);
        at = S().cursorPos;
        capture = S().capture;
    }
    if (capture) return capture;
    LRESULT hit = HTNOWHERE;
    HWND under = HitTestWindow(at, &hit);
    if (under && hit != HTERROR && hit != HTNOWHERE) return under;
    bool system = false;
    return KeyboardTarget(system);
}

}  // namespace

void InjectMouseWheel(int delta, bool horizontal, WheelAccumulator& motion) {
    HWND target = WheelTarget();
    if (!target) return;
    int steps = motion.Add(target, delta);
    // The message carries 16 bits: a larger turn goes out in several messages.
    constexpr int kLargestMessage = 32767 / WHEEL_DELTA * WHEEL_DELTA;
    while (steps != 0) {
        int part = steps > 0 ? std::min(steps, kLargestMessage) : std::max(steps, -kLargestMessage);
        steps -= part;
        Lock lock(S().mutex);
        // Low word: the MK_ flags; high word: the signed part of the turn.
        WPARAM wParam = MAKELONG(static_cast<WORD>(MouseKeys()), static_cast<WORD>(static_cast<std::int16_t>(part)));
        MSG m = MakeMessage(target, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL, wParam,
                            PackPoint(S().cursorPos.x, S().cursorPos.y));
        lock.unlock();
        PostInput(m);
    }
}

void InjectKey(UINT virtualKey, bool down) {
    bool wasDown;
    bool alt;
    bool control;
    {
        Lock lock(S().mutex);
        wasDown = Down(S().asyncKeys, virtualKey);
        SetKey(virtualKey, down);
        alt = Down(S().asyncKeys, VK_MENU);
        control = Down(S().asyncKeys, VK_CONTROL);
    }
    // Alt with Ctrl held gives plain key messages. F10 and Alt itself are always system keys, so
    // releasing Alt, with its bit already clear, still gives WM_SYSKEYUP.
    bool system = (alt && !control) || virtualKey == VK_F10 || virtualKey == VK_MENU;
    HWND target = KeyboardTarget(system);
    if (!target) return;
    UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    // Repeat count 1; bit 29 is set while Alt is down, bit 30 for a repeated press and on every
    // release, and bit 31 on a release.
    LPARAM lParam = 1;
    if (alt) lParam |= LPARAM{1} << 29;
    if (down ? wasDown : true) lParam |= LPARAM{1} << 30;
    if (!down) lParam |= LPARAM{1} << 31;
    Lock lock(S().mutex);
    MSG m = MakeMessage(target, message, virtualKey, lParam);
    lock.unlock();
    PostInput(m);
}

// Leaves the key states untouched: a VK_PACKET press and release go to the keyboard target, with
// the character passed to PostInput beside each message.
void InjectCharacter(char16_t character) {
    bool system = false;
    HWND target = KeyboardTarget(system);
    if (!target) return;
    Lock lock(S().mutex);
    MSG down = MakeMessage(target, WM_KEYDOWN, VK_PACKET, 1);
    MSG up = MakeMessage(target, WM_KEYUP, VK_PACKET, 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31));
    lock.unlock();
    PostInput(down, character);
    PostInput(up, character);
}

// Capture, focus, active window and the current cursor handle are left as they are.
void ResetInput() {
    Lock lock(S().mutex);
    S().asyncKeys = {};
    S().lastClick = {};
    S().tracking = {};
    S().cursorPos = {0, 0};
    S().cursorWindow = nullptr;
    S().pressTarget = nullptr;
}

std::uint64_t PollMouseTracking() {
    HWND hwnd;
    POINT client;
    WPARAM keys;
    bool nonClient;
    {
        Lock lock(S().mutex);
        MouseTracking& t = S().tracking;
        if (!t.hwnd || !(t.flags & TME_HOVER)) return UINT64_MAX;
        // While the hover is not yet due, its due time is returned so the caller knows when to
        // poll again.
        if (CurrentClock().NowMs() < t.hoverDue) return t.hoverDue;
        hwnd = t.hwnd;
        nonClient = (t.flags & TME_NONCLIENT) != 0;
        // Hover fires once per TrackMouseEvent request; the window stays tracked if a leave is
        // still wanted.
        t.flags &= ~TME_HOVER;
        if (!(t.flags & TME_LEAVE)) t.hwnd = nullptr;
        keys = MouseKeys();
        client = S().cursorPos;
    }
    if (nonClient) {
        // The non-client form carries HTCLIENT in wParam and screen coordinates; the client form
        // carries MK_ flags and client coordinates.
        PostMessage(hwnd, WM_NCMOUSEHOVER, static_cast<WPARAM>(HTCLIENT), PackPoint(client.x, client.y));
    } else {
        client = ToClient(hwnd, client);
        PostMessage(hwnd, WM_MOUSEHOVER, keys, PackPoint(client.x, client.y));
    }
    return UINT64_MAX;
}

// Caps Lock is read from the toggle bit of VK_CAPITAL. Shifted digits and OEM keys follow the
// table below, and any key not listed gives 0.
char16_t CharacterOfKey(UINT vk, const std::array<BYTE, 256>& keys, char16_t packet) {
    if (vk == VK_PACKET) return packet;
    bool shift = Down(keys, VK_SHIFT);
    bool control = Down(keys, VK_CONTROL);
    bool alt = Down(keys, VK_MENU);
    bool caps = (keys[VK_CAPITAL] & 1) != 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl without Alt turns letters into control codes 1 to 26: Ctrl+A gives 1.
        if (control && !alt) return static_cast<char16_t>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other; adding 32 gives the lower case, so 'A' becomes
        // 'a'.
        return static_cast<char16_t>((shift != caps) ? vk : vk + 32);
    }
    // With Ctrl (and no Alt) held, only Enter and Backspace make a character; every other key
    // gives 0.
    if (control && !alt) return vk == VK_RETURN ? u'\n' : vk == VK_BACK ? 0x7F : 0;
    if (vk >= '0' && vk <= '9') {
        static constexpr char16_t kShifted[] = u")!@#$%^&*(";
        return shift ? kShifted[vk - '0'] : static_cast<char16_t>(vk);
    }
    // Numeric keypad digits are returned whatever the state of Shift.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return static_cast<char16_t>(u'0' + (vk - VK_NUMPAD0));
    struct Pair {
        UINT vk;
        char16_t plain;
        char16_t shifted;
    };
    static constexpr Pair kKeys[] = {
        {VK_SPACE, u' ', u' '},     {VK_RETURN, u'\r', u'\r'},   {VK_TAB, u'\t', u'\t'},    {VK_BACK, 8, 8},
        {VK_ESCAPE, 27, 27},        {VK_OEM_1, u';', u':'},      {VK_OEM_PLUS, u'=', u'+'}, {VK_OEM_COMMA, u',', u'<'},
        {VK_OEM_MINUS, u'-', u'_'}, {VK_OEM_PERIOD, u'.', u'>'}, {VK_OEM_2, u'/', u'?'},    {VK_OEM_3, u'`', u'~'},
        {VK_OEM_4, u'[', u'{'},     {VK_OEM_5, u'\\', u'|'},     {VK_OEM_6, u']', u'}'},    {VK_OEM_7, u'\'', u'"'},
        {VK_MULTIPLY, u'*', u'*'},  {VK_ADD, u'+', u'+'},        {VK_SUBTRACT, u'-', u'-'}, {VK_DECIMAL, u'.', u'.'},
        {VK_DIVIDE, u'/', u'/'},
    };
    for (const Pair& p : kKeys)
        if (p.vk == vk) return shift ? p.shifted : p.plain;
    return 0;
}

}  // namespace parch::win

namespace parch {

using namespace win;

SHORT GetKeyState(int virtualKey) {
    // Reads the calling thread's queue copy of the key bytes rather than the async ones, returning
    // 0x8000 for down plus the toggle bit.
    ThreadQueue& queue = CurrentQueue();
    Lock lock(S().mutex);
    BYTE state = queue.keys[static_cast<std::size_t>(virtualKey) & 0xFF];
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey) {
    Lock lock(S().mutex);
    BYTE state = S().asyncKeys[static_cast<std::size_t>(virtualKey) & 0xFF];
    // Only the down bit is reported; the toggle bit is left out.
    return static_cast<SHORT>((state & 0x80) ? 0x8000 : 0);
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock(S().mutex);
    MouseTracking& t = S().tracking;
    if (track->dwFlags & TME_QUERY) {
        // A query reports flags 0 when no window is tracked.
        track->dwFlags = t.hwnd ? t.flags : 0;
        track->hwndTrack = t.hwnd;
        track->dwHoverTime = t.hoverTime;
        return 1;
    }
    if (!FindLive(track->hwndTrack)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    DWORD kinds = track->dwFlags & (TME_LEAVE | TME_HOVER);
    if (track->dwFlags & TME_CANCEL) {
        // A cancel for a window that is not the tracked one changes nothing and still succeeds.
        if (t.hwnd == track->hwndTrack) {
            t.flags &= ~kinds;
            if (!(t.flags & (TME_LEAVE | TME_HOVER))) t.hwnd = nullptr;
        }
        return 1;
    }
    // Nothing is stored here: a hover request is dropped and only a leave is answered.
    if (S().cursorWindow != track->hwndTrack) {
        // Not over the window now: a requested leave is reported at once.
        lock.unlock();
        if (kinds & TME_LEAVE)
            PostMessage(track->hwndTrack, (track->dwFlags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
        return 1;
    }
    // Tracking a different window replaces the old entry entirely, without a leave message for the
    // old window.
    if (t.hwnd != track->hwndTrack) t = MouseTracking{};
    t.hwnd = track->hwndTrack;
    // New kinds are added to those already tracked, while TME_NONCLIENT comes from this request
    // alone.
    t.flags = (t.flags & ~TME_NONCLIENT) | kinds | (track->dwFlags & TME_NONCLIENT);
    if (kinds & TME_HOVER) {
        // 400 ms is used when SystemParametersInfo does not fill in the hover time.
        UINT hoverTime = 400;
        SystemParametersInfo(SPI_GETMOUSEHOVERTIME, 0, &hoverTime, 0);
        t.hoverTime = track->dwHoverTime == HOVER_DEFAULT ? hoverTime : track->dwHoverTime;
        t.hoverDue = CurrentClock().NowMs() + t.hoverTime;
        t.hoverOrigin = S().cursorPos;
        lock.unlock();
        // The queues are woken only when a hover is armed, after the lock is released.
        WakeAllQueues();
    }
    return 1;
}

BOOL GetCursorPos(POINT* point) {
    // A null pointer fails with 0.
    if (!point) return 0;
    Lock lock(S().mutex);
    *point = S().cursorPos;
    return 1;
}

BOOL SetCursorPos(int x, int y) {
    // Routed as a mouse move, so cursor-window, leave and hover updates follow as for real motion.
    InjectMouseMove({x, y});
    return 1;
}

HCURSOR LoadCursor(HINSTANCE instance, const char* name) {
    auto id = reinterpret_cast<std::uintptr_t>(name);
    // Only system cursors by integer id with a null instance are served; module resources and
    // names give null.
    if (instance || !IS_INTRESOURCE(name)) return nullptr;
    return SharedSystemCursor(static_cast<UINT>(id));
}

HCURSOR SetCursor(HCURSOR cursor) {
    // Only stores the handle; the previous one is returned.
    Lock lock(S().mutex);
    HCURSOR old = S().cursor;
    S().cursor = cursor;
    return old;
}

HCURSOR GetCursor() {
    Lock lock(S().mutex);
    return S().cursor;
}

}  // namespace parch
