// Loading a Type 1 font program: the FontFile data is cut into its three parts, the cleartext
// becomes the font dictionary and built-in encoding, and the eexec section gives the
// subroutines and the still encrypted charstrings by glyph name.

#include "pdf/render/ScrivletType1Decoder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/core/ScrivletFontConst.h"
#include "pdf/core/ScrivletParser.h"
#include "pdf/core/ScrivletStreamData.h"
#include "pdf/core/ScrivletStructure.h"
#include "pdf/graphics/ScrivletGenericCanvas.h"
#include "pdf/render/GlyphNameCache.h"

namespace parch {

struct TPDFType1Decoder::Caches {
    GlyphNameCache<TPDFGlyphCommandList> commands{kMaxCommandBytes};
    GlyphNameCache<TPDFGenericShape> shapes{kMaxShapeBytes};
};

namespace {

constexpr std::uint16_t kType1EexecKey = 55665;
constexpr std::uint16_t kType1CharStringKey = 4330;
constexpr std::size_t kType1EexecDroppedBytes = 4;
constexpr std::size_t kType1ReservedTokens = 65536;
// Decoded size over encoded size beyond which a font file's own lengths are not believed.
constexpr std::int64_t kType1MaxExpectedExpansion = 4;

bool Type1IsWhiteSpace(char c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

bool Type1IsDelimiter(char c) {
    return c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}';
}

bool Type1EndsWord(char c) {
    return Type1IsWhiteSpace(c) || Type1IsDelimiter(c);
}

bool Type1IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The decryption of the Type 1 font format, in place: the plain text, without its first
// `dropped` bytes, ends up at the front of `bytes`. The key advances as
// r' = (cipher + r) * 52845 + 22719, of which only the low 16 bits count, so it runs in 32 bits
// unmasked. Four bytes at a time, each key is reached straight from the block's first one: one
// dependent multiplication per four bytes instead of one per byte.
void Type1DecryptInPlace(std::string& bytes, std::uint16_t key, std::size_t dropped) {
    constexpr std::uint32_t kMultiplier = 52845u, kIncrement = 22719u;
    constexpr std::uint32_t kMultiplier2 = kMultiplier * kMultiplier;
    constexpr std::uint32_t kMultiplier3 = kMultiplier2 * kMultiplier;
    constexpr std::uint32_t kMultiplier4 = kMultiplier3 * kMultiplier;
    const std::size_t size = bytes.size();
    // Plain byte i goes to i - skipped: each is written at or before the cipher byte it came from.
    auto* in = reinterpret_cast<std::uint8_t*>(bytes.data());
    const std::size_t skipped = std::min(dropped, size);
    std::uint32_t r = key;
    for (std::size_t i = 0; i < skipped; ++i) r = (in[i] + r) * kMultiplier + kIncrement;
    std::uint8_t* out = in;
    std::size_t i = skipped;
    for (; i + 4 <= size; i += 4, out += 4) {
        const std::uint32_t c0 = in[i], c1 = in[i + 1], c2 = in[i + 2], c3 = in[i + 3];
        // a_k = c_k * m + n, and r_(k+1) = r_k * m + a_k unrolled from r.
        const std::uint32_t a0 = c0 * kMultiplier + kIncrement;
        const std::uint32_t a1 = c1 * kMultiplier + kIncrement;
        const std::uint32_t a2 = c2 * kMultiplier + kIncrement;
        const std::uint32_t a3 = c3 * kMultiplier + kIncrement;
        const std::uint32_t b1 = a0 * kMultiplier + a1;
        const std::uint32_t b2 = b1 * kMultiplier + a2;
        const std::uint32_t b3 = b2 * kMultiplier + a3;
        out[0] = static_cast<std::uint8_t>(c0 ^ (r >> 8));
        out[1] = static_cast<std::uint8_t>(c1 ^ ((r * kMultiplier + a0) >> 8));
        out[2] = static_cast<std::uint8_t>(c2 ^ ((r * kMultiplier2 + b1) >> 8));
        out[3] = static_cast<std::uint8_t>(c3 ^ ((r * kMultiplier3 + b2) >> 8));
        r = r * kMultiplier4 + b3;
    }
    for (; i < size; ++i) {
        const std::uint32_t c = in[i];
        *out++ = static_cast<std::uint8_t>(c ^ (r >> 8));
        r = (c + r) * kMultiplier + kIncrement;
    }
    bytes.resize(size - skipped);
}

int Type1HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Hexadecimal text to bytes, white space skipped; ends at the first other byte.
std::string Type1HexToBytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 2);
    int high = -1;
    for (char c : text) {
        if (Type1IsWhiteSpace(c)) continue;
        if (!IsHexDigit(c)) break;
        if (high < 0) {
            high = Type1HexValue(c);
        } else {
            bytes.push_back(static_cast<char>(high * 16 + Type1HexValue(c)));
            high = -1;
        }
    }
    return bytes;
}

