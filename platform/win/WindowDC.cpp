// Window and screen device contexts over the backing stores, clipped to visible regions.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Regions.h"
#include "platform/win/Compositor.h"
#include "platform/win/PaintInternals.h"
#include "platform/win/Painting.h"
#include "platform/win/ScreenOverlay.h"

namespace parch::win {

namespace {

// A context handed out: its window (null: the screen) and, over a store, the top-level window
// and where in it the context can draw.
struct OpenContext {
    HWND hwnd = nullptr;
    HWND top = nullptr;
    RegionRects reach;
};

std::unordered_map<HDC, OpenContext>& Contexts() {
    static auto* contexts = new std::unordered_map<HDC, OpenContext>;
    return *contexts;
}

// Beyond this many rectangles a damaged area is kept as its bounds: finer bookkeeping would
// cost more than composing the few pixels more.
constexpr std::size_t kMostDamageRects = 32;

RegionRects Combined(const RegionRects& a, const RegionRects& b, int op) {
    return RegionRects::Combine(a, b, op);
}

// The top-left of w's client area in the coordinates of its top-level window `top`.
POINT ClientOriginInTop(const Window* w, const Window* top) {
    const POINT client = ClientOriginOnScreen(w);
    const RECT outer = WindowRectOnScreen(top);
    return {client.x - outer.left, client.y - outer.top};
}

// Removes from region the areas of the visible windows in siblings that stand before `stop`
// (above it in z-order), each at its place in the top-level window; the siblings' parent's
// client area starts at parentClient there.
// A window whose redrawing is suspended (WM_SETREDRAW) keeps its last picture: its place is
// still its own, where neither its parent nor a sibling below paints.
bool HoldsItsPlace(const Window* w) {
    return (w->style & WS_VISIBLE) || w->paint.frozen;
}

void CutSiblingsAbove(RegionRects& region, const std::vector<Window*>& siblings, const Window* stop,
                      POINT parentClient) {
    for (const Window* s : siblings) {
        if (s == stop || region.Empty()) break;
        if (!HoldsItsPlace(s)) continue;
        // Most siblings lie apart from the area; their shapes need not be built.
        const RECT place = Moved(s->windowRect, parentClient.x, parentClient.y);
        if (!HasArea(Intersection(place, region.Bounds()))) continue;
        region = Combined(region, ShapeOf(s).Offsetted(place.left, place.top), RGN_DIFF);
    }
}

// Removes from region the areas of the shown children of w, whose client area starts at
// clientOrigin in the top-level window. A child shows only inside its parent's client area:
// the part reaching past it leaves the frame (the scroll bars) to w.
void CutChildren(RegionRects& region, const Window* w, POINT clientOrigin) {
    const RECT client{clientOrigin.x, clientOrigin.y, clientOrigin.x + (w->clientRect.right - w->clientRect.left),
                      clientOrigin.y + (w->clientRect.bottom - w->clientRect.top)};
    for (const Window* c : w->children) {
        if (region.Empty()) break;
        if (!HoldsItsPlace(c)) continue;
        const RECT place = Moved(c->windowRect, clientOrigin.x, clientOrigin.y);
        if (!HasArea(Intersection(Intersection(place, client), region.Bounds()))) continue;
        region = Combined(region, ShapeOf(c).Offsetted(place.left, place.top).Intersected(client), RGN_DIFF);
    }
}

}  // namespace

RECT Moved(const RECT& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

RECT Intersection(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return HasArea(r) ? r : RECT{};
}

bool HasArea(const RECT& r) {
    return r.left < r.right && r.top < r.bottom;
}

POINT OffsetInTop(const Window* w) {
    const Window* top = TopLevelOf(const_cast<Window*>(w));
    RECT mine = WindowRectOnScreen(w);
    RECT outer = WindowRectOnScreen(top);
    return {mine.left - outer.left, mine.top - outer.top};
}

RECT ClientRectInWindow(const Window* w) {
    return Moved(w->clientRect, -w->windowRect.left, -w->windowRect.top);
}

RegionRects ShapeOf(const Window* w) {
    RegionRects whole(RECT{0, 0, w->windowRect.right - w->windowRect.left, w->windowRect.bottom - w->windowRect.top});
    if (!w->paint.region) return whole;
    return Combined(whole, *w->paint.region, RGN_AND);
}

namespace {

// Hands put() everything the visible region of w is worked out from, in a fixed order: the
// question, each window from w up to the root with the siblings above it, and w's children,
// each by identity, style, placement and window region.
template <class Put>
void ForEachVisibilityInput(const Window* w, bool windowArea, DWORD dcxFlags, bool styleClipsChildren, Put&& put) {
    put(windowArea);
    put(dcxFlags & (DCX_CLIPSIBLINGS | DCX_CLIPCHILDREN));
    put(styleClipsChildren);
    const auto rect = [&put](const RECT& r) {
        put(r.left);
        put(r.top);
        put(r.right);
        put(r.bottom);
    };
    const auto window = [&](const Window* x) {
        put(reinterpret_cast<std::intptr_t>(x));
        put(x->style);
        put(x->paint.frozen);
        put(x->isRoot);
        rect(x->windowRect);
        rect(x->clientRect);
        // The count first: a region cannot be taken for placements that follow it.
        put(x->paint.region ? static_cast<std::intptr_t>(x->paint.region->Rects().size()) : -1);
        if (x->paint.region)
            for (const RECT& r : x->paint.region->Rects()) rect(r);
    };
    for (const Window* a = w; a; a = a->parent) {
        window(a);
        // Top-level windows cover one another on the screen, not in their stores.
        if (!a->parent || a->parent->isRoot) continue;
        for (const Window* sibling : a->parent->children) {
            if (sibling == a) break;
            window(sibling);
        }
        put(-1);  // the end of one level: a longer sibling list cannot pass for the next level
    }
    for (const Window* child : w->children) window(child);
}

// The most inputs a window keeps with its visible region, some eighty windows' worth: 8 KiB.
constexpr std::size_t kMostKeptInputs = 1024;

RegionRects WorkOutVisibleRegion(const Window* w, bool windowArea, DWORD dcxFlags, bool styleClipsChildren) {
    if (w->isRoot || !IsVisibleChain(w)) return {};
    const Window* top = TopLevelOf(const_cast<Window*>(w));
    POINT origin = OffsetInTop(w);
    RegionRects visible = ShapeOf(w).Offsetted(origin.x, origin.y);
    if (!windowArea) visible = visible.Intersected(Moved(ClientRectInWindow(w), origin.x, origin.y));

    const bool clipSiblings = (w->style & WS_CLIPSIBLINGS) || (dcxFlags & DCX_CLIPSIBLINGS);
    for (const Window *child = w, *a = w->parent; child != top && a; child = a, a = a->parent) {
        POINT ao = OffsetInTop(a);
        const RECT client = Moved(ClientRectInWindow(a), ao.x, ao.y);
        visible = visible.Intersected(client);
        if (a->paint.region) visible = Combined(visible, a->paint.region->Offsetted(ao.x, ao.y), RGN_AND);
        bool cut = child == w ? clipSiblings : (child->style & WS_CLIPSIBLINGS) != 0;
        if (cut) CutSiblingsAbove(visible, a->children, child, POINT{client.left, client.top});
    }
    if ((styleClipsChildren && (w->style & WS_CLIPCHILDREN)) || (dcxFlags & DCX_CLIPCHILDREN))
        CutChildren(visible, w, ClientOriginInTop(w, top));
    return visible;
}

}  // namespace

RegionRects VisibleRegion(const Window* w, bool windowArea, DWORD dcxFlags, bool styleClipsChildren) {
    VisibleRegionMemo& memo = const_cast<Window*>(w)->paint.visible[windowArea ? 1 : 0];
    std::size_t at = 0;
    bool same = true;
    ForEachVisibilityInput(w, windowArea, dcxFlags, styleClipsChildren, [&](std::intptr_t v) {
        same = same && at < memo.inputs.size() && memo.inputs[at] == v;
        ++at;
    });
    if (same && at == memo.inputs.size()) return memo.area;
    memo.inputs.clear();
    if (at > kMostKeptInputs) {
        // Among very many siblings the kept inputs would grow with the square of their number.
        memo.inputs.shrink_to_fit();
        memo.area = RegionRects();
        return WorkOutVisibleRegion(w, windowArea, dcxFlags, styleClipsChildren);
    }
    memo.area = WorkOutVisibleRegion(w, windowArea, dcxFlags, styleClipsChildren);
    ForEachVisibilityInput(w, windowArea, dcxFlags, styleClipsChildren,
                           [&](std::intptr_t v) { memo.inputs.push_back(v); });
    return memo.area;
}

GdiBitmap* StoreOf(Window* top) {
    const int width = top->windowRect.right - top->windowRect.left;
    const int height = top->windowRect.bottom - top->windowRect.top;
    if (width <= 0 || height <= 0) return nullptr;
    GdiBitmap* old = ResolveHandle(top->paint.store.Get());
    if (old && old->Width() == width && old->Height() == height) return old;
    auto made = GdiBitmap::Create(width, height, 32, true, true);
    if (!made) return nullptr;
    if (old) {
        const int rows = std::min(height, old->Height());
        const std::size_t bytes = static_cast<std::size_t>(std::min(width, old->Width())) * 4;
        for (int y = 0; y < rows; ++y) std::memcpy(made->Row(y), old->Row(y), bytes);
    }
    GdiBitmap* store = AdoptGdiObject(std::move(made));
    top->paint.store.Reset(store);
    DamageWhole(top);
    return store;
}

namespace {

// Drawing on it reaches the screen through the overlay (ScreenOverlay.h).
HDC ScreenDC() {
    Lock lock(S().mutex);
    GdiBitmap* screen = ComposedScreen();
    HDC dc = screen ? CreateSurfaceDC(screen, {0, 0}) : CreateCompatibleDC(nullptr);
    if (!dc) return nullptr;
    if (screen) ScreenContextOpened(dc, *screen);
    Contexts()[dc] = OpenContext{};
    return dc;
}

// A context over the window's place in its top-level window's store, clipped to what can be
// seen there and, when given, to clipRegion (screen coordinates) and to clipInWindow (window
// coordinates).
HDC WindowContext(HWND hwnd, HRGN clipRegion, DWORD flags, const RegionRects* clipInWindow = nullptr) {
    Lock lock(S().mutex);
    Window* w = FindLive(hwnd);
    if (!w) {
        if (hwnd && hwnd != S().desktop->handle) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        lock.unlock();
        return ScreenDC();
    }
    const bool windowArea = (flags & DCX_WINDOW) != 0;
    Window* top = TopLevelOf(w);
    POINT origin = OffsetInTop(w);
    if (!windowArea) {
        RECT client = ClientRectInWindow(w);
        origin.x += client.left;
        origin.y += client.top;
    }
    RegionRects visible = VisibleRegion(w, windowArea, flags);
    if (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) {
        const auto* given = ResolveHandle(clipRegion);
        RECT topOnScreen = WindowRectOnScreen(top);
        RegionRects area = given ? given->Rects().Offsetted(-topOnScreen.left, -topOnScreen.top) : RegionRects{};
        visible = RegionRects::Combine(visible, area, (flags & DCX_INTERSECTRGN) ? RGN_AND : RGN_DIFF);
    }
    if (flags & (DCX_INTERSECTUPDATE | DCX_EXCLUDEUPDATE)) {
        POINT wo = OffsetInTop(w);
        RegionRects update = w->paint.update.Offsetted(wo.x, wo.y);
        visible = RegionRects::Combine(visible, update, (flags & DCX_INTERSECTUPDATE) ? RGN_AND : RGN_DIFF);
    }
    if (clipInWindow) {
        const POINT wo = OffsetInTop(w);
        visible = RegionRects::Combine(visible, clipInWindow->Offsetted(wo.x, wo.y), RGN_AND);
    }
    GdiBitmap* store = StoreOf(top);
    HDC dc = store ? CreateSurfaceDC(store, origin) : CreateCompatibleDC(nullptr);
    if (!dc) return nullptr;
    if (DeviceContext* context = ResolveHandle(dc)) {
        // Device coordinates start at the origin; a context without store shows nothing.
        context->SetSystemClip(store ? visible.Offsetted(-origin.x, -origin.y) : RegionRects{});
    }
    OpenContext& open = Contexts()[dc];
    open = OpenContext{hwnd, nullptr, {}};
    if (store) {
        // It may draw wherever it reaches, from now until it is released.
        open.top = top->handle;
        open.reach = visible;
        AddDamage(top, visible);
    }
    return dc;
}

}  // namespace

void AddDamage(Window* top, const RegionRects& area) {
    if (area.Empty()) return;
    RegionRects& damage = top->paint.damage;
    damage = RegionRects::Combine(damage, area, RGN_OR);
    if (damage.Rects().size() > kMostDamageRects) damage = RegionRects(damage.Bounds());
}

void DamageWhole(Window* top) {
    AddDamage(top, RegionRects(RECT{0, 0, top->windowRect.right - top->windowRect.left,
                                    top->windowRect.bottom - top->windowRect.top}));
}

// A window DC of the window, known to the context table (for painting code of this layer).
HDC PaintContext(HWND hwnd, DWORD flags, const RegionRects* clipInWindow) {
    return WindowContext(hwnd, nullptr, flags, clipInWindow);
}

}  // namespace parch::win

namespace parch {

using namespace win;

HDC GetDC(HWND hwnd) {
    return WindowContext(hwnd, nullptr, 0);
}

HDC GetWindowDC(HWND hwnd) {
    return WindowContext(hwnd, nullptr, DCX_WINDOW);
}

HDC GetDCEx(HWND hwnd, HRGN clipRegion, DWORD flags) {
    return WindowContext(hwnd, clipRegion, flags);
}

int ReleaseDC(HWND hwnd, HDC dc) {
    {
        Lock lock(S().mutex);
        auto it = Contexts().find(dc);
        if (it == Contexts().end()) return 0;
        // The screen context may be released with the desktop or no window at all.
        if (it->second.hwnd && hwnd && it->second.hwnd != hwnd) return 0;
        // What it drew since the screen last looked.
        if (Window* top = FindLive(it->second.top)) AddDamage(top, it->second.reach);
        Contexts().erase(it);
        ScreenContextReleased(dc, ResolveHandle(static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP))));
    }
    DeleteDC(dc);
    return 1;
}

HWND WindowFromDC(HDC dc) {
    Lock lock(S().mutex);
    auto it = Contexts().find(dc);
    if (it == Contexts().end()) return nullptr;
    return it->second.hwnd ? it->second.hwnd : S().desktop->handle;
}

RegionRects TakeDamage(HWND hwnd) {
    Lock lock(S().mutex);
    Window* w = FindLive(hwnd);
    if (!w || !IsTopLevel(w)) return {};
    RegionRects damage = std::exchange(w->paint.damage, RegionRects{});
    // A context still open may draw at any time: where it reaches counts as changed every time.
    // One deleted without being released draws no more.
    std::erase_if(Contexts(), [](const auto& entry) { return !ResolveHandle(entry.first); });
    for (const auto& [dc, open] : Contexts())
        if (open.top == hwnd) damage = RegionRects::Combine(damage, open.reach, RGN_OR);
    return damage;
}

}  // namespace parch
