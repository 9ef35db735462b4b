#include "pdf/render/ScrivletFontCollection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/render/ScrivletTrueTypeRasterizer.h"
#include "pdf/render/ScrivletType1Decoder.h"
#include "base/Streams.h"
#include "pdf/core/ScrivletCMap.h"
#include "framework/graphics/Graphics.h"
#include "pdf/render/ScrivletFontData.h"
#include "tests/pdf/render/ScrivletFontTestCanvas.h"
#include "tests/pdf/render/ScrivletFontTestObjects.h"
#include "tests/pdf/render/ScrivletTrueTypeTestFont.h"
#include "tests/platform/gdi/TestFonts.h"
#include "platform/os/FontFamilies.h"

namespace parch {
namespace {

std::string FontCollectionTestReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

class ScrivletFontCollectionTest : public ::testing::Test {
protected:
    // Loads the font dictionary given as object 5 and selects it.
    TPDFFontCollectionData& Select(std::string_view fontDictionary) {
        objects.Define(5, fontDictionary);
        fonts.SelectFont(objects.Ref(5));
        EXPECT_NE(fonts.CurrentFont, nullptr);
        return *fonts.CurrentFont;
    }

    // Loads a Type0 font (object number + 1) over a CID font of the Adobe ordering (object
    // number) that the file does not embed, with a named CMap, and selects it.
    TPDFFontCollectionData& SelectCIDFont(int number, const std::string& ordering, const std::string& cmap) {
        objects.Define(number,
                       "<< /Subtype /CIDFontType0 /BaseFont /NotInstalled /CIDSystemInfo << /Registry "
                       "(Adobe) /Ordering (" +
                           ordering + ") /Supplement 6 >> >>");
        objects.Define(number + 1, "<< /Subtype /Type0 /BaseFont /NotInstalled /Encoding /" + cmap +
                                       " /DescendantFonts [" + std::to_string(number) + " 0 R] >>");
        fonts.SelectFont(objects.Ref(number + 1));
        return *fonts.CurrentFont;
    }

    // The width the font gives a CID, -1 when it gives none.
    static int CIDWidth(const TPDFFontCollectionData& font, std::uint32_t cid) {
        std::int32_t width = 0;
        return font.FindCIDWidth(cid, width) ? width : -1;
    }

    // The installed family a font is drawn with: a TrueType face names it; a CFF face is one of
    // the URW standard faces, told apart by the outline of its "A".
    static std::string InstalledFamily(const TPDFFontCollectionData& font) {
        if (auto* trueType = dynamic_cast<TPDFTrueTypeRasterizer2*>(font.Rasterizer.get()))
            return trueType->FontOf().Name();
        auto* decoder = dynamic_cast<TPDFType1Decoder*>(font.Rasterizer.get());
        if (!decoder) return "";
        for (const char* family : {"Nimbus Sans", "Nimbus Roman", "Nimbus Mono PS", "Standard Symbols PS"}) {
            for (int style = 0; style < 4; ++style) {
                TInstalledFontData data = GetFontData(family, style & 1, style & 2);
                TPDFType1Decoder installed;
                TStringStream stream(data.Data);
                installed.LoadCFF(stream);
                const std::string glyph = std::string(family) == "Standard Symbols PS" ? "Alpha" : "A";
                testfont::RecordingCanvas a, b;
                decoder->RenderGlyph(a, TPDFMatrix{}, 0, 0, glyph);
                installed.RenderGlyph(b, TPDFMatrix{}, 0, 0, glyph);
                if (!a.Calls.empty() && a.Calls == b.Calls) return family;
            }
        }
        return "?";
    }

