/*
 * Keeps two lists in step: the model TacShellComboItems, which owns a TacShellFolder per entry,
 * and the window's extended items, which hold raw pointers to those folders as item data. Every
 * rebuild therefore clears the window's items before the model and refills them through ShowItems.
 * While linkedUpdate_ is set for a change the combo starts or receives, IsUpdating is true, so
 * Change and TreeUpdate return early instead of passing the selection back and forth with the
 * tree. Building waits while the component loads or is designed.
 */
#include "skin/controls/acShellCombo.h"

#include <algorithm>

#include "base/ScopedAssign.h"
#include "base/SysUtils.h"
#include "framework/ComboBoxEx.h"
#include "platform/win/ComboBoxClass.h"
#include "platform/win/ImageLists.h"

namespace parch {

namespace {

// Brackets changes of the combo's items, ending the bracket on every path.
class ShellComboItemsUpdate {
public:
    explicit ShellComboItemsUpdate(TComboExItems& items) : items_(items) { items_.BeginUpdate(); }
    ~ShellComboItemsUpdate() { items_.EndUpdate(); }
    ShellComboItemsUpdate(const ShellComboItemsUpdate&) = delete;
    ShellComboItemsUpdate& operator=(const ShellComboItemsUpdate&) = delete;

private:
    TComboExItems& items_;
};

}  // namespace

TacCustomShellComboBox::TacCustomShellComboBox(TComponent* owner) : TsCustomComboBoxEx(owner) {
    SetStyle(csExDropDownList);
    // The model calls back through this lambda, so a derived class's AddRootItems override decides
    // what goes under the root.
    items_.SetRootItemsAdder([this] { AddRootItems(); });
}

TacCustomShellComboBox::~TacCustomShellComboBox() {
    Destroying();
    // The tree hears of the end here too: components of one owner that it frees one by one
    // are not told of each other.
    if (linkedTree_) linkedTree_->SetShellComboBox(nullptr);
    // Only the shared alpha list is detached; an image list the user set is left alone.
    if (Images() != nullptr && Images() == ShellSmallAlphaImages()) SetImages(nullptr);
    // The window's items point at the model's folders: they go first.
    ItemsEx().Clear();
    items_.Clear();
}

void TacCustomShellComboBox::Loaded() {
    TsCustomComboBoxEx::Loaded();
    // BuildRoot returned early while loading; the list is built here unless a linked change is
    // under way.
    if (!linkedUpdate_) BuildRoot();
}

bool TacCustomShellComboBox::IsUpdating() const {
    return linkedUpdate_ || (ComponentState() & csLoading) != 0;
}

void TacCustomShellComboBox::CreateWnd() {
    TsCustomComboBoxEx::CreateWnd();
    SetUseShellImages(useShellImages_);
    // A new window starts empty and is filled unless loading or a linked change is in progress.
    if (ItemsEx().Count() == 0 && !IsUpdating()) BuildRoot();
}

void TacCustomShellComboBox::DestroyWnd() {
    // The window's items point into the model, so both are dropped before the window goes.
    ClearItems();
    TsCustomComboBoxEx::DestroyWnd();
}

void TacCustomShellComboBox::Notification(TComponent* component, TOperation operation) {
    TsCustomComboBoxEx::Notification(component, operation);
    if (operation == TOperation::opRemove && component != nullptr && component == linkedTree_) linkedTree_ = nullptr;
}

void TacCustomShellComboBox::SetRoot(const TacRoot& value) {
    if (value == root_) return;  // file names differ by case
    // The old root is kept so a build can fall back to it when the new one cannot be resolved.
    previousRoot_ = root_;
    root_ = value;
    RootChanged();
}

void TacCustomShellComboBox::SetObjectTypes(TacShellObjectTypes value) {
    objectTypes_ = value;
    RootChanged();
}

void TacCustomShellComboBox::RootChanged() {
    // Any selection reported back during SetRoot below finds IsUpdating true and does not rebuild
    // the combo again.
    ScopedAssign linked(linkedUpdate_, true);
    ClearItems();
    BuildRoot();
    if (linkedTree_) linkedTree_->SetRoot(root_);
}

void TacCustomShellComboBox::ClearItems() {
    {
        ShellComboItemsUpdate update(ItemsEx());
        ItemsEx().Clear();
    }
    items_.Clear();
}

void TacCustomShellComboBox::BuildRoot() {
    if (ComponentState() & (csLoading | csDesigning)) return;
    ClearItems();
    // root_ is passed by reference and may come back as the root that actually resolved.
    items_.BuildRoot(root_, previousRoot_, objectTypes_, ReportError);
    ShowItems();
    HandShellImagesAgain();
}

// Reading the folders may have added icons to the system list: the list is handed to the window
// again so it draws the new ones.
void TacCustomShellComboBox::HandShellImagesAgain() {
    if (!useShellImages_) return;
    SetUseShellImages(false);
    SetUseShellImages(true);
}

void TacCustomShellComboBox::AddRootItems() {
    items_.AddRootItems();
}

void TacCustomShellComboBox::AddChildItems(int index, TacShellFolder& folder) {
    items_.AddChildItems(index, folder);
}

void TacCustomShellComboBox::ShowItems() {
    {
        ShellComboItemsUpdate update(ItemsEx());
        ItemsEx().Clear();
        for (const TacShellComboItem& item : items_.Items()) {
            // -1 when shell images are off; the same index serves as the normal and the selected
            // image.
            const int image = ItemImage(*item.folder);
            ItemsEx().AddItem(item.caption, image, image, -1, item.indent, item.folder.get());
        }
    }
    SetItemIndex(items_.ItemIndex());
}

int TacCustomShellComboBox::ItemImage(const TacShellFolder& folder) const {
    return useShellImages_ ? ShellIconIndex(folder.AbsoluteID(), false, false) : -1;
}

void TacCustomShellComboBox::SetUseShellImages(bool value) {
    useShellImages_ = value;
    // The shared alpha list is installed only when no image list is set or it is already in place.
    if (value && (!Images() || Images() == ShellSmallAlphaImages())) {
        SetImages(ShellSmallAlphaImages());
    } else if (!value && Images() == ShellSmallAlphaImages()) {
        SetImages(nullptr);
    }
}

TacShellFolder* TacCustomShellComboBox::FolderAt(int index) const {
    const auto& items = items_.Items();
    if (items.empty() || index < 0) return nullptr;
    // An index past the end takes the last item: with 5 items, index 9 gives item 4.
    const std::size_t at = std::min(static_cast<std::size_t>(index), items.size() - 1);
    return items[at].folder.get();
}

TacShellFolder* TacCustomShellComboBox::SelectedFolder() {
    const int index = ItemIndex();
    return index >= 0 ? FolderAt(index) : nullptr;
}

int TacCustomShellComboBox::IndexOfIdList(LPCITEMIDLIST absoluteId) const {
    return items_.IndexOfIdList(absoluteId);
}

void TacCustomShellComboBox::SelectIdList(LPCITEMIDLIST absoluteId) {
    if (!absoluteId || (ComponentState() & (csLoading | csDesigning))) return;
    // The model rebuilds from the root: the window's items, which point at its folders, go first.
    ClearItems();
    items_.SelectIdList(absoluteId);
    ShowItems();
    HandShellImagesAgain();
}

void TacCustomShellComboBox::TreeUpdate(LPCITEMIDLIST absoluteId) {
    if (IsUpdating() || !absoluteId) return;
    // Nothing happens when the combo already shows that ID, which saves a rebuild.
    if (TacShellFolder* selected = SelectedFolder(); selected && SameIdLists(selected->AbsoluteID(), absoluteId))
        return;
    ScopedAssign linked(linkedUpdate_, true);
    SelectIdList(absoluteId);
    // OnChange runs after the rebuild, so handlers see the new selection.
    if (OnChange) OnChange(this);
}

void TacCustomShellComboBox::Change() {
    TsCustomComboBoxEx::Change();
    TacShellFolder* selected = SelectedFolder();
    // No tree update while the list is open, so moving through the dropped-down items does not
    // drive the tree.
    if (!selected || !linkedTree_ || IsUpdating() || DroppedDown()) return;
    ScopedAssign linked(linkedUpdate_, true);
    // The tree gets a copy owned here instead of a pointer into this combo's folder.
    TIdList id = CopyIdList(selected->AbsoluteID());
    linkedTree_->SelectIdList(id.get());
}

void TacCustomShellComboBox::Click() {
    if (TacShellFolder* selected = SelectedFolder()) {
        ScopedAssign linked(linkedUpdate_, true);
        // The copy outlives the folder it was taken from: the list is rebuilt around it.
        TIdList id = CopyIdList(selected->AbsoluteID());
        SelectIdList(id.get());
    }
    TsCustomComboBoxEx::Click();
}

}  // namespace parch
