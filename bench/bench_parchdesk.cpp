// Parchdesk against what a user would run instead, in the same run, on the headless display:
//  - adding 1,000 documents to the list (each one's size, page count and item, opened by the
//    reading worker through the PDF library) against poppler's C++ library loading each file
//    in this process and asking its page count and size: in process against in process, so no
//    process start is timed on either side. Ours also makes each list item, which is the
//    desktop's own work and has no counterpart in a library;
//  - a text run over 50 documents (the window's worker, its engines produced from their
//    packages, one engine run per document) against pdftotext started directly per document.
//    Both sides make the same engine calls (pdftotext with the same arguments, the engine a link
//    to it); Parchdesk also runs the two packages once per run, as it must. The message loop
//    waits for messages as the program's does, with timers on real time, and the output folder
//    is not opened at the end.
// The machine is shared, so ours runs between two runs of the peer (CompareRounds) and the
// figures are medians over the rounds: wall time, and processor time (user + system of this
// process, whose threads are Parchdesk's, and of every process it waited for), which waiting
// for a busy processor does not inflate. "cpu_vs_<peer>" and "wall_vs_<peer>" are the medians
// of Parchdesk's figure over the peer's around it, round by round. The label names the
// target's figure, the processor-time ratio (the work Parchdesk adds), with the wall-time ratio
// beside it, the share of the work done in this process itself ("own work"), which the
// engines' noise does not move, and the A/A spread of the peer against itself.
// Run it pinned (taskset): both sides then share the same processors.

#include "ProcessCost.h"
#include "app/MainWindow.h"
#include "app/ParchdeskMain.h"
#include "framework/Application.h"
#include "framework/ListView.h"
#include "framework/StdCtrls.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/win/Clock.h"
#include "platform/os/Process.h"
#include "platform/win/Messages.h"
#include "platform/win/WinMessages.h"
#include "skin/controls/sCheckBox.h"
#include "skin/controls/sListView.h"
#include "skin/controls/sSpeedButton.h"
#include "skin/controls/sTooledit.h"

#include <benchmark/benchmark.h>
#include <poppler/cpp/poppler-document.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

namespace fs = std::filesystem;

void Run(const std::vector<std::string>& arguments, const std::string& folder) {
    const parch::ProcessResult result = parch::RunProcessCaptured(arguments, folder);
    if (!result.Started || result.ExitCode != 0)
        throw std::runtime_error(arguments.front() + " failed: " + result.StartError + result.Output);
}

// ---- Measuring ----

using parch::bench::Cost;
using parch::bench::CostOf;
using parch::bench::Median;

