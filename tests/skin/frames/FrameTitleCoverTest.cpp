// Whether the title hides the face painted under it: the frame image leaves the band unfilled
// when the answer is yes, so a yes must hold pixel for pixel. Each look of the title is painted
// twice, over different faces and backdrops; where the answer is yes the two must be the same.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "framework/Application.h"
#include "platform/display/HeadlessDisplay.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch::test {
namespace {

// Compares the full 32-bit pixels, alpha included, and stops at the first difference; an empty R
// counts as the same.
bool SameInside(TBitmap& a, TBitmap& b, const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (PixelAt(a, x, y) != PixelAt(b, x, y)) return false;
    return true;
}

// Each test starts from the internal skin; title stays -1 until a test looks up the FORMTITLE
// section, and PaintTitle paints that index, so a test must set it first.
class FrameTitleCoverTest : public ::testing::Test {
protected:
    void SetUp() override { LoadInternalSkin(manager); }

    // The title painted into R of a bitmap filled with Under, over a backdrop filled with Behind.
    std::unique_ptr<TBitmap> PaintTitle(int state, RECT r, std::uint32_t under, std::uint32_t behind) {
        // Both bitmaps are 200 by 30, so any band a case uses fits; pixels outside R keep the
        // Under colour.
        auto image = FilledBitmap(200, 30, under);
        auto backdropImage = FilledBitmap(200, 30, behind);
        TsBackgroundSource backdrop{backdropImage.get(), 0, 0, TransparentKey, true};
        PaintSkinSection(title, "FORMTITLE", backdrop, state, r, POINT{0, 0}, *image, &manager);
        return image;
    }

    HeadlessDisplay display{400, 300, 0};
    TApplication app;
    TsSkinManager manager;
    int title = -1;
};

TEST_F(FrameTitleCoverTest, AYesHoldsForEveryPixelOfTheBand) {
    // Set before any PaintTitle call, which paints the section this index names.
    title = GetSectionIndex(&manager, "FORMTITLE");
    ASSERT_GE(title, 0);
    TsSkinTables& tables = manager.Tables();
    TsGeneralData& section = tables.Sections[static_cast<size_t>(title)];
    ASSERT_FALSE(section.GradientArray.empty()) << "the internal skin's title is a gradient";
    // The FORM section's borders mask is lent to the title by the last two cases, which set its
    // CornerKind to 1 or 0.
    const int formMask = tables.Sections[static_cast<size_t>(GetSectionIndex(&manager, "FORM"))].BordersMaskIdx;
    ASSERT_TRUE(IsValidMaskIndex(tables, formMask));

    struct Case {
        const char* Name;
        std::function<void(TsGeneralData&)> Change;
        RECT Band;
        bool Hides;
    };
    // The band leaves three rows of the 30-row bitmap below it untouched.
    const RECT band{0, 0, 200, 27};
    const Case cases[] = {
        {"the skin's own title", [](TsGeneralData&) {}, band, true},
        {"see-through", [](TsGeneralData& s) { s.Transparency = s.HotTransparency = 40; }, band, false},
        {"a triangle gradient",
         [](TsGeneralData& s) {
             // Each case changes the plain and the Hot fields alike, so both states 0 and 1 meet
             // the change.
             for (auto* stops : {&s.GradientArray, &s.HotGradientArray})
                 for (TsGradStop& stop : *stops) stop.Mode = 2;
         },
         band, false},
        {"a gradient one row high", [](TsGeneralData&) {}, RECT{0, 4, 200, 5}, false},
        {"textured", [](TsGeneralData& s) { s.ImagePercent = s.HotImagePercent = 50; }, band, false},
        {"plain colour one row high", [](TsGeneralData& s) { s.GradientPercent = s.HotGradientPercent = 0; },
         RECT{0, 4, 200, 5}, true},
        {"a borders mask whose corners show the backdrop",
         [&](TsGeneralData& s) {
             s.BordersMaskIdx = formMask;
             tables.Masks[static_cast<size_t>(formMask)].CornerKind = 1;
         },
         band, false},
        {"a borders mask keeping its own corners",
         [&](TsGeneralData& s) {
             s.BordersMaskIdx = formMask;
             tables.Masks[static_cast<size_t>(formMask)].CornerKind = 0;
         },
         band, true},
    };
    // The changes write into the manager's own tables, so the section and the mask's corners are
    // saved here and put back after each case; otherwise a case would inherit the changes of the
    // ones before it.
    const TsGeneralData original = section;
    const std::int16_t originalCorners = tables.Masks[static_cast<size_t>(formMask)].CornerKind;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change(section);
        for (int state : {0, 1}) {
            auto image = FilledBitmap(200, 30, 0);
            const bool hides = SectionHidesWhatLiesBelow(title, state, c.Band, *image, &manager);
            EXPECT_EQ(hides, c.Hides) << "state " << state;
            // The two paints differ in both the face and the backdrop, so a title that truly hides
            // what lies below must leave the band identical; a no is not checked against the
            // pictures.
            auto first = PaintTitle(state, c.Band, 0xFF102030, 0xFF405060);
            auto second = PaintTitle(state, c.Band, 0xFFF0E0D0, 0xFFC0B0A0);
            if (hides) {
                EXPECT_TRUE(SameInside(*first, *second, c.Band)) << "state " << state << ": the face shows";
            }
        }
        section = original;
        tables.Masks[static_cast<size_t>(formMask)].CornerKind = originalCorners;
    }
}

// The title index is looked up but not checked here; the third call passes -1 on its own.
TEST_F(FrameTitleCoverTest, NoYesForWhatCannotBePainted) {
    title = GetSectionIndex(&manager, "FORMTITLE");
    auto image = FilledBitmap(200, 30, 0);
    // Right edge 201 lies one column past the 200-wide bitmap.
    EXPECT_FALSE(SectionHidesWhatLiesBelow(title, 0, RECT{0, 0, 201, 27}, *image, &manager)) << "past the bitmap";
    EXPECT_FALSE(SectionHidesWhatLiesBelow(title, 0, RECT{10, 0, 10, 27}, *image, &manager)) << "empty";
    EXPECT_FALSE(SectionHidesWhatLiesBelow(-1, 0, RECT{0, 0, 200, 27}, *image, &manager)) << "no section";
}

}  // namespace
}  // namespace parch::test
