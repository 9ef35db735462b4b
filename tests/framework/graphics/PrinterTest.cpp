/*
 * Tests TPrinter against a PDF file driver: a fixed sheet description sets the page size, and the
 * tests step a job through BeginDoc, NewPage, EndDoc and Abort. They check which calls raise
 * EPrinter out of order or on a bad destination, and how the canvas font scales at the printer's
 * resolution. With a PDF rasteriser installed, they also check that rectangles drawn on the canvas
 * land on the right pages at the right pixels.
 */
#include "framework/graphics/Printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/graphics/Canvas.h"
#include "framework/graphics/Graphics.h"
#include "platform/gdi/DeviceContext.h"
#include "tests/platform/gdi/PrintedPages.h"

namespace parch {
namespace {

// 300 x 400 points at 144 dpi with a 20-pixel border: 560 x 760 printable pixels.
DEVMODEA PrinterSheet() {
    DEVMODEA mode;
    mode.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PRINTQUALITY | DM_MARGINS;
    // In tenths of a millimetre, 1058 by 1411 is about 4.17 by 5.56 inches, or 600 by 800 pixels
    // at 144 dpi. Margins of 35 are about 20 pixels a side, which leaves the 560 by 760 printable
    // pixels the tests expect.
    mode.dmPaperWidth = 1058;
    mode.dmPaperLength = 1411;
    mode.dmPrintQuality = 144;
    mode.dmMarginWidth = mode.dmMarginHeight = 35;
    return mode;
}

TEST(Printer, JobStateFollowsBeginNewPageAndEnd) {
    test::ScratchFolder folder("parch-tprinter-state");
    const DEVMODEA mode = PrinterSheet();
    TPrinter printer;
    printer.SetPrinter("File", kPrinterDriverPDF, folder.File("job.pdf"), &mode);
    // The page size is known from the sheet alone, before any job is started.
    EXPECT_EQ(printer.PageWidth(), 560);
    EXPECT_EQ(printer.PageHeight(), 760);
    // With no job started, ending a page or a document raises instead of doing nothing.
    EXPECT_THROW(printer.NewPage(), EPrinter);
    EXPECT_THROW(printer.EndDoc(), EPrinter);
    printer.BeginDoc();
    EXPECT_TRUE(printer.Printing());
    EXPECT_EQ(printer.PageNumber(), 1);
    // While a job runs, starting a second job or switching printers raises, and the running job is
    // left as it was.
    EXPECT_THROW(printer.BeginDoc(), EPrinter);
    EXPECT_THROW(printer.SetPrinter("File", kPrinterDriverPDF, "", &mode), EPrinter);
    printer.NewPage();
    // Page numbers count from 1 at BeginDoc, and each NewPage adds one.
    EXPECT_EQ(printer.PageNumber(), 2);
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());
    EXPECT_FALSE(printer.Aborted());
    EXPECT_TRUE(std::filesystem::exists(folder.File("job.pdf")));

    // The same object can be pointed at a new file and used for a second job once the first has
    // ended.
    printer.SetPrinter("File", kPrinterDriverPDF, folder.File("dropped.pdf"), &mode);
    printer.BeginDoc();
    printer.Abort();
    EXPECT_TRUE(printer.Aborted());
    EXPECT_FALSE(printer.Printing());
    // Abort ends the job and leaves no output file behind.
    EXPECT_FALSE(std::filesystem::exists(folder.File("dropped.pdf")));
}

TEST(Printer, AJobThatCannotStartOrAPrinterThatDoesNotExistRaises) {
    test::ScratchFolder folder("parch-tprinter-fail");
    TPrinter printer;
    // The folder does not exist, so the job cannot start, and Printing stays false after the
    // throw.
    printer.SetPrinter("File", kPrinterDriverPDF, folder.File("no/such/folder.pdf"), nullptr);
    EXPECT_THROW(printer.BeginDoc(), EPrinter);
    EXPECT_FALSE(printer.Printing());
    // A device that is not installed fails as soon as its handle is asked for, not only when a job
    // starts.
    printer.SetPrinter("Laser", "winspool", "LPT1:", nullptr);
    EXPECT_THROW(printer.Handle(), EPrinter);
    EXPECT_THROW(printer.BeginDoc(), EPrinter);
}

TEST(Printer, CanvasFontKeepsItsPointSizeAtThePrinterResolution) {
    const DEVMODEA mode = PrinterSheet();
    TPrinter printer;
    // No job is started here, so the canvas draws on the printer's information context, as the
    // assert message says.
    printer.SetPrinter("File", kPrinterDriverPDF, "", &mode);
    TCanvas& canvas = printer.Canvas();
    canvas.Font().SetSize(10);
    ASSERT_EQ(canvas.Handle(), printer.Handle()) << "an information context while not printing";
    EXPECT_EQ(canvas.Font().PixelsPerInch(), 144);
    EXPECT_EQ(canvas.Font().Size(), 10);
    // 10 points at 144 dpi is 10 * 144 / 72 = 20 pixels. The height is negative, as a Windows font
    // height is when it gives the character size.
    EXPECT_EQ(canvas.Font().Height(), -20);
    EXPECT_GT(canvas.TextHeight("Hg"), 20) << "a 10-point line at 144 dpi";
}

TEST(Printer, WhatTheCanvasDrawsIsPrintedOnItsPage) {
    // The pages are read back through pdftoppm, so the test is skipped where that tool is missing.
    if (!test::PrintReaderInstalled(false)) GTEST_SKIP() << "pdftoppm is not installed";
    test::ScratchFolder folder("parch-tprinter-pages");
    const DEVMODEA mode = PrinterSheet();
    TPrinter printer;
    printer.SetPrinter("File", kPrinterDriverPDF, folder.File("job.pdf"), &mode);
    printer.BeginDoc();
    printer.Canvas().Brush().SetColor(clRed);
    printer.Canvas().FillRect(RECT{0, 0, 100, 50});
    printer.NewPage();
    printer.Canvas().Brush().SetColor(clBlue);
    printer.Canvas().FillRect(RECT{460, 710, 560, 760});
    printer.EndDoc();

    // Rendered at the sheet's own 144 dpi, so one page pixel is one device pixel. The 20-pixel
    // margin is included, which shifts canvas (0,0) to page (20,20).
    const auto pages = test::ReadPrintedPages(folder.File("job.pdf"), 144, false);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].Pixel(25, 25), 0xFF0000u);
    // The red rectangle covers page pixels 20..119 by 20..69, so (119,69) is its last pixel and
    // (121,71) lies just outside it.
    EXPECT_EQ(pages[0].Pixel(119, 69), 0xFF0000u);
    EXPECT_EQ(pages[0].Pixel(121, 71), 0xFFFFFFu);
    EXPECT_EQ(pages[1].Pixel(25, 25), 0xFFFFFFu);
    // Canvas 460..559 by 710..759, moved 20 pixels by the margin, covers page pixels 480..579 by
    // 730..779. (579,779) is its bottom-right pixel, inside the 600 by 800 page.
    EXPECT_EQ(pages[1].Pixel(579, 779), 0x0000FFu);
}

}  // namespace
}  // namespace parch
