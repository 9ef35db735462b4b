/*
 * Holds 1-bit images packed eight pixels to a byte, the first pixel in the high bit, each row
 * padded to whole bytes, and combines them by row operations. The pixel buffer owns memory from
 * calloc or realloc. It can grow in place and can be handed out as a shared pointer that frees
 * with std::free. The factory is the only place here that creates bitmaps: it keeps each one alive
 * for its own lifetime and charges the pixels against kMaxJBIG2Pixels, throwing EJBIG2Damage past
 * that limit. Region segments read their header and then either draw the decoded bitmap onto their
 * page bitmap or store it under the segment number. The page information segment creates that page
 * bitmap.
 */
#include "pdf/images/ScrivletJBIG2Bitmap.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

namespace parch {

// ---- TJBIG2PixelBuffer

TJBIG2PixelBuffer::TJBIG2PixelBuffer(std::size_t size)
    : data_(static_cast<std::uint8_t*>(std::calloc(std::max<std::size_t>(size, 1), 1))), size_(size) {
    // calloc makes a new bitmap all white. Asking for at least one byte keeps a zero-sized bitmap
    // from getting a null pointer, so a null result here always means the allocation failed.
    if (data_ == nullptr) throw std::bad_alloc();
}

void TJBIG2PixelBuffer::Grow(std::size_t newSize, std::uint8_t value) {
    if (newSize <= size_) return;
    // realloc has already freed or kept the old block, so the unique_ptr must let go of it without
    // freeing it before it takes the new block.
    auto* grown = static_cast<std::uint8_t*>(std::realloc(data_.get(), newSize));
    if (grown == nullptr) throw std::bad_alloc();
    data_.release();
    data_.reset(grown);
    std::memset(grown + size_, value, newSize - size_);
    size_ = newSize;
}

std::shared_ptr<const std::uint8_t> TJBIG2PixelBuffer::Share() {
    // The size drops to 0 because the memory now belongs to the shared pointer, and the Release
    // deleter frees it with std::free to match calloc.
    size_ = 0;
    return std::shared_ptr<const std::uint8_t>(data_.release(), Release());
}

void TJBIG2PixelBuffer::Release::operator()(std::uint8_t* data) const {
    std::free(data);
}

// ---- packed rows

namespace {

// Example: a width of 13 gives (13 + 7) / 8 = 2 bytes.
std::size_t Jbig2Stride(std::int64_t width) {
    return static_cast<std::size_t>((width + 7) / 8);
}

// The eight pixels of a packed byte as eight bytes, the first pixel in the lowest address.
const std::array<std::uint64_t, 256>& Jbig2SpreadBytes() {
    // The table is built once, on the first call, as a static local.
    static const std::array<std::uint64_t, 256> kTable = [] {
        std::array<std::uint64_t, 256> table{};
        for (std::uint32_t byte = 0; byte < 256; ++byte) {
            std::uint8_t pixels[8];
            for (int bit = 0; bit < 8; ++bit) pixels[bit] = static_cast<std::uint8_t>((byte >> (7 - bit)) & 1);
            std::memcpy(&table[byte], pixels, 8);
        }
        return table;
    }();
    return kTable;
}

}  // namespace

// Each group reads eight whole pixel bytes, so the input must be readable up to the width rounded
// up to a multiple of 8. Only the low bit of each byte counts. Example: a width of 13 gives the
// mask 0xFF00 >> 5, truncated to 0xF8, which keeps the five real pixels of byte 1.
void Jbig2PackRow(const std::uint8_t* pixels, std::int64_t width, std::uint8_t* packed) {
    for (std::int64_t i = 0, x = 0; x < width; ++i, x += 8) {
        std::uint8_t eight[8];
        std::memcpy(eight, pixels + x, 8);
        std::uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) byte = static_cast<std::uint8_t>(byte << 1 | (eight[bit] & 1));
        packed[i] = byte;
    }
    // Pixels past the width are white.
    if (width % 8 != 0) packed[width / 8] &= static_cast<std::uint8_t>(0xFF00 >> (width % 8));
}

