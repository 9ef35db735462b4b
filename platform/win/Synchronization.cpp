/*
 * Emulates handle-based waitable objects (events, mutexes and folder change notifications) on one
 * process-wide table guarded by a single recursive mutex and one condition variable. Each call
 * that can make an object ready changes its state under the lock and then notifies all waiters.
 * WaitForMultipleObjects looks the handles up again on every wake and re-tests each object, so a
 * closed handle fails the wait. A change object owns a ChangeReader thread that blocks on the
 * watch and a stop pipe and bumps the object's change count. CloseHandle removes the entry under
 * the lock and stops that thread after releasing it.
 */
#include "platform/win/Synchronization.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win/Clock.h"
#include "platform/win/WinState.h"

namespace parch {

namespace sync {

// Selects the readiness and acquisition rules that IsReady and Take apply to an object.
enum class Kind { Event, Mutex, Change };

// Reads a folder watch on a thread of its own and signals the object on each change.
class ChangeReader;

struct Object {
    Kind kind = Kind::Event;
    bool signalled = false;
    bool manualReset = true;
    // Meaningful only while ownerCount is above zero; ReleaseMutex puts it back to the default id
    // when the count reaches zero.
    std::thread::id owner;
    unsigned ownerCount = 0;
    std::uint64_t changes = 0;  // changes read so far
    // FindNextChangeNotification re-arms the object only when changes differs from this count.
    std::uint64_t seen = 0;     // changes a wait has reported
    std::unique_ptr<ChangeReader> reader;
};

// signal is a condition_variable_any because waits block on the recursive mutex, which
// std::condition_variable cannot use.
struct Table {
    std::recursive_mutex mutex;
    std::condition_variable_any signal;
    std::map<HANDLE, std::shared_ptr<Object>> objects;
    // Each Add hands out the current value and steps it by 4, so handles run 0x1000, 0x1004,
    // 0x1008 and are never null.
    std::uintptr_t next = 0x1000;
};

Table& Objects() {
    // Never destroyed: reader threads may still report while static destruction runs.
    static Table* table = new Table;
    return *table;
}

class ChangeReader {
public:
    // The thread keeps only a weak pointer, so it never keeps its object alive. If pipe2 fails,
    // both ends stay -1 and Run polls the watch descriptor alone.
    ChangeReader(std::unique_ptr<FolderWatch> watch, std::weak_ptr<Object> object) : watch_(std::move(watch)) {
        if (pipe2(stop_, O_CLOEXEC | O_NONBLOCK) != 0) stop_[0] = stop_[1] = -1;
        thread_ = std::thread([this, object] { Run(object); });
    }
    // The byte wakes the thread's poll through the stop pipe. The descriptors are closed only
    // after join, so Run never polls a closed one.
    ~ChangeReader() {
        char byte = 1;
        if (stop_[1] >= 0 && write(stop_[1], &byte, 1) < 0) {}
        thread_.join();
        if (stop_[0] >= 0) close(stop_[0]);
        if (stop_[1] >= 0) close(stop_[1]);
    }
    ChangeReader(const ChangeReader&) = delete;
    ChangeReader& operator=(const ChangeReader&) = delete;

private:
    void Run(const std::weak_ptr<Object>& weak) {
        bool first = true;
        while (true) {
            // A cut-short tree is reported at once, before any event arrives.
            bool changed = first && watch_->ReadEvents();
            first = false;
            if (!changed) {
                pollfd fds[2] = {{watch_->Descriptor(), POLLIN, 0}, {stop_[0], POLLIN, 0}};
                // A timeout of -1 blocks until the watch or the stop pipe is readable. A failed
                // poll is simply retried.
                if (poll(fds, stop_[0] >= 0 ? 2 : 1, -1) < 0) continue;
                // Any event on the stop pipe ends the thread, even if the watch also has changes
                // pending.
                if (fds[1].revents) return;
                changed = watch_->ReadEvents();
            }
            if (!changed) continue;
            Table& t = Objects();
            std::lock_guard lock(t.mutex);
            // If the object is already gone, the change is dropped, but waiters are still woken.
            if (auto object = weak.lock()) {
                ++object->changes;
                object->signalled = true;
            }
            t.signal.notify_all();
            // Once the watched root is gone, nothing more can arrive, so the thread ends and
            // leaves the object signalled.
            if (watch_->RootGone()) return;
        }
    }

