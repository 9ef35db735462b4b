#pragma once
// Animated show of forms (a layered copy of the form's picture fading, and in aero mode growing,
// in where the form stands), animated hide of forms and dialogs (a layered snapshot fading on a
// timer after the real window is gone) and animated change of a control (a cross-fade from a
// snapshot of its old picture). Frames step every 12 ms on the window system's clock and take
// Time div 12 steps.

#include <functional>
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
    // Where the window's top-left corner lies in the picture: a picture with borders and a
    // shadow around the window stands left of and above it by as much.
    virtual POINT WindowOriginInPicture() { return POINT{0, 0}; }
    // A change of the form's look: the layered window around the form (its border window) that
    // shows the old picture meanwhile, and that picture, taken before the change; nullptr for a
    // form without one, whose own window still shows its old look.
    virtual HWND OldPictureWindow() { return nullptr; }
    virtual std::unique_ptr<TBitmap> TakeOldPicture() { return nullptr; }
    // The change has ended: that window shows the form's frame again.
    virtual void ChangeAnimationDone() {}
};

// What the show and hide of a skinned system dialog ask of the dialog's frame adapter.
class IAnimatedDialog {
public:
    virtual ~IAnimatedDialog() = default;
    virtual HWND DialogWindow() = 0;
    // Renders the frame, title and client background into the adapter's cache when they changed.
    virtual void RenderCache() = 0;
    // The cache as it stands (nullptr when there is none).
    virtual TBitmap* Cache() = 0;
    // Where the client area lies inside the cache.
    virtual POINT ClientOffset() = 0;
    // Paints the dialog's visible child windows into the DC, whose origin stands at the client
    // area's top-left corner.
    virtual void PaintChildWindows(HDC dc) = 0;
    // The cache already holds the dialog as it was last seen on screen (its close copied it).
    virtual bool ImagePrepared() { return false; }
    // A window that already holds the dialog's picture where it stood, handed over to the hide;
    // nullptr when there is none.
    virtual std::unique_ptr<TForm> TakeCoverForm() { return nullptr; }
    // The picture holds the border window's frame and shadow around the dialog: only the
    // client is made opaque, the soft shadow keeps its alpha.
    virtual bool HasBorderWindow() { return false; }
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

// The dialog's twins of the form's show and hide: the picture is the adapter's cache with the
// client's child windows painted at the client offset, opaque. The show runs while the dialog
// is about to appear (it is not drawn meanwhile) and hands the screen back to it; the hide fades
// a snapshot out from 255 where the dialog was.
void AnimateDialogShow(IAnimatedDialog& dialog, int time, std::uint8_t finalAlpha, TacAnimType type);
void AnimateDialogHide(IAnimatedDialog& dialog, int time, TacAnimType type);
// Puts the dialog's client into the bitmap at the client offset and makes it opaque: copied from
// the dialog's window (as on screen), or painted child by child over what the bitmap holds.
void PaintDialogToBitmap(IAnimatedDialog& dialog, TBitmap& bitmap, bool fromScreen);

// Fades the helper form (a layered copy standing where the window was) out from startAlpha,
// showing the snapshot; takes both over. Time below 12 frees them at once and shows nothing.
void StartHideAnimation(std::unique_ptr<TForm> helper, std::unique_ptr<TBitmap> snapshot, int time, TacAnimType type,
                        std::uint8_t startAlpha);
// The next hide gets a timer of its own; the one running now stays with the application and
// finishes its fade.
void ForgetHideTimer();
// True while a hide animation's helper is on screen; the constant alpha of its last frame.
bool HideAnimationRunning();
std::uint8_t HideAnimationAlpha();

// The window's picture as the screen shows it where it stands, opaque; nullptr for a window
// that is gone or has no area.
std::unique_ptr<TBitmap> CopyWindowFromScreen(HWND window);
// The change of a form's look, with the form still showing its old look (and its border window
// the old picture): the new picture rises over it in a layered helper right above the form, from
// alpha 0 to finalAlpha as in a show (aero mode growing from an eighth inset), while the border
// window's old picture fades at min(255, (finalAlpha - alpha) x 3); then the form draws again and
// the helper goes. Below one step the form just draws again.
void AnimateFormChange(IAnimatedForm& form, int time, std::uint8_t finalAlpha, TacAnimType type);

// Covers the control with a window holding its current picture (the start of a change).
void CoverControlWithSnapshot(TWinControl& control);
// Cross-fades the control from its snapshot to its new picture in Time div 12 steps; with fewer
// than one step the new picture is drawn at once. A top-level form that form skinning animates
// changes as AnimateFormChange says while layered windows are there; any other form's snapshot
// takes the form's window region.
void AnimateControlChange(TWinControl& control, int time, std::uint8_t finalAlpha, TacAnimType type);
// The weights of the old picture in the frames of a change of that time, first to last.
std::vector<int> ControlChangeWeights(int time);

}  // namespace parch