// Each packed byte writes eight whole bytes, so the output needs RowBytes() * 8 bytes. This is why
// GetRow and RowCopyOut size the row that way first and shrink it afterwards.
void Jbig2UnpackRow(const std::uint8_t* packed, std::int64_t width, std::uint8_t* pixels) {
    const std::array<std::uint64_t, 256>& spread = Jbig2SpreadBytes();
    for (std::int64_t i = 0, x = 0; x < width; ++i, x += 8) std::memcpy(pixels + x, &spread[packed[i]], 8);
}

// Sets the pixels from `from` up to but not including `to`. Example: from 3 to 12 gives first 0
// and last 1, so byte 0 gets 0x1F (pixels 3 to 7) and byte 1 gets 0xF0 (pixels 8 to 11).
void Jbig2SetPixels(std::uint8_t* packed, std::int64_t from, std::int64_t to) {
    if (from >= to) return;
    const std::int64_t first = from >> 3, last = (to - 1) >> 3;
    const auto head = static_cast<std::uint8_t>(0xFF >> (from & 7));
    const auto tail = static_cast<std::uint8_t>(0xFF << (7 - ((to - 1) & 7)));
    if (first == last) {
        packed[first] |= static_cast<std::uint8_t>(head & tail);
        return;
    }
    packed[first] |= head;
    if (last > first + 1) std::memset(packed + first + 1, 0xFF, static_cast<std::size_t>(last - first - 1));
    packed[last] |= tail;
}

// ---- TJBIG2Bitmap

TJBIG2Bitmap::TJBIG2Bitmap(std::int32_t width, std::int32_t height, TJBIG2BitmapFactory& factory, TMMRDecoder* mmr,
                           THuffmanDecoder* huffman, TArithmeticDecoder* arithmetic)
    : width_(width),
      height_(height),
      stride_(Jbig2Stride(width)),
      pixels_(stride_ * static_cast<std::size_t>(height)),
      factory_(factory),
      mmrDecoder_(mmr),
      huffmanDecoder_(huffman),
      arithmeticDecoder_(arithmetic) {}

namespace {

// Every pixel of a bitmap's rows set to 1, the padding after the last one left at 0.
void Jbig2FillBlack(std::uint8_t* rows, std::size_t stride, std::int64_t width, std::int64_t height) {
    if (stride == 0) return;
    std::memset(rows, 0xFF, stride * static_cast<std::size_t>(height));
    if (width % 8 == 0) return;
    const auto last = static_cast<std::uint8_t>(0xFF00 >> (width % 8));
    // The last byte of each row gets only its real pixels, which keeps the white padding that
    // PackedRow promises.
    for (std::int64_t y = 0; y < height; ++y) rows[static_cast<std::size_t>(y) * stride + stride - 1] = last;
}

}  // namespace

void TJBIG2Bitmap::Fill(std::int32_t value) {
    if (value != 0) {
        Jbig2FillBlack(pixels_.Data(), stride_, width_, height_);
    } else {
        std::memset(pixels_.Data(), 0, pixels_.Size());
    }
}

void TJBIG2Bitmap::CopyRow(std::int32_t toRow, std::int32_t fromRow) {
    // The whole stride is copied, padding included, so the padding stays white.
    if (stride_ > 0) std::memcpy(Row(toRow), Row(fromRow), stride_);
}

TJBIG2Bitmap* TJBIG2Bitmap::Extract(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    TJBIG2Bitmap* result = factory_.Create(width, height, mmrDecoder_, huffmanDecoder_, arithmeticDecoder_);
    // Parts of the rectangle outside this bitmap stay white: the new bitmap takes this one's
    // pixels as they are placed over it.
    result->Combine(*this, -std::int64_t{x}, -std::int64_t{y}, 4);
    return result;
}

void TJBIG2Bitmap::GrowHeight(std::int32_t newHeight, std::int32_t value) {
    if (newHeight <= height_) return;
    // The pixels are counted before the buffer grows, so a throw leaves the bitmap unchanged.
    // Example: growing 10 rows to 15 at width 20 charges 100 pixels.
    const std::int64_t added = (std::int64_t{newHeight} - height_) * width_;
    factory_.AccountPixels(added);
    const std::size_t oldSize = static_cast<std::size_t>(height_) * stride_;
    pixels_.Grow(static_cast<std::size_t>(newHeight) * stride_, 0);
    // Grow has filled the new bytes with 0, so only a black fill needs a second pass, and that
    // pass keeps the padding white.
    if (value != 0) Jbig2FillBlack(pixels_.Data() + oldSize, stride_, width_, std::int64_t{newHeight} - height_);
    height_ = newHeight;
}

