/*
 * Makes the stock objects on first request and keeps them for the life of the process.
 * GetStockObject caches one handle per index in an array of atomics and builds a missing one under
 * a mutex with MakeStock. MakeStock makes solid brushes and pens, the default palette and the DC
 * brush and pen, and hands every other index to CreateStockFont. Stock adopts each object into the
 * handle table and marks it as stock. GetSysColorBrush and DefaultBitmap build their own stock
 * objects lazily in the same way.
 */
#include "platform/gdi/StockObjects.h"

#include <array>
#include <atomic>
#include <mutex>

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/SystemColors.h"

namespace parch {
namespace {

// The cache covers indices 0 through DC_PEN. Any higher index answers null.
constexpr int kStockCount = DC_PEN + 1;

template <class T>
T* Stock(std::unique_ptr<T> object) {
    // Adopts the object into the handle table first, then flags that handle as stock.
    T* handle = AdoptGdiObject(std::move(object));
    MarkStockObject(handle);
    return handle;
}

HGDIOBJ MakeStock(int index) {
    switch (index) {
        case WHITE_BRUSH: return Stock(std::make_unique<GdiBrush>(BS_SOLID, RGB(255, 255, 255), 0));
        case LTGRAY_BRUSH: return Stock(std::make_unique<GdiBrush>(BS_SOLID, RGB(192, 192, 192), 0));
        case GRAY_BRUSH: return Stock(std::make_unique<GdiBrush>(BS_SOLID, RGB(128, 128, 128), 0));
        case DKGRAY_BRUSH: return Stock(std::make_unique<GdiBrush>(BS_SOLID, RGB(64, 64, 64), 0));
        case BLACK_BRUSH: return Stock(std::make_unique<GdiBrush>(BS_SOLID, RGB(0, 0, 0), 0));
        case NULL_BRUSH: return Stock(std::make_unique<GdiBrush>(BS_NULL, 0, 0));
        case WHITE_PEN: return Stock(std::make_unique<GdiPen>(PS_SOLID, 1, RGB(255, 255, 255), false));
        case BLACK_PEN: return Stock(std::make_unique<GdiPen>(PS_SOLID, 1, RGB(0, 0, 0), false));
        case NULL_PEN: return Stock(std::make_unique<GdiPen>(PS_NULL, 1, 0, false));
        case DEFAULT_PALETTE: {
            // The twenty static colours of the system palette.
            static const BYTE kColors[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                                {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                                {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                                {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                                {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
            std::vector<PALETTEENTRY> entries;
            for (const auto& c : kColors) entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
            return Stock(std::make_unique<GdiPalette>(std::move(entries)));
        }
        case DC_BRUSH: {
            auto brush = std::make_unique<GdiBrush>(BS_SOLID, RGB(255, 255, 255), 0);
            // This brush has the same colour as WHITE_BRUSH. The SetFollowsDCColor flag is the
            // only thing that sets it apart from a second white brush.
            brush->SetFollowsDCColor();
            return Stock(std::move(brush));
        }
        case DC_PEN: {
            auto pen = std::make_unique<GdiPen>(PS_SOLID, 1, RGB(0, 0, 0), false);
            pen->SetFollowsDCColor();
            return Stock(std::move(pen));
        }
        // Every index not named above goes to CreateStockFont, which answers null for an index
        // that is no font.
        default: {
            HGDIOBJ font = CreateStockFont(index);
            MarkStockObject(font);
            return font;
        }
    }
}

}  // namespace

HGDIOBJ GetStockObject(int index) {
    static std::mutex mutex;
    // Every context asks for several on each selection of its defaults: a made object is
    // answered without the lock.
    static std::array<std::atomic<HGDIOBJ>, kStockCount> objects{};
    // Out-of-range indices and index 9 answer null without touching the cache.
    if (index < 0 || index >= kStockCount || index == 9) return nullptr;
    std::atomic<HGDIOBJ>& object = objects[static_cast<std::size_t>(index)];
    // The acquire load pairs with the release store below. A thread that sees the handle therefore
    // also sees the finished object.
    if (HGDIOBJ made = object.load(std::memory_order_acquire)) return made;
    std::lock_guard lock(mutex);
    // The slot is checked again under the lock, so two threads asking at once make only one
    // object. A null from MakeStock is stored as null, so that index is built again on its next
    // request.
    if (!object.load(std::memory_order_relaxed)) object.store(MakeStock(index), std::memory_order_release);
    return object.load(std::memory_order_relaxed);
}

// Each brush is made once, under the lock, in the colour GetSysColor gives for its index. There
// are 31 slots, as many as GetSysColor's table has entries.
HBRUSH GetSysColorBrush(int index) {
    static std::mutex mutex;
    static std::array<HBRUSH, 31> brushes{};
    if (index < 0 || index >= static_cast<int>(brushes.size())) return nullptr;
    std::lock_guard lock(mutex);
    auto& brush = brushes[static_cast<std::size_t>(index)];
    if (!brush) brush = Stock(std::make_unique<GdiBrush>(BS_SOLID, GetSysColor(index), 0));
    return brush;
}

HBITMAP DefaultBitmap() {
    // A function-local static is built only once, even when the first calls run concurrently. The
    // bitmap is 1x1 at 1 bit per pixel, with a two-entry colour table of black then white.
    static HBITMAP bitmap = [] {
        auto created = GdiBitmap::Create(1, 1, 1, false, false);
        created->ColorTable() = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
        return Stock(std::move(created));
    }();
    return bitmap;
}

}  // namespace parch
