/*
 * Tests the process runner. RunProcessCaptured starts a program from an argument list in a given
 * folder, captures its standard output and error together, and reports a start failure, exit code
 * or signal in a ProcessResult. StartProcessCaptured returns a StartedProcess to Wait on later,
 * while TerminationSignals and ProcessCancel end running children. Helpers parse a status text for
 * a tracer, split command words and list caught signals. Each test observes the child from
 * outside: through its output, through files it touches in a ScratchDir, or through its own /proc
 * entries.
 */
#include "platform/os/Process.h"

#include "platform/os/Files.h"

#include "tests/platform/os/ScratchDir.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>
#include <vector>

namespace parch {
namespace {

// The script goes to sh -c as a single argument, so the shell, not the runner, interprets it; the
// folder defaults to /tmp.
ProcessResult RunShell(const std::string& script, const std::string& folder = "/tmp") {
    return RunProcessCaptured({"sh", "-c", script}, folder);
}

// A process is traced when its status names a tracer other than 0; a status without that line
// tells nothing.
TEST(DebuggerTest, TheStatusTellsWhetherATracerIsAttached) {
    struct Case {
        const char* status;
        std::optional<bool> traced;
    };
    const Case cases[] = {
        {"Name:\tparch\nTracerPid:\t0\nUid:\t0\n", false},
        {"Name:\tparch\nTracerPid:\t4711\n", true},
        {"TracerPid:\t10\n", true},
        {"Name:\tparch\nUid:\t0\n", std::nullopt},
        {"Name:\tNoTracerPid: 5\nTracerPid:\t0\n", false},  // only a line's own field counts
        {"TracerPid:\t\n", std::nullopt},
    };
    // The answer has three states: nullopt when the TracerPid line is missing or empty, so callers
    // can tell "not traced" from "unknown".
    for (const Case& c : cases) EXPECT_EQ(StatusNamesATracer(c.status), c.traced) << c.status;
}

TEST(SplitCommandWordsTest, QuotesGroupWordsAndAreRemoved) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(SplitCommandWords(""), Words{});
    // Runs of spaces and tabs separate words, and leading or trailing blanks produce no empty
    // words; only an explicit "" does.
    EXPECT_EQ(SplitCommandWords("  a  b\tc "), (Words{"a", "b", "c"}));
    EXPECT_EQ(SplitCommandWords("pdfi.bin -upw x \"/in/my doc.pdf\""),
              (Words{"pdfi.bin", "-upw", "x", "/in/my doc.pdf"}));
    EXPECT_EQ(SplitCommandWords("a \"\" b"), (Words{"a", "", "b"}));
    // A quote may open and close inside a word. The quoted space joins both halves into one word,
    // and the quote marks are dropped.
    EXPECT_EQ(SplitCommandWords("pre\"fix suf\"fix"), (Words{"prefix suffix"}));
}

TEST(RunProcessCapturedTest, CapturesBothStreamsInOrderAndExitCode) {
    const ProcessResult silent = RunShell("exit 0");
    EXPECT_TRUE(silent.Started);
    EXPECT_EQ(silent.Output, "");
    EXPECT_EQ(silent.ExitCode, 0);

    // Standard error lands in the same Output as standard output, in the order it was written.
    const ProcessResult mixed = RunShell("echo one; echo two >&2; echo three; exit 3");
    EXPECT_EQ(mixed.Output, "one\ntwo\nthree\n");
    EXPECT_EQ(mixed.ExitCode, 3);

    // $$ is the shell's own pid, so the shell kills itself and the result carries 9 in Signal
    // instead of an exit code.
    const ProcessResult killed = RunShell("kill -9 $$");
    EXPECT_EQ(killed.Signal, 9);
}

TEST(RunProcessCapturedTest, OutputBeyondThePipeBufferArrivesWhole) {
    // A megabyte is far beyond a pipe's buffer. The runner must therefore keep reading while the
    // child writes, or the child would block and the call would never return.
    const ProcessResult result = RunShell("head -c 1000000 /dev/zero | tr '\\0' x");
    ASSERT_TRUE(result.Started);
    EXPECT_EQ(result.Output, std::string(1000000, 'x'));
}

TEST(RunProcessCapturedTest, WaitsForTheChildToEnd) {
    const test::ScratchDir dir;
    // The file appears only after the 0.3 s sleep, so finding it right after the call shows that
    // the call waited for the child's end.
    RunShell("sleep 0.3; touch done", dir.Path());
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "done"));
}