void TJBIG2Bitmap::SwapPixels(TJBIG2Bitmap& other) {
    if (other.width_ != width_ || other.height_ != height_) throw EJBIG2Damage("pixels of another size");
    // After the swap the other bitmap holds this one's former pixels.
    pixels_.Swap(other.pixels_);
}

std::shared_ptr<const std::uint8_t> TJBIG2Bitmap::TakePixels() {
    // With the height at 0, RowCopyOut returns a white row for every index, and the bitmap no
    // longer reaches the memory it gave away.
    height_ = 0;
    return pixels_.Share();
}

TJBIG2ByteArray TJBIG2Bitmap::RowCopyOut(std::int32_t rowIndex) const {
    if (rowIndex < 0 || rowIndex >= height_) return TJBIG2ByteArray(static_cast<std::size_t>(width_), 0);
    TJBIG2ByteArray row(stride_ * 8);
    Jbig2UnpackRow(Row(rowIndex), width_, row.data());
    row.resize(static_cast<std::size_t>(width_));
    return row;
}

namespace {

// The eight source pixels that land on one destination byte, for a source row read from a
// bit offset that is the same for every byte of the row: byte `index` of the source and the
// one after it, shifted. Bytes outside the source row read as white.
class Jbig2SourceBytes {
public:
    // firstBit may be negative, and shifting a negative value right rounds toward minus infinity.
    // Example: from 0 and to 3 give -3, so index is -1 and shift is 5. The first byte is then
    // row[0] >> 3, because byte -1 reads as white, and this places source pixel 0 at destination
    // column 3.
    Jbig2SourceBytes(const std::uint8_t* row, std::int64_t stride, std::int64_t firstBit)
        : row_(row), stride_(stride), index_(firstBit >> 3), shift_(static_cast<int>(firstBit & 7)) {}
    std::uint8_t Next() {
        // With a shift of 0 the next byte is not read, and low >> 8 adds nothing.
        const std::uint32_t high = ByteAt(index_), low = shift_ != 0 ? ByteAt(index_ + 1) : 0u;
        ++index_;
        return static_cast<std::uint8_t>((high << shift_ | low >> (8 - shift_)) & 0xFF);
    }

private:
    std::uint32_t ByteAt(std::int64_t index) const { return index >= 0 && index < stride_ ? row_[index] : 0u; }
    const std::uint8_t* row_;
    std::int64_t stride_;
    std::int64_t index_;
    int shift_;
};

// One row of source pixels combined into count destination pixels from column `to` on; the
// source pixel at column `from` meets the destination pixel at `to`. Destination pixels outside
// those count keep their values.
template <typename Op>
void Jbig2CombineRow(std::uint8_t* destination, const std::uint8_t* source, std::int64_t sourceStride,
                     std::int64_t from, std::int64_t to, std::int64_t count, Op op) {
    // The head and tail masks keep the destination bits outside columns [to, to + count) as they
    // were.
    const std::int64_t firstByte = to >> 3, lastByte = (to + count - 1) >> 3;
    Jbig2SourceBytes bytes(source, sourceStride, from - (to & 7));
    const auto headMask = static_cast<std::uint8_t>(0xFF >> (to & 7));
    const auto tailMask = static_cast<std::uint8_t>(0xFF << (7 - ((to + count - 1) & 7)));
    for (std::int64_t k = firstByte; k <= lastByte; ++k) {
        std::uint8_t mask = 0xFF;
        if (k == firstByte) mask &= headMask;
        if (k == lastByte) mask &= tailMask;
        const std::uint8_t s = bytes.Next();
        std::uint8_t& d = destination[k];
        d = static_cast<std::uint8_t>((d & ~mask) | (op(s, d) & mask));
    }
}

// OR of a row: white source bytes leave the destination untouched (and its memory unwritten).
void Jbig2OrRow(std::uint8_t* destination, const std::uint8_t* source, std::int64_t sourceStride, std::int64_t from,
                std::int64_t to, std::int64_t count) {
    const std::int64_t firstByte = to >> 3, lastByte = (to + count - 1) >> 3;
    // When both columns start on a byte boundary, source bytes line up with destination bytes one
    // to one, so no shifting is needed. bytes counts every byte but the last, and the last is
    // masked after the loop.
    if ((to & 7) == 0 && (from & 7) == 0) {
        // Aligned: whole bytes, the last one masked.
        const std::uint8_t* s = source + (from >> 3);
        std::uint8_t* d = destination + firstByte;
        const std::int64_t bytes = lastByte - firstByte;
        std::int64_t i = 0;
        for (; i + 8 <= bytes; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            if (word == 0) continue;
            std::uint64_t under;
            std::memcpy(&under, d + i, 8);
            under |= word;
            std::memcpy(d + i, &under, 8);
        }
        for (; i < bytes; ++i) d[i] |= s[i];
        d[bytes] |= static_cast<std::uint8_t>(s[bytes] & (0xFF << (7 - ((to + count - 1) & 7))));
        return;
    }
    Jbig2SourceBytes bytes(source, sourceStride, from - (to & 7));
    const auto headMask = static_cast<std::uint8_t>(0xFF >> (to & 7));
    const auto tailMask = static_cast<std::uint8_t>(0xFF << (7 - ((to + count - 1) & 7)));
    for (std::int64_t k = firstByte; k <= lastByte; ++k) {
        std::uint8_t s = bytes.Next();
        // Masked-off source bits are 0, so OR leaves the destination bits outside the range as
        // they are.
        if (k == firstByte) s &= headMask;
        if (k == lastByte) s &= tailMask;
        if (s != 0) destination[k] |= s;
    }
}

// One row operation applied to every row of a rectangle: rows of the source, from its row
// firstRow on, onto rows of the destination, from its row destinationRow on.
template <typename RowOp>
void Jbig2CombineRectangle(TJBIG2Bitmap& destination, const TJBIG2Bitmap& source, std::int64_t firstRow,
                           std::int64_t rows, std::int64_t destinationRow, std::int64_t sourceColumn,
                           std::int64_t destinationColumn, std::int64_t count, RowOp rowOp) {
    const auto sourceStride = static_cast<std::int64_t>(source.Stride());
    for (std::int64_t j = 0; j < rows; ++j) {
        rowOp(destination.Row(static_cast<std::int32_t>(destinationRow + j)),
              source.Row(static_cast<std::int32_t>(firstRow + j)), sourceStride, sourceColumn, destinationColumn,
              count);
    }
}

}  // namespace

