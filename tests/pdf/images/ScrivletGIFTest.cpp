/*
 * Tests the GIF writer by building 24-bit bitmaps from a colour function, writing them through
 * TPDFGIFWriter into memory, and parsing the bytes back. A small LZW decoder in the file records
 * the header fields, every code with its width, and the table size at each clear, so tests can
 * check both the pixels and the encoder's choices. Other tests write the file and a PPM of the
 * page to scratch files and pass them to an external Python script, which must exit with 0 for the
 * test to pass. The colour quantiser is also tested directly for palette size and 8-bit output.
 */
#include "pdf/images/ScrivletGIF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "base/Streams.h"
#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Bitmaps.h"
#include "tests/pdf/core/ToolOracle.h"

namespace parch {
namespace {

namespace fs = std::filesystem;

// Channels are held in R, G, B order, and the defaulted equality lets EXPECT_EQ compare table
// entries with page pixels.
struct GifRgb {
    BYTE R = 0, G = 0, B = 0;
    bool operator==(const GifRgb&) const = default;
};

// Each pixel is stored as B, G, R in three-byte groups of a pf24bit scan line. The colour function
// is called once per pixel in row-major order, which fixes the sequence of random draws in tests
// that call a generator inside it.
std::unique_ptr<TBitmap> GifPage(int width, int height, const std::function<GifRgb(int x, int y)>& colour) {
    auto bitmap = std::make_unique<TBitmap>(width, height, pf24bit);
    for (int y = 0; y < height; ++y) {
        BYTE* row = bitmap->ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const GifRgb c = colour(x, y);
            row[3 * x] = c.B;
            row[3 * x + 1] = c.G;
            row[3 * x + 2] = c.R;
        }
    }
    return bitmap;
}

// Reads the three-byte group back in reverse, so this function undoes what GifPage wrote.
GifRgb GifPixel(TBitmap& bitmap, int x, int y) {
    const BYTE* p = bitmap.ScanLine(y) + 3 * x;
    return GifRgb{p[2], p[1], p[0]};
}

// LoadFromBitmap must run before SaveToStream. The whole file is returned as bytes from memory.
std::string GifFile(TBitmap& bitmap) {
    TPDFGIFWriter writer;
    writer.LoadFromBitmap(bitmap);
    TMemoryStream stream;
    writer.SaveToStream(stream);
    return stream.Bytes();
}

// What a GIF decoder sees in the writer's file: the header fields, the codes of the image
// data read at the widths a decoder uses, and the decoded pixels.
struct GifDecoded {
    int ScreenWidth = 0, ScreenHeight = 0, ImageWidth = 0, ImageHeight = 0;
    int MinCodeSize = 0;
    std::vector<GifRgb> Table;
    std::vector<int> Codes;
    std::vector<int> Indices;
    int WidestCode = 0;
    // Strings defined before each clear code that follows data.
    std::vector<int> EntriesAtClear;
    bool Trailer = false;
};

// Reads at fixed offsets, so the image descriptor must follow the 13-byte header directly with no
// extension. In byte 10, 0x70 means there is no global table. In byte 22, 0x87 means a local table
// of 2^(7+1) = 256 entries.
GifDecoded GifDecode(const std::string& file) {
    GifDecoded d;
    // file.at throws on a short file, so it is never read past its end.
    const auto byte = [&](std::size_t at) { return static_cast<int>(static_cast<unsigned char>(file.at(at))); };
    // Little-endian, for example bytes 00 01 give 256.
    const auto word = [&](std::size_t at) { return byte(at) | byte(at + 1) << 8; };
    EXPECT_EQ(file.substr(0, 6), "GIF87a");
    d.ScreenWidth = word(6);
    d.ScreenHeight = word(8);
    EXPECT_EQ(byte(10), 0x70);
    EXPECT_EQ(byte(13), 0x2C);
    d.ImageWidth = word(18);
    d.ImageHeight = word(20);
    EXPECT_EQ(byte(22), 0x87);
    for (int i = 0; i < 256; ++i)
        d.Table.push_back(GifRgb{static_cast<BYTE>(byte(23 + 3 * i)), static_cast<BYTE>(byte(24 + 3 * i)),
                                 static_cast<BYTE>(byte(25 + 3 * i))});
    // The 768-byte table ends at offset 791, where the LZW minimum code size sits.
    std::size_t at = 23 + 768;
    d.MinCodeSize = byte(at++);
    std::string data;
    // Each sub-block has a length byte followed by that many data bytes. A zero length ends the
    // data, and the pieces are joined into one bit stream.
    while (const int length = byte(at++)) {
        data += file.substr(at, static_cast<std::size_t>(length));
        at += static_cast<std::size_t>(length);
    }
    // True only when the single byte after the terminator is 0x3B and it is the file's last byte.
    d.Trailer = at == file.size() - 1 && byte(at) == 0x3B;

    // With a minimum code size of 8, clear is 256, end is 257 and the first codes are 9 bits wide.
    const int clear = 1 << d.MinCodeSize, end = clear + 1;
    int width = d.MinCodeSize + 1;
    std::vector<std::vector<int>> strings;
    // Codes below clear are single indices. Clear and end get empty placeholders, so the first new
    // string takes code clear + 2.
    const auto reset = [&] {
        strings.assign(static_cast<std::size_t>(clear + 2), {});
        for (int i = 0; i < clear; ++i) strings[static_cast<std::size_t>(i)] = {i};
        width = d.MinCodeSize + 1;
    };
    reset();
    // Codes are packed least significant bit first. A width of at most 12 plus 8 new bits stays
    // well inside 64.
    std::uint64_t bits = 0;
    int bitCount = 0;
    std::size_t next = 0;
    int previous = -1;
    for (;;) {
        // Pulls whole bytes until a code is complete. If the data runs out first, the loop stops
        // without an end code.
        while (bitCount < width && next < data.size()) {
            bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[next++])) << bitCount;
            bitCount += 8;
        }
        if (bitCount < width) break;
        // The low width bits form the code, for example a mask of 0x1FF at 9 bits.
        const int code = static_cast<int>(bits & ((1u << width) - 1));
        bits >>= width;
        bitCount -= width;
        d.Codes.push_back(code);
        d.WidestCode = std::max(d.WidestCode, width);
        if (code == end) break;
        if (code == clear) {
            // Counted only if a data code came after the last clear, so the opening clear is
            // skipped. The count equals the next unused code.
            if (previous >= 0) d.EntriesAtClear.push_back(static_cast<int>(strings.size()));
            reset();
            previous = -1;
            continue;
        }
        std::vector<int> current;
        if (code < static_cast<int>(strings.size())) {
            current = strings[static_cast<std::size_t>(code)];
        } else if (code == static_cast<int>(strings.size()) && previous >= 0) {
            current = strings[static_cast<std::size_t>(previous)];
            current.push_back(current.front());
        } else {
            ADD_FAILURE() << "code " << code << " before it was defined";
            break;
        }
        // The table stops growing at 4096 entries, codes 0 to 4095.
        if (previous >= 0 && strings.size() < 4096) {
            std::vector<int> added = strings[static_cast<std::size_t>(previous)];
            added.push_back(current.front());
            strings.push_back(added);
        }
        d.Indices.insert(d.Indices.end(), current.begin(), current.end());
        previous = code;
        // The width grows once the table reaches 2^width entries, for example 512 entries give 10
        // bits, and it never passes 12.
        if (static_cast<int>(strings.size()) == (1 << width) && width < 12) ++width;
    }
    return d;
}

