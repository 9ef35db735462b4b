// Images decoded toward the size they are drawn at: the box filter, and the decoder bounding
// its bitmaps by the device size it is given.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "framework/graphics/Bitmap.h"
#include "pdf/core/ScrivletFilters.h"
#include "pdf/core/ScrivletParser.h"
#include "pdf/core/ScrivletStructure.h"
#include "pdf/images/ScrivletBitmapAccess.h"
#include "pdf/images/ScrivletImageDecoder.h"
#include "pdf/images/ScrivletImageReduction.h"
#include "tests/pdf/images/CodecFixtures.h"
#include "tests/pdf/images/ImageTestSupport.h"

namespace parch {
namespace {

using imagetest::MakeImage;
using imagetest::PaintOnWhite;
using imagetest::PixelRGB;

// Whether two pictures of one size lie within the renderer's tolerance of each other: a mean
// difference of at most 2 of 255 per channel, and at most 1 % of pixels off by more than 64.
::testing::AssertionResult WithinRenderTolerance(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return ::testing::AssertionFailure() << "sizes differ";
    std::int64_t sum = 0, far = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            const std::uint32_t p = PixelRGB(a, x, y), q = PixelRGB(b, x, y);
            int largest = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int d = std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
                sum += d;
                largest = std::max(largest, d);
            }
            far += largest > 64;
        }
    }
    const std::int64_t pixels = std::int64_t{a.Width()} * a.Height();
    const double mean = static_cast<double>(sum) / (3.0 * static_cast<double>(pixels));
    const double farShare = 100.0 * static_cast<double>(far) / static_cast<double>(pixels);
    if (mean <= 2 && farShare <= 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "mean difference " << mean << ", " << farShare << " % far off";
}

// Bytes a decoder may hold for an image drawn width x height beyond its encoded data: one 24-bit
// bitmap of that size and one mask.
std::int64_t DrawnSizeBytes(std::int32_t width, std::int32_t height) {
    return 2 * (static_cast<std::int64_t>(width) * 3 + 3) / 4 * 4 * height;
}

// A decoder loaded from an image of `entries` and raw `data`, told the size it is drawn at.
std::unique_ptr<TPDFImageDecoder> LoadDrawnAt(const std::string& entries, const std::string& data, double width,
                                              double height) {
    TPDFStructure structure;
    auto decoder = std::make_unique<TPDFImageDecoder>();
    decoder->DeviceWidth = width;
    decoder->DeviceHeight = height;
    decoder->LoadFromObject(MakeImage(structure, entries, data));
    return decoder;
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (PixelRGB(a, x, y) != PixelRGB(b, x, y)) return false;
    return true;
}

struct ReductionCase {
    const char* Name;
    std::vector<std::uint8_t> Greys;  // one row
    std::int32_t Width;
    std::vector<std::uint8_t> Expected;
};

// Each target pixel is the rounded mean of the source pixels it covers, also where the sizes
// do not divide.
TEST(ImageReduction, RowReducerAveragesTheSourcePixelsEachTargetPixelCovers) {
    const ReductionCase cases[] = {
        {"halves", {0, 255, 100, 200}, 2, {128, 150}},
        {"uneven spans", {10, 20, 30, 40, 50}, 2, {15, 40}},
        {"one pixel", {0, 0, 0, 255}, 1, {64}},
        {"same width", {7, 9}, 2, {7, 9}},
    };
    for (const ReductionCase& c : cases) {
        const auto sourceWidth = static_cast<std::int32_t>(c.Greys.size());
        // Two equal source rows averaged into one target row.
        TPDFRowReducer reducer(sourceWidth, 2, c.Width, 1);
        for (int copy = 0; copy < 2; ++copy) {
            std::vector<std::uint8_t> row;
            for (const std::uint8_t grey : c.Greys) row.insert(row.end(), 3, grey);
            reducer.AddRow(row.data());
        }
        const std::unique_ptr<TBitmap> reduced = reducer.Finish();
        ASSERT_EQ(reduced->Width(), c.Width) << c.Name;
        ASSERT_EQ(reduced->Height(), 1) << c.Name;
        for (std::int32_t x = 0; x < c.Width; ++x) {
            const std::uint32_t grey = c.Expected[static_cast<std::size_t>(x)];
            EXPECT_EQ(PixelRGB(*reduced, x, 0), grey << 16 | grey << 8 | grey) << c.Name << " pixel " << x;
        }
    }
}

