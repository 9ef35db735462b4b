#include "platform/gdi/AntiAliasedGraphics.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/AaMetafileRecording.h"
#include "platform/gdi/AreaCoverage.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/BmpFile.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/EnhMetafile.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/PixelView.h"
#include "platform/gdi/PngFile.h"
#include "platform/os/LargeBuffers.h"

namespace parch {

namespace {

double AaClampCoordinate(double v) {
    if (std::isnan(v)) return 0;
    return std::clamp(v, -kAaCoordinateLimit, kAaCoordinateLimit);
}

void AaSetSource(cairo_t* cr, std::uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          (argb >> 24) / 255.0);
}

cairo_fill_rule_t AaFillRule(AaFillMode mode) {
    return mode == AaFillMode::Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
}

cairo_line_cap_t AaCairoCap(AaLineCap cap) {
    switch (cap) {
        case AaLineCap::Square: return CAIRO_LINE_CAP_SQUARE;
        case AaLineCap::Round: return CAIRO_LINE_CAP_ROUND;
        case AaLineCap::Flat: break;
    }
    return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t AaCairoJoin(AaLineJoin join) {
    switch (join) {
        case AaLineJoin::Bevel: return CAIRO_LINE_JOIN_BEVEL;
        case AaLineJoin::Round: return CAIRO_LINE_JOIN_ROUND;
        case AaLineJoin::Miter: break;
    }
    return CAIRO_LINE_JOIN_MITER;
}

cairo_filter_t AaCairoFilter(AaInterpolationMode mode) {
    switch (mode) {
        case AaInterpolationMode::NearestNeighbor: return CAIRO_FILTER_NEAREST;
        case AaInterpolationMode::Bicubic: return CAIRO_FILTER_BEST;
        case AaInterpolationMode::Bilinear: break;
    }
    return CAIRO_FILTER_BILINEAR;
}

// A dash pattern shorter than a pixel per period would make cairo emit a segment per fraction
// of a pixel along the whole path; it reads as a solid line anyway.
constexpr double kAaMinimumDashPeriod = 1.0;

std::uint32_t AaUnpremultiply(std::uint32_t pixel) {
    const std::uint32_t a = pixel >> 24;
    if (a == 255) return pixel;
    if (a == 0) return 0;
    auto scale = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (scale((pixel >> 16) & 0xFF) << 16) | (scale((pixel >> 8) & 0xFF) << 8) | scale(pixel & 0xFF);
}

std::uint32_t* AaSurfaceRow(cairo_surface_t* surface, int y) {
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                            static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface));
}

// An ARGB32 surface about to be filled whole, its memory made present at once; nullptr when it
// cannot be made.
cairo_surface_t* AaSurfaceToFill(int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    PrepareBufferForFilling(
        cairo_image_surface_get_data(surface),
        static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * static_cast<std::size_t>(height));
    return surface;
}

// A surface whose pixels are not cleared: for one that is only ever read where it was written.
cairo_surface_t* AaUnclearedSurface(cairo_format_t format, int width, int height) {
    static const cairo_user_data_key_t kPixelsKey{};
    const int stride = cairo_format_stride_for_width(format, width);
    if (stride <= 0 || height <= 0) return nullptr;
    void* pixels = std::malloc(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    if (!pixels) return nullptr;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), format, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kPixelsKey, pixels, std::free) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        std::free(pixels);
        return nullptr;
    }
    return surface;
}

// An ARGB32 surface holding straight ARGB pixels, premultiplied as cairo wants them.
cairo_surface_t* AaSurfaceOfPixels(int width, int height, const std::uint32_t* pixels) {
    cairo_surface_t* surface = AaSurfaceToFill(width, height);
    if (!surface) return nullptr;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = AaSurfaceRow(surface, y);
        for (int x = 0; x < width; ++x) row[x] = AaPremultiply(pixels[static_cast<std::size_t>(y) * width + x]);
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

bool AaSizeSupported(int width, int height) {
    return width >= 1 && height >= 1 && width <= AaImage::kMaxSide && height <= AaImage::kMaxSide &&
           static_cast<std::int64_t>(width) * height <= AaImage::kMaxPixels;
}

// A PNG picture decoded straight into an ARGB32 surface, premultiplied there in place: no
// straight-alpha copy between (a decode that fails before every pixel is written gives no
// surface at all).
cairo_surface_t* AaSurfaceOfPng(const BYTE* data, std::size_t size, int& width, int& height, std::string& error) {
    cairo_surface_t* surface = nullptr;
    auto place = [&](int pictureWidth, int pictureHeight, std::ptrdiff_t& rowPixels, std::string& placeError) {
        if (!AaSizeSupported(pictureWidth, pictureHeight)) {
            placeError = "picture size not supported";
            return static_cast<std::uint32_t*>(nullptr);
        }
        surface = AaSurfaceToFill(pictureWidth, pictureHeight);
        if (!surface) {
            placeError = "out of memory";
            return static_cast<std::uint32_t*>(nullptr);
        }
        width = pictureWidth;
        height = pictureHeight;
        rowPixels = cairo_image_surface_get_stride(surface) / 4;
        return AaSurfaceRow(surface, 0);
    };
    if (!DecodePngInto(data, size, place, error)) {
        if (surface) cairo_surface_destroy(surface);
        return nullptr;
    }
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = AaSurfaceRow(surface, y);
        for (int x = 0; x < width; ++x) row[x] = AaPremultiply(row[x]);
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// A BMP picture straight into an ARGB32 surface: BMP pictures are opaque (their fourth byte is
// not reliably alpha), so their pixels go in as they are, with no straight-alpha copy between.
cairo_surface_t* AaSurfaceOfBmp(const BYTE* data, std::size_t size, int& width, int& height, std::string& error) {
    std::unique_ptr<GdiBitmap> bitmap = DecodeBmp(data, size, error);
    if (!bitmap) return nullptr;
    width = bitmap->Width();
    height = bitmap->Height();
    if (!AaSizeSupported(width, height)) {
        error = "picture size not supported";
        return nullptr;
    }
    cairo_surface_t* surface = AaSurfaceToFill(width, height);
    if (!surface) {
        error = "out of memory";
        return nullptr;
    }
    const PixelView view = PixelView::Of(*bitmap);
    // An 8-bit picture's colours looked up once per palette entry, not once per pixel.
    std::uint32_t palette[256] = {};
    if (bitmap->BitsPerPixel() == 8)
        for (DWORD index = 0; index < 256; ++index) palette[index] = view.ColorOfValue(index) | 0xFF000000u;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = AaSurfaceRow(surface, y);
        const BYTE* from = bitmap->Row(y);
        if (bitmap->BitsPerPixel() == 24) {
            for (int x = 0; x < width; ++x, from += 3)
                row[x] = 0xFF000000u | from[0] | (std::uint32_t{from[1]} << 8) | (std::uint32_t{from[2]} << 16);
        } else if (bitmap->BitsPerPixel() == 8) {
            for (int x = 0; x < width; ++x) row[x] = palette[from[x]];
        } else {
            for (int x = 0; x < width; ++x) row[x] = view.ReadColor(x, y) | 0xFF000000u;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

cairo_status_t AaAppendToVector(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<BYTE>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

std::vector<BYTE> AaEncodeBmp(const AaImage& image) {
    bool opaque = true;
    for (int y = 0; y < image.Height() && opaque; ++y) {
        for (int x = 0; x < image.Width() && opaque; ++x) opaque = (image.Pixel(x, y) >> 24) == 255;
    }
    std::unique_ptr<GdiBitmap> bitmap = GdiBitmap::Create(image.Width(), image.Height(), opaque ? 24 : 32, false, true);
    if (!bitmap) return {};
    const PixelView view = PixelView::Of(*bitmap);
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) view.WriteValue(x, y, view.ValueOfColor(image.Pixel(x, y)));
    }
    return EncodeBmp(*bitmap);
}

// The picture's pixels with the colour-key range made transparent.
cairo_surface_t* AaKeyedSurface(const AaImage& image, std::uint32_t low, std::uint32_t high) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.Width()) * image.Height());
    auto inRange = [low, high](std::uint32_t pixel, int shift) {
        const std::uint32_t c = (pixel >> shift) & 0xFF;
        return c >= ((low >> shift) & 0xFF) && c <= ((high >> shift) & 0xFF);
    };
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const std::uint32_t pixel = image.Pixel(x, y);
            const bool keyed = inRange(pixel, 16) && inRange(pixel, 8) && inRange(pixel, 0);
            pixels[static_cast<std::size_t>(y) * image.Width() + x] = keyed ? 0 : pixel;
        }
    }
    return AaSurfaceOfPixels(image.Width(), image.Height(), pixels.data());
}

}  // namespace