// Uses /usr/bin/python3 if it exists, otherwise the one found on PATH.
std::string GifPython() {
    return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// gif2rgb, giftext, Pillow and ImageMagick read the file; their pixels against the page's.
void GifCheckReaders(const std::string& name, const std::string& gif, TBitmap& page, int maxError, double meanError) {
    // The page is written as a binary PPM with a maximum of 255 and RGB bytes, for the script to
    // compare pixels against.
    std::string ppm = "P6\n" + std::to_string(page.Width()) + " " + std::to_string(page.Height()) + "\n255\n";
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x) {
            const GifRgb c = GifPixel(page, x, y);
            ppm += {static_cast<char>(c.R), static_cast<char>(c.G), static_cast<char>(c.B)};
        }
    const std::string gifPath = oracle::WriteScratchFile(name + ".gif", gif);
    const std::string ppmPath = oracle::WriteScratchFile(name + ".ppm", ppm);
    // Setting this environment variable also keeps a copy of the GIF in that folder for viewing.
    if (const char* folder = std::getenv("PARCH_EXPORT_VIEW_FOLDER"))
        fs::copy_file(gifPath, fs::path(folder) / (name + ".gif"), fs::copy_options::overwrite_existing);
    // Error output is merged into the output, so a failing script's messages appear in the test
    // failure. The two limits are passed on as given.
    const oracle::ToolResult result = oracle::RunCommand(
        GifPython() + " " + PARCH_SOURCE_DIR "/tools/export_oracle.py gif " + oracle::Quote(gifPath) + " " +
        oracle::Quote(ppmPath) + " " + std::to_string(maxError) + " " + std::to_string(meanError) + " 2>&1");
    EXPECT_EQ(result.ExitCode, 0) << name << "\n" << result.Output;
}

