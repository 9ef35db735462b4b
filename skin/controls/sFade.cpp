/*
 * Cross-fades skinned controls between their old and new look. StartControlFade decides whether a
 * fade can run; RestartFadeTimer takes a snapshot of the present cache through PrepareFade, has
 * the control rebuild its cache in the new look and starts the timer. Each tick of TsFadeTimer
 * blends snapshot and new cache at a falling weight and has the control paint the frame, or copies
 * it to the window DC itself; TsAnimTimer makes the same blend for the control to show. Level
 * counts frames up to StepTotal, after which the control is sent scNextFadeFrame.
 */
#include "skin/controls/sFade.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/WinControls.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/Painting.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

namespace {

// Timer interval of every fade and animation frame.
constexpr unsigned kFadeInterval = 10;

bool ControlGoing(const TControl* control) {
    // A null control counts as going, so callers need no separate null check.
    return control == nullptr || (control->ComponentState() & csDestroying) != 0;
}

bool ApplicationTerminating() {
    return Application != nullptr && Application->Terminated();
}

int FadingIterationsOf(const TsCommonData& data) {
    const TsGeneralData* section = data.Section();
    return section != nullptr ? section->FadingIterations : 0;
}

bool FadingEnabledFor(const TsCommonData& data) {
    const TsGeneralData* section = data.Section();
    return section != nullptr && section->FadingEnabled;
}

HWND WindowOf(TControl* control) {
    auto* windowed = dynamic_cast<TWinControl*>(control);
    return windowed != nullptr && windowed->HandleAllocated() ? windowed->Handle() : nullptr;
}

std::unique_ptr<TBitmap> CopyOf(TBitmap& source) {
    auto copy = NewPf32Bitmap(source.Width(), source.Height());
    BitBlt(copy->Canvas().Handle(), 0, 0, source.Width(), source.Height(), source.Canvas().Handle(), 0, 0, SRCCOPY);
    return copy;
}

// The steps run from the overridden Timer; this handler does nothing.
void EmptyTimerHandler(TObject*) {}

}  // namespace

bool AnimatEventAllowed(TacAnimatEvent event, TacAnimatEvents events, TsSkinManager* manager) {
    // Example: events with only the aeGlobalDef bit, asked about another event, read the manager's
    // button events; with no manager at all the event is allowed.
    if ((events & (1u << event)) != 0) return true;
    if ((events & (1u << aeGlobalDef)) == 0 || event == aeGlobalDef) return false;
    if (manager == nullptr) manager = TsSkinManager::DefaultManager();
    if (manager == nullptr) return true;  // the default button events: all four
    return (manager->AnimEffects.Buttons.Events & BtnEventBit(static_cast<TacBtnEvent>(event))) != 0;
}

int FadeFrameAlpha(int level, int stepTotal) {
    // No frames give weight 0. Example with 8 frames: level 0 gives 255, level 4 gives 255 - 128 =
    // 127, level 8 gives -1, clamped to 0.
    if (stepTotal == 0) return 0;
    return ClampToByte(255 - (level * 256) / stepTotal);
}

// ----- TsFadeTimer -----

TsFadeTimer::TsFadeTimer(TComponent* owner) : TTimer(owner), StartImage(NewPf32Bitmap(0, 0)) {
    ++FadeTimerCount;
    // Direction 0 leaves the new timer disabled until a fade sets a direction.
    SetDirection(0);
    SetOnTimer(EmptyTimerHandler);
}

TsFadeTimer::~TsFadeTimer() {
    // Set before disabling, so a tick that still arrives does nothing.
    destroying_ = true;
    SetEnabled(false);
    --FadeTimerCount;
}

void TsFadeTimer::SetDirection(std::uint8_t value) {
    direction_ = value;
    // A negative Level restarts at the first frame.
    if (Level < 0) Level = 1;
    SetEnabled(value != 0);
}