// Parchdesk against one peer. Other helpers' load on the shared machine drifts over seconds,
// as long as a side takes, so the sides alternate with the peer at both ends: peer, ours,
// peer, ours, ..., peer. A round (an iteration) is one run of ours against the mean of the
// peer runs just before and after it, which cancels a load that changes steadily over the
// round. The peer run against the one before it is the A/A control: the same work twice, so
// its spread is the noise that a round's ratio carries. Both run once untimed first.
// Parchdesk's wall time is the iteration's manual time.
void CompareRounds(benchmark::State& state, const std::function<void()>& ours, const std::string& peerName,
                   const std::function<void()>& peer, double targetRatio) {
    std::vector<Cost> ourCosts, peerCosts;
    try {
        ours();
        peer();
        peerCosts.push_back(CostOf(peer));
        for (auto _ : state) {
            ourCosts.push_back(CostOf(ours));
            peerCosts.push_back(CostOf(peer));
            state.SetIterationTime(ourCosts.back().Wall);
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    const auto medianOf = [](const std::vector<Cost>& costs, double Cost::*figure, double scale) {
        std::vector<double> values;
        for (const Cost& cost : costs) values.push_back(cost.*figure * scale);
        return Median(values);
    };
    // Round by round: a figure of ours against the mean of the peer runs on either side.
    const auto roundMedian = [&](const std::function<double(const Cost& ours, const Cost& peerAround)>& figure,
                                 const std::string& quartileCounter = {}) {
        std::vector<double> values;
        for (std::size_t round = 0; round < ourCosts.size(); ++round) {
            const Cost &before = peerCosts[round], &after = peerCosts[round + 1];
            Cost around;
            around.Wall = (before.Wall + after.Wall) / 2;
            around.Cpu = (before.Cpu + after.Cpu) / 2;
            around.Own = (before.Own + after.Own) / 2;
            around.ChildUser = (before.ChildUser + after.ChildUser) / 2;
            around.ChildSystem = (before.ChildSystem + after.ChildSystem) / 2;
            values.push_back(figure(ourCosts[round], around));
        }
        if (!quartileCounter.empty()) {
            state.counters[quartileCounter + "_lo"] = parch::bench::Quantile(values, 0.25);
            state.counters[quartileCounter + "_hi"] = parch::bench::Quantile(values, 0.75);
        }
        return Median(values);
    };
    state.counters["parchdesk_cpu_ms"] = medianOf(ourCosts, &Cost::Cpu, 1000);
    state.counters["parchdesk_wall_ms"] = medianOf(ourCosts, &Cost::Wall, 1000);
    state.counters[peerName + "_cpu_ms"] = medianOf(peerCosts, &Cost::Cpu, 1000);
    state.counters[peerName + "_wall_ms"] = medianOf(peerCosts, &Cost::Wall, 1000);
    // Where the difference lies: this process's threads (on our side the GUI thread and the
    // workers, on the peer's the starting of its processes), and the GUI thread alone.
    state.counters["parchdesk_own_cpu_ms"] = medianOf(ourCosts, &Cost::Own, 1000);
    state.counters["parchdesk_gui_thread_cpu_ms"] = medianOf(ourCosts, &Cost::CallingThread, 1000);
    state.counters[peerName + "_own_cpu_ms"] = medianOf(peerCosts, &Cost::Own, 1000);
    // The engines taken off their processor: more on our side means our threads woke on it.
    state.counters["parchdesk_child_preemptions"] = medianOf(ourCosts, &Cost::ChildPreemptions, 1);
    state.counters[peerName + "_child_preemptions"] = medianOf(peerCosts, &Cost::ChildPreemptions, 1);
    // Whether the engines did more work on our side or the same work at a higher price: user
    // and system time apart, with their page faults (ours include the packages' few).
    for (const auto& [side, costs] :
         {std::pair{std::string("parchdesk"), &ourCosts}, std::pair{peerName, &peerCosts}}) {
        state.counters[side + "_child_user_ms"] = medianOf(*costs, &Cost::ChildUser, 1000);
        state.counters[side + "_child_sys_ms"] = medianOf(*costs, &Cost::ChildSystem, 1000);
        state.counters[side + "_child_faults"] = medianOf(*costs, &Cost::ChildFaults, 1);
    }
    const double cpuRatio =
        roundMedian([](const Cost& our, const Cost& around) { return our.Cpu / around.Cpu; }, "cpu_vs_" + peerName);
    const double wallRatio =
        roundMedian([](const Cost& our, const Cost& around) { return our.Wall / around.Wall; }, "wall_vs_" + peerName);
    state.counters["cpu_vs_" + peerName] = cpuRatio;
    state.counters["wall_vs_" + peerName] = wallRatio;
    // The engines are the same programs with the same arguments on both sides, so what they
    // cost differs between the sides mostly by the machine's noise. This figure leaves it out:
    // the work of our own process over the peer's whole cost (the engine packages, run once per
    // run, are left out with it).
    const double ownOverhead =
        roundMedian([](const Cost& our, const Cost& around) { return (our.Own - around.Own) / around.Cpu; });
    state.counters["own_overhead_vs_" + peerName] = ownOverhead;
    // The other part: the processes waited for (on our side the engines and their packages)
    // against the peer's.
    state.counters["children_cpu_vs_" + peerName] = roundMedian(
        [](const Cost& our, const Cost& around) { return (our.Cpu - our.Own) / (around.Cpu - around.Own); });
    state.counters["children_user_vs_" + peerName] =
        roundMedian([](const Cost& our, const Cost& around) { return our.ChildUser / around.ChildUser; });
    state.counters["children_sys_vs_" + peerName] =
        roundMedian([](const Cost& our, const Cost& around) { return our.ChildSystem / around.ChildSystem; });
    // The A/A control: half the ratios of one peer run over the one before lie this far from 1
    // or nearer.
    std::vector<double> peerDrifts;
    for (std::size_t run = 1; run < peerCosts.size(); ++run)
        peerDrifts.push_back(std::abs(peerCosts[run].Cpu / peerCosts[run - 1].Cpu - 1));
    const double peerNoise = Median(peerDrifts);
    state.counters["aa_cpu_spread_" + peerName] = peerNoise;
    char label[240];
    std::snprintf(label, sizeof label,
                  "target cpu_vs_%s <= %.2f: %.3f (%s); own work %+.1f%%; A/A spread %.1f%%; wall %.3f",
                  peerName.c_str(), targetRatio, cpuRatio, cpuRatio <= targetRatio ? "met" : "missed",
                  ownOverhead * 100, peerNoise * 100, wallRatio);
    state.SetLabel(label);
}

// A program folder with the engine packages and a hive, and n copies of a 3-page document.
struct Workspace {
    std::string Program;
    std::vector<std::string> Documents;
};

Workspace MakeWorkspace(const std::string& name, int count) {
    Workspace w;
    const std::string root = PARCH_BENCH_CACHE_DIR "parchdesk/" + name + "/";
    w.Program = root + "program/";
    fs::create_directories(w.Program);
    fs::create_directories(root + "docs");
    for (const char* package : {"textract.dat", "iextract.dat", "pdfi.dat"})
        fs::copy_file(std::string(PARCH_PROGRAM_DIR) + package, w.Program + package,
                      fs::copy_options::overwrite_existing);
    std::ofstream(w.Program + "Parchwise.reg", std::ios::binary)
        << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tolvane\\Parchwise]\r\n\"Version\"=\"1.0\"\r\n"
           "\"Website\"=\"http://www.parchwise.example/\"\r\n";
    for (int i = 0; i < count; ++i) {
        w.Documents.push_back(root + "docs/doc" + std::to_string(i) + ".pdf");
        if (!fs::exists(w.Documents.back()))
            fs::copy_file(std::string(PARCH_SOURCE_DIR) + "/samples/sample.pdf", w.Documents.back());
    }
    return w;
}

// Runs body inside Parchdesk's message loop on the headless display.
void WithDesktop(const Workspace& w, const std::function<void(parch::TMainForm&, const std::function<void()>&)>& body) {
    parch::HeadlessDisplay display;
    // Timers run on real time, as on screen: a virtual clock would move to each timer's
    // deadline at once and keep the message loop busy instead of waiting.
    parch::SetClock(std::make_shared<parch::RealClock>());
    ::setenv("PARCH_REGISTRY_HIVE", (w.Program + "Parchwise.reg").c_str(), 1);
    parch::DesktopPrompts prompts;
    parch::ParchdeskOptions options;
    options.LockPath = w.Program + "Parchwise.lock";
    options.ProgramFolder = w.Program;
    options.Prompts = &prompts;
    options.RunLoop = [&](parch::TMainForm& form) {
        const auto waitIdle = [&] {
            parch::DesktopShared& s = form.Shared();
            // As Parchdesk's own loop, until the workers ended. Their calls onto this thread are
            // served inside the loop's wait, which returns only for a posted message, so a
            // watcher posts one once they ended: the loop then wakes for the workers, not for
            // whichever timer happens to run.
            const parch::TThreadRef reading = s.Reading, conversion = s.Conversion;
            std::thread watcher([reading, conversion, gui = parch::GetCurrentThreadId()] {
                for (const parch::TThreadRef& worker : {reading, conversion}) worker.WaitFor();
                parch::PostThreadMessage(gui, parch::WM_NULL, 0, 0);
            });
            while (!reading.Finished() || !conversion.Finished()) parch::Application->HandleMessage();
            watcher.join();
        };
        body(form, waitIdle);
        form.Close();
    };
    parch::RunParchdesk(options);
    ::unsetenv("PARCH_REGISTRY_HIVE");
}

void BM_AddDocuments(benchmark::State& state) {
    const Workspace w = MakeWorkspace("add", 1000);
    WithDesktop(w, [&](parch::TMainForm& form, const std::function<void()>& waitIdle) {
        auto ours = [&] {
            form.sListViewPDF->Items().Clear();
            form.StartReading(w.Documents);
            waitIdle();
            if (form.sListViewPDF->Items().Count() != 1000) throw std::runtime_error("not every document was added");
        };
        auto poppler = [&] {
            std::size_t pages = 0;
            std::uintmax_t bytes = 0;
            for (const std::string& document : w.Documents) {
                const std::unique_ptr<poppler::document> loaded(poppler::document::load_from_file(document));
                if (!loaded) throw std::runtime_error("poppler cannot open " + document);
                pages += static_cast<std::size_t>(loaded->pages());
                bytes += fs::file_size(document);
            }
            benchmark::DoNotOptimize(pages + bytes);
        };
        // Adding is to be faster than loading the documents with poppler.
        CompareRounds(state, ours, "poppler_cpp", poppler, 1.0);
    });
}
BENCHMARK(BM_AddDocuments)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextRun(benchmark::State& state) {
    const Workspace w = MakeWorkspace("run", 50);
    const std::string ourFolder = PARCH_BENCH_CACHE_DIR "parchdesk/run/ours";
    const std::string directFolder = PARCH_BENCH_CACHE_DIR "parchdesk/run/direct/";
    fs::create_directories(directFolder);
    WithDesktop(w, [&](parch::TMainForm& form, const std::function<void()>& waitIdle) {
        form.StartReading(w.Documents);
        waitIdle();
        form.sCheckBoxImagesEnabled->SetChecked(false);
        form.sFilenameEditOutput->SetText(ourFolder);
        // The direct side opens no file manager either.
        form.sSpeedButtonOpenFolder->SetDown(false);
        auto ours = [&] {
            // The run unchecked what it finished; checked again as a user would.
            form.sButtonSelectAllClick(&form);
            form.sBitBtnStartClick(&form);
            waitIdle();
            if (form.sListViewPDF->Items()[49]->ImageIndex() != parch::kPictureDone)
                throw std::runtime_error("the run failed");
        };
        auto direct = [&] {
            for (const std::string& document : w.Documents)
                Run({"pdftotext", "-enc", "UTF-8", "-eol", "dos", "-f", "1", "-l", "3", "-layout", document,
                     directFolder + fs::path(document).stem().string() + ".txt"},
                    w.Program);
        };
        CompareRounds(state, ours, "pdftotext", direct, 1.05);
    });
}
BENCHMARK(BM_TextRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

BENCHMARK_MAIN();
