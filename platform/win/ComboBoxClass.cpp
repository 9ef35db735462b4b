/*
 * Implements the "ComboBox" window class. Procedure creates a Combo record at WM_NCCREATE and
 * keeps its pointer in the window's extra slot 0. Dispatch and ComboMessages route messages to
 * helpers that mostly forward CB_ messages to a "ComboLBox" list. The list is a child below the
 * field for simple combos and a hidden popup otherwise, shown by Drop and hidden by CloseUp.
 * Combos other than drop-down lists also get an "Edit" child whose procedure EditHook replaces, so
 * keys and focus in the edit reach the combo first. Parent notifications may destroy the combo at
 * any point, so Procedure's busy count delays freeing the record and helpers re-check IsWindow
 * after notifying.
 */
#include "platform/win/ComboBoxClass.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/SystemColors.h"
#include "platform/gdi/Utf8Text.h"
#include "platform/win/ControlSupport.h"
#include "platform/win/DefWindowProc.h"
#include "platform/win/EditClass.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowProcs.h"
#include "platform/win/WindowTree.h"

namespace parch {

BOOL GetComboBoxInfo(HWND combo, COMBOBOXINFO* info) {
    // Returns true only when the combo filled info. Info requires the caller to have set cbSize to
    // sizeof(COMBOBOXINFO) first.
    return SendMessage(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(info)) != 0;
}

}  // namespace parch

namespace parch::win {

namespace combobox {

constexpr int kEditId = 1001;
// Only a simple combo's list is created with this child id; the popup list of the other kinds is
// created with no id.
constexpr int kListId = 1000;
// Applied on each side, so the box is the field height plus 6 pixels.
constexpr int kFrame = 3;  // the sunken edge and a pixel of space inside it
// Caps the rows of a dropped list. Keyboard paging moves one row less than this.
constexpr int kDefaultMinVisible = 30;
// Upper bound for the field height, whether it comes from WM_MEASUREITEM or CB_SETITEMHEIGHT with
// -1.
constexpr int kMaxItemHeight = 255;
constexpr int kTextIndent = 2;

// How a dropped list closes. Chosen keeps the list's selection and reports CBN_SELENDOK. Cancelled
// returns to the committed selection, and Escaped to the selection at drop time; both report
// CBN_SELENDCANCEL. Quiet keeps the list's selection and reports neither.
enum class Ending { Chosen, Cancelled, Escaped, Quiet };

// The per-window record behind a combo, reached through Find. It stays allocated until no message
// for the combo is still being handled.
struct Combo {
    HWND hwnd = nullptr;
    DWORD style = 0;
    HWND list = nullptr;
    HWND edit = nullptr;
    // The edit's own procedure, saved when EditHook replaced it; EditHook passes everything it
    // does not consume on to this one.
    WNDPROC editProcedure = nullptr;
    HFONT font = nullptr;
    int fieldHeight = 0;
    int minVisible = kDefaultMinVisible;
    int droppedWidth = 0;
    bool extendedUI = false;
    bool dropped = false;
    bool focused = false;
    bool settingEdit = false;  // the combo itself changes the edit's text
    // The list selection when the list was dropped, which Escape returns to.
    int selectionAtDrop = -1;
    int committed = -1;  // the selection the parent was told of while dropped
    int busy = 0;        // messages being handled; the parent may destroy the combo meanwhile
    bool destroyed = false;

