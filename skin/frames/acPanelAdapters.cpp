/*
 * Skins framework panels and bit buttons through window adapters. TacPanelWnd takes the skinned
 * path only for panels that accept child controls. On that path WM_PAINT validates with an empty
 * body, the erase pass draws through PaintToDC, and WM_NCPAINT goes through PaintBorder. Both draw
 * from one cache covering the whole window, which PaintCache fills with the face and then the
 * caption. The shared BackgroundDirty flag decides when the cache is rebuilt. TacBitBtnWnd places
 * the glyph and caption from the window size, the button's layout and the text size, shifts both
 * one pixel while pressed, and draws them into the button's cache.
 */
#include "skin/frames/acPanelAdapters.h"

#include <algorithm>
#include <vector>

#include "framework/Application.h"
#include "framework/Buttons.h"
#include "framework/Controls.h"
#include "framework/ExtCtrls.h"
#include "framework/Messages.h"
#include "framework/WinControls.h"
#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Canvas.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Rects.h"
#include "platform/win/ButtonClass.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sColorTransforms.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinText.h"
#include "skin/frames/acAdapterPaint.h"

namespace parch {
namespace {

// Panel skin-command codes, carried in the high word of wParam and handled in OnSkinCommand next
// to the shared kCmd codes.
constexpr int kPanelCmdRefreshNow = 6;
constexpr int kPanelCmdRebuildCache = 23;
constexpr int kPanelCmdApplication = 60;
// Invalidates the client area, erases it and repaints the non-client frame, so both the face and
// the border are redrawn.
constexpr UINT kPanelRedraw = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME;

int PanelCommand(WPARAM wParam) {
    return HIWORD(static_cast<DWORD>(wParam));
}

// Null counts as not going, so callers can pass Panel() without checking it.
bool PanelGoing(const TControl* control) {
    return control && (control->ComponentState() & csDestroying) != 0;
}

// Counts the drawn bevels (0 to 2); PaintCache multiplies this by the bevel width to inset the
// caption.
int PanelBevelCount(const TCustomPanel& panel) {
    return (panel.BevelOuter() != bvNone ? 1 : 0) + (panel.BevelInner() != bvNone ? 1 : 0);
}

}  // namespace

// Any outer bevel other than lowered or raised takes the default branch, where the inner bevel is
// ignored.
std::string PanelSectionByBevels(const TCustomPanel& panel) {
    switch (panel.BevelOuter()) {
        case bvLowered: return panel.BevelInner() == bvRaised ? "GROUPBOX" : "PANEL_LOW";
        case bvRaised: return panel.BevelInner() == bvLowered ? "GROUPBOX" : "PANEL";
        default: return panel.BorderStyle() != TFormBorderStyle::bsNone ? "PANEL_LOW" : "CHECKBOX";
    }
}

// ---------------------------------------------------------------------------------------------
// TacPanelWnd

namespace {

// A given section wins; a null or non-panel owner gets "CHECKBOX".
std::string PanelInitialSection(const std::string& section, TWinControl* owner) {
    if (!section.empty()) return section;
    if (auto* panel = dynamic_cast<TCustomPanel*>(owner)) return PanelSectionByBevels(*panel);
    return "CHECKBOX";
}

}  // namespace

TacPanelWnd::TacPanelWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl)
    : TacPaintedWnd(handle, manager, PanelInitialSection(section, ownerControl), "CHECKBOX", ownerControl) {
    // A window that is already visible repaints at once, frame included, instead of showing its
    // unskinned look until the next paint.
    if (IsWindowVisible(handle)) RedrawWindow(handle, nullptr, nullptr, kPanelRedraw);
}

TacPanelWnd::~TacPanelWnd() = default;

TCustomPanel* TacPanelWnd::Panel() const {
    return dynamic_cast<TCustomPanel*>(OwnerControl());
}