TEST(ImageReduction, SidesShrinkOnlyTowardASmallerDevice) {
    EXPECT_EQ(ReducedSide(1600, 200), 200);
    EXPECT_EQ(ReducedSide(1600, 199.2), 200);  // rounded up: never below the drawn size
    EXPECT_EQ(ReducedSide(1600, 0.3), 1);
    EXPECT_EQ(ReducedSide(1600, 1600), 0);
    EXPECT_EQ(ReducedSide(1600, 2400), 0);
    EXPECT_EQ(ReducedSide(1600, 0), 0);
}

// A 400 x 300 image of alternating red and green columns.
std::string StripedSamples() {
    std::string samples;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            samples += x % 2 ? std::string("\x00\xFF\x00", 3) : std::string("\xFF\x00\x00", 3);
    return samples;
}

struct DeviceCase {
    const char* Name;
    std::string MaskEntry;   // the image's mask, as dictionary text naming object 9
    std::string MaskObject;  // object 9: the entries of a 400 x 300 mask, or empty
    double DeviceWidth, DeviceHeight;
    bool KeepBitmap;
    std::int32_t BitmapWidth, BitmapHeight;  // what the decoder holds after loading
};

// The decoder asks for bitmaps no larger than the device size it was given: the image and its
// mask are averaged down while they are decoded. Data kept for other writers, and images the
// device shows at their own size or larger, keep every pixel.
TEST(ImageReduction, DecoderBoundsItsBitmapsByTheDeviceSize) {
    const std::string softMask = "/Width 400 /Height 300 /ColorSpace /DeviceGray /BitsPerComponent 8";
    const std::string stencilMask = "/Width 400 /Height 300 /ImageMask true";
    const DeviceCase cases[] = {
        {"soft mask", "/SMask 9 0 R", softMask, 100, 75, false, 100, 75},
        {"stencil mask", "/Mask 9 0 R", stencilMask, 100, 75, false, 100, 75},
        {"one side", "/SMask 9 0 R", softMask, 400, 30, false, 400, 30},
        {"rotated device size", "/SMask 9 0 R", softMask, 50, 100, false, 50, 100},
        {"no device size", "/SMask 9 0 R", softMask, 0, 0, false, 400, 300},
        {"drawn larger", "/SMask 9 0 R", softMask, 800, 600, false, 400, 300},
        {"bitmap kept for a writer", "/SMask 9 0 R", softMask, 100, 75, true, 400, 300},
    };
    for (const DeviceCase& c : cases) {
        TPDFStructure structure;
        TPDFStream* image = MakeImage(
            structure, "/Width 400 /Height 300 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
            FlateCompressStr(StripedSamples()));
        const std::string maskBits =
            c.MaskObject == stencilMask ? std::string(300 * 50, '\0') : std::string(400 * 300, '\xFF');
        image->StreamDict->SetValue(c.MaskEntry.substr(1, c.MaskEntry.find(' ') - 1),
                                    MakeImage(structure, c.MaskObject, maskBits));
        TPDFImageDecoder decoder;
        decoder.DeviceWidth = c.DeviceWidth;
        decoder.DeviceHeight = c.DeviceHeight;
        decoder.KeepBitmap = c.KeepBitmap;
        decoder.LoadFromObject(image);
        ASSERT_TRUE(decoder.Bitmap && decoder.MaskBitmap) << c.Name;
        EXPECT_EQ(decoder.Bitmap->Width(), c.BitmapWidth) << c.Name;
        EXPECT_EQ(decoder.Bitmap->Height(), c.BitmapHeight) << c.Name;
        EXPECT_EQ(decoder.MaskBitmap->Width(), c.BitmapWidth) << c.Name;
        EXPECT_EQ(decoder.MaskBitmap->Height(), c.BitmapHeight) << c.Name;
        // Reduced or not, the picture shows the mean of the columns where it is drawn small.
        if (c.BitmapWidth < 400) {
            const std::unique_ptr<TBitmap> picture = PaintOnWhite(decoder);
            const std::uint32_t pixel = PixelRGB(*picture, 200, 150);
            EXPECT_NEAR(static_cast<int>(pixel >> 16), 128, 2) << c.Name;
            EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 128, 2) << c.Name;
            EXPECT_EQ(pixel & 0xFF, 0u) << c.Name;
        }
    }
}

