// Stencils drawn smaller than their samples (the glyph images of bitmap fonts) are painted in the
// fill colour straight from their decoded coverage, sampled once per picture and size; they must
// come out as they did when each was encoded into an image with the coverage as its alpha and
// drawn as that image.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Canvas.h"
#include "pdf/graphics/ScrivletImageSurface.h"
#include "pdf/images/ScrivletImageDecoder.h"
#include "pdf/images/ScrivletInlineImage.h"
#include "pdf/render/ImageCoverageCache.h"
#include "pdf/render/ScrivletGDIPlus.h"
#include "pdf/render/ScrivletPicasso.h"

namespace parch {
namespace {

constexpr TColor kFillRed = 0x0000FF;
constexpr TColor kFillBlue = 0xFF0000;

// Hands images to the Picasso as encoded streams only, as every stencil was drawn before
// coverages were painted straight from their values.
class EncodedImagesOnly : public TPDFImageSurface {
public:
    explicit EncodedImagesOnly(TPDFPicasso& picasso) : picasso_(picasso) {}
    bool CanDrawImages() const override { return picasso_.CanDrawImages(); }
    void DrawImageStreamPoints(TMemoryStream& stream, double x1, double y1, double x2, double y2, double x3,
                               double y3) override {
        picasso_.DrawImageStreamPoints(stream, x1, y1, x2, y2, x3, y3);
    }
    void DrawImageStreamColorKey(TMemoryStream& stream, std::int32_t sourceWidth, double x1, double y1, double x2,
                                 double y2, double x3, double y3, std::int32_t sourceHeight, std::uint32_t keyLow,
                                 std::uint32_t keyHigh) override {
        picasso_.DrawImageStreamColorKey(stream, sourceWidth, x1, y1, x2, y2, x3, y3, sourceHeight, keyLow, keyHigh);
    }

private:
    TPDFPicasso& picasso_;
};

// A 40 x 40 stencil of a ring with a bar through it, drawn 13 pixels a side: its coverage holds
// every level from none to whole.
std::unique_ptr<TPDFImageDecoder> RingStencil() {
    TPDFInlineImage image;
    image.Width = 40;
    image.Height = 40;
    image.BitsPerComponent = 1;
    image.ImageMask = true;
    image.Data.assign(5 * 40, '\xFF');  // 1: paints nothing
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const double r = std::hypot(x - 19.5, y - 19.5);
            if ((r > 11 && r < 17) || (y >= 18 && y < 22 && x > 4))
                image.Data[static_cast<std::size_t>(y * 5 + x / 8)] &= static_cast<char>(~(0x80 >> (x % 8)));
        }
    auto decoder = std::make_unique<TPDFImageDecoder>();
    decoder->DeviceWidth = 13;
    decoder->DeviceHeight = 13;
    decoder->LoadInlineImage(image, nullptr);
    return decoder;
}

// A page of grey and white stripes, that blending shows on.
std::unique_ptr<TBitmap> StripedPage(int width = 64, int height = 40) {
    auto page = std::make_unique<TBitmap>(width, height, pf24bit);
    for (int x = 0; x < width; x += 2) {
        page->Canvas().Brush().SetColor(x % 4 == 0 ? 0xFFFFFF : 0x808080);
        page->Canvas().FillRect(RECT{x, 0, x + 2, height});
    }
    return page;
}

struct PageDifference {
    int worst = 0;    // levels, in the channel that differs most
    int painted = 0;  // pixels of the encoded drawing off the stripes
};

PageDifference DifferenceOf(TBitmap& straight, TBitmap& encoded) {
    PageDifference d;
    for (int y = 0; y < encoded.Height(); ++y)
        for (int x = 0; x < encoded.Width(); ++x) {
            const TColor a = straight.Canvas().Pixels(x, y), b = encoded.Canvas().Pixels(x, y);
            for (int shift : {0, 8, 16})
                d.worst = std::max(d.worst, std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)));
            const TColor stripe = x % 4 < 2 ? 0xFFFFFF : 0x808080;
            d.painted += b != stripe;
        }
    return d;
}

