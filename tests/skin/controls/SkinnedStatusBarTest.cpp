// The skinned status bar: panels framed or divided, the simple text, owner-drawn panels, the
// size grip, children left to paint themselves, and printing that gives the caller's DC back.

#include <gtest/gtest.h>

#include <string>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/GdiObject.h"
#include "platform/win/Compositor.h"
#include "platform/win/StatusBarClass.h"
#include "skin/controls/sStatusBar.h"
#include "skin/engine/sSkinnedForms.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

using test::PixelAt;

constexpr std::uint32_t kBarFace = 0x00303030;  // BGR as the skin stores it
constexpr std::uint32_t kFacePixel = 0x303030;  // RGB in a pixel
constexpr std::uint32_t kDividerPixel = 0x606060;
constexpr std::uint32_t kGripPixel = 0xFF0000;

class SkinnedStatusBar : public ::testing::Test {
protected:
    void SetUp() override {
        test::LoadSections(manager,
                           {test::MakeSection("STATUSBAR", kBarFace, 0), test::MakeSection("DIVIDER", 0x00606060, 0),
                            test::MakeSection("GLOBALINFO", 0, 0), test::MakeSection("PANELBAR", kBarFace, 0)});
        // The divider's borders mask: 4 pixels wide in all.
        manager.Tables().Masks.push_back(test::MakeMask(manager, "DIVIDER", "BORDERSMASK", 6, 6, 2));
        form.SetBounds(0, 0, 400, 200);
        form.Show();
    }

    TsStatusBar* NewBar(int panels, bool grip) {
        auto* bar = new TsStatusBar(&form);
        bar->SetParent(&form);
        bar->SetBounds(0, 100, 300, 24);
        bar->SetSizeGrip(grip);
        const int widths[] = {80, 70, 50};
        for (int i = 0; i < panels; ++i) {
            TStatusPanel* panel = bar->Panels().Add();
            panel->SetWidth(widths[i]);
        }
        bar->HandleNeeded();
        return bar;
    }

    // A grip image of 10 x 10 blue pixels in the master bitmap.
    void AddGrip() {
        auto& master = manager.Tables().MasterBitmap;
        master = test::FilledBitmap(10, 20, 0xFFFF0000u);
        for (int y = 10; y < 20; ++y)
            for (int x = 0; x < 10; ++x) PixelAt(*master, x, y) = 0xFF000000u;  // its mask: all glyph
        TsMaskData grip;
        grip.SectionName = "GLOBALINFO";
        grip.KeyName = "GRIPIMAGE";
        grip.SourceRect = RECT{0, 0, 10, 20};
        grip.FrameCount = 1;
        grip.ExtraBands = 1;
        grip.OwnerManager = &manager;
        manager.Tables().Masks.push_back(std::move(grip));
        manager.Tables().ConstData.GripImage = static_cast<int>(manager.Tables().Masks.size()) - 1;
    }

    std::unique_ptr<TBitmap> Printed(TsStatusBar& bar) {
        auto target = test::FilledBitmap(bar.Width(), bar.Height(), 0xFF123456u);
        SendMessage(bar.Handle(), WM_PRINT, reinterpret_cast<WPARAM>(target->Canvas().Handle()), PRF_CLIENT);
        return target;
    }

    void SaveWindow(const std::string& path) {
        HBITMAP picture = CaptureWindow(form.Handle());
        EXPECT_TRUE(SavePng(picture, path));
        DeleteObject(picture);
    }

    HeadlessDisplay display;
    TApplication app;
    TsSkinManager manager;
    TForm form{&app};
};

TEST_F(SkinnedStatusBar, DividersFollowEveryPanelButTheLast) {
    struct Case {
        bool grip;
        std::vector<int> dividerColumns;  // right edge of the panel inset by 1, minus half the divider, minus 1
    };
    // Panels 80 and 70 wide: rects inset by 1 end at 79 and 149; the divider is 4 wide.
    for (const Case& c : {Case{false, {79 - 2 - 1, 149 - 2 - 1}}, Case{true, {79 - 2 - 1, 149 - 2 - 1}}}) {
        TsStatusBar* bar = NewBar(3, c.grip);
        ASSERT_TRUE(bar->SkinData().IsSkinned());
        auto picture = Printed(*bar);
        int dividers = 0;
        for (int x = 0; x < bar->Width(); ++x)
            if ((PixelAt(*picture, x, 12) & 0xFFFFFF) == kDividerPixel) ++dividers;
        EXPECT_EQ(dividers, 4 * static_cast<int>(c.dividerColumns.size())) << c.grip;
        for (int column : c.dividerColumns)
            for (int x = column; x < column + 4; ++x)
                EXPECT_EQ(PixelAt(*picture, x, 12) & 0xFFFFFF, kDividerPixel) << x;
        EXPECT_EQ(PixelAt(*picture, 1, 0) & 0xFFFFFF, kFacePixel) << "the divider keeps off the top row";
        delete bar;
    }
}

