/*
 * Animates skinned windows as they appear, disappear and change look, using layered helper windows
 * that hold pictures while the real window is frozen. Shows run to completion inside the call.
 * ShowThroughHelper fades a picture in on a helper placed right above the window, one frame per
 * Sleep. The window is then put right below the helper and redrawn before the helper is destroyed.
 * Hides run in the background: one TacHideTimer, made on demand and owned by Application, takes
 * the cover form and the snapshot and fades them one frame per tick. A new hide stops the one in
 * progress. Control changes cross-fade a screen snapshot, held in TOutputWindow, into a freshly
 * painted picture.
 */
#include "skin/engine/sAnimations.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "framework/Application.h"
#include "framework/CustomControls.h"
#include "framework/WinControls.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Regions.h"
#include "platform/win/Clock.h"
#include "platform/win/Layered.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "platform/win/WinMessages.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sFormServices.h"
#include "skin/engine/sGlow.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinnedForms.h"

namespace parch {

namespace {

// Milliseconds per frame. An animation of time ms has time / 12 steps; for example, 200 ms gives
// 16 steps.
constexpr int kFrameDelay = 12;

// Writes Width() 32-bit zeros per row, so the bitmap must be 32 bits per pixel. The result is
// fully transparent.
void ClearBitmap(TBitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y)
        std::fill_n(reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(y)), bitmap.Width(), 0u);
}

// The fading snapshot of a hidden form, one frame per tick.
class TacHideTimer : public TacThreadedTimer {
public:
    // false: ticks are not routed to Tick, and the timer starts disabled.
    explicit TacHideTimer(TComponent* owner) : TacThreadedTimer(owner, false) {}
    ~TacHideTimer() override;

    void Start(std::unique_ptr<TForm> helper, std::unique_ptr<TBitmap> snapshot, int steps, TacAnimType type,
               std::uint8_t startAlpha) {
        helper_ = std::move(helper);
        snapshot_ = std::move(snapshot);
        type_ = type;
        steps_ = steps;
        index_ = 0;
        alpha_ = startAlpha;
        current_ = startAlpha;
        // Example: startAlpha 255 over 16 steps falls by 15.94 per frame. Frame 16, the 17th,
        // shows alpha 0.
        alphaStep_ = static_cast<double>(startAlpha) / steps;
        int w = snapshot_->Width();
        int h = snapshot_->Height();
        destination_ = NewPf32Bitmap(w, h);
        ClearBitmap(*destination_);
        if (type_ == atAero) {
            // Negative steps: each frame moves the corners inward by w/(8 x steps). After the last
            // step the picture is inset by an eighth on each side.
            dx_ = -static_cast<double>(w) / (8.0 * steps);
            dy_ = -static_cast<double>(h) / (8.0 * steps);
            rect_[0] = rect_[1] = 0;
            rect_[2] = w;
            rect_[3] = h;
        }
        HWND window = helper_->Handle();
        SetWindowLongPtr(window, GWL_EXSTYLE, GetWindowLongPtr(window, GWL_EXSTYLE) | WS_EX_LAYERED | WS_EX_NOACTIVATE);
        SetLayeredWindowImage(window, snapshot_.get(), alpha_);
        ShowWindow(window, SW_SHOWNOACTIVATE);
        SetWindowPos(window, HWND_TOPMOST, helper_->Left(), helper_->Top(), w, h,
                     SWP_NOOWNERZORDER | SWP_NOCOPYBITS | SWP_NOACTIVATE | SWP_NOREDRAW);
        // A timer made while the application is terminating never ticks. The frames therefore run
        // here in a blocking loop until Step stops and clears helper_.
        if (Application != nullptr && Application->Terminated()) {
            while (helper_ != nullptr) {
                Step();
                Sleep(kFrameDelay);
            }
            return;
        }
        SetInterval(kFrameDelay);
        SetOnTimer([this](TObject*) { Step(); });
        // The first frame is shown at once. Enabling comes last because Rearm starts the inner
        // timer only once the interval, the handler and the enabled flag are all set.
        Step();
        SetEnabled(true);
    }

    void Stop() {
        SetEnabled(false);
        SetOnTimer(nullptr);
        // Destroying the helper takes the cover off the screen.
        helper_.reset();
        snapshot_.reset();
        destination_.reset();
    }

