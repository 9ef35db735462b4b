#include "pdf/render/ScrivletEncodingCMap.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <iterator>
#include <queue>
#include <string>
#include <utility>

namespace parch {

namespace {

constexpr std::uint32_t kEncodingCMapLongestCode = 4;
// Enough for any real encoding; damaged or hostile maps are cut here.
constexpr std::size_t kEncodingCMapMaxEntries = 100'000;
// Every shown byte is tried against the code space: real maps list a handful of ranges.
constexpr std::size_t kEncodingCMapMaxCodeSpaceRanges = 256;

struct EncodingCMapToken {
    enum class Kind { Hex, Number, Word, End } TokenKind = Kind::End;
    std::uint32_t Value = 0;
    std::uint32_t ByteCount = 0;  // of a hexadecimal code
    std::string_view Word;
};

// Reads the tokens that matter here: <hex> codes, plain numbers and bare words; a comment
// runs to the end of its line, other characters only separate.
class EncodingCMapTokens {
public:
    explicit EncodingCMapTokens(std::string_view text) : text_(text) {}

    EncodingCMapToken Next() {
        while (position_ < text_.size()) {
            const char c = text_[position_];
            if (c == '%') {
                const std::size_t end = text_.find_first_of("\r\n", position_);
                position_ = end == std::string_view::npos ? text_.size() : end;
            } else if (c == '<' && position_ + 1 < text_.size() && text_[position_ + 1] != '<') {
                return HexToken();
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                return NumberToken();
            } else if (std::isalpha(static_cast<unsigned char>(c))) {
                return WordToken();
            } else {
                ++position_;
            }
        }
        return {};
    }

private:
    EncodingCMapToken HexToken() {
        const std::size_t end = text_.find('>', position_);
        const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
        EncodingCMapToken token;
        token.TokenKind = EncodingCMapToken::Kind::Hex;
        std::size_t digits = 0;
        for (std::size_t i = position_ + 1; i < stop; ++i) {
            const int value = HexValue(text_[i]);
            if (value < 0) continue;
            token.Value = (token.Value << 4) | static_cast<std::uint32_t>(value);
            ++digits;
        }
        token.ByteCount = static_cast<std::uint32_t>((digits + 1) / 2);
        position_ = stop + 1;
        // Longer codes do not exist; such a token names nothing.
        if (token.ByteCount == 0 || token.ByteCount > kEncodingCMapLongestCode)
            token.TokenKind = EncodingCMapToken::Kind::Word;
        return token;
    }

    EncodingCMapToken NumberToken() {
        EncodingCMapToken token;
        token.TokenKind = EncodingCMapToken::Kind::Number;
        std::uint64_t value = 0;
        while (position_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[position_]))) {
            value =
                std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(text_[position_] - '0'), UINT32_MAX);
            ++position_;
        }
        token.Value = static_cast<std::uint32_t>(value);
        return token;
    }

    EncodingCMapToken WordToken() {
        const std::size_t start = position_;
        while (position_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[position_]))) ++position_;
        EncodingCMapToken token;
        token.TokenKind = EncodingCMapToken::Kind::Word;
        token.Word = text_.substr(start, position_ - start);
        return token;
    }

    static int HexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

}  // namespace

void TPDFEncodingCMap::Parse(std::string_view data) {
    codeSpace_.clear();
    cids_.clear();
    segments_.clear();
    EncodingCMapTokens tokens(data);
    using Kind = EncodingCMapToken::Kind;
    enum class Block { None, CodeSpace, CIDRange, CIDChar } block = Block::None;
    std::vector<EncodingCMapToken> pending;
    vertical_ = false;
    bool afterWMode = false;  // the number after "/WMode" is the writing mode
    for (EncodingCMapToken token = tokens.Next(); token.TokenKind != Kind::End; token = tokens.Next()) {
        if (afterWMode && token.TokenKind == Kind::Number) vertical_ = token.Value == 1;
        afterWMode = token.TokenKind == Kind::Word && token.Word == "WMode";
        if (token.TokenKind == Kind::Word) {
            pending.clear();
            if (token.Word == "begincodespacerange")
                block = Block::CodeSpace;
            else if (token.Word == "begincidrange")
                block = Block::CIDRange;
            else if (token.Word == "begincidchar")
                block = Block::CIDChar;
            else if (token.Word.starts_with("end"))
                block = Block::None;
            continue;
        }
        if (block == Block::None) continue;
        pending.push_back(token);
        if (codeSpace_.size() + cids_.size() >= kEncodingCMapMaxEntries) break;
        if (block == Block::CodeSpace && pending.size() == 2) {
            if (pending[0].TokenKind == Kind::Hex && pending[1].TokenKind == Kind::Hex &&
                pending[0].Value <= pending[1].Value && codeSpace_.size() < kEncodingCMapMaxCodeSpaceRanges)
                codeSpace_.push_back({pending[0].Value, pending[1].Value, pending[1].ByteCount});
            pending.clear();
        } else if (block == Block::CIDRange && pending.size() == 3) {
            if (pending[0].TokenKind == Kind::Hex && pending[1].TokenKind == Kind::Hex &&
                pending[2].TokenKind == Kind::Number && pending[0].Value <= pending[1].Value)
                cids_.push_back({pending[0].Value, pending[1].Value, pending[2].Value, pending[0].ByteCount});
            pending.clear();
        } else if (block == Block::CIDChar && pending.size() == 2) {
            if (pending[0].TokenKind == Kind::Hex && pending[1].TokenKind == Kind::Number)
                cids_.push_back({pending[0].Value, pending[0].Value, pending[1].Value, pending[0].ByteCount});
            pending.clear();
        }
    }
    IndexCIDs();
}

