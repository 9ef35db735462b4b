#include "pdf/render/ScrivletType1Decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/core/ScrivletFilters.h"
#include "pdf/graphics/ScrivletGenericCanvas.h"
#include "pdf/graphics/ScrivletMatrix.h"
#include "ScrivletFontTestCanvas.h"
#include "ScrivletFontTestObjects.h"
#include "ScrivletType1TestFont.h"

namespace parch {
namespace {

using testtype1::DecoderOutline;
using testtype1::FreeTypeFace;
using testtype1::Outline;

const std::string kType1Fixtures = "tests/pdf/render/ScrivletType1Fixtures/";
const std::string kType1UrwFolder = "/usr/share/fonts/type1/urw-base35/";

class Type1LoadedFont {
public:
    explicit Type1LoadedFont(const std::string& path)
        : path_(path),
          program_(testtype1::ReadFile(path)),
          decoder_(testtype1::LoadProgram(objects_, program_, testtype1::SplitLengths(program_))) {}

    TPDFType1Decoder& Decoder() { return *decoder_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string program_;
    testfont::FontObjects objects_;
    std::unique_ptr<TPDFType1Decoder> decoder_;
};

std::vector<std::string> Type1CommandTexts(TPDFType1Decoder& decoder, const std::string& glyphName) {
    decoder.LoadGlyphCommands(glyphName);
    std::vector<std::string> texts;
    for (int i = 0; i < decoder.CommandList().GetCount(); ++i) texts.push_back(decoder.CommandList().Get(i));
    return texts;
}

// Every glyph that FreeType can load is drawn with FreeType's contours; `skipped` glyphs are
// those FreeType refuses by design (checked separately).
void Type1ExpectMatchesFreeType(const std::string& path, const std::vector<std::string>& skipped = {}) {
    SCOPED_TRACE(path);
    Type1LoadedFont font(path);
    FreeTypeFace face(path);
    ASSERT_TRUE(face.Valid());
    std::vector<std::string> names = face.GlyphNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(font.Decoder().GlyphNames().GetCount(), static_cast<int>(names.size()));
    for (const std::string& name : names) {
        if (std::find(skipped.begin(), skipped.end(), name) != skipped.end()) continue;
        Outline expected;
        ASSERT_TRUE(face.GlyphOutline(name, expected)) << name;
        bool ended = false;
        EXPECT_TRUE(testtype1::SameOutline(expected, DecoderOutline(font.Decoder(), name, &ended))) << name;
        EXPECT_TRUE(ended) << name;
    }
}

TEST(ScrivletType1Decoder, UrwFontsDrawFreeTypeOutlines) {
    for (const char* name :
         {"NimbusSans-Regular", "NimbusRoman-Italic", "NimbusMonoPS-Bold", "C059-BdIta", "URWBookman-Light",
          "URWGothic-DemiOblique", "Z003-MediumItalic", "StandardSymbolsPS", "D050000L", "P052-Roman"}) {
        std::string path = kType1UrwFolder + name + ".t1";
        if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
        Type1ExpectMatchesFreeType(path);
    }
}

TEST(ScrivletType1Decoder, HandWrittenFontsDrawFreeTypeOutlines) {
    // "recurse" loops through a subroutine, "a" names itself as its seac base and "open" has
    // no endchar: the next tests cover them.
    for (const char* name : {"ParchT1Basic.t1", "ParchT1Plain.t1", "ParchT1Hex.t1"})
        Type1ExpectMatchesFreeType(kType1Fixtures + name, {"recurse", "a", "open"});
}

TEST(ScrivletType1Decoder, LoadsEncodingLenIVAndProcedureNames) {
    Type1LoadedFont basic(kType1Fixtures + "ParchT1Basic.t1");
    std::array<std::string, 256> encoding = basic.Decoder().GetBuiltInEncoding();
    EXPECT_EQ(encoding[65], "square");
    EXPECT_EQ(encoding[66], "B");  // the standard names stay where the array puts nothing
    EXPECT_EQ(encoding[194], "acute");
    EXPECT_EQ(basic.Decoder().LenIV(), 4);
    ASSERT_NE(basic.Decoder().FontDictionary(), nullptr);
    EXPECT_NE(basic.Decoder().FontDictionary()->GetValue("FontMatrix"), nullptr);

    // The FontDirectory test ahead of the hex font's dictionary is skipped, not parsed.
    Type1LoadedFont hex(kType1Fixtures + "ParchT1Hex.t1");
    ASSERT_NE(hex.Decoder().FontDictionary(), nullptr);
    EXPECT_NE(hex.Decoder().FontDictionary()->GetValue("FontMatrix"), nullptr);

    Type1LoadedFont plain(kType1Fixtures + "ParchT1Plain.t1");
    EXPECT_EQ(plain.Decoder().LenIV(), -1);
    EXPECT_EQ(plain.Decoder().GlyphNames().GetCount(), basic.Decoder().GlyphNames().GetCount());
    // Plain charstrings are taken as they are: the first bytes are hsbw's operands.
    const std::vector<std::string> square = Type1CommandTexts(plain.Decoder(), "square");
    ASSERT_FALSE(square.empty());
    EXPECT_EQ(square.front(), "hsbw(50,600)");
}

TEST(ScrivletType1Decoder, CommandTextOfFlexDivAndHints) {
    Type1LoadedFont font(kType1Fixtures + "ParchT1Basic.t1");
    std::vector<std::string> flexed = Type1CommandTexts(font.Decoder(), "flexed");
    EXPECT_NE(std::find(flexed.begin(), flexed.end(), "flex(200,0,-100,0,50,20,50,0,50,0,50,-20,50,0)"), flexed.end());
    EXPECT_NE(std::find(flexed.begin(), flexed.end(), "setcurrentpoint(450,0)"), flexed.end());
    EXPECT_EQ(
        std::count_if(flexed.begin(), flexed.end(), [](const std::string& s) { return s.rfind("rmoveto", 0) == 0; }),
        1);

    std::vector<std::string> curves = Type1CommandTexts(font.Decoder(), "curves");
    for (const char* expected :
         {"hstem3", "vstem3", "dotsection", "rrcurveto(0,50,100,150,200,0) vh", "rrcurveto(200,0,50,-100,0,-150) hv",
          "rrcurveto(-30,-20,-40,-10,-100,-50) rr", "rlineto(300,0)"})
        EXPECT_NE(std::find(curves.begin(), curves.end(), expected), curves.end()) << expected;
}

TEST(ScrivletType1Decoder, SelfCallingSubroutineStopsAtTheDepthLimit) {
    Type1LoadedFont font(kType1Fixtures + "ParchT1Basic.t1");
    bool ended = false;
    Outline outline = DecoderOutline(font.Decoder(), "recurse", &ended);
    EXPECT_TRUE(ended);
    ASSERT_EQ(outline.size(), 1u);
    // The glyph is level 1 and a call at level 20 translates nothing: eighteen nested calls
    // draw eighteen lines, and the close draws the nineteenth.
    ASSERT_EQ(outline[0].segments.size(), 19u);
    EXPECT_DOUBLE_EQ(outline[0].segments[17].points[0], 1800);
}

TEST(ScrivletType1Decoder, AccentedGlyphsPlaceTheAccentAndRefuseThemselves) {
    Type1LoadedFont font(kType1Fixtures + "ParchT1Basic.t1");
    std::vector<std::string> eacute = Type1CommandTexts(font.Decoder(), "eacute");
    EXPECT_NE(std::find(eacute.begin(), eacute.end(), "seac(60,100,500)"), eacute.end());
    // A seac whose base is the glyph itself draws nothing and ends.
    bool ended = true;
    EXPECT_TRUE(DecoderOutline(font.Decoder(), "a", &ended).empty());
}

TEST(ScrivletType1Decoder, CachesAndMissingGlyphs) {
    Type1LoadedFont font(kType1Fixtures + "ParchT1Basic.t1");
    testfont::RecordingCanvas first, second;
    TPDFMatrix scale{2, 0, 0, 2, 10, 20};
    EXPECT_TRUE(font.Decoder().RenderGlyph(first, scale, 5, 0, "square"));
    EXPECT_TRUE(font.Decoder().RenderGlyph(second, scale, 5, 0, "square"));
    EXPECT_EQ(first.Calls, second.Calls);
    // (50, 0) moved by (5, 0), then scaled by 2 and moved by (10, 20).
    EXPECT_NE(std::find(first.Calls.begin(), first.Calls.end(), "m 120 20"), first.Calls.end());

    // A glyph without endchar is drawn all the same; only the first result tells.
    bool ended = true;
    EXPECT_EQ(DecoderOutline(font.Decoder(), "open", &ended).size(), 1u);
    EXPECT_FALSE(ended);
    testfont::RecordingCanvas open;
    EXPECT_TRUE(font.Decoder().RenderGlyph(open, TPDFMatrix::Identity(), 0, 0, "open"));
    EXPECT_FALSE(open.Calls.empty());

    testfont::RecordingCanvas missing;
    EXPECT_FALSE(font.Decoder().RenderGlyph(missing, TPDFMatrix::Identity(), 0, 0, "nosuchglyph"));
    EXPECT_TRUE(missing.Calls.empty());
    EXPECT_EQ(font.Decoder().GetCharString("GID:1"), font.Decoder().CharStrings().Get(1));
    EXPECT_TRUE(font.Decoder().GetCharString("GID:x").empty());
    EXPECT_TRUE(font.Decoder().GetCharString("GID:99999999999999").empty());
}

// A program without "eexec" has no private part whatever its lengths say: no glyphs, and each
// glyph draws nothing.
TEST(ScrivletType1Decoder, FontFileWithoutEexecHasNoGlyphs) {
    const std::string program = testtype1::ReadFile(kType1Fixtures + "ParchT1Basic.t1");
    const std::string clearText = program.substr(0, program.find("eexec"));
    testfont::FontObjects objects;
    int number = 1;
    for (const char* dictionary : {"<< >>", "<< /Length1 0 /Length2 0 /Length3 0 >>"}) {
        SCOPED_TRACE(dictionary);
        TPDFType1Decoder decoder;
        EXPECT_FALSE(decoder.SplitFontFile(objects.DefineStream(number++, dictionary, clearText)));
        decoder.ParseClearText();
        decoder.ParsePrivatePart();
        EXPECT_EQ(decoder.GlyphNames().GetCount(), 0);
        testfont::RecordingCanvas canvas;
        EXPECT_FALSE(decoder.RenderGlyph(canvas, TPDFMatrix::Identity(), 0, 0, "square"));
    }
    // Lengths beyond the data cut what there is and report it.
    testtype1::FontFileLengths huge = testtype1::SplitLengths(program);
    huge.length3 = 1LL << 62;
    TPDFStream* stream =
        objects.DefineStream(number,
                             "<< /Length1 " + std::to_string(huge.length1) + " /Length2 " +
                                 std::to_string(huge.length2) + " /Length3 " + std::to_string(huge.length3) + " >>",
                             program);
    TPDFType1Decoder decoder;
    EXPECT_FALSE(decoder.SplitFontFile(stream));
}

// Dictionary literals in the clear text, with or without blanks around their brackets, are
// tokens of their own: the matrix and encoding after them are still read.
TEST(ScrivletType1Decoder, DictionaryLiteralsInTheClearTextLeaveTheRestReadable) {
    const std::string program = testtype1::ReadFile(kType1Fixtures + "ParchT1Basic.t1");
    const std::string entry = "/ItalicAngle 0 def";
    ASSERT_NE(program.find(entry), std::string::npos);
    testfont::FontObjects objects;
    for (const char* literal : {"<< >>", "<< /Made (by hand) >>", "<</A<</B 1>>/C(x)>>", "<<>>"}) {
        SCOPED_TRACE(literal);
        std::string changed = program;
        changed.replace(changed.find(entry), entry.size(), std::string("/Notes ") + literal + " def");
        const auto decoder = testtype1::LoadProgram(objects, changed, testtype1::SplitLengths(changed));
        ASSERT_NE(decoder->FontDictionary(), nullptr);
        EXPECT_NE(decoder->FontDictionary()->GetValue("FontMatrix"), nullptr);
        EXPECT_EQ(decoder->GetBuiltInEncoding()[65], "square");
    }
}

// The program's whole matrix maps its glyphs, shift included; one that is not six numbers, or
// cannot be inverted, gives its first value as a scale alone.
TEST(ScrivletType1Decoder, FontMatrixSlantsStretchesAndShiftsTheGlyphs) {
    const std::string program = testtype1::ReadFile(kType1Fixtures + "ParchT1Basic.t1");
    const std::string plainMatrix = "/FontMatrix [0.001 0 0 0.001 0 0]";
    ASSERT_NE(program.find(plainMatrix), std::string::npos);
    struct Case {
        const char* matrix;
        TPDFMatrix expected;  // in thousandths of the em
    };
    const Case cases[] = {
        {"[0.001 0 0.0002 0.001 0 0]", {1, 0, 0.2, 1, 0, 0}},
        {"[0.001 0 0 0.001 0.05 -0.1]", {1, 0, 0, 1, 50, -100}},
        {"[0.0012 0 0 0.0008 0 0]", {1.2, 0, 0, 0.8, 0, 0}},
        {"[0.002 0 0 0.001 0]", {2, 0, 0, 2, 0, 0}},
        {"[0.002 0 0.002 0 0 0]", {2, 0, 0, 2, 0, 0}},
    };
    testfont::FontObjects objects;
    const auto plain = testtype1::LoadProgram(objects, program, testtype1::SplitLengths(program));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matrix);
        std::string changed = program;
        changed.replace(changed.find(plainMatrix), plainMatrix.size(), std::string("/FontMatrix ") + c.matrix);
        const auto decoder = testtype1::LoadProgram(objects, changed, testtype1::SplitLengths(changed));
        const TPDFMatrix device{0.5, 0, 0, -0.5, 10, 300};
        testfont::RecordingCanvas drawn, expected;
        EXPECT_TRUE(decoder->RenderGlyph(drawn, device, 40, 20, "square"));
        plain->RenderGlyph(expected, MatrixProduct(c.expected, MatrixProduct({1, 0, 0, 1, 40, 20}, device)), 0, 0,
                           "square");
        ASSERT_FALSE(expected.Calls.empty());
        EXPECT_EQ(drawn.Calls, expected.Calls);
        // Drawn again, from the cached outline, in the same place.
        testfont::RecordingCanvas again;
        decoder->RenderGlyph(again, device, 40, 20, "square");
        EXPECT_EQ(again.Calls, expected.Calls);
    }
}

// A Type 1 program whose charstrings (lenIV -1: stored plain) and subroutine 0 are the bytes
// given; its private part encrypted as eexec encrypts it.
std::string Type1TestProgram(const std::vector<std::pair<std::string, std::string>>& glyphs, const std::string& subr) {
    const std::string clearText =
        "%!FontType1-1.0: T\n10 dict begin\n/FontName /T def\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
        "/Encoding StandardEncoding def\ncurrentdict end\ncurrentfile eexec\n";
    std::string plain = "abcddup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
                        "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n/lenIV -1 def\n"
                        "/Subrs 1 array\ndup 0 " + std::to_string(subr.size()) + " RD " + subr + " NP\nND\n"
                        "2 index /CharStrings " + std::to_string(glyphs.size()) + " dict dup begin\n";
    for (const auto& [name, bytes] : glyphs) plain += "/" + name + " " + std::to_string(bytes.size()) + " RD " + bytes + " ND\n";
    plain += "end\nend\nreadonly put\nnoaccess put\ndup/FontName get exch definefont pop\nmark currentfile closefile\n";
    std::string cipher;
    std::uint16_t r = 55665;
    for (char c : plain) {
        const auto encrypted = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ (r >> 8));
        cipher += static_cast<char>(encrypted);
        r = static_cast<std::uint16_t>((encrypted + r) * 52845u + 22719u);
    }
    return clearText + cipher;
}

