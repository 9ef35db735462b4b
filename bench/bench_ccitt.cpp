// A real page as Group 4 fax data decoded through our image decoder (the /CCITTFaxDecode image
// of a PDF, loaded into the bitmap the renderer paints) against libtiff reading the same data
// from a TIFF into rows. The page is a 600 dpi rendering of a page of a Debian manual (text and
// dithered table shading), made once into the cache folder by tools/make_ccitt_page_fixtures.py
// as a one-strip Group 4 TIFF and a PDF holding that same strip. Before anything is timed the two
// sides' rows are compared pixel by pixel; a difference skips the benchmark. Our side starts
// from the opened document's image object, libtiff from the TIFF file (mapped into memory, as
// libtiff reads files); "vs_libtiff" is the median of the repetitions' ratios of our time over
// libtiff's.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "PeerComparison.h"

#include "framework/graphics/Bitmap.h"
#include "pdf/core/Scrivlet0813.h"
#include "pdf/core/ScrivletDocument.h"
#include "pdf/core/ScrivletPageTree.h"
#include "pdf/core/ScrivletStructure.h"
#include "pdf/images/ScrivletImageDecoder.h"
#include "platform/os/Process.h"

namespace {

namespace fs = std::filesystem;
using parch::bench::CompareWithPeers;
using parch::bench::Peer;

const fs::path& InputFolder() {
    static const fs::path folder = [] {
        const fs::path path = fs::path(PARCH_BENCH_CACHE_DIR) / "ccitt-page";
        if (!fs::exists(path / "page-g4.pdf") || !fs::exists(path / "page-g4.tif")) {
            const parch::ProcessResult made = parch::RunProcessCaptured(
                {"python3", PARCH_SOURCE_DIR "/tools/make_ccitt_page_fixtures.py", path.string()}, PARCH_SOURCE_DIR);
            if (!made.Started || made.ExitCode != 0)
                throw std::runtime_error("cannot make the fax page: " + made.StartError + made.Output);
        }
        return path;
    }();
    return folder;
}

parch::TPDFObject* Resolved(parch::TPDFObject* object) {
    for (int i = 0; i < 8 && object && object->Kind == parch::kPDFKindIndRef; ++i)
        object = static_cast<parch::TPDFIndRef*>(object)->Resolve();
    return object;
}

// The page's one image, /Im0, of the opened document.
parch::TPDFStream* PageImage(parch::TScrivlet0813& api, const std::string& path) {
    if (api.OpenPdfFile(path, u"") != 1) throw std::runtime_error("ours cannot open " + path);
    parch::TPDFDocument* document = api.SelectedDocument();
    parch::TPDFDictionary* page = document->PageTree()->GetPageDict(1);
    parch::TPDFDictionary* resources = parch::AsDictionary(Resolved(page->GetValue("Resources")));
    parch::TPDFDictionary* xobjects = parch::AsDictionary(Resolved(resources->GetValue("XObject")));
    parch::TPDFStream* image = parch::AsStream(Resolved(xobjects->GetValue("Im0")));
    if (image == nullptr) throw std::runtime_error("no image in " + path);
    return image;
}

// Our decoder's bitmap: one bit per pixel, 1 for black runs.
std::unique_ptr<parch::TPDFImageDecoder> DecodeOurs(parch::TPDFStream* image) {
    auto decoder = std::make_unique<parch::TPDFImageDecoder>();
    decoder->LoadFromObject(image);
    if (!decoder->Bitmap) throw std::runtime_error("our decoder made no bitmap");
    return decoder;
}

// libtiff's rows: min-is-white, so 1 for black runs as well.
std::vector<std::uint8_t> DecodeLibtiff(const std::string& path) {
    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
    if (!tiff) throw std::runtime_error("libtiff cannot open " + path);
    std::uint32_t height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    const auto rowBytes = static_cast<std::size_t>(TIFFScanlineSize64(tiff.get()));
    std::vector<std::uint8_t> rows(rowBytes * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff.get(), rows.data() + y * rowBytes, y, 0) != 1)
            throw std::runtime_error("libtiff failed on row " + std::to_string(y));
    }
    return rows;
}

// Empty when the two sides agree on every pixel, otherwise where they differ first.
std::string PageDifference(parch::TPDFStream* image, const std::string& tiffPath) {
    const std::unique_ptr<parch::TPDFImageDecoder> ours = DecodeOurs(image);
    const std::vector<std::uint8_t> theirs = DecodeLibtiff(tiffPath);
    parch::TBitmap& bitmap = *ours->Bitmap;
    const int width = bitmap.Width(), height = bitmap.Height();
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
    if (theirs.size() != rowBytes * static_cast<std::size_t>(height)) return "the two sides disagree on the size";
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* ourRow = bitmap.ScanLine(y);
        const std::uint8_t* theirRow = theirs.data() + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const int bit = 7 - x % 8;
            if (((ourRow[x / 8] >> bit) & 1) != ((theirRow[x / 8] >> bit) & 1))
                return "the pages differ first at pixel " + std::to_string(x) + ", " + std::to_string(y);
        }
    }
    return {};
}

void BM_CCITTGroup4ManualPage600dpi(benchmark::State& state) {
    try {
        const std::string pdfPath = (InputFolder() / "page-g4.pdf").string();
        const std::string tiffPath = (InputFolder() / "page-g4.tif").string();
        parch::TScrivlet0813 api;
        parch::TPDFStream* image = PageImage(api, pdfPath);
        if (const std::string difference = PageDifference(image, tiffPath); !difference.empty()) {
            state.SkipWithError(difference.c_str());
            return;
        }
        CompareWithPeers(state, [&] { benchmark::DoNotOptimize(DecodeOurs(image)); },
                         {Peer("libtiff", [&] { benchmark::DoNotOptimize(DecodeLibtiff(tiffPath)); })});
        state.counters["input_kB"] = static_cast<double>(fs::file_size(tiffPath)) / 1024.0;
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

}  // namespace

BENCHMARK(BM_CCITTGroup4ManualPage600dpi)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
