// The caption cover: while the window system handles a new caption text or an activation change
// it paints its own caption over the skinned one. A small window right above the form holds
// what the screen showed of the top band until the skinned frame is painted again.

#include <memory>

#include "base/ScopeExit.h"
#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Canvas.h"
#include "platform/gdi/Blits.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/frames/sSkinProvider.h"

namespace parch {

namespace {

// What the screen shows in rect, opaque.
std::unique_ptr<TBitmap> CaptionCoverScreenPicture(const RECT& rect) {
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    auto picture = NewPf32Bitmap(width, height);
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return picture;
    BitBlt(picture->Canvas().Handle(), 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    SetAlphaInRect(*picture, RECT{0, 0, width, height}, 255, false);
    return picture;
}

}  // namespace

bool TsSkinProvider::CoversCaption() const {
    if (!drawNonClientArea_ || !form_->HandleAllocated() || !IsWindowVisible(form_->Handle())) return false;
    if (anim_.InAnimation || anim_.Animating || anim_.Blending) return false;
    // While redraw is off (the form's, or for an MDI child its parent's) the window system
    // paints no caption of its own on screen.
    if (redrawLockCount_ > 0) return false;
    if (TsSkinProvider* parent = MDIParentProvider(); parent && parent->redrawLockCount_ > 0) return false;
    // The border window shows the caption itself; only a menu line lies in the form.
    return !(borderForm_ && form_->Menu() == nullptr);
}

TsSkinProvider* TsSkinProvider::MDIParentProvider() const {
    if (form_->FormStyle() != fsMDIChild || !form_->HandleAllocated()) return nullptr;
    HWND client = GetParent(form_->Handle());
    HWND parent = client ? GetParent(client) : nullptr;
    if (!parent) return nullptr;
    auto* provider = reinterpret_cast<TsSkinProvider*>(
        SendMessage(parent, SkinCommandMessage, static_cast<WPARAM>(scGetProvider) << 16, 0));
    return provider != this ? provider : nullptr;
}

RECT TsSkinProvider::CaptionCoverRect(bool whole) const {
    RECT window{};
    GetWindowRect(form_->Handle(), &window);
    // An MDI child's top band where it lies on screen inside its parent's client area.
    if (form_->FormStyle() == fsMDIChild)
        return RECT{window.left, window.top, window.right, window.top + TopAreaHeight()};
    if (!borderForm_) {
        int height = whole ? window.bottom - window.top : TopAreaHeight();
        return RECT{window.left, window.top, window.right, window.top + height};
    }
    // The menu line band, one pixel wider above and below.
    POINT client{0, 0};
    ClientToScreen(form_->Handle(), &client);
    int frame = GetFrameWidth(form_->Handle());
    int band = BorderMenuLineHeight();
    return RECT{window.left + frame, client.y - band - 1, window.right - frame, client.y + 1};
}

void TsSkinProvider::ShowCaptionCover(bool whole) {
    if (!CoversCaption()) return;
    RECT rect = CaptionCoverRect(whole);
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    if (!captionCover_) {
        captionCover_ = NewHelperForm();
        // Nothing of its own is ever painted: it shows the picture it was given.
        captionCoverLink_ = captionCover_->WindowProcChain().Join([](TMessage& message, const TWndMethod& inherited) {
            if (message.Msg == WM_ERASEBKGND) {
                message.Result = 1;
                return;
            }
            inherited(message);
        });
    }
    HWND cover = captionCover_->Handle();
    HWND window = form_->Handle();
    ShowWindow(cover, SW_HIDE);
    auto picture = CaptionCoverScreenPicture(rect);
    POINT position{rect.left, rect.top};
    SetWindowPos(cover, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    SetLayeredWindowImage(cover, picture.get(), 255, &position);
    HWND insertAfter;
    if (form_->FormStyle() == fsMDIChild)
        insertAfter = HWND_TOP;  // above the parent, which holds the child
    else if (GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_TOPMOST)
        insertAfter = HWND_TOPMOST;
    else
        insertAfter = GetWindow(window, GW_HWNDPREV);  // right above the form; nullptr: the top
    if (insertAfter == cover) insertAfter = nullptr;
    UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER |
                 SWP_NOSENDCHANGING;
    SetWindowPos(cover, insertAfter != nullptr ? insertAfter : HWND_TOP, 0, 0, 0, 0, flags);
}

void TsSkinProvider::HideCaptionCover() {
    captionCoverLink_.Leave();
    captionCover_.reset();
}

// A new caption: the window system paints its own frame with it. The screen keeps the skinned
// caption until the frame is painted in the skin again.
void TsSkinProvider::SetTextUnderCover(TMessage& message, const TWndMethod& inherited) {
    if (!form_->Showing() || (form_->ControlState() & csCreating)) {
        inherited(message);
        skinData_->BackgroundDirty = true;
        return;
    }
    HWND window = form_->Handle();
    // A maximized MDI child's caption shows in its parent's frame: the parent's cover keeps
    // that frame on screen while the window system brings its own parts up to date.
    if (form_->FormStyle() == fsMDIChild && form_->WindowState() == wsMaximized) {
        if (TsSkinProvider* parent = MDIParentProvider(); parent && parent->IsSkinnedNow()) {
            skinData_->BackgroundDirty = true;
            parent->skinData_->BackgroundDirty = true;
            parent->ShowCaptionCover(false);
            inherited(message);
            parent->RedrawFrameNow();
            parent->HideCaptionCover();
            return;
        }
    }
    if (IsCompositionEnabled()) {
        if (!borderForm_) SendMessage(window, WM_SETREDRAW, 0, 0);
        inherited(message);
        if (!borderForm_) SendMessage(window, WM_SETREDRAW, 1, 0);
        skinData_->BackgroundDirty = true;
        RedrawFrameNow();
    } else {
        skinData_->BackgroundDirty = true;
        ShowCaptionCover(false);
        inherited(message);
        // The skinned frame goes back before the cover does, so the screen never shows the
        // window system's caption.
        SendMessage(window, WM_NCPAINT, 1, 0);
        HideCaptionCover();
    }
    // A caption set while the form comes in (a dialog's activation names it) must not show the
    // border window over the picture fading in: the show's end brings the frame up to date.
    if (borderForm_ && !anim_.InAnimation) borderForm_->UpdateBorderWindow(false, 255);
}

void TsSkinProvider::NcActivateUnderCover(TMessage& message, const TWndMethod& inherited, bool waiting) {
    bool cover = form_->Showing() && !IsCompositionEnabled();
    if (cover) ShowCaptionCover(false);
    {
        // The frame's repaint ends the wait the activation began; a default handling that throws
        // ends it too, or the form would never paint again.
        const ScopeExit waitEnds([&] {
            if (waiting) skinData_->PaintSuspended = false;
        });
        inherited(message);
    }
    PaintFrameToWindow();
    if (cover) HideCaptionCover();
}

}  // namespace parch
