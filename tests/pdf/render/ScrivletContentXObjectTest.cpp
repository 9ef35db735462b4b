// Form XObjects, image places, inline images, optional content, annotation appearances and
// the failure text of a page.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/Streams.h"
#include "base/SysUtils.h"
#include "pdf/core/ScrivletStructure.h"
#include "pdf/images/ScrivletImageDecoder.h"
#include "pdf/render/ScrivletRenderer.h"
#include "tests/pdf/render/ScrivletRendererTestPages.h"

namespace parch {
namespace {

using rendertest::kBlack;
using rendertest::kBlue;
using rendertest::kRed;
using rendertest::kWhite;
using rendertest::PageRender;
using rendertest::PageSpec;
using rendertest::RenderPage;
using rendertest::StreamObject;

// Wraps content in a form XObject stream; the default box is far larger than any shape these tests
// draw, so a form clips only when a case passes its own /BBox.
std::string XObjectForm(const std::string& content, const std::string& extra = "/BBox [0 0 1000 1000]") {
    return StreamObject("/Type /XObject /Subtype /Form " + extra, content);
}

// The form fills 20 x 20, but its 10 x 10 box, doubled by /Matrix, clips it to 20 x 20 pixels; the
// page's cm moves that to columns 10 to 29 and, as the pixel checks show, rows 70 to 89.
TEST(ContentForms, MatrixScalesAndBBoxClips) {
    PageSpec pageSpec;
    pageSpec.Resources = "/XObject << /Fm0 5 0 R >>";
    pageSpec.Content = "q 1 0 0 1 10 10 cm /Fm0 Do Q";
    pageSpec.Objects[5] = XObjectForm("1 0 0 rg 0 0 20 20 re f", "/BBox [0 0 10 10] /Matrix [2 0 0 2 0 0]");
    auto render = RenderPage(pageSpec);
    EXPECT_EQ(render->CountColor(kRed), 20 * 20);
    EXPECT_EQ(render->Pixel(10, 89), kRed);
    EXPECT_EQ(render->Pixel(29, 70), kRed);
    EXPECT_EQ(render->Pixel(30, 70), kWhite);
}

// The page sets red, so Fm0's first square is red; Fm0 switches to blue for its second. Back on
// the page red holds again, so the page's square and Fm1's square add 200 red to Fm0's 100.
TEST(ContentForms, FormsStartFromTheCallersStateAndLeaveItUnchanged) {
    PageSpec pageSpec;
    pageSpec.Resources = "/XObject << /Fm0 5 0 R /Fm1 6 0 R >>";
    pageSpec.Content = "1 0 0 rg /Fm0 Do 50 50 10 10 re f /Fm1 Do";
    pageSpec.Objects[5] = XObjectForm("0 0 10 10 re f 0 0 1 rg 20 0 10 10 re f");
    pageSpec.Objects[6] = XObjectForm("80 80 10 10 re f");  // a form without resources falls back to the page's
    auto render = RenderPage(pageSpec);
    EXPECT_EQ(render->CountColor(kRed), 300);
    EXPECT_EQ(render->CountColor(kBlue), 100);
}

// A transparency group is drawn as a whole under the alpha in force where it is drawn: a half
// alpha inside a group drawn at half alpha gives a quarter, as the peers draw it; a form that is
// no group simply sets the alpha it draws with.
TEST(ContentForms, TransparencyGroupsTakeTheAlphaTheyAreDrawnWith) {
    const struct {
        const char* Name;
        const char* FormExtra;
        const char* Content;
        int Green;  // of red drawn over white
    } cases[] = {
        {"group at half, half inside", "/Group << /S /Transparency /K true >>", "/Half gs /Fm0 Do", 191},
        {"group at full, half inside", "/Group << /S /Transparency >>", "/Fm0 Do", 128},
        {"plain form at half, half inside", "", "/Half gs /Fm0 Do", 128},
        {"group at half, alpha reset inside", "/Group << /S /Transparency >>", "/Half gs /Fm1 Do", 128},
    };
    // Green of red over white at fill alpha a is 255 * (1 - a): at a half 127.5 gives 128, and at
    // a quarter 191.25 gives 191.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        PageSpec pageSpec;
        pageSpec.Resources = "/XObject << /Fm0 5 0 R /Fm1 6 0 R >> /ExtGState << /Half << /ca 0.5 >> >>";
        pageSpec.Content = c.Content;
        // Fm0 sets the half alpha inside itself; Fm1 sets none, so whatever it shows comes from
        // the alpha the caller drew the group with.
        pageSpec.Objects[5] =
            XObjectForm("/Half gs 1 0 0 rg 0 0 50 50 re f", std::string("/BBox [0 0 100 100] ") + c.FormExtra);
        pageSpec.Objects[6] = XObjectForm("1 0 0 rg 0 0 50 50 re f", std::string("/BBox [0 0 100 100] ") + c.FormExtra);
        auto render = RenderPage(pageSpec);
        // Every case paints red, so the red channel stays full and only green tells the alpha
        // used.
        const std::uint32_t pixel = render->Pixel(20, 80);
        EXPECT_EQ(pixel >> 16, 255u);
        EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), c.Green, 2);
    }
}

