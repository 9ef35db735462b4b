#pragma once
// Drives a real X server as a user would: synthetic pointer and keys through XTest, the
// program's windows found by their process id, their place and window-manager state read back,
// windows activated as a taskbar does, and files dragged in with the XDND protocol, from a drag
// source of our own. Include it after every header of ours: the X headers define names (None,
// Status, Bool...) that would clash with them.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <string>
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
    void Tap(KeySym sym) {
        Key(sym, true);
        Key(sym, false);
    }
    // A user's moment between two steps (SDL reads the pointer's position before a press).
    static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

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
    // Whether a window manager runs on the screen (it announces itself on the root window).
    bool WindowManagerRuns() {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        const bool announced = XGetWindowProperty(display_, DefaultRootWindow(display_),
                                                  Intern("_NET_SUPPORTING_WM_CHECK"), 0, 1, False, XA_WINDOW, &type,
                                                  &format, &count, &after, &data) == Success &&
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

    // ----- dragging files in -----

    // Drags the files from a drag source of ours onto the window at the screen point and drops
    // them there: the pointer goes there first, then the XDND exchange runs (enter, position,
    // status, drop, the selection's list of URIs, finished). Empty on success, else what failed.
    std::string DropFiles(Window target, int x, int y, const std::vector<std::string>& paths) {
        MoveTo(x, y);
        Pause();
        if (!dragSource_) {
            dragSource_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, 0);
            XSelectInput(display_, dragSource_, PropertyChangeMask);
        }
        const Atom selection = Intern("XdndSelection"), uriList = Intern("text/uri-list");
        XSetSelectionOwner(display_, selection, dragSource_, CurrentTime);
        SendDnd(target, "XdndEnter", {static_cast<long>(dragSource_), 5L << 24, static_cast<long>(uriList), 0, 0});
        SendDnd(target, "XdndPosition", {static_cast<long>(dragSource_), 0, (static_cast<long>(x) << 16) | y,
                                         CurrentTime, static_cast<long>(Intern("XdndActionCopy"))});
        XEvent reply;
        if (!AwaitClientMessage("XdndStatus", reply)) return "no status came back";
        if (!(reply.xclient.data.l[1] & 1)) return "the window refused the drop";
        SendDnd(target, "XdndDrop", {static_cast<long>(dragSource_), 0, CurrentTime, 0, 0});
        std::string list;
        for (const std::string& path : paths) list += "file://" + path + "\r\n";
        return ServeUntilFinished(selection, uriList, list);
    }

private:
    Atom Intern(const char* name) { return XInternAtom(display_, name, False); }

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

    // Hands the list to whoever asks for the selection, until the target says it is done.
    std::string ServeUntilFinished(Atom selection, Atom uriList, const std::string& list) {
        const Atom finished = Intern("XdndFinished");
        XEvent event;
        while (NextEvent(event)) {
            if (event.type == ClientMessage && event.xclient.message_type == finished) return "";
            if (event.type != SelectionRequest || event.xselectionrequest.selection != selection) continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent answer{};
            answer.xselection.type = SelectionNotify;
            answer.xselection.requestor = request.requestor;
            answer.xselection.selection = request.selection;
            answer.xselection.target = request.target;
            answer.xselection.time = request.time;
            answer.xselection.property = None;
            if (request.target == uriList) {
                XChangeProperty(display_, request.requestor, request.property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
                answer.xselection.property = request.property;
            }
            XSendEvent(display_, request.requestor, False, NoEventMask, &answer);
            XSync(display_, False);
        }
        return "the drop never finished";
    }

    Display* display_;
    Window dragSource_ = 0;
};

}  // namespace parch::xdesktop