void TsFadeTimer::PrepareFade(TsCommonData& data) {
    OwnerData = &data;
    // A dirty, empty cache would give a blank snapshot, so the control is first asked to rebuild
    // it in its present look.
    if (data.BackgroundDirty && (data.CacheBitmap == nullptr || data.CacheBitmap->Empty()))
        SendSkinCommand(data.HostControl, scRebuildCache, 0);
    if (data.CacheBitmap != nullptr)
        StartImage = CopyOf(*data.CacheBitmap);
    else
        StartImage = NewPf32Bitmap(0, 0);
    SetInterval(kFadeInterval);
    StepTotal = FadingIterationsOf(data);
    // Direction 1 shows Level frames, direction 2 the rest. Example: 10 iterations at Level 4 give
    // 4 and 6 frames.
    if (direction_ == 1)
        StepTotal = Level;
    else if (direction_ == 2)
        StepTotal -= Level;
}

bool TsFadeTimer::IsFinished() {
    TControl* control = OwnerData != nullptr ? OwnerData->HostControl : nullptr;
    if (!ControlGoing(control) && !ApplicationTerminating()) {
        // A Level from 0 to StepTotal inclusive still has frames to show.
        if (Level >= 0 && Level <= StepTotal) return false;
        SendSkinCommand(control, scNextFadeFrame, 0);
        return true;
    }
    // Control or application going: direction 0 so Timer takes no step, and false so no command
    // reaches a going control.
    direction_ = 0;
    return false;
}

void TsFadeTimer::Timer() {
    if (OwnerData == nullptr || destroying_ || IsFinished() || FadingStopped) return;
    if (direction_ == 1 || direction_ == 2) FadeStep();
}

void TsFadeTimer::FadeStep() {
    TControl* control = OwnerData != nullptr ? OwnerData->HostControl : nullptr;
    if (ControlGoing(control) || StepTotal == 0 || FadingStopped) return;
    // A disabled control ends the fade at once and is invalidated to show its plain look.
    if (!control->Enabled()) {
        SetEnabled(false);
        StepTotal = 0;
        OwnerData->Invalidate();
        return;
    }
    struct LevelStep {
        int& level;
        ~LevelStep() { ++level; }
    } step{Level};
    TBitmap* cache = OwnerData->CacheBitmap.get();
    const int width = StartImage->Width(), height = StartImage->Height();
    // The step owns the frame while it shows it: a step run from inside the painting below
    // takes a frame of its own.
    std::unique_ptr<TBitmap> frame = std::move(frame_);
    // Blending needs a 32-bit cache of the snapshot's size; otherwise the frame is the snapshot
    // alone.
    if (cache != nullptr && cache->PixelFormat() == pf32bit && cache->Width() == width && cache->Height() == height) {
        // The old look blended with the new one straight into the frame of the last step.
        if (frame == nullptr || frame->Width() != width || frame->Height() != height)
            frame = NewPf32Bitmap(width, height);
        BlendBitmapsInto(*frame, *StartImage, *cache, FadeFrameAlpha(Level, StepTotal));
    } else {
        frame = CopyOf(*StartImage);
    }
    // On a zero answer the frame is copied to the control's whole-window DC here; a control with
    // no window handle then shows nothing.
    if (control->Perform(SkinCommandMessage, SkinCommandWParam(scPaintIntoBitmap),
                         reinterpret_cast<LPARAM>(frame.get())) == 0) {
        if (HWND window = WindowOf(control)) {
            HDC dc = GetWindowDC(window);
            int saved = SaveDC(dc);
            BitBlt(dc, 0, 0, frame->Width(), frame->Height(), frame->Canvas().Handle(), 0, 0, SRCCOPY);
            RestoreDC(dc, saved);
            ReleaseDC(window, dc);
        }
    }
    // Kept for the next step to reuse.
    frame_ = std::move(frame);
}

// ----- TsAnimTimer -----

TsAnimTimer::TsAnimTimer(TComponent* owner)
    : TTimer(owner), StartImage(NewPf32Bitmap(0, 0)), FrameImage(NewPf32Bitmap(0, 0)) {
    ++FadeTimerCount;
    SetEnabled(false);
    SetOnTimer(EmptyTimerHandler);
}

TsAnimTimer::~TsAnimTimer() {
    destroying_ = true;
    SetEnabled(false);
    --FadeTimerCount;
}

