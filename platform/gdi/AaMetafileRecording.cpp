/*
 * Records anti-aliased drawing into a metafile device context as plain GDI calls and, when emfPlus
 * is set, also as EMF+ records carried inside GDI comments. PlusRecord appends records to
 * pending_, and FlushPlus sends everything pending as one comment. The constructor writes the
 * header and state records, and the destructor writes the end record, so every drawing call must
 * fall between them. Each EMF+ draw first writes the objects it uses (path, pen, image), which get
 * ids from a ring of 64, then the draw record that names those ids, then flushes. The plain EMF
 * side builds GDI paths with rounded coordinates through EmfPath, and draws pictures as a DIB
 * sampled into a device box and blitted.
 */
#include "platform/gdi/AaMetafileRecording.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/EnhMetafile.h"
#include "platform/gdi/Paths.h"
#include "platform/gdi/PensBrushes.h"

namespace parch {
namespace {

namespace plus {
constexpr std::uint16_t Header = 0x4001;
constexpr std::uint16_t EndOfFile = 0x4002;
constexpr std::uint16_t Object = 0x4008;
constexpr std::uint16_t FillPath = 0x4014;
constexpr std::uint16_t DrawPath = 0x4015;
constexpr std::uint16_t DrawImagePoints = 0x401B;
constexpr std::uint16_t SetAntiAliasMode = 0x401E;
constexpr std::uint16_t SetInterpolationMode = 0x4021;
constexpr std::uint16_t SetPixelOffsetMode = 0x4022;
constexpr std::uint16_t SetPageTransform = 0x4030;
constexpr std::uint16_t ResetClip = 0x4031;
constexpr std::uint16_t SetClipPath = 0x4033;

constexpr std::uint16_t ObjectPen = 2;
constexpr std::uint16_t ObjectPath = 3;
constexpr std::uint16_t ObjectImage = 5;

constexpr std::uint32_t GraphicsVersion = 0xDBC01002;  // 1.1
constexpr std::uint32_t UnitPixel = 2;
constexpr std::uint32_t PixelFormat32bppARGB = 0x0026200A;
constexpr std::uint32_t CommentSignature = 0x2B464D45;  // "EMF+"
// Object data beyond this is split over continued records.
constexpr std::size_t MaxObjectChunk = 32000;
constexpr int ObjectIds = 64;
}  // namespace plus

// Non-finite input gives 0. Clamping to ±1e8 before rounding keeps lround and the LONG conversion
// in range. lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
LONG RecordedCoordinate(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<LONG>(std::lround(std::clamp(v, -1e8, 1e8)));
}

POINT RoundedPoint(AaPoint p) {
    return POINT{RecordedCoordinate(p.x), RecordedCoordinate(p.y)};
}

// Alpha is dropped. RGB puts red in the low byte, so ARGB 0x80FF0000 becomes RGB(255, 0, 0).
COLORREF ColorOfArgb(std::uint32_t argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Flat, and any value not listed, falls to the default of 0.
std::uint32_t PlusCap(AaLineCap cap) {
    switch (cap) {
        case AaLineCap::Square: return 1;
        case AaLineCap::Round: return 2;
        default: return 0;
    }
}

std::uint32_t PlusJoin(AaLineJoin join) {
    switch (join) {
        case AaLineJoin::Bevel: return 1;
        case AaLineJoin::Round: return 2;
        default: return 0;
    }
}

// Style bits for ExtCreatePen; values not listed fall to a flat cap here and to a miter join
// below.
DWORD GdiCap(AaLineCap cap) {
    switch (cap) {
        case AaLineCap::Square: return PS_ENDCAP_SQUARE;
        case AaLineCap::Round: return PS_ENDCAP_ROUND;
        default: return PS_ENDCAP_FLAT;
    }
}

DWORD GdiJoin(AaLineJoin join) {
    switch (join) {
        case AaLineJoin::Bevel: return PS_JOIN_BEVEL;
        case AaLineJoin::Round: return PS_JOIN_ROUND;
        default: return PS_JOIN_MITER;
    }
}

// True only when every entry is finite and non-negative and at least one is positive. NaN fails `d
// >= 0`. An empty list gives false, {0, 0} gives false, {3, 0} gives true and {2, -1} gives false.
bool DashesDrawable(const std::vector<double>& dashes) {
    bool any = false;
    for (double d : dashes) {
        if (!(d >= 0) || !std::isfinite(d)) return false;
        any = any || d > 0;
    }
    return any;
}

}  // namespace

// A plain-EMF recording writes nothing here. The header is flushed at once so that it precedes
// every other EMF+ record.
AaRecording::AaRecording(HDC dc, bool emfPlus, int dpi) : dc_(dc), emfPlus_(emfPlus) {
    if (!emfPlus_) return;
    MetafileByteWriter header;
    header.U32(plus::GraphicsVersion);
    header.U32(1);  // the reference is a video display
    header.U32(static_cast<std::uint32_t>(dpi));
    header.U32(static_cast<std::uint32_t>(dpi));
    PlusRecord(plus::Header, 1, header.Bytes());  // dual: EMF records follow for plain readers
    MetafileByteWriter scale;
    scale.F32(1.0f);
    // The page unit travels in the record's flags and the scale of 1.0 in its data.
    PlusRecord(plus::SetPageTransform, static_cast<std::uint16_t>(plus::UnitPixel), scale.Bytes());
    PlusRecord(plus::SetAntiAliasMode, (4 << 1) | 1, {});
    PlusRecord(plus::SetPixelOffsetMode, 4, {});
    PlusRecord(plus::SetInterpolationMode, 7, {});
    FlushPlus();
}

// The end record is written last, so the object must outlive every drawing call made on it.
AaRecording::~AaRecording() {
    if (!emfPlus_) return;
    PlusRecord(plus::EndOfFile, 0, {});
    FlushPlus();
}

// ---- EMF+ ----

void AaRecording::PlusRecord(std::uint16_t type, std::uint16_t flags, const std::vector<BYTE>& data) {
    // Each record is type, flags, total size (12 header bytes plus padded data), data size, then
    // the data zero-padded to 4 bytes. For example, 5 data bytes pad to 8 and give a total size of
    // 20.
    pending_.U16(type);
    pending_.U16(flags);
    const auto padded = static_cast<std::uint32_t>((data.size() + 3) / 4 * 4);
    pending_.U32(12 + padded);
    pending_.U32(padded);
    pending_.Raw(data.data(), data.size());
    pending_.PadTo(4);
}

void AaRecording::FlushPlus() {
    // With nothing pending, no comment is written.
    if (pending_.Size() == 0) return;
    // The signature comes first, then every pending record, all in a single GdiComment.
    MetafileByteWriter comment;
    comment.U32(plus::CommentSignature);
    comment.Raw(pending_.Bytes().data(), pending_.Size());
    GdiComment(dc_, static_cast<UINT>(comment.Size()), comment.Bytes().data());
    // Pending is cleared after sending so that no record goes out twice.
    pending_.Bytes().clear();
}

std::uint8_t AaRecording::NextObjectId() {
    const std::uint8_t id = nextId_;
    // Ids wrap modulo 64, so the 65th object written takes id 0 again, and an id names its object
    // only until 64 more have been written.
    nextId_ = static_cast<std::uint8_t>((nextId_ + 1) % plus::ObjectIds);
    return id;
}

std::uint8_t AaRecording::PlusObject(std::uint16_t objectType, const std::vector<BYTE>& data) {
    const std::uint8_t id = NextObjectId();
    // The id is the low byte and the object type the high byte: type 3 with id 5 gives 0x0305.
    const auto flags = static_cast<std::uint16_t>(id | (objectType << 8));
    // A small object stays pending; the caller flushes it together with the record that uses it.
    if (data.size() <= plus::MaxObjectChunk) {
        PlusRecord(plus::Object, flags, data);
        return id;
    }
    // Large objects travel in pieces, each naming the whole size; every piece but the last
    // says that more follows.
    for (std::size_t offset = 0; offset < data.size(); offset += plus::MaxObjectChunk) {
        // For example, 70000 bytes go as 32000, 32000 and 6000. The first two carry the total size
        // as a prefix plus flag 0x8000, and the last carries neither. Each piece is flushed as its
        // own comment.
        const std::size_t chunk = std::min(plus::MaxObjectChunk, data.size() - offset);
        const bool last = offset + chunk == data.size();
        MetafileByteWriter piece;
        if (!last) piece.U32(static_cast<std::uint32_t>(data.size()));
        piece.Raw(data.data() + offset, chunk);
        PlusRecord(plus::Object, static_cast<std::uint16_t>(flags | (last ? 0 : 0x8000)), piece.Bytes());
        FlushPlus();
    }
    return id;
}

// Points are written as floats with one type byte each. Move gives 0, Line gives 1, and each of a
// curve's three points gives 3. Close ORs 0x80 onto the type of the point before it.
std::uint8_t AaRecording::PlusPathObject(const AaPath& path) {
    std::vector<float> xy;
    std::vector<BYTE> types;
    for (const AaPath::Element& e : path.Elements()) {
        switch (e.op) {
            case AaPath::Op::Move:
                xy.insert(xy.end(), {float(e.p[0].x), float(e.p[0].y)});
                types.push_back(0);
                break;
            case AaPath::Op::Line:
                xy.insert(xy.end(), {float(e.p[0].x), float(e.p[0].y)});
                types.push_back(1);
                break;
            case AaPath::Op::Curve:
                for (int i = 0; i < 3; ++i) {
                    xy.insert(xy.end(), {float(e.p[i].x), float(e.p[i].y)});
                    types.push_back(3);
                }
                break;
            case AaPath::Op::Close:
                // A Close that comes before any point adds nothing.
                if (!types.empty()) types.back() |= 0x80;
                break;
        }
    }
    MetafileByteWriter data;
    data.U32(plus::GraphicsVersion);
    // The count is the number of points; xy holds twice as many floats.
    data.U32(static_cast<std::uint32_t>(types.size()));
    data.U32(0);  // float points, absolute
    for (float v : xy) data.F32(v);
    data.Raw(types.data(), types.size());
    // The type bytes are padded so the object data stays a multiple of 4.
    data.PadTo(4);
    return PlusObject(plus::ObjectPath, data.Bytes());
}

// ---- EMF ----

void AaRecording::EmfPath(const AaPath& path) {
    // The fill mode is set before the path is built. The caller selects the pen or brush and then
    // fills, strokes or clips with the path this leaves.
    SetPolyFillMode(dc_, path.FillMode() == AaFillMode::Winding ? WINDING : ALTERNATE);
    BeginPath(dc_);
    for (const AaPath::Element& e : path.Elements()) {
        switch (e.op) {
            case AaPath::Op::Move: {
                const POINT p = RoundedPoint(e.p[0]);
                MoveToEx(dc_, p.x, p.y, nullptr);
                break;
            }
            case AaPath::Op::Line: {
                const POINT p = RoundedPoint(e.p[0]);
                LineTo(dc_, p.x, p.y);
                break;
            }
            case AaPath::Op::Curve: {
                const POINT points[3] = {RoundedPoint(e.p[0]), RoundedPoint(e.p[1]), RoundedPoint(e.p[2])};
                PolyBezierTo(dc_, points, 3);
                break;
            }
            case AaPath::Op::Close: CloseFigure(dc_); break;
        }
    }
    EndPath(dc_);
}

// ---- drawing ----

bool AaRecording::FillPath(const AaPath& path, std::uint32_t argb) {
    // An empty path records nothing in either form and reports false.
    if (path.PointCount() == 0) return false;
    if (emfPlus_) {
        const std::uint8_t id = PlusPathObject(path);
        MetafileByteWriter color;
        color.U32(argb);
        // The path id sits in the flags' low byte beside 0x8000, and the ARGB colour is the
        // record's data.
        PlusRecord(plus::FillPath, static_cast<std::uint16_t>(0x8000 | id), color.Bytes());
        FlushPlus();
    }
    // EMF has no translucent fills: a fill with any coverage is written opaque, an invisible
    // one not at all.
    if ((argb >> 24) == 0) return true;
    // The old brush is put back before DeleteObject, so the brush is no longer selected when it is
    // deleted.
    HBRUSH brush = CreateSolidBrush(ColorOfArgb(argb));
    HGDIOBJ oldBrush = SelectObject(dc_, brush);
    EmfPath(path);
    parch::FillPath(dc_);
    SelectObject(dc_, oldBrush);
    DeleteObject(brush);
    return true;
}

bool AaRecording::DrawPath(const AaPath& path, const AaPen& pen) {
    if (path.PointCount() == 0) return false;
    // A width that is zero, negative, NaN or infinite is drawn as 1.0.
    const double width = pen.width > 0 && std::isfinite(pen.width) ? pen.width : 1.0;
    const bool dashed = DashesDrawable(pen.dashes);
    if (emfPlus_) {
        const std::uint8_t pathId = PlusPathObject(path);
        MetafileByteWriter data;
        data.U32(plus::GraphicsVersion);
        data.U32(0);
        std::uint32_t flags = 0x02 | 0x04 | 0x08 | 0x10;  // caps, join, miter limit
        if (dashed) flags |= 0x20 | 0x80 | 0x100;         // custom dashes with their offset
        data.U32(flags);
        data.U32(plus::UnitPixel);
        data.F32(static_cast<float>(width));
        data.U32(PlusCap(pen.cap));
        // The start cap and the end cap both come from pen.cap.
        data.U32(PlusCap(pen.cap));
        data.U32(PlusJoin(pen.join));
        // The miter limit is clamped to [1, 100], and a non-finite one becomes 10.
        data.F32(static_cast<float>(std::isfinite(pen.miterLimit) ? std::clamp(pen.miterLimit, 1.0, 100.0) : 10.0));
        if (dashed) {
            data.U32(5);  // custom line style
            data.F32(static_cast<float>(std::isfinite(pen.dashOffset) ? pen.dashOffset : 0.0));
            // An odd-length pattern is written twice over, so {3, 1, 2} goes out as 3, 1, 2, 3, 1,
            // 2. Each entry is raised to at least 1e-3, so zero entries stay positive.
            const std::size_t count = pen.dashes.size() % 2 ? pen.dashes.size() * 2 : pen.dashes.size();
            data.U32(static_cast<std::uint32_t>(count));
            for (std::size_t i = 0; i < count; ++i)
                data.F32(static_cast<float>(std::max(pen.dashes[i % pen.dashes.size()], 1e-3)));
        }
        data.U32(plus::GraphicsVersion);  // the pen's solid brush
        data.U32(0);
        data.U32(pen.argb);
        const std::uint8_t penId = PlusObject(plus::ObjectPen, data.Bytes());
        MetafileByteWriter id;
        id.U32(penId);
        // The path id travels in the flags and the pen id in the data.
        PlusRecord(plus::DrawPath, pathId, id.Bytes());
        FlushPlus();
    }
    // A fully transparent pen leaves only the EMF+ record.
    if ((pen.argb >> 24) == 0) return true;
    LOGBRUSH brush;
    brush.lbColor = ColorOfArgb(pen.argb);
    // The GDI width is the rounded width with a floor of 1: 0.4 rounds to 0 and becomes 1, and 2.5
    // becomes 3.
    const auto gdiWidth = static_cast<DWORD>(std::max<LONG>(1, RecordedCoordinate(width)));
    // The plain EMF stroke is always solid; dashes appear only in the EMF+ pen.
    HPEN gdiPen =
        ExtCreatePen(PS_GEOMETRIC | PS_SOLID | GdiCap(pen.cap) | GdiJoin(pen.join), gdiWidth, &brush, 0, nullptr);
    HGDIOBJ oldPen = SelectObject(dc_, gdiPen);
    EmfPath(path);
    StrokePath(dc_);
    SelectObject(dc_, oldPen);
    DeleteObject(gdiPen);
    return true;
}

bool AaRecording::DrawImage(const AaImage& image, AaPoint upperLeft, AaPoint upperRight, AaPoint lowerLeft,
                            const AaImageDrawing& drawing) {
    // A non-positive or non-finite source rectangle falls back to the whole picture.
    double sx = drawing.sourceX, sy = drawing.sourceY, sw = drawing.sourceWidth, sh = drawing.sourceHeight;
    if (!(sw > 0 && sh > 0 && std::isfinite(sx) && std::isfinite(sy) && std::isfinite(sw) && std::isfinite(sh))) {
        sx = 0;
        sy = 0;
        sw = image.Width();
        sh = image.Height();
    }
    // The source area is widened outward to whole pixels inside the picture. For example, sx 1.5
    // and sw 2 on a picture 10 wide give x0 = 1, right = ceil(3.5) = 4 and w = 3.
    const int x0 = std::clamp(static_cast<int>(std::floor(sx)), 0, image.Width());
    const int y0 = std::clamp(static_cast<int>(std::floor(sy)), 0, image.Height());
    const int w = std::clamp(static_cast<int>(std::ceil(sx + sw)), 0, image.Width()) - x0;
    const int h = std::clamp(static_cast<int>(std::ceil(sy + sh)), 0, image.Height()) - y0;
    // An area that clamps to nothing records nothing and reports false.
    if (w <= 0 || h <= 0) return false;
    // Straight ARGB of the source area; colours inside the key range are left out.
    auto keyed = [&](std::uint32_t argb) {
        if (!drawing.useColorKey) return false;
        // Red, green and blue must each lie within the bytes of keyLow..keyHigh; alpha is not
        // compared.
        for (int shift : {16, 8, 0}) {
            const std::uint32_t c = (argb >> shift) & 0xFF;
            if (c < ((drawing.keyLow >> shift) & 0xFF) || c > ((drawing.keyHigh >> shift) & 0xFF)) return false;
        }
        return true;
    };
    // Keyed pixels become 0, which is fully transparent.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t argb = image.Pixel(x0 + x, y0 + y);
            pixels[static_cast<std::size_t>(y) * w + x] = keyed(argb) ? 0 : argb;
        }

