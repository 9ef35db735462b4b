/*
 * Paints a panel through the skin, together with shared helpers that answer the skin manager's
 * lifecycle commands for any control. Painting takes one of two paths. In cache mode, the face
 * over the parent's backdrop, the caption and OnPaint are rendered into the shared cache bitmap,
 * and windowed children are painted from it. In flat mode, the DC is filled directly from a custom
 * colour, the section colour mixed by transparency, or the parent's picture, and the frame strips
 * are kept for reuse. WndProc answers children's background requests first, then routes to the
 * skinned or unskinned handler. The skinned handler turns size, position, colour and visibility
 * changes into BackgroundDirty, which the next paint uses to decide whether to rebuild.
 * WM_ERASEBKGND and WM_PAINT share faceErased_, so a flat face drawn during the erase is not drawn
 * again by the paint.
 */
#include "skin/controls/sPanel.h"

#include <algorithm>

#include "base/ScopeExit.h"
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
#include "skin/engine/sMaskData.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

// ----- the skeleton -----

bool IsOwnManagerCommand(const TMessage& message, const TsCommonData& data) {
    // The command's LParam carries the sending manager. Only the manager this control's data uses
    // counts, so another manager's commands are passed to children but not acted on here.
    auto* manager = reinterpret_cast<TsSkinManager*>(message.LParam);
    return manager != nullptr && manager == data.GetSkinManager();
}

