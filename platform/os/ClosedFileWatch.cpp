/*
 * Watches one folder through a non-blocking inotify descriptor, with an eventfd for wake-ups.
 * Start opens both, Wait polls them together and drains whatever each holds, and Wake adds to the
 * eventfd's counter.
 */
#include "platform/os/ClosedFileWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace parch {

std::unique_ptr<ClosedFileWatch> ClosedFileWatch::Start(const std::string& folder) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0) return nullptr;
    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // On any failure the descriptors opened so far are closed, so no object owns a half-made
    // watch.
    if (wake < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE | IN_ONLYDIR) < 0) {
        if (wake >= 0) ::close(wake);
        ::close(watch);
        return nullptr;
    }
    return std::unique_ptr<ClosedFileWatch>(new ClosedFileWatch(watch, wake));
}

ClosedFileWatch::~ClosedFileWatch() {
    ::close(wake_);
    ::close(watch_);
}

std::vector<std::string> ClosedFileWatch::Wait() {
    std::vector<std::string> names;
    pollfd descriptors[2] = {{watch_, POLLIN, 0}, {wake_, POLLIN, 0}};
    // There is no timeout; a signal restarts the poll, and any other poll error returns no names.
    while (::poll(descriptors, 2, -1) < 0) {
        if (errno != EINTR) return names;
    }
    if (descriptors[1].revents != 0) {
        std::uint64_t count = 0;
        // Reading the counter resets it to zero; otherwise the eventfd stays readable and the next
        // Wait would return at once.
        [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
    }
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(watch_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // The descriptor is non-blocking, so an empty queue ends the loop with an error instead of
        // blocking.
        if (n <= 0) return names;
        for (ssize_t at = 0; at < n;) {
            inotify_event event;
            // Each event is its fixed header followed by len name bytes padded with zeros; the
            // header is copied out.
            std::memcpy(&event, buffer + at, sizeof event);
            if ((event.mask & IN_CLOSE_WRITE) != 0 && event.len > 0) names.emplace_back(buffer + at + sizeof event);
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
}

void ClosedFileWatch::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

}  // namespace parch
