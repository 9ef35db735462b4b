// The show of a form through a layered copy of its picture, on the virtual clock: the frames'
// alphas, and that however the show ends the form is drawn again and nothing stays above it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/win/Clock.h"
#include "platform/win/Messages.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sSkinnedForms.h"
#include "tests/skin/engine/AnimationFixtures.h"

namespace parch {
namespace {

// These are the ways FakeAnimatedForm can fail: no picture at all, a throw while copying the
// picture, or a throw when the show is handed back.
enum class ShowFault { None, NoPicture, PictureThrows, DoneThrows };

// A form whose picture is a plain opaque bitmap of its size.
class FakeAnimatedForm final : public IAnimatedForm {
public:
    FakeAnimatedForm(TForm& form, ShowFault fault) : form_(form), fault_(fault) {}
    TCustomForm& AnimatedForm() override { return form_; }
    std::unique_ptr<TBitmap> CopyFormImage() override {
        if (fault_ == ShowFault::PictureThrows) throw std::runtime_error("no picture");
        if (fault_ == ShowFault::NoPicture) return nullptr;
        // It records whether skin painting is suspended at the moment the picture is taken and
        // runs the duringShow hook then. It then returns an opaque picture of the form's size
        // filled with 0xFF2040C0.
        suspendedDuringShow = SkinPaintingSuspended();
        if (duringShow) duringShow();
        auto picture = NewPf32Bitmap(form_.Width(), form_.Height());
        for (int y = 0; y < picture->Height(); ++y)
            for (int x = 0; x < picture->Width(); ++x)
                reinterpret_cast<std::uint32_t*>(picture->ScanLine(y))[x] = 0xFF2040C0u;
        return picture;
    }
    void ShowAnimationDone() override {
        // The call is counted before any throw, so doneCalls shows the hand-back was attempted
        // even when it fails.
        ++doneCalls;
        if (fault_ == ShowFault::DoneThrows) throw std::runtime_error("done failed");
    }
    int doneCalls = 0;
    bool suspendedDuringShow = false;
    std::function<void()> duringShow;

private:
    TForm& form_;
    ShowFault fault_;
};

std::uint32_t PixelOf(TBitmap& bitmap, int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(bitmap.ScanLine(y))[x];
}

enum class DialogFault { None, ChildrenThrow, CoverThrows };

// The dialog cache is filled with this face at alpha 0, so a face pixel that comes back with alpha
// 0xFF shows that the painting made it opaque.
constexpr std::uint32_t kFakeFace = 0xFF2040C0u;
constexpr COLORREF kFakeChild = RGB(200, 30, 40);

// A dialog whose cache is a flat face and whose children paint one colour over everything
// they are given.
class FakeAnimatedDialog final : public IAnimatedDialog {
public:
    FakeAnimatedDialog(TForm& form, DialogFault fault, POINT clientOffset, SIZE cacheSize)
        : form_(form), fault_(fault), offset_(clientOffset), cache_(NewPf32Bitmap(cacheSize.cx, cacheSize.cy)) {
        for (int y = 0; y < cache_->Height(); ++y)
            std::fill_n(reinterpret_cast<std::uint32_t*>(cache_->ScanLine(y)), cache_->Width(),
                        kFakeFace & 0x00FFFFFFu);
    }
    HWND DialogWindow() override { return form_.Handle(); }
    void RenderCache() override {
        ++renders;
        // It records whether an animation is marked running at the moment the cache is rendered.
        runningWhileRendered = AnimationRunning();
    }
    TBitmap* Cache() override { return cache_.get(); }
    POINT ClientOffset() override { return offset_; }
    void PaintChildWindows(HDC dc) override {
        if (fault_ == DialogFault::ChildrenThrow) throw std::runtime_error("child failed");
        // The fill reaches far past any window, so whatever limits the colour to the client comes
        // from the code that called it.
        RECT everywhere{-1000, -1000, 1000, 1000};
        HBRUSH brush = CreateSolidBrush(kFakeChild);
        FillRect(dc, &everywhere, brush);
        DeleteObject(brush);
    }
    std::unique_ptr<TForm> TakeCoverForm() override {
        if (fault_ == DialogFault::CoverThrows) throw std::runtime_error("no cover");
        return nullptr;
    }
    bool HasBorderWindow() override { return borderWindow; }
    bool borderWindow = false;
    int renders = 0;
    bool runningWhileRendered = false;

private:
    TForm& form_;
    DialogFault fault_;
    POINT offset_;
    std::unique_ptr<TBitmap> cache_;
};

class FormShowAnimation : public ::testing::Test {
protected:
    // A shown form, frozen as the show expects it.
    TForm& FrozenForm() {
        // The form is made borderless and 80 x 50 at (60, 40), shown with its messages pumped, and
        // then WM_SETREDRAW 0 stops it repainting itself. Each call reuses the fixture's form.
        form.SetBorderStyle(bsNone);
        form.SetBounds(60, 40, 80, 50);
        form.Show();
        display.PumpMessages();
        SendMessage(form.Handle(), WM_SETREDRAW, 0, 0);
        return form;
    }

