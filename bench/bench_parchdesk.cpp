// Parchdesk against what a user would run instead, in the same run, on the headless display:
//  - adding 1,000 documents to the list (each one's size, page count and item, opened by the
//    reading worker through the PDF library) against pdfinfo started once per file;
//  - a text run over 50 documents (the window's worker, its engines produced from their
//    packages, one engine run per document) against pdftotext started directly per document.
//    Both sides make the same engine calls (pdftotext with the same arguments, the engine a link
//    to it); Parchdesk also runs the two packages once per run, as it must. The message loop
//    waits for messages as the program's does, with timers on real time, and the output folder
//    is not opened at the end.
// The machine is shared, so each round runs every side once, in an order that rotates, and the
// figures are medians over the rounds: wall time, and processor time (user + system of this
// process, whose threads are Parchdesk's, and of every process it waited for), which waiting
// for a busy processor does not inflate. "cpu_vs_<peer>" and "wall_vs_<peer>" are the medians
// of Parchdesk's figure over the peer's, round by round. The label names the target's figure,
// the processor-time ratio (the work Parchdesk adds), with the wall-time ratio beside it and
// the share of the work done in this process itself ("own work"), which the engines' noise
// does not move.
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
#include "skin/controls/sCheckBox.h"
#include "skin/controls/sListView.h"
#include "skin/controls/sSpeedButton.h"
#include "skin/controls/sTooledit.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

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

// Parchdesk against one peer: a round per iteration, the two sides taking turns to go first.
// Parchdesk's wall time is the iteration's manual time; both run once untimed first.
void CompareRounds(benchmark::State& state, const std::function<void()>& ours, const std::string& peerName,
                   const std::function<void()>& peer, double targetRatio) {
    std::vector<Cost> ourCosts, peerCosts;
    try {
        ours();
        peer();
        bool peerFirst = false;
        for (auto _ : state) {
            if (peerFirst) peerCosts.push_back(CostOf(peer));
            ourCosts.push_back(CostOf(ours));
            if (!peerFirst) peerCosts.push_back(CostOf(peer));
            state.SetIterationTime(ourCosts.back().Wall);
            peerFirst = !peerFirst;
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    const auto medianOf = [](const std::vector<Cost>& costs, double Cost::*figure) {
        std::vector<double> values;
        for (const Cost& cost : costs) values.push_back(cost.*figure * 1000);
        return Median(values);
    };
    const auto ratioOf = [&](double Cost::*figure) {
        std::vector<double> ratios;
        for (std::size_t round = 0; round < ourCosts.size(); ++round)
            ratios.push_back(ourCosts[round].*figure / peerCosts[round].*figure);
        return Median(ratios);
    };
    state.counters["parchdesk_cpu_ms"] = medianOf(ourCosts, &Cost::Cpu);
    state.counters["parchdesk_wall_ms"] = medianOf(ourCosts, &Cost::Wall);
    state.counters[peerName + "_cpu_ms"] = medianOf(peerCosts, &Cost::Cpu);
    state.counters[peerName + "_wall_ms"] = medianOf(peerCosts, &Cost::Wall);
    // Where the difference lies: this process's threads (on our side the GUI thread and the
    // workers, on the peer's the starting of its processes), and the GUI thread alone.
    state.counters["parchdesk_own_cpu_ms"] = medianOf(ourCosts, &Cost::Own);
    state.counters["parchdesk_gui_thread_cpu_ms"] = medianOf(ourCosts, &Cost::CallingThread);
    state.counters[peerName + "_own_cpu_ms"] = medianOf(peerCosts, &Cost::Own);
    const double cpuRatio = ratioOf(&Cost::Cpu), wallRatio = ratioOf(&Cost::Wall);
    state.counters["cpu_vs_" + peerName] = cpuRatio;
    state.counters["wall_vs_" + peerName] = wallRatio;
    // The engines are the same programs with the same arguments on both sides, so what they
    // cost differs between the sides only by the machine's noise, which is most of the noise of
    // the ratio. This figure leaves it out: the work of our own process over the peer's whole
    // cost, round by round (the engine packages, run once per run, are left out with it).
    std::vector<double> ownShares;
    for (std::size_t round = 0; round < ourCosts.size(); ++round)
        ownShares.push_back((ourCosts[round].Own - peerCosts[round].Own) / peerCosts[round].Cpu);
    const double ownOverhead = Median(ownShares);
    state.counters["own_overhead_vs_" + peerName] = ownOverhead;
    char label[200];
    std::snprintf(label, sizeof label, "target cpu_vs_%s <= %.2f: %.3f (%s); own work %+.1f%%; wall %.3f",
                  peerName.c_str(), targetRatio, cpuRatio, cpuRatio <= targetRatio ? "met" : "missed",
                  ownOverhead * 100, wallRatio);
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
        fs::copy_file(std::string(PARCH_PROGRAM_DIR) + package, w.Program + package, fs::copy_options::overwrite_existing);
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
            // As Parchdesk's own loop: waiting for the workers' calls costs no processor time.
            while (s.IsReading || s.IsExtracting) parch::Application->HandleMessage();
            // The worker's last calls onto this thread and its end: served while waiting.
            s.Reading.WaitFor();
            s.Conversion.WaitFor();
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
        auto pdfinfo = [&] {
            for (const std::string& document : w.Documents) Run({"pdfinfo", document}, w.Program);
        };
        // Adding is to be faster than pdfinfo alone.
        CompareRounds(state, ours, "pdfinfo", pdfinfo, 1.0);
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
            for (int i = 0; i < form.sListViewPDF->Items().Count(); ++i) form.sListViewPDF->Items()[i]->SetChecked(true);
            form.sBitBtnStartClick(&form);
            waitIdle();
            if (form.sListViewPDF->Items()[49]->ImageIndex() != parch::kPictureDone) throw std::runtime_error("the run failed");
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
