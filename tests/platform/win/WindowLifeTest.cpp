/*
 * Tests how windows are created, shown and destroyed, using the fixture's rec member. rec creates
 * windows of the recorder class and logs each message and CBT hook event as a "name MESSAGE args"
 * line. Take returns the lines logged since the last Take or Clear, and each test compares them
 * with an exact expected order. Some tests install their own CBT hooks or a per-message handler
 * through rec.SetHandler. File-scope globals hold hook handles, a saved window procedure and call
 * logs, and the tests that use them reset them first.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/platform/win/MessageRecorder.h"

namespace parch {
namespace {

using Lines = std::vector<std::string>;

// Adds nothing to RecorderTest; every test reaches the recorder through the inherited rec.
class WindowLife : public test::RecorderTest {};

// An overlapped window gets WM_GETMINMAXINFO before WM_NCCREATE and gets no WM_SIZE or WM_MOVE
// while it is created hidden.
TEST_F(WindowLife, OverlappedWindowCreationWaitsWithSizeAndMoveUntilShown) {
    HWND top = rec.Create("top", WS_OVERLAPPEDWINDOW);
    ASSERT_TRUE(top);
    EXPECT_EQ(rec.Take(), (Lines{"hook CREATEWND top", "top WM_GETMINMAXINFO", "top WM_NCCREATE", "top WM_NCCALCSIZE 0",
                                 "top WM_CREATE"}));
    // Activation and focus arrive between WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED, and the
    // deferred WM_SIZE and WM_MOVE come last.
    ShowWindow(top, SW_SHOW);
    EXPECT_EQ(rec.Take(),
              (Lines{"top WM_SHOWWINDOW 1", "top WM_WINDOWPOSCHANGING", "hook ACTIVATE top", "top WM_ACTIVATEAPP 1",
                     "top WM_NCACTIVATE 1", "top WM_ACTIVATE 1", "hook SETFOCUS top", "top WM_SETFOCUS",
                     "top WM_WINDOWPOSCHANGED", "top WM_SIZE 0", "top WM_MOVE"}));
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), top);
}

TEST_F(WindowLife, ChildCreationSendsSizeMoveAndNotifiesParentChain) {
    HWND top = rec.Create("top", WS_OVERLAPPEDWINDOW);
    HWND mid = rec.Create("mid", WS_CHILD | WS_VISIBLE, top, {0, 0, 100, 100});
    // Drops the lines for top and mid, so the next Take holds only what creating leaf produced.
    rec.Clear();
    HWND leaf = rec.Create("leaf", WS_CHILD, mid, {5, 5, 50, 50});
    ASSERT_TRUE(leaf);
    // A child gets WM_SIZE and WM_MOVE during creation. WM_PARENTNOTIFY 1 (WM_CREATE) then climbs
    // the chain, nearest parent first.
    EXPECT_EQ(rec.Take(), (Lines{"hook CREATEWND leaf", "leaf WM_NCCREATE", "leaf WM_NCCALCSIZE 0", "leaf WM_CREATE",
                                 "leaf WM_SIZE 0", "leaf WM_MOVE", "mid WM_PARENTNOTIFY 1", "top WM_PARENTNOTIFY 1"}));
    EXPECT_EQ(GetParent(leaf), mid);
    EXPECT_TRUE(IsChild(top, leaf));
    char name[32];
    // The count excludes the terminator, so "leaf" gives 4.
    EXPECT_EQ(GetWindowText(leaf, name, sizeof name), 4);
    EXPECT_STREQ(name, "leaf");
}

TEST_F(WindowLife, NoParentNotifyStopsTheNotification) {
    HWND top = rec.Create("top", WS_OVERLAPPEDWINDOW);
    rec.Clear();
    rec.Create("quiet", WS_CHILD, top, {0, 0, 10, 10}, WS_EX_NOPARENTNOTIFY);
    // Each recorded line is checked, so the test fails if top gets the create notification
    // anywhere in the sequence.
    for (const auto& line : rec.Take()) EXPECT_NE(line, "top WM_PARENTNOTIFY 1");
}

LRESULT CALLBACK_Subclassed(HWND hwnd, UINT m, WPARAM wp, LPARAM lp);
WNDPROC gOriginal = nullptr;
std::vector<UINT> gSubclassSeen;
// Logs each message id and then forwards it to the procedure saved in gOriginal. The hook must set
// gOriginal before the first message arrives.
LRESULT CALLBACK_Subclassed(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
    gSubclassSeen.push_back(m);
    return CallWindowProc(gOriginal, hwnd, m, wp, lp);
}

// Runs at HCBT_CREATEWND, before the window sees any message. It acts only on recorder windows
// that have no parent, checked both in the create record and through GetParent.
LRESULT SubclassingHook(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_CREATEWND) {
        auto hwnd = reinterpret_cast<HWND>(wp);
        auto* cbt = reinterpret_cast<CBT_CREATEWND*>(lp);
        char cls[64];
        // The handle works already: class, parent, properties and the procedure.
        if (GetClassName(hwnd, cls, sizeof cls) && std::string(cls) == "Recorder" && cbt->lpcs->hwndParent == nullptr &&
            GetParent(hwnd) == nullptr) {
            SetProp(hwnd, "seen", reinterpret_cast<void*>(1));
            gOriginal = reinterpret_cast<WNDPROC>(
                SetWindowLongPtr(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CALLBACK_Subclassed)));
            cbt->lpcs->cx = 333;  // the creator's record can be changed here
        }
    }
    // Lets the later hooks in the chain run, including the recorder's own.
    return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(WindowLife, HookSeesUsableHandleBeforeNcCreate) {
    // The global keeps its contents across tests, so it is emptied here first.
    gSubclassSeen.clear();
    HHOOK hook = SetWindowsHookEx(WH_CBT, &SubclassingHook, nullptr, GetCurrentThreadId());
    HWND top = rec.Create("top", WS_POPUP);
    // Unhooked at once so later windows in this test are not subclassed.
    UnhookWindowsHookEx(hook);
    ASSERT_TRUE(top);
    EXPECT_EQ(GetProp(top, "seen"), reinterpret_cast<void*>(1));
    ASSERT_GE(gSubclassSeen.size(), 3u);
    // The subclass procedure saw WM_NCCREATE first, so the swap in the hook took effect before any
    // message. A WS_POPUP window gets no WM_GETMINMAXINFO before it.
    EXPECT_EQ(gSubclassSeen[0], WM_NCCREATE);
    EXPECT_EQ(gSubclassSeen[1], WM_NCCALCSIZE);
    EXPECT_EQ(gSubclassSeen[2], WM_CREATE);
    RECT r;
    GetWindowRect(top, &r);
    // The width is the 333 the hook wrote into cx, not the size rec asked for.
    EXPECT_EQ(r.right - r.left, 333);
}

LRESULT RefusingHook(int code, WPARAM wp, LPARAM lp) {
    // A nonzero return at HCBT_CREATEWND makes CreateWindow fail before any message is sent.
    if (code == HCBT_CREATEWND) return 1;
    return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(WindowLife, RefusedCreationsLeaveNoWindow) {
    HHOOK hook = SetWindowsHookEx(WH_CBT, &RefusingHook, nullptr, 0);
    EXPECT_EQ(rec.Create("a", WS_POPUP), nullptr);
    UnhookWindowsHookEx(hook);
    rec.Clear();

    // WM_CREATE returning -1 fails creation after WM_NCCREATE, but the window still gets
    // WM_DESTROY and WM_NCDESTROY.
    rec.SetHandler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_CREATE) return -1;
        return std::nullopt;
    });
    EXPECT_EQ(rec.Create("b", WS_POPUP), nullptr);
    EXPECT_EQ(rec.Take(), (Lines{"hook CREATEWND b", "b WM_NCCREATE", "b WM_NCCALCSIZE 0", "b WM_CREATE",
                                 "b WM_DESTROY", "b WM_NCDESTROY"}));
    rec.SetHandler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // WM_NCCREATE returning 0 stops earlier: no WM_NCCALCSIZE, WM_CREATE or WM_DESTROY, only
        // WM_NCDESTROY.
        if (m == WM_NCCREATE) return 0;
        return std::nullopt;
    });
    EXPECT_EQ(rec.Create("c", WS_POPUP), nullptr);
    EXPECT_EQ(rec.Take(), (Lines{"hook CREATEWND c", "c WM_NCCREATE", "c WM_NCDESTROY"}));
    // No window of the recorder class exists, so none of the three refused creations left a window
    // behind.
    EXPECT_FALSE(FindWindow(test::MessageRecorder::kClass, nullptr));
}

TEST_F(WindowLife, ExtremePlacementsAreKeptInRange) {
    HWND far = rec.Create("far", WS_POPUP, nullptr, {0, 0, 10, 10});
    // x + width would overflow int. The checks below require a positive left, right not below
    // left, and a height of -5 clamped to zero.
    SetWindowPos(far, nullptr, INT32_MAX, INT32_MIN, INT32_MAX, -5, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT r;
    GetWindowRect(far, &r);
    EXPECT_GT(r.left, 0);
    EXPECT_GE(r.right, r.left);
    EXPECT_EQ(r.bottom, r.top);  // a negative size is none
    HWND child = rec.Create("child", WS_CHILD, far, {0, 0, 10, 10});
    // A client point a quarter of INT32_MAX to the right, inside a parent placed far right, must
    // map to a positive screen x rather than wrapping.
    POINT p{INT32_MAX / 4, 0};
    ClientToScreen(child, &p);
    EXPECT_GT(p.x, 0);
}

std::vector<std::string> gHookCalls;
HHOOK gFirst = nullptr;
HHOOK gSecond = nullptr;
// Passes its own handle to CallNextHookEx, so the chain continues from this hook.
LRESULT FirstHook(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_CREATEWND) gHookCalls.push_back("first");
    return CallNextHookEx(gFirst, code, wp, lp);
}
LRESULT SecondHook(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_CREATEWND) {
        gHookCalls.push_back("second");
        // Removing the hook after this one, and this one itself, while the chain runs.
        UnhookWindowsHookEx(gFirst);
        UnhookWindowsHookEx(gSecond);
    }
    // gSecond is already unhooked here, yet the call must still reach the hooks that remain.
    return CallNextHookEx(gSecond, code, wp, lp);
}

TEST_F(WindowLife, HooksRunNewestFirstAndMayLeaveWhileRunning) {
    gHookCalls.clear();
    gFirst = SetWindowsHookEx(WH_CBT, &FirstHook, nullptr, GetCurrentThreadId());
    gSecond = SetWindowsHookEx(WH_CBT, &SecondHook, nullptr, GetCurrentThreadId());
    rec.Clear();
    ASSERT_TRUE(rec.Create("a", WS_POPUP));
    // Only "second" is logged: the newer hook ran first and removed FirstHook before the chain
    // reached it.
    EXPECT_EQ(gHookCalls, (std::vector<std::string>{"second"}));
    // The recorder's own hook, installed before both, still ran after them.
    EXPECT_EQ(rec.Take().front(), "hook CREATEWND a");
    rec.Create("b", WS_POPUP);
    // Both hooks are gone, so creating b adds no call.
    EXPECT_EQ(gHookCalls.size(), 1u);
    // Unhooking a handle that is already removed fails.
    EXPECT_FALSE(UnhookWindowsHookEx(gFirst));
    // 99 is not a hook type, so no hook is installed.
    EXPECT_EQ(SetWindowsHookEx(99, &FirstHook, nullptr, 0), nullptr);
}

TEST_F(WindowLife, CreationErrors) {
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    // A WS_CHILD window with no parent is rejected and sets its own error code.
    EXPECT_EQ(rec.Create("orphan", WS_CHILD), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
}

TEST_F(WindowLife, DestroyingAFocusedChild) {
    HWND top = rec.Create("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND child = rec.Create("child", WS_CHILD | WS_VISIBLE, top, {0, 0, 50, 50});
    SetFocus(child);
    rec.Clear();
    DestroyWindow(child);
    // WM_PARENTNOTIFY 2 (WM_DESTROY) comes first, then the child is hidden and focus moves to the
    // parent, all before the child gets WM_DESTROY.
    EXPECT_EQ(rec.Take(), (Lines{"hook DESTROYWND child", "top WM_PARENTNOTIFY 2", "child WM_SHOWWINDOW 0",
                                 "child WM_WINDOWPOSCHANGING", "child WM_WINDOWPOSCHANGED", "hook SETFOCUS top",
                                 "child WM_KILLFOCUS", "top WM_SETFOCUS", "child WM_DESTROY", "child WM_NCDESTROY"}));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(GetFocus(), top);
}

TEST_F(WindowLife, DestroyingTheActiveWindowActivatesTheNext) {
    HWND a = rec.Create("a", WS_POPUP | WS_VISIBLE);
    HWND b = rec.Create("b", WS_POPUP | WS_VISIBLE);
    ASSERT_EQ(GetActiveWindow(), b);
    rec.Clear();
    DestroyWindow(b);
    // b is deactivated and a activated and focused while b still exists; only then does b get
    // WM_DESTROY.
    EXPECT_EQ(rec.Take(),
              (Lines{"hook DESTROYWND b", "b WM_SHOWWINDOW 0", "b WM_WINDOWPOSCHANGING", "b WM_WINDOWPOSCHANGED",
                     "hook ACTIVATE a", "b WM_NCACTIVATE 0", "b WM_ACTIVATE 0", "a WM_WINDOWPOSCHANGING",
                     "a WM_WINDOWPOSCHANGED", "a WM_NCACTIVATE 1", "a WM_ACTIVATE 1", "hook SETFOCUS a",
                     "b WM_KILLFOCUS", "a WM_SETFOCUS", "b WM_DESTROY", "b WM_NCDESTROY"}));
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    DestroyWindow(a);
    // Destroying the last window leaves neither an active window nor focus.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowLife, DestroyGoesDownForWmDestroyAndUpForWmNcDestroy) {
    HWND top = rec.Create("top", WS_POPUP);
    HWND a = rec.Create("a", WS_CHILD, top, {0, 0, 10, 10});
    rec.Create("a1", WS_CHILD, a, {0, 0, 5, 5});
    rec.Create("b", WS_CHILD, top, {0, 0, 10, 10});
    HWND owned = rec.Create("owned", WS_POPUP, top);
    rec.Clear();
    DestroyWindow(top);
    // The owned popup is destroyed completely before top. WM_DESTROY then goes parent first and
    // depth-first (top, a, a1, b), WM_NCDESTROY goes children first (a1, a, b, top), and the hook
    // reports only top and owned.
    EXPECT_EQ(rec.Take(),
              (Lines{"hook DESTROYWND top", "hook DESTROYWND owned", "owned WM_DESTROY", "owned WM_NCDESTROY",
                     "top WM_DESTROY", "a WM_DESTROY", "a1 WM_DESTROY", "b WM_DESTROY", "a1 WM_NCDESTROY",
                     "a WM_NCDESTROY", "b WM_NCDESTROY", "top WM_NCDESTROY"}));
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(IsWindow(owned));
}

TEST_F(WindowLife, DestroyRules) {
    HWND top = rec.Create("top", WS_POPUP);
    // A window may only be destroyed by its own thread.
    BOOL fromOther = 1;
    // join makes sure fromOther is written before it is checked.
    std::thread([&] { fromOther = DestroyWindow(top); }).join();
    EXPECT_FALSE(fromOther);
    EXPECT_TRUE(IsWindow(top));
    // Destroying from inside its own WM_DESTROY does not start over.
    rec.SetHandler([](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_DESTROY) DestroyWindow(h);
        return std::nullopt;
    });
    rec.Clear();
    EXPECT_TRUE(DestroyWindow(top));
    EXPECT_EQ(rec.Take(), (Lines{"hook DESTROYWND top", "top WM_DESTROY", "top WM_NCDESTROY"}));
    // The handle is already gone, so a second destroy fails.
    EXPECT_FALSE(DestroyWindow(top));
}

}  // namespace
}  // namespace parch
