/*
 * Animates a skinned form's minimize and restore, and its fade while it is dragged. TacMinTimer
 * moves a snapshot of the form between the form's rectangle and a point on the taskbar's inner
 * edge: each tick moves the picture's centre, shrinks or grows it and changes its opacity, then
 * draws it in a layered fly window. Tick picks the direction from the provider's anim_ flags, and
 * a Finish method hands the screen back to the real window. The owner fills Snapshot before
 * enabling the timer, and the border window's Updating flag is held while a run shows.
 * TacMoveTimer steps a layered alpha down toward a target.
 */
#include "skin/frames/sWindowAnimTimers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/Application.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/Focus.h"
#include "platform/win/Layered.h"
#include "platform/win/Painting.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acSystemSettings.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sBorderForm.h"
#include "skin/frames/sSkinProvider.h"

namespace parch {

namespace {

// Passed as the color key together with LWA_ALPHA alone, so the window system ignores it and only
// the alpha applies.
constexpr COLORREF kMinTimerNoKey = 0x1FFFFFFF;

RECT MinTimerWindowRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// Zeroes every pixel, alpha included, treating each row as 32-bit pixels, so any part left undrawn
// shows through in a per-pixel-alpha window.
void MinTimerClear(TBitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y)
        std::fill_n(reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(y)), bitmap.Width(), 0u);
}

void MinTimerSetLayeredAlpha(HWND window, std::uint8_t alpha) {
    LONG_PTR exStyle = GetWindowLongPtr(window, GWL_EXSTYLE);
    // The layered style is added only when it is missing, so an already layered window keeps its
    // state.
    if ((exStyle & WS_EX_LAYERED) == 0) SetWindowLongPtr(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    SetLayeredWindowAttributes(window, kMinTimerNoKey, alpha, LWA_ALPHA);
}

}  // namespace

// ---- Minimize and restore

TacMinTimer::TacMinTimer(TsSkinProvider& provider) : TacThreadedTimer(nullptr, true), provider_(provider) {
    // Init runs before Snapshot is set. While Snapshot is 0×0, ShowFrame skips the stretch and
    // shows only a cleared frame until the owner supplies a picture.
    Init();
    Snapshot = NewPf32Bitmap(0, 0);
}

TacMinTimer::~TacMinTimer() {
    // Disabled first so no tick can run while the Updating flag that Tick set is being released.
    SetEnabled(false);
    if (TacBorderForm* border = LiveBorderWindow()) border->Updating = false;
}

void TacMinTimer::Init() {
    SetInterval(kInterval);
    TCustomForm& form = *provider_.ProvidedForm();
    StartAlpha = form.AlphaBlend() ? form.AlphaBlendValue() : 255;
    TsSkinManager* manager = provider_.SkinData().GetSkinManager();
    int time = manager != nullptr ? manager->AnimEffects.Minimizing.Time : 0;
    // One step per 15 ms tick. Example: 300 ms gives 20 steps. Any time under 15, including a
    // missing manager, still gives 1 step.
    Steps = std::max(time / static_cast<int>(kInterval), 1);
    FormAlpha = StartAlpha;
    if (FormWnd == nullptr) {
        FormWnd = form.Handle();
        Opacity = StartAlpha;
    }
    BorderWindow = provider_.BorderForm();
    HWND layer = BorderWindow != nullptr ? BorderWindow->LayerHandle() : nullptr;
    // There are three cases. A run starting from the taskbar begins at the target. A fresh run
    // from full opacity measures the window again. A run reversed half-way keeps the Pos values it
    // reached.
    if (Opacity == 0 && AtTaskbar) {
        PosLeft = TargetRect.left;
        PosTop = TargetRect.top;
        PosRight = TargetRect.right;
        PosBottom = TargetRect.bottom;
    } else if (Opacity >= StartAlpha) {
        // With a border window the whole frame image flies, shadow and extended borders included.
        StartRect = MinTimerWindowRect(layer != nullptr ? layer : FormWnd);
        StartX = (StartRect.left + StartRect.right) / 2;
        StartY = (StartRect.top + StartRect.bottom) / 2;
        ComputeTarget();
        PosLeft = StartRect.left;
        PosTop = StartRect.top;
        PosRight = StartRect.right;
        PosBottom = StartRect.bottom;
    }
    // Example: StartAlpha 255 with 20 steps gives 255/19 ≈ 13.4. Opacity is whole and rounded each
    // tick, so each tick removes 13: 255, 242, … 8 after 19 ticks, then 0 on the 20th.
    AlphaStep = static_cast<double>(StartAlpha - EndAlpha) / std::max(1, Steps - 1);
    int width = std::max<int>(StartRect.right - StartRect.left, 0);
    int height = std::max<int>(StartRect.bottom - StartRect.top, 0);
    // The frame is as large as the start rectangle. ShowFrame centres the shrinking picture inside
    // it and moves the window, so the frame never needs to grow.
    if (FrameBitmap == nullptr)
        FrameBitmap = NewPf32Bitmap(width, height);
    else
        FrameBitmap->SetSize(width, height);
    PrepareFlyForm();
}

