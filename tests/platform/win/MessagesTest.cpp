/*
 * Tests the queue of posted and sent messages: how filters pick posted messages and in what order,
 * when WM_QUIT arrives, the time and cursor stamps, and dispatch to destroyed windows. It also
 * covers sends between threads, which a thread must serve while it waits in SendMessage, in a
 * nested GetMessage loop or in WaitServingSentMessages. Each test creates windows and handlers
 * through rec and drives the virtual mouse and clock through display. WorkerWithWindow gives a
 * second thread its own window and message loop, so sends can go both ways between threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/platform/win/MessageRecorder.h"

namespace parch {
namespace {

using Lines = std::vector<std::string>;

// Adds nothing to test::RecorderTest; the tests use its rec and display members.
class Messages : public test::RecorderTest {};

TEST_F(Messages, PostedMessagesComeInOrderThroughFilters) {
    HWND a = rec.Create("a", WS_POPUP);
    HWND child = rec.Create("child", WS_CHILD, a, {0, 0, 5, 5});
    HWND b = rec.Create("b", WS_POPUP);
    PostMessage(b, WM_USER + 1, 0, 0);
    PostMessage(child, WM_USER + 2, 0, 0);
    PostMessage(nullptr, WM_USER + 3, 0, 0);  // a thread message
    PostMessage(a, WM_APP, 0, 0);
    MSG msg;
    // A window filter takes the window's children along.
    ASSERT_TRUE(PeekMessage(&msg, a, 0, 0, PM_NOREMOVE));
    // The window filter a matches child's message ahead of b's and the thread message, and
    // PM_NOREMOVE leaves it queued, so a later GetMessage still returns it.
    EXPECT_EQ(msg.message, WM_USER + 2u);
    // A filter on the message range alone finds a's WM_APP behind three earlier messages, whatever
    // their windows.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
    // The handle -1 as a filter matches only thread messages, those posted with a null window.
    ASSERT_TRUE(PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3u);
    EXPECT_EQ(msg.hwnd, nullptr);
    // What remains comes out in posting order: b's WM_USER + 1, then child's WM_USER + 2.
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    // A handle that names no window makes GetMessage return -1 instead of waiting.
    EXPECT_EQ(GetMessage(&msg, reinterpret_cast<HWND>(0x7FFFFFF0), 0, 0), -1);
}

TEST_F(Messages, QuitComesAfterPostedMessages) {
    // The quit is posted first but is still delivered only after the posted message.
    PostQuitMessage(7);
    PostMessage(nullptr, WM_USER, 0, 0);
    MSG msg;
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_USER);
    // GetMessage returns 0 for WM_QUIT and carries the exit code 7 in wParam; the quit is then
    // used up, as the empty peek after it shows.
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, MessageTimeAndPosition) {
    HWND a = rec.Create("a", WS_POPUP);
    // The mouse is moved to (300, 200) and the clock advanced before posting; nothing moves either
    // one afterwards, so msg.time equals the current tick count and the position packs to
    // MAKELONG(300, 200).
    display.MoveMouse(300, 200);
    display.AdvanceTime(25);
    PostMessage(a, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, WM_USER, WM_USER));
    EXPECT_EQ(msg.time, GetTickCount());
    EXPECT_EQ(GetMessageTime(), static_cast<LONG>(msg.time));
    EXPECT_EQ(GetMessagePos(), MAKELONG(300, 200));
}

TEST_F(Messages, DispatchGoesOnlyToLiveWindowsOfTheThread) {
    HWND a = rec.Create("a", WS_POPUP);
    PostMessage(a, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    DestroyWindow(a);
    rec.Clear();
    // msg still holds a's handle; once the window is destroyed, dispatch returns 0 and no
    // procedure runs, as the empty record shows.
    EXPECT_EQ(DispatchMessage(&msg), 0);
    EXPECT_TRUE(rec.Take().empty());
    EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// A thread with a window of its own and a message loop, ended by WM_QUIT.
class WorkerWithWindow {
public:
    // The thread registers a class, creates a message-only window, points it at an instance of
    // proc_ and then runs its loop; the constructor spins until hwnd_ is set, so Window() and the
    // destructor see a live window.
    explicit WorkerWithWindow(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> proc) : proc_(std::move(proc)) {
        thread_ = std::thread([this] {
            WNDPROC instance = MakeWindowProcInstance(proc_);
            WNDCLASSEX wc;
            wc.lpfnWndProc = &DefWindowProc;
            wc.lpszClassName = "WorkerWindow";
            RegisterClassEx(&wc);
            HWND h =
                CreateWindowEx(0, "WorkerWindow", "", WS_POPUP, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
            SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(instance));
            // The id is stored before hwnd_, so when the constructor's spin on hwnd_ ends,
            // threadId_ is already valid for the destructor.
            threadId_ = GetCurrentThreadId();
            hwnd_ = h;
            MSG msg;
            while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
            // The window is destroyed before its procedure instance is freed, because the window
            // still calls through that instance while it is being destroyed.
            DestroyWindow(h);
            FreeWindowProcInstance(instance);
        });
        while (!hwnd_) std::this_thread::yield();
    }
    ~WorkerWithWindow() {
        // WM_QUIT goes to the thread and WM_NULL to the window; since a quit comes after posted
        // messages, the WM_NULL is dispatched first and the loop then ends.
        PostThreadMessage(threadId_, WM_QUIT, 0, 0);
        PostMessage(hwnd_, WM_NULL, 0, 0);
        thread_.join();
    }
    HWND Window() const { return hwnd_; }

private:
    std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> proc_;
    std::thread thread_;
    // Both fields are atomic because the worker thread writes them while the constructing thread
    // reads them.
    std::atomic<HWND> hwnd_{nullptr};
    std::atomic<DWORD> threadId_{0};
};

TEST_F(Messages, SendingAcrossThreadsAndBackDoesNotDeadlock) {
    HWND gui = rec.Create("gui", WS_POPUP);
    DWORD guiThread = GetCurrentThreadId();
    std::atomic<bool> servedWhileWaiting{false};
    rec.SetHandler([&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 5) {
            // Records whether the GUI thread, which is blocked in its own SendMessage, ran this
            // handler as a sent message.
            servedWhileWaiting = InSendMessage() != 0;
            return 55;
        }
        return std::nullopt;
    });
    // The worker, serving a message from the GUI thread, sends one back to the GUI thread,
    // which is waiting in its own SendMessage meanwhile.
    WorkerWithWindow worker([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_USER) {
            EXPECT_TRUE(InSendMessage());
            EXPECT_NE(GetCurrentThreadId(), guiThread);
            // The nested send returns 55, so the worker answers 56.
            return SendMessage(gui, WM_USER + 5, 0, 0) + 1;
        }
        return 0;
    });
    EXPECT_EQ(SendMessage(worker.Window(), WM_USER, 0, 0), 56);
    EXPECT_TRUE(servedWhileWaiting);
    // Once the outer send has returned, the GUI thread is no longer inside a sent message.
    EXPECT_FALSE(InSendMessage());
}

TEST_F(Messages, WorkerSendIsServedInsideAModalLoop) {
    HWND gui = rec.Create("gui", WS_POPUP);
    std::atomic<int> answers{0};
    rec.SetHandler([&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 1) {
            // A modal loop inside a window procedure: it runs until its end is posted.
            MSG msg;
            while (GetMessage(&msg, nullptr, 0, 0) > 0) {
                if (msg.message == WM_USER + 2) break;
                DispatchMessage(&msg);
            }
            return 0;
        }
        if (m == WM_USER + 3) {
            EXPECT_TRUE(InSendMessage());
            // The third answer posts the end of the modal loop, so the outer SendMessage returns
            // only after all three sends from the worker are served.
            if (++answers == 3) PostMessage(h, WM_USER + 2, 0, 0);
            return static_cast<LRESULT>(wp * 2);
        }
        return std::nullopt;
    });
    std::vector<LRESULT> results;
    std::thread worker([&] {
        // Each send is answered with wParam doubled: 1, 2 and 3 give 2, 4 and 6.
        for (WPARAM i = 1; i <= 3; ++i) results.push_back(SendMessage(gui, WM_USER + 3, i, 0));
    });
    SendMessage(gui, WM_USER + 1, 0, 0);  // the modal loop
    worker.join();
    EXPECT_EQ(results, (std::vector<LRESULT>{2, 4, 6}));
}

// An on-screen display brings its input in whenever the GUI thread waits, so a message loop
// of any depth (here a modal one inside a window procedure) sees the user's input; the pump
// runs in intervals on the clock, never inside itself, and only for its own thread.
TEST_F(Messages, WaitingThreadPumpsItsDisplayInEveryMessageLoop) {
    HWND gui = rec.Create("gui", WS_POPUP);
    int pumps = 0;
    int nestedPumps = 0;
    bool inPump = false;
    // The pump peeks at the queue itself; if the waiting code called the pump again from inside
    // that peek, nestedPumps would count it.
    win::SetDisplayPump(GetCurrentThreadId(), [&] {
        if (inPump) ++nestedPumps;
        inPump = true;
        MSG peeked;
        PeekMessage(&peeked, nullptr, WM_USER + 50, WM_USER + 50, PM_NOREMOVE);
        if (++pumps == 3) PostMessage(gui, WM_USER + 2, 0, 0);  // the "user" ends the modal loop
        inPump = false;
    });
    bool modalEnded = false;
    rec.SetHandler([&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_USER + 1) return std::nullopt;
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_USER + 2) break;
            DispatchMessage(&msg);
        }
        modalEnded = true;
        return 0;
    });
    const DWORD before = GetTickCount();
    SendMessage(gui, WM_USER + 1, 0, 0);
    EXPECT_TRUE(modalEnded);
    EXPECT_EQ(pumps, 3);
    EXPECT_EQ(nestedPumps, 0);
    // Three pumps spaced one interval apart need at least two intervals of virtual time.
    EXPECT_GE(GetTickCount() - before, 2 * win::kDisplayPumpIntervalMs);

    // A pump of another thread is not this thread's business; an empty one is gone.
    win::SetDisplayPump(GetCurrentThreadId() + 1, [&] { ++pumps; });
    // A pump registered for another thread id must not run while this thread waits, so pumps stays
    // at 3.
    PostMessage(gui, WM_USER + 3, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    win::SetDisplayPump(0, {});
    EXPECT_EQ(pumps, 3);
}

TEST_F(Messages, WaitingForAWorkerServesItsSends) {
    HWND gui = rec.Create("gui", WS_POPUP);
    DWORD guiThread = GetCurrentThreadId();
    // The wait serves only sent messages, so this posted message is still the first one peeked
    // afterwards.
    PostMessage(gui, WM_USER + 9, 0, 0);  // stays queued through the wait
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        // The worker needs the GUI thread twice before it can finish.
        SendMessage(gui, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("step 1"));
        SendMessage(gui, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("step 2"));
        finished = true;
        // Wakes the GUI thread so the wait checks the predicate again after finished is set.
        WakeThread(guiThread);
    });
    EXPECT_TRUE(WaitServingSentMessages([&] { return finished.load(); }, INFINITE));
    worker.join();
    char text[16];
    GetWindowText(gui, text, sizeof text);
    EXPECT_STREQ(text, "step 2");
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 9u);
    // With a time limit on the virtual clock, an unfinished wait gives up when time runs out.
    std::uint64_t before = GetTickCount64();
    // The predicate never holds, so the wait returns false; the clock moving by exactly 250 shows
    // the wait jumps straight to its limit.
    EXPECT_FALSE(WaitServingSentMessages([] { return false; }, 250));
    EXPECT_EQ(GetTickCount64() - before, 250u);
}

TEST_F(Messages, AWakeBetweenTheCheckAndTheWaitIsNotLost) {
    DWORD guiThread = GetCurrentThreadId();
    int checks = 0;
    bool finished = false;
    // The first check sees "not yet"; the work finishes and wakes the waiter before it sleeps.
    auto done = [&] {
        if (++checks == 1) {
            // The thread is joined inside the first check, so the wake happens before the waiter
            // can sleep; if the wake were lost, the wait would run to its 1000 limit and move the
            // clock.
            std::thread([&] {
                finished = true;
                WakeThread(guiThread);
            }).join();
            return false;
        }
        return finished;
    };
    std::uint64_t before = GetTickCount64();
    EXPECT_TRUE(WaitServingSentMessages(done, 1000));
    EXPECT_EQ(GetTickCount64(), before);
}

TEST_F(Messages, CrossThreadCallsRunOnTheWindowsThread) {
    HWND gui = rec.Create("gui", WS_POPUP);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // This call runs on the GUI thread, so the worker waits until the GUI loop below serves
        // it, and only then posts WM_USER and sets done.
        SetWindowPos(gui, nullptr, 5, 6, 70, 80, SWP_NOZORDER | SWP_NOACTIVATE);
        PostMessage(gui, WM_USER, 0, 0);
        done = true;
    });
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        DispatchMessage(&msg);
        if (msg.message == WM_USER) break;
    }
    worker.join();
    EXPECT_TRUE(done);
    RECT r;
    GetWindowRect(gui, &r);
    // The new position (5, 6) plus the size 70 x 80 gives right 75 and bottom 86.
    EXPECT_EQ(r, (RECT{5, 6, 75, 86}));
}

TEST_F(Messages, SenderIsReleasedWhenTheTargetThreadEnds) {
    std::atomic<HWND> target{nullptr};
    std::atomic<bool> stop{false};
    std::thread owner([&] {
        WNDCLASSEX wc;
        wc.lpfnWndProc = &DefWindowProc;
        wc.lpszClassName = "Abandoned";
        RegisterClassEx(&wc);
        target = CreateWindowEx(0, "Abandoned", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        while (!stop) std::this_thread::yield();  // never reads its queue
    });
    while (!target) std::this_thread::yield();
    // The owner never reads its queue, so this send can end only when the owner thread exits; it
    // then returns 0, and the window goes away with the thread.
    std::thread sender([&] { EXPECT_EQ(SendMessage(target, WM_USER, 0, 0), 0); });
    stop = true;
    owner.join();
    sender.join();
    EXPECT_FALSE(IsWindow(target));
}

}  // namespace
}  // namespace parch
