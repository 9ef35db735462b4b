/*
 * Keeps every menu in one process-wide table from handle to record, and implements the classic
 * menu calls over it. Each public call takes the window system's lock, finds the record by handle,
 * and resolves an item through Locate, which searches depth-first through submenus and answers a
 * (menu, position) place rather than a pointer. Items are plain MenuItemRecord values held in a
 * vector, so a pointer from ItemAt or LocateItem stays good only while the lock is held and that
 * vector is not changed. Handles come from a counter that only grows, so a destroyed menu's handle
 * is never handed out again.
 */
#include "platform/win/Menus.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/win/MenuBar.h"
#include "platform/win/MenuState.h"
#include "platform/win/WinState.h"

namespace parch::win {

namespace menus {

// Locate gives up past this depth; DestroyTree still erases the record it reaches there but does
// not descend further.
constexpr int kMaxDepth = 32;  // submenu nesting searched or destroyed; cycles stop here

// popup tells CreatePopupMenu from CreateMenu; the two owners are null until their setters below
// are called; info is copied out by ReadMenu and is not written in this file.
struct MenuRecord {
    bool popup = false;
    std::vector<MenuItemRecord> items;
    MENUINFO info;
    HWND barOwner = nullptr;
    HWND systemOwner = nullptr;
};

// Records are owned through unique_ptr, so a MenuRecord* stays valid across rehashing until its
// entry is erased; next is the value of the next handle, stepped by four.
struct MenuTable {
    std::unordered_map<HMENU, std::unique_ptr<MenuRecord>> menus;
    std::uintptr_t next = 0x30010;
};

// Guarded by the window system's lock.
MenuTable& Table() {
    // Never deleted, so the table stays valid through program shutdown.
    static auto* table = new MenuTable;
    return *table;
}

// Takes no lock and sets no error; every caller already holds the lock.
MenuRecord* Find(HMENU menu) {
    auto it = Table().menus.find(menu);
    return it == Table().menus.end() ? nullptr : it->second.get();
}

// Same as Find, but a missing menu also sets ERROR_INVALID_PARAMETER as the last error.
MenuRecord* FindOrFail(HMENU menu) {
    MenuRecord* record = Find(menu);
    if (!record) SetLastError(ERROR_INVALID_PARAMETER);
    return record;
}

// Unlike its neighbours it takes the lock itself; two calls in a row answer handles four apart.
HMENU Make(bool popup) {
    Lock lock(S().mutex);
    auto handle = reinterpret_cast<HMENU>(Table().next);
    Table().next += 4;
    auto record = std::make_unique<MenuRecord>();
    record->popup = popup;
    Table().menus.emplace(handle, std::move(record));
    return handle;
}

// By position only this menu's own items count, and a position cast from a negative int is huge
// and fails the bounds check.
std::optional<ItemPlace> Locate(HMENU menu, UINT item, bool byPosition, int depth) {
    MenuRecord* record = Find(menu);
    if (!record || depth > kMaxDepth) return std::nullopt;
    if (byPosition) {
        if (item >= record->items.size()) return std::nullopt;
        return ItemPlace{menu, static_cast<int>(item)};
    }
    // A plain item of this menu first, then the submenus in order; a submenu item answers to
    // its identifier only where nothing deeper does.
    std::optional<ItemPlace> popupMatch;
    for (std::size_t i = 0; i < record->items.size(); ++i) {
        const MenuItemRecord& it = record->items[i];
        if (it.subMenu) {
            // Items are visited in order, and a match inside a submenu returns at once, even ahead
            // of a plain item with the same identifier later in this menu; e.g. items [Sub, Open
            // id 9] where Sub holds id 9 answer Sub's item.
            if (auto deeper = Locate(it.subMenu, item, false, depth + 1)) return deeper;
            if (it.id == item && !popupMatch) popupMatch = ItemPlace{menu, static_cast<int>(i)};
        } else if (it.id == item) {
            return ItemPlace{menu, static_cast<int>(i)};
        }
    }
    return popupMatch;
}

// Bounds-checked; the pointer points into the vector and dies with any insert or erase there.
MenuItemRecord* ItemAt(const ItemPlace& place) {
    MenuRecord* record = Find(place.menu);
    if (!record || place.position < 0 || place.position >= static_cast<int>(record->items.size())) return nullptr;
    return &record->items[static_cast<std::size_t>(place.position)];
}

// Only the MF_BYPOSITION bit of flags is read, so callers pass their check or enable flags
// straight through.
MenuItemRecord* LocateItem(HMENU menu, UINT item, UINT flags) {
    auto place = Locate(menu, item, (flags & MF_BYPOSITION) != 0, 0);
    return place ? ItemAt(*place) : nullptr;
}

// The record is moved out and erased before its submenus are visited, so a cycle back to this menu
// finds nothing and stops; past kMaxDepth the record is erased but its submenus stay in the table.
void DestroyTree(HMENU menu, int depth) {
    auto it = Table().menus.find(menu);
    if (it == Table().menus.end()) return;
    std::unique_ptr<MenuRecord> record = std::move(it->second);
    Table().menus.erase(it);
    if (depth > kMaxDepth) return;
    for (const MenuItemRecord& item : record->items)
        if (item.subMenu) DestroyTree(item.subMenu, depth + 1);
}

// An item as the classic calls describe it.
bool ItemFromFlags(UINT flags, UINT_PTR newItem, const char* text, MenuItemRecord& item) {
    item.type = flags & (MF_BITMAP | MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW | MF_SEPARATOR | MF_RIGHTJUSTIFY |
                         MFT_RADIOCHECK);
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    // Either grey flag alone widens to both bits of MFS_GRAYED, e.g. MF_DISABLED (0x2) becomes
    // 0x3.
    if (item.state & (MF_GRAYED | MF_DISABLED)) item.state |= MFS_GRAYED;
    if (flags & MF_POPUP) {
        item.subMenu = reinterpret_cast<HMENU>(newItem);
        if (!Find(item.subMenu)) return false;
        // A submenu item's identifier is its handle cut to UINT.
        item.id = static_cast<UINT>(newItem);
    } else {
        item.subMenu = nullptr;
        item.id = static_cast<UINT>(newItem);
    }
    if (flags & MF_OWNERDRAW)
        item.data = reinterpret_cast<UINT_PTR>(text);
    else if (flags & MF_BITMAP)
        item.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(text));
    else if (!(flags & MF_SEPARATOR))
        item.text = text ? text : "";
    return true;
}

// Position -1 appends to this menu; a by-position place past the end also appends here, while a
// by-command miss fails; a found place puts the new item before it, in whichever menu holds it.
bool Insert(HMENU menu, UINT position, bool byPosition, const MenuItemRecord& item) {
    Lock lock(S().mutex);
    MenuRecord* record = FindOrFail(menu);
    if (!record) return false;
    HMENU target = menu;
    std::size_t index = record->items.size();
    if (position != static_cast<UINT>(-1)) {
        auto place = Locate(menu, position, byPosition, 0);
        if (place) {
            target = place->menu;
            index = static_cast<std::size_t>(place->position);
        } else if (!byPosition) {
            return false;
        }
    }
    // Cannot be null: Locate found target under this same lock.
    std::vector<MenuItemRecord>& items = Find(target)->items;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(index, items.size())), item);
    return true;
}