// A one-bit page drawn small is averaged straight from its packed rows into grey at the device
// size, never expanded to colour at its own size.
TEST(ImageReduction, OneBitImagesAreAveragedFromTheirPackedRows) {
    TPDFStructure structure;
    TPDFImageDecoder decoder;
    decoder.DeviceWidth = 100;
    decoder.DeviceHeight = 75;
    // Alternating black and white pixels: 0x55 is 0 1 0 1 ...
    decoder.LoadFromObject(MakeImage(structure, "/Width 400 /Height 300 /ColorSpace /DeviceGray /BitsPerComponent 1",
                                     std::string(50 * 300, '\x55')));
    ASSERT_TRUE(decoder.Bitmap);
    EXPECT_EQ(decoder.Bitmap->Width(), 100);
    EXPECT_EQ(decoder.Bitmap->Height(), 75);
    EXPECT_EQ(PixelRGB(*decoder.Bitmap, 50, 40), 0x808080u);
}

// A Group 4 page drawn small is averaged from its decoded rows, in the colours its parameters
// and Decode array give. Each row of an all-white page codes as a single bit 1.
TEST(ImageReduction, FaxPagesDrawnSmallKeepTheirColours) {
    const struct {
        const char* Name;
        std::string Entries;
        std::uint32_t Pixel;
    } cases[] = {
        {"white runs", "/DecodeParms << /K -1 /Columns 400 >>", 0xFFFFFF},
        {"black is 1", "/DecodeParms << /K -1 /Columns 400 /BlackIs1 true >>", 0x000000},
        {"inverted by Decode", "/DecodeParms << /K -1 /Columns 400 >> /Decode [1 0]", 0x000000},
    };
    for (const auto& c : cases) {
        TPDFStructure structure;
        TPDFImageDecoder decoder;
        decoder.DeviceWidth = 100;
        decoder.DeviceHeight = 75;
        decoder.LoadFromObject(MakeImage(structure,
                                         "/Width 400 /Height 300 /ColorSpace /DeviceGray /BitsPerComponent 1 "
                                         "/Filter /CCITTFaxDecode " +
                                             c.Entries,
                                         std::string(38, '\xFF')));
        ASSERT_TRUE(decoder.Bitmap) << c.Name;
        EXPECT_EQ(decoder.Bitmap->Width(), 100) << c.Name;
        EXPECT_EQ(decoder.Bitmap->Height(), 75) << c.Name;
        EXPECT_EQ(PixelRGB(*decoder.Bitmap, 60, 40), c.Pixel) << c.Name;
    }
}

