/*
 * Exercises TsAlphaImageList, which keeps each item's image file as PNG or ICO bytes and builds
 * the list's images from them when GenerateStdList or EndItemsUpdate(true) runs. Every test adds
 * items through AddListItem, builds the list, then reads images back through CreateBitmap32, Draw,
 * GetBitmap or the glyph drawing functions, comparing pixels as 0xAARRGGBB values. The tests cover
 * straight alpha, corner transparency for pictures without alpha, per-size caching, scaling,
 * update batching, Assign and recovery from a broken file. They also cover frame choice in
 * horizontal strips and the free routines RepairAlphaFromCorner and PngToIcon.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/graphics/Picture.h"
#include "skin/engine/acAlphaImageList.h"
#include "skin/engine/acPNG.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PngFixtures.h"

namespace parch {
namespace {

using test::FilledBitmap;
using test::PixelAt;
using test::SolidPng;

// Opaque grey fill for target bitmaps. A pixel still equal to it was not touched by a draw, which
// is how the tests find where drawing stopped.
constexpr std::uint32_t kListBackdrop = 0xFF404040u;

// Opaque pixels blended at full weight may come out one step below their colour.
bool SameColourWithinOne(std::uint32_t actual, std::uint32_t expected) {
    // Only the low three bytes are compared, so alpha is ignored. For example, actual 0x00FE0000
    // against expected 0x00FF0000 passes, because the channels differ by one.
    for (int shift = 0; shift < 24; shift += 8) {
        int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        if (a < e - 1 || a > e + 1) return false;
    }
    return true;
}

// Clears the stream before writing, so the item holds only the new bytes. Tests use this to swap
// an item's file after the list was built.
void SetItemData(TsImgListItem& item, const std::string& bytes) {
    item.ImgData().Clear();
    item.ImgData().Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

// Only appends and fills the item; the list's images are not rebuilt until GenerateStdList or
// EndItemsUpdate runs. The returned reference lets a test edit the item's data later.
TsImgListItem& AddListItem(TsAlphaImageList& list, const std::string& bytes, TsImageFormat format = ifPNG) {
    TsImgListItem& item = *list.Items().Add();
    item.ImageFormat = format;
    SetItemData(item, bytes);
    return item;
}

// An icon file of one colour with straight alpha.
std::string ListIconFile(int size, std::uint32_t pixel) {
    // Sets every pixel of the square icon to the same value, saves the icon to a stream and
    // returns the stream's bytes as an item file.
    TIcon icon;
    icon.SetSize(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) PixelAt(icon.Image(), x, y) = pixel;
    TStringStream stream;
    icon.SaveToStream(stream);
    return stream.DataString();
}

// Four 16-pixel frames side by side: red, green, blue, yellow, all opaque.
std::string FourFramePng() {
    // The frame is x / 16, so columns 0 to 15 are red, 16 to 31 green, 32 to 47 blue and 48 to 63
    // yellow. Each sample holds four bytes, R, G, B and A.
    const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t* c = colours[x / 16];
            samples.insert(samples.end(), {c[0], c[1], c[2], 255});
        }
    return test::EncodePng(64, 16, samples);
}

// Two PNG items and one ICO item give Count 3.
TEST(AlphaImageList, BuildsOneImagePerItemOfEitherFormat) {
    TsAlphaImageList list(nullptr, 16, 16);
    AddListItem(list, SolidPng(16, 16, 255, 0, 0, 255));
    AddListItem(list, SolidPng(16, 16, 0, 0, 255, 128));
    AddListItem(list, ListIconFile(16, 0xFF00FF00u), ifICO);
    list.GenerateStdList();
    EXPECT_EQ(list.Count(), 3);

    auto red = list.CreateBitmap32(0, 16, 16);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->PixelFormat(), pf32bit);
    EXPECT_EQ(PixelAt(*red, 5, 5), 0xFFFF0000u);
    auto halfBlue = list.CreateBitmap32(1, 16, 16);
    EXPECT_EQ(PixelAt(*halfBlue, 0, 15), 0x800000FFu);  // straight alpha kept
    auto green = list.CreateBitmap32(2, 16, 16);
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(PixelAt(*green, 8, 8), 0xFF00FF00u);

    // Indices past the last item or below zero yield nullptr rather than an exception.
    EXPECT_EQ(list.CreateBitmap32(3, 16, 16), nullptr);
    EXPECT_EQ(list.CreateBitmap32(-1, 16, 16), nullptr);
    EXPECT_EQ(list.Items().Items(0)->DecodedWidth(), 16);
}

TEST(AlphaImageList, PicturesWithoutAlphaTakeTheirCornerAsTransparent) {
    TsAlphaImageList list(nullptr, 2, 2);
    // Bottom-left white; the other pixels coloured.
    AddListItem(list, test::EncodePng(2, 2, {10, 20, 30, 40, 50, 60, 255, 255, 255, 70, 80, 90}, PNG_COLOR_TYPE_RGB));
    // The RGB file has no alpha channel, so building the list gives it alpha from its bottom-left
    // corner colour.
    list.GenerateStdList();
    auto image = list.CreateBitmap32(0, 2, 2);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->PixelFormat(), pf32bit);
    // Bottom-left is (0,1) in this 2x2 picture. Its white keeps its RGB but gets alpha 0.
    EXPECT_EQ(PixelAt(*image, 0, 1), 0x00FFFFFFu);
    // Every other pixel becomes opaque with its colour unchanged: bytes 10, 20, 30 give
    // 0xFF0A141E, and 70, 80, 90 at (1,1) give 0xFF46505A.
    EXPECT_EQ(PixelAt(*image, 0, 0), 0xFF0A141Eu);
    EXPECT_EQ(PixelAt(*image, 1, 1), 0xFF46505Au);
}

TEST(AlphaImageList, DecodesOncePerSizeAskedFor) {
    TsAlphaImageList list(nullptr, 16, 16);
    TsImgListItem& item = AddListItem(list, SolidPng(16, 16, 1, 2, 3, 255));
    list.GenerateStdList();
    // This first call decodes the item and caches a 16x16 copy. The rest of the test relies on
    // that cache.
    ASSERT_NE(list.CreateBitmap32(0, 16, 16), nullptr);
    // The file is gone, but the same size comes from the cached copy.
    SetItemData(item, "not a picture");
    auto again = list.CreateBitmap32(0, 16, 16);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(PixelAt(*again, 3, 3), 0xFF010203u);
    // Another size decodes the file again.
    EXPECT_THROW(list.CreateBitmap32(0, 8, 8), EInvalidGraphic);
}

// The 32x32 source is asked for at 16x16. Alpha is masked off, and only the green 200 (0xC8) is
// checked.
TEST(AlphaImageList, ScalesPicturesOfAnotherSize) {
    TsAlphaImageList list(nullptr, 16, 16);
    AddListItem(list, SolidPng(32, 32, 0, 200, 0, 255));
    list.GenerateStdList();
    auto image = list.CreateBitmap32(0, 16, 16);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 16);
    EXPECT_EQ(PixelAt(*image, 8, 8) & 0xFFFFFFu, 0x00C800u);
    TBitmap target(16, 16, pf32bit);
    // ImageListItemToBitmap fills a caller's bitmap. It returns false for index 1, since the list
    // has one item, and for a null target.
    EXPECT_TRUE(ImageListItemToBitmap(list, 0, &target));
    EXPECT_EQ(PixelAt(target, 8, 8) & 0xFFFFFFu, 0x00C800u);
    EXPECT_FALSE(ImageListItemToBitmap(list, 1, &target));
    EXPECT_FALSE(ImageListItemToBitmap(list, 0, nullptr));
}

// A picture without alpha of another size than the list's is drawn as one of the list's size
// is: opaque but for its corner's colour, whichever call decodes it first.
TEST(AlphaImageList, APictureWithoutAlphaOfAnotherSizeIsDrawnOpaque) {
    std::vector<std::uint8_t> samples;
    // An 8x8 picture of opaque red, three bytes per pixel.
    for (int i = 0; i < 8 * 8; ++i) samples.insert(samples.end(), {255, 0, 0});
    // 7 * 8 * 3 = 168 is the offset of the first pixel of the last row, which is then set to
    // white.
    const size_t corner = 7 * 8 * 3;  // bottom-left
    samples[corner] = samples[corner + 1] = samples[corner + 2] = 255;
    const std::string file = test::EncodePng(8, 8, samples, PNG_COLOR_TYPE_RGB);
    // The 4x4 list's first decode of the 8x8 file happens in Draw in one pass and in
    // CreateBitmap32 in the other. Both orders must give the same result.
    for (bool drawFirst : {true, false}) {
        SCOPED_TRACE(drawFirst ? "drawn first" : "made into a bitmap first");
        TsAlphaImageList list(nullptr, 4, 4);
        AddListItem(list, file);
        list.GenerateStdList();
        if (!drawFirst) {
            ASSERT_NE(list.CreateBitmap32(0, 4, 4), nullptr);
        }
        auto target = FilledBitmap(8, 8, kListBackdrop);
        // Drawn at (2,2) on the 8x8 backdrop, so (4,4) lies inside the 4x4 image.
        list.Draw(target->Canvas(), 2, 2, 0, true);
        const std::uint32_t middle = PixelAt(*target, 4, 4);
        // Channel n is byte n counted from the low end, so 2 is red and 1 is green. A high red and
        // a low green mean the red covers the grey instead of mixing with it.
        EXPECT_GT(test::ChannelOf(middle, 2), 0xF0) << std::hex << middle;
        EXPECT_LT(test::ChannelOf(middle, 1), 0x10) << std::hex << middle;
        auto image = list.CreateBitmap32(0, 4, 4);
        ASSERT_NE(image, nullptr);
        // (2,1) is not the corner, so it must be fully opaque in the bitmap as well.
        EXPECT_EQ(PixelAt(*image, 2, 1) >> 24, 0xFFu);
    }
}

TEST(AlphaImageList, DrawsBlendedWhateverTheEnabledState) {
    TsAlphaImageList list(nullptr, 4, 4);
    // Blue at alpha 128 over 0x40 grey. The backdrop's red channel drops to about half of 0x40,
    // checked as 0x20, and blue lands between 0x80 and 0xFF.
    AddListItem(list, SolidPng(4, 4, 0, 0, 255, 128));
    list.GenerateStdList();
    auto enabled = FilledBitmap(8, 8, kListBackdrop);
    auto disabled = FilledBitmap(8, 8, kListBackdrop);
    list.Draw(enabled->Canvas(), 2, 2, 0, true);
    list.Draw(disabled->Canvas(), 2, 2, 0, false);
    std::uint32_t mixed = PixelAt(*enabled, 3, 3);
    EXPECT_GT(test::ChannelOf(mixed, 0), 0x80);
    EXPECT_LT(test::ChannelOf(mixed, 0), 0xFF);
    EXPECT_EQ(test::ChannelOf(mixed, 2), 0x20);
    // (1,1) lies outside the 4x4 image drawn at (2,2).
    EXPECT_EQ(PixelAt(*enabled, 1, 1), kListBackdrop);
    // The disabled draw must match the enabled one pixel for pixel.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(PixelAt(*enabled, x, y), PixelAt(*disabled, x, y));
}

TEST(AlphaImageList, GrowingItemsRegeneratesAndAddedImagesGetAlpha) {
    TsAlphaImageList list(nullptr, 2, 2);
    AddListItem(list, SolidPng(2, 2, 9, 9, 9, 255));
    list.GenerateStdList();

    list.BeginItemsUpdate();
    AddListItem(list, SolidPng(2, 2, 7, 7, 7, 255));
    // During the update the new item is not yet built, so Count stays 1.
    EXPECT_EQ(list.Count(), 1);
    list.EndItemsUpdate(true);
    EXPECT_EQ(list.Count(), 2);

    // A picture added through the image list itself: magenta left column, red right.
    TBitmap added(2, 2, pf24bit);
    for (int y = 0; y < 2; ++y) {
        BYTE* row = added.ScanLine(y);
        // Pixel bytes are in blue, green, red order, so 255,0,255 is magenta and 0,0,255 is red.
        const BYTE magentaThenRed[6] = {255, 0, 255, 0, 0, 255};
        std::copy(magentaThenRed, magentaThenRed + 6, row);
    }
    // Add returns the new index 2. The list hears the change, so its magenta column gets alpha 0
    // while the red stays 0xFFFF0000.
    ASSERT_EQ(list.Add(&added, nullptr), 2);
    EXPECT_EQ(list.Count(), 3);
    TBitmap repaired;
    ASSERT_TRUE(list.GetBitmap(2, &repaired));
    EXPECT_EQ(PixelAt(repaired, 0, 0) >> 24, 0u);
    EXPECT_EQ(PixelAt(repaired, 1, 0), 0xFFFF0000u);
}

// A list made in code: items added between BeginItemsUpdate and EndItemsUpdate(true) show, and
// a list generated by hand while updating goes on hearing changes, so a picture added through
// the image list itself gets its magenta made transparent. Read back as drawn.
TEST(AlphaImageList, AListMadeInCodeBuildsItsItemsAndHearsLaterChanges) {
    constexpr std::uint32_t kBlue = 0xFF0000FFu;
    struct Case {
        const char* name;
        bool generateByHand;
    } cases[] = {{"generated while updating", true}, {"update ended with a change", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TsAlphaImageList list(nullptr, 2, 2);
        list.BeginItemsUpdate();
        AddListItem(list, SolidPng(2, 2, 0, 0, 255, 255));
        if (c.generateByHand)
            list.GenerateStdList();  // ends the update itself
        else
            list.EndItemsUpdate(true);
        // In both cases the item added during the update is built.
        ASSERT_EQ(list.Count(), 1);
        auto canvas = FilledBitmap(4, 2, kListBackdrop);
        list.Draw(canvas->Canvas(), 0, 0, 0, true);
        EXPECT_TRUE(SameColourWithinOne(PixelAt(*canvas, 1, 1), kBlue)) << std::hex << PixelAt(*canvas, 1, 1);

        // Magenta left column, red right.
        TBitmap added(2, 2, pf24bit);
        for (int y = 0; y < 2; ++y) {
            const BYTE magentaThenRed[6] = {255, 0, 255, 0, 0, 255};
            std::copy(magentaThenRed, magentaThenRed + 6, added.ScanLine(y));
        }
        // The hand-added picture gets index 1, after the one built item.
        ASSERT_EQ(list.Add(&added, nullptr), 1);
        // Drawn at x = 2, so canvas column 2 holds the magenta column and column 3 the red one.
        list.Draw(canvas->Canvas(), 2, 0, 1, true);
        EXPECT_EQ(PixelAt(*canvas, 2, 1) & 0xFFFFFFu, kListBackdrop & 0xFFFFFFu) << "magenta is transparent";
        EXPECT_TRUE(SameColourWithinOne(PixelAt(*canvas, 3, 1), 0xFFFF0000u));
    }
}

// A list its form reads without items: items added later show on the next change.
TEST(AlphaImageList, AListReadEmptyBuildsItemsAddedLater) {
    TsAlphaImageList list(nullptr, 2, 2);
    // Mimics a form reading the list: loading ends with Loaded and there are no items to build.
    list.BeginLoading();
    list.Loaded();
    EXPECT_EQ(list.Count(), 0);
    list.BeginItemsUpdate();
    AddListItem(list, SolidPng(2, 2, 9, 9, 9, 255));
    list.EndItemsUpdate(true);  // the change notification
    EXPECT_EQ(list.Count(), 1);
}

TEST(AlphaImageList, AssignCopiesItemsAndImages) {
    TsAlphaImageList source(nullptr, 4, 4);
    AddListItem(source, SolidPng(4, 4, 0, 0, 255, 255));
    AddListItem(source, ListIconFile(4, 0xFF00FF00u), ifICO);
    source.GenerateStdList();
    // The copy is made without sizes. Assign must bring the width, both items with their formats
    // and the built images, so CreateBitmap32 works on the copy without its own GenerateStdList.
    TsAlphaImageList copy(nullptr);
    copy.Assign(&source);
    EXPECT_EQ(copy.Width(), 4);
    EXPECT_EQ(copy.Items().Count(), 2);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Items().Items(1)->ImageFormat, ifICO);
    auto blue = copy.CreateBitmap32(0, 4, 4);
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(PixelAt(*blue, 1, 1), 0xFF0000FFu);
}

TEST(AlphaImageList, ABrokenItemFailsWithoutFreezingTheList) {
    TsAlphaImageList list(nullptr, 2, 2);
    // Bytes that do not form a valid picture, so building throws.
    TsImgListItem& item = AddListItem(list, "\x89PNG broken");
    EXPECT_THROW(list.GenerateStdList(), EInvalidGraphic);
    // After the failure the list must not stay inside an update. Fixing the data and generating
    // again builds the item, and a later EndItemsUpdate(true) still picks up a new one.
    SetItemData(item, SolidPng(2, 2, 1, 1, 1, 255));
    list.GenerateStdList();
    EXPECT_EQ(list.Count(), 1);
    AddListItem(list, SolidPng(2, 2, 2, 2, 2, 255));
    list.EndItemsUpdate(true);
    EXPECT_EQ(list.Count(), 2);
}

struct ListGlyphCase {
    const char* name;
    int frameIndex;
    int frameCount;
    std::uint32_t expected;  // the pixel at the frame's top-left corner
    // Width expected back in the SIZE out-parameter: 64 / 4 = 16 when the strip is split, or the
    // whole 64 when the count makes it one frame.
    int frameWidth;
};

class AlphaImageListGlyph : public testing::TestWithParam<ListGlyphCase> {};

TEST_P(AlphaImageListGlyph, DrawsTheChosenFrame) {
    const ListGlyphCase& c = GetParam();
    TsAlphaImageList list(nullptr, 64, 16);
    AddListItem(list, FourFramePng());
    list.GenerateStdList();
    auto target = FilledBitmap(80, 20, kListBackdrop);
    SIZE frame{};
    // Draws at (2,2) the frame chosen by frameIndex among frameCount equal slices of item 0, and
    // writes that frame's size into frame.
    DrawImageListGlyph(list, *target, 2, 2, 0, c.frameIndex, c.frameCount, false, 0, clNone, frame);
    EXPECT_EQ(frame.cx, c.frameWidth);
    EXPECT_EQ(frame.cy, 16);
    EXPECT_PRED2(SameColourWithinOne, PixelAt(*target, 2, 2) & 0xFFFFFFu, c.expected);
    // Row 17 is the frame's last row (2 + 16 - 1), and row 18 lies just below it.
    EXPECT_PRED2(SameColourWithinOne, PixelAt(*target, 2, 17) & 0xFFFFFFu, c.expected);
    EXPECT_EQ(PixelAt(*target, 2, 18), kListBackdrop);
    EXPECT_EQ(PixelAt(*target, 2 + c.frameWidth, 2), kListBackdrop);  // nothing right of the frame
    EXPECT_EQ(PixelAt(*target, 1, 2), kListBackdrop);
}

// Index 7 of 4 clamps to the last frame, yellow, and -3 to the first, red. A count of 0 or -5
// treats the whole strip as one frame, so its top-left is red and its width is 64.
INSTANTIATE_TEST_SUITE_P(Frames, AlphaImageListGlyph,
                         testing::Values(ListGlyphCase{"Second", 1, 4, 0x00FF00u, 16},
                                         ListGlyphCase{"PastTheLastIsTheLast", 7, 4, 0xFFFF00u, 16},
                                         ListGlyphCase{"NegativeIsTheFirst", -3, 4, 0xFF0000u, 16},
                                         ListGlyphCase{"NoFramesIsOne", 2, 0, 0xFF0000u, 64},
                                         ListGlyphCase{"NegativeCountIsOne", 0, -5, 0xFF0000u, 64}),
                         [](const testing::TestParamInfo<ListGlyphCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(AlphaImageListGlyphs, OtherListsDrawThroughTheFramework) {
    TImageList list(nullptr, 64, 16);
    TsAlphaImageList source(nullptr, 64, 16);
    AddListItem(source, FourFramePng());
    source.GenerateStdList();
    auto strip = source.CreateBitmap32(0, 64, 16);
    // A plain TImageList holding a copy of the strip, so the glyph call takes its other path.
    ASSERT_EQ(list.Add(strip.get(), nullptr), 0);
    auto target = FilledBitmap(40, 20, kListBackdrop);
    SIZE frame{};
    DrawImageListGlyph(list, *target, 3, 1, 0, 2, 4, false, 0, clNone, frame);
    EXPECT_EQ(frame.cx, 16);
    // Frame 2 of 4 is blue. Drawn at (3,1), it covers columns 3 to 18 and rows 1 to 16, so column
    // 19 keeps the backdrop.
    EXPECT_EQ(PixelAt(*target, 3, 1) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(PixelAt(*target, 18, 16) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(PixelAt(*target, 19, 1), kListBackdrop);
}

TEST(AlphaImageListGlyphs, DrawsOntoADeviceContext) {
    TsAlphaImageList list(nullptr, 64, 16);
    AddListItem(list, FourFramePng());
    list.GenerateStdList();
    auto target = FilledBitmap(80, 20, kListBackdrop);
    SIZE frame{};
    // Frame 3 of 4 (yellow) is drawn through the canvas handle at x = 4, covering columns 4 to 19.
    DrawImageListGlyphToDC(list, target->Canvas().Handle(), 4, 2, 0, 3, 4, false, 0, clNone, frame);
    EXPECT_EQ(frame.cx, 16);
    EXPECT_PRED2(SameColourWithinOne, PixelAt(*target, 4, 2) & 0xFFFFFFu, 0xFFFF00u);
    EXPECT_EQ(PixelAt(*target, 20, 2), kListBackdrop);
}

TEST(AlphaImageListRoutines, RepairAlphaFromCornerOnlyWithoutAlpha) {
    TBitmap plain(2, 2, pf32bit);
    // Every alpha byte is zero, so the bitmap counts as lacking alpha. Pixels equal to the
    // bottom-left colour 0x123456 get alpha 0, and the others get 0xFF.
    PixelAt(plain, 0, 1) = 0x123456;
    PixelAt(plain, 1, 1) = 0x123456;
    // (0,0) differs from the corner by one low bit, which is enough to make it opaque.
    PixelAt(plain, 0, 0) = 0x000001;
    RepairAlphaFromCorner(plain);
    EXPECT_EQ(PixelAt(plain, 0, 1), 0x00123456u);
    EXPECT_EQ(PixelAt(plain, 0, 0), 0xFF000001u);
    // (1,0) stayed zero, unlike the corner, so it becomes opaque black.
    EXPECT_EQ(PixelAt(plain, 1, 0), 0xFF000000u);

    TBitmap withAlpha(2, 2, pf32bit);
    // One nonzero alpha byte anywhere leaves the whole bitmap unchanged.
    PixelAt(withAlpha, 1, 0) = 0x01000000;
    RepairAlphaFromCorner(withAlpha);
    EXPECT_EQ(PixelAt(withAlpha, 0, 0), 0u);

    TBitmap oneRow(3, 1, pf32bit);
    // All three pixels are zero, the same as the corner, so each stays 0.
    RepairAlphaFromCorner(oneRow);
    EXPECT_EQ(PixelAt(oneRow, 2, 0), 0u);
}

TEST(AlphaImageListRoutines, IconsFromPngKeepAlphaAndMaskTheClearPixels) {
    // Pixel 0 is opaque red, pixel 1 fully clear, pixel 2 green at alpha 64 and pixel 3 opaque
    // blue.
    TStringStream stream(test::EncodePng(2, 2, {255, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 64, 0, 0, 255, 255}));
    TPNGGraphic png;
    png.LoadFromStream(stream);
    HICON icon = PngToIconOnColor(png, clWhite);
    ASSERT_NE(icon, nullptr);
    IconImage image;
    ASSERT_TRUE(GetIconImage(icon, image));
    EXPECT_EQ(image.color[0], 0xFFFF0000u);
    EXPECT_EQ(image.color[2], 0x4000FF00u);
    // The colours keep straight alpha, and only the fully clear pixel 1 is set in the mask.
    EXPECT_EQ(image.mask, (std::vector<std::uint8_t>{0, 1, 0, 0}));
    DestroyIcon(icon);

    HICON forced = PngToIcon(png, true);
    ASSERT_TRUE(GetIconImage(forced, image));
    // With true as its second argument, PngToIcon gives a different mask, with only the first
    // pixel set.
    EXPECT_EQ(image.mask, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    DestroyIcon(forced);
}

}  // namespace
}  // namespace parch
