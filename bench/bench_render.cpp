// Rendering one page against what a user would pick instead, on the same pages: at 96 dpi a text
// page (the standard fonts, not embedded), a vector page (curves, dashes, caps and joins, an
// even-odd fill) and a page of form XObjects, all from tools/make_render_corpus.py, made once into
// the build's cache folder; at 150 dpi an A4 page that is one JBIG2 image at 300 dpi, a page of a
// Debian manual coded as a scanner's encoder does (symbol dictionary and text region, made once
// into the cache folder by tools/make_jbig2_fixtures.py --manual; Debian 12 packages no JBIG2
// encoder). Measured two ways, each like for like:
//  - InProcess: our render call against poppler's C++ page renderer (the library behind
//    pdftoppm), both on a document opened once, anti-aliased, into a BMP file in memory of the
//    same bits per pixel (poppler's picture is written out by EncodeBmp below): what a program
//    that shows many pages pays per page. Both keep the parsed document between calls and
//    nothing else: every call builds a fresh renderer with its own font collection and glyph
//    pictures on our side, and a fresh output device with its font caches on poppler's;
//  - WholeProcess: parch_render_page (start, open, render, write the BMP) against the whole
//    processes `mutool draw -r N` and `pdftoppm -cropbox -r N`, each writing an uncompressed
//    picture (PPM). For the JBIG2 page the pictures are compared first: ours must be within the
//    render oracle's tolerance of a peer (mean difference at most 2 of 255, at most 1 % of
//    pixels off by more than 64), or the case is skipped. It is within pdftoppm's; mutool
//    averages the page's dithered shading down otherwise and lies outside it.
// Pages of one large image drawn much smaller than its pixels, at 96 dpi, WholeProcess and
// compared first as the JBIG2 page is: two soft-masked images (made here), and a 6000 x 4000
// JPEG, a 10000 x 10000 stencil mask and a 6000 x 4000 image with a colour-key mask (made once
// into the cache folder by tools/make_large_image_pages.py). On each side the whole process
// decodes the image and draws it: ours decodes toward the drawn size (libjpeg's scaled decode,
// rows averaged as they come), mutool likewise subsamples and scales, pdftoppm decodes at full
// size and scales. Each case runs the three processes interleaved, repetition by repetition, and
// reports the median of our time over each peer's with its quartiles. Pages slow to draw, at 96
// dpi, WholeProcess and compared first: 3,550 fills under a clip of 7,100 paths, 2,032 inline
// images, Arabic text (made once into the cache folder by tools/make_render_fault_pages.py).
// Likewise pages of kinds once far behind the peers (made once into the cache folder by
// bench/make_slow_render_pages.py): two knockout groups at alpha 0.5 on a 17 x 22 inch page, 1,327
// Type 3 glyphs that are inline image masks, Chinese text of an unembedded font through a UniGB
// CMap, English text of an unembedded TrueType CID font under Identity-H, scattered small images,
// clipped shadings, a labelled drawing, images in many colour spaces, a Type 3 glyph of 10,000
// points shown 20,000 times, fills in transparency groups under nested clips and a drawing of
// many annotations. Every whole-process case
// also gives each side's peak memory, measured once (counters ours_peak_mb, <peer>_peak_mb and
// peak_vs_<peer>). And a letter page of two
// Indexed images (2552 x 664 and 2644 x 1092) over a DeviceN base whose tint transform is a
// calculator function (made once into the cache folder by
// bench/make_indexed_devicen_page.py), and a letter page of a 2400 x 1600 DeviceN image of two
// components taking most of their 65,536 value pairs (bench/make_devicen_image_page.py).
// Why the work is the same: both in-process sides start from an opened document and end with
// the same BMP bytes' worth of picture in memory (same size, resolution, anti-aliasing and bits
// per pixel), building their renderer afresh per call; the whole-process sides each start,
// open the file, render the page at the same resolution and write an uncompressed picture of
// it (our BMP, their PPM: the same pixels, stored alike but for the header and row order).
// One iteration runs every side once, the order alternating; each vs_ figure is the median of
// the iterations' ratios (below 1 means we are faster), with their first and third quartiles.
#include <benchmark/benchmark.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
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

// The JBIG2 page and its resolution.
const CorpusPage kJBIG2Page = {"jbig2_manual_page", "manual-symbol.pdf"};
constexpr int kJBIG2Resolution = 150;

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

