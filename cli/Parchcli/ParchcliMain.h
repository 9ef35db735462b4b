#pragma once
// Parchcli's main block: registry values, banner, usage, engines, page count, the text or
// image runs and the clean-up. Every line goes to the line printer, which ends it with CR LF.

#include "cli/EngineVerdict.h"
#include "cli/ImageConversion.h"
#include "cli/ParamWrapper.h"
#include "cli/ScratchFolder.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace parch {

enum ParchcliExitCode : int {
    kExitSuccess = 0,
    kExitFailure = 1,  // initialization error, no page count, engine, save or folder failure
    kExitUsage = 2,
    kExitInterrupted = 128,  // plus the signal that ended the run (SIGHUP 129, SIGINT 130, SIGTERM 143)
};

// A banner line centred for 48 columns.
std::string CenterText(std::string_view text);

class ParchcliMain {
public:
    // printLine takes the run's lines; printNote, lines about the run itself that are not its
    // output (standard error).
    ParchcliMain(LinePrinter printLine, LinePrinter printNote)
        : printLine_(std::move(printLine)), printNote_(std::move(printNote)) {}

    // Runs one extraction for the program's arguments (without the program name). SIGHUP,
    // SIGINT and SIGTERM end the running engine and the run, which cleans up and answers
    // 128 + signal.
    int Run(const std::vector<std::string>& arguments);

    void PrintBanner();
    void PrintUsage();

private:
    int RunGuarded(const std::vector<std::string>& arguments);
    bool RunWholeDocument(const RunParameters& params, const EngineCommandLine& tail, const ScratchFolder* scratch);
    bool RunPerPage(const RunParameters& params, const EngineCommandLine& tail, const ScratchFolder* scratch);
    // The files a page kept are added to kept.
    bool RunAndConvert(const RunParameters& params, const EngineCommandLine& command, const ScratchFolder* scratch,
                       std::int32_t page, std::vector<std::string>* kept = nullptr);
    // started is called once the engine runs, while it runs. An engine writing into a scratch
    // folder is stopped before it fills that folder's disk.
    EngineVerdict RunEngine(const EngineCommandLine& command, bool textMode, const ScratchFolder* scratch,
                            const std::function<void()>& started);
    void PrintInitializationError();
    void PrintPagesCountFailure(const std::string& inputPath, const std::string& cause);
    void PrintLine(std::string_view text);

    LinePrinter printLine_;
    LinePrinter printNote_;
    std::string programFolder_;
    std::string version_;
    std::string website_;
    bool bannerPending_ = true;
};

}  // namespace parch
