/*
 * Draws a mask edit in the skin by building its picture (face or parent background, text, disabled
 * look) in the skin data's cache bitmap and copying it to the window. While unfocused the whole
 * window comes from that cache. While focused the standard edit paints its client, and only the
 * frame is laid on from the cache. BackgroundDirty is the shared flag: messages that change the
 * text, colour, password character or window set it, and the skinned path of PrepareCache clears
 * it after a rebuild. WndProc answers skin commands first, sends skinned messages through
 * SkinnedWndProc, and without a skin paints the unfocused edit from the cache through
 * UnskinnedPaint.
 */
#include "skin/controls/sMaskEdit.h"

#include "framework/Application.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/win/EditClass.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowPos.h"
#include "skin/engine/acRectMath.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sScopedPaint.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"

namespace parch {

namespace {

constexpr int kMaskEditKind = 3;

// Where the client area starts in the window.
POINT MaskEditClientOrigin(HWND window) {
    RECT bounds{};
    GetWindowRect(window, &bounds);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // With the window at screen x 100 and its client starting at screen x 102, x comes out 2: the
    // frame width, which offsets the client area within the cache's window coordinates.
    return POINT{origin.x - bounds.left, origin.y - bounds.top};
}

}  // namespace

TsMaskEdit::TsMaskEdit(TComponent* owner) : TsSkinnedControl(owner, kMaskEditKind, true) {
    SetControlStyle(ControlStyle() & ~csSetCaption);
    // A section set before construction is kept; only an empty one falls back to EDIT.
    if (SkinData().SkinSection().empty()) SkinData().SetSkinSection("EDIT");
    boundLabel_ = std::make_unique<TsBoundLabel>(SkinData());
    AfterConstruction();
}

TsMaskEdit::~TsMaskEdit() {
    boundLabel_.reset();
}

void TsMaskEdit::SetDisabledKind(TsDisabledKind value) {
    // An unchanged kind is ignored. A change repaints through the skin data, because the disabled
    // look is laid into the cached picture.
    if (value == disabledKind_) return;
    disabledKind_ = value;
    SkinData().Invalidate();
}

int TsMaskEdit::BorderInset() const {
    // With a frame, the inset is 3 pixels in 3-D and 2 when flat; it is the text's offset in
    // PaintText and the frame band's width for WM_PRINT.
    if (BorderStyle() == bsNone) return 0;
    return (Ctl3D() ? 1 : 0) + 2;
}

int TsMaskEdit::PaintState() const {
    // 1 while focused, 0 otherwise. It selects the section's state for the face and tells text
    // drawing to use the focused look.
    return Focused() ? 1 : 0;
}

void TsMaskEdit::Change() {
    // Changes made while the component is still loading raise no change event.
    if ((ComponentState() & csLoading) != 0) return;
    TsSkinnedControl::Change();
}

void TsMaskEdit::CreateWnd() {
    TsSkinnedControl::CreateWnd();
    // A new window gets its cached picture rebuilt at its next paint.
    SkinData().BackgroundDirty = true;
}

void TsMaskEdit::PrepareCache() {
    TsCtrlSkinData& data = SkinData();
    data.PrepareCacheBitmap();
    TBitmap& cache = *data.CacheBitmap;
    RECT all{0, 0, Width(), Height()};
    // Without a skin the cache is only the control's colour with the text on it. That path leaves
    // BackgroundDirty set, and UnskinnedPaint rebuilds the cache on every call anyway.
    if (!data.IsSkinned()) {
        FillRectWithColor(cache.Canvas().Handle(), all, Color());
        PaintText();
        return;
    }
    // The parent's picture is taken at the control's Left/Top, so a borderless edit shows what
    // lies behind it.
    TsBackgroundSource backdrop = data.GetParentBackground();
    bool bordered = BorderStyle() == bsSingle;
    if (bordered)
        PaintControlFace(data, backdrop, PaintState(), all, POINT{Left(), Top()}, cache, true);
    else
        PaintControlBackground(data, backdrop, 0, all, POINT{Left(), Top()}, cache);
    PaintText();
    // The disabled look goes on after the text, so it covers the text as well as the face.
    if (!Enabled()) ApplyDisabledLook(cache, disabledKind_, Color(), backdrop, POINT{Left(), Top()});
    data.BackgroundDirty = false;
}

void TsMaskEdit::PaintText() {
    const std::string& shown = EditText();
    // An empty edit draws no text; the face or background alone stays in the cache.
    if (shown.empty()) return;
    TCanvas& canvas = SkinData().CacheBitmap->Canvas();
    canvas.Font().Assign(Font());
    // Without a skin a disabled edit greys its text as the plain edit does; a skin lays its own
    // disabled look over the whole picture afterwards.
    if (!Enabled() && !SkinData().IsSkinned()) canvas.Font().SetColor(clGrayText);
    int inset = BorderInset();
    std::string text = DisplayText();  // the edit text, or one mask character per character
    // The text box is one line high from the inset: with inset 3 and a text height of 13 it runs
    // from y 3 to y 18.
    RECT r{inset, inset, Width() - inset, inset + canvas.TextHeight(text) + 2};
    UINT flags =
        PasswordChar() != 0 ? (TextAlignFlags(*this, taLeftJustify) | DT_NOPREFIX) : (DT_NOPREFIX | DT_EXTERNALLEADING);
    DrawControlText(canvas, text, true, r, flags, SkinData(), PaintState() != 0);
}

void TsMaskEdit::PaintBorder(HDC dc) {
    if (Parent() == nullptr || !Visible() || !Parent()->Visible() || !HandleAllocated()) return;
    // Nothing is drawn while the control is being created, has no frame, or the skin data reports
    // updating.
    if ((ControlState() & csCreating) != 0 || BorderStyle() == bsNone || SkinData().CheckUpdating()) return;
    TsWindowDCScope target(Handle(), dc);
    if (target.Handle() == nullptr) return;
    TsCtrlSkinData& data = SkinData();
    if (data.BackgroundDirty) PrepareCache();
    PaintControlBorder(data, 0);
    // Only a band 2 pixels wide along the edges is copied, so the client the focused edit painted
    // itself stays as it is.
    CopyFrameStrips(target.Handle(), 0, 0, Width(), Height(), data.CacheBitmap->Canvas().Handle(), 0, 0, 2);
}

void TsMaskEdit::PaintFromCache(HDC dc) {
    PaintCacheToDC(dc, true);
}

void TsMaskEdit::PaintCacheToDC(HDC dc, bool beginPaint) {
    // BeginPaint runs only when asked for and skin painting isn't suspended; WM_PRINT asks for
    // none and draws into the caller's DC.
    TsPaintScope paint(Handle(), beginPaint && !SkinPaintingSuspended());
    TsWindowDCScope target(Handle(), dc);
    if (target.Handle() == nullptr) return;
    TsCtrlSkinData& data = SkinData();
    data.SetUpdating(data.CheckUpdating());
    if (data.PaintSuspended) return;
    // An edit that was partly outside its parent last time, or whose parent reports being partly
    // outside, has its picture rebuilt, since the backdrop behind it may have moved.
    if (data.PartlyVisible || SendSkinQuery(Parent(), scIsPartlyOutside) != 0) data.BackgroundDirty = true;
    // Recorded for the next paint: true with no parent or when the bounds leave the parent's
    // client rectangle.
    data.PartlyVisible = Parent() == nullptr || !RectContains(Parent()->ClientRect(), BoundsRect());
    if (data.BackgroundDirty) PrepareCache();
    PaintControlBorder(data, 0);
    // The DC has the window's coordinates; the children stand in the client's.
    const POINT client = MaskEditClientOrigin(Handle());
    RECT all{0, 0, Width(), Height()};
    PaintChildControls(*this, data, all, all, target.Handle(), false, client.x, client.y);
    if (ControlCount() == 0) return;
    for (int i = 0; i < ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(Controls(i));
        if (child != nullptr && child->Visible()) {
            RECT r = child->BoundsRect();
            // A windowed child at (4, 5) with a client origin of (2, 2) is cut out of the DC from
            // (6, 7), so the graphic children painted next can't draw over it.
            ExcludeClipRect(target.Handle(), r.left + client.x, r.top + client.y, r.right + client.x,
                            r.bottom + client.y);
        }
    }
    PaintGraphicChildren(target.Handle(), *this, false, client);
}

bool TsMaskEdit::AnswerOwnSkinCommand(TMessage& message) {
    // Returns true when the message is fully handled, and WndProc then stops. Load, removal and
    // refresh are handled only when they come from this control's own skin manager; otherwise they
    // pass on.
    if (message.Msg != SkinCommandMessage) return false;
    TsCtrlSkinData& data = SkinData();
    switch (SkinCommandOf(message.WParam)) {
        case scSkinLoaded:
            if (!IsOwnManagerCommand(message, data)) return false;
            SharedControlMessageHandler(message, &data);
            return true;
        case scSkinRemoved:
            if (!IsOwnManagerCommand(message, data)) return false;
            SharedControlMessageHandler(message, &data);
            Invalidate();
            return true;
        case scRefreshFromSkin:
            if (!IsOwnManagerCommand(message, data)) return false;
            SharedControlMessageHandler(message, &data);
            if (HandleAllocated()) Perform(WM_NCPAINT, 0, 0);
            Repaint();
            return true;
        case scResumePainting:
            // Painting resumes only if the skin data was updating, and then client and frame are
            // both repainted.
            if (data.CheckUpdating()) {
                data.SetUpdating(false);
                if (HandleAllocated()) InvalidateRect(Handle(), nullptr, 1);
                Perform(WM_NCPAINT, 0, 0);
            }
            return true;
        case scIsSkinned: message.Result = 1; return true;
        case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return true;
        default: return false;
    }
}

void TsMaskEdit::WndProc(TMessage& message) {
    if (AnswerOwnSkinCommand(message)) return;
    if (ControlCanPaint(this) && SkinData().IsSkinned()) {
        SkinnedWndProc(message);
        return;
    }
    // Without a skin, an unfocused edit is painted from the cache; a focused one is left to the
    // standard edit.
    if (message.Msg == WM_PAINT && !Focused() && HandleAllocated()) {
        UnskinnedPaint();
        return;
    }
    TsSkinnedControl::WndProc(message);
    FollowWithBoundLabel(boundLabel_.get(), *this, disabledKind_, message);
}

// Without a skin the unfocused edit shows its text from the cache in its own colours, with the
// windowless children painted in. The cache has the window's coordinates: the children and the
// client area start where the frame ends (two pixels in 3-D, one flat, none without a frame).
void TsMaskEdit::UnskinnedPaint() {
    TsPaintScope paint(Handle(), true);
    PrepareCache();
    TBitmap& cache = *SkinData().CacheBitmap;
    HDC cacheDC = cache.Canvas().Handle();
    const POINT client = MaskEditClientOrigin(Handle());
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* child = Controls(i);
        if (dynamic_cast<TWinControl*>(child) != nullptr || !child->Visible()) continue;
        int saved = SaveDC(cacheDC);
        SetViewportOrgEx(cacheDC, child->Left() + client.x, child->Top() + client.y, nullptr);
        child->Perform(WM_PAINT, reinterpret_cast<WPARAM>(cacheDC), 0);
        RestoreDC(cacheDC, saved);
    }
    TsWindowDCScope window(Handle(), nullptr);
    if (window.Handle() != nullptr)
        BitBlt(window.Handle(), client.x, client.y, ClientWidth(), ClientHeight(), cacheDC, client.x, client.y,
               SRCCOPY);
}