// Order matters: MIIM_TYPE sets type and text or bitmap first, MIIM_FTYPE then keeps the
// MFT_BITMAP bit as it stood, and MIIM_STRING or MIIM_BITMAP override what MIIM_TYPE set.
void ApplyInfo(MenuItemRecord& item, const MENUITEMINFO& info) {
    if (info.fMask & MIIM_TYPE) {
        item.type = info.fType;
        if (info.fType & MFT_BITMAP)
            item.bitmap = reinterpret_cast<HBITMAP>(info.dwTypeData);
        else if (!(info.fType & (MFT_SEPARATOR | MFT_OWNERDRAW)))
            item.text = info.dwTypeData ? info.dwTypeData : "";
    }
    if (info.fMask & MIIM_FTYPE) item.type = (item.type & MFT_BITMAP) | (info.fType & ~MFT_BITMAP);
    if (info.fMask & MIIM_STRING) item.text = info.dwTypeData ? info.dwTypeData : "";
    if (info.fMask & MIIM_BITMAP) item.bitmap = info.hbmpItem;
    if (info.fMask & MIIM_STATE) item.state = info.fState;
    if (info.fMask & MIIM_ID) item.id = info.wID;
    if (info.fMask & MIIM_SUBMENU) item.subMenu = info.hSubMenu;
    if (info.fMask & MIIM_CHECKMARKS) {
        item.checked = info.hbmpChecked;
        item.unchecked = info.hbmpUnchecked;
    }
    if (info.fMask & MIIM_DATA) item.data = info.dwItemData;
}