    // The low two style bits pick the kind; Procedure turns a value of 0 into CBS_DROPDOWN.
    DWORD Kind() const { return style & 3; }
    bool Simple() const { return Kind() == CBS_SIMPLE; }
    bool DropDownList() const { return Kind() == CBS_DROPDOWNLIST; }
    bool OwnerDraw() const { return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
};

Combo* Find(HWND hwnd) {
    // Null before WM_NCCREATE stores the record and after WM_NCDESTROY clears it.
    return reinterpret_cast<Combo*>(GetWindowLongPtr(hwnd, 0));
}

LRESULT ToList(const Combo& c, UINT m, WPARAM wp = 0, LPARAM lp = 0) {
    return SendMessage(c.list, m, wp, lp);
}

int Selection(const Combo& c) {
    // A negative value means nothing is selected; every caller treats it so.
    return static_cast<int>(ToList(c, LB_GETCURSEL));
}

void Notify(const Combo& c, WORD code) {
    NotifyParent(c.hwnd, code);
}

RECT Client(const Combo& c) {
    RECT r;
    GetClientRect(c.hwnd, &r);
    return r;
}

int BoxHeight(const Combo& c) {
    return c.fieldHeight + 2 * kFrame;
}

RECT ButtonRect(const Combo& c) {
    if (c.Simple()) return {};
    RECT r = Client(c);
    int w = GetSystemMetrics(SM_CXVSCROLL);
    // A square of scroll-bar width at the right, inset 2 pixels from the right, top and bottom
    // edges. With a client width of 120 and a scroll-bar width of 16, the result is {102, 2, 118,
    // bottom - 2}. Simple combos get an empty rectangle.
    return {r.right - w - 2, 2, r.right - 2, r.bottom - 2};
}

RECT FieldRect(const Combo& c) {
    RECT r = Client(c);
    // A simple combo's field is a fixed band at the top, above its list. Other kinds fill the box
    // between the frame and the button.
    if (c.Simple()) return {kFrame, kFrame, r.right - kFrame, kFrame + c.fieldHeight};
    return {kFrame, kFrame, ButtonRect(c).left, r.bottom - kFrame};
}

std::string ItemText(const Combo& c, int index) {
    LRESULT n = ToList(c, LB_GETTEXTLEN, static_cast<WPARAM>(index));
    // A negative length, as for a bad index, gives empty text. The buffer is one byte longer for
    // the terminator and is then trimmed back to the length.
    if (n < 0) return {};
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    ToList(c, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// The field shows the selection: the edit gets its text, the combo's own field is repainted.
void ShowSelection(Combo& c) {
    if (c.edit) {
        int sel = Selection(c);
        std::string text = sel >= 0 ? ItemText(c, sel) : std::string();
        // Marks the text change as the combo's own, so ChildCommand does not pass the edit's
        // update and change notices on to the parent.
        c.settingEdit = true;
        SetWindowText(c.edit, text.c_str());
        c.settingEdit = false;
        if (c.focused) SendMessage(c.edit, EM_SETSEL, 0, -1);
    }
    InvalidateRect(c.hwnd, nullptr, 0);
}

// ---- the dropped list -----------------------------------------------------------------------

int ListRowsHeight(const Combo& c) {
    int count = static_cast<int>(ToList(c, LB_GETCOUNT));
    // At least one row, so an empty list still has height, and at most minVisible rows. With 40
    // items, the default cap of 30 and fixed 16-pixel items, the rows are 480 pixels tall.
    int rows = std::clamp(count, 1, c.minVisible);
    // Fixed heights take item 0's height for every row; variable heights add up the first rows,
    // each counted as at least 1 pixel.
    if (!(c.style & CBS_OWNERDRAWVARIABLE)) return rows * static_cast<int>(ToList(c, LB_GETITEMHEIGHT, 0));
    int height = 0;
    for (int i = 0; i < rows; ++i)
        height += std::max(1, static_cast<int>(ToList(c, LB_GETITEMHEIGHT, static_cast<WPARAM>(i))));
    return height;
}

int DroppedWidth(const Combo& c) {
    RECT w;
    GetWindowRect(c.hwnd, &w);
    return std::max(c.droppedWidth, static_cast<int>(w.right - w.left));
}

// Under the combo on the screen, or above it when the work area has no room below.
RECT DroppedRect(const Combo& c) {
    RECT w, work;
    GetWindowRect(c.hwnd, &w);
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    int height = ListRowsHeight(c) + 2 * GetSystemMetrics(SM_CYBORDER);
    int top = w.bottom;
    // Moves above only when the list fits there. With no room on either side it stays below, even
    // past the work area.
    if (top + height > work.bottom && w.top - height >= work.top) top = w.top - height;
    return {w.left, top, w.left + DroppedWidth(c), top + height};
}

void Drop(Combo& c) {
    if (c.dropped || c.Simple() || !c.list) return;
    Notify(c, CBN_DROPDOWN);
    // The parent may destroy the combo in CBN_DROPDOWN. The record itself is still valid here
    // because Procedure delays freeing it.
    if (!IsWindow(c.hwnd)) return;
    // Both are set from the current selection: committed moves as the user picks while the list is
    // open, and selectionAtDrop stays for Escape.
    c.selectionAtDrop = c.committed = Selection(c);
    RECT r = DroppedRect(c);
    c.dropped = true;
    // Kept topmost so the popup stays above other windows, and not activated so focus stays in the
    // combo or its edit.
    SetWindowPos(c.list, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (c.committed >= 0) ToList(c, LB_SETCURSEL, static_cast<WPARAM>(c.committed));
    ToList(c, LBCB_STARTTRACK);
    InvalidateRect(c.hwnd, nullptr, 0);
}

void CloseUp(Combo& c, Ending how) {
    if (!c.dropped) return;
    // Cleared before any notification, so a nested CloseUp or Toggle from the parent returns
    // early.
    c.dropped = false;
    int sel = Selection(c);
    // For example, after Escape with committed 4 and selectionAtDrop 2, the list goes back to 2,
    // the field is refreshed and CBN_SELENDCANCEL follows. With Cancelled and list selection 5
    // against committed 2, the list returns to 2 with no repaint.
    int keep = how == Ending::Escaped ? c.selectionAtDrop : c.committed;
    if (how == Ending::Chosen || how == Ending::Quiet) {
        keep = sel;
    } else if (sel != keep) {
        ToList(c, LB_SETCURSEL, static_cast<WPARAM>(keep));
    }
    bool changed = keep != c.committed;
    c.committed = keep;
    if (changed || how == Ending::Escaped) ShowSelection(c);
    // CBN_SELCHANGE follows only a choice that differs from what the parent was last told;
    // keyboard moves while dropped were already reported by Choose.
    if (changed && how == Ending::Chosen) Notify(c, CBN_SELCHANGE);
    if (how == Ending::Chosen)
        Notify(c, CBN_SELENDOK);
    else if (how != Ending::Quiet)
        Notify(c, CBN_SELENDCANCEL);
    // Any of the notifications above may have destroyed the combo, and the popup is then not
    // touched.
    if (!IsWindow(c.hwnd)) return;
    ToList(c, LBCB_ENDTRACK);
    SetWindowPos(c.list, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    InvalidateRect(c.hwnd, nullptr, 0);
    Notify(c, CBN_CLOSEUP);
}

void Toggle(Combo& c) {
    if (c.dropped)
        CloseUp(c, Ending::Chosen);
    else
        Drop(c);
}

// ---- keyboard -------------------------------------------------------------------------------

void Choose(Combo& c, int index) {
    int count = static_cast<int>(ToList(c, LB_GETCOUNT));
    if (count == 0) return;
    // Clamped into range, and nothing happens when the index is already selected. For example,
    // Down on the last of 10 items asks for 10, which clamps to 9 and does nothing.
    index = std::clamp(index, 0, count - 1);
    if (index == Selection(c)) return;
    ToList(c, LB_SETCURSEL, static_cast<WPARAM>(index));
    c.committed = index;
    ShowSelection(c);
    Notify(c, CBN_SELCHANGE);
}

bool MoveSelection(Combo& c, UINT key) {
    int sel = Selection(c);
    int page = std::max(1, c.minVisible - 1);
    int count = static_cast<int>(ToList(c, LB_GETCOUNT));
    switch (key) {
        // With nothing selected, Up selects the first item and Down asks for 0, since sel + 1 is
        // 0.
        case VK_UP: Choose(c, sel < 0 ? 0 : sel - 1); return true;
        case VK_DOWN: Choose(c, sel + 1); return true;
        case VK_PRIOR: Choose(c, sel - page); return true;
        case VK_NEXT: Choose(c, sel + page); return true;
        case VK_HOME: Choose(c, 0); return true;
        case VK_END: Choose(c, count - 1); return true;
        // Each of these six keys counts as handled even when the selection does not change.
        default: return false;
    }
}

// The keys a combo answers wherever the focus is inside it; false leaves the key to the edit.
bool Key(Combo& c, UINT key, bool alt) {
    if (alt) {
        // Only Alt+Up and Alt+Down toggle; other Alt keys are left to the caller.
        if (key != VK_DOWN && key != VK_UP) return false;
        Toggle(c);
        return true;
    }
    if (key == VK_F4) {
        // F4 is consumed even with the extended interface on, where it does nothing.
        if (!c.extendedUI) Toggle(c);
        return true;
    }
    if (c.dropped && key == VK_ESCAPE) {
        CloseUp(c, Ending::Escaped);
        return true;
    }
    if (c.dropped && key == VK_RETURN) {
        CloseUp(c, Ending::Chosen);
        return true;
    }
    if (!c.dropped && c.extendedUI && key == VK_DOWN && !c.Simple()) {
        Drop(c);
        return true;
    }
    // With an edit, Home and End move the edit's caret instead of the selection.
    if (c.edit && (key == VK_HOME || key == VK_END)) return false;
    return MoveSelection(c, key);
}

void TypeAhead(Combo& c, WPARAM ch) {
    // Only printable ASCII and DEL start a search. The current selection is passed as
    // LB_FINDSTRING's start index, with the typed letter as a one-character prefix.
    if (ch < ' ' || ch > 0x7F) return;
    char letter = static_cast<char>(ch);
    std::string prefix(1, letter);
    auto found = static_cast<int>(
        ToList(c, LB_FINDSTRING, static_cast<WPARAM>(Selection(c)), reinterpret_cast<LPARAM>(prefix.c_str())));
    if (found >= 0) Choose(c, found);
}

// ---- focus ----------------------------------------------------------------------------------

void GotFocus(Combo& c) {
    // Focus arrives both through the edit and through the combo itself; the flag makes the second
    // arrival a no-op, so CBN_SETFOCUS goes out once.
    if (c.focused) return;
    c.focused = true;
    if (c.edit) SendMessage(c.edit, EM_SETSEL, 0, -1);
    InvalidateRect(c.hwnd, nullptr, 0);
    Notify(c, CBN_SETFOCUS);
}

void LostFocus(Combo& c, HWND next) {
    // Focus moving among the combo, its edit and its list is not a loss.
    if (next && (next == c.hwnd || next == c.edit || next == c.list)) return;
    if (!c.focused) return;
    c.focused = false;
    // Losing focus cancels an open list before CBN_KILLFOCUS, and that cancel may destroy the
    // combo.
    CloseUp(c, Ending::Cancelled);
    if (!IsWindow(c.hwnd)) return;
    // A start of -1 removes the edit's selection.
    if (c.edit) SendMessage(c.edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    InvalidateRect(c.hwnd, nullptr, 0);
    Notify(c, CBN_KILLFOCUS);
}

LRESULT DialogCode(const Combo& c, LPARAM lp) {
    LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
    if (!c.dropped) return code;
    // An open list takes Enter and Escape itself: as dialog keys they pressed a button of the
    // window and left the list open. A caller that names no message asks about those keys.
    const MSG* msg = reinterpret_cast<const MSG*>(lp);
    if (!msg) return code | DLGC_WANTALLKEYS;
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) code |= DLGC_WANTMESSAGE;
    return code;
}

// The edit works inside the combo: the combo's keys and focus go through it first.
LRESULT EditHook(HWND edit, UINT m, WPARAM wp, LPARAM lp) {
    HWND parent = GetParent(edit);
    Combo* c = parent ? Find(parent) : nullptr;
    // Without a combo record or a saved procedure the edit gets only default handling.
    if (!c || !c->editProcedure) return DefWindowProc(edit, m, wp, lp);
    WNDPROC next = c->editProcedure;
    switch (m) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (Key(*c, static_cast<UINT>(wp), m == WM_SYSKEYDOWN)) return 0;
            break;
        case WM_CHAR:
            // While the list is open, the Enter and Escape characters are kept from the edit.
            if (c->dropped && (wp == '\r' || wp == 0x1B)) return 0;
            break;
        // The edit's own answer is kept, with the combo's dialog keys added.
        case WM_GETDLGCODE: return CallWindowProc(next, edit, m, wp, lp) | DialogCode(*c, lp);
        case WM_SETFOCUS: {
            LRESULT r = CallWindowProc(next, edit, m, wp, lp);
            // The edit handles focus first, so it is set up before the combo selects its text and
            // notifies.
            GotFocus(*c);
            return r;
        }
        case WM_KILLFOCUS: {
            LRESULT r = CallWindowProc(next, edit, m, wp, lp);
            LostFocus(*c, reinterpret_cast<HWND>(wp));
            return r;
        }
        case WM_MOUSEWHEEL:
            // While open, the wheel scrolls the list and the edit never sees it.
            if (c->dropped) return SendMessage(c->list, m, wp, lp);
            break;
        default: break;
    }
    return CallWindowProc(next, edit, m, wp, lp);
}

// ---- painting -------------------------------------------------------------------------------

HBRUSH FieldColors(const Combo& c, HDC dc) {
    bool enabled = IsWindowEnabled(c.hwnd);
    // A disabled combo asks for the colours of a static control instead of an edit.
    return ControlColors(c.hwnd, dc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
}

void DrawOwnerField(const Combo& c, HDC dc, const RECT& field) {
    HWND parent = GetParent(c.hwnd);
    if (!parent) return;
    int sel = Selection(c);
    DRAWITEMSTRUCT di;
    di.CtlType = ODT_COMBOBOX;
    di.CtlID = static_cast<UINT>(GetDlgCtrlID(c.hwnd));
    // With nothing selected itemID is -1 as unsigned and itemData is 0; ODS_COMBOBOXEDIT marks
    // this as the field, not a list row.
    di.itemID = static_cast<UINT>(sel);
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = ODS_COMBOBOXEDIT;
    if (c.focused && !c.dropped) di.itemState |= ODS_SELECTED | ODS_FOCUS;
    if (!IsWindowEnabled(c.hwnd)) di.itemState |= ODS_DISABLED;
    di.hwndItem = c.hwnd;
    di.hDC = dc;
    di.rcItem = field;
    di.itemData = sel >= 0 ? static_cast<UINT_PTR>(ToList(c, LB_GETITEMDATA, static_cast<WPARAM>(sel))) : 0;
    SendMessage(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
}

void DrawTextField(const Combo& c, HDC dc, const RECT& field, HBRUSH background) {
    bool highlighted = c.focused && !c.dropped;
    if (highlighted) {
        // Focused and closed, the field is drawn highlighted, with a focus rectangle at the end.
        FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        FillRect(dc, &field, background);
    }
    int sel = Selection(c);
    if (sel >= 0) {
        std::string text = ItemText(c, sel);
        int mode = SetBkMode(dc, TRANSPARENT);
        // Centred vertically: in a 20-pixel field with a 14-pixel line, the text starts 3 pixels
        // below the top.
        int y = field.top + (field.bottom - field.top - FontLineHeight(c.font)) / 2;
        ExtTextOut(dc, field.left + kTextIndent, y, ETO_CLIPPED, &field, text.data(), static_cast<UINT>(text.size()),
                   nullptr);
        SetBkMode(dc, mode);
    }
    if (highlighted) DrawFocusRect(dc, &field);
}

void PaintInto(const Combo& c, HDC dc) {
    RECT box = Client(c);
    // A simple combo paints only its top box; its list is a child window below.
    if (c.Simple()) box.bottom = BoxHeight(c);
    HGDIOBJ oldFont = SelectObject(dc, c.font ? c.font : GetStockObject(SYSTEM_FONT));
    HBRUSH background = FieldColors(c, dc);
    RECT inner = box;
    DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillRect(dc, &inner, background);
    if (!c.Simple()) {
        RECT button = ButtonRect(c);
        UINT state =
            DFCS_SCROLLCOMBOBOX | (c.dropped ? DFCS_PUSHED : 0) | (IsWindowEnabled(c.hwnd) ? 0 : DFCS_INACTIVE);
        DrawFrameControl(dc, &button, DFC_SCROLL, state);
    }
    // The field is painted here only for drop-down lists; the other kinds show their edit there.
    if (c.DropDownList()) {
        RECT field = FieldRect(c);
        if (c.OwnerDraw())
            DrawOwnerField(c, dc, field);
        else
            DrawTextField(c, dc, field, background);
    }
    SelectObject(dc, oldFont);
}

void Paint(const Combo& c) {
    PaintControl(c.hwnd, nullptr, [&c](HDC dc) { PaintInto(c, dc); });
}

// ---- layout and creation --------------------------------------------------------------------

int MeasureField(const Combo& c) {
    // The line height plus 2, unless an owner-draw parent sets another height in WM_MEASUREITEM
    // for item -1, the field. That answer is clamped to 1..255.
    int height = FontLineHeight(c.font) + 2;
    HWND parent = GetParent(c.hwnd);
    if (!c.OwnerDraw() || !parent) return height;
    MEASUREITEMSTRUCT mi;
    mi.CtlType = ODT_COMBOBOX;
    mi.CtlID = static_cast<UINT>(GetDlgCtrlID(c.hwnd));
    mi.itemID = static_cast<UINT>(-1);
    mi.itemHeight = static_cast<UINT>(height);
    SendMessage(parent, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
    return std::clamp(static_cast<int>(mi.itemHeight), 1, kMaxItemHeight);
}

// The window of a drop-down combo is as tall as its field; the list drops below it.
void FitHeight(const Combo& c) {
    if (c.Simple()) return;
    RECT w;
    GetWindowRect(c.hwnd, &w);
    // The window is resized only when its height differs, which also keeps this from repeating
    // once it matches.
    if (w.bottom - w.top != BoxHeight(c))
        SetWindowPos(c.hwnd, nullptr, 0, 0, w.right - w.left, BoxHeight(c), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Layout(const Combo& c) {
    RECT field = FieldRect(c);
    if (c.edit) MoveWindow(c.edit, field.left, field.top, field.right - field.left, field.bottom - field.top, 1);
    if (c.Simple() && c.list) {
        RECT r = Client(c);
        // A simple combo's list fills the client area below the box, never with negative height.
        MoveWindow(c.list, 0, BoxHeight(c), r.right, std::max(0, static_cast<int>(r.bottom) - BoxHeight(c)), 1);
    }
    InvalidateRect(c.hwnd, nullptr, 0);
}

DWORD ListStyle(const Combo& c) {
    DWORD s = WS_VSCROLL | WS_BORDER | LBS_COMBOBOX | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    if (c.style & CBS_SORT) s |= LBS_SORT;
    if (c.style & CBS_OWNERDRAWFIXED) s |= LBS_OWNERDRAWFIXED;
    if (c.style & CBS_OWNERDRAWVARIABLE) s |= LBS_OWNERDRAWVARIABLE;
    if (c.style & CBS_HASSTRINGS) s |= LBS_HASSTRINGS;
    if (c.style & CBS_DISABLENOSCROLL) s |= LBS_DISABLENOSCROLL;
    return s;
}

LRESULT Create(Combo& c) {
    c.fieldHeight = MeasureField(c);
    RECT r = Client(c);
    if (c.Simple()) {
        // The simple list is a visible child below the box. The other kinds get a zero-height
        // popup tool window, shown by Drop.
        c.list = CreateWindowEx(0, "ComboLBox", "", WS_CHILD | WS_VISIBLE | ListStyle(c), 0, BoxHeight(c), r.right,
                                std::max(0, static_cast<int>(r.bottom) - BoxHeight(c)), c.hwnd,
                                reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kListId)), nullptr, nullptr);
    } else {
        c.list = CreateWindowEx(WS_EX_TOOLWINDOW, "ComboLBox", "", WS_POPUP | ListStyle(c), 0, 0, r.right, 0, c.hwnd,
                                nullptr, nullptr, nullptr);
    }
    // Returning -1 from WM_CREATE fails the combo's creation.
    if (!c.list) return -1;
    if (!c.DropDownList()) {
        // Without an "Edit" class the combo has no edit and works as a list alone.
        RECT field = FieldRect(c);
        DWORD editStyle = WS_CHILD | WS_VISIBLE | ((c.style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
        c.edit = CreateWindowEx(0, "Edit", "", editStyle, field.left, field.top, field.right - field.left,
                                field.bottom - field.top, c.hwnd,
                                reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kEditId)), nullptr, nullptr);
        // The edit's procedure is replaced by EditHook, and the old one is kept for forwarding.
        if (c.edit)
            c.editProcedure = reinterpret_cast<WNDPROC>(
                SetWindowLongPtr(c.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditHook)));
    }
    FitHeight(c);
    return 0;
}

void SetFont(Combo& c, WPARAM font, LPARAM redraw) {
    c.font = reinterpret_cast<HFONT>(font);
    if (c.edit) SendMessage(c.edit, WM_SETFONT, font, 0);
    ToList(c, WM_SETFONT, font, 0);
    // An owner-draw field keeps the height its parent gave; other fields follow the font.
    if (!c.OwnerDraw()) c.fieldHeight = FontLineHeight(c.font) + 2;
    FitHeight(c);
    Layout(c);
    if (redraw) UpdateWindow(c.hwnd);
}

LRESULT SetItemHeight(Combo& c, WPARAM wp, LPARAM lp) {
    // An index other than -1 sets a list item's height. -1 sets the field's height, which must be
    // 1..255.
    if (static_cast<int>(wp) != -1) return ToList(c, LB_SETITEMHEIGHT, wp, lp);
    int height = static_cast<int>(lp);
    if (height <= 0 || height > kMaxItemHeight) return CB_ERR;
    c.fieldHeight = height;
    FitHeight(c);
    Layout(c);
    return CB_OKAY;
}

LRESULT Info(const Combo& c, LPARAM lp) {
    auto* info = reinterpret_cast<COMBOBOXINFO*>(lp);
    if (!info || info->cbSize != sizeof(COMBOBOXINFO)) return 0;
    info->rcItem = FieldRect(c);
    info->rcButton = ButtonRect(c);
    info->stateButton = c.Simple() ? STATE_SYSTEM_INVISIBLE : (c.dropped ? STATE_SYSTEM_PRESSED : 0);
    info->hwndCombo = c.hwnd;
    // Without an edit, the combo itself stands for the field.
    info->hwndItem = c.edit ? c.edit : c.hwnd;
    info->hwndList = c.list;
    return 1;
}

// ---- text -----------------------------------------------------------------------------------

std::string CurrentText(const Combo& c) {
    if (c.edit) return WindowText(c.edit);
    int sel = Selection(c);
    return sel >= 0 ? ItemText(c, sel) : std::string();
}

LRESULT GetText(const Combo& c, WPARAM size, LPARAM lp) {
    // size counts the terminator, so size 4 with "abcde" copies "abc". The text is cut at a
    // character boundary so that no multi-byte character is split, and the bytes copied are
    // returned.
    if (!lp || size == 0) return 0;
    std::string text = CurrentText(c);
    std::string_view cut = CutAtCharacterBoundary(text, size - 1);
    std::memcpy(reinterpret_cast<char*>(lp), cut.data(), cut.size());
    reinterpret_cast<char*>(lp)[cut.size()] = 0;
    return static_cast<LRESULT>(cut.size());
}

LRESULT SetText(Combo& c, LPARAM lp) {
    // With an edit, any text is taken, without edit notices. Otherwise only text exactly matching
    // an item is accepted, searching the whole list from -1.
    const char* text = lp ? reinterpret_cast<const char*>(lp) : "";
    if (c.edit) {
        c.settingEdit = true;
        SetWindowText(c.edit, text);
        c.settingEdit = false;
        return 1;
    }
    auto found =
        static_cast<int>(ToList(c, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
    if (found < 0) return CB_ERR;
    ToList(c, LB_SETCURSEL, static_cast<WPARAM>(found));
    ShowSelection(c);
    return 1;
}

// ---- messages -------------------------------------------------------------------------------

void ChildCommand(Combo& c, WPARAM wp, LPARAM lp) {
    WORD code = HIWORD(wp);
    auto from = reinterpret_cast<HWND>(lp);
    // Messages from the list close a dropped list. A selection change while not dropped comes from
    // a simple combo's list and is passed on at once.
    if (from == c.list) {
        if (code == kComboListChosen)
            CloseUp(c, Ending::Chosen);
        else if (code == kComboListCancelled)
            CloseUp(c, Ending::Cancelled);
        else if (code == LBN_SELCHANGE && !c.dropped) {  // the simple combo's list, by the user
            c.committed = Selection(c);
            ShowSelection(c);
            Notify(c, CBN_SELCHANGE);
        } else if (code == LBN_DBLCLK && c.Simple()) {
            Notify(c, CBN_DBLCLK);
        }
    } else if (from == c.edit && c.edit && !c.settingEdit) {
        if (code == EN_UPDATE)
            Notify(c, CBN_EDITUPDATE);
        else if (code == EN_CHANGE)
            Notify(c, CBN_EDITCHANGE);
    }
}

LRESULT PassColors(const Combo& c, UINT m, WPARAM wp, LPARAM lp) {
    HWND parent = GetParent(c.hwnd);
    LRESULT answer = parent ? SendMessage(parent, m, wp, lp) : 0;
    // The parent's brush wins; when the parent has no parent or answers 0, default control colours
    // are used.
    return answer ? answer : reinterpret_cast<LRESULT>(DefaultControlColors(reinterpret_cast<HDC>(wp), m));
}

LRESULT EditMessage(const Combo& c, UINT m, WPARAM wp, LPARAM lp) {
    if (!c.edit) return CB_ERR;
    return SendMessage(c.edit, m, wp, lp);
}

LRESULT ComboMessages(Combo& c, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
        case CB_ADDSTRING: return ToList(c, LB_ADDSTRING, wp, lp);
        case CB_INSERTSTRING: return ToList(c, LB_INSERTSTRING, wp, lp);
        case CB_DELETESTRING: {
            // Whether the deleted item was the shown one is checked before deleting, because the
            // list's selection may change with the deletion.
            bool shown = static_cast<int>(wp) == Selection(c);
            LRESULT r = ToList(c, LB_DELETESTRING, wp, lp);
            if (shown && r >= 0) ShowSelection(c);
            return r;
        }
        case CB_RESETCONTENT:
            ToList(c, LB_RESETCONTENT);
            ShowSelection(c);
            return CB_OKAY;
        case CB_GETCOUNT: return ToList(c, LB_GETCOUNT);
        case CB_GETCURSEL: return ToList(c, LB_GETCURSEL);
        case CB_GETLBTEXT: return ToList(c, LB_GETTEXT, wp, lp);
        case CB_GETLBTEXTLEN: return ToList(c, LB_GETTEXTLEN, wp, lp);
        case CB_FINDSTRING: return ToList(c, LB_FINDSTRING, wp, lp);
        case CB_FINDSTRINGEXACT: return ToList(c, LB_FINDSTRINGEXACT, wp, lp);
        case CB_SELECTSTRING: {
            LRESULT r = ToList(c, LB_SELECTSTRING, wp, lp);
            if (r >= 0) ShowSelection(c);
            return r;
        }
        case CB_SETCURSEL: {
            LRESULT r = ToList(c, LB_SETCURSEL, wp, lp);
            // Setting the selection from outside also becomes the committed one, so a later cancel
            // returns to it.
            c.committed = Selection(c);
            ShowSelection(c);
            return r;
        }
        case CB_SETITEMDATA: return ToList(c, LB_SETITEMDATA, wp, lp);
        case CB_GETITEMDATA: return ToList(c, LB_GETITEMDATA, wp, lp);
        case CB_GETTOPINDEX: return ToList(c, LB_GETTOPINDEX);
        case CB_SETTOPINDEX: return ToList(c, LB_SETTOPINDEX, wp);
        case CB_GETHORIZONTALEXTENT: return ToList(c, LB_GETHORIZONTALEXTENT);
        case CB_SETHORIZONTALEXTENT: return ToList(c, LB_SETHORIZONTALEXTENT, wp);
        case CB_INITSTORAGE: return ToList(c, LB_INITSTORAGE, wp, lp);
        case CB_SETITEMHEIGHT: return SetItemHeight(c, wp, lp);
        case CB_GETITEMHEIGHT: return static_cast<int>(wp) == -1 ? c.fieldHeight : ToList(c, LB_GETITEMHEIGHT, wp);
        case CB_SHOWDROPDOWN:
            if (wp)
                Drop(c);
            else
                CloseUp(c, Ending::Quiet);
            return 1;
        case CB_GETDROPPEDSTATE: return c.dropped ? 1 : 0;
        case CB_GETDROPPEDCONTROLRECT:
            if (!lp) return CB_ERR;
            // While shown, or always for a simple combo, the list's real screen rectangle;
            // otherwise where Drop would place it.
            if (c.Simple() || c.dropped)
                GetWindowRect(c.list, reinterpret_cast<RECT*>(lp));
            else
                *reinterpret_cast<RECT*>(lp) = DroppedRect(c);
            return 1;
        case CB_SETDROPPEDWIDTH:
            if (static_cast<int>(wp) < 0) return CB_ERR;
            // Capped at 0x7FFF. The answer is the width that will be used, never less than the
            // combo's own window width.
            c.droppedWidth = static_cast<int>(std::min<WPARAM>(wp, 0x7FFF));
            return DroppedWidth(c);
        case CB_GETDROPPEDWIDTH: return DroppedWidth(c);
        case CB_SETEXTENDEDUI: c.extendedUI = wp != 0; return CB_OKAY;
        case CB_GETEXTENDEDUI: return c.extendedUI ? 1 : 0;
        case CB_LIMITTEXT: return c.edit ? (SendMessage(c.edit, EM_LIMITTEXT, wp, 0), 1) : CB_ERR;
        case CB_GETEDITSEL: return EditMessage(c, EM_GETSEL, wp, lp);
        case CB_SETEDITSEL:
            if (!c.edit) return CB_ERR;
            // Each word is sign-extended, so a position of -1 arrives as -1 rather than 65535.
            SendMessage(c.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<std::int16_t>(LOWORD(lp))),
                        static_cast<std::int16_t>(HIWORD(lp)));
            return 1;
        case CB_SETMINVISIBLE:
            // Non-positive counts are refused with 0, and the stored count is capped at 0x7FFF.
            if (static_cast<int>(wp) <= 0) return 0;
            c.minVisible = static_cast<int>(std::min<WPARAM>(wp, 0x7FFF));
            return 1;
        case CB_GETMINVISIBLE: return c.minVisible;
        case CB_GETCOMBOBOXINFO: return Info(c, lp);
        default: return DefWindowProc(c.hwnd, m, wp, lp);
    }
}

void Press(Combo& c, LPARAM lp) {
    // Taking focus may notify the parent and destroy the combo, hence the IsWindow check next.
    if (!c.focused) SetFocus(c.edit ? c.edit : c.hwnd);
    if (!IsWindow(c.hwnd) || c.Simple()) return;
    RECT button = ButtonRect(c);
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    // A drop-down list toggles from a click anywhere; a drop-down combo only from its button.
    if (c.DropDownList() || PtInRect(&button, p)) Toggle(c);
}

LRESULT Dispatch(Combo& c, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
        case WM_CREATE: return Create(c);
        case WM_DESTROY:
            // Only the popup list is destroyed here; a simple combo's list is a child and goes
            // with the combo.
            if (c.list && IsWindow(c.list) && !c.Simple()) DestroyWindow(c.list);
            c.list = nullptr;
            return 0;
        case WM_PAINT: Paint(c); return 0;
        case WM_PRINTCLIENT: PaintInto(c, reinterpret_cast<HDC>(wp)); return 0;
        // Painting covers the whole client area, so erasing is skipped.
        case WM_ERASEBKGND: return 1;
        case WM_SIZE: Layout(c); return 0;
        case WM_WINDOWPOSCHANGING: {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
            // Any resize of a drop-down combo is held to the box height; the list supplies the
            // rest.
            if (!c.Simple() && pos && !(pos->flags & SWP_NOSIZE)) pos->cy = BoxHeight(c);
            return 0;
        }
        case WM_SETFONT: SetFont(c, wp, lp); return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(c.font);
        case WM_SETTEXT: return SetText(c, lp);
        case WM_GETTEXT: return GetText(c, wp, lp);
        case WM_GETTEXTLENGTH: return static_cast<LRESULT>(CurrentText(c).size());
        case WM_GETDLGCODE: return DialogCode(c, lp);
        case WM_SETFOCUS:
            if (c.edit)
                SetFocus(c.edit);
            else
                GotFocus(c);
            return 0;
        case WM_KILLFOCUS:
            // With an edit, focus loss is seen through EditHook instead.
            if (!c.edit) LostFocus(c, reinterpret_cast<HWND>(wp));
            return 0;
        case WM_ENABLE:
            if (c.edit) EnableWindow(c.edit, static_cast<BOOL>(wp));
            InvalidateRect(c.hwnd, nullptr, 0);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: Press(c, lp); return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (Key(c, static_cast<UINT>(wp), m == WM_SYSKEYDOWN)) return 0;
            return DefWindowProc(c.hwnd, m, wp, lp);
        case WM_CHAR:
            if (c.DropDownList()) TypeAhead(c, wp);
            return 0;
        case WM_MOUSEWHEEL:
            if (c.dropped) return ToList(c, m, wp, lp);
            return 0;
        case WM_COMMAND: ChildCommand(c, wp, lp); return 0;
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC: return PassColors(c, m, wp, lp);
        default: return ComboMessages(c, m, wp, lp);
    }
}

LRESULT Procedure(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NCCREATE) {
        auto* c = new Combo;
        c->hwnd = hwnd;
        c->style = static_cast<DWORD>(reinterpret_cast<const CREATESTRUCT*>(lp)->style);
        // A style with neither kind bit set is treated as CBS_DROPDOWN.
        if (!(c->style & 3)) c->style |= CBS_DROPDOWN;
        SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(c));
        return DefWindowProc(hwnd, m, wp, lp);
    }
    Combo* c = Find(hwnd);
    if (!c) return DefWindowProc(hwnd, m, wp, lp);
    if (m == WM_NCDESTROY) {
        // Cleared first, so messages that still arrive find no record.
        SetWindowLongPtr(hwnd, 0, 0);
        // Destroyed from inside one of its own notifications: freed when that returns.
        if (c->busy)
            c->destroyed = true;
        else
            delete c;
        return DefWindowProc(hwnd, m, wp, lp);
    }
    // Counts nested messages, so a combo destroyed inside a notification is freed by the outermost
    // return.
    ++c->busy;
    LRESULT result = Dispatch(*c, m, wp, lp);
    if (--c->busy == 0 && c->destroyed) delete c;
    return result;
}

}  // namespace combobox

void RegisterComboBoxClass() {
    WNDCLASSEX wc;
    // CS_DBLCLKS makes double clicks arrive; Dispatch treats them as presses.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &combobox::Procedure;
    // Room for the Combo pointer at offset 0.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "ComboBox";
    RegisterClassEx(&wc);
}

}  // namespace parch::win
