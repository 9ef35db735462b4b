/*
 * Builds the framework's menus on the Win32 menu API and routes that API's messages back to them.
 * TMenuItem objects form a tree under a root item owned by a TMenu. Each item holds a program-wide
 * command number and, once asked, a platform menu handle, and a shared registry maps both back to
 * the item. Any change to an item refills the platform menu it sits in, keeping entries that
 * others put there, and then tells its TMenu. A TMainMenu can show another main menu's items in
 * its bar. DispatchMenuMessage turns a form's command, popup, owner-draw, menu-char and selection
 * messages into clicks, action updates, drawing and hints.
 */
#include "framework/Menus.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/Exceptions.h"
#include "framework/Actions.h"
#include "framework/Screen.h"
#include "framework/StdCtrls.h"
#include "framework/graphics/MeasuringDC.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Drawing.h"
#include "platform/win/WinApi.h"

namespace parch {

// ---------------------------------------------------------------------------------------------
// Shortcut texts

namespace menukeys {

// Pairs a virtual-key code with the text shown for it in shortcut captions.
struct KeyName {
    WORD key;
    const char* name;
};

// Keys other than letters, digits and F1 to F12 that have a shortcut text; a key in none of these
// groups has no text, so its shortcut is not shown.
constexpr KeyName kSpecialKeys[] = {
    {VK_BACK, "BkSp"},  {VK_TAB, "Tab"},     {VK_ESCAPE, "Esc"}, {VK_RETURN, "Enter"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},   {VK_END, "End"},    {VK_HOME, "Home"},    {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},  {VK_INSERT, "Ins"},   {VK_DELETE, "Del"},
};

struct Modifier {
    TShortCut flag;
    const char* prefix;
};

// The order texts are written in.
constexpr Modifier kModifiers[] = {{scShift, "Shift+"}, {scCtrl, "Ctrl+"}, {scAlt, "Alt+"}};

// Letters and digits are their own virtual-key codes, so the code is the text. F-keys are numbered
// from VK_F1; for example VK_F5 gives "F5". Any other key is looked up in kSpecialKeys, and an
// empty string means the key has no name.
std::string KeyText(WORD key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
    if (key >= VK_F1 && key <= VK_F12) return "F" + std::to_string(key - VK_F1 + 1);
    for (const KeyName& k : kSpecialKeys)
        if (k.key == key) return k.name;
    return {};
}

// Case-insensitive prefix test starting at offset at; at must not exceed text.size(), because the
// length check subtracts the two sizes without a sign.
bool StartsWithNoCase(const std::string& text, std::size_t at, const std::string& prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

}  // namespace menukeys

// The low byte is the key and the higher bits hold the modifiers. For example scCtrl|scShift with
// 'S' gives "Shift+Ctrl+S", since the prefixes follow the order in kModifiers. A key without a
// name yields an empty string even when modifiers are set, and callers treat that as "no shortcut
// text".
std::string ShortCutToText(TShortCut shortCut) {
    std::string key = menukeys::KeyText(shortCut & 0xFF);
    if (key.empty()) return {};
    std::string text;
    for (const auto& m : menukeys::kModifiers)
        if (shortCut & m.flag) text += m.prefix;
    return text + key;
}

// Parses texts such as "ctrl+shift+f5" in any case and with the modifiers in any order. It returns
// 0 when there is no key part or the key part names no key.
TShortCut TextToShortCut(const std::string& text) {
    TShortCut modifiers = 0;
    std::size_t at = 0;
    // Repeats passes over the modifiers until a pass matches none, so "Ctrl+Shift+" and
    // "Shift+Ctrl+" both parse. A repeated prefix such as "Ctrl+Ctrl+" only sets the same bit
    // again.
    for (bool found = true; found;) {
        found = false;
        for (const auto& m : menukeys::kModifiers) {
            if (!menukeys::StartsWithNoCase(text, at, m.prefix)) continue;
            modifiers |= m.flag;
            at += std::string(m.prefix).size();
            found = true;
        }
    }
    std::string rest = text.substr(at);
    if (rest.empty()) return 0;
    // Searches every one-byte key for a name of exactly the same length, compared without case.
    // For example "f5" matches VK_F5's "F5", while "F" alone matches the key 'F'.
    for (WORD key = 1; key < 0x100; ++key) {
        std::string name = menukeys::KeyText(key);
        if (!name.empty() && name.size() == rest.size() && menukeys::StartsWithNoCase(rest, 0, name))
            return static_cast<TShortCut>(key | modifiers);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Commands and platform menus of the items

namespace menuregistry {

// WM_COMMAND carries the command in 16 bits and one window may show items of several menus, so
// commands are handed out program-wide, below the system commands.
constexpr UINT kFirstCommand = 1;
// Upper end of the command range; a command never exceeds this value.
constexpr UINT kLastCommand = 0xEFFF;

// Program-wide maps from command numbers and platform menu handles to items. The mutex guards both
// maps and next, which is where the round-robin search for a free command starts.
struct Registry {
    std::mutex mutex;
    std::unordered_map<UINT, TMenuItem*> commands;
    std::unordered_map<HMENU, TMenuItem*> handles;
    UINT next = kFirstCommand;
};

// The registry is created on first use and never deleted, so items destroyed late in shutdown
// still find it.
Registry& R() {
    static auto* registry = new Registry;
    return *registry;
}

// Hands out numbers round-robin from next, skipping any still in use, and wraps from kLastCommand
// back to kFirstCommand. For example, with next at 0xEFFF it tries 0xEFFF and then 1. It gives up
// with an exception only after it has tried every number in the range once.
UINT AllocateCommand(TMenuItem* item) {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    for (UINT tries = 0; tries <= kLastCommand - kFirstCommand; ++tries) {
        UINT command = r.next;
        r.next = command == kLastCommand ? kFirstCommand : command + 1;
        if (r.commands.emplace(command, item).second) return command;
    }
    throw Exception("No menu command is left for another menu item");
}

// Releases the number; any later FromCommand for it returns nullptr until it is handed out again.
void FreeCommand(UINT command) {
    std::lock_guard lock(R().mutex);
    R().commands.erase(command);
}

// A null item unregisters the handle instead of mapping it to null.
void SetHandle(HMENU menu, TMenuItem* item) {
    std::lock_guard lock(R().mutex);
    if (item)
        R().handles[menu] = item;
    else
        R().handles.erase(menu);
}

// Returns nullptr for numbers no live item holds.
TMenuItem* ByCommand(UINT command) {
    std::lock_guard lock(R().mutex);
    auto it = R().commands.find(command);
    return it == R().commands.end() ? nullptr : it->second;
}

TMenuItem* ByHandle(HMENU menu) {
    std::lock_guard lock(R().mutex);
    auto it = R().handles.find(menu);
    return it == R().handles.end() ? nullptr : it->second;
}

}  // namespace menuregistry

// ---------------------------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), command_(menuregistry::AllocateCommand(this)) {}

// The loop ends because each child's destructor calls Remove on this item, which takes the child
// out of items_. The command is freed last, after the platform menu is gone.
TMenuItem::~TMenuItem() {
    Destroying();
    if (parent_) parent_->Remove(this);
    while (!items_.empty()) delete items_.back();
    DestroyHandle();
    menuregistry::FreeCommand(command_);
}

TMenuItem* TMenuItem::FromCommand(UINT command) {
    return menuregistry::ByCommand(command);
}

TMenuItem* TMenuItem::FromHandle(HMENU menu) {
    return menuregistry::ByHandle(menu);
}

// Each setter below returns early when the value does not change, so the platform menu is refilled
// only on real changes.
void TMenuItem::SetCaption(const std::string& value) {
    if (caption_ == value) return;
    caption_ = value;
    Changed();
}

void TMenuItem::SetShortCut(TShortCut value) {
    if (shortCut_ == value) return;
    shortCut_ = value;
    Changed();
}

// Checking a radio item unchecks the other radio items with the same GroupIndex under the same
// parent. Unchecking leaves the other items as they are.
void TMenuItem::SetChecked(bool value) {
    if (checked_ == value) return;
    checked_ = value;
    if (value && radioItem_) UncheckGroupSiblings();
    Changed();
}

// The siblings' SetChecked(false) cannot cascade, because only a checked radio item unchecks
// others.
void TMenuItem::UncheckGroupSiblings() {
    if (!parent_) return;
    for (TMenuItem* sibling : parent_->items_)
        if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_) sibling->SetChecked(false);
}

// An item that is already checked and becomes a radio item takes over its group at once.
void TMenuItem::SetRadioItem(bool value) {
    if (radioItem_ == value) return;
    radioItem_ = value;
    if (value && checked_) UncheckGroupSiblings();
    Changed();
}

// Moving a checked radio item into another group unchecks that group's other radio items.
void TMenuItem::SetGroupIndex(BYTE value) {
    if (groupIndex_ == value) return;
    groupIndex_ = value;
    if (radioItem_ && checked_) UncheckGroupSiblings();
}

void TMenuItem::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    Changed();
}

void TMenuItem::SetVisible(bool value) {
    if (visible_ == value) return;
    visible_ = value;
    Changed();
}

// The other siblings' flags are cleared directly, without their own Changed. All of them have
// entries in the same parent menu, so this item's one Changed refills every entry.
void TMenuItem::SetDefault(bool value) {
    if (default_ == value) return;
    if (value && parent_)
        for (TMenuItem* sibling : parent_->items_) sibling->default_ = false;
    default_ = value;
    Changed();
}

void TMenuItem::SetBreak(TMenuBreak value) {
    if (break_ == value) return;
    break_ = value;
    Changed();
}

// Creates an empty bitmap on first access, so callers can draw into it straight away.
TBitmap& TMenuItem::Bitmap() {
    if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
    return *bitmap_;
}

// A non-null bitmap is copied into this item's own bitmap with Assign. Null frees it, after which
// GlyphSize no longer counts a bitmap. The menu is refilled either way.
void TMenuItem::SetBitmap(TBitmap* value) {
    if (value)
        Bitmap().Assign(value);
    else
        bitmap_.reset();
    Changed();
}

void TMenuItem::SetImageIndex(int value) {
    if (imageIndex_ == value) return;
    imageIndex_ = value;
    Changed();
}

// The free notification lets Notification clear action_ when the action is destroyed. Assigning a
// new action copies its state into the item at once.
void TMenuItem::SetAction(TBasicAction* action) {
    if (action_ == action) return;
    if (action_) action_->RemoveFreeNotification(this);
    action_ = action;
    if (action_) {
        action_->FreeNotification(this);
        InitiateAction();
    }
}

// Update runs before the copy, so the action's current state is what the item takes.
void TMenuItem::InitiateAction() {
    if (!action_) return;
    action_->Update();
    auto* action = dynamic_cast<TCustomAction*>(action_);
    if (!action) return;
    // Each setter refills the menu only when its value really changed; an action without a
    // caption or hint leaves the item's own.
    if (!action->Caption().empty()) SetCaption(action->Caption());
    SetEnabled(action->Enabled());
    SetChecked(action->Checked());
    SetVisible(action->Visible());
    if (!action->Hint().empty()) SetHint(action->Hint());
}

// Clears the links to a destroyed action or submenu image list so they are not used afterwards.
void TMenuItem::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == action_) action_ = nullptr;
    if (operation == TOperation::opRemove && component == subMenuImages_) subMenuImages_ = nullptr;
}

