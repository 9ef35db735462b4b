// Text operators: advances and placement, composite widths, Type 3 glyphs, text clipping and
// the text funnel.

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <filesystem>
#include <iterator>
#include <unistd.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/core/ScrivletStructure.h"
#include "pdf/render/ScrivletFontCollection.h"
#include "pdf/render/ScrivletRenderer.h"
#include "pdf/render/ScrivletTextFunnel.h"
#include "pdf/render/Type3GlyphFills.h"
#include "base/Streams.h"
#include "tests/pdf/core/ToolOracle.h"
#include "tests/pdf/render/ScrivletRendererTestPages.h"

namespace parch {
namespace {

using rendertest::PageRender;
using rendertest::PageSpec;
using rendertest::RenderPage;

std::string PdfFontTestReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Space 250, A 500, B 600 thousandths.
const std::string kTextSimpleFont =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 66 /Widths [250 "
    "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 500 600] >>";

// A square glyph "a" with uncoloured procedure that tries to paint green.
std::string TextType3Font(const std::string& fontMatrix, int width, const std::string& extraEntries = "") {
    return "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix " + fontMatrix +
           " /CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
           "/LastChar 97 /Widths [" +
           std::to_string(width) + "] " + extraEntries + " >>";
}

PageSpec TextTestPage(const std::string& content) {
    PageSpec pageSpec;
    pageSpec.Content = content;
    pageSpec.Resources = "/Font << /F1 5 0 R /T3 7 0 R >>";
    pageSpec.Objects[5] = kTextSimpleFont;
    pageSpec.Objects[6] = rendertest::StreamObject("", "1000 0 0 0 1000 1000 d1 0 1 0 rg 0 0 1000 1000 re f");
    pageSpec.Objects[7] = TextType3Font("[0.001 0 0 0.001 0 0]", 1000);
    return pageSpec;
}

struct TextAdvanceCase {
    std::string Content;
    double TextX;
};

class ContentTextAdvance : public ::testing::TestWithParam<TextAdvanceCase> {};

TEST_P(ContentTextAdvance, TextMatrixMovesByTheShownWidths) {
    auto render = RenderPage(TextTestPage("BT /F1 10 Tf " + GetParam().Content + " ET"));
    EXPECT_NEAR(render->PageState().TextMatrix.e, GetParam().TextX, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentTextAdvance,
    ::testing::Values(TextAdvanceCase{"(AB) Tj", 11}, TextAdvanceCase{"[(A) -500 (B)] TJ", 16},
                      TextAdvanceCase{"[(A)-500(B)]TJ", 16}, TextAdvanceCase{"50 Tz (AB) Tj", 5.5},
                      TextAdvanceCase{"50 Tz [(A) -500 (B)] TJ", 8}, TextAdvanceCase{"2 Tc (AB) Tj", 15},
                      TextAdvanceCase{"3 Tw (A B) Tj", 11 + 2.5 + 3}, TextAdvanceCase{"3 Tw <412042> Tj", 16.5},
                      TextAdvanceCase{"(AB) Tj (A) Tj", 16}, TextAdvanceCase{"0 Tf (AB) Tj", 0},
                      // Td and Tm are not scaled by Tz.
                      TextAdvanceCase{"50 Tz 20 0 Td", 20}, TextAdvanceCase{"1 0 0 1 30 0 Tm 50 Tz (A) Tj", 32.5},
                      // Type 3 widths are glyph space: 1000 × 0.001 × 50.
                      TextAdvanceCase{"/T3 50 Tf (aa) Tj", 100}, TextAdvanceCase{"/Unknown 10 Tf (AB) Tj", 11},
                      // A code beyond a Type 3 font's /Widths (the space) advances by nothing but
                      // the word spacing.
                      TextAdvanceCase{"/T3 50 Tf 3 Tw (a a) Tj", 103}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ContentText, QuoteOperatorSetsSpacingBeforeShowing) {
    auto render = RenderPage(TextTestPage("BT /F1 10 Tf 12 TL 2 1 (A) \" ET"));
    const TPDFGraphicsState& state = render->PageState();
    EXPECT_DOUBLE_EQ(state.WordSpacing, 2);
    EXPECT_DOUBLE_EQ(state.CharSpacing, 1);
    EXPECT_DOUBLE_EQ(state.TextMatrix.e, 6);
    EXPECT_DOUBLE_EQ(state.TextMatrix.f, -12);
    EXPECT_DOUBLE_EQ(state.TextLineMatrix.f, -12);
}

// A vertical encoding moves the text down the line by each CID's vertical advance: /DW2's,
// /W2's, and TJ's numbers, not across by the widths.
TEST(ContentText, VerticalWritingMovesDownByTheVerticalAdvances) {
    PageSpec pageSpec = TextTestPage("BT /V 10 Tf 50 90 Td <00010002> Tj [<0001> 500 <0003>] TJ ET");
    pageSpec.Resources = "/Font << /V 8 0 R >>";
    pageSpec.Objects[8] = "<< /Type /Font /Subtype /Type0 /BaseFont /V /Encoding /Identity-V /DescendantFonts [9 0 R] >>";
    pageSpec.Objects[9] =
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /V /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
        "/Supplement 0 >> /DW 1000 /DW2 [880 -1000] /W2 [3 [-1200 500 900]] >>";
    auto render = RenderPage(pageSpec);
    EXPECT_NEAR(render->PageState().TextMatrix.e, 50, 1e-9);
    EXPECT_NEAR(render->PageState().TextMatrix.f, 90 - 20 - 27, 1e-9);
}

TEST(ContentText, ExtGStateSelectsItsFontAndQRestoresTheOneBefore) {
    PageSpec pageSpec = TextTestPage("BT /F1 10 Tf q /GS0 gs (AB) Tj Q (AB) Tj ET");
    pageSpec.Resources += " /ExtGState << /GS0 << /Font [5 0 R 20] >> >>";
    auto render = RenderPage(pageSpec);
    EXPECT_NEAR(render->PageState().TextMatrix.e, 11, 1e-9);  // the text matrix is restored with the state
    EXPECT_EQ(render->PageState().FontName, "/F1");
    pageSpec.Content = "BT /T3 10 Tf /GS0 gs (AB) Tj ET";
    render = RenderPage(pageSpec);
    EXPECT_EQ(render->PageState().FontName, "5 0 R");
    EXPECT_NEAR(render->PageState().TextMatrix.e, 22, 1e-9);
}

// A rasterizer whose own units are two thousandths of text space; it records where it is asked
// to draw.
class TextScaledRasterizer : public TPDFFontRasterizer {
public:
    bool RenderGlyph(TPDFGenericCanvas&, const TPDFMatrix&, double x, double y, const std::string& name) override {
        Places.push_back(name + "@" + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
        return true;
    }
    double GetScale() override { return 2; }
    std::vector<std::string> Places;
};

// Positions are thousandths of text space whatever the rasterizer's own unit: spacing and rise
// are not scaled by it.
TEST(ContentText, PlacesDoNotDependOnTheRasterizersUnit) {
    PageRender render(rendertest::OnePagePdf(TextTestPage("BT /F1 10 Tf 2 Tc 1 Ts (AB) Tj ET")));
    render.Fonts().SelectFont(render.Document().Structure().NewIndRef(5, 0));
    ASSERT_NE(render.Fonts().CurrentFont, nullptr);
    auto rasterizer = std::make_unique<TextScaledRasterizer>();
    TextScaledRasterizer* places = rasterizer.get();
    render.Fonts().CurrentFont->Rasterizer = std::move(rasterizer);
    ASSERT_TRUE(render.Render());
    EXPECT_EQ(places->Places, (std::vector<std::string>{"A@0,100", "B@700,100"}));
    EXPECT_NEAR(render.PageState().TextMatrix.e, 15, 1e-9);
}

TEST(ContentText, CompositeFontsAdvanceByTheirCIDWidths) {
    struct Case {
        std::string Widths;
        std::string Shown;
        double TextX;
    };
    for (const Case& c : {Case{"", "<00010002>", 20}, Case{"/W [1 [700]]", "<00010002>", 17},
                          Case{"/W [1 [700]] /DW 300", "<00010002>", 10}, Case{"/W [1 2 400]", "<0001 0002>", 8},
                          // A composite font's space gets no word spacing.
                          Case{"/W [32 [500]]", "<0020>", 5}}) {
        SCOPED_TRACE(c.Widths + " " + c.Shown);
        PageSpec pageSpec;
        pageSpec.Content = "BT /C0 10 Tf 5 Tw " + c.Shown + " Tj ET";
        pageSpec.Resources = "/Font << /C0 5 0 R >>";
        pageSpec.Objects[5] =
            "<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /Identity-H /DescendantFonts [6 0 R] >>";
        pageSpec.Objects[6] =
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial /CIDSystemInfo << /Registry (Adobe) "
            "/Ordering (Identity) /Supplement 0 >> " +
            c.Widths + " >>";
        auto render = RenderPage(pageSpec);
        EXPECT_NEAR(render->PageState().TextMatrix.e, c.TextX, 1e-9);
    }
}

TEST(ContentType3, GlyphsDrawWithTheFillColourAtTheirPlace) {
    // d1 glyphs ignore their own colour operators: the squares stay red.
    auto render = RenderPage(TextTestPage("1 0 0 rg BT /T3 50 Tf 10 10 Td (aa) Tj ET"));
    rendertest::SaveForLook(*render, "type3");
    EXPECT_EQ(render->CountColor(0xFF0000), 50 * 50 + 40 * 50);
    EXPECT_EQ(render->CountColor(0x00FF00), 0);
    EXPECT_EQ(render->Pixel(10, 89), 0xFF0000u);
    EXPECT_EQ(render->Pixel(9, 89), 0xFFFFFFu);
}

// An uncoloured glyph that strokes paints its strokes in the fill colour too, not in the text's
// stroke colour: both squares are wholly blue.
TEST(ContentType3, UncolouredGlyphsStrokeInTheFillColour) {
    PageSpec pageSpec = TextTestPage("0 0 1 rg 1 0 0 RG BT /T3 40 Tf 10 10 Td (aa) Tj ET");
    pageSpec.Objects[6] =
        rendertest::StreamObject("", "1000 0 0 0 1000 1000 d1 100 w 0 1 0 RG 100 100 700 700 re B");
    auto render = RenderPage(pageSpec);
    EXPECT_EQ(render->CountColor(0xFF0000), 0);
    // Each glyph's stroked square covers 50 to 850 glyph units: 32 pixels from 2 past its origin.
    EXPECT_EQ(render->CountColor(0x0000FF, 12, 56, 44, 88), 32 * 32);
    EXPECT_EQ(render->CountColor(0x0000FF, 52, 56, 84, 88), 32 * 32);
}

TEST(ContentType3, FontMatrixAppliesBeforeTheTextSize) {
    PageSpec pageSpec = TextTestPage("1 0 0 rg BT /T3 50 Tf 10 10 Td (a) Tj ET");
    // A glyph twice as large in glyph units, moved by 0.1 text units (5 pixels at size 50).
    pageSpec.Objects[7] = TextType3Font("[0.0005 0 0 0.0005 0.1 0]", 2000);
    auto render = RenderPage(pageSpec);
    EXPECT_EQ(render->CountColor(0xFF0000), 25 * 25);
    EXPECT_EQ(render->Pixel(15, 89), 0xFF0000u);
    EXPECT_EQ(render->Pixel(14, 89), 0xFFFFFFu);
    EXPECT_NEAR(render->PageState().TextMatrix.e, 10 + 50, 1e-9);
}

// Invisible text in a Type 3 font runs no glyph procedure (they paint by themselves), as the
// peers leave it unpainted; the advance still applies.
TEST(ContentType3, InvisibleTextRunsNoGlyphProcedure) {
    auto render = RenderPage(TextTestPage("1 0 0 rg BT 3 Tr /T3 50 Tf 10 10 Td (aa) Tj ET"));
    EXPECT_EQ(render->CountColor(0xFFFFFF), 100 * 100);
    EXPECT_NEAR(render->PageState().TextMatrix.e, 10 + 100, 1e-9);
}

// A glyph that is an inline image is decoded once and drawn from there, each time in the fill
// colour of its show and, drawn larger than it was decoded for, decoded again at that size.
TEST(ContentType3, ImageGlyphsAreDecodedOnceAndTakeEachShowsColourAndSize) {
    // The 2 x 1 stencil "@" paints its left sample: the glyph's left half.
    PageSpec pageSpec = TextTestPage(
        "1 0 0 rg BT /T3 20 Tf 10 10 Td (aa) Tj ET 0 0 1 rg BT /T3 20 Tf 10 40 Td (a) Tj ET "
        "BT /T3 40 Tf 50 40 Td (a) Tj ET");
    pageSpec.Objects[6] = rendertest::StreamObject(
        "", "1000 0 0 0 1000 1000 d1 q 1000 0 0 1000 0 0 cm BI /IM true /W 2 /H 1 /BPC 1 ID @ EI Q");
    auto render = RenderPage(pageSpec);
    EXPECT_TRUE(render->Renderer().ErrorText.empty());
    EXPECT_EQ(render->CountColor(0xFF0000), 2 * 10 * 20);
    EXPECT_EQ(render->CountColor(0xFF0000, 30, 70, 40, 90), 10 * 20) << "the second glyph";
    EXPECT_EQ(render->CountColor(0x0000FF), 10 * 20 + 20 * 40);
    EXPECT_EQ(render->CountColor(0x0000FF, 50, 20, 70, 60), 20 * 40) << "the larger glyph";
    EXPECT_EQ(render->Renderer().GlyphImages.size(), 1u);
}

TEST(ContentType3, AGlyphShowingItselfIsDrawnOnce) {
    PageSpec pageSpec = TextTestPage("1 0 0 rg BT /T3 50 Tf 10 10 Td (a) Tj ET");
    pageSpec.Objects[6] =
        rendertest::StreamObject("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f BT /T3 1 Tf (a) Tj ET");
    pageSpec.Objects[7] = TextType3Font("[0.001 0 0 0.001 0 0]", 1000, "/Resources << /Font << /T3 7 0 R >> >>");
    auto render = RenderPage(pageSpec);
    EXPECT_TRUE(render->Renderer().ErrorText.empty());
    EXPECT_EQ(render->CountColor(0xFF0000), 50 * 50);
}

// A glyph procedure that selects another font leaves the text's own font selected for the next
// glyph, also when that font is given directly in the resources rather than by reference.
TEST(ContentType3, TheShownFontIsBackAfterAGlyphSelectsAnother) {
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct font" : "font by reference");
        // The second show and the second string of the array draw with the Type 3 font again.
        PageSpec pageSpec = TextTestPage("1 0 0 rg BT /T3 50 Tf 10 10 Td (a) Tj [(a) -1000 (a)] TJ ET");
        pageSpec.Objects[6] =
            rendertest::StreamObject("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f BT /F1 1 Tf ET");
        const std::string type3 = TextType3Font("[0.001 0 0 0.001 0 0]", 1000, "/Resources << /Font << /F1 5 0 R >> >>");
        pageSpec.Objects[7] = type3;
        if (direct) pageSpec.Resources = "/Font << /F1 5 0 R /T3 " + type3 + " >>";
        pageSpec.MediaBox = "[0 0 300 100]";
        auto render = RenderPage(pageSpec);
        EXPECT_TRUE(render->Renderer().ErrorText.empty());
        // Squares at 10, 60 and 160.
        EXPECT_EQ(render->CountColor(0xFF0000), 3 * 50 * 50);
        EXPECT_EQ(render->Pixel(160, 89), 0xFF0000u);
        EXPECT_NEAR(render->PageState().TextMatrix.e, 10 + 200, 1e-9);
    }
}

// A glyph whose procedure only fills paths is painted from outlines kept after its first show;
// it must look as the procedure run as content looks: in each show's fill colour and alpha, at
// each show's place and size, each fill painted on its own (overlaps of a translucent glyph
// darker). The same procedure with a colour operator that an uncoloured glyph ignores is run as
// content every time, and is the reference. Shows are placed on quarter pixels, where kept
// pictures lie exactly (elsewhere within an eighth of a pixel).
TEST(ContentType3, GlyphsOfPlainFillsLookAsTheirProceduresRun) {
    const char* const procedures[] = {
        "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f",
        // two fills that overlap, a curve, a matrix of its own, saves and restores
        ("1000 0 0 0 1000 1000 d1 q 0.5 0 0 1 0 0 cm 100 100 m 900 100 l 900 900 l 100 900 l h f Q "
         "300 300 m 700 300 l 700 500 900 700 500 900 c 300 700 l h f"),
        // a coloured glyph that sets no colour paints in the show's colour too
        "1000 0 0 d0 200 0 m 1000 500 l 200 1000 l h f",
    };
    const std::string content =
        "/A gs 1 0 0 rg BT /T3 40 Tf 5.25 10.75 Td (aa) Tj ET 0 0 1 rg BT /T3 23.5 Tf 10.5 60.25 Td (a) Tj ET "
        "0 0.5 0 rg BT /T3 30 Tf 60 45.5 Td (a) Tj ET";
    for (const char* procedure : procedures) {
        SCOPED_TRACE(procedure);
        PageSpec kept = TextTestPage(content);
        kept.Resources += " /ExtGState << /A << /ca 0.6 >> >>";
        kept.Objects[6] = rendertest::StreamObject("", procedure);
        PageSpec run = kept;
        run.Objects[6] = rendertest::StreamObject("", std::string(procedure) + " 0 1 0 rg");
        auto keptRender = RenderPage(kept);
        auto runRender = RenderPage(run);
        ASSERT_TRUE(keptRender->Renderer().ErrorText.empty());
        int painted = 0, largest = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const std::uint32_t a = keptRender->Pixel(x, y), b = runRender->Pixel(x, y);
                painted += b != 0xFFFFFF;
                for (int shift : {0, 8, 16})
                    largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
            }
        EXPECT_GT(painted, 1000);
        // A picture's slanted edges are the exact area covered, a path's cairo's samples of it.
        EXPECT_LE(largest, 10);
    }
}

// What the kept outlines are taken from: a procedure of path building and non-zero fills, the
// glyph's matrix and saves around them; anything else runs the procedure as content.
TEST(ContentType3, OnlyProceduresOfPlainFillsAreKeptAsOutlines) {
    struct Case {
        const char* procedure;
        int fills;  // -1: run as content
    };
    const Case cases[] = {
        {"1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f", 1},
        {"500 0 d0 0 0 m 10 0 l 10 10 l h f 0 0 5 5 re F 1 1 m 2 2 l n", 2},
        {"q 2 0 0 2 0 0 cm 0 0 m 1 1 2 2 3 3 c 4 4 5 5 v 6 6 7 7 y h f Q", 1},
        {"", 0},
        {"1000 0 0 0 1000 1000 d1", 0},
        {"0 0 1000 1000 re f*", -1},
        {"0 0 1000 1000 re S", -1},
        {"0 0 1000 1000 re B", -1},
        {"1 0 0 rg 0 0 1000 1000 re f", -1},
        {"0 0 1000 1000 re W n 0 0 10 10 re f", -1},
        {"/GS0 gs 0 0 1000 1000 re f", -1},
        {"/Im1 Do", -1},
        {"BI /IM true /W 1 /H 1 ID @ EI", -1},
        {"/OC /L1 BDC 0 0 1000 1000 re f EMC", -1},
        {"BT /F1 1 Tf (a) Tj ET", -1},
        {"0 0 m 10 10 l", -1},     // left open: the show paints it in its render mode
        {"10 10 l 0 0 m h f", -1},  // a line onto a path this glyph did not open
        {"f", -1},
    };
    for (const Case& c : cases) {
        const std::optional<std::vector<TPDFGenericShape>> fills = ReadType3GlyphFills(c.procedure);
        EXPECT_EQ(fills ? static_cast<int>(fills->size()) : -1, c.fills) << c.procedure;
    }
    // Points go through the glyph's matrix, restored by Q; v starts at the current point.
    const auto fills = ReadType3GlyphFills("q 2 0 0 3 10 0 cm 1 1 m Q 4 4 l 6 6 8 8 v f");
    ASSERT_TRUE(fills && fills->size() == 1);
    const TPDFGenericShape& shape = fills->front();
    ASSERT_EQ(shape.Count(), 3);
    EXPECT_EQ(shape.Command(0).X1, 12);
    EXPECT_EQ(shape.Command(0).Y1, 3);
    EXPECT_EQ(shape.Command(1).X1, 4);
    EXPECT_EQ(shape.Command(2).X1, 4);
    EXPECT_EQ(shape.Command(2).X3, 8);
}

// Clipping modes gather the outlines of every show of the text object and clip once at ET.
TEST(ContentTextClip, ClipIsTheUnionOfAllGlyphsOfTheTextObject) {
    PageSpec pageSpec = TextTestPage("BT 7 Tr /F1 40 Tf 5 55 Td (A) Tj 50 -50 Td (B) Tj ET 1 0 0 rg 0 0 100 100 re f");
    pageSpec.MediaBox = "[0 0 100 100]";
    auto render = RenderPage(pageSpec);
    rendertest::SaveForLook(*render, "text-clip");
    EXPECT_GT(render->CountColor(0xFF0000, 0, 0, 50, 50), 50);      // the "A" at the top left
    EXPECT_GT(render->CountColor(0xFF0000, 50, 50, 100, 100), 50);  // the "B" at the bottom right
    EXPECT_EQ(render->CountColor(0xFF0000, 50, 0, 100, 40), 0);
    EXPECT_LT(render->CountColor(0xFF0000), 100 * 100 / 2);
}

// Blank glyphs clip to their empty union: nothing is painted until the state is restored. A
// text object that shows nothing in a clipping mode leaves the clip as it was.
TEST(ContentTextClip, BlankGlyphsClipEverythingAway) {
    struct Case {
        std::string Text;
        int Red;
    };
    for (const Case& c : {Case{"[( ) -76] TJ", 0}, Case{"( ) Tj", 0}, Case{"(  ) Tj ( ) Tj", 0}, Case{"", 100 * 50}}) {
        SCOPED_TRACE(c.Text);
        PageSpec pageSpec = TextTestPage("q BT /F1 18 Tf 7 Tr 5 30 Td " + c.Text + " ET 1 0 0 rg 0 0 100 100 re f Q " +
                                         "0 0 1 rg 0 0 100 50 re f");
        pageSpec.MediaBox = "[0 0 100 100]";
        auto render = RenderPage(pageSpec);
        EXPECT_EQ(render->CountColor(0xFF0000), c.Red);  // the upper half, where no clip holds
        EXPECT_EQ(render->CountColor(0x0000FF), 100 * 50);  // restored with the state
    }
}

// A binary PPM as ghostscript writes it (a comment may follow the magic number): its width and
// its pixels as red, green, blue bytes, top row first.
struct ClipPpm {
    int Width = 0;
    std::string Pixels;

    explicit ClipPpm(const std::string& file) {
        std::istringstream in(file);
        std::string magic;
        in >> magic;
        int numbers[3] = {0, 0, 0};
        for (int& number : numbers) {
            while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
            in >> number;
        }
        in.get();
        const auto size = static_cast<std::size_t>(numbers[0]) * static_cast<std::size_t>(numbers[1]) * 3;
        const auto start = static_cast<std::size_t>(in.tellg());
        if (magic != "P6" || !in || file.size() < start + size) return;
        Width = numbers[0];
        Pixels = file.substr(start, size);
    }

    std::string At(int x, int y) const { return Pixels.substr((static_cast<std::size_t>(y) * Width + x) * 3, 3); }
    int Height() const { return Width > 0 ? static_cast<int>(Pixels.size() / 3 / Width) : 0; }
    // Pixels mostly red (edges included, which anti-aliasing leaves part red).
    int RedIn(int x1, int y1, int x2, int y2) const {
        int count = 0;
        for (int y = y1; y < std::min(y2, Height()); ++y)
            for (int x = x1; x < std::min(x2, Width); ++x) {
                const std::string pixel = At(x, y);
                count += static_cast<unsigned char>(pixel[0]) >= 0x80 && static_cast<unsigned char>(pixel[1]) < 0x80;
            }
        return count;
    }
};

// The page's EPS export saved under name and rendered by ghostscript at 72 dpi, cropped to its
// bounding box.
oracle::ToolResult GhostscriptOfEps(PageRender& eps, const std::string& name) {
    TMemoryStream file;
    eps.Renderer().EPSExport->SaveToStream(file);
    const std::string path = ::testing::TempDir() + name;
    file.SaveToFile(path);
    return oracle::RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=ppmraw -r72 -sOutputFile=- " +
                              oracle::Quote(path));
}

// An EPS page gets the glyphs of the text object as a clip path at ET, inside the saved state
// the page gives it: ghostscript shows the red square only through the glyphs, as our bitmap
// does, and the blue square after Q unclipped.
TEST(ContentTextClip, EpsPagesClipToTheGlyphsWithinTheirSavedState) {
    const std::string content =
        "q BT 7 Tr /F1 40 Tf 5 55 Td (A) Tj 50 -50 Td (B) Tj ET 1 0 0 rg 0 0 100 100 re f Q "
        "0 0 1 rg 80 80 20 20 re f";
    auto bitmap = RenderPage(TextTestPage(content));
    auto eps = RenderPage(TextTestPage(content), kRenderEPS);
    ASSERT_TRUE(eps->Answer);
    const oracle::ToolResult rendered = GhostscriptOfEps(*eps, "text-clip.eps");
    ASSERT_EQ(rendered.ExitCode, 0);
    const ClipPpm ppm(rendered.Output);
    ASSERT_EQ(ppm.Width, 100);
    ASSERT_EQ(ppm.Height(), 100);
    EXPECT_GT(ppm.RedIn(0, 0, 50, 50), 50);      // the "A" at the top left
    EXPECT_GT(ppm.RedIn(50, 50, 100, 100), 50);  // the "B" at the bottom right
    EXPECT_EQ(ppm.RedIn(50, 0, 100, 40), 0);
    // The same glyphs: each red pixel of either rendering has a red one of the other within a
    // pixel (ghostscript's clip is not anti-aliased, so edges may fall a pixel apart).
    const auto bitmapRed = [&](int x, int y) {
        const std::uint32_t pixel = bitmap->Pixel(x, y);
        return (pixel >> 16) >= 0x80 && ((pixel >> 8) & 0xFF) < 0x80;
    };
    int unmatched = 0;
    for (int y = 1; y < 99; ++y)
        for (int x = 1; x < 99; ++x) {
            bool nearGs = false, nearOurs = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    nearGs = nearGs || ppm.RedIn(x + dx, y + dy, x + dx + 1, y + dy + 1) > 0;
                    nearOurs = nearOurs || bitmapRed(x + dx, y + dy);
                }
            unmatched += (ppm.RedIn(x, y, x + 1, y + 1) > 0 && !nearOurs) + (bitmapRed(x, y) && !nearGs);
        }
    EXPECT_EQ(unmatched, 0);
    EXPECT_EQ(ppm.At(90, 10), std::string("\0\0\xFF", 3));  // the blue square, after Q
}

// The path operators that fill and stroke (B, B*, b, b*) keep the path for the stroke in EPS too:
// ghostscript shows the red inside and the blue border of the square.
TEST(ContentTextClip, EpsFillAndStrokePathsShowBoth) {
    for (const char* paint : {"B", "B*", "b", "b*"}) {
        SCOPED_TRACE(paint);
        auto eps = RenderPage(TextTestPage(std::string("10 w 1 0 0 rg 0 0 1 RG 30 30 40 40 re ") + paint), kRenderEPS);
        ASSERT_TRUE(eps->Answer);
        const oracle::ToolResult rendered = GhostscriptOfEps(*eps, "fill-and-stroke.eps");
        ASSERT_EQ(rendered.ExitCode, 0);
        const ClipPpm ppm(rendered.Output);
        ASSERT_EQ(ppm.Width, 100);
        EXPECT_EQ(ppm.At(50, 50), std::string("\xFF\0\0", 3));  // inside
        EXPECT_EQ(ppm.At(30, 50), std::string("\0\0\xFF", 3));  // on the left edge
        EXPECT_EQ(ppm.At(50, 70), std::string("\0\0\xFF", 3));  // on the bottom edge
    }
}

// Fill-and-stroke modes (2, and 6 which also clips) fill inside a saved state in EPS: a fill
// uses up the PostScript path, which the stroke still needs.
TEST(ContentTextClip, EpsFillAndStrokeModesKeepThePathForTheStroke) {
    for (const char* mode : {"2", "6"}) {
        SCOPED_TRACE(mode);
        auto eps = RenderPage(TextTestPage(std::string("BT ") + mode + " Tr /F1 40 Tf 5 30 Td (A) Tj ET"), kRenderEPS);
        ASSERT_TRUE(eps->Answer);
        const TScrivletStringList& lines = eps->Renderer().EPSExport->Lines();
        std::vector<std::string> body;
        for (int i = 0; i < lines.GetCount(); ++i) body.push_back(lines.Get(i));
        const auto fill = std::find(body.begin(), body.end(), "f");
        ASSERT_NE(fill, body.end());
        const auto save = std::find(std::make_reverse_iterator(fill), body.rend(), "q");
        ASSERT_NE(save, body.rend());
        EXPECT_EQ(std::find_if(save.base(), fill,
                               [](const std::string& line) { return line.ends_with(" l") || line.ends_with(" c"); }),
                  fill)
            << "the path comes before the saved state";
        ASSERT_LT(fill + 1, body.end());
        EXPECT_EQ(*(fill + 1), "Q");
        EXPECT_NE(std::find(fill + 2, body.end(), "s"), body.end());
    }
}

TEST(ContentTextClip, InvisibleAndClipOnlyModesPaintNothing) {
    for (const char* mode : {"3", "7"}) {
        SCOPED_TRACE(mode);
        auto render = RenderPage(TextTestPage(std::string("BT ") + mode + " Tr /F1 40 Tf 5 30 Td (AB) Tj ET"));
        EXPECT_EQ(render->CountColor(0xFFFFFF), 100 * 100);
    }
    auto render = RenderPage(TextTestPage("BT /F1 40 Tf 5 30 Td (AB) Tj ET"));
    EXPECT_LT(render->CountColor(0xFFFFFF), 100 * 100 - 100);
}

// Glyphs that are only filled are painted from pictures kept per glyph, size and quarter-pixel
// place across. On a baseline that lies on a pixel row, each lands within an eighth of a pixel of
// where its outline fills (mode 4 fills the outline itself before clipping to it), whatever its
// size, slant and place across the page.
TEST(ContentGlyphPictures, FilledGlyphsLandWhereTheirOutlinesFill) {
    // The page's font is narrower than its glyphs: spacing keeps them apart, as a font's own
    // widths do.
    const char* shows[] = {
        "/F1 9 Tf 3.3 80 Td [(A) -237 (B) -300 (B) -413 (A) -300 (B)] TJ",
        "/F1 30 Tf 5.9 40 Td [(A) -300 (B)] TJ",
        "1 0 -0.2 1 10.4 10 Tm /F1 14 Tf [(A) -371 (B) -300 (A)] TJ",
        // One glyph at two sizes within one page.
        "/F1 9 Tf 3.3 80 Td [(A) -300 (B)] TJ /F1 30 Tf 0 -30 Td [(A) -300 (B)] TJ",
    };
    for (const char* show : shows) {
        SCOPED_TRACE(show);
        auto pictured = RenderPage(TextTestPage(std::string("BT 0 Tr ") + show + " ET"));
        auto outlined = RenderPage(TextTestPage(std::string("BT 4 Tr ") + show + " ET"));
        int worst = 0;
        std::int64_t inkPictured = 0, inkOutlined = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const int a = pictured->Pixel(x, y) & 0xFF, b = outlined->Pixel(x, y) & 0xFF;
                worst = std::max(worst, std::abs(a - b));
                inkPictured += 255 - a;
                inkOutlined += 255 - b;
            }
        // An eighth of a pixel across an edge changes its pixels by up to a quarter of full ink.
        EXPECT_LE(worst, 80);
        EXPECT_GT(inkOutlined, 255 * 20);
        EXPECT_NEAR(static_cast<double>(inkPictured), static_cast<double>(inkOutlined), 0.03 * inkOutlined);
    }
}

// A baseline between two pixel rows puts its glyphs on the row above, as pdftoppm does: the
// line is the same pixels as one whose baseline lies on that row, not a blur over two rows.
TEST(ContentGlyphPictures, GlyphsSitOnThePixelRowAtOrAboveTheirBaseline) {
    for (const char* below : {"60.9", "60.5", "60.1"}) {
        SCOPED_TRACE(below);
        auto between = RenderPage(TextTestPage(std::string("BT /F1 20 Tf 10.3 ") + below + " Td [(A) -300 (B)] TJ ET"));
        auto onRow = RenderPage(TextTestPage("BT /F1 20 Tf 10.3 61 Td [(A) -300 (B)] TJ ET"));
        int differing = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) differing += between->Pixel(x, y) != onRow->Pixel(x, y);
        EXPECT_EQ(differing, 0);
        EXPECT_LT(onRow->CountColor(0xFFFFFF), 100 * 100 - 100);
    }
}

