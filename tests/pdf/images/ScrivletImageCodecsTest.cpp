// The image decoder's codec paths (DCT, CCITT, JPX) on image XObjects made from the codec
// fixtures: what each leaves as the result bitmap.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CodecFixtures.h"
#include "ImageTestSupport.h"
#include "base/Streams.h"
#include "framework/graphics/Bitmap.h"
#include "framework/graphics/JPEGImage.h"
#include "pdf/core/ScrivletParser.h"
#include "pdf/core/ScrivletStructure.h"
#include "pdf/graphics/ScrivletColor.h"
#include "pdf/graphics/ScrivletImageSurface.h"
#include "pdf/graphics/ScrivletMatrix.h"
#include "pdf/images/ScrivletBitmapAccess.h"
#include "pdf/images/ScrivletImageDecoder.h"
#include "pdf/images/ScrivletJPX.h"

namespace parch {
namespace {

using test::CodecCase;

// An image XObject of the given dictionary text and raw data, owned by the structure.
TPDFStream* CodecImageStream(TPDFStructure& structure, const std::string& dictionary, const std::string& data) {
    auto* parsed = dynamic_cast<TPDFDictionary*>(ParseObject(structure, dictionary));
    EXPECT_NE(parsed, nullptr) << dictionary;
    TPDFStream* stream = structure.NewStream(data, false);
    stream->SetDictionary(parsed);
    return stream;
}

// The dictionary text of a fixture case: its entries, its filter, its decode parameters.
std::string CodecDictionary(const CodecCase& c) {
    static const char* const kImageKeys[] = {"Width", "Height", "ColorSpace", "BitsPerComponent", "Decode"};
    static const char* const kParameterKeys[] = {"K", "Columns", "Rows", "BlackIs1", "EncodedByteAlign", "EndOfLine"};
    std::string text = "<< /Type /XObject /Subtype /Image";
    for (const char* key : kImageKeys)
        if (!c.Text(key).empty()) text += std::string(" /") + key + " " + c.Text(key);
    text += c.kind == "ccitt" ? " /Filter /CCITTFaxDecode"
            : c.kind == "dct" ? " /Filter /DCTDecode"
                              : " /Filter /JPXDecode";
    std::string parameters;
    for (const char* key : kParameterKeys)
        if (!c.Text(key).empty()) parameters += std::string(" /") + key + " " + c.Text(key);
    if (!parameters.empty()) text += " /DecodeParms <<" + parameters + " >>";
    return text + " >>";
}

struct LoadedImage {
    TPDFStructure structure;
    TPDFImageDecoder decoder;
};

std::unique_ptr<LoadedImage> LoadCodecImage(const std::string& dictionary, const std::string& data) {
    auto loaded = std::make_unique<LoadedImage>();
    loaded->decoder.LoadFromObject(CodecImageStream(loaded->structure, dictionary, data));
    return loaded;
}

std::unique_ptr<LoadedImage> LoadCodecCase(const CodecCase& c) {
    return LoadCodecImage(CodecDictionary(c), test::ReadCodecFile(c.name + ".data"));
}

// Red, green, blue of a pixel of the decoder's result (one-bit bitmaps through their palette).
std::array<int, 3> DecodedPixel(const TBitmap& bitmap, int x, int y) {
    if (bitmap.PixelFormat() == pf1bit) {
        const int bit = (BitmapRow(bitmap, y)[x / 8] >> (7 - x % 8)) & 1;
        const RGBQUAD entry = BitmapColorTable(bitmap).at(static_cast<std::size_t>(bit));
        return {entry.rgbRed, entry.rgbGreen, entry.rgbBlue};
    }
    const std::uint32_t bgr = BitmapPixelBGR(bitmap, x, y);
    return {int((bgr >> 16) & 0xFF), int((bgr >> 8) & 0xFF), int(bgr & 0xFF)};
}

// The expected picture's pixel (x, y) in red, green, blue; PBM pixels of 1 are black.
std::array<int, 3> OraclePixel(const test::PNMPicture& picture, int x, int y) {
    if (picture.channels == 0) {
        const bool black =
            (static_cast<std::uint8_t>(picture.bytes[y * picture.RowBytes() + x / 8]) >> (7 - x % 8)) & 1;
        return black ? std::array<int, 3>{0, 0, 0} : std::array<int, 3>{255, 255, 255};
    }
    if (picture.channels == 1) return {picture.Sample(x, y, 0), picture.Sample(x, y, 0), picture.Sample(x, y, 0)};
    return {picture.Sample(x, y, 0), picture.Sample(x, y, 1), picture.Sample(x, y, 2)};
}

// Pixels that differ from the expected picture (read at scaled positions when the sizes differ).
int PixelsDiffering(const TBitmap& bitmap, const test::PNMPicture& expected) {
    const bool direct = bitmap.PixelFormat() == pf1bit || bitmap.PixelFormat() == pf24bit;
    std::unique_ptr<TBitmap> copy = direct ? nullptr : Bitmap24Copy(bitmap);
    const TBitmap& pixels = direct ? bitmap : *copy;
    int wrong = 0;
    for (int y = 0; y < pixels.Height(); ++y)
        for (int x = 0; x < pixels.Width(); ++x) {
            const int ex = static_cast<int>(std::int64_t{x} * expected.width / pixels.Width());
            const int ey = static_cast<int>(std::int64_t{y} * expected.height / pixels.Height());
            if (DecodedPixel(pixels, x, y) != OraclePixel(expected, ex, ey)) ++wrong;
        }
    return wrong;
}

class ImageCodecFixtureTest : public ::testing::TestWithParam<CodecCase> {};

// CCITT (BlackIs1 and Decode included), DCT and JPX images equal poppler's decoding of the
// same PDF; the DCT image drawn larger than its JPEG is stretched to the dictionary's size.
TEST_P(ImageCodecFixtureTest, ResultEqualsTheOracle) {
    const CodecCase& c = GetParam();
    const auto loaded = LoadCodecCase(c);
    ASSERT_TRUE(loaded->decoder.Drawable);
    ASSERT_TRUE(loaded->decoder.Bitmap);
    const TBitmap& bitmap = *loaded->decoder.Bitmap;
    EXPECT_EQ(bitmap.Width(), c.Integer("Width", 0));
    EXPECT_EQ(bitmap.Height(), c.Integer("Height", 0));
    EXPECT_EQ(PixelsDiffering(bitmap, test::ReadPNM(c.name + ".expected")), 0);
}

// The same through the whole drawing path: the fixture PDF opened, page 1's image decoded and
// painted on a white bitmap of its size.
TEST_P(ImageCodecFixtureTest, PaintedPageImageEqualsTheOracle) {
    const CodecCase& c = GetParam();
    const imagetest::PaintedImage painted = imagetest::PaintPageImage(test::CodecFixturePath(c.name + ".pdf"));
    ASSERT_TRUE(painted.Picture) << painted.Error;
    EXPECT_EQ(PixelsDiffering(*painted.Picture, test::ReadPNM(c.name + ".expected")), 0);
}

std::vector<CodecCase> OracleCases() {
    std::vector<CodecCase> cases;
    for (const char* kind : {"ccitt", "dct", "jpx"})
        for (const CodecCase& c : test::CodecCases(kind))
            if (c.Text("ColorSpace") != "/DeviceCMYK" && c.name != "jpx_sycc420") cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ImageCodecFixtureTest, ::testing::ValuesIn(OracleCases()),
                         [](const auto& info) { return info.param.name; });

// The CMYK and YCCK fixtures are bars of known inks: stored as they are, or inverted as Adobe
// stores them with a Decode array of [1 0 ...]. All show the inks through the colour manager.
TEST(ImageCodecsTest, CMYKJpegsShowTheirInks) {
    const double inks[][4] = {
        {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {128 / 255.0, 64 / 255.0, 0, 32 / 255.0}, {0, 0, 0, 0}};
    TPDFSimpleColorManager colors;
    for (const CodecCase& c : test::CodecCases("dct")) {
        if (c.Text("ColorSpace") != "/DeviceCMYK") continue;
        SCOPED_TRACE(c.name);
        const auto loaded = LoadCodecCase(c);
        ASSERT_TRUE(loaded->decoder.Bitmap);
        const test::PNMPicture bars = test::ReadPNM(c.name + ".expected");
        for (int bar = 0; bar < 6; ++bar) {
            const int x = bar * 20 + 10, y = 12;
            ASSERT_EQ(bars.Sample(x, y, 0), bar);
            TPDFRGBValue rgb;
            colors.CMYKToRGB(TPDFCMYKValue{inks[bar][0], inks[bar][1], inks[bar][2], inks[bar][3]}, rgb);
            const auto pixel = DecodedPixel(*loaded->decoder.Bitmap, x, y);
            EXPECT_NEAR(pixel[0], rgb.R * 255, 6) << "bar " << bar;
            EXPECT_NEAR(pixel[1], rgb.G * 255, 6) << "bar " << bar;
            EXPECT_NEAR(pixel[2], rgb.B * 255, 6) << "bar " << bar;
        }
    }
}

// Records the colour-key range a keyed image hands the surface (no key: both stay unset).
class KeyRecordingSurface : public TPDFImageSurface {
public:
    bool CanDrawImages() const override { return true; }
    void DrawImageStreamPoints(TMemoryStream&, double, double, double, double, double, double) override {
        ++plainDrawings;
    }
    void DrawImageStreamColorKey(TMemoryStream&, std::int32_t, double, double, double, double, double, double,
                                 std::int32_t, std::uint32_t keyLow, std::uint32_t keyHigh) override {
        low = keyLow;
        high = keyHigh;
    }
    int plainDrawings = 0;
    std::optional<std::uint32_t> low, high;
};

// A colour key on a JPEG is applied while drawing, as a range of RGB values: a grey key gives
// its grey range (not 0 to 0, which would hide black), and the converted ends of a CMYK key
// are ordered channel by channel (more ink is darker, so the low end converts to the lighter
// colour: taken as they come, the range would be empty and nothing keyed).
TEST(ImageCodecsTest, JpegColourKeysBecomeOrderedRGBRanges) {
    TPDFSimpleColorManager colors;
    const auto rgbOfInk = [&colors](double black) {
        TPDFRGBValue rgb;
        colors.CMYKToRGB(TPDFCMYKValue{0, 0, 0, black}, rgb);
        const auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
        return byte(rgb.R) << 16 | byte(rgb.G) << 8 | byte(rgb.B);
    };
    const struct {
        const char* Fixture;
        const char* Mask;
        std::uint32_t Low, High;
    } cases[] = {
        {"dct_gray", "[100 120]", 0x646464, 0x787878},
        {"dct_gray", "[120 100]", 0x646464, 0x787878},
        {"dct_cmyk_plain", "[0 0 0 0 0 0 0 255]", rgbOfInk(1), rgbOfInk(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Fixture) + " " + c.Mask);
        const CodecCase* fixture = nullptr;
        const std::vector<CodecCase> all = test::CodecCases("dct");
        for (const CodecCase& item : all)
            if (item.name == c.Fixture) fixture = &item;
        ASSERT_NE(fixture, nullptr);
        std::string dictionary = CodecDictionary(*fixture);
        dictionary.insert(dictionary.size() - 2, std::string("/Mask ") + c.Mask + " ");
        const auto loaded = LoadCodecImage(dictionary, test::ReadCodecFile(fixture->name + ".data"));
        ASSERT_TRUE(loaded->decoder.Drawable);
        KeyRecordingSurface surface;
        loaded->decoder.PaintToCanvas(surface, TPDFMatrix{120, 0, 0, 80, 0, 0}, 0);
        EXPECT_EQ(surface.plainDrawings, 0);
        if (!surface.low) continue;
        EXPECT_EQ(*surface.low & 0xFFFFFFu, c.Low);
        EXPECT_EQ(*surface.high & 0xFFFFFFu, c.High);
    }
}

// Group 4 data of 1 bits only: every row white, whatever the width.
const std::string kWhiteG4(64, '\xFF');

TEST(ImageCodecsTest, CCITTColumnsDefaultTo1728AndTheBitmapIsCutToWidth) {
    const auto loaded = LoadCodecImage(
        "<< /Width 1000 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
        "/DecodeParms << /K -1 >> >>",
        kWhiteG4);
    ASSERT_TRUE(loaded->decoder.Bitmap);
    EXPECT_EQ(loaded->decoder.Bitmap->Width(), 1000);
    EXPECT_EQ(DecodedPixel(*loaded->decoder.Bitmap, 999, 3), (std::array<int, 3>{255, 255, 255}));
}

// An image wider than its coded rows keeps each row where it is, white past its end: stretched
// to the width, every pixel would move. Drawn small, the rows are averaged down from there too.
TEST(ImageCodecsTest, CCITTImageWiderThanItsRowsKeepsThemInPlace) {
    CodecCase c;
    for (const CodecCase& item : test::CodecCases("ccitt"))
        if (item.name == "ccitt_g4") c = item;
    const test::PNMPicture expected = test::ReadPNM(c.name + ".expected");
    const std::string data = test::ReadCodecFile(c.name + ".data");
    const int width = expected.width + 24;
    std::string dictionary = CodecDictionary(c);
    dictionary.replace(dictionary.find("/Width ") + 7, c.Text("Width").size(), std::to_string(width));

    const auto full = LoadCodecImage(dictionary, data);
    ASSERT_TRUE(full->decoder.Bitmap);
    ASSERT_EQ(full->decoder.Bitmap->Width(), width);
    int wrong = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x)
            wrong += DecodedPixel(*full->decoder.Bitmap, x, y) != OraclePixel(expected, x, y);
        for (int x = expected.width; x < width; ++x)
            wrong += DecodedPixel(*full->decoder.Bitmap, x, y) != std::array<int, 3>{255, 255, 255};
    }
    EXPECT_EQ(wrong, 0);

