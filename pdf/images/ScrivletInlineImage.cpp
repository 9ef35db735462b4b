/*
 * Parses inline images from content-stream text and loads them into an image decoder.
 * ParseInlineImage reads the key/value pairs, expanding abbreviated values and resolving named
 * color spaces through the resources. It then finds where the data ends by its filter: JPEG
 * markers for DCT, "~>" for ASCII85, a trial inflate for Flate, or the announced sample size when
 * unfiltered, falling back to the first "EI" followed by white space. LoadInlineImage parses the
 * record's text entries in a scratch structure before handing them to the decoder. Positions
 * passed in and out of ParseInlineImage count from 1, while DataStart and DataEnd are 0-based
 * offsets.
 */
#include "pdf/images/ScrivletInlineImage.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

#include "base/SysUtils.h"
#include "framework/graphics/Bitmap.h"
#include "pdf/core/ScrivletExtra.h"
#include "pdf/core/ScrivletParser.h"
#include "pdf/core/ScrivletStreamData.h"
#include "pdf/core/ScrivletStructure.h"
#include "pdf/images/ScrivletImageDecoder.h"
#include "pdf/images/ScrivletImageLimits.h"

namespace parch {

namespace {

bool IsInlineWhiteSpace(char c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}
// These end a bare token; ')' and '>' are not among them, so they stay attached to the token
// before them.
bool IsInlineDelimiter(char c) {
    return c == '(' || c == '/' || c == '<' || c == '[' || c == ']';
}

// Returns the next token and leaves `pos` just past it; an empty view means only white space
// remained. A '<' token runs to the first '>' and swallows further '>', so "<< /K -1 >>" comes
// back whole; a bare token runs to white space or a delimiter, so "/W/H" gives "/W" then "/H".
std::string_view NextInlineToken(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && IsInlineWhiteSpace(text[pos])) ++pos;
    if (pos >= text.size()) return {};
    const std::size_t start = pos;
    const char first = text[pos];
    if (first == '(') {
        // The opening '(' itself raises depth to 1, so its matching ')' brings it back to 0.
        int depth = 0;
        while (pos < text.size()) {
            const char c = text[pos++];
            if (c == '\\') {
                // Skipping the escaped byte may step one past the end, which the clamp after the
                // loop undoes.
                ++pos;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                break;
            }
        }
        pos = std::min(pos, text.size());
    } else if (first == '<') {
        const std::size_t close = text.find('>', pos);
        pos = close == std::string_view::npos ? text.size() : close + 1;
        while (pos < text.size() && text[pos] == '>') ++pos;
    } else if (first == '\'' || first == '[' || first == ']') {
        ++pos;
    } else {
        ++pos;
        while (pos < text.size() && !IsInlineWhiteSpace(text[pos]) && !IsInlineDelimiter(text[pos])) ++pos;
    }
    return text.substr(start, pos - start);
}

// Any token not in the table comes back unchanged, e.g. "/Fl" gives "/FlateDecode" but "/Foo"
// stays "/Foo".
std::string ExpandInlineAbbreviation(std::string_view token) {
    static const std::pair<std::string_view, std::string_view> kNames[] = {
        {"/G", "/DeviceGray"},       {"/RGB", "/DeviceRGB"},      {"/CMYK", "/DeviceCMYK"}, {"/I", "/Indexed"},
        {"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"},  {"/LZW", "/LZWDecode"},   {"/Fl", "/FlateDecode"},
        {"/RL", "/RunLengthDecode"}, {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"}};
    for (const auto& [abbreviation, full] : kNames)
        if (token == abbreviation) return std::string(full);
    return std::string(token);
}

// The tokens after "[" up to "]", each expanded when asked, as "[ a b ... ]".
std::string BracketedList(std::string_view text, std::size_t& pos, bool expand) {
    std::string list = "[ ";
    // After "[", the text "/AHx /Fl ]" with expansion yields "[ /ASCIIHexDecode /FlateDecode ]";
    // the end of the text also stops the loop, so an unclosed list still gets its "]".
    for (std::string_view token = NextInlineToken(text, pos); !token.empty() && token != "]";
         token = NextInlineToken(text, pos))
        list += (expand ? ExpandInlineAbbreviation(token) : std::string(token)) + " ";
    return Trim(list + "]");
}

// The whole token must parse; "12" gives 12, while "-3", "1.5", "" and anything above INT32_MAX
// give 0.
std::int32_t InlineInteger(std::string_view token) {
    const std::string text(token);
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return end && *end == '\0' && !text.empty() && value >= 0 && value <= INT32_MAX ? static_cast<std::int32_t>(value)
                                                                                    : 0;
}

// "EI" followed by white space (or at the end of the text), searched from `from`. Encoded data
// may run straight into it ("...40>EI", run-length bytes), so nothing is asked of the byte before;
// a delimiter after it is binary data holding "EI" ("EI/", "EI("), not the end.
std::size_t FindEndMarker(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i + 1 < text.size(); ++i) {
        if (text[i] == 'E' && text[i + 1] == 'I' && (i + 2 == text.size() || IsInlineWhiteSpace(text[i + 2])))
            return i;
    }
    return std::string_view::npos;
}

// The first "EI" from `from`, wherever it stands: unfiltered samples may run straight into it
// ("...ABEI"), and the search starts past the samples the dictionary announces.
std::size_t FindEndAfterSamples(std::string_view text, std::size_t from) {
    return from < text.size() ? text.find("EI", from) : std::string_view::npos;
}

// The end of a JPEG stream starting at `at` (just after FF D8), or npos.
std::size_t JPEGEnd(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    // Each pass expects a marker (FF xx) at `at`; any other byte between segments ends the walk
    // with npos.
    while (at + 1 < text.size() && byte(at) == 0xFF) {
        const std::uint8_t marker = byte(at + 1);
        at += 2;
        if (marker == 0xD9) return at;
        if (marker == 0xFF) {
            --at;  // fill byte
            continue;
        }
        // Restart markers and TEM carry no length field.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
        if (at + 1 >= text.size()) return std::string_view::npos;
        // The big-endian length counts its own two bytes, so a length of 0x0010 read at offset 100
        // moves `at` to 116, the next marker.
        at += (std::size_t{byte(at)} << 8) | byte(at + 1);
        if (marker == 0xDA) {
            // Entropy-coded data ends at a marker other than a stuffed zero or a restart.
            while (at + 1 < text.size() &&
                   !(byte(at) == 0xFF && byte(at + 1) != 0 && !(byte(at + 1) >= 0xD0 && byte(at + 1) <= 0xD7)))
                ++at;
        }
    }
    return std::string_view::npos;
}

// Where the zlib stream starting at `at` ends, inflating it once; npos when it does not end
// within the text or inflates beyond the limit.
std::size_t FlateEnd(std::string_view text, std::size_t at, std::int64_t limit) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::string_view::npos;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + at));
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(text.size() - at, UINT32_MAX));
    // Inflated bytes are thrown away; only how much input the stream consumes matters.
    unsigned char sink[16384];
    std::size_t end = std::string_view::npos;
    for (;;) {
        stream.next_out = sink;
        stream.avail_out = sizeof sink;
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            end = at + stream.total_in;
            break;
        }
        // Corrupt data, input running out before the stream ends, or output beyond `limit` all
        // stop the loop and leave npos.
        if (result != Z_OK || static_cast<std::int64_t>(stream.total_out) > limit) break;
    }
    inflateEnd(&stream);
    return end;
}

