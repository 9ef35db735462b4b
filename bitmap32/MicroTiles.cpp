/*
 * Tracks which parts of a bitmap need repainting on a coarse grid of micro tiles, where each tile
 * holds one packed rectangle of its covered pixels, and turns those grids back into rectangle
 * lists. The grid functions size, fill, unite, copy and scan a TTileGrid. Its OccupiedTiles range
 * bounds the tiles touched since the last clear, so most passes visit only that range.
 * TMicroTilesRepaintOptimizer keeps one grid per layer, recording where that layer last painted;
 * it is measured by letting the layer paint into the buffer in measuring mode. The optimiser also
 * keeps working grids for invalid and forced areas. ComputeInvalidRects merges each changed
 * layer's old and new footprints and emits rectangles; EndBufferPaint then times the paint and
 * moves a level that switches to whole-tile accuracy when a partial paint takes longer than the
 * last full one.
 */
#include "bitmap32/MicroTiles.h"

#include <algorithm>
#include <utility>

#include "bitmap32/Bitmap32Simd.h"
#include "bitmap32/LowLevel.h"

namespace parch {

namespace {

// An inverted rectangle, with left at Columns and right at 0, stands for no occupied tiles. The
// inclusive loops over it run zero times, and the first WidenOccupied replaces each edge with the
// new tile range through its min and max.
constexpr RECT kNoOccupiedTiles(const TTileGrid& grid) {
    return RECT{grid.Columns, grid.GridRows, 0, 0};
}

// Grows the occupied range, whose edges are inclusive tile indices, to take in columns x1..x2 and
// rows y1..y2.
void WidenOccupied(TTileGrid& grid, int x1, int y1, int x2, int y2) {
    RECT& used = grid.OccupiedTiles;
    used.left = std::min<LONG>(used.left, x1);
    used.top = std::min<LONG>(used.top, y1);
    used.right = std::max<LONG>(used.right, x2);
    used.bottom = std::max<LONG>(used.bottom, y2);
}

// Whether the tile lies in the grid's store (the spare column and row included).
bool InStore(const TTileGrid& grid, int x, int y) {
    // Columns and rows up to and including Columns and GridRows are allowed, because rectangles
    // clamped to the grid's right or bottom pixel edge land in that spare column or row. The
    // linear index x + y * Columns must also stay below SlotsInStore().
    return x >= 0 && y >= 0 && x <= grid.Columns && y <= grid.GridRows &&
           static_cast<std::int64_t>(x) + static_cast<std::int64_t>(y) * grid.Columns < grid.SlotsInStore();
}

// Packs the pixel offsets within tile (x, y) and unites them into that tile through the bound
// procedure, so any earlier coverage of the tile is kept.
void UniteAt(TTileGrid& grid, int x, int y, int left, int top, int right, int bottom) {
    MicroTilesBindings().UniteTile(grid.Tile(x, y), PackTile(left, top, right, bottom));
}

// Exact tiles of a rectangle already clamped to the grid; see the table of shapes: the first
// and last tiles of a row or column take the offsets, inner tiles span the whole side.
void AddExactRect(TTileGrid& grid, const RECT& r) {
    // Tile indices of the corners; the masked values are pixel offsets inside those tiles. For a
    // tile size S, right = 2S + 5 gives x2 = 2 and rr = 5. A right edge exactly on a tile boundary
    // gives rr = 0, a zero-width tile that the portable UniteTile drops as degenerate.
    const int x1 = r.left >> MicroTileShift;
    const int y1 = r.top >> MicroTileShift;
    const int x2 = r.right >> MicroTileShift;
    const int y2 = r.bottom >> MicroTileShift;
    const int l = r.left & (MicroTileSize - 1);
    const int t = r.top & (MicroTileSize - 1);
    const int rr = r.right & (MicroTileSize - 1);
    const int b = r.bottom & (MicroTileSize - 1);
    const int full = MicroTileSize;
    // Four shapes: a single tile, one column, one row, or a block whose first and last rows and
    // columns carry the offsets.
    if (x1 == x2 && y1 == y2) {
        UniteAt(grid, x1, y1, l, t, rr, b);
    } else if (x1 == x2) {
        UniteAt(grid, x1, y1, l, t, rr, full);
        for (int y = y1 + 1; y < y2; ++y) UniteAt(grid, x1, y, l, 0, rr, full);
        UniteAt(grid, x1, y2, l, 0, rr, b);
    } else if (y1 == y2) {
        UniteAt(grid, x1, y1, l, t, full, b);
        for (int x = x1 + 1; x < x2; ++x) UniteAt(grid, x, y1, 0, t, full, b);
        UniteAt(grid, x2, y1, 0, t, rr, b);
    } else {
        UniteAt(grid, x1, y1, l, t, full, full);
        for (int x = x1 + 1; x < x2; ++x) UniteAt(grid, x, y1, 0, t, full, full);
        UniteAt(grid, x2, y1, 0, t, rr, full);
        for (int y = y1 + 1; y < y2; ++y) {
            UniteAt(grid, x1, y, l, 0, full, full);
            // Interior tiles are wholly covered, so they are set full directly instead of being
            // united.
            for (int x = x1 + 1; x < x2; ++x) grid.Tile(x, y) = TileFull;
            UniteAt(grid, x2, y, 0, 0, rr, full);
        }
        UniteAt(grid, x1, y2, l, 0, full, b);
        for (int x = x1 + 1; x < x2; ++x) UniteAt(grid, x, y2, 0, 0, full, b);
        UniteAt(grid, x2, y2, 0, 0, rr, b);
    }
}

}  // namespace

void InitTileGrid(TTileGrid& grid) {
    // Replaces the grid with a value-initialised one, discarding its store and occupied range.
    grid = TTileGrid{};
}

// Releases the store's memory but leaves Columns, GridRows, TileCount and OccupiedTiles as they
// were, so callers follow it with InitTileGrid, as ReleaseWorkingGrids does.
void FreeTileStore(TTileGrid& grid) {
    grid.GridTiles.clear();
    grid.GridTiles.shrink_to_fit();
}

// Negative widths or heights count as 0, and each side gets one tile beyond width >>
// MicroTileShift; the store then adds one more column and row. With a shift of 5, 100 by 50 pixels
// gives Columns 4, GridRows 2 and TileCount 5 * 3 = 15.
void SizeTileGrid(TTileGrid& grid, const RECT& bounds) {
    grid.Bounds = bounds;
    const int width = std::max<LONG>(bounds.right - bounds.left, 0);
    const int height = std::max<LONG>(bounds.bottom - bounds.top, 0);
    grid.Columns = (width >> MicroTileShift) + 1;
    grid.GridRows = (height >> MicroTileShift) + 1;
    grid.TileCount = (grid.Columns + 1) * (grid.GridRows + 1);
    grid.GridTiles.assign(static_cast<std::size_t>(grid.TileCount), TileEmpty);
    // assign has already filled the store; FillTileGrid is called for its reset of OccupiedTiles
    // to the empty range.
    FillTileGrid(grid, TileEmpty);
}

void FillTileGrid(TTileGrid& grid, TMicroTile value) {
    // The occupied range is reset even when value is TileFull, so a caller filling with full tiles
    // must set OccupiedTiles itself, as ResetState does.
    grid.OccupiedTiles = kNoOccupiedTiles(grid);
    std::fill(grid.GridTiles.begin(), grid.GridTiles.end(), value);
}

// Only the occupied range is rewritten, which costs less than a full fill when few tiles were
// touched; tiles outside it are left as they are.
void ClearUsedTiles(TTileGrid& grid, TMicroTile value) {
    const RECT used = grid.OccupiedTiles;
    for (int y = used.top; y <= used.bottom; ++y)
        for (int x = used.left; x <= used.right; ++x)
            if (InStore(grid, x, y)) grid.Tile(x, y) = value;
    grid.OccupiedTiles = kNoOccupiedTiles(grid);
}

void CopyTileGrid(TTileGrid& dst, const TTileGrid& src) {
    // Clearing must come before the geometry is overwritten, because ClearUsedTiles reads dst's
    // own Columns and occupied range. It removes dst's old footprint, so none of it survives
    // outside the range copied from src.
    if (!dst.GridTiles.empty() && dst.TileCount > 0) ClearUsedTiles(dst, TileEmpty);
    dst.Bounds = src.Bounds;
    dst.Columns = src.Columns;
    dst.GridRows = src.GridRows;
    dst.OccupiedTiles = src.OccupiedTiles;
    // resize keeps the cleared contents and pads with TileEmpty; only src's occupied tiles are
    // then copied.
    dst.GridTiles.resize(static_cast<std::size_t>(src.TileCount), TileEmpty);
    dst.TileCount = src.TileCount;
    const RECT used = src.OccupiedTiles;
    for (int y = used.top; y <= used.bottom; ++y)
        for (int x = used.left; x <= used.right; ++x)
            if (InStore(src, x, y)) dst.Tile(x, y) = src.Tile(x, y);
}

void AddRectToGrid(TTileGrid& grid, RECT rect, bool wholeTiles) {
    // A grid whose TileCount is 0 takes nothing.
    if (grid.TileCount == 0) return;
    // Edges are put in order, then clamped to the grid's pixel extent, where right may reach
    // Columns * MicroTileSize and so index the spare column. A rectangle wholly outside the grid
    // ends inverted after clamping and is dropped; a zero-width one is kept.
    if (rect.left > rect.right) std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
    rect.left = std::max<LONG>(rect.left, 0);
    rect.top = std::max<LONG>(rect.top, 0);
    rect.right = std::min<LONG>(rect.right, grid.Columns * MicroTileSize);
    rect.bottom = std::min<LONG>(rect.bottom, grid.GridRows * MicroTileSize);
    if (rect.right < rect.left || rect.bottom < rect.top) return;

    const int x1 = rect.left >> MicroTileShift;
    const int y1 = rect.top >> MicroTileShift;
    const int x2 = rect.right >> MicroTileShift;
    const int y2 = rect.bottom >> MicroTileShift;
    // In whole-tiles mode every tile the rectangle touches becomes full, and the offsets are lost.
    if (wholeTiles) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) grid.Tile(x, y) = TileFull;
    } else {
        AddExactRect(grid, rect);
    }
    // The occupied range is widened in both modes, even when the exact tiles turn out degenerate.
    WidenOccupied(grid, x1, y1, x2, y2);
}

