// Inline images: where the data ends for each kind of data, abbreviations, named colour spaces
// from the resources, and decoding the record.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "pdf/core/ScrivletFilters.h"
#include "pdf/core/ScrivletParser.h"
#include "pdf/core/ScrivletStructure.h"
#include "pdf/images/ScrivletImageDecoder.h"
#include "pdf/images/ScrivletInlineImage.h"
#include "tests/pdf/images/ImageTestSupport.h"

namespace parch {
namespace {

struct Parsed {
    bool Found = false;
    TPDFInlineImage Image;
    std::int32_t Position = 1;
};

Parsed Parse(const std::string& text, TPDFDictionary* resources = nullptr) {
    Parsed parsed;
    parsed.Found = ParseInlineImage(text, parsed.Position, parsed.Image, {}, resources);
    return parsed;
}

TEST(InlineImage, UnfilteredDataRunsToTheEndMarker) {
    const Parsed p = Parse(" /W 4 /H 4 /CS /G /BPC 8 ID 0123456789abcdef EI Q");
    ASSERT_TRUE(p.Found);
    EXPECT_EQ(p.Image.Data, "0123456789abcdef ");
    EXPECT_EQ(p.Image.ColorSpace, "DeviceGray");
    EXPECT_EQ(p.Position, 48);  // just after "EI"
}

TEST(InlineImage, UnfilteredDataShorterThanItsSizeStillFindsTheMarker) {
    // 100 x 100 RGB announced, a few bytes given: the skip stays inside the text.
    const Parsed p = Parse(" /W 100 /H 100 /CS /RGB /BPC 8 ID abc EI Q");
    ASSERT_TRUE(p.Found);
    EXPECT_EQ(p.Image.Data, "abc ");
}

// Unfiltered samples need no white space before "EI": the search starts past the announced size.
TEST(InlineImage, UnfilteredDataRunningIntoTheEndMarkerIsFoundAndDrawn) {
    const std::string content =
        " /W 2 /H 1 /CS /G /BPC 8 ID \x40\xC0"
        "EI Q";
    const Parsed p = Parse(content);
    ASSERT_TRUE(p.Found);
    EXPECT_EQ(p.Image.Data, "\x40\xC0");
    EXPECT_EQ(content.substr(static_cast<std::size_t>(p.Position) - 3, 2), "EI");
    TPDFStructure structure;
    TPDFImageDecoder decoder;
    decoder.LoadInlineImage(p.Image, &structure);
    ASSERT_TRUE(decoder.Drawable);
    const auto picture = imagetest::PaintOnWhite(decoder);
    EXPECT_EQ(imagetest::PixelRGB(*picture, 0, 0), 0x404040u);
    EXPECT_EQ(imagetest::PixelRGB(*picture, 1, 0), 0xC0C0C0u);
}

TEST(InlineImage, FlateDataEndsWhereTheStreamEndsEvenWithEIInside) {
    // Samples that compress to bytes holding " EI " are found by inflating once.
    std::string samples;
    for (int i = 0; i < 300; ++i) samples += " EI ";
    const std::string compressed = FlateCompressStr(samples);
    const Parsed p = Parse(" /W 40 /H 10 /CS /RGB /BPC 8 /F /Fl ID " + compressed + "\nEI Q");
    ASSERT_TRUE(p.Found);
    EXPECT_EQ(p.Image.Data.substr(0, compressed.size()), compressed);
    EXPECT_EQ(p.Image.Filter, "/FlateDecode");
}

TEST(InlineImage, JPEGEndsAtItsEndMarkerDespiteStuffedBytesAndRestarts) {
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0\x00\x04\x45\x49\xFF\xDA\x00\x02", 12) +
                             std::string("\x12\xFF\x00\x20\x45\x49\x20\xFF\xD3\x34\xFF\xD9", 12);
    const Parsed p = Parse(" /W 1 /H 1 /F /DCT ID " + jpeg + " EI");
    ASSERT_TRUE(p.Found);
    EXPECT_EQ(p.Image.Data, jpeg);
}

TEST(InlineImage, ASCII85AndFlateEndAtTheirEndOfData) {
    for (const char* filter : {"[/A85 /Fl]", "[/ASCII85Decode /FlateDecode]"}) {
        const Parsed p = Parse(std::string(" /W 1 /H 1 /F ") + filter + " ID Gh EI Q~> EI");
        ASSERT_TRUE(p.Found) << filter;
        EXPECT_EQ(p.Image.Data, "Gh EI Q~>") << filter;
        EXPECT_EQ(p.Image.Filter, "[ /ASCII85Decode /FlateDecode ]");
    }
    // ASCII85 alone ends at its end of data too: white space may stand anywhere in it, so " EI "
    // inside is no end.
    const Parsed plain = Parse(" /W 1 /H 1 /F /A85 ID Gh EI Q~> EI");
    ASSERT_TRUE(plain.Found);
    EXPECT_EQ(plain.Image.Data, "Gh EI Q~>");
}

// Colour spaces named in the resources: a plain name stands for itself, a calibrated grey space
// reads as grey, and a lookup holding the bytes a literal string must escape survives.
TEST(InlineImage, ResourceSpacesOfEveryFormDecode) {
    TPDFStructure structure;
    TPDFDictionary* resources =
        AsDictionary(ParseObject(structure,
                                 "<< /ColorSpace << /Plain /DeviceGray /Cal [/CalGray << /WhitePoint [1 1 1] >>] "
                                 "/Odd [/Indexed /DeviceRGB 1 <28295C295C28>] >> >>"));
    struct Case {
        const char* space;
        std::string samples;
        std::uint32_t first, second;
    };
    const Case cases[] = {
        {"/Plain", "\x40\xC0", 0x404040u, 0xC0C0C0u},
        {"/Cal", "\x40\xC0", 0x404040u, 0xC0C0C0u},
        {"/Odd", std::string("\x00\x01", 2), 0x28295Cu, 0x295C28u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.space);
        const Parsed p = Parse(std::string(" /W 2 /H 1 /BPC 8 /CS ") + c.space + " ID " + c.samples + " EI", resources);
        ASSERT_TRUE(p.Found);
        TPDFImageDecoder decoder;
        decoder.LoadInlineImage(p.Image, &structure);
        ASSERT_TRUE(decoder.Drawable);
        const auto picture = imagetest::PaintOnWhite(decoder);
        EXPECT_EQ(imagetest::PixelRGB(*picture, 0, 0), c.first);
        EXPECT_EQ(imagetest::PixelRGB(*picture, 1, 0), c.second);
    }
}

// An ICC-based space named in the resources whose profile's alternate is no device space is
// read by the profile's component count, as an image XObject's is.
TEST(InlineImage, ResourceProfileWithAnUnknownAlternateDecodes) {
    TPDFStructure structure;
    TPDFStream* profile = structure.NewStream("", false);
    profile->SetDictionary(AsDictionary(ParseObject(structure, "<< /N 3 /Alternate /CalRGB >>")));
    structure.OnIndirectLookup = [profile](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
        return number == 5 ? profile : nullptr;
    };
    TPDFDictionary* resources =
        AsDictionary(ParseObject(structure, "<< /ColorSpace << /Profiled [/ICCBased 5 0 R] >> >>"));
    const Parsed p = Parse(" /W 1 /H 1 /BPC 8 /CS /Profiled ID " + std::string("\xFF\0\0", 3) + " EI", resources);
    ASSERT_TRUE(p.Found);
    TPDFImageDecoder decoder;
    decoder.LoadInlineImage(p.Image, &structure);
    ASSERT_TRUE(decoder.Drawable);
    EXPECT_EQ(imagetest::PixelRGB(*imagetest::PaintOnWhite(decoder), 0, 0), 0xFF0000u);
}

// Unfiltered samples in a space named through the resources are as long as the space's own
// component count makes them: "EI" bytes among them do not end the image.
TEST(InlineImage, ResourceSpacesCountTheirOwnComponentsBeforeTheEndMarker) {
    TPDFStructure structure;
    TPDFStream* profile = structure.NewStream("", false);
    profile->SetDictionary(AsDictionary(ParseObject(structure, "<< /N 3 /Alternate /DeviceRGB >>")));
    structure.OnIndirectLookup = [profile](TPDFIndRef*, std::int32_t number, std::int32_t) -> TPDFObject* {
        return number == 5 ? profile : nullptr;
    };
    TPDFDictionary* resources = AsDictionary(ParseObject(
        structure, "<< /ColorSpace << /Profiled [/ICCBased 5 0 R] /Lab [/Lab << /WhitePoint [0.9505 1 1.089] >>] "
                   "/Inks [/DeviceN [/A /B /C] /DeviceRGB << /FunctionType 2 /Domain [0 1] /N 1 >>] "
                   "/Spot [/Separation /S /DeviceGray << /FunctionType 2 /Domain [0 1] /N 1 >>] >> >>"));
    // Four RGB pixels (or twelve one-component samples) whose second pixel reads "\0EI\0".
    const std::string samples("\xFF\x00\x00\x00\x45\x49\x00\x00\xFF\x80\x80\x80", 12);
    struct Case {
        const char* space;
        const char* family;
        int width;
    };
    for (const Case& c : {Case{"/Profiled", "ICCBased", 4}, Case{"/Lab", "Lab", 4}, Case{"/Inks", "DeviceN", 4},
                          Case{"/Spot", "Separation", 12}}) {
        SCOPED_TRACE(c.space);
        const Parsed p = Parse(" /W " + std::to_string(c.width) + " /H 1 /BPC 8 /CS " + c.space + " ID " + samples +
                                   "EI Q",
                               resources);
        ASSERT_TRUE(p.Found);
        EXPECT_EQ(p.Image.ColorSpace, c.family);
        EXPECT_EQ(p.Image.Data, samples);
    }
    const Parsed p = Parse(" /W 4 /H 1 /BPC 8 /CS /Profiled ID " + samples + "EI Q", resources);
    TPDFImageDecoder decoder;
    decoder.LoadInlineImage(p.Image, &structure);
    ASSERT_TRUE(decoder.Drawable);
    const auto picture = imagetest::PaintOnWhite(decoder);
    const std::uint32_t expected[] = {0xFF0000u, 0x004549u, 0x0000FFu, 0x808080u};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(imagetest::PixelRGB(*picture, x, 0), expected[x]) << x;
}

TEST(InlineImage, MissingEndMarkerIsNotAnImage) {
    EXPECT_FALSE(Parse(" /W 1 /H 1 ID abc").Found);
    EXPECT_FALSE(Parse(" /W 1 /H 1 /CS /G").Found);
}

TEST(InlineImage, ResourceIndexedSpaceBecomesAnArrayAndDecodes) {
    TPDFStructure structure;
    TPDFDictionary* resources =
        AsDictionary(ParseObject(structure, "<< /ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <FF00000000FF>] >> >>"));
    const Parsed p = Parse(" /W 2 /H 1 /CS /CS0 /BPC 1 ID \x40 EI", resources);
    ASSERT_TRUE(p.Found);
    EXPECT_EQ(p.Image.ColorSpace.rfind("[ /Indexed /DeviceRGB 1 ", 0), 0u);
    TPDFImageDecoder decoder;
    decoder.LoadInlineImage(p.Image, &structure);
    ASSERT_TRUE(decoder.Drawable);
    const auto picture = imagetest::PaintOnWhite(decoder);
    EXPECT_EQ(imagetest::PixelRGB(*picture, 0, 0), 0xFF0000u);
    EXPECT_EQ(imagetest::PixelRGB(*picture, 1, 0), 0x0000FFu);
}

TEST(InlineImage, ShortResourceLookupIsExtendedOnlyToItsEntries) {
    TPDFStructure structure;
    TPDFDictionary* resources =
        AsDictionary(ParseObject(structure, "<< /ColorSpace << /CS0 [/Indexed /DeviceRGB 99999999 <FF>] >> >>"));
    const std::string space = ResolveInlineColorSpace("/CS0", {}, resources);
    // At most 256 entries of three bytes, written as hexadecimal digits.
    EXPECT_LE(space.size(), 2 * 768 + 64);
}

TEST(InlineImage, AbbreviatedFiltersAndStencilsDecode) {
    // The sample byte 0x40 through each filter: hexadecimal, LZW (clear, 0x40, end of data in
    // nine-bit codes) and a run-length literal, abbreviated and in full; and a Group 4 row of one
    // black pixel and one white (horizontal mode, white 0, black 1, then vertical 0) with its
    // parameters as a dictionary or in an array.
    for (const std::string& text : std::initializer_list<std::string>{
             " /W 2 /H 1 /IM true /F /AHx ID 40> EI", " /W 2 /H 1 /IM true /F /ASCIIHexDecode ID 40> EI",
             " /W 2 /H 1 /IM true /F /LZW ID \x80\x10\x20\x20 EI",
             " /W 2 /H 1 /IM true /F /LZWDecode ID \x80\x10\x20\x20 EI",
             std::string(" /W 2 /H 1 /IM true /F /RL ID \0\x40\x80 EI", 36),
             std::string(" /W 2 /H 1 /IM true /F /RunLengthDecode ID \0\x40\x80 EI", 49),
             " /W 2 /H 1 /IM true /F /CCF /DP << /K -1 /Columns 2 >> ID \x26\xAA EI",
             " /W 2 /H 1 /IM true /F [/CCF] /DP [<</K -1 /Columns 2>>] ID \x26\xAA EI"}) {
        const Parsed p = Parse(text);
        ASSERT_TRUE(p.Found) << text;
        TPDFStructure structure;
        TPDFImageDecoder decoder;
        decoder.LoadInlineImage(p.Image, &structure);
        EXPECT_EQ(decoder.MaskKind, kMaskStencil);
        const auto picture = imagetest::PaintOnWhite(decoder, 0x0000FF);
        EXPECT_EQ(imagetest::PixelRGB(*picture, 0, 0), 0xFF0000u) << text;
        EXPECT_EQ(imagetest::PixelRGB(*picture, 1, 0), 0xFFFFFFu) << text;
    }
}

// Encoded data needs no white space before "EI" either: the marker is "EI" followed by white
// space, and what follows it on the page is read on.
TEST(InlineImage, EncodedDataRunningIntoTheEndMarkerIsFoundAndDrawn) {
    struct Case {
        const char* name;
        std::string text;
        std::string data;
        bool decodes;
    };
    const Case cases[] = {
        {"hexadecimal", " /W 2 /H 1 /IM true /F /AHx ID 40>EI Q", "40>", true},
        {"run-length", std::string(" /W 2 /H 1 /IM true /F /RL ID \0\x40\x80" "EI Q", 37), std::string("\0\x40\x80", 3),
         true},
        {"unknown filter", " /W 2 /H 1 /IM true /F /Odd ID xyEI Q", "xy", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = Parse(c.text);
        ASSERT_TRUE(p.Found);
        EXPECT_EQ(p.Image.Data, c.data);
        EXPECT_EQ(c.text.substr(static_cast<std::size_t>(p.Position) - 1), " Q");
        if (!c.decodes) continue;
        TPDFStructure structure;
        TPDFImageDecoder decoder;
        decoder.LoadInlineImage(p.Image, &structure);
        const auto picture = imagetest::PaintOnWhite(decoder, 0x0000FF);
        EXPECT_EQ(imagetest::PixelRGB(*picture, 0, 0), 0xFF0000u);
        EXPECT_EQ(imagetest::PixelRGB(*picture, 1, 0), 0xFFFFFFu);
    }
}

// Binary data may hold "EI" followed by a delimiter: only "EI" followed by white space ends it.
// Run-length data 03 45 49 xx 00 80 is four grey samples 69, 73, xx and 0.
TEST(InlineImage, EncodedDataHoldingEIBeforeADelimiterIsReadWhole) {
    for (const char delimiter : {'(', '/', '<', '[', ']'}) {
        SCOPED_TRACE(std::string(1, delimiter));
        const std::string data = std::string("\x03\x45\x49", 3) + delimiter + std::string("\0\x80", 2);
        const Parsed p = Parse(" /W 4 /H 1 /CS /G /BPC 8 /F /RL ID " + data + " EI Q");
        ASSERT_TRUE(p.Found);
        EXPECT_EQ(p.Image.Data, data + " ");
        TPDFStructure structure;
        TPDFImageDecoder decoder;
        decoder.LoadInlineImage(p.Image, &structure);
        ASSERT_TRUE(decoder.Drawable);
        const auto picture = imagetest::PaintOnWhite(decoder);
        const auto grey = [](std::uint32_t level) { return level * 0x010101u; };
        EXPECT_EQ(imagetest::PixelRGB(*picture, 0, 0), grey(69));
        EXPECT_EQ(imagetest::PixelRGB(*picture, 1, 0), grey(73));
        EXPECT_EQ(imagetest::PixelRGB(*picture, 2, 0), grey(static_cast<std::uint8_t>(delimiter)));
        EXPECT_EQ(imagetest::PixelRGB(*picture, 3, 0), grey(0));
    }
}

// Run lengths that expand one another: "\x81\x81" repeats 0x81 128 times, which the next stage
// reads as 64 such pairs, and so on, 64 times larger a stage. Two stages are far more than a
// pixel needs and still draw it; four (33 MB for one pixel) leave the image undrawn, refused as
// damaged data long before the limit any stream has.
TEST(InlineImage, FiltersThatExpandOneAnotherFarBeyondTheImageAreRefused) {
    const auto decode = [](int stages) {
        std::string filters;
        for (int i = 0; i < stages; ++i) filters += " /RL";
        const Parsed p = Parse(" /W 1 /H 1 /CS /G /BPC 8 /F [" + filters + "] ID \x81\x81\x80 EI");
        EXPECT_TRUE(p.Found) << stages;
        TPDFStructure structure;
        TPDFImageDecoder decoder;
        decoder.LoadInlineImage(p.Image, &structure);
        return decoder.Drawable ? imagetest::PixelRGB(*imagetest::PaintOnWhite(decoder), 0, 0) : 0xFFFFFFFFu;
    };
    EXPECT_EQ(decode(2), 0x818181u);
    EXPECT_EQ(decode(4), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace parch