void TJBIG2Bitmap::Combine(const TJBIG2Bitmap& source, std::int64_t x, std::int64_t y, std::int32_t op) {
    // The clip is the whole destination bitmap.
    CombineClipped(source, x, y, op, 0, 0, width_, height_);
}

// The clip is first cut to this bitmap and then turned into the range of source columns and rows
// that land inside it. Example: a source 10 wide placed at x = -3 on a destination 100 wide gives
// columns 3 to 10, count 7, starting at destination column 0. An op outside 0 to 4, or an empty
// overlap, changes nothing.
void TJBIG2Bitmap::CombineClipped(const TJBIG2Bitmap& source, std::int64_t x, std::int64_t y, std::int32_t op,
                                  std::int64_t clipLeft, std::int64_t clipTop, std::int64_t clipRight,
                                  std::int64_t clipBottom) {
    if (op < 0 || op > 4) return;
    clipLeft = std::max<std::int64_t>(clipLeft, 0);
    clipTop = std::max<std::int64_t>(clipTop, 0);
    clipRight = std::min<std::int64_t>(clipRight, width_);
    clipBottom = std::min<std::int64_t>(clipBottom, height_);
    const std::int64_t firstColumn = std::max<std::int64_t>(0, clipLeft - x);
    const std::int64_t lastColumn = std::min<std::int64_t>(source.width_, clipRight - x);
    const std::int64_t firstRow = std::max<std::int64_t>(0, clipTop - y);
    const std::int64_t lastRow = std::min<std::int64_t>(source.height_, clipBottom - y);
    if (firstColumn >= lastColumn || firstRow >= lastRow) return;
    const std::int64_t count = lastColumn - firstColumn, rows = lastRow - firstRow;
    const auto apply = [&](auto rowOp) {
        Jbig2CombineRectangle(*this, source, firstRow, rows, y + firstRow, firstColumn, x + firstColumn, count, rowOp);
    };
    const auto withOp = [](auto op) {
        return [op](std::uint8_t* d, const std::uint8_t* s, std::int64_t stride, std::int64_t from, std::int64_t to,
                    std::int64_t n) { Jbig2CombineRow(d, s, stride, from, to, n, op); };
    };
    // The cases are 0 OR, 1 AND, 2 XOR, 3 XNOR, and 4 replace.
    switch (op) {
        case 0: apply(Jbig2OrRow); break;
        case 1: apply(withOp([](std::uint8_t s, std::uint8_t d) { return static_cast<std::uint8_t>(s & d); })); break;
        case 2: apply(withOp([](std::uint8_t s, std::uint8_t d) { return static_cast<std::uint8_t>(s ^ d); })); break;
        case 3:
            apply(withOp([](std::uint8_t s, std::uint8_t d) { return static_cast<std::uint8_t>(~(s ^ d)); }));
            break;
        default: apply(withOp([](std::uint8_t s, std::uint8_t) { return s; })); break;
    }
}

