/*
 * Checks the string and number helpers: trimming, ASCII-only case mapping and comparison, integer
 * parsing with its accepted prefixes and limits, and half-to-even rounding measured against
 * std::nearbyint.
 */
#include "base/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace parch {
namespace {

TEST(SysUtilsTest, TrimRemovesControlCharactersAndBlanksAtBothEnds) {
    // Tabs, line breaks and the control byte \x01 are stripped like blanks, while inner blanks
    // stay.
    EXPECT_EQ(Trim(" \t\r\n a b \x01"), "a b");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(TrimLeft("  x "), "x ");
    EXPECT_EQ(TrimRight("  x "), "  x");
}

TEST(SysUtilsTest, CaseMappingTouchesOnlyAsciiLetters) {
    // Bytes above 127 pass through unchanged in both directions.
    EXPECT_EQ(LowerCase("AbC-\xC4\xD6"), "abc-\xC4\xD6");
    EXPECT_EQ(UpperCase("abc\xE4"), "ABC\xE4");
    EXPECT_TRUE(SameText("-INP", "-inp"));
    EXPECT_TRUE(StartsText("-in", "-INPUT"));
    EXPECT_TRUE(EndsText(".PDF", "a.pdf"));
    // A suffix longer than the text never matches.
    EXPECT_FALSE(EndsText(".pdf", "pdf"));
}

TEST(SysUtilsTest, IntegerConversion) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // Leading blanks, a sign, and the "$" or "0x" hex prefixes are accepted; trailing blanks,
    // stray letters, a lone sign or prefix, and anything outside the 32-bit range give nullopt.
    // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit an
    // int.
    const Case cases[] = {
        {"0", 0},
        {"  42", 42},
        {"-17", -17},
        {"+5", 5},
        {"$1F", 31},
        {"0x10", 16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"12 ", std::nullopt},
        {"1a", std::nullopt},
        {"abc", std::nullopt},
        {"$", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TryStrToInt(c.text), c.value) << c.text;
    // StrToInt throws EConvertError where TryStrToInt gives nullopt, and StrToIntDef returns the
    // default instead.
    EXPECT_THROW(StrToInt("x"), EConvertError);
    EXPECT_EQ(StrToIntDef("x", 7), 7);
    // The 64-bit parser keeps the same limits: its minimum parses, and one past its maximum does
    // not.
    EXPECT_EQ(TryStrToInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(TryStrToInt64("9223372036854775808"), std::nullopt);
}

TEST(SysUtilsTest, RoundHalfEven) {
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(5905.51), 5906);
    // Infinity has no integer value, so it throws rather than returning one.
    EXPECT_THROW(RoundHalfEven(1.0 / 0.0), EConvertError);
    // Ties go to the even neighbour on both sides of zero, and near-ties are no ties, at every
    // magnitude: the classic add-a-half rounding fails the first of these.
    const double cases[] = {0.49999999999999994,
                            -0.49999999999999994,
                            -0.5,
                            -1.5,
                            3.5,
                            -3.5,
                            1e-300,
                            4503599627370495.5,
                            -4503599627370495.5,
                            4503599627370497.0,
                            9007199254740993.0,
                            -9.1e18,
                            9.1e18,
                            2.5000000000000004,
                            -2.4999999999999996};
    // In the default rounding mode std::nearbyint rounds ties to even, so it serves as the
    // reference; the list probes values just beside .5, ties of both signs, 2^52 - 0.5, integers
    // past 2^52 and 2^53 where doubles have no fraction bits, and magnitudes near the int64 limit.
    for (const double value : cases)
        EXPECT_EQ(RoundHalfEven(value), static_cast<std::int64_t>(std::nearbyint(value))) << value;
    // Quarters from -10.25 to 10.25 mix exact ties with .25 and .75 values on both sides of zero.
    for (int quarter = -41; quarter <= 41; ++quarter)
        EXPECT_EQ(RoundHalfEven(quarter / 4.0), static_cast<std::int64_t>(std::nearbyint(quarter / 4.0))) << quarter;
}

}  // namespace
}  // namespace parch
