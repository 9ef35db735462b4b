#pragma once
// The drawing surface behind every page render that produces pixels or a script: the path
// operations of the generic canvas plus styling, clipping and images, drawn through one of
// four back ends (plain GDI paths, the anti-aliased service, an HTML5 canvas script, cairo).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "pdf/core/ScrivletGDIPlusSettings.h"
#include "pdf/graphics/ScrivletGenericCanvas.h"
#include "pdf/graphics/ScrivletImageSurface.h"
#include "pdf/render/GlyphPictureCache.h"
#include "platform/gdi/GdiTypes.h"

namespace parch {

class AaImage;
class AntiAliasedGraphics;
struct AaCoverage;
class TBitmap;
class TCanvas;
class TMemoryStream;
class TStream;

// Dash lengths in multiples of the line width.
using TGPDashArray = std::vector<float>;

// Appends the number as the script back end writes it: FloatToPDFStr(3, value).
void AppendScriptNumber(std::string& text, double value);

enum class TPicassoBackEnd : std::uint8_t { None = 0, GDI = 1, GDIPlus = 2, HTML = 3, Cairo = 4 };

class TPDFPicasso : public TPDFGenericCanvas, public TPDFImageSurface {
public:
    TPDFPicasso();
    ~TPDFPicasso() override;
    TPDFPicasso(const TPDFPicasso&) = delete;
    TPDFPicasso& operator=(const TPDFPicasso&) = delete;

    // Attaching: exactly one after construction.
    void AttachCanvas(TCanvas* canvas);
    void AttachDC(std::int32_t width, std::int32_t height, HDC dc);
    // Prepares an EMF+ recording (with EMF records for plain readers) of width x height pixels;
    // AttachCanvasGDIPlus must follow. The recording is written to stream when the canvas is
    // destroyed.
    void AttachMetafileStream(std::int32_t width, std::int32_t height, TStream* stream);
    // The anti-aliased service on the canvas (or on the DC of AttachDC); plain GDI on the canvas
    // when the service cannot be used.
    void AttachCanvasGDIPlus(TCanvas* canvas, const TGDIPlusSettings& settings);
    // cairo over the bitmap selected into dc; the back end stays as it was when cairo cannot
    // be bound from libraryPath.
    void AttachCairo(HDC dc, const std::u16string& libraryPath, bool fillWhite);
    void BeginHTML(TStream* stream);
    void EndHTML(std::int32_t width, std::int32_t height);

    TPicassoBackEnd BackEnd() const { return backEnd_; }

    // The generic canvas.
    void NewPath() override;
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void QuadCurveTo(double x1, double y1, double x2, double y2) override;
    void ClosePath() override;
    void Stroke() override;
    void Fill() override;
    void FillAndStroke() override;
    void DrawImage(const TPDFStreamableGraphic& graphic, double x1, double y1, double x2, double y2, double x3,
                   double y3) override;
    // A glyph's outline placed by the matrix, added to the path, or taken from the glyph
    // pictures when they may be drawn, placed down the page by `rows`.
    void AddGlyph(const TPDFGenericShape& shape, const TPDFMatrix& matrix, GlyphRows rows = GlyphRows::Whole);

    // Whether the glyphs of the path just begun may be drawn from coverage pictures: only a fill
    // alone paints them, in the fill colour, when the path is filled. The anti-aliased back ends
    // draw them so; the others, and any path once painted or ended, take outlines.
    void SetGlyphPictures(bool allowed);

    // Styling, read at paint time.
    void SetFillColor(TColor color);
    void SetStrokeColor(TColor color);
    void SetFillAlpha(double alpha);
    void SetStrokeAlpha(double alpha);
    void SetLineWidth(double width);  // device pixels, through the pen's map
    // The map a pen is drawn through, (x, y) -> (a x + c y, b x + d y): the line width and dash
    // lengths are in its units, so a page matrix that stretches one way draws lines across that
    // way wider. The identity (the default) takes them in device pixels.
    void SetPenTransform(double a, double b, double c, double d);
    void SetLineCap(std::int32_t cap);
    void SetLineJoin(std::int32_t join);
    void SetMiterLimit(double limit);
    void SetDash(const TGPDashArray& dashes, double phase);
    // 0 text, 1 non-zero winding, 2 even-odd.
    void SetFillRule(std::uint8_t rule);

    // Clipping (the anti-aliased back end only).
    void RequestClip(std::uint8_t rule);
    void EndPath();
    std::int32_t SaveState();
    void RestoreState(std::int32_t token);

    // Transparency groups, composed on the anti-aliased back end's bitmap: what is painted
    // from BeginGroup to EndGroup inside the box (device coordinates) is composed as one picture
    // and laid over what lay below with the alpha; in a knockout group each object replaces,
    // where it covers, what the group's earlier objects painted. False, with nothing begun (and
    // no EndGroup to call), where the back end cannot compose it or there is nothing to
    // compose (a group at full alpha that knocks nothing out).
    bool BeginGroup(double left, double top, double right, double bottom, double alpha, bool knockout);
    void EndGroup();

    // Images.
    bool CanDrawImages() const override;
    void DrawBitmap(TBitmap& bitmap, double x, double y, double w, double h);
    void DrawImageStream(TStream& stream, bool useICM, double x, double y, double w, double h);
    void DrawImageStreamPoints(TMemoryStream& stream, double x1, double y1, double x2, double y2, double x3,
                               double y3) override;
    void DrawImageStreamColorKey(TMemoryStream& stream, std::int32_t sourceWidth, double x1, double y1, double x2,
                                 double y2, double x3, double y3, std::int32_t sourceHeight, std::uint32_t keyLow,
                                 std::uint32_t keyHigh) override;
    bool DrawCoveragePoints(const TPDFCoverageSamples& samples, TColor color, double x1, double y1, double x2,
                            double y2, double x3, double y3) override;
    bool DrawPicturePoints(const TPDFPictureSamples& samples, double x1, double y1, double x2, double y2, double x3,
                           double y3) override;
    // Converts an image stream into the format of mimeType ("image/bmp", "image/png");
    // false when the service is missing or the image cannot be read or written.
    bool ConvertImageStream(TStream& source, TStream& target, const std::string& mimeType);
    void BeginImageQuality();
    void EndImageQuality();

private:
    void PaintGDIPlus(bool fill, bool stroke);
    AntiAliasedGraphics* ImageService();
    // The picture the stream encodes, decoded once for as long as small pictures are kept (or
    // into scratch); nullptr when it encodes none.
    const AaImage* DecodedImageOf(TMemoryStream& stream, std::unique_ptr<AaImage>& scratch);
    bool StartRecording();
    void FinishRecording();
    void PaintCairo(bool fill, bool stroke);
    bool GlyphCoverage(const TPDFGenericShape& shape, const TPDFMatrix& matrix, AaCoverage& coverage);

    struct State;
    std::unique_ptr<State> state_;
    TPicassoBackEnd backEnd_ = TPicassoBackEnd::None;
};

// A glyph's outline placed by the matrix, added to the canvas's path; a drawing canvas may take it
// from its glyph pictures instead.
void AddGlyphToCanvas(TPDFGenericCanvas& canvas, const TPDFGenericShape& shape, const TPDFMatrix& matrix);

}  // namespace parch
