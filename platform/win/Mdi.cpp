/*
 * Implements multiple-document windows: an MDI client class that keeps child windows inside a
 * frame, plus the default frame and child procedures that route their messages to it. Each
 * client's bookkeeping is a ClientState entry in a side table under the window system's lock; Read
 * hands out a copy and Modify changes fields in place, so window calls run outside the lock on a
 * snapshot that reentrant messages may outdate. Children enter through Adopt and leave through
 * Forget, and every change of the active child goes through Activate, which updates captions,
 * focus, maximized hand-over and the window menu. While a child is maximized its icon and caption
 * buttons are owner-drawn items in the frame's menu bar, measured and drawn from DefFrameProc, and
 * the scroll bars are recomputed once per run of changes through a posted WM_MDICALCCHILDSCROLL.
 */
#include "platform/win/Mdi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/Drawing.h"
#include "platform/gdi/IconObjects.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/SystemColors.h"
#include "platform/win/DefWindowProc.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/MenuBar.h"
#include "platform/win/Messages.h"
#include "platform/win/NonClient.h"
#include "platform/win/Painting.h"
#include "platform/win/ScrollBars.h"
#include "platform/win/SystemIcons.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinState.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowSideTable.h"
#include "platform/win/WindowTree.h"

namespace parch::win {

namespace mdi {

constexpr UINT kKeyF6 = 0x75;
constexpr std::size_t kWindowMenuLimit = 9;  // children listed in the window menu

// Item-data tags marking the maximized child's menu-bar items; MeasureBarItem, DrawBarItem and
// HideBarButtons recognise those items by these values.
constexpr UINT_PTR kBarIconData = kMdiBarIconData;
constexpr UINT_PTR kBarMinimizeData = kMdiBarMinimizeData;
constexpr UINT_PTR kBarRestoreData = kMdiBarRestoreData;
constexpr UINT_PTR kBarCloseData = kMdiBarCloseData;

struct ClientState {
    // The client's parent when it was created; its menu bar receives the maximized child's items.
    HWND frame = nullptr;
    HMENU windowMenu = nullptr;
    // Child i in creation order has control ID and window-menu command firstId + i; with firstId
    // 100 the third child is 102.
    UINT firstId = 0;
    // When set, CreateChild keeps the caller's style; otherwise it imposes the standard child
    // style.
    bool allChildStyles = false;
    DWORD scrollBars = 0;  // WS_HSCROLL and WS_VSCROLL as the client was created with
    // Set while a WM_MDICALCCHILDSCROLL is queued and cleared when it is handled, so at most one
    // is pending.
    bool scrollCalcPosted = false;
    // Null when no child is active; only Activate changes it.
    HWND active = nullptr;
    std::vector<HWND> children;   // in creation order, which numbers them
    bool switching = false;       // activation under way: the children's own requests wait
    bool creating = false;        // WM_MDICREATE is making a child
    HWND buttonsFor = nullptr;    // the maximized child whose buttons are in the frame's bar
    HMENU buttonsIn = nullptr;    // the bar holding them
    HMENU systemPopup = nullptr;  // the popup behind the bar's icon item (owned)
    HMENU listedIn = nullptr;     // the window menu holding the entries made for the children
    std::vector<UINT> listedIds;  // their commands
};

// One table for every client, created on first use and keyed by the client window.
WindowSideTable<ClientState>& Clients() {
    static WindowSideTable<ClientState> table;  // guarded by the window system's lock
    return table;
}

// A copy, so the caller keeps a snapshot that later changes do not touch; empty when the window is
// not, or no longer, a client.
std::optional<ClientState> Read(HWND client) {
    Lock lock(S().mutex);
    ClientState* s = Clients().Find(client);
    if (!s) return std::nullopt;
    return *s;
}

// f runs with the lock held, and only when the client has an entry; the callers here only assign
// fields inside it and make window calls outside.
template <typename F>
void Modify(HWND client, F&& f) {
    Lock lock(S().mutex);
    if (ClientState* s = Clients().Find(client)) f(*s);
}

// A window counts as a client from its WM_CREATE, when Created adds the entry, until WM_NCDESTROY
// erases it.
bool IsClient(HWND hwnd) {
    Lock lock(S().mutex);
    return Clients().Find(hwnd) != nullptr;
}

// The client a child belongs to (null when its parent is no MDI client).
HWND ClientOf(HWND child) {
    HWND parent = GetParent(child);
    return parent && IsClient(parent) ? parent : nullptr;
}

bool Listed(const ClientState& s, HWND child) {
    return std::find(s.children.begin(), s.children.end(), child) != s.children.end();
}

// Tests the window's own WS_VISIBLE bit only, so a child counts as visible even while the client
// or frame is hidden.
bool Visible(HWND hwnd) {
    return (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

// The client's children from the top of the z-order down.
std::vector<HWND> InZOrder(HWND client, const ClientState& s) {
    std::vector<HWND> order;
    // Only listed windows are collected, so any other window placed in the client is left out.
    for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (Listed(s, h)) order.push_back(h);
    return order;
}

RECT ClientArea(HWND client) {
    RECT r{};
    GetClientRect(client, &r);
    return r;
}

// One cascade step: a caption height plus a sizing frame, the amount each cascaded window is
// offset from the one before.
int StaggerStep() {
    return GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYSIZEFRAME);
}

// Cascaded windows are three quarters of the area; they step down and right until the next
// step would leave the area, then start again at the top-left corner.
struct Cascade {
    SIZE size;
    int slots;
};

// Example: an 800 by 600 area gives 600 by 450 windows; with a 30-pixel step the room is min(200,
// 150) = 150, so 150 / 30 + 1 = 6 slots. There is at least one slot even when the step exceeds the
// room.
Cascade CascadeIn(const RECT& area) {
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    SIZE size{std::max(width * 3 / 4, 1), std::max(height * 3 / 4, 1)};
    int step = StaggerStep();
    int room = std::min(width - size.cx, height - size.cy);
    return {size, std::max(1, room / step + 1)};
}

// The index wraps at the slot count: with 6 slots, index 7 takes the offset of slot 1.
RECT CascadeSlot(const RECT& area, const Cascade& c, int index) {
    int offset = (index % c.slots) * StaggerStep();
    return {area.left + offset, area.top + offset, area.left + offset + c.size.cx, area.top + offset + c.size.cy};
}

// Moves and sizes without changing z-order or activation, so arranging does not alter which child
// is active.
void Place(HWND hwnd, const RECT& r) {
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The rectangle a maximized child takes: its frame and caption just outside the client.
RECT MaximizedIn(HWND client, HWND child) {
    RECT r = ClientArea(client);
    // Grows the client rectangle by the child's borders and caption, so the result starts above
    // and left of the client: a 4-pixel frame and 20-pixel caption turn (0,0,800,600) into
    // (-4,-24,804,604).
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtr(child, GWL_STYLE)), 0,
                       static_cast<DWORD>(GetWindowLongPtr(child, GWL_EXSTYLE)));
    return r;
}

// ---- the scroll bars ----

// Asks for the bars to be set once the change under way is done; a run of changes makes one
// calculation.
void PostScrollCalc(HWND client) {
    bool post = false;
    Modify(client, [&](ClientState& st) {
        // Nothing is posted when the client has no bars or a calculation is already queued.
        post = st.scrollBars != 0 && !st.scrollCalcPosted;
        if (post) st.scrollCalcPosted = true;
    });
    if (post) PostMessage(client, WM_MDICALCCHILDSCROLL, 0, 0);
}

// Only bars the client was created with are touched; showing with 0 hides them.
void HideScrollBars(HWND client, DWORD bars) {
    if (bars & WS_HSCROLL) ShowScrollBar(client, SB_HORZ, 0);
    if (bars & WS_VSCROLL) ShowScrollBar(client, SB_VERT, 0);
}

// IsWindow passes over handles of children already destroyed but still in the list.
bool AnyMaximized(const ClientState& s) {
    return std::any_of(s.children.begin(), s.children.end(),
                       [](HWND h) { return IsWindow(h) && Visible(h) && IsZoomed(h); });
}

// The client area together with every visible child, in client coordinates.
RECT ChildExtent(HWND client, const ClientState& s) {
    // Starting from the client area keeps the extent at least as large as what is visible, so a
    // bar never offers less than one page.
    RECT extent = ClientArea(client);
    for (HWND h : s.children) {
        if (!IsWindow(h) || !Visible(h)) continue;
        RECT r{};
        GetWindowRect(h, &r);
        // Window rectangles are in screen coordinates; mapping both corners makes them comparable
        // with the client area.
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
        UnionRect(&extent, &extent, &r);
    }
    return extent;
}

// A bar spans the children and the client area in pixels, a page being the client's length.
// The client itself always stands at position 0: scrolling moves the children, and the range
// moves with them.
void SetExtentBar(HWND client, int bar, int from, int to, int page) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = from;
    // to is exclusive while nMax is inclusive, hence to - 1. Example: children spanning -100 to
    // 900 in a 600-wide client give range -100 to 899, page 600, position 0, so the thumb can move
    // 100 left or 300 right.
    info.nMax = to - 1;
    info.nPage = static_cast<UINT>(std::max(page, 0));
    info.nPos = 0;
    SetScrollInfo(client, bar, &info, 1);
}

// Each bar is needed while children lie beyond the client area on its axis; a maximized child
// covers the client, which then needs none.
void CalcChildScroll(HWND client) {
    // The flag is cleared before reading, so a change made while the bars are being set can queue
    // a new calculation.
    Modify(client, [](ClientState& st) { st.scrollCalcPosted = false; });
    auto s = Read(client);
    if (!s || !s->scrollBars) return;
    if (AnyMaximized(*s)) {
        HideScrollBars(client, s->scrollBars);
        return;
    }
    // The area is read again for each bar: showing or hiding one changes it.
    if (s->scrollBars & WS_HSCROLL) {
        RECT extent = ChildExtent(client, *s);
        SetExtentBar(client, SB_HORZ, extent.left, extent.right, ClientArea(client).right);
    }
    if (s->scrollBars & WS_VSCROLL) {
        RECT extent = ChildExtent(client, *s);
        SetExtentBar(client, SB_VERT, extent.top, extent.bottom, ClientArea(client).bottom);
    }
}

// The highest thumb position: nMax less a page of at least 1, plus 1, never below nMin, worked in
// 64 bits. With nMin -100, nMax 899 and nPage 600 it is 300.
int LastScrollPos(const SCROLLINFO& info) {
    std::int64_t last = std::int64_t{info.nMax} - std::max<std::int64_t>(info.nPage, 1) + 1;
    return static_cast<int>(std::max<std::int64_t>(last, info.nMin));
}

// The bars' requests move every child: a line is a bar's thickness, a page half the client.
// A dragged thumb moves them only where it is let go; the end of scrolling sets the range anew.
void ScrollChildren(HWND client, UINT message, WPARAM request) {
    int bar = message == WM_HSCROLL ? SB_HORZ : SB_VERT;
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(client, bar, &info)) return;
    RECT area = ClientArea(client);
    int line = GetSystemMetrics(bar == SB_HORZ ? SM_CYHSCROLL : SM_CXVSCROLL);
    int page = std::max(1, static_cast<int>(bar == SB_HORZ ? area.right : area.bottom) / 2);
    std::int64_t pos = info.nPos;
    switch (LOWORD(request)) {
        case SB_LINEUP: pos -= line; break;
        case SB_LINEDOWN: pos += line; break;
        case SB_PAGEUP: pos -= page; break;
        case SB_PAGEDOWN: pos += page; break;
        // The position is a signed 16-bit value, so a range starting below zero keeps negative
        // positions; SB_THUMBTRACK reaches default and is ignored.
        case SB_THUMBPOSITION: pos = static_cast<short>(HIWORD(request)); break;
        case SB_TOP: pos = info.nMin; break;
        case SB_BOTTOM: pos = LastScrollPos(info); break;
        case SB_ENDSCROLL: CalcChildScroll(client); return;
        default: return;
    }
    // Clamped to the bar's range: a page down from 250 with a 300-pixel page and a last position
    // of 300 stops at 300.
    int target = static_cast<int>(std::clamp<std::int64_t>(pos, info.nMin, LastScrollPos(info)));
    if (target == info.nPos) return;
    SetScrollPos(client, bar, target, 1);
    // Children move opposite to the thumb: moving it from 0 to 40 shifts them 40 pixels left or
    // up, and SW_SCROLLCHILDREN moves the child windows themselves.
    int shift = info.nPos - target;
    ScrollWindowEx(client, bar == SB_HORZ ? shift : 0, bar == SB_VERT ? shift : 0, nullptr, nullptr, nullptr, nullptr,
                   SW_INVALIDATE | SW_ERASE | SW_SCROLLCHILDREN);
}