// Reads tokens from `from` until "EI"; its position or npos.
std::size_t EndMarkerByTokens(std::string_view text, std::size_t from) {
    // Whole tokens are stepped over, so an "EI" inside a string after the data is not taken; pos -
    // 2 is where the two-byte token began.
    std::size_t pos = from;
    for (std::string_view token = NextInlineToken(text, pos); !token.empty(); token = NextInlineToken(text, pos))
        if (token == "EI") return pos - 2;
    return std::string_view::npos;
}

// Uses `resolver` when set, else the reference's own Resolve; a chain still unresolved after 8
// steps, such as one pointing at itself, gives nullptr instead of looping.
TPDFObject* ResolveWith(TPDFObject* object, const TPDFResolveEvent& resolver) {
    for (int step = 0; step < 8 && object && object->Kind == kPDFKindIndRef; ++step) {
        auto* reference = static_cast<TPDFIndRef*>(object);
        object = resolver ? resolver(reference) : reference->Resolve();
    }
    return object && object->Kind == kPDFKindIndRef ? nullptr : object;
}

const TPDFName* AsInlineName(const TPDFObject* object) {
    return object && object->Kind == kPDFKindName ? static_cast<const TPDFName*>(object) : nullptr;
}

// Components per sample. A space named through the resources counts as its array says (ICCBased
// its /N, Lab and CalRGB 3, DeviceN its names): counted as one, the samples would seem shorter
// than they are and an "EI" among them would cut the image.
int InlineComponents(const TPDFInlineImage& image, const TPDFResolveEvent& resolver) {
    const std::string& space = image.ColorSpace;
    if (space == "RGB" || space == "DeviceRGB" || space == "/RGB" || space == "/DeviceRGB") return 3;
    if (space == "CMYK" || space == "DeviceCMYK" || space == "/CMYK" || space == "/DeviceCMYK") return 4;
    TPDFArray* array = AsArray(image.ColorSpaceObject);
    const TPDFName* family = array ? AsInlineName(ResolveWith(array->GetItem(0), resolver)) : nullptr;
    // Without a resources array (a device name, an unknown name, or a list written inline) one
    // component is assumed.
    if (!family) return 1;
    // Clamping to 1..32 keeps a bad /N or DeviceN list from skewing the expected size; /N 0 counts
    // as 1.
    constexpr std::int64_t kMostComponents = 32;
    if (family->NameBytes == "Lab" || family->NameBytes == "CalRGB") return 3;
    if (family->NameBytes == "ICCBased") {
        TPDFStream* profile = AsStream(ResolveWith(array->GetItem(1), resolver));
        const TPDFNumeric* n = profile ? AsNumber(ResolveWith(profile->StreamDict->GetValue("N"), resolver)) : nullptr;
        return n ? static_cast<int>(std::clamp<std::int64_t>(n->GetInteger(), 1, kMostComponents)) : 1;
    }
    if (family->NameBytes == "DeviceN") {
        TPDFArray* names = AsArray(ResolveWith(array->GetItem(1), resolver));
        return names ? static_cast<int>(std::clamp<std::int64_t>(names->GetCount(), 1, kMostComponents)) : 1;
    }
    return 1;
}

