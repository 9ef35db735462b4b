// The web check against the committed stand-in server: the video item, the upgrade question
// and its version text, the request as sent, and the silent failures (a stalled server, an
// error status, a reply too long) with the program still closing at once.

#include "app/VersionReply.h"
#include "app/WebCheckWorker.h"
#include "framework/Menus.h"
#include "tests/app/DesktopFixture.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace parch {
namespace {

using test::DesktopFixture;

// The python3 server of tests/app, started with a reply table and killed when this goes.
class WebCheckServer {
public:
    // Forks a child whose standard output is the write end of a pipe, runs the python3 server
    // script there with the log path and two reply arguments, and reads the first line the child
    // prints as the port. If the pipe cannot be made, the port stays 0 and pid_ stays -1, so
    // Running() is false and the destructor does nothing. If exec fails, the child exits with 127
    // without printing, the read meets end of file, and the port is 0 again.
    WebCheckServer(const std::string& log, const std::string& videoReply, const std::string& versionReply) {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            // Each argument pairs a request path with its reply, as
            // "requests/checkversionid.php=1.2"; replies starting with "!" are passed on the same
            // way.
            const std::string video = "requests/getytvideoid.php=" + videoReply;
            const std::string version = "requests/checkversionid.php=" + versionReply;
            ::execl("/usr/bin/python3", "python3", PARCH_SOURCE_DIR "/tests/app/web_check_server.py", log.c_str(),
                    video.c_str(), version.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // One byte at a time up to the first newline, so nothing after the port line is taken from
        // the pipe.
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        // atoi gives 0 for an empty or non-numeric line, which Running() reports as a server that
        // is not up.
        port_ = std::atoi(line.c_str());
    }
    // Only a forked child gets SIGTERM; waitpid blocks until it has ended, so it is reaped before
    // the test goes on.
    ~WebCheckServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // The loopback address with the port and a trailing slash, handed to the program through
    // PARCH_WEB_BASE.
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    bool Running() const { return port_ > 0; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// One parameter row: the installed version written to the hive, the two replies served, and the
// outcome the program must show.
struct WebCase {
    const char* Name;
    const char* Installed;
    const char* VideoReply;
    const char* VersionReply;
    bool VideoShown;
    const char* OfferedVersion;  // nullptr: no question
};

class WebCheckTest : public DesktopFixture, public ::testing::WithParamInterface<WebCase> {};

// The run loop waits until the web check has finished before it reads the video item's visibility.
// Because Yes is the scripted answer, an offered upgrade must open exactly one target.
TEST_P(WebCheckTest, AnswersShowTheItemAndTheQuestionAsTheRepliesSay) {
    const WebCase& c = GetParam();
    WriteHive(c.Installed, "http://www.parchwise.test/");
    const std::string requests = docs.Path() + "requests.log";
    const WebCheckServer server(requests, c.VideoReply, c.VersionReply);
    ASSERT_TRUE(server.Running());
    ::setenv("PARCH_WEB_BASE", server.Base().c_str(), 1);
    const std::string opened = InstallOpenerLog();
    prompts.Answers = {mrYes};
    bool videoShown = false;
    RunDesktop([&](TMainForm& form) {
        ASSERT_TRUE(PumpUntil([&form] { return form.Shared().WebCheck.Finished(); }));
        videoShown = form.Videotutorial1->Visible();
    });
    EXPECT_EQ(videoShown, c.VideoShown);
    if (!c.OfferedVersion) {
        // The streamed message is built only when the expectation fails, so front() is read only
        // when Messages is not empty.
        EXPECT_TRUE(prompts.Messages.empty()) << prompts.Messages.front().Text;
        return;
    }
    ASSERT_EQ(prompts.Messages.size(), 1u);
    // The version in the question is NewerVersionText's result, so reply "1.2" against "1.1" shows
    // "1.20".
    EXPECT_EQ(prompts.Messages[0].Text, std::string("Newer Parchwise available!\r\nVersion number: ") +
                                            c.OfferedVersion + "\r\n\r\nWould you like to upgrade now?\r\n");
    EXPECT_EQ(prompts.Messages[0].Type, mtConfirmation);
    EXPECT_EQ(OpenedTargets(opened, 1), (std::vector<std::string>{"http://www.parchwise.test/"}));
}

// The lambda turns each case's Name into its test name. "SameVersionLonger" expects no question
// because 1.10 is the same number as 1.1.
INSTANTIATE_TEST_SUITE_P(Replies, WebCheckTest,
                         ::testing::Values(WebCase{"FalseTwice", "1.1", "false", "false", false, nullptr},
                                           WebCase{"VideoOnly", "1.1", "dQw4w9WgXcQ", "false", true, nullptr},
                                           WebCase{"NewerVersion", "1.1", "false", "1.2", false, "1.20"},
                                           WebCase{"NoLeadingZero", "0.4", "false", "0.5", false, ".50"},
                                           WebCase{"SameVersionLonger", "1.1", "false", "1.10", false, nullptr},
                                           WebCase{"SameVersion", "1.1", "false", "1.1", false, nullptr},
                                           WebCase{"OlderVersion", "1.1", "false", "0.9", false, nullptr},
                                           WebCase{"NotANumber", "1.1", "false", "soon", false, nullptr},
                                           WebCase{"ErrorStatus", "1.1", "!500", "!500", false, nullptr},
                                           WebCase{"HugeReply", "1.1", "!big", "!big", false, nullptr}),
                         [](const ::testing::TestParamInfo<WebCase>& info) { return std::string(info.param.Name); });

// The log holds one line per request, in order: path, user agent, content type and body, separated
// by tabs. The video request comes before the version request.
TEST_F(DesktopFixture, WebCheckSendsTheProductFieldAsAFormWithItsUserAgent) {
    const std::string requests = docs.Path() + "requests.log";
    const WebCheckServer server(requests, "false", "false");
    ASSERT_TRUE(server.Running());
    ::setenv("PARCH_WEB_BASE", server.Base().c_str(), 1);
    RunDesktop([&](TMainForm& form) { ASSERT_TRUE(PumpUntil([&form] { return form.Shared().WebCheck.Finished(); })); });
    const std::string form = "application/x-www-form-urlencoded";
    const std::string agent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
    EXPECT_EQ(ReadFileBytes(requests, 4096).value_or(""), "requests/getytvideoid.php\t" + agent + "\t" + form +
                                                              "\tproduct_id=12\n" + "requests/checkversionid.php\t" +
                                                              agent + "\t" + form + "\tproduct_id=12\n");
}

// Waiting for the log file only proves the request arrived. The check must still be unfinished,
// and the time is taken at the end of the run loop.
TEST_F(DesktopFixture, StalledServerNeitherShowsAnythingNorHoldsTheProgram) {
    const std::string requests = docs.Path() + "requests.log";
    const WebCheckServer server(requests, "!stall", "!stall");
    ASSERT_TRUE(server.Running());
    ::setenv("PARCH_WEB_BASE", server.Base().c_str(), 1);
    // Measured after RunDesktop returns, so it covers only the program's shutdown while the
    // request is pending.
    std::chrono::steady_clock::time_point closing;
    RunDesktop([&](TMainForm& form) {
        // The request reached the server, which now says nothing.
        ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(requests); }));
        EXPECT_FALSE(form.Shared().WebCheck.Finished());
        closing = std::chrono::steady_clock::now();
    });
    // Far below the request's own 30 s limit: ending the program aborted it.
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(10));
    EXPECT_TRUE(prompts.Messages.empty());
}

