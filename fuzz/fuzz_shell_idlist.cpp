// Item-ID lists as they arrive from outside: the input is the buffer that holds one. Whatever
// its counts say, the routines must stay inside the buffer (the address sanitizer reports any
// read past it) and agree with each other about where the list ends.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "skin/controls/acShellCtrls.h"

namespace {

void Require(bool holds) {
    if (!holds) std::abort();
}

// A list that fits: every routine answers about the same items, and what it builds is whole.
void CheckFittingList(parch::TIdListBytes list, parch::UINT items, parch::TIdListBytes other) {
    using namespace parch;
    const UINT size = IdListSize(list);
    Require(size >= 2 && size <= list.size());
    TIdList copy = CopyIdList(list);
    Require(copy && IdListSize(copy.get()) == size && std::memcmp(copy.get(), list.data(), size) == 0);
    Require(IdItemCount(copy.get()) == items);

    TIdList last = LastIdItemCopy(list);
    Require(last && IdItemCount(last.get()) == (items ? 1u : 0u));

    std::vector<TIdList> prefixes = IdListPrefixes(list);
    Require(prefixes.size() == items);
    for (std::size_t i = 0; i < prefixes.size(); ++i) Require(IdItemCount(prefixes[i].get()) == i);

    TIdList joined = JoinIdLists(list, other);
    if (IdListFits(other)) {
        const bool tooLong = size - 2u + IdListSize(other) > 0xFFFFFFu;
        Require(tooLong || (joined && IdItemCount(joined.get()) == items + IdItemCount(other)));
    } else {
        Require(!joined);
    }

    std::vector<BYTE> shortened(list.begin(), list.end());
    Require(DropLastIdItem(std::span<BYTE>(shortened)));
    Require(IdItemCount(IdListBytes(shortened.data(), shortened.size())) == (items ? items - 1 : 0u));
}

void CheckRefusedList(parch::TIdListBytes list) {
    using namespace parch;
    Require(IdListSize(list) == 0);
    Require(!CopyIdList(list) && !LastIdItemCopy(list) && IdListPrefixes(list).empty());
    Require(!JoinIdLists(list, list));
    std::vector<BYTE> untouched(list.begin(), list.end());
    Require(!DropLastIdItem(std::span<BYTE>(untouched)));
    Require(std::equal(untouched.begin(), untouched.end(), list.begin()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace parch;
    // libFuzzer hands over a block of exactly size bytes; an empty input has no block to read.
    TIdListBytes list(data, size);

    const UINT items = IdItemCount(list);
    Require(items <= size / 2);
    UINT steps = 0;
    for (std::optional<TIdListBytes> rest = list; (rest = NextIdItem(*rest));) {
        Require(rest->size() < list.size());
        Require(++steps <= items);
    }
    Require(steps == items);

    // A second list for joining: the tail after the first byte, often hostile in its own way.
    TIdListBytes other = size ? list.subspan(1) : list;
    if (IdListFits(list))
        CheckFittingList(list, items, other);
    else
        CheckRefusedList(list);
    return 0;
}