    testfont::FontObjects objects;
    TPDFFontCollection fonts;
};

TEST_F(ScrivletFontCollectionTest, StandardFontWithoutDescriptorTakesTheTableMetricsAndInstalledOutlines) {
    fonts.RasterizeGlyphs = true;
    const TPDFFontCollectionData& font = Select("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    EXPECT_EQ(font.Ascent, 718);
    EXPECT_EQ(font.Descent, -207);
    EXPECT_EQ(font.BaseFont, "Arial");
    EXPECT_EQ(font.Widths['A'], 667);
    EXPECT_EQ(font.Widths[' '], 278);
    EXPECT_EQ(font.GlyphNames['A'], "A");
    EXPECT_EQ(font.UnicodeText['A'], u"A");
    EXPECT_EQ(font.AnsiText['A'], "A");
    EXPECT_EQ(InstalledFamily(font), "Nimbus Sans");
}

TEST_F(ScrivletFontCollectionTest, SubsetTaggedNameMatchesNoRowButIsDrawnWithItsFamily) {
    fonts.RasterizeGlyphs = true;
    const TPDFFontCollectionData& font = Select("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+ArialMT >>");
    EXPECT_EQ(font.Ascent, 0);
    EXPECT_EQ(font.Descent, 0);
    EXPECT_EQ(font.BaseFont, "ABCDEF+ArialMT");
    EXPECT_EQ(InstalledFamily(font), "Nimbus Sans");
    // Without /Widths the installed font's advances stand in.
    EXPECT_NEAR(font.Widths['A'], 667, 1);
}

TEST_F(ScrivletFontCollectionTest, StyledAndSymbolStandardFontsPickTheirInstalledFaces) {
    fonts.RasterizeGlyphs = true;
    struct Case {
        const char* baseFont;
        const char* family;
    };
    const Case cases[] = {
        {"Times-BoldItalic", "Nimbus Roman"},
        {"Courier", "Nimbus Mono PS"},
        {"Symbol", "Standard Symbols PS"},
    };
    int number = 10;
    for (const Case& c : cases) {
        objects.Define(number, std::string("<< /Subtype /Type1 /BaseFont /") + c.baseFont + " >>");
        fonts.SelectFont(objects.Ref(number++));
        EXPECT_EQ(InstalledFamily(*fonts.CurrentFont), c.family) << c.baseFont;
    }
}

TEST_F(ScrivletFontCollectionTest, SubstitutionSearchesTheFamiliesTheCollectionIsGiven) {
    fonts.RasterizeGlyphs = true;
    fonts.SetInstalledFamilies({"DejaVu Serif"});
    const char* font = "<< /Subtype /TrueType /BaseFont /DejaVuSerif-Bold /FontDescriptor << /Flags 32 >> >>";
    EXPECT_EQ(InstalledFamily(Select(font)), "DejaVu Serif");

    TPDFFontCollection withoutIt;
    withoutIt.RasterizeGlyphs = true;
    withoutIt.SetInstalledFamilies({"Liberation Sans"});
    withoutIt.SelectFont(objects.Ref(5));
    EXPECT_EQ(InstalledFamily(*withoutIt.CurrentFont), "Nimbus Sans");  // Arial, the fallback
}

TEST_F(ScrivletFontCollectionTest, SymbolFontDrawsUnicodeNamesButMeasuresAndReadsItsGlyphNames) {
    const TPDFFontCollectionData& font = Select("<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>");
    EXPECT_EQ(font.GlyphNames['A'], "U+0391");
    EXPECT_EQ(font.Widths['A'], 722);             // Alpha in the Symbol metrics
    EXPECT_EQ(font.UnicodeText['a'], u"\u03B1");  // alpha
}

// Symbol described but not embedded reads its codes by the Symbol encoding, unless the file
// names another: "q" is theta, drawn by its Unicode name and as wide as the face's theta.
TEST_F(ScrivletFontCollectionTest, DescribedSymbolFontReadsTheSymbolEncodingUnlessTheFileNamesOne) {
    struct Case {
        const char* Subtype;
        const char* Encoding;
        const char* GlyphQ;
        const char16_t* TextQ;
    };
    for (const Case& c : {Case{"TrueType", "", "U+03B8", u"\u03B8"}, Case{"Type1", "", "U+03B8", u"\u03B8"},
                          Case{"TrueType", "/Encoding << /Differences [113 /theta1] >>", "theta1", u"\u03D1"},
                          Case{"TrueType", "/Encoding /WinAnsiEncoding", "q", u"q"}}) {
        SCOPED_TRACE(std::string(c.Subtype) + " " + c.Encoding);
        objects.Define(6, "<< /Type /FontDescriptor /Flags 4 >>");
        TPDFFontCollection collection;
        collection.RasterizeGlyphs = true;
        collection.LoadAndSelectFont(objects.Dictionary(std::string("<< /Subtype /") + c.Subtype +
                                                        " /BaseFont /Symbol /FontDescriptor 6 0 R " + c.Encoding +
                                                        " >>"));
        const TPDFFontCollectionData& font = *collection.CurrentFont;
        EXPECT_EQ(font.GlyphNames['q'], c.GlyphQ);
        EXPECT_EQ(font.UnicodeText['q'], c.TextQ);
        if (std::string_view(c.GlyphQ) == "U+03B8") {
            EXPECT_EQ(font.Widths['q'], 521);  // the face's theta, no /Widths given
        }
    }
}

TEST_F(ScrivletFontCollectionTest, DescriptorGivesMetricsMissingWidthAndFlags) {
    objects.Define(6, "<< /Type /FontDescriptor /Ascent 0.9 /Descent -0.25 /Flags 34 /MissingWidth 333 >>");
    const TPDFFontCollectionData& font = Select(
        "<< /Subtype /TrueType /BaseFont /Garamond /FontDescriptor 6 0 R /FirstChar 65 /LastChar 66 "
        "/Widths [600 700] >>");
    EXPECT_DOUBLE_EQ(font.Ascent, 900);
    EXPECT_DOUBLE_EQ(font.Descent, -250);
    EXPECT_EQ(font.Widths['A'], 600);
    EXPECT_EQ(font.Widths['B'], 700);
    EXPECT_EQ(font.Widths['C'], 333);
    EXPECT_EQ(font.FirstChar, 65);
    EXPECT_EQ(font.LastChar, 66);
}

TEST_F(ScrivletFontCollectionTest, SerifFlagWithoutMatchingFamilyFallsBackToTimes) {
    fonts.RasterizeGlyphs = true;
    objects.Define(6, "<< /Type /FontDescriptor /Ascent 700 /Descent -200 /Flags 34 >>");
    const TPDFFontCollectionData& font = Select(
        "<< /Subtype /TrueType /BaseFont /Garamond,Bold /FontDescriptor 6 0 R /FirstChar 65 /LastChar 65 "
        "/Widths [612] >>");
    EXPECT_EQ(InstalledFamily(font), "Nimbus Roman");
    EXPECT_DOUBLE_EQ(font.Ascent, 700);
    EXPECT_EQ(font.Widths['A'], 612);  // the file's widths stay
}

TEST_F(ScrivletFontCollectionTest, WidthsOutsideTheCodeRangeAreIgnored) {
    std::string widths;
    for (int i = 0; i < 60; ++i) widths += std::to_string(100 + i) + " ";
    const TPDFFontCollectionData& font =
        Select("<< /Subtype /Type1 /BaseFont /Foo /FirstChar 250 /LastChar 300 /Widths [" + widths + "] >>");
    EXPECT_EQ(font.Widths[249], 0);
    EXPECT_EQ(font.Widths[250], 100);
    EXPECT_EQ(font.Widths[255], 105);
    EXPECT_EQ(font.LastChar, 255);
}

TEST_F(ScrivletFontCollectionTest, WidthsBeforeCodeZeroAndFarOutsideAreSkipped) {
    const TPDFFontCollectionData& font =
        Select("<< /Subtype /Type1 /BaseFont /Foo /FirstChar -2 /LastChar 9999999999 /Widths [1 2 3 /x 5] >>");
    EXPECT_EQ(font.Widths[0], 3);
    EXPECT_EQ(font.Widths[1], 0);  // not a number
    EXPECT_EQ(font.Widths[2], 5);
    EXPECT_EQ(font.Widths[3], 0);  // beyond the array
}

// Codes outside a font's /Widths advance by the descriptor's missing width, else by nothing,
// whatever the font would give them otherwise (a standard font's metrics, an installed face).
TEST_F(ScrivletFontCollectionTest, CodesOutsideTheWidthsTakeTheMissingWidthOrNone) {
    struct Case {
        const char* font;
        double below, inside, beyond;
    };
    const Case cases[] = {
        {"/Subtype /Type1 /BaseFont /Foo /FirstChar 32 /LastChar 33 /Widths [250 9 0 R]", 0, 222, 0},
        {"/Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 33 /Widths [250 9 0 R]", 0, 222, 0},
        {"/Subtype /TrueType /BaseFont /Foo /FirstChar 32 /LastChar 33 /Widths [250 9 0 R] "
         "/FontDescriptor << /MissingWidth 480 >>",
         480, 222, 480},
        {"/Subtype /Type1 /BaseFont /Foo /FirstChar 32 /LastChar 33 /Widths 10 0 R", 0, 222, 0},
    };
    objects.Define(9, "222");
    objects.Define(10, "[250 9 0 R]");
    int number = 20;
    for (const Case& c : cases) {
        objects.Define(number, std::string("<< ") + c.font + " >>");
        fonts.SelectFont(objects.Ref(number++));
        const TPDFFontCollectionData& font = *fonts.CurrentFont;
        EXPECT_EQ(font.Widths[2], c.below) << c.font;
        EXPECT_EQ(font.Widths[32], 250) << c.font;
        EXPECT_EQ(font.Widths[33], c.inside) << c.font;
        EXPECT_EQ(font.Widths['A'], c.beyond) << c.font;
    }
}

TEST_F(ScrivletFontCollectionTest, EncodingDifferencesRenameCodesAndTheirText) {
    const TPDFFontCollectionData& font = Select(
        "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding "
        "/Differences [65 /Euro /B 300 /C] >> >>");
    EXPECT_EQ(font.GlyphNames[65], "Euro");
    EXPECT_EQ(font.GlyphNames[66], "B");
    EXPECT_EQ(font.GlyphNames[128], "Euro");  // WinAnsi's own
    EXPECT_EQ(font.UnicodeText[65], u"\u20AC");
    EXPECT_EQ(font.AnsiCodes[65], "\x80");
    EXPECT_EQ(font.Widths[65], 556);   // the Euro in Helvetica's metrics
    EXPECT_EQ(font.EncodingName, "");  // kept by composite fonts only
}

TEST_F(ScrivletFontCollectionTest, FontWhoseNamesGiveNoTextGetsItsCodesAsText) {
    std::string names;
    for (int code = 0; code < 256; ++code) names += " /g" + std::to_string(code);
    const TPDFFontCollectionData& font = Select("<< /Subtype /Type3 /Encoding << /Differences [0" + names + "] >> >>");
    EXPECT_EQ(font.GlyphNames[7], "g7");
    EXPECT_EQ(font.AnsiText[7], "\x07");
    EXPECT_EQ(font.UnicodeText[200], u"\u00C8");
}

TEST_F(ScrivletFontCollectionTest, CIDWidthsFromW) {
    struct Case {
        const char* w;
        std::vector<std::pair<std::uint32_t, int>> expected;  // CIDs not listed take the default 800
        std::size_t ranges;
    };
    const Case cases[] = {
        {"[1 [500 600] 10 12 700]", {{1, 500}, {2, 600}, {10, 700}, {11, 700}, {12, 700}, {3, 800}, {13, 800}}, 3},
        {"[1 /Name 600]", {{1, 800}}, 0},
        {"[1 [500] 2]", {{1, 500}, {2, 800}}, 1},                           // a lone last item is not read
        {"[-3 [1 2 3 4 5] 4 2 9]", {{0, 4}, {1, 5}, {2, 800}}, 2},          // negative CIDs and empty ranges
        // Entries are sorted by first CID; a CID past the end of the last entry starting at or
        // below it takes the default, even where an earlier, wider entry covered it.
        {"[0 2 500 1 [900]]", {{0, 500}, {1, 900}, {2, 800}}, 2},
        {"[32 [719] 0 180 719 181 [878] 182 65534 719]",
         {{0, 719}, {31, 719}, {32, 719}, {33, 800}, {180, 800}, {181, 878}, {182, 719}, {65534, 719}, {65535, 800}},
         4},
        {"[7 [100] 7 [200]]", {{7, 200}}, 1},  // the later of two entries at one CID
        {"[0 2000000000 500]", {{0, 500}, {65535, 500}, {70000, 800}}, 1},  // one range, CIDs to 65535
        {"[5 9 300 0 20 400]", {{4, 400}, {5, 300}, {9, 300}, {10, 800}, {20, 800}}, 2},
        {"[0 1 7 0]", {{1, 7}}, 1},
        {"[0 2 9 0 R 3 [9 0 R]]", {{0, 650}, {2, 650}, {3, 650}}, 2},  // widths by reference
    };
    objects.Define(9, "650");
    int number = 10;
    for (const Case& c : cases) {
        objects.Define(number, std::string("<< /Subtype /CIDFontType2 /BaseFont /Foo /DW 800 /W ") + c.w + " >>");
        fonts.SelectFont(objects.Ref(number++));
        const TPDFFontCollectionData& font = *fonts.CurrentFont;
        ASSERT_NE(font.CIDWidths, nullptr);
        EXPECT_EQ(font.CIDWidthRanges.size(), c.ranges) << c.w;
        for (const auto& [cid, width] : c.expected) EXPECT_EQ(CIDWidth(font, cid), width) << c.w << " " << cid;
    }
}

TEST_F(ScrivletFontCollectionTest, CompositeFontCompletesItsDescendant) {
    objects.Define(6,
                   "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPro-Regular "
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 4 >> /W [1 [250]] >>");
    const TPDFFontCollectionData& font = Select(
        "<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPro-Regular /Encoding /Identity-H "
        "/DescendantFonts [6 0 R] >>");
    EXPECT_EQ(fonts.FontCount(), 1);
    EXPECT_TRUE(font.Composite);
    EXPECT_FALSE(font.OneByteCodes);
    EXPECT_EQ(font.ObjectNumber, 5);
    EXPECT_EQ(font.EncodingName, "Identity-H");
    EXPECT_EQ(font.CIDSystemInfo, "Adobe-Japan1-4");
    EXPECT_EQ(CIDWidth(font, 1), 250);
    EXPECT_EQ(CIDWidth(font, 2), 1000);

    std::vector<std::uint32_t> codes;
    fonts.SplitCodes(std::string("\x00\x01\x12\x34\x56", 5), codes);
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{0x0001, 0x1234}));
    fonts.SplitCodes("", codes);
    EXPECT_TRUE(codes.empty());
    std::u16string text;
    fonts.GetUnicode(34, text);  // CID 34 of Adobe-Japan1 is the letter A
    EXPECT_EQ(text, u"A");
}

TEST_F(ScrivletFontCollectionTest, CompositeFontWithoutOrderingOrMapSplitsPairsAndHasNoText) {
    objects.Define(6, "<< /Subtype /CIDFontType2 /BaseFont /Foo /CIDToGIDMap 7 0 R >>");
    objects.DefineStream(7, "<< >>", std::string("\x00\x05\x00\x07", 4));
    Select("<< /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H /DescendantFonts [6 0 R] >>");
    EXPECT_EQ(fonts.CurrentFont->CIDToGIDMap, std::string("\x00\x05\x00\x07", 4));
    EXPECT_EQ(fonts.CurrentFont->CIDSystemInfo, "");
    std::vector<std::uint32_t> codes;
    fonts.SplitCodes("\x01\x02\x03", codes);
    EXPECT_EQ(codes, std::vector<std::uint32_t>{0x0102});
    std::u16string text;
    fonts.GetUnicode(0x4E2D, text);
    EXPECT_EQ(text, u"");
}

// A composite font without a ToUnicode map takes its text from the built-in maps of its CMap and
// ordering, resolved once per font: every code's text is the one the maps give it alone, and
// fonts of different CMaps and orderings selected in turn each keep their own.
TEST_F(ScrivletFontCollectionTest, CompositeFontTextComesFromTheBuiltInMapsOfItsOwnCMap) {
    struct Case {
        const char* ordering;
        const char* cmap;
        std::string shown;
        std::u16string text;
    };
    const Case cases[] = {
        // Latin, kana, kanji, a half-width katakana and the ideographic space; the half-width
        // space's CID reads as an en space, the proportional one's as a space
        {"Japan1", "90ms-RKSJ-H", "A\x82\xA0\x83\x41\x88\x9F\x90\x6C \xB1\x81\x40",
         u"A\u3042\u30A2\u4E9C\u4EBA\u2002\uFF71\u3000"},
        {"Japan1", "90msp-RKSJ-H", "A\x82\xA0 \x90\x6C", u"A\u3042 \u4EBA"},
        {"Japan1", "Identity-H", std::string("\x00\x22\x0C\xD4", 4), u"A\u65E5"},  // CIDs 34 and 3284
        {"Identity", "Identity-H", std::string("\x4E\x2D", 2), u"\u4E2D"},         // the code is the text
        {"Identity", "90ms-RKSJ-H", "\x81\x40", u"\u8140"},
        {"GB1", "Identity-H", std::string("\x11\xCF", 2), u""},  // the library has no text for the pair
        {"Japan1", "UniJIS-UCS2-H", std::string("\x30\x42\x00\x41", 4), u"\u3042A"},
    };
    std::vector<TPDFFontCollectionData*> selected;
    int number = 10;
    for (const Case& c : cases) {
        selected.push_back(&SelectCIDFont(number, c.ordering, c.cmap));
        number += 2;
    }
    // Twice over: the second round finds every font's maps already resolved.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            fonts.CurrentFont = selected[i];
            std::vector<std::uint32_t> codes;
            fonts.SplitCodes(c.shown, codes);
            std::u16string text, piece;
            for (std::uint32_t code : codes) {
                fonts.GetUnicode(code, piece);
                EXPECT_EQ(piece, MapCIDToUnicode(c.cmap, fonts.CurrentFont->CIDSystemInfo, code)) << c.cmap << code;
                text += piece;
            }
            EXPECT_EQ(text, c.text) << c.ordering << " " << c.cmap << " round " << round;
        }
    }
}

