/*
 * Paints skin sections into 32-bit bitmaps. PaintSectionBackground is the core. It clamps the
 * state, lets ChooseLook pick colour, transparency and percentages, and lets ResolveTexture find a
 * texture. Then it composes the look directly, copies the backdrop, or blends a temporary
 * composition over the backdrop, and finally lays a banded DrawFlags-10 texture through its mask.
 * PaintSkinSection and the control variants add corner images and the borders mask on top, with
 * the backdrop shifted by the offset into target coordinates. PaintSectionToDC and
 * PaintNamedSection paint into a temporary or supplied bitmap first.
 */
#include "skin/engine/sSectionPaint.h"

#include <algorithm>
#include <memory>

#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "framework/Controls.h"
#include "platform/gdi/Rects.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sClassCast.h"
#include "skin/engine/sColorTransforms.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sGradient.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

namespace section_paint_detail {

// A custom colour equal to this value means "none" to ChooseLook.
constexpr TColor kNoColour = static_cast<TColor>(TransparentKey);

// A texture from the mask table or from the pattern table (JPEG pictures, always tiled).
struct Texture {
    // When this is set, ResolveTexture returns at once and pattern stays null.
    const TsMaskData* mask = nullptr;
    // Set only when no usable mask texture was found and the pattern entry holds an image.
    TsPatternData* pattern = nullptr;
};

// What a state of a section looks like.
struct Look {
    // The custom colour after ColorToRGB, or the section's Color or HotColor.
    TColor colour = 0;
    // Clamped to 0..100; at 100 ChooseLook returns before the percentages are read, so they stay
    // 0.
    int transparency = 0;
    int imagePercent = 0;
    int gradientPercent = 0;
    // Both pointers are set only when gradientPercent is not 0.
    const std::string* gradientText = nullptr;
    const TsGradArray* stops = nullptr;
    Texture texture;
    bool HasGradient() const { return gradientText && !gradientText->empty() && stops && !stops->empty(); }
};

// With StateCount 3, state 5 becomes 2. With StateCount 0, min gives -1 and max lifts it to 0, so
// the result is never negative.
int ClampState(int state, const TsGeneralData& section) {
    return std::max(0, std::min(state, section.StateCount - 1));
}

// Any state above 0 takes the Hot values. A custom colour yields a look with only the colour set,
// so ComposeLook fills it solid and PaintSectionBackground treats it as opaque.
Look ChooseLook(const TsGeneralData& section, int state, TColor customColor) {
    Look look;
    if (customColor != kNoColour) {
        look.colour = static_cast<TColor>(ColorToRGB(customColor));
        return look;
    }
    bool hot = state > 0;
    look.colour = static_cast<TColor>(hot ? section.HotColor : section.Color);
    look.transparency = std::clamp(hot ? section.HotTransparency : section.Transparency, 0, 100);
    if (look.transparency == 100) return look;
    look.imagePercent = std::clamp(hot ? section.HotImagePercent : section.ImagePercent, 0, 100);
    look.gradientPercent = std::clamp(hot ? section.HotGradientPercent : section.GradientPercent, 0, 100);
    if (look.gradientPercent != 0) {
        look.gradientText = hot ? &section.HotGradientData : &section.GradientData;
        look.stops = hot ? &section.HotGradientArray : &section.GradientArray;
    }
    return look;
}

// Returns nullptr for any invalid index, including -1.
const TsMaskData* MaskAt(const TsSkinTables& tables, int index) {
    return IsValidMaskIndex(tables, index) ? &tables.Masks[static_cast<size_t>(index)] : nullptr;
}

// The state's texture: the index given (state 0 falls back on the section's PATTERN entry),
// else a look-up by name in the mask table, else in the pattern table. Masked textures are
// not taken here: they are laid over the finished background.
Texture ResolveTexture(TsSkinTables& tables, int sectionIndex, const std::string& sectionName, int state,
                       int& patternIndex, int hotPatternIndex) {
    const TsGeneralData& section = tables.Sections[static_cast<size_t>(sectionIndex)];
    const char* key = state == 0 ? "PATTERN" : "HOTPATTERN";
    int found = -1;
    if (state == 0) {
        // Writes back through the reference: the caller's negative patternIndex becomes the
        // section's PatternIdx, which PaintSectionBackground later reads for its masked texture.
        if (patternIndex < 0) patternIndex = section.PatternIdx;
        if (patternIndex >= 0) {
            const TsMaskData* mask = MaskAt(tables, patternIndex);
            // A banded entry given by index is refused without a name look-up, so the pattern
            // table is tried next.
            if (mask && mask->ExtraBands == 0) found = patternIndex;
        } else {
            found = GetMaskIndex(tables, sectionIndex, sectionName, key);
        }
    } else if (hotPatternIndex != -1) {
        const TsMaskData* mask = MaskAt(tables, hotPatternIndex);
        if (mask && mask->ExtraBands == 0) found = hotPatternIndex;
    } else {
        found = GetMaskIndex(tables, sectionIndex, sectionName, key);
    }
    // Found by name too, a banded texture is no plain fill: tiled whole, its band would show.
    if (const TsMaskData* mask = MaskAt(tables, found); mask && mask->ExtraBands > 0) found = -1;
    Texture texture;
    if (const TsMaskData* mask = MaskAt(tables, found)) {
        texture.mask = mask;
        return texture;
    }
    // Uses the same PATTERN or HOTPATTERN key; the entry counts only when its index is in range
    // and it holds an image.
    int pattern = GetPatternIndex(tables, sectionIndex, sectionName, key);
    if (pattern >= 0 && pattern < static_cast<int>(tables.Patterns.size()) &&
        tables.Patterns[static_cast<size_t>(pattern)].Image)
        texture.pattern = &tables.Patterns[static_cast<size_t>(pattern)];
    return texture;
}

// The pattern picture as a 32-bit opaque bitmap.
std::unique_ptr<TBitmap> PatternPicture(TsPatternData& pattern) {
    // The copy is made opaque: after conversion to pf32bit, every pixel's alpha is set to 255.
    auto picture = std::make_unique<TBitmap>();
    picture->Assign(&pattern.Image->Bitmap());
    picture->SetPixelFormat(pf32bit);
    SetAlphaInRect(*picture, RECT{0, 0, picture->Width(), picture->Height()}, 255, false);
    return picture;
}

// Fills R with a mask-table texture by its fill mode; returns what it left uncovered (empty
// when all is covered).
RECT FillWithMaskTexture(TBitmap& bitmap, RECT r, const TsMaskData& texture) {
    TBitmap* image = MaskImage(texture);
    RECT none{0, 0, 0, 0};
    // Without an image, the whole of R is reported uncovered, so the caller fills it with the
    // colour.
    if (!image) return r;
    RECT from = texture.SourceRect;
    // A Picture texture tiles its whole image over R, whatever DrawFlags and SourceRect hold.
    if (texture.Picture) {
        TileBitmapRect(bitmap, r, *image, RECT{0, 0, image->Width(), image->Height()});
        return none;
    }
    int tw = RectWidth(from), th = RectHeight(from);
    if (tw <= 0 || th <= 0) return r;
    switch (texture.DrawFlags) {
        // Mode 1 stretches the source over all of R.
        case 1: StretchBitmapRect(bitmap, r, *image, from); return none;
        // Mode 2 tiles a top band one tile high. With r.top 0, r.bottom 50 and th 16, rows 0..16
        // are tiled and {top 16, bottom 50} is returned.
        case 2:
            TileBitmapRect(bitmap, RECT{r.left, r.top, r.right, std::min<int>(r.top + th, r.bottom)}, *image, from);
            return RECT{r.left, r.top + th, r.right, r.bottom};
        // Mode 3 is mode 2 turned sideways: a left strip one tile wide.
        case 3:
            TileBitmapRect(bitmap, RECT{r.left, r.top, std::min<int>(r.left + tw, r.right), r.bottom}, *image, from);
            return RECT{r.left + tw, r.top, r.right, r.bottom};
        // Mode 4 stretches one tile height across the width. When R is lower than th, the source
        // height is cut to R's height, so nothing is squeezed.
        case 4:
            StretchBitmapRect(bitmap, RECT{r.left, r.top, r.right, std::min<int>(r.top + th, r.bottom)}, *image,
                              RECT{from.left, from.top, from.right, from.top + std::min(th, RectHeight(r))});
            return RECT{r.left, r.top + th, r.right, r.bottom};
        // Mode 5 stretches one tile width down the height, with the source width cut to R's width
        // in the same way.
        case 5:
            StretchBitmapRect(bitmap, RECT{r.left, r.top, std::min<int>(r.left + tw, r.right), r.bottom}, *image,
                              RECT{from.left, from.top, from.left + std::min(tw, RectWidth(r)), from.bottom});
            return RECT{r.left + tw, r.top, r.right, r.bottom};
        // Modes 6 and 7 put the band at the bottom or the right. When R is smaller than the tile,
        // the returned rectangle is inverted, which FillWithTexture's intersection makes empty.
        case 6:
            TileBitmapRect(bitmap, RECT{r.left, std::max<int>(r.bottom - th, r.top), r.right, r.bottom}, *image, from);
            return RECT{r.left, r.top, r.right, r.bottom - th};
        case 7:
            TileBitmapRect(bitmap, RECT{std::max<int>(r.right - tw, r.left), r.top, r.right, r.bottom}, *image, from);
            return RECT{r.left, r.top, r.right - tw, r.bottom};
        // With r.top 0, r.bottom 50 and th 16, rowsBottom runs 16, 32, 48. The tiles end at 48 and
        // the 2-pixel band below stays as it was, though nothing is reported uncovered.
        case 10: {
            // Whole tiles only down each column; the last column is cut at the right edge.
            int rowsBottom = r.top;
            while (rowsBottom < r.bottom - th) rowsBottom += th;
            TileBitmapRect(bitmap, RECT{r.left, r.top, r.right, rowsBottom}, *image, from);
            return none;
        }
        // Mode 0 and any unlisted mode tile all of R.
        default: TileBitmapRect(bitmap, r, *image, from); return none;
    }
}

// Fills R with the texture; what it leaves uncovered gets the colour.
void FillWithTexture(TBitmap& bitmap, RECT r, const Texture& texture, TColor colour) {
    // Starts as all of R, so with no texture, or an empty pattern picture, the whole rectangle
    // gets the colour.
    RECT left = r;
    if (texture.mask) {
        left = FillWithMaskTexture(bitmap, r, *texture.mask);
    } else if (texture.pattern) {
        std::unique_ptr<TBitmap> picture = PatternPicture(*texture.pattern);
        if (!picture->Empty()) {
            TileBitmapRect(bitmap, r, *picture, RECT{0, 0, picture->Width(), picture->Height()});
            left = RECT{0, 0, 0, 0};
        }
    }
    // The intersection clips what the fill modes return, including inverted rectangles, to R.
    left = IntersectRects(left, r);
    if (!IsRectEmpty(left)) FillBitmapRect32(bitmap, left, colour);
}

void PaintGradientOrColour(TBitmap& bitmap, RECT r, const Look& look) {
    // The gradient is painted with offset 0, relative to R. Without gradient data the plain colour
    // is used.
    if (look.HasGradient())
        PaintMultiGradient(bitmap, r, *look.stops, 0);
    else
        FillBitmapRect32(bitmap, r, look.colour);
}

// The section's own look (texture, gradient, colour by their percentages) inside R.
void ComposeLook(TBitmap& bitmap, RECT r, const Look& look, bool allowSinglePass) {
    int i = look.imagePercent, g = look.gradientPercent;
    const TsMaskData* mask = look.texture.mask;
    // A one-pass textured gradient is possible only when texture and gradient share exactly 100
    // percent, the texture tiles plainly (DrawFlags 0) and the first stop's mode is 0 or 1. The
    // texture weight is i x 255 / 100, so 40 percent gives 102.
    if (allowSinglePass && i + g == 100 && g >= 1 && g <= 99 && mask && mask->DrawFlags == 0 && look.HasGradient() &&
        (look.stops->front().Mode == 0 || look.stops->front().Mode == 1)) {
        // Without a mask image this falls through to the layered path below.
        if (TBitmap* image = MaskImage(*mask)) {
            PaintMultiGradientTextured(bitmap, r, *look.stops, i * 255 / 100,
                                       mask->Picture ? RECT{0, 0, image->Width(), image->Height()} : mask->SourceRect,
                                       *image);
            return;
        }
    }
    bool textured = i > 0;
    if (textured) FillWithTexture(bitmap, r, look.texture, look.colour);
    if (g > 0) {
        // The gradient is blended over the texture with destination weight i x 255 / 100. With i
        // 40 the weight is 102, so the texture keeps about 40 percent and the gradient supplies
        // 60.
        if (textured) {
            auto gradient = NewPf32Bitmap(RectWidth(r), RectHeight(r));
            PaintGradientOrColour(*gradient, RECT{0, 0, RectWidth(r), RectHeight(r)}, look);
            BlendRectAt(bitmap, *gradient, std::clamp(i * 255 / 100, 0, 255),
                        RECT{0, 0, gradient->Width(), gradient->Height()}, POINT{r.left, r.top});
        } else {
            PaintGradientOrColour(bitmap, r, look);
        }
    }
    // The colour covers whatever share the texture and gradient leave. With i 30 and g 20, s is 50
    // and each pixel ends half composed, half colour. When s is 0 the fill is solid. When s is 100
    // or more nothing is added. The minus ones convert to BlendRectWithColor's inclusive edges.
    int s = i + g;
    if (s == 0)
        FillBitmapRect32(bitmap, r, look.colour);
    else if (s < 100)
        BlendRectWithColor(bitmap, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, s, look.colour);
}

// Copies the backdrop behind R into R; pixels the backdrop bitmap does not hold stay as they are.
void CopyBackdrop(TBitmap& bitmap, RECT r, const TsBackgroundSource& backdrop, POINT offset) {
    TBitmap* behind = backdrop.Bmp;
    // Copying a bitmap onto itself is skipped, as is any backdrop that is not 32-bit.
    if (!behind || behind->PixelFormat() != pf32bit || behind == &bitmap) return;
    RECT target = IntersectRects(r, RECT{0, 0, bitmap.Width(), bitmap.Height()});
    // Adding dx to a target column gives the backdrop column. With backdrop.X 10, offset.x 0 and
    // r.left 5, dx is 5, so target x 5 reads backdrop x 10. dy works the same way for rows.
    int dx = backdrop.X + offset.x - r.left, dy = backdrop.Y + offset.y - r.top;
    // The columns are cut so that left + dx and right + dx stay inside the backdrop's width.
    int left = std::max<int>(target.left, -dx), right = std::min<int>(target.right, behind->Width() - dx);
    if (left >= right) return;
    for (int y = target.top; y < target.bottom; ++y) {
        int by = y + dy;
        if (by < 0 || by >= behind->Height()) continue;
        const auto* from = reinterpret_cast<const std::uint32_t*>(behind->ScanLine(by));
        auto* to = reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(y));
        std::copy(from + left + dx, from + right + dx, to + left);
    }
}

