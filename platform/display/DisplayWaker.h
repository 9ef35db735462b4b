#pragma once
// Lets the GUI thread sleep while nothing happens: a watcher thread waits on the X connection
// and on the termination signals (SIGTERM, SIGINT) and wakes the GUI thread when either has
// news; the GUI thread then reads everything and rearms the watcher. A burst of X traffic is
// followed by one more wake a moment later, for what the X library holds back briefly (SDL
// reports focus changes only after a short delay). While the GUI thread holds input back for a
// later turn, it is woken again every few milliseconds, with or without news.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/gdi/WinTypes.h"

namespace parch {

class DisplayWaker {
public:
    explicit DisplayWaker(DWORD guiThread);
    ~DisplayWaker();
    DisplayWaker(const DisplayWaker&) = delete;
    DisplayWaker& operator=(const DisplayWaker&) = delete;

    // The X connection's descriptor to watch, once it is known.
    void Watch(int connection);
    // The GUI thread reads the connection itself until it rearms: what X answers its own
    // requests meanwhile is no news to wake it for (waking for it, every pump woke the next).
    void Disarm();
    // The GUI thread has read everything that arrived: the next arrival wakes it again, and so
    // does a short wait when it holds input back for a later turn (holdsInput).
    void Rearm(bool holdsInput = false);
    // Whether a termination signal came since the last call.
    bool TakeTermination() { return terminated_.exchange(false); }

private:
    void Run();
    void Kick();
    bool WaitUntilArmed(int& connection, bool& holdsInput);

    DWORD guiThread_;
    int kickPipe_[2] = {-1, -1};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = true;
    bool holdsInput_ = false;
    bool stopping_ = false;
    int connection_ = -1;
    std::atomic<bool> terminated_{false};
    std::thread thread_;
};

}  // namespace parch
