/*
 * Draws a splitter bar either through the skin engine or, when unskinned, over the framework's own
 * picture, and puts a centred glyph or grip on it. A press starts a drag that switches the
 * application's hints off through a process-wide saved setting. The drag ends on release, on a
 * move without the left button, on cancel-mode or on destruction, each path going through EndDrag
 * or SplitterDragEnds so the setting comes back once. While sizing with rsUpdate the bar paints in
 * state 2. Skin commands from its own manager reload or repaint it, and other messages mark the
 * background dirty or update the hover and focus flags before repainting.
 */
#include "skin/controls/sSplitter.h"

#include <optional>

#include "framework/Application.h"
#include "framework/PropertyText.h"
#include "platform/gdi/Blits.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

namespace {

constexpr int kSplitterKind = 75;

// The hint setting saved when a drag starts; one drag at a time in the process.
std::optional<bool> SplitterSavedShowHint;
// The splitter whose drag saved the setting; it is only compared by address here and never
// dereferenced.
const TsSplitter* SplitterDragging = nullptr;

void SplitterDragStarts(const TsSplitter* splitter) {
    // A second start while a value is saved is ignored, so the first saved value is kept and two
    // presses without an end cannot save the already-cleared false. Without an Application nothing
    // is saved or changed.
    if (SplitterSavedShowHint || Application == nullptr) return;
    SplitterSavedShowHint = Application->ShowHint;
    SplitterDragging = splitter;
    Application->ShowHint = false;
}

// Puts the hint setting back; only the splitter that started the drag can end it.
void SplitterDragEnds(const TsSplitter* splitter) {
    // Every end path calls this, the destructor included, so repeated calls do no harm: after the
    // first one nothing is saved and the call returns.
    if (!SplitterSavedShowHint || SplitterDragging != splitter) return;
    // Without an Application the saved value is still cleared, so a later drag can save again.
    if (Application != nullptr) Application->ShowHint = *SplitterSavedShowHint;
    SplitterSavedShowHint.reset();
    SplitterDragging = nullptr;
}

// Left- or right-aligned bars stand upright; every other alignment, alNone included, counts as
// horizontal.
bool VerticalBar(const TControl& control) {
    return control.Align() == alLeft || control.Align() == alRight;
}

// Every second row and column: a white pixel with a black one below and right of it.
void DrawDotGrip(TBitmap& target, RECT r) {
    // Steps by two from the rect's corner, and the bounds checks clip to the bitmap, so a rect
    // bigger than the target or off it writes only inside it. A 4-wide rect gives white dots at x
    // offsets 0 and 2 and black ones at 1 and 3.
    for (int y = r.top; y < r.bottom; y += 2)
        for (int x = r.left; x < r.right; x += 2) {
            // Each dot stands alone: a bar too narrow for the black one keeps the white one.
            if (x >= 0 && y >= 0 && x < target.Width() && y < target.Height())
                reinterpret_cast<std::uint32_t*>(target.ScanLine(y))[x] = 0xFFFFFFFFu;
            if (x + 1 >= 0 && y + 1 >= 0 && x + 1 < target.Width() && y + 1 < target.Height())
                reinterpret_cast<std::uint32_t*>(target.ScanLine(y + 1))[x + 1] = 0xFF000000u;
        }
}

}  // namespace

// The glyph starts as an empty 32-bit bitmap, so glyph_ points to a bitmap from the start and
// DrawGlyphOrGrip can ask it Empty.
TsSplitter::TsSplitter(TComponent* owner) : TsSkinnedControl(owner, kSplitterKind, true), glyph_(NewPf32Bitmap(0, 0)) {
    SetControlStyle(ControlStyle() | csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque);
    SetWidth(6);
    AfterConstruction();
}

TsSplitter::~TsSplitter() {
    // Ends a drag this bar still holds, so a destroyed splitter does not leave the application's
    // hints switched off.
    SplitterDragEnds(this);
}

void TsSplitter::SetGlyph(const TBitmap& glyph) {
    glyph_ = NewPf32Bitmap(0, 0);
    glyph_->Assign(const_cast<TBitmap*>(&glyph));
    Repaint();
}

void TsSplitter::SetShowGrip(bool value) {
    if (showGrip_ == value) return;
    showGrip_ = value;
    Repaint();
}

void TsSplitter::SetPropertyText(const std::string& name, const std::string& value) {
    // A ShowGrip name is handled here and is not passed on to the base class.
    if (SameText(name, "ShowGrip")) return SetShowGrip(PropertyBool(name, value));
    TsSkinnedControl::SetPropertyText(name, value);
}

