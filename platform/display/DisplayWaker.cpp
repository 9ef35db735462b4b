#include "platform/display/DisplayWaker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win/Messages.h"

namespace parch {

namespace {

// How long after X traffic the GUI thread is woken once more.
constexpr int kSettleMs = 250;
// How soon the GUI thread is woken again while it holds input back.
constexpr int kHeldInputMs = 10;

// The write end of the pipe the signal handler reports through; a handler has no other way to
// reach the watcher. Set once, for the life of the process.
std::atomic<int> signalPipeWrite{-1};
int signalPipeRead = -1;

void ReportSignal(int) {
    const int saved = errno;
    const char byte = 1;
    if (write(signalPipeWrite.load(), &byte, 1) < 0) {
        // Nothing to do: a full pipe already reports a signal.
    }
    errno = saved;
}

// Installs the handler once; the first signal is reported, a second one ends the process at once.
int SignalPipe() {
    if (signalPipeRead >= 0) return signalPipeRead;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    signalPipeRead = ends[0];
    signalPipeWrite = ends[1];
    struct sigaction action {};
    action.sa_handler = ReportSignal;
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return signalPipeRead;
}

void Drain(int fd) {
    char buffer[64];
    while (read(fd, buffer, sizeof buffer) > 0) {}
}

}  // namespace

DisplayWaker::DisplayWaker(DWORD guiThread) : guiThread_(guiThread) {
    if (pipe2(kickPipe_, O_CLOEXEC | O_NONBLOCK) != 0) kickPipe_[0] = kickPipe_[1] = -1;
    SignalPipe();
    thread_ = std::thread([this] { Run(); });
}

DisplayWaker::~DisplayWaker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    Kick();
    thread_.join();
    for (int fd : kickPipe_)
        if (fd >= 0) close(fd);
}

void DisplayWaker::Watch(int connection) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (connection_ == connection) return;
        connection_ = connection;
    }
    Kick();
}

// Interrupts the watcher's wait, so that it looks at what changed.
void DisplayWaker::Kick() {
    const char byte = 1;
    if (kickPipe_[1] >= 0 && write(kickPipe_[1], &byte, 1) < 0) {
        // A full pipe interrupts the wait as well.
    }
}

void DisplayWaker::Rearm(bool holdsInput) {
    bool waitsWithoutEnd;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The GUI thread may have looked without being woken: the watcher then waits already,
        // maybe for news alone, and is interrupted to wait no longer than held input may.
        waitsWithoutEnd = armed_ && holdsInput && !holdsInput_;
        armed_ = true;
        holdsInput_ = holdsInput;
    }
    changed_.notify_all();
    if (waitsWithoutEnd) Kick();
}

void DisplayWaker::Disarm() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!armed_) return;
        armed_ = false;
    }
    Kick();
}

bool DisplayWaker::WaitUntilArmed(int& connection, bool& holdsInput) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return armed_ || stopping_; });
    connection = connection_;
    holdsInput = holdsInput_;
    return !stopping_;
}

void DisplayWaker::Run() {
    bool settling = false;
    int connection = -1;
    bool holdsInput = false;
    while (WaitUntilArmed(connection, holdsInput)) {
        pollfd watched[3] = {{kickPipe_[0], POLLIN, 0}, {signalPipeRead, POLLIN, 0}, {connection, POLLIN, 0}};
        const int timeout = holdsInput ? kHeldInputMs : settling ? kSettleMs : -1;
        const int count = poll(watched, connection >= 0 ? 3 : 2, timeout);
        if (count < 0 && errno == EINTR) continue;
        if (watched[0].revents) {
            Drain(kickPipe_[0]);
            continue;  // stopping, or a new connection to watch
        }
        if (watched[1].revents) {
            Drain(signalPipeRead);
            terminated_ = true;
        }
        settling = count > 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            armed_ = false;
        }
        WakeThread(guiThread_);
    }
}

}  // namespace parch
