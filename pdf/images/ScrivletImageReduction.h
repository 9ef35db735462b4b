#pragma once
// Bringing a decoded image down to the size it is drawn at: a box filter that takes the source
// rows one at a time, so that a large image never needs a bitmap of its own size.

#include <cstdint>
#include <memory>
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
    // The reduced bitmap, once every source row was added (rows never given stay black).
    std::unique_ptr<TBitmap> Finish();

private:
    void EmitRow();

    std::int32_t sourceHeight_;
    std::unique_ptr<TBitmap> target_;
    std::vector<std::int32_t> columnEnd_;  // per target column, the source column past its span
    std::vector<std::uint32_t> sums_;      // per target pixel and channel, over the current rows
    std::int32_t sourceRow_ = 0;
    std::int32_t targetRow_ = 0;
    std::int32_t rowsInSum_ = 0;
};

// The side an image of `source` pixels takes when drawn `device` pixels long: the device's,
// rounded up, when that is smaller; 0 for a device length unknown or not smaller.
std::int32_t ReducedSide(std::int32_t source, double device);

// A copy of the bitmap averaged down to width x height, 24-bit.
std::unique_ptr<TBitmap> ReducedBitmap(const TBitmap& bitmap, std::int32_t width, std::int32_t height);

// Packed palette rows (1, 4 or 8 bits a pixel, each row `stride` bytes after the last) of
// sourceWidth x sourceHeight pixels averaged down to width x height through the colours, 24-bit.
std::unique_ptr<TBitmap> ReducedPackedRows(const std::uint8_t* rows, std::size_t stride, std::int32_t sourceWidth,
                                           std::int32_t sourceHeight, int bits, const std::vector<RGBQUAD>& colors,
                                           std::int32_t width, std::int32_t height);

}  // namespace parch