int TacPanelWnd::BorderWidth() const {
    RECT window{}, client{};
    GetWindowRect(Handle(), &window);
    GetClientRect(Handle(), &client);
    // Half the width difference, taking left and right borders as equal: a window 104 wide with a
    // 100-wide client gives 2. It is clamped at 0.
    return std::max(0, static_cast<int>((window.right - window.left) - (client.right - client.left)) / 2);
}

LRESULT TacPanelWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    TCustomPanel* panel = Panel();
    // A null panel, or one without csAcceptsControls, sends every message straight to the base,
    // and skinned painting is skipped.
    if (!panel || !(panel->ControlStyle() & csAcceptsControls)) return TacMainWnd::WndProc(msg, wParam, lParam);
    return PanelWndProc(msg, wParam, lParam);
}

LRESULT TacPanelWnd::OnSkinCommand(WPARAM wParam, LPARAM lParam) {
    switch (PanelCommand(wParam)) {
        case kCmdSkinLoaded: {
            // The base passes a load of its own manager on to the children.
            const LRESULT result = TacMainWnd::WndProc(SkinCommandMessage, wParam, lParam);
            skinData_.BackgroundDirty = true;
            // Children get this load only when it names a manager other than this adapter's own.
            if (reinterpret_cast<TsSkinManager*>(lParam) != SkinManager())
                ForwardToChildren(SkinCommandMessage, wParam, lParam);
            return result;
        }
        case kCmdRefresh: {
            const LRESULT result = TacMainWnd::WndProc(SkinCommandMessage, wParam, lParam);
            skinData_.BackgroundDirty = true;
            // Unlike a load, a refresh is always passed on to the children after the base has run.
            ForwardToChildren(SkinCommandMessage, wParam, lParam);
            return result;
        }
        case kCmdSkinRemoved:
            // Clears the section index and drops csOpaque, so the framework no longer treats the
            // panel as covering its whole area.
            skinData_.SectionIndex = -1;
            if (TCustomPanel* panel = Panel()) panel->SetControlStyle(panel->ControlStyle() & ~csOpaque);
            return TacMainWnd::WndProc(SkinCommandMessage, wParam, lParam);
        case kPanelCmdRefreshNow:
            // Ends the updating state before redrawing; while it is set, PaintToDC returns without
            // painting.
            skinData_.SetUpdating(false);
            RedrawWindow(Handle(), nullptr, nullptr, kPanelRedraw);
            return 0;
        case kCmdIsSkinned: return 1;
        // PaintBorder sends this code before each border paint; it is answered here with 0 and no
        // action.
        case kPanelCmdRebuildCache: return 0;
        case kPanelCmdApplication: return reinterpret_cast<LRESULT>(Application);
        default: return TacMainWnd::WndProc(SkinCommandMessage, wParam, lParam);
    }
}

