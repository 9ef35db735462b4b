/*
 * Reads a driver name and device mode into a PrinterSheet measured in printer pixels, then builds
 * a PrinterContext that draws on a bitmap of the whole sheet, with device coordinates shifted to
 * start at the printable corner. A job runs as StartDocument, then pairs of StartSheet and
 * EndSheet, then EndDocument or Abort. StartDocument opens a cairo PDF or PostScript surface sized
 * in points. StartSheet whitens the bitmap, and EndSheet paints its printable area into the
 * surface as one page. document_ and inPage_ hold the job's state, and the exported functions
 * answer SP_ERROR for any handle that is not a PrinterContext.
 */
#include "platform/gdi/Printing.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/DeviceContext.h"

namespace parch {

namespace {

enum class PrinterFormat { PDF, PostScript };

// The sheet and its printable area in printer pixels.
struct PrinterSheet {
    PrinterFormat format = PrinterFormat::PDF;
    int dpiX = 300, dpiY = 300;
    int width = 0, height = 0;      // the whole sheet
    int offsetX = 0, offsetY = 0;   // the unprintable border
    double widthMm = 0, heightMm = 0;
    int PrintableWidth() const { return width - 2 * offsetX; }
    int PrintableHeight() const { return height - 2 * offsetY; }
};

constexpr int kPrinterMaxDpi = 2400;
constexpr short kPrinterA4Width = 2100, kPrinterA4Length = 2970, kPrinterDefaultMargin = 50;

// There are 254 tenths of a millimetre in an inch, and the result is rounded to the nearest pixel.
// For A4 at 300 dpi, 2100 gives 2480.3 and so 2480, 2970 gives 3508, and the default border of 50
// gives 59.
int PrinterPixels(double tenthsMm, int dpi) {
    return static_cast<int>(std::lround(tenthsMm * dpi / 254.0));
}

// The settings a device mode gives, or false when they are out of range.
bool ReadPrinterSheet(const char* driver, const DEVMODEA* mode, PrinterSheet& sheet) {
    // A null driver name is refused like an unknown one.
    if (!driver) return false;
    if (std::strcmp(driver, kPrinterDriverPDF) == 0) {
        sheet.format = PrinterFormat::PDF;
    } else if (std::strcmp(driver, kPrinterDriverPostScript) == 0) {
        sheet.format = PrinterFormat::PostScript;
    } else {
        return false;
    }
    // A default DEVMODEA has dmFields 0, so with no mode every setting below takes its default.
    const DEVMODEA defaults;
    const DEVMODEA& m = mode ? *mode : defaults;
    const auto given = [&](DWORD field) { return (m.dmFields & field) != 0; };
    double widthMm = given(DM_PAPERWIDTH) ? m.dmPaperWidth : kPrinterA4Width;
    double lengthMm = given(DM_PAPERLENGTH) ? m.dmPaperLength : kPrinterA4Length;
    sheet.dpiX = given(DM_PRINTQUALITY) ? m.dmPrintQuality : 300;
    // With no Y resolution given, the vertical resolution copies the horizontal one, whether that
    // came from the mode or from the default of 300.
    sheet.dpiY = given(DM_YRESOLUTION) ? m.dmYResolution : sheet.dpiX;
    int marginX = given(DM_MARGINS) ? m.dmMarginWidth : kPrinterDefaultMargin;
    int marginY = given(DM_MARGINS) ? m.dmMarginHeight : kPrinterDefaultMargin;
    // Landscape turns the sheet and its border with it.
    if (given(DM_ORIENTATION) && m.dmOrientation == DMORIENT_LANDSCAPE) {
        std::swap(widthMm, lengthMm);
        std::swap(marginX, marginY);
    }
    // The checks come after the landscape swap, so they test the sheet as it will be used; a zero
    // paper size is refused here.
    if (widthMm <= 0 || lengthMm <= 0 || marginX < 0 || marginY < 0) return false;
    // Both resolutions must lie in 1..kPrinterMaxDpi, which bounds the sheet bitmap's size for a
    // given paper size.
    if (sheet.dpiX < 1 || sheet.dpiY < 1 || sheet.dpiX > kPrinterMaxDpi || sheet.dpiY > kPrinterMaxDpi) return false;
    // The locals hold tenths of a millimetre; dividing by 10 gives the millimetres that HORZSIZE
    // and VERTSIZE scale.
    sheet.widthMm = widthMm / 10;
    sheet.heightMm = lengthMm / 10;
    sheet.width = PrinterPixels(widthMm, sheet.dpiX);
    sheet.height = PrinterPixels(lengthMm, sheet.dpiY);
    sheet.offsetX = PrinterPixels(marginX, sheet.dpiX);
    sheet.offsetY = PrinterPixels(marginY, sheet.dpiY);
    // The border must leave some area on both axes. For A4 at 300 dpi, 59 pixels a side leaves
    // 2480 - 118 = 2362 pixels across.
    return sheet.PrintableWidth() > 0 && sheet.PrintableHeight() > 0;
}

class PrinterContext : public DeviceContext {
public:
    // An information context has no sheet.
    PrinterContext(const PrinterSheet& sheet, GdiBitmap* page, std::string port)
        : DeviceContext(page, POINT{sheet.offsetX, sheet.offsetY}), sheet_(sheet), page_(page), port_(std::move(port)) {
        // The surface origin passed to DeviceContext moves device (0, 0) to the printable corner,
        // so the clip is just the printable size from there. An information context has no page
        // and gets no clip here.
        if (page_) SetSystemClip(RegionRects(RECT{0, 0, sheet.PrintableWidth(), sheet.PrintableHeight()}));
    }
    // Deleting a context during a job removes that job's partial file. With no job open, Abort
    // only returns SP_ERROR.
    ~PrinterContext() override { Abort(); }