    HeadlessDisplay display{400, 300, 0};
    TApplication app;
    TForm form{nullptr};
};

TEST_F(FormShowAnimation, FrameAlphasRiseToTheFinalAlphaInTimeDivTwelveSteps) {
    // The step count is time / 12. For 100 that gives 8 steps, each i * 255 / 8 rounded (31.875 to
    // 32, 127.5 to 128, up to 255), and the final alpha is repeated once, for 9 values. For 24 it
    // gives 2 steps, 100 and 200, then 200 again. Both 11 and 0 give no steps and no frames.
    EXPECT_EQ(FormShowAlphas(100, 255), (std::vector<int>{32, 64, 96, 128, 159, 191, 223, 255, 255}));
    EXPECT_EQ(FormShowAlphas(24, 200), (std::vector<int>{100, 200, 200}));
    EXPECT_TRUE(FormShowAlphas(11, 255).empty());
    EXPECT_TRUE(FormShowAlphas(0, 255).empty());
}

TEST_F(FormShowAnimation, TheShowTakesItsFramesOnTheClock) {
    struct Case {
        int time;
        std::uint64_t elapsed;
    } cases[] = {{100, 9 * 12}, {24, 3 * 12}, {11, 0}};
    for (const Case& c : cases) {
        FakeAnimatedForm animated(FrozenForm(), ShowFault::None);
        std::uint64_t start = GetTickCount64();
        AnimateFormShow(animated, c.time, 255, atAero);
        EXPECT_EQ(GetTickCount64() - start, c.elapsed) << c.time;
        EXPECT_EQ(animated.doneCalls, 1) << c.time;
        EXPECT_TRUE(IsWindowVisible(form.Handle())) << c.time;
        EXPECT_EQ(test::VisibleTopLevelWindowCount(), 1) << c.time;
        EXPECT_FALSE(SkinPaintingSuspended()) << c.time;
    }
}

TEST_F(FormShowAnimation, ThePictureStandsRightAboveTheFormUnderAWindowAboveIt) {
    FakeAnimatedForm animated(FrozenForm(), ShowFault::None);
    // The other form is shown later, so it stands directly above the form before the show starts.
    TForm other(nullptr);
    other.SetBorderStyle(bsNone);
    other.SetBounds(200, 200, 40, 40);
    other.Show();
    display.PumpMessages();
    ASSERT_EQ(GetWindow(other.Handle(), GW_HWNDNEXT), form.Handle());
    std::vector<bool> between;
    {
        // At each frame, the window directly under other must not be the form but must have the
        // form directly under it, so the picture lies between the two. A 36 ms show has 3 steps
        // plus the final frame, which gives four entries.
        test::WatchingFrames watching(display.Clock(), [&] {
            HWND below = GetWindow(other.Handle(), GW_HWNDNEXT);
            between.push_back(below != form.Handle() && GetWindow(below, GW_HWNDNEXT) == form.Handle());
        });
        AnimateFormShow(animated, 36, 255, atFading);
    }
    EXPECT_EQ(between, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(GetWindow(other.Handle(), GW_HWNDNEXT), form.Handle());
}

TEST_F(FormShowAnimation, HoweverTheShowEndsTheFormIsBackAndNothingStaysAboveIt) {
    struct Case {
        const char* name;
        ShowFault fault;
        bool throws;
    } cases[] = {{"no picture", ShowFault::NoPicture, false},
                 {"picture fails", ShowFault::PictureThrows, true},
                 {"hand-back fails", ShowFault::DoneThrows, true}};
    // A missing picture ends the show quietly, while the two throws pass out of AnimateFormShow.
    // In every case the form is left visible as the only visible top-level window, with painting
    // no longer suspended.
    for (const Case& c : cases) {
        FakeAnimatedForm animated(FrozenForm(), c.fault);
        if (c.throws)
            EXPECT_THROW(AnimateFormShow(animated, 100, 255, atFading), std::runtime_error) << c.name;
        else
            AnimateFormShow(animated, 100, 255, atFading);
        EXPECT_FALSE(SkinPaintingSuspended()) << c.name;
        EXPECT_TRUE(IsWindowVisible(form.Handle())) << c.name;
        EXPECT_EQ(test::VisibleTopLevelWindowCount(), 1) << c.name;
    }
}

TEST_F(FormShowAnimation, SkinPaintingIsSuspendedForTheShowAndAnOuterSuspensionOutlastsIt) {
    struct Case {
        const char* name;
        bool destroyedMidway;
        bool insideOuterSuspension;
    } cases[] = {{"plain show", false, false},
                 {"form destroyed midway", true, false},
                 {"show inside a skin switch", false, true}};
    for (const Case& c : cases) {
        TForm shown(nullptr);
        shown.SetBorderStyle(bsNone);
        shown.SetBounds(60, 40, 80, 50);
        shown.Show();
        display.PumpMessages();
        SendMessage(shown.Handle(), WM_SETREDRAW, 0, 0);
        FakeAnimatedForm animated(shown, ShowFault::None);
        // The hook runs while the picture is being copied, so the window is destroyed in the
        // middle of the show.
        if (c.destroyedMidway) animated.duringShow = [&] { DestroyWindow(shown.Handle()); };
        // An outer suspension still holds after the show ends, and only its own reset lifts it.
        // Without one, the show lifts the suspension it set even when its form was destroyed.
        std::optional<TsSkinPaintingSuspension> outer;
        if (c.insideOuterSuspension) outer.emplace();
        AnimateFormShow(animated, 100, 255, atFading);
        EXPECT_TRUE(animated.suspendedDuringShow) << c.name;
        EXPECT_EQ(SkinPaintingSuspended(), c.insideOuterSuspension) << c.name;
        outer.reset();
        EXPECT_FALSE(SkinPaintingSuspended()) << c.name;
    }
}

// ---- Dialogs

TEST_F(FormShowAnimation, ADialogsChildrenArePaintedAtItsClientOffsetAndClippedToItsClient) {
    FrozenForm();  // an 80 x 50 window standing in for the dialog
    // With client offset (4, 6) and an 80 x 50 window, the client covers cache pixels (4, 6) to
    // (83, 55), and the points one past each edge keep the face. Those face pixels come back at
    // alpha 0xFF although the cache was filled at alpha 0, because with no border window the whole
    // picture is made opaque.
    FakeAnimatedDialog dialog(form, DialogFault::None, POINT{4, 6}, SIZE{100, 70});
    TBitmap& cache = *dialog.Cache();
    PaintDialogToBitmap(dialog, cache, false);
    // This is the child colour as a cache pixel: opaque, with red, green and blue from the high
    // byte down to the low.
    const std::uint32_t child =
        0xFF000000u | (GetRValue(kFakeChild) << 16) | (GetGValue(kFakeChild) << 8) | GetBValue(kFakeChild);
    const struct {
        int x, y;
        std::uint32_t want;
    } points[] = {{3, 6, kFakeFace},   {4, 5, kFakeFace},   {4, 6, child},      {83, 55, child},
                  {84, 55, kFakeFace}, {83, 56, kFakeFace}, {99, 69, kFakeFace}};
    for (const auto& p : points) EXPECT_EQ(PixelOf(cache, p.x, p.y), p.want) << p.x << "," << p.y;
}

// A dialog hidden without a close command is painted onto its rendered picture: with a border
// window that picture holds the soft shadow round the dialog, which must keep its alpha (made
// opaque it shows as a dark band on the first frame of the hide).
TEST_F(FormShowAnimation, ADialogsPaintedPictureIsOpaqueOnlyOverItsClientWithABorderWindow) {
    FrozenForm();
    const std::uint32_t shadow = 0x40102030u;
    const struct {
        const char* what;
        bool borderWindow;
        std::uint32_t outsideClient;
    } cases[] = {{"border window: the shadow keeps its alpha", true, shadow},
                 {"no border window: the whole picture is opaque", false, shadow | 0xFF000000u}};
    for (const auto& c : cases) {
        FakeAnimatedDialog dialog(form, DialogFault::None, POINT{4, 6}, SIZE{100, 70});
        dialog.borderWindow = c.borderWindow;
        TBitmap& cache = *dialog.Cache();
        // The whole cache is refilled with a translucent shadow at alpha 0x40 before painting.
        // Client pixels turn opaque in both cases, so only the pixels outside the client tell the
        // cases apart.
        for (int y = 0; y < cache.Height(); ++y)
            std::fill_n(reinterpret_cast<std::uint32_t*>(cache.ScanLine(y)), cache.Width(), shadow);
        PaintDialogToBitmap(dialog, cache, false);
        EXPECT_EQ(PixelOf(cache, 4, 6) >> 24, 0xFFu) << c.what;
        EXPECT_EQ(PixelOf(cache, 83, 55) >> 24, 0xFFu) << c.what;
        for (POINT p : {POINT{0, 0}, POINT{3, 6}, POINT{84, 55}, POINT{99, 69}})
            EXPECT_EQ(PixelOf(cache, p.x, p.y), c.outsideClient) << c.what << " at " << p.x << "," << p.y;
    }
}

TEST_F(FormShowAnimation, ADialogCopiedFromTheScreenGetsItsClientAsShownAndOpaque) {
    FrozenForm();
    // Redraw is turned back on so that the form paints its green, RGB(10, 220, 90), onto the
    // screen the copy reads.
    SendMessage(form.Handle(), WM_SETREDRAW, 1, 0);
    form.SetColor(static_cast<TColor>(RGB(10, 220, 90)));
    form.Repaint();
    display.PumpMessages();
    FakeAnimatedDialog dialog(form, DialogFault::None, POINT{4, 6}, SIZE{100, 70});
    TBitmap& cache = *dialog.Cache();
    PaintDialogToBitmap(dialog, cache, true);
    // 0xFF0ADC5A is that green made opaque: 0x0A red, 0xDC green and 0x5A blue. The pixel outside
    // keeps alpha 0, unlike the painted path, which makes the whole picture opaque when there is
    // no border window.
    EXPECT_EQ(PixelOf(cache, 4, 6), 0xFF0ADC5Au);
    EXPECT_EQ(PixelOf(cache, 83, 55), 0xFF0ADC5Au);
    EXPECT_EQ(PixelOf(cache, 84, 56), kFakeFace & 0x00FFFFFFu);  // outside the client: untouched
}

TEST_F(FormShowAnimation, HoweverADialogsShowOrHideEndsNothingStaysAndTheFlagIsDown) {
    struct Case {
        const char* name;
        DialogFault fault;
        bool show;
    } cases[] = {{"show, children fail", DialogFault::ChildrenThrow, true},
                 {"hide, children fail", DialogFault::ChildrenThrow, false},
                 {"hide, cover fails", DialogFault::CoverThrows, false}};
    // A failing child paint or cover form throws out of the show or the hide. Afterwards skin
    // painting is not suspended and no hide animation is running; a failed show still leaves the
    // form visible, and a failed hide leaves no top-level window visible.
    for (const Case& c : cases) {
        FakeAnimatedDialog dialog(FrozenForm(), c.fault, POINT{0, 0}, SIZE{80, 50});
        if (c.show)
            EXPECT_THROW(AnimateDialogShow(dialog, 100, 255, atFading), std::runtime_error) << c.name;
        else
            EXPECT_THROW(AnimateDialogHide(dialog, 100, atFading), std::runtime_error) << c.name;
        EXPECT_FALSE(SkinPaintingSuspended()) << c.name;
        EXPECT_FALSE(HideAnimationRunning()) << c.name;
        if (c.show) {
            EXPECT_TRUE(IsWindowVisible(form.Handle())) << c.name;
        }
        EXPECT_EQ(test::VisibleTopLevelWindowCount(), c.show ? 1 : 0) << c.name;
    }
}

TEST_F(FormShowAnimation, ADialogsShowAndHideMarkTheAnimationRunningAndAnOuterMarkOutlastsThem) {
    struct Case {
        const char* name;
        bool show;
        bool insideOuterMark;
    } cases[] = {{"show", true, false}, {"hide", false, false}, {"show inside another", true, true}};
    for (const Case& c : cases) {
        FakeAnimatedDialog dialog(FrozenForm(), DialogFault::None, POINT{0, 0}, SIZE{80, 50});
        std::optional<TsAnimationRunningScope> outer;
        if (c.insideOuterMark) outer.emplace();
        if (c.show)
            AnimateDialogShow(dialog, 60, 255, atFading);
        else
            AnimateDialogHide(dialog, 60, atFading);
        // The cache is rendered while the animation is marked running. An outer mark keeps
        // AnimationRunning true after the show or hide, and only resetting it clears the flag.
        EXPECT_TRUE(dialog.runningWhileRendered) << c.name;
        EXPECT_EQ(AnimationRunning(), c.insideOuterMark) << c.name;
        outer.reset();
        EXPECT_FALSE(AnimationRunning()) << c.name;
        // Up to ten 12 ms ticks let a hide that is still running finish before the next case
        // builds its dialog.
        for (int i = 0; i < 10 && HideAnimationRunning(); ++i) {
            display.AdvanceTime(12);
            display.PumpMessages();
        }
    }
}

TEST_F(FormShowAnimation, ADialogShowTakesItsFramesAndRendersItsCacheOnce) {
    // A 60 ms show has 5 steps plus the final frame, 6 frames of 12 ms each, and the cache is
    // rendered once for all of them.
    FakeAnimatedDialog dialog(FrozenForm(), DialogFault::None, POINT{0, 0}, SIZE{80, 50});
    const std::uint64_t start = GetTickCount64();
    AnimateDialogShow(dialog, 60, 255, atAero);
    EXPECT_EQ(GetTickCount64() - start, 6u * 12u);
    EXPECT_EQ(dialog.renders, 1);
    EXPECT_TRUE(IsWindowVisible(form.Handle()));
    EXPECT_EQ(test::VisibleTopLevelWindowCount(), 1);
    EXPECT_FALSE(SkinPaintingSuspended());
}

}  // namespace
}  // namespace parch
