/*
 * Draws a skinned group box into its skin data's cache bitmap and then paints its children over
 * it. CaptionRect measures the caption band from the font, the TsMargin values, the Y offset and
 * the layout. PrepareCache fills the band from the parent's backdrop, paints the control face from
 * the band's middle down, and has WriteCaption draw the caption last, on top. WndProc takes skin
 * commands first and passes everything else to SkinnedWndProc while a skin is applied.
 * SkinnedWndProc sends WM_PAINT and WM_PRINT to PaintAll. The setters invalidate the skin data so
 * that the next paint rebuilds the cache.
 */
#include "skin/controls/sGroupBox.h"

#include <algorithm>

#include "framework/Application.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/win/Painting.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

namespace {

// Passed to the TsSkinnedControl base as this control's kind.
constexpr int kGroupBoxKind = 74;

// True once destruction has begun; AdjustClientRect and PaintAll then do nothing, so they never
// measure or paint a control that is going away.
bool GroupBoxGoing(const TComponent& c) {
    return (c.ComponentState() & csDestroying) != 0;
}

}  // namespace

void TsMargin::SetValue(int index, int value) {
    // Indexes outside 0..3 are dropped without effect.
    if (index < 0 || index > 3) return;
    values_[index] = value;
    // While the owner is still loading, nothing is invalidated, so streamed margins do not trigger
    // a rebuild for each value.
    if (owner_ != nullptr && (owner_->ComponentState() & csLoading) == 0) owner_->SkinData().Invalidate();
}

TsGroupBox::TsGroupBox(TComponent* owner) : TsSkinnedControl(owner, kGroupBoxKind, true) {
    // With csOpaque cleared, the control does not claim to cover its whole rectangle; the area
    // beside the caption shows the parent's backdrop.
    SetControlStyle(ControlStyle() & ~csOpaque);
    AfterConstruction();
}

// Shared by the Y offset and caption width setters; the skin data is invalidated only on a real
// change.
void TsGroupBox::ChangedValue(int& field, int value) {
    if (field == value) return;
    field = value;
    SkinData().Invalidate();
}

void TsGroupBox::SetCaptionLayout(TsGroupCaptionLayout value) {
    if (captionLayout_ == value) return;
    captionLayout_ = value;
    // An empty caption draws nothing (PrepareCache skips WriteCaption), so a layout change needs
    // no rebuild then.
    if (!Text().empty()) SkinData().Invalidate();
}

void TsGroupBox::SetCaptionYOffset(int value) {
    ChangedValue(captionYOffset_, value);
}
void TsGroupBox::SetCaptionWidth(int value) {
    ChangedValue(captionWidth_, value);
}

void TsGroupBox::SetCaptionSkin(const std::string& value) {
    if (captionSkin_ == value) return;
    captionSkin_ = value;
    SkinData().Invalidate();
}

void TsGroupBox::AdjustClientRect(RECT& rect) {
    if (GroupBoxGoing(*this)) return;
    TsSkinnedControl::AdjustClientRect(rect);
    // Children start lower by the caption's Y offset, or higher when it is negative, to match
    // where the frame is drawn.
    rect.top += captionYOffset_;
}

