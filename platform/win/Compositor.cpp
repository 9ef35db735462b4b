/*
 * Builds the screen image from the top-level windows and copies screen or window pictures into new
 * bitmaps. ShownLayers turns each shown window into a Layer (its store or layered picture,
 * placement, region and blend), bottom first. ComposeLayers works out, from the top down, where no
 * opaque layer above hides each layer, fills the uncovered rest with the background, then blends
 * the layers bottom up through DrawSpan. ComposedScreen keeps one screen surface and recreates it
 * only when the screen size changes, while the capture functions take the shared lock and return
 * 32-bit copies.
 */
#include "platform/win/Compositor.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/Bitmaps.h"
#include "platform/win/Layered.h"
#include "platform/win/PaintInternals.h"
#include "platform/win/ScreenOverlay.h"
#include "platform/win/SystemValues.h"

namespace parch::win {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

// Every byte of c times a / 255, rounded.
inline std::uint32_t Scale(std::uint32_t c, std::uint32_t a) {
    // Red and blue sit in separate 16-bit lanes, so one multiply scales both; adding 0x80 per lane
    // and then the lane's own high byte divides by 255 with rounding. For a byte of 255 and a =
    // 128: 32640 + 128 = 32768, plus 128 is 32896, shifted right 8 gives 128.
    std::uint32_t rb = (c & 0x00FF00FFu) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    // Alpha and green are shifted down into the same lanes; the final mask keeps their results in
    // the high byte of each lane, which is already their place, so no shift back is needed.
    std::uint32_t ag = ((c >> 8) & 0x00FF00FFu) * a + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// Premultiplied source over destination.
inline std::uint32_t Over(std::uint32_t src, std::uint32_t dst) {
    // The destination keeps 255 minus the source alpha of itself: with source alpha 0x40 it is
    // scaled by 191/255, and the premultiplied source is added unscaled.
    return src + Scale(dst, 255 - (src >> 24));
}

// Writes count pixels of one row, each written pixel ending with alpha 255 so the composed result
// stays opaque. Keyed pixels compare only their low 24 bits with key and leave the destination as
// it was.
void DrawSpan(const Layer& layer, const std::uint32_t* src, std::uint32_t* dst, int count) {
    const std::uint32_t a = layer.alpha;
    switch (layer.blend) {
        case Layer::Blend::Opaque:
            if (!layer.keyed) {
                for (int i = 0; i < count; ++i) dst[i] = src[i] | kOpaque;
            } else {
                for (int i = 0; i < count; ++i)
                    if ((src[i] & 0x00FFFFFFu) != layer.key) dst[i] = src[i] | kOpaque;
            }
            break;
        // Source alpha is ignored here: the colour is mixed as a/255 source plus (255 - a)/255
        // destination.
        case Layer::Blend::ConstantAlpha:
            for (int i = 0; i < count; ++i) {
                if (layer.keyed && (src[i] & 0x00FFFFFFu) == layer.key) continue;
                dst[i] = (Scale(src[i] & 0x00FFFFFFu, a) + Scale(dst[i], 255 - a)) | kOpaque;
            }
            break;
        case Layer::Blend::Premultiplied:
            // Pixels that are entirely zero are skipped, leaving the destination untouched; a
            // pixel of alpha 255 is stored as it is, its alpha already being 255.
            if (a == 255) {
                for (int i = 0; i < count; ++i) {
                    const std::uint32_t s = src[i];
                    const std::uint32_t sa = s >> 24;
                    if (sa == 255)
                        dst[i] = s;
                    else if (sa != 0 || (s & 0x00FFFFFFu))
                        dst[i] = Over(s, dst[i]) | kOpaque;
                }
            } else {
                // With a constant alpha below 255 every channel, alpha included, is scaled first,
                // so a pixel of alpha 200 at a = 128 blends as alpha 100.
                for (int i = 0; i < count; ++i) dst[i] = Over(Scale(src[i], a), dst[i]) | kOpaque;
            }
            break;
    }
}

// Draws the layer where `area` (screen coordinates, inside the layer) says.
void DrawLayer(const PixelView& target, const Layer& layer, const RegionRects& area) {
    // Layer rows and columns are found by subtracting the layer's origin from target coordinates;
    // area must lie inside both the layer and the target for the row pointers to stay within the
    // pictures.
    for (const RECT& r : area.Rects()) {
        for (int y = r.top; y < r.bottom; ++y) {
            const auto* src = reinterpret_cast<const std::uint32_t*>(layer.pixels.Row(y - layer.at.y));
            auto* dst = reinterpret_cast<std::uint32_t*>(target.Row(y));
            DrawSpan(layer, src + (r.left - layer.at.x), dst + r.left, r.right - r.left);
        }
    }
}

// The screen pixels the layer covers.
RegionRects PlacedShape(const Layer& layer, const RECT& screen) {
    // The picture's rectangle in target coordinates, clipped to the target so nothing outside it
    // is drawn.
    const RECT placed{layer.at.x, layer.at.y, layer.at.x + layer.pixels.width, layer.at.y + layer.pixels.height};
    const RECT visible = Intersection(screen, placed);
    if (!layer.shape) return RegionRects(visible);
    // A shape may reach past the picture (a region set for a larger size than the window has
    // now): only the picture's own pixels can be drawn.
    return layer.shape->Offsetted(layer.at.x, layer.at.y).Intersected(visible);
}

// Only an unkeyed opaque layer covers every pixel of its shape; keyed and blended layers let what
// is below show through.
bool HidesBelow(const Layer& layer) {
    return layer.blend == Layer::Blend::Opaque && !layer.keyed;
}

// Only the low 24 bits are kept, matching how DrawSpan masks source pixels before comparing them
// with the key.
DWORD ColorOfRef(COLORREF c) {
    return ColorOfColorRef(c) & 0x00FFFFFFu;
}

OwnedBitmap& ScreenSurface() {
    static auto* surface = new OwnedBitmap;
    return *surface;
}

// A layered window counts only once its layered state is defined; any other window counts as soon
// as it is on screen.
bool Shown(const Window* w) {
    if (!w->paint.onScreen) return false;
    return !(w->exStyle & WS_EX_LAYERED) || w->paint.layered.Defined();
}

// How the window's picture is drawn (lock held); false when it has nothing to show.
bool LayerOf(Window* w, Layer& layer) {
    const LayeredState& ls = w->paint.layered;
    const bool layered = (w->exStyle & WS_EX_LAYERED) != 0;
    // A layered window with a layered picture draws that picture; every other window draws its
    // painted store.
    GdiBitmap* picture = layered && ls.HasPicture() ? ResolveHandle(ls.picture.Get()) : StoreOf(w);
    if (!picture) return false;
    RECT onScreen = WindowRectOnScreen(w);
    layer.pixels = PixelView::Of(*picture);
    layer.at = {onScreen.left, onScreen.top};
    layer.shape = w->paint.region ? &*w->paint.region : nullptr;
    // A non-layered window keeps the caller's defaults, which in a default Layer mean opaque,
    // unkeyed and alpha 255.
    if (!layered) return true;
    if (ls.HasPicture()) {
        // Without ULW_ALPHA the picture is drawn opaque and alpha is set to 255, so pictureAlpha
        // counts only with per-pixel alpha.
        layer.blend = (ls.pictureFlags & ULW_ALPHA) ? Layer::Blend::Premultiplied : Layer::Blend::Opaque;
        layer.alpha = (ls.pictureFlags & ULW_ALPHA) ? ls.pictureAlpha : 255;
        layer.keyed = (ls.pictureFlags & ULW_COLORKEY) != 0;
        layer.key = ColorOfRef(ls.pictureKey);
        return true;
    }
    // Without LWA_ALPHA the blend and alpha stay as the caller set them; ShownLayers passes a
    // default Layer, so the window is drawn opaque.
    if (ls.attributeFlags & LWA_ALPHA) {
        layer.blend = Layer::Blend::ConstantAlpha;
        layer.alpha = ls.alpha;
    }
    layer.keyed = (ls.attributeFlags & LWA_COLORKEY) != 0;
    layer.key = ColorOfRef(ls.key);
    return true;
}

// With opaque, every pixel's alpha is set: drawing into a window's store leaves alpha as it
// was (zero), yet an ordinary window covers what lies below it.
HBITMAP CopyOf(const GdiBitmap& source, bool opaque = false) {
    // Rows are copied at 4 bytes per pixel; with opaque, the fourth byte of each pixel, its alpha,
    // is set to 0xFF.
    auto copy = GdiBitmap::Create(source.Width(), source.Height(), 32, true, true);
    if (!copy) return nullptr;
    for (int y = 0; y < source.Height(); ++y) {
        BYTE* row = copy->Row(y);
        std::memcpy(row, source.Row(y), static_cast<std::size_t>(source.Width()) * 4);
        if (opaque)
            for (int x = 0; x < source.Width(); ++x) row[x * 4 + 3] = 0xFF;
    }
    return AdoptGdiObject(std::move(copy));
}

// The pictures of the windows on screen, bottom first (lock held).
std::vector<Layer> ShownLayers() {
    std::vector<Layer> layers;
    const auto& tops = S().desktop->children;
    // Walking the children backwards yields the bottom window first, the order ComposeLayers draws
    // in.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Layer layer;
        if (Shown(*it) && LayerOf(*it, layer)) layers.push_back(layer);
    }
    return layers;
}

}  // namespace

