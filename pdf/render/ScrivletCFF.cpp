// CFF font programs (bare, or the 'CFF ' table of an OpenType font) loaded into the glyph lists
// of the Type 1 decoder, and Type 2 charstrings translated into the glyph command text.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/NumberText.h"
#include "base/Streams.h"
#include "pdf/core/ScrivletExtra.h"
#include "pdf/core/ScrivletFontConst.h"
#include "pdf/core/ScrivletParser.h"
#include "pdf/core/ScrivletStreamData.h"
#include "pdf/core/ScrivletStructure.h"
#include "pdf/render/ScrivletTrueTypeParser.h"
#include "pdf/render/ScrivletType1Decoder.h"

namespace parch {

// The byte reader and INDEX type are fields of the loader, so they cannot be file-local.
namespace cff_reading {

// Bounds-checked big-endian reads over the font bytes; a read that does not fit gives nothing.
class CffBytes {
public:
    // Views the bytes without copying them, so they must outlive the reader.
    explicit CffBytes(std::string_view data) : data_(data) {}

    std::string_view Data() const { return data_; }
    std::int64_t Size() const { return static_cast<std::int64_t>(data_.size()); }
    // Uses 64-bit offsets and tests length against Size minus offset, so no sum can overflow. A
    // zero length at Size itself fits, which lets callers test an end position.
    bool Fits(std::int64_t offset, std::int64_t length) const {
        return offset >= 0 && length >= 0 && offset <= Size() && length <= Size() - offset;
    }
    // Callers pass widths of 1 to 4, so the value always fits 32 bits.
    std::optional<std::uint32_t> Unsigned(std::int64_t offset, int width) const {
        if (!Fits(offset, width)) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | static_cast<std::uint8_t>(data_[static_cast<std::size_t>(offset + i)]);
        return value;
    }
    // A range that does not fit gives an empty view, so an out-of-bounds object reads as empty
    // rather than failing.
    std::string_view Slice(std::int64_t offset, std::int64_t length) const {
        if (!Fits(offset, length)) return {};
        return data_.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    }

private:
    std::string_view data_;
};

// A CFF INDEX. Objects whose offsets decrease, overlap an earlier object or leave the data are
// empty, so the objects never add up to more than the data holds.
struct CffIndex {
    // One view per object, empty for each object the INDEX's offsets reject.
    std::vector<std::string_view> Items;
    // Left at the data size when the INDEX cannot be read, so an INDEX read right after it also
    // fails and comes out empty.
    std::int64_t End = 0;  // the offset just after the INDEX
};

}  // namespace cff_reading

using cff_reading::CffBytes;
using cff_reading::CffIndex;

namespace {

// The 391 standard strings, by SID.
constexpr std::array<std::string_view, 391> kCFFStandardStrings = {
    ".notdef",
    "space",
    "exclam",
    "quotedbl",
    "numbersign",
    "dollar",
    "percent",
    "ampersand",
    "quoteright",
    "parenleft",
    "parenright",
    "asterisk",
    "plus",
    "comma",
    "hyphen",
    "period",
    "slash",
    "zero",
    "one",
    "two",
    "three",
    "four",
    "five",
    "six",
    "seven",
    "eight",
    "nine",
    "colon",
    "semicolon",
    "less",
    "equal",
    "greater",
    "question",
    "at",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "bracketleft",
    "backslash",
    "bracketright",
    "asciicircum",
    "underscore",
    "quoteleft",
    "a",
    "b",
    "c",
    "d",
    "e",
    "f",
    "g",
    "h",
    "i",
    "j",
    "k",
    "l",
    "m",
    "n",
    "o",
    "p",
    "q",
    "r",
    "s",
    "t",
    "u",
    "v",
    "w",
    "x",
    "y",
    "z",
    "braceleft",
    "bar",
    "braceright",
    "asciitilde",
    "exclamdown",
    "cent",
    "sterling",
    "fraction",
    "yen",
    "florin",
    "section",
    "currency",
    "quotesingle",
    "quotedblleft",
    "guillemotleft",
    "guilsinglleft",
    "guilsinglright",
    "fi",
    "fl",
    "endash",
    "dagger",
    "daggerdbl",
    "periodcentered",
    "paragraph",
    "bullet",
    "quotesinglbase",
    "quotedblbase",
    "quotedblright",
    "guillemotright",
    "ellipsis",
    "perthousand",
    "questiondown",
    "grave",
    "acute",
    "circumflex",
    "tilde",
    "macron",
    "breve",
    "dotaccent",
    "dieresis",
    "ring",
    "cedilla",
    "hungarumlaut",
    "ogonek",
    "caron",
    "emdash",
    "AE",
    "ordfeminine",
    "Lslash",
    "Oslash",
    "OE",
    "ordmasculine",
    "ae",
    "dotlessi",
    "lslash",
    "oslash",
    "oe",
    "germandbls",
    "onesuperior",
    "logicalnot",
    "mu",
    "trademark",
    "Eth",
    "onehalf",
    "plusminus",
    "Thorn",
    "onequarter",
    "divide",
    "brokenbar",
    "degree",
    "thorn",
    "threequarters",
    "twosuperior",
    "registered",
    "minus",
    "eth",
    "multiply",
    "threesuperior",
    "copyright",
    "Aacute",
    "Acircumflex",
    "Adieresis",
    "Agrave",
    "Aring",
    "Atilde",
    "Ccedilla",
    "Eacute",
    "Ecircumflex",
    "Edieresis",
    "Egrave",
    "Iacute",
    "Icircumflex",
    "Idieresis",
    "Igrave",
    "Ntilde",
    "Oacute",
    "Ocircumflex",
    "Odieresis",
    "Ograve",
    "Otilde",
    "Scaron",
    "Uacute",
    "Ucircumflex",
    "Udieresis",
    "Ugrave",
    "Yacute",
    "Ydieresis",
    "Zcaron",
    "aacute",
    "acircumflex",
    "adieresis",
    "agrave",
    "aring",
    "atilde",
    "ccedilla",
    "eacute",
    "ecircumflex",
    "edieresis",
    "egrave",
    "iacute",
    "icircumflex",
    "idieresis",
    "igrave",
    "ntilde",
    "oacute",
    "ocircumflex",
    "odieresis",
    "ograve",
    "otilde",
    "scaron",
    "uacute",
    "ucircumflex",
    "udieresis",
    "ugrave",
    "yacute",
    "ydieresis",
    "zcaron",
    "exclamsmall",
    "Hungarumlautsmall",
    "dollaroldstyle",
    "dollarsuperior",
    "ampersandsmall",
    "Acutesmall",
    "parenleftsuperior",
    "parenrightsuperior",
    "twodotenleader",
    "onedotenleader",
    "zerooldstyle",
    "oneoldstyle",
    "twooldstyle",
    "threeoldstyle",
    "fouroldstyle",
    "fiveoldstyle",
    "sixoldstyle",
    "sevenoldstyle",
    "eightoldstyle",
    "nineoldstyle",
    "commasuperior",
    "threequartersemdash",
    "periodsuperior",
    "questionsmall",
    "asuperior",
    "bsuperior",
    "centsuperior",
    "dsuperior",
    "esuperior",
    "isuperior",
    "lsuperior",
    "msuperior",
    "nsuperior",
    "osuperior",
    "rsuperior",
    "ssuperior",
    "tsuperior",
    "ff",
    "ffi",
    "ffl",
    "parenleftinferior",
    "parenrightinferior",
    "Circumflexsmall",
    "hyphensuperior",
    "Gravesmall",
    "Asmall",
    "Bsmall",
    "Csmall",
    "Dsmall",
    "Esmall",
    "Fsmall",
    "Gsmall",
    "Hsmall",
    "Ismall",
    "Jsmall",
    "Ksmall",
    "Lsmall",
    "Msmall",
    "Nsmall",
    "Osmall",
    "Psmall",
    "Qsmall",
    "Rsmall",
    "Ssmall",
    "Tsmall",
    "Usmall",
    "Vsmall",
    "Wsmall",
    "Xsmall",
    "Ysmall",
    "Zsmall",
    "colonmonetary",
    "onefitted",
    "rupiah",
    "Tildesmall",
    "exclamdownsmall",
    "centoldstyle",
    "Lslashsmall",
    "Scaronsmall",
    "Zcaronsmall",
    "Dieresissmall",
    "Brevesmall",
    "Caronsmall",
    "Dotaccentsmall",
    "Macronsmall",
    "figuredash",
    "hypheninferior",
    "Ogoneksmall",
    "Ringsmall",
    "Cedillasmall",
    "questiondownsmall",
    "oneeighth",
    "threeeighths",
    "fiveeighths",
    "seveneighths",
    "onethird",
    "twothirds",
    "zerosuperior",
    "foursuperior",
    "fivesuperior",
    "sixsuperior",
    "sevensuperior",
    "eightsuperior",
    "ninesuperior",
    "zeroinferior",
    "oneinferior",
    "twoinferior",
    "threeinferior",
    "fourinferior",
    "fiveinferior",
    "sixinferior",
    "seveninferior",
    "eightinferior",
    "nineinferior",
    "centinferior",
    "dollarinferior",
    "periodinferior",
    "commainferior",
    "Agravesmall",
    "Aacutesmall",
    "Acircumflexsmall",
    "Atildesmall",
    "Adieresissmall",
    "Aringsmall",
    "AEsmall",
    "Ccedillasmall",
    "Egravesmall",
    "Eacutesmall",
    "Ecircumflexsmall",
    "Edieresissmall",
    "Igravesmall",
    "Iacutesmall",
    "Icircumflexsmall",
    "Idieresissmall",
    "Ethsmall",
    "Ntildesmall",
    "Ogravesmall",
    "Oacutesmall",
    "Ocircumflexsmall",
    "Otildesmall",
    "Odieresissmall",
    "OEsmall",
    "Oslashsmall",
    "Ugravesmall",
    "Uacutesmall",
    "Ucircumflexsmall",
    "Udieresissmall",
    "Yacutesmall",
    "Thornsmall",
    "Ydieresissmall",
    "001.000",
    "001.001",
    "001.002",
    "001.003",
    "Black",
    "Bold",
    "Book",
    "Light",
    "Medium",
    "Regular",
    "Roman",
    "Semibold",
};
// The predefined Expert and Expert Subset charsets: the SID of each glyph, glyph 0 first.
constexpr std::array<std::uint16_t, 166> kCFFExpertCharset = {
    0,   1,   229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 13,  14,  15,  99,  239, 240, 241, 242, 243,
    244, 245, 246, 247, 248, 27,  28,  249, 250, 251, 252, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262,
    263, 264, 265, 266, 109, 110, 267, 268, 269, 270, 271, 272, 273, 274, 275, 276, 277, 278, 279, 280, 281,
    282, 283, 284, 285, 286, 287, 288, 289, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299, 300, 301, 302,
    303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316, 317, 318, 158, 155, 163, 319, 320,
    321, 322, 323, 324, 325, 326, 150, 164, 169, 327, 328, 329, 330, 331, 332, 333, 334, 335, 336, 337, 338,
    339, 340, 341, 342, 343, 344, 345, 346, 347, 348, 349, 350, 351, 352, 353, 354, 355, 356, 357, 358, 359,
    360, 361, 362, 363, 364, 365, 366, 367, 368, 369, 370, 371, 372, 373, 374, 375, 376, 377, 378,
};
// Glyphs past the end of either table fall back to their own index as SID in SetPredefinedCharset.
constexpr std::array<std::uint16_t, 87> kCFFExpertSubsetCharset = {
    0,   1,   231, 232, 235, 236, 237, 238, 13,  14,  15,  99,  239, 240, 241, 242, 243, 244, 245, 246, 247, 248,
    27,  28,  249, 250, 251, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 109, 110, 267,
    268, 269, 270, 272, 300, 301, 302, 305, 314, 315, 158, 155, 163, 320, 321, 322, 323, 324, 325, 326, 150, 164,
    169, 327, 328, 329, 330, 331, 332, 333, 334, 335, 336, 337, 338, 339, 340, 341, 342, 343, 344, 345, 346,
};

// The CFF format's own limits: 48 operands, 33 transient slots, 10 nested subroutine calls.
constexpr std::size_t kCffMaxOperands = 48;
constexpr int kCffTransientCount = 33;
constexpr int kCffMaxCallDepth = 10;
// Stem counts are capped here, so a hint mask never spans more than 12 bytes.
constexpr int kCffMaxStems = 96;
// Charstring bytes interpreted per glyph: the call limit alone lets subroutines that call each
// other many times multiply the work beyond any bound.
constexpr std::int64_t kCffMaxSteps = std::int64_t{1} << 18;

// The layout is a 2-byte count, a 1-byte offset size, count + 1 offsets, then the object data. The
// offsets count from 1 at the byte before the data, hence the minus 1 in dataBase. Example: count
// 2 and offSize 1 at offset 0 put the offsets at 3..5 and dataBase at 5, so offset 1 is data byte
// 6.
CffIndex CffReadIndex(const CffBytes& bytes, std::int64_t offset) {
    CffIndex index;
    index.End = bytes.Size();
    const auto count = bytes.Unsigned(offset, 2);
    if (!count) return index;
    // An empty INDEX is only its count, with no offset size or offsets.
    if (*count == 0) {
        index.End = offset + 2;
        return index;
    }
    const auto offSize = bytes.Unsigned(offset + 2, 1);
    if (!offSize || *offSize < 1 || *offSize > 4) return index;
    const std::int64_t offsetsStart = offset + 3;
    const std::int64_t dataBase = offsetsStart + (std::int64_t{*count} + 1) * *offSize - 1;
    // All count + 1 offsets must be readable before any is read, so the dereference in
    // objectOffset cannot fail.
    if (!bytes.Fits(offsetsStart, dataBase + 1 - offsetsStart)) return index;
    auto objectOffset = [&](std::int64_t i) {
        return std::int64_t{*bytes.Unsigned(offsetsStart + i * *offSize, static_cast<int>(*offSize))};
    };
    index.Items.resize(*count);
    // usedEnd starts at 1, the smallest valid offset, and moves to each accepted object's end. Any
    // object starting before it, whether overlapping or going back, is dropped and left empty.
    std::int64_t usedEnd = 1;
    for (std::int64_t i = 0; i < *count; ++i) {
        const std::int64_t first = objectOffset(i), next = objectOffset(i + 1);
        // Example: offsets 1, 5, 3, 9 keep object 0 as 1..5. Object 1 is dropped because it ends
        // before it starts. Object 2 spans 3..9 but starts before usedEnd 5, so it is dropped too.
        if (first < usedEnd || next < first || !bytes.Fits(dataBase + first, next - first)) continue;
        index.Items[static_cast<std::size_t>(i)] = bytes.Slice(dataBase + first, next - first);
        usedEnd = next;
    }
    const std::int64_t last = objectOffset(*count);
    // The end follows the last offset even when objects were dropped, and stays at the data size
    // when that offset points outside.
    if (bytes.Fits(dataBase + last, 0)) index.End = dataBase + last;
    return index;
}

// A standard string, or a view into the program's String INDEX.
std::string_view CffStringForSID(std::int64_t sid, const CffIndex& strings) {
    // SIDs below 391 name standard strings, and higher ones index the String INDEX from 0.
    // Example: SID 393 names the program's third string.
    if (sid >= 0 && sid < static_cast<std::int64_t>(kCFFStandardStrings.size()))
        return kCFFStandardStrings[static_cast<std::size_t>(sid)];
    const std::int64_t custom = sid - static_cast<std::int64_t>(kCFFStandardStrings.size());
    if (custom >= 0 && custom < static_cast<std::int64_t>(strings.Items.size()))
        return strings.Items[static_cast<std::size_t>(custom)];
    // A negative SID or one past both lists gives an empty name.
    return {};
}

// The SID of a glyph name among the standard strings, or -1.
int CffStandardSID(std::string_view name) {
    // A linear search over the 391 names, run once per code when the standard encoding is first
    // built.
    for (std::size_t i = 0; i < kCFFStandardStrings.size(); ++i)
        if (kCFFStandardStrings[i] == name) return static_cast<int>(i);
    return -1;
}

// The names of the standard encoding that are standard strings, ".notdef" elsewhere: the
// built-in encoding of every CFF font that names no other. Worked out once.
const std::array<std::string, 256>& CffStandardEncoding() {
    // The lambda runs only on first use; a function-local static is initialised once even across
    // threads.
    static const std::array<std::string, 256> encoding = [] {
        TGlyphNames names;
        GetEncodingGlyphNames(kStandardEncoding, names);
        std::array<std::string, 256> standard;
        for (std::size_t code = 0; code < standard.size(); ++code)
            standard[code] = CffStandardSID(names[code]) > 0 ? names[code] : ".notdef";
        return standard;
    }();
    return encoding;
}

// A number as the object parser reads it back: plain decimals, never an exponent.
std::string CffNumberText(double value) {
    return FloatToPDFStr(9, value);
}

std::int64_t CffTruncate(double value) {
    // Non-finite values give 0, and others are clamped to plus or minus 9e15 before the cast, so
    // the result always fits int64.
    if (!std::isfinite(value)) return 0;
    return static_cast<std::int64_t>(std::clamp(std::trunc(value), -9.0e15, 9.0e15));
}

// A DICT real: its nibbles spelt out, then read as a double so that an exponent comes out as
// plain decimals.
double CffReadReal(std::string_view data, std::size_t& pos) {
    static constexpr std::string_view kNibbles[16] = {"0", "1", "2", "3", "4",  "5", "6", "7",
                                                      "8", "9", ".", "E", "E-", "",  "-", ""};
    // Example: bytes A2 5F spell ".25", read as 0.25; the 15 in the last byte's low nibble ends
    // the number.
    std::string text;
    while (pos < data.size()) {
        const auto byte = static_cast<std::uint8_t>(data[pos++]);
        text += kNibbles[byte >> 4];
        text += kNibbles[byte & 15];
        // Only a terminating low nibble stops the loop; otherwise reading goes on to the end of
        // the data.
        if ((byte & 15) == 15) break;
        if (text.size() > 64) text.resize(64);  // longer mantissas add nothing a double keeps
    }
    double value = 0;
    const char* first = text.data();
    if (!text.empty() && text.front() == '.') {
        text.insert(text.begin(), '0');
        first = text.data();
    }
    const auto result = std::from_chars(first, text.data() + text.size(), value);
    // Text that does not parse, such as an empty real or a lone minus, reads as 0, as does a value
    // beyond double range.
    if (result.ec != std::errc() || !std::isfinite(value)) return 0;
    return value;
}

// How an operator turns the operands before it into a value: Single takes the last one, String
// takes the last one as a SID, Array takes all of them, and Private takes the last two.
enum class CffEntryKind { Single, Array, String, Private };

// Maps one DICT operator to the PDF key it is written under and the way its operands are written.
struct CffDictEntry {
    int Operator;  // 1200 + b1 for the escaped operators
    std::string_view Key;
    CffEntryKind Kind;
};

// The 1200-based operators are the escaped ones. An operator missing from this table is skipped
// without taking any operands, so they stay for the next known operator.
constexpr CffDictEntry kCffTopDictEntries[] = {
    {0, "version", CffEntryKind::String},
    {1, "Notice", CffEntryKind::String},
    {2, "FullName", CffEntryKind::String},
    {3, "FamilyName", CffEntryKind::String},
    {4, "Weight", CffEntryKind::String},
    {5, "FontBBox", CffEntryKind::Array},
    {1200, "Copyright", CffEntryKind::String},
    {1201, "isFixedPitch", CffEntryKind::Single},
    {1202, "ItalicAngle", CffEntryKind::Single},
    {1203, "UnderlinePosition", CffEntryKind::Single},
    {1204, "UnderlineThickness", CffEntryKind::Single},
    {1205, "PaintType", CffEntryKind::Single},
    {1206, "CharstringType", CffEntryKind::Single},
    {1207, "FontMatrix", CffEntryKind::Array},
    {1208, "StrokeWidth", CffEntryKind::Single},
    {1220, "SyntheticBase", CffEntryKind::Single},
    {1221, "PostScript", CffEntryKind::String},
    {1222, "BaseFontName", CffEntryKind::String},
    {1223, "BaseFontBlend", CffEntryKind::Array},
    {1230, "ROS", CffEntryKind::Array},
    {1231, "CIDFontVersion", CffEntryKind::Single},
    {1232, "CIDFontRevision", CffEntryKind::Single},
    {1233, "CIDFontType", CffEntryKind::Single},
    {1234, "CIDCount", CffEntryKind::Single},
    {1235, "UIDBase", CffEntryKind::Single},
    {1236, "FDArray", CffEntryKind::Single},
    {1237, "FDSelect", CffEntryKind::Single},
    {1238, "FontName", CffEntryKind::String},
    {13, "UniqueID", CffEntryKind::Single},
    {14, "XUID", CffEntryKind::Array},
    {15, "charset", CffEntryKind::Single},
    {16, "Encoding", CffEntryKind::Single},
    {17, "CharStrings", CffEntryKind::Single},
    {18, "Private", CffEntryKind::Private},
};

// Subrs is an offset from the Private DICT's own start; ReadSubrs adds the DICT's offset to it.
constexpr CffDictEntry kCffPrivateDictEntries[] = {
    {6, "BlueValues", CffEntryKind::Array},
    {7, "OtherBlues", CffEntryKind::Array},
    {8, "FamilyBlues", CffEntryKind::Array},
    {9, "FamilyOtherBlues", CffEntryKind::Array},
    {10, "StdHW", CffEntryKind::Single},
    {11, "StdVW", CffEntryKind::Single},
    {1209, "BlueScale", CffEntryKind::Single},
    {1210, "BlueShift", CffEntryKind::Single},
    {1211, "BlueFuzz", CffEntryKind::Single},
    {1212, "StemSnapH", CffEntryKind::Array},
    {1213, "StemSnapV", CffEntryKind::Array},
    {1214, "ForceBold", CffEntryKind::Single},
    {1217, "LanguageGroup", CffEntryKind::Single},
    {1218, "ExpansionFactor", CffEntryKind::Single},
    {1219, "initialRandomSeed", CffEntryKind::Single},
    {19, "Subrs", CffEntryKind::Single},
    {20, "defaultWidthX", CffEntryKind::Single},
    {21, "nominalWidthX", CffEntryKind::Single},
};

// A PDF literal string: "(", ")" and "\" escaped, so that the text cannot end it early.
std::string CffLiteralString(std::string_view bytes) {
    // Example: the bytes a(b become the text (a\(b).
    std::string text = "(";
    for (char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') text += '\\';
        text += c;
    }
    return text + ")";
}

// Consumes the operands the entry's kind takes and writes "/Key value ". A missing operand writes
// 0, or for a String entry the empty string that SID -1 gives.
void CffAppendEntry(std::string& text, const CffDictEntry& entry, std::vector<double>& operands,
                    const CffIndex& strings) {
    text += '/';
    text += entry.Key;
    switch (entry.Kind) {
        case CffEntryKind::Single:
            text += ' ';
            // Only the last operand is taken, so any earlier ones stay on the list for the next
            // operator.
            text += CffNumberText(operands.empty() ? 0 : operands.back());
            if (!operands.empty()) operands.pop_back();
            break;
        case CffEntryKind::String:
            text += ' ';
            text += CffLiteralString(CffStringForSID(operands.empty() ? -1 : CffTruncate(operands.back()), strings));
            if (!operands.empty()) operands.pop_back();
            break;
        case CffEntryKind::Array:
            text += " [";
            for (double value : operands) text += ' ' + CffNumberText(value);
            text += " ]";
            // An Array entry takes every operand gathered since the last operator, so all of them
            // must belong to it.
            operands.clear();
            break;
        case CffEntryKind::Private: {
            // Written offset first: the DICT gives the size first and the offset last.
            text += " [";
            const std::size_t taken = std::min<std::size_t>(operands.size(), 2);
            // Example: operands 40 900 (size, then offset) are written as " [ 900 40 ]", offset
            // first, the order ReadPrivateDict reads.
            for (std::size_t i = 0; i < taken; ++i) text += ' ' + CffNumberText(operands[operands.size() - 1 - i]);
            operands.resize(operands.size() - taken);
            text += " ]";
            break;
        }
    }
    text += ' ';
}

// A CFF DICT as PDF dictionary text, keyed by the table's names.
std::string CFFDictToText(std::string_view data, bool privateDict, const CffIndex& strings) {
    const std::span<const CffDictEntry> table = privateDict ? std::span<const CffDictEntry>(kCffPrivateDictEntries)
                                                            : std::span<const CffDictEntry>(kCffTopDictEntries);
    const CffBytes bytes(data);
    std::vector<double> operands;
    // Operands past the format's limit of 48 are dropped rather than stored.
    auto push = [&](double value) {
        if (operands.size() < kCffMaxOperands) operands.push_back(value);
    };
    std::string text = "<< ";
    std::size_t pos = 0;
    // The operand encodings: 28 and 29 are 16- and 32-bit signed integers, 30 is a real, 32..246
    // take one byte and 247..254 take two. Bytes 0..21 are operators, 12 escaping a second byte,
    // and any other byte is skipped.
    while (pos < data.size()) {
        const auto b0 = static_cast<std::uint8_t>(data[pos]);
        const auto at = static_cast<std::int64_t>(pos);
        if (b0 == 28) {
            const auto value = bytes.Unsigned(at + 1, 2);
            pos += 3;
            // A truncated number still moves pos past where its bytes would end, so the loop ends,
            // and nothing is pushed.
            if (value) push(static_cast<std::int16_t>(*value));
        } else if (b0 == 29) {
            const auto value = bytes.Unsigned(at + 1, 4);
            pos += 5;
            if (value) push(static_cast<std::int32_t>(*value));
        } else if (b0 == 30) {
            ++pos;
            push(CffReadReal(data, pos));
        } else if (b0 >= 32 && b0 <= 246) {
            ++pos;
            // Example: byte 139 pushes 0 and byte 32 pushes -107.
            push(b0 - 139);
        } else if (b0 >= 247 && b0 <= 254) {
            const auto b1 = bytes.Unsigned(at + 1, 1);
            pos += 2;
            if (!b1) continue;
            // Example: bytes 247 0 give 108, 251 0 give -108, and 254 255 give -1131.
            push(b0 <= 250 ? (b0 - 247) * 256 + int(*b1) + 108 : -(b0 - 251) * 256 - int(*b1) - 108);
        } else if (b0 <= 21) {
            int op = b0;
            ++pos;
            if (b0 == 12) {
                // A trailing escape byte with no second byte ends the DICT.
                if (pos >= data.size()) break;
                op = 1200 + static_cast<std::uint8_t>(data[pos++]);
            }
            // Each operator is looked up by a linear scan of the chosen table, and the first match
            // is written.
            for (const CffDictEntry& entry : table)
                if (entry.Operator == op) {
                    CffAppendEntry(text, entry, operands, strings);
                    break;
                }
        } else {
            ++pos;
        }
    }
    // Unconsumed operands after the last operator are not written.
    return text + ">>";
}

const TPDFNumeric* CffNumberEntry(const TPDFDictionary& dict, std::string_view key) {
    return AsNumber(dict.GetValue(key));
}

// The bias a Type 2 charstring adds to a subroutine number, chosen by the INDEX size. Example:
// with 500 subroutines the bias is 107, so callsubr -107 reaches subroutine 0.
int CffSubrBias(int count) {
    return count < 1240 ? 107 : count < 33900 ? 1131 : 32768;
}

std::string CffNumber(double value) {
    std::string text;
    AppendGlyphCommandNumber(text, value);
    return text;
}

}  // namespace

// An operand as its number text holds it, with at most six fraction digits: arithmetic goes on
// from the value written, a fixed-point 1/65536 being 0.000015.
double CffOperandValue(double value) {
    if (!std::isfinite(value)) return 0;
    // Whole values skip the round trip through text and are kept exactly.
    if (value == std::trunc(value)) return value;
    const std::string text = FloatToPDFStr(6, value);
    double written = 0;
    // If the text does not parse, written stays 0.
    std::from_chars(text.data(), text.data() + text.size(), written);
    return written;
}

// Reads one CFF font into the decoder's lists.
struct TPDFType1Decoder::CFFLoader {
    TPDFType1Decoder& Decoder;
    CffBytes Bytes;
    // Read in Load before any DICT is parsed, because String entries and charset names look SIDs
    // up in it.
    CffIndex Strings;

