#pragma once
// TSVLCCITTDecoder: bilevel image data coded as ITU-T T.4 (Group 3, one- and two-dimensional)
// or T.6 (Group 4), decoded into packed one-bit rows with black as 1.
//
// Output rows are ceil(columns / 8) bytes each, one after the other; bit 7 of byte 0 is the
// first pixel. The decoder only sets bits, so the caller hands over a zeroed buffer; rows that
// the buffer cannot hold are not decoded.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace parch {

using TCCITTByteArray = std::vector<std::uint8_t>;
using TCCITTIntegerArray = std::vector<std::int32_t>;
using TCCITTInput = std::span<const std::uint8_t>;

// Rows the decoder writes into where they are kept (a bitmap's own rows): row y starts at
// First + y * Stride (a bottom-up bitmap's stride is negative) and holds at least RowBytes()
// bytes, zeroed before the decode.
struct TCCITTRows {
    std::uint8_t* First = nullptr;
    std::ptrdiff_t Stride = 0;
    std::int32_t Count = 0;
};

class TSVLCCITTDecoder {
public:
    // bitOrder 1: most significant bit first; 2: least significant first. EInvalidOperation
    // for another bit order ("tag must be either 1 or 2."), and for columns below 1 or above
    // the image size bound. fillBits: the data declares that zero fill bits make every
    // end-of-line code of Group 3 two-dimensional data end on a byte boundary.
    TSVLCCITTDecoder(std::int32_t columns, bool fillBits, bool byteAlign, std::int32_t bitOrder, std::int32_t rows);

    // Rows must start with an end-of-line code (Group 3 two-dimensional data): other bits
    // before a code are passed over, and a code that never comes is an error ("EOL not
    // found"). Off by default: rows may then start without one; codes present are skipped.
    void SetEndOfLine(bool required) { endOfLine_ = required; }

    // Group 3 one-dimensional. Damaged data ends decoding quietly, keeping the rows before it.
    void DecodeG3OneD(TCCITTByteArray& output, const TCCITTByteArray& input);
    void DecodeG3OneD(const TCCITTRows& output, TCCITTInput input);
    // Group 3 two-dimensional (mixed with one-dimensional rows by a tag bit after each
    // end-of-line position). Damaged data raises EInvalidOperation; the rows before it stay.
    void DecodeG3TwoD(TCCITTByteArray& output, const TCCITTByteArray& input);
    void DecodeG3TwoD(const TCCITTRows& output, TCCITTInput input);
    // Group 4. A code it does not know ends its row, and a change coded past the row's end
    // stops at it. False for damaged data (a bad extension code, a change left of the last
    // one, too many changes) or short data, with the whole output zeroed, so that the caller
    // can try another decoder; the rows decoded before the fault are kept aside.
    bool DecodeG4(TCCITTByteArray& output, const TCCITTByteArray& input);
    // Group 4 into rows kept elsewhere. False for damaged or short data; the rows then hold
    // what was decoded before the fault (the row at the fault as far as it got), the rest
    // stays zero.
    bool DecodeG4(const TCCITTRows& output, TCCITTInput input);

    // Complete rows written by the last decode (by a failed Group 4 decode: before the fault).
    std::int32_t RowsDecoded() const { return rowsDecoded_; }
    // After a failed Group 4 decode: the output as it was at the fault (the rows before it
    // decoded, the rest zero); empty otherwise.
    const TCCITTByteArray& RowsBeforeFault() const { return rowsBeforeFault_; }
    std::int64_t RowBytes() const { return (static_cast<std::int64_t>(columns_) + 7) / 8; }

private:
    class BitReader;
    struct Lines;
    enum class RowStart : std::uint8_t { EndOfLine, NoEndOfLine, EndOfData };

    // The vector's whole rows as a row target.
    TCCITTRows RowsOf(TCCITTByteArray& output) const;
    // Starts a decode; the input as the decoder reads it (bit-reversed for bit order 2).
    TCCITTInput Prepare(const TCCITTRows& output, TCCITTInput input);
    bool StartRow(BitReader& reader) const;
    RowStart ReadEOL(BitReader& reader, bool firstRow);
    RowStart ReadFilledEOL(BitReader& reader, bool firstRow);
    void DecodeRow(BitReader& reader, Lines& lines, std::uint8_t* row) const;
    void DecodeTwoDRow(BitReader& reader, Lines& lines, std::uint8_t* row, bool group4) const;

    std::int32_t columns_;
    std::int32_t rows_;
    bool fillBits_;
    bool byteAlign_;
    std::int32_t bitOrder_;
    bool endOfLine_ = false;
    bool filled_ = false;  // fill bits in use in the current decode
    std::int32_t rowsDecoded_ = 0;
    std::int32_t rowsToDecode_ = 0;
    TCCITTByteArray reversed_;  // the input bit-reversed, for bit order 2
    TCCITTByteArray rowsBeforeFault_;
};

}  // namespace parch