int TsSplitter::PaintState() const {
    // The pressed look shows only with rsUpdate; with any other resize style the bar keeps its hot
    // or normal look while sizing.
    if (sizing_ && ResizeStyle() == rsUpdate) return 2;
    return SkinData().IsHotOrFocused() ? 1 : 0;
}

void TsSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    SplitterDragStarts(this);
    // With AutoSnap, a sibling collapsed to zero height under a top bar, or to zero width under a
    // left bar, is moved to the bar's own position before the base class starts the drag. Bottom
    // and right bars move no sibling.
    if (AutoSnap() && Parent() != nullptr) {
        for (int i = 0; i < Parent()->ControlCount(); ++i) {
            TControl* sibling = Parent()->Controls(i);
            if (sibling == this) continue;
            if (Align() == alTop && sibling->Height() == 0) sibling->SetTop(Top());
            if (Align() == alLeft && sibling->Width() == 0) sibling->SetLeft(Left());
        }
    }
    // Called before sizing_ is set, so a paint that happens during the base call still uses the
    // unpressed state.
    TSplitter::MouseDown(button, shift, x, y);
    sizing_ = true;
    // A repaint is needed only when the look changes, which is only with rsUpdate.
    if (ResizeStyle() == rsUpdate) Repaint();
}

void TsSplitter::MouseMove(TShiftState shift, int x, int y) {
    // A release that never reached the bar (a lost capture) ends the drag here.
    if (sizing_ && (shift & ssLeft) == 0) EndDrag();
    TSplitter::MouseMove(shift, x, y);
}

void TsSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // The base class finishes the resize first; EndDrag then drops the pressed state and restores
    // hints.
    TSplitter::MouseUp(button, shift, x, y);
    EndDrag();
}

void TsSplitter::EndDrag() {
    // Repaints only when a drag was live, so repeated calls from MouseMove, MouseUp and
    // cancel-mode cost nothing. The hint restore runs either way and does nothing after its first
    // call.
    bool wasSizing = sizing_;
    sizing_ = false;
    if (wasSizing && ResizeStyle() == rsUpdate) Repaint();
    SplitterDragEnds(this);
}

void TsSplitter::DrawGlyphOrGrip(TBitmap& target, int state) {
    const int w = Width(), h = Height();
    if (!glyph_->Empty()) {
        // Centred by integer halves: a 6-wide bar with a 10-wide glyph gives x = -2, so the glyph
        // overhangs both sides.
        int x = (w - glyph_->Width()) / 2, y = (h - glyph_->Height()) / 2;
        // 32-bit glyphs are blended with their alpha. Others are drawn with transparency switched
        // on, which changes the stored glyph itself.
        if (glyph_->PixelFormat() == pf32bit) {
            DrawAlphaImage(RECT{x, y, x + glyph_->Width(), y + glyph_->Height()},
                           RECT{0, 0, glyph_->Width(), glyph_->Height()}, target, *glyph_, EmptyBackdrop, false, clNone,
                           0, false);
        } else {
            glyph_->SetTransparent(true);
            target.Canvas().Draw(x, y, glyph_.get());
        }
        return;
    }
    // A non-empty glyph always wins over the grip; with neither, the bar's face is left as
    // painted.
    if (!showGrip_) return;
    TsSkinManager* manager = SkinData().GetSkinManager();
    if (SkinData().IsSkinned() && manager != nullptr) {
        const TsSkinTables& tables = manager->Tables();
        int index = VerticalBar(*this) ? tables.ConstData.GripVert : tables.ConstData.GripHorz;
        // A skin without a usable grip image falls back to the dot grip below, as does an
        // unskinned bar.
        if (IsValidMaskIndex(tables, index)) {
            const TsMaskData& grip = tables.Masks[static_cast<size_t>(index)];
            // Centred on one frame width and one state height of the grip image; the bar's paint
            // state is passed so the grip follows the bar's look.
            POINT p{(w - MaskFrameWidth(grip)) / 2, (h - MaskStateHeight(grip)) / 2};
            DrawMaskGlyph(target, p, state, 1, grip, InitBackgroundSource(&target, 0, 0));
            return;
        }
    }
    // The fallback grip is 4 by 21 on upright bars and 21 by 4 on horizontal ones, centred. A 6 by
    // 300 upright bar gives the rect (1,139)-(5,160): dots at x 1 and 3 over eleven rows.
    if (VerticalBar(*this))
        DrawDotGrip(target, RECT{(w - 4) / 2, (h - 21) / 2, (w - 4) / 2 + 4, (h - 21) / 2 + 21});
    else
        DrawDotGrip(target, RECT{(w - 21) / 2, (h - 4) / 2, (w - 21) / 2 + 21, (h - 4) / 2 + 4});
}

