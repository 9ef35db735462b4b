/*
 * Parses an sfnt font program (TrueType outlines, or 'OTTO' data with a CFF table) held as one
 * byte buffer. LoadFromView checks the version, reads the table directory, and then reads the
 * head, maxp, loca, post and hhea tables in that order. That order is needed because loca needs
 * the glyph count and offset size, and hhea's metrics are scaled by head's em. Glyph names,
 * character maps and horizontal metrics are read only on first request, through mutable members
 * that the const accessors fill. Table reads go through TrueTypeReader, which yields zero past a
 * table's end instead of failing, so a damaged table gives partial or empty results rather than
 * errors. Glyph outlines are decoded one at a time from loca offsets into the glyf bytes.
 */
#include "pdf/render/ScrivletTrueTypeParser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

#include "base/Streams.h"

namespace parch {

namespace {

// Big-endian reads over one table's bytes; past the end every read gives zero and marks the
// reader as overrun, so a damaged table can be told from a short one.
class TrueTypeReader {
public:
    // The position may lie past the end, since the character map readers start readers at offsets
    // taken from the font. In that case Remaining gives 0 and the first read overruns.
    explicit TrueTypeReader(std::string_view bytes, std::size_t position = 0) : bytes_(bytes), pos_(position) {}

    // Each wider read is built from this one, so a single byte missing at the end sets the overrun
    // flag and leaves that byte as 0 in the result.
    std::uint8_t U8() {
        if (pos_ >= bytes_.size()) {
            overrun_ = true;
            return 0;
        }
        return static_cast<std::uint8_t>(bytes_[pos_++]);
    }
    std::int8_t S8() { return static_cast<std::int8_t>(U8()); }
    // Bytes 0x01 0x02 give 0x0102. The high byte is read into its own variable so that the two
    // reads happen in a fixed order.
    std::uint16_t U16() {
        const std::uint16_t high = U8();
        return static_cast<std::uint16_t>((high << 8) | U8());
    }
    std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
    std::uint32_t U32() {
        const std::uint32_t high = U16();
        return (high << 16) | U16();
    }
    // A signed 16.16 number: 0x00018000 gives 1.5 and 0xFFFF8000 gives -0.5.
    double Fixed() { return static_cast<std::int32_t>(U32()) / 65536.0; }
    // A signed 2.14 number: the top two bits, taken with their sign, give the integer part, and
    // the low 14 bits give the fraction. 0x7000 gives 1 + 0x3000/16384 = 1.75, and 0xC000 gives -1
    // + 0 = -1.0.
    double F2Dot14() {
        const std::uint16_t raw = U16();
        const int integer = static_cast<std::int16_t>(raw) >> 14;
        return integer + (raw & 0x3FFF) / 16384.0;
    }
    // A skip past the end stops at the end and marks the overrun. Position then never lies beyond
    // the bytes, and a caller can test Overrun once after a run of reads.
    void Skip(std::size_t count) {
        if (count > Remaining()) {
            overrun_ = true;
            pos_ = bytes_.size();
        } else {
            pos_ += count;
        }
    }
    std::size_t Position() const { return pos_; }
    // Zero, not a wrapped value, when the reader was started past the end.
    std::size_t Remaining() const { return pos_ < bytes_.size() ? bytes_.size() - pos_ : 0; }
    bool Overrun() const { return overrun_; }

private:
    std::string_view bytes_;
    std::size_t pos_;
    bool overrun_ = false;
};

// Packs up to four characters big-endian into the 32-bit form the table directory stores. A
// shorter tag is padded with spaces, so "ab" packs as 'a','b',' ',' ', and characters past the
// fourth are ignored.
std::uint32_t TrueTypeTagValue(std::string_view tag) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<std::uint8_t>(i < tag.size() ? tag[i] : ' ');
    return value;
}

// The 258 standard Macintosh glyph names in their fixed order. Post format 1 gives them to its
// first glyphs, and formats 2 and 2.5 name glyphs by index into them.
constexpr std::array<const char*, 258> kTrueTypeMacGlyphNames = {".notdef",
                                                                 ".null",
                                                                 "nonmarkingreturn",
                                                                 "space",
                                                                 "exclam",
                                                                 "quotedbl",
                                                                 "numbersign",
                                                                 "dollar",
                                                                 "percent",
                                                                 "ampersand",
                                                                 "quotesingle",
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
                                                                 "grave",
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
                                                                 "Adieresis",
                                                                 "Aring",
                                                                 "Ccedilla",
                                                                 "Eacute",
                                                                 "Ntilde",
                                                                 "Odieresis",
                                                                 "Udieresis",
                                                                 "aacute",
                                                                 "agrave",
                                                                 "acircumflex",
                                                                 "adieresis",
                                                                 "atilde",
                                                                 "aring",
                                                                 "ccedilla",
                                                                 "eacute",
                                                                 "egrave",
                                                                 "ecircumflex",
                                                                 "edieresis",
                                                                 "iacute",
                                                                 "igrave",
                                                                 "icircumflex",
                                                                 "idieresis",
                                                                 "ntilde",
                                                                 "oacute",
                                                                 "ograve",
                                                                 "ocircumflex",
                                                                 "odieresis",
                                                                 "otilde",
                                                                 "uacute",
                                                                 "ugrave",
                                                                 "ucircumflex",
                                                                 "udieresis",
                                                                 "dagger",
                                                                 "degree",
                                                                 "cent",
                                                                 "sterling",
                                                                 "section",
                                                                 "bullet",
                                                                 "paragraph",
                                                                 "germandbls",
                                                                 "registered",
                                                                 "copyright",
                                                                 "trademark",
                                                                 "acute",
                                                                 "dieresis",
                                                                 "notequal",
                                                                 "AE",
                                                                 "Oslash",
                                                                 "infinity",
                                                                 "plusminus",
                                                                 "lessequal",
                                                                 "greaterequal",
                                                                 "yen",
                                                                 "mu",
                                                                 "partialdiff",
                                                                 "summation",
                                                                 "product",
                                                                 "pi",
                                                                 "integral",
                                                                 "ordfeminine",
                                                                 "ordmasculine",
                                                                 "Omega",
                                                                 "ae",
                                                                 "oslash",
                                                                 "questiondown",
                                                                 "exclamdown",
                                                                 "logicalnot",
                                                                 "radical",
                                                                 "florin",
                                                                 "approxequal",
                                                                 "Delta",
                                                                 "guillemotleft",
                                                                 "guillemotright",
                                                                 "ellipsis",
                                                                 "nonbreakingspace",
                                                                 "Agrave",
                                                                 "Atilde",
                                                                 "Otilde",
                                                                 "OE",
                                                                 "oe",
                                                                 "endash",
                                                                 "emdash",
                                                                 "quotedblleft",
                                                                 "quotedblright",
                                                                 "quoteleft",
                                                                 "quoteright",
                                                                 "divide",
                                                                 "lozenge",
                                                                 "ydieresis",
                                                                 "Ydieresis",
                                                                 "fraction",
                                                                 "currency",
                                                                 "guilsinglleft",
                                                                 "guilsinglright",
                                                                 "fi",
                                                                 "fl",
                                                                 "daggerdbl",
                                                                 "periodcentered",
                                                                 "quotesinglbase",
                                                                 "quotedblbase",
                                                                 "perthousand",
                                                                 "Acircumflex",
                                                                 "Ecircumflex",
                                                                 "Aacute",
                                                                 "Edieresis",
                                                                 "Egrave",
                                                                 "Iacute",
                                                                 "Icircumflex",
                                                                 "Idieresis",
                                                                 "Igrave",
                                                                 "Oacute",
                                                                 "Ocircumflex",
                                                                 "apple",
                                                                 "Ograve",
                                                                 "Uacute",
                                                                 "Ucircumflex",
                                                                 "Ugrave",
                                                                 "dotlessi",
                                                                 "circumflex",
                                                                 "tilde",
                                                                 "macron",
                                                                 "breve",
                                                                 "dotaccent",
                                                                 "ring",
                                                                 "cedilla",
                                                                 "hungarumlaut",
                                                                 "ogonek",
                                                                 "caron",
                                                                 "Lslash",
                                                                 "lslash",
                                                                 "Scaron",
                                                                 "scaron",
                                                                 "Zcaron",
                                                                 "zcaron",
                                                                 "brokenbar",
                                                                 "Eth",
                                                                 "eth",
                                                                 "Yacute",
                                                                 "yacute",
                                                                 "Thorn",
                                                                 "thorn",
                                                                 "minus",
                                                                 "multiply",
                                                                 "onesuperior",
                                                                 "twosuperior",
                                                                 "threesuperior",
                                                                 "onehalf",
                                                                 "onequarter",
                                                                 "threequarters",
                                                                 "franc",
                                                                 "Gbreve",
                                                                 "gbreve",
                                                                 "Idotaccent",
                                                                 "Scedilla",
                                                                 "scedilla",
                                                                 "Cacute",
                                                                 "cacute",
                                                                 "Ccaron",
                                                                 "ccaron",
                                                                 "dcroat"};

// A character map expands to at most this many code-glyph pairs in all: overlapping segments
// in a damaged font would otherwise multiply.
constexpr std::size_t kTrueTypeCmapEntryBudget = 1u << 20;

// The code-glyph pairs the character map subtable at `offset` expands to, counted as
// ReadEncodingData adds them (formats 0, 4, 6 and 12; none for others), before any budget.
std::size_t TrueTypeSubtablePairs(std::string_view table, std::uint32_t offset) {
    // An offset past the table names no subtable. These counts must match what ReadEncodingData
    // adds: ReadCmap turns them into each subtable's share of the budget, and ReadEncodingData
    // uses them for the room it reserves.
    if (offset >= table.size()) return 0;
    TrueTypeReader reader(table, offset);
    const std::uint16_t format = reader.U16();
    reader.Skip(4);  // length and language, or the reserved word and half the 32-bit length
    std::size_t pairs = 0;
    if (format == 0) {
        // Format 0 holds one glyph byte per code 0..255, so a subtable cut short gives only the
        // bytes it still has.
        pairs = std::min<std::size_t>(256, reader.Remaining());
    } else if (format == 4) {
        // The stored value is twice the segment count. It is cut to what the rest of the subtable
        // could hold at 8 bytes a segment (end, start, delta and range offset, 2 bytes each).
        const std::size_t segCount = std::min<std::size_t>(reader.U16() / 2, reader.Remaining() / 8);
        reader.Skip(6);
        // The end codes follow the three search words skipped above, and the start codes follow
        // them after a 2-byte pad. Each code is read with its own reader, so a position past the
        // table reads 0.
        const std::size_t endCodes = reader.Position(), startCodes = endCodes + segCount * 2 + 2;
        for (std::size_t s = 0; s < segCount; ++s) {
            const std::uint16_t endCode = TrueTypeReader(table, endCodes + 2 * s).U16();
            const std::uint16_t startCode = TrueTypeReader(table, startCodes + 2 * s).U16();
            // Segments ending at 0xFFFF are left out, as ReadEncodingData skips them, and a
            // segment whose start lies above its end adds nothing. A segment 0x20..0x7E counts 95
            // pairs.
            if (endCode != 0xFFFF && endCode >= startCode) pairs += endCode - startCode + 1u;
        }
    } else if (format == 6) {
        reader.U16();  // firstCode
        // Format 6 maps a run of consecutive codes from firstCode, with one 2-byte glyph each, so
        // the count is cut to the glyphs the table still holds.
        pairs = std::min<std::size_t>(reader.U16(), reader.Remaining() / 2);
    } else if (format == 12) {
        // Together with the 4 bytes skipped above, this passes the rest of the 32-bit length and
        // the 32-bit language, leaving the reader at the group count.
        reader.Skip(6);
        // Each group is 12 bytes: start code, end code, and the glyph of the start code.
        const std::size_t groupCount = std::min<std::size_t>(reader.U32(), reader.Remaining() / 12);
        for (std::size_t g = 0; g < groupCount; ++g) {
            const std::uint32_t start = reader.U32(), end = reader.U32(), firstGlyph = reader.U32();
            if (firstGlyph > 0xFFFF) continue;
            // Codes that fit 16 bits, up to the one whose glyph is the last that does.
            const std::uint64_t last =
                std::min<std::uint64_t>({end, 0xFFFF, std::uint64_t{start} + (0xFFFF - firstGlyph)});
            // For start 0x20, end 0x7E and first glyph 3, last is 0x7E and the group counts 95
            // pairs. For start 0xFFF0, end 0x10010 and first glyph 0xFFF8, last is 0xFFF7 and the
            // group counts 8, because a glyph above 0xFFFF cannot be kept.
            if (last >= start) pairs += static_cast<std::size_t>(last - start + 1);
        }
    }
    return pairs;
}

// Simple glyph flag bits.
constexpr std::uint8_t kTTXShort = 0x02;
// When a short bit is set, the coordinate delta is one unsigned byte, and the matching
// same-or-positive bit gives its sign.
constexpr std::uint8_t kTTYShort = 0x04;
// The next byte counts how many more points take this same flag.
constexpr std::uint8_t kTTRepeat = 0x08;
// When the short bit is clear, this bit means the coordinate repeats the previous one and no bytes
// are read for it.
constexpr std::uint8_t kTTXSameOrPositive = 0x10;
constexpr std::uint8_t kTTYSameOrPositive = 0x20;

// One coordinate axis of a simple glyph, summed into absolute values.
bool TrueTypeReadCoordinates(TrueTypeReader& reader, const std::vector<std::uint8_t>& flags, std::uint8_t shortBit,
                             std::uint8_t sameBit, std::vector<TPDFTTPoint>& points, bool isX) {
    // Coordinates are stored as deltas from the previous point, starting from 0, and the running
    // sum is written into each point. With flag 0x12 (x short, positive) and byte 10 the x grows
    // by 10; with 0x02 and byte 10 it falls by 10; with 0x10 alone it stays. All x values come
    // first in the data, then all y values, so the y pass must follow the x pass on the same
    // reader.
    std::int32_t value = 0;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        const std::uint8_t flag = flags[i];
        if (flag & shortBit) {
            const std::int32_t delta = reader.U8();
            value += (flag & sameBit) ? delta : -delta;
        } else if (!(flag & sameBit)) {
            value += reader.S16();
        }
        (isX ? points[i].X : points[i].Y) = value;
    }
    return !reader.Overrun();
}

