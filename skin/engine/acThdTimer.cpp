/*
 * Wraps a framework TTimer so that a tick runs the handler only while the wrapper is enabled, has
 * a non-zero interval and holds a handler. Ticks never overlap. Every setter stores its value and
 * then calls Rearm, which switches the inner timer off and switches it on again only when all
 * three conditions hold. A wrapper built while the application is already terminating makes no
 * inner timer, so Rearm does nothing for it and it never ticks.
 */
#include "skin/engine/acThdTimer.h"

#include <utility>

#include "framework/Application.h"

namespace parch {

TacThreadedTimer::TacThreadedTimer(TComponent* owner) : TComponent(owner) {
    if (Application != nullptr && Application->Terminated()) {
        // Never ticks: it says so rather than report the defaults of a timer that runs.
        enabled_ = false;
        // Callers that read the interval see 0, which matches a timer that is off.
        interval_ = 0;
        return;
    }
    timer_ = std::make_unique<TTimer>(nullptr);
    timer_->SetInterval(interval_);
    timer_->SetOnTimer([this](TObject*) { GuardedTick(); });
}

// Delegates first, so the inner timer exists before SetEnabled runs. The timer then starts
// disabled whatever the default is.
TacThreadedTimer::TacThreadedTimer(TComponent* owner, bool routeTicks) : TacThreadedTimer(owner) {
    SetEnabled(false);
    owningComponent_ = owner;
    // With routeTicks, each tick goes to Tick instead of to a handler the caller supplies later.
    if (routeTicks) SetOnTimer([this](TObject*) { Tick(); });
}

TacThreadedTimer::~TacThreadedTimer() {
    if (timer_ != nullptr) timer_->SetEnabled(false);
}

void TacThreadedTimer::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    Rearm();
}

void TacThreadedTimer::SetInterval(unsigned value) {
    if (interval_ == value) return;
    interval_ = value;
    if (timer_ == nullptr) return;
    timer_->SetInterval(value);
    Rearm();
}

void TacThreadedTimer::SetOnTimer(TNotifyEvent handler) {
    onTimer_ = std::move(handler);
    Rearm();
}

void TacThreadedTimer::SetThreadPriority(TThreadPriority value) {
    if (priority_ == value) return;
    priority_ = value;
    Rearm();
}

// The inner timer is switched off before it is switched on again, so a changed interval or handler
// starts a full new period.
void TacThreadedTimer::Rearm() {
    if (timer_ == nullptr) return;
    timer_->SetEnabled(false);
    if (interval_ != 0 && enabled_ && onTimer_) timer_->SetEnabled(true);
}

void TacThreadedTimer::GuardedTick() {
    // A tick that arrives while the handler is still running, for example through message
    // processing inside it, is dropped rather than nested.
    if (!timer_->Enabled() || busy_) return;
    // Cleared however the handler ends, so that a handler that raised does not stop the timer.
    struct BusyScope {
        bool& flag;
        explicit BusyScope(bool& f) : flag(f) { flag = true; }
        ~BusyScope() { flag = false; }
    } scope(busy_);
    if (onTimer_) onTimer_(this);
}

}  // namespace parch