LRESULT TacPanelWnd::PanelWndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Skin commands are handled only while the window lives. After destruction they fall through
    // to the Skinned() switch and then to the base.
    if (msg == SkinCommandMessage && !Destroyed()) return OnSkinCommand(wParam, lParam);
    const HWND h = Handle();
    if (Skinned()) {
        switch (msg) {
            case WM_SETTEXT: {
                // An invisible window just passes the text on. Otherwise redraw is off while the
                // base stores the text, so the unskinned caption never shows; the cache is then
                // marked stale and repainted synchronously.
                if (!IsWindowVisible(h)) break;
                SendMessage(h, WM_SETREDRAW, 0, 0);
                const LRESULT result = TacMainWnd::WndProc(msg, wParam, lParam);
                // If the base call destroyed the window, the window is not touched again.
                if (Destroyed()) return result;
                text_ = ReadWindowText(h);
                SendMessage(h, WM_SETREDRAW, 1, 0);
                skinData_.BackgroundDirty = true;
                InvalidateRect(h, nullptr, 1);
                UpdateWindow(h);
                return result;
            }
            case WM_PAINT: {
                // The panel's own painting is replaced: the background pass draws everything.
                InvalidateRect(h, nullptr, 1);
                PAINTSTRUCT paint{};
                // BeginPaint sends WM_ERASEBKGND for the erase just requested, which draws
                // everything through PaintToDC; EndPaint leaves the window validated.
                BeginPaint(h, &paint);
                EndPaint(h, &paint);
                return 0;
            }
            // Returning 1 reports the background as erased.
            case WM_ERASEBKGND: PaintToDC(reinterpret_cast<HDC>(wParam)); return 1;
            // UI-state updates are swallowed and never reach the base.
            case WM_UPDATEUISTATE: return 1;
            case WM_NCPAINT: PaintBorder(nullptr); return 0;
            case WM_PARENTNOTIFY: {
                const LRESULT result = TacMainWnd::WndProc(msg, wParam, lParam);
                // The low word of wParam names the child's event; after a child is created,
                // adapters are requested for the panel's controls, and Panel() may be null here.
                if (LOWORD(static_cast<DWORD>(wParam)) == WM_CREATE && !Destroyed()) RequestControlAdapter(Panel());
                return result;
            }
            case WM_PRINT: Print(reinterpret_cast<HDC>(wParam), lParam); return 0;
            // The text is re-read and the cache marked stale, and the message still goes on to the
            // base.
            case CM_TEXTCHANGED:
                skinData_.BackgroundDirty = true;
                text_ = ReadWindowText(h);
                break;
            case CM_SHOWINGCHANGED:
                // On becoming visible, adapters are requested again, and the children get a load
                // and then a refresh, both naming this adapter's manager.
                if (IsWindowVisible(h)) {
                    RequestControlAdapter(Panel());
                    const auto managerParam = reinterpret_cast<LPARAM>(SkinManager());
                    ForwardToChildren(SkinCommandMessage, MAKEWPARAM(0, kCmdSkinLoaded), managerParam);
                    ForwardToChildren(SkinCommandMessage, MAKEWPARAM(0, kCmdRefresh), managerParam);
                }
                break;
            default: break;
        }
    }
    const LRESULT result = TacMainWnd::WndProc(msg, wParam, lParam);
    // After a position change is handled, the border is repainted, since the window size may have
    // changed.
    if (msg == WM_WINDOWPOSCHANGING && !Destroyed() && Skinned()) SendMessage(h, WM_NCPAINT, 0, 0);
    return result;
}

void TacPanelWnd::PaintText(RECT r, TCanvas& canvas) {
    TCustomPanel* panel = Panel();
    if (panel) canvas.Font().Assign(panel->Font());
    canvas.Brush().SetStyle(bsClear);
    const int lineHeight = TextHeightOf(canvas, "W");
    // Centers one text line vertically: r from 0 to 40 with a line height of 16 gives top 12 and a
    // line from 12 to 28. A rect shorter than one line starts at r.top.
    const int top = r.top + std::max(0, static_cast<int>(r.bottom - r.top) - lineHeight) / 2;
    RECT line{r.left, top, r.right, std::min<LONG>(r.bottom, top + lineHeight)};
    const UINT flags =
        panel ? TextAlignFlags(*panel, panel->Alignment()) | DT_WORDBREAK | DT_VCENTER : DT_CENTER | DT_VCENTER;
    // A disabled panel's caption is written as disabled; without a panel the text is centered and
    // treated as enabled.
    WriteControlText(canvas, text_, panel ? panel->Enabled() : true, line, flags, skinData_, false, SkinManager());
}

void TacPanelWnd::PaintCache() {
    const HWND h = Handle();
    // Marks the cache stale first so UpdateWndCache rebuilds the face. The flag is cleared only
    // after the caption is drawn, so a failed update leaves it set.
    skinData_.BackgroundDirty = true;
    if (!UpdateWndCache(skinData_, h, false, 0) || !skinData_.CacheBitmap) return;
    RECT caption{};
    GetClientRect(h, &caption);
    const int border = BorderWidth();
    // The cache covers the whole window, so the client rect is moved by the border. With border 2,
    // two bevels of width 1 and panel border 0, a 100x40 client becomes (2,2,102,42) and then
    // (4,4,100,40).
    OffsetRect(&caption, border, border);
    if (TCustomPanel* panel = Panel()) {
        const int inset = PanelBevelCount(*panel) * panel->BevelWidth() + panel->BorderWidth();
        InflateRect(&caption, -inset, -inset);
    }
    PaintText(caption, skinData_.CacheBitmap->Canvas());
    skinData_.BackgroundDirty = false;
}