void TMenuItem::SetSubMenuImages(TCustomImageList* images) {
    if (subMenuImages_ == images) return;
    if (subMenuImages_) subMenuImages_->RemoveFreeNotification(this);
    subMenuImages_ = images;
    if (subMenuImages_) subMenuImages_->FreeNotification(this);
    Changed();
}

// The parent's SubMenuImages take precedence over the whole menu's Images. An item outside any
// TMenu with no such parent list gets nullptr.
TCustomImageList* TMenuItem::ImageList() const {
    if (parent_ && parent_->subMenuImages_) return parent_->subMenuImages_;
    const TMenu* menu = GetParentMenu();
    return menu ? menu->Images() : nullptr;
}

// Throws EListError for any index outside 0 to Count() - 1.
TMenuItem* TMenuItem::Items(int index) const {
    if (index < 0 || index >= Count()) throw EListError("Menu index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<std::size_t>(index)];
}

void TMenuItem::Add(TMenuItem* item) {
    Insert(Count(), item);
}

// A null item is ignored. The item must not belong to another parent yet. The walk up from this
// item rejects inserting an item into itself or into one of its own descendants: inserting A into
// its child B visits B and then A, and throws. Index may equal Count(), which appends.
void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item) return;
    if (item->parent_) throw EMenuError("Menu inserted twice");
    for (const TMenuItem* p = this; p; p = p->parent_)
        if (p == item) throw EMenuError("A menu item cannot hold itself");
    if (index < 0 || index > Count()) throw EListError("Menu index out of bounds (" + std::to_string(index) + ")");
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    if (item->radioItem_ && item->checked_) item->UncheckGroupSiblings();
    SubItemsChanged();
}