void TacMinTimer::PrepareFlyForm() {
    // Any cover owned from an earlier run is freed before a new fly window is taken.
    ForgetFlyForm();
    BorderWindow = provider_.BorderForm();
    if (BorderWindow != nullptr) {
        flyForm_ = BorderWindow->NeededLayerForm();
    } else {
        ownedFly_ = CreateCoverForm(FormWnd);
        flyForm_ = ownedFly_.get();
    }
    // The picture flies whole: no client hole, no corners cut.
    if (flyForm_ != nullptr) SetWindowRgn(flyForm_->Handle(), nullptr, 0);
}

void TacMinTimer::ForgetFlyForm() {
    flyForm_ = nullptr;
    ownedFly_.reset();
}

TacBorderForm* TacMinTimer::LiveBorderWindow() const {
    // Yields the border window only while the provider still holds this same one, so a replaced or
    // dropped border window is never touched.
    return BorderWindow != nullptr && provider_.BorderForm() == BorderWindow ? BorderWindow : nullptr;
}

void TacMinTimer::ComputeTarget() {
    TargetRect = GetTaskbarTarget(*this);
    TargetX = (TargetRect.left + TargetRect.right) / 2;
    TargetY = (TargetRect.top + TargetRect.bottom) / 2;
    StepX = static_cast<double>(TargetX - StartX) / Steps;
    StepY = static_cast<double>(TargetY - StartY) / Steps;
    int startWidth = StartRect.right - StartRect.left;
    int startHeight = StartRect.bottom - StartRect.top;
    // Each side moves by ShrinkW, so the width changes by twice that per step. Example: width 800
    // toward a zero-width point over 20 steps gives 800/40 = 20 per side, so 40 per tick.
    ShrinkW = static_cast<double>(startWidth - (TargetRect.right - TargetRect.left)) / (2.0 * Steps);
    ShrinkH = static_cast<double>(startHeight - (TargetRect.bottom - TargetRect.top)) / (2.0 * Steps);
    EndAlpha = 0;
}

void TacMinTimer::Tick() {
    // A restore or minimize requested mid-run flips the direction at once, and the picture
    // continues from where it stands.
    if (!AtTaskbar && provider_.anim_.Restoring) AtTaskbar = true;
    if (AtTaskbar && provider_.anim_.Minimizing) AtTaskbar = false;
    TacBorderForm* border = LiveBorderWindow();
    // The border window's layer form is the border window's: gone with it, or made anew by it.
    if (ownedFly_ == nullptr && (border == nullptr || border->LayerForm() != flyForm_)) flyForm_ = nullptr;
    if (flyForm_ == nullptr || !flyForm_->HandleAllocated() || !IsWindow(FormWnd)) {
        SetEnabled(false);
        return;
    }
    // The border window shows the flying picture until the run ends.
    if (border != nullptr) border->Updating = true;
    if (AtTaskbar)
        RestoreStep();
    else
        MinimizeStep();
}

void TacMinTimer::RestoreStep() {
    PosLeft -= StepX + ShrinkW;
    PosRight -= StepX - ShrinkW;
    PosTop -= StepY + ShrinkH;
    PosBottom -= StepY - ShrinkH;
    // Clamped before the cast so that overshooting 255 cannot wrap the byte.
    Opacity = static_cast<std::uint8_t>(std::min<long>(std::lround(Opacity + AlphaStep), 255));
    if (Opacity < StartAlpha) {
        ShowFrame();
        return;
    }
    FinishRestore();
}

void TacMinTimer::MinimizeStep() {
    PosLeft += StepX + ShrinkW;
    PosRight += StepX - ShrinkW;
    PosTop += StepY + ShrinkH;
    PosBottom += StepY - ShrinkH;
    Opacity = static_cast<std::uint8_t>(std::max<long>(std::lround(Opacity - AlphaStep), 0));
    if (Opacity > 0) {
        ShowFrame();
        return;
    }
    FinishMinimize();
}

