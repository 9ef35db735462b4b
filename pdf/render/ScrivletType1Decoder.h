#pragma once
// The glyph rasterizer of embedded Type 1 and CFF font programs: loading turns the program into
// glyph names with their charstrings, subroutines and a built-in encoding; drawing a glyph
// translates its charstring into the glyph command text, which builds a shape that is cached and
// replayed through a matrix.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/core/ScrivletExtra.h"
#include "pdf/graphics/ScrivletMatrix.h"
#include "pdf/render/ScrivletFontCollection.h"

namespace parch {

class TPDFDictionary;
class TPDFGenericShape;
class TPDFObject;
class TPDFStream;
class TPDFStructure;
class TStream;

// Byte strings by index, read in place: views into the font program that the decoder keeps (or
// into names that live as long as the program), so that loading a font copies nothing per glyph.
class TPDFStringViews {
public:
    int GetCount() const { return static_cast<int>(items_.size()); }
    // A copy of the item; empty outside the list.
    std::string Get(int index) const { return std::string(View(index)); }
    std::string_view View(int index) const {
        return index >= 0 && index < GetCount() ? items_[static_cast<std::size_t>(index)] : std::string_view();
    }
    // The first item equal to the text, -1 when none.
    int IndexOf(std::string_view text) const;

    void Add(std::string_view text) { items_.push_back(text); }
    void Assign(std::vector<std::string_view> items) { items_ = std::move(items); }
    void Reserve(std::size_t count) { items_.reserve(count); }
    void Clear() { items_.clear(); }

private:
    std::vector<std::string_view> items_;
};

// The glyph command text of one glyph, one command per item.
class TPDFGlyphCommandList {
public:
    TPDFGlyphCommandList() = default;
    TPDFGlyphCommandList(const TPDFGlyphCommandList& other);
    TPDFGlyphCommandList& operator=(const TPDFGlyphCommandList& other);

    int GetCount() const { return count_; }
    // The caller keeps the index in range; std::out_of_range otherwise.
    const std::string& Get(int index) const;
    void Add(std::string command) { NewItem() = std::move(command); }
    // An empty command at the end, to be written in place: it reuses the room of a command
    // cleared before, so that translating glyph after glyph stops allocating.
    std::string& NewItem();
    void Clear() { count_ = 0; }
    // The room the list takes, the room its commands keep for reuse included.
    std::size_t Bytes() const;

private:
    // The first count_ items are the list; those after it keep their room for NewItem.
    std::vector<std::string> items_;
    int count_ = 0;
};

// Appends a number of the command text, written as FloatToPDFStr(6, value) writes it.
void AppendGlyphCommandNumber(std::string& text, double value);

class TPDFType1Decoder : public TPDFFontRasterizer {
public:
    TPDFType1Decoder();
    ~TPDFType1Decoder() override;
    TPDFType1Decoder(const TPDFType1Decoder&) = delete;
    TPDFType1Decoder& operator=(const TPDFType1Decoder&) = delete;

    // Type 1 programs (FontFile).
    bool SplitFontFile(TPDFStream* fontFile);
    bool ParseClearText();
    // Decrypts the part SplitFontFile cut off in its own buffer, so once per split.
    bool ParsePrivatePart();
    // CFF programs (FontFile3, or OpenType data with a 'CFF ' table).
    bool LoadFontFile3(TPDFStream* fontFile);
    bool LoadCFF(TStream& stream);
    // The same for a program that `owner` keeps alive, read where it lies.
    bool LoadCFF(std::string_view font, std::shared_ptr<const void> owner);
    // A bare CFF program; the decoder keeps a copy.
    bool LoadCFFTable(std::string_view cff);
    // The same, read where it lies: `owner` keeps the bytes alive for as long as the decoder.
    bool LoadCFFTable(std::string_view cff, std::shared_ptr<const void> owner);

    std::array<std::string, 256> GetBuiltInEncoding() const { return encoding_; }
    // The glyph's charstring as the program holds it (still encrypted in a Type 1 program); it
    // stays valid while the program is loaded.
    std::string_view GetCharString(const std::string& glyphName);
    std::string GetSubr(std::int32_t number) const;
    std::string_view GetLocalSubr(std::int32_t index) const;
    std::string_view GetGlobalSubr(std::int32_t index) const;
    TPDFObject* ResolveObject(TPDFObject* object) const;

    // The glyph command text of a glyph into CommandList (cached by name).
    bool LoadGlyphCommands(const std::string& glyphName);
    // The room the kept command texts and shapes take together.
    std::size_t CachedBytes() const;
    // Room for each of the two caches: many times what the glyphs of a page take, while a
    // hostile program's glyphs, each of up to tens of megabytes, are forgotten in time.
    static constexpr std::size_t kMaxCommandBytes = std::size_t{64} << 20;
    static constexpr std::size_t kMaxShapeBytes = std::size_t{64} << 20;
    bool BuildType1Commands(const std::string& glyphName);
    bool BuildType2Commands(const std::string& glyphName);