    // The image object holds a bitmap header, a stride of w * 4, the pixel format, then every
    // pixel word row by row.
    if (emfPlus_) {
        MetafileByteWriter data;
        data.U32(plus::GraphicsVersion);
        data.U32(1);  // bitmap
        data.I32(w);
        data.I32(h);
        data.I32(w * 4);
        data.U32(plus::PixelFormat32bppARGB);
        data.U32(0);  // pixel data
        for (std::uint32_t p : pixels) data.U32(p);
        const std::uint8_t id = PlusObject(plus::ObjectImage, data.Bytes());
        MetafileByteWriter points;
        points.U32(0);  // no image attributes
        points.I32(static_cast<std::int32_t>(plus::UnitPixel));
        // The source rectangle is given relative to the copied area: sx 1.5 with x0 1 gives 0.5.
        for (double v : {sx - x0, sy - y0, sw, sh}) points.F32(static_cast<float>(v));
        // Three destination points follow: upper-left, upper-right and lower-left.
        points.U32(3);
        for (AaPoint p : {upperLeft, upperRight, lowerLeft}) {
            points.F32(static_cast<float>(p.x));
            points.F32(static_cast<float>(p.y));
        }
        PlusRecord(plus::DrawImagePoints, id, points.Bytes());
        FlushPlus();
    }