void TacPanelWnd::PaintToDC(HDC given) {
    TCustomPanel* panel = Panel();
    // Nothing is painted while the panel is being destroyed or while its parent is still being
    // created.
    if (PanelGoing(panel) || (panel && panel->Parent() && (panel->Parent()->ControlState() & csCreating))) return;
    if (skinData_.CheckUpdating()) return;
    const HWND h = Handle();
    HDC dc = given ? given : GetDC(h);
    if (!dc) return;
    // The saved DC state is restored before release, so the child painting below cannot leave
    // changed state in a DC the caller owns.
    const int saved = SaveDC(dc);
    RECT clip{};
    GetClipBox(dc, &clip);
    RECT client{};
    GetClientRect(h, &client);
    // Only a control that depends on its parent's background and is clipped to part of its client
    // area counts as partly visible; that forces a rebuild, so the backdrop behind it is current.
    skinData_.PartlyVisible =
        skinData_.DependsOnParentBackground() && !EqualRect(&clip, &client) && !IsRectEmpty(&clip);
    if (skinData_.PartlyVisible || skinData_.BackgroundDirty || !skinData_.CacheBitmap ||
        skinData_.CacheBitmap->Empty())
        PaintCache();
    if (skinData_.CacheBitmap && !skinData_.CacheBitmap->Empty()) {
        const int border = BorderWidth();
        // Picks the client part out of the window-sized cache by skipping the border on the left
        // and top.
        const RECT source{border, border, border + client.right, border + client.bottom};
        if (panel) {
            // Panel children are painted from the cache through the framework (windowed, then
            // graphic, then refreshed); a plain window paints its child windows instead.
            PaintChildControls(*panel, skinData_, source, client, dc, true, 0, 0);
            PaintGraphicChildren(dc, *panel, true, POINT{0, 0});
            RefreshChildControls(*panel);
        } else {
            PaintChildWindows(h, skinData_, source, client, dc, true, 0, 0);
        }
    }
    RestoreDC(dc, saved);
    if (!given) ReleaseDC(h, dc);
}

// The print's DC stands for the whole window: the client part goes inside the border, as the
// screen shows it, and the child windows follow when the print asks for them.
void TacPanelWnd::Print(HDC dc, LPARAM options) {
    if (!dc) return;
    PaintClientPartInto(Handle(), dc, [this](HDC clientDC) { PaintToDC(clientDC); });
    // The window may be gone after the client pass; then the border and children are skipped.
    if (Destroyed()) return;
    PaintBorder(dc);
    if (options & PRF_CHILDREN) PrintChildWindows(Handle(), dc);
}

void TacPanelWnd::PaintBorder(HDC given) {
    const HWND h = Handle();
    const int border = BorderWidth();
    SendMessage(h, SkinCommandMessage, MAKEWPARAM(0, kPanelCmdRebuildCache), 0);
    // A window without a border draws nothing beyond sending the rebuild command above.
    if (border <= 0) return;
    if (skinData_.BackgroundDirty || !skinData_.CacheBitmap || skinData_.CacheBitmap->Empty()) PaintCache();
    if (!skinData_.CacheBitmap || skinData_.CacheBitmap->Empty()) return;
    HDC dc = given ? given : GetWindowDC(h);
    if (!dc) return;
    TBitmap& cache = *skinData_.CacheBitmap;
    // Copies border-wide strips along the four edges of the full cache onto the window DC at its
    // own coordinates.
    CopyFrameStrips(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0, border);
    if (!given) ReleaseDC(h, dc);
}

// ---------------------------------------------------------------------------------------------
// TacBitBtnWnd