    // The advance a glyph's hsbw or sbw (Type 1) or its width operand (CFF) gives it, in
    // thousandths of the em; false for a glyph that is not there.
    bool GlyphAdvance(const std::string& glyphName, double& advance);
    bool RenderGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, double x, double y,
                     const std::string& glyphName) override;
    double GetScale() override { return scale_; }
    // Glyph units per thousandth of the em, from a font dictionary's /FontMatrix (its first
    // value times 1000); 1.0 without one, or when that gives 0.
    static double ScaleOfFontMatrix(const TPDFDictionary& fontDictionary);
    // The whole /FontMatrix from glyph units to thousandths of the em (its six values times
    // 1000): a slant, a stretch of one axis or a shift is drawn as the program asks. The scale
    // alone when the matrix is not six finite numbers or cannot be inverted.
    static TPDFMatrix GlyphMatrixOfFontMatrix(const TPDFDictionary& fontDictionary);

    // Loaded data, read by the font collection and the tests.
    const TPDFStringViews& GlyphNames() const { return glyphNames_; }
    const TPDFStringViews& CharStrings() const { return charStrings_; }
    const TPDFGlyphCommandList& CommandList() const { return commandList_; }
    bool CIDKeyed() const { return cidKeyed_; }
    int LenIV() const { return lenIV_; }
    TPDFDictionary* FontDictionary() const { return fontDictionary_; }

private:
    // Loading state and results (see the implementation files for how each is filled).
    // What the glyph lists view: a CFF program, a Type 1 program's tokens, and the "CID:n"
    // names of a CID-keyed CFF font's glyphs. Replaced only with the lists cleared.
    std::string_view program_;
    std::shared_ptr<const void> programOwner_;
    std::vector<std::string> programTokens_;
    // A Type 1 program's decrypted private part, where its charstrings are viewed.
    std::string privateText_;
    std::string cidNames_;
    TScrivletStringList subroutines_;  // Type 1, each item's object its number
    TPDFStringViews localSubroutines_;
    TPDFStringViews globalSubroutines_;
    std::vector<TPDFStringViews> perDictSubroutines_;
    std::vector<std::int32_t> fontDictSelect_;
    std::unique_ptr<TPDFStructure> structure_;
    TPDFDictionary* fontDictionary_ = nullptr;
    std::string clearText_, encryptedPart_, trailer_;
    TPDFGlyphCommandList commandList_;
    TPDFStringViews glyphNames_;
    TPDFStringViews charStrings_;
    std::int32_t currentFontDict_ = -1;
    std::string rdName_ = "RD", ndName_ = "ND", npName_ = "NP";
    int fontKind_ = 1;
    std::array<std::string, 256> encoding_;
    double scale_ = 1.0;
    // From glyph units to thousandths of the em: the font matrix without its shift, which
    // moves the outlines themselves (in glyph units), so that a glyph's origin stays on its
    // baseline where glyph pictures are placed.
    TPDFMatrix glyphMatrix_;
    TPDFPoint glyphShift_;
    void SetFontMatrix(const TPDFDictionary& fontDictionary);
    // A CID-keyed CFF font's dicts whose own FontMatrix places their glyphs (by font-dict
    // index; empty when none has one), and the dict of each glyph drawn from such a font.
    struct FontDictPlacement {
        bool Own = false;
        TPDFMatrix Matrix;
        TPDFPoint Shift;
    };
    std::vector<FontDictPlacement> fontDictPlacements_;
    // A CFF Private DICT's defaultWidthX and nominalWidthX.
    struct CffWidths {
        double Default = 0;
        double Nominal = 0;
    };
    CffWidths privateWidths_;
    std::vector<CffWidths> fontDictWidths_;
    bool Type2GlyphAdvance(const std::string& glyphName, double& advance);
    std::unordered_map<std::string, std::int32_t> shapeFontDicts_;
    void SetFontDictMatrix(std::size_t fontDict, const TPDFDictionary& topDict, const TPDFDictionary& fontDictionary);
    bool cidKeyed_ = false;
    int lenIV_ = 4;
    // Caches by glyph name: command texts and shapes, each bounded by bytes.
    struct Caches;
    std::unique_ptr<Caches> caches_;

    // Type 1 loading, look-ups and the command text.
    // The PostScript tokens of a font program; fills the subroutines and learns the RD, ND and
    // NP names on the way. A charstring's bytes are a token of their own; with `sections`, that
    // token stays empty and the bytes are given there, viewed in `text`, rather than copied.
    struct TokenSection {
        std::size_t token;
        std::string_view bytes;
    };
    std::vector<std::string> TokenizeFontProgram(const std::string& text,
                                                 std::vector<TokenSection>* sections = nullptr);
    // The bytes of a charstring or subroutine with lenIV applied.
    std::string DecryptCharString(std::string_view bytes) const;
    const TPDFGlyphCommandList* CachedCommands(const std::string& glyphName) const;
    // The glyph's command text into CommandList, built afresh; false without a charstring.
    bool BuildGlyphCommands(const std::string& glyphName);
    void CacheCommands(const std::string& glyphName);
    const TPDFGenericShape* CachedShape(const std::string& glyphName) const;
    // Keeps the built shape under the name; it stays valid until the next glyph is kept.
    const TPDFGenericShape& KeepShape(const std::string& glyphName, TPDFGenericShape shape);
    // Type 1 subroutine numbers with their position in the subroutines list, sorted by number
    // (equal numbers in list order), so that a call finds its subroutine without a scan.
    struct SubrIndexEntry {
        std::int32_t number;
        int position;
    };
    std::vector<SubrIndexEntry> subrIndex_;
    void IndexSubroutines();

    // CFF loading and Type 2 translation.
    struct CFFLoader;
    class Type2Translator;
};

}  // namespace parch
