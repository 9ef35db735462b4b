// The TrueType parser's tables and the rasterizer's glyph lookup, on hand-made tables and the
// generated fixture fonts; damaged fonts load without reading outside their tables.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <string>
#include <tuple>
#include <vector>

#include "base/Streams.h"
#include "framework/graphics/Graphics.h"
#include "pdf/graphics/ScrivletMatrix.h"
#include "pdf/render/ScrivletFontData.h"
#include "pdf/render/ScrivletTrueTypeParser.h"
#include "pdf/render/ScrivletTrueTypeRasterizer.h"
#include "platform/gdi/FontMatch.h"
#include "tests/pdf/core/ToolOracle.h"
#include "tests/pdf/render/HeapInUse.h"
#include "tests/pdf/render/ScrivletFontTestCanvas.h"
#include "tests/pdf/render/ScrivletTrueTypeTestFont.h"

namespace parch {
namespace {

namespace fs = std::filesystem;

using testfont::TTBytes16;
using testfont::TTBytes32;
using testfont::TTHead;
using testfont::TTMakeFont;
using testfont::TTMaxp;

// A one-contour triangle (0,0) (100,0) (0,100): the first point repeats nothing, the second
// moves +100 in x, the third -100 in x and +100 in y, all as short values.
std::string TTTriangleGlyph() {
    return TTBytes16({1, 0, 0, 100, 100, 2, 0}) + std::string{0x31, 0x33, 0x27} + std::string{100, 100} +
           std::string{100};
}

const fs::path& TTFixtureFolder() {
    static const fs::path folder = [] {
        const fs::path out = oracle::ScratchFolder() / "truetype-parser-fixtures";
        const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        oracle::RunTool(python + " " + std::string(PARCH_SOURCE_DIR) + "/tools/make_truetype_fixtures.py " +
                        oracle::Quote(out.string()));
        return out;
    }();
    return folder;
}

std::string TTFixture(const std::string& name) {
    return oracle::ReadWholeFile((TTFixtureFolder() / name).string());
}

// An em outside 16..16384 marks the program unusable (a table read a byte off gives 0); scales
// still see the default em. A program without 'head' keeps the default.
TEST(TrueTypeParser, UnitsPerEmOutsideTheUsableRangeMarksTheProgramUnusable) {
    struct Case {
        int UnitsPerEm;  // -1: no 'head'
        int Expected;
        bool Usable;
    };
    for (const Case& c : {Case{-1, 2048, true}, Case{0, 2048, false}, Case{8, 2048, false}, Case{20000, 2048, false},
                          Case{16, 16, true}, Case{16384, 16384, true}, Case{1000, 1000, true}}) {
        std::map<std::string, std::string> tables{{"maxp", TTMaxp(1)}};
        if (c.UnitsPerEm >= 0) tables["head"] = TTHead(c.UnitsPerEm, 0);
        TPDFTrueTypeParser parser;
        parser.LoadFromString(TTMakeFont(tables));
        EXPECT_EQ(parser.GetHeader().UnitsPerEm, c.Expected) << c.UnitsPerEm;
        EXPECT_EQ(parser.HasUsableEm(), c.Usable) << c.UnitsPerEm;
    }
    TPDFTrueTypeParser upem0;
    upem0.LoadFromString(TTFixture("upem0.ttf"));
    EXPECT_GT(upem0.GlyphCount(), 0);
    EXPECT_FALSE(upem0.HasUsableEm());
}

// Every indexToLocFormat but 0 means long offsets, as FreeType reads it.
TEST(TrueTypeParser, AnyLocaFormatButZeroReadsLongOffsets) {
    const std::string glyph = TTTriangleGlyph();
    const auto end = static_cast<std::uint32_t>(glyph.size());
    for (int format : {1, 256, -1, 2}) {
        TPDFTrueTypeParser parser;
        parser.LoadFromString(TTMakeFont({{"head", TTHead(1000, format)}, {"maxp", TTMaxp(2)},
                                          {"loca", TTBytes32({0, end, end})}, {"glyf", glyph}}));
        TPDFTTglyfTable table;
        parser.GetGlyph(0, table);
        EXPECT_EQ(table.NumberOfContours, 1) << format;
        EXPECT_EQ(parser.GlyphCount(), 2) << format;
    }
}

// A glyph is drawn with its left edge at its 'hmtx' side bearing, as FreeType draws it: with one
// long metric in 'hhea' and 'hmtx' at full length, the second glyph's bearing is read from the
// second record's advance (600) and the glyph moves by it, where the first stays in place.
TEST(TrueTypeParser, GlyphsLieAtTheirSideBearingsAsHmtxGivesThem) {
    const std::string glyph = TTTriangleGlyph();
    const auto end = static_cast<std::uint32_t>(glyph.size());
    struct Case {
        int LongMetrics;
        const char* SecondGlyphStart;
        int SecondGlyphAdvance;
    };
    for (const Case& c : {Case{2, "m 0 0", 600}, Case{1, "m 600 0", 500}}) {
        SCOPED_TRACE(c.LongMetrics);
        TPDFTrueTypeRasterizer2 rasterizer;
        rasterizer.Parser().LoadFromString(TTMakeFont(
            {{"head", TTHead(1000, 1)}, {"maxp", TTMaxp(2)}, {"loca", TTBytes32({0, end, 2 * end})},
             {"glyf", glyph + glyph},
             {"hhea", TTBytes32({0x00010000}) + TTBytes16({800, -200, 0, 600, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                                           c.LongMetrics})},
             {"hmtx", TTBytes16({500, 0, 600, 0})}}));
        EXPECT_EQ(rasterizer.Parser().LeftSideBearing(0), 0);
        EXPECT_EQ(rasterizer.Parser().AdvanceWidth(1), c.SecondGlyphAdvance);
        testfont::RecordingCanvas first, second;
        rasterizer.RenderGlyph(first, TPDFMatrix(), 0, 0, "GID:0");
        rasterizer.RenderGlyph(second, TPDFMatrix(), 0, 0, "GID:1");
        ASSERT_FALSE(first.Calls.empty());
        ASSERT_FALSE(second.Calls.empty());
        EXPECT_EQ(first.Calls.front(), "m 0 0");
        EXPECT_EQ(second.Calls.front(), c.SecondGlyphStart);
    }
}

// A CJK font embedded whole holds glyphs beyond 16 MiB into 'glyf': their long offsets are read
// as they stand (they once read as 0, and the text came out blank); an offset beyond the table
// leaves its glyph empty.
TEST(TrueTypeParser, LongLocaEntriesBeyondSixteenMebibytesAreOffsetsLikeAnyOther) {
    constexpr std::uint32_t kFar = 0x01000000;
    const std::string glyph = TTTriangleGlyph();
    const auto end = static_cast<std::uint32_t>(kFar + glyph.size());
    const std::string loca = TTBytes32({kFar, end, end + 2 * kFar});
    TPDFTrueTypeRasterizer2 rasterizer;
    rasterizer.Parser().LoadFromString(TTMakeFont(
        {{"head", TTHead(1000, 1)}, {"maxp", TTMaxp(2)}, {"loca", loca}, {"glyf", std::string(kFar, '\0') + glyph}}));
    TPDFTTglyfTable table;
    rasterizer.Parser().GetGlyph(0, table);
    EXPECT_EQ(table.NumberOfContours, 1);
    rasterizer.Parser().GetGlyph(1, table);
    EXPECT_EQ(table.NumberOfContours, 0);
    testfont::RecordingCanvas canvas;
    rasterizer.RenderGlyph(canvas, TPDFMatrix(), 0, 0, "GID:0");
    EXPECT_EQ(canvas.Calls, (std::vector<std::string>{"m 0 0", "l 100 0", "l 0 100", "h"}));
}

TEST(TrueTypeParser, PostNamesAndCharacterMaps) {
    // 'post' 2.0: glyph 1 is the standard "A", glyph 2 the first string after the index array.
    const std::string post = TTBytes32({0x00020000, 0, 0, 0, 0, 0, 0, 0}) + TTBytes16({3, 0, 36, 258}) +
                             "\x05"
                             "alpha";
    // format 4: codes 0x41..0x43 with idDelta -29, and the closing 0xFFFF segment.
    const std::string format4 = TTBytes16({4, 32, 0, 4, 0, 0, 0, 0x43, 0xFFFF, 0, 0x41, 0xFFFF, -29 & 0xFFFF, 1, 0, 0});
    const std::string cmap = TTBytes16({0, 1, 3, 1}) + TTBytes32({12}) + format4;
    TPDFTrueTypeParser parser;
    parser.LoadFromString(
        TTMakeFont({{"head", TTHead(1000, 0)}, {"maxp", TTMaxp(40)}, {"post", post}, {"cmap", cmap}}));
    EXPECT_EQ(parser.FindGlyphName("A"), 1);
    EXPECT_EQ(parser.FindGlyphName("alpha"), 2);
    EXPECT_EQ(parser.FindGlyphName("beta"), -1);
    EXPECT_EQ(parser.GlyphNameCount(), 40);
    TPDFTTEncodingRecord record;
    parser.GetEncoding(parser.FindEncoding(3, 1), record);
    EXPECT_EQ(record.Codes, (std::vector<std::uint16_t>{0x41, 0x42, 0x43}));
    EXPECT_EQ(record.Glyphs, (std::vector<std::uint16_t>{36, 37, 38}));
    EXPECT_EQ(parser.FindEncoding(3, 0), -1);
}

// 'post' 2.5 (version 0x00025000) names each glyph by an offset into the standard names: glyph 1
// is "A" (36 - 1), glyph 2 "B" (37 - 2).
TEST(TrueTypeParser, PostTwoAndAHalfNamesGlyphsByOffsets) {
    const std::string post = TTBytes32({0x00025000, 0, 0, 0, 0, 0, 0, 0}) + TTBytes16({3}) + std::string("\x00\x23\x23", 3);
    TPDFTrueTypeParser parser;
    parser.LoadFromString(TTMakeFont({{"head", TTHead(1000, 0)}, {"maxp", TTMaxp(3)}, {"post", post}}));
    EXPECT_EQ(parser.FindGlyphName("A"), 1);
    EXPECT_EQ(parser.FindGlyphName("B"), 2);
}

// A format 12 map keeps the codes that fit 16 bits and stops a group where its glyphs would
// not; each subtable's arrays take the room of the pairs it holds and no more (they are
// counted before they are read, so a count that overshot would hold room nothing fills).
TEST(TrueTypeParser, FullRepertoireMapKeepsSixteenBitCodesAndGlyphs) {
    struct Group {
        std::uint32_t Start, End, FirstGlyph;
    };
    struct Case {
        const char* Name;
        std::vector<Group> Groups;
        std::vector<std::uint16_t> Codes, Glyphs;
    };
    const std::vector<Case> cases = {
        {"a run of codes", {{0x41, 0x43, 5}}, {0x41, 0x42, 0x43}, {5, 6, 7}},
        {"codes past 16 bits", {{0xFFFE, 0x10005, 10}}, {0xFFFE, 0xFFFF}, {10, 11}},
        {"glyphs past 16 bits", {{0x100, 0x110, 0xFFFE}}, {0x100, 0x101}, {0xFFFE, 0xFFFF}},
        {"no glyph of 16 bits", {{0x300, 0x305, 0x12345}, {0x20, 0x20, 3}}, {0x20}, {3}},
        {"end before start", {{0x200, 0x1FF, 3}, {0x20, 0x21, 4}}, {0x20, 0x21}, {4, 5}},
        {"codes of 32 bits only", {{0x10000, 0x10010, 3}}, {}, {}},
    };
    for (const Case& c : cases) {
        std::string groups;
        for (const Group& g : c.Groups) groups += TTBytes32({g.Start, g.End, g.FirstGlyph});
        const std::string format12 = TTBytes16({12, 0}) +
                                     TTBytes32({static_cast<std::uint32_t>(16 + groups.size()), 0,
                                                static_cast<std::uint32_t>(c.Groups.size())}) +
                                     groups;
        const std::string cmap = TTBytes16({0, 1, 3, 10}) + TTBytes32({12}) + format12;
        TPDFTrueTypeParser parser;
        parser.LoadFromString(TTMakeFont({{"head", TTHead(1000, 0)}, {"maxp", TTMaxp(4)}, {"cmap", cmap}}));
        const TPDFTTEncodingRecord* record = parser.Encoding(parser.FindEncoding(3, 10));
        ASSERT_NE(record, nullptr) << c.Name;
        EXPECT_EQ(record->Codes, c.Codes) << c.Name;
        EXPECT_EQ(record->Glyphs, c.Glyphs) << c.Name;
        EXPECT_EQ(record->Codes.capacity(), c.Codes.size()) << c.Name;
        EXPECT_EQ(record->Glyphs.capacity(), c.Glyphs.size()) << c.Name;
    }
}

// Subtables that together expand past the budget of pairs: each keeps what reading them all in
// order leaves it, in whatever order they are asked for. Seventeen records name one subtable of
// 65,535 codes; the budget of 1,048,576 pairs leaves the last 16.
TEST(TrueTypeParser, CharacterMapsShareTheirBudgetInTableOrder) {
    constexpr int kRecords = 17;
    // format 4: one segment 0x0000..0xFFFE (glyph = code + 1), and the closing 0xFFFF segment.
    const std::string format4 = TTBytes16({4, 32, 0, 4, 0, 0, 0, 0xFFFE, 0xFFFF, 0, 0, 0xFFFF, 1, 1, 0, 0});
    std::string cmap = TTBytes16({0, kRecords});
    for (int i = 0; i < kRecords; ++i) cmap += TTBytes16({3, i}) + TTBytes32({4 + 8 * kRecords});
    cmap += format4;
    TPDFTrueTypeParser parser;
    parser.LoadFromString(TTMakeFont({{"head", TTHead(1000, 0)}, {"maxp", TTMaxp(4)}, {"cmap", cmap}}));
    ASSERT_EQ(parser.EncodingCount(), kRecords);
    for (const int index : {16, 0, 15, 7}) {
        const TPDFTTEncodingRecord* record = parser.Encoding(index);
        ASSERT_NE(record, nullptr);
        const std::size_t expected = index < 16 ? 65535 : 16;
        EXPECT_EQ(record->Codes.size(), expected) << index;
        EXPECT_EQ(record->Glyphs.size(), expected) << index;
        EXPECT_EQ(record->Format, 4) << index;
        EXPECT_EQ(parser.GlyphOfFirstCode(record, 15), 16) << index;
    }
}

TEST(TrueTypeRasterizer, GlyphNamesFindTheirGlyphs) {
    TPDFTrueTypeRasterizer2 rasterizer;
    rasterizer.Parser().LoadFromString(TTFixture("offcurve.ttf"));
    const int lastOn = rasterizer.Parser().FindGlyphName("lastOn");
    const int allOff = rasterizer.Parser().FindGlyphName("allOff");
    ASSERT_GT(lastOn, 0);
    ASSERT_GT(allOff, 0);
    struct Case {
        const char* Name;
        bool Symbolic;
        int Glyph;
    };
    for (const Case& c : {Case{"U+0041", false, lastOn}, Case{"A", false, lastOn}, Case{"PS:allOff", false, allOff},
                          Case{"allOff", false, allOff}, Case{"GID:3", false, 3}, Case{"CID:67", true, allOff},
                          Case{"CID:67", false, 0}, Case{"unknownName", false, 0}, Case{"U+0444", false, 0}}) {
        rasterizer.Symbolic = c.Symbolic;
        EXPECT_EQ(rasterizer.FindGlyph(c.Name), c.Glyph) << c.Name << " symbolic " << c.Symbolic;
    }
}

// Character maps as subset fonts in foreign files hold them: a Unicode map is asked for a
// symbolic code as the character of that number (its low byte matched "a" with U+0161), names
// of the uniXXXX and uXXXX forms are Unicode values, and a Macintosh map of fewer than 256
// codes is searched for the name's code.
TEST(TrueTypeRasterizer, CharacterMapsFindTheGlyphsThePeersDraw) {
    using testfont::TTCharacterMap;
    const std::string unicodeOnly = TTMakeFont(
        {{"head", TTHead(1000, 0)},
         {"maxp", TTMaxp(12)},
         {"cmap", testfont::TTCmap({TTCharacterMap{3, 1, {{0x61, 5}, {0x159, 7}, {0x161, 9}, {0xF062, 4}}}})}});
    const std::string macSubset =
        TTMakeFont({{"head", TTHead(1000, 0)},
                    {"maxp", TTMaxp(12)},
                    {"cmap", testfont::TTCmap({TTCharacterMap{1, 0, {{0x20, 3}, {0x61, 6}, {0x62, 8}}}})}});
    // Symbol maps holding a code's low byte more than once: the code itself, then its place in
    // the symbol area, are asked before any other (the last 0x20 of the map drew "þ" for spaces).
    const std::string symbolPages = TTMakeFont(
        {{"head", TTHead(1000, 0)},
         {"maxp", TTMaxp(12)},
         {"cmap", testfont::TTCmap({TTCharacterMap{3, 0, {{0xF020, 3}, {0xF041, 4}, {0xF120, 9}}}})}});
    const std::string symbolAndPlain = TTMakeFont(
        {{"head", TTHead(1000, 0)},
         {"maxp", TTMaxp(12)},
         {"cmap", testfont::TTCmap({TTCharacterMap{3, 0, {{0x20, 3}, {0x141, 5}, {0xF020, 9}}}})}});
    // Codes out of order, one of them twice: the first pair of a code wins.
    const std::string unordered = TTMakeFont(
        {{"head", TTHead(1000, 0)},
         {"maxp", TTMaxp(12)},
         {"cmap", testfont::TTCmap({TTCharacterMap{3, 1, {{0x62, 4}, {0x61, 6}, {0x63, 9}, {0x61, 5}}}})}});
    struct Case {
        const std::string* Program;
        const char* Name;
        bool Symbolic;
        int Glyph;
    };
    for (const Case& c : {Case{&unordered, "U+0061", false, 6}, Case{&unordered, "b", false, 4},
                          Case{&unordered, "U+0063", false, 9}, Case{&unordered, "U+0064", false, 0},
                          Case{&symbolPages, "CID:32", true, 3}, Case{&symbolPages, "CID:65", true, 4},
                          Case{&symbolAndPlain, "CID:32", true, 3}, Case{&symbolAndPlain, "CID:65", true, 5},
                          Case{&unicodeOnly, "CID:97", true, 5}, Case{&unicodeOnly, "CID:98", true, 4},
                          Case{&unicodeOnly, "CID:89", true, 0}, Case{&unicodeOnly, "uni0159", false, 7},
                          Case{&unicodeOnly, "u0159", false, 7}, Case{&unicodeOnly, "rcaron", false, 7},
                          Case{&unicodeOnly, "uni015", false, 0}, Case{&unicodeOnly, "uni0159x", false, 0},
                          Case{&unicodeOnly, "u0159A", false, 0}, Case{&macSubset, "a", false, 6},
                          Case{&macSubset, "b", false, 8}, Case{&macSubset, "space", false, 3},
                          Case{&macSubset, "iacute", false, 0}}) {
        TPDFTrueTypeRasterizer2 rasterizer;
        rasterizer.Parser().LoadFromString(*c.Program);
        rasterizer.Symbolic = c.Symbolic;
        EXPECT_EQ(rasterizer.FindGlyph(c.Name), c.Glyph) << c.Name;
    }
    // A parser loaded again looks codes up in the maps of the program it now holds.
    TPDFTrueTypeParser parser;
    parser.LoadFromString(unicodeOnly);
    EXPECT_EQ(parser.GlyphOfFirstCode(parser.Encoding(parser.FindEncoding(3, 1)), 0x61), 5);
    parser.LoadFromString(unordered);
    EXPECT_EQ(parser.GlyphOfFirstCode(parser.Encoding(parser.FindEncoding(3, 1)), 0x61), 6);
    EXPECT_EQ(parser.GlyphOfFirstCode(parser.Encoding(parser.FindEncoding(3, 1)), 0x63), 9);
}

// A glyph whose 'loca' range runs past the end of 'glyf' is empty: read on, the table after it
// (here the rest of a triangle) would be drawn as part of the outline.
TEST(TrueTypeParser, AGlyphRunningPastGlyfIsEmpty) {
    const std::string glyph = TTTriangleGlyph();
    const auto size = static_cast<std::uint32_t>(glyph.size());
    ASSERT_EQ(size % 4, 0u);
    for (const std::uint32_t cut : {size, 12u}) {
        SCOPED_TRACE(cut);
        TPDFTrueTypeRasterizer2 rasterizer;
        rasterizer.Parser().LoadFromString(TTMakeFont({{"head", TTHead(1000, 1)},
                                                       {"maxp", TTMaxp(1)},
                                                       {"loca", TTBytes32({0, size})},
                                                       {"glyf", glyph.substr(0, cut)},
                                                       {"gzzz", glyph.substr(cut)}}));
        testfont::RecordingCanvas canvas;
        EXPECT_TRUE(rasterizer.RenderGlyph(canvas, TPDFMatrix(), 0, 0, "GID:0"));
        EXPECT_EQ(canvas.Calls.size(), cut == size ? 4u : 0u);
    }
}

// Glyphs are decoded when drawn, each from its own range. A font of 2,048 glyphs of 65,535
// points each, 526 bytes apiece (repeated flags, coordinates that do not move), holds a gigabyte
// of points: decoded at load, a one-megabyte font (a few kilobytes compressed) would exhaust
// memory for a page that shows one glyph.
TEST(TrueTypeParser, GlyphsAreDecodedWhenDrawnNotAtLoad) {
    std::string dense = TTBytes16({1, 0, 0, 0, 0, 65534, 0});
    for (int i = 0; i < 256; ++i) dense += std::string{0x39, static_cast<char>(255)};
    dense += std::string(2, '\0');
    constexpr std::uint32_t kGlyphs = 2048;
    std::string loca;
    std::string glyf;
    for (std::uint32_t i = 0; i <= kGlyphs; ++i) loca += TTBytes32({static_cast<std::uint32_t>(i * dense.size())});
    for (std::uint32_t i = 0; i < kGlyphs; ++i) glyf += dense;
    const auto peakBytes = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<long long>(usage.ru_maxrss) * 1024;
    };
    const long long before = peakBytes();
    TPDFTrueTypeRasterizer2 rasterizer;
    rasterizer.Parser().LoadFromString(TTMakeFont({{"head", TTHead(1000, 1)},
                                                   {"maxp", TTMaxp(static_cast<int>(kGlyphs))},
                                                   {"loca", loca},
                                                   {"glyf", glyf}}));
    EXPECT_EQ(rasterizer.GlyphShape("GID:7").Count(), 65536);  // a move, 65,534 lines, the close
    EXPECT_LT(peakBytes() - before, 256ll << 20);
}

// Glyph n of 65,535 points in 525 bytes: the first at (n + 1, 0), every other on it.
std::string TTDenseGlyph(int n) {
    std::string glyph = TTBytes16({1, 0, 0, 0, 0, 65534, 0}) + std::string{0x33};
    for (int group = 0; group < 255; ++group) glyph += std::string{0x39, static_cast<char>(255)};
    glyph += std::string{0x39, static_cast<char>(253)};
    return glyph + static_cast<char>(n + 1);
}

// A hostile font packs megabytes of outline into each few hundred bytes: a page showing many of
// its glyphs keeps no more outlines than the cache's room, and every glyph, forgotten or not,
// still draws its own outline.
TEST(TrueTypeRasterizer, KeptOutlinesStayWithinTheirRoom) {
    constexpr int kGlyphs = 48;  // about 3.7 MB of outline each
    std::string loca = TTBytes32({0});
    std::string glyf;
    for (int i = 0; i < kGlyphs; ++i) {
        glyf += TTDenseGlyph(i);
        while (glyf.size() % 4) glyf += '\0';
        loca += TTBytes32({static_cast<std::uint32_t>(glyf.size())});
    }
    TPDFTrueTypeRasterizer2 rasterizer;
    rasterizer.Parser().LoadFromString(
        TTMakeFont({{"head", TTHead(1000, 1)}, {"maxp", TTMaxp(kGlyphs)}, {"loca", loca}, {"glyf", glyf}}));
    testfont::HeapGrowth heap;
    for (int glyph : {0, 1, 2, 3, 0}) {  // the first column again, long forgotten
        for (int i = glyph; i < kGlyphs; i += 4) {
            testfont::CountingCanvas canvas;
            ASSERT_TRUE(rasterizer.RenderGlyph(canvas, TPDFMatrix(), 0, 0, "GID:" + std::to_string(i)));
            EXPECT_EQ(canvas.Commands, 65536) << i;  // a move, 65,534 lines, the close
            EXPECT_EQ(canvas.LastMove.X, i + 1) << i;
            heap.Sample();
        }
    }
    EXPECT_LE(rasterizer.ShapeCache().Bytes(), TPDFTrueTypeRasterizer2::kMaxShapeBytes);
    EXPECT_LT(heap.Most(), TPDFTrueTypeRasterizer2::kMaxShapeBytes + (std::size_t{16} << 20));
    // Kept all, the outlines would take at least twice this much.
    EXPECT_LT(heap.Most(), kGlyphs * 65536 * sizeof(TPDFShapeCommand) / 2);
}

TEST(TrueTypeRasterizer, ShapesAreRecordedOnceAndPlacedThroughTheMatrix) {
    TPDFTrueTypeRasterizer2 rasterizer;
    rasterizer.Parser().LoadFromString(TTFixture("offcurve.ttf"));
    const TPDFGenericShape& shape = rasterizer.GlyphShape("allOff");
    EXPECT_EQ(&rasterizer.GlyphShape("allOff"), &shape);
    // Four off-curve points: start halfway between the last and the first, four quadratics.
    testfont::RecordingCanvas canvas;
    TPDFMatrix matrix;
    SetMatrix(matrix, 2, 0, 0, 2, 0, 0);
    EXPECT_TRUE(rasterizer.RenderGlyph(canvas, matrix, 10, 0, "allOff"));
    EXPECT_EQ(canvas.Calls, (std::vector<std::string>{"m 20 500", "q 20 0 520 0", "q 1020 0 1020 500",
                                                      "q 1020 1000 520 1000", "q 20 1000 20 500", "h"}));
}

TEST(TrueTypeRasterizer, DamagedFontsDrawWhatTheirDataHolds) {
    // Many glyphs claimed over a tiny 'glyf': the count is what 'loca' holds; a range beyond
    // 'glyf' and a glyph beyond the font draw nothing.
    TPDFTrueTypeRasterizer2 many;
    many.Parser().LoadFromString(TTFixture("manyglyphs.ttf"));
    EXPECT_EQ(many.Parser().NumGlyphs(), 65535);
    EXPECT_EQ(many.Parser().GlyphCount(), 3);
    for (const char* name : {"far", "GID:60000"}) {
        testfont::RecordingCanvas canvas;
        EXPECT_TRUE(many.RenderGlyph(canvas, TPDFMatrix(), 0, 0, name));
        EXPECT_TRUE(canvas.Calls.empty()) << name;
    }
    // A composite naming itself keeps its other components and ends.
    TPDFTrueTypeRasterizer2 loop;
    loop.Parser().LoadFromString(TTFixture("selfref.ttf"));
    testfont::RecordingCanvas canvas;
    EXPECT_TRUE(loop.RenderGlyph(canvas, TPDFMatrix(), 0, 0, "level1"));
    EXPECT_EQ(std::count(canvas.Calls.begin(), canvas.Calls.end(), "h"), 1);
    // Nothing loaded: nothing drawn, and the rasterizer says so.
    TPDFTrueTypeRasterizer2 empty;
    empty.Parser().LoadFromString("not a font");
    EXPECT_FALSE(empty.RenderGlyph(canvas, TPDFMatrix(), 0, 0, "A"));
}

TEST(TrueTypeRasterizer, InstalledFontWidthsComeFromTheNamedGlyphs) {
    TPDFTrueTypeRasterizer2 rasterizer;
    rasterizer.Parser().LoadFromString(TTFixture("offcurve.ttf"));
    TGlyphNames names;
    TGlyphWidths widths;
    widths.fill(123);
    names[65] = "lastOn";
    names[66] = "missing";
    rasterizer.InstalledFontWidths(names, widths);
    EXPECT_EQ(widths[65], 500);
    EXPECT_EQ(widths[66], 123);
    EXPECT_EQ(widths[0], 123);
}

TEST(TrueTypeFontData, CollectionFaceStartsAtItsTableDirectory) {
    const std::string path = (TTFixtureFolder() / "pair.ttc").string();
    const TInstalledFontData face = ReadSfntFontData(path, 1);
    ASSERT_FALSE(face.Data.empty());
    EXPECT_GT(face.CollectionBase, 0);
    TPDFTrueTypeParser parser;
    parser.CollectionBase = face.CollectionBase;
    parser.LoadFromString(face.Data);
    EXPECT_GT(parser.FindGlyphName("level3"), 0);
    TPDFTTglyfTable glyph;
    parser.GetGlyph(parser.FindGlyphName("base"), glyph);
    EXPECT_EQ(glyph.NumberOfContours, 1);
    EXPECT_TRUE(ReadSfntFontData(path, 2).Data.empty());
    EXPECT_TRUE(ReadSfntFontData((TTFixtureFolder() / "missing.ttf").string(), 0).Data.empty());
}

TEST(TrueTypeFontData, InstalledFontsLoadThroughTheirFamilyNames) {
    TPDFTrueTypeRasterizer2 arial;
    arial.FontOf().SetName("Arial");
    arial.LoadInstalledFont();
    EXPECT_GT(arial.FindGlyph("A"), 0);
    EXPECT_FALSE(arial.IsCFF);

    // An OpenType face with CFF outlines: its data holds the CFF program at the table's offset.
    TPDFTrueTypeRasterizer2 nimbus;
    nimbus.FontOf().SetName("Nimbus Sans");
    nimbus.LoadInstalledFont();
    ASSERT_TRUE(nimbus.IsCFF);
    const std::int64_t offset = nimbus.Parser().CFFTableOffset();
    ASSERT_GT(offset, 0);
    const std::string_view header = nimbus.Parser().Data().substr(static_cast<std::size_t>(offset), 2);
    ASSERT_EQ(header.size(), 2u);
    EXPECT_EQ(header[0], 1);  // CFF major version
}

// The standard fonts' faces are looked up in their known place instead of through fontconfig:
// each must be the very file fontconfig finds for its family and style.
TEST(TrueTypeFontData, StandardFacesAreTheFilesFontconfigFinds) {
    FontMatcher matcher;
    for (const char* family : {"Nimbus Sans", "Nimbus Roman", "Nimbus Mono PS", "Standard Symbols PS"}) {
        for (const bool bold : {false, true}) {
            for (const bool italic : {false, true}) {
                const std::string known = StandardFontFile(family, bold, italic);
                EXPECT_FALSE(known.empty()) << family << bold << italic;
                EXPECT_EQ(known, matcher.Match(family, bold ? 700 : 0, italic).path) << family << bold << italic;
                const std::string read = ReadSfntFontData(known, 0).Data;
                EXPECT_EQ(GetFontData(family, bold, italic).Data, read);
                EXPECT_EQ(OpenFontData(family, bold, italic).Data, read);  // mapped, not read
            }
        }
    }
    // Other families, the Windows names among them, are fontconfig's to find.
    for (const char* family : {"Arial", "DejaVu Sans", "Nimbus Sans Narrow", "D050000L", ""}) {
        EXPECT_TRUE(StandardFontFile(family, false, false).empty()) << family;
        const TInstalledFontData read = GetFontData(family, false, false);
        const TInstalledFontView opened = OpenFontData(family, false, false);
        EXPECT_EQ(opened.Data, read.Data) << family;
        EXPECT_EQ(opened.CollectionBase, read.CollectionBase) << family;
    }
}

// An installed face of 100 MiB or more is not read: the family is drawn with Arial's face
// instead. Fontconfig sees a folder of its own here (a sparse copy of DejaVu Sans grown past the
// limit, and Liberation Sans answering to Arial); its configuration is read once a process, so
// the case runs in a program of its own.
TEST(TrueTypeFontData, AnInstalledFaceOverTheLimitGivesArialsFace) {
    const fs::path folder = fs::temp_directory_path() / ("large-face-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "fonts");
    const fs::path large = folder / "fonts" / "DejaVuSans.ttf";
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", large);
    fs::resize_file(large, static_cast<std::uintmax_t>(kInstalledFontDataLimit) + 1);
    fs::create_symlink("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                       folder / "fonts" / "LiberationSans-Regular.ttf");
    const fs::path config = folder / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                             "<fontconfig><dir>" << (folder / "fonts").string() << "</dir><cachedir>"
                          << (folder / "cache").string() << "</cachedir>"
                             "<alias><family>Arial</family><prefer><family>Liberation Sans</family></prefer>"
                             "</alias></fontconfig>\n";
    const oracle::ToolResult run = oracle::RunCommand(
        "PARCH_LARGE_FACE_FONTS=" + oracle::Quote(config.string()) + " PARCH_LARGE_FACE=" + oracle::Quote(large.string()) +
        " " + oracle::Quote(fs::read_symlink("/proc/self/exe").string()) +
        " --gtest_filter=TrueTypeFontData.DISABLED_LargeFaceInItsOwnProgram --gtest_also_run_disabled_tests 2>&1");
    fs::remove_all(folder);
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find("[  PASSED  ] 1 test"), std::string::npos) << run.Output;
}

TEST(TrueTypeFontData, DISABLED_LargeFaceInItsOwnProgram) {
    const char* large = std::getenv("PARCH_LARGE_FACE");
    const char* fonts = std::getenv("PARCH_LARGE_FACE_FONTS");
    ASSERT_TRUE(large && fonts);
    // Set here, before the first match: the program's own start pins the test fonts.
    setenv("FONTCONFIG_FILE", fonts, 1);
    EXPECT_EQ(FontMatcher().Match("DejaVu Sans", 0, false).path, large) << "fontconfig finds the large face";
    const std::string taken = GetFontData("DejaVu Sans", false, false).Data;
    const std::string arial =
        ReadSfntFontData("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0).Data;
    ASSERT_FALSE(arial.empty());
    EXPECT_TRUE(taken == arial) << "the face taken is " << taken.size() << " bytes, not Arial's " << arial.size();
}

// A face opened for drawing is mapped from a package's file and read from any other; either
// way it must be the very bytes reading gives, the second face of a collection starting at its
// own table directory, and a face the file lacks must give nothing.
TEST(TrueTypeFontData, OpenedFacesAreTheFacesRead) {
    const std::string fixture = (TTFixtureFolder() / "pair.ttc").string();
    const std::string installed = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";  // mapped
    for (const auto& [path, face, exists] : std::vector<std::tuple<std::string, int, bool>>{
             {fixture, 0, true},
             {fixture, 1, true},
             {fixture, 2, false},
             {installed, 0, true},
             {installed, 1, true},
             {installed, 2, false},
             {"/usr/share/fonts/truetype/missing.ttc", 0, false}}) {
        const TInstalledFontData read = ReadSfntFontData(path, face);
        const TInstalledFontView opened = OpenFontFace(path, face);
        EXPECT_EQ(!opened.Data.empty(), exists) << path << " " << face;
        EXPECT_EQ(opened.Data, read.Data) << path << " " << face;
        EXPECT_EQ(opened.CollectionBase, read.CollectionBase) << path << " " << face;
    }
    for (const std::string& path : {fixture, installed})
        EXPECT_GT(OpenFontFace(path, 1).CollectionBase, OpenFontFace(path, 0).CollectionBase) << path;
}

TEST(TrueTypeRasterizer, SimpleRasterizerAddsNoOutline) {
    TPDFSimpleTrueTypeRasterizer rasterizer;
    for (const auto& [name, drawn] : std::vector<std::pair<std::string, bool>>{
             {"GID:5", true}, {"CID:12", true}, {"GID:0", false}, {"A", false}, {"CID:x", false}}) {
        testfont::RecordingCanvas canvas;
        EXPECT_EQ(rasterizer.RenderGlyph(canvas, TPDFMatrix(), 0, 0, name), drawn) << name;
        EXPECT_TRUE(canvas.Calls.empty());
    }
}

}  // namespace
}  // namespace parch