// Deleting the item also takes it out of this list, through its destructor.
void TMenuItem::Delete(int index) {
    delete Items(index);
}

// The item keeps its command number, so its old entries in the platform menu are still recognised
// as framework entries when the menu is refilled. No refill happens while this item is itself
// being destroyed.
void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    items_.erase(it);
    item->parent_ = nullptr;
    if (!(ComponentState() & csDestroying)) SubItemsChanged();
}

void TMenuItem::Clear() {
    while (!items_.empty()) delete items_.back();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

namespace menuitem {

// Drops each '&' that comes before another character and keeps that character. For example "&File"
// gives "File" and "Save &&As" gives "Save &As"; a trailing '&' is kept.
std::string WithoutAccelerators(const std::string& caption) {
    std::string text;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        text += caption[i];
    }
    return text;
}

}  // namespace menuitem

// Searches direct children only and returns the first match. Both captions lose their '&' markers
// and are compared with SameText, so "&Open" finds "Open".
TMenuItem* TMenuItem::Find(const std::string& caption) const {
    std::string wanted = menuitem::WithoutAccelerators(caption);
    for (TMenuItem* item : items_)
        if (SameText(menuitem::WithoutAccelerators(item->caption_), wanted)) return item;
    return nullptr;
}

// Clamps the target index into range, so for 3 siblings an index of 7 becomes 2. After Remove the
// parent holds one item less, and Insert still accepts the last position because it may equal
// Count().
void TMenuItem::SetMenuIndex(int index) {
    if (!parent_) return;
    TMenuItem* parent = parent_;
    index = std::clamp(index, 0, parent->Count() - 1);
    if (index == MenuIndex()) return;
    parent->Remove(this);
    parent->Insert(index, this);
}

// Only a TMenu's root item has a menu_, so the menu is found through the topmost item.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* root = this;
    while (root->parent_) root = root->parent_;
    return root->menu_;
}

// Top-level items of a bar are laid out side by side and are drawn and measured differently from
// items in popups.
bool TMenuItem::IsTopLevelOfBar() const {
    return parent_ && parent_->menu_ && !parent_->menu_->IsPopup();
}

bool TMenuItem::HasPicture() const {
    return GlyphSize().cx > 0;
}

// An item is owner-drawn when its menu asks for it, when any draw or measure handler is set, or
// when it has a picture.
bool TMenuItem::IsOwnerDraw() const {
    const TMenu* menu = GetParentMenu();
    if ((menu && menu->OwnerDraw()) || OnDrawItem || OnAdvancedDrawItem || OnMeasureItem || HasPicture()) return true;
    // Beside a picture the items are drawn alike, their captions in one column.
    if (!parent_ || IsTopLevelOfBar()) return false;
    return std::any_of(parent_->items_.begin(), parent_->items_.end(),
                       [](const TMenuItem* s) { return s->HasPicture(); });
}

// The tab makes the window system right-align the shortcut in its own column. Bar items never show
// a shortcut.
std::string TMenuItem::DisplayText() const {
    std::string shortcut = ShortCutToText(shortCut_);
    return shortcut.empty() || IsTopLevelOfBar() ? caption_ : caption_ + "\t" + shortcut;
}

namespace {

// An entry of a platform menu as it stands, with its text.
struct ForeignMenuEntry {
    // A copy of the entry's type, state, id, data and submenu, enough to insert an equal entry
    // again.
    MENUITEMINFO info;
    std::string text;
};

// Passing 1 reads the entry by position. Text is read only for string entries, up to 255
// characters.
ForeignMenuEntry ReadMenuEntry(HMENU menu, UINT position) {
    ForeignMenuEntry entry;
    entry.info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA | MIIM_SUBMENU;
    GetMenuItemInfo(menu, position, 1, &entry.info);
    if (!(entry.info.fType & (MFT_SEPARATOR | MFT_OWNERDRAW))) {
        char text[256] = {};
        GetMenuString(menu, position, text, sizeof text, MF_BYPOSITION);
        entry.text = text;
    }
    return entry;
}

// Appends a copy of a read entry at the end of the menu. entry is non-const because the platform
// call takes a mutable pointer into its text.
void AppendMenuEntry(HMENU menu, ForeignMenuEntry& entry) {
    MENUITEMINFO info = entry.info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA | MIIM_SUBMENU;
    if (!(info.fType & (MFT_SEPARATOR | MFT_OWNERDRAW))) {
        info.fMask |= MIIM_STRING;
        info.dwTypeData = entry.text.data();
    }
    InsertMenuItem(menu, static_cast<UINT>(GetMenuItemCount(menu)), 1, &info);
}

}  // namespace

// A handle whose menu is no longer valid is unregistered and replaced. The root of a non-popup
// menu gets a bar handle and every other item a popup handle. The handle is registered before it
// is filled, and filling calls Handle() on each child that has subitems, so the whole subtree gets
// its handles depth-first.
HMENU TMenuItem::Handle() {
    if (handle_ && !IsMenu(handle_)) {
        // The window that showed the menu went with it.
        menuregistry::SetHandle(handle_, nullptr);
        handle_ = nullptr;
    }
    if (handle_) return handle_;
    handle_ = (menu_ && !menu_->IsPopup()) ? CreateMenu() : CreatePopupMenu();
    menuregistry::SetHandle(handle_, this);
    AppendItemsTo(handle_);
    return handle_;
}

