/*
 * Implements a list-view window class. A ListView record hangs off each window's extra bytes: it
 * is created at WM_NCCREATE and freed at WM_NCDESTROY, and Procedure sends every other message
 * through Dispatch and ListMessages to free functions working on that record. Geometry flows from
 * GridOf (cell size, cells per line, lines) into Bounds and PartsOf, which drive hit testing,
 * painting, scrolling and the placing of the label editor alike. State changes pass through
 * ChangeState so the parent hears LVN_ITEMCHANGING and LVN_ITEMCHANGED. Since any notification may
 * delete items or destroy the window, callers recheck Valid or IsWindow afterwards, and the busy
 * and destroyed pair delays freeing the record until dispatch unwinds.
 */
#include "platform/win/ListViewClass.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <utility>
#include <string>
#include <vector>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/SystemColors.h"
#include "platform/gdi/Utf8Text.h"
#include "platform/win/ButtonClass.h"
#include "platform/win/Clock.h"
#include "platform/win/ControlSupport.h"
#include "platform/win/DefWindowProc.h"
#include "platform/win/EditClass.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/ListBoxClass.h"
#include "platform/win/ListViewItems.h"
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

namespace parch::win {

namespace listview {

// Identifies the timer that Press starts to begin a delayed label edit. WM_TIMER and EditLabel
// both kill it, and a double-click cancels it.
constexpr UINT_PTR kEditTimer = 0x4C56;
// The lParam carries the editor's window, so Dispatch can ignore an end-edit message posted by an
// editor that is already gone.
constexpr UINT kEndEditMessage = WM_USER + 0x4C56;  // posted by the label editor: WParam 1 = cancel
constexpr int kTextPad = 2;                         // between a cell's edge and its text
constexpr int kIconCellWidth = 76;                  // icon view: the width of an item's cell
// The slot for the checkbox glyph when no state image list is set: the glyph plus three pixels.
constexpr int kStateSlot = kCheckGlyphSize + 3;
// The buffer handed to the parent in LVN_GETDISPINFO. A text left in it is read to at most one
// byte less, so a terminator always fits.
constexpr int kDispBuffer = 260;
// Characters typed within this many milliseconds of the last one extend the type-ahead prefix. A
// longer pause starts a new prefix.
constexpr DWORD kTypeAheadMilliseconds = 1000;
constexpr UINT kRenameKey = 0x71;  // F2

// One report column. subItem picks which of an item's texts the column shows, apart from its place
// in `columns` or in the display order.
struct Column {
    std::string text;
    int width = 0;
    int format = LVCFMT_LEFT;
    int image = 0;
    int subItem = 0;
};

// All the state of one list-view window, owned through the window's extra bytes and reached by
// Find.
struct ListView {
    HWND hwnd = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    ListViewItems items;
    std::vector<Column> columns;
    std::vector<int> order;  // display position -> column index
    HWND header = nullptr;
    HFONT font = nullptr;
    // Indexed by LVSIL_NORMAL, LVSIL_SMALL and LVSIL_STATE. Destroy frees them unless the style
    // has LVS_SHAREIMAGELISTS.
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
    COLORREF background = GetSysColor(COLOR_WINDOW);
    COLORREF textColor = GetSysColor(COLOR_WINDOWTEXT);
    COLORREF textBackground = GetSysColor(COLOR_WINDOW);
    int top = 0;      // report: first row; list: first column; icon views: first row of cells
    int xOffset = 0;  // report: pixels scrolled to the left
    // The item that shift-click and shift-arrow ranges run from; -1 makes a range start at its own
    // target. Inserts and deletes keep it on the same item, and sorting clears it.
    int anchor = -1;
    bool focused = false;
    // Cleared by WM_SETREDRAW with zero. While clear, ItemsChanged and UpdateScrollBars do
    // nothing, and the next WM_SETREDRAW with nonzero runs Relayout once.
    bool redraw = true;
    // Set by a left press and cleared on release or loss of capture. Release reports a click only
    // while it is set.
    bool pressed = false;
    // What the last press hit, left or right. It is reported on release by NM_CLICK or NM_RCLICK,
    // even when it is -1.
    int pressItem = -1;
    int pressSubItem = 0;
    // The label editor window and the item it edits. Both are reset at once by EndEdit.
    HWND edit = nullptr;
    int editing = -1;
    // The type-ahead prefix in UTF-8, and the tick count of its last character.
    std::string typed;
    DWORD typedAt = 0;
    int listColumnWidth = 0;  // list views: set by LVM_SETCOLUMNWIDTH, else measured
    // -1 means not measured. It is reset whenever texts, images or the font change, and
    // ListColumnWidth measures it again on demand.
    int measuredListWidth = -1;
    // Wheel deltas smaller than one notch carry over to the next message.
    int wheelRemainder = 0;
    HDC measure = CreateCompatibleDC(nullptr);  // for text sizes: the screen's DC would compose it
    int lineHeight = 0;                         // of the font, measured when it is set
    std::vector<RECT> workAreas;                // icon views: where the items are arranged
    int arrangedPerLine = 0;                    // icon views without auto-arrange: cells per line kept
    int hot = -1;                               // the item under the mouse
    // busy is the depth of nested Procedure calls on this record. destroyed marks a WM_NCDESTROY
    // that came while busy, so the outermost returning call frees the record.
    int busy = 0;
    bool destroyed = false;

    // Whether items are owner data is fixed here from the creation style; StyleChanged keeps that
    // bit.
    ListView(HWND h, DWORD s) : hwnd(h), style(s), items((s & LVS_OWNERDATA) != 0) {}
    ~ListView() { DeleteDC(measure); }
    ListView(const ListView&) = delete;
    ListView& operator=(const ListView&) = delete;

