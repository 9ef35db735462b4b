#include "pdf/render/ScrivletPicasso.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/NumberText.h"
#include "base/Streams.h"
#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Canvas.h"
#include "pdf/core/ScrivletExtra.h"
#include "pdf/core/ScrivletUnicode.h"
#include "pdf/images/ScrivletTIFF.h"
#include "pdf/render/DecodedPictureMemo.h"
#include "pdf/render/GlyphPictureCache.h"
#include "pdf/render/ImageCoverageCache.h"
#include "pdf/render/PictureColourProfile.h"
#include "pdf/render/ScrivletGDIPlus.h"
#include "pdf/render/ScrivletGroupCompositor.h"
#include "platform/gdi/AntiAliasedGraphics.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/EnhMetafile.h"
#include "platform/gdi/Paths.h"
#include "platform/os/Files.h"

namespace parch {

struct TPDFPicasso::State {
    double CurrentX = 0;
    double CurrentY = 0;
    // Where the figure being built began: closing it makes this the current point again.
    double FigureStartX = 0;
    double FigureStartY = 0;
    TGDIPlusSettings GDIPlusSettings;
    TColor FillColor = 0;
    TColor StrokeColor = 0;
    double LineWidth = 0;
    double PenTransform[4] = {1, 0, 0, 1};
    std::int32_t LineCap = 0;
    std::int32_t LineJoin = 0;
    double MiterLimit = 0;
    TGPDashArray DashArray;
    double DashPhase = 0;
    TCanvas* Canvas = nullptr;
    double StrokeAlpha = 1.0;
    double FillAlpha = 1.0;
    std::uint8_t FillRule = 0;
    bool ClipPending = false;
    bool ClipChanged = true;
    // 1-based index into SavedClips; 0 when no captured clip is in force.
    std::int32_t CurrentClip = 0;
    bool RecordMetafile = false;
    std::int32_t MetafileWidth = 0;
    std::int32_t MetafileHeight = 0;
    TStream* MetafileStream = nullptr;
    HDC ReferenceDC = nullptr;
    HDC RecordingDC = nullptr;
    bool UseGivenDC = false;
    std::int32_t GivenDCWidth = 0;
    std::int32_t GivenDCHeight = 0;
    HDC GivenDC = nullptr;
    // The anti-aliased back end and the cairo back end draw through it.
    std::unique_ptr<AntiAliasedGraphics> Graphics;
    // The plain GDI back end draws images through an image service of their own on its DC.
    std::unique_ptr<AntiAliasedGraphics> ImageGraphics;
    std::unique_ptr<AaPath> Path;
    // The path last ended, kept for its room: a text show's path holds thousands of elements,
    // and growing each new one to that size again copies them over and over.
    std::unique_ptr<AaPath> SparePath;
    // The outline of the glyph being pictured, kept for its room: a page of many different
    // glyphs would otherwise grow a fresh path for each, element by element.
    AaPath GlyphOutline;
    std::vector<AaClip> SavedClips;
    // Glyphs of the current path drawn from pictures, painted when it is filled.
    bool GlyphPictures = false;
    std::vector<AaPlacedCoverage> PictureGlyphs;
    GlyphPictureCache Pictures;
    DecodedPictureMemo DecodedPictures;
    ImageCoverageCache ImageCoverages;
    TStream* HTMLStream = nullptr;
    // The script's line being written, kept for its room.
    std::string HTMLLine;
    std::unique_ptr<TCairoDLL> Cairo;
    // The context whose bitmap the anti-aliased back end draws on, and the transparency groups
    // composed there.
    HDC TargetDC = nullptr;
    std::unique_ptr<TPDFGroupCompositor> Groups;

