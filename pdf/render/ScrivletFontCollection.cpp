#include "pdf/render/ScrivletFontCollection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "base/Streams.h"
#include "base/SysUtils.h"
#include "framework/graphics/Graphics.h"
#include "pdf/core/ScrivletCMap.h"
#include "pdf/core/ScrivletFont.h"
#include "pdf/core/ScrivletFontConst.h"
#include "pdf/core/ScrivletStreamData.h"
#include "pdf/core/ScrivletStructure.h"
#include "pdf/render/ScrivletFontData.h"
#include "pdf/render/ScrivletFontSubstitution.h"
#include "pdf/render/ScrivletTrueTypeRasterizer.h"
#include "pdf/render/ScrivletType1Decoder.h"
#include "platform/os/FontFamilies.h"
#include "resources/EmbeddedResources.h"

namespace parch {

namespace {

// A Type0 font has one level of descendants; anything deeper is a malformed or cyclic file.
constexpr int kFontCollectionMaxNesting = 2;
constexpr int kFontCollectionMaxReferenceChain = 32;
constexpr double kFontCollectionMissingWidth = 750;
constexpr std::int64_t kFontCollectionCIDWidth = 1000;
constexpr int kFontCollectionLastSimpleCode = 255;
constexpr std::size_t kFontCollectionFirstStandardWidthCode = 24;  // of the standard width tables

const TPDFName* FontCollectionAsName(const TPDFObject* object) {
    return object && object->Kind == kPDFKindName ? static_cast<const TPDFName*>(object) : nullptr;
}

const TPDFString* FontCollectionAsString(const TPDFObject* object) {
    return object && object->Kind == kPDFKindString ? static_cast<const TPDFString*>(object) : nullptr;
}

int FontCollectionEncodingNumber(std::string_view name, int current) {
    if (name == "StandardEncoding") return kStandardEncoding;
    if (name == "MacRomanEncoding") return kMacRomanEncoding;
    if (name == "WinAnsiEncoding") return kWinAnsiEncoding;
    if (name == "PDFDocEncoding") return kPDFDocEncoding;
    if (name == "MacExpertEncoding") return kMacExpertEncoding;
    return current;
}

constexpr std::int64_t kFontCollectionLastCID = 0xFFFF;
constexpr int kHeiseiWidthsResource = 15904;
constexpr std::size_t kHeiseiWidthRecordSize = 513;  // the high byte, then 256 big-endian widths

// The widths of CID ranges as /W gives them, looked up as the peers look them up: the entries
// sorted by their first CID, a CID takes the last entry starting at or below it when that entry
// covers it, else the default width. So each entry ends where the next one starts; an entry
// listed after another of the same first CID replaces it.
class TPDFCIDWidthBuilder {
public:
    void Add(std::int64_t first, std::int64_t last, std::int64_t width) {
        first = std::max<std::int64_t>(first, 0);
        last = std::min(last, kFontCollectionLastCID);
        if (first <= last) entries_.push_back({first, last, width});
    }

    std::vector<TPDFCIDWidthRange> Ranges() const {
        std::vector<Entry> sorted = entries_;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Entry& a, const Entry& b) { return a.First < b.First; });
        std::vector<TPDFCIDWidthRange> result;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            const bool replaced = i + 1 < sorted.size() && sorted[i + 1].First == sorted[i].First;
            if (replaced) continue;
            const std::int64_t last =
                i + 1 < sorted.size() ? std::min(sorted[i].Last, sorted[i + 1].First - 1) : sorted[i].Last;
            result.push_back({static_cast<std::uint16_t>(sorted[i].First), static_cast<std::uint16_t>(last),
                              ClampToInt32(sorted[i].Width)});
        }
        return result;
    }

private:
    struct Entry {
        std::int64_t First, Last, Width;
    };
    std::vector<Entry> entries_;
};

// The built-in widths of the Japanese gothic face: records of a high byte and the 256 widths
// of its low bytes; 0 is no entry.
void FontCollectionHeiseiWidths(TPDFCIDWidthBuilder& builder) {
    const std::optional<std::string> table = ReadEmbeddedResource(kHeiseiWidthsResource);
    if (!table) return;
    for (std::size_t record = 0; record + kHeiseiWidthRecordSize <= table->size(); record += kHeiseiWidthRecordSize) {
        const std::int64_t high = static_cast<std::uint8_t>((*table)[record]);
        for (std::int64_t low = 0; low < 256; ++low) {
            const std::size_t at = record + 1 + 2 * static_cast<std::size_t>(low);
            const std::int64_t width =
                static_cast<std::uint8_t>((*table)[at]) << 8 | static_cast<std::uint8_t>((*table)[at + 1]);
            if (width != 0) builder.Add(high << 8 | low, high << 8 | low, width);
        }
    }
}

bool FontCollectionIsCIDFont(std::string_view subtype) {
    return subtype == "CIDFontType0" || subtype == "CIDFontType2";
}

// The ordering of "Registry-Ordering-Supplement".
std::string FontCollectionOrdering(std::string_view systemInfo) {
    const std::size_t first = systemInfo.find('-');
    const std::size_t last = systemInfo.rfind('-');
    if (first == std::string_view::npos || last <= first) return {};
    return std::string(systemInfo.substr(first + 1, last - first - 1));
}

// The character that a code of a font drawn from an installed face stands for: a Unicode
// CMap's codes are the characters, other CMaps name CIDs of the font's ordering.
std::u16string FontCollectionCodeCharacter(const TPDFFontCollectionData& font, std::uint32_t code) {
    std::u16string text;
    font.BuiltInCodeText().Append(code, text);
    if (!text.empty()) return text;
    const std::string_view cmap = font.EncodingName;
    // The UCS-2 and UTF-16 CMaps' codes are the characters themselves (two-byte codes: those
    // of the Basic Multilingual Plane).
    if (cmap.starts_with("Uni") &&
        (cmap.find("-UCS2-") != std::string_view::npos || cmap.find("-UTF16-") != std::string_view::npos))
        return code <= 0xFFFF ? std::u16string(1, static_cast<char16_t>(code)) : std::u16string();
    if (cmap == "Identity-H" || cmap == "Identity-V" || !font.EncodingCMap.Empty())
        return OrderingCIDText(font.CIDSystemInfo, font.CIDOfCode(code));
    return {};
}

// A CFF program not wrapped in OpenType: version 1, a header of at least four bytes.
bool FontCollectionIsBareCFF(std::string_view program) {
    return program.size() >= 4 && program[0] == 1 && static_cast<std::uint8_t>(program[2]) >= 4;
}

// A TrueType program or a collection of them, by its version tag.
bool FontCollectionIsTrueType(std::string_view program) {
    using namespace std::string_view_literals;
    return program.starts_with("\0\1\0\0"sv) || program.starts_with("true") || program.starts_with("ttcf");
}

constexpr std::string_view kHeiseiKakuGoName = "HeiseiKakuGo-W5";

}  // namespace

struct TPDFFontCollection::NameText {
    TGlyphNames Names;
    TGlyphAnsiCodes Ansi{};
    TGlyphUnicodes Unicodes{};
};

