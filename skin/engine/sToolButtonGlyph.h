#pragma once
// The image of a framework tool-bar button for a custom-draw state, drawn into a 32-bit bitmap
// (a tool-bar adapter's cache), and the keyed picture of a list image without alpha that the
// skinned buttons draw as well.

#include <cstdint>
#include <memory>

#include "framework/CustomDraw.h"
#include "framework/ImgList.h"
#include "framework/graphics/Bitmap.h"

namespace parch {

class TToolBar;
class TToolButton;

// Whether the list is set and holds image `index`.
bool GlyphListHolds(TCustomImageList* list, int index);

// A list image without alpha drawn over the list's background colour (magenta when it has
// none) into a 32-bit bitmap of the list's image size, alpha 0 throughout; Key is that
// colour's pixel, which a keyed copy leaves out.
struct TsKeyedListImage {
    std::unique_ptr<TBitmap> Picture;
    std::uint32_t Key = 0;
};
TsKeyedListImage KeyedListImage(TCustomImageList& list, int index);

// The 0 normal, 1 hot, 2 pressed state a custom-draw state draws.
int ToolButtonGlyphState(TCustomDrawState drawState);

// Hot images while hot, pressed or checked, where the hot list holds the image; moved by a
// pixel while pressed or checked. Nothing without a valid image.
void DrawToolButtonGlyph(TToolBar& toolBar, TToolButton& button, TCustomDrawState drawState, TBitmap& bitmap);

}  // namespace parch
