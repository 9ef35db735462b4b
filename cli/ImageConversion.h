#pragma once
// Turns the image engine's scratch files of one engine run into the user's image files:
// format conversion, size filter, resolution and names, with FreeImage where the engine's plain
// pictures do not go straight to their default formats.

#include "cli/ParamWrapper.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace parch {

// Prints one line of the program's output; the line end is the printer's.
using LinePrinter = std::function<void(std::string_view line)>;

// How a kept image is saved: FreeImage format number, save flags and file extension.
struct ImageSaveFormat {
    int Format = 0;
    int Flags = 0;
    std::string Extension;
};

// imageFormat is one of the accepted "-imf" values or empty (keep the engine's kind:
// ".ppm" becomes JPEG, anything else BMP).
ImageSaveFormat ChooseSaveFormat(std::string_view imageFormat, std::string_view scratchName);

// "st n": kept when both sides are smaller than n; "lt n": both larger. Any other filter, or
// a limit that is no integer, keeps every image.
bool PassesSizeFilter(std::string_view filter, unsigned width, unsigned height);

// Dots per metre for a "-dpi" text; nothing when it is no positive integer that fits.
std::optional<unsigned> DotsPerMeter(std::string_view dpi);

// Converts, filters, names and saves every "tmp-*.*" file of the scratch folder, deleting each
// scratch file. page is the page of a per-page run, else 0. Problems are printed, one line
// each; false when an image could not be read or saved. The first image that cannot be read or
// saved fails the pass: the scratch files after it are deleted unread.
bool ConvertExtractedImages(const RunParameters& params, const std::string& scratchFolder, std::int32_t page,
                            const LinePrinter& printLine);

struct ExtractedImageConversion;

// ConvertExtractedImages in steps: scratch files one by one as they come, then the rest. The
// kept images are numbered across all steps, in the order converted.
class ExtractedImageConverter {
public:
    ExtractedImageConverter(const RunParameters& params, std::string scratchFolder, std::int32_t page);
    ~ExtractedImageConverter();
    ExtractedImageConverter(const ExtractedImageConverter&) = delete;
    ExtractedImageConverter& operator=(const ExtractedImageConverter&) = delete;

    // The file the image of this scratch file would be saved as, if the size filter keeps it.
    std::string NextTarget(std::string_view scratchName) const;
    // Converts one scratch file and deletes it; problems are printed. The file saved, if any.
    // After a failed step the file is deleted unread.
    std::optional<std::string> Convert(const std::string& scratchName, const LinePrinter& printLine);
    // Converts every "tmp-*.*" file still in the folder as ConvertExtractedImages does; false
    // when an image of any step could not be read or saved.
    bool ConvertRemaining(const LinePrinter& printLine);
    bool AllSaved() const;
    // The images the steps saved so far.
    const std::vector<std::string>& Saved() const;
    // Deletes every image the steps saved: their pass failed or was interrupted, and leaves none
    // of what it wrote.
    void RemoveSaved();

private:
    std::unique_ptr<ExtractedImageConversion> state_;
};

// Whether a run with this "-imf" value converts through FreeImage, whose pictures are worth
// reading ahead: the engine's plain pictures are written as JPEG and BMP without it.
bool ConversionPreloadsFreeImage(std::string_view imageFormat);

}  // namespace parch
