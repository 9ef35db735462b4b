#pragma once
// Printer device contexts of the print-to-file printer: each page is drawn on a bitmap of the
// whole sheet at the printer's resolution and handed, as the printable area the sheet's
// unprintable border leaves, to cairo, which writes the job as a PDF or PostScript file. There
// is no spooler and no list of installed printers: the driver name picks the file format and
// the port (or the document's output name) is the file.
//
// The device coordinates of a printer context start at the printable area's top-left corner, as
// a real printer's do: the physical offsets say where that corner lies on the sheet.

#include "platform/gdi/GdiTypes.h"

namespace parch {

// GetDeviceCaps indexes a printer context answers beyond a screen's.
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;

// The drivers of the file printer.
inline constexpr const char* kPrinterDriverPDF = "PDF";
inline constexpr const char* kPrinterDriverPostScript = "PostScript";

// Device-mode fields that are set.
constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_YRESOLUTION = 0x00002000;
// The file printer's unprintable border (no classic field holds it: real printers report theirs).
constexpr DWORD DM_MARGINS = 0x80000000;

constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;

// A printer's settings. Lengths are tenths of a millimetre, resolutions dots per inch; fields
// whose bit is clear in dmFields take the defaults (A4 portrait, 300 dpi, 5 mm border).
struct DEVMODEA {
    char dmDeviceName[32] = {};
    DWORD dmFields = 0;
    short dmOrientation = DMORIENT_PORTRAIT;
    short dmPaperLength = 0;
    short dmPaperWidth = 0;
    short dmPrintQuality = 0;  // across
    short dmYResolution = 0;   // down
    short dmMarginWidth = 0;   // left and right, DM_MARGINS
    short dmMarginHeight = 0;  // top and bottom, DM_MARGINS
};

struct DOCINFOA {
    int cbSize = sizeof(DOCINFOA);
    const char* lpszDocName = nullptr;
    const char* lpszOutput = nullptr;  // the file; none = the context's port
    const char* lpszDatatype = nullptr;
    DWORD fwType = 0;
};

constexpr int SP_ERROR = -1;

// A printer context of the file printer (driver kPrinterDriverPDF or kPrinterDriverPostScript),
// or nullptr for another driver, settings out of range or a sheet too large to hold. The device
// name is only kept; the port names the output file.
HDC CreateDCA(const char* driver, const char* device, const char* port, const DEVMODEA* mode);
// An information context of the same printer: it answers GetDeviceCaps and selects objects,
// and what is drawn on it goes nowhere.
HDC CreateICA(const char* driver, const char* device, const char* port, const DEVMODEA* mode);

// A job: StartDoc opens the output file (a positive job number, or SP_ERROR when there is no
// file name, the file cannot be made or a job is open); StartPage gives a white sheet; EndPage
// hands the sheet to the file; EndDoc completes the file (SP_ERROR when it could not be
// written); AbortDoc ends the job and removes its file. Calls out of this order fail.
int StartDocA(HDC dc, const DOCINFOA* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

}  // namespace parch
