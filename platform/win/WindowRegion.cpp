// Window regions and scrolling a window's pixels.

#include <cstring>
#include <vector>

#include "platform/gdi/Regions.h"
#include "platform/win/PaintInternals.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowPos.h"

namespace parch::win {

namespace {

// Moves the pixels of the store inside `area` (top-level coordinates, already clipped to what
// both source and destination allow) by (dx, dy).
void MovePixels(GdiBitmap& store, const RegionRects& area, int dx, int dy) {
    // Each rectangle is copied out to a buffer before any of it is written back, so an overlapping
    // source and destination never read pixels already moved. A destination pixel (x, y) takes the
    // pixel at (x - dx, y - dy), 4 bytes per pixel; with dy = 10, row 30 receives row 20.
    for (const RECT& r : area.Rects()) {
        const int width = r.right - r.left;
        std::vector<std::uint32_t> rows(static_cast<std::size_t>(width) * (r.bottom - r.top));
        for (int y = r.top; y < r.bottom; ++y)
            std::memcpy(&rows[static_cast<std::size_t>(y - r.top) * width], store.Row(y - dy) + (r.left - dx) * 4,
                        static_cast<std::size_t>(width) * 4);
        for (int y = r.top; y < r.bottom; ++y)
            std::memcpy(store.Row(y) + r.left * 4, &rows[static_cast<std::size_t>(y - r.top) * width],
                        static_cast<std::size_t>(width) * 4);
    }
}

}  // namespace

}  // namespace parch::win

namespace parch {

using namespace win;

// A region handle that does not resolve fails with 0 and changes nothing, as does an unknown
// window, which leaves the region with the caller. On success the rectangles are copied and the
// handle is deleted, so the caller must not use it again. A null region clears the shape.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    const auto* given = region ? ResolveHandle(region) : nullptr;
    if (region && !given) return 0;
    HWND parent = nullptr;
    RECT inParent;
    {
        Lock lock(S().mutex);
        Window* w = FindLive(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (given)
            w->paint.region = given->Rects();
        else
            w->paint.region.reset();
        if (!IsTopLevel(w)) {
            parent = w->parent->handle;
            inParent = w->windowRect;
        } else {
            DamageWhole(w);  // the screen shows another part of its picture
        }
    }
    // The window system owns the region from now on.
    if (region) DeleteObject(region);
    if (redraw) {
        // A child's old area in its parent is repainted as well, since the parent may now show
        // through.
        if (parent) RedrawWindow(parent, &inParent, nullptr, RDW_INVALIDATE | RDW_ERASE);
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    return 1;
}

// Copies the window's region into the caller's region and returns its type; a window without a
// region gives ERROR.
int GetWindowRgn(HWND hwnd, HRGN region) {
    auto* target = ResolveHandle(region);
    Lock lock(S().mutex);
    Window* w = FindLive(hwnd);
    if (!target || !w || !w->paint.region) return ERROR;
    target->Rects() = *w->paint.region;
    return target->Rects().Type();
}

int GetWindowRgnBox(HWND hwnd, RECT* rect) {
    Lock lock(S().mutex);
    Window* w = FindLive(hwnd);
    if (!rect || !w || !w->paint.region) return ERROR;
    *rect = w->paint.region->Bounds();
    return w->paint.region->Type();
}

// Works in client coordinates: the scrolled source and the clip limit are both cut to the client
// area. `moved` keeps only destinations whose source and destination are both visible, and
// `uncovered` is the rest of source ∩ limit. Example: a fully visible 100×100 client with dy = 10
// gives moved y 10–100 and uncovered y 0–10.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRegion, RECT* updateRect,
                   UINT flags) {
    RegionRects uncovered;  // client coordinates
    std::vector<std::pair<HWND, RECT>> children;
    {
        Lock lock(S().mutex);
        Window* w = FindLive(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return ERROR;
        }
        const RECT clientInWindow = ClientRectInWindow(w);
        const RECT client = Moved(clientInWindow, -clientInWindow.left, -clientInWindow.top);
        const RECT source = Intersection(scroll ? *scroll : client, client);
        const RECT limit = Intersection(clip ? *clip : client, client);
        const RegionRects inLimit = RegionRects(source).Intersected(limit);
        // Client coordinates to the top-level store's.
        const POINT origin = OffsetInTop(w);
        const int ox = origin.x + clientInWindow.left;
        const int oy = origin.y + clientInWindow.top;
        const bool withChildren = (flags & SW_SCROLLCHILDREN) != 0;
        // The visible region comes in top-level store coordinates; shifting by -ox, -oy brings it
        // to client coordinates.
        RegionRects visible = VisibleRegion(w, false, 0, !withChildren).Offsetted(-ox, -oy);
        RegionRects moved = RegionRects(Moved(source, dx, dy)).Intersected(limit);
        moved = RegionRects::Combine(moved, RegionRects::Combine(visible, visible.Offsetted(dx, dy), RGN_AND), RGN_AND);
        if (GdiBitmap* store = StoreOf(TopLevelOf(w)); store && !moved.Empty()) {
            MovePixels(*store, moved.Offsetted(ox, oy), dx, dy);
            AddDamage(TopLevelOf(w), moved.Offsetted(ox, oy));
        }
        uncovered = RegionRects::Combine(inLimit, moved, RGN_DIFF);
        // What was waiting to be painted moves along with the pixels.
        RegionRects pending = w->paint.update.Intersected(Moved(source, clientInWindow.left, clientInWindow.top));
        if (!pending.Empty()) {
            w->paint.update = RegionRects::Combine(w->paint.update, pending, RGN_DIFF);
            w->paint.update = RegionRects::Combine(
                w->paint.update,
                pending.Offsetted(dx, dy).Intersected(Moved(limit, clientInWindow.left, clientInWindow.top)), RGN_OR);
        }
        // Children are collected under the lock and moved after it is released. With a scroll
        // rectangle, only children overlapping the source move.
        if (withChildren)
            for (Window* c : w->children)
                if (!scroll || HasArea(Intersection(c->windowRect, source)))
                    children.emplace_back(c->handle, c->windowRect);
    }
    // SWP_NOREDRAW: the pixels were already moved with the parent's.
    for (const auto& [child, r] : children)
        SetWindowPos(child, nullptr, r.left + dx, r.top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (flags & SW_INVALIDATE) {
        // The uncovered area is passed to RedrawWindow through a temporary region, which is
        // deleted afterwards.
        HRGN area = CreateRectRgn(0, 0, 0, 0);
        if (auto* r = ResolveHandle(area)) r->Rects() = uncovered;
        RedrawWindow(hwnd, nullptr, area, RDW_INVALIDATE | RDW_ALLCHILDREN | ((flags & SW_ERASE) ? RDW_ERASE : 0));
        DeleteObject(area);
    }
    if (auto* r = ResolveHandle(updateRegion)) r->Rects() = uncovered;
    if (updateRect) *updateRect = uncovered.Bounds();
    return uncovered.Type();
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    // Children move only when the whole client area scrolls; the uncovered area is always
    // invalidated and erased.
    UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR ? 1 : 0;
}

}  // namespace parch
