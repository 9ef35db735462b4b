/*
 * Implements a tree control window class whose per-window TreeView state is created at
 * WM_NCCREATE, stored in the window's extra bytes and reached by Procedure, which holds it with
 * TreeHold and hands each message to Dispatch and then Messages. Item links and rows are kept by
 * TreeViewItems, while the code here handles selection, expanding, scrolling, hit testing,
 * painting, label editing and the notifications sent to the parent. The parent may delete items or
 * destroy the control from inside any notification. So code that sends one keeps items by
 * identifier, finds them again afterwards and checks `destroyed` before going on. Layout is lazy:
 * item changes set layoutDirty, and the top row, content width and scroll bars are refitted when a
 * message outside a burst of item changes arrives.
 */
#include "platform/win/TreeViewClass.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/SystemColors.h"
#include "platform/gdi/TextLayout.h"
#include "platform/gdi/Utf8Text.h"
#include "platform/win/Clock.h"
#include "platform/win/ControlSupport.h"
#include "platform/win/DefWindowProc.h"
#include "platform/win/EditClass.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/ItemText.h"
#include "platform/win/ListBoxClass.h"
#include "platform/win/ListBoxItems.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/ScrollBars.h"
#include "platform/win/SystemValues.h"
#include "platform/win/Timers.h"
#include "platform/win/TreeViewItems.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowProcs.h"
#include "platform/win/WindowTree.h"