    bool Running() const { return helper_ != nullptr; }
    std::uint8_t Alpha() const { return alpha_; }

private:
    void Step() {
        if (helper_ == nullptr) return;
        // Frames 0 to steps_ are shown, steps_ + 1 in all. The tick after the last one stops the
        // animation.
        if (index_ > steps_) {
            Stop();
            return;
        }
        current_ = std::max(0.0, current_ - alphaStep_);
        alpha_ = static_cast<std::uint8_t>(std::lround(current_));
        DrawFrame();
        SetLayeredWindowImage(helper_->Handle(), destination_.get(), alpha_);
        if (type_ == atAero) {
            rect_[0] -= dx_;
            rect_[1] -= dy_;
            rect_[2] += dx_;
            rect_[3] += dy_;
        }
        ++index_;
    }

    void DrawFrame() {
        HDC dc = destination_->Canvas().Handle();
        HDC source = snapshot_->Canvas().Handle();
        int w = snapshot_->Width();
        int h = snapshot_->Height();
        if (type_ != atAero) {
            // When fading, the snapshot is copied once. Later frames change only the constant
            // alpha.
            if (index_ == 0) BitBlt(dc, 0, 0, w, h, source, 0, 0, SRCCOPY);
            return;
        }
        ClearBitmap(*destination_);
        int left = static_cast<int>(std::lround(rect_[0]));
        int top = static_cast<int>(std::lround(rect_[1]));
        // A corner past the edge draws the picture whole instead of stretching it.
        if (left < 0 || top < 0) {
            BitBlt(dc, 0, 0, w, h, source, 0, 0, SRCCOPY);
            return;
        }
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, left, top, static_cast<int>(std::lround(rect_[2])) - left,
                   static_cast<int>(std::lround(rect_[3])) - top, source, 0, 0, w, h, SRCCOPY);
    }

    std::unique_ptr<TForm> helper_;
    std::unique_ptr<TBitmap> snapshot_;
    std::unique_ptr<TBitmap> destination_;
    TacAnimType type_ = atFading;
    int steps_ = 0;
    int index_ = 0;
    std::uint8_t alpha_ = 0;
    double current_ = 0;
    double alphaStep_ = 0;
    double dx_ = 0;
    double dy_ = 0;
    double rect_[4] = {0, 0, 0, 0};
};

// Cleared by the timer's own destructor, so a timer its owner has freed is never used again.
// ForgetHideTimer clears it without deleting anything.
TacHideTimer* hideTimer = nullptr;

TacHideTimer::~TacHideTimer() {
    if (hideTimer == this) hideTimer = nullptr;
}

// Owned by the application once made, and kept as long as the application lives.
TacHideTimer& HideTimer() {
    if (hideTimer == nullptr) hideTimer = new TacHideTimer(Application);
    return *hideTimer;
}

}  // namespace

void StartHideAnimation(std::unique_ptr<TForm> helper, std::unique_ptr<TBitmap> snapshot, int time, TacAnimType type,
                        std::uint8_t startAlpha) {
    // Any call stops the hide in progress, even one that starts nothing. Example: time 11 gives 0
    // steps, and the helper and snapshot passed in are destroyed on return.
    if (hideTimer != nullptr) hideTimer->Stop();
    int steps = time / kFrameDelay;
    if (steps == 0 || helper == nullptr || snapshot == nullptr) return;
    HideTimer().Start(std::move(helper), std::move(snapshot), steps, type, startAlpha);
}

void ForgetHideTimer() {
    hideTimer = nullptr;
}

bool HideAnimationRunning() {
    return hideTimer != nullptr && hideTimer->Running();
}
std::uint8_t HideAnimationAlpha() {
    return hideTimer != nullptr ? hideTimer->Alpha() : 0;
}

// ----- form show and hide -----

namespace {

// Runs the action when the scope ends, an exception passing through included.
template <typename Action>
class AnimScopeExit {
public:
    explicit AnimScopeExit(Action action) : action_(std::move(action)) {}
    ~AnimScopeExit() { action_(); }
    AnimScopeExit(const AnimScopeExit&) = delete;
    AnimScopeExit& operator=(const AnimScopeExit&) = delete;

private:
    Action action_;
};

// The borderless layered window that shows a form's picture while the form itself is frozen.
class TacShowHelperForm : public TForm {
public:
    explicit TacShowHelperForm(bool topmost) : TForm(nullptr), topmost_(topmost) {
        Tag = kHelperFormTag;
        SetBorderStyle(bsNone);
        // Topmost both as a form style and through WS_EX_TOPMOST in CreateParams.
        if (topmost_) SetFormStyle(fsStayOnTop);
    }

protected:
    void CreateParams(TCreateParams& params) override {
        TForm::CreateParams(params);
        params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
        if (topmost_) params.ExStyle |= WS_EX_TOPMOST;
    }

private:
    bool topmost_;
};

// The frames of a show: the picture, once into the work bitmap when fading, or stretched into
// a rectangle growing from an eighth inset in aero mode.
class FormShowFrames {
public:
    // In aero mode the first frame is inset by an eighth and grows by w/(8 x steps) per frame.
    // Example: w 400 over 16 steps starts the left edge at 50, moves it 3.125 per frame and
    // reaches 0 at frame 16.
    FormShowFrames(TBitmap& picture, TacAnimType type, int steps)
        : picture_(picture), type_(type), work_(NewPf32Bitmap(picture.Width(), picture.Height())) {
        ClearBitmap(*work_);
        // Set once on the work DC, for every StretchBlt below.
        SetStretchBltMode(work_->Canvas().Handle(), COLORONCOLOR);
        if (type_ != atAero) return;
        double w = picture.Width();
        double h = picture.Height();
        const double inset = 1.0 / 8;
        rect_[0] = w * inset;
        rect_[1] = h * inset;
        rect_[2] = w - w * inset;
        rect_[3] = h - h * inset;
        dx_ = w / (8.0 * steps);
        dy_ = h / (8.0 * steps);
    }