// The look composed in a temporary bitmap and blended over the backdrop already in R, which
// keeps transparency percent of its own.
void BlendLookOverBackdrop(TBitmap& bitmap, RECT r, const Look& look, bool allowSinglePass) {
    auto composed = NewPf32Bitmap(RectWidth(r), RectHeight(r));
    ComposeLook(*composed, RECT{0, 0, composed->Width(), composed->Height()}, look, allowSinglePass);
    // The backdrop is the destination and keeps weight transparency x 255 / 100: at 30 percent
    // that is 76, so about 30 percent of the backdrop shows through.
    BlendRectAt(bitmap, *composed, ClampToByte(look.transparency * 255 / 100),
                RECT{0, 0, composed->Width(), composed->Height()}, POINT{r.left, r.top});
}

// Channel 0 is blue, 1 green and 2 red, in the byte order of 32-bit pixels.
inline std::uint32_t MaskChannel(std::uint32_t pixel, int channel) {
    return (pixel >> (8 * channel)) & 0xFF;
}

// A texture carrying its mask in its lower half, laid over R through the mask in tiles of one
// frame; key-coloured texture pixels show the backdrop (target coordinates). Mode 10 also puts
// the backdrop into the band below the last row and the strip right of the last column.
void DrawMaskedTexture(TBitmap& bitmap, RECT r, const TsMaskData& texture, const TsBackgroundSource& backdrop) {
    TBitmap* image = MaskImage(texture);
    if (!image || texture.FrameCount <= 0) return;
    // One frame is SourceRect's width divided by FrameCount. The height is halved: the upper half
    // holds the colours and the lower half the mask, th rows further down.
    int tw = RectWidth(texture.SourceRect) / texture.FrameCount, th = RectHeight(texture.SourceRect) / 2;
    if (tw <= 0 || th <= 0) return;
    bool lastColumn = texture.DrawFlags == 0;
    // The backdrop pixel at target (x, y): read from a valid 32-bit backdrop bitmap, kept as it is
    // outside that bitmap, kept as it is for a valid backdrop of another format or the key colour,
    // and otherwise the backdrop colour with red and blue swapped into pixel order at alpha 255.
    auto backdropPixel = [&](int x, int y, std::uint32_t current) {
        if (backdrop.Valid && backdrop.Bmp && backdrop.Bmp->PixelFormat() == pf32bit) {
            int bx = backdrop.X + x, by = backdrop.Y + y;
            if (bx >= 0 && by >= 0 && bx < backdrop.Bmp->Width() && by < backdrop.Bmp->Height())
                return reinterpret_cast<const std::uint32_t*>(backdrop.Bmp->ScanLine(by))[bx];
            return current;
        }
        if (backdrop.Valid || backdrop.Color == TransparentKey) return current;
        return static_cast<std::uint32_t>(ExchangeRedBlueNoAlpha(static_cast<TColor>(backdrop.Color))) | 0xFF000000u;
    };
    RECT clip = IntersectRects(r, RECT{0, 0, bitmap.Width(), bitmap.Height()});
    int columnsEnd = r.left, rowsEnd = r.top;
    for (int left = r.left; left < r.right - tw || (lastColumn && left < r.right); left += tw) {
        columnsEnd = std::min<int>(left + tw, r.right);
        // A row of tiles starts only while a whole tile ends above r.bottom; rowsEnd records where
        // the last one ends, for the backdrop pass below.
        for (int top = r.top; top < r.bottom - th; top += th) {
            rowsEnd = top + th;
            for (int y = std::max<int>(top, clip.top); y < std::min<int>(top + th, clip.bottom); ++y) {
                int sy = texture.SourceRect.top + y - top;
                // Rows whose mask row would fall outside the image are skipped.
                if (sy < 0 || sy + th >= image->Height()) continue;
                const auto* s = reinterpret_cast<const std::uint32_t*>(image->ScanLine(sy));
                const auto* m = reinterpret_cast<const std::uint32_t*>(image->ScanLine(sy + th));
                auto* d = reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(y));
                for (int x = std::max<int>(left, clip.left); x < std::min<int>(columnsEnd, clip.right); ++x) {
                    int sx = texture.SourceRect.left + x - left;
                    if (sx < 0 || sx >= image->Width()) continue;
                    if (IsSkinKeyPixel(s[sx])) {
                        d[x] = backdropPixel(x, y, d[x]);
                        continue;
                    }
                    // The destination's alpha byte is kept and only the three colour bytes are
                    // mixed.
                    std::uint32_t out = d[x] & 0xFF000000u;
                    for (int c = 0; c < 3; ++c) {
                        int dv = static_cast<int>(MaskChannel(d[x], c)), sv = static_cast<int>(MaskChannel(s[sx], c));
                        int mv = static_cast<int>(MaskChannel(m[sx], c));
                        // With d 200, s 100 and m 128 the result is (100 x 128 + 25600) >> 8 =
                        // 150. Mask 0 gives the texture, mask 255 nearly the destination.
                        out |= static_cast<std::uint32_t>(ClampToByte(((dv - sv) * mv + sv * 256) >> 8)) << (8 * c);
                    }
                    d[x] = out;
                }
            }
        }
    }
    if (lastColumn) return;
    // Only when tiles stop short: every clipped pixel below rowsEnd or right of columnsEnd takes
    // the backdrop.
    for (int y = clip.top; y < clip.bottom; ++y) {
        auto* d = reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(y));
        for (int x = clip.left; x < clip.right; ++x)
            if (y >= rowsEnd || x >= columnsEnd) d[x] = backdropPixel(x, y, d[x]);
    }
}