// --- Paths -----------------------------------------------------------------------------------

void AaPath::Reset(AaFillMode mode) {
    fillMode_ = mode;
    elements_.clear();
    pointCount_ = 0;
    figureOpen_ = false;
    last_ = {};
}

void AaPath::StartFigure() {
    figureOpen_ = false;
}

void AaPath::Reach(AaPoint from) {
    if (!figureOpen_) {
        elements_.push_back({Op::Move, {from, {}, {}}});
        ++pointCount_;
        figureOpen_ = true;
    } else if (from.x != last_.x || from.y != last_.y) {
        elements_.push_back({Op::Line, {from, {}, {}}});
        ++pointCount_;
    }
    last_ = from;
}

void AaPath::AddLine(AaPoint from, AaPoint to) {
    Reach(from);
    elements_.push_back({Op::Line, {to, {}, {}}});
    ++pointCount_;
    last_ = to;
}

void AaPath::AddBezier(AaPoint start, AaPoint control1, AaPoint control2, AaPoint end) {
    Reach(start);
    elements_.push_back({Op::Curve, {control1, control2, end}});
    pointCount_ += 3;
    last_ = end;
}

void AaPath::CloseFigure() {
    if (!figureOpen_) return;
    elements_.push_back({Op::Close, {}});
    figureOpen_ = false;
}

// --- Images ----------------------------------------------------------------------------------

std::uint32_t AaPremultiply(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    if (a == 255) return argb;
    auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (scale((argb >> 16) & 0xFF) << 16) | (scale((argb >> 8) & 0xFF) << 8) | scale(argb & 0xFF);
}

std::unique_ptr<AaImage> AaImage::OverPixels(const std::uint32_t* premultiplied, int width, int height) {
    if (!premultiplied || !AaSizeSupported(width, height)) return nullptr;
    // Cairo only reads a surface drawn from.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(premultiplied)),
                                            CAIRO_FORMAT_ARGB32, width, height, width * 4);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::unique_ptr<AaImage>(new AaImage(surface, width, height));
}

std::unique_ptr<AaImage> AaImage::Decode(const BYTE* data, std::size_t size, std::string& error) {
    int width = 0, height = 0;
    cairo_surface_t* surface = IsPngData(data, size) ? AaSurfaceOfPng(data, size, width, height, error)
                                                     : AaSurfaceOfBmp(data, size, width, height, error);
    return surface ? std::unique_ptr<AaImage>(new AaImage(surface, width, height)) : nullptr;
}

AaImage::~AaImage() {
    cairo_surface_destroy(surface_);
}

std::uint32_t AaImage::Pixel(int x, int y) const {
    return AaUnpremultiply(AaSurfaceRow(surface_, y)[x]);
}

bool AaImageFormatOfMimeType(std::string_view mimeType, AaImageFormat& format) {
    if (mimeType == "image/bmp") {
        format = AaImageFormat::Bmp;
        return true;
    }
    if (mimeType == "image/png") {
        format = AaImageFormat::Png;
        return true;
    }
    return false;
}

std::vector<BYTE> EncodeAaImage(const AaImage& image, AaImageFormat format) {
    if (format == AaImageFormat::Bmp) return AaEncodeBmp(image);
    std::vector<BYTE> bytes;
    if (cairo_surface_write_to_png_stream(image.Surface(), AaAppendToVector, &bytes) != CAIRO_STATUS_SUCCESS) {
        return {};
    }
    return bytes;
}

bool ConvertAaImage(const BYTE* data, std::size_t size, AaImageFormat format, std::vector<BYTE>& out) {
    std::string error;
    std::unique_ptr<AaImage> image = AaImage::Decode(data, size, error);
    if (!image) return false;
    out = EncodeAaImage(*image, format);
    return !out.empty();
}

// --- Graphics --------------------------------------------------------------------------------

std::unique_ptr<AntiAliasedGraphics> AntiAliasedGraphics::FromDC(HDC dc) {
    DeviceContext* context = ResolveHandle(dc);
    if (!context) return nullptr;
    if (context->Recorder()) return ForRecording(dc, false, GetDeviceCaps(dc, LOGPIXELSX));
    GdiBitmap* target = context->Target();
    if (!target || target->Width() > AaImage::kMaxSide || target->Height() > AaImage::kMaxSide) return nullptr;
    const cairo_rectangle_t extents{0, 0, static_cast<double>(target->Width()), static_cast<double>(target->Height())};
    cairo_surface_t* bounds = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &extents);
    if (cairo_surface_status(bounds) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(bounds);
        return nullptr;
    }
    std::unique_ptr<AntiAliasedGraphics> graphics(
        new AntiAliasedGraphics(dc, bounds, context->SurfaceOrigin(), target->Width(), target->Height()));
    if (!graphics->Recover()) return nullptr;
    return graphics;
}

std::unique_ptr<AntiAliasedGraphics> AntiAliasedGraphics::ForRecording(HDC dc, bool emfPlus, int dpi) {
    if (!IsRecordingDC(dc)) return nullptr;
    return std::unique_ptr<AntiAliasedGraphics>(
        new AntiAliasedGraphics(std::make_unique<AaRecording>(dc, emfPlus, std::max(dpi, 1))));
}

AntiAliasedGraphics::AntiAliasedGraphics(HDC dc, cairo_surface_t* bounds, POINT origin, int width, int height)
    : dc_(dc), bounds_(bounds), origin_(origin), width_(width), height_(height) {}