// Copies text into a caller's buffer of size bytes, never cutting a character in half.
int CopyOut(const std::string& text, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return static_cast<int>(text.size());
    std::size_t n = std::min(text.size(), size - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

}  // namespace menus

// Answers a copy, so drawing and layout can work on it after the lock is released.
std::optional<MenuSnapshot> ReadMenu(HMENU menu) {
    Lock lock(S().mutex);
    menus::MenuRecord* record = menus::Find(menu);
    if (!record) return std::nullopt;
    return MenuSnapshot{menu, record->popup, record->items, record->info};
}

std::optional<ItemPlace> FindMenuItem(HMENU menu, UINT item, bool byPosition) {
    Lock lock(S().mutex);
    return menus::Locate(menu, item, byPosition, 0);
}

// A bad handle or position does nothing.
void SetItemHilite(HMENU menu, int position, bool on) {
    Lock lock(S().mutex);
    if (MenuItemRecord* item = menus::ItemAt({menu, position})) {
        if (on)
            item->state |= MFS_HILITE;
        else
            item->state &= ~MFS_HILITE;
    }
}

// The text before the first tab, or the whole text when there is none.
std::string ItemLabel(const std::string& text) {
    return text.substr(0, text.find('\t'));
}

std::string ItemShortcutText(const std::string& text) {
    auto tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// "&&" is a literal ampersand and is skipped; the first single '&' gives the next byte, lowercased
// when ASCII, e.g. "Save &As\tCtrl+S" gives 'a' and "R&&D" gives 0; a non-ASCII character answers
// only its lead byte, and a trailing '&' is ignored.
char32_t ItemMnemonic(const std::string& text) {
    std::string label = ItemLabel(text);
    for (std::size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&') continue;
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        auto c = static_cast<unsigned char>(label[i + 1]);
        return c < 0x80 ? static_cast<char32_t>(std::tolower(c)) : c;
    }
    return 0;
}

bool IsPopupMenu(HMENU menu) {
    Lock lock(S().mutex);
    menus::MenuRecord* record = menus::Find(menu);
    return record && record->popup;
}

HWND MenuBarOwner(HMENU menu) {
    Lock lock(S().mutex);
    menus::MenuRecord* record = menus::Find(menu);
    return record ? record->barOwner : nullptr;
}

void SetMenuBarOwner(HMENU menu, HWND hwnd) {
    Lock lock(S().mutex);
    if (menus::MenuRecord* record = menus::Find(menu)) record->barOwner = hwnd;
}

HWND SystemMenuOwner(HMENU menu) {
    Lock lock(S().mutex);
    menus::MenuRecord* record = menus::Find(menu);
    return record ? record->systemOwner : nullptr;
}

void SetSystemMenuOwner(HMENU menu, HWND hwnd) {
    Lock lock(S().mutex);
    if (menus::MenuRecord* record = menus::Find(menu)) record->systemOwner = hwnd;
}

}  // namespace parch::win

namespace parch {

using namespace win;

HMENU CreateMenu() {
    return menus::Make(false);
}

HMENU CreatePopupMenu() {
    return menus::Make(true);
}

// A bad handle fails with the last error set; otherwise every submenu goes too.
BOOL DestroyMenu(HMENU menu) {
    Lock lock(S().mutex);
    if (!menus::FindOrFail(menu)) return 0;
    menus::DestroyTree(menu, 0);
    return 1;
}

BOOL IsMenu(HMENU menu) {
    Lock lock(S().mutex);
    return menus::Find(menu) != nullptr;
}

// Position -1 with MF_BYPOSITION makes Insert append at the end.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR newItem, const char* text) {
    return InsertMenu(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, newItem, text);
}

// The item is built under the lock, then Insert takes the lock again and checks the menu once
// more.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, const char* text) {
    MenuItemRecord item;
    {
        Lock lock(S().mutex);
        if (!menus::FindOrFail(menu) || !menus::ItemFromFlags(flags, newItem, text, item)) return 0;
    }
    return menus::Insert(menu, position, (flags & MF_BYPOSITION) != 0, item) ? 1 : 0;
}

// The item is replaced whole, so its check bitmaps, data and other fields not given by flags reset
// to their defaults.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, const char* text) {
    Lock lock(S().mutex);
    MenuItemRecord* item = menus::LocateItem(menu, position, flags);
    if (!item) return 0;
    MenuItemRecord changed;
    if (!menus::ItemFromFlags(flags, newItem, text, changed)) return 0;
    // A submenu replaced by something else goes away, as Windows does it.
    if (item->subMenu && item->subMenu != changed.subMenu) menus::DestroyTree(item->subMenu, 0);
    *item = changed;
    return 1;
}