TEST_F(SkinnedStatusBar, PanelTextsAndSimpleTextAreWritten) {
    TsStatusBar* bar = NewBar(2, false);
    auto inkIn = [](TBitmap& picture, RECT r) {
        int ink = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) ink += (PixelAt(picture, x, y) & 0xFFFFFF) != kFacePixel;
        return ink;
    };
    EXPECT_EQ(inkIn(*Printed(*bar), RECT{4, 3, 60, 20}), 0);
    bar->Panels().Items(0)->SetText("Ready");
    EXPECT_GT(inkIn(*Printed(*bar), RECT{4, 3, 60, 20}), 0) << "panel text";
    EXPECT_EQ(inkIn(*Printed(*bar), RECT{84, 3, 140, 20}), 0);

    bar->SetSimpleText("Processing: a.pdf");
    bar->SetSimplePanel(true);
    auto simple = Printed(*bar);
    EXPECT_GT(inkIn(*simple, RECT{84, 3, 140, 20}), 0) << "the simple text runs over the panels";
    for (int x = 0; x < bar->Width(); ++x)
        ASSERT_NE(PixelAt(*simple, x, 1) & 0xFFFFFF, kDividerPixel) << "no dividers in the simple case, " << x;
    delete bar;
}

TEST_F(SkinnedStatusBar, OwnerDrawnPanelGetsTheCacheThroughTheCanvasAndNoText) {
    TsStatusBar* bar = NewBar(2, false);
    TStatusPanel* panel = bar->Panels().Items(1);
    panel->SetText("never shown");
    panel->SetStyle(psOwnerDraw);
    RECT given{};
    int calls = 0;
    bar->OnDrawPanel = [&](TStatusBar* sender, TStatusPanel* drawn, const RECT& r) {
        ++calls;
        EXPECT_EQ(drawn, panel);
        given = r;
        sender->Canvas().Brush().SetColor(static_cast<TColor>(0x0000FF00));
        sender->Canvas().FillRect(RECT{r.left, r.top, r.left + 10, r.bottom});
    };
    auto picture = Printed(*bar);
    EXPECT_GE(calls, 1);
    // The last panel reaches the bar's end; the rectangle is inset by 1.
    EXPECT_EQ(given.left, 81);
    EXPECT_EQ(given.right, bar->Width() - 1);
    EXPECT_EQ(PixelAt(*picture, 85, 12) & 0xFFFFFF, 0x00FF00u);
    for (int x = 95; x < bar->Width() - 10; ++x)
        ASSERT_EQ(PixelAt(*picture, x, 12) & 0xFFFFFF, kFacePixel) << "no text for an owner-drawn panel, " << x;
    delete bar;
}

TEST_F(SkinnedStatusBar, GripSitsInTheCornerAndTheLastPanelStopsShortOfIt) {
    AddGrip();
    TsStatusBar* bar = NewBar(1, true);
    const int right = bar->Width() - 1, bottom = bar->Height() - 1;
    auto picture = Printed(*bar);
    EXPECT_EQ(PixelAt(*picture, right - 9, bottom - 9) & 0xFFFFFF, kGripPixel);
    EXPECT_EQ(PixelAt(*picture, right, bottom) & 0xFFFFFF, kGripPixel);
    EXPECT_EQ(PixelAt(*picture, right - 10, bottom) & 0xFFFFFF, kFacePixel);
    bar->SetSizeGrip(false);
    bar->SkinData().BackgroundDirty = true;
    EXPECT_EQ(PixelAt(*Printed(*bar), right, bottom) & 0xFFFFFF, kFacePixel);
    delete bar;
}

TEST_F(SkinnedStatusBar, ChildControlsKeepTheirPlaceOnTheBar) {
    TsStatusBar* bar = NewBar(2, false);
    auto* child = new TsPanel(&form);
    child->SetParent(bar);
    child->SetBounds(100, 2, 40, 20);
    child->SkinData().SetSkinSection("DIVIDER");
    display.PumpMessages();
    auto screen = test::ScreenImage(form, *bar);
    EXPECT_EQ(PixelAt(*screen, 120, 12) & 0xFFFFFF, kDividerPixel) << "the child shows";
    EXPECT_EQ(PixelAt(*screen, 20, 12) & 0xFFFFFF, kFacePixel) << "the bar around it";
    delete bar;
}