AntiAliasedGraphics::AntiAliasedGraphics(std::unique_ptr<AaRecording> recording)
    : dc_(nullptr), bounds_(nullptr), recording_(std::move(recording)) {}

AntiAliasedGraphics::~AntiAliasedGraphics() {
    DropClippedTargetContext();
    if (targetSized_) cairo_surface_destroy(targetSized_);
    if (cr_) cairo_destroy(cr_);
    if (bounds_) cairo_surface_destroy(bounds_);
}

void AntiAliasedGraphics::ContextCloser::operator()(cairo_t* cr) const {
    if (restore) cairo_restore(cr);
    cairo_destroy(cr);
}

cairo_t* AntiAliasedGraphics::ClippedTargetContext() {
    if (clipped_) return clipped_;
    if (!targetSized_) {
        // Lines and fills are painted in the picture from now on: their rows are not kept too,
        // and go before the picture comes.
        targetRows_.reset();
        targetRowsCapacity_ = 0;
        targetSized_ = AaUnclearedSurface(CAIRO_FORMAT_RGB24, width_, height_);
        if (!targetSized_) return nullptr;
    }
    clipped_ = cairo_create(targetSized_);
    ApplyClip(clipped_, {});
    if (cairo_status(clipped_) != CAIRO_STATUS_SUCCESS) DropClippedTargetContext();
    return clipped_;
}

void AntiAliasedGraphics::DropClippedTargetContext() {
    if (clipped_) cairo_destroy(clipped_);
    clipped_ = nullptr;
}

bool AntiAliasedGraphics::Recover() {
    if (cr_) cairo_destroy(cr_);
    DropClippedTargetContext();
    cr_ = cairo_create(bounds_);
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return false;
    // A fresh context cuts every clip path with cairo's default smoothing.
    clipSmoothing_.assign(clip_.paths.size(), AaSmoothingMode::AntiAlias);
    ApplyClip(cr_, {});
    return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
}

inline AaPoint AntiAliasedGraphics::ToDevice(AaPoint p) const {
    const double offset = pixelOffset_ == AaPixelOffsetMode::None ? 0.5 : 0.0;
    return {AaClampCoordinate(p.x + offset + origin_.x), AaClampCoordinate(p.y + offset + origin_.y)};
}

void AntiAliasedGraphics::DevicePoints(const AaPath& path, std::vector<AaPoint>& points) const {
    points.resize(static_cast<std::size_t>(path.PointCount()));
    AaPoint* out = points.data();
    for (const AaPath::Element& e : path.Elements()) {
        switch (e.op) {
            case AaPath::Op::Curve:
                *out++ = ToDevice(e.p[0]);
                *out++ = ToDevice(e.p[1]);
                *out++ = ToDevice(e.p[2]);
                break;
            case AaPath::Op::Close: break;
            default: *out++ = ToDevice(e.p[0]); break;
        }
    }
}

// Moving the points here rather than through a device offset on the area's surface gives cairo
// the very sums its offset would (point + offset) without its per-point matrix.
void AntiAliasedGraphics::AppendDevicePath(cairo_t* cr, const AaPath& path, const std::vector<AaPoint>& points,
                                           AaPoint shift) {
    cairo_new_path(cr);
    const AaPoint* p = points.data();
    for (const AaPath::Element& e : path.Elements()) {
        switch (e.op) {
            case AaPath::Op::Move:
                cairo_move_to(cr, p[0].x + shift.x, p[0].y + shift.y);
                ++p;
                break;
            case AaPath::Op::Line:
                cairo_line_to(cr, p[0].x + shift.x, p[0].y + shift.y);
                ++p;
                break;
            case AaPath::Op::Curve:
                cairo_curve_to(cr, p[0].x + shift.x, p[0].y + shift.y, p[1].x + shift.x, p[1].y + shift.y,
                               p[2].x + shift.x, p[2].y + shift.y);
                p += 3;
                break;
            case AaPath::Op::Close: cairo_close_path(cr); break;
        }
    }
    cairo_set_fill_rule(cr, AaFillRule(path.FillMode()));
}

void AntiAliasedGraphics::AppendPath(cairo_t* cr, const AaPath& path, AaPoint shift) const {
    std::vector<AaPoint> points;
    DevicePoints(path, points);
    AppendDevicePath(cr, path, points, shift);
}

// The box of every point a path names, control points included: it holds the whole path and
// costs a pass over the points, where asking cairo for exact extents tessellates the path.
AntiAliasedGraphics::Box AntiAliasedGraphics::BoundsOf(const std::vector<AaPoint>& points, double grow) {
    Box box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const AaPoint& p : points) {
        box.x1 = std::min(box.x1, p.x);
        box.y1 = std::min(box.y1, p.y);
        box.x2 = std::max(box.x2, p.x);
        box.y2 = std::max(box.y2, p.y);
    }
    return {box.x1 - grow, box.y1 - grow, box.x2 + grow, box.y2 + grow};
}

