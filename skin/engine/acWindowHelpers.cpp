/*
 * Wraps window-system and desktop-manager calls for the skinning code. Each call to a
 * desktop-manager wrapper looks up its function by name in dwmapi through LibraryFunction, so on a
 * system without that function the wrapper does nothing or reports failure. The layered-window
 * helpers set WS_EX_LAYERED and then push a 32-bit picture with UpdateLayeredWindow.
 * CreateCoverForm combines NewHelperForm and SetLayeredWindowImage to freeze a window's current
 * look in a topmost helper above it.
 */
#include "skin/engine/acWindowHelpers.h"

#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Canvas.h"
#include "platform/gdi/Blits.h"
#include "platform/os/ProcedureTable.h"
#include "platform/win/Layered.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"

namespace parch {

namespace {

constexpr const char* kDesktopManagerLibrary = "dwmapi";
// Passed wherever a colour key is required. Only the alpha flags (ULW_ALPHA, LWA_ALPHA) are given
// with it, so the key plays no part.
constexpr COLORREF kNoColourKey = 0x1FFFFFFF;

using DwmIsCompositionEnabledFunction = HRESULT(BOOL*);
using DwmSetWindowAttributeFunction = HRESULT(HWND, DWORD, const void*, DWORD);
using DwmInvalidateIconicBitmapsFunction = HRESULT(HWND);
using DwmEnableBlurBehindWindowFunction = HRESULT(HWND, const DWM_BLURBEHIND*);

constexpr DWORD kTransitionsForceDisabled = 3;
constexpr DWORD kBlurBehindEnable = 1;
constexpr DWORD kBlurBehindRegion = 2;

constexpr const char* kWindowSystemLibrary = "user32.dll";

// A function of a library, loaded on first use; null where the system lacks either.
template <class Function>
Function* LibraryFunction(const char* libraryName, const char* name) {
    // A library already in the process is used as it is. Only a missing one is loaded, and a
    // library loaded here is never freed.
    HMODULE library = GetModuleHandle(libraryName);
    if (library == nullptr) library = LoadLibrary(libraryName);
    return library != nullptr ? GetProcAddressOf<Function>(library, name) : nullptr;
}

template <class Function>
Function* DesktopManagerFunction(const char* name) {
    return LibraryFunction<Function>(kDesktopManagerLibrary, name);
}

RECT WindowRectOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// Borderless, never activated, no task-bar button.
class TacHelperForm : public TForm {
public:
    TacHelperForm() : TForm(nullptr) {
        Tag = kHelperFormTag;
        SetBorderStyle(bsNone);
    }

protected:
    void CreateParams(TCreateParams& params) override {
        TForm::CreateParams(params);
        params.ExStyle |= WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
    }
};

}  // namespace

bool LayeredWindowsAvailable() {
    // Asked each time rather than bound once: the window system adds its functions when it
    // starts, which may come after the first question.
    return LibraryFunction<decltype(UpdateLayeredWindow)>(kWindowSystemLibrary, "UpdateLayeredWindow") != nullptr;
}

bool IsCompositionEnabled() {
    auto* query = DesktopManagerFunction<DwmIsCompositionEnabledFunction>("DwmIsCompositionEnabled");
    BOOL enabled = 0;
    // enabled starts at 0, so a missing function or a failed query answers false.
    return query != nullptr && query(&enabled) == S_OK && enabled != 0;
}

HRESULT CallDwmSetWindowAttribute(HWND window, DWORD attribute, const void* value, DWORD size) {
    auto* set = DesktopManagerFunction<DwmSetWindowAttributeFunction>("DwmSetWindowAttribute");
    return set != nullptr ? set(window, attribute, value, size) : E_NOTIMPL;
}

void SetDwmTransitionsDisabled(HWND window, bool disable) {
    if (!IsCompositionEnabled()) return;
    BOOL value = disable ? 1 : 0;
    CallDwmSetWindowAttribute(window, kTransitionsForceDisabled, &value, sizeof value);
}

void EnableBlurBehind(HWND window, bool enable, HRGN region) {
    auto* blur = DesktopManagerFunction<DwmEnableBlurBehindWindowFunction>("DwmEnableBlurBehindWindow");
    if (blur == nullptr) return;
    DWM_BLURBEHIND record;
    // The region flag is set only when a region is given; without one the blur covers the whole
    // window.
    record.dwFlags = region != nullptr ? kBlurBehindEnable | kBlurBehindRegion : kBlurBehindEnable;
    record.fEnable = enable ? 1 : 0;
    record.hRgnBlur = region;
    record.fTransitionOnMaximized = 0;
    blur(window, &record);
}

HWND FindTaskbarWindow() {
    return FindWindow("Shell_TrayWnd", nullptr);
}

void InvalidateIconicBitmaps(HWND window) {
    if (auto* invalidate = DesktopManagerFunction<DwmInvalidateIconicBitmapsFunction>("DwmInvalidateIconicBitmaps"))
        invalidate(window);
}

void SetIconicBitmapMode(HWND window, bool on) {
    // With the constant off, as it is, the function returns at once and nothing below runs.
    if (!IconicThumbnailsEnabled) return;
    constexpr DWORD kHasIconicBitmap = 10;
    constexpr DWORD kForceIconicRepresentation = 7;
    const BOOL value = on ? 1 : 0;
    // The second attribute is set only once the first has been accepted. The thumbnails are
    // invalidated either way.
    if (CallDwmSetWindowAttribute(window, kHasIconicBitmap, &value, sizeof value) == S_OK)
        CallDwmSetWindowAttribute(window, kForceIconicRepresentation, &value, sizeof value);
    InvalidateIconicBitmaps(window);
}

std::string GetWindowClassName(HWND window) {
    // 128 characters plus the terminator. GetClassName returns 0 on failure, which yields an empty
    // string.
    char name[129] = {};
    int length = GetClassName(window, name, sizeof name);
    return std::string(name, length > 0 ? static_cast<size_t>(length) : 0);
}

void SetLayeredWindowImage(HWND window, TBitmap* picture, BYTE alpha, const POINT* position) {
    std::unique_ptr<TBitmap> blank;
    if (picture == nullptr) {
        RECT rect = WindowRectOf(window);
        blank = std::make_unique<TBitmap>(rect.right - rect.left, rect.bottom - rect.top, pf32bit);
        picture = blank.get();
    }
    LONG_PTR exStyle = GetWindowLongPtr(window, GWL_EXSTYLE);
    if ((exStyle & WS_EX_LAYERED) == 0) SetWindowLongPtr(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    // The window takes the picture's size, not its own: UpdateLayeredWindow resizes the window to
    // this size.
    SIZE size{picture->Width(), picture->Height()};
    POINT origin{0, 0};
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    blend.SourceConstantAlpha = alpha;
    blend.AlphaFormat = AC_SRC_ALPHA;
    UpdateLayeredWindow(window, nullptr, position, &size, picture->Canvas().Handle(), &origin, kNoColourKey, &blend,
                        ULW_ALPHA);
}

bool SetWindowAnimLayered(HWND window, bool on) {
    LONG_PTR exStyle = GetWindowLongPtr(window, GWL_EXSTYLE);
    if (on && LayeredWindowsAvailable()) {
        // Returns true only when this call added the layered style. An already layered window is
        // not touched.
        if ((exStyle & WS_EX_LAYERED) != 0) return false;
        SetWindowLongPtr(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
        // Alpha 1 makes the window almost invisible while it stays layered.
        SetLayeredWindowAttributes(window, kNoColourKey, 1, LWA_ALPHA);
        return true;
    }
    // Also reached when layered windows are unavailable. WS_VISIBLE is cleared straight in the
    // style rather than through ShowWindow, so nothing is repainted.
    SetWindowLongPtr(window, GWL_STYLE, GetWindowLongPtr(window, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_VISIBLE));
    SetWindowLongPtr(window, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    return false;
}

std::unique_ptr<TForm> NewHelperForm() {
    return std::make_unique<TacHelperForm>();
}

std::unique_ptr<TForm> CreateCoverForm(HWND window) {
    RECT rect = WindowRectOf(window);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    std::unique_ptr<TForm> cover = NewHelperForm();
    cover->SetBounds(rect.left, rect.top, width, height);
    // A local picture is enough: UpdateLayeredWindow keeps its own copy of the image once the call
    // returns.
    TBitmap picture(width, height, pf32bit);
    HDC windowDC = GetWindowDC(window);
    BitBlt(picture.Canvas().Handle(), 0, 0, width, height, windowDC, 0, 0, SRCCOPY);
    ReleaseDC(window, windowDC);
    for (int y = 0; y < height; ++y) {
        BYTE* row = picture.ScanLine(y);
        // BitBlt does not set the alpha bytes. Each one is set to 255 so the premultiplied picture
        // is fully opaque.
        for (int x = 0; x < width; ++x) row[x * 4 + 3] = 255;
    }
    SetLayeredWindowImage(cover->Handle(), &picture, 255);
    // SWP_NOSIZE is used because SetLayeredWindowImage has already sized the window to the
    // picture. SWP_SHOWWINDOW shows the cover topmost without activating it.
    SetWindowPos(cover->Handle(), HWND_TOPMOST, rect.left, rect.top, 0, 0,
                 SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
    return cover;
}

}  // namespace parch