    DWORD View() const { return style & LVS_TYPEMASK; }
    bool Report() const { return View() == LVS_REPORT; }
    bool Checkboxes() const { return (exStyle & LVS_EX_CHECKBOXES) != 0; }
    bool FullRow() const { return (exStyle & LVS_EX_FULLROWSELECT) != 0; }
    bool SingleSelect() const { return (style & LVS_SINGLESEL) != 0; }
    bool IconViews() const { return View() == LVS_ICON || View() == LVS_SMALLICON; }
    bool InWorkAreas() const { return IconViews() && !workAreas.empty(); }
    // Lines of cells run down and the view scrolls across: the list view, and icon views
    // aligned left outside work areas.
    bool Across() const {
        return View() == LVS_LIST || (IconViews() && (style & LVS_ALIGNMASK) == LVS_ALIGNLEFT && workAreas.empty());
    }
};

// The record lives at window-extra offset 0. It reads as null before WM_NCCREATE stores it and
// after WM_NCDESTROY clears it.
ListView* Find(HWND hwnd) {
    return reinterpret_cast<ListView*>(GetWindowLongPtr(hwnd, 0));
}

HFONT FontOf(const ListView& lv) {
    return lv.font ? lv.font : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// A missing list gives a zero size, so the sums and maximums built on it ignore that list.
SIZE ImageSize(HIMAGELIST list) {
    SIZE size{0, 0};
    if (list) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(list, &cx, &cy);
        size = {cx, cy};
    }
    return size;
}

bool HasStateImages(const ListView& lv) {
    return lv.Checkboxes() || lv.images[LVSIL_STATE];
}
// A state image list wins over the checkbox glyph, with two pixels to spare. With neither, the
// slot has no width.
int StateSlotWidth(const ListView& lv) {
    if (lv.images[LVSIL_STATE]) return ImageSize(lv.images[LVSIL_STATE]).cx + 2;
    return lv.Checkboxes() ? kStateSlot : 0;
}

// Metrics come from the private measuring DC with the list's font selected. lineHeight is at least
// 1, so later divisions by row height never see zero.
void MeasureFont(ListView& lv) {
    SelectObject(lv.measure, FontOf(lv));
    TEXTMETRIC tm;
    GetTextMetrics(lv.measure, &tm);
    lv.lineHeight = std::max<int>(1, tm.tmHeight);
}

// The tallest of the text plus 3, each image list plus 1, and the checkbox. For example, a
// 13-pixel font gives 16 and 16-pixel small icons give 17, so rows are 17 pixels high.
int RowHeight(const ListView& lv) {
    int height = lv.lineHeight + 3;
    height = std::max<int>(height, ImageSize(lv.images[LVSIL_SMALL]).cy + 1);
    height = std::max<int>(height, ImageSize(lv.images[LVSIL_STATE]).cy + 1);
    if (lv.Checkboxes()) height = std::max(height, kCheckGlyphSize + 3);
    return height;
}

RECT Client(const ListView& lv) {
    RECT r;
    GetClientRect(lv.hwnd, &r);
    return r;
}

// Zero outside report view, and when the header is missing or hidden.
int HeaderHeight(const ListView& lv) {
    if (!lv.Report() || !lv.header || !IsWindowVisible(lv.header)) return 0;
    RECT r;
    GetWindowRect(lv.header, &r);
    return r.bottom - r.top;
}

// The part of the client area where items show.
RECT ItemArea(const ListView& lv) {
    RECT r = Client(lv);
    // Clamped, so a header taller than the client area leaves an empty item area rather than an
    // inverted one.
    r.top = std::min<LONG>(r.bottom, r.top + HeaderHeight(lv));
    return r;
}

// ---- columns --------------------------------------------------------------------------------

int ColumnCount(const ListView& lv) {
    return static_cast<int>(lv.columns.size());
}

// The width of a full report row, scrolled by xOffset.
int TotalWidth(const ListView& lv) {
    int total = 0;
    for (const Column& c : lv.columns) total += c.width;
    return total;
}

// Left edge of column `index` relative to the row's left edge.
int ColumnLeft(const ListView& lv, int index) {
    // Walks the display order summing widths until it reaches `index`. An index not in the order
    // gets the total width.
    int x = 0;
    for (int c : lv.order) {
        if (c == index) return x;
        x += lv.columns[static_cast<std::size_t>(c)].width;
    }
    return x;
}

// ---- item texts -----------------------------------------------------------------------------

// Asks the parent for the fields of `mask` (LVN_GETDISPINFO); the answer's text is copied out.
NMLVDISPINFO AskDisplay(ListView& lv, int index, int subItem, UINT mask, std::string* text) {
    // For stored items the parent gets the lParam and image in advance; owner-data items have
    // neither.
    char buffer[kDispBuffer] = {};
    NMLVDISPINFO info;
    info.item.mask = mask;
    info.item.iItem = index;
    info.item.iSubItem = subItem;
    info.item.pszText = buffer;
    info.item.cchTextMax = kDispBuffer;
    if (!lv.items.OwnerData() && lv.items.Valid(index)) {
        info.item.lParam = lv.items.At(index).lParam;
        info.item.iImage = lv.items.At(index).image;
    }
    info.item.state = lv.items.State(index);
    SendNotify(lv.hwnd, LVN_GETDISPINFO, &info.hdr);
    if (text) {
        // The parent may leave the text in the buffer, read to at most 259 bytes, or point at its
        // own string, read to at most 1 << 20 bytes. A null or callback pointer gives an empty
        // text.
        const char* p = info.item.pszText;
        // The parent's answer is held to the rule for stored texts: valid UTF-8.
        *text = (p && p != LPSTR_TEXTCALLBACKA)
                    ? ValidUtf8(std::string_view(p, strnlen(p, p == buffer ? kDispBuffer - 1 : 1u << 20)))
                    : "";
    }
    return info;
}

// Owner-data lists always ask the parent. Stored items return the kept text, an empty one for
// sub-items never set, or ask the parent when the text was stored as a callback.
std::string ItemText(ListView& lv, int index, int subItem) {
    if (!lv.items.Valid(index) || subItem < 0) return {};
    std::string text;
    if (lv.items.OwnerData()) {
        AskDisplay(lv, index, subItem, LVIF_TEXT, &text);
        return text;
    }
    const ListViewItem& item = lv.items.At(index);
    if (static_cast<std::size_t>(subItem) >= item.texts.size()) return {};
    const ListViewText& t = item.texts[static_cast<std::size_t>(subItem)];
    if (!t.callback) return t.text;
    AskDisplay(lv, index, subItem, LVIF_TEXT, &text);
    return text;
}

// I_IMAGECALLBACK and owner-data items ask the parent each time. An invalid index gives -1.
int ItemImage(ListView& lv, int index) {
    if (!lv.items.Valid(index)) return -1;
    if (lv.items.OwnerData() || lv.items.At(index).image == I_IMAGECALLBACK)
        return AskDisplay(lv, index, 0, LVIF_IMAGE, nullptr).item.iImage;
    return lv.items.At(index).image;
}

// Owner-data items carry no lParam, so they report 0.
LPARAM ItemParam(ListView& lv, int index) {
    if (!lv.items.Valid(index)) return 0;
    return lv.items.OwnerData() ? 0 : lv.items.At(index).lParam;
}

// Measured in the private DC with the list's font, so layout does not depend on a font that custom
// draw selects into the paint DC.
int TextWidth(const ListView& lv, std::string_view text) {
    SIZE size{0, 0};
    GetTextExtentPoint32(lv.measure, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// ---- geometry -------------------------------------------------------------------------------

struct Grid {
    int cellWidth = 1;
    int cellHeight = 1;
    int perLine = 1;       // cells across (icon views) or down (list)
    int visibleLines = 1;  // whole lines that fit
    int lines = 0;         // lines the items need
};

// An explicit LVM_SETCOLUMNWIDTH width wins. Otherwise the widest item text is measured once and
// cached; owner-data lists measure nothing and fall to the 40-pixel floor. For example, widest
// 100, no state slot and 16-pixel small icons give 100 + 16 + 8 = 124.
int ListColumnWidth(ListView& lv) {
    if (lv.listColumnWidth > 0) return lv.listColumnWidth;
    if (lv.measuredListWidth < 0) {
        int widest = 0;
        int n = lv.items.OwnerData() ? 0 : lv.items.Count();
        for (int i = 0; i < n; ++i) widest = std::max(widest, TextWidth(lv, ItemText(lv, i, 0)));
        lv.measuredListWidth = widest;
    }
    return std::max(lv.measuredListWidth, 40) + StateSlotWidth(lv) + ImageSize(lv.images[LVSIL_SMALL]).cx +
           4 * kTextPad;
}

// The grid as the client area would have it now.
Grid FittingGrid(ListView& lv) {
    // For example, in list view with a 170-pixel-high area, 17-pixel rows and 124-pixel columns, a
    // 500-pixel width holds 10 items per column and 4 visible columns, and 35 items need 4 lines.
    Grid g;
    RECT area = ItemArea(lv);
    int width = std::max<int>(1, area.right - area.left), height = std::max<int>(1, area.bottom - area.top);
    int count = lv.items.Count();
    switch (lv.View()) {
        case LVS_ICON:
        case LVS_SMALLICON: {
            if (lv.View() == LVS_ICON) {
                SIZE icon = ImageSize(lv.images[LVSIL_NORMAL]);
                // An icon cell is at least 76 wide or the icon plus 16. Its height is the icon (at
                // least 32), two text lines and 10 pixels.
                g.cellWidth = std::max<int>(kIconCellWidth, icon.cx + 16);
                g.cellHeight = std::max<int>(icon.cy, 32) + 2 * lv.lineHeight + 10;
            } else {
                g.cellWidth = ListColumnWidth(lv);
                g.cellHeight = RowHeight(lv);
            }
            const bool across = lv.Across();
            // When lines run down, a line's cells stack in the height and lines sit side by side
            // in the width; otherwise it is the other way round.
            g.perLine = std::max(1, across ? height / g.cellHeight : width / g.cellWidth);
            g.visibleLines = std::max(1, across ? width / g.cellWidth : height / g.cellHeight);
            break;
        }
        case LVS_LIST:
            g.cellWidth = ListColumnWidth(lv);
            g.cellHeight = RowHeight(lv);
            g.perLine = std::max(1, height / g.cellHeight);
            g.visibleLines = std::max(1, width / g.cellWidth);
            break;
        default:
            g.cellWidth = std::max(1, TotalWidth(lv));
            g.cellHeight = RowHeight(lv);
            g.perLine = 1;
            g.visibleLines = std::max(1, height / g.cellHeight);
            break;
    }
    // Rounds up: 35 items at 10 per line need 4 lines. An empty list has 0.
    g.lines = (count + g.perLine - 1) / g.perLine;
    return g;
}

bool AutoArranges(const ListView& lv) {
    return (lv.style & LVS_AUTOARRANGE) != 0;
}

// Icon views that do not arrange themselves keep the cells per line they were last arranged
// with: a resize leaves every item where it was.
Grid GridOf(ListView& lv) {
    Grid g = FittingGrid(lv);
    if (lv.IconViews() && !AutoArranges(lv) && lv.arrangedPerLine > 0) {
        // Only the cells per line are kept; the cell size and visible lines still follow the
        // current client area.
        g.perLine = lv.arrangedPerLine;
        g.lines = (lv.items.Count() + g.perLine - 1) / g.perLine;
    }
    return g;
}

// Cells per line for the client area as it is now; none kept while the area is empty.
void Arrange(ListView& lv) {
    const RECT client = Client(lv);
    // An empty client area would fit one cell per line. Storing 0 instead leaves the list
    // unarranged, so Relayout arranges it again at the next real size.
    const bool sized = client.right > 0 && client.bottom > 0;
    lv.arrangedPerLine = lv.IconViews() && sized ? FittingGrid(lv).perLine : 0;
}

// Where item `index` falls in the work areas: areas take items in order, as many as their
// whole cells hold; the last takes whatever remains, beyond its edge.
POINT WorkAreaCell(ListView& lv, int index, const Grid& g) {
    // Left alignment fills each area column by column; otherwise row by row. For example, a
    // 200x300 area with 76x60 cells holds 2 across and 5 down, 10 in all, so item 12 with two
    // areas lands at cell 2 of the second area.
    const bool left = (lv.style & LVS_ALIGNMASK) == LVS_ALIGNLEFT;
    for (std::size_t a = 0; a < lv.workAreas.size(); ++a) {
        const RECT& r = lv.workAreas[a];
        int across = std::max(1, static_cast<int>(r.right - r.left) / g.cellWidth);
        int down = std::max(1, static_cast<int>(r.bottom - r.top) / g.cellHeight);
        int perLine = left ? down : across;
        int capacity = across * down;
        if (index < capacity || a + 1 == lv.workAreas.size()) {
            int line = index / perLine, within = index % perLine;
            int column = left ? line : within, row = left ? within : line;
            return {r.left + column * g.cellWidth, r.top + row * g.cellHeight};
        }
        index -= capacity;
    }
    // Reached only with no work areas; callers check InWorkAreas first.
    return {0, 0};
}

// Work areas never scroll. Otherwise, for example, 4 lines with 3 visible allow a top of at most
// 1.
int MaxTop(ListView& lv) {
    if (lv.InWorkAreas()) return 0;
    Grid g = GridOf(lv);
    return std::max(0, g.lines - g.visibleLines);
}

// Only report view scrolls in pixels: the rows' overflow past the client's right edge.
int MaxX(ListView& lv) {
    if (!lv.Report()) return 0;
    return std::max(0, TotalWidth(lv) - static_cast<int>(Client(lv).right));
}

// The whole item's rectangle in client coordinates.
RECT Bounds(ListView& lv, int index) {
    // In report view rows run down from `top`, so items above it get negative y. Rows are shifted
    // left by xOffset.
    Grid g = GridOf(lv);
    RECT area = ItemArea(lv);
    if (lv.Report()) {
        int y = area.top + (index - lv.top) * g.cellHeight;
        return {-lv.xOffset, y, -lv.xOffset + TotalWidth(lv), y + g.cellHeight};
    }
    if (lv.InWorkAreas()) {
        POINT cell = WorkAreaCell(lv, index, g);
        return {cell.x, cell.y, cell.x + g.cellWidth, cell.y + g.cellHeight};
    }
    int line = index / g.perLine, within = index % g.perLine;
    if (lv.Across()) {
        int x = (line - lv.top) * g.cellWidth, y = area.top + within * g.cellHeight;
        return {x, y, x + g.cellWidth, y + g.cellHeight};
    }
    int x = within * g.cellWidth, y = area.top + (line - lv.top) * g.cellHeight;
    return {x, y, x + g.cellWidth, y + g.cellHeight};
}

struct Parts {
    RECT bounds{};
    RECT state{};
    RECT icon{};
    RECT label{};
};

// Where the state image, the icon and the label of an item lie.
Parts PartsOf(ListView& lv, int index) {
    // Icon view centers an icon, at least 32 square, at the top of the cell, with the state slot
    // at its lower left and the label below. The other views lay the parts left to right within
    // the first column's cell.
    Parts p;
    p.bounds = Bounds(lv, index);
    if (lv.View() == LVS_ICON) {
        SIZE icon = ImageSize(lv.images[LVSIL_NORMAL]);
        icon.cx = std::max<LONG>(icon.cx, 32);
        icon.cy = std::max<LONG>(icon.cy, 32);
        int cx = (p.bounds.left + p.bounds.right) / 2;
        p.icon = {cx - icon.cx / 2, p.bounds.top + 2, cx + icon.cx / 2, p.bounds.top + 2 + icon.cy};
        int sw = StateSlotWidth(lv);
        p.state = {p.icon.left - sw, p.icon.bottom - sw, p.icon.left, p.icon.bottom};
        p.label = {p.bounds.left + 1, p.icon.bottom + 2, p.bounds.right - 1, p.bounds.bottom};
        // Without wrapping a caption takes one line.
        if (lv.style & LVS_NOLABELWRAP) p.label.bottom = std::min<LONG>(p.label.bottom, p.label.top + lv.lineHeight + 2);
        return p;
    }
    RECT cell = p.bounds;
    if (lv.Report()) {
        int left = p.bounds.left + ColumnLeft(lv, 0);
        // A report with no columns gets a zero-width cell, so the label is empty.
        int width = lv.columns.empty() ? 0 : lv.columns[0].width;
        cell = {left, p.bounds.top, left + width, p.bounds.bottom};
    }
    int x = cell.left + kTextPad;
    // Indent counts in small-icon widths. Owner-data items have no stored indent.
    if (lv.Report() && !lv.items.OwnerData() && lv.items.Valid(index))
        x += lv.items.At(index).indent * ImageSize(lv.images[LVSIL_SMALL]).cx;
    int mid = (cell.top + cell.bottom) / 2;
    if (HasStateImages(lv)) {
        int sw = StateSlotWidth(lv);
        p.state = {x, mid - sw / 2, x + sw, mid - sw / 2 + sw};
        x += sw;
    } else {
        // Without state images the slot has zero width, so PtInRect never hits it.
        p.state = {x, cell.top, x, cell.bottom};
    }
    SIZE small = ImageSize(lv.images[LVSIL_SMALL]);
    p.icon = {x, mid - small.cy / 2, x + small.cx, mid - small.cy / 2 + small.cy};
    // Without a small image list the icon has zero width and no gap is added before the label.
    if (small.cx) x += small.cx + kTextPad;
    // The label's left edge is capped at the cell's right, so a narrow column gives an empty label
    // rather than an inverted one.
    p.label = {std::min<LONG>(x, cell.right), cell.top, cell.right, cell.bottom};
    return p;
}

// `column` must be a valid index into `columns`; its place on screen comes from the display order.
RECT CellRect(ListView& lv, int index, int column) {
    RECT row = Bounds(lv, index);
    int left = row.left + ColumnLeft(lv, column);
    return {left, row.top, left + lv.columns[static_cast<std::size_t>(column)].width, row.bottom};
}

// Points outside the item area return only the direction flags, without testing any item.
LVHITTESTINFO HitTest(ListView& lv, POINT pt, bool subItems) {
    LVHITTESTINFO info;
    info.pt = pt;
    RECT area = ItemArea(lv);
    if (pt.y < area.top) info.flags |= LVHT_ABOVE;
    if (pt.y >= area.bottom) info.flags |= LVHT_BELOW;
    if (pt.x < area.left) info.flags |= LVHT_TOLEFT;
    if (pt.x >= area.right) info.flags |= LVHT_TORIGHT;
    if (info.flags) return info;
    Grid g = GridOf(lv);
    int index = -1;
    if (lv.Report()) {
        // The row under the point may lie past the last item; Valid catches that below.
        index = lv.top + (pt.y - area.top) / g.cellHeight;
    } else if (lv.InWorkAreas()) {
        // Work areas place items freely, so each item's bounds are scanned in order and the first
        // hit wins.
        for (int i = 0; i < lv.items.Count() && index < 0; ++i) {
            RECT bounds = Bounds(lv, i);
            if (PtInRect(&bounds, pt)) index = i;
        }
    } else if (lv.Across()) {
        int line = lv.top + pt.x / g.cellWidth, within = (pt.y - area.top) / g.cellHeight;
        // A point beyond the last cell of a line hits no item.
        if (within < g.perLine) index = line * g.perLine + within;
    } else {
        int line = lv.top + (pt.y - area.top) / g.cellHeight, within = pt.x / g.cellWidth;
        if (within < g.perLine) index = line * g.perLine + within;
    }
    info.flags = LVHT_NOWHERE;
    if (!lv.items.Valid(index)) return info;
    Parts parts = PartsOf(lv, index);
    // The sub-item reported is the column index under x, found by walking the display order.
    if (subItems && lv.Report()) {
        int x = pt.x - parts.bounds.left, left = 0;
        for (int c : lv.order) {
            int w = lv.columns[static_cast<std::size_t>(c)].width;
            if (x >= left && x < left + w) info.iSubItem = c;
            left += w;
        }
    }
    // The parts are tested in turn: state slot, icon, label. The rest of the bounds also counts as
    // the label for full-row report rows, for non-report views, and for sub-item tests. In a plain
    // report hit test, the space right of the first label hits nothing.
    if (HasStateImages(lv) && PtInRect(&parts.state, pt))
        info.flags = LVHT_ONITEMSTATEICON;
    else if (PtInRect(&parts.icon, pt))
        info.flags = LVHT_ONITEMICON;
    else if (PtInRect(&parts.label, pt))
        info.flags = LVHT_ONITEMLABEL;
    else if (lv.FullRow() && lv.Report() && PtInRect(&parts.bounds, pt))
        info.flags = LVHT_ONITEMLABEL;
    else if (!lv.Report() && PtInRect(&parts.bounds, pt))
        info.flags = LVHT_ONITEMLABEL;
    else if (subItems && lv.Report() && PtInRect(&parts.bounds, pt))
        info.flags = LVHT_ONITEMLABEL;
    // iItem is set only when a part was hit.
    if (info.flags != LVHT_NOWHERE) info.iItem = index;
    return info;
}

// ---- scrolling ------------------------------------------------------------------------------

void PlaceHeader(ListView& lv) {
    // The header is laid out against the client area, then moved left by xOffset and widened by
    // the same amount, so it scrolls with the columns.
    if (!lv.header) return;
    bool show = lv.Report() && !(lv.style & LVS_NOCOLUMNHEADER);
    if (!show) {
        ShowWindow(lv.header, SW_HIDE);
        return;
    }
    RECT client = Client(lv);
    WINDOWPOS pos;
    HDLAYOUT layout{&client, &pos};
    SendMessage(lv.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    SetWindowPos(lv.header, nullptr, -lv.xOffset, pos.y, pos.cx + lv.xOffset, pos.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void UpdateScrollBars(ListView& lv) {
    // While redraw is off or scrolling is disabled the bars are left as they are. `none` is the
    // setting for a bar that does not scroll.
    if (!lv.redraw || (lv.style & LVS_NOSCROLL)) return;
    Grid g = GridOf(lv);
    SCROLLINFO lines;
    lines.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    lines.nMax = std::max(0, g.lines - 1);
    // The page is the visible lines, or every line when they all fit. For example, 4 lines with 3
    // visible give a range of 0–3 and a page of 3.
    lines.nPage = static_cast<UINT>(g.lines > g.visibleLines ? g.visibleLines : g.lines);
    lines.nPos = lv.top;
    SCROLLINFO none;
    none.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (lv.InWorkAreas()) {
        SetScrollInfo(lv.hwnd, SB_HORZ, &none, 1);
        SetScrollInfo(lv.hwnd, SB_VERT, &none, 1);
        return;
    }
    if (lv.Across()) {
        SetScrollInfo(lv.hwnd, SB_HORZ, &lines, 1);
        SetScrollInfo(lv.hwnd, SB_VERT, &none, 1);
        return;
    }
    SetScrollInfo(lv.hwnd, SB_VERT, &lines, 1);
    // Report view scrolls across in pixels: the range is the total width and the page is the
    // client width.
    if (lv.Report()) {
        SCROLLINFO across;
        across.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        across.nMax = std::max(0, TotalWidth(lv) - 1);
        across.nPage = static_cast<UINT>(std::max<LONG>(0, Client(lv).right));
        across.nPos = lv.xOffset;
        SetScrollInfo(lv.hwnd, SB_HORZ, &across, 1);
    } else {
        SetScrollInfo(lv.hwnd, SB_HORZ, &none, 1);
    }
}

void Invalidate(ListView& lv) {
    InvalidateRect(lv.hwnd, nullptr, 1);
}

// Report rows are widened to the area's right edge so the space past the last column repaints too.
// The result is clipped to the item area so the header strip is left alone.
void InvalidateItem(ListView& lv, int index) {
    if (!lv.items.Valid(index)) return;
    RECT r = Bounds(lv, index);
    RECT area = ItemArea(lv);
    RECT shown;
    if (lv.Report()) r.right = std::max(r.right, area.right);
    if (IntersectRect(&shown, &r, &area)) InvalidateRect(lv.hwnd, &shown, 1);
}

// Arranges first if nothing is kept yet, then clamps both scroll positions to the new limits
// before PlaceHeader reads xOffset. Bars and a full repaint follow.
void Relayout(ListView& lv) {
    if (lv.arrangedPerLine == 0) Arrange(lv);
    lv.top = std::clamp(lv.top, 0, MaxTop(lv));
    lv.xOffset = std::clamp(lv.xOffset, 0, MaxX(lv));
    PlaceHeader(lv);
    UpdateScrollBars(lv);
    Invalidate(lv);
}

// Clamped to the scroll range. An unchanged top causes no repaint.
void SetTop(ListView& lv, int top) {
    top = std::clamp(top, 0, MaxTop(lv));
    if (top == lv.top) return;
    lv.top = top;
    UpdateScrollBars(lv);
    Invalidate(lv);
}

// The header is moved as well, since it scrolls with the columns.
void SetXOffset(ListView& lv, int x) {
    x = std::clamp(x, 0, MaxX(lv));
    if (x == lv.xOffset) return;
    lv.xOffset = x;
    PlaceHeader(lv);
    UpdateScrollBars(lv);
    Invalidate(lv);
}

int LineOf(ListView& lv, int index) {
    return index / GridOf(lv).perLine;
}

void EnsureVisible(ListView& lv, int index, bool partialOk) {
    if (!lv.items.Valid(index) || lv.InWorkAreas()) return;
    Grid g = GridOf(lv);
    int line = LineOf(lv, index);
    if (line < lv.top) {
        SetTop(lv, line);
    } else if (line >= lv.top + g.visibleLines) {
        RECT area = ItemArea(lv);
        RECT r = Bounds(lv, index);
        bool partlyShown = lv.Across() ? r.left < area.right : r.top < area.bottom;
        if (!(partialOk && partlyShown)) SetTop(lv, line - g.visibleLines + 1);
    }
}

// LVM_SCROLL: pixels, turned into whole lines where the view scrolls by lines. Nothing to
// scroll in an empty list: there is no line to measure.
BOOL ScrollBy(ListView& lv, int dx, int dy) {
    if (lv.items.Count() == 0) return 1;
    Grid g = GridOf(lv);
    // In 64 bits: the caller's pixels may be anything an int holds.
    auto lines = [](int pixels, int size) {
        // Rounds half away from zero toward the nearest line: 25 pixels with 17-pixel rows gives
        // 33 / 17 = 1, -25 gives -1, and 8 gives 0.
        return size > 0 ? (std::int64_t{pixels} + (pixels >= 0 ? size / 2 : -size / 2)) / size : std::int64_t{0};
    };
    auto moved = [](int from, std::int64_t by) {
        // Kept within int here; SetTop and SetXOffset then clamp to their own limits.
        return static_cast<int>(std::clamp<std::int64_t>(from + by, 0, INT_MAX));
    };
    switch (lv.View()) {
        case LVS_REPORT:
            SetXOffset(lv, moved(lv.xOffset, dx));
            SetTop(lv, moved(lv.top, lines(dy, g.cellHeight)));
            break;
        default:
            if (lv.Across())
                SetTop(lv, moved(lv.top, lines(dx, g.cellWidth)));
            else
                SetTop(lv, moved(lv.top, lines(dy, g.cellHeight)));
            break;
    }
    return 1;
}

// The track position follows the thumb while it is dragged, so both thumb codes scroll live.
int ThumbPosition(HWND hwnd, int bar) {
    SCROLLINFO si;
    si.fMask = SIF_POS | SIF_TRACKPOS;
    GetScrollInfo(hwnd, bar, &si);
    return si.nTrackPos;
}

void ScrollLines(ListView& lv, WORD code, int bar) {
    Grid g = GridOf(lv);
    // Report view pages with one line of overlap: 10 visible lines page by 9, while other views
    // page by all 10.
    int page = std::max(1, g.visibleLines - (lv.Report() ? 1 : 0));
    switch (code) {
        case SB_LINEUP: SetTop(lv, lv.top - 1); break;
        case SB_LINEDOWN: SetTop(lv, lv.top + 1); break;
        case SB_PAGEUP: SetTop(lv, lv.top - page); break;
        case SB_PAGEDOWN: SetTop(lv, lv.top + page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTop(lv, ThumbPosition(lv.hwnd, bar)); break;
        case SB_TOP: SetTop(lv, 0); break;
        // The line count is past the end; SetTop clamps it to MaxTop.
        case SB_BOTTOM: SetTop(lv, g.lines); break;
        default: break;
    }
}

void ScrollPixels(ListView& lv, WORD code) {
    // Horizontal report scrolling steps by one text line height per arrow and by the client width
    // per page.
    int width = Client(lv).right, line = std::max(1, lv.lineHeight);
    switch (code) {
        case SB_LINELEFT: SetXOffset(lv, lv.xOffset - line); break;
        case SB_LINERIGHT: SetXOffset(lv, lv.xOffset + line); break;
        case SB_PAGELEFT: SetXOffset(lv, lv.xOffset - width); break;
        case SB_PAGERIGHT: SetXOffset(lv, lv.xOffset + width); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetXOffset(lv, ThumbPosition(lv.hwnd, SB_HORZ)); break;
        case SB_LEFT: SetXOffset(lv, 0); break;
        case SB_RIGHT: SetXOffset(lv, MaxX(lv)); break;
        default: break;
    }
}

void VScroll(ListView& lv, WORD code) {
    // Views whose lines run across have no vertical scrolling.
    if (!lv.Across()) ScrollLines(lv, code, SB_VERT);
}

void HScroll(ListView& lv, WORD code) {
    // Views whose lines run across scroll by lines on the horizontal bar; report view scrolls in
    // pixels; other views ignore it.
    if (lv.Across())
        ScrollLines(lv, code, SB_HORZ);
    else if (lv.Report())
        ScrollPixels(lv, code);
}

void Wheel(ListView& lv, WPARAM wp) {
    // Deltas add up until a whole notch is reached. For example, two messages of 60 give no step,
    // then one step with nothing left over.
    lv.wheelRemainder += static_cast<std::int16_t>(HIWORD(wp));
    int steps = lv.wheelRemainder / WHEEL_DELTA;
    lv.wheelRemainder -= steps * WHEEL_DELTA;
    if (steps == 0) return;
    UINT lines = 3;
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // The system setting gives lines per notch, with 3 kept if the query fails. Views whose lines
    // run across scroll one column per notch, and scrolling the wheel forward lowers top.
    int per = lv.Across() ? 1 : static_cast<int>(lines);
    SetTop(lv, lv.top - steps * per);
}

// ---- notifications and states ---------------------------------------------------------------

LRESULT NotifyItem(ListView& lv, UINT code, int index, UINT changed = 0, UINT oldState = 0, UINT newState = 0) {
    // Returns the parent's answer; for LVN_ITEMCHANGING a nonzero answer is a veto.
    NMLISTVIEW nm;
    nm.iItem = index;
    nm.uChanged = changed;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    nm.lParam = ItemParam(lv, index);
    return SendNotify(lv.hwnd, code, &nm.hdr);
}

// Declared ahead because DropFocusElsewhere and DeselectAllBut call it, and it calls them.
bool ChangeState(ListView& lv, int index, UINT value, UINT mask);

void DropFocusElsewhere(ListView& lv, int index) {
    int previous = lv.items.Focused();
    // Only a different item loses the focus; the parent may veto that as well.
    if (previous >= 0 && previous != index) ChangeState(lv, previous, 0, LVIS_FOCUSED);
}

void DeselectAllBut(ListView& lv, int keep) {
    // The count is read again on each pass, because handlers may change states. The loop stops as
    // soon as only `keep`, if it is selected, remains. A `keep` of -1 clears all; a vetoed
    // deselection just stays selected.
    for (int i = 0; i < lv.items.Count() && lv.items.SelectedCount() > ((lv.items.State(keep) & LVIS_SELECTED) ? 1 : 0);
         ++i)
        if (i != keep && (lv.items.State(i) & LVIS_SELECTED)) ChangeState(lv, i, 0, LVIS_SELECTED);
}

// Changes the state bits of `mask`, asking first (LVN_ITEMCHANGING may veto) and telling after.
bool ChangeState(ListView& lv, int index, UINT value, UINT mask) {
    if (!lv.items.Valid(index)) return false;
    UINT old = lv.items.State(index);
    UINT now = (old & ~mask) | (value & mask);
    // No effective change succeeds without any notification.
    if (now == old) return true;
    // The others give up the focus (and, in a single-selection list, the selection) first; an
    // item the parent keeps selected keeps this one from being selected too.
    if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && lv.SingleSelect()) {
        DeselectAllBut(lv, index);
        // If the parent vetoed a deselection, or deleted the item, another item is still selected
        // and this selection fails.
        if (!lv.items.Valid(index) || lv.items.SelectedCount() > ((lv.items.State(index) & LVIS_SELECTED) ? 1 : 0))
            return false;
    }
    if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) DropFocusElsewhere(lv, index);
    if (!lv.items.Valid(index)) return false;
    // Nested notifications may have changed this item, so its state is read again and the change
    // recomputed.
    old = lv.items.State(index);
    now = (old & ~mask) | (value & mask);
    if (now == old) return true;
    // A nonzero answer vetoes the change; so does the parent deleting the item meanwhile.
    if (NotifyItem(lv, LVN_ITEMCHANGING, index, LVIF_STATE, old, now) || !lv.items.Valid(index)) return false;
    // The state is stored and repainted before LVN_ITEMCHANGED, so the parent's handler reads the
    // new state.
    lv.items.SetState(index, now);
    InvalidateItem(lv, index);
    NotifyItem(lv, LVN_ITEMCHANGED, index, LVIF_STATE, old, now);
    return true;
}

void SelectOnly(ListView& lv, int index) {
    DeselectAllBut(lv, index);
    ChangeState(lv, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Becomes the start of later shift ranges.
    lv.anchor = index;
}

void SelectRange(ListView& lv, int from, int to) {
    // Only items whose state must change are notified. For example, anchor 5 and target 2 select
    // 2–5 and clear every other item.
    if (from > to) std::swap(from, to);
    for (int i = 0; i < lv.items.Count(); ++i) {
        bool inside = i >= from && i <= to;
        if (inside != ((lv.items.State(i) & LVIS_SELECTED) != 0))
            ChangeState(lv, i, inside ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
}

int StateImageOf(const ListView& lv, int index) {
    // The state image is a one-based index held in bits 12–15; 0 means none. For checkboxes, 1
    // draws unchecked and 2 checked.
    return static_cast<int>((lv.items.State(index) & LVIS_STATEIMAGEMASK) >> 12);
}

void ToggleCheck(ListView& lv, int index) {
    // Any state other than 2, including none, becomes 2.
    UINT next = StateImageOf(lv, index) == 2 ? 1 : 2;
    ChangeState(lv, index, INDEXTOSTATEIMAGEMASK(next), LVIS_STATEIMAGEMASK);
}

// ---- painting -------------------------------------------------------------------------------

struct Colors {
    COLORREF text;
    COLORREF back;  // CLR_NONE: the list's background shows
};

Colors SelectionColors(const ListView& lv) {
    // Highlight colors while focused; the 3D face color shows an unfocused selection.
    if (lv.focused) return {GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT)};
    return {GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_3DFACE)};
}

bool ShowsSelection(const ListView& lv) {
    return lv.focused || (lv.style & LVS_SHOWSELALWAYS);
}

void Fill(HDC dc, const RECT& r, COLORREF color) {
    // CLR_NONE and empty rectangles draw nothing. The DC brush color is put back afterwards.
    if (color == CLR_NONE || r.right <= r.left || r.bottom <= r.top) return;
    COLORREF old = SetDCBrushColor(dc, color);
    FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    SetDCBrushColor(dc, old);
}

// A cell's background, where it differs from the list's own (already painted).
void FillCell(const ListView& lv, HDC dc, const RECT& r, COLORREF color) {
    if (color != lv.background) Fill(dc, r, color);
}

void DrawStateImage(const ListView& lv, HDC dc, int index, const RECT& slot) {
    int image = StateImageOf(lv, index);
    // State image index 0 means none, so list image `image - 1` is drawn.
    if (image == 0) return;
    if (lv.images[LVSIL_STATE]) {
        ImageList_Draw(lv.images[LVSIL_STATE], image - 1, dc, slot.left, slot.top, ILD_TRANSPARENT);
        return;
    }
    if (!lv.Checkboxes()) return;
    // The glyph is centered in the slot, which may be larger than the glyph.
    int x = slot.left + (slot.right - slot.left - kCheckGlyphSize) / 2,
        y = slot.top + (slot.bottom - slot.top - kCheckGlyphSize) / 2;
    RECT box{x, y, x + kCheckGlyphSize, y + kCheckGlyphSize};
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (image == 2 ? DFCS_CHECKED : 0));
}

// Whether an item's caption is underlined: the hot one, or the others, as the styles ask.
bool Underlined(const ListView& lv, int index) {
    // The hot item follows LVS_EX_UNDERLINEHOT and every other item follows LVS_EX_UNDERLINECOLD.
    return (lv.exStyle & (index == lv.hot ? LVS_EX_UNDERLINEHOT : LVS_EX_UNDERLINECOLD)) != 0;
}

// Draws text in the DC's font, underlined when asked.
void DrawCaption(HDC dc, const std::string& text, RECT& r, UINT flags, bool underline) {
    HFONT underlined = nullptr;
    HGDIOBJ old = nullptr;
    if (underline) {
        LOGFONT font{};
        // The underlined font is built from the DC's current font, so a font chosen by custom draw
        // is kept. It is deleted once the text is drawn.
        if (GetObject(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font)) {
            font.lfUnderline = 1;
            underlined = CreateFontIndirect(&font);
            old = SelectObject(dc, underlined);
        }
    }
    DrawText(dc, text.data(), static_cast<int>(text.size()), &r, flags);
    if (underlined) {
        SelectObject(dc, old);
        DeleteObject(underlined);
    }
}

void DrawLabel(const ListView& lv, HDC dc, const std::string& text, RECT r, const Colors& colors, UINT align,
               bool underline = false) {
    FillCell(lv, dc, r, colors.back);
    r.left += kTextPad;
    r.right -= kTextPad;
    SetTextColor(dc, colors.text);
    DrawCaption(dc, text, r, align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX, underline);
}

// Only the justification bits matter; anything but right or center aligns left.
UINT AlignOf(int format) {
    switch (format & LVCFMT_JUSTIFYMASK) {
        case LVCFMT_RIGHT: return DT_RIGHT;
        case LVCFMT_CENTER: return DT_CENTER;
        default: return DT_LEFT;
    }
}

// Column 0 of a report row, or a whole item of the other views except icon view.
void DrawFirstCell(ListView& lv, HDC dc, int index, const Parts& parts, const RECT& cell, Colors colors,
                   bool selected) {
    // Full-row selection fills the whole cell with the highlight; otherwise only the label is
    // highlighted.
    bool fullRow = lv.Report() && lv.FullRow();
    Colors label = colors;
    if (selected) label = SelectionColors(lv);
    FillCell(lv, dc, cell, fullRow && selected ? label.back : colors.back);
    DrawStateImage(lv, dc, index, parts.state);
    int image = lv.images[LVSIL_SMALL] ? ItemImage(lv, index) : -1;
    if (image >= 0)
        ImageList_Draw(lv.images[LVSIL_SMALL], image, dc, parts.icon.left, parts.icon.top,
                       selected && lv.focused ? ILD_SELECTED : ILD_TRANSPARENT);
    std::string text = ItemText(lv, index, 0);
    RECT r = parts.label;
    // Outside report view the label is always cut to its text width plus padding; in report view
    // only when it is selected and full-row select is off.
    if (!fullRow && !lv.Report()) r.right = std::min<LONG>(r.right, r.left + TextWidth(lv, text) + 2 * kTextPad);
    if (!fullRow && lv.Report() && selected)
        r.right = std::min<LONG>(r.right, r.left + TextWidth(lv, text) + 2 * kTextPad);
    UINT align = lv.Report() && !lv.columns.empty() ? AlignOf(lv.columns[0].format) : DT_LEFT;
    // An unselected label gets CLR_NONE so the cell fill already painted shows through.
    DrawLabel(lv, dc, text, r, selected ? label : Colors{label.text, CLR_NONE}, align, Underlined(lv, index));
}

// Icon-view captions are filled (CLR_NONE skips the fill) and centered, and wrap onto more lines
// unless LVS_NOLABELWRAP.
void DrawIconItem(ListView& lv, HDC dc, int index, const Parts& parts, Colors colors, bool selected) {
    DrawStateImage(lv, dc, index, parts.state);
    int image = lv.images[LVSIL_NORMAL] ? ItemImage(lv, index) : -1;
    if (image >= 0)
        ImageList_Draw(lv.images[LVSIL_NORMAL], image, dc, parts.icon.left, parts.icon.top,
                       selected && lv.focused ? ILD_SELECTED : ILD_TRANSPARENT);
    std::string text = ItemText(lv, index, 0);
    if (selected) colors = SelectionColors(lv);
    RECT r = parts.label;
    Fill(dc, r, colors.back);
    SetTextColor(dc, colors.text);
    UINT wrap = (lv.style & LVS_NOLABELWRAP) ? DT_SINGLELINE : DT_WORDBREAK;
    DrawCaption(dc, text, r, DT_CENTER | wrap | DT_END_ELLIPSIS | DT_NOPREFIX, Underlined(lv, index));
}

NMLVCUSTOMDRAW ItemDraw(ListView& lv, HDC dc, int index, const RECT& bounds) {
    NMLVCUSTOMDRAW cd;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = bounds;
    cd.nmcd.dwItemSpec = static_cast<UINT_PTR>(index);
    UINT state = lv.items.State(index);
    // The selected flag is set only while focused or with LVS_SHOWSELALWAYS. DrawItem takes its
    // highlight from this flag, so the parent may clear it in custom draw to suppress the
    // highlight.
    if ((state & LVIS_SELECTED) && ShowsSelection(lv)) cd.nmcd.uItemState |= CDIS_SELECTED;
    if ((state & LVIS_FOCUSED) && lv.focused) cd.nmcd.uItemState |= CDIS_FOCUS;
    cd.nmcd.lItemlParam = ItemParam(lv, index);
    cd.clrText = lv.textColor;
    cd.clrTextBk = lv.textBackground;
    return cd;
}

void DrawSubItems(ListView& lv, HDC dc, int index, NMLVCUSTOMDRAW& item, LRESULT itemAnswer, const Parts& parts) {
    // Columns are drawn in display order. Those scrolled wholly outside the area are skipped
    // without any notification.
    for (int column : lv.order) {
        RECT cell = CellRect(lv, index, column);
        RECT area = ItemArea(lv);
        if (cell.right <= area.left || cell.left >= area.right) continue;
        NMLVCUSTOMDRAW sub = item;
        sub.iSubItem = column;
        sub.nmcd.rc = cell;
        LRESULT answer = CDRF_DODEFAULT;
        if (itemAnswer & CDRF_NOTIFYSUBITEMDRAW) {
            answer = SendCustomDraw(lv.hwnd, sub.nmcd, CDDS_SUBITEM | CDDS_ITEMPREPAINT);
            if (answer & CDRF_SKIPDEFAULT) continue;
            // The list's font is put back unless the sub-item or item answer took over the font.
            if (!(answer & CDRF_NEWFONT) && !(itemAnswer & CDRF_NEWFONT)) SelectObject(dc, FontOf(lv));
        }
        bool selected = (sub.nmcd.uItemState & CDIS_SELECTED) != 0;
        Colors colors{sub.clrText, sub.clrTextBk};
        int subItem = lv.columns[static_cast<std::size_t>(column)].subItem;
        // Whichever column shows sub-item 0 gets the state image, the icon and the indent,
        // wherever it sits.
        if (subItem == 0) {
            DrawFirstCell(lv, dc, index, parts, cell, colors, selected);
        } else {
            if (selected && lv.FullRow()) colors = SelectionColors(lv);
            DrawLabel(lv, dc, ItemText(lv, index, subItem), cell, colors,
                      AlignOf(lv.columns[static_cast<std::size_t>(column)].format));
        }
        if (answer & CDRF_NOTIFYPOSTPAINT) SendCustomDraw(lv.hwnd, sub.nmcd, CDDS_SUBITEM | CDDS_ITEMPOSTPAINT);
    }
}

void DrawItem(ListView& lv, HDC dc, int index, LRESULT paintAnswer) {
    // The item notification, if asked for, comes first; CDRF_SKIPDEFAULT leaves the whole item to
    // the parent.
    Parts parts = PartsOf(lv, index);
    NMLVCUSTOMDRAW item = ItemDraw(lv, dc, index, parts.bounds);
    LRESULT answer = CDRF_DODEFAULT;
    if (paintAnswer & CDRF_NOTIFYITEMDRAW) {
        answer = SendCustomDraw(lv.hwnd, item.nmcd, CDDS_ITEMPREPAINT);
        if (answer & CDRF_SKIPDEFAULT) return;
        if (!(answer & CDRF_NEWFONT)) SelectObject(dc, FontOf(lv));
    }
    bool selected = (item.nmcd.uItemState & CDIS_SELECTED) != 0;
    Colors colors{item.clrText, item.clrTextBk};
    if (lv.Report()) {
        // A report without columns has nothing to draw.
        if (lv.columns.empty()) return;
        DrawSubItems(lv, dc, index, item, answer, parts);
        RECT row = parts.bounds;
        RECT area = ItemArea(lv);
        if (lv.focused && (lv.items.State(index) & LVIS_FOCUSED)) {
            RECT focus = lv.FullRow() ? row : parts.label;
            // Kept inside the area, since a full row may run past the right edge.
            focus.right = std::min(focus.right, area.right);
            DrawFocusRect(dc, &focus);
        }
    } else if (lv.View() == LVS_ICON) {
        DrawIconItem(lv, dc, index, parts, colors, selected);
    } else {
        DrawFirstCell(lv, dc, index, parts, parts.label, colors, selected);
        if (lv.focused && (lv.items.State(index) & LVIS_FOCUSED)) DrawFocusRect(dc, &parts.label);
    }
    // Puts the list's font back after the parent's.
    if (answer & CDRF_NEWFONT) SelectObject(dc, FontOf(lv));
    if (answer & CDRF_NOTIFYPOSTPAINT) SendCustomDraw(lv.hwnd, item.nmcd, CDDS_ITEMPOSTPAINT);
}

void DrawGridLines(ListView& lv, HDC dc, int firstRow, int lastRow) {
    RECT area = ItemArea(lv);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DFACE));
    HGDIOBJ old = SelectObject(dc, pen);
    int rowHeight = RowHeight(lv);
    // One vertical line per column at its right edge, then one horizontal line at the bottom of
    // each row, stopping at the area's bottom.
    int x = -lv.xOffset;
    for (int column : lv.order) {
        x += lv.columns[static_cast<std::size_t>(column)].width;
        MoveToEx(dc, x - 1, area.top, nullptr);
        LineTo(dc, x - 1, area.bottom);
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        int y = area.top + (row - lv.top + 1) * rowHeight - 1;
        if (y >= area.bottom) break;
        MoveToEx(dc, area.left, y, nullptr);
        LineTo(dc, area.right, y);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// The items whose cells may show: [first, last).
std::pair<int, int> VisibleItems(ListView& lv) {
    if (lv.InWorkAreas()) return {0, lv.items.Count()};
    Grid g = GridOf(lv);
    int first = lv.top * g.perLine;
    // One extra line covers a partly shown one. For example, top 2, 10 per line and 3 visible
    // lines give [20, 60).
    int last = std::min(lv.items.Count(), first + (g.visibleLines + 1) * g.perLine);
    return {std::min(first, last), last};
}

void PaintInto(ListView& lv, HDC dc) {
    RECT client = Client(lv);
    HGDIOBJ oldFont = SelectObject(dc, FontOf(lv));
    // Text draws transparently, so backgrounds come only from Fill. Mode, color and font are put
    // back at the end.
    int mode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldText = GetTextColor(dc);
    NMLVCUSTOMDRAW cd;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = client;
    cd.clrText = lv.textColor;
    cd.clrTextBk = lv.textBackground;
    LRESULT answer = SendCustomDraw(lv.hwnd, cd.nmcd, CDDS_PREPAINT);
    // With CDRF_SKIPDEFAULT nothing is painted by the list, not even the background, but a
    // requested post-paint notification is still sent.
    if (!(answer & CDRF_SKIPDEFAULT)) {
        Fill(dc, client, lv.background);
        auto [first, last] = VisibleItems(lv);
        for (int i = first; i < last; ++i) DrawItem(lv, dc, i, answer);
        if (lv.Report() && (lv.exStyle & LVS_EX_GRIDLINES)) {
            Grid g = GridOf(lv);
            DrawGridLines(lv, dc, lv.top, lv.top + g.visibleLines + 1);
        }
    }
    if (answer & CDRF_NOTIFYPOSTPAINT) SendCustomDraw(lv.hwnd, cd.nmcd, CDDS_POSTPAINT);
    SetTextColor(dc, oldText);
    SetBkMode(dc, mode);
    SelectObject(dc, oldFont);
}

void Paint(ListView& lv) {
    // Lends the painting DC to PaintInto.
    PaintControl(lv.hwnd, nullptr, [&lv](HDC dc) { PaintInto(lv, dc); });
}

// ---- items ----------------------------------------------------------------------------------

template <typename Char>
ListViewText TextFrom(const Char* text) {
    // The callback marker stores a callback text and null stores an empty text. Narrow text is
    // validated as UTF-8; wide text is converted to UTF-8.
    if constexpr (std::is_same_v<Char, char>) {
        if (text == LPSTR_TEXTCALLBACKA) return {{}, true};
        return {text ? ValidUtf8(text) : std::string(), false};
    } else {
        if (text == LPSTR_TEXTCALLBACKW) return {{}, true};
        return {text ? Utf8FromUtf16(text) : std::string(), false};
    }
}

void TextsChanged(ListView& lv) {
    lv.measuredListWidth = -1;
    // Only list and small-icon views size cells by text width, so only they need a new layout.
    if (lv.View() == LVS_LIST || lv.View() == LVS_SMALLICON) Relayout(lv);
}

void ItemsChanged(ListView& lv) {
    lv.measuredListWidth = -1;
    // The item count may have shrunk, so top is clamped; nothing more happens while redraw is off.
    lv.hot = -1;  // found again at the next move of the mouse
    if (!lv.redraw) return;
    lv.top = std::clamp(lv.top, 0, MaxTop(lv));
    UpdateScrollBars(lv);
    Invalidate(lv);
}

template <typename Char>
LRESULT InsertItem(ListView& lv, const LVITEMT<Char>* in) {
    // Items are inserted only as sub-item 0, and owner-data lists take none.
    if (!in || in->iSubItem != 0 || lv.items.OwnerData()) return -1;
    ListViewItem item;
    item.texts.push_back((in->mask & LVIF_TEXT) ? TextFrom(in->pszText) : ListViewText{});
    if (in->mask & LVIF_IMAGE) item.image = in->iImage;
    if (in->mask & LVIF_PARAM) item.lParam = in->lParam;
    if (in->mask & LVIF_INDENT) item.indent = std::max(0, in->iIndent);
    // Only state bits named by stateMask are taken.
    if (in->mask & LVIF_STATE) item.state = in->state & in->stateMask;
    // In a checkbox list, items start unchecked unless the caller gave a state image.
    if (lv.Checkboxes() && !(item.state & LVIS_STATEIMAGEMASK)) item.state |= INDEXTOSTATEIMAGEMASK(1);
    // A single-selection list selects a new item as any other: the selected one lets go first.
    bool select = lv.SingleSelect() && (item.state & LVIS_SELECTED);
    if (select) item.state &= ~LVIS_SELECTED;
    int index = lv.items.Insert(in->iItem, std::move(item));
    // An anchor at or after the slot moves down with its item.
    if (lv.anchor >= index) ++lv.anchor;
    // The first item of an empty list is placed for the list's size as it is now.
    if (lv.items.Count() == 1) Arrange(lv);
    ItemsChanged(lv);
    NotifyItem(lv, LVN_INSERTITEM, index);
    // The selection is applied after LVN_INSERTITEM through ChangeState, so the previous selection
    // is dropped and the parent is told.
    if (select) ChangeState(lv, index, LVIS_SELECTED, LVIS_SELECTED);
    return index;
}

LRESULT DeleteItem(ListView& lv, int index) {
    if (!lv.items.Valid(index)) return 0;
    // The parent is told before removal and may delete the item itself, so validity is checked
    // again.
    NotifyItem(lv, LVN_DELETEITEM, index);
    if (!lv.items.Valid(index)) return 0;
    lv.items.Erase(index);
    // The anchor follows the removal: dropped if it was this item, moved up if it came after.
    if (lv.anchor == index)
        lv.anchor = -1;
    else if (lv.anchor > index)
        --lv.anchor;
    ItemsChanged(lv);
    return 1;
}

LRESULT DeleteAllItems(ListView& lv) {
    // Items of an owner-data list are only a count (up to millions) with nothing of their own to
    // free, so its parent hears of them all at once.
    if (lv.items.Count() > 0 && !NotifyItem(lv, LVN_DELETEALLITEMS, -1) && !lv.items.OwnerData())
        for (int i = 0; i < lv.items.Count(); ++i) NotifyItem(lv, LVN_DELETEITEM, i);
    lv.items.Clear();
    lv.anchor = -1;
    // An empty list scrolls back to its origin.
    lv.top = lv.xOffset = 0;
    ItemsChanged(lv);
    return 1;
}

// Sub-items an item keeps text for: far more than any header shows, and a bound on what one
// message can make an item allocate.
constexpr int kMaxSubItems = 1024;

// Expects a valid stored item, not owner data. The texts grow to reach the sub-item, leaving empty
// texts in between. Only sub-item 0 changes list widths.
void SetText(ListView& lv, int index, int subItem, ListViewText text) {
    ListViewItem& item = lv.items.At(index);
    if (item.texts.size() <= static_cast<std::size_t>(subItem))
        item.texts.resize(static_cast<std::size_t>(subItem) + 1);
    item.texts[static_cast<std::size_t>(subItem)] = std::move(text);
    InvalidateItem(lv, index);
    if (subItem == 0) TextsChanged(lv);
}

template <typename Char>
LRESULT SetItem(ListView& lv, const LVITEMT<Char>* in) {
    // Owner-data lists accept only state changes. Sub-items take only text, below kMaxSubItems,
    // without change notifications.
    if (!in || !lv.items.Valid(in->iItem) || in->iSubItem < 0) return 0;
    int index = in->iItem;
    if (lv.items.OwnerData()) {
        if (in->mask & LVIF_STATE) return ChangeState(lv, index, in->state, in->stateMask);
        return 0;
    }
    if (in->iSubItem > 0) {
        if (in->iSubItem >= kMaxSubItems) return 0;
        if (in->mask & LVIF_TEXT) SetText(lv, index, in->iSubItem, TextFrom(in->pszText));
        return 1;
    }
    UINT changed = in->mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM);
    if (changed) {
        // Text, image and lParam changes can be vetoed together; uChanged carries exactly those
        // mask bits.
        if (NotifyItem(lv, LVN_ITEMCHANGING, index, changed)) return 0;
        if (!lv.items.Valid(index)) return 0;
        ListViewItem& item = lv.items.At(index);
        if (in->mask & LVIF_IMAGE) item.image = in->iImage;
        if (in->mask & LVIF_PARAM) item.lParam = in->lParam;
        if (in->mask & LVIF_TEXT) SetText(lv, index, 0, TextFrom(in->pszText));
        InvalidateItem(lv, index);
        NotifyItem(lv, LVN_ITEMCHANGED, index, changed);
    }
    if ((in->mask & LVIF_INDENT) && lv.items.Valid(index)) {
        lv.items.At(index).indent = std::max(0, in->iIndent);
        InvalidateItem(lv, index);
    }
    // State comes last, with ChangeState's own notifications and result.
    if (in->mask & LVIF_STATE) return ChangeState(lv, index, in->state, in->stateMask);
    return 1;
}

template <typename Char>
LRESULT GetItem(ListView& lv, LVITEMT<Char>* out) {
    if (!out || !lv.items.Valid(out->iItem)) return 0;
    int index = out->iItem;
    if (out->mask & LVIF_TEXT) CopyTextToBuffer(ItemText(lv, index, out->iSubItem), out->pszText, out->cchTextMax);
    // Only the state bits the caller names in stateMask are returned.
    if (out->mask & LVIF_STATE) out->state = lv.items.State(index) & out->stateMask;
    if (out->mask & LVIF_IMAGE) out->iImage = ItemImage(lv, index);
    if (out->mask & LVIF_PARAM) out->lParam = ItemParam(lv, index);
    // Texts and images may be asked of the parent, which may delete items meanwhile.
    if ((out->mask & LVIF_INDENT) && !lv.items.OwnerData() && lv.items.Valid(index))
        out->iIndent = lv.items.At(index).indent;
    return 1;
}

template <typename Char>
LRESULT GetItemText(ListView& lv, int index, LVITEMT<Char>* out) {
    // Writes the sub-item text named by the structure into its buffer; the item comes from wParam.
    if (!out || !lv.items.Valid(index)) return 0;
    return CopyTextToBuffer(ItemText(lv, index, out->iSubItem), out->pszText, out->cchTextMax);
}

template <typename Char>
LRESULT SetItemText(ListView& lv, int index, const LVITEMT<Char>* in) {
    // Goes through SetItem with only the text; wParam's index overrides iItem.
    if (!in || !lv.items.Valid(index) || lv.items.OwnerData() || in->iSubItem < 0) return 0;
    LVITEMT<Char> copy = *in;
    copy.mask = LVIF_TEXT;
    copy.iItem = index;
    return SetItem(lv, &copy);
}

LRESULT SetItemState(ListView& lv, int index, const LVITEMA* in) {
    if (!in) return 0;
    // Index -1 applies to every item and returns 1 even if some changes were vetoed.
    if (index == -1) {
        for (int i = 0; i < lv.items.Count(); ++i) ChangeState(lv, i, in->state, in->stateMask);
        return 1;
    }
    return ChangeState(lv, index, in->state, in->stateMask);
}

LRESULT SetItemCount(ListView& lv, int count) {
    if (count < 0) return 0;
    // Only owner-data lists take a count; other lists accept it and change nothing. An anchor past
    // the new count is dropped.
    if (lv.items.OwnerData()) {
        if (!lv.items.SetCount(count)) return 0;
        if (lv.anchor >= count) lv.anchor = -1;
        ItemsChanged(lv);
    }
    return 1;
}

int NextItem(ListView& lv, int start, UINT flags) {
    UINT wanted = flags & (LVNI_SELECTED | LVNI_FOCUSED | LVNI_CUT | LVNI_DROPHILITED);
    // An item matches when it has every state that the flags ask for. No flags match any item.
    auto matches = [&](int i) {
        UINT s = lv.items.State(i);
        return (!(flags & LVNI_SELECTED) || (s & LVIS_SELECTED)) && (!(flags & LVNI_FOCUSED) || (s & LVIS_FOCUSED)) &&
               (!(flags & LVNI_CUT) || (s & LVIS_CUT)) && (!(flags & LVNI_DROPHILITED) || (s & LVIS_DROPHILITED));
    };
    UINT direction = flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT);
    if (direction) {
        if (!lv.items.Valid(start)) return -1;
        Grid g = GridOf(lv);
        // Direction flags step through the grid. For example, in small-icon view with 5 per line,
        // LVNI_BELOW from 3 visits 8, 13, and so on.
        int across = lv.Across() ? g.perLine : 1, down = lv.Across() ? 1 : g.perLine;
        int step = direction & LVNI_ABOVE    ? -down
                   : direction & LVNI_BELOW  ? down
                   : direction & LVNI_TOLEFT ? -across
                                             : across;
        // Report rows have no neighbors to the side.
        if (lv.Report() && (direction & (LVNI_TOLEFT | LVNI_TORIGHT))) return -1;
        for (int i = start + step; lv.items.Valid(i); i += step)
            if (matches(i)) return i;
        return -1;
    }
    // A focus-only search answers at once, since at most one item has the focus.
    if (wanted == LVNI_FOCUSED) return lv.items.Focused() > start ? lv.items.Focused() : -1;
    if ((wanted & LVNI_SELECTED) && lv.items.SelectedCount() == 0) return -1;
    // The search starts after `start`. Any negative start begins at 0, and a start past the end
    // finds nothing.
    for (int i = start < 0 ? 0 : std::min(start, lv.items.Count() - 1) + 1; i < lv.items.Count(); ++i)
        if (matches(i)) return i;
    return -1;
}

LRESULT ItemRect(ListView& lv, int index, RECT* rect) {
    if (!rect) return 0;
    // The LVIR_ code comes in through rect->left. The rectangle is zeroed first, so every failure
    // returns it empty.
    int code = rect->left;
    *rect = RECT{0, 0, 0, 0};
    if (!lv.items.Valid(index)) return 0;
    Parts parts = PartsOf(lv, index);
    switch (code) {
        case LVIR_BOUNDS: *rect = parts.bounds; break;
        case LVIR_ICON: *rect = parts.icon; break;
        case LVIR_LABEL: *rect = parts.label; break;
        case LVIR_SELECTBOUNDS:
            if (lv.Report() && lv.FullRow()) {
                *rect = parts.bounds;
            } else {
                // Selection bounds cover the icon and label, and the state slot when there is one.
                UnionRect(rect, &parts.icon, &parts.label);
                if (HasStateImages(lv)) UnionRect(rect, rect, &parts.state);
            }
            break;
        default: return 0;
    }
    return 1;
}

LRESULT SubItemRect(ListView& lv, int index, RECT* rect) {
    if (!rect) return 0;
    // The sub-item comes in through top and the code through left. The sub-item is used as a
    // column index; 0 answers as ItemRect, and LVIR_ICON gives a zero-width rectangle at the
    // cell's left.
    int subItem = rect->top, code = rect->left;
    *rect = RECT{0, 0, 0, 0};
    if (!lv.Report() || !lv.items.Valid(index) || subItem < 0 || subItem >= ColumnCount(lv)) return 0;
    if (subItem == 0) {
        rect->left = code;
        return ItemRect(lv, index, rect);
    }
    RECT cell = CellRect(lv, index, subItem);
    if (code == LVIR_ICON) cell.right = cell.left;
    *rect = cell;
    return 1;
}

template <typename Compare>
void SortBy(ListView& lv, Compare compare) {
    // Sorts a permutation of the current indexes. Stable sorting keeps equal items in their order,
    // and Reorder then applies it. The anchor no longer names a meaningful item, so it is dropped.
    std::vector<int> order(static_cast<std::size_t>(lv.items.Count()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), compare);
    lv.items.Reorder(order);
    lv.anchor = -1;
    Invalidate(lv);
}

LRESULT SortItems(ListView& lv, LPARAM value, PFNLVCOMPARE compare, bool byIndex) {
    if (!compare || lv.items.OwnerData()) return 0;
    // With byIndex the compare function gets current item indexes. Otherwise it gets lParams,
    // copied before sorting begins.
    if (byIndex) {
        SortBy(lv, [&](int a, int b) { return compare(a, b, value) < 0; });
    } else {
        std::vector<LPARAM> params(static_cast<std::size_t>(lv.items.Count()));
        for (int i = 0; i < lv.items.Count(); ++i) params[static_cast<std::size_t>(i)] = lv.items.At(i).lParam;
        SortBy(lv, [&](int a, int b) {
            return compare(params[static_cast<std::size_t>(a)], params[static_cast<std::size_t>(b)], value) < 0;
        });
    }
    return 1;
}

// ---- columns --------------------------------------------------------------------------------

HDITEMA HeaderItemOf(const Column& column) {
    HDITEMA h;
    h.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_IMAGE;
    // Points into the column's own string, so the record must be sent before the column changes.
    h.pszText = const_cast<char*>(column.text.c_str());
    h.cxy = column.width;
    h.fmt = (column.format & LVCFMT_JUSTIFYMASK) | HDF_STRING | ((column.format & LVCFMT_IMAGE) ? HDF_IMAGE : 0);
    h.iImage = column.image;
    return h;
}

template <typename Char>
void ApplyColumn(Column& column, const LVCOLUMNT<Char>* in) {
    if (in->mask & LVCF_FMT) column.format = in->fmt;
    if (in->mask & LVCF_WIDTH) column.width = std::max(0, in->cx);
    if (in->mask & LVCF_TEXT) column.text = TextFrom(in->pszText).text;
    if (in->mask & LVCF_IMAGE) column.image = in->iImage;
    if (in->mask & LVCF_SUBITEM) column.subItem = std::max(0, in->iSubItem);
}

void SyncHeaderOrder(ListView& lv) {
    // The header gets the list's display order whenever columns are added or the order is set.
    if (lv.header && !lv.order.empty())
        SendMessage(lv.header, HDM_SETORDERARRAY, lv.order.size(), reinterpret_cast<LPARAM>(lv.order.data()));
}

template <typename Char>
LRESULT InsertColumn(ListView& lv, int index, const LVCOLUMNT<Char>* in) {
    // An index past the end appends, and the new column shows sub-item `index` unless the caller
    // names another.
    if (!in || index < 0) return -1;
    index = std::min(index, ColumnCount(lv));
    Column column;
    column.subItem = index;
    ApplyColumn(column, in);
    lv.columns.insert(lv.columns.begin() + index, column);
    // The new column takes the display place of the column now at `index`, or the end. For
    // example, order [2,0,1] with an insert at 1 finds place 2, renumbers to [3,0,2], then gives
    // [3,0,1,2].
    int position = static_cast<int>(std::find(lv.order.begin(), lv.order.end(), index) - lv.order.begin());
    for (int& c : lv.order)
        if (c >= index) ++c;
    if (in->mask & LVCF_ORDER) position = std::clamp(in->iOrder, 0, static_cast<int>(lv.order.size()));
    lv.order.insert(lv.order.begin() + position, index);
    if (lv.header) {
        HDITEMA h = HeaderItemOf(column);
        SendMessage(lv.header, HDM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&h));
        SyncHeaderOrder(lv);
    }
    Relayout(lv);
    return index;
}

template <typename Char>
LRESULT SetColumn(ListView& lv, int index, const LVCOLUMNT<Char>* in) {
    if (!in || index < 0 || index >= ColumnCount(lv)) return 0;
    Column& column = lv.columns[static_cast<std::size_t>(index)];
    ApplyColumn(column, in);
    if (lv.header) {
        HDITEMA h = HeaderItemOf(column);
        SendMessage(lv.header, HDM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&h));
    }
    Relayout(lv);
    return 1;
}

template <typename Char>
LRESULT GetColumn(ListView& lv, int index, LVCOLUMNT<Char>* out) {
    if (!out || index < 0 || index >= ColumnCount(lv)) return 0;
    const Column& column = lv.columns[static_cast<std::size_t>(index)];
    if (out->mask & LVCF_FMT) out->fmt = column.format;
    if (out->mask & LVCF_WIDTH) out->cx = column.width;
    if (out->mask & LVCF_TEXT) CopyTextToBuffer(column.text, out->pszText, out->cchTextMax);
    if (out->mask & LVCF_IMAGE) out->iImage = column.image;
    if (out->mask & LVCF_SUBITEM) out->iSubItem = column.subItem;
    if (out->mask & LVCF_ORDER)
        out->iOrder = static_cast<int>(std::find(lv.order.begin(), lv.order.end(), index) - lv.order.begin());
    return 1;
}

LRESULT DeleteColumn(ListView& lv, int index) {
    // The column leaves the order and later indexes move down. Other columns' subItem values are
    // left as they are.
    if (index < 0 || index >= ColumnCount(lv)) return 0;
    lv.columns.erase(lv.columns.begin() + index);
    lv.order.erase(std::find(lv.order.begin(), lv.order.end(), index));
    for (int& c : lv.order)
        if (c > index) --c;
    if (lv.header) SendMessage(lv.header, HDM_DELETEITEM, static_cast<WPARAM>(index), 0);
    Relayout(lv);
    return 1;
}

int AutoWidth(ListView& lv, int index, bool useHeader) {
    // The widest text plus four pads; for example, 80 pixels gives 88. The column showing sub-item
    // 0 also gains the indent, state slot and icon, measured from item 0.
    const Column& column = lv.columns[static_cast<std::size_t>(index)];
    int widest = 0;
    int n = lv.items.Count();
    for (int i = 0; i < n; ++i) widest = std::max(widest, TextWidth(lv, ItemText(lv, i, column.subItem)));
    widest += 4 * kTextPad;
    if (column.subItem == 0 && n > 0) widest += PartsOf(lv, 0).label.left - CellRect(lv, 0, index).left;
    // With the header, the header text plus 16 is also a minimum, and the last column in display
    // order stretches to the client's right edge.
    if (useHeader) {
        widest = std::max(widest, TextWidth(lv, column.text) + 16);
        if (!lv.order.empty() && lv.order.back() == index) {
            int rest = static_cast<int>(Client(lv).right) - ColumnLeft(lv, index);
            widest = std::max(widest, rest);
        }
    }
    return widest;
}

LRESULT SetColumnWidth(ListView& lv, int index, int width) {
    // List view has one shared width, so the index is ignored and only positive widths are kept.
    if (lv.View() == LVS_LIST) {
        if (width <= 0) return 0;
        lv.listColumnWidth = width;
        Relayout(lv);
        return 1;
    }
    if (!lv.Report() || index < 0 || index >= ColumnCount(lv)) return 0;
    // The LVSCW_ values are computed; any other negative width is refused.
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER)
        width = AutoWidth(lv, index, width == LVSCW_AUTOSIZE_USEHEADER);
    if (width < 0) return 0;
    lv.columns[static_cast<std::size_t>(index)].width = width;
    if (lv.header) {
        HDITEMA h;
        h.mask = HDI_WIDTH;
        h.cxy = width;
        SendMessage(lv.header, HDM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&h));
    }
    Relayout(lv);
    return 1;
}

