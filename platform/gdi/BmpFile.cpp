/*
 * Decodes BMP file bytes into a GdiBitmap and encodes bitmaps back into BMP bytes. Decoding reads
 * the file header through Reader, whose reads all check bounds, then lets ReadHeader validate the
 * info header and locate the colour table. Next it checks size and completeness of the pixel data,
 * walking RLE data once through DecodeRle with no bitmap, and only then allocates. It fills the
 * colour table and copies rows straight or converts them pixel by pixel through Channel. Encoding
 * writes a 40-byte info header, a colour table for paletted bitmaps, then the rows as stored.
 */
#include "platform/gdi/BmpFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace parch {
namespace {

// The info header, and its size field, start right after this file header.
constexpr std::int64_t kFileHeaderSize = 14;
// Width and absolute height are each bounded by this before any size or offset is computed from
// them.
constexpr std::int64_t kMaxDimension = 1 << 20;

// Little-endian reads that fail instead of reading past the end.
class Reader {
public:
    // Sizes are held as signed 64-bit values so offset arithmetic can be range-checked without
    // wrapping.
    Reader(const BYTE* data, std::size_t size) : data_(data), size_(static_cast<std::int64_t>(size)) {}
    std::int64_t Size() const { return size_; }
    // Compares count with size_ - offset instead of adding offset + count, so a huge count cannot
    // overflow past the check; with size 10, offset 8 and count 4 the test fails because 4 > 2.
    bool Has(std::int64_t offset, std::int64_t count) const {
        return offset >= 0 && count >= 0 && offset <= size_ && count <= size_ - offset;
    }
    bool U16(std::int64_t offset, std::uint32_t& value) const {
        if (!Has(offset, 2)) return false;
        value = data_[offset] | (data_[offset + 1] << 8);
        return true;
    }
    bool U32(std::int64_t offset, std::uint32_t& value) const {
        if (!Has(offset, 4)) return false;
        // The top byte is widened to uint32 first so shifting it by 24 never lands in the sign bit
        // of an int.
        value = data_[offset] | (data_[offset + 1] << 8) | (data_[offset + 2] << 16) |
                (static_cast<std::uint32_t>(data_[offset + 3]) << 24);
        return true;
    }
    // No bounds check here; each caller proves the range with Has before using the pointer.
    const BYTE* At(std::int64_t offset) const { return data_ + offset; }

private:
    const BYTE* data_;
    std::int64_t size_;
};

// The info header normalised across the 12-byte core layout and the 40 to 124-byte layouts.
struct Header {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: top-down
    std::uint32_t planes = 1;
    std::uint32_t bitCount = 0;
    // These defaults stand for the core header, which has no compression or colours-used field.
    std::uint32_t compression = BI_RGB;
    std::uint32_t colorsUsed = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    // Set whenever masks were read; whether they are applied is decided later from the compression
    // value alone.
    bool hasMasks = false;
};

// Stores the message and yields false so each validation failure is one return statement.
bool Fail(std::string& error, const char* message) {
    error = message;
    return false;
}

// Fills h, the colour-table offset and the size of one table entry, or sets error. Reads inside
// the header ignore their results because the Has check on the whole declared header size already
// covers every offset read for that size.
bool ReadHeader(const Reader& in, Header& h, std::int64_t& tableOffset, std::int64_t& entrySize, std::string& error) {
    if (!in.U32(kFileHeaderSize, h.headerSize)) return Fail(error, "BMP header is truncated");
    const std::int64_t at = kFileHeaderSize;
    if (!in.Has(at, h.headerSize)) return Fail(error, "BMP header is truncated");
    std::uint32_t v = 0;
    // Core header: width and height are 16-bit unsigned, so such images are always bottom-up, and
    // colour entries are 3 bytes.
    if (h.headerSize == 12) {
        in.U16(at + 4, v);
        h.width = v;
        in.U16(at + 6, v);
        h.height = v;
        in.U16(at + 8, h.planes);
        in.U16(at + 10, h.bitCount);
        entrySize = 3;
    } else if (h.headerSize >= 40 && h.headerSize <= 124) {
        in.U32(at + 4, v);
        // Going through int32 restores the sign, so a stored height of 0xFFFFFF00 becomes -256, a
        // top-down image.
        h.width = static_cast<std::int32_t>(v);
        in.U32(at + 8, v);
        h.height = static_cast<std::int32_t>(v);
        in.U16(at + 12, h.planes);
        in.U16(at + 14, h.bitCount);
        in.U32(at + 16, h.compression);
        in.U32(at + 32, h.colorsUsed);
        entrySize = 4;
        // Headers of 52 bytes or more carry red, green and blue masks at offsets 40 to 48; 56 or
        // more add the alpha mask at 52.
        if (h.headerSize >= 52) {
            for (int i = 0; i < 3; ++i) in.U32(at + 40 + 4 * i, h.masks[i]);
            h.hasMasks = true;
        }
        if (h.headerSize >= 56) in.U32(at + 52, h.masks[3]);
    } else {
        return Fail(error, "BMP header has an unknown size");
    }
    // The colour table, or the masks of a 40-byte header, begin directly after the info header.
    tableOffset = at + h.headerSize;
    // A plain info header keeps its masks after itself.
    if (h.headerSize == 40 && (h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS)) {
        const int count = h.compression == BI_ALPHABITFIELDS ? 4 : 3;
        for (int i = 0; i < count; ++i)
            if (!in.U32(tableOffset + 4 * i, h.masks[i])) return Fail(error, "BMP colour masks are truncated");
        h.hasMasks = true;
        // The table offset moves past those 12 or 16 mask bytes so colour entries are not taken
        // from them.
        tableOffset += 4 * count;
    }
    if (h.planes != 1) return Fail(error, "BMP plane count is not 1");
    // Width must be positive; height may be negative for top-down rows but never zero, and either
    // sign is bounded.
    if (h.width <= 0 || h.height == 0 || h.width > kMaxDimension || h.height > kMaxDimension ||
        h.height < -kMaxDimension)
        return Fail(error, "BMP size is out of range");
    switch (h.bitCount) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32: break;
        default: return Fail(error, "BMP bit depth is not supported");
    }
    // RLE8 goes only with 8 bits and RLE4 only with 4, and both must be bottom-up because
    // DecodeRle counts rows from the bottom.
    const bool rle = h.compression == BI_RLE8 || h.compression == BI_RLE4;
    if (h.compression == BI_RLE8 && h.bitCount != 8) return Fail(error, "BMP compression does not match its depth");
    if (h.compression == BI_RLE4 && h.bitCount != 4) return Fail(error, "BMP compression does not match its depth");
    if (rle && h.height < 0) return Fail(error, "BMP compressed rows cannot be top-down");
    // Bit-field masks only apply to 16 and 32-bit pixels.
    if ((h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS) && h.bitCount != 16 && h.bitCount != 32)
        return Fail(error, "BMP compression does not match its depth");
    // Any compression value not handled above is rejected here.
    if (h.compression != BI_RGB && !rle && h.compression != BI_BITFIELDS && h.compression != BI_ALPHABITFIELDS)
        return Fail(error, "BMP compression is not supported");
    return true;
}