const fs::path& JBIG2Folder() {
    static const fs::path folder = [] {
        const fs::path path = fs::path(PARCH_BENCH_CACHE_DIR) / "jbig2-manual";
        if (!fs::exists(path / kJBIG2Page.File))
            RunProgram(
                {"/usr/bin/python3", PARCH_SOURCE_DIR "/tools/make_jbig2_fixtures.py", "--manual", path.string()},
                PARCH_SOURCE_DIR);
        return path;
    }();
    return folder;
}

// ---- pages of one large JPEG, stencil mask or colour-keyed image, made once into the cache folder

const CorpusPage kLargeImagePages[] = {{"jpeg_6000x4000", "jpeg-6000x4000.pdf"},
                                       {"stencil_10000x10000", "stencil-10000x10000.pdf"},
                                       {"colourkey_6000x4000", "colourkey-6000x4000.pdf"}};

// The cache folder `name` holding `pages`, made by the script `maker` (a tools/ file that takes
// the folder) when one of them is missing.
template <std::size_t N>
fs::path FolderMadeOnce(const char* name, const CorpusPage (&pages)[N], const char* maker) {
    const fs::path path = fs::path(PARCH_BENCH_CACHE_DIR) / name;
    const bool complete = std::all_of(std::begin(pages), std::end(pages),
                                      [&path](const CorpusPage& page) { return fs::exists(path / page.File); });
    if (!complete)
        RunProgram({"/usr/bin/python3", std::string(PARCH_SOURCE_DIR "/tools/") + maker, path.string()},
                   PARCH_SOURCE_DIR);
    return path;
}

const fs::path& LargeImageFolder() {
    static const fs::path folder = FolderMadeOnce("large-image-pages", kLargeImagePages, "make_large_image_pages.py");
    return folder;
}

// ---- pages slow to draw, made once into the cache folder by tools/make_render_fault_pages.py
// (which the fault-page oracle checks against the peers): 3,550 fills under a clip of 7,100
// paths piled up without a restore, 2,032 small inline images and a page of Arabic text in a CID
// TrueType font

const CorpusPage kSlowPages[] = {
    {"clipped_fills", "clipped-fills.pdf"}, {"inline_images", "inline-images.pdf"}, {"arabic_text", "arabic-text.pdf"}};

const fs::path& SlowPageFolder() {
    static const fs::path folder = FolderMadeOnce("slow-pages", kSlowPages, "make_render_fault_pages.py");
    return folder;
}

// ---- pages once far behind the peers, made once into the cache folder by
// bench/make_slow_render_pages.py: two knockout groups at alpha 0.5 on a large page, 1,327 Type 3
// glyphs that are inline image masks, Chinese text of an unembedded font through a UniGB CMap,
// English text of an unembedded CID font under Identity-H, 2,000 small images scattered over a
// page, 3,500 shadings under 7,200 clip paths, a drawing of 16,000 stroked cells and labels
// (15,000 of them clipped), twelve images in Separation, DeviceN, Lab and ICC based spaces
// and Indexed spaces over them, 20,000 distinct images drawn once each, a Type 3 glyph of
// 10,000 points shown 20,000 times, 3,517 curved fills (3,025 in transparency groups under 7
// nested clips) among 3,533 shadings, and a drawing of 16,384 cells carrying 32,768 annotations
// packed in object streams

// A page and whether its pictures are compared before it is timed. The text pages are not: the
// peers differ from each other beyond the tolerance there (glyph images reduced sixfold, each
// side averaging its own way; mutool draws the Chinese text with a face of its own), and ours
// lies as far from them as they from each other. Nor are the scattered or the distinct images:
// their samples, enlarged and reduced, are picked by each side its own way (at 96 dpi 7 % of the
// scattered ones' pixels lie more than 64 from mutool's, 36 % from pdftoppm's; of the distinct
// ones', 4 % and 10 %). Nor the clipped shadings, which
// the peers paint and ours leaves unpainted by design, nor the labelled drawing and the images in
// many colour spaces, where the peers lie far apart (at 96 dpi a mean difference of 21 and 27
// between them: 4-point labels, and this mutool converts no ICC colours). Nor the last three:
// the Type 3 glyphs overlap line by line, where each side's placement of a glyph within its
// pixel shows; the groups hold shadings, and the drawing 3-point labels.
struct OnceSlowPage {
    CorpusPage Page;
    bool Compared;
};