LRESULT SetColumnOrder(ListView& lv, int count, const int* order) {
    // The order must list each column exactly once: sorted it must read 0 to count−1, so [2,0,1]
    // passes and [0,0,2] fails.
    if (!order || count != ColumnCount(lv)) return 0;
    std::vector<int> next(order, order + count);
    std::vector<int> sorted = next;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < count; ++i)
        if (sorted[static_cast<std::size_t>(i)] != i) return 0;
    lv.order = std::move(next);
    SyncHeaderOrder(lv);
    Invalidate(lv);
    return 1;
}

LRESULT GetColumnOrder(const ListView& lv, int count, int* order) {
    if (!order || count != static_cast<int>(lv.order.size())) return 0;
    std::copy(lv.order.begin(), lv.order.end(), order);
    return 1;
}

void MakeHeader(ListView& lv) {
    // The header is made the first time report view needs it and then kept; PlaceHeader hides it
    // in other views. Existing columns are added at once.
    if (lv.header) return;
    DWORD style = WS_CHILD | HDS_HORZ | ((lv.style & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS) |
                  ((lv.exStyle & LVS_EX_HEADERDRAGDROP) ? HDS_DRAGDROP : 0) | HDS_FULLDRAG;
    lv.header = CreateWindowEx(0, "SysHeader32", "", style, 0, 0, 0, 0, lv.hwnd, nullptr, nullptr, nullptr);
    if (!lv.header) return;
    SendMessage(lv.header, WM_SETFONT, reinterpret_cast<WPARAM>(lv.font), 0);
    for (std::size_t i = 0; i < lv.columns.size(); ++i) {
        HDITEMA h = HeaderItemOf(lv.columns[i]);
        SendMessage(lv.header, HDM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&h));
    }
    SyncHeaderOrder(lv);
}

