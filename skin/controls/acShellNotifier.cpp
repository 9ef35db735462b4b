#include "skin/controls/acShellCtrls.h"

#include "platform/os/Files.h"
#include "platform/win/Synchronization.h"

namespace parch {

DWORD NotifyFiltersToFlags(TacNotifyFilters filters) {
    DWORD flags = filters.Bits() & 0x1F;
    if (filters.Contains(TacNotifyFilter::nfSecurityChange)) flags |= FILE_NOTIFY_CHANGE_SECURITY;
    return flags;
}

TacShellChangeThread::TacShellChangeThread(TThreadMethod changeEvent)
    : changeEvent_(std::move(changeEvent)),
      stopEvent_(CreateEvent(true, false)),
      settingsEvent_(CreateEvent(false, false)) {}

TacShellChangeThread::~TacShellChangeThread() {
    {
        std::lock_guard guard(lock_);
        changeEvent_ = nullptr;
    }
    SetEvent(stopEvent_);
    // A started worker is always waited for, whether or not it has begun running: it uses the
    // members freed below.
    if (Started()) {
        Terminate();
        WaitFor();
    }
    for (HANDLE notification : {notification_, pendingNotification_})
        if (notification != INVALID_HANDLE_VALUE) FindCloseChangeNotification(notification);
    CloseHandle(stopEvent_);
    CloseHandle(settingsEvent_);
}

void TacShellChangeThread::Reconfigure(const std::string& directory, bool watchSubTree, DWORD notifyFlags) {
    // Armed here, before the caller goes on, so that no change made right after it is missed.
    HANDLE armed = FindFirstChangeNotification(directory, watchSubTree, notifyFlags);
    std::lock_guard guard(lock_);
    if (pendingNotification_ != INVALID_HANDLE_VALUE) FindCloseChangeNotification(pendingNotification_);
    pendingNotification_ = armed;
    settingsChanged_ = true;
    SetEvent(settingsEvent_);
}

bool TacShellChangeThread::TakeNewSettings() {
    std::lock_guard guard(lock_);
    if (settingsChanged_) {
        if (notification_ != INVALID_HANDLE_VALUE) FindCloseChangeNotification(notification_);
        notification_ = pendingNotification_;
        pendingNotification_ = INVALID_HANDLE_VALUE;
        settingsChanged_ = false;
    }
    return notification_ != INVALID_HANDLE_VALUE;
}

bool TacShellChangeThread::SettingsPending() {
    std::lock_guard guard(lock_);
    return settingsChanged_;
}

void TacShellChangeThread::RunChangeEvent() {
    TThreadMethod event;
    {
        std::lock_guard guard(lock_);
        event = changeEvent_;
    }
    if (event) event();
}

void TacShellChangeThread::Execute() {
    // Only this thread replaces the notification it waits on; the GUI thread hands new ones over.
    if (!TakeNewSettings()) return;
    while (!Terminated()) {
        HANDLE waited[] = {notification_, stopEvent_, settingsEvent_};
        DWORD result = WaitForMultipleObjects(3, waited, false, INFINITE);
        if (result == WAIT_FAILED || result == WAIT_OBJECT_0 + 1) break;
        // A change seen by a watch that new settings replace already is left to the new one,
        // which was armed before the settings were handed over.
        if (result == WAIT_OBJECT_0 && !SettingsPending()) {
            try {
                Synchronize([this] { RunChangeEvent(); });
            } catch (const EThreadShutdown&) {
                break;
            }
            if (WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0) break;
            FindNextChangeNotification(notification_);
        }
        // A folder that cannot be watched ends the worker.
        if (!TakeNewSettings()) break;
    }
}

TacCustomShellChangeNotifier::TacCustomShellChangeNotifier(TComponent* owner)
    : TComponent(owner), quietTimer_(new TTimer(this)) {
    quietTimer_->SetEnabled(false);
    quietTimer_->SetInterval(kQuietMs);
    quietTimer_->SetOnTimer([this](TObject*) { QuietTimerElapsed(); });
    StartThread();
}

TacCustomShellChangeNotifier::~TacCustomShellChangeNotifier() {
    onChange_ = nullptr;
    // The worker's destructor clears its event, stops it and waits for it.
    thread_.reset();
}

void TacCustomShellChangeNotifier::SetNotifyFilters(TacNotifyFilters filters) {
    filters_ = filters;
    ApplySettings();
}

void TacCustomShellChangeNotifier::SetRoot(const TacRoot& root) {
    if (root == root_) return;  // file names differ by case
    root_ = root;
    ApplySettings();
}

void TacCustomShellChangeNotifier::SetWatchSubTree(bool watch) {
    watchSubTree_ = watch;
    ApplySettings();
}

void TacCustomShellChangeNotifier::SetOnChange(TThreadMethod onChange) {
    onChange_ = std::move(onChange);
    if (!onChange_) {
        quietTimer_->SetEnabled(false);
        thread_.reset();
        return;
    }
    if (!thread_) StartThread();
}

void TacCustomShellChangeNotifier::StartThread() {
    if (!onChange_) return;
    thread_ = std::make_unique<TacShellChangeThread>([this] { ChangeReported(); });
    thread_->Reconfigure(root_, watchSubTree_, NotifyFiltersToFlags(filters_));
    thread_->Start();
}

void TacCustomShellChangeNotifier::ApplySettings() {
    if (thread_) thread_->Reconfigure(root_, watchSubTree_, NotifyFiltersToFlags(filters_));
}

void TacCustomShellChangeNotifier::ChangeReported() {
    // Each change restarts the wait, so a burst ends in one call.
    quietTimer_->SetEnabled(false);
    quietTimer_->SetEnabled(true);
}

void TacCustomShellChangeNotifier::QuietTimerElapsed() {
    quietTimer_->SetEnabled(false);
    if (onChange_) onChange_();
}

}  // namespace parch