// A CIDToGIDMap gives glyph indexes; without one a CFF program's charset finds the CID, and a
// TrueType program takes the CID as its glyph index.
std::string TPDFFontCollectionData::CompositeGlyphName(std::uint32_t code, std::uint32_t byteCount) const {
    if (GlyphsByUnicode) {
        const std::u16string character = FontCollectionCodeCharacter(*this, code);
        if (character.empty()) return "GID:0";
        return FaceGlyphName(character[0]);
    }
    if (GlyphsByToUnicode && !ToUnicode.empty()) {
        auto [cached, added] = toUnicodeGlyphNames_.try_emplace(code);
        if (added) {
            // The first entry of the code wins, as in the text the code gives.
            for (const TPDFCMapEntry& entry : ToUnicode) {
                if (code < entry.Low || code > entry.High) continue;
                const std::u16string character = CMapEntryText(entry, code);
                if (!character.empty()) cached->second = FaceGlyphName(character[0]);
                break;
            }
        }
        if (!cached->second.empty()) return cached->second;
    }
    const std::uint32_t cid = CIDOfCode(code, byteCount);
    if (2 * static_cast<std::uint64_t>(cid) + 2 <= CIDToGIDMap.size()) {
        const unsigned glyph = (static_cast<unsigned char>(CIDToGIDMap[2 * cid]) << 8) |
                               static_cast<unsigned char>(CIDToGIDMap[2 * cid + 1]);
        return "GID:" + std::to_string(glyph);
    }
    return (GlyphsByCID ? "CID:" : "GID:") + std::to_string(cid);
}

std::string TPDFFontCollectionData::FaceGlyphName(char16_t character) const {
    if (!FaceGlyphsByUnicode.empty()) {
        const auto found = std::lower_bound(FaceGlyphsByUnicode.begin(), FaceGlyphsByUnicode.end(), character,
                                            [](const auto& entry, char16_t code) { return entry.first < code; });
        const bool known = found != FaceGlyphsByUnicode.end() && found->first == character;
        return "GID:" + std::to_string(known ? found->second : 0);
    }
    char name[8];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(character));
    return name;
}

TPDFFontCollectionData::VerticalMetric TPDFFontCollectionData::VerticalMetricOf(std::uint32_t cid) const {
    if (const auto found = VerticalMetrics.find(cid); found != VerticalMetrics.end()) return found->second;
    VerticalMetric metric = DefaultVertical;
    std::int32_t width = 1000;
    FindCIDWidth(cid, width);
    metric.OriginX = width / 2.0;
    return metric;
}

bool TPDFFontCollectionData::FindCIDWidth(std::uint32_t cid, std::int32_t& width) const {
    if (!CIDWidths) return false;
    const auto after =
        std::upper_bound(CIDWidthRanges.begin(), CIDWidthRanges.end(), cid,
                         [](std::uint32_t value, const TPDFCIDWidthRange& range) { return value < range.First; });
    if (after != CIDWidthRanges.begin() && cid <= std::prev(after)->Last) {
        width = std::prev(after)->Width;
        return true;
    }
    const int index = CIDWidths->IndexOf("Default");
    if (index < 0) return false;
    width = CIDWidthOf(*CIDWidths, index);
    return true;
}

// Builds one collection entry from a font dictionary.
class TPDFFontLoader {
public:
    TPDFFontLoader(TPDFFontCollection& collection, int depth) : collection_(collection), depth_(depth) {}

    void Load(TPDFObject* fontObject);

private:
    TPDFObject* Value(const TPDFDictionary* dictionary, std::string_view key) const {
        return dictionary ? collection_.ResolveObject(dictionary->GetValue(key)) : nullptr;
    }
    std::string NameValue(const TPDFDictionary* dictionary, std::string_view key) const {
        const TPDFName* name = FontCollectionAsName(Value(dictionary, key));
        return name ? name->NameBytes : std::string();
    }
    // The decoded data of a stream value, with the read callbacks around a referenced one.
    std::string StreamData(TPDFObject* value) const;

    void ReadDescriptor();
    void ReadEncoding();
    void ReadBySubtype();
    void ReadType1Family();
    void ReadTrueTypeFamily();
    TPDFObject* TrueTypeProgram() const;
    void ReadEmbeddedTrueType(TPDFObject* value);
    bool TrueTypeDrawsByCode(const TPDFTrueTypeRasterizer2& rasterizer) const;
    void ReadType3();
    void LoadDescendant();
    void ReadMetrics();
    void ReadEmbeddedType1();
    void ReadEmbeddedCFF();
    void ReadCFFProgram(TPDFStream* program);
    std::unique_ptr<TPDFType1Decoder> NewDecoder() const;
    void TakeBuiltInEncoding(const TPDFType1Decoder& decoder);
    // Whether the file names an encoding (or base encoding) that the font's codes are read by.
    bool NamesKnownEncoding() const { return FontCollectionEncodingNumber(encodingName_, -1) >= 0; }
    void TakeSymbolEncoding();
    void CreateDingbatsRasterizer();
    void NameGlyphsByCode();
    TPDFSubstitutedFont StandardFontSubstitute() const;
    TPDFSubstitutedFont InstalledSubstitute() const;
    void CreateInstalledRasterizer(const TPDFSubstitutedFont& substitute);
    void CreateScriptRasterizer();
    void FaceUnicodeGlyphs(const TPDFTrueTypeParser& face);
    void ApplyNamesAndWidths();
    void ZapfDingbatsWidths();
    void InstalledCFFWidths(const TGlyphNames& names);
    void EmbeddedTrueTypeWidths();
    void EmbeddedType1Widths();
    void ReadCIDSystemInfo();
    void ReadSimpleWidths();
    void ReadCIDWidths();
    void ReadVerticalMetrics();
    void ReadW(TPDFCIDWidthBuilder& widths) const;
    void ReadTextTables();
    void TextFromNames();
    void ApplyToUnicode(TPDFFontCollectionData& entry);
    void TextFromCodesWhenNone();
    void ConnectRasterizer();
    void Store();

    TPDFFontCollection& collection_;
    int depth_;
    std::unique_ptr<TPDFFontCollectionData> font_ = std::make_unique<TPDFFontCollectionData>();
    TPDFDictionary* dict_ = nullptr;
    TPDFDictionary* descriptor_ = nullptr;
    std::string subtype_;
    int encoding_ = kStandardEncoding;
    std::string encodingName_;  // only a composite font keeps it in its entry
    TPDFEncodingCMap encodingCMap_;
    bool openTypeProgram_ = false;  // FontFile3 of subtype OpenType
    bool trueTypeUnderFontFile_ = false;  // /FontFile holds a TrueType program
    TPDFArray* differences_ = nullptr;
    bool encodingGiven_ = false;  // the font dictionary has an /Encoding
    bool verticalCMap_ = false;   // an embedded encoding CMap of writing mode 1
    bool differencesAside_ = false;
    int flags_ = 0;
    int fontWeight_ = 0;  // the descriptor's /FontWeight, 0 when none
    const TPDFStandardFontRow* standardRow_ = nullptr;
    // The names that text and widths come from, where they differ from the drawn glyph names
    // (the Symbol font's "U+" names, a symbolic font's "CID:" names).
    TGlyphNames textNames_;
    bool separateTextNames_ = false;
    TPDFTrueTypeRasterizer2* installed_ = nullptr;  // the entry's rasterizer, when an installed TrueType font
    TPDFTrueTypeRasterizer2* embedded_ = nullptr;   // the entry's rasterizer, when an embedded TrueType program
    TPDFType1Decoder* embeddedType1_ = nullptr;     // the entry's rasterizer, when an embedded Type 1 or CFF program
    // An installed OpenType font: the entry's CFF decoder and the font's metrics.
    TPDFType1Decoder* installedCFF_ = nullptr;
    std::unique_ptr<TPDFTrueTypeRasterizer2> installedMetrics_;
};

