// Printing a page and drawing it into a caller's device context: the printed sheets are read
// back from the file printer and compared with the renderer's own bitmap of the same page.

#include "pdf/render/ScrivletPrinting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Canvas.h"
#include "framework/graphics/Printer.h"
#include "pdf/core/ScrivletDocument.h"
#include "pdf/core/ScrivletPageTree.h"
#include "pdf/render/ScrivletFontCollection.h"
#include "pdf/render/ScrivletRenderer.h"
#include "platform/gdi/DeviceContext.h"
#include "tests/pdf/core/PdfBuilder.h"
#include "tests/pdf/render/ScrivletRendererTestPages.h"
#include "tests/platform/gdi/PrintedPages.h"

namespace parch {
namespace {

using rendertest::StreamObject;
using test::RgbPicture;

constexpr int kPrinterDpi = 144;
constexpr int kSheetWidth = 600, kSheetHeight = 800;  // 300 x 400 points
constexpr int kBorderX = 20, kBorderY = 30;

// A landscape page of 200 x 100 points and a portrait one of 120 x 185, each with marks that
// tell its corners apart.
const char* const kLandscapeContent =
    "1 0 0 rg 0 70 50 30 re f 0 0 1 rg 170 0 30 20 re f 0 g 4 w 0 0 m 200 100 l S 0 0.6 0 rg 90 40 20 20 re f";
const char* const kPortraitContent =
    "0 0.6 0 rg 0 150 40 35 re f 1 0 0 rg 80 0 40 20 re f 0 0 1 rg 50 80 20 30 re f 0 g 3 w 0 0 m 120 185 l S";

std::string TwoPagePdf(const std::string& pageExtra = {}) {
    testpdf::PdfParts parts = testpdf::PagesParts("<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>");
    parts.Objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R " + pageExtra + " >>";
    parts.Objects[4] = StreamObject("", kLandscapeContent);
    parts.Objects[5] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 120 185] /Contents 6 0 R " + pageExtra + " >>";
    parts.Objects[6] = StreamObject("", kPortraitContent);
    return testpdf::BuildPdf(parts);
}

DEVMODEA TestSheet() {
    DEVMODEA mode;
    mode.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PRINTQUALITY | DM_MARGINS;
    mode.dmPaperWidth = 1058;
    mode.dmPaperLength = 1411;
    mode.dmPrintQuality = kPrinterDpi;
    mode.dmMarginWidth = 35;   // 20 pixels
    mode.dmMarginHeight = 53;  // 30 pixels
    return mode;
}

RgbPicture FromBitmap(TBitmap& bitmap) {
    RgbPicture picture(bitmap.Width(), bitmap.Height());
    for (int y = 0; y < bitmap.Height(); ++y) {
        const BYTE* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            std::uint8_t* p = picture.At(x, y);
            p[0] = row[3 * x + 2], p[1] = row[3 * x + 1], p[2] = row[3 * x];
        }
    }
    return picture;
}

// The renderer's bitmap of a page at a resolution.
RgbPicture OwnRender(TPDFDocument& document, int page, double resolution) {
    TPDFFontCollection fonts;
    TPDFRenderer renderer(&fonts);
    renderer.Kind = kRenderBitmap;
    renderer.Resolution = resolution;
    renderer.GDIPlusSettings.UseGDIPlus = 1;
    renderer.Page = document.PageTree()->GetPageDict(page);
    EXPECT_TRUE(renderer.PreparePage());
    return FromBitmap(*renderer.Bitmap);
}

// Where a printed page should lie: the sheet, the page's own render pasted at (left, top), and
// the unprintable border left as paper.
RgbPicture ExpectedSheet(const RgbPicture& page, int left, int top) {
    RgbPicture sheet(kSheetWidth, kSheetHeight);
    for (int y = 0; y < page.Height; ++y)
        for (int x = 0; x < page.Width; ++x) {
            const int sx = left + x, sy = top + y;
            if (sx < kBorderX || sy < kBorderY || sx >= kSheetWidth - kBorderX || sy >= kSheetHeight - kBorderY)
                continue;
            const std::uint8_t* from = page.At(x, y);
            std::uint8_t* to = sheet.At(sx, sy);
            to[0] = from[0], to[1] = from[1], to[2] = from[2];
        }
    return sheet;
}