const OnceSlowPage kOnceSlowPages[] = {{{"knockout_groups", "knockout-groups.pdf"}, true},
                                       {{"type3_image_glyphs", "type3-image-glyphs.pdf"}, false},
                                       {{"cjk_unigb_text", "cjk-unigb.pdf"}, false},
                                       {{"identity_text", "identity-text.pdf"}, false},
                                       {{"scattered_images", "scattered-images.pdf"}, false},
                                       {{"clipped_shadings", "clipped-shadings.pdf"}, false},
                                       {{"labelled_drawing", "labelled-drawing.pdf"}, false},
                                       {{"colour_space_images", "colour-space-images.pdf"}, false},
                                       {{"distinct_images", "distinct-images.pdf"}, false},
                                       {{"type3_heavy_glyph", "type3-heavy-glyph.pdf"}, false},
                                       {{"clipped_groups", "clipped-groups.pdf"}, false},
                                       {{"annotated_drawing", "annotated-drawing.pdf"}, false}};

const fs::path& OnceSlowPageFolder() {
    static const fs::path folder = [] {
        const fs::path path = fs::path(PARCH_BENCH_CACHE_DIR) / "once-slow-pages";
        const bool complete =
            std::all_of(std::begin(kOnceSlowPages), std::end(kOnceSlowPages),
                        [&path](const OnceSlowPage& page) { return fs::exists(path / page.Page.File); });
        if (!complete)
            RunProgram({"/usr/bin/python3", PARCH_SOURCE_DIR "/bench/make_slow_render_pages.py", path.string()},
                       PARCH_SOURCE_DIR);
        return path;
    }();
    return folder;
}

// ---- a page of two Indexed images over a DeviceN base, made once into the cache folder

// Their palettes go through a calculator tint transform: once per entry, never per pixel.
const CorpusPage kIndexedDeviceNPage = {"indexed_devicen", "indexed-devicen.pdf"};

const fs::path& IndexedDeviceNFolder() {
    static const fs::path folder = [] {
        const fs::path path = fs::path(PARCH_BENCH_CACHE_DIR) / "indexed-devicen";
        if (!fs::exists(path / kIndexedDeviceNPage.File))
            RunProgram({"/usr/bin/python3", PARCH_SOURCE_DIR "/bench/make_indexed_devicen_page.py", path.string()},
                       PARCH_SOURCE_DIR);
        return path;
    }();
    return folder;
}

// ---- a page of a DeviceN image of many colours, made once into the cache folder

// Its 3.8 million pixels take most of the 65,536 pairs of component values: each pair goes
// through the calculator tint transform once, each pixel only to the colour its pair has.
const CorpusPage kDeviceNImagePage = {"devicen_image", "devicen-image.pdf"};

const fs::path& DeviceNImageFolder() {
    static const fs::path folder = [] {
        const fs::path path = fs::path(PARCH_BENCH_CACHE_DIR) / "devicen-image";
        if (!fs::exists(path / kDeviceNImagePage.File))
            RunProgram({"/usr/bin/python3", PARCH_SOURCE_DIR "/bench/make_devicen_image_page.py", path.string()},
                       PARCH_SOURCE_DIR);
        return path;
    }();
    return folder;
}

// ---- pages of large images with soft masks, generated once into the cache folder

// An RGB image of ImageWidth x ImageHeight under a grey soft mask of MaskWidth x MaskHeight, drawn
// by `Placement` (a cm operator's six numbers) on a letter page.
struct SoftMaskPage {
    CorpusPage Page;
    int ImageWidth, ImageHeight, MaskWidth, MaskHeight;
    const char* Placement;
};

const SoftMaskPage kSoftMaskPages[] = {
    {{"smask_rgb_1600x1608", "smask-rgb-1600x1608.pdf"}, 1600, 1608, 1600, 1608, "400 0 0 402 100 200"},
    {{"smask_large_34862x4332", "smask-large-34862x4332.pdf"}, 1743, 217, 34862, 4332, "612 0 0 76 0 400"},
};

