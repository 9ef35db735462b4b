/*
 * Skinned single-line edit that paints its face, text and disabled look into a cached bitmap and
 * copies that picture to the window. The standard edit paints the client area itself only while it
 * is enabled and hot or focused, so the caret and selection stay live then. WndProc answers skin
 * commands first, then sends messages through SkinnedWndProc while skinned and straight to the
 * standard edit otherwise. AfterStandardProcessing marks the cache dirty when text, font, focus or
 * state change, and PaintFromCache and PaintBorder rebuild it through PrepareCache while
 * BackgroundDirty is set. A bound label follows the edit's size, visibility, enabled state and
 * reading order.
 */
#include "skin/controls/sEdit.h"

#include <string>

#include "framework/Application.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Rects.h"
#include "platform/win/EditClass.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowPos.h"
#include "skin/engine/acRectMath.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sScopedPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"

namespace parch {

namespace {

constexpr int kEditKind = 3;

int BevelCount(const TWinControl& control) {
    // Counts the bevels that are set: 0, 1 or 2.
    return (control.BevelInner() != bvNone ? 1 : 0) + (control.BevelOuter() != bvNone ? 1 : 0);
}

// The client area's place in the window picture.
POINT ClientOriginInWindow(HWND window) {
    RECT windowRect{};
    GetWindowRect(window, &windowRect);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // The client origin in screen coordinates less the window's top-left corner. Example: a window
    // at screen (100,50) whose client starts at (102,52) gives (2,2).
    return POINT{origin.x - windowRect.left, origin.y - windowRect.top};
}

}  // namespace

// Pixels of the standard border: 0 without a border, 2 for a 3-D border, 1 for a flat one.
int EditFrameWidth(const TCustomEdit& edit) {
    if (edit.BorderStyle() == bsNone) return 0;
    return edit.Ctl3D() ? 2 : 1;
}

// The width of the non-client strip: the border when there is one, else one pixel per set bevel,
// so no border with both bevels gives 2.
int EditNonClientWidth(const TCustomEdit& edit) {
    int frame = EditFrameWidth(edit);
    return frame != 0 ? frame : BevelCount(edit);
}

// Offset of the text from the window's left and top edges. Example: a 3-D single border with a
// BevelKind and both bevels gives 1 + 1 + 2 = 4; without a border it is 0 whatever the bevels.
int EditTextInset(const TCustomEdit& edit) {
    if (edit.BorderStyle() == bsNone) return 0;
    int bevels = edit.BevelKind() != bkNone ? BevelCount(edit) : 0;
    return (edit.Ctl3D() ? 1 : 0) + 1 + bevels;
}

TsEdit::TsEdit(TComponent* owner) : TsSkinnedControl(owner, kEditKind, true) {
    boundLabel_ = std::make_unique<TsBoundLabel>(SkinData());
    AfterConstruction();
}

TsEdit::~TsEdit() {
    // The label is freed first, while the skin data it was made from still exists.
    boundLabel_.reset();
}

void TsEdit::SetDisabledKind(TsDisabledKind value) {
    // Setting the same kind does nothing; a new kind invalidates the skin data, so the next paint
    // shows the new disabled look.
    if (value == disabledKind_) return;
    disabledKind_ = value;
    SkinData().Invalidate();
}

// A window made anew (a changed password character, case or border) shows a fresh picture.
void TsEdit::CreateWnd() {
    TEdit::CreateWnd();
    SkinData().BackgroundDirty = true;
}

int TsEdit::PaintState() const {
    // 1 for hot or focused, else 0. PrepareCache paints this state, and SkinnedWndProc hands
    // WM_PAINT to the standard edit when it is 1.
    return SkinData().IsHotOrFocused() ? 1 : 0;
}

void TsEdit::PrepareCache() {
    TsCtrlSkinData& data = SkinData();
    data.PrepareCacheBitmap();
    TBitmap& cache = *data.CacheBitmap;
    RECT all{0, 0, Width(), Height()};
    TsBackgroundSource backdrop = data.GetParentBackground();
    // A single border is painted as part of the face; with any other border style only the
    // background is painted, and PaintBorder adds any frame strips.
    if (BorderStyle() == bsSingle)
        PaintControlFace(data, backdrop, PaintState(), all, POINT{Left(), Top()}, cache, true);
    else
        PaintControlBackground(data, backdrop, PaintState(), all, POINT{Left(), Top()}, cache);
    // Text goes over the face and the disabled look over both, so the disabled look covers the
    // text too.
    PaintText();
    if (!Enabled()) ApplyDisabledLook(cache, disabledKind_, Color(), backdrop, POINT{Left(), Top()});
    // Cleared last: PaintFromCache and PaintBorder rebuild the cache only while this is set.
    data.BackgroundDirty = false;
}

void TsEdit::WriteCacheText(RECT r, UINT flags) {
    // An empty text draws nothing. Emptiness is judged on Text() while DisplayText() is drawn,
    // with the edit's font copied to the cache canvas first.
    if (Text().empty()) return;
    TCanvas& canvas = SkinData().CacheBitmap->Canvas();
    canvas.Font().Assign(Font());
    DrawControlText(canvas, DisplayText(), true, r, flags, SkinData(), PaintState() != 0);
}

void TsEdit::PaintText() {
    int inset = EditTextInset(*this);
    int shift = BorderStyle() == bsSingle ? 1 : 0;
    // Example: 3-D single border, no bevels, 100 x 21 window: inset 2, shift 1, so the rectangle
    // is (3,3)-(98,19).
    RECT r{inset + shift, inset + shift, Width() - inset, Height() - inset};
    UINT flags = DT_SINGLELINE | DT_NOPREFIX;
    if (UseRightToLeftReading()) {
        flags |= DT_RTLREADING | DT_RIGHT;
        // Right-to-left text is aligned right and kept one pixel further from the right edge.
        r.right -= 1;
    }
    WriteCacheText(r, flags);
}

void TsEdit::PaintFromCache(HDC dc, bool beginPaint) {
    // BeginPaint only when asked and skin painting runs; PrintMessage passes false together with
    // its own DC.
    TsPaintScope paint(Handle(), beginPaint && !SkinPaintingSuspended());
    std::unique_ptr<TsWindowDCScope> windowDC;
    // With no DC given, the whole-window DC is taken, so the picture covers the border too; if it
    // cannot be had, nothing is drawn.
    if (dc == nullptr) {
        windowDC = std::make_unique<TsWindowDCScope>(Handle());
        dc = windowDC->Handle();
        if (dc == nullptr) return;
    }
    TsCtrlSkinData& data = SkinData();
    data.SetUpdating(data.CheckUpdating());
    if (data.PaintSuspended) return;
    // An edit that was partly outside its parent last time, or whose parent reports being partly
    // outside, gets its cache rebuilt.
    if (data.PartlyVisible || SendSkinQuery(Parent(), scIsPartlyOutside) != 0) data.BackgroundDirty = true;
    // Recomputed for the next paint: no parent counts as partly visible, as does bounds not
    // contained in the parent's client rectangle.
    data.PartlyVisible = Parent() == nullptr || !RectContains(Parent()->ClientRect(), BoundsRect());
    // While PaintUrgent is set, a stale cache is shown rather than rebuilt.
    if (data.BackgroundDirty && !data.PaintUrgent) PrepareCache();
    PaintControlBorder(data, 0);
    // The whole window size is copied from the cache's origin, border included.
    BitBlt(dc, 0, 0, Width(), Height(), data.CacheBitmap->Canvas().Handle(), 0, 0, SRCCOPY);
}

void TsEdit::PaintBorder() {
    if (SkinPaintingSuspended()) return;
    TsCtrlSkinData& data = SkinData();
    data.SetUpdating(data.CheckUpdating());
    if (data.PaintSuspended) return;
    TsWindowDCScope windowDC(Handle());
    if (windowDC.Handle() == nullptr) return;
    if (data.BackgroundDirty) PrepareCache();
    PaintControlBorder(data, 0);
    // Without border and bevels the window has no frame: its outer pixels are the live client
    // area (caret, selection), which the picture's strips would cover.
    const bool frameless = BorderStyle() == bsNone && BevelKind() == bkNone;
    if (frameless) return;
    // Only outer strips EditNonClientWidth pixels wide are copied, leaving the client area as it
    // was painted.
    CopyFrameStrips(windowDC.Handle(), 0, 0, Width(), Height(), data.CacheBitmap->Canvas().Handle(), 0, 0,
                    EditNonClientWidth(*this));
}

bool TsEdit::AnswerSkinCommand(TMessage& message) {
    if (message.Msg != SkinCommandMessage) return false;
    TsCtrlSkinData& data = SkinData();
    switch (SkinCommandOf(message.WParam)) {
        case scSkinLoaded:
        case scSkinRemoved:
            // Load and removal commands of another skin manager return false and are left to other
            // handlers.
            if (!IsOwnManagerCommand(message, data)) return false;
            SharedControlMessageHandler(message, &data);
            return true;
        case scRefreshFromSkin:
            if (!IsOwnManagerCommand(message, data)) return false;
            SharedControlMessageHandler(message, &data);
            // RDW_FRAME makes the border repaint through WM_NCPAINT as well as the client area.
            if (!SkinPaintingSuspended() && HandleAllocated() && Visible())
                RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
            return true;
        case scIsSkinned: message.Result = 1; return true;
        // Answered in LParam, not Result: the edit does not depend on its parent's background.
        case scDependsOnParentBackground: message.LParam = 0; return true;
        case scGetBackgroundColor:
            // While skinned, false lets the command reach the shared handler on the skinned path;
            // only an unskinned edit answers with its own colour.
            if (data.IsSkinned()) return false;
            message.Result = static_cast<LRESULT>(ColorToRGB(Color()));
            return true;
        case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return true;
        default: return false;
    }
}

void TsEdit::WndProc(TMessage& message) {
    if (AnswerSkinCommand(message)) return;
    // Skinned handling needs both a control that can paint and skinned data; otherwise the
    // standard edit handles the message and the label still follows.
    if (ControlCanPaint(this) && SkinData().IsSkinned()) {
        SkinnedWndProc(message);
        return;
    }
    TEdit::WndProc(message);
    FollowWithBoundLabel(boundLabel_.get(), *this, disabledKind_, message);
}

void TsEdit::SkinnedWndProc(TMessage& message) {
    TsCtrlSkinData& data = SkinData();
    switch (message.Msg) {
        case WM_PAINT:
            data.SetUpdating(data.CheckUpdating());
            if (SkinPaintingSuspended() || data.PaintSuspended) {
                // With painting suspended, BeginPaint and EndPaint only validate the region, so
                // WM_PAINT is not sent again.
                TsPaintScope validateOnly(Handle(), true);
            } else if (Enabled() && PaintState() == 1) {
                // Enabled and hot or focused: the standard edit paints its client area itself,
                // caret and selection included.
                TEdit::WndProc(message);
            } else {
                PaintFromCache(reinterpret_cast<HDC>(message.WParam), true);
            }
            return;
        case WM_ERASEBKGND:
        case CN_DRAWITEM:
            if (SkinPaintingSuspended()) return;
            data.SetUpdating(data.CheckUpdating());
            // Erasing and item drawing reach the standard edit only when enabled and painting is
            // not suspended; otherwise the cached picture covers the background.
            if (!data.PaintSuspended && Enabled()) TEdit::WndProc(message);
            return;
        case WM_NCPAINT:
            if (!SkinPaintingSuspended()) PaintBorder();
            return;
        case WM_PRINT: PrintMessage(message); return;
        case CM_COLORCHANGED:
            // A custom colour is baked into the cache, so it is rebuilt; the message still goes on
            // to the standard handling below.
            if (data.CustomColor()) data.BackgroundDirty = true;
            break;
        default: break;
    }
    // When the shared handler consumes the message, neither the standard edit nor the label sees
    // it.
    if (SharedControlMessageHandler(message, &data)) return;
    TEdit::WndProc(message);
    AfterStandardProcessing(message);
    FollowWithBoundLabel(boundLabel_.get(), *this, disabledKind_, message);
}

// The finished picture into the caller's DC, whose origin stands for the window's corner. The
// client area is printed by the edit control only where it paints on screen too (focused or
// hot and enabled), so a print shows what the screen shows. The caller gets the DC back as it
// gave it.
void TsEdit::PrintMessage(TMessage& message) {
    TsCtrlSkinData& data = SkinData();
    // Updating is switched off so the print is never deferred.
    data.SetUpdating(false);
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    if (dc == nullptr) return;
    // Saved here and restored at the end, undoing the viewport and clip changes below.
    int saved = SaveDC(dc);
    PrepareCache();
    PaintControlBorder(data, 0);
    int frame = EditFrameWidth(*this);
    TBitmap& cache = *data.CacheBitmap;
    CopyFrameStrips(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0, frame);
    PaintFromCache(dc, false);
    // PRF_CLIENT asks for the client area; the standard edit draws it only in the state where it
    // paints on screen.
    if (Enabled() && PaintState() == 1 && (message.LParam & PRF_CLIENT) != 0) {
        POINT origin = ClientOriginInWindow(Handle());
        RECT client = ClientRect();
        // The viewport moves to the client origin and the clip to the client size, so
        // WM_PRINTCLIENT draws in client coordinates inside the window picture.
        OffsetViewportOrgEx(dc, origin.x, origin.y, nullptr);
        IntersectClipRect(dc, 0, 0, RectWidth(client), RectHeight(client));
        TMessage printClient{WM_PRINTCLIENT, message.WParam, message.LParam, 0};
        TEdit::WndProc(printClient);
    }
    RestoreDC(dc, saved);
    message.Result = 0;
}

void TsEdit::AfterStandardProcessing(const TMessage& message) {
    TsCtrlSkinData& data = SkinData();
    switch (message.Msg) {
        // A size change repaints the border strips at the new size.
        case WM_SIZE: Perform(WM_NCPAINT, 0, 0); break;
        case WM_KILLFOCUS:
        case CM_EXIT:
            data.HasFocus = false;
            data.MouseInside = false;
            data.BackgroundDirty = true;
            // Focus loss clears the hot and focus flags and rebuilds the picture in the idle look.
            if (Visible()) Repaint();
            break;
        case WM_SETTEXT:
        case WM_SETFONT:
        case EM_SETPASSWORDCHAR:  // the cached text shows the mask
        case CM_VISIBLECHANGED:
        case CM_ENABLEDCHANGED:
        case CM_TEXTCHANGED:
            // Skipped while loading or while skin painting is suspended; the resume command below
            // repaints later.
            if ((ComponentState() & csLoading) == 0 && !SkinPaintingSuspended()) {
                data.Invalidate();
                Perform(WM_NCPAINT, 0, 0);
            }
            break;
        case SkinCommandMessage:
            // Repaints only when updating was still on as painting resumes.
            if (SkinCommandOf(message.WParam) == scResumePainting && data.CheckUpdating()) {
                data.SetUpdating(false);
                Repaint();
                Perform(WM_NCPAINT, 0, 0);
            }
            break;
        default: break;
    }
}

void FollowWithBoundLabel(TsBoundLabel* boundLabel, const TWinControl& control, TsDisabledKind disabledKind,
                          const TMessage& message) {
    // A label being freed with its control may still make the control realign.
    if (boundLabel == nullptr || (control.ComponentState() & csDestroying) != 0) return;
    TCustomLabel* label = boundLabel->Label();
    if (label == nullptr) return;
    switch (message.Msg) {
        case WM_SIZE:
        case WM_WINDOWPOSCHANGED: break;
        case CM_VISIBLECHANGED: label->SetVisible(control.Visible()); break;
        // The label stays enabled unless the disabled kind has the blended bit: then disabling the
        // edit disables its label, and re-enabling it enables the label again.
        case CM_ENABLEDCHANGED: label->SetEnabled(control.Enabled() || (disabledKind & kDisabledBlended) == 0); break;
        case CM_BIDIMODECHANGED: label->SetBiDiMode(control.BiDiMode()); break;
        // Any other message leaves the label where it is.
        default: return;
    }
    boundLabel->PlaceLabel();
}

}  // namespace parch