void SaveForLook(const RgbPicture& picture, const std::string& name) {
    const char* folder = std::getenv("PARCH_RENDER_LOOK");
    if (!folder) return;
    std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << picture.Width << " " << picture.Height << "\n255\n";
    out.write(reinterpret_cast<const char*>(picture.Rgb.data()), static_cast<std::streamsize>(picture.Rgb.size()));
}

// Prints the document's first pages (both, unless said), each through a renderer of its own
// as the page output makes them, and reads the sheets back.
std::vector<RgbPicture> PrintBothPages(TPDFDocument& document, std::uint8_t scaleMode, bool autoRotate,
                                       bool postScript, const std::string& file, int pageCount = 2) {
    const DEVMODEA mode = TestSheet();
    TPrinter printer;
    printer.SetPrinter("File", postScript ? kPrinterDriverPostScript : kPrinterDriverPDF, file, &mode);
    TPDFPrinterTarget target;
    target.Printer = &printer;
    printer.BeginDoc();
    for (int page = 1; page <= pageCount; ++page) {
        if (page > 1) printer.NewPage();
        TPDFFontCollection fonts;
        TPDFRenderer renderer(&fonts);
        renderer.Kind = kRenderPrinter;
        renderer.Resolution = kPrinterDpi;
        renderer.GDIPlusSettings.UseGDIPlus = 1;
        renderer.Printer = &target;
        renderer.PrinterScaleMode = scaleMode;
        renderer.PrinterAutoRotate = autoRotate;
        renderer.Page = document.PageTree()->GetPageDict(page);
        EXPECT_TRUE(renderer.PreparePage()) << renderer.ErrorText;
        EXPECT_EQ(renderer.Width, kSheetWidth);
        EXPECT_EQ(renderer.Height, kSheetHeight);
    }
    printer.EndDoc();
    return test::ReadPrintedPages(file, kPrinterDpi, postScript);
}

// Where each page should land, worked out from the sheet: 600 x 800 pixels, a printable area of
// 560 x 740 from (20, 30). The landscape page is 400 x 200 pixels at the printer's resolution,
// the portrait one 240 x 370.
struct PlacedPage {
    double Scale;  // of the page's own size
    bool Turned;   // a quarter turn counter-clockwise, its top to the left
    int Left, Top;
};

struct PrintCase {
    const char* Name;
    std::uint8_t ScaleMode;
    bool AutoRotate;
    PlacedPage Pages[2];
    bool PagesRotated = false;  // printed from the document whose pages carry /Rotate 270
};

const PrintCase kPrintCases[] = {
    // At the top-left corner of the sheet, its border cutting the page.
    {"AsItIs", 0, false, {{1, false, 0, 0}, {1, false, 0, 0}}},
    // Fitted to the printable area and centred on it: 1.4 x (560 x 280), 2 x (480 x 740).
    {"Fitted", 1, false, {{1.4, false, 20, 260}, {2, false, 60, 30}}},
    // Both fit already: their own size, centred.
    {"Shrunk", 2, false, {{1, false, 100, 300}, {1, false, 180, 215}}},
    // The landscape page turned to the portrait paper, centred on the sheet.
    {"Turned", 0, true, {{1, true, 200, 200}, {1, false, 180, 215}}},
    // Turned and fitted: 1.85 x (370 x 740) inside the printable area, which is not square
    // around the sheet's centre's axes alike (20 pixels across, 30 down).
    {"TurnedAndFitted", 1, true, {{1.85, true, 115, 30}, {2, false, 60, 30}}},
    {"TurnedAndShrunk", 2, true, {{1, true, 200, 200}, {1, false, 180, 215}}},
    // Pages that turn themselves: the first is portrait now (200 x 400), the second landscape
    // (370 x 240); scaling comes after their own turn.
    {"RotatedPagesFitted", 1, false, {{1.85, true, 115, 30}, {560.0 / 370, true, 20, 218}}, true},
};

