#pragma once
// Window helpers that skinned forms, dialogs and the skin manager share and that need no skin
// provider: layered pictures, preparing a window for an animation, a cover that holds a window's
// picture on screen, the desktop-composition queries and window class names.

#include <cstdint>
#include <memory>
#include <string>

#include "framework/Forms.h"
#include "platform/os/OsTypes.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/win/WinUser.h"

namespace parch {

class TBitmap;

// The blur-behind record the desktop manager takes.
struct DWM_BLURBEHIND {
    DWORD dwFlags = 0;
    BOOL fEnable = 0;
    HRGN hRgnBlur = nullptr;
    BOOL fTransitionOnMaximized = 0;
};

// True when the window system offers UpdateLayeredWindow; callers fall back without it.
bool LayeredWindowsAvailable();
// Desktop composition: true only when the desktop manager's library answers that it is on.
bool IsCompositionEnabled();
// Sets a window attribute through the desktop manager; E_NOTIMPL without it.
HRESULT CallDwmSetWindowAttribute(HWND window, DWORD attribute, const void* value, DWORD size);
// Under composition, switches the window's transitions off (attribute 3) or back on.
void SetDwmTransitionsDisabled(HWND window, bool disable);
// Blur behind the window, within the region when one is given (the caller keeps it). Nothing
// without the desktop manager's function.
void EnableBlurBehind(HWND window, bool enable, HRGN region);
// The task bar's window ("Shell_TrayWnd"), or nullptr.
HWND FindTaskbarWindow();
// Asks the desktop manager for new thumbnail pictures of the window (nothing without it).
void InvalidateIconicBitmaps(HWND window);
// Taskbar thumbnails and live previews drawn by the library itself: switched off here.
constexpr bool IconicThumbnailsEnabled = false;
// With iconic thumbnails on: the window has (On) or no longer has a picture of its own for its
// thumbnail (attribute 10), shown instead of its live look (attribute 7) once the first is set.
void SetIconicBitmapMode(HWND window, bool on);

// The window's class name (at most 128 characters).
std::string GetWindowClassName(HWND window);

// Makes the window layered and shows the 32-bit picture (premultiplied alpha) with the constant
// alpha; without a picture, a fully transparent one of the window's size. position moves the
// window (nullptr: it stays).
void SetLayeredWindowImage(HWND window, TBitmap* picture, BYTE alpha, const POINT* position = nullptr);
// on: makes a window that is not layered yet layered with alpha 1 (true); one already layered
// is left alone (false). off: hides it without repainting and takes the layered style away.
bool SetWindowAnimLayered(HWND window, bool on);

// The Tag of the library's helper forms: the creation hook and the control adapter leave every
// control whose Tag holds all of its bits alone.
constexpr std::intptr_t kHelperFormTag = -98;

// A hidden helper form: Tag kHelperFormTag, no border, never activated, no task-bar button.
// The caller owns it.
std::unique_ptr<TForm> NewHelperForm();
// A helper form over the window, shown topmost as a layered window holding the window's current
// picture. The caller owns it.
std::unique_ptr<TForm> CreateCoverForm(HWND window);

}  // namespace parch
