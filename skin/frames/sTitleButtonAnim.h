#pragma once
// The fading hot and pressed looks of title buttons, shared by skinned forms and dialogs.

#include <memory>

#include "framework/Forms.h"
#include "framework/Timer.h"
#include "framework/graphics/Bitmap.h"
#include "platform/win/WinUser.h"

namespace parch {

class TsSkinManager;
class TacSBAnimation;

// Hit-test codes of the skinned title bar beyond Windows' own.
constexpr int kUserTitleButtonHitBase = 1000;

// One button of the title bar as laid out in frame coordinates.
struct TsTitleButtonRecord {
    int State = 0;  // 0 normal, 1 hot, 2 pressed; -1 not painted
    int ImageIndex = -1;
    RECT Rect{0, 0, 0, 0};
    bool Aligned = false;
    int HitCode = 0;
    // The running state animation; the record owns it.
    std::unique_ptr<TacSBAnimation> Animation;
};

// What a fading button needs of the window whose title holds it.
class TacTitleButtonHost {
public:
    virtual ~TacTitleButtonHost() = default;
    virtual TsSkinManager* ButtonSkinManager() const = 0;
    // The window the button lies in (frame coordinates are relative to its window rectangle).
    virtual HWND ButtonWindow() const = 0;
    // The window whose rectangle the frame coordinates start at, and above which the picture
    // goes: a border window's layer where the host has one.
    virtual HWND ButtonFrameWindow() const { return ButtonWindow(); }
    // Where the button rectangles' coordinates start in that window's rectangle.
    virtual POINT ButtonFrameOffset() const { return POINT{0, 0}; }
    // The title as painted before the buttons (else the frame image), for the button's soft edges.
    virtual TBitmap* ButtonBackground() const = 0;
    virtual bool ButtonWindowIconic() const = 0;
    virtual bool ButtonWindowTopmost() const = 0;
    // Drawn over the button's picture in the state (user buttons' glyphs).
    virtual void DrawButtonExtras(TBitmap& picture, const TsTitleButtonRecord& button, int state) {
        (void)picture, (void)button, (void)state;
    }
};

// Fades a title button's hot or pressed look in and out without repainting the frame: the
// button's picture in that state sits in a small click-through layered window over the button,
// whose opacity changes every 12 ms.
class TacSBAnimation : public TTimer {
public:
    static constexpr unsigned kInterval = 12;
    static constexpr int kHoverSteps = 10;

    TacSBAnimation(TacTitleButtonHost& host, TsTitleButtonRecord& button, int steps);
    ~TacSBAnimation() override;

    // Moves toward the state (0 fades out); nothing when it is already the state shown.
    void SetState(int newState, bool up);
    // A new target for a running animation: the step count and direction, timer running.
    void Retarget(int newState, int steps);
    int StepAlpha() const;

    int Step = 0;
    int State = 0;  // the state shown; -1 once the fade-out ended
    bool Up = false;
    int FadeSteps = 0;  // -1 once a fade-in completed
    HWND Wnd = nullptr;
    TForm* GlowForm() const { return glowForm_.get(); }
    TBitmap* StateBitmap() const { return stateBitmap_.get(); }
    const TsTitleButtonRecord& Button() const { return button_; }

protected:
    void Timer() override;

private:
    void ShowFrame(int alpha);
    void PrepareBitmap();
    void CreateAnimForm();
    RECT GetAnimRect() const;
    int GlowMargin() const;
    int GlowImageIndex() const;
    void CheckMouseLeave();
    void FreePicture();

    TacTitleButtonHost& host_;
    TsTitleButtonRecord& button_;
    std::unique_ptr<TForm> glowForm_;
    std::unique_ptr<TBitmap> stateBitmap_;
    int shownMargin_ = 0;  // glow margin of the picture shown, kept while it fades out
};

// Starts or retargets the button's animation toward the state (10 steps, the pressed state at
// once); a normal state with nothing shown needs none.
void AnimateButtonState(TacTitleButtonHost& host, TsTitleButtonRecord& button, int state);

}  // namespace parch
