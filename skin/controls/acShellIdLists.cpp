/*
 * Works with shell item ID lists in two forms: pointers to lists in memory, which go straight to
 * the shell's IL routines, and bounded byte spans. A span is first walked item by item so that no
 * read passes its end. A span routine either answers from that walk or, once the walk has found a
 * terminator inside the span, hands the same bytes to its pointer counterpart. FreeIdList frees
 * through the shell's IMalloc, and IdListDeleter calls it.
 */
#include "skin/controls/acShellCtrls.h"

#include <cstring>

namespace parch {

namespace acshell {

// Where a walk over the items of a list in a buffer stopped.
struct BoundedIdListWalk {
    std::size_t items = 0;
    std::size_t lastItemAt = 0;  // offset of the last whole item, when there is one
    std::size_t end = 0;         // offset where the walk stopped
    bool terminated = false;     // stopped at a terminator inside the buffer
};

// Each item starts with a 2-byte size that counts the size field itself, and a zero size is the
// terminator. For example, the bytes 06 00 x x x x 00 00 give items 1, lastItemAt 0, end 6 and
// terminated true.
BoundedIdListWalk WalkIdListBytes(TIdListBytes list) {
    BoundedIdListWalk walk;
    for (;;) {
        const std::size_t left = list.size() - walk.end;
        if (left < sizeof(WORD)) return walk;
        WORD count;
        std::memcpy(&count, list.data() + walk.end, sizeof count);  // items need not be aligned
        if (count == 0) {
            walk.terminated = true;
            return walk;
        }
        // A size under two cannot hold its own size field, and one larger than what is left would
        // run past the buffer; either ends the walk unterminated.
        if (count < sizeof(WORD) || count > left) return walk;
        walk.lastItemAt = walk.end;
        walk.end += count;
        ++walk.items;
    }
}

// A list that fits, seen as the in-memory list the unbounded routines take; nullptr otherwise.
LPCITEMIDLIST FittingIdList(TIdListBytes list) {
    if (!WalkIdListBytes(list).terminated) return nullptr;
    return reinterpret_cast<LPCITEMIDLIST>(list.data());
}

}  // namespace acshell

void IdListDeleter::operator()(ITEMIDLIST* list) const {
    FreeIdList(list);
}

void* ShellAllocZero(std::size_t size) {
    IMalloc* allocator = nullptr;
    // Throws when the allocator cannot be had. A block from Alloc is zeroed over its whole size,
    // and a null block is returned as it is.
    if (FAILED(SHGetMalloc(&allocator)) || !allocator) throw EOleError("The shell allocator is not available");
    void* block = allocator->Alloc(size);
    if (block) std::memset(block, 0, size);
    return block;
}

LPITEMIDLIST NextIdItem(LPCITEMIDLIST id) {
    return ILGetNext(id);
}

void DropLastIdItem(LPITEMIDLIST id) {
    ILRemoveLastID(id);
}

UINT IdItemCount(LPCITEMIDLIST id) {
    return ILGetCount(id);
}

UINT IdListSize(LPCITEMIDLIST id) {
    return ILGetSize(id);
}

TIdList CopyIdList(LPCITEMIDLIST id) {
    return TIdList(ILClone(id));
}

TIdList JoinIdLists(LPCITEMIDLIST first, LPCITEMIDLIST second) {
    return TIdList(ILCombine(first, second));
}

void FreeIdList(LPITEMIDLIST id) {
    if (!id) return;
    IMalloc* allocator = nullptr;
    // If the allocator lookup fails, the list is left unfreed and no error is raised.
    if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) allocator->Free(id);
}

TIdList LastIdItemCopy(LPCITEMIDLIST id) {
    if (!id) return nullptr;
    // Cloning the first item of the last item gives a one-item list holding just that item.
    return TIdList(ILCloneFirst(ILFindLastID(id)));
}