namespace {

constexpr int kBitBtnGlyphGap = 2;

SIZE BitBtnWindowSize(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    // Outer window size, including non-client parts, which all glyph and caption placement uses.
    return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace

TacBitBtnWnd::TacBitBtnWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl)
    : TacBtnWnd(handle, manager, section, ownerControl) {}

TacBitBtnWnd::~TacBitBtnWnd() = default;

TBitBtn* TacBitBtnWnd::BitButton() const {
    return dynamic_cast<TBitBtn*>(OwnerControl());
}

SIZE TacBitBtnWnd::GlyphSize() {
    if (TBitBtn* button = BitButton()) {
        const TBitmap& glyph = button->ShownGlyph();
        if (glyph.Empty()) return SIZE{0, 0};
        // A glyph strip holds ShownNumGlyphs images side by side: 64x16 with 4 images gives 16x16.
        // A count below 1 is treated as 1.
        return SIZE{glyph.Width() / std::max(1, button->ShownNumGlyphs()), glyph.Height()};
    }
    // The bitmap's real size: a plain button's image carries no separate dimension.
    auto image = reinterpret_cast<HBITMAP>(SendMessage(Handle(), BM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP info{};
    // A missing image or a failed query gives an empty size.
    if (!image || GetObject(image, sizeof(info), &info) == 0) return SIZE{0, 0};
    return SIZE{std::max<LONG>(0, info.bmWidth), std::max<LONG>(0, info.bmHeight)};
}

int TacBitBtnWnd::MaxCaptionWidth() {
    TBitBtn* button = BitButton();
    if (!button) return TacBtnWnd::MaxCaptionWidth();
    if (text_.empty()) return 0;
    const SIZE window = BitBtnWindowSize(Handle());
    // A negative margin counts as 0. A 100-wide window with margin 4, a 16-wide glyph beside the
    // text and spacing 4 leaves 100 - 8 - 20 = 72.
    int width = window.cx - 2 * std::max(0, button->Margin());
    const SIZE glyph = GlyphSize();
    if (glyph.cy > 0 && (button->Layout() == blGlyphLeft || button->Layout() == blGlyphRight))
        width -= glyph.cx + button->Spacing();
    return std::max(0, width);
}

RECT TacBitBtnWnd::GlyphRect() {
    const SIZE glyph = GlyphSize();
    if (glyph.cx <= 0 || glyph.cy <= 0) return RECT{0, 0, 0, 0};
    const SIZE window = BitBtnWindowSize(Handle());
    const int pressedOffset = Pressed() ? 1 : 0;
    TBitBtn* button = BitButton();
    if (!button) {
        const RECT caption = BitCaptionRect();
        const int top = (window.cy - glyph.cy) / 2 + pressedOffset;
        // A plain button's glyph sits left of the caption with a 2-pixel gap and is centered
        // vertically.
        return RECT{caption.left - kBitBtnGlyphGap - glyph.cx, top, caption.left - kBitBtnGlyphGap, top + glyph.cy};
    }
    const SIZE text = text_.empty() ? SIZE{0, 0} : TextSize();
    const int spacing = text_.empty() ? 0 : button->Spacing();
    int x = 0, y = 0;
    switch (button->Layout()) {
        case blGlyphLeft:
            // Centers the glyph, spacing and text as one group. Window 100x30, glyph 16x16, text
            // 40 wide, spacing 4 gives x 20 and y 7, so (21,8,37,24) when pressed.
            x = (window.cx - glyph.cx - text.cx - spacing) / 2;
            y = (window.cy - glyph.cy) / 2;
            break;
        case blGlyphRight:
            x = (window.cx + spacing + text.cx - glyph.cx) / 2;
            y = (window.cy - glyph.cy) / 2;
            break;
        case blGlyphTop:
            x = (window.cx - glyph.cx) / 2 + 1;
            y = (window.cy - glyph.cy - text.cy - spacing) / 2;
            break;
        case blGlyphBottom:
            x = (window.cx - glyph.cx) / 2 + 1;
            // Measured up from the bottom: the glyph ends half the spare height above the window's
            // bottom edge.
            y = window.cy - (window.cy - glyph.cy - text.cy - spacing) / 2 - glyph.cy;
            break;
    }
    x += pressedOffset;
    y += pressedOffset;
    return RECT{x, y, x + glyph.cx, y + glyph.cy};
}

RECT TacBitBtnWnd::BitCaptionRect() {
    TBitBtn* button = BitButton();
    if (!button) {
        RECT r = CaptionRect();
        const SIZE glyph = GlyphSize();
        // Without a bit button, the caption moves right by half the glyph width plus 1, making
        // room for the glyph that GlyphRect puts to its left.
        if (glyph.cx > 0) OffsetRect(&r, glyph.cx / 2 + 1, 0);
        return r;
    }
    RECT client{};
    GetClientRect(Handle(), &client);
    POINT glyphPos{};
    RECT text{};
    // The caption rect comes from the shared layout calculation on the client rect, with the
    // button's layout, margin and spacing; a pressed button shifts it by (1,1), like the glyph.
    CalcButtonLayout(client, GlyphSize(), TextSize(), static_cast<int>(button->Layout()), 2, button->Margin(),
                     button->Spacing(), glyphPos, text, 0);
    if (Pressed()) OffsetRect(&text, 1, 1);
    return text;
}

void TacBitBtnWnd::PaintText() {
    if (text_.empty() || !skinData_.CacheBitmap) return;
    TBitmap& cache = *skinData_.CacheBitmap;
    if (TFont* font = CaptionFont()) cache.Canvas().Font().Assign(*font);
    const bool multiLine = (GetWindowLongPtr(Handle(), GWL_STYLE) & BS_MULTILINE) != 0;
    // A BS_MULTILINE style wraps words; otherwise the caption stays on a single line.
    UINT flags = DT_CENTER | DT_VCENTER | DT_EXPANDTABS | (multiLine ? DT_WORDBREAK : DT_SINGLELINE);
    if (GetWindowLongPtr(Handle(), GWL_EXSTYLE) & WS_EX_RTLREADING) flags |= DT_RTLREADING;
    // Drawn on the cache in the button's section; the flag passed is true for any nonzero button
    // state.
    WriteSectionTextOnBitmap(cache, text_, false, BitCaptionRect(), flags, skinData_.SectionIndex, ButtonState() != 0,
                             skinData_.GetSkinManager());
}

void TacBitBtnWnd::PaintGlyph() {
    TBitBtn* button = BitButton();
    if (!button || !skinData_.CacheBitmap) return;
    // A button of a kind shows the kind's glyph while its own is empty.
    // The painters take the bitmap by reference but only read it.
    auto& glyph = const_cast<TBitmap&>(button->ShownGlyph());
    const RECT r = GlyphRect();
    if (glyph.Empty() || IsRectEmpty(&r)) return;
    TBitmap& cache = *skinData_.CacheBitmap;
    const int numGlyphs = std::max(1, button->ShownNumGlyphs());
    // Multi-image strips and glyphs that are not 32-bit go through the transparent-glyph painter,
    // which picks the image from the enabled and button state.
    if (numGlyphs > 1 || glyph.PixelFormat() != pf32bit) {
        DrawTransparentGlyph(glyph, cache, r, numGlyphs, IsWindowEnabled(Handle()) != 0, 0, ButtonState(), 0,
                             Pressed() ? 1 : 0);
        return;
    }
    // A single 32-bit glyph is blended by its own alpha.
    const TsBackgroundSource backdrop{&cache, 0, 0, TransparentKey, false};
    // The cache serves as its own backdrop, so the glyph blends over the face already drawn; the
    // source is the glyph-sized rect at the image's origin.
    DrawAlphaImage(r, RECT{0, 0, r.right - r.left, r.bottom - r.top}, cache, glyph, backdrop, false, clNone, 0, false);
}

}  // namespace parch
