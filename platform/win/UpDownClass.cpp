/*
 * Implements the up-down control window class: per-window UpDown state is allocated at WM_NCCREATE
 * and reached through the window's extra bytes. A mouse press captures the mouse, steps once and
 * starts a timer that keeps stepping while the arrow is held, with the step growing through the
 * acceleration table. Arrow keys on the control, or on a buddy window subclassed for them, step
 * the same way. Each step asks the parent through UDN_DELTAPOS, clamps or wraps the result into
 * the range, writes it into the buddy as text and reports it with WM_VSCROLL or WM_HSCROLL. A busy
 * count defers freeing the state when the control is destroyed inside one of its own messages.
 */
#include "platform/win/UpDownClass.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "platform/gdi/Drawing.h"
#include "platform/gdi/Rects.h"
#include "platform/win/Clock.h"
#include "platform/win/CommonControls.h"
#include "platform/win/ControlSupport.h"
#include "platform/win/DefWindowProc.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/ScrollBars.h"
#include "platform/win/SystemValues.h"
#include "platform/win/Timers.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowProcs.h"
#include "platform/win/WindowTree.h"
#include "platform/win/Focus.h"

namespace parch::win {

namespace updown {

constexpr UINT_PTR kRepeatTimer = 1;
// The first repeat comes 400 ms after the press; Repeat then resets the same timer to fire every
// 100 ms.
constexpr UINT kFirstDelay = 400;
constexpr UINT kRepeatDelay = 100;
// UDM_SETACCEL accepts tables of 1 to this many entries.
constexpr std::size_t kMaxAccels = 64;

enum class Arrow { None, Up, Down };

struct UpDown {
    HWND hwnd = nullptr;
    DWORD style = 0;
    int lower = 100;  // the documented default range runs from 100 down to 0
    int upper = 0;
    int pos = 0;
    int base = 10;
    HWND buddy = nullptr;
    // The step is 1 for the first 2 seconds of a hold, 5 until 5 seconds, then 20.
    std::vector<UDACCEL> accels{{0, 1}, {2, 5}, {5, 20}};
    Arrow pressed = Arrow::None;
    // Tick count at which the current press or key-down started; CurrentStep measures the hold
    // from it.
    std::uint64_t pressedAt = 0;
    int busy = 0;  // messages being handled; the parent may destroy the control meanwhile
    bool destroyed = false;
};

// Null before WM_NCCREATE stores the state and after WM_NCDESTROY clears the slot.
UpDown* Find(HWND hwnd) {
    return reinterpret_cast<UpDown*>(GetWindowLongPtr(hwnd, 0));
}

bool Horizontal(const UpDown& ud) {
    return (ud.style & UDS_HORZ) != 0;
}

std::string FormatNumber(const UpDown& ud, int value) {
    if (ud.base == 16) {
        char buffer[16];
        // A negative value prints as its 32-bit two's complement, so -1 becomes "0xFFFFFFFF".
        auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<unsigned>(value), 16).ptr;
        std::string hex(buffer, end);
        for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return "0x" + hex;
    }
    // The magnitude is taken as long long so that INT_MIN can be negated. For 1234567, commas go
    // in at 4 and then at 1, giving "1,234,567".
    std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
    if (!(ud.style & UDS_NOTHOUSANDS))
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(static_cast<std::size_t>(i), ",");
    return value < 0 ? "-" + digits : digits;
}

// The number in the buddy's text; thousands separators and surrounding blanks are allowed.
bool ParseNumber(const UpDown& ud, std::string text, int& value) {
    // "-1,234" parses to -1234 and " 0x1F" in base 16 to 31; "12a" in base 10 fails because the
    // parse must consume the whole text.
    std::erase(text, ',');
    std::erase(text, ' ');
    int numberBase = ud.base == 16 ? 16 : 10;
    std::string_view view = text;
    bool negative = !view.empty() && view.front() == '-';
    if (negative) view.remove_prefix(1);
    if (numberBase == 16 && (view.starts_with("0x") || view.starts_with("0X"))) view.remove_prefix(2);
    if (view.empty()) return false;
    long long parsed = 0;
    auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), parsed, numberBase);
    if (error != std::errc() || end != view.data() + view.size()) return false;
    if (negative) parsed = -parsed;
    // Values that do not fit in an int are rejected instead of being truncated.
    if (parsed < INT32_MIN || parsed > INT32_MAX) return false;
    value = static_cast<int>(parsed);
    return true;
}

