/*
 * Plays a window's show or hide animation frame by frame. AnimateWindow checks the handle and
 * flags, refuses a window already in the asked state, then hands off to AnimateTopLevel or
 * AnimateChild. Both use FrameAt to turn a progress between 0 and 1 into a shown rectangle and a
 * shift, and RunFrames to pace those frames on the clock. The top-level path captures the window
 * into a bitmap, copies each frame's part into a second bitmap and gives it to the window as its
 * layered picture, then puts back the layered look it had before. The child path instead clips the
 * window with a region per frame.
 */
#include "platform/win/AnimateWindow.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Regions.h"
#include "platform/win/Clock.h"
#include "platform/win/Compositor.h"
#include "platform/win/Layered.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"

namespace parch {

namespace animatewindow {

// Target spacing of frames: a 200 ms animation gets 20 frames.
constexpr DWORD kFrameMs = 10;
constexpr DWORD kDirections = AW_HOR_POSITIVE | AW_HOR_NEGATIVE | AW_VER_POSITIVE | AW_VER_NEGATIVE;

// One frame: the part of the window shown, and where the picture's pixel for a shown point
// (x, y) comes from: (x - shift.x, y - shift.y).
struct Frame {
    RECT shown{};
    POINT shift{};
};

// Rounds to nearest: Part(101, 0.5) is 50.5 + 0.5, truncated to 51.
int Part(int whole, double progress) {
    return static_cast<int>(whole * progress + 0.5);
}

// Blend frames always show the whole window, since only alpha changes. For a slide, the shift
// keeps the picture's far edge at the shown edge: width 200 and progress 0.25 with AW_HOR_POSITIVE
// give shown right 50 and shift.x -150, so shown x 0 takes picture x 150. Without AW_SLIDE the
// shift stays 0 and the window is unrolled in place. A horizontal and a vertical flag together
// give a diagonal.
Frame FrameAt(SIZE size, DWORD flags, double progress) {
    Frame f;
    f.shown = RECT{0, 0, size.cx, size.cy};
    if (flags & AW_BLEND) return f;
    const int w = Part(size.cx, progress);
    const int h = Part(size.cy, progress);
    if (flags & AW_CENTER) {
        // With AW_CENTER the shown part grows from the middle, and no direction flag is read.
        f.shown = RECT{(size.cx - w) / 2, (size.cy - h) / 2, (size.cx - w) / 2 + w, (size.cy - h) / 2 + h};
        return f;
    }
    const bool slide = (flags & AW_SLIDE) != 0;
    if (flags & AW_HOR_POSITIVE) {
        f.shown.right = w;
        if (slide) f.shift.x = w - size.cx;
    } else if (flags & AW_HOR_NEGATIVE) {
        f.shown.left = size.cx - w;
        if (slide) f.shift.x = size.cx - w;
    }
    if (flags & AW_VER_POSITIVE) {
        f.shown.bottom = h;
        if (slide) f.shift.y = h - size.cy;
    } else if (flags & AW_VER_NEGATIVE) {
        f.shown.top = size.cy - h;
        if (slide) f.shift.y = size.cy - h;
    }
    return f;
}

// Runs draw(progress) for each frame, spread evenly over `time` on the window system's clock;
// showing runs progress up to 1, hiding down to 0.
template <class Draw>
void RunFrames(DWORD time, bool hiding, Draw&& draw) {
    // At least one step, so a time below kFrameMs (even 0) still draws the final frame at once.
    const DWORD steps = std::max<DWORD>(1, time / kFrameMs);
    const std::uint64_t start = CurrentClock().NowMs();
    for (DWORD i = 1; i <= steps; ++i) {
        // Due times are computed from start rather than chained, so a slow draw does not push
        // later frames back, and a late frame is drawn without sleeping. Example: time 95 gives 9
        // steps, and frame 3 is due at start + 31.
        const std::uint64_t due = start + static_cast<std::uint64_t>(time) * i / steps;
        const std::uint64_t now = CurrentClock().NowMs();
        if (due > now) Sleep(static_cast<DWORD>(due - now));
        const double progress = static_cast<double>(i) / steps;
        // The last call gets exactly 1 when showing and exactly 0 when hiding.
        draw(hiding ? 1.0 - progress : progress);
    }
}

void DeleteBitmap(HBITMAP b) {
    DeleteObject(b);
}
using BitmapPtr = std::unique_ptr<GdiBitmap, decltype(&DeleteBitmap)>;

// Returns an empty pointer when the bitmap can't be made, which makes AnimateTopLevel skip the
// frames.
BitmapPtr NewPicture(SIZE size) {
    auto made = GdiBitmap::Create(size.cx, size.cy, 32, true, true);
    return BitmapPtr(made ? AdoptGdiObject(std::move(made)) : nullptr, &DeleteBitmap);
}

// Gives the layered window `picture` (or, for a frame, the part of it the frame shows).
void ShowPicture(HWND hwnd, HBITMAP picture, BYTE alpha) {
    // A memory DC holding the picture is the source. No position or size is passed, so the window
    // stays where it is. AC_SRC_ALPHA makes the bitmap's per-pixel alpha count, scaled by alpha.
    HDC source = CreateCompatibleDC(nullptr);
    if (!source) return;
    HGDIOBJ old = SelectObject(source, picture);
    BLENDFUNCTION blend;
    blend.SourceConstantAlpha = alpha;
    blend.AlphaFormat = AC_SRC_ALPHA;
    const POINT origin{0, 0};
    UpdateLayeredWindow(hwnd, nullptr, nullptr, nullptr, source, &origin, 0, &blend, ULW_ALPHA);
    // The old object goes back into the DC before it is deleted.
    SelectObject(source, old);
    DeleteDC(source);
}

void CopyFrame(const GdiBitmap& picture, GdiBitmap& frame, const Frame& f) {
    // Zeroing makes every pixel outside the shown part fully transparent.
    std::memset(frame.Bits(), 0, static_cast<std::size_t>(frame.ByteSize()));
    const int width = f.shown.right - f.shown.left;
    if (width <= 0) return;
    for (int y = f.shown.top; y < f.shown.bottom; ++y) {
        // The source column is shown.left - shift.x. With AW_HOR_NEGATIVE both are size.cx - w, so
        // copying starts at picture x 0.
        const BYTE* from = picture.Row(y - f.shift.y) + 4 * (f.shown.left - f.shift.x);
        std::memcpy(frame.Row(y) + 4 * f.shown.left, from, static_cast<std::size_t>(width) * 4);
    }
}

// The look a layered window had before, to be given back at the end.
struct LayeredLook {
    bool layered = false;
    // False means the window gets its picture through UpdateLayeredWindow, so restoring needs a
    // captured picture rather than attributes.
    bool attributes = false;
    COLORREF key = 0;
    // Stays 255 unless the attributes are read back.
    BYTE alpha = 255;
    DWORD flags = 0;
};

LayeredLook LookOf(HWND hwnd) {
    LayeredLook look;
    look.layered = (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    if (look.layered) look.attributes = GetLayeredWindowAttributes(hwnd, &look.key, &look.alpha, &look.flags) != 0;
    return look;
}

void SetLayered(HWND hwnd, bool on) {
    const LONG_PTR ex = GetWindowLongPtr(hwnd, GWL_EXSTYLE);
    SetWindowLongPtr(hwnd, GWL_EXSTYLE, on ? (ex | WS_EX_LAYERED) : (ex & ~static_cast<LONG_PTR>(WS_EX_LAYERED)));
}

void RestoreLook(HWND hwnd, const LayeredLook& look, HBITMAP picture) {
    if (!look.layered)
        SetLayered(hwnd, false);
    else if (look.attributes)
        SetLayeredWindowAttributes(hwnd, look.key, look.alpha, look.flags);
    else
        ShowPicture(hwnd, picture, 255);
}

// A top-level window: each frame is the window's picture given to it as a layered picture.
void AnimateTopLevel(HWND hwnd, DWORD time, DWORD flags) {
    const bool hiding = (flags & AW_HIDE) != 0;
    const LayeredLook look = LookOf(hwnd);
    // A layered window without attributes shows a picture it was given, so that picture is
    // captured before anything changes.
    const bool ownPicture = look.layered && !look.attributes;
    BitmapPtr picture(nullptr, &DeleteBitmap);
    // Hiding captures the window as it is now; showing captures below, after it has painted.
    if (hiding || ownPicture) picture.reset(CaptureWindow(hwnd));
    if (!look.layered) SetLayered(hwnd, true);
    if (!hiding) {
        // Shown unseen first, so that it paints the picture the frames are made of.
        SetLayeredWindowAttributes(hwnd, 0, 0, LWA_ALPHA);
        ShowWindow(hwnd, (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
        // RDW_UPDATENOW paints before returning, so the capture that follows sees finished
        // content.
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        if (!picture) picture.reset(CaptureWindow(hwnd));
    }
    RECT r{};
    GetWindowRect(hwnd, &r);
    const SIZE size{r.right - r.left, r.bottom - r.top};
    BitmapPtr frame = NewPicture(size);
    GdiBitmap* source = ResolveHandle(picture.get());
    // If either bitmap is missing or the capture size differs from the window rectangle, no frames
    // run, but the window is still hidden or left shown and its look is restored.
    const bool usable = frame && source && source->Width() == size.cx && source->Height() == size.cy;
    // A window already faded with LWA_ALPHA animates up to its own alpha, not to opaque.
    const BYTE baseAlpha = (look.attributes && (look.flags & LWA_ALPHA)) ? look.alpha : 255;
    if (usable) {
        RunFrames(time, hiding, [&](double progress) {
            if (flags & AW_BLEND) {
                // Fades the whole captured picture: baseAlpha 200 at progress 0.5 gives 100.
                ShowPicture(hwnd, picture.get(), static_cast<BYTE>(baseAlpha * progress + 0.5));
                return;
            }
            CopyFrame(*source, *frame, FrameAt(size, flags, progress));
            ShowPicture(hwnd, frame.get(), baseAlpha);
        });
    }
    if (hiding) ShowWindow(hwnd, SW_HIDE);
    // After the last frame the window gets back its earlier attributes, loses WS_EX_LAYERED, or
    // for a picture-fed window is given its captured picture at full alpha.
    RestoreLook(hwnd, look, picture.get());
}

// A child window: each frame is the shown part as the window's region.
void AnimateChild(HWND hwnd, DWORD time, DWORD flags) {
    const bool hiding = (flags & AW_HIDE) != 0;
    // Receives any region the window already has, so each frame can be clipped to it.
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    const bool hadRegion = saved && GetWindowRgn(hwnd, saved) != ERROR;
    RECT r{};
    GetWindowRect(hwnd, &r);
    const SIZE size{r.right - r.left, r.bottom - r.top};
    auto showPart = [&](double progress) {
        const Frame f = FrameAt(size, flags, progress);
        HRGN part = CreateRectRgnIndirect(&f.shown);
        // The intersection keeps a shaped window's outline during the animation.
        if (part && hadRegion) CombineRgn(part, part, saved, RGN_AND);
        SetWindowRgn(hwnd, part, 1);  // the window takes the region over
        // Nothing pumps messages meanwhile: what the new region uncovered is painted now.
        RedrawWindow(GetParent(hwnd), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    };
    if (!hiding) {
        // Showing starts from an empty region, so nothing is visible when ShowWindow makes the
        // window visible.
        showPart(0.0);
        ShowWindow(hwnd, (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
    }
    RunFrames(time, hiding, showPart);
    if (hiding)
        ShowWindow(hwnd, SW_HIDE);
    else
        RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The saved region goes back to the window, which takes it over. It is deleted here only when
    // it was never handed over.
    if (hadRegion) {
        SetWindowRgn(hwnd, saved, 1);
    } else {
        SetWindowRgn(hwnd, nullptr, 1);
        if (saved) DeleteObject(saved);
    }
}

}  // namespace animatewindow

BOOL AnimateWindow(HWND hwnd, DWORD time, DWORD flags) {
    using namespace animatewindow;
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const bool hiding = (flags & AW_HIDE) != 0;
    const bool child = (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) != 0;
    const bool visible = (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
    const bool blend = (flags & AW_BLEND) != 0;
    // Blend can't be combined with AW_CENTER or used on a child. Without blend, either AW_CENTER
    // or a direction flag is needed.
    const bool badFlags = (blend && (flags & AW_CENTER)) || (blend && child) ||
                          (!blend && !(flags & AW_CENTER) && !(flags & kDirections));
    if (badFlags) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Showing a visible window or hiding a hidden one returns 0 without setting an error.
    if (visible != hiding) return 0;
    if (child)
        AnimateChild(hwnd, time, flags);
    else
        AnimateTopLevel(hwnd, time, flags);
    return 1;
}

}  // namespace parch
