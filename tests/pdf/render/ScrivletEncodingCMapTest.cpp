// An embedded encoding CMap: which CID a code names when its entries overlap (the entry listed
// first), and a map of many entries looked up as the listing says.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "pdf/render/ScrivletEncodingCMap.h"

namespace parch {
namespace {

struct Entry {
    std::uint32_t Low, High, FirstCID;
};

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "<%04X>", value);
    return text;
}

std::string CMapOf(const std::vector<Entry>& entries) {
    std::string text = "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    text += std::to_string(entries.size()) + " begincidrange\n";
    for (const Entry& e : entries) text += Hex(e.Low) + " " + Hex(e.High) + " " + std::to_string(e.FirstCID) + "\n";
    return text + "endcidrange\n";
}

// What the listing says: the first entry that covers the code.
std::uint32_t FirstListed(const std::vector<Entry>& entries, std::uint32_t code) {
    for (const Entry& e : entries)
        if (code >= e.Low && code <= e.High) return e.FirstCID + (code - e.Low);
    return 0;
}

TEST(EncodingCMap, OverlappingEntriesNameCodesAsTheFirstListedDoes) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<Entry> entries;
        for (int i = 0; i < 40; ++i) {
            const std::uint32_t low = random() % 600, span = random() % 120;
            entries.push_back({low, low + span, static_cast<std::uint32_t>(random() % 5000)});
        }
        TPDFEncodingCMap map;
        map.Parse(CMapOf(entries));
        for (std::uint32_t code = 0; code < 800; ++code)
            ASSERT_EQ(map.CIDOf(code), FirstListed(entries, code)) << "round " << round << " code " << code;
    }
}

TEST(EncodingCMap, TheLastCodeOfTheSpaceAndCodesBeyondEveryEntry) {
    TPDFEncodingCMap map;
    map.Parse(CMapOf({{0xFFF0, 0xFFFF, 100}, {0x0010, 0x0010, 7}}));
    EXPECT_EQ(map.CIDOf(0xFFFF), 115u);
    EXPECT_EQ(map.CIDOf(0x0010), 7u);
    EXPECT_EQ(map.CIDOf(0x0011), 0u);
    EXPECT_EQ(map.CIDOf(0x000F), 0u);
}

// A code is its length and value: a two-byte range listed first does not name a one-byte code
// of the same value, nor a one-byte entry a two-byte code.
TEST(EncodingCMap, CodesOfOneValueAndDifferentLengthsNameTheirOwnCIDs) {
    TPDFEncodingCMap map;
    map.Parse("2 begincodespacerange <20> <20> <0000> <19FF> endcodespacerange\n"
              "1 begincidrange <0000> <19FF> 0 endcidrange\n1 begincidchar <20> 3 endcidchar\n");
    std::vector<std::uint32_t> codes;
    std::vector<std::uint8_t> lengths;
    map.SplitCodes(std::string("\x20\x00\x05\x20\x00\x20", 6), codes, &lengths);
    ASSERT_EQ(codes, (std::vector<std::uint32_t>{0x20, 0x05, 0x20, 0x20}));
    ASSERT_EQ(lengths, (std::vector<std::uint8_t>{1, 2, 1, 2}));
    struct Case {
        std::uint32_t Code, ByteCount, CID;
    };
    for (const Case& c : {Case{0x20, 1, 3}, Case{0x20, 2, 0x20}, Case{0x05, 2, 5}, Case{0x05, 1, 0},
                          Case{0x41, 1, 0}, Case{0x41, 2, 0x41},
                          // without a length, the shortest the code space gives the value
                          Case{0x20, 0, 3}, Case{0x41, 0, 0x41}})
        EXPECT_EQ(map.CIDOf(c.Code, c.ByteCount), c.CID) << c.Code << " of " << c.ByteCount << " bytes";
}

}  // namespace
}  // namespace parch