// Three 9-bit codes come to 27 bits. Reading index 0 adds no entry because no code came before it,
// so the width stays 9.
TEST(GIFWriter, OnePixelPageIsClearZeroEnd) {
    auto page = GifPage(1, 1, [](int, int) { return GifRgb{10, 20, 30}; });
    const std::string file = GifFile(*page);
    const GifDecoded d = GifDecode(file);
    EXPECT_EQ(d.MinCodeSize, 8);
    EXPECT_EQ(d.Codes, (std::vector<int>{256, 0, 257}));
    EXPECT_EQ(d.Table[0], (GifRgb{10, 20, 30}));
    // 27 bits in one sub-block of four bytes, the terminator and the trailer.
    EXPECT_EQ(file.size(), 23u + 768 + 1 + 1 + 4 + 1 + 1);
    EXPECT_TRUE(d.Trailer);
}

TEST(GIFWriter, HeaderCarriesTheSizeLittleEndian) {
    // A width of 256 and a height of 3 give the bytes 00 01 and 03 00.
    auto page = GifPage(256, 3, [](int x, int) { return GifRgb{static_cast<BYTE>(x), 0, 0}; });
    const std::string file = GifFile(*page);
    EXPECT_EQ(file.substr(6, 4), std::string("\x00\x01\x03\x00", 4));
    EXPECT_EQ(file.substr(18, 4), std::string("\x00\x01\x03\x00", 4));
}

TEST(GIFWriter, FewColoursComeBackExactlyAndTheRestOfTheTableIsBlack) {
    // Three colours, two of them one step apart (the same cell of the inverse table).
    const GifRgb colours[] = {{200, 100, 50}, {201, 100, 50}, {0, 0, 255}};
    auto page = GifPage(30, 20, [&](int x, int y) { return colours[(x / 3 + y) % 3]; });
    const GifDecoded d = GifDecode(GifFile(*page));
    // 30 by 20 pixels give 600 indices.
    ASSERT_EQ(d.Indices.size(), 600u);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const int index = d.Indices[static_cast<std::size_t>(y * 30 + x)];
            ASSERT_LT(index, 3);
            EXPECT_EQ(d.Table[static_cast<std::size_t>(index)], GifPixel(*page, x, y)) << x << "," << y;
        }
    for (std::size_t i = 3; i < 256; ++i) EXPECT_EQ(d.Table[i], GifRgb{}) << i;
}

TEST(GIFWriter, TheStringTableClearsInsteadOfTakingCode4095AndCodesStayWithin12Bits) {
    // Sixteen colours drawn at random per pixel keep LZW strings short, so 40,000 pixels fill the
    // 4,096-entry table more than once.
    std::mt19937 random(7);
    auto page = GifPage(200, 200, [&](int, int) {
        const auto v = static_cast<BYTE>(random() % 16);
        return GifRgb{static_cast<BYTE>(v * 16), static_cast<BYTE>(255 - v * 16), 0};
    });
    const GifDecoded d = GifDecode(GifFile(*page));
    ASSERT_EQ(d.Indices.size(), 40000u);
    ASSERT_FALSE(d.EntriesAtClear.empty());
    // Codes 258 to 4,094 defined, then a clear.
    for (const int entries : d.EntriesAtClear) EXPECT_EQ(entries, 4095);
    // 4,096 entries would need code 4095, so codes must stay below it while the width still
    // reaches 12.
    EXPECT_EQ(d.WidestCode, 12);
    EXPECT_LT(*std::max_element(d.Codes.begin(), d.Codes.end()), 4095);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(d.Table[static_cast<std::size_t>(d.Indices[static_cast<std::size_t>(y * 200 + x)])],
                      GifPixel(*page, x, y));
}

// 65536 does not fit the 16-bit size fields. 65535 must be written, and decodes to that width.
TEST(GIFWriter, SidesAbove65535AreRefused) {
    auto wide = GifPage(65536, 1, [](int, int) { return GifRgb{}; });
    TPDFGIFWriter writer;
    EXPECT_THROW(writer.LoadFromBitmap(*wide), EPDFGIFError);
    auto widest = GifPage(65535, 1, [](int x, int) { return GifRgb{static_cast<BYTE>(x), 0, 0}; });
    const GifDecoded d = GifDecode(GifFile(*widest));
    EXPECT_EQ(d.ImageWidth, 65535);
    EXPECT_EQ(d.Indices.size(), 65535u);
}

