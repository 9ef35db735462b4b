/*
 * Turns the window's options and one list item into a pass's run parameters, then runs the text or
 * image engine over the document, either once for its whole range or once per page. RunAndConvert
 * checks the cancel before and after each engine run and judges what the engine printed. For
 * images it also converts what the engine wrote into the scratch folder. Page by page, the pass
 * reports its progress, gathers the warnings of pages that succeed, and ends early on a cancel, a
 * stop or a failed image save.
 */
#include "app/DesktopExtraction.h"

#include "base/SysUtils.h"
#include "platform/os/Process.h"
#include "cli/EngineVerdict.h"
#include "cli/ExecuteCMD.h"
#include "cli/ImageConversion.h"
#include "cli/ScratchFolder.h"
#include "cli/TextOutputChecks.h"
#include "platform/os/Files.h"

namespace parch {

// The text also marks a failed save: RunExtractionPass compares a page's Output with it by content
// and ends the pass there.
const char* const kImageErrorText =
    "Some errors occured during the extraction process!\r\n\r\n"
    "It maybe a permission or I/O error:\r\n"
    "Extracting of images from this document is not allowed.";

// Returned with Stopped set whenever the cancel ends a run, before or during the engine.
const char* const kEngineEndedText = "The extraction engine was stopped!";

const char* const kDpiOutOfRangeText = "The image's DPI must be a whole number from 1 to 65535!";

namespace {

// Parchcli's "-imf" value for the image-format box's text; empty keeps the engine's kind.
std::string ImageFormatValue(const std::string& text) {
    if (text == "Original") return {};
    if (text == "BMP") return "bmp";
    if (text == "JPEG") return "jpg";
    if (text == "JPEG-2000") return "jp2";
    if (text == "PNG") return "png";
    // Any text not listed above, "TIFF" among them, gives "tiff".
    return "tiff";
}

// Parses the trimmed text, so " 12 " gives 12; any other text raises EConvertError, quoting it
// untrimmed and naming its use, such as "(pages)".
std::int32_t IntegerOf(const std::string& text, const char* what) {
    const std::optional<std::int32_t> value = TryStrToInt(Trim(text));
    if (!value) throw EConvertError("'" + text + "' is not a valid integer value (" + what + ")");
    return *value;
}

// Parchcli's "-fil" value for the size-filter box and spin.
std::string SizeFilterValue(const std::string& filter, const std::string& value) {
    const std::string kind = Trim(filter);
    // "None" returns before the value is parsed, so the size box cannot raise then. Any kind other
    // than "Smaller than" counts as larger: "16" then gives "lt 16".
    if (kind == "None") return {};
    const std::int32_t limit = IntegerOf(value, "image size filter");
    return (kind == "Smaller than" ? "st " : "lt ") + IntToStr(limit);
}

void DiscardScratchImages(const std::string& folder) {
    for (const std::string& name : ListFiles(folder, "tmp-*.*")) DeleteFile(folder + name);
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
    return text;
}

// One engine run and, for images, the conversion of what it wrote.
PassOutcome RunAndConvert(const RunParameters& params, const EngineCommandLine& command,
                          const std::string& programFolder, const ScratchFolder& scratch, ProcessCancel& cancel,
                          std::int32_t page) {
    std::vector<int> kept;
    if (!params.TextMode) kept.push_back(scratch.LockDescriptor());
    if (cancel.Cancelled()) return {false, kEngineEndedText, true};
    // The engine would empty a document that is also its text file.
    if (params.TextMode) {
        if (auto failure = TextFileIsTheDocument(command.Arguments().back(), params.InputPath))
            return {false, std::move(*failure)};
    }
    // A run the user ended takes back its text file, as it takes back its images.
    std::optional<UnfinishedTextFile> textFile;
    if (params.TextMode) textFile.emplace(command.Arguments().back());
    const ProcessResult run = RunCommandCaptured(command.Arguments(), programFolder, kept, &cancel);
    // A cancel that came while the engine ran counts as a stop even if the engine finished, and
    // its text file is then not marked finished.
    if (cancel.Cancelled()) {
        if (!params.TextMode) DiscardScratchImages(scratch.Path());
        return {false, kEngineEndedText, true};
    }
    if (textFile) textFile->Finished();
    const EngineVerdict verdict = JudgeEngineRun(command.Arguments().front(), run);
    if (!verdict.Succeeded) {
        if (!params.TextMode) DiscardScratchImages(scratch.Path());
        return {false, JoinLines(verdict.Lines)};
    }
    PassOutcome succeeded;
    succeeded.Warnings = JoinLines(verdict.Lines);
    if (params.TextMode) {
        // A text run the engine judged successful still fails when the disk filled up; its
        // warnings are dropped.
        if (auto failure = TextCutShortByFullDisk(command.Arguments().back())) return {false, std::move(*failure)};
        return succeeded;
    }
    // Page 0 stands for a whole-range run; a failed save drops the warnings and returns
    // kImageErrorText.
    const bool saved = ConvertExtractedImages(params, scratch.Path(), page, [](std::string_view) {});
    return saved ? succeeded : PassOutcome{false, kImageErrorText};
}

}  // namespace

RunParameters DesktopRunParameters(const ExtractionOptions& options, const DocumentJob& job, bool textMode) {
    RunParameters params;
    params.TextMode = textMode;
    params.InputPath = job.Path;
    params.Password = job.Password;
    params.OwnerPassword = job.OwnerPassword;
    params.PageCount = IntegerOf(job.PagesText, "pages");
    params.RangeText = Trim(job.RangeText);
    params.OutputFolder = Trim(options.OutputFolder);
    params.Subfolder = options.Subfolder;
    params.Prefix = Trim(options.Prefix);
    params.SeparatePages = options.SeparatePages;
    params.Layout = options.TextFormat == "Layout";
    params.NoPageBreaks = !options.PageBreaks;
    params.ImageFormat = ImageFormatValue(options.ImageFormat);
    // Only the image pass reads the size filter, so a bad size value never fails a text pass.
    params.SizeFilter = textMode ? std::string() : SizeFilterValue(options.SizeFilter, options.SizeValue);
    // "-" means the engine's own resolution and becomes empty; any other text passes unchanged.
    params.Dpi = options.Dpi == "-" ? std::string() : options.Dpi;
    CompleteParameters(params);
    // Every engine line names its pages.
    if (params.FirstPage <= 0) {
        // A FirstPage of 0 or less means no range was given: a 12-page document then runs pages 1
        // to 12.
        params.FirstPage = 1;
        params.LastPage = params.PageCount;
    }
    return params;
}

PassOutcome RunExtractionPass(RunParameters params, const std::string& programFolder, const ScratchFolder& scratch,
                              ProcessCancel& cancel, const PageProgress& progress) {
    // A folder that cannot be made shows as the engine's or the save's failure.
    CreateFolderChain(params.OutputFolder);
    const EngineCommandLine tail = EngineTail(params, scratch.ImageRoot());
    if (!params.SeparatePages) {
        EngineCommandLine command = EngineHead(params);
        command.Append(RangeArguments(params.FirstPage, params.LastPage)).Append(tail);
        return RunAndConvert(params, command, programFolder, scratch, cancel, 0);
    }
    PassOutcome outcome;
    std::string warnings;
    // A range past the end is cut at the page count: 5 to 20 on 12 pages runs 5 to 12, and Done
    // reports totals of 8.
    const std::int32_t lastPage = std::min(params.LastPage, params.PageCount);
    for (std::int32_t page = params.FirstPage; page <= lastPage; ++page) {
        if (cancel.Cancelled() || progress.StopAsked()) {
            // The pages left out make the pass unfinished, whatever the pages before gave.
            outcome.Succeeded = false;
            outcome.Stopped = true;
            break;
        }
        EngineCommandLine command = EngineHead(params);
        command.Append(RangeArguments(page, page)).Append(tail);
        if (params.TextMode) command.InsertPageIntoTextPath(page);
        progress.Starts(page);
        PassOutcome pageOutcome = RunAndConvert(params, command, programFolder, scratch, cancel, page);
        // Reported after every page, failed or not: with pages 5 to 12, page 7 gives Done(3, 8).
        progress.Done(page - params.FirstPage + 1, lastPage - params.FirstPage + 1);
        if (pageOutcome.Succeeded) {
            if (!pageOutcome.Warnings.empty()) warnings += (warnings.empty() ? "" : "\r\n") + pageOutcome.Warnings;
            continue;
        }
        // A later page that succeeds does not reset this, so the last failed page's Output becomes
        // the pass's result.
        outcome = std::move(pageOutcome);
        if (outcome.Stopped) break;
        // A failed save ends the pass; a failed engine run leaves the other pages to run.
        if (outcome.Output == kImageErrorText) break;
    }
    outcome.Warnings = std::move(warnings);
    return outcome;
}

}  // namespace parch
