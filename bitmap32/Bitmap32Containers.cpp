/*
 * Holds three containers used by the bitmap code. TPointerMap maps pointer keys to data pointers
 * through a fixed array of buckets chosen by address bits. Each bucket is a vector that grows in
 * steps and keeps its live entries packed at the front, and TPointerMapIterator walks those
 * buckets directly. TRectList is a growable RECT array: its vector size is its capacity, and its
 * count marks the used prefix. TIntegerMap keeps a flat int buffer in step with the map size.
 */
#include "bitmap32/Bitmap32Containers.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/NumberText.h"

namespace parch {

TPointerMap::~TPointerMap() {
    Clear();
}

// Uses bits 8..15 of the address, so the index is always 0..255. For example, address 0x12345
// shifts to 0x123 and masks to 0x23, which is bucket 35. All keys within the same 256-byte block
// share a bucket.
int TPointerMap::BucketOf(const void* key) {
    return static_cast<int>((reinterpret_cast<std::uintptr_t>(key) >> 8) & 0xFF);
}

// An existing key keeps its old data: the caller gets the slot pointer with isNew false and
// decides whether to overwrite it. The returned pointer stays valid only until that bucket's
// vector is resized or shifted.
void** TPointerMap::AddEntry(const void* key, void* data, bool& isNew) {
    int bucketIndex = 0;
    int itemIndex = 0;
    if (FindEntry(key, bucketIndex, itemIndex)) {
        isNew = false;
        return &buckets_[bucketIndex].Items[static_cast<std::size_t>(itemIndex)].Data;
    }
    Bucket& bucket = buckets_[BucketOf(key)];
    const std::size_t capacity = bucket.Items.size();
    if (static_cast<std::size_t>(bucket.Count) == capacity) {
        // A full bucket grows from 0 to 4, 8 to 12, 12 to 28 and 64 to 80, and beyond that by a
        // quarter, so 80 becomes 100.
        const std::size_t growth = capacity <= 8 ? 4 : (capacity <= 64 ? 16 : capacity / 4);
        bucket.Items.resize(capacity + growth);
    }
    Entry& entry = bucket.Items[static_cast<std::size_t>(bucket.Count++)];
    entry.Item = key;
    entry.Data = data;
    ++count_;
    isNew = true;
    return &entry.Data;
}

// Scans only the used prefix of one bucket; on a miss, itemIndex is left untouched.
bool TPointerMap::FindEntry(const void* key, int& bucketIndex, int& itemIndex) const {
    bucketIndex = BucketOf(key);
    const Bucket& bucket = buckets_[bucketIndex];
    for (int i = 0; i < bucket.Count; ++i) {
        if (bucket.Items[static_cast<std::size_t>(i)].Item == key) {
            itemIndex = i;
            return true;
        }
    }
    return false;
}

bool TPointerMap::Contains(const void* key) const {
    int bucketIndex = 0;
    int itemIndex = 0;
    return FindEntry(key, bucketIndex, itemIndex);
}

void* TPointerMap::RemoveKey(const void* key) {
    int bucketIndex = 0;
    int itemIndex = 0;
    if (!FindEntry(key, bucketIndex, itemIndex)) return nullptr;
    return DeleteEntry(bucketIndex, itemIndex);
}

void* TPointerMap::DataOf(const void* key) const {
    int bucketIndex = 0;
    int itemIndex = 0;
    // A missing key throws EListError with the key in hex, whereas RemoveKey returns nullptr; a
    // stored nullptr here therefore stays distinct from absence.
    if (!FindEntry(key, bucketIndex, itemIndex))
        throw EListError("Item not found ($0" +
                         IntToHex(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(key)), 1) + ")");
    return buckets_[bucketIndex].Items[static_cast<std::size_t>(itemIndex)].Data;
}

