#include "pdf/render/ScrivletFontSubstitution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "pdf/core/ScrivletFontConst.h"

namespace parch {

void PrintTo(const TPDFSubstitutedFont& font, std::ostream* out) {
    *out << font.Family << (font.Bold ? " bold" : "") << (font.Italic ? " italic" : "");
}

namespace {

TEST(ScrivletFontSubstitution, NamesRewriteToInstalledFamilyAndStyle) {
    const std::vector<std::string> families = {"Arial", "Courier New", "DejaVu Sans", "Times New Roman", "Verdana"};
    struct Case {
        const char* name;
        int flags;
        TPDFSubstitutedFont expected;
    };
    const Case cases[] = {
        {"Helvetica", 0, {"Arial", false, false}},
        {"Helvetica-Bold", 0, {"Arial", true, false}},
        {"TimesNewRomanPS-BoldMT", 0, {"Times New Roman", true, false}},
        {"Courier-Bold", 0, {"Courier New", true, false}},
        {"Arial-ItalicMT", 0, {"Arial", false, true}},
        {"ABCDEF+ArialMT", 0, {"Arial", false, false}},
        {"ABCDEF+Verdana-Bold", 0, {"Verdana", true, false}},
        {"abcdef+Verdana", 0, {"Arial", false, false}},  // no subset tag: the "+" cuts the name
        {"Verdana+Extra", 0, {"Verdana", false, false}},
        {"DejaVuSans", 0, {"DejaVu Sans", false, false}},
        {"DejaVuSans,BoldItalic", 0, {"DejaVu Sans", true, true}},
        {"VerdanaItalic", 0, {"Verdana", false, true}},
        {"Verdana-Oblique", 0, {"Verdana", false, true}},
        // Standard names whose style form ("Times,Bold", "Helvetica,BoldOblique") no row lists
        // are found by their names as written, whatever the descriptor's flags say.
        {"Times-Bold", 32, {"Times New Roman", true, false}},
        {"ABCDEF+Times-Bold", 32, {"Times New Roman", true, false}},
        {"Times-Italic", 96, {"Times New Roman", false, true}},
        {"Times-BoldItalic", 0, {"Times New Roman", true, true}},
        {"Helvetica-BoldOblique", 0, {"Arial", true, true}},
        {"Helvetica-BoldOblique", 64, {"Arial", true, true}},
        {"Courier-BoldOblique", 0, {"Courier New", true, true}},
        // No family: the descriptor's flags choose the family; the style words of the name
        // and the descriptor's italic and force-bold flags choose the style.
        {"Garamond-Bold", 0, {"Arial", true, false}},
        {"Georgia,Italic", 2, {"Times New Roman", false, true}},
        // A family followed by style words no rule rewrites is found with their style.
        {"Verdana-BoldOblique", 0, {"Verdana", true, true}},
        {"Verdana-SemiboldItalic", 0, {"Verdana", false, true}},
        {"Frutiger-LightItalic", 0, {"Arial", false, true}},
        {"Helvetica-LightOblique", 0, {"Arial", false, true}},
        {"Tahoma-Bold", 0, {"Arial", true, false}},
        {"Tahoma-SemiboldItalic", 0, {"Arial", false, true}},
        {"FooBold", 0, {"Arial", false, false}},
        {"Garamond", 0x40000, {"Arial", true, false}},
        {"Garamond", 1, {"Courier", false, false}},
        {"Garamond", 2, {"Times New Roman", false, false}},
        {"Garamond", 3, {"Times New Roman", false, false}},
        {"Garamond", 34, {"Times New Roman", false, false}},
        {"Garamond", 98, {"Times New Roman", false, true}},
        // The tail of an alias names its row, the last row when several hold it; an empty
        // name names none.
        {"Bold", 0, {"Times New Roman", true, false}},
        {"Roman", 0, {"Times New Roman", false, false}},
        {"", 0, {"Arial", false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubstituteFont(c.name, c.flags, families), c.expected) << c.name << " " << c.flags;
}

// A descriptor's /FontWeight of 600 or more draws a stand-in, or the family before the name's
// style words, bold; it does not change a family that the whole name matches.
TEST(ScrivletFontSubstitution, HeavyFontWeightMakesTheFallbackBold) {
    const std::vector<std::string> families = {"Arial", "Verdana"};
    EXPECT_EQ(SubstituteFont("Frutiger-Black", 0, families, 900), (TPDFSubstitutedFont{"Arial", true, false}));
    EXPECT_EQ(SubstituteFont("Frutiger", 2, families, 600), (TPDFSubstitutedFont{"Times New Roman", true, false}));
    EXPECT_EQ(SubstituteFont("Frutiger", 0, families, 500), (TPDFSubstitutedFont{"Arial", false, false}));
    EXPECT_EQ(SubstituteFont("Verdana", 0, families, 700), (TPDFSubstitutedFont{"Verdana", false, false}));
    EXPECT_EQ(SubstituteFont("Verdana-Black", 0, families, 900), (TPDFSubstitutedFont{"Verdana", true, false}));
    EXPECT_EQ(SubstituteFont("Verdana-Book", 0x40000, families), (TPDFSubstitutedFont{"Verdana", true, false}));
}

TEST(ScrivletFontSubstitution, FamiliesAreSearchedInOrderAndNeedNotBeInstalled) {
    EXPECT_EQ(SubstituteFont("Helvetica", 0, {}), (TPDFSubstitutedFont{"Arial", false, false}));
    EXPECT_EQ(SubstituteFont("Arial-Bold", 0, {"Arial Narrow"}), (TPDFSubstitutedFont{"Arial", true, false}));
    // The first family that matches wins.
    EXPECT_EQ(SubstituteFont("FooItalic", 0, {"Foo", "FooItalic"}), (TPDFSubstitutedFont{"Foo", false, true}));
    EXPECT_EQ(SubstituteFont("FooItalic", 0, {"FooItalic", "Foo"}), (TPDFSubstitutedFont{"FooItalic", false, false}));
}

// Standard fonts are substituted among their stand-ins' Windows names when their faces are
// installed: that short list must give every standard font the family the installed ones give.
TEST(ScrivletFontSubstitution, StandInsGiveStandardFontsTheFamilyOfAllInstalledFamilies) {
    const std::vector<std::string> installed = SubstitutionFamilies();
    for (const char* name : {"Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique", "Helvetica",
                             "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Times-Roman",
                             "Times-Bold", "Times-Italic", "Times-BoldItalic", "Symbol"}) {
        const TPDFStandardFontRow* row = FindStandardFontRow(name);
        ASSERT_NE(row, nullptr) << name;
        const std::string target(row->Target);
        for (const int flags : {0, kFontFlagSerif | kFontFlagItalic})
            EXPECT_EQ(SubstituteFont(target, flags, StandardFontStandIns()), SubstituteFont(target, flags, installed))
                << name << " " << flags;
    }
}

// Fonts without a program whose names are standard aliases as writers give them (a word
// processor's CID font "ArialMT", subset tags, "MT" marks, comma styles) take the short list as
// well: the family and style must be the ones every installed family gives them, whatever the
// descriptor's flags. The dingbats row has no stand-in there and is left to the full search.
TEST(ScrivletFontSubstitution, StandInsGiveStandardAliasesTheFamilyOfAllInstalledFamilies) {
    const std::vector<std::string> installed = SubstitutionFamilies();
    for (const char* name : {"ArialMT", "Arial-BoldMT", "Arial,BoldItalic", "ABCDEF+Arial-ItalicMT",
                             "TimesNewRomanPSMT", "TimesNewRomanPS-BoldItalicMT", "TimesNewRoman,Bold",
                             "CourierNewPSMT", "CourierNewPS-BoldMT", "Helvetica-Oblique", "Symbol"}) {
        const TPDFStandardFontRow* row = SubstitutedStandardRow(name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_NE(row->Number, kZapfDingbatsFont) << name;
        for (const int flags : {0, kFontFlagSerif | kFontFlagItalic, kFontFlagFixedPitch | kFontFlagForceBold})
            EXPECT_EQ(SubstituteFont(name, flags, StandardFontStandIns()), SubstituteFont(name, flags, installed))
                << name << " " << flags;
    }
    EXPECT_EQ(SubstitutedStandardRow("Verdana-Bold"), nullptr);
    EXPECT_EQ(SubstitutedStandardRow("ZapfDingbats")->Number, kZapfDingbatsFont);
}

TEST(ScrivletFontSubstitution, StandardFontRows) {
    struct Case {
        const char* name;
        int number;
        const char* target;
        double ascent, descent;
    };
    const Case cases[] = {
        {"Courier", 1, "CourierNew", 629, -157},
        {"CourierNewPS,BoldMT,Bold", 2, "CourierNew,Bold", 626, -142},
        {"Helvetica", 5, "Arial", 718, -207},
        {"Arial,BoldMT,Bold", 5, "Arial", 718, -207},
        {"Helvetica-BoldOblique", 7, "Arial,BoldItalic", 718, -207},
        {"Times-Roman", 9, "TimesNewRoman", 683, -217},
        {"TimesNewRomanPS-BoldItalicMT", 12, "TimesNewRoman,BoldItalic", 699, -205},
        {"Symbol", 13, "Symbol", 699, -205},
        {"ZapfDingbats", 14, "ZapfDingbats", 699, -205},
        // Tails of aliases: the last row holding one wins.
        {"Dingbats", 14, "ZapfDingbats", 699, -205},
        {"Roman", 9, "TimesNewRoman", 683, -217},
        {"Bold", 10, "TimesNewRoman,Bold", 676, -205},
        {"BoldItalicMT", 12, "TimesNewRoman,BoldItalic", 699, -205},
    };
    for (const Case& c : cases) {
        const TPDFStandardFontRow* row = FindStandardFontRow(c.name);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->Number, c.number) << c.name;
        EXPECT_EQ(row->Target, c.target) << c.name;
        EXPECT_EQ(row->Ascent, c.ascent) << c.name;
        EXPECT_EQ(row->Descent, c.descent) << c.name;
    }
    for (const char* name : {"ABCDEF+Helvetica", "helvetica", "Arial,Bold,", "Helvetica-", ""})
        EXPECT_EQ(FindStandardFontRow(name), nullptr) << name;
}

TEST(ScrivletFontSubstitution, WindowsFamiliesOpenTheirUrwTwins) {
    EXPECT_EQ(OutlineFamilyFor("Arial"), "Nimbus Sans");
    EXPECT_EQ(OutlineFamilyFor("Arial Narrow"), "Nimbus Sans Narrow");
    EXPECT_EQ(OutlineFamilyFor("Times New Roman"), "Nimbus Roman");
    EXPECT_EQ(OutlineFamilyFor("Courier New"), "Nimbus Mono PS");
    EXPECT_EQ(OutlineFamilyFor("Courier"), "Nimbus Mono PS");
    EXPECT_EQ(OutlineFamilyFor("Symbol"), "Standard Symbols PS");
    EXPECT_EQ(OutlineFamilyFor("ZapfDingbats"), "D050000L");
    EXPECT_EQ(OutlineFamilyFor("MS UI Gothic"), "IPAGothic");
    EXPECT_EQ(OutlineFamilyFor("MS Mincho"), "IPAGothic");
    EXPECT_EQ(OutlineFamilyFor("DejaVu Sans"), "DejaVu Sans");

    const std::vector<std::string> families = SubstitutionFamilies();
    for (const char* family : {"Arial", "Arial Narrow", "Times New Roman", "Courier New", "Symbol", "ZapfDingbats"})
        EXPECT_NE(std::find(families.begin(), families.end(), family), families.end()) << family;
    // A narrow face the file does not embed keeps its width and its weight.
    EXPECT_EQ(SubstituteFont("ArialNarrow,Bold", 0, families), (TPDFSubstitutedFont{"Arial Narrow", true, false}));
}

}  // namespace
}  // namespace parch