struct Placement {
    TPDFMatrix matrix;  // the image's unit square onto the page, y downwards
    TColor color;
};

struct CoverageCase {
    const char* name;
    std::vector<Placement> placements;
    bool keepImageQuality;
    bool plainGdi;
};

std::unique_ptr<TBitmap> Drawn(const CoverageCase& c, TPDFImageDecoder& decoder, bool encoded) {
    std::unique_ptr<TBitmap> page = StripedPage();
    TPDFPicasso picasso;
    if (c.plainGdi) {
        picasso.AttachCanvas(&page->Canvas());
    } else {
        TGDIPlusSettings settings;
        settings.LibraryName = u"gdiplus.dll";
        settings.KeepImageQuality = c.keepImageQuality;
        picasso.AttachCanvasGDIPlus(&page->Canvas(), settings);
    }
    EncodedImagesOnly encodedOnly(picasso);
    for (const Placement& p : c.placements) {
        if (encoded)
            decoder.PaintToCanvas(encodedOnly, p.matrix, p.color);
        else
            decoder.PaintToCanvas(picasso, p.matrix, p.color);
    }
    return page;
}

TEST(ImageCoverageDrawing, StencilsDrawnSmallPaintAsTheirEncodedImagesDid) {
    // Upright as PDF images arrive: (0, 1) of image space is the upper-left corner.
    const auto upright = [](double x, double y) { return TPDFMatrix{13, 0, 0, -13, x, y + 13}; };
    const std::vector<Placement> twice = {{upright(2, 3), kFillRed}, {upright(33, 21), kFillBlue}};
    const CoverageCase cases[] = {
        {"upright, the same picture again elsewhere in another colour", twice, false, false},
        {"smoothed as the settings keep image quality", twice, true, false},
        {"plain GDI drawing images through a service of its own", twice, false, true},
        {"mirrored", {{TPDFMatrix{-13, 0, 0, 13, 20, 4}, kFillRed}}, false, false},
        {"a quarter turn", {{TPDFMatrix{0, 13, 13, 0, 5, 6}, kFillRed}, {TPDFMatrix{0, 13, 13, 0, 40, 6}, kFillRed}}, false,
         false},
        {"at a fraction of a pixel", {{upright(2.4, 3.7), kFillRed}, {upright(30.4, 20.7), kFillRed}}, false, false},
        {"slanted", {{TPDFMatrix{11, 6, 6, -11, 10, 20}, kFillBlue}}, false, false},
    };
    for (const CoverageCase& c : cases) {
        const std::unique_ptr<TPDFImageDecoder> decoder = RingStencil();
        ASSERT_TRUE(decoder->Bitmap);
        ASSERT_EQ(decoder->Bitmap->Width(), 13) << "the stencil is held as its coverage at the drawn size";
        const std::unique_ptr<TBitmap> straight = Drawn(c, *decoder, false);
        EXPECT_FALSE(decoder->EncodedStream) << c.name << ": drawn without being encoded";
        const std::unique_ptr<TBitmap> encoded = Drawn(c, *decoder, true);
        const auto [worst, painted] = DifferenceOf(*straight, *encoded);
        // Blending a colour through a coverage and laying a picture of that colour with the
        // coverage as its alpha round apart by a level at most.
        EXPECT_LE(worst, 1) << c.name;
        EXPECT_GT(painted, 40 * static_cast<int>(c.placements.size())) << c.name << ": the stencil shows";
    }
}

// Stencils drawn at or above their size are drawn from their coverage too, as a picture of the
// fill colour made once per colour, and the colour images of Type 3 glyphs straight from their
// decoded pixels: both exactly as they came out when the stencil was a two-colour PNG whose
// palette took the fill colour and the glyph's picture a PNG decoded again for each drawing.
enum class Straight { Stencil, GlyphPicture };

