/*
 * Drives TColorManager row conversions through small byte vectors. Each case sets source and
 * target layout, depth and options, converts a row of a given pixel count under an eight-bit mask,
 * and compares the whole target buffer, so bytes the converter must leave alone are checked too.
 * The parameterised table covers index, grey, colour, CMYK, Lab and YCbCr rows. Separate tests
 * cover planar sources, every mask value, gamma tables, error messages, setter checks, the pixel
 * format chosen for a depth and sample count, and palettes built from grey levels or sample rows.
 * Setters run first and TransformRow last, and TransformRow is where unsupported pairs are
 * reported.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/GdiObject.h"
#include "platform/gdi/PensBrushes.h"
#include "skin/engine/acColorManager.h"

namespace parch {
namespace {

using CmBytes = std::vector<std::uint8_t>;

// Describes both sides of a conversion; options default to none, so a brace list of four values
// gives a plain conversion.
struct CmSetup {
    TPixelLayout sourceLayout;
    int sourceBits;
    TPixelLayout targetLayout;
    int targetBits;
    TConvertOptions sourceOptions = 0;
    TConvertOptions targetOptions = 0;
};

// Each side's layout is set before its depth, then the options are assigned directly; the same
// manager can be reconfigured between rows, as the planar test does.
void CmConfigure(TColorManager& manager, const CmSetup& setup) {
    manager.SetSourceLayout(setup.sourceLayout);
    manager.SetSourceDepth(setup.sourceBits);
    manager.SetTargetLayout(setup.targetLayout);
    manager.SetTargetDepth(setup.targetBits);
    manager.SourceOptions = setup.sourceOptions;
    manager.TargetOptions = setup.targetOptions;
}

// Converts one interleaved row into `target` (its initial bytes show what is left untouched).
CmBytes CmConvert(TColorManager& manager, const CmBytes& source, CmBytes target, int count, std::uint8_t mask = 0xFF) {
    // A single row pointer marks an interleaved source, while the planar tests pass one pointer
    // per channel; because the target is taken by value and returned, any byte not written comes
    // back as it was passed in.
    const void* rows[] = {source.data()};
    manager.TransformRow(rows, target.data(), count, mask);
    return target;
}

// Uses a fresh manager for each conversion, so no state from an earlier case carries over.
CmBytes CmConvert(const CmSetup& setup, const CmBytes& source, CmBytes target, int count, std::uint8_t mask = 0xFF) {
    TColorManager manager;
    CmConfigure(manager, setup);
    return CmConvert(manager, source, std::move(target), count, mask);
}

// Asks for up to 256 entries, trims the vector to the count actually returned and deletes the
// palette, so every call consumes the handle it is given.
std::vector<PALETTEENTRY> PaletteEntriesOf(HPALETTE palette) {
    std::vector<PALETTEENTRY> entries(256);
    UINT count = GetPaletteEntries(palette, 0, 256, entries.data());
    entries.resize(count);
    DeleteObject(palette);
    return entries;
}

// The mask chooses which target pixels are written, and expected is the whole target buffer after
// conversion.
struct CmConversionCase {
    const char* name;
    CmSetup setup;
    CmBytes source;
    CmBytes target;  // initial contents
    int count;
    std::uint8_t mask;
    CmBytes expected;
};

class ColorManagerRows : public testing::TestWithParam<CmConversionCase> {};

TEST_P(ColorManagerRows, ConvertsTheRow) {
    const CmConversionCase& c = GetParam();
    EXPECT_EQ(CmConvert(c.setup, c.source, c.target, c.count, c.mask), c.expected);
}

// Each case is named by its name field. Traced examples: Grey1to8 reads bits 1, 0, 1 of A0h as
// 255, 0, 255; BigEndian16to8 keeps the high byte, so 00FFh, FFFFh and 8080h give 0, 255 and 128;
// Indexed16to4 reduces FFFFh to 15 and 0 to 0, packed as F0h; CMYKtoRGBA writes magenta as 255, 0,
// 255 and leaves alpha at 42.
INSTANTIATE_TEST_SUITE_P(
    Converters, ColorManagerRows,
    testing::Values(
        // Index fields are rescaled to the target depth: 2-bit 0,1,2,3 become 4-bit 0,5,10,15.
        CmConversionCase{"Indexed2to4", {plIndexed, 2, plIndexed, 4}, {0x1B}, {0, 0}, 4, 0xFF, {0x05, 0xAF}},
        CmConversionCase{"Grey1to8", {plGrey, 1, plGrey, 8}, {0xA0}, {9, 9, 9}, 3, 0xFF, {255, 0, 255}},
        // Equal depths copy the packed bytes.
        CmConversionCase{"Indexed4Copy", {plIndexed, 4, plIndexed, 4}, {0x12, 0x34}, {0, 0}, 4, 0xFF, {0x12, 0x34}},
        // Mask 55h: odd pixels take the source pixels in turn, even pixels keep their content.
        CmConversionCase{"MaskedPixels",
                         {plIndexed, 8, plIndexed, 4},
                         {255, 170, 85, 17},
                         {0xEE, 0xEE, 0xEE, 0xEE},
                         8,
                         0x55,
                         {0xEF, 0xEA, 0xE5, 0xE1}},
        CmConversionCase{"BigEndian16to8",
                         {plGrey, 16, plGrey, 8, optBigEndian16},
                         {0x00, 0xFF, 0xFF, 0xFF, 0x80, 0x80},
                         {1, 1, 1},
                         3,
                         0xFF,
                         {0, 255, 128}},
        CmConversionCase{
            "GreyAlphaDropsAlpha", {plGreyAlpha, 8, plGrey, 8}, {10, 200, 20, 100}, {0, 0}, 2, 0xFF, {10, 20}},
        CmConversionCase{"Indexed16to4",
                         {plIndexed, 16, plIndexed, 4, optBigEndian16},
                         {0xFF, 0xFF, 0x00, 0x00},
                         {0},
                         2,
                         0xFF,
                         {0xF0}},
        CmConversionCase{
            "Indexed1to16", {plIndexed, 1, plIndexed, 16}, {0x80}, {0, 0, 0, 0}, 2, 0xFF, {0xFF, 0xFF, 0, 0}},
        // Fields wider than a byte: 12-bit FFFh and 800h are 255 and 127 at 8 bits, 800h is 8007h
        // at 16 bits.
        CmConversionCase{"Indexed12to8", {plIndexed, 12, plIndexed, 8}, {0xFF, 0xF8, 0x00}, {0, 0}, 2, 0xFF, {255, 127}},
        // One 12-bit field written, the other bits of its bytes left as they were.
        CmConversionCase{"Grey8to12", {plGrey, 8, plGrey, 12}, {255}, {0, 0x0A, 9}, 1, 0xFF, {0xFF, 0xFA, 0x09}},
        CmConversionCase{"Indexed12to16", {plIndexed, 12, plIndexed, 16}, {0x80, 0x00}, {0, 0}, 1, 0xFF, {0x07, 0x80}},
        CmConversionCase{"Indexed16to12", {plIndexed, 16, plIndexed, 12}, {0xFF, 0xFF}, {0, 0}, 1, 0xFF, {0xFF, 0xF0}},
        CmConversionCase{"Indexed16Swapped",
                         {plIndexed, 16, plIndexed, 16, optBigEndian16},
                         {0x12, 0x34},
                         {0, 0},
                         1,
                         0xFF,
                         {0x34, 0x12}},
        // RGBA to BGRA: first and third exchanged, straight alpha carried.
        CmConversionCase{
            "RGBAtoBGRA", {plRGBA, 8, plBGRA, 8}, {200, 100, 50, 128}, {0, 0, 0, 0}, 1, 0xFF, {50, 100, 200, 128}},
        CmConversionCase{"RGBA16toBGRA8",
                         {plRGBA, 16, plBGRA, 8, optBigEndian16},
                         {0xFF, 0xFF, 0x80, 0x80, 0, 0xFF, 0x12, 0x34},
                         {0, 0, 0, 0},
                         1,
                         0xFF,
                         {0, 128, 255, 0x12}},
        // Only the target has alpha: three colours written, the alpha byte left as it was.
        CmConversionCase{"RGBtoBGRAKeepsAlpha",
                         {plRGB, 8, plBGRA, 8},
                         {1, 2, 3, 4, 5, 6},
                         {9, 9, 9, 77, 9, 9, 9, 78},
                         2,
                         0xFF,
                         {3, 2, 1, 77, 6, 5, 4, 78}},
        CmConversionCase{"BGRtoBGR16", {plBGR, 8, plBGR, 16}, {1, 2, 3}, CmBytes(6, 0), 1, 0xFF, {1, 1, 2, 2, 3, 3}},
        CmConversionCase{"RGBMasked", {plRGB, 8, plRGB, 8}, {7, 8, 9}, CmBytes(6, 0), 2, 0x40, {0, 0, 0, 7, 8, 9}},
        // CMYK: no black ink and full cyan is cyan; full black ink gives black.
        CmConversionCase{"CMYKtoBGR",
                         {plCMYK, 8, plBGR, 8},
                         {255, 0, 0, 0, 0, 0, 0, 255},
                         CmBytes(6, 9),
                         2,
                         0xFF,
                         {255, 255, 0, 0, 0, 0}},
        CmConversionCase{
            "CMYKtoRGBA", {plCMYK, 8, plRGBA, 8}, {0, 255, 0, 0}, {9, 9, 9, 42}, 1, 0xFF, {255, 0, 255, 42}},
        // L* 100 with neutral a*, b* is white; L* 0 black.
        CmConversionCase{
            "LabToBGR", {plLab, 8, plBGR, 8}, {100, 0, 0, 0, 0, 0}, CmBytes(6, 9), 2, 0xFF, {255, 255, 255, 0, 0, 0}},
        CmConversionCase{"LabScaledOffset",
                         {plLab, 8, plRGB, 8, optLabLScaled | optLabABOffset},
                         {255, 128, 128},
                         CmBytes(3, 0),
                         1,
                         0xFF,
                         {255, 255, 255}},
        // YCbCr: neutral chroma keeps the luma; a red difference of 72 adds 101 to red and
        // takes 51 from green.
        CmConversionCase{"YCbCrToBGR",
                         {plYCbCr, 8, plBGR, 8},
                         {100, 128, 128, 100, 128, 200},
                         CmBytes(6, 0),
                         2,
                         0xFF,
                         {100, 100, 100, 100, 49, 201}},
        CmConversionCase{
            "PhotoYCCNeutral", {plPhotoYCC, 8, plRGB, 8}, {100, 156, 137}, CmBytes(3, 0), 1, 0xFF, {100, 100, 100}},
        CmConversionCase{"YCbCr16to16",
                         {plYCbCr, 16, plRGB, 16},
                         {0, 0, 0x9C, 0x9C, 0x89, 0x89},
                         CmBytes(6, 0),
                         1,
                         0xFF,
                         {0, 0, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<CmConversionCase>& info) { return std::string(info.param.name); });

// Each of the three planes supplies one byte per pixel; the target is interleaved BGR, so blue 30
// comes first.
TEST(ColorManagerRows, PlanarSourcesTakeOneSamplePerChannel) {
    TColorManager manager;
    CmConfigure(manager, {plRGB, 8, plBGR, 8});
    CmBytes red = {10, 11}, green = {20, 21}, blue = {30, 31}, target(6, 0);
    const void* planes[] = {red.data(), green.data(), blue.data()};
    manager.TransformRow(planes, target.data(), 2, 0xFF);
    EXPECT_EQ(target, (CmBytes{30, 20, 10, 31, 21, 11}));

    // A source with alpha in three planes has no alpha to carry: the target's stays.
    CmConfigure(manager, {plRGBA, 8, plBGRA, 8});
    CmBytes withAlpha(8, 99);
    manager.TransformRow(planes, withAlpha.data(), 2, 0xFF);
    EXPECT_EQ(withAlpha, (CmBytes{30, 20, 10, 99, 31, 21, 11, 99}));
    CmBytes alpha = {40, 41};
    const void* fourPlanes[] = {red.data(), green.data(), blue.data(), alpha.data()};
    // A fourth plane supplies alpha 40 and 41, which replace the 99s.
    manager.TransformRow(fourPlanes, withAlpha.data(), 2, 0xFF);
    EXPECT_EQ(withAlpha, (CmBytes{30, 20, 10, 40, 31, 21, 11, 41}));
}

// Every mask takes the pixels whose bit is set, the mask repeating every eight pixels, and as
// many source pixels as it takes: exchanging red and blue of 8-bit rows is no exception.
TEST(ColorManagerRows, EveryMaskTakesItsOwnPixelsWhenRedAndBlueChangePlaces) {
    // 21 pixels span two full mask periods plus five pixels of a third, so in the last period the
    // mask bits apply to pixels 16 to 20 only.
    constexpr int kCount = 21;
    for (const bool alpha : {false, true}) {
        const int bytes = alpha ? 4 : 3;
        TColorManager manager;
        CmConfigure(manager, alpha ? CmSetup{plRGBA, 8, plBGRA, 8} : CmSetup{plRGB, 8, plBGR, 8});
        for (int mask = 1; mask <= 0xFF; ++mask) {
            SCOPED_TRACE(testing::Message() << "mask " << std::hex << mask << (alpha ? " with alpha" : ""));
            CmBytes source;
            CmBytes expected(static_cast<size_t>(kCount * bytes), 0xEE);
            for (int x = 0; x < kCount; ++x) {
                // Pixel x is taken when bit 0x80 >> (x % 8) is set, so the most significant bit is
                // the first pixel; mask 80h takes pixels 0, 8 and 16 and reads three source
                // pixels.
                if ((mask & (0x80 >> (x % 8))) == 0) continue;
                // taken counts the source pixels consumed so far; giving each one distinct red,
                // blue and alpha values shows that the n-th set bit receives exactly the n-th
                // source pixel.
                const auto taken = static_cast<std::uint8_t>(source.size() / bytes);
                const CmBytes pixel = {static_cast<std::uint8_t>(taken + 1), 100, static_cast<std::uint8_t>(taken + 150),
                                       static_cast<std::uint8_t>(taken + 200)};
                source.insert(source.end(), pixel.begin(), pixel.begin() + bytes);
                auto* out = &expected[static_cast<size_t>(x * bytes)];
                out[0] = pixel[2];
                out[1] = pixel[1];
                out[2] = pixel[0];
                if (alpha) out[3] = pixel[3];
            }
            // The target starts filled with EEh, like expected, so pixels whose bit is clear must
            // come back unchanged.
            EXPECT_EQ(CmConvert(manager, source, CmBytes(expected.size(), 0xEE), kCount, static_cast<std::uint8_t>(mask)),
                      expected);
        }
    }
}

TEST(ColorManagerRows, GammaActsOnColoursOnly) {
    TColorManager manager;
    // Gamma is switched on through the target options.
    CmConfigure(manager, {plRGBA, 8, plBGRA, 8, 0, optApplyGamma});
    manager.SetGammaPair(1.0f, 2.2f);
    // Red 128 becomes 186, in line with 255·(128/255)^(1/2.2). Green 0 and blue 255 come out
    // unchanged, alpha 128 passes through as it is, and red and blue are swapped into BGRA order.
    EXPECT_EQ(CmConvert(manager, {128, 0, 255, 128}, CmBytes(4, 0), 1), (CmBytes{255, 0, 186, 128}));
}

TEST(ColorManagerGamma, NearlyIdentityForTheCommonFileGamma) {
    TColorManager manager;
    // 0.45455 times 2.2 is about one, so each of the 256 entries stays within one of its index.
    manager.SetGammaPair(0.45455f, 2.2f);
    for (int i = 0; i < 256; ++i) EXPECT_NEAR(manager.GammaTable()[static_cast<size_t>(i)], i, 1) << i;
    manager.SetGammaPair(0, -1);  // falls back to 1.0 and 2.2
    EXPECT_EQ(manager.MainGamma(), 1.0f);
    EXPECT_EQ(manager.DisplayGamma(), 2.2f);
    // The fallback pair of 1.0 and 2.2 gives the same 186 for 128 as in the row test above.
    EXPECT_EQ(manager.GammaTable()[128], 186);
    EXPECT_EQ(manager.GammaTable()[255], 255);
}

// Below 8 source bits the table covers the target's levels (here 0..3 onto themselves), but
// never more than its 256 entries: a 16-bit target gets the 8-bit table.
TEST(ColorManagerGamma, ShallowSourcesForDeepTargetsKeepTheTableInBounds) {
    TColorManager manager;
    manager.SetSourceDepth(4);
    manager.SetTargetDepth(16);
    manager.SetGammaPair(1.0f, 2.2f);
    // A 4-bit source with a 16-bit target still gets the 8-bit table, addressable up to index 255.
    EXPECT_EQ(manager.GammaTable()[128], 186);
    EXPECT_EQ(manager.GammaTable()[255], 255);
    // With a 2-bit target and unit gamma, levels 0 to 3 map onto themselves.
    manager.SetTargetDepth(2);
    manager.SetGammaPair(1.0f, 1.0f);
    EXPECT_EQ(manager.GammaTable()[3], 3);
}

TEST(ColorManagerErrors, IndexedAndNonIndexedDoNotMix) {
    // Each of these pairs, grey with alpha to itself included, is refused; configuring them
    // succeeds and the error comes from TransformRow.
    const CmSetup mixes[] = {{plRGB, 8, plGrey, 8}, {plGreyAlpha, 8, plGreyAlpha, 8}, {plIndexed, 8, plBGR, 8}};
    for (const CmSetup& setup : mixes) {
        TColorManager manager;
        CmConfigure(manager, setup);
        CmBytes target(4, 0);
        const void* rows[] = {target.data()};
        try {
            manager.TransformRow(rows, target.data(), 1, 0xFF);
            ADD_FAILURE() << "converted layout " << int(setup.sourceLayout) << " to " << int(setup.targetLayout);
        } catch (const EColorConversionError& error) {
            EXPECT_STREQ(error.what(), "Conversion between indexed and non-indexed pixel formats is not supported.");
        }
    }
}

TEST(ColorManagerErrors, NoConverterFailsAtTheRow) {
    // Grey of 12 bits beside 16 is neither bytes nor words: refused rather than misread.
    const CmSetup unconvertible[] = {
        {plSpare, 8, plRGB, 8}, {plRGB, 8, plCMYK, 8}, {plNone, 8, plBGR, 8}, {plGrey, 12, plGrey, 16}};
    // Each of these setups passes the setters and is refused only at the row, with the message for
    // a failed converter lookup.
    for (const CmSetup& setup : unconvertible) {
        TColorManager manager;
        CmConfigure(manager, setup);
        CmBytes target(8, 0);
        const void* rows[] = {target.data()};
        try {
            manager.TransformRow(rows, target.data(), 1, 0xFF);
            ADD_FAILURE() << "converted layout " << int(setup.sourceLayout) << " to " << int(setup.targetLayout);
        } catch (const EColorConversionError& error) {
            EXPECT_STREQ(error.what(), "Color conversion failed. Could not find a proper method.");
        }
    }
}

TEST(ColorManagerErrors, ColourRowsOfOtherDepthsWriteNothing) {
    // These colour layouts at other depths raise no error and leave the three target bytes at 7.
    EXPECT_EQ(CmConvert({plRGB, 4, plBGR, 8}, {0x12, 0x34}, CmBytes(3, 7), 1), CmBytes(3, 7));
    EXPECT_EQ(CmConvert({plCMYK, 8, plBGR, 4}, {1, 2, 3, 4}, CmBytes(3, 7), 1), CmBytes(3, 7));
}

TEST(ColorManagerErrors, SettersRejectBadValuesAndKeepTheOldOne) {
    TColorManager manager;
    // Depth 3 is accepted. The values 0, 17 and -1 throw on both sides and leave the depths at 3
    // and at the source default of 8.
    manager.SetTargetDepth(3);
    EXPECT_EQ(manager.TargetDepth(), 3);
    for (int bad : {0, 17, -1}) {
        EXPECT_THROW(manager.SetTargetDepth(bad), EColorConversionError);
        EXPECT_THROW(manager.SetSourceDepth(bad), EColorConversionError);
    }
    EXPECT_EQ(manager.TargetDepth(), 3);
    EXPECT_EQ(manager.SourceDepth(), 8);
    // Sample counts of 0 and 5 throw on both sides, and the source keeps its default of 3.
    for (int bad : {0, 5}) {
        EXPECT_THROW(manager.SetSourceSamples(bad), EColorConversionError);
        EXPECT_THROW(manager.SetTargetSamples(bad), EColorConversionError);
    }
    EXPECT_EQ(manager.SourceSamples(), 3);
}

TEST(ColorManagerFormats, PixelFormatFollowsDepthAndSamples) {
    struct Case {
        int bits, samples;
        TPixelFormat format;
    };
    // With one sample, 1 bit gives pf1bit, 2 and 4 bits pf4bit, 16 bits pf8bit, and 6 bits
    // pfCustom. With three samples, 5 bits gives pf15bit and 8 bits pf24bit; four 8-bit samples
    // give pf32bit, while 4-bit quads and two samples give pfCustom.
    const Case cases[] = {{1, 1, pf1bit},  {2, 1, pf4bit},  {4, 1, pf4bit},  {6, 1, pfCustom}, {16, 1, pf8bit},
                          {5, 3, pf15bit}, {8, 3, pf24bit}, {8, 4, pf32bit}, {4, 4, pfCustom}, {8, 2, pfCustom}};
    for (const Case& c : cases) {
        TColorManager manager;
        manager.SetTargetDepth(c.bits);
        manager.SetTargetSamples(c.samples);
        EXPECT_EQ(manager.PixelFormatFor(true), c.format) << c.bits << " bits, " << c.samples << " samples";
        // With false, the answer is pf24bit for every case in the table.
        EXPECT_EQ(manager.PixelFormatFor(false), pf24bit);
    }
}

TEST(ColorManagerPalettes, GreyPalettesSpanBlackToWhite) {
    TColorManager manager;
    manager.SetTargetSamples(1);
    manager.SetTargetDepth(1);
    // A 1-bit target gives two entries, black and white.
    auto two = PaletteEntriesOf(manager.CreateGreyPalette(false));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].peRed, 0);
    EXPECT_EQ(two[1].peBlue, 255);

    manager.SetTargetDepth(4);
    auto sixteen = PaletteEntriesOf(manager.CreateGreyPalette(false));
    ASSERT_EQ(sixteen.size(), 16u);
    // Sixteen levels step by 255 / 15 = 17, so entry i holds i·17; the inverted palette runs from
    // 255 down to 0.
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(sixteen[i].peGreen, i * 17);
    auto inverted = PaletteEntriesOf(manager.CreateGreyPalette(true));
    EXPECT_EQ(inverted[0].peRed, 255);
    EXPECT_EQ(inverted[15].peRed, 0);

    manager.SetTargetDepth(8);
    manager.SetGammaPair(1.0f, 2.2f);
    manager.TargetOptions = optApplyGamma;
    // With gamma in the target options, entry 128 of the 256-level palette goes through the same
    // table as rows do, giving 186.
    EXPECT_EQ(PaletteEntriesOf(manager.CreateGreyPalette(false))[128].peRed, 186);
}

TEST(ColorManagerPalettes, PaletteFromSamplesInEveryFormat) {
    TColorManager manager;
    CmBytes triples = {1, 2, 3, 4, 5, 6};
    const void* interleaved[] = {triples.data()};
    // With 0 as the second argument, entries are read as triples; a true last argument takes them
    // as BGR, so 1, 2, 3 turn into red 3, green 2, blue 1.
    auto rgb = PaletteEntriesOf(manager.CreatePaletteFrom(interleaved, 0, 2, false));
    ASSERT_EQ(rgb.size(), 2u);
    EXPECT_EQ((CmBytes{rgb[1].peRed, rgb[1].peGreen, rgb[1].peBlue}), (CmBytes{4, 5, 6}));
    auto bgr = PaletteEntriesOf(manager.CreatePaletteFrom(interleaved, 0, 2, true));
    EXPECT_EQ((CmBytes{bgr[0].peRed, bgr[0].peGreen, bgr[0].peBlue}), (CmBytes{3, 2, 1}));

    CmBytes quads = {1, 2, 3, 99, 4, 5, 6, 99};
    const void* quadRow[] = {quads.data()};
    // With 1, entries are four bytes apart and the fourth byte is skipped, so the second entry
    // starts at 4.
    auto fromQuads = PaletteEntriesOf(manager.CreatePaletteFrom(quadRow, 1, 2, false));
    EXPECT_EQ(fromQuads[1].peRed, 4);

    CmBytes wide = {0xFF, 0xFF, 0x00, 0xFF, 0x80, 0x80};
    const void* wideRow[] = {wide.data()};
    manager.SourceOptions = optBigEndian16;
    // With 4 and big-endian source options, each channel is a 16-bit word reduced to its high
    // byte: FFFFh, 00FFh and 8080h give 255, 0 and 128.
    auto fromWide = PaletteEntriesOf(manager.CreatePaletteFrom(wideRow, 4, 1, false));
    EXPECT_EQ((CmBytes{fromWide[0].peRed, fromWide[0].peGreen, fromWide[0].peBlue}), (CmBytes{255, 0, 128}));

    CmBytes red = {10}, green = {20}, blue = {30};
    const void* planes[] = {red.data(), green.data(), blue.data()};
    // With 2, each channel comes from its own plane, and the true flag does not reorder them: the
    // red plane's 10 still lands in peRed.
    auto planar = PaletteEntriesOf(manager.CreatePaletteFrom(planes, 2, 1, true));
    EXPECT_EQ((CmBytes{planar[0].peRed, planar[0].peGreen, planar[0].peBlue}), (CmBytes{10, 20, 30}));

    // A second argument of 8 yields no palette.
    EXPECT_EQ(manager.CreatePaletteFrom(interleaved, 8, 2, false), nullptr);
    EXPECT_EQ(manager.CreatePaletteFrom(interleaved, 2, 2, false), nullptr);  // planar wants three planes
}

TEST(ColorManagerPalettes, SpreadsAShallowPaletteOverTheTargetLevels) {
    TColorManager manager;
    manager.SetSourceDepth(2);
    manager.SetTargetDepth(4);
    CmBytes colours = {0, 0, 0, 10, 10, 10, 20, 20, 20, 30, 30, 30};
    const void* row[] = {colours.data()};
    // Four colours over a 2-bit source are spread across the 16 levels of a 4-bit target. Entry j
    // takes colour j·3/15 in integer division, so entries 0–4 get 0, 5–9 get 10, 10–14 get 20, and
    // only 15 gets 30.
    auto spread = PaletteEntriesOf(manager.CreatePaletteFrom(row, 0, 4, false));
    ASSERT_EQ(spread.size(), 16u);
    for (size_t j = 0; j < 16; ++j) EXPECT_EQ(spread[j].peRed, (j * 3 / 15) * 10) << j;
}

}  // namespace
}  // namespace parch