TsSkinManager* ManagerOrDefault(TsSkinManager* manager) {
    return manager ? manager : TsSkinManager::DefaultManager();
}

// Non-empty and lying wholly inside the bitmap.
bool PaintableRect(const RECT& r, const TBitmap& bitmap) {
    return !IsRectEmpty(r) && r.left >= 0 && r.top >= 0 && r.right <= bitmap.Width() && r.bottom <= bitmap.Height();
}

void PaintCornerImages(TBitmap& bitmap, RECT r, const TsSkinTables& tables, const TsGeneralData& section, int state) {
    // The bitmap itself serves as backdrop at (0, 0), so key pixels of the corner glyphs show what
    // has already been painted there.
    TsBackgroundSource self = InitBackgroundSource(&bitmap, 0, 0);
    auto draw = [&](int index, bool right, bool bottom) {
        const TsMaskData* mask = MaskAt(tables, index);
        if (!mask) return;
        // Right and bottom corners are placed by the mask's frame width and state height. An
        // invalid index skips that corner, and a later corner overwrites any overlap.
        int x = right ? r.right - MaskFrameWidth(*mask) : r.left;
        int y = bottom ? r.bottom - MaskStateHeight(*mask) : r.top;
        DrawMaskGlyph(bitmap, POINT{x, y}, state, 1, *mask, self);
    };
    draw(section.ImgTopLeftIdx, false, false);
    draw(section.ImgTopRightIdx, true, false);
    draw(section.ImgBottomLeftIdx, false, true);
    draw(section.ImgBottomRightIdx, true, true);
}

}  // namespace section_paint_detail