    auto small = std::make_unique<LoadedImage>();
    small->decoder.DeviceWidth = width / 4;
    small->decoder.DeviceHeight = expected.height / 4;
    small->decoder.LoadFromObject(CodecImageStream(small->structure, dictionary, data));
    ASSERT_TRUE(small->decoder.Bitmap);
    EXPECT_EQ(small->decoder.Bitmap->Width(), width / 4);
    EXPECT_EQ(DecodedPixel(*small->decoder.Bitmap, width / 4 - 1, expected.height / 8),
              (std::array<int, 3>{255, 255, 255}));
}

TEST(ImageCodecsTest, CCITTSizesBeyondTheBoundStayUndrawn) {
    for (const char* parameters : {"/K -1 /Columns 1073741824", "/K -1 /Columns 0", "/K 0 /Columns -8"}) {
        SCOPED_TRACE(parameters);
        const auto loaded = LoadCodecImage(std::string("<< /Width 100 /Height 60000 /ColorSpace /DeviceGray "
                                                       "/BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << ") +
                                               parameters + " >> >>",
                                           kWhiteG4);
        EXPECT_FALSE(loaded->decoder.Drawable);
    }
}

TEST(ImageCodecsTest, IndexedCCITTTakesItsTwoColoursFromTheLookup) {
    struct Case {
        const char* name;
        const char* lookup;
        std::array<int, 3> white;  // the colour of white runs (index 1)
    };
    const Case cases[] = {
        {"red and blue", "<FF0000 0000FF>", {0, 0, 255}},
        // A lookup of one colour: index 1 has no bytes and shows black, read from nowhere.
        {"too short", "<FF0000>", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded =
            LoadCodecImage(std::string("<< /Width 64 /Height 2 /ColorSpace [/Indexed /DeviceRGB 1 ") + c.lookup +
                               "] /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 64 >> >>",
                           kWhiteG4);
        ASSERT_TRUE(loaded->decoder.Bitmap);
        EXPECT_EQ(DecodedPixel(*loaded->decoder.Bitmap, 5, 1), c.white);
    }
}

TEST(ImageCodecsTest, CCITTStencilsBecomePalettePNGs) {
    const auto loaded = LoadCodecImage(
        "<< /Width 64 /Height 2 /ImageMask true /BitsPerComponent 1 /Filter /CCITTFaxDecode "
        "/DecodeParms << /K -1 /Columns 64 >> >>",
        kWhiteG4);
    EXPECT_TRUE(loaded->decoder.Drawable);
    EXPECT_EQ(loaded->decoder.EncodedKind, kEncodedPNG);
    ASSERT_TRUE(loaded->decoder.EncodedStream);
    EXPECT_EQ(loaded->decoder.EncodedStream->Bytes().substr(1, 3), "PNG");
}

TEST(ImageCodecsTest, Group4DataLibtiffCannotReadEitherKeepsTheDecodedRows) {
    CodecCase c;
    for (const CodecCase& item : test::CodecCases("ccitt"))
        if (item.name == "ccitt_g4") c = item;
    std::string data = test::ReadCodecFile(c.name + ".data");
    data.resize(data.size() / 2);
    const auto loaded = LoadCodecImage(CodecDictionary(c), data);
    ASSERT_TRUE(loaded->decoder.Bitmap);
    const test::PNMPicture expected = test::ReadPNM(c.name + ".expected");
    // The top rows are there (not zeroed, not 0xFF bytes); the rest stays white.
    int wrongTop = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < expected.width; ++x)
            wrongTop += DecodedPixel(*loaded->decoder.Bitmap, x, y) != OraclePixel(expected, x, y);
    EXPECT_EQ(wrongTop, 0);
    EXPECT_EQ(DecodedPixel(*loaded->decoder.Bitmap, 5, expected.height - 1), (std::array<int, 3>{255, 255, 255}));
    // The coded bytes went into the TIFF: the decoder holds (and counts) only the picture.
    EXPECT_TRUE(loaded->decoder.Data.empty());
}

// The photometric entry (tag 262) of a little-endian TIFF file's first directory; -1 without.
int TIFFPhotometric(const std::string& tiff) {
    const auto u16 = [&tiff](std::size_t at) {
        return at + 2 <= tiff.size() ? static_cast<std::uint8_t>(tiff[at]) | static_cast<std::uint8_t>(tiff[at + 1]) << 8
                                     : 0;
    };
    const std::size_t directory = u16(4) | static_cast<std::size_t>(u16(6)) << 16;
    for (std::size_t i = 0, count = u16(directory); i < count; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        if (u16(entry) == 262) return u16(entry + 8);
    }
    return -1;
}

// Group 4 data that needs the TIFF route, kept encoded for export: readers of the file must
// see coded black runs as the page shows them, so white is zero unless the samples' sense is
// turned round by BlackIs1, a Decode of [1 0] or a stencil's painting.
TEST(ImageCodecsTest, ExportedGroup4TIFFCarriesTheSamplesSense) {
    struct Case {
        const char* entries;
        const char* parameters;
        int photometric;
    };
    const Case cases[] = {
        {"/ColorSpace /DeviceGray /BitsPerComponent 1", "", 0},
        {"/ColorSpace /DeviceGray /BitsPerComponent 1", "/BlackIs1 true", 1},
        {"/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]", "", 1},
        {"/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]", "/BlackIs1 true", 0},
        {"/ImageMask true", "", 1},
        {"/ImageMask true /Decode [1 0]", "", 0},
    };
    // An extension code without its 111 is damaged data to our decoder.
    const std::string damaged("\x02\x00\x00\x00", 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entries) + " " + c.parameters);
        auto loaded = std::make_unique<LoadedImage>();
        loaded->decoder.KeepEncoded = true;
        loaded->decoder.LoadFromObject(CodecImageStream(loaded->structure,
                                                        std::string("<< /Width 16 /Height 2 ") + c.entries +
                                                            " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 16 " +
                                                            c.parameters + " >> >>",
                                                        damaged));
        ASSERT_EQ(loaded->decoder.EncodedKind, kEncodedTIFF);
        ASSERT_TRUE(loaded->decoder.EncodedStream);
        EXPECT_EQ(TIFFPhotometric(loaded->decoder.EncodedStream->Bytes()), c.photometric);
    }
}