class PrintedPages : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintedPages, MatchTheRendersOfThePagesWhereTheyLieOnTheSheet) {
    if (!test::PrintReaderInstalled(false)) GTEST_SKIP() << "pdftoppm is not installed";
    const PrintCase& c = GetParam();
    TPDFDocument document, turnedDocument;
    ASSERT_EQ(testpdf::Read(document, TwoPagePdf()), 0);
    ASSERT_EQ(testpdf::Read(turnedDocument, TwoPagePdf("/Rotate 270")), 0);
    test::ScratchFolder folder("parch-print-pages");
    const auto sheets = PrintBothPages(c.PagesRotated ? turnedDocument : document, c.ScaleMode, c.AutoRotate, false,
                                       folder.File("job.pdf"));
    ASSERT_EQ(sheets.size(), 2u);
    for (int page = 1; page <= 2; ++page) {
        const PlacedPage& placed = c.Pages[page - 1];
        const RgbPicture own = OwnRender(placed.Turned ? turnedDocument : document, page, kPrinterDpi * placed.Scale);
        const RgbPicture expected = ExpectedSheet(own, placed.Left, placed.Top);
        const test::PictureDistance distance = test::Distance(sheets[page - 1], expected);
        EXPECT_TRUE(distance.Close()) << c.Name << " page " << page << ": mean difference " << distance.MeanDifference
                                      << ", share far off " << distance.ShareFarOff;
        SaveForLook(sheets[page - 1], std::string(c.Name) + "-" + std::to_string(page) + "-printed");
        SaveForLook(expected, std::string(c.Name) + "-" + std::to_string(page) + "-own");
    }
}

INSTANTIATE_TEST_SUITE_P(ScaleModesAndTurning, PrintedPages, ::testing::ValuesIn(kPrintCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PrintedPages, PostScriptPrinterGivesTheSameSheets) {
    if (!test::PrintReaderInstalled(true)) GTEST_SKIP() << "ghostscript is not installed";
    TPDFDocument document;
    ASSERT_EQ(testpdf::Read(document, TwoPagePdf()), 0);
    test::ScratchFolder folder("parch-print-ps");
    const auto sheets = PrintBothPages(document, 2, false, true, folder.File("job.ps"));
    ASSERT_EQ(sheets.size(), 2u);
    const RgbPicture expected = ExpectedSheet(OwnRender(document, 2, kPrinterDpi), 180, 215);
    const test::PictureDistance distance = test::Distance(sheets[1], expected);
    EXPECT_TRUE(distance.Close()) << distance.MeanDifference << " " << distance.ShareFarOff;
}

// What is printed follows the print side of the page: a group's print state, and annotations
// marked for printing (hidden ones never), where the screen follows the view state and leaves
// out annotations not to be viewed.
TEST(PrintedPages, GroupsAndAnnotationsShowByTheirPrintSettings) {
    if (!test::PrintReaderInstalled(false)) GTEST_SKIP() << "pdftoppm is not installed";
    testpdf::PdfParts parts = testpdf::PagesParts("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    auto group = [](const std::string& view, const std::string& print) {
        return "<< /Type /OCG /Name (g) /Usage << /View << /ViewState /" + view + " >> /Print << /PrintState /" +
               print + " >> >> >>";
    };
    parts.Objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << "
                       "/Properties << /ScreenOnly " + group("ON", "OFF") + " /PrintOnly " + group("OFF", "ON") +
                       " >> >> /Annots [10 0 R 11 0 R 12 0 R 13 0 R] >>";
    parts.Objects[4] = StreamObject("", "/OC /PrintOnly BDC 1 0 0 rg 10 60 30 30 re f EMC "
                                        "/OC /ScreenOnly BDC 0 1 0 rg 50 60 30 30 re f EMC");
    parts.Objects[5] = StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "0 0 1 rg 0 0 1 1 re f");
    const int flags[] = {0, 4, 0x24, 6};  // none, Print, Print and NoView, Print and Hidden
    for (int i = 0; i < 4; ++i)
        parts.Objects[10 + i] = "<< /Type /Annot /Subtype /Square /F " + std::to_string(flags[i]) + " /Rect [" +
                                std::to_string(10 + 40 * i) + " 10 " + std::to_string(40 + 40 * i) +
                                " 40] /AP << /N 5 0 R >> >>";
    TPDFDocument document;
    ASSERT_EQ(testpdf::Read(document, testpdf::BuildPdf(parts)), 0);
    test::ScratchFolder folder("parch-print-usage");
    const auto sheets = PrintBothPages(document, 0, false, false, folder.File("job.pdf"), 1);
    ASSERT_EQ(sheets.size(), 1u);
    const RgbPicture screen = OwnRender(document, 1, kPrinterDpi);
    // Square centres in pixels: the two groups' on the upper row, the annotations' below.
    struct Mark {
        int X, Y;
        std::uint32_t Printed, Shown;
    };
    const Mark marks[] = {{50, 50, 0xFF0000, 0xFFFFFF},   {130, 50, 0xFFFFFF, 0x00FF00},
                          {50, 150, 0xFFFFFF, 0x0000FF},  {130, 150, 0x0000FF, 0x0000FF},
                          {210, 150, 0x0000FF, 0xFFFFFF}, {290, 150, 0xFFFFFF, 0xFFFFFF}};
    for (const Mark& mark : marks) {
        SCOPED_TRACE(std::to_string(mark.X) + "," + std::to_string(mark.Y));
        EXPECT_EQ(sheets[0].Pixel(mark.X, mark.Y), mark.Printed);
        EXPECT_EQ(screen.Pixel(mark.X, mark.Y), mark.Shown);
    }
}

