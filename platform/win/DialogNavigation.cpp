/*
 * Runs keyboard navigation for dialogs and the helpers that read and write dialog items by ID.
 * IsDialogMessage takes keyboard messages aimed at the dialog or any descendant and asks the
 * target control, through WM_GETDLGCODE, which keys it wants. It routes the rest to handlers for
 * Tab, arrows, Enter, Escape and mnemonics, and translates and dispatches everything else. Tab and
 * group order come from a flat list built by ItemsOf, where each usable WS_EX_CONTROLPARENT child
 * is replaced by its own controls, and Cycle walks that list with wrap-around. Focus changes go
 * through SetDialogFocus, which keeps the default push-button emphasis in step through
 * UpdateDefaultButton.
 */
#include "platform/win/DialogNavigation.h"

#include <cctype>
#include <climits>
#include <string>
#include <vector>

#include "platform/win/ButtonClass.h"
#include "platform/win/ControlSupport.h"
#include "platform/win/Dialogs.h"
#include "platform/win/EditClass.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowTree.h"

namespace parch::win {

namespace dialog_navigation {

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
}
DWORD ExStyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE));
}

// By the control's own styles: a dialog that is not shown yet still has its tab order.
bool Usable(HWND hwnd) {
    // Both bits are masked together, so a visible but disabled control compares unequal and is
    // skipped.
    return (StyleOf(hwnd) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE;
}

LRESULT DialogCode(HWND control, const MSG* msg = nullptr) {
    // Passing the message's wParam and pointer lets a control answer per key; without a message
    // both are zero.
    return SendMessage(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

// The dialog's controls in order: child windows with WS_EX_CONTROLPARENT stand for their own
// controls.
void CollectItems(HWND parent, std::vector<HWND>& items) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // Only usable containers are flattened; a hidden or disabled container is pushed as one
        // item, and the list follows z-order through GW_HWNDNEXT.
        if ((ExStyleOf(c) & WS_EX_CONTROLPARENT) && Usable(c)) {
            CollectItems(c, items);
        } else {
            items.push_back(c);
        }
    }
}

std::vector<HWND> ItemsOf(HWND dialog) {
    std::vector<HWND> items;
    CollectItems(dialog, items);
    return items;
}

std::ptrdiff_t IndexOf(const std::vector<HWND>& items, HWND control) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == control) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

// Visits the items after (before) index `from`, wrapping, `from` itself last; -1 starts at the
// first (last).
template <typename Pred>
HWND Cycle(const std::vector<HWND>& items, std::ptrdiff_t from, bool previous, std::size_t begin, std::size_t end,
           Pred&& pred) {
    const auto n = static_cast<std::ptrdiff_t>(end - begin);
    if (n <= 0) return nullptr;
    // `from` must lie in [begin, end) or be -1. Example: n = 4, begin 0, from 2, forward visits 3,
    // 0, 1, 2; from -1 forward sets start to 3, so the first visit is 0.
    std::ptrdiff_t start = from < 0 ? (previous ? 0 : n - 1) : from - static_cast<std::ptrdiff_t>(begin);
    for (std::ptrdiff_t step = 1; step <= n; ++step) {
        // C++ % keeps the sign of a negative operand, so n is added before the second %: start 0,
        // step 1, n 4 gives (-1 + 4) % 4 = 3.
        std::ptrdiff_t k = previous ? ((start - step) % n + n) % n : (start + step) % n;
        HWND h = items[begin + static_cast<std::size_t>(k)];
        if (pred(h)) return h;
    }
    return nullptr;
}

