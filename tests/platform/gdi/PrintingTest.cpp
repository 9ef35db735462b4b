/*
 * Tests printer device contexts: the sheet size, printable area and resolution derived from a
 * DEVMODE, and the refusal of bad settings and other driver names. It also checks the order a job
 * must follow (StartDoc, StartPage, EndPage, then EndDoc or AbortDoc) and where drawing lands on
 * printed pages. The page test renders the written PDF or PostScript back into pictures with
 * ReadPrintedPages and checks single pixels, skipping when the external renderer is missing.
 */
#include "platform/gdi/Printing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/PensBrushes.h"
#include "tests/platform/gdi/PrintedPages.h"

namespace parch {
namespace {

using test::ReadPrintedPages;
using test::ScratchFolder;

// 300 x 400 points at 144 dpi: 600 x 800 pixels, 20 and 30 pixels of unprintable border.
DEVMODEA SmallSheet(short orientation = DMORIENT_PORTRAIT) {
    DEVMODEA mode;
    mode.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PRINTQUALITY | DM_ORIENTATION | DM_MARGINS;
    // Paper sizes are in tenths of a millimetre. 1058 is 105.8 mm, and 105.8 / 25.4 * 144 ≈ 599.8,
    // which gives 600 pixels; 1411 gives ≈ 799.9, which gives 800.
    mode.dmPaperWidth = 1058;
    mode.dmPaperLength = 1411;
    mode.dmPrintQuality = 144;
    mode.dmOrientation = orientation;
    // These margin values map to the 20- and 30-pixel borders in the comment above.
    mode.dmMarginWidth = 35;
    mode.dmMarginHeight = 53;
    return mode;
}

struct PrinterCapsCase {
    short Orientation;
    int PhysicalWidth, PhysicalHeight, OffsetX, OffsetY;
};

class PrinterCaps : public ::testing::TestWithParam<PrinterCapsCase> {};

TEST_P(PrinterCaps, SheetPrintableAreaAndResolutionFollowTheDeviceMode) {
    const PrinterCapsCase& c = GetParam();
    const DEVMODEA mode = SmallSheet(c.Orientation);
    // A device context and an information context must report the same capabilities.
    for (HDC dc : {CreateDCA(kPrinterDriverPDF, "File", "", &mode), CreateICA(kPrinterDriverPDF, "File", "", &mode)}) {
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.PhysicalWidth);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.PhysicalHeight);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), c.OffsetX);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), c.OffsetY);
        // The printable area loses the offset on both sides: 600 - 2 * 20 = 560 and 800 - 2 * 30 =
        // 740 in portrait.
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.PhysicalWidth - 2 * c.OffsetX);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.PhysicalHeight - 2 * c.OffsetY);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 144);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 144);
        DeleteDC(dc);
    }
}

INSTANTIATE_TEST_SUITE_P(Orientations, PrinterCaps,
                         ::testing::Values(PrinterCapsCase{DMORIENT_PORTRAIT, 600, 800, 20, 30},
                                           PrinterCapsCase{DMORIENT_LANDSCAPE, 800, 600, 30, 20}),
                         [](const auto& info) {
                             return std::string(info.param.Orientation == DMORIENT_PORTRAIT ? "Portrait" : "Landscape");
                         });

TEST(PrinterContext, SettingsOutOfRangeOrAnotherDriverMakeNoContext) {
    DEVMODEA wide = SmallSheet();
    wide.dmMarginWidth = 530;  // the border would leave nothing printable
    DEVMODEA coarse = SmallSheet();
    coarse.dmPrintQuality = 0;
    DEVMODEA huge = SmallSheet();
    huge.dmPrintQuality = 2400;
    huge.dmPaperWidth = huge.dmPaperLength = 30000;  // 28,000 pixels a side
    const DEVMODEA good = SmallSheet();
    // Only the project's driver names are accepted; another name, or none, makes no context even
    // with good settings.
    EXPECT_EQ(CreateDCA("winspool", "File", "", &good), nullptr);
    EXPECT_EQ(CreateDCA(nullptr, "File", "", &good), nullptr);
    for (const DEVMODEA* mode : {&wide, &coarse, &huge})
        EXPECT_EQ(CreateDCA(kPrinterDriverPDF, "File", "", mode), nullptr);
}

