/*
 * Keeps a list view's items and their state bits, as whole items or, for an owner-data list, as a
 * bare vector of states, while tracking the number selected and the one focused index. Single
 * changes go through SetState and bulk changes end in Recount, so the count and the focus stay in
 * step with the bits.
 */
#include "platform/win/ListViewItems.h"

#include <algorithm>

namespace parch::win {

// Out-of-range indexes are clamped, e.g. 99 in a 5-item list inserts at 5. The item goes in with
// state 0 and gets its state through SetState so the totals follow; a focus at or after index
// moves down one, e.g. 3 becomes 4 when inserting at 2.
int ListViewItems::Insert(int index, ListViewItem item) {
    index = std::clamp(index, 0, Count());
    UINT state = item.state;
    item.state = 0;
    items_.insert(items_.begin() + index, std::move(item));
    if (focused_ >= index) ++focused_;
    SetState(index, state);
    return index;
}

// Clearing the state first removes the item from the selected count and drops the focus if it was
// here; a focus after index then moves up one.
void ListViewItems::Erase(int index) {
    if (!Valid(index)) return;
    SetState(index, 0);
    if (ownerData_)
        ownerStates_.erase(ownerStates_.begin() + index);
    else
        items_.erase(items_.begin() + index);
    if (focused_ > index) --focused_;
}

void ListViewItems::Clear() {
    items_.clear();
    ownerStates_.clear();
    selectedCount_ = 0;
    focused_ = -1;
}

// Owner data only, with count from 0 to kMaxOwnerDataCount; kept entries keep their states, new
// ones start at 0, and Recount redoes the totals because dropped entries may have been selected or
// focused.
bool ListViewItems::SetCount(int count) {
    if (!ownerData_ || count < 0 || count > kMaxOwnerDataCount) return false;
    ownerStates_.resize(static_cast<std::size_t>(count), 0);
    Recount();
    return true;
}

UINT ListViewItems::State(int index) const {
    if (!Valid(index)) return 0;
    return ownerData_ ? ownerStates_[static_cast<std::size_t>(index)] : At(index).state;
}

// Focus is exclusive: setting it here clears the bit on the item that had it.
void ListViewItems::SetState(int index, UINT state) {
    if (!Valid(index)) return;
    UINT& slot = ownerData_ ? ownerStates_[static_cast<std::size_t>(index)] : At(index).state;
    if ((slot & kSelected) && !(state & kSelected)) --selectedCount_;
    if (!(slot & kSelected) && (state & kSelected)) ++selectedCount_;
    if (state & kFocused) {
        if (focused_ != index && Valid(focused_)) {
            UINT& previous = ownerData_ ? ownerStates_[static_cast<std::size_t>(focused_)] : At(focused_).state;
            previous &= ~kFocused;
        }
        focused_ = index;
    } else if (focused_ == index) {
        focused_ = -1;
    }
    slot = state;
}

// order[i] is the old index of the item that ends at i, and must list each index once; owner data
// or a size mismatch leaves the items as they are.
void ListViewItems::Reorder(const std::vector<int>& order) {
    if (ownerData_ || order.size() != items_.size()) return;
    std::vector<ListViewItem> sorted;
    sorted.reserve(items_.size());
    for (int from : order) sorted.push_back(std::move(items_[static_cast<std::size_t>(from)]));
    items_ = std::move(sorted);
    Recount();
}

// When several items carry the focus bit, the first one wins.
void ListViewItems::Recount() {
    selectedCount_ = 0;
    focused_ = -1;
    for (int i = 0; i < Count(); ++i) {
        UINT state = State(i);
        if (state & kSelected) ++selectedCount_;
        if ((state & kFocused) && focused_ < 0) focused_ = i;
    }
}

}  // namespace parch::win
