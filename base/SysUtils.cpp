/*
 * Trimming, ASCII case folding, text comparison, integer parsing and rounding, each a free
 * function. Bytes are taken one at a time, so multi-byte characters pass through untouched.
 * Integer parsing goes through TryStrToInt64: TryStrToInt narrows its result, and StrToInt and
 * StrToIntDef turn a failure into EConvertError or a fallback.
 */
#include "base/SysUtils.h"

#include <cmath>
#include <limits>

namespace parch {

namespace {

// The cast keeps bytes of 128 and above from counting as blank; spaces and every control character
// do count.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// 99 stands for no digit: it is at least any base used, so the `digit >= base` check rejects it.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

}  // namespace

std::string_view TrimmedView(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    std::size_t end = text.size();
    while (end > start && IsBlank(text[end - 1])) --end;
    return text.substr(start, end - start);
}

std::string TrimLeft(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    return std::string(text.substr(start));
}

std::string TrimRight(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    return std::string(text.substr(0, end));
}

std::string Trim(std::string_view text) {
    return std::string(TrimmedView(text));
}

std::string LowerCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = AsciiLower(c);
    return result;
}

std::string UpperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = AsciiUpper(c);
    return result;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

bool StartsText(std::string_view prefix, std::string_view text) {
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view text) {
    return text.size() >= suffix.size() && SameText(text.substr(text.size() - suffix.size()), suffix);
}

std::string IntToStr(std::int64_t value) {
    return std::to_string(value);
}

std::optional<std::int64_t> TryStrToInt64(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Reached with no digit left, as in "", "-", "$" or "0x", which then fail.
    if (i == text.size()) return std::nullopt;
    // Accumulate as a negative number so that the minimum value converts too.
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit >= base) return std::nullopt;
        // Exact overflow test: the truncating division rounds the negative bound up. For base 10
        // and digit 8 the bound is -922337203685477580, and that value times 10 minus 8 is exactly
        // the minimum.
        if (value < (kMin + digit) / base) return std::nullopt;
        value = value * base - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" fails while
        // "-9223372036854775808" converts.
        if (value == kMin) return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
    const auto wide = TryStrToInt64(text);
    // Parsing at 64 bits first means a too-long 32-bit text fails on range here rather than by
    // wrapping.
    if (!wide || *wide < std::numeric_limits<std::int32_t>::min() || *wide > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*wide);
}

std::int32_t StrToInt(std::string_view text) {
    if (const auto value = TryStrToInt(text)) return *value;
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback) {
    return TryStrToInt(text).value_or(fallback);
}

std::int64_t RoundHalfEven(double value) {
    // 9.2e18 lies just below the int64 limit, so the cast towards zero cannot overflow.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) throw EConvertError("Invalid floating point operation");
    // To nearest, ties to even, without the maths library (loading it is part of every start of
    // a program that needs it). Both the whole part and the rest are exact in a double.
    const auto whole = static_cast<std::int64_t>(value);  // towards zero
    const double rest = value - static_cast<double>(whole);
    const bool tie = rest == 0.5 || rest == -0.5;
    // A tie moves away from an odd whole part only: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2 and
    // -3.5 gives -4.
    if (rest > 0.5 || (tie && rest > 0 && whole % 2 != 0)) return whole + 1;
    if (rest < -0.5 || (tie && rest < 0 && whole % 2 != 0)) return whole - 1;
    return whole;
}

}  // namespace parch