void AntiAliasedGraphics::ApplySmoothing(cairo_t* cr) const {
    cairo_set_antialias(cr, smoothing_ == AaSmoothingMode::None ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
}

// Cuts the clip paths into a context, each with the smoothing it was cut with.
void AntiAliasedGraphics::ApplyClip(cairo_t* cr, AaPoint shift) const {
    cairo_reset_clip(cr);
    const cairo_antialias_t smoothing = cairo_get_antialias(cr);
    for (std::size_t i = 0; i < clip_.paths.size(); ++i) {
        const bool smooth = i >= clipSmoothing_.size() || clipSmoothing_[i] == AaSmoothingMode::AntiAlias;
        cairo_set_antialias(cr, smooth ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        AppendPath(cr, clip_.paths[i], shift);
        cairo_clip(cr);
    }
    cairo_set_antialias(cr, smoothing);
}

void AntiAliasedGraphics::IntersectClip(const AaPath& path) {
    clip_.paths.push_back(path);
    if (recording_) return recording_->IntersectClip(path);
    clipSmoothing_.push_back(smoothing_);
    ApplySmoothing(cr_);
    AppendPath(cr_, path, {});
    cairo_clip(cr_);
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return static_cast<void>(Recover());
    if (!clipped_) return;
    ApplySmoothing(clipped_);
    AppendPath(clipped_, path, {});
    cairo_clip(clipped_);
    if (cairo_status(clipped_) != CAIRO_STATUS_SUCCESS) DropClippedTargetContext();
}

void AntiAliasedGraphics::ResetClip() {
    SetClip(AaClip{});
}

void AntiAliasedGraphics::SetClip(const AaClip& clip) {
    clip_ = clip;
    if (recording_) return recording_->SetClip(clip);
    clipSmoothing_.assign(clip_.paths.size(), smoothing_);
    // Cut again when next drawn on: a restored clip is often replaced before anything is drawn.
    DropClippedTargetContext();
    ApplySmoothing(cr_);
    ApplyClip(cr_, {});
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) Recover();
}

AntiAliasedGraphics::AreaContext AntiAliasedGraphics::LoadArea(double x1, double y1, double x2, double y2,
                                                               AreaSurface kind) {
    double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
    cairo_clip_extents(cr_, &cx1, &cy1, &cx2, &cy2);
    // One pixel more on each side for anti-aliased edges.
    const int left = static_cast<int>(std::max({0.0, std::floor(x1) - 1, std::floor(cx1)}));
    const int top = static_cast<int>(std::max({0.0, std::floor(y1) - 1, std::floor(cy1)}));
    const int right = static_cast<int>(std::min({static_cast<double>(width_), std::ceil(x2) + 1, std::ceil(cx2)}));
    const int bottom = static_cast<int>(std::min({static_cast<double>(height_), std::ceil(y2) + 1, std::ceil(cy2)}));
    if (left >= right || top >= bottom) return nullptr;

    DeviceContext* context = ResolveHandle(dc_);
    GdiBitmap* target = context ? context->Target() : nullptr;
    if (!target || target->Width() != width_ || target->Height() != height_) return nullptr;
    if (kind == AreaSurface::TargetSized) {
        // Each drawing loads its area before painting there and stores that area alone, and
        // paints inside it (its extents and a pixel more), so the picture needs no clearing.
        if (!ClippedTargetContext()) return nullptr;
        cairo_surface_flush(targetSized_);
        areaData_ = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(targetSized_));
        areaStride_ = cairo_image_surface_get_stride(targetSized_) / 4;
        areaOrigin_ = POINT{0, 0};
        // The rows about to be loaded, made present together (those already are cost nothing).
        const auto rowPixels = static_cast<std::size_t>(areaStride_);
        PrepareBufferForFilling(areaData_ + static_cast<std::size_t>(top) * rowPixels,
                                static_cast<std::size_t>(bottom - top) * rowPixels * sizeof(std::uint32_t));
    } else if (kind == AreaSurface::TargetRows) {
        const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(bottom - top);
        if (targetRowsCapacity_ < pixels) {
            // Loaded below where anything is read, as the area's own buffer is.
            targetRows_ = std::make_unique_for_overwrite<std::uint32_t[]>(pixels);
            targetRowsCapacity_ = pixels;
        }
        areaData_ = targetRows_.get();
        areaStride_ = width_;
        areaOrigin_ = POINT{0, top};
    } else {
        const std::size_t pixels = static_cast<std::size_t>(right - left) * static_cast<std::size_t>(bottom - top);
        if (areaCapacity_ < pixels) {
            // Every pixel of the area is loaded below before anything reads it, so a new buffer
            // is not cleared; its memory is made present at once.
            areaPixels_ = std::make_unique_for_overwrite<std::uint32_t[]>(pixels);
            areaCapacity_ = pixels;
            PrepareBufferForFilling(areaPixels_.get(), pixels * sizeof(std::uint32_t));
        }
        areaData_ = areaPixels_.get();
        areaStride_ = right - left;
        areaOrigin_ = POINT{left, top};
    }
    area_ = RECT{left, top, right, bottom};
    areaAtTargetCoordinates_ = kind != AreaSurface::AreaSized;

    const PixelView view = PixelView::Of(*target);
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* row = AreaRow(y);
        const BYTE* source = view.Row(y);
        if (view.bitsPerPixel == 24) {
            for (int x = left; x < right; ++x) {
                const BYTE* p = source + 3 * x;
                row[x] = p[0] | p[1] << 8 | static_cast<std::uint32_t>(p[2]) << 16;
            }
        } else if (view.bitsPerPixel == 32) {
            const auto* pixels32 = reinterpret_cast<const std::uint32_t*>(source);
            for (int x = left; x < right; ++x) row[x] = pixels32[x] & 0xFFFFFF;
        } else {
            for (int x = left; x < right; ++x) row[x] = view.ReadColor(x, y) & 0xFFFFFF;
        }
    }
    if (kind == AreaSurface::TargetSized) {
        cairo_surface_mark_dirty_rectangle(targetSized_, left, top, right - left, bottom - top);
        // The kept context already holds the clip; what the drawing sets is undone when it ends.
        cairo_save(clipped_);
        ApplySmoothing(clipped_);
        return AreaContext(cairo_reference(clipped_), ContextCloser{true});
    }
    cairo_surface_t* surface = nullptr;
    if (kind == AreaSurface::TargetRows) {
        // A surface of the target's size whose row y lies at areaData_ + (y - top) * stride:
        // cairo addresses pixel (x, y) of a surface at its data + y * stride + 4 x and touches
        // only the pixels an operation covers, which lie in the area; the rows above and below
        // are never addressed. The address of row 0 is reckoned as a number: it lies before
        // the buffer.
        const std::uintptr_t rowZero = reinterpret_cast<std::uintptr_t>(areaData_) -
                                       static_cast<std::uintptr_t>(top) * static_cast<std::uintptr_t>(width_) * 4;
        surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(rowZero), CAIRO_FORMAT_RGB24,
                                                      width_, height_, width_ * 4);
    } else {
        surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(areaData_), CAIRO_FORMAT_RGB24,
                                                      right - left, bottom - top, static_cast<int>(areaStride_ * 4));
    }
    AreaContext area(cairo_create(surface));
    cairo_surface_destroy(surface);
    if (cairo_status(area.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    // Target rows keep the target's coordinates; nothing is drawn outside the rows that have
    // memory, whatever the drawing's extents were reckoned to be.
    ApplyClip(area.get(), AreaShift());
    if (kind == AreaSurface::TargetRows) {
        cairo_rectangle(area.get(), 0, top, width_, bottom - top);
        cairo_clip(area.get());
    }
    ApplySmoothing(area.get());
    return area;
}

AntiAliasedGraphics::AreaSurface AntiAliasedGraphics::TargetSurface(double y1, double y2) const {
    if (clip_.paths.size() > kMaxClipPathsCutPerDrawing || targetSized_) return AreaSurface::TargetSized;
    // The rows LoadArea would load: a pixel more on each side, within the target.
    const double rows = std::min(static_cast<double>(height_), std::ceil(y2) + 1) - std::max(0.0, std::floor(y1) - 1);
    return rows * kTargetRowsShareDivisor > height_ ? AreaSurface::TargetSized : AreaSurface::TargetRows;
}

AaPoint AntiAliasedGraphics::AreaShift() const {
    if (areaAtTargetCoordinates_) return {};
    return {static_cast<double>(-areaOrigin_.x), static_cast<double>(-areaOrigin_.y)};
}

std::uint32_t* AntiAliasedGraphics::AreaRow(int y) const {
    return areaData_ + (y - areaOrigin_.y) * areaStride_ - areaOrigin_.x;
}

void AntiAliasedGraphics::StoreArea(cairo_t* area) {
    DeviceContext* context = ResolveHandle(dc_);
    GdiBitmap* target = context ? context->Target() : nullptr;
    if (!target) return;
    cairo_surface_flush(cairo_get_target(area));
    const PixelView view = PixelView::Of(*target);
    for (int y = area_.top; y < area_.bottom; ++y) {
        const std::uint32_t* row = AreaRow(y);
        BYTE* target24 = view.bitsPerPixel == 24 ? view.Row(y) : nullptr;
        if (target24) {
            for (int x = area_.left; x < area_.right; ++x) {
                BYTE* p = target24 + 3 * x;
                p[0] = static_cast<BYTE>(row[x]);
                p[1] = static_cast<BYTE>(row[x] >> 8);
                p[2] = static_cast<BYTE>(row[x] >> 16);
            }
            continue;
        }
        for (int x = area_.left; x < area_.right; ++x) {
            const DWORD old = view.ReadValue(x, y);
            const DWORD color = row[x] & 0xFFFFFF;
            if ((view.ColorOfValue(old) & 0xFFFFFF) == color) continue;
            // A 32-bit target keeps its fourth byte; the others take the nearest value.
            view.WriteValue(x, y, view.bitsPerPixel == 32 ? (old & 0xFF000000u) | color : view.ValueOfColor(color));
        }
    }
}

bool AntiAliasedGraphics::FillPath(const AaPath& path, std::uint32_t argb) {
    if (path.PointCount() == 0) return false;
    if (recording_) return recording_->FillPath(path, argb);
    DevicePoints(path, pathPoints_);
    const Box box = BoundsOf(pathPoints_, 0);
    const AreaSurface kind = FillSurface(box.y1, box.y2);
    const AreaContext area = LoadArea(box.x1, box.y1, box.x2, box.y2, kind);
    if (!area) return false;
    AppendDevicePath(area.get(), path, pathPoints_, AreaShift());
    AaSetSource(area.get(), argb);
    cairo_fill(area.get());
    return FinishArea(area.get(), kind);
}

// Each figure closed, as a fill closes it.
void AntiAliasedGraphics::AddPathAreas(AreaCoverage& area, const AaPath& path, const std::vector<AaPoint>& points,
                                       AaPoint shift) {
    const AaPoint* p = points.data();
    AaPoint start{}, at{};
    bool open = false;
    auto lineTo = [&](AaPoint to) {
        area.AddLine(at.x, at.y, to.x, to.y);
        at = to;
    };
    auto close = [&] {
        if (open) lineTo(start);
        open = false;
    };
    auto moved = [&](const AaPoint& q) { return AaPoint{q.x + shift.x, q.y + shift.y}; };
    for (const AaPath::Element& e : path.Elements()) {
        switch (e.op) {
            case AaPath::Op::Move:
                close();
                start = at = moved(*p++);
                open = true;
                break;
            case AaPath::Op::Line: lineTo(moved(*p++)); break;
            case AaPath::Op::Curve: {
                const AaPoint c1 = moved(p[0]), c2 = moved(p[1]), end = moved(p[2]);
                area.AddCubic(at.x, at.y, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
                at = end;
                p += 3;
                break;
            }
            case AaPath::Op::Close: close(); break;
        }
    }
    close();
}

namespace {

// A cleared coverage over the box's whole pixels and one more on each side (the margin of a
// fill's area); false when it would be wider or higher than maxSide.
bool StartCoverage(double x1, double y1, double x2, double y2, int maxSide, AaCoverage& coverage) {
    const double left = std::floor(x1) - 1, top = std::floor(y1) - 1;
    const double width = std::ceil(x2) + 1 - left, height = std::ceil(y2) + 1 - top;
    if (!(width <= maxSide && height <= maxSide)) return false;
    coverage.left = static_cast<int>(left);
    coverage.top = static_cast<int>(top);
    coverage.width = static_cast<int>(width);
    coverage.height = static_cast<int>(height);
    coverage.stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, coverage.width);
    coverage.values.assign(static_cast<std::size_t>(coverage.stride) * static_cast<std::size_t>(coverage.height), 0);
    return true;
}

}  // namespace

bool AntiAliasedGraphics::CoverageOf(const AaPath& path, int maxSide, AaCoverage& coverage) const {
    if (path.PointCount() == 0) return false;
    std::vector<AaPoint> points;
    DevicePoints(path, points);
    const Box box = BoundsOf(points, 0);
    if (!StartCoverage(box.x1, box.y1, box.x2, box.y2, maxSide, coverage)) return false;
    const double left = coverage.left, top = coverage.top;
    if (path.FillMode() == AaFillMode::Winding && smoothing_ == AaSmoothingMode::AntiAlias) {
        AreaCoverage area(coverage.width, coverage.height);
        AddPathAreas(area, path, points, {-left, -top});
        area.Resolve(coverage.values.data(), coverage.stride);
        return true;
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(coverage.values.data(), CAIRO_FORMAT_A8,
                                                                   coverage.width, coverage.height, coverage.stride);
    cairo_t* cr = cairo_create(surface);
    cairo_surface_destroy(surface);
    ApplySmoothing(cr);
    AppendDevicePath(cr, path, points, {-left, -top});
    cairo_fill(cr);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    return drawn;
}

bool AntiAliasedGraphics::FillCoverages(const std::vector<AaPlacedCoverage>& pieces, std::uint32_t argb) {
    if (pieces.empty() || recording_) return false;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const AaPlacedCoverage& piece : pieces) {
        const AaCoverage& c = *piece.coverage;
        left = std::min(left, c.left + piece.dx);
        top = std::min(top, c.top + piece.dy);
        right = std::max(right, c.left + piece.dx + c.width);
        bottom = std::max(bottom, c.top + piece.dy + c.height);
    }
    // The area loaded is the pieces' box, cut to the bitmap and the clip (LoadArea adds a pixel
    // on each side of what it is given); the summed coverage is kept for that area alone, however
    // far apart the pieces lie.
    const AreaSurface kind = FillSurface(top + 1, bottom - 1);
    const AreaContext area = LoadArea(left + 1, top + 1, right - 1, bottom - 1, kind);
    if (!area) return false;
    left = area_.left;
    top = area_.top;
    const int width = area_.right - area_.left, height = area_.bottom - area_.top;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
    coverageSum_.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0);
    for (const AaPlacedCoverage& piece : pieces) {
        const AaCoverage& c = *piece.coverage;
        const int x0 = c.left + piece.dx - left, y0 = c.top + piece.dy - top;
        const int firstX = std::max(0, -x0), endX = std::min(c.width, width - x0);
        const int firstY = std::max(0, -y0), endY = std::min(c.height, height - y0);
        for (int y = firstY; y < endY; ++y) {
            std::uint8_t* out = coverageSum_.data() + static_cast<std::size_t>(y0 + y) * stride + x0;
            const std::uint8_t* in = c.values.data() + static_cast<std::size_t>(y) * c.stride;
            // Laid over each other, as pieces painted one after the other would be.
            for (int x = firstX; x < endX; ++x)
                out[x] = static_cast<std::uint8_t>(out[x] + in[x] - (out[x] * in[x] + 127) / 255);
        }
    }
    cairo_surface_t* mask =
        cairo_image_surface_create_for_data(coverageSum_.data(), CAIRO_FORMAT_A8, width, height, stride);
    const AaPoint shift = AreaShift();
    AaSetSource(area.get(), argb);
    cairo_mask_surface(area.get(), mask, left + shift.x, top + shift.y);
    cairo_surface_destroy(mask);
    return FinishArea(area.get(), kind);
}

