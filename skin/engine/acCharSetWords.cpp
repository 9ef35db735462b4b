/*
 * Splits text into words: maximal runs of bytes outside a 256-bit delimiter set, one bit per byte
 * value. It also offers a few string helpers. Each word function rescans the text through
 * WordStarts and reports positions 1-based, so 0 can mean "none".
 */
#include "skin/engine/acCharSetWords.h"

#include <algorithm>
#include <vector>

#include "base/SysUtils.h"

namespace parch {

TacCharSet MakeCharSet(std::string_view characters) {
    TacCharSet set;
    // The cast to unsigned char sends bytes above 127 to bits 128..255 instead of negative
    // indexes.
    for (char c : characters) set.set(static_cast<unsigned char>(c));
    return set;
}

namespace {

bool IsDelimiter(char c, const TacCharSet& delimiters) {
    return delimiters.test(static_cast<unsigned char>(c));
}

// 0-based starts of the words.
std::vector<size_t> WordStarts(std::string_view text, const TacCharSet& delimiters) {
    std::vector<size_t> starts;
    // A start is a non-delimiter at the very beginning or right after a delimiter; "a  b" with a
    // space delimiter gives starts 0 and 3.
    for (size_t i = 0; i < text.size(); ++i)
        if (!IsDelimiter(text[i], delimiters) && (i == 0 || IsDelimiter(text[i - 1], delimiters))) starts.push_back(i);
    return starts;
}

}  // namespace

int CountWords(std::string_view text, const TacCharSet& delimiters) {
    return static_cast<int>(WordStarts(text, delimiters).size());
}

int NthWordStart(int n, std::string_view text, const TacCharSet& delimiters) {
    std::vector<size_t> starts = WordStarts(text, delimiters);
    if (n < 1 || n > static_cast<int>(starts.size())) return 0;
    // Converting to 1-based keeps 0 free for "no such word"; the second word of "a  b" starts at
    // 4.
    return static_cast<int>(starts[static_cast<size_t>(n - 1)]) + 1;
}

std::string ExtractNthWord(int n, std::string_view text, const TacCharSet& delimiters) {
    int start = NthWordStart(n, text, delimiters);
    if (start == 0) return {};
    // Scans from the word's 0-based start to the first delimiter or the end of the text.
    size_t end = static_cast<size_t>(start - 1);
    while (end < text.size() && !IsDelimiter(text[end], delimiters)) ++end;
    return std::string(text.substr(static_cast<size_t>(start - 1), end - static_cast<size_t>(start - 1)));
}

std::string TakeNextToken(std::string_view text, int& pos, const TacCharSet& delimiters) {
    // A pos below 1 reads from the start of the text.
    size_t from = pos < 1 ? 0 : static_cast<size_t>(pos - 1);
    if (from >= text.size()) {
        // At or past the end, pos is left one past the last character and the token is empty.
        pos = static_cast<int>(text.size()) + 1;
        return {};
    }
    size_t end = from;
    while (end < text.size() && !IsDelimiter(text[end], delimiters)) ++end;
    // With "," as the delimiter, "ab,cd" from pos 1 returns "ab" and sets pos to 4; the next call
    // returns "cd" and sets pos to 6. Two delimiters in a row give an empty token rather than
    // being skipped.
    pos = static_cast<int>(std::min(end + 1, text.size())) + 1;
    return std::string(text.substr(from, end - from));
}

std::string RemoveChar(std::string_view text, char c) {
    std::string result;
    for (char ch : text)
        if (ch != c) result.push_back(ch);
    return result;
}

std::string ReplaceAllText(std::string_view text, std::string_view oldText, std::string_view newText) {
    // An empty oldText would match at every position without advancing, so the text comes back
    // unchanged.
    if (oldText.empty()) return std::string(text);
    std::string result;
    size_t at = 0;
    for (size_t found = text.find(oldText); found != std::string_view::npos; found = text.find(oldText, at)) {
        result.append(text.substr(at, found - at));
        result.append(newText);
        at = found + oldText.size();
    }
    result.append(text.substr(at));
    return result;
}

std::int64_t HexStrToInt64(std::string_view text) {
    std::string upper = UpperCase(text);
    // Only one trailing H is removed, so "1AH" gives 26. Empty text gives 0, and digits beyond 16
    // wrap around in the unsigned value.
    if (!upper.empty() && upper.back() == 'H') upper.pop_back();
    std::uint64_t value = 0;
    for (char c : upper) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return 0;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return static_cast<std::int64_t>(value);
}

}  // namespace parch