void ComposeLayers(const PixelView& target, DWORD background, const std::vector<Layer>& layers) {
    // From the top down, each layer is drawn only where no opaque layer above hides it.
    const RECT screen{0, 0, target.width, target.height};
    // seen[i] is where layer i can be seen; hidden grows with each opaque shape passed, so lower
    // layers lose those parts. With an opaque B wholly over A, seen[B] is B and seen[A] is empty.
    std::vector<RegionRects> seen(layers.size());
    RegionRects hidden;
    for (std::size_t i = layers.size(); i-- > 0;) {
        RegionRects shape = PlacedShape(layers[i], screen);
        seen[i] = RegionRects::Combine(shape, hidden, RGN_DIFF);
        if (HidesBelow(layers[i])) hidden = RegionRects::Combine(hidden, shape, RGN_OR);
    }
    const std::uint32_t fill = (background & 0x00FFFFFFu) | kOpaque;
    // Only what no opaque layer hides is filled; blended layers are then drawn over this
    // background.
    const RegionRects bare = RegionRects::Combine(RegionRects(screen), hidden, RGN_DIFF);
    for (const RECT& r : bare.Rects()) {
        for (int y = r.top; y < r.bottom; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(target.Row(y));
            std::fill(row + r.left, row + r.right, fill);
        }
    }
    // Bottom first, so each blended layer mixes with what lies below it.
    for (std::size_t i = 0; i < layers.size(); ++i) DrawLayer(target, layers[i], seen[i]);
}