    // EMF places pictures on upright rectangles, and readers smooth a picture they scale. So
    // the picture goes in as it is drawn: sampled (nearest) into its box on the device, the
    // parts of the box outside a turned or sheared picture left transparent.
    const AaPoint lowerRight{upperRight.x + lowerLeft.x - upperLeft.x, upperRight.y + lowerLeft.y - upperLeft.y};
    // The box of all four corners, lowerRight being the parallelogram's fourth.
    double minX = upperLeft.x, maxX = upperLeft.x, minY = upperLeft.y, maxY = upperLeft.y;
    for (AaPoint corner : {upperRight, lowerLeft, lowerRight}) {
        minX = std::min(minX, corner.x), maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y), maxY = std::max(maxY, corner.y);
    }
    // Device pixel (x, y) to picture fractions (a, b): solve p = upperLeft + a (upperRight -
    // upperLeft) + b (lowerLeft - upperLeft).
    const double ux = upperRight.x - upperLeft.x, uy = upperRight.y - upperLeft.y;
    const double vx = lowerLeft.x - upperLeft.x, vy = lowerLeft.y - upperLeft.y;
    // An upright picture fills the pixels its rounded corners span, as a plain blit places it,
    // so its box has no transparent edge and it goes in as an opaque blit where it is opaque.
    const bool upright = std::fabs(uy) <= 0.01 && std::fabs(vx) <= 0.01;
    // An upright picture rounds its corners, while a turned one floors and ceils to cover every
    // touched pixel. For example, x from 2.6 to 7.4 gives 3..7 upright and 2..8 turned.
    const LONG left = RecordedCoordinate(upright ? std::round(minX) : std::floor(minX));
    const LONG right = RecordedCoordinate(upright ? std::round(maxX) : std::ceil(maxX));
    const LONG top = RecordedCoordinate(upright ? std::round(minY) : std::floor(minY));
    const LONG bottom = RecordedCoordinate(upright ? std::round(maxY) : std::ceil(maxY));
    // A zero determinant means the three corners lie on one line, so the picture covers no area.
    const double determinant = ux * vy - uy * vx;
    // An empty box or a flat picture draws nothing but still reports true.
    if (right <= left || bottom <= top || !(std::fabs(determinant) > 1e-12)) return true;
    // A box larger than this many pixels is sampled more coarsely and stretched onto the box.
    constexpr double kMaxBoxPixels = 16.0 * 1024 * 1024;
    const double boxPixels = static_cast<double>(right - left) * static_cast<double>(bottom - top);
    // For example, an 8192 × 8192 box is 64M pixels, four times the limit. The step is 2, so the
    // raster is 4096 × 4096.
    const double step = boxPixels > kMaxBoxPixels ? std::sqrt(boxPixels / kMaxBoxPixels) : 1.0;
    const int rasterWidth = std::max(1, static_cast<int>(std::ceil((right - left) / step)));
    const int rasterHeight = std::max(1, static_cast<int>(std::ceil((bottom - top) / step)));
    // These are the device pixels covered by one raster pixel in each direction.
    const double stepX = static_cast<double>(right - left) / rasterWidth;
    const double stepY = static_cast<double>(bottom - top) / rasterHeight;