// Bytes of the samples the dictionary describes, 0 when it describes none or too many.
std::int64_t ExpectedInlineSize(const TPDFInlineImage& image, const TPDFResolveEvent& resolver) {
    // BitsPerComponent outside 1..16, including 0 when absent, gives 0.
    if (!ImageSizeFits(image.Width, image.Height) || image.BitsPerComponent <= 0 || image.BitsPerComponent > 16)
        return 0;
    // Rows round up to whole bytes: width 10, RGB, 8 bits gives (240 + 7) / 8 = 30 bytes, and
    // height 4 gives 120; width 3 at one bit gives 1 byte per row.
    const std::int64_t row = (static_cast<std::int64_t>(image.Width) * InlineComponents(image, resolver) *
                                  image.BitsPerComponent +
                              7) /
                             8;
    const std::int64_t total = row * image.Height;
    return total <= kMaxInlineImageBytes ? total : 0;
}

// Bytes 0x0A 0xFF become "<0AFF>".
std::string HexText(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text = "<";
    for (const char c : bytes) {
        text.push_back(kDigits[static_cast<std::uint8_t>(c) >> 4]);
        text.push_back(kDigits[static_cast<std::uint8_t>(c) & 15]);
    }
    return text + ">";
}

}  // namespace

// Device and Indexed names lose their slash; a resource entry that is a name returns that name;
// CalRGB and CalGray become device spaces; other families return their family name; an Indexed
// entry is rebuilt as text with its table inline. Any usable resource array is stored in `object`.
std::string ResolveInlineColorSpace(std::string_view name, const TPDFResolveEvent& resolver, TPDFDictionary* resources,
                                    TPDFObject** object) {
    for (std::string_view device : {"/DeviceGray", "/DeviceRGB", "/DeviceCMYK", "/Indexed"})
        if (name == device) return std::string(name.substr(1));
    if (!resources) return std::string(name);
    // Returned with its slash when the entry is missing or not an array of two or more items led
    // by a name.
    std::string result = "/DeviceRGB";
    TPDFDictionary* spaces = AsDictionary(ResolveWith(resources->GetValue("ColorSpace"), resolver));
    // Resource keys carry no slash, so "/Cs1" is looked up as "Cs1".
    TPDFObject* entry = spaces ? ResolveWith(spaces->GetValue(name.substr(name.empty() ? 0 : 1)), resolver) : nullptr;
    if (const TPDFName* direct = AsInlineName(entry)) return direct->NameBytes;
    TPDFArray* array = AsArray(entry);
    const TPDFName* family =
        array && array->GetCount() > 1 ? AsInlineName(ResolveWith(array->GetItem(0), resolver)) : nullptr;
    if (!family) return result;
    // Stored before the family is mapped, so a CalRGB entry still leaves its array for
    // InlineComponents to count as 3.
    if (object) *object = array;
    if (family->NameBytes == "CalRGB") return "DeviceRGB";
    if (family->NameBytes == "CalGray") return "DeviceGray";
    if (family->NameBytes != "Indexed") return family->NameBytes;

    const TPDFName* base = AsInlineName(ResolveWith(array->GetItem(1), resolver));
    const TPDFNumeric* high = AsNumber(ResolveWith(array->GetItem(2), resolver));
    // Indexed images hold at most 256 entries, so a short table grows to at most 1,024 bytes.
    const std::int64_t hival = high ? std::clamp<std::int64_t>(high->GetInteger(), 0, 255) : 255;
    std::string lookup;
    // A stream table is decoded, a string is used as is; anything else leaves the table empty, to
    // be padded below.
    TPDFObject* table = ResolveWith(array->GetItem(3), resolver);
    if (TPDFStream* stream = AsStream(table))
        lookup = GetDecodedData(*stream);
    else if (table && table->Kind == kPDFKindString)
        lookup = static_cast<TPDFString*>(table)->GetValue();
    // A base that is not a name, such as an ICCBased array, is written as DeviceRGB.
    const std::string baseName = base ? base->NameBytes : "DeviceRGB";
    const std::size_t entryBytes = baseName == "DeviceRGB" ? 3 : baseName == "DeviceCMYK" ? 4 : 0;
    // Hival 1 over DeviceRGB needs (1 + 1) * 3 = 6 bytes, so a 3-byte table gains three zero
    // bytes; other bases keep the table as read.
    if (entryBytes && lookup.size() < static_cast<std::size_t>(hival + 1) * entryBytes)
        lookup.resize(static_cast<std::size_t>(hival + 1) * entryBytes, '\0');
    return "[ /Indexed /" + baseName + " " + std::to_string(hival) + " " + HexText(lookup) + " ]";
}

