#pragma once
// The on-screen display: every top-level window the compositor shows gets a borderless SDL
// window at its place (the window draws its own frame), showing its picture; mouse, keyboard,
// text, file drops and window closing come back as the window system's input; the text
// clipboard is the system's.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/display/DisplayWaker.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/RegionRects.h"
#include "platform/win/Input.h"
#include "platform/win/WinUser.h"

struct SDL_Window;

union SDL_Event;

namespace parch {

class SdlDisplay {
public:
    // Null when no video device can be opened (no display).
    static std::unique_ptr<SdlDisplay> Open();
    ~SdlDisplay();
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    // Brings the SDL windows in line with the window system and feeds it the events that
    // arrived. Returns false once the user asked the application to quit. The thread that
    // opened the display also pumps it whenever it waits for messages, so message loops of
    // their own (modal forms, menus) keep the screen alive; a quit request then wakes it.
    // Between pumps the thread sleeps until X has news or a timer is due. SIGTERM and SIGINT
    // post WM_QUIT to it, which ends every message loop (modal ones too) as closing would.
    bool Pump();
    // Whether the user asked to quit since the last call.
    bool TakeQuitRequest() { return std::exchange(quit_, false); }

    // The SDL window id showing hwnd (0: none), for whoever feeds SDL events of its own.
    unsigned WindowId(HWND hwnd) const;

private:
    SdlDisplay();
    DWORD guiThread_ = 0;
    std::unique_ptr<DisplayWaker> waker_;
    bool watchingConnection_ = false;
    bool HandleArrivedEvents();
    void WatchConnection();
    // The windows on the screen with their places, bottom first.
    using Scene = std::vector<std::pair<HWND, RECT>>;
    void MirrorWindows();
    void FollowPointerPassing(HWND hwnd, SDL_Window* window);
    bool MirrorMinimized(HWND hwnd, SDL_Window* window, const RegionRects& damage);
    void ShowMinimizedAtBottom(HWND hwnd, SDL_Window* window, const RegionRects& damage);
    HWND MinimizedBeneath(HWND hwnd) const;
    bool GoneWithMinimizedOwner(HWND hwnd) const;
    bool RestoreIfMinimized(HWND hwnd);
    void MinimizeIfShown(HWND hwnd);
    void FollowOutsideResize(HWND hwnd, SIZE size);
    void FollowOutsideMove(HWND hwnd, POINT place);
    void MoveTo(HWND hwnd, SDL_Window* window, POINT place);
    void TellSizeLimits(HWND hwnd, SDL_Window* window);
    void Resize(HWND hwnd, SDL_Window* window, SIZE size);
    bool HeldUntilReady(const SDL_Event& event);
    void ReleaseHeldInput();
    void KeepKeyboardOnActiveWindow(bool windowsChanged, bool hadKeyboard);
    void Show(HWND hwnd, SDL_Window* window, const RegionRects& damage, const RegionRects& screenChanges);
    void ShowPainted(HWND hwnd, SDL_Window* window, const RegionRects& damage);
    void Send(HWND hwnd, SDL_Window* window, HBITMAP picture, POINT at);
    void LearnDesktopUnder(const RECT& area, SDL_Window* window);
    HBITMAP ScreenOverDesktop(const RECT& area);
    void Handle(const SDL_Event& event);
    // heldAt: where on the screen a held mouse event happened.
    void Deliver(const SDL_Event& event, std::optional<POINT> heldAt);
    POINT PlaceOnScreen(const SDL_Event& event);
    void DeliverDrop();
    HWND WindowOf(unsigned sdlWindowId) const;
    POINT ToScreen(unsigned sdlWindowId, int x, int y);
    std::optional<POINT> TakeXPointerPlace(unsigned sdlWindowId);
    bool CrossedIntoAnotherWindow(unsigned sdlWindowId);
    void FollowPointerOutside();
    // Where the pointer is on the screen, with the SDL button mask it holds.
    POINT PointerOnScreen(std::uint32_t* buttons);

    std::unordered_map<HWND, SDL_Window*> windows_;
    // Windows whose whole picture goes to X at the next mirroring (new, resized, uncovered,
    // restored); the others get only what changed.
    std::unordered_set<HWND> wholeDue_;
    Scene scene_;  // as last mirrored
    // What the screen shows beneath our windows (0x00RRGGBB, screen-sized): read from X where
    // a window is about to cover it, so that translucent pixels show the real desktop.
    std::vector<std::uint32_t> desktop_;
    SIZE desktopSize_{};
    std::unordered_map<HWND, RECT> learnedPlaces_;  // where each window was when last read beneath
    // The sizes asked of X for each window whose news X has not brought back yet, in their order.
    std::unordered_map<HWND, std::vector<SIZE>> sizesAsked_;
    // The places asked of X for each window, likewise (the latest of them).
    std::unordered_map<HWND, std::vector<POINT>> placesAsked_;
    std::unordered_set<HWND> minimized_;
    std::unordered_set<HWND> pointerPassesThrough_;  // shaped in X to take no input
    // Windows asked to restore that the window system has not restored yet (with the tick of the
    // asking), and the input that came meanwhile: it waits for them, as it is meant for the
    // restored windows.
    std::unordered_map<HWND, std::uint64_t> restoring_;
    struct HeldEvent;
    std::vector<HeldEvent> heldInput_;
    std::uint64_t heldSince_ = 0;  // the tick the first of heldInput_ came
    bool pressesWaitForReading_ = true;
    std::vector<std::string> droppedFiles_;  // the files of the drop under way
    bool dropping_ = false;                  // windows whose SDL window was asked to minimize
    win::WheelAccumulator verticalWheel_;
    win::WheelAccumulator horizontalWheel_;
    HWND lastActive_ = nullptr;
    bool clicked_ = false;  // a mouse button went down in one of the windows since the last mirroring
    bool quit_ = false;
    POINT lastPointer_{};  // the pointer's place as SDL last answered it
    unsigned lastMouseWindow_ = 0;  // the SDL window of the last mouse event placed
    // Where X had the pointer at the X event read last, when that was a pointer event.
    std::optional<POINT> xPointerPlace_;
    // Whether the events come from X, and whether the X event read last was a key's (see Handle).
    bool onX_ = false;
    bool xKeyEventRead_ = false;
};

// The virtual key of an SDL key code (0 when there is none).
UINT VirtualKeyOf(int sdlKey);

}  // namespace parch