// A main menu's root shows the merged menu's items among its own.
void TMenuItem::AppendItemsTo(HMENU menu) {
    // Only a root has menu_, so only a main menu's root uses BarItems; every other item appends
    // its own children.
    auto* bar = dynamic_cast<TMainMenu*>(menu_);
    for (TMenuItem* item : bar ? bar->BarItems() : items_) item->AppendTo(menu);
}

// Hidden items get no entry at all. Both the id and the item data are set to the command, so
// owner-draw and measure messages can find the item through FromCommand.
void TMenuItem::AppendTo(HMENU menu) {
    if (!visible_) return;
    MENUITEMINFO info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA | MIIM_SUBMENU;
    bool ownerDraw = IsOwnerDraw();
    // An owner-drawn line stays owner-drawn and is painted by DefaultDraw's line branch instead of
    // being a native separator.
    info.fType = IsLine() && !ownerDraw ? MFT_SEPARATOR : ownerDraw ? MFT_OWNERDRAW : MFT_STRING;
    if (radioItem_) info.fType |= MFT_RADIOCHECK;
    if (break_ == mbBreak) info.fType |= MFT_MENUBREAK;
    if (break_ == mbBarBreak) info.fType |= MFT_MENUBARBREAK;
    info.fState = (checked_ ? MFS_CHECKED : 0) | (enabled_ ? 0 : MFS_GRAYED) | (default_ ? MFS_DEFAULT : 0);
    info.wID = command_;
    info.dwItemData = command_;
    // An item with subitems becomes a submenu, and its own handle is created here if it does not
    // exist yet.
    info.hSubMenu = items_.empty() ? nullptr : Handle();
    // text must outlive the insert call below, which takes the string from this buffer.
    std::string text = DisplayText();
    if (!IsLine() && !ownerDraw) {
        info.fMask |= MIIM_STRING;
        info.dwTypeData = text.data();
    }
    InsertMenuItem(menu, static_cast<UINT>(GetMenuItemCount(menu)), 1, &info);
}

// Does nothing until a handle exists or once the item is being destroyed. A handle that is no
// longer a valid menu is replaced through Handle(), which fills the new one.
void TMenuItem::RebuildHandle() {
    if (!handle_ || (ComponentState() & csDestroying)) return;
    if (!IsMenu(handle_)) {
        Handle();
        return;
    }
    // Entries that others put into the menu (the MDI client's list of children in the window
    // menu, a maximized MDI child's icon and buttons in the bar) stay, before or after the items
    // as they stood. Removing keeps the submenus: they belong to the subitems or to those others.
    std::vector<ForeignMenuEntry> before;
    // Foreign entries found after the first framework entry go to after, including any that sat
    // between framework entries.
    std::vector<ForeignMenuEntry> after;
    bool ownSeen = false;
    for (int i = 0; i < GetMenuItemCount(handle_); ++i) {
        ForeignMenuEntry entry = ReadMenuEntry(handle_, static_cast<UINT>(i));
        // Entries of items, this menu's or ones that just left it, are the framework's own.
        if (FromCommand(entry.info.wID) != nullptr) {
            ownSeen = true;
            continue;
        }
        (ownSeen ? after : before).push_back(std::move(entry));
    }
    while (GetMenuItemCount(handle_) > 0) RemoveMenu(handle_, 0, MF_BYPOSITION);
    for (ForeignMenuEntry& entry : before) AppendMenuEntry(handle_, entry);
    AppendItemsTo(handle_);
    for (ForeignMenuEntry& entry : after) AppendMenuEntry(handle_, entry);
}

// Entries are detached first because DestroyMenu would also destroy attached submenus, and those
// belong to subitems that still hold their handles.
void TMenuItem::DestroyHandle() {
    if (!handle_) return;
    menuregistry::SetHandle(handle_, nullptr);
    if (IsMenu(handle_)) {
        while (GetMenuItemCount(handle_) > 0) RemoveMenu(handle_, 0, MF_BYPOSITION);
        DestroyMenu(handle_);
    }
    handle_ = nullptr;
}

// This item's entry lives in its parent's platform menu, so the parent's menu is the one refilled.
void TMenuItem::Changed() {
    if (ComponentState() & csDestroying) return;
    if (parent_) parent_->RebuildHandle();
    if (TMenu* menu = GetParentMenu()) menu->MenuChanged();
}

// Refills this item's own menu for its children, then its entry in the parent, whose submenu may
// have appeared or gone.
void TMenuItem::SubItemsChanged() {
    if (ComponentState() & csDestroying) return;
    RebuildHandle();
    Changed();
}

// Disabled items ignore clicks. With AutoCheck a radio item always ends up checked and any other
// item toggles. OnClick takes precedence, and the action runs only when there is no OnClick.
void TMenuItem::Click() {
    if (!enabled_) return;
    if (autoCheck_) SetChecked(radioItem_ ? true : !checked_);
    if (OnClick)
        OnClick(this);
    else if (action_)
        action_->Execute();
}

// ---------------------------------------------------------------------------------------------
// Owner drawing

