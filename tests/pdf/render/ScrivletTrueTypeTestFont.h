#pragma once
// TrueType programs built byte by byte for the font tests: big-endian values, the table
// directory around given tables, and the few tables the tests need.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace parch::testfont {

inline std::string TTBytes16(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) {
        bytes += static_cast<char>((value >> 8) & 0xFF);
        bytes += static_cast<char>(value & 0xFF);
    }
    return bytes;
}

inline std::string TTBytes32(std::initializer_list<std::uint32_t> values) {
    std::string bytes;
    for (std::uint32_t value : values)
        bytes += TTBytes16({static_cast<int>(value >> 16), static_cast<int>(value & 0xFFFF)});
    return bytes;
}

// An sfnt file of the given tables, in tag order.
inline std::string TTMakeFont(const std::map<std::string, std::string>& tables) {
    std::string directory = TTBytes32({0x00010000}) + TTBytes16({static_cast<int>(tables.size()), 0, 0, 0});
    std::string body;
    const std::size_t start = 12 + 16 * tables.size();
    for (const auto& [tag, data] : tables) {
        directory += tag + TTBytes32({0, static_cast<std::uint32_t>(start + body.size()),
                                      static_cast<std::uint32_t>(data.size())});
        body += data;
        while (body.size() % 4) body += '\0';
    }
    return directory + body;
}

inline std::string TTHead(int unitsPerEm, int indexToLocFormat) {
    return TTBytes32({0x00010000, 0x00010000, 0, 0x5F0F3CF5}) + TTBytes16({0, unitsPerEm}) + std::string(16, '\0') +
           TTBytes16({0, 0, 0, 0, 0, 0, 2, indexToLocFormat, 0});
}

inline std::string TTMaxp(int numGlyphs) {
    return TTBytes32({0x00005000}) + TTBytes16({numGlyphs});
}

// One character map subtable: its platform and encoding, and its codes with their glyphs.
struct TTCharacterMap {
    int Platform = 3;
    int Encoding = 1;
    std::vector<std::pair<int, int>> CodeGlyphs;  // ascending codes
};

// A format 4 subtable of one segment per code, and the closing 0xFFFF segment.
inline std::string TTFormat4(const std::vector<std::pair<int, int>>& codeGlyphs) {
    const int segments = static_cast<int>(codeGlyphs.size()) + 1;
    std::string ends, starts, deltas, offsets;
    for (const auto& [code, glyph] : codeGlyphs) {
        ends += TTBytes16({code});
        starts += TTBytes16({code});
        deltas += TTBytes16({(glyph - code) & 0xFFFF});
        offsets += TTBytes16({0});
    }
    ends += TTBytes16({0xFFFF});
    starts += TTBytes16({0xFFFF});
    deltas += TTBytes16({1});
    offsets += TTBytes16({0});
    const std::string body = ends + TTBytes16({0}) + starts + deltas + offsets;
    return TTBytes16({4, static_cast<int>(14 + body.size()), 0, 2 * segments, 0, 0, 0}) + body;
}

// A 'cmap' of format 4 subtables in the order given.
inline std::string TTCmap(const std::vector<TTCharacterMap>& maps) {
    std::string records, tables;
    const std::size_t start = 4 + 8 * maps.size();
    for (const TTCharacterMap& map : maps) {
        records += TTBytes16({map.Platform, map.Encoding}) + TTBytes32({static_cast<std::uint32_t>(start + tables.size())});
        tables += TTFormat4(map.CodeGlyphs);
    }
    return TTBytes16({0, static_cast<int>(maps.size())}) + records + tables;
}

}  // namespace parch::testfont