// Codes are keyed by their length and value, as the peers key them: a one-byte code and a
// two-byte code of the same value are different codes (a two-byte range listed first took the
// one-byte code's CID).
void TPDFEncodingCMap::IndexCIDs() {
    for (std::uint32_t byteCount = 1; byteCount <= kEncodingCMapLongestCode; ++byteCount)
        IndexCIDsOfLength(byteCount);
}

// Entries may overlap, and the one listed first names a code. A sweep over the entries' edges,
// with the covering entries in a heap by list order, gives each stretch between edges its entry
// once, so a code is looked up in logarithmic time however many entries a file lists.
void TPDFEncodingCMap::IndexCIDsOfLength(std::uint32_t byteCount) {
    std::vector<std::uint64_t> edges;
    std::vector<std::uint32_t> byLow;
    for (std::uint32_t i = 0; i < cids_.size(); ++i) {
        const CIDRange& range = cids_[i];
        if (range.ByteCount != byteCount) continue;
        edges.push_back(range.Low);
        edges.push_back(static_cast<std::uint64_t>(range.High) + 1);
        byLow.push_back(i);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::stable_sort(byLow.begin(), byLow.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return cids_[a].Low < cids_[b].Low; });
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> covering;
    std::size_t next = 0;
    for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
        const std::uint64_t at = edges[k];
        while (next < byLow.size() && cids_[byLow[next]].Low <= at) covering.push(byLow[next++]);
        while (!covering.empty() && cids_[covering.top()].High < at) covering.pop();  // ended before
        if (covering.empty()) continue;
        // No entry begins or ends inside the stretch, so its first entry covers all of it.
        segments_.push_back({byteCount, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(edges[k + 1] - 1),
                             covering.top()});
    }
}

void TPDFEncodingCMap::SplitCodes(std::string_view bytes, std::vector<std::uint32_t>& codes,
                                  std::vector<std::uint8_t>* lengths) const {
    codes.clear();
    if (lengths) lengths->clear();
    if (codeSpace_.empty()) return;
    const auto shortest =
        std::min_element(codeSpace_.begin(), codeSpace_.end(), [](const CodeRange& a, const CodeRange& b) {
            return a.ByteCount < b.ByteCount;
        })->ByteCount;
    std::size_t position = 0;
    while (position < bytes.size()) {
        std::uint32_t length = 0;
        std::uint32_t code = 0;
        for (std::uint32_t n = 1; n <= kEncodingCMapLongestCode && position + n <= bytes.size(); ++n) {
            code = (code << 8) | static_cast<std::uint8_t>(bytes[position + n - 1]);
            const bool inRange = std::any_of(codeSpace_.begin(), codeSpace_.end(), [&](const CodeRange& range) {
                return range.ByteCount == n && code >= range.Low && code <= range.High;
            });
            if (inRange) {
                length = n;
                break;
            }
        }
        if (length == 0) {
            // Not in the code space: the shortest code's worth of bytes is one undefined code.
            length = static_cast<std::uint32_t>(std::min<std::size_t>(shortest, bytes.size() - position));
            code = 0;
            for (std::uint32_t i = 0; i < length; ++i)
                code = (code << 8) | static_cast<std::uint8_t>(bytes[position + i]);
        }
        codes.push_back(code);
        if (lengths) lengths->push_back(static_cast<std::uint8_t>(length));
        position += length;
    }
}

// The shortest length whose code space holds the code, else the fewest bytes that hold it.
std::uint32_t TPDFEncodingCMap::LengthOfCode(std::uint32_t code) const {
    std::uint32_t fewest = 1;
    while (fewest < kEncodingCMapLongestCode && (code >> (8 * fewest)) != 0) ++fewest;
    std::uint32_t shortest = 0;
    for (const CodeRange& range : codeSpace_)
        if (code >= range.Low && code <= range.High && range.ByteCount >= fewest &&
            (shortest == 0 || range.ByteCount < shortest))
            shortest = range.ByteCount;
    return shortest ? shortest : fewest;
}

std::uint32_t TPDFEncodingCMap::CIDOf(std::uint32_t code, std::uint32_t byteCount) const {
    if (byteCount == 0) byteCount = LengthOfCode(code);
    const auto after = std::upper_bound(segments_.begin(), segments_.end(), std::make_pair(byteCount, code),
                                        [](const std::pair<std::uint32_t, std::uint32_t>& key, const CIDSegment& segment) {
                                            return key < std::make_pair(segment.ByteCount, segment.Low);
                                        });
    if (after == segments_.begin() || std::prev(after)->ByteCount != byteCount || code > std::prev(after)->High)
        return 0;
    const CIDRange& range = cids_[std::prev(after)->EntryIndex];
    return range.FirstCID + (code - range.Low);
}

}  // namespace parch