// The line is covered by 32-pixel steps along its major axis, each step's rectangle grown by
// twice the line width. Coordinates are widened to 64 bits so that long lines cannot overflow.
void AddLineToGrid(TTileGrid& grid, int x1, int y1, int x2, int y2, int lineWidth, bool wholeTiles) {
    // Axis-aligned lines need no stepping: one rectangle between the end points, grown by grow on
    // both axes, covers them.
    const int grow = 2 * lineWidth;
    const std::int64_t dx = std::int64_t{x2} - x1;
    const std::int64_t dy = std::int64_t{y2} - y1;
    if (dx == 0 || dy == 0) {
        RECT r{x1, y1, x2, y2};
        GrowRectOutward(r, grow, grow);
        AddRectToGrid(grid, r, wholeTiles);
        return;
    }
    // Lengths are held in 16.16 fixed point. steps is the major length counted in tile-sized
    // steps, also 16.16, and minorStep is the minor advance per step. With a tile size of 32, dx =
    // 100 and dy = 40 give steps = 3.125, minorStep = 12.8 and segments = 4, each segment
    // advancing 32 pixels in x.
    const std::int64_t signX = dx < 0 ? -1 : 1;
    const std::int64_t signY = dy < 0 ? -1 : 1;
    const std::int64_t absX = (dx < 0 ? -dx : dx) << 16;
    const std::int64_t absY = (dy < 0 ? -dy : dy) << 16;
    const bool majorX = absX >= absY;
    const std::int64_t steps = (majorX ? absX : absY) / MicroTileSize;  // 16.16
    const std::int64_t minorStep = ((majorX ? absY : absX) << 16) / steps;
    const std::int64_t stepX = signX * (majorX ? (std::int64_t{MicroTileSize} << 16) : minorStep);
    const std::int64_t stepY = signY * (majorX ? minorStep : (std::int64_t{MicroTileSize} << 16));
    // Rounded up so the segments reach the end point; the last segment can extend past it by up to
    // one step.
    const std::int64_t segments = (steps + 0xFFFF) >> 16;

    // Rounds to the nearest integer, with an exact half rounding down, as FixedToIntRound does.
    auto round = [](std::int64_t fixed) { return static_cast<LONG>((fixed + 0x7FFF) >> 16); };
    std::int64_t x = std::int64_t{x1} << 16;
    std::int64_t y = std::int64_t{y1} << 16;
    for (std::int64_t i = 0; i < segments; ++i) {
        const std::int64_t nextX = x + stepX;
        const std::int64_t nextY = y + stepY;
        // A segment's rectangle is inverted when the line runs left or up. GrowRectOutward still
        // grows it outward, and AddRectToGrid puts its edges in order.
        RECT r{round(x), round(y), round(nextX), round(nextY)};
        GrowRectOutward(r, grow, grow);
        AddRectToGrid(grid, r, wholeTiles);
        x = nextX;
        y = nextY;
    }
}

