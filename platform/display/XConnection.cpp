#include "platform/display/XConnection.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstddef>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#endif

namespace parch {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

Display* XDisplayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) return info.info.x11.display;
    return nullptr;
}

// The pixel's red, green and blue at the places 0x00RRGGBB gives them.
std::uint32_t RgbOf(const XImage& image, unsigned long pixel) {
    auto channel = [pixel](unsigned long mask, int shift) {
        if (mask == 0) return 0u;
        int low = 0;
        while (!(mask >> low & 1)) ++low;
        const unsigned long value = (pixel & mask) >> low, top = mask >> low;
        return static_cast<std::uint32_t>(value * 255 / top) << shift;
    };
    return channel(image.red_mask, 16) | channel(image.green_mask, 8) | channel(image.blue_mask, 0);
}

}  // namespace
#endif

int XConnectionOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (Display* display = XDisplayOf(window)) return ConnectionNumber(display);
#endif
    return -1;
}

bool KeyboardGoesNowhere(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = XDisplayOf(window);
    if (!display) return false;
    ::Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(display, &focus, &revertTo);
    return focus == None;
#else
    (void)window;
    return false;
#endif
}

bool PointerNow(SDL_Window* window, int* x, int* y, std::uint32_t* buttons) {
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = XDisplayOf(window);
    if (!display) return false;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask))
        return false;  // on another screen
    *x = rootX;
    *y = rootY;
    *buttons = ((mask & Button1Mask) ? SDL_BUTTON_LMASK : 0) | ((mask & Button2Mask) ? SDL_BUTTON_MMASK : 0) |
               ((mask & Button3Mask) ? SDL_BUTTON_RMASK : 0);
    return true;
#else
    (void)window;
    (void)x;
    (void)y;
    (void)buttons;
    return false;
#endif
}

bool WindowManagerRuns(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = XDisplayOf(window);
    if (!display) return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool announced = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                              &type, &format, &count, &after, &data) == Success &&
                           data != nullptr && count == 1;
    if (data) XFree(data);
    return announced;
#else
    (void)window;
    return false;
#endif
}

void FollowKeyEventsOnly(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return;
    XSelectInput(info.info.x11.display, info.info.x11.window, attributes.your_event_mask & ~KeymapStateMask);
#else
    (void)window;
#endif
}

std::optional<KeyModifiers> ModifiersBeforeKey(const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != KeyPress && x.type != KeyRelease) return std::nullopt;
    return KeyModifiers{(x.xkey.state & ShiftMask) != 0, (x.xkey.state & ControlMask) != 0, x.type == KeyPress};
#else
    (void)event;
    return std::nullopt;
#endif
}

std::optional<ScreenPlace> PointerPlaceOfXEvent(const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    switch (x.type) {
        case ButtonPress:
        case ButtonRelease: return ScreenPlace{x.xbutton.x_root, x.xbutton.y_root};
        case MotionNotify: return ScreenPlace{x.xmotion.x_root, x.xmotion.y_root};
        case EnterNotify:
        case LeaveNotify: return ScreenPlace{x.xcrossing.x_root, x.xcrossing.y_root};
        default: return std::nullopt;
    }
#else
    (void)event;
    return std::nullopt;
#endif
}

bool LetPointerThrough(SDL_Window* window, bool through) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    int eventBase = 0, errorBase = 0;
    if (!XShapeQueryExtension(display, &eventBase, &errorBase)) return false;
    // No rectangle takes input; no mask takes back the window's whole shape.
    if (through)
        XShapeCombineRectangles(display, info.info.x11.window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    else
        XShapeCombineMask(display, info.info.x11.window, ShapeInput, 0, 0, 0, ShapeSet);
    XFlush(display);
    return true;
#else
    (void)window;
    (void)through;
    return false;
#endif
}

void KeepUndecorated(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    // Flags (decorations given), functions, decorations (none), input mode, status.
    const long hints[5] = {2, 0, 0, 0, 0};
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, info.info.x11.window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
    // SDL marks a borderless window transient for the root where it found no Motif name: a
    // window manager takes such a window for a dialog of every window.
    Window transientFor = 0;
    if (XGetTransientForHint(display, info.info.x11.window, &transientFor) &&
        transientFor == DefaultRootWindow(display))
        XDeleteProperty(display, info.info.x11.window, XA_WM_TRANSIENT_FOR);
#else
    (void)window;
#endif
}

void KeepWithOwner(SDL_Window* window, SDL_Window* owner, bool takesKeyboard) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info, ownerInfo;
    SDL_VERSION(&info.version);
    SDL_VERSION(&ownerInfo.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const Window x = info.info.x11.window;
    if (owner && SDL_GetWindowWMInfo(owner, &ownerInfo) && ownerInfo.subsystem == SDL_SYSWM_X11)
        XSetTransientForHint(display, x, ownerInfo.info.x11.window);
    if (takesKeyboard) return;
    if (XWMHints* hints = XGetWMHints(display, x)) {
        hints->flags |= InputHint;
        hints->input = False;
        XSetWMHints(display, x, hints);
        XFree(hints);
    }
    // Offered the focus (WM_TAKE_FOCUS), SDL would take it.
    Atom* protocols = nullptr;
    int count = 0;
    if (XGetWMProtocols(display, x, &protocols, &count)) {
        const Atom takeFocus = XInternAtom(display, "WM_TAKE_FOCUS", False);
        std::vector<Atom> kept;
        for (int i = 0; i < count; ++i)
            if (protocols[i] != takeFocus) kept.push_back(protocols[i]);
        XSetWMProtocols(display, x, kept.data(), static_cast<int>(kept.size()));
        XFree(protocols);
    }
#else
    (void)window, (void)owner, (void)takesKeyboard;
#endif
}

bool ReadScreenArea(SDL_Window* window, int x, int y, int width, int height, std::uint32_t* pixels, int rowLength) {
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = XDisplayOf(window);
    if (!display || width <= 0 || height <= 0) return false;
    // An area reaching past the root window would be an X error, which ends the program.
    const int screen = DefaultScreen(display);
    if (x < 0 || y < 0 || x + width > DisplayWidth(display, screen) || y + height > DisplayHeight(display, screen))
        return false;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return false;
    // The common 24-bit true-colour layout is read directly; others pixel by pixel.
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                        image->blue_mask == 0xFF && image->byte_order == LSBFirst;
    for (int row = 0; row < height; ++row) {
        std::uint32_t* out = pixels + static_cast<std::ptrdiff_t>(row) * rowLength;
        const auto* in = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(row) *
                                                                                  image->bytes_per_line);
        for (int column = 0; column < width; ++column)
            out[column] = direct ? in[column] & 0xFFFFFFu : RgbOf(*image, XGetPixel(image, column, row));
    }
    XDestroyImage(image);
    return true;
#else
    (void)window, (void)x, (void)y, (void)width, (void)height, (void)pixels, (void)rowLength;
    return false;
#endif
}

}  // namespace parch
