#include "pdf/render/GlyphPictureCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "pdf/graphics/ScrivletGenericCanvas.h"

namespace parch {
namespace {

// A draw that records the matrices it was given and makes a picture of `side` x `side` pixels.
struct RecordingDraw {
    int side = 4;
    bool drawable = true;
    std::vector<TPDFMatrix> asked;

    GlyphPictureCache::Draw Function() {
        return [this](const TPDFMatrix& matrix, AaCoverage& coverage) {
            asked.push_back(matrix);
            coverage.width = coverage.height = coverage.stride = side;
            coverage.values.assign(static_cast<std::size_t>(side) * side, 255);
            return drawable;
        };
    }
};

struct PlacementCase {
    double E, F;
    int Dx, Dy;
    double QuarterX;
};

// Across, the origin splits into whole pixels to move by and the nearest quarter pixel, which
// the picture is drawn at; a rest that rounds to a whole pixel moves by one more. Down, the
// origin moves to the pixel row at or above it.
TEST(GlyphPictureCache, OriginsSplitIntoWholePixelsAndTheNearestQuarterAcross) {
    const PlacementCase cases[] = {
        {10.9, 3.1, 11, 3, 0},   {-0.3, 7.5, -1, 7, 0.75}, {2.125, -4.0, 2, -4, 0.25},
        {0.62, 0.97, 0, 0, 0.5}, {-7.99, 1.0, -8, 1, 0},   {3.0, -0.25, 3, -1, 0},
    };
    for (const PlacementCase& c : cases) {
        GlyphPictureCache cache;
        RecordingDraw draw;
        TPDFGenericShape shape;
        int dx = 0, dy = 0;
        ASSERT_NE(cache.Picture(shape, {12, 0, 0, 12, c.E, c.F}, draw.Function(), dx, dy), nullptr);
        EXPECT_EQ(dx, c.Dx) << c.E;
        EXPECT_EQ(dy, c.Dy) << c.F;
        ASSERT_EQ(draw.asked.size(), 1u);
        EXPECT_EQ(draw.asked[0], (TPDFMatrix{12, 0, 0, 12, c.QuarterX, 0})) << c.E << " " << c.F;
    }
}

// A picture is made once per shape, linear part and quarter position across, and asked for again only
// when one of them changes.
TEST(GlyphPictureCache, PicturesAreMadeOncePerShapeSizeAndQuarter) {
    GlyphPictureCache cache;
    RecordingDraw draw;
    TPDFGenericShape first, second;
    int dx = 0, dy = 0;
    const AaCoverage* picture = cache.Picture(first, {12, 0, 0, 12, 5.0, 5.0}, draw.Function(), dx, dy);
    EXPECT_EQ(cache.Picture(first, {12, 0, 0, 12, 105.01, -40.0}, draw.Function(), dx, dy), picture);
    EXPECT_EQ(cache.Picture(first, {12, 0, 0, 12, 5.0, 5.6}, draw.Function(), dx, dy), picture);  // down: rows only
    EXPECT_EQ(draw.asked.size(), 1u);
    EXPECT_NE(cache.Picture(first, {12, 0, 0, 12, 5.5, 5.0}, draw.Function(), dx, dy), picture);
    EXPECT_NE(cache.Picture(first, {13, 0, 0, 12, 5.0, 5.0}, draw.Function(), dx, dy), picture);
    EXPECT_NE(cache.Picture(first, {12, 0, 0.5, 12, 5.0, 5.0}, draw.Function(), dx, dy), picture);
    EXPECT_NE(cache.Picture(second, {12, 0, 0, 12, 5.0, 5.0}, draw.Function(), dx, dy), picture);
    EXPECT_EQ(draw.asked.size(), 5u);
}

// What cannot be pictured is drawn as a path: a glyph its draw refuses (asked once), matrices
// that are not finite and origins beyond any device.
TEST(GlyphPictureCache, UnpicturableGlyphsAreLeftToTheirPaths) {
    GlyphPictureCache cache;
    RecordingDraw draw;
    draw.drawable = false;
    TPDFGenericShape shape;
    int dx = 0, dy = 0;
    EXPECT_EQ(cache.Picture(shape, {12, 0, 0, 12, 1, 1}, draw.Function(), dx, dy), nullptr);
    EXPECT_EQ(cache.Picture(shape, {12, 0, 0, 12, 1, 1}, draw.Function(), dx, dy), nullptr);
    EXPECT_EQ(draw.asked.size(), 1u);
    draw.drawable = true;
    for (const TPDFMatrix& matrix : {TPDFMatrix{NAN, 0, 0, 12, 1, 1}, TPDFMatrix{12, 0, INFINITY, 12, 1, 1},
                                     TPDFMatrix{12, 0, 0, 12, 3e9, 1}, TPDFMatrix{12, 0, 0, 12, 1, NAN}})
        EXPECT_EQ(cache.Picture(shape, matrix, draw.Function(), dx, dy), nullptr);
    EXPECT_EQ(draw.asked.size(), 1u);
}

// Pictures take bounded room: once it is used up new glyphs go to their paths while kept ones
// are still painted, and trimming starts afresh.
TEST(GlyphPictureCache, ThePicturesRoomIsBounded) {
    GlyphPictureCache cache;
    RecordingDraw draw;
    draw.side = 200;
    TPDFGenericShape shape;
    int dx = 0, dy = 0;
    const AaCoverage* kept = cache.Picture(shape, {1, 0, 0, 1, 0, 0}, draw.Function(), dx, dy);
    ASSERT_NE(kept, nullptr);
    int made = 1;
    while (cache.Picture(shape, {1.0 + made, 0, 0, 1, 0, 0}, draw.Function(), dx, dy) != nullptr) {
        ++made;
        ASSERT_LT(made, 1000);
    }
    EXPECT_LE(static_cast<std::size_t>(made - 1) * 200 * 200, GlyphPictureCache::kMaxBytes);
    EXPECT_EQ(cache.Picture(shape, {1, 0, 0, 1, 0, 0}, draw.Function(), dx, dy), kept);
    cache.Trim();
    EXPECT_NE(cache.Picture(shape, {1.0 + made, 0, 0, 1, 0, 0}, draw.Function(), dx, dy), nullptr);
}

// A shape freed while its pictures are kept may leave its address to the next glyph's shape (a
// font's outline cache makes room mid-page); that shape, and a shape that grew or moved after
// it was pictured, gets pictures of its own. Copies are pictured apart, since either may grow.
TEST(GlyphPictureCache, PicturesBelongToTheShapeNotItsAddress) {
    GlyphPictureCache cache;
    RecordingDraw draw;
    int dx = 0, dy = 0;
    std::optional<TPDFGenericShape> slot;
    slot.emplace();
    const AaCoverage* old = cache.Picture(*slot, {12, 0, 0, 12, 0, 0}, draw.Function(), dx, dy);
    ASSERT_NE(old, nullptr);
    slot.reset();
    slot.emplace();  // the same storage, so the same address
    draw.side = 6;
    const AaCoverage* fresh = cache.Picture(*slot, {12, 0, 0, 12, 0, 0}, draw.Function(), dx, dy);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->width, 6);
    EXPECT_EQ(draw.asked.size(), 2u);

    const auto changes = [&](const char* what, const std::function<void(TPDFGenericShape&)>& change) {
        cache.Picture(*slot, {12, 0, 0, 12, 0, 0}, draw.Function(), dx, dy);
        const std::size_t asked = draw.asked.size();
        change(*slot);
        cache.Picture(*slot, {12, 0, 0, 12, 0, 0}, draw.Function(), dx, dy);
        EXPECT_EQ(draw.asked.size(), asked + 1) << what;
    };
    changes("grown", [](TPDFGenericShape& shape) { shape.AddLineTo(1, 1); });
    changes("moved", [](TPDFGenericShape& shape) { shape.Translate(3, 0); });
    changes("copied over", [](TPDFGenericShape& shape) { shape = TPDFGenericShape(shape); });
}

}  // namespace
}  // namespace parch