// A font's built-in Shift-JIS CMap splits its shown bytes also when a ToUnicode map gives the
// text: that map says nothing about code lengths, and taking every two bytes as one code would
// swallow the single-byte letters (the peers split by the CMap too).
TEST_F(ScrivletFontCollectionTest, BuiltInCMapSplitsCodesAlsoBesideAToUnicodeMap) {
    objects.Define(6,
                   "<< /Subtype /CIDFontType0 /BaseFont /NotInstalled /CIDSystemInfo << /Registry (Adobe) "
                   "/Ordering (Japan1) /Supplement 6 >> >>");
    objects.DefineStream(7, "<< >>",
                         "/CIDInit /ProcSet findresource begin 1 begincodespacerange <0000> <FFFF> "
                         "endcodespacerange 1 beginbfchar <82A0> <3042> endbfchar endcmap");
    Select("<< /Subtype /Type0 /BaseFont /NotInstalled /Encoding /90ms-RKSJ-H /DescendantFonts [6 0 R] "
           "/ToUnicode 7 0 R >>");
    std::vector<std::uint32_t> codes;
    fonts.SplitCodes("A\x82\xA0" "B", codes);
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{0x41, 0x82A0, 0x42}));
    std::u16string text;
    fonts.GetUnicode(0x82A0, text);
    EXPECT_EQ(text, u"\u3042");
}