// ---- the window menu ----

std::string EntryText(int number, HWND child) {
    char title[256] = {};
    GetWindowText(child, title, sizeof title);
    return "&" + std::to_string(number) + " " + title;
}

// Removes only what RefreshWindowMenu added: its entries by command, then the menu's last item if
// it is a separator, the one placed before the first entry.
void Unlist(HWND client) {
    auto s = Read(client);
    if (!s || !s->listedIn || !IsMenu(s->listedIn)) return;
    for (UINT id : s->listedIds) DeleteMenu(s->listedIn, id, MF_BYCOMMAND);
    int last = GetMenuItemCount(s->listedIn) - 1;
    if (last >= 0 && (GetMenuState(s->listedIn, static_cast<UINT>(last), MF_BYPOSITION) & MF_SEPARATOR))
        DeleteMenu(s->listedIn, static_cast<UINT>(last), MF_BYPOSITION);
    Modify(client, [](ClientState& st) {
        st.listedIn = nullptr;
        st.listedIds.clear();
    });
}

// Rebuilds the list each time. Numbers and commands come from a child's place in creation order,
// hidden children included, so with the second of three hidden the entries read &1 and &3 with
// commands firstId and firstId + 2, which DefFrameProc maps back to the same children. The limit
// counts entries made, not children scanned.
void RefreshWindowMenu(HWND client) {
    Unlist(client);
    auto s = Read(client);
    if (!s || !s->windowMenu || !IsMenu(s->windowMenu)) return;
    std::vector<UINT> ids;
    for (std::size_t i = 0; i < s->children.size() && ids.size() < kWindowMenuLimit; ++i) {
        HWND child = s->children[i];
        if (!IsWindow(child) || !Visible(child)) continue;
        // The separator goes in only with the first entry, so a client with no visible child
        // leaves the menu unchanged and listedIn null.
        if (ids.empty()) AppendMenu(s->windowMenu, MF_SEPARATOR, 0, nullptr);
        UINT flags = MF_STRING | (child == s->active ? MF_CHECKED : MF_UNCHECKED);
        auto id = static_cast<UINT>(s->firstId + i);
        AppendMenu(s->windowMenu, flags, id, EntryText(static_cast<int>(i) + 1, child).c_str());
        ids.push_back(id);
    }
    Modify(client, [&](ClientState& st) {
        st.listedIn = ids.empty() ? nullptr : st.windowMenu;
        st.listedIds = std::move(ids);
    });
}

