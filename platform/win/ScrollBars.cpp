/*
 * Keeps the range, page, position, disabled arrows and pressed part of each window's horizontal,
 * vertical and control scroll bar in a side table keyed by window handle, read and written under
 * the global state lock. The SCROLLINFO-style calls change the stored record, normalize it, and
 * then, after releasing the lock, show or hide window bars by flipping a style bit and forcing a
 * frame change, and repaint. LayOutScrollBar turns a state plus the bar's length and thickness
 * into arrow and thumb positions; painting, hit testing and dragging all use it, so what is drawn
 * is what is hit. A press runs BarTracker, which captures the mouse, loops on messages, sends
 * WM_HSCROLL/WM_VSCROLL requests, and writes the pressed part and track position back into the
 * stored state so any repaint shows them.
 */
#include "platform/win/ScrollBars.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/gdi/Drawing.h"
#include "platform/win/Focus.h"
#include "platform/win/Messages.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/NonClient.h"
#include "platform/win/Painting.h"
#include "platform/win/SystemValues.h"
#include "platform/win/Timers.h"
#include "platform/win/WinState.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowSideTable.h"
#include "platform/win/WindowTree.h"

namespace parch::win {

namespace {

// Auto-repeat of a held arrow or page area: the first repeat waits, the rest follow quickly.
constexpr UINT kFirstRepeatMs = 300;
constexpr UINT kRepeatMs = 55;
// Smallest thumb length; LayOutScrollBar gives no thumb at all when the track between the arrows
// is shorter than this.
constexpr int kMinThumb = 8;

// Per-window record, indexed by the SB_ constant itself: SB_HORZ 0, SB_VERT 1 and SB_CTL 2 pick
// the array slots directly.
struct WindowScrollBars {
    std::array<ScrollState, 3> bars;               // SB_HORZ, SB_VERT, SB_CTL
    // Remembers that a window bar was asked for, so its values survive after hiding it clears the
    // style bit.
    std::array<bool, 3> made{false, false, true};  // a window bar once asked for
    bool flat = false;
    WindowScrollBars() {
        // A window bar starts with the range 0..100, a control's with an empty one.
        bars[SB_HORZ].info.nMax = 100;
        bars[SB_VERT].info.nMax = 100;
    }
};

WindowSideTable<WindowScrollBars>& Table() {
    // Allocated on first use and never freed, so the table outlives static destruction.
    static auto* table = new WindowSideTable<WindowScrollBars>;
    return *table;
}

// Callers written before the track position existed pass the record without it.
bool ValidSize(const SCROLLINFO& info) {
    // Accepts the full record or one without the trailing nTrackPos; GetScrollInfo then leaves
    // nTrackPos unwritten for the short form.
    return info.cbSize == sizeof(SCROLLINFO) || info.cbSize == sizeof(SCROLLINFO) - sizeof(int);
}

bool ValidBar(int bar) {
    return bar == SB_HORZ || bar == SB_VERT || bar == SB_CTL;
}

DWORD StyleBit(int bar) {
    return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
}

// The state of a bar (lock held): window bars exist once the style asked for them or a value
// was set; a control's bar always.
ScrollState* FindBar(HWND hwnd, int bar, bool create) {
    Window* w = FindLive(hwnd);
    if (!w || !ValidBar(bar)) return nullptr;
    auto index = static_cast<std::size_t>(bar);
    WindowScrollBars* bars = Table().Find(hwnd);
    // A bar counts as existing if it was made before, is a control's bar, or the window style asks
    // for it; setters pass create to make one without the style.
    bool made = (bars && bars->made[index]) || bar == SB_CTL || (w->style & StyleBit(bar));
    if (!made && !create) return nullptr;
    // Find only looks up, Get adds the record; once past the check above, a record always exists,
    // which GetScrollState relies on.
    if (!bars) bars = &Table().Get(hwnd);
    bars->made[index] = true;
    return &bars->bars[index];
}

// Counted inclusively in 64 bits, so INT_MIN..INT_MAX does not overflow; 0..100 gives 101, and
// nMax below nMin gives zero or less.
std::int64_t Range(const SCROLLINFO& i) {
    return std::int64_t{i.nMax} - i.nMin + 1;
}

// Highest position at which a full page still fits, never below nMin: 0..100 with page 10 gives
// 91, page 0 gives 100, page 200 gives 0.
int MaxPos(const SCROLLINFO& i) {
    std::int64_t top = std::int64_t{i.nMax} - std::max<std::int64_t>(std::int64_t{i.nPage} - 1, 0);
    return static_cast<int>(std::max<std::int64_t>(top, i.nMin));
}

void Normalize(SCROLLINFO& i) {
    // A negative range is treated as empty, so the page becomes 0.
    std::int64_t range = std::max<std::int64_t>(Range(i), 0);
    i.nPage = static_cast<UINT>(std::min<std::int64_t>(i.nPage, range));
    // std::clamp needs the low bound not above the high one, which MaxPos guarantees by never
    // going below nMin. Example: 0..100, page 150, position 40 gives page 101, MaxPos 0, position
    // 0.
    i.nPos = std::clamp(i.nPos, i.nMin, MaxPos(i));
}

// A window bar is needed while the range holds more than a page.
bool Needed(const SCROLLINFO& i) {
    // 0..100 with page 100 is needed; page 101 is not, and neither is any range with nMax equal to
    // nMin.
    return i.nMax > i.nMin && std::int64_t{i.nPage} <= std::int64_t{i.nMax} - i.nMin;
}

bool IsVertical(HWND hwnd, int bar) {
    // A control's orientation comes from its SBS_VERT style, read under the lock; window bars take
    // it from the constant.
    if (bar != SB_CTL) return bar == SB_VERT;
    Lock lock(S().mutex);
    Window* w = FindLive(hwnd);
    return w && (w->style & SBS_VERT);
}

// Where the bar is drawn in the DC that paints it: the window DC for window bars, the client
// DC for a control.
RECT BarRectInDC(HWND hwnd, int bar) {
    if (bar == SB_CTL) {
        RECT r;
        GetClientRect(hwnd, &r);
        return r;
    }
    FrameLayout f = LayOutFrame(hwnd);
    return bar == SB_HORZ ? f.horzScroll : f.vertScroll;
}

void RedrawBar(HWND hwnd, int bar) {
    // Paints right away through a DC from a fresh copy of the stored state; skipped for hidden
    // windows, missing bars and empty rectangles.
    ScrollState state;
    if (!IsWindowVisible(hwnd) || !GetScrollState(hwnd, bar, state)) return;
    RECT r = BarRectInDC(hwnd, bar);
    if (r.right <= r.left || r.bottom <= r.top) return;
    // Window bars lie in the non-client frame, so they need the window DC; a control draws in its
    // client area.
    HDC dc = bar == SB_CTL ? GetDC(hwnd) : GetWindowDC(hwnd);
    if (!dc) return;
    PaintScrollBar(dc, r, IsVertical(hwnd, bar), state);
    ReleaseDC(hwnd, dc);
}

// Only the style bits change under the lock; if they already match, nothing else happens.
void ShowWindowBars(HWND hwnd, DWORD bits, bool show) {
    {
        Lock lock(S().mutex);
        Window* w = FindLive(hwnd);
        if (!w) return;
        DWORD style = show ? (w->style | bits) : (w->style & ~bits);
        if (style == w->style) return;
        w->style = style;
    }
    // SWP_FRAMECHANGED makes the frame be laid out again, so the client area grows or shrinks by
    // the bar; this runs after the lock is released.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// A span along the bar as a rectangle.
RECT Span(const RECT& bar, bool vertical, int from, int to) {
    // from and to are offsets along the bar from its start; the span takes the bar's full
    // thickness across.
    if (vertical) return {bar.left, bar.top + from, bar.right, bar.top + to};
    return {bar.left + from, bar.top, bar.left + to, bar.bottom};
}

bool ArrowDisabled(const ScrollState& s, ScrollPart arrow) {
    // LineUp tests the LTUP bit; any other part tests the RTDN bit.
    return (s.disabledArrows & (arrow == ScrollPart::LineUp ? ESB_DISABLE_LTUP : ESB_DISABLE_RTDN)) != 0;
}

struct Notifier {
    HWND target = nullptr;
    UINT message = 0;
    LPARAM control = 0;
    void Send(WORD code, int pos = 0) const {
        // The code goes in the low word and the position in the high word, cut to 16 bits by the
        // WORD cast; lParam is the control's handle, or 0 for a window bar.
        SendMessage(target, message, MAKELONG(code, static_cast<WORD>(pos)), control);
    }
};

Notifier NotifierFor(HWND hwnd, int bar) {
    Notifier n;
    n.message = IsVertical(hwnd, bar) ? WM_VSCROLL : WM_HSCROLL;
    if (bar == SB_CTL) {
        // A control reports to its parent; a window bar reports to its own window.
        n.target = GetParent(hwnd);
        n.control = reinterpret_cast<LPARAM>(hwnd);
    } else {
        n.target = hwnd;
    }
    return n;
}

// What the press shows: the part held down and, while the thumb is dragged, where it is.
void SetPressed(HWND hwnd, int bar, ScrollPart part, bool tracking, int trackPos) {
    {
        // Writes the stored state, not the tracker's copy, so a repaint from anywhere, such as
        // frame painting, shows the press.
        Lock lock(S().mutex);
        ScrollState* s = FindBar(hwnd, bar, false);
        if (!s) return;
        s->pressed = part;
        s->tracking = tracking;
        s->info.nTrackPos = trackPos;
    }
    RedrawBar(hwnd, bar);
}

// One press on a bar, from button down to button up.
class BarTracker {
public:
    BarTracker(HWND hwnd, int bar)
        : hwnd_(hwnd), bar_(bar), vertical_(IsVertical(hwnd, bar)), notify_(NotifierFor(hwnd, bar)) {}

    void Run(POINT start) {
        // Returns without capturing when the bar is gone, the window is disabled, the press misses
        // every part or lands on a disabled arrow.
        if (!GetScrollState(hwnd_, bar_, state_) || !IsWindowEnabled(hwnd_)) return;
        barOnScreen_ = ScrollBarRectOnScreen(hwnd_, bar_);
        Measure();
        held_ = PartAt(start);
        cursor_ = start;
        if (held_ == ScrollPart::None) return;
        if ((held_ == ScrollPart::LineUp || held_ == ScrollPart::LineDown) && ArrowDisabled(state_, held_)) return;
        SetCapture(hwnd_);  // before the first request, whose receiver may look at the mouse
        trackPos_ = state_.info.nPos;
        if (held_ == ScrollPart::Thumb) {
            // Where in the thumb the press landed, kept while dragging: a thumb starting at 40
            // pressed at 52 gives 12, so the thumb's point 12 stays under the cursor.
            grab_ = Along(start) - geometry_.thumbStart;
            SetPressed(hwnd_, bar_, held_, true, trackPos_);
        } else {
            SetPressed(hwnd_, bar_, held_, false, trackPos_);
            // ScrollPart values equal SB_LINEUP..SB_PAGEDOWN, so the part is the request code; the
            // first request goes out on the press itself.
            notify_.Send(static_cast<WORD>(held_));
            // A thread timer (null window), told apart in Step by its id; the first tick comes
            // after the longer delay.
            timer_ = SetTimer(nullptr, 0, kFirstRepeatMs, nullptr);
        }
        RunCaptureLoop(hwnd_, [this](const MSG& msg) { return Step(msg); });
        // Runs once the loop ends on button up, to send the closing requests.
        Finish();
    }

private:
    // Lays out from state_, the same way painting does; called again on each repeat because the
    // receiver may have moved the position and with it the thumb.
    void Measure() {
        int length = vertical_ ? barOnScreen_.bottom - barOnScreen_.top : barOnScreen_.right - barOnScreen_.left;
        int thickness = vertical_ ? barOnScreen_.right - barOnScreen_.left : barOnScreen_.bottom - barOnScreen_.top;
        geometry_ = LayOutScrollBar(state_, length, thickness);
    }

    int Along(POINT p) const { return vertical_ ? p.y - barOnScreen_.top : p.x - barOnScreen_.left; }

    // A point beside the bar, off its thickness, hits nothing, so moving sideways off the bar
    // stops an arrow or page area from acting.
    ScrollPart PartAt(POINT p) const {
        bool across = vertical_ ? (p.x >= barOnScreen_.left && p.x < barOnScreen_.right)
                                : (p.y >= barOnScreen_.top && p.y < barOnScreen_.bottom);
        return across ? ScrollPartAt(geometry_, Along(p)) : ScrollPart::None;
    }

    LoopStep Step(const MSG& msg) {
        // Only this loop's own timer drives repeats; every other non-mouse message is dispatched
        // as usual.
        if (msg.message == WM_TIMER && !msg.hwnd && msg.wParam == timer_) {
            Repeat();
            return LoopStep::Continue;
        }
        if (!IsMouseMessage(msg.message)) return LoopStep::Dispatch;
        if (held_ == ScrollPart::Thumb)
            DragThumb(msg.pt);
        else
            FollowCursor(msg.pt);
        // The button-up message still moves the thumb or updates the press before the loop ends.
        return IsButtonUp(msg.message) ? LoopStep::End : LoopStep::Continue;
    }

    // An arrow or page area acts while the cursor stays on it; a page area stops once the
    // thumb has come under the cursor.
    void FollowCursor(POINT p) {
        cursor_ = p;
        bool over = PartAt(p) == held_;
        // shownPressed_ starts true to match the look Run set, so the first move off the part
        // clears it; repaints happen only when the look changes.
        if (over != shownPressed_) {
            shownPressed_ = over;
            SetPressed(hwnd_, bar_, over ? held_ : ScrollPart::None, false, trackPos_);
        }
    }

    void Repeat() {
        // The first tick swaps the first-repeat timer for the faster one.
        if (!repeating_) {
            KillTimer(nullptr, timer_);
            timer_ = SetTimer(nullptr, 0, kRepeatMs, nullptr);
            repeating_ = true;
        }
        if (!GetScrollState(hwnd_, bar_, state_)) return;
        Measure();
        // cursor_ is the last mouse position; a page area under a thumb that has moved up to the
        // cursor now hits Thumb and stops requesting.
        if (PartAt(cursor_) == held_) notify_.Send(static_cast<WORD>(held_));
    }

    void DragThumb(POINT p) {
        // Uses the geometry measured at the press; the thumb's start may run from the end of the
        // first arrow to where the thumb touches the second.
        int trackStart = geometry_.arrow;
        int trackEnd = geometry_.length - geometry_.arrow - geometry_.thumbLength;
        if (trackEnd <= trackStart) return;
        int offset = std::clamp(Along(p) - grab_, trackStart, trackEnd);
        const SCROLLINFO& i = state_.info;
        std::int64_t span = std::max<std::int64_t>(std::int64_t{MaxPos(i)} - i.nMin, 0);
        // Linear map of the thumb's offset onto nMin..MaxPos: length 200, arrows 16, thumb 20 give
        // a track of 16..164; with 0..100 page 10 (MaxPos 91) an offset of 90 gives 74*91/148 =
        // 45.
        int pos = i.nMin + static_cast<int>(span * (offset - trackStart) / (trackEnd - trackStart));
        // Only a changed position is shown and reported, so small moves within one step send
        // nothing.
        if (pos == trackPos_) return;
        trackPos_ = pos;
        SetPressed(hwnd_, bar_, ScrollPart::Thumb, true, pos);
        notify_.Send(SB_THUMBTRACK, pos);
    }

    void Finish() {
        if (timer_) KillTimer(nullptr, timer_);
        if (held_ == ScrollPart::Thumb) {
            // The receiver of SB_THUMBPOSITION still reads the track position from the bar.
            SetPressed(hwnd_, bar_, ScrollPart::None, true, trackPos_);
            notify_.Send(SB_THUMBPOSITION, trackPos_);
        }
        // Clears the press and tracking, so the bar shows the stored position again.
        SetPressed(hwnd_, bar_, ScrollPart::None, false, trackPos_);
        // The requests sent so far can have destroyed the target, so it is checked before the last
        // one.
        if (IsWindow(notify_.target)) notify_.Send(SB_ENDSCROLL);
    }

    HWND hwnd_;
    int bar_;
    bool vertical_;
    Notifier notify_;
    ScrollState state_;
    RECT barOnScreen_;
    ScrollGeometry geometry_;
    ScrollPart held_ = ScrollPart::None;
    // True because Run draws the held part as pressed before the first move.
    bool shownPressed_ = true;
    POINT cursor_;
    int grab_ = 0;
    int trackPos_ = 0;
    // 0 while no repeat timer runs, as for a thumb drag.
    UINT_PTR timer_ = 0;
    bool repeating_ = false;
};

}  // namespace

// Copies the bar under the lock, so callers paint and hit-test without holding it.
bool GetScrollState(HWND hwnd, int bar, ScrollState& state) {
    Lock lock(S().mutex);
    ScrollState* s = FindBar(hwnd, bar, false);
    if (!s) return false;
    state = *s;
    state.flat = Table().Find(hwnd)->flat;
    Window* w = FindLive(hwnd);
    // A disabled window reports both arrows disabled, which also makes the layout drop the thumb.
    if (w && (w->style & WS_DISABLED)) state.disabledArrows = ESB_DISABLE_BOTH;
    return true;
}

// Creates the per-window record if needed; bars that do not exist are skipped by RedrawBar.
void SetFlatScrollBars(HWND hwnd, bool flat) {
    {
        Lock lock(S().mutex);
        if (!FindLive(hwnd)) return;
        WindowScrollBars& bars = Table().Get(hwnd);
        if (bars.flat == flat) return;
        bars.flat = flat;
    }
    RedrawBar(hwnd, SB_HORZ);
    RedrawBar(hwnd, SB_VERT);
}

// Each arrow is as long as the bar is thick, but at most half its length; with no usable range,
// both arrows disabled, no need for the bar or too little track, only the arrows are laid out.
ScrollGeometry LayOutScrollBar(const ScrollState& state, int length, int thickness) {
    ScrollGeometry g;
    g.length = std::max(length, 0);
    g.arrow = std::min(thickness, g.length / 2);
    int track = g.length - 2 * g.arrow;
    const SCROLLINFO& i = state.info;
    std::int64_t range = Range(i);
    bool usable = range > 0 && state.disabledArrows != ESB_DISABLE_BOTH && Needed(i);
    if (!usable || track < kMinThumb) return g;
    // The thumb takes the page's share of the track; page 0 gives a square thumb. Length 200,
    // thickness 16, 0..100, page 10: track 168, thumb 1680/101 = 16.
    int thumb = i.nPage ? static_cast<int>(std::int64_t{i.nPage} * track / range) : thickness;
    thumb = std::clamp(thumb, kMinThumb, track);
    std::int64_t steps = std::int64_t{MaxPos(i)} - i.nMin;
    int pos = state.tracking ? std::clamp(i.nTrackPos, i.nMin, MaxPos(i)) : i.nPos;
    // Position 45 of 91 steps in that example gives 45*152/91 = 75, so the thumb starts at 16 + 75
    // = 91; while dragging, nTrackPos is used instead, clamped to the range.
    int offset = steps > 0 ? static_cast<int>((std::int64_t{pos} - i.nMin) * (track - thumb) / steps) : 0;
    g.thumbLength = thumb;
    g.thumbStart = g.arrow + std::clamp(offset, 0, track - thumb);
    return g;
}

ScrollPart ScrollPartAt(const ScrollGeometry& g, int offset) {
    // Arrows are tested before the thumb, so with no thumb the space between them hits nothing.
    if (offset < 0 || offset >= g.length) return ScrollPart::None;
    if (offset < g.arrow) return ScrollPart::LineUp;
    if (offset >= g.length - g.arrow) return ScrollPart::LineDown;
    if (!g.thumbLength) return ScrollPart::None;
    if (offset < g.thumbStart) return ScrollPart::PageUp;
    if (offset >= g.thumbStart + g.thumbLength) return ScrollPart::PageDown;
    return ScrollPart::Thumb;
}

void PaintScrollBar(HDC dc, const RECT& rect, bool vertical, const ScrollState& state) {
    ScrollPart pressed = state.pressed;
    int length = vertical ? rect.bottom - rect.top : rect.right - rect.left;
    int thickness = vertical ? rect.right - rect.left : rect.bottom - rect.top;
    if (length <= 0 || thickness <= 0) return;
    ScrollGeometry g = LayOutScrollBar(state, length, thickness);
    // The whole track is filled first; the held page area is darkened over it and the thumb drawn
    // on top.
    FillWithSysColor(dc, Span(rect, vertical, g.arrow, g.length - g.arrow), COLOR_SCROLLBAR);
    if (g.thumbLength) {
        int thumbEnd = g.thumbStart + g.thumbLength;
        if (pressed == ScrollPart::PageUp)
            FillWithSysColor(dc, Span(rect, vertical, g.arrow, g.thumbStart), COLOR_3DDKSHADOW);
        if (pressed == ScrollPart::PageDown)
            FillWithSysColor(dc, Span(rect, vertical, thumbEnd, g.length - g.arrow), COLOR_3DDKSHADOW);
        RECT thumb = Span(rect, vertical, g.thumbStart, g.thumbStart + g.thumbLength);
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE | (state.flat ? BF_FLAT : 0));
    }
    auto arrow = [&](ScrollPart part, RECT r, UINT kind) {
        if (g.arrow <= 0) return;
        // Arrows look inactive when disabled or when there is no thumb to move; the held arrow is
        // drawn pushed and flat.
        bool inactive = ArrowDisabled(state, part) || !g.thumbLength;
        UINT flags = kind | (pressed == part ? DFCS_PUSHED | DFCS_FLAT : 0) | (state.flat ? DFCS_FLAT : 0) |
                     (inactive ? DFCS_INACTIVE : 0);
        DrawFrameControl(dc, &r, DFC_SCROLL, flags);
    };
    arrow(ScrollPart::LineUp, Span(rect, vertical, 0, g.arrow), vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT);
    arrow(ScrollPart::LineDown, Span(rect, vertical, g.length - g.arrow, g.length),
          vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT);
}

RECT ScrollBarRectOnScreen(HWND hwnd, int bar) {
    // BarRectInDC is relative to the painting DC; a control's client origin or the window's
    // top-left corner turns it into screen coordinates.
    RECT r = BarRectInDC(hwnd, bar);
    POINT origin{};
    if (bar == SB_CTL) {
        ClientToScreen(hwnd, &origin);
    } else {
        RECT window;
        GetWindowRect(hwnd, &window);
        origin = {window.left, window.top};
    }
    return {r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
}

void TrackScrollBar(HWND hwnd, int bar, POINT start) {
    BarTracker(hwnd, bar).Run(start);
}

}  // namespace parch::win

namespace parch {

using namespace win;

// Applies only the fields named in fMask, normalizes, and returns the resulting position: 0..100,
// page 10 and position 200 return 91.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
    if (!info || !ValidSize(*info)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int pos;
    bool needed;
    {
        Lock lock(S().mutex);
        ScrollState* s = FindBar(hwnd, bar, true);
        // The bar is created if missing, so setting values on a window without the style gives it
        // state.
        if (!s) return 0;
        SCROLLINFO& i = s->info;
        if (info->fMask & SIF_RANGE) {
            i.nMin = info->nMin;
            i.nMax = info->nMax;
        }
        if (info->fMask & SIF_PAGE) i.nPage = info->nPage;
        if (info->fMask & SIF_POS) i.nPos = info->nPos;
        Normalize(i);
        pos = i.nPos;
        needed = Needed(i);
    }
    // Position alone never shows or hides a window bar; a control's visibility is never touched
    // here.
    if (bar != SB_CTL && (info->fMask & (SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL))) {
        if (info->fMask & SIF_DISABLENOSCROLL) {
            ShowWindowBars(hwnd, StyleBit(bar), true);
            // With SIF_DISABLENOSCROLL the bar always shows and only its arrows follow the need.
            EnableScrollBar(hwnd, static_cast<UINT>(bar), needed ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
        } else {
            ShowWindowBars(hwnd, StyleBit(bar), needed);
        }
    }
    if (redraw) RedrawBar(hwnd, bar);
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
    // fMask must name at least one field in SIF_ALL; a missing bar is not created.
    if (!info || !ValidSize(*info) || !(info->fMask & SIF_ALL)) return 0;
    Lock lock(S().mutex);
    ScrollState* s = FindBar(hwnd, bar, false);
    if (!s) return 0;
    const SCROLLINFO& i = s->info;
    if (info->fMask & SIF_RANGE) {
        info->nMin = i.nMin;
        info->nMax = i.nMax;
    }
    if (info->fMask & SIF_PAGE) info->nPage = i.nPage;
    if (info->fMask & SIF_POS) info->nPos = i.nPos;
    if ((info->fMask & SIF_TRACKPOS) && info->cbSize == sizeof(SCROLLINFO))
        info->nTrackPos = s->tracking ? i.nTrackPos : i.nPos;
    return 1;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    // Read first so the old position can be returned; 0 when the bar does not exist.
    int old = GetScrollPos(hwnd, bar);
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = pos;
    SetScrollInfo(hwnd, bar, &info, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    SCROLLINFO info;
    info.fMask = SIF_POS;
    return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    // Spans above INT32_MAX are refused; the range is then stored through SetScrollInfo.
    if (std::int64_t{maxPos} - minPos > INT32_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = minPos;
    info.nMax = maxPos;
    {
        Lock lock(S().mutex);
        // Makes the bar first, so a window without the style still gets the new range.
        if (!FindBar(hwnd, bar, true)) return 0;
    }
    SetScrollInfo(hwnd, bar, &info, redraw);
    return 1;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    BOOL ok = GetScrollInfo(hwnd, bar, &info);
    // Outputs are zeroed on failure; either may be null.
    if (minPos) *minPos = ok ? info.nMin : 0;
    if (maxPos) *maxPos = ok ? info.nMax : 0;
    return ok;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (!IsWindow(hwnd)) return 0;
    switch (bar) {
        // For a control the bar is the window, so it is shown or hidden as a whole.
        case SB_CTL: ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE); return 1;
        case SB_HORZ: ShowWindowBars(hwnd, WS_HSCROLL, show != 0); return 1;
        case SB_VERT: ShowWindowBars(hwnd, WS_VSCROLL, show != 0); return 1;
        case SB_BOTH: ShowWindowBars(hwnd, WS_HSCROLL | WS_VSCROLL, show != 0); return 1;
        default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    // SB_BOTH sets each window bar and succeeds if either changed.
    if (bar == static_cast<UINT>(SB_BOTH)) {
        BOOL h = EnableScrollBar(hwnd, SB_HORZ, arrows);
        BOOL v = EnableScrollBar(hwnd, SB_VERT, arrows);
        return h || v;
    }
    {
        Lock lock(S().mutex);
        ScrollState* s = FindBar(hwnd, static_cast<int>(bar), true);
        // Only the two ESB_ bits are kept; an unchanged setting returns 0 and repaints nothing.
        if (!s || s->disabledArrows == (arrows & ESB_DISABLE_BOTH)) return 0;
        s->disabledArrows = arrows & ESB_DISABLE_BOTH;
    }
    // A control's window is disabled only when both arrows are.
    if (bar == static_cast<UINT>(SB_CTL)) EnableWindow(hwnd, arrows != ESB_DISABLE_BOTH);
    RedrawBar(hwnd, static_cast<int>(bar));
    return 1;
}

}  // namespace parch