    TBitmap& Next(bool first) {
        HDC dc = work_->Canvas().Handle();
        HDC source = picture_.Canvas().Handle();
        int w = picture_.Width();
        int h = picture_.Height();
        if (type_ != atAero) {
            if (first) BitBlt(dc, 0, 0, w, h, source, 0, 0, SRCCOPY);
            return *work_;
        }
        ClearBitmap(*work_);
        int left = static_cast<int>(std::lround(rect_[0]));
        int top = static_cast<int>(std::lround(rect_[1]));
        if (left < 0 || top < 0) {
            BitBlt(dc, 0, 0, w, h, source, 0, 0, SRCCOPY);
        } else {
            // The rectangle is moved after drawing, so the first frame uses the starting inset.
            StretchBlt(dc, left, top, static_cast<int>(std::lround(rect_[2])) - left,
                       static_cast<int>(std::lround(rect_[3])) - top, source, 0, 0, w, h, SRCCOPY);
        }
        rect_[0] -= dx_;
        rect_[1] -= dy_;
        rect_[2] += dx_;
        rect_[3] += dy_;
        return *work_;
    }

private:
    TBitmap& picture_;
    TacAnimType type_;
    std::unique_ptr<TBitmap> work_;
    double rect_[4] = {0, 0, 0, 0};
    double dx_ = 0;
    double dy_ = 0;
};

constexpr UINT kShowHelperFlags =
    SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;

}  // namespace

// Example: time 48 and finalAlpha 200 give 4 steps of 50, so the alphas are 50, 100, 150, 200,
// 200. There are steps + 1 entries, and the list is empty below 12 ms.
std::vector<int> FormShowAlphas(int time, std::uint8_t finalAlpha) {
    int steps = time / kFrameDelay;
    if (steps < 1) return {};
    std::vector<int> alphas;
    double step = static_cast<double>(finalAlpha) / steps;
    double alpha = 0;
    for (int i = 0; i <= steps; ++i) {
        alpha = std::min<double>(finalAlpha, alpha + step);
        alphas.push_back(static_cast<int>(std::lround(alpha)));
    }
    return alphas;
}

