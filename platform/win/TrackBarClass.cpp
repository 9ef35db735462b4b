/*
 * Implements a slider window: each window keeps one TrackData, made on WM_NCCREATE and freed on
 * WM_NCDESTROY, holding its range, position, tics, selection, buddies and mouse state. All
 * geometry is worked out in along/across terms and turned for vertical bars, and OffsetOf and
 * ValueAt map values to thumb offsets and back, so painting, hit testing and the TBM_ rectangle
 * queries share one layout. Pressing on the thumb drags it; pressing elsewhere pages toward the
 * press on a repeating timer; keys step by line or page. Moves are reported to the parent as
 * WM_HSCROLL or WM_VSCROLL, and releasing the mouse or a moving key sends TB_ENDTRACK.
 */
#include "platform/win/TrackBarClass.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/SystemColors.h"
#include "platform/win/ControlSupport.h"
#include "platform/win/DefWindowProc.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/NonClient.h"
#include "platform/win/Painting.h"
#include "platform/win/Timers.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"

namespace parch::win {

namespace trackbar {

// Used unless TBS_FIXEDLENGTH is set; ThumbLength still clamps it to the client's size across.
constexpr int kDefaultThumbLength = 20;
constexpr int kChannelThickness = 6;
constexpr int kTicLength = 3;
constexpr int kTicSpace = kTicLength + 3;  // tics and the gap between them and the thumb
// The single timer id, used only while paging with the mouse held; the first step waits the longer
// delay, later steps the shorter one.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeatDelay = 400;
constexpr UINT kRepeatDelay = 100;

// Lives behind the window's extra long at offset 0; every helper fetches it through Data and
// returns early when it is null.
struct TrackData {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    int lineSize = 1;
    int pageSize = 20;
    int thumbLength = kDefaultThumbLength;
    int selStart = 0;
    int selEnd = 0;
    int ticFrequency = 1;
    // Sorted and free of duplicates when filled by SetTic or RebuildAutoTics; painting adds the
    // minimum and maximum itself.
    std::vector<int> tics;  // inside the range; the two ends are not kept
    HWND buddyLeft = nullptr;
    HWND buddyRight = nullptr;
    // dragging and paging are the two mouse modes; ButtonDown sets at most one of them and
    // EndMouse clears both.
    bool dragging = false;
    int dragOffset = 0;  // from the thumb's start to where it was taken
    bool paging = false;
    int pageTarget = 0;  // the position under the held mouse
};

// Null before WM_NCCREATE has run and after WM_NCDESTROY has cleared the slot.
TrackData* Data(HWND hwnd) {
    return reinterpret_cast<TrackData*>(GetWindowLongPtr(hwnd, 0));
}
DWORD Style(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
}
bool Vertical(HWND hwnd) {
    return (Style(hwnd) & TBS_VERT) != 0;
}

// Rectangles in "along, across" terms: for a vertical bar x and y are exchanged.
RECT Turn(RECT r, bool vertical) {
    // Swapping both corners turns a vertical bar's rectangle into along/across form and back
    // again, so the same call serves both directions.
    return vertical ? RECT{r.top, r.left, r.bottom, r.right} : r;
}

struct Size2 {
    int along;
    int across;
};

Size2 ClientSize(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    // Client rectangles start at 0,0, so right and bottom are the width and height.
    return Vertical(hwnd) ? Size2{r.bottom, r.right} : Size2{r.right, r.bottom};
}

// Clamps to at least 4 and to at most 4 less than the room across; for example 16 pixels across
// gives max(4, min(20, 12)) = 12.
int ThumbLength(HWND hwnd, const TrackData& data) {
    const int across = ClientSize(hwnd).across;
    const int length = (Style(hwnd) & TBS_FIXEDLENGTH) ? data.thumbLength : kDefaultThumbLength;
    return std::max(4, std::min(length, std::max(4, across - 4)));
}

int ThumbWidth(HWND hwnd, const TrackData& data) {
    // The thumb's extent along the bar: a length of 20 gives 11.
    return ThumbLength(hwnd, data) / 2 + 1;
}

// Where the thumb starts across the bar: tics take room on their side(s).
int ThumbTop(HWND hwnd, const TrackData& data) {
    // Worked with 30 across, length 20 and 6 for tics: tics below leave (30-20-6)/2 = 2, TBS_TOP
    // gives (30-20+6)/2 = 8 and TBS_BOTH centres at 5.
    const DWORD style = Style(hwnd);
    const int across = ClientSize(hwnd).across;
    const int length = ThumbLength(hwnd, data);
    const int tics = (style & TBS_NOTICKS) ? 0 : kTicSpace;
    int top = (across - length - tics) / 2;
    if (style & TBS_BOTH)
        top = (across - length) / 2;
    else if (style & TBS_TOP)
        top = (across - length + tics) / 2;
    return std::max(0, top);
}

// Channel along the bar, in along/across terms.
RECT ChannelRectTurned(HWND hwnd, const TrackData& data) {
    const Size2 size = ClientSize(hwnd);
    // The margin keeps half a thumb plus 2 pixels free at each end; a thumb width of 11 gives 7.
    const int margin = ThumbWidth(hwnd, data) / 2 + 2;
    // Centres the channel's thickness across the thumb.
    const int top = ThumbTop(hwnd, data) + (ThumbLength(hwnd, data) - kChannelThickness) / 2;
    // The right edge never falls below the left, so a very short bar gets an empty channel instead
    // of an inverted one.
    return RECT{margin, top, std::max(margin, size.along - margin), top + kChannelThickness};
}

int Travel(HWND hwnd, const TrackData& data) {
    const RECT channel = ChannelRectTurned(hwnd, data);
    // The room the thumb's start can move in: the channel minus one thumb width, never negative.
    return std::max(0, (channel.right - channel.left) - ThumbWidth(hwnd, data));
}

// The offset along the bar of a value's thumb start.
int OffsetOf(HWND hwnd, const TrackData& data, int value) {
    const RECT channel = ChannelRectTurned(hwnd, data);
    const long long range = static_cast<long long>(data.maximum) - data.minimum;
    if (range <= 0) return channel.left;
    // Works in long long so that value minus minimum and its product with the travel cannot
    // overflow int; with range 0..100 and travel 200, value 25 starts 50 pixels into the channel.
    return channel.left + static_cast<int>((static_cast<long long>(value) - data.minimum) * Travel(hwnd, data) / range);
}

int ValueAt(HWND hwnd, const TrackData& data, int thumbStart) {
    const RECT channel = ChannelRectTurned(hwnd, data);
    const int travel = Travel(hwnd, data);
    // A bar with no travel maps every point to the minimum, which also keeps the division below
    // away from zero.
    if (travel <= 0) return data.minimum;
    const long long range = static_cast<long long>(data.maximum) - data.minimum;
    // Points before or past the channel clamp to its ends, so the result always lies in the range.
    const long long along = std::clamp(thumbStart - channel.left, 0, travel);
    // Adding half the travel rounds to the nearest value: travel 200 and range 100 map 51 pixels
    // to (5100 + 100) / 200 = 26.
    return data.minimum + static_cast<int>((along * range + travel / 2) / travel);
}

RECT ThumbRectTurned(HWND hwnd, const TrackData& data) {
    // The thumb is placed from the stored position, so any change to position, range or size moves
    // it on the next paint.
    const int start = OffsetOf(hwnd, data, data.position);
    const int top = ThumbTop(hwnd, data);
    return RECT{start, top, start + ThumbWidth(hwnd, data), top + ThumbLength(hwnd, data)};
}

RECT ChannelRect(HWND hwnd, const TrackData& data) {
    return Turn(ChannelRectTurned(hwnd, data), Vertical(hwnd));
}
RECT ThumbRect(HWND hwnd, const TrackData& data) {
    return Turn(ThumbRectTurned(hwnd, data), Vertical(hwnd));
}

// The centre of a value's thumb along the bar: where its tic is drawn.
int TicOffset(HWND hwnd, const TrackData& data, int value) {
    // Adds half the thumb width so tics, the selection and TBM_GETTICPOS all point at the thumb's
    // middle.
    return OffsetOf(hwnd, data, value) + ThumbWidth(hwnd, data) / 2;
}

// ---- values ----

// Automatic tics are kept as a list, like tics set one by one. A range of billions of steps would
// make billions of them, far closer together than any bar has pixels: beyond this many, the step
// grows by a whole multiple of the frequency so that no more are made.
constexpr long long kMaxAutoTics = 8192;

// Does nothing without TBS_AUTOTICKS; with it, the list is cleared first, so tics set one by one
// are lost whenever the range or frequency changes.
void RebuildAutoTics(HWND hwnd, TrackData& data) {
    if (!(Style(hwnd) & TBS_AUTOTICKS)) return;
    data.tics.clear();
    // A zero or negative frequency leaves the list empty.
    if (data.ticFrequency <= 0) return;
    const long long span = static_cast<long long>(data.maximum) - data.minimum;
    long long step = data.ticFrequency;
    // Counts the tics strictly inside the range: span 100 with frequency 10 wants 9, at 10, 20, …
    // 90.
    const long long wanted = span > 0 ? (span - 1) / step : 0;
    // The multiplier is wanted divided by 8192 rounded up: span 2,000,000,000 at frequency 1 gives
    // step 244141 and about 8192 tics.
    if (wanted > kMaxAutoTics) step *= (wanted + kMaxAutoTics - 1) / kMaxAutoTics;
    // The loop runs in long long so adding the step past INT_MAX cannot wrap.
    for (long long v = static_cast<long long>(data.minimum) + step; v < data.maximum; v += step)
        data.tics.push_back(static_cast<int>(v));
}

void Clamp(TrackData& data) {
    // If maximum is below minimum the upper bound becomes minimum, so the position then equals the
    // minimum.
    data.position = std::clamp(data.position, data.minimum, std::max(data.minimum, data.maximum));
}

void Redraw(HWND hwnd, WPARAM redraw) {
    // Only a nonzero wParam from the caller repaints; the data still changes either way.
    if (redraw) InvalidateRect(hwnd, nullptr, 1);
}

void SetRange(HWND hwnd, int minimum, int maximum, WPARAM redraw) {
    TrackData* data = Data(hwnd);
    if (!data) return;
    // The two ends are taken as given with no ordering check; Clamp and OffsetOf cope with an
    // empty or inverted range.
    data->minimum = minimum;
    data->maximum = maximum;
    Clamp(*data);
    RebuildAutoTics(hwnd, *data);
    Redraw(hwnd, redraw);
}

void Tell(HWND hwnd, WORD code, int position = 0) {
    HWND parent = GetParent(hwnd);
    if (!parent) return;
    // Only thumb messages carry the position, and only its low 16 bits fit beside the code in
    // wParam.
    const bool carriesPosition = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
    const WPARAM wParam = MAKEWPARAM(code, carriesPosition ? static_cast<WORD>(position) : 0);
    // The bar's own handle goes in lParam so the parent can tell which scroll source sent it.
    SendMessage(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, wParam, reinterpret_cast<LPARAM>(hwnd));
}

// Moves to a new position and, when it changed, tells the parent `code`.
void MoveTo(HWND hwnd, int position, WORD code) {
    TrackData* data = Data(hwnd);
    if (!data) return;
    const int old = data->position;
    data->position = position;
    Clamp(*data);
    // TB_THUMBTRACK is reported on every call even when the position did not change, while other
    // codes are dropped when nothing moved.
    if (data->position == old && code != TB_THUMBTRACK) return;
    InvalidateRect(hwnd, nullptr, 1);
    Tell(hwnd, code, data->position);
}

// ---- painting ----

bool DrawsItem(HWND hwnd, NMCUSTOMDRAW& draw, LRESULT prepaint, UINT_PTR item, RECT rect, UINT state,
               LRESULT& itemAnswer) {
    // Starting at CDRF_DODEFAULT means ItemPostPaint sends nothing when no item notification was
    // asked for.
    itemAnswer = CDRF_DODEFAULT;
    // Items are announced only when the parent answered the bar's prepaint with
    // CDRF_NOTIFYITEMDRAW; otherwise the default drawing always happens.
    if (!(prepaint & CDRF_NOTIFYITEMDRAW)) return true;
    draw.dwItemSpec = item;
    draw.rc = rect;
    draw.uItemState = state;
    itemAnswer = SendCustomDraw(hwnd, draw, CDDS_ITEMPREPAINT);
    // The parent skips the default drawing of an item by answering CDRF_SKIPDEFAULT.
    return !(itemAnswer & CDRF_SKIPDEFAULT);
}

void ItemPostPaint(HWND hwnd, NMCUSTOMDRAW& draw, LRESULT itemAnswer) {
    if (itemAnswer & CDRF_NOTIFYPOSTPAINT) SendCustomDraw(hwnd, draw, CDDS_ITEMPOSTPAINT);
}

void DrawTic(HDC dc, bool vertical, int along, int across) {
    // Draws a one-pixel-wide mark kTicLength long, turned for vertical bars.
    RECT r = Turn(RECT{along, across, along + 1, across + kTicLength}, vertical);
    FillWithSysColor(dc, r, COLOR_BTNTEXT);
}

void PaintTics(HWND hwnd, HDC dc, const TrackData& data) {
    const DWORD style = Style(hwnd);
    if (style & TBS_NOTICKS) return;
    const bool vertical = Vertical(hwnd);
    const RECT thumb = ThumbRectTurned(hwnd, data);
    // The ends are always drawn, ahead of the kept tics.
    std::vector<int> values{data.minimum, data.maximum};
    values.insert(values.end(), data.tics.begin(), data.tics.end());
    for (int value : values) {
        const int along = TicOffset(hwnd, data, value);
        // Tics go 2 pixels clear of the thumb, above it for TBS_TOP or TBS_BOTH and below it
        // otherwise or for TBS_BOTH.
        if (style & (TBS_TOP | TBS_BOTH)) DrawTic(dc, vertical, along, thumb.top - 2 - kTicLength);
        if (!(style & TBS_TOP) || (style & TBS_BOTH)) DrawTic(dc, vertical, along, thumb.bottom + 2);
    }
}

void PaintChannel(HWND hwnd, HDC dc, const TrackData& data) {
    RECT channel = ChannelRect(hwnd, data);
    // BF_ADJUST shrinks the rectangle inside the sunken edge, so the fill that follows leaves the
    // edge visible.
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillWithSysColor(dc, channel, COLOR_WINDOW);
    // The selection shows only with TBS_ENABLESELRANGE and an end strictly past the start.
    if (!(Style(hwnd) & TBS_ENABLESELRANGE) || data.selEnd <= data.selStart) return;
    RECT selection = ChannelRectTurned(hwnd, data);
    // The selection runs from the middle of the start value's thumb to the middle of the end
    // value's, inset one pixel across.
    selection.left = TicOffset(hwnd, data, data.selStart);
    selection.right = TicOffset(hwnd, data, data.selEnd);
    selection.top += 1;
    selection.bottom -= 1;
    FillWithSysColor(dc, Turn(selection, Vertical(hwnd)), COLOR_HIGHLIGHT);
}

void PaintThumb(HWND hwnd, HDC dc, const TrackData& data) {
    RECT thumb = ThumbRect(hwnd, data);
    // The lighter face marks a thumb that is being dragged.
    FillWithSysColor(dc, thumb, data.dragging ? COLOR_3DHILIGHT : COLOR_3DFACE);
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
}

void Paint(HWND hwnd, HDC dc) {
    TrackData* data = Data(hwnd);
    if (!data) return;
    RECT client{};
    GetClientRect(hwnd, &client);
    NMCUSTOMDRAW draw;
    draw.hdc = dc;
    draw.rc = client;
    // The whole client goes out first; CDRF_SKIPDEFAULT there leaves all painting to the parent.
    const LRESULT prepaint = SendCustomDraw(hwnd, draw, CDDS_PREPAINT);
    if (prepaint & CDRF_SKIPDEFAULT) return;
    // The background is filled here, which is why WM_ERASEBKGND does nothing.
    FillWithSysColor(dc, client, COLOR_3DFACE);
    LRESULT answer = 0;
    // Tics, channel and thumb are drawn in that order, so the thumb covers the channel; the one
    // answer variable is reset by each DrawsItem call.
    if (DrawsItem(hwnd, draw, prepaint, TBCD_TICS, client, 0, answer)) PaintTics(hwnd, dc, *data);
    ItemPostPaint(hwnd, draw, answer);
    if (DrawsItem(hwnd, draw, prepaint, TBCD_CHANNEL, ChannelRect(hwnd, *data), 0, answer))
        PaintChannel(hwnd, dc, *data);
    ItemPostPaint(hwnd, draw, answer);
    if (!(Style(hwnd) & TBS_NOTHUMB)) {
        // The thumb's item state tells the parent about dragging and focus.
        const UINT state = (data->dragging ? CDIS_SELECTED : 0) | (GetFocus() == hwnd ? CDIS_FOCUS : 0);
        if (DrawsItem(hwnd, draw, prepaint, TBCD_THUMB, ThumbRect(hwnd, *data), state, answer))
            PaintThumb(hwnd, dc, *data);
        ItemPostPaint(hwnd, draw, answer);
    }
    // Focus is shown as a dotted rectangle around the whole client area.
    if (GetFocus() == hwnd) DrawFocusRect(dc, &client);
    if (prepaint & CDRF_NOTIFYPOSTPAINT) {
        // DrawsItem left the last item's values in draw, so they are reset before the post-paint
        // notification.
        draw.dwItemSpec = 0;
        draw.rc = client;
        draw.uItemState = 0;
        SendCustomDraw(hwnd, draw, CDDS_POSTPAINT);
    }
}

void PaintMessage(HWND hwnd, HDC given) {
    // Paint receives the device context that PaintControl supplies.
    PaintControl(hwnd, given, [hwnd](HDC dc) { Paint(hwnd, dc); });
}

// ---- mouse and keys ----

int AlongOf(HWND hwnd, LPARAM lParam) {
    // Gives the pointer's coordinate along the bar, x or y by direction.
    return Vertical(hwnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
}

// One page toward the held point; stops once the thumb has reached it.
void PageStep(HWND hwnd) {
    TrackData* data = Data(hwnd);
    if (!data || !data->paging) return;
    // Each step moves at most one page and never past the target: from 10 toward 55 with page 20
    // it goes 30, 50, 55, then stops.
    if (data->pageTarget < data->position)
        MoveTo(hwnd, std::max(data->pageTarget, data->position - data->pageSize), TB_PAGEUP);
    else if (data->pageTarget > data->position)
        MoveTo(hwnd, std::min(data->pageTarget, data->position + data->pageSize), TB_PAGEDOWN);
}

void ButtonDown(HWND hwnd, LPARAM lParam) {
    TrackData* data = Data(hwnd);
    if (!data) return;
    // Capture is taken for both modes, so moves and the release arrive even outside the window.
    SetFocus(hwnd);
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const RECT thumb = ThumbRect(hwnd, *data);
    SetCapture(hwnd);
    // TBS_NOTHUMB bars never drag; every press pages.
    if (!(Style(hwnd) & TBS_NOTHUMB) && PtInRect(&thumb, p)) {
        data->dragging = true;
        // Keeping where inside the thumb it was taken stops the thumb jumping to the pointer when
        // the drag begins.
        data->dragOffset = AlongOf(hwnd, lParam) - ThumbRectTurned(hwnd, *data).left;
        InvalidateRect(hwnd, nullptr, 1);
        return;
    }
    data->paging = true;
    // Half a thumb is taken off so the target is the value whose thumb would be centred on the
    // press.
    data->pageTarget = ValueAt(hwnd, *data, AlongOf(hwnd, lParam) - ThumbWidth(hwnd, *data) / 2);
    // The first step happens at once; the timer repeats it.
    PageStep(hwnd);
    SetTimer(hwnd, kRepeatTimer, kFirstRepeatDelay, nullptr);
}

void MouseMove(HWND hwnd, LPARAM lParam) {
    TrackData* data = Data(hwnd);
    if (!data || !data->dragging) return;
    // The drag offset is taken back off so the thumb keeps its place under the pointer.
    MoveTo(hwnd, ValueAt(hwnd, *data, AlongOf(hwnd, lParam) - data->dragOffset), TB_THUMBTRACK);
}

void EndMouse(HWND hwnd) {
    TrackData* data = Data(hwnd);
    if (!data || (!data->dragging && !data->paging)) return;
    const bool dragged = data->dragging;
    // The flags are cleared before ReleaseCapture, whose WM_CAPTURECHANGED calls EndMouse again
    // and must return early.
    data->dragging = false;
    data->paging = false;
    KillTimer(hwnd, kRepeatTimer);
    if (GetCapture() == hwnd) ReleaseCapture();
    InvalidateRect(hwnd, nullptr, 1);
    // A drag reports its final position before the common TB_ENDTRACK.
    if (dragged) Tell(hwnd, TB_THUMBPOSITION, data->position);
    Tell(hwnd, TB_ENDTRACK);
}

void Timer(HWND hwnd) {
    PageStep(hwnd);
    // Setting the same timer id again replaces the first delay with the shorter repeat one; the
    // timer runs until EndMouse even after the target is reached.
    SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);
}

// Down and right raise the value (TBS_DOWNISLEFT: down is left), up and left lower it.
bool KeyDown(HWND hwnd, WPARAM key) {
    TrackData* data = Data(hwnd);
    if (!data) return false;
    const bool downIsLeft = (Style(hwnd) & TBS_DOWNISLEFT) != 0;
    switch (key) {
        // Each handled key returns true so WM_KEYDOWN stops there; other keys go on to
        // DefWindowProc.
        case VK_RIGHT: MoveTo(hwnd, data->position + data->lineSize, TB_LINEDOWN); return true;
        case VK_LEFT: MoveTo(hwnd, data->position - data->lineSize, TB_LINEUP); return true;
        case VK_DOWN:
            if (downIsLeft)
                MoveTo(hwnd, data->position - data->lineSize, TB_LINEUP);
            else
                MoveTo(hwnd, data->position + data->lineSize, TB_LINEDOWN);
            return true;
        case VK_UP:
            if (downIsLeft)
                MoveTo(hwnd, data->position + data->lineSize, TB_LINEDOWN);
            else
                MoveTo(hwnd, data->position - data->lineSize, TB_LINEUP);
            return true;
        case VK_NEXT: MoveTo(hwnd, data->position + data->pageSize, TB_PAGEDOWN); return true;
        case VK_PRIOR: MoveTo(hwnd, data->position - data->pageSize, TB_PAGEUP); return true;
        // Home and End jump to the ends, and MoveTo reports only if the position changed.
        case VK_HOME: MoveTo(hwnd, data->minimum, TB_TOP); return true;
        case VK_END: MoveTo(hwnd, data->maximum, TB_BOTTOM); return true;
        default: return false;
    }
}

// Must list the same keys KeyDown handles, so that each move by keys ends with TB_ENDTRACK on key
// up.
bool IsMovingKey(WPARAM key) {
    return key == VK_RIGHT || key == VK_LEFT || key == VK_UP || key == VK_DOWN || key == VK_NEXT || key == VK_PRIOR ||
           key == VK_HOME || key == VK_END;
}

// ---- buddies ----

// A buddy sits at the bar's start (left or top) or end, centred across it.
void PlaceBuddy(HWND hwnd, HWND buddy, bool atStart) {
    HWND parent = GetParent(hwnd);
    // Only buddies sharing the bar's parent are moved; a null buddy is ignored.
    if (!buddy || !parent || GetParent(buddy) != parent) return;
    RECT bar{};
    RECT own{};
    GetWindowRect(hwnd, &bar);
    GetWindowRect(buddy, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    POINT at{};
    if (Vertical(hwnd)) {
        // Worked in screen coordinates: a horizontal bar whose left is 100 places a 40-wide start
        // buddy at x 60.
        at.x = (bar.left + bar.right - width) / 2;
        at.y = atStart ? bar.top - height : bar.bottom;
    } else {
        at.x = atStart ? bar.left - width : bar.right;
        at.y = (bar.top + bar.bottom - height) / 2;
    }
    ScreenToClient(parent, &at);
    // Only the buddy's position changes; its size and Z order stay.
    SetWindowPos(buddy, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT SetBuddy(HWND hwnd, WPARAM atStart, LPARAM lParam) {
    TrackData* data = Data(hwnd);
    if (!data) return 0;
    // A nonzero wParam selects the start (left or top) slot.
    HWND& slot = atStart ? data->buddyLeft : data->buddyRight;
    HWND previous = slot;
    slot = reinterpret_cast<HWND>(lParam);
    PlaceBuddy(hwnd, slot, atStart != 0);
    // Returns the buddy replaced, or null if the slot was empty; a null lParam empties the slot.
    return reinterpret_cast<LRESULT>(previous);
}

// ---- messages ----

LRESULT SetTic(HWND hwnd, LPARAM value) {
    TrackData* data = Data(hwnd);
    const int v = static_cast<int>(value);
    // Values outside the range, ends included, are refused with 0.
    if (!data || v < data->minimum || v > data->maximum) return 0;
    if (std::find(data->tics.begin(), data->tics.end(), v) == data->tics.end()) {
        // upper_bound keeps the list sorted; a value already present is not added again yet still
        // returns 1.
        data->tics.insert(std::upper_bound(data->tics.begin(), data->tics.end(), v), v);
        InvalidateRect(hwnd, nullptr, 1);
    }
    return 1;
}

LRESULT NumTics(HWND hwnd) {
    const TrackData* data = Data(hwnd);
    if (!data || (Style(hwnd) & TBS_NOTICKS)) return 0;
    // The two ends are counted alongside the kept tics; TBS_NOTICKS reports none.
    return static_cast<LRESULT>(data->tics.size()) + 2;
}

LRESULT Tic(HWND hwnd, WPARAM index, bool position) {
    const TrackData* data = Data(hwnd);
    // The index counts only kept tics, without the ends; past the list it answers -1.
    if (!data || index >= data->tics.size()) return -1;
    const int value = data->tics[index];
    // With position set the answer is the pixel along the bar of the tic's thumb centre, in client
    // coordinates.
    return position ? TicOffset(hwnd, *data, value) : value;
}

LRESULT GiveRect(LPARAM lParam, const RECT& r) {
    // A null pointer is allowed and gets nothing.
    if (auto* out = reinterpret_cast<RECT*>(lParam)) *out = r;
    return 0;
}

void SetSelection(HWND hwnd, int start, int end, WPARAM redraw) {
    TrackData* data = Data(hwnd);
    if (!data) return;
    // No order is enforced; PaintChannel shows nothing unless the end is past the start.
    data->selStart = start;
    data->selEnd = end;
    Redraw(hwnd, redraw);
}

LRESULT Messages(HWND hwnd, TrackData& data, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case TBM_GETPOS: return data.position;
        case TBM_SETPOS:
            // Sets the position without telling the parent; only mouse and keys report moves.
            data.position = static_cast<int>(lParam);
            Clamp(data);
            Redraw(hwnd, wParam);
            return 0;
        case TBM_GETRANGEMIN: return data.minimum;
        case TBM_GETRANGEMAX: return data.maximum;
        case TBM_SETRANGE:
            // Both ends are packed into lParam as signed 16-bit halves, minimum low and maximum
            // high.
            SetRange(hwnd, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), wParam);
            return 0;
        case TBM_SETRANGEMIN: SetRange(hwnd, static_cast<int>(lParam), data.maximum, wParam); return 0;
        case TBM_SETRANGEMAX: SetRange(hwnd, data.minimum, static_cast<int>(lParam), wParam); return 0;
        case TBM_SETTICFREQ:
            data.ticFrequency = static_cast<int>(wParam);
            RebuildAutoTics(hwnd, data);
            // Frequency changes always repaint, whatever wParam holds.
            InvalidateRect(hwnd, nullptr, 1);
            return 0;
        case TBM_SETTIC: return SetTic(hwnd, lParam);
        case TBM_CLEARTICS:
            data.tics.clear();
            Redraw(hwnd, wParam);
            return 0;
        case TBM_GETNUMTICS: return NumTics(hwnd);
        case TBM_GETTIC: return Tic(hwnd, wParam, false);
        case TBM_GETTICPOS: return Tic(hwnd, wParam, true);
        // The pointer aims into the kept list, so any later change to the tics may move it.
        case TBM_GETPTICS: return data.tics.empty() ? 0 : reinterpret_cast<LRESULT>(data.tics.data());
        case TBM_GETCHANNELRECT: return GiveRect(lParam, ChannelRect(hwnd, data));
        case TBM_GETTHUMBRECT: return GiveRect(lParam, ThumbRect(hwnd, data));
        case TBM_SETTHUMBLENGTH:
            // Stored as given with a floor of 1, but used only with TBS_FIXEDLENGTH and then
            // clamped by ThumbLength.
            data.thumbLength = std::max(1, static_cast<int>(wParam));
            InvalidateRect(hwnd, nullptr, 1);
            return 0;
        case TBM_GETTHUMBLENGTH: return ThumbLength(hwnd, data);
        // Both size setters return the previous size.
        case TBM_SETPAGESIZE: return std::exchange(data.pageSize, static_cast<int>(lParam));
        case TBM_GETPAGESIZE: return data.pageSize;
        case TBM_SETLINESIZE: return std::exchange(data.lineSize, static_cast<int>(lParam));
        case TBM_GETLINESIZE: return data.lineSize;
        case TBM_SETSEL:
            SetSelection(hwnd, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), wParam);
            return 0;
        case TBM_SETSELSTART: SetSelection(hwnd, static_cast<int>(lParam), data.selEnd, wParam); return 0;
        case TBM_SETSELEND: SetSelection(hwnd, data.selStart, static_cast<int>(lParam), wParam); return 0;
        case TBM_GETSELSTART: return data.selStart;
        case TBM_GETSELEND: return data.selEnd;
        case TBM_CLEARSEL: SetSelection(hwnd, 0, 0, wParam); return 0;
        case TBM_SETBUDDY: return SetBuddy(hwnd, wParam, lParam);
        // wParam chooses the slot as in SetBuddy.
        case TBM_GETBUDDY: return reinterpret_cast<LRESULT>(wParam ? data.buddyLeft : data.buddyRight);
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Creation goes on to DefWindowProc after the data is attached.
        case WM_NCCREATE: SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(new TrackData)); break;
        case WM_NCDESTROY:
            delete Data(hwnd);
            SetWindowLongPtr(hwnd, 0, 0);
            break;
        // Answering 1 claims the erase, as Paint fills the background itself.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: PaintMessage(hwnd, reinterpret_cast<HDC>(wParam)); return 0;
        // Draws straight into the caller's device context.
        case WM_PRINTCLIENT: Paint(hwnd, reinterpret_cast<HDC>(wParam)); return 0;
        // Asks a dialog to pass arrow keys to the bar instead of using them to move focus.
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
        // Focus, enabling and size all change the drawing, so each repaints the whole client area.
        case WM_SIZE: InvalidateRect(hwnd, nullptr, 1); return 0;
        case WM_LBUTTONDOWN:
        // Double clicks act as another press, which CS_DBLCLKS makes arrive.
        case WM_LBUTTONDBLCLK: ButtonDown(hwnd, lParam); return 0;
        case WM_MOUSEMOVE: MouseMove(hwnd, lParam); return 0;
        case WM_LBUTTONUP: EndMouse(hwnd); return 0;
        case WM_CAPTURECHANGED:
            // Another window taking capture ends a drag or paging as a release would; EndMouse's
            // own release is filtered there.
            if (reinterpret_cast<HWND>(lParam) != hwnd) EndMouse(hwnd);
            return 0;
        case WM_TIMER:
            if (wParam == kRepeatTimer) Timer(hwnd);
            return 0;
        case WM_KEYDOWN:
            if (KeyDown(hwnd, wParam)) return 0;
            break;
        case WM_KEYUP:
            if (IsMovingKey(wParam)) {
                Tell(hwnd, TB_ENDTRACK);
                return 0;
            }
            break;
        default:
            // Every message numbered from TBM_GETPOS to TBM_GETBUDDY goes to Messages, and without
            // data it answers 0.
            if (message >= TBM_GETPOS && message <= TBM_GETBUDDY) {
                TrackData* data = Data(hwnd);
                return data ? Messages(hwnd, *data, message, wParam, lParam) : 0;
            }
            break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace trackbar

void RegisterTrackBarClass() {
    WNDCLASSEX wc;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
    wc.lpfnWndProc = &trackbar::Procedure;
    // Room for the one TrackData pointer kept at offset 0.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = TRACKBAR_CLASS;
    RegisterClassEx(&wc);
}

}  // namespace parch::win