    // A DICT is spelt out as PDF dictionary text and handed to the PDF object parser, so its
    // entries are read back with the same accessors as PDF objects.
    TPDFDictionary* ParseDict(std::string_view data, bool privateDict) {
        return AsDictionary(ParseObject(*Decoder.structure_, CFFDictToText(data, privateDict, Strings)));
    }

    void Load() {
        // Header byte 2 holds the header size. It is taken as at least 4, so the Name INDEX never
        // starts among the fixed header bytes.
        const auto headerSize = Bytes.Unsigned(2, 1);
        if (!headerSize) return;
        // The Name, Top DICT, String and Global Subr INDEXes follow one another, each starting at
        // the previous one's End.
        const CffIndex names = CffReadIndex(Bytes, std::max<std::int64_t>(4, *headerSize));
        const CffIndex topDicts = CffReadIndex(Bytes, names.End);
        Strings = CffReadIndex(Bytes, topDicts.End);
        CffIndex globalSubrs = CffReadIndex(Bytes, Strings.End);
        Decoder.globalSubroutines_.Assign(std::move(globalSubrs.Items));
        // Several fonts in one CFF: the last one's data prevails, so only that one is loaded.
        TPDFDictionary* topDict = nullptr;
        for (std::string_view dictBytes : topDicts.Items)
            if (TPDFDictionary* parsed = ParseDict(dictBytes, false)) topDict = parsed;
        if (topDict) LoadFont(*topDict);
    }

