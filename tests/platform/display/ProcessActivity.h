#pragma once
// What a running program has done so far, read from /proc: processor time and wake-ups (context
// switches) summed over its threads, and how many threads it has. Two readings apart tell what
// it did between them.

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace parch::onscreen {

struct ProcessActivity {
    double cpuSeconds = 0;
    double wakeups = 0;
    int threads = 0;
};

inline std::string ProcFileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline ProcessActivity ActivityOf(pid_t pid) {
    ProcessActivity activity;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        ++activity.threads;
        const std::string stat = ProcFileText(task.path() / "stat");
        // Fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::vector<std::string> values;
        for (std::string field; fields >> field;) values.push_back(field);
        if (values.size() > 12)
            activity.cpuSeconds += (std::stod(values[11]) + std::stod(values[12])) / sysconf(_SC_CLK_TCK);
        std::istringstream status(ProcFileText(task.path() / "status"));
        for (std::string line; std::getline(status, line);)
            if (line.find("ctxt_switches:") != std::string::npos)
                activity.wakeups += std::stod(line.substr(line.find(':') + 1));
    }
    return activity;
}

}  // namespace parch::onscreen