TEST(RunProcessCapturedTest, ArgumentsReachTheProgramUntouchedByAnyShell) {
    // Quotes, command substitution, pipes and backticks would all act if a shell saw this string.
    // printf must print it verbatim, and no pwned file may appear.
    const std::string nasty = "pa ss\"$(touch pwned);|&`x`'";
    const test::ScratchDir dir;
    const ProcessResult result = RunProcessCaptured({"printf", "%s|", nasty, "two words"}, dir.Path());
    EXPECT_EQ(result.Output, nasty + "|two words|");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "pwned"));
}

TEST(RunProcessCapturedTest, RunsInTheWorkingFolderAndFindsProgramsThereFirst) {
    const test::ScratchDir dir;
    const std::string script = dir.Write("ls", "#!/bin/sh\necho local \"$PWD\"\n");
    ::chmod(script.c_str(), 0755);
    // The executable script named ls in the working folder wins over the system ls. $PWD shows it
    // runs there, but PWD lacks ScratchDir's trailing slash, hence the substr.
    const ProcessResult result = RunProcessCaptured(SplitCommandWords("ls"), dir.Path());
    EXPECT_EQ(result.Output, "local " + dir.Path().substr(0, dir.Path().size() - 1) + "\n");
    // In a folder without its own sh, FindProgram still returns an absolute path ending in /sh.
    const std::string sh = FindProgram("sh", dir.Path()).value_or("");
    EXPECT_TRUE(sh.front() == '/' && sh.ends_with("/sh")) << sh;
}

TEST(RunProcessCapturedTest, AFailedStartSaysWhy) {
    const test::ScratchDir dir;
    dir.Write("notexec", "data");
    struct Case {
        std::vector<std::string> arguments;
        std::string folder;
    };
    // The cases are an unknown program, a file without execute permission, a missing folder, an
    // empty folder and an empty argument list.
    const Case cases[] = {
        {{"no-such-program-parch"}, dir.Path()},
        {{"./notexec"}, dir.Path()},
        {{"sh", "-c", "true"}, dir.Path() + "missing/"},
        {{"sh", "-c", "true"}, ""},
        {{}, dir.Path()},
    };
    for (const Case& c : cases) {
        const ProcessResult result = RunProcessCaptured(c.arguments, c.folder);
        EXPECT_FALSE(result.Started);
        EXPECT_FALSE(result.StartError.empty());
    }
}

TEST(RunProcessCapturedTest, OnlyTheThreeStandardDescriptorsReachTheChild) {
    // Without O_CLOEXEC an exec alone would pass this descriptor on, so only the runner's own
    // closing keeps it from the child.
    const int inheritable = ::open("/dev/null", O_RDONLY);  // no close-on-exec on purpose
    // The expected listing is "0 1 2 3 ", eight characters. Any descriptor inherited from the test
    // would add a number and exceed that.
    const ProcessResult result = RunShell("ls /proc/self/fd | sort -n | tr '\\n' ' '");
    // The listing itself opens one descriptor of its own (the fourth entry).
    EXPECT_EQ(result.Output.substr(0, 6), "0 1 2 ");
    EXPECT_LE(result.Output.size(), 8u) << result.Output;
    ::close(inheritable);
    // cat ends at once with no output, so the child's standard input is empty.
    EXPECT_EQ(RunShell("cat").Output, "");  // standard input is empty, not the test's
}

