/*
 * Runs the application window and the message loop. The constructor makes this object the global
 * Application, creates a TScreen when none exists, and sends exceptions that escape event handlers
 * to HandleException. The hidden window is made lazily by Initialize, and its window procedure
 * passes each message to the hooks and then to WndProc. Run, HandleMessage and ProcessMessages all
 * go through ProcessMessage, which lets the forms link see each message before translation and
 * dispatch, and through Idle, which waits once the idle work is done.
 */
#include "framework/Application.h"

#include <algorithm>
#include <cstdio>

#include "base/Exceptions.h"
#include "framework/Forms.h"
#include "framework/Screen.h"
#include "framework/Thread.h"
#include "platform/win/WinApi.h"

namespace parch {

// Each constructor sets it, and only the destructor of the object it points to clears it.
TApplication* Application = nullptr;

namespace {

constexpr const char* kApplicationClass = "TApplication";

void RegisterApplicationClass() {
    WNDCLASSEX wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = kApplicationClass;
    RegisterClassEx(&wc);  // fails harmlessly when registered before
}

// Travels to FindOwnedWindow through the LPARAM of EnumWindows. found stays null when no window
// matches.
struct OwnedWindows {
    HWND owner;
    HWND found = nullptr;
};

// The first visible, enabled window in z-order that the application window owns.
BOOL FindOwnedWindow(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<OwnedWindows*>(param);
    if (!IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) return 1;
    // The whole owner chain is walked, so a window owned by a form that the application window
    // owns also counts.
    for (HWND o = GetWindow(hwnd, GW_OWNER); o; o = GetWindow(o, GW_OWNER)) {
        if (o == search->owner) {
            search->found = hwnd;
            return 0;
        }
    }
    return 1;
}

}  // namespace

TApplication::TApplication(TComponent* owner) : TComponent(owner) {
    // Only the first application creates a screen, with this object as its owner.
    if (!Screen) ownScreen_ = new TScreen(this);
    Application = this;
    SetApplicationExceptionHandler([this](TObject* sender) { HandleException(sender); });
}

TApplication::~TApplication() {
    if (TThread::IsMainThread()) ShutdownThreads();
    HideWindowBeforeTheForms();
    DestroyComponents();
    if (Application == this) {
        Application = nullptr;
        SetApplicationExceptionHandler(nullptr);
    }
    if (handle_) {
        DestroyWindow(handle_);
        FreeWindowProcInstance(windowProc_);
    }
    // A quit request nobody read would end the next loop of this thread at once.
    MSG msg;
    // Only the thread that made the window removes the message, because PeekMessage reads the
    // calling thread's queue.
    if (guiThreadId_ == GetCurrentThreadId()) PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// The program leaves with its main form on the screen: the application window is hidden while
// the forms still stand, so that hooks hear the program go and may still take the main form off
// the screen their way (the skin manager fades it out). The window stands hidden while the
// program runs (nothing of it belongs on the screen), so it is shown first, without activation,
// beneath every other window.
void TApplication::HideWindowBeforeTheForms() {
    // Does nothing unless the window exists and a main form is really on the screen.
    if (!handle_ || !mainForm_ || !mainForm_->HandleAllocated() || !IsWindowVisible(mainForm_->Handle())) return;
    // Two steps: the window is first shown at the bottom of the z-order without activation, then
    // hidden, so that the hide is a real change from shown to hidden.
    SetWindowPos(handle_, HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOOWNERZORDER);
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

void TApplication::Initialize() {
    if (!handle_) CreateHandle();
}

HWND TApplication::Handle() {
    // The window is created on first use, so a caller may get a handle before Initialize has run.
    Initialize();
    return handle_;
}

void TApplication::CreateHandle() {
    RegisterApplicationClass();
    // Terminate and the destructor compare threads with the one recorded here.
    guiThreadId_ = GetCurrentThreadId();
    // Hidden and of no size: it stands for the program, owns the forms and hears of the system.
    handle_ = CreateWindowEx(
        0, kApplicationClass, title_.c_str(), WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
        GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // handle_ stays null on failure, so a later Initialize tries again.
    if (!handle_) throw EOSError("Cannot create the application window", static_cast<int>(GetLastError()));
    // The class procedure is DefWindowProc. This procedure replaces it by subclassing, so messages
    // sent during CreateWindowEx reach only DefWindowProc.
    windowProc_ = MakeWindowProcInstance([this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
        // Result starts at 0. Whatever WndProc leaves in it becomes the window procedure's return
        // value.
        TMessage message{msg, wParam, lParam, 0};
        WndProc(message);
        return message.Result;
    });
    SetWindowLongPtr(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(windowProc_));
}

void TApplication::Run() {
    Initialize();
    if (terminated_) return;  // ended before the loop started: no form flashes up
    // The main form is shown only through the forms link. Without a link the loop runs with no
    // form shown.
    if (mainForm_ && formsLink_) formsLink_->ShowMainForm(mainForm_);
    while (!terminated_) {
        try {
            // An exception from any message goes to HandleException and the loop carries on. Only
            // terminated_ ends it.
            HandleMessage();
        } catch (...) {
            HandleException(this);
        }
    }
}

void TApplication::ProcessMessages() {
    MSG msg;
    // Runs until the queue is empty. A WM_QUIT taken here sets terminated_ but does not stop this
    // loop.
    while (ProcessMessage(msg)) {}
}

void TApplication::HandleMessage() {
    MSG msg;
    if (!ProcessMessage(msg)) Idle();
}

bool TApplication::ProcessMessage(MSG& msg) {
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    // WM_QUIT is used up here and never dispatched. It still counts as a handled message.
    if (msg.message == WM_QUIT) {
        terminated_ = true;
        return true;
    }
    // A message the forms link takes also skips TranslateMessage, so keys it handles produce no
    // character messages.
    if (formsLink_ && formsLink_->PreprocessMessage(msg)) return true;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    return true;
}

void TApplication::Idle() {
    // OnIdle sets done to false to be called again at once instead of waiting.
    bool done = true;
    try {
        if (formsLink_) formsLink_->Idle();
        if (OnIdle) OnIdle(this, done);
    } catch (...) {
        HandleException(this);
    }
    // Skipping the wait after Terminate lets the loop see terminated_ on its next test.
    if (done && !terminated_) WaitMessage();
}

void TApplication::Terminate() {
    // The flag is set before posting, so a loop woken by the message sees it. An id of 0 means no
    // window yet, and the quit message then goes to the calling thread.
    terminated_ = true;
    // Wake the loop wherever it waits.
    if (guiThreadId_ == 0 || guiThreadId_ == GetCurrentThreadId())
        PostQuitMessage(0);
    else
        PostThreadMessage(guiThreadId_, WM_QUIT, 0, 0);
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    if (handle_) SetWindowText(handle_, title.c_str());
}

int TApplication::HookMainWindow(TWindowHook hook) {
    // Ids start at 1 and only grow, so an unhooked id is not reused.
    int id = nextHookId_++;
    hooks_.emplace_back(id, std::move(hook));
    return id;
}

void TApplication::UnhookMainWindow(int hookId) {
    // An unknown id removes nothing.
    hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [hookId](const auto& h) { return h.first == hookId; }),
                 hooks_.end());
}

void TApplication::SetHint(const std::string& hint) {
    if (hint == hint_) return;
    hint_ = hint;
    if (OnHint) OnHint(this);
}

void TApplication::ModalStarted() {
    // OnModalBegin fires only on the step from 0 to 1.
    if (++modalLevel_ == 1 && OnModalBegin) OnModalBegin(this);
}

void TApplication::ModalFinished() {
    // Extra calls stop at zero instead of going negative.
    if (modalLevel_ == 0) return;
    if (--modalLevel_ == 0 && OnModalEnd) OnModalEnd(this);
}

bool TApplication::HelpContext(int context) {
    return OnHelp && OnHelp(context);
}

void TApplication::Minimize() {
    HWND wnd = Handle();
    // An already minimized window fires no second OnMinimize.
    if (IsIconic(wnd)) return;
    ShowWindow(wnd, SW_MINIMIZE);
    if (formsLink_) formsLink_->ApplicationMinimized(true);
    if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
    HWND wnd = Handle();
    if (!IsIconic(wnd)) return;
    ShowWindow(wnd, SW_RESTORE);
    if (formsLink_) formsLink_->ApplicationMinimized(false);
    if (OnRestore) OnRestore(this);
}

void TApplication::BringToFront() {
    OwnedWindows search{Handle()};
    // With no visible, enabled owned window found, the foreground does not change.
    EnumWindows(FindOwnedWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) SetForegroundWindow(search.found);
}

void TApplication::HandleException(TObject* sender) {
    std::exception_ptr error = std::current_exception();
    // Outside a catch block there is no current exception, and the call does nothing.
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        if (OnException)
            OnException(sender, e);
        else
            ShowException(e);
    } catch (...) {
        ShowException(Exception("Unknown exception"));
    }
}

void TApplication::ShowException(const std::exception& error) {
    std::string message = error.what();
    // Appends a period unless the last byte is at or below '.', so "Disk full" becomes "Disk
    // full." while "Done." and "Stop!" stay as they are.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    if (formsLink_)
        formsLink_->ShowException(message, title_);
    else
        std::fprintf(stderr, "%s: %s\n", title_.c_str(), message.c_str());
}

void TApplication::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Keeps MainForm from pointing at a freed form.
    if (operation == TOperation::opRemove && component == mainFormComponent_) SetMainForm(nullptr, nullptr);
}