using namespace section_paint_detail;

void PaintSectionBackground(int sectionIndex, const std::string& sectionName, TsBackgroundSource backdrop, int state,
                            RECT r, POINT offset, TBitmap& bitmap, TsSkinManager* manager, int patternIndex,
                            int hotPatternIndex, TColor customColor) {
    manager = ManagerOrDefault(manager);
    // Unlike the other entry points, R is not checked against the bitmap here.
    if (!manager || !IsValidSectionIndex(manager->Tables(), sectionIndex) || bitmap.PixelFormat() != pf32bit) return;
    TsSkinTables& tables = manager->Tables();
    const TsGeneralData& section = tables.Sections[static_cast<size_t>(sectionIndex)];
    state = ClampState(state, section);
    Look look = ChooseLook(section, state, customColor);
    // A texture is looked up only when the look uses an image share.
    if (look.imagePercent > 0)
        look.texture = ResolveTexture(tables, sectionIndex, sectionName, state, patternIndex, hotPatternIndex);

    int t = look.transparency;
    // Neither a backdrop bitmap nor a backdrop colour is known.
    bool nothingKnown = !backdrop.Valid && backdrop.Color == TransparentKey;
    // Opaque looks and unknown backdrops are composed straight into the bitmap, with the
    // transparency ignored.
    if (nothingKnown || t == 0) {
        ComposeLook(bitmap, r, look, true);
    } else if (t == 100) {
        if (backdrop.Valid)
            CopyBackdrop(bitmap, r, backdrop, offset);
        else
            FillBitmapRect32(bitmap, r, static_cast<TColor>(backdrop.Color));
    } else if (backdrop.Valid || look.imagePercent + look.gradientPercent != 0) {
        if (backdrop.Valid)
            CopyBackdrop(bitmap, r, backdrop, offset);
        else
            FillBitmapRect32(bitmap, r, static_cast<TColor>(backdrop.Color));
        BlendLookOverBackdrop(bitmap, r, look, true);
    } else {
        // Two plain colours mix directly: at t 25 the fill is 25 percent backdrop colour and 75
        // percent the look's colour, keeping the backdrop colour's top byte.
        FillBitmapRect32(bitmap, r, MixColorsByFactor(static_cast<TColor>(backdrop.Color), look.colour, t / 100.0));
    }

    if (state != 0) return;
    // patternIndex may hold the section's PatternIdx by now, written by ResolveTexture.
    int masked = patternIndex != -1 ? patternIndex : hotPatternIndex;
    const TsMaskData* texture = MaskAt(tables, masked);
    // Only banded DrawFlags-10 textures are laid through their mask; ResolveTexture refuses banded
    // ones as plain fills.
    if (texture && texture->ExtraBands > 0 && texture->DrawFlags == 10) {
        // DrawMaskedTexture reads the backdrop at backdrop.X + x in target coordinates, so the
        // offset is folded in first.
        backdrop.X += offset.x;
        backdrop.Y += offset.y;
        DrawMaskedTexture(bitmap, r, *texture, backdrop);
    }
}

