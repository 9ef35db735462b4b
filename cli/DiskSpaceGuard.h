#pragma once
// Ends a program that writes into a folder before the file system holding the folder is full:
// an image engine writes every picture uncompressed, and a tiny document that declares a huge
// picture fills any disk.

#include "platform/os/Process.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace parch {

class DiskSpaceGuard {
public:
    // Watches from now on; the programs of `cancel` are ended once the free space falls below
    // the margin.
    DiskSpaceGuard(std::string folder, ProcessCancel& cancel);
    ~DiskSpaceGuard();
    DiskSpaceGuard(const DiskSpaceGuard&) = delete;
    DiskSpaceGuard& operator=(const DiskSpaceGuard&) = delete;

    // The programs were ended for the disk's sake.
    bool Tripped() const { return tripped_; }

    // The free space kept for everyone else on a file system of this size: a tenth of it, at
    // most 1 GiB.
    static std::uint64_t MarginFor(std::uint64_t totalBytes);

private:
    void Watch();
    bool BelowMargin() const;

    const std::string folder_;
    ProcessCancel& cancel_;
    std::atomic<bool> tripped_{false};
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace parch
