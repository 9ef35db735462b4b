// Drawing text-dense pages at 96 dpi whose fonts are embedded subsets of each kind (Type 1 from
// reportlab, CFF from ps2pdf, TrueType and OpenType CFF from cairo), and the first page of a
// document that embeds a large CJK TrueType font whole (IPAGothic), all from
// tools/make_render_corpus.py, made once into the build's cache folder. Whole processes, like
// for like: parch_render_page (start, open, load the fonts, render, write the BMP) against
// `mutool draw -r 96` and `pdftoppm -cropbox -r 96`, each writing an uncompressed picture.
// Counters: <peer>_ms and vs_<peer> (the median of the repetitions' ratios of our time over
// theirs, the sides alternating in one run; below 1 means we are faster).
#include <benchmark/benchmark.h>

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

constexpr int kResolution = 96;

using parch::bench::CorpusPage;

const CorpusPage kPages[] = {
    {"type1", "rl-type1-dense.pdf"},
    {"cff", "ps-cff-dense.pdf"},
    {"truetype", "cairo-dense-truetype.pdf"},
    {"opentype_and_truetype", "cairo-dense-text.pdf"},
    {"large_cjk_truetype", "hand-cjk-truetype.pdf"},
};

using parch::bench::RunProgram;

const fs::path& PageFolder() {
    static const fs::path folder = parch::bench::RenderCorpusFolder("fonts", kPages);
    return folder;
}

void WholeProcess(benchmark::State& state, const CorpusPage& page) {
    parch::bench::CompareRenderPageProcesses(state, PageFolder(), page.File, PARCH_RENDER_PAGE, kResolution);
}

void RegisterAll() {
    for (const CorpusPage& page : kPages)
        benchmark::RegisterBenchmark((std::string("WholeProcess/") + page.Label).c_str(), WholeProcess, page)
            ->UseManualTime()
            ->Iterations(20)
            ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    return parch::bench::RunRegisteredBenchmarks(argc, argv, RegisterAll);
}
