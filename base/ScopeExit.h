#pragma once
// Runs an action when a scope ends, on every path out of it: the undo of what the scope began
// (an update count, a flag, a device context), written once next to the start.

#include <exception>
#include <stdexcept>
#include <utility>

namespace parch {

template <typename Action>
class ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)), unwindingAtStart_(std::uncaught_exceptions()) {}
    // A failing undo on the normal path reaches the caller. While a failure is already
    // unwinding, that failure is the one the caller sees; a second error of the run adds
    // nothing, and a program fault still ends the program.
    ~ScopeExit() noexcept(false) {
        if (std::uncaught_exceptions() == unwindingAtStart_) {
            action_();
            return;
        }
        try {
            action_();
        } catch (const std::runtime_error&) {}
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Action action_;
    int unwindingAtStart_;
};

}  // namespace parch