// Packed one-bit rows are counted, not expanded: the reduced pixels must be those of the same
// rows expanded to their colours and averaged, for sizes that divide and sizes that do not,
// spans past one word, and colours grey (kept as an 8-bit grey ramp) or not.
TEST(ImageReduction, OneBitRowsReduceToTheMeansOfTheirColours) {
    const struct {
        const char* Name;
        std::int32_t SourceWidth, SourceHeight, Width, Height;
        RGBQUAD Zero, One;
    } cases[] = {
        {"halves, black and white", 64, 32, 32, 16, {255, 255, 255, 0}, {0, 0, 0, 0}},
        {"uneven, two greys", 203, 41, 37, 9, {200, 200, 200, 0}, {17, 17, 17, 0}},
        {"uneven, two colours", 203, 41, 37, 9, {255, 0, 0, 0}, {0, 128, 255, 0}},
        {"spans past a word", 1000, 9, 7, 2, {0, 0, 0, 0}, {255, 255, 255, 0}},
        {"one column, colours", 77, 5, 1, 1, {10, 20, 30, 0}, {250, 240, 230, 0}},
    };
    std::mt19937 random(1234);
    for (const auto& c : cases) {
        const std::size_t stride = (static_cast<std::size_t>(c.SourceWidth) + 7) / 8 + 3;
        std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(c.SourceHeight));
        for (std::uint8_t& byte : rows) byte = static_cast<std::uint8_t>(random());
        const std::unique_ptr<TBitmap> counted = ReducedPackedRows(rows.data(), stride, c.SourceWidth, c.SourceHeight,
                                                                   1, {c.Zero, c.One}, c.Width, c.Height);

        TPDFRowReducer expanded(c.SourceWidth, c.SourceHeight, c.Width, c.Height);
        for (std::int32_t y = 0; y < c.SourceHeight; ++y) {
            std::vector<std::uint8_t> row;
            for (std::int32_t x = 0; x < c.SourceWidth; ++x) {
                const bool one =
                    (rows[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
                const RGBQUAD& color = one ? c.One : c.Zero;
                row.insert(row.end(), {color.rgbBlue, color.rgbGreen, color.rgbRed});
            }
            expanded.AddRow(row.data());
        }
        const std::unique_ptr<TBitmap> expected = expanded.Finish();
        ASSERT_EQ(counted->Width(), c.Width) << c.Name;
        ASSERT_EQ(counted->Height(), c.Height) << c.Name;
        const bool grey = c.Zero.rgbRed == c.Zero.rgbGreen && c.One.rgbRed == c.One.rgbGreen &&
                          c.Zero.rgbGreen == c.Zero.rgbBlue && c.One.rgbGreen == c.One.rgbBlue;
        EXPECT_EQ(counted->PixelFormat(), grey ? pf8bit : pf24bit) << c.Name;
        int differing = 0;
        for (std::int32_t y = 0; y < c.Height; ++y)
            for (std::int32_t x = 0; x < c.Width; ++x)
                differing += PixelRGB(*counted, x, y) != PixelRGB(*expected, x, y);
        EXPECT_EQ(differing, 0) << c.Name;
    }
}

// A JBIG2 page drawn small is averaged straight from the decoder's rows: the same pixels as the
// page decoded whole and then reduced, in the colours the Decode array gives.
TEST(ImageReduction, JBIG2PagesDrawnSmallAreThoseDecodedWholeAndReduced) {
    const std::filesystem::path fixture =
        std::filesystem::path(PARCH_SOURCE_DIR) / "tests/pdf/images/JBIG2Fixtures/generic_t0.jb2";
    std::ifstream file(fixture, std::ios::binary);
    ASSERT_TRUE(file) << fixture;
    const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const char* decode : {"", "/Decode [1 0]"}) {
        const auto load = [&](double deviceWidth, double deviceHeight) {
            TPDFStructure structure;
            auto decoder = std::make_unique<TPDFImageDecoder>();
            decoder->DeviceWidth = deviceWidth;
            decoder->DeviceHeight = deviceHeight;
            decoder->LoadFromObject(MakeImage(
                structure,
                std::string("/Width 150 /Height 44 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode ") +
                    decode,
                data));
            return decoder;
        };
        const std::unique_ptr<TPDFImageDecoder> whole = load(0, 0);
        ASSERT_TRUE(whole->Bitmap && whole->Bitmap->Width() > 7 && whole->Bitmap->Height() > 5) << decode;
        const std::int32_t width = whole->Bitmap->Width() / 3, height = whole->Bitmap->Height() / 5;
        const std::unique_ptr<TBitmap> expected = ReducedBitmap(*whole->Bitmap, width, height);
        const std::unique_ptr<TPDFImageDecoder> small = load(width, height);
        ASSERT_TRUE(small->Bitmap) << decode;
        ASSERT_EQ(small->Bitmap->Width(), width) << decode;
        ASSERT_EQ(small->Bitmap->Height(), height) << decode;
        int differing = 0, dark = 0;
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                differing += PixelRGB(*small->Bitmap, x, y) != PixelRGB(*expected, x, y);
                dark += (PixelRGB(*small->Bitmap, x, y) & 0xFF) < 128;
            }
        }
        EXPECT_EQ(differing, 0) << decode;
        EXPECT_GT(dark, 0) << decode;  // the page is not blank
    }
}