void TPDFFontLoader::Load(TPDFObject* fontObject) {
    if (fontObject && fontObject->Kind == kPDFKindIndRef)
        font_->ObjectNumber = static_cast<TPDFIndRef*>(fontObject)->RefObjectNumber;
    GetEncodingGlyphNames(kStandardEncoding, font_->GlyphNames);
    font_->Widths.fill(0);

    dict_ = AsDictionary(collection_.ResolveObject(fontObject));
    if (dict_) {
        ReadDescriptor();
        if (const TPDFName* baseFont = FontCollectionAsName(Value(dict_, "BaseFont")))
            font_->BaseFont = baseFont->NameBytes;
        ReadEncoding();
        subtype_ = NameValue(dict_, "Subtype");
        ReadBySubtype();
        if (subtype_ == "Type0") {
            LoadDescendant();
            return;
        }
        if (FontCollectionIsCIDFont(subtype_)) ReadCIDSystemInfo();
        if (collection_.RasterizeGlyphs && !font_->Rasterizer && FontCollectionIsCIDFont(subtype_))
            CreateScriptRasterizer();
        if (collection_.RasterizeGlyphs && !font_->Rasterizer) {
            const TPDFSubstitutedFont substitute = InstalledSubstitute();
            CreateInstalledRasterizer(substitute);
            if (substitute.Family == "Symbol") TakeSymbolEncoding();
            if (FontCollectionIsCIDFont(subtype_)) {
                font_->GlyphsByToUnicode = true;
                if (installedCFF_) FaceUnicodeGlyphs(installedMetrics_->Parser());
            }
        }
        ApplyNamesAndWidths();
        if (FontCollectionIsCIDFont(subtype_)) {
            ReadCIDWidths();
        } else {
            ReadSimpleWidths();
        }
    }
    ReadTextTables();
    ConnectRasterizer();
    Store();
}

std::string TPDFFontLoader::StreamData(TPDFObject* value) const {
    TPDFIndRef* reference = value && value->Kind == kPDFKindIndRef ? static_cast<TPDFIndRef*>(value) : nullptr;
    TPDFStream* stream = AsStream(collection_.ResolveObject(value));
    if (!stream) return {};
    if (reference && collection_.OnBeforeStreamRead) collection_.OnBeforeStreamRead(stream, reference);
    // A font program's stream tells its decoded length: the decoder sizes its buffer by it.
    const std::int64_t length1 = stream->StreamDict ? stream->StreamDict->GetInteger("Length1", 0) : 0;
    std::string data = GetDecodedData(*stream, length1 > 0 ? static_cast<std::size_t>(length1) : 0);
    if (reference && collection_.OnAfterStreamRead) collection_.OnAfterStreamRead(stream, reference);
    return data;
}

void TPDFFontLoader::ReadDescriptor() {
    descriptor_ = AsDictionary(Value(dict_, "FontDescriptor"));
    const TPDFNumeric* missing = AsNumber(Value(descriptor_, "MissingWidth"));
    font_->Widths.fill(missing ? missing->GetValue() : kFontCollectionMissingWidth);
}

void TPDFFontLoader::ReadEncoding() {
    TPDFObject* encoding = dict_->GetValue("Encoding");
    TPDFObject* resolved = collection_.ResolveObject(encoding);
    encodingGiven_ = resolved && resolved->Kind != kPDFKindNull;
    if (const TPDFName* name = FontCollectionAsName(resolved)) {
        encodingName_ = name->NameBytes;
        encoding_ = FontCollectionEncodingNumber(name->NameBytes, encoding_);
        // A name that is no base encoding (/Identity-H on a simple font) keeps the current
        // encoding, as if none were given: a symbolic TrueType font is then drawn by code.
        encodingGiven_ = FontCollectionEncodingNumber(name->NameBytes, -1) >= 0;
    } else if (const TPDFDictionary* dictionary = AsDictionary(resolved)) {
        if (const TPDFName* base = FontCollectionAsName(Value(dictionary, "BaseEncoding"))) {
            encodingName_ = base->NameBytes;
            encoding_ = FontCollectionEncodingNumber(base->NameBytes, encoding_);
        }
        differences_ = AsArray(Value(dictionary, "Differences"));
    } else if (AsStream(resolved)) {
        // Its code space decides whether codes are single bytes; its CID entries name the glyphs.
        const std::string cmap = StreamData(encoding);
        TPDFCMap unused;
        ParseToUnicodeCMap(cmap, font_->OneByteCodes, unused);
        encodingCMap_.Parse(cmap);
        // The stream's /WMode, else the map's own, says whether its codes write down the page.
        const TPDFNumeric* mode = AsNumber(Value(AsStream(resolved)->StreamDict, "WMode"));
        verticalCMap_ = mode ? mode->GetInteger() == 1 : encodingCMap_.Vertical();
    }
    GetEncodingGlyphNames(encoding_, font_->GlyphNames);
}

// The program the descriptor embeds decides how it is read when the subtype names the other
// kind (a Type 1 program under a TrueType subtype, or the reverse), as the peers read it: the
// subtype alone dropped the program for an installed stand-in.
void TPDFFontLoader::ReadBySubtype() {
    const bool type1Subtype = subtype_ == "Type1" || subtype_ == "MMType1" || subtype_ == "CIDFontType0";
    const bool trueTypeSubtype = subtype_ == "TrueType" || subtype_ == "CIDFontType2";
    if (type1Subtype || trueTypeSubtype) {
        // The program under /FontFile is known by its first bytes: a TrueType program there is
        // drawn as one, as the peers draw it (read as Type 1 it held no glyphs).
        const bool fontFile = AsStream(Value(descriptor_, "FontFile")) != nullptr;
        trueTypeUnderFontFile_ = fontFile && FontCollectionIsTrueType(StreamData(descriptor_->GetValue("FontFile")));
        const bool type1Program =
            (fontFile && !trueTypeUnderFontFile_) || AsStream(Value(descriptor_, "FontFile3")) != nullptr;
        const bool trueTypeProgram = AsStream(Value(descriptor_, "FontFile2")) != nullptr || trueTypeUnderFontFile_;
        if (trueTypeSubtype && type1Program && !trueTypeProgram)
            ReadType1Family();
        else if (type1Subtype && trueTypeProgram && !type1Program)
            ReadTrueTypeFamily();
        else if (type1Subtype)
            ReadType1Family();
        else
            ReadTrueTypeFamily();
    } else if (subtype_ == "Type3") {
        ReadType3();
    }
}

