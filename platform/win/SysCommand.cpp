/*
 * Provides default handling for system commands and non-client mouse input. Presses and
 * double-clicks on the frame become WM_SYSCOMMAND messages with the hit-test code in the low bits.
 * DefaultSysCommand dispatches on the upper bits to move/size loops, scroll-bar tracking, menu
 * tracking, show-state changes or WM_CLOSE. Caption buttons are tracked in place with a capture
 * loop and send their command only when released over the button. Style and class reads take the
 * window state lock only for the lookup.
 */
#include "platform/win/SysCommand.h"

#include <cctype>
#include <vector>

#include "platform/gdi/Rects.h"
#include "platform/win/Hooks.h"
#include "platform/win/MenuBar.h"
#include "platform/win/MenuState.h"
#include "platform/win/Messages.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/MoveSizeLoop.h"
#include "platform/win/NonClient.h"
#include "platform/win/PopupMenus.h"
#include "platform/win/ScrollBars.h"
#include "platform/win/WinState.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"

namespace parch::win {

namespace {

// The screen point a mouse-started command came with; a command sent without one (as skins
// do) takes the position of the press that is being handled.
POINT StartPoint(LPARAM lParam) {
    // GetMessagePos packs x in the low word and y in the high word. Going through int16_t keeps
    // coordinates left of or above the origin negative, so a word of 0xFFF6 becomes -10 rather
    // than 65526.
    if (lParam) return PointFromLParam(lParam);
    DWORD pos = GetMessagePos();
    return {static_cast<std::int16_t>(LOWORD(pos)), static_cast<std::int16_t>(HIWORD(pos))};
}

// A dead window yields 0, so every style test on it fails.
DWORD StyleOf(HWND hwnd) {
    Lock lock(S().mutex);
    Window* w = FindLive(hwnd);
    return w ? w->style : 0;
}

// Treats a missing window as closed to commands, just like a class with CS_NOCLOSE.
bool CloseDisabled(HWND hwnd) {
    Lock lock(S().mutex);
    Window* w = FindLive(hwnd);
    return !w || (w->windowClass->style & CS_NOCLOSE);
}

// Rectangles are window-relative, as laid out by LayOutFrame. Any other code gets an empty
// rectangle, which TrackCaptionButton rejects.
RECT ButtonRect(HWND hwnd, LRESULT button) {
    FrameLayout f = LayOutFrame(hwnd);
    switch (button) {
        case HTCLOSE: return f.closeButton;
        case HTMAXBUTTON: return f.maxButton;
        case HTMINBUTTON: return f.minButton;
        case HTHELP: return f.helpButton;
        default: return {};
    }
}

bool ButtonEnabled(HWND hwnd, LRESULT button) {
    DWORD style = StyleOf(hwnd);
    if (style & WS_DISABLED) return false;
    if (button == HTMAXBUTTON) return (style & WS_MAXIMIZEBOX) != 0;
    if (button == HTMINBUTTON) return (style & WS_MINIMIZEBOX) != 0;
    if (button == HTCLOSE) return !CloseDisabled(hwnd);
    return true;
}

// The maximize and minimize buttons toggle: on a window already in that state they restore. Any
// code not matched explicitly, such as HTHELP, maps to SC_CONTEXTHELP.
UINT ButtonCommand(HWND hwnd, LRESULT button) {
    DWORD style = StyleOf(hwnd);
    switch (button) {
        case HTCLOSE: return SC_CLOSE;
        case HTMAXBUTTON: return (style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE;
        case HTMINBUTTON: return (style & WS_MINIMIZE) ? SC_RESTORE : SC_MINIMIZE;
        default: return SC_CONTEXTHELP;
    }
}

// The screen point is made window-relative before testing. Right and bottom edges are exclusive.
bool OverButton(HWND hwnd, LRESULT button, POINT screen) {
    RECT window;
    GetWindowRect(hwnd, &window);
    RECT r = ButtonRect(hwnd, button);
    POINT p{screen.x - window.left, screen.y - window.top};
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// A caption button acts when the button goes up over it; it shows pressed while the mouse is
// over it.
void TrackCaptionButton(HWND hwnd, LRESULT button, POINT start) {
    RECT r = ButtonRect(hwnd, button);
    if (r.right <= r.left || !ButtonEnabled(hwnd, button)) return;  // a code from a frame of the window's own
    bool over = OverButton(hwnd, button, start);
    PaintCaptionButtons(hwnd, over ? button : 0);
    POINT last = start;
    // Non-mouse messages are dispatched as usual. Each mouse message moves last and repaints only
    // when the pressed look changes. A button-up ends the loop.
    RunCaptureLoop(hwnd, [&](const MSG& msg) {
        if (!IsMouseMessage(msg.message)) return LoopStep::Dispatch;
        last = msg.pt;
        bool now = OverButton(hwnd, button, last);
        if (now != over) {
            over = now;
            PaintCaptionButtons(hwnd, over ? button : 0);
        }
        return IsButtonUp(msg.message) ? LoopStep::End : LoopStep::Continue;
    });
    // The window may have been destroyed by something dispatched during the loop.
    if (!IsWindow(hwnd)) return;
    PaintCaptionButtons(hwnd, 0);
    // The release point is packed into lParam as two 16-bit words, matching what StartPoint
    // unpacks.
    if (over)
        SendMessage(hwnd, WM_SYSCOMMAND, ButtonCommand(hwnd, button),
                    MAKELONG(static_cast<WORD>(last.x), static_cast<WORD>(last.y)));
}

// Alt alone enters the bar at its first item; Alt with a letter opens the item of that
// mnemonic; Alt+Space opens the system menu.
void KeyMenu(HWND hwnd, LPARAM key) {
    // Alt+Space is ignored on a window without WS_SYSMENU.
    if (key == ' ') {
        if (StyleOf(hwnd) & WS_SYSMENU) TrackSystemMenu(hwnd, true);
        return;
    }
    HMENU bar = GetMenu(hwnd);
    if (!bar) return;
    if (key == 0) {
        TrackMenuBar(hwnd, 0, true, false);
        return;
    }
    // ASCII keys are lower-cased before being compared with ItemMnemonic's result. Other code
    // points are compared as they come.
    char32_t wanted =
        key < 0x80 ? static_cast<char32_t>(std::tolower(static_cast<int>(key))) : static_cast<char32_t>(key);
    int count = GetMenuItemCount(bar);
    for (int i = 0; i < count; ++i) {
        char text[256];
        GetMenuString(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        if (ItemMnemonic(text) == wanted) {
            TrackMenuBar(hwnd, i, true, GetSubMenu(bar, i) != nullptr);
            return;
        }
    }
}

// The item rectangles are window-relative and are shifted to screen coordinates to compare with
// the press point. The first item that contains it is opened. A press between items does nothing.
void MouseMenu(HWND hwnd, WPARAM hit, LPARAM lParam) {
    if (hit == HTSYSMENU) {
        // A window without WS_SYSMENU has no system menu to open, as with the keyboard.
        if (StyleOf(hwnd) & WS_SYSMENU) TrackSystemMenu(hwnd, false);
        return;
    }
    POINT p = StartPoint(lParam);
    std::vector<RECT> items = MenuBarItemRects(hwnd, MenuBarRect(hwnd));
    RECT window;
    GetWindowRect(hwnd, &window);
    for (std::size_t i = 0; i < items.size(); ++i) {
        OffsetRect(&items[i], window.left, window.top);
        if (PtInRect(&items[i], p)) {
            TrackMenuBar(hwnd, static_cast<int>(i), false, true);
            return;
        }
    }
}

}  // namespace

// A CBT hook returning nonzero cancels the command. The low four bits carry extra data, so
// SC_MOUSEMENU + HTSYSMENU matches SC_MOUSEMENU and hands HTSYSMENU on to MouseMenu.
LRESULT DefaultSysCommand(HWND hwnd, WPARAM command, LPARAM lParam) {
    if (CallHooks(WH_CBT, HCBT_SYSCOMMAND, command, lParam)) return 0;
    switch (command & 0xFFF0) {
        case SC_MOVE:
        case SC_SIZE: RunMoveSizeLoop(hwnd, command, StartPoint(lParam)); break;
        case SC_CLOSE:
            if (!CloseDisabled(hwnd)) SendMessage(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        case SC_HSCROLL: TrackScrollBar(hwnd, SB_HORZ, StartPoint(lParam)); break;
        case SC_VSCROLL: TrackScrollBar(hwnd, SB_VERT, StartPoint(lParam)); break;
        case SC_KEYMENU: KeyMenu(hwnd, lParam); break;
        case SC_MOUSEMENU: MouseMenu(hwnd, command & 0x000F, lParam); break;
        default: break;
    }
    return 0;
}

LRESULT DefaultNonClientButtonDown(HWND hwnd, LRESULT hit, LPARAM lParam) {
    switch (hit) {
        case HTCAPTION: SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam); break;
        case HTLEFT:
        case HTRIGHT:
        case HTTOP:
        case HTTOPLEFT:
        case HTTOPRIGHT:
        case HTBOTTOM:
        case HTBOTTOMLEFT:
        case HTBOTTOMRIGHT:
            // Relies on the hit codes from HTLEFT to HTBOTTOMRIGHT and the WMSZ codes running in
            // the same order. HTTOP, two past HTLEFT, becomes SC_SIZE with WMSZ_LEFT + 2.
            SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + static_cast<WPARAM>(hit - HTLEFT) + WMSZ_LEFT, lParam);
            break;
        case HTVSCROLL: SendMessage(hwnd, WM_SYSCOMMAND, SC_VSCROLL + HTVSCROLL, lParam); break;
        case HTHSCROLL: SendMessage(hwnd, WM_SYSCOMMAND, SC_HSCROLL + HTHSCROLL, lParam); break;
        case HTMENU: SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, lParam); break;
        case HTSYSMENU: SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, lParam); break;
        case HTMINBUTTON:
        case HTMAXBUTTON:
        case HTCLOSE:
        // Caption buttons are tracked here directly. Only the command they end in goes through
        // WM_SYSCOMMAND.
        case HTHELP: TrackCaptionButton(hwnd, hit, PointFromLParam(lParam)); break;
        default: break;
    }
    return 0;
}

// A minimized window restores on a caption double-click whatever its style. A normal window
// toggles maximize only if it has WS_MAXIMIZEBOX. A double-click on the system menu closes, and on
// a scroll bar it acts as another press.
LRESULT DefaultNonClientDoubleClick(HWND hwnd, LRESULT hit, LPARAM lParam) {
    DWORD style = StyleOf(hwnd);
    switch (hit) {
        case HTCAPTION:
            if (style & WS_MINIMIZE)
                SendMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, lParam);
            else if (style & WS_MAXIMIZEBOX)
                SendMessage(hwnd, WM_SYSCOMMAND, (style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
            break;
        case HTSYSMENU: SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam); break;
        case HTVSCROLL:
        case HTHSCROLL: return DefaultNonClientButtonDown(hwnd, hit, lParam);
        default: break;
    }
    return 0;
}

}  // namespace parch::win