namespace menudraw {

// Layout constants in pixels, shared by DefaultMeasure and DefaultDraw so that measured and drawn
// positions agree.
constexpr int kGlyphColumn = 16;  // the least room for a check mark or a picture
constexpr int kMargin = 4;
constexpr int kShortcutGap = 24;
constexpr int kSubmenuArrow = 16;
constexpr int kBarPadding = 6;

// Default items are drawn in bold, as the native menu shows them.
void UseMenuFont(TCanvas& canvas, bool bold) {
    if (Screen) canvas.SetFont(Screen->MenuFont());
    if (bold) canvas.Font().SetStyle(canvas.Font().Style() | fsBold);
}

// DT_CALCRECT only measures the text and draws nothing.
SIZE TextSize(TCanvas& canvas, const std::string& text) {
    RECT r{0, 0, 0, 0};
    DrawText(canvas.Handle(), text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
    return {r.right - r.left, r.bottom - r.top};
}

// A radio mark is a 6-pixel disc at the box centre. The check mark is a three-point polyline drawn
// twice, one pixel apart vertically, to make it two pixels thick. For a 16x16 box at the origin
// its points are (4,7), (7,10) and (12,5).
void DrawCheck(TCanvas& canvas, const RECT& box, bool radio) {
    int cx = (box.left + box.right) / 2;
    int cy = (box.top + box.bottom) / 2;
    canvas.Brush().SetColor(canvas.Font().Color());
    canvas.Pen().SetColor(canvas.Font().Color());
    if (radio) {
        canvas.Ellipse(cx - 3, cy - 3, cx + 3, cy + 3);
        return;
    }
    const POINT mark[] = {{cx - 4, cy - 1}, {cx - 1, cy + 2}, {cx + 4, cy - 3}};
    for (int dy = 0; dy < 2; ++dy) {
        const POINT line[] = {{mark[0].x, mark[0].y + dy}, {mark[1].x, mark[1].y + dy}, {mark[2].x, mark[2].y + dy}};
        canvas.Polyline(line);
    }
}

}  // namespace menudraw

// An image list counts only when ImageIndex is not negative, and it takes precedence over the
// bitmap. Without either the size is 0x0 and the item has no picture.
SIZE TMenuItem::GlyphSize() const {
    const TCustomImageList* images = ImageList();
    if (imageIndex_ >= 0 && images) return {images->Width(), images->Height()};
    if (bitmap_ && !bitmap_->Empty()) return {bitmap_->Width(), bitmap_->Height()};
    return {0, 0};
}

// The handler receives the default size and may change it.
void TMenuItem::MeasureItem(TCanvas& canvas, int& width, int& height) {
    DefaultMeasure(canvas, width, height);
    if (OnMeasureItem) OnMeasureItem(this, canvas, width, height);
}

// A line is measured as 16 by 8. For a popup item with text 50x16, no picture and no shortcut:
// height = max(16+4+2, 0+4) = 22 and width = 16 + 8 + 50 + 0 + 16 = 90. A "Ctrl+S" shortcut 40
// wide adds 24 + 40. The same caption in the bar is 50 + 12 = 62 wide. An empty caption is
// measured as a space so the height is not zero.
void TMenuItem::DefaultMeasure(TCanvas& canvas, int& width, int& height) {
    menudraw::UseMenuFont(canvas, default_);
    if (IsLine()) {
        width = menudraw::kGlyphColumn;
        height = 2 * menudraw::kMargin;
        return;
    }
    SIZE glyph = GlyphSize();
    SIZE text = menudraw::TextSize(canvas, caption_.empty() ? " " : caption_);
    height = std::max(text.cy + menudraw::kMargin + 2, static_cast<int>(glyph.cy) + menudraw::kMargin);
    if (IsTopLevelOfBar()) {
        width = text.cx + 2 * menudraw::kBarPadding + (glyph.cx ? glyph.cx + menudraw::kMargin : 0);
        return;
    }
    std::string shortcut = ShortCutToText(shortCut_);
    int shortcutWidth = shortcut.empty() ? 0 : menudraw::kShortcutGap + menudraw::TextSize(canvas, shortcut).cx;
    width = std::max(menudraw::kGlyphColumn, static_cast<int>(glyph.cx)) + 2 * menudraw::kMargin + text.cx +
            shortcutWidth + menudraw::kSubmenuArrow;
}

// The advanced handler takes precedence over the plain one, which only learns whether the item is
// selected.
void TMenuItem::DrawItem(TCanvas& canvas, const RECT& rect, TOwnerDrawState state) {
    if (OnAdvancedDrawItem)
        OnAdvancedDrawItem(this, canvas, rect, state);
    else if (OnDrawItem)
        OnDrawItem(this, canvas, rect, (state & odSelected) != 0);
    else
        DefaultDraw(canvas, rect, state);
}

// Centres the picture in the glyph column. A checked item with a picture gets a sunken frame 2
// pixels outside it instead of a check mark, and only a checked item without a picture draws the
// mark.
void TMenuItem::DrawGlyph(TCanvas& canvas, const RECT& column, TOwnerDrawState state) {
    SIZE glyph = GlyphSize();
    int x = column.left + (column.right - column.left - glyph.cx) / 2;
    int y = column.top + (column.bottom - column.top - glyph.cy) / 2;
    TCustomImageList* images = ImageList();
    if (checked_ && glyph.cx) {
        RECT frame{x - 2, y - 2, x + glyph.cx + 2, y + glyph.cy + 2};
        DrawEdge(canvas.Handle(), &frame, BDR_SUNKENOUTER, BF_RECT);
    }
    if (imageIndex_ >= 0 && images)
        images->Draw(canvas, x, y, imageIndex_, enabled_);
    else if (bitmap_ && !bitmap_->Empty())
        canvas.Draw(x, y, bitmap_.get());
    else if (checked_)
        menudraw::DrawCheck(canvas, column, radioItem_);
    (void)state;
}

// Columns follow DefaultMeasure. For a popup item with no picture at left 0, the glyph column is
// 16 + 8 = 24 wide and the text runs from 28 to 16 pixels short of the right edge, which is where
// the submenu arrow goes. The shortcut is right-aligned in that same rectangle.
void TMenuItem::DefaultDraw(TCanvas& canvas, const RECT& rect, TOwnerDrawState state) {
    menudraw::UseMenuFont(canvas, (state & odDefault) != 0 || default_);
    bool bar = IsTopLevelOfBar();
    bool selected = (state & (odSelected | odHotLight)) != 0;
    canvas.Brush().SetColor(selected ? clHighlight : bar ? clMenuBar : clMenu);
    canvas.FillRect(rect);
    if (IsLine()) {
        // A separator is a shadow line with a highlight line below it, drawn across the item with
        // a margin at each end.
        int y = (rect.top + rect.bottom) / 2 - 1;
        canvas.Pen().SetColor(clBtnShadow);
        canvas.MoveTo(rect.left + menudraw::kMargin, y);
        canvas.LineTo(rect.right - menudraw::kMargin, y);
        canvas.Pen().SetColor(clBtnHighlight);
        canvas.MoveTo(rect.left + menudraw::kMargin, y + 1);
        canvas.LineTo(rect.right - menudraw::kMargin, y + 1);
        return;
    }
    canvas.Font().SetColor(!enabled_ ? clGrayText : selected ? clHighlightText : clMenuText);
    SIZE glyph = GlyphSize();
    int column = bar ? (glyph.cx ? glyph.cx + menudraw::kMargin : 0)
                     : std::max(menudraw::kGlyphColumn, static_cast<int>(glyph.cx)) + 2 * menudraw::kMargin;
    RECT glyphRect{rect.left + (bar ? menudraw::kBarPadding : 0), rect.top,
                   rect.left + (bar ? menudraw::kBarPadding : 0) + column, rect.bottom};
    DrawGlyph(canvas, glyphRect, state);
    SetBkMode(canvas.Handle(), TRANSPARENT);
    // DT_HIDEPREFIX hides the accelerator underline while the system asks for keyboard cues to be
    // hidden.
    UINT flags = DT_SINGLELINE | DT_VCENTER | ((state & odNoAccel) ? DT_HIDEPREFIX : 0);
    RECT text{glyphRect.right + (bar ? 0 : menudraw::kMargin), rect.top,
              rect.right - (bar ? menudraw::kBarPadding : menudraw::kSubmenuArrow), rect.bottom};
    DrawText(canvas.Handle(), caption_.c_str(), -1, &text, flags | (bar && !glyph.cx ? DT_CENTER : DT_LEFT));
    std::string shortcut = bar ? std::string() : ShortCutToText(shortCut_);
    if (!shortcut.empty())
        DrawText(canvas.Handle(), shortcut.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
}

// ---------------------------------------------------------------------------------------------
// TMenu

TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(std::make_unique<TMenuItem>(nullptr)) {
    // The root's menu_ is what lets GetParentMenu and IsTopLevelOfBar find this menu.
    items_->menu_ = this;
    // Any change in the image list refills the root's menu and reports the change.
    imageLink_.OnChange = [this](TObject*) {
        items_->RebuildHandle();
        MenuChanged();
    };
}

TMenu::~TMenu() {
    Destroying();
    // The items go first: they refill no menu any more once the root is going.
    items_.reset();
    // The image link lets go of its list itself; the list may already be gone, destroyed by
    // the owner both share without a word to its siblings.
}

// Owner drawing changes every item's entry type, so the root's menu is refilled.
void TMenu::SetOwnerDraw(bool value) {
    if (ownerDraw_ == value) return;
    ownerDraw_ = value;
    items_->SubItemsChanged();
}

// Change registration makes imageLink_ fire when the list changes. The free notification clears
// images_ when the list is destroyed.
void TMenu::SetImages(TCustomImageList* images) {
    if (images_ == images) return;
    if (images_) {
        images_->UnRegisterChanges(&imageLink_);
        images_->RemoveFreeNotification(this);
    }
    images_ = images;
    if (images_) {
        images_->RegisterChanges(&imageLink_);
        images_->FreeNotification(this);
    }
    items_->SubItemsChanged();
}

// When the image list goes, the items lose their pictures, so the menu is refilled unless this
// menu is itself being destroyed.
void TMenu::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == images_) {
        images_ = nullptr;
        if (!(ComponentState() & csDestroying)) items_->SubItemsChanged();
    }
}