// An embedded Type 1 (FontFile) or CFF (FontFile3) program draws the font; a standard font
// without a descriptor takes its table metrics and an installed stand-in.
void TPDFFontLoader::ReadType1Family() {
    if (descriptor_) {
        ReadMetrics();
        ReadEmbeddedType1();
        ReadEmbeddedCFF();
        // An OpenType program of TrueType outlines holds no CFF program to draw with.
        if (!font_->Rasterizer && openTypeProgram_) ReadEmbeddedTrueType(descriptor_->GetValue("FontFile3"));
        return;
    }
    standardRow_ = FindStandardFontRow(font_->BaseFont);
    if (!standardRow_) return;
    font_->Ascent = standardRow_->Ascent;
    font_->Descent = standardRow_->Descent;
    if (standardRow_->Number == kSymbolFont) {
        encoding_ = kSymbolEncoding;
        GetSymbolUnicodeNames(kSymbolEncoding, font_->GlyphNames);
        // The "U+" names draw; the Symbol glyph names give the widths and the text.
        GetEncodingGlyphNames(kSymbolEncoding, textNames_);
        separateTextNames_ = true;
    }
    if (!collection_.RasterizeGlyphs) return;
    if (standardRow_->Number == kZapfDingbatsFont) {
        font_->BaseFont = "SVLDingbats";
        CreateDingbatsRasterizer();
    } else {
        font_->BaseFont = std::string(standardRow_->Target);
        CreateInstalledRasterizer(StandardFontSubstitute());
    }
}

// A standard font's stand-in found in its known place is the family that every installed family
// would give it too, without fontconfig listing them all. Families the collection already knows
// (or was given) are searched as they stand.
TPDFSubstitutedFont TPDFFontLoader::StandardFontSubstitute() const {
    if (!collection_.familiesKnown_) {
        const TPDFSubstitutedFont standIn = SubstituteFont(font_->BaseFont, flags_, StandardFontStandIns(), fontWeight_);
        if (!StandardFontFile(OutlineFamilyFor(standIn.Family), standIn.Bold, standIn.Italic).empty()) return standIn;
    }
    return SubstituteFont(font_->BaseFont, flags_, collection_.InstalledFamilies(), fontWeight_);
}

// A font drawn by an installed stand-in whose name is a standard font's alias (ArialMT of a word
// processor's CID font) takes it as a standard font does, without fontconfig listing every
// family; the dingbats row's family is not among the standard stand-ins and is searched for.
TPDFSubstitutedFont TPDFFontLoader::InstalledSubstitute() const {
    const TPDFStandardFontRow* row = SubstitutedStandardRow(font_->BaseFont);
    if (row && row->Number != kZapfDingbatsFont) return StandardFontSubstitute();
    return SubstituteFont(font_->BaseFont, flags_, collection_.InstalledFamilies(), fontWeight_);
}

void TPDFFontLoader::ReadEmbeddedType1() {
    TPDFStream* program = AsStream(Value(descriptor_, "FontFile"));
    if (!program || trueTypeUnderFontFile_) return;
    // The program's first bytes tell its kind, not the key that holds it: a bare CFF or an
    // OpenType program under /FontFile, read as Type 1, held no glyphs and a stand-in drew it.
    const std::string data = StreamData(descriptor_->GetValue("FontFile"));
    if (FontCollectionIsBareCFF(data) || data.starts_with("OTTO")) {
        ReadCFFProgram(program);
        return;
    }
    if (!collection_.RasterizeGlyphs) return;
    auto decoder = NewDecoder();
    // Whatever the split cut is read: lengths that add up to more than the stream holds (a
    // trailer stripped while Length3 was kept) still leave the parts a program needs.
    decoder->SplitFontFile(program);
    decoder->ParseClearText();
    decoder->ParsePrivatePart();
    // A program without glyphs cannot draw the text: an installed font stands in.
    if (decoder->GlyphNames().GetCount() == 0) return;
    // An encoding the file names replaces the program's own, symbolic font or not, as the
    // peers read it.
    if (!NamesKnownEncoding()) TakeBuiltInEncoding(*decoder);
    embeddedType1_ = decoder.get();
    font_->Rasterizer = std::move(decoder);
}

// Loaded whether glyphs are drawn or not: its built-in encoding names the codes.
void TPDFFontLoader::ReadEmbeddedCFF() {
    if (TPDFStream* program = AsStream(Value(descriptor_, "FontFile3"))) ReadCFFProgram(program);
}

void TPDFFontLoader::ReadCFFProgram(TPDFStream* program) {
    auto decoder = NewDecoder();
    decoder->LoadFontFile3(program);
    openTypeProgram_ = NameValue(program->StreamDict, "Subtype") == "OpenType";
    if (encodingName_.empty()) TakeBuiltInEncoding(*decoder);
    // Without glyphs the program is of no use for drawing: an installed font stands in.
    if (decoder->GlyphNames().GetCount() == 0 && collection_.RasterizeGlyphs) return;
    embeddedType1_ = decoder.get();
    font_->Rasterizer = std::move(decoder);
}

std::unique_ptr<TPDFType1Decoder> TPDFFontLoader::NewDecoder() const {
    auto decoder = std::make_unique<TPDFType1Decoder>();
    decoder->OnFindObject = collection_.OnFindObject;
    return decoder;
}

// A font that the Symbol face stands for, described but not embedded, reads its codes by the
// Symbol font's own encoding unless the file names another, as the standard Symbol font does:
// its glyphs were looked up by the standard encoding's letters, which the face does not hold.
void TPDFFontLoader::TakeSymbolEncoding() {
    if (!encodingName_.empty()) return;
    encoding_ = kSymbolEncoding;
    GetSymbolUnicodeNames(kSymbolEncoding, font_->GlyphNames);
    GetEncodingGlyphNames(kSymbolEncoding, textNames_);
    separateTextNames_ = true;
}

// Codes the program's encoding leaves empty keep the names they had.
void TPDFFontLoader::TakeBuiltInEncoding(const TPDFType1Decoder& decoder) {
    const std::array<std::string, 256> builtIn = decoder.GetBuiltInEncoding();
    if (std::all_of(builtIn.begin(), builtIn.end(), [](const std::string& name) { return name.empty(); })) return;
    font_->GlyphNames = builtIn;
}

// The Japanese gothic face has no outline source: its rasterizer only names the installed
// family that stands in.
// The built-in dingbats program, asked by code: its symbol cmap holds every glyph at its
// standard code, whatever name the standard encoding gives that code.
void TPDFFontLoader::CreateDingbatsRasterizer() {
    auto rasterizer = std::make_unique<TPDFTrueTypeRasterizer2>();
    rasterizer->Parser().LoadFromString(GetDingbatsFontProgram());
    if (!differences_) {
        rasterizer->SetSymbolic(kFontFlagSymbolic);
        textNames_ = font_->GlyphNames;
        separateTextNames_ = true;
        NameGlyphsByCode();
    }
    font_->Rasterizer = std::move(rasterizer);
}

void TPDFFontLoader::NameGlyphsByCode() {
    for (int code = 0; code <= kFontCollectionLastSimpleCode; ++code)
        font_->GlyphNames[static_cast<std::size_t>(code)] = "CID:" + std::to_string(code);
}

// An embedded TrueType program draws the font, or the CFF program that an OpenType font holds.
// A symbolic font names its glyphs by code, as its program's own cmap is asked.
void TPDFFontLoader::ReadTrueTypeFamily() {
    ReadMetrics();
    TPDFObject* program = TrueTypeProgram();
    // The codes of an embedded font without a base encoding the file names are read as WinAnsi,
    // as the peers read them (the standard encoding drew "é" as "Ø" and left out "þ").
    if (program && !NamesKnownEncoding()) {
        encoding_ = kWinAnsiEncoding;
        GetEncodingGlyphNames(encoding_, font_->GlyphNames);
    }
    ReadEmbeddedTrueType(program);
}