void TApplication::WndProc(TMessage& message) {
    try {
        // The hooks run over a copy of hooks_, so a hook may unhook while handling. The first hook
        // that returns true ends handling, and DefWindowProc is not called.
        for (auto& hook : std::vector(hooks_))
            if (hook.second(message)) return;
        switch (message.Msg) {
            case WM_SYSCOMMAND:
                // The low four bits of a WM_SYSCOMMAND WParam are used by the system, so they are
                // masked off before comparing.
                if ((message.WParam & 0xFFF0) == SC_MINIMIZE) return Minimize();
                if ((message.WParam & 0xFFF0) == SC_RESTORE) return Restore();
                break;
            case WM_CLOSE:
                // DefWindowProc is skipped, so WM_CLOSE never destroys the application window
                // here.
                if (mainForm_ && formsLink_)
                    formsLink_->CloseMainForm(mainForm_);
                else
                    Terminate();
                return;
            default: break;
        }
        message.Result = DefWindowProc(handle_, message.Msg, message.WParam, message.LParam);
    } catch (...) {
        // No exception is let out through the system's call of the window procedure.
        HandleException(this);
    }
}

void TApplication::SetMainForm(TCustomForm* form, TComponent* asComponent) {
    // Drops the old form's notification first, so a replaced main form is no longer tracked.
    if (mainFormComponent_) RemoveFreeNotification(mainFormComponent_);
    mainForm_ = form;
    mainFormComponent_ = asComponent;
    // Heard of however it goes: freeing its components tells their owner nothing.
    if (asComponent) FreeNotification(asComponent);
}

}  // namespace parch
