#include "platform/display/SdlDisplay.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display/XConnection.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/RegionRects.h"
#include "platform/gdi/Utf8Text.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Clock.h"
#include "platform/win/Compositor.h"
#include "platform/win/FileDrop.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/SystemValues.h"
#include "platform/win/TextInput.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"

namespace parch {

namespace {

struct KeyPair {
    SDL_Keycode sdl;
    UINT vk;
};

constexpr KeyPair kKeys[] = {
    {SDLK_BACKSPACE, VK_BACK},
    {SDLK_TAB, VK_TAB},
    {SDLK_RETURN, VK_RETURN},
    {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_SPACE, VK_SPACE},
    {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_END, VK_END},
    {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},
    {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},
    {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},
    {SDLK_LSHIFT, VK_SHIFT},
    {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},
    {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_PAUSE, VK_PAUSE},
    {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY},
    {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, VK_DECIMAL},
    {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_SEMICOLON, VK_OEM_1},
    {SDLK_EQUALS, VK_OEM_PLUS},
    {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS},
    {SDLK_PERIOD, VK_OEM_PERIOD},
    {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3},
    {SDLK_LEFTBRACKET, VK_OEM_4},
    {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6},
    {SDLK_QUOTE, VK_OEM_7},
};

win::MouseButton ButtonOf(Uint8 button) {
    if (button == SDL_BUTTON_RIGHT) return win::MouseButton::Right;
    if (button == SDL_BUTTON_MIDDLE) return win::MouseButton::Middle;
    return win::MouseButton::Left;
}

struct MouseButtonKeys {
    win::MouseButton button;
    int virtualKey;
    Uint32 sdlMask;
};

constexpr MouseButtonKeys kMouseButtons[] = {{win::MouseButton::Left, VK_LBUTTON, SDL_BUTTON_LMASK},
                                             {win::MouseButton::Right, VK_RBUTTON, SDL_BUTTON_RMASK},
                                             {win::MouseButton::Middle, VK_MBUTTON, SDL_BUTTON_MMASK}};

// Whether the window system holds the button down.
bool Holds(const MouseButtonKeys& keys) {
    return (GetAsyncKeyState(keys.virtualKey) & 0x8000) != 0;
}

const MouseButtonKeys& KeysOf(win::MouseButton button) {
    return kMouseButtons[static_cast<std::size_t>(button)];
}

// X's modifiers before a key event go on as an event of the display's own, in their place
// among SDL's events (held input keeps its order); it never enters SDL's queue.
constexpr Uint32 kModifiersBeforeKey = SDL_USEREVENT;
constexpr Sint32 kShiftHeld = 1, kControlHeld = 2, kPressFollows = 4;

SDL_Event ModifiersEvent(const KeyModifiers& modifiers) {
    SDL_Event event{};
    event.type = kModifiersBeforeKey;
    event.user.code = (modifiers.shift ? kShiftHeld : 0) | (modifiers.control ? kControlHeld : 0) |
                      (modifiers.beforePress ? kPressFollows : 0);
    return event;
}

// The window system's Shift and Control are made to agree with X's before a key's own event: one
// it holds down that X had up is released (SDL dropped its release), and before a press one X
// holds that it has up is pressed (SDL's own press for it was made up, and left out: see
// Handle), so a letter typed with Shift held across a change of focus comes in upper case.
void MatchModifiersOnX(Sint32 told) {
    constexpr std::pair<UINT, Sint32> kModifiers[] = {{VK_SHIFT, kShiftHeld}, {VK_CONTROL, kControlHeld}};
    for (const auto& [virtualKey, held] : kModifiers) {
        const bool down = (GetAsyncKeyState(static_cast<int>(virtualKey)) & 0x8000) != 0;
        const bool heldOnX = (told & held) != 0;
        if (down && !heldOnX) win::InjectKey(virtualKey, false);
        if (!down && heldOnX && (told & kPressFollows)) win::InjectKey(virtualKey, true);
    }
}

// Whether the SDL key is a modifier, the only keys SDL makes presses up for.
bool IsModifierKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE: return true;
        default: return false;
    }
}

void InjectText(const char* utf8) {
    // ASCII arrives with its key, which TranslateMessage turns into WM_CHAR already.
    for (char32_t c : DecodeUtf8(utf8)) {
        if (c < 0x80) continue;
        if (c >= 0x10000) {
            c -= 0x10000;
            win::InjectCharacter(static_cast<char16_t>(0xD800 + (c >> 10)));
            win::InjectCharacter(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            win::InjectCharacter(static_cast<char16_t>(c));
        }
    }
}

std::string WindowTitle(HWND hwnd) {
    char title[256] = {};
    GetWindowText(hwnd, title, sizeof title);
    return title;
}

bool IsMenuOrDroppedList(HWND hwnd) {
    char name[64] = {};
    GetClassName(hwnd, name, sizeof name);
    const std::string_view className = name;
    return className == "#32768" || className == "ComboLBox";
}

// A window never active that belongs to a window of its own, beneath every program's windows
// that come above that one (a skin's border laid around its form): the window manager keeps it
// with its owner. Left to stand above every window, as a popup does, it hid whatever other
// program the user raised over its form.
bool KeptWithOwner(HWND hwnd) {
    const auto exStyle = GetWindowLongPtr(hwnd, GWL_EXSTYLE);
    return (exStyle & WS_EX_NOACTIVATE) && !(exStyle & (WS_EX_TOPMOST | WS_EX_TRANSPARENT)) &&
           GetWindow(hwnd, GW_OWNER) && !IsMenuOrDroppedList(hwnd);
}

// Menus, dropped lists, hints and passing fades are never active: on X they are popups that the
// window manager leaves alone (override-redirect). Managed, they took the focus on their first
// click, and the window manager kept that click for itself.
Uint32 PopupKind(HWND hwnd) {
    if (IsMenuOrDroppedList(hwnd)) return SDL_WINDOW_POPUP_MENU;
    if ((GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) && !KeptWithOwner(hwnd)) return SDL_WINDOW_TOOLTIP;
    return 0;
}

// The part of the window X shows: all of it, but for a maximized top-level window, whose frame
// the window system lays just outside the work area so that only its inside shows. X shows a
// window whole wherever it lies (and places one larger than the screen where it likes): there
// the window is shown cut to the work area, as a screen's edge cuts it elsewhere.
RECT ShownPlace(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    if (!IsZoomed(hwnd) || GetParent(hwnd)) return r;
    const RECT work = win::WorkArea();
    RECT inside{};
    return IntersectRect(&inside, &r, &work) ? inside : r;
}

// Whether the user may give the window another size (by its frame): a window manager may then
// resize it too.
bool Resizable(HWND hwnd) {
    return (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_THICKFRAME) != 0 && !PopupKind(hwnd);
}

// The shown windows with their places on the screen, bottom first.
std::vector<std::pair<HWND, RECT>> SceneOf(const std::vector<HWND>& shown) {
    std::vector<std::pair<HWND, RECT>> scene;
    for (HWND hwnd : shown) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        scene.emplace_back(hwnd, r);
    }
    return scene;
}

