#pragma once
// The anti-aliased path and image service (on cairo): paths of lines and Bézier curves filled
// with solid colours or stroked with styled pens, clipped by paths, and encoded images (BMP or
// PNG) drawn onto three corner points, all over the bitmap selected into a device context.
// Colours are ARGB (alpha in bits 24..31, then red, green, blue); coordinates are the bitmap's
// pixels, (0, 0) being the upper-left corner of the upper-left pixel.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/GdiTypes.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace parch {

class AaRecording;
class AreaCoverage;

struct AaPoint {
    double x = 0;
    double y = 0;
};

// Coordinates beyond this many pixels from the origin are held at it: cairo keeps coordinates
// in 24.8 fixed point and would wrap them around otherwise.
inline constexpr double kAaCoordinateLimit = 1e6;

enum class AaFillMode : std::uint8_t { Alternate, Winding };
enum class AaSmoothingMode : std::uint8_t { None, AntiAlias };
enum class AaInterpolationMode : std::uint8_t { NearestNeighbor, Bilinear, Bicubic };
// Half: pixel (0, 0) covers 0..1 (its centre at 0.5); None: its centre lies at 0.
enum class AaPixelOffsetMode : std::uint8_t { None, Half };
enum class AaLineJoin : std::uint8_t { Miter, Bevel, Round };
enum class AaLineCap : std::uint8_t { Flat, Square, Round };

// Figures of lines and cubic Bézier curves. A line or curve whose start is not where the figure
// stands joins it with a straight line, so consecutive segments form one figure; a closed
// figure ends it, and the next segment starts a new one.
class AaPath {
public:
    explicit AaPath(AaFillMode mode = AaFillMode::Alternate) : fillMode_(mode) {}

    AaFillMode FillMode() const { return fillMode_; }
    void SetFillMode(AaFillMode mode) { fillMode_ = mode; }

    // Empties the path for new figures, keeping the room its elements took.
    void Reset(AaFillMode mode);
    void StartFigure();
    void AddLine(AaPoint from, AaPoint to);
    void AddBezier(AaPoint start, AaPoint control1, AaPoint control2, AaPoint end);
    void CloseFigure();

    // Points stored: the start of each figure, one per line end, three per curve.
    int PointCount() const { return pointCount_; }

    enum class Op : std::uint8_t { Move, Line, Curve, Close };
    struct Element {
        Op op;
        AaPoint p[3];
    };
    const std::vector<Element>& Elements() const { return elements_; }

private:
    void Reach(AaPoint from);

    AaFillMode fillMode_;
    std::vector<Element> elements_;
    int pointCount_ = 0;
    bool figureOpen_ = false;
    AaPoint last_;
};

struct AaPen {
    std::uint32_t argb = 0xFF000000;
    double width = 1;  // pixels; 1 or less (0 too) draws the thinnest line, one whole pixel wide
    // Dash and gap lengths and the offset into them, in multiples of the width. An empty
    // pattern, or one that cannot be drawn (a negative, non-finite or all-zero entry), is solid.
    std::vector<double> dashes;
    double dashOffset = 0;
    AaLineJoin join = AaLineJoin::Miter;
    AaLineCap cap = AaLineCap::Flat;  // both ends of every dash and open figure
    double miterLimit = 10;
    // The map the pen is drawn through, (x, y) -> (a x + c y, b x + d y) for {a, b, c, d}: the
    // width is in its units, so a map that stretches one way only draws lines across that way
    // wider (under {4, 0, 0, 1} an upright line of width 2 is 8 pixels wide, a level one 2).
    double transform[4] = {1, 0, 0, 1};
};

// The pen with its map taken into its width, in pixels, for drawers of one width: exact for a
// map that stretches alike in every direction; for another, the width of a line that covers a
// unit of the map's area.
AaPen AaPixelPen(const AaPen& pen);

// An encoded picture decoded into straight ARGB pixels.
class AaImage {
public:
    // Largest picture accepted, whatever the file announces.
    static constexpr int kMaxSide = 32767;
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;