// Extracts a channel under a mask and scales it to 8 bits.
BYTE Channel(std::uint32_t pixel, std::uint32_t mask) {
    // A channel with no mask reads as 0.
    if (mask == 0) return 0;
    // Example for the mask 0x7C00: shift 10 and m = 31; a field value of 16 gives 16 * 255 / 31 =
    // 131, and 31 gives 255.
    const int shift = std::countr_zero(mask);
    const std::uint32_t m = mask >> shift;
    const std::uint32_t value = (pixel & mask) >> shift;
    // The product is formed in 64 bits since value * 255 can exceed 32 bits for a full 32-bit
    // mask.
    return static_cast<BYTE>(static_cast<std::uint64_t>(value) * 255 / m);
}

// Walks the compressed data; with no bitmap it only checks that the data is whole, so nothing
// is allocated for a picture whose data ends early.
bool DecodeRle(const Reader& in, std::int64_t offset, int width, int height, GdiBitmap* bitmap, bool rle4,
               std::string& error) {
    std::int64_t pos = offset;
    int x = 0, y = 0;  // y counts rows from the bottom, as the file stores them
    // Writes one index at (x, y) and always advances x, so runs and deltas that reach past the
    // picture are dropped rather than rejected.
    auto put = [&](int index) {
        if (bitmap && x < width && y < height) {
            BYTE* row = bitmap->Row(height - 1 - y);
            // For 4 bits an even x fills the high nibble and an odd x the low one; the OR merges
            // it into the byte already there.
            if (rle4)
                row[x >> 1] |= static_cast<BYTE>((index & 0x0F) << ((x & 1) ? 0 : 4));
            else
                row[x] = static_cast<BYTE>(index);
        }
        ++x;
    };
    // Each record is two bytes: a nonzero count repeats code, while count 0 turns code into an
    // escape.
    while (true) {
        if (!in.Has(pos, 2)) return Fail(error, "BMP compressed data is truncated");
        const int count = *in.At(pos), code = *in.At(pos + 1);
        pos += 2;
        if (count > 0) {
            // In RLE4 the code byte holds two indices used alternately, high nibble first: count 5
            // with code 0x12 writes 1, 2, 1, 2, 1.
            for (int i = 0; i < count; ++i) put(rle4 ? ((i & 1) ? code & 0x0F : code >> 4) : code);
            continue;
        }
        if (code == 0) {  // end of line
            x = 0;
            ++y;
        } else if (code == 1) {  // end of bitmap
            return true;
        } else if (code == 2) {  // delta
            if (!in.Has(pos, 2)) return Fail(error, "BMP compressed data is truncated");
            // The delta bytes are unsigned, so a delta only moves right and towards later file
            // rows.
            x += *in.At(pos);
            y += *in.At(pos + 1);
            pos += 2;
        } else {  // literal run, padded to 16 bits
            // An RLE4 literal of 5 indices takes 3 bytes, and the position then skips one padding
            // byte so the run ends on an even count of 4.
            const std::int64_t bytes = rle4 ? (code + 1) / 2 : code;
            if (!in.Has(pos, bytes)) return Fail(error, "BMP compressed data is truncated");
            for (int i = 0; i < code; ++i) {
                const BYTE b = *in.At(pos + (rle4 ? i / 2 : i));
                put(rle4 ? ((i & 1) ? b & 0x0F : b >> 4) : b);
            }
            pos += bytes + (bytes & 1);
        }
        // Running past the last row ends decoding even without an end-of-bitmap record.
        if (y >= height) return true;
    }
}

