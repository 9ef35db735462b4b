/*
 * Turns a finished process's result into a verdict. Success needs a started run, no signal and
 * exit code zero. The output becomes its nonblank lines with trailing blanks cut, and a failed run
 * adds one last line saying how it ended.
 */
#include "cli/EngineVerdict.h"

namespace parch {

bool EndedWell(const ProcessResult& run) {
    return run.Started && run.Signal == 0 && run.ExitCode == 0;
}

std::string EndingText(const std::string& program, const ProcessResult& run) {
    if (!run.Started) return "Couldn't run the command: " + run.StartError;
    if (run.Signal != 0) return "\"" + program + "\" was stopped by signal " + std::to_string(run.Signal);
    return "\"" + program + "\" ended with exit code " + std::to_string(run.ExitCode);
}

std::vector<std::string> OutputLines(const std::string& output) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(std::move(line));
        // For "a\r\n\nb" the lines are "a\r" cut to "a", an empty one dropped, then "b".
        start = end + 1;
    }
    return lines;
}

EngineVerdict JudgeEngineRun(const std::string& program, const ProcessResult& run) {
    EngineVerdict verdict;
    verdict.Succeeded = EndedWell(run);
    verdict.Lines = OutputLines(run.Output);
    // The ending text comes after the output, as the last line.
    if (!verdict.Succeeded) verdict.Lines.push_back(EndingText(program, run));
    return verdict;
}

}  // namespace parch