// Fields outside fMask keep MenuItemRecord's defaults.
BOOL InsertMenuItem(HMENU menu, UINT position, BOOL byPosition, const MENUITEMINFO* info) {
    if (!info) return 0;
    MenuItemRecord item;
    menus::ApplyInfo(item, *info);
    return menus::Insert(menu, position, byPosition != 0, item) ? 1 : 0;
}

namespace {

// By command the item may sit in a submenu; it is erased from whichever menu Locate found it in.
BOOL TakeOut(HMENU menu, UINT position, UINT flags, bool destroySubMenu) {
    Lock lock(S().mutex);
    auto place = menus::Locate(menu, position, (flags & MF_BYPOSITION) != 0, 0);
    if (!place) return 0;
    auto& items = menus::Find(place->menu)->items;
    HMENU sub = items[static_cast<std::size_t>(place->position)].subMenu;
    items.erase(items.begin() + place->position);
    if (destroySubMenu && sub) menus::DestroyTree(sub, 0);
    return 1;
}

}  // namespace

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    return TakeOut(menu, position, flags, false);
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    return TakeOut(menu, position, flags, true);
}

BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFO* info) {
    if (!info) return 0;
    Lock lock(S().mutex);
    MenuItemRecord* it = menus::LocateItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!it) return 0;
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it->type;
    if (info->fMask & MIIM_STATE) info->fState = it->state;
    if (info->fMask & MIIM_ID) info->wID = it->id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it->subMenu;
    if (info->fMask & MIIM_CHECKMARKS) {
        info->hbmpChecked = it->checked;
        info->hbmpUnchecked = it->unchecked;
    }
    if (info->fMask & MIIM_DATA) info->dwItemData = it->data;
    if (info->fMask & MIIM_BITMAP) info->hbmpItem = it->bitmap;
    // Text is reported for MIIM_STRING, or for MIIM_TYPE only on a plain string item.
    bool wantsText = (info->fMask & MIIM_STRING) ||
                     ((info->fMask & MIIM_TYPE) && !(it->type & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP)));
    if (wantsText) {
        // cch comes in as the buffer size and goes out as the bytes copied; with no buffer it
        // answers the text length.
        if (info->dwTypeData && info->cch > 0)
            info->cch = static_cast<UINT>(menus::CopyOut(it->text, info->dwTypeData, info->cch));
        else
            info->cch = static_cast<UINT>(it->text.size());
    }
    return 1;
}

BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info) {
    if (!info) return 0;
    Lock lock(S().mutex);
    MenuItemRecord* it = menus::LocateItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!it) return 0;
    // A null submenu is allowed and clears the item's submenu; a non-null one must be in the
    // table.
    if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu && !menus::Find(info->hSubMenu)) return 0;
    menus::ApplyInfo(*it, *info);
    return 1;
}