// A 40 x 40 ring with a bar, held as the decoder holds it for a drawing `side` pixels wide:
// straight (painted from its values) or encoded as before.
std::unique_ptr<TPDFImageDecoder> RingImage(Straight kind, double side, bool encoded) {
    TPDFInlineImage image;
    image.Width = 40;
    image.Height = 40;
    const auto inRing = [](int x, int y) {
        const double r = std::hypot(x - 19.5, y - 19.5);
        return (r > 11 && r < 17) || (y >= 18 && y < 22 && x > 4);
    };
    if (kind == Straight::Stencil) {
        image.BitsPerComponent = 1;
        image.ImageMask = true;
        image.Data.assign(5 * 40, '\xFF');
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (inRing(x, y))
                    image.Data[static_cast<std::size_t>(y * 5 + x / 8)] &= static_cast<char>(~(0x80 >> (x % 8)));
    } else {
        image.BitsPerComponent = 8;
        image.ColorSpace = "/DeviceRGB";
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool ring = inRing(x, y);
                image.Data += static_cast<char>(ring ? 40 + 5 * x : 250);
                image.Data += static_cast<char>(ring ? 30 : 200 - 4 * y);
                image.Data += static_cast<char>(ring ? 6 * y : 90);
            }
    }
    auto decoder = std::make_unique<TPDFImageDecoder>();
    decoder->DeviceWidth = side;
    decoder->DeviceHeight = side;
    // Page writers still hold a stencil as its encoded picture; a glyph's picture was encoded
    // as every cached image is.
    decoder->KeepBitmap = encoded && kind == Straight::Stencil;
    decoder->DrawnOften = !encoded && kind == Straight::GlyphPicture;
    decoder->LoadInlineImage(image, nullptr);
    return decoder;
}

TEST(ImageCoverageDrawing, StencilsAndGlyphPicturesDrawnStraightPaintAsTheirEncodedImagesDid) {
    const auto upright = [](double side, double x, double y) { return TPDFMatrix{side, 0, 0, -side, x, y + side}; };
    // A third of a turn, mirrored as PDF images arrive.
    const auto turned = [](double side, double x, double y) {
        return TPDFMatrix{side * 0.866, side * 0.5, side * 0.5, -side * 0.866, x, y};
    };
    const struct {
        const char* name;
        Straight kind;
        double side;
        TPDFMatrix matrix;
        bool smoothed;
    } cases[] = {
        {"a stencil at its own size", Straight::Stencil, 40, upright(40, 7, 5), false},
        {"a stencil enlarged", Straight::Stencil, 90, upright(90, 30.3, 12.6), false},
        {"a stencil enlarged, smoothed", Straight::Stencil, 90, upright(90, 30.3, 12.6), true},
        {"a stencil enlarged and turned", Straight::Stencil, 70, turned(70, 40, 20), false},
        {"a stencil turned, smoothed", Straight::Stencil, 70, turned(70, 40, 20), true},
        {"a glyph picture at its own size", Straight::GlyphPicture, 40, upright(40, 7, 5), false},
        {"a glyph picture enlarged", Straight::GlyphPicture, 90, upright(90, 30.3, 12.6), false},
        {"a glyph picture enlarged, smoothed", Straight::GlyphPicture, 90, upright(90, 30.3, 12.6), true},
        {"a glyph picture turned", Straight::GlyphPicture, 70, turned(70, 40, 20), false},
        {"a glyph picture turned, smoothed", Straight::GlyphPicture, 70, turned(70, 40, 20), true},
    };
    const auto drawn = [](TPDFImageDecoder& decoder, const TPDFMatrix& matrix, bool smoothed) {
        std::unique_ptr<TBitmap> page = StripedPage(160, 120);
        TPDFPicasso picasso;
        TGDIPlusSettings settings;
        settings.LibraryName = u"gdiplus.dll";
        settings.AntiAlias = smoothed;
        settings.KeepImageQuality = smoothed;
        picasso.AttachCanvasGDIPlus(&page->Canvas(), settings);
        // Drawn twice, as glyphs are: the second drawing takes what the first kept.
        decoder.PaintToCanvas(picasso, matrix, kFillBlue);
        decoder.PaintToCanvas(picasso, matrix, kFillBlue);
        return page;
    };
    for (const auto& c : cases) {
        const std::unique_ptr<TPDFImageDecoder> straight = RingImage(c.kind, c.side, false);
        const std::unique_ptr<TPDFImageDecoder> encoded = RingImage(c.kind, c.side, true);
        ASSERT_TRUE(straight->Bitmap) << c.name;
        EXPECT_EQ(straight->Bitmap->Width(), 40) << c.name << ": held at its own size";
        const std::unique_ptr<TBitmap> straightPage = drawn(*straight, c.matrix, c.smoothed);
        EXPECT_FALSE(straight->EncodedStream) << c.name << ": drawn without being encoded";
        const std::unique_ptr<TBitmap> encodedPage = drawn(*encoded, c.matrix, c.smoothed);
        ASSERT_TRUE(encoded->EncodedStream) << c.name << ": the former way encodes it";
        const auto [worst, painted] = DifferenceOf(*straightPage, *encodedPage);
        // The same pixels drawn by the same drawing: the stencil's picture is the fill colour
        // with the coverage as alpha, as its encoded two-colour picture decoded to.
        EXPECT_EQ(worst, 0) << c.name;
        EXPECT_GT(painted, 300) << c.name << ": the image shows";
    }
}