namespace {

constexpr double kAaStraightSlack = 1e-6;

bool AaUpright(AaPoint a, AaPoint b) {
    return !(std::abs(a.x - b.x) > kAaStraightSlack);
}
bool AaLevel(AaPoint a, AaPoint b) {
    return !(std::abs(a.y - b.y) > kAaStraightSlack);
}

// True when the path holds only straight lines, each of them upright or level (closing lines too).
bool IsUprightAndLevelLines(const AaPath& path, const std::vector<AaPoint>& points) {
    const AaPoint* p = points.data();
    AaPoint figureStart{}, current{};
    for (const AaPath::Element& e : path.Elements()) {
        switch (e.op) {
            case AaPath::Op::Move: figureStart = current = *p++; break;
            case AaPath::Op::Line:
                if (!AaUpright(current, *p) && !AaLevel(current, *p)) return false;
                current = *p++;
                break;
            case AaPath::Op::Curve: return false;
            case AaPath::Op::Close:
                if (!AaUpright(current, figureStart) && !AaLevel(current, figureStart)) return false;
                current = figureStart;
                break;
        }
    }
    return true;
}

double AaPixelCentre(double v) {
    return std::floor(v) + 0.5;
}

// A pen's dash pattern in units of its map; no lengths for a solid line.
struct AaDashPattern {
    std::vector<double> lengths;
    double offset = 0;
};

// Pixels per unit of a pen's map along level and along upright device lines; a map that cannot
// be turned back counts as the identity.
struct AaLineScale {
    double level = 1, upright = 1;
};

AaLineScale AaPixelsPerPenUnit(const double (&m)[4]) {
    const double determinant = std::abs(m[0] * m[3] - m[1] * m[2]);
    const AaLineScale scale{determinant / std::hypot(m[1], m[3]), determinant / std::hypot(m[0], m[2])};
    const auto usable = [](double v) { return std::isfinite(v) && v > 0; };
    return usable(scale.level) && usable(scale.upright) ? scale : AaLineScale{};
}

// The dashes of upright and level lines, each moved across its line onto pixel centres and its
// ends along it onto the nearest pixel edges, as figures of their own in the context: moving a
// line's ends onto pixel centres instead would put every dash across two pixels at half
// strength. The pattern starts again with each figure and runs on around its corners. Lengths
// along a line are measured in the pen's units, which the map may make longer one way than the
// other; a line along which a period is shorter than a pixel is drawn solid.
void AaAppendDashesOnPixels(cairo_t* cr, const AaPath& path, const std::vector<AaPoint>& points,
                            const AaDashPattern& pattern, AaLineScale scale, AaPoint shift) {
    const std::vector<double>& dashes = pattern.lengths;
    double period = 0;
    for (double dash : dashes) period += dash;
    std::size_t entry = 0;
    double left = 0;  // of the current entry
    const auto nextEntry = [&] {
        entry = (entry + 1) % dashes.size();
        left = dashes[entry];
    };
    const auto startPattern = [&] {
        double into = std::fmod(pattern.offset, period);
        if (into < 0) into += period;
        for (entry = 0; entry + 1 < dashes.size() && into >= dashes[entry]; ++entry) into -= dashes[entry];
        left = std::max(0.0, dashes[entry] - into);
    };
    const auto runOn = [&](double units) {
        if (units < left) {
            left -= units;
            return;
        }
        units = std::fmod(units - left, period);
        for (nextEntry(); units >= left && units > 0; nextEntry()) units -= left;
        left -= units;
    };
    const auto line = [&](AaPoint from, AaPoint to) {
        if (AaUpright(from, to) && AaLevel(from, to)) return;
        const bool upright = AaUpright(from, to);
        const double pixelsPerUnit = upright ? scale.upright : scale.level;
        const double across = AaPixelCentre(upright ? from.x : from.y);
        const double start = upright ? from.y : from.x, end = upright ? to.y : to.x;
        const double length = std::abs(end - start) / pixelsPerUnit, direction = end > start ? 1 : -1;
        const auto place = [&](double along) {
            const double v = std::round(start + direction * along * pixelsPerUnit);
            return upright ? AaPoint{across + shift.x, v + shift.y} : AaPoint{v + shift.x, across + shift.y};
        };
        if (period * pixelsPerUnit < kAaMinimumDashPeriod) {
            const AaPoint a = place(0), b = place(length);
            cairo_move_to(cr, a.x, a.y);
            cairo_line_to(cr, b.x, b.y);
            runOn(length);
            return;
        }
        for (double done = 0; done < length;) {
            const double step = std::min(left, length - done);
            if (entry % 2 == 0) {
                const AaPoint a = place(done), b = place(done + step);
                cairo_move_to(cr, a.x, a.y);
                cairo_line_to(cr, b.x, b.y);
            }
            done += step;
            left -= step;
            if (left <= 0) nextEntry();
        }
    };
    cairo_new_path(cr);
    const AaPoint* p = points.data();
    AaPoint figureStart{}, current{};
    for (const AaPath::Element& e : path.Elements()) {
        switch (e.op) {
            case AaPath::Op::Move:
                figureStart = current = *p++;
                startPattern();
                break;
            case AaPath::Op::Line:
                line(current, *p);
                current = *p++;
                break;
            case AaPath::Op::Curve: p += 3; break;  // not drawn on whole pixels
            case AaPath::Op::Close:
                line(current, figureStart);
                current = figureStart;
                break;
        }
    }
}

// The factor by which a map that turns, mirrors and scales alike in every direction stretches
// the pen; 0 for any other map.
double AaEvenScale(const double (&m)[4]) {
    const double slack = 1e-9 * (std::abs(m[0]) + std::abs(m[1]) + std::abs(m[2]) + std::abs(m[3]));
    const bool turn = !(std::abs(m[0] - m[3]) > slack) && !(std::abs(m[1] + m[2]) > slack);
    const bool mirror = !(std::abs(m[0] + m[3]) > slack) && !(std::abs(m[1] - m[2]) > slack);
    return turn || mirror ? std::hypot(m[0], m[1]) : 0;
}

// How far the map stretches the pen in the direction it stretches most.
double AaWidestStretch(const double (&m)[4]) {
    const double squares = m[0] * m[0] + m[1] * m[1] + m[2] * m[2] + m[3] * m[3];
    const double determinant = m[0] * m[3] - m[1] * m[2];
    return std::sqrt((squares + std::sqrt(std::max(0.0, squares * squares - 4 * determinant * determinant))) / 2);
}

// Whether the map stretches unevenly and can be turned back.
bool AaUnevenAndInvertible(const double (&m)[4]) {
    const double determinant = m[0] * m[3] - m[1] * m[2];
    return AaEvenScale(m) == 0 && std::isfinite(determinant) && determinant != 0;
}

// Whether the pen must be drawn through its map whatever the path: one that stretches unevenly
// into a line wider than a pixel, and can be turned back.
bool AaDrawnThroughMap(const AaPen& pen) {
    const double(&m)[4] = pen.transform;
    return AaUnevenAndInvertible(m) && pen.width * AaWidestStretch(m) > 1 &&
           std::isfinite(pen.width * AaWidestStretch(m));
}

// The pen's dashes and offset in units of its map (the dash lengths are multiples of the width,
// or of a unit for a pen of no width), or none for a solid line: a pattern with a negative,
// non-finite or all-zero entry would put cairo into an error state, and one shorter than a pixel
// per period even the way the map stretches most reads as solid.
AaDashPattern AaPenDashPattern(const AaPen& pen) {
    const double unit = pen.width > 0 && std::isfinite(pen.width) ? pen.width : 1.0;
    AaDashPattern pattern;
    double period = 0;
    for (double dash : pen.dashes) {
        const double length = dash * unit;
        if (!std::isfinite(length) || length < 0) return {};
        pattern.lengths.push_back(length);
        period += length;
    }
    if (!std::isfinite(period) || !(period * AaWidestStretch(pen.transform) >= kAaMinimumDashPeriod)) return {};
    pattern.offset = std::isfinite(pen.dashOffset * unit) ? pen.dashOffset * unit : 0.0;
    return pattern;
}

}  // namespace

