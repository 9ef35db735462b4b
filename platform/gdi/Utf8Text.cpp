/*
 * Converts between UTF-8, UTF-16 and UTF-32 with a single decoder, DecodeOne. It turns each
 * malformed sequence into U+FFFD and moves on by one byte. Counting, offsets, cutting and
 * conversion all step through DecodeOne, so they agree on where characters start. EncodeUtf8
 * writes U+FFFD in place of surrogates and of values past U+10FFFF. ValidUtf8 decodes and
 * re-encodes a byte string so that it holds only well-formed sequences.
 */
#include "platform/gdi/Utf8Text.h"

namespace parch {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Decodes one sequence at text[pos]; returns the code point and advances pos.
char32_t DecodeOne(std::string_view text, std::size_t& pos) {
    // The caller keeps pos below text.size(), so the size check further down cannot underflow.
    const auto lead = static_cast<unsigned char>(text[pos]);
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    // A bad lead byte, a cut-off sequence, a missing continuation byte, an overlong form, a
    // surrogate or a value past U+10FFFF each gives U+FFFD and moves on by one byte only. The
    // bytes after it are then read again. Example: C0 80 decodes to 0, which is below 0x80, so it
    // gives U+FFFD. The 80 that follows is a bad lead byte and gives a second U+FFFD.
    if (text.size() - pos < static_cast<std::size_t>(length)) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!IsContinuation(byte)) {
            ++pos;
            return kReplacement;
        }
        value = (value << 6) | (byte & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += length;
    return value;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) result.push_back(DecodeOne(text, pos));
    return result;
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char32_t c : text) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (c >> 6)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (c >> 12)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (c >> 18)));
            result.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return result;
}

std::size_t CodePointCount(std::string_view text) {
    std::size_t count = 0;
    // Counts steps of DecodeOne, so each malformed byte counts as one code point.
    for (std::size_t pos = 0; pos < text.size(); ++count) DecodeOne(text, pos);
    return count;
}

// An index past the end gives text.size().
std::size_t ByteOffsetOfCodePoint(std::string_view text, std::size_t index) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < index && pos < text.size(); ++i) DecodeOne(text, pos);
    return pos;
}

// Keeps the longest run of whole decoded steps that fits in maxBytes. Example: "aé" (61 C3 A9)
// with maxBytes 2 stops after "a", because the é would end at byte 3.
std::string_view CutAtCharacterBoundary(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        DecodeOne(text, pos);
        if (pos > maxBytes) break;
        end = pos;
    }
    return text.substr(0, end);
}

std::string ValidUtf8(std::string_view text) {
    return EncodeUtf8(DecodeUtf8(text));
}

std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string result;
    result.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t c = DecodeOne(text, pos);
        if (c < 0x10000) {
            result.push_back(static_cast<char16_t>(c));
        } else {
            // A code point above U+FFFF becomes a surrogate pair. Example: U+1F600 leaves 0xF600,
            // and 0xF600 >> 10 = 0x3D gives D83D while 0xF600 & 0x3FF = 0x200 gives DE00.
            c -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
    }
    return result;
}

std::string Utf8FromUtf16(std::u16string_view text) {
    std::u32string points;
    points.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one combines into a single code point. A surrogate
        // without its partner becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        points.push_back(c);
    }
    return EncodeUtf8(points);
}

}  // namespace parch
