#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Rects.h"
#include "skin/engine/acPNG.h"
#include "tests/skin/engine/PngFixtures.h"

namespace parch {
namespace {

const std::string kSuite = PARCH_SOURCE_DIR "/tests/skin/engine/png/";

std::string ReadSuiteFile(const std::string& name) {
    std::ifstream file(kSuite + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> Expectations() {
    std::map<std::string, std::string> outcomes;
    std::ifstream file(kSuite + "expected.txt");
    std::string line;
    while (std::getline(file, line)) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos) outcomes[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return outcomes;
}

std::unique_ptr<TPNGGraphic> Decode(const std::string& name) {
    TStringStream stream(ReadSuiteFile(name));
    auto png = std::make_unique<TPNGGraphic>();
    png->LoadFromStream(stream);
    return png;
}

// What libpng reads: samples as stored (one per byte below 8 bits, 16-bit big-endian).
struct LibpngImage {
    int width = 0, height = 0, depth = 0, colorType = 0;
    double gamma = 0;
    std::vector<std::vector<std::uint8_t>> rows;
    std::vector<png_color> palette;

    unsigned Sample(int x, int y, int channel, int channels) const {
        const std::uint8_t* row = rows[static_cast<size_t>(y)].data();
        size_t i = static_cast<size_t>(x * channels + channel);
        return depth == 16 ? (unsigned(row[i * 2]) << 8 | row[i * 2 + 1]) : row[i];
    }
};

LibpngImage ReadWithLibpng(const std::string& bytes) {
    LibpngImage image;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    struct Source {
        const std::string* bytes;
        size_t at;
    } source{&bytes, 0};
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t n) {
        auto* s = static_cast<Source*>(png_get_io_ptr(p));
        std::memcpy(out, s->bytes->data() + s->at, n);
        s->at += n;
    });
    png_read_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.depth = png_get_bit_depth(png, info);
    image.colorType = png_get_color_type(png, info);
    png_get_gAMA(png, info, &image.gamma);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries)) image.palette.assign(palette, palette + entries);
    if (image.depth < 8) png_set_packing(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.rows.assign(static_cast<size_t>(image.height), std::vector<std::uint8_t>(png_get_rowbytes(png, info)));
    std::vector<png_bytep> pointers;
    for (auto& row : image.rows) pointers.push_back(row.data());
    png_read_image(png, pointers.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

unsigned PixelIndex(TBitmap& bitmap, int x, int y) {
    const BYTE* line = bitmap.ScanLine(y);
    switch (bitmap.PixelFormat()) {
        case pf1bit: return (line[x >> 3] >> (7 - (x & 7))) & 1;
        case pf4bit: return (x & 1) ? line[x >> 1] & 0x0F : line[x >> 1] >> 4;
        default: return line[x];
    }
}

unsigned Gamma(unsigned v, double fileGamma) {
    if (fileGamma <= 0) return v;
    return static_cast<unsigned>(std::nearbyint(std::pow(v / 255.0, 1.0 / (fileGamma * 2.2)) * 255.0));
}

// Every standard file decodes to libpng's samples, mapped to the bitmap's layout: 16-bit
// samples div 257, grey depth 2 times 5 as index, grey alpha dropped, gamma on colours only.
TEST(PngReader, StandardFilesMatchLibpng) {
    int checked = 0;
    for (const auto& [name, outcome] : Expectations()) {
        if (outcome != "ok") continue;
        SCOPED_TRACE(name);
        std::string bytes = ReadSuiteFile(name);
        LibpngImage want = ReadWithLibpng(bytes);
        std::unique_ptr<TPNGGraphic> got = Decode(name);
        ASSERT_EQ(got->Width(), want.width);
        ASSERT_EQ(got->Height(), want.height);
        const std::vector<RGBQUAD>& table = got->Handle()->ColorTable();
        auto eight = [&](unsigned v) { return want.depth == 16 ? v / 257 : v; };
        for (int y = 0; y < want.height; ++y) {
            const BYTE* line = got->ScanLine(y);
            for (int x = 0; x < want.width; ++x) {
                switch (want.colorType) {
                    case PNG_COLOR_TYPE_GRAY: {
                        unsigned v = want.Sample(x, y, 0, 1);
                        unsigned index = want.depth == 16 ? v / 257 : want.depth == 2 ? v * 5 : v;
                        ASSERT_EQ(PixelIndex(*got, x, y), index) << x << "," << y;
                        unsigned step = 255 / static_cast<unsigned>(table.size() - 1);
                        ASSERT_EQ(table[index].rgbRed, Gamma(index * step, want.gamma));
                        break;
                    }
                    case PNG_COLOR_TYPE_PALETTE: {
                        unsigned v = want.Sample(x, y, 0, 1);
                        unsigned index = want.depth == 2 ? v * 5 : v;
                        ASSERT_EQ(PixelIndex(*got, x, y), index);
                        ASSERT_EQ(table[index].rgbRed, Gamma(want.palette[v].red, want.gamma));
                        ASSERT_EQ(table[index].rgbBlue, Gamma(want.palette[v].blue, want.gamma));
                        break;
                    }
                    case PNG_COLOR_TYPE_GRAY_ALPHA:
                        ASSERT_EQ(PixelIndex(*got, x, y), eight(want.Sample(x, y, 0, 2)));
                        break;
                    case PNG_COLOR_TYPE_RGB:
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(line[x * 3 + 2 - c], Gamma(eight(want.Sample(x, y, c, 3)), want.gamma));
                        break;
                    case PNG_COLOR_TYPE_RGBA:
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(line[x * 4 + 2 - c], Gamma(eight(want.Sample(x, y, c, 4)), want.gamma));
                        ASSERT_EQ(line[x * 4 + 3], eight(want.Sample(x, y, 3, 4)));
                        break;
                }
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 0) << "the suite was not found";
}

TEST(PngReader, DamagedFilesGiveTheirErrors) {
    for (const auto& [name, outcome] : Expectations()) {
        if (outcome == "ok" || outcome == "tolerated") continue;
        SCOPED_TRACE(name);
        try {
            Decode(name);
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), outcome);
        }
    }
}

// The message a load of the bytes fails with; "no error" when it loads.
std::string LoadErrorOf(const std::string& bytes) {
    TStringStream stream(bytes);
    TPNGGraphic picture;
    try {
        picture.LoadFromStream(stream);
    } catch (const Exception& error) {
        return error.Message();
    }
    return "no error";
}

// A palette whose length is no whole number of entries is refused for its length, before its
// bytes are read: its CRC, wrong as well here, is never reached.
TEST(PngReader, APaletteOfAWrongLengthIsRefusedBeforeItsCrc) {
    std::string png = test::SolidPng(2, 2, 1, 2, 3, 255);
    const std::size_t afterHeader = 8 + 4 + 4 + 13 + 4;
    const std::string palette("\x00\x00\x00\x04PLTE\x01\x02\x03\x04\xDE\xAD\xBE\xEF", 16);
    png.insert(afterHeader, palette);
    EXPECT_EQ(LoadErrorOf(png), "Cannot load image. Palette in PNG file is invalid.");
}

void ExpectSamePixels(TBitmap& a, TBitmap& b) {
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    ASSERT_EQ(a.PixelFormat(), b.PixelFormat());
    int bytes = a.PixelFormat() == pf32bit ? 4 : 3;
    for (int y = 0; y < a.Height(); ++y)
        EXPECT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<size_t>(a.Width() * bytes)), 0) << y;
}

TEST(PngReader, ToleratedDamage) {
    // Chunk names compare without letter case; a damaged ancillary chunk is skipped unread.
    ExpectSamePixels(*Decode("lower_idat.png"), *Decode("c6_d08_5x5.png"));
    ExpectSamePixels(*Decode("mixed_idat.png"), *Decode("c6_d08_5x5.png"));
    ExpectSamePixels(*Decode("text_bad_crc.png"), *Decode("c2_d08_text.png"));

    // Indexes past a short palette are black.
    auto shortPalette = Decode("short_plte.png");
    const std::vector<RGBQUAD>& table = shortPalette->Handle()->ColorTable();
    ASSERT_EQ(table.size(), 16u);
    EXPECT_EQ(table[1].rgbRed, 255);
    EXPECT_EQ(table[2].rgbRed, 0);
    EXPECT_EQ(table[15].rgbGreen, 0);

    // Data that ends early leaves the background in the rows it never reached.
    auto missing = Decode("missing_rows.png");
    EXPECT_EQ(missing->ScanLine(7)[0], 255);
    EXPECT_EQ(missing->ScanLine(0)[2], 0);  // the first sample of the grid is 0

    for (const char* name : {"no_plte.png", "short_trns.png", "short_bkgd.png", "filter_type_9.png"}) {
        SCOPED_TRACE(name);
        auto png = Decode(name);
        EXPECT_EQ(png->Width(), 4);
        EXPECT_FALSE(png->Transparent());
    }
}

struct GreyTransparencyCase {
    const char* name;
    TColor colour;
};

// The grey tRNS sample (1 in every file) is scaled to 8 bits at every depth.
TEST(PngReader, GreyTransparencyIsScaledToEightBits) {
    const GreyTransparencyCase cases[] = {{"c0_d01_trns.png", 0xFFFFFF},
                                          {"c0_d02_trns.png", 0x555555},
                                          {"c0_d04_trns.png", 0x111111},
                                          {"c0_d08_trns.png", 0x010101},
                                          {"c0_d16_trns.png", 0}};
    for (const GreyTransparencyCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto png = Decode(c.name);
        EXPECT_TRUE(png->Transparent());
        EXPECT_EQ(png->TransparentColor(), c.colour);
    }
    EXPECT_EQ(Decode("c2_d08_trns.png")->TransparentColor(), 10 | (20 << 8) | (30 << 16));
    EXPECT_FALSE(Decode("c3_d08_trns.png")->Transparent());
}

TEST(PngReader, StraightAlphaAndItsFinishingSteps) {
    TBitmap bitmap(2, 1, pf32bit);
    BYTE* p = bitmap.ScanLine(0);
    const BYTE pixels[8] = {50, 100, 200, 128, 255, 255, 255, 0};
    std::memcpy(p, pixels, 8);
    PremultiplyAlpha32(bitmap);
    EXPECT_EQ(p[0], 50 * 128 / 255);
    EXPECT_EQ(p[2], 200 * 128 / 255);
    EXPECT_EQ(p[3], 128);
    std::memcpy(p, pixels, 8);
    BlackenTransparentWhite(bitmap);
    EXPECT_EQ(p[0], 50);
    EXPECT_EQ(p[4], 0);
    EXPECT_EQ(p[6], 0);
}

// A header asking for more than its data can inflate to is refused before the bitmap is
// allocated (8192 x 8192 pixels, 256 MB, from a file of a few hundred bytes); a header its data
// can fill still loads, even when the data ends early.
TEST(PngReader, MemoryFollowsTheDataNotTheHeader) {
    const std::string small = test::SolidPng(16, 16, 10, 20, 30, 255);
    for (auto [width, height] : {std::pair{8192u, 8192u}, std::pair{1u, 1u << 24}, std::pair{1u << 20, 64u}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        TStringStream stream(test::WithPngSize(small, width, height));
        TPNGGraphic png;
        try {
            png.LoadFromStream(stream);
            ADD_FAILURE() << "loaded";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), "Cannot load image. The PNG image is too large.");
        }
        EXPECT_LE(static_cast<std::int64_t>(png.Width()) * png.Height(), 16 * 16);
    }
    TStringStream taller(test::WithPngSize(small, 16, 64));
    TPNGGraphic png;
    png.LoadFromStream(taller);
    EXPECT_EQ(png.Height(), 64);
}

