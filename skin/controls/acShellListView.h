#pragma once
// TacCustomShellListView, the skinned list view of one shell folder: its items as a virtual
// list with the shell's icons, the shell's columns in report view, navigation into folders and
// back up, renaming in place, a file-name mask, and refreshing on changes of the folder. Items
// are drawn by the platform in the skin's colours; frame, scroll bars and header are skinned.

#include <memory>
#include <string>
#include <vector>

#include "skin/controls/acShellCtrls.h"
#include "skin/controls/sListView.h"

namespace parch {

class TacCustomShellListView : public TsCustomListView, public IacShellVerbHandler {
public:
    explicit TacCustomShellListView(TComponent* owner);
    ~TacCustomShellListView() override;

    const TacRoot& Root() const { return root_; }
    void SetRoot(const TacRoot& value);
    TacShellFolder* RootFolder() const { return rootFolder_.get(); }

    bool AutoContextMenus = true;
    bool NavigateOnOpen = true;
    bool SortItems = true;
    TacShellObjectTypes ObjectTypes{TacShellObjectType::otFolders, TacShellObjectType::otNonFolders};
    TacShowExtension ShowExt = TacShowExtension::seSystem;
    const std::string& FileMask() const { return fileMask_; }
    void SetFileMask(const std::string& mask);
    bool AutoRefresh() const { return autoRefresh_; }
    void SetAutoRefresh(bool value);
    // The watcher of the shown folder while AutoRefresh is on.
    TacShellChangeNotifier* Notifier() const { return notifier_; }
    // Reports a root that cannot be set; an error box by default.
    TacErrorReporter ReportError = ShowShellError;

    TacAddFolderEvent OnAddFolder;

    void BrowseTo(LPCITEMIDLIST absoluteId);
    // The linked tree selected another folder.
    void TreeUpdate(LPCITEMIDLIST absoluteId);
    TacCustomShellTreeView* ShellTreeView() const { return linkedTree_; }
    void GoUp();
    // Reads the folder again, keeping the selected row when it still exists.
    void Refresh();
    TacShellFolder* SelectedFolder() const;
    TacShellFolder* FolderAt(int index) const;
    int FolderCount() const { return static_cast<int>(folders_.size()); }
    void EditSelected();
    // The columns report view shows, from the folder's own column descriptions.
    void BuildColumns();

    void HookCustomDraw(bool active) override;
    void HandleVerb(const std::string& verb, bool& handled) override;
    void VerbCompleted(const std::string& verb, bool succeeded) override;

protected:
    void CreateWnd() override;
    void DestroyWnd() override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void WndProc(TMessage& message) override;
    bool OwnerDataFetch(TListItem* item, TItemRequest request) override;
    int OwnerDataFind(TItemFind find, const std::string& findString, bool wrap, int startIndex) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void DblClick() override;
    void DoContextPopup(POINT mousePos, bool& handled) override;
    void Edit(TListItem* item, std::string& text) override;
    virtual void EnumerateFolder();

private:
    friend class TacCustomShellTreeView;
    // Set by the tree whose ShellListView this is.
    void SetLinkedTree(TacCustomShellTreeView* tree) { linkedTree_ = tree; }
    // Moves the linked tree to what the list shows.
    void SyncLinked();
    void ResolveRoot();
    void Populate();
    void ClearFolders();
    void SelectRow(int index);
    void OpenSelected();
    void WatchRootFolder();

    TacRoot previousRoot_;
    TacRoot root_ = "rfDesktop";
    std::unique_ptr<TacShellFolder> rootFolder_;
    bool autoRefresh_ = false;
    std::string fileMask_;
    std::vector<std::unique_ptr<TacShellFolder>> folders_;
    TacShellChangeNotifier* notifier_ = nullptr;  // owned as a component
    TacCustomShellTreeView* linkedTree_ = nullptr;
    // The last change came from Root, not from navigation.
    bool rootByName_ = false;
    // Set while the list rebuilds and drives the linked tree.
    bool linkedUpdate_ = false;
};

class TacShellListView : public TacCustomShellListView {
public:
    using TacCustomShellListView::TacCustomShellListView;
};

}  // namespace parch