// Line ends before the JPEG's start marker (LF, CR LF, more than one) are skipped, whether the
// bytes are kept encoded or decoded.
TEST(ImageCodecsTest, BytesBeforeTheJPEGStartMarkerAreSkipped) {
    CodecCase c;
    for (const CodecCase& item : test::CodecCases("dct"))
        if (item.name == "dct_rgb") c = item;
    const std::string data = test::ReadCodecFile(c.name + ".data");
    for (const std::string prefix : {"\n", "\r\n", "\r\n\r\n"}) {
        SCOPED_TRACE(::testing::PrintToString(prefix));
        auto kept = std::make_unique<LoadedImage>();
        kept->decoder.KeepEncoded = true;
        kept->decoder.LoadFromObject(CodecImageStream(kept->structure, CodecDictionary(c), prefix + data));
        EXPECT_EQ(kept->decoder.EncodedKind, kEncodedJPEG);
        ASSERT_TRUE(kept->decoder.EncodedStream);
        EXPECT_TRUE(kept->decoder.EncodedStream->Bytes() == data);

        const auto decoded = LoadCodecImage(CodecDictionary(c), prefix + data);
        ASSERT_TRUE(decoded->decoder.Drawable);
        ASSERT_TRUE(decoded->decoder.Bitmap);
        EXPECT_EQ(PixelsDiffering(*decoded->decoder.Bitmap, test::ReadPNM(c.name + ".expected")), 0);
    }
}

