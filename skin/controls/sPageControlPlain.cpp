// The page control without skin. The tab window cannot draw what only this control knows of:
// close buttons, button tabs and menu tabs; so the control draws itself in plain system colours.

#include <algorithm>

#include "framework/ExtCtrls.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/PensBrushes.h"
#include "skin/controls/sPageControl.h"
#include "skin/controls/sPageControlParts.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sSkinText.h"

namespace parch {

namespace {

// The fill of a plain close button inside its white rim, normal, hot and pressed.
constexpr COLORREF kPlainCloseFill[] = {0x5858AB, 0x0000FF, 0x000080};
// The separator of flat button tabs stands in this many pixels left of the tab.
constexpr int kFlatSeparatorRoom = 6;

// The sides of a tab that are not the one towards its page.
UINT OuterSidesOfTab(TTabPosition position) {
    // The three edges DrawEdge draws for a tab, leaving open the side that meets the page area.
    // Any position not listed, tpTop among them, keeps left, top and right and leaves the bottom
    // open.
    switch (position) {
        case tpBottom: return BF_LEFT | BF_BOTTOM | BF_RIGHT;
        case tpLeft: return BF_LEFT | BF_TOP | BF_BOTTOM;
        case tpRight: return BF_TOP | BF_RIGHT | BF_BOTTOM;
        default: return BF_LEFT | BF_TOP | BF_RIGHT;
    }
}

// A one-pixel frame in two colours. DrawPlainTabFace swaps the colours to turn a hot tab's raised
// look into the pressed look.
void FramePlain(TCanvas& canvas, RECT r, TColor topLeft, TColor bottomRight) {
    Frame3D(canvas, r, topLeft, bottomRight, 1);
}

}  // namespace

// The whole rectangle is filled white, then the state's fill goes one pixel inside it, which
// leaves a white rim. State is clamped to 0..2, so 5 picks the pressed fill and -1 the normal one.
// A white cross of 2-pixel lines joins points 3 pixels in from the corners, and the old pen is
// selected back before the new one is deleted.
void DrawPlainCloseButton(HDC dc, RECT r, int state) {
    FillRectWithColor(dc, r, clWhite);
    const RECT inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    FillRectWithColor(dc, inside, static_cast<TColor>(kPlainCloseFill[std::clamp(state, 0, 2)]));
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 255, 255));
    HGDIOBJ previous = SelectObject(dc, pen);
    MoveToEx(dc, r.left + 3, r.top + 3, nullptr);
    LineTo(dc, r.right - 4, r.bottom - 4);
    MoveToEx(dc, r.left + 3, r.bottom - 4, nullptr);
    LineTo(dc, r.right - 4, r.top + 3);
    SelectObject(dc, previous);
    DeleteObject(pen);
}

// Fills the whole window in the control's colour, draws the page area's raised edge only for
// tsTabs, then paints the tabs through PaintEveryTab. With a null DC it takes the window's client
// DC and releases it. The count of shown tabs is recorded after painting.
void TsPageControl::PaintUnskinned(HDC dc) {
    if (!HandleAllocated()) return;
    const bool ownDC = dc == nullptr;
    if (ownDC) dc = GetDC(Handle());
    const RECT all{0, 0, Width(), Height()};
    FillRectWithColor(dc, all, static_cast<TColor>(ColorToRGB(Color())));
    if (Style() == tsTabs) {
        RECT page = PageAreaRect();
        DrawEdge(dc, &page, EDGE_RAISED, BF_RECT);
    }
    PaintEveryTab(&TsPageControl::PaintTabUnskinned, dc);
    if (ownDC) ReleaseDC(Handle(), dc);
    visibleTabsAtPaint_ = VisibleTabCount();
}

// Draws in the tab bitmap's own coordinates (local, from 0,0), except the flat-button separator,
// which goes onto dc at the tab's window position r. Button and menu tabs return before the style
// is looked at. A menu tab in state 1 or 2 gets the menu highlight fill and highlight text. Other
// button tabs get a raised frame when hot, a sunken one when pressed and none at rest.
void TsPageControl::DrawPlainTabFace(TCanvas& canvas, int pageIndex, int state, RECT r, HDC dc) {
    HDC face = canvas.Handle();
    RECT local{0, 0, r.right - r.left, r.bottom - r.top};
    FillRectWithColor(face, local, static_cast<TColor>(ColorToRGB(Color())));
    TsTabSheet* page = Page(pageIndex);
    if (IsButtonTab(pageIndex)) {
        if (page->TabType() == ttMenu) {
            if (state != 0) {
                FillRectWithColor(face, local, static_cast<TColor>(ColorToRGB(clMenuHighlight)));
                canvas.Font().SetColor(clHighlightText);
            }
        } else if (state == 1) {
            FramePlain(canvas, local, clWhite, clBtnShadow);
        } else if (state == 2) {
            FramePlain(canvas, local, clBtnShadow, clWhite);
        }
        return;
    }
    switch (Style()) {
        case tsTabs: DrawEdge(face, &local, EDGE_RAISED, OuterSidesOfTab(TabPosition())); break;
        case tsButtons: DrawEdge(face, &local, state == 2 ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT); break;
        case tsFlatButtons:
            // The separator takes the 6 pixels left of the tab and is drawn only when the tab
            // starts further right than that. A tab at left 40 gets one from 34 to 40; a tab at
            // left 6 gets none.
            if (r.left > kFlatSeparatorRoom) {
                RECT separator{r.left - kFlatSeparatorRoom, r.top, r.left, r.bottom};
                DrawEdge(dc, &separator, EDGE_ETCHED, BF_LEFT);
            }
            if (state == 1) {
                FramePlain(canvas, local, clWhite, clBtnShadow);
            } else if (state == 2) {
                FillRectWithColor(face, local, static_cast<TColor>(ColorToRGB(cl3DLight)));
                DrawEdge(face, &local, EDGE_SUNKEN, BF_RECT);
            }
            break;
    }
}