void PaintSkinSection(int sectionIndex, const std::string& sectionName, TsBackgroundSource backdrop, int state, RECT r,
                      POINT offset, TBitmap& bitmap, TsSkinManager* manager, int patternIndex, int hotPatternIndex) {
    manager = ManagerOrDefault(manager);
    // R must lie inside the bitmap; PaintSectionBackground itself does not check this.
    if (!manager || !IsValidSectionIndex(manager->Tables(), sectionIndex) || !PaintableRect(r, bitmap)) return;
    const TsSkinTables& tables = manager->Tables();
    const TsGeneralData& section = tables.Sections[static_cast<size_t>(sectionIndex)];
    state = ClampState(state, section);
    PaintSectionBackground(sectionIndex, sectionName, backdrop, state, r, offset, bitmap, manager, patternIndex,
                           hotPatternIndex, kNoColour);
    // Corners go over the background, and the borders mask goes on last, over both.
    PaintCornerImages(bitmap, r, tables, section, state);
    backdrop.X += offset.x;
    backdrop.Y += offset.y;
    if (const TsMaskData* mask = MaskAt(tables, section.BordersMaskIdx))
        DrawBordersMask(bitmap, r, backdrop, *mask, state, true);
}

// True only when the section's own opaque look would cover all of R, so what lay below never
// shows.
bool SectionHidesWhatLiesBelow(int sectionIndex, int state, RECT r, const TBitmap& bitmap, TsSkinManager* manager) {
    manager = ManagerOrDefault(manager);
    if (!manager || !IsValidSectionIndex(manager->Tables(), sectionIndex) || !PaintableRect(r, bitmap) ||
        bitmap.PixelFormat() != pf32bit)
        return false;
    const TsSkinTables& tables = manager->Tables();
    const TsGeneralData& section = tables.Sections[static_cast<size_t>(sectionIndex)];
    state = ClampState(state, section);
    const Look look = ChooseLook(section, state, kNoColour);
    // A see-through look mixes in the backdrop.
    // Some textures tile whole pictures only and leave a strip of the rectangle as it was.
    if (look.transparency != 0 || look.imagePercent > 0) return false;
    if (look.gradientPercent > 0) {
        // Only the downward and rightward gradients are known to fill the whole rectangle, and
        // only when it is at least two pixels along their direction.
        if (!look.HasGradient()) return false;
        const int mode = look.stops->front().Mode;
        if (!((mode == 0 && RectHeight(r) >= 2) || (mode == 1 && RectWidth(r) >= 2))) return false;
    }
    // Key-coloured corners of the borders mask show the backdrop.
    const TsMaskData* mask = MaskAt(tables, section.BordersMaskIdx);
    // Bit 2 of DrawFlags hides the borders mask in state 0.
    const bool maskDrawn = mask && !(state == 0 && (mask->DrawFlags & 2));
    // Every mask corner kind above 0 is treated as leaving key-coloured corners.
    return !maskDrawn || mask->CornerKind <= 0;
}