    // nullptr with `error` set when the bytes are not a sound BMP or PNG file of an accepted size.
    static std::unique_ptr<AaImage> Decode(const BYTE* data, std::size_t size, std::string& error);
    // A picture over pixels the caller keeps for as long as the picture lives and never changes
    // meanwhile: `height` rows of `width` premultiplied ARGB pixels (AaPremultiply), top row
    // first, nothing between rows. Nothing is copied: a picture drawn many times from pixels
    // decoded once. nullptr when the size is not accepted.
    static std::unique_ptr<AaImage> OverPixels(const std::uint32_t* premultiplied, int width, int height);
    ~AaImage();
    AaImage(const AaImage&) = delete;
    AaImage& operator=(const AaImage&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Pixel (x, y) as straight ARGB.
    std::uint32_t Pixel(int x, int y) const;
    cairo_surface_t* Surface() const { return surface_; }

private:
    AaImage(cairo_surface_t* surface, int width, int height) : surface_(surface), width_(width), height_(height) {}
    cairo_surface_t* surface_;
    int width_;
    int height_;
};

// Straight ARGB made premultiplied, as pictures hold their pixels.
std::uint32_t AaPremultiply(std::uint32_t argb);

enum class AaImageFormat : std::uint8_t { Bmp, Png };

// The encoder of a MIME type ("image/bmp", "image/png"; compared case-sensitively).
bool AaImageFormatOfMimeType(std::string_view mimeType, AaImageFormat& format);
// The picture as a file: BMP with 24 bits per pixel when it is opaque, 32 otherwise; PNG.
// Empty when encoding fails.
std::vector<BYTE> EncodeAaImage(const AaImage& image, AaImageFormat format);
// Decodes a BMP or PNG file and encodes it again; false when either step fails.
bool ConvertAaImage(const BYTE* data, std::size_t size, AaImageFormat format, std::vector<BYTE>& out);

// How an image is drawn: the part of it taken and the colours left out.
struct AaImageDrawing {
    // Source rectangle in image pixels; a width or height of 0 means the whole image.
    double sourceX = 0;
    double sourceY = 0;
    double sourceWidth = 0;
    double sourceHeight = 0;
    // Pixels whose red, green and blue each lie between those of keyLow and keyHigh stay
    // transparent.
    bool useColorKey = false;
    std::uint32_t keyLow = 0;
    std::uint32_t keyHigh = 0;
};

// How much of each pixel a filled path covers (0 none .. 255 all), over a box of whole device
// pixels whose upper-left corner is (left, top). Rows are `stride` values apart.
struct AaCoverage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> values;
};

// A coverage painted moved by whole pixels.
struct AaPlacedCoverage {
    const AaCoverage* coverage = nullptr;
    int dx = 0;
    int dy = 0;
};

// The clip as a list of paths intersected in order; an empty list clips nothing.
struct AaClip {
    std::vector<AaPath> paths;
};

// Drawing on the bitmap selected into a device context, or recorded into a recording context. Each drawing call reads the pixels it
// may touch from the bitmap and writes them back at once, so the bitmap is always up to date
// and plain device-context drawing in between is kept. Bitmaps of every depth are drawn on: a
// 32-bit copy of the touched area is painted (for unclipped fills in a buffer the size of that
// area that the next call reuses, so that text and filled shapes alone never fill in a second
// page-sized picture).
class AntiAliasedGraphics {
public:
    // nullptr when the context has no bitmap selected or cairo cannot hold a picture its size.
    // On a recording context (CreateEnhMetaFile) the drawing is recorded as EMF records.
    static std::unique_ptr<AntiAliasedGraphics> FromDC(HDC dc);
    // Drawing recorded into a recording context: with `emfPlus`, as EMF+ records ahead of the
    // EMF ones (dual mode), naming `dpi` as the reference resolution. The EMF+ stream ends when
    // the graphics is destroyed, which must happen before the context is closed. nullptr for
    // a context that does not record.
    static std::unique_ptr<AntiAliasedGraphics> ForRecording(HDC dc, bool emfPlus, int dpi);
    ~AntiAliasedGraphics();
    AntiAliasedGraphics(const AntiAliasedGraphics&) = delete;
    AntiAliasedGraphics& operator=(const AntiAliasedGraphics&) = delete;

    void SetSmoothingMode(AaSmoothingMode mode) { smoothing_ = mode; }
    void SetInterpolationMode(AaInterpolationMode mode) { interpolation_ = mode; }
    void SetPixelOffsetMode(AaPixelOffsetMode mode) { pixelOffset_ = mode; }
    AaSmoothingMode SmoothingMode() const { return smoothing_; }
    AaInterpolationMode InterpolationMode() const { return interpolation_; }
    AaPixelOffsetMode PixelOffsetMode() const { return pixelOffset_; }
    // Whether drawing is recorded rather than painted.
    bool Records() const { return recording_ != nullptr; }

