#pragma once
// TacCustomShellComboBox, the skinned drop-down of the shell's namespace: a root, the root's
// children and the chain of folders down to the selected item, each indented by its depth and
// shown with the shell's icon. Linked to a shell tree view (the tree's ShellComboBox) each
// follows the other's selection.

#include <memory>

#include "skin/controls/acShellCtrls.h"
#include "skin/controls/sComboBoxes.h"

namespace parch {

class TacCustomShellComboBox : public TsCustomComboBoxEx {
public:
    explicit TacCustomShellComboBox(TComponent* owner);
    ~TacCustomShellComboBox() override;

    void Loaded() override;

    const TacRoot& Root() const { return root_; }
    void SetRoot(const TacRoot& value);
    TacShellObjectTypes ObjectTypes() const { return objectTypes_; }
    virtual void SetObjectTypes(TacShellObjectTypes value);
    bool UseShellImages() const { return useShellImages_; }
    void SetUseShellImages(bool value);
    // Reports a root that cannot be set; an error box by default.
    TacErrorReporter ReportError = ShowShellError;

    // The folder of item index; an index past the end takes the last item; nullptr when empty.
    TacShellFolder* FolderAt(int index) const;
    TacShellFolder* SelectedFolder();
    // The last item naming this ID; -1 when none.
    int IndexOfIdList(LPCITEMIDLIST absoluteId) const;
    // Rebuilds the list around the item and selects it.
    void SelectIdList(LPCITEMIDLIST absoluteId);
    // The linked tree selected another item.
    void TreeUpdate(LPCITEMIDLIST absoluteId);
    TacCustomShellTreeView* ShellTreeView() const { return linkedTree_; }

protected:
    void CreateWnd() override;
    void DestroyWnd() override;
    void Notification(TComponent* component, TOperation operation) override;
    void Change() override;
    void Click() override;
    // What a build of the list puts below the root item (the first item): by default the
    // root's children, and for the desktop also the drives below the computer item.
    virtual void AddRootItems();
    // The folder's children inserted after item index, one level deeper.
    void AddChildItems(int index, TacShellFolder& folder);

private:
    friend class TacCustomShellTreeView;
    // Set by the tree whose ShellComboBox this is.
    void SetLinkedTree(TacCustomShellTreeView* tree) { linkedTree_ = tree; }

    bool IsUpdating() const;
    void RootChanged();
    void BuildRoot();
    void ClearItems();
    // Puts the model's items into the window's list, selecting the model's item.
    void ShowItems();
    void HandShellImagesAgain();
    int ItemImage(const TacShellFolder& folder) const;

    TacRoot previousRoot_;
    TacRoot root_ = "rfDesktop";
    TacShellComboItems items_;
    TacCustomShellTreeView* linkedTree_ = nullptr;
    TacShellObjectTypes objectTypes_{TacShellObjectType::otFolders};
    bool useShellImages_ = true;
    bool linkedUpdate_ = false;
};

class TsShellComboBox : public TacCustomShellComboBox {
public:
    using TacCustomShellComboBox::TacCustomShellComboBox;
};

}  // namespace parch
