/*
 * Keeps one process-wide open flag for text input and passes every change to a registered
 * callback. One mutex guards both, and the callback runs while the mutex is held.
 */
#include "platform/win/TextInput.h"

#include <mutex>
#include <utility>

namespace parch::win {

namespace {

struct TextInputState {
    std::mutex mutex;
    bool open = true;
    std::function<void(bool)> backend;
};

TextInputState& Input() {
    // Never deleted, so it stays usable during static destruction.
    static auto* state = new TextInputState;
    return *state;
}

}  // namespace

void SetTextInputBackend(std::function<void(bool open)> backend) {
    TextInputState& state = Input();
    std::lock_guard guard(state.mutex);
    state.backend = std::move(backend);
    // A new backend is told the current state at once.
    if (state.backend) state.backend(state.open);
}

void SetTextInputOpen(bool open) {
    TextInputState& state = Input();
    std::lock_guard guard(state.mutex);
    if (state.open == open) return;
    state.open = open;
    if (state.backend) state.backend(open);
}

bool TextInputOpen() {
    TextInputState& state = Input();
    std::lock_guard guard(state.mutex);
    return state.open;
}

}  // namespace parch::win