TEST_F(ScrivletFontCollectionTest, OneByteEncodingCMapMakesSingleByteCodes) {
    objects.Define(6, "<< /Subtype /CIDFontType0 /BaseFont /Foo >>");
    objects.DefineStream(7, "<< /Type /CMap >>",
                         "/CIDInit /ProcSet findresource begin 1 begincodespacerange <00> <FF> "
                         "endcodespacerange endcmap");
    Select("<< /Subtype /Type0 /BaseFont /Foo /Encoding 7 0 R /DescendantFonts [6 0 R] >>");
    EXPECT_TRUE(fonts.CurrentFont->OneByteCodes);
    EXPECT_EQ(fonts.CurrentFont->EncodingName, "");
    std::vector<std::uint32_t> codes;
    fonts.SplitCodes("AB", codes);
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{'A', 'B'}));
}

// An embedded encoding CMap of writing mode 1 writes down the page, whether its stream's
// /WMode or only its own text says so; the stream's word counts first.
TEST_F(ScrivletFontCollectionTest, EmbeddedEncodingCMapOfWritingModeOneIsVertical) {
    struct Case {
        const char* Dictionary;
        const char* ModeInText;
        bool Vertical;
    };
    for (const Case& c : {Case{"<< /Type /CMap /WMode 1 >>", "", true}, Case{"<< /Type /CMap >>", "/WMode 1 def", true},
                          Case{"<< /Type /CMap >>", "/WMode 0 def", false}, Case{"<< /Type /CMap >>", "", false},
                          Case{"<< /Type /CMap /WMode 0 >>", "/WMode 1 def", false}}) {
        SCOPED_TRACE(std::string(c.Dictionary) + " " + c.ModeInText);
        objects.Define(6, "<< /Subtype /CIDFontType2 /BaseFont /Foo >>");
        objects.DefineStream(7, c.Dictionary,
                             std::string("/CIDInit /ProcSet findresource begin /CMapName /V def ") + c.ModeInText +
                                 " 1 begincodespacerange <0000> <FFFF> endcodespacerange "
                                 "1 begincidrange <0000> <FFFF> 0 endcidrange endcmap");
        TPDFFontCollection collection;
        collection.LoadAndSelectFont(
            objects.Dictionary("<< /Subtype /Type0 /BaseFont /Foo /Encoding 7 0 R /DescendantFonts [6 0 R] >>"));
        EXPECT_EQ(collection.CurrentFont->Vertical, c.Vertical);
        EXPECT_EQ(collection.CurrentFont->CIDOfCode(0x1234), 0x1234u);
    }
}

// An embedded encoding CMap splits codes of mixed lengths by its code space and names their
// CIDs; a CIDToGIDMap then gives the glyph index, and a CFF program without one finds the CID.
TEST_F(ScrivletFontCollectionTest, EmbeddedEncodingCMapGivesCodesAndCIDs) {
    objects.DefineStream(7, "<< /Type /CMap >>",
                         "/CIDInit /ProcSet findresource begin\n"
                         "2 begincodespacerange <20> <7F> <8000> <FFFF> endcodespacerange\n"
                         "1 begincidrange <41> <43> 10 endcidrange % the letters\n"
                         "2 begincidchar <8001> 3 <8002> 400 endcidchar endcmap");
    objects.DefineStream(8, "<< >>", std::string("\x00\x00\x00\x09\x00\x00\x00\x07", 8));
    objects.Define(6, "<< /Subtype /CIDFontType2 /BaseFont /Foo /CIDToGIDMap 8 0 R >>");
    TPDFFontCollectionData& font =
        Select("<< /Subtype /Type0 /BaseFont /Foo /Encoding 7 0 R /DescendantFonts [6 0 R] >>");
    std::vector<std::uint32_t> codes;
    // 0x10 lies outside the code space: one undefined code of the shortest length.
    fonts.SplitCodes(std::string("A\x80\x01\x10\x80\x02", 6), codes);
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{0x41, 0x8001, 0x10, 0x8002}));

    struct Case {
        std::uint32_t code, cid;
        const char* glyph;
    };
    const Case cases[] = {
        {0x41, 10, "GID:10"},  // past the map's end the CID is the index
        {0x8001, 3, "GID:7"},  // through the map
        {0x8002, 400, "GID:400"}, {0x42, 11, "GID:11"},
        {0x10, 0, "GID:0"},  // a code no entry names is the missing glyph
    };
    for (const Case& c : cases) {
        EXPECT_EQ(font.CIDOfCode(c.code), c.cid) << c.code;
        EXPECT_EQ(font.CompositeGlyphName(c.code), c.glyph) << c.code;
    }
    font.CIDToGIDMap.clear();
    font.GlyphsByCID = true;
    EXPECT_EQ(font.CompositeGlyphName(0x8002), "CID:400");
}

// A CID font the file does not embed is drawn from an installed face of its script (the tests'
// fonts hold none: the fault pages draw them) by the Unicode character of each CID, or of each
// code under a Unicode CMap.
TEST_F(ScrivletFontCollectionTest, UnembeddedCIDFontsNameTheCharactersOfTheirCIDs) {
    struct Case {
        const char* ordering;
        const char* cmap;
        std::uint32_t code;
        const char* glyph;
    };
    const Case cases[] = {
        {"Japan1", "Identity-H", 3284, "U+65E5"},  {"GB1", "Identity-H", 4559, "U+4E2D"},
        {"CNS1", "Identity-V", 661, "U+4E2D"},     {"Korea1", "Identity-H", 3296, "U+D55C"},
        {"GB1", "UniGB-UCS2-H", 0x4E2D, "U+4E2D"}, {"Japan1", "Identity-H", 34, "U+0041"},
        {"GB1", "UniGB-UTF16-H", 0x4E2D, "U+4E2D"}, {"Japan1", "UniJIS-UTF16-H", 0x65E5, "U+65E5"},
        {"CNS1", "UniCNS-UTF16-H", 0x9AD4, "U+9AD4"},
        {"GB1", "GBK-EUC-H", 0xD6D0, "GID:0"},      // a CMap the library lacks names no character
        {"Korea1", "Identity-H", 0xFFFF, "GID:0"},  // nor does a CID past the ordering's map
    };
    int number = 10;
    for (const Case& c : cases) {
        TPDFFontCollectionData& font = SelectCIDFont(number, c.ordering, c.cmap);
        font.GlyphsByUnicode = true;
        EXPECT_EQ(font.CompositeGlyphName(c.code), c.glyph) << c.ordering << " " << c.cmap;
        number += 2;
    }
}

