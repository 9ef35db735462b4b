// Rendering one page at 96 dpi, against what a user would pick instead, on the same pages: a text
// page (the standard fonts, not embedded), a vector page (curves, dashes, caps and joins, an
// even-odd fill) and a page of form XObjects, all from tools/make_render_corpus.py, made once into
// the build's cache folder. Measured two ways, each like for like:
//  - InProcess: our render call against poppler's C++ page renderer (the library behind
//    pdftoppm), both on a document opened once, anti-aliased, into a BMP file in memory of the
//    same bits per pixel (poppler's picture is written out by EncodeBmp below): what a program
//    that shows many pages pays per page. Both keep the parsed document between calls and
//    nothing else: every call builds a fresh renderer with its own font collection and glyph
//    pictures on our side, and a fresh output device with its font caches on poppler's;
//  - WholeProcess: parch_render_page (start, open, render, write the BMP) against the whole
//    processes `mutool draw -r 96` and `pdftoppm -cropbox -r 96`, each writing an uncompressed
//    picture (PPM).
// Counters: ours_pages_per_s, <peer>_ms and vs_<peer> (the median of the repetitions' ratios of
// our time over theirs, the sides alternating in one run).
#include <benchmark/benchmark.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "PeerComparison.h"
#include "RenderBenchSupport.h"
#include "base/Streams.h"
#include "pdf/core/Scrivlet0813.h"
#include "pdf/render/ScrivletRenderCall.h"
#include "platform/os/Process.h"

namespace {

namespace fs = std::filesystem;
using parch::bench::CompareWithPeers;
using parch::bench::Peer;
using parch::bench::SecondsOf;

constexpr int kResolution = 96;

using parch::bench::CorpusPage;

const CorpusPage kPages[] = {
    {"text", "rl-text-fonts.pdf"}, {"vector", "cairo-paths.pdf"}, {"form", "rl-form-xobjects.pdf"}};

using parch::bench::RunProgram;

const fs::path& PageFolder() {
    static const fs::path folder = parch::bench::RenderCorpusFolder("render", kPages);
    return folder;
}

// Runs the comparison with our side timed apart as well, for the pages-per-second counter.
void CompareAndCount(benchmark::State& state, const std::function<void()>& ours, const std::vector<Peer>& peers) {
    double oursSeconds = 0;
    CompareWithPeers(
        state, [&] { oursSeconds += SecondsOf(ours); }, peers);
    if (oursSeconds > 0) state.counters["ours_pages_per_s"] = static_cast<double>(state.iterations()) / oursSeconds;
}

void RenderInto(parch::TScrivlet& api, parch::TMemoryStream& stream) {
    if (parch::RenderPageImage(api, kResolution, 1, 0, stream) != 1 || stream.GetSize() == 0)
        throw std::runtime_error("our render failed: " + api.Message());
}

// The bits per pixel of a BMP file, from its information header.
int BmpBitsPerPixel(const std::string& bmp) {
    if (bmp.size() < 30 || bmp[0] != 'B' || bmp[1] != 'M') throw std::runtime_error("our render wrote no BMP");
    return static_cast<std::uint8_t>(bmp[28]) | (static_cast<std::uint8_t>(bmp[29]) << 8);
}

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// poppler's picture (32-bit BGRA rows) as a bottom-up BMP file of 24 or 32 bits per pixel, in
// memory, as our render call writes its page.
void EncodeBmp(const poppler::image& picture, int bitsPerPixel, std::string& out) {
    const int width = picture.width(), height = picture.height();
    const int bytesPerPixel = bitsPerPixel / 8;
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width * bytesPerPixel) + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(height);
    out.clear();
    out.reserve(54 + imageBytes);
    out += "BM";
    PutLittleEndian(out, 54 + imageBytes, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 54, 4);
    PutLittleEndian(out, 40, 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(width), 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(height), 4);
    PutLittleEndian(out, 1, 2);
    PutLittleEndian(out, static_cast<std::uint32_t>(bitsPerPixel), 2);
    for (int i = 0; i < 6; ++i) PutLittleEndian(out, i == 1 ? imageBytes : 0, 4);
    const char* data = picture.const_data();
    for (int y = height - 1; y >= 0; --y) {
        const char* row = data + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.bytes_per_row());
        for (int x = 0; x < width; ++x) out.append(row + 4 * x, static_cast<std::size_t>(bytesPerPixel));
        out.append(rowBytes - static_cast<std::uint32_t>(width * bytesPerPixel), '\0');
    }
}

// poppler's page renderer on a document it opened once, as anti-aliased as ours, its picture
// written as a BMP in memory.
class PopplerPage {
public:
    PopplerPage(const std::string& path, int bitsPerPixel)
        : document_(poppler::document::load_from_file(path)),
          page_(document_ ? document_->create_page(0) : nullptr),
          bitsPerPixel_(bitsPerPixel) {
        if (!page_) throw std::runtime_error("poppler cannot open " + path);
        renderer_.set_render_hint(poppler::page_renderer::antialiasing, true);
        renderer_.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    }

    void Render() {
        const poppler::image picture = renderer_.render_page(page_.get(), kResolution, kResolution);
        if (!picture.is_valid() || picture.format() != poppler::image::format_argb32)
            throw std::runtime_error("poppler's render failed");
        EncodeBmp(picture, bitsPerPixel_, bmp_);
        benchmark::DoNotOptimize(bmp_.data());
    }

private:
    std::unique_ptr<poppler::document> document_;
    std::unique_ptr<poppler::page> page_;
    poppler::page_renderer renderer_;
    int bitsPerPixel_;
    std::string bmp_;
};

void InProcess(benchmark::State& state, const CorpusPage& page) {
    parch::TScrivlet0813 api;
    std::unique_ptr<PopplerPage> poppler;
    try {
        const std::string path = (PageFolder() / page.File).string();
        if (api.OpenPdfFile(path, u"") != 1) throw std::runtime_error("ours cannot open " + path);
        parch::TMemoryStream check;
        RenderInto(api, check);
        poppler = std::make_unique<PopplerPage>(path, BmpBitsPerPixel(check.Bytes()));
        poppler->Render();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    CompareAndCount(state,
                    [&] {
                        parch::TMemoryStream stream;
                        RenderInto(api, stream);
                        benchmark::DoNotOptimize(stream.Memory());
                    },
                    {{"poppler_cpp", [&] { poppler->Render(); }}});
}

#ifdef PARCH_RENDER_PAGE
void WholeProcess(benchmark::State& state, const CorpusPage& page) {
    parch::bench::CompareRenderPageProcesses(state, PageFolder(), page.File, PARCH_RENDER_PAGE, kResolution,
                                             CompareAndCount);
}
#endif

void RegisterAll() {
    for (const CorpusPage& page : kPages) {
        benchmark::RegisterBenchmark((std::string("InProcess/") + page.Label).c_str(), InProcess, page)
            ->UseManualTime()
            ->Iterations(30)
            ->Unit(benchmark::kMillisecond);
#ifdef PARCH_RENDER_PAGE
        benchmark::RegisterBenchmark((std::string("WholeProcess/") + page.Label).c_str(), WholeProcess, page)
            ->UseManualTime()
            ->Iterations(30)
            ->Unit(benchmark::kMillisecond);
#endif
    }
}

}  // namespace

int main(int argc, char** argv) {
    return parch::bench::RunRegisteredBenchmarks(argc, argv, RegisterAll);
}
