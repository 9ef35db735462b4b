/*
 * Checks the panel, bevel, splitter and image controls, the bevel edges a windowed control can
 * draw in its frame, and building these controls from a form description. Each test makes a form
 * through the FormFixture and adds children with Child. It then either reads geometry straight
 * away, or shows the form, pumps the headless display's messages and reads colours through
 * WindowPixels. Cases apply setters in turn to one control, so each case's painting must be pumped
 * before its pixels are read. Each case also inherits every property the case before it set and
 * did not reset.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/CustomControls.h"
#include "framework/Buttons.h"
#include "framework/ExtCtrls.h"
#include "framework/FormDescription.h"
#include "framework/Scrolling.h"
#include "framework/StdCtrls.h"
#include "platform/display/PngFile.h"
#include "tests/framework/FormFixture.h"

namespace parch {
namespace {

// The button colours as RGB values, so they compare directly with the pixels read back from the
// window.
const COLORREF kFace = ColorToRGB(clBtnFace);
const COLORREF kLight = ColorToRGB(clBtnHighlight);
const COLORREF kShadow = ColorToRGB(clBtnShadow);

// A windowed control with no behaviour of its own, used as an alignment target and as the
// neighbour a splitter resizes.
class TPlainBox : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
};

using ExtCtrlsTest = FormFixture;

TEST_F(ExtCtrlsTest, PanelEdgesLieWhereTheirBevelsSay) {
    struct Case {
        TBevelCut outer;
        TBevelCut inner;
        int bevelWidth;
        int borderWidth;
        COLORREF outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
    };
    // In the third row the raised outer ring is 1 deep and the margin 3, so the lowered inner ring
    // starts at x = 4 and shows the shadow there. In the fourth row there is no outer ring, so the
    // raised inner ring sits at the very edge and its colours are checked as the outer ones.
    const Case cases[] = {
        {bvRaised, bvNone, 1, 0, kLight, kShadow, kFace, kFace},
        {bvLowered, bvNone, 2, 0, kShadow, kLight, kFace, kFace},
        {bvRaised, bvLowered, 1, 3, kLight, kShadow, kShadow, kLight},
        {bvNone, bvRaised, 2, 0, kLight, kShadow, kFace, kFace},
    };
    TForm* form = MakeForm(300, 200);
    form->SetColor(clWhite);
    // The panel is 100 x 60, so in its own coordinates x = 99 and y = 59 are its last column and
    // row.
    auto* panel = Child<TPanel>(form, 20, 20, 100, 60);
    Show(form);
    for (const Case& c : cases) {
        panel->SetBevelOuter(c.outer);
        panel->SetBevelInner(c.inner);
        panel->SetBevelWidth(c.bevelWidth);
        panel->SetBorderWidth(c.borderWidth);
        // Paints the changes made by the setters before the pixels are read; without it the
        // previous case's picture would be checked.
        display.PumpMessages();
        WindowPixels pixels(form);
        int w = c.bevelWidth;
        std::string label = std::to_string(static_cast<int>(c.outer)) + "/" + std::to_string(static_cast<int>(c.inner));
        // The outer ring (or, without one, the inner ring) at the very edge, w pixels deep.
        EXPECT_EQ(pixels.At(panel, 0, 30), c.outerTopLeft) << label;
        // x = w - 1 is the ring's innermost column: for bevel width 2 that is x = 1, so both
        // columns of a 2-deep ring are covered.
        EXPECT_EQ(pixels.At(panel, w - 1, 30), c.outerTopLeft) << label;
        EXPECT_EQ(pixels.At(panel, 50, 0), c.outerTopLeft) << label;
        EXPECT_EQ(pixels.At(panel, 99, 30), c.outerBottomRight) << label;
        EXPECT_EQ(pixels.At(panel, 50, 59), c.outerBottomRight) << label;
        // For w = 2 this reads y = 58, the upper of the two bottom rows.
        EXPECT_EQ(pixels.At(panel, 50, 59 - (w - 1)), c.outerBottomRight) << label;
        if (c.outer != bvNone && c.inner != bvNone) {
            // For the raised/lowered row this is 1 + 3 = 4, so x = 4 and x = 95 are the inner
            // ring's left and right columns.
            int inner = w + c.borderWidth;  // past the outer ring and the margin
            EXPECT_EQ(pixels.At(panel, inner, 30), c.innerTopLeft) << label;
            EXPECT_EQ(pixels.At(panel, 99 - inner, 30), c.innerBottomRight) << label;
            EXPECT_EQ(pixels.At(panel, w, 30), kFace) << label;  // the margin
        }
        EXPECT_EQ(pixels.At(panel, 50, 30), kFace) << label;
        // The form was made white, so any bevel drawn past the panel's bounds would show here.
        EXPECT_EQ(pixels.At(panel, -1, 30), RGB(255, 255, 255)) << label;  // nothing outside
    }
}

TEST_F(ExtCtrlsTest, PanelChildrenAlignInsideTheEdges) {
    TForm* form = MakeForm(300, 200);
    auto* panel = Child<TPanel>(form, 0, 0, 120, 80);
    panel->SetBevelOuter(bvRaised);
    panel->SetBevelInner(bvLowered);
    panel->SetBevelWidth(2);
    panel->SetBorderWidth(3);
    auto* inside = Child<TPlainBox>(panel, 0, 0, 10, 10);
    inside->SetAlign(alClient);
    // Each side loses the outer bevel (2), the border (3) and the inner bevel (2), 7 pixels in
    // all: 120 - 7 = 113 and 80 - 7 = 73. Alignment is checked without showing the form.
    EXPECT_EQ(inside->BoundsRect(), (RECT{7, 7, 113, 73}));
}

TEST_F(ExtCtrlsTest, BevelShapesDrawTheirLinesAtTheEdges) {
    struct Case {
        TBevelShape shape;
        TBevelStyle style;
        POINT first;   // a pixel in the first colour
        POINT second;  // a pixel in the second colour
        POINT empty;   // a pixel left alone
    };
    // 40 x 30 bevels: first colour is the shadow for bsLowered, the highlight for bsRaised.
    const Case cases[] = {
        {bsBox, bsLowered, {0, 15}, {39, 15}, {20, 15}},   {bsBox, bsRaised, {20, 0}, {20, 29}, {20, 15}},
        {bsTopLine, bsLowered, {20, 0}, {20, 1}, {20, 2}}, {bsBottomLine, bsLowered, {20, 28}, {20, 29}, {20, 27}},
        {bsLeftLine, bsRaised, {0, 15}, {1, 15}, {2, 15}}, {bsRightLine, bsLowered, {38, 15}, {39, 15}, {37, 15}},
        {bsFrame, bsLowered, {0, 15}, {1, 15}, {20, 15}},
    };
    TForm* form = MakeForm(300, 200);
    form->SetColor(clWhite);
    auto* bevel = Child<TBevel>(form, 30, 30, 40, 30);
    Show(form);
    for (const Case& c : cases) {
        bevel->SetShape(c.shape);
        bevel->SetStyle(c.style);
        // The whole form is repainted so that lines the previous shape drew are cleared; otherwise
        // the pixel the new shape leaves alone could still hold an old line.
        form->Invalidate();
        display.PumpMessages();
        WindowPixels pixels(form);
        // bsLowered draws shadow then highlight, bsRaised the reverse; for a box the first colour
        // is on the top and left, the second on the bottom and right.
        COLORREF first = c.style == bsLowered ? kShadow : kLight;
        COLORREF second = c.style == bsLowered ? kLight : kShadow;
        int shape = static_cast<int>(c.shape);
        EXPECT_EQ(pixels.At(bevel, c.first.x, c.first.y), first) << shape;
        EXPECT_EQ(pixels.At(bevel, c.second.x, c.second.y), second) << shape;
        EXPECT_EQ(pixels.At(bevel, c.empty.x, c.empty.y), RGB(255, 255, 255)) << shape;
    }
}

TEST_F(ExtCtrlsTest, NonClientBevelsNarrowTheClientArea) {
    TForm* form = MakeForm(300, 200);
    form->SetColor(clWhite);
    auto* box = Child<TPlainBox>(form, 10, 10, 100, 50);
    box->SetColor(clRed);
    Show(form);
    struct Case {
        TBevelKind kind;
        TBevelCut inner, outer;
        TBevelEdges edges;
        int borderWidth;
        RECT client;
    };
    // Client sizes for the 100 x 50 box: bkTile with two rings on every edge loses 2 per side (96
    // x 46); bkFlat with one ring on only the left and top loses 1 in each direction (99 x 49);
    // bkSoft with one ring and a border of 2 loses 3 per side (94 x 44); bkNone ignores the bevel
    // settings.
    const Case cases[] = {
        {bkNone, bvRaised, bvLowered, beAll, 0, {0, 0, 100, 50}},
        {bkTile, bvRaised, bvLowered, beAll, 0, {0, 0, 96, 46}},
        {bkFlat, bvNone, bvRaised, beLeft | beTop, 0, {0, 0, 99, 49}},
        {bkSoft, bvRaised, bvNone, beAll, 2, {0, 0, 94, 44}},
    };
    for (const Case& c : cases) {
        box->SetBevelKind(c.kind);
        box->SetBevelInner(c.inner);
        box->SetBevelOuter(c.outer);
        box->SetBevelEdges(c.edges);
        box->SetBorderWidth(c.borderWidth);
        // ClientRect is in client coordinates, so it always starts at (0, 0) and only its size
        // shows the edges; it is read at once, without pumping.
        EXPECT_EQ(box->ClientRect(), c.client) << static_cast<int>(c.kind);
    }
    // The edge is drawn in the window's frame: a raised ring on the outside.
    box->SetBevelKind(bkTile);
    // The loop left inner raised and outer none, so bkTile now draws a single raised ring; the
    // box's red client area starts one pixel inside it.
    box->SetBorderWidth(0);
    display.PumpMessages();
    WindowPixels pixels(form);
    // AtWindow reads window coordinates, which include the frame, so x = 0 is the ring itself
    // rather than the client area.
    EXPECT_EQ(pixels.AtWindow(box, 0, 20), kLight);
    EXPECT_EQ(pixels.AtWindow(box, 99, 20), kShadow);
    EXPECT_EQ(pixels.AtWindow(box, 50, 25), RGB(255, 0, 0));
}

// One splitter drag: the side's alignment (the bar takes the same), the resize style, the distance
// moved, whether the side may snap shut, and the side's width or height afterwards.
struct SplitterCase {
    TAlign align;
    TResizeStyle style;
    int drag;  // along the bar's axis, in pixels
    bool autoSnap;
    int expectedSize;
};

// Runs the drag test once for each SplitterCase in the instantiation below.
class SplitterTest : public FormFixture, public ::testing::WithParamInterface<SplitterCase> {};

TEST_P(SplitterTest, DraggingTheBarResizesItsNeighbour) {
    const SplitterCase& c = GetParam();
    TForm* form = MakeForm(400, 300);
    // Left and right bars move horizontally and change the side's width; top and bottom bars move
    // vertically and change its height.
    bool horizontal = c.align == alLeft || c.align == alRight;
    auto* side = Child<TPlainBox>(form, 0, 0, 100, 100);
    side->SetAlign(c.align);
    auto* splitter = Child<TSplitter>(form, 0, 0, 5, 5);
    splitter->SetAlign(c.align);
    splitter->SetResizeStyle(c.style);
    splitter->SetAutoSnap(c.autoSnap);
    // As thin as a bar, placed beyond the side so that it aligns next to it.
    if (horizontal)
        splitter->SetWidth(5);
    else
        splitter->SetHeight(5);
    // For left and top alignment the bar is moved past the side's far edge so that it aligns after
    // it, at 100, rather than before it.
    if (c.align == alLeft) splitter->SetLeft(200);
    if (c.align == alTop) splitter->SetTop(200);
    auto* rest = Child<TPlainBox>(form, 0, 0, 10, 10);
    rest->SetAlign(alClient);
    int moves = 0;
    splitter->OnMoved = [&](TObject*) { ++moves; };
    Show(form);
    // Expected positions on the 400-wide form: the left side spans 0 to 100, so the bar starts at
    // 100; the right side spans 300 to 400, so a 5-wide bar starts at 295; top and bottom bars
    // span the width from 0.
    ASSERT_EQ(splitter->Left(), c.align == alLeft ? 100 : c.align == alRight ? 295 : 0) << "placed";
    // Grabs the bar two pixels in, inside its 5-pixel thickness.
    POINT grab = At(splitter, 2, 2);
    POINT to = horizontal ? POINT{grab.x + c.drag, grab.y} : POINT{grab.x, grab.y + c.drag};
    Drag(grab, to, 5);
    EXPECT_EQ(horizontal ? side->Width() : side->Height(), c.expectedSize);
    // OnMoved fires once for the whole drag, not for each step of it.
    EXPECT_EQ(moves, 1);
    // The bar follows its neighbour.
    RECT bar = splitter->BoundsRect(), neighbour = side->BoundsRect();
    switch (c.align) {
        case alLeft: EXPECT_EQ(bar.left, neighbour.right); break;
        case alRight: EXPECT_EQ(bar.right, neighbour.left); break;
        case alTop: EXPECT_EQ(bar.top, neighbour.bottom); break;
        default: EXPECT_EQ(bar.bottom, neighbour.top); break;
    }
}

// Worked cases: a left side of 100 dragged by 50 becomes 150. Dragged by -90 it would be 10, below
// the 30 minimum, so with AutoSnap it closes to 0 and without it stops at 30. Dragged by 1000 it
// stops at 400 - 5 - 30 = 365, leaving room for the bar and 30 for the client. A right or bottom
// side grows when the bar moves toward the form's middle, hence the negative drags.
INSTANTIATE_TEST_SUITE_P(Drags, SplitterTest,
                         ::testing::Values(SplitterCase{alLeft, rsUpdate, 50, true, 150},
                                           SplitterCase{alLeft, rsPattern, 50, true, 150},
                                           SplitterCase{alLeft, rsLine, -40, true, 60},
                                           SplitterCase{alLeft, rsUpdate, -90, true, 0},    // snapped shut
                                           SplitterCase{alLeft, rsUpdate, -90, false, 30},  // stops at MinSize
                                           SplitterCase{alLeft, rsUpdate, 1000, true, 400 - 5 - 30},  // leaves MinSize
                                           SplitterCase{alRight, rsUpdate, -50, true, 150},
                                           SplitterCase{alTop, rsPattern, 30, true, 130},
                                           SplitterCase{alBottom, rsUpdate, -30, true, 130}));

TEST_F(ExtCtrlsTest, SplitterAsksBeforeResizing) {
    TForm* form = MakeForm(400, 300);
    auto* side = Child<TPlainBox>(form, 0, 0, 100, 100);
    side->SetAlign(alLeft);
    auto* splitter = Child<TSplitter>(form, 200, 0, 5, 5);
    splitter->SetResizeStyle(rsUpdate);
    // Sizes up to 140 are accepted but cut to 120, larger ones are refused, so the side ends at
    // 120 rather than the 180 the full 80-pixel drag would give.
    splitter->OnCanResize = [](TObject*, int& newSize, bool& accept) {
        accept = newSize <= 140;
        if (newSize > 120) newSize = 120;
    };
    Show(form);
    POINT grab = At(splitter, 2, 2);
    Drag(grab, {grab.x + 80, grab.y}, 8);
    EXPECT_EQ(side->Width(), 120);
}

// DestRect is where the picture lands in the 100 x 50 image. Centring 40 x 20 gives (30, 15).
// Proportional fitting of 400 x 100 scales by 100 / 400 to 100 x 25. 200 x 400 scales by 50 / 400
// to 25 x 50 and centres at (100 - 25) / 2 = 37.5, truncated to 37. 10 x 10 stays, as Proportional
// alone only shrinks.
TEST_F(ExtCtrlsTest, ImagePlacesThePictureByStretchCenterAndProportion) {
    struct Case {
        int pictureWidth, pictureHeight;
        bool stretch, center, proportional;
        RECT expected;
    };
    // The image is 100 x 50.
    const Case cases[] = {
        {40, 20, false, false, false, {0, 0, 40, 20}},
        {40, 20, false, true, false, {30, 15, 70, 35}},
        {40, 20, true, false, false, {0, 0, 100, 50}},
        {40, 20, true, false, true, {0, 0, 100, 50}},
        {40, 40, true, true, true, {25, 0, 75, 50}},
        {400, 100, false, false, true, {0, 0, 100, 25}},  // shrinks to fit, never grows
        {10, 10, false, false, true, {0, 0, 10, 10}},
        {200, 400, false, true, true, {37, 0, 62, 50}},
    };
    TForm* form = MakeForm(300, 200);
    auto* image = Child<TImage>(form, 0, 0, 100, 50);
    for (const Case& c : cases) {
        // Only the bitmap's size matters here; DestRect is computed without showing the form.
        image->Picture().Bitmap().SetSize(c.pictureWidth, c.pictureHeight);
        image->SetStretch(c.stretch);
        image->SetCenter(c.center);
        image->SetProportional(c.proportional);
        EXPECT_EQ(image->DestRect(), c.expected) << c.pictureWidth << "x" << c.pictureHeight;
    }
}

TEST_F(ExtCtrlsTest, ImageShowsItsPicture) {
    TForm* form = MakeForm(300, 200);
    form->SetColor(clWhite);
    auto* image = Child<TImage>(form, 10, 10, 60, 60);
    TBitmap& bitmap = image->Picture().Bitmap();
    bitmap.SetSize(20, 20);
    bitmap.Canvas().Brush().SetColor(clRed);
    bitmap.Canvas().FillRect({0, 0, 20, 20});
    image->SetCenter(true);
    Show(form);
    WindowPixels pixels(form);
    // The 20 x 20 picture centred in the 60 x 60 image covers 20 to 39 each way, so (20, 20) is
    // red and (19, 30) still shows the white form.
    EXPECT_EQ(pixels.At(image, 30, 30), RGB(255, 0, 0));
    EXPECT_EQ(pixels.At(image, 20, 20), RGB(255, 0, 0));
    EXPECT_EQ(pixels.At(image, 19, 30), RGB(255, 255, 255));
    // With AutoSize the image takes the picture's size, 20 wide.
    image->SetAutoSize(true);
    EXPECT_EQ(image->Width(), 20);
}

}  // namespace
}  // namespace parch

namespace parch {
namespace {

// Builds a panel with a speed button, a splitter, and a scroll box holding a label, a bevel and an
// image, all from one nested description. It then checks that each property string was parsed into
// its typed value and each child found its parent.
TEST_F(ExtCtrlsTest, DescriptionsBuildTheNewControls) {
    TComponentDescription description{
        "TForm",
        "Described",
        {{"ClientWidth", "300"}, {"ClientHeight", "200"}},
        {},
        {
            {"TPanel",
             "Bar",
             {{"Align", "alTop"}, {"Height", "40"}, {"BevelOuter", "bvLowered"}, {"Caption", "Bar"}},
             {},
             {{"TSpeedButton",
               "Toggle",
               {{"Left", "4"}, {"GroupIndex", "3"}, {"AllowAllUp", "True"}, {"Down", "True"}, {"Flat", "True"}},
               {},
               {}}}},
            {"TSplitter",
             "Split",
             {{"Align", "alTop"}, {"Top", "40"}, {"Height", "4"}, {"ResizeStyle", "rsUpdate"}},
             {},
             {}},
            {"TScrollBox",
             "Box",
             {{"Align", "alClient"}, {"BorderStyle", "bsNone"}},
             {},
             {{"TLabel", "Caption", {{"Caption", "&Name"}, {"WordWrap", "True"}, {"Layout", "tlCenter"}}, {}, {}},
              {"TBevel", "Line", {{"Shape", "bsTopLine"}, {"Style", "bsRaised"}}, {}, {}},
              {"TImage", "Picture", {{"Stretch", "True"}, {"Proportional", "True"}}, {}, {}}}},
        }};
    auto* form = new TForm(&app);
    form->ReadDescription(description, {});
    auto* bar = dynamic_cast<TPanel*>(form->FindComponent("Bar"));
    auto* toggle = dynamic_cast<TSpeedButton*>(form->FindComponent("Toggle"));
    auto* split = dynamic_cast<TSplitter*>(form->FindComponent("Split"));
    auto* box = dynamic_cast<TScrollBox*>(form->FindComponent("Box"));
    auto* label = dynamic_cast<TLabel*>(form->FindComponent("Caption"));
    auto* line = dynamic_cast<TBevel*>(form->FindComponent("Line"));
    auto* picture = dynamic_cast<TImage*>(form->FindComponent("Picture"));
    // dynamic_cast gives null for a missing name or a wrong class, so the test stops here rather
    // than dereference it below.
    ASSERT_TRUE(bar && toggle && split && box && label && line && picture);
    EXPECT_EQ(bar->BevelOuter(), bvLowered);
    EXPECT_EQ(toggle->Parent(), bar);
    EXPECT_TRUE(toggle->Down());
    EXPECT_TRUE(toggle->Flat());
    EXPECT_EQ(split->ResizeStyle(), rsUpdate);
    // The description sets no Cursor, yet a top-aligned splitter is expected to carry the
    // vertical-split cursor.
    EXPECT_EQ(split->Cursor(), crVSplit);
    // Full client width 300, directly under the 40-high bar, and 4 high as described.
    EXPECT_EQ(split->BoundsRect(), (RECT{0, 40, 300, 44}));
    EXPECT_EQ(box->BorderStyle(), bsNone);
    EXPECT_EQ(label->Parent(), box);
    EXPECT_TRUE(label->WordWrap());
    EXPECT_EQ(label->Layout(), tlCenter);
    EXPECT_EQ(line->Shape(), bsTopLine);
    EXPECT_EQ(line->Style(), bsRaised);
    EXPECT_TRUE(picture->Stretch() && picture->Proportional());
}

// A form with each of the new controls, saved as a picture and checked at a few points.
TEST_F(ExtCtrlsTest, AFormWithEveryKindPaintsAndSaves) {
    TForm* form = MakeForm(420, 260);
    form->SetCaption("Controls");
    auto* top = Child<TPanel>(form, 0, 0, 10, 40);
    top->SetAlign(alTop);
    top->SetCaption("Panel caption");
    top->SetBevelInner(bvLowered);
    top->SetBorderWidth(2);
    auto* open = Child<TSpeedButton>(top, 300, 8, 24, 24);
    // Two pictures, up and disabled; the bottom-left pixel's colour is transparent.
    TCanvas& glyph = open->Glyph().Canvas();
    // Two 16 x 16 pictures side by side, both on fuchsia: the up picture has a green square at
    // 2..13 and the disabled one a grey square at 18..29.
    open->Glyph().SetSize(32, 16);
    glyph.Brush().SetColor(clFuchsia);
    glyph.FillRect({0, 0, 32, 16});
    glyph.Brush().SetColor(clGreen);
    glyph.FillRect({2, 2, 14, 14});
    glyph.Brush().SetColor(clGray);
    glyph.FillRect({18, 2, 30, 14});
    // NumGlyphs 2 splits the 32-wide bitmap into those two pictures.
    open->SetNumGlyphs(2);
    auto* toggle = Child<TSpeedButton>(top, 330, 8, 70, 24);
    toggle->SetCaption("Toggle");
    toggle->SetGroupIndex(1);
    toggle->SetAllowAllUp(true);
    toggle->SetDown(true);
    auto* label = Child<TLabel>(form, 10, 50, 10, 10);
    label->SetCaption("&Label with an accelerator");
    auto* bevel = Child<TBevel>(form, 10, 75, 190, 4);
    bevel->SetShape(bsTopLine);
    auto* frame = Child<TBevel>(form, 10, 90, 190, 60);
    frame->SetShape(bsFrame);
    auto* image = Child<TImage>(form, 20, 100, 40, 40);
    image->Picture().Bitmap().SetSize(20, 20);
    image->Picture().Bitmap().Canvas().Brush().SetColor(clRed);
    image->Picture().Bitmap().Canvas().FillRect({0, 0, 20, 20});
    image->SetStretch(true);
    auto* box = Child<TScrollBox>(form, 220, 50, 190, 120);
    auto* inBox = Child<TPanel>(box, 10, 10, 120, 200);
    inBox->SetCaption("Scrolled");
    inBox->SetBevelOuter(bvLowered);
    Show(form);
    // Scrolls the box's content up by 40 once the form is shown; the pump repaints it.
    box->VertScrollBar().SetPosition(40);
    display.PumpMessages();

    WindowPixels pixels(form);
    // The picture goes to a temporary file that is removed again; only that it was written and is
    // larger than 100 bytes is checked.
    std::string path = (std::filesystem::temp_directory_path() / "parch-extctrls-form.png").string();
    EXPECT_TRUE(SavePng(pixels.Picture(), path));
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    std::filesystem::remove(path);
    // Only the inner bevel was set, yet the panel's top-left corner is expected in the highlight
    // colour of a raised outer ring.
    EXPECT_EQ(pixels.At(top, 0, 0), kLight);
    EXPECT_EQ(pixels.At(image, 20, 20), RGB(255, 0, 0));
    EXPECT_EQ(pixels.At(bevel, 50, 0), kShadow);
    EXPECT_EQ(pixels.At(frame, 0, 30), kShadow);
    // Placed at 10 and scrolled by 40: 10 - 40 = -30.
    EXPECT_EQ(inBox->Top(), -30);
    EXPECT_EQ(pixels.At(inBox, 0, 100), kShadow);  // its lowered edge, scrolled with it
    EXPECT_TRUE(box->VertScrollBar().IsScrollBarVisible());
    // The glyph of the speed button, in its up picture, centred.
    EXPECT_EQ(pixels.At(open, 12, 12), ColorToRGB(clGreen));
    // Disabling the button switches it to the second picture.
    open->SetEnabled(false);
    display.PumpMessages();
    WindowPixels disabled(form);
    // With the 16 x 16 glyph centred in the 24 x 24 button, button pixel (12, 12) is glyph pixel
    // (8, 8), inside the grey square. Button pixel (5, 5) is glyph pixel (1, 1), on the fuchsia
    // background.
    EXPECT_EQ(disabled.At(open, 12, 12), ColorToRGB(clGray));
    EXPECT_EQ(disabled.At(open, 5, 5), ColorToRGB(clBtnFace));  // the transparent part shows the face
}

}  // namespace
}  // namespace parch