// A glyph shown again at the same quarter-pixel place is the same picture, painted in the colour
// of its own show.
TEST(ContentGlyphPictures, AGlyphShownAgainIsTheSamePictureInItsOwnColour) {
    auto render =
        RenderPage(TextTestPage("1 0 0 rg BT /F1 20 Tf 10.3 60.6 Td [(A) -300 (B)] TJ ET "
                                "0 0 1 rg BT /F1 20 Tf 10.3 20.6 Td [(A) -300 (B)] TJ ET"));
    std::int64_t ink = 0;
    for (int y = 10; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            const std::uint32_t red = render->Pixel(x, y), blue = render->Pixel(x, y + 40);
            const int redInk = 255 - static_cast<int>((red >> 8) & 0xFF);
            ASSERT_EQ(red & 0xFF00FF, 0xFF0000 | (255 - redInk)) << x << "," << y;
            ASSERT_EQ(blue, static_cast<std::uint32_t>(((255 - redInk) << 16) | ((255 - redInk) << 8) | 0xFF))
                << x << "," << y;
            ink += redInk;
        }
    EXPECT_GT(ink, 255 * 20);
}

// A page of text in an embedded TrueType font (DejaVu Sans, from fonts-dejavu-core), its lines
// turned by `Angle` degrees about a baseline origin that lies between pixels.
struct PeerGlyphCase {
    double Angle;
    int Dpi;
    double OriginX, OriginY;
};

