#pragma once
// A small INI reader over text lines, as the skin reader keeps them: section and key names
// compare without case, and lines keep their spaces.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parch {

// INI text held as lines: sections in order, each with its lines.
using TacIniSections = std::vector<std::pair<std::string, std::vector<std::string>>>;
// Empty lines and ";" comments are skipped; lines before the first section are ignored.
TacIniSections ParseIniSections(const std::vector<std::string>& lines);
std::string ReadIniText(const TacIniSections& sections, std::string_view section, const std::string& fallback,
                        std::string_view key);
// "0x" values longer than two characters are hexadecimal.
int ReadIniInt(const TacIniSections& sections, std::string_view section, int fallback, std::string_view key);

}  // namespace parch