// A group is composed as one picture and then laid over the page with the fill alpha it is
// drawn under; in a knockout group each object replaces, where it covers, what the group's
// earlier objects drew (mutool draws these so; pdftoppm blends knockout groups as plain ones).
TEST(ContentForms, TransparencyGroupsAreComposedBeforeTheirAlpha) {
    const struct {
        const char* Name;
        const char* Group;
        const char* Form;
        const char* Content;
        int X, Y;
        std::uint32_t Expected;
    } cases[] = {
        {"overlapping fills under half alpha", "/S /Transparency",
         "0 0 1 rg 10 10 50 50 re f 1 0 0 rg 30 30 50 50 re f", "/Half gs /Fm0 Do", 40, 55, 0xFF8080},
        {"isolated, overlapping fills under half alpha", "/S /Transparency /I true",
         "0 0 1 rg 10 10 50 50 re f 1 0 0 rg 30 30 50 50 re f", "/Half gs /Fm0 Do", 40, 55, 0xFF8080},
        {"knockout: a half-alpha fill replaces the one below", "/S /Transparency /K true",
         "/Half gs 0 0 1 rg 10 10 50 50 re f 1 0 0 rg 30 30 50 50 re f", "/Fm0 Do", 40, 55, 0xFF8080},
        {"knockout under half alpha", "/S /Transparency /K true",
         "/Half gs 0 0 1 rg 10 10 50 50 re f 1 0 0 rg 30 30 50 50 re f", "/Half gs /Fm0 Do", 40, 55, 0xFFBFBF},
        {"knockout: a fill of the backdrop's colour", "/S /Transparency /K true",
         "1 0 0 rg 10 10 50 50 re f /Half gs 1 g 30 30 50 50 re f", "/Fm0 Do", 40, 55, kWhite},
        {"knockout: a fill keeps what it does not cover", "/S /Transparency /K true",
         "1 0 0 rg 10 10 50 50 re f /Half gs 0 0 1 rg 30 30 50 50 re f", "/Fm0 Do", 20, 75, kRed},
        {"knockout: a stencil keeps what its clear samples leave", "/S /Transparency /K true",
         "0 0 1 rg 0 0 100 100 re f 1 0 0 rg q 80 0 0 20 10 40 cm BI /IM true /W 2 /H 1 /BPC 1 ID @ EI Q",
         "/Fm0 Do", 70, 50, kBlue},
        {"the stroke alpha is not the group's", "/S /Transparency", "1 0 0 RG 10 w 10 50 m 90 50 l S",
         "/StrokeHalf gs /Fm0 Do", 50, 50, kRed},
        // Fm1: a group of a red fill 30 30 50 50
        {"a group under half alpha in a group under half alpha", "/S /Transparency",
         "0 0 1 rg 10 10 50 50 re f /Half gs /Fm1 Do", "/Half gs /Fm0 Do", 40, 55, 0xBF80BF},
        {"the inner group alone, in a group under half alpha", "/S /Transparency",
         "0 0 1 rg 10 10 50 50 re f /Half gs /Fm1 Do", "/Half gs /Fm0 Do", 75, 25, 0xFFBFBF},
        {"a group under half alpha in a knockout group", "/S /Transparency /K true",
         "0 0 1 rg 10 10 50 50 re f /Half gs /Fm1 Do", "/Fm0 Do", 40, 55, 0xFF8080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        PageSpec pageSpec;
        // On the page /Half sets both fill and stroke alpha, while /StrokeHalf sets only the
        // stroke alpha, which the stroke case uses to show it does not dim a group.
        pageSpec.Resources =
            "/XObject << /Fm0 5 0 R >> /ExtGState << /Half << /ca 0.5 /CA 0.5 >> /StrokeHalf << /CA 0.5 >> >>";
        pageSpec.Content = c.Content;
        // Fm0 gets its own /Half with only a fill alpha, a reference to Fm1, and the group
        // dictionary of the case.
        pageSpec.Objects[5] = XObjectForm(c.Form, std::string("/BBox [0 0 100 100] /Resources << /ExtGState << /Half "
                                                              "<< /ca 0.5 >> >> /XObject << /Fm1 6 0 R >> >> /Group << ") +
                                                      c.Group + " >>");
        // Fm1 is a plain, non-knockout group that fills red over 30 30 50 50; the nested cases
        // draw it from inside Fm0.
        pageSpec.Objects[6] =
            XObjectForm("1 0 0 rg 30 30 50 50 re f", "/BBox [0 0 100 100] /Group << /S /Transparency >>");
        auto render = RenderPage(pageSpec);
        // For example, the first case composes red over blue to opaque red inside the group, then
        // lays it at half alpha over white: (255, 128, 128), that is 0xFF8080; a knockout group
        // under half whose red is itself at half gives a quarter, 0xFFBFBF.
        const std::uint32_t pixel = render->Pixel(c.X, c.Y);
        // Each channel is allowed to differ by 2 from the expected value; a failure prints the
        // whole pixel in hex.
        for (int shift : {16, 8, 0}) {
            EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFF), static_cast<int>((c.Expected >> shift) & 0xFF), 2)
                << std::hex << pixel;
        }
    }
}