RECT TsGroupBox::CaptionRect() {
    TsCommonData& data = SkinData();
    // The cache bitmap's canvas is the one used to measure text, so it must exist before
    // measuring.
    data.PrepareCacheBitmap();
    TCanvas& canvas = data.CacheBitmap->Canvas();
    canvas.Font().Assign(Font());
    const bool skinned = data.IsSkinned();
    // The band is one text line tall, at least 4 pixels, plus 2; for a text height of 13 that
    // gives 15, and with both vertical margins at 0 the band spans 0..15.
    const int bandHeight = std::max(4, canvas.TextHeight("W")) + 2;
    RECT r{0, 0, 0, bandHeight + captionMargin_.Top() + captionMargin_.Bottom()};
    // The offset counts only under a skin. With offset 5 the band spans 0..20; with offset -3 the
    // top moves to -3 and the bottom to 12, so the height stays 15.
    if (skinned) {
        r.bottom += captionYOffset_;
        if (captionYOffset_ < 0) r.top = captionYOffset_;
    }
    const int w = Width();
    const int ml = captionMargin_.Left();
    const int mr = captionMargin_.Right();
    const bool rtl = UseRightToLeftAlignment();
    // Under right-to-left alignment the left and right layouts swap sides.
    const bool atLeft = (captionLayout_ == clTopLeft && !rtl) || (captionLayout_ == clTopRight && rtl);
    if (captionWidth_ != 0) {
        const int cw = captionWidth_;
        // Fixed width, with w=200, cw=80 and both side margins 2: centred gives 57..139, left
        // gives 8..90, and right gives 112..194.
        r.left = captionLayout_ == clTopCenter ? (w - cw - 6) / 2 : atLeft ? ml + 6 : w - cw - mr - 6;
        r.right = r.left + cw + ml;
    } else {
        const int tw = canvas.TextWidth(Text());
        // Measured width, with tw=50 and side margins 2: centred gives 70..128, left gives 6..64,
        // and right gives 136..194.
        r.left = captionLayout_ == clTopCenter ? (w - tw - ml - mr - 6) / 2 : atLeft ? 6 : w - tw - 2 * (ml + mr) - 6;
        r.right = r.left + tw + 2 * (ml + mr);
    }
    // The band is clamped to the control's width.
    r.left = std::max(r.left, 0);
    r.right = std::min(r.right, w);
    // A band narrower than two bevels is widened by one bevel width on each side; this runs after
    // the clamp, so the result can reach past 0 or the control's width.
    if (r.right - r.left < 2 * BevelWidth()) {
        r.left -= BevelWidth();
        r.right += BevelWidth();
    }
    return r;
}

void TsGroupBox::WriteCaption(RECT band, const TsBackgroundSource& backdrop) {
    TsCommonData& data = SkinData();
    TBitmap& cache = *data.CacheBitmap;
    // A fixed caption width cuts long text with an ellipsis; otherwise the band was sized to the
    // text, so the text is centred in it.
    UINT flags =
        captionWidth_ != 0 ? DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS : DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    if (UseRightToLeftReading()) flags |= DT_RTLREADING;
    // The focus state selects the section state used for both the caption face and its text.
    const int state = Focused() ? 1 : 0;
    const RECT textRect{band.left + captionMargin_.Left(), band.top + captionMargin_.Top(),
                        band.right - captionMargin_.Right(), band.bottom - captionMargin_.Bottom()};
    TsSkinManager* manager = data.GetSkinManager();
    // A caption section of its own is painted into a separate 32-bit bitmap the size of the band
    // (at least 1x1), with the cache as its backdrop. The text goes on inside the margins, and the
    // result is copied into the cache at the band's place. The early return skips the CHECKBOX
    // look.
    if (!captionSkin_.empty() && manager != nullptr) {
        int index = GetSectionIndex(manager, captionSkin_);
        auto face = NewPf32Bitmap(std::max<int>(band.right - band.left, 1), std::max<int>(band.bottom - band.top, 1));
        PaintSkinSection(index, captionSkin_, InitBackgroundSource(&cache, 0, 0), state,
                         RECT{0, 0, face->Width(), face->Height()}, POINT{band.left, band.top}, *face, manager);
        face->Canvas().Font().Assign(Font());
        RECT inner{captionMargin_.Left(), captionMargin_.Top(), face->Width() - captionMargin_.Right(),
                   face->Height() - captionMargin_.Bottom()};
        WriteSectionTextOnBitmap(*face, Text(), true, inner, flags, index, state != 0, manager);
        BitBlt(cache.Canvas().Handle(), band.left, band.top, face->Width(), face->Height(), face->Canvas().Handle(), 0,
               0, SRCCOPY);
        return;
    }
    // Otherwise the band takes the skin's CHECKBOX section over the parent backdrop, placed in
    // parent coordinates. Without a valid backdrop it is filled with the backdrop's colour.
    if (backdrop.Valid && manager != nullptr) {
        int index = GetSectionIndex(manager, "CHECKBOX");
        PaintSkinSection(index, "CHECKBOX", backdrop, state, band, POINT{Left() + band.left, Top() + band.top}, cache,
                         manager);
    } else {
        FillBitmapRect32(cache, band, static_cast<TColor>(backdrop.Color));
    }
    cache.Canvas().Font().Assign(Font());
    DrawControlText(cache.Canvas(), Text(), true, textRect, flags, data, false);
}

