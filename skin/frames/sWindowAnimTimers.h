#pragma once
// The timers of a skinned form's own animations: the minimize timer flies a picture of the form
// into the taskbar (shrinking and fading out) and back out again on restore; the move timer
// fades the form down to a translucent value while it is dragged. Both tick on the window
// system's clock; the form's skin provider owns the one in use.

#include <memory>

#include "framework/Forms.h"
#include "framework/graphics/Bitmap.h"
#include "skin/engine/acThdTimer.h"

namespace parch {

class TsSkinProvider;
class TacBorderForm;

// Taskbar edges a picture flies to when the taskbar button cannot be found.
constexpr int kTaskbarEdgeLeft = 1;
constexpr int kTaskbarEdgeTop = 2;
constexpr int kTaskbarEdgeRight = 4;
constexpr int kTaskbarEdgeBottom = 8;

class TacMinTimer : public TacThreadedTimer {
public:
    static constexpr unsigned kInterval = 15;

    // A timer for the provider's form, prepared for a minimize (Init) with an empty snapshot.
    explicit TacMinTimer(TsSkinProvider& provider);
    ~TacMinTimer() override;

    // Prepares a run from where the form stands (or, at the taskbar, from there).
    void Init();
    // The target at the taskbar and the steps toward it.
    void ComputeTarget();

    RECT StartRect{0, 0, 0, 0};
    RECT TargetRect{0, 0, 0, 0};
    double PosLeft = 0, PosTop = 0, PosRight = 0, PosBottom = 0;
    double StepX = 0, StepY = 0;
    int StartX = 0, TargetX = 0, StartY = 0, TargetY = 0;
    double ShrinkW = 0, ShrinkH = 0;
    std::uint8_t FormAlpha = 255, StartAlpha = 255, EndAlpha = 0, Opacity = 255;
    double AlphaStep = 0;
    int TaskbarEdge = 0;
    HWND FormWnd = nullptr;
    std::unique_ptr<TBitmap> Snapshot;
    std::unique_ptr<TBitmap> FrameBitmap;
    bool AtTaskbar = false;
    int Steps = 1;
    // The window that shows the flying picture: the border window's layer form (the whole frame
    // with its shadow flies), or a cover form the timer owns.
    TForm* FlyForm() const { return flyForm_; }
    bool OwnsFlyForm() const { return ownedFly_ != nullptr; }
    // The provider's border window when the run began (nullptr without one).
    TacBorderForm* BorderWindow = nullptr;
    // Takes the window the picture flies in, the layer form made again after a minimize freed it.
    void PrepareFlyForm();

protected:
    void Tick() override;

private:
    void RestoreStep();
    void MinimizeStep();
    void FinishRestore();
    void FinishMinimize();
    void ShowFrame();

    // The border window of the run while the provider still has it, else nullptr.
    TacBorderForm* LiveBorderWindow() const;
    void ForgetFlyForm();

    TsSkinProvider& provider_;
    TForm* flyForm_ = nullptr;
    std::unique_ptr<TForm> ownedFly_;
};

// Where a picture flying to the taskbar aims: the button (never found here: it lies in another
// process), else the taskbar's inner edge level with the start, else an empty rectangle at (0, 0).
RECT GetTaskbarTarget(TacMinTimer& timer);
// The rectangle of the application's own taskbar button; empty, as the button list belongs to
// another process whose memory is not read.
RECT FindTaskbarButtonRect();

class TacMoveTimer : public TacThreadedTimer {
public:
    static constexpr unsigned kInterval = 12;

    // With a border window, that window's layer is dragged in the form's place and fades,
    // showing the owner's frame image; without one the form itself fades.
    TacMoveTimer(HWND formWindow, std::uint8_t moveAlpha, std::uint8_t targetAlpha, std::uint8_t alphaStep,
                 TacBorderForm* borderWindow = nullptr);

    std::uint8_t TargetAlpha;
    std::uint8_t MoveAlpha;
    std::uint8_t AlphaStep;
    HWND FormWnd;
    TacBorderForm* BorderWindow;

protected:
    void Tick() override;
};

// The fade step of a translucent move: the whole way in one tick for times of 12 ms or less,
// else an even share per 12 ms tick, never 0 while there is a way to go.
std::uint8_t BlendMoveStep(std::uint8_t targetAlpha, int time);
// The fade step of a dialog's translucent move: a thirtieth of the way per tick, never 0 while
// there is a way to go (a blend value close to opaque would otherwise never be reached).
std::uint8_t DialogBlendMoveStep(std::uint8_t targetAlpha);

}  // namespace parch
