#include "platform/os/Process.h"

#include "platform/os/Files.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

extern char** environ;

namespace parch {

namespace {

// Enough for every engine's messages; a runaway child cannot exhaust memory.
constexpr std::size_t kMaxCapturedOutput = 16 * 1024 * 1024;

// A signal handler reaches nothing but these: the process groups it is to end and the signal
// it saw. Lock-free atomics are safe to use there. A few children may run at once (engine
// packages are run side by side).
constexpr std::size_t kMaxRunningGroups = 8;
std::atomic<pid_t> runningGroups[kMaxRunningGroups];
std::atomic<int> receivedSignal{0};

void OnTerminationSignal(int signal) {
    int none = 0;
    receivedSignal.compare_exchange_strong(none, signal);
    for (const std::atomic<pid_t>& slot : runningGroups)
        if (const pid_t group = slot.load(); group > 0) ::kill(-group, SIGKILL);
}

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Everything the child needs, prepared before it starts: the child shares our memory and may
// only make system calls (another thread may hold the allocator's lock).
struct ChildSetup {
    const char* Program;
    char* const* Argv;
    const char* Folder;
    pid_t Parent;
    int Input;  // -1: none
    int Output;
    int ErrorReport;               // close-on-exec; receives errno when the start fails
    const std::vector<int>* Kept;  // sorted
    std::uint64_t CaughtSignals;   // bit n-1 for signal n
    const cpu_set_t* Affinity;     // the caller's own processors, to restore; null: untouched
};

void CloseRange(unsigned first, unsigned last) {
    if (first > last) return;
    if (::close_range(first, last, 0) == 0) return;
    const long limit = ::sysconf(_SC_OPEN_MAX);
    const unsigned end = std::min<unsigned long>(last, limit > 0 ? static_cast<unsigned long>(limit) - 1 : 1023);
    for (unsigned fd = first; fd <= end; ++fd) ::close(static_cast<int>(fd));
}

// dup2 of a descriptor onto itself would keep its close-on-exec flag.
void PlaceAt(int from, int to) {
    if (from == to)
        ::fcntl(to, F_SETFD, 0);
    else
        ::dup2(from, to);
}

// A descriptor the child is to place at 0, 1 or 2 must not already sit there (a caller
// started with a standard descriptor closed would get it from pipe or open).
int AboveStandard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

[[noreturn]] void ReportAndExit(int errorReport) {
    const int code = errno;
    [[maybe_unused]] const ssize_t written = ::write(errorReport, &code, sizeof code);
    ::_exit(127);
}

// Handlers of ours must not run in the child, which shares our memory until it execs; an
// ignored SIGPIPE is not passed on either. Only the caught signals are set back: asking about
// each of the 64 cost a system call apiece at every start.
void ResetSignalHandlers(std::uint64_t caught) {
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG && signal <= 64; ++signal) {
        if (signal == SIGKILL || signal == SIGSTOP) continue;
        if (signal == SIGPIPE || ((caught >> (signal - 1)) & 1) != 0) ::sigaction(signal, &defaults, nullptr);
    }
}

[[noreturn]] void RunChild(const ChildSetup& setup) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != setup.Parent) ::_exit(127);  // the parent died before the line above
    if (setup.Input >= 0) PlaceAt(setup.Input, 0);
    PlaceAt(setup.Output, 1);
    PlaceAt(setup.Output, 2);
    unsigned next = 3;
    for (const int fd : *setup.Kept) {
        if (fd < static_cast<int>(next)) continue;
        const unsigned keep = static_cast<unsigned>(fd);
        CloseRange(next, keep - 1);
        if (fd != setup.ErrorReport) ::fcntl(fd, F_SETFD, 0);
        next = keep + 1;
    }
    CloseRange(next, ~0U);
    if (::chdir(setup.Folder) != 0) ReportAndExit(setup.ErrorReport);
    if (setup.Affinity) ::sched_setaffinity(0, sizeof *setup.Affinity, setup.Affinity);
    ResetSignalHandlers(setup.CaughtSignals);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(setup.Program, setup.Argv, environ);
    ReportAndExit(setup.ErrorReport);
}

