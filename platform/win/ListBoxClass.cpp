/*
 * Implements the list box and combo-list window classes. Each window gets a ListBox state object
 * on WM_NCCREATE, stored in its extra bytes and found again by Find on every later message.
 * Procedure counts the messages in progress, so a list destroyed from inside one of its own
 * notifications is freed only after the outermost handler returns. Dispatch routes window messages
 * to the painting, mouse, keyboard, scrolling and layout helpers, and passes LB_ messages to
 * Messages, which edits the ListBoxItems store. Every change of top goes through SetTop or
 * Relayout, so the scroll bars and redraw follow; a combo's list sends its notifications, colors
 * and owner-draw messages through its combo.
 */
#include "platform/win/ListBoxClass.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/SystemColors.h"
#include "platform/gdi/Utf8Text.h"
#include "platform/win/ControlSupport.h"
#include "platform/win/DefWindowProc.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/ListBoxItems.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/ScrollBars.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"

namespace parch::win {

namespace listbox {

// Upper bound for heights from WM_MEASUREITEM and LB_SETITEMHEIGHT; both hold heights in 1..255.
constexpr int kMaxItemHeight = 255;
// Pixels between an item's left edge and its text.
constexpr int kTextIndent = 2;
// Cap on the item count LB_INITSTORAGE may reserve, 1,048,576 items.
constexpr std::size_t kMaxReserve = 1u << 20;

// Per-window state, allocated in Procedure on WM_NCCREATE and deleted on WM_NCDESTROY, or after
// the last message in progress if destruction comes during one.
struct ListBox {
    HWND hwnd = nullptr;
    // The style as normalized at WM_NCCREATE; the predicates below read this copy, not the
    // window's current style.
    DWORD style = 0;
    HWND combo = nullptr;  // the combo box this list belongs to
    ListBoxItems items;
    HFONT font = nullptr;
    int itemHeight = 0;  // all items, unless variable
    // Index of the first shown item; in a multi-column list SetTop keeps it at the start of a
    // column.
    int top = 0;
    // Horizontal scroll in pixels, kept by SetXOffset within 0..horizontalExtent minus the client
    // width.
    int xOffset = 0;
    int columnWidth = 0;  // multi-column lists
    // Content width in pixels from LB_SETHORIZONTALEXTENT, capped at 0x7FFF; 0 leaves no
    // horizontal range.
    int horizontalExtent = 0;
    int wheelRemainder = 0;  // partial wheel turns, kept until they make a whole step
    bool focused = false;
    // Set when a press outside tracking captures the mouse; cleared on release, on
    // WM_CAPTURECHANGED and on losing focus.
    bool dragging = false;
    bool tracking = false;  // a dropped combo list, between LBCB_STARTTRACK and LBCB_ENDTRACK
    int busy = 0;           // messages being handled; the parent may destroy the list meanwhile
    // Set by WM_NCDESTROY while busy is above zero; Procedure deletes the object once busy drops
    // to zero.
    bool destroyed = false;

