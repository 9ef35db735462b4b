// Copying a skinned control's cache around its children, painting windowless children
// off-screen, and rendering controls into bitmaps.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/Messages.h"
#include "platform/win/WinMessages.h"
#include "skin/engine/sControlPaint.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

using test::FilledBitmap;
using test::PixelAt;
using test::TsGraphic;
using test::TsPanel;

// A pixel holding kCacheRed was copied from the panel's cache, and one holding kTargetBlue was
// left untouched.
constexpr std::uint32_t kCacheRed = 0xFFFF0000u;
constexpr std::uint32_t kTargetBlue = 0xFF0000FFu;

// A windowless child that paints itself in one colour (an RGB colour).
TsGraphic* AddPaintingChild(TWinControl& parent, TComponent* owner, RECT bounds, COLORREF colour) {
    // The colour is a COLORREF with red in the low byte, so 0x000000FF comes out as 0xFF0000 in
    // pixels.
    auto* child = new TsGraphic(owner, 0);
    child->SetParent(&parent);
    child->SetBoundsRect(bounds);
    TWndMethod inherited = child->WindowProc;
    // The previous WindowProc is captured by value. Every message other than a WM_PAINT that
    // carries a DC in WParam goes on to it, and the brush is deleted after each fill.
    child->WindowProc = [child, inherited, colour](TMessage& message) {
        if (message.Msg != WM_PAINT || message.WParam == 0) return inherited(message);
        RECT all{0, 0, child->Width(), child->Height()};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(reinterpret_cast<HDC>(message.WParam), &all, brush);
        DeleteObject(brush);
    };
    return child;
}

class ControlPaint : public ::testing::Test {
protected:
    void SetUp() override {
        test::LoadSections(manager, {test::MakeSection("RED", 0x000000FF, 0)});
        form.SetBounds(0, 0, 300, 200);
        form.Show();
        panel = new TsPanel(&form, 0);
        panel->SetParent(&form);
        panel->SetBounds(0, 0, 100, 50);
        panel->SkinData.SetSkinSection("RED");
        // The cache is filled with one colour so that any copy from it can be recognised in a
        // target.
        panel->SkinData.CacheBitmap = FilledBitmap(100, 50, kCacheRed);
    }
    // GraphicsPaintedInCache is global, and the test below leaves it true, so it is reset for the
    // tests that follow.
    void TearDown() override { GraphicsPaintedInCache = false; }

    HeadlessDisplay display;
    TApplication app;
    TsSkinManager manager;
    TForm form{&app};
    TsPanel* panel = nullptr;
};

// SetBounds takes left, top, width and height, so the children cover x 10-30, 40-60 and 70-90, and
// (5,45) lies under none of them.
TEST_F(ControlPaint, CacheCopySparesChildrenThatPaintThemselves) {
    auto* opaque = new TPanel(&form);
    opaque->SetParent(panel);
    opaque->SetBounds(10, 10, 20, 20);
    auto* seeThrough = new TsPanel(&form, 0);
    seeThrough->SetParent(panel);
    seeThrough->SetBounds(40, 10, 20, 20);
    seeThrough->SetControlStyle(seeThrough->ControlStyle() & ~csOpaque);
    auto* graphic = new TsGraphic(&form, 0);
    graphic->SetParent(panel);
    graphic->SetBounds(70, 10, 20, 20);

    for (bool graphicsInCache : {false, true}) {
        GraphicsPaintedInCache = graphicsInCache;
        auto target = FilledBitmap(100, 50, kTargetBlue);
        PaintChildControls(*panel, panel->SkinData, RECT{0, 0, 100, 50}, RECT{0, 0, 100, 50}, target->Canvas().Handle(),
                           false, 0, 0);
        EXPECT_EQ(PixelAt(*target, 15, 15), kTargetBlue) << "opaque child spared";
        EXPECT_EQ(PixelAt(*target, 45, 15), kCacheRed) << "see-through child painted over";
        EXPECT_EQ(PixelAt(*target, 75, 15), graphicsInCache ? kCacheRed : kTargetBlue) << graphicsInCache;
        EXPECT_EQ(PixelAt(*target, 5, 45), kCacheRed);
    }
}

