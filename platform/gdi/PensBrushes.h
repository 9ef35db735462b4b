/*
 * Declares the pen, brush and palette objects and the functions that create them. Each class
 * reports its kind and object type and describes itself through Describe. Pens and brushes keep
 * the full style value and expose masked parts of it, and brushes also carry the expanded pattern
 * set by SetPattern.
 */
#pragma once
// Pens, brushes and palettes.

#include <vector>

#include "platform/gdi/GdiObject.h"

namespace parch {

class GdiPen : public GdiObject {
public:
    static constexpr GdiObjectKind kKind = GdiObjectKind::Pen;
    GdiPen(DWORD style, int width, COLORREF color, bool extended)
        : GdiObject(kKind), style_(style), width_(width), color_(color), extended_(extended) {}

    // The object type follows how the pen was made, not its style.
    DWORD ObjectType() const override { return extended_ ? OBJ_EXTPEN : OBJ_PEN; }
    int Describe(int size, void* buffer) const override;

    // style_ also holds the type, cap and join bits, so each accessor masks out only its own part.
    DWORD Style() const { return style_ & PS_STYLE_MASK; }
    DWORD EndCap() const { return style_ & PS_ENDCAP_MASK; }
    DWORD Join() const { return style_ & PS_JOIN_MASK; }
    int Width() const { return width_; }
    COLORREF Color() const { return color_; }
    bool IsNull() const { return Style() == PS_NULL; }
    // One-pixel pens follow the pixel rules of cosmetic lines; wider ones are filled outlines.
    bool IsThin() const { return width_ <= 1; }
    // The stock DC_PEN follows the context's pen colour.
    bool FollowsDCColor() const { return followsDCColor_; }
    void SetFollowsDCColor() { followsDCColor_ = true; }

private:
    DWORD style_;
    int width_;
    COLORREF color_;
    // True for pens from ExtCreatePen. It selects OBJ_EXTPEN and the EXTLOGPEN description.
    bool extended_;
    bool followsDCColor_ = false;
};

class GdiBrush : public GdiObject {
public:
    static constexpr GdiObjectKind kKind = GdiObjectKind::Brush;
    GdiBrush(UINT style, COLORREF color, int hatch) : GdiObject(kKind), style_(style), color_(color), hatch_(hatch) {}

    DWORD ObjectType() const override { return OBJ_BRUSH; }
    int Describe(int size, void* buffer) const override;

    UINT Style() const { return style_; }
    COLORREF Color() const { return color_; }
    int Hatch() const { return hatch_; }
    bool IsNull() const { return style_ == BS_NULL; }
    bool FollowsDCColor() const { return followsDCColor_; }
    void SetFollowsDCColor() { followsDCColor_ = true; }

    // Pattern brushes keep their own copy of the pattern as colours; a monochrome pattern
    // keeps its bits instead (0 = text colour, 1 = background colour when painted).
    int PatternWidth() const { return patternWidth_; }
    int PatternHeight() const { return patternHeight_; }
    bool PatternIsMonochrome() const { return patternMono_; }
    // Colour (or monochrome bit) at pattern position (x, y), both already wrapped.
    COLORREF PatternColor(int x, int y) const { return pattern_[static_cast<size_t>(y) * patternWidth_ + x]; }
    // Replaces the pattern. pixels must hold width * height entries row by row, because
    // PatternColor indexes y * width + x with no bounds check.
    void SetPattern(int width, int height, bool monochrome, std::vector<COLORREF> pixels);

private:
    UINT style_;
    COLORREF color_;
    // The hatch index as passed. It is also what Describe reports as lbHatch.
    int hatch_;
    bool followsDCColor_ = false;
    // Stays zero until SetPattern is called; solid and null brushes keep an empty pattern.
    int patternWidth_ = 0;
    int patternHeight_ = 0;
    bool patternMono_ = false;
    std::vector<COLORREF> pattern_;
};

class GdiPalette : public GdiObject {
public:
    static constexpr GdiObjectKind kKind = GdiObjectKind::Palette;
    explicit GdiPalette(std::vector<PALETTEENTRY> entries) : GdiObject(kKind), entries_(std::move(entries)) {}

    DWORD ObjectType() const override { return OBJ_PAL; }
    int Describe(int size, void* buffer) const override;
    // Returns a mutable reference, so callers can change entries in place.
    std::vector<PALETTEENTRY>& Entries() { return entries_; }

private:
    std::vector<PALETTEENTRY> entries_;
};

// Each of these returns nullptr when its parameters are refused.
HPEN CreatePen(int style, int width, COLORREF color);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HPALETTE CreatePalette(const LOGPALETTE* palette);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

}  // namespace parch