// A broken JPEG's error stays inside the decoder, which is left empty: the page it stands on
// goes on.
TEST(ImageCodecsTest, BrokenJpegAndDamagedJPXStayUndrawn) {
    const auto jpeg =
        LoadCodecImage("<< /Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode >>",
                       "\xFF\xD8\xFF\xE0 not really");
    EXPECT_FALSE(jpeg->decoder.Drawable);
    EXPECT_FALSE(jpeg->decoder.Bitmap);
    EXPECT_FALSE(jpeg->decoder.EncodedStream);
    const auto jpx = LoadCodecImage("<< /Width 8 /Height 8 /Filter /JPXDecode >>", "\xFF\x4F\xFF\x51 short");
    EXPECT_FALSE(jpx->decoder.Drawable);
}

// An Indexed JPEG 2000 image: the components are indices into the PDF's lookup table (not
// into a JP2 palette), over an RGB or a CMYK base.
TEST(ImageCodecsTest, IndexedJPXLooksTheIndicesUp) {
    const test::PNMPicture indices = test::ReadPNM("jpx_gray_lossy.expected");
    std::string rgbLookup, cmykLookup;
    for (int i = 0; i < 256; ++i) {
        rgbLookup += {char(i), char(255 - i), char(i / 2)};
        cmykLookup += {char(0), char(0), char(0), char(i)};
    }
    TPDFSimpleColorManager colors;
    struct Case {
        const char* base;
        const std::string& lookup;
    };
    for (const Case& c : {Case{"/DeviceRGB", rgbLookup}, Case{"/DeviceCMYK", cmykLookup}}) {
        SCOPED_TRACE(c.base);
        TPDFStructure structure;
        TPDFImageDecoder decoder;
        // No BitsPerComponent, as JPEG 2000 images often come.
        TPDFStream* image = CodecImageStream(structure, "<< /Width 96 /Height 64 /Filter /JPXDecode >>",
                                             test::ReadCodecFile("jpx_gray_lossy.data"));
        auto* space = dynamic_cast<TPDFArray*>(ParseObject(structure, std::string("[/Indexed ") + c.base + " 255 ()]"));
        ASSERT_NE(space, nullptr);
        dynamic_cast<TPDFString*>(space->GetItem(3))->SetValue(c.lookup);
        image->StreamDict->SetValue("ColorSpace", space);
        decoder.LoadFromObject(image);
        ASSERT_TRUE(decoder.Bitmap);
        int wrong = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) {
                const int index = indices.Sample(x, y, 0);
                std::array<int, 3> expected{index, 255 - index, index / 2};
                if (c.base == std::string("/DeviceCMYK")) {
                    TPDFRGBValue rgb;
                    colors.CMYKToRGB(TPDFCMYKValue{0, 0, 0, index / 255.0}, rgb);
                    expected = {int(std::lround(rgb.R * 255)), int(std::lround(rgb.G * 255)),
                                int(std::lround(rgb.B * 255))};
                }
                wrong += DecodedPixel(*decoder.Bitmap, x, y) != expected;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Indices above hival take hival's entry, as in sample images (the table holds 100 entries, the
// picture's indices run to 255).
TEST(ImageCodecsTest, IndexedJPXIndicesAboveHivalTakeItsEntry) {
    const test::PNMPicture indices = test::ReadPNM("jpx_gray_lossy.expected");
    std::string lookup;
    for (int i = 0; i < 100; ++i) lookup += {char(i), char(255 - i), char(i / 2)};
    TPDFStructure structure;
    TPDFImageDecoder decoder;
    TPDFStream* image = CodecImageStream(structure, "<< /Width 96 /Height 64 /Filter /JPXDecode >>",
                                         test::ReadCodecFile("jpx_gray_lossy.data"));
    auto* space = dynamic_cast<TPDFArray*>(ParseObject(structure, "[/Indexed /DeviceRGB 99 ()]"));
    ASSERT_NE(space, nullptr);
    dynamic_cast<TPDFString*>(space->GetItem(3))->SetValue(lookup);
    image->StreamDict->SetValue("ColorSpace", space);
    decoder.LoadFromObject(image);
    ASSERT_TRUE(decoder.Bitmap);
    int wrong = 0, above = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            const int index = std::min<int>(indices.Sample(x, y, 0), 99);
            above += indices.Sample(x, y, 0) > 99;
            wrong += DecodedPixel(*decoder.Bitmap, x, y) != std::array<int, 3>{index, 255 - index, index / 2};
        }
    ASSERT_GT(above, 0);
    EXPECT_EQ(wrong, 0);
}

// A byte through a Decode range as the peers map an 8-bit sample: 255 * (low + v / 255 *
// (high - low)), held to 0..255.
int ThroughRange(int value, double low, double high) {
    return static_cast<int>(std::clamp(std::lround(255.0 * (low + value / 255.0 * (high - low))), 0L, 255L));
}

// Pixels whose red, green or blue is off by more than one level from the oracle's picture taken
// through the ranges of red, green and blue (empty ranges: the picture as it is).
int PixelsOffTheMappedOracle(const TBitmap& bitmap, const test::PNMPicture& oracle, const std::vector<double>& ranges) {
    int wrong = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const std::array<int, 3> got = DecodedPixel(bitmap, x, y);
            std::array<int, 3> expected = OraclePixel(oracle, x, y);
            for (std::size_t k = 0; k < 3 && !ranges.empty(); ++k)
                expected[k] = ThroughRange(expected[k], ranges[2 * k], ranges[2 * k + 1]);
            for (std::size_t k = 0; k < 3; ++k)
                if (std::abs(got[k] - expected[k]) > 1) {
                    ++wrong;
                    break;
                }
        }
    return wrong;
}

