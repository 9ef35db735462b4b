// The PNG writer's chunks and alpha sampling, and the reader's chunk walk on damaged files.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/Streams.h"
#include "framework/graphics/Bitmap.h"
#include "pdf/core/ScrivletFilters.h"
#include "pdf/images/ScrivletBitmapAccess.h"
#include "pdf/images/ScrivletPNG.h"

namespace parch {
namespace {

// Reads four bytes starting at the given offset as a big-endian unsigned value, the byte order of
// PNG lengths and fields.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// A dpi of 0 leaves SetResolution uncalled. The mask goes in with false, under which its byte is
// the alpha as is; the handed-over test below shows that true gives 255 minus it.
std::string Written(const TBitmap& bitmap, std::int32_t dpi = 0, const TBitmap* mask = nullptr) {
    TPNGWriter writer(bitmap);
    if (dpi) writer.SetResolution(dpi);
    if (mask) writer.SetAlphaMask(mask, false);
    TMemoryStream stream;
    writer.SaveToStream(stream);
    return stream.Bytes();
}

TEST(PNGWriter, ResolutionGoesIntoPixelsPerMetre) {
    const TBitmap bitmap(2, 2, pf24bit);
    // Even 0 dpi writes a pHYs chunk, with 1 per metre. 96 and 300 dpi give 3780 and 11812 per
    // metre on both axes.
    for (const auto& [dpi, perMetre] : {std::pair{0, 1u}, std::pair{96, 3780u}, std::pair{300, 11812u}}) {
        const std::string png = Written(bitmap, dpi);
        const std::size_t at = png.find("pHYs");
        ASSERT_NE(at, std::string::npos);
        // The x value follows the 4-byte type, and the y value comes four bytes later.
        EXPECT_EQ(BigEndian(png, at + 4), perMetre) << dpi;
        EXPECT_EQ(BigEndian(png, at + 8), perMetre) << dpi;
    }
}

TEST(PNGWriter, AlphaOfAnotherSizeIsSampledByPosition) {
    TBitmap image(100, 50, pf24bit);
    TBitmap mask(10, 5, pf24bit);
    // Mask pixel (x, y) holds x*10 + y in all three bytes, so each sampled alpha names its source
    // pixel.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) std::memset(mask.ScanLine(y) + 3 * x, x * 10 + y, 3);
    TPNGPixels pixels;
    ASSERT_TRUE(DecodePNGPixels(Written(image, 0, &mask), pixels));
    // Alpha is the top byte of each decoded 32-bit pixel. Positions scale by (mask size -
    // 1)/(image size - 1): for (50, 25), 50*9/99 = 4 and 25*4/49 = 2 give mask value 42, where
    // plain 10:1 scaling would give 52.
    auto alphaAt = [&](int x, int y) { return pixels.Pixels[static_cast<std::size_t>(y) * 100 + x] >> 24; };
    EXPECT_EQ(alphaAt(99, 49), 94u);  // mask (9, 4)
    EXPECT_EQ(alphaAt(50, 25), 42u);  // mask (4, 2)
    EXPECT_EQ(alphaAt(0, 0), 0u);
}

TEST(PNGWriter, OneBitBitmapsBecomeTwoEntryPalettes) {
    TBitmap bitmap(3, 1, pf1bit);
    // 0xA0 sets bits 1, 0, 1 for the three pixels, most significant bit first; pixel 0 reads back
    // white and pixel 1 black.
    bitmap.ScanLine(0)[0] = 0xA0;
    TStringStream stream(Written(bitmap));
    TPNGReader reader;
    reader.LoadFromStream(stream);
    EXPECT_EQ(reader.ColorType, 3);
    EXPECT_EQ(reader.BitDepth, 1);
    EXPECT_EQ(reader.PaletteCount, 2);
    TPNGPixels pixels;
    ASSERT_TRUE(DecodePNGPixels(stream.Bytes(), pixels));
    EXPECT_EQ(pixels.Pixels[0] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(pixels.Pixels[1] & 0xFFFFFF, 0x000000u);
}

// A bitmap of the format with a pattern in every byte of its rows, and a colour table where it
// has one.
std::unique_ptr<TBitmap> Patterned(TPixelFormat format, int width, int height) {
    auto bitmap = std::make_unique<TBitmap>(width, height, format);
    // Both colour tables are non-grey, so 1- and 8-bit images are checked through their tables.
    if (format == pf1bit) SetBitmapColorTable(*bitmap, {RGBQUAD{10, 20, 30, 0}, RGBQUAD{200, 150, 100, 0}});
    if (format == pf8bit) {
        std::vector<RGBQUAD> colors(256);
        for (int i = 0; i < 256; ++i)
            colors[static_cast<std::size_t>(i)] =
                RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), 0};
        SetBitmapColorTable(*bitmap, colors);
    }
    // Counts only the bytes a row uses; for example, 37 pixels at 1 bit take (37 + 7)/8 = 5 bytes.
    const int rowBytes = format == pf1bit ? (width + 7) / 8
                                          : width * (format == pf8bit    ? 1
                                                     : format == pf24bit ? 3
                                                                         : 4);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < rowBytes; ++i) bitmap->ScanLine(y)[i] = static_cast<BYTE>(i * 31 + y * 17);
    return bitmap;
}