// While it lives, the calling thread may run only on the processor it is on, so that a child
// started meanwhile starts there as well, as a shell's children do. Left to itself the kernel
// often starts the child of a thread that just woke on a busy processor on an idle one, where a
// start costs several times as much on a virtual machine. The child restores the original mask
// before it execs: the scheduler then moves it freely, and a restriction the user set is kept
// exactly. Any failure leaves the mask as it was and the start goes on.
class ProcessorNarrowing {
public:
    ProcessorNarrowing() {
        if (::sched_getaffinity(0, sizeof original_, &original_) != 0 || CPU_COUNT(&original_) < 2) return;
        const int processor = ::sched_getcpu();
        if (processor < 0 || processor >= CPU_SETSIZE || !CPU_ISSET(processor, &original_)) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor, &one);
        narrowed_ = ::sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~ProcessorNarrowing() {
        if (narrowed_) ::sched_setaffinity(0, sizeof original_, &original_);
    }
    ProcessorNarrowing(const ProcessorNarrowing&) = delete;
    ProcessorNarrowing& operator=(const ProcessorNarrowing&) = delete;

    // For the child to restore; null when nothing was narrowed.
    const cpu_set_t* Original() const { return narrowed_ ? &original_ : nullptr; }

private:
    cpu_set_t original_{};
    bool narrowed_ = false;
};

// vfork: the child borrows our memory until it execs, so no page tables are copied and no page
// is copied on write; this thread waits meanwhile. Every signal stays blocked until the child
// has set its handlers back to the defaults, so no handler of ours runs in the child.
pid_t StartChild(ChildSetup setup) {
    pid_t pid = -1;
    int error = 0;
    {
        const ProcessorNarrowing narrowing;
        setup.Affinity = narrowing.Original();
        sigset_t all, previous;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &previous);
        pid = ::vfork();
        if (pid == 0) RunChild(setup);
        error = errno;
        // The thread sanitizer turns vfork into a fork, which may return before the child has
        // made its group; made here as well (as shells do), a cancel never misses it. After
        // the child's exec this fails, harmlessly.
        if (pid > 0) ::setpgid(pid, pid);
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    errno = error;
    return pid;
}

// Zero bytes when the exec succeeded (the descriptor closed with it), else the child's errno.
std::optional<int> ReadStartError(int fd) {
    int code = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &code, sizeof code);
        if (n < 0 && errno == EINTR) continue;
        if (n == static_cast<ssize_t>(sizeof code)) return code;
        return std::nullopt;
    }
}

// While registered, a termination signal kills the child's group. A child that finds every
// slot taken is not registered: the signal leaves it to run to its end.
class RunningGroup {
public:
    explicit RunningGroup(pid_t group) {
        for (std::atomic<pid_t>& slot : runningGroups) {
            pid_t none = 0;
            if (slot.compare_exchange_strong(none, group)) {
                slot_ = &slot;
                break;
            }
        }
        // A signal that came before the registration would otherwise be missed.
        if (receivedSignal.load() != 0) ::kill(-group, SIGKILL);
    }
    ~RunningGroup() {
        if (slot_) slot_->store(0);
    }
    RunningGroup(const RunningGroup&) = delete;
    RunningGroup& operator=(const RunningGroup&) = delete;

private:
    std::atomic<pid_t>* slot_ = nullptr;
};

bool IsExecutableFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Of a longer output, its beginning and its end are kept, each half the limit, from the first
// whole line of the end on: a program prints its summary and its verdict last (a page count
// after megabytes of warnings).
void DrainInto(int fd, ProcessResult& result) {
    constexpr std::size_t kHead = kMaxCapturedOutput / 2;
    constexpr std::size_t kTail = kMaxCapturedOutput - kHead;
    std::string tail;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const std::size_t toHead = std::min(kHead - result.Output.size(), static_cast<std::size_t>(n));
        result.Output.append(buffer, toHead);
        tail.append(buffer + toHead, static_cast<std::size_t>(n) - toHead);
        // Dropped in large steps, so that each byte moves a few times at most.
        if (tail.size() >= 2 * kTail) {
            tail.erase(0, tail.size() - kTail);
            result.Truncated = true;
        }
    }
    if (tail.size() > kTail) {
        tail.erase(0, tail.size() - kTail);
        result.Truncated = true;
    }
    if (result.Truncated) {
        const std::size_t lineEnd = tail.find('\n');
        tail.erase(0, lineEnd == std::string::npos ? tail.size() : lineEnd + 1);
    }
    result.Output += tail;
}

// Waits until the child has ended, leaving it unreaped: its process group number stays its own.
void WaitForEnd(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0) {
        if (errno != EINTR) return;
    }
}

// The child's place in a ProcessCancel while it runs.
class CancelRegistration {
public:
    CancelRegistration(ProcessCancel* cancel, pid_t group) : cancel_(cancel), group_(group) {
        if (cancel_) cancel_->Add(group_);
    }
    ~CancelRegistration() {
        if (cancel_) cancel_->Remove(group_);
    }
    CancelRegistration(const CancelRegistration&) = delete;
    CancelRegistration& operator=(const CancelRegistration&) = delete;

private:
    ProcessCancel* cancel_;
    pid_t group_;
};