// Header notifications go on to the parent; column clicks, width changes and reordering are
// also the list's business.
LRESULT HeaderNotify(ListView& lv, WPARAM wp, NMHDR* hdr) {
    HWND parent = GetParent(lv.hwnd);
    LRESULT answer = parent ? SendMessage(parent, WM_NOTIFY, wp, reinterpret_cast<LPARAM>(hdr)) : 0;
    if (lv.destroyed) return answer;  // the parent destroyed the list while told
    // Only HDN_ codes carry an NMHEADER; NM_RCLICK and NM_CUSTOMDRAW come in other records.
    bool itemNotification = hdr->code <= HDN_FIRST && hdr->code > HDN_FIRST - 100;
    if (!itemNotification) return answer;
    auto* nm = reinterpret_cast<NMHEADER*>(hdr);
    int column = nm->iItem;
    bool valid = column >= 0 && column < ColumnCount(lv);
    if (hdr->code == HDN_ITEMCLICK && valid) {
        NMLISTVIEW click;
        click.iItem = -1;
        click.iSubItem = column;
        SendNotify(lv.hwnd, LVN_COLUMNCLICK, &click.hdr);
    } else if (hdr->code == HDN_ITEMCHANGED && valid && nm->pitem && (nm->pitem->mask & HDI_WIDTH)) {
        lv.columns[static_cast<std::size_t>(column)].width = nm->pitem->cxy;
        Relayout(lv);
    } else if (hdr->code == HDN_ENDDRAG && valid && nm->pitem && !answer) {
        auto it = std::find(lv.order.begin(), lv.order.end(), column);
        lv.order.erase(it);
        // The target place is clamped after the erase, so it fits the shorter order.
        lv.order.insert(lv.order.begin() + std::clamp(nm->pitem->iOrder, 0, static_cast<int>(lv.order.size())), column);
        Invalidate(lv);
    } else if (hdr->code == HDN_DIVIDERDBLCLICK && valid) {
        SetColumnWidth(lv, column, LVSCW_AUTOSIZE);
    }
    return answer;
}