void* TPointerMap::DeleteEntry(int bucketIndex, int itemIndex) {
    // Returns the removed data so the caller can dispose of it; the map never frees data itself.
    if (count_ == 0) return nullptr;
    Bucket& bucket = buckets_[bucketIndex];
    void* data = bucket.Items[static_cast<std::size_t>(itemIndex)].Data;
    // Removing a bucket's only entry releases its storage. Otherwise the later entries shift down
    // one place to keep the bucket packed, and the vacated tail slot is reset.
    if (bucket.Count == 1) {
        bucket.Items.clear();
        bucket.Items.shrink_to_fit();
    } else {
        std::move(bucket.Items.begin() + itemIndex + 1, bucket.Items.begin() + bucket.Count,
                  bucket.Items.begin() + itemIndex);
        bucket.Items[static_cast<std::size_t>(bucket.Count - 1)] = Entry{};
    }
    --bucket.Count;
    --count_;
    return data;
}

void TPointerMap::Clear() {
    for (int b = 0; b < kBucketCount; ++b) {
        // Deletes from the back, so each DeleteEntry removes the last item and shifts nothing.
        for (int i = buckets_[b].Count - 1; i >= 0; --i) DeleteEntry(b, i);
        buckets_[b].Items.clear();
        buckets_[b].Items.shrink_to_fit();
        buckets_[b].Count = 0;
    }
    count_ = 0;
}

bool TPointerMapIterator::Next() {
    // Within a bucket, it steps from the last item down to index 0, then moves to the next
    // non-empty bucket and starts at that bucket's last item. Past the final bucket, it parks at
    // kBucketCount with item -1 and keeps returning false.
    if (itemIndex_ > 0) {
        --itemIndex_;
    } else {
        do {
            ++bucketIndex_;
        } while (bucketIndex_ < TPointerMap::kBucketCount && map_.buckets_[bucketIndex_].Count == 0);
        if (bucketIndex_ >= TPointerMap::kBucketCount) {
            bucketIndex_ = TPointerMap::kBucketCount;
            itemIndex_ = -1;
            return false;
        }
        itemIndex_ = map_.buckets_[bucketIndex_].Count - 1;
    }
    const TPointerMap::Entry& entry = map_.buckets_[bucketIndex_].Items[static_cast<std::size_t>(itemIndex_)];
    Item = entry.Item;
    Data = entry.Data;
    return true;
}

// ---------------------------------------------------------------------------------------------

int TRectList::Add(const RECT& rect) {
    // Returns the index of the new item.
    if (count_ == Capacity()) Grow();
    items_[static_cast<std::size_t>(count_)] = rect;
    return count_++;
}

RECT* TRectList::Item(int index) {
    // An out-of-range index yields nullptr rather than throwing.
    return index < 0 || index >= count_ ? nullptr : &items_[static_cast<std::size_t>(index)];
}

const RECT* TRectList::Item(int index) const {
    return index < 0 || index >= count_ ? nullptr : &items_[static_cast<std::size_t>(index)];
}

void TRectList::Delete(int index) {
    if (index < 0 || index >= count_) return;
    // Later items shift down one place; the capacity is unchanged.
    std::move(items_.begin() + index + 1, items_.begin() + count_, items_.begin() + index);
    --count_;
}

void TRectList::Grow() {
    const int capacity = Capacity();
    // Capacity grows from 0 to 8, 8 to 16, 16 to 48, 128 to 160 and 160 to 200.
    const int delta = capacity > 128 ? capacity / 4 : (capacity > 8 ? 32 : 8);
    SetCapacity(capacity + delta);
}

void TRectList::SetCapacity(int capacity) {
    if (capacity == Capacity()) return;
    // A negative capacity is treated as 0. Shrinking below the count truncates the count.
    items_.resize(static_cast<std::size_t>(std::max(capacity, 0)));
    count_ = std::min(count_, Capacity());
}

void TRectList::SetCount(int count) {
    count = std::max(count, 0);
    if (count > Capacity()) SetCapacity(count);
    // Newly exposed items are zeroed, so raising the count never exposes stale rectangles.
    for (int i = count_; i < count; ++i) items_[static_cast<std::size_t>(i)] = RECT{};
    count_ = count;
}

void TRectList::Clear() {
    SetCount(0);
    // Leaves a capacity of 10 rather than freeing all storage.
    SetCapacity(10);
}

// ---------------------------------------------------------------------------------------------

void TIntegerMap::ApplySize(int newWidth, int newHeight) {
    // Resizes before the base call. New cells are 0, and existing values keep their flat index,
    // not their row and column.
    bits_.resize(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight), 0);
    TCustomMap::ApplySize(newWidth, newHeight);
}

}  // namespace parch
