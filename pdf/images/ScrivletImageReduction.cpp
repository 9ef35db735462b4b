/*
 * Averages bitmaps down to a smaller size with a box filter, where each target pixel is the
 * rounded mean of the block of source pixels that falls on it. TPDFRowReducer takes source rows
 * one at a time, either as blue, green, red bytes (AddRow) or as packed one-bit rows
 * (AddOneBitRow). It sums them per target column and writes a target row each time the source rows
 * covering it are all in. ReducedBitmap and ReducedPackedRows feed it from a bitmap or from raw
 * packed rows, expanding palette indices a row at a time, and ReducedSide decides whether a side
 * is reduced at all.
 */
#include "pdf/images/ScrivletImageReduction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "framework/graphics/Bitmap.h"
#include "pdf/images/ScrivletBitmapAccess.h"
#include "pdf/images/ScrivletBitmapMemory.h"

namespace parch {

TPDFRowReducer::TPDFRowReducer(std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t width,
                               std::int32_t height)
    : sourceHeight_(sourceHeight),
      target_(std::make_unique<TBitmap>(width, height, pf24bit)),
      columnEnd_(static_cast<std::size_t>(width)),
      sums_(static_cast<std::size_t>(width) * 3) {
    PrepareBitmapForFilling(*target_);
    // columnEnd_[x] is the source column after the last one averaged into target column x: 10
    // source columns and 3 target ones give 3, 6, 10, so the blocks are 3, 3 and 4 wide. The
    // 64-bit product keeps (x + 1) * sourceWidth from overflowing.
    for (std::int32_t x = 0; x < width; ++x)
        columnEnd_[static_cast<std::size_t>(x)] =
            static_cast<std::int32_t>(static_cast<std::int64_t>(x + 1) * sourceWidth / width);
}

TPDFRowReducer::~TPDFRowReducer() = default;

bool TPDFRowReducer::TakesRow() const {
    // Rows past sourceHeight, or after the last target row is written, are ignored.
    return sourceRow_ < sourceHeight_ && targetRow_ < target_->Height();
}

void TPDFRowReducer::RowAdded() {
    ++sourceRow_;
    ++rowsInSum_;
    // Target row r covers the source rows up to (r + 1) * sourceHeight / targetHeight: with 7
    // source rows and 2 target rows, row 0 is written after 3 source rows and row 1 after 7.
    const std::int64_t rowEnd = static_cast<std::int64_t>(targetRow_ + 1) * sourceHeight_ / target_->Height();
    if (sourceRow_ >= rowEnd) EmitRow();
}

void TPDFRowReducer::AddRow(const std::uint8_t* row) {
    if (!TakesRow()) return;
    std::int32_t from = 0;
    // from runs on across target columns, so each source pixel is added once, to the block it
    // falls in.
    for (std::size_t x = 0; x < columnEnd_.size(); ++x) {
        std::uint32_t* sum = &sums_[3 * x];
        for (; from < columnEnd_[x]; ++from) {
            const std::uint8_t* pixel = row + 3 * static_cast<std::size_t>(from);
            sum[0] += pixel[0];
            sum[1] += pixel[1];
            sum[2] += pixel[2];
        }
    }
    RowAdded();
}

namespace {

// The set bits of a word, counted in place: the build targets processors without a
// population-count instruction, and the library call costs more than these few steps.
std::uint32_t OnesInWord(std::uint64_t word) {
    word -= (word >> 1) & 0x5555555555555555u;
    word = (word & 0x3333333333333333u) + ((word >> 2) & 0x3333333333333333u);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<std::uint32_t>((word * 0x0101010101010101u) >> 56);
}

// The set bits among bits [from, end) of packed bytes, the first bit in the high bit of the first
// byte; the bytes must be readable eight past the one holding bit end - 1.
std::uint32_t OnesInSpan(const std::uint8_t* bytes, std::int32_t from, std::int32_t end) {
    std::uint32_t ones = 0;
    while (from < end) {
        // A word read at from's byte holds from's bit and at least 56 after it.
        const std::int32_t take = std::min(end - from, 56);
        std::uint64_t word;
        std::memcpy(&word, bytes + (from >> 3), sizeof word);
        // On a little-endian host the swap brings the first byte to the top, and the shift drops
        // the up to seven bits before from, leaving from's bit in bit 63.
        word = __builtin_bswap64(word) << (from & 7);
        // Shifting right by 64 - take keeps just the top take bits: from 10, end 13 reads byte 1,
        // shifts by 2 and keeps 3 bits.
        ones += OnesInWord(word >> (64 - take));
        from += take;
    }
    return ones;
}

}  // namespace

void TPDFRowReducer::AddOneBitRow(const std::uint8_t* row, const RGBQUAD& zero, const RGBQUAD& one) {
    if (!TakesRow()) return;
    // The first one-bit row fixes the two colours for every later row. When both are grey, the
    // target is remade as an 8-bit bitmap with a grey ramp, one byte a pixel instead of three.
    if (ones_.empty()) {
        ones_.assign(columnEnd_.size(), 0);
        zero_ = zero;
        one_ = one;
        const auto isGrey = [](const RGBQUAD& c) { return c.rgbBlue == c.rgbGreen && c.rgbGreen == c.rgbRed; };
        grey_ = isGrey(zero) && isGrey(one);
        if (grey_) {
            target_ = std::make_unique<TBitmap>(target_->Width(), target_->Height(), pf8bit);
            std::vector<RGBQUAD> ramp(256);
            for (int level = 0; level < 256; ++level) {
                const auto byte = static_cast<BYTE>(level);
                ramp[static_cast<std::size_t>(level)] = RGBQUAD{byte, byte, byte, 0};
            }
            SetBitmapColorTable(*target_, ramp);
            PrepareBitmapForFilling(*target_);
        }
    }
    const std::size_t rowBytes = (static_cast<std::size_t>(columnEnd_.empty() ? 0 : columnEnd_.back()) + 7) / 8;
    // The (sourceWidth + 7) / 8 row bytes are copied into a zero-filled buffer eight bytes longer,
    // so OnesInSpan can read past the row's end without touching the caller's memory.
    packedRow_.assign(rowBytes + sizeof(std::uint64_t), 0);
    std::memcpy(packedRow_.data(), row, rowBytes);
    std::int32_t from = 0;
    for (std::size_t x = 0; x < columnEnd_.size(); ++x) {
        ones_[x] += OnesInSpan(packedRow_.data(), from, columnEnd_[x]);
        from = columnEnd_[x];
    }
    RowAdded();
}

namespace {

// The rounded mean of `count` source values of which `ones` are `high` and the others `low`.
std::uint8_t MeanOfOnes(std::uint32_t ones, std::uint32_t count, BYTE low, BYTE high) {
    const std::uint64_t sum = std::uint64_t{ones} * high + std::uint64_t{count - ones} * low;
    // Adding count / 2 rounds to the nearest value: 3 ones of 4 between 0 and 255 give (765 + 2) /
    // 4 = 191.
    return static_cast<std::uint8_t>((sum + count / 2) / count);
}

// Counts up to this get a table of their means; larger ones (an image drawn very much smaller)
// are worked out pixel by pixel.
constexpr std::uint32_t kMaxTabledCount = 1 << 16;

}  // namespace

const std::vector<std::array<std::uint8_t, 3>>& TPDFRowReducer::MeansOfOnes(std::uint32_t count) {
    // Tables are kept per count in means_ and found by a linear search. Block widths and heights
    // each take one of two neighbouring values, so a reduction meets few distinct counts.
    for (const auto& [tabled, means] : means_)
        if (tabled == count) return means;
    // means[ones] holds the blue, green and red means for that many ones, count + 1 entries in
    // all.
    std::vector<std::array<std::uint8_t, 3>> means(count + 1);
    for (std::uint32_t ones = 0; ones <= count; ++ones)
        means[ones] = {MeanOfOnes(ones, count, zero_.rgbBlue, one_.rgbBlue),
                       MeanOfOnes(ones, count, zero_.rgbGreen, one_.rgbGreen),
                       MeanOfOnes(ones, count, zero_.rgbRed, one_.rgbRed)};
    means_.emplace_back(count, std::move(means));
    return means_.back().second;
}

void TPDFRowReducer::EmitOneBitRow() {
    BYTE* to = target_->ScanLine(targetRow_);
    const std::size_t step = grey_ ? 1 : 3;
    std::int32_t from = 0;
    for (std::size_t x = 0; x < columnEnd_.size(); ++x, to += step) {
        // count is the block's pixel count: its width times the source rows summed since the last
        // row was written.
        const std::uint32_t count =
            static_cast<std::uint32_t>(columnEnd_[x] - from) * static_cast<std::uint32_t>(rowsInSum_);
        from = columnEnd_[x];
        const std::uint32_t ones = ones_[x];
        ones_[x] = 0;
        std::array<std::uint8_t, 3> mean{};
        // Larger counts are worked out directly rather than by building a table of count + 1
        // entries.
        if (count > kMaxTabledCount)
            mean = {MeanOfOnes(ones, count, zero_.rgbBlue, one_.rgbBlue),
                    MeanOfOnes(ones, count, zero_.rgbGreen, one_.rgbGreen),
                    MeanOfOnes(ones, count, zero_.rgbRed, one_.rgbRed)};
        else if (count > 0)
            mean = MeansOfOnes(count)[ones];
        // A grey target takes one byte, the blue mean, which equals the others because both
        // colours are grey.
        for (std::size_t k = 0; k < step; ++k) to[k] = mean[k];
    }
    rowsInSum_ = 0;
    ++targetRow_;
}

void TPDFRowReducer::EmitRow() {
    // Once a one-bit row has been taken, the rows are counted in ones_ rather than summed in
    // sums_, so writing goes by those counts.
    if (!ones_.empty()) {
        EmitOneBitRow();
        return;
    }
    BYTE* to = target_->ScanLine(targetRow_);
    std::int32_t from = 0;
    for (std::size_t x = 0; x < columnEnd_.size(); ++x) {
        const std::uint32_t count =
            static_cast<std::uint32_t>(columnEnd_[x] - from) * static_cast<std::uint32_t>(rowsInSum_);
        from = columnEnd_[x];
        for (int k = 0; k < 3; ++k) {
            std::uint32_t& sum = sums_[3 * x + static_cast<std::size_t>(k)];
            // A block with no source columns (more target than source columns) gives 0; the sum is
            // reset for the next target row.
            to[3 * x + static_cast<std::size_t>(k)] = static_cast<BYTE>(count ? (sum + count / 2) / count : 0);
            sum = 0;
        }
    }
    rowsInSum_ = 0;
    ++targetRow_;
}

std::unique_ptr<TBitmap> TPDFRowReducer::Finish() {
    // Leaves the reducer without a bitmap, so it must take no rows afterwards.
    return std::move(target_);
}

std::int32_t ReducedSide(std::int32_t source, double device) {
    // 0 keeps the source length. A source of 1000 with a device side of 312.4 gives 313; a device
    // side of 1200, a NaN or an infinite one gives 0.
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
        // Pixels are taken from the high bits down, and the next byte starts after shift 0: 4-bit
        // indices use shift 4, then 0.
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

// The two colours of a one-bit palette; an entry the table lacks is black.
std::pair<RGBQUAD, RGBQUAD> OneBitColors(const std::vector<RGBQUAD>& colors) {
    const RGBQUAD black{0, 0, 0, 0};
    return {colors.size() > 0 ? colors[0] : black, colors.size() > 1 ? colors[1] : black};
}

}  // namespace

std::unique_ptr<TBitmap> ReducedBitmap(const TBitmap& bitmap, std::int32_t width, std::int32_t height) {
    const TPixelFormat format = bitmap.PixelFormat();
    const int paletteBits = format == pf1bit ? 1 : format == pf4bit ? 4 : format == pf8bit ? 8 : 0;
    // Formats other than palette, 24-bit and 32-bit are first copied to 24 bits and reduced from
    // that copy.
    if (paletteBits == 0 && format != pf24bit && format != pf32bit)
        return ReducedBitmap(*Bitmap24Copy(bitmap), width, height);
    // Palette bitmaps are expanded a row at a time: a packed page never exists in colour.
    const std::vector<RGBQUAD> colors = paletteBits ? BitmapColorTable(bitmap) : std::vector<RGBQUAD>{};
    TPDFRowReducer reducer(bitmap.Width(), bitmap.Height(), width, height);
    // One-bit bitmaps are counted bit by bit rather than expanded, which keeps the two colours
    // exact and lets a grey pair make an 8-bit target.
    if (paletteBits == 1) {
        const auto [zero, one] = OneBitColors(colors);
        for (int y = 0; y < bitmap.Height(); ++y) reducer.AddOneBitRow(BitmapRow(bitmap, y), zero, one);
        return reducer.Finish();
    }
    std::vector<std::uint8_t> row(format == pf24bit ? 0 : static_cast<std::size_t>(bitmap.Width()) * 3);
    for (int y = 0; y < bitmap.Height(); ++y) {
        // 24-bit rows are already blue, green, red and go in without a copy, which is why row
        // stays empty for them.
        if (format == pf24bit) {
            reducer.AddRow(BitmapRow(bitmap, y));
            continue;
        }
        if (paletteBits) {
            PaletteRowBGR(BitmapRow(bitmap, y), bitmap.Width(), colors, paletteBits, row.data());
        } else {
            for (int x = 0; x < bitmap.Width(); ++x) {
                // The value is read with blue in the low byte, then green, then red; a 32-bit
                // pixel's fourth byte is dropped.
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
    // Rows start stride bytes apart. One-bit rows take the counting path, and other depths are
    // expanded through colors by PaletteRowBGR.
    if (bits == 1) {
        const auto [zero, one] = OneBitColors(colors);
        for (std::int32_t y = 0; y < sourceHeight; ++y)
            reducer.AddOneBitRow(rows + static_cast<std::size_t>(y) * stride, zero, one);
        return reducer.Finish();
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(sourceWidth) * 3);
    for (std::int32_t y = 0; y < sourceHeight; ++y) {
        PaletteRowBGR(rows + static_cast<std::size_t>(y) * stride, sourceWidth, colors, bits, row.data());
        reducer.AddRow(row.data());
    }
    return reducer.Finish();
}

}  // namespace parch
