#pragma once
// A clock for watching synchronous animations frame by frame: every test of an animation that
// sleeps between its frames looks at the screen through it, from the window system up.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/win/Clock.h"

namespace parch::test {

// Passes time on to the inner clock and calls watch() each time an animation is about to sleep,
// its frame shown. It keeps the length of each sleep.
class FrameWatchClock final : public Clock {
public:
    FrameWatchClock(Clock& inner, std::function<void()> watch) : inner_(inner), watch_(std::move(watch)) {}
    std::uint64_t NowMs() override { return inner_.NowMs(); }
    void Sleep(std::uint64_t ms) override {
        watch_();
        sleeps_.push_back(ms);
        inner_.Sleep(ms);
    }
    void WaitUntil(std::unique_lock<std::recursive_mutex>& lock, std::condition_variable_any& signal,
                   std::uint64_t deadlineMs) override {
        inner_.WaitUntil(lock, signal, deadlineMs);
    }

    const std::vector<std::uint64_t>& Sleeps() const { return sleeps_; }

private:
    Clock& inner_;
    std::function<void()> watch_;
    std::vector<std::uint64_t> sleeps_;
};

// While it lives, the animations run on a FrameWatchClock over `inner`; then on `inner` again
// (which it does not own).
class WatchingFrames {
public:
    WatchingFrames(Clock& inner, std::function<void()> watch)
        : inner_(inner), clock_(std::make_shared<FrameWatchClock>(inner, std::move(watch))) {
        SetClock(clock_);
    }
    ~WatchingFrames() {
        SetClock(std::shared_ptr<Clock>(&inner_, [](Clock*) {}));
    }
    WatchingFrames(const WatchingFrames&) = delete;
    WatchingFrames& operator=(const WatchingFrames&) = delete;

    const FrameWatchClock& Watcher() const { return *clock_; }

private:
    Clock& inner_;
    std::shared_ptr<FrameWatchClock> clock_;
};

}  // namespace parch::test