// The eexec section as binary bytes, in the section's own buffer when it is binary: a cleartext
// tail ending in "eexec" and one separator are skipped, and a section written as hexadecimal
// text (its first four bytes hex digits) is converted. Line ends and blanks before a binary
// section are skipped too: a clear-text length that stops right after "eexec" leaves them at
// the front, and the format forbids them as the first cipher byte.
std::string Type1EexecBinary(std::string section) {
    std::string_view text = section;
    std::size_t marker = text.find("eexec");
    if (marker != std::string_view::npos) text.remove_prefix(std::min(text.size(), marker + 6));
    std::size_t start = 0;
    while (start < text.size() && Type1IsWhiteSpace(text[start])) ++start;
    std::string_view body = text.substr(start);
    bool hex = body.size() >= 4 && std::all_of(body.begin(), body.begin() + 4, IsHexDigit);
    if (hex) return Type1HexToBytes(body);
    while (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '\r' || text[0] == '\n'))
        text.remove_prefix(1);
    section.erase(0, section.size() - text.size());
    return section;
}

// A non-negative decimal integer token, or -1.
std::int64_t Type1TokenCount(std::string_view token) {
    if (token.empty() || token.size() > 12) return -1;
    std::int64_t value = 0;
    for (char c : token) {
        if (!IsDecimalDigit(c)) return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A decimal integer token with an optional sign, or `fallback`.
std::int64_t Type1TokenInteger(std::string_view token, std::int64_t fallback) {
    if (!token.empty() && token[0] == '-') {
        std::int64_t magnitude = Type1TokenCount(token.substr(1));
        return magnitude < 0 ? fallback : -magnitude;
    }
    std::int64_t value = Type1TokenCount(token);
    return value < 0 ? fallback : value;
}

// Reads the PostScript tokens of a font program. The names of the RD, ND and NP procedures are
// read through references, as the program defines them while it is read.
class Type1ProgramScanner {
public:
    Type1ProgramScanner(std::string_view text, const std::string& rd, const std::string& nd, const std::string& np)
        : text_(text), procedureNames_{&rd, &nd, &np} {}

    bool Next(std::string& token) {
        SkipWhiteSpaceAndComments();
        if (pos_ >= text_.size()) return false;
        char c = text_[pos_];
        if (c == '[' || c == ']' || c == '{' || c == '}') return TakeToken(token, 1);
        for (const std::string* name : procedureNames_)
            if (StartsWholeWord(*name)) return TakeToken(token, name->size());
        if (c == '-' || c == '.' || IsDecimalDigit(c)) return ReadNumber(token);
        if (c == '(') return ReadString(token);
        // Dictionary brackets: read as a hex string, "<<" ran to the first ">" and the stray ">"
        // after it ended the program's text before its matrix and encoding.
        if ((c == '<' || c == '>') && pos_ + 1 < text_.size() && text_[pos_ + 1] == c) return TakeToken(token, 2);
        if (c == '<') return ReadHex(token);
        if (c == '/') return ReadName(token);
        if (Type1IsLetter(c)) {
            std::size_t end = WordEnd(pos_);
            token.assign("/ps:").append(text_.substr(pos_, end - pos_));
            pos_ = end;
            return true;
        }
        return false;
    }

    // Skips one separator byte and gives the next `count` bytes (fewer at the end of the text).
    std::string_view TakeBytes(std::int64_t count) {
        pos_ = std::min(text_.size(), pos_ + 1);
        std::size_t available = text_.size() - pos_;
        std::size_t taken =
            count > 0 ? static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(available)))
                      : 0;
        const std::string_view bytes = text_.substr(pos_, taken);
        pos_ += taken;
        return bytes;
    }

private:
    void SkipWhiteSpaceAndComments() {
        while (pos_ < text_.size()) {
            if (Type1IsWhiteSpace(text_[pos_])) {
                ++pos_;
            } else if (text_[pos_] == '%') {
                while (pos_ < text_.size() && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
            } else {
                return;
            }
        }
    }

    bool StartsWholeWord(const std::string& name) const {
        if (name.empty() || text_[pos_] != name[0] || text_.compare(pos_, name.size(), name) != 0) return false;
        std::size_t after = pos_ + name.size();
        return after >= text_.size() || Type1EndsWord(text_[after]);
    }

    std::size_t WordEnd(std::size_t from) const {
        while (from < text_.size() && !Type1EndsWord(text_[from])) ++from;
        return from;
    }

    bool TakeToken(std::string& token, std::size_t length) {
        token.assign(text_.substr(pos_, length));
        pos_ += length;
        return true;
    }

    bool ReadNumber(std::string& token) {
        std::size_t end = pos_;
        bool dot = text_[end] == '.';
        ++end;
        while (end < text_.size() && (IsDecimalDigit(text_[end]) || (text_[end] == '.' && !dot))) {
            if (text_[end] == '.') dot = true;
            ++end;
        }
        return TakeToken(token, end - pos_);
    }

    bool ReadString(std::string& token) {
        int depth = 0;
        for (std::size_t i = pos_; i < text_.size(); ++i) {
            char c = text_[i];
            if (c == '\\' && i + 1 < text_.size() &&
                (text_[i + 1] == '(' || text_[i + 1] == ')' || text_[i + 1] == '\\')) {
                ++i;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return TakeToken(token, i + 1 - pos_);
            }
        }
        return false;
    }

    bool ReadHex(std::string& token) {
        if (text_.size() - pos_ < 3) return false;
        std::size_t close = text_.find('>', pos_ + 1);
        if (close == std::string_view::npos) return false;
        token.assign(text_.substr(pos_ + 1, close - pos_ - 1));
        pos_ = close + 1;
        return true;
    }

    bool ReadName(std::string& token) {
        std::size_t end = WordEnd(pos_ + 1);
        return TakeToken(token, end - pos_);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    const std::string* procedureNames_[3];
};

// Every token of a font program is asked whether it is one of these names: views compare their
// lengths first.
bool Type1IsRDToken(std::string_view token, std::string_view rdName) {
    using namespace std::string_view_literals;
    return token == "-|"sv || token == "/-|"sv || token == "RD"sv || token == "/RD"sv || token == "/ps:RD"sv ||
           (!rdName.empty() && token == rdName);
}

bool Type1IsNDToken(std::string_view token, std::string_view ndName) {
    using namespace std::string_view_literals;
    return token == "|-"sv || token == "/|-"sv || token == "ND"sv || token == "/ND"sv || token == "/ps:ND"sv ||
           (!ndName.empty() && token == ndName);
}

void* Type1SubrNumberObject(std::int64_t number) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(number));
}