bool ParseInlineImage(std::string_view text, std::int32_t& position, TPDFInlineImage& image,
                      const TPDFResolveEvent& resolver, TPDFDictionary* resources) {
    // Fields start fresh so nothing carries over from an earlier image.
    image = TPDFInlineImage{};
    std::size_t pos = position > 0 ? static_cast<std::size_t>(position - 1) : 0;
    std::string_view token;
    // An unlisted key is dropped; its value is then read as a would-be key and matches no branch
    // unless it spells one of these keys.
    for (token = NextInlineToken(text, pos); !token.empty() && token != "ID"; token = NextInlineToken(text, pos)) {
        if (token == "/W" || token == "/Width") {
            image.Width = InlineInteger(NextInlineToken(text, pos));
        } else if (token == "/H" || token == "/Height") {
            image.Height = InlineInteger(NextInlineToken(text, pos));
        } else if (token == "/BPC" || token == "/BitsPerComponent") {
            image.BitsPerComponent = InlineInteger(NextInlineToken(text, pos));
        } else if (token == "/IM" || token == "/ImageMask") {
            image.ImageMask = NextInlineToken(text, pos) == "true";
            // A later /ColorSpace entry still replaces this, so key order matters.
            if (image.ImageMask) image.ColorSpace = "/DeviceGray";
        } else if (token == "/CS" || token == "/ColorSpace") {
            const std::string_view value = NextInlineToken(text, pos);
            image.ColorSpace = value == "[" ? BracketedList(text, pos, true) : ExpandInlineAbbreviation(value);
            // Only single names are resolved; a bracketed list keeps its text for LoadInlineImage
            // to parse.
            if (!image.ColorSpace.empty() && image.ColorSpace[0] == '/')
                image.ColorSpace =
                    ResolveInlineColorSpace(image.ColorSpace, resolver, resources, &image.ColorSpaceObject);
        } else if (token == "/D" || token == "/Decode") {
            const std::string_view value = NextInlineToken(text, pos);
            image.Decode = value == "[" ? BracketedList(text, pos, false) : std::string(value);
        } else if (token == "/DP" || token == "/DecodeParms") {
            const std::string_view value = NextInlineToken(text, pos);
            // A single value is wrapped as a one-item array, e.g. "<< /K -1 >>" becomes "[ << /K
            // -1 >> ]".
            image.DecodeParms = value == "[" ? BracketedList(text, pos, false) : "[ " + Trim(value) + " ]";
        } else if (token == "/F" || token == "/Filter") {
            const std::string_view value = NextInlineToken(text, pos);
            image.Filter = value == "[" ? BracketedList(text, pos, true) : ExpandInlineAbbreviation(value);
        }
    }
    // No "ID", or "ID" ending the text, means no data; position then points just past where
    // reading stopped.
    if (token != "ID" || pos >= text.size()) {
        position = static_cast<std::int32_t>(std::min(pos, text.size()) + 1);
        return false;
    }
    const std::size_t dataBegin = pos + 1;  // after the one white-space byte
    std::size_t dataEnd = std::string_view::npos;
    std::size_t marker = std::string_view::npos;
    const std::string& filter = image.Filter;
    // Bytes past the end read as 0, so the SOI check needs no bounds test.
    auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0; };

    if (filter == "/DCTDecode" && byte(dataBegin) == 0xFF && byte(dataBegin + 1) == 0xD8) {
        dataEnd = JPEGEnd(text, dataBegin + 2);
        if (dataEnd != std::string_view::npos) marker = EndMarkerByTokens(text, dataEnd);
    } else if (filter == "/ASCII85Decode" || filter.rfind("[ /ASCII85Decode", 0) == 0) {
        const std::size_t close = text.find("~>", dataBegin);
        if (close != std::string_view::npos) {
            dataEnd = close + 2;
            marker = EndMarkerByTokens(text, dataEnd);
        }
    } else if (filter == "/FlateDecode") {
        // Inflating may reach four times the expected bytes plus 4096: 120 expected allows 4576,
        // and 0 allows 4100.
        const std::int64_t expected = ExpectedInlineSize(image, resolver);
        const std::size_t end =
            FlateEnd(text, std::min(dataBegin, text.size()), std::max<std::int64_t>(expected, 1) * 4 + 4096);
        if (end != std::string_view::npos) marker = FindEndMarker(text, end);
    } else if (filter.empty()) {
        // Skipping the announced sample bytes, capped at what remains, keeps "EI" bytes inside the
        // samples from ending the image.
        const std::size_t skip = static_cast<std::size_t>(std::min<std::int64_t>(
            ExpectedInlineSize(image, resolver), static_cast<std::int64_t>(text.size() - std::min(dataBegin, text.size()))));
        marker = FindEndAfterSamples(text, dataBegin + skip);
    }
    // Other filters, and any case above that failed, take the first "EI" followed by white space,
    // with data running up to it.
    if (marker == std::string_view::npos) {
        dataEnd = std::string_view::npos;
        marker = FindEndMarker(text, dataBegin);
    }
    if (marker == std::string_view::npos) {
        position = static_cast<std::int32_t>(text.size() + 1);
        return false;
    }
    // When only the marker is known, the data includes any white space before "EI".
    if (dataEnd == std::string_view::npos || dataEnd > marker) dataEnd = marker;
    image.Data = std::string(text.substr(std::min(dataBegin, dataEnd), dataEnd - std::min(dataBegin, dataEnd)));
    image.DataStart = static_cast<std::int32_t>(dataBegin);
    image.DataEnd = static_cast<std::int32_t>(dataEnd);
    // With "EI" at offset 100, the next byte is offset 102, so the 1-based position becomes 103.
    position = static_cast<std::int32_t>(marker + 3);
    return true;
}

