#pragma once
// What the animation tests share: a clock for watching synchronous animations frame by frame,
// a count of the windows on the screen (helpers left behind show up in it) and the picture of
// the screen where a window stands.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObject.h"
#include "platform/win/Clock.h"
#include "platform/win/Compositor.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"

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

inline int VisibleTopLevelWindowCount() {
    int count = 0;
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w)) ++count;
    return count;
}

// The composed screen where the window stands, as a bitmap the caller deletes.
inline HBITMAP ScreenPlaceOf(HWND window) {
    RECT place{};
    GetWindowRect(window, &place);
    const int width = place.right - place.left, height = place.bottom - place.top;
    HBITMAP screen = CaptureScreen();
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSource = SelectObject(source, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP picture = CreateBitmap(width, height, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    BitBlt(dc, 0, 0, width, height, source, place.left, place.top, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    SelectObject(source, oldSource);
    DeleteDC(source);
    DeleteObject(screen);
    return picture;
}

}  // namespace parch::test
