/*
 * Paints skinned controls from their 32-bit caches and the backdrops behind them. A control's
 * backdrop is asked of its parent control or parent window as a TsBackgroundRequest. It is then
 * used to restore transparent border corners, to prefill the off-screen picture of windowless
 * children and to lay the frame under a borders mask. Cache rectangles reach a target DC with
 * covering children clipped out through a DC state that is saved and restored around each step.
 * Printing into a bitmap recurses through the windowed children, moving the viewport to each
 * child's place before it is printed.
 */
#include "skin/engine/sControlPaint.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/ScopeExit.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/GraphicControls.h"
#include "framework/PageControl.h"
#include "framework/WinControls.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Rects.h"
#include "platform/win/ButtonClass.h"
#include "platform/win/Messages.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sClassCast.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

namespace {

// Reads and writes the pixel as a 32-bit word through the row pointer, so the bitmap must be 32
// bits per pixel and (x, y) must lie inside it; callers check with InsideBitmap first.
std::uint32_t& CachePixel(TBitmap& bitmap, int x, int y) {
    return reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(y))[x];
}

bool InsideBitmap(const TBitmap& bitmap, int x, int y) {
    return x >= 0 && y >= 0 && x < bitmap.Width() && y < bitmap.Height();
}

// Restores the DC's saved state however the scope ends.
class SavedDCState {
public:
    // Saves at construction and restores that saved level at destruction, so clip, viewport and
    // other changes made in the scope are undone on return or on exception.
    explicit SavedDCState(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    ~SavedDCState() { RestoreDC(dc_, saved_); }
    SavedDCState(const SavedDCState&) = delete;
    SavedDCState& operator=(const SavedDCState&) = delete;

private:
    HDC dc_;
    int saved_;
};

// Edges are exclusive: rectangles that only touch, such as {0,0,10,10} and {10,0,20,10}, do not
// overlap.
bool Overlaps(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool IsDesigning(const TComponent& component) {
    return (component.ComponentState() & csDesigning) != 0;
}
bool IsGoing(const TComponent& component) {
    return (component.ComponentState() & csDestroying) != 0;
}

// What lies behind the host, in the host's coordinates.
TsBackgroundRequest HostBackdrop(TControl& host) {
    TsBackgroundRequest request;
    // A control with a parent asks the parent control; a parentless windowed control asks its
    // parent window; otherwise the request stays unanswered (Kind 0) with the key colour.
    if (host.Parent() != nullptr) {
        GetControlBackdrop(request, *host.Parent(), false);
    } else if (auto* windowed = ClassCast<TWinControl>(&host); windowed != nullptr && windowed->HandleAllocated()) {
        GetWndBackdrop(request, GetParent(windowed->Handle()), false);
    }
    // A bitmap answer is moved by the host's position, so that point (x, y) of the host reads the
    // bitmap at (X + x, Y + y); any other answer is turned into a plain RGB value, which resolves
    // system colours.
    if (request.Kind == 2) {
        request.X += host.Left();
        request.Y += host.Top();
    } else {
        request.Color = ColorToRGB(static_cast<TColor>(request.Color));
    }
    return request;
}

// The backdrop pixel behind (x, y) of the host; reads outside the backdrop bitmap are none.
bool BackdropPixel(TsBackgroundRequest& backdrop, int x, int y, std::uint32_t& pixel) {
    // Colour answers, including an unanswered request, give the same colour for every point and
    // never fail.
    if (backdrop.Kind != 2) {
        pixel = backdrop.Color;
        return true;
    }
    if (backdrop.Bmp == nullptr || !InsideBitmap(*backdrop.Bmp, x + backdrop.X, y + backdrop.Y)) return false;
    pixel = CachePixel(*backdrop.Bmp, x + backdrop.X, y + backdrop.Y);
    return true;
}

// Wherever the mask's corner pixel is key-coloured, the cache shows the backdrop.
void LayCornerBlock(TBitmap& cache, TBitmap& picture, POINT from, RECT to, TsBackgroundRequest& backdrop) {
    for (int y = to.top; y < to.bottom; ++y) {
        for (int x = to.left; x < to.right; ++x) {
            int sx = from.x + x - to.left;
            int sy = from.y + y - to.top;
            // Pixels outside the cache or the picture are skipped. Only pixels whose picture
            // colour, ignoring the top byte, is the transparent key take the backdrop, so the
            // opaque part of the corner stays as drawn.
            if (!InsideBitmap(cache, x, y) || !InsideBitmap(picture, sx, sy)) continue;
            if ((CachePixel(picture, sx, sy) & 0xFFFFFFu) != TransparentKey) continue;
            std::uint32_t behind = 0;
            if (BackdropPixel(backdrop, x, y, behind)) {
                bool colourAnswer = backdrop.Kind != 2;
                // A colour answer is in the framework's layout with red in the low byte, so red
                // and blue are swapped to match the bitmap's pixels; bitmap answers are already in
                // pixel layout and are copied as read.
                CachePixel(cache, x, y) = colourAnswer ? ExchangeRedBlue(static_cast<TColor>(behind)) : behind;
            }
        }
    }
}

}  // namespace

// Restores the backdrop under the key-coloured corner pixels of the host's borders mask after the
// cache was drawn, using the state's frame of the mask picture. Does nothing without a manager,
// cache, host or valid mask, for CornerKind 0, or when no frame is left.
void PaintControlBorder(TsCommonData& data, int state) {
    TsSkinManager* manager = data.GetSkinManager();
    if (manager == nullptr || data.CacheBitmap == nullptr || data.HostControl == nullptr ||
        !IsValidMaskIndex(manager->Tables(), data.BordersMaskIndex))
        return;
    const TsMaskData& mask = manager->Tables().Masks[static_cast<size_t>(data.BordersMaskIndex)];
    if (mask.CornerKind == 0) return;
    // A mask without its own picture takes its frames from the skin's master bitmap.
    TBitmap* picture = mask.Picture != nullptr ? mask.Picture.get() : manager->Tables().MasterBitmap.get();
    if (picture == nullptr) return;
    int frames = mask.FrameCount;
    int extraBands = mask.ExtraBands;
    RECT source = mask.SourceRect;
    // A picture of its own with no frames set is three frames over a mask band: its bottom
    // corners lie above the band.
    if (frames == 0 && mask.Picture != nullptr) {
        frames = 3;
        extraBands = 1;
        source = RECT{0, 0, picture->Width(), picture->Height()};
    }
    // frames is a divisor below, so a zero or negative frame count stops here.
    if (frames < 1) return;
    TsBackgroundRequest backdrop = HostBackdrop(*data.HostControl);
    int frameWidth = (source.right - source.left) / frames;
    // A state beyond the frames is clamped: with a source 90 wide and 3 frames, frameWidth is 30
    // and state 5 uses the last frame, starting 60 pixels in.
    int frameLeft = source.left + frameWidth * std::clamp(state, 0, frames - 1);
    int frameRight = frameLeft + frameWidth;
    // With extra bands the frames take only the top part of the source: a 60-high source with one
    // extra band puts frameBottom at top + 30, where the bottom corners are read.
    int frameBottom = extraBands <= 0 ? source.bottom : source.top + (source.bottom - source.top) / (extraBands + 1);
    int w = data.HostControl->Width();
    int h = data.HostControl->Height();
    TBitmap& cache = *data.CacheBitmap;
    int lw = mask.LeftWidth, tw = mask.TopWidth, rw = mask.RightWidth, bw = mask.BottomWidth;
    // Corners go in the order top-left, bottom-left, bottom-right, top-right; each is sized by the
    // mask's border widths and placed against the host's edges given by Width and Height.
    LayCornerBlock(cache, *picture, {frameLeft, source.top}, RECT{0, 0, lw, tw}, backdrop);
    LayCornerBlock(cache, *picture, {frameLeft, frameBottom - bw}, RECT{0, h - bw, lw, h}, backdrop);
    LayCornerBlock(cache, *picture, {frameRight - rw, frameBottom - bw}, RECT{w - rw, h - bw, w, h}, backdrop);
    LayCornerBlock(cache, *picture, {frameRight - rw, source.top}, RECT{w - rw, 0, w, tw}, backdrop);
}

// Copies the cache's rectangle s onto target at c, leaving out what covering children will paint
// themselves. childX and childY move the children's positions into the target's coordinates, and
// the clip change is undone on return.
void PaintChildControls(TWinControl& control, TsCommonData& data, RECT s, RECT c, HDC target, bool paintBorder,
                        int childX, int childY) {
    if (data.CacheBitmap == nullptr) return;
    // With paintBorder the corners are refreshed from the backdrop in state 0 before the copy.
    if (paintBorder) PaintControlBorder(data, 0);
    SavedDCState saved(target);
    IntersectClipRect(target, c.left, c.top, c.right, c.bottom);
    std::vector<RECT> covered;
    for (int i = 0; i < control.ControlCount(); ++i) {
        TControl* child = control.Controls(i);
        bool graphic = ClassCast<TWinControl>(child) == nullptr;
        // These children are not clipped out, so the cache is painted over their place: windowless
        // children already in the cache, splitters and hidden children.
        if ((graphic && GraphicsPaintedInCache) || ClassCast<TSplitter>(child) != nullptr || !child->Visible())
            continue;
        if (!Overlaps(child->BoundsRect(), c)) continue;
        // At run time a windowed child that is not csOpaque is not clipped out either. In design
        // mode every windowed child is clipped out, and windowless children are clipped out
        // whenever they are not painted into the cache.
        if (!IsDesigning(*child) && (child->ControlStyle() & csOpaque) == 0 && !graphic) continue;
        covered.push_back(RECT{child->Left() + childX, child->Top() + childY, child->Left() + child->Width() + childX,
                               child->Top() + child->Height() + childY});
    }
    ExcludeClipRects(target, covered);
    BitBlt(target, c.left, c.top, RectWidth(c), RectHeight(c), data.CacheBitmap->Canvas().Handle(), s.left, s.top,
           SRCCOPY);
}

// Works like PaintChildControls for a bare window: its visible child windows are clipped out by
// their window rectangles, turned into the parent window's coordinates and moved by childX and
// childY.
void PaintChildWindows(HWND window, TsCommonData& data, RECT s, RECT c, HDC target, bool paintBorder, int childX,
                       int childY) {
    if (data.CacheBitmap == nullptr) return;
    if (paintBorder) PaintControlBorder(data, 0);
    SavedDCState saved(target);
    IntersectClipRect(target, c.left, c.top, c.right, c.bottom);
    RECT parentRect{};
    GetWindowRect(window, &parentRect);
    TsSkinManager* manager = TsSkinManager::DefaultManager();
    for (HWND child = GetTopWindow(window); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT r{};
        GetWindowRect(child, &r);
        // Screen coordinates become window-relative: a child at screen (110, 220) in a window at
        // (100, 200) with childX and childY 0 lands at (10, 20).
        int dx = -parentRect.left - childX;
        int dy = -parentRect.top - childY;
        r = RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
        // A group box without a client edge is clipped out only by its caption band and border
        // strips, so its interior still shows the cache.
        bool groupBox = (GetWindowLongPtr(child, GWL_STYLE) & 7) == BS_GROUPBOX &&
                        (GetWindowLongPtr(child, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) == 0;
        if (!groupBox) {
            ExcludeClipRect(target, r.left, r.top, r.right, r.bottom);
            continue;
        }
        // Without a default manager a group box is not clipped out at all.
        if (manager == nullptr) continue;
        // The child's answer to command 27 is taken as the height of the band clipped out at its
        // top.
        int caption = static_cast<int>(SendSkinCommandToWnd(child, scGetSkinManager, 0));
        int section = GetSectionIndex(manager, "GROUPBOX");
        int mask = manager->GetMaskIndex(section, "GROUPBOX", "BORDERSMASK");
        int left = 0, right = 0, bottom = 0;
        // Border widths come from the BORDERSMASK of the default manager's GROUPBOX section and
        // stay zero when that mask is not valid.
        if (IsValidMaskIndex(manager->Tables(), mask)) {
            left = LeftBorderWidth(manager->Tables(), mask);
            right = RightBorderWidth(manager->Tables(), mask);
            bottom = BottomBorderWidth(manager->Tables(), mask);
        }
        ExcludeClipRect(target, r.left, r.top, r.right, r.top + caption);
        ExcludeClipRect(target, r.left, r.top, r.left + left, r.bottom);
        ExcludeClipRect(target, r.right - right, r.top, r.right, r.bottom);
        ExcludeClipRect(target, r.left, r.bottom - bottom, r.right, r.bottom);
    }
    BitBlt(target, c.left, c.top, RectWidth(c), RectHeight(c), data.CacheBitmap->Canvas().Handle(), s.left, s.top,
           SRCCOPY);
}

namespace {

// Set while PaintGraphicChildren runs, for every control at once, so a paint reached from inside
// it, such as a child's WM_PAINT, returns without painting.
bool paintingGraphicChildren = false;

// RectVisible reads the bounds in the target's logical coordinates, so the target must be laid out
// in the control's own coordinates. csNoDesignVisible children are left out at run time too.
bool IsPaintableGraphicChild(TControl& child, HDC target) {
    if (!(child.Visible() || IsDesigning(child)) || ClassCast<TGraphicControl>(&child) == nullptr) return false;
    if (child.Width() < 1 || child.Height() < 1 || (child.ControlStyle() & csNoDesignVisible) != 0 || IsGoing(child))
        return false;
    RECT bounds = child.BoundsRect();
    return RectVisible(target, &bounds) != 0;
}

// Where a windowless child is painted off screen: the part of its bounds inside the parent
// (nothing outside the parent is ever drawn) and how far the picture moves it.
struct OffscreenPlace {
    RECT area{};
    POINT shift{};  // position in the picture minus position in the parent
};

// One picture for all the children, no larger than they need: children that overlap share a
// band laid out as in the parent, so each sees the others' painting as on a picture of the
// whole parent.
SIZE LayOutOffscreen(const std::vector<TControl*>& children, SIZE parent, std::vector<OffscreenPlace>& places) {
    struct Band {
        RECT box;
        std::vector<std::size_t> members;
    };
    std::vector<Band> bands;
    const RECT parentRect{0, 0, parent.cx, parent.cy};
    places.assign(children.size(), OffscreenPlace{});
    for (std::size_t i = 0; i < children.size(); ++i) {
        const RECT bounds = children[i]->BoundsRect();
        // Each child's area is its bounds cut to the parent; a child wholly outside gets an empty
        // area and adds no size.
        if (!IntersectRect(&places[i].area, &bounds, &parentRect)) places[i].area = RECT{};
        Band current{places[i].area, {i}};
        // Bands never overlap one another: take in every one this band meets, again as it grows.
        for (auto it = bands.begin(); it != bands.end();) {
            if (!Overlaps(it->box, current.box)) {
                ++it;
                continue;
            }
            UnionRect(&current.box, &current.box, &it->box);
            current.members.insert(current.members.end(), it->members.begin(), it->members.end());
            bands.erase(it);
            // After a merge the scan restarts, because the grown box may now meet a band already
            // passed.
            it = bands.begin();
        }
        bands.push_back(std::move(current));
    }
    // Bands one below another, or side by side when that takes less room.
    std::int64_t widest = 0, highest = 0, widths = 0, heights = 0;
    for (const Band& band : bands) {
        widest = std::max<std::int64_t>(widest, RectWidth(band.box));
        highest = std::max<std::int64_t>(highest, RectHeight(band.box));
        widths += RectWidth(band.box);
        heights += RectHeight(band.box);
    }
    // Picks the layout of smaller area. Bands 10x100 and 20x100 give 30x100 = 3000 pixels side by
    // side against 20x200 = 4000 stacked, so they go side by side; equal areas stack. The products
    // are 64-bit so that large sizes cannot overflow.
    const bool sideBySide = widths * highest < widest * heights;
    int along = 0;
    for (const Band& band : bands) {
        const POINT at = sideBySide ? POINT{along, 0} : POINT{0, along};
        // All members of a band share one shift, so they keep their places relative to each other:
        // a second band placed at x = 10 whose box starts at parent x 50 moves its members by -40.
        for (std::size_t member : band.members) places[member].shift = POINT{at.x - band.box.left, at.y - band.box.top};
        along += sideBySide ? RectWidth(band.box) : RectHeight(band.box);
    }
    return sideBySide ? SIZE{static_cast<int>(widths), static_cast<int>(highest)}
                      : SIZE{static_cast<int>(widest), static_cast<int>(heights)};
}

// The picture of SIZE: the one in PICTURE while it has that size, else a new one put there.
TBitmap& PictureOfSize(SIZE size, std::unique_ptr<TBitmap>& picture) {
    // A reused picture keeps its old pixels, which PrefillChild overwrites in each child's area
    // before painting; replacing the picture frees the previous one.
    if (picture == nullptr || picture->Width() != size.cx || picture->Height() != size.cy)
        picture = NewPf32Bitmap(size.cx, size.cy);
    return *picture;
}

void PrefillChild(TBitmap& offscreen, const OffscreenPlace& place, TControl& child,
                  const TsBackgroundRequest& backdrop) {
    // The child's area is moved into the picture. An opaque child starts from its own background
    // colour; others start from the backdrop bitmap, read at the area's parent coordinates, or
    // from the backdrop colour.
    RECT to = place.area;
    OffsetRect(&to, place.shift.x, place.shift.y);
    if ((child.ControlStyle() & csOpaque) != 0) {
        FillBitmapRect32(offscreen, to, GetControlBgColor(&child));
    } else if (backdrop.Kind == 2 && backdrop.Bmp != nullptr) {
        BitBlt(offscreen.Canvas().Handle(), to.left, to.top, RectWidth(to), RectHeight(to),
               backdrop.Bmp->Canvas().Handle(), place.area.left + backdrop.X, place.area.top + backdrop.Y, SRCCOPY);
    } else {
        FillBitmapRect32(offscreen, to, static_cast<TColor>(backdrop.Color));
    }
}

void PaintChildOffscreen(TBitmap& offscreen, const OffscreenPlace& place, TControl& child, bool paintCopy) {
    HDC dc = offscreen.Canvas().Handle();
    SavedDCState saved(dc);
    // The viewport puts the child's (0, 0) at its place in the picture. The clip, in the child's
    // coordinates, keeps its painting inside its area.
    SetViewportOrgEx(dc, child.Left() + place.shift.x, child.Top() + place.shift.y, nullptr);
    IntersectClipRect(dc, place.area.left - child.Left(), place.area.top - child.Top(), place.area.right - child.Left(),
                      place.area.bottom - child.Top());
    // A parent painting a copy passes csPaintCopy to the child for this paint only; ScopeExit
    // takes the flag back even when painting throws.
    if (paintCopy) child.SetControlState(child.ControlState() | csPaintCopy);
    ScopeExit copied([&child, paintCopy] {
        if (paintCopy) child.SetControlState(child.ControlState() & ~csPaintCopy);
    });
    try {
        // Only std::exception is caught; any other throw leaves the function with the DC state and
        // the flag still restored.
        child.Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    } catch (const std::exception&) {
        // A child that fails to paint leaves its backdrop; the others are still drawn.
    }
}

// A child that left its top-left pixel key-coloured asks not to be drawn.
bool LeftKeyColoured(TBitmap& offscreen, const OffscreenPlace& place, const TControl& child) {
    const RECT& area = place.area;
    // A child whose top-left corner lies outside its area, because the parent cuts it, is never
    // judged by that pixel.
    if (child.Left() < area.left || child.Top() < area.top || child.Left() >= area.right || child.Top() >= area.bottom)
        return false;
    return (CachePixel(offscreen, child.Left() + place.shift.x, child.Top() + place.shift.y) & 0xFFFFFFu) ==
           TransparentKey;
}

}  // namespace

// Paints control's paintable windowless children onto target, where p is the place of the
// control's (0, 0) in the target. keep, when given, holds the picture between paints; otherwise
// the picture is made and freed within this call.
void PaintGraphicChildren(HDC target, TWinControl& control, bool onlyIfVisible, POINT p,
                          std::unique_ptr<TBitmap>* keep) {
    if (paintingGraphicChildren) return;
    struct ReentryScope {
        ReentryScope() { paintingGraphicChildren = true; }
        ~ReentryScope() { paintingGraphicChildren = false; }
    } scope;
    if ((onlyIfVisible && !control.Visible() && !IsDesigning(control)) || control.ControlCount() == 0) return;
    RECT clip{};
    // An empty clip means nothing of the control is shown, so its window is told it is partly
    // outside (command 22) and nothing is painted.
    if (GetClipBox(target, &clip) == NULLREGION || IsRectEmpty(clip)) {
        if (control.HandleAllocated()) SendSkinCommandToWnd(control.Handle(), scSetPartlyOutside, 0);
        return;
    }
    TsBackgroundRequest backdrop;
    // The control's backdrop, in the control's coordinates, is what the non-opaque children start
    // from.
    GetControlBackdrop(backdrop, control, false);

    std::vector<TControl*> children;
    for (int i = 0; i < control.ControlCount(); ++i)
        if (IsPaintableGraphicChild(*control.Controls(i), target)) children.push_back(control.Controls(i));
    if (children.empty()) return;

    auto* form = ClassCast<TCustomForm>(&control);
    std::vector<OffscreenPlace> places;
    const SIZE size =
        LayOutOffscreen(children, SIZE{std::max(control.Width(), 0), std::max(control.Height(), 0)}, places);
    std::unique_ptr<TBitmap> forThisPaint;
    TBitmap* offscreen = &PictureOfSize(size, keep != nullptr ? *keep : forThisPaint);
    // Every area is prefilled before any child paints. Children sharing a band overlap, and
    // prefilling one child after another had painted would wipe that painting.
    for (std::size_t i = 0; i < children.size(); ++i) PrefillChild(*offscreen, places[i], *children[i], backdrop);
    bool paintCopy = (control.ControlState() & csPaintCopy) != 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        TControl* child = children[i];
        // In an MDI form an aligned child is sent command 18 before it paints.
        if (form != nullptr && form->FormStyle() == fsMDIForm && child->Align() != alNone)
            SendSkinCommand(child, scAnimationFrameReady, 0);
        // A child the target cuts paints its cache whole next time.
        const RECT bounds = child->BoundsRect();
        RECT shown{};
        IntersectRect(&shown, &bounds, &clip);
        if (!EqualRect(&shown, &bounds)) SendSkinCommand(child, scSetPartlyOutside, 0);
        PaintChildOffscreen(*offscreen, places[i], *child, paintCopy);
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        const RECT& area = places[i].area;
        // Empty areas and children that asked not to be drawn are left off the target; the rest
        // are copied from their place in the picture to their area moved by p.
        if (IsRectEmpty(area) || LeftKeyColoured(*offscreen, places[i], *children[i])) continue;
        BitBlt(target, area.left + p.x, area.top + p.y, RectWidth(area), RectHeight(area), offscreen->Canvas().Handle(),
               area.left + places[i].shift.x, area.top + places[i].shift.y, SRCCOPY);
    }
}

namespace {

// Copies what lies behind a hidden control from its parent's backdrop into the bitmap at (x, y),
// or fills that rectangle with the backdrop colour; the control must have a parent.
void PaintInvisibleFromBackdrop(TBitmap& bitmap, TControl& control, int x, int y) {
    TsBackgroundRequest backdrop;
    GetControlBackdrop(backdrop, *control.Parent(), false);
    if (backdrop.Kind == 2 && backdrop.Bmp != nullptr) {
        BitBlt(bitmap.Canvas().Handle(), x, y, control.Width(), control.Height(), backdrop.Bmp->Canvas().Handle(),
               backdrop.X + control.Left(), backdrop.Y + control.Top(), SRCCOPY);
    } else {
        FillBitmapRect32(bitmap, RECT{x, y, x + control.Width(), y + control.Height()},
                         static_cast<TColor>(backdrop.Color));
    }
}

void PrintWithCommand(HDC dc, HWND window, TControl& control) {
    auto send = [&](UINT msg, WPARAM wParam, LPARAM lParam) {
        return window != nullptr ? SendMessage(window, msg, wParam, lParam) : control.Perform(msg, wParam, lParam);
    };
    // WM_PRINT is bracketed by command 38, first with the DC and then with 0, so the control knows
    // when printing begins and ends; without a window the messages go through Perform.
    send(SkinCommandMessage, SkinCommandWParam(scPrinting), reinterpret_cast<LPARAM>(dc));
    send(WM_PRINT, reinterpret_cast<WPARAM>(dc), 0);
    send(SkinCommandMessage, SkinCommandWParam(scPrinting), 0);
}

// Where a windowed control's children start in a DC that stands for its window's corner: its
// client area's place, which a border or frame moves off the corner. A form's children are
// placed by its skin's own frame.
POINT ChildrenPlace(TWinControl& control) {
    // Forms and controls without a window handle give (0, 0).
    if (ClassCast<TCustomForm>(&control) != nullptr || !control.HandleAllocated()) return POINT{0, 0};
    const RECT client = GetClientRectInWindow(control.Handle());
    return POINT{client.left, client.top};
}

}  // namespace

// Prints control and, recursively, its visible windowed children into bitmap through the bitmap's
// DC; provider is given for a skinned form and is nullptr for children. Each child's viewport move
// is undone when its SavedDCState ends.
void PaintControlToBitmap(TBitmap& bitmap, TControl& control, int x, int y, IFormSkinProvider* provider) {
    // A hidden control with a parent shows only what lies behind it.
    if (provider == nullptr && control.Parent() != nullptr && !control.Visible()) {
        PaintInvisibleFromBackdrop(bitmap, control, x, y);
        return;
    }
    HDC dc = bitmap.Canvas().Handle();
    bool borderWindow = provider != nullptr && provider->HasBorderWindow();
    SavedDCState saved(dc);
    // Painting is clipped to the control's size, except for a provider with a border window, whose
    // picture is larger than the form.
    if (!borderWindow) IntersectClipRect(dc, 0, 0, control.Width(), control.Height());
    auto* windowed = ClassCast<TWinControl>(&control);
    if (windowed == nullptr) {
        PrintWithCommand(dc, nullptr, control);
        return;
    }
    // Each child of an MDI form is painted with the viewport moved to that child's Left and Top.
    if (auto* form = ClassCast<TCustomForm>(windowed); form != nullptr && form->FormStyle() == fsMDIForm) {
        for (int i = 0; i < form->MDIChildCount(); ++i) {
            TCustomForm* child = form->MDIChildren(i);
            SavedDCState childState(dc);
            OffsetViewportOrgEx(dc, child->Left(), child->Top(), nullptr);
            PaintControlToBitmap(bitmap, *child, child->Left(), child->Top(), nullptr);
        }
    }
    // A tab sheet's border moves its own painting in by BorderWidth on both axes; the move is
    // taken back after the children.
    int border = ClassCast<TTabSheet>(windowed) != nullptr ? windowed->BorderWidth() : 0;
    if (border != 0) OffsetViewportOrgEx(dc, border, border, nullptr);
    // Windows that answer command 7 are printed through the skin commands; others paint themselves
    // through PaintTo.
    if (windowed->HandleAllocated() && WndAnswersSkinCommand(windowed->Handle(), scIsSkinned))
        PrintWithCommand(dc, windowed->Handle(), control);
    else
        windowed->PaintTo(dc, 0, 0);
    const POINT client = ChildrenPlace(*windowed);
    for (int i = 0; i < windowed->ControlCount(); ++i) {
        auto* child = ClassCast<TWinControl>(windowed->Controls(i));
        if (child == nullptr || !child->Visible()) continue;
        SavedDCState childState(dc);
        auto* childForm = ClassCast<TCustomForm>(child);
        if (childForm == nullptr || childForm->Parent() != nullptr)
            OffsetViewportOrgEx(dc, client.x - border + child->Left(), client.y - border + child->Top(), nullptr);
        PaintControlToBitmap(bitmap, *child, child->Left(), child->Top(), nullptr);
    }
    if (border != 0) OffsetViewportOrgEx(dc, -border, -border, nullptr);
    // With a border window, the client area, moved by the provider's offset into the picture and
    // with its bottom held inside the bitmap, gets alpha 255.
    if (borderWindow) {
        POINT offset = provider->ClientOffsetInImage();
        RECT client = windowed->ClientRect();
        client = RECT{client.left + offset.x, client.top + offset.y, client.right + offset.x,
                      std::min<int>(client.bottom + offset.y, bitmap.Height() - 1)};
        SetAlphaInRect(bitmap, client, 255, false);
    }
}

// Draws a frame frameWidth wide around r and sets inner to r without that frame. Without a valid
// borders mask the frame is a plain fill of the state's background colour; with one, it is drawn
// into the cache and its strips are copied to dc.
void PaintNonClientFrame(HDC dc, RECT r, int frameWidth, TsCommonData& data, int state, RECT& inner) {
    int f = frameWidth;
    TColor colour = data.GetBackgroundColor(state, nullptr);
    TControl* owner = data.HostControl;
    TsBackgroundRequest backdrop;
    if (owner != nullptr && owner->Parent() != nullptr) GetControlBackdrop(backdrop, *owner->Parent(), false);
    TsSkinManager* manager = data.GetSkinManager();
    bool hasMask =
        manager != nullptr && data.BordersMaskIndex >= 0 && IsValidMaskIndex(manager->Tables(), data.BordersMaskIndex);
    // Shrinks a rectangle while keeping right and bottom from passing left and top, so an
    // over-wide frame gives an empty rectangle rather than an inverted one.
    auto shrunk = [](RECT rect, int l, int t, int rr, int b) {
        RECT result{rect.left + l, rect.top + t, rect.right - rr, rect.bottom - b};
        result.right = std::max(result.right, result.left);
        result.bottom = std::max(result.bottom, result.top);
        return result;
    };
    // With no mask and a zero width, dc and inner are left untouched.
    if (!hasMask) {
        if (f != 0) {
            FillFrameWithColor(dc, r, f, f, f, f, colour);
            inner = shrunk(r, f, f, f, f);
        }
        return;
    }
    const TsMaskData& mask = manager->Tables().Masks[static_cast<size_t>(data.BordersMaskIndex)];
    // state is clamped to the section's states and to zero: a section with 2 states turns state 4
    // into 1.
    if (const TsGeneralData* section = data.Section()) state = std::min(state, section->StateCount - 1);
    state = std::max(state, 0);
    data.PrepareCacheBitmap();
    TBitmap& cache = *data.CacheBitmap;
    int ownerLeft = owner != nullptr ? owner->Left() : 0;
    int ownerTop = owner != nullptr ? owner->Top() : 0;
    // A mask with one extra band is laid over what lies behind the frame: the backdrop bitmap at
    // the owner's place, or the background colour in the mask's border widths.
    if (mask.ExtraBands == 1) {
        if (backdrop.Kind == 2 && backdrop.Bmp != nullptr) {
            BitBlt(cache.Canvas().Handle(), r.left, r.top, RectWidth(r), RectHeight(r), backdrop.Bmp->Canvas().Handle(),
                   backdrop.X + ownerLeft + r.left, backdrop.Y + ownerTop + r.top, SRCCOPY);
        } else {
            FillFrame32(cache, r, mask.LeftWidth, mask.TopWidth, mask.RightWidth, mask.BottomWidth, colour);
        }
    }
    // The backdrop source is moved by the owner's position so that it is read at the owner's
    // place.
    TsBackgroundSource source = BackdropFromQuery(backdrop);
    source.X += ownerLeft;
    source.Y += ownerTop;
    DrawBordersMask(cache, r, source, mask, state, true);
    inner =
        RECT{r.left + mask.LeftWidth, r.top + mask.TopWidth, r.right - mask.RightWidth, r.bottom - mask.BottomWidth};
    // With a zero frameWidth, inner is the mask's inner rectangle and nothing is copied to dc.
    if (f == 0) return;
    int width = RectWidth(r);
    int height = RectHeight(r);
    // Gaps fill the frame beyond the mask's borders out to f and stop short of the opposite
    // border: f 5, left width 2, width 100 and right width 2 give a 3-pixel left gap, while a
    // width of 4 gives none.
    int gapLeft = std::max(std::min(f, width - mask.RightWidth) - mask.LeftWidth, 0);
    int gapTop = std::max(std::min(f, height - mask.BottomWidth) - mask.TopWidth, 0);
    int gapRight = std::max(std::min(f, width - mask.LeftWidth) - mask.RightWidth, 0);
    int gapBottom = std::max(std::min(f, height - mask.TopWidth) - mask.BottomWidth, 0);
    FillFrame32(cache, inner, gapLeft, gapTop, gapRight, gapBottom, static_cast<TColor>(ColorToRGB(colour)));
    inner = shrunk(r, f, f, f, f);
    // When dc is not the cache's own DC, only the frame strips of width f are copied, leaving the
    // inner area of dc alone.
    if (dc != cache.Canvas().Handle())
        CopyFrameStrips(dc, r.left, r.top, width, height, cache.Canvas().Handle(), r.left, r.top, f);
}

}  // namespace parch
