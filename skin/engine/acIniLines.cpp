#include "skin/engine/acIniLines.h"

#include "base/SysUtils.h"

namespace parch {

TacIniSections ParseIniSections(const std::vector<std::string>& lines) {
    TacIniSections sections;
    for (const std::string& line : lines) {
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            sections.emplace_back(line.substr(1, line.size() - 2), std::vector<std::string>{});
        } else if (!sections.empty()) {
            sections.back().second.push_back(line);
        }
    }
    return sections;
}

std::string ReadIniText(const TacIniSections& sections, std::string_view section, const std::string& fallback,
                        std::string_view key) {
    for (const auto& [name, lines] : sections) {
        if (!SameText(name, section)) continue;
        for (const std::string& line : lines) {
            size_t equals = line.find('=');
            if (equals != std::string::npos && SameText(std::string_view(line).substr(0, equals), key))
                return line.substr(equals + 1);
        }
        return fallback;
    }
    return fallback;
}

int ReadIniInt(const TacIniSections& sections, std::string_view section, int fallback, std::string_view key) {
    std::string text = ReadIniText(sections, section, "", key);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text = "$" + text.substr(2);
    return StrToIntDef(text, fallback);
}

}  // namespace parch
