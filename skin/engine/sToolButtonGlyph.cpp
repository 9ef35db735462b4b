/*
 * Draws a tool button's image into a 32-bit bitmap. The draw state picks normal, hot or pressed,
 * and the tool-bar layout gives where the image stands. The hot list is used when the button is
 * not in its normal state and the hot list holds the image. An alpha image list draws its frame
 * directly. Any other list first renders its image over a key colour through KeyedListImage, and
 * then copies it so that key-coloured pixels are left out.
 */
#include "skin/engine/sToolButtonGlyph.h"

#include "framework/ToolBar.h"
#include "framework/graphics/Graphics.h"
#include "platform/gdi/WinTypes.h"
#include "skin/engine/acAlphaImageList.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sPixelBlend.h"

namespace parch {
namespace {

// Where the image's top-left corner stands on the button, before the pressed shift.
POINT ToolButtonGlyphOrigin(TToolBar& toolBar, TToolButton& button, TCustomImageList& images, TBitmap& bitmap) {
    // List-style bars put the image 5 pixels from the left, centred vertically: a 22-pixel button
    // with 16-pixel images gives y = 3.
    if (toolBar.List()) return POINT{5, (button.Height() - images.Height()) / 2};
    // A drop-down button moves the image 8 pixels left, making room for the arrow.
    const int arrow = button.Style() == TToolButtonStyle::tbsDropDown ? 8 : 0;
    const int caption = toolBar.ShowCaptions() ? bitmap.Canvas().TextHeight("A") + 3 : 0;
    // Horizontal centring adds 1 and subtracts the arrow: width 39 with a 16-pixel drop-down image
    // gives 23 / 2 + 1 - 8 = 4. Vertical centring uses the height less the caption line.
    return POINT{(button.Width() - images.Width()) / 2 + 1 - arrow, (button.Height() - images.Height() - caption) / 2};
}

// The frame an alpha list's image would show for the state; the tool bar draws its images as
// one frame, which clamps this to the whole image.
int ToolButtonAlphaFrame(TCustomDrawState drawState) {
    // Hot wins over checked when both are set.
    if ((drawState & cdsHot) != 0) return 1;
    return (drawState & cdsChecked) != 0 ? 2 : 0;
}

}  // namespace

bool GlyphListHolds(TCustomImageList* list, int index) {
    return list != nullptr && index >= 0 && index < list->Count();
}

TsKeyedListImage KeyedListImage(TCustomImageList& list, int index) {
    // A list with no background colour uses magenta, so the fill and the key always have a real
    // colour.
    const TColor background = list.BkColor() == clNone ? static_cast<TColor>(0xFF00FF) : list.BkColor();
    // The key is the background's RGB with red and blue swapped, the byte order of the bitmap's
    // 32-bit pixels, with no alpha set.
    TsKeyedListImage image{NewPf32Bitmap(list.Width(), list.Height()),
                           static_cast<std::uint32_t>(ExchangeRedBlueNoAlpha(static_cast<TColor>(ColorToRGB(background))))};
    const RECT whole{0, 0, list.Width(), list.Height()};
    FillBitmapRect32(*image.Picture, whole, background);
    list.Draw(image.Picture->Canvas(), 0, 0, index);
    // The alpha is cleared after drawing, so the picture is alpha 0 throughout, as the keyed copy
    // expects.
    SetAlphaInRect(*image.Picture, whole, 0, false);
    return image;
}

int ToolButtonGlyphState(TCustomDrawState drawState) {
    // Only exactly 0 or disabled alone draws normal; selected or checked draws pressed; any other
    // flag, such as hot with disabled, draws hot.
    if (drawState == 0 || drawState == cdsDisabled) return 0;
    return (drawState & (cdsSelected | cdsChecked)) != 0 ? 2 : 1;
}

void DrawToolButtonGlyph(TToolBar& toolBar, TToolButton& button, TCustomDrawState drawState, TBitmap& bitmap) {
    TCustomImageList* images = toolBar.Images();
    if (images == nullptr) return;
    const int state = ToolButtonGlyphState(drawState);
    POINT at = ToolButtonGlyphOrigin(toolBar, button, *images, bitmap);
    // The pressed look moves the image one pixel right and one down.
    if (state == 2) {
        ++at.x;
        ++at.y;
    }
    TCustomImageList* list = images;
    // The hot list is taken only when its count exceeds the image index; otherwise the normal list
    // stays in use.
    if (state != 0 && toolBar.HotImages() != nullptr && toolBar.HotImages()->Count() > button.ImageIndex())
        list = toolBar.HotImages();
    // The index is checked against whichever list was chosen, so a missing image draws nothing.
    if (!GlyphListHolds(list, button.ImageIndex())) return;
    if (dynamic_cast<TsAlphaImageList*>(list) != nullptr) {
        SIZE size{};
        DrawImageListGlyph(*list, bitmap, at.x, at.y, button.ImageIndex(), ToolButtonAlphaFrame(drawState), 1, false, 0,
                           clNone, size);
        return;
    }
    const TsKeyedListImage image = KeyedListImage(*list, button.ImageIndex());
    // Pixels equal to the key are left out, so only the drawn image shows on the button.
    CopyKeyedOpaque(bitmap, *image.Picture, at.x, at.y, image.Key);
}

}  // namespace parch