// Reads a glyph with a positive contour count: the end point of each contour, the instructions
// (which are passed over), the flags, and then the coordinates. The last contour's end point fixes
// the point count, so end points that fall would fix it wrongly and are refused.
bool TrueTypeReadSimpleGlyph(TrueTypeReader& reader, TPDFTTglyfTable& glyph) {
    glyph.EndPtsOfContours.resize(static_cast<std::size_t>(glyph.NumberOfContours));
    std::int32_t previous = -1;
    for (auto& end : glyph.EndPtsOfContours) {
        end = reader.U16();
        if (static_cast<std::int32_t>(end) < previous) return false;  // contours must not run backwards
        previous = end;
    }
    // End points are indices, so a last end of 9 means ten points, 0..9. Previous is at least 0
    // here because at least one contour was read.
    const std::size_t pointCount = static_cast<std::size_t>(previous) + 1;
    reader.Skip(reader.U16());  // instructions
    if (reader.Overrun()) return false;
    glyph.Flags.reserve(pointCount);
    // Flags are stored packed: a flag with the repeat bit is followed by a count of extra copies.
    // A repeat that would run past the point count is cut, so the flag array never outgrows the
    // points the coordinates are read for.
    while (glyph.Flags.size() < pointCount) {
        const std::uint8_t flag = reader.U8();
        std::size_t repeat = (flag & kTTRepeat) ? reader.U8() : 0;
        // A missing flag or count byte ends the glyph as unreadable rather than filling it with
        // zero flags.
        if (reader.Overrun()) return false;
        glyph.Flags.push_back(flag);
        while (repeat-- > 0 && glyph.Flags.size() < pointCount) glyph.Flags.push_back(flag);
    }
    // One point per flag, each filled in by both coordinate passes.
    glyph.Points.resize(pointCount);
    return TrueTypeReadCoordinates(reader, glyph.Flags, kTTXShort, kTTXSameOrPositive, glyph.Points, true) &&
           TrueTypeReadCoordinates(reader, glyph.Flags, kTTYShort, kTTYSameOrPositive, glyph.Points, false);
}

