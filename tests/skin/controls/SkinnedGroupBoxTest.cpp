// The skinned group box: where its caption band lies, the client area it leaves, margins that
// repaint, and the face it paints over its parent.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "skin/controls/sGroupBox.h"
#include "skin/controls/sPanel.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/CommonDataFixtures.h"

namespace parch {
namespace {

class SkinnedGroupBox : public FormFixture {
protected:
    void SetUp() override {
        test::LoadSections(manager,
                           {test::MakeSection("GROUPBOX", 0x00C000, 0), test::MakeSection("CHECKBOX", 0xC00000, 0)});
        form = MakeForm(300, 200);
        form->SetColor(static_cast<TColor>(0x0000FF));
        Show(form);
        box = Child<TsGroupBox>(form, 10, 10, 200, 100);
        box->SetText("Output Folder");
        display.PumpMessages();
    }
    int CaptionTextWidth() {
        TCanvas& canvas = box->SkinData().CacheBitmap->Canvas();
        canvas.Font().Assign(box->Font());
        return canvas.TextWidth(box->Text());
    }

    TsSkinManager manager;
    TForm* form = nullptr;
    TsGroupBox* box = nullptr;
};

TEST_F(SkinnedGroupBox, CaptionBandByLayoutMarginsAndWidth) {
    const int tw = CaptionTextWidth();
    struct Case {
        const char* what;
        TsGroupCaptionLayout layout;
        int captionWidth;
        int left;
        int right;
    };
    const Case cases[] = {
        {"left", clTopLeft, 0, 6, 6 + tw + 8},
        {"centre", clTopCenter, 0, (200 - tw - 4 - 6) / 2, (200 - tw - 4 - 6) / 2 + tw + 8},
        {"right", clTopRight, 0, 200 - tw - 8 - 6, 200 - 6},
        {"fixed width left", clTopLeft, 60, 8, 70},
        {"fixed width right", clTopRight, 60, 200 - 60 - 2 - 6, 200 - 60 - 2 - 6 + 62},
    };
    for (const Case& c : cases) {
        box->SetCaptionLayout(c.layout);
        box->SetCaptionWidth(c.captionWidth);
        RECT band = box->CaptionRect();
        EXPECT_EQ(band.left, c.left) << c.what;
        EXPECT_EQ(band.right, c.right) << c.what;
        EXPECT_EQ(band.top, 0) << c.what;
    }
}

TEST_F(SkinnedGroupBox, NegativeYOffsetLiftsTheBandAndTheClientArea) {
    auto* child = Child<TPanel>(box, 0, 0, 50, 20);
    child->SetAlign(alTop);
    const int topBefore = child->Top();
    const RECT bandBefore = box->CaptionRect();
    box->SetCaptionYOffset(-5);
    box->Realign();
    EXPECT_EQ(box->CaptionRect().top, -5);
    EXPECT_EQ(box->CaptionRect().bottom, bandBefore.bottom - 5);
    EXPECT_EQ(child->Top(), topBefore - 5);
}

TEST_F(SkinnedGroupBox, SettingAMarginToItsValueStillRepaints) {
    box->SkinData().BackgroundDirty = false;
    int paints = 0;
    TWndMethod inherited = box->WindowProc;
    box->WindowProc = [&](TMessage& message) {
        if (message.Msg == WM_PAINT) ++paints;
        inherited(message);
    };
    box->CaptionMargin().SetValue(0, box->CaptionMargin().Left());
    display.PumpMessages();
    EXPECT_GT(paints, 0);
    box->WindowProc = inherited;
}

TEST_F(SkinnedGroupBox, FaceStartsHalfwayDownTheBandWithTheCaptionOnItsOwnBand) {
    display.PumpMessages();
    auto shown = test::ScreenImage(*form, *box);
    const RECT band = box->CaptionRect();
    const int frameTop = (band.bottom - band.top) / 2;
    // Above the frame: the form; below: the section; the band, behind a parent that answers
    // with a colour, takes that colour.
    EXPECT_EQ(test::PixelAt(*shown, 195, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(test::PixelAt(*shown, 195, frameTop + 2) & 0xFFFFFF, 0x00C000u);
    EXPECT_EQ(test::PixelAt(*shown, band.left + 1, band.top + 1) & 0xFFFFFF, 0xFF0000u);
    // The caption itself: dark ink of the section's font colour (black) on the band.
    int ink = 0;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = band.left; x < band.right; ++x) ink += test::ChannelOf(test::PixelAt(*shown, x, y), 2) < 96;
    EXPECT_GT(ink, 20);
}

// A section of the caption's own lies behind the caption band; a caption given a fixed width it
// does not fit into ends in an ellipsis (its last columns of ink are the dots at the foot of the
// text, not a letter cut through).
TEST_F(SkinnedGroupBox, TheCaptionBandTakesItsOwnSectionAndAFixedWidthEndsInAnEllipsis) {
    std::vector<TsGeneralData>& sections = manager.Tables().Sections;
    sections.push_back(test::MakeSection("CAPBAND", 0xE0E0E0, 0));
    box->SetCaptionSkin("CAPBAND");
    box->SetCaptionWidth(40);
    box->SkinData().BackgroundDirty = true;
    auto shown = test::RepaintedImage(display, *form, *box);
    const RECT band = box->CaptionRect();
    EXPECT_EQ(test::PixelAt(*shown, band.left + 1, band.top + 1) & 0xFFFFFF, 0xE0E0E0u) << "the caption's section";
    int rightmost = -1;
    for (int x = band.left; x < band.right; ++x)
        for (int y = band.top; y < band.bottom; ++y)
            if (test::ChannelOf(test::PixelAt(*shown, x, y), 1) < 0x60) rightmost = x;
    ASSERT_GT(rightmost, band.left);
    int top = band.bottom, bottom = band.top;
    for (int x = rightmost - 1; x <= rightmost; ++x)
        for (int y = band.top; y < band.bottom; ++y)
            if (test::ChannelOf(test::PixelAt(*shown, x, y), 1) < 0x60) top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_LE(bottom - top, 3) << "rows " << top << ".." << bottom;
}

// Every change of what the box shows reaches the screen. After each change the box as repainted
// must be the box as painted from a cache rebuilt from scratch, and must differ from what it
// showed before.
TEST_F(SkinnedGroupBox, AKeptCacheFollowsEveryChangeOfWhatTheBoxShows) {
    auto repaintWhole = [&] { return test::RepaintedImage(display, *form, *box); };
    test::ExpectKeptCachesFollow(
        {
            {"caption", [&] { box->SetText("Image"); }},
            {"size", [&] { box->SetBounds(10, 10, 180, 90); }},
            {"font", [&] { box->Font().SetSize(box->Font().Size() + 6); }},
            {"caption width", [&] { box->SetCaptionWidth(30); }},
            {"parent's colour", [&] { form->SetColor(static_cast<TColor>(0x00FFFF)); }},
            {"section", [&] { box->SkinData().SetSkinSection("CHECKBOX"); }},
        },
        repaintWhole, [&] { display.PumpMessages(); }, [&] { box->SkinData().BackgroundDirty = true; });
}

// A panel of a plain colour answers the box with that colour: the box makes its picture anew at
// every paint (a mark put into its cache is painted over), keeps it only when the old picture is
// asked for, and follows the panel when its colour changes.
TEST_F(SkinnedGroupBox, OnAFlatPanelTheBoxMakesItsPictureAtEveryPaintAndFollowsThePanel) {
    auto* panel = Child<TsPanel>(form, 0, 0, 280, 180);
    panel->SkinData().SetSkinSection("CHECKBOX");
    box->SetParent(panel);
    auto repaintWhole = [&] { return test::RepaintedImage(display, *form, *box); };
    repaintWhole();
    for (bool keepOld : {false, true}) {
        SCOPED_TRACE(keepOld ? "old picture asked for" : "plain repaint");
        test::PixelAt(*box->SkinData().CacheBitmap, 150, 60) = 0xFF00FF00u;
        box->SkinData().PaintUrgent = keepOld;
        const bool markShown = (test::PixelAt(*repaintWhole(), 150, 60) & 0xFFFFFF) == 0x00FF00u;
        box->SkinData().PaintUrgent = false;
        EXPECT_EQ(markShown, keepOld);
    }

    test::ExpectKeptCachesFollow(
        {{"panel's colour",
          [&] {
              panel->SkinData().SetCustomColor(true);
              panel->SetColor(static_cast<TColor>(0x00FFFF));
          }}},
        repaintWhole, [&] { display.PumpMessages(); }, [&] { box->SkinData().BackgroundDirty = true; });
}

// The box is painted from a picture made anew at each paint, so whatever part of it a paint is
// owed, the screen shows the box as a paint of the whole would: after each change, left to the
// messages alone, the screen equals the box rebuilt from scratch and repainted whole.
TEST_F(SkinnedGroupBox, EveryChangeReachesTheWholeBoxUnasked) {
    manager.Tables().Sections.push_back(test::MakeSection("CAPBAND", 0xE0E0E0, 0));
    auto* inside = Child<TPanel>(box, 20, 40, 60, 30);
    test::ExpectShownAtOnce(
        {
            {"caption", [&] { box->SetText("Image"); }},
            {"caption layout", [&] { box->SetCaptionLayout(clTopRight); }},
            {"caption margin", [&] { box->CaptionMargin().SetValue(0, 12); }},
            {"caption offset", [&] { box->SetCaptionYOffset(4); }},
            {"caption section", [&] { box->SetCaptionSkin("CAPBAND"); }},
            {"caption width", [&] { box->SetCaptionWidth(30); }},
            {"font", [&] { box->Font().SetSize(box->Font().Size() + 6); }},
            {"size", [&] { box->SetBounds(10, 10, 180, 90); }},
            {"parent's colour", [&] { form->SetColor(static_cast<TColor>(0x00FFFF)); }},
            {"child moved", [&] { inside->SetBounds(60, 45, 60, 30); }},
            {"section", [&] { box->SkinData().SetSkinSection("CHECKBOX"); }},
        },
        {true, true, true, true, true, true, true, true, true, false, true},
        [&] { return test::ScreenImage(*form, *box); }, [&] { display.PumpMessages(); },
        [&] {
            box->SkinData().BackgroundDirty = true;
            return test::RepaintedImage(display, *form, *box);
        });
}

}  // namespace
}  // namespace parch
