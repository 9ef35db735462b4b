#pragma once
// What the renderer prints through: the printer target of a printer render, and the canvas on
// an information context of the printer that the target hands out when its owner asks for one
// (the page is then measured and laid out against the printer without printing).

#include <memory>

#include "framework/graphics/Canvas.h"
#include "platform/gdi/GdiTypes.h"

namespace parch {

class TPrinter;

// A canvas on an information context of a printer; its font keeps its size in points there.
class TLocalCanvas : public TCanvas {
public:
    explicit TLocalCanvas(TPrinter* printer) : Printer(printer) {}
    ~TLocalCanvas() override;

    TPrinter* Printer;

protected:
    void Changing() override;
    void CreateHandle() override;

private:
    HDC informationContext_ = nullptr;
};

struct TPDFPrinterTarget {
    TPrinter* Printer = nullptr;
    std::unique_ptr<TLocalCanvas> LocalCanvas;  // made on first need, kept for later pages
    HDC DeviceContext = nullptr;                // the owner's, used with the information context
    bool UseInformationContext = false;

    // nullptr without a printer.
    TCanvas* GetCanvas();
    HDC GetDeviceContext();
    // The printer's printable area in pixels; 0 without a printer.
    int GetPageWidth();
    int GetPageHeight();
};

}  // namespace parch
