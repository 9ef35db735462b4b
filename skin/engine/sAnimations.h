#pragma once
// Animated show of forms (a layered copy of the form's picture fading, and in aero mode growing,
// in where the form stands), animated hide of forms and dialogs (a layered snapshot fading on a
// timer after the real window is gone) and animated change of a control (a cross-fade from a
// snapshot of its old picture). Frames step every 12 ms on the window system's clock and take
// Time div 12 steps.

#include <memory>
#include <vector>

#include "framework/Forms.h"
#include "framework/graphics/Bitmap.h"
#include "skin/engine/sConst.h"

namespace parch {

class TWinControl;
class TCustomForm;

// What the show and hide of a skinned form ask of the form's skin provider.
class IAnimatedForm {
public:
    virtual ~IAnimatedForm() = default;
    virtual TCustomForm& AnimatedForm() = 0;
    // The form's whole picture as on screen, 32-bit and opaque; nullptr when it has none.
    virtual std::unique_ptr<TBitmap> CopyFormImage() = 0;
    // A window that already holds the form's picture where the form stands, handed over to
    // the hide; nullptr when there is none.
    virtual std::unique_ptr<TForm> TakeCoverForm() { return nullptr; }
    // The show has handed the screen back to the form (before it is redrawn).
    virtual void ShowAnimationDone() {}
};

// Shows the form through a layered copy of its picture rising from alpha 0 to finalAlpha in
// Time div 12 steps (n + 1 frames, aero mode growing from an eighth inset), then gives the form
// its redraw back right under the copy and frees the copy. The form is expected frozen
// (WM_SETREDRAW 0) meanwhile. Below one step the picture appears at once with finalAlpha.
void AnimateFormShow(IAnimatedForm& form, int time, std::uint8_t finalAlpha, TacAnimType type);
// Starts the fading hide of a form that is about to disappear: its cover (or a new one) takes
// a snapshot of it and fades from 255 on the hide timer.
void AnimateFormHide(IAnimatedForm& form, int time, TacAnimType type);
// The constant alphas of a show animation's frames, first to last (empty below one step).
std::vector<int> FormShowAlphas(int time, std::uint8_t finalAlpha);

// Fades the helper form (a layered copy standing where the window was) out from startAlpha,
// showing the snapshot; takes both over. Time below 12 frees them at once and shows nothing.
void StartHideAnimation(std::unique_ptr<TForm> helper, std::unique_ptr<TBitmap> snapshot, int time,
                        TacAnimType type, std::uint8_t startAlpha);
// True while a hide animation's helper is on screen; the constant alpha of its last frame.
bool HideAnimationRunning();
std::uint8_t HideAnimationAlpha();

// Covers the control with a window holding its current picture (the start of a change).
void CoverControlWithSnapshot(TWinControl& control);
// Cross-fades the control from its snapshot to its new picture in Time div 12 steps; with fewer
// than one step the new picture is drawn at once.
void AnimateControlChange(TWinControl& control, int time, std::uint8_t finalAlpha, TacAnimType type);
// The weights of the old picture in the frames of a change of that time, first to last.
std::vector<int> ControlChangeWeights(int time);

}  // namespace parch
