/*
 * Checks TMemIniFile, an in-memory reader of text made of [section] headers and key=value lines,
 * built from one string or from a list of lines. The first two tests pin which sections and keys
 * the default rules keep, and how a TIniRules value changes case matching, trimming and the
 * handling of a section that appears twice. The third test feeds ReadInteger one value at a time
 * and checks which texts parse and which fall back to the default.
 */
#include <gtest/gtest.h>

#include "framework/IniFiles.h"

namespace parch {
namespace {

TEST(MemIniFile, NamesAreCaseSensitiveAndOrderIsKept) {
    // The text mixes CRLF, lone LF and lone CR line ends. The second [Main] joins the first, so C
    // is listed under Main. The repeated key Key keeps its first value, "one".
    TMemIniFile ini(
        "; comment\r\n[Main]\r\nKey=one\r\nkey=two\r\nKey=ignored\r\n[main]\nB = spaced value \r[Main]\nC=3\n");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Main", "main"}));
    EXPECT_EQ(ini.ReadSection("Main"), (std::vector<std::string>{"Key", "key", "C"}));
    EXPECT_EQ(ini.ReadString("Main", "Key", "-"), "one");
    EXPECT_EQ(ini.ReadString("Main", "key", "-"), "two");
    // Section names match case by default, so "main" holds only B, and "MAIN" below matches
    // neither section.
    EXPECT_EQ(ini.ReadString("main", "Key", "-"), "-");
    // Default rules trim the spaces around a value, so " spaced value " reads as "spaced value".
    EXPECT_EQ(ini.ReadString("main", "B", "-"), "spaced value");
    EXPECT_TRUE(ini.ValueExists("Main", "C"));
    EXPECT_FALSE(ini.SectionExists("MAIN"));
}

TEST(MemIniFile, RulesChooseCaseSpacesAndRepeatedSections) {
    const std::vector<std::string> lines = {"[Main]", "Key = spaced ", "=empty key", " [Other]",
                                            "[main]", "Late=1",        "[ Padded ]", "K=v"};
    // With LiteralLines, " [Other]" has a leading space, so it is not a header, and with no '=' it
    // is not a key either. "=empty key" gives the key "". Without merging, the later [main] stays
    // a separate section that lookups never reach.
    TMemIniFile literal(TIniRules{.CaseSensitive = false, .LiteralLines = true, .MergeRepeatedSections = false});
    literal.SetLines(lines);
    EXPECT_EQ(literal.ReadSections(), (std::vector<std::string>{"Main", "main", " Padded "}));
    EXPECT_EQ(literal.ReadSection("MAIN"), (std::vector<std::string>{"Key ", ""}));
    EXPECT_EQ(literal.ReadString("main", "KEY ", "-"), " spaced ");
    EXPECT_EQ(literal.ReadString("Main", "Key", "-"), "-");
    EXPECT_EQ(literal.ReadString("Main", "", "-"), "empty key");
    EXPECT_EQ(literal.ReadString("main", "Late", "-"), "-");  // the first of the repeated sections answers
    // Case is ignored but the spaces are kept, so " padded " finds " Padded " and "k" finds "K".
    EXPECT_EQ(literal.ReadString(" padded ", "k", "-"), "v");

    TMemIniFile tidy;
    tidy.SetLines(lines);
    // Under the default rules " [Other]" and "[ Padded ]" are trimmed into headers, and "=empty
    // key" yields no key.
    EXPECT_EQ(tidy.ReadSections(), (std::vector<std::string>{"Main", "Other", "main", "Padded"}));
    EXPECT_EQ(tidy.ReadSection("Main"), (std::vector<std::string>{"Key"}));
    EXPECT_EQ(tidy.ReadString("Main", "Key", "-"), "spaced");
}

struct IniIntegerCase {
    const char* value;
    int expected;
};

TEST(MemIniFile, IntegersAreDecimalOrHexadecimal) {
    // "$" is a hexadecimal prefix like "0x". "0xFFFFFFFF" wraps to -1 as a 32-bit value, while
    // "99999999999" overflows and returns the default 99. Trailing junk, empty text, a bare prefix
    // and a sign cut off by a space also return 99.
    const IniIntegerCase cases[] = {{"42", 42},         {"-7", -7},    {"0x1F", 31}, {"$FF00FF", 0xFF00FF},
                                    {"0xFFFFFFFF", -1}, {"12abc", 99}, {"", 99},     {"99999999999", 99},
                                    {"0x", 99},         {"- 1", 99}};
    for (const IniIntegerCase& c : cases) {
        SCOPED_TRACE(c.value);
        TMemIniFile ini(std::string("[S]\nK=") + c.value + "\n");
        EXPECT_EQ(ini.ReadInteger("S", "K", 99), c.expected);
    }
}

}  // namespace
}  // namespace parch