// The header's fields are its first 13 bytes: a longer header chunk (its checksum right) reads
// as the standard one; a shorter one is refused (see short_ihdr.png).
TEST(PngReader, ALongerHeaderChunkReadsItsFirstThirteenBytes) {
    std::string png = test::SolidPng(3, 2, 10, 20, 30, 255);
    png.insert(8 + 8 + 13, 1, '\x7F');  // after the signature, the length and type, the 13 bytes
    png[8 + 3] = 14;
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 18));
    for (int k = 0; k < 4; ++k) png[8 + 8 + 14 + k] = static_cast<char>(crc >> (24 - 8 * k));
    TStringStream stream(png);
    TPNGGraphic picture;
    picture.LoadFromStream(stream);
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(picture.Height(), 2);
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(picture.ScanLine(1))[2] & 0xFFFFFFu, 0x0A141Eu);
}

// A gAMA chunk after the image data still names the file's gamma, and is read with its checksum
// checked; it comes too late to change the pixels.
TEST(PngReader, AGammaChunkAfterTheImageDataIsReadAndChecked) {
    const std::string solid = test::SolidPng(3, 2, 200, 100, 50, 255);
    const std::size_t end = solid.size() - 12;  // the IEND chunk
    ASSERT_EQ(solid.compare(end + 4, 4, "IEND"), 0);
    auto withLateGamma = [&](bool damaged) {
        std::string chunk("\x00\x00\x00\x04gAMA\x00\x00\xB1\x8F", 12);  // 45455
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), 8)) ^
                                  (damaged ? 1u : 0u);
        for (int k = 0; k < 4; ++k) chunk.push_back(static_cast<char>(crc >> (24 - 8 * k)));
        std::string png = solid;
        png.insert(end, chunk);
        return png;
    };
    TStringStream late(withLateGamma(false));
    TPNGGraphic picture;
    picture.LoadFromStream(late);
    EXPECT_NEAR(picture.ImageInfo().FileGamma, 0.45455f, 1e-6f);
    EXPECT_FALSE(picture.ImageInfo().GammaApplied);
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(picture.ScanLine(1))[2] & 0xFFFFFFu, 0xC86432u);

    EXPECT_EQ(LoadErrorOf(withLateGamma(true)), "Cannot load image. CRC error found in PNG file.");
}

