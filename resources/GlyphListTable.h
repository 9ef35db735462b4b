#pragma once
// The Adobe Glyph List (resources/data/glyphlist.txt) as a table the build compiles in: every
// name once, sorted by its bytes, with the first UTF-16 value the list gives it.

#include <cstdint>
#include <span>
#include <string_view>

namespace parch {

struct GlyphListRecord {
    std::uint32_t NameOffset;
    std::uint8_t NameLength;
    char16_t Unicode;
};

std::span<const GlyphListRecord> GlyphListRecords();
std::string_view GlyphListName(const GlyphListRecord& record);

}  // namespace parch