    void StartPath(AaFillMode mode);
    void DropPath();
    void DropPictureGlyphs();
    void FillPictureGlyphs(std::uint32_t argb);
    // Paints one object through paint(argb) (box() answering the device box it lies in): inside
    // a transparency group the groups keep what lies there first, and an object of a knockout
    // group is painted so that it knocks out the group's earlier objects, its coverage told by
    // painting it in opaque white.
    template <typename Paint, typename Box>
    void PaintObject(std::uint32_t argb, const Paint& paint, const Box& box);
    // An image the same way, its coverage told from the image itself.
    template <typename Paint>
    void PaintImage(AaPoint upperLeft, AaPoint upperRight, AaPoint lowerLeft, const Paint& paint);
    void CloseLoneSegment();
    AaPen StrokePen() const;
    // The line width in device pixels, for a back end that draws one width.
    double PixelLineWidth() const { return AaPixelPen(StrokePen()).width; }
    // The path painted or ended last becomes part of the clip when a clip was requested.
    void ApplyPendingClip();
};

namespace {

const char* const kPicassoLineEnd = "\r\n";

// Encoded images larger than this are not read into memory.
constexpr std::int64_t kPicassoMaxImageStreamBytes = std::int64_t{1} << 29;

// The script's call of the drawing context with its numbers, built in one kept buffer and
// written as one piece.
void PicassoWriteCall(TStream& stream, std::string& line, std::string_view call,
                      std::initializer_list<double> numbers) {
    line.assign(call);
    line += '(';
    bool first = true;
    for (double number : numbers) {
        if (!first) line += ',';
        first = false;
        AppendScriptNumber(line, number);
    }
    line += ");";
    stream.WriteString(line);
}

// "#RRGGBB" of a 0x00BBGGRR colour.
std::string PicassoHtmlColor(TColor color) {
    const auto c = static_cast<std::uint32_t>(color);
    return "#" + IntToHexA(c & 0xFF, 2) + IntToHexA((c >> 8) & 0xFF, 2) + IntToHexA((c >> 16) & 0xFF, 2);
}

// Rounding to the nearest integer with halves to even, as the device calls expect; values
// beyond the integer range are held at its ends.
int PicassoRound(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLimit = 1 << 30;
    return static_cast<int>(std::nearbyint(std::clamp(value, -kLimit, kLimit)));
}

POINT PicassoPoint(double x, double y) {
    return POINT{PicassoRound(x), PicassoRound(y)};
}

// Alpha 0..1 (NaN counts as 0) in the top byte, the colour's red, green and blue below it.
std::uint32_t PicassoArgb(TColor color, double alpha) {
    const double a = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
    const auto c = static_cast<std::uint32_t>(color);
    const auto alphaByte = static_cast<std::uint32_t>(std::nearbyint(a * 255));
    return (alphaByte << 24) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

AaLineJoin PicassoJoin(std::int32_t join) {
    switch (join) {
        case 1: return AaLineJoin::Round;
        case 2: return AaLineJoin::Bevel;
        default: return AaLineJoin::Miter;
    }
}

AaLineCap PicassoCap(std::int32_t cap) {
    switch (cap) {
        case 1: return AaLineCap::Round;
        case 2: return AaLineCap::Square;
        default: return AaLineCap::Flat;
    }
}

// The whole stream from its start, or empty when it is too large to hold.
std::vector<BYTE> PicassoStreamBytes(TStream& stream) {
    const std::int64_t size = stream.GetSize();
    if (size <= 0 || size > kPicassoMaxImageStreamBytes) return {};
    std::vector<BYTE> bytes(static_cast<std::size_t>(size));
    stream.SetPosition(0);
    bytes.resize(static_cast<std::size_t>(stream.Read(bytes.data(), size)));
    return bytes;
}

// A picture held in memory is decoded where it lies, not copied first.
std::unique_ptr<AaImage> PicassoDecodeImage(TMemoryStream& stream) {
    const std::int64_t size = stream.GetSize();
    if (size <= 0 || size > kPicassoMaxImageStreamBytes) return nullptr;
    std::string error;
    return AaImage::Decode(reinterpret_cast<const BYTE*>(stream.Memory()), static_cast<std::size_t>(size), error);
}

AaPath PicassoRectanglePath(double left, double top, double right, double bottom) {
    AaPath path;
    path.AddLine({left, top}, {right, top});
    path.AddLine({right, top}, {right, bottom});
    path.AddLine({right, bottom}, {left, bottom});
    path.CloseFigure();
    return path;
}

// An image upright or turned by a quarter covers every pixel it touches: its sides move out to
// whole pixels, so that its edges are neither cut nor left half-covered (a side on a pixel
// boundary within rounding noise stays there). Other placements, and flat ones, keep their
// exact corners.
struct PicassoImageCorners {
    AaPoint UpperLeft, UpperRight, LowerLeft;
};

PicassoImageCorners PicassoFitToPixels(PicassoImageCorners c) {
    const bool upright = c.UpperLeft.y == c.UpperRight.y && c.UpperLeft.x == c.LowerLeft.x;
    const bool quarter = c.UpperLeft.x == c.UpperRight.x && c.UpperLeft.y == c.LowerLeft.y;
    if (!upright && !quarter) return c;
    constexpr double kNoise = 1e-3;
    const auto fit = [](double& a, double& b) {
        double& low = a <= b ? a : b;
        double& high = a <= b ? b : a;
        if (!std::isfinite(low) || !std::isfinite(high)) return;
        low = std::floor(low + kNoise);
        high = std::max(std::ceil(high - kNoise), low + 1);
    };
    double x0 = c.UpperLeft.x, x1 = upright ? c.UpperRight.x : c.LowerLeft.x;
    double y0 = c.UpperLeft.y, y1 = upright ? c.LowerLeft.y : c.UpperRight.y;
    if (x0 == x1 || y0 == y1) return c;  // a flat image stays invisible
    fit(x0, x1);
    fit(y0, y1);
    if (upright) return {{x0, y0}, {x1, y0}, {x0, y1}};
    return {{x0, y0}, {x0, y1}, {x1, y0}};
}

}  // namespace

// A value whose thousandths lie clear of a half (by far more than the error of scaling it) rounds
// the same from its binary value as from its shortest decimal one, and is written here from whole
// thousandths: a glyph outline written to the script is thousands of numbers. Others, and large
// ones, take the general way.
void AppendScriptNumber(std::string& text, double value) {
    constexpr double kDirectLimit = 1e6;
    constexpr double kClearOfHalf = 1e-4;
    if (std::fabs(value) < kDirectLimit) {
        const double scaled = value * 1000;
        const double below = std::floor(scaled);
        const double fraction = scaled - below;
        if (std::fabs(fraction - 0.5) > kClearOfHalf) {
            const auto thousandths = static_cast<long long>(fraction > 0.5 ? below + 1 : below);
            const unsigned long long magnitude = thousandths < 0 ? 0ULL - static_cast<unsigned long long>(thousandths)
                                                                 : static_cast<unsigned long long>(thousandths);
            if (thousandths < 0) text += '-';
            char whole[24];
            text.append(whole, std::to_chars(whole, whole + sizeof whole, magnitude / 1000).ptr);
            const unsigned long long rest = magnitude % 1000;
            if (rest == 0) return;
            char digits[4] = {static_cast<char>('0' + rest / 100), static_cast<char>('0' + rest / 10 % 10),
                              static_cast<char>('0' + rest % 10), 0};
            int length = 3;
            while (digits[length - 1] == '0') --length;
            text += '.';
            text.append(digits, static_cast<std::size_t>(length));
            return;
        }
    }
    text += FloatToPDFStr(3, value);
}

TPDFPicasso::TPDFPicasso() : state_(std::make_unique<State>()) {}

TPDFPicasso::~TPDFPicasso() {
    FinishRecording();
}

// --- Attaching -------------------------------------------------------------------------------

void TPDFPicasso::AttachCanvas(TCanvas* canvas) {
    state_->Canvas = canvas;
    backEnd_ = TPicassoBackEnd::GDI;
}

void TPDFPicasso::AttachDC(std::int32_t width, std::int32_t height, HDC dc) {
    state_->UseGivenDC = true;
    state_->GivenDCWidth = width;
    state_->GivenDCHeight = height;
    state_->GivenDC = dc;
}

void TPDFPicasso::AttachMetafileStream(std::int32_t width, std::int32_t height, TStream* stream) {
    if (!stream) return;
    state_->RecordMetafile = true;
    state_->MetafileWidth = width;
    state_->MetafileHeight = height;
    state_->MetafileStream = stream;
}

// The recording's frame is the picture's pixels at the reference context's resolution.
bool TPDFPicasso::StartRecording() {
    State& s = *state_;
    s.ReferenceDC = CreateCompatibleDC(nullptr);
    const int dpi = GetDeviceCaps(s.ReferenceDC, LOGPIXELSX);
    const RECT frame{0, 0, static_cast<LONG>(std::lround(s.MetafileWidth * 2540.0 / dpi)),
                     static_cast<LONG>(std::lround(s.MetafileHeight * 2540.0 / dpi))};
    s.RecordingDC = CreateEnhMetaFile(s.ReferenceDC, nullptr, &frame, nullptr);
    if (!s.RecordingDC) return false;
    s.Graphics = AntiAliasedGraphics::ForRecording(s.RecordingDC, true, dpi);
    return s.Graphics != nullptr;
}

// Ends the EMF+ records, closes the recording and writes it out, so the caller's stream holds
// the whole metafile as soon as the canvas is gone.
void TPDFPicasso::FinishRecording() {
    State& s = *state_;
    if (!s.RecordingDC) return;
    s.Graphics.reset();
    HENHMETAFILE metafile = CloseEnhMetaFile(s.RecordingDC);
    s.RecordingDC = nullptr;
    if (metafile) {
        std::vector<BYTE> bytes(GetEnhMetaFileBits(metafile, 0, nullptr));
        GetEnhMetaFileBits(metafile, static_cast<UINT>(bytes.size()), bytes.data());
        DeleteEnhMetaFile(metafile);
        s.MetafileStream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }
    DeleteDC(s.ReferenceDC);
    s.ReferenceDC = nullptr;
}

namespace {

// Binds the service by the settings' library name, trying the program's folder when the name
// is not found; true when the binding is complete.
bool PicassoBindGDIPlus(const std::u16string& libraryName) {
    const std::u16string name = libraryName.empty() ? std::u16string(kGDIPlusDefaultLibrary) : libraryName;
    if (GDIPlusState() == kGDIPlusNotLoaded) LoadGDIPlus(name);
    if (GDIPlusState() == kGDIPlusNotFound) {
        LoadGDIPlus(Utf8ToWide(ProgramFolder()) + std::u16string(kGDIPlusDefaultLibrary));
    }
    return GDIPlusState() == kGDIPlusComplete;
}

}  // namespace

void TPDFPicasso::AttachCanvasGDIPlus(TCanvas* canvas, const TGDIPlusSettings& settings) {
    state_->GDIPlusSettings = settings;
    state_->Canvas = canvas;
    backEnd_ = TPicassoBackEnd::GDIPlus;
    if (PicassoBindGDIPlus(settings.LibraryName)) {
        if (state_->RecordMetafile) {
            StartRecording();
        } else {
            HDC dc = state_->UseGivenDC ? state_->GivenDC : (canvas ? canvas->Handle() : nullptr);
            state_->Graphics = AntiAliasedGraphics::FromDC(dc);
            state_->TargetDC = dc;
        }
    }
    if (!state_->Graphics) {
        backEnd_ = TPicassoBackEnd::GDI;
        return;
    }
    EndImageQuality();
    state_->DropPath();
}

void TPDFPicasso::AttachCairo(HDC dc, const std::u16string& libraryPath, bool fillWhite) {
    auto cairo = std::make_unique<TCairoDLL>();
    if (!cairo->Load(libraryPath)) return;
    std::unique_ptr<AntiAliasedGraphics> graphics = AntiAliasedGraphics::FromDC(dc);
    if (!graphics) return;
    state_->Cairo = std::move(cairo);
    state_->Graphics = std::move(graphics);
    backEnd_ = TPicassoBackEnd::Cairo;
    if (fillWhite) {
        state_->Graphics->FillPath(
            PicassoRectanglePath(-kAaCoordinateLimit, -kAaCoordinateLimit, kAaCoordinateLimit, kAaCoordinateLimit),
            0xFFFFFFFF);
    }
}

void TPDFPicasso::BeginHTML(TStream* stream) {
    if (!stream) return;  // nowhere to write: no back end
    state_->HTMLStream = stream;
    backEnd_ = TPicassoBackEnd::HTML;
    for (const char* piece :
         {"<!DOCTYPE html><html><head><script type=\"text/javascript\">", "function ScrivletLibraryDraw() {",
          "  var canvas = document.getElementById(\"SVLCanvas\");", "  if (canvas.getContext) {",
          "    var ctx = canvas.getContext(\"2d\");"}) {
        stream->WriteString(piece);
        stream->WriteString(kPicassoLineEnd);
    }
}

void TPDFPicasso::EndHTML(std::int32_t width, std::int32_t height) {
    if (backEnd_ != TPicassoBackEnd::HTML) return;
    TStream& out = *state_->HTMLStream;
    out.WriteString(std::string("  }") + kPicassoLineEnd + "}" + kPicassoLineEnd + "</script>" + kPicassoLineEnd +
                    "</head><body onload=\"ScrivletLibraryDraw()\">" + kPicassoLineEnd +
                    "<canvas id=\"SVLCanvas\" width=\"" + std::to_string(width) + "\" " + "height=\"" +
                    std::to_string(height) + "\"></canvas>" + kPicassoLineEnd + "</body></html>");
}

// --- Paths -----------------------------------------------------------------------------------

void TPDFPicasso::NewPath() {
    switch (backEnd_) {
        case TPicassoBackEnd::GDI:
            if (state_->Canvas) BeginPath(state_->Canvas->Handle());
            break;
        case TPicassoBackEnd::GDIPlus:
            state_->StartPath(state_->FillRule == 1 ? AaFillMode::Winding : AaFillMode::Alternate);
            break;
        case TPicassoBackEnd::HTML: state_->HTMLStream->WriteString("ctx.beginPath();"); break;
        case TPicassoBackEnd::Cairo: state_->StartPath(AaFillMode::Winding); break;
        case TPicassoBackEnd::None: break;
    }
}

void TPDFPicasso::MoveTo(double x, double y) {
    state_->CurrentX = state_->FigureStartX = x;
    state_->CurrentY = state_->FigureStartY = y;
    switch (backEnd_) {
        case TPicassoBackEnd::GDI:
            if (state_->Canvas) {
                const POINT p = PicassoPoint(x, y);
                MoveToEx(state_->Canvas->Handle(), p.x, p.y, nullptr);
            }
            break;
        case TPicassoBackEnd::GDIPlus:
        case TPicassoBackEnd::Cairo:
            if (state_->Path) state_->Path->StartFigure();
            break;
        case TPicassoBackEnd::HTML:
            PicassoWriteCall(*state_->HTMLStream, state_->HTMLLine, "ctx.moveTo", {x, y});
            break;
        case TPicassoBackEnd::None: break;
    }
}

void TPDFPicasso::LineTo(double x, double y) {
    switch (backEnd_) {
        case TPicassoBackEnd::GDI:
            if (state_->Canvas) {
                const POINT p = PicassoPoint(x, y);
                parch::LineTo(state_->Canvas->Handle(), p.x, p.y);
            }
            break;
        case TPicassoBackEnd::GDIPlus:
        case TPicassoBackEnd::Cairo:
            if (state_->Path) state_->Path->AddLine({state_->CurrentX, state_->CurrentY}, {x, y});
            break;
        case TPicassoBackEnd::HTML:
            PicassoWriteCall(*state_->HTMLStream, state_->HTMLLine, "ctx.lineTo", {x, y});
            break;
        case TPicassoBackEnd::None: break;
    }
    state_->CurrentX = x;
    state_->CurrentY = y;
}

void TPDFPicasso::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    switch (backEnd_) {
        case TPicassoBackEnd::GDI:
            if (state_->Canvas) {
                const POINT points[3] = {PicassoPoint(x1, y1), PicassoPoint(x2, y2), PicassoPoint(x3, y3)};
                PolyBezierTo(state_->Canvas->Handle(), points, 3);
            }
            break;
        case TPicassoBackEnd::GDIPlus:
        case TPicassoBackEnd::Cairo:
            if (state_->Path)
                state_->Path->AddBezier({state_->CurrentX, state_->CurrentY}, {x1, y1}, {x2, y2}, {x3, y3});
            break;
        case TPicassoBackEnd::HTML:
            PicassoWriteCall(*state_->HTMLStream, state_->HTMLLine, "ctx.bezierCurveTo", {x1, y1, x2, y2, x3, y3});
            break;
        case TPicassoBackEnd::None: break;
    }
    state_->CurrentX = x3;
    state_->CurrentY = y3;
}

void TPDFPicasso::QuadCurveTo(double x1, double y1, double x2, double y2) {
    if (backEnd_ == TPicassoBackEnd::HTML) {
        PicassoWriteCall(*state_->HTMLStream, state_->HTMLLine, "ctx.quadraticCurveTo", {x1, y1, x2, y2});
        state_->CurrentX = x2;
        state_->CurrentY = y2;
        return;
    }
    // The cubic of the same curve: its control points lie two thirds of the way from either
    // end towards the quadratic's control point.
    const double x0 = state_->CurrentX;
    const double y0 = state_->CurrentY;
    CurveTo(x0 + (x1 - x0) * 2.0 / 3.0, y0 + (y1 - y0) * 2.0 / 3.0, x1 + (x2 - x1) / 3.0, y1 + (y2 - y1) / 3.0, x2, y2);
}

void TPDFPicasso::ClosePath() {
    switch (backEnd_) {
        case TPicassoBackEnd::GDI:
            if (state_->Canvas) CloseFigure(state_->Canvas->Handle());
            break;
        case TPicassoBackEnd::GDIPlus:
        case TPicassoBackEnd::Cairo:
            if (state_->Path) state_->Path->CloseFigure();
            break;
        case TPicassoBackEnd::HTML: state_->HTMLStream->WriteString("ctx.closePath();"); break;
        case TPicassoBackEnd::None: break;
    }
    // A segment that follows without a move starts where the closed figure began.
    state_->CurrentX = state_->FigureStartX;
    state_->CurrentY = state_->FigureStartY;
}

void AddGlyphToCanvas(TPDFGenericCanvas& canvas, const TPDFGenericShape& shape, const TPDFMatrix& matrix) {
    if (auto* picasso = dynamic_cast<TPDFPicasso*>(&canvas))
        picasso->AddGlyph(shape, matrix);
    else
        PaintShape(canvas, shape, matrix);
}

void TPDFPicasso::AddGlyph(const TPDFGenericShape& shape, const TPDFMatrix& matrix, GlyphRows rows) {
    State& s = *state_;
    if (!s.GlyphPictures) {
        PaintShape(*this, shape, matrix);
        return;
    }
    int dx = 0, dy = 0;
    const AaCoverage* picture = s.Pictures.Picture(
        shape, matrix,
        [&](const TPDFMatrix& placed, AaCoverage& coverage) { return GlyphCoverage(shape, placed, coverage); }, dx, dy,
        rows);
    if (picture)
        s.PictureGlyphs.push_back({picture, dx, dy});
    else
        PaintShape(*this, shape, matrix);
}

// The outline goes through this canvas's own path building into a path of its own, so that
// the picture holds exactly the figures a fill of the outline would.
bool TPDFPicasso::GlyphCoverage(const TPDFGenericShape& shape, const TPDFMatrix& matrix, AaCoverage& coverage) {
    State& s = *state_;
    AaPath& outline = s.GlyphOutline;
    outline.Reset(AaFillMode::Winding);
    std::swap(*s.Path, outline);
    const double x = s.CurrentX, y = s.CurrentY, startX = s.FigureStartX, startY = s.FigureStartY;
    PaintShape(*this, shape, matrix);
    std::swap(*s.Path, outline);
    s.CurrentX = x;
    s.CurrentY = y;
    s.FigureStartX = startX;
    s.FigureStartY = startY;
    outline.SetFillMode(AaFillMode::Winding);
    const bool drawn = s.Graphics->CoverageOf(outline, GlyphPictureCache::kMaxSide, coverage);
    // The room of an outline far larger than glyphs have (a damaged font's) is given back.
    constexpr std::size_t kKeptOutlineElements = std::size_t{1} << 14;
    if (outline.Elements().size() > kKeptOutlineElements) outline = AaPath(AaFillMode::Winding);
    return drawn;
}

void TPDFPicasso::SetGlyphPictures(bool allowed) {
    State& s = *state_;
    const bool antiAliased = backEnd_ == TPicassoBackEnd::GDIPlus || backEnd_ == TPicassoBackEnd::Cairo;
    s.GlyphPictures = allowed && antiAliased && s.Path && s.Graphics && !s.Graphics->Records() &&
                      s.Graphics->SmoothingMode() == AaSmoothingMode::AntiAlias && !s.ClipPending;
}

// --- Painting --------------------------------------------------------------------------------

namespace {

enum class PicassoPaint { Stroke, Fill, FillAndStroke };

// The device box of a path's points and the glyph pictures placed with it, grown by `reach`.
TPDFPixelBox PicassoPaintedBox(const AaPath& path, const std::vector<AaPlacedCoverage>& glyphs, double reach) {
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    const auto take = [&](double x1, double y1, double x2, double y2) {
        left = std::min(left, x1);
        top = std::min(top, y1);
        right = std::max(right, x2);
        bottom = std::max(bottom, y2);
    };
    for (const AaPath::Element& e : path.Elements()) {
        const int points = e.op == AaPath::Op::Curve ? 3 : e.op == AaPath::Op::Close ? 0 : 1;
        for (int i = 0; i < points; ++i) take(e.p[i].x - reach, e.p[i].y - reach, e.p[i].x + reach, e.p[i].y + reach);
    }
    for (const AaPlacedCoverage& glyph : glyphs) {
        const double x = glyph.coverage->left + glyph.dx, y = glyph.coverage->top + glyph.dy;
        take(x, y, x + glyph.coverage->width, y + glyph.coverage->height);
    }
    return TPDFPixelBox::Around(left, top, right, bottom);
}

// GDI draws with the canvas's pen and brush: set them up for the paint, then end the path and
// paint it.
void PicassoPaintGdi(TCanvas* canvas, PicassoPaint paint, TColor fillColor, TColor strokeColor, double lineWidth) {
    if (!canvas) return;
    if (paint != PicassoPaint::Stroke) canvas->Brush().SetColor(fillColor);
    if (paint != PicassoPaint::Fill) {
        canvas->Pen().SetColor(strokeColor);
        canvas->Pen().SetWidth(PicassoRound(lineWidth));
    }
    canvas->Brush().SetStyle(paint == PicassoPaint::Stroke ? bsClear : bsSolid);
    canvas->Pen().SetStyle(paint == PicassoPaint::Fill ? psClear : psSolid);
    HDC dc = canvas->Handle();
    EndPath(dc);
    switch (paint) {
        case PicassoPaint::Stroke: StrokePath(dc); break;
        case PicassoPaint::Fill: FillPath(dc); break;
        case PicassoPaint::FillAndStroke: StrokeAndFillPath(dc); break;
    }
}

}  // namespace

// A figure of one line segment gets a zero-length line as well, so that a lone segment is
// drawn the same way whatever the figure's length.
void TPDFPicasso::State::CloseLoneSegment() {
    if (Path && Path->PointCount() == 2) Path->AddLine({CurrentX, CurrentY}, {CurrentX, CurrentY});
}

AaPen TPDFPicasso::State::StrokePen() const {
    AaPen pen;
    pen.argb = PicassoArgb(StrokeColor, StrokeAlpha);
    pen.width = LineWidth;
    pen.dashes.assign(DashArray.begin(), DashArray.end());
    pen.dashOffset = DashPhase;
    pen.join = PicassoJoin(LineJoin);
    pen.cap = PicassoCap(LineCap);
    pen.miterLimit = MiterLimit;
    std::copy(std::begin(PenTransform), std::end(PenTransform), std::begin(pen.transform));
    return pen;
}

void TPDFPicasso::State::StartPath(AaFillMode mode) {
    DropPictureGlyphs();
    if (!SparePath) {
        Path = std::make_unique<AaPath>(mode);
        return;
    }
    Path = std::move(SparePath);
    Path->Reset(mode);
}

void TPDFPicasso::State::DropPath() {
    DropPictureGlyphs();
    if (Path) SparePath = std::move(Path);
}

void TPDFPicasso::State::DropPictureGlyphs() {
    GlyphPictures = false;
    PictureGlyphs.clear();
    Pictures.Trim();
}

void TPDFPicasso::State::FillPictureGlyphs(std::uint32_t argb) {
    if (!PictureGlyphs.empty()) Graphics->FillCoverages(PictureGlyphs, argb);
}

template <typename Paint, typename Box>
void TPDFPicasso::State::PaintObject(std::uint32_t argb, const Paint& paint, const Box& box) {
    if (!Groups || !Groups->Open()) {
        paint(argb);
        return;
    }
    if (Groups->KnocksOut()) {
        Groups->PaintKnockingOut(box(), argb, [&] { paint(0xFFFFFFFFu); });
        return;
    }
    Groups->Touch(box());
    paint(argb);
}

template <typename Paint>
void TPDFPicasso::State::PaintImage(AaPoint upperLeft, AaPoint upperRight, AaPoint lowerLeft, const Paint& paint) {
    if (!Groups || !Groups->Open()) {
        paint();
        return;
    }
    const double xs[4] = {upperLeft.x, upperRight.x, lowerLeft.x, upperRight.x + lowerLeft.x - upperLeft.x};
    const double ys[4] = {upperLeft.y, upperRight.y, lowerLeft.y, upperRight.y + lowerLeft.y - upperLeft.y};
    const auto [left, right] = std::minmax_element(xs, xs + 4);
    const auto [top, bottom] = std::minmax_element(ys, ys + 4);
    const TPDFPixelBox box = TPDFPixelBox::Around(*left, *top, *right, *bottom);
    if (Groups->KnocksOut()) {
        Groups->PaintKnockingOut(box, paint);
        return;
    }
    Groups->Touch(box);
    paint();
}

void TPDFPicasso::State::ApplyPendingClip() {
    if (!ClipPending || !Path) return;
    Graphics->IntersectClip(*Path);
    CurrentClip = 0;
    ClipPending = false;
}

void TPDFPicasso::PaintGDIPlus(bool fill, bool stroke) {
    State& s = *state_;
    if (!s.Path) return;
    s.CloseLoneSegment();
    if (fill) {
        s.PaintObject(
            PicassoArgb(s.FillColor, s.FillAlpha),
            [&](std::uint32_t argb) {
                s.Graphics->FillPath(*s.Path, argb);
                s.FillPictureGlyphs(argb);
            },
            [&] { return PicassoPaintedBox(*s.Path, s.PictureGlyphs, 0); });
    }
    if (stroke) {
        AaPen pen = s.StrokePen();
        // A mitred corner reaches out at most half the line width times the limit.
        const double reach = std::max(pen.width, 1.0) * std::max(pen.miterLimit, 1.0) / 2;
        s.PaintObject(
            pen.argb,
            [&](std::uint32_t argb) {
                pen.argb = argb;
                s.Graphics->DrawPath(*s.Path, pen);
            },
            [&] { return PicassoPaintedBox(*s.Path, {}, reach); });
    }
    s.ApplyPendingClip();
    s.DropPath();
}

// cairo is given only the colour, the alpha and the line width; everything else keeps cairo's
// defaults (non-zero winding, butt caps, mitre joins, no dashes).
void TPDFPicasso::PaintCairo(bool fill, bool stroke) {
    State& s = *state_;
    if (!s.Path) return;
    if (fill) {
        s.Graphics->FillPath(*s.Path, PicassoArgb(s.FillColor, s.FillAlpha));
        s.FillPictureGlyphs(PicassoArgb(s.FillColor, s.FillAlpha));
    }
    if (stroke) {
        AaPen pen;
        pen.argb = PicassoArgb(s.StrokeColor, s.StrokeAlpha);
        pen.width = s.LineWidth;
        std::copy(std::begin(s.PenTransform), std::end(s.PenTransform), std::begin(pen.transform));
        s.Graphics->DrawPath(*s.Path, pen);
    }
    s.DropPath();
}

void TPDFPicasso::Stroke() {
    switch (backEnd_) {
        case TPicassoBackEnd::GDI:
            PicassoPaintGdi(state_->Canvas, PicassoPaint::Stroke, state_->FillColor, state_->StrokeColor,
                            state_->PixelLineWidth());
            break;
        case TPicassoBackEnd::GDIPlus: PaintGDIPlus(false, true); break;
        case TPicassoBackEnd::HTML:
            state_->HTMLStream->WriteString("ctx.strokeStyle = \"" + PicassoHtmlColor(state_->StrokeColor) +
                                            "\";ctx.stroke();");
            break;
        case TPicassoBackEnd::Cairo: PaintCairo(false, true); break;
        case TPicassoBackEnd::None: break;
    }
}

void TPDFPicasso::Fill() {
    switch (backEnd_) {
        case TPicassoBackEnd::GDI:
            PicassoPaintGdi(state_->Canvas, PicassoPaint::Fill, state_->FillColor, state_->StrokeColor,
                            state_->PixelLineWidth());
            break;
        case TPicassoBackEnd::GDIPlus: PaintGDIPlus(true, false); break;
        case TPicassoBackEnd::HTML:
            state_->HTMLStream->WriteString("ctx.fillStyle = \"" + PicassoHtmlColor(state_->FillColor) +
                                            "\";ctx.fill();");
            break;
        case TPicassoBackEnd::Cairo: PaintCairo(true, false); break;
        case TPicassoBackEnd::None: break;
    }
}

void TPDFPicasso::FillAndStroke() {
    switch (backEnd_) {
        case TPicassoBackEnd::GDI:
            PicassoPaintGdi(state_->Canvas, PicassoPaint::FillAndStroke, state_->FillColor, state_->StrokeColor,
                            state_->PixelLineWidth());
            break;
        case TPicassoBackEnd::GDIPlus: PaintGDIPlus(true, true); break;
        // The script fills only.
        case TPicassoBackEnd::HTML: Fill(); break;
        case TPicassoBackEnd::Cairo: PaintCairo(true, true); break;
        case TPicassoBackEnd::None: break;
    }
}

// --- Styling ---------------------------------------------------------------------------------

void TPDFPicasso::SetFillColor(TColor color) {
    state_->FillColor = color;
}
void TPDFPicasso::SetStrokeColor(TColor color) {
    state_->StrokeColor = color;
}
void TPDFPicasso::SetFillAlpha(double alpha) {
    state_->FillAlpha = alpha;
}
void TPDFPicasso::SetStrokeAlpha(double alpha) {
    state_->StrokeAlpha = alpha;
}
void TPDFPicasso::SetLineWidth(double width) {
    state_->LineWidth = width;
}
void TPDFPicasso::SetPenTransform(double a, double b, double c, double d) {
    state_->PenTransform[0] = a;
    state_->PenTransform[1] = b;
    state_->PenTransform[2] = c;
    state_->PenTransform[3] = d;
}
void TPDFPicasso::SetLineCap(std::int32_t cap) {
    state_->LineCap = cap;
}
void TPDFPicasso::SetLineJoin(std::int32_t join) {
    state_->LineJoin = join;
}
void TPDFPicasso::SetMiterLimit(double limit) {
    state_->MiterLimit = limit;
}

void TPDFPicasso::SetDash(const TGPDashArray& dashes, double phase) {
    state_->DashArray = dashes;
    state_->DashPhase = phase;
}

void TPDFPicasso::SetFillRule(std::uint8_t rule) {
    state_->FillRule = rule;
    if (backEnd_ != TPicassoBackEnd::GDIPlus || !state_->Path) return;
    if (rule == 1) state_->Path->SetFillMode(AaFillMode::Winding);
    if (rule == 2) state_->Path->SetFillMode(AaFillMode::Alternate);
}

// --- Clipping --------------------------------------------------------------------------------

void TPDFPicasso::RequestClip(std::uint8_t rule) {
    SetFillRule(rule);
    state_->ClipPending = true;
    state_->ClipChanged = true;
}

void TPDFPicasso::EndPath() {
    if (backEnd_ == TPicassoBackEnd::GDIPlus && state_->Path) {
        state_->CloseLoneSegment();
        state_->ApplyPendingClip();
    }
    state_->DropPath();
}

std::int32_t TPDFPicasso::SaveState() {
    State& s = *state_;
    if (backEnd_ != TPicassoBackEnd::GDIPlus) return 0;
    if (!s.ClipChanged) return s.CurrentClip;
    s.ClipChanged = false;
    s.SavedClips.push_back(s.Graphics->Clip());
    s.CurrentClip = static_cast<std::int32_t>(s.SavedClips.size());
    return s.CurrentClip;
}

void TPDFPicasso::RestoreState(std::int32_t token) {
    State& s = *state_;
    if (backEnd_ != TPicassoBackEnd::GDIPlus || token == s.CurrentClip) return;
    // Only tokens that SaveState handed out name a clip.
    if (token < 1 || token > static_cast<std::int32_t>(s.SavedClips.size())) return;
    s.CurrentClip = token;
    s.Graphics->SetClip(s.SavedClips[static_cast<std::size_t>(token - 1)]);
}

// --- Transparency groups -----------------------------------------------------------------------

bool TPDFPicasso::BeginGroup(double left, double top, double right, double bottom, double alpha, bool knockout) {
    State& s = *state_;
    const bool objectOfKnockout = s.Groups && s.Groups->KnocksOut();
    if (!(alpha < 1) && !knockout && !objectOfKnockout) return false;
    if (backEnd_ != TPicassoBackEnd::GDIPlus || !s.Graphics || s.Graphics->Records() || !s.TargetDC) return false;
    if (!s.Groups) s.Groups = std::make_unique<TPDFGroupCompositor>(s.TargetDC);
    return s.Groups->Begin(TPDFPixelBox::Around(left, top, right, bottom), alpha, knockout);
}

void TPDFPicasso::EndGroup() {
    if (state_->Groups) state_->Groups->End();
}

// --- Images ----------------------------------------------------------------------------------

bool TPDFPicasso::CanDrawImages() const {
    return backEnd_ == TPicassoBackEnd::GDIPlus || backEnd_ == TPicassoBackEnd::Cairo ||
           (backEnd_ == TPicassoBackEnd::GDI && (state_->Canvas || state_->UseGivenDC));
}

// The service images are drawn through: the back end's own, or for plain GDI one made on the
// canvas's context when first needed (each drawing reads and writes the bitmap's pixels, so
// GDI drawing in between stays).
AntiAliasedGraphics* TPDFPicasso::ImageService() {
    State& s = *state_;
    if (backEnd_ == TPicassoBackEnd::GDIPlus || backEnd_ == TPicassoBackEnd::Cairo) return s.Graphics.get();
    if (backEnd_ != TPicassoBackEnd::GDI) return nullptr;
    if (!s.ImageGraphics) {
        HDC dc = s.UseGivenDC ? s.GivenDC : s.Canvas ? s.Canvas->Handle() : nullptr;
        if (!dc) return nullptr;
        s.ImageGraphics = AntiAliasedGraphics::FromDC(dc);
        if (!s.ImageGraphics) return nullptr;
        s.ImageGraphics->SetSmoothingMode(AaSmoothingMode::None);
        s.ImageGraphics->SetInterpolationMode(AaInterpolationMode::NearestNeighbor);
        s.ImageGraphics->SetPixelOffsetMode(AaPixelOffsetMode::Half);
    }
    return s.ImageGraphics.get();
}

void TPDFPicasso::BeginImageQuality() {
    if (backEnd_ != TPicassoBackEnd::GDIPlus || state_->GDIPlusSettings.KeepImageQuality) return;
    AntiAliasedGraphics& g = *state_->Graphics;
    g.SetSmoothingMode(AaSmoothingMode::None);
    g.SetInterpolationMode(AaInterpolationMode::NearestNeighbor);
    g.SetPixelOffsetMode(AaPixelOffsetMode::Half);
}

void TPDFPicasso::EndImageQuality() {
    if (backEnd_ != TPicassoBackEnd::GDIPlus) return;
    AntiAliasedGraphics& g = *state_->Graphics;
    const bool antiAlias = state_->GDIPlusSettings.AntiAlias != 0;
    g.SetSmoothingMode(antiAlias ? AaSmoothingMode::AntiAlias : AaSmoothingMode::None);
    g.SetInterpolationMode(antiAlias ? AaInterpolationMode::Bicubic : AaInterpolationMode::NearestNeighbor);
    g.SetPixelOffsetMode(AaPixelOffsetMode::Half);
}

void TPDFPicasso::DrawBitmap(TBitmap& bitmap, double x, double y, double w, double h) {
    if (backEnd_ == TPicassoBackEnd::GDI) {
        if (!state_->Canvas) return;
        const RECT target{PicassoRound(x), PicassoRound(y), PicassoRound(x + w), PicassoRound(y + h)};
        state_->Canvas->CopyRect(target, bitmap.Canvas(), RECT{0, 0, bitmap.Width(), bitmap.Height()});
        return;
    }
    if (backEnd_ != TPicassoBackEnd::GDIPlus) return;
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    if (std::unique_ptr<AaImage> image = PicassoDecodeImage(stream)) {
        state_->Graphics->DrawImage(*image, {x, y}, {x + w, y}, {x, y + h});
    }
}

// With UseICM, a profile the picture embeds takes its colours into sRGB before it is drawn.
void TPDFPicasso::DrawImageStream(TStream& stream, bool useICM, double x, double y, double w, double h) {
    if (backEnd_ != TPicassoBackEnd::GDIPlus) return;
    const std::vector<BYTE> bytes = PicassoStreamBytes(stream);
    std::string error;
    std::unique_ptr<AaImage> image = AaImage::Decode(bytes.data(), bytes.size(), error);
    if (!image) return;
    std::vector<std::uint32_t> managedPixels;
    if (useICM) {
        const std::string profile =
            PngEmbeddedProfile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (std::unique_ptr<AaImage> managed = PictureInSRGB(*image, profile, managedPixels)) image = std::move(managed);
    }
    state_->Graphics->DrawImage(*image, {x, y}, {x + w, y}, {x, y + h});
}

const AaImage* TPDFPicasso::DecodedImageOf(TMemoryStream& stream, std::unique_ptr<AaImage>& scratch) {
    const std::int64_t size = stream.GetSize();
    if (size <= 0 || size > kPicassoMaxImageStreamBytes) return nullptr;
    return state_->DecodedPictures.Decode(reinterpret_cast<const BYTE*>(stream.Memory()), static_cast<std::size_t>(size),
                                          scratch);
}

void TPDFPicasso::DrawImageStreamPoints(TMemoryStream& stream, double x1, double y1, double x2, double y2, double x3,
                                        double y3) {
    AntiAliasedGraphics* service = ImageService();
    if (!service) return;
    std::unique_ptr<AaImage> scratch;
    const AaImage* image = DecodedImageOf(stream, scratch);
    if (!image) return;
    const PicassoImageCorners c = PicassoFitToPixels({{x1, y1}, {x2, y2}, {x3, y3}});
    BeginImageQuality();
    state_->PaintImage(c.UpperLeft, c.UpperRight, c.LowerLeft,
                       [&] { service->DrawImage(*image, c.UpperLeft, c.UpperRight, c.LowerLeft); });
    EndImageQuality();
}

void TPDFPicasso::DrawImageStreamColorKey(TMemoryStream& stream, std::int32_t sourceWidth, double x1, double y1,
                                          double x2, double y2, double x3, double y3, std::int32_t sourceHeight,
                                          std::uint32_t keyLow, std::uint32_t keyHigh) {
    AntiAliasedGraphics* service = ImageService();
    if (!service) return;
    std::unique_ptr<AaImage> scratch;
    const AaImage* image = DecodedImageOf(stream, scratch);
    if (!image) return;
    AaImageDrawing drawing;
    drawing.sourceWidth = sourceWidth;
    drawing.sourceHeight = sourceHeight;
    drawing.useColorKey = true;
    drawing.keyLow = keyLow;
    drawing.keyHigh = keyHigh;
    const PicassoImageCorners c = PicassoFitToPixels({{x1, y1}, {x2, y2}, {x3, y3}});
    BeginImageQuality();
    state_->PaintImage(c.UpperLeft, c.UpperRight, c.LowerLeft,
                       [&] { service->DrawImage(*image, c.UpperLeft, c.UpperRight, c.LowerLeft, drawing); });
    EndImageQuality();
}

bool TPDFPicasso::DrawCoveragePoints(const TPDFCoverageSamples& samples, TColor color, double x1, double y1, double x2,
                                     double y2, double x3, double y3) {
    AntiAliasedGraphics* service = ImageService();
    if (!service || service->Records()) return false;
    const PicassoImageCorners c = PicassoFitToPixels({{x1, y1}, {x2, y2}, {x3, y3}});
    BeginImageQuality();
    // The coverage is sampled as the service would sample the picture: under its settings.
    const auto quality = static_cast<std::uint32_t>(service->SmoothingMode()) |
                         static_cast<std::uint32_t>(service->InterpolationMode()) << 8 |
                         static_cast<std::uint32_t>(service->PixelOffsetMode()) << 16;
    int dx = 0, dy = 0;
    const AaCoverage* coverage = state_->ImageCoverages.Coverage(
        samples, c.UpperLeft, c.UpperRight, c.LowerLeft, quality,
        [&](AaCoverage& made) {
            return service->ImageCoverageOf(samples.Values, samples.Width, samples.Height, samples.Stride,
                                            c.UpperLeft, c.UpperRight, c.LowerLeft, ImageCoverageCache::kMaxSide,
                                            made);
        },
        dx, dy);
    if (coverage) {
        const std::vector<AaPlacedCoverage> pieces{{coverage, dx, dy}};
        state_->PaintImage(c.UpperLeft, c.UpperRight, c.LowerLeft,
                           [&] { service->FillCoverages(pieces, PicassoArgb(color, 1.0)); });
    }
    EndImageQuality();
    state_->ImageCoverages.Trim();
    return coverage != nullptr;
}

bool TPDFPicasso::DrawPicturePoints(const TPDFPictureSamples& samples, double x1, double y1, double x2, double y2,
                                    double x3, double y3) {
    AntiAliasedGraphics* service = ImageService();
    // A recording keeps its pictures encoded: it takes them as streams.
    if (!service || service->Records()) return false;
    const std::unique_ptr<AaImage> picture = AaImage::OverPixels(samples.Values, samples.Width, samples.Height);
    if (!picture) return false;
    const PicassoImageCorners c = PicassoFitToPixels({{x1, y1}, {x2, y2}, {x3, y3}});
    BeginImageQuality();
    state_->PaintImage(c.UpperLeft, c.UpperRight, c.LowerLeft,
                       [&] { service->DrawImage(*picture, c.UpperLeft, c.UpperRight, c.LowerLeft); });
    EndImageQuality();
    return true;
}

void TPDFPicasso::DrawImage(const TPDFStreamableGraphic& graphic, double x1, double y1, double x2, double y2, double x3,
                            double y3) {
    if (!CanDrawImages()) return;
    TMemoryStream stream;
    graphic.SaveToStream(stream);
    DrawImageStreamPoints(stream, x1, y1, x2, y2, x3, y3);
}

namespace {

// The picture in the BMP or PNG bytes as a TIFF file, through the image library's writer.
bool PicassoImageAsTIFF(const std::vector<BYTE>& bytes, std::vector<BYTE>& tiff) {
    std::string error;
    const std::unique_ptr<AaImage> image = AaImage::Decode(bytes.data(), bytes.size(), error);
    if (!image) return false;
    TBitmap bitmap(image->Width(), image->Height(), pf32bit);
    for (int y = 0; y < image->Height(); ++y) {
        BYTE* row = bitmap.ScanLine(y);
        for (int x = 0; x < image->Width(); ++x) {
            const std::uint32_t argb = image->Pixel(x, y);
            for (int channel = 0; channel < 4; ++channel) row[4 * x + channel] = (argb >> (8 * channel)) & 0xFF;
        }
    }
    TMemoryStream stream;
    if (!SaveBitmapAsTIFF(bitmap, stream, TGDIPlusSettings{}, 0)) return false;
    tiff = PicassoStreamBytes(stream);
    return true;
}

}  // namespace

bool TPDFPicasso::ConvertImageStream(TStream& source, TStream& target, const std::string& mimeType) {
    TPDFImageEncoder encoder{};
    if (!FindImageEncoderClsid(Utf8ToWide(mimeType), encoder)) return false;
    const std::vector<BYTE> bytes = PicassoStreamBytes(source);
    std::vector<BYTE> converted;
    const bool done =
        encoder == TPDFImageEncoder::Tiff
            ? PicassoImageAsTIFF(bytes, converted)
            : ConvertAaImage(bytes.data(), bytes.size(),
                             encoder == TPDFImageEncoder::Bmp ? AaImageFormat::Bmp : AaImageFormat::Png, converted);
    if (!done) return false;
    target.WriteBuffer(converted.data(), static_cast<std::int64_t>(converted.size()));
    return true;
}

}  // namespace parch