    std::unique_ptr<FolderWatch> watch_;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

HANDLE Add(std::shared_ptr<Object> object) {
    Table& t = Objects();
    std::lock_guard lock(t.mutex);
    auto handle = reinterpret_cast<HANDLE>(t.next);
    t.next += 4;
    t.objects.emplace(handle, std::move(object));
    return handle;
}

// The caller must hold the table lock. The result is null for an unknown handle or one of another
// kind, so SetEvent on a mutex handle fails.
std::shared_ptr<Object> Find(HANDLE handle, Kind kind) {
    Table& t = Objects();
    auto it = t.objects.find(handle);
    if (it == t.objects.end() || it->second->kind != kind) return nullptr;
    return it->second;
}

// A mutex counts as ready when it is unowned or already held by the caller, which makes it
// recursive. Events and change objects go by signalled.
bool IsReady(const Object& object) {
    if (object.kind == Kind::Mutex) return object.ownerCount == 0 || object.owner == std::this_thread::get_id();
    return object.signalled;
}

// Called under the lock, right after IsReady returned true. For a change object, with changes at
// 3, seen becomes 3. When the reader later raises changes to 4, FindNextChangeNotification sees 4
// != 3 and sets signalled again.
void Take(Object& object) {
    switch (object.kind) {
        case Kind::Mutex:
            object.owner = std::this_thread::get_id();
            ++object.ownerCount;
            break;
        case Kind::Event:
            if (!object.manualReset) object.signalled = false;
            break;
        case Kind::Change: object.seen = object.changes; break;
    }
}

}  // namespace sync

HANDLE CreateEvent(bool manualReset, bool initialState) {
    auto object = std::make_shared<sync::Object>();
    object->manualReset = manualReset;
    object->signalled = initialState;
    return sync::Add(std::move(object));
}

// Notifies all waiters. With an auto-reset event, only the first waiter to re-test it takes it,
// because Take clears signalled.
bool SetEvent(HANDLE event) {
    sync::Table& t = sync::Objects();
    std::lock_guard lock(t.mutex);
    auto object = sync::Find(event, sync::Kind::Event);
    if (!object) return false;
    object->signalled = true;
    t.signal.notify_all();
    return true;
}

// No waiter needs waking, because clearing a flag can make nothing ready.
bool ResetEvent(HANDLE event) {
    sync::Table& t = sync::Objects();
    std::lock_guard lock(t.mutex);
    auto object = sync::Find(event, sync::Kind::Event);
    if (!object) return false;
    object->signalled = false;
    return true;
}

HANDLE CreateMutex(bool initialOwner) {
    auto object = std::make_shared<sync::Object>();
    object->kind = sync::Kind::Mutex;
    if (initialOwner) {
        object->owner = std::this_thread::get_id();
        object->ownerCount = 1;
    }
    return sync::Add(std::move(object));
}

// Fails for a mutex that is unowned or held by another thread. Waiters are woken only when the
// last recursive hold is released.
bool ReleaseMutex(HANDLE mutex) {
    sync::Table& t = sync::Objects();
    std::lock_guard lock(t.mutex);
    auto object = sync::Find(mutex, sync::Kind::Mutex);
    if (!object || object->ownerCount == 0 || object->owner != std::this_thread::get_id()) return false;
    if (--object->ownerCount == 0) {
        object->owner = {};
        t.signal.notify_all();
    }
    return true;
}

// Works for any kind. The notify makes blocked waits re-scan their handles and return WAIT_FAILED
// for this one.
bool CloseHandle(HANDLE handle) {
    std::shared_ptr<sync::Object> object;
    {
        sync::Table& t = sync::Objects();
        std::lock_guard lock(t.mutex);
        auto it = t.objects.find(handle);
        if (it == t.objects.end()) return false;
        object = std::move(it->second);
        t.objects.erase(it);
        t.signal.notify_all();
    }
    // The reader thread is stopped outside the table's lock, which it takes to report.
    object->reader.reset();
    return true;
}

DWORD WaitForSingleObject(HANDLE object, DWORD timeoutMs) {
    return WaitForMultipleObjects(1, &object, false, timeoutMs);
}

// With waitAll, objects are taken only if every one is ready in the same pass. Otherwise the
// lowest ready index wins. The deadline is fixed once: a 500 ms timeout started at NowMs 1000
// gives up at 1500.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, bool waitAll, DWORD timeoutMs) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) return WAIT_FAILED;
    // The window system's state installs the clock listener that wakes timed waits when
    // virtual time moves; make sure it stands before waiting on such time.
    if (timeoutMs != INFINITE) win::S();
    sync::Table& t = sync::Objects();
    std::unique_lock<std::recursive_mutex> lock(t.mutex);
    Clock& clock = CurrentClock();
    std::uint64_t deadline = timeoutMs == INFINITE ? UINT64_MAX : clock.NowMs() + timeoutMs;
    while (true) {
        std::vector<std::shared_ptr<sync::Object>> objects;
        for (DWORD i = 0; i < count; ++i) {
            auto it = t.objects.find(handles[i]);
            if (it == t.objects.end()) return WAIT_FAILED;  // closed or never made
            objects.push_back(it->second);
        }
        if (waitAll) {
            bool all = true;
            for (auto& o : objects) all = all && sync::IsReady(*o);
            if (all) {
                for (auto& o : objects) sync::Take(*o);
                return WAIT_OBJECT_0;
            }
        } else {
            for (DWORD i = 0; i < count; ++i) {
                if (sync::IsReady(*objects[i])) {
                    sync::Take(*objects[i]);
                    return WAIT_OBJECT_0 + i;
                }
            }
        }
        Clock& now = CurrentClock();
        if (deadline != UINT64_MAX && now.NowMs() >= deadline) return WAIT_TIMEOUT;
        // Returns on a notify or when the clock reaches the deadline. The loop then re-tests
        // everything under the lock.
        now.WaitUntil(lock, t.signal, deadline);
    }
}

// The handle exists before the reader does, and the reader may signal the object before it is
// attached. Attaching happens under the lock so CloseHandle sees either no reader or the whole
// reader.
HANDLE FindFirstChangeNotification(const std::string& folder, bool watchSubtree, DWORD filter) {
    auto watch = FolderWatch::Start(folder, watchSubtree, filter);
    if (!watch) return INVALID_HANDLE_VALUE;
    auto object = std::make_shared<sync::Object>();
    object->kind = sync::Kind::Change;
    HANDLE handle = sync::Add(object);
    auto reader = std::make_unique<sync::ChangeReader>(std::move(watch), object);
    sync::Table& t = sync::Objects();
    std::lock_guard lock(t.mutex);
    object->reader = std::move(reader);
    return handle;
}

bool FindNextChangeNotification(HANDLE notification) {
    sync::Table& t = sync::Objects();
    std::lock_guard lock(t.mutex);
    auto object = sync::Find(notification, sync::Kind::Change);
    if (!object) return false;
    object->signalled = object->changes != object->seen;
    return true;
}

// Checking the kind first keeps this call from closing events or mutexes.
bool FindCloseChangeNotification(HANDLE notification) {
    {
        sync::Table& t = sync::Objects();
        std::lock_guard lock(t.mutex);
        if (!sync::Find(notification, sync::Kind::Change)) return false;
    }
    return CloseHandle(notification);
}

// Makes every waiter re-test its objects and deadline, for example after virtual time has moved.
void WakeSynchronizationWaiters() {
    sync::Table& t = sync::Objects();
    std::lock_guard lock(t.mutex);
    t.signal.notify_all();
}

}  // namespace parch
