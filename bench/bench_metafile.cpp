// Recording a text-heavy page as an enhanced metafile and writing it out, against what a user
// would pick instead for a page picture in the same run: `pdftocairo -png` (a bitmap) and
// `pdftocairo -svg` (the vector output). Whole processes on both sides, at 96 dpi:
// parch_render_page with output kind 3 (EMF) and kind 8 (EMF+ with EMF records) against the two
// pdftocairo calls. The pages come from tools/make_render_corpus.py, made once into the build's
// cache folder. Counters: <peer>_ms and vs_<peer> (the median of the repetitions' ratios of our
// time over theirs; below 1 we are faster).
// Not like for like, and named so: the outputs differ (a metafile against a PNG bitmap and an
// SVG drawing); no tool a user has here writes a metafile. The figures say what the other
// picture formats cost for the same page, not which writer of one format is faster.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "PeerComparison.h"
#include "RenderBenchSupport.h"
#include "platform/os/Process.h"

namespace {

namespace fs = std::filesystem;
using parch::bench::CompareWithPeers;
using parch::bench::Peer;

constexpr int kResolution = 96;

using parch::bench::CorpusPage;

const CorpusPage kPages[] = {{"text", "rl-text-fonts.pdf"}, {"text_sizes", "rl-text-sizes.pdf"}};

using parch::bench::RunProgram;

const fs::path& PageFolder() {
    static const fs::path folder = parch::bench::RenderCorpusFolder("render", kPages);
    return folder;
}

#ifdef PARCH_RENDER_PAGE
void RecordMetafile(benchmark::State& state, const CorpusPage& page, int kind) {
    std::string path, folder;
    std::vector<std::string> ours, png, svg;
    try {
        folder = PageFolder().string();
        path = (PageFolder() / page.File).string();
        // The render tool takes its output kind from the environment, which the peers ignore.
        setenv("PARCH_RENDER_KIND", std::to_string(kind).c_str(), 1);
        const std::string dpi = std::to_string(kResolution);
        ours = {PARCH_RENDER_PAGE, path, "1", dpi, folder + "/ours.emf"};
        png = {"pdftocairo", "-png", "-r", dpi, "-f", "1", "-l", "1", "-singlefile", path, folder + "/pdftocairo"};
        svg = {"pdftocairo", "-svg", "-f", "1", "-l", "1", path, folder + "/pdftocairo.svg"};
        RunProgram(ours, folder);
        RunProgram(png, folder);
        RunProgram(svg, folder);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    CompareWithPeers(
        state, [&] { RunProgram(ours, folder); },
        {{"pdftocairo_png", [&] { RunProgram(png, folder); }}, {"pdftocairo_svg", [&] { RunProgram(svg, folder); }}});
    state.counters["bytes"] = static_cast<double>(fs::file_size(folder + "/ours.emf"));
    unsetenv("PARCH_RENDER_KIND");
}

void RegisterAll() {
    for (const CorpusPage& page : kPages) {
        for (const auto& [name, kind] : {std::pair<const char*, int>{"EMF", 3}, {"EMFPlus", 8}}) {
            benchmark::RegisterBenchmark((std::string(name) + "NotLikeForLike/" + page.Label).c_str(), RecordMetafile,
                                         page, kind)
                ->UseManualTime()
                ->Iterations(20)
                ->Unit(benchmark::kMillisecond);
        }
    }
}
#else
void RegisterAll() {}
#endif

}  // namespace

int main(int argc, char** argv) {
    return parch::bench::RunRegisteredBenchmarks(argc, argv, RegisterAll);
}