TEST_F(ControlPaint, GraphicChildrenPaintOffscreenAndKeyColouredOnesAreLeftOut) {
    AddPaintingChild(*panel, &form, {10, 10, 30, 30}, 0x0000FF00);  // green
    AddPaintingChild(*panel, &form, {40, 10, 60, 30}, 0x00FF00FF);  // the key colour
    auto target = FilledBitmap(120, 60, kTargetBlue);
    // The offset (5,3) puts the green child's corner at (15,13), so (14,12) stays blue. The
    // key-coloured child is left out, so (50,20), inside it after the shift, stays blue too.
    PaintGraphicChildren(target->Canvas().Handle(), *panel, true, POINT{5, 3});
    EXPECT_EQ(PixelAt(*target, 15, 13) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(PixelAt(*target, 14, 12), kTargetBlue);
    EXPECT_EQ(PixelAt(*target, 50, 20), kTargetBlue);
}

// A child whose painting fails, with any standard error, leaves its backdrop; the others are
// still drawn and the parent's painting goes on.
TEST_F(ControlPaint, AChildFailingToPaintLeavesItsBackdrop) {
    auto* failing = new TsGraphic(&form, 0);
    failing->SetParent(panel);
    failing->SetBoundsRect(RECT{10, 10, 30, 30});
    // Every WM_PAINT throws here, and the call below must catch it, leave this child's area
    // showing the cache and go on to paint the green child.
    failing->WindowProc = [](TMessage& message) {
        if (message.Msg == WM_PAINT) throw std::out_of_range("no such item");
    };
    AddPaintingChild(*panel, &form, {40, 10, 60, 30}, 0x0000FF00);  // green
    auto target = FilledBitmap(100, 50, kTargetBlue);
    EXPECT_NO_THROW(PaintGraphicChildren(target->Canvas().Handle(), *panel, true, POINT{0, 0}));
    EXPECT_EQ(PixelAt(*target, 20, 20), kCacheRed) << "the parent's backdrop";
    EXPECT_EQ(PixelAt(*target, 50, 20) & 0xFFFFFFu, 0x00FF00u);
}

// Children are painted as on one picture of the parent: a see-through child shows the child it
// overlaps, and nothing is drawn outside the parent.
TEST_F(ControlPaint, GraphicChildrenOverlapAndCutAsOnOnePicture) {
    AddPaintingChild(*panel, &form, {10, 10, 30, 30}, 0x0000FF00);  // green
    auto* seeThrough = new TsGraphic(&form, 0);
    seeThrough->SetParent(panel);
    seeThrough->SetBoundsRect(RECT{20, 10, 40, 30});
    seeThrough->SetControlStyle(seeThrough->ControlStyle() & ~csOpaque);
    // Painting nothing, this child shows the green child at x 20-30 and the cache at x 30-40.
    seeThrough->WindowProc = [](TMessage&) {};                       // paints nothing
    // The panel is 100 x 50, so this child is painted only up to (100,50). The pixels outside keep
    // the target's fill, compared with its alpha.
    AddPaintingChild(*panel, &form, {90, 35, 110, 60}, 0x000000FF);  // red, partly outside
    AddPaintingChild(*panel, &form, {60, 10, 80, 30}, 0x00FF0000);   // blue, alone
    auto target = FilledBitmap(120, 70, 0xFF00FF00u);
    PaintGraphicChildren(target->Canvas().Handle(), *panel, true, POINT{0, 0});
    EXPECT_EQ(PixelAt(*target, 25, 20) & 0xFFFFFFu, 0x00FF00u) << "the child below shows through";
    EXPECT_EQ(PixelAt(*target, 35, 20), kCacheRed) << "the parent's backdrop";
    EXPECT_EQ(PixelAt(*target, 70, 20) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(PixelAt(*target, 95, 45) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(PixelAt(*target, 105, 45), 0xFF00FF00u) << "outside the parent";
    EXPECT_EQ(PixelAt(*target, 95, 55), 0xFF00FF00u) << "below the parent";
}

// A picture kept between paints is reused while the children's layout keeps its size, and shows
// nothing of an earlier paint: a child that now paints nothing shows the parent's backdrop.
TEST_F(ControlPaint, AKeptChildrenPictureShowsOnlyTheLatestPaint) {
    // The shared flag lets the test stop the child's painting after WindowProc has captured it.
    auto painting = std::make_shared<bool>(true);
    auto* child = new TsGraphic(&form, 0);
    child->SetParent(panel);
    child->SetBoundsRect(RECT{10, 10, 30, 30});
    child->SetControlStyle(child->ControlStyle() & ~csOpaque);
    child->WindowProc = [child, painting](TMessage& message) {
        if (message.Msg != WM_PAINT || message.WParam == 0 || !*painting) return;
        RECT all{0, 0, child->Width(), child->Height()};
        HBRUSH brush = CreateSolidBrush(0x0000FF00);  // green
        FillRect(reinterpret_cast<HDC>(message.WParam), &all, brush);
        DeleteObject(brush);
    };
    std::unique_ptr<TBitmap> kept;
    auto paint = [&] {
        auto target = FilledBitmap(100, 50, kTargetBlue);
        // kept receives the picture used for the children and is passed back on the next paint.
        PaintGraphicChildren(target->Canvas().Handle(), *panel, true, POINT{0, 0}, &kept);
        return target;
    };
    EXPECT_EQ(PixelAt(*paint(), 15, 15) & 0xFFFFFFu, 0x00FF00u);
    const TBitmap* first = kept.get();
    ASSERT_NE(first, nullptr);

    *painting = false;
    // The kept picture is reused, and it must have been cleared, because the child now paints
    // nothing and (15,15) shows the cache and not the earlier green.
    EXPECT_EQ(PixelAt(*paint(), 15, 15), kCacheRed) << "the backdrop, not the last paint's green";
    EXPECT_EQ(kept.get(), first) << "same layout, same picture";

    *painting = true;
    // The new bounds reach x 90 and y 45, beyond the first layout, so a new picture is made, and
    // (15,15) now lies under no child and stays blue.
    child->SetBoundsRect(RECT{50, 5, 90, 45});
    auto moved = paint();
    EXPECT_EQ(PixelAt(*moved, 15, 15), kTargetBlue) << "nothing left where the child was";
    EXPECT_EQ(PixelAt(*moved, 85, 40) & 0xFFFFFFu, 0x00FF00u) << "a larger layout gets a larger picture";
}

TEST_F(ControlPaint, AnEmptyClipOnlyMarksTheControlPartlyOutside) {
    AddPaintingChild(*panel, &form, {10, 10, 30, 30}, 0x0000FF00);
    auto target = FilledBitmap(100, 50, kTargetBlue);
    HDC dc = target->Canvas().Handle();
    int saved = SaveDC(dc);
    // A clip of zero size hides everything: nothing is drawn, and the panel is only marked partly
    // visible.
    IntersectClipRect(dc, 0, 0, 0, 0);
    panel->SkinData.PartlyVisible = false;
    panel->Commands.clear();
    PaintGraphicChildren(dc, *panel, true, POINT{0, 0});
    RestoreDC(dc, saved);
    EXPECT_TRUE(panel->SkinData.PartlyVisible);
    EXPECT_EQ(PixelAt(*target, 15, 15), kTargetBlue);
}

// A windowless child the target cuts is told it lies partly outside; one wholly inside is not.
TEST_F(ControlPaint, AGraphicChildTheTargetCutsIsMarkedPartlyOutside) {
    auto addChild = [&](RECT bounds) {
        auto* child = new TsGraphic(&form, 0);
        child->SetParent(panel);
        child->SetBoundsRect(bounds);
        child->SkinData.PartlyVisible = false;
        return child;
    };
    TsGraphic* inside = addChild({5, 5, 25, 25});
    TsGraphic* cut = addChild({30, 5, 50, 25});
    auto target = FilledBitmap(100, 50, kTargetBlue);
    HDC dc = target->Canvas().Handle();
    int saved = SaveDC(dc);
    // The clip ends at x 40, so the child at 5-25 lies inside and the one at 30-50 is cut.
    IntersectClipRect(dc, 0, 0, 40, 50);
    PaintGraphicChildren(dc, *panel, true, POINT{0, 0});
    RestoreDC(dc, saved);
    EXPECT_FALSE(inside->SkinData.PartlyVisible);
    EXPECT_TRUE(cut->SkinData.PartlyVisible);
}

TEST_F(ControlPaint, ControlsRenderIntoBitmapsAsOnScreen) {
    // A hidden control shows what lies behind it: here its parent's plain red.
    auto* hidden = new TsPanel(&form, 0);
    hidden->SetParent(panel);
    hidden->SetBounds(10, 10, 20, 20);
    hidden->Hide();
    auto bitmap = FilledBitmap(40, 40, kTargetBlue);
    // The hidden 20 x 20 panel is drawn at (5,5), so the parent's red fills (5,5) to (24,24) and
    // (25,25) keeps the fill.
    PaintControlToBitmap(*bitmap, *hidden, 5, 5, nullptr);
    EXPECT_EQ(PixelAt(*bitmap, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(*bitmap, 24, 24), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(*bitmap, 25, 25), kTargetBlue);

    // A skinned control is printed knowing its print target.
    HDC seenTarget = nullptr;
    // The wrapper records PrintTarget while WM_PRINT is handled. It must equal the picture's DC
    // then and be null again after the call.
    TWndMethod inherited = panel->WindowProc;
    panel->WindowProc = [&, inherited](TMessage& message) {
        if (message.Msg == WM_PRINT) seenTarget = panel->SkinData.PrintTarget;
        inherited(message);
    };
    auto picture = FilledBitmap(100, 50, 0);
    PaintControlToBitmap(*picture, *panel, 0, 0, nullptr);
    EXPECT_EQ(seenTarget, picture->Canvas().Handle());
    EXPECT_EQ(panel->SkinData.PrintTarget, nullptr);
}

}  // namespace
}  // namespace parch