TEST(PNGWriter, BitmapHandedOverIsWrittenAsACopiedOneAndReadsBackExactly) {
    for (const TPixelFormat format : {pf1bit, pf8bit, pf24bit, pf32bit}) {
        for (const bool withAlpha : {false, true}) {
            const std::unique_ptr<TBitmap> original = Patterned(format, 37, 11);
            const std::unique_ptr<TBitmap> mask = Patterned(pf24bit, 5, 3);
            // Both writers go through this lambda, so they get the same mask call or none.
            const auto written = [&](TPNGWriter& writer) {
                if (withAlpha) writer.SetAlphaMask(mask.get(), true);
                TMemoryStream stream;
                writer.SaveToStream(stream);
                return stream.Bytes();
            };
            TPNGWriter copying(*original);
            // One writer takes a reference and the other takes ownership of an equal bitmap; their
            // files must match byte for byte.
            TPNGWriter handedOver(Patterned(format, 37, 11));
            const std::string png = written(handedOver);
            EXPECT_EQ(png, written(copying)) << format << " " << withAlpha;

            TPNGPixels pixels;
            ASSERT_TRUE(DecodePNGPixels(png, pixels)) << format;
            ASSERT_EQ(pixels.Pixels.size(), 37u * 11u);
            // Expected colours come from a 24-bit copy of the original, which resolves the palette
            // formats to their table colours.
            const std::unique_ptr<TBitmap> colors = Bitmap24Copy(*original);
            for (int y = 0; y < 11; ++y)
                for (int x = 0; x < 37; ++x) {
                    const std::uint32_t pixel = pixels.Pixels[static_cast<std::size_t>(y) * 37 + x];
                    ASSERT_EQ(pixel & 0xFFFFFF, BitmapPixelBGR(*colors, x, y)) << format << " at " << x << "," << y;
                    // Expected alpha is 255 minus the first byte of the mask pixel, with the 5 x 3
                    // mask sampled over 37 x 11 by x*4/36 and y*2/10. For example, (36, 10) reads
                    // mask pixel (4, 2).
                    const std::uint32_t alpha = withAlpha ? 255u - mask->ScanLine(y * 2 / 10)[3 * (x * 4 / 36)] : 255u;
                    ASSERT_EQ(pixel >> 24, alpha) << format << " at " << x << "," << y;
                }
        }
    }
}

// A file of the signature and the given chunks (CRCs are not read by the walk).
std::string Chunks(std::initializer_list<std::pair<std::uint32_t, std::string>> chunks) {
    // Writes the 8-byte signature, then for each chunk the given length big-endian, the body (type
    // plus data) and four zero CRC bytes. The length is not derived from the body, so a case can
    // state a false length.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    for (const auto& [length, body] : chunks) {
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>(length >> shift));
        png += body;
        png += std::string(4, '\0');
    }
    return png;
}

// Type plus data of a header: width 4, height 2, depth 8 and colour type 2. Depth and colour type
// sit at offsets 12 and 13, where the colour-type test below writes them.
const std::string kHeader = std::string("IHDR\0\0\0\x04\0\0\0\x02\x08\x02\0\0\0", 17);

TEST(PNGReader, WalkStopsAtDamage) {
    struct Case {
        const char* Name;
        std::string File;
        bool HasPalette;
    };
    // Only a walk that reaches PLTE records a palette position above 0; the sound file shows it
    // does.
    const Case cases[] = {
        {"first chunk not IHDR", Chunks({{6, "PLTE" + std::string(6, 'x')}, {13, kHeader}}), false},
        // A length of 2^31 would move the walk backwards on 32-bit arithmetic.
        {"huge length", Chunks({{13, kHeader}, {0x80000000u, "tEXt"}, {6, "PLTE" + std::string(6, 'x')}}), false},
        {"length past the end", Chunks({{13, kHeader}, {600, "PLTE" + std::string(6, 'x')}}), false},
        {"sound", Chunks({{13, kHeader}, {6, "PLTE" + std::string(6, 'x')}}), true},
    };
    for (const Case& c : cases) {
        TStringStream stream(c.File);
        TPNGReader reader;
        reader.ChunksOnly = true;
        reader.LoadFromStream(stream);
        EXPECT_EQ(reader.PalettePosition > 0, c.HasPalette) << c.Name;
    }
}

TEST(PNGReader, PhysicalUnitsBecomeDotsPerInch) {
    // pHYs gives 2 per unit across and 3 down, with unit byte 0, so no physical unit is stated.
    // The reader keeps the ratio with x at 96: 96 * 3 / 2 = 144.
    const std::string unitless = Chunks({{13, kHeader}, {9, std::string("pHYs\0\0\0\x02\0\0\0\x03\0", 13)}});
    TStringStream stream(unitless);
    TPNGReader reader;
    reader.ChunksOnly = true;
    reader.LoadFromStream(stream);
    EXPECT_EQ(reader.ResolutionX, 96);
    EXPECT_EQ(reader.ResolutionY, 144);
}

