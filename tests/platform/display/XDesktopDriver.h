#pragma once
// Drives a real X server as a user would: synthetic pointer and keys through XTest, the
// program's windows found by their process id, their place and window-manager state read back,
// windows activated as a taskbar does, and files dragged in with the XDND protocol, from a drag
// source of our own. Include it after every header of ours: the X headers define names (None,
// Status, Bool...) that would clash with them.

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace parch::xdesktop {

struct Place {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool viewable = false;
    bool operator==(const Place&) const = default;
};

class XDriver {
public:
    explicit XDriver(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        // The program's windows come and go while they are looked at: a window gone by then is
        // no failure of the test (Xlib's default handler would end the process).
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XDriver() {
        if (dragSource_) XDestroyWindow(display_, dragSource_);
        if (display_) XCloseDisplay(display_);
    }
    XDriver(const XDriver&) = delete;
    XDriver& operator=(const XDriver&) = delete;

    bool Connected() const { return display_ != nullptr; }

    // ----- input, as the pointer and the keyboard make it -----

    void MoveTo(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XSync(display_, False);
    }
    void MoveBy(int dx, int dy) {
        XTestFakeRelativeMotionEvent(display_, dx, dy, CurrentTime);
        XSync(display_, False);
    }
    void Button(bool down, unsigned button = 1) {
        XTestFakeButtonEvent(display_, button, down ? True : False, CurrentTime);
        XSync(display_, False);
    }
    void Click(int x, int y) {
        MoveTo(x, y);
        Pause();
        Button(true);
        Button(false);
    }
    void Key(KeySym sym, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), down ? True : False, CurrentTime);
        XSync(display_, False);
    }
    // Presses and releases the key that types the symbol, with Shift held when the symbol is
    // the key's shifted one ("_", "A"): the key alone would type "-" or "a". False, typing
    // nothing, when no key of the keyboard makes the symbol.
    bool Tap(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(display_, sym);
        if (code == 0) return false;
        const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != sym;
        if (shifted) Key(XK_Shift_L, true);
        Key(sym, true);
        Key(sym, false);
        if (shifted) Key(XK_Shift_L, false);
        return true;
    }
    // A user's moment between two steps (SDL reads the pointer's position before a press).
    static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

    // ----- the screen -----

    // The screen's pixels inside the rectangle [left, right) x [top, bottom), 0xRRGGBB row by row,
    // -1 outside the screen. Read from the server on this connection: a screenshot program started
    // for every look cost a loaded machine most of a second a look, and a start or a fade watched
    // through it was over, or past its bound, before enough looks were taken.
    std::vector<long> ScreenPixels(int left, int top, int right, int bottom) {
        const int width = std::max(0, right - left), height = std::max(0, bottom - top);
        std::vector<long> pixels(static_cast<std::size_t>(width) * height, -1);
        const int x0 = std::max(left, 0), y0 = std::max(top, 0);
        const int x1 = std::min(right, ScreenWidth()), y1 = std::min(bottom, ScreenHeight());
        if (x0 >= x1 || y0 >= y1) return pixels;
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), x0, y0, static_cast<unsigned>(x1 - x0),
                                  static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
        if (!image) return pixels;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                pixels[static_cast<std::size_t>(y - top) * width + (x - left)] =
                    static_cast<long>(XGetPixel(image, x - x0, y - y0) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    }

    // ----- the program's windows -----

    // The top-level windows of the process (those SDL marked with its process id), mapped or
    // not, in stacking order.
    std::vector<Window> WindowsOf(pid_t pid) {
        std::vector<Window> found;
        Collect(DefaultRootWindow(display_), pid, 0, found);
        return found;
    }
    std::vector<Window> ViewableWindowsOf(pid_t pid) {
        std::vector<Window> viewable;
        for (Window w : WindowsOf(pid))
            if (PlaceOf(w).viewable) viewable.push_back(w);
        return viewable;
    }
    // The process's window with this title; 0 when none.
    Window WindowNamed(pid_t pid, const std::string& title) {
        for (Window w : WindowsOf(pid))
            if (TitleOf(w) == title) return w;
        return 0;
    }
    std::string TitleOf(Window w) {
        char* name = nullptr;
        std::string title;
        if (XFetchName(display_, w, &name) && name) title = name;
        if (name) XFree(name);
        return title;
    }
    // The window's type as it announces it to window managers (such as
    // "_NET_WM_WINDOW_TYPE_POPUP_MENU"); empty when it announces none.
    std::string TypeOf(Window w) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::string name;
        if (XGetWindowProperty(display_, w, Intern("_NET_WM_WINDOW_TYPE"), 0, 1, False, XA_ATOM, &type, &format, &count,
                               &after, &data) == Success &&
            data && count == 1)
            if (char* atomName = XGetAtomName(display_, reinterpret_cast<Atom*>(data)[0])) {
                name = atomName;
                XFree(atomName);
            }
        if (data) XFree(data);
        return name;
    }
    // Where the window is on the screen.
    Place PlaceOf(Window w) {
        Place place;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, w, &attributes)) return place;
        Window child;
        XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &place.x, &place.y, &child);
        place.width = attributes.width;
        place.height = attributes.height;
        place.viewable = attributes.map_state == IsViewable;
        return place;
    }
    // The ICCCM state the window manager keeps: 1 normal, 3 iconic; -1 when it keeps none.
    long WmState(Window w) {
        const Atom state = Intern("WM_STATE");
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        long value = -1;
        if (XGetWindowProperty(display_, w, state, 0, 2, False, state, &type, &format, &count, &after, &data) ==
                Success &&
            data && count > 0 && format == 32)
            value = reinterpret_cast<long*>(data)[0];
        if (data) XFree(data);
        return value;
    }
    // The window X sends the keys to: 0 when none, 1 when the one under the pointer.
    Window KeyboardHolder() {
        Window focus = 0;
        int revertTo = 0;
        XGetInputFocus(display_, &focus, &revertTo);
        return focus;
    }
    // Where keys typed now would go, for a failure's message: the window holding the keyboard
    // and the top window under the pointer, each with its title and type.
    std::string DescribeKeyboardRoute() {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &x, &y, &mask);
        const auto describe = [this](Window w) {
            if (w == 0) return std::string("none");
            if (w == 1) return std::string("the window under the pointer");
            return std::to_string(w) + " \"" + TitleOf(w) + "\" " + TypeOf(w);
        };
        return "keyboard to " + describe(KeyboardHolder()) + "; pointer at " + std::to_string(rootX) + "," +
               std::to_string(rootY) + " over " + describe(child);
    }
    // Whether a window manager runs on the screen (it announces itself on the root window).
    bool WindowManagerRuns() {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        const bool announced =
            XGetWindowProperty(display_, DefaultRootWindow(display_), Intern("_NET_SUPPORTING_WM_CHECK"), 0, 1, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data && count == 1;
        if (data) XFree(data);
        return announced;
    }
    // Asks the window manager to activate the window, as a taskbar or Alt+Tab does.
    void Activate(Window w) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = Intern("_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // from a pager: the user's own request
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XSync(display_, False);
    }
    // Asks the window manager to minimize the window, as its own title button or a taskbar does.
    void Iconify(Window w) {
        XIconifyWindow(display_, w, DefaultScreen(display_));
        XSync(display_, False);
    }
    // Asks the window manager to give the window this size, as a user's drag on the frame the
    // window manager draws (or its keyboard resizing) does.
    void AskForSize(Window w, int width, int height) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = Intern("_NET_MOVERESIZE_WINDOW");
        event.xclient.format = 32;
        // Static gravity, width and height given, the request of a pager (the user's own).
        event.xclient.data.l[0] = 10 | (1 << 10) | (1 << 11) | (2 << 12);
        event.xclient.data.l[3] = width;
        event.xclient.data.l[4] = height;
        XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XSync(display_, False);
    }
    // The sizes the window tells window managers it may take (its normal size hints); zero
    // where it tells none.
    struct SizeLimits {
        int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    };
    SizeLimits SizeLimitsOf(Window w) {
        SizeLimits limits;
        XSizeHints* hints = XAllocSizeHints();
        long supplied = 0;
        if (hints && XGetWMNormalHints(display_, w, hints, &supplied)) {
            if (hints->flags & PMinSize) limits.minWidth = hints->min_width, limits.minHeight = hints->min_height;
            if (hints->flags & PMaxSize) limits.maxWidth = hints->max_width, limits.maxHeight = hints->max_height;
        }
        if (hints) XFree(hints);
        return limits;
    }
    // Moves the window, as a tool of another program (xdotool's windowmove) does: under a window
    // manager the request goes to it.
    void MoveWindow(Window w, int x, int y) {
        XMoveWindow(display_, w, x, y);
        XSync(display_, False);
    }
    // The screen's top-level windows that are mapped, top first.
    std::vector<Window> ViewableTopLevels() {
        std::vector<Window> found;
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return found;
        for (unsigned i = count; i-- > 0;)
            if (PlaceOf(children[i]).viewable) found.push_back(children[i]);
        if (children) XFree(children);
        return found;
    }
    // The top-level window a user sees at the screen point: the top mapped one there (a window
    // manager's frame holds a window it manages); 0 when none.
    Window TopLevelAt(int x, int y) {
        for (Window w : ViewableTopLevels()) {
            const Place p = PlaceOf(w);
            if (x >= p.x && y >= p.y && x < p.x + p.width && y < p.y + p.height) return w;
        }
        return 0;
    }
    // The top-level window holding w: w itself, or the window manager's frame around it.
    Window TopLevelOf(Window w) {
        for (;;) {
            Window root, parent, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display_, w, &root, &parent, &children, &count)) return 0;
            if (children) XFree(children);
            if (parent == root) return w;
            w = parent;
        }
    }

    // The screen's size.
    int ScreenWidth() const { return DisplayWidth(display_, DefaultScreen(display_)); }
    int ScreenHeight() const { return DisplayHeight(display_, DefaultScreen(display_)); }

    // ----- the clipboard -----

    // Takes the clipboard, so that what is copied next shows by a new owner.
    void TakeClipboard() {
        XSetSelectionOwner(display_, Intern("CLIPBOARD"), DragSource(), CurrentTime);
        XSync(display_, False);
    }
    // The text copied to the clipboard since TakeClipboard (as UTF-8), asked from its new
    // owner; empty when nothing was copied, with what went wrong in `failure`.
    std::string CopiedText(std::string* failure = nullptr, std::chrono::seconds patience = std::chrono::seconds(60)) {
        const auto fail = [failure](const char* why) {
            if (failure) *failure = why;
            return std::string();
        };
        const Window own = DragSource();
        const Atom clipboard = Intern("CLIPBOARD"), utf8 = Intern("UTF8_STRING"), into = Intern("PARCH_CLIPBOARD");
        const auto giveUp = std::chrono::steady_clock::now() + patience;
        while (XGetSelectionOwner(display_, clipboard) == own) {
            if (std::chrono::steady_clock::now() > giveUp) return fail("nobody took the clipboard");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        XConvertSelection(display_, clipboard, utf8, into, own, CurrentTime);
        XSync(display_, False);
        XEvent event;
        while (NextEvent(event)) {
            if (event.type != SelectionNotify || event.xselection.selection != clipboard) continue;
            if (event.xselection.property == None) return fail("the clipboard's owner refused its text");
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            std::string text;
            if (XGetWindowProperty(display_, own, into, 0, 1 << 16, True, AnyPropertyType, &type, &format, &count,
                                   &after, &data) == Success &&
                data)
                text.assign(reinterpret_cast<const char*>(data), count);
            if (data) XFree(data);
            return text.empty() ? fail("the clipboard holds an empty text") : text;
        }
        return fail("the clipboard's owner never answered");
    }

    // Puts the text on the clipboard, as a program it was copied in does: its owner from now on
    // is a window of ours, which hands the text over in ServeClipboard.
    void OfferClipboard(const std::string& text) {
        offered_ = text;
        TakeClipboard();
    }
    // Hands the offered text to whoever asks for it (a paste), until one has taken it; false
    // when nobody asked within the bound.
    bool ServeClipboard() {
        const Atom clipboard = Intern("CLIPBOARD"), targets = Intern("TARGETS"), utf8 = Intern("UTF8_STRING");
        XEvent event;
        while (NextEvent(event)) {
            if (event.type != SelectionRequest || event.xselectionrequest.selection != clipboard) continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            const Atom property = request.property == None ? request.target : request.property;
            bool taken = false;
            if (request.target == targets) {
                const Atom offered[] = {targets, utf8, XA_STRING};
                XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 3);
            } else if (request.target == utf8 || request.target == XA_STRING) {
                XChangeProperty(display_, request.requestor, property, request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered_.data()),
                                static_cast<int>(offered_.size()));
                taken = true;
            }
            AnswerSelectionRequest(request, request.target == targets || taken ? property : None);
            if (taken) return true;
        }
        return false;
    }

    // ----- dragging files in -----

    // Drags the files onto the window and drops them at the screen point (x, y), as a user
    // drags them from a file manager: the button goes down on the source (a small window of
    // ours left of `target`, which takes the pointer for the drag), the pointer moves over in
    // steps while the XDND exchange follows it (enter with a list of types, a position per step,
    // each answered with a status), the button comes up over the point, then the drop, the
    // selection's list of URIs and the target's finished. Empty on success, else what failed.
    std::string DropFiles(Window target, int x, int y, const std::vector<std::string>& paths) {
        const Window source = DragSource();
        const Place from = PlaceOf(source);
        MoveTo(from.x + from.width / 2, from.y + from.height / 2);
        Pause();
        Button(true);
        const Atom selection = Intern("XdndSelection"), uriList = Intern("text/uri-list");
        XSetSelectionOwner(display_, selection, source, CurrentTime);
        const std::vector<Atom> offered{uriList, Intern("text/plain"), Intern("UTF8_STRING"), Intern("STRING")};
        XChangeProperty(display_, source, Intern("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
        const Place over = PlaceOf(target);
        bool entered = false;
        constexpr int kSteps = 8;
        for (int step = 1; step <= kSteps; ++step) {
            const int px = from.x + (x - from.x) * step / kSteps, py = from.y + (y - from.y) * step / kSteps;
            MoveTo(px, py);
            Pause();
            if (px < over.x || py < over.y || px >= over.x + over.width || py >= over.y + over.height) continue;
            if (!entered) {
                // More than three types: the target reads them from the list (bit 0).
                SendDnd(target, "XdndEnter", {static_cast<long>(source), (5L << 24) | 1, 0, 0, 0});
                entered = true;
            }
            SendDnd(target, "XdndPosition",
                    {static_cast<long>(source), 0, (static_cast<long>(px) << 16) | py, CurrentTime,
                     static_cast<long>(Intern("XdndActionCopy"))});
            XEvent reply;
            if (!AwaitClientMessage("XdndStatus", reply)) return "no status came back";
            if (step == kSteps && !(reply.xclient.data.l[1] & 1)) return "the window refused the drop";
        }
        if (!entered) return "the pointer never reached the window";
        Button(false);
        SendDnd(target, "XdndDrop", {static_cast<long>(source), 0, CurrentTime, 0, 0});
        std::string list;
        for (const std::string& path : paths) list += FileUri(path) + "\r\n";
        return ServeUntilFinished(selection, uriList, list);
    }

    // The URI a file manager gives a local path: every byte but the unreserved ones and "/" as
    // %XX, so that spaces, "%" and UTF-8 letters arrive as the path's own bytes.
    static std::string FileUri(const std::string& path) {
        static const char kHex[] = "0123456789ABCDEF";
        std::string uri = "file://";
        for (const char c : path) {
            const auto byte = static_cast<unsigned char>(c);
            const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                               (byte >= '0' && byte <= '9') ||
                               std::string_view("-._~/").find(c) != std::string_view::npos;
            if (plain) {
                uri += c;
            } else {
                uri += '%';
                uri += kHex[byte >> 4];
                uri += kHex[byte & 0xF];
            }
        }
        return uri;
    }

private:
    Atom Intern(const char* name) { return XInternAtom(display_, name, False); }

    // The window of ours that drags files and asks for the clipboard: shown at the screen's
    // left edge (where the program's windows are not), left alone by window managers. It takes
    // the button's presses, so the pointer is its own while a button held on it is down.
    Window DragSource() {
        if (dragSource_) return dragSource_;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0x3366CC;
        attributes.event_mask = PropertyChangeMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
        dragSource_ =
            XCreateWindow(display_, DefaultRootWindow(display_), 8, 400, 48, 48, 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        XMapRaised(display_, dragSource_);
        XSync(display_, False);
        return dragSource_;
    }

    void Collect(Window parent, pid_t pid, int depth, std::vector<Window>& found) {
        Window root, parentOut, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, parent, &root, &parentOut, &children, &count)) return;
        for (unsigned i = 0; i < count; ++i) {
            if (PidOf(children[i]) == pid)
                found.push_back(children[i]);
            else if (depth < 3)  // a window manager's frames hold the windows one or two levels down
                Collect(children[i], pid, depth + 1, found);
        }
        if (children) XFree(children);
    }

    long PidOf(Window w) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(display_, w, Intern("_NET_WM_PID"), 0, 1, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) == Success &&
            data && count == 1)
            pid = static_cast<long>(reinterpret_cast<unsigned long*>(data)[0]);
        if (data) XFree(data);
        return pid;
    }

    void SendDnd(Window target, const char* message, const std::vector<long>& values) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = Intern(message);
        event.xclient.format = 32;
        for (std::size_t i = 0; i < values.size() && i < 5; ++i) event.xclient.data.l[i] = values[i];
        XSendEvent(display_, target, False, NoEventMask, &event);
        XSync(display_, False);
    }

    // Waits (generously) for the next X event of our connection.
    bool NextEvent(XEvent& event) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!XPending(display_)) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            poll(&connection, 1, 100);
        }
        XNextEvent(display_, &event);
        return true;
    }

    bool AwaitClientMessage(const char* message, XEvent& event) {
        const Atom wanted = Intern(message);
        while (NextEvent(event))
            if (event.type == ClientMessage && event.xclient.message_type == wanted) return true;
        return false;
    }

    // Tells the one who asked for a selection where its value lies (None: refused).
    void AnswerSelectionRequest(const XSelectionRequestEvent& request, Atom property) {
        XEvent answer{};
        answer.xselection.type = SelectionNotify;
        answer.xselection.requestor = request.requestor;
        answer.xselection.selection = request.selection;
        answer.xselection.target = request.target;
        answer.xselection.time = request.time;
        answer.xselection.property = property;
        XSendEvent(display_, request.requestor, False, NoEventMask, &answer);
        XSync(display_, False);
    }

    // Hands the list to whoever asks for the selection, until the target says it is done.
    std::string ServeUntilFinished(Atom selection, Atom uriList, const std::string& list) {
        const Atom finished = Intern("XdndFinished");
        XEvent event;
        while (NextEvent(event)) {
            if (event.type == ClientMessage && event.xclient.message_type == finished) return "";
            if (event.type != SelectionRequest || event.xselectionrequest.selection != selection) continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            if (request.target == uriList)
                XChangeProperty(display_, request.requestor, request.property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
            AnswerSelectionRequest(request, request.target == uriList ? request.property : None);
        }
        return "the drop never finished";
    }

    Display* display_;
    Window dragSource_ = 0;
    std::string offered_;  // the text put on the clipboard
};

}  // namespace parch::xdesktop