// FontFile2, else a TrueType program in FontFile or an OpenType program in FontFile3: the peers
// draw a TrueType or CID font whose program the file keeps there.
TPDFObject* TPDFFontLoader::TrueTypeProgram() const {
    if (!descriptor_) return nullptr;
    TPDFObject* value = descriptor_->GetValue("FontFile2");
    if (AsStream(collection_.ResolveObject(value))) return value;
    if (trueTypeUnderFontFile_) return descriptor_->GetValue("FontFile");
    value = descriptor_->GetValue("FontFile3");
    const TPDFStream* stream = AsStream(collection_.ResolveObject(value));
    return stream && NameValue(stream->StreamDict, "Subtype") == "OpenType" ? value : nullptr;
}

void TPDFFontLoader::ReadEmbeddedTrueType(TPDFObject* value) {
    if (!collection_.RasterizeGlyphs || !value) return;
    std::string program = StreamData(value);
    if (program.empty()) return;
    auto rasterizer = std::make_unique<TPDFTrueTypeRasterizer2>();
    const bool bareCFF = FontCollectionIsBareCFF(program);
    // The program is read where the parser keeps it: a whole CJK font runs to megabytes.
    const TPDFTrueTypeParser& parser = rasterizer->Parser();
    if (program.starts_with("ttcf")) {
        // A collection embedded whole draws with its first face, as the peers draw it; the
        // face's table offsets count from the collection's start.
        TInstalledFontData face = SfntFaceData(std::move(program), 0);
        if (face.Data.empty()) return;
        rasterizer->Parser().CollectionBase = face.CollectionBase;
        program = std::move(face.Data);
    }
    rasterizer->Parser().LoadFromString(std::move(program));
    if (parser.FindTable("CFF ") >= 0 || bareCFF) {
        auto decoder = NewDecoder();
        decoder->LoadCFF(parser.Data(), parser.DataOwner());
        font_->Rasterizer = std::move(decoder);
        return;
    }
    // A program whose glyphs cannot be read, or whose em is damaged, gives way to an installed
    // font, as the peers set it aside for a stand-in.
    if (parser.GlyphCount() < 1 || !parser.HasUsableEm()) return;
    const bool byCode = TrueTypeDrawsByCode(*rasterizer);
    rasterizer->Symbolic = byCode;
    if (differences_ && byCode) ApplyDifferences(rasterizer->CodeNames, differences_);
    embedded_ = rasterizer.get();
    font_->Rasterizer = std::move(rasterizer);
    if (!byCode) return;
    textNames_ = font_->GlyphNames;
    separateTextNames_ = true;
    NameGlyphsByCode();
    differencesAside_ = !collection_.KeepSymbolicDifferences;
}

// A symbolic font's codes find their glyphs in the program's own maps, unless the file gives
// the font an encoding and the program has a Unicode map: then its glyph names do, as for other
// fonts. A font not marked symbolic whose program maps symbol codes only, or without an encoding
// has a Macintosh map and no Unicode one, is drawn by code too. All as the peers draw them.
bool TPDFFontLoader::TrueTypeDrawsByCode(const TPDFTrueTypeRasterizer2& rasterizer) const {
    const TPDFTrueTypeParser& parser = rasterizer.Parser();
    const bool unicodeMap = rasterizer.UnicodeMap() != nullptr;
    if (flags_ & kFontFlagSymbolic) return !(encodingGiven_ && unicodeMap);
    if (unicodeMap) return false;
    // Without an encoding, a Macintosh map is asked by the codes themselves, as the peers ask
    // it: the names of its codes may be none that the Macintosh encoding holds ("thorn").
    if (!encodingGiven_ && parser.FindEncoding(1, 0) >= 0) return true;
    return parser.FindEncoding(1, 0) < 0 && parser.FindEncoding(3, 0) >= 0;
}

void TPDFFontLoader::ReadType3() {
    // Its widths are in its own glyph space, where the default width of other fonts means
    // nothing: codes beyond its /Widths advance by its missing width alone, as the peers do.
    if (!AsNumber(Value(descriptor_, "MissingWidth"))) font_->Widths.fill(0);
    if (!collection_.RasterizeGlyphs) return;
    auto type3 = std::make_unique<TPDFType3Rasterizer>();
    type3->OnFindObject = collection_.OnFindObject;
    type3->OnBeforeStreamRead = collection_.OnBeforeStreamRead;
    type3->OnAfterStreamRead = collection_.OnAfterStreamRead;
    type3->Load(dict_);
    font_->Rasterizer = std::move(type3);
}

void TPDFFontLoader::LoadDescendant() {
    const bool oneByteCodes = font_->OneByteCodes;
    const std::size_t before = collection_.fonts_.size();
    const TPDFArray* descendants = AsArray(Value(dict_, "DescendantFonts"));
    // Only a CID font descends from a composite font; another Type0 (or the font itself)
    // would load without end.
    if (descendants && descendants->GetCount() == 1 && depth_ + 1 < kFontCollectionMaxNesting &&
        FontCollectionIsCIDFont(NameValue(AsDictionary(collection_.ResolveObject(descendants->GetItem(0))), "Subtype")))
        collection_.LoadFontAt(descendants->GetItem(0), depth_ + 1);
    // Without a descendant of its own the font keeps an entry with the start values, so that
    // it never completes a font loaded earlier.
    if (collection_.fonts_.size() == before) {
        TextFromNames();
        TextFromCodesWhenNone();
        Store();
    }
    TPDFFontCollectionData& descendant = *collection_.fonts_.back();
    descendant.Composite = true;
    descendant.EncodingName = encodingName_;
    // Identity-V, the vertical forms of the predefined CMaps and embedded maps of mode 1.
    descendant.Vertical = encodingName_.ends_with("-V") || verticalCMap_;
    descendant.OneByteCodes = oneByteCodes;
    descendant.EncodingCMap = std::move(encodingCMap_);
    ApplyToUnicode(descendant);
}

void TPDFFontLoader::ReadMetrics() {
    if (const TPDFNumeric* ascent = AsNumber(Value(descriptor_, "Ascent"))) {
        const auto rounded = static_cast<double>(ascent->GetInteger());
        font_->Ascent = rounded > 1 ? rounded : ascent->GetValue() * 1000;
    }
    if (const TPDFNumeric* descent = AsNumber(Value(descriptor_, "Descent"))) {
        const auto rounded = static_cast<double>(descent->GetInteger());
        font_->Descent = std::abs(rounded) > 1 ? rounded : descent->GetValue() * 1000;
    }
    if (const TPDFNumeric* flags = AsNumber(Value(descriptor_, "Flags")))
        flags_ = static_cast<int>(ClampToInt32(flags->GetInteger()));
    if (const TPDFNumeric* weight = AsNumber(Value(descriptor_, "FontWeight")))
        fontWeight_ = static_cast<int>(ClampToInt32(weight->GetInteger()));
}