std::unique_ptr<GdiBitmap> Failed(std::string& error, const char* message) {
    error = message;
    return nullptr;
}

}  // namespace

std::unique_ptr<GdiBitmap> DecodeBmp(const BYTE* data, std::size_t size, std::string& error) {
    const Reader in(data, size);
    std::uint32_t magic, pixelOffset;
    // The first two bytes must hold the BMP signature, read little-endian.
    if (!in.U16(0, magic) || magic != 0x4D42) return Failed(error, "not a BMP file");
    // The offset of the pixel data is stored at byte 10 of the file header.
    if (!in.U32(10, pixelOffset)) return Failed(error, "BMP header is truncated");
    Header h;
    std::int64_t tableOffset = 0, entrySize = 4;
    if (!ReadHeader(in, h, tableOffset, entrySize, error)) return nullptr;

    const int width = static_cast<int>(h.width);
    // Height is positive from here on; orientation travels in topDown.
    const int height = static_cast<int>(h.height < 0 ? -h.height : h.height);
    const bool topDown = h.height < 0;
    const bool hasAlphaMask = h.masks[3] != 0;
    // Output depth follows the file, except that 16-bit pixels are widened to 24 bits, or 32 when
    // an alpha mask exists, because they are converted channel by channel.
    const int outDepth = h.bitCount == 16 ? (hasAlphaMask ? 32 : 24) : static_cast<int>(h.bitCount);
    // The output size is checked before anything is allocated.
    if (static_cast<std::int64_t>(GdiBitmap::StrideFor(width, outDepth)) * height > kMaxBmpPixelBytes)
        return Failed(error, "BMP is too large");
    // Pixel data may not start inside the headers or colour table, nor at or past the end of the
    // data.
    if (pixelOffset < tableOffset || pixelOffset >= in.Size()) return Failed(error, "BMP pixel offset is out of range");
    // The data must be all there before memory is taken for the picture it fills.
    const bool rle = h.compression == BI_RLE8 || h.compression == BI_RLE4;
    const std::int64_t fileStride = GdiBitmap::StrideFor(width, static_cast<int>(h.bitCount));
    // Dry run with no bitmap: a truncated RLE stream fails here, before memory is taken.
    if (rle && !DecodeRle(in, pixelOffset, width, height, nullptr, h.compression == BI_RLE4, error)) return nullptr;
    // Uncompressed data must hold a full fileStride for every row, including the last one's
    // padding.
    if (!rle && !in.Has(pixelOffset, fileStride * height)) return Failed(error, "BMP pixel data is truncated");

    auto bitmap = GdiBitmap::Create(width, height, outDepth, topDown, true);
    if (!bitmap) return Failed(error, "BMP is too large");

    if (h.bitCount <= 8) {
        // Largest palette for the depth: 2, 16 or 256 entries.
        const std::int64_t maximum = std::int64_t{1} << h.bitCount;
        const std::int64_t declared = h.colorsUsed ? h.colorsUsed : maximum;
        // Files may declare fewer entries; the table ends where the pixels begin.
        const std::int64_t available = (pixelOffset - tableOffset) / entrySize;
        // Example: an 8-bit file with colorsUsed 0 and 64 bytes between table and pixels reads
        // min(256, 256, 16) = 16 entries; the other 240 stay zero.
        const std::int64_t count = std::min({declared, maximum, available});
        std::vector<RGBQUAD> colors(static_cast<size_t>(maximum));
        for (std::int64_t i = 0; i < count; ++i) {
            const BYTE* e = in.At(tableOffset + i * entrySize);
            // The fourth byte is cleared; core entries have only three bytes.
            colors[i] = RGBQUAD{e[0], e[1], e[2], 0};
        }
        bitmap->ColorTable() = std::move(colors);
    }

    if (rle) {
        // Second pass, now writing indices into the bitmap.
        if (!DecodeRle(in, pixelOffset, width, height, bitmap.get(), h.compression == BI_RLE4, error)) return nullptr;
        return bitmap;
    }

    std::uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    const bool useMasks = h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS;
    // BI_RGB 16-bit pixels are 5 bits per channel with no alpha.
    if (!useMasks && h.bitCount == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
        masks[3] = 0;
    }
    // 32-bit pixels already stored as blue, green, red and alpha bytes need no conversion.
    const bool standard32 =
        h.bitCount == 32 && (!useMasks || (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF &&
                                           (masks[3] == 0 || masks[3] == 0xFF000000)));
    for (int row = 0; row < height; ++row) {
        // Rows are stored in the bitmap's own order, so memory row `row` is file row `row`.
        const BYTE* source = in.At(pixelOffset + fileStride * row);
        BYTE* target = bitmap->Bits() + static_cast<std::int64_t>(bitmap->Stride()) * row;
        // 1, 4, 8, 24 and standard 32-bit rows are copied byte for byte; 16-bit rows and 32-bit
        // rows with other masks go through the per-pixel loop.
        if (h.bitCount != 16 && (h.bitCount != 32 || standard32)) {
            // Copying the smaller stride keeps the copy inside both the file row and the bitmap
            // row.
            std::memcpy(target, source, static_cast<size_t>(std::min<std::int64_t>(fileStride, bitmap->Stride())));
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel =
                h.bitCount == 16
                    ? static_cast<std::uint32_t>(source[2 * x] | (source[2 * x + 1] << 8))
                    : static_cast<std::uint32_t>(source[4 * x] | (source[4 * x + 1] << 8) | (source[4 * x + 2] << 16) |
                                                 (static_cast<std::uint32_t>(source[4 * x + 3]) << 24));
            // Output bytes are blue, green, red and, at 32 bits, alpha, so the masks are applied
            // in reverse order.
            BYTE* p = target + x * (outDepth / 8);
            p[0] = Channel(pixel, masks[2]);
            p[1] = Channel(pixel, masks[1]);
            p[2] = Channel(pixel, masks[0]);
            if (outDepth == 32) p[3] = Channel(pixel, masks[3]);
        }
    }
    return bitmap;
}

