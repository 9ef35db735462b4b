#pragma once
// The descriptor of the X connection that shows an SDL window; -1 when SDL does not show it
// through X. Kept apart: the X headers define names (None, Status, Bool...) that clash with ours.

struct SDL_Window;

namespace parch {

int XConnectionOf(SDL_Window* window);

}  // namespace parch