// A web check window whose video item raises what the test gives.
class RaisingWebCheckWindow final : public test::RaisingWindow<WebCheckWindow> {
public:
    using RaisingWindow::RaisingWindow;
    // Every call to show the video item raises what the window was constructed with.
    void ShowVideoTutorialItem() override { Raise(); }
};

// Failures of the web check stay silent; a fault of the program is told on standard error.
TEST_F(DesktopFixture, WebCheckFailuresStaySilentButAFaultIsTold) {
    const WebCheckServer server(docs.Path() + "requests.log", "dQw4w9WgXcQ", "false");
    ASSERT_TRUE(server.Running());
    ::setenv("PARCH_WEB_BASE", server.Base().c_str(), 1);
    // Each case gets a fresh window and worker; its standard error during the run must equal the
    // case's told text.
    for (const test::WorkerRaise& c : test::ErrorAndFault("TCheckForNewVersionProcess")) {
        SCOPED_TRACE(c.name);
        RaisingWebCheckWindow window(c.raise);
        TCheckForNewVersionProcess worker(window);
        EXPECT_EQ(test::StandardErrorOfRun(worker), c.told);
    }
}

// Each row gives the installed version, the reply, and the question's version text, or nullopt for
// no question. "2" against "10" gives "10.00", and "1.125" rounds to "1.13". A trailing line end
// in "1.2\r\n" is accepted. An unreadable installed "9.8.7", an empty reply, "-" and "1,5" give no
// question.
TEST(VersionReplyTest, NewerVersionsAreFormattedWithTwoDecimalsAndNoLeadingZero) {
    const std::tuple<const char*, const char*, std::optional<std::string>> cases[] = {
        {"1.1", "1.2", "1.20"},       {"0.4", "0.5", ".50"},      {"1.1", "1.10", std::nullopt},
        {"1.1", "1", std::nullopt},   {"2", "10", "10.00"},       {"1.1", "1.125", "1.13"},
        {"1.1", "", std::nullopt},    {"1.1", "-", std::nullopt}, {"9.8.7", "10", std::nullopt},
        {"1.1", "1,5", std::nullopt}, {"1", "1.2\r\n", "1.20"}};
    for (const auto& [installed, reply, expected] : cases)
        EXPECT_EQ(NewerVersionText(installed, reply), expected) << installed << " vs " << reply;
}

}  // namespace
}  // namespace parch