// ---- the maximized child's items in the frame's menu bar ----

HMENU SystemPopupFor(HWND child) {
    DWORD style = static_cast<DWORD>(GetWindowLongPtr(child, GWL_STYLE));
    HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenu(popup, MF_STRING | MF_GRAYED, SC_MOVE, "&Move");
    AppendMenu(popup, MF_STRING | MF_GRAYED, SC_SIZE, "&Size");
    AppendMenu(popup, MF_STRING | ((style & WS_MINIMIZEBOX) ? 0 : MF_GRAYED), SC_MINIMIZE, "Mi&nimize");
    AppendMenu(popup, MF_STRING | MF_GRAYED, SC_MAXIMIZE, "Ma&ximize");
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenu(popup, MF_STRING, SC_CLOSE, "&Close\tCtrl+F4");
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenu(popup, MF_STRING, SC_NEXTWINDOW, "Nex&t\tCtrl+F6");
    return popup;
}

// Appends an owner-drawn, right-justified item at the end of the bar, by position, whose item data
// identifies it later; ShowBarButtons calls it for minimize, restore and close in that order, so
// they line up left to right.
void InsertBarButton(HMENU bar, UINT id, UINT_PTR data) {
    MENUITEMINFO info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA;
    info.fType = MFT_OWNERDRAW | MFT_RIGHTJUSTIFY;
    info.wID = id;
    info.dwItemData = data;
    InsertMenuItem(bar, static_cast<UINT>(GetMenuItemCount(bar)), 1, &info);
}

// Both owner-draw and the tag must match, so a plain item carrying the same item data is left
// alone.
bool IsBarItem(HMENU bar, UINT position, UINT_PTR data) {
    MENUITEMINFO info;
    info.fMask = MIIM_DATA | MIIM_FTYPE;
    return GetMenuItemInfo(bar, position, 1, &info) && (info.fType & MFT_OWNERDRAW) && info.dwItemData == data;
}

// RemoveMenu, unlike DeleteMenu, leaves the icon item's popup alive; it is destroyed separately
// through systemPopup. The state is cleared even when the bar is no longer a menu.
void HideBarButtons(HWND client) {
    auto s = Read(client);
    if (!s || !s->buttonsFor) return;
    HMENU bar = s->buttonsIn;
    if (bar && IsMenu(bar)) {
        // Walks positions from the end because each removal shifts later items down.
        for (int i = GetMenuItemCount(bar) - 1; i >= 0; --i) {
            auto position = static_cast<UINT>(i);
            if (IsBarItem(bar, position, kBarMinimizeData) || IsBarItem(bar, position, kBarRestoreData) ||
                IsBarItem(bar, position, kBarCloseData) || IsBarItem(bar, position, kBarIconData))
                RemoveMenu(bar, position, MF_BYPOSITION);
        }
    }
    if (s->systemPopup) DestroyMenu(s->systemPopup);
    Modify(client, [](ClientState& st) {
        st.buttonsFor = nullptr;
        st.buttonsIn = nullptr;
        st.systemPopup = nullptr;
    });
    if (s->frame) DrawMenuBar(s->frame);
}

// Does nothing when the buttons already belong to this child in the frame's current bar; otherwise
// the old set goes first, possibly from a bar the frame no longer shows, then the icon goes in at
// position 0 and the buttons at the right end. A frame without a menu gets none, and the state
// stays cleared.
void ShowBarButtons(HWND client, HWND child) {
    auto s = Read(client);
    if (!s) return;
    HMENU bar = s->frame ? GetMenu(s->frame) : nullptr;
    if (s->buttonsFor == child && s->buttonsIn == bar) return;
    HideBarButtons(client);
    if (!bar) return;
    HMENU popup = SystemPopupFor(child);
    MENUITEMINFO icon;
    icon.fMask = MIIM_FTYPE | MIIM_SUBMENU | MIIM_DATA | MIIM_ID;
    icon.fType = MFT_OWNERDRAW;
    icon.hSubMenu = popup;
    icon.dwItemData = kBarIconData;
    InsertMenuItem(bar, 0, 1, &icon);
    DWORD style = static_cast<DWORD>(GetWindowLongPtr(child, GWL_STYLE));
    if (style & WS_MINIMIZEBOX) InsertBarButton(bar, SC_MINIMIZE, kBarMinimizeData);
    InsertBarButton(bar, SC_RESTORE, kBarRestoreData);
    InsertBarButton(bar, SC_CLOSE, kBarCloseData);
    Modify(client, [&](ClientState& st) {
        st.buttonsFor = child;
        st.buttonsIn = bar;
        st.systemPopup = popup;
    });
    DrawMenuBar(s->frame);
}