namespace {

// Called with the constant alpha of each frame a helper has just shown.
using FrameShown = std::function<void(int alpha)>;

// Shows the picture in a new layered helper standing on the window, right above it, rising
// from alpha 0 to finalAlpha over the frames of `time` (at once below one step); the window's
// top-left corner lies at `origin` in the picture. The helper is left on screen, fully shown,
// for the caller to hand the screen back to the window.
std::unique_ptr<TForm> ShowThroughHelper(HWND window, TBitmap& picture, int time, std::uint8_t finalAlpha,
                                         TacAnimType type, POINT origin = POINT{0, 0},
                                         const FrameShown& frameShown = nullptr) {
    bool topmost = (GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    // The window above this one before the helper joins the z-order.
    HWND above = GetWindow(window, GW_HWNDPREV);
    auto helper = std::make_unique<TacShowHelperForm>(topmost);
    RECT bounds{};
    GetWindowRect(window, &bounds);
    // The picture can reach beyond the window, so the helper starts up and left of the window by
    // origin.
    bounds.left -= origin.x;
    bounds.top -= origin.y;
    helper->SetBounds(bounds.left, bounds.top, picture.Width(), picture.Height());
    HWND helperWindow = helper->Handle();
    // Inserting after the window that was above puts the helper right above this one.
    HWND insertAfter = topmost ? HWND_TOPMOST : (above != nullptr ? above : HWND_TOP);

    std::vector<int> alphas = FormShowAlphas(time, finalAlpha);
    // Starts invisible, or at once at finalAlpha when there are no frames.
    SetLayeredWindowImage(helperWindow, &picture, alphas.empty() ? finalAlpha : 0);
    ShowWindow(helperWindow, SW_SHOWNOACTIVATE);
    // Position and size come from SetBounds above; this call only sets the z-order.
    SetWindowPos(helperWindow, insertAfter, 0, 0, 0, 0, kShowHelperFlags | SWP_NOMOVE | SWP_NOSIZE);
    if (!alphas.empty()) {
        // steps is one less than the frame count, so the aero rectangle reaches full size on the
        // last frame.
        FormShowFrames frames(picture, type, static_cast<int>(alphas.size()) - 1);
        for (size_t i = 0; i < alphas.size(); ++i) {
            SetLayeredWindowImage(helperWindow, &frames.Next(i == 0), static_cast<BYTE>(alphas[i]));
            // Called after each frame is on screen, so another window can change in step with it.
            if (frameShown) frameShown(alphas[i]);
            Sleep(kFrameDelay);
        }
    }
    POINT place{bounds.left, bounds.top};
    // Whatever the last frame was, the helper ends with the unscaled picture at finalAlpha and at
    // its bounds.
    SetLayeredWindowImage(helperWindow, &picture, finalAlpha, &place);
    return helper;
}

void PlaceRightBelow(HWND window, HWND helper) {
    // The window goes right below the helper, where a redraw cannot be seen until the helper goes.
    SetWindowPos(window, helper, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
}

bool UsablePicture(const TBitmap* picture) {
    return picture != nullptr && picture->Width() > 0 && picture->Height() > 0;
}

// Writes into `target` the premultiplied `old` picture with every pixel scaled by `outside`,
// and by `under` where `cover`, lying at `coverAt` in it, is opaque.
void FadeOldPicture(TBitmap& target, TBitmap& old, TBitmap& cover, POINT coverAt, std::uint8_t outside,
                    std::uint8_t under) {
    // Every byte, alpha included, is scaled with rounding. Under premultiplied alpha this scales
    // the opacity. Example: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    auto scaled = [](std::uint32_t pixel, std::uint32_t alpha) {
        if (alpha == 255) return pixel;
        std::uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8) result |= (((pixel >> shift) & 0xFF) * alpha + 127) / 255 << shift;
        return result;
    };
    for (int y = 0; y < old.Height(); ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(old.ScanLine(y));
        auto* to = reinterpret_cast<std::uint32_t*>(target.ScanLine(y));
        // coverAt is where the new picture lies in the old one. Rows outside it use outside.
        const int coverY = y - coverAt.y;
        const auto* coverRow = coverY >= 0 && coverY < cover.Height()
                                   ? reinterpret_cast<const std::uint32_t*>(cover.ScanLine(coverY))
                                   : nullptr;
        for (int x = 0; x < old.Width(); ++x) {
            const int coverX = x - coverAt.x;
            const bool covered =
                coverRow != nullptr && coverX >= 0 && coverX < cover.Width() && (coverRow[coverX] >> 24) == 0xFF;
            to[x] = scaled(from[x], covered ? under : outside);
        }
    }
}

// The old picture's alpha under opaque pixels of the new one, shown at constant alpha `shown`
// on its way to `final`: whole for an opaque form, so that the two mix as a plain cross-fade;
// for a translucent one going as what lies behind comes through, (1 - final) x shown / final
// of it, none at the end.
std::uint8_t OldAlphaUnderNew(int shown, int final) {
    if (final >= 255) return 255;
    if (shown >= final) return 0;
    // Example: final 200 and shown 100 give behind = 55 x 100 / (200 x 155) = 0.177, so the old
    // picture stays at 210.
    const double behind = (255.0 - final) * shown / (static_cast<double>(final) * (255 - shown));
    return static_cast<std::uint8_t>(std::lround(255 * std::clamp(1 - behind, 0.0, 1.0)));
}

}  // namespace

void AnimateFormShow(IAnimatedForm& animated, int time, std::uint8_t finalAlpha, TacAnimType type) {
    TCustomForm& form = animated.AnimatedForm();
    if (!form.HandleAllocated()) return;
    HWND window = form.Handle();
    // Declared before giveScreenBack, so it is destroyed after it: the form redraws before the
    // helper leaves the screen.
    std::unique_ptr<TForm> helper;
    // Held in an optional so giveScreenBack can end it before the redraw.
    std::optional<TsSkinPaintingSuspension> suspension(std::in_place);
    // However the show ends, the form is drawn again and nothing is left above it.
    AnimScopeExit giveScreenBack([&] {
        suspension.reset();
        if (!IsWindow(window)) return;
        SendMessage(window, WM_SETREDRAW, 1, 0);
        RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW | RDW_FRAME);
    });
    std::unique_ptr<TBitmap> picture = animated.CopyFormImage();
    if (UsablePicture(picture.get()))
        helper = ShowThroughHelper(window, *picture, time, finalAlpha, type, animated.WindowOriginInPicture());
    // Called whether or not a picture could be shown.
    animated.ShowAnimationDone();
    if (form.AlphaBlend()) form.SetAlphaBlendValue(finalAlpha);
    if (helper != nullptr) PlaceRightBelow(window, helper->Handle());
}