bool HasBuddyInt(const UpDown& ud) {
    return (ud.style & UDS_SETBUDDYINT) && ud.buddy && IsWindow(ud.buddy);
}

void WriteBuddy(const UpDown& ud) {
    if (HasBuddyInt(ud)) SetWindowText(ud.buddy, FormatNumber(ud, ud.pos).c_str());
}

// Takes the position from the buddy's text; false when the text is no number in range.
bool ReadBuddy(UpDown& ud) {
    // Without a buddy that shows the number there is nothing to read, and that counts as success.
    if (!HasBuddyInt(ud)) return true;
    int value = 0;
    if (!ParseNumber(ud, WindowText(ud.buddy), value)) return false;
    // Text out of range leaves pos unchanged rather than clamping it.
    if (value < std::min(ud.lower, ud.upper) || value > std::max(ud.lower, ud.upper)) return false;
    ud.pos = value;
    return true;
}

int Clamp(const UpDown& ud, int value) {
    return std::clamp(value, std::min(ud.lower, ud.upper), std::max(ud.lower, ud.upper));
}

int CurrentStep(const UpDown& ud) {
    // The last table entry whose nSec the hold has reached gives the step: held 3 seconds with the
    // default table, the step is 5.
    std::uint64_t seconds = (GetTickCount64() - ud.pressedAt) / 1000;
    int step = 1;
    for (const UDACCEL& a : ud.accels)
        if (seconds >= a.nSec) step = static_cast<int>(a.nInc);
    return step;
}

void Redraw(UpDown& ud) {
    InvalidateRect(ud.hwnd, nullptr, 1);
}

void TellParent(const UpDown& ud, WORD code) {
    HWND parent = GetParent(ud.hwnd);
    if (!parent) return;
    UINT message = Horizontal(ud) ? WM_HSCROLL : WM_VSCROLL;
    // Only the low 16 bits of pos fit into the high word of wParam.
    SendMessage(parent, message, MAKEWPARAM(code, static_cast<WORD>(ud.pos)), reinterpret_cast<LPARAM>(ud.hwnd));
}

// One step of the up (towards the upper end) or down arrow: asked, applied, told.
void Step(UpDown& ud, Arrow arrow) {
    // The result is ignored: unreadable buddy text means stepping starts from the position held
    // before.
    ReadBuddy(ud);
    int step = CurrentStep(ud);
    if (arrow == Arrow::Down) step = -step;
    // With the default range (lower 100, upper 0), the up arrow turns a step of 1 into -1, so pos
    // moves towards upper.
    if (ud.upper < ud.lower) step = -step;
    NMUPDOWN nm;
    nm.iPos = ud.pos;
    nm.iDelta = step;
    // A nonzero reply cancels the step. The parent may instead rewrite iDelta, and the rewritten
    // value is the one applied.
    if (SendNotify(ud.hwnd, UDN_DELTAPOS, &nm.hdr)) return;
    // The parent may have destroyed the control while handling the notification; the state is
    // still allocated because busy deferred its deletion.
    if (ud.destroyed) return;
    long long target = static_cast<long long>(ud.pos) + nm.iDelta;
    int low = std::min(ud.lower, ud.upper), high = std::max(ud.lower, ud.upper);
    int next = ud.pos;
    // In range 0..10 at pos 10 with a step of +1, the target 11 becomes 0 with UDS_WRAP and stays
    // 10 without it.
    if (target > high)
        next = (ud.style & UDS_WRAP) ? low : high;
    else if (target < low)
        next = (ud.style & UDS_WRAP) ? high : low;
    else
        next = static_cast<int>(target);
    // No change, as at an end without wrapping, means no buddy write and no scroll message.
    if (next == ud.pos) return;
    ud.pos = next;
    WriteBuddy(ud);
    TellParent(ud, SB_THUMBPOSITION);
}

RECT Half(const UpDown& ud, Arrow arrow) {
    RECT r;
    GetClientRect(ud.hwnd, &r);
    if (Horizontal(ud)) {
        int middle = (r.right + 1) / 2;
        // Left is "down" (decreasing), right is "up".
        if (arrow == Arrow::Down)
            r.right = middle;
        else
            r.left = r.right / 2;
    } else {
        int middle = (r.bottom + 1) / 2;
        if (arrow == Arrow::Up)
            r.bottom = middle;
        else
            r.top = r.bottom / 2;
    }
    return r;
}

