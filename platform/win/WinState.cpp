/*
 * Holds the window system's single shared State, which is built on the first call to S() and never
 * freed, with two root windows: the desktop and the message root. Each thread gets a ThreadQueue
 * on its first CurrentQueue call. The queue is entered in State::queues under the lock and owned
 * by a thread_local holder. At thread exit that holder retires the queue, removing the thread's
 * windows, hooks and pending sent messages. The other functions look windows up by handle,
 * identify threads, stamp messages, compare names and walk parent chains for geometry.
 */
#include "platform/win/WinState.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "platform/win/Clock.h"
#include "platform/win/Messages.h"
#include "platform/win/ProcedureEntries.h"
#include "platform/win/Synchronization.h"

namespace parch::win {

namespace {

// Handles come from nextHandle and step by 2, so with its starting value of 0x10020 the desktop
// gets 0x10020 and the message root 0x10022. The returned raw pointer stays valid after emplace
// because the unique_ptr keeps the Window at a fixed address when the map rehashes.
Window* MakeRoot(State& s) {
    auto w = std::make_unique<Window>();
    w->handle = reinterpret_cast<HWND>(s.nextHandle);
    s.nextHandle += 2;
    w->isRoot = true;
    w->style = WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    Window* raw = w.get();
    s.windows.emplace(raw->handle, std::move(w));
    return raw;
}

// Runs once, from the function-local static in S(), which C++ initializes only once even if
// threads race for it. The desktop is made first, so it takes the first handle.
State* MakeState() {
    // Never destroyed: thread queues of other threads may be torn down after static
    // destruction has begun.
    auto* s = new State;
    s->desktop = MakeRoot(*s);
    s->messageRoot = MakeRoot(*s);
    SetClockListener(WakeAllQueues);
    SetSleepListener(PumpDisplayBeforeSleep);
    RegisterWindowSystemProcedures();
    return s;
}

// Ends a thread's part in the window system: its windows go away without messages (the thread
// can no longer run their procedures), and whoever waits for it is released.
void RetireQueue(ThreadQueue* queue) {
    State& s = S();
    Lock lock(s.mutex);
    // Each waiting sender is marked done and woken, keeping whatever result the message already
    // holds, so no sender waits forever on a queue that will never run.
    for (auto& sent : queue->sent) {
        sent->done = true;
        if (sent->sender) sent->sender->signal.notify_all();
    }
    queue->sent.clear();
    // The owned windows are gathered before anything is erased, because erasing from s.windows
    // inside the range loop would invalidate the iteration.
    std::vector<Window*> owned;
    for (auto& [handle, w] : s.windows)
        if (w->queue == queue) owned.push_back(w.get());
    auto isOwned = [&](const Window* w) { return std::find(owned.begin(), owned.end(), w) != owned.end(); };
    // Only surviving parents need to be unlinked, since owned parents are erased below.
    // Decrementing windowCount keeps each class's count of live windows correct.
    for (Window* w : owned) {
        if (w->parent && !isOwned(w->parent)) std::erase(w->parent->children, w);
        if (w->windowClass) --w->windowClass->windowCount;
    }
    // Survivors lose an owned owner. A survivor whose parent is owned moves to the desktop and
    // goes to the end of its children, which is the bottom of the z-order.
    for (auto& [handle, w] : s.windows) {
        if (isOwned(w.get())) continue;
        if (isOwned(w->owner)) w->owner = nullptr;
        if (isOwned(w->parent)) {
            w->parent = s.desktop;
            s.desktop->children.push_back(w.get());
        }
    }
    // Active, focus, capture and cursor handles that name a removed window are cleared before the
    // Window is freed.
    for (Window* w : owned) {
        for (HWND* slot : {&s.active, &s.focus, &s.capture, &s.cursorWindow})
            if (*slot == w->handle) *slot = nullptr;
        s.windows.erase(w->handle);
    }
    // Only hooks with this thread's id go. Hooks with threadId 0, which serve every thread, stay.
    std::erase_if(s.hooks, [&](const std::shared_ptr<Hook>& h) { return h->threadId == queue->threadId; });
    s.queues.erase(queue->threadId);
}

// The destructor body runs RetireQueue before the unique_ptr member frees the queue, so the queue
// is still valid while it is unregistered.
struct QueueOwner {
    std::unique_ptr<ThreadQueue> queue;
    ~QueueOwner() {
        if (queue) RetireQueue(queue.get());
    }
};

thread_local QueueOwner tQueue;
// Each thread starts with 0, which is ERROR_SUCCESS.
thread_local DWORD tLastError = 0;

}  // namespace

State& S() {
    static State* state = MakeState();
    return *state;
}

// Returns nullptr for an unknown handle; the two roots are found like any window.
Window* Find(HWND hwnd) {
    State& s = S();
    auto it = s.windows.find(hwnd);
    return it == s.windows.end() ? nullptr : it->second.get();
}

// Same lookup as Find, but the desktop and the message root give nullptr.
Window* FindLive(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && !w->isRoot ? w : nullptr;
}

DWORD CurrentThreadId() {
    // The gettid system call runs once per thread; later calls return the cached value.
    static thread_local DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
    return id;
}

// The lock is taken only on the first call for a thread, so the map entry and tQueue are set
// together.
ThreadQueue& CurrentQueue() {
    if (!tQueue.queue) {
        auto queue = std::make_unique<ThreadQueue>();
        queue->threadId = CurrentThreadId();
        State& s = S();
        Lock lock(s.mutex);
        s.queues[queue->threadId] = queue.get();
        tQueue.queue = std::move(queue);
    }
    return *tQueue.queue;
}

ThreadQueue* QueueOf(DWORD threadId) {
    auto it = S().queues.find(threadId);
    return it == S().queues.end() ? nullptr : it->second;
}

bool IsOwnThread(const Window* w) {
    return w && w->threadId == CurrentThreadId();
}

void WakeAllQueues() {
    WakeSynchronizationWaiters();
    State& s = S();
    Lock lock(s.mutex);
    for (auto& [id, queue] : s.queues) queue->signal.notify_all();
}

MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    m.pt = S().cursorPos;
    return m;
}