// ---- TJBIG2BitmapFactory

TJBIG2Bitmap* TJBIG2BitmapFactory::Create(std::int64_t width, std::int64_t height, TMMRDecoder* mmr,
                                          THuffmanDecoder* huffman, TArithmeticDecoder* arithmetic) {
    // Both sides are checked before they are multiplied and counted. Counting comes before any
    // memory is allocated, so an oversized bitmap throws first. The returned pointer stays valid
    // as long as the factory does.
    if (width < 0 || height < 0 || width > kMaxJBIG2Pixels || height > kMaxJBIG2Pixels) {
        throw EJBIG2Damage("bitmap size out of range");
    }
    AccountPixels(width * height + kJBIG2BitmapOverheadPixels);
    bitmaps_.push_back(std::make_unique<TJBIG2Bitmap>(
        static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), *this, mmr, huffman, arithmetic));
    return bitmaps_.back().get();
}

void TJBIG2BitmapFactory::AccountPixels(std::int64_t pixels) {
    // Checking pixels alone first keeps a huge request from ever being added to the running count.
    if (pixels > kMaxJBIG2Pixels || pixelCount_ + pixels > kMaxJBIG2Pixels) {
        throw EJBIG2Damage("bitmaps beyond the pixel limit");
    }
    pixelCount_ += pixels;
}

// ---- flags

void TRegionFlags::SetFlags(std::int32_t flagsValue) {
    static constexpr Field kFields[] = {{"EXTERNAL_COMBINATION_OPERATOR", 0, 3}};
    SplitFields(flagsValue, kFields, std::size(kFields));
}

void TPageInformationFlags::SetFlags(std::int32_t flagsValue) {
    static constexpr Field kFields[] = {{"DEFAULT_PIXEL_VALUE", 2, 1}, {"DEFAULT_COMBINATION_OPERATOR", 3, 2}};
    SplitFields(flagsValue, kFields, std::size(kFields));
}

// ---- TRegionSegment

void TRegionSegment::ReadSegment() {
    TStreamReader& reader = decoder_.Reader();
    // The fields are read in this order: width, height, x, y, then one flags byte.
    regionWidth_ = reader.ReadInt32();
    regionHeight_ = reader.ReadInt32();
    regionX_ = reader.ReadInt32();
    regionY_ = reader.ReadInt32();
    regionFlags_.SetFlags(reader.ReadByte());
}

TJBIG2Bitmap* TRegionSegment::CreateBitmap(std::int64_t width, std::int64_t height) {
    return decoder_.BitmapFactory().Create(width, height, mmrDecoder_, huffmanDecoder_, arithmeticDecoder_);
}