// Type 1 bytes of a small integer (-107 to 107).
std::string Type1TestNum(int value) {
    return std::string(1, static_cast<char>(value + 139));
}

// Reading ends at endchar, and a subroutine's at return, as FreeType reads them: bytes after
// either are not drawn. An operator short of operands takes 0 for each missing one, never an
// earlier command's text.
TEST(ScrivletType1Decoder, ReadingEndsAtEndcharAndReturnAndMissingOperandsAreZero) {
    const std::string start = Type1TestNum(0) + Type1TestNum(100) + "\x0d" + Type1TestNum(0) + Type1TestNum(0) + "\x15";
    const std::string line = Type1TestNum(50) + Type1TestNum(0) + "\x05";  // 50 0 rlineto
    const std::string subr = line + "\x0b" + Type1TestNum(0) + Type1TestNum(50) + "\x05";
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {"afterend", start + line + "\x0e" + line, {"hsbw(0,100)", "rmoveto(0,0)", "rlineto(50,0)", "endchar"}},
        {"called", start + Type1TestNum(0) + "\x0a\x0e", {"hsbw(0,100)", "rmoveto(0,0)", "rlineto(50,0)", "endchar"}},
        {"short", start + Type1TestNum(7) + "\x05\x0e", {"hsbw(0,100)", "rmoveto(0,0)", "rlineto(0,7)", "endchar"}},
    };
    std::vector<std::pair<std::string, std::string>> glyphs;
    for (const Case& c : cases) glyphs.emplace_back(c.name, c.bytes);
    // More operands than the 48 a charstring may stack (twice the format's own limit) end the
    // glyph where they overflow, as FreeType ends a glyph whose stack overflows: the line after
    // them and the endchar are never reached.
    std::string crowded = start + line;
    for (int i = 0; i < 49; ++i) crowded += Type1TestNum(1);
    glyphs.emplace_back("crowded", crowded + "\x05\x0e");
    const std::string program = Type1TestProgram(glyphs, subr);
    testfont::FontObjects objects;
    const auto decoder = testtype1::LoadProgram(objects, program, testtype1::SplitLengths(program));
    ASSERT_EQ(decoder->GlyphNames().GetCount(), static_cast<int>(std::size(cases)) + 1);
    for (const Case& c : cases) EXPECT_EQ(Type1CommandTexts(*decoder, c.name), c.commands) << c.name;
    const std::vector<std::string> stopped = Type1CommandTexts(*decoder, "crowded");
    ASSERT_GE(stopped.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(stopped.begin(), stopped.begin() + 3),
              (std::vector<std::string>{"hsbw(0,100)", "rmoveto(0,0)", "rlineto(50,0)"}));
    EXPECT_EQ(std::count_if(stopped.begin(), stopped.end(),
                            [](const std::string& s) { return s.rfind("rlineto", 0) == 0 || s == "endchar"; }),
              1);
}