namespace portable {

void UniteTile(TMicroTile& tile, TMicroTile value) {
    // A full tile cannot grow, and an empty or degenerate value adds nothing. Otherwise an empty
    // tile or a full value is taken as is, and two partial tiles become their bounding box:
    // (0,0,4,4) united with (8,8,16,16) gives (0,0,16,16).
    if (tile == TileFull || value == TileEmpty || TileDegenerate(value)) return;
    if (tile == TileEmpty || value == TileFull) {
        tile = value;
        return;
    }
    tile = PackTile(std::min(TileLeft(tile), TileLeft(value)), std::min(TileTop(tile), TileTop(value)),
                    std::max(TileRight(tile), TileRight(value)), std::max(TileBottom(tile), TileBottom(value)));
}

void UniteGrids(TTileGrid& dst, const TTileGrid& src) {
    // Only src's occupied range is visited, and each tile is checked against both stores since the
    // grids may differ in size. dst's occupied range is left to the caller; MergeGrid widens it.
    const RECT used = src.OccupiedTiles;
    for (int y = used.top; y <= used.bottom; ++y)
        for (int x = used.left; x <= used.right; ++x)
            if (InStore(src, x, y) && InStore(dst, x, y)) portable::UniteTile(dst.Tile(x, y), src.Tile(x, y));
}

}  // namespace portable

