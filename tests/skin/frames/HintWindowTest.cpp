// Hint windows on the headless screen: placement at the monitor's edges, the fade-in on the
// virtual clock, the styles that show nothing, and a manager or frame gone before its window.

#include <cmath>
#include <vector>

#include "framework/Scrolling.h"
#include "platform/os/ProcedureTable.h"
#include "platform/win/Clock.h"
#include "platform/win/ProcedureEntries.h"
#include "skin/engine/sPixelBlend.h"
#include "tests/skin/engine/AnimationFixtures.h"
#include "tests/skin/frames/HintFixture.h"

namespace parch::test {
namespace {

// Drives hint windows created without an owner through the HintFixture's manager, display and app.
// Each test sets a look with UsePlainLook or the manager's HintKind, moves the mouse on the
// headless display, and calls ActivateHint or CalcHintRect. It then reads back the window
// rectangle, Corner(), IsHintShowing() or pixels of the screen. The placement cases are a table
// run by one parameterised test, and the fade test counts the virtual clock's sleeps during
// ActivateHint. Most activations pass kHintBox, a 120 x 60 size at the origin, so only the mouse
// and the edge rules decide where the window lands.
constexpr RECT kHintBox{0, 0, 120, 60};

// Maps a style to its window class; every style not listed here, hsSimply included, gets the plain
// rectangle window.
std::unique_ptr<TsCustomHintWindow> MakeHintWindow(TsHintStyle style) {
    switch (style) {
        case hsComics: return std::make_unique<TsComicsHintWindow>(nullptr);
        case hsEllipse: return std::make_unique<TsEllipseHintWindow>(nullptr);
        case hsBalloon: return std::make_unique<TsBalloonHintWindow>(nullptr);
        default: return std::make_unique<TsSimplyHintWindow>(nullptr);
    }
}

// One placement case: Name becomes the test's suffix, MousePos is set as the manager's
// DefaultMousePos, Mouse is the cursor point, Expected the window's screen rectangle and Corner
// what Corner() must report.
struct HintPlacementCase {
    const char* Name;
    TsHintStyle Style;
    TsMousePosition MousePos;
    POINT Mouse;
    RECT Expected;
    int Corner;
};

// Screen 800 x 600, hint 120 x 60. The rectangle hint drops 16 pixels below the cursor and
// is pushed inside the monitor; the tail styles flip to the other side of the mouse point.
const HintPlacementCase kHintPlacementCases[] = {
    {"SimplyInTheMiddle", hsSimply, mpLeftTop, {300, 200}, {300, 216, 420, 276}, 0},
    {"SimplyAtTheBottom", hsSimply, mpLeftTop, {300, 580}, {300, 540, 420, 600}, 1},
    {"SimplyAtTheRight", hsSimply, mpLeftTop, {760, 200}, {680, 216, 800, 276}, 2},
    {"SimplyBottomRight", hsSimply, mpLeftTop, {760, 580}, {680, 540, 800, 600}, 3},
    {"SimplyTopLeftFromRightBottom", hsSimply, mpRightBottom, {40, 30}, {0, 0, 120, 60}, 0},
    {"ComicsInTheMiddle", hsComics, mpLeftTop, {300, 200}, {300, 200, 420, 260}, 0},
    {"ComicsAtTheBottom", hsComics, mpLeftTop, {300, 580}, {300, 520, 420, 580}, 1},
    {"ComicsAtTheRight", hsComics, mpLeftTop, {760, 200}, {640, 200, 760, 260}, 2},
    {"EllipseBottomRight", hsEllipse, mpLeftTop, {760, 580}, {640, 520, 760, 580}, 3},
    {"EllipseAtTheTopFromLeftBottom", hsEllipse, mpLeftBottom, {300, 30}, {300, 0, 420, 60}, 0},
    {"BalloonAtTheLeftFromRightTop", hsBalloon, mpRightTop, {50, 200}, {0, 200, 120, 260}, 0},
    {"BalloonRightBottomStays", hsBalloon, mpRightBottom, {400, 300}, {280, 240, 400, 300}, 3},
};

class HintPlacementTest : public HintFixture, public ::testing::WithParamInterface<HintPlacementCase> {};

// Worked cases: at the bottom the simple hint would reach 580 + 16 + 60 = 656, past 600, so it is
// pushed up to 540..600; comics at the right flips left of the mouse, 760 - 120 = 640; comics at
// the bottom flips above it, 580 - 60 = 520.
TEST_P(HintPlacementTest, KeepsTheHintOnTheMonitorAndFlipsItsCorner) {
    const HintPlacementCase& c = GetParam();
    UsePlainLook(c.Style, clYellow);
    manager->DefaultMousePos = c.MousePos;
    display.MoveMouse(c.Mouse.x, c.Mouse.y);
    auto window = MakeHintWindow(c.Style);
    window->ActivateHint(kHintBox, "hint");
    RECT placed;
    // GetWindowRect gives screen coordinates, the same space as the display's 800 x 600 monitor
    // the expectations use.
    GetWindowRect(window->Handle(), &placed);
    EXPECT_EQ(placed.left, c.Expected.left);
    EXPECT_EQ(placed.top, c.Expected.top);
    EXPECT_EQ(placed.right, c.Expected.right);
    EXPECT_EQ(placed.bottom, c.Expected.bottom);
    EXPECT_EQ(window->Corner(), c.Corner);
    EXPECT_TRUE(window->IsHintShowing());
}

// Each case's Name becomes the suffix of its generated test, so a failure names the edge it
// checks.
INSTANTIATE_TEST_SUITE_P(Edges, HintPlacementTest, ::testing::ValuesIn(kHintPlacementCases),
                         [](const auto& info) { return std::string(info.param.Name); });

using HintFadeTest = HintFixture;

TEST_F(HintFadeTest, FadesInOver31StepsOf8MsAndAShownHintChangesAtOnce) {
    UsePlainLook(hsSimply, static_cast<TColor>(RGB(255, 0, 0)));
    // Transparency 20 leaves 80 percent opacity, which finalAlpha below turns into lround(80 *
    // 2.55) = 204 of 255.
    manager->HintKind().Transparency = 20;
    manager->Animated = true;
    display.MoveMouse(100, 100);
    const POINT probe{160, 146};  // inside the body (the hint drops 16 pixels)
    // The desktop's red under the probe, sampled before any window exists, is the background every
    // fade step blends against.
    int desktopRed = GetRValue(HintScreenPixels().At(probe.x, probe.y));
    std::vector<int> reds;
    std::vector<std::uint64_t> firstSleeps, secondSleeps;
    auto window = MakeHintWindow(hsSimply);
    {
        // Each frame the watcher sees appends the probe's red channel, so reds holds one sample
        // per fade step; the watcher also keeps the sleeps asked of the virtual clock until it
        // goes out of scope.
        WatchingFrames watching(display.Clock(),
                                [&] { reds.push_back(GetRValue(HintScreenPixels().At(probe.x, probe.y))); });
        window->ActivateHint(kHintBox, "");
        firstSleeps = watching.Watcher().Sleeps();
        window->ActivateHint(kHintBox, "");  // visible already: no fade
        secondSleeps = watching.Watcher().Sleeps();
    }

    // 31 sleeps of 8 ms each, about 248 ms of virtual time for the whole fade.
    ASSERT_EQ(firstSleeps.size(), 31u);
    for (std::uint64_t ms : firstSleeps) EXPECT_EQ(ms, 8u);
    // The sleep list is cumulative, so still holding 31 entries proves the second activation slept
    // not once.
    EXPECT_EQ(secondSleeps.size(), 31u);
    const int finalAlpha = static_cast<int>(std::lround(80 * 2.55));
    for (size_t k = 0; k < reds.size(); ++k) {
        // Alpha grows linearly to 204: step 1 gives lround(204 / 31) = 7, step 31 gives 204; the
        // expected red is the integer blend of the hint's 255 over desktopRed, allowed 2 levels of
        // rounding.
        int alpha = static_cast<int>(std::lround((k + 1) * (finalAlpha / 31.0)));
        int expected = (255 * alpha + desktopRed * (255 - alpha)) / 255;
        EXPECT_NEAR(reds[k], expected, 2) << "step " << k + 1;
    }
    // After the watcher is gone the screen must hold the full 204 blend, not an intermediate step.
    EXPECT_NEAR(GetRValue(HintScreenPixels().At(probe.x, probe.y)),
                (255 * finalAlpha + desktopRed * (255 - finalAlpha)) / 255, 2);
}

// A transparency above 100 must leave the probe at the desktop colour while the window still
// reports itself showing, not come out as a partial opacity.
TEST_F(HintFadeTest, TransparencyBeyond100ShowsNothingInsteadOfWrappingRound) {
    UsePlainLook(hsSimply, static_cast<TColor>(RGB(255, 0, 0)));
    manager->HintKind().Transparency = 120;
    display.MoveMouse(100, 100);
    COLORREF desktop = HintScreenPixels().At(160, 146);
    auto window = MakeHintWindow(hsSimply);
    window->ActivateHint(kHintBox, "");
    EXPECT_TRUE(window->IsHintShowing());
    EXPECT_EQ(HintScreenPixels().At(160, 146), desktop);
}

using HintManagerTest = HintFixture;

// Without the layered-window calls the hint is painted over a copy of the screen under it.
TEST_F(HintManagerTest, WithoutLayeredWindowsTheHintPaintsOverTheScreenCopy) {
    UsePlainLook(hsComics, static_cast<TColor>(RGB(0, 200, 0)));
    display.MoveMouse(200, 200);
    // Sampled before the window exists; the comparison below requires the screen copy to reproduce
    // this colour where the hint body is not drawn.
    COLORREF desktop = HintScreenPixels().At(203, 203);
    // With the library unregistered, creation, activation and the pumped paint all run without the
    // layered-window calls; RegisterWindowSystemProcedures brings them back before the assertions.
    UnregisterLibrary("user32");
    auto window = MakeHintWindow(hsComics);
    window->ActivateHint(kHintBox, "");
    display.PumpMessages();
    RegisterWindowSystemProcedures();
    ASSERT_TRUE(window->IsHintShowing());
    EXPECT_FALSE(GetWindowLongPtr(window->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
    HintScreenPixels screen;
    // With the mouse at 200,200 the comics hint spans 200..320 by 200..260, as in the table's
    // middle case, so 260,240 lies in its green body and 318,202 inside the window but outside the
    // drawn shape.
    EXPECT_EQ(screen.At(260, 240), RGB(0, 200, 0));  // inside the body, below the tail zone
    EXPECT_EQ(screen.At(318, 202), desktop);         // the top-right corner beside the tail
}

TEST_F(HintManagerTest, StyleNoneShowsNothingAndStandardGivesTheFrameworkWindow) {
    // hsNone keeps the app's hint class as TsSimplyHintWindow yet takes the manager out of
    // Current, and a window activated then stays hidden.
    manager->HintKind().SetStyle(hsNone);
    EXPECT_EQ(app.HintWindowClass().ClassName, "TsSimplyHintWindow");
    EXPECT_EQ(TsHintManager::Current(), nullptr);
    auto window = MakeHintWindow(hsSimply);
    window->ActivateHint(kHintBox, "not shown");
    EXPECT_FALSE(window->IsHintShowing());
    manager->HintKind().SetStyle(hsStandard);
    EXPECT_EQ(app.HintWindowClass().ClassName, "THintWindow");
    // Returning to a drawn style both sets that style's class and makes the manager Current again.
    manager->HintKind().SetStyle(hsBalloon);
    EXPECT_EQ(app.HintWindowClass().ClassName, "TsBalloonHintWindow");
    EXPECT_EQ(TsHintManager::Current(), manager.get());
}

TEST_F(HintManagerTest, AWindowOutlivingItsManagerFallsBackToTheFrameworkHint) {
    UsePlainLook(hsComics, clYellow);
    auto window = MakeHintWindow(hsComics);
    // Destroying the manager must clear Current, restore the framework's hint class and remove the
    // app's OnShowHint before the window itself goes.
    manager.reset();
    EXPECT_EQ(TsHintManager::Current(), nullptr);
    EXPECT_EQ(app.HintWindowClass().ClassName, "THintWindow");
    EXPECT_FALSE(app.OnShowHint);
    THintWindow framework(nullptr);
    // Orphaned, the skinned window measures text exactly as a framework THintWindow does, and its
    // ActivateHint shows nothing.
    RECT own = window->CalcHintRect(300, "text");
    RECT expected = framework.CalcHintRect(300, "text");
    EXPECT_EQ(own.right, expected.right);
    EXPECT_EQ(own.bottom, expected.bottom);
    window->ActivateHint(kHintBox, "text");
    EXPECT_FALSE(window->IsHintShowing());
}

TEST_F(HintManagerTest, TheWindowTakesTheHandedOutFrameSoTheNextHintMeasuresItsText) {
    UsePlainLook(hsSimply, clYellow);
    // The handler allocates the frame with new; ShowHintHandler leaves it pending, and the window
    // that next calls CalcHintRect takes it, sizing the hint to the frame's 90 x 40 bounds.
    manager->OnShowHint = [](std::string&, bool&, THintInfo&, TFrame*& frame) {
        frame = new TFrame(nullptr);
        frame->SetBounds(0, 0, 90, 40);
    };
    THintInfo info;
    info.HintPos = {10, 10};
    std::string text = "words";
    bool canShow = true;
    manager->ShowHintHandler(text, canShow, info);
    ASSERT_NE(PendingHintFrame(), nullptr);
    auto window = MakeHintWindow(hsSimply);
    RECT withFrame = window->CalcHintRect(300, text);
    EXPECT_EQ(PendingHintFrame(), nullptr);
    EXPECT_EQ(withFrame.right, 90);
    EXPECT_EQ(withFrame.bottom, 40);
    window->ActivateHint(withFrame, text);  // paints the frame once and frees it
    // With the frame spent, the same text is measured as text, so the width differs from the
    // frame's 90.
    RECT withText = window->CalcHintRect(300, text);
    EXPECT_NE(withText.right, 90);
    window->ActivateHint(withText, text);
    EXPECT_TRUE(window->IsHintShowing());
}

TEST_F(HintManagerTest, HandlerMovingTheHintPlacesItThere) {
    UsePlainLook(hsSimply, clYellow);
    // The position the handler writes into the hint info is kept by the manager for the next
    // activation.
    manager->OnShowHint = [](std::string&, bool&, THintInfo& info, TFrame*&) { info.HintPos = {200, 150}; };
    THintInfo info;
    info.HintPos = {10, 10};
    std::string text = "x";
    bool canShow = true;
    manager->ShowHintHandler(text, canShow, info);
    auto window = MakeHintWindow(hsComics);
    manager->HintKind().SetStyle(hsComics);
    window->ActivateHint(kHintBox, text);
    RECT placed;
    GetWindowRect(window->Handle(), &placed);
    EXPECT_EQ(placed.left, 200);
    EXPECT_EQ(placed.top, 150);
    // After one use the stored position is reset to -1, so later hints go back to following the
    // mouse.
    EXPECT_EQ(manager->HintPos().x, -1);  // used once
}

TEST_F(HintManagerTest, TheEllipseGrowsToHoldItsBoxButAnEmptyBoxDoesNot) {
    UsePlainLook(hsComics, clYellow);
    manager->HTMLMode = true;
    const std::string text = "A text wider than fifty pixels";
    RECT tail = MakeHintWindow(hsComics)->CalcHintRect(0, text);
    manager->HintKind().SetStyle(hsEllipse);
    RECT ellipse = MakeHintWindow(hsEllipse)->CalcHintRect(0, text);
    double w = tail.right, h = tail.bottom;
    // The ellipse grows each side by the gap d between the box's diagonal and its width: for a 200
    // x 60 box d = 208.81 - 200 = 8.81, adding lround(200 * 8.81 / 60) = 29 to the width and
    // lround(8.81 * 60 / 200) = 3 to the height.
    double d = std::sqrt(w * w + h * h) - w;
    EXPECT_EQ(ellipse.right, tail.right + std::lround(w * d / h));
    EXPECT_EQ(ellipse.bottom, tail.bottom + std::lround(d * h / w));

    TsHintKind& kind = manager->HintKind();
    // With margins and tail offset zeroed, an empty text measures 50 by 0 and no growth is added
    // to it.
    kind.MarginH = kind.MarginV = kind.ExOffset = 0;
    RECT empty = MakeHintWindow(hsEllipse)->CalcHintRect(0, "");
    EXPECT_EQ(empty.right, 50);
    EXPECT_EQ(empty.bottom, 0);
}

TEST_F(HintManagerTest, PresetsFillTheLookAndCustomKeepsIt) {
    // A preset only takes effect on ApplyPredefinitions; shComicsGradient fills style, radius,
    // tail offset, full gradient and shadow, and switches the app's hint class to match.
    manager->SetPredefinitions(shComicsGradient);
    manager->ApplyPredefinitions();
    TsHintKind& kind = manager->HintKind();
    EXPECT_EQ(kind.Style(), hsComics);
    EXPECT_EQ(kind.Radius, 21);
    EXPECT_EQ(kind.ExOffset, 24);
    EXPECT_EQ(kind.GradientPercent, 100);
    EXPECT_TRUE(kind.ShadowEnabled());
    EXPECT_EQ(app.HintWindowClass().ClassName, "TsComicsHintWindow");
    kind.Radius = 3;
    // shCustom applies nothing, so the radius set by hand survives.
    manager->SetPredefinitions(shCustom);
    manager->ApplyPredefinitions();
    EXPECT_EQ(kind.Radius, 3);
    // The test requires both setters to leave their values unchanged here: blur stays 0 and the
    // shadow colour black.
    kind.SetBlur(9);
    kind.SetShadowColor(clRed);
    EXPECT_EQ(kind.Blur(), 0);
    EXPECT_EQ(kind.ShadowColor(), clBlack);
}

TEST_F(HintManagerTest, AGradientThatCannotBeReadIsSwitchedOffAtTheFirstPaint) {
    UsePlainLook(hsSimply, clYellow);
    manager->HintKind().GradientData = "x";
    manager->HintKind().GradientPercent = 50;
    TBitmap bitmap(20, 20, pf32bit);
    // The unreadable gradient is found during this paint, which zeroes GradientPercent so the
    // gradient is not used again.
    manager->PaintBackground(bitmap, {0, 0, 20, 20});
    EXPECT_EQ(manager->HintKind().GradientPercent, 0);
}

// A texture share asked for without a texture to tile paints the colour: the body would keep
// whatever the bitmap held before, mixed with the colour.
TEST_F(HintManagerTest, ATextureShareWithoutATexturePaintsTheColour) {
    UsePlainLook(hsSimply, clYellow);
    for (int percent : {1, 50, 100}) {
        SCOPED_TRACE(percent);
        manager->HintKind().TexturePercent = percent;
        TBitmap bitmap(20, 20, pf32bit);
        // The bitmap is pre-filled green so that any pixel the paint leaves untouched, or mixes
        // with old content, fails the yellow check.
        FillBitmapRect32(bitmap, RECT{0, 0, 20, 20}, clGreen);
        manager->PaintBackground(bitmap, {0, 0, 20, 20});
        for (POINT p : {POINT{0, 0}, POINT{10, 10}, POINT{19, 19}})
            EXPECT_EQ(ColorToRGB(bitmap.Canvas().Pixels(p.x, p.y)), ColorToRGB(clYellow)) << p.x << "," << p.y;
    }
}

}  // namespace
}  // namespace parch::test
