#include "skin/controls/acShellListView.h"

#include <algorithm>
#include <filesystem>

#include "base/ScopeExit.h"
#include "platform/win/ListViewClass.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/Input.h"
#include "skin/controls/acBusyCursor.h"
#include "skin/frames/acListViewAdapter.h"

namespace parch {

namespace {

struct TacShellListColumn {
    const char* caption;
    TAlignment alignment;
    int characters;
};

// The columns of a file-system folder whose shell gives no column descriptions.
constexpr TacShellListColumn kFileSystemColumns[] = {{"Name", taLeftJustify, 25},
                                                     {"Size", taRightJustify, 10},
                                                     {"Type", taLeftJustify, 10},
                                                     {"Modified", taLeftJustify, 14}};

TAlignment AlignmentOfFormat(int format) {
    switch (format & 3) {
        case LVCFMT_RIGHT: return taRightJustify;
        case LVCFMT_CENTER: return taCenter;
        default: return taLeftJustify;
    }
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// Sets the list's linked-update flag for the scope's life, giving back the value it had.
class ShellListLinkedScope {
public:
    explicit ShellListLinkedScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
    ~ShellListLinkedScope() { flag_ = saved_; }
    ShellListLinkedScope(const ShellListLinkedScope&) = delete;
    ShellListLinkedScope& operator=(const ShellListLinkedScope&) = delete;

private:
    bool& flag_;
    bool saved_;
};

}  // namespace

TacCustomShellListView::TacCustomShellListView(TComponent* owner) : TsCustomListView(owner) {
    SetOwnerData(true);
    SetHideSelection(false);
}

TacCustomShellListView::~TacCustomShellListView() {
    // The tree hears of the end here too: components of one owner that it frees one by one
    // are not told of each other.
    if (linkedTree_) linkedTree_->SetShellListView(nullptr);
    // The watcher goes first: no change may reach a list that is half gone.
    delete notifier_;
    notifier_ = nullptr;
    folders_.clear();
    rootFolder_.reset();
}

void TacCustomShellListView::HookCustomDraw(bool) {}

void TacCustomShellListView::CreateWnd() {
    TsCustomListView::CreateWnd();
    if (HandleAllocated()) {
        SendMessage(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(ShellSmallImages()));
        SendMessage(Handle(), LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(ShellLargeImages()));
    }
    ResolveRoot();
    Populate();
}

void TacCustomShellListView::DestroyWnd() {
    ClearFolders();
    TsCustomListView::DestroyWnd();
}

void TacCustomShellListView::Loaded() {
    TsCustomListView::Loaded();
    SetAutoRefresh(autoRefresh_);
}

void TacCustomShellListView::Notification(TComponent* component, TOperation operation) {
    TsCustomListView::Notification(component, operation);
    if (operation == TOperation::opRemove && component != nullptr && component == linkedTree_) linkedTree_ = nullptr;
}

void TacCustomShellListView::ResolveRoot() {
    // The old root stays until the new one stands (replaced on success, kept on a failure).
    rootFolder_ = ChangeRootFolder(nullptr, previousRoot_, root_, ReportError);
}

void TacCustomShellListView::SetRoot(const TacRoot& value) {
    if (value == root_) return;  // file names differ by case
    previousRoot_ = root_;
    root_ = value;
    ResolveRoot();
    rootByName_ = true;
    Populate();
}

void TacCustomShellListView::SetFileMask(const std::string& mask) {
    fileMask_ = mask;
    Populate();
}

void TacCustomShellListView::ClearFolders() {
    if ((ComponentState() & csDestroying) == 0) Items().SetCount(0);
    folders_.clear();
}

void TacCustomShellListView::Populate() {
    if (linkedUpdate_ || (ComponentState() & csLoading) != 0 || rootFolder_ == nullptr) return;
    ShellListLinkedScope linked(linkedUpdate_);
    const bool watching = autoRefresh_;
    SetAutoRefresh(false);
    SyncLinked();
    EnumerateFolder();
    if (ViewStyle() == vsReport) BuildColumns();
    SetAutoRefresh(watching);
}

void TacCustomShellListView::SyncLinked() {
    const bool byName = rootByName_;
    rootByName_ = false;
    if (!linkedTree_) return;
    if (byName) {
        linkedTree_->SetRoot(root_);
    } else {
        // The tree may re-read what the root folder came from: it gets a copy.
        TIdList id = CopyIdList(rootFolder_->AbsoluteID());
        linkedTree_->SelectIdList(id.get());
    }
}

void TacCustomShellListView::EnumerateFolder() {
    if (((ComponentState() & csLoading) != 0 && !HandleAllocated()) || rootFolder_ == nullptr) return;
    TacBusyCursor busy(*this);
    // The skin's painting waits with the items while the list fills; both end on every path.
    SkinData().BeginUpdate();
    ScopeExit skinUpdated([this] { SkinData().EndUpdate(false); });
    TListItems::UpdateGuard guard(Items());
    ClearFolders();
    TacFolderFill fill;
    fill.objectTypes = ObjectTypes;
    fill.fileMask = fileMask_;
    fill.sortItems = SortItems;
    fill.onAddFolder = OnAddFolder;
    // A folder removed meanwhile can no longer be bound and would stand on the desktop's
    // interface: it lists nothing rather than the desktop's items.
    const std::string path = rootFolder_->ParsingName();
    std::error_code error;
    const bool vanished = !path.empty() && path.front() == '/' && !std::filesystem::is_directory(path, error);
    if (!vanished) folders_ = EnumerateShellFolder(*rootFolder_, fill);
    Items().SetCount(FolderCount());
}

void TacCustomShellListView::BuildColumns() {
    if (rootFolder_ == nullptr || !rootFolder_->ShellFolder()) return;
    {
        if (HandleAllocated()) SendMessage(Handle(), WM_SETREDRAW, 0, 0);
        // Drawing comes back also when the shell's column answers raise.
        ScopeExit redraw([this] {
            if (!HandleAllocated()) return;
            SendMessage(Handle(), WM_SETREDRAW, 1, 0);
            InvalidateRect(Handle(), nullptr, true);
        });
        TListColumns& columns = Columns();
        columns.Clear();
        rootFolder_->SetOwnerWindow(HandleAllocated() ? Handle() : nullptr);
        const int charWidth = std::max(1, Canvas().HandleAllocated() ? Canvas().TextWidth("X") : 7);
        std::vector<std::string> captions;
        // False for a caption already added (ignoring case), which is not added again.
        auto addColumn = [&](const std::string& caption, TAlignment alignment, int characters) {
            if (caption.empty()) return true;
            for (const std::string& taken : captions)
                if (SameTextIgnoringCase(taken, caption)) return false;
            captions.push_back(caption);
            TListColumn* column = columns.Add();
            column->SetCaption(caption);
            column->SetAlignment(alignment);
            column->SetWidth(characters * charWidth);
            return true;
        };
        if (auto folder2 = rootFolder_->GetShellFolder2Intf()) {
            bool secondarySeen = false;
            SHELLDETAILS details;
            for (UINT c = 0; folder2->GetDetailsOf(nullptr, c, &details) == S_OK; ++c) {
                SHCOLSTATEF state = 0;
                folder2->GetDefaultColumnState(c, &state);
                const bool secondary = (state & SHCOLSTATE_SECONDARYUI) != 0;
                if (secondarySeen && !secondary) break;
                secondarySeen = secondarySeen || secondary;
                addColumn(StrRetText(nullptr, details.str), AlignmentOfFormat(details.fmt), details.cxChar);
            }
        } else if (auto detailsIntf = rootFolder_->GetShellDetailsIntf()) {
            // These columns end at the first caption that comes again.
            SHELLDETAILS details;
            for (UINT c = 0; detailsIntf->GetDetailsOf(nullptr, c, &details) == S_OK; ++c)
                if (!addColumn(StrRetText(nullptr, details.str), AlignmentOfFormat(details.fmt), details.cxChar)) break;
        } else if (rootFolder_->Attributes().Contains(TacItemAttribute::iaFileSystem)) {
            for (const TacShellListColumn& column : kFileSystemColumns)
                addColumn(column.caption, column.alignment, column.characters);
        } else {
            addColumn("Name", taLeftJustify, 25);
        }
    }
    // The skinned scroll bars take the width of the new columns.
    if (SkinData().IsSkinned())
        if (TacListViewWnd* adapter = ScrollAdapter()) adapter->UpdateScrollInfo(true);
}

TacShellFolder* TacCustomShellListView::FolderAt(int index) const {
    return index >= 0 && index < FolderCount() ? folders_[static_cast<std::size_t>(index)].get() : nullptr;
}

TacShellFolder* TacCustomShellListView::SelectedFolder() const {
    return FolderAt(ItemIndex());
}

bool TacCustomShellListView::OwnerDataFetch(TListItem* item, TItemRequest request) {
    TacShellFolder* folder = item != nullptr ? FolderAt(item->Index()) : nullptr;
    if (folder == nullptr) return TsCustomListView::OwnerDataFetch(item, request);
    item->SetCaption(folder->ShownName(ShowExt));
    if ((request & irImage) != 0) item->SetImageIndex(folder->IconIndex(ViewStyle() == vsIcon));
    if (ViewStyle() == vsReport && Columns().Count() > 1) {
        const int count = Columns().Count();
        try {
            folder->LoadColumnDetails(rootFolder_.get(), HandleAllocated() ? Handle() : nullptr, count);
            item->SubItems().Clear();
            for (int c = 1; c < count; ++c) item->SubItems().Add(folder->ColumnText(c));
        } catch (const Exception&) {
            // An item that vanished since the folder was read shows its name alone.
            item->SubItems().Clear();
        }
    }
    return true;
}

int TacCustomShellListView::OwnerDataFind(TItemFind find, const std::string& findString, bool wrap, int startIndex) {
    if (find != ifPartialString && find != ifExactString) return -1;
    return FindNamePrefix([this](int index) { return folders_[static_cast<std::size_t>(index)]->ShownName(ShowExt); },
                          FolderCount(), findString, wrap, startIndex);
}

void TacCustomShellListView::BrowseTo(LPCITEMIDLIST absoluteId) {
    if (absoluteId == nullptr || linkedUpdate_) return;
    if (rootFolder_ != nullptr && SameIdLists(rootFolder_->AbsoluteID(), absoluteId)) return;
    TIdList copy = CopyIdList(absoluteId);
    ClearFolders();
    rootFolder_ = CreateRootFolder(copy.get());
    rootByName_ = false;
    Populate();
}

void TacCustomShellListView::TreeUpdate(LPCITEMIDLIST absoluteId) {
    if (linkedUpdate_ || absoluteId == nullptr) return;
    if (rootFolder_ == nullptr || !SameIdLists(rootFolder_->AbsoluteID(), absoluteId)) BrowseTo(absoluteId);
}

void TacCustomShellListView::GoUp() {
    if (rootFolder_ == nullptr) return;
    TIdList parent = CopyIdList(rootFolder_->AbsoluteID());
    DropLastIdItem(parent.get());
    BrowseTo(parent.get());
}

void TacCustomShellListView::Refresh() {
    if (rootFolder_ == nullptr) return;
    const int selected = ItemIndex();
    ClearSelection();
    TIdList id = CopyIdList(rootFolder_->AbsoluteID());
    ClearFolders();
    rootFolder_ = CreateRootFolder(id.get());
    Populate();
    // The last row keeps its selection as every other row does.
    if (selected >= 0 && selected < Items().Count()) SelectRow(selected);
}

void TacCustomShellListView::SelectRow(int index) {
    // Straight to the window: an owner-data list fills one scratch item for every row, so an
    // item in hand changes its row as soon as another row is looked at.
    if (!HandleAllocated()) return;
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
}

void TacCustomShellListView::EditSelected() {
    if (TListItem* item = Selected()) item->EditCaption();
}

void TacCustomShellListView::OpenSelected() {
    TacShellFolder* folder = SelectedFolder();
    if (folder == nullptr) return;
    if (folder->IsContainer({}, true)) {
        TIdList id = CopyIdList(folder->AbsoluteID());
        BrowseTo(id.get());
    } else {
        folder->OpenWithShell();
    }
}

void TacCustomShellListView::KeyDown(WORD& key, TShiftState shift) {
    if (NavigateOnOpen) {
        if (key == VK_BACK && !IsEditing()) {
            GoUp();
        } else if (key == VK_RETURN && (shift & ssAlt) != 0) {
            if (TacShellFolder* folder = SelectedFolder()) folder->RunVerb("properties");
            key = 0;
        } else if (key == VK_RETURN) {
            OpenSelected();
        } else if (key == VK_F1 + 4) {
            Refresh();
        }
    }
    TsCustomListView::KeyDown(key, shift);
}

void TacCustomShellListView::DblClick() {
    if (NavigateOnOpen) OpenSelected();
    TsCustomListView::DblClick();
}

void TacCustomShellListView::DoContextPopup(POINT mousePos, bool& handled) {
    if (AutoContextMenus && SelectedFolder() != nullptr) {
        ShowShellContextMenu(this, SelectedFolder(), mousePos.x, mousePos.y);
        handled = true;
        return;
    }
    TsCustomListView::DoContextPopup(mousePos, handled);
}

void TacCustomShellListView::Edit(TListItem* item, std::string& text) {
    TsCustomListView::Edit(item, text);
    TacShellFolder* folder = item != nullptr ? FolderAt(item->Index()) : nullptr;
    if (folder == nullptr || text.empty() || text == folder->ShownName(ShowExt)) return;
    folder->RenameTo(text);
    item->Update();
}

void TacCustomShellListView::HandleVerb(const std::string& verb, bool& handled) {
    if (verb == "rename") {
        EditSelected();
        handled = true;
    }
    // "open" starts the opener in the item's folder (the context menu gives it that folder);
    // this process's own current folder is never touched.
}

void TacCustomShellListView::VerbCompleted(const std::string& verb, bool succeeded) {
    if (succeeded && (verb == "delete" || verb == "paste")) Refresh();
}

void TacCustomShellListView::WatchRootFolder() {
    delete notifier_;
    notifier_ = nullptr;
    if (!autoRefresh_ || rootFolder_ == nullptr) return;
    const std::string path = rootFolder_->ParsingName();
    if (path.empty() || path.front() != '/') return;
    notifier_ = new TacShellChangeNotifier(nullptr);
    notifier_->SetWatchSubTree(false);
    notifier_->SetRoot(path);
    notifier_->SetOnChange([this] { Refresh(); });
}

void TacCustomShellListView::SetAutoRefresh(bool value) {
    autoRefresh_ = value;
    if ((ComponentState() & (csLoading | csDesigning)) != 0) return;
    WatchRootFolder();
}

void TacCustomShellListView::WndProc(TMessage& message) {
    if (message.Msg == WM_DRAWITEM || message.Msg == WM_MEASUREITEM || message.Msg == WM_INITMENUPOPUP ||
        message.Msg == WM_MENUCHAR) {
        if (IContextMenu2* menu = TrackedShellContextMenu()) {
            menu->HandleMenuMsg(message.Msg, message.WParam, message.LParam);
            message.Result = 0;
        }
        // Items drawn while the list rebuilds and drives its linked tree belong to a list that
        // no longer stands.
        if (message.Msg == WM_DRAWITEM && linkedUpdate_) return;
    }
    TsCustomListView::WndProc(message);
    if (message.Msg == WM_STYLECHANGED && ViewStyle() == vsReport && (ComponentState() & csLoading) == 0)
        BuildColumns();
}

}  // namespace parch