TEST(GIFWriter, QuantiserKeeps256ColoursAndReducesMore) {
    struct Case {
        const char* What;
        int Colours;
        std::size_t Expected;
    };
    // 37 is odd, so i * 37 takes 256 different values and 256 colours are kept. The 4096 pixels of
    // a 64 by 64 page each get a different i in the 4,096 case. A page of only i = 0 is all black,
    // one colour.
    for (const Case& c : {Case{"256 colours", 256, 256}, Case{"4,096 colours", 4096, 256}, Case{"one colour", 1, 1}}) {
        auto page = GifPage(64, 64, [&](int x, int y) {
            const int i = (y * 64 + x) % c.Colours;
            return GifRgb{static_cast<BYTE>(i * 37), static_cast<BYTE>(i / 16 * 16), static_cast<BYTE>(i % 16 * 16)};
        });
        TColorQuantizer quantizer;
        auto reduced = quantizer.QuantizeBitmap(*page);
        EXPECT_EQ(quantizer.Palette().size(), c.Expected) << c.What;
        EXPECT_EQ(reduced->PixelFormat(), pf8bit) << c.What;
    }
}

// ---- Outside readers ----

TEST(GIFWriter, OutsideReadersGetTheExactPixelsOfPagesWithFewColours) {
    struct Case {
        const char* Name;
        int Width, Height;
        std::function<GifRgb(int, int)> Colour;
    };
    const std::vector<Case> cases = {
        {"one-pixel", 1, 1,
         [](int, int) {
             return GifRgb{255, 255, 255};
         }},
        {"text-like", 320, 120,
         [](int x, int y) {
             return ((x / 7) * (y / 9)) % 5 == 0 ? GifRgb{0, 0, 0} : GifRgb{255, 255, 255};
         }},
        {"256-colours", 256, 64,
         [](int x, int y) {
             // Red equal to x gives 256 different colours.
             return GifRgb{static_cast<BYTE>(x), static_cast<BYTE>(x ^ 0x5A), 90};
         }},
        {"near-colours", 50, 50,
         [](int x, int) {
             // Reds 100 to 103 differ by one step, so nearby colours must not merge.
             return GifRgb{static_cast<BYTE>(100 + x % 4), 100, 100};
         }},
    };
    for (const Case& c : cases) {
        auto page = GifPage(c.Width, c.Height, c.Colour);
        const std::string gif = GifFile(*page);
        GifCheckReaders(c.Name, gif, *page, 0, 0);
    }
}

// Random pictures of up to 256 colours at random sizes, in place of a fuzzer.
TEST(GIFWriter, OutsideReadersAgreeOnRandomPages) {
    // The fixed seed makes a failing round repeat. Widths run from 1 to 300 and heights from 1 to
    // 200.
    std::mt19937 random(2024);
    for (int round = 0; round < 4; ++round) {
        const int width = 1 + static_cast<int>(random() % 300), height = 1 + static_cast<int>(random() % 200);
        const int colours = 1 + static_cast<int>(random() % 256);
        std::vector<GifRgb> palette;
        for (int i = 0; i < colours; ++i)
            palette.push_back(
                GifRgb{static_cast<BYTE>(random()), static_cast<BYTE>(random()), static_cast<BYTE>(random())});
        const int run = 1 + static_cast<int>(random() % 20);
        auto page = GifPage(width, height, [&](int x, int y) {
            // The extra coin flip per pixel mixes neighbouring colours within runs, but the index
            // always stays inside the palette.
            return palette[static_cast<std::size_t>((x / run + y * 7 + static_cast<int>(random() % 2)) % colours)];
        });
        GifCheckReaders("random" + std::to_string(round), GifFile(*page), *page, 0, 0);
    }
}

// Noise of -4 to +4 is added to each channel and clamped to 0 to 255.
TEST(GIFWriter, PhotographsComeBackWithinTheQuantisersError) {
    // Smooth colour fields with fine noise: far more than 256 colours.
    std::mt19937 random(11);
    auto page = GifPage(240, 160, [&](int x, int y) {
        const double u = x / 240.0, v = y / 160.0;
        const int noise = static_cast<int>(random() % 9) - 4;
        const auto channel = [&](double value) {
            return static_cast<BYTE>(std::clamp(static_cast<int>(value * 255) + noise, 0, 255));
        };
        return GifRgb{channel(0.5 + 0.5 * std::sin(6 * u + 2 * v)), channel(v * (1 - u) + 0.3 * u),
                      channel(0.2 + 0.6 * u * v)};
    });
    // 256 leaves of the colour tree, none above the third level, span at most 32 values per
    // channel; the mean stays far below.
    GifCheckReaders("photo", GifFile(*page), *page, 32, 6.0);
}

}  // namespace
}  // namespace parch