// Blanks tokens from `from` up to (not including) the first one equal to `stop`; the index of
// that one, or the list's size.
std::size_t Type1BlankUpTo(std::vector<std::string>& tokens, std::size_t from, std::string_view stop) {
    std::size_t i = from;
    for (; i < tokens.size() && tokens[i] != stop; ++i) tokens[i].clear();
    return i;
}

// An Encoding built with "array", a for loop and dup ... put becomes "[ code /name ... ]".
void Type1RewriteEncodingArray(std::vector<std::string>& tokens, std::size_t encoding) {
    tokens[encoding + 1] = "[";
    std::size_t dup = Type1BlankUpTo(tokens, encoding + 2, "/ps:dup");
    for (std::size_t i = dup; i < tokens.size(); ++i) {
        if (tokens[i] == "/ps:def" || tokens[i] == "/ps:readonly") {
            tokens[i] = "]";
            return;
        }
    }
}

// The cleartext's tokens rewritten into PDF object syntax; blank tokens are left out.
void Type1RewriteClearText(std::vector<std::string>& tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        std::string& token = tokens[i];
        if (token == "/ps:FontDirectory") {
            // The dict that ends the blanked run still opens the font dictionary.
            i = Type1BlankUpTo(tokens, i, "/ps:dict") - 1;
        } else if (token == "/ps:readonly" || token == "/ps:def" || token == "/ps:currentdict" ||
                   token == "/ps:currentfile" || token == "/ps:dup" || token == "/ps:put") {
            token.clear();
        } else if (token == "/ps:end") {
            token = ">>";
        } else if (token == "{") {
            token = "[";
        } else if (token == "}") {
            token = "]";
        } else if (token == "/ps:dict") {
            token.clear();
            if (i > 0) tokens[i - 1].clear();
            for (std::size_t j = i + 1; j < tokens.size(); ++j) {
                if (tokens[j] == "/ps:begin") {
                    tokens[j] = "<<";
                    break;
                }
            }
        } else if (token == "/Encoding" && i + 2 < tokens.size()) {
            if (tokens[i + 1] == "/ps:StandardEncoding")
                tokens[i + 1] = "/StandardEncoding";
            else if (tokens[i + 2] == "/ps:array")
                Type1RewriteEncodingArray(tokens, i);
        }
    }
}

