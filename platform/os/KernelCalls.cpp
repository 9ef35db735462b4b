/*
 * Two Windows kernel calls: GetVersionEx reports fixed version values, and MulDiv computes number
 * × numerator / denominator, rounded, through a 64-bit intermediate.
 */
#include "platform/os/KernelCalls.h"

#include <cstring>
#include <limits>

namespace parch {

bool GetVersionEx(OSVERSIONINFO* info) {
    // The caller must set dwOSVersionInfoSize to this structure's size; anything else fails and
    // leaves the other fields untouched.
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO)) return false;
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 7601;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    std::strcpy(info->szCSDVersion, "Service Pack 1");
    return true;
}

std::int32_t MulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator) {
    if (denominator == 0) return -1;
    // The product of two 32-bit values always fits in 64 bits, so the intermediate cannot
    // overflow.
    const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const std::uint64_t magnitude =
        product < 0 ? 0 - static_cast<std::uint64_t>(product) : static_cast<std::uint64_t>(product);
    const std::uint64_t divisor = denominator < 0
                                      ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(denominator))
                                      : static_cast<std::uint64_t>(denominator);
    // Rounds half away from zero on the magnitudes: MulDiv(3, 1, 2) gives 2 and MulDiv(-3, 1, 2)
    // gives -2.
    const std::uint64_t quotient = (magnitude + divisor / 2) / divisor;
    if (quotient > 0x7FFFFFFF) return -1;  // -2^31 too, as Windows answers
    return negative ? static_cast<std::int32_t>(0 - static_cast<std::int64_t>(quotient))
                    : static_cast<std::int32_t>(quotient);
}

}  // namespace parch