namespace {

// The colour of the control that keeps its own (a form's for the skin data of its frame);
// 0xFF00FF when there is none.
TColor OwnColorOf(const TsCommonData& data) {
    const TControl* host = data.HostControl;
    if (host == nullptr)
        if (const auto* component = ClassCast<const TComponent>(data.HostObject))
            host = ClassCast<const TControl>(component->Owner());
    return host != nullptr ? static_cast<TColor>(ColorToRGB(host->Color())) : static_cast<TColor>(TransparentKey);
}

// The section of a control that may be painted into R of the bitmap, or nullptr.
const TsGeneralData* PaintableSection(TsCommonData& data, RECT r, const TBitmap& bitmap) {
    TsSkinManager* manager = data.GetSkinManager();
    if (manager == nullptr || !IsValidSectionIndex(manager->Tables(), data.SectionIndex)) return nullptr;
    // Unlike PaintableRect, an empty R passes this check.
    if (r.left < 0 || r.top < 0 || r.right > bitmap.Width() || r.bottom > bitmap.Height()) return nullptr;
    return &manager->Tables().Sections[static_cast<size_t>(data.SectionIndex)];
}

// The control's borders mask for the state, or nullptr when it draws none.
const TsMaskData* ControlBordersMask(const TsCommonData& data, const TsSkinTables& tables, int state) {
    const TsMaskData* mask = MaskAt(tables, data.BordersMaskIndex);
    // The same state-0 rule as in SectionHidesWhatLiesBelow: bit 2 hides the mask.
    if (mask == nullptr || (state == 0 && (mask->DrawFlags & 2) != 0)) return nullptr;
    return mask;
}

}  // namespace

