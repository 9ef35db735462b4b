/*
 * Tests how installed fonts are reported: the GDI font type each file format maps to, how face
 * names are cut to fit the LOGFONT face buffer without splitting a UTF-8 character, how faces
 * merge into one entry per family, and the enumeration calls themselves. The enumeration tests
 * pass a Seen record through the LPARAM to Collect, which records every reported name and type and
 * can end the enumeration early by returning 0.
 */
#include <cstring>
#include <gtest/gtest.h>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/FontEnumeration.h"

namespace parch {
namespace {

// CFF files count as TrueType, both Type 1 variants as device fonts, and the bitmap formats PCF
// and BDF as raster fonts.
TEST(FontEnumeration, FormatsGiveTheWindowsFontTypes) {
    const std::pair<const char*, DWORD> cases[] = {
        {"TrueType", TRUETYPE_FONTTYPE}, {"CFF", TRUETYPE_FONTTYPE}, {"Type 1", DEVICE_FONTTYPE},
        {"CID Type 1", DEVICE_FONTTYPE}, {"PCF", RASTER_FONTTYPE},   {"BDF", RASTER_FONTTYPE},
    };
    for (const auto& [format, type] : cases) EXPECT_EQ(FontTypeOfFormat(format), type) << format;
}

TEST(FontEnumeration, LongNamesAreCutAtCharacterBoundariesAndListedOnce) {
    // 30 ASCII bytes, then "é" (2 bytes) would end at byte 32: it does not fit in 31.
    const std::string base(30, 'x');
    // The cut keeps whole characters only, so the two-byte character is dropped along with
    // everything after it.
    EXPECT_EQ(FaceNameOf(base + "\xC3\xA9 Bold Condensed"), base);
    // Here "a" is byte 31 and still fits; the two bytes after it would end at byte 33.
    EXPECT_EQ(FaceNameOf(base + "a\xC3\xA9"), base + "a");
    EXPECT_EQ(FaceNameOf("Short"), "Short");

    // The first and third names both cut to the 30 x's plus "y", 31 bytes, so they become one
    // family.
    std::vector<InstalledFace> faces = {
        {base + "y One", "Type 1", 400, false},
        {"DejaVu Sans", "TrueType", 400, false},
        {base + "y Two", "TrueType", 700, false},  // equal to the first after the cut
        {"DejaVu Sans", "TrueType", 700, true},
    };
    // With false, faces merge into one entry per family in order of first appearance.
    std::vector<InstalledFace> families = FacesToReport(faces, false);
    ASSERT_EQ(families.size(), 2u);
    EXPECT_EQ(families[0].family, base + "y");
    // The merged family reports TrueType although its first face is Type 1, so the format kept is
    // not simply the first face's.
    EXPECT_EQ(FontTypeOfFormat(families[0].format), TRUETYPE_FONTTYPE);
    EXPECT_EQ(families[1].family, "DejaVu Sans");
    EXPECT_EQ(FacesToReport(faces, true).size(), 4u);  // styles of each stay apart
}

struct Seen {
    std::vector<std::string> names;
    std::vector<DWORD> types;
    // The default is large enough that Collect never asks to stop.
    int stopAfter = 1 << 30;
};

// Returns 1 to go on and 0 once stopAfter names are recorded; the enumeration call then returns
// that 0.
int Collect(const LOGFONT* font, const TEXTMETRIC*, DWORD type, LPARAM data) {
    auto* seen = reinterpret_cast<Seen*>(data);
    seen->names.push_back(font->lfFaceName);
    seen->types.push_back(type);
    return static_cast<int>(seen->names.size()) < seen->stopAfter ? 1 : 0;
}

TEST(FontEnumeration, InstalledFamiliesWithTheirTypes) {
    HDC dc = CreateCompatibleDC(nullptr);
    Seen all;
    EXPECT_EQ(EnumFontFamilies(dc, nullptr, &Collect, reinterpret_cast<LPARAM>(&all)), 1);
    auto dejavu = std::find(all.names.begin(), all.names.end(), "DejaVu Sans");
    ASSERT_NE(dejavu, all.names.end());
    EXPECT_EQ(all.types[static_cast<std::size_t>(dejavu - all.names.begin())], TRUETYPE_FONTTYPE);
    EXPECT_EQ(std::count(all.names.begin(), all.names.end(), "DejaVu Sans"), 1);

    Seen styles;
    LOGFONT font;
    std::strcpy(font.lfFaceName, "DejaVu Sans");
    // Naming a family in the LOGFONT limits the callbacks to that family's entries.
    EnumFontFamiliesEx(dc, &font, &Collect, reinterpret_cast<LPARAM>(&styles), 0);
    EXPECT_GE(styles.names.size(), 1u);
    for (const std::string& n : styles.names) EXPECT_EQ(n, "DejaVu Sans");

    Seen first;
    first.stopAfter = 1;
    EXPECT_EQ(EnumFontFamilies(dc, nullptr, &Collect, reinterpret_cast<LPARAM>(&first)), 0);
    EXPECT_EQ(first.names.size(), 1u);
    // The data is 0 here, so the test holds only if a null context fails before any callback runs.
    EXPECT_EQ(EnumFontFamilies(nullptr, nullptr, &Collect, 0), 0);
    DeleteDC(dc);
}

}  // namespace
}  // namespace parch