void WaitForChild(pid_t pid, ProcessResult& result) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return;
    }
    if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
}

}  // namespace

std::optional<bool> StatusNamesATracer(std::string_view status) {
    const std::string_view field = "TracerPid:";
    std::size_t at = status.find(field);
    while (at != std::string_view::npos && at != 0 && status[at - 1] != '\n') at = status.find(field, at + 1);
    if (at == std::string_view::npos) return std::nullopt;
    at += field.size();
    while (at < status.size() && (status[at] == ' ' || status[at] == '\t')) ++at;
    if (at == status.size() || status[at] < '0' || status[at] > '9') return std::nullopt;
    for (; at < status.size() && status[at] >= '0' && status[at] <= '9'; ++at)
        if (status[at] != '0') return true;
    return false;
}

bool DebuggerAttached() {
    const std::optional<std::string> status = ReadFileBytes("/proc/self/status", std::size_t{1} << 16);
    if (!status) return true;
    return StatusNamesATracer(*status).value_or(true);
}

std::uint64_t CaughtSignals() {
    constexpr std::uint64_t kAll = ~std::uint64_t{0};
    const std::optional<std::string> status = ReadFileBytes("/proc/self/status", std::size_t{1} << 16);
    if (!status) return kAll;
    const std::string_view field = "\nSigCgt:";
    std::size_t at = status->find(field);
    if (at == std::string::npos) return kAll;
    at += field.size();
    while (at < status->size() && ((*status)[at] == ' ' || (*status)[at] == '\t')) ++at;
    std::uint64_t caught = 0;
    int digits = 0;
    for (; at < status->size() && digits < 16; ++at, ++digits) {
        const char c = (*status)[at];
        const int value = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (value < 0) break;
        caught = caught << 4 | static_cast<std::uint64_t>(value);
    }
    return digits > 0 ? caught : kAll;
}

std::vector<std::string> ProgramParameters() {
    std::vector<std::string> words;
    // The kernel keeps the whole command line there; a megabyte is well past any real one.
    std::optional<std::string> read = ReadFileBytes("/proc/self/cmdline", 1 << 20);
    if (!read) return words;
    const std::string& line = *read;
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find('\0', start);
        if (end == std::string::npos) end = line.size();
        words.emplace_back(line, start, end - start);
        start = end + 1;
    }
    if (!words.empty()) words.erase(words.begin());
    return words;
}

std::vector<std::string> SplitCommandWords(std::string_view commandLine) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