// The face of a script may be TrueType, asked by character, or OpenType CFF, whose glyph index
// its own cmap gives; either draws the letter A of CID 34 (in Japan1 and GB1 alike) as the
// standard font drawn from the same face does.
TEST_F(ScrivletFontCollectionTest, UnembeddedCIDFontsDrawFromTrueTypeAndCFFFaces) {
    struct Case {
        std::uint8_t charset;
        const char* ordering;
        const char* family;
        const char* sameFont;  // a standard font drawn from the same face
        bool byIndex;
    };
    const Case cases[] = {
        {SHIFTJIS_CHARSET, "Japan1", "Nimbus Sans", "Helvetica", true},
        {GB2312_CHARSET, "GB1", "Liberation Serif", "", false},
    };
    fonts.RasterizeGlyphs = true;
    int number = 10;
    for (const Case& c : cases) {
        fonts.SetScriptFamily(c.charset, c.family);
        objects.Define(number,
                       "<< /Subtype /CIDFontType0 /BaseFont /NotInstalled /CIDSystemInfo << /Registry "
                       "(Adobe) /Ordering (" +
                           std::string(c.ordering) + ") /Supplement 2 >> >>");
        objects.Define(number + 1,
                       "<< /Subtype /Type0 /BaseFont /NotInstalled /Encoding /Identity-H "
                       "/DescendantFonts [" +
                           std::to_string(number) + " 0 R] >>");
        fonts.SelectFont(objects.Ref(number + 1));
        const TPDFFontCollectionData& font = *fonts.CurrentFont;
        EXPECT_TRUE(font.GlyphsByUnicode) << c.family;
        const std::string name = font.CompositeGlyphName(34);
        EXPECT_EQ(name.starts_with("GID:"), c.byIndex) << c.family << " " << name;
        ASSERT_NE(font.Rasterizer, nullptr);
        testfont::RecordingCanvas drawn;
        font.Rasterizer->RenderGlyph(drawn, TPDFMatrix{}, 0, 0, name);
        EXPECT_FALSE(drawn.Calls.empty()) << c.family;
        if (*c.sameFont) {
            objects.Define(number + 2, "<< /Subtype /Type1 /BaseFont /" + std::string(c.sameFont) + " >>");
            fonts.SelectFont(objects.Ref(number + 2));
            testfont::RecordingCanvas standard;
            fonts.CurrentFont->Rasterizer->RenderGlyph(standard, TPDFMatrix{}, 0, 0, "A");
            EXPECT_EQ(drawn.Calls, standard.Calls) << c.family;
        }
        number += 3;
    }
}

// An Identity CID font the file does not embed shows glyph indexes of a face not at hand: the
// stand-in draws the characters its ToUnicode map gives (as the peers do), and the CID as a
// glyph index only where the map gives none.
TEST_F(ScrivletFontCollectionTest, UnembeddedIdentityCIDFontDrawsItsToUnicodeCharacters) {
    fonts.RasterizeGlyphs = true;
    objects.DefineStream(12, "<< >>",
                         "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                         "1 begincodespacerange <0000> <FFFF> endcodespacerange "
                         "1 beginbfchar <0024> <0041> endbfchar 1 beginbfrange <0044> <0045> <0061> endbfrange "
                         "endcmap end end");
    objects.Define(10, "<< /Subtype /CIDFontType2 /BaseFont /ArialMT /CIDSystemInfo << /Registry (Adobe) "
                       "/Ordering (Identity) /Supplement 0 >> /FontDescriptor << /Type /FontDescriptor /Flags 32 >> >>");
    objects.Define(11, "<< /Subtype /Type0 /BaseFont /ArialMT /Encoding /Identity-H /DescendantFonts [10 0 R] "
                       "/ToUnicode 12 0 R >>");
    objects.Define(13, "<< /Subtype /TrueType /BaseFont /ArialMT /FontDescriptor << /Type /FontDescriptor /Flags 32 >> "
                       "/Encoding /WinAnsiEncoding >>");
    fonts.SelectFont(objects.Ref(13));
    TPDFFontCollectionData& simple = *fonts.CurrentFont;
    fonts.SelectFont(objects.Ref(11));
    const TPDFFontCollectionData& identity = *fonts.CurrentFont;
    ASSERT_NE(identity.Rasterizer, nullptr);
    struct Case {
        std::uint32_t code;
        const char* character;  // the glyph name of the same face's simple font
    };
    for (const Case& c : {Case{0x24, "A"}, Case{0x44, "a"}, Case{0x45, "b"}}) {
        SCOPED_TRACE(c.character);
        testfont::RecordingCanvas drawn, expected;
        identity.Rasterizer->RenderGlyph(drawn, TPDFMatrix{}, 0, 0, identity.CompositeGlyphName(c.code));
        simple.Rasterizer->RenderGlyph(expected, TPDFMatrix{}, 0, 0, c.character);
        EXPECT_FALSE(drawn.Calls.empty());
        EXPECT_EQ(drawn.Calls, expected.Calls);
    }
    // A code the map leaves out asks the face for its CID, whichever way the face names glyphs.
    EXPECT_TRUE(identity.CompositeGlyphName(0x2A).ends_with(":42")) << identity.CompositeGlyphName(0x2A);
}

TEST_F(ScrivletFontCollectionTest, CyclicOrEmptyDescendantsGiveTheFontAnEntryOfItsOwn) {
    objects.Define(9, "<< /Subtype /Type1 /BaseFont /Courier >>");
    fonts.SelectFont(objects.Ref(9));
    TPDFFontCollectionData* courier = fonts.CurrentFont;

    // A descendant that is the font itself, and one that names its parent back.
    objects.Define(5, "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [5 0 R] >>");
    objects.Define(6, "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [7 0 R] >>");
    objects.Define(7, "<< /Subtype /Type0 /Encoding /Identity-V /DescendantFonts [6 0 R] >>");
    objects.Define(8, "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [] >>");
    for (int number : {5, 6, 8}) {
        const int before = fonts.FontCount();
        fonts.SelectFont(objects.Ref(number));
        EXPECT_LE(fonts.FontCount(), before + 2) << number;
        EXPECT_EQ(fonts.CurrentFont->ObjectNumber, number);
        EXPECT_TRUE(fonts.CurrentFont->Composite);
    }
    // The earlier font was not taken for a descendant.
    EXPECT_FALSE(courier->Composite);
    fonts.SelectFontNumber(9);
    EXPECT_EQ(fonts.CurrentFont, courier);
}

TEST_F(ScrivletFontCollectionTest, FontsAreFoundByObjectNumberInAnyLoadOrder) {
    for (int number : {40, 12, 33, 7, 25}) {
        objects.Define(number, "<< /Subtype /Type1 /BaseFont /F" + std::to_string(number) + " >>");
        fonts.SelectFont(objects.Ref(number));
    }
    for (int number : {7, 12, 25, 33, 40}) {
        fonts.SelectFontNumber(number);
        EXPECT_EQ(fonts.CurrentFont->BaseFont, "F" + std::to_string(number));
    }
    TPDFFontCollectionData* current = fonts.CurrentFont;
    fonts.SelectFontNumber(13);
    fonts.SelectFontNumber(0);
    EXPECT_EQ(fonts.CurrentFont, current);
    fonts.SelectFont(objects.Ref(12));
    EXPECT_EQ(fonts.FontCount(), 5);
}

