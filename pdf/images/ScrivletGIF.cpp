/*
 * Turns a bitmap into a GIF87a file holding one image with a 256-entry local colour table.
 * TPDFGIFWriter converts the bitmap to 24 bits. TColorQuantizer then builds an octree of its
 * colours, merges the deepest nodes until at most 256 leaves remain, and maps each pixel to a
 * palette index through TFastColorLookup. SaveToStream writes the header and table, and
 * TGIFEncoder LZW-compresses the index bytes, using THashTable to find known strings and
 * TGIFStream to cut the output into sub-blocks. LoadFromBitmap must run first, since SaveToStream
 * only encodes the quantised pixels it leaves.
 */
#include "pdf/images/ScrivletGIF.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "base/Streams.h"
#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Bitmaps.h"

namespace parch {

namespace {

// GIF words are little-endian, low byte first: 300 is written as 0x2C then 0x01.
void GifPutWord(TStream& stream, int value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value & 0xFF),
                                   static_cast<std::uint8_t>((value >> 8) & 0xFF)};
    stream.WriteBuffer(bytes, 2);
}

void GifPutByte(TStream& stream, std::uint8_t value) {
    stream.WriteBuffer(&value, 1);
}

void GifCheckSize(int width, int height) {
    // GIF stores each side in a 16-bit word, so larger pages are refused with an error rather than
    // truncated.
    if (width > kMaxGIFSide || height > kMaxGIFSide)
        throw EPDFGIFError("A GIF image holds at most 65535 x 65535 pixels; the page has " + std::to_string(width) +
                           " x " + std::to_string(height));
}

}  // namespace

// ---- Quantiser ----

TColorQuantizer::TColorQuantizer(int maxColors, int colorBits)
    : maxColors_(std::clamp(maxColors, 1, 256)), colorBits_(std::clamp(colorBits, 1, 8)) {}

// Deep trees are at most nine levels, so the default recursive release is fine.
TColorQuantizer::~TColorQuantizer() = default;

void TColorQuantizer::AddColor(std::unique_ptr<TOctreeNode>& node, int red, int green, int blue, int level) {
    if (!node) {
        node = std::make_unique<TOctreeNode>();
        // With colorBits_ 8, leaves sit at level 8, one per distinct colour, until reductions
        // merge them. Every inner node, the root included, is pushed onto its level's reducible
        // list when created.
        if (level == colorBits_) {
            node->Leaf = true;
            ++leafCount_;
        } else {
            node->NextReducible = reducible_[static_cast<std::size_t>(level)];
            reducible_[static_cast<std::size_t>(level)] = node.get();
        }
    }
    if (node->Leaf) {
        ++node->PixelCount;
        node->RedSum += static_cast<std::uint64_t>(red);
        node->GreenSum += static_cast<std::uint64_t>(green);
        node->BlueSum += static_cast<std::uint64_t>(blue);
        return;
    }
    // Bit (7 - level) of each component picks the child, with red worth 4, green 2 and blue 1. At
    // level 0, red 200, green 100 and blue 50 have top bits 1, 0 and 0, giving child 4.
    const int shift = 7 - level;
    const int index = (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
    AddColor(node->Children[static_cast<std::size_t>(index)], red, green, blue, level + 1);
}

bool TColorQuantizer::ReduceTree() {
    // Reduction starts at the deepest inner level, so the children merged are already leaves.
    // Level 0 is reached without testing, and an empty root list returns false.
    int level = colorBits_ - 1;
    while (level > 0 && reducible_[static_cast<std::size_t>(level)] == nullptr) --level;
    TOctreeNode* node = reducible_[static_cast<std::size_t>(level)];
    if (node == nullptr) return false;
    reducible_[static_cast<std::size_t>(level)] = node->NextReducible;
    int children = 0;
    for (std::unique_ptr<TOctreeNode>& child : node->Children) {
        if (!child) continue;
        node->PixelCount += child->PixelCount;
        node->RedSum += child->RedSum;
        node->GreenSum += child->GreenSum;
        node->BlueSum += child->BlueSum;
        child.reset();
        ++children;
    }
    node->Leaf = true;
    // The removed children are replaced by one new leaf: merging three children lowers the count
    // by two.
    leafCount_ -= children - 1;
    return true;
}

void TColorQuantizer::CollectPalette(const TOctreeNode& node) {
    if (node.Leaf) {
        // The count is kept at least 1 so the averaging division cannot be by zero. Leaves are
        // visited in child order 0 to 7, which fixes the palette order.
        const std::uint64_t count = std::max<std::uint64_t>(1, node.PixelCount);
        palette_.push_back(TGIFPaletteEntry{static_cast<std::uint8_t>(node.RedSum / count),
                                            static_cast<std::uint8_t>(node.GreenSum / count),
                                            static_cast<std::uint8_t>(node.BlueSum / count), 0});
        return;
    }
    for (const std::unique_ptr<TOctreeNode>& child : node.Children)
        if (child) CollectPalette(*child);
}

std::unique_ptr<TBitmap> TColorQuantizer::QuantizeBitmap(TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf24bit) throw EInvalidGraphic("Quantising needs a 24-bit bitmap");
    // Resetting the whole tree lets one quantiser be used for several bitmaps.
    root_.reset();
    reducible_.fill(nullptr);
    leafCount_ = 0;
    palette_.clear();

    const int width = bitmap.Width();
    const int height = bitmap.Height();
    for (int y = 0; y < height; ++y) {
        const BYTE* row = bitmap.ScanLine(y);
        // Scan lines hold blue, green, red in that order, hence the reversed indexing.
        for (int x = 0; x < width; ++x, row += 3) AddColor(root_, row[2], row[1], row[0], 0);
        // The tree is trimmed after each row, not each pixel, so within a row the leaf count may
        // briefly exceed maxColors_.
        while (leafCount_ > maxColors_ && ReduceTree()) {}
    }
    if (root_) CollectPalette(*root_);

    auto result = std::make_unique<TBitmap>(width, height, pf8bit);
    // An empty bitmap gets no colour table and no pixels.
    if (width == 0 || height == 0) return result;
    if (GdiBitmap* pixels = ResolveHandle(result->Handle())) {
        std::vector<RGBQUAD>& table = pixels->ColorTable();
        // Table entries past the palette stay black.
        std::fill(table.begin(), table.end(), RGBQUAD{0, 0, 0, 0});
        for (std::size_t i = 0; i < palette_.size() && i < table.size(); ++i)
            table[i] = RGBQUAD{palette_[i].Blue, palette_[i].Green, palette_[i].Red, 0};
    }
    TFastColorLookup lookup(palette_);
    for (int y = 0; y < height; ++y) {
        const BYTE* in = bitmap.ScanLine(y);
        BYTE* out = result->ScanLine(y);
        for (int x = 0; x < width; ++x, in += 3) out[x] = static_cast<BYTE>(lookup.NearestIndex(in[2], in[1], in[0]));
    }
    return result;
}

