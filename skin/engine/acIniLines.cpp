/*
 * Builds an in-memory INI object from text lines under fixed rules, then reads text or integer
 * values from it by section and key. ReadIniInt goes through ReadIniText with an empty fallback,
 * so its own fallback applies only when StrToIntDef cannot parse the result.
 */
#include "skin/engine/acIniLines.h"

#include "base/SysUtils.h"

namespace parch {

TacIniSections ParseIniSections(const std::vector<std::string>& lines) {
    TacIniSections sections(TIniRules{.CaseSensitive = false, .LiteralLines = true, .MergeRepeatedSections = false});
    sections.SetLines(lines);
    return sections;
}

std::string ReadIniText(const TacIniSections& sections, std::string_view section, const std::string& fallback,
                        std::string_view key) {
    return sections.ReadString(section, key, fallback);
}

int ReadIniInt(const TacIniSections& sections, std::string_view section, int fallback, std::string_view key) {
    std::string text = ReadIniText(sections, section, "", key);
    // "0x1F" becomes "$1F", the hex prefix StrToIntDef reads. A bare "0x" is left as it is and
    // falls back.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text = "$" + text.substr(2);
    return StrToIntDef(text, fallback);
}

}  // namespace parch