// Each tab is drawn into a 32-bit bitmap of its own size, then copied to dc with one BitBlt. An
// active ordinary tab uses the enlarged rectangle. A hot tab scrolled past the left edge is
// skipped. A button tab shrinks by 3 pixels along the strip and 1 across it.
void TsPageControl::PaintTabUnskinned(int pageIndex, int state, HDC dc) {
    if (pageIndex < 0 || pageIndex >= PageCount() || !Pages(pageIndex)->TabVisible()) return;
    TsTabSheet* page = Page(pageIndex);
    if (page == nullptr) return;
    const bool buttonTab = IsButtonTab(pageIndex);
    RECT r = TabRectEx(pageIndex, state == 2 && !buttonTab);
    if (IsRectEmpty(r) || (state == 1 && r.left < 0)) return;
    if (buttonTab) r = pagecontrol::ShrunkButtonTab(r, TabPosition() == tpTop || TabPosition() == tpBottom);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return;
    auto bitmap = NewPf32Bitmap(width, height);
    TCanvas& canvas = bitmap->Canvas();
    canvas.Font().Assign(Font());
    if (activeIsBold_ && page == ActivePage()) canvas.Font().SetStyle(canvas.Font().Style() | fsBold);
    DrawPlainTabFace(canvas, pageIndex, state, r, dc);
    canvas.Brush().SetStyle(bsClear);
    HDC face = canvas.Handle();
    if (OwnerDraw()) {
        if (OnDrawTab) {
            // The control's canvas is pointed at the tab bitmap, and its window origin is moved to
            // the tab's corner, so the window coordinates OnDrawTab gets in r land at 0,0. The
            // guard gives back the canvas and the DC state when the block ends.
            pagecontrol::TabCanvasOnDC onBitmap(Canvas(), face, Font());
            SetWindowOrgEx(face, r.left, r.top, nullptr);
            OnDrawTab(this, page->TabIndex(), r, state != 0);
        }
    } else {
        // The grey is set before the colour is read, so the caption and the menu arrow share it.
        const bool enabled = page->Enabled() && Enabled();
        if (!enabled) canvas.Font().SetColor(clGrayText);
        const TColor fontColor = canvas.Font().Color();
        const TsTabLayout layout = LayoutTab(canvas, *page, buttonTab, state, RECT{0, 0, width, height});
        if (!IsRectEmpty(layout.Image) && Images() != nullptr)
            Images()->Draw(canvas, layout.Image.left, layout.Image.top, page->ImageIndex(), enabled);
        if (RotatedCaption()) {
            DrawRotatedCaption(canvas, page->Caption(), layout, fontColor);
        } else {
            SetTextColor(face, ColorToRGB(fontColor));
            SetBkMode(face, TRANSPARENT);
            DrawTextOnDC(face, page->Caption(), layout.Text,
                         DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER | CaptionReadingFlags());
        }
        if (!IsRectEmpty(layout.Focus)) DrawFocusRect(face, &layout.Focus);
        if (!IsRectEmpty(layout.Close))
            DrawPlainCloseButton(face, layout.Close,
                                 (pageIndex == hotClose_ ? 1 : 0) + (pageIndex == pressedClose_ ? 1 : 0));
        if (!IsRectEmpty(layout.Arrow)) DrawSmallArrow(canvas, fontColor, layout.Arrow, layout.ArrowKind);
    }
    BitBlt(dc, r.left, r.top, width, height, face, 0, 0, SRCCOPY);
}

void TsPageControl::RepaintTabStrip(HDC dc) {
    // Does nothing while a page change animates or before the window exists. The copy takes 2 rows
    // more than the strip's height, for that same reach of the active tab.
    if (PageChangeAnimated() || !HandleAllocated()) return;
    // The whole cache is drawn afresh: a tab that was active reached 2 pixels into the page
    // area, which a refill of the strip alone would leave behind.
    PrepareCache();
    TBitmap* cache = SkinData().CacheBitmap.get();
    const RECT strip = TabStripRect();
    if (cache == nullptr || IsRectEmpty(strip)) return;
    BitBlt(dc, strip.left, strip.top, strip.right - strip.left, strip.bottom - strip.top + 2, cache->Canvas().Handle(),
           strip.left, strip.top, SRCCOPY);
}

}  // namespace parch
