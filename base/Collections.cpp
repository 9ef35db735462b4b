/*
 * Keeps a collection's items_ and each item's collection_ in step: items join through InsertItem,
 * which gives the next ID, and leave through RemoveItem, whether moved, deleted or freed with the
 * collection. Change reports go to the virtual Update, held back while updateCount_ is above zero
 * and sent as one Update(nullptr) when EndUpdate brings it to zero. Notify reports additions,
 * extractions and deletions, and items come from the factory given to the constructor.
 */
#include "base/Collections.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/Lists.h"
#include "base/ScopeExit.h"

namespace parch {

// SetCollection does the joining, so the item is listed when this constructor ends.
TCollectionItem::TCollectionItem(TCollection* collection) {
    SetCollection(collection);
}

TCollectionItem::~TCollectionItem() {
    // The item is unlisted before it is freed, so the collection keeps no freed pointer.
    if (collection_) collection_->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* collection) {
    // Same collection: nothing changes, so position and ID stay.
    if (collection == collection_) return;
    if (collection_) collection_->RemoveItem(this);
    if (collection) collection->InsertItem(this);
}

int TCollectionItem::Index() const {
    if (!collection_) return -1;
    auto& items = collection_->items_;
    return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(int index) {
    int current = Index();
    if (current < 0 || index == current) return;
    auto& items = collection_->items_;
    // Targets are clamped: among 4 items, SetIndex(9) moves to 3 and SetIndex(-2) to 0.
    index = std::clamp(index, 0, static_cast<int>(items.size()) - 1);
    items.erase(items.begin() + current);
    items.insert(items.begin() + index, this);
    // A move reorders the list, so all items are reported changed.
    Changed(true);
}

void TCollectionItem::Changed(bool allItems) {
    if (collection_) collection_->ItemChanged(allItems ? nullptr : this);
}

TCollection::TCollection(ItemFactory itemClass, TPersistent* owner) : itemClass_(std::move(itemClass)), owner_(owner) {}

TCollection::~TCollection() {
    // Update never runs during teardown; each item's destructor unlists itself, which lets the
    // loop end.
    ++updateCount_;  // no change reports while the items go
    while (!items_.empty()) delete items_.back();
}

TCollectionItem* TCollection::Items(int index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)];
}

TCollectionItem* TCollection::Add() {
    TCollectionItem* item = itemClass_(this);
    // A factory that did not add the item itself is covered here, so Add returns a listed item
    // either way.
    if (item->collection_ != this) item->SetCollection(this);
    return item;
}

TCollectionItem* TCollection::Insert(int index) {
    TCollectionItem* item = Add();
    // Added at the end and then moved, so both the add and the move report a change.
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int index) {
    CheckIndex(index);
    TCollectionItem* item = items_[static_cast<std::size_t>(index)];
    // cnDeleting comes before the cnExtracting that the item's destructor sends through
    // RemoveItem.
    Notify(item, TCollectionNotification::cnDeleting);
    delete item;
}

void TCollection::Clear() {
    if (items_.empty()) return;
    // One Update for the whole clear instead of one per item.
    BeginUpdate();
    while (!items_.empty()) Delete(Count() - 1);
    EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int id) const {
    for (TCollectionItem* item : items_)
        if (item->id_ == id) return item;
    return nullptr;
}

void TCollection::EndUpdate() {
    // Extra EndUpdate calls at zero do nothing instead of going negative.
    if (updateCount_ > 0 && --updateCount_ == 0) Changed();
}

void TCollection::Assign(const TPersistent* source) {
    auto* other = dynamic_cast<const TCollection*>(source);
    if (!other) return TPersistent::Assign(source);
    if (other == this) return;
    BeginUpdate();
    // The update ends even when an item's Assign throws, keeping the count balanced.
    ScopeExit endUpdate([this] { EndUpdate(); });
    Clear();
    for (TCollectionItem* item : other->items_) Add()->Assign(item);
}

void TCollection::Changed() {
    if (updateCount_ == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* item) {
    items_.push_back(item);
    item->collection_ = this;
    // IDs count up per collection and stay with the item while it moves.
    item->id_ = nextId_++;
    Notify(item, TCollectionNotification::cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
    Notify(item, TCollectionNotification::cnExtracting);
    // Only items whose collection_ is this one reach here, so the find succeeds.
    items_.erase(std::find(items_.begin(), items_.end(), item));
    item->collection_ = nullptr;
    Changed();
}

void TCollection::ItemChanged(TCollectionItem* item) {
    if (updateCount_ == 0) Update(item);
}

void TCollection::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
}

}  // namespace parch