// Where on the screen windows came, went, moved or changed their order from one scene to the
// next: what lies beneath or above changed there.
RegionRects ShiftedAreas(const std::vector<std::pair<HWND, RECT>>& before,
                         const std::vector<std::pair<HWND, RECT>>& after) {
    std::vector<RECT> areas;
    std::vector<HWND> keptBefore, keptAfter;  // the windows in both, in each one's order
    for (const auto& [window, place] : after) {
        const HWND hwnd = window;  // a lambda may not capture a structured binding before C++20
        auto was = std::find_if(before.begin(), before.end(), [hwnd](const auto& e) { return e.first == hwnd; });
        if (was == before.end()) {
            areas.push_back(place);
            continue;
        }
        keptAfter.push_back(hwnd);
        if (was->second != place) {
            areas.push_back(was->second);
            areas.push_back(place);
        }
    }
    for (const auto& [hwnd, place] : before) {
        if (std::find(keptAfter.begin(), keptAfter.end(), hwnd) == keptAfter.end())
            areas.push_back(place);
        else
            keptBefore.push_back(hwnd);
    }
    if (keptBefore != keptAfter)
        for (const auto& [hwnd, place] : after) areas.push_back(place);
    return RegionRects::FromRects(std::move(areas));
}

}  // namespace

UINT VirtualKeyOf(int sdlKey) {
    if (sdlKey >= SDLK_a && sdlKey <= SDLK_z) return static_cast<UINT>('A' + (sdlKey - SDLK_a));
    if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9) return static_cast<UINT>('0' + (sdlKey - SDLK_0));
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12) return VK_F1 + static_cast<UINT>(sdlKey - SDLK_F1);
    if (sdlKey >= SDLK_KP_1 && sdlKey <= SDLK_KP_9) return VK_NUMPAD0 + 1 + static_cast<UINT>(sdlKey - SDLK_KP_1);
    if (sdlKey == SDLK_KP_0) return VK_NUMPAD0;
    for (const KeyPair& k : kKeys)
        if (k.sdl == sdlKey) return k.vk;
    return 0;
}

std::unique_ptr<SdlDisplay> SdlDisplay::Open() {
    // Window pictures go to X as they are: SDL's default would draw them through an OpenGL
    // renderer, which loads a whole GL stack (and its threads) to show 2D pictures.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Termination signals are ours to handle (see DisplayWaker), in every message loop.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) == 0) win::SetScreenSize(bounds.w, bounds.h);
    win::SetClipboardBackend({[] {
                                  char* text = SDL_GetClipboardText();
                                  std::string copy = text ? text : "";
                                  SDL_free(text);
                                  return copy;
                              },
                              [](const std::string& text) { SDL_SetClipboardText(text.c_str()); }});
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
    SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
    // X's own key events tell the modifiers truly held (see ModifiersBeforeKey).
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    // Composed text follows the focused window's wish (started at once unless it is closed).
    win::SetTextInputBackend([](bool open) {
        if (open)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    });
    std::unique_ptr<SdlDisplay> display(new SdlDisplay);
    display->guiThread_ = GetCurrentThreadId();
    display->waker_ = std::make_unique<DisplayWaker>(display->guiThread_);
    // Only the X connection can be watched; another video driver is looked at in short steps.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool wakes = driver && std::string_view(driver) == "x11";
    display->onX_ = wakes;
    win::SetDisplayPump(
        display->guiThread_, [raw = display.get()] { raw->Pump(); }, wakes);
    return display;
}

struct SdlDisplay::HeldEvent {
    SDL_Event event;
    std::optional<POINT> at;  // where on the screen a mouse event happened
};

SdlDisplay::SdlDisplay() = default;

SdlDisplay::~SdlDisplay() {
    win::SetDisplayPump(guiThread_, {});
    waker_.reset();
    for (auto& [hwnd, window] : windows_) SDL_DestroyWindow(window);
    win::SetClipboardBackend({});
    win::SetTextInputBackend({});
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlDisplay::Pump() {
    waker_->Disarm();
    if (waker_->TakeTermination()) PostQuitMessage(0);
    ReleaseHeldInput();
    HandleArrivedEvents();
    FollowPointerOutside();
    // Showing pictures talks to X, which may read events meanwhile: the last step reads them
    // all, so that the thread sleeps only with nothing left unread.
    do {
        MirrorWindows();
        WatchConnection();
    } while (HandleArrivedEvents());
    // Held input goes on at a later turn, which comes soon whether X has news or not.
    waker_->Rearm(!heldInput_.empty());
    return !quit_;
}

// Whether there were any.
bool SdlDisplay::HandleArrivedEvents() {
    bool any = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        Handle(event);
        any = true;
    }
    return any;
}