namespace {

void RegisterMicroTilesVariants(TFunctionRegistry& r) {
    // The portable procedures are always registered. On x86-64 builds the SSE2 ones are added
    // under the same ids, tagged with the SSE2 feature set, for the registry to choose between.
    r.AddVariant(idUniteTile, &portable::UniteTile);
    r.AddVariant(idUniteGrids, &portable::UniteGrids);
#if defined(__x86_64__)
    const TCpuFeatures sse2 = FeatureSet(cfSSE2);
    r.AddVariant(idUniteTile, &simd::sse2::UniteTile, sse2);
    r.AddVariant(idUniteGrids, &simd::sse2::UniteGrids, sse2);
#endif
}

}  // namespace

const TMicroTilesBindings& MicroTilesBindings() {
    // The lambda runs once, on the first call, and C++ makes that initialisation thread-safe.
    // BindAll fills the procedure pointers through the addresses given to AddBinding.
    static const TMicroTilesBindings bindings = [] {
        TMicroTilesBindings b;
        TFunctionRegistry& registry = NewRegistry("B32_MicroTiles bindings");
        registry.AddBinding(idUniteTile, &b.UniteTile);
        registry.AddBinding(idUniteGrids, &b.UniteGrids);
        RegisterMicroTilesVariants(registry);
        registry.BindAll();
        b.Registry = &registry;
        return b;
    }();
    return bindings;
}

// Calls through the bound procedure, so it behaves as whichever variant was bound.
void UniteTile(TMicroTile& tile, TMicroTile value) {
    MicroTilesBindings().UniteTile(tile, value);
}

void UniteGrids(TTileGrid& dst, const TTileGrid& src) {
    MicroTilesBindings().UniteGrids(dst, src);
}

void MergeGrid(TTileGrid& dst, const TTileGrid& src, bool wholeTiles) {
    // In whole-tiles mode any src tile with real coverage turns the matching dst tile full;
    // otherwise tiles are united exactly. dst's occupied range then takes in all of src's range,
    // even tiles that added nothing.
    if (src.TileCount == 0) return;
    if (wholeTiles) {
        const RECT used = src.OccupiedTiles;
        for (int y = used.top; y <= used.bottom; ++y)
            for (int x = used.left; x <= used.right; ++x) {
                if (!InStore(src, x, y) || !InStore(dst, x, y)) continue;
                const TMicroTile tile = src.Tile(x, y);
                if (tile != TileEmpty && !TileDegenerate(tile)) dst.Tile(x, y) = TileFull;
            }
    } else {
        UniteGrids(dst, src);
    }
    WidenOccupied(dst, src.OccupiedTiles.left, src.OccupiedTiles.top, src.OccupiedTiles.right,
                  src.OccupiedTiles.bottom);
}

int GridToRects(const TTileGrid& grid, TRectList* dstRects, bool countOnly, bool wholeTiles) {
    // Clips to the grid's own Bounds.
    return GridToRects(grid, dstRects, grid.Bounds, countOnly, wholeTiles);
}