std::vector<HWND> WindowsOnScreen() {
    Lock lock(S().mutex);
    std::vector<HWND> shown;
    const auto& tops = S().desktop->children;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (Shown(*it)) shown.push_back((*it)->handle);
    return shown;
}

GdiBitmap* ComposedScreen() {
    RECT screen = ScreenRect();
    const int width = screen.right - screen.left;
    const int height = screen.bottom - screen.top;
    if (width <= 0 || height <= 0) return nullptr;
    Lock lock(S().mutex);
    GdiBitmap* surface = ResolveHandle(ScreenSurface().Get());
    // The screen drawing is taken from the surface only when that surface is reused at the same
    // size.
    if (surface && surface->Width() == width && surface->Height() == height) TakeScreenDrawing(*surface);
    // A missing or resized surface is replaced, and the new bitmap becomes the one ScreenSurface
    // holds.
    if (!surface || surface->Width() != width || surface->Height() != height) {
        auto made = GdiBitmap::Create(width, height, 32, true, true);
        if (!made) return nullptr;
        surface = AdoptGdiObject(std::move(made));
        ScreenSurface().Reset(surface);
    }
    ComposeLayers(PixelView::Of(*surface), ColorOfRef(GetSysColor(COLOR_DESKTOP)), ShownLayers());
    ApplyScreenOverlay(*surface);
    return surface;
}

}  // namespace parch::win

