/*
 * Skins three library-wrapped controls: a status bar, a tool bar and speed buttons.
 * TacStatusBarWnd renders the bar's face and each part into the skin data's cache. WM_PAINT only
 * validates, so the picture reaches the window through erase, print and frame painting.
 * TacToolBarVCLWnd takes over the bar's advanced custom-draw events: the bar stage copies the
 * cache's client part, and each button is painted into a bitmap of its own. It tracks the hot
 * button from mouse messages and drop-down notifications, and its destructor hands the events
 * back. TacSpeedButtonHandler joins the button's window procedure chain, paints its cache on
 * WM_PAINT and answers skin commands.
 */
#include "skin/frames/acBarAdapters.h"

#include <algorithm>
#include <vector>

#include "framework/Application.h"
#include "framework/Buttons.h"
#include "framework/ImgList.h"
#include "framework/Messages.h"
#include "framework/StatusBar.h"
#include "framework/ToolBar.h"
#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Rects.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/StatusBarClass.h"
#include "platform/win/SystemValues.h"
#include "platform/win/ToolBarClass.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sBackdrop.h"
#include "skin/engine/sColorTransforms.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sToolButtonGlyph.h"
#include "skin/engine/sVclUtils.h"

namespace parch {
namespace {

// Bar command codes read from the high word of the skin command's wParam.
constexpr int kBarCmdResume = 6;
constexpr int kBarCmdRepaintAll = 18;
constexpr int kBarCmdApplication = 60;

int BarCommandOf(WPARAM wParam) {
    // The command sits in the high word; the low word is not read here.
    return HIWORD(static_cast<DWORD>(wParam));
}

// What the bar reports of a button when it paints it, for a button repainted outside the bar's
// own painting; a disabled button is never hot.
TCustomDrawState ReportedDrawState(const TToolButton& button, bool hot) {
    // Hot is left out for a disabled button, so a disabled button never shows as hot.
    TCustomDrawState state = 0;
    if (button.Down()) state |= cdsChecked;
    if (button.Marked()) state |= cdsMarked;
    if (!button.Enabled())
        state |= cdsDisabled;
    else if (hot)
        state |= cdsHot;
    return state;
}

// 2 down or highlighted, 1 hot or otherwise marked by the bar, else 0.
int ToolButtonPaintState(const TToolButton& button, TCustomDrawState drawState) {
    // For example, checked gives 2 and hot alone gives 1; disabled alone, or no flags, gives 0.
    if (button.Down() || button.Marked() || (drawState & (cdsSelected | cdsChecked)) != 0) return 2;
    return drawState != 0 && drawState != cdsDisabled ? 1 : 0;
}

const TsMaskData* BarSectionMask(const TsSkinManager* manager, int sectionIndex, const std::string& section,
                                 const char* name) {
    // Null when there is no manager, no section, or the mask index falls outside the table.
    if (!manager || sectionIndex < 0) return nullptr;
    const int mask = manager->GetMaskIndex(sectionIndex, section, name);
    if (mask < 0 || mask >= static_cast<int>(manager->Tables().Masks.size())) return nullptr;
    return &manager->Tables().Masks[static_cast<size_t>(mask)];
}

// Where the client area's top-left lies in the window (beyond the frame).
POINT ClientOriginInWindow(HWND window) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const RECT bounds = GetWindowGeometry(window).windowRect;
    // A window at screen x 100 with its client at screen x 102 gives an x of 2.
    return POINT{origin.x - bounds.left, origin.y - bounds.top};
}

// The adapter's skin data names the bar as its control only while the bar paints: what is
// painted then may ask the control for its size and backdrop, and the bar may be freed before
// the adapter.
class BarLentToSkinData {
public:
    // The previous host is saved at construction and put back by the destructor, so the bar is
    // named only for the lifetime of the guard.
    BarLentToSkinData(TsCommonData& data, TControl* bar) : data_(data), previous_(data.HostControl) {
        data_.HostControl = bar;
    }
    ~BarLentToSkinData() { data_.HostControl = previous_; }
    // Copying is deleted, so the previous host is restored exactly once.
    BarLentToSkinData(const BarLentToSkinData&) = delete;
    BarLentToSkinData& operator=(const BarLentToSkinData&) = delete;

private:
    TsCommonData& data_;
    TControl* previous_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TacStatusBarWnd

TacStatusBarWnd::TacStatusBarWnd(HWND handle, TsSkinManager* manager, const std::string& section,
                                 TWinControl* ownerControl)
    : TacPaintedWnd(handle, manager, section, "STATUSBAR", ownerControl) {
    // A visible bar is repainted with its frame right away, so the skinned picture replaces the
    // one already shown.
    if (IsWindowVisible(handle)) RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

TStatusBar* TacStatusBarWnd::StatusBar() const {
    // Null when the owner is not a TStatusBar; the methods then fall back to asking the window by
    // message.
    return dynamic_cast<TStatusBar*>(OwnerControl());
}

int TacStatusBarWnd::PartCount() const {
    // A negative answer counts as no parts.
    return std::max(0, static_cast<int>(SendMessage(Handle(), SB_GETPARTS, 0, 0)));
}

bool TacStatusBarWnd::Simple() const {
    return SendMessage(Handle(), SB_ISSIMPLE, 0, 0) != 0;
}

std::string TacStatusBarWnd::PanelText(int index) const {
    // Simple mode shows the bar's simple part, which it keeps apart from its parts and its caption.
    if (Simple()) return PartText(SB_SIMPLEID);
    if (TStatusBar* bar = StatusBar()) {
        // A TStatusBar without panels shows its simple text whatever the index.
        if (bar->Panels().Count() == 0) return bar->SimpleText();
        if (index >= 0 && index < bar->Panels().Count()) return bar->Panels().Items(index)->Text();
        return {};
    }
    if (index < 0 || index >= PartCount()) return {};
    return PartText(static_cast<WPARAM>(index));
}

std::string TacStatusBarWnd::PartText(WPARAM part) const {
    const int length = LOWORD(SendMessage(Handle(), SB_GETTEXTLENGTH, part, 0));
    // The zeroed buffer, one longer than the reported length, keeps the string ending at a
    // terminator.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    SendMessage(Handle(), SB_GETTEXT, part, reinterpret_cast<LPARAM>(buffer.data()));
    return std::string(buffer.data());
}

void TacStatusBarWnd::PaintPanel(TBitmap& cache, int index, RECT r) {
    TsSkinManager* manager = skinData_.GetSkinManager();
    if (skinData_.SectionIndex < 0 || !manager) return;
    RECT inner = r;
    // The text area starts one pixel inside the panel's rectangle.
    InflateRect(&inner, -1, -1);
    const bool simple = index < 0;
    if (const TsMaskData* mask =
            BarSectionMask(manager, skinData_.SectionIndex, skinData_.SkinSection(), "STATUSPANELMASK")) {
        // In simple mode (index below 0) the panel mask covers the whole cache rather than one
        // part.
        const RECT over = simple ? RECT{0, 0, cache.Width(), cache.Height()} : r;
        DrawBordersMask(cache, over, InitBackgroundSource(&cache, over.left, over.top), *mask, 0, true);
    } else if (!simple && index < PartCount() - 1) {
        // Panels are parted by the skin's divider, except after the last.
        const int divider = GetSectionIndex(manager->Tables(), "DIVIDER");
        if (const TsMaskData* mask = BarSectionMask(manager, divider, "DIVIDER", "BORDERSMASK")) {
            // The divider is one pixel narrower than the mask frame and at least 1 wide: a 6-pixel
            // frame gives a 5-pixel strip ending at r.right.
            const int width = std::max(1, MaskFrameWidth(*mask) - 1);
            const int height = std::max(1, cache.Height() - 2);
            TBitmap strip(width, height, pf32bit);
            const int x = r.right - width;
            // The strip starts as a copy of the cache under it and is painted with the cache as
            // its backdrop, so the divider's transparent parts keep the bar's face when it is
            // copied back.
            BitBlt(strip.Canvas().Handle(), 0, 0, width, height, cache.Canvas().Handle(), x, 1, SRCCOPY);
            PaintSkinSection(divider, "DIVIDER", InitBackgroundSource(&cache, x, 1), 0, RECT{0, 0, width, height},
                             POINT{0, 0}, strip, manager);
            BitBlt(cache.Canvas().Handle(), x, 1, width, height, strip.Canvas().Handle(), 0, 0, SRCCOPY);
        }
    }
    TStatusBar* bar = StatusBar();
    if (bar && !simple && index < bar->Panels().Count() && bar->Panels().Items(index)->Style() == psOwnerDraw &&
        bar->OnDrawPanel) {
        // The owner draws into the picture the adapter shows.
        TCanvas& canvas = bar->Canvas();
        // The bar's canvas briefly takes the cache's DC, so the owner's drawing lands in the
        // cache; the original handle is put back before returning.
        HDC previous = canvas.Handle();
        canvas.SetHandle(cache.Canvas().Handle());
        bar->OnDrawPanel(bar, bar->Panels().Items(index), r);
        canvas.SetHandle(previous);
        return;
    }
    // The text rectangle shrinks 1 more at the bottom, 2 at the left and 4 at the right: a panel
    // from 100 to 200 gives text from 103 to 195.
    inner.bottom -= 1;
    inner.left += 2;
    inner.right -= 4;
    if (inner.right <= inner.left) return;
    TCanvas& canvas = cache.Canvas();
    if (bar) canvas.Font().Assign(bar->Font());
    // Text wider than the space is shortened with an ellipsis to fit.
    const std::string text = FitTextWithEllipsis(canvas, PanelText(index), inner.right - inner.left);
    UINT flags = DT_LEFT;
    // Panels of a TStatusBar use their own alignment; anything else is left-aligned.
    if (bar && !simple && index < bar->Panels().Count())
        flags = TextAlignFlags(*bar, bar->Panels().Items(index)->Alignment());
    WriteSectionTextOnBitmap(cache, text, false, inner, flags | DT_VCENTER | DT_SINGLELINE, skinData_.SectionIndex,
                             false, manager);
}

void TacStatusBarWnd::PaintPanels(TBitmap& cache) {
    if (Simple()) {
        // The simple part spans the whole cache except its outer pixel at the top, right and
        // bottom.
        PaintPanel(cache, -1, RECT{0, 1, cache.Width() - 1, cache.Height() - 1});
        return;
    }
    const int count = PartCount();
    for (int i = 0; i < count; ++i) {
        RECT r{};
        // Parts whose rectangle cannot be read are skipped.
        if (!SendMessage(Handle(), SB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) continue;
        InflateRect(&r, -1, -1);
        PaintPanel(cache, i, r);
    }
}

void TacStatusBarWnd::PaintCache() {
    // The face is forced to repaint on every call, always in state 0, before the parts are painted
    // over it.
    skinData_.BackgroundDirty = true;
    UpdateWndCache(skinData_, Handle(), false, 0);
    // An empty or missing cache stops here with the cache still marked dirty.
    if (!skinData_.CacheBitmap || skinData_.CacheBitmap->Width() <= 0 || skinData_.CacheBitmap->Height() <= 0) return;
    PaintPanels(*skinData_.CacheBitmap);
    skinData_.BackgroundDirty = false;
}

void TacStatusBarWnd::PaintToDC(HDC given) {
    // Without a given DC the window DC is borrowed, and it is released only in that case.
    HDC dc = given ? given : GetWindowDC(Handle());
    if (!dc) return;
    PaintCache();
    CopyCacheToDC(skinData_, dc);
    if (!given) ReleaseDC(Handle(), dc);
}

// The DC of an erase covers the client only: a bar with a border has its picture moved so that
// the client shows the part of the cache inside the frame.
void TacStatusBarWnd::PaintClientDC(HDC given) {
    if (!given) {
        PaintToDC(nullptr);
        return;
    }
    const POINT client = ClientOriginInWindow(Handle());
    const int saved = SaveDC(given);
    // Moving the window origin by the client offset makes cache point (2, 2) land at the client's
    // (0, 0) for a 2-pixel border.
    OffsetWindowOrgEx(given, client.x, client.y, nullptr);
    PaintToDC(given);
    RestoreDC(given, saved);
}

void TacStatusBarWnd::PaintBorder(HDC given) {
    if (!StatusBar()) return;
    RECT client{};
    GetClientRect(Handle(), &client);
    const SIZE size = GetWindowGeometry(Handle()).size;
    // The border is half the difference in width: a 300-pixel window with a 296-pixel client gives
    // 2.
    const int border = (size.cx - client.right) / 2;
    if (border <= 0) return;
    if (skinData_.BackgroundDirty) PaintCache();
    HDC dc = given ? given : GetWindowDC(Handle());
    if (!dc || !skinData_.CacheBitmap) return;
    TBitmap& cache = *skinData_.CacheBitmap;
    // Only strips as thick as the border are copied, so the client area is left as it is.
    CopyFrameStrips(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0, border);
    if (!given) ReleaseDC(Handle(), dc);
}

LRESULT TacStatusBarWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Skinned()) return TacMainWnd::WndProc(msg, wParam, lParam);
    const HWND h = Handle();
    switch (msg) {
        case WM_PAINT: {
            // Invalidating with erase makes BeginPaint send WM_ERASEBKGND, which paints the bar
            // through PaintClientDC; BeginPaint and EndPaint then validate the window.
            InvalidateRect(h, nullptr, 1);
            PAINTSTRUCT paint{};
            BeginPaint(h, &paint);
            EndPaint(h, &paint);
            return 0;
        }
        // Returning 1 tells the system the background is done.
        case WM_ERASEBKGND: PaintClientDC(reinterpret_cast<HDC>(wParam)); return 1;
        case WM_PRINT: PaintToDC(reinterpret_cast<HDC>(wParam)); return 0;
        case WM_NCPAINT:
            // A running show or hide animation brings the frame with its last picture.
            if (!AnimationRunning()) PaintBorder(nullptr);
            return 0;
        case WM_SIZE: {
            // The base handles the size first, so the bar lays out its parts before the redraw
            // reads them.
            const LRESULT result = TacMainWnd::WndProc(msg, wParam, lParam);
            if (!Destroyed()) RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
            return result;
        }
        default: break;
    }
    return TacMainWnd::WndProc(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// TacToolBarVCLWnd

TacToolBarVCLWnd::TacToolBarVCLWnd(HWND handle, TsSkinManager* manager, const std::string& section,
                                   TWinControl* ownerControl)
    : TacPaintedWnd(handle, manager, section, "TOOLBAR", ownerControl),
      barWatch_(std::make_unique<TacControlWatch>(OwnerControl())) {
    // The bar's custom-draw events are hooked at once, and they are handed back in the destructor.
    SetEvents(true);
    if (IsWindowVisible(handle)) RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

TacToolBarVCLWnd::~TacToolBarVCLWnd() {
    // The bar gets its own handlers back; the hooked lambdas capture this and must not outlive the
    // adapter.
    SetEvents(false);
}

TToolBar* TacToolBarVCLWnd::ToolBar() const {
    // The bar is read through barWatch_ rather than through the owner pointer.
    return dynamic_cast<TToolBar*>(barWatch_ ? barWatch_->Control() : nullptr);
}

void TacToolBarVCLWnd::SetEvents(bool on) {
    TToolBar* bar = ToolBar();
    if (!bar) return;
    if (!on) {
        // Nothing was hooked, so there is nothing to hand back.
        if (!eventsSet_) return;
        eventsSet_ = false;
        bar->OnAdvancedCustomDraw = std::move(ownBarDraw_);
        bar->OnAdvancedCustomDrawButton = std::move(ownButtonDraw_);
        ownBarDraw_ = nullptr;
        ownButtonDraw_ = nullptr;
        return;
    }
    // The bar's own handlers are saved only on the first hook; a second SetEvents(true) would
    // otherwise save the adapter's lambdas as the bar's and reinstall them on release.
    if (!eventsSet_) {
        ownBarDraw_ = bar->OnAdvancedCustomDraw;
        ownButtonDraw_ = bar->OnAdvancedCustomDrawButton;
        eventsSet_ = true;
    }
    bar->OnAdvancedCustomDraw = [this](TToolBar*, const RECT& rect, TCustomDrawStage stage, bool& defaultDraw) {
        PaintBarEvent(rect, static_cast<int>(stage), defaultDraw);
    };
    bar->OnAdvancedCustomDrawButton = [this](TToolBar* sender, TToolButton* button, TCustomDrawState state,
                                             TCustomDrawStage stage, TTBCustomDrawFlags& flags, bool& defaultDraw) {
        // An unskinned adapter lets the bar draw the button itself.
        if (!Skinned()) {
            defaultDraw = true;
            return;
        }
        // Default drawing is off for every stage, but only the pre-paint stage paints.
        defaultDraw = false;
        if (stage != cdPrePaint) return;
        const bool hot = button->Index() == hotIndex_;
        // Hot comes from the adapter's own tracking, not from the state the bar reports.
        if (hot) state |= cdsHot;
        // These flags ask the control to leave out its own edges and etched look.
        flags |= TBCDRF_NOEDGES | TBCDRF_NOETCHEDEFFECT;
        PaintButton(button, state, sender->Canvas().Handle());
    };
}

int TacToolBarVCLWnd::ButtonState(int index, bool hot) const {
    TToolBar* bar = ToolBar();
    // No bar or an index out of range gives state 0.
    if (!bar || index < 0 || index >= bar->ButtonCount()) return 0;
    const TToolButton& button = *bar->Buttons(index);
    return ToolButtonPaintState(button, ReportedDrawState(button, hot));
}

RECT TacToolBarVCLWnd::ClientRectInWindow() const {
    RECT client{};
    GetClientRect(Handle(), &client);
    const SIZE size = GetWindowGeometry(Handle()).size;
    // A client rectangle smaller than the window means there is a frame: a 196 by 26 client in a
    // 200 by 30 window with its origin at (2, 2) becomes (2, 2, 198, 28).
    if (client.right != size.cx || client.bottom != size.cy) {
        const POINT origin = ClientOriginInWindow(Handle());
        OffsetRect(&client, origin.x, origin.y);
    }
    return client;
}

int TacToolBarVCLWnd::ButtonAt(POINT p) const {
    TToolBar* bar = ToolBar();
    if (!bar) return -1;
    for (int i = 0; i < bar->ButtonCount(); ++i) {
        RECT r{};
        SendMessage(Handle(), TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        if (!PtInRect(&r, p)) continue;
        const TToolButtonStyle style = bar->Buttons(i)->Style();
        // The first button under the point wins; any style other than button, check or drop-down
        // gives -1, so it never turns hot.
        return style == tbsButton || style == tbsCheck || style == tbsDropDown ? i : -1;
    }
    return -1;
}

void TacToolBarVCLWnd::PaintCache() {
    // The face is forced to repaint, always in state 0.
    skinData_.BackgroundDirty = true;
    UpdateWndCache(skinData_, Handle(), false, 0);
}

void TacToolBarVCLWnd::PaintBarEvent(const RECT&, int stage, bool& defaultDraw) {
    TToolBar* bar = ToolBar();
    if (!bar || !Skinned()) {
        defaultDraw = true;
        return;
    }
    // The updating mark is refreshed from the data's own check on every stage.
    skinData_.SetUpdating(skinData_.CheckUpdating());
    // Only the first stage paints; the buttons are still asked for one by one after it.
    if (stage != static_cast<int>(cdPrePaint)) {
        defaultDraw = false;
        return;
    }
    // While painting is suspended, the stage returns with defaultDraw as the bar gave it.
    if (skinData_.PaintSuspended) return;
    if (skinData_.BackgroundDirty || !skinData_.CacheBitmap || skinData_.CacheBitmap->Width() == 0) PaintCache();
    if (!skinData_.CacheBitmap) return;
    // The cache's canvas takes the bar's font, so text painted into the cache matches the bar.
    skinData_.CacheBitmap->Canvas().Font().Assign(bar->Font());
    {
        // The bar is lent only for the border paint, so the guard is scoped to it.
        const BarLentToSkinData lent(skinData_, bar);
        PaintControlBorder(skinData_, 0);
    }
    TBitmap& cache = *skinData_.CacheBitmap;
    const RECT client = ClientRectInWindow();
    HDC dc = bar->Canvas().Handle();
    const int saved = SaveDC(dc);
    // Controls standing on the bar paint themselves.
    for (int i = 0; i < bar->ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(bar->Controls(i));
        if (!child || !child->Visible()) continue;
        const RECT r = child->BoundsRect();
        // Each visible windowed child's rectangle is cut from the clip, so the copy below does not
        // paint over it.
        ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    }
    // The client part of the cache goes to the bar's DC at (0, 0), since the bar's canvas covers
    // the client area only.
    BitBlt(dc, 0, 0, client.right - client.left, client.bottom - client.top, cache.Canvas().Handle(), client.left,
           client.top, SRCCOPY);
    RestoreDC(dc, saved);
    // Graphic children have no window of their own, so they are painted over the copied face.
    PaintGraphicChildren(dc, *bar, true, POINT{0, 0});
    RefreshChildControls(*bar);
    const SIZE size = GetWindowGeometry(Handle()).size;
    // A window larger than its client has a frame, which is repainted from the cache as well.
    if (client.right - client.left != size.cx || client.bottom - client.top != size.cy)
        SendMessage(Handle(), WM_NCPAINT, 0, 0);
}

void TacToolBarVCLWnd::PaintButton(TToolButton* button, TCustomDrawState drawState, HDC dc) {
    TToolBar* bar = ToolBar();
    if (!bar || !dc) return;
    const int index = button->Index();
    RECT r{};
    // When the button's rectangle cannot be read, nothing is painted.
    if (!SendMessage(Handle(), TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r))) return;
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return;
    if (skinData_.BackgroundDirty || !skinData_.CacheBitmap || skinData_.CacheBitmap->Width() == 0) PaintCache();
    TsSkinManager* manager = skinData_.GetSkinManager();
    const int state = ToolButtonPaintState(*button, drawState);
    TBitmap picture(width, height, pf32bit);
    picture.Canvas().Font().Assign(bar->Font());
    const RECT client = ClientRectInWindow();
    TBitmap* cache = skinData_.CacheBitmap.get();
    // The backdrop point is the button's place in the cache: the client offset plus the button's
    // rectangle.
    const TsBackgroundSource behind = InitBackgroundSource(cache, client.left + r.left, client.top + r.top);
    if (cache)
        BitBlt(picture.Canvas().Handle(), 0, 0, width, height, cache->Canvas().Handle(), behind.X, behind.Y, SRCCOPY);
    const int section = GetSectionIndex(manager->Tables(), "TOOLBUTTON");
    if (section >= 0)
        PaintSkinSection(section, "TOOLBUTTON", behind, state, RECT{0, 0, width, height}, POINT{0, 0}, picture,
                         manager);
    // A drop-down button keeps the scroll bar width less 2 at its right for the arrow part.
    const int arrowWidth = button->Style() == tbsDropDown ? GetSystemMetrics(SM_CXVSCROLL) - 2 : 0;
    // Drawn as it is: a disabled button fades as a whole below.
    DrawToolButtonGlyph(*bar, *button, drawState, picture);
    const std::string caption = button->Text();
    if (bar->ShowCaptions() && !caption.empty()) {
        // Hot, pressed and checked buttons show the hot images where the hot list holds the image.
        TCustomImageList* images = bar->Images();
        // A pressed, hot or checked button shows the hot list only when that list holds its image
        // index.
        if (TCustomImageList* hot = bar->HotImages(); state != 0 && hot && button->ImageIndex() < hot->Count())
            images = hot;
        const SIZE image = GlyphListHolds(images, button->ImageIndex()) ? SIZE{images->Width(), images->Height()}
                                                                         : SIZE{0, 0};
        RECT textRect;
        if (bar->List()) {
            // In list mode the text starts 6 pixels right of the image, or at 1 without one.
            textRect = RECT{image.cx > 0 ? image.cx + 6 : 1, 2, width - 2, height - 2};
        } else {
            // Image and caption, 3 pixels apart, centred as one block.
            const int textHeight = picture.Canvas().TextHeight("A");
            // With height 40, a 16-pixel image and 13-pixel text, top is (40 - 16 - 13 - 3) / 2 +
            // 16 + 3 = 23, so the text runs from 23 to 36.
            const int top = (height - image.cy - textHeight - 3) / 2 + image.cy + (image.cy > 0 ? 3 : 0);
            textRect = RECT{0, top, width - arrowWidth, top + textHeight};
        }
        // A pressed button's caption moves one pixel right and down.
        if (state == 2) OffsetRect(&textRect, 1, 1);
        // The bar's parents may give their own text colour.
        const int fontSection = FindFontSectionIndex(bar, section, manager, state);
        WriteSectionTextOnBitmap(picture, caption, false, textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                                 fontSection, state != 0, manager);
    }
    if (arrowWidth > 0) PaintDropDownPart(picture, RECT{width - arrowWidth, 0, width, height}, state, behind);
    // Disabled and marked buttons are faded as a whole, glyph and caption included.
    if (!button->Enabled() || button->Marked()) ApplyDisabledLook(picture, 1, clBtnFace, behind, POINT{0, 0});
    BitBlt(dc, r.left, r.top, width, height, picture.Canvas().Handle(), 0, 0, SRCCOPY);
}

// The arrow part of a drop-down button has a button frame of its own, the skin's down arrow
// in its middle.
void TacToolBarVCLWnd::PaintDropDownPart(TBitmap& picture, RECT part, int state, const TsBackgroundSource& behind) {
    TsSkinManager* manager = skinData_.GetSkinManager();
    const TsSkinTables& tables = manager->Tables();
    const int section = GetSectionIndex(tables, "TOOLBUTTON");
    if (section >= 0) {
        const int borders = tables.Sections[static_cast<size_t>(section)].BordersMaskIdx;
        if (IsValidMaskIndex(tables, borders))
            DrawBordersMask(picture, part, behind, tables.Masks[static_cast<size_t>(borders)], state, true);
    }
    const int arrowSection = GetSectionIndex(manager->Tables(), "SCROLLBTNBOTTOM");
    if (const TsMaskData* arrow = BarSectionMask(manager, arrowSection, "SCROLLBTNBOTTOM", "GLYPHMASK")) {
        // The arrow is centred in the part: a 15-pixel part with a 9-pixel arrow starts 3 pixels
        // in.
        const POINT at{part.left + (part.right - part.left - MaskFrameWidth(*arrow)) / 2,
                       part.top + (part.bottom - part.top - MaskStateHeight(*arrow)) / 2};
        // The arrow is drawn over the picture itself, with the picture as its own backdrop at (0,
        // 0).
        DrawMaskGlyph(picture, at, state, 1, *arrow, InitBackgroundSource(&picture, 0, 0));
    }
}

void TacToolBarVCLWnd::RepaintButton(int index) {
    TToolBar* bar = ToolBar();
    // Indexes out of range, including -1, and invisible buttons are ignored.
    if (!bar || index < 0 || index >= bar->ButtonCount() || !bar->Buttons(index)->Visible()) return;
    // The button is painted straight to the client DC, outside the bar's own painting cycle.
    HDC dc = GetDC(Handle());
    if (!dc) return;
    TToolButton* button = bar->Buttons(index);
    PaintButton(button, ReportedDrawState(*button, index == hotIndex_), dc);
    ReleaseDC(Handle(), dc);
}

void TacToolBarVCLWnd::PaintBorder(HDC given) {
    const RECT client = ClientRectInWindow();
    const SIZE size = GetWindowGeometry(Handle()).size;
    // A window with no frame has no border to paint.
    if (client.right - client.left == size.cx && client.bottom - client.top == size.cy) return;
    if (skinData_.BackgroundDirty || !skinData_.CacheBitmap) PaintCache();
    HDC dc = given ? given : GetWindowDC(Handle());
    if (!dc || !skinData_.CacheBitmap) return;
    const int saved = SaveDC(dc);
    // The client area is cut from the clip, so the bar's client painting is not overwritten.
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    TBitmap& cache = *skinData_.CacheBitmap;
    BitBlt(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0, SRCCOPY);
    RestoreDC(dc, saved);
    if (!given) ReleaseDC(Handle(), dc);
}

// The commands the bar answers itself; true when the answer is given.
bool TacToolBarVCLWnd::HandleBarCommand(WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // A command belongs to this adapter when lParam names its manager or is zero.
    const bool mine = reinterpret_cast<TsSkinManager*>(lParam) == SkinManager() || lParam == 0;
    switch (BarCommandOf(wParam)) {
        // A loaded skin hooks the events whoever sent it, and false lets the shared handler see
        // the command too.
        case kCmdSkinLoaded: SetEvents(true); return false;
        case kCmdSkinRemoved:
            if (mine) {
                SetEvents(false);
                // The dropped button is forgotten when the skin goes, so a later close does not
                // repaint it.
                droppedButton_ = nullptr;
            }
            return false;
        case kCmdRefresh:
            if (mine) {
                droppedButton_ = nullptr;
                skinData_.BackgroundDirty = true;
            }
            return false;
        case scGetBackground: {
            auto* request = reinterpret_cast<TsBackgroundRequest*>(lParam);
            if (!request) return false;
            // Children of the bar stand on its client area.
            if (skinData_.BackgroundDirty || !skinData_.CacheBitmap) PaintCache();
            skinData_.FillBackgroundRequest(*request, 0, Handle());
            const RECT client = ClientRectInWindow();
            // The answer is moved by the client offset, since the bar's children stand on its
            // client area.
            request->X += client.left;
            request->Y += client.top;
            result = 1;
            return true;
        }
        default: return false;
    }
}

void TacToolBarVCLWnd::PrintTo(HDC dc) {
    // The frame from the cache, then the bar's client painted inside it.
    if (skinData_.BackgroundDirty) PaintCache();
    PaintBorder(dc);
    const RECT client = ClientRectInWindow();
    const int saved = SaveDC(dc);
    // A negative window origin shifts the client painting by the frame, so the bar's (0, 0) lands
    // at the client's place in the window.
    OffsetWindowOrgEx(dc, -client.left, -client.top, nullptr);
    IntersectClipRect(dc, 0, 0, client.right - client.left, client.bottom - client.top);
    // The DC goes in wParam, and the clip keeps the client painting off the frame.
    SendMessage(Handle(), WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    RestoreDC(dc, saved);
}

void TacToolBarVCLWnd::TakeNotification(const NMHDR& header) {
    TToolBar* bar = ToolBar();
    if (!bar) return;
    // A hot button beyond the buttons left would light up the next one put there.
    if (header.code == TBN_DELETINGBUTTON && hotIndex_ >= bar->ButtonCount()) hotIndex_ = -1;
    if (header.code != TBN_DROPDOWN) return;
    // The header is read as NMTOOLBAR only for TBN_DROPDOWN, whose notification starts with that
    // header.
    const auto& note = reinterpret_cast<const NMTOOLBAR&>(header);
    for (int i = 0; i < bar->ButtonCount(); ++i) {
        TBBUTTON info{};
        SendMessage(Handle(), TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info));
        // Buttons are matched by their command id, and the matching one is repainted as dropped.
        if (info.idCommand == note.iItem) {
            droppedButton_ = bar->Buttons(i);
            RepaintButton(i);
        }
    }
}

void TacToolBarVCLWnd::FollowMouse(POINT p) {
    const int index = ButtonAt(p);
    TToolBar* bar = ToolBar();
    // Nothing changes when the hot button stays the same or the mouse is over a disabled button.
    if (index == hotIndex_ || (index >= 0 && !(bar && bar->Buttons(index)->Enabled()))) return;
    const int old = hotIndex_;
    hotIndex_ = index;
    // Marked buttons keep their look, so they are not repainted when hot moves off or onto them.
    if (bar && old >= 0 && old < bar->ButtonCount() && !bar->Buttons(old)->Marked()) RepaintButton(old);
    if (bar && index >= 0 && !bar->Buttons(index)->Marked()) RepaintButton(index);
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = Handle();
    // Asking for leave tracking brings the WM_MOUSELEAVE that clears the hot button.
    TrackMouseEvent(&track);
}

void TacToolBarVCLWnd::AfterMessage(UINT msg, LPARAM lParam) {
    switch (msg) {
        case WM_SIZE:
            skinData_.BackgroundDirty = true;
            RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE);
            break;
        case WM_MOUSEMOVE: FollowMouse(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); break;
        case WM_MOUSELEAVE:
        case CM_MOUSELEAVE: {
            const int old = hotIndex_;
            hotIndex_ = -1;
            // With no hot button, old is -1 and RepaintButton ignores it.
            RepaintButton(old);
            break;
        }
        case kToolBarDropDownClosed:
            if (droppedButton_) {
                // The dropped button is repainted without hot once its menu closes.
                hotIndex_ = -1;
                if (TToolBar* bar = ToolBar())
                    for (int i = 0; i < bar->ButtonCount(); ++i)
                        if (bar->Buttons(i) == droppedButton_) RepaintButton(i);
                droppedButton_ = nullptr;
            }
            break;
        default: break;
    }
}

LRESULT TacToolBarVCLWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Destroyed() || !SkinActive()) return TacMainWnd::WndProc(msg, wParam, lParam);
    const bool command = msg == SkinCommandMessage;
    if (command) {
        LRESULT answer = 0;
        // Commands not answered here go on to the shared handler below.
        if (HandleBarCommand(wParam, lParam, answer)) return answer;
    } else {
        if (!Skinned()) return TacMainWnd::WndProc(msg, wParam, lParam);
        switch (msg) {
            // Erasing is skipped, since the face is painted through the custom-draw events.
            case WM_ERASEBKGND: return 1;
            case WM_NCPAINT:
                // A running show or hide animation brings the frame with its last picture.
                if (!AnimationRunning()) PaintBorder(nullptr);
                return 0;
            case WM_PRINT:
                // A WM_PRINT without a DC goes on to the base handler.
                if (wParam) {
                    PrintTo(reinterpret_cast<HDC>(wParam));
                    return 0;
                }
                break;
            case WM_NOTIFY:
            case CN_NOTIFY:
                if (lParam) TakeNotification(*reinterpret_cast<const NMHDR*>(lParam));
                break;
            default: break;
        }
    }
    // What every skinned control answers alike: its section, painting waits, caches renewed.
    TMessage shared{msg, wParam, lParam, 0};
    if (SharedControlMessageHandler(shared, &skinData_)) return shared.Result;
    const LRESULT result = TacMainWnd::WndProc(msg, wParam, lParam);
    // Hot tracking and resizing run after the base handler, so they see the bar's own handling of
    // the message.
    if (!command && !Destroyed() && Skinned()) AfterMessage(msg, lParam);
    return result;
}

// ---------------------------------------------------------------------------------------------
// TacSpeedButtonHandler

TacSpeedButtonHandler::TacSpeedButtonHandler(TSpeedButton* control, const std::string& section, TsSkinManager* manager,
                                             TsCommonData* skinData)
    : control_(control), manager_(manager), skinData_(skinData) {
    // Without a manager given, the skin data's own manager is used.
    if (!manager_ && skinData_) manager_ = skinData_->GetSkinManager();
    if (skinData_) {
        if (manager_) skinData_->SetSkinManager(manager_);
        // A section is set only when the skin data has none, with SPEEDBUTTON by default.
        if (skinData_->SkinSection().empty()) skinData_->SetSkinSection(section.empty() ? "SPEEDBUTTON" : section);
        skinData_->UpdateIndexes();
        skinData_->BackgroundDirty = true;
    }
    // The hooked lambda captures this; leaving the chain in the destructor removes it.
    if (control_)
        link_ = control_->WindowProcChain().Join(
            [this](TMessage& message, const TWndMethod& inherited) { HandleMessage(message, inherited); });
    Repaint();
}

TacSpeedButtonHandler::~TacSpeedButtonHandler() {
    // A button freed first took its chain with it: nothing of it is touched here.
    const bool wasJoined = link_.Joined();
    link_.Leave();
    // The button is invalidated only when the handler was still joined, so it draws itself again.
    if (wasJoined && control_) control_->Invalidate();
}

TSpeedButton* TacSpeedButtonHandler::Control() const {
    // Null once the handler has left the chain, so every method below stops touching the button.
    return link_.Joined() ? control_ : nullptr;
}

void TacSpeedButtonHandler::Repaint() {
    if (TSpeedButton* button = Control(); button && button->Visible()) button->Invalidate();
}

int TacSpeedButtonHandler::State() const {
    TSpeedButton* button = Control();
    if (!button) return 0;
    // Pressed, exclusive or down gives 2, before any hot check.
    if (button->State() == bsDown || button->State() == bsExclusive || button->Down()) return 2;
    if (skinData_ && skinData_->IsHotOrFocused()) return 1;
    return button->MouseInControl() ? 1 : 0;
}

SIZE TacSpeedButtonHandler::GlyphSize() const {
    TSpeedButton* button = Control();
    if (!button || button->Glyph().Empty()) return SIZE{0, 0};
    // A 64 by 16 glyph with 4 images gives 16 by 16; the max keeps a zero image count from
    // dividing by zero.
    return SIZE{button->Glyph().Width() / std::max(1, button->NumGlyphs()), button->Glyph().Height()};
}

SIZE TacSpeedButtonHandler::CaptionSize() const {
    TSpeedButton* button = Control();
    if (!button || button->Text().empty()) return SIZE{0, 0};
    TBitmap measure(1, 1, pf32bit);
    measure.Canvas().Font().Assign(button->Font());
    // The caption is measured wrapped at 255 pixels wide.
    RECT r{0, 0, 255, 0};
    DrawText(measure.Canvas().Handle(), button->Text().c_str(), static_cast<int>(button->Text().size()), &r,
             DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

RECT TacSpeedButtonHandler::GlyphRect() const {
    TSpeedButton* button = Control();
    if (!button) return RECT{};
    const SIZE g = GlyphSize(), t = CaptionSize();
    const int w = button->Width(), h = button->Height();
    // Spacing counts only when there are both a glyph and a caption.
    const int s = g.cx > 0 && t.cx > 0 ? button->Spacing() : 0;
    const int margin = button->Margin();
    int x = 0, y = 0;
    switch (button->Layout()) {
        case blGlyphLeft:
            // A negative margin centres glyph and caption as one block: width 80 with a 16-pixel
            // glyph, spacing 4 and 40-pixel text gives x = 10.
            x = margin >= 0 ? margin : (w - g.cx - s - t.cx) / 2;
            y = (h - g.cy) / 2;
            break;
        case blGlyphRight:
            // Glyph-right mirrors glyph-left, measured from the right edge.
            x = w - (margin >= 0 ? margin : (w - g.cx - s - t.cx) / 2) - g.cx;
            y = (h - g.cy) / 2;
            break;
        case blGlyphTop:
            x = (w - g.cx) / 2;
            y = margin >= 0 ? margin : (h - g.cy - s - t.cy) / 2;
            break;
        case blGlyphBottom:
            x = (w - g.cx) / 2;
            y = h - (margin >= 0 ? margin : (h - g.cy - s - t.cy) / 2) - g.cy;
            break;
    }
    RECT r{x, y, x + g.cx, y + g.cy};
    // A pressed glyph moves one pixel right and down.
    if (State() == 2) OffsetRect(&r, 1, 1);
    return r;
}

RECT TacSpeedButtonHandler::CaptionRect() const {
    TSpeedButton* button = Control();
    if (!button) return RECT{};
    const SIZE g = GlyphSize(), t = CaptionSize();
    const int w = button->Width(), h = button->Height();
    const RECT glyph = GlyphRect();
    const int pressed = State() == 2 ? 1 : 0;
    const int s = g.cx > 0 ? button->Spacing() : 0;
    int x = 0, y = 0;
    // Without a glyph the caption stands alone, at the margin or centred.
    if (g.cx == 0) {
        const int margin = button->Margin();
        x = margin >= 0 ? margin : (w - t.cx) / 2;
        y = (h - t.cy) / 2;
        RECT r{x, y, x + t.cx, y + t.cy};
        OffsetRect(&r, pressed, pressed);
        return r;
    }
    switch (button->Layout()) {
        case blGlyphLeft:
            // The glyph rectangle already carries the pressed shift, so only the other axis adds
            // it here.
            x = glyph.right + s;
            y = (h - t.cy) / 2 + pressed;
            break;
        case blGlyphRight:
            x = glyph.left - s - t.cx;
            y = (h - t.cy) / 2 + pressed;
            break;
        case blGlyphTop:
            x = (w - t.cx) / 2 + pressed;
            y = glyph.bottom + s;
            break;
        case blGlyphBottom:
            x = (w - t.cx) / 2 + pressed;
            y = glyph.top - s - t.cy;
            break;
    }
    return RECT{x, y, x + t.cx, y + t.cy};
}

void TacSpeedButtonHandler::PaintCache() {
    TSpeedButton* button = Control();
    if (!button || !skinData_) return;
    skinData_->PrepareCacheBitmap();
    TBitmap& cache = *skinData_->CacheBitmap;
    // The cache takes the button's size, and an empty button stops before painting.
    cache.SetSize(std::max(0, button->Width()), std::max(0, button->Height()));
    if (cache.Width() == 0 || cache.Height() == 0) return;
    cache.Canvas().Font().Assign(button->Font());
    TsBackgroundRequest request;
    GetControlBackdrop(request, *button, true);
    const TsBackgroundSource backdrop = BackdropFromQuery(request);
    // A backdrop answered with kind 2 whose picture is empty stops here, with the cache still
    // marked dirty.
    if (request.Kind == 2 && request.Bmp && request.Bmp->Width() == 0) return;
    const int state = State();
    // The face goes first, then the border, caption and glyph, and the disabled look last over all
    // of them.
    PaintControlFace(*skinData_, backdrop, state, RECT{0, 0, cache.Width(), cache.Height()},
                     POINT{button->Left(), button->Top()}, cache, true);
    PaintControlBorder(*skinData_, state);
    PaintCaption(cache, state);
    if (!button->Glyph().Empty()) {
        TBitmap& glyph = button->Glyph();
        if (button->NumGlyphs() <= 1 && glyph.PixelFormat() == pf32bit) {
            // A single 32-bit glyph carries its own transparency: it is blended by its alpha.
            const RECT at = GlyphRect();
            BlendAlphaRect(RECT{at.left, at.top, at.left + glyph.Width(), at.top + glyph.Height()},
                           RECT{0, 0, glyph.Width(), glyph.Height()}, cache, glyph, EmptyBackdrop, false);
        } else {
            // Glyphs with several images, or not 32-bit, go through DrawTransparentGlyph, which is
            // given the image count, enabled flag and state.
            DrawTransparentGlyph(glyph, cache, GlyphRect(), button->NumGlyphs(), button->Enabled(), 1, state, 0,
                                 state == 2 ? 1 : 0);
        }
    }
    if (!button->Enabled()) ApplyDisabledLook(cache, 1, clBtnFace, backdrop, POINT{button->Left(), button->Top()});
    skinData_->BackgroundDirty = false;
}

// Lines of a caption on several lines line up at the side the button's reading order starts from.
void TacSpeedButtonHandler::PaintCaption(TBitmap& cache, int state) {
    TSpeedButton* button = Control();
    if (!button || button->Text().empty()) return;
    // A clear brush keeps the caption's text from filling its background.
    cache.Canvas().Brush().SetStyle(bsClear);
    WriteControlText(cache.Canvas(), button->Text(), true, CaptionRect(),
                     button->DrawTextBiDiModeFlags(DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK), *skinData_, state != 0,
                     manager_);
}

void TacSpeedButtonHandler::PaintToDC(HDC dc) {
    if (!dc || !skinData_) return;
    const int saved = SaveDC(dc);
    // The cache is rebuilt on every paint before it is copied to the DC given in the message.
    PaintCache();
    PaintControlBorder(*skinData_, 0);
    if (skinData_->CacheBitmap) {
        TBitmap& cache = *skinData_->CacheBitmap;
        BitBlt(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas().Handle(), 0, 0, SRCCOPY);
    }
    RestoreDC(dc, saved);
}

void TacSpeedButtonHandler::HandleMessage(TMessage& message, const TWndMethod& inherited) {
    TSpeedButton* button = Control();
    // Skinning needs a joined button, skin data, and an active manager whose data counts as
    // skinned.
    const bool skinned = button && skinData_ && manager_ && manager_->Active() && skinData_->IsSkinned(true);
    if (message.Msg == SkinCommandMessage && skinData_) {
        const bool mine = reinterpret_cast<TsSkinManager*>(message.LParam) == manager_ || message.LParam == 0;
        switch (BarCommandOf(message.WParam)) {
            case kCmdSkinLoaded:
                if (mine) HandleSkinCommand(message, skinData_);
                // Commands for another manager are swallowed without being passed on.
                return;
            case kCmdSkinRemoved:
                if (mine && button && !(button->ComponentState() & csDestroying)) {
                    HandleSkinCommand(message, skinData_);
                    Repaint();
                    // The button draws itself again; the handler stays until its owner frees it.
                    link_.Leave();
                    // detached_ marks that the handler left the chain on a skin removal, not
                    // because the button went away.
                    detached_ = true;
                }
                return;
            case kCmdRefresh:
                if (mine) {
                    HandleSkinCommand(message, skinData_);
                    Repaint();
                }
                return;
            case kBarCmdResume:
                // Painting resumes only when the data was marked as updating.
                if (skinData_->CheckUpdating()) {
                    skinData_->SetUpdating(false);
                    Repaint();
                }
                return;
            case kCmdIsSkinned: message.Result = 1; return;
            case kBarCmdRepaintAll:
                skinData_->SetUpdating(false);
                skinData_->BackgroundDirty = true;
                Repaint();
                // Breaking rather than returning lets the command go on to the button's own
                // handler.
                break;
            case kBarCmdApplication: message.Result = reinterpret_cast<LRESULT>(Application); return;
            default: break;
        }
    }
    if (skinned) {
        switch (message.Msg) {
            case WM_PAINT: PaintToDC(reinterpret_cast<HDC>(message.WParam)); return;
            case CM_MOUSEENTER:
            case CM_MOUSELEAVE:
                // Entering and leaving set MouseInside and mark the face for repainting.
                skinData_->MouseInside = message.Msg == CM_MOUSEENTER;
                skinData_->BackgroundDirty = true;
                // The button handles the message before the repaint, so its own mouse state is
                // current when State reads it.
                inherited(message);
                Repaint();
                return;
            default: break;
        }
    }
    inherited(message);
}

}  // namespace parch
