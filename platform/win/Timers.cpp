/*
 * Keeps each thread's timers in its queue's timer list and turns the due ones into WM_TIMER
 * messages. SetTimer and KillTimer work only on the calling thread's queue, under the shared lock.
 * The message loop calls TakeTimerMessage and NextTimerDue with that lock already held, to choose
 * a timer and to know how long to wait. A timer is keyed by window and identifier, and a thread
 * timer has a null window. The two Is…TimerProc checks compare a message's procedure with the live
 * timers before that procedure is called.
 */
#include "platform/win/Timers.h"

#include <algorithm>

#include "platform/win/Clock.h"
#include "platform/win/WinState.h"

namespace parch::win {

namespace {

UINT ClampElapse(UINT elapse) {
    // A zero or oversized elapse is pulled into the allowed range, so a stored period is never
    // zero; the catch-up division in TakeTimerMessage divides by it.
    return std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
}

Timer* FindTimer(ThreadQueue& queue, HWND hwnd, UINT_PTR id) {
    for (auto& t : queue.timers)
        if (t.hwnd == hwnd && t.id == id) return &t;
    return nullptr;
}

bool HasProc(ThreadQueue* queue, HWND hwnd, UINT_PTR id, LPARAM proc) {
    if (!queue) return false;
    Timer* t = FindTimer(*queue, hwnd, id);
    return t && reinterpret_cast<LPARAM>(t->proc) == proc;
}

}  // namespace

bool TakeTimerMessage(ThreadQueue& queue, const std::function<bool(const MSG&)>& accepts, bool remove, MSG& out) {
    std::uint64_t now = CurrentClock().NowMs();
    Timer* best = nullptr;
    for (auto& t : queue.timers) {
        if (t.due > now) continue;
        MSG m;
        m.hwnd = t.hwnd;
        m.message = WM_TIMER;
        m.wParam = t.id;
        m.lParam = reinterpret_cast<LPARAM>(t.proc);
        if (!accepts(m)) continue;
        // Of the accepted due timers, the one due earliest wins; on a tie, the one earlier in the
        // list stays.
        if (!best || t.due < best->due) best = &t;
    }
    if (!best) return false;
    out = MSG{};
    out.hwnd = best->hwnd;
    out.message = WM_TIMER;
    out.wParam = best->id;
    out.lParam = reinterpret_cast<LPARAM>(best->proc);
    // The clock's milliseconds are cut to 32 bits here, so the message time wraps while the due
    // times do not.
    out.time = static_cast<DWORD>(now);
    out.pt = S().cursorPos;
    if (remove) {
        // Skips every missed period in one step. For example, with period 100, due 1000 and now
        // 1350: missed is 3, and due becomes 1000 + 4·100 = 1400, the first beat after now.
        std::uint64_t missed = (now - best->due) / best->period;
        best->due += (missed + 1) * best->period;
    }
    return true;
}

std::uint64_t NextTimerDue(const ThreadQueue& queue) {
    std::uint64_t next = UINT64_MAX;
    for (const auto& t : queue.timers) next = std::min(next, t.due);
    return next;
}

bool IsWindowTimerProc(HWND hwnd, UINT_PTR id, LPARAM proc) {
    Lock lock(S().mutex);
    Window* w = FindLive(hwnd);
    return w && HasProc(w->queue, hwnd, id, proc);
}

bool IsThreadTimerProc(UINT_PTR id, LPARAM proc) {
    Lock lock(S().mutex);
    return HasProc(&CurrentQueue(), nullptr, id, proc);
}

// The timers are erased from the window's own queue, which may belong to a thread other than the
// caller's.
void KillWindowTimers(HWND hwnd) {
    Window* w = FindLive(hwnd);
    if (!w || !w->queue) return;
    std::erase_if(w->queue->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

}  // namespace parch::win

namespace parch {

using namespace win;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    ThreadQueue& mine = CurrentQueue();
    Lock lock(S().mutex);
    // The due time is taken from the clamped elapse, the same value stored as the period below.
    std::uint64_t due = CurrentClock().NowMs() + ClampElapse(elapse);
    if (hwnd) {
        Window* w = FindLive(hwnd);
        // Only the thread that owns a window may set timers on it.
        if (!w || !IsOwnThread(w)) {
            SetLastError(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    } else if (!id || !FindTimer(mine, nullptr, id)) {
        // A thread timer gets an identifier of its own, unique on the thread.
        id = 0x7FFF;
        while (FindTimer(mine, nullptr, id)) ++id;
    }
    // Setting an existing (window, id) pair replaces its period, due time and procedure, so the
    // list never holds two entries for one pair.
    if (Timer* t = FindTimer(mine, hwnd, id)) {
        t->period = ClampElapse(elapse);
        t->due = due;
        t->proc = proc;
    } else {
        mine.timers.push_back({hwnd, id, ClampElapse(elapse), due, proc});
    }
    // Wakes a thread waiting on its queue, so an earlier due time is seen at once.
    mine.signal.notify_all();
    // A window timer answers with its identifier, or with 1 when that identifier is 0; a thread
    // timer answers with the identifier it actually received.
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    ThreadQueue& mine = CurrentQueue();
    Lock lock(S().mutex);
    auto before = mine.timers.size();
    std::erase_if(mine.timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    // Only the calling thread's queue is searched; the result is 1 only when an entry was removed.
    return mine.timers.size() != before ? 1 : 0;
}

}  // namespace parch
