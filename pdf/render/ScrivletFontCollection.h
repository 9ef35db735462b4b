#pragma once
// The fonts of one page render: each font dictionary the content selects becomes one entry with
// its glyph names, widths, text per code and a rasterizer that adds glyph outlines to a path.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

#include "pdf/core/ScrivletCMap.h"
#include "pdf/core/ScrivletExtra.h"
#include "pdf/graphics/ScrivletMatrix.h"
#include "pdf/render/ScrivletEncodingCMap.h"
#include "pdf/render/ScrivletToUnicode.h"
#include "pdf/render/Type3GlyphFills.h"

namespace parch {

class TPDFDictionary;
class TPDFGenericCanvas;
class TPDFImageDecoder;
class TPDFIndRef;
class TPDFObject;
class TPDFStream;

using TPDFFindObjectEvent = std::function<TPDFObject*(TPDFIndRef*)>;
using TPDFStreamReadEvent = std::function<void(TPDFStream*, TPDFIndRef*)>;

// Glyph rasterizer: glyphs are asked for by PostScript name, "CID:n", "GID:n" or "U+XXXX".
class TPDFFontRasterizer {
public:
    virtual ~TPDFFontRasterizer() = default;

    // Adds the glyph's outline, moved by (x, y) in thousandths of text space and mapped through
    // matrix, to the canvas's current path; opens no path and paints nothing. False when the
    // rasterizer cannot draw at all.
    virtual bool RenderGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, double x, double y,
                             const std::string& glyphName) = 0;
    // The rasterizer's glyph unit relative to thousandths of text space.
    virtual double GetScale() { return 1.0; }

    TPDFFindObjectEvent OnFindObject;
    TPDFStreamReadEvent OnBeforeStreamRead;
    TPDFStreamReadEvent OnAfterStreamRead;
    std::int32_t RenderMode = 0;
};

// Type 3 fonts: each glyph is a content stream that the renderer runs with the font's resources.
class TPDFType3Rasterizer : public TPDFFontRasterizer {
public:
    TPDFType3Rasterizer();
    ~TPDFType3Rasterizer() override;
    TPDFType3Rasterizer(const TPDFType3Rasterizer&) = delete;
    TPDFType3Rasterizer& operator=(const TPDFType3Rasterizer&) = delete;

    void Load(TPDFDictionary* fontDict);
    // The decoded procedure of the glyph (case-sensitive name), or empty.
    std::string GetGlyphProcedure(const std::string& glyphName) const;
    bool RenderGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, double x, double y,
                     const std::string& glyphName) override;

    TPDFDictionary* FontDict = nullptr;
    TScrivletCaseSensitiveStringList GlyphNames;
    std::vector<std::string> GlyphProcs;  // parallel to GlyphNames
    TPDFMatrix FontMatrix;
    std::int32_t FillColor = 0;
    // The inline image of a glyph's procedure, decoded on the glyph's first drawing by
    // RenderGlyph and drawn again from here, with the procedure's position after the image.
    struct GlyphImage {
        std::unique_ptr<TPDFImageDecoder> Decoder;
        std::size_t End = 0;
    };
    std::map<std::string, GlyphImage, std::less<>> ImageCache;
    // The glyphs whose procedures only fill paths, as outlines painted again at each show.
    Type3GlyphFillCache Fills;
};

// The width that a CIDWidths item carries as its object.
inline void* CIDWidthObject(std::int32_t width) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(width));
}
inline std::int32_t CIDWidthOf(const TScrivletStringList& widths, int index) {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(widths.GetObject(index)));
}

// The width of the CIDs First..Last.
struct TPDFCIDWidthRange {
    std::uint16_t First = 0;
    std::uint16_t Last = 0;
    std::int32_t Width = 0;
};

struct TPDFFontCollectionData {
    std::int32_t ObjectNumber = 0;
    std::array<double, 256> Widths{};
    std::array<std::string, 256> AnsiCodes;
    std::string BaseFont = "Arial";
    std::unique_ptr<TPDFFontRasterizer> Rasterizer;
    std::array<std::string, 256> GlyphNames;
    bool Composite = false;
    // The "Default" item carrying the default width as its integer; the widths of single CIDs
    // are kept as ranges in CIDWidthRanges.
    std::unique_ptr<TScrivletStringList> CIDWidths;
    std::vector<TPDFCIDWidthRange> CIDWidthRanges;  // sorted, disjoint
    double Ascent = 0;
    double Descent = 0;
    std::array<std::string, 256> AnsiText;
    std::array<std::u16string, 256> UnicodeText;
    TPDFCMap ToUnicode;  // empty when the font has none
    std::int32_t FirstChar = 0;
    std::int32_t LastChar = 0;
    std::string CIDToGIDMap;
    bool OneByteCodes = false;
    std::string EncodingName;
    std::string CIDSystemInfo;
    // A composite font's embedded encoding CMap: its codes and their CIDs (empty otherwise).
    TPDFEncodingCMap EncodingCMap;
    // The program is a CFF decoder, whose charset names a CID-keyed font's glyphs by CID.
    bool GlyphsByCID = false;
    // A CID font the file does not embed: the installed face draws each CID's Unicode character.
    bool GlyphsByUnicode = false;
    // When that face is an OpenType CFF font: its Unicode cmap (code, glyph), sorted by code,
    // which gives the glyph indexes its CFF program is asked for.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> FaceGlyphsByUnicode;
    // A CID font the file does not embed whose ordering names no script (Identity): its codes
    // were glyph indexes of a face not at hand, so the stand-in draws the character the
    // ToUnicode map gives a code, and takes the CID as its glyph index only where the map gives
    // none.
    bool GlyphsByToUnicode = false;