TEST_F(ScrivletFontCollectionTest, DirectFontDictionaryIsLoadedOnceAndNonDictionaryGetsStartValues) {
    TPDFDictionary* direct = objects.Dictionary("<< /Subtype /Type1 /BaseFont /Times-Roman >>");
    fonts.LoadAndSelectFont(direct);
    TPDFFontCollectionData* first = fonts.CurrentFont;
    fonts.LoadAndSelectFont(direct);
    EXPECT_EQ(fonts.CurrentFont, first);
    EXPECT_EQ(fonts.FontCount(), 1);
    EXPECT_EQ(first->ObjectNumber, 0);
    EXPECT_EQ(first->Ascent, 683);

    objects.Define(5, "42");
    fonts.SelectFont(objects.Ref(5));
    EXPECT_EQ(fonts.CurrentFont->BaseFont, "Arial");
    EXPECT_EQ(fonts.CurrentFont->GlyphNames['A'], "A");
    EXPECT_EQ(fonts.CurrentFont->Widths['A'], 0);
    EXPECT_EQ(fonts.CurrentFont->Rasterizer, nullptr);
}

// Glyph names that spell their character (uniXXXX, uXXXX), as files name the letters the glyph
// list lacks, give the codes that character as their text, as pdftotext reads them.
TEST_F(ScrivletFontCollectionTest, SpelledGlyphNamesGiveTheirCharacterAsText) {
    const TPDFFontCollectionData& font = Select(
        "<< /Subtype /TrueType /BaseFont /Foo /Encoding << /BaseEncoding /WinAnsiEncoding "
        "/Differences [128 /uni0159 /u00ED /uni00e9 /uniXYZW /u12345 /rcaron] >> >>");
    EXPECT_EQ(font.UnicodeText[128], u"\u0159");
    EXPECT_EQ(font.UnicodeText[129], u"\u00ED");
    EXPECT_EQ(font.AnsiText[129], "\xED");
    EXPECT_EQ(font.UnicodeText[130], u"\u00E9");
    EXPECT_EQ(font.UnicodeText[131], u"");
    EXPECT_EQ(font.UnicodeText[132], u"");
    EXPECT_EQ(font.UnicodeText[133], u"\u0159");
}

TEST_F(ScrivletFontCollectionTest, SimpleFontCodesAreSingleBytesAndUnknownTextIsTheCode) {
    Select("<< /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /g65] >> >>");
    std::vector<std::uint32_t> codes;
    fonts.SplitCodes("AB", codes);
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{'A', 'B'}));
    std::u16string text;
    fonts.GetUnicode('B', text);
    EXPECT_EQ(text, u"B");
    fonts.GetUnicode('A', text);  // a glyph name without text
    EXPECT_EQ(text, u"A");
    fonts.GetUnicode(300, text);
    EXPECT_EQ(text, u"");
}

// An embedded TrueType program is asked by code where its maps hold codes the file's names
// would not find: a symbolic font without an encoding or without a Unicode map, and a font not
// marked symbolic whose only map is a symbol one. A symbolic font with an encoding and a Unicode
// map is asked by its glyph names, as the peers draw it.
TEST_F(ScrivletFontCollectionTest, TrueTypeProgramsAreAskedByCodeOrByNameAsTheirMapsAllow) {
    using testfont::TTCharacterMap;
    const TTCharacterMap unicodeMap{3, 1, {{0x41, 1}, {0x42, 2}, {0x3B1, 3}}};
    const TTCharacterMap macMap{1, 0, {{0x41, 1}, {0x42, 2}}};
    const TTCharacterMap symbolMap{3, 0, {{0xF041, 1}, {0xF042, 2}}};
    const std::string differences = "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /alpha] >>";
    struct Case {
        const char* Name;
        std::vector<TTCharacterMap> Maps;
        int Flags;
        std::string Encoding;
        const char* Glyph65;
        const char* Glyph66;
    };
    const Case cases[] = {
        {"symbolic, encoded, Unicode and Mac maps", {unicodeMap, macMap}, 4, differences, "alpha", "B"},
        {"symbolic, Unicode and Mac maps, no encoding", {unicodeMap, macMap}, 4, "", "CID:65", "CID:66"},
        {"symbolic, encoded, symbol map only", {symbolMap}, 4, differences, "CID:65", "CID:66"},
        {"not symbolic, symbol map only", {symbolMap}, 32, "/Encoding /WinAnsiEncoding", "CID:65", "CID:66"},
        {"not symbolic, symbol and Unicode maps", {symbolMap, unicodeMap}, 32, "/Encoding /WinAnsiEncoding", "A", "B"},
        {"not symbolic, symbol and Mac maps", {symbolMap, macMap}, 32, "/Encoding /WinAnsiEncoding", "A", "B"},
        {"not symbolic, Mac map only, no encoding", {macMap}, 32, "", "CID:65", "CID:66"},
        {"not symbolic, Mac map only, encoded", {macMap}, 32, "/Encoding /WinAnsiEncoding", "A", "B"},
        {"not symbolic, Unicode and Mac maps, no encoding", {unicodeMap, macMap}, 32, "", "A", "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        objects.DefineStream(7, "<< >>",
                             testfont::TTMakeFont({{"head", testfont::TTHead(1000, 0)},
                                                   {"maxp", testfont::TTMaxp(4)},
                                                   {"cmap", testfont::TTCmap(c.Maps)}}));
        objects.Define(6, "<< /Type /FontDescriptor /Flags " + std::to_string(c.Flags) + " /FontFile2 7 0 R >>");
        TPDFFontCollection collection;
        collection.RasterizeGlyphs = true;
        collection.LoadAndSelectFont(
            objects.Dictionary("<< /Subtype /TrueType /BaseFont /Wingdings /FontDescriptor 6 0 R " + c.Encoding + " >>"));
        const TPDFFontCollectionData& font = *collection.CurrentFont;
        EXPECT_EQ(font.GlyphNames[65], c.Glyph65);
        EXPECT_EQ(font.GlyphNames[66], c.Glyph66);
        auto* rasterizer = dynamic_cast<TPDFTrueTypeRasterizer2*>(font.Rasterizer.get());
        ASSERT_NE(rasterizer, nullptr);
        EXPECT_EQ(rasterizer->FindGlyph(font.GlyphNames[66]), 2);
        // The file's differences give the text whichever way the glyphs are asked.
        if (c.Encoding == differences) {
            EXPECT_EQ(font.UnicodeText[65], u"\u03B1");
        }
    }
}

// An OpenType program of TrueType outlines in FontFile3 draws the font, whatever its subtype:
// it was left for a stand-in, or (in a CID font) for an installed face's glyphs.
TEST_F(ScrivletFontCollectionTest, OpenTypeProgramInFontFile3DrawsTrueTypeOutlines) {
    const std::string program = testfont::TTMakeFont(
        {{"head", testfont::TTHead(1000, 0)},
         {"maxp", testfont::TTMaxp(4)},
         {"cmap", testfont::TTCmap({{3, 1, {{0x41, 1}}}})}});
    objects.DefineStream(7, "<< /Subtype /OpenType >>", program);
    objects.Define(6, "<< /Type /FontDescriptor /Flags 32 /FontFile3 7 0 R >>");
    for (const char* subtype : {"TrueType", "Type1", "CIDFontType2", "CIDFontType0"}) {
        SCOPED_TRACE(subtype);
        TPDFFontCollection collection;
        collection.RasterizeGlyphs = true;
        collection.LoadAndSelectFont(objects.Dictionary(std::string("<< /Subtype /") + subtype +
                                                        " /BaseFont /Cut /FontDescriptor 6 0 R >>"));
        auto* rasterizer = dynamic_cast<TPDFTrueTypeRasterizer2*>(collection.CurrentFont->Rasterizer.get());
        ASSERT_NE(rasterizer, nullptr);
        EXPECT_EQ(rasterizer->Parser().Data(), program);
    }
}

