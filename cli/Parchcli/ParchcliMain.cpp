#include "cli/Parchcli/ParchcliMain.h"

#include "cli/ConversionWhileExtracting.h"
#include "cli/DiskSpaceGuard.h"
#include "cli/EngineSession.h"
#include "cli/EngineVerdict.h"
#include "cli/ExecuteCMD.h"
#include "cli/ImageConversion.h"
#include "cli/RegistryAccess.h"
#include "cli/ScratchFolder.h"
#include "cli/TextOutputChecks.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "platform/os/Files.h"

#include <memory>
#include <optional>

namespace parch {

namespace {

constexpr const char* kProduct = "Parchwise";
constexpr const char* kNotice = "Copyright (C) Tolvane. All rights reserved.";

constexpr const char* kUsage[] = {
    "Command-line interface usage:\r\n",
    " Parchcli <parameters>\r\n",
    " Parameters: -inp <input.pdf path>\r\n",
    "             -etx <extract text> [optional, default] or ->",
    "             -eim <extract images> [optional, only either allowed prev two params]\r\n",
    "             -pas <user password> [optional]\r\n",
    "             -out <output folder's path> [optional, default the pdf's source folder]",
    "             -sub <create subfolder> [optional]",
    "             -pre <prefix string> [optional]\r\n",
    "             -spa <separate pages> [optional]",
    "             -rng <page range> [optional, default all pages]\r\n",
    " Special parameters for text extraction only (etx):",
    "             -lay <maintain the original physical layout of the text> [optional, default]",
    "             -raw <keep the text in content stream order> [optional]",
    "             -nbr <don't insert page break characters between pages> [optional]\r\n",
    " Special parameters for image extraction only (eim):",
    "             -imf <output image format> [optional, default the original] ->",
    "                the following forced output formats allowed:",
    "                bmp (Windows Bitmap File)",
    "                jpg (Independent JPEG Group)",
    "                jp2 (JPEG-2000 File Format)",
    "                png (Portable Network Graphics)",
    "                tiff (Tagged Image File Format)",
    "             -fil <embedded image size filter> [optional] ->",
    "                st x1 <smaller than x1 value in pixels>",
    "                lt x2 <larger than x2 value in pixels> [only either allowed]",
    "             -dpi x3 <output image's dpi (x3 dot per inch)> [optional]\r\n",
    "   Examples: Parchcli -inp input.pdf -out C:\\Document and Settings\\Ilvana\\Outputs -eim",
    "             Parchcli -inp input with spaces.pdf -etx -raw -out outputfolder -sub",
    "             Parchcli -inp input.pdf -pas password",
    "             Parchcli -inp input.pdf -pre image -eim -imf jpg",
    "             Parchcli -inp input.pdf -spa -rng 1-5",
    "             Parchcli -inp input.pdf -eim -fil lt 16 -dpi 150",
};

// An option and its value passed together as one (quoted) argument.
bool IsJoinedOption(const std::string& argument) {
    return argument.size() >= 5 && argument[4] == ' ' && IsOptionWord(argument.substr(0, 4));
}

// A termination signal arrived: the run ends, cleaning up on the way out.
struct Interrupted {
    int Signal;
};

void ThrowIfInterrupted() {
    if (const int signal = TerminationSignals::Received(); signal != 0) throw Interrupted{signal};
}

bool IsUsable(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return false;
    for (const std::string& argument : arguments)
        if (IsJoinedOption(argument)) return false;
    return true;
}

void DiscardScratchImages(const std::string& scratchFolder) {
    for (const std::string& name : ListFiles(scratchFolder, "tmp-*.*")) DeleteFile(scratchFolder + name);
}

}  // namespace

std::string CenterText(std::string_view text) {
    const int n = (46 - static_cast<int>(text.size())) / 2;
    return n >= 0 ? std::string(static_cast<std::size_t>(n) + 1, ' ') + std::string(text) : std::string(text);
}

void ParchcliMain::PrintLine(std::string_view text) {
    printLine_(text);
}

void ParchcliMain::PrintBanner() {
    if (bannerPending_) {
        PrintLine(std::string(48, '-'));
        PrintLine(CenterText(std::string(kProduct) + " " + version_));
        PrintLine(CenterText(kNotice));
        PrintLine(CenterText(website_));
        PrintLine(std::string(48, '-'));
    }
    bannerPending_ = false;
}

void ParchcliMain::PrintUsage() {
    PrintBanner();
    for (const char* line : kUsage) PrintLine(line);
}

void ParchcliMain::PrintInitializationError() {
    PrintLine(std::string(47, '-'));
    PrintLine(" Parchwise");
    PrintLine(std::string(" ") + kNotice + "\r\n");
    PrintLine(" An error occured during initialization phase!\r\n Please re-install this software.");
    PrintLine(std::string(47, '-'));
}

void ParchcliMain::PrintPagesCountFailure(const std::string& inputPath, const std::string& cause) {
    PrintLine("Couldn't determinated \"" + inputPath + "\" pages count!");
    PrintLine(cause);
}

EngineVerdict ParchcliMain::RunEngine(const EngineCommandLine& command, bool textMode, const ScratchFolder* scratch,
                                      const std::function<void()>& started) {
    const std::string& program = command.Arguments().front();
    // The image engine also holds the scratch folder's lock: while it lives, no other run takes
    // the folder for abandoned.
    const std::vector<int> kept = scratch ? std::vector<int>{scratch->LockDescriptor()} : std::vector<int>{};
    ProcessCancel cancel;
    StartedProcess engine = StartCommandCaptured(command.Arguments(), programFolder_, kept, &cancel);
    std::optional<DiskSpaceGuard> disk;
    if (scratch) disk.emplace(scratch->Path(), cancel);
    if (started) started();
    const ProcessResult run = engine.Wait();
    disk.reset();
    ThrowIfInterrupted();
    if (cancel.Cancelled())
        return {false, {"The image engine was stopped before it filled the disk holding \"" + scratch->Path() + "\"!"}};
    // What is kept of an engine's output is bounded; dropping the rest is said, not hidden.
    if (run.Truncated) printNote_("\"" + program + "\" printed more than is kept: the middle of its output is not shown.");
    EngineVerdict verdict = JudgeEngineRun(program, run);
    if (verdict.Succeeded) return verdict;
    // An engine that answers with its usage text was given a line it does not understand.
    const std::string trimmed = Trim(run.Output);
    const char* branded = nullptr;
    if (textMode && trimmed.find("pdftotext") != std::string::npos) branded = "Zembrix text extraction engine error!";
    if (!textMode && trimmed.find("pdfimages") != std::string::npos) branded = "Zembrix image extraction engine error!";
    if (branded) verdict.Lines = {branded, EndingText(program, run)};
    return verdict;
}

int ParchcliMain::Run(const std::vector<std::string>& arguments) {
    const TerminationSignals signals;
    try {
        return RunGuarded(arguments);
    } catch (const Interrupted& interrupted) {
        PrintLine("Interrupted by signal " + IntToStr(interrupted.Signal) + "!");
        return kExitInterrupted + interrupted.Signal;
    } catch (const std::exception& error) {
        PrintLine(std::string("Error: ") + error.what());
        return kExitFailure;
    }
}

int ParchcliMain::RunGuarded(const std::vector<std::string>& arguments) {
    programFolder_ = ProgramFolder();
    ProductValues values = ReadProductValues(kProduct);
    version_ = std::move(values.Version);
    website_ = std::move(values.Website);
    if (version_.empty() || website_.empty()) {
        PrintInitializationError();
        return kExitFailure;
    }
    PrintBanner();
    RunParameters params;
    if (!IsUsable(arguments) || !ParseParameters(arguments, params)) {
        PrintUsage();
        return kExitUsage;
    }
    ResolvePaths(params, CurrentFolder());
    if (const std::string cause = SpecialInputCause(params.InputPath); !cause.empty()) {
        PrintPagesCountFailure(params.InputPath, cause);
        return kExitFailure;
    }
    // Held until the end of the run: no other run deletes the engines meanwhile, and this run
    // deletes them only when no other run is using them. The engines and their packages run one
    // at a time; FreeImage is loaded when the conversion first needs it.
    EngineSession engines(programFolder_);
    engines.Prepare({"pdfi"});
    ThrowIfInterrupted();
    engines.Prepare({params.TextMode ? "textract" : "iextract"});
    ThrowIfInterrupted();
    std::unique_ptr<ScratchFolder> scratch;
    if (params.TextMode)
        ScratchFolder::RemoveAbandoned(programFolder_);
    else
        scratch = std::make_unique<ScratchFolder>(programFolder_);  // removes the abandoned ones too

    ProcessResult pageInfoRun = StartPageInfo(params, programFolder_).Wait();
    // Before anything more is read of the input.
    ThrowIfInterrupted();
    if (MayBeOwnerPassword(params, pageInfoRun)) {
        params.OwnerPassword = true;
        pageInfoRun = StartPageInfo(params, programFolder_).Wait();
        ThrowIfInterrupted();
    }
    const PagesCount pages = PagesCountOf(params, pageInfoRun);
    if (pages.Count <= 0) {
        PrintPagesCountFailure(params.InputPath, pages.Cause);
        return kExitFailure;
    }
    params.PageCount = pages.Count;
    CompleteParameters(params);
    if (!CreateFolderChain(params.OutputFolder)) {
        PrintLine("Couldn't create the output folder \"" + params.OutputFolder + "\"!");
        return kExitFailure;
    }
    const EngineCommandLine tail = EngineTail(params, scratch ? scratch->ImageRoot() : std::string());
    const bool succeeded =
        params.SeparatePages ? RunPerPage(params, tail, scratch.get()) : RunWholeDocument(params, tail, scratch.get());
    if (succeeded) PrintLine("Done.");
    return succeeded ? kExitSuccess : kExitFailure;
}

bool ParchcliMain::RunWholeDocument(const RunParameters& params, const EngineCommandLine& tail,
                                    const ScratchFolder* scratch) {
    EngineCommandLine command = EngineHead(params);
    command.Append(RangeArguments(params.FirstPage, params.LastPage)).Append(tail);
    PrintLine("Processing...");
    return RunAndConvert(params, command, scratch, 0);
}

bool ParchcliMain::RunPerPage(const RunParameters& params, const EngineCommandLine& tail,
                              const ScratchFolder* scratch) {
    bool allSucceeded = true;
    // An interrupted run leaves none of what it wrote: the pages done before it go too.
    std::vector<std::string> kept;
    try {
        for (std::int32_t page = params.FirstPage; page <= params.LastPage; ++page) {
            EngineCommandLine command = EngineHead(params);
            command.Append(RangeArguments(page, page)).Append(tail);
            if (params.TextMode) command.InsertPageIntoTextPath(page);
            PrintLine("Processing page " + IntToStr(page) + "...");
            // A failed page does not stop the others.
            if (!RunAndConvert(params, command, scratch, page, &kept)) allSucceeded = false;
        }
    } catch (const Interrupted&) {
        for (const std::string& file : kept) DeleteFile(file);
        throw;
    }
    return allSucceeded;
}

bool ParchcliMain::RunAndConvert(const RunParameters& params, const EngineCommandLine& command,
                                 const ScratchFolder* scratch, std::int32_t page, std::vector<std::string>* kept) {
    // A document named like its text file ("notes.txt") would be emptied by the engine that
    // reads it.
    if (params.TextMode) {
        if (const auto failure = TextFileIsTheDocument(command.Arguments().back(), params.InputPath)) {
            PrintLine(*failure);
            return false;
        }
    }
    // The images are converted while the engine writes the next ones.
    std::optional<ConversionWhileExtracting> conversion;
    if (scratch) conversion.emplace(params, scratch->Path(), page);
    // An interrupted text run takes back its text file as an image run takes back its images.
    std::optional<UnfinishedTextFile> textFile;
    if (params.TextMode) textFile.emplace(command.Arguments().back());
    const EngineVerdict verdict = RunEngine(command, params.TextMode, scratch, [&] {
        if (conversion) conversion->Begin();
    });
    if (textFile) textFile->Finished();
    if (!verdict.Succeeded) {
        for (const std::string& line : verdict.Lines) PrintLine(line);
        conversion.reset();  // takes back the images it saved
        // What a failed run left must not be taken for the next page's images.
        if (scratch) DiscardScratchImages(scratch->Path());
        return false;
    }
    // What a successful engine printed is a warning; its output stands.
    for (const std::string& line : verdict.Lines) PrintLine(" Warning: " + line);
    if (params.TextMode) {
        if (const auto failure = TextCutShortByFullDisk(command.Arguments().back())) {
            PrintLine(*failure);
            return false;
        }
    }
    if (!conversion) {
        if (kept) kept->push_back(command.Arguments().back());
        return true;
    }
    const bool converted = conversion->Complete(printLine_);
    ThrowIfInterrupted();
    if (converted) {
        conversion->Keep();
        if (kept) kept->insert(kept->end(), conversion->Saved().begin(), conversion->Saved().end());
    }
    return converted;
}

}  // namespace parch