TEST(PrinterContext, CallsOutOfOrderFailAndAJobNeedsAFile) {
    const DEVMODEA mode = SmallSheet();
    ScratchFolder folder("parch-printer-order");
    HDC dc = CreateDCA(kPrinterDriverPDF, "File", "", &mode);
    ASSERT_NE(dc, nullptr);
    // Before a job is open, page and document calls fail.
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    // A null DOCINFO together with an empty port name leaves nowhere to write.
    EXPECT_EQ(StartDocA(dc, nullptr), SP_ERROR) << "no port and no output name";
    DOCINFOA info;
    const std::string missingFolder = folder.File("missing/out.pdf");
    info.lpszOutput = missingFolder.c_str();
    // An output path inside a folder that does not exist is refused at StartDoc.
    EXPECT_EQ(StartDocA(dc, &info), SP_ERROR);
    const std::string file = folder.File("out.pdf");
    info.lpszOutput = file.c_str();
    EXPECT_GT(StartDocA(dc, &info), 0);
    // Within a job, a second StartDoc fails, as do EndPage before StartPage and a second
    // StartPage.
    EXPECT_EQ(StartDocA(dc, &info), SP_ERROR) << "a job is open";
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_FALSE(std::filesystem::exists(file)) << "an aborted job leaves no file";
    // An information context prints nothing.
    HDC ic = CreateICA(kPrinterDriverPDF, "File", file.c_str(), &mode);
    EXPECT_EQ(StartDocA(ic, nullptr), SP_ERROR);
    DeleteDC(ic);
    DeleteDC(dc);
}

// Device (0, 0) is the printable area's corner; what falls on the border is not printed.
TEST(PrinterContext, PagesLandInTheFileAtTheirPlaceOnTheSheet) {
    for (const bool postScript : {false, true}) {
        // The skip inside the loop ends the whole test, so a missing renderer skips both drivers.
        if (!test::PrintReaderInstalled(postScript)) GTEST_SKIP() << "pdftoppm or gs is not installed";
        const DEVMODEA mode = SmallSheet();
        ScratchFolder folder("parch-printer-pages");
        const std::string file = folder.File(postScript ? "job.ps" : "job.pdf");
        HDC dc = CreateDCA(postScript ? kPrinterDriverPostScript : kPrinterDriverPDF, "File", file.c_str(), &mode);
        ASSERT_NE(dc, nullptr);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        ASSERT_GT(StartDocA(dc, nullptr), 0);
        ASSERT_GT(StartPage(dc), 0);
        // Device -20..40 x -30..50 maps to sheet 0..60 x 0..80 after the 20- and 30-pixel offsets.
        // The part on the border is not printed, so (10, 10) stays white, (21, 31) and (59, 79)
        // are red, and (62, 82) is paper.
        const RECT overTheCorner{-20, -30, 40, 50};
        FillRect(dc, &overTheCorner, red);
        ASSERT_GT(EndPage(dc), 0);
        ASSERT_GT(StartPage(dc), 0);
        // Device 500..560 x 700..740 lands at sheet 520..580 x 730..770. (521, 731) and (579, 769)
        // test both corners, and (21, 31) checks that page one's red did not carry over.
        const RECT nearTheEnd{500, 700, 560, 740};
        FillRect(dc, &nearTheEnd, blue);
        ASSERT_GT(EndPage(dc), 0);
        ASSERT_GT(EndDoc(dc), 0);
        DeleteObject(red);
        DeleteObject(blue);
        DeleteDC(dc);

        // Rendering at the DEVMODE's 144 dpi makes one device pixel equal one picture pixel.
        const auto pages = ReadPrintedPages(file, 144, postScript);
        ASSERT_EQ(pages.size(), 2u) << file;
        ASSERT_EQ(pages[0].Width, 600);
        ASSERT_EQ(pages[0].Height, 800);
        EXPECT_EQ(pages[0].Pixel(21, 31), 0xFF0000u) << "device (0, 0) at the physical offsets";
        EXPECT_EQ(pages[0].Pixel(59, 79), 0xFF0000u);
        EXPECT_EQ(pages[0].Pixel(62, 82), 0xFFFFFFu);
        EXPECT_EQ(pages[0].Pixel(10, 10), 0xFFFFFFu) << "the border stays paper";
        EXPECT_EQ(pages[1].Pixel(521, 731), 0x0000FFu) << "a fresh sheet for the second page";
        EXPECT_EQ(pages[1].Pixel(579, 769), 0x0000FFu);
        EXPECT_EQ(pages[1].Pixel(21, 31), 0xFFFFFFu);
    }
}

}  // namespace
}  // namespace parch