// Tries the window's small icon, the class small icon, the window's large icon, then the system
// application icon.
HICON SmallIconOf(HWND child) {
    auto icon = reinterpret_cast<HICON>(SendMessage(child, WM_GETICON, ICON_SMALL, 0));
    if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtr(child, GCLP_HICONSM));
    if (!icon) icon = reinterpret_cast<HICON>(SendMessage(child, WM_GETICON, ICON_BIG, 0));
    if (!icon) icon = LoadIcon(nullptr, IDI_APPLICATION);
    return icon;
}

// Returns false for any item not tagged as a bar item so DefFrameProc passes it on. The icon item
// is a small icon wide plus 6 pixels; the buttons are squares one menu row high, e.g. 20 by 20
// when SM_CYMENU is 20.
bool MeasureBarItem(MEASUREITEMSTRUCT* m) {
    if (!m || m->CtlType != ODT_MENU) return false;
    int height = GetSystemMetrics(SM_CYMENU);
    if (m->itemData == kBarIconData) {
        m->itemWidth = static_cast<UINT>(GetSystemMetrics(SM_CXSMICON) + 6);
    } else if (m->itemData == kBarMinimizeData || m->itemData == kBarRestoreData || m->itemData == kBarCloseData) {
        m->itemWidth = static_cast<UINT>(height);
    } else {
        return false;
    }
    m->itemHeight = static_cast<UINT>(height);
    return true;
}

// The icon item shows the maximized child's small icon centred in its cell, or only the background
// when no child holds the buttons; the buttons show caption glyphs, pushed while the item is
// selected.
bool DrawBarItem(HWND client, const DRAWITEMSTRUCT* d) {
    if (!d || d->CtlType != ODT_MENU) return false;
    RECT r = d->rcItem;
    FillWithSysColor(d->hDC, r, COLOR_MENU);
    if (d->itemData == kBarIconData) {
        auto s = Read(client);
        if (!s || !s->buttonsFor) return true;
        int cx = GetSystemMetrics(SM_CXSMICON);
        int cy = GetSystemMetrics(SM_CYSMICON);
        DrawIconEx(d->hDC, r.left + (r.right - r.left - cx) / 2, r.top + (r.bottom - r.top - cy) / 2,
                   SmallIconOf(s->buttonsFor), cx, cy, 0, nullptr, DI_NORMAL);
        return true;
    }
    UINT kind;
    if (d->itemData == kBarMinimizeData)
        kind = DFCS_CAPTIONMIN;
    else if (d->itemData == kBarRestoreData)
        kind = DFCS_CAPTIONRESTORE;
    else if (d->itemData == kBarCloseData)
        kind = DFCS_CAPTIONCLOSE;
    else
        return false;
    // The glyphs are a little smaller than the row, as caption buttons are.
    InflateRect(&r, -2, -2);
    if (d->itemData == kBarRestoreData) OffsetRect(&r, -1, 0);
    DrawFrameControl(d->hDC, &r, DFC_CAPTION, kind | ((d->itemState & ODS_SELECTED) ? DFCS_PUSHED : 0));
    return true;
}

// ---- activation ----

void ShowActive(HWND child, bool active, HWND frame) {
    if (!child || !IsWindow(child)) return;
    bool frameActive = frame && GetActiveWindow() == GetAncestor(frame, GA_ROOT);
    SendMessage(child, WM_NCACTIVATE, active && frameActive ? 1 : 0, 0);
}

// Makes child the active one (null: none). The child losing activation hears WM_NCACTIVATE and
// WM_MDIACTIVATE first; a maximized one hands its state to the new one unless it is going away.
void Activate(HWND client, HWND child, bool previousGoing = false) {
    auto s = Read(client);
    // A call made during a switch, such as from a child's WM_MDIACTIVATE or WM_SETFOCUS handler,
    // returns without effect, as does one naming the child already active.
    if (!s || s->active == child || s->switching) return;
    if (child && (!Listed(*s, child) || !IsWindow(child))) return;
    HWND previous = s->active && IsWindow(s->active) ? s->active : nullptr;
    // active is set before any message goes out, so WM_MDIGETACTIVE asked from the handlers
    // already answers the new child.
    Modify(client, [&](ClientState& st) {
        st.switching = true;
        st.active = child;
    });
    // Read before the previous child is restored or hidden.
    bool handOnMaximized = previous && IsZoomed(previous);
    if (previous) {
        ShowActive(previous, false, s->frame);
        // Both children receive the same pair: WParam the child losing activation, LParam the one
        // gaining it.
        SendMessage(previous, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(previous), reinterpret_cast<LPARAM>(child));
    }
    if (handOnMaximized && child) {
        // A previous child that is going away is not restored first; the new one is maximized
        // either way, keeping the client maximized.
        if (!previousGoing) ShowWindow(previous, SW_RESTORE);
        ShowWindow(child, SW_MAXIMIZE);
    }
    if (child) {
        SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ShowActive(child, true, s->frame);
        HWND focus = GetFocus();
        bool frameActive = s->frame && GetActiveWindow() == GetAncestor(s->frame, GA_ROOT);
        // Focus moves only while the frame is active and focus is not already inside the child;
        // the WM_SETFOCUS this causes reaches Activate again and stops at the switching check.
        if (frameActive && focus != child && !IsChild(child, focus)) SetFocus(child);
        SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(previous), reinterpret_cast<LPARAM>(child));
    }
    Modify(client, [](ClientState& st) { st.switching = false; });
    RefreshWindowMenu(client);
}