void TsGroupBox::PrepareCache() {
    TsCommonData& data = SkinData();
    data.PrepareCacheBitmap();
    TsBackgroundSource backdrop = data.GetParentBackground();
    TBitmap& cache = *data.CacheBitmap;
    RECT band = CaptionRect();
    const int bandHeight = band.bottom - band.top;
    // The parent's picture is copied from the control's own position in it, across the full width
    // and the band's height.
    if (backdrop.Valid && backdrop.Bmp != nullptr) {
        BitBlt(cache.Canvas().Handle(), 0, 0, Width(), bandHeight, backdrop.Bmp->Canvas().Handle(), backdrop.X + Left(),
               backdrop.Y + Top(), SRCCOPY);
    } else if (Parent() != nullptr) {
        FillBitmapRect32(cache, RECT{0, 0, Width(), std::max<int>(band.bottom, 0)},
                         static_cast<TColor>(backdrop.Color));
    }
    // The frame starts at the band's vertical middle so that the caption sits across the top edge;
    // for a 15-pixel band that is row 7. A negative offset starts the frame at the top instead.
    const int frameTop = captionYOffset_ < 0 ? 0 : bandHeight / 2;
    PaintControlFace(data, backdrop, 0, RECT{0, frameTop, Width(), Height()}, POINT{Left(), Top() + frameTop}, cache,
                     true);
    // The caption is drawn after the face so that it covers the frame line.
    if (!Text().empty()) WriteCaption(band, backdrop);
    // Cleared so that scMustPaintingWait stops reporting a pending background.
    data.BackgroundDirty = false;
}

void TsGroupBox::PaintAll(HDC dc) {
    TsCommonData& data = SkinData();
    // Nothing is painted without a skin, during destruction, or while hidden.
    if (!data.IsSkinned(true) || GroupBoxGoing(*this) || !Visible()) return;
    // While skin painting is suspended, only a paint into the print target goes ahead.
    if (SkinPaintingSuspended() && dc != data.PrintTarget) return;
    data.SetUpdating(data.CheckUpdating());
    if (data.PaintSuspended) return;
    // The two corners, inset by 1, are tested against the parent's client rectangle. For a parent
    // 300 wide and a box at Left 250 with Width 100, corner b.x is 349, which is outside, so the
    // box is partly visible.
    if (Parent() != nullptr && data.DependsOnParentBackground()) {
        RECT client = Parent()->ClientRect();
        POINT a{Left() + 1, Top() + 1};
        POINT b{Left() + Width() - 1, Top() + Height() - 1};
        auto inside = [&](POINT p) {
            return p.x >= client.left && p.y >= client.top && p.x < client.right && p.y < client.bottom;
        };
        data.PartlyVisible = !inside(a) || !inside(b);
    } else {
        data.PartlyVisible = false;
    }
    // The picture is made anew at every paint, unless the old one is asked for.
    if (!data.PaintUrgent) PrepareCache();
    RECT all{0, 0, Width(), Height()};
    // The children are painted after the cache is rebuilt, so they lie over the face and caption.
    PaintChildControls(*this, data, all, all, dc, false, 0, 0);
    PaintGraphicChildren(dc, *this, false, POINT{0, 0}, &data.ChildrenPicture);
    RefreshChildControls(*this);
}

void TsGroupBox::Paint() {
    // Without a skin, the base class paints the ordinary group box.
    if (SkinData().IsSkinned(true))
        PaintAll(Canvas().Handle());
    else
        TsSkinnedControl::Paint();
}

