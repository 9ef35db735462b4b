// Update regions: invalidation and validation, RedrawWindow, the choice of the next window to
// get WM_PAINT, and the repaints that placement changes cause.

#include <mutex>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Regions.h"
#include "platform/win/Messages.h"
#include "platform/win/PaintInternals.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowPos.h"

namespace parch::win {

// Reset with the bitmap already held keeps it; any other value deletes the old bitmap first.
void OwnedBitmap::Reset(HBITMAP bitmap) {
    if (bitmap_ && bitmap_ != bitmap) DeleteObject(bitmap_);
    bitmap_ = bitmap;
}

namespace {

// Window coordinates start at the window's top-left, so a window rect of (10,20)-(110,70) gives
// (0,0)-(100,50).
RegionRects WholeWindow(const Window* w) {
    return RegionRects(RECT{0, 0, w->windowRect.right - w->windowRect.left, w->windowRect.bottom - w->windowRect.top});
}

// RDW_ALLCHILDREN wins over RDW_NOCHILDREN; with neither flag, children are included unless the
// window clips them.
bool ChildrenIncluded(const Window* w, UINT flags) {
    if (flags & RDW_ALLCHILDREN) return true;
    if (flags & RDW_NOCHILDREN) return false;
    return !(w->style & WS_CLIPCHILDREN);
}

// The area in w's window coordinates as one of its children sees it.
RegionRects AreaForChild(const Window* w, const Window* child, const RegionRects& area) {
    RECT client = ClientRectInWindow(w);
    RegionRects inClient = area.Intersected(client);
    // Clipped to w's client area, then shifted by the client offset plus the child's windowRect
    // origin: with the client at (4,4) and the child at (10,20), w's window point (14,24) becomes
    // the child's (0,0).
    return inClient.Offsetted(-(client.left + child->windowRect.left), -(client.top + child->windowRect.top));
}

// Converts a region given in client coordinates (or the whole window when neither rect nor
// region is given) into window coordinates.
RegionRects AreaOf(const Window* w, const RECT* rect, HRGN region, UINT flags) {
    RECT client = ClientRectInWindow(w);
    // A region that resolves takes precedence over rect; both are given in client coordinates and
    // shifted by the client offset.
    if (const auto* r = ResolveHandle(region)) return r->Rects().Offsetted(client.left, client.top);
    if (rect) return RegionRects(Moved(*rect, client.left, client.top));
    return (flags & RDW_FRAME) ? WholeWindow(w) : RegionRects(client);
}

}  // namespace

void ChangeUpdateRegion(Window* w, const RegionRects& area, UINT flags) {
    WindowPaint& p = w->paint;
    RECT client = ClientRectInWindow(w);
    // Only windows visible up their chain gain update area, and the added area is cut to the
    // window's shape, and also to its client area unless RDW_FRAME is set.
    if ((flags & RDW_INVALIDATE) && IsVisibleChain(w)) {
        RegionRects added = RegionRects::Combine(area, ShapeOf(w), RGN_AND);
        if (!(flags & RDW_FRAME)) added = added.Intersected(client);
        if (!added.Empty()) {
            p.update = RegionRects::Combine(p.update, added, RGN_OR);
            if (flags & RDW_ERASE) p.erase = true;
        }
    }
    if ((flags & RDW_INTERNALPAINT) && IsVisibleChain(w)) p.internalPaint = true;
    if (flags & RDW_VALIDATE) {
        // With RDW_NOFRAME only the client part is validated, so a pending frame repaint survives.
        RegionRects removed = (flags & RDW_NOFRAME) ? area.Intersected(client) : area;
        p.update = RegionRects::Combine(p.update, removed, RGN_DIFF);
        // An emptied update region needs no erase either.
        if (p.update.Empty()) p.erase = false;
        ++p.validations;
    }
    if (flags & RDW_NOERASE) p.erase = false;
    if (flags & RDW_NOINTERNALPAINT) p.internalPaint = false;
    if (!ChildrenIncluded(w, flags)) return;
    for (Window* c : w->children) {
        // Hidden children gain no update area but are still validated.
        if (!(c->style & WS_VISIBLE) && !(flags & RDW_VALIDATE)) continue;
        // A child takes its frame along: its whole area lies in the parent's client area.
        // Internal paint requests stay with the window they were made for.
        ChangeUpdateRegion(c, AreaForChild(w, c, area), (flags | RDW_FRAME) & ~(RDW_NOFRAME | RDW_INTERNALPAINT));
    }
}

namespace {

// The first window of the thread (z-order, parents before children) that needs painting.
Window* FindDirty(Window* w, DWORD threadId, const Window* filter) {
    // Depth first, each child checked before its descendants; a hidden child hides its whole
    // subtree, and the desktop itself is never returned.
    for (Window* c : w->children) {
        if (!(c->style & WS_VISIBLE)) continue;
        // With a filter only that window and its descendants count, but the search still walks
        // through the other windows to reach them.
        bool matches = !filter || c == filter || IsDescendant(filter, c);
        if (matches && c->threadId == threadId && c->paint.Dirty()) return c;
        if (Window* deeper = FindDirty(c, threadId, filter)) return deeper;
    }
    return nullptr;
}

HWND NextWindowToPaint(DWORD threadId, HWND filter) {
    Lock lock(S().mutex);
    const Window* only = filter ? FindLive(filter) : nullptr;
    // A dead filter handle finds nothing rather than falling back to every window.
    if (filter && !only) return nullptr;
    Window* dirty = FindDirty(S().desktop, threadId, only);
    return dirty ? dirty->handle : nullptr;
}

void InvalidateWhole(Window* w) {
    ChangeUpdateRegion(w, WholeWindow(w), RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// The parent's area that a child left, in the parent's window coordinates.
RegionRects UncoveredInParent(const Window* w, const RECT& oldScreen) {
    RECT parentOnScreen = WindowRectOnScreen(w->parent);
    RegionRects old(Moved(oldScreen, -parentOnScreen.left, -parentOnScreen.top));
    // A hidden child uncovered all of its old rectangle; otherwise the uncovered part is the old
    // rectangle minus the new one, so a 50-wide child moved 10 to the right uncovers a strip 10
    // wide on the left.
    if (!(w->style & WS_VISIBLE)) return old;
    RECT now = Moved(WindowRectOnScreen(w), -parentOnScreen.left, -parentOnScreen.top);
    return RegionRects::Combine(old, RegionRects(now), RGN_DIFF);
}

void TopLevelChanged(Window* w, const RECT& oldScreen, const WINDOWPOS& pos) {
    // Hiding only marks the window off screen; showing repaints it whole and skips the other
    // checks.
    if (pos.flags & SWP_HIDEWINDOW) w->paint.onScreen = false;
    if (pos.flags & SWP_SHOWWINDOW) {
        w->paint.onScreen = true;
        InvalidateWhole(w);
        return;
    }
    if (pos.flags & SWP_NOREDRAW) return;
    const bool resized = !(pos.flags & SWP_NOSIZE);
    const bool classRedraw = w->windowClass && (w->windowClass->style & (CS_HREDRAW | CS_VREDRAW));
    // A resize of a class with CS_HREDRAW or CS_VREDRAW, or a frame change that moves the client
    // area, repaints everything.
    if ((resized && classRedraw) || ((pos.flags & SWP_FRAMECHANGED) && !(pos.flags & SWP_NOCLIENTMOVE))) {
        InvalidateWhole(w);
        return;
    }
    if (resized || (pos.flags & SWP_FRAMECHANGED)) {
        // The store keeps what was painted; the frame and the newly exposed part are repainted.
        RegionRects frame = RegionRects::Combine(WholeWindow(w), RegionRects(ClientRectInWindow(w)), RGN_DIFF);
        // The part of the new size outside the old size at the same origin: growing from 100x50 to
        // 120x50 exposes the strip x 100..120.
        RegionRects exposed = RegionRects::Combine(
            WholeWindow(w), RegionRects(RECT{0, 0, oldScreen.right - oldScreen.left, oldScreen.bottom - oldScreen.top}),
            RGN_DIFF);
        ChangeUpdateRegion(w, RegionRects::Combine(frame, exposed, RGN_OR),
                           RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
}

void ChildChanged(Window* w, const RECT& oldScreen, const WINDOWPOS& pos) {
    if (pos.flags & SWP_NOREDRAW) return;
    const UINT moved = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    // Placed means at least one of move, size or z-order was not suppressed, or the frame changed.
    const bool placed = (pos.flags & moved) != moved || (pos.flags & SWP_FRAMECHANGED);
    const bool shown = pos.flags & SWP_SHOWWINDOW;
    const bool hidden = pos.flags & SWP_HIDEWINDOW;
    if (!placed && !shown && !hidden) return;
    // What the child uncovered is painted again in the parent and in the siblings it lay over
    // (frames included), also under a parent that clips its children.
    if (hidden || (!shown && (pos.flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)))
        ChangeUpdateRegion(w->parent, UncoveredInParent(w, oldScreen), RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    if (!hidden) InvalidateWhole(w);
}

void GeometryChanged(HWND hwnd, const RECT& oldScreen, const WINDOWPOS& pos) {
    Lock lock(S().mutex);
    Window* w = FindLive(hwnd);
    if (!w) return;
    // Children whose parent is the root are not handled here.
    if (IsTopLevel(w))
        TopLevelChanged(w, oldScreen, pos);
    else if (w->parent && !w->parent->isRoot)
        ChildChanged(w, oldScreen, pos);
}

}  // namespace

void InstallPainting() {
    static std::once_flag once;
    // Hooking up the paint source and the geometry listener happens once, even if several threads
    // call at once.
    std::call_once(once, [] {
        SetPaintSource(&NextWindowToPaint);
        SetGeometryListener(&GeometryChanged);
    });
}

// Implemented with the painting messages.
void SendPendingErase(HWND hwnd);
void SendPaintIfDirty(HWND hwnd);

namespace {

// The windows RDW_UPDATENOW or RDW_ERASENOW reach, parents before children.
void CollectAffected(Window* w, UINT flags, std::vector<HWND>& out) {
    out.push_back(w->handle);
    if (!ChildrenIncluded(w, flags)) return;
    for (Window* c : w->children)
        if (c->style & WS_VISIBLE) CollectAffected(c, flags, out);
}

std::vector<HWND> AllTopLevel() {
    Lock lock(S().mutex);
    std::vector<HWND> all;
    for (Window* w : S().desktop->children) all.push_back(w->handle);
    return all;
}

}  // namespace

}  // namespace parch::win

namespace parch {

using namespace win;

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
    if (!hwnd) {
        // A null handle redraws each top-level window whole with the same flags; the result is
        // always 1.
        for (HWND top : AllTopLevel()) RedrawWindow(top, nullptr, nullptr, flags);
        return 1;
    }
    std::vector<HWND> affected;
    {
        Lock lock(S().mutex);
        Window* w = FindLive(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (flags & (RDW_INVALIDATE | RDW_VALIDATE | RDW_INTERNALPAINT | RDW_NOINTERNALPAINT | RDW_NOERASE))
            ChangeUpdateRegion(w, AreaOf(w, rect, region, flags), flags);
        if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) CollectAffected(w, flags, affected);
    }
    for (HWND each : affected) {
        // RDW_UPDATENOW sends paint to the windows that need it; RDW_ERASENOW alone only sends
        // pending erases.
        if (flags & RDW_UPDATENOW)
            SendPaintIfDirty(each);
        else
            SendPendingErase(each);
    }
    return 1;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    // A null handle invalidates every top-level window, frames and children included, with erase.
    if (!hwnd) return RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    // Only the window itself is validated, never its children.
    return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
    if (erase) SendPendingErase(hwnd);
    Lock lock(S().mutex);
    Window* w = FindLive(hwnd);
    if (!w) return 0;
    RECT client = ClientRectInWindow(w);
    RECT box = w->paint.update.Intersected(client).Bounds();
    // The box is converted from window to client coordinates; with nothing to paint the rect is
    // zeroed and the result is 0.
    if (rect) *rect = HasArea(box) ? Moved(box, -client.left, -client.top) : RECT{};
    return HasArea(box) ? 1 : 0;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase) {
    auto* target = ResolveHandle(region);
    if (!target) return ERROR;
    if (erase) SendPendingErase(hwnd);
    Lock lock(S().mutex);
    Window* w = FindLive(hwnd);
    if (!w) return ERROR;
    RECT client = ClientRectInWindow(w);
    // The caller's region is overwritten with the update area clipped to the client area, in
    // client coordinates; the return value is its type.
    target->Rects() = w->paint.update.Intersected(client).Offsetted(-client.left, -client.top);
    return target->Rects().Type();
}

BOOL UpdateWindow(HWND hwnd) {
    // No invalidation flag is passed, so only a window that already needs painting is painted,
    // along with its children unless it clips them.
    return RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW);
}

}  // namespace parch