// A reader object used twice starts each load afresh (no gamma of the first image).
TEST(PngReader, EachLoadStartsAfresh) {
    TPNGGraphic png;
    TStringStream gamma(ReadSuiteFile("c2_d08_gamma.png"));
    png.LoadFromStream(gamma);
    EXPECT_TRUE(png.ImageInfo().GammaApplied);
    TStringStream plain(ReadSuiteFile("c2_d08_text.png"));
    png.LoadFromStream(plain);
    EXPECT_FALSE(png.ImageInfo().GammaApplied);
    ExpectSamePixels(png, *Decode("c2_d08_text.png"));
}

// The file's chunks after the signature, each whole (length, type, data, CRC).
std::vector<std::string> SplitChunks(const std::string& bytes) {
    std::vector<std::string> chunks;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        size_t length = (size_t(p[0]) << 24) | (size_t(p[1]) << 16) | (size_t(p[2]) << 8) | p[3];
        chunks.push_back(bytes.substr(at, length + 12));
        at += length + 12;
    }
    return chunks;
}

// A file without image data leaves no picture, also where another was loaded before.
TEST(PngReader, AFileWithoutImageDataReplacesThePictureByNone) {
    const std::string whole = ReadSuiteFile("c2_d08_text.png");
    std::string bare = whole.substr(0, 8);
    for (const std::string& chunk : SplitChunks(whole))
        if (chunk.compare(4, 4, "IDAT") != 0) bare += chunk;
    TPNGGraphic png;
    TStringStream first(whole);
    png.LoadFromStream(first);
    ASSERT_FALSE(png.Empty());
    TStringStream second(bare);
    png.LoadFromStream(second);
    EXPECT_TRUE(png.Empty());
}