void TsMaskEdit::SkinnedWndProc(TMessage& message) {
    TsCtrlSkinData& data = SkinData();
    switch (message.Msg) {
        case WM_SETTEXT:
            // At design time, text set through WM_SETTEXT marks the picture for rebuilding.
            if ((ComponentState() & csDesigning) != 0) data.BackgroundDirty = true;
            break;
        case WM_PAINT:
            if (Focused()) {
                TsSkinnedControl::WndProc(message);
                PaintBorder(nullptr);
            } else {
                PaintFromCache(reinterpret_cast<HDC>(message.WParam));
            }
            return;
        case WM_ERASEBKGND:
        case CN_DRAWITEM:
            // With skin painting suspended, the message is dropped without default processing.
            if (SkinPaintingSuspended()) return;
            data.SetUpdating(data.CheckUpdating());
            if (!data.PaintSuspended) TsSkinnedControl::WndProc(message);
            return;
        case WM_NCPAINT:
            if (SkinPaintingSuspended()) return;
            data.SetUpdating(data.CheckUpdating());
            if (!data.PaintSuspended) PaintBorder(nullptr);
            return;
        case WM_PRINT: {
            // Drawn into the caller's DC, which gets back as it was given.
            data.SetUpdating(false);
            if (data.BackgroundDirty) PrepareCache();
            PaintControlBorder(data, 0);
            HDC dc = reinterpret_cast<HDC>(message.WParam);
            PaintCacheToDC(dc, false);
            TBitmap& cache = *data.CacheBitmap;
            if (dc != nullptr)
                CopyFrameStrips(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0, BorderInset());
            return;
        }
        // The picture holds the text as it was drawn: a password character given later would
        // leave the secret showing in clear until the next unrelated redraw.
        case EM_SETPASSWORDCHAR:
        case CM_COLORCHANGED:
        case CM_CHANGED:
        // The unfocused picture comes from the cache, which holds the text: a text set from
        // outside (a folder chosen in a dialog) would show only at the next unrelated redraw.
        case CM_TEXTCHANGED: data.BackgroundDirty = true; break;
        default: break;
    }
    SharedControlMessageHandler(message, &data);
    TsSkinnedControl::WndProc(message);
    switch (message.Msg) {
        // Gaining focus repaints the whole control, which then paints through the focused path.
        case WM_SETFOCUS: Invalidate(); break;
        case WM_SETFONT:
        case CM_VISIBLECHANGED:
        // Font, visibility and enabled changes invalidate the skin data, since each changes the
        // cached picture.
        case CM_ENABLEDCHANGED: data.Invalidate(); break;
        default: break;
    }
    FollowWithBoundLabel(boundLabel_.get(), *this, disabledKind_, message);
}

}  // namespace parch