// Reads the components of a composite glyph until one lacks the more-components flag. A
// component's transform fields keep their defaults unless the flags set a scale, an x and y scale,
// or a 2 by 2 matrix. Only the first of these that the flags set, in the order tested, is read.
bool TrueTypeReadComposite(TrueTypeReader& reader, TPDFTTglyfTable& glyph) {
    // Seeded with the more-components bit so the loop runs at least once; each pass then replaces
    // it with the component's own flags.
    std::int32_t flags = kTTMoreComponents;
    while (flags & kTTMoreComponents) {
        TPDFTTComponent component;
        flags = component.Flags = reader.U16();
        component.GlyphIndex = reader.U16();
        // The flags decide whether the arguments are two signed words or two signed bytes.
        if (flags & kTTArgsAreWords) {
            component.Argument1 = reader.S16();
            component.Argument2 = reader.S16();
        } else {
            component.Argument1 = reader.S8();
            component.Argument2 = reader.S8();
        }
        if (flags & kTTHaveScale) {
            component.A = component.D = reader.F2Dot14();
        } else if (flags & kTTHaveXYScale) {
            component.A = reader.F2Dot14();
            component.D = reader.F2Dot14();
        } else if (flags & kTTHaveTwoByTwo) {
            component.A = reader.F2Dot14();
            component.B = reader.F2Dot14();
            component.C = reader.F2Dot14();
            component.D = reader.F2Dot14();
        }
        if (reader.Overrun()) return false;
        glyph.Components.push_back(component);
    }
    // The negative or zero count the header gave is replaced by 0.
    glyph.NumberOfContours = 0;
    return true;
}

}  // namespace

// Returns the parser to the state of an empty font and drops the data view and its owner.
// emUsable_ goes back to true, which ReadHead keeps when the font has no head table.
void TPDFTrueTypeParser::Clear() {
    data_ = {};
    dataOwner_.reset();
    sfntVersion_ = 0;
    numTables_ = searchRange_ = entrySelector_ = rangeShift_ = 0;
    directory_.clear();
    maxpVersion_ = 0;
    numGlyphs_ = 0;
    header_ = TPDFTTHeader();
    // Reset to true, the value a font with no head table keeps.
    emUsable_ = true;
    loca_.clear();
    glyfOffset_ = glyfLength_ = 0;
    postFormat_ = italicAngle_ = 0;
    underlinePosition_ = underlineThickness_ = 0;
    isFixedPitch_ = 0;
    namesRead_ = cmapRead_ = widthsRead_ = false;
    glyphNames_.clear();
    cmapVersion_ = 0;
    encodings_.clear();
    encodingBudgets_.clear();
    encodingsRead_.clear();
    codeOrders_.clear();
    ascender_ = descender_ = lineGap_ = advanceWidthMax_ = 0;
    minLeftSideBearing_ = minRightSideBearing_ = xMaxExtent_ = 0;
    caretSlopeRise_ = caretSlopeRun_ = caretOffset_ = 0;
    numberOfHMetrics_ = 0;
    advanceWidths_.clear();
    leftSideBearings_.clear();
}

