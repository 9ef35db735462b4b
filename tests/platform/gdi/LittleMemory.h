#pragma once
// Little address space to spare, for tests that show a reader takes memory for what its data
// fills rather than for what a header claims. Meant for a death test's child process.

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace parch::test {

inline std::size_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// From now on the process may take 64 MB of address space more than it holds.
inline void LeaveLittleAddressSpace() {
    const rlim_t spare = AddressSpaceInUse() + (rlim_t{64} << 20);
    const rlimit limit{spare, spare};
    setrlimit(RLIMIT_AS, &limit);
}

}  // namespace parch::test