TEST_F(SkinnedStatusBar, PrintingWithABorderGivesTheDCBackAsItCame) {
    TsStatusBar* bar = NewBar(2, false);
    bar->SetBorderWidth(3);
    auto target = test::FilledBitmap(400, 100, 0xFF000000u);
    HDC dc = target->Canvas().Handle();
    RECT clipBefore{}, clipAfter{};
    GetClipBox(dc, &clipBefore);
    SendMessage(bar->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_NONCLIENT);
    POINT origin{-1, -1};
    GetViewportOrgEx(dc, &origin);
    GetClipBox(dc, &clipAfter);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    EXPECT_EQ(clipAfter.right, clipBefore.right);
    EXPECT_EQ(clipAfter.bottom, clipBefore.bottom);
    // The client area was painted at the border's offset.
    EXPECT_EQ(PixelAt(*target, 3 + 5, 3 + 5) & 0xFFFFFF, kFacePixel);
    delete bar;
}

// A bar along the form's bottom edge lies wholly inside the form: its cache is copied on a
// repaint, not rebuilt, and every change of what the bar shows (its font and enabled state too)
// still reaches the screen.
// A bar whose corner lies on its form's bottom edge counts as partly outside the form: its picture
// is made anew at every paint, and every change shows.
TEST_F(SkinnedStatusBar, ABarAlongTheFormsBottomIsRebuiltAtEveryPaintAndFollowsChanges) {
    TsStatusBar* bar = NewBar(2, false);
    bar->SetAlign(alBottom);
    auto repaintWhole = [&] { return test::RepaintedImage(display, form, *bar); };
    repaintWhole();
    // A mark put into the cache shows only when the cache is copied as it stands.
    PixelAt(*bar->SkinData().CacheBitmap, 200, 12) = 0xFF00FF00u;
    EXPECT_NE(PixelAt(*repaintWhole(), 200, 12) & 0xFFFFFF, 0x00FF00u);
    // Inside the form, away from its edges, the bar is whole and keeps its picture.
    bar->SetAlign(alNone);
    bar->SetBounds(0, 50, 300, 24);
    repaintWhole();
    PixelAt(*bar->SkinData().CacheBitmap, 200, 12) = 0xFF00FF00u;
    EXPECT_EQ(PixelAt(*repaintWhole(), 200, 12) & 0xFFFFFF, 0x00FF00u);
    bar->SetAlign(alBottom);

    test::ExpectKeptCachesFollow(
        {
            {"panel text", [&] { bar->Panels().Items(0)->SetText("Ready"); }},
            {"panel width", [&] { bar->Panels().Items(0)->SetWidth(140); }},
            {"form size", [&] { form.SetBounds(0, 0, 500, 260); }},
            {"simple text",
             [&] {
                 bar->SetSimpleText("Processing: a.pdf");
                 bar->SetSimplePanel(true);
             }},
            {"font", [&] { bar->Font().SetHeight(-20); }},
            {"disabled", [&] { bar->SetEnabled(false); }},
        },
        repaintWhole, [&] { display.PumpMessages(); }, [&] { bar->SkinData().BackgroundDirty = true; });
    delete bar;
}

// A paint shows exactly what a print draws, and leaves no custom-paint state behind.
TEST_F(SkinnedStatusBar, APaintShowsTheSkinnedPictureOnScreen) {
    TsStatusBar* bar = NewBar(3, true);
    AddGrip();
    bar->Panels().Items(0)->SetText("Ready");
    bar->Panels().Items(1)->SetText("3 of 7");
    auto shown = test::RepaintedImage(display, form, *bar);
    EXPECT_EQ(test::DifferingPixels(*shown, *Printed(*bar)), 0);
    EXPECT_EQ(bar->ControlState() & csCustomPaint, 0u);
    delete bar;
}

// A paint draws each owner-drawn panel once, into the skin's picture: the platform's own bar
// painting after it would call the program's handler again and draw over the skin.
TEST_F(SkinnedStatusBar, APaintDrawsEachOwnerDrawnPanelOnce) {
    TsStatusBar* bar = NewBar(3, false);
    for (int i = 0; i < 3; ++i) bar->Panels().Items(i)->SetStyle(psOwnerDraw);
    display.PumpMessages();
    int drawn = 0;
    bar->OnDrawPanel = [&](TStatusBar*, TStatusPanel*, const RECT&) { ++drawn; };
    bar->SkinData().BackgroundDirty = true;
    test::RepaintedImage(display, form, *bar);
    EXPECT_EQ(drawn, 3);
    delete bar;
}

