#pragma once
// TPrinter: a print job on the platform's file printer. SetPrinter chooses the printer by its
// device, driver and port names and its settings; BeginDoc starts a job on the first page,
// NewPage ends a page and starts the next, EndDoc completes the job and Abort drops it. The
// canvas draws on the printer's context while a job runs and on an information context of the
// same printer otherwise (measuring, no output).

#include <memory>
#include <string>

#include "base/SysUtils.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Printing.h"

namespace parch {

class TCanvas;
class TFont;

class EPrinter : public Exception {
public:
    using Exception::Exception;
};

// Keeps a font's size in points on a context whose vertical resolution differs from the font's.
void MatchFontResolution(TFont& font, HDC dc);

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // mode nullptr takes the printer's defaults. Not while printing.
    void SetPrinter(const std::string& device, const std::string& driver, const std::string& port,
                    const DEVMODEA* mode);
    // The names and the settings (owned by the printer) of the printer chosen.
    void GetPrinter(std::string& device, std::string& driver, std::string& port, const DEVMODEA*& mode) const;

    void BeginDoc();
    void NewPage();
    void EndDoc();
    void Abort();

    TCanvas& Canvas();
    // The printer's context while printing, else its information context; EPrinter when the
    // printer chosen cannot be opened.
    HDC Handle();
    // The printable area in pixels.
    int PageWidth();
    int PageHeight();
    int PageNumber() const { return pageNumber_; }
    bool Printing() const { return printing_; }
    bool Aborted() const { return aborted_; }

    // The job's name.
    std::string Title;

private:
    void ReleaseContexts();
    void EndJob();

    std::string device_ = "Parchwise File Printer";
    std::string driver_ = kPrinterDriverPDF;
    std::string port_;
    DEVMODEA mode_;
    HDC dc_ = nullptr;  // while printing
    HDC ic_ = nullptr;  // otherwise, made on first need
    std::unique_ptr<TCanvas> canvas_;
    int pageNumber_ = 0;
    bool printing_ = false;
    bool aborted_ = false;
};

}  // namespace parch