    BITMAPINFO info{};
    info.bmiHeader.biWidth = rasterWidth;
    // A negative height makes the DIB top-down, so raster row 0 is the box's top row.
    info.bmiHeader.biHeight = -rasterHeight;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    // If the DIB cannot be made, the EMF+ record may already be written, but the plain EMF gets no
    // picture and false is returned.
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib) return false;
    auto* out = static_cast<std::uint32_t*>(bits);
    const double offsetX = sx - x0, offsetY = sy - y0;
    bool opaque = true;
    for (int y = 0; y < rasterHeight; ++y)
        for (int x = 0; x < rasterWidth; ++x) {
            // Each raster pixel is sampled at its centre, in device coordinates relative to
            // upperLeft.
            const double dx = left + (x + 0.5) * stepX - upperLeft.x;
            const double dy = top + (y + 0.5) * stepY - upperLeft.y;
            // Cramer's rule solves for the picture fractions a along u and b along v.
            double a = (dx * vy - dy * vx) / determinant;
            double b = (ux * dy - uy * dx) / determinant;
            // Clamping keeps an upright picture's edge samples inside it, so its box has no
            // transparent rim. The nextafter bound keeps a and b below 1.
            if (upright) {
                a = std::clamp(a, 0.0, std::nextafter(1.0, 0.0));
                b = std::clamp(b, 0.0, std::nextafter(1.0, 0.0));
            }
            std::uint32_t p = 0;
            if (a >= 0 && a < 1 && b >= 0 && b < 1) {
                // The source column is offsetX + a·sw, clamped to the copied area. For example,
                // offset 0.5, sw 2 and a 0.75 give floor(2.0) = 2.
                const int u = std::clamp(static_cast<int>(std::floor(offsetX + a * sw)), 0, w - 1);
                const int v = std::clamp(static_cast<int>(std::floor(offsetY + b * sh)), 0, h - 1);
                p = pixels[static_cast<std::size_t>(v) * w + u];
            }
            const std::uint32_t alpha = p >> 24;
            // A single sample below full alpha, including box corners outside a turned picture,
            // sends the whole box through AlphaBlend.
            opaque = opaque && alpha == 255;
            // AlphaBlend takes premultiplied colours.
            auto channel = [&](int shift) { return (((p >> shift) & 0xFF) * alpha + 127) / 255 << shift; };
            // Premultiplied: channel 200 at alpha 128 gives (25600 + 127) / 255 = 100.
            out[static_cast<std::size_t>(y) * rasterWidth + x] = (alpha << 24) | channel(16) | channel(8) | channel(0);
        }
    // A memory DC holds the DIB as the blit source. Its old selection is put back before the DC
    // and the DIB are deleted.
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(source, dib);
    // An all-opaque raster is copied with SRCCOPY and stretched over the box when it was sampled
    // coarser.
    if (opaque) {
        StretchBlt(dc_, left, top, right - left, bottom - top, source, 0, 0, rasterWidth, rasterHeight, SRCCOPY);
    } else {
        BLENDFUNCTION blend;
        blend.AlphaFormat = AC_SRC_ALPHA;
        AlphaBlend(dc_, left, top, right - left, bottom - top, source, 0, 0, rasterWidth, rasterHeight, blend);
    }
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(dib);
    return true;
}

// The EMF+ clip record names the path object in its flags' low byte. The GDI side intersects the
// current clip with the path EmfPath leaves.
void AaRecording::IntersectClip(const AaPath& path) {
    if (emfPlus_) {
        const std::uint8_t id = PlusPathObject(path);
        PlusRecord(plus::SetClipPath, static_cast<std::uint16_t>((1 << 8) | id), {});
        FlushPlus();
    }
    EmfPath(path);
    SelectClipPath(dc_, RGN_AND);
}

// The clip is cleared in both forms: ExtSelectClipRgn with no region removes the GDI clip. Each
// path is then intersected in order, so an empty clip leaves drawing unclipped.
void AaRecording::SetClip(const AaClip& clip) {
    if (emfPlus_) {
        PlusRecord(plus::ResetClip, 0, {});
        FlushPlus();
    }
    ExtSelectClipRgn(dc_, nullptr, RGN_COPY);
    // Each path goes through IntersectClip, which writes and flushes its own EMF+ records.
    for (const AaPath& path : clip.paths) IntersectClip(path);
}

}  // namespace parch
