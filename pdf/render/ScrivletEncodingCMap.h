#pragma once
// The CID side of a CMap that a composite font embeds as its /Encoding: how shown bytes split
// into codes (its code-space ranges) and which CID each code names (its cidrange and cidchar
// entries).

#include <cstdint>
#include <string_view>
#include <vector>

namespace parch {

class TPDFEncodingCMap {
public:
    // Never fails: text that does not follow the CMap syntax gives fewer ranges or none.
    void Parse(std::string_view data);

    bool Empty() const { return codeSpace_.empty(); }
    // The codes of shown bytes: each the bytes that fall in a code-space range of their length;
    // bytes that fit no range form a code of the shortest range's length. With `lengths`, each
    // code's byte count too.
    void SplitCodes(std::string_view bytes, std::vector<std::uint32_t>& codes,
                    std::vector<std::uint8_t>* lengths = nullptr) const;
    // The CID of a code of `byteCount` bytes; 0 (the missing glyph) when no entry of that length
    // names it. A byte count of 0 takes the length the code alone would split to.
    std::uint32_t CIDOf(std::uint32_t code, std::uint32_t byteCount = 0) const;
    // The map's "/WMode 1 def": its codes write down the page.
    bool Vertical() const { return vertical_; }

private:
    struct CodeRange {
        std::uint32_t Low = 0;
        std::uint32_t High = 0;
        std::uint32_t ByteCount = 0;
    };
    struct CIDRange {
        std::uint32_t Low = 0;
        std::uint32_t High = 0;
        std::uint32_t FirstCID = 0;
        std::uint32_t ByteCount = 0;
    };

    // A stretch of codes of one length that one entry names: the entry listed first among those
    // covering it.
    struct CIDSegment {
        std::uint32_t ByteCount = 0;
        std::uint32_t Low = 0;
        std::uint32_t High = 0;
        std::uint32_t EntryIndex = 0;
    };

    void IndexCIDs();
    void IndexCIDsOfLength(std::uint32_t byteCount);
    std::uint32_t LengthOfCode(std::uint32_t code) const;

    std::vector<CodeRange> codeSpace_;
    std::vector<CIDRange> cids_;
    std::vector<CIDSegment> segments_;  // by length, then sorted and disjoint: found by binary search
    bool vertical_ = false;
};

}  // namespace parch
