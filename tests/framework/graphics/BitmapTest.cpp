/*
 * Exercises TBitmap and TPicture through their public calls: size and scan-line access,
 * pixel-format conversion, BMP stream round trips, damaged input, Assign, transparency and loading
 * pictures by file extension. Fill paints a rectangle through the canvas brush and test::PixelAt
 * reads a colour back, so each test draws, changes the bitmap, then checks colours or raw
 * scan-line bytes. Failing calls are expected to raise EInvalidGraphic or EInvalidGraphicOperation
 * and leave the previous picture in place.
 */
#include "framework/graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "framework/graphics/Picture.h"
#include "base/Streams.h"
#include "tests/framework/graphics/BitmapPixels.h"
#include "tests/platform/gdi/TestFonts.h"

namespace parch {
namespace {

using test::PixelAt;

void Fill(TBitmap& bitmap, const RECT& rect, TColor color) {
    // The colour goes onto the canvas brush first, because FillRect paints with whatever brush the
    // canvas holds.
    bitmap.Canvas().Brush().SetColor(color);
    bitmap.Canvas().FillRect(rect);
}

TEST(BitmapTest, SizeScanLinesAndFormats) {
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.PixelFormat(), pfDevice);
    // An empty bitmap has no rows, so even row 0 raises.
    EXPECT_THROW(bitmap.ScanLine(0), EInvalidGraphicOperation);

    bitmap.SetPixelFormat(pf32bit);
    // At 32 bits a 4-pixel row takes 4 × 4 = 16 bytes, which is the stride checked below.
    bitmap.SetSize(4, 3);
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(bitmap.Height(), 3);
    // Rows are stored bottom-up: the next row lies one stride lower in memory.
    EXPECT_EQ(bitmap.ScanLine(1) - bitmap.ScanLine(0), -16);
    // Valid rows run from 0 to Height() - 1, so 3 and -1 both fall outside a three-row bitmap.
    EXPECT_THROW(bitmap.ScanLine(3), EInvalidGraphicOperation);
    EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphicOperation);

    // Growing keeps the picture at the top-left; the new area is black.
    Fill(bitmap, RECT{0, 0, 4, 3}, clRed);
    bitmap.SetSize(6, 5);
    EXPECT_EQ(PixelAt(bitmap, 3, 2), clRed);
    EXPECT_EQ(PixelAt(bitmap, 5, 4), clBlack);
    EXPECT_EQ(PixelAt(bitmap, 4, 0), clBlack);

    // Format changes convert the pixels.
    struct Case {
        TPixelFormat format;
        int bytesPerRow;
    };
    // Strides for the width of 6 after growing, each rounded up to a multiple of 4 bytes: 24-bit
    // gives 18 → 20, 8-bit 6 → 8, 4-bit 3 → 4, and 32-bit 24.
    const Case cases[] = {{pf24bit, 20}, {pf8bit, 8}, {pf4bit, 4}, {pf32bit, 24}};
    for (const Case& c : cases) {
        bitmap.SetPixelFormat(c.format);
        EXPECT_EQ(bitmap.PixelFormat(), c.format);
        // Row 0 lies above row 1 in memory because rows are bottom-up, so this difference is
        // positive.
        EXPECT_EQ(bitmap.ScanLine(0) - bitmap.ScanLine(1), c.bytesPerRow) << c.format;
    }
    EXPECT_EQ(PixelAt(bitmap, 0, 0), clRed) << "pure red survives every palette on the way";
}