// JPEG pictures drawn small are decoded at the smallest of libjpeg's scales that is not below the
// drawn size and averaged as their rows come: the decoder holds no more than the drawn size, and
// the pixels are those of the picture decoded whole and then reduced, within the renderer's
// tolerance. Drawn at their size or larger they keep every pixel.
TEST(ImageReduction, JPEGDrawnSmallIsDecodedTowardItsDrawnSize) {
    const std::string rgb = "/Width 120 /Height 80 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode";
    const std::string cmyk = "/Width 120 /Height 24 /ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter /DCTDecode";
    const struct {
        const char* Fixture;
        std::string Entries;
        std::int32_t Width, Height;
    } cases[] = {
        {"dct_rgb.data", rgb, 30, 20},   // a quarter, exactly
        {"dct_rgb.data", rgb, 50, 33},   // half, then averaged
        {"dct_rgb.data", rgb, 120, 11},  // one side only
        {"dct_gray.data", "/Width 120 /Height 80 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode", 15,
         10},  // an eighth
        {"dct_progressive.data", rgb, 40, 27},
        {"dct_rgb_decode.data", rgb + " /Decode [1 0 0 1 0 1]", 30, 20},
        {"dct_cmyk_adobe.data", cmyk + " /Decode [1 0 1 0 1 0 1 0]", 30, 6},
        {"dct_ycck_plain.data", cmyk, 60, 12},
        {"dct_stretched.data", rgb, 30, 20},  // a 60 x 40 picture: half of it
        {"dct_stretched.data", rgb, 90, 60},  // larger than the picture: stretched whole, then reduced
        {"dct_rgb.data", rgb, 120, 80},       // its own size
        {"dct_rgb.data", rgb, 240, 160},      // drawn larger
    };
    for (const auto& c : cases) {
        const std::string data = test::ReadCodecFile(c.Fixture);
        const std::string name =
            std::string(c.Fixture) + " at " + std::to_string(c.Width) + "x" + std::to_string(c.Height);
        const std::unique_ptr<TPDFImageDecoder> whole = LoadDrawnAt(c.Entries, data, 0, 0);
        const std::unique_ptr<TPDFImageDecoder> drawn = LoadDrawnAt(c.Entries, data, c.Width, c.Height);
        ASSERT_TRUE(whole->Bitmap && drawn->Bitmap) << name;
        const std::int32_t width = std::min(c.Width, whole->Width), height = std::min(c.Height, whole->Height);
        ASSERT_EQ(drawn->Bitmap->Width(), width) << name;
        ASSERT_EQ(drawn->Bitmap->Height(), height) << name;
        EXPECT_LE(drawn->GetDataSize(), static_cast<std::int64_t>(data.size()) + DrawnSizeBytes(width, height)) << name;
        if (width == whole->Width && height == whole->Height)
            EXPECT_TRUE(SamePixels(*drawn->Bitmap, *whole->Bitmap)) << name;
        else
            EXPECT_TRUE(WithinRenderTolerance(*drawn->Bitmap, *ReducedBitmap(*whole->Bitmap, width, height))) << name;
    }
}

// A damaged JPEG drawn small reads no further than its data: cut short it keeps its drawn size
// (libjpeg fills what is missing, as for the whole picture); with a broken header it fails as
// the whole decode does, leaving the decoder empty.
TEST(ImageReduction, DamagedJPEGDrawnSmallStaysWithinItsData) {
    const std::string rgb = "/Width 120 /Height 80 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode";
    for (const char* fixture : {"dct_rgb.data", "dct_progressive.data"}) {
        const std::string data = test::ReadCodecFile(fixture);
        const std::unique_ptr<TPDFImageDecoder> cut = LoadDrawnAt(rgb, data.substr(0, data.size() / 2), 30, 20);
        ASSERT_TRUE(cut->Bitmap) << fixture;
        EXPECT_EQ(cut->Bitmap->Width(), 30) << fixture;
        EXPECT_EQ(cut->Bitmap->Height(), 20) << fixture;

        TPDFStructure structure;
        TPDFImageDecoder broken;
        broken.DeviceWidth = 30;
        broken.DeviceHeight = 20;
        broken.LoadFromObject(MakeImage(structure, rgb, data.substr(0, 2) + std::string(64, '\x11')));
        EXPECT_FALSE(broken.Drawable) << fixture;
        EXPECT_FALSE(broken.Bitmap) << fixture;
    }
}

// A 400 x 300 stencil whose left half paints and whose right half paints every other column.
std::string HalfStripedStencil() {
    std::string samples;
    for (int y = 0; y < 300; ++y) samples += std::string(25, '\x00') + std::string(25, '\x55');
    return samples;
}