TEST(RunProcessCapturedTest, TheChildLeadsAGroupOfItsOwnAndKeepsOnlyTheGivenDescriptors) {
    // The fifth field of /proc/<pid>/stat is the process group; the comm "(sh)" contains no blank,
    // so read splits it correctly. Equal pid and group means the shell leads its own group.
    const ProcessResult group = RunShell("read -r pid comm state ppid pgrp rest < /proc/$$/stat; echo $pid $pgrp");
    const std::vector<std::string> ids = SplitCommandWords(group.Output);
    ASSERT_EQ(ids.size(), 2u) << group.Output;
    EXPECT_EQ(ids[0], ids[1]);

    const test::ScratchDir dir;
    // The file is close-on-exec, so it reaches the child only when it is listed among the
    // descriptors to keep, passed as the third argument.
    const int lockFile = ::open((dir.Path() + "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lockFile, 3);
    const std::string fd = std::to_string(lockFile);
    const ProcessResult kept =
        RunProcessCaptured({"sh", "-c", "[ -e /proc/self/fd/" + fd + " ] && echo kept"}, "/", {lockFile});
    EXPECT_EQ(kept.Output, "kept\n");
    const ProcessResult dropped =
        RunProcessCaptured({"sh", "-c", "[ -e /proc/self/fd/" + fd + " ] || echo dropped"}, "/");
    EXPECT_EQ(dropped.Output, "dropped\n");
    ::close(lockFile);
}

TEST(RunProcessCapturedTest, ACallerWithoutStandardDescriptorsStillCapturesTheOutput) {
    const test::ScratchDir dir;
    // Closing 0, 1 and 2 happens in a forked copy so the test process keeps its own. The copy
    // writes what it captured to a file and leaves with _exit.
    const pid_t caller = ::fork();
    if (caller == 0) {
        // The pipes now get the lowest numbers, which the child's 0, 1 and 2 must not clobber.
        ::close(0);
        ::close(1);
        ::close(2);
        const ProcessResult result = RunProcessCaptured({"sh", "-c", "echo out; echo err >&2"}, "/");
        const int fd = ::open((dir.Path() + "captured").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        [[maybe_unused]] const ssize_t written = ::write(fd, result.Output.data(), result.Output.size());
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(caller, &status, 0), caller);
    EXPECT_EQ(ReadFileBytes(dir.Path() + "captured", 100).value_or("<none>"), "out\nerr\n");
}

TEST(RunProcessCapturedTest, TheChildStartsWithDefaultSignalsAndNoneBlocked) {
    // The caller's ignored SIGPIPE and blocked signals must not reach the child; another ignored
    // signal stays ignored, as across any exec.
    struct sigaction ignored {
    }, oldUsr2{}, oldPipe{};
    ignored.sa_handler = SIG_IGN;
    ::sigaction(SIGUSR2, &ignored, &oldUsr2);
    ::sigaction(SIGPIPE, &ignored, &oldPipe);
    sigset_t blocked, oldMask;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &oldMask);
    // grep reads its own status, so the SigBlk and SigIgn masks it prints are those the child
    // started with.
    const ProcessResult status = RunProcessCaptured({"grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"}, "/");
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGUSR2, &oldUsr2, nullptr);
    ::sigaction(SIGPIPE, &oldPipe, nullptr);

    auto mask = [&](const std::string& field) {
        const std::size_t at = status.Output.find(field + ":");
        // The hex number after "Field:" is parsed. A missing field gives all bits set, so the
        // checks fail rather than pass on absent data.
        return at == std::string::npos ? ~0ULL : std::stoull(status.Output.substr(at + field.size() + 1), nullptr, 16);
    };
    // Bit n-1 of a /proc signal mask stands for signal n.
    const auto bit = [](int signal) { return 1ULL << (signal - 1); };
    EXPECT_EQ(mask("SigBlk"), 0u) << status.Output;
    // SIGUSR2 stays ignored, while SIGPIPE, also ignored by the caller, must be back to its
    // default in the child.
    EXPECT_EQ(mask("SigIgn"), bit(SIGUSR2)) << status.Output;
    sigset_t now;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &now);
    EXPECT_FALSE(::sigismember(&now, SIGHUP));  // the caller's own mask is back
}

// The processors a thread's status lists as allowed ("0-3,6").
std::string AllowedProcessors(const std::string& status) {
    const std::string field = "Cpus_allowed_list:";
    const std::size_t at = status.find(field);
    if (at == std::string::npos) return "<none>";
    // Blanks after the field name are skipped, and the value runs to the line end. For example,
    // "Cpus_allowed_list:\t0-3,6\n" gives "0-3,6".
    const std::size_t begin = status.find_first_not_of(" \t", at + field.size());
    return status.substr(begin, status.find('\n', begin) - begin);
}