std::optional<std::string> FindProgram(std::string_view name, std::string_view workingFolder) {
    if (name.empty()) return std::nullopt;
    const std::string folder = ExpandFileName(workingFolder.empty() ? "." : workingFolder);
    const std::string inFolder = ExpandFileName(name, folder);
    if (name.find('/') != std::string_view::npos)
        return IsExecutableFile(inFolder) ? std::optional(inFolder) : std::nullopt;
    if (IsExecutableFile(inFolder)) return inFolder;
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        if (!entry.empty() && entry.front() == '/') {
            const std::string candidate = IncludeTrailingSlash(entry) + std::string(name);
            if (IsExecutableFile(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

void ProcessCancel::Add(int group) {
    const std::lock_guard lock(mutex_);
    groups_.push_back(group);
    if (cancelled_) ::kill(-group, SIGKILL);
}

void ProcessCancel::Remove(int group) {
    {
        const std::lock_guard lock(mutex_);
        groups_.erase(std::remove(groups_.begin(), groups_.end(), group), groups_.end());
    }
    ended_.notify_all();
}

void ProcessCancel::Cancel(std::chrono::milliseconds grace) {
    std::unique_lock lock(mutex_);
    cancelled_ = true;
    for (const int group : groups_) ::kill(-group, SIGTERM);
    ended_.wait_for(lock, grace, [this] { return groups_.empty(); });
    for (const int group : groups_) ::kill(-group, SIGKILL);
}

namespace {

// A started child, until it is collected: what reads its output, and its registrations.
struct StartedChild {
    pid_t Pid = -1;
    std::string Program;  // as the caller named it
    UniqueFd Output, StartReport;
    std::optional<RunningGroup> Running;
    std::optional<CancelRegistration> Registration;
};

ProcessResult NotStarted(std::string why) {
    ProcessResult result;
    result.StartError = std::move(why);
    return result;
}

StartedProcess Failed(std::string why) {
    return StartedProcess([result = NotStarted(std::move(why))] { return result; });
}

ProcessResult Collect(StartedChild& child) {
    ProcessResult result;
    const std::optional<int> startError = ReadStartError(child.StartReport.get());
    if (!startError) DrainInto(child.Output.get(), result);
    WaitForEnd(child.Pid);
    // Both registrations end once the child has, before it is reaped.
    child.Registration.reset();
    child.Running.reset();
    WaitForChild(child.Pid, result);
    if (startError) return NotStarted("Cannot start \"" + child.Program + "\": " + std::strerror(*startError));
    result.Started = true;
    return result;
}

}  // namespace

StartedProcess::StartedProcess(std::function<ProcessResult()> collect) : collect_(std::move(collect)) {}

StartedProcess::StartedProcess(StartedProcess&& other) noexcept : collect_(std::exchange(other.collect_, nullptr)) {}

StartedProcess::~StartedProcess() {
    if (collect_) Wait();
}

ProcessResult StartedProcess::Wait() {
    const std::function<ProcessResult()> collect = std::exchange(collect_, nullptr);
    return collect ? collect() : NotStarted("Collected already");
}

StartedProcess StartProcessCaptured(const std::vector<std::string>& arguments, const std::string& workingFolder,
                                    const std::vector<int>& keptDescriptors, ProcessCancel* cancel) {
    if (const int signal = receivedSignal.load(); signal != 0)
        return Failed("Interrupted by signal " + std::to_string(signal));
    if (arguments.empty() || arguments.front().empty()) return Failed("No program to start");
    if (workingFolder.empty() || !DirectoryExists(workingFolder))
        return Failed("Working folder \"" + workingFolder + "\" not found");
    const std::optional<std::string> program = FindProgram(arguments.front(), workingFolder);
    if (!program) return Failed("Program \"" + arguments.front() + "\" not found");

    int pipeFds[2], reportFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return Failed(std::string("Cannot create a pipe: ") + std::strerror(errno));
    UniqueFd readEnd(AboveStandard(pipeFds[0])), writeEnd(AboveStandard(pipeFds[1]));
    if (::pipe2(reportFds, O_CLOEXEC) != 0) return Failed(std::string("Cannot create a pipe: ") + std::strerror(errno));
    UniqueFd reportRead(AboveStandard(reportFds[0])), reportWrite(AboveStandard(reportFds[1]));
    const UniqueFd devNull(AboveStandard(::open("/dev/null", O_RDONLY | O_CLOEXEC)));
    if (readEnd.get() < 0 || writeEnd.get() < 0 || reportRead.get() < 0 || reportWrite.get() < 0)
        return Failed(std::string("Cannot create a pipe: ") + std::strerror(errno));

    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<int> kept = keptDescriptors;
    kept.push_back(reportWrite.get());
    std::sort(kept.begin(), kept.end());
    const ChildSetup setup{program->c_str(), argv.data(),    workingFolder.c_str(), ::getpid(),
                           devNull.get(),    writeEnd.get(), reportWrite.get(),     &kept,
                           CaughtSignals(),  nullptr};

    const pid_t pid = StartChild(setup);
    const int forkError = errno;
    // Our copies of the write ends must go, or reading would never see the end of the streams.
    writeEnd.reset();
    reportWrite.reset();
    if (pid < 0) return Failed("Cannot start \"" + arguments.front() + "\": " + std::strerror(forkError));
    // The child has its process group already: vfork returns once it has exec'ed.
    auto child = std::make_shared<StartedChild>();
    child->Pid = pid;
    child->Program = arguments.front();
    child->Output = std::move(readEnd);
    child->StartReport = std::move(reportRead);
    child->Running.emplace(pid);
    child->Registration.emplace(cancel, pid);
    return StartedProcess([child] { return Collect(*child); });
}

ProcessResult RunProcessCaptured(const std::vector<std::string>& arguments, const std::string& workingFolder,
                                 const std::vector<int>& keptDescriptors, ProcessCancel* cancel) {
    return StartProcessCaptured(arguments, workingFolder, keptDescriptors, cancel).Wait();
}

// SIGHUP is the terminal going away: it ends a run as the other two do.
constexpr int kTerminationSignals[] = {SIGHUP, SIGINT, SIGTERM};

TerminationSignals::TerminationSignals() {
    receivedSignal.store(0);
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : kTerminationSignals) ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (const int signal : kTerminationSignals) ::sigaction(signal, &defaults, nullptr);
    receivedSignal.store(0);
}

int TerminationSignals::Received() {
    return receivedSignal.load();
}

}  // namespace parch