// A stencil drawn small is held as its coverage at the drawn size, counted from its packed rows,
// and painted in each fill colour it is drawn with as the whole stencil painted and then reduced
// would be. Drawn at its size or larger it is painted as before, pixel for pixel.
TEST(ImageReduction, StencilsDrawnSmallAreHeldAsTheirCoverage) {
    const struct {
        const char* Name;
        std::string Entries;
        std::int32_t Width, Height;
    } cases[] = {
        {"quarter", "", 100, 75},
        {"inverted by Decode", " /Decode [1 0]", 100, 75},
        {"uneven", "", 37, 29},
        {"one side", "", 400, 30},
        {"inflated by rows", " /Filter /FlateDecode", 100, 75},
        {"drawn larger", "", 800, 600},
    };
    const std::string samples = HalfStripedStencil();
    for (const auto& c : cases) {
        const std::string entries = "/Width 400 /Height 300 /ImageMask true" + c.Entries;
        const std::string data = c.Entries.find("Flate") != std::string::npos ? FlateCompressStr(samples) : samples;
        const std::unique_ptr<TPDFImageDecoder> whole = LoadDrawnAt(entries, data, 0, 0);
        const std::unique_ptr<TPDFImageDecoder> drawn = LoadDrawnAt(entries, data, c.Width, c.Height);
        const std::int32_t width = std::min(c.Width, 400), height = std::min(c.Height, 300);
        EXPECT_LE(drawn->GetDataSize(), static_cast<std::int64_t>(data.size()) + DrawnSizeBytes(width, height))
            << c.Name;
        // Painted twice, in two colours: the second colour replaces the first.
        for (const TColor fill : {TColor{0x0000FF}, TColor{0xFF8000}}) {
            const std::unique_ptr<TBitmap> expected =
                ReducedBitmap(*PaintOnWhite(*whole, fill, 400, 300), width, height);
            const std::unique_ptr<TBitmap> painted = PaintOnWhite(*drawn, fill, width, height);
            if (width == 400 && height == 300)
                EXPECT_TRUE(SamePixels(*painted, *expected)) << c.Name;
            else
                EXPECT_TRUE(WithinRenderTolerance(*painted, *expected)) << c.Name << " fill " << fill;
        }
    }
}

// An image keyed by a colour range is masked from the same rows it is decoded from, and drawn
// small both are averaged to the drawn size; the keyed-out colour leaves no trace in the means.
// Painted, it looks as the whole image masked and then reduced does.
TEST(ImageReduction, ColourKeyedImagesDrawnSmallAreMaskedAtTheirDrawnSize) {
    // Red and green columns; the key takes out pure green.
    const std::string entries =
        "/Width 400 /Height 300 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Mask [0 0 255 255 0 0]";
    const struct {
        const char* Name;
        bool Inflated;
        std::int32_t Width, Height;
    } cases[] = {
        {"quarter", false, 100, 75},  {"inflated by rows", true, 100, 75}, {"uneven", true, 37, 29},
        {"one side", false, 400, 30}, {"own size", true, 400, 300},        {"drawn larger", false, 800, 600},
    };
    for (const auto& c : cases) {
        const std::string data = c.Inflated ? FlateCompressStr(StripedSamples()) : StripedSamples();
        const std::string filtered = entries + (c.Inflated ? " /Filter /FlateDecode" : "");
        const std::unique_ptr<TPDFImageDecoder> whole = LoadDrawnAt(filtered, data, 0, 0);
        const std::unique_ptr<TPDFImageDecoder> drawn = LoadDrawnAt(filtered, data, c.Width, c.Height);
        const std::int32_t width = std::min(c.Width, 400), height = std::min(c.Height, 300);
        ASSERT_TRUE(drawn->Bitmap && drawn->MaskBitmap) << c.Name;
        EXPECT_EQ(drawn->MaskBitmap->Width(), width) << c.Name;
        EXPECT_EQ(drawn->MaskBitmap->Height(), height) << c.Name;
        EXPECT_LE(drawn->GetDataSize(), static_cast<std::int64_t>(data.size()) + DrawnSizeBytes(width, height))
            << c.Name;
        const std::unique_ptr<TBitmap> expected = ReducedBitmap(*PaintOnWhite(*whole, 0, 400, 300), width, height);
        const std::unique_ptr<TBitmap> painted = PaintOnWhite(*drawn, 0, width, height);
        if (width == 400 && height == 300)
            EXPECT_TRUE(SamePixels(*painted, *expected)) << c.Name;
        else
            EXPECT_TRUE(WithinRenderTolerance(*painted, *expected)) << c.Name;
        // Half the columns red, half keyed out: light red where drawn small, never a green tint.
        const std::uint32_t middle = PixelRGB(*painted, width / 2, height / 2);
        if (width < 400 && 400 % width == 0) {
            EXPECT_NEAR(static_cast<int>((middle >> 8) & 0xFF), 128, 4) << c.Name;
        }
        EXPECT_EQ(middle >> 16, 0xFFu) << c.Name;
    }
}

}  // namespace
}  // namespace parch
