#pragma once
// The Decode array applied to the bytes of a picture that a codec decoded whole (JPEG, JPEG
// 2000), where sample images map their samples through it one by one instead.

#include <vector>

namespace parch {

class TBitmap;

// Whether the array changes a picture of that many components: it holds a range for each (a
// shorter one is not used), and one of them is other than [0 1].
bool DecodeRangesChangePicture(const std::vector<double>& decode, int components);

// A Decode range per component over a 24-bit picture (component i in byte 2 - i, red first; a
// grey picture's one range on all three bytes) or over a 32-bit picture of four components
// (component i in byte 3 - i, as CMYK pictures hold c, m, y and k). Each byte v becomes
// 255 * (low + v / 255 * (high - low)), rounded and held to 0..255. The array holds at least
// `components` ranges.
void ApplyDecodeRanges(TBitmap& bitmap, const std::vector<double>& decode, int components);

}  // namespace parch