    // ListBoxItems is told at construction whether more than one item may be selected.
    ListBox(HWND h, DWORD s, HWND c)
        : hwnd(h), style(s), combo(c), items((s & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0) {}

    bool Multiple() const { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
    bool Extended() const { return (style & LBS_EXTENDEDSEL) != 0; }
    bool OwnerDraw() const { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
    bool Variable() const { return (style & LBS_OWNERDRAWVARIABLE) != 0; }
    // Text is kept for every list that is not owner-drawn, and for owner-drawn ones only with
    // LBS_HASSTRINGS; otherwise an item holds only its data value.
    bool HasStrings() const { return !OwnerDraw() || (style & LBS_HASSTRINGS); }
    bool NoSelection() const { return (style & LBS_NOSEL) != 0; }
    bool MultiColumn() const { return (style & LBS_MULTICOLUMN) != 0; }
};

// Null before WM_NCCREATE stores the pointer and after WM_NCDESTROY clears it.
ListBox* Find(HWND hwnd) {
    return reinterpret_cast<ListBox*>(GetWindowLongPtr(hwnd, 0));
}

// For variable heights index must be valid, since the item itself is read.
int Height(const ListBox& lb, int index) {
    return lb.Variable() ? lb.items.At(index).height : lb.itemHeight;
}

RECT Client(const ListBox& lb) {
    RECT r;
    GetClientRect(lb.hwnd, &r);
    return r;
}

// A multi-column list fills columns from top to bottom and scrolls by whole columns.
int ColumnRows(const ListBox& lb) {
    // Rows per column: a client 100 high with 16-pixel items gives 6; the max calls guard a zero
    // height and a client shorter than one item.
    return std::max(1, static_cast<int>(Client(lb).bottom) / std::max(1, lb.itemHeight));
}
int ColumnWidth(const ListBox& lb) {
    return std::max(1, lb.columnWidth);
}
int VisibleColumns(const ListBox& lb) {
    // A client 300 wide with 100-pixel columns shows 3 columns; never fewer than 1.
    return std::max(1, static_cast<int>(Client(lb).right) / ColumnWidth(lb));
}
int ColumnCount(const ListBox& lb) {
    // Ceiling division: 13 items in 6-row columns need 3 columns.
    return (lb.items.Count() + ColumnRows(lb) - 1) / ColumnRows(lb);
}

// How many items from `from` on fit wholly in the client area (at least one).
int RowsFrom(const ListBox& lb, int from) {
    int height = Client(lb).bottom;
    // In multi-column mode a page is every cell of the visible columns, whatever `from` is.
    if (lb.MultiColumn()) return ColumnRows(lb) * VisibleColumns(lb);
    // Fixed heights: 100 / 16 gives 6 rows.
    if (!lb.Variable()) return std::max(1, height / std::max(1, lb.itemHeight));
    int rows = 0;
    // Variable heights: add heights from `from` until one would pass the bottom; heights 40, 40,
    // 40 in a client 100 high give 2.
    for (int i = from, y = 0; i < lb.items.Count(); ++i) {
        y += Height(lb, i);
        if (y > height) break;
        ++rows;
    }
    return std::max(1, rows);
}

// The last top index that still fills the client area.
int MaxTop(const ListBox& lb) {
    int n = lb.items.Count();
    // Counted in whole columns, then turned back into an item index: 13 items, 6 rows, 3 columns,
    // 2 visible gives (3 - 2) * 6 = 6.
    if (lb.MultiColumn()) return std::max(0, ColumnCount(lb) - VisibleColumns(lb)) * ColumnRows(lb);
    // Fixed heights: 20 items with 6 rows fitting gives 14.
    if (!lb.Variable()) return std::max(0, n - RowsFrom(lb, 0));
    // Walks back from the end while heights still fit: four 30-pixel items in 100 pixels stop at i
    // = 1, since a fourth row would reach 120.
    int height = Client(lb).bottom, y = 0, i = n;
    while (i > 0 && y + Height(lb, i - 1) <= height) y += Height(lb, --i);
    // If not even the last item fits, i stays n and the min turns it into n - 1; an empty list
    // gives 0.
    return std::min(i, std::max(0, n - 1));
}

// What the owner-drawing messages say about the control: a combo's list speaks for its combo.
struct OwnerInfo {
    HWND owner;
    UINT type;
    UINT id;
    HWND control;
};

// For a combo list the owner is the combo's parent, the type ODT_COMBOBOX, and the id and control
// are the combo's, not the list's.
OwnerInfo OwnerOf(const ListBox& lb) {
    if (lb.combo) return {GetParent(lb.combo), ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(lb.combo)), lb.combo};
    return {GetParent(lb.hwnd), ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(lb.hwnd)), lb.hwnd};
}

}  // namespace listbox

// Returns the font's tmHeight, or the stock system font's when font is null, never less than 1.
int FontLineHeight(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);  // the screen's context would compose the whole screen first
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    return std::max<int>(1, tm.tmHeight);
}

namespace listbox {

int FontHeight(HFONT font) {
    return FontLineHeight(font);
}

// Sends WM_MEASUREITEM with the font height already filled in, so a missing or silent owner leaves
// that height; the result is clamped to 1..255, so an answer of 300 becomes 255 and 0 becomes 1.
int Measure(const ListBox& lb, int index, UINT_PTR data) {
    OwnerInfo o = OwnerOf(lb);
    MEASUREITEMSTRUCT mi;
    mi.CtlType = o.type;
    mi.CtlID = o.id;
    mi.itemID = static_cast<UINT>(index);
    // The client width is offered as the item width.
    mi.itemWidth = static_cast<UINT>(Client(lb).right);
    mi.itemHeight = static_cast<UINT>(FontHeight(lb.font));
    mi.itemData = data;
    if (o.owner) SendMessage(o.owner, WM_MEASUREITEM, o.id, reinterpret_cast<LPARAM>(&mi));
    return std::clamp(static_cast<int>(mi.itemHeight), 1, kMaxItemHeight);
}

void UpdateScrollBars(ListBox& lb) {
    // The window's current style is read only to decide whether a horizontal bar already shown
    // needs updating.
    DWORD style = static_cast<DWORD>(GetWindowLongPtr(lb.hwnd, GWL_STYLE));
    // With LBS_DISABLENOSCROLL the bar stays shown, disabled, when everything fits.
    UINT keep = (lb.style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0;
    if (lb.MultiColumn()) {
        if (!(lb.style & WS_HSCROLL)) return;
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | keep;
        // Multi-column range and position count columns: top 6 with 6 rows puts the thumb at
        // column 1.
        si.nMax = std::max(0, ColumnCount(lb) - 1);
        si.nPage = static_cast<UINT>(VisibleColumns(lb));
        si.nPos = lb.top / ColumnRows(lb);
        SetScrollInfo(lb.hwnd, SB_HORZ, &si, 1);
        return;
    }
    if (lb.style & WS_VSCROLL) {
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | keep;
        si.nMax = std::max(0, lb.items.Count() - 1);
        // The page is the rows that fit from top; an empty list gets page 0.
        si.nPage = static_cast<UINT>(lb.items.Count() ? RowsFrom(lb, lb.top) : 0);
        si.nPos = lb.top;
        SetScrollInfo(lb.hwnd, SB_VERT, &si, 1);
    }
    // Updated when there is an extent, or when the window shows WS_HSCROLL, so that setting the
    // extent back to 0 still updates the bar.
    if ((lb.style & WS_HSCROLL) && (lb.horizontalExtent > 0 || (style & WS_HSCROLL))) {
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | keep;
        si.nMax = std::max(0, lb.horizontalExtent - 1);
        // Page and range are both in pixels here, unlike the vertical bar's items.
        si.nPage = static_cast<UINT>(Client(lb).right);
        si.nPos = lb.xOffset;
        SetScrollInfo(lb.hwnd, SB_HORZ, &si, 1);
    }
}

void Redraw(ListBox& lb) {
    // LBS_NOREDRAW suppresses every invalidation made through this helper; otherwise the whole
    // client is invalidated and erased.
    if (!(lb.style & LBS_NOREDRAW)) InvalidateRect(lb.hwnd, nullptr, 1);
}

// The only path by which scrolling moves top; it updates the bars and redraws only on a real
// change.
void SetTop(ListBox& lb, int top) {
    // Snaps down to the start of a column: top 8 with 6 rows becomes 6.
    if (lb.MultiColumn()) top -= top % ColumnRows(lb);
    // Clamping here lets callers pass any value; SB_BOTTOM passes the item count and lands on
    // MaxTop.
    top = std::clamp(top, 0, MaxTop(lb));
    if (top == lb.top) return;
    lb.top = top;
    UpdateScrollBars(lb);
    Redraw(lb);
}

void SetXOffset(ListBox& lb, int x) {
    // Extent 500 with a client 200 wide allows offsets 0..300; an extent narrower than the client
    // allows only 0.
    x = std::clamp(x, 0, std::max(0, lb.horizontalExtent - static_cast<int>(Client(lb).right)));
    if (x == lb.xOffset) return;
    lb.xOffset = x;
    UpdateScrollBars(lb);
    Redraw(lb);
}

// Scrolls the least needed to bring index into full view; an invalid index does nothing.
void EnsureVisible(ListBox& lb, int index) {
    if (!lb.items.Valid(index)) return;
    if (lb.MultiColumn()) {
        // Rows 6 and index 20 put the item in column 3; first is the column of top.
        int rows = ColumnRows(lb), column = index / rows, first = lb.top / rows, visible = VisibleColumns(lb);
        // Left of the view, the item's column becomes the first; right of it, the item's column
        // becomes the last visible one.
        if (column < first)
            SetTop(lb, column * rows);
        else if (column >= first + visible)
            SetTop(lb, (column - visible + 1) * rows);
        return;
    }
    // An item above the view becomes the new top.
    if (index < lb.top) {
        SetTop(lb, index);
        return;
    }
    if (!lb.Variable()) {
        // Fixed heights: 6 rows, top 0, index 9 sets top 4, leaving index on the last full row.
        int rows = RowsFrom(lb, 0);
        if (index >= lb.top + rows) SetTop(lb, index - rows + 1);
        return;
    }
    // Variable heights: top advances one item at a time until index fits in the page from top, and
    // never past index itself.
    int top = lb.top;
    while (top < index && index >= top + RowsFrom(lb, top)) ++top;
    SetTop(lb, top);
}

// The item's rectangle in client coordinates; items above the top lie above the client area.
RECT ItemRect(const ListBox& lb, int index) {
    if (lb.MultiColumn()) {
        int rows = ColumnRows(lb), width = ColumnWidth(lb);
        // x is relative to the first visible column: rows 6, width 100, top 6, index 14 gives x
        // 100 and y 2 * itemHeight.
        int x = (index / rows - lb.top / rows) * width, y = index % rows * lb.itemHeight;
        return {x, y, x + width, y + lb.itemHeight};
    }
    int y = 0;
    // Items above top get a negative y, in both the fixed and variable branches.
    if (!lb.Variable()) {
        y = (index - lb.top) * lb.itemHeight;
    } else if (index >= lb.top) {
        for (int i = lb.top; i < index; ++i) y += Height(lb, i);
    } else {
        for (int i = index; i < lb.top; ++i) y -= Height(lb, i);
    }
    RECT client = Client(lb);
    // A row spans the wider of the client and the horizontal extent, shifted left by xOffset.
    return {-lb.xOffset, y, std::max(client.right, lb.horizontalExtent) - lb.xOffset, y + Height(lb, index)};
}

// The item under a client point, and whether the point lies outside the items' area.
struct Hit {
    // Default result, used for an empty list: no item, outside.
    int index = -1;
    bool outside = true;
};

// Maps a point to the nearest item, clamping past either end, and reports whether the point was
// off the items; DragTo relies on the nearest item to scroll during a drag.
Hit ItemAt(const ListBox& lb, POINT p) {
    int n = lb.items.Count();
    if (n == 0) return {};
    RECT client = Client(lb);
    bool outside = !PtInRect(&client, p);
    if (lb.MultiColumn()) {
        int rows = ColumnRows(lb);
        // A negative x gives column -1, which the clamp below turns into a valid index.
        int column = p.x < 0 ? -1 : p.x / ColumnWidth(lb);
        int row = std::clamp(p.y < 0 ? 0 : p.y / std::max(1, lb.itemHeight), 0, rows - 1);
        // Below the last full row of the columns counts as outside even within the client.
        bool below = p.y >= rows * lb.itemHeight;
        // A point past the last item picks the last item.
        return {std::clamp(lb.top + column * rows + row, 0, n - 1), outside || below};
    }
    // Above the client the item just above top is returned, so dragging upward scrolls by one row
    // through EnsureVisible.
    if (p.y < 0) return {std::max(0, lb.top - 1), true};
    int y = 0;
    for (int i = lb.top; i < n; ++i) {
        y += Height(lb, i);
        if (p.y < y) return {i, outside};
        // Once the rows reach the client bottom, a lower point gives the next item, clamped,
        // marked outside, so dragging downward scrolls by one.
        if (y >= client.bottom) return {std::min(i + 1, n - 1), true};
    }
    // Below the last item of a list shorter than the client.
    return {n - 1, true};
}

// A combo's list always reports to its combo as WM_COMMAND with the list's id in the low word and
// the list's handle in lParam, whatever LBS_NOTIFY says.
void Notify(ListBox& lb, WORD code) {
    if (lb.combo) {
        SendMessage(lb.combo, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(lb.hwnd)), code),
                    reinterpret_cast<LPARAM>(lb.hwnd));
        return;
    }
    // Focus notifications go out without LBS_NOTIFY; all other codes need it.
    bool always = code == LBN_SETFOCUS || code == LBN_KILLFOCUS;
    if (always || (lb.style & LBS_NOTIFY)) NotifyParent(lb.hwnd, code);
}

// ---- painting -------------------------------------------------------------------------------

void DrawOwnerItem(ListBox& lb, HDC dc, int index, const RECT& rect, UINT action) {
    // Without an owner nothing is drawn, and the row keeps the background PaintInto filled.
    OwnerInfo o = OwnerOf(lb);
    if (!o.owner) return;
    DRAWITEMSTRUCT di;
    di.CtlType = o.type;
    di.CtlID = o.id;
    di.itemID = static_cast<UINT>(index);
    di.itemAction = action;
    // Selection state and item data are filled only for a valid index.
    if (lb.items.Valid(index)) {
        if (lb.items.IsSelected(index)) di.itemState |= ODS_SELECTED;
        di.itemData = lb.items.At(index).data;
    }
    if (lb.focused && index == lb.items.Caret()) di.itemState |= ODS_FOCUS;
    if (!IsWindowEnabled(lb.hwnd)) di.itemState |= ODS_DISABLED;
    // A combo's list names its combo, so that the combo's parent hands the drawing to the combo.
    di.hwndItem = o.control;
    di.hDC = dc;
    di.rcItem = rect;
    SendMessage(o.owner, WM_DRAWITEM, o.id, reinterpret_cast<LPARAM>(&di));
}

// Fills the row with the highlight color when selected, else with the list's background, draws the
// text clipped to the row, and puts back the context's colors and mode.
void DrawTextItem(ListBox& lb, HDC dc, int index, const RECT& rect, HBRUSH background) {
    bool selected = lb.items.IsSelected(index);
    // Saved so that the next item starts from the same colors.
    COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
    if (selected) {
        FillRect(dc, &rect, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        FillRect(dc, &rect, background);
        // Unselected text in a disabled list is gray; selected text keeps the highlight text
        // color.
        if (!IsWindowEnabled(lb.hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    // Transparent so the row's fill shows behind the text.
    int mode = SetBkMode(dc, TRANSPARENT);
    const std::string& s = lb.items.At(index).text;
    ExtTextOut(dc, rect.left + kTextIndent, rect.top, ETO_CLIPPED, &rect, s.data(), static_cast<UINT>(s.size()),
               nullptr);
    SetBkMode(dc, mode);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    // A dropped combo list shows where the mouse is by the selection alone.
    if (lb.focused && !lb.combo && index == lb.items.Caret()) DrawFocusRect(dc, &rect);
}

// A combo's list asks its combo, whose handle the list's owner (a top-level window) is not.
HBRUSH ListColors(const ListBox& lb, HDC dc) {
    // A plain list goes through ControlColors with its own handle.
    if (!lb.combo) return ControlColors(lb.hwnd, dc, WM_CTLCOLORLISTBOX);
    LRESULT answer =
        SendMessage(lb.combo, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(lb.hwnd));
    // A zero answer from the combo falls back to the default colors.
    return answer ? reinterpret_cast<HBRUSH>(answer) : DefaultControlColors(dc, WM_CTLCOLORLISTBOX);
}

// Shared by WM_PAINT and WM_PRINTCLIENT; draws from top until the rows leave the client.
void PaintInto(ListBox& lb, HDC dc) {
    RECT client = Client(lb);
    HGDIOBJ oldFont = SelectObject(dc, lb.font ? lb.font : GetStockObject(SYSTEM_FONT));
    HBRUSH background = ListColors(lb, dc);
    // Filling the whole client first covers the space below the last item, and lets WM_ERASEBKGND
    // skip erasing.
    FillRect(dc, &client, background);
    for (int i = lb.top; i < lb.items.Count(); ++i) {
        RECT r = ItemRect(lb, i);
        // Stops at the first row below the bottom or, for columns, right of the right edge.
        if (r.top >= client.bottom || r.left >= client.right) break;
        if (lb.OwnerDraw())
            DrawOwnerItem(lb, dc, i, r, ODA_DRAWENTIRE);
        else
            DrawTextItem(lb, dc, i, r, background);
    }
    // Restores the font the context had before.
    SelectObject(dc, oldFont);
}

void Paint(ListBox& lb) {
    // PaintInto is handed to PaintControl as the drawing callback.
    PaintControl(lb.hwnd, nullptr, [&lb](HDC dc) { PaintInto(lb, dc); });
}

// ---- layout ---------------------------------------------------------------------------------

void Relayout(ListBox& lb) {
    // Used after the count or heights change: clamps top without snapping it to a column, and
    // always updates the bars and redraws.
    lb.top = std::clamp(lb.top, 0, MaxTop(lb));
    UpdateScrollBars(lb);
    Redraw(lb);
}

// Without LBS_NOINTEGRALHEIGHT the window is cut so that no item shows in part.
void KeepIntegralHeight(ListBox& lb) {
    // Skipped for variable heights, which have no single unit, and for combo lists.
    if ((lb.style & LBS_NOINTEGRALHEIGHT) || lb.Variable() || lb.combo) return;
    RECT client = Client(lb), window;
    GetWindowRect(lb.hwnd, &window);
    // A client 100 high with 16-pixel items leaves rest 4; the window shrinks by 4 so 6 whole rows
    // show. A client no taller than one item is left alone.
    int rest = client.bottom % std::max(1, lb.itemHeight);
    if (rest == 0 || client.bottom <= lb.itemHeight) return;
    // Only the height changes; position and z-order are kept.
    SetWindowPos(lb.hwnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top - rest,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- selection by the user ------------------------------------------------------------------

// Moves the caret to index as a click or a key does; `range` extends from the anchor (shift),
// `toggle` keeps the others (control). Notifies a change.
void UserSelect(ListBox& lb, int index, bool range, bool toggle, bool viaMouse) {
    // Nothing happens for an invalid index or with LBS_NOSEL; LBN_SELCHANGE is sent only when
    // ListBoxItems reports a change.
    if (!lb.items.Valid(index) || lb.NoSelection()) return;
    bool changed = false;
    if (!lb.Multiple()) {
        // A single-selection list selects index alone.
        changed = lb.items.Select(index);
    } else if (lb.Extended()) {
        // The first extended action with no anchor takes index as the anchor.
        if (lb.items.Anchor() < 0) lb.items.SetAnchor(index);
        if (range) {
            // Shift with control adds anchor..index to the selection; shift alone replaces the
            // selection with that range.
            changed = toggle ? lb.items.SetRange(lb.items.Anchor(), index, true)
                             : lb.items.SelectOnlyRange(lb.items.Anchor(), index);
        } else if (toggle) {
            // Control without shift: a click toggles the item, and the anchor moves to it either
            // way.
            if (viaMouse) changed = lb.items.SetSelected(index, !lb.items.IsSelected(index));
            lb.items.SetAnchor(index);
        } else {
            changed = lb.items.SelectOnlyRange(index, index);
            lb.items.SetAnchor(index);
        }
        lb.items.SetCaret(index);
    } else {
        // LBS_MULTIPLESEL: a click toggles the item; a key or drag only moves caret and anchor.
        if (viaMouse) changed = lb.items.SetSelected(index, !lb.items.IsSelected(index));
        lb.items.SetCaret(index);
        lb.items.SetAnchor(index);
    }
    // Caret and view move even when no selection changed.
    EnsureVisible(lb, index);
    Redraw(lb);
    if (changed) Notify(lb, LBN_SELCHANGE);
}

bool KeyIsDown(int key) {
    // The high bit of GetKeyState means the key is down.
    return (GetKeyState(key) & 0x8000) != 0;
}

// Handles presses and double clicks: picks the item under the point, selects it as a click does,
// and starts a drag with capture when not tracking.
void PressAt(ListBox& lb, POINT p, bool doubleClick, WPARAM keys) {
    // A dropped combo list holds the capture, so presses anywhere arrive here.
    if (lb.tracking) {
        RECT client = Client(lb);
        if (!PtInRect(&client, p)) {
            POINT screen = p;
            ClientToScreen(lb.hwnd, &screen);
            RECT window;
            GetWindowRect(lb.hwnd, &window);
            // A press outside the whole window cancels the dropped list.
            if (!PtInRect(&window, screen)) {
                Notify(lb, kComboListCancelled);
                return;
            }
            // On the list's own scroll bar: the press goes to the window as a press on its frame
            // (whoever subclassed the list may operate the bar itself), then the list takes the
            // mouse back.
            LRESULT hit = SendMessage(lb.hwnd, WM_NCHITTEST, 0,
                                      MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
            // The handle is kept because the sent message may destroy the window; busy keeps lb
            // allocated, and IsWindow says whether to go on.
            const HWND self = lb.hwnd;
            SendMessage(self, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit),
                        MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
            if (!IsWindow(self)) return;
            // Capture is taken back only while still tracking.
            if (lb.tracking) SetCapture(lb.hwnd);
            return;
        }
    } else if (lb.combo) {
        // A combo's list, not tracking, hands focus to its combo.
        SetFocus(lb.combo);
    } else if (GetFocus() != lb.hwnd) {
        SetFocus(lb.hwnd);
        // Changing focus sends notifications that may destroy the list; then nothing more is done.
        if (!IsWindow(lb.hwnd)) return;
    }
    // ItemAt clamps to the nearest item, so a press below the last item or beside the last column
    // is turned away by comparing with its rectangle.
    Hit hit = ItemAt(lb, p);
    // Below (or beside) the last item nothing is picked.
    if (hit.index < 0 || ItemRect(lb, hit.index).bottom <= p.y ||
        (lb.MultiColumn() && ItemRect(lb, hit.index).right <= p.x))
        return;
    // Modifiers come from the message's key flags, and count only in extended lists.
    bool shift = (keys & MK_SHIFT) != 0, control = (keys & MK_CONTROL) != 0;
    UserSelect(lb, hit.index, lb.Extended() && shift, lb.Extended() && control, true);
    // Outside tracking, capture keeps moves beyond the client arriving so DragTo can scroll.
    if (!lb.tracking) {
        lb.dragging = true;
        SetCapture(lb.hwnd);
    }
    // The double click is reported after the item is selected.
    if (doubleClick) Notify(lb, LBN_DBLCLK);
}

// Follows the mouse while dragging or tracking; acts only when the item under the point differs
// from the caret.
void DragTo(ListBox& lb, POINT p) {
    RECT client = Client(lb);
    if (lb.tracking && !PtInRect(&client, p)) return;  // hovering outside a dropped list shows nothing new
    Hit hit = ItemAt(lb, p);
    if (hit.index < 0 || hit.index == lb.items.Caret()) return;
    // Tracking or single selection: the selection follows the pointer.
    if (lb.tracking || !lb.Multiple()) {
        UserSelect(lb, hit.index, false, false, false);
    } else if (lb.Extended()) {
        // Extended: the range from the anchor follows the pointer; control is read from the
        // current key state.
        UserSelect(lb, hit.index, true, KeyIsDown(VK_CONTROL), false);
    } else {
        // LBS_MULTIPLESEL: only the caret moves.
        lb.items.SetCaret(hit.index);
        EnsureVisible(lb, hit.index);
        Redraw(lb);
    }
}

// While tracking, a release over an item reports the choice; a release elsewhere leaves the list
// dropped.
void Release(ListBox& lb, POINT p) {
    if (lb.tracking) {
        RECT client = Client(lb);
        if (PtInRect(&client, p) && ItemAt(lb, p).index >= 0) Notify(lb, kComboListChosen);
        return;
    }
    if (!lb.dragging) return;
    lb.dragging = false;
    if (GetCapture() == lb.hwnd) ReleaseCapture();
}

// ---- keyboard -------------------------------------------------------------------------------

int KeyTarget(const ListBox& lb, UINT key) {
    int n = lb.items.Count();
    int caret = lb.items.Caret();
    int page = RowsFrom(lb, std::max(0, lb.top));
    // In columns, left and right move by a column's rows: caret 8 with 6 rows goes to 2 or 14.
    int across = lb.MultiColumn() ? ColumnRows(lb) : 1;  // left and right go a column
    switch (key) {
        case VK_UP: return caret < 0 ? 0 : caret - 1;
        case VK_LEFT: return caret < 0 ? 0 : caret - across;
        case VK_DOWN: return caret < 0 ? 0 : caret + 1;
        case VK_RIGHT: return caret < 0 ? 0 : caret + across;
        // A page keeps one row in view: with 6 rows fitting, caret 10 goes to 5; always at least
        // one.
        case VK_PRIOR: return std::max(0, caret - std::max(1, page - 1));
        // With no caret, page down starts from 0.
        case VK_NEXT: return std::min(n - 1, std::max(caret, 0) + std::max(1, page - 1));
        case VK_HOME: return 0;
        case VK_END: return n - 1;
        default: return -2;
    }
}

// The answer of the parent to WM_VKEYTOITEM or WM_CHARTOITEM: -2 handled, -1 default, else
// an item to go to.
LRESULT AskParent(ListBox& lb, UINT message, WPARAM what) {
    HWND parent = GetParent(lb.hwnd);
    if (!(lb.style & LBS_WANTKEYBOARDINPUT) || !parent) return -1;
    WPARAM wp = MAKEWPARAM(static_cast<WORD>(what), static_cast<WORD>(lb.items.Caret()));
    return SendMessage(parent, message, wp, reinterpret_cast<LPARAM>(lb.hwnd));
}

// The parent may handle the key (-2), name an item, or leave the default handling.
void KeyDown(ListBox& lb, UINT key) {
    LRESULT asked = AskParent(lb, WM_VKEYTOITEM, key);
    if (asked == -2) return;
    int n = lb.items.Count();
    if (n == 0) return;
    // An item named by the parent is clamped to the last item and selected as a plain key move.
    if (asked >= 0) {
        UserSelect(lb, std::min(static_cast<int>(asked), n - 1), false, false, false);
        return;
    }
    bool shift = KeyIsDown(VK_SHIFT), control = KeyIsDown(VK_CONTROL);
    // In LBS_MULTIPLESEL, space toggles the caret item.
    if (key == VK_SPACE && lb.Multiple() && !lb.Extended()) {
        int caret = lb.items.Caret();
        if (lb.items.Valid(caret) && !lb.NoSelection()) {
            lb.items.SetSelected(caret, !lb.items.IsSelected(caret));
            Redraw(lb);
            Notify(lb, LBN_SELCHANGE);
        }
        return;
    }
    int target = KeyTarget(lb, key);
    if (target == -2) return;
    // VK_UP at item 0 gives -1, clamped to 0.
    target = std::clamp(target, 0, n - 1);
    // LBS_MULTIPLESEL: keys move only the caret; space changes the selection.
    if (lb.Multiple() && !lb.Extended()) {
        lb.items.SetCaret(target);
        EnsureVisible(lb, target);
        Redraw(lb);
        return;
    }
    if (lb.Extended() && control && !shift) {  // the caret walks alone
        lb.items.SetCaret(target);
        EnsureVisible(lb, target);
        Redraw(lb);
        return;
    }
    // Single selection selects target; extended with shift extends from the anchor, without it
    // selects target alone.
    UserSelect(lb, target, lb.Extended() && shift, false, false);
}

// Lists without strings ask the parent with WM_CHARTOITEM and move only when it names an item.
void Char(ListBox& lb, WPARAM ch) {
    if (!lb.HasStrings()) {
        LRESULT asked = AskParent(lb, WM_CHARTOITEM, ch);
        if (asked >= 0) UserSelect(lb, std::min(static_cast<int>(asked), lb.items.Count() - 1), false, false, false);
        return;
    }
    // Space in a multiple-selection list was already handled by KeyDown.
    if (ch == ' ' && lb.Multiple()) return;  // handled as a key
    // Only printable ASCII characters start a search.
    if (ch < ' ' || ch > 0x7F) return;
    char letter = static_cast<char>(ch);
    // Searches for the one-letter text from the caret, not exact, and selects what it finds.
    int found = lb.items.FindText(std::string_view(&letter, 1), lb.items.Caret(), false);
    if (found >= 0) UserSelect(lb, found, false, false, false);
}

// ---- scrolling ------------------------------------------------------------------------------

// The position of a thumb request as the bar holds it: 32 bits, where WParam has only 16.
int ThumbPosition(HWND hwnd, int bar) {
    SCROLLINFO si;
    si.fMask = SIF_POS | SIF_TRACKPOS;
    GetScrollInfo(hwnd, bar, &si);
    // The tracking position is used for both SB_THUMBTRACK and SB_THUMBPOSITION.
    return si.nTrackPos;
}

void VScroll(ListBox& lb, WORD code) {
    // Paging keeps one row in view, always at least one.
    int page = std::max(1, RowsFrom(lb, lb.top) - 1);
    switch (code) {
        case SB_LINEUP: SetTop(lb, lb.top - 1); break;
        case SB_LINEDOWN: SetTop(lb, lb.top + 1); break;
        case SB_PAGEUP: SetTop(lb, lb.top - page); break;
        case SB_PAGEDOWN: SetTop(lb, lb.top + page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTop(lb, ThumbPosition(lb.hwnd, SB_VERT)); break;
        case SB_TOP: SetTop(lb, 0); break;
        // The item count lies past MaxTop; SetTop clamps it to the last full page.
        case SB_BOTTOM: SetTop(lb, lb.items.Count()); break;
        default: break;
    }
}

// Every request moves whole columns; a thumb position is a column number, multiplied by the rows
// to give an item index.
void ColumnScroll(ListBox& lb, WORD code) {
    int rows = ColumnRows(lb);
    switch (code) {
        case SB_LINELEFT: SetTop(lb, lb.top - rows); break;
        case SB_LINERIGHT: SetTop(lb, lb.top + rows); break;
        case SB_PAGELEFT: SetTop(lb, lb.top - rows * VisibleColumns(lb)); break;
        case SB_PAGERIGHT: SetTop(lb, lb.top + rows * VisibleColumns(lb)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTop(lb, ThumbPosition(lb.hwnd, SB_HORZ) * rows); break;
        case SB_LEFT: SetTop(lb, 0); break;
        case SB_RIGHT: SetTop(lb, lb.items.Count()); break;
        default: break;
    }
}

void HScroll(ListBox& lb, WORD code) {
    if (lb.MultiColumn()) {
        ColumnScroll(lb, code);
        return;
    }
    int width = Client(lb).right;
    // A line is half the font height: 16 pixels gives 8.
    int line = std::max(1, FontHeight(lb.font) / 2);
    switch (code) {
        case SB_LINELEFT: SetXOffset(lb, lb.xOffset - line); break;
        case SB_LINERIGHT: SetXOffset(lb, lb.xOffset + line); break;
        case SB_PAGELEFT: SetXOffset(lb, lb.xOffset - width); break;
        case SB_PAGERIGHT: SetXOffset(lb, lb.xOffset + width); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetXOffset(lb, ThumbPosition(lb.hwnd, SB_HORZ)); break;
        case SB_LEFT: SetXOffset(lb, 0); break;
        // SetXOffset clamps the extent to extent minus client width.
        case SB_RIGHT: SetXOffset(lb, lb.horizontalExtent); break;
        default: break;
    }
}

// Positive deltas, wheel turned away from the user, scroll up by lowering top.
void Wheel(ListBox& lb, WPARAM wp) {
    lb.wheelRemainder += static_cast<std::int16_t>(HIWORD(wp));
    // Two 60-unit turns add to 120 and give one step; -200 gives step -1 and leaves -80, keeping
    // its sign.
    int steps = lb.wheelRemainder / WHEEL_DELTA;
    lb.wheelRemainder -= steps * WHEEL_DELTA;
    if (steps == 0) return;
    if (lb.MultiColumn()) {  // a column a step
        SetTop(lb, lb.top - steps * ColumnRows(lb));
        return;
    }
    // Three lines is the starting value the query overwrites.
    UINT lines = 3;
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // A step never scrolls more than a page less one row: 3 lines with 3 rows fitting gives 2.
    int perStep = std::min(static_cast<int>(lines), std::max(1, RowsFrom(lb, lb.top) - 1));
    SetTop(lb, lb.top - steps * perStep);
}

// ---- item messages --------------------------------------------------------------------------

// Asks the owner for the height of the item just added at `at`. The owner may change the
// items, or destroy the list, while it measures: the height goes to the item only if it is
// still where it was. False when the list was destroyed.
bool MeasureAdded(ListBox& lb, int at) {
    // The item's address is remembered to check after the owner returns that the same item is
    // still at `at`.
    const ListItem* added = &lb.items.At(at);
    const int height = Measure(lb, at, added->data);
    // lb stays allocated here because busy is above zero.
    if (lb.destroyed) return false;
    if (lb.items.Valid(at) && &lb.items.At(at) == added) lb.items.At(at).height = height;
    return true;
}

// Stores a copy of the text, or the lParam value as data for lists without strings; LB_ADDSTRING
// passes index -1.
LRESULT AddItem(ListBox& lb, int index, LPARAM lp, bool sorted) {
    ListItem item;
    if (lb.HasStrings())
        item.text = lp ? ValidUtf8(reinterpret_cast<const char*>(lp)) : "";  // held to the rule for stored texts
    else
        item.data = static_cast<UINT_PTR>(lp);
    // Owner-drawn items with strings start with data 0.
    if (lb.HasStrings() && lb.OwnerDraw()) item.data = 0;
    // Sorting by text needs the text; owner-drawn items without strings keep their order.
    int at =
        sorted && lb.HasStrings() ? lb.items.InsertSorted(std::move(item)) : lb.items.Insert(index, std::move(item));
    // A negative position from ListBoxItems becomes LB_ERR.
    if (at < 0) return LB_ERR;
    // Also LB_ERR when measuring destroyed the list, and no layout is done then.
    if (lb.Variable() && !MeasureAdded(lb, at)) return LB_ERR;
    Relayout(lb);
    // Returns where the item went, which for a sorted insert need not equal index.
    return at;
}

// Returns the count left after the delete.
LRESULT DeleteItem(ListBox& lb, int index) {
    if (!lb.items.Erase(index)) return LB_ERR;
    Relayout(lb);
    return lb.items.Count();
}

// Copies the text and a terminating zero, returning the length without it; lists without strings
// copy the data value's bytes and return its size. The buffer must hold TextLength + 1 bytes.
LRESULT GetText(const ListBox& lb, int index, LPARAM lp) {
    if (!lb.items.Valid(index) || !lp) return LB_ERR;
    auto* out = reinterpret_cast<char*>(lp);
    if (!lb.HasStrings()) {
        UINT_PTR data = lb.items.At(index).data;
        std::memcpy(out, &data, sizeof data);
        return sizeof data;
    }
    const std::string& s = lb.items.At(index).text;
    std::memcpy(out, s.data(), s.size());
    out[s.size()] = 0;
    return static_cast<LRESULT>(s.size());
}

LRESULT TextLength(const ListBox& lb, int index) {
    if (!lb.items.Valid(index)) return LB_ERR;
    return lb.HasStrings() ? static_cast<LRESULT>(lb.items.At(index).text.size()) : sizeof(UINT_PTR);
}

// Lists without strings compare data values.
int FindItem(const ListBox& lb, int start, LPARAM lp, bool exact) {
    if (!lb.HasStrings()) return lb.items.FindData(static_cast<UINT_PTR>(lp), start);
    // Sought as it would have been stored.
    return lb.items.FindText(lp ? ValidUtf8(reinterpret_cast<const char*>(lp)) : "", start, exact);
}

// Only for single selection; index -1 clears the selection.
LRESULT SetCurSel(ListBox& lb, int index) {
    if (lb.Multiple()) return LB_ERR;
    if (index != -1 && !lb.items.Valid(index)) return LB_ERR;
    lb.items.Select(index);
    EnsureVisible(lb, index);
    Redraw(lb);
    return index;
}

// For multiple selection only; index -1 applies to every item and leaves caret and anchor alone.
LRESULT SetSel(ListBox& lb, bool on, int index) {
    if (!lb.Multiple()) return LB_ERR;
    if (index == -1) {
        lb.items.SetAll(on);
    } else {
        if (!lb.items.Valid(index)) return LB_ERR;
        lb.items.SetSelected(index, on);
        lb.items.SetCaret(index);
        lb.items.SetAnchor(index);
    }
    Redraw(lb);
    return LB_OKAY;
}

LRESULT SelectRange(ListBox& lb, int first, int last, bool on) {
    if (!lb.Multiple()) return LB_ERR;
    lb.items.SetRange(first, last, on);
    Redraw(lb);
    return LB_OKAY;
}

// Copies at most wp indexes and returns how many were copied.
LRESULT GetSelItems(const ListBox& lb, WPARAM max, LPARAM lp) {
    if (!lb.Multiple() || !lp) return LB_ERR;
    std::vector<int> selected = lb.items.SelectedIndexes();
    std::size_t n = std::min<std::size_t>(selected.size(), max);
    std::copy_n(selected.begin(), n, reinterpret_cast<int*>(lp));
    return static_cast<LRESULT>(n);
}

// Variable heights change one item; fixed heights change the shared height and ignore index.
LRESULT SetItemHeight(ListBox& lb, int index, int height) {
    if (height <= 0 || height > kMaxItemHeight) return LB_ERR;
    if (lb.Variable()) {
        if (!lb.items.Valid(index)) return LB_ERR;
        lb.items.At(index).height = height;
    } else {
        lb.itemHeight = height;
    }
    Relayout(lb);
    return LB_OKAY;
}

LRESULT GetItemHeight(const ListBox& lb, int index) {
    if (!lb.Variable()) return lb.itemHeight;
    return lb.items.Valid(index) ? lb.items.At(index).height : LB_ERR;
}

// Low word: nearest item; high word 1 when the point is off the items. An empty list gives 0xFFFF
// with 1.
LRESULT ItemFromPoint(const ListBox& lb, LPARAM lp) {
    Hit hit = ItemAt(lb, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    if (hit.index < 0) return MAKELONG(0xFFFF, 1);
    // A point under the last item still inside the client also counts as off the items.
    bool below = hit.index == lb.items.Count() - 1 && ItemRect(lb, hit.index).bottom <= GET_Y_LPARAM(lp);
    return MAKELONG(static_cast<WORD>(hit.index), (hit.outside || below) ? 1 : 0);
}

// Owner-drawn lists keep the height their owner measured.
void SetFont(ListBox& lb, HFONT font, bool redraw) {
    lb.font = font;
    if (!lb.OwnerDraw()) lb.itemHeight = FontHeight(font);
    KeepIntegralHeight(lb);
    Relayout(lb);
    // When asked, the invalidated area is painted at once.
    if (redraw) UpdateWindow(lb.hwnd);
}

void Create(ListBox& lb) {
    // Columns start as wide as the client.
    lb.columnWidth = std::max(1, static_cast<int>(Client(lb).right));
    // A fixed owner-drawn list asks its owner once, with item 0 and data 0, for the shared height.
    lb.itemHeight = (lb.style & LBS_OWNERDRAWFIXED) && !lb.Variable() ? Measure(lb, 0, 0) : FontHeight(lb.font);
    KeepIntegralHeight(lb);
    UpdateScrollBars(lb);
}

// Only the caret's row is invalidated, to show or hide its focus marking.
void Focus(ListBox& lb, bool on) {
    lb.focused = on;
    int caret = lb.items.Caret();
    if (lb.items.Valid(caret)) {
        RECT r = ItemRect(lb, caret);
        InvalidateRect(lb.hwnd, &r, 1);
    }
    // Losing focus mid-drag ends the drag and releases capture.
    if (!on && lb.dragging) Release(lb, POINT{-1, -1});
    Notify(lb, on ? LBN_SETFOCUS : LBN_KILLFOCUS);
}

// Tracking takes the capture; ending it releases the capture only if this list still holds it.
void StartTracking(ListBox& lb, bool on) {
    lb.tracking = on;
    if (on) {
        SetCapture(lb.hwnd);
    } else if (GetCapture() == lb.hwnd) {
        ReleaseCapture();
    }
}

// wParam is read as a signed index, so -1 sent as wParam stays -1.
LRESULT Messages(ListBox& lb, UINT m, WPARAM wp, LPARAM lp) {
    int index = static_cast<int>(static_cast<std::intptr_t>(wp));
    switch (m) {
        case LB_ADDSTRING: return AddItem(lb, -1, lp, (lb.style & LBS_SORT) != 0);
        case LB_INSERTSTRING: return AddItem(lb, index, lp, false);
        case LB_DELETESTRING: return DeleteItem(lb, index);
        case LB_RESETCONTENT:
            lb.items.Clear();
            // The offsets reset before Relayout, which updates the bars and redraws.
            lb.top = lb.xOffset = 0;
            Relayout(lb);
            return LB_OKAY;
        case LB_GETCOUNT: return lb.items.Count();
        case LB_GETTEXT: return GetText(lb, index, lp);
        case LB_GETTEXTLEN: return TextLength(lb, index);
        case LB_SETCURSEL: return SetCurSel(lb, index);
        case LB_GETCURSEL: return lb.items.Current() >= 0 ? lb.items.Current() : LB_ERR;
        // Here the index is in lParam and the on flag in wParam.
        case LB_SETSEL: return SetSel(lb, wp != 0, static_cast<int>(lp));
        case LB_GETSEL: return lb.items.Valid(index) ? (lb.items.IsSelected(index) ? 1 : 0) : LB_ERR;
        case LB_GETSELCOUNT: return lb.Multiple() ? lb.items.SelectedCount() : LB_ERR;
        case LB_GETSELITEMS: return GetSelItems(lb, wp, lp);
        // First and last come from the words of lParam.
        case LB_SELITEMRANGE: return SelectRange(lb, LOWORD(lp), HIWORD(lp), wp != 0);
        case LB_SELITEMRANGEEX: {
            int last = static_cast<int>(lp);
            // wParam above lParam deselects: (5, 2) deselects 2..5.
            return index <= last ? SelectRange(lb, index, last, true) : SelectRange(lb, last, index, false);
        }
        case LB_SETTOPINDEX:
            // An empty list accepts top 0.
            if (!lb.items.Valid(index) && !(index == 0 && lb.items.Count() == 0)) return LB_ERR;
            SetTop(lb, index);
            return LB_OKAY;
        case LB_GETTOPINDEX: return lb.top;
        case LB_FINDSTRING: return FindItem(lb, index, lp, false);
        case LB_FINDSTRINGEXACT: return FindItem(lb, index, lp, true);
        case LB_SELECTSTRING: {
            int found = FindItem(lb, index, lp, false);
            if (found < 0) return LB_ERR;
            // Multiple selection only moves the caret to the found item without selecting it.
            if (lb.Multiple()) {
                lb.items.SetCaret(found);
                EnsureVisible(lb, found);
                Redraw(lb);
                return found;
            }
            return SetCurSel(lb, found);
        }
        case LB_SETITEMDATA:
            if (!lb.items.Valid(index)) return LB_ERR;
            lb.items.At(index).data = static_cast<UINT_PTR>(lp);
            return LB_OKAY;
        case LB_GETITEMDATA: return lb.items.Valid(index) ? static_cast<LRESULT>(lb.items.At(index).data) : LB_ERR;
        // Only the low word of lParam is the height.
        case LB_SETITEMHEIGHT: return SetItemHeight(lb, index, static_cast<int>(static_cast<WORD>(lp)));
        case LB_GETITEMHEIGHT: return GetItemHeight(lb, index);
        case LB_GETITEMRECT:
            // An invalid index or a null buffer gives LB_ERR; the rectangle may lie outside the
            // client.
            if (!lp || !lb.items.Valid(index)) return LB_ERR;
            *reinterpret_cast<RECT*>(lp) = ItemRect(lb, index);
            return 1;
        case LB_ITEMFROMPOINT: return ItemFromPoint(lb, lp);
        case LB_SETCARETINDEX:
            if (!lb.items.Valid(index)) return LB_ERR;
            if (lb.Multiple())
                lb.items.SetCaret(index);
            else
                lb.items.Select(index);
            EnsureVisible(lb, index);
            Redraw(lb);
            return LB_OKAY;
        // With no caret, multiple selection reports 0, single LB_ERR.
        case LB_GETCARETINDEX: return lb.items.Caret() >= 0 ? lb.items.Caret() : (lb.Multiple() ? 0 : LB_ERR);
        case LB_SETANCHORINDEX:
            if (!lb.items.Valid(index)) return LB_ERR;
            lb.items.SetAnchor(index);
            return LB_OKAY;
        case LB_GETANCHORINDEX: return lb.items.Anchor();
        case LB_INITSTORAGE:
            // Reserves room for the count plus wp items, never above 2^20.
            lb.items.Reserve(std::min<std::size_t>(static_cast<std::size_t>(lb.items.Count()) + wp, kMaxReserve));
            // Returns the count plus the request, the request capped at 2^20.
            return static_cast<LRESULT>(lb.items.Count() + static_cast<int>(std::min<WPARAM>(wp, kMaxReserve)));
        case LB_SETCOUNT: return LB_ERR;  // no-data lists are not kept
        case LB_SETHORIZONTALEXTENT:
            // SetXOffset re-clamps the offset to the new extent but updates the bars only when it
            // moves, hence the second call.
            lb.horizontalExtent = static_cast<int>(std::min<WPARAM>(wp, 0x7FFF));
            SetXOffset(lb, lb.xOffset);
            UpdateScrollBars(lb);
            return 0;
        case LB_GETHORIZONTALEXTENT: return lb.horizontalExtent;
        case LB_SETCOLUMNWIDTH:
            // Clamped to 1..0x7FFF pixels.
            lb.columnWidth = static_cast<int>(std::clamp<WPARAM>(wp, 1, 0x7FFF));
            Relayout(lb);
            return LB_OKAY;
        default: return DefWindowProc(lb.hwnd, m, wp, lp);
    }
}

// Window messages come here first; anything else goes to Messages, and from there to
// DefWindowProc.
LRESULT Dispatch(ListBox& lb, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
        case WM_CREATE: Create(lb); return 0;
        case WM_PAINT: Paint(lb); return 0;
        case WM_PRINTCLIENT: PaintInto(lb, reinterpret_cast<HDC>(wp)); return 0;
        case WM_ERASEBKGND: return 1;  // painting fills every pixel
        case WM_SIZE:
            KeepIntegralHeight(lb);
            Relayout(lb);
            return 0;
        case WM_SETFONT: SetFont(lb, reinterpret_cast<HFONT>(wp), lp != 0); return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(lb.font);
        // Arrows and characters come to the list instead of the dialog.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS: Focus(lb, true); return 0;
        case WM_KILLFOCUS: Focus(lb, false); return 0;
        case WM_ENABLE: Redraw(lb); return 0;
        case WM_LBUTTONDOWN: PressAt(lb, PointFromLParam(lp), false, wp); return 0;
        case WM_LBUTTONDBLCLK: PressAt(lb, PointFromLParam(lp), true, wp); return 0;
        case WM_MOUSEMOVE:
            // Moves matter only while dragging or tracking.
            if (lb.dragging || lb.tracking) DragTo(lb, PointFromLParam(lp));
            return 0;
        case WM_LBUTTONUP: Release(lb, PointFromLParam(lp)); return 0;
        // Losing capture ends a drag without the release handling.
        case WM_CAPTURECHANGED: lb.dragging = false; return 0;
        case WM_KEYDOWN: KeyDown(lb, static_cast<UINT>(wp)); return 0;
        case WM_CHAR: Char(lb, wp); return 0;
        case WM_VSCROLL:
            // Multi-column lists scroll only horizontally.
            if (!lb.MultiColumn()) VScroll(lb, LOWORD(wp));
            return 0;
        case WM_HSCROLL: HScroll(lb, LOWORD(wp)); return 0;
        case WM_MOUSEWHEEL: Wheel(lb, wp); return 0;
        case LBCB_STARTTRACK: StartTracking(lb, true); return 0;
        case LBCB_ENDTRACK: StartTracking(lb, false); return 0;
        default: return Messages(lb, m, wp, lp);
    }
}

// WM_NCCREATE normalizes the style before storing state; every later message goes through Dispatch
// with busy counting.
LRESULT Procedure(HWND hwnd, UINT m, WPARAM wp, LPARAM lp, bool comboList) {
    if (m == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        DWORD style = static_cast<DWORD>(cs->style);
        // Variable heights exclude fixed heights and columns.
        if (style & LBS_OWNERDRAWVARIABLE) style &= ~(LBS_OWNERDRAWFIXED | LBS_MULTICOLUMN);
        // Lists that are not owner-drawn always keep strings.
        if (!(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))) style |= LBS_HASSTRINGS;
        // Extended selection wins over multiple.
        if (style & LBS_EXTENDEDSEL) style &= ~LBS_MULTIPLESEL;
        SetWindowLongPtr(hwnd, 0,
                         reinterpret_cast<LONG_PTR>(new ListBox(hwnd, style, comboList ? cs->hwndParent : nullptr)));
        return DefWindowProc(hwnd, m, wp, lp);
    }
    ListBox* lb = Find(hwnd);
    if (!lb) return DefWindowProc(hwnd, m, wp, lp);
    if (m == WM_NCDESTROY) {
        // Cleared first so that messages after this find no state.
        SetWindowLongPtr(hwnd, 0, 0);
        // Destroyed from inside one of its own notifications: freed when that returns.
        if (lb->busy)
            lb->destroyed = true;
        else
            delete lb;
        return DefWindowProc(hwnd, m, wp, lp);
    }
    // Counting nested messages lets WM_NCDESTROY, arriving inside one, defer the delete until the
    // outermost returns.
    ++lb->busy;
    LRESULT result = Dispatch(*lb, m, wp, lp);
    if (--lb->busy == 0 && lb->destroyed) delete lb;
    return result;
}

LRESULT ListProcedure(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
    return Procedure(hwnd, m, wp, lp, false);
}
LRESULT ComboListProcedure(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
    return Procedure(hwnd, m, wp, lp, true);
}

// The extra window bytes hold the ListBox pointer; CS_DBLCLKS makes double clicks arrive as
// WM_LBUTTONDBLCLK.
void Register(const char* name, WNDPROC procedure, UINT extraStyle) {
    WNDCLASSEX wc;
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS | extraStyle;
    wc.lpfnWndProc = procedure;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassEx(&wc);
}

}  // namespace listbox

// The combo's list class is registered with CS_SAVEBITS as well.
void RegisterListBoxClasses() {
    listbox::Register("ListBox", &listbox::ListProcedure, 0);
    listbox::Register("ComboLBox", &listbox::ComboListProcedure, CS_SAVEBITS);
}

}  // namespace parch::win