TEST(PrinterTarget, WithoutAPrinterAPrinterRenderDrawsNothingAndFailsNothing) {
    auto render = std::make_unique<rendertest::PageRender>(TwoPagePdf(), kRenderPrinter, kPrinterDpi);
    EXPECT_TRUE(render->Render());
    EXPECT_TRUE(render->Renderer().ErrorText.empty());
    TPDFPrinterTarget target;
    EXPECT_EQ(target.GetCanvas(), nullptr);
    EXPECT_EQ(target.GetDeviceContext(), nullptr);
    EXPECT_EQ(target.GetPageWidth(), 0);
    render->Renderer().Printer = &target;
    EXPECT_TRUE(render->Render());
}

TEST(PrinterTarget, APrinterThatCannotBeOpenedFailsThePageWithItsReason) {
    TPrinter printer;
    printer.SetPrinter("Laser", "winspool", "LPT1:", nullptr);
    TPDFPrinterTarget target;
    target.Printer = &printer;
    rendertest::PageRender render(TwoPagePdf(), kRenderPrinter, kPrinterDpi);
    render.Renderer().Printer = &target;
    EXPECT_FALSE(render.Render());
    EXPECT_EQ(render.Renderer().ErrorText, "Printer selected is not valid");
}

// The information context measures against the printer: fonts keep their points there, and
// the device context is the owner's.
TEST(PrinterTarget, InformationContextCanvasKeepsFontsInPointsAndTheOwnersContext) {
    const DEVMODEA mode = TestSheet();
    TPrinter printer;
    printer.SetPrinter("File", kPrinterDriverPDF, "", &mode);
    TBitmap owners;
    owners.SetSize(10, 10);
    TPDFPrinterTarget target;
    target.Printer = &printer;
    target.UseInformationContext = true;
    target.DeviceContext = owners.Canvas().Handle();
    TCanvas* canvas = target.GetCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas, target.LocalCanvas.get());
    EXPECT_EQ(target.GetCanvas(), canvas) << "kept for later pages";
    EXPECT_EQ(target.GetDeviceContext(), owners.Canvas().Handle());
    canvas->Font().SetSize(12);
    EXPECT_EQ(GetDeviceCaps(canvas->Handle(), LOGPIXELSY), kPrinterDpi);
    EXPECT_EQ(canvas->Font().Size(), 12);
    EXPECT_EQ(canvas->Font().Height(), -24);
    canvas->Font().SetPixelsPerInch(96);
    canvas->Font().SetSize(9);
    canvas->FillRect(RECT{0, 0, 5, 5});  // drawing goes nowhere, and brings the font back to the printer
    EXPECT_EQ(canvas->Font().Height(), -18);
    EXPECT_EQ(target.GetPageWidth(), 560);
    EXPECT_EQ(target.GetPageHeight(), 740);

    // A page rendered through it is laid out against the printer and lands nowhere.
    rendertest::PageRender render(TwoPagePdf(), kRenderPrinter, kPrinterDpi);
    render.Renderer().Printer = &target;
    EXPECT_TRUE(render.Render()) << render.Renderer().ErrorText;
    EXPECT_EQ(render.Renderer().Width, 0) << "the owner's context is no printer: it has no physical size";
}