// Sixty-four zeros begin the trailer that ends a Type 1 program.
constexpr std::string_view kType1TrailerZeros = "0000000000000000000000000000000000000000000000000000000000000000";

// Where the clear text ends: past "eexec" and the white space after it; npos without "eexec".
std::size_t Type1ClearTextEnd(std::string_view data) {
    std::size_t end = data.find("eexec");
    if (end == std::string_view::npos) return end;
    end += 5;
    while (end < data.size() && (data[end] == '\r' || data[end] == '\n' || data[end] == ' ' || data[end] == '\t'))
        ++end;
    return end;
}

bool Type1ClearTextEndsAtEexec(std::string_view data, std::int64_t length1) {
    if (length1 <= 0 || length1 > static_cast<std::int64_t>(data.size())) return false;
    const std::string_view clear = data.substr(0, static_cast<std::size_t>(length1));
    const std::size_t eexec = clear.rfind("eexec");
    return eexec != std::string_view::npos && clear.size() - eexec <= 16;
}

// A program in .pfb segments (0x80, type 1 text or 2 binary, 32-bit little-endian length): the
// first text segment is the clear text, the binary ones the encrypted part, the rest the trailer.
bool Type1SplitPfbSegments(const std::string& data, std::string& clearText, std::string& encrypted,
                           std::string& trailer) {
    if (data.size() < 6 || static_cast<unsigned char>(data[0]) != 0x80 || data[1] != 1) return false;
    std::string parts[3];
    int part = 0;
    for (std::size_t position = 0; position + 6 <= data.size() && static_cast<unsigned char>(data[position]) == 0x80;) {
        const int type = data[position + 1];
        if (type != 1 && type != 2) break;
        std::uint64_t length = 0;
        for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<unsigned char>(data[position + 2 + i]);
        const std::size_t start = position + 6;
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(length, data.size() - start));
        if (type == 2)
            part = 1;
        else if (part == 1)
            part = 2;
        parts[part].append(data, start, count);
        position = start + count;
    }
    if (parts[1].empty()) return false;
    clearText = std::move(parts[0]);
    encrypted = std::move(parts[1]);
    trailer = std::move(parts[2]);
    return true;
}