// The character a mnemonic "&x" marks in a control's text (lower case), or 0.
char MnemonicOf(const std::string& text) {
    // The bound i + 1 < size ignores a trailing '&'. "&&" is a literal ampersand and is stepped
    // over, so "A && &Quit" yields 'q'.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        // Casting to unsigned char first keeps tolower defined for bytes above 0x7F.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

bool IsPushButton(LRESULT code) {
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

void Click(HWND dialog, HWND control) {
    SetDialogFocus(dialog, control);
    SendMessage(control, BM_CLICK, 0, 0);
}

// Focuses (and for buttons clicks) the control a mnemonic names; a label gives the focus to
// the control that follows it.
bool GotoMnemonic(HWND dialog, char key) {
    std::vector<HWND> items = ItemsOf(dialog);
    HWND focus = GetFocus();
    // The search starts after the focused control, so pressing the same key again moves on to the
    // next control with that mnemonic. If the focus is not in the list, the search starts at the
    // first item.
    HWND found = Cycle(items, IndexOf(items, focus), false, 0, items.size(),
                       [&](HWND h) { return Usable(h) && MnemonicOf(WindowText(h)) == key; });
    if (!found) return false;
    LRESULT code = DialogCode(found);
    // A label takes no focus. Focus goes to the next usable non-label item after it in list order,
    // without wrapping. If there is none, the key is still consumed.
    if (code & DLGC_STATIC) {
        std::ptrdiff_t at = IndexOf(items, found);
        for (std::size_t i = static_cast<std::size_t>(at) + 1; i < items.size(); ++i) {
            if (!Usable(items[i])) continue;
            if (DialogCode(items[i]) & DLGC_STATIC) continue;
            SetDialogFocus(dialog, items[i]);
            return true;
        }
        return true;
    }
    // Check boxes, radio buttons and push buttons act at once through BM_CLICK; any other control
    // is only focused.
    if (code & (DLGC_BUTTON | DLGC_RADIOBUTTON) || IsPushButton(code))
        Click(dialog, found);
    else
        SetDialogFocus(dialog, found);
    return true;
}

void SendCommand(HWND dialog, int id, HWND control) {
    // A disabled control beeps instead of sending a command. A null control, meaning no item has
    // that ID, still sends WM_COMMAND, with lParam 0.
    if (control && !IsWindowEnabled(control)) {
        MessageBeep(0);
        return;
    }
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

void PressEnter(HWND dialog) {
    HWND focus = GetFocus();
    // A focused push button wins over the dialog's default ID.
    if (focus && IsChild(dialog, focus) && IsPushButton(DialogCode(focus))) {
        SendCommand(dialog, GetDlgCtrlID(focus), focus);
        return;
    }
    LRESULT defId = SendMessage(dialog, DM_GETDEFID, 0, 0);
    // DM_GETDEFID is trusted only when its high word is DC_HASDEFID; for example, a low word of 5
    // sends command 5. Otherwise IDOK is used.
    int id =
        HIWORD(static_cast<std::uintptr_t>(defId)) == DC_HASDEFID ? LOWORD(static_cast<std::uintptr_t>(defId)) : IDOK;
    SendCommand(dialog, id, GetDlgItem(dialog, id));
}

bool MoveInGroup(HWND dialog, HWND focus, bool previous) {
    HWND next = GetNextDlgGroupItem(dialog, focus, previous);
    // True is returned even when nothing moves, so the arrow key is consumed rather than passed on
    // to the control.
    if (!next || next == focus) return true;
    LRESULT code = DialogCode(next);
    // Radio buttons are clicked so the check follows the focus through the group.
    if (code & DLGC_RADIOBUTTON)
        Click(dialog, next);
    else
        SetDialogFocus(dialog, next);
    return true;
}

// A key the dialog manager acts on; false when the message goes to its window as usual.
bool HandleKeyDown(HWND dialog, const MSG* msg, LRESULT code) {
    HWND focus = GetFocus();
    switch (msg->wParam) {
        case VK_TAB: {
            if (code & DLGC_WANTTAB) return false;
            // A negative GetKeyState means Shift is down, which walks backwards. GetNextDlgTabItem
            // falls back to the current control, so focus stays put when there is no other tab
            // stop.
            HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0);
            if (next) SetDialogFocus(dialog, next);
            return true;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (code & DLGC_WANTARROWS) return false;
            return MoveInGroup(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
        case VK_RETURN: PressEnter(dialog); return true;
        case VK_ESCAPE: SendCommand(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL)); return true;
        default: return false;
    }
}

bool HandleChar(HWND dialog, const MSG* msg, LRESULT code) {
    // Tab, Enter and Escape already acted at WM_KEYDOWN; their WM_CHAR is swallowed unless the
    // control asks for characters.
    if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 0x1B) return !(code & DLGC_WANTCHARS);
    if (code & DLGC_WANTCHARS) return false;
    // Only 7-bit characters are matched as mnemonics.
    if (msg->wParam >= 0x80) return false;
    return GotoMnemonic(dialog, static_cast<char>(std::tolower(static_cast<int>(msg->wParam))));
}

// Alt-key mnemonics ignore what the control wants; only DLGC_WANTALLKEYS in IsDialogMessage stops
// them.
bool HandleSysChar(HWND dialog, const MSG* msg) {
    if (msg->wParam >= 0x80) return false;
    return GotoMnemonic(dialog, static_cast<char>(std::tolower(static_cast<int>(msg->wParam))));
}

void SetPushStyle(HWND button, WPARAM style) {
    LRESULT code = DialogCode(button);
    const bool isDefault = (code & DLGC_DEFPUSHBUTTON) != 0;
    // Nothing is sent when the button already has the requested emphasis. lParam 1 asks the button
    // to redraw.
    if (isDefault == (style == BS_DEFPUSHBUTTON)) return;
    SendMessage(button, BM_SETSTYLE, style, 1);
}

}  // namespace dialog_navigation

using namespace dialog_navigation;

void SetDialogFocus(HWND dialog, HWND control) {
    // Controls that report DLGC_HASSETSEL get all their text selected, from 0 to -1.
    if (DialogCode(control) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, -1);
    HWND top = GetAncestor(dialog, GA_ROOT);
    // A dialog not yet on screen takes the focus when it shows (and activates).
    if (top && !IsWindowVisible(top))
        RememberDialogFocus(dialog, control);
    else
        SetFocus(control);
    // The default emphasis is updated on both paths, so it matches the control that will hold
    // focus.
    UpdateDefaultButton(dialog, control);
}

void UpdateDefaultButton(HWND dialog, HWND focus) {
    HWND emphasised = nullptr;
    // The focused push button takes the emphasis; otherwise the dialog's default ID does, if it
    // has one.
    if (focus && IsChild(dialog, focus) && IsPushButton(DialogCode(focus))) {
        emphasised = focus;
    } else {
        LRESULT defId = SendMessage(dialog, DM_GETDEFID, 0, 0);
        if (HIWORD(static_cast<std::uintptr_t>(defId)) == DC_HASDEFID)
            emphasised = GetDlgItem(dialog, LOWORD(static_cast<std::uintptr_t>(defId)));
    }
    // Every other default-styled button is demoted first, so at most one keeps the emphasis.
    for (HWND h : ItemsOf(dialog)) {
        if (h == emphasised) continue;
        if (DialogCode(h) & DLGC_DEFPUSHBUTTON) SetPushStyle(h, BS_PUSHBUTTON);
    }
    // The default ID may name a control that is not a push button; such a control is left alone.
    if (emphasised && IsPushButton(DialogCode(emphasised))) SetPushStyle(emphasised, BS_DEFPUSHBUTTON);
}

}  // namespace parch::win