    void LoadFont(const TPDFDictionary& topDict) {
        // A ROS entry makes the font CID-keyed. That turns the glyph names into CID:n and turns on
        // the reading of FDSelect and the FDArray.
        Decoder.cidKeyed_ = topDict.GetValue("ROS") != nullptr;
        Decoder.SetFontMatrix(topDict);
        // The scale is a CFF program's alone: a Type 1 program's is 1.
        Decoder.scale_ = ScaleOfFontMatrix(topDict);
        // Every per-font list is emptied before reading, so a font loaded over another keeps none
        // of its glyphs, subroutines or widths.
        Decoder.glyphNames_.Clear();
        Decoder.charStrings_.Clear();
        Decoder.localSubroutines_.Clear();
        Decoder.perDictSubroutines_.clear();
        Decoder.fontDictPlacements_.clear();
        Decoder.fontDictWidths_.clear();
        Decoder.privateWidths_ = {};
        Decoder.shapeFontDicts_.clear();
        Decoder.fontDictSelect_.clear();
        Decoder.cidNames_.clear();
        CffIndex charStrings;
        if (const TPDFNumeric* offset = CffNumberEntry(topDict, "CharStrings"))
            charStrings = CffReadIndex(Bytes, CffTruncate(offset->GetValue()));
        // The charset and the encoding are both read against the charstrings, so they are read
        // only when there are charstrings.
        if (!charStrings.Items.empty()) {
            LoadCharset(topDict, charStrings);
            LoadEncoding(topDict);
        }
        Decoder.fontKind_ = 2;
        // Font dicts are read after the charset, because ReadFDSelect sizes its table by the glyph
        // count the charset produced.
        if (Decoder.cidKeyed_) LoadFontDicts(topDict);
        std::int64_t privateOffset = 0;
        // Read from the Top DICT for any font; its subroutines and widths are what a glyph falls
        // back to when it has no font dict of its own.
        if (TPDFDictionary* privateDict = ReadPrivateDict(topDict, privateOffset)) {
            ReadSubrs(*privateDict, privateOffset, Decoder.localSubroutines_);
            Decoder.privateWidths_ = ReadWidths(*privateDict);
        }
    }

