/*
 * Reads and writes the pixels and colour tables of framework bitmaps through the GDI bitmap behind
 * their handles, and turns bitmaps into 24-bit BGR copies.
 */
#include "pdf/images/ScrivletBitmapAccess.h"

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/GdiObject.h"

namespace parch {

// Gives an empty table when the handle resolves to nothing or the bitmap has no palette.
std::vector<RGBQUAD> BitmapColorTable(const TBitmap& bitmap) {
    const GdiBitmap* pixels = ResolveHandle(bitmap.Handle());
    return pixels && pixels->IsPaletted() ? pixels->ColorTable() : std::vector<RGBQUAD>{};
}

// Leaves the bitmap alone when its handle does not resolve or it has no palette; otherwise the
// whole table is replaced by colors.
void SetBitmapColorTable(TBitmap& bitmap, const std::vector<RGBQUAD>& colors) {
    if (GdiBitmap* pixels = ResolveHandle(bitmap.Handle()); pixels && pixels->IsPaletted())
        pixels->ColorTable() = colors;
}

const BYTE* BitmapRow(const TBitmap& bitmap, int y) {
    // ScanLine is not const, hence the cast; callers only read through the row.
    return const_cast<TBitmap&>(bitmap).ScanLine(y);
}

// Palette bitmaps are converted through their own colour table (a plain blit of a one-bit
// bitmap would take the context's text and background colours instead).
std::unique_ptr<TBitmap> Bitmap24Copy(const TBitmap& bitmap) {
    // The copy always has the source's size, even when the handle resolves to nothing and no
    // pixels are copied.
    auto copy = std::make_unique<TBitmap>(bitmap.Width(), bitmap.Height(), pf24bit);
    const GdiBitmap* pixels = ResolveHandle(bitmap.Handle());
    if (!pixels) return copy;
    const int depth = pixels->BitsPerPixel();
    const std::vector<RGBQUAD>& colors = pixels->ColorTable();
    for (int y = 0; y < bitmap.Height(); ++y) {
        const BYTE* from = pixels->Row(y);
        BYTE* to = copy->ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            BYTE* p = to + 3 * x;
            if (depth <= 8) {
                const int bit = x * depth;
                // Palette indices are packed from the high bit down. At depth 4, pixel 3 starts at
                // bit 12, in byte 1, shifted right by 8 − 4 − 4 = 0 and masked with 15.
                const auto index =
                    static_cast<std::size_t>((from[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1));
                // An index past the table gives black.
                const RGBQUAD c = index < colors.size() ? colors[index] : RGBQUAD{0, 0, 0, 0};
                p[0] = c.rgbBlue;
                p[1] = c.rgbGreen;
                p[2] = c.rgbRed;
            } else {
                // Deeper pixels keep their first three bytes, stepping depth / 8 bytes a pixel.
                const BYTE* q = from + static_cast<std::size_t>(x) * (depth / 8);
                p[0] = q[0];
                p[1] = q[1];
                p[2] = q[2];
            }
        }
    }
    return copy;
}

void MakeBitmap24(TBitmap& bitmap) {
    if (bitmap.PixelFormat() == pf24bit || bitmap.Empty()) return;
    std::unique_ptr<TBitmap> copy = Bitmap24Copy(bitmap);
    bitmap.Assign(copy.get());
}

std::uint32_t BitmapPixelBGR(const TBitmap& bitmap, int x, int y) {
    // Formats other than 24-bit are read at four bytes a pixel; blue lands in the low byte and red
    // in bits 16 to 23.
    const int bytes = bitmap.PixelFormat() == pf24bit ? 3 : 4;
    const BYTE* p = BitmapRow(bitmap, y) + static_cast<std::size_t>(x) * bytes;
    return p[0] | (p[1] << 8) | (p[2] << 16);
}

}  // namespace parch