// A colour type and depth the reader cannot convert are refused when the image data is to be
// converted: a file of no image data loads (no picture), and a checksum error before the image
// data is the error it gives.
TEST(PngReader, AnUnknownColourFormatIsRefusedAtTheImageData) {
    auto withColourType = [](std::string png, char colourType) {
        png[8 + 8 + 9] = colourType;
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));
        for (int k = 0; k < 4; ++k) png[8 + 8 + 13 + k] = static_cast<char>(crc >> (24 - 8 * k));
        return png;
    };
    const std::string unknown = withColourType(test::SolidPng(3, 2, 10, 20, 30, 255), 5);
    EXPECT_EQ(LoadErrorOf(unknown), "Invalid color format in PNG file.");
    std::string bare = unknown.substr(0, 8);
    for (const std::string& chunk : SplitChunks(unknown))
        if (chunk.compare(4, 4, "IDAT") != 0) bare += chunk;
    EXPECT_EQ(LoadErrorOf(bare), "no error");
    std::string damaged = unknown;
    damaged.insert(8 + 25, std::string("\x00\x00\x00\x00" "bKGD" "\xDE\xAD\xBE\xEF", 12));
    EXPECT_EQ(LoadErrorOf(damaged), "Cannot load image. CRC error found in PNG file.");
}