Arrow ArrowAt(const UpDown& ud, POINT p) {
    RECT client;
    GetClientRect(ud.hwnd, &client);
    if (!PtInRect(&client, p)) return Arrow::None;
    // The halves split at the midpoint: left or top half versus right or bottom half.
    if (Horizontal(ud)) return p.x < client.right / 2 ? Arrow::Down : Arrow::Up;
    return p.y < client.bottom / 2 ? Arrow::Up : Arrow::Down;
}

void Press(UpDown& ud, POINT p) {
    Arrow arrow = ArrowAt(ud, p);
    if (arrow == Arrow::None) return;
    // Capturing the mouse keeps WM_LBUTTONUP and WM_CAPTURECHANGED coming even if the button is
    // released outside the control; pressed and pressedAt are set before Step, which reads
    // pressedAt.
    SetCapture(ud.hwnd);
    ud.pressed = arrow;
    ud.pressedAt = GetTickCount64();
    Redraw(ud);
    SetTimer(ud.hwnd, kRepeatTimer, kFirstDelay, nullptr);
    Step(ud, arrow);
}

void Release(UpDown& ud) {
    if (ud.pressed == Arrow::None) return;
    ud.pressed = Arrow::None;
    KillTimer(ud.hwnd, kRepeatTimer);
    // Capture is released only if this control still holds it.
    if (GetCapture() == ud.hwnd) ReleaseCapture();
    Redraw(ud);
    // Ends the sequence of SB_THUMBPOSITION reports that the steps sent.
    TellParent(ud, SB_ENDSCROLL);
}

void Repeat(UpDown& ud) {
    if (ud.pressed == Arrow::None) return;
    // Setting the existing timer id again replaces its interval, so after the 400 ms first delay
    // the timer fires every 100 ms.
    SetTimer(ud.hwnd, kRepeatTimer, kRepeatDelay, nullptr);
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(ud.hwnd, &cursor);
    // Held outside its arrow, the press waits without stepping.
    if (ArrowAt(ud, cursor) == ud.pressed) Step(ud, ud.pressed);
}