void AnimateFormHide(IAnimatedForm& animated, int time, TacAnimType type) {
    FreeAllGlowEffects(true);
    TCustomForm& form = animated.AnimatedForm();
    // MDI children are not animated.
    if (!form.HandleAllocated() || form.FormStyle() == fsMDIChild) return;
    TsSkinPaintingSuspension suspension;
    std::unique_ptr<TBitmap> snapshot = animated.CopyFormImage();
    if (snapshot == nullptr) return;
    // A cover prepared earlier is used when one exists. Otherwise the window's current look is
    // copied into a new cover.
    std::unique_ptr<TForm> helper = animated.TakeCoverForm();
    if (helper == nullptr) helper = CreateCoverForm(form.Handle());
    StartHideAnimation(std::move(helper), std::move(snapshot), time, type, 255);
}

// ----- dialog show and hide -----

void PaintDialogToBitmap(IAnimatedDialog& dialog, TBitmap& bitmap, bool fromScreen) {
    HWND window = dialog.DialogWindow();
    // Where the client area lies in the bitmap.
    POINT offset = dialog.ClientOffset();
    RECT client{};
    GetClientRect(window, &client);
    RECT inBitmap{offset.x, offset.y, offset.x + client.right, offset.y + client.bottom};
    HDC dc = bitmap.Canvas().Handle();
    if (fromScreen) {
        RECT inWindow = GetClientRectInWindow(window);
        HDC windowDC = GetWindowDC(window);
        // Copies the client area exactly as it is on screen.
        BitBlt(dc, offset.x, offset.y, inWindow.right - inWindow.left, inWindow.bottom - inWindow.top, windowDC,
               inWindow.left, inWindow.top, SRCCOPY);
        ReleaseDC(window, windowDC);
    } else {
        int saved = SaveDC(dc);
        // Restores the DC's origin and clip however the painting ends.
        AnimScopeExit restore([&] { RestoreDC(dc, saved); });
        OffsetViewportOrgEx(dc, offset.x, offset.y, nullptr);
        IntersectClipRect(dc, 0, 0, client.right, client.bottom);
        dialog.PaintChildWindows(dc);
        // Without a border window the whole bitmap is made opaque, not just the client rectangle.
        if (!dialog.HasBorderWindow()) inBitmap = RECT{0, 0, bitmap.Width(), bitmap.Height()};
    }
    SetAlphaInRect(bitmap, inBitmap, 255, false);
}

namespace {

// The dialog's picture: its rendered cache with the child windows painted on, opaque.
std::unique_ptr<TBitmap> CopyDialogPicture(IAnimatedDialog& dialog) {
    // RenderCache must run before Cache is read.
    dialog.RenderCache();
    TBitmap* cache = dialog.Cache();
    if (!UsablePicture(cache)) return nullptr;
    auto picture = NewPf32Bitmap(cache->Width(), cache->Height());
    BitBlt(picture->Canvas().Handle(), 0, 0, cache->Width(), cache->Height(), cache->Canvas().Handle(), 0, 0, SRCCOPY);
    PaintDialogToBitmap(dialog, *picture, false);
    return picture;
}

}  // namespace

void AnimateDialogShow(IAnimatedDialog& dialog, int time, std::uint8_t finalAlpha, TacAnimType type) {
    HWND window = dialog.DialogWindow();
    if (!IsWindow(window)) return;
    std::unique_ptr<TForm> helper;
    std::optional<TsAnimationRunningScope> running(std::in_place);
    std::optional<TsSkinPaintingSuspension> suspension(std::in_place);
    // However the show ends, the dialog is drawn again, then the helper above it goes.
    AnimScopeExit giveScreenBack([&] {
        suspension.reset();
        running.reset();
        if (!IsWindow(window)) return;
        SendMessage(window, WM_SETREDRAW, 1, 0);
        RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    });
    std::unique_ptr<TBitmap> picture = CopyDialogPicture(dialog);
    // The scope exit still redraws the dialog.
    if (picture == nullptr) return;
    helper = ShowThroughHelper(window, *picture, time, finalAlpha, type);
    // ShowThroughHelper always returns a helper, so no null check is needed.
    PlaceRightBelow(window, helper->Handle());
}

