// The bilevel strip wrapper's layout, entries and options, and the bitmap TIFF writer's resolution
// and failure answer.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "framework/graphics/Bitmap.h"
#include "pdf/images/ScrivletTIFF.h"

namespace parch {
namespace {

// A little-endian 32-bit read, matching the "II" byte order the files start with.
std::uint32_t LittleEndian32(const std::string& bytes, std::size_t at) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

TEST(TIFFMaker, GroupFourStripLayout) {
    struct Case {
        std::int32_t Resolution;
        std::uint32_t Directory;
        std::vector<std::uint16_t> Tags;
    };
    // The strip starts at 128 and ends at 1128, rounded up to 1152. Without resolution the
    // directory comes 32 bytes later, at 1184. At 200 dpi two 8-byte rationals fill 1152 to 1168,
    // and 1168 + 32 = 1200 rounds up to 1216. Resolution also adds tags 282, 283 and 296.
    const Case cases[] = {
        {0, 1184, {256, 257, 258, 259, 262, 266, 273, 277, 278, 279, 293}},
        {200, 1216, {256, 257, 258, 259, 262, 266, 273, 277, 278, 279, 282, 283, 293, 296}},
    };
    for (const Case& c : cases) {
        TPDFTIFFMaker maker;
        maker.Strip = std::string(1000, '\x55');
        maker.Columns = 1728;
        maker.Rows = 2200;
        maker.Kind = kTIFFGroup4;
        maker.HorizontalResolution = maker.VerticalResolution = c.Resolution;
        TMemoryStream stream;
        maker.SaveToStream(stream);
        const std::string& file = stream.Bytes();
        EXPECT_EQ(file.substr(0, 4), std::string("II*\0", 4));
        EXPECT_EQ(LittleEndian32(file, 4), c.Directory);
        EXPECT_EQ(file.substr(128, 1000), maker.Strip);
        std::vector<std::uint16_t> tags;
        // The maker's entries, read after saving, come in ascending tag order.
        for (const TTIFFEntry& entry : maker.Entries) tags.push_back(entry.Tag);
        EXPECT_EQ(tags, c.Tags);
        EXPECT_EQ(maker.Entries[3].Value, 4u);     // Group 4
        EXPECT_EQ(maker.Entries[6].Value, 128u);   // strip offset
        EXPECT_EQ(maker.Entries[9].Value, 1000u);  // strip length
        if (c.Resolution) {
            EXPECT_EQ(maker.Entries[10].Value, 1152u);  // the first rational
        }
    }
}

std::uint16_t LittleEndian16(const std::string& bytes, std::size_t at) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The value field of each directory entry of the file, by tag, read from the bytes written.
std::map<std::uint16_t, std::uint32_t> DirectoryValues(const std::string& file) {
    std::map<std::uint16_t, std::uint32_t> values;
    const std::uint32_t directory = LittleEndian32(file, 4);
    const std::uint16_t count = LittleEndian16(file, directory);
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t entry = directory + 2 + 12u * i;
        values[LittleEndian16(file, entry)] = LittleEndian32(file, entry + 8);
    }
    return values;
}

TEST(TIFFMaker, KindAndFlagsChooseCompressionPhotometricAndOptions) {
    struct Case {
        std::uint8_t Kind;
        bool MinIsBlack;
        bool ByteAlign;
        std::optional<std::uint32_t> Compression, T4Options, T6Options;
    };
    // ByteAlign adds 4 to the Group 3 options and two-dimensional coding adds 1, giving 0, 4, 1,
    // 5. Group 4 writes T6 options 0 even with ByteAlign set. MinIsBlack writes photometric 1,
    // otherwise 0. Kind 2 writes no compression tag.
    const Case cases[] = {
        {kTIFFGroup4, true, true, 4, std::nullopt, 0},
        {kTIFFLZW, false, false, 5, std::nullopt, std::nullopt},
        {kTIFFGroup3OneD, false, false, 3, 0, std::nullopt},
        {kTIFFGroup3OneD, false, true, 3, 4, std::nullopt},
        {kTIFFGroup3TwoD, true, false, 3, 1, std::nullopt},
        {kTIFFGroup3TwoD, false, true, 3, 5, std::nullopt},
        {2, false, false, std::nullopt, std::nullopt, std::nullopt},  // no kind we know
    };
    for (const Case& c : cases) {
        TPDFTIFFMaker maker;
        maker.Strip = "abc";
        maker.Columns = 9;
        maker.Rows = 4;
        maker.Kind = c.Kind;
        maker.MinIsBlack = c.MinIsBlack;
        maker.ByteAlign = c.ByteAlign;
        maker.HorizontalResolution = 300;
        maker.VerticalResolution = 150;
        TMemoryStream stream;
        maker.SaveToStream(stream);
        const std::string& file = stream.Bytes();
        const auto values = DirectoryValues(file);
        const auto valueOf = [&](std::uint16_t tag) -> std::optional<std::uint32_t> {
            const auto found = values.find(tag);
            return found == values.end() ? std::nullopt : std::optional<std::uint32_t>(found->second);
        };
        const int kind = c.Kind;
        EXPECT_EQ(valueOf(259), c.Compression) << kind;
        EXPECT_EQ(valueOf(292), c.T4Options) << kind << c.ByteAlign;
        EXPECT_EQ(valueOf(293), c.T6Options) << kind;
        EXPECT_EQ(valueOf(262), c.MinIsBlack ? 1u : 0u) << kind;
        // Rows per strip equals Rows, 4; the unit is 2, inches.
        EXPECT_EQ(valueOf(278), 4u) << kind;
        EXPECT_EQ(valueOf(296), 2u) << kind;
        // Both rationals after the strip, rounded to 32 bytes: (300, 1) then (150, 1).
        ASSERT_EQ(valueOf(282), 160u) << kind;
        EXPECT_EQ(valueOf(283), 168u) << kind;
        // The strip "abc" starts at 128 and ends at 131, rounded up to 160, where 300/1 and then
        // 150/1 sit.
        EXPECT_EQ(LittleEndian32(file, 160), 300u);
        EXPECT_EQ(LittleEndian32(file, 164), 1u);
        EXPECT_EQ(LittleEndian32(file, 168), 150u);
        EXPECT_EQ(LittleEndian32(file, 172), 1u);
        EXPECT_EQ(LittleEndian32(file, 4), 224u) << kind;  // 160 + 16 + 32, rounded up
    }
}

// Saving twice rebuilds the directory instead of appending to it.
TEST(TIFFMaker, SavingAgainWritesTheSameFile) {
    TPDFTIFFMaker maker;
    maker.Strip = std::string(40, '\x33');
    maker.Columns = 16;
    maker.Rows = 2;
    TMemoryStream first, second;
    maker.SaveToStream(first);
    maker.SaveToStream(second);
    EXPECT_EQ(second.Bytes(), first.Bytes());
    // Still fourteen entries after two saves, not twice that.
    EXPECT_EQ(maker.Entries.size(), 14u);
}

TEST(TIFFWriter, ResolutionIsTheDotsPerInchAsked) {
    struct Case {
        double Dpi;
        double Written;
    };
    // 0 and -5 fall back to 96. 72.5 must come back exactly, not rounded to a whole number.
    const Case cases[] = {{96, 96}, {300, 300}, {72.5, 72.5}, {0, 96}, {-5, 96}};
    for (const Case& c : cases) {
        TBitmap picture(3, 2, pf24bit);
        TMemoryStream stream;
        ASSERT_TRUE(SaveBitmapAsTIFF(picture, stream, TGDIPlusSettings{}, c.Dpi));
        const std::string& file = stream.Bytes();
        const auto values = DirectoryValues(file);
        ASSERT_TRUE(values.count(282) && values.count(283) && values.count(296)) << c.Dpi;
        EXPECT_EQ(values.at(296), 2u);  // inches
        for (const std::uint16_t tag : {282, 283}) {
            // A rational's value field is its file offset; the numerator comes first and the
            // denominator 4 bytes after it.
            const std::uint32_t at = values.at(tag);
            ASSERT_LE(at + 8, file.size());
            const double written = double(LittleEndian32(file, at)) / double(LittleEndian32(file, at + 4));
            EXPECT_DOUBLE_EQ(written, c.Written) << c.Dpi << " tag " << tag;
        }
    }
}

TEST(TIFFWriter, EmptyBitmapIsAFailureAndWritesNothing) {
    TBitmap empty;
    TMemoryStream stream;
    // A failed save leaves the stream empty, and the same stream then takes a whole file.
    EXPECT_FALSE(SaveBitmapAsTIFF(empty, stream, TGDIPlusSettings{}, 96));
    EXPECT_EQ(stream.GetSize(), 0);
    TBitmap picture(3, 2, pf24bit);
    EXPECT_TRUE(SaveBitmapAsTIFF(picture, stream, TGDIPlusSettings{}, 96));
    EXPECT_GT(stream.GetSize(), 0);
}

}  // namespace
}  // namespace parch
