/*
 * Checks the micro-tile grid that records dirty areas in 32-pixel tiles, each tile packing the
 * bounds it covers in local coordinates, with TileEmpty and TileFull as special values. Rectangles
 * and lines go into a grid, grids are merged or copied, and GridToRects turns the tiles inside
 * OccupiedTiles back into rectangles, exact or whole-tile. One fixture compares the SSE2 unite
 * routines with the portable ones on random grids. Another drives TMicroTilesRepaintOptimizer on a
 * virtual clock: areas are noted, ComputeInvalidRects fills the invalid list, and the timed
 * Begin/EndBufferPaint pair sets the level that coarsens or drops later lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bitmap32/Bitmap32Containers.h"
#include "bitmap32/Bitmap32Layers.h"
#include "bitmap32/MicroTiles.h"

// GCC 12 takes the global new of a derived layer and the layers' destroying delete for a
// mismatch; the pair is right.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace parch {
namespace {

// Collects the grid's rectangles into a vector and checks that the count GridToRects returns
// matches the list it filled.
std::vector<RECT> TileRects(const TTileGrid& grid, bool wholeTiles) {
    TRectList list;
    const int count = GridToRects(grid, &list, false, wholeTiles);
    std::vector<RECT> rects;
    for (int i = 0; i < list.Count(); ++i) rects.push_back(*list.Item(i));
    EXPECT_EQ(count, static_cast<int>(rects.size()));
    return rects;
}

// Right and bottom edges are exclusive, as in RECT.
bool Covered(const std::vector<RECT>& rects, int x, int y) {
    return std::any_of(rects.begin(), rects.end(),
                       [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
}

TEST(MicroTiles, GridGeometryAndSingleRectangles) {
    TTileGrid grid;
    // 100x50 needs ceil(100/32) = 4 columns and ceil(50/32) = 2 rows.
    SizeTileGrid(grid, RECT{0, 0, 100, 50});
    EXPECT_EQ(grid.Columns, 4);
    EXPECT_EQ(grid.GridRows, 2);
    EXPECT_EQ(grid.TileCount, 15);

    // A rectangle inside tile (0,0) is stored as given, since tile-local and grid coordinates
    // coincide there; OccupiedTiles grows to that tile alone.
    AddRectToGrid(grid, RECT{10, 5, 20, 15}, false);
    EXPECT_EQ(grid.Tile(0, 0), PackTile(10, 5, 20, 15));
    EXPECT_EQ(grid.OccupiedTiles, (RECT{0, 0, 0, 0}));
    EXPECT_EQ(TileRects(grid, false), (std::vector<RECT>{{10, 5, 20, 15}}));

    FillTileGrid(grid, TileEmpty);
    AddRectToGrid(grid, RECT{40, 8, 70, 20}, false);
    // {40, 8, 70, 20} splits at x = 64: tile 1 spans 32..64 and gets local 8..32, tile 2 gets
    // 0..6. Exact mode joins the halves back into one rectangle, while whole-tile mode widens to
    // tiles 1 and 2 of row 0.
    EXPECT_EQ(grid.Tile(1, 0), PackTile(8, 8, 32, 20));
    EXPECT_EQ(grid.Tile(2, 0), PackTile(0, 8, 6, 20));
    EXPECT_EQ(TileRects(grid, false), (std::vector<RECT>{{40, 8, 70, 20}}));
    EXPECT_EQ(TileRects(grid, true), (std::vector<RECT>{{32, 0, 96, 32}}));

    FillTileGrid(grid, TileEmpty);
    AddRectToGrid(grid, RECT{0, 0, 32, 32}, false);
    // Covering all 32x32 pixels packs to TileFull; the right edge 32 still reaches tile 1 in
    // OccupiedTiles although that tile stays empty.
    EXPECT_EQ(grid.Tile(0, 0), TileFull);
    EXPECT_EQ(grid.Tile(1, 0), TileEmpty);
    EXPECT_EQ(grid.OccupiedTiles, (RECT{0, 0, 1, 1}));
    EXPECT_EQ(TileRects(grid, false), (std::vector<RECT>{{0, 0, 32, 32}}));

    FillTileGrid(grid, TileFull);
    // The fill yields no rectangles until OccupiedTiles is set; once it spans the grid, the result
    // is clipped to the 100x50 bounds, not the 128x64 the tiles reach.
    EXPECT_TRUE(TileRects(grid, false).empty());
    grid.OccupiedTiles = RECT{0, 0, 4, 2};
    EXPECT_EQ(TileRects(grid, false), (std::vector<RECT>{{0, 0, 100, 50}}));
}

TEST(MicroTiles, RectanglesOutsideTheGridAddNothing) {
    TTileGrid grid;
    SizeTileGrid(grid, RECT{0, 0, 100, 50});
    // Rectangles wholly left of, above, right of or below the grid leave OccupiedTiles in its
    // empty state, {Columns, GridRows, 0, 0}.
    for (const RECT r : {RECT{-30, 5, -10, 15}, RECT{5, -30, 15, -10}, RECT{200, 5, 220, 15}, RECT{5, 100, 15, 120}}) {
        AddRectToGrid(grid, r, false);
        EXPECT_EQ(grid.OccupiedTiles, (RECT{4, 2, 0, 0}));
    }
    // A rectangle ending exactly at x = 0 covers no pixel, so the tile stays empty, yet
    // OccupiedTiles still grows to tile (0,0).
    AddRectToGrid(grid, RECT{-20, 5, 0, 15}, false);
    EXPECT_EQ(grid.Tile(0, 0), TileEmpty);
    EXPECT_EQ(grid.OccupiedTiles, (RECT{0, 0, 0, 0}));
}

TEST(MicroTiles, UniteTileRules) {
    // Uniting takes the bounding box: (10,2,20,6) with (4,4,8,8) gives (4,2,20,8).
    TMicroTile tile = PackTile(10, 2, 20, 6);
    UniteTile(tile, PackTile(4, 4, 8, 8));
    EXPECT_EQ(tile, PackTile(4, 2, 20, 8));
    // A zero-width tile adds nothing, even though its bottom 9 lies below the current 8.
    UniteTile(tile, PackTile(5, 5, 5, 9));
    EXPECT_EQ(tile, PackTile(4, 2, 20, 8));
    TMicroTile full = TileFull;
    // TileFull absorbs any other tile.
    UniteTile(full, PackTile(4, 4, 8, 8));
    EXPECT_EQ(full, TileFull);
}

TEST(MicroTiles, LinesAreCoveredInStepsGrownByTwiceTheirWidth) {
    TTileGrid grid;
    SizeTileGrid(grid, RECT{0, 0, 200, 100});
    // A 100-by-10 slope steps once in y every 10 in x; each point (x, x/10) must fall in some
    // rectangle.
    AddLineToGrid(grid, 0, 0, 100, 10, 1, false);
    const std::vector<RECT> rects = TileRects(grid, false);
    for (int x = 0; x <= 100; ++x) EXPECT_TRUE(Covered(rects, x, x / 10)) << x;

    TTileGrid flat;
    SizeTileGrid(flat, RECT{0, 0, 200, 100});
    AddLineToGrid(flat, 0, 40, 100, 40, 0, false);  // no width, no height: nothing
    EXPECT_TRUE(TileRects(flat, false).empty());
}

// Every pixel of every rectangle and line added, inside the grid's bounds, lies in one of the
// rectangles the grid yields; in exact and whole-tile mode alike.
TEST(MicroTiles, RandomAreasAreAlwaysCovered) {
    // A fixed seed keeps each failing round reproducible.
    std::mt19937 random(20261211);
    for (int round = 0; round < 60; ++round) {
        const int width = 1 + static_cast<int>(random() % 300);
        const int height = 1 + static_cast<int>(random() % 200);
        // Odd rounds use whole-tile mode, even rounds exact mode.
        const bool wholeTiles = round % 2 == 1;
        TTileGrid grid;
        SizeTileGrid(grid, RECT{0, 0, width, height});
        std::vector<std::uint8_t> added(static_cast<std::size_t>(width) * height, 0);
        // Orders the corners and clips to the grid before marking, so reversed or overhanging
        // rectangles count only by their pixels inside.
        auto mark = [&](RECT r) {
            if (r.left > r.right) std::swap(r.left, r.right);
            if (r.top > r.bottom) std::swap(r.top, r.bottom);
            for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, height); ++y)
                for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, width); ++x)
                    added[static_cast<std::size_t>(y) * width + x] = 1;
        };
        // Coordinates run from -40 to limit + 39, so shapes often cross or lie past the edges.
        auto coordinate = [&](int limit) { return static_cast<int>(random() % (limit + 80)) - 40; };
        for (int i = 0; i < 8; ++i) {
            const RECT r{coordinate(width), coordinate(height), coordinate(width), coordinate(height)};
            if (random() % 3 == 0) {
                // A line: its pixels are those of the segment, thickened by its width.
                const int lineWidth = static_cast<int>(random() % 4);
                AddLineToGrid(grid, r.left, r.top, r.right, r.bottom, lineWidth, wholeTiles);
                // The reference walks the longer axis one point per step and marks a square of
                // plus or minus lineWidth around each point; width 0 marks nothing, matching the
                // flat-line check above.
                const int steps = std::max(std::abs(r.right - r.left), std::abs(r.bottom - r.top));
                for (int s = 0; s <= steps; ++s) {
                    // max(steps, 1) avoids dividing by zero when both ends coincide.
                    const int x = r.left + (r.right - r.left) * s / std::max(steps, 1);
                    const int y = r.top + (r.bottom - r.top) * s / std::max(steps, 1);
                    if (lineWidth > 0) mark(RECT{x - lineWidth, y - lineWidth, x + lineWidth, y + lineWidth});
                }
            } else {
                // Corners may come in either order; the grid is expected to cover every pixel mark
                // records.
                AddRectToGrid(grid, r, wholeTiles);
                mark(r);
            }
        }
        const std::vector<RECT> rects = TileRects(grid, wholeTiles);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (added[static_cast<std::size_t>(y) * width + x]) {
                    // ASSERT ends the test at the first uncovered pixel instead of reporting
                    // thousands.
                    ASSERT_TRUE(Covered(rects, x, y)) << "round " << round << " pixel " << x << "," << y;
                }
        // Yielded rectangles must not reach past the grid, even in whole-tile mode, where tiles
        // can extend beyond width and height.
        for (const RECT& r : rects) {
            EXPECT_GE(r.left, 0);
            EXPECT_LE(r.right, width);
            EXPECT_LE(r.bottom, height);
        }
    }
}

TEST(MicroTiles, MergeAndCopyKeepWhatEachGridHeld) {
    TTileGrid a;
    TTileGrid b;
    SizeTileGrid(a, RECT{0, 0, 100, 100});
    SizeTileGrid(b, RECT{0, 0, 100, 100});
    AddRectToGrid(a, RECT{5, 5, 10, 10}, false);
    AddRectToGrid(b, RECT{70, 70, 80, 90}, false);
    // The two rectangles lie in different tiles, so the merged grid yields both unchanged.
    MergeGrid(a, b, false);
    EXPECT_EQ(TileRects(a, false), (std::vector<RECT>{{5, 5, 10, 10}, {70, 70, 80, 90}}));

    TTileGrid copy;
    // The target is initialised before the copy; the copy then yields exactly a's rectangles.
    InitTileGrid(copy);
    CopyTileGrid(copy, a);
    EXPECT_EQ(TileRects(copy, false), TileRects(a, false));

    // A grid without a store never receives tiles from a merge.
    TTileGrid unsized;
    InitTileGrid(unsized);
    MergeGrid(unsized, a, false);
    EXPECT_TRUE(unsized.GridTiles.empty());
}

TEST(MicroTiles, MapFreesGridsOfRemovedLayers) {
    TMicroTilesMap map;
    TLayerCollection collection;
    auto* layer = collection.Add<TCustomLayer>();
    // Adding the same layer again returns the grid already made for it.
    TTileGrid* grid = map.AddLayerGrid(layer);
    EXPECT_EQ(map.AddLayerGrid(layer), grid);
    EXPECT_EQ(map.GridOf(layer), grid);
    // After RemoveKey the layer has no grid, and GridOf throws Exception.
    map.RemoveKey(layer);
    EXPECT_THROW(map.GridOf(layer), Exception);
}

// ---------------------------------------------------------------------------------------------

// The SSE2 variants of the bound routines against the portable ones.
class MicroTilesVariants : public ::testing::Test {
protected:
    void SetUp() override {
        // Without SSE2 there is no second variant to compare, so every test of the fixture is
        // skipped.
        if (!HasFeature(CpuFeatures(), cfSSE2)) GTEST_SKIP() << "the processor has no SSE2: nothing to compare";
        const TFunctionRegistry& registry = *MicroTilesBindings().Registry;
        // Priority 0 for the variant needing exactly SSE2 and NoPriority for every other, so Find
        // returns the SSE2 routine.
        auto sse2Only = [](const TFunctionInfo& v) { return v.Features == FeatureSet(cfSSE2) ? 0 : NoPriority; };
        uniteTile = registry.Find<TUniteTileProc>(idUniteTile, sse2Only);
        uniteGrids = registry.Find<TUniteGridsProc>(idUniteGrids, sse2Only);
        ASSERT_TRUE(uniteTile && uniteGrids);
    }

    // Empty, full and degenerate tiles as often as ordinary ones; arbitrary words now and then.
    TMicroTile RandomTile() {
        // Sides run 0..32, so tile edges at 32 occur.
        auto side = [&] { return static_cast<int>(random() % 33); };
        switch (random() % 6) {
            case 0: return TileEmpty;
            case 1: return TileFull;
            case 2: {
                const int l = side(), t = side();
                // A degenerate tile, either zero-width or zero-height.
                return random() % 2 ? PackTile(l, t, l, side()) : PackTile(l, t, side(), t);
            }
            // An arbitrary bit pattern, not built by PackTile.
            case 3: return static_cast<TMicroTile>(random());
            default: return PackTile(side(), side(), side(), side());
        }
    }

    TTileGrid RandomGrid(int width, int height) {
        TTileGrid grid;
        SizeTileGrid(grid, RECT{0, 0, width, height});
        for (TMicroTile& tile : grid.GridTiles) tile = RandomTile();
        // The used-tile bounds may start up to two tiles past the store and end before they start,
        // an empty span; one grid in eight gets the empty state {Columns, GridRows, 0, 0}.
        const int x1 = static_cast<int>(random() % (grid.Columns + 2));
        const int y1 = static_cast<int>(random() % (grid.GridRows + 2));
        grid.OccupiedTiles = RECT{x1, y1, x1 + static_cast<int>(random() % (grid.Columns + 2)) - 1,
                                  y1 + static_cast<int>(random() % (grid.GridRows + 2)) - 1};
        if (random() % 8 == 0) grid.OccupiedTiles = RECT{grid.Columns, grid.GridRows, 0, 0};
        return grid;
    }

    std::mt19937 random{24};
    TUniteTileProc* uniteTile = nullptr;
    TUniteGridsProc* uniteGrids = nullptr;
};

TEST_F(MicroTilesVariants, BoundAfterThePortableOnes) {
    // Equality with the SSE2 routines shows the bindings prefer them over the portable ones.
    EXPECT_EQ(MicroTilesBindings().Registry->Name(), "B32_MicroTiles bindings");
    EXPECT_EQ(MicroTilesBindings().UniteTile, uniteTile);
    EXPECT_EQ(MicroTilesBindings().UniteGrids, uniteGrids);
}

TEST_F(MicroTilesVariants, UniteTileMatchesPortable) {
    // 200,000 random pairs, each started from the same tile for both routines.
    for (int i = 0; i < 200000; ++i) {
        const TMicroTile start = RandomTile(), value = RandomTile();
        TMicroTile a = start, b = start;
        uniteTile(a, value);
        portable::UniteTile(b, value);
        ASSERT_EQ(a, b) << std::hex << start << " with " << value;
    }
}

// Grids of other sizes than their partner, used areas reaching past the store or empty, and
// row lengths that leave tails after the four-tile steps.
TEST_F(MicroTilesVariants, UniteGridsMatchesPortable) {
    for (int i = 0; i < 3000; ++i) {
        const TTileGrid src = RandomGrid(static_cast<int>(random() % 400), static_cast<int>(random() % 200));
        const TTileGrid dst = RandomGrid(static_cast<int>(random() % 400), static_cast<int>(random() % 200));
        TTileGrid a = dst, b = dst;
        uniteGrids(a, src);
        portable::UniteGrids(b, src);
        // Only the tile stores are compared.
        ASSERT_EQ(a.GridTiles, b.GridTiles) << "case " << i;
    }
}

TEST_F(MicroTilesVariants, ReleasedStoresAreLeftAlone) {
    TTileGrid released = RandomGrid(100, 50);
    released.OccupiedTiles = RECT{0, 0, 4, 2};
    // Releasing the store empties GridTiles while OccupiedTiles still claims tiles 0..4 by 0..2,
    // so uniting has to respect the store, not only the bounds.
    FreeTileStore(released);
    TTileGrid full = RandomGrid(100, 50);
    full.OccupiedTiles = RECT{0, 0, 4, 2};
    const TTileGrid before = full;
    // Both directions are checked for the SSE2 and the portable routine: a released source changes
    // nothing, and a released target stays without a store.
    for (TUniteGridsProc* unite : {uniteGrids, &portable::UniteGrids}) {
        unite(full, released);
        EXPECT_EQ(full.GridTiles, before.GridTiles);
        unite(released, full);
        EXPECT_TRUE(released.GridTiles.empty());
    }
}

// ---------------------------------------------------------------------------------------------

// Virtual time for the library's timers, moved by the test.
class TVirtualTimeSource : public ITimeSource {
public:
    // Milliseconds come from integer division, so they advance only every 1000 microseconds.
    std::int64_t Milliseconds() override { return microseconds / 1000; }
    std::int64_t Microseconds() override { return microseconds; }
    std::int64_t microseconds = 0;
};

// A layer painting one rectangle of its buffer.
class TBoxLayer : public TCustomLayer {
public:
    using TCustomLayer::TCustomLayer;
    // Where the layer paints; tests move it before calling Changed.
    RECT box{10, 10, 20, 20};

protected:
    void Paint(TBitmap32* buffer) override {
        buffer->FillRectClipped(box.left, box.top, box.right, box.bottom, 0xFFFFFFFFu);
    }
};

class RepaintOptimizer : public ::testing::Test {
protected:
    // clock, buffer, invalid and layers are declared before optimizer, so they exist when it takes
    // the buffer and list pointers and when it attaches to the collection.
    RepaintOptimizer() : optimizer(&buffer, &invalid) {
        SetTimeSource(clock);
        buffer.SetSize(100, 50);
        optimizer.AttachLayerCollection(&layers);
    }
    // Removes the fixture's clock as the library's time source once the fixture ends.
    ~RepaintOptimizer() override { SetTimeSource(nullptr); }

    std::vector<RECT> Compute() {
        // Cleared first, so the result holds only this computation's rectangles.
        invalid.Clear();
        optimizer.ComputeInvalidRects();
        std::vector<RECT> rects;
        for (int i = 0; i < invalid.Count(); ++i) rects.push_back(*invalid.Item(i));
        return rects;
    }

    // A full paint (no invalid rectangles) of the given length in microseconds.
    void FullPaint(std::int64_t length) {
        invalid.Clear();
        Paint(length);
    }

    // A paint of the given length in microseconds on the virtual clock.
    void Paint(std::int64_t length) {
        // Advancing the virtual clock between Begin and End makes the paint take exactly length
        // microseconds.
        optimizer.BeginBufferPaint();
        clock->microseconds += length;
        optimizer.EndBufferPaint();
    }

    std::shared_ptr<TVirtualTimeSource> clock = std::make_shared<TVirtualTimeSource>();
    TBitmap32 buffer;
    TRectList invalid;
    TLayerCollection layers;
    TMicroTilesRepaintOptimizer optimizer;
};

TEST_F(RepaintOptimizer, EnablingForcesOneFullRepaint) {
    optimizer.SetEnabled(true);
    // Enabling asks for the whole 100x50 buffer once; after a full paint nothing is pending and
    // the next list is empty.
    EXPECT_EQ(Compute(), (std::vector<RECT>{{0, 0, 100, 50}}));
    FullPaint(100);
    EXPECT_FALSE(optimizer.HasPendingUpdates());
    EXPECT_TRUE(Compute().empty());
}

TEST_F(RepaintOptimizer, ReportedAreasAtEachLevel) {
    optimizer.SetEnabled(true);
    Compute();
    // The full paint of 1000 microseconds is the yardstick partial paints are measured against.
    FullPaint(1000);
    optimizer.NoteAreaUpdate(nullptr, RECT{10, 10, 20, 20}, AreaKindRect);
    EXPECT_EQ(Compute(), (std::vector<RECT>{{10, 10, 20, 20}}));
    Paint(5000);  // slower than the full paint: whole tiles from now on
    EXPECT_EQ(optimizer.Level(), 1);
    clock->microseconds = 0;  // keep the probe time ahead
    optimizer.NoteAreaUpdate(nullptr, RECT{10, 10, 20, 20}, AreaKindRect);
    const std::vector<RECT> rects = Compute();
    ASSERT_EQ(rects.size(), 1u);
    // At level 1 the 10..20 square is widened to its whole tile, 0..32 on both axes.
    EXPECT_EQ(rects[0], (RECT{0, 0, 32, 32}));
}

TEST_F(RepaintOptimizer, ChangedLayersRepaintOldAndNewPlaces) {
    auto* layer = layers.Add<TBoxLayer>();
    optimizer.SetEnabled(true);
    Compute();
    FullPaint(1000);

    layer->box = RECT{60, 30, 70, 40};
    layer->Changed();
    layer->Changed();  // listed once
    std::vector<RECT> rects = Compute();
    ASSERT_EQ(rects.size(), 2u);
    // A changed layer repaints both where it last painted and where it paints now.
    EXPECT_EQ(rects[0], (RECT{10, 10, 20, 20}));
    EXPECT_EQ(rects[1], (RECT{60, 30, 70, 40}));
    // After this paint the layer's last place is {60, 30, 70, 40}.
    Paint(500);

    delete layer;  // what it painted last must be repainted
    rects = Compute();
    EXPECT_EQ(rects, (std::vector<RECT>{{60, 30, 70, 40}}));
}

TEST_F(RepaintOptimizer, ALayerListedAsChangedAndRemovedBeforeThePaintIsForgotten) {
    auto* layer = layers.Add<TBoxLayer>();
    optimizer.SetEnabled(true);
    Compute();
    FullPaint(1000);
    layer->Changed();
    delete layer;
    // Only the place painted before the change remains; the layer's entry in the changed list goes
    // with it.
    EXPECT_EQ(Compute(), (std::vector<RECT>{{10, 10, 20, 20}}));
}

// Clearing the collection repaints where every layer painted last, and adapts afresh from
// exact tiles.
TEST_F(RepaintOptimizer, ClearingTheLayersRepaintsTheirPlacesAndResetsTheLevel) {
    layers.Add<TBoxLayer>();
    layers.Add<TBoxLayer>()->box = RECT{60, 30, 70, 40};
    optimizer.SetEnabled(true);
    Compute();
    FullPaint(1000);
    optimizer.NoteAreaUpdate(nullptr, RECT{1, 1, 2, 2}, AreaKindRect);
    Compute();
    Paint(4000);
    // 4000 microseconds against the 1000-microsecond full paint raised the level to 1.
    ASSERT_EQ(optimizer.Level(), 1);
    layers.Clear();
    // Clearing resets the level at once, before any computation.
    EXPECT_EQ(optimizer.Level(), 0);
    EXPECT_EQ(Compute(), (std::vector<RECT>{{10, 10, 20, 20}, {60, 30, 70, 40}}));
}

TEST_F(RepaintOptimizer, OutlivingCollectionsKeepNoHandlers) {
    TLayerCollection outliving;
    {
        TMicroTilesRepaintOptimizer local(&buffer, &invalid);
        local.AttachLayerCollection(&outliving);
        local.SetEnabled(true);
    }
    // Once the optimizer is gone the outliving collection holds no handlers, so adding a layer
    // calls into nothing destroyed.
    EXPECT_FALSE(outliving.OnListNotify);
    EXPECT_FALSE(outliving.OnLayerUpdated);
    EXPECT_FALSE(outliving.OnAreaUpdated);
    outliving.Add<TBoxLayer>();
}

// The level rises after a slow partial paint and comes down again once the probe time has
// passed: never earlier, and not weeks later either, also when the tick count is near 2^31 ms.
class RepaintOptimizerAdaptation : public RepaintOptimizer, public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(RepaintOptimizerAdaptation, ProbesTheLowerLevelOnTime) {
    // The start time is given in milliseconds; the virtual clock counts microseconds.
    clock->microseconds = GetParam() * 1000;
    optimizer.SetEnabled(true);
    Compute();
    FullPaint(1000);

    // Slow partial paints raise the level to 2; the first probe comes at once (no time set yet).
    optimizer.NoteAreaUpdate(nullptr, RECT{1, 1, 2, 2}, AreaKindRect);
    Compute();
    Paint(4000);
    ASSERT_EQ(optimizer.Level(), 1);
    optimizer.NoteAreaUpdate(nullptr, RECT{1, 1, 2, 2}, AreaKindRect);
    Compute();  // the probe: level 0 for one paint
    ASSERT_EQ(optimizer.Level(), 0);
    Paint(4000);  // slower again: back to 1, next probe a second later
    ASSERT_EQ(optimizer.Level(), 1);
    EXPECT_EQ(optimizer.ProbeInterval(), 1000);
    const std::int64_t probeAt = optimizer.NextProbeTick();
    // Starting at 2^31 - 600 ms, about 9 ms of paints plus the 1000 ms interval put the probe tick
    // near 2^31 + 409, so a 32-bit signed millisecond count would wrap in between; 2^32 - 600 does
    // the same for an unsigned one.
    EXPECT_EQ(probeAt, clock->Milliseconds() + 1000);

    // Before the probe time the level holds.
    clock->microseconds = (probeAt - 1) * 1000;
    optimizer.NoteAreaUpdate(nullptr, RECT{1, 1, 2, 2}, AreaKindRect);
    Compute();
    EXPECT_EQ(optimizer.Level(), 1);
    // Ends the paint begun by this computation without moving the clock.
    Paint(0);

    // Once it has passed, the level comes down.
    clock->microseconds = (probeAt + 1) * 1000;
    optimizer.NoteAreaUpdate(nullptr, RECT{1, 1, 2, 2}, AreaKindRect);
    Compute();
    EXPECT_EQ(optimizer.Level(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ticks, RepaintOptimizerAdaptation,
                         ::testing::Values(std::int64_t{5000}, (std::int64_t{1} << 31) - 600,
                                           (std::int64_t{1} << 32) - 600),
                         [](const ::testing::TestParamInfo<std::int64_t>& info) {
                             // Names the instances by start tick, such as StartAt5000ms.
                             return "StartAt" + std::to_string(info.param) + "ms";
                         });

TEST_F(RepaintOptimizer, LevelTwoDropsPartialListsUntilAProbe) {
    optimizer.SetEnabled(true);
    clock->microseconds = 10'000'000;
    Compute();
    FullPaint(1000);
    for (int i = 0; i < 2; ++i) {
        optimizer.NoteAreaUpdate(nullptr, RECT{1, 1, 2, 2}, AreaKindRect);
        Compute();
        Paint(4000);
    }
    // The first raise left no probe time, so the second computation probed and the slow paint
    // raised again; one more slow paint reaches level 2.
    optimizer.NoteAreaUpdate(nullptr, RECT{1, 1, 2, 2}, AreaKindRect);
    Compute();
    Paint(4000);
    ASSERT_EQ(optimizer.Level(), 2);
    optimizer.NoteAreaUpdate(nullptr, RECT{1, 1, 2, 2}, AreaKindRect);
    // At level 2 a partial update gives no list at all, which the fixture treats as a full paint.
    EXPECT_TRUE(Compute().empty());
}

}  // namespace
}  // namespace parch