    // False when nothing could be drawn (empty path, cairo failure).
    bool FillPath(const AaPath& path, std::uint32_t argb);
    bool DrawPath(const AaPath& path, const AaPen& pen);
    // The coverage of the path filled, with the current smoothing and pixel offset, kept for
    // painting again (a glyph drawn many times). A smoothed non-zero fill is the exact area of
    // each pixel inside the path (within a few levels of what FillPath paints), the others what
    // FillPath paints. False when the path is empty or its box is wider or higher than maxSide
    // pixels.
    bool CoverageOf(const AaPath& path, int maxSide, AaCoverage& coverage) const;
    // Paints the colour through the coverages under the clip, in one pass; where two overlap
    // they combine as if painted one over the other, so a translucent colour is not laid on
    // twice where either covers the whole pixel. False when nothing could be painted (nothing
    // given, a recording context, cairo failure).
    bool FillCoverages(const std::vector<AaPlacedCoverage>& pieces, std::uint32_t argb);
    // Upper-left corner of the source on upperLeft, upper-right on upperRight, lower-left on
    // lowerLeft; the parallelogram they span is filled with the picture.
    bool DrawImage(const AaImage& image, AaPoint upperLeft, AaPoint upperRight, AaPoint lowerLeft,
                   const AaImageDrawing& drawing = {});
    // The coverage a picture whose alpha is `values` gives where DrawImage would draw it (same
    // corners, smoothing, interpolation and pixel offset), kept for painting with FillCoverages:
    // a picture drawn in one colour many times (a glyph image) is sampled once, and never
    // encoded. `values` holds `height` rows of `width` bytes, `stride` apart (the top row first).
    // False when the drawing spans more than maxSide pixels either way or cannot be made.
    bool ImageCoverageOf(const std::uint8_t* values, int width, int height, std::ptrdiff_t stride, AaPoint upperLeft,
                         AaPoint upperRight, AaPoint lowerLeft, int maxSide, AaCoverage& coverage) const;

    void IntersectClip(const AaPath& path);
    void ResetClip();
    const AaClip& Clip() const { return clip_; }
    void SetClip(const AaClip& clip);

private:
    // Destroys an area's own context; on the kept clipped context it restores the state saved
    // when the area was loaded and drops the reference the area held.
    struct ContextCloser {
        bool restore = false;
        void operator()(cairo_t* cr) const;
    };
    // A cairo context drawing into the area buffer, in the buffer's coordinates: device
    // coordinates moved by AreaShift().
    using AreaContext = std::unique_ptr<cairo_t, ContextCloser>;