// A form that calls itself, directly or through another, stops at the repeat; a chain of distinct
// forms stops at a depth bound that lies between 10 and 40 by these cases.
TEST(ContentForms, FormsDrawingThemselvesEndAtTheRepeat) {
    struct Case {
        std::string Name;
        int Forms;  // form n calls form n + 1; the last paints
        bool LastCallsFirst;
        int Red;
    };
    for (const Case& c : {Case{"itself", 1, true, 100}, Case{"through another", 2, true, 100},
                          Case{"a chain of 10", 10, false, 100}, Case{"a chain deeper than the bound", 40, false, 0}}) {
        SCOPED_TRACE(c.Name);
        PageSpec pageSpec;
        std::string xobjects;
        // Form i is named F followed by i and is object 5 + i; every form's resources list every
        // form, so any form can call any other.
        for (int i = 0; i < c.Forms; ++i) xobjects += "/F" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R ";
        pageSpec.Resources = "/XObject << " + xobjects + ">>";
        pageSpec.Content = "/F0 Do";
        for (int i = 0; i < c.Forms; ++i) {
            const bool last = i + 1 == c.Forms;
            // Only the last form paints; with LastCallsFirst it first calls F0, closing the cycle
            // before its square.
            std::string content = last ? (c.LastCallsFirst ? "/F0 Do " : "") + std::string("1 0 0 rg 0 0 10 10 re f")
                                       : "/F" + std::to_string(i + 1) + " Do";
            pageSpec.Objects[5 + i] =
                XObjectForm(content, "/BBox [0 0 100 100] /Resources << /XObject << " + xobjects + ">> >>");
        }
        auto render = RenderPage(pageSpec);
        // In a cycle the square is still painted once, because the repeated call is cut off and
        // the paint after it runs; past the depth bound nothing at all is drawn.
        EXPECT_EQ(render->CountColor(kRed), c.Red);
        // Neither a cycle nor a too-deep chain counts as a rendering failure: the error text stays
        // empty.
        EXPECT_TRUE(render->Renderer().ErrorText.empty());
    }
}

TEST(ContentImages, ImagesAndInlineImagesAreDecodedInTheirPlace) {
    PageSpec pageSpec;
    pageSpec.Resources = "/XObject << /Im0 5 0 R >>";
    // The inline image's four grey samples are the bytes "0 0 ": 0x30 and 0x20 in turn.
    pageSpec.Content =
        "q 50 0 0 50 0 50 cm /Im0 Do Q q 40 0 0 40 60 0 cm BI /W 4 /H 1 /BPC 8 /CS /G ID 0 0 100 100 re f\nEI Q";
    // The image is one grey sample scaled by the first cm to fill a 50 x 50 square in the page's
    // upper left.
    pageSpec.Objects[5] = StreamObject(
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
        "/ColorSpace /DeviceGray",
        "\x80");
    auto render = RenderPage(pageSpec);
    rendertest::SaveForLook(*render, "image-places");
    // The inline image has four samples over 40 units, so each covers 10 x 40 pixels, and each of
    // its two shades covers 20 x 40.
    EXPECT_EQ(render->CountColor(0x808080), 50 * 50);
    EXPECT_EQ(render->CountColor(0x808080, 0, 0, 50, 50), 50 * 50);
    EXPECT_EQ(render->CountColor(0x303030), 20 * 40);
    EXPECT_EQ(render->CountColor(0x202020), 20 * 40);
    // Columns 60 to 70 hold only the first inline sample: 10 x 40.
    EXPECT_EQ(render->CountColor(0x303030, 60, 60, 70, 100), 10 * 40);
    // The inline data goes on past its four samples with text that reads like a fill; no black
    // proves that text is never run as operators.
    EXPECT_EQ(render->CountColor(0), 0) << "inline image data is no content";
}