TEST(PNGReader, SamplesOfRGBAComeApartAndDeflated) {
    TBitmap image(3, 2, pf24bit);
    TBitmap mask(3, 2, pf24bit);
    // Only row 1 of the mask is set, to 0x80, so opacity varies and must be stored.
    std::memset(mask.ScanLine(1), 0x80, 9);
    TStringStream stream(Written(image, 0, &mask));
    TPNGReader reader;
    reader.LoadFromStream(stream);
    // With a mask the file is colour type 6, whose samples the reader splits into colour and alpha
    // instead of passing them through.
    EXPECT_FALSE(reader.PassThrough);
    EXPECT_EQ(reader.ColorType, 6);
    EXPECT_EQ(reader.AlphaBitDepth, 8);
    // The colour rows of an RGB image without interlacing pass through as the IDAT data.
    TStringStream rgb(Written(image));
    TPNGReader plain;
    plain.LoadFromStream(rgb);
    EXPECT_TRUE(plain.PassThrough);
    EXPECT_EQ(plain.ColorSamples, plain.ImageData);
}

// Colour types paired with depths they do not allow (colour and alpha types below 8 bits, a
// palette of 16 bits, an unknown type) are damage: no samples, no pixels, nothing written past
// the rows. A grey image with alpha at depth 2 used to copy whole rows into colour rows.
TEST(PNGReader, ColourTypesWithDepthsTheyDoNotAllowGiveNothing) {
    struct Case {
        std::uint8_t ColorType, Depth;
    };
    // The pairs are grey with alpha at 2, RGBA at 4, RGB at 1, palette at 16, and the unknown type
    // 5.
    for (const Case c : {Case{4, 2}, Case{6, 4}, Case{2, 1}, Case{3, 16}, Case{5, 8}}) {
        SCOPED_TRACE(testing::Message() << int{c.ColorType} << " at " << int{c.Depth});
        // A header of width 64 and height 3; bytes 12 and 13 after the type take the depth and the
        // colour type.
        std::string header("IHDR\0\0\0\x40\0\0\0\x03\0\0\0\0\0", 17);
        header[12] = static_cast<char>(c.Depth);
        header[13] = static_cast<char>(c.ColorType);
        // Three rows of one filter byte plus 64*8 bytes, enough for the widest case, 64 pixels of
        // 16-bit RGBA; every byte is 0x5A.
        const std::string idat = "IDAT" + FlateCompressStr(std::string(3 * (1 + 64 * 8), '\x5A'));
        const std::string file =
            Chunks({{13, header}, {static_cast<std::uint32_t>(idat.size() - 4), idat}, {0, "IEND"}});
        TStringStream stream(file);
        TPNGReader reader;
        reader.LoadFromStream(stream);
        EXPECT_TRUE(reader.AlphaSamples.empty());
        TPNGPixels pixels;
        EXPECT_FALSE(DecodePNGPixels(file, pixels));
    }
}

// A header asking for more rows than its data can inflate to (4096 x 4096 RGBA, 64 MB, over a
// few dozen bytes) gives nothing instead of memory for rows that would never come; a header its
// data can fill still decodes, rows past the data's end white.
TEST(PNGReader, MemoryFollowsTheDataNotTheHeader) {
    auto file = [](std::uint32_t width, std::uint32_t height) {
        // Colour type 6 at depth 8; the width and height go big-endian into bytes 4 to 11.
        std::string header("IHDR\0\0\0\0\0\0\0\0\x08\x06\0\0\0", 17);
        for (int k = 0; k < 4; ++k) {
            header[4 + k] = static_cast<char>(width >> (24 - 8 * k));
            header[8 + k] = static_cast<char>(height >> (24 - 8 * k));
        }
        // Holds data for only two rows of 4 RGBA pixels, 1 + 16 bytes each, every byte 0x20.
        const std::string idat = "IDAT" + FlateCompressStr(std::string(2 * (1 + 4 * 4), '\x20'));
        return Chunks({{13, header}, {static_cast<std::uint32_t>(idat.size() - 4), idat}, {0, "IEND"}});
    };
    const std::string claimed = file(4096, 4096);
    TStringStream stream(claimed);
    TPNGReader reader;
    reader.LoadFromStream(stream);
    // The header claims 4096 * 4096 * 4 bytes against 34 inflated ones, so the reader keeps no
    // samples.
    EXPECT_TRUE(reader.ColorSamples.empty());
    EXPECT_TRUE(reader.AlphaSamples.empty());
    TPNGPixels pixels;
    EXPECT_FALSE(DecodePNGPixels(claimed, pixels));
    EXPECT_TRUE(pixels.Pixels.empty());

    // 4 x 6 gives 24 pixels. The two rows present read 0x20 in every byte, and the other four rows
    // are white.
    ASSERT_TRUE(DecodePNGPixels(file(4, 6), pixels));
    EXPECT_EQ(pixels.Pixels.size(), 24u);
    EXPECT_EQ(pixels.Pixels[0], 0x20202020u);
    EXPECT_EQ(pixels.Pixels[23], 0xFFFFFFFFu);
}

}  // namespace
}  // namespace parch
