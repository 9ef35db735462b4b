// Parchcli: extracts the text or the images of one PDF document per call.

#include "cli/Parchcli/ParchcliMain.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

// Through C's standard output rather than the C++ streams, whose set-up (every locale facet)
// would be most of the program's own start. Flushed at once: progress must show while an
// engine runs.
void PrintLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputs("\r\n", stdout);
    std::fflush(stdout);
}

void PrintNote(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputs("\n", stderr);
}

// A closed standard stream would lend its number to the first file the run opens (the engines'
// lock file), and the run's lines would be written into that file: it reads from and writes
// to /dev/null instead.
void OpenClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
}

}  // namespace

int main(int argc, char** argv) {
    OpenClosedStandardStreams();
    // A reader that goes away (`Parchcli ... | head -1`) does not end the run midway, leaving
    // its engines and half of its files behind: the files are what the run is for, and its
    // lines then go nowhere. Started programs get the default action back.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    parch::ParchcliMain program(PrintLine, PrintNote);
    return program.Run(arguments);
}
