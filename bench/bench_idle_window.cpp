// What an idle window costs while nobody touches it: Parchdesk's main window (fresh, and once a
// dropped list has been used), and xterm's beside it, each the only program on a private Xvfb
// server, watched for ten seconds after it came up.
// Reported per second of watching: processor time (ms), wake-ups (context switches of all its
// threads), its threads, resident memory (MB), and whether a GL library is mapped. The aim is
// what xterm shows: well under 1 ms of processor time per second, no wake-ups, no GL.
//
// This is a measurement, not a comparison: each program is watched once, one after the other,
// and no ratio is formed (an idle window's figures are near zero, where a ratio says nothing).
// The table of tools/bench.sh lists the rows as measurements, with their counters and no
// target; xterm's row is the yardstick to read Parchdesk's against.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/display/OnScreenCheck.h"
#include "tests/platform/display/ProcessActivity.h"
#include "tests/platform/display/XDesktopDriver.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWatchSeconds = 10;

double ResidentMegabytes(pid_t pid) {
    std::istringstream status(parch::onscreen::ProcFileText("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

bool MapsGl(pid_t pid) {
    const std::string maps = parch::onscreen::ProcFileText("/proc/" + std::to_string(pid) + "/maps");
    for (const char* library : {"libGL", "libEGL", "libGLX", "dri.so", "libLLVM", "swrast"})
        if (maps.find(library) != std::string::npos) return true;
    return false;
}

// Whether a window with this title is on the screen (xwininfo lists the window tree).
bool ScreenShows(const std::string& display, const std::string& title) {
    FILE* pipe = popen(("xwininfo -display " + display + " -root -tree 2>/dev/null").c_str(), "r");
    if (!pipe) return false;
    std::string tree;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) tree.append(buffer, n);
    pclose(pipe);
    return tree.find("\"" + title + "\"") != std::string::npos;
}

// What the user does before leaving the window alone (nothing, by default).
using Prelude = std::function<void(const std::string& display, pid_t pid)>;

void WatchIdle(benchmark::State& state, const std::string& program, const std::string& title,
               const Prelude& prelude = {}) {
    if (!parch::onscreen::Xvfb::Installed() || access(program.c_str(), X_OK) != 0) {
        state.SkipWithError((program + " or Xvfb is missing").c_str());
        return;
    }
    const fs::path runtime = fs::temp_directory_path() / ("idle-window-" + std::to_string(getpid()));
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    for (auto _ : state) {
        parch::onscreen::Xvfb server("1280x900x24");
        const std::string displaySetting = "DISPLAY=" + server.Name(),
                          runtimeSetting = "XDG_RUNTIME_DIR=" + runtime.string();
        const pid_t pid = fork();
        if (pid == 0) {
            putenv(const_cast<char*>(displaySetting.c_str()));
            putenv(const_cast<char*>(runtimeSetting.c_str()));
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const bool up = parch::onscreen::WaitUntil([&] { return ScreenShows(server.Name(), title); });
        // Let start-up work (first paints, the web check) finish before watching.
        sleep(3);
        if (up && prelude) {
            prelude(server.Name(), pid);
            // And what the prelude set going (fades, a hint, a caret, which blinks five seconds
            // untouched before it rests).
            sleep(6);
        }
        const parch::onscreen::ProcessActivity before = parch::onscreen::ActivityOf(pid);
        sleep(kWatchSeconds);
        const parch::onscreen::ProcessActivity after = parch::onscreen::ActivityOf(pid);
        state.counters["cpu_ms_per_s"] = (after.cpuSeconds - before.cpuSeconds) * 1000.0 / kWatchSeconds;
        state.counters["wakeups_per_s"] = (after.wakeups - before.wakeups) / kWatchSeconds;
        state.counters["program_threads"] = after.threads;
        state.counters["rss_mb"] = ResidentMegabytes(pid);
        state.counters["gl_loaded"] = MapsGl(pid) ? 1 : 0;
        state.SetIterationTime(kWatchSeconds);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        if (!up) state.SkipWithError((title + " did not come up").c_str());
    }
    fs::remove_all(runtime);
}

void BM_IdleParchdesk(benchmark::State& state) {
    WatchIdle(state, std::string(PARCH_PROGRAM_DIR) + "Parchdesk", "Parchwise");
}
// Parchdesk once a dropped list was used: the image format's list dropped and its second entry
// picked with the mouse (which closes it), the pointer then resting on the empty document list.
// The box keeps the focus, its caret at rest once it has blinked a few seconds.
void BM_IdleParchdeskAfterAList(benchmark::State& state) {
    const Prelude pickFromAList = [](const std::string& display, pid_t pid) {
        parch::xdesktop::XDriver x(display);
        const Window main = x.WindowNamed(pid, "Parchwise");
        if (!main) return;
        const parch::xdesktop::Place home = x.PlaceOf(main);
        x.Click(home.x + 694, home.y + 470);  // the image format's arrow
        sleep(1);
        x.Click(home.x + 660, home.y + 478 + 24);  // its list's second entry
        sleep(1);
        x.MoveTo(home.x + 270, home.y + 280);  // the document list
    };
    WatchIdle(state, std::string(PARCH_PROGRAM_DIR) + "Parchdesk", "Parchwise", pickFromAList);
}
void BM_IdleXterm(benchmark::State& state) {
    WatchIdle(state, "/usr/bin/xterm", "xterm");
}

BENCHMARK(BM_IdleParchdesk)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleParchdeskAfterAList)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleXterm)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