// A JPEG 2000 image's Decode array maps its samples as any image's does, with or without a
// colour space in the dictionary (the peers draw them so); an array shorter than the components
// and one beside SMaskInData (which has it ignored) leave the samples as coded. The oracle is
// pdfimages' picture of the image without the array.
TEST(ImageCodecsTest, JPXDecodeArraysMapTheSamples) {
    struct Case {
        const char* fixture;
        const char* entries;
        std::vector<double> ranges;  // of red, green, blue in the expected picture; empty: none
    };
    const Case cases[] = {
        {"jpx_gray_lossy", "/ColorSpace /DeviceGray /Decode [1 0]", {1, 0, 1, 0, 1, 0}},
        {"jpx_gray_lossy", "/ColorSpace /DeviceGray /Decode [0.25 0.5]", {0.25, 0.5, 0.25, 0.5, 0.25, 0.5}},
        {"jpx_gray_lossy", "/Decode [1 0]", {1, 0, 1, 0, 1, 0}},
        {"jpx_rgb_jp2", "/ColorSpace /DeviceRGB /Decode [1 0 0 1 0.2 0.6]", {1, 0, 0, 1, 0.2, 0.6}},
        {"jpx_rgb_jp2", "/Decode [1 0 1 0 1 0]", {1, 0, 1, 0, 1, 0}},
        {"jpx_rgb_jp2", "/ColorSpace /DeviceRGB /Decode [0 1 0 1 0 1]", {}},
        {"jpx_rgb_jp2", "/ColorSpace /DeviceRGB /Decode [1 0]", {}},
        {"jpx_rgb_jp2", "/ColorSpace /DeviceRGB /Decode [1 0 1 0 1 0] /SMaskInData 1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.entries);
        const auto loaded = LoadCodecImage(std::string("<< /Width 96 /Height 64 /Filter /JPXDecode ") + c.entries + " >>",
                                           test::ReadCodecFile(std::string(c.fixture) + ".data"));
        ASSERT_TRUE(loaded->decoder.Drawable);
        ASSERT_TRUE(loaded->decoder.Bitmap);
        EXPECT_EQ(PixelsOffTheMappedOracle(*loaded->decoder.Bitmap,
                                           test::ReadPNM(std::string(c.fixture) + ".expected"), c.ranges),
                  0);
    }
}

// A CMYK JPEG 2000 image's Decode array maps the inks before they become colours.
TEST(ImageCodecsTest, CMYKJPXDecodeArrayMapsTheInks) {
    // Coded losslessly from a 32-bit picture whose bytes 3, 2, 1, 0 are the c, m, y, k inks.
    TBitmap inks(8, 4, pf32bit);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            BYTE* pixel = inks.ScanLine(y) + 4 * x;
            pixel[3] = static_cast<BYTE>(x * 32);  // c
            pixel[2] = static_cast<BYTE>(y * 60);  // m
            pixel[1] = 40;                         // y
            pixel[0] = 20;                         // k
        }
    TJpeg2000Bitmap coder;
    coder.Assign(&inks);
    coder.Lossless = true;
    TStringStream coded("");
    coder.SaveToStream(coded);
    const auto loaded = LoadCodecImage(
        "<< /Width 8 /Height 4 /ColorSpace /DeviceCMYK /Filter /JPXDecode /Decode [1 0 0 1 0 1 0 0.5] >>",
        coded.DataString());
    ASSERT_TRUE(loaded->decoder.Bitmap);
    TPDFSimpleColorManager colors;
    int wrong = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            TPDFRGBValue rgb;
            colors.CMYKToRGB(TPDFCMYKValue{1 - x * 32 / 255.0, y * 60 / 255.0, 40 / 255.0, 10 / 255.0}, rgb);
            const std::array<int, 3> expected{int(std::lround(rgb.R * 255)), int(std::lround(rgb.G * 255)),
                                              int(std::lround(rgb.B * 255))};
            const std::array<int, 3> got = DecodedPixel(*loaded->decoder.Bitmap, x, y);
            for (std::size_t k = 0; k < 3; ++k) wrong += std::abs(got[k] - expected[k]) > 1;
        }
    EXPECT_EQ(wrong, 0);
}

