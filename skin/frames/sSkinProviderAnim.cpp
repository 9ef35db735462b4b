// Title-button hover animation: the button's picture in its new state fades in over the button
// in a small click-through layered window, and out again when the mouse leaves.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/sSkinProvider.h"
#include "skin/frames/sTitleButtonAnim.h"

namespace parch {

namespace {


// The borderless window that shows the button's picture: never active, never hit by the mouse.
class TacButtonAnimForm : public TForm {
public:
    // The topmost flag is kept only for CreateParams, which reads it when the window handle is
    // made; the form starts without a border so its whole area is the button picture.
    explicit TacButtonAnimForm(bool topmost) : TForm(nullptr), topmost_(topmost) {
        Tag = kHelperFormTag;
        SetBorderStyle(bsNone);
    }

protected:
    // The extra styles keep the window from taking activation, let mouse input pass to the windows
    // under it and keep it off the taskbar; a stay-on-top owner makes it topmost too, so the fade
    // is not hidden beneath the form.
    void CreateParams(TCreateParams& params) override {
        TForm::CreateParams(params);
        params.ExStyle |= WS_EX_NOACTIVATE | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW;
        if (topmost_) params.ExStyle |= WS_EX_TOPMOST;
    }

private:
    bool topmost_;
};

// Only minimize, maximize and close count, so user title buttons and the help button never get a
// glow picture.
bool AnimIsCaptionButton(int code) {
    return code == HTMINBUTTON || code == HTMAXBUTTON || code == HTCLOSE;
}

// Copies 32-bit pixels from src, starting at (srcX, srcY), into all of dst; pixels whose source
// falls outside src keep what dst already held. For example, srcX = -2 leaves dst columns 0 and 1
// unchanged.
void AnimCopyPixels(TBitmap& dst, TBitmap& src, int srcX, int srcY) {
    for (int y = 0; y < dst.Height(); ++y) {
        auto* d = reinterpret_cast<std::uint32_t*>(dst.ScanLine(y));
        int sy = srcY + y;
        if (sy < 0 || sy >= src.Height()) continue;
        const auto* s = reinterpret_cast<const std::uint32_t*>(src.ScanLine(sy));
        for (int x = 0; x < dst.Width(); ++x) {
            int sx = srcX + x;
            if (sx >= 0 && sx < src.Width()) d[x] = s[sx];
        }
    }
}

}  // namespace

// The timer starts disabled. Wnd is null while the form has no handle, and ShowFrame then does
// nothing.
TacSBAnimation::TacSBAnimation(TacTitleButtonHost& host, TsTitleButtonRecord& button, int steps)
    : TTimer(nullptr), host_(host), button_(button) {
    SetEnabled(false);
    SetInterval(kInterval);
    // The framework timer runs only with a handler; the ticks go to Timer().
    SetOnTimer([](TObject*) {});
    FadeSteps = steps;
    Wnd = host.ButtonWindow();
}

TacSBAnimation::~TacSBAnimation() {
    SetEnabled(false);
    FreePicture();
}

// Alpha added per step, so that the last step reaches about full: FadeSteps 4 gives 63, so the
// steps show 63, 126, 189, and the end shows 255. A count of 0 or -1 gives 0.
int TacSBAnimation::StepAlpha() const {
    return FadeSteps > 0 ? std::max(255 / FadeSteps, 0) : 0;
}

void TacSBAnimation::FreePicture() {
    glowForm_.reset();
    stateBitmap_.reset();
}

// Used once, right after construction. A shown state draws its first step at once and leaves Step
// at 2 for the next tick; state 0 steps one back. With a single step (pressed) the first frame is
// already 255/1 = 255.
void TacSBAnimation::SetState(int newState, bool up) {
    if (newState == State) return;
    State = newState;
    if (newState != 0) {
        if (newState == 2) FreePicture();  // the pressed picture is another image frame
        Step = 1;
        Up = up;
        ShowFrame(std::min(StepAlpha(), 255));
        Step = 2;
    } else {
        Up = false;
        Step = std::max(0, Step - 1);
        ShowFrame(std::min(StepAlpha() * Step, 255));
    }
    // One-step fades run no timer, so nothing polls the mouse for them here.
    SetEnabled(FadeSteps > 1);
}

// Used on an animation that already exists. A fade-out request is ignored when one already runs
// (State 0) or the fade has ended (State -1). Otherwise the fade-out keeps Step, so it runs down
// from the alpha the fade-in reached.
void TacSBAnimation::Retarget(int newState, int steps) {
    if (newState == 0 && (State == 0 || State == -1)) return;
    FadeSteps = steps;
    if (newState == 0) {
        // Fades out from where the fade-in got to, with the picture it shows.
        State = 0;
        Up = false;
        SetEnabled(true);
        return;
    }
    // A different state needs a new picture; PrepareBitmap redraws it on the next frame.
    if (newState != State) FreePicture();
    if (State == -1) Step = 0;
    State = newState;
    Up = true;
    // A press skips the fade. Step equals the step count, so the next tick goes straight to the
    // full frame and then to the mouse check.
    if (newState == 2) {
        Step = steps;
        ShowFrame(255);
    }
    SetEnabled(true);
}

// Each tick either fades in one step, holds the full picture while polling the mouse, or fades out
// one step. When the fade-out reaches 0, the picture and its window are dropped.
void TacSBAnimation::Timer() {
    if (Up) {
        if (FadeSteps > 0 && Step < FadeSteps) {
            ShowFrame(std::min(StepAlpha() * Step, 255));
            ++Step;
            return;
        }
        // FadeSteps -1 marks the full frame as shown, so later ticks only poll the mouse;
        // StepAlpha is 0 from then on until Retarget sets a real count again.
        if (FadeSteps != -1) {
            ShowFrame(255);
            FadeSteps = -1;
        }
        CheckMouseLeave();
        return;
    }
    if (Step > 0) {
        ShowFrame(std::min(StepAlpha() * Step, 255));
        --Step;
        return;
    }
    // State -1 means finished. Retarget ignores fade-out requests in this state and restarts a
    // fade-in from Step 0.
    State = -1;
    SetEnabled(false);
    FreePicture();
}

// The glow is the GLOBALINFO mask named after the button's mask key with "GLOW0" appended. The
// result is -1 when there is no manager, the button's mask index is invalid or the skin has no
// such mask.
int TacSBAnimation::GlowImageIndex() const {
    TsSkinManager* manager = host_.ButtonSkinManager();
    if (!manager || !IsValidMaskIndex(manager->Tables(), button_.ImageIndex)) return -1;
    const std::string& name = manager->Tables().Masks[static_cast<size_t>(button_.ImageIndex)].KeyName;
    int index = FindOwnMaskIndex(manager->Tables(), "GLOBALINFO", name + "GLOW0");
    return IsValidMaskIndex(manager->Tables(), index) ? index : -1;
}

// Glow applies only while hovered (State 1) and glowing is allowed; each system button reads its
// own margin from the skin data.
int TacSBAnimation::GlowMargin() const {
    TsSkinManager* manager = host_.ButtonSkinManager();
    if (!manager || !manager->Effects.GetAllowGlowing() || State != 1) return 0;
    const TsSkinData& skin = manager->SkinData();
    switch (button_.HitCode) {
        case HTMINBUTTON: return skin.BIconMinGlowMargin;
        case HTMAXBUTTON: return skin.BIconMaxGlowMargin;
        case HTCLOSE: return skin.BIconCloseGlowMargin;
        default: return 0;
    }
}

// Screen rectangle of the picture: the frame window's corner plus the host offset plus the
// button's rect. When there is no frame window, the corner stays at 0,0.
RECT TacSBAnimation::GetAnimRect() const {
    RECT window{};
    if (HWND frame = host_.ButtonFrameWindow()) GetWindowRect(frame, &window);
    const POINT offset = host_.ButtonFrameOffset();
    RECT rect{window.left + offset.x + button_.Rect.left, window.top + offset.y + button_.Rect.top, 0, 0};
    int width = button_.Rect.right - button_.Rect.left;
    int height = button_.Rect.bottom - button_.Rect.top;
    // A fading-out glow stays where it was shown.
    int margin = stateBitmap_ ? shownMargin_ : GlowMargin();
    int glow = margin > 0 ? GlowImageIndex() : -1;
    if (glow >= 0) {
        // The glow is centred on the button (for a glow margin wide on every side this is the
        // margin itself; skins whose glow picture is wider keep it centred too).
        const TsMaskData& mask = host_.ButtonSkinManager()->Tables().Masks[static_cast<size_t>(glow)];
        int glowWidth = MaskFrameWidth(mask);
        int glowHeight = MaskStateHeight(mask);
        // Centring on the button: a 20 x 20 button with a 30 x 30 glow moves 5 pixels left and up.
        // An odd difference is rounded toward zero by the division.
        rect.left -= (glowWidth - width) / 2;
        rect.top -= (glowHeight - height) / 2;
        width = glowWidth;
        height = glowHeight;
    }
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    return rect;
}

// A fade-out keeps the picture it already has. The bitmap is sized only when first made, and
// shownMargin_ is recorded then, so GetAnimRect keeps placing it as it was drawn.
void TacSBAnimation::PrepareBitmap() {
    if (State == 0 && stateBitmap_) return;
    TsSkinManager* manager = host_.ButtonSkinManager();
    if (!manager) return;
    const TsSkinTables& tables = manager->Tables();
    RECT r = GetAnimRect();
    int width = r.right - r.left;
    int height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return;
    int image = button_.ImageIndex;
    // A minimized form's minimize button takes its picture from the GLOBALINFO mask BICONNORM, not
    // from its own mask.
    if (button_.HitCode == HTMINBUTTON && host_.ButtonWindowIconic())
        image = manager->GetMaskIndex(manager->ConstData().GlobalInfo, "GLOBALINFO", "BICONNORM");
    int glow = -1;
    if (manager->Effects.GetAllowGlowing() && State == 1 && AnimIsCaptionButton(button_.HitCode)) glow = GlowImageIndex();

    if (!stateBitmap_) {
        stateBitmap_ = NewPf32Bitmap(width, height);
        shownMargin_ = GlowMargin();
    }
    TBitmap& picture = *stateBitmap_;
    // The glow mask's own pixels form the whole picture; nothing else is drawn.
    if (glow >= 0 && tables.Masks[static_cast<size_t>(glow)].Picture) {
        const TsMaskData& mask = tables.Masks[static_cast<size_t>(glow)];
        AnimCopyPixels(picture, *mask.Picture, mask.SourceRect.left, mask.SourceRect.top);
        return;
    }
    for (int y = 0; y < picture.Height(); ++y)
        std::memset(picture.ScanLine(y), 0, static_cast<size_t>(picture.Width()) * 4);
    // The clean title under the button, so the button's soft edges mix with it.
    TBitmap* behind = host_.ButtonBackground();
    if (behind) AnimCopyPixels(picture, *behind, button_.Rect.left, button_.Rect.top);
    // Negative states (-1) draw the mask's first state frame.
    int state = std::max(State, 0);
    if (IsValidMaskIndex(tables, image)) {
        TsBackgroundSource backdrop{behind, button_.Rect.left, button_.Rect.top, TransparentKey, behind != nullptr};
        DrawMaskGlyph(picture, POINT{0, 0}, state, 1, tables.Masks[static_cast<size_t>(image)], backdrop);
    }
    host_.DrawButtonExtras(picture, button_, state);
}

// One window serves every frame until FreePicture. It stays hidden until ShowFrame has pushed an
// image to it.
void TacSBAnimation::CreateAnimForm() {
    if (glowForm_) return;
    glowForm_ = std::make_unique<TacButtonAnimForm>(host_.ButtonWindowTopmost());
    glowForm_->SetVisible(false);
}

// The bitmap is prepared before the rectangle is measured, because GetAnimRect reads shownMargin_
// once a bitmap exists. The rectangle is recentred when the bitmap's size differs from the
// rectangle's.
void TacSBAnimation::ShowFrame(int alpha) {
    if (!Wnd) return;
    PrepareBitmap();
    CreateAnimForm();
    if (!stateBitmap_ || !glowForm_) return;
    RECT r = GetAnimRect();
    int dx = stateBitmap_->Width() - (r.right - r.left);
    int dy = stateBitmap_->Height() - (r.bottom - r.top);
    if (dx != 0) {
        r.left -= dx / 2;
        r.top -= dy / 2;
    }
    HWND window = glowForm_->Handle();
    // The fade goes just above the border window's layer when there is one, otherwise just above
    // the form. A topmost target puts it in the topmost band.
    HWND below = host_.ButtonFrameWindow() ? host_.ButtonFrameWindow() : Wnd;
    HWND insertAfter =
        (GetWindowLongPtr(below, GWL_EXSTYLE) & WS_EX_TOPMOST) ? HWND_TOPMOST : GetWindow(below, GW_HWNDPREV);
    if (insertAfter == window) insertAfter = nullptr;  // already right above the form
    glowForm_->SetBounds(r.left, r.top, stateBitmap_->Width(), stateBitmap_->Height());
    if (insertAfter)
        SetWindowPos(window, insertAfter, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
    // The layered style is added on each frame, before the image and its constant alpha are pushed
    // with SetLayeredWindowImage.
    SetWindowLongPtr(window, GWL_EXSTYLE,
                     GetWindowLongPtr(window, GWL_EXSTYLE) | WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TRANSPARENT);
    POINT position{r.left, r.top};
    SetLayeredWindowImage(window, stateBitmap_.get(), static_cast<BYTE>(std::clamp(alpha, 0, 255)), &position);
    if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOWNOACTIVATE);
}

// Converts the cursor into the frame window's coordinates, using the same corner and offset as
// GetAnimRect, and tests it against the button rect with the right and bottom edges excluded.
void TacSBAnimation::CheckMouseLeave() {
    POINT cursor{};
    GetCursorPos(&cursor);
    RECT window{};
    GetWindowRect(host_.ButtonFrameWindow() ? host_.ButtonFrameWindow() : Wnd, &window);
    const POINT offset = host_.ButtonFrameOffset();
    POINT local{cursor.x - window.left - offset.x, cursor.y - window.top - offset.y};
    const RECT& b = button_.Rect;
    if (local.x >= b.left && local.x < b.right && local.y >= b.top && local.y < b.bottom) return;
    // Once the cursor is outside, polling stops and the form gets WM_MOUSELEAVE; a later Retarget
    // to 0 turns the timer back on for the fade-out.
    SetEnabled(false);
    SendMessage(Wnd, WM_MOUSELEAVE, 0, 0);
}

// ---- The provider's side

bool TsSkinProvider::AnimatesButtons() const {
    TsSkinManager* manager = skinData_->GetSkinManager();
    // A border window shows the fades on its own layer, glowing or not.
    if (!manager || (!manager->Effects.GetAllowGlowing() && !borderForm_)) return false;
    if (!form_->HandleAllocated() || form_->FormStyle() == fsMDIChild) return false;
    // While the form itself is animated, moved translucent or sized with its border window, a
    // fade's own window would stand opaque over it: the frame shows the state.
    if (anim_.InAnimation || anim_.Animating || anim_.Minimizing || anim_.Restoring || anim_.HideSnapshot ||
        anim_.Blending || anim_.Sizing)
        return false;
    // Child windows never animate their buttons.
    return !(GetWindowLongPtr(form_->Handle(), GWL_STYLE) & WS_CHILD);
}

void AnimateButtonState(TacTitleButtonHost& host, TsTitleButtonRecord& button, int state) {
    // A press uses a single step so it shows at once; hover and release use kHoverSteps.
    int steps = state == 2 ? 1 : TacSBAnimation::kHoverSteps;
    if (button.Animation) {
        button.Animation->Retarget(state, steps);
        return;
    }
    // Without an existing animation, state 0 creates nothing.
    if (state == 0) return;  // nothing shown, nothing to fade out
    button.Animation = std::make_unique<TacSBAnimation>(host, button, steps);
    button.Animation->SetState(state, true);
}

TsSkinManager* TsSkinProvider::ButtonSkinManager() const {
    return skinData_->GetSkinManager();
}

HWND TsSkinProvider::ButtonWindow() const {
    return form_->HandleAllocated() ? form_->Handle() : nullptr;
}

// The border window's layer when it has one, otherwise the form. The fade's position and the mouse
// test are measured from this window's corner.
HWND TsSkinProvider::ButtonFrameWindow() const {
    if (borderForm_ && borderForm_->LayerHandle() != nullptr) return borderForm_->LayerHandle();
    return ButtonWindow();
}

// PrepareBitmap copies the pixels under the button from this bitmap, so it must be in the same
// coordinates as the button rect.
TBitmap* TsSkinProvider::ButtonBackground() const {
    return titleBackground_ ? titleBackground_.get() : skinData_->CacheBitmap.get();
}

bool TsSkinProvider::ButtonWindowIconic() const {
    return form_->WindowState() == wsMinimized;
}

bool TsSkinProvider::ButtonWindowTopmost() const {
    return form_->FormStyle() == fsStayOnTop;
}

// User title buttons use hit codes counted from kUserTitleButtonHitBase. Codes outside the list,
// such as the system buttons, get no extra glyph; state 2 draws the glyph pressed.
void TsSkinProvider::DrawButtonExtras(TBitmap& picture, const TsTitleButtonRecord& button, int state) {
    int index = button.HitCode - kUserTitleButtonHitBase;
    if (index < 0 || index >= titleButtons_.Count()) return;
    DrawTitleButtonGlyph(picture, titleButtons_.Items(index), RECT{0, 0, picture.Width(), picture.Height()},
                         state == 2);
}

void TsSkinProvider::RepaintButton(int code) {
    TsTitleButtonRecord* button = ButtonByCode(code);
    if (!button || !form_->HandleAllocated() || !IsSkinnedNow()) return;
    // Without animation, every button is repainted in its new state.
    if (!AnimatesButtons()) {
        RepaintButtons();
        return;
    }
    bool hadAnimation = button->Animation != nullptr;
    AnimateButtonState(*this, *button, button->State);
    // The frame under a newly animated button goes back to the normal look.
    if (!hadAnimation && button->Animation) RepaintButtons();
}

// Resetting each animation runs its destructor, which stops its timer and drops its window. The
// background is marked dirty only when at least one animation existed.
void TsSkinProvider::StopButtonAnimations() {
    bool any = false;
    for (auto* button : {&buttons_.Close, &buttons_.Max, &buttons_.Min, &buttons_.Help}) {
        any = any || button->Animation;
        button->Animation.reset();
    }
    for (int i = 0; i < titleButtons_.Count(); ++i) {
        any = any || titleButtons_.Items(i).Button.Animation;
        titleButtons_.Items(i).Button.Animation.reset();
    }
    if (any) skinData_->BackgroundDirty = true;
}

}  // namespace parch