std::string PeerGlyphContent(const PeerGlyphCase& c) {
    const double turn = c.Angle * 3.14159265358979323846 / 180, cosine = std::cos(turn), sine = std::sin(turn);
    std::ostringstream content;
    content << std::fixed;
    content.precision(5);
    content << "BT /TT 7.3 Tf ";
    // Lines 16.37 points apart, each below the one before on its own turned baseline, started 60
    // points back along it: ink on a tenth of the page, as on a page of body text.
    for (int line = 0; line < 5; ++line) {
        const double x = c.OriginX + sine * 20.37 * line - 60 * cosine, y = c.OriginY - cosine * 20.37 * line - 60 * sine;
        content << cosine << ' ' << sine << ' ' << -sine << ' ' << cosine << ' ' << x << ' ' << y
                << " Tm (Hamburgefonstiv quick brown fox jumps over the lazy dog 0123456789 Hamburgefonstiv) Tj ";
    }
    content << "ET";
    return content.str();
}

// The grey levels of a binary PPM (P6) written by a peer: its width, height and the red channel.
struct PeerPicture {
    int Width = 0, Height = 0;
    std::vector<int> Grey;
};

PeerPicture ReadPeerPpm(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    PeerPicture picture;
    file >> magic >> picture.Width >> picture.Height >> maximum;
    file.get();
    if (magic != "P6" || maximum != 255 || picture.Width <= 0 || picture.Height <= 0) return {};
    std::vector<char> samples(static_cast<std::size_t>(picture.Width) * picture.Height * 3);
    file.read(samples.data(), static_cast<std::streamsize>(samples.size()));
    if (!file) return {};
    for (std::size_t i = 0; i < samples.size(); i += 3) picture.Grey.push_back(static_cast<unsigned char>(samples[i]));
    return picture;
}