// ---- Inverse look-up ----

TFastColorLookup::TFastColorLookup(const std::vector<TGIFPaletteEntry>& palette)
    : palette_(palette.begin(),
               palette.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(palette.size(), 256))),
      cells_(32768, -1),
      shared_(32768, false) {
    // Each palette entry claims its cell if the cell is free. A second entry in the same cell
    // marks it shared, so colours there get an exact search instead.
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        const int cell = CellOf(palette_[i].Red, palette_[i].Green, palette_[i].Blue);
        if (cells_[static_cast<std::size_t>(cell)] < 0)
            cells_[static_cast<std::size_t>(cell)] = static_cast<std::int16_t>(i);
        else
            shared_[static_cast<std::size_t>(cell)] = true;
    }
}

int TFastColorLookup::SearchNearest(int red, int green, int blue) const {
    int best = 0;
    int bestDistance = 1 << 30;
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        // Distance is the sum of absolute channel differences; the strict comparison keeps the
        // lower index on ties. For palette black and white, grey 100 scores 300 against 465 and
        // gets index 0.
        const int distance =
            std::abs(palette_[i].Red - red) + std::abs(palette_[i].Green - green) + std::abs(palette_[i].Blue - blue);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int TFastColorLookup::NearestIndex(int red, int green, int blue) {
    if (palette_.empty()) return 0;
    const auto cell = static_cast<std::size_t>(CellOf(red, green, blue));
    // In a shared cell, every distinct 24-bit colour is searched once and its answer cached in
    // sharedAnswers_.
    if (shared_[cell]) {
        const std::uint32_t colour = static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8 |
                                     static_cast<std::uint32_t>(blue);
        auto found = sharedAnswers_.find(colour);
        if (found == sharedAnswers_.end())
            found = sharedAnswers_.emplace(colour, static_cast<std::uint8_t>(SearchNearest(red, green, blue))).first;
        return found->second;
    }
    // An unshared cell keeps one answer for all its colours. This is either the palette entry that
    // claimed it, or the nearest entry to the first colour looked up there.
    if (cells_[cell] < 0) cells_[cell] = static_cast<std::int16_t>(SearchNearest(red, green, blue));
    return cells_[cell];
}

// ---- String table ----

THashTable::THashTable() : slots_(kSize, kEmpty) {}

void THashTable::Clear() {
    std::fill(slots_.begin(), slots_.end(), kEmpty);
}

int THashTable::NextSlot(int slot) {
    // Doubling keeps slot 0 at 0, so slot 0 moves to the last slot instead. Any other slot s
    // becomes 2s modulo kSize.
    if (slot == 0) return kSize - 1;
    const int next = 2 * slot - kSize;
    return next < 0 ? next + kSize : next;
}

// Doubling modulo the prime 8,009 cycles through 4,004 slots, more than the table ever holds
// (codes 258 to 4,094), so an empty slot is always reached.
int THashTable::Lookup(std::uint32_t key) const {
    int slot = FirstSlot(key);
    for (int probe = 0; probe < kSize; ++probe, slot = NextSlot(slot)) {
        const std::uint32_t entry = slots_[static_cast<std::size_t>(slot)];
        if (entry == kEmpty) return -1;
        // Slots hold the key shifted up 12 bits with the code in the low 12 bits, so the key is
        // compared on the high bits.
        if ((entry >> 12) == key) return static_cast<int>(entry & 0xFFF);
    }
    return -1;
}

void THashTable::Insert(std::uint32_t key, int code) {
    int slot = FirstSlot(key);
    for (int probe = 0; probe < kSize; ++probe, slot = NextSlot(slot)) {
        std::uint32_t& entry = slots_[static_cast<std::size_t>(slot)];
        if (entry == kEmpty) {
            entry = key << 12 | static_cast<std::uint32_t>(code & 0xFFF);
            return;
        }
    }
    // Thrown only if every probed slot is taken.
    throw std::logic_error("LZW string table is full");
}

// ---- Sub-blocks ----

void TGIFStream::Put(std::uint8_t byte) {
    block_[static_cast<std::size_t>(count_++)] = byte;
    // A GIF data sub-block holds at most 255 bytes, so a full block is written at once.
    if (count_ == 255) Flush();
}

void TGIFStream::Flush() {
    // An empty block is never written here, since a zero-length block would end the image data;
    // that terminator is written separately by Encode.
    if (count_ == 0) return;
    GifPutByte(stream_, static_cast<std::uint8_t>(count_));
    stream_.WriteBuffer(block_.data(), count_);
    count_ = 0;
}

// ---- LZW ----

void TAbstractGIFEncoder::Encode(TStream& stream, int bitsPerPixel, int maxColor, std::string_view data, bool interlace,
                                 int height, int width) {
    (void)maxColor;  // the code sizes follow from the bits per pixel alone
    // GIF's minimum LZW code size is 2. With 8 bits the clear code is 256, the end code 257, the
    // first free code 258, and codes start at 9 bits, top value 511.
    bitsPerPixel_ = std::clamp(bitsPerPixel, 2, 8);
    initialCodeSize_ = bitsPerPixel_ + 1;
    codeSize_ = initialCodeSize_;
    maxCode_ = (1 << codeSize_) - 1;
    clearCode_ = 1 << bitsPerPixel_;
    endCode_ = clearCode_ + 1;
    firstFreeCode_ = clearCode_ + 2;
    clearFlag_ = false;
    bitBucket_ = 0;
    bitCount_ = 0;
    data_ = data;
    position_ = 0;
    const std::int64_t wanted = interlace ? std::int64_t{width} : std::int64_t{width} * std::int64_t{height};
    // The pixel count never exceeds the data supplied and is never negative.
    pixelCount_ = std::min<std::int64_t>(std::max<std::int64_t>(0, wanted), static_cast<std::int64_t>(data.size()));

    // The first byte of the image data is the minimum code size the decoder starts from.
    GifPutByte(stream, static_cast<std::uint8_t>(bitsPerPixel_));
    TGIFStream output(stream);
    output_ = &output;
    if (!data.empty() && width > 0 && height > 0 && pixelCount_ > 0) CompressData();
    EmitCode(endCode_);
    output.Flush();
    // output points at a local object, so it is cleared before that object goes out of scope.
    output_ = nullptr;
    GifPutByte(stream, 0);
}

void TAbstractGIFEncoder::EmitCode(int code) {
    // Codes are packed least significant bit first. With 9-bit codes and an empty bucket, code 256
    // fills nine bits: byte 0x00 goes out and one bit stays pending.
    bitBucket_ &= (bitCount_ > 0) ? ((1u << bitCount_) - 1u) : 0u;
    bitBucket_ |= static_cast<std::uint32_t>(code) << bitCount_;
    bitCount_ += codeSize_;
    while (bitCount_ >= 8) {
        output_->Put(static_cast<std::uint8_t>(bitBucket_ & 0xFF));
        bitBucket_ >>= 8;
        bitCount_ -= 8;
    }
    // The end code pads its last partial byte with zeros so nothing is left in the bucket.
    if (code == endCode_ && bitCount_ > 0) {
        output_->Put(static_cast<std::uint8_t>(bitBucket_ & 0xFF));
        bitBucket_ = 0;
        bitCount_ = 0;
    }
}

void TAbstractGIFEncoder::EmitClear() {
    // The flag marks the clear code, so the code-size step after it resets rather than widens.
    clearFlag_ = true;
    EmitCode(clearCode_);
}

void TGIFEncoder::EmitCode(int code) {
    TAbstractGIFEncoder::EmitCode(code);
    if (clearFlag_) {
        codeSize_ = initialCodeSize_;
        maxCode_ = (1 << codeSize_) - 1;
        clearFlag_ = false;
    } else if (nextFreeCode_ > maxCode_) {
        ++codeSize_;
        maxCode_ = codeSize_ >= 12 ? 4096 : (1 << codeSize_) - 1;
    }
}

void TGIFEncoder::EmitClear() {
    TAbstractGIFEncoder::EmitClear();
    table_.Clear();
    // The next free code is reset only after the clear code has been written, and the reset does
    // not depend on it.
    nextFreeCode_ = clearCode_ + 2;
}

void TGIFEncoder::CompressData() {
    table_.Clear();
    nextFreeCode_ = firstFreeCode_;
    EmitClear();
    // Encode calls this only when at least one pixel is to be written, so this first read has
    // data.
    prefix_ = NextPixel();
    for (std::int64_t i = 1; i < pixelCount_; ++i) {
        const int pixel = NextPixel();
        const std::uint32_t key = static_cast<std::uint32_t>(prefix_) << 8 | static_cast<std::uint32_t>(pixel);
        const int code = table_.Lookup(key);
        if (code >= 0) {
            prefix_ = code;
            continue;
        }
        // The string is new, so the code of its known prefix is written and the pixel starts the
        // next string. Pixels 1, 1, 1 give clear, 1, then 258 for the pair that was added.
        EmitCode(prefix_);
        prefix_ = pixel;
        if (nextFreeCode_ > kLastTableCode) {
            // A full table is emptied instead of growing, and the new string is not added.
            EmitClear();
        } else {
            table_.Insert(key, nextFreeCode_++);
        }
    }
    EmitCode(prefix_);
}

// ---- Writer ----

TPDFGIFWriter::TPDFGIFWriter() = default;
TPDFGIFWriter::~TPDFGIFWriter() = default;

void TPDFGIFWriter::LoadFromBitmap(TBitmap& bitmap) {
    // The size is checked before the caller's bitmap is converted to 24 bits, so an oversize page
    // fails before any work.
    GifCheckSize(bitmap.Width(), bitmap.Height());
    bitmap.SetPixelFormat(pf24bit);
    TColorQuantizer quantizer(256, 8);
    quantized_ = quantizer.QuantizeBitmap(bitmap);
    width_ = bitmap.Width();
    height_ = bitmap.Height();
    palette_ = quantizer.Palette();
}

void TPDFGIFWriter::SaveToStream(TStream& stream) const {
    GifCheckSize(width_, height_);
    stream.WriteString("GIF87a");
    GifPutWord(stream, width_);
    GifPutWord(stream, height_);
    // These GIF standard bytes mean no global colour table, then background index 0 and no aspect
    // ratio. 0x2C starts the image descriptor at position 0, 0.
    GifPutByte(stream, 0x70);
    GifPutByte(stream, 0);
    GifPutByte(stream, 0);
    GifPutByte(stream, 0x2C);
    GifPutWord(stream, 0);
    GifPutWord(stream, 0);
    GifPutWord(stream, width_);
    GifPutWord(stream, height_);
    // Local colour table present, not interlaced, 256 entries, matching the 768 bytes that follow.
    GifPutByte(stream, 0x87);
    // Entries the quantiser did not fill are written as black.
    std::array<std::uint8_t, 768> table{};
    for (std::size_t i = 0; i < palette_.size() && i < 256; ++i) {
        table[3 * i] = palette_[i].Red;
        table[3 * i + 1] = palette_[i].Green;
        table[3 * i + 2] = palette_[i].Blue;
    }
    stream.WriteBuffer(table.data(), static_cast<std::int64_t>(table.size()));

    std::string pixels;
    if (quantized_ && width_ > 0 && height_ > 0) {
        pixels.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
        for (int y = 0; y < height_; ++y) {
            const BYTE* row = quantized_->ScanLine(y);
            // Rows are copied one by one so any scan-line padding is left out of the stream.
            pixels.append(reinterpret_cast<const char*>(row), static_cast<std::size_t>(width_));
        }
    }
    TGIFEncoder encoder;
    encoder.Encode(stream, 8, 255, pixels, false, height_, width_);
    // 0x3B is the GIF trailer that ends the file.
    GifPutByte(stream, 0x3B);
}

// LoadFromBitmap converts the caller's bitmap to 24 bits in place.
void SaveBitmapAsGIF(TBitmap& bitmap, TStream& stream) {
    TPDFGIFWriter writer;
    writer.LoadFromBitmap(bitmap);
    writer.SaveToStream(stream);
}

}  // namespace parch