namespace menusearch {

// Depth-first search that tries each child before that child's subitems. It never tests the
// starting item itself.
template <class Match>
TMenuItem* FindInTree(TMenuItem* item, const Match& match) {
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* child = item->Items(i);
        if (match(child)) return child;
        if (TMenuItem* deeper = FindInTree(child, match)) return deeper;
    }
    return nullptr;
}

// Each item up the tree lets its action update it; an item under a hidden or disabled parent
// cannot act.
bool ReachableAfterUpdate(TMenuItem* item) {
    // Stops below the root, which has no parent and no action. Each item is updated before its
    // Enabled and Visible are read.
    for (TMenuItem* p = item; p && p->Parent(); p = p->Parent()) {
        p->InitiateAction();
        if (!p->Enabled() || !p->Visible()) return false;
    }
    return true;
}

}  // namespace menusearch

// fkHandle uses HandleAllocated first, so the search never creates handles. Shortcut 0 matches
// nothing. The root is tested separately for fkHandle because FindInTree skips it. The menu's own
// items are searched before the merged menu, so they win on duplicates.
TMenuItem* TMenu::FindItem(UINT_PTR value, TFindItemKind kind) const {
    auto match = [value, kind](TMenuItem* item) {
        switch (kind) {
            case fkCommand: return item->Command() == value;
            case fkHandle: return item->HandleAllocated() && reinterpret_cast<UINT_PTR>(item->Handle()) == value;
            case fkShortCut: return item->ShortCut() != 0 && item->ShortCut() == value;
        }
        return false;
    };
    if (kind == fkHandle && items_->HandleAllocated() && reinterpret_cast<UINT_PTR>(items_->handle_) == value)
        return items_.get();
    if (TMenuItem* own = menusearch::FindInTree(items_.get(), match)) return own;
    TMenu* merged = MergedMenu();
    return merged ? merged->FindItem(value, kind) : nullptr;
}

// Returns false when no item of this menu or its merged menu has the command, so the caller can
// pass the message on.
bool TMenu::DispatchCommand(UINT command) {
    TMenuItem* item = FindItem(command, fkCommand);
    if (!item) return false;
    item->Click();
    return true;
}

// Only key-down messages count. The found item is clicked only if, after its actions update, it
// and every parent up to the root are enabled and visible.
bool TMenu::IsShortCut(const TMessage& message) {
    if (message.Msg != WM_KEYDOWN && message.Msg != WM_SYSKEYDOWN) return false;
    TShortCut shortCut = ::parch::ShortCut(static_cast<WORD>(message.WParam), KeyboardShiftState());
    TMenuItem* item = FindItem(shortCut, fkShortCut);
    if (!item || !menusearch::ReachableAfterUpdate(item)) return false;
    item->Click();
    return true;
}

// A plain menu shows nowhere by itself, so there is nothing to update here.
void TMenu::MenuChanged() {}

// ---------------------------------------------------------------------------------------------
// TMainMenu