namespace parch {

using namespace win;

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    if (!dialog || !msg || !msg->hwnd) return 0;
    // Messages for other windows return 0 so the caller handles them itself.
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return 0;
    const bool keyboard = msg->message == WM_KEYDOWN || msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (keyboard) {
        LRESULT code = DialogCode(msg->hwnd, msg);
        bool handled = false;
        // DLGC_WANTALLKEYS bypasses every dialog key, mnemonics included.
        if (!(code & DLGC_WANTALLKEYS)) {
            if (msg->message == WM_KEYDOWN)
                handled = HandleKeyDown(dialog, msg, code);
            else if (msg->message == WM_CHAR)
                handled = HandleChar(dialog, msg, code);
            else
                handled = HandleSysChar(dialog, msg);
        }
        if (handled) return 1;
    }
    // Unhandled and non-keyboard messages are dispatched here and 1 is returned, so the caller
    // must not dispatch them again.
    TranslateMessage(msg);
    DispatchMessage(msg);
    return 1;
}

HWND GetDlgItem(HWND dialog, int id) {
    // Only direct children are searched, in z-order. Controls inside container children are not
    // found, and with duplicate IDs the first one wins.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetDlgCtrlID(c) == id) return c;
    return nullptr;
}

UINT GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // A missing item still leaves an empty string in any usable buffer.
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowText(item, buffer, size));
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowText(item, text) : 0;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = 0;
    HWND item = GetDlgItem(dialog, id);
    if (!item) return 0;
    std::string text = WindowText(item);
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (isSigned && i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const std::size_t digitsStart = i;
    unsigned long long value = 0;
    // The limit allows the full magnitude of INT_MIN for negatives. Each digit is checked against
    // it before the next multiply, so the 64-bit value cannot overflow.
    const unsigned long long limit = isSigned ? (negative ? 0x80000000ULL : 0x7FFFFFFFULL) : 0xFFFFFFFFULL;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        if (value > limit) return 0;
    }
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // At least one digit is required, and only blanks may follow it. "12a", "" and, when unsigned,
    // "-1" all fail with translated left 0.
    if (i == digitsStart || i != text.size()) return 0;
    if (translated) *translated = 1;
    // Negation wraps in unsigned arithmetic. " -12 " gives 12, then 0 - 12 = 0xFFFFFFF4, which
    // reads as -12 when taken as int.
    return negative ? static_cast<UINT>(0ULL - value) : static_cast<UINT>(value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // When signed, the bits are read as int, so 0xFFFFFFFF is written as "-1".
    std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemText(dialog, id, text.c_str());
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return 0;
    SendMessage(item, BM_SETCHECK, check, 0);
    return 1;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessage(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    BOOL any = 0;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(c);
        // Every direct child whose ID is in range is set, whatever its class. The result says
        // whether any such child was found.
        if (id < first || id > last) continue;
        SendMessage(c, BM_SETCHECK, id == check ? 1 : 0, 0);
        any = 1;
    }
    return any;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessage(item, message, wParam, lParam) : 0;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> items = ItemsOf(dialog);
    // With no control, or one that is not in the list, the walk starts at the first item, or the
    // last when going backwards.
    std::ptrdiff_t from = control ? IndexOf(items, control) : -1;
    HWND found = Cycle(items, from, previous != 0, 0, items.size(),
                       [](HWND h) { return Usable(h) && (StyleOf(h) & WS_TABSTOP); });
    return found ? found : control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> items = ItemsOf(dialog);
    std::ptrdiff_t at = control ? IndexOf(items, control) : -1;
    // For an unknown control, the first or last usable item in the whole dialog is returned.
    if (at < 0) return Cycle(items, -1, previous != 0, 0, items.size(), Usable);
    std::size_t begin = static_cast<std::size_t>(at);
    while (begin > 0 && !(StyleOf(items[begin]) & WS_GROUP)) --begin;
    std::size_t end = static_cast<std::size_t>(at) + 1;
    while (end < items.size() && !(StyleOf(items[end]) & WS_GROUP)) ++end;
    HWND found = Cycle(items, at, previous != 0, begin, end, Usable);
    return found ? found : control;
}

}  // namespace parch
