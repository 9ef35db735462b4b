/*
 * Implements colour resolution and the three drawing tools. Each tool keeps its properties and
 * builds its graphics handle lazily in Handle(). A change to a property that shapes the handle
 * drops it so the next Handle() rebuilds it. Every change fires OnChange through
 * TGraphicsObject::Changed. The font's setters and Handle take the owner lock when one is set.
 */
#include "framework/graphics/Graphics.h"

#include <cmath>
#include <cstring>

#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/os/KernelCalls.h"

namespace parch {

COLORREF ColorToRGB(TColor color) {
    // A set top bit makes the value negative, and its low byte selects the system colour, e.g.
    // clBtnFace resolves through GetSysColor(COLOR_BTNFACE); clNone and clDefault are positive and
    // pass through as they are.
    if (color < 0) return GetSysColor(color & 0xFF);
    return static_cast<COLORREF>(color);
}

void TGraphicsObject::Changed() {
    if (OnChange) OnChange();
}

std::unique_lock<std::recursive_mutex> TGraphicsObject::LockOwner() {
    // Without an owner lock this returns an empty lock holding nothing; with one, the lock is held
    // until the caller's scope ends.
    return ownerLock_ ? std::unique_lock(*ownerLock_) : std::unique_lock<std::recursive_mutex>();
}

// --- TFont ---

TFont::TFont() = default;

TFont::~TFont() {
    ReleaseHandle();
}

void TFont::ReleaseHandle() {
    if (handle_) DeleteObject(handle_);
    handle_ = nullptr;
}

void TFont::FontChanged() {
    // Dropping the handle makes Handle() build one from the new properties; Changed lets a canvas
    // select it again.
    ReleaseHandle();
    Changed();
}

void TFont::SetName(const std::string& name) {
    auto lock = LockOwner();
    // An empty name is ignored.
    if (name.empty() || name == name_) return;
    name_ = name;
    FontChanged();
}

int TFont::Size() const {
    // Example: height -11 at 96 pixels per inch gives -MulDiv(-11, 72, 96) = 8 points, and
    // SetSize(8) gives back -MulDiv(8, 96, 72) = -11.
    return -MulDiv(height_, 72, pixelsPerInch_);
}

void TFont::SetSize(int points) {
    SetHeight(-MulDiv(points, pixelsPerInch_, 72));
}

void TFont::SetHeight(int height) {
    auto lock = LockOwner();
    if (height == height_) return;
    height_ = height;
    FontChanged();
}

void TFont::SetColor(TColor color) {
    auto lock = LockOwner();
    if (color == color_) return;
    color_ = color;
    Changed();  // the colour is not part of the handle
}

void TFont::SetStyle(TFontStyles style) {
    auto lock = LockOwner();
    if (style == style_) return;
    style_ = style;
    FontChanged();
}

void TFont::SetCharset(BYTE charset) {
    auto lock = LockOwner();
    if (charset == charset_) return;
    charset_ = charset;
    FontChanged();
}

void TFont::SetPitch(TFontPitch pitch) {
    auto lock = LockOwner();
    if (pitch == pitch_) return;
    pitch_ = pitch;
    FontChanged();
}

void TFont::SetOrientation(int orientation) {
    auto lock = LockOwner();
    if (orientation == orientation_) return;
    orientation_ = orientation;
    FontChanged();
}

void TFont::SetQuality(TFontQuality quality) {
    auto lock = LockOwner();
    if (quality == quality_) return;
    quality_ = quality;
    FontChanged();
}

void TFont::SetPixelsPerInch(int pixelsPerInch) {
    // A non-positive value is ignored; a change fires no event and keeps the handle, because the
    // height in pixels stays as it is and only the point conversion changes.
    if (pixelsPerInch > 0) pixelsPerInch_ = pixelsPerInch;
}

HFONT TFont::Handle() {
    auto lock = LockOwner();
    // The cached handle is reused until a property change drops it.
    if (handle_) return handle_;
    // The quality and pitch tables are indexed by TFontQuality and TFontPitch in declaration
    // order.
    static constexpr BYTE kQualities[] = {DEFAULT_QUALITY,   1, 2, NONANTIALIASED_QUALITY, ANTIALIASED_QUALITY,
                                          CLEARTYPE_QUALITY, 6};
    static constexpr BYTE kPitches[] = {DEFAULT_PITCH, VARIABLE_PITCH, FIXED_PITCH};
    LOGFONT logical;
    logical.lfHeight = height_;
    logical.lfEscapement = orientation_;
    logical.lfOrientation = orientation_;
    logical.lfWeight = (style_ & fsBold) ? FW_BOLD : FW_NORMAL;
    logical.lfItalic = (style_ & fsItalic) ? 1 : 0;
    logical.lfUnderline = (style_ & fsUnderline) ? 1 : 0;
    logical.lfStrikeOut = (style_ & fsStrikeOut) ? 1 : 0;
    logical.lfCharSet = charset_;
    logical.lfQuality = kQualities[quality_];
    logical.lfPitchAndFamily = kPitches[pitch_];
    std::strncpy(logical.lfFaceName, name_.c_str(), LF_FACESIZE - 1);
    handle_ = CreateFontIndirect(&logical);
    // Assign keeps a handle only when this flag is set.
    handleFromProperties_ = true;
    return handle_;
}

void TFont::SetHandle(HFONT handle) {
    auto lock = LockOwner();
    LOGFONT logical;
    // A null handle, or one that GetObject cannot describe in full, is ignored and the font stays
    // as it was.
    if (!handle || GetObject(handle, sizeof logical, &logical) != static_cast<int>(sizeof logical)) return;
    ReleaseHandle();
    handle_ = handle;
    handleFromProperties_ = false;
    name_ = logical.lfFaceName;
    height_ = logical.lfHeight;
    orientation_ = logical.lfEscapement;
    // A weight of FW_SEMIBOLD or more reads as bold; the orientation comes from the escapement,
    // and the pitch from the low two bits.
    style_ = (logical.lfWeight >= FW_SEMIBOLD ? fsBold : 0) | (logical.lfItalic ? fsItalic : 0) |
             (logical.lfUnderline ? fsUnderline : 0) | (logical.lfStrikeOut ? fsStrikeOut : 0);
    charset_ = logical.lfCharSet;
    const BYTE pitch = logical.lfPitchAndFamily & 0x03;
    pitch_ = pitch == FIXED_PITCH ? fpFixed : pitch == VARIABLE_PITCH ? fpVariable : fpDefault;
    // Only Changed, not FontChanged, so the handle just taken over is kept.
    Changed();
}

void TFont::Assign(const TFont& source) {
    if (&source == this) return;
    auto lock = LockOwner();
    // Canvases take a control's font before every paint: the same font keeps the handle made
    // from it. A handle taken over may hold more than the properties tell, and is made anew.
    if (handle_ && handleFromProperties_ && name_ == source.name_ && height_ == source.height_ &&
        style_ == source.style_ && charset_ == source.charset_ && pitch_ == source.pitch_ &&
        orientation_ == source.orientation_ && quality_ == source.quality_) {
        // The text colour is not part of the handle, but Changed still fires so a canvas sets the
        // new colour.
        color_ = source.color_;
        pixelsPerInch_ = source.pixelsPerInch_;
        Changed();
        return;
    }
    // Otherwise every property is copied and the handle is dropped to be built anew.
    name_ = source.name_;
    height_ = source.height_;
    color_ = source.color_;
    style_ = source.style_;
    charset_ = source.charset_;
    pitch_ = source.pitch_;
    orientation_ = source.orientation_;
    quality_ = source.quality_;
    pixelsPerInch_ = source.pixelsPerInch_;
    FontChanged();
}

// --- TPen ---

TPen::~TPen() {
    ReleaseHandle();
}

void TPen::ReleaseHandle() {
    if (handle_) DeleteObject(handle_);
    handle_ = nullptr;
}

void TPen::PenChanged() {
    ReleaseHandle();
    Changed();
}

void TPen::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    PenChanged();
}

