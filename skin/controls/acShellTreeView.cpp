/*
 * Implements a tree of shell folders in which each node's Data holds a TacShellFolder that the
 * node owns; Delete frees that folder. SetRoot and SetObjectTypes go through RootChanged to
 * CreateRoot, which rebuilds the tree under one top node and passes the root on to the linked
 * combo box and list view. Children are read only when a node first expands, and are sorted by the
 * parent folder's CompareIDs. A selection change pushes the chosen folder to the linked controls
 * and moves the change watch onto it. linkedUpdate_ stops these pushes from echoing back.
 * Refreshes and the reread after a rename arrive later as posted messages handled in WndProc.
 */
#include "skin/controls/acShellCtrls.h"

#include "base/ScopedAssign.h"
#include "base/SysUtils.h"
#include "skin/controls/acBusyCursor.h"
#include "skin/controls/acShellCombo.h"
#include "skin/controls/acShellListView.h"
#include "skin/engine/sSkinnedForms.h"
#include "framework/Menus.h"
#include "platform/os/Files.h"
#include "platform/win/Messages.h"
#include "platform/win/WinUser.h"

namespace parch {

namespace shelltree {

// Brackets the tree's item updates and its skin data's, ending both on every path.
class TreeUpdateScope {
public:
    // Updates start with the items, then the skin data; the destructor ends them in the reverse
    // order.
    explicit TreeUpdateScope(TacCustomShellTreeView& tree) : tree_(tree) {
        tree_.Items().BeginUpdate();
        tree_.SkinData().BeginUpdate();
    }
    ~TreeUpdateScope() {
        tree_.SkinData().EndUpdate(false);
        tree_.Items().EndUpdate();
    }
    TreeUpdateScope(const TreeUpdateScope&) = delete;
    TreeUpdateScope& operator=(const TreeUpdateScope&) = delete;

private:
    TacCustomShellTreeView& tree_;
};

bool SameVerb(const std::string& verb, std::string_view name) {
    return SameText(verb, std::string(name));
}

}  // namespace shelltree

// Right-click selects the node under the cursor, so the shell menu, which is built from
// SelectedFolder, applies to that node. The notifier made here is replaced each time
// SetAutoRefresh runs.
TacCustomShellTreeView::TacCustomShellTreeView(TComponent* owner) : TsTreeView(owner) {
    SetRightClickSelect(true);
    notifier_ = new TacShellChangeNotifier(this);
}

// The linked views are unlinked through LinkView, which clears their back pointers and free
// notifications, before any node is freed.
TacCustomShellTreeView::~TacCustomShellTreeView() {
    // Freeing the nodes below tells no handler of selection changes.
    Destroying();
    SetShellComboBox(nullptr);
    SetShellListView(nullptr);
    delete notifier_;
    notifier_ = nullptr;
    // The nodes' folders go before the root object they hang below.
    ClearItems();
    rootFolder_.reset();
}

// A null node yields null. Any node's folder may also be null, for example after Delete has
// cleared it.
TacShellFolder* TacCustomShellTreeView::FolderOf(const TTreeNode* node) {
    return node ? static_cast<TacShellFolder*>(node->Data()) : nullptr;
}

void TacCustomShellTreeView::Loaded() {
    TsTreeView::Loaded();
    CreateRoot();
}

// The tree is rebuilt for the new window. buildingRoot_ stops a window created while CreateRoot is
// already running from starting a nested CreateRoot.
void TacCustomShellTreeView::CreateWnd() {
    TsTreeView::CreateWnd();
    ClearItems();
    SetUseShellImages(useShellImages_);
    if (!buildingRoot_) CreateRoot();
}

// Items are cleared while the window still exists, so each node goes through Delete and frees its
// folder.
void TacCustomShellTreeView::DestroyWnd() {
    ClearItems();
    TsTreeView::DestroyWnd();
}

void TacCustomShellTreeView::ClearItems() {
    shelltree::TreeUpdateScope update(*this);
    // Delete frees each node's folder.
    Items().Clear();
}

// Only the shell image list that SetUseShellImages assigned is dropped; an image list the user set
// stays.
void TacCustomShellTreeView::ClearAll() {
    ClearItems();
    rootFolder_.reset();
    if (useShellImages_ && Images() != nullptr && Images() == ShellSmallAlphaImages()) SetImages(nullptr);
}

// The data is cleared after the folder is freed so nothing reads the freed pointer.
// nodeBeingSelected_ is forgotten so SetAutoRefresh cannot use a deleted node.
void TacCustomShellTreeView::Delete(TTreeNode* node) {
    delete FolderOf(node);
    node->SetData(nullptr);
    if (node == nodeBeingSelected_) nodeBeingSelected_ = nullptr;
    TsTreeView::Delete(node);
}

// The old root is kept for ChangeRootFolder. While this tree is itself driving the linked
// controls, the value is stored without a rebuild.
void TacCustomShellTreeView::SetRoot(const TacRoot& value) {
    if (value == root_) return;  // file names differ by case
    previousRoot_ = root_;
    root_ = value;
    if (!linkedUpdate_) RootChanged();
}

void TacCustomShellTreeView::SetObjectTypes(TacShellObjectTypes value) {
    objectTypes_ = value;
    RootChanged();
}

// linkedUpdate_ stays set until return, so a linked control that calls back into SetRoot or
// SelectIdList does not start a second round. SetObjectTypes also lands here, so changing the
// types rebuilds the whole tree.
void TacCustomShellTreeView::RootChanged() {
    if (linkedUpdate_) return;
    ScopedAssign linked(linkedUpdate_, true);
    CreateRoot();
    if (shellComboBox_) shellComboBox_->SetRoot(root_);
    if (shellListView_) shellListView_->SetRoot(root_);
}

// Passing the current view does nothing. A new view is registered for free notification, so
// Notification can clear the slot when that view is destroyed, and it receives this tree's root.
template <typename View>
void TacCustomShellTreeView::LinkView(View*& slot, View* value) {
    if (value == slot) return;
    if (slot) {
        slot->SetLinkedTree(nullptr);
        RemoveFreeNotification(slot);
    }
    slot = value;
    if (!value) return;
    value->SetLinkedTree(this);
    FreeNotification(value);
    value->SetRoot(root_);
}

void TacCustomShellTreeView::SetShellComboBox(TacCustomShellComboBox* value) {
    LinkView(shellComboBox_, value);
}

void TacCustomShellTreeView::SetShellListView(TacCustomShellListView* value) {
    LinkView(shellListView_, value);
}

// A view being removed only has its slot cleared; SetLinkedTree is not called on a component that
// is going away.
void TacCustomShellTreeView::Notification(TComponent* component, TOperation operation) {
    TsTreeView::Notification(component, operation);
    if (operation != TOperation::opRemove || component == nullptr) return;
    if (component == shellComboBox_) shellComboBox_ = nullptr;
    if (component == shellListView_) shellListView_ = nullptr;
}

void TacCustomShellTreeView::UpdateLinked(LPCITEMIDLIST absoluteId) {
    if (!absoluteId) return;
    // The ID may belong to a node the linked controls' callbacks re-read: they get a copy.
    TIdList id = CopyIdList(absoluteId);
    if (shellComboBox_) shellComboBox_->TreeUpdate(id.get());
    if (shellListView_) shellListView_->TreeUpdate(id.get());
}

// While the component loads or is designed, nothing is built; Loaded calls this again afterwards.
void TacCustomShellTreeView::CreateRoot() {
    if (ComponentState() & (csLoading | csDesigning)) return;
    // A failure is held back and rethrown only after the tree is rebuilt from whatever root is
    // still held, so the caller sees the error with the kept root shown.
    std::string heldBack;
    try {
        // The old root stays until the new one stands (replaced on success, kept on a failure).
        rootFolder_ = ChangeRootFolder(nullptr, previousRoot_, root_);
    } catch (const Exception& error) {
        heldBack = error.Message();
    }
    if (rootFolder_ && HandleAllocated()) {
        ScopedAssign building(buildingRoot_, true);
        ClearItems();
        TTreeNode* top = Items().Add(nullptr, "");
        // The top node gets its own folder object, apart from rootFolder_, because Delete frees
        // each node's folder and rootFolder_ is freed on its own.
        auto* folder = new TacShellFolder(nullptr, rootFolder_->ShellFolder(), rootFolder_->AbsoluteID());
        top->SetData(folder);
        // A named root takes the shell's display name. Any other root shows its last '/'-separated
        // part: "C:/Data/Docs/" loses its trailing slash and shows "Docs", and "/" stays "/".
        // Backslashes do not split the name.
        if (RootFolderIndex(root_) >= 0) {
            top->SetText(ItemDisplayName(ShellDesktop().get(), rootFolder_->AbsoluteID(), SHGDN_NORMAL, showExt_));
        } else {
            std::string caption = root_;
            while (caption.size() > 1 && caption.back() == '/') caption.pop_back();
            std::size_t slash = caption.rfind('/');
            if (slash != std::string::npos && slash + 1 < caption.size()) caption = caption.substr(slash + 1);
            top->SetText(caption);
        }
        SetNodeImages(top, folder->AbsoluteID());
        top->SetHasChildren(folder->HasSubFolders());
        top->Expand(false);
        top->SetSelected(true);
        // The watch moves to the new root (the selection above does not move it while the
        // tree rebuilds); left on the old folder it would refresh on changes shown nowhere.
        if (autoRefresh_) SetAutoRefresh(true);
    }
    if (!heldBack.empty()) throw Exception(heldBack);
}

void TacCustomShellTreeView::SetNodeImages(TTreeNode* node, LPCITEMIDLIST absoluteId) {
    // A shell image index is set only when shell images are in use.
    if (!useShellImages_) return;
    node->SetImageIndex(ShellIconIndex(absoluteId, false, false));
    int open = ShellIconIndex(absoluteId, false, true);
    // An open-state index of 0 is treated as none, so the closed icon is shown for the selected
    // state as well.
    node->SetSelectedIndex(open == 0 ? node->ImageIndex() : open);
}

// Expanding only ever reads a folder: an item that is no folder is never opened from here.
bool TacCustomShellTreeView::CanExpand(TTreeNode* node) {
    bool allowed = TsTreeView::CanExpand(node);
    if (!allowed || !node) return allowed;
    TacShellFolder* folder = FolderOf(node);
    // Only a node that claims children but has none loaded is read, so each node is read once. Its
    // expand button then follows the real count, so a container that lists nothing loses it.
    if (folder && folder->IsContainer({}, true) && node->HasChildren() && node->Count() == 0) PopulateNode(node);
    node->SetHasChildren(node->Count() > 0);
    return allowed;
}

// A node without a folder, or whose folder has no shell folder, stays empty.
void TacCustomShellTreeView::PopulateNode(TTreeNode* node) {
    TacShellFolder* folder = FolderOf(node);
    if (!folder || !folder->ShellFolder()) return;
    TacBusyCursor busy(*this);
    shelltree::TreeUpdateScope update(*this);
    std::shared_ptr<IEnumIDList> items;
    try {
        // A failed or empty enumeration leaves the node without children, as a raised exception
        // does.
        if (folder->ShellFolder()->EnumObjects(ObjectTypesToEnumFlags(objectTypes_), items) != S_OK || !items) return;
    } catch (const Exception&) {
        // A folder that cannot be listed gets no children.
        return;
    }
    // A failure while the children are added (an OnAddFolder that raises) reaches the caller.
    LPITEMIDLIST next = nullptr;
    // Each child node is added before AddNode fills it, and AddNode may delete it again. Sorting
    // happens once, after all children are in.
    while (items->Next(1, &next, nullptr) == S_OK) {
        TIdList id(next);
        TTreeNode* child = Items().AddChild(node, "");
        AddNode(child, id.get(), node);
    }
    SortChildren(node);
}

// The parent must have a folder, because it is dereferenced without a check. When non-folders are
// shown, the expand button follows whether the folder lists any item at all, not only subfolders.
// If OnAddFolder sets canAdd to false, the node is deleted and Delete frees the new folder.
bool TacCustomShellTreeView::AddNode(TTreeNode* node, LPCITEMIDLIST relativeId, TTreeNode* parent) {
    TacShellFolder* parentFolder = FolderOf(parent);
    auto* folder = new TacShellFolder(
        parentFolder, BindShellFolder(parentFolder->ShellFolder().get(), relativeId, nullptr), relativeId);
    node->SetData(folder);
    node->SetText(folder->ShownName(showExt_));
    SetNodeImages(node, folder->AbsoluteID());
    node->SetHasChildren(folder->HasSubFolders());
    if (objectTypes_.Contains(TacShellObjectType::otNonFolders) && folder->ShellFolder())
        node->SetHasChildren(FolderHasItems(folder->ShellFolder().get(), ObjectTypesToEnumFlags(objectTypes_)));
    bool canAdd = true;
    if (OnAddFolder) OnAddFolder(folder, canAdd);
    if (!canAdd) Items().Delete(node);
    return canAdd;
}

void TacCustomShellTreeView::SortChildren(TTreeNode* node) {
    TacShellFolder* folder = FolderOf(node);
    if (!folder || !folder->ShellFolder()) return;
    std::shared_ptr<IShellFolder> shellFolder = folder->ShellFolder();
    // The comparator holds the shell folder by shared pointer, so it stays alive while AlphaSort
    // runs.
    OnCompare = [shellFolder](TObject*, TTreeNode* a, TTreeNode* b, int, int& compare) {
        HRESULT order = shellFolder->CompareIDs(0, FolderOf(a)->RelativeID(), FolderOf(b)->RelativeID());
        // The low 16 bits of CompareIDs' result are read as a signed value: 0x0000FFFF gives -1
        // and 0x00000001 gives 1.
        compare = static_cast<std::int16_t>(order & 0xFFFF);
    };
    node->AlphaSort(false);
    // The comparator is cleared so later sorts do not use this folder.
    OnCompare = nullptr;
}

TTreeNode* TacCustomShellTreeView::FindNodeByIdList(LPCITEMIDLIST absoluteId, TTreeNode* start) const {
    if (!start) return nullptr;
    std::shared_ptr<IShellFolder> desktop = ShellDesktop();
    const int level = start->Level();
    // Walks start and then its descendants in GetNext order, and stops at the first later node
    // whose level is not deeper than start's. For a level-1 start, that is its next sibling.
    for (TTreeNode* node = start; node && (node == start || node->Level() > level); node = node->GetNext()) {
        TacShellFolder* folder = FolderOf(node);
        // IDs are compared as absolute IDs under the desktop, where 0 means the same item.
        if (folder && desktop->CompareIDs(0, folder->AbsoluteID(), absoluteId) == 0) return node;
    }
    return nullptr;
}

std::string TacCustomShellTreeView::GetPath() const {
    TacShellFolder* folder = SelectedFolder();
    return folder ? folder->ParsingName() : std::string();
}

void TacCustomShellTreeView::SetPath(const std::string& path) {
    std::string expanded = ExpandFileName(path);
    ULONG eaten = static_cast<ULONG>(expanded.size());
    LPITEMIDLIST id = nullptr;
    // A failed parse frees any ID it returned before throwing "Error Setting Path".
    if (FAILED(ShellDesktop()->ParseDisplayName(expanded, &eaten, &id, nullptr)) || !id) {
        FreeIdList(id);
        throw Exception("Error Setting Path");
    }
    TIdList owned(id);
    // During a linked update the path is still parsed and checked, but the selection does not
    // move.
    if (!linkedUpdate_) SelectIdList(owned.get());
}

TacShellFolder* TacCustomShellTreeView::SelectedFolder() const {
    return FolderOf(Selected());
}

TacShellFolder* TacCustomShellTreeView::Folders(int index) const {
    return FolderOf(const_cast<TacCustomShellTreeView*>(this)->Items().Item(index));
}

void TacCustomShellTreeView::SelectIdList(LPCITEMIDLIST absoluteId) {
    // Does nothing during a linked update, while loading, or for a null ID. The check below also
    // skips the case where the ID is already selected.
    if (linkedUpdate_ || (ComponentState() & csLoading) || !absoluteId) return;
    TacShellFolder* selected = SelectedFolder();
    if (selected && SameIdLists(selected->AbsoluteID(), absoluteId)) return;
    TTreeNode* start = Items().GetFirstNode();
    if (!start) return;
    ScopedAssign linked(linkedUpdate_, true);
    {
        shelltree::TreeUpdateScope update(*this);
        // For each prefix found, that node is expanded, which reads its children through
        // CanExpand. The search then starts from it. A prefix that is not found leaves the start
        // where it was.
        for (const TIdList& prefix : IdListPrefixes(absoluteId)) {
            if (TTreeNode* found = FindNodeByIdList(prefix.get(), start)) {
                found->Expand(false);
                start = found;
            }
        }
    }
    // Selecting happens with linkedUpdate_ set, so CanChange does not push to the linked controls;
    // the call below pushes once instead.
    if (TTreeNode* node = FindNodeByIdList(absoluteId, start)) {
        node->SetSelected(true);
        node->MakeVisible();
        UpdateLinked(FolderOf(node)->AbsoluteID());
    }
}

void TacCustomShellTreeView::RefreshNode(TTreeNode* node) {
    TacShellFolder* folder = FolderOf(node);
    if (!folder || !folder->ShellFolder()) return;
    // The top visible node, the selection and every expanded node below this one are saved as
    // copied IDs, because the nodes are freed below.
    TacShellFolder* topFolder = FolderOf(TopItem());
    TIdList topId = topFolder ? CopyIdList(topFolder->AbsoluteID()) : nullptr;
    TIdList selectedId = SelectedFolder() ? CopyIdList(SelectedFolder()->AbsoluteID()) : nullptr;
    std::vector<TIdList> expandedIds;
    for (TTreeNode* n = node; n && (n == node || n->Level() > node->Level()); n = n->GetNext())
        if (n->Expanded() && FolderOf(n)) expandedIds.push_back(CopyIdList(FolderOf(n)->AbsoluteID()));
    {
        shelltree::TreeUpdateScope update(*this);
        // A fresh node is read next to the old one before the old node is deleted. Deleting it
        // frees the old subtree's folders.
        TTreeNode* fresh = Items().Insert(node, "");
        auto* freshFolder = new TacShellFolder(FolderOf(node->Parent()), folder->ShellFolder(), folder->RelativeID());
        fresh->SetData(freshFolder);
        fresh->SetHasChildren(true);
        PopulateNode(fresh);
        SetNodeImages(fresh, freshFolder->AbsoluteID());
        fresh->SetHasChildren(fresh->Count() > 0 || freshFolder->HasSubFolders());
        // The top node keeps the caption its root gave it.
        fresh->SetText(node->Parent() ? freshFolder->ShownName(showExt_) : node->Text());
        Items().Delete(node);
        // Expansion is restored by ID. An item that no longer exists is skipped.
        for (const TIdList& id : expandedIds)
            if (TTreeNode* counterpart = FindNodeByIdList(id.get(), fresh)) counterpart->Expand(false);
    }
    // Selection and scroll position are restored after the update scope ends. If the item is gone,
    // neither moves.
    if (selectedId)
        if (TTreeNode* again = FindNodeByIdList(selectedId.get(), Items().GetFirstNode())) again->SetSelected(true);
    if (topId)
        if (TTreeNode* again = FindNodeByIdList(topId.get(), Items().GetFirstNode())) again->MakeVisible();
}

void TacCustomShellTreeView::RefreshSelected() {
    if (Selected()) RefreshNode(Selected());
}

void TacCustomShellTreeView::Change(TTreeNode* node) {
    // While the tree is destroyed, changes are not passed on. This pairs with Destroying() in the
    // destructor.
    if (!(ComponentState() & csDestroying)) TsTreeView::Change(node);
}

bool TacCustomShellTreeView::CanChange(TTreeNode* node) {
    if (ComponentState() & csDestroying) return true;
    bool allowed = TsTreeView::CanChange(node);
    if (allowed && !linkedUpdate_ && node) {
        // autoRefresh_ is off while the linked controls follow, so a CreateRoot reached from their
        // callbacks does not recreate the watch.
        const bool watching = autoRefresh_;
        autoRefresh_ = false;
        TacShellFolder* shown = FolderOf(node);
        // A node that is no folder shows its parent's folder in the linked controls.
        if (shown && !shown->IsContainer({}, true) && shown->Parent()) shown = shown->Parent();
        if (shown) {
            ScopedAssign linked(linkedUpdate_, true);
            UpdateLinked(shown->AbsoluteID());
        }
        // Selected() still names the old node at this point, so SetAutoRefresh reads the new one
        // through nodeBeingSelected_.
        nodeBeingSelected_ = node;
        SetAutoRefresh(watching);
        nodeBeingSelected_ = nullptr;
    }
    return allowed;
}

void TacCustomShellTreeView::SetAutoRefresh(bool value) {
    autoRefresh_ = value;
    // While loading or designing, only the flag is stored.
    if (ComponentState() & (csLoading | csDesigning)) return;
    delete notifier_;
    notifier_ = nullptr;
    if (!value) return;
    notifier_ = new TacShellChangeNotifier(this);
    notifier_->SetWatchSubTree(false);
    // Watches only the chosen folder, not its subfolders. That is the node about to be selected
    // or, if none, the root folder.
    TacShellFolder* watched = nodeBeingSelected_ ? FolderOf(nodeBeingSelected_) : rootFolder_.get();
    if (watched) notifier_->SetRoot(watched->ParsingName());
    notifier_->SetOnChange([this] { RequestRefresh(); });
}

// The notifier already waits for a burst to end; one posted refresh at a time is read.
void TacCustomShellTreeView::RequestRefresh() {
    if (refreshPosted_ || !HandleAllocated()) return;
    refreshPosted_ = true;
    PostMessage(Handle(), kRefreshMessage, 0, 0);
}

// The new name stands once the window has ended the edit; the parent's folder is read again
// afterwards, from the message loop, so the edited node is not freed under the ending edit.
void TacCustomShellTreeView::Edit(TTreeNode* node, std::string& text) {
    TsTreeView::Edit(node, text);
    TacShellFolder* folder = FolderOf(node);
    if (text.empty() || !folder) return;
    // A rename the shell refuses restores the old caption in text.
    if (!folder->RenameTo(text)) {
        text = node->Text();  // an item that cannot be renamed keeps its caption
        return;
    }
    node->SetText(text);
    TacShellFolder* parent = FolderOf(node->Parent());
    if (!parent || !HandleAllocated()) return;
    // Only the latest parent is kept. Several renames made before the message arrives cause one
    // reread, of the last parent.
    renamedParentId_ = CopyIdList(parent->AbsoluteID());
    if (!rereadPosted_) {
        rereadPosted_ = true;
        PostMessage(Handle(), kRereadAfterRenameMessage, 0, 0);
    }
}

void TacCustomShellTreeView::RereadAfterRename() {
    rereadPosted_ = false;
    // The parent is looked up again by ID because its node may have been replaced meanwhile. If it
    // is gone, nothing is read.
    TIdList id = std::move(renamedParentId_);
    if (!id) return;
    if (TTreeNode* parent = FindNodeByIdList(id.get(), Items().GetFirstNode())) RefreshNode(parent);
}

void TacCustomShellTreeView::SetUseShellImages(bool value) {
    useShellImages_ = value;
    // Turning shell images on replaces only an empty list or the shell list, so a user list stays.
    // Turning them off removes only the shell list.
    if (value && (!Images() || Images() == ShellSmallAlphaImages())) {
        SetImages(ShellSmallAlphaImages());
    } else if (!value && Images() == ShellSmallAlphaImages()) {
        SetImages(nullptr);
    }
    ApplyImageList();
}

void TacCustomShellTreeView::ApplyImageList() {
    if (!HandleAllocated()) return;
    HIMAGELIST list = Images() ? Images()->Handle() : nullptr;
    // settingImageList_ lets this message through to the base in WndProc. TVM_SETIMAGELIST from
    // any other sender is turned into this call.
    ScopedAssign guard(settingImageList_, true);
    SendMessage(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(list));
}

void TacCustomShellTreeView::GetImageIndex(TTreeNode* node) {
    // Without an image list, the base is not asked for an index.
    if (Images()) TsTreeView::GetImageIndex(node);
}

void TacCustomShellTreeView::GetSelectedIndex(TTreeNode* node) {
    if (Images()) TsTreeView::GetSelectedIndex(node);
}

void TacCustomShellTreeView::DoContextPopup(POINT mousePos, bool& handled) {
    // The shell menu is shown when AutoContextMenus is on and there is no menu that pops up by
    // itself. Otherwise the base handles the popup.
    if (autoContextMenus_ && (!PopupMenu() || !PopupMenu()->AutoPopup())) {
        ShowShellContextMenu(this, SelectedFolder(), mousePos.x, mousePos.y);
        return;
    }
    TsTreeView::DoContextPopup(mousePos, handled);
}

// "open" leaves the process's current folder alone: the opener is given the item's folder.
void TacCustomShellTreeView::HandleVerb(const std::string& verb, bool& handled) {
    // Only "rename" is handled here, by editing the selected node. Other verbs are left to the
    // shell.
    if (shelltree::SameVerb(verb, "rename") && Selected()) {
        Selected()->EditText();
        handled = true;
    }
}

void TacCustomShellTreeView::VerbCompleted(const std::string& verb, bool succeeded) {
    TTreeNode* node = Selected();
    if (!succeeded || !node) return;
    if (shelltree::SameVerb(verb, "delete")) {
        TacShellFolder* folder = FolderOf(node);
        // After "delete", the node is removed only if its parsing name no longer exists as a file
        // or a folder.
        if (folder && !FileExists(folder->ParsingName()) && !DirectoryExists(folder->ParsingName())) node->Delete();
    } else if (shelltree::SameVerb(verb, "paste")) {
        RefreshNode(node);
    }
}

void TacCustomShellTreeView::WndProc(TMessage& message) {
    switch (message.Msg) {
        case WM_INITMENUPOPUP:
        case WM_MEASUREITEM:
        case WM_MENUCHAR:
            // While a shell context menu is tracked, these menu messages go to it so it can fill
            // and draw its submenus. They never reach the base, even when no menu is tracked.
            if (IContextMenu2* menu = TrackedShellContextMenu()) {
                menu->HandleMenuMsg(message.Msg, message.WParam, message.LParam);
                message.Result = 0;
            }
            return;
        case TVM_SETIMAGELIST:
            if (!settingImageList_) {
                ApplyImageList();
                return;
            }
            break;
        case kRefreshMessage:
            // The flag is cleared before refreshing, so a change reported during the refresh can
            // post again.
            refreshPosted_ = false;
            RefreshSelected();
            return;
        case kRereadAfterRenameMessage: RereadAfterRename(); return;
        case WM_NCPAINT:
            // The frame is painted again when the suspension ends.
            if (SkinPaintingSuspended()) return;
            break;
        default: break;
    }
    TsTreeView::WndProc(message);
}

}  // namespace parch