// Rows made by `row` deflated into one zlib stream, a row at a time.
std::string DeflatedRows(int height, std::size_t rowBytes, const std::function<void(int, std::uint8_t*)>& row) {
    z_stream stream{};
    if (deflateInit(&stream, 6) != Z_OK) throw std::runtime_error("deflateInit failed");
    std::vector<std::uint8_t> input(rowBytes);
    std::string output;
    std::vector<std::uint8_t> chunk(1 << 16);
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        if (!last) row(y, input.data());
        stream.next_in = input.data();
        stream.avail_in = last ? 0 : static_cast<uInt>(rowBytes);
        do {
            stream.next_out = chunk.data();
            stream.avail_out = static_cast<uInt>(chunk.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            output.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return output;
}

// A page of one image: colour bands with a fine check, under a soft mask that fades out from an
// ellipse's centre.
std::string SoftMaskPdf(const SoftMaskPage& page) {
    const int iw = page.ImageWidth, ih = page.ImageHeight, mw = page.MaskWidth, mh = page.MaskHeight;
    const std::string image = DeflatedRows(ih, static_cast<std::size_t>(iw) * 3, [&](int y, std::uint8_t* row) {
        for (int x = 0; x < iw; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(x * 255 / iw);
            row[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / ih);
            row[3 * x + 2] = static_cast<std::uint8_t>((x / 4 + y / 4) % 2 ? 220 : 40);
        }
    });
    const std::string mask = DeflatedRows(mh, static_cast<std::size_t>(mw), [&](int y, std::uint8_t* row) {
        const double dy = (y - mh / 2.0) / (mh / 2.0);
        for (int x = 0; x < mw; ++x) {
            const double dx = (x - mw / 2.0) / (mw / 2.0);
            row[x] = static_cast<std::uint8_t>(255 * std::clamp(1.2 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0));
        }
    });
    const std::string content = std::string("q ") + page.Placement + " cm /Im0 Do Q\n";
    const auto streamObject = [](const std::string& entries, const std::string& data) {
        return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 4 0 R >> >> "
        "/Contents 6 0 R >>",
        streamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(iw) + " /Height " + std::to_string(ih) +
                         " /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 5 0 R /Filter /FlateDecode",
                     image),
        streamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(mw) + " /Height " + std::to_string(mh) +
                         " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                     mask),
        streamObject("", content),
    };
    std::string pdf = "%PDF-1.5\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

const fs::path& SoftMaskFolder() {
    static const fs::path folder = [] {
        const fs::path path = fs::path(PARCH_BENCH_CACHE_DIR) / "smask-pages";
        fs::create_directories(path);
        for (const SoftMaskPage& page : kSoftMaskPages) {
            if (fs::exists(path / page.Page.File)) continue;
            const fs::path scratch = path / (std::string(page.Page.File) + ".partial");
            std::ofstream(scratch, std::ios::binary) << SoftMaskPdf(page);
            fs::rename(scratch, path / page.Page.File);
        }
        return path;
    }();
    return folder;
}

void RenderInto(parch::TScrivlet& api, parch::TMemoryStream& stream, int dpi) {
    if (parch::RenderPageImage(api, dpi, 1, 0, stream) != 1 || stream.GetSize() == 0)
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
    PopplerPage(const std::string& path, int bitsPerPixel, int dpi)
        : document_(poppler::document::load_from_file(path)),
          page_(document_ ? document_->create_page(0) : nullptr),
          bitsPerPixel_(bitsPerPixel),
          dpi_(dpi) {
        if (!page_) throw std::runtime_error("poppler cannot open " + path);
        renderer_.set_render_hint(poppler::page_renderer::antialiasing, true);
        renderer_.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    }

    void Render() {
        const poppler::image picture = renderer_.render_page(page_.get(), dpi_, dpi_);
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
    int dpi_;
    std::string bmp_;
};

void InProcess(benchmark::State& state, const fs::path& folder, const CorpusPage& page, int dpi) {
    parch::TScrivlet0813 api;
    std::unique_ptr<PopplerPage> poppler;
    try {
        const std::string path = (folder / page.File).string();
        if (api.OpenPdfFile(path, u"") != 1) throw std::runtime_error("ours cannot open " + path);
        parch::TMemoryStream check;
        RenderInto(api, check, dpi);
        poppler = std::make_unique<PopplerPage>(path, BmpBitsPerPixel(check.Bytes()), dpi);
        poppler->Render();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    CompareAndCount(state,
                    [&] {
                        parch::TMemoryStream stream;
                        RenderInto(api, stream, dpi);
                        benchmark::DoNotOptimize(stream.Memory());
                    },
                    {{"poppler_cpp", [&] { poppler->Render(); }}});
}

// ---- pictures compared before the JBIG2 page is timed

// A picture as 8-bit red, green, blue per pixel, rows from the top.
struct Picture {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgb;
};

std::string ReadWhole(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes.at(at + static_cast<std::size_t>(i)));
    return value;
}

// An uncompressed BMP of 24 or 32 bits per pixel, as our render writes it.
Picture ReadBmp(const fs::path& path) {
    const std::string bytes = ReadWhole(path);
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') throw std::runtime_error("no BMP: " + path.string());
    const std::uint32_t offset = LittleEndian(bytes, 10, 4);
    const auto width = static_cast<std::int32_t>(LittleEndian(bytes, 18, 4));
    const auto height = static_cast<std::int32_t>(LittleEndian(bytes, 22, 4));
    const std::uint32_t bytesPerPixel = LittleEndian(bytes, 28, 2) / 8;
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) || LittleEndian(bytes, 30, 4) != 0 || width <= 0 || height == 0)
        throw std::runtime_error("a BMP this comparison does not read: " + path.string());
    Picture picture{width, std::abs(height), {}};
    const std::size_t stride = (static_cast<std::size_t>(width) * bytesPerPixel + 3) & ~std::size_t{3};
    if (bytes.size() < offset + stride * static_cast<std::size_t>(picture.Height))
        throw std::runtime_error("a short BMP: " + path.string());
    picture.Rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(picture.Height) * 3);
    for (int y = 0; y < picture.Height; ++y) {
        // Rows run upwards unless the height is negative.
        const auto row = static_cast<std::size_t>(height > 0 ? picture.Height - 1 - y : y);
        const char* pixel = bytes.data() + offset + row * stride;
        for (int x = 0; x < width; ++x, pixel += bytesPerPixel)
            for (int k = 2; k >= 0; --k) picture.Rgb.push_back(static_cast<std::uint8_t>(pixel[k]));
    }
    return picture;
}