// The child that follows from in the z-order (the one behind, or with previous the bottom
// one), among the visible and enabled ones; null when there is none other.
HWND Following(HWND client, HWND from, bool previous) {
    auto s = Read(client);
    if (!s) return nullptr;
    std::vector<HWND> order;
    // from is kept even when hidden or disabled so its place can be found. With A, B, C from the
    // top, from A gives B, from C wraps to A, and previous from A gives C.
    for (HWND h : InZOrder(client, *s))
        if (h == from || (Visible(h) && IsWindowEnabled(h))) order.push_back(h);
    auto at = std::find(order.begin(), order.end(), from);
    if (order.size() < 2 || at == order.end()) return nullptr;
    if (previous) return order.back() == from ? order[order.size() - 2] : order.back();
    return at + 1 == order.end() ? order.front() : *(at + 1);
}

void Next(HWND client, HWND from, bool previous) {
    auto s = Read(client);
    if (!s) return;
    // Example with A, B, C from the top and A active: B is activated and comes to the top, then A
    // goes to the bottom, leaving B, C, A, so the next call reaches C.
    if (!from) from = s->active;
    HWND target = from ? Following(client, from, previous) : nullptr;
    if (!target) return;
    Activate(client, target);
    // Going forward sends the one left to the back, so that repeating visits every child.
    if (!previous) SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---- children coming and going ----

void Renumber(HWND client) {
    auto s = Read(client);
    if (!s) return;
    for (std::size_t i = 0; i < s->children.size(); ++i)
        SetWindowLongPtr(s->children[i], GWLP_ID, static_cast<LONG_PTR>(s->firstId + i));
}

// A handle already listed, or one that no longer exists, is ignored, so the WM_MDICREATE and
// WM_PARENTNOTIFY paths cannot add a child twice. A new child opens maximized when the active one
// is, unless it was made minimized; Activate then restores the previous one. The window menu is
// refreshed even when the child is not shown.
void Adopt(HWND client, HWND child, bool show) {
    auto s = Read(client);
    if (!s || Listed(*s, child) || !IsWindow(child)) return;
    bool maximizedActive = s->active && IsZoomed(s->active);
    Modify(client, [&](ClientState& st) { st.children.push_back(child); });
    Renumber(client);
    DWORD style = static_cast<DWORD>(GetWindowLongPtr(child, GWL_STYLE));
    if (show) {
        if (maximizedActive && !(style & WS_MINIMIZE))
            ShowWindow(child, SW_SHOWMAXIMIZED);
        else
            ShowWindow(child, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
        Activate(client, child);
    }
    RefreshWindowMenu(client);
}

// Reached from DestroyChild, the child's WM_DESTROY and the client's WM_PARENTNOTIFY; the Listed
// test turns the later calls into no-ops. Activation passes on while the child is still listed so
// Following can find its neighbour, with previousGoing set so a dying maximized child is not
// restored.
void Forget(HWND client, HWND child) {
    auto s = Read(client);
    if (!s || !Listed(*s, child)) return;
    if (s->active == child) {
        HWND next = Following(client, child, false);
        if (next)
            Activate(client, next, true);
        else
            Activate(client, nullptr, true);
    }
    // The state is read again because Activate may already have moved the bar buttons.
    if (auto now = Read(client); now && now->buttonsFor == child) HideBarButtons(client);
    Modify(client, [&](ClientState& st) { std::erase(st.children, child); });
    Renumber(client);
    RefreshWindowMenu(client);
    PostScrollCalc(client);
}

// Without MDIS_ALLCHILDSTYLES the child gets the standard caption, frame and box styles and keeps
// only the caller's minimize, maximize and scroll bits. CW_USEDEFAULT takes the cascade slot
// matching the listed count, e.g. the fourth child with 6 slots sits 3 steps in.
HWND CreateChild(HWND client, const MDICREATESTRUCT* cs) {
    auto s = Read(client);
    if (!s || !cs || !cs->szClass) return nullptr;
    constexpr DWORD kChildStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU |
                                  WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    DWORD style = s->allChildStyles ? (cs->style | WS_CHILD)
                                    : kChildStyle | (cs->style & (WS_MINIMIZE | WS_MAXIMIZE | WS_HSCROLL | WS_VSCROLL));
    style &= ~WS_VISIBLE;  // shown once it is one of the client's children
    RECT area = ClientArea(client);
    Cascade c = CascadeIn(area);
    RECT slot = CascadeSlot(area, c, static_cast<int>(s->children.size()));
    int x = cs->x == CW_USEDEFAULT ? slot.left : cs->x;
    int y = cs->y == CW_USEDEFAULT ? slot.top : cs->y;
    int cx = cs->cx == CW_USEDEFAULT ? c.size.cx : cs->cx;
    int cy = cs->cy == CW_USEDEFAULT ? c.size.cy : cs->cy;
    MDICREATESTRUCT params = *cs;
    // creating makes WM_PARENTNOTIFY pass over this child, which is adopted here after
    // CreateWindowEx returns.
    Modify(client, [](ClientState& st) { st.creating = true; });
    // The ID is firstId plus the listed count, the value Renumber gives it as the last child; the
    // create parameters point at params, a local copy.
    HWND child = CreateWindowEx(WS_EX_MDICHILD, cs->szClass, cs->szTitle, style, x, y, cx, cy, client,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(s->firstId + s->children.size())),
                                cs->hOwner, &params);
    Modify(client, [](ClientState& st) { st.creating = false; });
    if (!child) return nullptr;
    // Shown unless MDIS_ALLCHILDSTYLES is set and the caller left WS_VISIBLE out.
    Adopt(client, child, !s->allChildStyles || (cs->style & WS_VISIBLE));
    return child;
}

// Forget runs first so activation moves on while the child still exists; the destroy messages that
// follow find it gone from the list.
void DestroyChild(HWND client, HWND child) {
    if (!child) return;
    Forget(client, child);
    DestroyWindow(child);
}

// ---- arranging ----

std::vector<HWND> Arrangeable(HWND client, bool minimized, bool skipDisabled) {
    std::vector<HWND> result;
    auto s = Read(client);
    if (!s) return result;
    for (HWND h : InZOrder(client, *s)) {
        if (!Visible(h) || (skipDisabled && !IsWindowEnabled(h))) continue;
        if ((IsIconic(h) != 0) == minimized) result.push_back(h);
    }
    return result;
}

// Minimized children in rows along the bottom; answers the height the rows take.
int ArrangeIcons(HWND client) {
    auto s = Read(client);
    if (!s) return 0;
    std::vector<HWND> icons;
    // Icons follow creation order, not z-order.
    for (HWND h : s->children)
        if (IsWindow(h) && Visible(h) && IsIconic(h)) icons.push_back(h);
    if (icons.empty()) return 0;
    RECT area = ClientArea(client);
    int cx = GetSystemMetrics(SM_CXMINIMIZED);
    int cy = GetSystemMetrics(SM_CYMINIMIZED);
    // Example: a 500-pixel-wide client with SM_CXMINIMIZED 160 holds 3 per row; 7 icons take 3
    // rows, the first along the bottom edge, and the function answers 3 * SM_CYMINIMIZED.
    int perRow = std::max(1, static_cast<int>(area.right - area.left) / cx);
    for (std::size_t i = 0; i < icons.size(); ++i) {
        int column = static_cast<int>(i) % perRow;
        int row = static_cast<int>(i) / perRow;
        int x = area.left + column * cx;
        int y = area.bottom - (row + 1) * cy;
        SetWindowPos(icons[i], nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    int rows = (static_cast<int>(icons.size()) + perRow - 1) / perRow;
    return rows * cy;
}

// Cascading and tiling start here, so a maximized active child is back at its normal size before
// the others are placed; other children are not checked.
void RestoreMaximized(HWND client) {
    auto s = Read(client);
    if (s && s->active && IsZoomed(s->active)) ShowWindow(s->active, SW_RESTORE);
}

// Lays out the icons first and takes their rows off the bottom; the area keeps at least 1 pixel of
// height even when icons fill the client.
RECT AreaAboveIcons(HWND client) {
    RECT area = ClientArea(client);
    area.bottom -= ArrangeIcons(client);
    if (area.bottom <= area.top) area.bottom = area.top + 1;
    return area;
}

// Arranged children fill the whole client: the bars go first, and come back only for what
// still lies beyond it.
RECT ArrangedArea(HWND client) {
    if (auto s = Read(client)) HideScrollBars(client, s->scrollBars);
    PostScrollCalc(client);
    return AreaAboveIcons(client);
}

// Returns 0 when no window qualifies, 1 otherwise. With three windows and six slots the bottom one
// sits at offset 0 and the top one two steps in.
BOOL CascadeChildren(HWND client, WPARAM how) {
    RestoreMaximized(client);
    std::vector<HWND> windows = Arrangeable(client, false, (how & MDITILE_SKIPDISABLED) != 0);
    if (windows.empty()) return 0;
    RECT area = ArrangedArea(client);
    Cascade c = CascadeIn(area);
    // The bottom window takes the first slot, the top (active) one the last.
    int index = 0;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) Place(*it, CascadeSlot(area, c, index++));
    return 1;
}

// Tiling side by side (MDITILE_VERTICAL) makes columns of about the square root of the count
// rows; horizontally the same with rows and columns swapped. Lines that cannot be filled
// evenly get one window more, from the last line backwards.
BOOL TileChildren(HWND client, WPARAM how) {
    RestoreMaximized(client);
    std::vector<HWND> windows = Arrangeable(client, false, (how & MDITILE_SKIPDISABLED) != 0);
    if (windows.empty()) return 0;
    RECT area = ArrangedArea(client);
    int n = static_cast<int>(windows.size());
    int across = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(n))));
    int lines = (n + across - 1) / across;
    int base = n / lines;
    int extra = n % lines;  // the last `extra` lines hold base + 1
    bool horizontal = (how & MDITILE_HORIZONTAL) != 0;
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    int k = 0;
    for (int line = 0; line < lines; ++line) {
        int count = base + (line >= lines - extra ? 1 : 0);
        for (int j = 0; j < count; ++j, ++k) {
            RECT r;
            if (horizontal) {
                // Edges come from multiplying before dividing, so neighbours meet without gaps:
                // 1000 pixels over 3 lines gives 0, 333, 666, 1000.
                r = {area.left + width * j / count, area.top + height * line / lines,
                     area.left + width * (j + 1) / count, area.top + height * (line + 1) / lines};
            } else {
                r = {area.left + width * line / lines, area.top + height * j / count,
                     area.left + width * (line + 1) / lines, area.top + height * (j + 1) / count};
            }
            Place(windows[static_cast<std::size_t>(k)], r);
        }
    }
    return 1;
}

