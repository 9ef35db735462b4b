#pragma once
// What the image decoder needs of a drawing surface: encoded images (BMP or PNG streams)
// drawn onto three corner points, optionally with a colour-key range made transparent,
// coverages painted in a colour straight from their decoded values, and pictures drawn straight
// from their decoded pixels.

#include <cstddef>
#include <cstdint>

#include "pdf/graphics/ScrivletColor.h"

namespace parch {

class TMemoryStream;

// Decoded coverage values, one byte a pixel (0 paints nothing, 255 paints whole): row y starts
// at Values + y * Stride, top row first (Stride may be negative).
struct TPDFCoverageSamples {
    const std::uint8_t* Values = nullptr;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::ptrdiff_t Stride = 0;
};

// Stencils of at most this many samples a side are held as their coverage and painted from it:
// the glyph images of bitmap fonts, whatever size they are drawn at.
inline constexpr std::int32_t kCoverageSamplesMaxSide = 256;

// Decoded pixels, premultiplied ARGB (each colour already scaled by the alpha), `Height` rows of
// `Width` pixels with nothing between them, top row first.
struct TPDFPictureSamples {
    const std::uint32_t* Values = nullptr;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

class TPDFImageSurface {
public:
    virtual ~TPDFImageSurface() = default;

    // False when the surface has no image service attached: images then draw nothing.
    virtual bool CanDrawImages() const = 0;
    // Upper-left corner on (x1, y1), upper-right on (x2, y2), lower-left on (x3, y3).
    virtual void DrawImageStreamPoints(TMemoryStream& stream, double x1, double y1, double x2, double y2, double x3,
                                       double y3) = 0;
    // As above, for the source rectangle 0, 0, sourceWidth, sourceHeight, with pixels whose
    // ARGB lies between keyLow and keyHigh (per channel) left transparent.
    virtual void DrawImageStreamColorKey(TMemoryStream& stream, std::int32_t sourceWidth, double x1, double y1,
                                         double x2, double y2, double x3, double y3, std::int32_t sourceHeight,
                                         std::uint32_t keyLow, std::uint32_t keyHigh) = 0;
    // The colour painted through the coverage on the corners as DrawImageStreamPoints places an
    // image, without encoding it first: a stencil drawn smaller than its samples, as glyph
    // images of bitmap fonts are, thousands of times a page. False when the surface does not
    // draw this one so (the caller then draws it as an encoded image).
    virtual bool DrawCoveragePoints(const TPDFCoverageSamples&, TColor, double, double, double, double, double,
                                    double) {
        return false;
    }
    // The picture drawn on the corners as DrawImageStreamPoints places an image, straight from
    // its pixels: a colour image of a Type 3 glyph or a glyph's stencil in its colour, drawn
    // thousands of times a page. False when the surface does not draw this one so (the caller
    // then draws it as an encoded image).
    virtual bool DrawPicturePoints(const TPDFPictureSamples&, double, double, double, double, double, double) {
        return false;
    }
};

}  // namespace parch