TEST_F(ScrivletFontCollectionTest, SymbolicTrueTypeNamesGlyphsByCodeAndKeepsDifferencesForText) {
    fonts.RasterizeGlyphs = true;
    objects.DefineStream(7, "<< >>",
                         testfont::TTMakeFont({{"head", testfont::TTHead(1000, 0)},
                                               {"maxp", testfont::TTMaxp(4)},
                                               {"cmap", testfont::TTCmap({{3, 0, {{0xF041, 1}, {0xF042, 2}}}})}}));
    objects.Define(6, "<< /Type /FontDescriptor /Flags 4 /FontFile2 7 0 R >>");
    const TPDFFontCollectionData& font = Select(
        "<< /Subtype /TrueType /BaseFont /Wingdings /FontDescriptor 6 0 R "
        "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /alpha] >> >>");
    EXPECT_EQ(font.GlyphNames[65], "CID:65");
    EXPECT_EQ(font.UnicodeText[65], u"\u03B1");
    EXPECT_EQ(font.UnicodeText[66], u"B");

    TPDFFontCollection keeping;
    keeping.RasterizeGlyphs = true;
    keeping.KeepSymbolicDifferences = true;
    keeping.SelectFont(objects.Ref(5));
    EXPECT_EQ(keeping.CurrentFont->GlyphNames[65], "alpha");
    EXPECT_EQ(keeping.CurrentFont->GlyphNames[66], "CID:66");
}

