/*
 * Records, as text lines, each message the recorder's window procedure receives and each CBT hook
 * event on the thread, so tests can compare whole sequences. Constructing a MessageRecorder
 * registers two window classes and installs the hook. It also becomes the single instance that the
 * static Proc and Hook reach; destroying it unhooks and leaves Proc with default handling only. A
 * name given by NameNext is attached at the next HCBT_CREATEWND, before the window's first
 * message, so all its lines carry it. RecorderTest pairs a headless display with a recorder and
 * destroys the thread's windows after each test.
 */
#pragma once
// A window class whose procedure writes down every message it gets, and a WH_CBT hook that
// writes down what it sees, as readable lines ("top WM_CREATE", "hook CREATEWND top"), so that
// tests can compare whole sequences.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display/HeadlessDisplay.h"
#include "platform/win/WinApi.h"

namespace parch::test {

class MessageRecorder {
public:
    // Called before the default handling; an answer replaces it.
    using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

    static constexpr const char* kClass = "Recorder";
    static constexpr const char* kDoubleClickClass = "RecorderDbl";

    // The newest recorder takes over the instance. Both classes share Proc and differ only in
    // CS_DBLCLKS, so only windows of the second get double-click messages.
    MessageRecorder() {
        Instance() = this;
        for (const char* name : {kClass, kDoubleClickClass}) {
            WNDCLASSEX wc;
            wc.lpfnWndProc = &Proc;
            wc.lpszClassName = name;
            // The loop runs over the two constants themselves, so comparing pointers tells the
            // classes apart.
            wc.style = name == kDoubleClickClass ? CS_DBLCLKS : 0;
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
            RegisterClassEx(&wc);
        }
        hook_ = SetWindowsHookEx(WH_CBT, &Hook, nullptr, GetCurrentThreadId());
        // Painting is recorded only by the tests that watch it.
        ignored_ = {WM_NCHITTEST, WM_SETCURSOR, WM_GETICON,    WM_GETTEXT, WM_GETTEXTLENGTH,
                    WM_NCPAINT,   WM_PAINT,     WM_ERASEBKGND, WM_PRINT,   WM_PRINTCLIENT};
    }
    ~MessageRecorder() {
        // Once the instance is null, messages still reaching Proc go straight to DefWindowProc.
        UnhookWindowsHookEx(hook_);
        Instance() = nullptr;
    }

    // The next window created gets this name in the record.
    void NameNext(const std::string& name) {
        std::lock_guard guard(mutex_);
        pending_ = name;
    }
    // Names a window made without NameNext, such as one created by system code.
    void Name(HWND hwnd, const std::string& name) {
        std::lock_guard guard(mutex_);
        names_[hwnd] = name;
    }
    // r gives left, top, right and bottom, turned into a size: the default {10, 20, 210, 170}
    // makes a 200 by 150 window at 10, 20.
    HWND Create(const std::string& name, DWORD style, HWND parent = nullptr, RECT r = {10, 20, 210, 170},
                DWORD exStyle = 0, const char* cls = kClass) {
        NameNext(name);
        return CreateWindowEx(exStyle, cls, name.c_str(), style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                              parent, nullptr, nullptr, nullptr);
    }
    void SetHandler(Handler handler) {
        std::lock_guard guard(mutex_);
        handler_ = std::move(handler);
    }
    void Ignore(UINT message) {
        std::lock_guard guard(mutex_);
        ignored_.insert(message);
    }
    void Watch(UINT message) {
        std::lock_guard guard(mutex_);
        ignored_.erase(message);
    }

    std::vector<std::string> Take() {
        std::lock_guard guard(mutex_);
        // Hands back everything recorded so far and leaves the record empty.
        return std::exchange(lines_, {});
    }
    void Clear() { Take(); }

private:
    static MessageRecorder*& Instance() {
        static MessageRecorder* instance = nullptr;
        return instance;
    }

    // Callers hold the mutex; a window with no name shows as "?".
    std::string NameOf(HWND hwnd) {
        auto it = names_.find(hwnd);
        return it == names_.end() ? "?" : it->second;
    }