void SdlDisplay::WatchConnection() {
    if (watchingConnection_ || windows_.empty()) return;
    const int connection = XConnectionOf(windows_.begin()->second);
    if (connection < 0) return;
    waker_->Watch(connection);
    watchingConnection_ = true;
}

void SdlDisplay::MirrorWindows() {
    const bool hadKeyboard = SDL_GetKeyboardFocus() != nullptr;
    bool windowsChanged = false;
    std::vector<HWND> shown = win::WindowsOnScreen();
    std::erase_if(shown, [this](HWND hwnd) { return GoneWithMinimizedOwner(hwnd); });
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (std::find(shown.begin(), shown.end(), it->first) == shown.end()) {
            SDL_DestroyWindow(it->second);
            wholeDue_.erase(it->first);
            minimized_.erase(it->first);
            pointerPassesThrough_.erase(it->first);
            learnedPlaces_.erase(it->first);
            sizesAsked_.erase(it->first);
            placesAsked_.erase(it->first);
            it = windows_.erase(it);
            windowsChanged = true;
        } else {
            ++it;
        }
    }
    // What changed on the screen since the last mirroring, in screen coordinates: a window
    // composed over what lies beneath it shows the changes of the windows there too.
    Scene scene = SceneOf(shown);
    RegionRects screenChanges = ShiftedAreas(scene_, scene);
    std::unordered_map<HWND, RegionRects> damage;
    for (const auto& [hwnd, place] : scene) {
        RegionRects own = TakeDamage(hwnd);
        screenChanges = RegionRects::Combine(screenChanges, own.Offsetted(place.left, place.top), RGN_OR);
        damage[hwnd] = std::move(own);
    }
    scene_ = std::move(scene);
    for (HWND hwnd : shown) {
        const RECT r = ShownPlace(hwnd);
        const int w = std::max(1, static_cast<int>(r.right - r.left)),
                  h = std::max(1, static_cast<int>(r.bottom - r.top));
        // A minimized window that was never shown waits for its restore.
        if (IsIconic(hwnd) && !windows_.count(hwnd)) continue;
        SDL_Window*& window = windows_[hwnd];
        if (MirrorMinimized(hwnd, window, damage[hwnd])) continue;
        if (!window) {
            // Made hidden: what it will cover is read first.
            Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | PopupKind(hwnd);
            if (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) flags |= SDL_WINDOW_SKIP_TASKBAR;
            if (Resizable(hwnd)) flags |= SDL_WINDOW_RESIZABLE;
            const bool keptWithOwner = KeptWithOwner(hwnd);
            if (keptWithOwner) flags |= SDL_WINDOW_UTILITY;
            window = SDL_CreateWindow(WindowTitle(hwnd).c_str(), r.left, r.top, w, h, flags);
            if (!window) {
                windows_.erase(hwnd);
                continue;
            }
            KeepUndecorated(window);
            if (keptWithOwner) {
                auto owner = windows_.find(GetWindow(hwnd, GW_OWNER));
                KeepWithOwner(window, owner == windows_.end() ? nullptr : owner->second, false);
            }
            sizesAsked_[hwnd] = {{w, h}};
            placesAsked_[hwnd] = {{r.left, r.top}};
            if (flags & SDL_WINDOW_RESIZABLE) TellSizeLimits(hwnd, window);
            FollowKeyEventsOnly(window);
            LearnDesktopUnder(r, window);
            learnedPlaces_[hwnd] = r;
            SDL_ShowWindow(window);
            wholeDue_.insert(hwnd);
            windowsChanged = true;
        }
        int x, y, cw, ch;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &cw, &ch);
        // Once for each new place: a window manager that keeps a window elsewhere than asked
        // costs no reading of the screen at every pump.
        if ((x != r.left || y != r.top || cw != w || ch != h) && learnedPlaces_[hwnd] != r) {
            LearnDesktopUnder(r, window);
            learnedPlaces_[hwnd] = r;
        }
        if (x != r.left || y != r.top) MoveTo(hwnd, window, {r.left, r.top});
        if (cw != w || ch != h) {
            Resize(hwnd, window, {w, h});
            // Back at its own size (restored, say), the window tells its limits again.
            if (SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE) TellSizeLimits(hwnd, window);
            wholeDue_.insert(hwnd);
        }
        FollowPointerPassing(hwnd, window);
        Show(hwnd, window, damage[hwnd], screenChanges);
    }
    KeepKeyboardOnActiveWindow(windowsChanged, hadKeyboard);
}