void TsGroupBox::WndProc(TMessage& message) {
    TsCommonData& data = SkinData();
    // Skin commands are looked at here whether or not a skin is applied, because loading a skin
    // has to reach unskinned controls too.
    if (message.Msg == SkinCommandMessage) {
        switch (SkinCommandOf(message.WParam)) {
            // On load, the children hear first and then the control handles the command, if it
            // came from its own manager.
            case scSkinLoaded:
                BroadcastToControls(*this, message);
                if (IsOwnManagerCommand(message, data)) SharedControlMessageHandler(message, &data);
                return;
            case scSkinRemoved:
            case scRefreshFromSkin:
                // For its own manager's removal or refresh, the control updates itself before the
                // children and then repaints; commands from other managers only pass through to
                // the children.
                if (IsOwnManagerCommand(message, data)) {
                    SharedControlMessageHandler(message, &data);
                    BroadcastToControls(*this, message);
                    Repaint();
                } else {
                    BroadcastToControls(*this, message);
                }
                return;
            case scIsSkinned: message.Result = 1; return;
            case scGetBackground:
                // With a caption section of its own, the cache bitmap is handed out at origin 0,0
                // as the background for whoever asks. Otherwise the request goes on to normal
                // handling.
                if (!captionSkin_.empty() && data.CacheBitmap != nullptr) {
                    if (auto* request = reinterpret_cast<TsBackgroundRequest*>(message.LParam)) {
                        request->Kind = 2;
                        request->Bmp = data.CacheBitmap.get();
                        request->X = 0;
                        request->Y = 0;
                    }
                    message.Result = 1;
                    return;
                }
                break;
            case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return;
            default: break;
        }
    }
    if (!data.IsSkinned())
        TsSkinnedControl::WndProc(message);
    else
        SkinnedWndProc(message);
    // Checked after the message is handled, so the font has already changed when the cache canvas
    // copies it.
    if (message.Msg == CM_FONTCHANGED) FollowFont();
}

void TsGroupBox::FollowFont() {
    TsCommonData& data = SkinData();
    if (data.CacheBitmap != nullptr) data.CacheBitmap->Canvas().Font().Assign(Font());
    // The font change reaches the skin data only if there is a caption to re-measure.
    if (!Text().empty()) data.Invalidate();
}

void TsGroupBox::SkinnedWndProc(TMessage& message) {
    TsCommonData& data = SkinData();
    if (message.Msg == SkinCommandMessage) {
        switch (SkinCommandOf(message.WParam)) {
            case scResumePainting:
                // Updating is cleared and then worked out again, and the control redraws at once
                // only if painting is no longer held back. If painting was not suspended, the
                // command goes on to the shared handler.
                if (data.PaintSuspended) {
                    data.SetUpdating(false);
                    data.SetUpdating(data.CheckUpdating());
                    if (Showing() && !data.PaintSuspended) RedrawControlNow(*this);
                    return;
                }
                break;
            case scSetUrgentPainting:
                SharedControlMessageHandler(message, &data);
                // After the shared handler turns urgent painting on, the cache is rebuilt here,
                // because PaintAll skips PrepareCache in that mode.
                if (data.PaintUrgent) PrepareCache();
                return;
            // Reports 1 while the background is stale or an update is under way.
            case scMustPaintingWait: message.Result = data.BackgroundDirty || data.CheckUpdating() ? 1 : 0; return;
            default: HandleSkinCommand(message, &data); return;
        }
    }
    switch (message.Msg) {
        // A move makes the background stale only when it comes from the parent; a background
        // already marked stale stays marked.
        case WM_MOVE: data.BackgroundDirty = data.BackgroundDirty || data.DependsOnParentBackground(); break;
        case WM_SETFOCUS:
        // Focus messages go straight to the base class, past the shared handler.
        case WM_KILLFOCUS: TsSkinnedControl::WndProc(message); return;
        case WM_PAINT: {
            // A WM_PAINT with a device context in WParam paints into that context without
            // BeginPaint.
            if (message.WParam != 0) {
                PaintAll(reinterpret_cast<HDC>(message.WParam));
                return;
            }
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(Handle(), &ps);
            PaintAll(dc);
            EndPaint(Handle(), &ps);
            return;
        }
        // Erasing is refused, since the cache already holds the background.
        case WM_ERASEBKGND: message.Result = 1; return;
        case WM_WINDOWPOSCHANGED:
        case CM_VISIBLECHANGED: data.BackgroundDirty = true; break;
        case WM_PRINT:
            // A print paints even in the middle of an update.
            data.SetUpdating(false);
            PaintAll(reinterpret_cast<HDC>(message.WParam));
            return;
        case CM_TEXTCHANGED: data.Invalidate(); return;
        default: break;
    }
    // The shared handler can consume the message; only when it does not does the base class see
    // it.
    if (SharedControlMessageHandler(message, &data)) return;
    TsSkinnedControl::WndProc(message);
}

}  // namespace parch