void TacMinTimer::FinishRestore() {
    SetEnabled(false);
    HWND fly = flyForm_->Handle();
    POINT start{StartRect.left, StartRect.top};
    // The full picture is placed at the start position with the form's own alpha, so the switch to
    // the real window does not jump.
    SetLayeredWindowImage(fly, Snapshot.get(), FormAlpha, &start);
    TCustomForm& form = *provider_.ProvidedForm();
    {
        // The picture has flown the form back already: the window system's own minimize animation
        // stays off while the form is shown, and the user's setting comes back after.
        const bool systemAnimation = GetMinimizeAnimation();
        SetMinimizeAnimation(false);
        ShowWindow(FormWnd, IsZoomed(FormWnd) ? SW_SHOWMAXIMIZED : SW_SHOWNOACTIVATE);
        SetMinimizeAnimation(systemAnimation);
    }
    SetWindowPos(fly, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE);
    // Undoes the transparency the provider applied at the start: either the form's own blend value
    // or no layering at all.
    if (form.AlphaBlend())
        SetLayeredWindowAttributes(FormWnd, kMinTimerNoKey, form.AlphaBlendValue(), LWA_ALPHA);
    else
        SetWindowLongPtr(FormWnd, GWL_EXSTYLE,
                         GetWindowLongPtr(FormWnd, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    provider_.anim_.Animating = false;
    provider_.anim_.Restoring = false;
    TacBorderForm* border = LiveBorderWindow();
    if (border != nullptr) border->Updating = false;
    RedrawWindow(FormWnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    AtTaskbar = false;
    if (ownedFly_ == nullptr && border != nullptr) {
        // The layer form shows the frame again, behind the form.
        flyForm_ = nullptr;
        border->UpdateBorderWindow(true, 255);
    } else {
        // The cover drops behind the form before it is released, so the form is already on top
        // when the cover goes.
        SetWindowPos(fly, FormWnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE);
        ForgetFlyForm();
    }
    SetFocus(FormWnd);
    if (Application != nullptr && Application->OnRestore) Application->OnRestore(Application);
}

void TacMinTimer::FinishMinimize() {
    SetEnabled(false);
    provider_.SetHotButton(0);
    provider_.anim_.Minimizing = false;
    SetWindowLongPtr(FormWnd, GWL_EXSTYLE,
                     GetWindowLongPtr(FormWnd, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    if (TacBorderForm* border = LiveBorderWindow(); border != nullptr && ownedFly_ == nullptr) {
        // The layer form goes; the restore makes it again.
        flyForm_ = nullptr;
        border->TakeLayerForm().reset();
    } else {
        // The owned cover is kept but emptied and hidden, so a later restore can reuse it.
        MinTimerClear(*FrameBitmap);
        SetLayeredWindowImage(flyForm_->Handle(), FrameBitmap.get(), 0);
        ShowWindow(flyForm_->Handle(), SW_HIDE);
    }
    AtTaskbar = true;
}

void TacMinTimer::ShowFrame() {
    TBitmap& frame = *FrameBitmap;
    MinTimerClear(frame);
    int left = static_cast<int>(std::lround(PosLeft));
    int top = static_cast<int>(std::lround(PosTop));
    int w = std::max(static_cast<int>(std::lround(PosRight)) - left, 0);
    int h = std::max(static_cast<int>(std::lround(PosBottom)) - top, 0);
    HDC dc = frame.Canvas().Handle();
    SetStretchBltMode(dc, COLORONCOLOR);
    if (w > 0 && h > 0 && Snapshot->Width() > 0 && Snapshot->Height() > 0)
        StretchBlt(dc, (frame.Width() - w) / 2, (frame.Height() - h) / 2, w, h, Snapshot->Canvas().Handle(), 0, 0,
                   Snapshot->Width(), Snapshot->Height(), SRCCOPY);
    // Places the frame so its centre lies on the centre of the current Pos rectangle.
    POINT position{static_cast<int>(std::lround(left + w / 2.0)) - frame.Width() / 2,
                   static_cast<int>(std::lround(top + h / 2.0)) - frame.Height() / 2};
    HWND fly = flyForm_->Handle();
    SetLayeredWindowImage(fly, &frame, Opacity, &position);
    // The picture slides under the taskbar.
    HWND taskbar = FindWindow("Shell_TrayWnd", nullptr);
    // Inserting the window after the taskbar puts it just below the taskbar in z-order.
    SetWindowPos(fly, taskbar != nullptr ? taskbar : HWND_TOP, 0, 0, 0, 0,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING | SWP_NOMOVE |
                     SWP_NOSIZE);
}

RECT FindTaskbarButtonRect() {
    return RECT{0, 0, 0, 0};
}

RECT GetTaskbarTarget(TacMinTimer& timer) {
    HWND taskbar = FindWindow("Shell_TrayWnd", nullptr);
    if (taskbar == nullptr) return RECT{0, 0, 0, 0};
    if (!IsCompositionEnabled()) {
        RECT button = FindTaskbarButtonRect();
        if (button.right > button.left && button.bottom > button.top) return button;
    }
    RECT t = MinTimerWindowRect(taskbar);
    int edge;
    // A nonzero top means the taskbar is at the bottom when it starts near x = 0, otherwise at the
    // right. At the top-left corner, a bar wider than tall is a top taskbar, otherwise a left one.
    if (t.top != 0)
        edge = (t.left >= -4 && t.left <= 0) ? kTaskbarEdgeBottom : kTaskbarEdgeRight;
    else if (t.left == 0)
        edge = (t.right - t.left > t.bottom - t.top) ? kTaskbarEdgeTop : kTaskbarEdgeLeft;
    else
        edge = kTaskbarEdgeRight;
    timer.TaskbarEdge = edge;
    // The target is a zero-size point on the inner edge, level with the start's centre. Example: a
    // bottom taskbar at top 1040 with a start centre at (960, 500) gives the point (960, 1040).
    switch (edge) {
        case kTaskbarEdgeLeft: return RECT{t.right, timer.StartY, t.right, timer.StartY};
        case kTaskbarEdgeRight: return RECT{t.left, timer.StartY, t.left, timer.StartY};
        case kTaskbarEdgeTop: return RECT{timer.StartX, t.bottom, timer.StartX, t.bottom};
        default: return RECT{timer.StartX, t.top, timer.StartX, t.top};
    }
}

// ---- Translucent move

std::uint8_t BlendMoveStep(std::uint8_t targetAlpha, int time) {
    int way = 255 - targetAlpha;
    if (time < 13) return static_cast<std::uint8_t>(way);
    // Example: target 150 over 300 ms gives way 105 across 25 ticks, so 4.2 rounds to 4. The clamp
    // keeps at least 1 while there is way to go, and 0 when there is none.
    long step = std::lround(way / (time / 12.0));
    return static_cast<std::uint8_t>(std::clamp<long>(step, way > 0 ? 1 : 0, way));
}

std::uint8_t DialogBlendMoveStep(std::uint8_t targetAlpha) {
    int way = 255 - targetAlpha;
    // Example: target 150 gives way 105, so each tick takes off 105/30 = 3.
    return static_cast<std::uint8_t>(way > 0 ? std::max(way / 30, 1) : 0);
}

TacMoveTimer::TacMoveTimer(HWND formWindow, std::uint8_t moveAlpha, std::uint8_t targetAlpha, std::uint8_t alphaStep,
                           TacBorderForm* borderWindow)
    : TacThreadedTimer(nullptr, true),
      TargetAlpha(targetAlpha),
      MoveAlpha(moveAlpha),
      AlphaStep(alphaStep),
      FormWnd(formWindow),
      BorderWindow(borderWindow) {
    SetInterval(kInterval);
}

void TacMoveTimer::Tick() {
    if (!IsWindow(FormWnd)) {
        SetEnabled(false);
        return;
    }
    // The layer shows the owner's cached frame image at the current alpha. If the layer or picture
    // is gone, the timer stops instead.
    if (BorderWindow != nullptr) {
        HWND layer = BorderWindow->LayerHandle();
        TBitmap* picture = BorderWindow->OwnerSkinData().CacheBitmap.get();
        if (layer == nullptr || picture == nullptr || picture->Width() <= 0) {
            SetEnabled(false);
            return;
        }
        SetLayeredWindowImage(layer, picture, MoveAlpha);
    } else {
        MinTimerSetLayeredAlpha(FormWnd, MoveAlpha);
    }
    // The fade stops at the target: a step that would pass it lands on it.
    if (TargetAlpha < MoveAlpha)
        MoveAlpha = static_cast<std::uint8_t>(std::max<int>(MoveAlpha - AlphaStep, TargetAlpha));
}

}  // namespace parch