// The share of pixels whose grey differs from the peer's by more than 64, as the render oracle
// counts them (it allows 1 %); over the part both pictures cover.
double FarOffShare(PageRender& ours, const PeerPicture& peer) {
    const int width = std::min(ours.Width(), peer.Width), height = std::min(ours.Height(), peer.Height);
    if (width <= 0 || height <= 0) return 1;
    std::int64_t far = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            far += std::abs(static_cast<int>(ours.Pixel(x, y) >> 16) - peer.Grey[y * peer.Width + x]) > 64;
    return static_cast<double>(far) / (static_cast<double>(width) * height);
}

class ContentGlyphPeers : public ::testing::TestWithParam<PeerGlyphCase> {};

// Glyph pictures turned or on baselines between pixels land where pdftoppm puts the same
// glyphs: no more pixels far off than the render oracle allows, which pictures placed a pixel
// off exceed. (The oracle's mean difference is not asked: pdftoppm's anti-aliased edges of
// these glyphs are a little lighter than ours, and mutool draws them bolder still.)
TEST_P(ContentGlyphPeers, TurnedGlyphsOnFractionalBaselinesLandWhereThePeersPutThem) {
    const PeerGlyphCase& c = GetParam();
    const std::string font = PdfFontTestReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(font.empty());
    PageSpec pageSpec;
    pageSpec.Content = PeerGlyphContent(c);
    pageSpec.Resources = "/Font << /TT 5 0 R >>";
    pageSpec.Objects[5] =
        "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R "
        "/FirstChar 32 /LastChar 122 /Widths [318 401 460 838 636 950 780 275 390 390 500 838 318 361 318 337 636 636 "
        "636 636 636 636 636 636 636 636 337 337 838 838 838 531 1000 684 686 698 770 632 575 775 752 295 295 656 557 "
        "863 748 787 603 787 695 635 611 732 684 989 685 611 685 390 337 390 838 500 500 613 635 550 635 615 352 635 "
        "634 278 278 579 278 974 634 612 635 635 411 521 392 634 592 818 592 592 525] >>";
    pageSpec.Objects[6] =
        "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 "
        "/Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 7 0 R >>";
    pageSpec.Objects[7] = rendertest::StreamObject("/Length1 " + std::to_string(font.size()), font);
    const std::string pdf = rendertest::OnePagePdf(pageSpec);
    const std::string stem = ::testing::TempDir() + "glyph-peers-" + std::to_string(::getpid());
    TMemoryStream file;
    file.WriteBuffer(pdf.data(), static_cast<std::int64_t>(pdf.size()));
    file.SaveToFile(stem + ".pdf");
    const std::string dpi = std::to_string(c.Dpi);
    ASSERT_EQ(oracle::RunCommand("pdftoppm -r " + dpi + " -singlefile " + oracle::Quote(stem + ".pdf") + " " +
                                 oracle::Quote(stem + "-pdftoppm")).ExitCode, 0);
    PageRender ours(pdf, kRenderBitmap, c.Dpi);
    ASSERT_TRUE(ours.Render());
    rendertest::SaveForLook(ours, "glyph-peers-" + std::to_string(static_cast<int>(c.Angle)) + "-" + dpi);
    const PeerPicture picture = ReadPeerPpm(stem + "-pdftoppm.ppm");
    std::filesystem::remove(stem + ".pdf");
    std::filesystem::remove(stem + "-pdftoppm.ppm");
    ASSERT_FALSE(picture.Grey.empty());
    EXPECT_LE(FarOffShare(ours, picture), 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentGlyphPeers,
    ::testing::Values(PeerGlyphCase{0, 72, 40.3, 95.6}, PeerGlyphCase{0, 96, 40.61, 95.45},
                      PeerGlyphCase{0, 150, 40.17, 95.83}, PeerGlyphCase{8, 72, 40.3, 95.6},
                      PeerGlyphCase{8, 96, 40.61, 95.45}, PeerGlyphCase{8, 150, 40.17, 95.83},
                      PeerGlyphCase{30, 72, 10.3, 110.6}, PeerGlyphCase{30, 96, 10.61, 110.45},
                      PeerGlyphCase{30, 150, 10.17, 110.83}, PeerGlyphCase{90, 72, 5.3, 40.6},
                      PeerGlyphCase{90, 96, 5.61, 40.45}, PeerGlyphCase{90, 150, 5.17, 40.83}),
    [](const auto& info) {
        const PeerGlyphCase& c = info.param;
        return "Turned" + std::to_string(static_cast<int>(c.Angle)) + "At" + std::to_string(c.Dpi) + "Dpi";
    });

TEST(ContentFunnel, ShownTextReachesTheFunnelInRuns) {
    auto render = RenderPage(TextTestPage("BT /F1 10 Tf 10 50 Td (AB) Tj [(A) -3000 (B)] TJ ET"), kRenderTextFunnel);
    const std::vector<TPDFTextFunnelBlock>& blocks = render->Renderer().TextFunnel->Blocks;
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].Text, u"ABA");
    EXPECT_EQ(blocks[1].Text, u"B");
    EXPECT_EQ(blocks[0].FontName, blocks[1].FontName);
    EXPECT_EQ(blocks[0].ColorText, "#000000");
    EXPECT_NEAR(blocks[0].BaseStart.X, 10, 1e-9);
    EXPECT_EQ(render->CountColor(0xFFFFFF), 0) << "the funnel paints nothing";
}