    // Entries that are absent keep CffWidths' own defaults.
    static TPDFType1Decoder::CffWidths ReadWidths(const TPDFDictionary& privateDict) {
        TPDFType1Decoder::CffWidths widths;
        if (const TPDFNumeric* value = CffNumberEntry(privateDict, "defaultWidthX")) widths.Default = value->GetValue();
        if (const TPDFNumeric* value = CffNumberEntry(privateDict, "nominalWidthX")) widths.Nominal = value->GetValue();
        return widths;
    }

    // Takes the charstrings over from their INDEX.
    void LoadCharset(const TPDFDictionary& topDict, CffIndex& charStrings) {
        const TPDFNumeric* charset = CffNumberEntry(topDict, "charset");
        // Values below 3, negative ones included, name predefined charsets; larger values are
        // offsets into the data.
        const std::int64_t value = charset ? CffTruncate(charset->GetValue()) : 0;
        if (value < 3)
            SetPredefinedCharset(value, charStrings);
        else
            ReadCharset(value, charStrings);
    }

    // Glyph 0 is listed in every predefined charset, as ".notdef" without outline, so that
    // list positions stay glyph indices.
    void SetPredefinedCharset(std::int64_t charset, CffIndex& charStrings) {
        // Charset 0 uses no table, so each glyph's SID is its own index. Example: glyph 5 under
        // charset 0 gets SID 5, "dollar".
        const std::span<const std::uint16_t> sids = charset == 1 ? std::span<const std::uint16_t>(kCFFExpertCharset)
                                                    : charset == 2
                                                        ? std::span<const std::uint16_t>(kCFFExpertSubsetCharset)
                                                        : std::span<const std::uint16_t>();
        Decoder.glyphNames_.Reserve(charStrings.Items.size());
        Decoder.glyphNames_.Add(".notdef");
        for (std::size_t i = 1; i < charStrings.Items.size(); ++i) {
            const std::int64_t sid = i < sids.size() ? sids[i] : static_cast<std::int64_t>(i);
            Decoder.glyphNames_.Add(CffStringForSID(sid, Strings));
        }
        // Glyph 0's charstring is emptied, so .notdef draws nothing; LoadFont calls this only with
        // charstrings, so front() exists.
        charStrings.Items.front() = {};
        Decoder.charStrings_.Assign(std::move(charStrings.Items));
    }

    void ReadCharset(std::int64_t offset, CffIndex& charStrings) {
        const std::size_t glyphCount = charStrings.Items.size();
        // Glyph 0 is not in the charset data and keeps value 0, as does any glyph the data does
        // not reach.
        std::vector<std::uint32_t> values(glyphCount, 0);
        const auto format = Bytes.Unsigned(offset, 1);
        std::int64_t pos = offset + 1;
        std::size_t glyph = 1;
        if (format == 0u) {
            for (; glyph < glyphCount; ++glyph, pos += 2) {
                const auto value = Bytes.Unsigned(pos, 2);
                if (!value) break;
                values[glyph] = *value;
            }
        } else if (format == 1u || format == 2u) {
            // Formats 1 and 2 hold ranges: a first SID and a count of further SIDs, one byte wide
            // in format 1 and two in format 2. Example: the range (100, 2) gives the next three
            // glyphs SIDs 100, 101 and 102.
            const int countWidth = *format == 1 ? 1 : 2;
            while (glyph < glyphCount) {
                const auto first = Bytes.Unsigned(pos, 2);
                const auto left = Bytes.Unsigned(pos + 2, countWidth);
                if (!first || !left) break;
                pos += 2 + countWidth;
                // The glyph bound keeps a range from writing past the glyph count, and a truncated
                // record ends the reading.
                for (std::uint32_t k = 0; k <= *left && glyph < glyphCount; ++k) values[glyph++] = *first + k;
            }
        }
        Decoder.glyphNames_.Reserve(glyphCount);
        // In a CID-keyed font the charset values are CIDs rather than SIDs.
        if (Decoder.cidKeyed_) WriteCIDNames(values);
        std::size_t cidName = 0;
        for (std::size_t i = 0; i < glyphCount; ++i) {
            if (Decoder.cidKeyed_) {
                // There is one line-fed name per glyph, since the names were written from values
                // of glyphCount entries, so find always lands on a line feed.
                const std::size_t end = Decoder.cidNames_.find('\n', cidName);
                Decoder.glyphNames_.Add(std::string_view(Decoder.cidNames_).substr(cidName, end - cidName));
                cidName = end + 1;
            } else {
                Decoder.glyphNames_.Add(CffStringForSID(values[i], Strings));
            }
        }
        Decoder.charStrings_.Assign(std::move(charStrings.Items));
    }