    // The CID of a composite font's code: the embedded encoding's, else the code itself.
    // `byteCount` is the code's length as the font's encoding split it, 0 when not known.
    std::uint32_t CIDOfCode(std::uint32_t code, std::uint32_t byteCount = 0) const {
        return EncodingCMap.Empty() ? code : EncodingCMap.CIDOf(code, byteCount);
    }
    // The name that asks the rasterizer for a composite font's glyph of the code.
    std::string CompositeGlyphName(std::uint32_t code, std::uint32_t byteCount = 0) const;
    // The built-in maps that give a composite font's codes their text, found by EncodingName and
    // CIDSystemInfo on first use (both are set once the font has loaded) and kept for every
    // later code.
    const TScrivletCodeToUnicode& BuiltInCodeText() const {
        if (!builtInCodeText_) builtInCodeText_.emplace(EncodingName, CIDSystemInfo);
        return *builtInCodeText_;
    }

    // The width of a CID: its range's, else the default; false when the font has no CID widths.
    bool FindCIDWidth(std::uint32_t cid, std::int32_t& width) const;

    // Vertical writing (an encoding CMap of writing mode 1): each CID's vertical advance and
    // the place of its horizontal origin from its vertical one (x, y), in thousandths of text
    // space. CIDs /W2 leaves out take /DW2 and half their horizontal width across.
    struct VerticalMetric {
        double Advance = -1000;
        double OriginX = 500;
        double OriginY = 880;
    };
    bool Vertical = false;
    VerticalMetric DefaultVertical;
    std::map<std::uint32_t, VerticalMetric> VerticalMetrics;
    VerticalMetric VerticalMetricOf(std::uint32_t cid) const;

    TPDFType3Rasterizer* Type3() const { return dynamic_cast<TPDFType3Rasterizer*>(Rasterizer.get()); }

private:
    // The installed face's glyph name of a Unicode character.
    std::string FaceGlyphName(char16_t character) const;

    mutable std::optional<TScrivletCodeToUnicode> builtInCodeText_;
    // Codes already looked up in the ToUnicode map, and the glyph names they gave.
    mutable std::unordered_map<std::uint32_t, std::string> toUnicodeGlyphNames_;
};

class TPDFFontCollection {
public:
    TPDFFontCollection();
    ~TPDFFontCollection();
    TPDFFontCollection(const TPDFFontCollection&) = delete;
    TPDFFontCollection& operator=(const TPDFFontCollection&) = delete;

    void SelectFont(TPDFIndRef* fontRef);
    void SelectFontNumber(std::int32_t objectNumber);
    void LoadAndSelectFont(TPDFDictionary* fontDict);
    void LoadFont(TPDFObject* fontObject);
    TPDFObject* ResolveObject(TPDFObject* object) const;

    // The character codes of a shown string for the current font.
    // With `lengths`, the byte count of each code an embedded encoding CMap splits (left empty
    // for other fonts, whose codes' values alone name their CIDs).
    void SplitCodes(const std::string& text, std::vector<std::uint32_t>& codes,
                    std::vector<std::uint8_t>* lengths = nullptr) const;
    // The Unicode text of one code of the current font.
    void GetUnicode(std::uint32_t code, std::u16string& text) const;

    TPDFFontCollectionData* CurrentFont = nullptr;
    bool RasterizeGlyphs = false;
    bool KeepSymbolicDifferences = false;
    TPDFFindObjectEvent OnFindObject;
    TPDFStreamReadEvent OnBeforeStreamRead;
    TPDFStreamReadEvent OnAfterStreamRead;

    int FontCount() const { return static_cast<int>(fonts_.size()); }

    // The installed families that substitution searches; read from the system on first use
    // unless set before.
    void SetInstalledFamilies(std::vector<std::string> families);
    const std::vector<std::string>& InstalledFamilies();
    // The installed family that draws the CID fonts of a script (a Windows character set) that
    // the file does not embed: fontconfig's choice unless set before.
    void SetScriptFamily(std::uint8_t charset, std::string family);
    std::string ScriptFamily(std::uint8_t charset) const;

private:
    friend class TPDFFontLoader;
    void AppendFont(std::unique_ptr<TPDFFontCollectionData> font);
    void RebuildIndex();
    TPDFFontCollectionData* FindFont(std::int32_t objectNumber) const;
    void LoadFontAt(TPDFObject* fontObject, int depth);
    // The ANSI and Unicode text of 256 glyph names. The last names read are kept: the fonts of
    // a page mostly share one encoding, and each name is a search of the glyph list.
    struct NameText;
    const NameText& TextOfNames(const std::array<std::string, 256>& names);

    std::vector<std::unique_ptr<TPDFFontCollectionData>> fonts_;
    std::vector<std::int32_t> objectNumbers_;  // sorted
    std::vector<std::int32_t> sortedIndex_;    // parallel: position in fonts_
    // Fonts given as direct dictionaries, loaded once each.
    std::vector<std::pair<const TPDFDictionary*, TPDFFontCollectionData*>> directFonts_;
    std::vector<std::string> families_;
    std::vector<std::pair<std::uint8_t, std::string>> scriptFamilies_;
    bool familiesKnown_ = false;
    std::unique_ptr<NameText> lastNameText_;
};

}  // namespace parch