int GridToRects(const TTileGrid& grid, TRectList* dstRects, const RECT& clip, bool countOnly, bool wholeTiles) {
    // Scans tiles in row order and joins horizontal runs within a row. A run then extends a
    // rectangle from the row above when it starts in the same column, has the same left and right,
    // and that rectangle's bottom meets this run's top. Only Columns by GridRows tiles are
    // scanned, not the spare column or row.
    const RECT used = grid.OccupiedTiles;
    if (grid.TileCount == 0 || used.right < used.left || used.bottom < used.top) return 0;
    const int columns = grid.Columns;
    const int rows = grid.GridRows;
    std::vector<RECT> found;
    // continuesBelow[i] holds the index in found of the rectangle that ended in the row above, at
    // tile i, or -1.
    std::vector<int> continuesBelow(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), -1);
    auto clampX = [&](std::int64_t v) { return ClampRange(static_cast<int>(v), clip.left, clip.right); };
    auto clampY = [&](std::int64_t v) { return ClampRange(static_cast<int>(v), clip.top, clip.bottom); };

    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const TMicroTile tile = grid.Tile(x, y);
            if (tile == TileEmpty || TileDegenerate(tile)) continue;
            // start is the linear index of the run's first tile; x moves on to the run's last tile
            // below.
            const int start = x + y * columns;
            RECT run;
            if (wholeTiles) {
                while (x + 1 < columns && grid.Tile(x + 1, y) != TileEmpty) ++x;
                run = RECT{clampX(std::int64_t{start - y * columns} * MicroTileSize),
                           clampY(std::int64_t{y} * MicroTileSize),
                           clampX(std::int64_t{x} * MicroTileSize + MicroTileSize),
                           clampY(std::int64_t{y} * MicroTileSize + MicroTileSize)};
            } else {
                TMicroTile last = tile;
                // An exact run continues only while the current tile reaches its right edge and
                // the next tile starts at offset 0 with the same top and bottom, so the joined
                // rectangle stays exact.
                while (TileRight(last) == MicroTileSize && x + 1 < columns) {
                    const TMicroTile next = grid.Tile(x + 1, y);
                    if (next == TileEmpty || TileLeft(next) != 0 || TileTop(next) != TileTop(tile) ||
                        TileBottom(next) != TileBottom(tile))
                        break;
                    ++x;
                    last = next;
                }
                const int firstColumn = start - y * columns;
                run = RECT{clampX(std::int64_t{firstColumn} * MicroTileSize + TileLeft(tile)),
                           clampY(std::int64_t{y} * MicroTileSize + TileTop(tile)),
                           clampX(std::int64_t{x} * MicroTileSize + TileRight(last)),
                           clampY(std::int64_t{y} * MicroTileSize + TileBottom(tile))};
            }
            const int above = continuesBelow[static_cast<std::size_t>(start)];
            int index;
            // Vertical join example: a run covering x 64..96, y 0..32 from tile 2 of row 0,
            // followed by the same span at y 32..64 from tile 2 of row 1, leaves one rectangle of
            // 64..96 by 0..64. In exact mode a tile ending above its bottom edge stops the join.
            if (above >= 0 && found[static_cast<std::size_t>(above)].left == run.left &&
                found[static_cast<std::size_t>(above)].right == run.right &&
                found[static_cast<std::size_t>(above)].bottom == run.top) {
                found[static_cast<std::size_t>(above)].bottom = run.bottom;
                index = above;
            } else {
                found.push_back(run);
                index = static_cast<int>(found.size()) - 1;
            }
            // Recorded at the tile below the run's first tile, the only place the next row looks
            // it up.
            if (y + 1 < rows) continuesBelow[static_cast<std::size_t>(start + columns)] = index;
        }
    }
    // With countOnly or a null list, the count of rectangles found is still returned.
    if (!countOnly && dstRects)
        for (const RECT& r : found) dstRects->Add(r);
    return static_cast<int>(found.size());
}

void GrowRectOutward(RECT& rect, int dx, int dy) {
    // An inverted side has its growth negated, so the rectangle grows away from its centre without
    // being reordered: left 10, right 4 grown by 2 gives left 12, right 2.
    if (rect.left > rect.right) dx = -dx;
    if (rect.top > rect.bottom) dy = -dy;
    rect.left -= dx;
    rect.top -= dy;
    rect.right += dx;
    rect.bottom += dy;
}

// ---------------------------------------------------------------------------------------------

TMicroTilesMap::~TMicroTilesMap() {
    Clear();
}

TTileGrid* TMicroTilesMap::AddLayerGrid(const TCustomLayer* layer) {
    bool isNew = false;
    // The map owns each grid: one is allocated the first time a layer is added, and DeleteEntry
    // frees it.
    void** slot = AddEntry(layer, isNew);
    if (isNew) *slot = new TTileGrid();
    return static_cast<TTileGrid*>(*slot);
}

