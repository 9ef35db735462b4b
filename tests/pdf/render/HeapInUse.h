#pragma once
// The bytes the C library's heap has handed out and not had back, large blocks (which it maps
// apart) included: what a cache under test holds shows here whatever the allocator did with it.

#include <malloc.h>

#include <algorithm>
#include <cstddef>

namespace parch::testfont {

inline std::size_t HeapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The most the heap has held above where it stood when this was made, as far as Sample saw.
class HeapGrowth {
public:
    void Sample() { most_ = std::max(most_, HeapBytesInUse() - std::min(HeapBytesInUse(), start_)); }
    std::size_t Most() const { return most_; }

private:
    std::size_t start_ = HeapBytesInUse();
    std::size_t most_ = 0;
};

}  // namespace parch::testfont
