/*
 * Checks icon and cursor handling. CreateIconIndirect builds a handle from a mask and an optional
 * colour bitmap, and DrawIconEx combines them on a target. GetIconInfo, GetIconImage, CopyIcon and
 * the destroy calls are checked for copies, stale handles and shared system cursors. Each test
 * makes its bitmaps with Mask and Bitmap32, draws onto a Target filled with a known colour and
 * reads pixels back as 0xRRGGBB through Rgb.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/PensBrushes.h"
#include "tests/platform/win/ImageTestSupport.h"
#include "platform/win/Icons.h"
#include "platform/win/Input.h"

namespace parch {
namespace {

using test::Bitmap32;
using test::Target;

// Packs a colour as 0xRRGGBB, the layout Rgb reads back, unlike RGB(), which gives 0x00BBGGRR:
// RgbValue(0, 0, 255) is 0x0000FF.
constexpr std::uint32_t RgbValue(unsigned r, unsigned g, unsigned b) {
    return r << 16 | g << 8 | b;
}

// A 1-bit bitmap from rows of '1' (white) and '0'.
HBITMAP Mask(std::initializer_list<const char*> rows) {
    // Width comes from the first row, so every row must be at least that long. Rows are padded to
    // whole 16-bit words, the monochrome layout CreateBitmap reads: a 2-pixel row takes (2 + 15) /
    // 16 * 2 = 2 bytes. Pixel x sets bit 0x80 >> (x % 8) of byte x / 8, so the leftmost pixel is
    // the highest bit.
    int w = static_cast<int>(std::strlen(*rows.begin()));
    int h = static_cast<int>(rows.size());
    std::vector<BYTE> bits(static_cast<std::size_t>((w + 15) / 16 * 2) * h, 0);
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; x < w; ++x)
            if (row[x] == '1') bits[y * ((w + 15) / 16 * 2) + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        ++y;
    }
    return CreateBitmap(w, h, 1, 1, bits.data());
}

TEST(Icons, MaskedColourIconAndsMaskThenXorsColour) {
    // Left column transparent (mask 1, colour black); right column opaque red.
    HBITMAP mask = Mask({"10", "10"});
    HBITMAP color = Bitmap32(2, 2, {0x000000, 0xFF0000, 0x000000, 0xFF0000});
    // fIcon set, hotspot 0, 2 by 2.
    ICONINFO info{1, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    DeleteObject(mask);
    DeleteObject(color);  // the icon keeps its own copies

    Target canvas(4, 2, RgbValue(0, 0, 255));
    // Drawn at x = 1, the icon covers columns 1 and 2 of the 4-wide canvas; columns 0 and 3 stay
    // blue.
    ASSERT_TRUE(DrawIconEx(canvas.dc(), 1, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(canvas.Rgb(0, 0), 0x0000FFu);  // untouched
    EXPECT_EQ(canvas.Rgb(1, 0), 0x0000FFu);  // mask set: background shows
    EXPECT_EQ(canvas.Rgb(2, 1), 0xFF0000u);  // opaque red
    EXPECT_EQ(canvas.Rgb(3, 0), 0x0000FFu);

    // DI_MASK alone copies the mask; DI_IMAGE alone copies the colour.
    Target masked(2, 1, RgbValue(0, 255, 0));
    DrawIconEx(masked.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_MASK);
    // Mask bit 1 copies as white and 0 as black; DI_IMAGE copies the colour bitmap without its
    // mask, so the transparent column shows its black.
    EXPECT_EQ(masked.Rgb(0, 0), 0xFFFFFFu);
    EXPECT_EQ(masked.Rgb(1, 0), 0x000000u);
    Target image(2, 1, RgbValue(0, 255, 0));
    DrawIconEx(image.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_IMAGE);
    EXPECT_EQ(image.Rgb(0, 0), 0x000000u);
    EXPECT_EQ(image.Rgb(1, 0), 0xFF0000u);

    // Stretched to 4 x 4: each pixel doubles.
    Target big(4, 4, RgbValue(0, 0, 255));
    // Columns 0 and 1 come from the icon's left column and 2 and 3 from its right, so (1, 3) is
    // background and (2, 3) red.
    DrawIconEx(big.dc(), 0, 0, icon, 4, 4, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(big.Rgb(1, 3), 0x0000FFu);
    EXPECT_EQ(big.Rgb(2, 3), 0xFF0000u);
    EXPECT_TRUE(DestroyIcon(icon));
}

TEST(Icons, AlphaIconBlendsAndIgnoresMask) {
    // One half-transparent white pixel, one opaque green; the mask says "all opaque".
    HBITMAP mask = Mask({"00"});
    HBITMAP color = Bitmap32(1 * 2, 1, {0x80FFFFFF, 0xFF00FF00});
    ICONINFO info{1, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    Target canvas(2, 1, RgbValue(0, 0, 0));
    ASSERT_TRUE(DrawIconEx(canvas.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    // Half-white over black gives about 128 per channel; the low byte is checked.
    std::uint32_t grey = canvas.Rgb(0, 0) & 0xFF;
    EXPECT_NEAR(static_cast<int>(grey), 128, 1);
    EXPECT_EQ(canvas.Rgb(1, 0), 0x00FF00u);

    // GetIconInfo returns copies with the alpha kept, which make an equal icon.
    ICONINFO back{};
    // The bitmaps GetIconInfo returns belong to the caller and are deleted below once the second
    // icon has been made from them.
    ASSERT_TRUE(GetIconInfo(icon, &back));
    ASSERT_NE(back.hbmColor, nullptr);
    BITMAP bm{};
    ASSERT_TRUE(GetObject(back.hbmColor, sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // The first colour pixel still carries alpha 0x80.
    EXPECT_EQ(static_cast<std::uint32_t*>(bm.bmBits)[0], 0x80FFFFFFu);
    HICON again = CreateIconIndirect(&back);
    DeleteObject(back.hbmColor);
    DeleteObject(back.hbmMask);
    IconImage a, b;
    ASSERT_TRUE(GetIconImage(icon, a));
    ASSERT_TRUE(GetIconImage(again, b));
    // Both icons decode to the same pixels and mask, and the rebuilt one still counts as alpha.
    EXPECT_EQ(a.color, b.color);
    EXPECT_EQ(a.mask, b.mask);
    EXPECT_TRUE(b.hasAlpha);
    DestroyIcon(again);
    DestroyIcon(icon);
}

TEST(Icons, MonochromeIconUsesBothHalvesOfTheMask) {
    // AND rows then XOR rows: transparent, black, white, inverted.
    HBITMAP mask = Mask({"1001", "0011"});
    // No colour bitmap and fIcon zero make a cursor, with its hotspot at x = 1.
    ICONINFO info{0, 1, 0, mask, nullptr};
    HICON cursor = CreateIconIndirect(&info);
    ASSERT_NE(cursor, nullptr);
    DeleteObject(mask);
    Target canvas(4, 1, RgbValue(0x10, 0x20, 0x30));
    ASSERT_TRUE(DrawIconEx(canvas.dc(), 0, 0, cursor, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(canvas.Rgb(0, 0), 0x102030u);
    EXPECT_EQ(canvas.Rgb(1, 0), 0x000000u);
    EXPECT_EQ(canvas.Rgb(2, 0), 0xFFFFFFu);
    // 0x102030 inverted is 0xFFFFFF ^ 0x102030 = 0xEFDFCF.
    EXPECT_EQ(canvas.Rgb(3, 0), 0xEFDFCFu);

    ICONINFO back{};
    ASSERT_TRUE(GetIconInfo(cursor, &back));
    // A monochrome cursor comes back the same way: no colour bitmap, a 1-bit mask of double
    // height, the hotspot kept.
    EXPECT_EQ(back.hbmColor, nullptr);
    EXPECT_FALSE(back.fIcon);
    EXPECT_EQ(back.xHotspot, 1u);
    BITMAP bm{};
    GetObject(back.hbmMask, sizeof bm, &bm);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(back.hbmMask);
    DestroyCursor(cursor);
}

TEST(Icons, BrushDrawingAndSizes) {
    HBITMAP mask = Mask({"10", "10"});
    HBITMAP color = Bitmap32(2, 2, {0, 0xFF0000, 0, 0xFF0000});
    ICONINFO info{1, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&info);
    // RGB() is 0x00BBGGRR; Rgb reads this yellow back as 0xFFFF00.
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    Target canvas(2, 2, RgbValue(0, 0, 255));
    ASSERT_TRUE(DrawIconEx(canvas.dc(), 0, 0, icon, 0, 0, 0, yellow, DI_NORMAL));
    EXPECT_EQ(canvas.Rgb(0, 0), 0xFFFF00u);  // the brush, not the canvas, shows through
    EXPECT_EQ(canvas.Rgb(1, 0), 0xFF0000u);
    DeleteObject(yellow);

    SIZE size{};
    // GetIconSize reports the bitmap size, 2 by 2.
    ASSERT_TRUE(GetIconSize(icon, size));
    EXPECT_EQ(size, (SIZE{2, 2}));
    // DI_DEFAULTSIZE with 0 sizes: the system icon size (32 x 32).
    Target large(40, 40, RgbValue(0, 0, 255));
    DrawIconEx(large.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
    // At 32 by 32 the icon's right column is stretched over x = 16 to 31, so (31, 31) is red and
    // (32, 31) lies past the icon.
    EXPECT_EQ(large.Rgb(31, 31), 0xFF0000u);
    EXPECT_EQ(large.Rgb(32, 31), 0x0000FFu);
    DestroyIcon(icon);
    DeleteObject(mask);
    DeleteObject(color);
}

TEST(Icons, StaleAndBadHandlesFailCleanly) {
    HBITMAP mask = Mask({"0"});
    HBITMAP color = Bitmap32(1, 1, {0x123456});
    ICONINFO info{1, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&info);
    // The copy is a distinct handle, and it outlives the original.
    HICON copy = CopyIcon(icon);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, icon);
    EXPECT_TRUE(DestroyIcon(icon));
    // After destruction the handle is stale: a second destroy, drawing, GetIconInfo and CopyIcon
    // each fail.
    EXPECT_FALSE(IsIconHandle(icon));
    EXPECT_FALSE(DestroyIcon(icon));
    Target canvas(1, 1, RgbValue(0, 0, 0));
    EXPECT_FALSE(DrawIconEx(canvas.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    ICONINFO back{};
    EXPECT_FALSE(GetIconInfo(icon, &back));
    EXPECT_EQ(CopyIcon(icon), nullptr);
    // The copy lives on; the bitmaps can go.
    EXPECT_TRUE(DrawIcon(canvas.dc(), 0, 0, copy));
    EXPECT_EQ(canvas.Rgb(0, 0), 0x123456u);
    DestroyIcon(copy);

    // Mismatched sizes, missing mask, a colour handle that is not a bitmap.
    HBITMAP wide = Bitmap32(2, 1, {0, 0});
    ICONINFO mismatched{1, 0, 0, mask, wide};
    EXPECT_EQ(CreateIconIndirect(&mismatched), nullptr);
    ICONINFO noMask{1, 0, 0, nullptr, color};
    EXPECT_EQ(CreateIconIndirect(&noMask), nullptr);
    // A null ICONINFO fails as well.
    EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
    HBRUSH brush = CreateSolidBrush(0);
    ICONINFO notBitmap{1, 0, 0, mask, reinterpret_cast<HBITMAP>(brush)};
    EXPECT_EQ(CreateIconIndirect(&notBitmap), nullptr);
    DeleteObject(brush);
    DeleteObject(wide);
    DeleteObject(mask);
    DeleteObject(color);
}

TEST(Icons, SystemCursorsAreSharedObjects) {
    // A system cursor loads as the same handle every time.
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), arrow);
    EXPECT_TRUE(IsIconHandle(arrow));
    EXPECT_TRUE(DestroyCursor(arrow));  // shared: stays alive
    EXPECT_TRUE(IsIconHandle(arrow));
    ICONINFO info{};
    // GetIconInfo reports a cursor and hands back a mask bitmap that the caller deletes.
    ASSERT_TRUE(GetIconInfo(arrow, &info));
    EXPECT_FALSE(info.fIcon);
    DeleteObject(info.hbmMask);
    // An id that names no system cursor gives null.
    EXPECT_EQ(LoadCursor(nullptr, reinterpret_cast<const char*>(1)), nullptr);
}

}  // namespace
}  // namespace parch
