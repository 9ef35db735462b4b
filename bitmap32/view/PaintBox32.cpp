/*
 * Keeps an off-screen 32-bit buffer sized to the viewport, renders it again when it is marked
 * stale, and copies it to the screen in Paint through the buffer backend's paint support. The
 * repaint mode picks how changes become invalid areas: the optimizer notes buffer changes and
 * later computes rectangles, direct mode adds each changed area and repaints at once, and other
 * modes leave the list empty. wholeRepaintPending_ overrides the optimizer and forces a full
 * render. Paint clears the invalid list and that flag after each screen paint. WM_PAINT and
 * CM_INVALIDATE are intercepted so optimized partial repaints go through PaintNow.
 */
#include "bitmap32/view/PaintBox32.h"

#include <algorithm>

#include "base/ScopeExit.h"
#include "bitmap32/Bitmap32Backends.h"
#include "framework/ControlInternals.h"
#include "framework/Messages.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/WinApi.h"

namespace parch {

namespace {

// The buffer grows by the margin beyond the need and shrinks only when more than the margin
// would be spare; it never drops below one pixel.
int FittedBufferExtent(int current, int needed, int margin) {
    // Example with margin 20 and current 100: need 150 gives 170, need 70 gives 70 since 70 < 80,
    // and need 90 keeps 100.
    int extent = current;
    if (current < needed)
        extent = needed + margin;
    else if (needed < current - margin)
        extent = needed;
    return std::max(extent, 1);
}

}  // namespace

TCustomPaintBox32::TCustomPaintBox32(TComponent* owner)
    : TCustomControl(owner), buffer_(std::make_unique<TBitmap32>()), invalidAreas_(std::make_unique<TRectList>()) {
    // The optimizer holds raw pointers to the buffer and the invalid list, so it must not outlive
    // them.
    repaintOptimizer_ = std::make_unique<TMicroTilesRepaintOptimizer>(buffer_.get(), invalidAreas_.get());
    SetHeight(192);
    SetWidth(192);
}

TCustomPaintBox32::~TCustomPaintBox32() {
    // The buffer's hooks point back here; silence them before the parts go.
    buffer_->OnAreaChanged = nullptr;
    // The optimizer is released here, before the buffer and list members it points into are
    // destroyed.
    repaintOptimizer_.reset();
}

RECT TCustomPaintBox32::ComputeViewport() const {
    return RECT{0, 0, Width(), Height()};
}

void TCustomPaintBox32::Invalidate() {
    // A stale buffer makes the next Paint call RenderBuffer before copying to the screen.
    bufferCurrent_ = false;
    TCustomControl::Invalidate();
}

void TCustomPaintBox32::InvalidateWhole() {
    // Pending optimizer tiles are dropped because the flag makes RenderBuffer clear the list and
    // UsesCustomRepaint return false.
    if (repaintOptimizer_->Enabled()) repaintOptimizer_->ResetState();
    wholeRepaintPending_ = true;
    Invalidate();
}

void TCustomPaintBox32::Loaded() {
    bufferCurrent_ = false;
    TCustomControl::Loaded();
}

void TCustomPaintBox32::Resize() {
    FitBuffer();
    bufferCurrent_ = false;
    TCustomControl::Resize();
}

void TCustomPaintBox32::SetBounds(int left, int top, int width, int height) {
    TCustomControl::SetBounds(left, top, width, height);
    // At design time the buffer is refitted on every bounds change as well as on Resize.
    if (ComponentState() & csDesigning) FitBuffer();
    bufferCurrent_ = false;
}

void TCustomPaintBox32::FitBuffer() {
    const RECT viewport = ComputeViewport();
    const int needW = std::max(0, static_cast<int>(viewport.right - viewport.left));
    const int needH = std::max(0, static_cast<int>(viewport.bottom - viewport.top));
    const int newW = FittedBufferExtent(buffer_->Width(), needW, bufferMargin_);
    const int newH = FittedBufferExtent(buffer_->Height(), needH, bufferMargin_);
    // An unchanged size returns early so it does not trigger the whole-view invalidation below.
    if (newW == buffer_->Width() && newH == buffer_->Height()) return;
    const int oldW = buffer_->Width(), oldH = buffer_->Height();
    {
        buffer_->Lock();
        ScopeExit unlock([this] { buffer_->Unlock(); });
        buffer_->SetSize(newW, newH);
    }
    // The old size is passed for overrides; here only the new size reaches the optimizer.
    BufferSizeChanged(oldW, oldH);
    // The resized buffer holds no valid picture, so everything must be repainted.
    InvalidateWhole();
}

void TCustomPaintBox32::BufferSizeChanged(int, int) {
    if (repaintOptimizer_->Enabled()) repaintOptimizer_->NoteBufferResize(buffer_->Width(), buffer_->Height());
}

void TCustomPaintBox32::SetRepaintMode(TRepaintMode mode) {
    // The optimizer may already be gone during destruction, so the buffer hook is left alone then.
    if (repaintOptimizer_) {
        // In optimizer mode buffer writes are noted directly unless the class reports areas to the
        // optimizer itself.
        if (mode == rmOptimizer && !FeedsOptimizerItself()) {
            TCustomRepaintOptimizer* optimizer = repaintOptimizer_.get();
            buffer_->OnAreaChanged = [optimizer](TObject* sender, const RECT& area, std::uint32_t info) {
                optimizer->NoteAreaUpdate(sender, area, info);
            };
        } else if (mode == rmDirect) {
            buffer_->OnAreaChanged = [this](TObject* sender, const RECT& area, std::uint32_t info) {
                OnDirectAreaUpdate(sender, area, info);
            };
        } else {
            buffer_->OnAreaChanged = nullptr;
        }
        repaintOptimizer_->SetEnabled(mode == rmOptimizer);
    }
    repaintMode_ = mode;
    // Any mode change marks the buffer stale so the next paint renders it whole.
    Invalidate();
}

void TCustomPaintBox32::OnDirectAreaUpdate(TObject*, const RECT& area, std::uint32_t) {
    invalidAreas_->Add(area);
    // Direct mode repaints at once for each change unless a custom paint is in progress.
    if (!(ControlState() & csCustomPaint)) Repaint();
}

bool TCustomPaintBox32::UsesCustomRepaint() {
    // True only when the optimizer is on, no whole repaint is pending, and it has updates, so
    // partial repainting is worth doing.
    return repaintOptimizer_->Enabled() && !wholeRepaintPending_ && repaintOptimizer_->HasPendingUpdates();
}

bool TCustomPaintBox32::HasInvalidAreas() {
    // The base class always reports areas; subclasses collect first and answer from the list.
    return true;
}

void TCustomPaintBox32::CollectInvalidAreas() {
    if (repaintOptimizer_->Enabled() && !wholeRepaintPending_) repaintOptimizer_->ComputeInvalidRects();
}

void TCustomPaintBox32::RenderBuffer() {
    if (wholeRepaintPending_) {
        wholeRepaintPending_ = false;
        // An empty list afterwards means the whole viewport should be painted.
        invalidAreas_->Clear();
    } else {
        CollectInvalidAreas();
    }
    bufferCurrent_ = true;
}

void TCustomPaintBox32::RenderOverlay() {
    if (OnGDIOverlay) OnGDIOverlay(this);
}

void TCustomPaintBox32::Paint() {
    if (!Parent()) return;
    const bool optimizing = repaintOptimizer_->Enabled();
    // Begin and end screen paint bracket the whole copy, including overlay drawing.
    if (optimizing) repaintOptimizer_->BeginScreenPaint();
    auto* paintSupport = buffer_->BackendAs<IPaintSupport>();
    // Surface preparation brackets the render so the backend can ready a surface before and after
    // RenderBuffer draws.
    if (!bufferCurrent_) {
        if (paintSupport) paintSupport->SurfaceRequired();
        RenderBuffer();
        if (paintSupport) paintSupport->EnsureSurface();
    }
    {
        buffer_->Lock();
        ScopeExit unlock([this] { buffer_->Unlock(); });
        // The invalid list limits the copy to changed areas when it is not empty.
        if (paintSupport) paintSupport->PaintSurface(*buffer_, invalidAreas_.get(), Canvas(), ComputeViewport());
    }
    RenderOverlay();
    if (optimizing) repaintOptimizer_->EndScreenPaint();
    // Both reset after every screen paint so the next one starts from fresh changes.
    invalidAreas_->Clear();
    wholeRepaintPending_ = false;
}

void TCustomPaintBox32::PaintNow() {
    // Paints synchronously on the window's own device context, outside a WM_PAINT cycle.
    if (!HandleAllocated()) return;
    HWND window = Handle();
    HDC dc = GetDC(window);
    if (!dc) return;
    ScopeExit release([window, dc] { ReleaseDC(window, dc); });
    PaintOnCanvas(Canvas(), dc, Font(), [this] { Paint(); });
}

void TCustomPaintBox32::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if ((options_ & pboAutoFocus) && CanFocus()) SetFocus();
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomPaintBox32::MouseEnter() {
    mouseInControl_ = true;
    if (OnMouseEnter) OnMouseEnter(this);
}

void TCustomPaintBox32::MouseLeave() {
    mouseInControl_ = false;
    if (OnMouseLeave) OnMouseLeave(this);
}

void TCustomPaintBox32::HandlePaintMessage(TMessage& message) {
    // With a partial repaint pending it paints now; otherwise the whole client area is invalidated
    // without erasing.
    if (UsesCustomRepaint()) {
        if (HasInvalidAreas())
            PaintNow();
        else if (HandleAllocated())
            InvalidateRect(Handle(), nullptr, 0);
    }
    // The message still goes to the default handling afterwards.
    TCustomControl::Dispatch(message);
}

void TCustomPaintBox32::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_ERASEBKGND:
            // The buffer covers the whole client area; erasing would only flicker.
            message.Result = 1;
            return;
        case WM_GETDLGCODE:
            // The framework's answer is taken first and only the arrow-key bit is set or cleared
            // by the option.
            TCustomControl::Dispatch(message);
            if (options_ & pboWantArrowKeys)
                message.Result |= DLGC_WANTARROWS;
            else
                message.Result &= ~DLGC_WANTARROWS;
            return;
        case WM_PAINT: HandlePaintMessage(message); return;
        case CM_MOUSEENTER:
            // The framework's own handling of the message is firing OnMouseEnter, which MouseEnter
            // does after noting the mouse, so the event fires once.
            MouseEnter();
            return;
        case CM_MOUSELEAVE: MouseLeave(); return;
        case CM_INVALIDATE:
            // With partial repaints pending a WM_PAINT is posted instead, so HandlePaintMessage
            // handles it.
            if (UsesCustomRepaint() && HandleAllocated()) {
                PostMessage(Handle(), WM_PAINT, 0, 0);
                return;
            }
            TCustomControl::Dispatch(message);
            return;
        default: TCustomControl::Dispatch(message);
    }
}

void TCustomPaintBox32::AssignTo(TPersistent* dest) const {
    auto* other = dynamic_cast<TCustomPaintBox32*>(dest);
    // Targets that are not paint boxes fall back to the base copy.
    if (!other) return TCustomControl::AssignTo(dest);
    other->buffer_->Assign(buffer_.get());
    other->bufferMargin_ = bufferMargin_;
    other->SetRepaintMode(repaintMode_);  // invalidates, so the buffer state is copied after it
    other->bufferCurrent_ = bufferCurrent_;
    other->wholeRepaintPending_ = wholeRepaintPending_;
    other->options_ = options_;
    other->OnGDIOverlay = OnGDIOverlay;
    other->OnMouseEnter = OnMouseEnter;
    other->OnMouseLeave = OnMouseLeave;
}

}  // namespace parch