// A program that holds no glyph it could draw gives way to the installed font of the name, as if
// none were embedded: the text shows in the stand-in rather than not at all.
TEST_F(ScrivletFontCollectionTest, UnreadableEmbeddedProgramGivesWayToAnInstalledFont) {
    struct Case {
        const char* name;
        const char* fontFileKey;
        const char* streamDictionary;
        std::string program;
        const char* subtype;
    };
    const Case cases[] = {
        {"TrueType of no tables", "FontFile2", "<< >>", "not really a font program", "TrueType"},
        {"empty CFF", "FontFile3", "<< /Subtype /Type1C >>", "", "Type1"},
        {"damaged CFF", "FontFile3", "<< /Subtype /Type1C >>",
         std::string("\x01\x00\x04\x01") + std::string(40, '\xff'), "Type1"},
        {"Type 1 without eexec", "FontFile", "<< /Length1 20 /Length2 20 /Length3 0 >>", std::string(40, 'x'), "Type1"},
        {"TrueType of em 0", "FontFile2", "<< >>",
         testfont::TTMakeFont({{"head", testfont::TTHead(0, 0)}, {"maxp", testfont::TTMaxp(1)},
                               {"loca", testfont::TTBytes16({0, 6})}, {"glyf", testfont::TTBytes16({1, 0, 0, 100, 100, 0})}}),
         "TrueType"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfont::FontObjects caseObjects;
        caseObjects.DefineStream(7, c.streamDictionary, c.program);
        caseObjects.Define(6, std::string("<< /Type /FontDescriptor /Flags 32 /") + c.fontFileKey + " 7 0 R >>");
        caseObjects.Define(5, std::string("<< /Subtype /") + c.subtype +
                                  " /BaseFont /Helvetica /FontDescriptor 6 0 R /Encoding /WinAnsiEncoding >>");
        TPDFFontCollection collection;
        collection.RasterizeGlyphs = true;
        collection.SelectFont(caseObjects.Ref(5));
        ASSERT_NE(collection.CurrentFont, nullptr);
        EXPECT_EQ(InstalledFamily(*collection.CurrentFont), "Nimbus Sans");
        testfont::RecordingCanvas canvas;
        EXPECT_TRUE(collection.CurrentFont->Rasterizer->RenderGlyph(canvas, TPDFMatrix{}, 0, 0, "A"));
        EXPECT_FALSE(canvas.Calls.empty());
    }
}

// Lengths that add up to more than the stream holds cut the program as far as they reach, and
// the program is read: a writer that stripped the zeros trailer but kept Length3, or one whose
// Length2 counts the trailer too, still embeds every glyph.
TEST_F(ScrivletFontCollectionTest, Type1ProgramWhoseLengthsRunPastItsDataIsRead) {
    const std::string whole = FontCollectionTestReadFile("tests/pdf/render/ScrivletType1Fixtures/ParchT1Basic.t1");
    const std::size_t clearText = whole.find("eexec\n") + 6;
    const std::size_t trailer = whole.find(std::string(64, '0'));
    ASSERT_LT(clearText, trailer);
    const std::string stripped = whole.substr(0, trailer);
    const std::size_t trailerLength = whole.size() - trailer;
    struct Case {
        const char* name;
        std::size_t length2;
        std::size_t length3;
    };
    const Case cases[] = {
        {"trailer stripped, Length3 kept", trailer - clearText, trailerLength},
        {"Length2 counting the stripped trailer", trailer - clearText + trailerLength, trailerLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfont::FontObjects caseObjects;
        caseObjects.DefineStream(7,
                                 "<< /Length1 " + std::to_string(clearText) + " /Length2 " + std::to_string(c.length2) +
                                     " /Length3 " + std::to_string(c.length3) + " >>",
                                 stripped);
        caseObjects.Define(6, "<< /Type /FontDescriptor /Flags 32 /FontFile 7 0 R >>");
        caseObjects.Define(5, "<< /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor 6 0 R >>");
        TPDFFontCollection collection;
        collection.RasterizeGlyphs = true;
        collection.SelectFont(caseObjects.Ref(5));
        ASSERT_NE(collection.CurrentFont, nullptr);
        EXPECT_NE(dynamic_cast<TPDFType1Decoder*>(collection.CurrentFont->Rasterizer.get()), nullptr);
        // Not the installed stand-in of Helvetica: the program's own glyphs draw.
        EXPECT_EQ(InstalledFamily(*collection.CurrentFont), "?");
        testfont::RecordingCanvas canvas;
        collection.CurrentFont->Rasterizer->RenderGlyph(canvas, TPDFMatrix{}, 0, 0, "square");
        EXPECT_FALSE(canvas.Calls.empty());
    }
}

// A simple font without /Widths advances by its embedded Type 1 or CFF program's own widths,
// as the peers draw it (the default width spread typeset text apart); /Widths still win.
TEST_F(ScrivletFontCollectionTest, EmbeddedType1AndCFFProgramsGiveTheWidthsAFileLeavesOut) {
    const std::string type1 = FontCollectionTestReadFile("tests/pdf/render/ScrivletType1Fixtures/ParchT1Basic.t1");
    const std::string openType = FontCollectionTestReadFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
    struct Case {
        const char* name;
        const char* entries;
        int code;
        double width;
        const char* fontFile = "/FontFile";
        const std::string* program = nullptr;
    };
    const Case cases[] = {
        {"hsbw of the built-in encoding's glyph", "", 65, 600},
        {"sbw of a glyph the differences name", "/Encoding << /Differences [66 /sbwglyph] >>", 66, 800},
        {"an accented glyph's own hsbw", "/Encoding << /Differences [67 /eacute] >>", 67, 500},
        {"the file's widths", "/FirstChar 65 /LastChar 65 /Widths [250]", 65, 250},
        // A CFF program's width operands over nominalWidthX; a space's before its endchar.
        {"a CFF glyph's width", "/Encoding /WinAnsiEncoding", 'A', 667, "/FontFile3", &openType},
        {"a CFF space", "/Encoding /WinAnsiEncoding", ' ', 278, "/FontFile3", &openType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfont::FontObjects caseObjects;
        caseObjects.DefineStream(7, c.program ? "<< /Subtype /OpenType >>" : "<< >>", c.program ? *c.program : type1);
        caseObjects.Define(6, std::string("<< /Type /FontDescriptor /Flags 4 ") + c.fontFile + " 7 0 R >>");
        caseObjects.Define(5, std::string("<< /Subtype /Type1 /BaseFont /Cut /FontDescriptor 6 0 R ") + c.entries +
                                  " >>");
        TPDFFontCollection collection;
        collection.RasterizeGlyphs = true;
        collection.SelectFont(caseObjects.Ref(5));
        ASSERT_NE(collection.CurrentFont, nullptr);
        EXPECT_DOUBLE_EQ(collection.CurrentFont->Widths[static_cast<std::size_t>(c.code)], c.width);
    }
}

// The program a descriptor embeds is read as what it is when the subtype names the other kind:
// a Type 1 program under a TrueType subtype, a TrueType program under a Type1 subtype.
TEST_F(ScrivletFontCollectionTest, ProgramUnderTheOtherSubtypeIsReadAsWhatItIs) {
    const std::string type1 = FontCollectionTestReadFile("tests/pdf/render/ScrivletType1Fixtures/ParchT1Basic.t1");
    const std::string trueType = FontCollectionTestReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    struct Case {
        const char* subtype;
        const char* fontFileKey;
        std::string program;
        const char* glyph;
        bool type1Decoder;
    };
    const Case cases[] = {
        {"TrueType", "FontFile", type1, "square", true},
        {"Type1", "FontFile2", trueType, "A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype);
        testfont::FontObjects caseObjects;
        caseObjects.DefineStream(7, "<< >>", c.program);
        caseObjects.Define(6, std::string("<< /Type /FontDescriptor /Flags 32 /") + c.fontFileKey + " 7 0 R >>");
        caseObjects.Define(5, std::string("<< /Subtype /") + c.subtype + " /BaseFont /Helvetica /FontDescriptor 6 0 R >>");
        TPDFFontCollection collection;
        collection.RasterizeGlyphs = true;
        collection.SelectFont(caseObjects.Ref(5));
        ASSERT_NE(collection.CurrentFont, nullptr);
        TPDFFontRasterizer* rasterizer = collection.CurrentFont->Rasterizer.get();
        ASSERT_NE(rasterizer, nullptr);
        // An installed stand-in of Helvetica would be the CFF face of Nimbus Sans.
        EXPECT_EQ(dynamic_cast<TPDFTrueTypeRasterizer2*>(rasterizer) == nullptr, c.type1Decoder);
        if (c.type1Decoder) {
            EXPECT_EQ(InstalledFamily(*collection.CurrentFont), "?");
        }
        testfont::RecordingCanvas canvas;
        rasterizer->RenderGlyph(canvas, TPDFMatrix{}, 0, 0, c.glyph);
        EXPECT_FALSE(canvas.Calls.empty());
    }
}

// The base encoding of a simple font's codes, as the peers read them: an embedded TrueType
// program without one the file names reads WinAnsi codes (not the standard encoding, where
// 0xE9 is "Oslash" and 0xFE nothing); an encoding the file names replaces an embedded Type 1
// program's own also in a symbolic font, and the program's own serves where the file names none
// (or one that does not exist).
TEST_F(ScrivletFontCollectionTest, BaseEncodingOfEmbeddedProgramsIsTheFilesOrTheirKinds) {
    const std::string trueType = testfont::TTMakeFont({{"head", testfont::TTHead(1000, 0)},
                                                       {"maxp", testfont::TTMaxp(4)},
                                                       {"cmap", testfont::TTCmap({{3, 1, {{0x41, 1}, {0xE9, 2}}}})}});
    const std::string type1 = FontCollectionTestReadFile("tests/pdf/render/ScrivletType1Fixtures/ParchT1Basic.t1");
    struct Case {
        const char* Name;
        const char* Subtype;
        const char* FontFileKey;
        const std::string& Program;
        int Flags;
        const char* Encoding;
        int Code;
        const char* Glyph;
    };
    const Case cases[] = {
        {"TrueType without an encoding", "TrueType", "FontFile2", trueType, 32, "", 0xE9, "eacute"},
        {"TrueType, differences alone", "TrueType", "FontFile2", trueType, 32,
         "/Encoding << /Differences [66 /B] >>", 0xFE, "thorn"},
        {"TrueType of an unknown encoding", "TrueType", "FontFile2", trueType, 32, "/Encoding /Mine", 0x27,
         "quotesingle"},
        {"TrueType, MacRoman named", "TrueType", "FontFile2", trueType, 32, "/Encoding /MacRomanEncoding", 0xE9,
         "Egrave"},
        {"symbolic Type 1, WinAnsi named", "Type1", "FontFile", type1, 4, "/Encoding /WinAnsiEncoding", 65, "A"},
        {"symbolic Type 1 without an encoding", "Type1", "FontFile", type1, 4, "", 65, "square"},
        {"Type 1 of an unknown encoding", "Type1", "FontFile", type1, 32, "/Encoding /Mine", 65, "square"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        testfont::FontObjects caseObjects;
        caseObjects.DefineStream(7, "<< >>", c.Program);
        caseObjects.Define(6, "<< /Type /FontDescriptor /Flags " + std::to_string(c.Flags) + " /" + c.FontFileKey +
                                  " 7 0 R >>");
        caseObjects.Define(5, std::string("<< /Subtype /") + c.Subtype + " /BaseFont /Cut /FontDescriptor 6 0 R " +
                                  c.Encoding + " >>");
        TPDFFontCollection collection;
        collection.RasterizeGlyphs = true;
        collection.SelectFont(caseObjects.Ref(5));
        ASSERT_NE(collection.CurrentFont, nullptr);
        EXPECT_EQ(collection.CurrentFont->GlyphNames[static_cast<std::size_t>(c.Code)], c.Glyph);
    }
}

TEST_F(ScrivletFontCollectionTest, StreamReadsAreBracketedByTheCallbacks) {
    objects.Define(6, "<< /Subtype /CIDFontType2 /BaseFont /Foo /CIDToGIDMap 7 0 R >>");
    TPDFStream* map = objects.DefineStream(7, "<< >>", "ab");
    std::vector<std::string> calls;
    fonts.OnBeforeStreamRead = [&](TPDFStream* stream, TPDFIndRef* reference) {
        EXPECT_EQ(stream, map);
        calls.push_back("before " + std::to_string(reference->RefObjectNumber));
    };
    fonts.OnAfterStreamRead = [&](TPDFStream*, TPDFIndRef*) { calls.push_back("after"); };
    Select("<< /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H /DescendantFonts [6 0 R] >>");
    EXPECT_EQ(calls, (std::vector<std::string>{"before 7", "after"}));
}

}  // namespace
}  // namespace parch
