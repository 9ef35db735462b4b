#pragma once
// Draws TrueType glyphs, from an embedded font program or from an installed font: each glyph's
// quadratic outline is recorded once as a shape in thousandths of an em and replayed through
// the text matrix for every occurrence.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/core/ScrivletFontConst.h"
#include "pdf/graphics/ScrivletGenericCanvas.h"
#include "pdf/graphics/ScrivletMatrix.h"
#include "pdf/render/GlyphNameCache.h"
#include "pdf/render/ScrivletFontCollection.h"
#include "pdf/render/ScrivletTrueTypeParser.h"

namespace parch {

class TFont;

class TPDFTrueTypeRasterizer2 : public TPDFFontRasterizer {
public:
    TPDFTrueTypeRasterizer2();
    ~TPDFTrueTypeRasterizer2() override;
    TPDFTrueTypeRasterizer2(const TPDFTrueTypeRasterizer2&) = delete;
    TPDFTrueTypeRasterizer2& operator=(const TPDFTrueTypeRasterizer2&) = delete;

    // Glyph names: PostScript names of the font's 'post' table or its character maps,
    // "U+XXXX", "PS:name", "GID:n", and "CID:n" for the codes of a symbolic font.
    bool RenderGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, double x, double y,
                     const std::string& glyphName) override;
    double GetScale() override { return 1.0; }

    // Symbolic := the font descriptor's Symbolic flag (value 4).
    void SetSymbolic(std::int32_t flags) { Symbolic = (flags & 4) != 0; }
    // Loads the installed font named and styled by FontOf().
    void LoadInstalledFont();
    // Widths of the codes whose glyph name the font's 'post' table knows, in thousandths of an em.
    void InstalledFontWidths(const TGlyphNames& glyphNames, TGlyphWidths& widths) const;
    TFont& FontOf() { return *font_; }

    // The glyph index that a name draws.
    int FindGlyph(const std::string& glyphName) const;
    // The recorded outline of the name's glyph, built on first use; it stays valid until the
    // outline of another glyph is asked for, which may make room by forgetting kept ones.
    const TPDFGenericShape& GlyphShape(const std::string& glyphName);
    const GlyphNameCache<TPDFGenericShape>& ShapeCache() const { return shapeCache_; }

    // Room for kept outlines: many times what the thousands of different glyphs of a page of
    // Chinese or Japanese text take.
    static constexpr std::size_t kMaxShapeBytes = std::size_t{64} << 20;

    // The Unicode map: (3, 1), else the full-repertoire (3, 10), else one of the Unicode platform.
    const TPDFTTEncodingRecord* UnicodeMap() const;

    TPDFTrueTypeParser& Parser() { return parser_; }
    const TPDFTrueTypeParser& Parser() const { return parser_; }

    bool Symbolic = false;
    bool IsCFF = false;
    // The names the font's /Differences give a symbolic font's codes ("CID:n"), empty where
    // none: they find the glyphs that the codes themselves do not.
    TGlyphNames CodeNames;

private:
    int FindSymbolicGlyph(std::uint32_t code) const;
    int FindGlyphOfName(const std::string& name) const;

    struct TrueTypeBuildState {
        std::vector<int> Enclosing;  // the composites around the glyph being built
        int GlyphsLeft = 0;
        std::size_t PointsLeft = 0;
    };
    void BuildGlyph(TPDFGenericShape* shape, int glyph, const TPDFMatrix& given, int depth,
                    TrueTypeBuildState& state, std::vector<TPDFPoint>* points) const;
    TPDFMatrix SideBearingShift(int glyph, const TPDFTTglyfTable& table) const;
    TPDFMatrix MatchedPointShift(const TPDFTTComponent& component, const std::vector<TPDFPoint>& placed,
                                 const TPDFMatrix& matrix, int depth, TrueTypeBuildState& state) const;

    TPDFTrueTypeParser parser_;
    GlyphNameCache<TPDFGenericShape> shapeCache_{kMaxShapeBytes};
    std::unique_ptr<TFont> font_;
};

// Stands in for the installed Japanese gothic face: it has no outline source and so adds no
// outline; a glyph counts as drawn when its name carries a glyph number above 0.
class TPDFSimpleTrueTypeRasterizer : public TPDFFontRasterizer {
public:
    TPDFSimpleTrueTypeRasterizer();
    ~TPDFSimpleTrueTypeRasterizer() override;

    bool RenderGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, double x, double y,
                     const std::string& glyphName) override;
    double GetScale() override { return 1.0; }
    TFont& FontOf() { return *font_; }

private:
    std::unique_ptr<TFont> font_;
};

}  // namespace parch