    // The names "CID:n" of a CID-keyed font's glyphs, each ended by a line feed, written in full
    // before the names view them.
    void WriteCIDNames(const std::vector<std::uint32_t>& cids) {
        constexpr std::size_t kLongestName = 16;  // "CID:", ten digits and the line feed
        Decoder.cidNames_.reserve(cids.size() * kLongestName);
        for (const std::uint32_t cid : cids) {
            Decoder.cidNames_ += "CID:";
            Decoder.cidNames_ += std::to_string(cid);
            Decoder.cidNames_ += '\n';
        }
    }

    void LoadEncoding(const TPDFDictionary& topDict) {
        const TPDFNumeric* encoding = CffNumberEntry(topDict, "Encoding");
        // Encoding 0 is the standard encoding, 1 leaves encoding_ as it was, and larger values are
        // offsets into the data.
        const std::int64_t value = encoding ? CffTruncate(encoding->GetValue()) : 0;
        if (value == 0)
            SetStandardEncoding();
        else if (value > 1)
            ReadEncoding(value);
    }

    void SetStandardEncoding() { Decoder.encoding_ = CffStandardEncoding(); }

    void SetEncodingCode(std::uint32_t code, std::int64_t glyph) {
        // Codes past 255 and glyphs past the name list are ignored.
        if (code <= 255 && glyph < Decoder.glyphNames_.GetCount())
            Decoder.encoding_[code] = Decoder.glyphNames_.Get(static_cast<int>(glyph));
    }

    // The format byte's high bit tells that supplements follow the codes: more codes, each for
    // the glyph of a string (read without the bit, the format was unknown and no code drew).
    void ReadEncoding(std::int64_t offset) {
        // Every code the data does not reach stays .notdef.
        Decoder.encoding_.fill(".notdef");
        constexpr std::uint32_t kSupplementFlag = 0x80;
        const auto formatByte = Bytes.Unsigned(offset, 1);
        const auto count = Bytes.Unsigned(offset + 1, 1);
        if (!formatByte || !count) return;
        const std::uint32_t format = *formatByte & ~kSupplementFlag;
        std::int64_t end = offset + 2;
        // Format 0 is a count, then one code per glyph from glyph 1 on. Example: count 2 with
        // codes 65 and 66 maps code 65 to glyph 1 and code 66 to glyph 2.
        if (format == 0) {
            for (std::uint32_t j = 1; j <= *count; ++j)
                if (const auto code = Bytes.Unsigned(offset + 1 + j, 1)) SetEncodingCode(*code, j);
            end += *count;
        } else if (format == 1) {
            // Format 1 holds ranges of a first code and a count of further codes, given to
            // consecutive glyphs from glyph 1 on.
            std::int64_t glyph = 1;
            for (std::uint32_t r = 0; r < *count; ++r) {
                const auto first = Bytes.Unsigned(offset + 2 + r * 2, 1);
                const auto left = Bytes.Unsigned(offset + 3 + r * 2, 1);
                if (!first || !left) break;
                for (std::uint32_t k = 0; k <= *left; ++k) SetEncodingCode(*first + k, glyph++);
            }
            // The supplements start after the whole code list, even when reading it stopped early.
            end += 2 * std::int64_t{*count};
        } else {
            return;
        }
        // Only formats 0 and 1 reach this point, so supplements after an unknown format are never
        // read.
        if (*formatByte & kSupplementFlag) ReadEncodingSupplements(end);
    }

    // A count, then a code and the SID of its glyph's name for each.
    void ReadEncodingSupplements(std::int64_t offset) {
        const auto count = Bytes.Unsigned(offset, 1);
        if (!count) return;
        for (std::uint32_t i = 0; i < *count; ++i) {
            const auto code = Bytes.Unsigned(offset + 1 + 3 * std::int64_t{i}, 1);
            const auto sid = Bytes.Unsigned(offset + 2 + 3 * std::int64_t{i}, 2);
            if (!code || !sid) return;
            const std::string_view name = CffStringForSID(*sid, Strings);
            // A supplement is kept only when a glyph of that name exists; a one-byte code always
            // indexes within the 256 entries.
            if (Decoder.glyphNames_.IndexOf(name) >= 0) Decoder.encoding_[*code] = std::string(name);
        }
    }

    void LoadFontDicts(const TPDFDictionary& topDict) {
        // Read before the FDArray, so that the selections past the array's end can be reset below.
        if (const TPDFNumeric* offset = CffNumberEntry(topDict, "FDSelect"))
            ReadFDSelect(CffTruncate(offset->GetValue()));
        CffIndex fontDicts;
        if (const TPDFNumeric* offset = CffNumberEntry(topDict, "FDArray"))
            fontDicts = CffReadIndex(Bytes, CffTruncate(offset->GetValue()));
        // Both lists are indexed by font dict, and a dict that fails to parse leaves its slot
        // empty.
        Decoder.perDictSubroutines_.resize(fontDicts.Items.size());
        Decoder.fontDictWidths_.assign(fontDicts.Items.size(), {});
        for (std::size_t i = 0; i < fontDicts.Items.size(); ++i) {
            std::int64_t privateOffset = 0;
            TPDFDictionary* fontDict = ParseDict(fontDicts.Items[i], false);
            if (!fontDict) continue;
            Decoder.SetFontDictMatrix(i, topDict, *fontDict);
            if (TPDFDictionary* privateDict = ReadPrivateDict(*fontDict, privateOffset)) {
                ReadSubrs(*privateDict, privateOffset, Decoder.perDictSubroutines_[i]);
                Decoder.fontDictWidths_[i] = ReadWidths(*privateDict);
            }
        }
        // A glyph whose font dict is not in the FDArray gets no local subroutines.
        const auto dictCount = static_cast<std::int32_t>(fontDicts.Items.size());
        for (std::int32_t& entry : Decoder.fontDictSelect_)
            if (entry >= dictCount) entry = -1;
    }

    void ReadFDSelect(std::int64_t offset) {
        const std::size_t glyphCount = static_cast<std::size_t>(Decoder.glyphNames_.GetCount());
        // Glyphs the FDSelect data does not cover stay on font dict 0.
        Decoder.fontDictSelect_.assign(glyphCount, 0);
        const auto format = Bytes.Unsigned(offset, 1);
        // Format 0 holds one font-dict byte per glyph.
        if (format == 0u) {
            for (std::size_t glyph = 0; glyph < glyphCount; ++glyph)
                if (const auto fd = Bytes.Unsigned(offset + 1 + static_cast<std::int64_t>(glyph), 1))
                    Decoder.fontDictSelect_[glyph] = static_cast<std::int32_t>(*fd);
        } else if (format == 3u) {
            // Format 3 holds ranges of a first glyph and a font dict, each ending where the next
            // first glyph begins; a sentinel follows the last range. Example: records (0, 1) and
            // (10, 0) with sentinel 20 give glyphs 0 to 9 dict 1 and glyphs 10 to 19 dict 0.
            const auto rangeCount = Bytes.Unsigned(offset + 1, 2);
            if (!rangeCount) return;
            for (std::int64_t r = 0; r < *rangeCount; ++r) {
                const std::int64_t record = offset + 3 + r * 3;
                const auto first = Bytes.Unsigned(record, 2);
                const auto fd = Bytes.Unsigned(record + 2, 1);
                const auto next = Bytes.Unsigned(record + 3, 2);
                if (!first || !fd || !next) break;
                for (std::uint32_t glyph = *first; glyph < *next && glyph < glyphCount; ++glyph)
                    Decoder.fontDictSelect_[glyph] = static_cast<std::int32_t>(*fd);
            }
        }
    }

    // The dictionary's Private DICT, when its [offset size] fits the data.
    TPDFDictionary* ReadPrivateDict(const TPDFDictionary& dict, std::int64_t& privateOffset) {
        const TPDFArray* entry = AsArray(dict.GetValue("Private"));
        if (!entry || entry->GetCount() != 2) return nullptr;
        const TPDFNumeric* offset = AsNumber(entry->GetItem(0));
        const TPDFNumeric* size = AsNumber(entry->GetItem(1));
        if (!offset || !size) return nullptr;
        const std::int64_t start = CffTruncate(offset->GetValue());
        const std::int64_t length = CffTruncate(size->GetValue());
        // The Private DICT must have a positive size and lie wholly within the data.
        if (length <= 0 || !Bytes.Fits(start, length)) return nullptr;
        privateOffset = start;
        return ParseDict(Bytes.Slice(start, length), true);
    }

