/*
 * Remaps the bytes of an already decoded bitmap through a Decode array, after a quick test of
 * whether that array would change anything. A 256-entry table is built once per channel, so each
 * pixel byte costs one lookup.
 */
#include "pdf/images/ScrivletDecodeRanges.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/graphics/Bitmap.h"

namespace parch {

bool DecodeRangesChangePicture(const std::vector<double>& decode, int components) {
    if (components < 1 || decode.size() < static_cast<std::size_t>(components) * 2) return false;
    for (int i = 0; i < components; ++i)
        if (decode[i * 2] != 0 || decode[i * 2 + 1] != 1) return true;
    return false;
}

void ApplyDecodeRanges(TBitmap& bitmap, const std::vector<double>& decode, int components) {
    const int pixelBytes = bitmap.PixelFormat() == pf32bit ? 4 : 3;
    std::array<std::array<BYTE, 256>, 4> tables{};  // by component; a byte without a range stays
    for (int channel = 0; channel < pixelBytes; ++channel) {
        // A single range, as for grey, drives every channel, so channel 2 of a 24-bit pixel also
        // reads range 0.
        const int component = components == 1 ? 0 : channel;
        // A channel with no range of its own gets an identity table and keeps its bytes.
        if (component >= components) {
            for (int v = 0; v < 256; ++v) tables[channel][v] = static_cast<BYTE>(v);
            continue;
        }
        const double low = decode[component * 2], high = decode[component * 2 + 1];
        for (int v = 0; v < 256; ++v) {
            // Example: for the range [1 0], v = 0 gives 255 and v = 255 gives 0, which inverts the
            // channel.
            const double value = 255.0 * (low + v / 255.0 * (high - low));
            tables[channel][v] = static_cast<BYTE>(std::clamp(std::nearbyint(value), 0.0, 255.0));
        }
    }
    for (int y = 0; y < bitmap.Height(); ++y) {
        BYTE* pixel = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, pixel += pixelBytes)
            for (int channel = 0; channel < pixelBytes; ++channel)
                pixel[pixelBytes - 1 - channel] = tables[channel][pixel[pixelBytes - 1 - channel]];
    }
}

}  // namespace parch