namespace parch {

using namespace win;

HBITMAP CaptureScreen() {
    // The surface is composed first, then copied under the lock with the alpha ComposeLayers gave
    // it, 255 everywhere.
    GdiBitmap* screen = ComposedScreen();
    Lock lock(S().mutex);
    return screen ? CopyOf(*screen) : nullptr;
}

HBITMAP CaptureScreenAreaOver(const RECT& area, const PixelView& beneath) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0 || beneath.width != width || beneath.height != height || beneath.bitsPerPixel != 32)
        return nullptr;
    auto made = GdiBitmap::Create(width, height, 32, true, true);
    if (!made) return nullptr;
    Lock lock(S().mutex);
    std::vector<Layer> layers = ShownLayers();
    // Layers are moved into area coordinates so the target's origin is the area's top-left corner;
    // PlacedShape then clips them to the area.
    for (Layer& layer : layers) layer.at = {layer.at.x - area.left, layer.at.y - area.top};
    Layer under;
    under.pixels = beneath;
    under.at = {0, 0};
    // beneath is an unkeyed opaque layer as large as the target, so it hides every bare pixel and
    // the zero background never shows.
    layers.insert(layers.begin(), under);
    ComposeLayers(PixelView::Of(*made), 0, layers);
    return AdoptGdiObject(std::move(made));
}

HBITMAP CaptureWindow(HWND hwnd) {
    Lock lock(S().mutex);
    Window* w = FindLive(hwnd);
    if (!w || !IsTopLevel(w)) return nullptr;
    const LayeredState& ls = w->paint.layered;
    // A layered picture keeps its own alpha; a painted store gets alpha 255 through CopyOf.
    if ((w->exStyle & WS_EX_LAYERED) && ls.HasPicture()) {
        GdiBitmap* picture = ResolveHandle(ls.picture.Get());
        return picture ? CopyOf(*picture) : nullptr;
    }
    GdiBitmap* store = StoreOf(w);
    return store ? CopyOf(*store, true) : nullptr;
}

HBITMAP CaptureWindowPart(HWND hwnd, const RECT& part) {
    Lock lock(S().mutex);
    Window* w = FindLive(hwnd);
    if (!w || !IsTopLevel(w)) return nullptr;
    const LayeredState& ls = w->paint.layered;
    const bool pictured = (w->exStyle & WS_EX_LAYERED) && ls.HasPicture();
    GdiBitmap* source = pictured ? ResolveHandle(ls.picture.Get()) : StoreOf(w);
    if (!source) return nullptr;
    const RECT inside = Intersection(part, RECT{0, 0, source->Width(), source->Height()});
    if (!HasArea(inside)) return nullptr;
    const int width = inside.right - inside.left, height = inside.bottom - inside.top;
    auto copy = GdiBitmap::Create(width, height, 32, true, true);
    if (!copy) return nullptr;
    for (int y = 0; y < height; ++y) {
        BYTE* row = copy->Row(y);
        // Each row starts inside.left pixels, 4 bytes each, into the source row.
        std::memcpy(row, source->Row(inside.top + y) + static_cast<std::size_t>(inside.left) * 4,
                    static_cast<std::size_t>(width) * 4);
        // A store's alpha is left as drawing left it; the window covers what lies below it.
        if (!pictured)
            for (int x = 0; x < width; ++x) row[x * 4 + 3] = 0xFF;
    }
    return AdoptGdiObject(std::move(copy));
}

}  // namespace parch
