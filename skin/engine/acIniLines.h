#pragma once
// INI values from text lines, as the skin reader keeps them: section and key names compare
// without case, lines keep their spaces, and of repeated sections the first one answers. The
// framework's INI reader does the reading.

#include <string>
#include <string_view>
#include <vector>

#include "framework/IniFiles.h"

namespace parch {

using TacIniSections = TMemIniFile;
// Empty lines and ";" comments are skipped; lines before the first section are ignored.
TacIniSections ParseIniSections(const std::vector<std::string>& lines);
std::string ReadIniText(const TacIniSections& sections, std::string_view section, const std::string& fallback,
                        std::string_view key);
// "0x" values longer than two characters are hexadecimal.
int ReadIniInt(const TacIniSections& sections, std::string_view section, int fallback, std::string_view key);

}  // namespace parch
