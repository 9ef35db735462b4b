/*
 * Skins Win32 tab controls, page controls and their pages. TacTabControlWnd paints the whole
 * control into its skin data's cache bitmap: first the tabs area, filled from the parent's
 * backdrop with the unselected tabs drawn row by row, then the frame's skin section. It then
 * copies the cache to the window with the selected tab clipped out, and draws the selected tab
 * straight onto the window on top. Skin commands arrive as SkinCommandMessage, with the command in
 * the high word of wParam. TacPageControlWnd keeps a TacPageWnd for each page, refreshing the list
 * on non-client paint, child creation or destruction, printing and selection changes. Each page
 * paints the picture its parent answers to scGetBackground (the tab control's cache once it is
 * clean) at the page's own place.
 */
#include "skin/frames/acTabAdapters.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/ImgList.h"
#include "framework/Messages.h"
#include "framework/PageControl.h"
#include "framework/WinControls.h"
#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Rects.h"
#include "platform/win/ImageLists.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/TabControlClass.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sVclUtils.h"

namespace parch {
namespace {

// Skin command codes, read from the high word of wParam by TabCommandOf.
constexpr int kTabCmdResume = 6;
constexpr int kTabCmdUpdating = 10;
constexpr int kTabCmdManager = 27;
// Room for a tab's caption in characters; the buffer gets one more for the terminator.
constexpr int kTabTextLimit = 4096;
// Used after the skin is removed: invalidates, erases and repaints the window, its frame and all
// its children at once, rather than waiting for later paint messages.
constexpr UINT kTabRedrawAll =
    RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW | RDW_INTERNALPAINT;

// Position and kind are both read from these style bits on each call, so a style change takes
// effect at the next paint.
DWORD TabStyle(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE));
}

// AdaptPage builds its query with MAKEWPARAM(0, kCmdIsSkinned), so this gives back kCmdIsSkinned.
int TabCommandOf(WPARAM wParam) {
    return HIWORD(static_cast<DWORD>(wParam));
}

// These three commands are the only ones TabWndProc handles while the skin manager is inactive.
bool IsSkinChange(int command) {
    return command == kCmdSkinLoaded || command == kCmdSkinRemoved || command == kCmdRefresh;
}

// The handling every skinned control shares, for a message the adapter also acts on itself.
void PassToSharedHandler(TsCommonData& data, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The shared handler gets a TMessage whose result starts at 0.
    TMessage message{msg, wParam, lParam, 0};
    SharedControlMessageHandler(message, &data);
}

// The buffer is zeroed and sized 64, and the name is compared exactly, so only this common control
// class matches.
bool IsUpDownWindow(HWND window) {
    char name[64] = {};
    GetClassName(window, name, sizeof(name));
    return std::strcmp(name, "msctls_updown32") == 0;
}

// The pictures of the tabs: a framework tab control's own list, else the window's.
struct TacTabImages {
    // Set when the owner is a framework tab control; a non-null list is drawn in preference to the
    // handle.
    TCustomImageList* list = nullptr;
    // The window's own image list; used only when the owner is not a framework tab control.
    HIMAGELIST handle = nullptr;
    // Picture size in pixels; it stays 0 when there is no list, and Has then reports no picture.
    int width = 0;
    int height = 0;

    // A negative index (a tab without a picture), no list at all or a zero width all mean nothing
    // is drawn, and no room is kept for a picture.
    bool Has(int index) const { return (list || handle) && index >= 0 && width > 0; }
    // Framework lists draw through the canvas; the raw list draws onto the canvas's DC with
    // transparency.
    void Draw(TCanvas& canvas, int index, int x, int y) const {
        if (list)
            list->Draw(canvas, x, y, index);
        else
            ImageList_Draw(handle, index, canvas.Handle(), x, y, ILD_TRANSPARENT);
    }
};