void Paint(UpDown& ud, HDC dc) {
    bool enabled = IsWindowEnabled(ud.hwnd);
    for (Arrow arrow : {Arrow::Up, Arrow::Down}) {
        RECT r = Half(ud, arrow);
        UINT kind = Horizontal(ud) ? (arrow == Arrow::Up ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT)
                                   : (arrow == Arrow::Up ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
        if (ud.pressed == arrow) kind |= DFCS_PUSHED;
        if (!enabled) kind |= DFCS_INACTIVE;
        DrawFrameControl(dc, &r, DFC_SCROLL, kind);
    }
}

LRESULT KeySubclass(HWND hwnd, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref);

bool ArrowKey(const UpDown& ud, WPARAM key) {
    if (!(ud.style & UDS_ARROWKEYS)) return false;
    return key == VK_UP || key == VK_DOWN || (Horizontal(ud) && (key == VK_LEFT || key == VK_RIGHT));
}

void Key(UpDown& ud, WPARAM key, bool down) {
    if (!down) {
        TellParent(ud, SB_ENDSCROLL);
        return;
    }
    // Every key-down, auto-repeats included, restarts the clock, so the step for a key comes from
    // the entries whose nSec is 0.
    ud.pressedAt = GetTickCount64();
    Step(ud, key == VK_UP || key == VK_RIGHT ? Arrow::Up : Arrow::Down);
}

// Keeps the arrows at the buddy's side, taking their room from it.
void Attach(UpDown& ud) {
    if (!(ud.style & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT)) || !ud.buddy || !IsWindow(ud.buddy)) return;
    RECT b, own;
    GetWindowRect(ud.buddy, &b);
    GetWindowRect(ud.hwnd, &own);
    HWND parent = GetParent(ud.buddy);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
    // A control with no width yet takes the width of a vertical scroll bar.
    int width = own.right - own.left > 0 ? own.right - own.left : GetSystemMetrics(SM_CXVSCROLL);
    // For a buddy 100 wide and arrows 16 wide, the buddy shrinks to 84 and the arrows fill the
    // remaining 16 on the chosen side.
    int buddyWidth = std::max(0, static_cast<int>(b.right - b.left) - width);
    int height = b.bottom - b.top;
    if (ud.style & UDS_ALIGNLEFT) {
        SetWindowPos(ud.buddy, nullptr, b.left + width, b.top, buddyWidth, height, SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(ud.hwnd, nullptr, b.left, b.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        SetWindowPos(ud.buddy, nullptr, b.left, b.top, buddyWidth, height, SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(ud.hwnd, nullptr, b.left + buddyWidth, b.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

HWND SetBuddy(UpDown& ud, HWND buddy) {
    HWND previous = ud.buddy;
    // The subclass id is this control's handle, so one buddy can carry a separate subclass for
    // each up-down attached to it.
    if (previous && IsWindow(previous))
        RemoveWindowSubclass(previous, &KeySubclass, reinterpret_cast<UINT_PTR>(ud.hwnd));
    // A dead or null handle leaves no buddy, yet the previous one is still returned.
    ud.buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
    if (ud.buddy) {
        if (ud.style & UDS_ARROWKEYS)
            SetWindowSubclass(ud.buddy, &KeySubclass, reinterpret_cast<UINT_PTR>(ud.hwnd),
                              reinterpret_cast<DWORD_PTR>(ud.hwnd));
        Attach(ud);
        WriteBuddy(ud);
    }
    return previous;
}

// The buddy's arrow keys step the control.
LRESULT KeySubclass(HWND hwnd, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    // ref carries the up-down's handle; once its state is gone Find returns null and every message
    // passes through unchanged.
    UpDown* ud = Find(reinterpret_cast<HWND>(ref));
    if (ud && (m == WM_KEYDOWN || m == WM_KEYUP) && ArrowKey(*ud, wp)) {
        Key(*ud, wp, m == WM_KEYDOWN);
        // Returning without calling DefSubclassProc keeps arrow keys from reaching the buddy
        // itself.
        return 0;
    }
    // Adding DLGC_WANTARROWS keeps dialog navigation from taking the arrow keys away from the
    // buddy.
    if (ud && m == WM_GETDLGCODE) return DefSubclassProc(hwnd, m, wp, lp) | DLGC_WANTARROWS;
    return DefSubclassProc(hwnd, m, wp, lp);
}

LRESULT SetPos(UpDown& ud, int value) {
    int previous = ud.pos;
    ud.pos = Clamp(ud, value);
    WriteBuddy(ud);
    return previous;
}

LRESULT Messages(UpDown& ud, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
        case UDM_SETRANGE:
            // The low word is upper and the high word lower, each sign-extended from 16 bits.
            ud.upper = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lp)));
            ud.lower = static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lp)));
            return 0;
        case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(ud.upper), static_cast<WORD>(ud.lower));
        case UDM_SETRANGE32:
            ud.lower = static_cast<int>(static_cast<INT_PTR>(wp));
            ud.upper = static_cast<int>(lp);
            return 0;
        case UDM_GETRANGE32:
            if (wp) *reinterpret_cast<int*>(wp) = ud.lower;
            if (lp) *reinterpret_cast<int*>(lp) = ud.upper;
            return 0;
        // The value is sign-extended from 16 bits and clamped; the previous position is returned,
        // and the parent is not notified.
        case UDM_SETPOS: return SetPos(ud, static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lp))));
        case UDM_GETPOS: {
            bool ok = ReadBuddy(ud);
            // The high word is 1 when the buddy's text could not be read as a number in range.
            return MAKELONG(static_cast<WORD>(ud.pos), ok ? 0 : 1);
        }
        case UDM_SETPOS32: return SetPos(ud, static_cast<int>(lp));
        case UDM_GETPOS32: {
            bool ok = ReadBuddy(ud);
            if (lp) *reinterpret_cast<BOOL*>(lp) = ok ? 0 : 1;
            return ud.pos;
        }
        case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddy(ud, reinterpret_cast<HWND>(wp)));
        case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(ud.buddy);
        case UDM_SETACCEL: {
            // Tables that are empty, larger than kMaxAccels or missing are refused with 0, and the
            // current table stays.
            if (!lp || wp == 0 || wp > kMaxAccels) return 0;
            const auto* table = reinterpret_cast<const UDACCEL*>(lp);
            ud.accels.assign(table, table + wp);
            return 1;
        }
        case UDM_GETACCEL: {
            // wParam points to a count: on input the room at lParam, on output the number copied;
            // the return value is always the full table size.
            auto* count = reinterpret_cast<WPARAM*>(wp);
            if (!count) return static_cast<LRESULT>(ud.accels.size());
            std::size_t n = std::min<std::size_t>(*count, ud.accels.size());
            if (lp) std::copy_n(ud.accels.begin(), n, reinterpret_cast<UDACCEL*>(lp));
            *count = n;
            return static_cast<LRESULT>(ud.accels.size());
        }
        case UDM_SETBASE: {
            // Only bases 10 and 16 are accepted; the buddy is rewritten in the new base and the
            // old base returned.
            if (wp != 10 && wp != 16) return 0;
            int previous = ud.base;
            ud.base = static_cast<int>(wp);
            WriteBuddy(ud);
            return previous;
        }
        case UDM_GETBASE: return ud.base;
        default: return DefWindowProc(ud.hwnd, m, wp, lp);
    }
}