void PaintControlBackground(TsCommonData& data, TsBackgroundSource backdrop, int state, RECT r, POINT offset,
                            TBitmap& bitmap) {
    // When OwnColorOf finds no control, it returns the key, which also means no custom colour.
    const TColor custom = data.CustomColor() ? OwnColorOf(data) : static_cast<TColor>(TransparentKey);
    PaintSectionBackground(data.SectionIndex, data.SkinSection(), backdrop, state, r, offset, bitmap,
                           data.GetSkinManager(), data.PatternIndex, data.HotPatternIndex, custom);
}

void PaintControlFace(TsCommonData& data, TsBackgroundSource backdrop, int state, RECT r, POINT offset, TBitmap& bitmap,
                      bool cornersUseBackdrop) {
    const TsGeneralData* section = PaintableSection(data, r, bitmap);
    if (section == nullptr) return;
    const TsSkinTables& tables = data.GetSkinManager()->Tables();
    state = ClampState(state, *section);
    // Gets the state already clamped, and clamps again inside.
    PaintControlBackground(data, backdrop, state, r, offset, bitmap);
    backdrop.X += offset.x;
    backdrop.Y += offset.y;
    // Here corners come before the borders mask, so the borders lie over them;
    // PaintControlFaceOnParent uses the opposite order.
    PaintCornerImages(bitmap, r, tables, *section, state);
    const TsMaskData* mask = ControlBordersMask(data, tables, state);
    if (mask != nullptr) DrawBordersMask(bitmap, r, backdrop, *mask, state, cornersUseBackdrop);
    // Without borders a see-through face would carry the tint into what shows through it.
    const int transparency = state == 0 ? section->Transparency : section->HotTransparency;
    if (mask == nullptr && transparency != 0) return;
    // Hue and saturation act on the whole bitmap, not only on R.
    ApplyHueAndSaturation(data, bitmap);
}

void ApplyHueAndSaturation(const TsCommonData& data, TBitmap& bitmap) {
    // A zero setting skips its pass.
    if (data.HUEOffset != 0) ShiftBitmapHue(&bitmap, data.HUEOffset);
    if (data.Saturation != 0) AdjustBitmapSaturation(&bitmap, data.Saturation);
}

void PaintControlFaceOnParent(TsCommonData& data, TControl& parent, int state, RECT r, POINT offset, TBitmap& bitmap,
                              bool cornersUseBackdrop) {
    const TsGeneralData* section = PaintableSection(data, r, bitmap);
    if (section == nullptr) return;
    const TsSkinTables& tables = data.GetSkinManager()->Tables();
    state = ClampState(state, *section);
    TsBackgroundRequest request;
    // The parent supplies the backdrop for the host's bounds, or for R when there is no host
    // control.
    request.R = data.HostControl != nullptr ? data.HostControl->BoundsRect() : r;
    GetControlBackdrop(request, parent, false);
    TsBackgroundSource backdrop = BackdropFromQuery(request);
    PaintControlBackground(data, backdrop, state, r, offset, bitmap);
    backdrop.X += offset.x;
    backdrop.Y += offset.y;
    if (const TsMaskData* mask = ControlBordersMask(data, tables, state))
        DrawBordersMask(bitmap, r, backdrop, *mask, state, cornersUseBackdrop);
    // Drawn after the borders mask, so corners lie on top. No hue or saturation pass follows.
    PaintCornerImages(bitmap, r, tables, *section, state);
}