// fold maps only 'A' to 'Z' to lowercase, so other bytes must match exactly. For "Button" and
// "BUTTON" the sizes are both 6 and the plain compare fails, but the folded compare matches.
bool SameAsciiText(std::string_view a, std::string_view b) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (a.size() != b.size()) return false;
    // Names are mostly asked for as they were set: one block compare answers those.
    return a == b || std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

// kLimit is 2^27, so right and bottom are at most 2^28, far below the int maximum. For x = -5 and
// cx = -10, cx becomes 0 and the rectangle spans -5 to -5.
RECT PlacedRect(int x, int y, int cx, int cy) {
    constexpr int kLimit = 1 << 27;
    x = std::clamp(x, -kLimit, kLimit);
    y = std::clamp(y, -kLimit, kLimit);
    cx = std::clamp(cx, 0, kLimit);
    cy = std::clamp(cy, 0, kLimit);
    return {x, y, x + cx, y + cy};
}

// Sums each clientRect's left and top up to the first root. For a top-level window whose client
// area starts at left 10, a child with client left 5 gets an origin x of 15. A null w gives {0,
// 0}.
POINT ClientOriginOnScreen(const Window* w) {
    POINT p{0, 0};
    for (const Window* cur = w; cur && !cur->isRoot; cur = cur->parent) {
        p.x += cur->clientRect.left;
        p.y += cur->clientRect.top;
    }
    return p;
}

RECT WindowRectOnScreen(const Window* w) {
    if (w->isRoot) return w->windowRect;
    POINT origin = ClientOriginOnScreen(w->parent);
    RECT r = w->windowRect;
    r.left += origin.x;
    r.right += origin.x;
    r.top += origin.y;
    r.bottom += origin.y;
    return r;
}

// Every non-root window on the chain needs WS_VISIBLE. The chain must end at a root, so a detached
// chain counts as invisible.
bool IsVisibleChain(const Window* w) {
    const Window* cur = w;
    for (; cur && !cur->isRoot; cur = cur->parent)
        if (!(cur->style & WS_VISIBLE)) return false;
    // Message-only windows are never on the screen.
    return cur != nullptr && cur != S().messageRoot;
}

// The walk starts at w's parent, so a window is never its own descendant, and the roots count as
// ancestors.
bool IsDescendant(const Window* ancestor, const Window* w) {
    if (!ancestor || !w) return false;
    for (const Window* cur = w->parent; cur; cur = cur->parent)
        if (cur == ancestor) return true;
    return false;
}

// Climbs until the parent is a root. A top-level window, a root or a window with no parent is
// returned as given, and null stays null.
Window* TopLevelOf(Window* w) {
    while (w && w->parent && !w->parent->isRoot) w = w->parent;
    return w;
}

bool IsTopLevel(const Window* w) {
    return w && !w->isRoot && w->parent && w->parent->isRoot;
}

}  // namespace parch::win

namespace parch {

DWORD GetLastError() {
    return win::tLastError;
}

void SetLastError(DWORD error) {
    win::tLastError = error;
}

}  // namespace parch