TEST(ContentFunnel, WordModeMakesOneBlockPerWord) {
    PageRender render(rendertest::OnePagePdf(TextTestPage("BT /F1 10 Tf 10 50 Td (AB A BA) Tj ET")), kRenderTextFunnel);
    render.Renderer().TextFunnel->WordMode = true;
    ASSERT_TRUE(render.Render());
    std::vector<std::u16string> words;
    for (const TPDFTextFunnelBlock& block : render.Renderer().TextFunnel->Blocks) words.push_back(block.Text);
    EXPECT_EQ(words, (std::vector<std::u16string>{u"AB", u"A", u"BA"}));
}

struct FunnelJoinCase {
    double SecondStart;
    std::string SecondFont;
    std::vector<std::u16string> Texts;
};

class TextFunnelJoin : public ::testing::TestWithParam<FunnelJoinCase> {};

// Runs of em size 10 on one baseline: the first ends at 20.
TEST_P(TextFunnelJoin, RunsJoinByTheirDistance) {
    TPDFTextFunnel funnel;
    const TPDFMatrix identity;
    funnel.AddText(identity, u"ab", "#000000", "F", 10, 0, 0, 20, 8, {10, 10});
    funnel.AddText(identity, u"cd", "#000000", GetParam().SecondFont, 10, GetParam().SecondStart, 0, 20, 8, {10, 10});
    std::vector<std::u16string> texts;
    for (const TPDFTextFunnelBlock& block : funnel.Blocks) texts.push_back(block.Text);
    EXPECT_EQ(texts, GetParam().Texts);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFunnelJoin,
                         ::testing::Values(FunnelJoinCase{21, "F", {u"abcd"}}, FunnelJoinCase{25, "F", {u"ab cd"}},
                                           FunnelJoinCase{35, "F", {u"ab", u"cd"}},
                                           // Overprinted text joins the block it starts in.
                                           FunnelJoinCase{10, "F", {u"abcd"}}, FunnelJoinCase{21, "G", {u"ab", u"cd"}}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(TextFunnelJoinGap, AWideGapAddsOneAdvanceAndABaselineOffTwoUnitsNeverJoins) {
    TPDFTextFunnel funnel;
    const TPDFMatrix identity;
    funnel.AddText(identity, u"ab", "", "F", 10, 0, 0, 20, 8, {10, 10});
    funnel.AddText(identity, u"c", "", "F", 10, 25, 0, 10, 8, {10});
    ASSERT_EQ(funnel.Blocks.size(), 1u);
    EXPECT_EQ(funnel.Blocks[0].Advances, (std::vector<double>{10, 10, 5, 10}));
    EXPECT_DOUBLE_EQ(funnel.Blocks[0].BaseEnd.X, 35);
    funnel.AddText(identity, u"d", "", "F", 10, 38, 2, 10, 8, {10});
    EXPECT_EQ(funnel.Blocks.size(), 2u);
}

// With matrices ignored, runs of another size meet a block: the gap is measured in the em of
// the run that arrives, not of the block's first run.
TEST(TextFunnelJoinGap, TheArrivingRunsEmMeasuresTheGap) {
    struct Case {
        double BlockEm, RunEm, RunStart;
        std::vector<std::u16string> Texts;
    };
    const Case cases[] = {
        {10, 40, 30, {u"abcd"}},   // 10 units is under a quarter of 40: no gap at all
        {40, 10, 25, {u"ab cd"}},  // 5 units is half of 10: a word gap
        {40, 10, 35, {u"ab", u"cd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.RunStart);
        TPDFTextFunnel funnel;
        funnel.IgnoreMatrix = true;
        funnel.AddText(TPDFMatrix{}, u"ab", "", "F", c.BlockEm, 0, 0, 20, 8, {10, 10});
        funnel.AddText(TPDFMatrix{2, 0, 0, 2, 0, 0}, u"cd", "", "F", c.RunEm, c.RunStart / 2, 0, 10, 4, {5, 5});
        std::vector<std::u16string> texts;
        for (const TPDFTextFunnelBlock& block : funnel.Blocks) texts.push_back(block.Text);
        EXPECT_EQ(texts, c.Texts);
    }
}

}  // namespace
}  // namespace parch