// For a list A/B/C the result is [empty, A, A/B]: the full list is left out and the empty list is
// included. Each pass drops the working copy's last item, clones what remains for the next pass,
// and inserts the shortened list at the front.
std::vector<TIdList> IdListPrefixes(LPCITEMIDLIST id) {
    std::vector<TIdList> prefixes;
    if (!id) return prefixes;
    TIdList shorter = CopyIdList(id);
    while (shorter && !ILIsEmpty(shorter.get())) {
        DropLastIdItem(shorter.get());
        TIdList next = CopyIdList(shorter.get());
        prefixes.insert(prefixes.begin(), std::move(shorter));
        shorter = std::move(next);
    }
    return prefixes;
}

bool SameIdLists(LPCITEMIDLIST a, LPCITEMIDLIST b) {
    // Compares through the desktop folder with column 0; a result of zero means both lists name
    // the same item.
    return ShellDesktop()->CompareIDs(0, a, b) == 0;
}

bool IdListFits(TIdListBytes list) {
    return acshell::WalkIdListBytes(list).terminated;
}

// Steps over the first item only, without checking what follows it. A terminator or a malformed
// first size gives nullopt.
std::optional<TIdListBytes> NextIdItem(TIdListBytes list) {
    if (list.size() < sizeof(WORD)) return std::nullopt;
    WORD count;
    std::memcpy(&count, list.data(), sizeof count);
    if (count < sizeof(WORD) || count > list.size()) return std::nullopt;
    return list.subspan(count);
}

UINT IdItemCount(TIdListBytes list) {
    // Counts whole items even when no terminator follows them.
    return static_cast<UINT>(acshell::WalkIdListBytes(list).items);
}

UINT IdListSize(TIdListBytes list) {
    acshell::BoundedIdListWalk walk = acshell::WalkIdListBytes(list);
    // The size includes the 2-byte terminator, so the walk with end 6 gives 8. An unterminated
    // span gives 0.
    if (!walk.terminated || walk.end + sizeof(WORD) > std::numeric_limits<UINT>::max()) return 0;
    return static_cast<UINT>(walk.end + sizeof(WORD));
}

TIdList CopyIdList(TIdListBytes list) {
    LPCITEMIDLIST id = acshell::FittingIdList(list);
    return id ? CopyIdList(id) : nullptr;
}

TIdList JoinIdLists(TIdListBytes first, TIdListBytes second) {
    LPCITEMIDLIST head = acshell::FittingIdList(first);
    LPCITEMIDLIST tail = acshell::FittingIdList(second);
    if (!head || !tail) return nullptr;
    return JoinIdLists(head, tail);
}

TIdList LastIdItemCopy(TIdListBytes list) {
    LPCITEMIDLIST id = acshell::FittingIdList(list);
    return id ? LastIdItemCopy(id) : nullptr;
}

std::vector<TIdList> IdListPrefixes(TIdListBytes list) {
    LPCITEMIDLIST id = acshell::FittingIdList(list);
    return id ? IdListPrefixes(id) : std::vector<TIdList>{};
}

// Zeroes the last item's size field so that it becomes the new terminator. An empty but terminated
// list is left unchanged and still gives true.
bool DropLastIdItem(std::span<BYTE> list) {
    acshell::BoundedIdListWalk walk = acshell::WalkIdListBytes(list);
    if (!walk.terminated) return false;
    if (walk.items > 0) std::memset(list.data() + walk.lastItemAt, 0, sizeof(WORD));
    return true;
}

bool SameIdLists(TIdListBytes a, TIdListBytes b) {
    LPCITEMIDLIST first = acshell::FittingIdList(a);
    LPCITEMIDLIST second = acshell::FittingIdList(b);
    // False when either span lacks a terminator inside it, even when both lack one.
    return first && second && SameIdLists(first, second);
}

TIdList DesktopIdList() {
    LPITEMIDLIST id = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(CSIDL_DESKTOP, &id)) || !id)
        throw EOleError("The desktop's location is not available");
    return TIdList(id);
}

}  // namespace parch