TEST(RunProcessCapturedTest, TheChildGetsExactlyTheCallersProcessorsAndTheCallerKeepsThem) {
    // The start narrows the caller to one processor for a moment; neither side may keep that.
    cpu_set_t available;
    ASSERT_EQ(::sched_getaffinity(0, sizeof available, &available), 0);
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &available)) processors.push_back(cpu);
    // Narrowing to one processor is only visible when at least two are available.
    if (processors.size() < 2) GTEST_SKIP() << "needs two processors";
    // All of them, two apart (so the list shows a gap), and one: no narrowing needed.
    const std::vector<std::vector<int>> masks = {
        processors, {processors.front(), processors.back()}, {processors.back()}};
    for (const std::vector<int>& mask : masks) {
        std::string before, child, after;
        // A thread of its own, whose mask the test may change.
        std::thread([&] {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (const int cpu : mask) CPU_SET(cpu, &set);
            if (::sched_setaffinity(0, sizeof set, &set) != 0) return;
            before = AllowedProcessors(ReadFileBytes("/proc/thread-self/status", 1 << 16).value_or(""));
            child = AllowedProcessors(RunProcessCaptured({"cat", "/proc/self/status"}, "/").Output);
            after = AllowedProcessors(ReadFileBytes("/proc/thread-self/status", 1 << 16).value_or(""));
        }).join();
        ASSERT_NE(before, "") << "the mask could not be set";
        EXPECT_NE(before, "<none>");
        EXPECT_EQ(child, before);
        EXPECT_EQ(after, before);
    }
}

TEST(StartProcessCapturedTest, OneThreadRunsProgramsSideBySideAndCollectsEach) {
    // Each program announces itself, then waits (within a generous bound) for the other one.
    const test::ScratchDir dir;
    // Each script touches its own marker, then waits up to 600 × 0.05 s = 30 s for the other's
    // marker. It prints together only if the marker appeared, which is possible only when both run
    // at once.
    const auto meet = [&](const std::string& self, const std::string& other) {
        return StartProcessCaptured({"sh", "-c",
                                     "touch " + self + "; i=0; while [ ! -e " + other +
                                         " ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; "
                                         "[ -e " +
                                         other + " ] && echo together || echo alone; exit 4"},
                                    dir.Path());
    };
    StartedProcess first = meet("a", "b");
    StartedProcess second = meet("b", "a");
    // Waiting in the reverse of the start order shows that each result is kept until its own Wait.
    const ProcessResult secondResult = second.Wait();
    const ProcessResult firstResult = first.Wait();
    for (const ProcessResult& result : {firstResult, secondResult}) {
        EXPECT_TRUE(result.Started);
        EXPECT_EQ(result.Output, "together\n");
        EXPECT_EQ(result.ExitCode, 4);
    }
    // A second Wait on the same StartedProcess reports Started false.
    EXPECT_FALSE(first.Wait().Started);  // collected once

    // One that cannot start says why at once; one never waited for is collected at its end.
    EXPECT_NE(StartProcessCaptured({"no-such-program-here"}, dir.Path()).Wait().StartError.find("not found"),
              std::string::npos);
    { const StartedProcess late = StartProcessCaptured({"sh", "-c", "sleep 0.3; touch done"}, dir.Path()); }
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "done"));
}

TEST(RunProcessCapturedTest, CaughtSignalsAreThoseWithAHandler) {
    // Only a handler counts: an ignored signal stays ignored across an exec and needs no reset.
    const auto bit = [](int signal) { return std::uint64_t{1} << (signal - 1); };
    struct sigaction caught {
    }, ignored{}, oldUsr1{}, oldUsr2{}, oldRt{};
    caught.sa_handler = [](int) {};
    ignored.sa_handler = SIG_IGN;
    ::sigaction(SIGUSR1, &caught, &oldUsr1);
    ::sigaction(SIGUSR2, &ignored, &oldUsr2);
    ::sigaction(SIGRTMAX, &caught, &oldRt);  // the last signal, in the account's first digit
    const std::uint64_t whileCaught = CaughtSignals();
    ::sigaction(SIGUSR1, &oldUsr1, nullptr);
    ::sigaction(SIGUSR2, &oldUsr2, nullptr);
    ::sigaction(SIGRTMAX, &oldRt, nullptr);
    const std::uint64_t after = CaughtSignals();
    // The handled signals are listed but the ignored SIGUSR2 is not. After the restore, none of
    // the three remain, and every other bit is unchanged.
    EXPECT_EQ(whileCaught & (bit(SIGUSR1) | bit(SIGUSR2) | bit(SIGRTMAX)), bit(SIGUSR1) | bit(SIGRTMAX));
    EXPECT_EQ(after & (bit(SIGUSR1) | bit(SIGUSR2) | bit(SIGRTMAX)), 0u);
    EXPECT_EQ(whileCaught & ~(bit(SIGUSR1) | bit(SIGRTMAX)), after);
}