// A font the file does not embed is drawn with the installed font that substitution picks;
// an installed OpenType font's CFF program goes to the CFF decoder.
void TPDFFontLoader::CreateInstalledRasterizer(const TPDFSubstitutedFont& substitute) {
    auto rasterizer = std::make_unique<TPDFTrueTypeRasterizer2>();
    TFont& font = rasterizer->FontOf();
    font.SetName(std::string(OutlineFamilyFor(substitute.Family)));
    font.SetStyle((substitute.Bold ? fsBold : 0) | (substitute.Italic ? fsItalic : 0));
    rasterizer->LoadInstalledFont();
    if (rasterizer->IsCFF) {
        auto decoder = NewDecoder();
        const TPDFTrueTypeParser& parser = rasterizer->Parser();
        decoder->LoadCFFTable(parser.Data().substr(static_cast<std::size_t>(parser.CFFTableOffset())),
                              parser.DataOwner());
        installedCFF_ = decoder.get();
        installedMetrics_ = std::move(rasterizer);
        font_->Rasterizer = std::move(decoder);
        return;
    }
    installed_ = rasterizer.get();
    font_->Rasterizer = std::move(rasterizer);
}

// A CID font the file does not embed names its glyphs by CIDs that only its ordering gives a
// meaning: the installed face that fontconfig prefers for the ordering's script draws their
// characters.
void TPDFFontLoader::CreateScriptRasterizer() {
    const std::string ordering = FontCollectionOrdering(font_->CIDSystemInfo);
    std::uint8_t charset = 0;
    if (ordering == "Japan1")
        charset = SHIFTJIS_CHARSET;
    else if (ordering == "GB1")
        charset = GB2312_CHARSET;
    else if (ordering == "CNS1")
        charset = CHINESEBIG5_CHARSET;
    else if (ordering == "Korea1")
        charset = HANGEUL_CHARSET;
    else
        return;
    const std::string family = collection_.ScriptFamily(charset);
    if (family.empty()) return;
    CreateInstalledRasterizer({family, false, false});
    font_->GlyphsByUnicode = true;
    if (installedCFF_) FaceUnicodeGlyphs(installedMetrics_->Parser());
}