void TMainMenu::MenuChanged() {
    // A merged menu is shown in another window's bar.
    if (mergedInto_ && !(mergedInto_->ComponentState() & csDestroying)) {
        // The host bar is refilled because its BarItems include this menu's items.
        mergedInto_->Items()->RebuildHandle();
        mergedInto_->MenuChanged();
    }
    HWND window = WindowHandle();
    // Without a live window, or while this menu is being destroyed, there is no bar to update.
    if (!window || !IsWindow(window) || (ComponentState() & csDestroying)) return;
    SendMessage(window, CM_MENUCHANGED, 0, 0);
    // Attaches the menu when the window does not show it yet. Otherwise only redraws the bar,
    // which the window system needs after the entries of a shown bar change.
    if (GetMenu(window) != Handle())
        SetMenu(window, Handle());
    else
        DrawMenuBar(window);
}

// Breaks both merge links so neither menu keeps a pointer to this one.
TMainMenu::~TMainMenu() {
    if (mergedInto_) mergedInto_->Unmerge(this);
    if (merged_) merged_->mergedInto_ = nullptr;
    merged_ = nullptr;
}

// One menu is merged at a time. Merging this menu, or the one already merged, does nothing, and
// null unmerges. A menu merged into another main menu is first taken out of there.
void TMainMenu::Merge(TMainMenu* menu) {
    if (menu == merged_ || menu == this) return;
    if (merged_) merged_->mergedInto_ = nullptr;
    if (menu && menu->mergedInto_) menu->mergedInto_->Unmerge(menu);
    merged_ = menu;
    if (merged_) merged_->mergedInto_ = this;
    if (ComponentState() & csDestroying) return;
    Items()->RebuildHandle();
    MenuChanged();
}

// Unmerges only the menu that is currently merged; any other menu is ignored.
void TMainMenu::Unmerge(TMainMenu* menu) {
    if (menu && menu == merged_) Merge(nullptr);
}

// Both lists run in GroupIndex order: the lower group goes first, and a group the merged menu
// has is shown from the merged menu alone.
std::vector<TMenuItem*> TMainMenu::BarItems() const {
    // This menu's top-level items, in their stored order.
    std::vector<TMenuItem*> own;
    for (int i = 0; i < Items()->Count(); ++i) own.push_back(Items()->Items(i));
    if (!merged_) return own;
    std::vector<TMenuItem*> other;
    for (int i = 0; i < merged_->Items()->Count(); ++i) other.push_back(merged_->Items()->Items(i));
    // An own item is left out when the merged menu has any top-level item of the same GroupIndex.
    auto replaced = [&other](const TMenuItem* item) {
        return std::any_of(other.begin(), other.end(),
                           [item](const TMenuItem* o) { return o->GroupIndex() == item->GroupIndex(); });
    };
    std::vector<TMenuItem*> bar;
    std::size_t i = 0;
    std::size_t j = 0;
    // Merge of the two ordered lists. With own groups 0, 1, 5 and merged groups 1, 3 the bar shows
    // own 0, merged 1, merged 3 and own 5, and own 1 is dropped. On equal groups the merged item
    // is taken first.
    while (i < own.size() || j < other.size()) {
        if (j >= other.size() || (i < own.size() && own[i]->GroupIndex() < other[j]->GroupIndex())) {
            if (!replaced(own[i])) bar.push_back(own[i]);
            ++i;
        } else {
            bar.push_back(other[j++]);
        }
    }
    return bar;
}

// ---------------------------------------------------------------------------------------------
// TPopupMenu

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

// The free notification clears popupComponent_ when the component is destroyed.
void TPopupMenu::SetPopupComponent(TComponent* component) {
    if (popupComponent_ == component) return;
    if (popupComponent_) popupComponent_->RemoveFreeNotification(this);
    popupComponent_ = component;
    if (popupComponent_) popupComponent_->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation) {
    TMenu::Notification(component, operation);
    if (operation == TOperation::opRemove && component == popupComponent_) popupComponent_ = nullptr;
}

void TPopupMenu::DoPopup() {
    if (OnPopup) OnPopup(this);
}

// Looks for a form in this order: the popup component's form, the first form among the owners,
// then the active form. A form without a window handle falls back to the application's window, and
// the result is null when there is no application either.
HWND TPopupMenu::OwnerWindow() const {
    TCustomForm* form = nullptr;
    if (auto* control = dynamic_cast<TControl*>(popupComponent_)) form = control->ParentForm();
    if (!form) {
        for (TComponent* c = Owner(); c && !form; c = c->Owner()) form = dynamic_cast<TCustomForm*>(c);
    }
    if (!form && Screen) form = Screen->ActiveForm();
    if (form && form->HandleAllocated()) return form->Handle();
    return Application ? Application->Handle() : nullptr;
}

// OnPopup runs first, so that changes it makes are in place when the top-level items update from
// their actions.
void TPopupMenu::Popup(int x, int y) {
    DoPopup();
    for (int i = 0; i < Items()->Count(); ++i) Items()->Items(i)->InitiateAction();
    // Indexed by alignment_, whose value must lie between 0 and 2.
    static constexpr UINT kAlign[] = {TPM_LEFTALIGN, TPM_RIGHTALIGN, TPM_CENTERALIGN};
    HWND owner = OwnerWindow();
    SetWindowHandle(owner);
    // The choice comes back here rather than as WM_COMMAND, so it runs once even when the
    // owner window is not a form that dispatches menu commands.
    UINT flags = kAlign[static_cast<int>(alignment_)] | TPM_RIGHTBUTTON | TPM_RETURNCMD;
    if (menuAnimation_ & maNone) flags |= TPM_NOANIMATION;
    if (menuAnimation_ & maLeftToRight) flags |= TPM_HORPOSANIMATION;
    if (menuAnimation_ & maRightToLeft) flags |= TPM_HORNEGANIMATION;
    if (menuAnimation_ & maTopToBottom) flags |= TPM_VERPOSANIMATION;
    if (menuAnimation_ & maBottomToTop) flags |= TPM_VERNEGANIMATION;
    // With TPM_RETURNCMD the call returns the chosen command, or 0 when the menu is dismissed.
    UINT command = static_cast<UINT>(TrackPopupMenu(Handle(), flags, x, y, 0, owner, nullptr));
    if (command) DispatchCommand(command);
}

