#pragma once
// Buffers filled whole right after they are made. Each 4 KB page costs a fault when it is first
// touched, and faults are dear on virtual machines: such a buffer has its pages made present in
// one call, and a buffer of megabytes asks for 2 MB pages where the kernel grants them on
// request (transparent huge pages in "madvise" mode).

#include <cstddef>
#include <string>

namespace parch {

// Below this a buffer is left to fault its few pages in.
inline constexpr std::size_t kPresentBufferSize = std::size_t{64} << 10;
// Below this no whole 2 MB page could fit.
inline constexpr std::size_t kLargePageBufferSize = std::size_t{2} << 20;

// Makes the whole pages of [data, data + size) present (and large where they may be) ahead of
// their filling; nothing for buffers below kPresentBufferSize. No byte changes.
void PrepareBufferForFilling(void* data, std::size_t size);

// Resizes the string to `size` bytes (new ones zero) as resize() does, preparing a new buffer
// for its filling.
void ResizeStringForFilling(std::string& text, std::size_t size);

}  // namespace parch