TEST(BitmapTest, ImpossibleSizesAreRefusedAndEmptyBitmapsStillMeasureText) {
    TBitmap bitmap(2, 2, pf32bit);
    // 100000 × 100000 pixels is refused with EInvalidGraphic, while a negative width below is
    // taken without raising and leaves the bitmap empty.
    EXPECT_THROW(bitmap.SetSize(100000, 100000), EInvalidGraphic);
    EXPECT_EQ(bitmap.Width(), 2) << "a refused size keeps the bitmap";
    bitmap.SetSize(-5, 3);
    EXPECT_TRUE(bitmap.Empty());

    TBitmap empty;
    // A bitmap with no pixels still measures text through its canvas font, though saving it
    // raises.
    empty.Canvas().Font().SetHeight(-20);
    EXPECT_GT(empty.Canvas().TextWidth("Measure"), 40);
    TMemoryStream stream;
    EXPECT_THROW(empty.SaveToStream(stream), EInvalidGraphicOperation);
}

TEST(BitmapTest, BmpRoundTripKeepsPixelsAndFormat) {
    // Every format from 1 to 32 bits is saved and reloaded; white with a black block fits in each
    // of them.
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
        TBitmap original(7, 5, format);
        Fill(original, RECT{0, 0, 7, 5}, clWhite);
        Fill(original, RECT{1, 1, 4, 3}, clBlack);
        TMemoryStream stream;
        original.SaveToStream(stream);
        stream.SetPosition(0);
        TBitmap loaded;
        loaded.LoadFromStream(stream);
        EXPECT_EQ(loaded.PixelFormat(), format);
        ASSERT_EQ(loaded.Width(), 7);
        ASSERT_EQ(loaded.Height(), 5);
        // Counts only the bytes that hold the seven pixels, rounding bits up, so the row padding
        // is not compared: 4-bit gives (28 + 7) / 8 = 4, 1-bit gives 1 and 24-bit gives 21.
        const int rowBytes = (7 * (format == pf1bit    ? 1
                                   : format == pf4bit  ? 4
                                   : format == pf8bit  ? 8
                                   : format == pf24bit ? 24
                                                       : 32) +
                              7) /
                             8;
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(std::memcmp(original.ScanLine(y), loaded.ScanLine(y), rowBytes), 0) << format << " row " << y;
    }
}

TEST(BitmapTest, LoadingStopsAtTheEndOfTheBitmapInALongerStream) {
    TBitmap first(3, 3, pf24bit), second(5, 2, pf8bit);
    TMemoryStream stream;
    first.SaveToStream(stream);
    second.SaveToStream(stream);
    // Two bitmaps and a text tail share one stream, so each load must consume exactly one bitmap's
    // bytes for the next load and the tail to be found.
    stream.WriteString("tail");
    stream.SetPosition(0);
    TBitmap loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.Width(), 3);
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.Width(), 5);
    EXPECT_EQ(loaded.PixelFormat(), pf8bit);
    EXPECT_EQ(stream.ReadToEnd(), "tail");
}

TEST(BitmapTest, DamagedBmpDataRaisesAndKeepsThePicture) {
    TBitmap bitmap(2, 2, pf32bit);
    Fill(bitmap, RECT{0, 0, 2, 2}, clLime);
    // Just the two leading bytes, plain text, and no bytes at all must each raise without touching
    // the lime pixels.
    for (const std::string& bytes : {std::string("BM"), std::string("not a bitmap at all"), std::string()}) {
        TStringStream stream(bytes);
        EXPECT_THROW(bitmap.LoadFromStream(stream), EInvalidGraphic);
        EXPECT_EQ(PixelAt(bitmap, 1, 1), clLime);
    }
}

