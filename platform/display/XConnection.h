#pragma once
// What the display needs of X directly, for the X that shows an SDL window. Kept apart: the X
// headers define names (None, Status, Bool...) that clash with ours.

#include <cstdint>
#include <optional>

struct SDL_Window;
union SDL_Event;

namespace parch {

// The descriptor of the connection; -1 when SDL does not show the window through X.
int XConnectionOf(SDL_Window* window);

// Whether X sends the keys to no window at all (its focus is None): the window that held them
// went away and handed them to nobody, as happens without a window manager. False when SDL does
// not show the window through X.
bool KeyboardGoesNowhere(SDL_Window* window);

// Whether a window manager runs on the window's screen (one announces itself on the root
// window). False when SDL does not show the window through X.
bool WindowManagerRuns(SDL_Window* window);

// X tells a window the pointer enters which keys are down at that moment, and SDL takes that
// for the state of the keyboard: read late, behind key events still queued, it releases (or
// presses) keys ahead of their own events, and a chord typed while the pointer crossed from one
// window to another arrives as separate keys. The window system follows the keys' own events:
// the window asks X for no such news.
void FollowKeyEventsOnly(SDL_Window* window);

// The modifiers X held down just before a key event of its own, told by SDL as a message of
// the window system (SDL_SYSWMEVENT); nothing for any other event. SDL takes a key's release
// with a press of the same key queued close behind it for auto-repeat and drops the release:
// typed quickly, Shift stayed down for SDL from one shifted letter to the next, and the letters
// between came out in upper case. Each X key event carries the modifiers as they truly were.
struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool beforePress = false;  // the key event is a press (not a release)
};
std::optional<KeyModifiers> ModifiersBeforeKey(const SDL_Event& event);

// Where on the screen X had the pointer at a pointer event of its own (a press, a release, a
// motion, the pointer entering or leaving a window), told by SDL as a message of the window
// system just before SDL's own event for it; nothing for any other event. SDL tells its event's
// point relative to the window, which X made relative to where the window stood then: the
// display may have moved the window since (a restored window leaves its minimized caption).
struct ScreenPlace {
    int x = 0;
    int y = 0;
};
std::optional<ScreenPlace> PointerPlaceOfXEvent(const SDL_Event& event);

// Whether X lets the pointer through the window to the windows beneath it: a press there is
// told as one on the window beneath. False when SDL does not show the window through X or X
// cannot shape what a window takes.
bool LetPointerThrough(SDL_Window* window, bool through);

// Where the pointer is on the screen now, with the SDL button mask it holds, asked of X itself:
// SDL answers from what it last read, which may be the place of a click long ago once the
// pointer has left its windows. False when SDL does not show the window through X.
bool PointerNow(SDL_Window* window, int* x, int* y, std::uint32_t* buttons);

// Tells window managers to draw no frame of theirs around the window (it draws its own), also
// one started after the window came: SDL names the Motif hints only where the server already
// knew their name, which without a running window manager it does not.
void KeepUndecorated(SDL_Window* window);

// Lets the window manager keep the window with `owner` (0: none): stacked above it, minimized
// with it, and never given the keyboard (it belongs to the owner's frame, as a skin's border does).
void KeepWithOwner(SDL_Window* window, SDL_Window* owner, bool takesKeyboard);

// Copies what the screen shows in the area (screen coordinates, inside the screen) into
// `pixels` (0x00RRGGBB, `rowLength` pixels from one row to the next). False when SDL does not
// show the window through X or the screen cannot be read there.
bool ReadScreenArea(SDL_Window* window, int x, int y, int width, int height, std::uint32_t* pixels, int rowLength);

}  // namespace parch
