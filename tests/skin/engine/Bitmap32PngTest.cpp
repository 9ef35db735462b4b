// 32-bit bitmaps loading PNG files in a program where this library reads them: the pixels keep
// their alpha, whether loaded from the file or assigned from the picture.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "bitmap32/Bitmap32.h"
#include "framework/graphics/Picture.h"
#include "skin/engine/acPNG.h"
#include "tests/skin/engine/PngFixtures.h"

namespace parch {
namespace {

TEST(Bitmap32Png, PixelsKeepTheirAlphaLoadedOrAssigned) {
    const std::string path = testing::TempDir() + "bitmap32_png_test.png";
    {
        std::ofstream file(path, std::ios::binary);
        // Opaque red, half-transparent green, transparent blue, opaque white.
        file << test::EncodePng(2, 2, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255});
    }
    const TColor32 expected[2][2] = {{0xFFFF0000u, 0x8000FF00u}, {0x000000FFu, 0xFFFFFFFFu}};

    TBitmap32 loaded;
    loaded.LoadFromFile(path);
    TPicture picture;
    picture.LoadFromFile(path);
    ASSERT_NE(dynamic_cast<TPNGGraphic*>(picture.Graphic()), nullptr);
    TBitmap32 assigned;
    assigned.Assign(picture);
    TBitmap32 fromGraphic;
    fromGraphic.Assign(*picture.Graphic());
    std::remove(path.c_str());

    for (const TBitmap32* bitmap : {&loaded, &assigned, &fromGraphic}) {
        ASSERT_EQ(bitmap->Width(), 2);
        ASSERT_EQ(bitmap->Height(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) EXPECT_EQ(bitmap->GetPixel(x, y), expected[y][x]) << x << "," << y;
    }
}

}  // namespace
}  // namespace parch