// A binary PPM (P6) of 8-bit samples, as the peers write them.
Picture ReadPpm(const fs::path& path) {
    const std::string bytes = ReadWhole(path);
    std::size_t at = 0;
    const auto field = [&] {
        while (at < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
            if (bytes[at] == '#')
                while (at < bytes.size() && bytes[at] != '\n') ++at;
            else
                ++at;
        }
        const std::size_t start = at;
        while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
        return bytes.substr(start, at - start);
    };
    if (field() != "P6") throw std::runtime_error("no binary PPM: " + path.string());
    Picture picture;
    picture.Width = std::stoi(field());
    picture.Height = std::stoi(field());
    if (field() != "255") throw std::runtime_error("a PPM this comparison does not read: " + path.string());
    ++at;  // the one blank after the maximum
    const std::size_t size = static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height) * 3;
    if (bytes.size() < at + size) throw std::runtime_error("a short PPM: " + path.string());
    picture.Rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    return picture;
}

// Empty when the two pictures are within the render oracle's tolerance, else how they differ.
std::string PictureDifference(const Picture& ours, const Picture& theirs, const std::string& peer) {
    if (ours.Width != theirs.Width || ours.Height != theirs.Height) return "ours and " + peer + " differ in size";
    double total = 0;
    std::size_t far = 0;
    for (std::size_t i = 0; i < ours.Rgb.size(); i += 3) {
        int largest = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const int delta = std::abs(ours.Rgb[i + k] - theirs.Rgb[i + k]);
            total += delta;
            largest = std::max(largest, delta);
        }
        if (largest > 64) ++far;
    }
    const double mean = total / static_cast<double>(ours.Rgb.size());
    const double farShare = static_cast<double>(far) / static_cast<double>(ours.Rgb.size() / 3);
    if (mean <= 2.0 && farShare <= 0.01) return {};
    return "ours is out of tolerance of " + peer + ": mean difference " + std::to_string(mean) + ", " +
           std::to_string(100 * farShare) + " % of pixels far off";
}

#ifdef PARCH_RENDER_PAGE
void WholeProcess(benchmark::State& state, const fs::path& folder, const CorpusPage& page, int dpi) {
    parch::bench::CompareRenderPageProcesses(state, folder, page.File, PARCH_RENDER_PAGE, dpi, CompareAndCount);
}