    int Capability(int index) override;

    int StartDocument(const DOCINFOA* info);
    int StartSheet();
    int EndSheet();
    int EndDocument();
    int Abort();

private:
    void PaintSheet();

    PrinterSheet sheet_;
    GdiBitmap* page_;  // kept alive by the context
    std::string port_;
    // This is the current job's file name, kept so that a failed or aborted job can remove it.
    std::string output_;
    // The cairo surface is non-null only between a successful StartDocument and the matching
    // EndDocument or Abort, and every job call checks it.
    cairo_surface_t* document_ = nullptr;
    // This is true between StartSheet and EndSheet, which makes a second StartSheet, or an
    // EndSheet without a StartSheet, fail.
    bool inPage_ = false;
    // Counts the jobs started, so the first job's number is 1.
    int jobs_ = 0;
};

int PrinterContext::Capability(int index) {
    switch (index) {
        case TECHNOLOGY: return DT_RASPRINTER;
        case HORZRES: return sheet_.PrintableWidth();
        case VERTRES: return sheet_.PrintableHeight();
        // Millimetres of the printable width: the sheet's millimetres scaled by printable over
        // whole pixels. For A4 at 300 dpi, 210 * 2362 / 2480 rounds to 200. The width is never
        // zero here, because ReadPrinterSheet requires a positive printable width.
        case HORZSIZE: return static_cast<int>(std::lround(sheet_.widthMm * sheet_.PrintableWidth() / sheet_.width));
        case VERTSIZE: return static_cast<int>(std::lround(sheet_.heightMm * sheet_.PrintableHeight() / sheet_.height));
        case LOGPIXELSX: return sheet_.dpiX;
        case LOGPIXELSY: return sheet_.dpiY;
        case PHYSICALWIDTH: return sheet_.width;
        case PHYSICALHEIGHT: return sheet_.height;
        case PHYSICALOFFSETX: return sheet_.offsetX;
        case PHYSICALOFFSETY: return sheet_.offsetY;
        // These capabilities say the context supports bit blits, stretched blits and
        // device-independent bitmaps.
        case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP;
        default: return DeviceContext::Capability(index);
    }
}

int PrinterContext::StartDocument(const DOCINFOA* info) {
    // An information context has no page to print, and a second StartDocument while a job is open
    // fails.
    if (!page_ || document_) return SP_ERROR;
    // The document's output name wins over the port the context was created with.
    output_ = info && info->lpszOutput ? info->lpszOutput : port_;
    if (output_.empty()) return SP_ERROR;
    // The surface size is in points, 72 to the inch; 2480 pixels at 300 dpi make 595.2 points.
    const double widthPt = sheet_.width * 72.0 / sheet_.dpiX, heightPt = sheet_.height * 72.0 / sheet_.dpiY;
    document_ = sheet_.format == PrinterFormat::PDF ? cairo_pdf_surface_create(output_.c_str(), widthPt, heightPt)
                                                    : cairo_ps_surface_create(output_.c_str(), widthPt, heightPt);
    // cairo hands back an error surface rather than null when it cannot create the file, and that
    // surface still has to be destroyed.
    if (cairo_surface_status(document_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(document_);
        document_ = nullptr;
        return SP_ERROR;
    }
    // The title metadata is only set for PDF; a PostScript job ignores lpszDocName.
    if (info && info->lpszDocName && sheet_.format == PrinterFormat::PDF)
        cairo_pdf_surface_set_metadata(document_, CAIRO_PDF_METADATA_TITLE, info->lpszDocName);
    return ++jobs_;
}

int PrinterContext::StartSheet() {
    if (!document_ || inPage_) return SP_ERROR;
    // The whole sheet, border included, turns white at every page, because one bitmap is reused
    // for every page of the job.
    std::memset(page_->Bits(), 0xFF, static_cast<std::size_t>(page_->ByteSize()));
    inPage_ = true;
    return 1;
}

// The printable area goes to the file at its place on the sheet; the border stays paper.
void PrinterContext::PaintSheet() {
    // The image surface draws straight from the page's own bits. RGB24 ignores the top byte of
    // each 32-bit pixel, so whatever alpha the drawing left there has no effect.
    cairo_surface_t* image = cairo_image_surface_create_for_data(page_->Bits(), CAIRO_FORMAT_RGB24, page_->Width(),
                                                                 page_->Height(), page_->Stride());
    cairo_t* cr = cairo_create(document_);
    // The scale makes one unit one printer pixel, so the clip and the source below are given in
    // sheet pixels.
    cairo_scale(cr, 72.0 / sheet_.dpiX, 72.0 / sheet_.dpiY);
    cairo_rectangle(cr, sheet_.offsetX, sheet_.offsetY, sheet_.PrintableWidth(), sheet_.PrintableHeight());
    cairo_clip(cr);
    // The bitmap covers the whole sheet, so it sits at the sheet's origin; the clip keeps only the
    // printable rectangle.
    cairo_set_source_surface(cr, image, 0, 0);
    // Nearest filtering keeps each printer pixel a sharp square instead of smoothing it when the
    // viewer scales the page.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    // This emits the page, so the next EndSheet paints on a fresh one.
    cairo_surface_show_page(document_);
}

int PrinterContext::EndSheet() {
    if (!document_ || !inPage_) return SP_ERROR;
    // The flag is cleared before painting so that even a failed page ends the sheet, and a later
    // StartSheet can still run.
    inPage_ = false;
    PaintSheet();
    // A cairo error stays on the surface once set, so a page that fails to paint makes this and
    // every later EndSheet return SP_ERROR.
    return cairo_surface_status(document_) == CAIRO_STATUS_SUCCESS ? 1 : SP_ERROR;
}

int PrinterContext::EndDocument() {
    if (!document_) return SP_ERROR;
    // An open page is handed over first, so its drawing is part of the file.
    if (inPage_) EndSheet();
    cairo_surface_finish(document_);
    const bool written = cairo_surface_status(document_) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(document_);
    document_ = nullptr;
    // A file that could not be fully written is removed rather than left half-made.
    if (!written) std::remove(output_.c_str());
    return written ? 1 : SP_ERROR;
}

int PrinterContext::Abort() {
    if (!document_) return SP_ERROR;
    inPage_ = false;
    // The surface is finished before it is destroyed and the file removed. Abort returns 1 even if
    // cairo had failed.
    cairo_surface_finish(document_);
    cairo_surface_destroy(document_);
    document_ = nullptr;
    std::remove(output_.c_str());
    return 1;
}

PrinterContext* ResolvePrinter(HDC dc) {
    // Any handle that is not a printer context gives null here, which the callers below turn into
    // SP_ERROR.
    return dynamic_cast<PrinterContext*>(ResolveHandle(dc));
}

HDC CreatePrinterContext(const char* driver, const char* port, const DEVMODEA* mode, bool withSheet) {
    PrinterSheet sheet;
    if (!ReadPrinterSheet(driver, mode, sheet)) return nullptr;
    GdiBitmap* page = nullptr;
    if (withSheet) {
        std::unique_ptr<GdiBitmap> bitmap = GdiBitmap::Create(sheet.width, sheet.height, 32, true, true);
        // The sheet bitmap may be too large to make; then there is no context at all.
        if (!bitmap) return nullptr;
        // The adopted bitmap becomes a GDI object with a handle, so that DeleteObject can release
        // the caller's hold on it below.
        page = AdoptGdiObject(std::move(bitmap));
    }
    HDC dc = AdoptGdiObject(std::make_unique<PrinterContext>(sheet, page, port ? port : ""));
    // The context keeps the sheet alive and frees it with itself.
    if (page) DeleteObject(page);
    return dc;
}

}  // namespace

// The device name is not read; only the driver, port and mode shape the context.
HDC CreateDCA(const char* driver, const char*, const char* port, const DEVMODEA* mode) {
    return CreatePrinterContext(driver, port, mode, true);
}

// withSheet false leaves the page null, so the context answers capabilities but StartDocument
// always fails on it.
HDC CreateICA(const char* driver, const char*, const char* port, const DEVMODEA* mode) {
    return CreatePrinterContext(driver, port, mode, false);
}

int StartDocA(HDC dc, const DOCINFOA* info) {
    PrinterContext* printer = ResolvePrinter(dc);
    return printer ? printer->StartDocument(info) : SP_ERROR;
}

int StartPage(HDC dc) {
    PrinterContext* printer = ResolvePrinter(dc);
    return printer ? printer->StartSheet() : SP_ERROR;
}

int EndPage(HDC dc) {
    PrinterContext* printer = ResolvePrinter(dc);
    return printer ? printer->EndSheet() : SP_ERROR;
}

int EndDoc(HDC dc) {
    PrinterContext* printer = ResolvePrinter(dc);
    return printer ? printer->EndDocument() : SP_ERROR;
}

int AbortDoc(HDC dc) {
    PrinterContext* printer = ResolvePrinter(dc);
    return printer ? printer->Abort() : SP_ERROR;
}

}  // namespace parch
