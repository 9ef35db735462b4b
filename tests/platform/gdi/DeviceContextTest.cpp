/*
 * Tests GDI object lifetime and device-context state. The handle tests cover deferred deletion of
 * selected objects, handles that stop resolving after deletion on any thread, per-kind live counts
 * and stock objects. The context tests cover SaveDC and RestoreDC, mode setters, origin mapping,
 * clip regions in logical and device units, the system clip of surface contexts, and whether the
 * kept effective clip equals one rebuilt afresh. The last tests drive DeviceContext's coverage
 * painting directly in device coordinates and check its mixing rule over every coverage level.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "GdiTestSupport.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/PixelView.h"
#include "platform/gdi/Regions.h"

namespace parch {
namespace {

using test::Surface;

// DeleteObject on a selected pen returns true but only marks it. The pen stays usable until
// SelectObject replaces it, and after that the handle resolves to nothing.
TEST(Handles, DeletedSelectedObjectsLiveUntilDeselected) {
    Surface s(2, 1);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ previous = SelectObject(s.dc(), pen);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), OBJ_PEN);  // still selected, still usable
    MoveToEx(s.dc(), 0, 0, nullptr);
    LineTo(s.dc(), 1, 0);
    EXPECT_EQ(s.Color(0, 0), RGB(255, 0, 0));
    SelectObject(s.dc(), previous);
    EXPECT_EQ(GetObjectType(pen), 0u);  // gone now
    EXPECT_FALSE(DeleteObject(pen));
    // Selecting the stale handle fails with null and leaves the context unchanged.
    EXPECT_EQ(SelectObject(s.dc(), pen), nullptr);
}

// Handles resolved over and over must not outlive their object, wherever it is deleted.
TEST(Handles, AHandleResolvedJustBeforeItsObjectGoesNoLongerResolves) {
    // Both branches resolve the brush twice just before deleting it. The thread is joined, so the
    // deletion has finished before the handle is looked up again.
    for (bool elsewhere : {false, true}) {
        HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
        ASSERT_EQ(GetObjectType(brush), OBJ_BRUSH);
        ASSERT_EQ(GetObjectType(brush), OBJ_BRUSH);
        if (elsewhere)
            std::thread([brush] { DeleteObject(brush); }).join();
        else
            DeleteObject(brush);
        EXPECT_EQ(GetObjectType(brush), 0u) << (elsewhere ? "deleted on another thread" : "deleted here");
        EXPECT_FALSE(DeleteObject(brush));
    }
}

// Painting resolves a handful of handles in turn; the one deleted among them must stop resolving
// while the others still do.
TEST(Handles, OneOfSeveralHandlesInTurnGoesAloneWhenDeleted) {
    // Five brushes are resolved in turn for three rounds. Only index 2 is then deleted, and only
    // its handle may stop resolving.
    std::vector<HBRUSH> brushes;
    for (int i = 0; i < 5; ++i) brushes.push_back(CreateSolidBrush(RGB(i, 0, 0)));
    for (int round = 0; round < 3; ++round)
        for (HBRUSH brush : brushes) ASSERT_EQ(GetObjectType(brush), OBJ_BRUSH);
    DeleteObject(brushes[2]);
    for (std::size_t i = 0; i < brushes.size(); ++i) EXPECT_EQ(GetObjectType(brushes[i]), i == 2 ? 0u : OBJ_BRUSH) << i;
    for (std::size_t i = 0; i < brushes.size(); ++i)
        if (i != 2) DeleteObject(brushes[i]);
}

// Contexts on several threads select one pen in and out while it is deleted: it is freed once,
// after the last context let go.
TEST(Handles, AnObjectSelectedOnManyThreadsIsFreedAfterTheLastLetsGo) {
    // The stock black pen is fetched before the counts are taken, so making it on first use
    // happens before the snapshot.
    GetStockObject(BLACK_PEN);
    const GdiObjectCounts before = LiveGdiObjectCounts();
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    std::vector<HDC> contexts(4);
    for (HDC& dc : contexts) {
        dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, pen);
    }
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < contexts.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                SelectObject(contexts[t], GetStockObject(BLACK_PEN));
                SelectObject(contexts[t], pen);
            }
        });
    for (std::thread& thread : threads) thread.join();
    // Every thread ends its loop with the pen selected, so all four contexts still hold it when it
    // is deleted.
    EXPECT_TRUE(DeleteObject(pen));
    for (std::size_t t = 0; t + 1 < contexts.size(); ++t) SelectObject(contexts[t], GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetObjectType(pen), OBJ_PEN);  // the last context still holds it
    SelectObject(contexts.back(), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetObjectType(pen), 0u);
    for (HDC dc : contexts) DeleteDC(dc);
    // Equal counts show the pen and all four contexts were released, with the pen counted down
    // only once.
    EXPECT_EQ(LiveGdiObjectCounts(), before);
}

// Each create raises only its own kind by one. A memory context counts as DeviceContext, and fonts
// are untouched.
TEST(Handles, LiveCountsFollowEachKindUntilTheObjectIsReallyFreed) {
    auto live = [](GdiObjectKind kind) { return LiveGdiObjectCount(kind); };
    GetStockObject(BLACK_PEN);  // stock objects made on first use never count
    GdiObjectCounts before = LiveGdiObjectCounts();

    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    HRGN region = CreateRectRgn(0, 0, 4, 4);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(live(GdiObjectKind::Pen), before[size_t(GdiObjectKind::Pen)] + 1);
    EXPECT_EQ(live(GdiObjectKind::Brush), before[size_t(GdiObjectKind::Brush)] + 1);
    EXPECT_EQ(live(GdiObjectKind::Region), before[size_t(GdiObjectKind::Region)] + 1);
    EXPECT_EQ(live(GdiObjectKind::DeviceContext), before[size_t(GdiObjectKind::DeviceContext)] + 1);
    EXPECT_EQ(live(GdiObjectKind::Font), before[size_t(GdiObjectKind::Font)]);

    HGDIOBJ previous = SelectObject(dc, pen);
    DeleteObject(pen);  // waits for the selection: still alive, still counted
    EXPECT_EQ(live(GdiObjectKind::Pen), before[size_t(GdiObjectKind::Pen)] + 1);
    SelectObject(dc, previous);
    EXPECT_FALSE(DeleteObject(pen));  // already gone: no second decrement
    // Deleting a stock brush must change no count.
    DeleteObject(GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
    DeleteObject(region);
    DeleteDC(dc);
    // The pen's count dropped when it was deselected. The failed second delete and the stock
    // deletion changed nothing, so every kind returns to its start.
    EXPECT_EQ(LiveGdiObjectCounts(), before);
}

// Stock objects report success on deletion yet stay alive and answer GetObject.
TEST(Handles, StockObjectsSurviveDeletionAndDescribeThemselves) {
    HGDIOBJ brush = GetStockObject(WHITE_BRUSH);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(GetObjectType(brush), OBJ_BRUSH);
    LOGBRUSH lb;
    EXPECT_EQ(GetObject(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(255, 255, 255));
    // Indices 9 and -1 are refused with null.
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(GetStockObject(-1), nullptr);
    LOGPEN lp;
    HPEN pen = CreatePen(PS_DASH, 0, RGB(1, 2, 3));
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, PS_DASH);
    // A width of 0 is reported as 1.
    EXPECT_EQ(lp.lopnWidth.x, 1);
    // A buffer of 2 bytes is too small for LOGPEN, so nothing is copied and 0 is returned.
    EXPECT_EQ(GetObject(pen, 2, &lp), 0);
    DeleteObject(pen);
}

// The surface's bitmap is already selected into its own context, so selecting it into another
// fails and it stays where it was.
TEST(Handles, ABitmapLivesInOneContextAtATime) {
    Surface s(2, 2);
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, s.bitmap()), nullptr);
    EXPECT_EQ(GetCurrentObject(s.dc(), OBJ_BITMAP), s.bitmap());
    DeleteDC(other);
    EXPECT_EQ(GetObjectType(other), 0u);
    EXPECT_FALSE(DeleteDC(other));
}

// SaveDC numbers levels from 1. RestoreDC(-1) pops the latest level, and a positive level returns
// to the state saved at that level, dropping it and every later one.
TEST(DeviceContext, SaveAndRestoreBringBackTheWholeState) {
    Surface s(4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    SetTextColor(s.dc(), RGB(9, 9, 9));
    const int first = SaveDC(s.dc());
    EXPECT_EQ(first, 1);
    SelectObject(s.dc(), brush);
    SetViewportOrgEx(s.dc(), 2, 3, nullptr);
    IntersectClipRect(s.dc(), 0, 0, 1, 1);
    SetTextColor(s.dc(), RGB(8, 8, 8));
    SetBkMode(s.dc(), TRANSPARENT);
    SetROP2(s.dc(), R2_XORPEN);
    EXPECT_EQ(SaveDC(s.dc()), 2);
    SetTextColor(s.dc(), RGB(7, 7, 7));
    EXPECT_TRUE(RestoreDC(s.dc(), -1));
    EXPECT_EQ(GetTextColor(s.dc()), RGB(8, 8, 8));
    // Restoring to level 1 brings back the state from before the first save: text colour 9, opaque
    // background, copy pen mode, zero origin, no clip and the stock white brush.
    EXPECT_TRUE(RestoreDC(s.dc(), first));
    EXPECT_EQ(GetTextColor(s.dc()), RGB(9, 9, 9));
    EXPECT_EQ(GetBkMode(s.dc()), OPAQUE);
    EXPECT_EQ(GetROP2(s.dc()), R2_COPYPEN);
    POINT origin;
    GetViewportOrgEx(s.dc(), &origin);
    EXPECT_EQ(origin, (POINT{0, 0}));
    RECT box;
    EXPECT_EQ(GetClipBox(s.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 4, 4}));
    EXPECT_EQ(GetCurrentObject(s.dc(), OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_FALSE(RestoreDC(s.dc(), 1));  // already popped
    EXPECT_FALSE(RestoreDC(s.dc(), 0));
    // The brush was retained by the saved state and is free to delete now.
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(GetObjectType(brush), 0u);
}

// Refused setters return 0 and keep the old value. SetStretchBltMode returns the previous mode,
// whose default is BLACKONWHITE.
TEST(DeviceContext, InvalidModesAreRefusedAndKeepThePreviousValue) {
    Surface s(1, 1);
    EXPECT_EQ(SetBkMode(s.dc(), 5), 0);
    EXPECT_EQ(GetBkMode(s.dc()), OPAQUE);
    EXPECT_EQ(SetROP2(s.dc(), 0), 0);
    EXPECT_EQ(SetStretchBltMode(s.dc(), HALFTONE), BLACKONWHITE);
    EXPECT_EQ(GetStretchBltMode(s.dc()), HALFTONE);
    EXPECT_EQ(SetTextColor(nullptr, 0), CLR_INVALID);
}

// Device = logical - window origin + viewport origin. The viewport is (1, 2) offset by (1, 1), so
// (10, 20) maps to (10 - 10 + 2, 20 - 20 + 3) = (2, 3), and DPtoLP inverts it.
TEST(DeviceContext, OriginsMapPointsBothWays) {
    Surface s(1, 1);
    SetWindowOrgEx(s.dc(), 10, 20, nullptr);
    SetViewportOrgEx(s.dc(), 1, 2, nullptr);
    OffsetViewportOrgEx(s.dc(), 1, 1, nullptr);
    POINT p[1] = {{10, 20}};
    LPtoDP(s.dc(), p, 1);
    EXPECT_EQ(p[0], (POINT{2, 3}));
    DPtoLP(s.dc(), p, 1);
    EXPECT_EQ(p[0], (POINT{10, 20}));
}

// With window origin 5, logical x 5 to 8 is device x 0 to 3. GetClipRgn answers in device units,
// GetClipBox in logical units.
TEST(DeviceContext, ClipRegionIsReportedInDeviceAndBoxInLogicalUnits) {
    Surface s(10, 10);
    SetWindowOrgEx(s.dc(), 5, 0, nullptr);
    EXPECT_EQ(IntersectClipRect(s.dc(), 5, 0, 8, 4), SIMPLEREGION);
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(s.dc(), copy), 1);
    RECT box;
    GetRgnBox(copy, &box);
    EXPECT_EQ(box, (RECT{0, 0, 3, 4}));
    GetClipBox(s.dc(), &box);
    EXPECT_EQ(box, (RECT{5, 0, 8, 4}));
    EXPECT_TRUE(PtVisible(s.dc(), 7, 3));
    // Right edges are exclusive, so logical x 8 lies outside.
    EXPECT_FALSE(PtVisible(s.dc(), 8, 3));
    // Excluding a rectangle larger than the clip leaves it empty.
    EXPECT_EQ(ExcludeClipRect(s.dc(), 0, 0, 100, 100), NULLREGION);
    SelectClipRgn(s.dc(), nullptr);
    // With no clip selected, GetClipRgn returns 0.
    EXPECT_EQ(GetClipRgn(s.dc(), copy), 0);
    // A null region is refused with RGN_AND.
    EXPECT_EQ(ExtSelectClipRgn(s.dc(), nullptr, RGN_AND), ERROR);
    DeleteObject(copy);
}

// A surface context draws into the screen bitmap shifted by its origin (2, 1). Its system clip,
// given relative to that origin, covers three pixels of one row. The oversized fill therefore
// marks only columns 2 to 4 of row 1.
TEST(DeviceContext, SurfaceContextsDrawAtTheirOriginInsideTheSystemClip) {
    Surface screen(6, 3);
    screen.Fill(RGB(255, 255, 255));
    HDC window = CreateSurfaceDC(screen.bitmap(), POINT{2, 1});
    ResolveHandle(window)->SetSystemClip(RegionRects(RECT{0, 0, 3, 1}));
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    const RECT all{-5, -5, 20, 20};
    FillRect(window, &all, black);
    EXPECT_EQ(screen.Picture(RGB(0, 0, 0)), test::Rows({"......", "..###.", "......"}));
    // Removing the context's own clip never lifts the system clip.
    SelectClipRgn(window, nullptr);
    RECT box;
    GetClipBox(window, &box);
    EXPECT_EQ(box, (RECT{0, 0, 3, 1}));
    DeleteObject(black);
    DeleteDC(window);
}

// Clip changes narrow the kept effective clip, and a restore brings back the one saved: after
// every step it must equal the clip built from scratch.
TEST(DeviceContext, KeptEffectiveClipEqualsTheOneBuiltAfresh) {
    // Both contexts run the same steps: a surface context at (3, 2) with an L-shaped system clip,
    // and a memory context on a 40 x 30 bitmap. The steps mix rectangles, an elliptic region,
    // origin moves and save levels.
    Surface screen(40, 30);
    HBITMAP big = CreateBitmap(40, 30, 1, 32, nullptr);
    HBITMAP small = CreateBitmap(8, 8, 1, 32, nullptr);
    HDC dc = CreateSurfaceDC(screen.bitmap(), POINT{3, 2});
    ResolveHandle(dc)->SetSystemClip(RegionRects::FromRects({RECT{0, 0, 30, 10}, RECT{5, 10, 25, 25}}));
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ oldBitmap = SelectObject(memory, big);
    ASSERT_NE(oldBitmap, nullptr);
    HRGN ellipse = CreateEllipticRgn(2, 2, 20, 18);
    struct Step {
        const char* what;
        std::function<void(HDC)> apply;
    };
    int saved = 0;
    const Step steps[] = {
        {"exclude", [](HDC h) { ExcludeClipRect(h, 4, 4, 9, 8); }},
        {"save", [&](HDC h) { saved = SaveDC(h); }},
        {"intersect", [](HDC h) { IntersectClipRect(h, 1, 1, 22, 20); }},
        {"moved origin",
         [](HDC h) {
             SetViewportOrgEx(h, 2, 1, nullptr);
             ExcludeClipRect(h, 0, 0, 3, 3);
         }},
        {"region and", [&](HDC h) { ExtSelectClipRgn(h, ellipse, RGN_AND); }},
        {"region or", [&](HDC h) { ExtSelectClipRgn(h, ellipse, RGN_OR); }},
        {"restore", [&](HDC h) { RestoreDC(h, saved); }},
        {"save again", [&](HDC h) { saved = SaveDC(h); }},
        {"region xor", [&](HDC h) { ExtSelectClipRgn(h, ellipse, RGN_XOR); }},
        {"offset", [](HDC h) { OffsetClipRgn(h, 3, -2); }},
        {"restore again", [&](HDC h) { RestoreDC(h, saved); }},
        {"clip removed", [](HDC h) { SelectClipRgn(h, nullptr); }},
        {"exclude last", [](HDC h) { ExcludeClipRect(h, 10, 0, 12, 30); }},
    };
    // The steps share one saved level, so each context restores its own level from its own save.
    for (HDC h : {dc, memory}) {
        for (const Step& step : steps) {
            step.apply(h);
            DeviceContext& context = *ResolveHandle(h);
            // kept is the clip the context carried through the step. ClipChanged is then called so
            // the next EffectiveClip is built afresh, and the two must be equal.
            const RegionRects kept = context.EffectiveClip();
            context.ClipChanged();
            EXPECT_EQ(context.EffectiveClip(), kept) << step.what << (h == dc ? " (surface)" : " (memory)");
        }
    }
    // A bitmap selected between save and restore: the restored clip is that of the old bitmap.
    const int beforeSmall = SaveDC(memory);
    ExcludeClipRect(memory, 0, 0, 2, 2);
    ASSERT_NE(SelectObject(memory, small), nullptr);
    RestoreDC(memory, beforeSmall);
    EXPECT_EQ(ResolveHandle(memory)->EffectiveClip().Bounds(), (RECT{0, 0, 40, 30}));
    // The big bitmap is put back before the two bitmaps are deleted.
    SelectObject(memory, oldBitmap);
    DeleteObject(big);
    DeleteObject(small);
    DeleteObject(ellipse);
    DeleteDC(memory);
    DeleteDC(dc);
}

// Excluding many rectangles at once leaves the clip, the answer and the effective clip that
// excluding them one by one leaves, whatever clip and origin the context had.
TEST(DeviceContext, ExcludingManyRectanglesEqualsExcludingEachInTurn) {
    // Each case combines a rectangle list, whether a clip rectangle is set first, and a viewport
    // origin, so excluded rectangles are mapped from logical units.
    struct Case {
        const char* what;
        std::vector<RECT> rects;
        bool clipFirst;
        POINT origin;
    };
    const Case cases[] = {
        {"nothing", {}, true, {0, 0}},
        {"overlapping", {{2, 2, 8, 6}, {5, 4, 12, 9}, {6, 5, 7, 6}}, false, {0, 0}},
        {"partly outside", {{-4, -4, 3, 3}, {10, 0, 40, 2}}, true, {0, 0}},
        {"empty only, no clip yet", {{5, 5, 5, 9}}, false, {0, 0}},
        {"moved origin", {{0, 0, 3, 3}, {4, 1, 6, 12}}, true, {3, -2}},
        {"everything", {{0, 0, 8, 14}, {8, 0, 16, 14}}, false, {0, 0}},
    };
    for (const Case& c : cases) {
        Surface one(16, 14), all(16, 14);
        for (HDC dc : {one.dc(), all.dc()}) {
            SetViewportOrgEx(dc, c.origin.x, c.origin.y, nullptr);
            if (c.clipFirst) IntersectClipRect(dc, 1, 1, 14, 12);
        }
        int expected = ERROR;
        // With no rectangles, ExcludeClipRects must report the region kind the context already
        // has, which GetClipBox returns.
        if (c.rects.empty()) {
            RECT box;
            expected = GetClipBox(one.dc(), &box);
        }
        // The one-by-one answer is that of the last ExcludeClipRect, which describes the final
        // clip.
        for (const RECT& r : c.rects) expected = ExcludeClipRect(one.dc(), r.left, r.top, r.right, r.bottom);
        EXPECT_EQ(ExcludeClipRects(all.dc(), c.rects), expected) << c.what;
        HRGN a = CreateRectRgn(0, 0, 0, 0), b = CreateRectRgn(0, 0, 0, 0);
        // Both the return value (1 with a clip, 0 without) and the region itself must match, and
        // so must the effective clip.
        EXPECT_EQ(GetClipRgn(all.dc(), b), GetClipRgn(one.dc(), a)) << c.what;
        EXPECT_TRUE(EqualRgn(a, b)) << c.what;
        EXPECT_EQ(ResolveHandle(all.dc())->EffectiveClip(), ResolveHandle(one.dc())->EffectiveClip()) << c.what;
        DeleteObject(a);
        DeleteObject(b);
    }
}

// A fresh memory context holds a one-bit bitmap, so its compatible bitmaps are monochrome. A
// surface's context gives 32-bit ones.
TEST(DeviceContext, CompatibleBitmapsOfAFreshMemoryContextAreMonochrome) {
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateCompatibleBitmap(memory, 4, 4);
    BITMAP bm;
    GetObject(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    Surface s(1, 1);
    HBITMAP colour = CreateCompatibleBitmap(s.dc(), 4, 4);
    GetObject(colour, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // The compatible bitmap is not a DIB section: it exposes no bits, and asking for a DIBSECTION
    // fills only the BITMAP part.
    EXPECT_EQ(bm.bmBits, nullptr);
    DIBSECTION ds;
    EXPECT_EQ(GetObject(colour, sizeof ds, &ds), static_cast<int>(sizeof(BITMAP)));
    DeleteObject(mono);
    DeleteObject(colour);
    DeleteDC(memory);
}

}  // namespace
}  // namespace parch

namespace parch {
namespace {

TEST(DeviceContext, CoverageMasksMixTheInkThroughBothClips) {
    test::Surface s(4, 1);
    for (int x = 0; x < 4; ++x) s.SetValue(x, 0, 0xFF000000);  // opaque black
    SetViewportOrgEx(s.dc(), 5, 5, nullptr);                   // services take device coordinates
    ExcludeClipRect(s.dc(), -5 + 3, -5, -5 + 4, -4);           // device column 3 is clipped away
    const BYTE coverage[4] = {0, 128, 255, 255};
    DeviceContext* dc = ResolveHandle(s.dc());
    const RECT extra{0, 0, 4, 1};
    // Coverage 128 moves black towards (200, 100, 0): (200 * 128 + 127) / 255 = 100 and (100 * 128
    // + 127) / 255 = 50, giving 0x643200. Covered pixels get alpha 0.
    dc->PaintCoverage(0, 0, CoverageMask{coverage, 4, 1, 4}, RGB(200, 100, 0), &extra);
    EXPECT_EQ(s.Value(0, 0), 0xFF000000u);  // no coverage: untouched, alpha kept
    EXPECT_EQ(s.Value(1, 0), 0x00643200u);  // half way to the ink, alpha cleared
    EXPECT_EQ(s.Value(2, 0), 0x00C86400u);
    EXPECT_EQ(s.Value(3, 0), 0xFF000000u);  // clipped
    const RECT narrow{0, 0, 1, 1};
    // The mask starts at the two full-coverage bytes, but the extra clip admits only device (0,
    // 0), so pixel 1 keeps its earlier mix.
    dc->PaintCoverage(0, 0, CoverageMask{coverage + 2, 2, 1, 2}, RGB(0, 0, 255), &narrow);
    EXPECT_EQ(s.Value(0, 0), 0x000000FFu);
    EXPECT_EQ(s.Value(1, 0), 0x00643200u);
    // The fill is cut by both the extra clip and the context's clip, so column 3 stays black.
    dc->FillDeviceRect(RECT{-10, -10, 10, 10}, RGB(1, 2, 3), &extra);
    EXPECT_EQ(s.Value(2, 0), 0x00010203u);
    EXPECT_EQ(s.Value(3, 0), 0xFF000000u);

    // Palette targets take the ink where coverage reaches half.
    test::Surface p(2, 1, 8, true, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}});
    const BYTE half[2] = {127, 128};
    // On a palette target, coverage 127 leaves index 0 and 128 writes the ink's index 1.
    ResolveHandle(p.dc())->PaintCoverage(0, 0, CoverageMask{half, 2, 1, 2}, RGB(255, 255, 255));
    EXPECT_EQ(p.Value(0, 0), 0u);
    EXPECT_EQ(p.Value(1, 0), 1u);
}

}  // namespace
}  // namespace parch

namespace parch {
namespace {

// The mixing rule, written out: `from` moves towards `to` by coverage / 255, rounded half away.
int ExpectedMix(int from, int to, int coverage) {
    // Adding ±127 before truncating towards zero rounds half away. Example: 0 to 200 at 128 gives
    // (25600 + 127) / 255 = 100, and 200 to 0 at 128 gives 200 - 100 = 100.
    return from + ((to - from) * coverage + (to > from ? 127 : -127)) / 255;
}

// Every coverage level over every channel value towards every ink value, on both direct
// layouts: row y starts from channel values (y, 255 - y, 7y mod 256), column 16 + c has
// coverage c after sixteen empty columns (then a run of full coverage), and the three inks of
// draw k are k, k + 85, k + 170, so together the channels meet each (from, to, coverage) triple.
TEST(DeviceContext, CoverageMixesEveryLevelByTheRoundedRule) {
    // The mask is 284 columns: 16 empty, 256 ramping 0 to 255, then 12 full. It starts at x 3 in a
    // 289-wide surface, so columns outside it must stay untouched.
    constexpr int kBlank = 16, kFull = 12, kMaskWidth = kBlank + 256 + kFull, kLeft = 3;
    auto coverageAt = [](int maskX) { return maskX < kBlank ? 0 : std::min(maskX - kBlank, 255); };
    std::vector<BYTE> mask(static_cast<size_t>(kMaskWidth) * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < kMaskWidth; ++x)
            mask[static_cast<size_t>(y) * kMaskWidth + x] = static_cast<BYTE>(coverageAt(x));
    auto start = [](int y, int channel) {
        // Channel 3 exists only in 32-bit pixels. Its start 0x80 | y is never 0, so clearing it to
        // 0 under coverage is visible.
        const int values[4] = {y, 255 - y, (7 * y) & 0xFF, 0x80 | y};
        return values[channel];
    };
    for (int bits : {32, 24}) {
        const int bytes = bits / 8;
        test::Surface s(kLeft + kMaskWidth + 2, 256, bits);
        const PixelView view = PixelView::Of(s.pixels());
        DeviceContext* dc = ResolveHandle(s.dc());
        // The surface is refilled before every draw because each draw changes the pixels. k runs
        // to 85, so the inks reach 85, 170 and 255.
        for (int k = 0; k <= 85; ++k) {
            for (int y = 0; y < 256; ++y) {
                BYTE* row = view.Row(y);
                for (int x = 0; x < s.width(); ++x)
                    for (int c = 0; c < bytes; ++c) row[x * bytes + c] = static_cast<BYTE>(start(y, c));
            }
            const int ink[3] = {k, k + 85, k + 170};  // blue, green, red as stored
            // RGB takes red first, so the inks are passed in reverse to land in stored blue,
            // green, red order.
            dc->PaintCoverage(kLeft, 0, CoverageMask{mask.data(), kMaskWidth, 256, kMaskWidth},
                              RGB(ink[2], ink[1], ink[0]));
            for (int y = 0; y < 256; ++y) {
                const BYTE* row = view.Row(y);
                for (int x = 0; x < s.width(); ++x) {
                    const int coverage = x >= kLeft && x < kLeft + kMaskWidth ? coverageAt(x - kLeft) : 0;
                    for (int c = 0; c < bytes; ++c) {
                        // Uncovered pixels keep their start value. Covered pixels get alpha 0 and
                        // each colour channel follows ExpectedMix. FAIL() stops the test at the
                        // first mismatch.
                        const int expected = coverage == 0 ? start(y, c)
                                             : c == 3      ? 0
                                                           : ExpectedMix(start(y, c), ink[c], coverage);
                        // Checked without a macro per channel: there are millions.
                        if (row[x * bytes + c] != expected)
                            FAIL() << bits << " bits, ink " << (c < 3 ? ink[c] : 0) << ", from " << start(y, c)
                                   << ", coverage " << coverage << ", channel " << c << ": " << int{row[x * bytes + c]}
                                   << " not " << expected;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace parch
