// Every fixture made by tools/make_jbig2_fixtures.py decodes to the bitmap jbig2dec made of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/images/ScrivletJBIG2.h"

namespace parch {
namespace {

namespace fs = std::filesystem;

// Built from PARCH_SOURCE_DIR, which the build must define, so the fixtures are read from the
// source tree whatever the working directory of the test run.
const fs::path kFixtureFolder = fs::path(PARCH_SOURCE_DIR) / "tests/pdf/images/JBIG2Fixtures";

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty array, because
// both stream iterators then compare equal at once.
TJBIG2ByteArray ReadFileBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return TJBIG2ByteArray(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A binary PBM (P4) as rows of one byte per pixel.
struct Pbm {
    int Width = 0;
    int Height = 0;
    std::vector<TJBIG2ByteArray> Rows;
};

// Reads the magic, width and height as white-space-separated tokens. A P4 file has no
// maximum-value field, so the packed pixels follow directly.
Pbm ReadPbm(const fs::path& path) {
    const TJBIG2ByteArray bytes = ReadFileBytes(path);
    std::size_t at = 0;
    // Skips leading white space, then gathers bytes up to the next white space. At the end of the
    // data it returns an empty string, which makes the magic check fail and std::stoi throw.
    auto token = [&] {
        std::string text;
        while (at < bytes.size() && std::isspace(bytes[at])) ++at;
        while (at < bytes.size() && !std::isspace(bytes[at])) text += static_cast<char>(bytes[at++]);
        return text;
    };
    Pbm pbm;
    EXPECT_EQ(token(), "P4") << path;
    pbm.Width = std::stoi(token());
    pbm.Height = std::stoi(token());
    ++at;  // the single white-space byte before the pixels
    // Each PBM row is padded to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes per row.
    const std::size_t rowBytes = static_cast<std::size_t>(pbm.Width + 7) / 8;
    for (int y = 0; y < pbm.Height; ++y) {
        TJBIG2ByteArray row(static_cast<std::size_t>(pbm.Width));
        for (int x = 0; x < pbm.Width; ++x) {
            const std::size_t index = at + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x / 8);
            // Pixel x is bit 7 - x % 8 of its byte, the high bit first. A byte past the end of a
            // short file reads as 0xEE, which no decoded pixel can equal, so truncation shows as
            // differing rows instead of a read past the buffer.
            row[static_cast<std::size_t>(x)] = index < bytes.size() ? (bytes[index] >> (7 - x % 8)) & 1 : 0xEE;
        }
        pbm.Rows.push_back(std::move(row));
    }
    return pbm;
}

// Lists each "name.jb2" as "name", leaving out the globals files that go with them. The list is
// sorted so the test order does not depend on the directory order, and a missing folder gives an
// empty list.
std::vector<std::string> FixtureNames() {
    std::vector<std::string> names;
    if (!fs::is_directory(kFixtureFolder)) return names;
    for (const auto& entry : fs::directory_iterator(kFixtureFolder)) {
        const std::string name = entry.path().filename().string();
        const std::string suffix = ".jb2";
        // The size check keeps a file named only ".jb2" from yielding an empty test name.
        if (name.size() > suffix.size() && name.ends_with(suffix) && !name.ends_with(".globals.jb2")) {
            names.push_back(name.substr(0, name.size() - suffix.size()));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

class JBIG2Fixture : public ::testing::TestWithParam<std::string> {};

TEST_P(JBIG2Fixture, DecodesToJbig2decsBitmap) {
    const std::string name = GetParam();
    const TJBIG2ByteArray data = ReadFileBytes(kFixtureFolder / (name + ".jb2"));
    const fs::path globalsPath = kFixtureFolder / (name + ".globals.jb2");
    // Globals are optional: a fixture without a ".globals.jb2" file is decoded with an empty
    // globals array.
    const TJBIG2ByteArray globals = fs::exists(globalsPath) ? ReadFileBytes(globalsPath) : TJBIG2ByteArray{};
    const Pbm expected = ReadPbm(kFixtureFolder / (name + ".pbm"));

    TSVLJBIG2Decoder decoder;
    ASSERT_TRUE(decoder.Decode(data, globals));
    ASSERT_EQ(decoder.Width(), expected.Width);
    ASSERT_EQ(decoder.Height(), expected.Height);
    int wrongRows = 0;
    for (int y = 0; y < expected.Height; ++y) {
        TJBIG2ByteArray row;
        ASSERT_TRUE(decoder.GetRow(y, row));
        // Every differing row is counted, but only the first three are reported, so a wholly wrong
        // bitmap does not flood the output.
        if (row != expected.Rows[static_cast<std::size_t>(y)] && ++wrongRows <= 3) {
            ADD_FAILURE() << name << ": row " << y << " differs";
        }
    }
    EXPECT_EQ(wrongRows, 0);
}

// Each fixture's base name becomes the test name, so fixture names must hold only the letters,
// digits and underscores that googletest accepts.
INSTANTIATE_TEST_SUITE_P(Fixtures, JBIG2Fixture, ::testing::ValuesIn(FixtureNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(JBIG2Fixtures, ArePresent) {
    // Guards against a missing or emptied fixture folder: ValuesIn over an empty list creates no
    // tests at all, and so nothing would fail.
    EXPECT_GE(FixtureNames().size(), 20u);
}

}  // namespace
}  // namespace parch
