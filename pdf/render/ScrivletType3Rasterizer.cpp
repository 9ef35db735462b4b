// Type 3 fonts: the glyph procedures by name, and a reduced interpreter that draws a procedure's
// path operators directly.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/NumberText.h"
#include "pdf/core/ScrivletStreamData.h"
#include "pdf/core/ScrivletStructure.h"
#include "pdf/graphics/ScrivletGenericCanvas.h"
#include "pdf/graphics/ScrivletImageSurface.h"
#include "pdf/graphics/ScrivletMatrix.h"
#include "pdf/images/ScrivletImageDecoder.h"
#include "pdf/images/ScrivletInlineImage.h"
#include "pdf/render/ScrivletContentTokenizer.h"
#include "pdf/render/ScrivletFontCollection.h"

namespace parch {

namespace {

bool Type3GlyphIsWhiteSpace(char c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// Moves past an inline image whose record cannot be read: its dictionary up to "ID", then the
// data up to an "EI" that stands between white space (or the end).
void Type3GlyphSkipInlineImage(TPDFContentTokenizer& tokens) {
    for (std::string_view token = tokens.NextToken(); !token.empty() && token != "ID"; token = tokens.NextToken()) {}
    const std::string_view text = tokens.Content();
    const auto dataStart = static_cast<std::size_t>(tokens.Position());  // 0-based, past the blank after "ID"
    for (std::size_t i = std::max<std::size_t>(dataStart, 1); i + 1 < text.size(); ++i) {
        const bool framed =
            Type3GlyphIsWhiteSpace(text[i - 1]) && (i + 2 == text.size() || Type3GlyphIsWhiteSpace(text[i + 2]));
        if (text[i] == 'E' && text[i + 1] == 'I' && framed) {
            tokens.SetPosition(static_cast<std::int64_t>(i) + 3);
            return;
        }
    }
    tokens.SetPosition(static_cast<std::int64_t>(text.size()) + 1);
}

class Type3GlyphOperands {
public:
    void Push(std::string_view token) { operands_.push_back(token); }
    double Pop() {
        if (operands_.empty()) return 0;
        const double value = DecimalStrToFloat(operands_.back());
        operands_.pop_back();
        return value;
    }
    // x and y, the last operand being y, mapped through the matrix.
    TPDFPoint PopPoint(const TPDFMatrix& matrix) {
        TPDFPoint point;
        point.Y = Pop();
        point.X = Pop();
        return MatrixTransformPoint(matrix, point);
    }
    // The six operands of cm, the last operand being f.
    TPDFMatrix PopMatrix() {
        TPDFMatrix matrix;
        for (double* entry : {&matrix.f, &matrix.e, &matrix.d, &matrix.c, &matrix.b, &matrix.a}) *entry = Pop();
        return matrix;
    }

private:
    std::vector<std::string_view> operands_;
};

// The glyph's inline image, painted through the matrix in the text's fill colour on a canvas
// that draws images: decoded the first time the glyph is drawn, taken from the cache (and its
// data skipped) afterwards. A record that never ends is skipped to the end of the procedure.
void Type3GlyphDrawInlineImage(TPDFType3Rasterizer& font, TPDFGenericCanvas& canvas, const TPDFMatrix& matrix,
                                const std::string& glyphName, const std::string& procedure,
                                TPDFContentTokenizer& tokens) {
    auto cached = font.ImageCache.find(glyphName);
    if (cached == font.ImageCache.end()) {
        TPDFInlineImage image;
        auto position = static_cast<std::int32_t>(tokens.Position());  // 1-based, just after "BI"
        const TPDFResolveEvent resolver = [&font](TPDFIndRef* reference) {
            return font.OnFindObject ? font.OnFindObject(reference) : reference->Resolve();
        };
        if (!ParseInlineImage(procedure, position, image, resolver, nullptr)) {
            Type3GlyphSkipInlineImage(tokens);
            return;
        }
        TPDFType3Rasterizer::GlyphImage entry{std::make_unique<TPDFImageDecoder>(), static_cast<std::size_t>(position - 1)};
        cached = font.ImageCache.emplace(glyphName, std::move(entry)).first;
        cached->second.Decoder->OnResolveObject = resolver;
        cached->second.Decoder->LoadInlineImage(image, nullptr);
    }
    tokens.SetPosition(static_cast<std::int64_t>(cached->second.End) + 1);
    if (auto* surface = dynamic_cast<TPDFImageSurface*>(&canvas))
        cached->second.Decoder->PaintToCanvas(*surface, matrix, font.FillColor);
}

TPDFObject* Type3GlyphResolve(const TPDFFindObjectEvent& findObject, TPDFObject* object) {
    if (!object || object->Kind != kPDFKindIndRef) return object;
    auto* reference = static_cast<TPDFIndRef*>(object);
    return findObject ? findObject(reference) : reference->Resolve();
}

}  // namespace

TPDFType3Rasterizer::TPDFType3Rasterizer() = default;
TPDFType3Rasterizer::~TPDFType3Rasterizer() = default;

void TPDFType3Rasterizer::Load(TPDFDictionary* fontDict) {
    FontDict = fontDict;
    FontMatrix = TPDFMatrix::Identity();
    GlyphNames.Clear();
    GlyphProcs.clear();
    if (!fontDict) return;

    if (TPDFArray* matrix = AsArray(Type3GlyphResolve(OnFindObject, fontDict->GetValue("FontMatrix")));
        matrix && matrix->GetCount() == 6) {
        double* entries[] = {&FontMatrix.a, &FontMatrix.b, &FontMatrix.c, &FontMatrix.d, &FontMatrix.e, &FontMatrix.f};
        for (int i = 0; i < 6; ++i)
            if (const TPDFNumeric* number = AsNumber(matrix->GetItem(i))) *entries[i] = number->GetValue();
    }

    TPDFDictionary* charProcs = AsDictionary(Type3GlyphResolve(OnFindObject, fontDict->GetValue("CharProcs")));
    if (!charProcs) return;
    for (const TPDFPair& pair : charProcs->Pairs) {
        GlyphNames.Add(pair.Key ? pair.Key->NameBytes : std::string());
        std::string procedure;
        if (pair.Value && pair.Value->Kind == kPDFKindIndRef) {
            auto* reference = static_cast<TPDFIndRef*>(pair.Value);
            if (TPDFStream* stream = AsStream(Type3GlyphResolve(OnFindObject, reference))) {
                if (OnBeforeStreamRead) OnBeforeStreamRead(stream, reference);
                procedure = GetDecodedData(*stream);
                if (OnAfterStreamRead) OnAfterStreamRead(stream, reference);
            }
        }
        GlyphProcs.push_back(std::move(procedure));
    }
}

std::string TPDFType3Rasterizer::GetGlyphProcedure(const std::string& glyphName) const {
    const int index = GlyphNames.IndexOf(glyphName);
    if (index < 0 || static_cast<std::size_t>(index) >= GlyphProcs.size()) return {};
    return GlyphProcs[static_cast<std::size_t>(index)];
}

bool TPDFType3Rasterizer::RenderGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, double x, double y,
                                      const std::string& glyphName) {
    const int index = GlyphNames.IndexOf(glyphName);
    if (index < 0) return false;
    canvas.NewPath();
    if (static_cast<std::size_t>(index) >= GlyphProcs.size()) return true;

    TPDFMatrix m;
    SetMatrix(m, 1, 0, 0, 1, x, y);
    MatrixMultiply(m, m, matrix);

    const std::string& procedure = GlyphProcs[static_cast<std::size_t>(index)];
    // The page's content tokenizer: comments are skipped, and words end where its words end.
    TPDFContentTokenizer tokens(procedure);
    Type3GlyphOperands stack;
    for (std::string_view token = tokens.NextToken(); !token.empty(); token = tokens.NextToken()) {
        if (token == "m") {
            const TPDFPoint p = stack.PopPoint(m);
            canvas.MoveTo(p.X, p.Y);
        } else if (token == "l") {
            const TPDFPoint p = stack.PopPoint(m);
            canvas.LineTo(p.X, p.Y);
        } else if (token == "c") {
            const TPDFPoint p3 = stack.PopPoint(m);
            const TPDFPoint p2 = stack.PopPoint(m);
            const TPDFPoint p1 = stack.PopPoint(m);
            canvas.CurveTo(p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y);
        } else if (token == "h") {
            canvas.ClosePath();
        } else if (token == "f") {
            canvas.Fill();
        } else if (token == "cm") {
            MatrixMultiply(m, stack.PopMatrix(), m);
        } else if (token == "BI") {
            Type3GlyphDrawInlineImage(*this, canvas, m, glyphName, procedure, tokens);
        } else {
            stack.Push(token);
        }
    }
    return true;
}

}  // namespace parch