void AnimateDialogHide(IAnimatedDialog& dialog, int time, TacAnimType type) {
    TsAnimationRunningScope running;
    FreeAllGlowEffects(false);
    HWND window = dialog.DialogWindow();
    if (!IsWindow(window)) return;
    TsSkinPaintingSuspension suspension;
    std::unique_ptr<TBitmap> snapshot;
    if (dialog.ImagePrepared()) {
        // As copied from the screen at the close: not rendered again.
        TBitmap* cache = dialog.Cache();
        if (!UsablePicture(cache)) return;
        snapshot = NewPf32Bitmap(cache->Width(), cache->Height());
        BitBlt(snapshot->Canvas().Handle(), 0, 0, cache->Width(), cache->Height(), cache->Canvas().Handle(), 0, 0,
               SRCCOPY);
        SetAlphaInRect(*snapshot, RECT{0, 0, snapshot->Width(), snapshot->Height()}, 255, false);
    } else {
        // Not closed through a button: the dialog is gone from the screen, so its children are
        // painted onto the rendered face.
        snapshot = CopyDialogPicture(dialog);
    }
    // A cover is taken before the snapshot check, so one taken here is destroyed when there is no
    // snapshot.
    std::unique_ptr<TForm> helper = dialog.TakeCoverForm();
    if (snapshot == nullptr) return;
    if (helper == nullptr) helper = CreateCoverForm(window);
    StartHideAnimation(std::move(helper), std::move(snapshot), time, type, 255);
}

// ----- form changes -----

std::unique_ptr<TBitmap> CopyWindowFromScreen(HWND window) {
    RECT bounds{};
    if (!IsWindow(window) || !GetWindowRect(window, &bounds)) return nullptr;
    // Taken from the screen, so anything lying over the window comes with it. A negative size is
    // clamped to 0, and an empty picture gives nullptr.
    auto picture = NewPf32Bitmap(std::max(0, bounds.right - bounds.left), std::max(0, bounds.bottom - bounds.top));
    if (!UsablePicture(picture.get())) return nullptr;
    HDC screen = GetDC(nullptr);
    BitBlt(picture->Canvas().Handle(), 0, 0, picture->Width(), picture->Height(), screen, bounds.left, bounds.top,
           SRCCOPY);
    ReleaseDC(nullptr, screen);
    SetAlphaInRect(*picture, RECT{0, 0, picture->Width(), picture->Height()}, 255, false);
    return picture;
}

void AnimateFormChange(IAnimatedForm& animated, int time, std::uint8_t finalAlpha, TacAnimType type) {
    TCustomForm& form = animated.AnimatedForm();
    if (!form.HandleAllocated()) return;
    HWND window = form.Handle();
    std::optional<TsAnimationRunningScope> running(std::in_place);
    std::optional<TsSkinPaintingSuspension> suspension(std::in_place);
    std::unique_ptr<TBitmap> oldPicture = animated.TakeOldPicture();
    // The window is asked for only when there is an old picture.
    HWND oldPictureWindow = oldPicture != nullptr ? animated.OldPictureWindow() : nullptr;
    std::unique_ptr<TForm> helper;
    // However the change ends, the form draws its new look and only then does the helper go.
    AnimScopeExit giveScreenBack([&] {
        suspension.reset();
        running.reset();
        if (!IsWindow(window)) return;
        animated.ChangeAnimationDone();
        if (form.AlphaBlend()) form.SetAlphaBlendValue(finalAlpha);
        SendMessage(window, WM_SETREDRAW, 1, 0);
        RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        // The helper is destroyed only after the form has redrawn behind it.
        helper.reset();
    });
    // Without a frame no helper is made, and the scope exit switches the form to its new look at
    // once.
    if (FormShowAlphas(time, finalAlpha).empty()) return;
    std::unique_ptr<TBitmap> picture = animated.CopyFormImage();
    if (!UsablePicture(picture.get())) return;
    const POINT origin = animated.WindowOriginInPicture();
    // The old picture goes three times as fast as the new one comes, so that translucent parts
    // (the shadow) never show both at once near the end. Under the new picture's opaque pixels
    // it goes only as the form's own translucency lets what lies behind come through (for an
    // opaque form not at all): there the two mix as a cross-fade, and nothing behind the old
    // picture (the desktop, through the frame ring the form's own window leaves out) shows
    // before its time.
    FrameShown fadeOld;
    std::unique_ptr<TBitmap> oldFrame;
    if (oldPictureWindow != nullptr && UsablePicture(oldPicture.get())) {
        RECT formBounds{};
        RECT oldBounds{};
        GetWindowRect(window, &formBounds);
        GetWindowRect(oldPictureWindow, &oldBounds);
        // The new picture's corner inside the old one. Example: form at 100 with origin 10 puts
        // the picture at 90; old window at 80 gives 10.
        const POINT newInOld{formBounds.left - origin.x - oldBounds.left, formBounds.top - origin.y - oldBounds.top};
        oldFrame = NewPf32Bitmap(oldPicture->Width(), oldPicture->Height());
        // Captures locals by reference. This is sound because the callback runs only inside
        // ShowThroughHelper, before this function returns.
        fadeOld = [&, newInOld](int alpha) {
            // Example with finalAlpha 255: the old picture stays whole until the new one reaches
            // 170, falls to 165 at 200, and is gone at 255.
            const int oldAlpha = std::clamp((finalAlpha - alpha) * 3, 0, 255);
            const int underNew = std::max<int>(oldAlpha, OldAlphaUnderNew(alpha, finalAlpha));
            // A fully shown old picture is pushed as it is, with no scaling pass.
            if (oldAlpha == 255 && underNew == 255)
                return SetLayeredWindowImage(oldPictureWindow, oldPicture.get(), 255);
            FadeOldPicture(*oldFrame, *oldPicture, *picture, newInOld, static_cast<std::uint8_t>(oldAlpha),
                           static_cast<std::uint8_t>(underNew));
            SetLayeredWindowImage(oldPictureWindow, oldFrame.get(), 255);
        };
    }
    helper = ShowThroughHelper(window, *picture, time, finalAlpha, type, origin, fadeOld);
}