void PaintSectionWithMask(int sectionIndex, int maskIndex, int patternIndex, int hotPatternIndex,
                          const std::string& sectionName, TsBackgroundSource backdrop, int state, RECT r, POINT offset,
                          TBitmap& bitmap, TsSkinManager* manager) {
    (void)sectionName;
    manager = ManagerOrDefault(manager);
    if (!manager || !IsValidSectionIndex(manager->Tables(), sectionIndex) || !PaintableRect(r, bitmap)) return;
    const TsSkinTables& tables = manager->Tables();
    const TsGeneralData& section = tables.Sections[static_cast<size_t>(sectionIndex)];
    state = ClampState(state, section);
    Look look = ChooseLook(section, state, kNoColour);
    // The texture comes straight from the mask table by the index for the state: no name look-up
    // and no pattern table.
    if (look.imagePercent > 0) look.texture.mask = MaskAt(tables, state == 0 ? patternIndex : hotPatternIndex);
    int t = look.transparency;
    auto compose = [&](TBitmap& target, RECT area) {
        // With nothing of the section's own showing, an unknown backdrop's colour stands in.
        if (look.imagePercent + look.gradientPercent == 0 && !backdrop.Valid && t == 100)
            FillBitmapRect32(target, area, static_cast<TColor>(backdrop.Color));
        else
            ComposeLook(target, area, look, false);
    };
    // Fully transparent over a real backdrop: only the backdrop is copied.
    if (backdrop.Valid && t == 100) {
        CopyBackdrop(bitmap, r, backdrop, offset);
    } else if (!backdrop.Valid || t == 0) {
        compose(bitmap, r);
    } else {
        // The look is composed first, because CopyBackdrop then overwrites R before the blend.
        auto composed = NewPf32Bitmap(RectWidth(r), RectHeight(r));
        compose(*composed, RECT{0, 0, composed->Width(), composed->Height()});
        CopyBackdrop(bitmap, r, backdrop, offset);
        BlendRectAt(bitmap, *composed, ClampToByte(t * 255 / 100), RECT{0, 0, composed->Width(), composed->Height()},
                    POINT{r.left, r.top});
    }
    backdrop.X += offset.x;
    backdrop.Y += offset.y;
    // The borders mask comes from maskIndex, not from the section's BordersMaskIdx.
    if (const TsMaskData* mask = MaskAt(tables, maskIndex)) DrawBordersMask(bitmap, r, backdrop, *mask, state, true);
}

void PaintSectionToDC(int sectionIndex, const std::string& sectionName, TsBackgroundSource backdrop, int state, RECT r,
                      POINT offset, HDC dc, TsSkinManager* manager) {
    manager = ManagerOrDefault(manager);
    if (!manager || !IsValidSectionIndex(manager->Tables(), sectionIndex) || r.left < 0 || r.top < 0 || IsRectEmpty(r))
        return;
    // The section is painted at (0, 0) of a bitmap the size of R, then copied to R's top-left
    // corner; the DC's state is saved and restored around the copy.
    auto picture = NewPf32Bitmap(RectWidth(r), RectHeight(r));
    PaintSkinSection(sectionIndex, sectionName, backdrop, state, RECT{0, 0, picture->Width(), picture->Height()},
                     offset, *picture, manager);
    int saved = SaveDC(dc);
    BitBlt(dc, r.left, r.top, picture->Width(), picture->Height(), picture->Canvas().Handle(), 0, 0, SRCCOPY);
    RestoreDC(dc, saved);
}

int PaintNamedSection(TBitmap& bitmap, const std::string& sectionName, const std::string& fallbackName, int state,
                      TsSkinManager* manager, RECT r, TColor color, HDC dc) {
    manager = ManagerOrDefault(manager);
    int index = GetSectionIndex(manager, sectionName);
    // The fallback name is used only when the first name gives no valid section. The return value
    // may still be invalid, and callers can test it.
    if (!manager || !IsValidSectionIndex(manager->Tables(), index)) index = GetSectionIndex(manager, fallbackName);
    if (!manager || !IsValidSectionIndex(manager->Tables(), index)) return index;
    TsBackgroundSource backdrop;
    backdrop.Color = static_cast<std::uint32_t>(color);
    // With a DC, the bitmap is first filled from the DC starting at R's top-left, and then it
    // becomes the backdrop; the colour argument is dropped.
    if (dc) {
        BitBlt(bitmap.Canvas().Handle(), 0, 0, bitmap.Width(), bitmap.Height(), dc, r.left, r.top, SRCCOPY);
        backdrop = InitBackgroundSource(&bitmap, 0, 0);
    }
    // The name passed on is the one stored in the table for the section found, which may be the
    // fallback's.
    const std::string& name = manager->Tables().Sections[static_cast<size_t>(index)].SectionName;
    PaintSkinSection(index, name, backdrop, state, RECT{0, 0, bitmap.Width(), bitmap.Height()}, POINT{0, 0}, bitmap,
                     manager);
    return index;
}

}  // namespace parch
