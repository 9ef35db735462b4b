#pragma once
// Bringing a decoded image down to the size it is drawn at: a box filter that takes the source
// rows one at a time, so that a large image never needs a bitmap of its own size.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gdi/GdiTypes.h"

namespace parch {

class TBitmap;

// Averages 24-bit rows of sourceWidth x sourceHeight pixels into a 24-bit bitmap of
// width x height (each at most the source's), every target pixel the mean of the source pixels
// it covers.
class TPDFRowReducer {
public:
    TPDFRowReducer(std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t width, std::int32_t height);
    ~TPDFRowReducer();

    // The next source row: sourceWidth pixels of blue, green, red bytes.
    void AddRow(const std::uint8_t* row);
    // The next source row as sourceWidth packed pixels of one bit (the first in the high bit of
    // the first byte), 0 in the colour `zero` and 1 in `one`: the same target pixels as AddRow
    // of the row in those colours, counted from the bits without expanding them. A reducer takes
    // rows of one kind, and one-bit rows of one pair of colours. When both are grey the means
    // are grey as well, and the reduced bitmap holds them as an 8-bit grey ramp: a third of the
    // memory, the same pixels.
    void AddOneBitRow(const std::uint8_t* row, const RGBQUAD& zero, const RGBQUAD& one);
    // The reduced bitmap, once every source row was added (rows never given stay black).
    std::unique_ptr<TBitmap> Finish();

private:
    // Whether the row counts (it is not past the source's height) and, once added, ends a
    // target row.
    bool TakesRow() const;
    void RowAdded();
    void EmitRow();
    void EmitOneBitRow();
    // Per count of source pixels, the colour of each number of ones among them.
    const std::vector<std::array<std::uint8_t, 3>>& MeansOfOnes(std::uint32_t count);

    std::int32_t sourceHeight_;
    std::unique_ptr<TBitmap> target_;
    std::vector<std::int32_t> columnEnd_;  // per target column, the source column past its span
    std::vector<std::uint32_t> sums_;      // per target pixel and channel, over the current rows
    std::vector<std::uint8_t> packedRow_;  // a one-bit row with room to read whole words past its end
    std::vector<std::uint32_t> ones_;      // one-bit rows: per target pixel, the ones over the current rows
    RGBQUAD zero_{}, one_{};               // one-bit rows: the two colours
    bool grey_ = false;                    // one-bit rows of two greys: an 8-bit grey target
    std::vector<std::pair<std::uint32_t, std::vector<std::array<std::uint8_t, 3>>>> means_;
    std::int32_t sourceRow_ = 0;
    std::int32_t targetRow_ = 0;
    std::int32_t rowsInSum_ = 0;
};

// The side an image of `source` pixels takes when drawn `device` pixels long: the device's,
// rounded up, when that is smaller; 0 for a device length unknown or not smaller.
std::int32_t ReducedSide(std::int32_t source, double device);

// A copy of the bitmap averaged down to width x height, 24-bit (8-bit grey for a one-bit
// bitmap of two greys).
std::unique_ptr<TBitmap> ReducedBitmap(const TBitmap& bitmap, std::int32_t width, std::int32_t height);

// Packed palette rows (1, 4 or 8 bits a pixel, each row `stride` bytes after the last) of
// sourceWidth x sourceHeight pixels averaged down to width x height through the colours, 24-bit
// (8-bit grey for one-bit rows of two greys).
std::unique_ptr<TBitmap> ReducedPackedRows(const std::uint8_t* rows, std::size_t stride, std::int32_t sourceWidth,
                                           std::int32_t sourceHeight, int bits, const std::vector<RGBQUAD>& colors,
                                           std::int32_t width, std::int32_t height);

}  // namespace parch