// Reads the whole stream from its start, whatever its current position, and parses a copy of the
// bytes.
void TPDFTrueTypeParser::LoadFromStream(TStream& stream) {
    stream.SetPosition(0);
    LoadFromString(stream.ReadToEnd());
}

void TPDFTrueTypeParser::LoadFromString(std::string data) {
    // The bytes move into a shared string that LoadFromView keeps as owner, so data_ views memory
    // that lives as long as the parser holds it.
    auto owned = std::make_shared<const std::string>(std::move(data));
    LoadFromView(*owned, owned);
}

// Parses bytes held elsewhere. When owner is given, it keeps those bytes alive while the parser
// views them; otherwise the caller must keep them alive.
void TPDFTrueTypeParser::LoadFromView(std::string_view data, std::shared_ptr<const void> owner) {
    // Clearing first means a load that stops early leaves an empty font, with nothing left from an
    // earlier one.
    Clear();
    data_ = data;
    dataOwner_ = std::move(owner);
    if (data_.size() < 4) return;
    TrueTypeReader reader(data_);
    const std::uint32_t version = reader.U32();
    // Only the versions 0x00010000, 'true', 'typ1' and 'OTTO' are accepted; any other data leaves
    // the parser empty.
    if (version != 0x00010000 && version != TrueTypeTagValue("true") && version != TrueTypeTagValue("typ1") &&
        version != TrueTypeTagValue("OTTO"))
        return;
    // Version 0x00010000 gives 1.0; a tag version gives whatever its bytes make as a 16.16 number.
    sfntVersion_ = static_cast<std::int32_t>(version) / 65536.0;
    // The order matters: loca needs maxp's glyph count and head's offset format, and hhea's
    // metrics are scaled by head's em. Glyph names, character maps and widths are left to the
    // first call that asks for them.
    ReadDirectory();
    ReadHead();
    ReadMaxp();
    ReadLoca();
    ReadPost();
    ReadHhea();
}

// The directory follows the 4-byte version: four header words, then 16 bytes per table.
void TPDFTrueTypeParser::ReadDirectory() {
    TrueTypeReader reader(data_, 4);
    numTables_ = reader.U16();
    searchRange_ = reader.U16();
    entrySelector_ = reader.U16();
    rangeShift_ = reader.U16();
    // A table count beyond what the data can hold is cut, so a count of 40 over 100 bytes of
    // entries gives 6 tables.
    const std::size_t count = std::min<std::size_t>(numTables_, reader.Remaining() / 16);
    directory_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        TPDFTTDirectoryEntry entry;
        entry.Tag = reader.U32();
        // The tag's four bytes as they stand, taken from just before the reader's position.
        entry.TagName.assign(data_, reader.Position() - 4, 4);
        entry.Checksum = reader.U32();
        // Records where the offset field lies in the data, taken before that field is read.
        entry.EntryPosition = static_cast<std::int64_t>(reader.Position());
        // The offset is read as unsigned and then has CollectionBase taken off, so it can come out
        // negative; TableData refuses negative offsets.
        entry.Offset = static_cast<std::int64_t>(reader.U32()) - CollectionBase;
        entry.Length = reader.U32();
        directory_.push_back(std::move(entry));
    }
}

// When a damaged directory repeats a tag, the first table with it wins; the result is -1 when
// there is none.
int TPDFTrueTypeParser::FindTable(std::string_view tag) const {
    const std::uint32_t value = TrueTypeTagValue(tag);
    for (std::size_t i = 0; i < directory_.size(); ++i)
        if (directory_[i].Tag == value) return static_cast<int>(i);
    return -1;
}

// The table's bytes, cut to what the data holds; empty when it is missing or lies outside.
std::string_view TPDFTrueTypeParser::TableData(std::string_view tag) const {
    const int index = FindTable(tag);
    if (index < 0) return {};
    const TPDFTTDirectoryEntry& entry = directory_[static_cast<std::size_t>(index)];
    const auto size = static_cast<std::int64_t>(data_.size());
    // For offset 1000, length 500 and 1200 bytes of data, the table gives the 200 bytes that
    // exist.
    if (entry.Offset < 0 || entry.Offset >= size) return {};
    const std::int64_t length = std::min<std::int64_t>(entry.Length, size - entry.Offset);
    return data_.substr(static_cast<std::size_t>(entry.Offset), static_cast<std::size_t>(length));
}

// Reads the head fields in their fixed order from the start of the table. A short table leaves the
// missing fields 0, and for UnitsPerEm the em check below catches that.
void TPDFTrueTypeParser::ReadHead() {
    const std::string_view table = TableData("head");
    if (table.empty()) return;
    TrueTypeReader reader(table);
    header_.Version = reader.Fixed();
    header_.FontRevision = reader.Fixed();
    reader.Skip(8);  // checksum adjustment, magic number
    header_.Flags = reader.U16();
    header_.UnitsPerEm = reader.U16();
    // Each date is 64 bits; the high 32 bits are passed over and the low 32 kept.
    reader.U32();
    header_.Created = reader.U32();
    reader.U32();
    header_.Modified = reader.U32();
    header_.XMin = reader.S16();
    header_.YMin = reader.S16();
    header_.XMax = reader.S16();
    header_.YMax = reader.S16();
    header_.MacStyle = reader.U16();
    reader.U16();  // lowestRecPPEM
    reader.S16();  // fontDirectionHint
    header_.IndexToLocFormat = reader.S16();
    header_.GlyphDataFormat = reader.S16();
    // Every scale divides by the em; an em outside what fonts use marks a damaged program (a
    // table read a byte off reads 0), which the peers refuse. Scales still see a sound em.
    emUsable_ = header_.UnitsPerEm >= 16 && header_.UnitsPerEm <= 16384;
    if (!emUsable_) header_.UnitsPerEm = 2048;
}

