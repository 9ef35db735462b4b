#pragma once
// The user's short date format, in the d/m/y pattern letters the framework formats dates with
// ("dd.mm.yyyy"), read from the locale's date representation.

#include <string>
#include <string_view>

namespace parch {

// A strftime date pattern ("%d.%m.%Y") in pattern letters ("dd.mm.yyyy"). Conversions that are
// not parts of a date (times, names of weekdays) are left out; other characters are kept.
std::string ShortDateFormatFromStrftime(std::string_view pattern);

// The short date format of the locale the environment names (LC_ALL, LC_TIME, LANG); the C
// locale's "mm/dd/yy" when none is named or it is not installed.
std::string ShortDateFormat();

}  // namespace parch
