// Graphics state, path, clipping and colour operators, seen in pixels, in the final graphics
// state and in the calls an EPS writer receives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/NumberText.h"
#include "pdf/images/ScrivletEPS.h"
#include "pdf/render/ScrivletRenderer.h"
#include "tests/pdf/render/ScrivletRendererTestPages.h"

namespace parch {
namespace {

using rendertest::kBlack;
using rendertest::kRed;
using rendertest::kWhite;
using rendertest::PageRender;
using rendertest::PageSpec;
using rendertest::RenderPage;

std::unique_ptr<PageRender> GraphicsRenderContent(const std::string& content, const std::string& resources = "",
                                                  double resolution = 72) {
    PageSpec pageSpec;
    pageSpec.Content = content;
    pageSpec.Resources = resources;
    return RenderPage(pageSpec, kRenderBitmap, resolution);
}

// The lengths of the alternating inked and white runs along row 50, from x = 0.
std::vector<int> InkAndGapRunsAlongRow50(PageRender& render) {
    std::vector<int> runs;
    bool inked = false;
    for (int x = 0; x < 100; ++x) {
        const bool here = render.Pixel(x, 50) != kWhite;
        if (runs.empty() || here != inked) runs.push_back(0);
        inked = here;
        ++runs.back();
    }
    return runs;
}

TEST(ContentPaths, RedRectangleLandsOnItsPixels) {
    auto render = GraphicsRenderContent("1 0 0 rg 10 20 30 40 re f");
    rendertest::SaveForLook(*render, "red-rectangle");
    EXPECT_EQ(render->CountColor(kRed), 30 * 40);
    EXPECT_EQ(render->Pixel(10, 40), kRed);
    EXPECT_EQ(render->Pixel(39, 79), kRed);
    EXPECT_EQ(render->Pixel(9, 40), kWhite);
    EXPECT_EQ(render->Pixel(40, 79), kWhite);
    EXPECT_EQ(render->Pixel(10, 39), kWhite);
}

TEST(ContentPaths, ClipCutsAndRestoreEndsIt) {
    struct Case {
        std::string Content;
        int Red;
    };
    for (const Case& c : {Case{"0 0 20 100 re W n 1 0 0 rg 10 20 30 40 re f", 10 * 40},
                          Case{"0 0 20 100 re W* n 1 0 0 rg 10 20 30 40 re f", 10 * 40},
                          Case{"q 0 0 20 100 re W n Q 1 0 0 rg 10 20 30 40 re f", 30 * 40},
                          // The clip applies when the path ends, also by a paint.
                          Case{"1 0 0 rg 0 0 20 100 re W f 10 20 30 40 re f", 20 * 100}}) {
        SCOPED_TRACE(c.Content);
        EXPECT_EQ(GraphicsRenderContent(c.Content)->CountColor(kRed), c.Red);
    }
}

TEST(ContentPaths, PaintOperatorsFillStrokeAndEndPaths) {
    struct Case {
        std::string Content;
        int Red;
        int Black;
    };
    const std::string square = "1 0 0 rg 0 0 0 RG 10 w 20 20 60 60 re ";
    for (const Case& c : {Case{square + "f", 3600, 0}, Case{square + "F", 3600, 0}, Case{square + "n", 0, 0},
                          Case{square + "B", 50 * 50, 70 * 70 - 50 * 50}, Case{square + "S", 0, 70 * 70 - 50 * 50}}) {
        SCOPED_TRACE(c.Content);
        auto render = GraphicsRenderContent(c.Content);
        EXPECT_EQ(render->CountColor(kRed), c.Red);
        EXPECT_EQ(render->CountColor(kBlack), c.Black);
    }
}

TEST(ContentPaths, MissingOperandsPopAsZeroAndVCurvesFromTheStartPoint) {
    auto render = GraphicsRenderContent("5 m");
    EXPECT_DOUBLE_EQ(render->PageState().CurrentX, 0);
    EXPECT_DOUBLE_EQ(render->PageState().CurrentY, 95);  // (0, 5) in device space
    render = GraphicsRenderContent("10 10 20 20 v");
    EXPECT_DOUBLE_EQ(render->PageState().CurrentX, 20);
    EXPECT_DOUBLE_EQ(render->PageState().CurrentY, 80);
}

// After `h`, and after `re` (which closes its figure), a segment without a move starts where the
// figure began, not at its last point (which drew a wrong line across the page).
TEST(ContentPaths, ASegmentAfterAClosedFigureStartsAtTheFigureStart) {
    struct Case {
        std::string Content;
        int Line[4];   // box of the line from the figure's start: every pixel black
        int Clear[4];  // box the line from the last point crossed: every pixel white
    };
    const std::string triangle = "20.5 20.5 m 80.5 20.5 l 80.5 80.5 l h ";
    const std::string square = "20.5 20.5 40 40 re ";
    for (const Case& c : {Case{triangle + "20.5 80.5 l S", {20, 21, 21, 79}, {21, 19, 79, 20}},
                          Case{triangle + "20.5 40 20.5 60 20.5 80.5 c S", {20, 21, 21, 79}, {21, 19, 79, 20}},
                          Case{square + "90.5 20.5 l S", {61, 79, 90, 80}, {61, 40, 90, 78}},
                          // `v` takes its first control point at the figure's start too
                          Case{square + "60.5 20.5 90.5 20.5 v S", {61, 79, 90, 80}, {61, 40, 90, 78}}}) {
        SCOPED_TRACE(c.Content);
        auto render = GraphicsRenderContent(c.Content);
        const auto area = [](const int(&box)[4]) { return (box[2] - box[0]) * (box[3] - box[1]); };
        EXPECT_EQ(render->CountColor(kBlack, c.Line[0], c.Line[1], c.Line[2], c.Line[3]), area(c.Line));
        EXPECT_EQ(render->CountColor(kWhite, c.Clear[0], c.Clear[1], c.Clear[2], c.Clear[3]), area(c.Clear));
    }
}

TEST(ContentPaths, CommentsChangeNothing) {
    auto render = GraphicsRenderContent("% 1 0 0 rg\n0 0 100 100 re f % 0 0 1 rg");
    EXPECT_EQ(render->CountColor(kBlack), 100 * 100);
}

// A path holds at most the renderer's bound of points (each curve counting three, a rectangle
// four); the path that passes it fails the page with a message, unpainted, where a path of ten
// million points once took gigabytes. The bound is lowered here to keep the pages small.
TEST(ContentPaths, APathOfMorePointsThanTheBoundFailsThePage) {
    struct Case {
        std::string content;
        bool fails;
    };
    const auto points = [](int count) {
        // the page's square, round and round
        const char* const corners[] = {" 0 0 l", " 100 0 l", " 100 100 l", " 0 100 l"};
        std::string text = "0 0 m";
        for (int i = 1; i < count; ++i) text += corners[i % 4];
        return text;
    };
    const auto repeated = [](const std::string& piece, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += piece;
        return text;
    };
    const Case cases[] = {
        {points(100) + " f", false},
        {points(101) + " f", true},
        {"0 0 m" + repeated(" 0 50 100 50 100 100 c", 33) + " f", false},  // 1 + 99 points
        {"0 0 m 0 0 m" + repeated(" 0 50 100 50 100 100 c", 33) + " f", true},
        {repeated(" 0 0 100 100 re", 25) + " f", false},
        {repeated(" 0 0 100 100 re", 25) + " 0 0 m f", true},
        // the bound holds for each path: a painted path starts the count anew
        {points(80) + " f " + points(80) + " f", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 40));
        PageSpec pageSpec;
        pageSpec.Content = "1 0 0 rg " + c.content;
        PageRender render(rendertest::OnePagePdf(pageSpec));
        render.Renderer().MaxPathPoints = 100;
        ASSERT_TRUE(render.Render());
        const std::string& error = render.Renderer().ErrorText;
        if (c.fails) {
            EXPECT_EQ(error.rfind("Rendering exception: A path holds more than 100 points\r\n", 0), 0u) << error;
            EXPECT_EQ(render.CountColor(kRed), 0);
        } else {
            EXPECT_EQ(error, "");
            EXPECT_GT(render.CountColor(kRed), 0);
        }
    }
    EXPECT_EQ(TPDFRenderer(nullptr).MaxPathPoints, 2'000'000);
}

TEST(ContentState, LineWidthZeroIsOneDevicePixel) {
    auto render = GraphicsRenderContent("0 w 0 50 m 100 50 l S", "", 144);
    EXPECT_DOUBLE_EQ(render->PageState().LineWidth, 0.5);
    int dark = 0;
    for (int y = 0; y < render->Height(); ++y) dark += render->Pixel(100, y) != kWhite;
    EXPECT_GE(dark, 1);
    EXPECT_LE(dark, 2);
}

// The thinnest line is a pixel wide under any matrix, set before or after it and in a form; a
// width set again afterwards, by w or by a graphics state, is stretched by the matrix as usual.
TEST(ContentState, LineWidthZeroIsOneDevicePixelUnderAScalingMatrix) {
    struct Case {
        std::string Content;
        int Dark;  // dark pixels down column 50, across the level line
    };
    const std::string level = " 0 12.5 m 25 12.5 l S";
    for (const Case& c : {Case{"4 0 0 4 0 0 cm 0 w" + level, 1}, Case{"0 w 4 0 0 4 0 0 cm" + level, 1},
                          Case{"0 w /Fm0 Do", 1}, Case{"4 0 0 4 0 0 cm 0 w [2] 0 d" + level, 1},
                          Case{"4 0 0 4 0 0 cm 0 w 0.5 w" + level, 2},
                          Case{"4 0 0 4 0 0 cm 0 w /Half gs" + level, 2}}) {
        SCOPED_TRACE(c.Content);
        PageSpec pageSpec;
        pageSpec.Content = c.Content;
        pageSpec.Resources = "/XObject << /Fm0 5 0 R >> /ExtGState << /Half << /LW 0.5 >> >>";
        pageSpec.Objects[5] = rendertest::StreamObject(
            "/Type /XObject /Subtype /Form /BBox [0 0 25 25] /Matrix [4 0 2 4 0 0]", level.substr(1));
        auto render = RenderPage(pageSpec, kRenderBitmap, 72);
        EXPECT_EQ(render->CountColor(kBlack, 50, 0, 51, 100), c.Dark);
        EXPECT_EQ(render->CountColor(kWhite, 50, 0, 51, 100), 100 - c.Dark);
    }
}

// A dashed line of width 0, set by w or by a graphics state, is a pixel thin, its dashes as long
// as the matrix and the resolution make them.
TEST(ContentState, DashedLinesOfWidthZeroKeepTheirLengths) {
    struct Case {
        std::string Content;
        double Resolution;
        std::string Row;  // x 0 to 19 along the line: '#' black, '.' anything else
    };
    for (const Case& c : {Case{"4 0 0 4 0 0 cm 0 w [2] 0 d 0 12.5 m 25 12.5 l S", 72, "########........####"},
                          Case{"0 w [6] 0 d 0 25 m 50 25 l S", 144, "############........"},
                          Case{"/Zero gs [6] 0 d 0 25 m 50 25 l S", 144, "############........"}}) {
        SCOPED_TRACE(c.Content);
        auto render = GraphicsRenderContent(c.Content, "/ExtGState << /Zero << /LW 0 >> >>", c.Resolution);
        EXPECT_EQ(render->CountColor(kBlack, 2, 0, 3, render->Height()), 1);
        int row = 0;
        for (int y = 0; y < render->Height(); ++y) row = render->Pixel(2, y) == kBlack ? y : row;
        std::string dashes;
        for (int x = 0; x < 20; ++x) dashes += render->Pixel(x, row) == kBlack ? '#' : '.';
        EXPECT_EQ(dashes, c.Row);
    }
}

TEST(ContentState, DashArrays) {
    struct Case {
        std::string Operator;
        std::vector<double> Dashes;
    };
    for (const Case& c : {Case{"[3] 0 d", {3, 3}}, Case{"[1 2 3] 0 d", {1, 2, 3, 1, 2, 3}}, Case{"[6 2] 1 d", {6, 2}},
                          Case{"[] 0 d", {}}, Case{"[-1 2] 0 d", {}}, Case{"[0 0] 0 d", {}}}) {
        SCOPED_TRACE(c.Operator);
        EXPECT_EQ(GraphicsRenderContent(c.Operator)->PageState().DashArray, c.Dashes);
    }
}

// With a line width of 2 the canvas gets the dash in line widths: 6 2 stays 6 and 2 units long.
TEST(ContentState, DashLengthsStayInUserSpace) {
    auto render = GraphicsRenderContent("2 w [6 2] 0 d 0 50 m 100 50 l S");
    const std::vector<int> runs = InkAndGapRunsAlongRow50(*render);
    ASSERT_GE(runs.size(), 4u);
    EXPECT_NEAR(runs[0], 6, 1);
    EXPECT_NEAR(runs[1], 2, 1);
}

// Dashed lines of a pixel or thinner keep their gaps of a pixel (the squared ends of thin lines
// once went on every dash and drew them solid); the first dash starts where the line does.
TEST(ContentState, ThinDashedLinesKeepTheirGaps) {
    struct Case {
        std::string Pen;
        std::string Row;  // x 20 to 31: '#' dark, '.' white
    };
    for (const Case& c : {Case{"1 w [1] 0 d", "#.#.#.#.#.#."}, Case{"1 w [2 1] 0 d", "##.##.##.##."},
                          Case{"0.5 w [1] 0 d", "#.#.#.#.#.#."}, Case{"1 w [3] 0 d", "###...###..."},
                          Case{"0 w [1] 0 d", "#.#.#.#.#.#."}}) {
        SCOPED_TRACE(c.Pen);
        auto render = GraphicsRenderContent(c.Pen + " 20 49.5 m 90 49.5 l S");
        std::string row;
        for (int x = 20; x < 32; ++x) row += render->Pixel(x, 50) == kBlack ? '#' : render->Pixel(x, 50) == kWhite ? '.' : '?';
        EXPECT_EQ(row, c.Row);
    }
}

// The pen is round in user space and the matrix draws it: under one that stretches one way a
// line across that way is as much wider, and one along it keeps its width.
TEST(ContentState, StrokesUnderAStretchingMatrixAreWideAcrossTheStretch) {
    struct Case {
        std::string Content;
        int Upright;  // dark pixels across the upright line at row 50
        int Level;    // dark pixels across the level line at column 80
    };
    for (const Case& c : {Case{"4 0 0 1 0 0 cm 2 w 5 10 m 5 90 l S 2.5 20 m 22.5 20 l S", 8, 2},
                          Case{"1 0 0 4 0 0 cm 2 w 20 2.5 m 20 22.5 l S 10 5 m 90 5 l S", 2, 8}}) {
        SCOPED_TRACE(c.Content);
        auto render = GraphicsRenderContent(c.Content);
        EXPECT_EQ(render->CountColor(kBlack, 0, 50, 100, 51), c.Upright);
        EXPECT_EQ(render->CountColor(kBlack, 80, 0, 81, 100), c.Level);
    }
}

// Dash lengths are user space lengths along the path, however thin the pen: under a matrix that
// stretches one way four times a dash of 2 along that way is 8 pixels long, on whole pixels (a
// level line alone), off them (the path holds a curve too) and turned (upright in user space).
// A thin pen once measured them by the matrix's mean stretch, 4 pixels.
TEST(ContentState, ThinDashesUnderAnUnevenMatrixKeepTheirUserSpaceLengths) {
    struct Case {
        std::string Content;
        std::vector<int> Runs;  // the first white, ink, white and ink runs along row 50
    };
    const std::string pen = " 0.2 w [2 2] 0 d ";
    for (const Case& c : {Case{"4 0 0 1 0 0 cm" + pen + "1 49.5 m 24 49.5 l S", {4, 8, 8, 8}},
                          Case{"4 0 0 1 0 0 cm" + pen + "1 49.5 m 24 49.5 l 1 10 m 2 12 3 12 4 10 c S", {4, 8, 8, 8}},
                          Case{"0 1 -4 0 100 0 cm" + pen + "49.5 1 m 49.5 24 l S", {8, 8, 8, 8}}}) {
        SCOPED_TRACE(c.Content);
        auto render = GraphicsRenderContent(c.Content);
        std::vector<int> runs = InkAndGapRunsAlongRow50(*render);
        runs.resize(std::min(runs.size(), c.Runs.size()));
        EXPECT_EQ(runs, c.Runs);
    }
}

TEST(ContentState, ExtGStateSetsItsNumbersOnly) {
    const std::string resources =
        "/ExtGState << /GS0 << /Type /ExtGState /LW 4 /LC 1.4 /LJ 2 /ML 3 /CA 0.5 /ca 0.25 >> "
        "/GS1 << /Type /Pattern /LW 9 >> /GS2 << /LW (x) >> >>";
    auto render = GraphicsRenderContent("/GS0 gs /GS1 gs /GS2 gs /Missing gs", resources);
    const TPDFGraphicsState& state = render->PageState();
    EXPECT_DOUBLE_EQ(state.LineWidth, 4);
    EXPECT_EQ(state.LineCap, 1);
    EXPECT_EQ(state.LineJoin, 2);
    EXPECT_DOUBLE_EQ(state.MiterLimit, 3);
    EXPECT_DOUBLE_EQ(state.StrokeAlpha, 0.5);
    EXPECT_DOUBLE_EQ(state.FillAlpha, 0.25);
}

// /D [lengths phase] dashes as `d` does; a malformed entry leaves the dash as it was.
TEST(ContentState, ExtGStateDashes) {
    struct Case {
        std::string State;
        std::vector<double> Dashes;
        double Phase;
    };
    for (const Case& c : {Case{"/D [[8 4] 2]", {8, 4}, 2}, Case{"/D [[3] 0]", {3, 3}, 0}, Case{"/D [[] 0]", {}, 0},
                          Case{"/D [[-1 2] 0]", {}, 0}, Case{"/D [[2 /x] 0]", {}, 0}, Case{"/D [[8 4]]", {5, 5}, 1},
                          Case{"/D [8 4]", {5, 5}, 1}, Case{"/D 3", {5, 5}, 1}}) {
        SCOPED_TRACE(c.State);
        auto render = GraphicsRenderContent("[5] 1 d /G gs", "/ExtGState << /G << " + c.State + " >> >>");
        EXPECT_EQ(render->PageState().DashArray, c.Dashes);
        EXPECT_DOUBLE_EQ(render->PageState().DashPhase, c.Phase);
    }
    // and the line is drawn dashed: 8 on, 4 off
    auto render = GraphicsRenderContent("q /G gs 4 w 0 50 m 100 50 l S Q", "/ExtGState << /G << /D [[8 4] 0] >> >>");
    const std::vector<int> runs = InkAndGapRunsAlongRow50(*render);
    ASSERT_GE(runs.size(), 4u);
    EXPECT_NEAR(runs[0], 8, 1);
    EXPECT_NEAR(runs[1], 4, 1);
}

TEST(ContentState, SaveDepthIsBoundedAndStaysBalanced) {
    std::string deep;
    for (int i = 0; i < 1500; ++i) deep += "q ";
    deep += "1 0 0 rg ";
    for (int i = 0; i < 1500; ++i) deep += "Q ";
    auto render = GraphicsRenderContent(deep + "0 0 100 100 re f");
    EXPECT_EQ(render->CountColor(kBlack), 100 * 100);
    // Unbalanced restores keep the state.
    render = GraphicsRenderContent("Q Q Q 1 0 0 rg 0 0 100 100 re f");
    EXPECT_EQ(render->CountColor(kRed), 100 * 100);
}

TEST(ContentState, LeftOverOperandsAreBoundedAndTheNewestStayOnTop) {
    std::string content;
    for (int i = 0; i < 20000; ++i) content += "7 ";
    auto render = GraphicsRenderContent(content + "1 0 0 rg 0 0 100 100 re f");
    EXPECT_EQ(render->CountColor(kRed), 100 * 100);
}

struct GraphicsColorCase {
    std::string Content;
    std::string Space;
    TColor Color;
};

class ContentColor : public ::testing::TestWithParam<GraphicsColorCase> {};

const std::string kGraphicsColorResources =
    "/ColorSpace << /ICC3 [/ICCBased 5 0 R] /ICC1 [/ICCBased 6 0 R] /ICCCal [/ICCBased 7 0 R] "
    "/ICCOdd [/ICCBased 8 0 R] /Gray [/CalGray << /WhitePoint [0.9505 1 1.089] "
    ">>] "
    "/Cal [/CalRGB << /WhitePoint [0.9505 1 1.089] >>] /Idx [/Indexed /DeviceRGB 2 <FF000000FF000000FF>] "
    "/IdxGray [/Indexed [/ICCBased 6 0 R] 1 <0080>] /Pat [/Pattern /DeviceRGB] "
    "/Sep [/Separation /Orange /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>] >>";

TEST_P(ContentColor, OperandsBecomeTheFillColour) {
    const GraphicsColorCase& c = GetParam();
    PageSpec pageSpec;
    pageSpec.Content = c.Content;
    pageSpec.Resources = kGraphicsColorResources;
    pageSpec.Objects[5] = rendertest::StreamObject("/N 3", "");
    pageSpec.Objects[6] = rendertest::StreamObject("/N 1", "");
    pageSpec.Objects[7] = rendertest::StreamObject("/N 3 /Alternate /CalRGB", "");
    pageSpec.Objects[8] = rendertest::StreamObject("/N 4 /Alternate /Unheard", "");
    auto render = RenderPage(pageSpec);
    EXPECT_EQ(render->PageState().FillSpace, c.Space);
    EXPECT_EQ(render->PageState().FillColor, c.Color);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContentColor,
                         ::testing::Values(GraphicsColorCase{"0.5 g", "DeviceGray", 0x808080},
                                           GraphicsColorCase{"1.2 g", "DeviceGray", 0xFFFFFF},
                                           GraphicsColorCase{"-3 g", "DeviceGray", 0},
                                           GraphicsColorCase{"1 0 0 rg", "DeviceRGB", 0x0000FF},
                                           GraphicsColorCase{"2 -1 0 rg", "DeviceRGB", 0x0000FF},
                                           GraphicsColorCase{"0 0 0 0 k", "DeviceCMYK", 0xFFFFFF},
                                           GraphicsColorCase{"/ICC3 cs 0.2 0.4 0.6 sc", "DeviceRGB", 0x996633},
                                           GraphicsColorCase{"/ICC1 cs 1 sc", "DeviceGray", 0xFFFFFF},
                                           GraphicsColorCase{"/ICCCal cs 0.2 0.4 0.6 sc", "DeviceRGB", 0x996633},
                                           GraphicsColorCase{"/ICCOdd cs 0 0 0 0 sc", "DeviceCMYK", 0xFFFFFF},
                                           GraphicsColorCase{"/Gray cs 0.5 sc", "DeviceGray", 0x808080},
                                           GraphicsColorCase{"/Cal cs 1 0 0 sc", "CalRGB0", 0x4300FF},
                                           GraphicsColorCase{"/Idx cs 1 sc", "Indexed0", 0x00FF00},
                                           GraphicsColorCase{"/Idx cs 7 sc", "Indexed0", 0xFF0000},
                                           GraphicsColorCase{"/IdxGray cs 1 scn", "Indexed0", 0x808080},
                                           GraphicsColorCase{"/Sep cs 1 scn", "Separation0", 0x0000FF},
                                           GraphicsColorCase{"1 0 0 rg /Pat cs /P0 scn", "Pattern", 0x0000FF},
                                           GraphicsColorCase{"/Pattern cs /P0 scn", "Pattern", 0},
                                           // an undefined name keeps the space
                                           GraphicsColorCase{"/Nowhere cs .6 sc", "DeviceGray", 0x999999},
                                           GraphicsColorCase{"0 0 1 rg /Nowhere cs 1 0 0 sc", "DeviceRGB", 0xFF},
                                           GraphicsColorCase{"/Sep cs /Nowhere cs 1 scn", "Separation0", 0x0000FF}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ContentColorPaint, PatternPaintsEndThePathUnpainted) {
    PageSpec pageSpec;
    pageSpec.Resources = kGraphicsColorResources;
    pageSpec.Content =
        "1 0 0 rg /Pattern cs /P0 scn 0 0 100 100 re f 0 0 1 RG /Pattern CS /P0 SCN 10 w 0 50 m 100 50 l S";
    auto render = RenderPage(pageSpec);
    EXPECT_EQ(render->CountColor(kWhite), 100 * 100);
    // A fill and stroke paints the part that is no pattern.
    pageSpec.Content = "1 0 0 RG 20 w /Pattern cs /P0 scn 30 30 40 40 re B";
    render = RenderPage(pageSpec);
    EXPECT_EQ(render->CountColor(kWhite, 40, 40, 60, 60), 20 * 20);
    EXPECT_GT(render->CountColor(kRed), 0);
}

// One resource name may stand for different spaces in a page and its forms.
TEST(ContentColorPaint, SpacesAreTheArraysTheResourcesName) {
    PageSpec pageSpec;
    pageSpec.Resources =
        "/ColorSpace << /CS0 [/Separation /Red /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] "
        "/C1 [1 0 0] /N 1 >>] >> /XObject << /Fm0 5 0 R >>";
    pageSpec.Content = "/CS0 cs 1 sc 0 0 10 10 re f /Fm0 Do /CS0 cs 1 sc 40 0 10 10 re f";
    pageSpec.Objects[5] = rendertest::StreamObject(
        "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /ColorSpace << /CS0 [/Separation /Blue "
        "/DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0 1] /N 1 >>] >> >>",
        "/CS0 cs 1 sc 20 0 10 10 re f");
    auto render = RenderPage(pageSpec);
    EXPECT_EQ(render->CountColor(kRed), 200);
    EXPECT_EQ(render->CountColor(rendertest::kBlue), 100);
    EXPECT_EQ(render->Renderer().SeparationSpaces.size(), 2u);
}

// The calls an EPS writer receives, one text per call.
class GraphicsRecordingEPSWriter : public TPDFEPSExport {
public:
    void NewPath() override { Log.push_back("n"); }
    void MoveTo(double x, double y) override { Log.push_back(Num(x) + Num(y) + "m"); }
    void LineTo(double x, double y) override { Log.push_back(Num(x) + Num(y) + "l"); }
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
        Log.push_back(Num(x1) + Num(y1) + Num(x2) + Num(y2) + Num(x3) + Num(y3) + "c");
    }
    void QuadCurveTo(double, double, double, double) override { Log.push_back("quad"); }
    void ClosePath() override { Log.push_back("h"); }
    void Stroke() override { Log.push_back("S"); }
    void Fill() override { Log.push_back("fill()"); }
    void FillAndStroke() override { Log.push_back("B"); }
    void DrawImage(const TPDFStreamableGraphic&, double, double, double, double, double, double) override {
        Log.push_back("image");
    }
    void BeginDocument(double x1, double y1, double x2, double y2) override {
        Log.push_back("begin " + Num(x1) + Num(y1) + Num(x2) + Num(y2));
    }
    void EndDocument() override { Log.push_back("end"); }
    void SaveState() override { Log.push_back("q"); }
    void RestoreState() override { Log.push_back("Q"); }
    void ConcatMatrix(double a, double b, double c, double d, double e, double f) override {
        Log.push_back(Num(a) + Num(b) + Num(c) + Num(d) + Num(e) + Num(f) + "cm");
    }
    void SetLineWidth(double width) override { Log.push_back(Num(width) + "w"); }
    void SetLineCap(int cap) override { Log.push_back(std::to_string(cap) + " J"); }
    void SetLineJoin(int join) override { Log.push_back(std::to_string(join) + " j"); }
    void SetMiterLimit(double limit) override { Log.push_back(Num(limit) + "M"); }
    void CurveToV(double x2, double y2, double x3, double y3) override {
        Log.push_back(Num(x2) + Num(y2) + Num(x3) + Num(y3) + "v");
    }
    void CurveToY(double x1, double y1, double x3, double y3) override {
        Log.push_back(Num(x1) + Num(y1) + Num(x3) + Num(y3) + "y");
    }
    void Fill(bool evenOdd) override { Log.push_back(evenOdd ? "f*" : "f"); }
    void Clip(bool evenOdd) override { Log.push_back(evenOdd ? "W*" : "W"); }
    void SetColor(const std::string& postScript) override { Log.push_back(postScript); }
    void PaintImage(const TPDFEPSImage&, const std::string& name) override { Log.push_back("image " + name); }

    std::vector<std::string> Log;

private:
    static std::string Num(double value) { return FloatToPDFStr(3, value) + " "; }
};

TEST(ContentEPS, WriterGetsUserSpaceCalls) {
    PageSpec pageSpec;
    pageSpec.MediaBox = "[0 0 200 100]";
    pageSpec.Content =
        "q 2 0 0 2 5 5 cm 3 w 1 J 2 j 4 M 1 0 0 rg 0 0 1 RG 10 10 m 20 10 l 1 2 3 4 5 6 c 7 8 9 10 v 11 12 13 14 y h "
        "B Q 0 0 10 10 re W n 0.5 g 1 1 m 2 2 l b* /P0 sh";
    PageRender render(rendertest::OnePagePdf(pageSpec), kRenderEPS);
    auto recorder = std::make_unique<GraphicsRecordingEPSWriter>();
    GraphicsRecordingEPSWriter& writer = *recorder;
    render.Renderer().EPSExport = std::move(recorder);
    ASSERT_TRUE(render.Render());
    const std::vector<std::string> expected = {
        "begin 0 0 200 100 ",
        "n",
        "0 0 m",
        "200 0 l",
        "200 100 l",
        "0 100 l",
        "h",
        "W",
        "n",
        "q",
        "q",
        "2 0 0 2 5 5 cm",
        "3 w",
        "1 J",
        "2 j",
        "4 M",
        "n",
        "10 10 m",
        "20 10 l",
        "1 2 3 4 5 6 c",
        "7 8 9 10 v",
        "11 12 13 14 y",
        "h",
        "q",
        "1 0 0 setrgbcolor",
        "f",
        "Q",
        "0 0 1 setrgbcolor",
        "S",
        "Q",
        "n",
        "0 0 m",
        "10 0 l",
        "10 10 l",
        "0 10 l",
        "h",
        "W",
        "n",
        "1 1 m",
        "2 2 l",
        "h",
        "q",
        "0.5 setgray",
        "f*",
        "Q",
        "",
        "S",
        "end"};  // the stroke colour of the start state was never written; fills before strokes keep the path
    EXPECT_EQ(writer.Log, expected);
}

}  // namespace
}  // namespace parch