    void ReadSubrs(const TPDFDictionary& privateDict, std::int64_t privateOffset, TPDFStringViews& subrs) {
        const TPDFNumeric* subrsOffset = CffNumberEntry(privateDict, "Subrs");
        if (!subrsOffset) return;
        // Subrs is relative to the Private DICT's start, so the DICT's offset is added.
        const std::int64_t offset = privateOffset + CffTruncate(subrsOffset->GetValue());
        // An offset exactly at the data's end passes, and the INDEX read there comes out empty.
        if (!Bytes.Fits(offset, 0)) return;
        subrs.Assign(CffReadIndex(Bytes, offset).Items);
    }
};

bool TPDFType1Decoder::LoadFontFile3(TPDFStream* fontFile) {
    if (!fontFile) return false;
    TStringStream stream(GetDecodedData(*fontFile));
    return LoadCFF(stream);
}

bool TPDFType1Decoder::LoadCFF(TStream& stream) {
    // The stream is read into a shared string, which then owns the bytes that the lists view.
    auto font = std::make_shared<const std::string>(stream.ReadToEnd());
    return LoadCFF(*font, font);
}

bool TPDFType1Decoder::LoadCFF(std::string_view font, std::shared_ptr<const void> owner) {
    // Data that does not begin with OTTO is taken as a bare CFF program.
    if (font.substr(0, 4) != "OTTO") return LoadCFFTable(font, std::move(owner));
    // The table directory is read by the TrueType parser; the CFF data runs from the table's
    // offset on (its own offsets are relative to that start).
    TPDFTrueTypeParser parser;
    parser.LoadFromView(font, std::move(owner));
    const std::int64_t offset = parser.CFFTableOffset();
    // A zero offset is taken as no CFF table; false is returned before any list is cleared.
    if (offset == 0) return false;
    // The table's own offsets count from the table's start, so the view begins there, and the
    // parser's owner keeps the bytes alive.
    return LoadCFFTable(parser.Data().substr(static_cast<std::size_t>(offset)), parser.DataOwner());
}

bool TPDFType1Decoder::LoadCFFTable(std::string_view cff) {
    // The view is copied into a string of its own, so the caller's bytes need not outlive the
    // font.
    auto owned = std::make_shared<const std::string>(cff);
    return LoadCFFTable(*owned, owned);
}

bool TPDFType1Decoder::LoadCFFTable(std::string_view cff, std::shared_ptr<const void> owner) {
    // The lists view the program they were read from: they go before it does.
    glyphNames_.Clear();
    charStrings_.Clear();
    localSubroutines_.Clear();
    globalSubroutines_.Clear();
    perDictSubroutines_.clear();
    program_ = cff;
    programOwner_ = std::move(owner);
    structure_->DecimalPlaces = 8;
    // Always reports success; a damaged program leaves the lists empty or partly filled.
    CFFLoader{*this, CffBytes(program_), {}}.Load();
    return true;
}

// Translates one glyph's Type 2 charstring, with its subroutines and an accented glyph's two
// parts, into the glyph command text.
class TPDFType1Decoder::Type2Translator {
public:
    explicit Type2Translator(TPDFType1Decoder& decoder) : decoder_(decoder) {}

    void TranslateGlyph(std::string_view charString) { Translate(charString); }
    // The width operand the charstring gave (added to nominalWidthX), none when it gave none.
    std::optional<double> Width() const { return width_; }

private:
    struct Level {
        // Each Translate call, for the glyph itself or for a subroutine, has its own Level. The
        // width therefore may be taken once at each level, while width_ keeps only the first width
        // found.
        bool WidthPending = true;
    };

    TPDFType1Decoder& decoder_;
    // The operand stack is shared across subroutine calls, which read and leave operands on it.
    std::vector<double> stack_;
    // Slots for the put and get operators, zero at the start of each glyph.
    std::array<double, kCffTransientCount> transient_{};
    // Stems count per charstring, subroutines included: a hint mask's length depends on all
    // stems declared before it. The format allows 96.
    int stems_ = 0;
    // callDepth_ bounds how deep subroutines nest. stepsLeft_ is shared by the glyph, its
    // subroutines and any accent parts, and is never refilled.
    int callDepth_ = 0;
    std::int64_t stepsLeft_ = kCffMaxSteps;
    bool seacAllowed_ = true;
    // The fixed seed makes the random operator give the same sequence for every translation.
    std::uint32_t randomState_ = 0x2545F491u;
    std::optional<double> width_;

    void Emit(std::string command) { decoder_.commandList_.Add(std::move(command)); }

    // Writes word(arg,...), followed by the tag after a space when one is given; the tag marks
    // which Type 2 operator a curve or line came from.
    void EmitCommand(std::string_view word, std::initializer_list<double> args, std::string_view tag = {}) {
        std::string& text = decoder_.commandList_.NewItem();
        text += word;
        text += '(';
        bool first = true;
        for (double value : args) {
            if (!first) text += ',';
            AppendGlyphCommandNumber(text, value);
            first = false;
        }
        text += ')';
        if (!tag.empty()) {
            text += ' ';
            text += tag;
        }
    }

    // A missing operand reads as 0, so a short stack never reads out of bounds.
    double Arg(std::size_t i) const { return i < stack_.size() ? stack_[i] : 0; }

    void Push(double value) {
        // Each pushed value goes through CffOperandValue, so arithmetic continues from the value
        // as written.
        if (stack_.size() < kCffMaxOperands) stack_.push_back(CffOperandValue(value));
    }
    double Pop() {
        if (stack_.empty()) return 0;
        const double value = stack_.back();
        stack_.pop_back();
        return value;
    }

    // countFits tells whether the stack holds one operand more than the operator takes, which
    // marks a leading width. Example: hstem with 3 operands takes the first as the width and keeps
    // two.
    void TakeWidth(Level& level, bool countFits) {
        if (!level.WidthPending || !countFits || stack_.empty()) return;
        // Only the first width is noted, but the leading operand is removed at every level that
        // finds one.
        if (!width_) width_ = stack_.front();
        stack_.erase(stack_.begin());
        level.WidthPending = false;
    }

    void Translate(std::string_view bytes);
    bool ReadNumber(std::string_view bytes, std::size_t& pos);
    void Operator(int op, Level& level, std::string_view bytes, std::size_t& pos);
    void EscapeOperator(int op);