TEST(ContentImages, StencilsTakeTheFillColourAndImagesAreDecodedOncePerReference) {
    PageSpec pageSpec;
    pageSpec.Resources = "/XObject << /M 5 0 R >>";
    // A 2 x 1 stencil: its left sample (0) paints in red; drawn twice from one decoder.
    pageSpec.Content = "1 0 0 rg q 20 0 0 10 0 0 cm /M Do Q q 20 0 0 10 0 20 cm /M Do Q";
    pageSpec.Objects[5] = StreamObject("/Type /XObject /Subtype /Image /Width 2 /Height 1 /ImageMask true", "\x40");
    auto render = RenderPage(pageSpec);
    EXPECT_EQ(render->CountColor(0xFF0000), 2 * 10 * 10);
    // Both Do calls name the same reference, so the cache holds a single decoded entry.
    EXPECT_EQ(render->Renderer().ImageCache.size(), 1u);
}

// Images, inline images and stencils drawn under a fill alpha blend with what lies below, as
// paths do: red over blue at half is (127, 0, 128).
TEST(ContentImages, ImagesAndStencilsUnderAFillAlphaBlendWithThePage) {
    PageSpec pageSpec;
    pageSpec.Resources = "/XObject << /Im 5 0 R /M 6 0 R >> /ExtGState << /Half << /ca 0.5 >> >>";
    // A blue backdrop fills the page; then under half alpha the image goes bottom left, the inline
    // image bottom right and the red stencil top left.
    pageSpec.Content = std::string("0 0 1 rg 0 0 100 100 re f /Half gs q 50 0 0 50 0 0 cm /Im Do Q ") +
                       "q 50 0 0 50 50 0 cm BI /W 1 /H 1 /CS /RGB /BPC 8 ID " + std::string("\xFF\0\0", 3) +
                       " EI Q 1 0 0 rg q 50 0 0 50 0 50 cm /M Do Q";
    pageSpec.Objects[5] = StreamObject(
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB",
        std::string("\xFF\0\0", 3));
    pageSpec.Objects[6] = StreamObject("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ImageMask true",
                                       std::string("\0", 1));
    auto render = RenderPage(pageSpec);
    const struct {
        const char* Name;
        int X, Y;
    } drawn[] = {{"image", 25, 75}, {"inline image", 75, 75}, {"stencil", 25, 25}};
    for (const auto& d : drawn) {
        SCOPED_TRACE(d.Name);
        const std::uint32_t pixel = render->Pixel(d.X, d.Y);
        // Red at half over blue: red 255 * 0.5 = 127.5 and blue 255 * 0.5 = 127.5, both within 2
        // of the values checked; green stays 0.
        EXPECT_NEAR(static_cast<int>(pixel >> 16), 127, 2);
        EXPECT_EQ((pixel >> 8) & 0xFF, 0u);
        EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 128, 2);
    }
    // The top right is left untouched by all three draws and stays blue.
    EXPECT_EQ(render->Pixel(75, 25), kBlue);
}