// ---- label editing --------------------------------------------------------------------------

LRESULT EditProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    // Subclasses the label editor. Enter, Escape and focus loss post the end of the edit rather
    // than ending it here, since EndEdit destroys this very window.
    HWND list = reinterpret_cast<HWND>(data);
    switch (m) {
        case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DefSubclassProc(hwnd, m, wp, lp);
        case WM_KEYDOWN:
            if (wp == VK_RETURN || wp == VK_ESCAPE) {
                PostMessage(list, kEndEditMessage, wp == VK_ESCAPE ? 1 : 0, reinterpret_cast<LPARAM>(hwnd));
                return 0;
            }
            break;
        case WM_CHAR:
            // Their characters are dropped so they never reach the edit control.
            if (wp == '\r' || wp == 0x1B) return 0;
            break;
        case WM_KILLFOCUS: PostMessage(list, kEndEditMessage, 0, reinterpret_cast<LPARAM>(hwnd)); break;
        default: break;
    }
    return DefSubclassProc(hwnd, m, wp, lp);
}

void EndEdit(ListView& lv, bool cancel) {
    // The fields are cleared first, so a second call, such as one posted on focus loss as the
    // editor is destroyed, returns at once.
    HWND edit = std::exchange(lv.edit, nullptr);
    int index = std::exchange(lv.editing, -1);
    if (!edit) return;
    std::string text = WindowText(edit);
    NMLVDISPINFO info;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = index;
    // A cancel sends a null text; otherwise the parent gets the typed text, and a nonzero answer
    // stores it.
    info.item.pszText = cancel ? nullptr : text.data();
    info.item.cchTextMax = static_cast<int>(text.size() + 1);
    info.item.lParam = ItemParam(lv, index);
    bool hadFocus = GetFocus() == edit;
    LRESULT accepted = SendNotify(lv.hwnd, LVN_ENDLABELEDIT, &info.hdr);
    if (!cancel && accepted && lv.items.Valid(index) && !lv.items.OwnerData())
        SetText(lv, index, 0, {ValidUtf8(text), false});
    RemoveWindowSubclass(edit, &EditProc, 0);
    DestroyWindow(edit);
    // Focus returns to the list only if the editor had it, and only while the list still exists.
    if (hadFocus && IsWindow(lv.hwnd)) SetFocus(lv.hwnd);
}

