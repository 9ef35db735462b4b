/*
 * Paints a status bar through the skin by building its whole picture in a cache bitmap and copying
 * that into whatever DC a paint, erase, frame paint or print asks for. PrepareCache rebuilds the
 * cache only when the background is dirty, the bar was partly hidden at the last check or the
 * parent reports it outside. A rebuild draws the face, then each panel's frame or divider and its
 * text (or the owner-draw handler), then the size grip. WM_PAINT is answered wholly here under a
 * custom-paint flag, and WM_PRINT moves the DC to the client area before taking the same path.
 * Skin commands from the bar's own manager load, refresh or drop the skin, and text, font or
 * enabled changes mark the cache stale.
 */
#include "skin/controls/sStatusBar.h"

#include <algorithm>
#include <cstdint>

#include "base/ScopeExit.h"
#include "framework/Application.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Rects.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/StatusBarClass.h"
#include "skin/engine/acRectMath.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sScopedPaint.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

namespace {

constexpr int kStatusBarKind = 151;

// Panel edges are summed in 64 bits and kept this far out at most, beyond any bar's picture, so
// that no sum of them overflows.
constexpr std::int64_t kFarthestPanelEdge = std::int64_t{1} << 24;

int PanelEdge(std::int64_t x) {
    // Clamps only from above: a sum of 2^30 comes back as 16777216.
    return static_cast<int>(std::min(x, kFarthestPanelEdge));
}

RECT InsetRect(RECT r, int by) {
    // With by = 1, (0,0)-(100,20) becomes (1,1)-(99,19).
    return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// The status bar's own DC state, as the caller gave it, comes back when this goes.
class TsSavedDCState {
public:
    // SaveDC's level is kept so that RestoreDC returns to exactly this state, popping any later
    // saves as well.
    explicit TsSavedDCState(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    ~TsSavedDCState() { RestoreDC(dc_, saved_); }
    TsSavedDCState(const TsSavedDCState&) = delete;
    TsSavedDCState& operator=(const TsSavedDCState&) = delete;

private:
    HDC dc_;
    int saved_;
};

// The control's custom-paint state for as long as the bar paints itself, cleared on every path.
class TsCustomPaintState {
public:
    explicit TsCustomPaintState(TControl& control) : control_(control) {
        // Set on construction and cleared in the destructor, so an exception thrown out of
        // painting still clears the flag.
        control_.SetControlState(control_.ControlState() | csCustomPaint);
    }
    ~TsCustomPaintState() { control_.SetControlState(control_.ControlState() & ~csCustomPaint); }
    TsCustomPaintState(const TsCustomPaintState&) = delete;
    TsCustomPaintState& operator=(const TsCustomPaintState&) = delete;

private:
    TControl& control_;
};

}  // namespace

TsStatusBar::TsStatusBar(TComponent* owner) : TsSkinnedControl(owner, kStatusBarKind, true) {
    SetControlStyle(ControlStyle() | csAcceptsControls | csOpaque);
    AfterConstruction();
}

int TsStatusBar::PanelLeft(int index) {
    std::int64_t left = 0;
    // Stops at the panel count, so an index past the end gives the sum of all widths. With panels
    // 100, 50 and 80, PanelLeft(2) is 150.
    for (int i = 0; i < index && i < Panels().Count(); ++i) left += Panels().Items(i)->Width();
    return PanelEdge(left);
}

// ----- the cache -----

bool TsStatusBar::NeedsRepaint() {
    TsCommonData& data = SkinData();
    // PartlyVisible here is the value from the previous check, read before PrepareCache refreshes
    // it.
    return data.BackgroundDirty || data.PartlyVisible ||
           (Parent() != nullptr && SendSkinQuery(Parent(), scIsPartlyOutside) != 0);
}

void TsStatusBar::UpdatePartlyVisible() {
    TsCommonData& data = SkinData();
    if (Parent() == nullptr) {
        data.PartlyVisible = false;
        return;
    }
    // Whole only when both corners lie inside the parent's client area; a corner on its right or
    // bottom edge counts as outside, so a bar along the form's bottom is rebuilt at every paint.
    const RECT client = Parent()->ClientRect();
    const POINT far{Left() + Width(), Top() + Height()};
    data.PartlyVisible = !PtInRect(client, POINT{Left(), Top()}) || !PtInRect(client, far);
}

void TsStatusBar::PrepareCache() {
    TsCommonData& data = SkinData();
    const bool repaint = NeedsRepaint();
    // Runs whether or not a rebuild follows, so the next check sees the bar's current position.
    UpdatePartlyVisible();
    // With PaintUrgent the rebuild is skipped and BackgroundDirty stays set, so the next chance
    // rebuilds.
    if (!repaint || data.PaintUrgent) return;
    TsBackgroundSource backdrop = data.GetParentBackground();
    data.PrepareCacheBitmap();
    // The face is painted in state 0 only; the bar has no hot face.
    PaintControlFace(data, backdrop, 0, RECT{0, 0, Width(), Height()}, POINT{Left(), Top()}, *data.CacheBitmap, true);
    PaintPanels();
    if (SizeGrip()) PaintSizeGrip();
    data.BackgroundDirty = false;
}

void TsStatusBar::PaintPanels() {
    // kGripRoom pixels stay free at the right for the grip.
    const int usable = SizeGrip() ? Width() - kGripRoom : Width();
    const int count = Panels().Count();
    if (SimplePanel() || count == 0) {
        // SimplePanel or no panels: SimpleText across the bar, one pixel in from the top and
        // bottom, marked last so it gets no divider.
        PaintPanel(nullptr, SimpleText(), RECT{0, 1, usable - 1, Height() - 1}, true);
        return;
    }
    // The window's bar holds no more panels than this: later ones never show.
    const int shown = std::min(count, kStatusBarMaxParts);
    std::int64_t left = 0;
    for (int i = 0; i < shown; ++i) {
        TStatusPanel* panel = Panels().Items(i);
        const std::int64_t right = left + panel->Width();
        // The last panel stretches to the usable width whatever its own width. Panels of 100 and
        // 50 on a 300-wide bar with a grip give 0-100 and 100-282. When there are more panels than
        // are shown, no shown panel is the last, so none stretches.
        DrawPanel(panel, RECT{PanelEdge(left), 0, i == count - 1 ? usable : PanelEdge(right), Height()});
        left = right;
    }
}

void TsStatusBar::DrawPanel(TStatusPanel* panel, const RECT& rect) {
    // Unskinned panels are drawn by the framework.
    if (!SkinData().IsSkinned()) {
        TStatusBar::DrawPanel(panel, rect);
        return;
    }
    // The text is passed empty because PaintPanel takes a panel's own text when it is given one.
    const bool last = panel == nullptr || panel->Index() == Panels().Count() - 1;
    PaintPanel(panel, std::string(), InsetRect(rect, 1), last);
}

void TsStatusBar::PaintPanel(TStatusPanel* panel, const std::string& text, RECT r, bool last) {
    TsCommonData& data = SkinData();
    TsSkinManager* manager = data.GetSkinManager();
    RECT t = InsetRect(r, 1);
    // With a valid section, the panel image frames the panel, or, without that image, every panel
    // but the last gets a divider at its right edge. Without a valid section neither is drawn, but
    // the text still is.
    if (manager != nullptr && IsValidSectionIndex(manager->Tables(), data.SectionIndex)) {
        const int maskIndex = manager->GetMaskIndex(data.SectionIndex, data.SkinSection(), "STATUSPANELMASK");
        if (IsValidMaskIndex(manager->Tables(), maskIndex)) {
            // The simple panel's frame covers the whole bar rather than its inset rect.
            RECT where = panel == nullptr ? RECT{0, 0, Width(), Height()} : r;
            DrawBordersMask(*data.CacheBitmap, where, EmptyBackdrop,
                            manager->Tables().Masks[static_cast<size_t>(maskIndex)], 0, false);
        } else if (!last) {
            PaintDivider(r);
        }
    }
    // An owner-drawn panel gets its frame and then the handler instead of text; without a handler
    // it shows its text.
    if (panel != nullptr && panel->Style() == psOwnerDraw && OnDrawPanel) {
        RunOwnerDraw(panel, r);
        return;
    }
    // Text margins: from r = (1,1)-(99,19), the inset gives (2,2)-(98,18) and these steps give
    // (4,2)-(94,17).
    t.bottom -= 1;
    t.left += 2;
    t.right -= 4;
    const std::string& shown = panel != nullptr ? panel->Text() : text;
    const TAlignment alignment = panel != nullptr ? panel->Alignment() : taLeftJustify;
    WritePanelText(shown, t, TextAlignFlags(*this, alignment) | DT_END_ELLIPSIS);
}

void TsStatusBar::PaintDivider(RECT r) {
    TsSkinManager* manager = SkinData().GetSkinManager();
    const TsSkinTables& tables = manager->Tables();
    const int section = GetSectionIndex(manager, "DIVIDER");
    if (!IsValidSectionIndex(tables, section)) return;
    const int mask = manager->GetMaskIndex(section, "DIVIDER", "BORDERSMASK");
    if (!IsValidMaskIndex(tables, mask)) return;
    const TsMaskData& divider = tables.Masks[static_cast<size_t>(mask)];
    // A skin's borders can claim more than the bar holds: the divider never outgrows the bar.
    const int width = std::min(std::max(2, divider.LeftWidth + divider.RightWidth), std::max(2, Width()));
    const int height = Height() - 2;
    // A bar under three pixels high gets no divider.
    if (height <= 0) return;
    TBitmap& cache = *SkinData().CacheBitmap;
    // Centred on the panel's right edge: a 6-wide divider at r.right 100 covers x 96 to 101.
    const int x = r.right - width / 2 - 1;
    auto bitmap = NewPf32Bitmap(width, height);
    // The section is painted over the cache's own pixels at that spot and then copied in, so
    // see-through parts show the panel behind.
    PaintSkinSection(section, "DIVIDER", InitBackgroundSource(&cache, x, 1), 0, RECT{0, 0, width, height}, POINT{0, 0},
                     *bitmap, manager);
    BitBlt(cache.Canvas().Handle(), x, 1, width, height, bitmap->Canvas().Handle(), 0, 0, SRCCOPY);
}

void TsStatusBar::RunOwnerDraw(TStatusPanel* panel, RECT r) {
    HDC dc = SkinData().CacheBitmap->Canvas().Handle();
    // Declared before the release guard, so it is destroyed last: the canvas lets go of the cache
    // DC before the DC's state comes back.
    TsSavedDCState saved(dc);
    TCanvas& canvas = Canvas();
    // The bar's own canvas is pointed at the cache DC, so a handler drawing through Canvas() draws
    // into the cache.
    canvas.Lock();
    canvas.SetHandle(dc);
    ScopeExit release([&canvas] {
        canvas.SetHandle(nullptr);
        canvas.Unlock();
    });
    OnDrawPanel(this, panel, r);
}

void TsStatusBar::WritePanelText(const std::string& text, RECT r, UINT flags) {
    // Single line and centred vertically; right-to-left reading also forces right alignment over
    // the panel's own.
    flags = DrawTextBiDiModeFlags(flags) | DT_SINGLELINE | DT_VCENTER;
    if (UseRightToLeftReading()) flags |= DT_RIGHT;
    TCanvas& canvas = SkinData().CacheBitmap->Canvas();
    canvas.Font().Assign(Font());
    canvas.Brush().SetStyle(bsClear);
    // Written in the bar's font over a clear brush, so the panel frame shows behind the letters.
    DrawControlText(canvas, text, Enabled(), r, flags, SkinData(), SkinData().IsHotOrFocused());
}

void TsStatusBar::PaintSizeGrip() {
    TsSkinManager* manager = SkinData().GetSkinManager();
    if (manager == nullptr) return;
    const int index = manager->ConstData().GripImage;
    if (!IsValidMaskIndex(manager->Tables(), index)) return;
    const TsMaskData& grip = manager->Tables().Masks[static_cast<size_t>(index)];
    TBitmap& cache = *SkinData().CacheBitmap;
    // Bottom-right corner, inside the border, using one frame and one state of the grip image.
    POINT at{Width() - MaskFrameWidth(grip) - BorderWidth(), Height() - MaskStateHeight(grip) - BorderWidth()};
    DrawMaskGlyph(cache, at, 0, 1, grip, InitBackgroundSource(&cache, 0, 0));
}

// ----- painting -----

void TsStatusBar::CopyCacheWithChildren(HDC dc) {
    TsCommonData& data = SkinData();
    const int border = BorderWidth();
    // Child controls are drawn onto the DC inside the border, then the graphic children.
    PaintChildControls(*this, data, RECT{border, border, Width(), Height()}, RECT{0, 0, Width(), Height()}, dc, true, 0,
                       0);
    PaintGraphicChildren(dc, *this, false, POINT{0, 0}, &data.ChildrenPicture);
}

void TsStatusBar::PaintSkinned(HDC dc) {
    if (!HandleAllocated()) return;
    const bool ownDC = dc == nullptr;
    // EndPaint is reached and the DC's state comes back also when painting throws (an owner-drawn
    // panel's handler may).
    TsPaintScope paint(Handle(), ownDC);
    TsSavedDCState saved(ownDC ? paint.Handle() : dc);
    TsCommonData& data = SkinData();
    // CheckUpdating's answer becomes the updating state. A suspended bar returns after the paint
    // scope began but before the cache is touched.
    data.SetUpdating(data.CheckUpdating());
    if (data.PaintSuspended) return;
    PrepareCache();
    CopyCacheWithChildren(ownDC ? paint.Handle() : dc);
    // Child controls are refreshed only after the bar's picture is in the DC.
    RefreshChildControls(*this);
    data.BackgroundDirty = false;
}

void TsStatusBar::PaintWindow(HDC dc) {
    TStatusBar::PaintWindow(dc);
    if (SkinData().IsSkinned()) PaintSkinned(dc);
}

void TsStatusBar::PrintMessage(TMessage& message) {
    // Outside the designer, a hidden bar prints nothing.
    if (!Visible() && (ComponentState() & csDesigning) == 0) return;
    TsCommonData& data = SkinData();
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    data.SetUpdating(data.CheckUpdating());
    if (data.PaintSuspended || dc == nullptr) return;
    PrepareCache();
    // The origin and clip moved for the client area are the caller's DC state: given back after.
    TsSavedDCState saved(dc);
    const int border = BorderWidth();
    if (border != 0) {
        // The border strips go straight from the cache; the origin and clip then move so the
        // client-relative copy lands inside the border.
        CopyFrameStrips(dc, 0, 0, Width(), Height(), data.CacheBitmap->Canvas().Handle(), 0, 0, border);
        OffsetViewportOrgEx(dc, border, border, nullptr);
        IntersectClipRect(dc, 0, 0, ClientWidth(), ClientHeight());
    }
    // PaintSkinned saves and restores the DC again, inside this outer save.
    PaintSkinned(dc);
}

bool TsStatusBar::SkinCommand(TMessage& message) {
    TsCommonData& data = SkinData();
    const int command = SkinCommandOf(message.WParam);
    const bool own = IsOwnManagerCommand(message, data);
    switch (command) {
        case scSkinLoaded:
        case scRefreshFromSkin: {
            // A command from another manager returns false, so it goes on to WndProc's normal
            // handling.
            if (!own) return false;
            // The bar's canvas holds a device context only while it paints.
            if (HandleAllocated() && Canvas().HandleAllocated()) SetBkMode(Canvas().Handle(), TRANSPARENT);
            // Children get a copy, so any result they set leaves this message's result alone.
            TMessage copy = message;
            BroadcastToControls(*this, copy);
            SharedControlMessageHandler(message, &data);
            if (command == scRefreshFromSkin) {
                Repaint();
                // A refresh also repaints the frame.
                if (HandleAllocated()) SendMessage(Handle(), WM_NCPAINT, 0, 0);
            }
            return true;
        }
        case scSkinRemoved: {
            if (!own) return false;
            if (HandleAllocated() && Canvas().HandleAllocated()) SetBkMode(Canvas().Handle(), OPAQUE);
            SharedControlMessageHandler(message, &data);
            // Removing the skin recreates the window, and the children get the message after that.
            if (HandleAllocated()) RecreateWnd();
            TMessage copy = message;
            BroadcastToControls(*this, copy);
            return true;
        }
        case scResumePainting:
            // Only a suspended bar resumes; otherwise the command goes on to the shared handler.
            if (!data.PaintSuspended) return false;
            data.SetUpdating(false);
            Repaint();
            if (HandleAllocated()) SendMessage(Handle(), WM_NCPAINT, 0, 0);
            return true;
        case scIsSkinned: message.Result = 1; return true;
        case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return true;
        default: return false;
    }
}

bool TsStatusBar::SkinnedMessage(TMessage& message) {
    TsCommonData& data = SkinData();
    const bool shown = Visible() || (ComponentState() & csDesigning) != 0;
    switch (message.Msg) {
        case WM_MOVE: {
            const TsGeneralData* section = data.Section();
            // Only a see-through section depends on what lies behind it, so only then does a move
            // make the cache stale; the move still goes on.
            if (section != nullptr && (section->Transparency > 0 || section->HotTransparency > 0))
                data.BackgroundDirty = true;
            return false;
        }
        case WM_PAINT:
            // While a skin loads or painting is held off, the paint is claimed without drawing.
            if (SkinLoading || SkinPaintingSuspended()) return true;
            // The whole bar, children left out, comes from the cache. The paint does not go on:
            // the platform's bar would draw every owner-drawn panel again, over the skin's picture.
            {
                TsCustomPaintState painting(*this);
                PaintSkinned(reinterpret_cast<HDC>(message.WParam));
            }
            message.Result = 0;
            return true;
        case WM_ERASEBKGND:
            data.SetUpdating(data.CheckUpdating());
            // Erasing copies the cache only when it is current; either way the erase is reported
            // done, so the base erase does not run.
            if (!data.PaintSuspended && !data.BackgroundDirty)
                CopyCacheWithChildren(reinterpret_cast<HDC>(message.WParam));
            message.Result = 1;
            return true;
        case WM_NCPAINT:
            // A hidden bar outside the designer claims the frame paint without drawing.
            if (!shown) return true;
            data.SetUpdating(data.CheckUpdating());
            if (SkinLoading || SkinPaintingSuspended() || data.PaintSuspended) return true;
            PrepareCache();
            if (BorderWidth() != 0 && HandleAllocated()) {
                HDC dc = GetWindowDC(Handle());
                // The window DC covers the frame, so the strips are copied at the window's origin.
                CopyFrameStrips(dc, 0, 0, Width(), Height(), data.CacheBitmap->Canvas().Handle(), 0, 0, BorderWidth());
                ReleaseDC(Handle(), dc);
            }
            return true;
        case WM_PRINT: PrintMessage(message); return true;
        default: return false;
    }
}

void TsStatusBar::WndProc(TMessage& message) {
    // Skin commands this bar does not take go on like any other message.
    if (message.Msg == SkinCommandMessage && SkinCommand(message)) return;
    TsCommonData& data = SkinData();
    if (!data.IsSkinned() || !ControlCanPaint(this)) {
        TsSkinnedControl::WndProc(message);
        return;
    }
    if (SkinnedMessage(message)) return;
    // Whoever handled it, every message that reaches here is then watched for the changes below.
    if (!SharedControlMessageHandler(message, &data)) TsSkinnedControl::WndProc(message);
    switch (message.Msg) {
        case WM_SIZE:
            // A resize repaints the border at once.
            if (Visible() && BorderWidth() != 0 && HandleAllocated()) SendMessage(Handle(), WM_NCPAINT, 0, 0);
            break;
        case SB_SETTEXTA:
        case SB_SIMPLE:
        case SB_GETRECT:
        // These status bar messages only mark the background dirty, so the next paint rebuilds the
        // cache.
        case SB_SETTEXTW: data.BackgroundDirty = true; break;
        case CM_FONTCHANGED:
        case CM_ENABLEDCHANGED:
            // The panel texts are written in the font and enabled state: a kept cache shows them
            // as they were.
            data.Invalidate();
            break;
        default: break;
    }
}

}  // namespace parch
