#pragma once
// One pass of an extraction run of Parchdesk (the text or the image engine over one document)
// built from the window's options with the same run parameters, command lines, output names
// and image conversion as Parchcli, so that both programs write the same files.

#include "cli/ParamWrapper.h"

#include <cstdint>
#include <functional>
#include <string>

namespace parch {

class ProcessCancel;
class ScratchFolder;

// The option controls' values, read on the GUI thread.
struct ExtractionOptions {
    bool TextEnabled = true;
    bool ImagesEnabled = true;
    std::string TextFormat = "Layout";  // "Layout" or "Raw"
    bool PageBreaks = true;
    bool SeparatePages = false;
    std::string Prefix;
    std::string OutputFolder;
    bool Subfolder = false;
    std::string ImageFormat = "Original";  // "Original", "BMP", "JPEG", "JPEG-2000", "PNG", "TIFF"
    std::string SizeFilter = "None";       // "None", "Smaller than", "Larger than"
    std::string SizeValue = "16";
    std::string Dpi = "-";
    bool StopOnError = false;
};

// A list item's values.
struct DocumentJob {
    std::string Path;
    std::string Password;  // exactly as it opened the document
    std::string PagesText;
    std::string RangeText;
    bool OwnerPassword = false;  // the password opened it as its owner's
};

// The run parameters of a pass. Raises EConvertError when the page count or an active size
// filter's value is no integer.
RunParameters DesktopRunParameters(const ExtractionOptions& options, const DocumentJob& job, bool textMode);

struct PassOutcome {
    bool Succeeded = true;
    std::string Output;  // what the failing engine run printed, or the image error text
    // The user's stop cut the pass short (pages left out, or its engine ended): no success,
    // and no failure of the engine either.
    bool Stopped = false;
    // What the engine printed in runs that succeeded: warnings, which never fail the pass.
    std::string Warnings = {};
};

extern const char* const kImageErrorText;

// What a pass run page by page tells while it goes: the page about to run, and after each page
// how many of how many are done.
struct PageProgress {
    std::function<void(std::int32_t page)> Starts;
    std::function<void(int done, int total)> Done;
    // A stop that lets the page in work finish and leaves out the pages after it.
    std::function<bool()> StopAsked = [] { return false; };
};

// Runs the engine of the pass in the program folder, for the whole range or page by page.
// Images go through the run's scratch folder; the engines can be ended through cancel, which
// also leaves out the pages not yet run, as a stop asked for through the progress does.
PassOutcome RunExtractionPass(RunParameters params, const std::string& programFolder, const ScratchFolder& scratch,
                              ProcessCancel& cancel, const PageProgress& progress);

extern const char* const kEngineEndedText;

// Start refuses a resolution typed into the DPI box that no image can record.
extern const char* const kDpiOutOfRangeText;

}  // namespace parch