AaPen AaPixelPen(const AaPen& pen) {
    const double(&m)[4] = pen.transform;
    AaPen pixels = pen;
    const double even = AaEvenScale(m);
    pixels.width = pen.width * (even > 0 ? even : std::sqrt(std::abs(m[0] * m[3] - m[1] * m[2])));
    if (!std::isfinite(pixels.width)) pixels.width = pen.width;
    pixels.transform[0] = pixels.transform[3] = 1;
    pixels.transform[1] = pixels.transform[2] = 0;
    return pixels;
}

bool AntiAliasedGraphics::DrawPath(const AaPath& path, const AaPen& givenPen) {
    if (path.PointCount() == 0) return false;
    const AaPen pen = AaPixelPen(givenPen);
    if (recording_) return recording_->DrawPath(path, pen);
    // Upright and level lines of a pixel or thinner draw one whole pixel wide, on whole pixels: on
    // a pixel edge they would spread over two pixels at half strength, and a light one all but
    // vanish; their ends, moved to pixel centres too, are squared so that the end pixels are whole
    // as well. Dashed ones move only across their lines and keep their ends: squared, every dash
    // grew by a pixel and gaps of a pixel closed. Curves and slanted lines keep their places and
    // widths, as the peers draw them (moved onto pixel centres an ellipse shifted by up to half a
    // pixel, and thin whiskers widened to a pixel came out black); only a pen of no width draws
    // them a pixel wide.
    const bool hairline = !(pen.width > 1 + 1e-9) || !std::isfinite(pen.width);
    DevicePoints(path, pathPoints_);
    const bool onWholePixels = hairline && IsUprightAndLevelLines(path, pathPoints_);
    // Dashes are measured along the path in the pen's units. Under a map that stretches unevenly
    // a unit's length in pixels depends on the direction: a thin dashed pen is then drawn through
    // the map too (a pen of the mean width measured dashes along the stretched way too short), or,
    // on whole pixels, measures each line's direction itself.
    const AaDashPattern dashes = AaPenDashPattern(givenPen);
    const bool thinDashedThroughMap = AaUnevenAndInvertible(givenPen.transform) && givenPen.width > 0 &&
                                      !onWholePixels && !dashes.lengths.empty();
    if (AaDrawnThroughMap(givenPen) || thinDashedThroughMap)
        return DrawPathThroughMap(path, givenPen, dashes.lengths, dashes.offset);
    const double width = onWholePixels || !(pen.width > 0) || !std::isfinite(pen.width) ? 1.0 : pen.width;
    const AaLineScale scale = AaPixelsPerPenUnit(givenPen.transform);
    const bool dashedOnWholePixels = onWholePixels && !dashes.lengths.empty();
    if (onWholePixels && !dashedOnWholePixels) {
        for (AaPoint& p : pathPoints_) p = {AaPixelCentre(p.x), AaPixelCentre(p.y)};
    }
    // A miter reaches at most half the width times the limit beyond its corner.
    const Box box = BoundsOf(pathPoints_, width / 2 * std::max(1.0, std::min(pen.miterLimit, 100.0)) + 1);
    const AreaSurface kind = TargetSurface(box.y1, box.y2);
    const AreaContext area = LoadArea(box.x1, box.y1, box.x2, box.y2, kind);
    if (!area) return false;
    cairo_t* cr = area.get();
    if (dashedOnWholePixels)
        AaAppendDashesOnPixels(cr, path, pathPoints_, dashes, scale, AreaShift());
    else
        AppendDevicePath(cr, path, pathPoints_, AreaShift());
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, onWholePixels && !dashedOnWholePixels && pen.cap == AaLineCap::Flat
                               ? CAIRO_LINE_CAP_SQUARE
                               : AaCairoCap(pen.cap));
    // Off whole pixels the map stretches alike in every direction here.
    std::vector<double> pixelDashes;
    if (!dashedOnWholePixels)
        for (double length : dashes.lengths) pixelDashes.push_back(length * scale.level);
    return Stroke(cr, pen, pixelDashes, dashes.offset * scale.level, kind);
}

