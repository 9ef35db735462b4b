/*
 * Moves 32-bit bitmaps to and from the clipboard picture by way of the framework bitmap. Reading
 * joins the picture's header and pixel rows into one buffer, which the framework bitmap loads.
 * Writing saves the framework bitmap and splits its buffer back into header and rows.
 */
#include "bitmap32/view/Bitmap32Clipboard.h"

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "bitmap32/Bitmap32.h"
#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Graphic.h"
#include "platform/win/Clipboard.h"

namespace parch {

// Both ways go through the framework bitmap's clipboard form, which the clipboard's picture
// holds split into its header and its rows.

bool AssignBitmap32FromClipboard(TCustomBitmap32& bitmap) {
    const std::optional<ClipboardPicture> picture = GetClipboardPicture();
    // Without a picture on the clipboard, the bitmap stays unchanged.
    if (!picture) return false;
    std::vector<BYTE> data(sizeof picture->header + picture->pixels.size());
    std::memcpy(data.data(), &picture->header, sizeof picture->header);
    std::memcpy(data.data() + sizeof picture->header, picture->pixels.data(), picture->pixels.size());
    TBitmap framework;
    framework.LoadFromClipboardFormat(CF_DIB, data);
    bitmap.Assign(framework);
    return true;
}

void CopyBitmap32ToClipboard(const TCustomBitmap32& bitmap) {
    TBitmap framework;
    bitmap.AssignTo(framework);
    WORD format = 0;
    std::vector<BYTE> data;
    framework.SaveToClipboardFormat(format, data);
    ClipboardPicture picture;
    // If the saved buffer is shorter than a header, the picture stays empty, and that empty
    // picture is still placed on the clipboard.
    if (data.size() >= sizeof picture.header) {
        std::memcpy(&picture.header, data.data(), sizeof picture.header);
        picture.pixels.assign(data.begin() + sizeof picture.header, data.end());
    }
    SetClipboardPicture(std::move(picture));
}

}  // namespace parch
