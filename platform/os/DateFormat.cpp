#include "platform/os/DateFormat.h"

#include <langinfo.h>
#include <locale.h>

namespace parch {

namespace {

// The pattern letters of one strftime conversion; empty for a conversion that is no part of a
// date.
std::string_view PatternOf(char conversion) {
    switch (conversion) {
        case 'd': return "dd";
        case 'e': return "d";
        case 'm': return "mm";
        case 'y': return "yy";
        case 'Y':
        case 'G': return "yyyy";
        case 'b':
        case 'h': return "mmm";
        case 'B': return "mmmm";
        case 'D': return "mm/dd/yy";
        case 'F': return "yyyy-mm-dd";
        case '%': return "%";
        default: return {};
    }
}

// The locale's date representation; the C locale's when the named one is not installed.
std::string LocaleDatePattern() {
    locale_t named = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (named == static_cast<locale_t>(nullptr)) return "%m/%d/%y";
    std::string pattern = nl_langinfo_l(D_FMT, named);
    freelocale(named);
    return pattern;
}

}  // namespace

std::string ShortDateFormatFromStrftime(std::string_view pattern) {
    std::string format;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            format += pattern[i];
            continue;
        }
        // Flags and field widths ("%-d", "%4Y", "%Ey") do not change which part is meant.
        std::size_t next = i + 1;
        while (next < pattern.size() && std::string_view("-_0^#EO123456789").find(pattern[next]) != std::string_view::npos)
            ++next;
        if (next == pattern.size()) break;
        format += PatternOf(pattern[next]);
        i = next;
    }
    return format;
}

std::string ShortDateFormat() {
    return ShortDateFormatFromStrftime(LocaleDatePattern());
}

}  // namespace parch