// ---- the client window ----

LRESULT SetMenus(HWND client, HMENU frameMenu, HMENU windowMenu) {
    auto s = Read(client);
    if (!s) return 0;
    HMENU old = s->frame ? GetMenu(s->frame) : nullptr;
    HWND maximized = s->buttonsFor;
    if (frameMenu && frameMenu != old) {
        HideBarButtons(client);
        SetMenu(s->frame, frameMenu);
    }
    if (windowMenu) {
        Unlist(client);
        Modify(client, [&](ClientState& st) { st.windowMenu = windowMenu; });
    }
    RefreshWindowMenu(client);
    if (maximized && IsWindow(maximized)) ShowBarButtons(client, maximized);
    return reinterpret_cast<LRESULT>(old);
}

// Takes the window menu and first ID from the CLIENTCREATESTRUCT in the create parameters; without
// them both stay zero.
void Created(HWND client, const CREATESTRUCT* cs) {
    ClientState state;
    state.frame = GetParent(client);
    if (cs && cs->lpCreateParams) {
        const auto* ccs = static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams);
        state.windowMenu = ccs->hWindowMenu;
        state.firstId = ccs->idFirstChild;
    }
    state.allChildStyles = cs && (cs->style & MDIS_ALLCHILDSTYLES);
    state.scrollBars = cs ? cs->style & (WS_HSCROLL | WS_VSCROLL) : 0;
    {
        // The lock covers only the insertion; CalcChildScroll takes it again through Read and
        // Modify.
        Lock lock(S().mutex);
        Clients().Get(client) = state;
    }
    // Without children the bars the style asked for are not needed yet.
    CalcChildScroll(client);
}

// Removes the bar buttons while the entry still exists, as HideBarButtons works from it, then
// drops the entry so the window stops counting as a client.
void ClientGone(HWND client) {
    if (!Read(client)) return;
    HideBarButtons(client);
    Lock lock(S().mutex);
    Clients().Erase(client);
}

// A maximized active child is refitted to cover the new client area, icons move to the new bottom
// edge, and the bars are recalculated later.
void ClientSized(HWND client) {
    auto s = Read(client);
    if (!s) return;
    if (s->active && IsZoomed(s->active)) Place(s->active, MaximizedIn(client, s->active));
    ArrangeIcons(client);
    PostScrollCalc(client);
}