TEST(BitmapTest, AssignCopiesPixelsFormatAndTransparency) {
    TBitmap source(3, 2, pf24bit);
    Fill(source, RECT{0, 0, 3, 2}, clBlue);
    source.SetTransparent(true);
    source.SetTransparentColor(clFuchsia);

    TBitmap copy;
    int changes = 0;
    copy.OnChange = [&] { ++changes; };
    copy.Assign(&source);
    // Assign is expected to raise at least one OnChange on the copy.
    EXPECT_GT(changes, 0);
    EXPECT_EQ(copy.PixelFormat(), pf24bit);
    EXPECT_EQ(copy.Width(), 3);
    EXPECT_TRUE(copy.Transparent());
    EXPECT_EQ(copy.TransparentColor(), clFuchsia);
    EXPECT_EQ(copy.TransparentMode(), tmFixed);
    // Row 1 holds 3 pixels of 3 bytes each, so 9 bytes are compared.
    EXPECT_EQ(std::memcmp(copy.ScanLine(1), source.ScanLine(1), 9), 0);

    // The copy owns its pixels.
    Fill(copy, RECT{0, 0, 3, 2}, clRed);
    // The first byte of a 24-bit pixel is blue, so 255 shows that painting the copy left the
    // source unchanged.
    EXPECT_EQ(source.ScanLine(0)[0], 255);  // still blue

    copy.Assign(nullptr);
    // Assigning null empties the bitmap.
    EXPECT_TRUE(copy.Empty());
}

TEST(BitmapTest, TransparentColourFollowsTheBottomLeftPixelUntilFixed) {
    TBitmap bitmap(4, 4, pf32bit);
    Fill(bitmap, RECT{0, 0, 4, 4}, clGreen);
    // Row 3 is the bottom of a 4-row bitmap, so (0, 3) is the bottom-left pixel that tmAuto reads.
    bitmap.Canvas().SetPixels(0, 3, clTeal);
    EXPECT_EQ(bitmap.TransparentMode(), tmAuto);
    EXPECT_EQ(bitmap.TransparentColor(), clTeal);
    // Setting a colour switches the mode to tmFixed, and switching back to tmAuto reads the pixel
    // again.
    bitmap.SetTransparentColor(clFuchsia);
    EXPECT_EQ(bitmap.TransparentMode(), tmFixed);
    EXPECT_EQ(bitmap.TransparentColor(), clFuchsia);
    bitmap.SetTransparentMode(tmAuto);
    EXPECT_EQ(bitmap.TransparentColor(), clTeal);
}

TEST(BitmapTest, PictureLoadsByExtensionAndRefusesUnknownOnes) {
    // Files go under the build directory given by PARCH_BINARY_DIR.
    const std::string folder = PARCH_BINARY_DIR "/tests/framework";
    TBitmap bitmap(5, 4, pf24bit);
    Fill(bitmap, RECT{0, 0, 5, 4}, clMaroon);
    bitmap.SaveToFile(folder + "/picture-test.BMP");

    TPicture picture;
    int changes = 0;
    picture.OnChange = [&] { ++changes; };
    // The upper-case .BMP extension is expected to pick the bitmap class.
    picture.LoadFromFile(folder + "/picture-test.BMP");
    ASSERT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 5);
    EXPECT_GT(changes, 0);

    try {
        picture.LoadFromFile(folder + "/image.xyz");
        FAIL() << "no class reads .xyz";
    } catch (const EInvalidGraphic& error) {
        EXPECT_STREQ(error.what(), "Unknown picture file extension (.xyz)");
    }
    EXPECT_EQ(picture.Width(), 5) << "a failed load keeps the picture";

    int created = 0;
    // XYZ is registered in capitals but the file below is .xyz, so the lookup must ignore case;
    // the factory's TBitmap then reads the renamed BMP data.
    TPicture::RegisterFileFormat("XYZ", "Test pictures", [&created] {
        ++created;
        return std::make_unique<TBitmap>();
    });
    std::rename((folder + "/picture-test.BMP").c_str(), (folder + "/picture-test.xyz").c_str());
    picture.LoadFromFile(folder + "/picture-test.xyz");
    EXPECT_EQ(created, 1);
    std::remove((folder + "/picture-test.xyz").c_str());

    // Asking for a bitmap keeps one; asking for an icon replaces it.
    EXPECT_EQ(&picture.Bitmap(), picture.Graphic());
    picture.Icon();
    EXPECT_NE(dynamic_cast<TIcon*>(picture.Graphic()), nullptr);
    // The icon that replaced the bitmap starts out empty.
    EXPECT_TRUE(picture.Graphic()->Empty());
}

}  // namespace
}  // namespace parch