// Reads only the version and the glyph count. numGlyphs_ sizes loca, the glyph names and the
// bearing list, and it stays 0 without a maxp table, which leaves loca unread.
void TPDFTrueTypeParser::ReadMaxp() {
    const std::string_view table = TableData("maxp");
    if (table.empty()) return;
    TrueTypeReader reader(table);
    maxpVersion_ = reader.Fixed();
    numGlyphs_ = reader.U16();
}

// Reads glyph offsets into glyf. The numGlyphs + 1 entries bound the glyphs, with the last giving
// the end of the final glyph.
void TPDFTrueTypeParser::ReadLoca() {
    const std::string_view table = TableData("loca");
    const std::string_view glyf = TableData("glyf");
    if (table.empty() || glyf.empty() || numGlyphs_ == 0) return;
    // glyf is a view into data_, so its distance from data_'s start is its offset there. That
    // offset is kept with its length so glyphs can be cut out later.
    glyfOffset_ = static_cast<std::size_t>(glyf.data() - data_.data());
    glyfLength_ = glyf.size();
    // Any format but 0 means long offsets, as FreeType reads it (256 is seen in the wild).
    const bool shortOffsets = header_.IndexToLocFormat == 0;
    // Short entries hold half the byte offset, so a stored 0x10 means byte 32; long entries hold
    // the offset itself.
    const std::size_t entrySize = shortOffsets ? 2 : 4;
    // A glyph count the table cannot hold is cut to what it holds.
    const std::size_t count = std::min<std::size_t>(std::size_t{numGlyphs_} + 1, table.size() / entrySize);
    // Fewer than two entries bound no glyph, so loca_ stays empty and GlyphCount falls back to
    // maxp's count. For 100 glyphs in short format, a 202-byte table gives 101 entries and a
    // 100-byte table gives 50.
    if (count < 2) return;
    TrueTypeReader reader(table);
    loca_.resize(count);
    // Offsets beyond 16 MiB are as good as any: a CJK font embedded whole holds its glyphs
    // there. Each glyph's range is checked against 'glyf' where it is read.
    for (auto& offset : loca_) offset = shortOffsets ? std::uint32_t{reader.U16()} * 2 : reader.U32();
}

// When loca was read, the count of glyphs it bounds (one fewer than its entries); otherwise maxp's
// count.
int TPDFTrueTypeParser::GlyphCount() const {
    return loca_.empty() ? numGlyphs_ : static_cast<int>(loca_.size() - 1);
}

// Decodes one glyph into glyph. glyph is left default when the index has no range in loca, the
// range is empty or runs past glyf, or any part fails to read, so a half-read glyph is never
// handed out.
void TPDFTrueTypeParser::GetGlyph(int index, TPDFTTglyfTable& glyph) const {
    glyph = TPDFTTglyfTable();
    if (index < 0 || static_cast<std::size_t>(index) + 1 >= loca_.size()) return;
    const std::uint32_t start = loca_[static_cast<std::size_t>(index)];
    const std::uint32_t end = loca_[static_cast<std::size_t>(index) + 1];
    // Offsets must rise, and the end must lie inside glyf, which places the start inside too.
    if (end <= start || end > glyfLength_) return;
    // The reader sees only this glyph's bytes, so a damaged glyph overruns instead of reading into
    // the next one.
    TrueTypeReader reader(data_.substr(glyfOffset_ + start, end - start));
    TPDFTTglyfTable decoded;
    decoded.NumberOfContours = reader.S16();
    decoded.XMin = reader.S16();
    decoded.YMin = reader.S16();
    decoded.XMax = reader.S16();
    decoded.YMax = reader.S16();
    // A glyph too short for its 10-byte header is left empty.
    if (reader.Overrun()) return;
    // A positive contour count means a simple glyph; a zero or negative count is read as a
    // composite.
    const bool complete = decoded.NumberOfContours > 0 ? TrueTypeReadSimpleGlyph(reader, decoded)
                                                       : TrueTypeReadComposite(reader, decoded);
    if (complete) glyph = std::move(decoded);
}

// Reads the post header fields; any glyph names the table holds are left to ReadPostNames.
void TPDFTrueTypeParser::ReadPost() {
    const std::string_view table = TableData("post");
    if (table.empty()) return;
    TrueTypeReader reader(table);
    // The version keeps its minor number in the fraction's first hexadecimal digit: 2.5 is
    // 0x00025000, which read as a 16.16 number is 2.3125, and its names went unread.
    constexpr std::uint32_t kPostVersionTwoAndAHalf = 0x00025000;
    const std::uint32_t version = reader.U32();
    // Other versions are read as 16.16: 0x00010000 is 1.0, 0x00020000 is 2.0 and 0x00030000 is
    // 3.0, the values ReadPostNames tests for.
    postFormat_ = version == kPostVersionTwoAndAHalf ? 2.5 : static_cast<std::int32_t>(version) / 65536.0;
    italicAngle_ = reader.Fixed();
    underlinePosition_ = reader.S16();
    underlineThickness_ = reader.S16();
    isFixedPitch_ = reader.U32();
}

// Read on the first call and cached, even when empty. After ReadPostNames, a font with a cmap
// table is given exactly one name per maxp glyph, so a post format 3 or a missing post table still
// yields numGlyphs empty names.
const std::vector<std::string>& TPDFTrueTypeParser::GlyphNames() const {
    if (!namesRead_) {
        namesRead_ = true;
        ReadPostNames();
        // A font with a character map names every glyph, if only with "".
        if (!TableData("cmap").empty()) glyphNames_.resize(numGlyphs_);
    }
    return glyphNames_;
}

// The records are read once, on the first call. Each record's code-glyph pairs stay unread until
// Encoding asks for it.
const std::vector<TPDFTTEncodingRecord>& TPDFTrueTypeParser::Encodings() const {
    if (!cmapRead_) {
        cmapRead_ = true;
        ReadCmap();
    }
    return encodings_;
}

// Read once on the first call, which also fills the left side bearings; widths are in thousandths
// of the em.
const std::vector<std::uint16_t>& TPDFTrueTypeParser::AdvanceWidths() const {
    if (!widthsRead_) {
        widthsRead_ = true;
        ReadHmtx();
    }
    return advanceWidths_;
}

