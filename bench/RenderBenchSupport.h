#pragma once
// What the whole-process render benchmarks share: running a program and failing loudly, the
// generated render corpus made once into a cache folder, and the two raster peers.
#include <cstddef>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "PeerComparison.h"
#include "platform/os/Process.h"

namespace parch::bench {

inline void RunProgram(const std::vector<std::string>& arguments, const std::string& folder) {
    const ProcessResult result = RunProcessCaptured(arguments, folder);
    if (!result.Started || result.ExitCode != 0)
        throw std::runtime_error(arguments.front() + " failed: " + result.StartError + result.Output);
}

// The cache folder `name` holding the generated render corpus; made when one of `files` is
// missing. Debian's own interpreter: the generators come as its packages (python3-reportlab...).
inline std::filesystem::path RenderCorpusFolder(const std::string& name, const std::vector<std::string>& files) {
    const std::filesystem::path path = std::filesystem::path(PARCH_BENCH_CACHE_DIR) / name;
    bool complete = true;
    for (const std::string& file : files) complete = complete && std::filesystem::exists(path / file);
    if (!complete)
        RunProgram({"/usr/bin/python3", PARCH_SOURCE_DIR "/tools/make_render_corpus.py", path.string()},
                   PARCH_SOURCE_DIR);
    return path;
}

// A page of the render corpus: the benchmark's label and the corpus file.
struct CorpusPage {
    const char* Label;
    const char* File;
};

// The cache folder `name` holding the pages' files.
template <std::size_t N>
std::filesystem::path RenderCorpusFolder(const std::string& name, const CorpusPage (&pages)[N]) {
    std::vector<std::string> files;
    for (const CorpusPage& page : pages) files.push_back(page.File);
    return RenderCorpusFolder(name, files);
}

// The commands of mutool draw and pdftoppm rendering page 1 of `path` at `dpi` into `folder`,
// by the peers' names.
inline std::vector<std::pair<std::string, std::vector<std::string>>> RasterPeerCommands(const std::string& path,
                                                                                       const std::string& folder,
                                                                                       int dpi) {
    const std::string page = "1", resolution = std::to_string(dpi);
    return {{"mutool", {"mutool", "draw", "-q", "-r", resolution, "-o", folder + "/mutool.ppm", path, page}},
            {"pdftoppm",
             {"pdftoppm", "-cropbox", "-r", resolution, "-f", page, "-l", page, "-singlefile", path,
              folder + "/pdftoppm"}}};
}

// mutool draw and pdftoppm rendering page 1 of `path` at `dpi` into `folder`.
inline std::vector<Peer> RasterPeerProcesses(const std::string& path, const std::string& folder, int dpi) {
    std::vector<Peer> peers;
    for (const auto& [name, command] : RasterPeerCommands(path, folder, dpi))
        peers.emplace_back(name, [command, folder] { RunProgram(command, folder); });
    return peers;
}

// The peak resident memory of a whole process, in megabytes, as GNU time reports it: a child
// of this process would start with this process's pages and report its peak as its own, so the
// command runs under /usr/bin/time, a small process whose child starts small.
inline double PeakMegabytes(const std::vector<std::string>& command, const std::string& folder) {
    const std::string record = folder + "/peak-memory.txt";
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", record};
    timed.insert(timed.end(), command.begin(), command.end());
    RunProgram(timed, folder);
    std::ifstream file(record);
    double kilobytes = 0;
    std::string line;
    // GNU time writes the figure on the file's last line.
    while (std::getline(file, line))
        if (!line.empty()) kilobytes = std::stod(line);
    std::filesystem::remove(record);
    return kilobytes / 1024;
}

// The peak memory of our process and of each peer's, measured once each, as counters
// ("ours_peak_mb", "<peer>_peak_mb" and "peak_vs_<peer>", below 1 when ours takes less).
inline void CountPeakMemory(benchmark::State& state, const std::vector<std::string>& ours,
                            const std::vector<std::pair<std::string, std::vector<std::string>>>& peers,
                            const std::string& folder) {
    const double oursPeak = PeakMegabytes(ours, folder);
    state.counters["ours_peak_mb"] = oursPeak;
    for (const auto& [name, command] : peers) {
        const double peerPeak = PeakMegabytes(command, folder);
        state.counters[name + "_peak_mb"] = peerPeak;
        if (peerPeak > 0) state.counters["peak_vs_" + name] = oursPeak / peerPeak;
    }
}

// Whole processes on page 1 of the file in folder at dpi: renderPage (start, open, render, write
// the BMP) against the raster peers, each run once first, for its peak memory, so that a failing
// side skips the case before any timing; compare times the sides.
template <class Compare>
void CompareRenderPageProcesses(benchmark::State& state, const std::filesystem::path& corpus, const std::string& file,
                                const std::string& renderPage, int dpi, Compare compare) {
    std::string path, folder;
    std::vector<std::string> ours;
    try {
        folder = corpus.string();
        path = (corpus / file).string();
        ours = {renderPage, path, "1", std::to_string(dpi), folder + "/ours.bmp"};
        // The first runs measure each side's peak memory.
        CountPeakMemory(state, ours, RasterPeerCommands(path, folder, dpi), folder);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    compare(
        state, [&] { RunProgram(ours, folder); }, RasterPeerProcesses(path, folder, dpi));
}

// The same, timed by CompareWithPeers.
inline void CompareRenderPageProcesses(benchmark::State& state, const std::filesystem::path& corpus,
                                       const std::string& file, const std::string& renderPage, int dpi) {
    CompareRenderPageProcesses(state, corpus, file, renderPage, dpi,
                               [](benchmark::State& s, const std::function<void()>& ours,
                                  const std::vector<Peer>& peers) { CompareWithPeers(s, ours, peers); });
}

}  // namespace parch::bench