LRESULT Dispatch(UpDown& ud, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
        case WM_CREATE:
            // With UDS_AUTOBUDDY the buddy is the window just before this one in z-order.
            if (ud.style & UDS_AUTOBUDDY) SetBuddy(ud, GetWindow(ud.hwnd, GW_HWNDPREV));
            return 0;
        case WM_PAINT:
            // Into the given context (a subclass painting through its own), or between
            // BeginPaint and EndPaint.
            PaintControl(ud.hwnd, reinterpret_cast<HDC>(wp), [&ud](HDC dc) { Paint(ud, dc); });
            return 0;
        case WM_PRINTCLIENT: Paint(ud, reinterpret_cast<HDC>(wp)); return 0;
        // Returning 1 skips erasing, since the two painted halves together cover the whole client
        // area.
        case WM_ERASEBKGND: return 1;
        case WM_ENABLE: Redraw(ud); return 0;
        case WM_LBUTTONDOWN:
        // The class has CS_DBLCLKS, so a quick second click arrives as a double click and is
        // handled as another press.
        case WM_LBUTTONDBLCLK: Press(ud, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}); return 0;
        case WM_LBUTTONUP: Release(ud); return 0;
        case WM_CAPTURECHANGED:
            // lParam is the window gaining capture; when it is another window the press ends as if
            // the button were released.
            if (reinterpret_cast<HWND>(lp) != ud.hwnd) Release(ud);
            return 0;
        case WM_TIMER:
            if (wp == kRepeatTimer) Repeat(ud);
            return 0;
        case WM_GETDLGCODE: return (ud.style & UDS_ARROWKEYS) ? DLGC_WANTARROWS : 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
            if (ArrowKey(ud, wp)) Key(ud, wp, m == WM_KEYDOWN);
            return 0;
        case WM_STYLECHANGED:
            // Only GWL_STYLE changes replace the cached style; a buddy subclass is not added or
            // removed here.
            if (wp == static_cast<WPARAM>(GWL_STYLE)) ud.style = reinterpret_cast<const STYLESTRUCT*>(lp)->styleNew;
            Redraw(ud);
            return 0;
        default: return Messages(ud, m, wp, lp);
    }
}

LRESULT Procedure(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NCCREATE) {
        // The state lives from WM_NCCREATE to WM_NCDESTROY; messages that arrive before this have
        // no state and go to DefWindowProc.
        auto* ud = new UpDown;
        ud->hwnd = hwnd;
        ud->style = static_cast<DWORD>(reinterpret_cast<const CREATESTRUCT*>(lp)->style);
        SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(ud));
        return DefWindowProc(hwnd, m, wp, lp);
    }
    UpDown* ud = Find(hwnd);
    if (!ud) return DefWindowProc(hwnd, m, wp, lp);
    if (m == WM_NCDESTROY) {
        if (ud->buddy && IsWindow(ud->buddy))
            RemoveWindowSubclass(ud->buddy, &KeySubclass, reinterpret_cast<UINT_PTR>(hwnd));
        SetWindowLongPtr(hwnd, 0, 0);
        // If WM_NCDESTROY arrives while an outer message is still being handled, the state is only
        // marked; the outermost Procedure frame deletes it when busy drops to zero.
        if (ud->busy)
            ud->destroyed = true;
        else
            delete ud;
        return DefWindowProc(hwnd, m, wp, lp);
    }
    // The count covers every message nested inside this one, such as notifications that destroy
    // the control.
    ++ud->busy;
    LRESULT result = Dispatch(*ud, m, wp, lp);
    if (--ud->busy == 0 && ud->destroyed) delete ud;
    return result;
}

}  // namespace updown

void RegisterUpDownClass() {
    WNDCLASSEX wc;
    // CS_DBLCLKS delivers the double clicks that Dispatch treats as presses; CS_GLOBALCLASS
    // registers the class for every module in the process.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = &updown::Procedure;
    // One pointer-sized slot at offset 0 holds the UpDown pointer that Find reads.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "msctls_updown32";
    RegisterClassEx(&wc);
}

}  // namespace parch::win