// Names glyphs from the post table according to its format. Any glyph the table gives no name
// keeps the empty string.
void TPDFTrueTypeParser::ReadPostNames() const {
    // Version, italic angle, underline position and thickness, fixed pitch, and four memory words:
    // 4 + 4 + 2 + 2 + 4 + 16 bytes.
    constexpr std::size_t kPostHeaderSize = 32;
    const std::string_view table = TableData("post");
    if (table.empty()) return;
    TrueTypeReader reader(table);
    reader.Skip(kPostHeaderSize);
    glyphNames_.assign(numGlyphs_, std::string());
    // Format 1 holds no names: the first glyphs take the standard names in order, up to 258 of
    // them.
    if (postFormat_ == 1.0) {
        for (std::size_t i = 0; i < std::min<std::size_t>(numGlyphs_, kTrueTypeMacGlyphNames.size()); ++i)
            glyphNames_[i] = kTrueTypeMacGlyphNames[i];
    } else if (postFormat_ == 2.0) {
        // Format 2 holds a name index per glyph, then Pascal strings (a length byte, then the
        // bytes) for the names outside the standard set. The index count is cut to the glyph count
        // and to what the table holds.
        const std::size_t count = std::min<std::size_t>(reader.U16(), numGlyphs_);
        std::vector<std::uint16_t> indices(std::min(count, reader.Remaining() / 2));
        for (auto& nameIndex : indices) nameIndex = reader.U16();
        // The names stay where the table holds them until each is given to its glyph.
        std::vector<std::string_view> strings;
        // Collection stops at the end of the data or at a length that runs past it, so a cut-off
        // final string is dropped and the ones before it are kept.
        while (reader.Remaining() > 0) {
            const std::size_t length = reader.U8();
            if (length > reader.Remaining()) break;
            strings.emplace_back(table.substr(reader.Position(), length));
            reader.Skip(length);
        }
        // Indices 0..257 pick a standard name, and 258 and above pick the strings in order, so
        // index 260 is the third string. An index past the strings leaves the glyph unnamed.
        for (std::size_t i = 0; i < indices.size(); ++i) {
            if (indices[i] < kTrueTypeMacGlyphNames.size())
                glyphNames_[i] = kTrueTypeMacGlyphNames[indices[i]];
            else if (indices[i] - kTrueTypeMacGlyphNames.size() < strings.size())
                glyphNames_[i] = strings[indices[i] - kTrueTypeMacGlyphNames.size()];
        }
    } else if (postFormat_ == 2.5) {
        reader.Skip(2);  // its own count of glyphs
        // Format 2.5 gives each glyph a signed byte offset from its own index into the standard
        // names. Glyph 3 with offset 0 is "space", and glyph 40 with offset -4 is index 36, "A".
        // Only results 1..257 are taken, so .notdef is never given this way.
        for (std::size_t i = 0; i < numGlyphs_ && reader.Remaining() > 0; ++i) {
            const std::int64_t standard = static_cast<std::int64_t>(i) + reader.S8();
            if (standard >= 1 && standard <= 257)
                glyphNames_[i] = kTrueTypeMacGlyphNames[static_cast<std::size_t>(standard)];
        }
    } else if (postFormat_ == 3.0) {
        // Format 3 names no glyphs, and the list is left empty.
        glyphNames_.clear();
    }
}

// Reads the version and the encoding records, 8 bytes each (platform, encoding, offset), cutting
// the count to what the table holds. A font without cmap gets no records.
void TPDFTrueTypeParser::ReadCmap() const {
    const std::string_view table = TableData("cmap");
    if (table.empty()) return;
    TrueTypeReader reader(table);
    cmapVersion_ = reader.U16();
    const std::size_t count = std::min<std::size_t>(reader.U16(), reader.Remaining() / 8);
    encodings_.resize(count);
    for (auto& record : encodings_) {
        record.PlatformID = reader.U16();
        record.EncodingID = reader.U16();
        record.Offset = reader.U32();
    }
    // A subtable's pairs are read when it is first asked for (a CJK face holds four or five
    // maps of tens of thousands of codes, and draws through one), each within the budget that
    // reading them all in order would have left it.
    encodingBudgets_.resize(count);
    encodingsRead_.assign(count, false);
    // Each subtable's share is what remains after all earlier ones. If the first subtable has
    // 40000 pairs, the second may add up to 1048576 - 40000 = 1008576; once the earlier ones use
    // it all, later subtables get 0.
    std::size_t budget = kTrueTypeCmapEntryBudget;
    for (std::size_t i = 0; i < count; ++i) {
        encodingBudgets_[i] = budget;
        budget -= std::min(budget, TrueTypeSubtablePairs(table, encodings_[i].Offset));
    }
}

