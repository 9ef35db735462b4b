#pragma once
// One run of the content interpreter: the content text of a page, form, appearance or Type 3
// glyph, its tokenizer, operand stack, graphics state and stacks, and the operators acting on
// them, the renderer's CTM and the canvas. Nested runs are runs of their own.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/graphics/ScrivletGenericCanvas.h"
#include "pdf/render/ScrivletContentTokenizer.h"
#include "pdf/render/ScrivletRenderer.h"

namespace parch {

class TPDFArray;
class TPDFDictionary;
class TPDFImageDecoder;
class TPDFIndRef;
class TPDFObject;

// Name bytes of a name token: the leading "/" dropped and "#xx" escapes decoded.
std::string DecodeNameToken(std::string_view token);

// Records path operations (device space) while passing them on to another canvas, if any:
// the glyph outlines of a text object that clips once at its end.
class TPDFPathRecorder : public TPDFGenericCanvas {
public:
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

    TPDFGenericCanvas* Forward = nullptr;
    TPDFGenericShape Shape;
};

class TPDFContentRun {
public:
    TPDFContentRun(TPDFRenderer& renderer, TPDFObject* object, TPDFIndRef* reference, const std::string* glyphText);
    ~TPDFContentRun();
    TPDFContentRun(const TPDFContentRun&) = delete;
    TPDFContentRun& operator=(const TPDFContentRun&) = delete;

    // Set-up failures raise; failures while interpreting end the run and are kept in the
    // renderer's ErrorText (the first one of the page). False when this run failed.
    bool Execute();

private:
    // Set-up and the main loop.
    TPDFDictionary* FindResources();
    std::string JoinContent();
    // The stream's data, decoded; content (operators) refuses data it cannot read, where other
    // streams (a colour table) take what their filters give.
    enum class StreamKind { Content, Data };
    std::string DecodeStream(TPDFObject* item, TPDFIndRef* reference, StreamKind kind = StreamKind::Data);
    void Interpret();
    bool Dispatch(std::string_view token);
    bool DispatchGraphics(std::string_view token);
    bool DispatchText(std::string_view token);
    bool DispatchOther(std::string_view token);
    void ReadArray();
    void RecordFailure(const std::string& message);

    // Operands.
    void PushOperand(std::string_view token);
    double PopNumber();
    std::string PopString();
    TPDFObject* Resolve(TPDFObject* object) { return renderer_.ResolveReference(object); }
    TPDFOptionalContent::Resolver Resolver() {
        return [this](TPDFObject* object) { return Resolve(object); };
    }
    TPDFDictionary* ResourceCategory(std::string_view category);

    // Graphics state, paths, colours.
    TPDFGenericCanvas& PathTarget();
    void ApplyStrokeStyle();
    void FitThinnestLine();
    void ApplyFillStyle(std::uint8_t rule);
    void SaveGraphicsState();
    void RestoreGraphicsState(bool reselectFont);
    void ApplyExtGState(const std::string& name);
    std::string ResolveColorSpaceName(const std::string& operand, const std::string& current);
    std::string ColorSpaceFromObject(TPDFObject* space, const std::string& operand, int depth);
    std::string CalRGBSpaceFrom(TPDFArray* array);
    std::string IndexedSpaceFrom(TPDFArray* array, const std::string& operand, int depth);
    void SetColorFromOperands(bool fill);
    void SetLineWidth();
    void TakeLineWidth(double width);
    void SetDash();
    void ConcatMatrix();
    void OpenPath(TPDFGenericCanvas& target);
    void CountPathPoints(int points);
    void MoveTo();
    void LineTo();
    void CurveTo(char form);
    void Rectangle();
    void ClosePath();
    void Paint(bool closeFirst, bool fill, bool stroke, bool evenOdd);
    void PaintOnCanvas(bool paintFill, bool paintStroke, std::uint8_t fillRule, bool closeFirst);
    void EndPathUnpainted();
    void RequestClip(bool evenOdd);

    // Text.
    void SelectStateFont();
    void ShowText();
    void BeginUncolouredGlyph();
    void MoveTextLine(double tx, double ty);
    void NextLine();
    void EndTextObject();
    struct ShowRun;
    void ShowString(ShowRun& run, const std::string& bytes);
    void ShowCode(ShowRun& run, const std::string& glyphName, double advance, const std::u16string& unicode);
    void DrawGlyph(ShowRun& run, const std::string& glyphName);
    void ShowVerticalCode(ShowRun& run, std::uint32_t code, std::uint32_t length, double spacing);
    void DrawType3Glyph(ShowRun& run, const std::string& glyphName);
    bool PaintType3GlyphFills(ShowRun& run, const std::string& glyphName);
    void GatherText(ShowRun& run, const std::u16string& text, double advance);
    void HandOver(ShowRun& run);
    void PaintText();
    std::string FunnelColorText() const;

    // XObjects, images, marked content, annotations.
    void Do();
    void PaintXObject(std::string name);
    void PaintForm(TPDFStream* form, TPDFIndRef* reference);
    bool BeginTransparencyGroup(TPDFStream* form, const double* box);
    void PaintImage(TPDFStream* stream, TPDFIndRef* reference);
    void PaintInlineImage();
    std::pair<double, double> DeviceSidesOf(TPDFPoint corner1, TPDFPoint corner2, TPDFPoint corner4) const;
    void SetUpDecoder(TPDFImageDecoder& decoder, TPDFPoint corner1, TPDFPoint corner2, TPDFPoint corner4);
    static std::string ReferenceImageName(const TPDFIndRef& reference);
    void DrawDecodedImage(TPDFImageDecoder& decoder, const std::string& name, TPDFPoint corner1, TPDFPoint corner2,
                          TPDFPoint corner3, TPDFPoint corner4);
    bool BeginImageGroup(double alpha, TPDFPoint corner1, TPDFPoint corner2, TPDFPoint corner3, TPDFPoint corner4);
    void ClipToRectangle(double x1, double y1, double x2, double y2);
    void BeginMarkedContent(const std::string& tag, const std::string& properties);
    void EndMarkedContent();
    void DrawAnnotations();
    void DrawAnnotationAppearance(TPDFDictionary* annotation);

    TPDFRenderer& renderer_;
    TPDFObject* object_;
    TPDFIndRef* reference_;
    const std::string* glyphText_;
    std::string content_;
    TPDFContentTokenizer tokenizer_{std::string_view()};
    std::deque<std::string> operands_;
    TPDFGraphicsState state_;
    std::vector<TPDFGraphicsState> stack_;
    int refusedSaves_ = 0;
    TPDFDictionary* resources_ = nullptr;
    std::vector<bool> marked_;  // Visible before each open BMC/BDC
    bool visible_ = true;
    bool pathOpen_ = false;
    std::int64_t pathPoints_ = 0;  // of the path opened last
    // Where the figure being built began (device space): `h` makes it the current point again.
    double figureStartX_ = 0;
    double figureStartY_ = 0;
    bool uncolouredGlyph_ = false;
    int showCount_ = 0;
    std::unique_ptr<TPDFPathRecorder> textClip_;
    std::string fontReferenceText_;  // the last ExtGState font reference parsed
    TPDFIndRef* fontReference_ = nullptr;
    bool failed_ = false;
};

}  // namespace parch
