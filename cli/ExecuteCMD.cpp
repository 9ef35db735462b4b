/*
 * Thin wrappers hand arguments to the platform's process runner. The command-line form splits the
 * words and runs them. Its output is replaced by a note of how the run ended when the program
 * never started, or when it failed with blank output.
 */
#include "cli/ExecuteCMD.h"

#include "cli/EngineVerdict.h"

namespace parch {

ProcessResult RunCommandCaptured(const std::vector<std::string>& arguments, const std::string& workingFolder,
                                 const std::vector<int>& keptDescriptors, ProcessCancel* cancel) {
    return RunProcessCaptured(arguments, workingFolder, keptDescriptors, cancel);
}

StartedProcess StartCommandCaptured(const std::vector<std::string>& arguments, const std::string& workingFolder,
                                    const std::vector<int>& keptDescriptors, ProcessCancel* cancel) {
    return StartProcessCaptured(arguments, workingFolder, keptDescriptors, cancel);
}

void RunCommandCaptured(const std::string& commandLine, const std::string& workingFolder, std::string& output) {
    const std::vector<std::string> arguments = SplitCommandWords(commandLine);
    const ProcessResult result = RunCommandCaptured(arguments, workingFolder);
    output = result.Output;
    const std::string program = arguments.empty() ? std::string() : arguments.front();
    // A failed run's own nonblank output is kept as it is; an empty command line names an empty
    // program.
    if (!result.Started || (output.find_first_not_of(" \r\n") == std::string::npos && !EndedWell(result)))
        output = EndingText(program, result) + "\r\n";
}

}  // namespace parch