// The standard glyph name of a "U+XXXX" name (the Symbol font's names): empty when the four
// digits are no hexadecimal number.
std::string UnicodeGlyphName(const std::string& name) {
    if (name.size() != 6) return {};
    std::uint32_t value = 0;
    for (std::size_t i = 2; i < 6; ++i) {
        const char c = name[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        if (digit < 0) return {};
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    std::string glyphName;
    UnicodeToGlyphName(static_cast<char16_t>(value), glyphName);
    return glyphName;
}

}  // namespace

TPDFType1Decoder::TPDFType1Decoder()
    : structure_(std::make_unique<TPDFStructure>()), caches_(std::make_unique<Caches>()) {
    fontDictionary_ = structure_->NewDictionary();
}

TPDFType1Decoder::~TPDFType1Decoder() = default;

bool TPDFType1Decoder::SplitFontFile(TPDFStream* fontFile) {
    if (!fontFile || !fontFile->StreamDict) return false;
    auto length = [&](std::string_view key) -> std::int64_t {
        const TPDFNumeric* number = AsNumber(ResolveObject(fontFile->StreamDict->GetValue(key)));
        // Capped, so that the sums below cannot overflow.
        return number ? std::clamp<std::int64_t>(number->GetInteger(), 0, std::int64_t{1} << 40) : 0;
    };
    std::int64_t length1 = length("Length1");
    std::int64_t length2 = length("Length2");
    std::int64_t length3 = length("Length3");
    // Lengths that are missing or 0 announce nothing: the program is cut by its contents below.
    const bool lengthsGiven = length1 > 0 && length2 > 0;

    // The three lengths tell the decoded size; taken no larger than a flate stream's usual
    // guess, so that false lengths cannot make a larger buffer than before.
    const auto announced = lengthsGiven ? static_cast<std::size_t>(std::min<std::int64_t>(
                                              length1 + length2 + length3,
                                              static_cast<std::int64_t>(fontFile->Data.size()) * kType1MaxExpectedExpansion))
                                        : std::size_t{0};
    std::string data = GetDecodedData(*fontFile, announced);
    // Programs stored as they come from a .pfb file, or with a clear-text length that does not
    // end at "eexec" (missing lengths included), are cut where their own contents say.
    if (Type1SplitPfbSegments(data, clearText_, encryptedPart_, trailer_)) return true;
    if (!Type1ClearTextEndsAtEexec(data, length1)) {
        const std::size_t end = Type1ClearTextEnd(data);
        if (end == std::string::npos && !lengthsGiven) return false;
        if (end != std::string::npos) {
            length1 = static_cast<std::int64_t>(end);
            const std::size_t trailer = data.find(kType1TrailerZeros, end);
            length2 = static_cast<std::int64_t>((trailer == std::string::npos ? data.size() : trailer) - end);
            length3 = static_cast<std::int64_t>(data.size()) - length1 - length2;
        }
    } else if (!lengthsGiven) {
        // The clear text ends at "eexec" as Length1 says; the rest is the encrypted part up to
        // the trailer's zeros.
        const std::size_t trailer = data.find(kType1TrailerZeros, static_cast<std::size_t>(length1));
        length2 = static_cast<std::int64_t>(trailer == std::string::npos ? data.size() : trailer) - length1;
        length3 = static_cast<std::int64_t>(data.size()) - length1 - length2;
    }
    auto size = static_cast<std::int64_t>(data.size());
    auto range = [&](std::int64_t offset, std::int64_t count) {
        offset = std::min(offset, size);
        return std::pair<std::size_t, std::size_t>(offset, std::min(count, size - offset));
    };
    auto part = [&](std::int64_t offset, std::int64_t count) {
        const auto [start, partLength] = range(offset, count);
        return data.substr(start, partLength);
    };
    clearText_ = part(0, length1);
    trailer_ = part(length1 + length2, length3);
    // The encrypted part is most of the program: it keeps the decoded bytes rather than a copy.
    const auto [encryptedStart, encryptedLength] = range(length1, length2);
    data.resize(encryptedStart + encryptedLength);
    data.erase(0, encryptedStart);
    encryptedPart_ = std::move(data);
    return length1 + length2 + length3 <= size;
}

std::vector<std::string> TPDFType1Decoder::TokenizeFontProgram(const std::string& text,
                                                               std::vector<TokenSection>* sections) {
    std::vector<std::string> tokens;
    // Programs hold a token per dozen bytes or more: room reserved and never used costs nothing,
    // where growing by doubling copies every token several times.
    tokens.reserve(std::min<std::size_t>(text.size() / 8 + 16, kType1ReservedTokens));
    Type1ProgramScanner scanner(text, rdName_, ndName_, npName_);
    std::string token;
    // What the token before an RD token counts is all that is asked of it: the bytes that follow.
    std::int64_t previousCount = -1;
    bool privateMode = false, subroutineMode = false, charStringMode = false;
    int procedureDepth = 0;
    std::string remembered;
    std::int64_t declaredSubrs = 0;
    // Subroutines read from the current /Subrs array: a second array (a private dictionary may
    // hold two) counts its own, or its binary entries after the first read as text.
    std::int64_t subrsOfArray = 0;
    std::int64_t subrNumber = -1;

    while (scanner.Next(token)) {
        const std::string_view word = token;
        if (word == "/Private") privateMode = true;
        if (privateMode) {
            if (token.size() > 1 && token[0] == '/' && token.compare(0, 4, "/ps:") != 0) {
                remembered = token.substr(1);
            } else if (word == "{") {
                ++procedureDepth;
            } else if (word == "}") {
                procedureDepth = std::max(0, procedureDepth - 1);
            } else if (procedureDepth > 0 && !remembered.empty()) {
                if (word == "/ps:readstring") rdName_ = remembered;
                if (word == "/ps:def") ndName_ = remembered;
                if (word == "/ps:put") {
                    npName_ = remembered;
                    privateMode = false;
                }
            }
        }

        if (word == "/Subrs") {
            tokens.push_back(token);
            std::string count;
            declaredSubrs = scanner.Next(count) ? std::max<std::int64_t>(0, Type1TokenCount(count)) : 0;
            subrsOfArray = 0;
            tokens.push_back(count);
            subroutineMode = true;
            charStringMode = false;
            previousCount = Type1TokenCount(count);
            continue;
        }
        if (word == "/CharStrings") {
            charStringMode = true;
            subroutineMode = false;
        }

        if (subroutineMode) {
            if (word == "/ps:dup") {
                tokens.push_back(token);
                std::string number;
                subrNumber = scanner.Next(number) ? Type1TokenInteger(number, -1) : -1;
                previousCount = Type1TokenCount(number);
                continue;
            }
            if (Type1IsRDToken(token, rdName_)) {
                const std::string_view bytes = scanner.TakeBytes(previousCount);
                std::int64_t number = subrNumber >= 0 ? subrNumber : subroutines_.GetCount();
                subroutines_.AddObject(bytes, Type1SubrNumberObject(number));
                subrNumber = -1;
                previousCount = Type1TokenCount(token);
                if (declaredSubrs > 0 && ++subrsOfArray >= declaredSubrs) subroutineMode = false;
                continue;
            }
            if (Type1IsNDToken(token, ndName_)) subroutineMode = false;
        }

        tokens.push_back(token);
        if (charStringMode && Type1IsRDToken(token, rdName_)) {
            const std::string_view bytes = scanner.TakeBytes(previousCount);
            if (sections) {
                sections->push_back({tokens.size(), bytes});
                tokens.emplace_back();
            } else {
                tokens.emplace_back(bytes);
            }
            previousCount = Type1TokenCount(bytes);
            continue;
        }
        previousCount = Type1TokenCount(token);
    }
    return tokens;
}

double TPDFType1Decoder::ScaleOfFontMatrix(const TPDFDictionary& fontDictionary) {
    const TPDFArray* matrix = AsArray(fontDictionary.GetValue("FontMatrix"));
    const TPDFNumeric* first = matrix ? AsNumber(matrix->GetItem(0)) : nullptr;
    if (!first || !std::isfinite(first->GetValue()) || first->GetValue() * 1000 == 0) return 1.0;
    return first->GetValue() * 1000;
}

TPDFMatrix TPDFType1Decoder::GlyphMatrixOfFontMatrix(const TPDFDictionary& fontDictionary) {
    const double scale = ScaleOfFontMatrix(fontDictionary);
    const TPDFMatrix scaled{scale, 0, 0, scale, 0, 0};
    const TPDFArray* matrix = AsArray(fontDictionary.GetValue("FontMatrix"));
    if (!matrix || matrix->GetCount() != 6) return scaled;
    double values[6];
    for (int i = 0; i < 6; ++i) {
        const TPDFNumeric* number = AsNumber(matrix->GetItem(i));
        if (!number || !std::isfinite(number->GetValue() * 1000)) return scaled;
        values[i] = number->GetValue() * 1000;
    }
    const TPDFMatrix whole{values[0], values[1], values[2], values[3], values[4], values[5]};
    const double determinant = whole.a * whole.d - whole.b * whole.c;
    if (!std::isfinite(determinant) || determinant == 0) return scaled;
    return whole;
}

namespace {

// A glyph matrix split into its linear part and the shift it makes in glyph units:
// p L + t = (p + t L^-1) L.
void Type1SplitGlyphMatrix(TPDFMatrix whole, TPDFMatrix& matrix, TPDFPoint& shift) {
    const double determinant = whole.a * whole.d - whole.b * whole.c;
    shift = {(whole.e * whole.d - whole.f * whole.c) / determinant, (whole.f * whole.a - whole.e * whole.b) / determinant};
    matrix = whole;
    matrix.e = matrix.f = 0;
}

}  // namespace

void TPDFType1Decoder::SetFontMatrix(const TPDFDictionary& fontDictionary) {
    Type1SplitGlyphMatrix(GlyphMatrixOfFontMatrix(fontDictionary), glyphMatrix_, glyphShift_);
}

// A font dict's FontMatrix comes before the Top DICT's when the Top DICT has one, and stands
// alone otherwise, as FreeType and both peers read CID-keyed fonts: taking the Top DICT's alone
// drew glyphs whose scale the two matrices share far too large.
void TPDFType1Decoder::SetFontDictMatrix(std::size_t fontDict, const TPDFDictionary& topDict,
                                         const TPDFDictionary& fontDictionary) {
    if (!AsArray(fontDictionary.GetValue("FontMatrix"))) return;
    TPDFMatrix whole = GlyphMatrixOfFontMatrix(fontDictionary);
    if (AsArray(topDict.GetValue("FontMatrix"))) {
        // Both in thousandths: the product is scaled back once.
        whole = MatrixProduct(whole, GlyphMatrixOfFontMatrix(topDict));
        whole = {whole.a / 1000, whole.b / 1000, whole.c / 1000, whole.d / 1000, whole.e / 1000, whole.f / 1000};
        const double determinant = whole.a * whole.d - whole.b * whole.c;
        if (!std::isfinite(determinant) || determinant == 0) return;
    }
    if (fontDictPlacements_.size() <= fontDict) fontDictPlacements_.resize(fontDict + 1);
    FontDictPlacement& placement = fontDictPlacements_[fontDict];
    placement.Own = true;
    Type1SplitGlyphMatrix(whole, placement.Matrix, placement.Shift);
}

bool TPDFType1Decoder::ParseClearText() {
    GetEncodingGlyphNames(kStandardEncoding, encoding_);
    std::vector<std::string> tokens = TokenizeFontProgram(clearText_);
    Type1RewriteClearText(tokens);

    std::string text;
    for (const std::string& token : tokens) {
        if (token.empty()) continue;
        text += token;
        text += ' ';
    }
    TPDFDictionary* dictionary = AsDictionary(ParseObject(*structure_, text));
    if (!dictionary) return false;
    if (fontDictionary_) structure_->RemoveObject(fontDictionary_);
    fontDictionary_ = dictionary;
    // Programs drawn on a grid other than 1000 units (2048 is common) say so in their matrix.
    SetFontMatrix(*fontDictionary_);

    if (const TPDFArray* encoding = AsArray(fontDictionary_->GetValue("Encoding"))) {
        std::int64_t code = 0;
        for (int i = 0; i < encoding->GetCount(); ++i) {
            TPDFObject* item = encoding->GetItem(i);
            if (const TPDFNumeric* number = AsNumber(item)) {
                code = number->GetInteger();
            } else if (item && item->Kind == kPDFKindName && code >= 0 && code <= 255) {
                encoding_[static_cast<std::size_t>(code)] = static_cast<TPDFName*>(item)->NameBytes;
            }
        }
    }
    return true;
}

bool TPDFType1Decoder::ParsePrivatePart() {
    subroutines_.Clear();
    glyphNames_.Clear();
    charStrings_.Clear();
    // Decrypted where it lies: the encrypted part is used up.
    privateText_ = Type1EexecBinary(std::move(encryptedPart_));
    encryptedPart_.clear();
    Type1DecryptInPlace(privateText_, kType1EexecKey, kType1EexecDroppedBytes);
    std::vector<TokenSection> sections;
    programTokens_ = TokenizeFontProgram(privateText_, &sections);
    const std::vector<std::string>& tokens = programTokens_;
    // A token's text, or the charstring bytes it stands for.
    auto bytesOf = [&](std::size_t token) -> std::string_view {
        const auto found = std::lower_bound(sections.begin(), sections.end(), token,
                                            [](const TokenSection& s, std::size_t t) { return s.token < t; });
        return found != sections.end() && found->token == token ? found->bytes : std::string_view(tokens[token]);
    };
    IndexSubroutines();

    lenIV_ = 4;
    auto lenIV = std::find(tokens.begin(), tokens.end(), "/lenIV");
    if (lenIV != tokens.end() && lenIV + 1 != tokens.end()) {
        // A negative lenIV marks charstrings stored without encryption.
        std::int64_t value = Type1TokenInteger(*(lenIV + 1), 4);
        lenIV_ = value < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(value, 65535));
    }

    auto charStrings = std::find(tokens.begin(), tokens.end(), "/CharStrings");
    if (charStrings == tokens.begin() || charStrings == tokens.end()) return true;
    std::size_t i = static_cast<std::size_t>(charStrings - tokens.begin()) + 1;
    std::int64_t remaining = i < tokens.size() ? Type1TokenCount(tokens[i]) : 0;
    for (; remaining > 0 && i + 2 < tokens.size(); ++i) {
        if (!Type1IsRDToken(tokens[i + 1], rdName_)) continue;
        const std::string_view name = tokens[i - 1];
        glyphNames_.Add(name.empty() ? name : name.substr(1));
        charStrings_.Add(bytesOf(i + 2));
        --remaining;
        i += 2;  // past the bytes, which may read like an RD token themselves
    }
    return true;
}

