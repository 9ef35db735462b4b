#pragma once
// A program started as from a shell, with its own environment, for the cases that drive the
// built programs on a private X server.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace parch::onscreen {

// Killed if a case leaves it running.
class Program {
public:
    Program(const std::filesystem::path& executable, const std::vector<std::string>& environment,
            const std::vector<std::string>& arguments = {}) {
        std::vector<char*> argv{const_cast<char*>(executable.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
            execv(executable.c_str(), argv.data());
            _exit(127);
        }
    }
    ~Program() {
        if (Running()) kill(pid_, SIGKILL);
        if (!ended_ && pid_ > 0) waitpid(pid_, &status_, 0);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running() {
        if (ended_ || pid_ <= 0) return false;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return !ended_;
    }
    // Whether it ended by itself with exit code 0.
    bool EndedCleanly() const { return ended_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

}  // namespace parch::onscreen
