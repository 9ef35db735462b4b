/*
 * Provides one process-wide clock behind GetTickCount, GetTickCount64 and Sleep. Slot holds an
 * atomic pointer to the clock in use, every clock ever installed, and two listeners. The real
 * clock counts from the first time it is read. A virtual clock only moves forward, when Advance,
 * Sleep or an auto-advancing WaitUntil moves it. Each move, and each SetClock, calls the clock
 * listener after the slot's lock is released.
 */
#include "platform/win/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace parch {

namespace {

struct ClockSlot {
    std::mutex mutex;
    std::atomic<Clock*> current{nullptr};
    // Installed clocks stay alive for the process: a thread may still be inside one that was
    // just replaced.
    std::vector<std::shared_ptr<Clock>> kept;
    std::function<void()> listener;
    std::function<void()> sleepListener;
};

// Built on the first call with the real clock as the first kept entry, which SetClock falls back
// to. The slot is never deleted.
ClockSlot& Slot() {
    static ClockSlot* slot = [] {
        auto* s = new ClockSlot;
        auto real = std::make_shared<RealClock>();
        s->current = real.get();
        s->kept.push_back(std::move(real));
        return s;
    }();
    return *slot;
}

// The listener is copied under the lock and called outside it, so the listener may itself call
// SetClockListener or SetClock without blocking on the non-recursive mutex.
void NotifyListener() {
    std::function<void()> listener;
    {
        std::lock_guard guard(Slot().mutex);
        listener = Slot().listener;
    }
    if (listener) listener();
}

// Both readings count from the same start, so they stay on one time line.
std::chrono::steady_clock::duration RealClockElapsed() {
    using namespace std::chrono;
    // Fixed by the first reading from either NowMs or NowUs, so that first reading is zero and
    // both units measure from the same instant.
    static const auto start = steady_clock::now();
    return steady_clock::now() - start;
}

}  // namespace

std::uint64_t RealClock::NowMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(RealClockElapsed()).count());
}

std::uint64_t RealClock::NowUs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<microseconds>(RealClockElapsed()).count());
}

void RealClock::Sleep(std::uint64_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void RealClock::WaitUntil(std::unique_lock<std::recursive_mutex>& lock, std::condition_variable_any& signal,
                          std::uint64_t deadlineMs) {
    // No deadline means waiting until notified. A deadline already passed returns at once.
    // Otherwise the wait is relative, so deadline 1500 at now 1200 waits at most 300 ms.
    if (deadlineMs == UINT64_MAX) {
        signal.wait(lock);
        return;
    }
    std::uint64_t now = NowMs();
    if (deadlineMs <= now) return;
    signal.wait_for(lock, std::chrono::milliseconds(deadlineMs - now));
}

VirtualClock::VirtualClock(std::uint64_t startMs, bool autoAdvance) : now_(startMs), autoAdvance_(autoAdvance) {}

std::uint64_t VirtualClock::NowMs() {
    std::lock_guard guard(mutex_);
    return now_;
}

void VirtualClock::MoveTo(std::uint64_t ms) {
    {
        std::lock_guard guard(mutex_);
        // Time never goes back, and a move to the current time notifies nobody.
        if (ms <= now_) return;
        now_ = ms;
    }
    NotifyListener();
}

void VirtualClock::Sleep(std::uint64_t ms) {
    // A virtual sleep does not block: it moves time forward and wakes the waiters through the
    // listener.
    MoveTo(NowMs() + ms);
}

void VirtualClock::Advance(std::uint64_t ms) {
    MoveTo(NowMs() + ms);
}

void VirtualClock::SetAutoAdvance(bool on) {
    std::lock_guard guard(mutex_);
    autoAdvance_ = on;
}

void VirtualClock::WaitUntil(std::unique_lock<std::recursive_mutex>& lock, std::condition_variable_any& signal,
                             std::uint64_t deadlineMs) {
    bool jump;
    {
        std::lock_guard guard(mutex_);
        // Only a finite deadline is jumped to. Without a deadline, or with auto-advance off, the
        // thread blocks until notified, and time then moves only through Advance or Sleep on
        // another thread.
        jump = autoAdvance_ && deadlineMs != UINT64_MAX;
    }
    if (jump) {
        MoveTo(deadlineMs);
        return;
    }
    signal.wait(lock);
}

Clock& CurrentClock() {
    return *Slot().current.load();
}

void SetClock(std::shared_ptr<Clock> clock) {
    {
        std::lock_guard guard(Slot().mutex);
        // A null clock reinstalls the first kept entry, the real clock. Each installed clock is
        // appended again, even one already kept.
        if (!clock) clock = Slot().kept.front();
        Slot().current = clock.get();
        Slot().kept.push_back(std::move(clock));
    }
    NotifyListener();
}

void SetClockListener(std::function<void()> listener) {
    std::lock_guard guard(Slot().mutex);
    Slot().listener = std::move(listener);
}

DWORD GetTickCount() {
    // Truncated to 32 bits, so this count wraps after 2^32 ms, about 49.7 days, while
    // GetTickCount64 does not.
    return static_cast<DWORD>(CurrentClock().NowMs());
}

std::uint64_t GetTickCount64() {
    return CurrentClock().NowMs();
}

void SetSleepListener(std::function<void()> listener) {
    std::lock_guard guard(Slot().mutex);
    Slot().sleepListener = std::move(listener);
}

void Sleep(DWORD ms) {
    std::function<void()> listener;
    {
        std::lock_guard guard(Slot().mutex);
        listener = Slot().sleepListener;
    }
    Clock& clock = CurrentClock();
    const std::uint64_t start = clock.NowMs();
    if (listener) listener();
    // The listener's time is taken out of the sleep. For Sleep(16), a listener taking 5 ms leaves
    // 11 ms, and one taking 20 ms leaves 0. On a virtual clock the listener takes no time unless
    // it moves the clock.
    const std::uint64_t spent = clock.NowMs() - start;
    clock.Sleep(ms - std::min<std::uint64_t>(ms, spent));
}

}  // namespace parch