// The same values drawn again from another place in memory are the kept coverage, moved by whole
// pixels; values changed where they lie are never taken for those kept.
TEST(ImageCoverageDrawing, CoveragesAreKeptByTheirValuesAndPlacedByWholePixels) {
    std::vector<std::uint8_t> values(4 * 3, 200);
    TPDFCoverageSamples samples{values.data(), 4, 3, 4};
    ImageCoverageCache cache;
    int made = 0;
    const auto make = [&made](AaCoverage& coverage) {
        ++made;
        coverage.width = coverage.height = coverage.stride = 1;
        coverage.values.assign(1, static_cast<std::uint8_t>(made));
        return true;
    };
    int dx = 0, dy = 0;
    const AaCoverage* first = cache.Coverage(samples, {10, 20}, {14, 20}, {10, 23}, 0, make, dx, dy);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);

    std::vector<std::uint8_t> copy = values;
    const TPDFCoverageSamples elsewhere{copy.data(), 4, 3, 4};
    EXPECT_EQ(cache.Coverage(elsewhere, {13, 25}, {17, 25}, {13, 28}, 0, make, dx, dy), first);
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(dy, 5);
    EXPECT_EQ(made, 1);

    const struct {
        const char* name;
        AaPoint upperLeft, upperRight, lowerLeft;
        std::uint32_t quality;
        bool changeValues;
    } others[] = {
        {"values changed in place", {10, 20}, {14, 20}, {10, 23}, 0, true},
        {"another size", {10, 20}, {15, 20}, {10, 23}, 0, false},
        {"another place within the pixel", {10.5, 20}, {14.5, 20}, {10.5, 23}, 0, false},
        {"other drawing settings", {10, 20}, {14, 20}, {10, 23}, 1, false},
    };
    for (const auto& other : others) {
        std::vector<std::uint8_t> own = values;
        if (other.changeValues) own[5] = 7;
        const TPDFCoverageSamples ownSamples{own.data(), 4, 3, 4};
        const int before = made;
        const AaCoverage* coverage =
            cache.Coverage(ownSamples, other.upperLeft, other.upperRight, other.lowerLeft, other.quality, make, dx, dy);
        EXPECT_NE(coverage, first) << other.name;
        EXPECT_EQ(made, before + 1) << other.name;
    }

    std::vector<std::uint8_t> large(static_cast<std::size_t>(ImageCoverageCache::kMaxSide + 1), 255);
    const TPDFCoverageSamples wide{large.data(), ImageCoverageCache::kMaxSide + 1, 1, 0};
    EXPECT_EQ(cache.Coverage(wide, {0, 0}, {300, 0}, {0, 1}, 0, make, dx, dy), nullptr) << "drawn otherwise";
    const auto cannot = [](AaCoverage&) { return false; };
    EXPECT_EQ(cache.Coverage(samples, {0, 0}, {9, 0}, {0, 9}, 0, cannot, dx, dy), nullptr);
}

}  // namespace
}  // namespace parch