// A CFF program names its glyphs without Unicode: the face's (3, 1) cmap finds them.
void TPDFFontLoader::FaceUnicodeGlyphs(const TPDFTrueTypeParser& face) {
    const TPDFTTEncodingRecord* unicode = face.Encoding(face.FindEncoding(3, 1));
    if (!unicode) return;
    auto& glyphs = font_->FaceGlyphsByUnicode;
    for (std::size_t i = 0; i < unicode->Codes.size() && i < unicode->Glyphs.size(); ++i)
        glyphs.emplace_back(unicode->Codes[i], unicode->Glyphs[i]);
    // The first glyph of a code wins, as the Unicode look-up of installed TrueType faces has it.
    std::stable_sort(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    glyphs.erase(
        std::unique(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        glyphs.end());
}

void TPDFFontLoader::ApplyNamesAndWidths() {
    if (differences_) {
        if (separateTextNames_) ApplyDifferences(textNames_, differences_);
        if (!differencesAside_) ApplyDifferences(font_->GlyphNames, differences_);
    }
    const TGlyphNames& names = separateTextNames_ ? textNames_ : font_->GlyphNames;
    // The installed font's advances first; the file's own /Widths override them later.
    if (!standardRow_ && !FontCollectionIsCIDFont(subtype_)) {
        if (installed_) installed_->InstalledFontWidths(names, font_->Widths);
        if (installedCFF_) InstalledCFFWidths(names);
    }
    if (standardRow_) GetStandardFontWidths(standardRow_->Number, names, font_->Widths);
    if (standardRow_ && standardRow_->Number == kZapfDingbatsFont) ZapfDingbatsWidths();
    // A CID font's advances come from its /W alone: the simple codes' widths are never read.
    if (!FontCollectionIsCIDFont(subtype_) && !AsArray(Value(dict_, "Widths"))) {
        if (embedded_) EmbeddedTrueTypeWidths();
        if (embeddedType1_) EmbeddedType1Widths();
    }
}

// A simple font without /Widths advances by its embedded program's own widths, as the peers
// draw it: the default width spread its letters apart (TrueType, Type 1 and CFF programs alike).
void TPDFFontLoader::EmbeddedTrueTypeWidths() {
    for (std::size_t code = 0; code < font_->GlyphNames.size(); ++code) {
        if (font_->GlyphNames[code].empty()) continue;
        const int glyph = embedded_->FindGlyph(font_->GlyphNames[code]);
        if (glyph > 0) font_->Widths[code] = embedded_->Parser().AdvanceWidth(glyph);
    }
}

// The same for an embedded Type 1 or CFF program: its glyphs' own widths.
void TPDFFontLoader::EmbeddedType1Widths() {
    for (std::size_t code = 0; code < font_->GlyphNames.size(); ++code) {
        double advance = 0;
        if (!font_->GlyphNames[code].empty() && embeddedType1_->GlyphAdvance(font_->GlyphNames[code], advance))
            font_->Widths[code] = advance;
    }
}

// An installed OpenType font names its glyphs in its CFF charset; its 'hmtx' gives their advances.
void TPDFFontLoader::InstalledCFFWidths(const TGlyphNames& names) {
    const TPDFStringViews& glyphs = installedCFF_->GlyphNames();
    for (std::size_t code = 0; code < names.size(); ++code) {
        if (names[code].empty()) continue;
        const int glyph = glyphs.IndexOf(names[code]);
        if (glyph >= 0) font_->Widths[code] = installedMetrics_->Parser().AdvanceWidth(glyph);
    }
}

// The dingbats' widths belong to their codes, whatever the glyph names say.
void TPDFFontLoader::ZapfDingbatsWidths() {
    const TWidthsArray widths = StandardWidths(kStandardEncoding, kZapfDingbatsFont);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const std::size_t code = kFontCollectionFirstStandardWidthCode + i;
        if (widths[i] > 0 && code < font_->Widths.size()) font_->Widths[code] = widths[i];
    }
}

void TPDFFontLoader::ReadCIDSystemInfo() {
    const TPDFDictionary* info = AsDictionary(Value(dict_, "CIDSystemInfo"));
    if (!info) return;
    std::string text;
    if (const TPDFString* registry = FontCollectionAsString(Value(info, "Registry"))) text += registry->Bytes;
    text += "-";
    if (const TPDFString* ordering = FontCollectionAsString(Value(info, "Ordering"))) text += ordering->Bytes;
    text += "-";
    if (const TPDFNumeric* supplement = AsNumber(Value(info, "Supplement")))
        text += std::to_string(supplement->GetInteger());
    font_->CIDSystemInfo = text;
}

void TPDFFontLoader::ReadSimpleWidths() {
    const TPDFNumeric* first = AsNumber(Value(dict_, "FirstChar"));
    const TPDFNumeric* last = AsNumber(Value(dict_, "LastChar"));
    if (!first || !last) return;
    const std::int64_t firstChar = first->GetInteger();
    const std::int64_t lastChar = std::min<std::int64_t>(last->GetInteger(), kFontCollectionLastSimpleCode);
    font_->FirstChar = ClampToInt32(firstChar);
    font_->LastChar = ClampToInt32(lastChar);
    const TPDFArray* widths = AsArray(Value(dict_, "Widths"));
    if (!widths) return;
    // Codes the array leaves out advance by the missing width, or by nothing, as the peers
    // advance them: a default width spread the words apart.
    const TPDFNumeric* missing = AsNumber(Value(descriptor_, "MissingWidth"));
    font_->Widths.fill(missing ? missing->GetValue() : 0);
    for (int i = 0; i < widths->GetCount(); ++i) {
        const std::int64_t code = firstChar + i;
        if (code > lastChar) break;
        if (code < 0) continue;
        const TPDFNumeric* width = AsNumber(collection_.ResolveObject(widths->GetItem(i)));
        font_->Widths[static_cast<std::size_t>(code)] = width ? width->GetValue() : 0;
    }
}

void TPDFFontLoader::ReadCIDWidths() {
    const TPDFNumeric* dw = AsNumber(Value(dict_, "DW"));
    const std::int64_t defaultWidth = dw ? dw->GetInteger() : kFontCollectionCIDWidth;
    // An OpenType program in a CIDFontType0 is drawn by glyph index too, through the map.
    if (subtype_ == "CIDFontType2" || openTypeProgram_) font_->CIDToGIDMap = StreamData(dict_->GetValue("CIDToGIDMap"));

    TPDFCIDWidthBuilder widths;
    if (subtype_ == "CIDFontType0" && font_->BaseFont.starts_with(kHeiseiKakuGoName))
        FontCollectionHeiseiWidths(widths);
    else
        ReadW(widths);
    font_->CIDWidths = std::make_unique<TScrivletStringList>();
    font_->CIDWidths->AddObject("Default", CIDWidthObject(ClampToInt32(defaultWidth)));
    font_->CIDWidthRanges = widths.Ranges();
    ReadVerticalMetrics();
}

// /DW2 [originY advance] and /W2: c [advance originX originY ...] or first last advance
// originX originY.
void TPDFFontLoader::ReadVerticalMetrics() {
    const TPDFArray* dw2 = AsArray(Value(dict_, "DW2"));
    const TPDFNumeric* originY = dw2 && dw2->GetCount() == 2 ? AsNumber(dw2->GetItem(0)) : nullptr;
    const TPDFNumeric* advance = dw2 && dw2->GetCount() == 2 ? AsNumber(dw2->GetItem(1)) : nullptr;
    if (originY && advance) font_->DefaultVertical = {advance->GetValue(), 0, originY->GetValue()};
    const TPDFArray* w2 = AsArray(Value(dict_, "W2"));
    const int count = w2 ? w2->GetCount() : 0;
    const auto number = [&](int i, double& value) {
        const TPDFNumeric* item = i < count ? AsNumber(collection_.ResolveObject(w2->GetItem(i))) : nullptr;
        if (item) value = item->GetValue();
        return item != nullptr;
    };
    for (int i = 0; i + 1 < count;) {
        double first = 0, last = 0;
        TPDFFontCollectionData::VerticalMetric metric;
        if (!number(i, first) || first < 0 || first > kFontCollectionLastCID) break;
        if (const TPDFArray* list = AsArray(collection_.ResolveObject(w2->GetItem(i + 1)))) {
            for (int k = 0; k + 2 < list->GetCount() && first + k / 3 <= kFontCollectionLastCID; k += 3) {
                const TPDFNumeric* values[3] = {AsNumber(list->GetItem(k)), AsNumber(list->GetItem(k + 1)),
                                                AsNumber(list->GetItem(k + 2))};
                if (!values[0] || !values[1] || !values[2]) break;
                font_->VerticalMetrics[static_cast<std::uint32_t>(first) + static_cast<std::uint32_t>(k / 3)] = {
                    values[0]->GetValue(), values[1]->GetValue(), values[2]->GetValue()};
            }
            i += 2;
        } else if (number(i + 1, last) && number(i + 2, metric.Advance) && number(i + 3, metric.OriginX) &&
                   number(i + 4, metric.OriginY)) {
            last = std::min<double>(last, kFontCollectionLastCID);
            for (auto cid = static_cast<std::uint32_t>(first); cid <= last; ++cid) font_->VerticalMetrics[cid] = metric;
            i += 5;
        } else {
            break;
        }
    }
}

void TPDFFontLoader::ReadW(TPDFCIDWidthBuilder& widths) const {
    const TPDFArray* w = AsArray(Value(dict_, "W"));
    const int count = w ? w->GetCount() : 0;
    for (int i = 0; count - i >= 2;) {
        const TPDFNumeric* first = AsNumber(collection_.ResolveObject(w->GetItem(i)));
        if (!first) break;
        TPDFObject* next = collection_.ResolveObject(w->GetItem(i + 1));
        if (const TPDFNumeric* last = AsNumber(next)) {
            const TPDFNumeric* width = AsNumber(collection_.ResolveObject(w->GetItem(i + 2)));
            if (!width) break;
            widths.Add(first->GetInteger(), last->GetInteger(), width->GetInteger());
            i += 3;
        } else if (const TPDFArray* list = AsArray(next)) {
            for (int k = 0; k < list->GetCount() && first->GetInteger() + k <= kFontCollectionLastCID; ++k)
                if (const TPDFNumeric* width = AsNumber(collection_.ResolveObject(list->GetItem(k))))
                    widths.Add(first->GetInteger() + k, first->GetInteger() + k, width->GetInteger());
            i += 2;
        } else {
            break;
        }
    }
}

void TPDFFontLoader::ReadTextTables() {
    TextFromNames();
    // The ANSI codes of a font read from its dictionary are its names' text; a ToUnicode map
    // replaces both.
    if (dict_) font_->AnsiCodes = font_->AnsiText;
    ApplyToUnicode(*font_);
    TextFromCodesWhenNone();
}

void TPDFFontLoader::TextFromNames() {
    const TPDFFontCollection::NameText& text =
        collection_.TextOfNames(separateTextNames_ ? textNames_ : font_->GlyphNames);
    for (std::size_t code = 0; code < text.Ansi.size(); ++code) {
        const std::uint8_t ansi = text.Ansi[code];
        const char16_t unicode = text.Unicodes[code];
        font_->AnsiText[code] = ansi ? std::string(1, static_cast<char>(ansi)) : std::string();
        font_->UnicodeText[code] = unicode ? std::u16string(1, unicode) : std::u16string();
    }
}

// The font's /ToUnicode map overrides the text its glyph names give. It never decides how a
// composite font's codes split: that is its encoding's alone (a one-byte code space in the map
// cut an Identity-H font's codes into single bytes, and its text drew as missing glyphs).
void TPDFFontLoader::ApplyToUnicode(TPDFFontCollectionData& entry) {
    if (!dict_) return;
    TPDFObject* value = dict_->GetValue("ToUnicode");
    if (!AsStream(collection_.ResolveObject(value))) return;
    bool oneByteCodes = false;
    ParseToUnicodeCMap(StreamData(value), oneByteCodes, entry.ToUnicode);
    if (!entry.Composite) entry.OneByteCodes = oneByteCodes;
    BuildAnsiTextFromToUnicode(entry.ToUnicode, entry.AnsiText, entry.AnsiText);
    BuildUnicodeTextFromToUnicode(entry.ToUnicode, entry.UnicodeText, entry.UnicodeText);
    entry.AnsiCodes = entry.AnsiText;
}

// A font whose codes have no text at all stands for its codes.
void TPDFFontLoader::TextFromCodesWhenNone() {
    const bool anyText = std::any_of(font_->AnsiText.begin(), font_->AnsiText.end(),
                                     [](const std::string& text) { return !text.empty(); });
    if (anyText) return;
    for (std::size_t code = 0; code < font_->AnsiText.size(); ++code) {
        font_->AnsiText[code] = std::string(1, static_cast<char>(code));
        font_->UnicodeText[code] = std::u16string(1, static_cast<char16_t>(code));
    }
}

void TPDFFontLoader::ConnectRasterizer() {
    if (!font_->Rasterizer) return;
    font_->Rasterizer->OnFindObject = collection_.OnFindObject;
    font_->Rasterizer->OnBeforeStreamRead = collection_.OnBeforeStreamRead;
    font_->Rasterizer->OnAfterStreamRead = collection_.OnAfterStreamRead;
}

void TPDFFontLoader::Store() {
    font_->GlyphsByCID = dynamic_cast<TPDFType1Decoder*>(font_->Rasterizer.get()) != nullptr;
    collection_.AppendFont(std::move(font_));
}

TPDFFontCollection::TPDFFontCollection() = default;
TPDFFontCollection::~TPDFFontCollection() = default;

void TPDFFontCollection::SelectFont(TPDFIndRef* fontRef) {
    if (!fontRef) return;
    if (TPDFFontCollectionData* found = FindFont(fontRef->RefObjectNumber)) {
        CurrentFont = found;
        return;
    }
    LoadFont(fontRef);
    fonts_.back()->ObjectNumber = fontRef->RefObjectNumber;
    RebuildIndex();
    CurrentFont = fonts_.back().get();
}

void TPDFFontCollection::SelectFontNumber(std::int32_t objectNumber) {
    if (TPDFFontCollectionData* found = FindFont(objectNumber)) CurrentFont = found;
}

void TPDFFontCollection::LoadAndSelectFont(TPDFDictionary* fontDict) {
    for (const auto& [dictionary, font] : directFonts_) {
        if (dictionary == fontDict) {
            CurrentFont = font;
            return;
        }
    }
    LoadFont(fontDict);
    CurrentFont = fonts_.back().get();
    directFonts_.emplace_back(fontDict, CurrentFont);
}

void TPDFFontCollection::LoadFont(TPDFObject* fontObject) {
    LoadFontAt(fontObject, 0);
}

void TPDFFontCollection::LoadFontAt(TPDFObject* fontObject, int depth) {
    TPDFFontLoader(*this, depth).Load(fontObject);
}

TPDFObject* TPDFFontCollection::ResolveObject(TPDFObject* object) const {
    for (int step = 0; object && object->Kind == kPDFKindIndRef; ++step) {
        if (step == kFontCollectionMaxReferenceChain) return nullptr;
        auto* reference = static_cast<TPDFIndRef*>(object);
        object = OnFindObject ? OnFindObject(reference) : reference->Resolve();
    }
    return object;
}

// A simple font's codes are single bytes whatever its maps say. A composite font's built-in
// encoding CMap splits its text even when a ToUnicode map is present: that map only gives the
// codes their text, and pairs would break the single-byte codes of a Shift-JIS encoding.
void TPDFFontCollection::SplitCodes(const std::string& text, std::vector<std::uint32_t>& codes,
                                    std::vector<std::uint8_t>* lengths) const {
    codes.clear();
    if (lengths) lengths->clear();
    if (!CurrentFont || text.empty()) return;
    // An embedded encoding's code space may mix codes of one and two bytes.
    if (CurrentFont->Composite && !CurrentFont->EncodingCMap.Empty()) {
        CurrentFont->EncodingCMap.SplitCodes(text, codes, lengths);
        return;
    }
    if (CurrentFont->OneByteCodes || !CurrentFont->Composite) {
        for (char byte : text) codes.push_back(static_cast<std::uint8_t>(byte));
        return;
    }
    if (!CurrentFont->CIDSystemInfo.empty() &&
        SplitCharCodes(CurrentFont->EncodingName, CurrentFont->CIDSystemInfo, text, codes))
        return;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        codes.push_back(static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[i])) << 8 |
                        static_cast<std::uint8_t>(text[i + 1]));
}