// A bad handle answers -1 and sets the last error.
int GetMenuItemCount(HMENU menu) {
    Lock lock(S().mutex);
    menus::MenuRecord* record = menus::FindOrFail(menu);
    return record ? static_cast<int>(record->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    Lock lock(S().mutex);
    // A negative position is turned away before ItemAt; submenu items answer -1 as well.
    MenuItemRecord* it = position < 0 ? nullptr : menus::ItemAt({menu, position});
    if (!it || it->subMenu) return static_cast<UINT>(-1);
    return it->id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    Lock lock(S().mutex);
    MenuItemRecord* it = position < 0 ? nullptr : menus::ItemAt({menu, position});
    return it ? it->subMenu : nullptr;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
    Lock lock(S().mutex);
    MenuItemRecord* it = menus::LocateItem(menu, id, flags);
    if (!it) return static_cast<UINT>(-1);
    // Type and state bits are merged into one value, dropping the radio and right-order bits.
    UINT state = (it->type | it->state) & ~(MFT_RADIOCHECK | MFT_RIGHTORDER);
    if (it->state & MFS_GRAYED) state = (state & ~MFS_GRAYED) | MF_GRAYED | MF_DISABLED;
    if (it->subMenu) {
        menus::MenuRecord* sub = menus::Find(it->subMenu);
        UINT count = sub ? static_cast<UINT>(std::min<std::size_t>(sub->items.size(), 0xFF)) : 0;
        // Only the low byte of the flags survives; e.g. a checked item with a three-item submenu
        // gives (3 << 8) | 0x08 | 0x10 = 0x318, and the count stops at 255.
        return (count << 8) | (state & 0xFF) | MF_POPUP;
    }
    return state;
}

int GetMenuString(HMENU menu, UINT id, char* buffer, int size, UINT flags) {
    Lock lock(S().mutex);
    MenuItemRecord* it = menus::LocateItem(menu, id, flags);
    if (!it) {
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    // A negative size counts as zero, so only the length is answered.
    return menus::CopyOut(it->text, buffer, size > 0 ? static_cast<std::size_t>(size) : 0);
}

DWORD CheckMenuItem(HMENU menu, UINT id, UINT check) {
    Lock lock(S().mutex);
    MenuItemRecord* it = menus::LocateItem(menu, id, check);
    if (!it) return static_cast<DWORD>(-1);
    // The previous answer is 0 or MF_CHECKED.
    DWORD old = it->state & MF_CHECKED;
    it->state = (check & MF_CHECKED) ? (it->state | MFS_CHECKED) : (it->state & ~MFS_CHECKED);
    return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    Lock lock(S().mutex);
    bool byPosition = (flags & MF_BYPOSITION) != 0;
    auto firstPlace = menus::Locate(menu, first, byPosition, 0);
    auto lastPlace = menus::Locate(menu, last, byPosition, 0);
    auto checkPlace = menus::Locate(menu, check, byPosition, 0);
    // All three must resolve to the same menu, and check must lie within first..last, which may
    // come in either order.
    if (!firstPlace || !lastPlace || !checkPlace || firstPlace->menu != lastPlace->menu ||
        checkPlace->menu != firstPlace->menu)
        return 0;
    auto& items = menus::Find(firstPlace->menu)->items;
    int from = std::min(firstPlace->position, lastPlace->position);
    int to = std::max(firstPlace->position, lastPlace->position);
    if (checkPlace->position < from || checkPlace->position > to) return 0;
    for (int i = from; i <= to; ++i) {
        MenuItemRecord& it = items[static_cast<std::size_t>(i)];
        // Submenu items and separators keep their check; the chosen item also becomes a radio
        // item, the others only lose their check.
        if (it.subMenu || it.IsSeparator()) continue;
        if (i == checkPlace->position) {
            it.state |= MFS_CHECKED;
            it.type |= MFT_RADIOCHECK;
        } else {
            it.state &= ~MFS_CHECKED;
        }
    }
    return 1;
}

BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable) {
    Lock lock(S().mutex);
    MenuItemRecord* it = menus::LocateItem(menu, id, enable);
    if (!it) return -1;
    BOOL old = static_cast<BOOL>(it->state & MFS_GRAYED);
    // Both grey bits come from enable, so MF_GRAYED alone stores 0x1; the previous state answers
    // MF_GRAYED when both bits were set.
    it->state = (it->state & ~MFS_GRAYED) | (enable & MFS_GRAYED);
    return old == MFS_GRAYED ? MF_GRAYED : static_cast<BOOL>(old);
}

// Searches only this menu's own items and answers the first default; the flags argument is not
// read.
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT) {
    Lock lock(S().mutex);
    menus::MenuRecord* record = menus::FindOrFail(menu);
    if (!record) return static_cast<UINT>(-1);
    for (std::size_t i = 0; i < record->items.size(); ++i)
        if (record->items[i].state & MFS_DEFAULT) return byPosition ? static_cast<UINT>(i) : record->items[i].id;
    return static_cast<UINT>(-1);
}

// -1 clears every default; otherwise the first match becomes the only default and all other items
// lose the mark.
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    Lock lock(S().mutex);
    menus::MenuRecord* record = menus::FindOrFail(menu);
    if (!record) return 0;
    int chosen = -1;
    if (item != static_cast<UINT>(-1)) {
        for (std::size_t i = 0; i < record->items.size() && chosen < 0; ++i)
            if (byPosition ? i == item : record->items[i].id == item) chosen = static_cast<int>(i);
        if (chosen < 0) return 0;
    }
    for (std::size_t i = 0; i < record->items.size(); ++i) {
        auto& state = record->items[i].state;
        state = static_cast<int>(i) == chosen ? (state | MFS_DEFAULT) : (state & ~MFS_DEFAULT);
    }
    return 1;
}

}  // namespace parch