void TPen::SetWidth(int width) {
    // A negative width is ignored.
    if (width < 0 || width == width_) return;
    width_ = width;
    PenChanged();
}

void TPen::SetStyle(TPenStyle style) {
    if (style == style_) return;
    style_ = style;
    PenChanged();
}

void TPen::SetMode(TPenMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    Changed();  // applied by the canvas, not part of the handle
}

HPEN TPen::Handle() {
    if (!handle_) {
        static constexpr int kStyles[] = {PS_SOLID,      PS_DASH, PS_DOT,        PS_DASHDOT,
                                          PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
        // The table is indexed by TPenStyle in order, psClear giving PS_NULL; a system colour is
        // resolved when the handle is made.
        handle_ = CreatePen(kStyles[style_], width_, ColorToRGB(color_));
    }
    return handle_;
}

void TPen::Assign(const TPen& source) {
    if (&source == this) return;
    color_ = source.color_;
    width_ = source.width_;
    style_ = source.style_;
    mode_ = source.mode_;
    PenChanged();
}

// --- TBrush ---

TBrush::~TBrush() {
    ReleaseHandle();
}

void TBrush::ReleaseHandle() {
    // Only an owned handle is deleted; the stock clear brush never is.
    if (handle_ && ownsHandle_) DeleteObject(handle_);
    handle_ = nullptr;
    ownsHandle_ = false;
}

void TBrush::BrushChanged() {
    ReleaseHandle();
    Changed();
}

void TBrush::SetColor(TColor color) {
    // The same colour on a clear brush still goes on, turning the brush solid.
    if (color == color_ && style_ != bsClear) return;
    color_ = color;
    if (style_ == bsClear) style_ = bsSolid;
    BrushChanged();
}

void TBrush::SetStyle(TBrushStyle style) {
    if (style == style_) return;
    style_ = style;
    BrushChanged();
}

void TBrush::SetBitmap(TBitmap* bitmap) {
    if (bitmap == bitmap_) return;
    // The brush only points at the bitmap and never frees it.
    bitmap_ = bitmap;
    BrushChanged();
}

HBRUSH TBrush::Handle() {
    // A non-empty pattern bitmap wins over style and colour; an empty one falls back to them. For
    // hatches, bsVertical gives HS_HORIZONTAL + 1.
    if (handle_) return handle_;
    // The handle counts as owned unless the stock clear brush is taken below.
    ownsHandle_ = true;
    if (bitmap_ && !bitmap_->Empty()) {
        handle_ = CreatePatternBrush(bitmap_->Handle());
    } else if (style_ == bsSolid) {
        handle_ = CreateSolidBrush(ColorToRGB(color_));
    } else if (style_ == bsClear) {
        handle_ = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        ownsHandle_ = false;
    } else {
        // bsHorizontal.. bsDiagCross follow the hatch indexes in order.
        handle_ = CreateHatchBrush(static_cast<int>(style_) - bsHorizontal + HS_HORIZONTAL, ColorToRGB(color_));
    }
    return handle_;
}

void TBrush::Assign(const TBrush& source) {
    if (&source == this) return;
    color_ = source.color_;
    style_ = source.style_;
    // Both brushes then point at the same bitmap.
    bitmap_ = source.bitmap_;
    BrushChanged();
}

}  // namespace parch
