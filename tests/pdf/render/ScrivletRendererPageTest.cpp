// Page set-up: boxes, rotation, resolution and the bounds of the output.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "pdf/render/ScrivletFontCollection.h"
#include "pdf/render/ScrivletRenderer.h"
#include "pdf/render/ScrivletTextFunnel.h"
#include "tests/pdf/render/ScrivletRendererTestPages.h"

namespace parch {
namespace {

using rendertest::PageRender;
using rendertest::PageSpec;
using rendertest::RenderPage;

// One size case: the page's MediaBox and any extra page keys, the resolution in dpi, and the
// bitmap's expected size in pixels, each being the box side in points times resolution over 72,
// rounded up (612 at 96 dpi gives 816).
struct RendererPageSizeCase {
    std::string MediaBox;
    std::string PageExtra;
    double Resolution;
    int Width;
    int Height;
};

class RendererPageSize : public ::testing::TestWithParam<RendererPageSizeCase> {};

TEST_P(RendererPageSize, BitmapHasThePixelSizeOfTheBox) {
    const RendererPageSizeCase& c = GetParam();
    PageSpec pageSpec;
    pageSpec.MediaBox = c.MediaBox;
    pageSpec.PageExtra = c.PageExtra;
    auto render = RenderPage(pageSpec, kRenderBitmap, c.Resolution);
    ASSERT_TRUE(render->Answer) << render->Renderer().ErrorText;
    EXPECT_EQ(render->Width(), c.Width);
    EXPECT_EQ(render->Height(), c.Height);
}

// Worked sizes: at 100 dpi 612 x 792 gives 850 x 1100; resolution 0 gives 8.5 and 11, so 9 x 11; a
// box given upper corner first keeps its size; only quarter turns (90, -90, 450) swap the sides,
// while 45 and 180 keep them; a CropBox of five numbers is ignored; at 96 dpi the second CropBox
// beside the box is one point wide (2 pixels) and 80 high (106.7, so 107).
INSTANTIATE_TEST_SUITE_P(
    Cases, RendererPageSize,
    ::testing::Values(RendererPageSizeCase{"[0 0 612 792]", "", 72, 612, 792},
                      RendererPageSizeCase{"[0 0 612 792]", "", 96, 816, 1056},
                      RendererPageSizeCase{"[0 0 612 792]", "", 100, 850, 1100},
                      // Rounding lost part of a pixel: one more.
                      RendererPageSizeCase{"[0 0 100.3 50]", "", 72, 101, 50},
                      // Resolution 0 renders as 1 dpi.
                      RendererPageSizeCase{"[0 0 612 792]", "", 0, 9, 11},
                      RendererPageSizeCase{"[612 792 0 0]", "", 72, 612, 792},
                      RendererPageSizeCase{"[0 0 612 792]", "/Rotate 90", 72, 792, 612},
                      RendererPageSizeCase{"[0 0 612 792]", "/Rotate -90", 72, 792, 612},
                      RendererPageSizeCase{"[0 0 612 792]", "/Rotate 450", 72, 792, 612},
                      RendererPageSizeCase{"[0 0 612 792]", "/Rotate 45", 72, 612, 792},
                      RendererPageSizeCase{"[0 0 612 792]", "/Rotate 180", 72, 612, 792},
                      // A CropBox larger than the MediaBox is cut to it.
                      RendererPageSizeCase{"[0 0 200 100]", "/CropBox [-50 -50 300 300]", 72, 200, 100},
                      RendererPageSizeCase{"[0 0 200 100]", "/CropBox [10 20 110 70]", 72, 100, 50},
                      // A CropBox beside the MediaBox leaves an empty page one point wide:
                      // 1.33 pixels at 96 dpi take two.
                      RendererPageSizeCase{"[0 0 200 100]", "/CropBox [500 500 600 600]", 72, 1, 1},
                      RendererPageSizeCase{"[0 0 200 100]", "/CropBox [-90 10 -10 90]", 96, 2, 107},
                      RendererPageSizeCase{"[0 0 200 100]", "/CropBox [0 0 1 2 3]", 72, 200, 100},
                      // A box shrunk to a point, as writers leave one unset, counts as absent.
                      RendererPageSizeCase{"[0 0 200 100]", "/CropBox [0 0 0 0]", 72, 200, 100},
                      RendererPageSizeCase{"[0 0 0 0]", "", 72, 612, 792},
                      RendererPageSizeCase{"[5 5 5 5]", "/CropBox [0 0 100 50]", 72, 100, 50}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// After the quarter turn the 60 x 80 box renders 80 wide and 60 high; the 10 x 10 square at the
// box origin lands at the top-left, the far corner stays white, and exactly 100 red pixels show it
// is not stretched.
TEST(RendererPage, RotatedPageShowsTheBoxLowerLeftCornerAtTheTopLeft) {
    PageSpec pageSpec;
    pageSpec.MediaBox = "[0 0 60 80]";
    pageSpec.PageExtra = "/Rotate 90";
    pageSpec.Content = "1 0 0 rg 0 0 10 10 re f";
    auto render = RenderPage(pageSpec);
    ASSERT_EQ(render->Width(), 80);
    EXPECT_EQ(render->Pixel(2, 2), 0xFF0000u);
    EXPECT_EQ(render->Pixel(77, 57), 0xFFFFFFu);
    EXPECT_EQ(render->CountColor(0xFF0000), 100);
}

// A page 50.4 points high takes 51 rows at 72 dpi; its top edge is row 0, so a square 10.4
// points below the top fills rows 0 to 9 whole, and the last row is the part pixel left over.
TEST(RendererPage, TheTopEdgeOfAPageOfPartPixelHeightIsRowZero) {
    PageSpec pageSpec;
    pageSpec.MediaBox = "[0 0 60 50.4]";
    pageSpec.Content = "1 0 0 rg 0 40.4 10 10 re f";
    auto render = RenderPage(pageSpec);
    ASSERT_EQ(render->Height(), 51);
    EXPECT_EQ(render->Pixel(5, 0), 0xFF0000u);
    EXPECT_EQ(render->Pixel(5, 9), 0xFF0000u);
    EXPECT_EQ(render->Pixel(5, 10), 0xFFFFFFu);
    // 100 red pixels: the square covers rows 0 to 9 and no part of row 10.
    EXPECT_EQ(render->CountColor(0xFF0000), 100);
}

// The page has no keys of its own, so both the 300 x 200 box and the 270 turn come from its
// parent, giving 200 x 300.
TEST(RendererPage, BoxesAndRotationAreInheritedFromThePagesNode) {
    testpdf::PdfParts parts =
        testpdf::PagesParts("<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 200] /Rotate 270 >>");
    parts.Objects[3] = "<< /Type /Page /Parent 2 0 R >>";
    PageRender render(testpdf::BuildPdf(parts));
    ASSERT_TRUE(render.Render());
    EXPECT_EQ(render.Width(), 200);
    EXPECT_EQ(render.Height(), 300);
}

// The page has no TrimBox, so the size comes from its CropBox rather than the 200 x 100 MediaBox.
TEST(RendererPage, BoxSelectorFallsBackToTheCropBox) {
    PageSpec pageSpec;
    pageSpec.MediaBox = "[0 0 200 100]";
    pageSpec.PageExtra = "/CropBox [0 0 50 40]";
    PageRender render(rendertest::OnePagePdf(pageSpec));
    render.Renderer().PageBox = 4;  // TrimBox
    ASSERT_TRUE(render.Render());
    EXPECT_EQ(render.Width(), 50);
    EXPECT_EQ(render.Height(), 40);
}

// The Pages node's parent names it back as its parent; the inherited look-up must stop rather than
// circle, so the page gets the default 612-wide box and a key found nowhere gives null.
TEST(RendererPage, AParentLoopEndsTheLookUp) {
    testpdf::PdfParts parts = testpdf::PagesParts("<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 5 0 R >>");
    parts.Objects[3] = "<< /Type /Page /Parent 2 0 R >>";
    parts.Objects[5] = "<< /Type /Pages /Parent 2 0 R >>";
    PageRender render(testpdf::BuildPdf(parts));
    ASSERT_TRUE(render.Render());
    EXPECT_EQ(render.Width(), 612);  // the default box
    EXPECT_EQ(render.Renderer().FindInheritedKey(render.Renderer().Page, "Missing"), nullptr);
}

// Cases: a billion points a side, 612 x 792 at 20000 dpi, a side of 65536 points, a 20000-point
// square, and a negative resolution; each must fail with a text and leave the bitmap empty.
TEST(RendererPage, SizesBeyondTheBoundsRenderNothingAndSaySo) {
    struct Case {
        std::string MediaBox;
        double Resolution;
    };
    for (const Case& c : {Case{"[0 0 1000000000 1000000000]", 72}, Case{"[0 0 612 792]", 20000},
                          Case{"[0 0 65536 10]", 72}, Case{"[0 0 20000 20000]", 72}, Case{"[0 0 612 792]", -5}}) {
        SCOPED_TRACE(c.MediaBox + " at " + std::to_string(c.Resolution));
        PageSpec pageSpec;
        pageSpec.MediaBox = c.MediaBox;
        auto render = RenderPage(pageSpec, kRenderBitmap, c.Resolution);
        EXPECT_FALSE(render->Answer);
        EXPECT_FALSE(render->Renderer().ErrorText.empty());
        EXPECT_TRUE(render->Bitmap().Empty());
    }
}

// No Page is set, so PreparePage has nothing to lay out and must fail with an error text rather
// than give an empty success.
TEST(RendererPage, NoPageFailsWithAText) {
    TPDFFontCollection fonts;
    TPDFRenderer renderer(&fonts);
    EXPECT_FALSE(renderer.PreparePage());
    EXPECT_FALSE(renderer.ErrorText.empty());
}

TEST(RendererPage, KindsWithoutDeviceMeasureUserSpace) {
    PageSpec pageSpec;
    pageSpec.MediaBox = "[10 20 110.4 220.6]";
    pageSpec.PageExtra = "/Rotate 90";
    for (std::uint8_t kind : {kRenderEPS, kRenderTextFunnel, kRenderImageList}) {
        auto render = RenderPage(pageSpec, kind);
        ASSERT_TRUE(render->Answer);
        EXPECT_EQ(render->Renderer().Width, 111);
        EXPECT_EQ(render->Renderer().Height, 222);
    }
}

// A funnel its owner shares with the renderer outlives the renderer, which takes it for a page.
TEST(RendererPage, ASharedTextFunnelOutlivesTheRenderer) {
    // The unique_ptr keeps the funnel; the renderer is handed the same pointer with FunnelShared
    // set, and the funnel is used again after the renderer's scope has closed.
    const auto funnel = std::make_unique<TPDFTextFunnel>();
    {
        PageSpec pageSpec;
        pageSpec.Content = "BT /F1 12 Tf 10 10 Td (x) Tj ET";
        PageRender render(OnePagePdf(pageSpec), kRenderTextFunnel);
        render.Renderer().TextFunnel.reset(funnel.get());
        render.Renderer().FunnelShared = true;
        EXPECT_TRUE(render.Render());
    }
    funnel->Reset();
    EXPECT_TRUE(funnel->Blocks.empty());
}

}  // namespace
}  // namespace parch
