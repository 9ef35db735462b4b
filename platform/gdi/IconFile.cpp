/*
 * Reads and writes icon and cursor files. ReadIconDirectory parses the header and entries with
 * bounds checks, MeasureIconEntries replaces each entry's size and depth with those in its
 * picture's header, BestIconEntry picks the closest entry, and DecodeIconPicture turns its bytes
 * into an IconImage via the PNG reader or, for BMP entries, by wrapping the colour rows as a BMP
 * file and reading the AND mask itself. DecodeIconFile runs these in that order. EncodeIconFile
 * writes the reverse with 32-bit BMP entries.
 */
#include "platform/gdi/IconFile.h"

#include <cstdlib>
#include <cstring>

#include "platform/gdi/BmpFile.h"
#include "platform/gdi/PixelView.h"
#include "platform/gdi/PngFile.h"

namespace parch {
namespace iconfile {

// Little-endian reads; the caller must have checked that the bytes exist.
std::uint32_t U16(const BYTE* p) {
    return p[0] | (p[1] << 8);
}
std::uint32_t U32(const BYTE* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Little-endian appends, the byte order of every field in the icon and BMP headers.
void Put16(std::vector<BYTE>& out, std::uint32_t v) {
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
}
void Put32(std::vector<BYTE>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Returns false so a check can store its message and return in one statement.
bool Fail(std::string& error, const char* message) {
    error = message;
    return false;
}

// The BMP picture of an entry: a BITMAPINFOHEADER whose height counts the colour rows and the
// AND mask rows together.
struct BmpEntryLayout {
    std::uint32_t headerSize = 0;
    int width = 0;
    int height = 0;  // of the picture (half the header's)
    int bitCount = 0;
    // Bytes of the colour table; stays zero above 8 bits.
    std::int64_t tableBytes = 0;
    // Bytes per colour row, padded to a multiple of four.
    std::int64_t colorStride = 0;
    std::int64_t maskStride = 0;
    std::int64_t maskOffset = 0;  // from the entry's start
};

bool ReadBmpLayout(const BYTE* data, std::size_t size, BmpEntryLayout& l, std::string& error) {
    // 40 bytes is the smallest accepted header, BITMAPINFOHEADER, and 124 the largest,
    // BITMAPV5HEADER.
    if (size < 40) return Fail(error, "icon picture header is truncated");
    l.headerSize = U32(data);
    if (l.headerSize < 40 || l.headerSize > 124 || l.headerSize > size)
        return Fail(error, "icon picture header is damaged");
    // Width at 4, height at 8, depth at 14, compression at 16 and colours used at 32, as in
    // BITMAPINFOHEADER.
    const auto width = static_cast<std::int32_t>(U32(data + 4));
    const auto fullHeight = static_cast<std::int32_t>(U32(data + 8));
    l.bitCount = static_cast<int>(U16(data + 14));
    const std::uint32_t compression = U32(data + 16);
    const std::uint32_t colorsUsed = U32(data + 32);
    // The stored height counts colour and mask rows, so it must be at least 2 and only its half is
    // held to kMaxIconSide.
    if (width < 1 || fullHeight < 2 || width > kMaxIconSide || fullHeight / 2 > kMaxIconSide)
        return Fail(error, "icon picture size is out of range");
    if (l.bitCount != 1 && l.bitCount != 4 && l.bitCount != 8 && l.bitCount != 24 && l.bitCount != 32)
        return Fail(error, "icon picture depth is not supported");
    if (compression != BI_RGB) return Fail(error, "compressed icon pictures are not supported");
    l.width = width;
    l.height = fullHeight / 2;
    if (l.bitCount <= 8) {
        const std::int64_t maximum = std::int64_t{1} << l.bitCount;
        // A colour count of zero or above the depth's maximum means the full table; e.g. 4 bits
        // with 0 colours used gives 16 entries, 64 bytes.
        l.tableBytes = 4 * ((colorsUsed == 0 || colorsUsed > maximum) ? maximum : colorsUsed);
    }
    // Rows are padded to 32 bits; e.g. 20 pixels at 24 bits take (480 + 31) / 32 * 4 = 60 bytes,
    // and the 1-bit mask rows of that width take 4.
    l.colorStride = ((static_cast<std::int64_t>(l.width) * l.bitCount + 31) / 32) * 4;
    l.maskStride = ((static_cast<std::int64_t>(l.width) + 31) / 32) * 4;
    // The mask follows the header, table and colour rows; the sum is kept in 64 bits so it cannot
    // overflow before it is compared with the data size.
    l.maskOffset = l.headerSize + l.tableBytes + l.colorStride * l.height;
    return true;
}

bool DecodeBmpPicture(const BYTE* data, std::size_t size, IconImage& out, std::string& error) {
    BmpEntryLayout l;
    if (!ReadBmpLayout(data, size, l, error)) return false;
    const std::int64_t available = static_cast<std::int64_t>(size);
    const std::int64_t maskBytes = l.maskStride * l.height;
    // A 32-bit picture may come without its AND mask: its alpha says it all.
    const bool hasMask = l.maskOffset + maskBytes <= available;
    // The colour rows must fit in every case; only a 32-bit picture may lack the mask.
    if (l.maskOffset > available || (!hasMask && l.bitCount != 32)) return Fail(error, "icon picture is truncated");

    // The colour rows as a BMP file of the picture's own height, read by the BMP reader.
    std::vector<BYTE> file;
    // The file header is 14 bytes: the signature, total size, four reserved bytes and the offset
    // of the pixel rows, which begin after the info header and colour table.
    file.reserve(static_cast<std::size_t>(14 + l.maskOffset));
    file.push_back('B');
    file.push_back('M');
    Put32(file, static_cast<std::uint32_t>(14 + l.maskOffset));
    Put32(file, 0);
    Put32(file, static_cast<std::uint32_t>(14 + l.headerSize + l.tableBytes));
    file.insert(file.end(), data, data + l.maskOffset);
    // The copied header still holds the doubled height; writing the picture's own height makes the
    // BMP reader expect only the colour rows it was given.
    const std::uint32_t height = static_cast<std::uint32_t>(l.height);
    std::memcpy(file.data() + 14 + 8, &height, 4);  // little-endian host
    std::memset(file.data() + 14 + 20, 0, 4);       // biSizeImage: recomputed
    auto bitmap = DecodeBmp(file.data(), file.size(), error);
    if (!bitmap) return false;
    PixelView view = PixelView::Of(*bitmap);

    IconImage image;
    image.width = l.width;
    image.height = l.height;
    const std::size_t count = static_cast<std::size_t>(l.width) * l.height;
    image.color.resize(count);
    image.mask.assign(count, 0);
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            std::uint32_t c = view.ReadColor(x, y);
            // Only a 32-bit picture carries alpha; other depths have the top byte cleared, so
            // anyAlpha stays false for them.
            if (l.bitCount != 32) c &= 0x00FFFFFF;
            image.color[static_cast<std::size_t>(y) * l.width + x] = c;
        }
    bool anyAlpha = false;
    // hasAlpha is set only when some pixel's alpha is non-zero, so a 32-bit picture whose alpha
    // bytes are all zero counts as having none.
    for (std::uint32_t c : image.color) anyAlpha = anyAlpha || (c >> 24) != 0;
    if (hasMask) {
        for (int y = 0; y < l.height; ++y) {
            // Mask rows are stored bottom-up, so picture row y reads stored row height-1-y; bits
            // run from the high bit, one per pixel.
            const BYTE* row = data + l.maskOffset + l.maskStride * (l.height - 1 - y);
            for (int x = 0; x < l.width; ++x)
                image.mask[static_cast<std::size_t>(y) * l.width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
        }
    } else {
        // With neither a mask nor any alpha nothing tells which pixels are transparent, so the
        // picture counts as truncated.
        if (!anyAlpha) return Fail(error, "icon picture is truncated");
        for (std::size_t k = 0; k < count; ++k) image.mask[k] = (image.color[k] >> 24) == 0;
    }
    image.hasAlpha = anyAlpha;
    out = std::move(image);
    return true;
}

bool DecodePngPicture(const BYTE* data, std::size_t size, IconImage& out, std::string& error) {
    DecodedPixels pixels;
    if (!DecodePng(data, size, pixels, error)) return false;
    // The PNG reader knows no icon limit, so the side check is made here.
    if (pixels.width > kMaxIconSide || pixels.height > kMaxIconSide)
        return Fail(error, "icon picture size is out of range");
    IconImage image;
    image.width = pixels.width;
    image.height = pixels.height;
    image.color = std::move(pixels.pixels);
    image.mask.resize(image.color.size());
    // A PNG entry always counts as having alpha; its mask marks the fully transparent pixels.
    for (std::size_t k = 0; k < image.color.size(); ++k) image.mask[k] = (image.color[k] >> 24) == 0;
    image.hasAlpha = true;
    out = std::move(image);
    return true;
}

}  // namespace iconfile

bool MeasureIconPicture(const BYTE* data, std::size_t size, int& width, int& height, int& bitCount) {
    if (IsPngData(data, size)) {
        if (size < 33) return false;  // signature, IHDR length and type, then width and height
        auto be32 = [](const BYTE* p) {
            return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        };
        const std::uint32_t w = be32(data + 16), h = be32(data + 20);
        if (w < 1 || h < 1 || w > kMaxIconSide || h > kMaxIconSide) return false;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        // A PNG entry is reported as 32 bits whatever its stored depth, so it wins depth ties in
        // BestIconEntry.
        bitCount = 32;
        return true;
    }
    iconfile::BmpEntryLayout l;
    std::string ignored;
    if (!iconfile::ReadBmpLayout(data, size, l, ignored)) return false;
    width = l.width;
    height = l.height;
    bitCount = l.bitCount;
    return true;
}

bool ReadIconDirectory(const BYTE* data, std::size_t size, bool groupResource, IconDirectory& out, std::string& error) {
    if (!data || size < 6) return iconfile::Fail(error, "icon directory is truncated");
    // The header is three 16-bit fields: reserved zero, type 1 for icons or 2 for cursors, and the
    // entry count.
    const std::uint32_t type = iconfile::U16(data + 2);
    const std::uint32_t count = iconfile::U16(data + 4);
    if (iconfile::U16(data) != 0 || (type != 1 && type != 2))
        return iconfile::Fail(error, "not an icon or cursor file");
    if (count == 0 || count > kMaxIconEntries) return iconfile::Fail(error, "icon directory has no usable entries");
    const std::int64_t entrySize = groupResource ? 14 : 16;
    // Checked in 64 bits before any entry is read; e.g. 3 file entries need 6 + 48 = 54 bytes.
    if (6 + entrySize * count > static_cast<std::int64_t>(size))
        return iconfile::Fail(error, "icon directory is truncated");
    IconDirectory directory;
    directory.isCursor = type == 2;
    for (std::uint32_t i = 0; i < count; ++i) {
        const BYTE* e = data + 6 + entrySize * i;
        IconEntryInfo entry;
        // A zero width or height byte stands for 256, which a byte cannot hold.
        entry.width = e[0] ? e[0] : 256;
        entry.height = e[1] ? e[1] : 256;
        // The fields at 4 and 6 hold a cursor's hotspot; for icons the one at 6 is the bit count,
        // and for cursors the bit count is left 0.
        entry.hotspot = POINT{static_cast<LONG>(iconfile::U16(e + 4)), static_cast<LONG>(iconfile::U16(e + 6))};
        entry.bitCount = directory.isCursor ? 0 : static_cast<int>(iconfile::U16(e + 6));
        entry.size = iconfile::U32(e + 8);
        entry.offset = groupResource ? iconfile::U16(e + 12) : iconfile::U32(e + 12);
        // File offsets are checked so data + offset + size stays within the data; group entries
        // hold an ICON id there and are not checked.
        if (!groupResource && static_cast<std::int64_t>(entry.offset) + entry.size > static_cast<std::int64_t>(size))
            return iconfile::Fail(error, "icon entry lies outside the file");
        directory.entries.push_back(entry);
    }
    out = std::move(directory);
    return true;
}

void MeasureIconEntries(const BYTE* data, std::size_t size, IconDirectory& directory) {
    for (IconEntryInfo& entry : directory.entries) {
        // Entries outside the data are skipped and keep their directory values, as do entries
        // whose header cannot be read.
        if (static_cast<std::int64_t>(entry.offset) + entry.size > static_cast<std::int64_t>(size)) continue;
        int w, h, bits;
        if (MeasureIconPicture(data + entry.offset, entry.size, w, h, bits)) {
            entry.width = w;
            entry.height = h;
            entry.bitCount = bits;
        }
    }
}

int BestIconEntry(const std::vector<IconEntryInfo>& entries, int cx, int cy) {
    if (entries.empty()) return -1;
    // Wanted sides of zero or less fall back to the first entry's size.
    if (cx <= 0) cx = entries.front().width;
    if (cy <= 0) cy = entries.front().height;
    int best = 0;
    std::int64_t bestDistance = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::int64_t distance = std::llabs(static_cast<std::int64_t>(entries[i].width) - cx) +
                                      std::llabs(static_cast<std::int64_t>(entries[i].height) - cy);
        // Example: entries 16x16 at 32 bits, 32x32 at 8 and 32x32 at 32, wanted 32x32, give
        // distances 32, 0, 0; the second replaces the first and the third wins the tie by depth.
        // Equal distance and depth keep the earlier entry.
        if (bestDistance < 0 || distance < bestDistance ||
            (distance == bestDistance && entries[i].bitCount > entries[best].bitCount)) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

bool DecodeIconPicture(const BYTE* data, std::size_t size, IconImage& out, std::string& error) {
    if (!data) return iconfile::Fail(error, "no icon data");
    if (IsPngData(data, size)) return iconfile::DecodePngPicture(data, size, out, error);
    return iconfile::DecodeBmpPicture(data, size, out, error);
}

bool DecodeIconFile(const BYTE* data, std::size_t size, int cx, int cy, IconImage& out, POINT& hotspot, bool& isCursor,
                    std::string& error) {
    IconDirectory directory;
    // ReadIconDirectory rejects an empty directory, so best is not -1 below, and for a file it has
    // checked each entry's offset and size.
    if (!ReadIconDirectory(data, size, false, directory, error)) return false;
    MeasureIconEntries(data, size, directory);
    const int best = BestIconEntry(directory.entries, cx, cy);
    const IconEntryInfo& entry = directory.entries[static_cast<std::size_t>(best)];
    if (!DecodeIconPicture(data + entry.offset, entry.size, out, error)) return false;
    hotspot = entry.hotspot;
    isCursor = directory.isCursor;
    return true;
}

std::vector<BYTE> EncodeIconFile(const std::vector<IconImage>& images) {
    using iconfile::Put16;
    using iconfile::Put32;
    std::vector<std::vector<BYTE>> pictures;
    for (const IconImage& im : images) {
        // Any image outside 1..256 makes the whole result empty, which also keeps pictures aligned
        // index by index with images for the directory loop.
        if (im.width < 1 || im.height < 1 || im.width > 256 || im.height > 256) return {};
        std::vector<BYTE> p;
        Put32(p, 40);
        Put32(p, static_cast<std::uint32_t>(im.width));
        // The header height is doubled to cover the colour and mask rows, as the reader above
        // expects.
        Put32(p, static_cast<std::uint32_t>(im.height * 2));
        Put16(p, 1);
        Put16(p, 32);
        // Six zero fields: compression, image size, both resolutions and both colour counts.
        for (int i = 0; i < 6; ++i) Put32(p, 0);
        for (int y = im.height - 1; y >= 0; --y)
            for (int x = 0; x < im.width; ++x) {
                const std::size_t k = static_cast<std::size_t>(y) * im.width + x;
                // A monochrome image's XOR bits become white or black.
                std::uint32_t c = im.Monochrome() ? (im.xorBits[k] ? 0xFFFFFF : 0) : im.color[k];
                // Without alpha, pixels the mask marks as transparent get alpha 0 and the rest
                // 255, so the 32-bit picture also works without its mask.
                if (!im.hasAlpha) c = (c & 0xFFFFFF) | (im.mask[k] ? 0u : 0xFF000000u);
                Put32(p, c);
            }
        // Mask rows are padded to 4 bytes; e.g. a 48-pixel row takes 8.
        const std::size_t maskStride = static_cast<std::size_t>((im.width + 31) / 32) * 4;
        for (int y = im.height - 1; y >= 0; --y) {
            std::vector<BYTE> row(maskStride, 0);
            for (int x = 0; x < im.width; ++x)
                if (im.mask[static_cast<std::size_t>(y) * im.width + x])
                    row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
            p.insert(p.end(), row.begin(), row.end());
        }
        pictures.push_back(std::move(p));
    }
    if (pictures.empty() || pictures.size() > kMaxIconEntries) return {};
    std::vector<BYTE> out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(pictures.size()));
    // Pictures follow the 6-byte header and 16-byte entries; e.g. with two pictures the first
    // starts at 38.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // The & 0xFF stores 256 as 0, which the reader turns back into 256.
        out.push_back(static_cast<BYTE>(images[i].width & 0xFF));
        out.push_back(static_cast<BYTE>(images[i].height & 0xFF));
        // Colour count and reserved byte are zero; one plane and 32 bits follow.
        out.push_back(0);
        out.push_back(0);
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, static_cast<std::uint32_t>(pictures[i].size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(pictures[i].size());
    }
    for (const auto& p : pictures) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace parch