LRESULT EditLabel(ListView& lv, int index) {
    // Any current edit ends and is committed before a new one starts.
    KillTimer(lv.hwnd, kEditTimer);
    EndEdit(lv, false);
    if (!lv.items.Valid(index)) return 0;
    if (GetFocus() != lv.hwnd) SetFocus(lv.hwnd);
    std::string text = ItemText(lv, index, 0);
    NMLVDISPINFO info;
    info.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    info.item.iItem = index;
    info.item.pszText = text.data();
    info.item.cchTextMax = static_cast<int>(text.size() + 1);
    info.item.lParam = ItemParam(lv, index);
    info.item.state = lv.items.State(index);
    // A nonzero answer to LVN_BEGINLABELEDIT refuses the edit, as does the parent deleting the
    // item.
    if (SendNotify(lv.hwnd, LVN_BEGINLABELEDIT, &info.hdr) || !lv.items.Valid(index)) return 0;
    EnsureVisible(lv, index, false);
    RECT r = PartsOf(lv, index).label;
    // The editor is at least 60 pixels wide, even over a short or empty label.
    r.right = std::max<LONG>(r.right, r.left + 60);
    lv.edit = CreateWindowEx(0, "Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, lv.hwnd, nullptr, nullptr, nullptr);
    if (!lv.edit) return 0;
    lv.editing = index;
    SendMessage(lv.edit, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(lv)), 0);
    SetWindowSubclass(lv.edit, &EditProc, 0, reinterpret_cast<DWORD_PTR>(lv.hwnd));
    SetFocus(lv.edit);
    SendMessage(lv.edit, EM_SETSEL, 0, -1);
    return reinterpret_cast<LRESULT>(lv.edit);
}

// ---- mouse ----------------------------------------------------------------------------------

UINT KeyFlags() {
    // Only keys held down at this moment count.
    UINT flags = 0;
    if (GetKeyState(VK_SHIFT) & 0x8000) flags |= LVKF_SHIFT;
    if (GetKeyState(VK_CONTROL) & 0x8000) flags |= LVKF_CONTROL;
    if (GetKeyState(VK_MENU) & 0x8000) flags |= LVKF_ALT;
    return flags;
}

LRESULT NotifyActivate(ListView& lv, UINT code, int index, int subItem, POINT pt) {
    NMITEMACTIVATE nm;
    nm.iItem = index;
    nm.iSubItem = subItem;
    nm.ptAction = pt;
    nm.lParam = ItemParam(lv, index);
    nm.uKeyFlags = KeyFlags();
    // Old and new state are both the item's current state, since activation changes nothing.
    if (lv.items.Valid(index)) nm.uOldState = nm.uNewState = lv.items.State(index);
    return SendNotify(lv.hwnd, code, &nm.hdr);
}