// --- The decoder's side ------------------------------------------------------------------------

void TPDFImageDecoder::LoadInlineImage(const TPDFInlineImage& image, TPDFStructure* structure) {
    // DecodeFilters runs last, after the filter chain, decode array, color space and mask kind are
    // all set.
    try {
        image_ = nullptr;
        structure_ = structure;
        Width = std::max(0, image.Width);
        Height = std::max(0, image.Height);
        BitsPerComponent = image.BitsPerComponent;
        Data = image.Data;

        // The record's entries are content text: read once into objects, then as an image
        // dictionary's own.
        TPDFStructure scratch;
        // References written in the entries resolve through the same lookup as `structure`.
        if (structure) scratch.OnIndirectLookup = structure->OnIndirectLookup;
        const auto parsed = [&scratch](const std::string& text) {
            // Blank entries give nullptr rather than a parse of nothing.
            return Trim(text).empty() ? nullptr : ParseObject(scratch, text);
        };
        ReadDecode(parsed(image.Decode));
        ReadFilterChain(parsed(image.Filter), parsed(image.DecodeParms));
        if (image.ColorSpaceObject) {
            ColorSpace = ReadColorSpace(ResolveObject(image.ColorSpaceObject));
        } else if (Trim(image.ColorSpace).rfind('[', 0) == 0) {
            TPDFArray* array = AsArray(ParseObject(scratch, image.ColorSpace));
            // Only the family and base slots are expanded, so "[ /I /RGB ..." reads as Indexed
            // over DeviceRGB; the slash is added for the lookup and stripped again.
            for (int i = 0; array && i < 2; ++i)
                if (auto* name = const_cast<TPDFName*>(AsInlineName(array->GetItem(i))))
                    name->SetValue(ExpandInlineAbbreviation("/" + name->NameBytes).substr(1));
            ColorSpace = ReadColorSpace(array);
        } else {
            const std::string name = Trim(image.ColorSpace);
            // Bare names, as ResolveInlineColorSpace may return them, still get the three device
            // abbreviations mapped.
            std::string expanded = name.rfind('/', 0) == 0 ? ExpandInlineAbbreviation(name).substr(1) : name;
            if (expanded == "G") expanded = "DeviceGray";
            if (expanded == "RGB") expanded = "DeviceRGB";
            if (expanded == "CMYK") expanded = "DeviceCMYK";
            ColorSpace = ImageColorSpaceOfName(expanded);
        }
        // BitsPerComponent 0 (absent) or 1 makes a one-bit stencil; a deeper mask leaves MaskKind
        // as it was.
        if (image.ImageMask && BitsPerComponent <= 1) {
            BitsPerComponent = 1;
            MaskKind = kMaskStencil;
        }
        DecodeFilters();
        // The scratch objects end here: no parameter may point into them afterwards.
        for (TPDFImageFilterParms& parms : DecodeParms) parms.JBIG2Globals = nullptr;
    } catch (const std::runtime_error&) {
        // Bad inline image data draws nothing.
        Drawable = false;
    }
}

}  // namespace parch