    // Turns a message into the tail of its line: for example, WM_LBUTTONDOWN with lp holding 5 and
    // 7 reads "WM_LBUTTONDOWN 5,7".
    static std::string MessageText(UINT m, WPARAM wp, LPARAM lp) {
        static const std::map<UINT, const char*> kNames{
            {WM_CREATE, "WM_CREATE"},
            {WM_DESTROY, "WM_DESTROY"},
            {WM_MOVE, "WM_MOVE"},
            {WM_SIZE, "WM_SIZE"},
            {WM_ACTIVATE, "WM_ACTIVATE"},
            {WM_SETFOCUS, "WM_SETFOCUS"},
            {WM_KILLFOCUS, "WM_KILLFOCUS"},
            {WM_ENABLE, "WM_ENABLE"},
            {WM_SETTEXT, "WM_SETTEXT"},
            {WM_CLOSE, "WM_CLOSE"},
            {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
            {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
            {WM_CANCELMODE, "WM_CANCELMODE"},
            {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
            {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
            {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
            {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
            {WM_STYLECHANGING, "WM_STYLECHANGING"},
            {WM_STYLECHANGED, "WM_STYLECHANGED"},
            {WM_NCCREATE, "WM_NCCREATE"},
            {WM_NCDESTROY, "WM_NCDESTROY"},
            {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
            {WM_NCACTIVATE, "WM_NCACTIVATE"},
            {WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
            {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
            {WM_TIMER, "WM_TIMER"},
            {WM_KEYDOWN, "WM_KEYDOWN"},
            {WM_KEYUP, "WM_KEYUP"},
            {WM_CHAR, "WM_CHAR"},
            {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
            {WM_SYSKEYUP, "WM_SYSKEYUP"},
            {WM_SYSCHAR, "WM_SYSCHAR"},
            {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
            {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
            {WM_LBUTTONUP, "WM_LBUTTONUP"},
            {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
            {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
            {WM_RBUTTONUP, "WM_RBUTTONUP"},
            {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
            {WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"},
            {WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"},
            {WM_NCLBUTTONUP, "WM_NCLBUTTONUP"},
            {WM_NCLBUTTONDBLCLK, "WM_NCLBUTTONDBLCLK"},
            {WM_MOUSELEAVE, "WM_MOUSELEAVE"},
            {WM_MOUSEHOVER, "WM_MOUSEHOVER"},
            {WM_SETCURSOR, "WM_SETCURSOR"},
            {WM_NCHITTEST, "WM_NCHITTEST"},
            {WM_SETFONT, "WM_SETFONT"},
            {WM_SETICON, "WM_SETICON"},
            {WM_USER, "WM_USER"},
            {WM_CHILDACTIVATE, "WM_CHILDACTIVATE"},
            {WM_SETTINGCHANGE, "WM_SETTINGCHANGE"},
            {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
            {WM_PAINT, "WM_PAINT"},
            {WM_NCPAINT, "WM_NCPAINT"},
            {WM_ERASEBKGND, "WM_ERASEBKGND"},
            {WM_PRINT, "WM_PRINT"},
            {WM_PRINTCLIENT, "WM_PRINTCLIENT"},
            {WM_SETREDRAW, "WM_SETREDRAW"},
        };
        auto it = kNames.find(m);
        std::string text = it != kNames.end() ? it->second : "0x" + std::to_string(m);
        // GET_X_LPARAM and GET_Y_LPARAM are signed, so points left of or above the origin show as
        // negative.
        auto point = [&] { return std::to_string(GET_X_LPARAM(lp)) + "," + std::to_string(GET_Y_LPARAM(lp)); };
        // The low word of lp as a signed 16-bit value, which for these messages is the hit-test
        // code.
        auto low = [&] { return std::to_string(static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lp)))); };
        if ((m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK)) return text + " " + point();
        if (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK) return text + " ht" + std::to_string(wp) + " " + point();
        switch (m) {
            case WM_SETCURSOR:
            case WM_MOUSEACTIVATE: return text + " ht" + low();
            // The wheel delta is the signed high word of wp, so a turn toward the user reads -120.
            case WM_MOUSEWHEEL: return text + " " + std::to_string(static_cast<std::int16_t>(HIWORD(wp)));
            case WM_KEYDOWN:
            case WM_KEYUP:
            case WM_SYSKEYDOWN:
            case WM_SYSKEYUP: return text + " " + std::to_string(wp);
            case WM_SHOWWINDOW:
            case WM_NCACTIVATE:
            case WM_ACTIVATEAPP:
            case WM_SIZE:
            case WM_NCCALCSIZE:
            case WM_ENABLE: return text + " " + std::to_string(wp);
            case WM_ACTIVATE:
            case WM_PARENTNOTIFY: return text + " " + std::to_string(LOWORD(wp));
            case WM_CHAR:
            case WM_SYSCHAR:
                // Characters below 128 appear as themselves, as in "WM_CHAR a"; others appear as
                // their number.
                return text + " " + (wp < 128 ? std::string(1, static_cast<char>(wp)) : std::to_string(wp));
            default: return text;
        }
    }

    static LRESULT Proc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
        MessageRecorder* self = Instance();
        if (!self) return DefWindowProc(hwnd, m, wp, lp);
        Handler handler;
        {
            std::lock_guard guard(self->mutex_);
            if (!self->ignored_.count(m)) self->lines_.push_back(self->NameOf(hwnd) + " " + MessageText(m, wp, lp));
            // The handler is copied under the lock and called outside it. It may then create
            // windows or send messages that re-enter Proc without blocking on the mutex, which is
            // not recursive.
            handler = self->handler_;
        }
        if (handler)
            if (auto answer = handler(hwnd, m, wp, lp)) return *answer;
        return DefWindowProc(hwnd, m, wp, lp);
    }

    static LRESULT Hook(int code, WPARAM wp, LPARAM lp) {
        MessageRecorder* self = Instance();
        // The next hook runs first and its answer is returned unchanged, so recording never alters
        // creation or activation.
        LRESULT next = CallNextHookEx(nullptr, code, wp, lp);
        if (!self) return next;
        static const std::map<int, const char*> kCodes{{HCBT_CREATEWND, "CREATEWND"}, {HCBT_DESTROYWND, "DESTROYWND"},
                                                       {HCBT_ACTIVATE, "ACTIVATE"},   {HCBT_SETFOCUS, "SETFOCUS"},
                                                       {HCBT_MINMAX, "MINMAX"},       {HCBT_MOVESIZE, "MOVESIZE"}};
        auto hwnd = reinterpret_cast<HWND>(wp);
        std::lock_guard guard(self->mutex_);
        // The pending name is used once, by the first window created after NameNext, whatever its
        // class.
        if (code == HCBT_CREATEWND && self->pending_) {
            self->names_[hwnd] = *self->pending_;
            self->pending_.reset();
        }
        auto it = kCodes.find(code);
        if (it != kCodes.end()) self->lines_.push_back(std::string("hook ") + it->second + " " + self->NameOf(hwnd));
        return next;
    }

    std::mutex mutex_;
    std::vector<std::string> lines_;
    std::map<HWND, std::string> names_;
    std::optional<std::string> pending_;
    // Messages left out of the record; Ignore adds to it and Watch removes from it.
    std::set<UINT> ignored_;
    Handler handler_;
    HHOOK hook_ = nullptr;
};

// Destroys every window a test leaves behind and empties the thread's queue.
inline void DestroyAllWindows() {
    std::vector<HWND> all;
    // Top-level windows are collected first and destroyed only after the enumeration ends.
    EnumWindows(
        [](HWND h, LPARAM lp) {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return BOOL{1};
        },
        reinterpret_cast<LPARAM>(&all));
    for (HWND h : all)
        if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) DestroyWindow(h);
    MSG msg;
    // Drains posted messages, such as a script cue never delivered, so they cannot reach the next
    // test.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {}
}

// A test on the headless display with a recorder; whatever windows it leaves are destroyed.
class RecorderTest : public ::testing::Test {
protected:
    // Declared before rec, so the display exists when the recorder registers its classes and
    // outlives the recorder.
    HeadlessDisplay display;
    MessageRecorder rec;
    void TearDown() override { DestroyAllWindows(); }
};

// A window's rectangle on the screen.
inline RECT WindowRect(HWND h) {
    // Zeroed, so a failing GetWindowRect gives an empty rectangle; the coordinates are screen
    // coordinates.
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}

}  // namespace parch::test