TEST(TerminationSignalsTest, ASignalEndsEveryRunningChildAndNoOtherStarts) {
    const test::ScratchDir dir;
    // Children started side by side from two threads all go.
    std::optional<ProcessResult> results[2];
    {
        // While this object lives, a SIGTERM to the test process does not end it. Instead, every
        // running child is killed and new starts are refused, and leaving the scope ends that
        // state.
        const TerminationSignals signals;
        std::thread runners[2];
        for (int i = 0; i < 2; ++i) {
            const std::string marker = "started" + std::to_string(i);
            runners[i] = std::thread(
                [&, i, marker] { results[i] = RunShell("touch " + marker + "; exec sleep 60", dir.Path()); });
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto bothStarted = [&] {
            return std::filesystem::exists(dir.Path() + "started0") && std::filesystem::exists(dir.Path() + "started1");
        };
        // Polls for up to 30 s so the signal arrives only once both children are running.
        while (!bothStarted() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(bothStarted());
        ::kill(::getpid(), SIGTERM);  // this process survives it
        for (std::thread& runner : runners) runner.join();
        EXPECT_EQ(TerminationSignals::Received(), SIGTERM);
        // Once the signal has arrived, a new start fails with a StartError that mentions it, and
        // the late file is never made.
        const ProcessResult refused = RunShell("touch late", dir.Path());
        EXPECT_FALSE(refused.Started);
        EXPECT_NE(refused.StartError.find("signal"), std::string::npos) << refused.StartError;
    }
    for (const std::optional<ProcessResult>& result : results) {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->Signal, SIGKILL);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "late"));
    EXPECT_TRUE(RunShell("true").Started);  // the signal belonged to the run that ended
}

// Waits with a generous bound for a file the child makes once it runs.
bool CancelTestFileAppears(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls every 5 ms and returns whether the file exists at the deadline.
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::filesystem::exists(path);
}

TEST(ProcessCancelTest, EndsTheWholeGroupPolitelyThenByForce) {
    const test::ScratchDir dir;
    struct Case {
        const char* Script;  // makes "started" once it runs
        std::chrono::milliseconds Grace;
        int Signal;
    };
    const Case cases[] = {
        // A program that ends on SIGTERM, with a child of its own that goes with the group.
        {"sleep 60 & touch started; wait", std::chrono::milliseconds(30000), SIGTERM},
        // One that ignores SIGTERM is killed once the grace period is over.
        {"trap '' TERM; touch started; while :; do sleep 1; done", std::chrono::milliseconds(200), SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        std::filesystem::remove(dir.Path() + "started");
        ProcessCancel cancel;
        std::optional<ProcessResult> result;
        // The run needs its own thread because RunProcessCaptured blocks until the child ends; the
        // cancel object is passed by pointer as the fourth argument.
        std::thread runner([&] { result = RunProcessCaptured({"sh", "-c", c.Script}, dir.Path(), {}, &cancel); });
        ASSERT_TRUE(CancelTestFileAppears(dir.Path() + "started"));
        // SIGTERM comes first, then SIGKILL after Grace. In the first case sh ends on TERM well
        // inside 30 s; in the second the 200 ms run out.
        cancel.Cancel(c.Grace);
        runner.join();
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->Started);
        EXPECT_EQ(result->Signal, c.Signal);
        EXPECT_TRUE(cancel.Cancelled());
    }
}

TEST(ProcessCancelTest, AProgramStartedAfterCancelIsKilledAtOnce) {
    const test::ScratchDir dir;
    ProcessCancel cancel;
    // Cancelling before the start makes the later run kill its child at once, before sleep 60 can
    // end and touch ran.
    cancel.Cancel();
    const ProcessResult late = RunProcessCaptured({"sh", "-c", "sleep 60; touch ran"}, dir.Path(), {}, &cancel);
    EXPECT_EQ(late.Signal, SIGKILL);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "ran"));
    // Another cancel leaves other runs alone.
    EXPECT_EQ(RunShell("exit 3").ExitCode, 3);
}

}  // namespace
}  // namespace parch