// The path's points stay in pixels while cairo draws the pen, its dashes and its caps in the
// units of the pen's map.
bool AntiAliasedGraphics::DrawPathThroughMap(const AaPath& path, const AaPen& pen, const std::vector<double>& dashes,
                                             double offset) {
    const double reach = pen.width * AaWidestStretch(pen.transform) / 2;
    const Box box = BoundsOf(pathPoints_, reach * std::max(1.0, std::min(pen.miterLimit, 100.0)) + 1);
    const AreaSurface kind = TargetSurface(box.y1, box.y2);
    const AreaContext area = LoadArea(box.x1, box.y1, box.x2, box.y2, kind);
    if (!area) return false;
    cairo_t* cr = area.get();
    AppendDevicePath(cr, path, pathPoints_, AreaShift());
    cairo_matrix_t map;
    cairo_matrix_init(&map, pen.transform[0], pen.transform[1], pen.transform[2], pen.transform[3], 0, 0);
    cairo_set_matrix(cr, &map);
    cairo_set_line_width(cr, pen.width);
    cairo_set_line_cap(cr, AaCairoCap(pen.cap));
    return Stroke(cr, pen, dashes, offset, kind);
}

// Strokes the area's path, its width and caps set, with the rest of the pen.
bool AntiAliasedGraphics::Stroke(cairo_t* cr, const AaPen& pen, const std::vector<double>& dashes, double offset,
                                 AreaSurface kind) {
    cairo_set_line_join(cr, AaCairoJoin(pen.join));
    cairo_set_miter_limit(cr, std::isfinite(pen.miterLimit) ? std::clamp(pen.miterLimit, 1.0, 100.0) : 10.0);
    cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), offset);
    AaSetSource(cr, pen.argb);
    cairo_stroke(cr);
    cairo_identity_matrix(cr);
    return FinishArea(cr, kind);
}

