/*
 * A thread started by the constructor checks the folder's file system every 10 ms and cancels the
 * programs once free space falls below the margin; the destructor sets stopping_ under the mutex,
 * wakes the thread and joins it. Once tripped, the thread stops checking.
 */
#include "cli/DiskSpaceGuard.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>

namespace parch {

namespace {

// A disk written at a gigabyte a second fills 10 MB between two looks.
constexpr std::chrono::milliseconds kLookEvery{10};
constexpr std::uint64_t kLargestMargin = std::uint64_t{1} << 30;

}  // namespace

DiskSpaceGuard::DiskSpaceGuard(std::string folder, ProcessCancel& cancel)
    : folder_(std::move(folder)), cancel_(cancel), thread_([this] { Watch(); }) {}

DiskSpaceGuard::~DiskSpaceGuard() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    thread_.join();
}

std::uint64_t DiskSpaceGuard::MarginFor(std::uint64_t totalBytes) {
    return std::min(totalBytes / 10, kLargestMargin);
}

bool DiskSpaceGuard::BelowMargin() const {
    struct statvfs space {};
    // A failed statvfs counts as enough space, so watching goes on instead of cancelling.
    if (::statvfs(folder_.c_str(), &space) != 0) return false;
    const std::uint64_t total = std::uint64_t{space.f_blocks} * space.f_frsize;
    const std::uint64_t free = std::uint64_t{space.f_bavail} * space.f_frsize;
    // On a 4 GiB file system the margin is 4294967296 / 10 = 429496729 bytes; from 10 GiB up it is
    // 1 GiB.
    return free < MarginFor(total);
}

void DiskSpaceGuard::Watch() {
    std::unique_lock lock(mutex_);
    while (!stopped_.wait_for(lock, kLookEvery, [this] { return stopping_; })) {
        if (!BelowMargin()) continue;
        tripped_ = true;
        // The mutex is let go before cancelling, so the destructor does not wait on Cancel to set
        // stopping_.
        lock.unlock();
        cancel_.Cancel();
        return;
    }
}

}  // namespace parch
