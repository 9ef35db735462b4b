// Parchcli against the same engine calls run directly, on generated documents of 10 and 100
// pages (one benchmark per size: a run's fixed cost weighs more on the smaller). Every
// program on both sides is started directly (no shell) and waited for the same way:
//  - text: Parchcli against pdfinfo (the page count) and pdftotext with Parchcli's options;
//  - images: Parchcli against pdfinfo and pdfimages into a scratch folder whose dumps are then
//    deleted. Parchcli also converts the dumps (colour ones to JPEG at quality 80, the others to
//    BMP); "engines_and_mogrify" adds that conversion by ImageMagick's mogrify, as a user's
//    script would.
// Parchcli also produces its engines by running their packages at every run (and deletes them
// at its end); "engines_and_packages" adds those package runs to the direct text side, so the
// difference between it and Parchcli is Parchcli's own start, parsing and clean-up.
// "engines_packages_and_start" (both runs) adds a start of Parchcli that does nothing but print
// its usage text: the processes any Parchcli run starts, so what is left between it and
// Parchcli is the run's own work (for images, the conversion among it).
//
// The machine is shared, so each round runs every side once, in an order that rotates, and the
// figures are medians over the rounds: wall time, and processor time (user + system of the
// bench process and of every process it waited for, engines included), which waiting for a
// busy processor does not inflate. "cpu_vs_<peer>" and "wall_vs_<peer>" are the medians of
// Parchcli's figure over the peer's, round by round. The label names the target's figure: the
// wall-time ratio against the engines run directly, since elapsed time is what a user waits for
// (and work Parchcli does while an engine runs shortens only it). The processor-time ratio, the
// work Parchcli adds, which a loaded machine moves far less, stands beside it. Run it pinned
// (taskset): every process of both sides then shares the same processors.

#include "ProcessCost.h"
#include "platform/os/Process.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

struct Workspace {
    std::string Folder;  // with a trailing "/"
    std::string Document;
};

void Run(const std::vector<std::string>& arguments, const std::string& folder) {
    const parch::ProcessResult result = parch::RunProcessCaptured(arguments, folder);
    if (!result.Started || result.ExitCode != 0)
        throw std::runtime_error(arguments.front() + " failed: " + result.StartError + result.Output);
}

// A folder of its own per document size, the document made once into it.
Workspace GetWorkspace(int pages) {
    Workspace w;
    w.Folder = PARCH_BENCH_CACHE_DIR "parchcli/pages-" + std::to_string(pages) + "/";
    w.Document = w.Folder + "document.pdf";
    fs::create_directories(w.Folder);
    if (!fs::exists(w.Document))
        Run({"python3", PARCH_SOURCE_DIR "/samples/make_sample.py", "--pages", std::to_string(pages), w.Document},
            w.Folder);
    return w;
}

std::string Parchcli() {
    return PARCH_PROGRAM_DIR "Parchcli";
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t FilesIn(const std::string& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) count += entry.is_regular_file() ? 1 : 0;
    return count;
}

// ---- Measuring ----

using parch::bench::Cost;
using parch::bench::CostOf;
using parch::bench::Median;

struct Side {
    std::string Name;  // a counter name: no blanks
    std::function<void()> Run;
    std::function<void()> Prepare = [] {};  // untimed, before every run
};

struct Target {
    std::string Peer;
    double MaxRatio;
};