// For a framework tab control the window's own image list is never consulted, even when the
// control has no Images.
TacTabImages TabImagesOf(TWinControl* owner, HWND window) {
    TacTabImages images;
    if (auto* tabs = dynamic_cast<TCustomTabControl*>(owner)) {
        images.list = tabs->Images();
        if (images.list) {
            images.width = images.list->Width();
            images.height = images.list->Height();
        }
        return images;
    }
    // TCM_GETIMAGELIST returns the list handle, or null when the window has none.
    images.handle = reinterpret_cast<HIMAGELIST>(SendMessage(window, TCM_GETIMAGELIST, 0, 0));
    // Width and height stay 0 when there is no list.
    if (images.handle) ImageList_GetIconSize(images.handle, &images.width, &images.height);
    return images;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

int TabRowOf(TacTabPosition position, int rowCount, RECT tab, RECT area) {
    // Rows count from 1 at the outer edge of the tabs area. With a single row every tab is on row
    // 1.
    if (rowCount < 2) return 1;
    const int w = tab.right - tab.left, h = tab.bottom - tab.top;
    // A tab without size has no row to stand in: it counts as the first.
    if (w <= 0 || h <= 0) return 1;
    switch (position) {
        // Top, with the area starting at y = 0: h = 20 and bottom = 20 gives (10 + 20) / 20 = 1;
        // bottom = 40 gives 2, the row nearer the display.
        case TacTabPosition::Top: return (h / 2 + tab.bottom) / h;
        // Left is the same count across: w = 30 and right = 60 gives (15 + 60) / 30 = 2.
        case TacTabPosition::Left: return (w / 2 + tab.right) / w;
        // Right counts back from the display side: 2 rows, area.left = 200, w = 30. A tab ending
        // at 230 gives 2 - 1 + 1 = 2, and one ending at 260 gives 2 - 2 + 1 = 1, the outer row.
        case TacTabPosition::Right: return rowCount - (tab.right + w / 2 - area.left) / w + 1;
        case TacTabPosition::Bottom: return rowCount - (tab.bottom + h / 2 - area.top) / h + 1;
    }
    return 1;
}

// Moves the native item rectangle to where the skinned tab is drawn. Only the Tabs kind with a
// non-empty rectangle changes; button kinds keep the native one. Example, Top, {10,0,60,20}:
// selected gives {8,-2,62,22}, unselected gives {10,0,59,24}.
RECT SkinTabRect(RECT r, TacTabPosition position, TacTabKind kind, bool selected) {
    if (kind != TacTabKind::Tabs || IsRectEmpty(r)) return r;
    if (selected) {
        // A selected tab is first made one pixel shorter, an unselected one three pixels taller
        // and one narrower.
        r.bottom -= 1;
    } else {
        r.bottom += 3;
        r.right -= 1;
    }
    // The selected tab grows beyond its neighbours by s on each side, where the side allows it.
    const int s = selected ? 1 : 0;
    switch (position) {
        case TacTabPosition::Top:
            InflateRect(&r, 2 * s, 2 * s);
            r.bottom += 1;
            break;
        case TacTabPosition::Bottom:
            InflateRect(&r, 2 * s, s);
            r.top -= 2;
            if (selected)
                r.bottom += 1;
            else
                r.bottom -= 3;
            break;
        case TacTabPosition::Left:
            InflateRect(&r, 0, 1);
            if (selected) {
                r.right += 2;
                InflateRect(&r, 1, 1);
            } else {
                r.right += 4;
                r.bottom -= 4;
            }
            break;
        case TacTabPosition::Right:
            InflateRect(&r, 1, 0);
            OffsetRect(&r, -1, -1);
            if (selected) {
                InflateRect(&r, 1, 1);
                r.bottom += 3;
            } else {
                r.bottom -= 2;
            }
            break;
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// TacTabControlWnd

TacTabControlWnd::TacTabControlWnd(HWND handle, TsSkinManager* manager, const std::string& section,
                                   TWinControl* ownerControl)
    : TacPaintedWnd(handle, manager, section, "PAGECONTROL", ownerControl) {
    UpdateUpDownAdapter();
    if (IsWindowVisible(handle)) RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

TacTabControlWnd::~TacTabControlWnd() {
    // The arrows leave with the control's adapter, before the control is repainted by itself.
    upDown_.reset();
}

TacTabPosition TacTabControlWnd::TabPosition() const {
    // TCS_VERTICAL decides the axis; TCS_RIGHT only matters with it, and TCS_BOTTOM only without
    // it.
    const DWORD style = TabStyle(Handle());
    if (style & TCS_VERTICAL) return (style & TCS_RIGHT) ? TacTabPosition::Right : TacTabPosition::Left;
    return (style & TCS_BOTTOM) ? TacTabPosition::Bottom : TacTabPosition::Top;
}

TacTabKind TacTabControlWnd::TabKind() const {
    // Flat buttons are tested first, so a style carrying both button bits reads as FlatButtons.
    const DWORD style = TabStyle(Handle());
    if (style & TCS_FLATBUTTONS) return TacTabKind::FlatButtons;
    if (style & TCS_BUTTONS) return TacTabKind::Buttons;
    return TacTabKind::Tabs;
}

int TacTabControlWnd::ItemCount() const {
    return static_cast<int>(SendMessage(Handle(), TCM_GETITEMCOUNT, 0, 0));
}
int TacTabControlWnd::Selected() const {
    return static_cast<int>(SendMessage(Handle(), TCM_GETCURSEL, 0, 0));
}
int TacTabControlWnd::RowCount() const {
    return static_cast<int>(SendMessage(Handle(), TCM_GETROWCOUNT, 0, 0));
}

RECT TacTabControlWnd::DisplayRect() const {
    // Starts from the whole window in its own coordinates; TCM_ADJUSTRECT with wParam 0 shrinks it
    // to the page display area, then the top moves 2 pixels further down.
    const SIZE size = GetWindowGeometry(Handle()).size;
    RECT r{0, 0, size.cx, size.cy};
    SendMessage(Handle(), TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&r));
    r.top += 2;
    return r;
}

RECT TacTabControlWnd::FrameRect() const {
    // With no tabs the frame is the whole window. Otherwise it reaches from the display area a few
    // pixels towards the tabs, on the tabs' side only.
    const SIZE size = GetWindowGeometry(Handle()).size;
    RECT r{0, 0, size.cx, size.cy};
    if (ItemCount() <= 0) return r;
    const RECT display = DisplayRect();
    switch (TabPosition()) {
        // Display top 26 gives a frame top of 22, the same line TabsAreaRect takes as its bottom,
        // so the two rectangles split the window between them.
        case TacTabPosition::Top: r.top = display.top - 4; break;
        case TacTabPosition::Bottom: r.bottom = display.bottom + 2; break;
        case TacTabPosition::Left: r.left = display.left - 1; break;
        case TacTabPosition::Right: r.right = display.right + 1; break;
    }
    return r;
}

RECT TacTabControlWnd::TabsAreaRect() const {
    // The counterpart of FrameRect: the strip on the tabs' side, ending where the frame begins;
    // with no tabs it is the whole window.
    const SIZE size = GetWindowGeometry(Handle()).size;
    RECT r{0, 0, size.cx, size.cy};
    if (ItemCount() <= 0) return r;
    const RECT display = DisplayRect();
    switch (TabPosition()) {
        case TacTabPosition::Top: r.bottom = display.top - 4; break;
        case TacTabPosition::Bottom: r.top = display.bottom + 2; break;
        case TacTabPosition::Left: r.right = display.left - 1; break;
        case TacTabPosition::Right: r.left = display.right + 1; break;
    }
    return r;
}

RECT TacTabControlWnd::TabRect(int index, bool selected) const {
    // An index out of range gives an empty rectangle, which PaintTab and DrawTabToDC treat as
    // nothing to paint.
    if (index < 0 || index >= ItemCount()) return RECT{};
    RECT item{};
    SendMessage(Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return SkinTabRect(item, TabPosition(), TabKind(), selected);
}

int TacTabControlWnd::TabRow(int index) const {
    // Works on the native item rectangle, before SkinTabRect, together with the tabs area that
    // TabRowOf measures from.
    const int rows = RowCount();
    if (rows < 2) return 1;
    RECT item{};
    SendMessage(Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return TabRowOf(TabPosition(), rows, item, TabsAreaRect());
}

std::string TacTabControlWnd::FaceSection() const {
    // With no tabs the face is painted with the CHECKBOX section, not a page control section.
    if (ItemCount() <= 0) return "CHECKBOX";
    // Only the default PAGECONTROL section follows the tabs' side; any other section name is used
    // as given.
    if (Section() != "PAGECONTROL") return Section();
    switch (TabPosition()) {
        case TacTabPosition::Top: return "PAGECONTROL";
        case TacTabPosition::Bottom: return "PAGECONTROLBOTTOM";
        case TacTabPosition::Left: return "PAGECONTROLLEFT";
        case TacTabPosition::Right: return "PAGECONTROLRIGHT";
    }
    return "PAGECONTROL";
}

void TacTabControlWnd::UpdateUpDownAdapter() {
    // While unskinned no child is searched, so arrows stays null and any existing arrows adapter
    // is dropped below.
    HWND arrows = nullptr;
    if (Skinned())
        for (HWND child = GetWindow(Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (IsUpDownWindow(child)) {
                arrows = child;
                break;
            }
    // The same live arrows window keeps its adapter; any other case rebuilds it or leaves none.
    if (upDown_ && (upDown_->Handle() == arrows) && !upDown_->Destroyed()) return;
    upDown_.reset();
    if (arrows) upDown_ = std::make_unique<TacSpinWnd>(arrows, SkinManager(), "UPDOWNBTN");
}

void TacTabControlWnd::WriteTabFace(TBitmap& bitmap, RECT r, const std::string& text, int image, int sectionIndex,
                                    int state) {
    // Draws one tab's picture and caption into the given bitmap; PaintTab calls this after the
    // tab's skin section has been painted into that bitmap.
    TsSkinManager* manager = skinData_.GetSkinManager();
    TCanvas& canvas = bitmap.Canvas();
    // A framework control shows its own font and pictures; its window may have been handed others.
    TWinControl* owner = OwnerControl();
    HFONT tabFont = owner ? owner->Font().Handle() : reinterpret_cast<HFONT>(SendMessage(Handle(), WM_GETFONT, 0, 0));
    LOGFONT description{};
    // GetObject returns the bytes written, so 0 leaves the canvas on its current font and the
    // side-tab code falls back to the stock GUI font.
    const bool haveFont = tabFont && GetObject(tabFont, sizeof(description), &description);
    if (haveFont) canvas.Font().SetHandle(CreateFontIndirect(&description));
    const TacTabImages images = TabImagesOf(owner, Handle());
    const bool hasImage = images.Has(image);
    const int imageWidth = hasImage ? images.width : 0, imageHeight = hasImage ? images.height : 0;
    const TacTabPosition position = TabPosition();
    const int textWidth = canvas.TextWidth(text);
    // An empty caption is measured as "W" so the tab still gets a line height for centring.
    const int textHeight = canvas.TextHeight(text.empty() ? std::string("W") : text);
    const int width = r.right - r.left, height = r.bottom - r.top;

    if (position == TacTabPosition::Top || position == TacTabPosition::Bottom) {
        if (hasImage) {
            // Picture and caption are centred together with 8 pixels to spare: width 80, text 40,
            // picture 16 gives x = left + (80 - 64) / 2 = left + 8.
            const int x = r.left + (width - (textWidth + imageWidth + 8)) / 2;
            images.Draw(canvas, image, x, r.top + (height - imageHeight) / 2);
            // The caption's rectangle starts after the picture's width.
            r.left += imageWidth;
        }
        // The caption keeps off the tab's frame: a longer one is cut there, not drawn over it.
        RECT textRect = r;
        // 3 pixels of margin are kept on every side of the caption.
        InflateRect(&textRect, -3, -3);
        if (!text.empty())
            WriteSectionTextOnBitmap(bitmap, text, false, textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                                     sectionIndex, state != 0, manager);
        return;
    }

    // Side tabs: the text runs along the tab, downwards on the left, upwards on the right.
    const bool left = position == TacTabPosition::Left;
    // The rotated font starts from the tab font's description, so its face and size match the
    // horizontal tabs.
    LOGFONT rotated = description;
    if (!haveFont) GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof(rotated), &rotated);
    // Escapement and orientation are in tenths of a degree; the left side uses -2700 and the right
    // side -900.
    rotated.lfEscapement = rotated.lfOrientation = left ? -2700 : -900;
    // 400 is the normal weight, whatever the tab font's own weight.
    rotated.lfWeight = 400;
    // The bitmap face is swapped for a TrueType one, since GDI rotates only outline fonts.
    if (std::strcmp(rotated.lfFaceName, "MS Sans Serif") == 0) std::strcpy(rotated.lfFaceName, "Arial");
    if (!left) OffsetRect(&r, -2, -1);
    // A selected left tab has its content moved 2 pixels right.
    if (left && state == 2) OffsetRect(&r, 2, 0);
    // The picture first: the image list draws through the canvas, which selects its own font.
    int y = 0;
    if (hasImage) {
        // Picture and text are centred as a block along the tab with 4 pixels between. Height 100,
        // picture 16 and text 40 give y = bottom - 20 - 16 on the left and y = top + 20 on the
        // right.
        y = left ? r.bottom - (height - (imageHeight + textWidth + 4)) / 2 - imageHeight
                 : r.top + (height - (imageHeight + textWidth + 4)) / 2;
        images.Draw(canvas, image, r.left + (width - imageWidth) / 2, y);
    }
    HFONT font = CreateFontIndirect(&rotated);
    HDC dc = canvas.Handle();
    HGDIOBJ previous = SelectObject(dc, font);
    // The section's colours are used only when its index lies inside the skin's tables; otherwise
    // the system button text colour applies.
    const TsGeneralData* section =
        sectionIndex >= 0 && manager && sectionIndex < static_cast<int>(manager->Tables().Sections.size())
            ? &manager->Tables().Sections[static_cast<size_t>(sectionIndex)]
            : nullptr;
    // The hot colour needs a non-zero state and a section with more than one state.
    const bool hot = state != 0 && section && section->StateCount > 1;
    SetTextColor(dc, section ? static_cast<COLORREF>(hot ? section->HotFontColor : section->FontColor)
                             : GetSysColor(COLOR_BTNTEXT));
    SetBkMode(dc, TRANSPARENT);
    // The rotated line's height is centred across the tab's width.
    const int x = r.left + (width - textHeight) / 2;
    if (left) {
        // On the left the text starts just above the picture, or at the end of its centred span
        // when there is no picture.
        const int ty = hasImage ? y - 4 : r.bottom - (height - textWidth) / 2;
        TextOut(dc, x, ty, text.c_str(), static_cast<int>(text.size()));
    } else {
        // On the right the text starts 4 pixels past the picture, or at the start of its centred
        // span.
        const int ty = hasImage ? y + imageHeight + 4 : r.top + (height - textWidth) / 2;
        TextOut(dc, x + textHeight, ty, text.c_str(), static_cast<int>(text.size()));
    }
    // The previous font goes back into the DC before the created one is deleted, since a font must
    // not be deleted while it is selected.
    SelectObject(dc, previous);
    DeleteObject(font);
}

// Paints one tab into target at its rectangle plus offset. The state is 0 for a normal tab and 2
// for the selected one shown raised; a tab painted with state 1 is skipped when its current
// rectangle starts left of the window.
void TacTabControlWnd::PaintTab(int index, int state, POINT offset, TBitmap& target) {
    const int selected = Selected();
    const RECT r1 = TabRect(index, index == selected);
    if (state == 1 && r1.left < 0) return;
    // The raised geometry is used only when the selected tab is painted with state 2; otherwise
    // its flat rectangle is used.
    RECT r2 = TabRect(index, state == 2 && index == selected);
    const int width = r2.right - r2.left, height = r2.bottom - r2.top;
    // Nothing is drawn without a cache, because the tab's background is taken from it.
    if (width <= 0 || height <= 0 || !skinData_.CacheBitmap) return;

    // The buffer is zero-filled, so the caption ends at a terminator even when the item has no
    // text.
    std::vector<char> buffer(kTabTextLimit + 1, '\0');
    TCITEMA item;
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = buffer.data();
    item.cchTextMax = kTabTextLimit;
    SendMessage(Handle(), TCM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    const std::string text(buffer.data());

    TsSkinManager* manager = skinData_.GetSkinManager();
    // Button kinds use the button sections; real tabs use the section for their side.
    const char* sectionName = "TABTOP";
    switch (TabKind()) {
        case TacTabKind::Buttons: sectionName = "BUTTON"; break;
        case TacTabKind::FlatButtons: sectionName = "TOOLBUTTON"; break;
        case TacTabKind::Tabs:
            switch (TabPosition()) {
                case TacTabPosition::Top: sectionName = "TABTOP"; break;
                case TacTabPosition::Bottom: sectionName = "TABBOTTOM"; break;
                case TacTabPosition::Left: sectionName = "TABLEFT"; break;
                case TacTabPosition::Right: sectionName = "TABRIGHT"; break;
            }
            break;
    }
    // An index below 0 leaves the tab showing only the cache's pixels and its face.
    const int sectionIndex = GetSectionIndex(manager->Tables(), sectionName);
    TBitmap& cache = *skinData_.CacheBitmap;
    TBitmap picture(width, height, pf32bit);
    // What lies under the tab: the control's own picture (tabs area and frame).
    BitBlt(picture.Canvas().Handle(), 0, 0, width, height, cache.Canvas().Handle(), r2.left, r2.top, SRCCOPY);
    if (sectionIndex >= 0)
        PaintSkinSection(sectionIndex, sectionName, InitBackgroundSource(&cache, r2.left, r2.top), state,
                         RECT{0, 0, width, height}, POINT{0, 0}, picture, manager);
    WriteTabFace(picture, RECT{0, 0, width, height}, text, item.iImage, sectionIndex, state);

    HDC dc = target.Canvas().Handle();
    const int saved = SaveDC(dc);
    const TacTabPosition position = TabPosition();
    // For top and left tabs, a tab painted in any state but 2 is clipped out of the raised
    // selected tab's area, so it never covers the selected tab.
    if (state != 2 && (position == TacTabPosition::Top || position == TacTabPosition::Left) && index != selected &&
        selected >= 0) {
        // The selected tab overlaps its neighbours; it is drawn last.
        const RECT sel = TabRect(selected, true);
        ExcludeClipRect(dc, sel.left + offset.x, sel.top + offset.y, sel.right + offset.x, sel.bottom + offset.y);
    }
    // The offset lets DrawTabToDC paint into a bitmap no larger than the tab.
    BitBlt(dc, r2.left + offset.x, r2.top + offset.y, width, height, picture.Canvas().Handle(), 0, 0, SRCCOPY);
    RestoreDC(dc, saved);
}

void TacTabControlWnd::PaintTabsArea(TBitmap& cache) {
    const RECT area = TabsAreaRect();
    // The tabs area starts from the parent's backdrop, so the gaps between tabs show the parent.
    if (!IsRectEmpty(area)) CopyParentBackdrop(cache, Handle(), area);
    // A row count of 0 is treated as 1.
    const int rows = std::max(1, RowCount());
    const int count = ItemCount(), selected = Selected();
    // Outer rows are painted first, so the tabs of each inner row overlap those of the rows
    // outside them.
    for (int row = 1; row <= rows; ++row)
        for (int i = 0; i < count; ++i)
            if (i != selected && TabRow(i) == row) PaintTab(i, 0, POINT{0, 0}, cache);
}

void TacTabControlWnd::DrawTabToDC(int index, int state, HDC dc) {
    // Paints the tab into a bitmap of its own size, with the offset moving its rectangle to the
    // origin, then copies that bitmap to the tab's place on dc.
    if (index < 0 || !dc) return;
    const RECT r = TabRect(index, state == 2);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return;
    TBitmap picture(width, height, pf32bit);
    PaintTab(index, state, POINT{-r.left, -r.top}, picture);
    BitBlt(dc, r.left, r.top, width, height, picture.Canvas().Handle(), 0, 0, SRCCOPY);
}

void TacTabControlWnd::PaintAll(HDC given) {
    const HWND h = Handle();
    // The updating flag is re-read before each paint; while painting is suspended nothing is
    // drawn.
    skinData_.SetUpdating(skinData_.CheckUpdating());
    if (skinData_.PaintSuspended) return;
    // Without a given DC the window's own DC is taken, and it is released at the end.
    HDC dc = given ? given : GetDC(h);
    if (!dc) return;
    const int saved = SaveDC(dc);
    const std::string face = FaceSection();
    TsSkinManager* manager = skinData_.GetSkinManager();
    // The section index is looked up again on each paint, since FaceSection depends on the current
    // tab count and side.
    skinData_.SectionIndex = GetSectionIndex(manager->Tables(), face);
    const TacWndGeometry g = GetWindowGeometry(h);
    skinData_.PrepareCacheBitmap();
    TBitmap& cache = *skinData_.CacheBitmap;
    // The cache is sized to the window, with negative sizes clamped to 0.
    cache.SetSize(std::max<int>(0, g.size.cx), std::max<int>(0, g.size.cy));
    // WM_SIZE compares against this to find a shrink.
    lastPaintSize_ = g.size;
    if (g.size.cx > 0 && g.size.cy > 0) {
        const bool hasTabs = ItemCount() > 0;
        if (hasTabs) PaintTabsArea(cache);
        const RECT frame = FrameRect();
        // The frame section is aligned to the parent's background using the frame's position in
        // the parent; without a section the parent's backdrop fills the frame instead.
        if (skinData_.SectionIndex >= 0 && !IsRectEmpty(frame))
            PaintSkinSection(skinData_.SectionIndex, face, GetWindowParentBackground(h), 0, frame,
                             POINT{g.posInParent.x + frame.left, g.posInParent.y + frame.top}, cache, manager);
        else if (!IsRectEmpty(frame))
            CopyParentBackdrop(cache, h, frame);
        // From here on scGetBackground may hand out the cache; it holds the tabs area and frame
        // but not the selected tab.
        skinData_.BackgroundDirty = false;
        const int selected = hasTabs ? Selected() : -1;
        if (selected >= 0) {
            const RECT sel = TabRect(selected, true);
            const int inner = SaveDC(dc);
            // The cache is copied everywhere except the selected tab's raised area, and that tab
            // is then drawn there from its own bitmap.
            ExcludeClipRect(dc, sel.left, sel.top, sel.right, sel.bottom);
            CopyCacheToDC(skinData_, dc);
            RestoreDC(dc, inner);
            DrawTabToDC(selected, 2, dc);
        } else {
            CopyCacheToDC(skinData_, dc);
        }
        // Labels and other windowless controls on the tabs have no window to paint them.
        if (TWinControl* owner = OwnerControl()) PaintGraphicChildren(dc, *owner, true, POINT{0, 0});
    }
    RestoreDC(dc, saved);
    if (!given) ReleaseDC(h, dc);
}

LRESULT TacTabControlWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The tab logic lives in TabWndProc so that TacPageControlWnd can run its own handling first
    // and then call it directly.
    return TabWndProc(msg, wParam, lParam);
}

LRESULT TacTabControlWnd::TabWndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Once destroyed, every message goes straight to the base.
    if (Destroyed()) return TacMainWnd::WndProc(msg, wParam, lParam);
    // A skin's load, removal or refresh is acted on also when the manager is no longer active.
    const bool skinChange = msg == SkinCommandMessage && IsSkinChange(TabCommandOf(wParam));
    if (!SkinActive() && !skinChange) return TacMainWnd::WndProc(msg, wParam, lParam);
    const HWND h = Handle();
    if (msg == SkinCommandMessage) {
        // A null lParam addresses every manager.
        const bool mine = reinterpret_cast<TsSkinManager*>(lParam) == SkinManager() || lParam == 0;
        switch (TabCommandOf(wParam)) {
            case kCmdSkinLoaded:
                // Only the control's own manager updates its skin data; the children receive every
                // load.
                if (mine) PassToSharedHandler(skinData_, msg, wParam, lParam);
                ForwardToChildren(msg, wParam, lParam);
                return 0;
            case kCmdSkinRemoved:
                // Another manager's removal is only passed on to the children.
                if (!mine) {
                    ForwardToChildren(msg, wParam, lParam);
                    return 0;
                }
                PassToSharedHandler(skinData_, msg, wParam, lParam);
                // The arrows adapter is rebuilt, or dropped, for the new state before the children
                // hear of the removal.
                UpdateUpDownAdapter();
                ForwardToChildren(msg, wParam, lParam);
                // The control and its children show their own look at once, frame included.
                InvalidateRect(h, nullptr, 1);
                RedrawWindow(h, nullptr, nullptr, kTabRedrawAll);
                return 0;
            case kCmdRefresh:
                if (mine) {
                    PassToSharedHandler(skinData_, msg, wParam, lParam);
                    // The skin's sections may have moved with the refresh.
                    skinData_.UpdateIndexes();
                    InvalidateRect(h, nullptr, 1);
                    UpdateUpDownAdapter();
                }
                ForwardToChildren(msg, wParam, lParam);
                return 0;
            case kTabCmdResume:
                // Painting resumes and the whole control is repainted.
                skinData_.SetUpdating(false);
                InvalidateRect(h, nullptr, 1);
                return 0;
            // Answering 1 here makes AdaptPage and other callers take the window as already
            // skinned.
            case kCmdIsSkinned: return 1;
            case kTabCmdUpdating: return skinData_.PaintSuspended ? 1 : 0;
            // The manager pointer is returned in the message result.
            case kTabCmdManager: return reinterpret_cast<LRESULT>(SkinManager());
            case scGetBackground:
                if (lParam) {
                    // Pages show the control's own picture behind them.
                    auto* request = reinterpret_cast<TsBackgroundRequest*>(lParam);
                    // The cache is handed out only when it is built, not dirty and not empty. Kind
                    // 2 marks a bitmap answer, the form PaintPage copies from, and X and Y are 0
                    // because the cache covers the window from its origin.
                    if (skinData_.CacheBitmap && !skinData_.BackgroundDirty && skinData_.CacheBitmap->Width() > 0) {
                        request->Kind = 2;
                        request->Bmp = skinData_.CacheBitmap.get();
                        request->X = request->Y = 0;
                    } else {
                        // Otherwise the skin data fills in the answer itself.
                        skinData_.FillBackgroundRequest(*request, 0, h);
                    }
                    // 1 tells the sender the request was answered; without a request the result is
                    // 0.
                    return 1;
                }
                return 0;
            default: break;
        }
        return TacMainWnd::WndProc(msg, wParam, lParam);
    }
    if (!skinData_.IsSkinned(true)) return TacMainWnd::WndProc(msg, wParam, lParam);
    switch (msg) {
        case WM_PAINT: {
            // Marking the whole window for erasing makes BeginPaint send WM_ERASEBKGND, so the
            // erase branch below paints the control and the empty paint only validates it.
            InvalidateRect(h, nullptr, 1);
            PAINTSTRUCT paint{};
            BeginPaint(h, &paint);
            EndPaint(h, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            // A dialog showing or hiding animated shows its picture; the end of the animation
            // paints the control.
            if (IsWindowVisible(h) && !AnimationRunning()) {
                PaintAll(nullptr);
                UpdateUpDownAdapter();
            }
            return 0;
        // The native frame is never drawn; the frame is part of the cached picture.
        case WM_NCPAINT: return 0;
        case WM_PRINT:
            UpdateUpDownAdapter();
            // WM_PRINT paints into the DC carried in wParam.
            PaintAll(reinterpret_cast<HDC>(wParam));
            return 0;
        case TCM_SETCURSEL: {
            // Redrawing is off while the base changes the selection, so the native look never
            // shows; a single full redraw follows.
            SendMessage(h, WM_SETREDRAW, 0, 0);
            const LRESULT result = TacMainWnd::WndProc(msg, wParam, lParam);
            // The base may have destroyed the window; nothing more is done then.
            if (Destroyed()) return result;
            SendMessage(h, WM_SETREDRAW, 1, 0);
            RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE);
            return result;
        }
        case WM_SIZE: {
            const LRESULT result = TacMainWnd::WndProc(msg, wParam, lParam);
            if (Destroyed()) return result;
            UpdateUpDownAdapter();
            const SIZE now = GetWindowGeometry(h).size;
            // Only a shrink forces a redraw: growth exposes new area that Windows invalidates
            // anyway, while a shrink would leave the frame at its old size.
            if (now.cx < lastPaintSize_.cx || now.cy < lastPaintSize_.cy)
                RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
            return result;
        }
        default: break;
    }
    // The framework's child list changed, so the arrows window may have come or gone.
    if (msg == CM_CONTROLLISTCHANGE) {
        const LRESULT result = TacMainWnd::WndProc(msg, wParam, lParam);
        if (!Destroyed()) UpdateUpDownAdapter();
        return result;
    }
    return TacMainWnd::WndProc(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// TacPageControlWnd

TacPageControlWnd::TacPageControlWnd(HWND handle, TsSkinManager* manager, const std::string& section,
                                     TWinControl* ownerControl)
    : TacTabControlWnd(handle, manager, section, ownerControl) {
    // Pages that already exist get adapters as soon as the control is adapted.
    AdaptPages();
}

TacPageControlWnd::~TacPageControlWnd() {
    // The page adapters are released here, before the base class parts are torn down.
    pages_.clear();
}

void TacPageControlWnd::AdaptPages() {
    // Pages whose windows went are dropped first.
    pages_.erase(std::remove_if(pages_.begin(), pages_.end(),
                                [](const std::unique_ptr<TacPageWnd>& page) {
                                    // Adapters whose page was destroyed, or whose window handle is
                                    // no longer valid, are removed.
                                    return page->Destroyed() || !IsWindow(page->Handle());
                                }),
                 pages_.end());
    // A framework page control's pages are its tab sheets, whatever else it holds.
    if (auto* pageControl = dynamic_cast<TPageControl*>(OwnerControl())) {
        for (int i = 0; i < pageControl->PageCount(); ++i)
            if (TTabSheet* sheet = pageControl->Pages(i); sheet->HandleAllocated()) AdaptPage(sheet->Handle(), sheet);
        return;
    }
    for (HWND child = GetWindow(Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (!IsUpDownWindow(child)) AdaptPage(child, nullptr);
}

void TacPageControlWnd::AdaptPage(HWND window, TTabSheet* sheet) {
    // Windows that already answer as skinned are skipped, so calling AdaptPages again does not
    // create a second adapter for a page.
    if (SendMessage(window, SkinCommandMessage, MAKEWPARAM(0, kCmdIsSkinned), 0) == 1) return;
    pages_.push_back(std::make_unique<TacPageWnd>(window, SkinManager(), "CHECKBOX"));
    // The sheet may be null for windows found by walking the children.
    pages_.back()->Page = sheet;
}

LRESULT TacPageControlWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Every case this method does not handle goes through the tab logic unchanged.
    if (Destroyed() || !SkinActive() || !skinData_.IsSkinned(true)) return TabWndProc(msg, wParam, lParam);
    const HWND h = Handle();
    switch (msg) {
        case WM_ERASEBKGND:
            // A dialog showing or hiding animated shows its picture; the end of the animation
            // paints the control.
            if (IsWindowVisible(h) && !AnimationRunning()) {
                PaintAll(nullptr);
                UpdateUpDownAdapter();
            }
            // Unlike the tab control, this returns 1 for the erase.
            return 1;
        // The page list is brought up to date before each non-client paint; the frame itself is
        // not drawn.
        case WM_NCPAINT: AdaptPages(); return 0;
        case WM_PARENTNOTIFY:
            // A child window created or destroyed may be a page; the message still goes on to the
            // tab logic.
            if (LOWORD(wParam) == WM_CREATE || LOWORD(wParam) == WM_DESTROY) AdaptPages();
            break;
        case WM_PRINT:
            UpdateUpDownAdapter();
            // Pages are adapted before printing so that they paint skinned.
            AdaptPages();
            PaintAll(reinterpret_cast<HDC>(wParam));
            return 0;
        case TCM_SETCURSEL:
            // The page brought forward may be new, and so may the controls on it.
            if (TWinControl* owner = OwnerControl()) {
                // After adapting the pages, adapters are also requested for the owner's controls;
                // TabWndProc then makes the selection change with redrawing held back.
                AdaptPages();
                RequestControlAdapter(owner);
            }
            break;
        default: break;
    }
    return TabWndProc(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// TacPageWnd

TacPageWnd::TacPageWnd(HWND handle, TsSkinManager* manager, const std::string& section, TWinControl* ownerControl)
    : TacPaintedWnd(handle, manager, section, "CHECKBOX", ownerControl) {
    // A visible page is repainted at once in the skinned look.
    if (IsWindowVisible(handle)) InvalidateRect(handle, nullptr, 1);
}

void TacPageWnd::PaintPage(HDC dc) {
    const HWND h = Handle();
    if (!dc) return;
    const TacWndGeometry g = GetWindowGeometry(h);
    // A page without size or without a parent paints nothing.
    if (g.size.cx <= 0 || g.size.cy <= 0 || !g.parent) return;
    TsBackgroundRequest request;
    GetWndBackdrop(request, g.parent, false);
    if (request.Kind == 2 && request.Bmp) {
        TBitmap* bitmap = request.Bmp;
        // An empty bitmap is first painted by the parent through WM_PAINT with the bitmap's DC in
        // wParam; if it stays empty, the page is left unpainted.
        if (bitmap->Width() == 0)
            SendMessage(g.parent, WM_PAINT, reinterpret_cast<WPARAM>(bitmap->Canvas().Handle()), 0);
        if (bitmap->Width() == 0) return;
        // The parent's picture is copied at the page's place: the answer's origin plus the page's
        // position in the parent.
        BitBlt(dc, 0, 0, g.size.cx, g.size.cy, bitmap->Canvas().Handle(), request.X + g.posInParent.x,
               request.Y + g.posInParent.y, SRCCOPY);
    } else {
        const RECT all{0, 0, g.size.cx, g.size.cy};
        // A transparent answer falls back to the system button face colour.
        HBRUSH brush = CreateSolidBrush(request.Color == TransparentKey ? GetSysColor(COLOR_BTNFACE) : request.Color);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        PaintTabSideStrip(dc, g, request);
    }
    if (Page) {
        // Labels on the page have no window: the page's own painting, which drew them, is not run.
        PaintGraphicChildren(dc, *Page, true, POINT{0, 0});
        // The page's child controls are refreshed after the page has been painted.
        RefreshChildControls(*Page);
    }
}

// The page lies over the inner edge of its control's frame on the tabs' side: the frame's
// picture there is kept on the page.
void TacPageWnd::PaintTabSideStrip(HDC dc, const TacWndGeometry& g, const TsBackgroundRequest& request) {
    // Acts only when the parent is a skinned tab control with tabs and the answer carries a
    // non-empty bitmap.
    auto* control = dynamic_cast<TacTabControlWnd*>(GetAdapterOfWnd(g.parent));
    if (!control || !request.Bmp || request.Bmp->Width() == 0 || control->ItemCount() <= 0) return;
    // The strip is 3 pixels deep, clamped to the page: a 200 by 150 page with tabs on top gets
    // {0,0,200,3}.
    constexpr int kStrip = 3;
    const int w = g.size.cx, ht = g.size.cy;
    RECT strip{0, 0, w, ht};
    switch (control->TabPosition()) {
        case TacTabPosition::Top: strip.bottom = std::min(kStrip, ht); break;
        case TacTabPosition::Bottom: strip.top = std::max(0, ht - kStrip); break;
        case TacTabPosition::Left: strip.right = std::min(kStrip, w); break;
        case TacTabPosition::Right: strip.left = std::max(0, w - kStrip); break;
    }
    // Copied from the same origin as PaintPage uses, so the strip lines up with the parent's
    // frame.
    BitBlt(dc, strip.left, strip.top, strip.right - strip.left, strip.bottom - strip.top,
           request.Bmp->Canvas().Handle(), request.X + g.posInParent.x + strip.left,
           request.Y + g.posInParent.y + strip.top, SRCCOPY);
}

LRESULT TacPageWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Destroyed()) return TacMainWnd::WndProc(msg, wParam, lParam);
    if (msg == SkinCommandMessage) {
        LRESULT result = 0;
        // Skin commands are decided by HandlePageCommand first; whatever it declines goes to the
        // base.
        if (HandlePageCommand(wParam, lParam, result)) return result;
        return TacMainWnd::WndProc(msg, wParam, lParam);
    }
    // While unskinned the page behaves natively.
    if (!Skinned()) return TacMainWnd::WndProc(msg, wParam, lParam);
    const HWND h = Handle();
    switch (msg) {
        case WM_PAINT:
            if (IsWindowVisible(h)) {
                PAINTSTRUCT paint{};
                HDC dc = BeginPaint(h, &paint);
                // A DC carried in wParam, as WM_PRINT and PaintPage's own parent request send, is
                // painted instead of the paint DC; BeginPaint still validates the window.
                PaintPage(wParam ? reinterpret_cast<HDC>(wParam) : dc);
                EndPaint(h, &paint);
                return 0;
            }
            break;
        case WM_ERASEBKGND:
            if (IsWindowVisible(h)) {
                // Erasing paints the whole page into the given DC, and 1 reports the background as
                // erased.
                PaintPage(reinterpret_cast<HDC>(wParam));
                return 1;
            }
            break;
        case WM_NCPAINT: return 0;
        case WM_PRINT:
            // The page's background, then whatever paints on it.
            PaintPage(reinterpret_cast<HDC>(wParam));
            // The page's WM_PAINT then paints into the same DC from wParam.
            return SendMessage(h, WM_PAINT, wParam, lParam);
        case WM_PARENTNOTIFY: {
            // The base handles the notice first; the page may be destroyed while it does.
            const LRESULT result = TacMainWnd::WndProc(msg, wParam, lParam);
            // A control made on the page takes the skin as well.
            if (!Destroyed() && LOWORD(static_cast<DWORD>(wParam)) == WM_CREATE)
                RequestControlAdapter(TWinControl::FindControl(reinterpret_cast<HWND>(lParam)));
            return result;
        }
        default: break;
    }
    return TacMainWnd::WndProc(msg, wParam, lParam);
}

// The skin commands a page acts on itself; false hands the command to the base.
bool TacPageWnd::HandlePageCommand(WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const HWND h = Handle();
    // Unlike the tab control, a null lParam does not count as this page's manager.
    const bool mine = reinterpret_cast<TsSkinManager*>(lParam) == SkinManager();
    const UINT msg = SkinCommandMessage;
    result = 0;
    // Loads, removals and refreshes reach the page and its controls also while it is unskinned.
    switch (TabCommandOf(wParam)) {
        case kCmdSkinLoaded:
            // Children are told of a load before the page updates its own skin data.
            ForwardToChildren(msg, wParam, lParam);
            if (mine) PassToSharedHandler(skinData_, msg, wParam, lParam);
            return true;
        case kCmdRefresh:
        case kCmdSkinRemoved:
            // Only the page's own manager updates its skin data and repaints it; the children
            // receive every refresh and removal.
            if (mine) {
                PassToSharedHandler(skinData_, msg, wParam, lParam);
                InvalidateRect(h, nullptr, 1);
            }
            ForwardToChildren(msg, wParam, lParam);
            // A refresh is fully handled here; a removal returns false so the base also acts on
            // it.
            return TabCommandOf(wParam) == kCmdRefresh;
        default: break;
    }
    // All remaining commands are answered only while the page is skinned.
    if (!Skinned()) return false;
    switch (TabCommandOf(wParam)) {
        case kTabCmdResume:
            // Resuming a page that is not suspended is left to the base.
            if (!skinData_.CheckUpdating()) return false;
            skinData_.SetUpdating(false);
            InvalidateRect(h, nullptr, 1);
            return true;
        case kCmdIsSkinned: result = 1; return true;
        case kTabCmdUpdating: result = skinData_.PaintSuspended ? 1 : 0; return true;
        case scGetBackground:
            // Without a request or a parent the base answers.
            if (!lParam || !GetParent(h)) return false;
            {
                // What the page shows is its parent's picture at the page's place.
                auto* request = reinterpret_cast<TsBackgroundRequest*>(lParam);
                // The answer is the parent's backdrop, shifted by the page's position, so nested
                // windows get coordinates in the parent's picture: a page at (4,24) turns X = 0
                // into 4.
                GetWndBackdrop(*request, GetParent(h), request->PaintIt != 0);
                const POINT at = GetWindowGeometry(h).posInParent;
                request->X += at.x;
                request->Y += at.y;
            }
            result = 1;
            return true;
        default: return false;
    }
}

}  // namespace parch