void* TMicroTilesMap::DeleteEntry(int bucketIndex, int itemIndex) {
    // The grid stored at the removed entry is deleted here, and the caller gets nullptr instead of
    // the pointer.
    delete static_cast<TTileGrid*>(TPointerMap::DeleteEntry(bucketIndex, itemIndex));
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

TCustomRepaintOptimizer::TCustomRepaintOptimizer(TBitmap32* buffer, TRectList* invalidAreas)
    : invalidAreas_(invalidAreas), buffer_(buffer) {}

// Each detach erases the collection from the list, so the loop ends. The qualified call uses the
// base version, which clears only OnListNotify.
TCustomRepaintOptimizer::~TCustomRepaintOptimizer() {
    while (!layerCollections_.empty()) TCustomRepaintOptimizer::DetachLayerCollection(layerCollections_.back());
}

void TCustomRepaintOptimizer::AttachLayerCollection(TLayerCollection* collection) {
    // A collection already attached is ignored, so one collection never gets two entries.
    if (std::find(layerCollections_.begin(), layerCollections_.end(), collection) != layerCollections_.end()) return;
    layerCollections_.push_back(collection);
    // The handler captures this, so the collection must be detached before the optimiser is
    // destroyed.
    collection->OnListNotify = [this](TObject* sender, int action, TCustomLayer* layer, int index) {
        NoteLayerListChange(sender, action, layer, index);
    };
}

void TCustomRepaintOptimizer::DetachLayerCollection(TLayerCollection* collection) {
    collection->OnListNotify = nullptr;
    std::erase(layerCollections_, collection);
}

// ---------------------------------------------------------------------------------------------

TMicroTilesRepaintOptimizer::TMicroTilesRepaintOptimizer(TBitmap32* buffer, TRectList* invalidAreas)
    : TCustomRepaintOptimizer(buffer, invalidAreas) {}

// Uses this class's DetachLayerCollection so all three handlers are removed; the base destructor
// then finds the list empty.
TMicroTilesRepaintOptimizer::~TMicroTilesRepaintOptimizer() {
    // Collections may outlive the optimiser: none may keep a handler pointing here.
    while (!LayerCollections().empty()) DetachLayerCollection(LayerCollections().back());
}

void TMicroTilesRepaintOptimizer::InstallCollectionHandlers(TLayerCollection* collection) {
    // All three handlers capture this, so RemoveCollectionHandlers must run before the optimiser
    // goes away.
    collection->OnLayerUpdated = [this](TObject* sender, TCustomLayer* layer) { NoteLayerUpdate(sender, layer); };
    collection->OnAreaUpdated = [this](TObject* sender, const RECT& area, std::uint32_t info) {
        NoteAreaUpdate(sender, area, info);
    };
    collection->OnListNotify = [this](TObject* sender, int action, TCustomLayer* layer, int index) {
        NoteLayerListChange(sender, action, layer, index);
    };
}

void TMicroTilesRepaintOptimizer::RemoveCollectionHandlers(TLayerCollection* collection) {
    collection->OnLayerUpdated = nullptr;
    collection->OnAreaUpdated = nullptr;
    collection->OnListNotify = nullptr;
}

void TMicroTilesRepaintOptimizer::AttachLayerCollection(TLayerCollection* collection) {
    // The base call records the collection and installs OnListNotify. The update handlers are
    // added only while enabled, since SetEnabled installs them on enabling.
    TCustomRepaintOptimizer::AttachLayerCollection(collection);
    if (Enabled()) InstallCollectionHandlers(collection);
}

void TMicroTilesRepaintOptimizer::DetachLayerCollection(TLayerCollection* collection) {
    // Handlers are removed first; the base then clears OnListNotify again and drops the
    // collection.
    RemoveCollectionHandlers(collection);
    TCustomRepaintOptimizer::DetachLayerCollection(collection);
}

void TMicroTilesRepaintOptimizer::ReleaseWorkingGrids() {
    FreeTileStore(invalidGrid_);
    FreeTileStore(scratchGrid_);
    FreeTileStore(forcedGrid_);
    InitTileGrid(invalidGrid_);
    InitTileGrid(scratchGrid_);
    InitTileGrid(forcedGrid_);
}

void TMicroTilesRepaintOptimizer::SetEnabled(bool enabled) {
    // Enabling installs handlers, marks the optimiser enabled, then takes the buffer size, which
    // resets state and forces a full repaint. Disabling removes handlers and frees every grid and
    // list, so nothing stale is used after re-enabling.
    if (enabled == Enabled()) return;
    if (enabled) {
        for (TLayerCollection* collection : LayerCollections()) InstallCollectionHandlers(collection);
        TCustomRepaintOptimizer::SetEnabled(true);
        NoteBufferResize(Buffer()->Width(), Buffer()->Height());
        return;
    }
    for (TLayerCollection* collection : LayerCollections()) RemoveCollectionHandlers(collection);
    ReleaseWorkingGrids();
    gridsSized_ = false;
    hasChanges_ = false;
    layerGridsValid_ = false;
    layerGrids_.Clear();
    changedLayers_.clear();
    TCustomRepaintOptimizer::SetEnabled(false);
}

void TMicroTilesRepaintOptimizer::NoteBufferResize(int newWidth, int newHeight) {
    bufferBounds_ = RECT{0, 0, newWidth, newHeight};
    ResetState();
}

// Order matters here. EnsureLayerGrids re-sizes the working grids, re-measures every layer and
// clears hasChanges_, and FillTileGrid empties OccupiedTiles, so the forced range and hasChanges_
// are set after them. The range reaches Columns and GridRows, taking in the spare column and row.
void TMicroTilesRepaintOptimizer::ResetState() {
    gridsSized_ = false;
    layerGridsValid_ = false;
    EnsureLayerGrids();
    FillTileGrid(forcedGrid_, TileFull);
    forcedGrid_.OccupiedTiles = RECT{0, 0, forcedGrid_.Columns, forcedGrid_.GridRows};
    hasChanges_ = true;
}

bool TMicroTilesRepaintOptimizer::HasPendingUpdates() {
    // Building the layer grids may clear hasChanges_, so it comes before the read.
    EnsureLayerGrids();
    return hasChanges_;
}

void TMicroTilesRepaintOptimizer::NoteAreaUpdate(TObject*, const RECT& area, std::uint32_t info) {
    // Forced areas go to their own grid, which is emitted as is on the next ComputeInvalidRects.
    EnsureGridsSized();
    AddAreaToGrid(forcedGrid_, area, info);
    hasChanges_ = true;
}

void TMicroTilesRepaintOptimizer::NoteLayerUpdate(TObject*, TCustomLayer* layer) {
    // Ignored until layer grids exist, since they will then be measured fresh. A layer already
    // marked invalid is already queued, so the flag keeps changedLayers_ free of duplicates.
    if (!layerGridsValid_ || !layer || layer->Invalid()) return;
    changedLayers_.push_back(layer);
    layer->SetInvalid(true);
    hasChanges_ = true;
}

void TMicroTilesRepaintOptimizer::NoteLayerListChange(TObject*, int action, TCustomLayer* layer, int) {
    switch (action) {
        case kLayerAdded:
        case kLayerInserted:
            if (!layer) return;
            // The new layer gets an empty grid of the buffer's size; it is not measured here, so
            // its footprint starts empty.
            SizeTileGrid(*layerGrids_.AddLayerGrid(layer), Buffer()->BoundsRect());
            layerGridsValid_ = true;
            break;
        case kLayerRemoved:
            if (!layer) return;
            // The removed layer's last footprint is merged into the invalid grid so the area it
            // covered gets repainted. The layer is then dropped from the queue and its map entry
            // removed.
            if (layerGridsValid_ && layerGrids_.Contains(layer)) {
                EnsureGridsSized();
                MergeGrid(invalidGrid_, *layerGrids_.GridOf(layer), false);
                hasChanges_ = true;
            }
            std::erase(changedLayers_, layer);
            layerGrids_.RemoveKey(layer);
            break;
        case kLayersCleared:
            // Every layer's footprint is merged so the whole painted area is repainted, and
            // adaptation returns to exact tiles.
            if (layerGridsValid_) {
                EnsureGridsSized();
                TPointerMapIterator iterator(layerGrids_);
                while (iterator.Next()) MergeGrid(invalidGrid_, *static_cast<TTileGrid*>(iterator.Data), false);
                hasChanges_ = true;
                ResetAdaptation();
            }
            changedLayers_.clear();
            layerGrids_.Clear();
            layerGridsValid_ = true;
            break;
        default: break;
    }
}

void TMicroTilesRepaintOptimizer::EnsureGridsSized() {
    // Sizes the three working grids to bufferBounds_ once; ResetState clears gridsSized_ to force
    // a re-size after a buffer resize.
    if (gridsSized_) return;
    SizeTileGrid(scratchGrid_, bufferBounds_);
    SizeTileGrid(invalidGrid_, bufferBounds_);
    SizeTileGrid(forcedGrid_, bufferBounds_);
    gridsSized_ = true;
}

void TMicroTilesRepaintOptimizer::EnsureLayerGrids() {
    // Measures every layer of every attached collection into its own grid and marks that layer
    // valid. The changed-layer queue is dropped because the fresh grids already match, and
    // hasChanges_ is cleared.
    if (layerGridsValid_) return;
    EnsureGridsSized();
    for (TLayerCollection* collection : LayerCollections()) {
        for (int i = 0; i < collection->Count(); ++i) {
            TCustomLayer* layer = collection->Items(i);
            TTileGrid* grid = layerGrids_.AddLayerGrid(layer);
            SizeTileGrid(*grid, bufferBounds_);
            MeasureLayer(*grid, layer);
            layer->SetInvalid(false);
        }
    }
    changedLayers_.clear();
    layerGridsValid_ = true;
    hasChanges_ = false;
}

void TMicroTilesRepaintOptimizer::MeasureLayer(TTileGrid& grid, TCustomLayer* layer) {
    TBitmap32* buffer = Buffer();
    // The callback adds each reported area to *workGrid_ as it is called, so workGrid_ is set
    // before PaintSurface. The guard stops measuring on every way out, including a thrown
    // exception.
    buffer->StartMeasuring(
        [this](TObject*, const RECT& area, std::uint32_t info) { AddAreaToGrid(*workGrid_, area, info); });
    struct StopMeasuring {
        TBitmap32* buffer;
        ~StopMeasuring() { buffer->StopMeasuring(); }
    } stopOnEveryPath{buffer};
    workGrid_ = &grid;
    layer->PaintSurface(buffer);
}

void TMicroTilesRepaintOptimizer::AddAreaToGrid(TTileGrid& grid, const RECT& area, std::uint32_t info) {
    // A level above 0 means whole-tile accuracy.
    const bool wholeTiles = level_ > 0;
    // info's AreaKindLine bit marks a line, and its low 24 bits carry the width. The end points
    // are first pushed apart by the width on both axes, then the line is covered with rectangles
    // grown by twice the width.
    if ((info & AreaKindLine) != 0) {
        const int width = static_cast<int>(info & 0x00FFFFFFu);
        RECT r = area;
        GrowRectOutward(r, width, width);
        AddLineToGrid(grid, r.left, r.top, r.right, r.bottom, width, wholeTiles);
    } else {
        AddRectToGrid(grid, area, wholeTiles);
    }
}

void TMicroTilesRepaintOptimizer::ResetAdaptation() {
    // Back to exact tiles with the shortest probe interval.
    probeInterval_ = 1000;
    levelRaised_ = false;
    level_ = 0;
}

void TMicroTilesRepaintOptimizer::ComputeInvalidRects() {
    // For each changed layer, both its new footprint and its previous one are merged into the
    // invalid grid, so pixels it left and pixels it now covers are repainted. The new footprint
    // then replaces the stored one.
    if (hasChanges_) {
        EnsureGridsSized();
        // The level is read once, so every merge and emitted rectangle in this pass uses the same
        // accuracy.
        const bool wholeTiles = level_ > 0;
        for (TCustomLayer* layer : changedLayers_) {
            ClearUsedTiles(scratchGrid_, TileEmpty);
            MeasureLayer(scratchGrid_, layer);
            MergeGrid(invalidGrid_, scratchGrid_, wholeTiles);
            TTileGrid* old = layerGrids_.GridOf(layer);
            MergeGrid(invalidGrid_, *old, wholeTiles);
            CopyTileGrid(*old, scratchGrid_);
            layer->SetInvalid(false);
        }
        changedLayers_.clear();
        // Rectangles from both grids are appended to InvalidAreas; overlaps between them are not
        // removed.
        GridToRects(invalidGrid_, InvalidAreas(), false, wholeTiles);
        GridToRects(forcedGrid_, InvalidAreas(), false, wholeTiles);
    }
    // LowerLevelCheck reads the rectangle count produced above. The working grids are then cleared
    // through their occupied ranges, ready for the next pass.
    LowerLevelCheck();
    ClearUsedTiles(invalidGrid_, TileEmpty);
    ClearUsedTiles(forcedGrid_, TileEmpty);
}

void TMicroTilesRepaintOptimizer::LowerLevelCheck() {
    // Acts only while adaptive and above level 0. Past the probe tick, the level drops by one as a
    // trial, and probePending_ lets AdaptAfterPaint judge it. Otherwise, when the level was not
    // just raised and the count fell more than 10 below the count at the raise (say 50, then 39),
    // the level drops outright. At level 2 the list is emptied, which AdaptAfterPaint then times
    // as a full paint.
    if (!adaptive_ || level_ <= 0) return;
    if (TickMilliseconds() > nextProbeTick_) {
        level_ = std::clamp(level_ - 1, 0, 2);
        probePending_ = true;
    } else if (!levelRaised_ && InvalidAreas()->Count() < rectCountAtRaise_ - 10) {
        level_ = std::clamp(level_ - 1, 0, 2);
    } else if (level_ == 2) {
        InvalidAreas()->Clear();
    }
}

void TMicroTilesRepaintOptimizer::BeginBufferPaint() {
    // The timer starts only in adaptive mode.
    if (adaptive_) paintTimer_.StartTiming();
}

void TMicroTilesRepaintOptimizer::EndBufferPaint() {
    // Pending changes count as painted once the buffer paint ends.
    hasChanges_ = false;
    AdaptAfterPaint();
}

void TMicroTilesRepaintOptimizer::AdaptAfterPaint() {
    const std::int64_t elapsed = paintTimer_.ElapsedMicroseconds();
    // An empty list counts as a full repaint, and its time becomes the baseline for judging
    // partial repaints.
    if (InvalidAreas()->Count() == 0) {
        fullPaintTime_ = elapsed;
    } else if (adaptive_) {
        // A paint slower than the baseline raises the level one step, up to 2, and records the
        // count for LowerLevelCheck. A failed probe also lengthens the interval by 250 ms within
        // 1000 to 5000, so 1000 becomes 1250, and remembers the penalty time.
        if (elapsed > fullPaintTime_) {
            const int raised = std::min(level_ + 1, 2);
            if (raised != level_) {
                rectCountAtRaise_ = InvalidAreas()->Count();
                level_ = raised;
                if (probePending_) {
                    probeInterval_ = std::clamp(probeInterval_ + 250, 1000, 5000);
                    nextProbeTick_ = TickMilliseconds() + probeInterval_;
                    penaltyTime_ = elapsed;
                    probePending_ = false;
                }
                levelRaised_ = true;
            }
        } else if (elapsed < fullPaintTime_) {
            if (probePending_) {
                probeInterval_ = 1000;
                nextProbeTick_ = TickMilliseconds() + 1000;
                probePending_ = false;
            } else if (probeInterval_ > 1000) {
                probeInterval_ = std::clamp(probeInterval_ - 1000, 1000, 5000);
                nextProbeTick_ = TickMilliseconds() + probeInterval_;
            }
            levelRaised_ = false;
        } else if (elapsed < penaltyTime_ && probePending_) {
            probeInterval_ = std::clamp(probeInterval_ - 250, 1000, 5000);
            nextProbeTick_ = TickMilliseconds() + probeInterval_;
            probePending_ = false;
        }
    }
    lastPaintTime_ = elapsed;
}

}  // namespace parch
