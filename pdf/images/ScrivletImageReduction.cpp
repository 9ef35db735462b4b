#include "pdf/images/ScrivletImageReduction.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/Bitmap.h"
#include "pdf/images/ScrivletBitmapAccess.h"

namespace parch {

TPDFRowReducer::TPDFRowReducer(std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t width,
                               std::int32_t height)
    : sourceHeight_(sourceHeight),
      target_(std::make_unique<TBitmap>(width, height, pf24bit)),
      columnEnd_(static_cast<std::size_t>(width)),
      sums_(static_cast<std::size_t>(width) * 3) {
    for (std::int32_t x = 0; x < width; ++x)
        columnEnd_[static_cast<std::size_t>(x)] =
            static_cast<std::int32_t>(static_cast<std::int64_t>(x + 1) * sourceWidth / width);
}

TPDFRowReducer::~TPDFRowReducer() = default;

void TPDFRowReducer::AddRow(const std::uint8_t* row) {
    if (sourceRow_ >= sourceHeight_ || targetRow_ >= target_->Height()) return;
    std::int32_t from = 0;
    for (std::size_t x = 0; x < columnEnd_.size(); ++x) {
        std::uint32_t* sum = &sums_[3 * x];
        for (; from < columnEnd_[x]; ++from) {
            const std::uint8_t* pixel = row + 3 * static_cast<std::size_t>(from);
            sum[0] += pixel[0];
            sum[1] += pixel[1];
            sum[2] += pixel[2];
        }
    }
    ++sourceRow_;
    ++rowsInSum_;
    const std::int64_t rowEnd = static_cast<std::int64_t>(targetRow_ + 1) * sourceHeight_ / target_->Height();
    if (sourceRow_ >= rowEnd) EmitRow();
}

void TPDFRowReducer::EmitRow() {
    BYTE* to = target_->ScanLine(targetRow_);
    std::int32_t from = 0;
    for (std::size_t x = 0; x < columnEnd_.size(); ++x) {
        const std::uint32_t count =
            static_cast<std::uint32_t>(columnEnd_[x] - from) * static_cast<std::uint32_t>(rowsInSum_);
        from = columnEnd_[x];
        for (int k = 0; k < 3; ++k) {
            std::uint32_t& sum = sums_[3 * x + static_cast<std::size_t>(k)];
            to[3 * x + static_cast<std::size_t>(k)] = static_cast<BYTE>(count ? (sum + count / 2) / count : 0);
            sum = 0;
        }
    }
    rowsInSum_ = 0;
    ++targetRow_;
}

std::unique_ptr<TBitmap> TPDFRowReducer::Finish() {
    return std::move(target_);
}

std::int32_t ReducedSide(std::int32_t source, double device) {
    if (!(device > 0) || !std::isfinite(device)) return 0;
    const double side = std::max(1.0, std::ceil(device));
    return side < source ? static_cast<std::int32_t>(side) : 0;
}

namespace {

// A packed row of `width` palette indices (1, 4 or 8 bits each) as blue, green, red bytes.
void PaletteRowBGR(const BYTE* from, std::int32_t width, const std::vector<RGBQUAD>& colors, int bits,
                   std::uint8_t* to) {
    const unsigned mask = (1u << bits) - 1;
    int shift = 8 - bits;  // of the current pixel within *from
    for (std::int32_t x = 0; x < width; ++x, to += 3) {
        const std::size_t index = (*from >> shift) & mask;
        if (shift == 0) {
            shift = 8 - bits;
            ++from;
        } else {
            shift -= bits;
        }
        const RGBQUAD color = index < colors.size() ? colors[index] : RGBQUAD{0, 0, 0, 0};
        to[0] = color.rgbBlue;
        to[1] = color.rgbGreen;
        to[2] = color.rgbRed;
    }
}

}  // namespace

std::unique_ptr<TBitmap> ReducedBitmap(const TBitmap& bitmap, std::int32_t width, std::int32_t height) {
    const TPixelFormat format = bitmap.PixelFormat();
    const int paletteBits = format == pf1bit ? 1 : format == pf4bit ? 4 : format == pf8bit ? 8 : 0;
    if (paletteBits == 0 && format != pf24bit && format != pf32bit)
        return ReducedBitmap(*Bitmap24Copy(bitmap), width, height);
    // Palette bitmaps are expanded a row at a time: a packed page never exists in colour.
    const std::vector<RGBQUAD> colors = paletteBits ? BitmapColorTable(bitmap) : std::vector<RGBQUAD>{};
    TPDFRowReducer reducer(bitmap.Width(), bitmap.Height(), width, height);
    std::vector<std::uint8_t> row(format == pf24bit ? 0 : static_cast<std::size_t>(bitmap.Width()) * 3);
    for (int y = 0; y < bitmap.Height(); ++y) {
        if (format == pf24bit) {
            reducer.AddRow(BitmapRow(bitmap, y));
            continue;
        }
        if (paletteBits) {
            PaletteRowBGR(BitmapRow(bitmap, y), bitmap.Width(), colors, paletteBits, row.data());
        } else {
            for (int x = 0; x < bitmap.Width(); ++x) {
                const std::uint32_t bgr = BitmapPixelBGR(bitmap, x, y);
                row[3 * static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(bgr);
                row[3 * static_cast<std::size_t>(x) + 1] = static_cast<std::uint8_t>(bgr >> 8);
                row[3 * static_cast<std::size_t>(x) + 2] = static_cast<std::uint8_t>(bgr >> 16);
            }
        }
        reducer.AddRow(row.data());
    }
    return reducer.Finish();
}

std::unique_ptr<TBitmap> ReducedPackedRows(const std::uint8_t* rows, std::size_t stride, std::int32_t sourceWidth,
                                           std::int32_t sourceHeight, int bits, const std::vector<RGBQUAD>& colors,
                                           std::int32_t width, std::int32_t height) {
    TPDFRowReducer reducer(sourceWidth, sourceHeight, width, height);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(sourceWidth) * 3);
    for (std::int32_t y = 0; y < sourceHeight; ++y) {
        PaletteRowBGR(rows + static_cast<std::size_t>(y) * stride, sourceWidth, colors, bits, row.data());
        reducer.AddRow(row.data());
    }
    return reducer.Finish();
}

}  // namespace parch
