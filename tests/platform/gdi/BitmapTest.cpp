/*
 * Exercises bitmap creation, DIB copies and the BMP file codec. CreateDIBSection is fed headers
 * built by InfoFor, and the resulting layout is checked. GetDIBits and SetDIBits convert between a
 * test Surface and caller buffers. WriteBmp output goes back through DecodeBmp, and both
 * directions are compared with an external Python oracle when it is installed. Truncated, damaged
 * or oversized files must make DecodeBmp return null with a non-empty error, in one case inside a
 * child process with little address space.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "GdiTestSupport.h"
#include "LittleMemory.h"
#include "platform/gdi/BmpFile.h"
#include "platform/gdi/PixelView.h"

namespace parch {
namespace {

// The buffer is sized for the header plus 256 colour entries, so any palette of up to 8 bits fits
// behind the header. The header is value-initialised, so every field not set here is zero, and
// biClrUsed is 0 when no colours are given.
std::vector<BYTE> InfoFor(int width, int height, int bitsPerPixel, const std::vector<RGBQUAD>& colors = {}) {
    std::vector<BYTE> storage(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* info = reinterpret_cast<BITMAPINFO*>(storage.data());
    info->bmiHeader = BITMAPINFOHEADER{};
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    info->bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    info->bmiHeader.biClrUsed = static_cast<DWORD>(colors.size());
    if (!colors.empty()) std::memcpy(info->bmiColors, colors.data(), colors.size() * sizeof(RGBQUAD));
    return storage;
}

// The pointer aliases the vector's storage, so the vector must outlive every use of the returned
// BITMAPINFO.
BITMAPINFO* Info(std::vector<BYTE>& storage) {
    return reinterpret_cast<BITMAPINFO*>(storage.data());
}

TEST(Bitmap, DibSectionsHaveTheirLayoutStrideAndZeroedPixels) {
    struct Case {
        int bits;
        int width;
        int stride;
    };
    // Strides are rows rounded up to whole 4-byte units: 1 bit x 33 is 5 bytes, padded to 8; 4
    // bits x 9 is 36 bits, so 5 bytes, padded to 8; 8 bits x 5 pads to 8; 24 bits x 3 is 9, padded
    // to 12; 32 bits x 3 is exactly 12.
    for (const Case c : {Case{1, 33, 8}, Case{4, 9, 8}, Case{8, 5, 8}, Case{24, 3, 12}, Case{32, 3, 12}}) {
        // A positive height asks for bottom-up rows and a negative one for top-down rows; bmHeight
        // must report 4 either way, while dsBmih keeps the signed value passed in.
        for (int height : {4, -4}) {
            auto storage = InfoFor(c.width, height, c.bits);
            void* bits = nullptr;
            HBITMAP bitmap = CreateDIBSection(nullptr, Info(storage), DIB_RGB_COLORS, &bits, nullptr, 0);
            ASSERT_NE(bitmap, nullptr) << c.bits;
            DIBSECTION ds;
            ASSERT_EQ(GetObject(bitmap, sizeof ds, &ds), static_cast<int>(sizeof ds));
            EXPECT_EQ(ds.dsBm.bmWidthBytes, c.stride);
            EXPECT_EQ(ds.dsBm.bmHeight, 4);
            EXPECT_EQ(ds.dsBm.bmBits, bits);
            EXPECT_EQ(ds.dsBmih.biHeight, height);
            const auto* bytes = static_cast<const BYTE*>(bits);
            // All stride x 4 bytes, row padding included, must start at zero.
            EXPECT_TRUE(std::all_of(bytes, bytes + c.stride * 4, [](BYTE b) { return b == 0; }));
            DeleteObject(bitmap);
        }
    }
}

TEST(Bitmap, UnsupportedDescriptionsCreateNothing) {
    // Refused cases: zero or negative width, zero height, the unsupported depths 16 and 7, and
    // 2^20 x 2^20 at 32 bits, which would need 4 TiB.
    for (auto [width, height, bits] :
         {std::tuple{0, 1, 32}, {-1, 1, 32}, {1, 0, 32}, {1, 1, 16}, {1, 1, 7}, {1 << 20, 1 << 20, 32}}) {
        auto storage = InfoFor(width, height, bits);
        // The out-pointer is preset to a non-null value so the test proves a failed call clears
        // it.
        void* pixels = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, Info(storage), DIB_RGB_COLORS, &pixels, nullptr, 0), nullptr);
        EXPECT_EQ(pixels, nullptr);
    }
}

TEST(Bitmap, GetAndSetDIBitsConvertLayoutsAndRowOrder) {
    test::Surface s(3, 2);
    s.SetValue(0, 0, 0xFF010203);
    s.SetValue(2, 1, 0x00A0B0C0);
    // Bottom-up 24-bit copy: the first row in memory is the bottom one.
    auto storage = InfoFor(3, 2, 24);
    std::vector<BYTE> rows(2 * 12);
    ASSERT_EQ(GetDIBits(s.dc(), s.bitmap(), 0, 2, rows.data(), Info(storage), DIB_RGB_COLORS), 2);
    // Bytes 6 to 8 are pixel 2 of the first memory row, which is surface row 1, stored blue,
    // green, red; the surface's top byte is not copied.
    EXPECT_EQ(rows[6], 0xC0);
    EXPECT_EQ(rows[7], 0xB0);
    EXPECT_EQ(rows[8], 0xA0);
    // The second memory row starts at byte 12 with surface pixel (0,0), again in blue, green, red
    // order.
    EXPECT_EQ(rows[12], 0x03);
    EXPECT_EQ(rows[14], 0x01);

    // An 8-bit buffer with its palette lands as colours.
    auto palette = InfoFor(3, -1, 8, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 0, 0, 0}});
    // Three 8-bit indexes are padded to a 4-byte row.
    const BYTE indexes[4] = {1, 0, 1, 0};
    ASSERT_EQ(SetDIBits(s.dc(), s.bitmap(), 0, 1, indexes, Info(palette), DIB_RGB_COLORS), 1);
    EXPECT_EQ(s.Color(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(s.Color(1, 0), RGB(0, 0, 0));

    // Asking with a zero bit count describes the bitmap.
    BITMAPINFO query{};
    // With a zero bit count and a null buffer, GetDIBits fills in the header instead of copying
    // pixels.
    query.bmiHeader.biBitCount = 0;
    ASSERT_NE(GetDIBits(s.dc(), s.bitmap(), 0, 0, nullptr, &query, DIB_RGB_COLORS), 0);
    EXPECT_EQ(query.bmiHeader.biBitCount, 32);
    EXPECT_EQ(query.bmiHeader.biWidth, 3);
}

// Each entry gets random blue, green and red bytes with the reserved byte left at 0.
std::vector<RGBQUAD> RandomColors(std::mt19937& random, int count) {
    std::vector<RGBQUAD> colors(count);
    for (auto& c : colors) c = RGBQUAD{BYTE(random()), BYTE(random()), BYTE(random()), 0};
    return colors;
}

// The width of 13 leaves padding bits or bytes at the end of each row for every depth.
TEST(Bitmap, BmpFilesRoundTripInEveryLayout) {
    std::mt19937 random(3);
    for (int bits : {1, 4, 8, 24, 32}) {
        for (bool topDown : {true, false}) {
            test::Surface s(13, 5, bits, topDown, bits <= 8 ? RandomColors(random, 1 << bits) : std::vector<RGBQUAD>{});
            GdiBitmap& original = s.pixels();
            // Every byte is randomised, padding included, but only the 13 x 5 pixel values are
            // compared below, so padding may differ after the round trip.
            for (std::int64_t i = 0; i < original.ByteSize(); ++i) original.Bits()[i] = static_cast<BYTE>(random());
            const std::vector<BYTE> file = WriteBmp(s.bitmap());
            std::string error;
            auto decoded = DecodeBmp(file.data(), file.size(), error);
            ASSERT_NE(decoded, nullptr) << error;
            EXPECT_EQ(decoded->BitsPerPixel(), bits);
            EXPECT_EQ(decoded->TopDown(), topDown);
            ASSERT_EQ(decoded->ByteSize(), original.ByteSize());
            const PixelView a = PixelView::Of(original), b = PixelView::Of(*decoded);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 13; ++x)
                    ASSERT_EQ(a.ReadValue(x, y), b.ReadValue(x, y)) << bits << " " << x << "," << y;
            if (bits <= 8) {
                ASSERT_EQ(decoded->ColorTable().size(), original.ColorTable().size());
                EXPECT_EQ(std::memcmp(decoded->ColorTable().data(), original.ColorTable().data(),
                                      original.ColorTable().size() * sizeof(RGBQUAD)),
                          0);
            }
        }
    }
}

// Runs the PIL oracle; empty when the system Python with PIL is missing.
std::string Oracle(const std::string& arguments) {
    // PARCH_SOURCE_DIR is joined to the neighbouring literals at compile time; the script's stderr
    // is discarded.
    const std::string command =
        "/usr/bin/python3 " PARCH_SOURCE_DIR "/tests/platform/gdi/bmp_oracle.py " + arguments + " 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        // A non-zero exit status empties the output, so a failing script looks the same as a
        // missing one.
        if (pclose(pipe) != 0) output.clear();
    }
    return output;
}

// Our reading of a bitmap in the oracle's dump format (alpha only where the file has one).
std::string Dump(const GdiBitmap& bitmap, bool withAlpha) {
    // PixelView::Of is called here with a mutable GdiBitmap, hence the cast; the view is only
    // read.
    GdiBitmap& b = const_cast<GdiBitmap&>(bitmap);
    const PixelView view = PixelView::Of(b);
    std::ostringstream out;
    out << bitmap.Width() << " " << bitmap.Height() << "\n";
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            const DWORD c = view.ReadColor(x, y);
            // Each pixel is written as red,green,blue,alpha taken from the colour's bytes, with
            // alpha fixed at 255 unless withAlpha is set.
            out << (x ? " " : "") << ((c >> 16) & 0xFF) << "," << ((c >> 8) & 0xFF) << "," << (c & 0xFF) << ","
                << (withAlpha ? (c >> 24) : 255);
        }
        out << "\n";
    }
    return out.str();
}

// The first line holds the size and is kept as is; in every pixel the last comma field becomes
// 255, so "1,2,3,0" becomes "1,2,3,255".
std::string WithoutAlpha(const std::string& dump) {
    std::string out;
    std::istringstream lines(dump);
    std::string line;
    std::getline(lines, line);
    out += line + "\n";
    while (std::getline(lines, line)) {
        std::istringstream pixels(line);
        std::string pixel, row;
        while (pixels >> pixel) row += (row.empty() ? "" : " ") + pixel.substr(0, pixel.rfind(',')) + ",255";
        out += row + "\n";
    }
    return out;
}

std::vector<BYTE> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

class BmpOracle : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id, so concurrent test runs do not share files.
        folder_ = std::filesystem::temp_directory_path() / ("parch_gdi_bmp_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        // The oracle's make step writes its sample files into the folder. The fixture skips only
        // when the script printed nothing and its RGB sample is absent.
        if (Oracle("make " + folder_.string()).empty() && !std::filesystem::exists(folder_ / "pil_RGB.bmp"))
            GTEST_SKIP() << "PIL or ImageMagick is not installed";
    }
    // Removes the samples and every file a test wrote there.
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

TEST_F(BmpOracle, ReadsWhatPilAndImageMagickWrite) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        if (entry.path().extension() != ".bmp") continue;
        ++files;
        const auto data = ReadFile(entry.path());
        std::string error;
        auto bitmap = DecodeBmp(data.data(), data.size(), error);
        ASSERT_NE(bitmap, nullptr) << entry.path() << ": " << error;
        // Only this sample is compared with its alpha; the others are compared with alpha forced
        // to 255 on both sides.
        const bool alpha = entry.path().filename() == "im_v5alpha.bmp";
        const std::string expected = Oracle("dump " + entry.path().string());
        EXPECT_EQ(Dump(*bitmap, alpha), alpha ? expected : WithoutAlpha(expected)) << entry.path();
    }
    // Guards against the loop passing trivially because make produced too few files.
    EXPECT_GE(files, 12);
}

TEST_F(BmpOracle, PilReadsWhatWeWrite) {
    std::mt19937 random(11);
    for (int bits : {1, 4, 8, 24, 32}) {
        for (bool topDown : {true, false}) {
            test::Surface s(6, 3, bits, topDown, bits <= 8 ? RandomColors(random, 1 << bits) : std::vector<RGBQUAD>{});
            for (std::int64_t i = 0; i < s.pixels().ByteSize(); ++i) s.pixels().Bits()[i] = static_cast<BYTE>(random());
            const auto file = WriteBmp(s.bitmap());
            const auto path = folder_ / ("ours_" + std::to_string(bits) + (topDown ? "_td" : "_bu") + ".bmp");
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
            // Each file is written to disk so the oracle can read it, then the oracle's dump is
            // compared with our own reading of the same pixels.
            EXPECT_EQ(Dump(s.pixels(), false), WithoutAlpha(Oracle("dump " + path.string()))) << path;
        }
    }
}

// A 5 x 3 bottom-up image with a one-colour palette and bytes in a fixed i*7 pattern, so every
// call yields the same file.
std::vector<BYTE> SmallBmp(int bits) {
    test::Surface s(5, 3, bits, false,
                    bits <= 8 ? std::vector<RGBQUAD>(1 << bits, RGBQUAD{1, 2, 3, 0}) : std::vector<RGBQUAD>{});
    for (std::int64_t i = 0; i < s.pixels().ByteSize(); ++i) s.pixels().Bits()[i] = static_cast<BYTE>(i * 7);
    return WriteBmp(s.bitmap());
}

// Writes the value little-endian, as BMP header fields are stored.
void Put32(std::vector<BYTE>& file, size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

TEST(BmpFile, EveryTruncationIsAnError) {
    for (int bits : {1, 8, 24, 32}) {
        const auto file = SmallBmp(bits);
        // Every strict prefix of a valid file, including the empty one, must fail with a message.
        for (size_t length = 0; length < file.size(); ++length) {
            std::string error;
            EXPECT_EQ(DecodeBmp(file.data(), length, error), nullptr) << bits << " bits, " << length << " bytes";
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(BmpFile, DamagedHeadersAreErrors) {
    struct Damage {
        size_t offset;
        std::uint32_t value;
        const char* what;
    };
    // The offsets are the BMP header fields: 10 is the pixel offset, 14 the info header size, 18
    // the width, 22 the height, 26 the planes in the low half and bit depth in the high half, and
    // 30 the compression.
    const std::vector<Damage> damages = {
        {0, 0x4D43, "magic"},
        {10, 0xFFFFFFF0, "pixel offset"},
        {10, 20, "pixel offset in header"},
        {14, 41 - 1 + 200, "header size"},
        {14, 13, "header size"},
        {18, 0, "width"},
        {18, 0x80000000, "width"},
        {22, 0, "height"},
        {22, 0x00200000, "height"},
        {26, 0x00200002, "planes"},
        {26, 0x00070001, "bit depth"},
        {30, 7, "compression"},
        {30, BI_RLE4, "compression"},
        {18, 0x00100000, "size"},
    };
    for (const Damage& d : damages) {
        auto file = SmallBmp(24);
        // Only the two-byte signature is replaced, so the file-size field after it stays intact.
        if (d.offset == 0) {
            file[0] = static_cast<BYTE>(d.value);
            file[1] = static_cast<BYTE>(d.value >> 8);
        } else {
            Put32(file, d.offset, d.value);
        }
        std::string error;
        EXPECT_EQ(DecodeBmp(file.data(), file.size(), error), nullptr) << d.what;
        EXPECT_FALSE(error.empty()) << d.what;
    }
}

TEST(BmpFile, RunLengthDataIsDecodedAndCheckedAgainstItsEnd) {
    // A 4 x 2 RLE4 image: a run of four pixels 1,2,1,2; end of line; literal 3,4,5; delta; end.
    std::vector<BYTE> file(14 + 40 + 16 * 4, 0);
    file[0] = 'B';
    file[1] = 'M';
    // Taken before the data is appended, this points the pixel offset just past the palette.
    Put32(file, 10, static_cast<std::uint32_t>(file.size()));
    Put32(file, 14, 40);
    Put32(file, 18, 4);
    Put32(file, 22, 2);
    // One plane in the low half, 4 bits per pixel in the high half.
    Put32(file, 26, 1 | (4 << 16));
    Put32(file, 30, BI_RLE4);
    // Pairs: 4,0x12 is a run alternating 1 and 2; 0,0 ends the line; 0,3 starts three absolute
    // pixels packed in 0x34,0x50 and padded to a word; 0,1 ends the bitmap.
    const std::vector<BYTE> data = {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1};
    file.insert(file.end(), data.begin(), data.end());
    std::string error;
    auto bitmap = DecodeBmp(file.data(), file.size(), error);
    ASSERT_NE(bitmap, nullptr) << error;
    const PixelView view = PixelView::Of(*bitmap);
    // Rows are stored from the bottom: the first encoded line is the last row.
    EXPECT_EQ(view.ReadValue(0, 1), 1u);
    EXPECT_EQ(view.ReadValue(3, 1), 2u);
    EXPECT_EQ(view.ReadValue(0, 0), 3u);
    EXPECT_EQ(view.ReadValue(2, 0), 5u);
    // The absolute run covered only three pixels, so the fourth keeps the zero it started with.
    EXPECT_EQ(view.ReadValue(3, 0), 0u);
    // Every length that loses at least the final end-of-bitmap pair must be refused.
    for (size_t cut = file.size() - data.size(); cut < file.size() - 2; ++cut)
        EXPECT_EQ(DecodeBmp(file.data(), cut, error), nullptr) << cut;
}

TEST(BmpFile, HugeDeclaredSizesAreRefusedBeforeAllocating) {
    auto file = SmallBmp(32);
    // 2^20 x 2^20 at 32 bits declares 4 TiB while the file keeps its small size.
    Put32(file, 18, 1 << 20);
    Put32(file, 22, 1 << 20);
    std::string error;
    EXPECT_EQ(DecodeBmp(file.data(), file.size(), error), nullptr);
    // The message must match exactly, which shows the size check ran before any allocation.
    EXPECT_EQ(error, "BMP is too large");
}

// Decodes with 64 MB of address space to spare; exits 0 when the decoder names the damage
// (rather than running out of memory first).
[[noreturn]] void DecodeWithLittleMemoryAndExit(const std::vector<BYTE>& file, const std::string& expected) {
    test::LeaveLittleAddressSpace();
    std::string error;
    const bool decoded = DecodeBmp(file.data(), file.size(), error) != nullptr;
    std::fprintf(stderr, "%s\n", error.c_str());
    // The error is printed for diagnosis; the exit code is 0 only if decoding failed with exactly
    // the expected message.
    std::exit(!decoded && error == expected ? 0 : 1);
}

// A file of a few hundred bytes whose data ends early takes no memory for the picture its
// header declares (256 MB here): the damage is found first.
TEST(BmpFile, DataIsCheckedBeforeThePictureIsAllocated) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#endif
    auto plain = SmallBmp(32);
    // 8192 x 8192 at 4 bytes is 256 MB, while the data is still the few bytes of the small file.
    Put32(plain, 18, 8192);
    Put32(plain, 22, 8192);
    // An RLE8 picture of 16384 x 16384 whose runs stop without an end code.
    std::vector<BYTE> rle(14 + 40 + 256 * 4, 0);
    rle[0] = 'B';
    rle[1] = 'M';
    Put32(rle, 10, static_cast<std::uint32_t>(rle.size()));
    Put32(rle, 14, 40);
    // 16384 x 16384 at 8 bits is also 256 MB.
    Put32(rle, 18, 16384);
    Put32(rle, 22, 16384);
    Put32(rle, 26, 1 | (8 << 16));
    Put32(rle, 30, BI_RLE8);
    // 40 runs of 200 pixels cover 8000 pixels, less than one 16384-pixel row, and no end code
    // follows.
    for (int run = 0; run < 40; ++run) rle.insert(rle.end(), {200, 7});
    struct Case {
        const char* what;
        // The reference binds to plain or rle, which both outlive the loop.
        const std::vector<BYTE>& file;
        const char* error;
    };
    for (const Case& c :
         {Case{"plain", plain, "BMP pixel data is truncated"}, Case{"RLE8", rle, "BMP compressed data is truncated"}})
        EXPECT_EXIT(DecodeWithLittleMemoryAndExit(c.file, c.error), ::testing::ExitedWithCode(0), "") << c.what;
}

}  // namespace
}  // namespace parch