void TPDFFontCollection::GetUnicode(std::uint32_t code, std::u16string& text) const {
    text.clear();
    if (!CurrentFont) return;
    if (CurrentFont->Composite) {
        if (!CurrentFont->ToUnicode.empty()) {
            // The first entry wins here, unlike the per-code tables, where the last does.
            for (const TPDFCMapEntry& entry : CurrentFont->ToUnicode) {
                if (code >= entry.Low && code <= entry.High) {
                    text = CMapEntryText(entry, code);
                    return;
                }
            }
            return;
        }
        if (!CurrentFont->CIDSystemInfo.empty()) CurrentFont->BuiltInCodeText().Append(code, text);
        return;
    }
    if (code > kFontCollectionLastSimpleCode) return;
    text = CurrentFont->UnicodeText[code];
    if (text.empty()) text.assign(1, static_cast<char16_t>(code));
}

void TPDFFontCollection::SetInstalledFamilies(std::vector<std::string> families) {
    families_ = std::move(families);
    familiesKnown_ = true;
}

void TPDFFontCollection::SetScriptFamily(std::uint8_t charset, std::string family) {
    scriptFamilies_.emplace_back(charset, std::move(family));
}

std::string TPDFFontCollection::ScriptFamily(std::uint8_t charset) const {
    for (const auto& [set, family] : scriptFamilies_)
        if (set == charset) return family;
    return PreferredFontFamily(charset);
}

const std::vector<std::string>& TPDFFontCollection::InstalledFamilies() {
    if (!familiesKnown_) SetInstalledFamilies(SubstitutionFamilies());
    return families_;
}

const TPDFFontCollection::NameText& TPDFFontCollection::TextOfNames(const TGlyphNames& names) {
    if (lastNameText_ && lastNameText_->Names == names) return *lastNameText_;
    if (!lastNameText_) lastNameText_ = std::make_unique<NameText>();
    lastNameText_->Names = names;
    GlyphNamesToWinAnsi(names, lastNameText_->Ansi);
    GlyphNamesToUnicode(names, lastNameText_->Unicodes);
    // Names the glyph list lacks may spell their character (uniXXXX, uXXXX).
    for (std::size_t code = 0; code < names.size(); ++code) {
        if (lastNameText_->Unicodes[code] != 0) continue;
        const char16_t spelled = GlyphNameUnicodeValue(names[code]);
        if (spelled == 0) continue;
        lastNameText_->Unicodes[code] = spelled;
        if (lastNameText_->Ansi[code] == 0) lastNameText_->Ansi[code] = GlyphNameToWinAnsi(spelled);
    }
    return *lastNameText_;
}

void TPDFFontCollection::AppendFont(std::unique_ptr<TPDFFontCollectionData> font) {
    fonts_.push_back(std::move(font));
}

void TPDFFontCollection::RebuildIndex() {
    std::vector<std::pair<std::int32_t, std::int32_t>> index;
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i]->ObjectNumber != 0) index.emplace_back(fonts_[i]->ObjectNumber, static_cast<std::int32_t>(i));
    // Stable, so that of two entries with one number the first loaded is found.
    std::stable_sort(index.begin(), index.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    objectNumbers_.clear();
    sortedIndex_.clear();
    for (const auto& [number, position] : index) {
        objectNumbers_.push_back(number);
        sortedIndex_.push_back(position);
    }
}

TPDFFontCollectionData* TPDFFontCollection::FindFont(std::int32_t objectNumber) const {
    const auto found = std::lower_bound(objectNumbers_.begin(), objectNumbers_.end(), objectNumber);
    if (found == objectNumbers_.end() || *found != objectNumber) return nullptr;
    return fonts_[static_cast<std::size_t>(sortedIndex_[static_cast<std::size_t>(found - objectNumbers_.begin())])]
        .get();
}

}  // namespace parch
