#pragma once
// Reports the files of one folder that a writer has closed (inotify's IN_CLOSE_WRITE). A file
// that appears may still be being written; once its writer has closed it, it is complete.

#include <memory>
#include <string>
#include <vector>

namespace parch {

class ClosedFileWatch {
public:
    // Nothing when the folder cannot be watched (missing, not a folder, no inotify).
    static std::unique_ptr<ClosedFileWatch> Start(const std::string& folder);
    ~ClosedFileWatch();
    ClosedFileWatch(const ClosedFileWatch&) = delete;
    ClosedFileWatch& operator=(const ClosedFileWatch&) = delete;

    // Blocks until files were closed after writing or Wake() was called, then returns the
    // names of the files closed since the last call, in the order they were closed (none when
    // only woken). Events the kernel had to drop (its queue overflowed) are not reported.
    std::vector<std::string> Wait();
    // Ends the current or the next Wait(); safe from any thread.
    void Wake();

private:
    ClosedFileWatch(int watch, int wake) : watch_(watch), wake_(wake) {}

    int watch_;  // the inotify descriptor
    int wake_;   // an eventfd
};

}  // namespace parch