void TsAnimTimer::PrepareAnim(TsCommonData& data) {
    OwnerData = &data;
    SetInterval(kFadeInterval);
    StepTotal = FadingIterationsOf(data);
}

bool TsAnimTimer::IsFinished() {
    TControl* control = OwnerData != nullptr ? OwnerData->HostControl : nullptr;
    if (destroying_ || ControlGoing(control) || ApplicationTerminating()) return true;
    if (Level >= 0 && Level <= StepTotal) return false;
    SendSkinCommand(control, scNextFadeFrame, 0);
    return true;
}

void TsAnimTimer::Timer() {
    if (destroying_ || IsFinished()) return;
    AnimStep();
}

void TsAnimTimer::AnimStep() {
    TControl* control = OwnerData != nullptr ? OwnerData->HostControl : nullptr;
    // A busy, going or empty animation still advances Level, so IsFinished ends it later.
    if (Busy || ControlGoing(control) || StepTotal == 0 || Level < 0) {
        ++Level;
        return;
    }
    Busy = true;
    // Busy keeps a step re-entered from the messages below from running; Done clears it and
    // advances Level on every exit.
    struct Done {
        TsAnimTimer& timer;
        ~Done() {
            ++timer.Level;
            timer.Busy = false;
        }
    } done{*this};
    FrameImage = CopyOf(*StartImage);
    if (OwnerData->CacheBitmap != nullptr)
        BlendBitmaps(*FrameImage, *OwnerData->CacheBitmap, FadeFrameAlpha(Level, StepTotal));
    control->Perform(SkinCommandMessage, SkinCommandWParam(scSetUpdating), 0);
    control->Perform(SkinCommandMessage, SkinCommandWParam(scAnimationFrameReady), 0);
}

// ----- starting and stopping -----

void StopControlFade(TsFadeTimer*& timer) {
    if (timer == nullptr) return;
    // The caller's pointer is cleared before the timer is freed, so the field never points to a
    // deleted timer.
    TsFadeTimer* going = timer;
    timer = nullptr;
    going->SetDirection(0);
    delete going;
}

void RestartFadeTimer(TsFadeTimer*& timer, TsCommonData& data, bool half, std::uint8_t direction) {
    if (!FadingEnabledFor(data)) return;
    if (timer == nullptr) {
        timer = new TsFadeTimer(data.HostControl);
        timer->SetEnabled(false);
        timer->Level = 1;
    } else {
        // A running timer restarts from the full frame count; PrepareFade then derives StepTotal
        // from it.
        timer->Level = FadingIterationsOf(data);
    }
    timer->PrepareFade(data);
    if (half) timer->StepTotal /= 2;
    // Example: new timer, 10 iterations, direction 2, half: StepTotal 9 halves to 4 and Level 1
    // stays. A Level of 0 or below, or not below StepTotal, restarts at 1.
    if (timer->Level >= timer->StepTotal || timer->Level <= 0) timer->Level = 1;
    // The snapshot is already taken, so the rebuilt cache holds the new look to fade to.
    SendSkinCommand(data.HostControl, scRebuildCache, 0);
    timer->SetDirection(direction);
}

void StartControlFade(TsFadeTimer*& timer, TsCommonData& data, bool half, std::uint8_t direction, bool allowed) {
    if (!data.IsSkinned()) return;
    // Judged before BackgroundDirty is set below: only a clean cache is a usable old look to fade
    // from.
    bool canFade = allowed && !SkinLoading && FadingEnabledFor(data) && !FadingStopped && data.CacheBitmap != nullptr &&
                   !data.BackgroundDirty;
    // Dirty in every case, so the next paint builds the new look.
    data.BackgroundDirty = true;
    if (canFade) {
        RestartFadeTimer(timer, data, half, direction);
    } else {
        StopControlFade(timer);
        if (data.HostControl != nullptr) data.HostControl->Repaint();
    }
    // The glow is updated whether or not the fade runs.
    data.UpdateGlow(half, WindowOf(data.HostControl));
}

}  // namespace parch