void TPDFType1Decoder::IndexSubroutines() {
    subrIndex_.clear();
    for (int i = 0; i < subroutines_.GetCount(); ++i) {
        auto number = reinterpret_cast<std::intptr_t>(subroutines_.GetObject(i));
        if (number >= INT32_MIN && number <= INT32_MAX) subrIndex_.push_back({static_cast<std::int32_t>(number), i});
    }
    std::stable_sort(subrIndex_.begin(), subrIndex_.end(),
                     [](const SubrIndexEntry& a, const SubrIndexEntry& b) { return a.number < b.number; });
}

std::string TPDFType1Decoder::DecryptCharString(std::string_view bytes) const {
    if (lenIV_ < 0) return std::string(bytes);
    std::string plain(bytes);
    Type1DecryptInPlace(plain, kType1CharStringKey, static_cast<std::size_t>(lenIV_));
    return plain;
}

int TPDFStringViews::IndexOf(std::string_view text) const {
    const auto found = std::find(items_.begin(), items_.end(), text);
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

std::string_view TPDFType1Decoder::GetCharString(const std::string& glyphName) {
    currentFontDict_ = -1;
    int index = glyphNames_.IndexOf(glyphName);
    // A glyph index; or a CID that a font without CID names in its charset takes as its index.
    const bool byIndex = glyphName.compare(0, 4, "GID:") == 0 || (!cidKeyed_ && glyphName.compare(0, 4, "CID:") == 0);
    if (index < 0 && byIndex) {
        // A remainder that is no number names no glyph.
        std::int64_t number = Type1TokenCount(glyphName.substr(4));
        index = number >= 0 && number < charStrings_.GetCount() ? static_cast<int>(number) : -1;
    }
    if (index < 0 && glyphName.compare(0, 2, "U+") == 0) {
        const std::string standardName = UnicodeGlyphName(glyphName);
        if (!standardName.empty()) index = glyphNames_.IndexOf(standardName);
    }
    if (index < 0 || index >= charStrings_.GetCount()) return {};
    if (static_cast<std::size_t>(index) < fontDictSelect_.size())
        currentFontDict_ = fontDictSelect_[static_cast<std::size_t>(index)];
    return charStrings_.View(index);
}

std::string TPDFType1Decoder::GetSubr(std::int32_t number) const {
    auto found =
        std::lower_bound(subrIndex_.begin(), subrIndex_.end(), number,
                         [](const SubrIndexEntry& entry, std::int32_t wanted) { return entry.number < wanted; });
    if (found == subrIndex_.end() || found->number != number) return {};
    return DecryptCharString(subroutines_.Get(found->position));
}

std::string_view TPDFType1Decoder::GetLocalSubr(std::int32_t index) const {
    const TPDFStringViews* list = &localSubroutines_;
    if (currentFontDict_ >= 0 && static_cast<std::size_t>(currentFontDict_) < perDictSubroutines_.size())
        list = &perDictSubroutines_[static_cast<std::size_t>(currentFontDict_)];
    return list->View(index);
}

std::string_view TPDFType1Decoder::GetGlobalSubr(std::int32_t index) const {
    return globalSubroutines_.View(index);
}

TPDFObject* TPDFType1Decoder::ResolveObject(TPDFObject* object) const {
    if (!object || object->Kind != kPDFKindIndRef) return object;
    auto* reference = static_cast<TPDFIndRef*>(object);
    return OnFindObject ? OnFindObject(reference) : reference->Resolve();
}

const TPDFGlyphCommandList* TPDFType1Decoder::CachedCommands(const std::string& glyphName) const {
    return caches_->commands.Find(glyphName);
}

void TPDFType1Decoder::CacheCommands(const std::string& glyphName) {
    if (!caches_->commands.Find(glyphName)) caches_->commands.Keep(glyphName, commandList_, commandList_.Bytes());
}

const TPDFGenericShape* TPDFType1Decoder::CachedShape(const std::string& glyphName) const {
    return caches_->shapes.Find(glyphName);
}

const TPDFGenericShape& TPDFType1Decoder::KeepShape(const std::string& glyphName, TPDFGenericShape shape) {
    const std::size_t bytes = shape.Bytes();
    return caches_->shapes.Keep(glyphName, std::move(shape), bytes);
}

std::size_t TPDFType1Decoder::CachedBytes() const {
    return caches_->commands.Bytes() + caches_->shapes.Bytes();
}

}  // namespace parch