// WParam is read as a child handle for the messages that carry one. WM_NCDESTROY and WM_SIZE go on
// to DefWindowProc after their handling; the MDI messages are answered here.
LRESULT ClientProc(HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
    auto child = reinterpret_cast<HWND>(wParam);
    switch (message) {
        case WM_CREATE: Created(client, reinterpret_cast<const CREATESTRUCT*>(lParam)); return 0;
        case WM_NCDESTROY: ClientGone(client); break;
        case WM_MDICREATE:
            return reinterpret_cast<LRESULT>(CreateChild(client, reinterpret_cast<const MDICREATESTRUCT*>(lParam)));
        case WM_MDIDESTROY: DestroyChild(client, child); return 0;
        case WM_MDIACTIVATE: Activate(client, child); return 0;
        case WM_MDIGETACTIVE: {
            auto s = Read(client);
            HWND active = s ? s->active : nullptr;
            // LParam, when given, receives whether the active child is maximized.
            if (lParam) *reinterpret_cast<BOOL*>(lParam) = active && IsZoomed(active);
            return reinterpret_cast<LRESULT>(active);
        }
        // A non-zero LParam steps to the previous child instead of the next.
        case WM_MDINEXT: Next(client, child, lParam != 0); return 0;
        case WM_MDIMAXIMIZE:
            // Requests about windows of another client are ignored.
            if (child && ClientOf(child) == client) {
                ShowWindow(child, SW_MAXIMIZE);
                Activate(client, child);
            }
            return 0;
        case WM_MDIRESTORE:
            if (child && ClientOf(child) == client) ShowWindow(child, SW_RESTORE);
            return 0;
        case WM_MDITILE: return TileChildren(client, wParam);
        case WM_MDICASCADE: return CascadeChildren(client, wParam);
        case WM_MDIICONARRANGE: ArrangeIcons(client); return 0;
        case WM_MDISETMENU: return SetMenus(client, reinterpret_cast<HMENU>(wParam), reinterpret_cast<HMENU>(lParam));
        case WM_MDIREFRESHMENU: {
            auto s = Read(client);
            return SetMenus(client, nullptr, s ? s->windowMenu : nullptr);
        }
        case WM_SETFOCUS: {
            auto s = Read(client);
            // Focus given to the client passes straight to the active child.
            if (s && s->active && IsWindow(s->active)) SetFocus(s->active);
            return 0;
        }
        case WM_SIZE: ClientSized(client); break;
        case WM_MDICALCCHILDSCROLL: CalcChildScroll(client); return 0;
        case WM_HSCROLL:
        case WM_VSCROLL: ScrollChildren(client, message, wParam); return 0;
        case WM_PARENTNOTIFY: {
            auto from = reinterpret_cast<HWND>(lParam);
            bool direct = from && GetParent(from) == client && (GetWindowLongPtr(from, GWL_EXSTYLE) & WS_EX_MDICHILD);
            // A child made by WM_MDICREATE is taken in once its creation is complete.
            if (direct && LOWORD(wParam) == WM_CREATE && !Read(client)->creating) {
                bool visible = (GetWindowLongPtr(from, GWL_STYLE) & WS_VISIBLE) != 0;
                Adopt(client, from, visible || !Read(client)->allChildStyles);
            }
            if (direct && LOWORD(wParam) == WM_DESTROY) Forget(client, from);
            return 0;
        }
        default: break;
    }
    return DefWindowProc(client, message, wParam, lParam);
}

// ---- the children's part ----

void ChildSized(HWND client, HWND child, WPARAM how) {
    if (how == SIZE_MAXIMIZED) {
        ShowBarButtons(client, child);
        return;
    }
    auto s = Read(client);
    if (s && s->buttonsFor == child) HideBarButtons(client);
    if (how == SIZE_MINIMIZED) ArrangeIcons(client);
}

// Runs after DefWindowProc has filled the defaults: the maximized position and size become the
// rectangle covering the client with the frame outside, and the tracking maximum is raised where
// needed so that size is allowed.
void ChildMinMaxInfo(HWND client, HWND child, MINMAXINFO* info) {
    if (!info) return;
    RECT r = MaximizedIn(client, child);
    info->ptMaxPosition = {r.left, r.top};
    info->ptMaxSize = {r.right - r.left, r.bottom - r.top};
    info->ptMaxTrackSize.x = std::max(info->ptMaxTrackSize.x, info->ptMaxSize.x);
    info->ptMaxTrackSize.y = std::max(info->ptMaxTrackSize.y, info->ptMaxSize.y);
}

// WM_SETCURSOR's high word of LParam carries the mouse message behind it, so a button press
// anywhere on the child, client or non-client area, activates it.
bool IsButtonDown(UINT mouseMessage) {
    return mouseMessage == WM_LBUTTONDOWN || mouseMessage == WM_RBUTTONDOWN || mouseMessage == WM_MBUTTONDOWN ||
           mouseMessage == WM_NCLBUTTONDOWN || mouseMessage == WM_NCRBUTTONDOWN;
}

// A child moved, sized, shown or hidden: the client's bars are set anew.
void ChildPlaced(HWND client, const WINDOWPOS* pos) {
    if (!pos) return;
    // Only both flags together mean nothing moved: SWP_NOSIZE alone still counts as placed.
    bool placed = (pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE);
    if (placed || (pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))) PostScrollCalc(client);
}

// A child shown later than made becomes the active one; a hidden one passes activation on.
void ShownOrHidden(HWND client, HWND child, const WINDOWPOS* pos) {
    if (!pos) return;
    if (pos->flags & SWP_SHOWWINDOW) {
        auto s = Read(client);
        if (s && s->active != child)
            Activate(client, child);
        else
            RefreshWindowMenu(client);
    } else if (pos->flags & SWP_HIDEWINDOW) {
        auto s = Read(client);
        // With previousGoing set, a hidden maximized child is not restored while its successor is
        // maximized.
        if (s && s->active == child) Activate(client, Following(client, child, false), true);
        RefreshWindowMenu(client);
    }
}