    AntiAliasedGraphics(HDC dc, cairo_surface_t* bounds, POINT origin, int width, int height);
    explicit AntiAliasedGraphics(std::unique_ptr<AaRecording> recording);
    // Paths and clips go into a context in device coordinates moved by `shift`.
    void ApplyClip(cairo_t* cr, AaPoint shift) const;
    void AppendPath(cairo_t* cr, const AaPath& path, AaPoint shift) const;
    static void AppendDevicePath(cairo_t* cr, const AaPath& path, const std::vector<AaPoint>& points, AaPoint shift);
    static void AddPathAreas(AreaCoverage& area, const AaPath& path, const std::vector<AaPoint>& points, AaPoint shift);
    AaPoint ToDevice(AaPoint p) const;
    // Every point the path's elements name, in their order, in device coordinates.
    void DevicePoints(const AaPath& path, std::vector<AaPoint>& points) const;
    struct Box {
        double x1, y1, x2, y2;
    };
    static Box BoundsOf(const std::vector<AaPoint>& points, double grow);
    void ApplySmoothing(cairo_t* cr) const;
    // Where an operation's area is painted. A fill comes out the same wherever its pixels lie,
    // so it is painted in a buffer of the area's size; lines and images are not (cairo places
    // their points and samples relative to the surface's origin), so they are painted at the
    // target's own coordinates.
    //
    // That is a surface of the target's size whose rows are only those of the area (TargetRows):
    // a page of scattered images or small drawings never makes a whole picture resident. Its
    // context is made, and the clip cut into it, for each drawing. Under a deep pile of clip
    // paths, drawings go to a picture of the target's size instead (TargetSized), made when first
    // needed, whose kept context holds the clip already; so do lines and fills that span more
    // than an eighth of the target's rows, and every one after them, as the picture is resident
    // by then (rows of large drawings kept beside it would only add to the peak).
    enum class AreaSurface : std::uint8_t { AreaSized, TargetSized, TargetRows };
    static constexpr std::size_t kMaxClipPathsCutPerDrawing = 8;
    // Lines and fills in rows span at most this fraction (1/n) of the target's rows.
    static constexpr int kTargetRowsShareDivisor = 8;
    AreaSurface ImageSurface() const {
        return clip_.paths.size() <= kMaxClipPathsCutPerDrawing ? AreaSurface::TargetRows : AreaSurface::TargetSized;
    }
    // For a line or a fill under a clip that spans device rows y1 to y2.
    AreaSurface TargetSurface(double y1, double y2) const;
    // Fills under a clip are painted at the target's coordinates too, the clip cut as it was.
    AreaSurface FillSurface(double y1, double y2) const {
        return clip_.paths.empty() ? AreaSurface::AreaSized : TargetSurface(y1, y2);
    }
    // DrawPath for a pen that stretches unevenly, the path's device points made: drawn through
    // its map, with the dashes and offset in the map's units.
    bool DrawPathThroughMap(const AaPath& path, const AaPen& pen, const std::vector<double>& dashes, double offset);
    // Strokes the path in the area's context (its width and caps set) with the pen's join,
    // miter limit and colour and the dashes, and stores the area.
    bool Stroke(cairo_t* cr, const AaPen& pen, const std::vector<double>& dashes, double offset, AreaSurface kind);
    // Rows kept for the next drawing up to this many bytes; a larger image's rows are given back
    // once it is drawn.
    static constexpr std::size_t kKeptTargetRowsBytes = std::size_t{8} << 20;
    void ReleaseLargeTargetRows();
    // Stores the area's pixels back into the target and gives large target rows back.
    bool FinishArea(cairo_t* area, AreaSurface kind);
    // Loads the target's pixels of the area the pending operation may touch (`extents` in
    // device pixels: x1, y1, x2, y2) and answers a context drawing there under the clip;
    // nullptr when the area is empty or the target is gone.
    AreaContext LoadArea(double x1, double y1, double x2, double y2, AreaSurface kind);
    // The loaded pixels of device row y, indexed by device x.
    std::uint32_t* AreaRow(int y) const;
    // What moves device coordinates into the current area's buffer.
    AaPoint AreaShift() const;
    // Writes the drawn area back into the target.
    void StoreArea(cairo_t* area);
    // A cairo context in an error state draws nothing more; a fresh one takes its place.
    bool Recover();
    // The context on the target-sized picture that keeps the current clip, cut once when first
    // needed after the clip was set; nullptr when cairo cannot make it.
    cairo_t* ClippedTargetContext();
    void DropClippedTargetContext();

    HDC dc_;
    // Draws nothing: a surface of the target's extents under which cr_ keeps the clip, for
    // the extents each drawing call may touch.
    cairo_surface_t* bounds_;
    cairo_t* cr_ = nullptr;
    POINT origin_;
    int width_ = 0;
    int height_ = 0;
    AaSmoothingMode smoothing_ = AaSmoothingMode::AntiAlias;
    AaInterpolationMode interpolation_ = AaInterpolationMode::Bilinear;
    AaPixelOffsetMode pixelOffset_ = AaPixelOffsetMode::Half;
    AaClip clip_;
    // The smoothing each clip path was cut with; it decides the clip's edge pixels.
    std::vector<AaSmoothingMode> clipSmoothing_;
    RECT area_{};
    // The buffer areas of their own size are painted in, and the pixels it has room for.
    std::unique_ptr<std::uint32_t[]> areaPixels_;
    std::size_t areaCapacity_ = 0;
    // The rows lines and images are painted in (whole rows of the target), and the pixels they
    // hold.
    std::unique_ptr<std::uint32_t[]> targetRows_;
    std::size_t targetRowsCapacity_ = 0;
    cairo_surface_t* targetSized_ = nullptr;
    // Draws on targetSized_ under the current clip, kept across drawings so that a clip many
    // drawings share is cut once rather than for every one (a page may pile up thousands).
    cairo_t* clipped_ = nullptr;
    // The pixels the current area is painted in: device (x, y) lies at
    // areaData_[(y - areaOrigin_.y) * areaStride_ + x - areaOrigin_.x].
    std::uint32_t* areaData_ = nullptr;
    std::ptrdiff_t areaStride_ = 0;
    POINT areaOrigin_{};
    // The area's context draws at the target's own coordinates (TargetSized, TargetRows).
    bool areaAtTargetCoordinates_ = false;
    // The device points of the path being filled or drawn, kept for their room.
    std::vector<AaPoint> pathPoints_;
    // The summed coverages of the pieces being filled, kept for their room.
    std::vector<std::uint8_t> coverageSum_;
    std::unique_ptr<AaRecording> recording_;
};

}  // namespace parch
