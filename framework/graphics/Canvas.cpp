/*
 * TCanvas draws on a device context and keeps a bit mask of what is currently selected into it:
 * the context itself, the font, the pen and the brush. A change to a tool clears that tool's bit
 * through its OnChange. RequiredState then selects only the missing pieces before each operation.
 * Drawing operations call Changing first and Changed last, which fire OnChanging and OnChange
 * around the work. Letting the context go selects the stock objects back, so the tools' own
 * handles can be deleted.
 */
#include "framework/graphics/Canvas.h"

#include "base/Exceptions.h"
#include "framework/graphics/Graphic.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi/PensBrushes.h"

namespace parch {

TCanvas::TCanvas()
    : font_(std::make_unique<TFont>()), pen_(std::make_unique<TPen>()), brush_(std::make_unique<TBrush>()) {
    // Each tool clears only its own bit, so the context stays valid and only that tool is selected
    // again before the next operation that needs it.
    font_->OnChange = [this] { state_ &= ~kFontValid; };
    pen_->OnChange = [this] { state_ &= ~kPenValid; };
    brush_->OnChange = [this] { state_ &= ~kBrushValid; };
}

TCanvas::~TCanvas() {
    // Member destructors run after this body, so the stock objects are already back in the context
    // when the font, pen and brush delete their handles.
    SetHandle(nullptr);
}

HDC TCanvas::Handle() {
    // Changing runs before the context is created or the tools selected, so an override can act
    // before anything is drawn.
    Changing();
    RequiredState(kHandleValid | kFontValid | kPenValid | kBrushValid);
    return handle_;
}

void TCanvas::SetHandle(HDC dc) {
    // Setting the same context again keeps the selected tools and the state bits.
    if (dc == handle_) return;
    if (handle_) {
        // The old context gets the stock objects back and all bits are cleared, so a new context
        // has every tool selected afresh on first use.
        DeselectHandles();
        handle_ = nullptr;
        state_ &= ~kHandleValid;
    }
    if (dc) {
        handle_ = dc;
        state_ |= kHandleValid;
    }
}

void TCanvas::DeselectHandles() {
    // This does nothing without a context or when no tool is selected.
    if (!handle_ || !(state_ & (kFontValid | kPenValid | kBrushValid))) return;
    SelectObject(handle_, GetStockObject(BLACK_PEN));
    SelectObject(handle_, GetStockObject(HOLLOW_BRUSH));
    SelectObject(handle_, GetStockObject(SYSTEM_FONT));
    state_ &= ~(kFontValid | kPenValid | kBrushValid);
}

void TCanvas::RequiredState(unsigned required) {
    // Example: state_ 3 (handle and font) and required 13 (handle, pen, brush) give missing 12, so
    // only the pen and brush are selected, and state_ becomes 15.
    const unsigned missing = required & ~state_;
    if (!missing) return;
    // CreateHandle is called only when there is no context at all; if it still leaves none,
    // drawing raises EInvalidOperation.
    if ((missing & kHandleValid) && !handle_) {
        CreateHandle();
        if (!handle_) throw EInvalidOperation("Canvas does not allow drawing");
    }
    if (missing & kFontValid) {
        SelectObject(handle_, font_->Handle());
        // The text colour is set together with the font, so a colour change, which only clears
        // kFontValid, reaches the context.
        SetTextColor(handle_, ColorToRGB(font_->Color()));
    }
    if (missing & kPenValid) {
        SelectObject(handle_, pen_->Handle());
        // The table is indexed by TPenMode in declaration order, e.g. pmCopy (4) gives R2_COPYPEN;
        // the mode is set on the context because it is not part of the pen handle.
        static constexpr int kRop2[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                                        R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                        R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                                        R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
        SetROP2(handle_, kRop2[pen_->Mode()]);
    }
    if (missing & kBrushValid) {
        SelectObject(handle_, brush_->Handle());
        SetBkColor(handle_, ColorToRGB(brush_->Color()));
        // Only a solid brush gives an opaque background behind text and hatches; every other style
        // leaves it transparent.
        SetBkMode(handle_, brush_->Style() == bsSolid ? OPAQUE : TRANSPARENT);
    }
    state_ |= required;
}

void TCanvas::Changing() {
    if (OnChanging) OnChanging();
}

void TCanvas::Changed() {
    if (OnChange) OnChange();
}

POINT TCanvas::PenPos() {
    // Reading and moving the pen position needs no tools, and neither call fires Changing or
    // Changed.
    RequiredState(kHandleValid);
    POINT position{};
    GetCurrentPositionEx(handle_, &position);
    return position;
}

void TCanvas::MoveTo(int x, int y) {
    RequiredState(kHandleValid);
    MoveToEx(handle_, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
    Changing();
    RequiredState(kHandleValid | kPenValid | kBrushValid);
    ::parch::LineTo(handle_, x, y);
    Changed();
}

void TCanvas::FillRect(const RECT& rect) {
    Changing();
    RequiredState(kHandleValid | kBrushValid);
    ::parch::FillRect(handle_, &rect, brush_->Handle());
    Changed();
}

void TCanvas::FrameRect(const RECT& rect) {
    Changing();
    RequiredState(kHandleValid | kBrushValid);
    ::parch::FrameRect(handle_, &rect, brush_->Handle());
    Changed();
}

void TCanvas::DrawFocusRect(const RECT& rect) {
    Changing();
    RequiredState(kHandleValid | kBrushValid);
    ::parch::DrawFocusRect(handle_, &rect);
    Changed();
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    Changing();
    RequiredState(kHandleValid | kPenValid | kBrushValid);
    ::parch::Rectangle(handle_, left, top, right, bottom);
    Changed();
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
    Changing();
    RequiredState(kHandleValid | kPenValid | kBrushValid);
    ::parch::RoundRect(handle_, left, top, right, bottom, cornerWidth, cornerHeight);
    Changed();
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    Changing();
    RequiredState(kHandleValid | kPenValid | kBrushValid);
    ::parch::Ellipse(handle_, left, top, right, bottom);
    Changed();
}

void TCanvas::Polygon(std::span<const POINT> points) {
    Changing();
    RequiredState(kHandleValid | kPenValid | kBrushValid);
    ::parch::Polygon(handle_, points.data(), static_cast<int>(points.size()));
    Changed();
}

void TCanvas::Polyline(std::span<const POINT> points) {
    Changing();
    RequiredState(kHandleValid | kPenValid | kBrushValid);
    ::parch::Polyline(handle_, points.data(), static_cast<int>(points.size()));
    Changed();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    Changing();
    RequiredState(kHandleValid | kFontValid | kBrushValid);
    ExtTextOut(handle_, x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
    // The pen position ends at x plus the text's width in the same font, so a following TextOut
    // continues the line.
    MoveToEx(handle_, x + TextWidth(text), y, nullptr);
    Changed();
}

void TCanvas::TextRect(const RECT& rect, int x, int y, const std::string& text) {
    Changing();
    RequiredState(kHandleValid | kFontValid | kBrushValid);
    // The text is always clipped to rect; rect is filled with the background colour only when the
    // brush is not clear.
    const UINT options = ETO_CLIPPED | (brush_->Style() != bsClear ? ETO_OPAQUE : 0);
    ExtTextOut(handle_, x, y, options, &rect, text.data(), static_cast<UINT>(text.size()), nullptr);
    Changed();
}

SIZE TCanvas::TextExtent(const std::string& text) {
    // Measuring needs the font only, and it fires no change events.
    RequiredState(kHandleValid | kFontValid);
    SIZE size{};
    GetTextExtentPoint32(handle_, text.data(), static_cast<int>(text.size()), &size);
    return size;
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    // A null or empty graphic draws nothing; otherwise a 16x16 picture at (10, 5) goes into {10,
    // 5, 26, 21}.
    if (!graphic || graphic->Empty()) return;
    StretchDraw(RECT{x, y, x + graphic->Width(), y + graphic->Height()}, graphic);
}

void TCanvas::StretchDraw(const RECT& rect, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    Changing();
    RequiredState(kHandleValid);
    // The graphic draws itself through this canvas; only the context is made ready here, and the
    // graphic selects what else it uses.
    graphic->Draw(*this, rect);
    Changed();
}

void TCanvas::CopyRect(const RECT& destRect, TCanvas& source, const RECT& sourceRect) {
    Changing();
    RequiredState(kHandleValid | kBrushValid);
    // source.Handle() fires the source's Changing and selects its tools; rectangles of different
    // sizes stretch the copy.
    HDC sourceDC = source.Handle();
    StretchBlt(handle_, destRect.left, destRect.top, destRect.right - destRect.left, destRect.bottom - destRect.top,
               sourceDC, sourceRect.left, sourceRect.top, sourceRect.right - sourceRect.left,
               sourceRect.bottom - sourceRect.top, CopyMode);
    Changed();
}

TColor TCanvas::Pixels(int x, int y) {
    RequiredState(kHandleValid);
    const COLORREF color = GetPixel(handle_, x, y);
    // CLR_INVALID from GetPixel, as for a point outside the clipping region, becomes clNone.
    return color == CLR_INVALID ? clNone : static_cast<TColor>(color);
}

void TCanvas::SetPixels(int x, int y, TColor color) {
    Changing();
    RequiredState(kHandleValid | kPenValid);
    SetPixel(handle_, x, y, ColorToRGB(color));
    Changed();
}

RECT TCanvas::ClipRect() {
    RequiredState(kHandleValid);
    RECT box{};
    GetClipBox(handle_, &box);
    return box;
}

void TCanvas::Lock() {
    // The mutex is recursive, so one thread may lock again while holding it; lockCount_ counts
    // every hold.
    lock_.lock();
    ++lockCount_;
}

void TCanvas::Unlock() {
    // Each Unlock must pair with an earlier successful Lock or TryLock on the same thread.
    --lockCount_;
    lock_.unlock();
}

bool TCanvas::TryLock() {
    // The count grows only when the lock was taken.
    if (!lock_.try_lock()) return false;
    ++lockCount_;
    return true;
}

void TCanvas::Refresh() {
    // The context is kept; the next operation selects the tools again.
    DeselectHandles();
}

}  // namespace parch