// A caller's context: the page lands at the origin it gives, filled white first or not.
struct TargetDCCase {
    bool Fill;
    std::uint32_t Background;  // of the page where it paints nothing
};

class CallersContext : public ::testing::TestWithParam<TargetDCCase> {};

TEST_P(CallersContext, PageLandsAtTheTargetOriginFilledOrNot) {
    constexpr std::uint32_t kGrey = 0x808080;
    rendertest::PageSpec pageSpec;
    pageSpec.MediaBox = "[0 0 100 80]";
    pageSpec.Content = "1 0 0 rg 0 60 30 20 re f 0 0 1 rg 70 0 30 20 re f";
    const std::string file = rendertest::OnePagePdf(pageSpec);
    TBitmap callers;
    callers.SetPixelFormat(pf24bit);
    callers.SetSize(300, 200);
    callers.Canvas().Brush().SetColor(static_cast<TColor>(kGrey));
    callers.Canvas().FillRect(RECT{0, 0, 300, 200});

    rendertest::PageRender render(file, kRenderTargetDC, 72);
    render.Renderer().TargetDC = callers.Canvas().Handle();
    render.Renderer().TargetX = 150;
    render.Renderer().TargetY = 40;
    render.Renderer().FillTargetDC = GetParam().Fill;
    ASSERT_TRUE(render.Render()) << render.Renderer().ErrorText;
    EXPECT_EQ(render.Renderer().Width, 100);
    EXPECT_EQ(render.Renderer().Height, 80);

    const RgbPicture drawn = FromBitmap(callers);
    EXPECT_EQ(drawn.Pixel(150, 40), 0xFF0000u) << "the page's top-left mark at the origin";
    EXPECT_EQ(drawn.Pixel(179, 59), 0xFF0000u);
    EXPECT_EQ(drawn.Pixel(249, 119), 0x0000FFu) << "its bottom-right mark";
    EXPECT_EQ(drawn.Pixel(220, 100), 0x0000FFu);
    EXPECT_EQ(drawn.Pixel(200, 80), GetParam().Background);
    for (const auto& [x, y] : {std::pair{149, 40}, {150, 39}, {250, 119}, {249, 120}, {10, 10}})
        EXPECT_EQ(drawn.Pixel(x, y), kGrey) << "outside the page at " << x << ", " << y;

    rendertest::PageRender own(file, kRenderBitmap, 72);
    ASSERT_TRUE(own.Render());
    if (GetParam().Fill) {
        RgbPicture region(100, 80);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                const std::uint8_t* from = drawn.At(150 + x, 40 + y);
                std::uint8_t* to = region.At(x, y);
                to[0] = from[0], to[1] = from[1], to[2] = from[2];
            }
        EXPECT_TRUE(test::Distance(region, FromBitmap(own.Bitmap())).Close());
    }
}

INSTANTIATE_TEST_SUITE_P(FillOrNot, CallersContext,
                         ::testing::Values(TargetDCCase{true, 0xFFFFFF}, TargetDCCase{false, 0x808080}),
                         [](const auto& info) { return std::string(info.param.Fill ? "Filled" : "Unfilled"); });

}  // namespace
}  // namespace parch