// Appends one subtable's code-glyph pairs to record, using up and lowering budget. Reading stops
// when the budget runs out, so a record may hold only a leading part of its subtable's pairs.
// Formats other than 0, 4, 6 and 12 give no pairs.
void TPDFTrueTypeParser::ReadEncodingData(TPDFTTEncodingRecord& record, std::string_view table,
                                          std::size_t& budget) const {
    // An offset outside the table leaves the record without pairs and its format unread.
    if (record.Offset >= table.size()) return;
    TrueTypeReader reader(table, record.Offset);
    record.Format = reader.U16();
    const std::uint16_t length = reader.U16();
    record.Language = reader.U16();
    (void)length;
    // Adds one pair and returns false once the budget is spent; that false ends the whole
    // subtable, not just the current segment or group.
    auto add = [&](std::uint32_t code, std::uint16_t glyph) {
        if (budget == 0) return false;
        --budget;
        record.Codes.push_back(static_cast<std::uint16_t>(code));
        record.Glyphs.push_back(glyph);
        return true;
    };
    // Room for the pairs the subtable adds, within what is left of the budget: a CJK face maps
    // tens of thousands of codes in each of its subtables, and growing the arrays pair by pair
    // copies them over and leaves them up to twice that size.
    const std::size_t pairs = std::min(budget, TrueTypeSubtablePairs(table, record.Offset));
    record.Codes.reserve(pairs);
    record.Glyphs.reserve(pairs);
    if (record.Format == 0) {
        // Codes 0..255 in order, one glyph byte each, as far as the bytes go.
        for (std::uint32_t code = 0; code < 256 && reader.Remaining() > 0; ++code)
            if (!add(code, reader.U8())) return;
    } else if (record.Format == 4) {
        const std::size_t segCount = std::min<std::size_t>(reader.U16() / 2, reader.Remaining() / 8);
        reader.Skip(6);  // searchRange, entrySelector, rangeShift
        const std::size_t endCodes = reader.Position();
        const std::size_t startCodes = endCodes + segCount * 2 + 2;  // after reservedPad
        // The four per-segment arrays lie back to back after the pad: end, start, delta and range
        // offset, each segCount words long.
        const std::size_t idDeltas = startCodes + segCount * 2;
        const std::size_t idRangeOffsets = idDeltas + segCount * 2;
        for (std::size_t s = 0; s < segCount; ++s) {
            const std::uint16_t endCode = TrueTypeReader(table, endCodes + 2 * s).U16();
            const std::uint16_t startCode = TrueTypeReader(table, startCodes + 2 * s).U16();
            const std::uint16_t idDelta = TrueTypeReader(table, idDeltas + 2 * s).U16();
            const std::size_t rangeOffsetPosition = idRangeOffsets + 2 * s;
            const std::uint16_t idRangeOffset = TrueTypeReader(table, rangeOffsetPosition).U16();
            // A segment ending at 0xFFFF is passed over whole, including any codes below 0xFFFF
            // that it covers.
            if (endCode == 0xFFFF) continue;
            for (std::uint32_t code = startCode; code <= endCode; ++code) {
                std::uint16_t glyph = 0;
                // Without a range offset, the glyph is the code plus the delta, wrapped to 16
                // bits: code 0x41 with delta 0xFFE3 gives 0x0024.
                if (idRangeOffset == 0) {
                    glyph = static_cast<std::uint16_t>(code + idDelta);
                } else {
                    // Otherwise the range offset counts bytes from the place of the range offset
                    // word itself to the glyph array entry for the segment's first code. A
                    // position outside the table reads as glyph 0.
                    TrueTypeReader entry(table, rangeOffsetPosition + idRangeOffset + 2 * (code - startCode));
                    glyph = entry.U16();
                    // Glyph 0 means no glyph and keeps that meaning; any other glyph found has the
                    // delta added with the same 16-bit wrap.
                    if (glyph != 0) glyph = static_cast<std::uint16_t>(glyph + idDelta);
                }
                if (!add(code, glyph)) return;
            }
        }
    } else if (record.Format == 6) {
        // Consecutive codes from firstCode, one 2-byte glyph each; the count is cut to what the
        // table holds.
        const std::uint16_t firstCode = reader.U16();
        const std::size_t entryCount = std::min<std::size_t>(reader.U16(), reader.Remaining() / 2);
        for (std::size_t j = 0; j < entryCount; ++j)
            if (!add(firstCode + j, reader.U16())) return;
    } else if (record.Format == 12) {
        // Groups of consecutive codes and glyphs; the codes are kept as far as they fit 16 bits
        // (the header read above is format, reserved and half the 32-bit length).
        reader.Skip(6);  // the rest of the length, and the 32-bit language
        // Each group is 12 bytes, so the count is cut to the groups the table still holds.
        const std::size_t groupCount = std::min<std::size_t>(reader.U32(), reader.Remaining() / 12);
        for (std::size_t g = 0; g < groupCount; ++g) {
            const std::uint32_t start = reader.U32(), end = reader.U32(), firstGlyph = reader.U32();
            // Codes run from the group's start to its end, stopping at 0xFFFF, so a group that
            // starts above 0xFFFF adds nothing.
            for (std::uint32_t code = start; code <= std::min<std::uint32_t>(end, 0xFFFF); ++code) {
                const std::uint32_t glyph = firstGlyph + (code - start);
                // Glyphs rise with the codes, so once one passes 0xFFFF, the rest of the group
                // does too.
                if (glyph > 0xFFFF) break;
                if (!add(code, static_cast<std::uint16_t>(glyph))) return;
            }
        }
    }
}

// Converts font units to thousandths of the em, truncated toward zero: with 2048 units, 1854 gives
// 905 and -434 gives -211. ReadHead must run first, since it sets the em used.
std::int32_t TPDFTrueTypeParser::ScaleToThousandths(std::int32_t value) const {
    return value * 1000 / header_.UnitsPerEm;
}

// Reads the line metrics scaled to thousandths of the em, the caret slope and offset as stored,
// and then the count of long horizontal metrics that ReadHmtx needs.
void TPDFTrueTypeParser::ReadHhea() {
    const std::string_view table = TableData("hhea");
    if (table.empty()) return;
    TrueTypeReader reader(table);
    // A table whose version is not 1.0 leaves every metric 0.
    if (reader.U32() != 0x00010000) return;
    ascender_ = ScaleToThousandths(reader.S16());
    descender_ = ScaleToThousandths(reader.S16());
    lineGap_ = ScaleToThousandths(reader.S16());
    advanceWidthMax_ = ScaleToThousandths(reader.U16());
    minLeftSideBearing_ = ScaleToThousandths(reader.S16());
    minRightSideBearing_ = ScaleToThousandths(reader.S16());
    xMaxExtent_ = ScaleToThousandths(reader.S16());
    caretSlopeRise_ = reader.S16();
    caretSlopeRun_ = reader.S16();
    caretOffset_ = reader.S16();
    reader.Skip(10);  // reserved, metricDataFormat
    // If this stays 0, hmtx yields no widths, and AdvanceWidth then gives its default.
    numberOfHMetrics_ = reader.U16();
}

// Reads advance width and left side bearing pairs for the first numberOfHMetrics glyphs, then the
// bearings alone that the table holds for the remaining glyphs.
void TPDFTrueTypeParser::ReadHmtx() const {
    const std::string_view table = TableData("hmtx");
    if (table.empty()) return;
    TrueTypeReader reader(table);
    // The pair count is cut to the 4-byte pairs the table holds.
    advanceWidths_.resize(std::min<std::size_t>(numberOfHMetrics_, table.size() / 4));
    for (auto& width : advanceWidths_) {
        // Widths are stored scaled to thousandths and narrowed to 16 bits; bearings are kept in
        // font units.
        width = static_cast<std::uint16_t>(ScaleToThousandths(reader.U16()));
        leftSideBearings_.push_back(reader.S16());
    }
    // The bearings of the glyphs past the long metrics, as far as the table holds them.
    const std::size_t more = std::min<std::size_t>(numGlyphs_ > advanceWidths_.size() ? numGlyphs_ - advanceWidths_.size() : 0,
                                                   reader.Remaining() / 2);
    // A font with 10 glyphs and 4 long metrics has 6 more bearings, of which as many as the table
    // still holds are read.
    for (std::size_t i = 0; i < more; ++i) leftSideBearings_.push_back(reader.S16());
}