// ---------------------------------------------------------------------------------------------
// Menu messages of a form

namespace menumessages {

// High word 0xFFFF with no menu means the menu closed. For a submenu the low word is its position,
// and the item that owns the submenu is returned. For any other entry the low word is the command.
TMenuItem* ItemOfSelection(WPARAM wParam, LPARAM lParam) {
    UINT flags = HIWORD(wParam);
    if (flags == 0xFFFF && !lParam) return nullptr;
    if (flags & MF_POPUP) {
        HMENU sub = GetSubMenu(reinterpret_cast<HMENU>(lParam), LOWORD(wParam));
        TMenuItem* parent = sub ? TMenuItem::FromHandle(sub) : nullptr;
        return parent;
    }
    return TMenuItem::FromCommand(LOWORD(wParam));
}

// A canvas over a device context it does not own.
class TBorrowedCanvas {
public:
    // SaveDC records the context's state, so the fonts, brushes, pens and background mode set
    // while drawing are undone in the destructor.
    explicit TBorrowedCanvas(HDC dc) : saved_(SaveDC(dc)), dc_(dc) { canvas_.SetHandle(dc); }
    ~TBorrowedCanvas() {
        // The canvas lets go of the context before it is restored, so it never touches the context
        // afterwards.
        canvas_.SetHandle(nullptr);
        RestoreDC(dc_, saved_);
    }
    TBorrowedCanvas(const TBorrowedCanvas&) = delete;
    TBorrowedCanvas& operator=(const TBorrowedCanvas&) = delete;
    TCanvas& Canvas() { return canvas_; }

private:
    TCanvas canvas_;
    int saved_;
    HDC dc_;
};

// itemID is the command AppendTo stored. The system's proposed size is the start value, and
// negative results are raised to 0.
bool Measure(MEASUREITEMSTRUCT& measure) {
    TMenuItem* item = TMenuItem::FromCommand(measure.itemID);
    if (!item) return false;
    TMeasuringDC measuring;
    TBorrowedCanvas canvas(measuring.Handle());
    int width = static_cast<int>(measure.itemWidth);
    int height = static_cast<int>(measure.itemHeight);
    item->MeasureItem(canvas.Canvas(), width, height);
    measure.itemWidth = static_cast<UINT>(std::max(width, 0));
    measure.itemHeight = static_cast<UINT>(std::max(height, 0));
    return true;
}

// Draws on the system's context through a borrowed canvas, so the context keeps its own settings
// after the item is drawn.
bool Draw(const DRAWITEMSTRUCT& draw) {
    TMenuItem* item = TMenuItem::FromCommand(draw.itemID);
    if (!item) return false;
    TBorrowedCanvas canvas(draw.hDC);
    item->DrawItem(canvas.Canvas(), draw.rcItem, draw.itemState);
    return true;
}

// A letter typed in a menu of owner-drawn items, whose texts the window system does not know:
// the enabled item whose caption underlines the letter is chosen, as the underline promises.
// 0 (nothing chosen) when none does.
LRESULT AnswerMenuChar(WPARAM wParam, LPARAM lParam) {
    // lParam is the menu the letter was typed in. Entries with a submenu are found by that
    // submenu's handle, the others by their command.
    auto* menu = reinterpret_cast<HMENU>(lParam);
    const auto typed = static_cast<char16_t>(LOWORD(wParam));
    const int count = menu ? GetMenuItemCount(menu) : 0;
    for (int position = 0; position < count; ++position) {
        HMENU sub = GetSubMenu(menu, position);
        TMenuItem* item = sub ? TMenuItem::FromHandle(sub) : TMenuItem::FromCommand(GetMenuItemID(menu, position));
        // The high word MNC_EXECUTE chooses and runs the entry at the position in the low word.
        if (item && item->Enabled() && IsAccel(typed, item->Caption())) return (MNC_EXECUTE << 16) | position;
    }
    return 0;
}

}  // namespace menumessages

// Returns true when the message was handled here, so the caller skips default processing.
bool DispatchMenuMessage(TMainMenu* formMenu, TMessage& message) {
    switch (message.Msg) {
        case WM_COMMAND:
            // A non-zero lParam means a control notification. High word 0 comes from a menu and 1
            // from an accelerator, and any other value is not a menu command.
            if (message.LParam || HIWORD(message.WParam) > 1 || !formMenu) return false;
            return formMenu->DispatchCommand(LOWORD(message.WParam));
        case WM_INITMENUPOPUP: {
            TMenuItem* item = TMenuItem::FromHandle(reinterpret_cast<HMENU>(message.WParam));
            if (!item) return false;
            // Refreshes each child from its action just before the popup opens, so it shows the
            // current caption, check and enabled state.
            for (int i = 0; i < item->Count(); ++i) item->Items(i)->InitiateAction();
            return true;
        }
        case WM_MEASUREITEM: {
            auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
            // wParam is 0 for menu items, and the structure must describe a menu. Items of other
            // code are left to the default handling.
            if (message.WParam || !measure || measure->CtlType != ODT_MENU || !menumessages::Measure(*measure))
                return false;
            message.Result = 1;
            return true;
        }
        case WM_DRAWITEM: {
            auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(message.LParam);
            if (message.WParam || !draw || draw->CtlType != ODT_MENU || !menumessages::Draw(*draw)) return false;
            message.Result = 1;
            return true;
        }
        case WM_MENUCHAR:
            message.Result = menumessages::AnswerMenuChar(message.WParam, message.LParam);
            // A 0 answer is left to the default handling.
            return message.Result != 0;
        case WM_MENUSELECT: {
            if (!Application) return false;
            // Shows the long part of the selected item's hint, or clears the hint when nothing is
            // selected.
            TMenuItem* item = menumessages::ItemOfSelection(message.WParam, message.LParam);
            Application->SetHint(item ? GetLongHint(item->Hint()) : std::string());
            return false;  // the default handling goes on
        }
        default: return false;
    }
}

}  // namespace parch