// A .pfb segment header before each part.
std::string Type1TestSegment(int type, const std::string& bytes) {
    std::string header{'\x80', static_cast<char>(type)};
    for (int shift = 0; shift < 32; shift += 8) header += static_cast<char>((bytes.size() >> shift) & 0xFF);
    return header + bytes;
}

// Programs whose lengths do not cut them where they are made (a clear-text length beyond the
// data, one that stops short of "eexec" or right at its end, lengths missing or 0), or that keep
// their .pfb segment headers, are cut by their own contents and load the same glyphs.
TEST(ScrivletType1Decoder, FontFileCutByItsContentsWhereItsLengthsMislead) {
    const std::string program = testtype1::ReadFile(kType1Fixtures + "ParchT1Basic.t1");
    const testtype1::FontFileLengths lengths = testtype1::SplitLengths(program);
    testfont::FontObjects objects;
    const auto plain = testtype1::LoadProgram(objects, program, lengths);
    ASSERT_GT(plain->GlyphNames().GetCount(), 0);

    testtype1::FontFileLengths beyond = lengths, short_ = lengths, zero = lengths, negative = lengths,
                               noLength2 = lengths, atEexec = lengths;
    beyond.length1 = 1000000000;
    short_.length1 = lengths.length1 / 2;
    zero.length1 = 0;
    negative.length1 = -5;
    noLength2.length2 = 0;
    noLength2.length3 = 0;
    // Ending right after "eexec": the line end is left at the front of the binary part.
    atEexec.length1 = static_cast<long long>(program.find("eexec") + 5);
    atEexec.length2 = lengths.length2 + lengths.length1 - atEexec.length1;
    TPDFType1Decoder withoutLengths;
    withoutLengths.SplitFontFile(objects.DefineStream(90, "<< >>", program));
    withoutLengths.ParseClearText();
    withoutLengths.ParsePrivatePart();
    const auto l1 = static_cast<std::size_t>(lengths.length1), l2 = static_cast<std::size_t>(lengths.length2);
    const std::string segmented = Type1TestSegment(1, program.substr(0, l1)) +
                                  Type1TestSegment(2, program.substr(l1, l2)) +
                                  Type1TestSegment(1, program.substr(l1 + l2)) + std::string{'\x80', '\x03'};
    const std::pair<const char*, std::unique_ptr<TPDFType1Decoder>> loaded[] = {
        {"length1 beyond the data", testtype1::LoadProgram(objects, program, beyond)},
        {"length1 short of eexec", testtype1::LoadProgram(objects, program, short_)},
        {"pfb segments", testtype1::LoadProgram(objects, segmented, lengths)},
        {"length1 0", testtype1::LoadProgram(objects, program, zero)},
        {"length1 negative", testtype1::LoadProgram(objects, program, negative)},
        {"length2 0", testtype1::LoadProgram(objects, program, noLength2)},
        {"length1 ending at eexec", testtype1::LoadProgram(objects, program, atEexec)},
        {"pfb segments, no lengths", testtype1::LoadProgram(objects, segmented, {})},
    };
    std::vector<std::pair<const char*, const TPDFType1Decoder*>> decoders;
    for (const auto& [name, decoder] : loaded) decoders.emplace_back(name, decoder.get());
    decoders.emplace_back("no lengths at all", &withoutLengths);
    for (const auto& [name, decoder] : decoders) {
        SCOPED_TRACE(name);
        ASSERT_EQ(decoder->GlyphNames().GetCount(), plain->GlyphNames().GetCount());
        for (int i = 0; i < plain->GlyphNames().GetCount(); ++i) {
            EXPECT_EQ(decoder->GlyphNames().Get(i), plain->GlyphNames().Get(i));
            EXPECT_EQ(decoder->CharStrings().Get(i), plain->CharStrings().Get(i));
        }
    }
}

