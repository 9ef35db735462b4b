// The image decoder on small images made in memory: samples of every depth and colour space,
// Decode arrays, Indexed look-ups, colour keys, masks, damaged sizes and the data it keeps.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "CodecFixtures.h"
#include "base/Streams.h"
#include "framework/graphics/Bitmap.h"
#include "pdf/core/ScrivletFilters.h"
#include "pdf/core/ScrivletParser.h"
#include "pdf/core/ScrivletStructure.h"
#include "pdf/graphics/ScrivletImageSurface.h"
#include "pdf/images/ScrivletImageDecoder.h"
#include "pdf/images/ScrivletPNG.h"
#include "tests/pdf/images/ImageTestSupport.h"

namespace parch {
namespace {

using imagetest::MakeImage;
using imagetest::PaintOnWhite;
using imagetest::PixelRGB;

struct Decoded {
    std::unique_ptr<TPDFImageDecoder> Decoder;
    std::unique_ptr<TBitmap> Picture;
    std::uint32_t At(int x, int y) const { return PixelRGB(*Picture, x, y); }
};

Decoded Decode(const std::string& entries, const std::string& data, TColor fill = 0) {
    TPDFStructure structure;
    Decoded result;
    result.Decoder = std::make_unique<TPDFImageDecoder>();
    result.Decoder->LoadFromObject(MakeImage(structure, entries, data));
    result.Picture = PaintOnWhite(*result.Decoder, fill);
    return result;
}

std::string HexDigitsOf(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char byte : bytes) {
        text.push_back(digits[static_cast<std::uint8_t>(byte) >> 4]);
        text.push_back(digits[static_cast<std::uint8_t>(byte) & 15]);
    }
    return text;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes.push_back(static_cast<char>(v));
    return bytes;
}

// --- Samples -----------------------------------------------------------------------------------

struct SampleCase {
    std::string Name;
    std::string Entries;
    std::string Data;
    std::uint32_t First;   // pixel (0, 0) as 0xRRGGBB
    std::uint32_t Second;  // pixel (1, 0)
};

class ImageSamples : public ::testing::TestWithParam<SampleCase> {};

TEST_P(ImageSamples, PixelsFollowDepthSpaceAndDecode) {
    const SampleCase& c = GetParam();
    const Decoded d = Decode("/Width 2 /Height 1 " + c.Entries, c.Data);
    ASSERT_TRUE(d.Decoder->Drawable);
    EXPECT_EQ(d.At(0, 0), c.First);
    EXPECT_EQ(d.At(1, 0), c.Second);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageSamples,
    ::testing::Values(
        SampleCase{"Grey1", "/ColorSpace /DeviceGray /BitsPerComponent 1", Bytes({0x40}), 0x000000, 0xFFFFFF},
        SampleCase{"Grey1Inverted", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]", Bytes({0x40}),
                   0xFFFFFF, 0x000000},
        SampleCase{"Grey2", "/ColorSpace /DeviceGray /BitsPerComponent 2", Bytes({0x90}), 0xAAAAAA, 0x555555},
        SampleCase{"Grey4", "/ColorSpace /DeviceGray /BitsPerComponent 4", Bytes({0x5F}), 0x555555, 0xFFFFFF},
        SampleCase{"Grey16KeepsHighByte", "/ColorSpace /DeviceGray /BitsPerComponent 16",
                   Bytes({0x12, 0x34, 0xFF, 0x00}), 0x121212, 0xFFFFFF},
        // Decode is applied by value, not by its first characters.
        // A malformed Decode array counts by the pairs of numbers it starts with.
        SampleCase{"GreyDecodeOfOddLength", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0 0]",
                   Bytes({0, 255}), 0xFFFFFF, 0x000000},
        SampleCase{"GreyDecodeEndingInANonNumber", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0 /x]",
                   Bytes({0, 255}), 0xFFFFFF, 0x000000},
        SampleCase{"GreyHalfDecode", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0.5]", Bytes({0, 255}),
                   0xFFFFFF, 0x808080},
        SampleCase{"RGBDecodePerComponent", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [1 0 0 1 1 0]",
                   Bytes({0, 0, 0, 255, 255, 255}), 0xFF00FF, 0x00FF00},
        SampleCase{"RGB4", "/ColorSpace /DeviceRGB /BitsPerComponent 4", Bytes({0xF0, 0x5A, 0x12, 0x30}), 0xFF0055,
                   0xAA1122},
        SampleCase{"CalRGBIsRGB", "/ColorSpace [/CalRGB << >>] /BitsPerComponent 8", Bytes({1, 2, 3, 4, 5, 6}),
                   0x010203, 0x040506},
        SampleCase{"CMYKThroughManager", "/ColorSpace /DeviceCMYK /BitsPerComponent 8",
                   Bytes({0, 0, 0, 0, 0, 0, 0, 255}), 0xFFFFFF, 0x231F20},
        SampleCase{"CMYKDecodeInverts", "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Decode [1 0 1 0 1 0 1 0]",
                   Bytes({255, 255, 255, 255, 255, 255, 255, 0}), 0xFFFFFF, 0x231F20},
        SampleCase{"IndexedClampsToHival", "/ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>] /BitsPerComponent 8",
                   Bytes({0, 7}), 0xFF0000, 0x00FF00},
        SampleCase{"IndexedDecodeReversesIndices",
                   "/ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>] /BitsPerComponent 1 /Decode [1 0]",
                   Bytes({0x40}), 0x00FF00, 0xFF0000},
        SampleCase{"IndexedWithoutHivalIsBlack", "/ColorSpace [/Indexed /DeviceRGB /x <FF0000>] /BitsPerComponent 8",
                   Bytes({0, 0}), 0x000000, 0x000000},
        SampleCase{"IndexedShortLookupIsBlack", "/ColorSpace [/Indexed /DeviceGray 3 <80>] /BitsPerComponent 8",
                   Bytes({0, 2}), 0x808080, 0x000000},
        // Palettes over spaces with a tint transform: each entry's tints go through the
        // transform (a Separation base too, which the PDF format allows and the peers draw).
        SampleCase{"IndexedOverDeviceN",
                   "/ColorSpace [/Indexed [/DeviceN [/A] /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1]"
                   " /C1 [1 0 0] /N 1 >>] 1 <00FF>] /BitsPerComponent 8",
                   Bytes({0, 1}), 0xFFFFFF, 0xFF0000},
        SampleCase{"IndexedOverSeparation",
                   "/ColorSpace [/Indexed [/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1]"
                   " /C1 [0 0 1] /N 1 >>] 1 <00FF>] /BitsPerComponent 8",
                   Bytes({1, 0}), 0x0000FF, 0xFFFFFF},
        SampleCase{"PatternIsBlack", "/ColorSpace /Pattern /BitsPerComponent 8", Bytes({200, 100}), 0x000000, 0x000000},
        SampleCase{
            "LabWhiteAndBlack",
            "/ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127] >>] /BitsPerComponent 8",
            Bytes({255, 128, 128, 0, 128, 128}), 0xFFFFFF, 0x000000},
        SampleCase{
            "SeparationTint",
            "/ColorSpace [/Separation /Spot /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]"
            " /BitsPerComponent 8",
            Bytes({0, 255}), 0xFFFFFF, 0x000000}),
    [](const auto& info) { return info.param.Name; });

