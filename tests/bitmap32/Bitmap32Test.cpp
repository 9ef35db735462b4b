/*
 * Checks the 32-bit bitmap and its storage back ends through what they do: float to 16.16
 * conversion, sizing and the change, resize and area notifications, clipping and wrapped reads,
 * measuring mode, update suppression, and the reference counts that keep a back end alive while a
 * bitmap or a caller holds it. The back-end cases switch a bitmap between memory, graphics-layer
 * and a local pixel-less back end. They check that size and pixels carry over, or stay as they
 * were when the switch throws. Text and paint services are reached through BackendAs, and both
 * what they report and what they draw are checked.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "bitmap32/Bitmap32.h"
#include "bitmap32/Bitmap32Backends.h"
#include "bitmap32/Bitmap32Containers.h"
#include "framework/graphics/Bitmap.h"
#include "platform/gdi/SystemColors.h"

namespace parch {
namespace {

// Counts a bitmap's notifications and keeps every reported area in arrival order, so a case can
// check both whether and where a change was announced.
struct CoreEvents {
    int changes = 0;
    int resizes = 0;
    std::vector<RECT> areas;

    // Replaces any handlers already set; the lambdas hold this pointer, not copies of the
    // counters.
    void Watch(TCustomBitmap32& bitmap) {
        bitmap.OnChange = [this](TObject*) { ++changes; };
        bitmap.OnResize = [this](TObject*) { ++resizes; };
        bitmap.OnAreaChanged = [this](TObject*, const RECT& area, std::uint32_t) { areas.push_back(area); };
    }
};

// Numbers round to the nearest 1/65536; those past the 16.16 range are held at its ends, not
// wrapped to the other sign.
TEST(Bitmap32, FloatsBecomeFixedPointHeldToItsRange) {
    // Worked values: 1.5 × 65536 = 98304 = 0x18000; 32767 is the largest whole number that fits;
    // 40000 lies past the top of the range and is held at 2147483647, as is infinity; NaN gives 0.
    const struct {
        float Value;
        TFixed Expected;
    } cases[] = {
        {1.5f, 0x18000},
        {-1.5f, -0x18000},
        {0.25f, 0x4000},
        {32767.0f, 0x7FFF0000},
        {40000.0f, 2147483647},
        {-40000.0f, -2147483647 - 1},
        {std::numeric_limits<float>::infinity(), 2147483647},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    // Streaming the input names the failing case in the message.
    for (const auto& c : cases) EXPECT_EQ(ToFixed(c.Value), c.Expected) << c.Value;
}

// The plain bitmap fills new pixels with opaque black and uses the memory back end; TBitmap32
// starts all zero, uses the GDI back end and has a non-null Handle once sized.
TEST(Bitmap32, FreshBitmapsStartBlackOnMemoryAndTransparentOnGdi) {
    TCustomBitmap32 memory;
    memory.SetSize(2, 2);
    TBitmap32 gdi;
    gdi.SetSize(2, 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(memory.Bits()[i], 0xFF000000u);
        EXPECT_EQ(gdi.Bits()[i], 0x00000000u);
    }
    EXPECT_NE(dynamic_cast<TMemoryBackend*>(memory.Backend()), nullptr);
    EXPECT_NE(dynamic_cast<TGDIBackend*>(gdi.Backend()), nullptr);
    EXPECT_NE(gdi.Handle(), nullptr);
}

TEST(Bitmap32, SizingRulesAndNotifications) {
    TCustomBitmap32 bitmap;
    CoreEvents events;
    events.Watch(bitmap);

    // A negative width is held at 0; the call still reports a change and one resize, and with one
    // side 0 the bitmap is empty and has no pixel memory.
    EXPECT_TRUE(bitmap.SetSize(-5, 10));
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 10);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.Bits(), nullptr);
    EXPECT_EQ(events.resizes, 1);

    bitmap.SetSize(4, 3);
    const int changes = events.changes;
    // Setting the size the bitmap already has returns false and fires no change; the clip still
    // spans the whole bounds.
    EXPECT_FALSE(bitmap.SetSize(4, 3));
    EXPECT_EQ(events.changes, changes);
    EXPECT_TRUE(EqualRect(bitmap.ClipArea(), bitmap.BoundsRect()));

    bitmap.Delete();
    const int beforeClear = events.changes;
    bitmap.Clear(0xFF123456u);  // empty: nothing, not even a notification
    EXPECT_EQ(events.changes, beforeClear);
}

// Each of the two SetSize calls must report a handle change, hence at least 2, and the clip set
// between them is dropped: it becomes the new bounds and ClipActive turns false.
TEST(Bitmap32, ResizingAGdiBitmapReportsTheNewHandleAndResetsTheClip) {
    TBitmap32 bitmap;
    int handleChanges = 0;
    bitmap.OnHandleChanged = [&](TObject*) { ++handleChanges; };
    bitmap.SetSize(10, 10);
    bitmap.SetClipArea(RECT{2, 2, 5, 5});
    EXPECT_TRUE(bitmap.ClipActive());
    bitmap.SetSize(20, 8);
    EXPECT_GE(handleChanges, 2);
    EXPECT_TRUE(EqualRect(bitmap.ClipArea(), (RECT{0, 0, 20, 8})));
    EXPECT_FALSE(bitmap.ClipActive());
}

// Clear with a clip fills only the clip {1,1,3,3}, so pixels x 1..2, y 1..2 turn white and the
// rest stay black.
TEST(Bitmap32, ClearAndFillsRespectTheClipAndReportTheirAreas) {
    TCustomBitmap32 bitmap;
    bitmap.SetSize(6, 4);
    bitmap.Clear(0xFF000000u);
    bitmap.SetClipArea(RECT{1, 1, 3, 3});
    bitmap.Clear(0xFFFFFFFFu);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(bitmap.GetPixel(x, y), (x >= 1 && x < 3 && y >= 1 && y < 3) ? 0xFFFFFFFFu : 0xFF000000u);

    CoreEvents events;
    events.Watch(bitmap);
    // No pixel changes, yet one area notification still arrives.
    bitmap.FillRectClipped(4, 0, 6, 4, 0xFF00FF00u);  // outside the clip
    ASSERT_EQ(events.areas.size(), 1u);
    EXPECT_EQ(bitmap.GetPixel(4, 0), 0xFF000000u);

    events.areas.clear();
    bitmap.FillRectClipped(0, 0, 2, 2, 0xFF00FF00u);  // overlaps: cut, filled, reported twice
    ASSERT_EQ(events.areas.size(), 2u);
    // {0,0,2,2} cut by the clip {1,1,3,3} leaves only pixel (1,1), and the first report is that
    // cut rectangle.
    EXPECT_EQ(events.areas[0], (RECT{1, 1, 2, 2}));
    EXPECT_EQ(bitmap.GetPixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(bitmap.GetPixel(0, 0), 0xFF000000u);
}

// Between StartMeasuring and StopMeasuring, drawing calls only report their areas to the callback:
// the pixel stays black, OnChange never fires, and each of the three calls reports once.
TEST(Bitmap32, MeasuringReportsAreasButLeavesPixelsAlone) {
    TCustomBitmap32 bitmap;
    bitmap.SetSize(4, 4);
    bitmap.Clear(0xFF000000u);
    int changes = 0;
    bitmap.OnChange = [&](TObject*) { ++changes; };
    std::vector<RECT> measured;
    bitmap.StartMeasuring([&](TObject*, const RECT& area, std::uint32_t) { measured.push_back(area); });
    bitmap.Clear(0xFFFFFFFFu);
    bitmap.FillRectClipped(0, 0, 2, 2, 0xFFFFFFFFu);
    bitmap.MakeOpaque(0x10);
    bitmap.StopMeasuring();
    EXPECT_EQ(bitmap.GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(measured.size(), 3u);
}

// BeginUpdate and EndUpdate silence notifications while the pixels still change, and EndUpdate
// replays nothing that was held back.
TEST(Bitmap32, UpdatesSuppressNotificationsWithoutQueueing) {
    TCustomBitmap32 bitmap;
    bitmap.SetSize(2, 2);
    CoreEvents events;
    events.Watch(bitmap);
    bitmap.BeginUpdate();
    bitmap.Clear(0xFF112233u);
    bitmap.SetDrawMode(dmBlend);
    bitmap.EndUpdate();
    EXPECT_EQ(events.changes, 0);
    EXPECT_TRUE(events.areas.empty());
    EXPECT_EQ(bitmap.GetPixel(1, 1), 0xFF112233u);
}

// Each pixel holds its row in bits 8..15 and its column in bits 0..7, so a read shows which pixel
// it came from.
TEST(Bitmap32, ClippedAndWrappedReads) {
    TCustomBitmap32 bitmap;
    bitmap.SetSize(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) bitmap.SetPixel(x, y, static_cast<TColor32>(0xFF000000u | (y << 8) | x));
    bitmap.SetOuterColor(0x12345678u);
    bitmap.SetClipArea(RECT{1, 0, 3, 3});
    // A clipped read outside the clip columns 1..2 returns the outer colour.
    EXPECT_EQ(bitmap.GetPixelClipped(0, 0), 0x12345678u);
    EXPECT_EQ(bitmap.GetPixelClipped(2, 2), 0xFF000202u);

    // Wrapped reads wrap over the clip, not the bitmap: repeating maps x = 3 to column 1,
    // mirroring maps x = 3 to 2 and y = -1 to 0, and clamping holds (-7, 9) at (1, 2).
    bitmap.SetWrapMode(wmRepeat);
    EXPECT_EQ(bitmap.GetPixelWrapped(3, 1), 0xFF000101u);  // columns 1..2 repeat
    bitmap.SetWrapMode(wmMirror);
    EXPECT_EQ(bitmap.GetPixelWrapped(3, -1), 0xFF000002u);  // mirrored at both edges
    bitmap.SetWrapMode(wmClamp);
    EXPECT_EQ(bitmap.GetPixelWrapped(-7, 9), 0xFF000201u);

    bitmap.SetClipArea(RECT{5, 5, 9, 9});  // outside the bitmap: an empty clip reads nothing
    EXPECT_TRUE(IsRectEmpty(bitmap.ClipArea()));
    // With an empty clip, even a wrapped read falls back to the outer colour.
    EXPECT_EQ(bitmap.GetPixelWrapped(0, 0), 0x12345678u);
}

TEST(Bitmap32, SystemColoursResolveToOpaquePixels) {
    // A COLORREF holds red in its low byte; the expected value swaps red and blue and adds full
    // alpha, so a system colour converts like a plain RGB one.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const TColor32 expected = 0xFF000000u | ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
    EXPECT_EQ(ToColor32(clBtnFace), expected);
    EXPECT_EQ(ToColor32(clRed), 0xFFFF0000u);
}

// Neither an unknown name nor an empty one changes the current resampler.
TEST(Bitmap32, UnknownResamplerNamesAreIgnored) {
    TCustomBitmap32 bitmap;
    const std::string before = bitmap.ResamplerClassName();
    bitmap.SetResamplerClassName("TNoSuchResampler");
    bitmap.SetResamplerClassName("");
    EXPECT_EQ(bitmap.ResamplerClassName(), before);
}

// ---------------------------------------------------------------------------------------------

TEST(Bitmap32Backends, ADetachedBackendOutlivesItsBitmapUntilReleased) {
    // DetachBackend gives the caller a reference of its own: two while the bitmap lives, one with
    // no owner once it is destroyed. Release then returns 0, and kept must not be used afterwards.
    TCustomBackend* kept = nullptr;
    {
        TCustomBitmap32 bitmap;
        bitmap.SetSize(3, 3);
        bitmap.Clear(0xFF445566u);
        kept = bitmap.DetachBackend();
        EXPECT_EQ(kept->ReferenceCount(), 2);
    }
    EXPECT_EQ(kept->ReferenceCount(), 1);
    EXPECT_EQ(kept->Owner(), nullptr);
    EXPECT_EQ(kept->Release(), 0);
}

// A back end belongs to the references held on it: freeing one that a bitmap still uses is
// refused (it cannot even be deleted directly), and the bitmap keeps working on it.
static_assert(!std::is_destructible_v<TMemoryBackend> && !std::is_destructible_v<TGDIBackend>);

TEST(Bitmap32Backends, FreeingABackendWithReferencesHeldIsRefusedAndKeepsIt) {
    // Same check on both back ends: Free on a held back end throws EBitmap32Error and leaves the
    // count and the bitmap's link intact, so the bitmap still resizes and draws on it.
    for (bool gdi : {false, true}) {
        SCOPED_TRACE(gdi ? "graphics-layer back end" : "memory back end");
        std::unique_ptr<TCustomBitmap32> bitmap = gdi ? std::make_unique<TBitmap32>() : std::make_unique<TCustomBitmap32>();
        bitmap->SetSize(3, 2);
        bitmap->Clear(0xFF102030u);
        TCustomBackend* backend = bitmap->Backend();
        try {
            backend->Free();
            ADD_FAILURE() << "a held back end was freed";
        } catch (const EBitmap32Error& e) {
            EXPECT_STREQ(e.what(), "Unmatched reference counting.");
        }
        EXPECT_EQ(backend->ReferenceCount(), 1);
        EXPECT_EQ(bitmap->Backend(), backend);
        bitmap->SetSize(4, 4);
        bitmap->Clear(0xFF405060u);
        EXPECT_EQ(bitmap->GetPixel(3, 3), 0xFF405060u);
    }
    // Objects that count no references are their owner's to free.
    auto* owned = new TCustomBitmap32;
    owned->SetSize(2, 2);
    EXPECT_NO_THROW(owned->Free());
}

// ReplaceBackend fires exactly one change and moves the size and every pixel, alpha included, onto
// the new back end. BackendAs gives a non-null interface only when the back end offers it.
TEST(Bitmap32Backends, ReplacingTheBackendCarriesSizeAndPixels) {
    TCustomBitmap32 bitmap;
    bitmap.SetSize(3, 2);
    bitmap.Clear(0xFF010203u);
    bitmap.SetPixel(2, 1, 0x80FFFFFFu);
    int changes = 0;
    bitmap.OnChange = [&](TObject*) { ++changes; };
    bitmap.ReplaceBackend(new TGDIBackend());
    EXPECT_EQ(changes, 1);
    ASSERT_NE(bitmap.BackendAs<IDeviceContextSupport>(), nullptr);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.GetPixel(0, 0), 0xFF010203u);
    EXPECT_EQ(bitmap.GetPixel(2, 1), 0x80FFFFFFu);
}

TEST(Bitmap32Backends, TemporaryGdiBackendKeepsWhatWasDrawnWhenRestored) {
    TCustomBitmap32 bitmap;
    bitmap.SetSize(4, 4);
    TCustomBackend* memoryBackend = bitmap.Backend();
    TCustomBackend* saved = nullptr;
    // With romOr and the flag true, the bitmap moves to a back end with a device context that
    // starts at 0 × 0, and the old one comes back in saved.
    EnsureBackendServices(bitmap, {TBackendService::DeviceContext}, TRequireOperatorMode::romOr, true, saved);
    ASSERT_EQ(saved, memoryBackend);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    ASSERT_NE(bitmap.BackendAs<IDeviceContextSupport>(), nullptr);

    bitmap.SetSize(2, 2);
    bitmap.Clear(0xFFABCDEFu);
    // What was drawn after the switch comes back with the old back end: it returns with one
    // reference and the 2 × 2 cleared pixels.
    RestorePreviousBackend(bitmap, saved);
    EXPECT_EQ(bitmap.Backend(), memoryBackend);
    EXPECT_EQ(memoryBackend->ReferenceCount(), 1);
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.GetPixel(1, 1), 0xFFABCDEFu);

    // A back end that already offers the service stays.
    TBitmap32 gdi;
    // romAnd needs both services; TBitmap32's back end already offers them, so nothing switches
    // and saved is left null.
    EnsureBackendServices(gdi, {TBackendService::Canvas, TBackendService::Paint}, TRequireOperatorMode::romAnd, false,
                          saved);
    EXPECT_EQ(saved, nullptr);
}

// A back end that keeps no pixels: it either refuses every surface, or takes any size without
// allocating (standing for storage another back end cannot match).
class TNoPixelBackend : public TCustomBackend {
public:
    // refuse fixes the behaviour for the object's whole life.
    explicit TNoPixelBackend(bool refuse) : refuse_(refuse) {}

protected:
    // Protected, so outside code cannot delete it directly; it releases its surface on the way
    // out.
    ~TNoPixelBackend() override { ReleaseSurface(); }
    // std::bad_alloc carries a refused size out to the switching code; the accepting form takes
    // any size and allocates nothing.
    void CreateSurface(int, int, bool) override {
        if (refuse_) throw std::bad_alloc();
    }
    void DestroySurface() override {}

private:
    bool refuse_;
};

// The switch throws from the new back end's CreateSurface. The bitmap then still points at its
// memory back end with one reference, and keeps the same 3 × 2 size and pixels.
TEST(Bitmap32Backends, ASwitchThatCannotAllocateKeepsTheBitmapAsItWas) {
    TCustomBitmap32 bitmap;
    bitmap.SetSize(3, 2);
    bitmap.Clear(0xFF010203u);
    TCustomBackend* memoryBackend = bitmap.Backend();
    EXPECT_THROW(bitmap.ReplaceBackend(new TNoPixelBackend(true)), std::bad_alloc);
    EXPECT_EQ(bitmap.Backend(), memoryBackend);
    EXPECT_EQ(memoryBackend->ReferenceCount(), 1);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.GetPixel(2, 1), 0xFF010203u);

    // The graphics layer cannot hold this size: the target stays on its own back end, which is
    // not left with the reference the switch took on it.
    TCustomBitmap32 huge;
    huge.ReplaceBackend(new TNoPixelBackend(false));
    // 100000 × 100000 is accepted only because this back end allocates nothing.
    huge.SetSize(100000, 100000);
    TCustomBackend* own = huge.Backend();
    TCustomBackend* saved = nullptr;
    // The graphics layer throws Exception for this size. saved stays null, the bitmap keeps its
    // own back end, and the reference the switch took is given back.
    EXPECT_THROW(EnsureBackendServices(huge, {TBackendService::DeviceContext}, TRequireOperatorMode::romOr, false, saved),
                 Exception);
    EXPECT_EQ(saved, nullptr);
    EXPECT_EQ(huge.Backend(), own);
    EXPECT_EQ(own->ReferenceCount(), 1);
    EXPECT_EQ(huge.Width(), 100000);
}

TEST(Bitmap32Backends, TextWhileMeasuringReportsItsBoxAndDrawsNothing) {
    TBitmap32 bitmap;
    bitmap.SetSize(80, 30);
    auto* text = bitmap.BackendAs<ITextSupport>();
    ASSERT_NE(text, nullptr);
    // While measuring, DrawTextAt reports a box from (3, 4) one pixel wider and taller than this
    // extent, so a 14 × 16 extent would give {3, 4, 18, 21}. The all-zero pixels stay untouched.
    const SIZE extent = text->MeasureText("Hg");
    ASSERT_GT(extent.cx, 0);

    std::vector<RECT> areas;
    bitmap.StartMeasuring([&](TObject*, const RECT& area, std::uint32_t) { areas.push_back(area); });
    text->DrawTextAt(3, 4, "Hg");
    bitmap.StopMeasuring();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0], (RECT{3, 4, 3 + extent.cx + 1, 4 + extent.cy + 1}));
    for (int i = 0; i < 80 * 30; ++i) ASSERT_EQ(bitmap.Bits()[i], 0u);

    // Outside measuring, white text must change the colour bits of some pixels; only the low 24
    // bits are counted.
    bitmap.Font()->SetColor(clWhite);
    text->DrawTextAtW(3, 4, u"Hg");
    int drawn = 0;
    for (int i = 0; i < 80 * 30; ++i) drawn += (bitmap.Bits()[i] & 0xFFFFFF) != 0;
    EXPECT_GT(drawn, 0);
}

// PaintSurface copies only the listed invalid rectangles. {1,1,3,2} covers pixels (1,1) and (2,1),
// while (0,0) and (3,1) stay black. An empty list copies the whole viewport instead.
TEST(Bitmap32Backends, PaintSurfaceCopiesTheInvalidRectanglesOrTheViewport) {
    TBitmap32 buffer;
    buffer.SetSize(8, 4);
    buffer.Clear(0xFF2040A0u);
    auto* paint = buffer.BackendAs<IPaintSupport>();
    ASSERT_NE(paint, nullptr);
    // Reads a pixel of the 32-bit screen bitmap with its top byte masked off.
    auto pixel = [](TBitmap& screen, int x, int y) {
        return reinterpret_cast<std::uint32_t*>(screen.ScanLine(y))[x] & 0xFFFFFF;
    };

    TBitmap screen(8, 4, pf32bit);
    TRectList invalid;
    invalid.Add(RECT{1, 1, 3, 2});
    paint->PaintSurface(buffer, &invalid, screen.Canvas(), RECT{0, 0, 8, 4});
    EXPECT_EQ(pixel(screen, 1, 1), 0x2040A0u);
    EXPECT_EQ(pixel(screen, 2, 1), 0x2040A0u);
    EXPECT_EQ(pixel(screen, 0, 0), 0u);
    EXPECT_EQ(pixel(screen, 3, 1), 0u);

    TBitmap whole(8, 4, pf32bit);
    TRectList none;
    paint->PaintSurface(buffer, &none, whole.Canvas(), RECT{0, 0, 8, 4});
    EXPECT_EQ(pixel(whole, 0, 0), 0x2040A0u);
    EXPECT_EQ(pixel(whole, 7, 3), 0x2040A0u);
}

// A size-less GDI bitmap still answers MeasureText, and drawing text on it must return without
// throwing.
TEST(Bitmap32Backends, EmptyGdiBitmapStillMeasuresText) {
    TBitmap32 bitmap;
    auto* text = bitmap.BackendAs<ITextSupport>();
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text->MeasureText("Measure").cx, 0);
    text->DrawTextAt(0, 0, "nothing to draw on");
}

}  // namespace
}  // namespace parch
