#include <gtest/gtest.h>

#include "framework/Application.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/GdiObject.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

using test::FilledBitmap;
using test::PixelAt;

TEST(Backdrop, AnswersBecomeBackdrops) {
    TBitmap parent;
    TsBackgroundRequest request;
    request.Kind = 2;
    request.Bmp = &parent;
    request.X = 5;
    request.Y = -3;
    TsBackgroundSource source = BackdropFromQuery(request);
    EXPECT_TRUE(source.Valid);
    EXPECT_EQ(source.Bmp, &parent);
    EXPECT_EQ(source.X, 5);
    EXPECT_EQ(source.Color, TransparentKey);
    request.Kind = 1;
    request.Color = static_cast<std::uint32_t>(clBtnFace);
    source = BackdropFromQuery(request);
    EXPECT_FALSE(source.Valid);
    EXPECT_EQ(source.Bmp, nullptr);
    EXPECT_EQ(source.Color, ColorToRGB(clBtnFace));
}

// When nothing answers the question what lies behind: a control gives its colour (its Color
// property when it answers no colour either), a bare window the skin's global colour or the
// button face; a caller that asked for paint gets the control painted into its DC, shifted so
// that the asker's rectangle lines up, and a caller that asks the answerer to paint gets the
// colour filled in.
TEST(Backdrop, WhenNothingAnswersTheQueriesFallBack) {
    HeadlessDisplay display;
    TApplication app;
    TForm form(&app);
    form.SetBounds(0, 0, 200, 100);
    form.Show();
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 100, 60);
    panel->SetBevelOuter(bvNone);
    panel->SetParentBackground(false);
    panel->SetColor(clRed);
    display.PumpMessages();
    const auto face = static_cast<std::uint32_t>(ColorToRGB(clBtnFace));
    auto target = FilledBitmap(10, 10, 0xFF123456u);

    TsBackgroundRequest request;
    EXPECT_FALSE(GetControlBackdrop(request, *panel, false));
    EXPECT_EQ(request.Kind, 1);
    EXPECT_EQ(request.Color, 0x0000FFu);

    request = TsBackgroundRequest{};
    request.Bmp = target.get();
    request.DC = target->Canvas().Handle();
    request.R = RECT{0, 0, 4, 4};
    EXPECT_FALSE(GetControlBackdrop(request, *panel, true));
    EXPECT_EQ(PixelAt(*target, 2, 2) & 0xFFFFFFu, 0xFF0000u) << "the colour filled in";
    EXPECT_EQ(PixelAt(*target, 6, 6), 0xFF123456u);

    target = FilledBitmap(10, 10, 0xFF123456u);
    request = TsBackgroundRequest{};
    request.PaintIt = 1;
    request.DC = target->Canvas().Handle();
    request.X = 95;
    request.R = RECT{0, 0, 10, 10};
    EXPECT_FALSE(GetControlBackdrop(request, *panel, false));
    EXPECT_EQ(request.Kind, 0) << "painted, not answered";
    EXPECT_EQ(PixelAt(*target, 2, 2) & 0xFFFFFFu, 0xFF0000u) << "the panel's face at its column 97";
    EXPECT_EQ(PixelAt(*target, 7, 2), 0xFF123456u) << "beside the panel nothing is painted";

    request = TsBackgroundRequest{};
    EXPECT_FALSE(GetWndBackdrop(request, panel->Handle(), false));
    EXPECT_EQ(request.Kind, 1);
    EXPECT_EQ(request.Color, face);
    TsSkinManager manager;
    test::LoadSections(manager, {test::MakeSection("GLOBALINFO", 0x00406080, 0)});
    EXPECT_FALSE(GetWndBackdrop(request, panel->Handle(), false));
    EXPECT_EQ(request.Color, 0x00406080u);
}

TEST(Backdrop, KeyRunsLeaveTheRegion) {
    auto bitmap = FilledBitmap(5, 3, 0xFF808080u);
    PixelAt(*bitmap, 1, 0) = PixelAt(*bitmap, 2, 0) = TransparentKey;
    PixelAt(*bitmap, 4, 2) = TransparentKey;
    PixelAt(*bitmap, 0, 1) = 0xFFFF00FFu;  // opaque magenta is kept
    std::vector<RECT> runs;
    CollectColorRuns(runs, *bitmap, static_cast<TColor>(TransparentKey));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].left, 1);
    EXPECT_EQ(runs[0].right, 3);
    EXPECT_EQ(runs[1].top, 2);
    HRGN region = RegionFromBitmap(*bitmap, TransparentKey);
    EXPECT_FALSE(PtInRegion(region, 1, 0));
    EXPECT_FALSE(PtInRegion(region, 2, 0));
    EXPECT_TRUE(PtInRegion(region, 3, 0));
    EXPECT_TRUE(PtInRegion(region, 0, 1));
    EXPECT_FALSE(PtInRegion(region, 4, 2));
    DeleteObject(region);

    // A picture one row high is cut as any other.
    auto row = FilledBitmap(4, 1, 0xFF102030u);
    PixelAt(*row, 2, 0) = TransparentKey;
    runs.clear();
    CollectColorRuns(runs, *row, static_cast<TColor>(TransparentKey));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].left, 2);
    EXPECT_EQ(runs[0].right, 3);
}

}  // namespace
}  // namespace parch
