#include "platform/os/DateFormat.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace parch {
namespace {

TEST(DateFormat, StrftimePatternsBecomePatternLetters) {
    struct Case {
        const char* pattern;
        const char* format;
    };
    const Case cases[] = {
        {"%m/%d/%y", "mm/dd/yy"},      // C, en_US
        {"%d.%m.%Y", "dd.mm.yyyy"},    // de_DE
        {"%Y-%m-%d", "yyyy-mm-dd"},    // sv_SE
        {"%d/%m/%Y", "dd/mm/yyyy"},    // fr_FR
        {"%Y年%m月%d日", "yyyy年mm月dd日"},  // ja_JP: other characters stay
        {"%F", "yyyy-mm-dd"},
        {"%D", "mm/dd/yy"},
        {"%e/%-m/%Ey", "d/mm/yy"},     // flags and alternative forms name the same part
        {"%a %d %b %Y", " dd mmm yyyy"},  // a weekday's name is no part of a date
        {"100%%", "100%"},
        {"%d.%", "dd."},                // a cut conversion ends the pattern
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortDateFormatFromStrftime(c.pattern), c.format) << c.pattern;
}

// A locale that is not installed, like the C locale, gives the C locale's format.
TEST(DateFormat, UninstalledLocalesGiveTheCLocalesFormat) {
    const char* saved = std::getenv("LC_ALL");
    const std::optional<std::string> old = saved ? std::optional<std::string>(saved) : std::nullopt;
    for (const char* locale : {"C", "xx_NOWHERE.UTF-8"}) {
        setenv("LC_ALL", locale, 1);
        EXPECT_EQ(ShortDateFormat(), "mm/dd/yy") << locale;
    }
    if (old)
        setenv("LC_ALL", old->c_str(), 1);
    else
        unsetenv("LC_ALL");
}

}  // namespace
}  // namespace parch