// A window the window system lets the mouse through (a title button's hover fade, laid over the
// button) lets X's pointer through too, so that X tells of a press there as one on the window
// beneath. Told as a press on the fade's own window, it was lost whenever the fade ended and its
// window went before the display read the press: a click on the button did nothing.
void SdlDisplay::FollowPointerPassing(HWND hwnd, SDL_Window* window) {
    const bool through = (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0;
    if (through == pointerPassesThrough_.contains(hwnd) || !LetPointerThrough(window, through)) return;
    if (through)
        pointerPassesThrough_.insert(hwnd);
    else
        pointerPassesThrough_.erase(hwnd);
}

// A minimized window is the window manager's to hide: its SDL window is minimized where it
// stands, keeping its place, size and picture (the window system's small stand-in at
// -32000,-32000 is no place on this screen). Without a window manager nobody would hide it: it
// shows as that stand-in at the screen's bottom-left corner instead, and a click on it restores
// it. Answers whether the window is minimized; one the window system restored is restored on the
// screen too.
bool SdlDisplay::MirrorMinimized(HWND hwnd, SDL_Window* window, const RegionRects& damage) {
    if (IsIconic(hwnd)) {
        const bool minimizedNow = minimized_.insert(hwnd).second;
        if (minimizedNow && WindowManagerRuns(window)) SDL_MinimizeWindow(window);
        if (!WindowManagerRuns(window)) ShowMinimizedAtBottom(hwnd, window, damage);
        return true;
    }
    if (minimized_.erase(hwnd)) {
        SDL_RestoreWindow(window);
        wholeDue_.insert(hwnd);
        // Back from its stand-in size, all of it is uncovered: all of it is painted afresh.
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    return false;
}

// With nobody to hide a minimized window, it stands as the window system draws it minimized
// (its caption, the size of a minimized window) at the screen's bottom-left corner, as the
// platform without a shell arranges minimized windows; a click on it restores it.
void SdlDisplay::ShowMinimizedAtBottom(HWND hwnd, SDL_Window* window, const RegionRects& damage) {
    RECT r;
    GetWindowRect(hwnd, &r);
    const int w = std::max(1, static_cast<int>(r.right - r.left)), h = std::max(1, static_cast<int>(r.bottom - r.top));
    const RECT screen = win::ScreenRect();
    const POINT at{screen.left, screen.bottom - h};
    int x, y, cw, ch;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &cw, &ch);
    if (cw != w || ch != h) {
        Resize(hwnd, window, {w, h});
        wholeDue_.insert(hwnd);
    }
    if (x != at.x || y != at.y) MoveTo(hwnd, window, at);
    ShowPainted(hwnd, window, damage);
}

// The minimized window a press on hwnd meets: hwnd itself, or a window owning it that stands
// minimized on the screen. A window may keep windows of its own over its frame a while after it
// is minimized (a skin's border, which stays for the minimizing's animation): without a window
// manager a click there, meant to restore the window, would reach a window that is not minimized
// and be lost. An owner never shown (the application's own window) is no window to click.
HWND SdlDisplay::MinimizedBeneath(HWND hwnd) const {
    for (HWND window = hwnd; window; window = GetWindow(window, GW_OWNER))
        if (windows_.count(window) && IsIconic(window)) return window;
    return hwnd;
}

// A window kept with its owner goes from the screen while a window manager keeps the owner
// minimized, as the window system hides the windows a minimized window owns. The window system
// itself may still show one there (a skin's border follows its form to the minimized place, far
// outside the screen), but X has no place outside the screen: the window manager put a window
// mapped there where it could be seen, a strip of it at the screen's top-left corner.
bool SdlDisplay::GoneWithMinimizedOwner(HWND hwnd) const {
    if (!KeptWithOwner(hwnd)) return false;
    const HWND owner = GetWindow(hwnd, GW_OWNER);
    const auto shownOwner = windows_.find(owner);
    return IsIconic(owner) && shownOwner != windows_.end() && WindowManagerRuns(shownOwner->second);
}

// The window manager (or a click) brought a minimized window back: the window system restores
// it as the user's restore command would. Answers whether the window was minimized.
bool SdlDisplay::RestoreIfMinimized(HWND hwnd) {
    if (!hwnd || !IsIconic(hwnd)) return false;
    if (restoring_.emplace(hwnd, GetTickCount64()).second) PostMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    return true;
}

// The window manager minimized a window of its own accord (its button, a taskbar, a key of
// its own): the window system minimizes it as the user's minimize command would, so that the
// windows it keeps with it (a skin's border, laid over its frame and left alone by the window
// manager) go too, and a click where it stood reaches nothing of it.
void SdlDisplay::MinimizeIfShown(HWND hwnd) {
    // A window kept with its owner goes with it: the owner's own minimizing takes it away.
    if (!hwnd || KeptWithOwner(hwnd) || IsIconic(hwnd) || minimized_.count(hwnd) || restoring_.count(hwnd)) return;
    auto it = windows_.find(hwnd);
    if (it == windows_.end() || !(SDL_GetWindowFlags(it->second) & SDL_WINDOW_MINIMIZED)) return;
    PostMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

// X tells the window's new size, whoever gave it: the sizes the display asked for itself come
// back in their order, and any other is the window manager's (a user's drag on its frame),
// which the window system takes as the window's own resizing.
void SdlDisplay::FollowOutsideResize(HWND hwnd, SIZE size) {
    if (!hwnd) return;
    std::vector<SIZE>& asked = sizesAsked_[hwnd];
    auto ours = std::find_if(asked.begin(), asked.end(), [size](SIZE s) { return s.cx == size.cx && s.cy == size.cy; });
    if (ours != asked.end()) {
        asked.erase(asked.begin(), ours + 1);
        return;
    }
    if (!Resizable(hwnd) || IsIconic(hwnd) || IsZoomed(hwnd)) return;
    // Within the window's limits, whatever the window manager made of them.
    MINMAXINFO info = win::DefaultMinMaxInfo(hwnd);
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    const LONG w = std::clamp(size.cx, info.ptMinTrackSize.x, std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
    const LONG h = std::clamp(size.cy, info.ptMinTrackSize.y, std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
    RECT r;
    GetWindowRect(hwnd, &r);
    if (r.right - r.left == w && r.bottom - r.top == h) return;
    SetWindowPos(hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// X tells the window's new place, whoever gave it: the places the display asked for itself come
// back in their order, and any other is the window manager's (a user's Alt+drag, its keyboard
// moving) or another program's, which the window system takes as the window's own moving. Put
// back instead, the window stood where it was whatever moved it. A window kept with its owner
// lies around it: the owner moves, and takes it along.
void SdlDisplay::FollowOutsideMove(HWND hwnd, POINT place) {
    if (!hwnd) return;
    std::vector<POINT>& asked = placesAsked_[hwnd];
    auto ours = std::find(asked.begin(), asked.end(), place);
    if (ours != asked.end()) {
        asked.erase(asked.begin(), ours + 1);
        return;
    }
    const HWND moved = KeptWithOwner(hwnd) ? GetWindow(hwnd, GW_OWNER) : hwnd;
    if (PopupKind(moved) || IsIconic(hwnd) || IsIconic(moved) || IsZoomed(moved) || minimized_.count(hwnd)) return;
    RECT r, from;
    GetWindowRect(hwnd, &r);
    GetWindowRect(moved, &from);
    if (place.x == r.left && place.y == r.top) return;
    SetWindowPos(moved, nullptr, from.left + place.x - r.left, from.top + place.y - r.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Asks X to show the window at the place, and keeps the place to know it again when X tells it
// back. X need not tell every place (SDL drops one it has already): only the latest are kept.
void SdlDisplay::MoveTo(HWND hwnd, SDL_Window* window, POINT place) {
    constexpr std::size_t kPlacesKept = 64;
    std::vector<POINT>& asked = placesAsked_[hwnd];
    if (asked.size() >= kPlacesKept) asked.erase(asked.begin());
    asked.push_back(place);
    SDL_SetWindowPosition(window, place.x, place.y);
}

// A window the user may resize tells the window manager the sizes it may take: those the window
// system allows it (made resizable, SDL would tell none), widened to the size it has now, as SDL
// would otherwise resize it into them.
void SdlDisplay::TellSizeLimits(HWND hwnd, SDL_Window* window) {
    MINMAXINFO info = win::DefaultMinMaxInfo(hwnd);
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_SetWindowMinimumSize(window, std::clamp(static_cast<int>(info.ptMinTrackSize.x), 1, w),
                             std::clamp(static_cast<int>(info.ptMinTrackSize.y), 1, h));
    if (info.ptMaxTrackSize.x > 0 && info.ptMaxTrackSize.y > 0)
        SDL_SetWindowMaximumSize(window, std::max(static_cast<int>(info.ptMaxTrackSize.x), w),
                                 std::max(static_cast<int>(info.ptMaxTrackSize.y), h));
}

// Gives the window's picture on X the size, whatever limits it told the window manager: SDL
// would keep it inside them, and the window system places its windows itself (the caption of a
// minimized window is smaller than any window the user may size).
void SdlDisplay::Resize(HWND hwnd, SDL_Window* window, SIZE size) {
    const int w = static_cast<int>(size.cx), h = static_cast<int>(size.cy);
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    SDL_GetWindowMinimumSize(window, &minW, &minH);
    SDL_GetWindowMaximumSize(window, &maxW, &maxH);
    if (w < minW || h < minH) SDL_SetWindowMinimumSize(window, std::min(w, minW), std::min(h, minH));
    if ((maxW && w > maxW) || (maxH && h > maxH))
        SDL_SetWindowMaximumSize(window, std::max(w, maxW), std::max(h, maxH));
    SDL_SetWindowSize(window, w, h);
    sizesAsked_[hwnd].push_back(size);
}

// Input that comes while a restore is asked for and not yet done waits for it: the window
// still stands minimized in the window system, where a click would find no window, or be taken
// for one more restoring click, and be lost. So does a press (and what follows it) while input
// before it is still unread: the window system finds a press's window when it comes, and the
// input before may change what the press meets (a click on a minimize button before a click
// meant to restore the window).
bool SdlDisplay::HeldUntilReady(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case kModifiersBeforeKey: break;
        default: return false;
    }
    const bool pressBehindUnreadInput = event.type == SDL_MOUSEBUTTONDOWN && pressesWaitForReading_ && GetInputState();
    if (restoring_.empty() && heldInput_.empty() && !pressBehindUnreadInput) return false;
    if (heldInput_.empty()) heldSince_ = GetTickCount64();
    const bool mouse =
        event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP;
    heldInput_.push_back({event, mouse ? std::optional(PlaceOnScreen(event)) : std::nullopt});
    return true;
}

// Once every restore asked for is done and the input before is read, the input held meanwhile
// goes on, in its order, before what arrived since. A window may take its time to come back (it
// animates back into place first); one that read the command and stays minimized long after
// refused it. Input left unread that long is read by a loop of its own that takes only some.
void SdlDisplay::ReleaseHeldInput() {
    constexpr std::uint64_t kRefusedAfterMs = 10000;
    std::erase_if(restoring_, [](const decltype(restoring_)::value_type& asked) {
        const auto [hwnd, since] = asked;
        MSG pending;
        return !IsWindow(hwnd) || !IsIconic(hwnd) ||
               (GetTickCount64() - since > kRefusedAfterMs &&
                !PeekMessage(&pending, hwnd, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE));
    });
    if (!restoring_.empty() || heldInput_.empty()) return;
    const bool unread = GetInputState();
    const bool unreadLong = unread && GetTickCount64() - heldSince_ > kRefusedAfterMs;
    if (unread && !unreadLong) return;
    // A press handed on may be held again, with what follows it, behind the input it made.
    pressesWaitForReading_ = !unreadLong;
    for (const HeldEvent& held : std::exchange(heldInput_, {})) Deliver(held.event, held.at);
    pressesWaitForReading_ = true;
}

// The keyboard belongs to the window the window system made active. X without a window manager
// gives it to every window SDL shows (hints and menus too, which are never active) and to no
// window once the one holding it is gone, and a click does not move it: so whenever windows come
// or go, another window becomes active or one of ours is clicked, the active window takes the
// keyboard back, as long as one of our windows held it (other programs' windows keep theirs).
// SDL learns where the keyboard went only from X's events, which come late, so whenever X sends
// the keys nowhere the active window takes them too: typed then, they would be lost.
void SdlDisplay::KeepKeyboardOnActiveWindow(bool windowsChanged, bool hadKeyboard) {
    const HWND active = GetForegroundWindow();
    const bool activeChanged = std::exchange(lastActive_, active) != active;
    const bool clicked = std::exchange(clicked_, false);
    auto it = windows_.find(active);
    const bool nowhere = it != windows_.end() && KeyboardGoesNowhere(it->second);
    if (!nowhere && (!(windowsChanged || activeChanged || clicked) || !(hadKeyboard || clicked))) return;
    // X refuses the focus to a window the window manager has hidden.
    if (it != windows_.end() && !minimized_.count(active)) SDL_SetWindowInputFocus(it->second);
}

void SdlDisplay::Show(HWND hwnd, SDL_Window* window, const RegionRects& damage, const RegionRects& screenChanges) {
    // A layered window's picture carries per-pixel alpha that an SDL window cannot show, and a
    // window with a region (rounded corners) shows what lies beneath outside it: such windows
    // show the screen as composed there instead, the window over what lies beneath it, down to
    // the desktop as X showed it before our windows covered it. What changes there is what
    // changed in any window on that part of the screen.
    RECT regionBox;
    const bool composed =
        (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0 || GetWindowRgnBox(hwnd, &regionBox) != ERROR;
    if (!composed) {
        ShowPainted(hwnd, window, damage);
        return;
    }
    const RECT r = ShownPlace(hwnd);
    const RECT screen = win::ScreenRect();
    RECT part{};
    IntersectRect(&part, &r, &screen);
    const RECT changed = wholeDue_.count(hwnd) ? part : screenChanges.Intersected(part).Bounds();
    if (IsRectEmpty(&changed)) return;
    HBITMAP picture = ScreenOverDesktop(changed);
    Send(hwnd, window, picture, {changed.left - r.left, changed.top - r.top});
    if (picture) DeleteObject(picture);
}

// An ordinary window shows its own picture: what changed of the part shown, or all of it when
// due.
void SdlDisplay::ShowPainted(HWND hwnd, SDL_Window* window, const RegionRects& damage) {
    RECT r;
    GetWindowRect(hwnd, &r);
    RECT shown = ShownPlace(hwnd);
    OffsetRect(&shown, -r.left, -r.top);
    const RECT changed = wholeDue_.count(hwnd) ? shown : damage.Intersected(shown).Bounds();
    if (IsRectEmpty(&changed)) return;
    HBITMAP picture = CaptureWindowPart(hwnd, changed);
    Send(hwnd, window, picture, {changed.left - shown.left, changed.top - shown.top});
    if (picture) DeleteObject(picture);
}

// Puts a picture into the window's surface at a point and sends X the rows that differ from
// what the surface held: a change drawn again the same costs no writes to X. A window whose
// whole picture is due sends all of it, as X may have lost or never had it.
void SdlDisplay::Send(HWND hwnd, SDL_Window* window, HBITMAP picture, POINT at) {
    GdiBitmap* bitmap = ResolveHandle(picture);
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!bitmap || !target || bitmap->Width() <= 0 || bitmap->Height() <= 0) return;
    const bool pushAll = wholeDue_.erase(hwnd) > 0;
    SDL_Rect place{at.x, at.y, bitmap->Width(), bitmap->Height()};
    const SDL_Rect bounds{0, 0, target->w, target->h};
    if (!SDL_IntersectRect(&place, &bounds, &place)) return;
    int firstChanged = place.h, lastChanged = -1;
    if (target->format->format == SDL_PIXELFORMAT_RGB888 && SDL_LockSurface(target) == 0) {
        const std::size_t count = static_cast<std::size_t>(place.w);
        for (int y = 0; y < place.h; ++y) {
            const auto* from = reinterpret_cast<const std::uint32_t*>(bitmap->Row(place.y - at.y + y)) + (place.x - at.x);
            auto* to = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(target->pixels) +
                                                         static_cast<std::size_t>(place.y + y) * target->pitch) +
                       place.x;
            bool same = true;
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint32_t colour = from[i] & 0x00FFFFFFu;
                if ((to[i] & 0x00FFFFFFu) == colour) continue;
                to[i] = colour;
                same = false;
            }
            if (same) continue;
            firstChanged = std::min(firstChanged, y);
            lastChanged = y;
        }
        SDL_UnlockSurface(target);
    } else if (SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(bitmap->Bits(), bitmap->Width(),
                                                                        bitmap->Height(), 32, bitmap->Stride(),
                                                                        SDL_PIXELFORMAT_RGB888)) {
        // A surface of another format is converted as it is blitted, and sent whole.
        SDL_Rect into{at.x, at.y, bitmap->Width(), bitmap->Height()};
        SDL_BlitSurface(source, nullptr, target, &into);
        SDL_FreeSurface(source);
        firstChanged = 0;
        lastChanged = place.h - 1;
    }
    if (pushAll) {
        firstChanged = 0;
        lastChanged = place.h - 1;
    }
    if (lastChanged < firstChanged) return;
    const SDL_Rect sent{place.x, place.y + firstChanged, place.w, lastChanged - firstChanged + 1};
    SDL_UpdateWindowSurfaceRects(window, &sent, 1);
}

// Reads what the screen shows in the area where none of our windows lies (at their X places,
// before this one moves there): the desktop or other programs' windows. Beneath our own
// windows what was read before they came stays.
void SdlDisplay::LearnDesktopUnder(const RECT& area, SDL_Window* window) {
    const RECT screen = win::ScreenRect();
    const SIZE size{screen.right - screen.left, screen.bottom - screen.top};
    if (size.cx != desktopSize_.cx || size.cy != desktopSize_.cy) {
        desktopSize_ = size;
        desktop_.assign(static_cast<std::size_t>(size.cx) * size.cy,
                        ColorOfColorRef(GetSysColor(COLOR_DESKTOP)) & 0xFFFFFFu);
    }
    RECT inside{};
    if (!IntersectRect(&inside, &area, &screen)) return;
    RegionRects bare(inside);
    for (const auto& [hwnd, shown] : windows_) {
        if (!shown || (SDL_GetWindowFlags(shown) & SDL_WINDOW_HIDDEN)) continue;  // covers nothing yet
        int x, y, w, h;
        SDL_GetWindowPosition(shown, &x, &y);
        SDL_GetWindowSize(shown, &w, &h);
        bare = RegionRects::Combine(bare, RegionRects(RECT{x, y, x + w, y + h}), RGN_DIFF);
    }
    for (const RECT& part : bare.Rects())
        ReadScreenArea(window, part.left, part.top, part.right - part.left, part.bottom - part.top,
                       desktop_.data() + static_cast<std::size_t>(part.top) * size.cx + part.left, size.cx);
}

// The screen in the area (inside the screen) as composed over the desktop beneath.
HBITMAP SdlDisplay::ScreenOverDesktop(const RECT& area) {
    if (desktop_.empty() || area.right > desktopSize_.cx || area.bottom > desktopSize_.cy) return nullptr;
    PixelView beneath;
    beneath.bits =
        reinterpret_cast<BYTE*>(desktop_.data() + static_cast<std::size_t>(area.top) * desktopSize_.cx + area.left);
    beneath.width = area.right - area.left;
    beneath.height = area.bottom - area.top;
    beneath.stride = static_cast<int>(desktopSize_.cx * 4);
    return CaptureScreenAreaOver(area, beneath);
}

void SdlDisplay::DeliverDrop() {
    if (droppedFiles_.empty()) return;
    POINT at;
    GetCursorPos(&at);
    win::DropFiles(at, std::exchange(droppedFiles_, {}));
}

unsigned SdlDisplay::WindowId(HWND hwnd) const {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? 0 : SDL_GetWindowID(it->second);
}

HWND SdlDisplay::WindowOf(unsigned sdlWindowId) const {
    SDL_Window* window = SDL_GetWindowFromID(sdlWindowId);
    for (const auto& [hwnd, w] : windows_)
        if (w == window) return hwnd;
    return nullptr;
}

// SDL follows a pointer that leaves every window with a button held only while it holds the
// mouse, which it does for the window with the keyboard focus alone, and loses with that window
// (a fading hover glow that had the focus): the drag then sees neither the moves outside nor
// the release. While SDL has no window under the pointer and the window system holds a button
// down, the pointer's own state stands in: a new position comes as a move, a button no longer
// held as its release there.
void SdlDisplay::FollowPointerOutside() {
    if (SDL_GetMouseFocus() || std::none_of(std::begin(kMouseButtons), std::end(kMouseButtons), Holds)) return;
    const POINT before = lastPointer_;
    Uint32 pressed = 0;
    const POINT at = PointerOnScreen(&pressed);
    auto released = [pressed](const MouseButtonKeys& keys) { return Holds(keys) && !(pressed & keys.sdlMask); };
    const bool anyReleased = std::any_of(std::begin(kMouseButtons), std::end(kMouseButtons), released);
    // SDL answers from what it last read until the pointer reports news: an unchanged answer
    // may be old, and is no move unless a release says it is current.
    POINT cursor{};
    GetCursorPos(&cursor);
    if ((at != before || anyReleased) && at != cursor) win::InjectMouseMove(at);
    for (const MouseButtonKeys& keys : kMouseButtons)
        if (released(keys)) win::InjectMouseButton(keys.button, false);
}

POINT SdlDisplay::PointerOnScreen(Uint32* buttons) {
    int x = 0, y = 0;
    std::uint32_t state = 0;
    // SDL's own answer may be old: X is asked where it can be.
    if (windows_.empty() || !PointerNow(windows_.begin()->second, &x, &y, &state))
        state = SDL_GetGlobalMouseState(&x, &y);
    if (buttons) *buttons = state;
    lastPointer_ = {x, y};
    return lastPointer_;
}

// An event of no window (SDL lost the pointer outside every window while a button was held,
// and keeps the last point inside one) says nothing about where the pointer is: the pointer's
// own position on the screen does. So it does while a button is held: the window may be moving
// under the pointer (dragged by its title), and an event's point is relative to where X had the
// window then, not to where the window system has put it since.
POINT SdlDisplay::ToScreen(unsigned sdlWindowId, int x, int y) {
    if (const std::optional<POINT> told = TakeXPointerPlace(sdlWindowId)) return *told;
    HWND hwnd = WindowOf(sdlWindowId);
    const bool crossed = CrossedIntoAnotherWindow(sdlWindowId);
    if (!hwnd || crossed || std::any_of(std::begin(kMouseButtons), std::end(kMouseButtons), Holds))
        return PointerOnScreen(nullptr);
    const RECT r = ShownPlace(hwnd);
    return {r.left + x, r.top + y};
}

// SDL tells of the pointer crossing from one of our windows into another (one laid over the
// other, as a border window around its form) with an event of the window entered at the point
// the pointer last had in the window it left, in that window's coordinates: a form's hover
// then jumped away and back, and a control being clicked took it for the pointer leaving and
// lost the click. The first mouse event of another window than the one before is placed where
// X has the pointer.
bool SdlDisplay::CrossedIntoAnotherWindow(unsigned sdlWindowId) {
    return std::exchange(lastMouseWindow_, sdlWindowId) != sdlWindowId;
}

// SDL makes up presses of the modifiers X holds whenever one of its windows gets the keyboard
// (and releases of every key whenever one loses it). The window system hears of a key only when
// it goes down or up: a made-up press of an Alt still held from Alt+Space, as the system menu
// opened and took the keyboard, closed the menu; one of an Alt still held from switching windows
// would open the menu bar once Alt was let go. On X, SDL's own key press follows X's event of the
// key, which it tells just before; a modifier's press without one is left out. Other keys are
// never made up, and the releases keep the window system from holding keys let go elsewhere.
void SdlDisplay::Handle(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT) {
        const bool afterXKeyEvent = std::exchange(xKeyEventRead_, false);
        if (event.type == SDL_KEYDOWN && onX_ && !afterXKeyEvent && IsModifierKey(event.key.keysym.sym)) return;
        Deliver(event, std::nullopt);
        return;
    }
    // SDL keeps a message of the window system only until the next event is read.
    const std::optional<ScreenPlace> place = PointerPlaceOfXEvent(event);
    xPointerPlace_ = place ? std::optional(POINT{place->x, place->y}) : std::nullopt;
    const std::optional<KeyModifiers> modifiers = ModifiersBeforeKey(event);
    xKeyEventRead_ = modifiers.has_value();
    if (modifiers) Deliver(ModifiersEvent(*modifiers), std::nullopt);
}

// Where on the screen X had the pointer at the X event SDL's mouse event comes of, once: the
// event's own point is relative to where X had the window then, and the window system may have
// moved the window since (two quick clicks on a minimized caption: the second, read once the
// window had come back, was placed on the restored window's title and dragged it down to where
// the caption stood). Nothing when X told no place (another video driver).
std::optional<POINT> SdlDisplay::TakeXPointerPlace(unsigned sdlWindowId) {
    const std::optional<POINT> told = std::exchange(xPointerPlace_, std::nullopt);
    if (told) CrossedIntoAnotherWindow(sdlWindowId);
    return told;
}

// Where on the screen X had a mouse event happen: a held event keeps it, as the pointer may be
// elsewhere by the time it goes on (on its way to the next click).
POINT SdlDisplay::PlaceOnScreen(const SDL_Event& event) {
    const bool motion = event.type == SDL_MOUSEMOTION;
    const unsigned windowId = motion ? event.motion.windowID : event.button.windowID;
    if (const std::optional<POINT> told = TakeXPointerPlace(windowId)) return *told;
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    if (CrossedIntoAnotherWindow(windowId) || !window) return PointerOnScreen(nullptr);
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    return motion ? POINT{x + event.motion.x, y + event.motion.y} : POINT{x + event.button.x, y + event.button.y};
}

void SdlDisplay::Deliver(const SDL_Event& event, std::optional<POINT> heldAt) {
    if (HeldUntilReady(event)) return;
    switch (event.type) {
        case SDL_MOUSEMOTION:
            win::InjectMouseMove(heldAt ? *heldAt : ToScreen(event.motion.windowID, event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.type == SDL_MOUSEBUTTONDOWN &&
                RestoreIfMinimized(MinimizedBeneath(WindowOf(event.button.windowID))))
                break;
            if (event.type == SDL_MOUSEBUTTONDOWN && WindowOf(event.button.windowID)) clicked_ = true;
            // The pointer's own state may have told of the release already.
            if (event.type == SDL_MOUSEBUTTONUP && !Holds(KeysOf(ButtonOf(event.button.button)))) break;
            win::InjectMouseMove(heldAt ? *heldAt : ToScreen(event.button.windowID, event.button.x, event.button.y));
            win::InjectMouseButton(ButtonOf(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEWHEEL:
            // Fine motion comes as fractions of a notch; the accumulators make whole steps of it.
            if (event.wheel.preciseY != 0)
                win::InjectMouseWheel(static_cast<int>(std::lround(event.wheel.preciseY * WHEEL_DELTA)), false,
                                      verticalWheel_);
            if (event.wheel.preciseX != 0)
                win::InjectMouseWheel(static_cast<int>(std::lround(event.wheel.preciseX * WHEEL_DELTA)), true,
                                      horizontalWheel_);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (UINT vk = VirtualKeyOf(event.key.keysym.sym)) win::InjectKey(vk, event.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT: InjectText(event.text.text); break;
        case kModifiersBeforeKey: MatchModifiersOnX(event.user.code); break;
        // SDL tells a drop one file at a time: the files of one drop go to the window together.
        case SDL_DROPBEGIN: dropping_ = true; break;
        case SDL_DROPFILE:
            droppedFiles_.push_back(event.drop.file);
            SDL_free(event.drop.file);
            if (!dropping_) DeliverDrop();
            break;
        case SDL_DROPCOMPLETE:
            dropping_ = false;
            DeliverDrop();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                if (HWND hwnd = WindowOf(event.window.windowID)) PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            // The pointer left for a place X shows no window of ours (another program, the
            // desktop): the window system hears where it went, so hover marks end there.
            if (event.window.event == SDL_WINDOWEVENT_LEAVE &&
                std::none_of(std::begin(kMouseButtons), std::end(kMouseButtons), Holds))
                win::InjectMouseMove(PointerOnScreen(nullptr));
            if (event.window.event == SDL_WINDOWEVENT_RESTORED || event.window.event == SDL_WINDOWEVENT_SHOWN)
                RestoreIfMinimized(WindowOf(event.window.windowID));
            if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) MinimizeIfShown(WindowOf(event.window.windowID));
            if (event.window.event == SDL_WINDOWEVENT_MOVED)
                FollowOutsideMove(WindowOf(event.window.windowID), {event.window.data1, event.window.data2});
            if (event.window.event == SDL_WINDOWEVENT_RESIZED)
                FollowOutsideResize(WindowOf(event.window.windowID), {event.window.data1, event.window.data2});
            // An uncovered window is drawn again.
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
                if (HWND hwnd = WindowOf(event.window.windowID)) wholeDue_.insert(hwnd);
            break;
        case SDL_QUIT:
            quit_ = true;
            PostThreadMessage(guiThread_, WM_NULL, 0, 0);
            break;
        default: break;
    }
}

}  // namespace parch