// ----- control changes -----

namespace {

// The window that holds a control's old picture while it changes.
class TOutputWindow : public TCustomControl {
public:
    explicit TOutputWindow(TComponent* owner) : TCustomControl(owner) {
        Tag = kHelperFormTag;
        SetVisible(false);
        SetText("acOutputWindow");
        SetColor(static_cast<TColor>(TransparentKey));
        TWndMethod inherited = WindowProc;
        // The background is never erased and no frame is drawn, so the picture blitted into the
        // window DC stays as it is.
        WindowProc = [inherited](TMessage& message) {
            if (message.Msg == WM_ERASEBKGND) {
                message.Result = 1;
                return;
            }
            if (message.Msg == WM_NCPAINT) {
                message.Result = 0;
                return;
            }
            inherited(message);
        };
    }

protected:
    // Covering a window of its own (a form), it is a popup of the application above that window.
    void CreateParams(TCreateParams& params) override {
        TCustomControl::CreateParams(params);
        // A control with a parent, or one already given an owner window, stays a child.
        if (Parent() != nullptr || params.WndParent != nullptr) return;
        params.Style = WS_POPUP;
        auto* owner = dynamic_cast<TWinControl*>(Owner());
        if (owner != nullptr && owner->HandleAllocated() &&
            (GetWindowLongPtr(owner->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0)
            params.ExStyle |= WS_EX_TOPMOST;
        params.WndParent = Application != nullptr ? Application->Handle() : nullptr;
    }
};

// The snapshot pair of the change in progress.
std::unique_ptr<TBitmap> SnapshotBitmap;
// Made with the control as its owner, and deleted explicitly in FreeSnapshot.
TOutputWindow* SnapshotWindow = nullptr;

void FreeSnapshot() {
    delete SnapshotWindow;
    SnapshotWindow = nullptr;
    SnapshotBitmap.reset();
}

}  // namespace

void CoverControlWithSnapshot(TWinControl& control) {
    // A snapshot taken earlier is kept, so a second call covers the control with its first look.
    if (SnapshotBitmap == nullptr) {
        SnapshotBitmap = NewPf32Bitmap(std::max(control.Width(), 0), std::max(control.Height(), 0));
        RECT bounds{};
        GetWindowRect(control.Handle(), &bounds);
        HDC screen = GetDC(nullptr);
        BitBlt(SnapshotBitmap->Canvas().Handle(), 0, 0, control.Width(), control.Height(), screen, bounds.left,
               bounds.top, SRCCOPY);
        ReleaseDC(nullptr, screen);
    }
    if (SnapshotWindow == nullptr) SnapshotWindow = new TOutputWindow(&control);
    if (control.Parent() != nullptr) {
        SnapshotWindow->SetParent(control.Parent());
        SnapshotWindow->SetBoundsRect(control.BoundsRect());
        // Right above the control: siblings lying over it stay over its picture too.
        HWND above = GetWindow(control.Handle(), GW_HWNDPREV);
        SetWindowPos(SnapshotWindow->Handle(), above != nullptr ? above : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ShowWindow(SnapshotWindow->Handle(), SW_SHOWNA);
    } else {
        RECT bounds{};
        GetWindowRect(control.Handle(), &bounds);
        SnapshotWindow->SetBoundsRect(bounds);
        // A control without a parent is a popup here, so screen coordinates are its bounds.
        SetWindowPos(SnapshotWindow->Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    // Drawn straight into the window DC without WM_PAINT. The suppressed erase keeps the picture
    // there.
    HDC windowDC = GetWindowDC(SnapshotWindow->Handle());
    BitBlt(windowDC, 0, 0, control.Width(), control.Height(), SnapshotBitmap->Canvas().Handle(), 0, 0, SRCCOPY);
    ReleaseDC(SnapshotWindow->Handle(), windowDC);
}

std::vector<int> ControlChangeWeights(int time) {
    int steps = time / kFrameDelay;
    // Without a step the new picture is drawn at once: no cross-fade frames.
    if (steps <= 0) return {};
    std::vector<int> weights;
    // Example: 48 ms gives 4 steps of 63, so the weights are 255, 192, 129, 66, 3. At 256 steps or
    // more the step is 0, and every weight stays 255.
    int step = 255 / steps;
    for (int i = 0, c = 255; i <= steps; ++i, c -= step) weights.push_back(std::max(c, 0));
    return weights;
}

namespace {

TCustomForm* AsTopLevelForm(TWinControl& control) {
    auto* form = dynamic_cast<TCustomForm*>(&control);
    return form != nullptr && form->Parent() == nullptr ? form : nullptr;
}

// The snapshot of a shaped form keeps the form's shape.
void ShapeSnapshotLikeForm(HWND form) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // On success the system owns the region; otherwise it is deleted here.
    if (GetWindowRgn(form, region) != ERROR)
        SetWindowRgn(SnapshotWindow->Handle(), region, 1);
    else
        DeleteObject(region);
}

}  // namespace

void AnimateControlChange(TWinControl& control, int time, std::uint8_t finalAlpha, TacAnimType type) {
    TCustomForm* form = AsTopLevelForm(control);
    // A top-level form with layered windows available uses the form change when the services give
    // it an animated form.
    if (form != nullptr && LayeredWindowsAvailable()) {
        TsFormSkinningServices* services = FormSkinningServices();
        if (std::unique_ptr<IAnimatedForm> animated = services != nullptr ? services->AnimatedFormOf(*form) : nullptr)
            return AnimateFormChange(*animated, time, finalAlpha, type);
    }
    std::optional<TsSkinPaintingSuspension> suspension(std::in_place);
    // A cover taken before the control changed is kept; otherwise the current screen is taken now.
    if (SnapshotWindow == nullptr) CoverControlWithSnapshot(control);
    if (SnapshotWindow == nullptr) return;
    // From here on, every way out frees the snapshot pair.
    struct SnapshotScope {
        ~SnapshotScope() { FreeSnapshot(); }
    } freeSnapshotAtEnd;
    if (form != nullptr) ShapeSnapshotLikeForm(form->Handle());
    int w = std::max(control.Width(), 0);
    int h = std::max(control.Height(), 0);
    auto fresh = NewPf32Bitmap(w, h);
    PaintControlToBitmap(*fresh, control, 0, 0, nullptr);
    auto work = NewPf32Bitmap(w, h);
    HDC windowDC = GetWindowDC(SnapshotWindow->Handle());
    std::vector<int> weights = ControlChangeWeights(time);
    for (size_t i = 0; i < weights.size(); ++i) {
        MixBitmaps(*work, *SnapshotBitmap, *fresh, nullptr, weights[i]);
        BitBlt(windowDC, 0, 0, w, h, work->Canvas().Handle(), 0, 0, SRCCOPY);
        // No pause after the last frame.
        if (i + 1 < weights.size()) Sleep(kFrameDelay);
    }
    // Ends exactly on the new picture, whatever the last weight was.
    BitBlt(windowDC, 0, 0, w, h, fresh->Canvas().Handle(), 0, 0, SRCCOPY);
    ReleaseDC(SnapshotWindow->Handle(), windowDC);
    // The control paints itself again before its cover goes.
    suspension.reset();
    // A hidden control or one without a handle is not redrawn. Its cover goes only when
    // FreeSnapshot runs at the end of the scope.
    if (control.Visible() && control.HandleAllocated()) {
        SendMessage(control.Handle(), WM_SETREDRAW, 1, 0);
        RedrawWindow(control.Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        // Hidden without a redraw, over a control that has already painted itself.
        SetWindowPos(SnapshotWindow->Handle(), nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    }
}

}  // namespace parch
