#include "pdf/render/ScrivletContentTokenizer.h"

#include <algorithm>

namespace parch {

namespace {

bool TokenizerIsWhiteSpace(char c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// Closing brackets and braces end a word too, as the PDF format and the peers read them: a word
// ran on through them, and an operator written against a dictionary's end (">>BDC") was lost.
bool TokenizerEndsRegularToken(char c) {
    return TokenizerIsWhiteSpace(c) || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' ||
           c == ']' || c == '{' || c == '}' || c == '%';
}

// A number written with a "+" ("+72") is the number without it: the operators read unsigned
// and "-" numbers only, and took "+72" for 0. A lone "+" stays a token of its own.
std::string_view WithoutPlusSign(std::string_view token) {
    const bool signedNumber =
        token.size() > 1 && token[0] == '+' && ((token[1] >= '0' && token[1] <= '9') || token[1] == '.');
    return signedNumber ? token.substr(1) : token;
}

}  // namespace

void TPDFContentTokenizer::SetPosition(std::int64_t position) {
    position_ =
        static_cast<std::size_t>(std::clamp<std::int64_t>(position - 1, 0, static_cast<std::int64_t>(content_.size())));
}

void TPDFContentTokenizer::SkipWhiteSpaceAndComments() {
    while (position_ < content_.size()) {
        const char c = content_[position_];
        if (TokenizerIsWhiteSpace(c)) {
            ++position_;
        } else if (c == '%') {
            while (position_ < content_.size() && content_[position_] != '\n' && content_[position_] != '\r')
                ++position_;
        } else {
            return;
        }
    }
}

std::string_view TPDFContentTokenizer::NextToken() {
    SkipWhiteSpaceAndComments();
    if (position_ >= content_.size()) return {};
    switch (content_[position_]) {
        case '(': return LiteralString();
        case '<': return AngleToken();
        case '\'':
        case '[':
        case ']':
        case ')':
        case '>':
        case '{':
        case '}': return content_.substr(position_++, 1);
        default: return RegularToken();
    }
}

// Balanced brackets, a backslash escaping the byte after it; an unterminated string runs to
// the end of the content.
std::string_view TPDFContentTokenizer::LiteralString() {
    const std::size_t start = position_++;
    int depth = 1;
    while (position_ < content_.size() && depth > 0) {
        const char c = content_[position_++];
        if (c == '\\')
            ++position_;
        else if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
    }
    position_ = std::min(position_, content_.size());
    return content_.substr(start, position_ - start);
}

// Hex strings and dictionary openers alike end at the first ">".
std::string_view TPDFContentTokenizer::AngleToken() {
    const std::size_t start = position_;
    const std::size_t close = content_.find('>', start + 1);
    position_ = close == std::string_view::npos ? content_.size() : close + 1;
    return content_.substr(start, position_ - start);
}

// The first byte belongs to the token whatever it is, so "/F1/F2" gives two names. A delimiter
// that ends the word on the content's last byte is dropped.
std::string_view TPDFContentTokenizer::RegularToken() {
    const std::size_t start = position_++;
    while (position_ < content_.size() && !TokenizerEndsRegularToken(content_[position_])) ++position_;
    const std::string_view token = content_.substr(start, position_ - start);
    if (position_ + 1 == content_.size()) position_ = content_.size();
    return WithoutPlusSign(token);
}

}  // namespace parch
