/*
 * Tests the JPEG 2000 bitmap class by loading fixture files and hand-built byte streams, and by
 * saving bitmaps back out. Loaded pictures are compared as strings of red, green and blue bytes,
 * built the same way from the bitmap and from the expected PNM picture, so grey and colour images
 * compare alike. TiledCodestream, Box and InJP2 build minimal codestreams and JP2 wrappers, and
 * each case picks which tiles they contain. LoadAndExitByPeak measures address space inside a
 * gtest death-test child, so its limit never reaches the main process. Saved files are checked by
 * their signature, by the external opj_decompress tool and by reading them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CodecFixtures.h"
#include "base/Streams.h"
#include "framework/graphics/Picture.h"
#include "pdf/images/ScrivletJPX.h"
#include "tests/platform/gdi/LittleMemory.h"

namespace parch {
namespace {

using test::CodecCase;

// Loads from a string stream, so any exception from LoadFromStream reaches the caller unchanged;
// the caller owns the returned bitmap.
std::unique_ptr<TJpeg2000Bitmap> LoadJPX(const std::string& bytes) {
    auto bitmap = std::make_unique<TJpeg2000Bitmap>();
    TStringStream stream(bytes);
    bitmap->LoadFromStream(stream);
    return bitmap;
}

// The picture as 24-bit pixels, red green blue per pixel (grey pictures repeat the level).
std::string RGBPixels(TBitmap& bitmap) {
    TBitmap copy;
    copy.Assign(&bitmap);
    // SetPixelFormat works on a copy, so grey or 32-bit pictures become three bytes a pixel
    // without changing the bitmap under test. Each row holds blue, green, red, and the loop
    // reverses that to red, green, blue.
    copy.SetPixelFormat(pf24bit);
    std::string pixels;
    for (int y = 0; y < copy.Height(); ++y) {
        const BYTE* row = copy.ScanLine(y);
        for (int x = 0; x < copy.Width(); ++x) pixels += {char(row[x * 3 + 2]), char(row[x * 3 + 1]), char(row[x * 3])};
    }
    return pixels;
}

// Walks rows, then columns, then three channels, in the same order as RGBPixels. A one-channel
// picture reads channel 0 for all three bytes, so grey level 40 becomes 40, 40, 40.
std::string ExpectedPixels(const test::PNMPicture& picture) {
    std::string pixels;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int c = 0; c < 3; ++c) pixels += char(picture.Sample(x, y, picture.channels == 1 ? 0 : c));
    return pixels;
}

// Parameterised over the fixture cases; one test instance runs per case.
class JPXFixtureTest : public ::testing::TestWithParam<CodecCase> {};

// 8-bit images as poppler draws them; other depths by the 8-bit formula on OpenJPEG's samples;
// sYCC through the conversion to RGB.
TEST_P(JPXFixtureTest, DecodesAsTheOraclesSay) {
    const CodecCase& c = GetParam();
    const test::PNMPicture expected = test::ReadPNM(c.name + ".expected");
    auto bitmap = LoadJPX(test::ReadCodecFile(c.name + ".data"));
    ASSERT_EQ(bitmap->Width(), expected.width);
    ASSERT_EQ(bitmap->Height(), expected.height);
    // The strings run to three bytes a pixel, and inside EXPECT_TRUE a mismatch reports only the
    // failed comparison, not both strings.
    EXPECT_TRUE(RGBPixels(*bitmap) == ExpectedPixels(expected));
}

// The cases come from CodecCases("jpx"). Each instance is named after its case, and gtest accepts
// only letters, digits and underscores in such names.
INSTANTIATE_TEST_SUITE_P(Fixtures, JPXFixtureTest, ::testing::ValuesIn(test::CodecCases("jpx")),
                         [](const auto& info) { return info.param.name; });

TEST(Jpeg2000BitmapTest, CodestreamAndJP2GiveTheSamePicture) {
    auto jp2 = LoadJPX(test::ReadCodecFile("jpx_rgb_jp2.data"));
    auto j2k = LoadJPX(test::ReadCodecFile("jpx_rgb_j2k.data"));
    // The same image stored as a bare codestream and wrapped in JP2 must decode byte for byte
    // alike.
    EXPECT_TRUE(RGBPixels(*jp2) == RGBPixels(*j2k));
}

TEST(Jpeg2000BitmapTest, OpacityGoesToTheFourthByte) {
    auto bitmap = LoadJPX(test::ReadCodecFile("jpx_alpha.data"));
    // The opacity fixture must load as 32 bits. Offset 50*4+3 is the fourth byte of pixel 50 in a
    // row: near transparent in row 0 and near opaque in row 63.
    ASSERT_EQ(bitmap->PixelFormat(), pf32bit);
    // The fixture's opacity is a top-to-bottom ramp.
    EXPECT_LT(bitmap->ScanLine(0)[50 * 4 + 3], 10);
    EXPECT_GT(bitmap->ScanLine(63)[50 * 4 + 3], 245);
}

// The file of four sRGB components without its channel definitions: the first three are still
// red, green and blue (as readers take them), the fourth lands in the spare byte.
std::string WithoutChannelDefinitions(std::string jp2) {
    // Reads the big-endian 32-bit box length that starts at the given offset.
    const auto lengthAt = [&jp2](std::size_t at) {
        return (std::uint32_t{std::uint8_t(jp2[at])} << 24) | (std::uint32_t{std::uint8_t(jp2[at + 1])} << 16) |
               (std::uint32_t{std::uint8_t(jp2[at + 2])} << 8) | std::uint8_t(jp2[at + 3]);
    };
    // Each box's 4-byte length sits just before its type, hence find minus 4. The cdef box lies
    // inside jp2h, so jp2h's length shrinks by exactly the removed box.
    const std::size_t box = jp2.find("cdef") - 4, header = jp2.find("jp2h") - 4;
    const std::uint32_t boxLength = lengthAt(box), headerLength = lengthAt(header) - boxLength;
    jp2.erase(box, boxLength);
    // Rewrites jp2h's length big-endian: k = 0 writes bits 24 to 31 first.
    for (int k = 0; k < 4; ++k) jp2[header + k] = char(headerLength >> (24 - 8 * k));
    return jp2;
}

TEST(Jpeg2000BitmapTest, FourComponentsWithoutChannelDefinitionsKeepTheirColours) {
    const std::string withBox = test::ReadCodecFile("jpx_alpha.data");
    const std::string withoutBox = WithoutChannelDefinitions(withBox);
    ASSERT_EQ(withoutBox.find("cdef"), std::string::npos);
    auto defined = LoadJPX(withBox);
    auto undefined = LoadJPX(withoutBox);
    ASSERT_EQ(undefined->PixelFormat(), pf32bit);
    EXPECT_TRUE(RGBPixels(*undefined) == RGBPixels(*defined));
    // The opacity of row 63 must also survive the removal unchanged.
    EXPECT_EQ(undefined->ScanLine(63)[50 * 4 + 3], defined->ScanLine(63)[50 * 4 + 3]);
}

TEST(Jpeg2000BitmapTest, BadDataRaisesItsMessages) {
    std::string huge = test::ReadCodecFile("jpx_rgb_j2k.data");
    // Offsets 8 and 12 hold the width and height, laid out as TiledCodestream does: two 2-byte
    // markers, a 2-byte length and a 2-byte field come before them.
    huge.replace(8, 8, std::string("\x00\x00\xEA\x60\x00\x00\xEA\x60", 8));  // 60,000 x 60,000
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // The first two inputs are not recognised as JPEG 2000 at all. The signature-only file and the
    // oversized codestream are recognised and then fail in decoding.
    const Case cases[] = {
        {"shorter than a signature", "\xFF\x4F\xFF\x51", "Unknown JPEG 2000 file type"},
        {"not JPEG 2000", "GIF89a and then some", "Unknown JPEG 2000 file type"},
        {"a signature and nothing else", std::string("\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A", 12),
         "JPEG 2000 image decoding failed"},
        {"a codestream over the size bound", huge, "JPEG 2000 image decoding failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An exception of any other type escapes the catch and fails the test; a load that returns
        // normally adds a failure.
        try {
            LoadJPX(c.bytes);
            ADD_FAILURE() << "no exception";
        } catch (const EJpeg2000Error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// Data of another kind is looked at, not read: a memory stream or a file stream is left where
// the load started.
TEST(Jpeg2000BitmapTest, AnUnknownTypeLeavesTheStreamWhereItWas) {
    // "prefix " is 7 characters long, so position 7 is where the unknown data begins.
    const std::string bytes = "prefix GIF89a and then some";
    TMemoryStream memory;
    memory.WriteString(bytes);
    const std::string path = testing::TempDir() + "jpx_unknown_type.bin";
    {
        // The inner scope closes the writing stream before the file is reopened for reading.
        TFileStream file(path, fmCreate);
        file.WriteString(bytes);
    }
    TFileStream file(path, fmOpenRead);
    // The same check runs on both a memory stream and a file stream.
    for (TStream* stream : {static_cast<TStream*>(&memory), static_cast<TStream*>(&file)}) {
        stream->SetPosition(7);
        TJpeg2000Bitmap bitmap;
        EXPECT_THROW(bitmap.LoadFromStream(*stream), EJpeg2000Error);
        EXPECT_EQ(stream->GetPosition(), 7);
    }
}

// Writes the low count bytes of value, most significant first. For example, BigEndianBytes(300, 2)
// gives 0x01, 0x2C.
std::string BigEndianBytes(std::uint64_t value, int count) {
    std::string bytes;
    for (int i = count - 1; i >= 0; --i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A codestream of 8-bit components over tiles of tile x tile, reversible, one layer and one
// resolution, in which only the listed tiles appear, each as one tile-part of empty packets.
std::string TiledCodestream(int width, int height, int components, int tile, const std::vector<int>& tiles) {
    // After a 2-byte zero come the width, height, an 8-byte zero run, the tile width and height,
    // another 8-byte zero run and the component count. That is 36 bytes, plus three per component
    // from the loop below.
    std::string siz = BigEndianBytes(0, 2) + BigEndianBytes(width, 4) + BigEndianBytes(height, 4) +
                      BigEndianBytes(0, 8) + BigEndianBytes(tile, 4) + BigEndianBytes(tile, 4) + BigEndianBytes(0, 8) +
                      BigEndianBytes(components, 2);
    for (int c = 0; c < components; ++c) siz += std::string("\x07\x01\x01", 3);
    // The length field counts its own two bytes, hence size + 2.
    std::string stream = "\xFF\x4F\xFF\x51" + BigEndianBytes(siz.size() + 2, 2) + siz;
    stream += std::string("\xFF\x52\x00\x0C\x00\x00\x00\x01\x00\x00\x04\x04\x00\x01", 14);  // COD
    stream += std::string("\xFF\x5C\x00\x04\x40\x40", 6);                                   // QCD
    for (const int index : tiles) {
        // The 4-byte field equals what this iteration appends: 2+2+2+4 bytes here, plus 4 bytes
        // and one zero byte per component on the next line, 14 + components. A repeated index
        // writes that tile again.
        stream += "\xFF\x90" + BigEndianBytes(10, 2) + BigEndianBytes(index, 2) + BigEndianBytes(14 + components, 4);
        stream += std::string("\x00\x01\xFF\x93", 4) + std::string(components, '\0');
    }
    return stream + "\xFF\xD9";
}

std::string Box(const char* type, const std::string& contents) {
    // A box length counts its own 4 length bytes and 4 type bytes, hence contents + 8.
    return BigEndianBytes(contents.size() + 8, 4) + type + contents;
}

// The codestream in a JP2 file, said to be grey or sRGB.
std::string InJP2(const std::string& codestream, int width, int height, int components) {
    // ihdr carries height, width and component count. colr carries 17 for one component and 16
    // otherwise.
    const std::string header =
        Box("ihdr", BigEndianBytes(height, 4) + BigEndianBytes(width, 4) + BigEndianBytes(components, 2) +
                        std::string("\x07\x07\x00\x00", 4)) +
        Box("colr", std::string("\x01\x00\x00", 3) + BigEndianBytes(components == 1 ? 17 : 16, 4));
    // The signature box, the file-type box, the header box and the codestream box, in that order.
    return std::string("\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A", 12) +
           Box("ftyp", "jp2 " + BigEndianBytes(0, 4) + "jp2 ") + Box("jp2h", header) + Box("jp2c", codestream);
}

// VmPeak in /proc/self/status is the process's highest address space in kB, and the shift by 10
// turns it into bytes. stoul skips the leading blanks and stops at " kB". Returns 0 when the file
// or the line is absent.
std::size_t PeakAddressSpace() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmPeak:", 0) == 0) return std::stoul(line.substr(7)) << 10;
    return 0;
}

// Loads with 512 MB of address space to spare and exits 0 when the load took less than 64 MB.
[[noreturn]] void LoadAndExitByPeak(const std::string& bytes) {
    const std::size_t before = PeakAddressSpace();
    // The limit is what is in use now plus 512 MB, so a load that reserves more fails rather than
    // swapping. The catch swallows that failure, and only the growth of the peak decides the exit
    // code.
    const std::size_t spare = test::AddressSpaceInUse() + (std::size_t{512} << 20);
    const rlimit limit{spare, spare};
    setrlimit(RLIMIT_AS, &limit);
    try {
        LoadJPX(bytes);
    } catch (const std::exception&) {}
    std::exit(PeakAddressSpace() - before < (std::size_t{64} << 20) ? 0 : 1);
}

// The decoder takes memory for the whole image before decoding: an image larger than a few
// tens of megabytes is decoded only when the tiles present cover at least half of it. Smaller
// images are decoded whatever tiles they lack.
TEST(Jpeg2000BitmapTest, MemoryFollowsTheTilesPresent) {
    struct Case {
        const char* name;
        int size, components, tile;
        std::vector<int> tiles;
        bool decodes;
    };
    // Tiles of 64 over 256 give 16 tiles; tiles of 1280 over 2560 give 4. Listing tile 2 twice
    // still covers one tile of four and is refused, so only distinct tiles count.
    const Case cases[] = {
        {"small, every tile", 256, 1, 64, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, true},
        {"small, one tile of sixteen", 256, 1, 64, {5}, true},
        {"large, every tile", 2560, 3, 1280, {0, 1, 2, 3}, true},
        {"large, half the tiles", 2560, 3, 1280, {3, 1}, true},
        {"large, one tile of four", 2560, 3, 1280, {2}, false},
        {"large, a tile twice", 2560, 3, 1280, {2, 2}, false},
        {"large, no tile", 2560, 3, 1280, {}, false},
    };
    for (const Case& c : cases) {
        const std::string codestream = TiledCodestream(c.size, c.size, c.components, c.tile, c.tiles);
        // Each case runs twice: once as a bare codestream and once wrapped in JP2.
        for (const std::string& bytes : {codestream, InJP2(codestream, c.size, c.size, c.components)}) {
            SCOPED_TRACE(std::string(c.name) + (bytes == codestream ? " (codestream)" : " (JP2)"));
            try {
                const auto bitmap = LoadJPX(bytes);
                EXPECT_TRUE(c.decodes);
                EXPECT_EQ(bitmap->Width(), c.size);
                EXPECT_EQ(bitmap->Height(), c.size);
            } catch (const EJpeg2000Error& error) {
                EXPECT_FALSE(c.decodes);
                EXPECT_STREQ(error.what(), "JPEG 2000 image decoding failed");
            }
        }
    }
}

// 8192 x 8192 (a quarter gigabyte of samples while decoding) announced over one tile of 64.
TEST(Jpeg2000BitmapTest, MissingTilesTakeNoMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#endif
    // 8192 / 1024 = 8 tiles a side, 64 in all, and only tile 0 is present.
    const std::string codestream = TiledCodestream(8192, 8192, 1, 1024, {0});
    // EXPECT_EXIT runs the load in a child process, so the rlimit and the exit stay there.
    EXPECT_EXIT(LoadAndExitByPeak(codestream), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(LoadAndExitByPeak(InJP2(codestream, 8192, 8192, 1)), ::testing::ExitedWithCode(0), "");
}

// Sets every byte of each pixel, the fourth too on 32 bits, to (x*7 + y*3 + c*50) & 0xFF. For
// example, pixel (1, 2) byte 1 is 7 + 6 + 50 = 63.
TBitmap& JP2Gradient(TBitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        BYTE* row = bitmap.ScanLine(y);
        const int bytes = bitmap.PixelFormat() == pf32bit ? 4 : 3;
        for (int x = 0; x < bitmap.Width(); ++x)
            for (int c = 0; c < bytes; ++c) row[x * bytes + c] = static_cast<BYTE>((x * 7 + y * 3 + c * 50) & 0xFF);
    }
    return bitmap;
}

std::string SavedJP2(TBitmap& pixels, bool lossless, int quality) {
    TJpeg2000Bitmap bitmap;
    bitmap.Assign(&pixels);
    bitmap.Lossless = lossless;
    // Quality is stored as one byte; 115 fits.
    bitmap.Quality = static_cast<std::uint8_t>(quality);
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    return stream.Bytes();
}

// opj_decompress reads the file we wrote.
bool OpenJPEGReads(const std::string& jp2) {
    const std::string path = ::testing::TempDir() + "/saved-test.jp2";
    TStringStream(jp2).SaveToFile(path);
    const std::string command = "opj_decompress -quiet -i " + path + " -o " + path + ".png > /dev/null 2>&1";
    // Needs opj_decompress on the PATH; std::system returns 0 only when the shell command exits 0.
    return std::system(command.c_str()) == 0;
}

TEST(Jpeg2000BitmapTest, SavesJP2FilesOpenJPEGReads) {
    struct Case {
        const char* name;
        int width, height;
        TPixelFormat format;
        bool lossless;
        int quality;
    };
    // The lossless cases compare every row byte for byte, the fourth byte included. Quality 115
    // lies above 100.
    const Case cases[] = {
        {"lossless RGB", 40, 33, pf24bit, true, 80},
        {"lossless RGB with opacity", 40, 33, pf32bit, true, 80},
        {"smaller than 32 pixels a side", 7, 5, pf24bit, true, 80},
        {"one pixel", 1, 1, pf24bit, true, 80},
        {"quality 115", 40, 33, pf24bit, false, 115},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap pixels(c.width, c.height, c.format);
        const std::string jp2 = SavedJP2(JP2Gradient(pixels), c.lossless, c.quality);
        // The first 8 bytes are the signature box's length of 12 and its type.
        EXPECT_EQ(jp2.substr(0, 8), std::string("\x00\x00\x00\x0C\x6A\x50\x20\x20", 8));
        EXPECT_TRUE(OpenJPEGReads(jp2));
        auto loaded = LoadJPX(jp2);
        ASSERT_EQ(loaded->Width(), c.width);
        ASSERT_EQ(loaded->PixelFormat(), c.format);
        // Lossy output is checked only for width and pixel format.
        if (c.lossless) {
            for (int y = 0; y < c.height; ++y)
                EXPECT_EQ(std::memcmp(loaded->ScanLine(y), pixels.ScanLine(y), c.width * (c.format == pf32bit ? 4 : 3)),
                          0);
        }
    }
}

TEST(Jpeg2000BitmapTest, PicturesOpenJPEG2000Files) {
    const std::string path = ::testing::TempDir() + "/picture-test.j2k";
    TStringStream(test::ReadCodecFile("jpx_rgb_j2k.data")).SaveToFile(path);
    TPicture picture;
    picture.LoadFromFile(path);
    // TPicture must have created a JPEG 2000 bitmap for the .j2k file.
    EXPECT_NE(dynamic_cast<TJpeg2000Bitmap*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 96);
}

TEST(Jpeg2000BitmapTest, LayerRateFollowsQuality) {
    // A lossless call gives 0 whatever the quality, and quality 115 gives the same rate as 100.
    EXPECT_NEAR(Jpeg2000Rate(100, 100, 3, 80, false), 30000.0 / (30000.0 * 100 / 1225 + 550 + 284), 1e-9);
    EXPECT_EQ(Jpeg2000Rate(100, 100, 3, 80, true), 0);
    EXPECT_EQ(Jpeg2000Rate(100, 100, 3, 115, false), Jpeg2000Rate(100, 100, 3, 100, false));
}

}  // namespace
}  // namespace parch