// The decoded size of a compressed font file is only announced by its lengths: true, far too
// large or too small, the font loads the same glyphs as from its plain file.
TEST(ScrivletType1Decoder, CompressedFontFileLoadsWhateverItsLengthsAnnounce) {
    for (const char* file : {"ParchT1Basic.t1", "ParchT1Hex.t1"}) {
        SCOPED_TRACE(file);
        const std::string program = testtype1::ReadFile(kType1Fixtures + file);
        const testtype1::FontFileLengths lengths = testtype1::SplitLengths(program);
        testfont::FontObjects objects;
        const auto plain = testtype1::LoadProgram(objects, program, lengths);
        ASSERT_GT(plain->GlyphNames().GetCount(), 0);

        const std::string compressed = FlateCompressStr(program);
        testtype1::FontFileLengths tooLarge = lengths, tooSmall = lengths;
        tooLarge.length3 = 1LL << 40;
        tooSmall.length3 = 0;
        int number = 2;
        for (const testtype1::FontFileLengths& announced : {lengths, tooLarge, tooSmall}) {
            const std::string dictionary = "<< /Filter /FlateDecode /Length1 " + std::to_string(announced.length1) +
                                           " /Length2 " + std::to_string(announced.length2) + " /Length3 " +
                                           std::to_string(announced.length3) + " >>";
            TPDFType1Decoder decoder;
            decoder.SplitFontFile(objects.DefineStream(number++, dictionary, compressed));
            decoder.ParseClearText();
            decoder.ParsePrivatePart();
            ASSERT_EQ(decoder.GlyphNames().GetCount(), plain->GlyphNames().GetCount());
            for (int i = 0; i < plain->GlyphNames().GetCount(); ++i) {
                EXPECT_EQ(decoder.GlyphNames().Get(i), plain->GlyphNames().Get(i));
                EXPECT_EQ(decoder.CharStrings().Get(i), plain->CharStrings().Get(i));
            }
        }
    }
}

}  // namespace
}  // namespace parch
