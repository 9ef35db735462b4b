#include "platform/os/LargeBuffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace parch {
namespace {

// Preparing a buffer for filling changes none of its bytes, and a prepared resize keeps the old
// bytes and zeroes the new ones as resize() does, for sizes on either side of the thresholds.
TEST(LargeBuffers, PreparingChangesNoByteAndResizingKeepsWhatWasThere) {
    const std::size_t sizes[] = {0,
                                 100,
                                 kPresentBufferSize - 1,
                                 kPresentBufferSize + 4097,
                                 kLargePageBufferSize + 12345,
                                 3 * kLargePageBufferSize};
    for (std::size_t from : sizes)
        for (std::size_t to : sizes) {
            std::string text(from, '\0');
            for (std::size_t i = 0; i < from; ++i) text[i] = static_cast<char>('a' + i % 26);
            const std::string before = text;
            PrepareBufferForFilling(text.data(), text.size());
            EXPECT_EQ(text, before);
            ResizeStringForFilling(text, to);
            ASSERT_EQ(text.size(), to);
            const std::size_t kept = std::min(from, to);
            EXPECT_EQ(text.compare(0, kept, before, 0, kept), 0) << from << " -> " << to;
            EXPECT_TRUE(std::all_of(text.begin() + static_cast<std::ptrdiff_t>(kept), text.end(),
                                    [](char c) { return c == '\0'; }))
                << from << " -> " << to;
        }
}

}  // namespace
}  // namespace parch