HBITMAP ReadBmp(const BYTE* data, std::size_t size, std::string& error) {
    auto bitmap = DecodeBmp(data, size, error);
    // On success the handle table takes ownership; on failure the null handle comes with error
    // already set by DecodeBmp.
    return bitmap ? AdoptGdiObject(std::move(bitmap)) : nullptr;
}

std::vector<BYTE> EncodeBmp(const GdiBitmap& bitmap) {
    std::vector<BYTE> out = EncodeBmpHeader(bitmap);
    // Rows are appended exactly as the bitmap stores them, which is why the header's height sign
    // carries the row order.
    out.insert(out.end(), bitmap.Bits(), bitmap.Bits() + bitmap.ByteSize());
    return out;
}

std::vector<BYTE> EncodeBmpHeader(const GdiBitmap& bitmap) {
    const std::uint32_t colors = bitmap.IsPaletted() ? static_cast<std::uint32_t>(bitmap.ColorTable().size()) : 0;
    // Pixels start after 14 + 40 header bytes and 4 bytes per colour; 256 colours give 1078.
    const std::uint32_t offset = static_cast<std::uint32_t>(kFileHeaderSize + 40 + 4 * colors);
    const std::uint64_t total = offset + static_cast<std::uint64_t>(bitmap.ByteSize());
    std::vector<BYTE> out;
    out.reserve(offset);
    // Appends the low count bytes of v, least significant first.
    auto bytes = [&out](std::uint32_t v, int count) {
        for (int i = 0; i < count; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    auto u16 = [&bytes](std::uint32_t v) { bytes(v, 2); };
    auto u32 = [&bytes](std::uint32_t v) { bytes(v, 4); };
    u16(0x4D42);
    // A total that does not fit 32 bits is written as 0.
    u32(total > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(total));
    u32(0);
    u32(offset);
    u32(40);
    u32(static_cast<std::uint32_t>(bitmap.Width()));
    // A negative height marks top-down rows, matching how DecodeBmp reads them back.
    u32(static_cast<std::uint32_t>(bitmap.TopDown() ? -bitmap.Height() : bitmap.Height()));
    u16(1);
    u16(static_cast<std::uint32_t>(bitmap.BitsPerPixel()));
    u32(BI_RGB);
    u32(static_cast<std::uint32_t>(bitmap.ByteSize()));
    u32(3780);  // 96 dots per inch
    u32(3780);
    u32(colors);
    u32(0);
    // Entries are written only for paletted bitmaps, so the count written above matches the
    // entries.
    for (const RGBQUAD& q : bitmap.ColorTable()) {
        if (!bitmap.IsPaletted()) break;
        // Each entry is blue, green, red and a zero reserved byte.
        u32(q.rgbBlue | (q.rgbGreen << 8) | (static_cast<std::uint32_t>(q.rgbRed) << 16));
    }
    return out;
}

std::vector<BYTE> WriteBmp(HBITMAP handle) {
    // A handle that resolves to no bitmap yields an empty vector.
    GdiBitmap* bitmap = ResolveHandle(handle);
    return bitmap ? EncodeBmp(*bitmap) : std::vector<BYTE>();
}

}  // namespace parch