// One benchmark iteration is one round: every side runs once, the first side of a round being
// the next one of the list, so each side follows each other equally often. Parchcli's wall time
// is the iteration's manual time. Every side runs once untimed first.
void CompareRounds(benchmark::State& state, const Side& ours, const std::vector<Side>& peers, const Target& target) {
    std::vector<Side> sides{ours};
    sides.insert(sides.end(), peers.begin(), peers.end());
    std::vector<std::vector<Cost>> costs(sides.size());
    try {
        for (const Side& side : sides) {
            side.Prepare();
            side.Run();
        }
        std::size_t first = 0;
        for (auto _ : state) {
            for (std::size_t k = 0; k < sides.size(); ++k) {
                const std::size_t i = (first + k) % sides.size();
                sides[i].Prepare();
                costs[i].push_back(CostOf(sides[i].Run));
            }
            state.SetIterationTime(costs[0].back().Wall);
            first = (first + 1) % sides.size();
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    const auto medianOf = [&](std::size_t i, double Cost::*figure) {
        std::vector<double> values;
        for (const Cost& cost : costs[i]) values.push_back(cost.*figure * 1000);
        return Median(values);
    };
    // The median of the rounds' ratios; the first and third quartiles become counters beside it.
    const auto ratioOf = [&](std::size_t i, double Cost::*figure, const std::string& counter) {
        std::vector<double> ratios;
        for (std::size_t round = 0; round < costs[0].size(); ++round)
            ratios.push_back(costs[0][round].*figure / costs[i][round].*figure);
        state.counters[counter + "_lo"] = parch::bench::Quantile(ratios, 0.25);
        state.counters[counter + "_hi"] = parch::bench::Quantile(ratios, 0.75);
        return Median(ratios);
    };
    std::string label;
    for (std::size_t i = 0; i < sides.size(); ++i) {
        state.counters[sides[i].Name + "_cpu_ms"] = medianOf(i, &Cost::Cpu);
        state.counters[sides[i].Name + "_wall_ms"] = medianOf(i, &Cost::Wall);
        if (i == 0) continue;
        const double cpuRatio = ratioOf(i, &Cost::Cpu, "cpu_vs_" + sides[i].Name);
        const double wallRatio = ratioOf(i, &Cost::Wall, "wall_vs_" + sides[i].Name);
        state.counters["cpu_vs_" + sides[i].Name] = cpuRatio;
        state.counters["wall_vs_" + sides[i].Name] = wallRatio;
        if (sides[i].Name != target.Peer) continue;
        char text[160];
        std::snprintf(text, sizeof text, "target wall_vs_%s <= %.2f: %.3f (%s); cpu %.3f", target.Peer.c_str(),
                      target.MaxRatio, wallRatio, wallRatio <= target.MaxRatio ? "met" : "missed", cpuRatio);
        label = text;
    }
    state.SetLabel(label);
}

// Runs both sides once; the check says whether they produced the same results.
template <typename Check>
bool SameResults(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& theirs,
                 Check check) {
    try {
        ours();
        theirs();
        if (check()) return true;
        state.SkipWithError("Parchcli and the direct tools produce different results");
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
    return false;
}

// ---- The runs ----

// A folder with copies of the engine packages, for a side that produces engines as Parchcli does.
std::string PackageFolder(const Workspace& w) {
    const std::string folder = w.Folder + "packages/";
    fs::create_directories(folder);
    for (const char* package : {"pdfi.dat", "textract.dat", "iextract.dat"})
        fs::copy_file(PARCH_PROGRAM_DIR + std::string(package), folder + package, fs::copy_options::overwrite_existing);
    return folder;
}

// The engines as Parchcli produces and runs them: the page-information engine's package is
// waited for, the extraction engine's runs meanwhile; then the page count, the extraction with
// the given arguments, and both engines removed.
void RunEnginesFromPackages(const Workspace& w, const std::string& packages, const std::string& extraction,
                            const std::vector<std::string>& arguments) {
    auto extractionPackage = std::async(std::launch::async, [&] {
        Run({packages + extraction + ".dat", "-ptelmova"}, packages);
    });
    Run({packages + "pdfi.dat", "-ptelmova"}, packages);
    Run({packages + "pdfi.bin", w.Document}, w.Folder);
    extractionPackage.get();
    std::vector<std::string> command{packages + extraction + ".bin"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Run(command, w.Folder);
    fs::remove(packages + "pdfi.bin");
    fs::remove(packages + extraction + ".bin");
}

// Parchcli's start and end alone: without arguments it prints its usage text.
void StartParchcliAlone(const Workspace& w) {
    const parch::ProcessResult usage = parch::RunProcessCaptured({Parchcli()}, w.Folder);
    if (!usage.Started || usage.ExitCode != 2) throw std::runtime_error("Parchcli without arguments failed");
}

void BM_TextRun(benchmark::State& state) {
    const Workspace w = GetWorkspace(static_cast<int>(state.range(0)));
    const std::string ourText = w.Folder + "text/document.txt", directText = w.Folder + "direct.txt";
    const std::string packages = PackageFolder(w);
    const std::vector<std::string> textOptions{"-enc", "UTF-8", "-eol", "dos", "-layout", w.Document, directText};
    auto ours = [&] { Run({Parchcli(), "-inp", w.Document, "-out", w.Folder + "text"}, w.Folder); };
    auto engines = [&] {
        Run({"pdfinfo", w.Document}, w.Folder);
        std::vector<std::string> command{"pdftotext"};
        command.insert(command.end(), textOptions.begin(), textOptions.end());
        Run(command, w.Folder);
    };
    auto withPackages = [&] { RunEnginesFromPackages(w, packages, "textract", textOptions); };
    auto withPackagesAndStart = [&] {
        withPackages();
        StartParchcliAlone(w);
    };
    if (!SameResults(state, ours, engines, [&] { return FileText(ourText) == FileText(directText); })) return;
    CompareRounds(state, {"parchcli", ours},
                  {{"engines", engines},
                   {"engines_and_packages", withPackages},
                   {"engines_packages_and_start", withPackagesAndStart}},
                  {"engines", 1.10});
}

// The image engine's dumps of one kind, for one conversion command.
std::vector<std::string> DumpsWith(const std::string& folder, bool colour) {
    std::vector<std::string> dumps;
    for (const auto& entry : fs::directory_iterator(folder))
        if ((entry.path().extension() == ".ppm") == colour) dumps.push_back(entry.path().string());
    return dumps;
}

void Mogrify(std::vector<std::string> arguments, const std::vector<std::string>& files, const std::string& folder) {
    if (files.empty()) return;
    arguments.insert(arguments.begin(), "mogrify");
    arguments.insert(arguments.end(), files.begin(), files.end());
    Run(arguments, folder);
}

void BM_ImageRun(benchmark::State& state) {
    const Workspace w = GetWorkspace(static_cast<int>(state.range(0)));
    const std::string ourFolder = w.Folder + "images", scratch = w.Folder + "scratch",
                      converted = w.Folder + "converted";
    const std::string packages = PackageFolder(w);
    fs::create_directories(scratch);
    fs::create_directories(converted);
    const auto clear = [](const std::string& folder) {
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    };
    const auto clearScratch = [&] { clear(scratch); };
    // Both converting sides write new files, as into a new folder: replacing a file costs a
    // file system more than writing one (ext4 starts writing a replaced file back at once).
    fs::create_directories(ourFolder);
    const auto clearOurs = [&] { clear(ourFolder); };
    const auto clearConverted = [&] { clear(converted); };
    auto ours = [&] { Run({Parchcli(), "-inp", w.Document, "-eim", "-out", ourFolder}, w.Folder); };
    auto engines = [&] {
        Run({"pdfinfo", w.Document}, w.Folder);
        Run({"pdfimages", w.Document, scratch + "/tmp"}, w.Folder);
    };
    auto enginesOnly = [&] {
        engines();
        clearScratch();
    };
    // What any Parchcli image run must do besides converting: start itself, run both packages
    // and both engines.
    auto withPackagesAndStart = [&] {
        RunEnginesFromPackages(w, packages, "iextract", {w.Document, scratch + "/tmp"});
        clearScratch();
        StartParchcliAlone(w);
    };
    auto withMogrify = [&] {
        engines();
        Mogrify({"-path", converted, "-format", "jpg", "-quality", "80"}, DumpsWith(scratch, true), w.Folder);
        Mogrify({"-path", converted, "-format", "bmp"}, DumpsWith(scratch, false), w.Folder);
        clearScratch();
    };
    clearOurs();
    clearConverted();
    if (!SameResults(state, ours, withMogrify, [&] { return FilesIn(ourFolder) == FilesIn(converted); })) return;
    CompareRounds(state, {"parchcli", ours, clearOurs},
                  {{"engines", enginesOnly},
                   {"engines_packages_and_start", withPackagesAndStart},
                   {"engines_and_mogrify", withMogrify, clearConverted}},
                  {"engines", 1.05});
    state.counters["images"] = static_cast<double>(FilesIn(ourFolder));
}

// The figures depend on the document's size (a run's fixed cost against its engines' work), so
// each size is a benchmark of its own and is quoted as such.
BENCHMARK(BM_TextRun)
    ->ArgName("pages")
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21);
BENCHMARK(BM_ImageRun)
    ->ArgName("pages")
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(11);

}  // namespace

BENCHMARK_MAIN();