// A stencil paints with the fill colour: with a pattern there it paints nothing, as no pattern
// fill is painted, rather than the colour from before the pattern; a colour set again paints.
TEST(ContentImages, StencilsUnderAPatternFillPaintNothing) {
    const struct {
        const char* name;
        const char* stencil;
    } cases[] = {
        {"image XObject", "/M Do"},
        {"inline image", "BI /W 2 /H 1 /IM true /BPC 1 ID @ EI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageSpec pageSpec;
        pageSpec.Resources = "/XObject << /M 5 0 R >>";
        // The first stencil is drawn with a pattern as fill and must leave no red; the second
        // follows 0 0 1 rg and paints its one sample blue, 10 x 10.
        pageSpec.Content = std::string("1 0 0 rg /Pattern cs /P0 scn q 20 0 0 10 0 0 cm ") + c.stencil +
                           " Q 0 0 1 rg q 20 0 0 10 0 20 cm " + c.stencil + " Q";
        pageSpec.Objects[5] = StreamObject("/Type /XObject /Subtype /Image /Width 2 /Height 1 /ImageMask true", "\x40");
        auto render = RenderPage(pageSpec);
        EXPECT_EQ(render->CountColor(kRed), 0);
        EXPECT_EQ(render->CountColor(kBlue), 10 * 10);
    }
}

// The page's decoded images are kept while their sizes sum to 100,000,000 bytes and emptied
// together past that.
TEST(ContentImages, TheImageCacheIsKeptUpToItsLimitAndEmptiedPastIt) {
    struct Case {
        std::size_t first, second;
        std::size_t kept;
    };
    // 60,000,000 plus 40,000,000 is exactly the limit, so both are kept; one byte more empties the
    // cache.
    for (const Case& c : {Case{60'000'000, 40'000'000, 2}, Case{60'000'000, 40'000'001, 0}}) {
        // The renderer is built with no document; entries are pushed straight into the cache, each
        // with a distinct first value and a decoder whose Data holds the byte count of the case.
        TPDFRenderer renderer(nullptr);
        for (const std::size_t size : {c.first, c.second}) {
            auto decoder = std::make_unique<TPDFImageDecoder>();
            decoder->Data.resize(size);
            renderer.ImageCache.push_back({renderer.ImageCache.size() + 1, nullptr, std::move(decoder)});
        }
        renderer.TrimImageCache();
        EXPECT_EQ(renderer.ImageCache.size(), c.kept) << c.second;
        // ImageCacheSize is the byte total of the kept decoders, and it drops to 0 when the cache
        // is emptied.
        EXPECT_EQ(renderer.ImageCacheSize, c.kept ? c.first + c.second : 0u);
    }
}

// An image is decoded down to the size it is drawn at; drawn larger later on the same page, it
// is decoded afresh for that size, never stretched from the small one.
TEST(ContentImages, AnImageDrawnSmallThenLargeKeepsItsDetailWhenLarge) {
    std::string columns;
    // Each row alternates black and white sample by sample, so the 60 columns are 30 black and 30
    // white.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) columns.push_back(x % 2 ? '\xFF' : '\x00');
    PageSpec pageSpec;
    pageSpec.Resources = "/XObject << /Im 5 0 R >>";
    pageSpec.Content = "q 10 0 0 10 0 0 cm /Im Do Q q 60 0 0 60 30 30 cm /Im Do Q";
    pageSpec.Objects[5] = StreamObject(
        "/Type /XObject /Subtype /Image /Width 60 /Height 60 /BitsPerComponent 8 "
        "/ColorSpace /DeviceGray",
        columns);
    auto render = RenderPage(pageSpec);
    rendertest::SaveForLook(*render, "image-small-then-large");
    // At 60 x 60 each sample is one pixel wide, so the region holds 30 x 60 of each; a picture
    // stretched from the 10-wide decode would lose this count.
    EXPECT_EQ(render->CountColor(kBlack, 30, 10, 90, 70), 30 * 60);
    EXPECT_EQ(render->CountColor(kWhite, 30, 10, 90, 70), 30 * 60);
    ASSERT_EQ(render->Renderer().ImageCache.size(), 1u);
    // The one cache entry now has a device width of 60, so it was decoded again at the larger
    // size.
    EXPECT_EQ(render->Renderer().ImageCache[0].Decoder->DeviceWidth, 60);
}

TEST(ContentImages, InlineImageDataEndsAtEIBetweenWhiteSpace) {
    // The first holds EI inside the data without white space around it, which does not end the
    // image; the second has empty data; the third ends the data at a line end. Each then paints
    // 100 red.
    for (const char* content : {"BI /W 1 /H 1 ID xEIx EI 1 0 0 rg 0 0 10 10 re f", "BI ID EI 1 0 0 rg 0 0 10 10 re f",
                                "BI /W 1 ID ab\nEI\n1 0 0 rg 0 0 10 10 re f"}) {
        SCOPED_TRACE(content);
        PageSpec pageSpec;
        pageSpec.Content = content;
        EXPECT_EQ(RenderPage(pageSpec)->CountColor(kRed), 100);
    }
    PageSpec unterminated;
    unterminated.Content = "BI /W 1 ID 1 0 0 rg 0 0 10 10 re f";
    // Without EI the image data runs to the end of the content, taking the fill with it.
    EXPECT_EQ(RenderPage(unterminated)->CountColor(kRed), 0);
}

// An EPS page draws a form in the user space its matrix gives, as every other output does.
TEST(ContentForms, TheFormMatrixReachesAnEPSPage) {
    PageSpec pageSpec;
    pageSpec.Resources = "/XObject << /Fm0 5 0 R >>";
    pageSpec.Content = "/Fm0 Do";
    // The matrix scales by 2 and moves 30 across; the EPS text must carry it as a cm operator.
    pageSpec.Objects[5] = XObjectForm("0 0 10 10 re f", "/BBox [0 0 10 10] /Matrix [2 0 0 2 30 0]");
    auto render = RenderPage(pageSpec, kRenderEPS);
    ASSERT_TRUE(render->Answer);
    TStringStream eps;
    render->Renderer().EPSExport->SaveToStream(eps);
    EXPECT_NE(eps.DataString().find("[ 2 0 0 2 30 0 ] cm"), std::string::npos);
}

// Inline images have no identity of their own: two forms that hold one at the same place of
// their content are two pictures on an EPS page, not the first drawn twice.
TEST(ContentImages, InlineImagesAtTheSamePlaceOfTwoFormsStayTwoPicturesOnAnEPSPage) {
    PageSpec pageSpec;
    pageSpec.Resources = "/XObject << /Dark 5 0 R /Light 6 0 R >>";
    pageSpec.Content = "q 10 0 0 10 0 0 cm /Dark Do Q q 10 0 0 10 20 0 cm /Light Do Q";
    pageSpec.Objects[5] = XObjectForm("BI /W 1 /H 1 /BPC 8 /CS /G ID \x20\nEI");
    pageSpec.Objects[6] = XObjectForm("BI /W 1 /H 1 /BPC 8 /CS /G ID \xE0\nEI");
    auto render = RenderPage(pageSpec, kRenderEPS);
    ASSERT_TRUE(render->Answer);
    TStringStream eps;
    render->Renderer().EPSExport->SaveToStream(eps);
    const std::string& text = eps.DataString();
    // The test counts each ReusableStreamDecode marker in the EPS text as one image definition
    // written.
    std::size_t definitions = 0;
    for (std::size_t at = text.find("ReusableStreamDecode"); at != std::string::npos;
         at = text.find("ReusableStreamDecode", at + 1))
        ++definitions;
    EXPECT_EQ(definitions, 2u);
}

// /Off is hidden in view but on for print; /On is visible in view. The cases below render for
// view, so /Off hides.
const std::string kXObjectGroups =
    "/Properties << /Off << /Type /OCG /Name (off) /Usage << /View << /ViewState /OFF >> /Print << /PrintState /ON >> "
    ">> >> /On << /Type /OCG /Name (on) /Usage << /View << /ViewState /ON >> >> >> >>";

TEST(ContentOptional, ContentShowsOnlyWhenEveryEnclosingGroupIsOn) {
    struct Case {
        std::string Content;
        int Red;
    };
    const std::string square = " 1 0 0 rg 0 0 10 10 re f ";
    // Groups nest: a hidden outer group hides an inner visible one; a marked-content BMC inside a
    // hidden group takes the first EMC, so the hidden group stays open; stray EMCs are ignored; a
    // group name absent from /Properties leaves content shown.
    for (const Case& c :
         {Case{"/OC /Off BDC" + square + "EMC", 0}, Case{"/OC /On BDC" + square + "EMC", 100},
          Case{"/OC /Off BDC /OC /On BDC" + square + "EMC EMC", 0},
          Case{"/OC /Off BDC /OC /On BDC EMC" + square + "EMC", 0}, Case{"/OC /Off BDC EMC" + square, 100},
          Case{"/OC /Off BDC /Span BMC EMC" + square + "EMC", 0}, Case{"EMC EMC" + square, 100},
          Case{"/OC /Missing BDC" + square + "EMC", 100},
          Case{"/OC /Off BDC BI ID 1 0 0 rg 0 0 50 50 re f EI EMC", 0}}) {
        SCOPED_TRACE(c.Content);
        PageSpec pageSpec;
        pageSpec.Resources = kXObjectGroups + " /XObject << /Fm0 5 0 R >>";
        pageSpec.Content = c.Content;
        pageSpec.Objects[5] = XObjectForm(square);
        EXPECT_EQ(RenderPage(pageSpec)->CountColor(kRed), c.Red);
    }
    PageSpec hiddenForm;
    hiddenForm.Resources = kXObjectGroups + " /XObject << /Fm0 5 0 R >>";
    hiddenForm.Content = "/OC /Off BDC /Fm0 Do EMC";
    hiddenForm.Objects[5] = XObjectForm(square);
    // A form drawn inside a hidden group draws nothing either.
    EXPECT_EQ(RenderPage(hiddenForm)->CountColor(kRed), 0);
}

// Page 300 × 300; the appearance paints its whole box red.
PageSpec XObjectAnnotatedPage(const std::string& annotation, const std::string& appearanceEntries,
                              const std::string& appearanceContent = "1 0 0 rg -1000 -1000 3000 3000 re f") {
    PageSpec pageSpec;
    pageSpec.MediaBox = "[0 0 300 300]";
    pageSpec.PageExtra = "/Annots [5 0 R]";
    pageSpec.Objects[5] = "<< /Type /Annot /Subtype /Square " + annotation + " >>";
    pageSpec.Objects[6] = StreamObject("/Type /XObject /Subtype /Form " + appearanceEntries, appearanceContent);
    return pageSpec;
}

TEST(ContentAnnotations, AppearanceBoxLandsOnTheRectangle) {
    struct Case {
        std::string Annotation;
        std::string Appearance;
        int Red;
    };
    const std::string normal = "/AP << /N 6 0 R >>";
    // A 100 x 50 rectangle gives 100 * 50 red pixels, all inside page rows 150 to 200, since rows
    // count down from the top of the 300-high page.
    for (const Case& c :
         {Case{"/Rect [100 100 200 150] " + normal, "/BBox [10 10 60 35]", 100 * 50},
          Case{"/Rect [200 150 100 100] " + normal, "/BBox [60 35 10 10]", 100 * 50},
          // The box turned by the appearance's matrix is what meets the rectangle.
          Case{"/Rect [100 100 200 150] " + normal, "/BBox [0 0 50 100] /Matrix [0 1 -1 0 0 0]", 100 * 50},
          Case{"/Rect [100 100 200 150] /F 2 " + normal, "/BBox [0 0 1 1]", 0},
          Case{"/Rect [100 100 200 150] /F 32 " + normal, "/BBox [0 0 1 1]", 0},
          Case{"/Rect [100 100 200 150] /F 4 " + normal, "/BBox [0 0 1 1]", 100 * 50},
          // Hidden or NoView among other flags hide it on screen too, Print beside them or not.
          Case{"/Rect [100 100 200 150] /F 6 " + normal, "/BBox [0 0 1 1]", 0},
          Case{"/Rect [100 100 200 150] /F 36 " + normal, "/BBox [0 0 1 1]", 0},
          Case{"/Rect [100 100 200 150] /F 1 " + normal, "/BBox [0 0 1 1]", 100 * 50},
          Case{"/Rect [100 100 200 150] /AS /On /AP << /N << /On 6 0 R >> >>", "/BBox [0 0 1 1]", 100 * 50},
          Case{"/Rect [100 100 200 150] /AS /Off /AP << /N << /On 6 0 R >> >>", "/BBox [0 0 1 1]", 0},
          Case{"/Rect [100 100 200] " + normal, "/BBox [0 0 1 1]", 0},
          Case{"/Rect [100 100 200 150] " + normal, "/BBox [0 0 1]", 0}}) {
        SCOPED_TRACE(c.Annotation + " " + c.Appearance);
        // Reversed corners in /Rect or /BBox are taken in order, and the box turned by 90 degrees
        // spans 100 by 50 again; flags 2 and 32 hide, 4 and 1 do not; /AS picks the entry of /N,
        // and an /AS with no entry, like a short /Rect or /BBox, draws nothing.
        auto render = RenderPage(XObjectAnnotatedPage(c.Annotation, c.Appearance));
        EXPECT_EQ(render->CountColor(kRed), c.Red);
        EXPECT_EQ(render->CountColor(kRed, 100, 150, 200, 200), c.Red);
    }
}

TEST(ContentAnnotations, AppearanceContentIsScaledOntoTheRectangle) {
    // The 50 x 25 box maps onto the 100 x 50 rectangle, so everything doubles: the 10 x 5 fill at
    // the box origin becomes 20 x 10 pixels at the rectangle's lower left.
    auto render = RenderPage(XObjectAnnotatedPage("/Rect [100 100 200 150] /AP << /N 6 0 R >>", "/BBox [10 10 60 35]",
                                                  "1 0 0 rg 10 10 10 5 re f"));
    EXPECT_EQ(render->CountColor(kRed), 20 * 10);
    // Columns 100 to 119 and rows 190 to 199 are the user square from (100, 100) to (120, 110).
    EXPECT_EQ(render->Pixel(100, 199), kRed);
    EXPECT_EQ(render->Pixel(119, 190), kRed);
    EXPECT_EQ(render->Pixel(120, 190), kWhite);
}

TEST(ContentAnnotations, APageOfManyAnnotationsKeepsNoneOfThemOnceDrawn) {
    // 2,000 annotations, each painting its own pixel through one shared appearance; kept once
    // drawn, they would hold over 50,000 objects until the document closes.
    constexpr int kCount = 2000;
    PageSpec pageSpec = XObjectAnnotatedPage("", "/BBox [0 0 1 1]", "1 0 0 rg 0 0 1 1 re f");
    std::string annotations;
    for (int i = 0; i < kCount; ++i) {
        // Cells sit on a grid with step 2, 100 per row: annotation 150, for example, fills x 100
        // and y 2.
        const int x = i % 100 * 2, y = i / 100 * 2;
        pageSpec.Objects[10 + i] = "<< /Type /Annot /Subtype /Square /Rect [" + std::to_string(x) + " " +
                                   std::to_string(y) + " " + std::to_string(x + 1) + " " + std::to_string(y + 1) +
                                   "] /Border [0 0 1] /C [1 0 0] /Contents (cell " + std::to_string(i) +
                                   ") /AP << /N 6 0 R >> >>";
        annotations += std::to_string(10 + i) + " 0 R ";
    }
    pageSpec.PageExtra = "/Annots [" + annotations + "]";
    PageRender render(rendertest::OnePagePdf(pageSpec));
    TPDFDocument& document = render.Document();
    // The document's pool count is taken before drawing to measure what drawing the annotations
    // adds.
    const int before = document.Structure().PoolCount();
    ASSERT_TRUE(render.Render());
    EXPECT_EQ(render.CountColor(kRed), kCount);
    // The growth must stay under three pool entries per annotation.
    EXPECT_LT(document.Structure().PoolCount() - before, 3 * kCount);
    // Asked for again, they are read again: drawn again alike, and as the file has them.
    ASSERT_TRUE(render.Render());
    EXPECT_EQ(render.CountColor(kRed), kCount);
    // Annotation 0 fills user square (0, 0) to (1, 1), which is the bottom-left pixel in row 299.
    EXPECT_EQ(render.CountColor(kRed, 0, 299, 1, 300), 1);
    const TPDFDictionary* first = AsDictionary(document.LookupObject(10));
    ASSERT_NE(first, nullptr);
    // Read again, the first annotation still holds its own contents text.
    EXPECT_EQ(first->GetValue("Contents")->ToText(), "(cell 0)");
}

// A stream whose decoding fails: the hook stands in for damaged data.
void XObjectFailDecoding(PageRender& render, int objectNumber) {
    // Only the stream of the given object number throws; a call with no reference never does, and
    // all other streams decode normally.
    render.Renderer().OnBeforeDecode = [objectNumber](TPDFStream*, TPDFIndRef* reference) {
        if (reference && reference->RefObjectNumber == objectNumber) throw Exception("damaged stream");
    };
}

PageSpec XObjectFailurePage(const std::string& content) {
    PageSpec pageSpec =
        XObjectAnnotatedPage("/Rect [200 200 300 300] /AP << /N 6 0 R >>", "/BBox [0 0 1 1]", "0 0 1 rg 0 0 1 1 re f");
    // Fa calls Fb and then fills blue, Fb fills in whatever colour is current, and Fc fills red;
    // the annotation paints its rectangle blue through a 1 x 1 box.
    pageSpec.Resources = "/XObject << /Fa 7 0 R /Fb 8 0 R /Fc 9 0 R >>";
    pageSpec.Content = content;
    pageSpec.Objects[7] = XObjectForm("/Fb Do 0 0 1 rg 0 0 5 5 re f");
    pageSpec.Objects[8] = XObjectForm("0 0 10 10 re f");
    pageSpec.Objects[9] = XObjectForm("1 0 0 rg 20 0 10 10 re f");
    return pageSpec;
}

TEST(ContentFailures, ANestedFailureIsKeptAfterCleanRuns) {
    PageRender render(rendertest::OnePagePdf(XObjectFailurePage("/Fa Do /Fc Do")));
    XObjectFailDecoding(render, 8);
    ASSERT_TRUE(render.Render());
    const std::string& error = render.Renderer().ErrorText;
    // The text starts with the message and a token position, though Fc and the annotation ran
    // cleanly after the failing Fb.
    EXPECT_EQ(error.rfind("Rendering exception: damaged stream\r\nToken position ", 0), 0u) << error;
    EXPECT_EQ(render.CountColor(kRed), 100) << "the clean form still ran";
    // The annotation's rectangle of 100 x 100 is fully blue, so annotations still run after a
    // failure inside a form.
    EXPECT_EQ(render.CountColor(kBlue, 200, 0, 300, 100), 100 * 100) << "the page's own run did not fail";
}

TEST(ContentFailures, AFailureOfThePagesRunKeepsWhatWasDrawnAndSkipsAnnotations) {
    PageRender render(rendertest::OnePagePdf(XObjectFailurePage("/Fc Do /Fb Do 0 0 100 100 re f")));
    XObjectFailDecoding(render, 8);
    ASSERT_TRUE(render.Render());
    // After the failing Do the tokenizer stands past its trailing blank, at 14 in "/Fc Do /Fb Do",
    // as the tokenizer tests show Position moving past a blank.
    EXPECT_EQ(render.Renderer().ErrorText, "Rendering exception: damaged stream\r\nToken position 14");
    EXPECT_EQ(render.CountColor(kRed), 100);
    // What followed the failure is not drawn, and annotations are skipped: no blue and no black.
    EXPECT_EQ(render.CountColor(kBlue), 0);
    EXPECT_EQ(render.CountColor(0), 0);
}

TEST(ContentFailures, AContentStreamThatCannotBeDecodedFailsThePage) {
    PageRender render(rendertest::OnePagePdf(XObjectFailurePage("0 0 100 100 re f")));
    XObjectFailDecoding(render, 4);
    ASSERT_TRUE(render.Render());
    // With the stream itself failing, no token was read, so the text carries no position and the
    // 300 x 300 page stays white.
    EXPECT_EQ(render.Renderer().ErrorText, "Rendering exception: damaged stream");
    EXPECT_EQ(render.CountColor(kWhite), 300 * 300);
}

}  // namespace
}  // namespace parch
