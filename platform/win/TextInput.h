#pragma once
// Whether the display takes composed text (an input method's characters beyond the keys'
// own): open unless the window with the focus asked for it closed. The display registers how
// it starts and stops that input; without a display the state is only kept.

#include <functional>

namespace parch::win {

// The display's switch; called at once with the present state, then at every change.
// An empty function forgets the display.
void SetTextInputBackend(std::function<void(bool open)> backend);

void SetTextInputOpen(bool open);
bool TextInputOpen();

}  // namespace parch::win