void Press(ListView& lv, POINT p, WPARAM keys, bool doubleClick) {
    bool hadFocus = lv.focused;
    // Pressing ends any edit and takes the focus, which may destroy the list; hadFocus is read
    // beforehand for the edit-timer test.
    if (lv.edit) EndEdit(lv, false);
    if (GetFocus() != lv.hwnd) SetFocus(lv.hwnd);
    if (!IsWindow(lv.hwnd)) return;
    LVHITTESTINFO hit = HitTest(lv, p, true);
    int index = hit.iItem;
    if (doubleClick) {
        KillTimer(lv.hwnd, kEditTimer);
        // A double-click may toggle a checkbox, then sends NM_DBLCLK even over empty space;
        // activation follows only for an item.
        if (index >= 0 && hit.flags == LVHT_ONITEMSTATEICON && lv.Checkboxes()) ToggleCheck(lv, index);
        NotifyActivate(lv, NM_DBLCLK, index, hit.iSubItem, p);
        if (lv.items.Valid(index)) NotifyActivate(lv, LVN_ITEMACTIVATE, index, hit.iSubItem, p);
        return;
    }
    // A single-selection list ignores shift and control.
    bool shift = (keys & MK_SHIFT) && !lv.SingleSelect(), control = (keys & MK_CONTROL) && !lv.SingleSelect();
    lv.pressed = true;
    lv.pressItem = index;
    lv.pressSubItem = hit.iSubItem;
    SetCapture(lv.hwnd);
    if (index < 0) {
        // A plain click on empty space clears the selection.
        if (!shift && !control) DeselectAllBut(lv, -1);
        return;
    }
    if (hit.flags == LVHT_ONITEMSTATEICON && lv.Checkboxes()) {
        ToggleCheck(lv, index);
        return;
    }
    UINT state = lv.items.State(index);
    // Read before the click changes anything: editing arms only when the click lands on the item
    // that was already the lone, focused selection.
    bool aloneSelected = (state & LVIS_SELECTED) && (state & LVIS_FOCUSED) && lv.items.SelectedCount() == 1;
    if (control) {
        // Control toggles the item's selection and gives it the focus either way.
        ChangeState(lv, index, (state & LVIS_SELECTED) ? LVIS_FOCUSED : LVIS_SELECTED | LVIS_FOCUSED,
                    LVIS_SELECTED | LVIS_FOCUSED);
        lv.anchor = index;
    } else if (shift) {
        SelectRange(lv, lv.anchor >= 0 ? lv.anchor : index, index);
        ChangeState(lv, index, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        SelectOnly(lv, index);
    }
    // The timer waits a double-click time, so a double-click kills it before the edit starts.
    if ((lv.style & LVS_EDITLABELS) && aloneSelected && hadFocus && !shift && !control && hit.flags == LVHT_ONITEMLABEL)
        SetTimer(lv.hwnd, kEditTimer, GetDoubleClickTime(), nullptr);
}

void Release(ListView& lv, POINT p) {
    if (!lv.pressed) return;
    lv.pressed = false;
    if (GetCapture() == lv.hwnd) ReleaseCapture();
    const int item = lv.pressItem, subItem = lv.pressSubItem;
    // NM_CLICK names the pressed item, even -1. One-click activation also needs the release to
    // land on that same item.
    NotifyActivate(lv, NM_CLICK, item, subItem, p);
    if ((lv.exStyle & LVS_EX_ONECLICKACTIVATE) && IsWindow(lv.hwnd) && lv.items.Valid(item) &&
        HitTest(lv, p, false).iItem == item)
        NotifyActivate(lv, LVN_ITEMACTIVATE, item, subItem, p);
}

// The item under the mouse becomes hot; underlined captions follow it.
void SetHot(ListView& lv, int index) {
    if (index == lv.hot) return;
    const int previous = std::exchange(lv.hot, index);
    // Only underlining depends on the hot item, so only then are the old and new items repainted.
    if (lv.exStyle & (LVS_EX_UNDERLINEHOT | LVS_EX_UNDERLINECOLD)) {
        InvalidateItem(lv, previous);
        InvalidateItem(lv, index);
    }
}

void MouseMoved(ListView& lv, POINT p) {
    const int index = HitTest(lv, p, false).iItem;
    // Leave tracking is requested when the mouse comes onto an item with none hot, so
    // WM_MOUSELEAVE can clear the hot item.
    if (index >= 0 && lv.hot < 0) {
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = lv.hwnd;
        TrackMouseEvent(&track);
    }
    SetHot(lv, index);
}

// With one-click activation items show the hand over them.
bool SetItemCursor(ListView& lv, LPARAM lp) {
    // Only over the client area, with one-click activation, and over an item.
    if (!(lv.exStyle & LVS_EX_ONECLICKACTIVATE) || static_cast<LRESULT>(LOWORD(lp)) != HTCLIENT) return false;
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(lv.hwnd, &p);
    if (HitTest(lv, p, false).iItem < 0) return false;
    SetCursor(LoadCursor(nullptr, IDC_HAND));
    return true;
}

void RightPress(ListView& lv, POINT p) {
    if (lv.edit) EndEdit(lv, false);
    if (GetFocus() != lv.hwnd) SetFocus(lv.hwnd);
    LVHITTESTINFO hit = HitTest(lv, p, true);
    // Right-clicking an unselected item selects only it; a selected item keeps a multiple
    // selection.
    if (hit.iItem >= 0 && !(lv.items.State(hit.iItem) & LVIS_SELECTED)) SelectOnly(lv, hit.iItem);
    lv.pressItem = hit.iItem;
    lv.pressSubItem = hit.iSubItem;
}

void RightRelease(ListView& lv, POINT p) {
    // A nonzero NM_RCLICK answer consumes the click. Otherwise WM_CONTEXTMENU gets the point in
    // screen coordinates.
    if (NotifyActivate(lv, NM_RCLICK, lv.pressItem, lv.pressSubItem, p)) return;
    POINT screen = p;
    ClientToScreen(lv.hwnd, &screen);
    SendMessage(lv.hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(lv.hwnd),
                MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
}

// ---- keyboard -------------------------------------------------------------------------------

int KeyTarget(ListView& lv, UINT key, int current) {
    // -2 means the key does not move. Where lines run down, up and down step one cell and left and
    // right step a line: in list view with 10 per line, right from 3 gives 13.
    Grid g = GridOf(lv);
    int n = lv.items.Count();
    int down = lv.Across() ? 1 : g.perLine;
    int across = lv.Across() ? g.perLine : 1;
    // Across views page by a whole screen of cells; others keep one line of overlap.
    int page = lv.Across() ? g.perLine * g.visibleLines : std::max(1, g.visibleLines - 1) * g.perLine;
    switch (key) {
        case VK_UP: return current - down;
        case VK_DOWN: return current + down;
        case VK_LEFT: return lv.Report() ? -2 : current - across;
        case VK_RIGHT: return lv.Report() ? -2 : current + across;
        case VK_PRIOR: return std::max(0, current - page);
        case VK_NEXT: return std::min(n - 1, current + page);
        case VK_HOME: return 0;
        case VK_END: return n - 1;
        default: return -2;
    }
}

void MoveTo(ListView& lv, int target, bool shift, bool control) {
    if (shift && !lv.SingleSelect()) {
        SelectRange(lv, lv.anchor >= 0 ? lv.anchor : target, target);
        ChangeState(lv, target, LVIS_FOCUSED, LVIS_FOCUSED);
    } else if (control && !lv.SingleSelect()) {
        ChangeState(lv, target, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        SelectOnly(lv, target);
    }
    EnsureVisible(lv, target, false);
}

void SpaceKey(ListView& lv, bool control) {
    // Control toggles the focused item's selection. In checkbox lists space flips the focused item
    // and sets every selected item to the focused item's new check state.
    int focus = lv.items.Focused();
    if (focus < 0) return;
    if (control && !lv.SingleSelect()) {
        ChangeState(lv, focus, (lv.items.State(focus) & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        lv.anchor = focus;
        return;
    }
    if (lv.Checkboxes()) {
        UINT next = StateImageOf(lv, focus) == 2 ? 1 : 2;
        for (int i = 0; i < lv.items.Count(); ++i)
            if (i == focus || (lv.items.State(i) & LVIS_SELECTED))
                ChangeState(lv, i, INDEXTOSTATEIMAGEMASK(next), LVIS_STATEIMAGEMASK);
        return;
    }
    if (!(lv.items.State(focus) & LVIS_SELECTED)) SelectOnly(lv, focus);
}

void KeyDown(ListView& lv, UINT key, LPARAM lp) {
    NMLVKEYDOWN nm;
    nm.wVKey = static_cast<WORD>(key);
    nm.flags = static_cast<UINT>(HIWORD(lp));
    SendNotify(lv.hwnd, LVN_KEYDOWN, &nm.hdr);
    // The parent hears the key first and may destroy the list.
    if (!IsWindow(lv.hwnd) || lv.items.Count() == 0) return;
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0, control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    int focus = lv.items.Focused();
    switch (key) {
        case VK_SPACE: SpaceKey(lv, control); return;
        case VK_RETURN: {
            NMHDR hdr;
            SendNotify(lv.hwnd, NM_RETURN, &hdr);
            if (focus >= 0) NotifyActivate(lv, LVN_ITEMACTIVATE, focus, 0, POINT{0, 0});
            return;
        }
        case kRenameKey:
            if ((lv.style & LVS_EDITLABELS) && focus >= 0) EditLabel(lv, focus);
            return;
        default: break;
    }
    if (lv.Report() && (key == VK_LEFT || key == VK_RIGHT)) {
        ScrollPixels(lv, key == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT);
        return;
    }
    // With no focused item, any moving key goes to the first item.
    int target = focus < 0 ? 0 : KeyTarget(lv, key, focus);
    if (target == -2) return;
    // Targets off either end clamp: up from item 0 gives -1, which becomes 0.
    target = std::clamp(target, 0, lv.items.Count() - 1);
    MoveTo(lv, target, shift, control);
}

// Folds ASCII capitals only and compares the rest byte for byte.
bool StartsWithFolded(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(text[i]) != fold(prefix[i])) return false;
    }
    return true;
}

void TypeAhead(ListView& lv, WPARAM ch) {
    if (ch < ' ' || lv.items.Count() == 0) return;
    DWORD now = GetTickCount();
    // The tick difference is unsigned, so it stays right when the tick count wraps.
    if (now - lv.typedAt > kTypeAheadMilliseconds) lv.typed.clear();
    lv.typedAt = now;
    if (ch == ' ' && lv.typed.empty()) return;  // a space alone is the space key
    lv.typed += EncodeUtf8(std::u32string(1, static_cast<char32_t>(ch)));
    int n = lv.items.Count();
    int focus = std::max(0, lv.items.Focused());
    // A new one-character prefix searches from the item after the focused one. A longer prefix
    // first tries the focused item, which already matched the shorter one. For example, "b" with
    // focus at 4 searches from 5, then "be" starts at the item found.
    int start = lv.typed.size() == EncodeUtf8(std::u32string(1, static_cast<char32_t>(ch))).size() ? focus + 1 : focus;
    for (int k = 0; k < n; ++k) {
        int i = (start + k) % n;
        if (StartsWithFolded(ItemText(lv, i, 0), lv.typed)) {
            SelectOnly(lv, i);
            EnsureVisible(lv, i, false);
            return;
        }
    }
}

// ---- setup ----------------------------------------------------------------------------------

LRESULT SetImageList(ListView& lv, int which, HIMAGELIST list) {
    if (which < LVSIL_NORMAL || which > LVSIL_STATE) return 0;
    // Returns the previous list. Only the small list goes to the header.
    HIMAGELIST old = std::exchange(lv.images[which], list);
    if (lv.header && which == LVSIL_SMALL) SendMessage(lv.header, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    lv.measuredListWidth = -1;
    Relayout(lv);
    return reinterpret_cast<LRESULT>(old);
}

LRESULT SetExtendedStyle(ListView& lv, DWORD mask, DWORD style) {
    DWORD old = lv.exStyle;
    // A zero mask changes every bit.
    if (mask == 0) mask = ~0u;
    lv.exStyle = (old & ~mask) | (style & mask);
    // Turning checkboxes on gives every item without a state image the unchecked one, without
    // notifications.
    if ((lv.exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (int i = 0; i < lv.items.Count(); ++i)
            if (!(lv.items.State(i) & LVIS_STATEIMAGEMASK))
                lv.items.SetState(i, lv.items.State(i) | INDEXTOSTATEIMAGEMASK(1));
    if ((lv.exStyle ^ old) & LVS_EX_FLATSB) SetFlatScrollBars(lv.hwnd, (lv.exStyle & LVS_EX_FLATSB) != 0);
    if (lv.header) {
        LONG_PTR hs = GetWindowLongPtr(lv.header, GWL_STYLE);
        hs = (lv.exStyle & LVS_EX_HEADERDRAGDROP) ? (hs | HDS_DRAGDROP) : (hs & ~static_cast<LONG_PTR>(HDS_DRAGDROP));
        SetWindowLongPtr(lv.header, GWL_STYLE, hs);
    }
    Relayout(lv);
    return static_cast<LRESULT>(old);
}

void StyleChanged(ListView& lv, DWORD style) {
    DWORD keep = lv.style & LVS_OWNERDATA;  // fixed at creation
    constexpr DWORD kPlacement = LVS_TYPEMASK | LVS_ALIGNMASK | LVS_AUTOARRANGE;
    // A change of view, alignment or auto-arrange drops the kept arrangement so Relayout makes a
    // new one.
    if ((lv.style ^ style) & kPlacement) lv.arrangedPerLine = 0;  // arranged afresh
    lv.style = (style & ~LVS_OWNERDATA) | keep;
    lv.top = 0;
    if (lv.Report()) MakeHeader(lv);
    lv.measuredListWidth = -1;
    Relayout(lv);
}

LRESULT SetView(ListView& lv, DWORD view) {
    // Indexed by LV_VIEW_ICON, LV_VIEW_DETAILS, LV_VIEW_SMALLICON and LV_VIEW_LIST in turn; larger
    // values return -1.
    static constexpr DWORD kStyles[] = {LVS_ICON, LVS_REPORT, LVS_SMALLICON, LVS_LIST};
    if (view > LV_VIEW_LIST) return -1;
    LONG_PTR style = GetWindowLongPtr(lv.hwnd, GWL_STYLE);
    SetWindowLongPtr(lv.hwnd, GWL_STYLE, (style & ~static_cast<LONG_PTR>(LVS_TYPEMASK)) | kStyles[view]);
    return 1;
}

LRESULT GetView(const ListView& lv) {
    switch (lv.View()) {
        case LVS_REPORT: return LV_VIEW_DETAILS;
        case LVS_SMALLICON: return LV_VIEW_SMALLICON;
        case LVS_LIST: return LV_VIEW_LIST;
        default: return LV_VIEW_ICON;
    }
}

void Destroy(ListView& lv) {
    // Any edit is cancelled, items are deleted with their notifications, and image lists are freed
    // unless shared.
    KillTimer(lv.hwnd, kEditTimer);
    if (lv.edit) EndEdit(lv, true);
    DeleteAllItems(lv);
    if (!(lv.style & LVS_SHAREIMAGELISTS))
        for (HIMAGELIST& list : lv.images)
            if (list) ImageList_Destroy(std::exchange(list, nullptr));
}

void Focus(ListView& lv, bool on) {
    lv.focused = on;
    // A full repaint, since selection colors and focus rectangles depend on focus.
    Invalidate(lv);
    NMHDR hdr;
    SendNotify(lv.hwnd, on ? NM_SETFOCUS : NM_KILLFOCUS, &hdr);
}

// No rectangles (or none given) goes back to the whole client area.
LRESULT SetWorkAreas(ListView& lv, int count, const RECT* areas) {
    lv.workAreas.clear();
    if (areas)
        for (int i = 0; i < std::clamp(count, 0, LV_MAX_WORKAREAS); ++i)
            if (areas[i].right > areas[i].left && areas[i].bottom > areas[i].top) lv.workAreas.push_back(areas[i]);
    lv.top = 0;
    Relayout(lv);
    return 1;
}

LRESULT GetWorkAreas(const ListView& lv, int count, RECT* areas) {
    if (!areas) return 0;
    // Copies at most `count` areas, and returns 1 even when none are copied.
    const int n = std::min(std::max(count, 0), static_cast<int>(lv.workAreas.size()));
    std::copy_n(lv.workAreas.begin(), n, areas);
    return 1;
}

template <typename Char>
LRESULT StringWidth(const ListView& lv, const Char* text) {
    if (!text) return 0;
    if constexpr (std::is_same_v<Char, char>)
        return TextWidth(lv, text);
    else
        return TextWidth(lv, Utf8FromUtf16(text));
}

LRESULT ListMessages(ListView& lv, UINT m, WPARAM wp, LPARAM lp) {
    // wParam is read as a signed index so -1 passes through.
    int index = static_cast<int>(static_cast<std::intptr_t>(wp));
    switch (m) {
        case LVM_GETBKCOLOR: return lv.background;
        case LVM_SETBKCOLOR:
            lv.background = static_cast<COLORREF>(lp);
            Invalidate(lv);
            return 1;
        case LVM_GETTEXTCOLOR: return lv.textColor;
        case LVM_SETTEXTCOLOR:
            lv.textColor = static_cast<COLORREF>(lp);
            Invalidate(lv);
            return 1;
        case LVM_GETTEXTBKCOLOR: return lv.textBackground;
        case LVM_SETTEXTBKCOLOR:
            lv.textBackground = static_cast<COLORREF>(lp);
            Invalidate(lv);
            return 1;
        case LVM_GETIMAGELIST:
            return index >= 0 && index <= LVSIL_STATE ? reinterpret_cast<LRESULT>(lv.images[index]) : 0;
        case LVM_SETIMAGELIST: return SetImageList(lv, index, reinterpret_cast<HIMAGELIST>(lp));
        case LVM_GETITEMCOUNT: return lv.items.Count();
        case LVM_GETITEMA: return GetItem(lv, reinterpret_cast<LVITEMA*>(lp));
        case LVM_GETITEMW: return GetItem(lv, reinterpret_cast<LVITEMW*>(lp));
        case LVM_SETITEMA: return SetItem(lv, reinterpret_cast<const LVITEMA*>(lp));
        case LVM_SETITEMW: return SetItem(lv, reinterpret_cast<const LVITEMW*>(lp));
        case LVM_INSERTITEMA: return InsertItem(lv, reinterpret_cast<const LVITEMA*>(lp));
        case LVM_INSERTITEMW: return InsertItem(lv, reinterpret_cast<const LVITEMW*>(lp));
        case LVM_DELETEITEM: return DeleteItem(lv, index);
        case LVM_DELETEALLITEMS: return DeleteAllItems(lv);
        case LVM_GETNEXTITEM: return NextItem(lv, index, static_cast<UINT>(LOWORD(lp)));
        case LVM_GETITEMRECT: return ItemRect(lv, index, reinterpret_cast<RECT*>(lp));
        case LVM_GETSUBITEMRECT: return SubItemRect(lv, index, reinterpret_cast<RECT*>(lp));
        case LVM_GETSTRINGWIDTHA: return StringWidth(lv, reinterpret_cast<const char*>(lp));
        case LVM_GETSTRINGWIDTHW: return StringWidth(lv, reinterpret_cast<const char16_t*>(lp));
        case LVM_HITTEST:
        case LVM_SUBITEMHITTEST: {
            auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
            if (!info) return -1;
            *info = HitTest(lv, info->pt, m == LVM_SUBITEMHITTEST);
            return info->iItem;
        }
        // Returns 1 only for a valid item, whether or not it scrolled.
        case LVM_ENSUREVISIBLE: EnsureVisible(lv, index, lp != 0); return lv.items.Valid(index) ? 1 : 0;
        case LVM_SCROLL: return ScrollBy(lv, index, static_cast<int>(lp));
        case LVM_REDRAWITEMS:
            // Repaints items from wParam to lParam inclusive, clipped to existing items.
            for (int i = std::max(0, index); i <= static_cast<int>(lp) && i < lv.items.Count(); ++i)
                InvalidateItem(lv, i);
            return 1;
        case LVM_UPDATE: InvalidateItem(lv, index); return lv.items.Valid(index) ? 1 : 0;
        case LVM_ARRANGE:
            Arrange(lv);
            Relayout(lv);
            return 1;
        case LVM_GETHOTITEM: return lv.hot;
        case LVM_SETWORKAREAS: return SetWorkAreas(lv, index, reinterpret_cast<const RECT*>(lp));
        case LVM_GETWORKAREAS: return GetWorkAreas(lv, index, reinterpret_cast<RECT*>(lp));
        case LVM_GETNUMBEROFWORKAREAS:
            if (lp) *reinterpret_cast<UINT*>(lp) = static_cast<UINT>(lv.workAreas.size());
            return 1;
        case LVM_EDITLABELA:
        case LVM_EDITLABELW: return EditLabel(lv, index);
        case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(lv.edit);
        case LVM_GETCOLUMNA: return GetColumn(lv, index, reinterpret_cast<LVCOLUMNA*>(lp));
        case LVM_GETCOLUMNW: return GetColumn(lv, index, reinterpret_cast<LVCOLUMNW*>(lp));
        case LVM_SETCOLUMNA: return SetColumn(lv, index, reinterpret_cast<const LVCOLUMNA*>(lp));
        case LVM_SETCOLUMNW: return SetColumn(lv, index, reinterpret_cast<const LVCOLUMNW*>(lp));
        case LVM_INSERTCOLUMNA: return InsertColumn(lv, index, reinterpret_cast<const LVCOLUMNA*>(lp));
        case LVM_INSERTCOLUMNW: return InsertColumn(lv, index, reinterpret_cast<const LVCOLUMNW*>(lp));
        case LVM_DELETECOLUMN: return DeleteColumn(lv, index);
        case LVM_GETCOLUMNWIDTH:
            if (lv.View() == LVS_LIST) return ListColumnWidth(lv);
            return index >= 0 && index < ColumnCount(lv) ? lv.columns[static_cast<std::size_t>(index)].width : 0;
        case LVM_SETCOLUMNWIDTH:
            // The width is read as signed 16 bits so the negative LVSCW_ values survive.
            return SetColumnWidth(lv, index, static_cast<int>(static_cast<std::int16_t>(LOWORD(lp))));
        case LVM_GETHEADER: return reinterpret_cast<LRESULT>(lv.header);
        case LVM_GETTOPINDEX:
            // Icon views have no top index and answer 0; other views give the first item of the
            // top line.
            return lv.View() == LVS_ICON || lv.View() == LVS_SMALLICON ? 0 : lv.top * GridOf(lv).perLine;
        case LVM_GETCOUNTPERPAGE: {
            // Icon views count every item as on the page.
            if (lv.View() == LVS_ICON || lv.View() == LVS_SMALLICON) return lv.items.Count();
            Grid g = GridOf(lv);
            return g.visibleLines * g.perLine;
        }
        case LVM_SETITEMSTATE: return SetItemState(lv, index, reinterpret_cast<const LVITEMA*>(lp));
        case LVM_GETITEMSTATE: return static_cast<LRESULT>(lv.items.State(index) & static_cast<UINT>(lp));
        case LVM_GETITEMTEXTA: return GetItemText(lv, index, reinterpret_cast<LVITEMA*>(lp));
        case LVM_GETITEMTEXTW: return GetItemText(lv, index, reinterpret_cast<LVITEMW*>(lp));
        case LVM_SETITEMTEXTA: return SetItemText(lv, index, reinterpret_cast<const LVITEMA*>(lp));
        case LVM_SETITEMTEXTW: return SetItemText(lv, index, reinterpret_cast<const LVITEMW*>(lp));
        case LVM_SETITEMCOUNT: return SetItemCount(lv, index);
        case LVM_SORTITEMS: return SortItems(lv, static_cast<LPARAM>(wp), reinterpret_cast<PFNLVCOMPARE>(lp), false);
        case LVM_SORTITEMSEX: return SortItems(lv, static_cast<LPARAM>(wp), reinterpret_cast<PFNLVCOMPARE>(lp), true);
        case LVM_GETSELECTEDCOUNT: return lv.items.SelectedCount();
        case LVM_SETEXTENDEDLISTVIEWSTYLE: return SetExtendedStyle(lv, static_cast<DWORD>(wp), static_cast<DWORD>(lp));
        case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(lv.exStyle);
        case LVM_SETCOLUMNORDERARRAY: return SetColumnOrder(lv, index, reinterpret_cast<const int*>(lp));
        case LVM_GETCOLUMNORDERARRAY: return GetColumnOrder(lv, index, reinterpret_cast<int*>(lp));
        case LVM_SETVIEW: return SetView(lv, static_cast<DWORD>(wp));
        case LVM_GETVIEW: return GetView(lv);
        default: return DefWindowProc(lv.hwnd, m, wp, lp);
    }
}

LRESULT Dispatch(ListView& lv, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
        case WM_CREATE:
            // The font is measured before the first layout, which needs the row height.
            MeasureFont(lv);
            if (lv.Report()) MakeHeader(lv);
            Relayout(lv);
            return 0;
        case WM_DESTROY: Destroy(lv); return 0;
        case WM_PAINT: Paint(lv); return 0;
        case WM_PRINTCLIENT: PaintInto(lv, reinterpret_cast<HDC>(wp)); return 0;
        case WM_ERASEBKGND: return 1;  // painting fills every pixel
        case WM_SIZE: Relayout(lv); return 0;
        case WM_SETREDRAW: {
            // The flag changes after default handling, and switching redraw back on relayouts once
            // to catch up.
            LRESULT result = DefWindowProc(lv.hwnd, m, wp, lp);
            lv.redraw = wp != 0;
            if (lv.redraw) Relayout(lv);
            return result;
        }
        case WM_STYLECHANGED:
            if (wp == static_cast<WPARAM>(GWL_STYLE))
                StyleChanged(lv, reinterpret_cast<const STYLESTRUCT*>(lp)->styleNew);
            return 0;
        case WM_SETFONT:
            lv.font = reinterpret_cast<HFONT>(wp);
            MeasureFont(lv);
            if (lv.header) SendMessage(lv.header, WM_SETFONT, wp, lp);
            lv.measuredListWidth = -1;
            Relayout(lv);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(lv.font);
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS: Focus(lv, true); return 0;
        case WM_KILLFOCUS: Focus(lv, false); return 0;
        case WM_LBUTTONDOWN: Press(lv, PointFromLParam(lp), wp, false); return 0;
        case WM_LBUTTONDBLCLK: Press(lv, PointFromLParam(lp), wp, true); return 0;
        case WM_LBUTTONUP: Release(lv, PointFromLParam(lp)); return 0;
        case WM_RBUTTONDOWN: RightPress(lv, PointFromLParam(lp)); return 0;
        case WM_RBUTTONUP: RightRelease(lv, PointFromLParam(lp)); return 0;
        case WM_CAPTURECHANGED: lv.pressed = false; return 0;
        case WM_MOUSEMOVE: MouseMoved(lv, PointFromLParam(lp)); return 0;
        case WM_MOUSELEAVE: SetHot(lv, -1); return 0;
        case WM_SETCURSOR:
            if (reinterpret_cast<HWND>(wp) == lv.hwnd && SetItemCursor(lv, lp)) return 1;
            return DefWindowProc(lv.hwnd, m, wp, lp);
        case WM_TIMER:
            if (wp == kEditTimer) {
                // The edit timer fires once and edits the focused item, if any.
                KillTimer(lv.hwnd, kEditTimer);
                if (lv.items.Focused() >= 0) EditLabel(lv, lv.items.Focused());
            }
            return 0;
        case WM_KEYDOWN: KeyDown(lv, static_cast<UINT>(wp), lp); return 0;
        case WM_CHAR: TypeAhead(lv, wp); return 0;
        case WM_VSCROLL: VScroll(lv, LOWORD(wp)); return 0;
        case WM_HSCROLL: HScroll(lv, LOWORD(wp)); return 0;
        case WM_MOUSEWHEEL: Wheel(lv, wp); return 0;
        case WM_NOTIFY: {
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            if (hdr && lv.header && hdr->hwndFrom == lv.header) return HeaderNotify(lv, wp, hdr);
            return 0;
        }
        case kEndEditMessage:
            // Ignores an end message from an editor that is no longer current.
            if (lv.edit && reinterpret_cast<HWND>(lp) == lv.edit) EndEdit(lv, wp != 0);
            return 0;
        default: return ListMessages(lv, m, wp, lp);
    }
}

LRESULT Procedure(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
    // The record is made from the creation style at WM_NCCREATE, before any other message needs
    // it.
    if (m == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(new ListView(hwnd, static_cast<DWORD>(cs->style))));
        return DefWindowProc(hwnd, m, wp, lp);
    }
    ListView* lv = Find(hwnd);
    // Messages before WM_NCCREATE or after WM_NCDESTROY get default handling.
    if (!lv) return DefWindowProc(hwnd, m, wp, lp);
    if (m == WM_NCDESTROY) {
        SetWindowLongPtr(hwnd, 0, 0);
        // Destroyed from inside one of its own notifications: freed when that returns.
        if (lv->busy)
            lv->destroyed = true;
        else
            delete lv;
        return DefWindowProc(hwnd, m, wp, lp);
    }
    // busy counts nested dispatches, so a window destroyed inside a notification frees its record
    // only when the outermost call returns.
    ++lv->busy;
    LRESULT result = Dispatch(*lv, m, wp, lp);
    if (--lv->busy == 0 && lv->destroyed) delete lv;
    return result;
}

}  // namespace listview

void RegisterListViewClass() {
    WNDCLASSEX wc;
    // CS_DBLCLKS makes the system send WM_LBUTTONDBLCLK, and one pointer of extra bytes holds the
    // record.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = &listview::Procedure;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "SysListView32";
    RegisterClassEx(&wc);
}

}  // namespace parch::win
