/*
 * Runs ShellExecute and ShellExecuteEx against a recorder shell script that PARCH_SHELL_OPEN names
 * as the opener, except in the two cases that unset that variable to test the normal lookup. The
 * recorder lists its arguments into args.tmp and its open descriptors into fds, then moves
 * args.tmp to args, so once args exists both files are complete. AwaitFile polls for that file
 * because the opener runs detached. The cases check the argument passed, descriptor and
 * child-process leaks, error values below 33, PATH lookup that skips the current folder, and a
 * real xdg-open run against a test home.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ShellFixture.h"
#include "platform/os/Files.h"
#include "platform/os/ShellExecute.h"

namespace parch {
namespace {

using test::ScopedEnv;
using test::ScratchDir;
namespace fs = std::filesystem;

// The opener runs detached, so its record is awaited: generously, as it is a process start.
std::optional<std::string> AwaitFile(const std::string& path) {
    // 600 tries 50 ms apart wait at most about 30 seconds.
    for (int i = 0; i < 600; ++i) {
        // An empty file counts as not yet written; reads are capped at 1 MiB.
        if (auto text = ReadFileBytes(path, 1 << 20); text && !text->empty()) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

class ShellExecuteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Path() already ends in "/", so the names are joined without a separator.
        recorder_ = dir_.Path() + "record.sh";
        // Writes its arguments, then the descriptors it holds, into files named by the test.
        std::ofstream(recorder_) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << dir_.Path()
                                 << "args.tmp\nls /proc/$$/fd > " << dir_.Path() << "fds\nmv " << dir_.Path()
                                 << "args.tmp " << dir_.Path() << "args\n";
        // The temporary ofstream above is flushed and closed at the end of its statement, so the
        // script is complete before it is made executable.
        chmod(recorder_.c_str(), 0755);
    }

    ScratchDir dir_;
    std::string recorder_;
};

TEST_F(ShellExecuteTest, RecordingOpenerGetsAnAbsolutePathAndNothingElse) {
    ScopedEnv hook("PARCH_SHELL_OPEN", &recorder_);
    std::string saved = CurrentFolder();
    // The opener is given a relative name starting with "-" from inside the scratch folder; the
    // expected argument is the absolute path, so it starts with "/" instead.
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    dir_.Write("-rf.pdf", "%PDF-1.4\n");
    // A descriptor without close-on-exec must still not reach the opener.
    int leaked = open("/dev/null", O_RDONLY);
    // F_DUPFD gives the lowest free descriptor at or above 77, without close-on-exec, so its
    // number stands out in the opener's fd list.
    int high = fcntl(leaked, F_DUPFD, 77);
    std::intptr_t result = ShellExecute("open", "-rf.pdf");
    // The folder is restored before the checks so that no failing expectation leaves the process
    // in the scratch folder.
    ASSERT_EQ(chdir(saved.c_str()), 0);
    close(leaked);
    close(high);
    // Following the ShellExecute convention, values above 32 mean success and 32 or less are error
    // codes.
    EXPECT_GT(result, 32);
    auto args = AwaitFile(dir_.Path() + "args");
    ASSERT_TRUE(args);
    // printf '%s\n' writes one line per argument, so a single line proves exactly one argument.
    EXPECT_EQ(*args, dir_.Path() + "-rf.pdf\n");
    auto fds = ReadFileBytes(dir_.Path() + "fds", 1 << 20).value_or("");
    std::istringstream list(fds);
    // Each line of the ls output is one descriptor number held by the recorder.
    for (std::string fd; std::getline(list, fd);) EXPECT_NE(fd, std::to_string(high)) << fds;
    // Detached: nothing is left for us to reap.
    int status;
    // With no children at all, waitpid(-1, WNOHANG) fails with ECHILD; a running or unreaped child
    // would instead give 0 or its pid.
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ShellExecuteTest, AddressesPassAndFailuresAreErrorValues) {
    ScopedEnv hook("PARCH_SHELL_OPEN", &recorder_);
    SHELLEXECUTEINFO info;
    info.lpVerb = "open";
    info.lpFile = "mailto:someone@example.org?subject=Parchwise";
    ASSERT_TRUE(ShellExecuteEx(info));
    auto args = AwaitFile(dir_.Path() + "args");
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, "mailto:someone@example.org?subject=Parchwise\n");

    // A missing file, a verb other than "open" and an empty file each get their own error value.
    EXPECT_EQ(ShellExecute("open", dir_.Path() + "missing.pdf"), SE_ERR_FNF);
    EXPECT_EQ(ShellExecute("print", recorder_), SE_ERR_NOASSOC);
    EXPECT_EQ(ShellExecute("", ""), SE_ERR_FNF);
    std::string nowhere = dir_.Path() + "no-such-opener";
    // A second ScopedEnv on the same variable; destructors run in reverse, so this one restores
    // the recorder and hook then restores the original value.
    ScopedEnv broken("PARCH_SHELL_OPEN", &nowhere);
    EXPECT_LE(ShellExecute("open", recorder_), 32);
}

TEST_F(ShellExecuteTest, AnOpenerInTheCurrentFolderIsNeverRun) {
    std::string saved = CurrentFolder();
    fs::create_directories(dir_.Path() + "empty-bin");
    fs::copy_file(recorder_, dir_.Path() + "xdg-open");
    std::string path = dir_.Path() + "empty-bin";
    // With the hook unset the normal opener lookup runs, and PATH holds only an empty folder, so
    // the only xdg-open reachable is the copy in the current folder.
    ScopedEnv noHook("PARCH_SHELL_OPEN", nullptr), onlyEmpty("PATH", &path);
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    std::intptr_t result = ShellExecute("open", recorder_);
    ASSERT_EQ(chdir(saved.c_str()), 0);
    EXPECT_LE(result, 32);  // the copy in the current folder would have started
}

TEST_F(ShellExecuteTest, RealXdgOpenRunsTheHandlerOfTheTestHome) {
    std::string home = dir_.Path() + "home";
    std::filesystem::create_directories(home + "/.config");
    std::filesystem::create_directories(home + "/.local/share/applications");
    std::ofstream(home + "/.local/share/applications/parch-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder_ << " %f\nMimeType=application/pdf;\n";
    std::ofstream(home + "/.config/mimeapps.list")
        << "[Default Applications]\napplication/pdf=parch-recorder.desktop\n";
    std::string document = test::ShellFixtureFolder() + "doc.pdf";
    std::string display = ":parch";  // xdg-open asks mimeapps.list only with a display named
    // These variables could steer xdg-open to another desktop's handler or another config folder,
    // so they are cleared for the call.
    ScopedEnv homeEnv("HOME", &home), displayEnv("DISPLAY", &display), noHook("PARCH_SHELL_OPEN", nullptr),
        noDesktop("XDG_CURRENT_DESKTOP", nullptr), noConfig("XDG_CONFIG_HOME", nullptr),
        noData("XDG_DATA_HOME", nullptr), noSession("DESKTOP_SESSION", nullptr);
    ASSERT_GT(ShellExecute("open", document), 32);
    auto args = AwaitFile(dir_.Path() + "args");
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, document + "\n");
}

}  // namespace
}  // namespace parch
