#pragma once
// What the animation tests share: a clock for watching synchronous animations frame by frame,
// and a count of the windows on the screen (helpers left behind show up in it).

#include <functional>
#include <memory>
#include <utility>

#include "platform/win/Clock.h"
#include "platform/win/WindowTree.h"

namespace parch::test {

// Passes time on to the inner clock and calls watch() each time an animation is about to sleep,
// its frame shown.
class FrameWatchClock final : public Clock {
public:
    FrameWatchClock(Clock& inner, std::function<void()> watch) : inner_(inner), watch_(std::move(watch)) {}
    std::uint64_t NowMs() override { return inner_.NowMs(); }
    void Sleep(std::uint64_t ms) override {
        watch_();
        inner_.Sleep(ms);
    }
    void WaitUntil(std::unique_lock<std::recursive_mutex>& lock, std::condition_variable_any& signal,
                   std::uint64_t deadlineMs) override {
        inner_.WaitUntil(lock, signal, deadlineMs);
    }

private:
    Clock& inner_;
    std::function<void()> watch_;
};

inline int VisibleTopLevelWindowCount() {
    int count = 0;
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w)) ++count;
    return count;
}

}  // namespace parch::test
