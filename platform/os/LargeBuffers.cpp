/*
 * Carries out the page preparation with madvise, over the whole pages that lie inside a buffer.
 */
#include "platform/os/LargeBuffers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace parch {

void PrepareBufferForFilling(void* data, std::size_t size) {
    if (size < kPresentBufferSize) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // madvise needs a page-aligned start, so the range shrinks to whole pages: with 4096-byte
    // pages, begin 100 and size 70000, it runs from 4096 to 69632.
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = (begin + size) / page * page;
    if (first >= last) return;
    // Advice a kernel does not take changes nothing: the pages then fault in one by one.
    void* start = reinterpret_cast<void*>(first);
    if (size >= kLargePageBufferSize) ::madvise(start, last - first, MADV_HUGEPAGE);
    ::madvise(start, last - first, MADV_POPULATE_WRITE);
}

void ResizeStringForFilling(std::string& text, std::size_t size) {
    if (size > text.capacity()) {
        text.reserve(size);
        // Only the part past the old size is prepared, since reserve may have moved the buffer.
        PrepareBufferForFilling(text.data() + text.size(), size - text.size());
    }
    text.resize(size);
}

}  // namespace parch