// The palette is gamma-corrected only by a gAMA chunk that comes before it.
TEST(PngReader, PaletteGammaFollowsTheChunkOrder) {
    const std::string bytes = ReadSuiteFile("c3_d04_gamma.png");
    std::vector<std::string> chunks = SplitChunks(bytes);
    auto find = [&](const char* type) {
        for (size_t i = 0; i < chunks.size(); ++i)
            if (chunks[i].compare(4, 4, type) == 0) return i;
        return chunks.size();
    };
    const size_t gamma = find("gAMA"), palette = find("PLTE");
    ASSERT_LT(gamma, palette) << "the suite file should have gAMA first";
    std::string late = bytes.substr(0, 8);
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (i == gamma) continue;
        late += chunks[i];
        if (i == palette) late += chunks[gamma];
    }
    const LibpngImage want = ReadWithLibpng(bytes);
    ASSERT_GT(want.gamma, 0);
    TStringStream early(bytes), afterPalette(late);
    TPNGGraphic corrected, plain;
    corrected.LoadFromStream(early);
    plain.LoadFromStream(afterPalette);
    EXPECT_TRUE(plain.ImageInfo().GammaApplied);
    const std::vector<RGBQUAD>& correctedTable = corrected.Handle()->ColorTable();
    const std::vector<RGBQUAD>& plainTable = plain.Handle()->ColorTable();
    ASSERT_EQ(plainTable.size(), 16u);
    int differing = 0;
    for (size_t i = 0; i < want.palette.size(); ++i) {
        EXPECT_EQ(plainTable[i].rgbRed, want.palette[i].red) << i;
        EXPECT_EQ(plainTable[i].rgbGreen, want.palette[i].green) << i;
        EXPECT_EQ(correctedTable[i].rgbRed, Gamma(want.palette[i].red, want.gamma)) << i;
        differing += correctedTable[i].rgbRed != plainTable[i].rgbRed;
    }
    EXPECT_GT(differing, 0) << "the gamma of the suite file changes no entry";
}

TEST(PngReader, ReportsItsStagesThroughTheProgressEvent) {
    struct Report {
        TProgressStage stage;
        int percent;
        std::string message;
        RECT rect;
        bool operator==(const Report& other) const {
            return stage == other.stage && percent == other.percent && message == other.message &&
                   EqualRect(&rect, &other.rect);
        }
    };
    const RECT firstRow{0, 0, 13, 1};
    struct Case {
        const char* file;
        std::vector<Report> expected;
    };
    const Case cases[] = {
        // 13 x 11: the rectangle ends below the last row.
        {"c2_d08_plain.png",
         {{psStarting, 0, "Preparing...", firstRow},
          {psEnding, 100, "", firstRow},
          {psStarting, 0, "Transfering...", firstRow},
          {psEnding, 100, "", RECT{0, 11, 13, 12}}}},
        // Interlaced: only the last pass's rows (1, 3, 5, 7, 9) move it.
        {"c2_d08_adam7.png",
         {{psStarting, 0, "Preparing...", firstRow},
          {psEnding, 100, "", firstRow},
          {psStarting, 0, "Transfering...", firstRow},
          {psEnding, 100, "", RECT{0, 5, 13, 6}}}},
        // A damaged image data chunk: the load ends at 0 and the error comes out.
        {"bad_idat_crc.png",
         {{psStarting, 0, "Preparing...", RECT{0, 0, 8, 1}},
          {psEnding, 100, "", RECT{0, 0, 8, 1}},
          {psStarting, 0, "Transfering...", RECT{0, 0, 8, 1}},
          {psEnding, 0, "", RECT{0, 0, 8, 1}}}},
        // Not a PNG at all: nothing was started.
        {"bad_signature.png", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TPNGGraphic png;
        std::vector<Report> reports;
        png.OnProgress = [&](TGraphic* sender, TProgressStage stage, BYTE percent, bool redrawNow, const RECT& rect,
                             const std::string& message) {
            EXPECT_EQ(sender, &png);
            EXPECT_FALSE(redrawNow);
            reports.push_back({stage, percent, message, rect});
        };
        TStringStream stream(ReadSuiteFile(c.file));
        try {
            png.LoadFromStream(stream);
        } catch (const Exception&) {
        }
        ASSERT_EQ(reports.size(), c.expected.size());
        for (std::size_t i = 0; i < reports.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(reports[i] == c.expected[i])
                << reports[i].stage << " " << reports[i].percent << " " << reports[i].message << " ("
                << reports[i].rect.left << "," << reports[i].rect.top << "," << reports[i].rect.right << ","
                << reports[i].rect.bottom << ")";
        }
    }
}

}  // namespace
}  // namespace parch
