/*
 * Draws every mask entry of the internal skin's tables onto one 32-bit sheet, saves it as an RGB
 * PNG to look at, and compares it pixel by pixel with a reference PNG in the source tree.
 * DrawSkinImagesSheet sizes the sheet from each mask's frame and band counts, then paints a white
 * background, frame lines and each cell over a checker board. WriteSheetPng turns the sheet's
 * four-byte pixels into three-byte rows for libpng. The test loads the embedded internal skin into
 * a manager so that its tables hold the masks and the master bitmap the sheet reads.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "resources/EmbeddedResources.h"
#include "skin/engine/acPNG.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

// One row per mask entry of the internal skin: its frames side by side, its bands one below the
// other, each cell on a checker board (so alpha shows) with a steel-blue frame line, in table
// order. The sheet shows what every entry cuts from its picture.
std::unique_ptr<TBitmap> DrawSkinImagesSheet(const TsSkinTables& tables) {
    // Gap in pixels around and between cells; the one-pixel frame lines sit inside it.
    constexpr int kGap = 4;
    int width = 0, height = kGap;
    // Sizing pass, where the widest row sets the width. For 3 frames 10 wide: 4 + 3 * (10 + 4) =
    // 46. Two bands 8 high add 2 * (8 + 4) + 4 = 28 to the height.
    for (const TsMaskData& mask : tables.Masks) {
        int frame = MaskFrameWidth(mask), band = MaskStateHeight(mask);
        width = std::max(width, kGap + mask.FrameCount * (frame + kGap));
        height += (mask.ExtraBands + 1) * (band + kGap) + kGap;
    }
    auto sheet = std::make_unique<TBitmap>(width, height, pf32bit);
    // Clips every write to the sheet, so frame lines drawn one pixel outside a cell never leave
    // the buffer.
    auto put = [&](int x, int y, std::uint32_t value) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            reinterpret_cast<std::uint32_t*>(sheet->ScanLine(y))[x] = value;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) put(x, y, 0xFFFFFFFFu);
    int top = kGap;
    for (const TsMaskData& mask : tables.Masks) {
        // A mask without its own picture cuts its cells from the skin's master bitmap.
        TBitmap& picture = mask.Picture ? *mask.Picture : *tables.MasterBitmap;
        int frame = MaskFrameWidth(mask), band = MaskStateHeight(mask);
        for (int b = 0; b <= mask.ExtraBands; ++b) {
            for (int f = 0; f < mask.FrameCount; ++f) {
                // Cells follow the source layout: frame f moves right and band b moves down.
                int left = kGap + f * (frame + kGap), cellTop = top + b * (band + kGap);
                for (int x = -1; x <= frame; ++x)
                    put(left + x, cellTop - 1, 0xFF4682B4u), put(left + x, cellTop + band, 0xFF4682B4u);
                for (int y = 0; y < band; ++y) {
                    put(left - 1, cellTop + y, 0xFF4682B4u);
                    put(left + frame, cellTop + y, 0xFF4682B4u);
                    // In the source, frames lie side by side from SourceRect.left and bands lie
                    // one below the other from SourceRect.top, each band MaskStateHeight rows
                    // tall.
                    const std::uint32_t* source =
                        reinterpret_cast<const std::uint32_t*>(picture.ScanLine(mask.SourceRect.top + b * band + y)) +
                        mask.SourceRect.left + f * frame;
                    for (int x = 0; x < frame; ++x) {
                        std::uint32_t pixel = source[x];
                        std::uint32_t checker = ((x / 4 + y / 4) & 1) ? 0xFFDDDDDDu : 0xFFFFFFFFu;
                        unsigned alpha = pixel >> 24;
                        std::uint32_t out = 0xFF000000u;
                        for (int c = 0; c < 3; ++c) {
                            // Only a mask's own 32-bit picture blends, and only where alpha is
                            // below 255. For p = 50, alpha = 128, k = 255 this gives 50 + 255 *
                            // 127 / 255 = 177.
                            unsigned p = (pixel >> (8 * c)) & 0xFF, k = (checker >> (8 * c)) & 0xFF;
                            // Pictures with alpha are premultiplied here.
                            unsigned v = mask.Picture && mask.Picture->PixelFormat() == pf32bit && alpha < 255
                                             ? p + k * (255 - alpha) / 255
                                             : p;
                            // Clamped, since p + k * (255 - alpha) / 255 can pass 255 when a
                            // colour is larger than its alpha allows.
                            out |= std::min(v, 255u) << (8 * c);
                        }
                        put(left + x, cellTop + y, out);
                    }
                }
            }
        }
        // Same step as the sizing pass, so each mask's rows start where its height was reserved.
        top += (mask.ExtraBands + 1) * (band + kGap) + kGap;
    }
    return sheet;
}

// Writes 8-bit RGB without alpha; a failed open stops the test before libpng is called.
void WriteSheetPng(TBitmap& sheet, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(sheet.Width()), static_cast<png_uint_32>(sheet.Height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(sheet.Width()) * 3);
    for (int y = 0; y < sheet.Height(); ++y) {
        const BYTE* line = sheet.ScanLine(y);
        for (int x = 0; x < sheet.Width(); ++x) {
            // Sheet pixels hold blue in byte 0 and red in byte 2, so the bytes are reversed into
            // the PNG's order.
            row[static_cast<size_t>(x) * 3] = line[x * 4 + 2];
            row[static_cast<size_t>(x) * 3 + 1] = line[x * 4 + 1];
            row[static_cast<size_t>(x) * 3 + 2] = line[x * 4];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// The sheet of the loaded internal skin equals the committed reference; the sheet drawn in this
// run is kept next to the test binary's working folder for looking at.
TEST(SkinImagesSheet, MatchesTheCommittedReference) {
    TsSkinManager manager;
    TsStoredSkin& stored = manager.InternalSkins().Add();
    stored.Name = kInternalSkinName;
    stored.Data = *ReadEmbeddedResource(kInternalSkinResource);
    manager.SetSkinName(kInternalSkinName);
    std::unique_ptr<TBitmap> drawn = DrawSkinImagesSheet(manager.Tables());
    TBitmap& sheet = *drawn;
    std::filesystem::create_directories("build");
    // Written before the comparison, so the sheet drawn in this run is there to look at even when
    // the test fails.
    WriteSheetPng(sheet, parch::test::PicturePath("skin_images.png"));

    TMemoryStream reference;
    reference.LoadFromFile(PARCH_SOURCE_DIR "/tests/skin/engine/skin_images.png");
    TPNGGraphic expected;
    expected.LoadFromStream(reference);
    // Sizes must agree first, because the loop indexes both scan lines with the sheet's width.
    ASSERT_EQ(expected.Width(), sheet.Width());
    ASSERT_EQ(expected.Height(), sheet.Height());
    for (int y = 0; y < sheet.Height(); ++y) {
        const BYTE* got = sheet.ScanLine(y);
        const BYTE* want = expected.ScanLine(y);
        // The fourth byte of each sheet pixel is skipped, so its three colour bytes meet the
        // reference's three bytes per pixel; the first mismatch stops the test and reports its
        // coordinates.
        for (int x = 0; x < sheet.Width(); ++x)
            ASSERT_EQ(std::memcmp(got + x * 4, want + x * 3, 3), 0) << x << "," << y;
    }
}

}  // namespace
}  // namespace parch