namespace parch::win {

namespace treeview {

// Pixels per nesting level: the width of one column of lines and buttons.
constexpr int kDefaultIndent = 19;
constexpr int kMinIndent = 5;
constexpr int kLabelPadding = 2;  // each side of the label's text
constexpr int kButtonSize = 9;
// Cap for a set item height; TVM_SETINDENT also uses it as the indent's upper bound.
constexpr int kMaxItemHeight = 0x7FFF;
// Identifier of the timer that starts a delayed label edit after a click on the caret's label.
constexpr UINT_PTR kEditTimer = 1;
// A pause longer than this many milliseconds between typed characters starts a new type-ahead
// prefix.
constexpr UINT kTypeAheadMs = 1000;
// Size of the buffer offered to the parent in TVN_GETDISPINFO; an answer is read to at most this
// many bytes.
constexpr int kDispTextMax = 1024;

// State of one tree window, owned through the pointer at offset 0 of its extra bytes and freed at
// WM_NCDESTROY, or later by the last TreeHold if a message is still being handled.
struct TreeView {
    HWND hwnd = nullptr;
    DWORD style = 0;
    TreeViewItems items;
    // The focused item; whoever moves it clears TVIS_SELECTED on the old item and sets it on the
    // new one.
    TreeNode* caret = nullptr;
    TreeNode* dropHilite = nullptr;
    TreeNode* hot = nullptr;
    TreeNode* pressed = nullptr;  // the item a left press landed on, selected at release
    // The item whose label the edit window is changing; set only while `edit` exists.
    TreeNode* editing = nullptr;
    // The item a click on the caret's label will edit when kEditTimer fires, unless a double click
    // cancels it first.
    TreeNode* editPending = nullptr;
    HWND edit = nullptr;
    int top = 0;      // the first row shown
    int xOffset = 0;  // pixels scrolled to the left
    int indent = kDefaultIndent;
    // Zero until WM_CREATE sets the default; VisibleRows and HitTest divide by at least 1 to cover
    // that.
    int itemHeight = 0;
    // True after TVM_SETITEMHEIGHT set a height; image list and font changes then keep it.
    bool customHeight = false;
    // CLR_NONE here and in textColor means the system window colours are used.
    COLORREF bkColor = CLR_NONE;
    COLORREF textColor = CLR_NONE;
    HIMAGELIST images = nullptr;
    HIMAGELIST stateImages = nullptr;
    HFONT font = nullptr;
    bool focused = false;
    bool redraw = true;
    bool layoutDirty = false;  // rows changed since the top and the bars were last fitted
    int contentWidth = 0;      // the widest row, as of the last fitting
    // The type-ahead prefix as UTF-8, with the tick count of its last character in typedAt.
    std::string typed;
    std::uint64_t typedAt = 0;
    int busy = 0;  // messages being handled; the parent may destroy the control meanwhile
    // Set when WM_NCDESTROY arrives while busy; every caller that sent a notification checks it
    // and returns without touching items.
    bool destroyed = false;
    int asking = 0;  // TVN_GETDISPINFO notifications out: the items hold still until they return
};

TreeView* Find(HWND hwnd) {
    // The state pointer stored at WM_NCCREATE; Procedure clears it at WM_NCDESTROY, so Find on
    // that window then gives null.
    return reinterpret_cast<TreeView*>(GetWindowLongPtr(hwnd, 0));
}

// Keeps a tree's state alive while one of its messages, or a call into it from outside (the
// label edit's subclass), is handled: a tree destroyed meanwhile is freed when the last ends.
class TreeHold {
public:
    // Holds nest: each message and each call in from the edit subclass adds one, and only the last
    // to end frees a destroyed tree.
    explicit TreeHold(TreeView& tv) : tv_(tv) { ++tv_.busy; }
    ~TreeHold() {
        if (--tv_.busy == 0 && tv_.destroyed) delete &tv_;
    }
    TreeHold(const TreeHold&) = delete;
    TreeHold& operator=(const TreeHold&) = delete;

private:
    TreeView& tv_;
};

// The item's identifier doubles as its HTREEITEM, so a handle outliving its item never points into
// freed memory.
HTREEITEM Handle(const TreeNode* node) {
    return node ? reinterpret_cast<HTREEITEM>(node->id) : nullptr;
}
// Looks up by identifier: a handle of a deleted item yields null, which every caller checks.
TreeNode* NodeOf(TreeView& tv, HTREEITEM item) {
    return tv.items.Find(reinterpret_cast<std::uintptr_t>(item));
}
// Both null and TVI_ROOT name the top level, the parent of the root items.
bool IsRootHandle(HTREEITEM item) {
    return item == nullptr || item == TVI_ROOT;
}

RECT Client(const TreeView& tv) {
    RECT r;
    GetClientRect(tv.hwnd, &r);
    return r;
}

// A missing list measures 0 by 0, so layout adds no room for it.
SIZE ImageSize(HIMAGELIST list) {
    int cx = 0, cy = 0;
    if (list) ImageList_GetIconSize(list, &cx, &cy);
    return SIZE{cx, cy};
}

// Without a font of its own the tree draws in the default GUI font, as the list view does.
HFONT FontOf(const TreeView& tv) {
    return tv.font ? tv.font : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The tallest of the font's line plus 2 and both image heights, rounded up to even unless
// TVS_NONEVENHEIGHT: a line of 15 gives 17, beside 16-pixel images still 17, rounded to 18.
int DefaultItemHeight(const TreeView& tv) {
    int height = std::max({FontLineHeight(FontOf(tv)) + 2, static_cast<int>(ImageSize(tv.images).cy),
                           static_cast<int>(ImageSize(tv.stateImages).cy)});
    if (!(tv.style & TVS_NONEVENHEIGHT)) height += height & 1;
    return height;
}

// Only whole rows count: a client 100 high with rows of 18 shows 5, and the partial sixth is not
// counted.
int VisibleRows(const TreeView& tv) {
    return std::max(0, static_cast<int>(Client(tv).bottom) / std::max(1, tv.itemHeight));
}

// --- Notifications -----------------------------------------------------------------------------

void FillItem(const TreeNode* node, TVITEMA& item) {
    // A null node fills only the mask and a null handle; the callers pass null for the side of a
    // change that has no item.
    item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    item.hItem = Handle(node);
    if (!node) return;
    item.state = node->state;
    item.stateMask = 0xFFFF;
    item.lParam = node->lParam;
}

// Sends an NMTREEVIEW describing the old and new item; for the ...ING codes the callers treat a
// nonzero answer as a veto.
LRESULT NotifyTree(TreeView& tv, UINT code, UINT action, const TreeNode* oldNode, const TreeNode* newNode,
                   POINT drag = POINT{0, 0}) {
    NMTREEVIEW nm;
    nm.action = action;
    FillItem(oldNode, nm.itemOld);
    FillItem(newNode, nm.itemNew);
    nm.ptDrag = drag;
    return SendNotify(tv.hwnd, code, &nm.hdr);
}

LRESULT NotifySimple(TreeView& tv, UINT code) {
    NMHDR nm;
    return SendNotify(tv.hwnd, code, &nm);
}

// Asks the parent for what an item left to it (text, images, children); an answer with
// TVIF_DI_SETITEM is kept.
struct Asked {
    std::string text;
    int image = 0;
    int selectedImage = 0;
    int children = 0;
};

// The notification is seeded with the item's current values, so fields the parent leaves alone
// come back unchanged.
Asked AskDispInfo(TreeView& tv, TreeNode& node, UINT mask) {
    char buffer[kDispTextMax] = {};
    NMTVDISPINFO nm;
    nm.item.mask = mask;
    nm.item.hItem = Handle(&node);
    nm.item.state = node.state;
    nm.item.lParam = node.lParam;
    nm.item.pszText = buffer;
    nm.item.cchTextMax = kDispTextMax;
    nm.item.iImage = node.image;
    nm.item.iSelectedImage = node.selectedImage;
    nm.item.cChildren = node.children;
    // Kept so the item can be found again after the send; the parent may delete it while
    // answering.
    std::uintptr_t id = node.id;
    // While this count is above zero, Dispatch refuses the messages that could move or free items,
    // so the rows held by layout and painting stay valid.
    ++tv.asking;
    SendNotify(tv.hwnd, TVN_GETDISPINFO, &nm.hdr);
    --tv.asking;
    Asked asked;
    if (nm.item.pszText) {
        // The answer may point elsewhere; it is read to its terminator or the buffer's size.
        const char* text = nm.item.pszText;
        std::size_t n = 0;
        while (n < kDispTextMax && text[n]) ++n;
        asked.text = ValidUtf8(std::string_view(text, n));  // held to the rule for stored texts
    }
    asked.image = nm.item.iImage;
    asked.selectedImage = nm.item.iSelectedImage;
    asked.children = nm.item.cChildren;
    // The answer is stored only if TVIF_DI_SETITEM came back and the item still exists; a stored
    // text stops being a callback and its cached width is reset.
    TreeNode* still = tv.items.Find(id);
    if (still && (nm.item.mask & TVIF_DI_SETITEM)) {
        if (mask & TVIF_TEXT) {
            still->text = asked.text;
            still->textCallback = false;
            still->textWidth = -1;
        }
        if (mask & TVIF_IMAGE) still->image = asked.image;
        if (mask & TVIF_SELECTEDIMAGE) still->selectedImage = asked.selectedImage;
        if (mask & TVIF_CHILDREN) still->children = asked.children;
    }
    return asked;
}

// Callback texts are asked for on every call, so texts read in a loop cost one notification each.
std::string TextOf(TreeView& tv, TreeNode& node) {
    return node.textCallback ? AskDispInfo(tv, node, TVIF_TEXT).text : node.text;
}

// Real children decide first; without them a cChildren value counts only once given, and
// I_CHILDRENCALLBACK asks the parent each time.
bool HasChildren(TreeView& tv, TreeNode& node) {
    if (node.first) return true;
    if (!node.childrenGiven) return false;
    if (node.children == I_CHILDRENCALLBACK) return AskDispInfo(tv, node, TVIF_CHILDREN).children != 0;
    return node.children != 0;
}

// --- Geometry ----------------------------------------------------------------------------------

bool RootColumn(const TreeView& tv) {
    // Top-level items get a column to their left only with TVS_LINESATROOT and something to draw
    // there, lines or buttons.
    return (tv.style & TVS_LINESATROOT) && (tv.style & (TVS_HASLINES | TVS_HASBUTTONS));
}

// Where the item's own pictures start: after the columns of its ancestors and its button.
int LevelX(const TreeView& tv, const TreeNode& node) {
    // With a root column, level 2 and indent 19 start at (2 + 1) * 19 = 57 pixels, less the
    // horizontal scroll.
    return (node.level + (RootColumn(tv) ? 1 : 0)) * tv.indent - tv.xOffset;
}

// The state image index sits in bits 12 to 15 of the state; 0 means no state image.
int StateImageIndex(const TreeNode& node) {
    return static_cast<int>((node.state & TVIS_STATEIMAGEMASK) >> 12);
}

// A memory context with the control's font, held for a pass of measuring (the screen's context
// would compose the whole screen first).
class Measurer {
public:
    // The font is selected for the object's life and the old one restored before the context is
    // deleted.
    explicit Measurer(const TreeView& tv) : dc_(CreateCompatibleDC(nullptr)), old_(SelectObject(dc_, FontOf(tv))) {}
    ~Measurer() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    Measurer(const Measurer&) = delete;
    Measurer& operator=(const Measurer&) = delete;
    int Width(const std::string& text) const {
        SIZE size{0, 0};
        GetTextExtentPoint32(dc_, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A width of -1 marks a stale cache; callback texts are measured on every call since the parent
// may answer differently each time. A shared measurer saves making a context per item.
int TextWidth(TreeView& tv, TreeNode& node, const Measurer* measurer = nullptr) {
    if (node.textWidth >= 0 && !node.textCallback) return node.textWidth;
    std::string text = TextOf(tv, node);
    node.textWidth = measurer ? measurer->Width(text) : Measurer(tv).Width(text);
    return node.textWidth;
}

struct RowParts {
    RECT line;   // the whole row
    RECT state;  // state image (empty without one)
    RECT icon;   // image (empty without a list)
    RECT label;  // the text and its padding
};

// Lays a row out left to right from LevelX. With LevelX 19, a 16-wide state list and index 1, a
// 16-wide icon list and text 40 wide: state 19 to 35, icon 35 to 51, a gap of one pixel, label 52
// to 96.
RowParts PartsOf(TreeView& tv, TreeNode& node, int row) {
    RowParts p;
    RECT client = Client(tv);
    // Rows above the top row get negative y; callers use the result only for rows they draw, test
    // or edit.
    int y = (row - tv.top) * tv.itemHeight;
    p.line = RECT{0, y, client.right, y + tv.itemHeight};
    int x = LevelX(tv, node);
    SIZE stateSize = ImageSize(tv.stateImages);
    p.state = RECT{x, y, x, y + tv.itemHeight};
    if (tv.stateImages && StateImageIndex(node) > 0) x += stateSize.cx;
    p.state.right = x;
    SIZE iconSize = ImageSize(tv.images);
    p.icon = RECT{x, y, x + (tv.images ? iconSize.cx : 0), y + tv.itemHeight};
    x = p.icon.right + (tv.images ? 1 : 0);
    p.label = RECT{x, y, x + TextWidth(tv, node) + 2 * kLabelPadding, y + tv.itemHeight};
    return p;
}

// The pixel width of the widest row, for the horizontal bar.
int ContentWidth(TreeView& tv) {
    Measurer measurer(tv);
    int pictures = static_cast<int>(ImageSize(tv.stateImages).cx) + static_cast<int>(ImageSize(tv.images).cx) + 1;
    int widest = 0;
    for (TreeNode* n : tv.items.Rows())
        widest =
            std::max(widest, LevelX(tv, *n) + tv.xOffset + pictures + TextWidth(tv, *n, &measurer) + 2 * kLabelPadding);
    return widest;
}

// --- Scrolling ---------------------------------------------------------------------------------

int MaxTop(TreeView& tv) {
    // The last top that still fills the window: 50 rows and 10 visible give 40; at least one row
    // is assumed visible so a tiny window can reach the last row.
    return std::max(0, static_cast<int>(tv.items.Rows().size()) - std::max(1, VisibleRows(tv)));
}

// Skipped while redraw is off or with TVS_NOSCROLL; EnsureLayout calls it again when redrawing
// resumes.
void UpdateScrollBars(TreeView& tv) {
    if (!tv.redraw || (tv.style & TVS_NOSCROLL)) return;
    int rows = static_cast<int>(tv.items.Rows().size());
    SCROLLINFO v;
    v.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    v.nMin = 0;
    v.nMax = std::max(0, rows - 1);
    // When all rows fit, the page is one more than the range so the bar hides: 5 rows and 10
    // visible give a range 0 to 4 and page 6.
    v.nPage = static_cast<UINT>(rows > VisibleRows(tv) ? VisibleRows(tv) : rows + 1);
    v.nPos = tv.top;
    SetScrollInfo(tv.hwnd, SB_VERT, &v, 1);
    if (tv.style & TVS_NOHSCROLL) return;
    int width = tv.contentWidth, client = Client(tv).right;
    SCROLLINFO h;
    h.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    h.nMin = 0;
    h.nMax = std::max(0, width - 1);
    // Same rule across: content 150 wide in a client 200 wide gives range 0 to 149 and page 151,
    // hiding the bar.
    h.nPage = static_cast<UINT>(width > client ? client : width + 1);
    h.nPos = tv.xOffset;
    SetScrollInfo(tv.hwnd, SB_HORZ, &h, 1);
}

void Redraw(TreeView& tv) {
    // Honours WM_SETREDRAW: while off, nothing is invalidated.
    if (tv.redraw) InvalidateRect(tv.hwnd, nullptr, 1);
}

// After any change of rows. The fitting waits for the next message that is not one of a
// burst of item changes, so that filling a tree item by item stays linear.
void Relayout(TreeView& tv) {
    tv.layoutDirty = true;
    Redraw(tv);
}

// The top stays in range, the bars follow the rows.
void EnsureLayout(TreeView& tv) {
    if (!tv.layoutDirty || !tv.redraw) return;
    tv.layoutDirty = false;
    tv.top = std::clamp(tv.top, 0, MaxTop(tv));
    tv.contentWidth = ContentWidth(tv);
    // The offset is held within what the content needs: content 300 wide in a client 200 wide
    // allows 0 to 100.
    tv.xOffset = std::clamp(tv.xOffset, 0, std::max(0, tv.contentWidth - static_cast<int>(Client(tv).right)));
    UpdateScrollBars(tv);
}

// Clamped to 0..MaxTop; an unchanged top neither touches the bar nor repaints.
void SetTop(TreeView& tv, int top) {
    top = std::clamp(top, 0, MaxTop(tv));
    if (top == tv.top) return;
    tv.top = top;
    UpdateScrollBars(tv);
    Redraw(tv);
}

void SetXOffset(TreeView& tv, int x) {
    // The layout is fitted first because the clamp below reads contentWidth.
    EnsureLayout(tv);
    x = std::clamp(x, 0, std::max(0, tv.contentWidth - static_cast<int>(Client(tv).right)));
    if (x == tv.xOffset) return;
    tv.xOffset = x;
    UpdateScrollBars(tv);
    Redraw(tv);
}

// Rows are the unit of vertical scrolling: with none to measure by, nothing moves.
void VScroll(TreeView& tv, WORD code) {
    // An empty tree or a zero height leaves the top untouched.
    if (tv.items.Rows().empty() || tv.itemHeight <= 0) return;
    int page = std::max(1, VisibleRows(tv));
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    // Read for nTrackPos, the thumb's position while it is dragged.
    GetScrollInfo(tv.hwnd, SB_VERT, &si);
    switch (code) {
        case SB_LINEUP: SetTop(tv, tv.top - 1); break;
        case SB_LINEDOWN: SetTop(tv, tv.top + 1); break;
        case SB_PAGEUP: SetTop(tv, tv.top - page); break;
        case SB_PAGEDOWN: SetTop(tv, tv.top + page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTop(tv, si.nTrackPos); break;
        case SB_TOP: SetTop(tv, 0); break;
        case SB_BOTTOM: SetTop(tv, MaxTop(tv)); break;
        default: break;
    }
}

// The wheel turns whole steps (the input gathers partial motion); each scrolls the rows the
// system setting asks for.
void Wheel(TreeView& tv, WPARAM wp) {
    if (tv.items.Rows().empty()) return;
    // The signed high word over WHEEL_DELTA: 240 gives 2 steps up, -120 one step down, and less
    // than a full step gives 0.
    const int steps = static_cast<std::int16_t>(HIWORD(wp)) / WHEEL_DELTA;
    // Three lines stay in effect if the system call fails to answer.
    UINT lines = 3;
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // With 2 steps and 3 lines the top moves up 6 rows; SetTop clamps it.
    SetTop(tv, tv.top - steps * static_cast<int>(lines));
}

void HScroll(TreeView& tv, WORD code) {
    if (tv.items.Rows().empty()) return;
    // A line is one indent; a page is the client width.
    int line = std::max(1, tv.indent), page = std::max(1, static_cast<int>(Client(tv).right));
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(tv.hwnd, SB_HORZ, &si);
    switch (code) {
        case SB_LINELEFT: SetXOffset(tv, tv.xOffset - line); break;
        case SB_LINERIGHT: SetXOffset(tv, tv.xOffset + line); break;
        case SB_PAGELEFT: SetXOffset(tv, tv.xOffset - page); break;
        case SB_PAGERIGHT: SetXOffset(tv, tv.xOffset + page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetXOffset(tv, si.nTrackPos); break;
        case SB_LEFT: SetXOffset(tv, 0); break;
        // Asks for the full width; SetXOffset clamps it to the last offset that still fills the
        // window.
        case SB_RIGHT: SetXOffset(tv, tv.contentWidth); break;
        default: break;
    }
}

// --- Expanding ---------------------------------------------------------------------------------

// Every pointer the tree keeps to an item goes when the item is freed.
void ForgetNode(TreeView& tv, const TreeNode& n) {
    if (&n == tv.caret) tv.caret = nullptr;
    if (&n == tv.dropHilite) tv.dropHilite = nullptr;
    if (&n == tv.hot) tv.hot = nullptr;
    if (&n == tv.pressed) tv.pressed = nullptr;
    if (&n == tv.editPending) tv.editPending = nullptr;
    if (&n == tv.editing) tv.editing = nullptr;
}

// Declared ahead because the deleting code below must end an edit before freeing the item being
// edited.
void EndEdit(TreeView& tv, bool cancel);

// Frees the children of a collapsed item. An edit of one of them ends first (the parent hears
// of it and may delete things); the caret among them moves up to the item.
void DropChildren(TreeView& tv, std::uintptr_t id) {
    TreeNode* node = tv.items.Find(id);
    // Ending the edit sends TVN_ENDLABELEDIT, so the item is found again or the tree's end is
    // noticed before going on.
    if (node && tv.editing && tv.items.IsAncestor(node, tv.editing)) {
        EndEdit(tv, true);
        if (tv.destroyed) return;
        node = tv.items.Find(id);
    }
    if (!node) return;
    // The caret moves up without selection notifications.
    if (tv.caret && tv.items.IsAncestor(node, tv.caret)) {
        tv.caret->state &= ~TVIS_SELECTED;
        tv.caret = node;
        node->state |= TVIS_SELECTED;
    }
    // Erasing the first child each time empties the list whatever the parent deletes meanwhile;
    // each item Erase reports is forgotten and announced with TVN_DELETEITEM.
    while (node->first)
        tv.items.Erase(node->first, [&](TreeNode& n) {
            ForgetNode(tv, n);
            NotifyTree(tv, TVN_DELETEITEM, 0, &n, nullptr);
        });
    // Cleared so the next TVM_EXPAND asks the parent again and it can refill the children.
    node->state &= ~TVIS_EXPANDEDONCE;
}

// Expands or collapses; `asked` sends TVN_ITEMEXPANDING (which may veto) and TVN_ITEMEXPANDED.
bool Expand(TreeView& tv, TreeNode& node, UINT code, bool asked) {
    // TVE_TOGGLE holds both the expand and the collapse bits, so masking with it extracts the
    // action, and a toggle is resolved by the current state.
    UINT action = code & TVE_TOGGLE;
    bool expanded = (node.state & TVIS_EXPANDED) != 0;
    if (action == TVE_TOGGLE) action = expanded ? TVE_COLLAPSE : TVE_EXPAND;
    if (action == 0) return false;
    // An item with nothing to show cannot expand, and the call fails.
    if (action == TVE_EXPAND && !HasChildren(tv, node)) return false;
    // Already in the wanted state: true without telling the parent, except for a collapse with
    // reset, which must still drop the children.
    if ((action == TVE_EXPAND) == expanded && !(code & TVE_COLLAPSERESET)) return true;
    std::uintptr_t id = node.id;
    // Identifier kept first: the parent may veto with a nonzero answer or delete the item while it
    // answers.
    if (asked && NotifyTree(tv, TVN_ITEMEXPANDING, action, nullptr, &node)) return false;
    TreeNode* still = tv.items.Find(id);
    if (!still || tv.destroyed) return false;
    if (action == TVE_EXPAND)
        still->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else
        still->state &= ~TVIS_EXPANDED;
    if ((code & TVE_COLLAPSERESET) && action == TVE_COLLAPSE) {
        DropChildren(tv, id);
        still = tv.items.Find(id);
        if (!still || tv.destroyed) return false;
    }
    // A caret hidden by the collapse moves up to the item collapsed.
    if (action == TVE_COLLAPSE && tv.caret && tv.items.IsAncestor(still, tv.caret)) {
        tv.caret->state &= ~TVIS_SELECTED;
        tv.caret = still;
        still->state |= TVIS_SELECTED;
    }
    // The store is told whenever the expanded flag changes, as ApplyItem also does, since that
    // flag decides which descendants are rows.
    tv.items.Invalidate();
    Relayout(tv);
    if (asked) NotifyTree(tv, TVN_ITEMEXPANDED, action, nullptr, still);
    return true;
}

// TVM_EXPAND tells the parent only until the item was expanded once.
bool ExpandByMessage(TreeView& tv, TreeNode& node, UINT code) {
    // So only the first expansion tells the parent; DropChildren clears the flag to ask again.
    return Expand(tv, node, code, !(node.state & TVIS_EXPANDEDONCE));
}

// Opens every ancestor; true when one had to be opened. Each opening tells the parent, which
// may delete any item meanwhile: ancestors are held by identifier.
bool ExpandAncestors(TreeView& tv, const TreeNode& node) {
    // Collected innermost first, then opened from the outermost down, so each expansion happens
    // under an already expanded parent.
    std::vector<std::uintptr_t> closed;
    for (const TreeNode* p = node.parent; p; p = p->parent)
        if (!(p->state & TVIS_EXPANDED)) closed.push_back(p->id);
    for (auto it = closed.rbegin(); it != closed.rend() && !tv.destroyed; ++it)
        if (TreeNode* ancestor = tv.items.Find(*it)) Expand(tv, *ancestor, TVE_EXPAND, true);
    return !closed.empty();
}

// Scrolls the item into view, opening its ancestors. The item may be gone afterwards: callers
// find it again by its identifier.
bool EnsureVisible(TreeView& tv, const TreeNode& target) {
    // Held by identifier because expanding ancestors notifies the parent, which may delete the
    // target.
    const std::uintptr_t id = target.id;
    bool expanded = ExpandAncestors(tv, target);
    TreeNode* node = tv.destroyed ? nullptr : tv.items.Find(id);
    int row = node ? tv.items.RowOf(node) : -1;
    if (row < 0) return false;
    int page = std::max(1, VisibleRows(tv));
    int before = tv.top;
    // Scrolls the least needed: with a page of 10 and top 0, row 15 becomes the last visible row
    // with top 6; a row already in view leaves the top alone.
    if (row < tv.top)
        SetTop(tv, row);
    else if (row >= tv.top + page)
        SetTop(tv, row - page + 1);
    // True only when the item was brought into view by scrolling alone, without opening an
    // ancestor.
    return !expanded && before != tv.top;
}

// --- Selection ---------------------------------------------------------------------------------

// Moves the caret; the parent may refuse (TVN_SELCHANGING) and is told after (TVN_SELCHANGED).
bool SelectCaret(TreeView& tv, TreeNode* node, UINT action) {
    // A null node clears the caret; moving to the caret itself succeeds without notifications.
    if (node == tv.caret) return true;
    std::uintptr_t newId = node ? node->id : 0;
    if (NotifyTree(tv, TVN_SELCHANGING, action, tv.caret, node)) return false;
    if (tv.destroyed) return false;
    node = newId ? tv.items.Find(newId) : nullptr;
    if (newId && !node) return false;
    TreeNode* old = tv.caret;
    const std::uintptr_t oldId = old ? old->id : 0;
    if (old) old->state &= ~TVIS_SELECTED;
    tv.caret = node;
    if (node) {
        node->state |= TVIS_SELECTED;
        // May open ancestors and notify the parent, so both the old and the new item are found
        // again for TVN_SELCHANGED and either may be null there.
        EnsureVisible(tv, *node);
        if (tv.destroyed) return false;
        old = oldId ? tv.items.Find(oldId) : nullptr;
        node = tv.items.Find(newId);
    }
    Redraw(tv);
    NotifyTree(tv, TVN_SELCHANGED, action, old, node);
    return true;
}

// The drop target is set without notifications; null clears it.
void SetDropHilite(TreeView& tv, TreeNode* node) {
    if (tv.dropHilite) tv.dropHilite->state &= ~TVIS_DROPHILITED;
    tv.dropHilite = node;
    if (node) node->state |= TVIS_DROPHILITED;
    Redraw(tv);
}

LRESULT SelectItem(TreeView& tv, UINT how, HTREEITEM item) {
    TreeNode* node = NodeOf(tv, item);
    // An unknown non-null handle fails; a null handle may still clear the caret or the drop
    // target.
    if (item && !node) return 0;
    // Only the low byte chooses the operation; higher bits are ignored.
    switch (how & 0xFF) {
        case TVGN_CARET: return SelectCaret(tv, node, TVC_UNKNOWN) ? 1 : 0;
        case TVGN_DROPHILITE: SetDropHilite(tv, node); return 1;
        case TVGN_FIRSTVISIBLE:
            if (!node) return 0;
            ExpandAncestors(tv, *node);
            // Opens the item's ancestors first so it has a row, then makes it the top row, clamped
            // by SetTop.
            SetTop(tv, tv.items.RowOf(node));
            return 1;
        default: return 0;
    }
}

TreeNode* RowNode(TreeView& tv, int row) {
    const auto& rows = tv.items.Rows();
    // Out-of-range rows, including -1, give null.
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : nullptr;
}

LRESULT GetNextItem(TreeView& tv, UINT how, HTREEITEM item) {
    // Both root handles become a null node, which only TVGN_ROOT, TVGN_CHILD and the codes not
    // reading an item can use.
    TreeNode* node = IsRootHandle(item) ? nullptr : NodeOf(tv, item);
    TreeNode* found = nullptr;
    switch (how & 0xFF) {
        case TVGN_ROOT: found = tv.items.Roots(); break;
        case TVGN_NEXT: found = node ? node->next : nullptr; break;
        case TVGN_PREVIOUS: found = node ? node->previous : nullptr; break;
        case TVGN_PARENT: found = node ? node->parent : nullptr; break;
        case TVGN_CHILD:
            if (IsRootHandle(item))
                found = tv.items.Roots();
            else
                found = node ? node->first : nullptr;
            break;
        case TVGN_FIRSTVISIBLE: found = RowNode(tv, tv.top); break;
        case TVGN_NEXTVISIBLE: {
            int row = tv.items.RowOf(node);
            found = row >= 0 ? RowNode(tv, row + 1) : nullptr;
            break;
        }
        case TVGN_PREVIOUSVISIBLE: {
            int row = tv.items.RowOf(node);
            found = row > 0 ? RowNode(tv, row - 1) : nullptr;
            break;
        }
        case TVGN_CARET: found = tv.caret; break;
        case TVGN_DROPHILITE: found = tv.dropHilite; break;
        // The last row of the whole list of rows, whether or not it is on screen.
        case TVGN_LASTVISIBLE: found = RowNode(tv, static_cast<int>(tv.items.Rows().size()) - 1); break;
        default: break;
    }
    return reinterpret_cast<LRESULT>(Handle(found));
}

// --- Items -------------------------------------------------------------------------------------

template <typename Item>
void ApplyItem(TreeView& tv, TreeNode& node, const Item& item) {
    if (item.mask & TVIF_TEXT) {
        if constexpr (std::is_same_v<Item, TVITEMW> || std::is_same_v<Item, TVITEMEXW>) {
            node.textCallback = item.pszText == LPSTR_TEXTCALLBACKW;
            node.text = node.textCallback ? std::string() : ItemTextFromWide(item.pszText);
        } else {
            node.textCallback = item.pszText == LPSTR_TEXTCALLBACKA;
            node.text = node.textCallback || !item.pszText ? std::string() : ValidUtf8(item.pszText);
        }
        node.textWidth = -1;
    }
    if (item.mask & TVIF_IMAGE) node.image = item.iImage;
    if (item.mask & TVIF_SELECTEDIMAGE) node.selectedImage = item.iSelectedImage;
    if (item.mask & TVIF_CHILDREN) {
        // Giving a count, even zero, makes HasChildren trust it when the item has no real
        // children.
        node.children = item.cChildren;
        node.childrenGiven = true;
    }
    if (item.mask & TVIF_PARAM) node.lParam = item.lParam;
    if (item.mask & TVIF_STATE) {
        // The drop target belongs to the control's own bookkeeping. Items may be marked selected
        // beside the caret and unmarked again, but the caret itself always shows as selected.
        UINT mask = item.stateMask & ~TVIS_DROPHILITED;
        if (&node == tv.caret) mask &= ~TVIS_SELECTED;
        UINT before = node.state;
        node.state = (node.state & ~mask) | (item.state & mask);
        // Expanding through TVM_SETITEM changes which rows exist but sends no notification.
        if ((before ^ node.state) & TVIS_EXPANDED) tv.items.Invalidate();
    }
}

// Returns the sibling to insert after, null meaning the first place.
TreeNode* InsertPosition(TreeView& tv, TreeNode* parent, HTREEITEM after, const std::string& text, bool& ok) {
    ok = true;
    TreeNode* first = tv.items.FirstChild(parent);
    if (after == TVI_FIRST) return nullptr;
    TreeNode* last = tv.items.LastChild(parent);
    if (after == TVI_LAST || after == nullptr) return last;
    // Sorted insertion stops at the first sibling whose text sorts after the new one: with
    // siblings a and c, b goes after a; equal texts go after their equals.
    if (after == TVI_SORT) {
        TreeNode* place = nullptr;
        for (TreeNode* c = first; c; c = c->next) {
            if (CompareItemText(TextOf(tv, *c), text) > 0) break;
            place = c;
        }
        return place;
    }
    TreeNode* sibling = NodeOf(tv, after);
    if (sibling && sibling->parent == parent) return sibling;
    // An item under a different parent cannot anchor the insertion.
    return last;  // an item of another parent: at the end
}

template <typename Insert>
LRESULT InsertItem(TreeView& tv, LPARAM lp) {
    const auto* insert = reinterpret_cast<const Insert*>(lp);
    if (!insert) return 0;
    TreeNode* parent = nullptr;
    if (!IsRootHandle(insert->hParent)) {
        parent = NodeOf(tv, insert->hParent);
        if (!parent) return 0;
    }
    const auto& item = insert->item;
    std::string sortText;
    // Only a sorted insertion with a given text needs the text now; a callback text sorts as
    // empty.
    if (insert->hInsertAfter == TVI_SORT && (item.mask & TVIF_TEXT)) {
        if constexpr (std::is_same_v<Insert, TVINSERTSTRUCTW>) {
            if (item.pszText != LPSTR_TEXTCALLBACKW) sortText = ItemTextFromWide(item.pszText);
        } else if (item.pszText && item.pszText != LPSTR_TEXTCALLBACKA) {
            sortText = item.pszText;
        }
    }
    bool ok = true;
    TreeNode* after = InsertPosition(tv, parent, insert->hInsertAfter, sortText, ok);
    TreeNode* node = tv.items.Insert(parent, after);
    ApplyItem(tv, *node, item);
    // A new item never starts selected or drop-highlighted, whatever state it was given: the caret
    // and drop target are set only through their own paths.
    node->state &= ~(TVIS_SELECTED | TVIS_DROPHILITED);
    // A root or a shown item changes rows; an item under a collapsed shown parent only changes
    // that parent's button.
    if (!parent || tv.items.IsShown(node))
        Relayout(tv);
    else if (parent && tv.items.RowOf(parent) >= 0)
        Redraw(tv);  // its button appears
    return reinterpret_cast<LRESULT>(Handle(node));
}

// A deleted caret hands the selection to a neighbour or the parent.
TreeNode* CaretHeir(TreeView& tv, TreeNode& doomed) {
    // The caret is kept when it lies outside the doomed subtree; otherwise the next sibling takes
    // it, then the previous one, then the parent, and a lone root leaves no heir.
    if (!tv.caret || (tv.caret != &doomed && !tv.items.IsAncestor(&doomed, tv.caret))) return tv.caret;
    if (doomed.next) return doomed.next;
    if (doomed.previous) return doomed.previous;
    return doomed.parent;
}

void DeleteNode(TreeView& tv, TreeNode& target) {
    std::uintptr_t id = target.id;
    // The edit ends first, cancelled, if it is on the item or inside its subtree.
    if (tv.editing && (tv.editing == &target || tv.items.IsAncestor(&target, tv.editing))) EndEdit(tv, true);
    // Ending the edit told the parent, which may have deleted the item already.
    TreeNode* still = tv.items.Find(id);
    if (tv.destroyed || !still) return;
    TreeNode& node = *still;
    TreeNode* heir = CaretHeir(tv, node);
    bool caretGoes = heir != tv.caret;
    auto gone = [&](TreeNode& n) {
        ForgetNode(tv, n);
        NotifyTree(tv, TVN_DELETEITEM, 0, &n, nullptr);
    };
    // The heir is kept by identifier: the TVN_DELETEITEM notifications during Erase let the parent
    // delete it too.
    std::uintptr_t heirId = heir ? heir->id : 0;
    tv.items.Erase(&node, gone);
    if (caretGoes) {
        TreeNode* next = heirId ? tv.items.Find(heirId) : nullptr;
        // Cleared before any notification so the parent never sees a caret that points at a freed
        // item.
        tv.caret = nullptr;
        if (next) {
            // The parent hears of the move but cannot refuse it: the old caret is gone.
            NotifyTree(tv, TVN_SELCHANGING, TVC_UNKNOWN, nullptr, next);
            if (tv.destroyed) return;
            next = tv.items.Find(heirId);
            if (next) {
                tv.caret = next;
                next->state |= TVIS_SELECTED;
                NotifyTree(tv, TVN_SELCHANGED, TVC_UNKNOWN, nullptr, next);
            }
        }
    }
    Relayout(tv);
}

void DeleteAll(TreeView& tv) {
    if (tv.editing) EndEdit(tv, true);
    while (TreeNode* root = tv.items.Roots()) {
        // With no caret there is no heir, so removing each root sends only TVN_DELETEITEM for its
        // items.
        tv.caret = nullptr;  // everything goes: no heir
        DeleteNode(tv, *root);
        if (tv.destroyed) return;
    }
    // Scrolling returns to the start once nothing is left.
    tv.top = tv.xOffset = 0;
    Relayout(tv);
}

LRESULT DeleteItem(TreeView& tv, HTREEITEM item) {
    if (IsRootHandle(item)) {
        // Both root handles delete everything, which succeeds even on an empty tree.
        DeleteAll(tv);
        return 1;
    }
    TreeNode* node = NodeOf(tv, item);
    if (!node) return 0;
    DeleteNode(tv, *node);
    return 1;
}

template <typename Item>
LRESULT GetItem(TreeView& tv, LPARAM lp) {
    // The caller's struct is both the request, through hItem and mask, and the answer.
    auto* item = reinterpret_cast<Item*>(lp);
    if (!item) return 0;
    TreeNode* node = NodeOf(tv, item->hItem);
    if (!node) return 0;
    if (item->mask & TVIF_TEXT) CopyItemText(TextOf(tv, *node), item->pszText, item->cchTextMax);
    if (item->mask & TVIF_IMAGE) item->iImage = node->image;
    if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = node->selectedImage;
    if (item->mask & TVIF_CHILDREN) {
        // The callback marker is returned as given; without a given count, 1 or 0 reflects whether
        // real children exist.
        if (node->childrenGiven && node->children == I_CHILDRENCALLBACK)
            item->cChildren = I_CHILDRENCALLBACK;
        else
            item->cChildren = node->childrenGiven ? node->children : (node->first ? 1 : 0);
    }
    if (item->mask & TVIF_PARAM) item->lParam = node->lParam;
    // Only the bits in the caller's stateMask are returned.
    if (item->mask & TVIF_STATE) item->state = node->state & item->stateMask;
    return 1;
}

template <typename Item>
LRESULT SetItem(TreeView& tv, LPARAM lp) {
    const auto* item = reinterpret_cast<const Item*>(lp);
    if (!item) return 0;
    TreeNode* node = NodeOf(tv, item->hItem);
    if (!node) return 0;
    // Any change relayouts, even a state change that moves no row.
    ApplyItem(tv, *node, *item);
    Relayout(tv);
    return 1;
}

LRESULT GetItemRect(TreeView& tv, bool textOnly, LPARAM lp) {
    if (!lp) return 0;
    // lp points at the item handle on the way in and receives the rectangle in the same memory on
    // the way out.
    TreeNode* node = NodeOf(tv, *reinterpret_cast<HTREEITEM*>(lp));
    if (!node) return 0;
    int row = tv.items.RowOf(node);
    // Only items among the rows have a rectangle; the one returned may lie above or below the
    // client area.
    if (row < 0) return 0;
    RowParts parts = PartsOf(tv, *node, row);
    *reinterpret_cast<RECT*>(lp) = textOnly ? parts.label : parts.line;
    return 1;
}

// --- Sorting -----------------------------------------------------------------------------------

LRESULT SortChildren(TreeView& tv, HTREEITEM parentItem, bool recurse, PFNTVCOMPARE compare, LPARAM data) {
    TreeNode* parent = nullptr;
    if (!IsRootHandle(parentItem)) {
        parent = NodeOf(tv, parentItem);
        if (!parent) return 0;
    }
    // A callback compares the items' lParam values with the caller's data; without one, the texts
    // are compared, callback texts asked for during the sort.
    if (compare) {
        tv.items.SortChildren(parent, recurse, [&](const TreeNode& a, const TreeNode& b) {
            return compare(a.lParam, b.lParam, data) < 0;
        });
    } else {
        std::vector<std::pair<TreeNode*, std::string>> texts;
        tv.items.SortChildren(parent, recurse, [&](const TreeNode& a, const TreeNode& b) {
            return CompareItemText(TextOf(tv, const_cast<TreeNode&>(a)), TextOf(tv, const_cast<TreeNode&>(b))) < 0;
        });
    }
    Relayout(tv);
    return 1;
}

// --- Hit testing -------------------------------------------------------------------------------

bool ShowsButton(TreeView& tv, TreeNode& node) {
    // Buttons need TVS_HASBUTTONS, a root column for top-level items, and children to show.
    if (!(tv.style & TVS_HASBUTTONS)) return false;
    if (node.level == 0 && !(tv.style & TVS_LINESATROOT)) return false;
    return HasChildren(tv, node);
}

TreeNode* HitTest(TreeView& tv, POINT p, UINT& flags) {
    RECT client = Client(tv);
    flags = 0;
    // A point outside the client area gets position flags and no item; several may combine, as
    // above and to the left.
    if (p.y < 0) flags |= TVHT_ABOVE;
    if (p.y >= client.bottom) flags |= TVHT_BELOW;
    if (p.x < 0) flags |= TVHT_TOLEFT;
    if (p.x >= client.right) flags |= TVHT_TORIGHT;
    if (flags) return nullptr;
    // With rows of 18 and top 5, y 40 lands on row 5 + 40 / 18 = 7.
    int row = tv.top + p.y / std::max(1, tv.itemHeight);
    TreeNode* node = RowNode(tv, row);
    if (!node) {
        flags = TVHT_NOWHERE;
        return nullptr;
    }
    RowParts parts = PartsOf(tv, *node, row);
    int levelX = LevelX(tv, *node);
    if (p.x < levelX) {
        // Only the single column just left of the pictures counts as the button, and only when the
        // item shows one.
        bool onButton = p.x >= levelX - tv.indent && ShowsButton(tv, *node);
        flags = onButton ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    } else if (p.x < parts.state.right) {
        flags = TVHT_ONITEMSTATEICON;
    } else if (p.x < parts.icon.right) {
        flags = TVHT_ONITEMICON;
    } else if (p.x < parts.label.right) {
        flags = TVHT_ONITEMLABEL;
    } else {
        flags = TVHT_ONITEMRIGHT;
    }
    return node;
}

// --- Label editing -----------------------------------------------------------------------------

LRESULT EditSubclass(HWND hwnd, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    // The reference data holds the tree's window handle, not its state, so Find answers null once
    // the tree is gone.
    HWND treeHwnd = reinterpret_cast<HWND>(ref);
    // Asking for all keys keeps Enter and Escape in the edit inside dialogs, where they would
    // otherwise go to the dialog.
    if (m == WM_GETDLGCODE) return DefSubclassProc(hwnd, m, wp, lp) | DLGC_WANTALLKEYS;
    // Enter commits and Escape cancels; the hold keeps the tree's state alive while EndEdit
    // notifies the parent.
    if (m == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_ESCAPE)) {
        if (TreeView* tv = Find(treeHwnd)) {
            TreeHold hold(*tv);
            EndEdit(*tv, wp == VK_ESCAPE);
        }
        return 0;
    }
    // The characters of Enter and Escape are swallowed after their key-downs were handled.
    if (m == WM_CHAR && (wp == '\r' || wp == 27)) return 0;
    if (m == WM_KILLFOCUS) {
        LRESULT r = DefSubclassProc(hwnd, m, wp, lp);
        // Losing focus commits, but only for the tree's current edit: EndEdit clears tv.edit
        // before destroying the window, so the focus loss that destruction causes ends nothing
        // twice.
        if (TreeView* tv = Find(treeHwnd); tv && tv->edit == hwnd) {
            TreeHold hold(*tv);
            EndEdit(*tv, false);
        }
        return r;
    }
    return DefSubclassProc(hwnd, m, wp, lp);
}

HWND BeginEdit(TreeView& tv, TreeNode* node) {
    // Ending an edit first, starting the timer edit and the parent's veto all tell the parent;
    // after each the item is found again by identifier.
    if (!node) return nullptr;
    // Ending the edit before tells the parent, which may delete the item or the tree.
    const std::uintptr_t id = node->id;
    if (tv.editing) {
        EndEdit(tv, false);
        if (tv.destroyed || !(node = tv.items.Find(id))) return nullptr;
    }
    // A pending edit from a click is dropped, so the timer cannot start a second edit.
    KillTimer(tv.hwnd, kEditTimer);
    tv.editPending = nullptr;
    std::string text = TextOf(tv, *node);
    NMTVDISPINFO nm;
    FillItem(node, nm.item);
    nm.item.mask |= TVIF_TEXT;
    nm.item.pszText = text.data();
    // The size counts the terminator of the text offered to the parent.
    nm.item.cchTextMax = static_cast<int>(text.size() + 1);
    // A nonzero answer forbids the edit.
    if (SendNotify(tv.hwnd, TVN_BEGINLABELEDIT, &nm.hdr)) return nullptr;
    if (tv.destroyed || !(node = tv.items.Find(id))) return nullptr;
    EnsureVisible(tv, *node);
    if (tv.destroyed || !(node = tv.items.Find(id))) return nullptr;
    int row = tv.items.RowOf(node);
    if (row < 0) return nullptr;
    RECT r = PartsOf(tv, *node, row).label;
    // The edit is 40 wider than the label, at least 60: a label 50 wide gives 90.
    int width = std::max(static_cast<int>(r.right - r.left) + 40, 60);
    // Placed 2 pixels left of the label to line its text up with the padding.
    tv.edit = CreateWindowEx(0, "Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left - 2,
                             r.top, width, r.bottom - r.top, tv.hwnd, nullptr, nullptr, nullptr);
    if (!tv.edit) return nullptr;
    // Set only once the window exists, so a failed creation leaves no edit state behind.
    tv.editing = node;
    SendMessage(tv.edit, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(tv)), 0);
    // The tree's window handle goes in as reference data for EditSubclass.
    SetWindowSubclass(tv.edit, &EditSubclass, 1, reinterpret_cast<DWORD_PTR>(tv.hwnd));
    SendMessage(tv.edit, EM_SETSEL, 0, -1);
    SetFocus(tv.edit);
    return tv.edit;
}

void EndEdit(TreeView& tv, bool cancel) {
    if (!tv.edit) return;
    // Both are cleared first, so a nested call, such as the one a focus loss triggers, finds no
    // edit and returns.
    HWND edit = std::exchange(tv.edit, nullptr);
    TreeNode* node = std::exchange(tv.editing, nullptr);
    std::string text = WindowText(edit);
    std::uintptr_t id = node ? node->id : 0;
    if (node) {
        NMTVDISPINFO nm;
        FillItem(node, nm.item);
        nm.item.mask |= TVIF_TEXT;
        // A cancelled edit reports a null text.
        nm.item.pszText = cancel ? nullptr : text.data();
        nm.item.cchTextMax = static_cast<int>(text.size() + 1);
        LRESULT accepted = SendNotify(tv.hwnd, TVN_ENDLABELEDIT, &nm.hdr);
        if (tv.destroyed) return;
        node = tv.items.Find(id);
        // The new text is stored only for an accepted, uncancelled edit of an item that still
        // exists and keeps its own text.
        if (node && !cancel && accepted && !node->textCallback) {
            node->text = text;
            node->textWidth = -1;
        }
    }
    RemoveWindowSubclass(edit, &EditSubclass, 1);
    // Checked before destruction because destroying the edit moves the focus away.
    bool hadFocus = GetFocus() == edit;
    DestroyWindow(edit);  // moves the focus: the parent may destroy the tree on that
    if (tv.destroyed) return;
    if (hadFocus) SetFocus(tv.hwnd);
    if (tv.destroyed) return;
    Relayout(tv);
}

// --- Painting ----------------------------------------------------------------------------------

COLORREF BackColor(const TreeView& tv) {
    // CLR_NONE falls back to the system window colour.
    return tv.bkColor == CLR_NONE ? GetSysColor(COLOR_WINDOW) : tv.bkColor;
}
COLORREF TextColor(const TreeView& tv) {
    return tv.textColor == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : tv.textColor;
}

void DottedLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF color) {
    // The parity of x + y picks the first dot, so dots of neighbouring rows and columns line up on
    // one checkerboard; lines are only vertical or horizontal and exclude their end.
    if (x0 == x1)
        for (int y = y0 + ((y0 + x0) & 1); y < y1; y += 2) SetPixel(dc, x0, y, color);
    else
        for (int x = x0 + ((x0 + y0) & 1); x < x1; x += 2) SetPixel(dc, x, y0, color);
}

void DrawLines(TreeView& tv, HDC dc, TreeNode& node, const RECT& line) {
    COLORREF color = GetSysColor(COLOR_GRAYTEXT);
    int rootShift = RootColumn(tv) ? 1 : 0;
    int mid = (line.top + line.bottom) / 2;
    int levelX = LevelX(tv, node);
    // The columns of the ancestors that have siblings below.
    for (TreeNode* a = node.parent; a; a = a->parent) {
        // Each ancestor with a sibling below draws its column through this row; top-level
        // ancestors have no column without a root column.
        if (!a->next || (a->level == 0 && !rootShift)) continue;
        // The middle of the column just left of the ancestor's pictures, where its own connector
        // runs.
        int x = (a->level + rootShift) * tv.indent - tv.xOffset - tv.indent / 2;
        DottedLine(dc, x, line.top, x, line.bottom, color);
    }
    if (node.level == 0 && !rootShift) return;
    int x = levelX - tv.indent / 2;
    // The vertical line starts at the row's top when something is above, a previous sibling or the
    // parent, and runs to the bottom only when a next sibling follows, else it stops just under
    // the middle.
    bool above = node.previous || node.parent;
    DottedLine(dc, x, above ? line.top : mid, x, node.next ? line.bottom : mid + 1, color);
    // The horizontal stub reaches from the column's middle to where the pictures start.
    DottedLine(dc, x, mid, levelX, mid, color);
}

void DrawButton(TreeView& tv, HDC dc, TreeNode& node, const RECT& line) {
    int cx = LevelX(tv, node) - tv.indent / 2, cy = (line.top + line.bottom) / 2;
    // A box 9 pixels square centred on the button column: from cx - 4 to cx + 5, the right and
    // bottom edges excluded.
    RECT box{cx - kButtonSize / 2, cy - kButtonSize / 2, cx + kButtonSize / 2 + 1, cy + kButtonSize / 2 + 1};
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    HBRUSH frame = GetSysColorBrush(COLOR_BTNSHADOW);
    FrameRect(dc, &box, frame);
    COLORREF sign = GetSysColor(COLOR_WINDOWTEXT);
    // The minus runs 5 pixels, from 2 inside each edge; a collapsed item adds the vertical stroke
    // to make a plus.
    for (int x = box.left + 2; x < box.right - 2; ++x) SetPixel(dc, x, cy, sign);
    if (!(node.state & TVIS_EXPANDED))
        for (int y = box.top + 2; y < box.bottom - 2; ++y) SetPixel(dc, cx, y, sign);
}

struct ItemLook {
    COLORREF text;
    COLORREF back;
    bool highlighted;
};

ItemLook LookOf(const TreeView& tv, const TreeNode& node) {
    ItemLook look{TextColor(tv), BackColor(tv), false};
    // Selection shows only with focus or TVS_SHOWSELALWAYS.
    bool selected = (node.state & TVIS_SELECTED) && (tv.focused || (tv.style & TVS_SHOWSELALWAYS));
    // A drop target or a focused selection takes the highlight colours; an unfocused selection
    // takes the button face; a hot item with TVS_TRACKSELECT changes only its text colour.
    if ((node.state & TVIS_DROPHILITED) || (selected && tv.focused) || (selected && !tv.dropHilite && tv.focused)) {
        look = ItemLook{GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT), true};
    } else if (selected) {
        look = ItemLook{GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE), true};
    } else if (&node == tv.hot && (tv.style & TVS_TRACKSELECT)) {
        look.text = GetSysColor(COLOR_HOTLIGHT);
    }
    return look;
}

void DrawItem(TreeView& tv, HDC dc, TreeNode& node, int row, const ItemLook& look) {
    RowParts parts = PartsOf(tv, node, row);
    if ((tv.style & TVS_HASLINES)) DrawLines(tv, dc, node, parts.line);
    if (ShowsButton(tv, node)) DrawButton(tv, dc, node, parts.line);
    if (tv.stateImages && StateImageIndex(node) > 0)
        ImageList_Draw(tv.stateImages, StateImageIndex(node), dc, parts.state.left,
                       parts.state.top + (tv.itemHeight - ImageSize(tv.stateImages).cy) / 2, ILD_TRANSPARENT);
    if (tv.images) {
        bool selected = (node.state & TVIS_SELECTED) != 0;
        int image = selected ? node.selectedImage : node.image;
        // A callback image is asked for on each paint, the selected image for a selected item.
        if (image == I_IMAGECALLBACK) {
            Asked asked = AskDispInfo(tv, node, selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE);
            image = selected ? asked.selectedImage : asked.image;
        }
        // The overlay bits go into the draw style as they stand; a cut item draws blended at half
        // strength.
        UINT overlay = node.state & TVIS_OVERLAYMASK;
        if (image >= 0)
            ImageList_Draw(tv.images, image, dc, parts.icon.left,
                           parts.icon.top + (tv.itemHeight - ImageSize(tv.images).cy) / 2,
                           ILD_TRANSPARENT | overlay | ((node.state & TVIS_CUT) ? ILD_BLEND50 : 0));
    }
    RECT label = parts.label;
    // Full row select without lines stretches the background to the row's right edge.
    if ((tv.style & TVS_FULLROWSELECT) && !(tv.style & TVS_HASLINES))
        label.right = std::max(label.right, parts.line.right);
    // PaintInto has filled the background already, so only a different colour or a highlight is
    // filled.
    if (look.back != BackColor(tv) || look.highlighted) {
        HBRUSH brush = CreateSolidBrush(look.back);
        FillRect(dc, &label, brush);
        DeleteObject(brush);
    }
    std::string text = TextOf(tv, node);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, look.text);
    RECT textRect = parts.label;
    // The text sits inside the padding on both sides of the label.
    InflateRect(&textRect, -kLabelPadding, 0);
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
             DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    // The focus rectangle goes around the filled area, stretched for a full-row item.
    if (&node == tv.caret && tv.focused) DrawFocusRect(dc, &label);
}

UINT CustomDrawState(const TreeView& tv, const TreeNode& node) {
    UINT state = 0;
    if (node.state & TVIS_SELECTED) state |= CDIS_SELECTED;
    if (&node == tv.caret && tv.focused) state |= CDIS_FOCUS;
    if (&node == tv.hot) state |= CDIS_HOT;
    return state;
}

// Fills the whole client area, then asks the parent through custom draw; each item send may change
// items, so the item is found again and painting stops if it is gone or its row moved.
void PaintInto(TreeView& tv, HDC dc) {
    RECT client = Client(tv);
    HBRUSH back = CreateSolidBrush(BackColor(tv));
    FillRect(dc, &client, back);
    DeleteObject(back);
    HGDIOBJ oldFont = SelectObject(dc, FontOf(tv));
    NMTVCUSTOMDRAW cd;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = client;
    HWND hwnd = tv.hwnd;
    LRESULT answer = SendCustomDraw(hwnd, cd.nmcd, CDDS_PREPAINT);
    if (tv.destroyed) return;
    if (!(answer & CDRF_SKIPDEFAULT)) {
        int rows = static_cast<int>(tv.items.Rows().size());
        // One extra row covers the partial row at the bottom: top 3 with 5 visible paints rows 3
        // to 8.
        int last = std::min(rows, tv.top + VisibleRows(tv) + 1);
        for (int row = tv.top; row < last; ++row) {
            TreeNode* node = RowNode(tv, row);
            if (!node) break;
            ItemLook look = LookOf(tv, *node);
            LRESULT itemAnswer = CDRF_DODEFAULT;
            std::uintptr_t id = node->id;
            if (answer & CDRF_NOTIFYITEMDRAW) {
                NMTVCUSTOMDRAW item;
                item.nmcd.hdc = dc;
                item.nmcd.rc = PartsOf(tv, *node, row).line;
                item.nmcd.dwItemSpec = static_cast<UINT_PTR>(node->id);
                item.nmcd.uItemState = CustomDrawState(tv, *node);
                item.nmcd.lItemlParam = node->lParam;
                item.clrText = look.text;
                item.clrTextBk = look.back;
                item.iLevel = node->level;
                itemAnswer = SendCustomDraw(hwnd, item.nmcd, CDDS_ITEMPREPAINT);
                if (tv.destroyed || !(node = tv.items.Find(id)) || tv.items.RowOf(node) != row) return;
                // Colours changed by the parent are used and filled like a highlight.
                if (item.clrText != look.text || item.clrTextBk != look.back) {
                    look.text = item.clrText;
                    look.back = item.clrTextBk;
                    look.highlighted = true;
                }
                // Without CDRF_NEWFONT the control's font is selected again in case the parent
                // changed the context.
                if (!(itemAnswer & CDRF_NEWFONT)) SelectObject(dc, FontOf(tv));
                if (!(itemAnswer & CDRF_SKIPDEFAULT)) DrawItem(tv, dc, *node, row, look);
                if (itemAnswer & CDRF_NOTIFYPOSTPAINT) {
                    SendCustomDraw(hwnd, item.nmcd, CDDS_ITEMPOSTPAINT);
                    if (tv.destroyed) return;
                }
                continue;
            }
            DrawItem(tv, dc, *node, row, look);
        }
    }
    if (answer & CDRF_NOTIFYPOSTPAINT) SendCustomDraw(hwnd, cd.nmcd, CDDS_POSTPAINT);
    // The old font goes back only while the tree still exists.
    if (!tv.destroyed) SelectObject(dc, oldFont);
}

void Paint(TreeView& tv) {
    PaintControl(tv.hwnd, nullptr, [&tv](HDC dc) { PaintInto(tv, dc); });
}

// --- Keyboard and mouse ------------------------------------------------------------------------

void ExpandAll(TreeView& tv, TreeNode& node) {
    // A stack of identifiers rather than pointers, since each expansion notifies the parent, which
    // may delete items; children are visited only under items Expand reports as open, including
    // those open already.
    std::vector<std::uintptr_t> pending{node.id};
    while (!pending.empty()) {
        TreeNode* n = tv.items.Find(pending.back());
        pending.pop_back();
        if (!n || !Expand(tv, *n, TVE_EXPAND, true)) continue;
        if (tv.destroyed) return;
        if ((n = tv.items.Find(n->id)))
            for (TreeNode* c = n->first; c; c = c->next) pending.push_back(c->id);
    }
}

void SelectRow(TreeView& tv, int row) {
    // Needs at least one row, as KeyDown checks, since the range is 0 to the last row; a row past
    // either end lands on the first or last.
    TreeNode* node = RowNode(tv, std::clamp(row, 0, static_cast<int>(tv.items.Rows().size()) - 1));
    if (node) SelectCaret(tv, node, TVC_BYKEYBOARD);
}

void KeyDown(TreeView& tv, WPARAM key) {
    NMTVKEYDOWN kd;
    kd.wVKey = static_cast<WORD>(key);
    // The parent hears of every key first; its answer does not stop the default handling.
    SendNotify(tv.hwnd, TVN_KEYDOWN, &kd.hdr);
    if (tv.destroyed || tv.items.Rows().empty()) return;
    // Without a caret the row is negative, and both Up and Down then go to row 0.
    int row = tv.items.RowOf(tv.caret);
    int page = std::max(1, VisibleRows(tv));
    TreeNode* caret = tv.caret;
    switch (key) {
        case VK_UP: SelectRow(tv, row < 0 ? 0 : row - 1); break;
        case VK_DOWN: SelectRow(tv, row + 1); break;
        // A page less one keeps the old caret in view: row 20 with a page of 10 moves to row 11.
        case VK_PRIOR: SelectRow(tv, row - page + 1); break;
        case VK_NEXT: SelectRow(tv, row + page - 1); break;
        case VK_HOME: SelectRow(tv, 0); break;
        case VK_END: SelectRow(tv, static_cast<int>(tv.items.Rows().size()) - 1); break;
        case VK_LEFT:
            if (!caret) break;
            // Left collapses an open item with real children, otherwise climbs to the parent.
            if ((caret->state & TVIS_EXPANDED) && caret->first)
                Expand(tv, *caret, TVE_COLLAPSE, true);
            else if (caret->parent)
                SelectCaret(tv, caret->parent, TVC_BYKEYBOARD);
            break;
        case VK_BACK:
            if (caret && caret->parent) SelectCaret(tv, caret->parent, TVC_BYKEYBOARD);
            break;
        case VK_RIGHT:
            if (!caret) break;
            // Right expands a closed item, which fails without children, otherwise steps to the
            // first child.
            if (!(caret->state & TVIS_EXPANDED))
                Expand(tv, *caret, TVE_EXPAND, true);
            else if (caret->first)
                SelectCaret(tv, caret->first, TVC_BYKEYBOARD);
            break;
        case VK_ADD:
            if (caret) Expand(tv, *caret, TVE_EXPAND, true);
            break;
        case VK_SUBTRACT:
            if (caret) Expand(tv, *caret, TVE_COLLAPSE, true);
            break;
        case VK_MULTIPLY:
            if (caret) ExpandAll(tv, *caret);
            break;
        case VK_RETURN: NotifySimple(tv, NM_RETURN); break;
        default: break;
    }
}

// Typing selects the next visible item whose text starts with what was typed lately.
void TypeAhead(TreeView& tv, WPARAM ch) {
    // Control characters and DEL take no part in type-ahead.
    if (ch < 0x20 || ch == 0x7F || tv.items.Rows().empty()) return;
    std::uint64_t now = GetTickCount64();
    if (now - tv.typedAt > kTypeAheadMs) tv.typed.clear();
    tv.typedAt = now;
    // Each WM_CHAR carries one UTF-16 unit, converted on its own and appended.
    std::u16string unit(1, static_cast<char16_t>(ch));
    tv.typed += ItemTextFromWide(unit.c_str());
    int count = static_cast<int>(tv.items.Rows().size());
    int start = std::max(0, tv.items.RowOf(tv.caret));
    // A single letter searches from the row after the caret so repeated presses cycle through
    // items with that initial; a longer prefix starts at the caret so it stays on a match. Rows
    // wrap around from the last to the first.
    int first = tv.typed.size() > 1 ? start : start + 1;  // a single letter moves on
    for (int i = 0; i < count; ++i) {
        TreeNode* node = RowNode(tv, (first + i) % count);
        std::string text = TextOf(tv, *node);
        if (text.size() >= tv.typed.size() && CompareItemText(text.substr(0, tv.typed.size()), tv.typed) == 0) {
            SelectCaret(tv, node, TVC_BYKEYBOARD);
            return;
        }
    }
}

void PressLeft(TreeView& tv, POINT p) {
    // An open edit commits before anything else; the parent may destroy the tree then.
    if (tv.editing) EndEdit(tv, false);
    if (tv.destroyed) return;
    SetFocus(tv.hwnd);
    UINT flags = 0;
    TreeNode* node = HitTest(tv, p, flags);
    tv.pressed = nullptr;
    if (!node) return;
    // A button toggles at once, with no selection.
    if (flags & TVHT_ONITEMBUTTON) {
        Expand(tv, *node, TVE_TOGGLE, true);
        return;
    }
    // TVHT_ONITEM covers the icon, label and state icon; with full row select any part of the row
    // counts.
    bool onRow = (tv.style & TVS_FULLROWSELECT) || (flags & TVHT_ONITEM);
    if (!onRow) return;
    // Selection waits for the release; capture keeps the release coming to the tree.
    tv.pressed = node;
    SetCapture(tv.hwnd);
}

void ReleaseLeft(TreeView& tv, POINT p) {
    TreeNode* node = std::exchange(tv.pressed, nullptr);  // before the capture goes, which forgets it
    if (GetCapture() == tv.hwnd) ReleaseCapture();
    if (!node) return;
    std::uintptr_t id = node->id;
    bool wasCaret = node == tv.caret;
    NotifySimple(tv, NM_CLICK);
    // The parent hears NM_CLICK first and may delete the item or the tree.
    if (tv.destroyed || !(node = tv.items.Find(id))) return;
    UINT flags = 0;
    // A release off the pressed item selects nothing.
    if (HitTest(tv, p, flags) != node) return;
    // A click on the caret's own label schedules an edit after the double-click time, so a double
    // click cancels it in DoubleClick.
    if (wasCaret && (tv.style & TVS_EDITLABELS) && (flags & TVHT_ONITEMLABEL)) {
        tv.editPending = node;
        SetTimer(tv.hwnd, kEditTimer, GetDoubleClickTime(), nullptr);
        return;
    }
    SelectCaret(tv, node, TVC_BYMOUSE);
}

void DoubleClick(TreeView& tv, POINT p) {
    // A double click drops any edit the first click scheduled.
    KillTimer(tv.hwnd, kEditTimer);
    tv.editPending = nullptr;
    UINT flags = 0;
    TreeNode* node = HitTest(tv, p, flags);
    // A button toggles without NM_DBLCLK.
    if (node && (flags & TVHT_ONITEMBUTTON)) {
        Expand(tv, *node, TVE_TOGGLE, true);
        return;
    }
    std::uintptr_t id = node ? node->id : 0;
    // A nonzero answer from the parent stops the default toggle.
    if (NotifySimple(tv, NM_DBLCLK)) return;
    if (tv.destroyed || !id || !(node = tv.items.Find(id))) return;
    if (flags & TVHT_ONITEM) Expand(tv, *node, TVE_TOGGLE, true);
}

void RightClick(TreeView& tv, POINT p) {
    // A nonzero answer to NM_RCLICK means the parent handled it.
    if (NotifySimple(tv, NM_RCLICK) || tv.destroyed) return;
    ClientToScreen(tv.hwnd, &p);
    // The tree's default handling passes the screen-coordinate WM_CONTEXTMENU on to its parent.
    SendMessage(tv.hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tv.hwnd), MAKELPARAM(p.x, p.y));
}

void TrackHot(TreeView& tv, POINT p) {
    // Hot tracking runs only with TVS_TRACKSELECT; only the icon, label or state icon make an item
    // hot.
    if (!(tv.style & TVS_TRACKSELECT)) return;
    UINT flags = 0;
    TreeNode* node = HitTest(tv, p, flags);
    if (!(flags & TVHT_ONITEM)) node = nullptr;
    if (node == tv.hot) return;
    tv.hot = node;
    Redraw(tv);
    // Leave tracking is asked for again whenever the hot item changes, so WM_MOUSELEAVE can clear
    // it.
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = tv.hwnd;
    TrackMouseEvent(&track);
}

// --- Messages ----------------------------------------------------------------------------------

LRESULT SetImageList(TreeView& tv, WPARAM which, HIMAGELIST list) {
    HIMAGELIST& slot = which == TVSIL_STATE ? tv.stateImages : tv.images;
    // Any other list kind fails without changing anything.
    if (which != TVSIL_STATE && which != TVSIL_NORMAL) return 0;
    HIMAGELIST previous = std::exchange(slot, list);
    // The default height follows the new list unless a height was set.
    if (!tv.customHeight) tv.itemHeight = DefaultItemHeight(tv);
    Relayout(tv);
    return reinterpret_cast<LRESULT>(previous);
}

LRESULT SetItemHeight(TreeView& tv, int height) {
    int previous = tv.itemHeight;
    // -1 returns to the default height; 0 and other negatives change nothing.
    if (height == -1) {
        tv.customHeight = false;
        tv.itemHeight = DefaultItemHeight(tv);
    } else if (height >= 1) {
        tv.customHeight = true;
        // Odd heights round up unless TVS_NONEVENHEIGHT: 17 becomes 18; the result is capped.
        if (!(tv.style & TVS_NONEVENHEIGHT)) height += height & 1;
        tv.itemHeight = std::min(height, kMaxItemHeight);
    }
    Relayout(tv);
    return previous;
}

LRESULT Messages(TreeView& tv, UINT m, WPARAM wp, LPARAM lp) {
    auto item = reinterpret_cast<HTREEITEM>(lp);
    switch (m) {
        case TVM_INSERTITEMA: return InsertItem<TVINSERTSTRUCTA>(tv, lp);
        case TVM_INSERTITEMW: return InsertItem<TVINSERTSTRUCTW>(tv, lp);
        case TVM_DELETEITEM: return DeleteItem(tv, item);
        case TVM_GETITEMA: return GetItem<TVITEMA>(tv, lp);
        case TVM_GETITEMW: return GetItem<TVITEMW>(tv, lp);
        case TVM_SETITEMA: return SetItem<TVITEMA>(tv, lp);
        case TVM_SETITEMW: return SetItem<TVITEMW>(tv, lp);
        case TVM_EXPAND: {
            TreeNode* node = NodeOf(tv, item);
            return node && ExpandByMessage(tv, *node, static_cast<UINT>(wp)) ? 1 : 0;
        }
        case TVM_SELECTITEM: return SelectItem(tv, static_cast<UINT>(wp), item);
        case TVM_GETNEXTITEM: return GetNextItem(tv, static_cast<UINT>(wp), item);
        case TVM_GETITEMRECT: return GetItemRect(tv, wp != 0, lp);
        case TVM_HITTEST: {
            auto* info = reinterpret_cast<TVHITTESTINFO*>(lp);
            if (!info) return 0;
            info->hItem = Handle(HitTest(tv, info->pt, info->flags));
            return reinterpret_cast<LRESULT>(info->hItem);
        }
        case TVM_SORTCHILDREN: return SortChildren(tv, item, wp != 0, nullptr, 0);
        case TVM_SORTCHILDRENCB: {
            const auto* sort = reinterpret_cast<const TVSORTCB*>(lp);
            if (!sort || !sort->lpfnCompare) return 0;
            return SortChildren(tv, sort->hParent, wp != 0, sort->lpfnCompare, sort->lParam);
        }
        case TVM_ENSUREVISIBLE: {
            TreeNode* node = NodeOf(tv, item);
            return node && EnsureVisible(tv, *node) ? 1 : 0;
        }
        case TVM_GETCOUNT: return tv.items.Count();
        case TVM_GETVISIBLECOUNT: return VisibleRows(tv);
        case TVM_SETIMAGELIST: return SetImageList(tv, wp, reinterpret_cast<HIMAGELIST>(lp));
        case TVM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(wp == TVSIL_STATE    ? tv.stateImages
                                             : wp == TVSIL_NORMAL ? tv.images
                                                                  : nullptr);
        case TVM_SETBKCOLOR: {
            COLORREF previous = tv.bkColor;
            tv.bkColor = static_cast<COLORREF>(lp);
            Redraw(tv);
            // Returned through a 32-bit signed value so CLR_NONE comes back as -1.
            return static_cast<LRESULT>(static_cast<std::int32_t>(previous));
        }
        case TVM_GETBKCOLOR: return static_cast<LRESULT>(static_cast<std::int32_t>(tv.bkColor));
        case TVM_SETTEXTCOLOR: {
            COLORREF previous = tv.textColor;
            tv.textColor = static_cast<COLORREF>(lp);
            Redraw(tv);
            return static_cast<LRESULT>(static_cast<std::int32_t>(previous));
        }
        case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(static_cast<std::int32_t>(tv.textColor));
        case TVM_SETINDENT:
            // Held between 5 and the cap.
            tv.indent = std::clamp(static_cast<int>(wp), kMinIndent, kMaxItemHeight);
            Relayout(tv);
            return 0;
        case TVM_GETINDENT: return tv.indent;
        // The low word is read as signed so -1 reaches SetItemHeight.
        case TVM_SETITEMHEIGHT: return SetItemHeight(tv, static_cast<short>(LOWORD(wp)));
        case TVM_GETITEMHEIGHT: return tv.itemHeight;
        case TVM_GETITEMSTATE: {
            TreeNode* node = NodeOf(tv, reinterpret_cast<HTREEITEM>(wp));
            // lp is the mask of state bits the caller wants.
            return node ? static_cast<LRESULT>(node->state & static_cast<UINT>(lp)) : 0;
        }
        case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(tv.edit);
        case TVM_EDITLABELA:
        case TVM_EDITLABELW: return reinterpret_cast<LRESULT>(BeginEdit(tv, NodeOf(tv, item)));
        case TVM_ENDEDITLABELNOW: {
            // The answer tells whether an edit was open; nonzero wp cancels it.
            bool was = tv.edit != nullptr;
            EndEdit(tv, wp != 0);
            return was ? 1 : 0;
        }
        default: return DefWindowProc(tv.hwnd, m, wp, lp);
    }
}

void SetFont(TreeView& tv, HFONT font, bool redraw) {
    tv.font = font;
    // Widths measured with the old font are stale.
    for (TreeNode* n : tv.items.Rows()) n->textWidth = -1;
    if (!tv.customHeight) tv.itemHeight = DefaultItemHeight(tv);
    Relayout(tv);
    // lp nonzero repaints at once.
    if (redraw) UpdateWindow(tv.hwnd);
}

void Focus(TreeView& tv, bool on) {
    tv.focused = on;
    Redraw(tv);
    // The parent hears of each change of focus after the tree repaints.
    NotifySimple(tv, on ? NM_SETFOCUS : NM_KILLFOCUS);
}

// Item changes come in bursts; they leave the fitting to whatever message follows.
bool ChangesItems(UINT m) {
    // Every message listed skips EnsureLayout, so inserting items one by one with reads in between
    // does not remeasure all rows each time.
    switch (m) {
        case TVM_INSERTITEMA:
        case TVM_INSERTITEMW:
        case TVM_DELETEITEM:
        case TVM_SETITEMA:
        case TVM_SETITEMW:
        case TVM_GETITEMA:
        case TVM_GETITEMW:
        case TVM_GETCOUNT:
        case WM_NCDESTROY:
        case WM_DESTROY: return true;
        default: return false;
    }
}

// What may add, remove, move, expand or select items. The tree asks its parent for texts while
// it lays out and paints, holding items and rows; the parent's answer cannot change them.
bool MovesItems(UINT m) {
    // Refused while a TVN_GETDISPINFO is out; Dispatch returns 0 for them then.
    switch (m) {
        case TVM_INSERTITEMA:
        case TVM_INSERTITEMW:
        case TVM_DELETEITEM:
        case TVM_EXPAND:
        case TVM_SELECTITEM:
        case TVM_SETITEMA:
        case TVM_SETITEMW:
        case TVM_SORTCHILDREN:
        case TVM_SORTCHILDRENCB:
        case TVM_ENSUREVISIBLE:
        case TVM_EDITLABELA:
        case TVM_EDITLABELW:
        case TVM_ENDEDITLABELNOW:
        case WM_SETFONT:
        case WM_KEYDOWN:
        case WM_CHAR:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONUP:
        case WM_TIMER: return true;
        default: return false;
    }
}

LRESULT Dispatch(TreeView& tv, UINT m, WPARAM wp, LPARAM lp) {
    // The parent's answer to TVN_GETDISPINFO cannot change items under a layout or paint that
    // holds them.
    if (tv.asking && MovesItems(m)) return 0;
    if (!ChangesItems(m)) EnsureLayout(tv);
    switch (m) {
        case WM_CREATE:
            // The first default height; the font is the default GUI font until WM_SETFONT.
            tv.itemHeight = DefaultItemHeight(tv);
            UpdateScrollBars(tv);
            return 0;
        case WM_DESTROY:
            // Destroyed while it asks: the items, still held, go with the control untold.
            if (tv.asking) return 0;
            if (tv.editing) EndEdit(tv, true);
            DeleteAll(tv);
            return 0;
        case WM_PAINT: Paint(tv); return 0;
        case WM_PRINTCLIENT: PaintInto(tv, reinterpret_cast<HDC>(wp)); return 0;
        // Nonzero means the background was handled; PaintInto fills it, so erasing would only
        // flicker.
        case WM_ERASEBKGND: return 1;
        case WM_SIZE: Relayout(tv); return 0;
        case WM_SETFONT: SetFont(tv, reinterpret_cast<HFONT>(wp), lp != 0); return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(tv.font);
        case WM_SETREDRAW:
            tv.redraw = wp != 0;
            if (tv.redraw) {
                // Turning redraw back on marks rows dirty and fits them at once.
                Relayout(tv);
                EnsureLayout(tv);
            }
            return 0;
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS: Focus(tv, true); return 0;
        case WM_KILLFOCUS: Focus(tv, false); return 0;
        case WM_ENABLE: Redraw(tv); return 0;
        case WM_LBUTTONDOWN: PressLeft(tv, PointFromLParam(lp)); return 0;
        case WM_LBUTTONUP: ReleaseLeft(tv, PointFromLParam(lp)); return 0;
        case WM_LBUTTONDBLCLK: DoubleClick(tv, PointFromLParam(lp)); return 0;
        case WM_RBUTTONDOWN: SetFocus(tv.hwnd); return 0;
        case WM_RBUTTONUP: RightClick(tv, PointFromLParam(lp)); return 0;
        case WM_CAPTURECHANGED:
            // Capture passing to another window forgets the press, so the release selects nothing.
            if (reinterpret_cast<HWND>(lp) != tv.hwnd) tv.pressed = nullptr;
            return 0;
        case WM_MOUSEMOVE: TrackHot(tv, PointFromLParam(lp)); return 0;
        case WM_MOUSELEAVE:
            if (tv.hot) {
                tv.hot = nullptr;
                Redraw(tv);
            }
            return 0;
        case WM_TIMER:
            if (wp == kEditTimer) {
                KillTimer(tv.hwnd, kEditTimer);
                // The pending item is taken and cleared before the edit begins.
                if (TreeNode* node = std::exchange(tv.editPending, nullptr)) BeginEdit(tv, node);
            }
            return 0;
        case WM_KEYDOWN: KeyDown(tv, wp); return 0;
        case WM_CHAR: TypeAhead(tv, wp); return 0;
        case WM_VSCROLL: VScroll(tv, LOWORD(wp)); return 0;
        case WM_HSCROLL: HScroll(tv, LOWORD(wp)); return 0;
        case WM_MOUSEWHEEL: Wheel(tv, wp); return 0;
        case WM_STYLECHANGED:
            // Only the window style is read; any change still relayouts.
            if (wp == static_cast<WPARAM>(GWL_STYLE)) tv.style = reinterpret_cast<const STYLESTRUCT*>(lp)->styleNew;
            Relayout(tv);
            return 0;
        default: return Messages(tv, m, wp, lp);
    }
}

LRESULT Procedure(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
    // The state is created before any other message and hooked into the window's extra bytes.
    if (m == WM_NCCREATE) {
        auto* tv = new TreeView;
        tv->hwnd = hwnd;
        tv->style = static_cast<DWORD>(reinterpret_cast<const CREATESTRUCT*>(lp)->style);
        SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(tv));
        return DefWindowProc(hwnd, m, wp, lp);
    }
    TreeView* tv = Find(hwnd);
    if (!tv) return DefWindowProc(hwnd, m, wp, lp);
    if (m == WM_NCDESTROY) {
        // Cleared first so any later message finds no state and goes to the default procedure.
        SetWindowLongPtr(hwnd, 0, 0);
        // Destroyed from inside one of its own notifications: freed when that returns.
        if (tv->busy)
            tv->destroyed = true;
        else
            delete tv;
        return DefWindowProc(hwnd, m, wp, lp);
    }
    // The hold keeps the state alive through the message even if it destroys the window.
    TreeHold hold(*tv);
    return Dispatch(*tv, m, wp, lp);
}

}  // namespace treeview

// Registers the class for the whole process; double clicks are enabled so WM_LBUTTONDBLCLK
// arrives, and the extra bytes hold the state pointer at offset 0.
void RegisterTreeViewClass() {
    WNDCLASSEX wc;
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = &treeview::Procedure;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "SysTreeView32";
    RegisterClassEx(&wc);
}

}  // namespace parch::win