void TRegionSegment::GrowPageToRegion() {
    TPageInformationSegment* page = decoder_.FindPageSegment(header_->PageAssociation);
    // Only a page whose height is given as -1 grows. Example: a region at y 40 with 30 rows, on a
    // page of 50 rows, grows the page to 70 rows filled with the default pixel value.
    if (page == nullptr || page->PageHeight() != -1) return;
    TJBIG2Bitmap* bitmap = page->PageBitmap();
    const std::int64_t bottom = std::int64_t{regionY_} + regionHeight_;
    if (bottom > bitmap->Height()) {
        if (bottom > kMaxJBIG2Pixels) throw EJBIG2Damage("page growth beyond the limit");
        bitmap->GrowHeight(static_cast<std::int32_t>(bottom), page->Flags().GetFlagValue("DEFAULT_PIXEL_VALUE"));
    }
}

// Drawing by OR onto the page gives the same pixels as decoding into a white region and then ORing
// it in, so only that case may decode straight into the page bitmap. Null tells the caller to use
// a bitmap of its own. The page is marked drawn before any pixel is decoded.
TJBIG2Bitmap* TRegionSegment::DirectPageTarget(bool regionStartsWhite, std::int32_t partsOperator) {
    if (!immediate_ || !regionStartsWhite || partsOperator != 0 ||
        regionFlags_.GetFlagValue("EXTERNAL_COMBINATION_OPERATOR") != 0) {
        return nullptr;
    }
    if (regionWidth_ < 0 || regionHeight_ < 0) throw EJBIG2Damage("region of negative size");
    TPageInformationSegment* page = decoder_.FindPageSegment(header_->PageAssociation);
    if (page == nullptr) return nullptr;
    page->MarkDrawn();
    return page->PageBitmap();
}

void TRegionSegment::PlaceRegion(TJBIG2Bitmap& region) {
    if (immediate_) {
        // A region of a page without page information has nowhere to go: it is dropped.
        TPageInformationSegment* page = decoder_.FindPageSegment(header_->PageAssociation);
        if (page == nullptr || page->PageBitmap() == nullptr) return;
        TJBIG2Bitmap& pageBitmap = *page->PageBitmap();
        // A value outside 0 to 4 makes Combine draw nothing.
        const std::int32_t op = regionFlags_.GetFlagValue("EXTERNAL_COMBINATION_OPERATOR");
        // A region that covers a blank white page exactly, drawn by OR, XOR or REPLACE, becomes
        // the page: its pixels are taken over rather than combined.
        const bool takesOverPage = page->IsBlank() && page->Flags().GetFlagValue("DEFAULT_PIXEL_VALUE") == 0 &&
                                   (op == 0 || op == 2 || op == 4) && regionX_ == 0 && regionY_ == 0 &&
                                   region.Width() == pageBitmap.Width() && region.Height() == pageBitmap.Height();
        if (takesOverPage) {
            // Equal sizes were checked above, so SwapPixels does not throw. The region then holds
            // the old blank pixels.
            pageBitmap.SwapPixels(region);
        } else {
            pageBitmap.Combine(region, regionX_, regionY_, op);
        }
        page->MarkDrawn();
    } else {
        // A region that is not drawn at once is stored under its segment number for later segments
        // to refer to.
        region.SetNumber(header_->SegmentNumber);
        decoder_.StoreBitmap(&region);
    }
}

// ---- TPageInformationSegment

void TPageInformationSegment::ReadSegment() {
    TStreamReader& reader = decoder_.Reader();
    pageWidth_ = reader.ReadInt32();
    pageHeight_ = reader.ReadInt32();
    xResolution_ = reader.ReadInt32();
    yResolution_ = reader.ReadInt32();
    flags_.SetFlags(reader.ReadByte());
    pageStriping_ = reader.ReadUInt16();
    // Example: a height of -1 with a striping value of 0x8040 starts the page at 0x0040 = 64 rows,
    // and GrowPageToRegion extends it as regions arrive.
    const std::int32_t height = pageHeight_ == -1 ? (pageStriping_ & 0x7FFF) : pageHeight_;
    pageBitmap_ = decoder_.BitmapFactory().Create(pageWidth_, height, mmrDecoder_, huffmanDecoder_, arithmeticDecoder_);
    // A new bitmap is white already.
    if (flags_.GetFlagValue("DEFAULT_PIXEL_VALUE") != 0) pageBitmap_->Fill(1);
}

}  // namespace parch