    void Stems(Level& level, std::string_view word);
    void Mask(Level& level, std::string_view word, bool atLeastOneByte, std::string_view bytes, std::size_t& pos);
    void RMoveTo(Level& level);
    void AlternatingLines(bool horizontal);
    void CurveRuns(int op);
    void AlternatingCurves(bool verticalStart);
    void Flex(int op);
    void EndChar();
    void CallSubr(bool global);
    void Roll();
};

void TPDFType1Decoder::Type2Translator::Translate(std::string_view bytes) {
    Level level;
    std::size_t pos = 0;
    // Each byte position read costs one step from the budget shared with nested calls.
    while (pos < bytes.size() && stepsLeft_-- > 0) {
        const auto v = static_cast<std::uint8_t>(bytes[pos]);
        // Bytes 0 to 31 other than 28 are operators; 28 and 32 to 255 start numbers.
        if (v == 28 || v >= 32) {
            if (!ReadNumber(bytes, pos)) return;
            continue;
        }
        ++pos;
        Operator(v, level, bytes, pos);
    }
}

bool TPDFType1Decoder::Type2Translator::ReadNumber(std::string_view bytes, std::size_t& pos) {
    const CffBytes reader(bytes);
    const auto at = static_cast<std::int64_t>(pos);
    const auto v = static_cast<std::uint8_t>(bytes[pos]);
    if (v <= 246 && v != 28) {
        Push(v - 139);
        pos += 1;
    } else if (v <= 254 && v != 28) {
        const auto w = reader.Unsigned(at + 1, 1);
        if (!w) return false;
        Push(v <= 250 ? (v - 247) * 256 + int(*w) + 108 : -(v - 251) * 256 - int(*w) - 108);
        pos += 2;
    } else if (v == 28) {
        const auto value = reader.Unsigned(at + 1, 2);
        if (!value) return false;
        Push(static_cast<std::int16_t>(*value));
        pos += 3;
    } else {
        const auto value = reader.Unsigned(at + 1, 4);
        if (!value) return false;
        Push(static_cast<std::int32_t>(*value) / 65536.0);
        pos += 5;
    }
    return true;
}

void TPDFType1Decoder::Type2Translator::Operator(int op, Level& level, std::string_view bytes, std::size_t& pos) {
    switch (op) {
        case 1:
        // hstem and hstemhm are handled alike, as are vstem and vstemhm.
        case 18: Stems(level, "hstem"); break;
        case 3:
        case 23: Stems(level, "vstem"); break;
        case 19: Mask(level, "hintmask", true, bytes, pos); break;
        case 20: Mask(level, "cntrmask", false, bytes, pos); break;
        case 21: RMoveTo(level); break;
        case 22:
            // hmoveto takes one operand, so an even count means a leading width; vmoveto below
            // does the same.
            TakeWidth(level, stack_.size() % 2 == 0);
            EmitCommand("rmoveto", {Arg(0), 0});
            stack_.clear();
            break;
        case 4:
            TakeWidth(level, stack_.size() % 2 == 0);
            EmitCommand("rmoveto", {0, Arg(0)});
            stack_.clear();
            break;
        case 5:
            // rlineto takes pairs of deltas, and an odd operand left over is dropped.
            for (std::size_t i = 0; i + 1 < stack_.size(); i += 2) EmitCommand("rlineto", {stack_[i], stack_[i + 1]});
            stack_.clear();
            break;
        case 6: AlternatingLines(true); break;
        case 7: AlternatingLines(false); break;
        case 8:
        case 24:
        case 25:
        case 26:
        case 27: CurveRuns(op); break;
        case 30: AlternatingCurves(true); break;
        case 31: AlternatingCurves(false); break;
        case 14:
            // A width before endchar (alone, or before an accented glyph's four operands) is
            // only noted: the outline does not read it.
            if (level.WidthPending && !width_ && (stack_.size() == 1 || stack_.size() == 5)) width_ = stack_.front();
            EndChar();
            break;
        case 10: CallSubr(false); break;
        case 29: CallSubr(true); break;
        // return does nothing here, because a subroutine's translation ends where its bytes end.
        case 11: break;
        case 12:
            // An escape byte at the end of the charstring is ignored.
            if (pos < bytes.size()) EscapeOperator(static_cast<std::uint8_t>(bytes[pos++]));
            break;
        // An unknown operator leaves a marker line in the command text and keeps the stack.
        default: Emit("Unknown: " + std::to_string(op)); break;
    }
}

void TPDFType1Decoder::Type2Translator::Stems(Level& level, std::string_view word) {
    // Stems come in pairs, so an odd count means a leading width.
    TakeWidth(level, stack_.size() % 2 == 1);
    std::string& text = decoder_.commandList_.NewItem();
    text += word;
    text += '(';
    for (std::size_t i = 0; i < stack_.size(); ++i) {
        if (i) text += ',';
        AppendGlyphCommandNumber(text, stack_[i]);
    }
    text += ')';
    // Each pair declares one stem, and the count stays capped at the format's limit.
    stems_ = std::min(kCffMaxStems, stems_ + static_cast<int>(stack_.size() / 2));
    stack_.clear();
}

void TPDFType1Decoder::Type2Translator::Mask(Level& level, std::string_view word, bool atLeastOneByte,
                                             std::string_view bytes, std::size_t& pos) {
    // Operands before a mask are vstem pairs, so they are counted as stems first and the mask's
    // length includes them.
    if (!stack_.empty()) Stems(level, "vstem");
    std::string& text = decoder_.commandList_.NewItem();
    text += word;
    text += '(';
    // One 0 or 1 is written per stem, most significant bit first. Example: with 10 stems and mask
    // bytes C0 40, the flags are 1,1,0,0,0,0,0,0,0,1.
    for (int bit = 0; bit < stems_; ++bit) {
        const std::size_t byteAt = pos + static_cast<std::size_t>(bit / 8);
        const bool set =
            byteAt + 1 < bytes.size() && (static_cast<std::uint8_t>(bytes[byteAt]) & (0x80 >> (bit % 8))) != 0;
        if (bit) text += ',';
        text += set ? '1' : '0';
    }
    text += ')';
    stack_.clear();
    // The mask spans stems / 8 bytes rounded up, and pos skips past them. hintmask takes at least
    // one byte even with no stems.
    std::size_t maskBytes = static_cast<std::size_t>((stems_ + 7) / 8);
    if (atLeastOneByte) maskBytes = std::max<std::size_t>(maskBytes, 1);
    pos = std::min(bytes.size(), pos + maskBytes);
}

void TPDFType1Decoder::Type2Translator::RMoveTo(Level& level) {
    TakeWidth(level, stack_.size() % 2 == 1);
    // After a width is taken two operands remain; otherwise an odd extra operand is dropped here.
    if (stack_.size() % 2 == 1) stack_.erase(stack_.begin());
    EmitCommand("rmoveto", {Arg(0), Arg(1)});
    stack_.clear();
}

void TPDFType1Decoder::Type2Translator::AlternatingLines(bool horizontal) {
    // Example: hlineto 10 20 30 gives rlineto(10,0), rlineto(0,20) and rlineto(30,0).
    for (double value : stack_) {
        if (horizontal)
            EmitCommand("rlineto", {value, 0});
        else
            EmitCommand("rlineto", {0, value});
        horizontal = !horizontal;
    }
    stack_.clear();
}

// rrcurveto, rcurveline, rlinecurve, vvcurveto and hhcurveto.
void TPDFType1Decoder::Type2Translator::CurveRuns(int op) {
    const std::size_t n = stack_.size();
    std::size_t p = 0;
    auto curve = [&](std::string_view tag) {
        EmitCommand("rrcurveto", {Arg(p), Arg(p + 1), Arg(p + 2), Arg(p + 3), Arg(p + 4), Arg(p + 5)}, tag);
        p += 6;
    };
    switch (op) {
        case 8:
            while (n - p >= 6) curve("rr");
            stack_.erase(stack_.begin(), stack_.begin() + static_cast<std::ptrdiff_t>(p));
            return;
        case 24:
            while (n - p >= 8) curve("cl");
            // rcurveline draws curves while at least one curve and a line remain, then one line.
            if (n - p >= 2) EmitCommand("rlineto", {Arg(p), Arg(p + 1)}, "cl");
            break;
        case 25:
            // rlinecurve draws lines while more than one curve's operands remain, then one curve.
            while (n - p >= 8) {
                EmitCommand("rlineto", {Arg(p), Arg(p + 1)}, "lc");
                p += 2;
            }
            if (n - p >= 6) curve("lc");
            break;
        case 26: {
            // vvcurveto: with an odd count, a first dx goes to the first curve only, and each
            // curve starts and ends vertically. Example: 5 10 20 30 40 gives
            // rrcurveto(5,10,20,30,0,40).
            double dx1 = n % 2 == 1 ? Arg(p++) : 0;
            for (; n - p >= 4; p += 4, dx1 = 0)
                EmitCommand("rrcurveto", {dx1, Arg(p), Arg(p + 1), Arg(p + 2), 0, Arg(p + 3)}, "vv");
            break;
        }
        default: {
            // hhcurveto mirrors vvcurveto, with an optional first dy.
            double dy1 = n % 2 == 1 ? Arg(p++) : 0;
            for (; n - p >= 4; p += 4, dy1 = 0)
                EmitCommand("rrcurveto", {Arg(p), dy1, Arg(p + 1), Arg(p + 2), Arg(p + 3), 0}, "hh");
            break;
        }
    }
    stack_.clear();
}

// vhcurveto and hvcurveto in their two argument forms; the optional last value belongs to the
// curve that leaves exactly one operand behind.
void TPDFType1Decoder::Type2Translator::AlternatingCurves(bool verticalStart) {
    const std::size_t n = stack_.size();
    std::size_t p = 0;
    auto take = [&](double out[4]) {
        for (int i = 0; i < 4; ++i) out[i] = Arg(p + static_cast<std::size_t>(i));
        // Only a curve that leaves exactly five operands takes the fifth as its last offset.
        const bool withLast = n - p == 5;
        const double last = withLast ? Arg(p + 4) : 0;
        p += withLast ? 5 : 4;
        return last;
    };
    double a[4];
    // The first form is four operands plus a multiple of eight, and the second form is a multiple
    // of eight; either may carry one final operand. Example: 5 or 13 operands fit the first form,
    // and 9 the second.
    const bool firstForm = n >= 4 && (n - 4) % 8 <= 1;
    const bool secondForm = !firstForm && n % 8 <= 1;
    if (firstForm) {
        const double f = take(a);
        if (verticalStart)
            EmitCommand("rrcurveto", {0, a[0], a[1], a[2], a[3], f}, "vh1");
        else
            EmitCommand("rrcurveto", {a[0], 0, a[1], a[2], f, a[3]}, "hv1");
    }
    // Counts fitting neither form draw nothing, and the stack is cleared.
    if (firstForm || secondForm) {
        // In the first form the curves after the first one start with the other direction.
        const bool pairStartsVertical = firstForm ? !verticalStart : verticalStart;
        const char* tags[2] = {firstForm ? (verticalStart ? "vh2" : "hv2") : (verticalStart ? "vh4" : "hv4"),
                               firstForm ? (verticalStart ? "vh3" : "hv3") : (verticalStart ? "vh5" : "hv5")};
        while (n - p >= 8) {
            take(a);
            if (pairStartsVertical)
                EmitCommand("rrcurveto", {0, a[0], a[1], a[2], a[3], 0}, tags[0]);
            else
                EmitCommand("rrcurveto", {a[0], 0, a[1], a[2], 0, a[3]}, tags[0]);
            const double f = take(a);
            if (pairStartsVertical)
                EmitCommand("rrcurveto", {a[0], 0, a[1], a[2], f, a[3]}, tags[1]);
            else
                EmitCommand("rrcurveto", {0, a[0], a[1], a[2], a[3], f}, tags[1]);
        }
    }
    stack_.clear();
}

void TPDFType1Decoder::Type2Translator::Flex(int op) {
    // Every flex operator becomes one t2flex command of 13 values: the twelve deltas of its two
    // curves, then the flex depth, which is 50 when the operator gives none.
    std::string text = "t2flex(";
    auto add = [&](std::initializer_list<double> values) {
        for (double value : values) text += CffNumber(value) + ",";
    };
    switch (op) {
        case 35:
            for (std::size_t i = 0; i < 12; ++i) add({Arg(i)});
            add({Arg(12)});
            break;
        // hflex takes seven operands for two curves whose vertical steps cancel, so the end point
        // lies level with the start.
        case 34: add({Arg(0), 0, Arg(1), Arg(2), Arg(3), 0, Arg(4), 0, Arg(5), -Arg(2), Arg(6), 0, 50}); break;
        case 36:
            add({Arg(0), Arg(1), Arg(2), Arg(3), Arg(4), 0, Arg(5), 0, Arg(6), Arg(7), Arg(8),
                 -(Arg(1) + Arg(3) + Arg(7)), 50});
            break;
        // flex1 brings its last point back to the start along whichever axis travelled less.
        // Example: deltas summing to dx 100 and dy 5 make the last delta (Arg(10), -5).
        default: {
            double dx = 0, dy = 0;
            for (std::size_t i = 0; i < 10; i += 2) {
                dx += Arg(i);
                dy += Arg(i + 1);
                add({Arg(i), Arg(i + 1)});
            }
            if (std::fabs(dx) > std::fabs(dy))
                add({Arg(10), -dy, 50});
            else
                add({-dx, Arg(10), 50});
            break;
        }
    }
    // The comma after the last value becomes the closing parenthesis.
    text.back() = ')';
    Emit(text);
    stack_.clear();
}

void TPDFType1Decoder::Type2Translator::EscapeOperator(int op) {
    // Logic results are pushed as 1 or 0.
    auto boolean = [](bool truth) { return truth ? 1.0 : 0.0; };
    switch (op) {
        case 3: {
            const double b = Pop(), a = Pop();
            Push(boolean(a != 0 && b != 0));
            break;
        }
        case 4: {
            const double b = Pop(), a = Pop();
            Push(boolean(a != 0 || b != 0));
            break;
        }
        case 5: Push(boolean(Pop() == 0)); break;
        case 9: Push(std::fabs(Pop())); break;
        case 10: {
            const double b = Pop(), a = Pop();
            Push(a + b);
            break;
        }
        case 11: {
            const double b = Pop(), a = Pop();
            Push(a - b);
            break;
        }
        case 12: {
            const double b = Pop(), a = Pop();
            // Division by zero pushes 0.
            Push(b == 0 ? 0 : a / b);
            break;
        }
        case 14: Push(-Pop()); break;
        case 15: {
            const double b = Pop(), a = Pop();
            Push(boolean(a == b));
            break;
        }
        case 18: Pop(); break;
        case 20: {
            const double i = Pop(), value = Pop();
            // An index outside the 33 slots stores nothing.
            if (i >= 0 && i < kCffTransientCount) transient_[static_cast<std::size_t>(i)] = value;
            break;
        }
        case 21: {
            const double i = Pop();
            // An index outside the slots pushes nothing.
            if (i >= 0 && i < kCffTransientCount) Push(transient_[static_cast<std::size_t>(i)]);
            break;
        }
        case 22: {
            const double b = Pop(), a = Pop(), s2 = Pop(), s1 = Pop();
            // ifelse pushes s1 when a <= b and s2 otherwise.
            Push(a > b ? s2 : s1);
            break;
        }
        case 23:
            // Pushes a value in (0, 1], because the shifted state plus 1 lies between 1 and 2 to
            // the 24th.
            randomState_ = randomState_ * 1664525u + 1013904223u;
            Push(((randomState_ >> 8) + 1) / 16777216.0);
            break;
        case 24: {
            const double b = Pop(), a = Pop();
            Push(a * b);
            break;
        }
        case 26: {
            const double a = Pop();
            // A negative input gives 0 instead of NaN.
            Push(a < 0 ? 0 : std::sqrt(a));
            break;
        }
        case 27:
            if (!stack_.empty()) Push(stack_.back());
            break;
        case 28:
            if (stack_.size() >= 2) std::swap(stack_[stack_.size() - 1], stack_[stack_.size() - 2]);
            break;
        case 29: {
            // index 0 copies the top, and i copies the value i places below it. A negative i
            // copies the top, an i beyond the stack pushes 0, and an empty stack pushes 0.
            const std::int64_t i = CffTruncate(Pop());
            if (stack_.empty())
                Push(0);
            else if (i < 0)
                Push(stack_.back());
            else
                Push(i < static_cast<std::int64_t>(stack_.size())
                         ? stack_[stack_.size() - 1 - static_cast<std::size_t>(i)]
                         : 0);
            break;
        }
        case 30: Roll(); break;
        case 34:
        case 35:
        case 36:
        case 37: Flex(op); break;
        default: break;
    }
}

// Rotates by j mod n in one step, whatever the size of j.
void TPDFType1Decoder::Type2Translator::Roll() {
    const std::int64_t j = CffTruncate(Pop());
    const std::int64_t n = CffTruncate(Pop());
    // A count outside 1 to the stack size leaves the stack as it is.
    if (n <= 0 || n > static_cast<std::int64_t>(stack_.size())) return;
    // Example: n 3 and j 1 turn a b c into c a b; j -1 becomes shift 2 and turns a b c into b c a.
    const std::int64_t shift = ((j % n) + n) % n;
    const auto last = stack_.end();
    std::rotate(last - n, last - shift, last);
}

void TPDFType1Decoder::Type2Translator::CallSubr(bool global) {
    const std::int64_t number = CffTruncate(Pop());
    const TPDFType1Decoder& d = decoder_;
    // Local subroutines come from the glyph's font dict when one is selected and in range, and
    // from the Private DICT otherwise.
    const bool perDict =
        d.currentFontDict_ >= 0 && d.currentFontDict_ < static_cast<std::int32_t>(d.perDictSubroutines_.size());
    const int count = global    ? d.globalSubroutines_.GetCount()
                      : perDict ? d.perDictSubroutines_[static_cast<std::size_t>(d.currentFontDict_)].GetCount()
                                : d.localSubroutines_.GetCount();
    // Example: with 200 subroutines the bias is 107, so operand -100 calls subroutine 7.
    const std::int64_t index = number + CffSubrBias(count);
    // A number outside the list, or a call past ten levels, is skipped, and its operand stays
    // consumed.
    if (index < 0 || index >= count || callDepth_ >= kCffMaxCallDepth) return;
    const std::string_view subr = global ? decoder_.GetGlobalSubr(static_cast<std::int32_t>(index))
                                         : decoder_.GetLocalSubr(static_cast<std::int32_t>(index));
    ++callDepth_;
    // The subroutine shares the stack, the stem count and the step budget with its caller.
    Translate(subr);
    --callDepth_;
}

// endchar; with four operands an accented glyph, drawn one level deep only, so that a base
// glyph that is the glyph itself cannot recurse.
void TPDFType1Decoder::Type2Translator::EndChar() {
    // Four or more operands make an accented glyph. The last four are the accent's offset and the
    // standard-encoding codes of the base and the accent, which are looked up by name.
    if (stack_.size() >= 4 && seacAllowed_) {
        const std::size_t n = stack_.size();
        const double adx = stack_[n - 4], ady = stack_[n - 3];
        const std::int64_t baseCode = CffTruncate(stack_[n - 2]), accentCode = CffTruncate(stack_[n - 1]);
        stack_.clear();
        TGlyphNames names;
        GetEncodingGlyphNames(kStandardEncoding, names);
        auto nameOf = [&](std::int64_t code) {
            return code >= 0 && code <= 255 && names[static_cast<std::size_t>(code)] != ".notdef"
                       ? names[static_cast<std::size_t>(code)]
                       : std::string();
        };
        const std::string baseName = nameOf(baseCode), accentName = nameOf(accentCode);
        // Codes outside 0..255, or codes naming .notdef, leave just the endchar.
        if (!baseName.empty() && !accentName.empty()) {
            seacAllowed_ = false;
            const int glyphStems = stems_;
            // Stems are counted afresh for each part, because each part's masks count only its own
            // hints; the glyph's count is restored afterwards.
            stems_ = 0;
            Translate(decoder_.GetCharString(baseName));
            EmitCommand("seac", {0, adx, ady});
            stems_ = 0;
            stack_.clear();
            Translate(decoder_.GetCharString(accentName));
            stems_ = glyphStems;
            seacAllowed_ = true;
        }
    }
    // An accented glyph's parts each end with their own endchar, so this one follows the accent's.
    Emit("endchar");
    stack_.clear();
}

// Translates the glyph only to learn its width, then empties the command list again.
bool TPDFType1Decoder::Type2GlyphAdvance(const std::string& glyphName, double& advance) {
    commandList_.Clear();
    const std::string_view charString = GetCharString(glyphName);
    if (charString.empty()) return false;
    Type2Translator translator(*this);
    translator.TranslateGlyph(charString);
    const bool ownDict = currentFontDict_ >= 0 && static_cast<std::size_t>(currentFontDict_) < fontDictWidths_.size();
    const CffWidths& widths = ownDict ? fontDictWidths_[static_cast<std::size_t>(currentFontDict_)] : privateWidths_;
    // A charstring width is relative to nominalWidthX, and defaultWidthX stands when the
    // charstring gives none. Example: nominal 500 and operand -20 give 480.
    const double width = translator.Width() ? widths.Nominal + *translator.Width() : widths.Default;
    const bool ownMatrix = ownDict && static_cast<std::size_t>(currentFontDict_) < fontDictPlacements_.size() &&
                           fontDictPlacements_[static_cast<std::size_t>(currentFontDict_)].Own;
    const TPDFMatrix& matrix =
        ownMatrix ? fontDictPlacements_[static_cast<std::size_t>(currentFontDict_)].Matrix : glyphMatrix_;
    // Only the matrix's a scales the width, so the advance is measured along x alone.
    advance = width * matrix.a;
    commandList_.Clear();
    return true;
}

bool TPDFType1Decoder::BuildType2Commands(const std::string& glyphName) {
    commandList_.Clear();
    // A zero hsbw opens every glyph's commands; the Type 2 width is found separately by
    // Type2GlyphAdvance.
    commandList_.Add("hsbw(0,0)");
    const std::string_view charString = GetCharString(glyphName);
    // A glyph without a charstring returns false, leaving only the hsbw line in the list.
    if (charString.empty()) return false;
    Type2Translator(*this).TranslateGlyph(charString);
    return true;
}

}  // namespace parch