// Invalidates frame, erase and client together and paints them before returning. Does nothing
// while the control has no window.
void RedrawControlNow(TWinControl& control) {
    if (!control.HandleAllocated()) return;
    RedrawWindow(control.Handle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
}

namespace {

// Only windowed controls have children. They receive a copy, so a Result a child sets never
// reaches the caller's message.
void PassToChildren(TControl& control, TMessage& message) {
    if (auto* windowed = dynamic_cast<TWinControl*>(&control)) {
        TMessage copy = message;
        BroadcastToControls(*windowed, copy);
    }
}

bool ControlIsLoadingOrHidden(const TControl& control) {
    return (control.ComponentState() & csLoading) != 0 || !control.Visible();
}

}  // namespace

// Returns true for the commands every skinned control treats alike, and false so the caller
// handles the rest. On skin load, the children hear first and then the control. On removal and
// refresh, the control acts first and then the children. A refresh redraws a windowed control at
// once only when it has a window, is not loading and is visible. A windowless control is
// invalidated instead.
bool HandleSkinLifecycleCommand(TControl& control, TsCommonData& data, TMessage& message) {
    if (message.Msg != SkinCommandMessage) return false;
    switch (SkinCommandOf(message.WParam)) {
        case scSkinLoaded:
            control.SetControlStyle(control.ControlStyle() & ~csOpaque);
            PassToChildren(control, message);
            if (IsOwnManagerCommand(message, data)) SharedControlMessageHandler(message, &data);
            return true;
        case scSkinRemoved:
            control.SetControlStyle(control.ControlStyle() & ~csOpaque);
            if (IsOwnManagerCommand(message, data)) {
                SharedControlMessageHandler(message, &data);
                control.Invalidate();
            }
            PassToChildren(control, message);
            return true;
        case scRefreshFromSkin:
            if (IsOwnManagerCommand(message, data)) {
                SharedControlMessageHandler(message, &data);
                auto* windowed = dynamic_cast<TWinControl*>(&control);
                if (windowed != nullptr && windowed->HandleAllocated() && !ControlIsLoadingOrHidden(control))
                    RedrawControlNow(*windowed);
                else if (windowed == nullptr)
                    control.Invalidate();
            }
            PassToChildren(control, message);
            return true;
        case scIsSkinned: message.Result = 1; return true;
        case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return true;
        default: return false;
    }
}

// With cache mode and a clean cache, the whole cache is copied. Outside cache mode, the DC is
// filled with the window's background colour. In cache mode with a missing or dirty cache, nothing
// is drawn.
void CopyFinishedImage(TWinControl& control, TsCommonData& data, HDC dc, bool cacheMode) {
    if (cacheMode && data.CacheBitmap != nullptr && !data.BackgroundDirty) {
        BitBlt(dc, 0, 0, control.Width(), control.Height(), data.CacheBitmap->Canvas().Handle(), 0, 0, SRCCOPY);
        return;
    }
    if (!cacheMode) {
        HWND window = control.HandleAllocated() ? control.Handle() : nullptr;
        FillRectWithColor(dc, RECT{0, 0, control.Width(), control.Height()}, GetWndBgColor(window));
    }
}

// ----- TsPanel -----

namespace {

constexpr int kPanelKind = 51;

// The section that belongs to a BevelOuter value; bvSpace has none.
const char* SectionOfBevel(TBevelCut bevel) {
    switch (bevel) {
        case bvNone: return "CHECKBOX";
        case bvLowered: return "PANEL_LOW";
        case bvRaised: return "PANEL";
        default: return nullptr;
    }
}

// A canvas pointed at a DC for the time it lives, with the control's font and a clear brush.
class TsPanelDCCanvas {
public:
    // The canvas borrows the DC for the object's life. The handle is cleared in the destructor,
    // before the canvas itself goes.
    TsPanelDCCanvas(HDC dc, const TFont& font) {
        canvas_.SetHandle(dc);
        canvas_.Font().Assign(font);
        canvas_.Brush().SetStyle(bsClear);
    }
    ~TsPanelDCCanvas() { canvas_.SetHandle(nullptr); }
    TsPanelDCCanvas(const TsPanelDCCanvas&) = delete;
    TsPanelDCCanvas& operator=(const TsPanelDCCanvas&) = delete;
    TCanvas& Canvas() { return canvas_; }

private:
    TCanvas canvas_;
};

// A missing section gives 0, which PaintFlat treats as the section's own colour with nothing mixed
// in.
int SectionTransparency(const TsCommonData& data) {
    const TsGeneralData* section = data.Section();
    return section != nullptr ? section->Transparency : 0;
}

}  // namespace

TsPanel::TsPanel(TComponent* owner) : TsSkinnedControl(owner, kPanelKind, true) {
    AfterConstruction();
}

// LastBevelOuter starts at the loaded value, so SwitchSectionForBevel reacts only to changes made
// after loading.
void TsPanel::Loaded() {
    TsSkinnedControl::Loaded();
    LastBevelOuter = BevelOuter();
}

void TsPanel::Invalidate() {
    SwitchSectionForBevel();
    TsSkinnedControl::Invalidate();
}

// The skin section follows BevelOuter only while it is still the section of the old bevel. A
// raised panel on "PANEL" that is lowered moves to "PANEL_LOW", but a section chosen by hand
// stays. bvSpace has no section, so a change to or from it leaves the section alone. The new bevel
// is remembered either way.
void TsPanel::SwitchSectionForBevel() {
    if (BevelOuter() == LastBevelOuter) return;
    const char* oldSection = SectionOfBevel(LastBevelOuter);
    const char* newSection = SectionOfBevel(BevelOuter());
    if (oldSection != nullptr && newSection != nullptr && SkinData().SkinSection() == oldSection)
        SkinData().SetSkinSection(newSection);
    LastBevelOuter = BevelOuter();
}

// Each bevel other than bvNone counts BevelWidth once, plus BorderWidth. With both bevels, a width
// of 2 and a border of 3, the inset is 7.
int TsPanel::EdgeInset() const {
    int bevels = (BevelInner() != bvNone ? 1 : 0) + (BevelOuter() != bvNone ? 1 : 0);
    return BevelWidth() * bevels + BorderWidth();
}

RECT TsPanel::CaptionRect() const {
    RECT r = ClientRect();
    int inset = EdgeInset();
    return RECT{r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
}

// Suspended skin painting forces cache mode even when the data would not otherwise need it.
bool TsPanel::CacheMode() const {
    return (SkinData().NeedsSkinPainting() && !SkinData().CustomColor()) || SkinPaintingSuspended();
}

void TsPanel::Paint() {
    TPanel::Paint();
    if (OnPaint && Showing()) OnPaint(this, Canvas());
}

// A copy paint (csPaintCopy) of a skinned panel goes through the skin path. PaintCached and
// PaintFlat skip refreshing children under that state.
void TsPanel::PaintWindow(HDC dc) {
    if ((ControlState() & csPaintCopy) != 0 && SkinData().IsSkinned())
        PaintAll(dc, true);
    else
        TPanel::PaintWindow(dc);
}

// Needs a canvas or a DC. For a bare DC, a temporary canvas with the panel's font lives until the
// function returns. The caption is measured with DT_CALCRECT in the given width, then placed
// vertically at half the spare height plus BorderWidth. A rect 100 high, text 20 high and border 2
// give top 42 and bottom 62.
void TsPanel::WriteText(RECT r, TCanvas* canvas, HDC dc) {
    if (canvas == nullptr && dc == nullptr) return;
    std::unique_ptr<TsPanelDCCanvas> temporary;
    if (canvas == nullptr) {
        temporary = std::make_unique<TsPanelDCCanvas>(dc, Font());
        canvas = &temporary->Canvas();
    }
    canvas->Font().Assign(Font());
    std::string caption = Text();
    if (caption.empty()) return;
    UINT flags = TextAlignFlags(*this, Alignment()) | DT_WORDBREAK;
    RECT measured = r;
    DrawText(canvas->Handle(), caption.c_str(), static_cast<int>(caption.size()), &measured, flags | DT_CALCRECT);
    int textHeight = std::max(RectHeight(measured), 0);
    r.top = (RectHeight(r) - textHeight) / 2 + BorderWidth();
    r.bottom = r.top + textHeight;
    DrawControlText(*canvas, caption, Enabled(), r, flags, SkinData(), false);
}

// Builds the full picture in the cache. The face goes over the parent's backdrop at the panel's
// position, or over an empty backdrop without a parent. The caption and OnPaint are then drawn on
// the cache canvas, and BackgroundDirty is cleared. Does nothing unless skin painting is needed or
// suspended.
void TsPanel::PrepareCache() {
    TsCommonData& data = SkinData();
    if (!data.NeedsSkinPainting() && !SkinPaintingSuspended()) return;
    data.PrepareCacheBitmap();
    TBitmap& cache = *data.CacheBitmap;
    RECT all{0, 0, Width(), Height()};
    if (Parent() != nullptr)
        PaintControlFaceOnParent(data, *Parent(), 0, all, POINT{Left(), Top()}, cache, true);
    else
        PaintControlFace(data, EmptyBackdrop, 0, all, POINT{0, 0}, cache, true);
    WriteText(CaptionRect(), &cache.Canvas(), nullptr);
    if (OnPaint) OnPaint(this, cache.Canvas());
    data.BackgroundDirty = false;
}

// Nothing happens for a hidden or unskinned panel. A null DC means the panel's own canvas.
void TsPanel::PaintAll(HDC dc, bool refreshChildren) {
    if (!Showing() || !SkinData().IsSkinned()) return;
    if (dc == nullptr) dc = Canvas().Handle();
    if (CacheMode())
        PaintCached(dc, refreshChildren);
    else
        PaintFlat(dc, refreshChildren);
}

// changed is read before PartlyVisible is recomputed, so a paint that covered only part of the
// panel forces a rebuild on the next paint. PaintUrgent keeps the old cache. Graphic children
// repaint from ChildrenPicture unless the backdrop changed under a parent-dependent face. While
// painting is suspended, only the child refresh runs.
void TsPanel::PaintCached(HDC dc, bool refreshChildren) {
    TsCommonData& data = SkinData();
    data.SetUpdating(data.CheckUpdating());
    if (!data.PaintSuspended) {
        bool changed = data.PartlyVisible || data.BackgroundDirty;
        if (data.DependsOnParentBackground()) {
            // A paint clipped to part of the panel leaves the rest of the cache unchecked.
            RECT clip{};
            GetClipBox(dc, &clip);
            data.PartlyVisible = RectWidth(clip) != Width() || RectHeight(clip) != Height();
        } else {
            data.PartlyVisible = false;
        }
        if (changed && !data.PaintUrgent) PrepareCache();
        RECT all{0, 0, Width(), Height()};
        PaintChildControls(*this, data, all, all, dc, false, 0, 0);
        PaintGraphicChildren(dc, *this, changed && data.DependsOnParentBackground(), POINT{0, 0},
                             &data.ChildrenPicture);
    }
    if (refreshChildren && (ControlState() & csPaintCopy) == 0) RefreshChildControls(*this);
}

// Draws a frame of the given width and returns its inside in inner. The strips are reused when
// keptFrame_ matches: the same manager, mask, size, border, background colour and backdrop kind
// and colour, with nothing dirty. They are kept only with a valid border mask, no backdrop picture
// and an existing cache bitmap, since the strips are copied out of that cache.
void TsPanel::PaintFlatFrame(HDC dc, int border, RECT& inner) {
    TsCommonData& data = SkinData();
    const RECT all{0, 0, Width(), Height()};
    TsBackgroundRequest behind;
    if (Parent() != nullptr) GetControlBackdrop(behind, *Parent(), false);
    const TsSkinManager* manager = data.GetSkinManager();
    const KeptFrame frame{
        manager,     data.BordersMaskIndex, Width(), Height(), border, data.GetBackgroundColor(0, nullptr),
        behind.Kind, behind.Color};
    // Without a mask the frame is filled on the DC alone, and a picture behind may change unseen.
    const bool keepable = manager != nullptr && IsValidMaskIndex(manager->Tables(), data.BordersMaskIndex) &&
                          (behind.Kind != 2 || behind.Bmp == nullptr);
    if (keepable && !data.BackgroundDirty && keptFrameStrips_ != nullptr && frame == keptFrame_) {
        CopyFrameStrips(dc, 0, 0, Width(), Height(), keptFrameStrips_->Canvas().Handle(), 0, 0, border);
        // max keeps inner from inverting. A 10-wide panel with border 6 gives right max(4,6) = 6,
        // an empty inside.
        inner = RECT{border, border, std::max(Width() - border, border), std::max(Height() - border, border)};
        return;
    }
    PaintNonClientFrame(dc, all, border, data, 0, inner);
    if (!keepable || data.CacheBitmap == nullptr) {
        keptFrameStrips_.reset();
        return;
    }
    // Only the strips are ever read, and they are written whole: a picture of the panel's size
    // serves again (a skin change rebuilds every panel's frame).
    if (keptFrameStrips_ == nullptr || keptFrameStrips_->Width() != Width() || keptFrameStrips_->Height() != Height())
        keptFrameStrips_ = NewPf32Bitmap(Width(), Height());
    CopyFrameStrips(keptFrameStrips_->Canvas().Handle(), 0, 0, Width(), Height(), data.CacheBitmap->Canvas().Handle(),
                    0, 0, border);
    keptFrame_ = frame;
}

// Paints without a cache. With a border, the frame is painted straight onto the DC. A 1x1 cache
// bitmap is guaranteed to exist and not be empty. Graphic children are excluded from the DC while
// it is filled, and are painted after RestoreDC.
void TsPanel::PaintFlat(HDC dc, bool refreshChildren) {
    TsCommonData& data = SkinData();
    data.SetUpdating(false);
    const int border = data.MaxBorderWidth();
    const RECT all{0, 0, Width(), Height()};
    int saved = SaveDC(dc);
    ExcludeGraphicChildren(dc, *this, 0, 0);

    TsBackgroundRequest request;
    if (data.CustomColor()) {
        request.Kind = 1;
        request.Color = ColorToRGB(Color());
    } else if (Parent() != nullptr) {
        GetControlBackdrop(request, *Parent(), false);
    } else {
        request.Kind = 1;
        request.Color = ColorToRGB(Color());
    }
    if (data.CacheBitmap == nullptr) data.CacheBitmap = NewPf32Bitmap(1, 1);
    if (data.CacheBitmap->Empty()) data.CacheBitmap->SetSize(1, 1);

    const int transparency = SectionTransparency(data);
    const TsGeneralData* section = data.Section();
    const bool showsParentPicture = transparency == 100 && request.Kind == 2 && request.Bmp != nullptr;
    // A flat panel answers the controls on it with a colour, never with a picture it may have
    // painted in part: they need not rebuild their caches for it on every paint.
    if (!showsParentPicture) data.PartlyVisible = false;
    // A fully transparent section over a parent that answers with a picture copies the part of
    // that picture under the panel. The offset is the request's X and Y plus the panel's position.
    // With a border, the frame is drawn, the inside is filled, and the picture is copied inside
    // the border.
    if (showsParentPicture) {
        data.SetUpdating(data.CheckUpdating());
        if (!data.PaintSuspended) {
            HDC source = request.Bmp->Canvas().Handle();
            if (border == 0) {
                BitBlt(dc, 0, 0, Width(), Height(), source, request.X + Left(), request.Y + Top(), SRCCOPY);
            } else {
                data.PrepareCacheBitmap();
                RECT inner{};
                PaintNonClientFrame(dc, all, border, data, 0, inner);
                FillRectWithColor(dc, inner, data.GetBackgroundColor(0, nullptr));
                BitBlt(dc, border, border, Width() - 2 * border, Height() - 2 * border, source,
                       request.X + Left() + border, request.Y + Top() + border, SRCCOPY);
            }
        }
    } else {
        // Transparency 100 takes the backdrop's colour, 0 the panel's own colour, and anything
        // between mixes the two by transparency/100.
        TColor own = data.CustomColor() ? static_cast<TColor>(ColorToRGB(Color()))
                                        : static_cast<TColor>(section != nullptr ? section->Color : 0);
        TColor fill = own;
        if (transparency == 100)
            fill = static_cast<TColor>(request.Color);
        else if (transparency != 0)
            fill = MixColorsByFactor(static_cast<TColor>(request.Color), own, transparency / 100.0);
        if (border == 0) {
            FillRectWithColor(dc, all, fill);
        } else {
            data.PrepareCacheBitmap();
            RECT inner{};
            TsSkinManager* manager = data.GetSkinManager();
            bool maskValid = manager != nullptr && IsValidMaskIndex(manager->Tables(), data.BordersMaskIndex);
            bool lacksBit4 =
                maskValid &&
                (manager->Tables().Masks[static_cast<size_t>(data.BordersMaskIndex)].DrawFlags & 0x10) == 0;
            // When the section is not fully transparent, or the border mask's DrawFlags lack 0x10,
            // the frame goes through PaintFlatFrame and the inside gets the fill. Otherwise
            // PaintNonClientFrame runs with border 0, and the whole cache bitmap is copied over
            // the DC.
            if (transparency != 100 || lacksBit4) {
                // The frame reaches the DC with its strips; the inside is the fill's alone.
                PaintFlatFrame(dc, border, inner);
                FillRectWithColor(dc, inner, fill);
            } else {
                PaintNonClientFrame(dc, all, 0, data, 0, inner);
                BitBlt(dc, 0, 0, Width(), Height(), data.CacheBitmap->Canvas().Handle(), 0, 0, SRCCOPY);
            }
        }
    }
    // Drawn before RestoreDC, so the caption and OnPaint still leave out the graphic children's
    // areas.
    CaptionAndPaintEvent(dc);
    data.BackgroundDirty = false;
    RestoreDC(dc, saved);
    PaintGraphicChildren(dc, *this, false, POINT{0, 0}, &data.ChildrenPicture);
    if (refreshChildren && (ControlState() & csPaintCopy) == 0) RefreshChildControls(*this);
}

void TsPanel::CaptionAndPaintEvent(HDC dc) {
    TsPanelDCCanvas canvas(dc, Font());
    WriteText(CaptionRect(), &canvas.Canvas(), nullptr);
    if (OnPaint) OnPaint(this, canvas.Canvas());
}

// Background requests are answered before the skinned/unskinned split, as long as the manager has
// the panel's section. When the client area is narrower than the panel and the answer is a picture
// (kind 2) the panel does not paint, the offsets move by EdgeInset. Requests that do not qualify
// fall through to the routing below.
void TsPanel::WndProc(TMessage& message) {
    TsCommonData& data = SkinData();
    if (message.Msg == SkinCommandMessage) {
        if (HandleSkinLifecycleCommand(*this, data, message)) return;
        if (SkinCommandOf(message.WParam) == scGetBackground) {
            TsSkinManager* manager = data.GetSkinManager();
            auto* request = reinterpret_cast<TsBackgroundRequest*>(message.LParam);
            if (manager != nullptr && request != nullptr && IsValidSectionIndex(manager->Tables(), data.SectionIndex)) {
                data.FillBackgroundRequest(*request, 0, HandleAllocated() ? Handle() : nullptr);
                if (ClientWidth() != Width() && request->Kind == 2 && request->PaintIt == 0) {
                    request->X += EdgeInset();
                    request->Y += EdgeInset();
                }
                message.Result = 1;
                return;
            }
        }
    }
    if (!ControlCanPaint(this) || !data.IsSkinned())
        UnskinnedWndProc(message);
    else
        SkinnedWndProc(message);
}

// Without skin, WM_ERASEBKGND is left undone when OnPaint is set. WM_PRINT with no DC draws
// nothing.
void TsPanel::UnskinnedWndProc(TMessage& message) {
    switch (message.Msg) {
        case WM_ERASEBKGND:
            if (!OnPaint) TsSkinnedControl::WndProc(message);
            return;
        case WM_PRINT:
            // The canvas holds a device context only while it paints: OnPaint draws straight
            // into the printing DC, which gives the same picture as drawing and copying.
            if (OnPaint && message.WParam != 0) {
                TsPanelDCCanvas canvas(reinterpret_cast<HDC>(message.WParam), Font());
                OnPaint(this, canvas.Canvas());
            }
            return;
        default: TsSkinnedControl::WndProc(message);
    }
}

// A DC in WParam counts as already erased. On the BeginPaint path, faceErased_ is cleared first,
// because BeginPaint may send WM_ERASEBKGND, and the flat paint there sets it. Skin painting runs
// with csCustomPaint set and the canvas locked. The ScopeExit undoes both and restores the DC
// however PaintAll ends. A panel without ParentBackground always paints.
void TsPanel::PaintMessage(TMessage& message) {
    TsCommonData& data = SkinData();
    auto paintInto = [&](HDC dc, bool faceErased) {
        data.SetUpdating(data.CheckUpdating());
        if (data.NeedsSkinPainting() && !data.PaintSuspended) {
            const int saved = SaveDC(dc);
            SetControlState(ControlState() | csCustomPaint);
            Canvas().Lock();
            ScopeExit restore([this, dc, saved] {
                Canvas().Unlock();
                SetControlState(ControlState() & ~csCustomPaint);
                RestoreDC(dc, saved);
            });
            PaintAll(dc, true);
        } else if (!ParentBackground()) {
            PaintAll(dc, true);
        } else if (!faceErased && !data.NeedsSkinPainting() && !data.PaintSuspended) {
            // Invalidated without an erase (the skin does so when what lies behind the panel
            // changed): nothing has drawn the flat face over what the area showed before.
            PaintAll(dc, true);
        }
    };
    if (message.WParam != 0) {
        paintInto(reinterpret_cast<HDC>(message.WParam), true);
    } else {
        PAINTSTRUCT ps;
        faceErased_ = false;
        HDC dc = BeginPaint(Handle(), &ps);
        ScopeExit endPaint([this, &ps] { EndPaint(Handle(), &ps); });
        paintInto(dc, faceErased_);
    }
    message.Result = 0;
}

void TsPanel::SkinnedWndProc(TMessage& message) {
    TsCommonData& data = SkinData();
    if (message.Msg == SkinCommandMessage) {
        switch (SkinCommandOf(message.WParam)) {
            // Updating is reset and then recomputed. The panel is redrawn only if painting is no
            // longer suspended, while its children are refreshed in every case.
            case scResumePainting:
                if (data.PaintSuspended) {
                    data.SetUpdating(false);
                    data.SetUpdating(data.CheckUpdating());
                    if (!data.PaintSuspended) RedrawControlNow(*this);
                }
                RefreshChildControls(*this);
                return;
            case scMustPaintingWait: {
                // Answers 1 while updating, or when a cache-style panel's cache no longer matches
                // its size.
                bool cacheSizeDiffers = data.CacheBitmap != nullptr && (data.CacheBitmap->Width() != Width() ||
                                                                        data.CacheBitmap->Height() != Height());
                message.Result =
                    data.CheckUpdating() || (cacheSizeDiffers && data.NeedsSkinPainting() && !data.CustomColor()) ? 1
                                                                                                                  : 0;
                return;
            }
            default: HandleSkinCommand(message, &data); return;
        }
    }
    switch (message.Msg) {
        case WM_PRINT: {
            data.SetUpdating(false);
            if (!ControlCanPaint(this)) return;
            // A panel that needs no skin painting gets an empty cache bitmap before PrepareCache.
            // PaintAll then draws into the print DC without refreshing children.
            if (!data.NeedsSkinPainting() && data.CacheBitmap == nullptr) data.CacheBitmap = NewPf32Bitmap(0, 0);
            PrepareCache();
            PaintAll(reinterpret_cast<HDC>(message.WParam), false);
            return;
        }
        case WM_PAINT:
            if (!Visible()) break;
            PaintMessage(message);
            return;
        case WM_ERASEBKGND:
            // When WParam and LParam differ, a panel that needs no skin painting draws its whole
            // flat face here and sets faceErased_ for the WM_PAINT that follows. When they are
            // equal, the cache is rebuilt if dirty and the finished image is copied. Result 1
            // keeps the default erase from running.
            if (message.WParam != static_cast<WPARAM>(message.LParam)) {
                data.SetUpdating(data.CheckUpdating());
                if (!data.NeedsSkinPainting() && !data.PaintSuspended) {
                    PaintAll(reinterpret_cast<HDC>(message.WParam), true);
                    faceErased_ = true;
                }
            } else {
                if (data.BackgroundDirty) PrepareCache();
                CopyFinishedImage(*this, data, reinterpret_cast<HDC>(message.WParam), data.NeedsSkinPainting());
            }
            message.Result = 1;
            return;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: TsSkinnedControl::WndProc(message); return;
        case CM_VISIBLECHANGED:
            data.BackgroundDirty = true;
            data.SetUpdating(false);
            TsSkinnedControl::WndProc(message);
            return;
        case CM_TEXTCHANGED:
            // The text change only invalidates through the skin data and is not passed to the
            // base.
            if (Parent() != nullptr) data.Invalidate();
            return;
        // These cases only mark the background dirty, then fall through to the shared handler and
        // the base. A position change marks it only for a section with transparency.
        case WM_SIZE: data.BackgroundDirty = true; break;
        case WM_WINDOWPOSCHANGING:
            if (SectionTransparency(data) != 0) data.BackgroundDirty = true;
            break;
        case CM_COLORCHANGED:
            if (data.CustomColor()) data.BackgroundDirty = true;
            break;
        case CM_INVALIDATE: SwitchSectionForBevel(); break;
        default: break;
    }
    // A message the shared handler consumes never reaches the base control.
    if (SharedControlMessageHandler(message, &data)) return;
    TsSkinnedControl::WndProc(message);
    // The caption lives in the cache, so a font change on a panel with text marks the background
    // dirty and repaints at once.
    if (message.Msg == WM_SETFONT && !Text().empty()) {
        data.BackgroundDirty = true;
        Repaint();
    } else if (message.Msg == CM_ENABLEDCHANGED) {
        data.Invalidate();
    }
}

}  // namespace parch