// An owner-drawn panel whose handler throws: each failed paint still ends its BeginPaint (no
// device context left behind) and leaves the bar's paint state as it was.
TEST_F(SkinnedStatusBar, APaintThatThrowsLeavesNoContextOrPaintStateBehind) {
    TsStatusBar* bar = NewBar(2, false);
    bar->Panels().Items(1)->SetStyle(psOwnerDraw);
    int calls = 0;
    bar->OnDrawPanel = [&](TStatusBar*, TStatusPanel*, const RECT&) {
        ++calls;
        throw EAbort();
    };
    display.PumpMessages();
    const std::size_t contexts = LiveGdiObjectCount(GdiObjectKind::DeviceContext);
    const int callsBefore = calls;
    for (int i = 0; i < 3; ++i) {
        bar->SkinData().BackgroundDirty = true;
        bar->Invalidate();
        display.PumpMessages();
    }
    EXPECT_GT(calls, callsBefore) << "the handler ran";
    EXPECT_EQ(LiveGdiObjectCount(GdiObjectKind::DeviceContext), contexts);
    EXPECT_EQ(bar->ControlState() & csCustomPaint, 0u);
    delete bar;
}

// A bar given more panels than its window holds paints only those the window shows: the work of
// a paint does not grow with the panel count (20000 panels took seconds per paint).
TEST_F(SkinnedStatusBar, PanelsBeyondWhatTheWindowHoldsAreNotPainted) {
    TsStatusBar* bar = NewBar(0, false);
    // Whole inside its form, so that one paint builds its picture once.
    bar->SetAlign(alNone);
    bar->SetBounds(0, 50, 300, 24);
    {
        TUpdateGuard update(bar->Panels());
        for (int i = 0; i < 1000; ++i) {
            TStatusPanel* panel = bar->Panels().Add();
            panel->SetWidth(1);
            panel->SetStyle(psOwnerDraw);
        }
    }
    int drawn = 0;
    bar->OnDrawPanel = [&](TStatusBar*, TStatusPanel*, const RECT&) { ++drawn; };
    bar->SkinData().BackgroundDirty = true;
    Printed(*bar);
    EXPECT_EQ(drawn, kStatusBarMaxParts);
    delete bar;
}

// Panel widths from a form may be anything up to the int limit: the panels' edges are summed
// without overflowing (the bar is painted before its window exists, which the framework's own
// sums would not survive).
TEST_F(SkinnedStatusBar, HugePanelWidthsDoNotOverflowThePanelEdges) {
    auto* bar = new TsStatusBar(&form);
    bar->SetBounds(0, 100, 300, 24);
    for (int i = 0; i < 3; ++i) bar->Panels().Add()->SetWidth(2000000000);
    EXPECT_GT(bar->PanelLeft(1), bar->Width());
    EXPECT_GE(bar->PanelLeft(3), bar->PanelLeft(1));
    bar->SkinData().BackgroundDirty = true;
    bar->PrepareCache();
    EXPECT_EQ(PixelAt(*bar->SkinData().CacheBitmap, 150, 12) & 0xFFFFFF, kFacePixel);
    delete bar;
}

TEST_F(SkinnedStatusBar, WhileSkinPaintingIsSuspendedOnlyAPrintPaintsAndTheEndRepaints) {
    TsStatusBar* bar = NewBar(2, false);
    display.PumpMessages();
    auto inkOfFirstPanel = [](TBitmap& picture) {
        int ink = 0;
        for (int y = 3; y < 20; ++y)
            for (int x = 4; x < 60; ++x) ink += (PixelAt(picture, x, y) & 0xFFFFFF) != kFacePixel;
        return ink;
    };
    auto before = test::ScreenImage(form, *bar);
    ASSERT_EQ(inkOfFirstPanel(*before), 0);
    {
        TsSkinPaintingSuspension suspension;
        bar->Panels().Items(0)->SetText("Ready");
        RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        display.PumpMessages();
        EXPECT_EQ(test::DifferingPixels(*before, *test::ScreenImage(form, *bar)), 0) << "the window keeps its pixels";
        EXPECT_GT(inkOfFirstPanel(*Printed(*bar)), 0) << "a print still paints";
        SaveWindow(parch::test::PicturePath("status_bar_while_suspended.png"));
    }
    EXPECT_GT(inkOfFirstPanel(*test::RepaintedImage(display, form, *bar)), 0) << "repainted once painting goes on";
    SaveWindow(parch::test::PicturePath("status_bar_after_suspension.png"));
    delete bar;
}

}  // namespace
}  // namespace parch