// A page whose pictures are compared before the timing (each side ran once already).
void WholeProcessCompared(benchmark::State& state, const fs::path& folder, const CorpusPage& page, int dpi) {
    parch::bench::CompareRenderPageProcesses(
        state, folder, page.File, PARCH_RENDER_PAGE, dpi,
        [&folder](benchmark::State& s, const std::function<void()>& ours, const std::vector<Peer>& peers) {
            try {
                // As the render oracle judges: within tolerance of a peer.
                const Picture ourPicture = ReadBmp(folder / "ours.bmp");
                std::string differences;
                for (const char* peer : {"pdftoppm", "mutool"}) {
                    const std::string difference =
                        PictureDifference(ourPicture, ReadPpm(folder / (std::string(peer) + ".ppm")), peer);
                    if (difference.empty()) {
                        differences.clear();
                        break;
                    }
                    differences += (differences.empty() ? "" : "; ") + difference;
                }
                if (!differences.empty()) {
                    s.SkipWithError(differences.c_str());
                    return;
                }
            } catch (const std::exception& error) {
                s.SkipWithError(error.what());
                return;
            }
            CompareAndCount(s, ours, peers);
        });
}
#endif

// One case: its name, what it runs, and how many repetitions.
void RegisterCase(const std::string& name, std::function<void(benchmark::State&)> run, int iterations) {
    benchmark::RegisterBenchmark(name.c_str(), std::move(run))
        ->UseManualTime()
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond);
}

void RegisterAll() {
    for (const CorpusPage& page : kPages) {
        RegisterCase(
            std::string("InProcess/") + page.Label,
            [&page](benchmark::State& state) { InProcess(state, PageFolder(), page, kResolution); }, 30);
#ifdef PARCH_RENDER_PAGE
        RegisterCase(
            std::string("WholeProcess/") + page.Label,
            [&page](benchmark::State& state) { WholeProcess(state, PageFolder(), page, kResolution); }, 30);
#endif
    }
    RegisterCase(
        std::string("InProcess/") + kJBIG2Page.Label,
        [](benchmark::State& state) { InProcess(state, JBIG2Folder(), kJBIG2Page, kJBIG2Resolution); }, 30);
#ifdef PARCH_RENDER_PAGE
    RegisterCase(
        std::string("WholeProcess/") + kJBIG2Page.Label,
        [](benchmark::State& state) { WholeProcessCompared(state, JBIG2Folder(), kJBIG2Page, kJBIG2Resolution); }, 30);
    for (const SoftMaskPage& page : kSoftMaskPages) {
        RegisterCase(
            std::string("WholeProcess/") + page.Page.Label,
            [&page](benchmark::State& state) { WholeProcessCompared(state, SoftMaskFolder(), page.Page, kResolution); },
            10);
    }
    for (const CorpusPage& page : kSlowPages) {
        RegisterCase(
            std::string("WholeProcess/") + page.Label,
            [&page](benchmark::State& state) { WholeProcessCompared(state, SlowPageFolder(), page, kResolution); },
            10);
    }
    for (const OnceSlowPage& page : kOnceSlowPages) {
        RegisterCase(
            std::string("WholeProcess/") + page.Page.Label,
            [&page](benchmark::State& state) {
                if (page.Compared)
                    WholeProcessCompared(state, OnceSlowPageFolder(), page.Page, kResolution);
                else
                    WholeProcess(state, OnceSlowPageFolder(), page.Page, kResolution);
            },
            10);
    }
    for (const CorpusPage& page : kLargeImagePages) {
        RegisterCase(
            std::string("WholeProcess/") + page.Label,
            [&page](benchmark::State& state) { WholeProcessCompared(state, LargeImageFolder(), page, kResolution); },
            10);
    }
    RegisterCase(
        std::string("WholeProcess/") + kIndexedDeviceNPage.Label,
        [](benchmark::State& state) {
            WholeProcessCompared(state, IndexedDeviceNFolder(), kIndexedDeviceNPage, kResolution);
        },
        10);
    RegisterCase(
        std::string("WholeProcess/") + kDeviceNImagePage.Label,
        [](benchmark::State& state) { WholeProcessCompared(state, DeviceNImageFolder(), kDeviceNImagePage, kResolution); },
        10);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    return parch::bench::RunRegisteredBenchmarks(argc, argv, RegisterAll);
}