std::optional<std::int16_t> TPDFTrueTypeParser::LeftSideBearing(int glyph) const {
    // Called only for its first-call read, which fills the bearings too. A glyph the table gives
    // no bearing returns nothing.
    AdvanceWidths();
    if (glyph < 0 || static_cast<std::size_t>(glyph) >= leftSideBearings_.size()) return std::nullopt;
    return leftSideBearings_[static_cast<std::size_t>(glyph)];
}

// Widths are in thousandths of the em; the result is 750 when the font has none.
int TPDFTrueTypeParser::AdvanceWidth(int glyph) const {
    const std::vector<std::uint16_t>& widths = AdvanceWidths();
    if (widths.empty()) return 750;
    if (glyph >= 0 && static_cast<std::size_t>(glyph) < widths.size()) return widths[static_cast<std::size_t>(glyph)];
    // A glyph past the long metrics takes the last width, as hmtx gives one width for all of them;
    // a negative glyph gets the last width too.
    return widths.back();
}

// Searches from the last record back, so when records repeat a platform and encoding pair the last
// one is found; -1 when none.
int TPDFTrueTypeParser::FindEncoding(std::uint16_t platformID, std::uint16_t encodingID) const {
    const std::vector<TPDFTTEncodingRecord>& encodings = Encodings();
    for (int i = static_cast<int>(encodings.size()) - 1; i >= 0; --i)
        if (encodings[static_cast<std::size_t>(i)].PlatformID == platformID &&
            encodings[static_cast<std::size_t>(i)].EncodingID == encodingID)
            return i;
    return -1;
}

// A CJK face maps tens of thousands of codes, and a page of its text looks up a thousand or
// more: a record's places are sorted by code once (equal codes keeping their order, so the
// first comes first) and searched, not walked.
int TPDFTrueTypeParser::GlyphOfFirstCode(const TPDFTTEncodingRecord* record, std::uint32_t code) const {
    const std::vector<TPDFTTEncodingRecord>& encodings = Encodings();
    // A pointer that does not point into encodings_ gives 0. std::less orders any two pointers, so
    // the test is defined even for a pointer from elsewhere.
    const std::less<const TPDFTTEncodingRecord*> before;
    if (!record || encodings.empty() || before(record, encodings.data()) ||
        !before(record, encodings.data() + encodings.size()))
        return 0;
    // One sorted order per record, kept in codeOrders_ at the record's place.
    codeOrders_.resize(encodings.size());
    std::vector<std::uint32_t>& order = codeOrders_[static_cast<std::size_t>(record - encodings.data())];
    const std::size_t pairs = std::min(record->Codes.size(), record->Glyphs.size());
    // The order is rebuilt whenever the pair count has changed, as when Encoding reads a record's
    // pairs after an empty order was kept for it.
    if (order.size() != pairs) {
        order.resize(pairs);
        for (std::size_t i = 0; i < pairs; ++i) order[i] = static_cast<std::uint32_t>(i);
        // The stable sort keeps equal codes in subtable order. For codes 65, 66, 65 with glyphs 3,
        // 4, 9, the order is 0, 2, 1, and a search for code 65 finds place 0, glyph 3.
        std::stable_sort(order.begin(), order.end(),
                         [record](std::uint32_t a, std::uint32_t b) { return record->Codes[a] < record->Codes[b]; });
    }
    const auto found = std::lower_bound(order.begin(), order.end(), code, [record](std::uint32_t place, std::uint32_t wanted) {
        return record->Codes[place] < wanted;
    });
    // Returns 0, the missing glyph, when no pair has the code.
    return found != order.end() && record->Codes[*found] == code ? record->Glyphs[*found] : 0;
}

// Reads a record's pairs on its first request, within the budget ReadCmap set for it. The budget
// is copied, so the stored share stays as set.
const TPDFTTEncodingRecord* TPDFTrueTypeParser::Encoding(int index) const {
    if (index < 0 || index >= EncodingCount()) return nullptr;
    const auto place = static_cast<std::size_t>(index);
    if (!encodingsRead_[place]) {
        encodingsRead_[place] = true;
        std::size_t budget = encodingBudgets_[place];
        ReadEncodingData(encodings_[place], TableData("cmap"), budget);
    }
    return &encodings_[place];
}

// Copies the record, or a default one for an index out of range.
void TPDFTrueTypeParser::GetEncoding(int index, TPDFTTEncodingRecord& record) const {
    const TPDFTTEncodingRecord* found = Encoding(index);
    record = found ? *found : TPDFTTEncodingRecord();
}

// Searches from the last glyph back, so when names repeat the highest glyph is found; -1 when
// none.
int TPDFTrueTypeParser::FindGlyphName(std::string_view name) const {
    if (name.empty()) return -1;  // glyphs without a name are not named by ""
    const std::vector<std::string>& names = GlyphNames();
    for (int i = static_cast<int>(names.size()) - 1; i >= 0; --i)
        if (names[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

// An index out of range gives a reference to a static empty string, so the result is always a
// valid reference.
const std::string& TPDFTrueTypeParser::GlyphName(int index) const {
    static const std::string kNoName;
    if (index < 0 || index >= GlyphNameCount()) return kNoName;
    return GlyphNames()[static_cast<std::size_t>(index)];
}

// 0 when there is no CFF table or its offset is not inside the data, so a 0 result means none.
std::int64_t TPDFTrueTypeParser::CFFTableOffset() const {
    const int index = FindTable("CFF ");
    if (index < 0) return 0;
    const std::int64_t offset = directory_[static_cast<std::size_t>(index)].Offset;
    return offset > 0 && offset < static_cast<std::int64_t>(data_.size()) ? offset : 0;
}

// Moves the stream to the CFF table's offset and reports whether there is one. The offset points
// into the font's own data, so the stream must hold those bytes from its start.
bool TPDFTrueTypeParser::SeekCFFTable(TStream& stream) const {
    const std::int64_t offset = CFFTableOffset();
    if (offset == 0) return false;
    stream.SetPosition(offset);
    return true;
}

}  // namespace parch
