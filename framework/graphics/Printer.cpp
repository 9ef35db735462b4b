/*
 * TPrinter uses either an information context, made on demand while no job runs, or the printing
 * context that exists from BeginDoc until EndDoc or Abort. SetPrinter, BeginDoc and the end of
 * each job first detach the canvas and delete both contexts. The printer canvas takes its handle
 * from the printer and, each time it does, rescales its font to that context's resolution through
 * MatchFontResolution.
 */
#include "framework/graphics/Printer.h"

#include <cstring>

#include "framework/graphics/Canvas.h"
#include "framework/graphics/Graphics.h"
#include "platform/gdi/DeviceContext.h"

namespace parch {

// The point size is read before the resolution changes and set again afterwards, so the font's
// pixel height follows the new context: 10 points at 96 ppi stay 10 points at 600. A null context,
// or one with the same resolution, changes nothing.
void MatchFontResolution(TFont& font, HDC dc) {
    const int pixelsPerInch = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (pixelsPerInch <= 0 || pixelsPerInch == font.PixelsPerInch()) return;
    const int points = font.Size();
    font.SetPixelsPerInch(pixelsPerInch);
    font.SetSize(points);
}

namespace {

// The printer's canvas: its context is the printer's, and its font keeps its point size there.
class TPrinterCanvas : public TCanvas {
public:
    explicit TPrinterCanvas(TPrinter& printer) : printer_(printer) {}

protected:
    void CreateHandle() override {
        SetHandle(printer_.Handle());
        MatchFontResolution(Font(), CurrentHandle());
    }
    void Changing() override {
        TCanvas::Changing();
        MatchFontResolution(Font(), CurrentHandle());
    }

private:
    TPrinter& printer_;
};

}  // namespace

TPrinter::TPrinter() : canvas_(std::make_unique<TPrinterCanvas>(*this)) {}

// The canvas is destroyed before the contexts are released, so ReleaseContexts finds no canvas to
// detach.
TPrinter::~TPrinter() {
    if (printing_) Abort();
    canvas_.reset();
    ReleaseContexts();
}

// The canvas lets go of its handle before the contexts are deleted, so it never holds a deleted
// one.
void TPrinter::ReleaseContexts() {
    if (canvas_) canvas_->SetHandle(nullptr);
    if (dc_) DeleteDC(dc_);
    if (ic_) DeleteDC(ic_);
    dc_ = ic_ = nullptr;
}

void TPrinter::SetPrinter(const std::string& device, const std::string& driver, const std::string& port,
                          const DEVMODEA* mode) {
    if (printing_) throw EPrinter("Printing in progress");
    ReleaseContexts();
    device_ = device;
    driver_ = driver;
    port_ = port;
    mode_ = mode ? *mode : DEVMODEA{};
    // The device name is also copied into the settings, truncated to fit.
    std::strncpy(mode_.dmDeviceName, device.c_str(), sizeof(mode_.dmDeviceName) - 1);
}

void TPrinter::GetPrinter(std::string& device, std::string& driver, std::string& port, const DEVMODEA*& mode) const {
    device = device_;
    driver = driver_;
    port = port_;
    mode = &mode_;
}

HDC TPrinter::Handle() {
    if (printing_) return dc_;
    // Made once and reused until the contexts are released.
    if (!ic_) ic_ = CreateICA(driver_.c_str(), device_.c_str(), port_.c_str(), &mode_);
    if (!ic_) throw EPrinter("Printer selected is not valid");
    return ic_;
}

TCanvas& TPrinter::Canvas() {
    return *canvas_;
}

int TPrinter::PageWidth() {
    return GetDeviceCaps(Handle(), HORZRES);
}

int TPrinter::PageHeight() {
    return GetDeviceCaps(Handle(), VERTRES);
}

void TPrinter::BeginDoc() {
    if (printing_) throw EPrinter("Printing in progress");
    ReleaseContexts();
    dc_ = CreateDCA(driver_.c_str(), device_.c_str(), port_.c_str(), &mode_);
    if (!dc_) throw EPrinter("Printer selected is not valid");
    DOCINFOA info;
    info.lpszDocName = Title.c_str();
    // On failure the partly started job is dropped and the context deleted before the throw, and
    // printing_ stays false.
    if (StartDocA(dc_, &info) <= 0 || StartPage(dc_) <= 0) {
        AbortDoc(dc_);
        ReleaseContexts();
        throw EPrinter("The print job could not be started on \"" + port_ + "\"");
    }
    printing_ = true;
    aborted_ = false;
    pageNumber_ = 1;
}

void TPrinter::NewPage() {
    if (!printing_) throw EPrinter("Printer is not currently printing");
    canvas_->Refresh();
    if (EndPage(dc_) <= 0 || StartPage(dc_) <= 0) {
        Abort();
        throw EPrinter("The page could not be printed");
    }
    ++pageNumber_;
}

void TPrinter::EndDoc() {
    if (!printing_) throw EPrinter("Printer is not currently printing");
    canvas_->Refresh();
    // When either step fails the job is aborted; EndJob runs in both cases, so the contexts are
    // freed before the exception is thrown.
    const bool written = EndPage(dc_) > 0 && parch::EndDoc(dc_) > 0;
    if (!written) AbortDoc(dc_);
    EndJob();
    if (!written) throw EPrinter("The print job could not be written to \"" + port_ + "\"");
}

// aborted_ stays set until the next BeginDoc.
void TPrinter::Abort() {
    if (!printing_) return;
    AbortDoc(dc_);
    aborted_ = true;
    EndJob();
}

void TPrinter::EndJob() {
    printing_ = false;
    pageNumber_ = 0;
    ReleaseContexts();
}

}  // namespace parch
