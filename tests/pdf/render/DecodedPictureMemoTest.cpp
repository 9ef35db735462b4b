// Small pictures decoded once: the same bytes give the kept picture, other bytes (also written
// over the same buffer) their own.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/render/DecodedPictureMemo.h"

namespace parch {
namespace {

// A 24-bit BMP file of width x 1 pixels, all of the colour 0xRRGGBB.
std::vector<BYTE> OneRowBmp(int width, std::uint32_t rgb) {
    const int rowBytes = (3 * width + 3) & ~3;
    std::vector<BYTE> bmp(54 + static_cast<std::size_t>(rowBytes), 0);
    const auto put = [&bmp](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) bmp[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
    };
    bmp[0] = 'B', bmp[1] = 'M';
    put(2, static_cast<std::uint32_t>(bmp.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, 1, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int x = 0; x < width; ++x) put(54 + 3 * static_cast<std::size_t>(x), rgb, 3);
    return bmp;
}

TEST(DecodedPictureMemo, SameBytesGiveTheKeptPictureOtherBytesTheirOwn) {
    DecodedPictureMemo memo;
    std::unique_ptr<AaImage> scratch;
    std::vector<BYTE> bytes = OneRowBmp(2, 0xFF0000);
    const AaImage* red = memo.Decode(bytes.data(), bytes.size(), scratch);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->Pixel(1, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(memo.Decode(bytes.data(), bytes.size(), scratch), red) << "decoded once";

    // Another picture of the same size in the same buffer, as a decoder freed and made again
    // may write it.
    const std::vector<BYTE> blue = OneRowBmp(2, 0x0000FF);
    std::copy(blue.begin(), blue.end(), bytes.begin());
    const AaImage* second = memo.Decode(bytes.data(), bytes.size(), scratch);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Pixel(1, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(red->Pixel(1, 0) & 0xFFFFFF, 0xFF0000u) << "the first picture stays as it was";

    const BYTE nothing[] = {'n', 'o', 'n', 'e'};
    EXPECT_EQ(memo.Decode(nothing, sizeof nothing, scratch), nullptr);
    EXPECT_EQ(memo.Decode(nothing, sizeof nothing, scratch), nullptr);
}

TEST(DecodedPictureMemo, LargePicturesAreDecodedIntoTheScratchEachTime) {
    DecodedPictureMemo memo;
    std::unique_ptr<AaImage> scratch;
    const std::vector<BYTE> bytes = OneRowBmp(8000, 0x00FF00);
    ASSERT_GT(bytes.size(), DecodedPictureMemo::kMaxBytes);
    const AaImage* picture = memo.Decode(bytes.data(), bytes.size(), scratch);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture, scratch.get());
    EXPECT_EQ(picture->Pixel(7999, 0) & 0xFFFFFF, 0x00FF00u);
}

}  // namespace
}  // namespace parch