// DeviceN samples of one to nine components, each pixel the colour its own component values
// give, whether its neighbour had the same values or others (colours are remembered per value).
// The tint transforms put components straight into red, green and blue.
TEST(ImageDecoder, DeviceNPixelsTakeTheColourOfTheirOwnComponents) {
    const struct {
        const char* name;
        int components;
        const char* transform;
        std::vector<int> a, b;  // component bytes of the two colours
        std::uint32_t colourA, colourB;
    } cases[] = {
        {"one component", 1, "{ dup dup }", {0x40}, {0xC0}, 0x404040, 0xC0C0C0},
        {"two components", 2, "{ 0 }", {0x10, 0x20}, {0xFF, 0x01}, 0x102000, 0xFF0100},
        {"three components", 3, "{ }", {1, 2, 3}, {0xFE, 0x80, 0}, 0x010203, 0xFE8000},
        // Eight bytes of 255 pack into every bit of the number the colours are remembered by.
        {"eight components", 8, "{ 7 index 5 index 2 index 11 3 roll pop pop pop pop pop pop pop pop }",
         {0x10, 0, 0, 0x20, 0, 0, 0, 0x30}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x102030, 0xFFFFFF},
        {"nine components", 9, "{ 8 index 5 index 2 index 12 3 roll pop pop pop pop pop pop pop pop pop }",
         {0x10, 0, 0, 0, 0x20, 0, 0, 0, 0x30}, {0xFF, 9, 9, 9, 0, 9, 9, 9, 0x80}, 0x102030, 0xFF0080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string names, domain;
        for (int k = 0; k < c.components; ++k) {
            names += " /C" + std::to_string(k);
            domain += " 0 1";
        }
        std::string samples;
        for (const std::vector<int>* pixel : {&c.a, &c.a, &c.b, &c.a})
            for (int byte : *pixel) samples.push_back(static_cast<char>(byte));
        TPDFStructure structure;
        TPDFStream* transform = structure.NewStream(c.transform, false);
        transform->SetDictionary(
            AsDictionary(ParseObject(structure, "<< /FunctionType 4 /Domain [" + domain + " ] /Range [0 1 0 1 0 1] >>")));
        transform->SetRawData(c.transform);
        structure.OnIndirectLookup = [transform](TPDFIndRef*, std::int32_t, std::int32_t) -> TPDFObject* {
            return transform;
        };
        TPDFImageDecoder decoder;
        decoder.LoadFromObject(MakeImage(structure,
                                         "/Width 4 /Height 1 /BitsPerComponent 8 /ColorSpace [/DeviceN [" + names +
                                             " ] /DeviceRGB 7 0 R]",
                                         samples));
        ASSERT_TRUE(decoder.Drawable);
        const auto picture = PaintOnWhite(decoder);
        EXPECT_EQ(PixelRGB(*picture, 0, 0), c.colourA);
        EXPECT_EQ(PixelRGB(*picture, 1, 0), c.colourA);
        EXPECT_EQ(PixelRGB(*picture, 2, 0), c.colourB);
        EXPECT_EQ(PixelRGB(*picture, 3, 0), c.colourA);
    }
}

TEST(ImageDecoder, IndexedBaseThatIsIndexedDrawsNothingInsteadOfRecursing) {
    TPDFStructure structure;
    TPDFArray* space = AsArray(ParseObject(structure, "[/Indexed /DeviceRGB 1 <FF000000FF00>]"));
    space->ReplaceItem(1, space);  // the base is the array itself
    TPDFStream* image = MakeImage(structure, "/Width 1 /Height 1 /BitsPerComponent 8", Bytes({0}));
    image->StreamDict->SetValue("ColorSpace", space);
    TPDFImageDecoder decoder;
    decoder.LoadFromObject(image);
    EXPECT_EQ(decoder.BaseColorSpace, TPDFImageColorSpace::None);
    const std::unique_ptr<TBitmap> picture = PaintOnWhite(decoder);
    EXPECT_EQ(PixelRGB(*picture, 0, 0), 0x000000u);
}

TEST(ImageDecoder, SizesBeyondTheBoundLeaveTheImageUndrawn) {
    for (const char* entries : {"/Width 65535 /Height 65535 /ColorSpace /DeviceRGB /BitsPerComponent 16",
                                "/Width 2000000000 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
                                "/Width -5 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
                                "/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 3"}) {
        TPDFStructure structure;
        TPDFImageDecoder decoder;
        decoder.LoadFromObject(MakeImage(structure, entries, std::string(16, '\x7F')));
        EXPECT_FALSE(decoder.Drawable) << entries;
    }
}

// Data that cannot be decoded stays inside the decoder, which is left empty and draws nothing:
// a filter chain inflating past what a 1 x 1 image can hold, a JPEG that is none. Nothing
// reaches the caller, so the page the image stands on goes on.
TEST(ImageDecoder, DataThatCannotBeDecodedLeavesTheDecoderEmpty) {
    const struct {
        const char* name;
        std::string entries;
        std::string data;
    } cases[] = {
        {"a filter chain past the image's bound",
         "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter [/FlateDecode /FlateDecode]",
         FlateCompressStr(FlateCompressStr(std::string(8 << 20, '\0')))},
        {"a JPEG that is none", "/Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
         "\xFF\xD8\xFF\xE0 not really"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPDFStructure structure;
        TPDFImageDecoder decoder;
        EXPECT_NO_THROW(decoder.LoadFromObject(MakeImage(structure, c.entries, c.data)));
        EXPECT_FALSE(decoder.Drawable);
        EXPECT_FALSE(decoder.Bitmap);
        EXPECT_FALSE(decoder.EncodedStream);
    }
}

// JPEGDecode is a name writers give the DCT filter: an image under it draws its JPEG as one under
// DCTDecode does, not its compressed bytes taken for samples.
TEST(ImageDecoder, JPEGDecodeNamesTheDCTFilter) {
    const std::string jpeg = test::ReadCodecFile("dct_gray.data");
    const std::string entries = "/Width 120 /Height 80 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter ";
    const Decoded dct = Decode(entries + "/DCTDecode", jpeg);
    const Decoded named = Decode(entries + "/JPEGDecode", jpeg);
    ASSERT_TRUE(dct.Decoder->Drawable);
    ASSERT_TRUE(named.Decoder->Drawable);
    for (int y = 0; y < 80; y += 7)
        for (int x = 0; x < 120; x += 7) ASSERT_EQ(named.At(x, y), dct.At(x, y)) << x << "," << y;
}

// A colour space of a name that names none gives the samples no colour: the image is left out
// rather than painted black. Known spaces and stencils still draw.
TEST(ImageDecoder, UnknownColourSpaceNameLeavesTheImageUndrawn) {
    const std::pair<const char*, bool> cases[] = {
        {"/ColorSpace /DeviceRBG /BitsPerComponent 8", false},
        {"/ColorSpace /CS0 /BitsPerComponent 8", false},
        {"/ColorSpace /DeviceRGB /BitsPerComponent 8", true},
        {"/ColorSpace /Foo /ImageMask true", true},
    };
    for (const auto& [entries, drawn] : cases) {
        TPDFStructure structure;
        TPDFImageDecoder decoder;
        decoder.LoadFromObject(
            MakeImage(structure, std::string("/Width 2 /Height 2 ") + entries, std::string(12, '\x7F')));
        EXPECT_EQ(decoder.Drawable, drawn) << entries;
    }
}

// An ICC-based space whose profile names an alternate that is no device space (CalRGB without
// its dictionary, an unknown name) takes its space from the profile's component count.
TEST(ImageDecoder, ProfileAlternatesOfNoDeviceSpaceFallBackOnTheComponentCount) {
    const struct {
        const char* profile;
        std::string samples;
        std::uint32_t colour;
    } cases[] = {
        {"/N 3 /Alternate /CalRGB", Bytes({255, 0, 0}), 0xFF0000},
        {"/N 3 /Alternate /Unheard", Bytes({0, 0, 255}), 0x0000FF},
        {"/N 1 /Alternate /Lab", Bytes({128}), 0x808080},
        {"/N 3 /Alternate /DeviceRGB", Bytes({0, 255, 0}), 0x00FF00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        TPDFStructure structure;
        TPDFStream* profile = structure.NewStream("", false);
        profile->SetDictionary(AsDictionary(ParseObject(structure, std::string("<< ") + c.profile + " >>")));
        structure.OnIndirectLookup = [profile](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
            return number == 5 ? profile : nullptr;
        };
        TPDFImageDecoder decoder;
        decoder.LoadFromObject(MakeImage(
            structure, "/Width 1 /Height 1 /ColorSpace [/ICCBased 5 0 R] /BitsPerComponent 8", c.samples));
        ASSERT_TRUE(decoder.Drawable);
        EXPECT_EQ(PixelRGB(*PaintOnWhite(decoder), 0, 0), c.colour);
    }
}

// A picture kept as a bitmap until it is first drawn (a one-bit page) is held only as the stream
// drawn from afterwards: the bitmap is given back, and later drawings show the same pixels.
TEST(ImageDecoder, ABitmapDrawnOnceIsHeldOnlyAsItsStream) {
    TPDFStructure structure;
    TPDFImageDecoder decoder;
    // 0x55: black and white pixels in turn.
    decoder.LoadFromObject(
        MakeImage(structure, "/Width 8 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1", std::string(2, '\x55')));
    ASSERT_TRUE(decoder.Bitmap);
    const std::unique_ptr<TBitmap> first = PaintOnWhite(decoder);
    EXPECT_EQ(decoder.Bitmap, nullptr);
    ASSERT_NE(decoder.EncodedStream, nullptr);
    EXPECT_EQ(decoder.GetDataSize(), decoder.EncodedStream->GetSize() + static_cast<std::int64_t>(decoder.Data.size()));
    const std::unique_ptr<TBitmap> second = PaintOnWhite(decoder);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(PixelRGB(*first, x, 1), x % 2 ? 0xFFFFFFu : 0x000000u) << x;
        EXPECT_EQ(PixelRGB(*second, x, 1), PixelRGB(*first, x, 1)) << x;
    }
}

// A masked image and its soft mask are inflated a row at a time into their bitmaps: neither
// keeps the inflated samples, and the picture is the same.
TEST(ImageDecoder, MaskedImagesKeepNoInflatedSamples) {
    TPDFStructure structure;
    std::string samples, opacity;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            samples += std::string("\x00\x00\xFF", 3);           // blue
            opacity += static_cast<char>(x < 20 ? 0xFF : 0x00);  // left half opaque
        }
    }
    TPDFStream* image =
        MakeImage(structure, "/Width 40 /Height 30 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                  FlateCompressStr(samples));
    image->StreamDict->SetValue(
        "SMask",
        MakeImage(structure, "/Width 40 /Height 30 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                  FlateCompressStr(opacity)));
    TPDFImageDecoder decoder;
    decoder.LoadFromObject(image);
    ASSERT_TRUE(decoder.Bitmap && decoder.MaskBitmap);
    EXPECT_EQ(decoder.MaskKind, kMaskSoft);
    EXPECT_TRUE(decoder.Data.empty());
    const std::unique_ptr<TBitmap> picture = PaintOnWhite(decoder);
    EXPECT_EQ(PixelRGB(*picture, 5, 15), 0x0000FFu);
    EXPECT_EQ(PixelRGB(*picture, 35, 15), 0xFFFFFFu);
}

// Predicted Flate data undone a row at a time as it inflates gives the bytes of the whole
// stream inflated and then undone: every predictor kind (TIFF, and PNG with rows of every filter
// type and an unknown one), one to sixteen bits, and a cut stream, whose short row and the rows
// after it are zero as the whole decode drops and extends them.
TEST(ImageDecoder, PredictedRowsInflatedOneByOneAreTheWholeStreamsRows) {
    const struct {
        const char* Name;
        TPDFPredictorParms Parms;
        bool Cut;
    } cases[] = {
        {"TIFF, 1 bit", {2, 1, 1, 37}, false},      {"TIFF, 8 bits RGB", {2, 3, 8, 20}, false},
        {"TIFF, 16 bits", {2, 2, 16, 9}, false},    {"PNG, 1 bit", {10, 1, 1, 37}, false},
        {"PNG, 8 bits RGB", {15, 3, 8, 20}, false}, {"PNG, 16 bits", {12, 2, 16, 9}, false},
        {"PNG, cut short", {11, 3, 8, 20}, true},   {"TIFF, cut short", {2, 1, 8, 33}, true},
    };
    std::mt19937 random(77);
    for (const auto& c : cases) {
        const std::size_t rowLength = PredictorRowLength(c.Parms);
        ASSERT_GT(rowLength, 0u) << c.Name;
        const bool png = c.Parms.Predictor >= 10;
        constexpr std::size_t kRows = 40;
        std::string coded;
        for (std::size_t r = 0; r < kRows; ++r) {
            // PNG rows name their filter: each kind in turn, and now and then one that is none.
            if (png) coded += static_cast<char>(r % 7 == 6 ? 9 : r % 5);
            for (std::size_t i = 0; i < rowLength; ++i) coded += static_cast<char>(random());
        }
        std::string data = FlateCompressStr(coded);
        if (c.Cut) data.resize(data.size() / 2);
        std::string whole = FlateDecodePredicted(data, c.Parms);
        whole.resize(kRows * rowLength, '\0');
        TPDFFlateRowReader reader(data, rowLength, c.Parms);
        std::string rows;
        for (std::size_t r = 0; r < kRows; ++r) rows.append(reinterpret_cast<const char*>(reader.NextRow()), rowLength);
        EXPECT_EQ(rows, whole) << c.Name;
        if (c.Cut) {
            EXPECT_NE(rows.substr(0, rowLength), std::string(rowLength, '\0')) << c.Name;
        }
    }
}

// An image whose PNG-predicted rows are its own is decoded a row at a time: no inflated copy
// of its samples stays with it.
TEST(ImageDecoder, PredictedImagesAreInflatedByTheRow) {
    TPDFStructure structure;
    // Two rows of four grey samples: Sub, then Up.
    const std::string coded("\x01\x10\x10\x10\x10\x02\x01\x02\x03\x04", 10);
    TPDFImageDecoder decoder;
    decoder.KeepBitmap = true;
    decoder.LoadFromObject(MakeImage(structure,
                                     "/Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter "
                                     "/FlateDecode /DecodeParms << /Predictor 15 /Columns 4 >>",
                                     FlateCompressStr(coded)));
    ASSERT_TRUE(decoder.Bitmap);
    EXPECT_TRUE(decoder.Data.empty());
    const std::uint32_t expected[2][4] = {{0x10, 0x20, 0x30, 0x40}, {0x11, 0x22, 0x33, 0x44}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelRGB(*decoder.Bitmap, x, y), expected[y][x] * 0x010101u) << x << y;
}

TEST(ImageDecoder, ShortDataIsExtendedAndUnmaskedImagesAreKeptAsPNG) {
    TPDFStructure structure;
    TPDFImageDecoder decoder;
    decoder.LoadFromObject(
        MakeImage(structure, "/Width 3 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                  FlateCompressStr(Bytes({255, 0, 0}))));
    ASSERT_TRUE(decoder.Drawable);
    EXPECT_EQ(decoder.Bitmap, nullptr);
    ASSERT_NE(decoder.EncodedStream, nullptr);
    EXPECT_EQ(decoder.EncodedKind, kEncodedPNG);
    EXPECT_EQ(decoder.GetDataSize(), decoder.EncodedStream->GetSize());
    const std::unique_ptr<TBitmap> picture = PaintOnWhite(decoder);
    EXPECT_EQ(PixelRGB(*picture, 0, 0), 0xFF0000u);
    EXPECT_EQ(PixelRGB(*picture, 2, 1), 0x000000u);
}

// Unfiltered samples are read where the stream holds them: decoding (short data extended with
// black, a soft mask of the same stream, the decoder kept or gone) never changes the document.
TEST(ImageDecoder, UnfilteredSamplesLeaveTheStreamAsItWas) {
    for (const std::string& data : {Bytes({255, 0, 0, 0, 255, 0}), Bytes({255, 0, 0, 0})}) {
        TPDFStructure structure;
        TPDFStream* image = MakeImage(structure, "/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8", data);
        image->StreamDict->SetValue(
            "SMask",
            MakeImage(structure, "/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", Bytes({255, 255})));
        for (const bool keepBitmap : {false, true}) {
            TPDFImageDecoder decoder;
            decoder.KeepBitmap = keepBitmap;
            decoder.LoadFromObject(image);
            ASSERT_TRUE(decoder.Drawable);
            const std::unique_ptr<TBitmap> picture = PaintOnWhite(decoder);
            EXPECT_EQ(PixelRGB(*picture, 0, 0), 0xFF0000u);
            EXPECT_EQ(PixelRGB(*picture, 1, 0), data.size() == 6 ? 0x00FF00u : 0x000000u);
            EXPECT_EQ(image->Data, data);
        }
    }
}

// Samples inflated a row at a time read as the whole inflated data does, extended with zeros:
// whole streams, cut ones, empty ones and those whose header claims a window zlib refuses.
TEST(ImageDecoder, RowByRowInflatingReadsWhatWholeInflatingDoes) {
    std::string samples;
    for (int i = 0; i < 7000; ++i) samples += static_cast<char>((i * 7) ^ (i >> 5));
    const std::string whole = FlateCompressStr(samples);
    std::string overstated = whole;
    overstated[0] = static_cast<char>(0x88);  // deflate with a 64 KB window: more than zlib takes
    overstated[1] = static_cast<char>(31 - (0x88 * 256) % 31);
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"whole", whole},
        {"cut", whole.substr(0, whole.size() / 2)},
        {"empty", ""},
        {"overstated window", overstated},
    };
    constexpr std::size_t kRow = 300, kRows = 30;  // 9,000 bytes: beyond the data's 7,000
    for (const auto& c : cases) {
        std::string expected = FlateDecompressStr(c.data);
        expected.resize(kRow * kRows, '\0');
        TPDFFlateRowReader reader(c.data, kRow);
        std::string rows;
        for (std::size_t y = 0; y < kRows; ++y) rows.append(reinterpret_cast<const char*>(reader.NextRow()), kRow);
        EXPECT_EQ(rows, expected) << c.name;
    }
    EXPECT_NE(FlateDecompressStr(overstated), "");
}

TEST(ImageDecoder, DataSizeCountsDecodedPixelsNotOnlyEncodedBytes) {
    // 1,000 x 1,000 RGB from a few hundred bytes, held as a bitmap because of its soft mask.
    TPDFStructure structure;
    TPDFStream* mask =
        MakeImage(structure, "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", Bytes({255}));
    TPDFStream* image =
        MakeImage(structure, "/Width 1000 /Height 1000 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                  FlateCompressStr(std::string(3'000'000, '\0')));
    image->StreamDict->SetValue("SMask", mask);
    TPDFImageDecoder decoder;
    decoder.LoadFromObject(image);
    EXPECT_EQ(decoder.MaskKind, kMaskSoft);
    EXPECT_GE(decoder.GetDataSize(), 3'000'000);
}

TEST(ImageDecoder, RunLengthAndFilterArraysAreUndoneInOrder) {
    const std::string runs = Bytes({2, 10, 20, 30, 0x80});  // three literal bytes, then the end
    const Decoded a =
        Decode("/Width 3 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /RunLengthDecode", runs);
    const Decoded b =
        Decode("/Width 3 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter [/AHx /RL]", "020A141E80>");
    for (const Decoded* d : {&a, &b}) {
        EXPECT_EQ(d->At(0, 0), 0x0A0A0Au);
        EXPECT_EQ(d->At(2, 0), 0x1E1E1Eu);
    }
}

// Filter names and parameter dictionaries may stand in the arrays as references (to references,
// too); each element is the object it points to.
TEST(ImageDecoder, FilterArrayElementsGivenByReferenceAreFollowed) {
    struct Case {
        const char* name;
        std::string entries;
        std::string data;
    };
    const std::string predicted = FlateCompressStr(Bytes({1, 10, 10, 10}));  // PNG Sub: 10, 20, 30
    const std::string plain = FlateCompressStr(Bytes({10, 20, 30}));
    const Case cases[] = {
        {"name by reference", "/Filter [7 0 R]", plain},
        {"reference to a reference", "/Filter [11 0 R]", plain},
        {"second filter by reference", "/Filter [/AHx 7 0 R]", HexDigitsOf(plain) + ">"},
        {"first filter by reference", "/Filter [8 0 R /Fl]", HexDigitsOf(plain) + ">"},
        {"parameters by reference", "/Filter [/FlateDecode] /DecodeParms [9 0 R]", predicted},
        {"both by reference", "/Filter [7 0 R] /DecodeParms [9 0 R]", predicted},
        {"parameters array by reference", "/Filter [7 0 R] /DecodeParms 10 0 R", predicted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPDFStructure structure;
        std::map<std::int32_t, TPDFObject*> objects = {
            {7, ParseObject(structure, "/FlateDecode")},
            {8, ParseObject(structure, "/ASCIIHexDecode")},
            {9, ParseObject(structure, "<< /Predictor 12 /Columns 3 >>")},
            {10, ParseObject(structure, "[ 9 0 R ]")},
            {11, ParseObject(structure, "7 0 R")},
        };
        structure.OnIndirectLookup = [&objects](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
            const auto found = objects.find(number);
            return found == objects.end() ? nullptr : found->second;
        };
        TPDFImageDecoder decoder;
        decoder.LoadFromObject(MakeImage(
            structure, "/Width 3 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 " + c.entries, c.data));
        ASSERT_TRUE(decoder.Drawable);
        const std::unique_ptr<TBitmap> picture = PaintOnWhite(decoder);
        EXPECT_EQ(PixelRGB(*picture, 0, 0), 0x0A0A0Au);
        EXPECT_EQ(PixelRGB(*picture, 1, 0), 0x141414u);
        EXPECT_EQ(PixelRGB(*picture, 2, 0), 0x1E1E1Eu);
    }
}

// Eight-bit colour and grey samples are taken a row at a time: every pixel of every row must
// land in its place with its channels in order.
TEST(ImageDecoder, EightBitRowsPutEveryPixelInPlace) {
    const Decoded rgb = Decode("/Width 3 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                               Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    const Decoded grey =
        Decode("/Width 3 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", Bytes({1, 2, 3, 4, 5, 6}));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const auto red = static_cast<std::uint32_t>(9 * y + 3 * x + 1);
            EXPECT_EQ(rgb.At(x, y), red << 16 | (red + 1) << 8 | (red + 2)) << x << ", " << y;
            EXPECT_EQ(grey.At(x, y), static_cast<std::uint32_t>(3 * y + x + 1) * 0x010101u) << x << ", " << y;
        }
}

// A drawing surface that fails with an error of any kind, as a broken image service might.
class FailingSurface : public TPDFImageSurface {
public:
    explicit FailingSurface(std::function<void()> fail) : fail_(std::move(fail)) {}
    bool CanDrawImages() const override { return true; }
    void DrawImageStreamPoints(TMemoryStream&, double, double, double, double, double, double) override { fail_(); }
    void DrawImageStreamColorKey(TMemoryStream&, std::int32_t, double, double, double, double, double, double,
                                 std::int32_t, std::uint32_t, std::uint32_t) override {
        fail_();
    }

private:
    std::function<void()> fail_;
};

// Painting never raises: whatever the surface throws, the page goes on and the decoder still
// draws the same picture on the next surface (a stencil's palette is put back as well).
TEST(ImageDecoder, PaintingSwallowsEveryFailureOfTheSurface) {
    const std::function<void()> failures[] = {
        [] { throw std::runtime_error("drawing failed"); },
        [] { throw std::out_of_range("bad index"); },
        [] { throw std::bad_alloc(); },
        [] { throw 7; },
    };
    const struct {
        const char* Entries;
        std::string Data;
    } images[] = {
        {"/Width 8 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1", Bytes({0x55})},
        {"/Width 8 /Height 1 /ImageMask true /BitsPerComponent 1", Bytes({0x55})},
        {"/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Mask [0 0]", Bytes({0, 200})},
    };
    const TPDFMatrix matrix{8, 0, 0, -1, 0, 1};
    for (const auto& image : images) {
        const Decoded fresh = Decode(image.Entries, image.Data, 0x0000FF);
        for (std::size_t i = 0; i < std::size(failures); ++i) {
            const Decoded reused = Decode(image.Entries, image.Data, 0x0000FF);
            FailingSurface failing(failures[i]);
            EXPECT_NO_THROW(reused.Decoder->PaintToCanvas(failing, matrix, 0x00FF00)) << image.Entries << " " << i;
            const std::unique_ptr<TBitmap> again = PaintOnWhite(*reused.Decoder, 0x0000FF);
            for (int x = 0; x < fresh.Picture->Width(); ++x)
                EXPECT_EQ(PixelRGB(*again, x, 0), fresh.At(x, 0)) << image.Entries << " " << i << " x " << x;
        }
    }
}

// --- Masks -------------------------------------------------------------------------------------

TEST(ImageMasks, StencilPaintsTheFillColourWhereSamplesAreZero) {
    const Decoded plain = Decode("/Width 2 /Height 1 /ImageMask true /BitsPerComponent 1", Bytes({0x40}), 0x0000FF);
    EXPECT_EQ(plain.Decoder->MaskKind, kMaskStencil);
    EXPECT_EQ(plain.At(0, 0), 0xFF0000u);  // red: the fill colour has red in its low byte
    EXPECT_EQ(plain.At(1, 0), 0xFFFFFFu);
    const Decoded inverted = Decode("/Width 2 /Height 1 /ImageMask true /Decode [1 0]", Bytes({0x40}), 0x00FF00);
    EXPECT_EQ(inverted.At(0, 0), 0xFFFFFFu);
    EXPECT_EQ(inverted.At(1, 0), 0x00FF00u);
}

// A stencil is its own mask: a /SMask or /Mask beside it is not read.
TEST(ImageMasks, StencilsReadNoSoftOrExplicitMask) {
    for (const char* key : {"SMask", "Mask"}) {
        SCOPED_TRACE(key);
        TPDFStructure structure;
        TPDFStream* hiding =
            MakeImage(structure, "/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", Bytes({0, 0}));
        TPDFStream* stencil = MakeImage(structure, "/Width 2 /Height 1 /ImageMask true /BitsPerComponent 1", Bytes({0x40}));
        stencil->StreamDict->SetValue(key, hiding);
        TPDFImageDecoder decoder;
        decoder.LoadFromObject(stencil);
        EXPECT_EQ(decoder.MaskKind, kMaskStencil);
        const std::unique_ptr<TBitmap> picture = PaintOnWhite(decoder, 0x0000FF);
        EXPECT_EQ(PixelRGB(*picture, 0, 0), 0xFF0000u);
        EXPECT_EQ(PixelRGB(*picture, 1, 0), 0xFFFFFFu);
    }
}

TEST(ImageMasks, SoftMaskWinsOverMaskAndBlendsOnWhite) {
    TPDFStructure structure;
    TPDFStream* soft =
        MakeImage(structure, "/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", Bytes({0, 255}));
    TPDFStream* image =
        MakeImage(structure, "/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 255 0 255 0 255]",
                  Bytes({0, 0, 0, 0, 0, 0}));
    image->StreamDict->SetValue("SMask", soft);
    TPDFImageDecoder decoder;
    decoder.LoadFromObject(image);
    EXPECT_EQ(decoder.MaskKind, kMaskSoft);
    const std::unique_ptr<TBitmap> picture = PaintOnWhite(decoder);
    EXPECT_EQ(PixelRGB(*picture, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(PixelRGB(*picture, 1, 0), 0x000000u);
}

// A soft mask's Decode array turns its opacity round once, whatever its depth.
TEST(ImageMasks, SoftMaskDecodeInvertsOpacityOnce) {
    for (const auto& [entries, samples] :
         {std::pair<std::string, std::string>{"/BitsPerComponent 8", Bytes({0, 255})},
          std::pair<std::string, std::string>{"/BitsPerComponent 1", Bytes({0x40})}}) {
        SCOPED_TRACE(entries);
        TPDFStructure structure;
        TPDFStream* soft =
            MakeImage(structure, "/Width 2 /Height 1 /ColorSpace /DeviceGray /Decode [1 0] " + entries, samples);
        TPDFStream* image =
            MakeImage(structure, "/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", Bytes({0, 0}));
        image->StreamDict->SetValue("SMask", soft);
        TPDFImageDecoder decoder;
        decoder.LoadFromObject(image);
        ASSERT_EQ(decoder.MaskKind, kMaskSoft);
        const std::unique_ptr<TBitmap> picture = PaintOnWhite(decoder);
        EXPECT_EQ(PixelRGB(*picture, 0, 0), 0x000000u);  // mask sample 0 reads as opaque
        EXPECT_EQ(PixelRGB(*picture, 1, 0), 0xFFFFFFu);
    }
}

// A soft mask that cannot be read leaves the image unmasked; a fault of the program met while
// reading it is no damage of the file and reaches the caller.
TEST(ImageMasks, AnUnreadableSoftMaskIsDroppedButAFaultGoesOn) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        bool reachesCaller;
    };
    const Case cases[] = {
        {"damaged data", [] { throw EPDFDamagedData("damaged"); }, false},
        {"broken precondition", [] { throw std::logic_error("table is full"); }, true},
        {"index out of range", [] { throw std::out_of_range("no such entry"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPDFStructure structure;
        structure.OnIndirectLookup = [&c](TPDFIndRef*, std::int32_t, std::int32_t) -> TPDFObject* {
            c.raise();
            return nullptr;
        };
        TPDFStream* soft = MakeImage(
            structure, "/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter 7 0 R", Bytes({0, 255}));
        TPDFStream* image =
            MakeImage(structure, "/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", Bytes({0, 0}));
        image->StreamDict->SetValue("SMask", soft);
        TPDFImageDecoder decoder;
        if (c.reachesCaller) {
            EXPECT_THROW(decoder.LoadFromObject(image), std::logic_error);
            continue;
        }
        decoder.LoadFromObject(image);
        EXPECT_NE(decoder.MaskKind, kMaskSoft);
        const std::unique_ptr<TBitmap> picture = PaintOnWhite(decoder);
        EXPECT_EQ(PixelRGB(*picture, 1, 0), 0x000000u);
    }
}

TEST(ImageMasks, ExplicitStencilMaskHidesItsPaintedSamplesOpposite) {
    TPDFStructure structure;
    TPDFStream* mask = MakeImage(structure, "/Width 2 /Height 1 /ImageMask true", Bytes({0x40}));
    TPDFStream* image =
        MakeImage(structure, "/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", Bytes({0, 0}));
    image->StreamDict->SetValue("Mask", mask);
    TPDFImageDecoder decoder;
    decoder.LoadFromObject(image);
    EXPECT_EQ(decoder.MaskKind, kMaskImage);
    const std::unique_ptr<TBitmap> picture = PaintOnWhite(decoder);
    EXPECT_EQ(PixelRGB(*picture, 0, 0), 0x000000u);  // mask sample 0 paints: the image shows
    EXPECT_EQ(PixelRGB(*picture, 1, 0), 0xFFFFFFu);
}

struct ColorKeyCase {
    std::string Name;
    std::string Entries;
    std::string Data;
    bool FirstHidden;
    bool SecondHidden;
};

class ImageColorKeys : public ::testing::TestWithParam<ColorKeyCase> {};

TEST_P(ImageColorKeys, RangesCompareRawSamples) {
    const ColorKeyCase& c = GetParam();
    const Decoded d = Decode("/Width 2 /Height 1 " + c.Entries, c.Data);
    EXPECT_EQ(d.At(0, 0) == 0xFFFFFF, c.FirstHidden);
    EXPECT_EQ(d.At(1, 0) == 0xFFFFFF, c.SecondHidden);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageColorKeys,
    ::testing::Values(
        ColorKeyCase{"RGB8", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [250 255 0 10 0 10]",
                     Bytes({252, 5, 0, 252, 20, 0}), true, false},
        // Grey keys hide their range only, never black as such.
        ColorKeyCase{"Grey8", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Mask [100 120]", Bytes({0, 110}), false,
                     true},
        // Keys are in sample units: 4-bit 3..7 and 16-bit ranges.
        ColorKeyCase{"Grey4", "/ColorSpace /DeviceGray /BitsPerComponent 4 /Mask [3 7]", Bytes({0x52}), true, false},
        ColorKeyCase{"RGB16", "/ColorSpace /DeviceRGB /BitsPerComponent 16 /Mask [0 300 0 65535 0 65535]",
                     Bytes({0x01, 0x00, 0, 0, 0, 0, 0x02, 0x00, 0, 0, 0, 0}), true, false},
        ColorKeyCase{"Indexed", "/ColorSpace [/Indexed /DeviceRGB 1 <00000000FF00>] /BitsPerComponent 8 /Mask [0 0]",
                     Bytes({0, 1}), true, false},
        // Malformed arrays mask nothing.
        ColorKeyCase{"IndexedOneNumber",
                     "/ColorSpace [/Indexed /DeviceRGB 1 <00000000FF00>] /BitsPerComponent 8 /Mask [0]", Bytes({0, 1}),
                     false, false},
        ColorKeyCase{"RGBWrongCount", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 255]",
                     Bytes({0, 0, 0, 255, 0, 0}), false, false}),
    [](const auto& info) { return info.param.Name; });

// --- Palette patches ---------------------------------------------------------------------------

std::string OneBitPNG() {
    TBitmap bitmap(9, 2, pf1bit);
    TMemoryStream stream;
    TPNGWriter(bitmap).SaveToStream(stream);
    return stream.Bytes();
}

bool ChunkCRCsHold(const std::string& png) {
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(png.data() + at);
        const std::uint32_t length = (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        const auto* crc = p + 8 + length;
        const std::uint32_t stored = (std::uint32_t{crc[0]} << 24) | (crc[1] << 16) | (crc[2] << 8) | crc[3];
        if (PNGChunkCRC(p + 4, length + 4) != stored) return false;
        at += 12 + length;
    }
    return true;
}

TEST(ImagePalettePatch, SetTransKeepsCRCsAndGrowsByOneChunkOnce) {
    TPDFImageDecoder decoder;
    TStringStream stream(OneBitPNG());
    const std::int64_t before = stream.GetSize();
    decoder.PatchPNGPalette(stream, TPDFPaletteOperation::SetTransparent, 0x0000FF);
    EXPECT_EQ(stream.GetSize(), before + 14);
    EXPECT_TRUE(ChunkCRCsHold(stream.Bytes()));
    decoder.PatchPNGPalette(stream, TPDFPaletteOperation::Reset, 0);
    decoder.PatchPNGPalette(stream, TPDFPaletteOperation::SetTransparent, 0x00FF00);
    EXPECT_EQ(stream.GetSize(), before + 14);  // the tRNS chunk is rewritten in place
    EXPECT_TRUE(ChunkCRCsHold(stream.Bytes()));
    TPNGPixels pixels;
    ASSERT_TRUE(DecodePNGPixels(stream.Bytes(), pixels));
    EXPECT_EQ(pixels.Pixels[0] >> 24, 0u);  // black became transparent
}

TEST(ImagePalettePatch, SwapTwiceRestoresThePalette) {
    TPDFImageDecoder decoder;
    TStringStream stream(OneBitPNG());
    const std::string original = stream.Bytes();
    decoder.PatchPNGPalette(stream, TPDFPaletteOperation::Swap, 0);
    EXPECT_NE(stream.Bytes(), original);
    EXPECT_TRUE(ChunkCRCsHold(stream.Bytes()));
    decoder.PatchPNGPalette(stream, TPDFPaletteOperation::Swap, 0);
    EXPECT_EQ(stream.Bytes(), original);
}

}  // namespace
}  // namespace parch
