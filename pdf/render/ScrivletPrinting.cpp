/*
 * Supplies the printer's canvas, device context and page size to printing. When
 * UseInformationContext is set, a local canvas is lazily bound to an information context built
 * from the printer's current settings, with its font resolution matched to that context.
 */
#include "pdf/render/ScrivletPrinting.h"

#include <string>

#include "framework/graphics/Printer.h"
#include "platform/gdi/DeviceContext.h"

namespace parch {

TLocalCanvas::~TLocalCanvas() {
    // The handle is detached before the context is deleted, so the canvas never keeps a deleted
    // handle.
    SetHandle(nullptr);
    if (informationContext_) DeleteDC(informationContext_);
}

void TLocalCanvas::CreateHandle() {
    if (!Printer) return;
    std::string device, driver, port;
    const DEVMODEA* mode = nullptr;
    Printer->GetPrinter(device, driver, port, mode);
    // Deletes any earlier context before making a new one, so only one stays open.
    if (informationContext_) DeleteDC(informationContext_);
    informationContext_ = CreateICA(driver.c_str(), device.c_str(), port.c_str(), mode);
    SetHandle(informationContext_);
    MatchFontResolution(Font(), informationContext_);
}

void TLocalCanvas::Changing() {
    TCanvas::Changing();
    MatchFontResolution(Font(), CurrentHandle());
}

TCanvas* TPDFPrinterTarget::GetCanvas() {
    if (!Printer) return nullptr;
    if (!UseInformationContext) return &Printer->Canvas();
    if (!LocalCanvas) LocalCanvas = std::make_unique<TLocalCanvas>(Printer);
    return LocalCanvas.get();
}

HDC TPDFPrinterTarget::GetDeviceContext() {
    if (!Printer) return nullptr;
    return UseInformationContext ? DeviceContext : Printer->Handle();
}

// Without a printer, both page sizes are 0.
int TPDFPrinterTarget::GetPageWidth() {
    return Printer ? Printer->PageWidth() : 0;
}

int TPDFPrinterTarget::GetPageHeight() {
    return Printer ? Printer->PageHeight() : 0;
}

}  // namespace parch