namespace {

// What takes device points back to source pixels (sx, sy, sw, sh) of a picture whose upper-left,
// upper-right and lower-left corners lie on p0, p1 and p2; false when they span no area.
bool AaImageToSource(AaPoint p0, AaPoint p1, AaPoint p2, double sx, double sy, double sw, double sh,
                     cairo_matrix_t& toSource) {
    // Source pixels to device: (u, v) -> p0 + (u - sx) / sw * (p1 - p0) + (v - sy) / sh * (p2 - p0).
    cairo_matrix_init(&toSource, (p1.x - p0.x) / sw, (p1.y - p0.y) / sw, (p2.x - p0.x) / sh, (p2.y - p0.y) / sh, 0, 0);
    toSource.x0 = p0.x - toSource.xx * sx - toSource.xy * sy;
    toSource.y0 = p0.y - toSource.yx * sx - toSource.yy * sy;
    return cairo_matrix_invert(&toSource) == CAIRO_STATUS_SUCCESS;
}

// The parallelogram a picture fills, as the context's path.
void AaImageParallelogram(cairo_t* cr, AaPoint p0, AaPoint p1, AaPoint p2) {
    cairo_new_path(cr);
    cairo_move_to(cr, p0.x, p0.y);
    cairo_line_to(cr, p1.x, p1.y);
    cairo_line_to(cr, AaClampCoordinate(p1.x + p2.x - p0.x), AaClampCoordinate(p1.y + p2.y - p0.y));
    cairo_line_to(cr, p2.x, p2.y);
    cairo_close_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

}  // namespace

bool AntiAliasedGraphics::ImageCoverageOf(const std::uint8_t* values, int width, int height, std::ptrdiff_t stride,
                                          AaPoint upperLeft, AaPoint upperRight, AaPoint lowerLeft, int maxSide,
                                          AaCoverage& coverage) const {
    if (!values || width <= 0 || height <= 0) return false;
    const AaPoint c0 = ToDevice(upperLeft), c1 = ToDevice(upperRight), c2 = ToDevice(lowerLeft);
    const Box box = BoundsOf({c0, c1, c2, {c1.x + c2.x - c0.x, c1.y + c2.y - c0.y}}, 0);
    if (!(std::abs(box.x1) < 1 << 30 && std::abs(box.y1) < 1 << 30)) return false;
    if (!StartCoverage(box.x1, box.y1, box.x2, box.y2, maxSide, coverage)) return false;
    // Painted where the coverage's box starts, moved by whole pixels: the samples fall as they
    // would on the device.
    const AaPoint shift{-static_cast<double>(coverage.left), -static_cast<double>(coverage.top)};
    const AaPoint p[3] = {{c0.x + shift.x, c0.y + shift.y}, {c1.x + shift.x, c1.y + shift.y},
                          {c2.x + shift.x, c2.y + shift.y}};
    cairo_matrix_t toSource;
    if (!AaImageToSource(p[0], p[1], p[2], 0, 0, width, height, toSource)) return false;

    cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(source);
        return false;
    }
    cairo_surface_flush(source);
    unsigned char* sourceData = cairo_image_surface_get_data(source);
    const int sourceStride = cairo_image_surface_get_stride(source);
    for (int y = 0; y < height; ++y)
        std::memcpy(sourceData + static_cast<std::ptrdiff_t>(y) * sourceStride, values + y * stride,
                    static_cast<std::size_t>(width));
    cairo_surface_mark_dirty(source);

    cairo_surface_t* target = cairo_image_surface_create_for_data(coverage.values.data(), CAIRO_FORMAT_A8,
                                                                  coverage.width, coverage.height, coverage.stride);
    cairo_t* cr = cairo_create(target);
    cairo_surface_destroy(target);
    ApplySmoothing(cr);
    AaImageParallelogram(cr, p[0], p[1], p[2]);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
    cairo_pattern_set_matrix(pattern, &toSource);
    cairo_pattern_set_filter(pattern, AaCairoFilter(interpolation_));
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(source);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    return drawn;
}

bool AntiAliasedGraphics::DrawImage(const AaImage& image, AaPoint upperLeft, AaPoint upperRight, AaPoint lowerLeft,
                                    const AaImageDrawing& drawing) {
    if (recording_) return recording_->DrawImage(image, upperLeft, upperRight, lowerLeft, drawing);
    double sx = drawing.sourceX, sy = drawing.sourceY, sw = drawing.sourceWidth, sh = drawing.sourceHeight;
    if (!(sw > 0 && sh > 0 && std::isfinite(sx) && std::isfinite(sy) && std::isfinite(sw) && std::isfinite(sh))) {
        sx = 0;
        sy = 0;
        sw = image.Width();
        sh = image.Height();
    }
    const AaPoint p0 = ToDevice(upperLeft);
    const AaPoint p1 = ToDevice(upperRight);
    const AaPoint p2 = ToDevice(lowerLeft);
    cairo_matrix_t toSource;
    if (!AaImageToSource(p0, p1, p2, sx, sy, sw, sh, toSource)) return false;

    auto parallelogram = [&](cairo_t* cr) { AaImageParallelogram(cr, p0, p1, p2); };
    parallelogram(cr_);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_fill_extents(cr_, &x1, &y1, &x2, &y2);
    cairo_new_path(cr_);
    const AreaSurface kind = ImageSurface();
    const AreaContext area = LoadArea(x1, y1, x2, y2, kind);
    if (!area) return false;
    cairo_surface_t* keyed = drawing.useColorKey ? AaKeyedSurface(image, drawing.keyLow, drawing.keyHigh) : nullptr;
    if (drawing.useColorKey && !keyed) return false;
    parallelogram(area.get());
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(keyed ? keyed : image.Surface());
    cairo_pattern_set_matrix(pattern, &toSource);
    cairo_pattern_set_filter(pattern, AaCairoFilter(interpolation_));
    // Edge pixels continue outward so the picture's border is not faded by the filter.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(area.get(), pattern);
    cairo_fill(area.get());
    cairo_pattern_destroy(pattern);
    if (keyed) cairo_surface_destroy(keyed);
    return FinishArea(area.get(), kind);
}

bool AntiAliasedGraphics::FinishArea(cairo_t* area, AreaSurface kind) {
    const bool drawn = cairo_status(area) == CAIRO_STATUS_SUCCESS;
    if (drawn) StoreArea(area);
    if (kind == AreaSurface::TargetRows) ReleaseLargeTargetRows();
    return drawn;
}

void AntiAliasedGraphics::ReleaseLargeTargetRows() {
    if (targetRowsCapacity_ * sizeof(std::uint32_t) <= kKeptTargetRowsBytes) return;
    targetRows_.reset();
    targetRowsCapacity_ = 0;
}

}  // namespace parch
