/*
 * Passes the whole pixel memory of a bitmap to PrepareBufferForFilling, whichever way up its rows
 * are stored.
 */
#include "pdf/images/ScrivletBitmapMemory.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "framework/graphics/Bitmap.h"
#include "platform/os/LargeBuffers.h"

namespace parch {

void PrepareBitmapForFilling(TBitmap& bitmap) {
    const int height = bitmap.Height();
    if (height <= 0 || bitmap.Width() <= 0) return;
    BYTE* top = bitmap.ScanLine(0);
    BYTE* bottom = bitmap.ScanLine(height - 1);
    // For a bottom-up bitmap of 3 rows lying 100 bytes apart, the span starts at row 2 and covers
    // 200 + 100 = 300 bytes.
    const std::size_t rowBytes = height > 1 ? static_cast<std::size_t>(std::abs(bitmap.ScanLine(1) - top)) : 0;
    PrepareBufferForFilling(std::min(top, bottom), static_cast<std::size_t>(std::abs(bottom - top)) + rowBytes);
}

}  // namespace parch