// A soft mask's Decode array maps its opacity once, whatever codec decodes it: [1 0] turns it
// round (not twice, back to as coded), [0 0.5] halves it. Painted black over white, a pixel is
// 255 less the opacity.
TEST(ImageCodecsTest, SoftMaskDecodeArrayMapsTheOpacityOnce) {
    struct Codec {
        const char* name;
        const char* filter;
        int width, height;
    };
    struct Range {
        const char* decode;
        double low, high;
    };
    for (const Codec& codec : {Codec{"jpx_gray_lossy", "JPXDecode", 96, 64}, Codec{"dct_gray", "DCTDecode", 120, 80}}) {
        const test::PNMPicture coded = test::ReadPNM(std::string(codec.name) + ".expected");
        for (const Range& range : {Range{"[1 0]", 1, 0}, Range{"[0 0.5]", 0, 0.5}}) {
            SCOPED_TRACE(std::string(codec.name) + " " + range.decode);
            TPDFStructure structure;
            TPDFStream* soft = CodecImageStream(
                structure,
                "<< /Width " + std::to_string(codec.width) + " /Height " + std::to_string(codec.height) +
                    " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /" + codec.filter + " /Decode " +
                    range.decode + " >>",
                test::ReadCodecFile(std::string(codec.name) + ".data"));
            TPDFStream* image = imagetest::MakeImage(
                structure, "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", std::string(1, '\0'));
            image->StreamDict->SetValue("SMask", soft);
            TPDFImageDecoder decoder;
            decoder.LoadFromObject(image);
            ASSERT_EQ(decoder.MaskKind, kMaskSoft);
            const std::unique_ptr<TBitmap> painted = imagetest::PaintOnWhite(decoder, 0, codec.width, codec.height);
            int wrong = 0;
            for (int y = 0; y < codec.height; ++y)
                for (int x = 0; x < codec.width; ++x) {
                    const int expected = 255 - ThroughRange(coded.Sample(x, y, 0), range.low, range.high);
                    wrong += std::abs(static_cast<int>(imagetest::PixelRGB(*painted, x, y) & 0xFF) - expected) > 2;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// JBIG2 segments as PDF embeds them, through the JBIG2 decoder; jbig2dec's picture is the oracle.
TEST(ImageCodecsTest, JBIG2ImagesDecodeToTheirPage) {
    const test::PNMPicture expected = test::ReadPNM("../JBIG2Fixtures/generic_t2.pbm");
    const std::string dictionary = "<< /Width " + std::to_string(expected.width) + " /Height " +
                                   std::to_string(expected.height) +
                                   " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode >>";
    const auto loaded = LoadCodecImage(dictionary, test::ReadCodecFile("../JBIG2Fixtures/generic_t2.jb2"));
    ASSERT_TRUE(loaded->decoder.Drawable);
    ASSERT_TRUE(loaded->decoder.Bitmap);
    EXPECT_EQ(PixelsDiffering(*loaded->decoder.Bitmap, expected), 0);

    const auto damaged = LoadCodecImage(dictionary, "not JBIG2 segments");
    EXPECT_FALSE(damaged->decoder.Drawable);
}

// The JBIG2 fixtures wrapped into PDFs, opened and page 1's image painted: the segments of the
// image stream alone, and with an indirect /JBIG2Globals stream whose segments (the symbol
// dictionaries, the pattern dictionary) come first.
TEST(ImageCodecsTest, JBIG2ImagesOfPdfFilesWithAndWithoutGlobalsPaintTheirPage) {
    for (const char* name : {"generic_t0", "generic_mmr_shapes", "text_arith_sd_t0", "huff_b4_b2_raw", "halftone_t0"}) {
        const imagetest::PaintedImage painted =
            imagetest::PaintPageImage(test::CodecFixturePath(std::string("../JBIG2Fixtures/pdf/") + name + ".pdf"));
        ASSERT_TRUE(painted.Picture) << name << ": " << painted.Error;
        const test::PNMPicture expected = test::ReadPNM(std::string("../JBIG2Fixtures/") + name + ".pbm");
        EXPECT_EQ(painted.Picture->Width(), expected.width) << name;
        EXPECT_EQ(painted.Picture->Height(), expected.height) << name;
        EXPECT_EQ(PixelsDiffering(*painted.Picture, expected), 0) << name;
    }
}

}  // namespace
}  // namespace parch
