#include "cli/DirectImageFiles.h"

#include "tests/cli/FreeImageReference.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace parch {
namespace {

// A binary PNM picture of varied pixels: flat areas, edges and noise, so the encoder's
// choices all show in the bytes.
std::string Picture(char kind, unsigned width, unsigned height, std::uint32_t seed) {
    const std::size_t rowBytes = kind == '4' ? (width + 7) / 8 : std::size_t{width} * (kind == '6' ? 3 : 1);
    std::string file = std::string("P") + kind + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    if (kind != '4') file += "255\n";
    for (std::size_t i = 0; i < rowBytes * height; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const std::size_t x = i % rowBytes;
        file += static_cast<char>(x < rowBytes / 3 ? (i / rowBytes) * 9 : x < rowBytes * 2 / 3 ? 0xF0 : seed >> 24);
    }
    return file;
}

// FreeImage gives a loaded picture 72 dots per inch.
constexpr unsigned kFreeImageDefault = 2835;

struct Shape {
    char Kind;
    unsigned Width, Height;
};

TEST(DirectImageFilesTest, JpegFilesAreFreeImagesByteForByte) {
    const test::ScratchDir folder;
    const Shape shapes[] = {{'6', 64, 48}, {'6', 1, 1}, {'6', 17, 13}, {'6', 8, 8},  {'6', 33, 250},
                            {'5', 32, 32}, {'5', 1, 7}, {'5', 19, 21}, {'4', 1, 1},  {'4', 7, 3},
                            {'4', 8, 8},   {'4', 9, 9}, {'4', 33, 20}, {'4', 200, 3}};
    // 0: the picture's own resolution; the others as "-dpi" sets them, including the rounding
    // edges of the inch conversion and a resolution the 16-bit field cannot hold.
    const unsigned resolutions[] = {0, 39, 2835, 5906, 11811, 1, 1000000, 2580000, 3937008};
    // One encoder also serves every picture in turn, as in a run: kinds, sizes and settings
    // change from one picture to the next, and nothing of one may show in another.
    JpegEncoder reused;
    std::uint32_t seed = 1;
    for (const Shape& shape : shapes) {
        for (const unsigned dotsPerMeter : resolutions) {
            for (const int quality : {80, 75}) {
                const std::string picture = Picture(shape.Kind, shape.Width, shape.Height, ++seed);
                const std::optional<AnymapLayout> layout = ParseAnymap(picture);
                ASSERT_TRUE(layout);
                const unsigned resolution = dotsPerMeter ? dotsPerMeter : kFreeImageDefault;
                const std::optional<std::string> ours = EncodeJpeg(*layout, picture, quality, resolution);
                ASSERT_TRUE(ours);
                EXPECT_EQ(*ours, test::FreeImageFile(folder, picture, FIF_JPEG, quality, dotsPerMeter))
                    << shape.Kind << " " << shape.Width << "x" << shape.Height << " at " << dotsPerMeter << " q"
                    << quality;
                EXPECT_EQ(reused.Encode(*layout, picture, quality, resolution), ours)
                    << "reused: " << shape.Kind << " " << shape.Width << "x" << shape.Height << " at " << dotsPerMeter;
            }
        }
    }
}

TEST(DirectImageFilesTest, AReusedJpegEncoderKeepsNothingOfThePreviousPicture) {
    // Runs keep one quality and resolution: the same compressor serves picture after picture
    // of each kind, of every size, in any order.
    const Shape shapes[] = {{'6', 200, 150}, {'6', 1, 1}, {'5', 64, 64}, {'4', 33, 20},
                            {'6', 17, 13},   {'5', 1, 7}, {'4', 200, 3}, {'6', 64, 48}};
    JpegEncoder reused;
    std::uint32_t seed = 11;
    for (int round = 0; round < 2; ++round) {
        for (const Shape& shape : shapes) {
            const std::string picture = Picture(shape.Kind, shape.Width, shape.Height, ++seed);
            const std::optional<AnymapLayout> layout = ParseAnymap(picture);
            ASSERT_TRUE(layout);
            const std::optional<std::string> fresh = EncodeJpeg(*layout, picture, 80, kFreeImageDefault);
            ASSERT_TRUE(fresh);
            EXPECT_EQ(reused.Encode(*layout, picture, 80, kFreeImageDefault), fresh)
                << shape.Kind << " " << shape.Width << "x" << shape.Height << " round " << round;
        }
    }
}

TEST(DirectImageFilesTest, BmpFilesAreFreeImagesByteForByte) {
    const test::ScratchDir folder;
    // Widths on every side of the 4-byte row padding for each kind.
    const Shape shapes[] = {{'4', 40, 32}, {'4', 1, 1},  {'4', 7, 3},   {'4', 8, 5},   {'4', 9, 9}, {'4', 13, 2},
                            {'4', 31, 17}, {'4', 33, 1}, {'4', 200, 3}, {'5', 1, 1},   {'5', 2, 3}, {'5', 3, 2},
                            {'5', 4, 4},   {'5', 5, 7},  {'5', 19, 21}, {'5', 64, 2},  {'6', 1, 1}, {'6', 2, 3},
                            {'6', 3, 2},   {'6', 4, 4},  {'6', 5, 7},   {'6', 17, 13}, {'6', 64, 2}};
    std::uint32_t seed = 7;
    for (const Shape& shape : shapes) {
        for (const unsigned dotsPerMeter : {0u, 5906u, 1u, 3937008u}) {
            const std::string picture = Picture(shape.Kind, shape.Width, shape.Height, ++seed);
            const std::optional<AnymapLayout> layout = ParseAnymap(picture);
            ASSERT_TRUE(layout);
            EXPECT_EQ(EncodeBmp(*layout, picture, dotsPerMeter ? dotsPerMeter : kFreeImageDefault),
                      test::FreeImageFile(folder, picture, FIF_BMP, 0, dotsPerMeter))
                << shape.Kind << " " << shape.Width << "x" << shape.Height << " at " << dotsPerMeter;
        }
    }
}

TEST(DirectImageFilesTest, ABmpLargerThanItsSizeFieldIsRefused) {
    // One pixel wide, each 1-bit row padded to four bytes: 4 GiB of rows from a 1 GiB scratch
    // file. Refused before any row is read.
    const AnymapLayout narrow{'4', 1, 1u << 30, 0};
    EXPECT_FALSE(EncodeBmp(narrow, {}, kFreeImageDefault));
}

TEST(DirectImageFilesTest, OnlyThePlainFormTheEngineWritesIsParsed) {
    struct Case {
        std::string File;
        bool Parsed;
    };
    const std::string rgb2x1(6, 'x');
    const Case cases[] = {
        {"P6\n2 1\n255\n" + rgb2x1, true},
        {"P6 2 1 255 " + rgb2x1, true},
        {"P6\r\n2\t1\n255\n" + rgb2x1, true},
        {"P5\n3 2\n255\n" + std::string(6, 'g'), true},
        {"P4\n9 2\n" + std::string(4, 'b'), true},
        {"P6\n2 1\n255\n" + rgb2x1 + "x", false},            // more than the rows
        {"P6\n2 1\n255\n" + rgb2x1.substr(1), false},        // fewer
        {"P6\n2 1\n65535\n" + rgb2x1 + rgb2x1, false},       // 16 bits a sample
        {"P6\n2 1\n100\n" + rgb2x1, false},                  // another maximum
        {"P6\n# made by hand\n2 1\n255\n" + rgb2x1, false},  // comments are left to FreeImage
        {"P6\n0 1\n255\n", false},
        {"P6\n2 0\n255\n", false},
        {"P6\n2 1\n255" + rgb2x1, false},  // no blank before the rows
        {"P62 1\n255\n" + rgb2x1, false},
        {"P3\n1 1\n255\n1 2 3\n", false},  // text PNM
        {"P7\nWIDTH 1\n", false},
        {"P6\n99999999999 1\n255\n", false},
        {"P6\n4294967297 1\n255\n" + rgb2x1, false},  // a side that wraps 32 bits
        {"", false},
        {"P", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseAnymap(c.File).has_value(), c.Parsed) << c.File.substr(0, 24);

    const std::optional<AnymapLayout> layout = ParseAnymap("P4\n9 2\n" + std::string(4, 'b'));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->Kind, '4');
    EXPECT_EQ(layout->Width, 9u);
    EXPECT_EQ(layout->Height, 2u);
    EXPECT_EQ(layout->PixelOffset, 7u);
}

TEST(DirectImageFilesTest, APictureLibjpegRefusesGivesNoFile) {
    const std::string picture = "P5\n70000 1\n255\n" + std::string(70000, 'g');  // wider than JPEG allows
    const std::optional<AnymapLayout> layout = ParseAnymap(picture);
    ASSERT_TRUE(layout);
    EXPECT_FALSE(EncodeJpeg(*layout, picture, 80, kFreeImageDefault));

    // Refused between two pictures of its kind, it leaves the encoder whole for the next one.
    JpegEncoder reused;
    const std::string before = Picture('5', 19, 21, 3), after = Picture('5', 40, 30, 4);
    const std::optional<AnymapLayout> beforeLayout = ParseAnymap(before), afterLayout = ParseAnymap(after);
    ASSERT_TRUE(beforeLayout && afterLayout);
    EXPECT_EQ(reused.Encode(*beforeLayout, before, 80, kFreeImageDefault),
              EncodeJpeg(*beforeLayout, before, 80, kFreeImageDefault));
    EXPECT_FALSE(reused.Encode(*layout, picture, 80, kFreeImageDefault));
    const std::optional<std::string> next = reused.Encode(*afterLayout, after, 80, kFreeImageDefault);
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, EncodeJpeg(*afterLayout, after, 80, kFreeImageDefault));
}

}  // namespace
}  // namespace parch