void TsSplitter::Paint() {
    TsCommonData& data = SkinData();
    if (!data.IsSkinned()) {
        // Unskinned: the framework paints the bar, the picture is copied into a 32-bit bitmap for
        // the grip's direct pixel writes, then copied back.
        TSplitter::Paint();
        auto copy = NewPf32Bitmap(Width(), Height());
        BitBlt(copy->Canvas().Handle(), 0, 0, Width(), Height(), Canvas().Handle(), 0, 0, SRCCOPY);
        DrawGlyphOrGrip(*copy, 0);
        BitBlt(Canvas().Handle(), 0, 0, Width(), Height(), copy->Canvas().Handle(), 0, 0, SRCCOPY);
        return;
    }
    // Skinned: the face goes into the cache from the parent's backdrop at the bar's position, then
    // the glyph or grip in the same state, then one blit to the canvas.
    data.PrepareCacheBitmap();
    const int state = PaintState();
    TsBackgroundRequest request;
    if (Parent() != nullptr) GetControlBackdrop(request, *Parent(), false);
    PaintControlFace(data, BackdropFromQuery(request), state, RECT{0, 0, Width(), Height()}, POINT{Left(), Top()},
                     *data.CacheBitmap, true);
    DrawGlyphOrGrip(*data.CacheBitmap, state);
    BitBlt(Canvas().Handle(), 0, 0, Width(), Height(), data.CacheBitmap->Canvas().Handle(), 0, 0, SRCCOPY);
    // The bar keeps no cache between paints.
    data.CacheBitmap->SetSize(0, 0);
    // Here OnPaint follows the skinned picture, so a handler draws over it.
    if (OnPaint) OnPaint(this);
}

void TsSplitter::WndProc(TMessage& message) {
    TsCommonData& data = SkinData();
    if (message.Msg == SkinCommandMessage) {
        // Load, remove and refresh commands from another manager are still swallowed here; they
        // are just not acted on.
        bool own = IsOwnManagerCommand(message, data);
        switch (SkinCommandOf(message.WParam)) {
            case scSkinLoaded:
                if (own) SharedControlMessageHandler(message, &data);
                return;
            case scSkinRemoved:
            case scRefreshFromSkin:
                if (own) {
                    SharedControlMessageHandler(message, &data);
                    Repaint();
                }
                return;
            // Answered whether or not the command came from this bar's manager.
            case scIsSkinned: message.Result = 1; return;
            case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return;
            default: break;
        }
    }
    // Checked before the unskinned branch, so cancel-mode ends the drag on either path.
    if (message.Msg == CM_CANCELMODE) EndDrag();
    if (!ControlCanPaint(this) || !data.IsSkinned()) {
        TsSkinnedControl::WndProc(message);
        return;
    }
    switch (message.Msg) {
        case WM_MOVE:
        case WM_SIZE:
        case WM_MOUSEWHEEL:
        case CM_VISIBLECHANGED:
        // Changes that may alter what shows behind the bar mark its background for rebuilding, and
        // the message still goes on.
        case CM_ENABLEDCHANGED: data.BackgroundDirty = true; break;
        case WM_ERASEBKGND:
        // Erasing and the non-client area are reported done without drawing, because Paint covers
        // the whole bar.
        case WM_NCPAINT: message.Result = 1; return;
        case SkinCommandMessage:
            // Acts only when updating was actually held; otherwise the command goes on to the
            // shared handler.
            if (SkinCommandOf(message.WParam) == scResumePainting && data.CheckUpdating()) {
                data.SetUpdating(false);
                Repaint();
                return;
            }
            break;
        default: break;
    }
    if (SharedControlMessageHandler(message, &data)) return;
    TsSkinnedControl::WndProc(message);
    switch (message.Msg) {
        case CM_MOUSEENTER:
        case CM_MOUSELEAVE:
            // A focused bar keeps its focused look, so hover changes are not tracked while it has
            // focus.
            if (!data.HasFocus) {
                data.MouseInside = message.Msg == CM_MOUSEENTER;
                data.BackgroundDirty = true;
                Repaint();
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case CM_ENTER:
        case CM_EXIT:
            // Gaining or losing focus also clears the hover flag.
            data.HasFocus = message.Msg == WM_SETFOCUS || message.Msg == CM_ENTER;
            data.MouseInside = false;
            data.BackgroundDirty = true;
            Repaint();
            break;
        default: break;
    }
}

}  // namespace parch
