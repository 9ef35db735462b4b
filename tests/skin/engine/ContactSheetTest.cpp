/*
 * Paints every section of the internal skin, in every state, into one striped sheet and compares
 * it pixel by pixel with a committed PNG. Each section gets a row and each state a column, and
 * each column holds a wide cell and a tall cell. Every cell is painted into its own 32-bit cache
 * over the stripes beneath it, the wide one gets the section's name and the tall one the check
 * glyph, and the cache is then copied back opaque. The sheet is saved before the comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "platform/display/PngFile.h"
#include "platform/gdi/TextLayout.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sVclUtils.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

using test::PixelAt;

// Every section of the internal skin in every state, at a wide and a tall size, each painted
// into its own cache over the striped sheet behind it.
std::unique_ptr<TBitmap> DrawContactSheet(TsSkinManager& manager) {
    // cellWidth = 120+6+48+6 = 180 and rowHeight = 64+6 = 70, so 4 states and 10 sections give a
    // 726 x 706 sheet.
    constexpr int kGap = 6, kWide = 120, kWideH = 32, kTall = 48, kTallH = 64;
    const TsSkinTables& tables = manager.Tables();
    // Starting at 1 keeps at least one column even when every StateCount is 0, as the state loop
    // below also does.
    int states = 1;
    for (const TsGeneralData& section : tables.Sections) states = std::max(states, section.StateCount);
    int cellWidth = kWide + kGap + kTall + kGap;
    int width = kGap + states * cellWidth;
    int rowHeight = kTallH + kGap;
    int height = kGap + static_cast<int>(tables.Sections.size()) * rowHeight;
    auto sheet = test::StripedBackdrop(width, height);
    // The glyph is drawn only when CheckGlyph[0] is a valid mask index; otherwise the tall cells
    // show just the section.
    int glyphIndex = tables.ConstData.CheckGlyph[0];
    const TsMaskData* glyph =
        IsValidMaskIndex(tables, glyphIndex) ? &tables.Masks[static_cast<size_t>(glyphIndex)] : nullptr;
    for (size_t index = 0; index < tables.Sections.size(); ++index) {
        const TsGeneralData& section = tables.Sections[index];
        int top = kGap + static_cast<int>(index) * rowHeight;
        for (int state = 0; state < std::max(1, section.StateCount); ++state) {
            int left = kGap + state * cellWidth;
            // Both cells share the row's top, so below the 32-high wide cell the stripes stay as
            // drawn.
            for (auto [x, w, h] : {std::tuple{left, kWide, kWideH}, std::tuple{left + kWide + kGap, kTall, kTallH}}) {
                auto cache = NewPf32Bitmap(w, h);
                // The backdrop source is the sheet at the cell's own place, so see-through parts
                // of a section show the stripes that lie there.
                PaintSkinSection(static_cast<int>(index), section.SectionName,
                                 InitBackgroundSource(sheet.get(), x, top), state, RECT{0, 0, w, h}, POINT{0, 0},
                                 *cache, &manager);
                if (w == kWide) {
                    // A fixed font name and height keep the text pixels stable against the
                    // reference. state > 0 is passed as the text's flag.
                    cache->Canvas().Font().SetName("DejaVu Sans");
                    cache->Canvas().Font().SetHeight(-11);
                    WriteSectionTextOnBitmap(*cache, section.SectionName, false, RECT{0, 0, w, h},
                                             DT_CENTER | DT_VCENTER | DT_SINGLELINE, static_cast<int>(index), state > 0,
                                             &manager);
                } else if (glyph) {
                    // The glyph frame is centred in the cell, and the cache itself serves as its
                    // backdrop.
                    DrawMaskGlyph(*cache, POINT{(w - MaskFrameWidth(*glyph)) / 2, (h - MaskStateHeight(*glyph)) / 2},
                                  state, 1, *glyph, InitBackgroundSource(cache.get(), 0, 0));
                }
                // Alpha is forced to 0xFF, so the sheet is opaque whatever alpha the section left
                // in its cache.
                for (int y = 0; y < h; ++y)
                    for (int cx = 0; cx < w; ++cx)
                        PixelAt(*sheet, x + cx, top + y) = PixelAt(*cache, cx, y) | 0xFF000000u;
            }
        }
    }
    return sheet;
}

// The sheet drawn in this run is kept in build/ for looking at; it must equal the committed one.
TEST(ContactSheet, InternalSkinMatchesTheCommittedReference) {
    TsSkinManager manager;
    test::LoadInternalSkin(manager);
    ASSERT_FALSE(manager.Tables().Sections.empty());
    auto sheet = DrawContactSheet(manager);
    // Saving before comparing leaves the picture of a failing run to look at.
    ASSERT_TRUE(SavePng(sheet->Handle(), parch::test::PicturePath("skin_contact_sheet.png")));
    auto reference = test::ReadPngFile(PARCH_SOURCE_DIR "/tests/skin/engine/skin_contact_sheet.png");
    ASSERT_TRUE(reference);
    // Sizes are checked first so that the pixel loop stays inside both bitmaps, and it stops at
    // the first differing pixel and reports its x,y.
    ASSERT_EQ(reference->Width(), sheet->Width());
    ASSERT_EQ(reference->Height(), sheet->Height());
    for (int y = 0; y < sheet->Height(); ++y)
        for (int x = 0; x < sheet->Width(); ++x)
            ASSERT_EQ(PixelAt(*sheet, x, y), PixelAt(*reference, x, y)) << x << "," << y;
}

}  // namespace
}  // namespace parch