// The low four bits of the command are masked off, as system commands use them internally.
// Maximize, restore and window stepping go through the client so its bookkeeping runs; every other
// command takes the default path.
LRESULT ChildSysCommand(HWND client, HWND child, WPARAM command, LPARAM lParam) {
    switch (command & 0xFFF0) {
        case SC_MAXIMIZE: SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0); return 0;
        case SC_RESTORE: SendMessage(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child), 0); return 0;
        case SC_NEXTWINDOW: SendMessage(client, WM_MDINEXT, reinterpret_cast<WPARAM>(child), 0); return 0;
        case SC_PREVWINDOW: SendMessage(client, WM_MDINEXT, reinterpret_cast<WPARAM>(child), 1); return 0;
        default: return DefWindowProc(child, WM_SYSCOMMAND, command, lParam);
    }
}

}  // namespace mdi

// The background brush is a system colour index plus one, the Win32 form for a colour brush, here
// the application workspace colour.
void RegisterMdiClientClass() {
    WNDCLASSEX wc;
    wc.lpfnWndProc = &mdi::ClientProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_APPWORKSPACE + 1));
    wc.lpszClassName = kMdiClientClass;
    RegisterClassEx(&wc);
}

}  // namespace parch::win

namespace parch {

using namespace win;

// Fails with ERROR_INVALID_WINDOW_HANDLE unless client is an MDI client; otherwise packs the
// arguments into an MDICREATESTRUCT on the stack, which stays valid because SendMessage returns
// only after WM_MDICREATE is handled.
HWND CreateMDIWindow(const char* className, const char* title, DWORD style, int x, int y, int width, int height,
                     HWND client, HINSTANCE instance, LPARAM lParam) {
    if (!mdi::IsClient(client)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    MDICREATESTRUCT cs{className, title, instance, x, y, width, height, style, lParam};
    return reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&cs)));
}

// Without a known client every message goes straight to DefWindowProc.
LRESULT DefFrameProc(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
    auto s = client ? mdi::Read(client) : std::nullopt;
    if (!s) return DefWindowProc(frame, message, wParam, lParam);
    switch (message) {
        case WM_COMMAND: {
            UINT id = LOWORD(wParam);
            // Commands from firstId up to firstId + count are window-menu entries: with firstId
            // 100 and four children, 102 restores children[2] if minimized and activates it.
            if (id >= s->firstId && id < s->firstId + s->children.size()) {
                HWND child = s->children[id - s->firstId];
                if (IsIconic(child)) SendMessage(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child), 0);
                SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
                return 0;
            }
            // Other commands go to the active child, or to DefWindowProc when none is active.
            if (!s->active || !IsWindow(s->active)) break;
            // The system commands of the bar's child items go to the maximized child.
            if (id >= 0xF000) return SendMessage(s->active, WM_SYSCOMMAND, wParam, lParam);
            return SendMessage(s->active, WM_COMMAND, wParam, lParam);
        }
        case WM_SIZE: {
            RECT r{};
            GetClientRect(frame, &r);
            // The client always fills the frame's whole client area.
            MoveWindow(client, 0, 0, r.right, r.bottom, 1);
            return 0;
        }
        case WM_SETFOCUS: SetFocus(client); return 0;
        case WM_NCACTIVATE:
            // The active child's caption follows the frame's.
            if (s->active && IsWindow(s->active)) SendMessage(s->active, WM_NCACTIVATE, wParam, 0);
            break;
        case WM_MEASUREITEM:
            if (mdi::MeasureBarItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return 1;
            break;
        case WM_DRAWITEM:
            if (mdi::DrawBarItem(client, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return 1;
            break;
        default: break;
    }
    return DefWindowProc(frame, message, wParam, lParam);
}

// A window whose parent is no MDI client gets plain default handling. Several cases call
// DefWindowProc first so the MDI adjustments see, or overwrite, what it did.
LRESULT DefMDIChildProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND client = mdi::ClientOf(child);
    if (!client) return DefWindowProc(child, message, wParam, lParam);
    switch (message) {
        case WM_SETTEXT: {
            // The title change is applied before the window menu is rebuilt from it.
            LRESULT result = DefWindowProc(child, message, wParam, lParam);
            mdi::RefreshWindowMenu(client);
            return result;
        }
        // Closing goes through the client, which passes activation on before destroying the child.
        case WM_CLOSE: SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0); return 0;
        case WM_CHILDACTIVATE: mdi::Activate(client, child); return 0;
        case WM_SETFOCUS: mdi::Activate(client, child); break;
        case WM_SETCURSOR:
            if (mdi::IsButtonDown(HIWORD(static_cast<std::uintptr_t>(lParam)))) mdi::Activate(client, child);
            break;
        case WM_GETMINMAXINFO: {
            LRESULT result = DefWindowProc(child, message, wParam, lParam);
            mdi::ChildMinMaxInfo(client, child, reinterpret_cast<MINMAXINFO*>(lParam));
            return result;
        }
        case WM_SIZE: {
            LRESULT result = DefWindowProc(child, message, wParam, lParam);
            mdi::ChildSized(client, child, wParam);
            return result;
        }
        case WM_WINDOWPOSCHANGED: {
            LRESULT result = DefWindowProc(child, message, wParam, lParam);
            mdi::ChildPlaced(client, reinterpret_cast<const WINDOWPOS*>(lParam));
            mdi::ShownOrHidden(client, child, reinterpret_cast<const WINDOWPOS*>(lParam));
            return result;
        }
        case WM_SYSCOMMAND: return mdi::ChildSysCommand(client, child, wParam, lParam);
        case WM_DESTROY: mdi::Forget(client, child); break;
        default: break;
    }
    return DefWindowProc(child, message, wParam, lParam);
}

// Acts only on key-down messages with Ctrl held and Alt up: Ctrl+F4 closes the active child,
// Ctrl+F6 or Ctrl+Tab steps to the next, with Shift to the previous. The command reaches the
// active child as WM_SYSCOMMAND with the key in LParam, and 1 is returned so the caller does not
// dispatch the message as well.
BOOL TranslateMDISysAccel(HWND client, const MSG* message) {
    if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) return 0;
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return 0;
    auto s = mdi::Read(client);
    if (!s || !s->active || !IsWindow(s->active) || !IsWindowEnabled(s->active)) return 0;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    UINT command;
    switch (message->wParam) {
        case VK_F4: command = SC_CLOSE; break;
        case mdi::kKeyF6:
        case VK_TAB: command = shift ? SC_PREVWINDOW : SC_NEXTWINDOW; break;
        default: return 0;
    }
    SendMessage(s->active, WM_SYSCOMMAND, command, static_cast<LPARAM>(message->wParam));
    return 1;
}

}  // namespace parch
