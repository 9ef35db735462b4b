/*
 * Draws a tab control whose look comes from the skin: TsPageControl renders its whole face into
 * one cached bitmap, and its TsTabSheet pages paint their background and border strips by copying
 * from that cache instead of drawing their own. PrepareCache builds the cache in a fixed order:
 * control colour, the positional section over the page area, the active page's own section, the
 * tab strip from the parent's backdrop, then every tab with the active one last. BackgroundDirty
 * is the shared flag tying these parts together. Setters and many messages raise it, and every
 * reader rebuilds the cache when it is set; PrepareCache clears it. Tabs are ordinary tabs, button
 * tabs or menu tabs, and FirstSelectablePage, SetTabIndex, CanChangeTo, ClickTab and KeyAllowed
 * keep selection on ordinary tabs wherever one exists. Mouse handling keeps hotTab_, hotClose_,
 * pressedClose_ and droppedDownTab_, which Resting, RepaintTab and PaintTab read to choose each
 * tab's state.
 */
#include "skin/controls/sPageControl.h"

#include <algorithm>
#include <optional>

#include "base/ScopedAssign.h"
#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/Messages.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiText.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "platform/win/TabControlClass.h"
#include "skin/controls/sPageControlParts.h"
#include "skin/controls/sRedrawOff.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

using pagecontrol::MoveRect;

namespace {

constexpr int kPageControlKind = 141;
// Side in pixels of the small arrow drawn on a menu tab, used for both its width and height in the
// rotated and flat layouts of LayoutTab.
constexpr int kTabArrowSize = 9;
// What a menu tab needs beyond its caption for the arrow beside it: the arrow stands 13 pixels
// in from the right of a tab shrunk by 3 on each side, the caption 4 pixels in from the left
// and 2 past its text, with the narrowest padding of 4 on each side (see SendPadding).
constexpr int kMenuArrowRoom = 20;

// Each 16-bit half goes through short so coordinates left of or above the client area stay
// negative: a low word of 0xFFFF gives x = -1, not 65535.
POINT PointOfLParam(LPARAM lParam) {
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// Half-open test: the right and bottom edges are outside. An empty RECT{} contains no point, so an
// empty close-button rectangle never matches.
bool PointInside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

// ----- TsTabSheet -----

TsTabSheet::TsTabSheet(TComponent* owner) : TTabSheet(owner) {}

void TsTabSheet::CreateParams(TCreateParams& params) {
    TTabSheet::CreateParams(params);
    // A page is drawn whole from its page control's picture at every paint: a resize needs no
    // repaint of what was already shown.
    params.WindowClass.style &= ~(CS_VREDRAW | CS_HREDRAW);
}

// Null when the page has no page control or sits on one that is not a TsPageControl. Each caller
// below checks for this and falls back to the plain sheet behaviour.
TsPageControl* TsTabSheet::SkinnedPageControl() const {
    return dynamic_cast<TsPageControl*>(PageControl());
}

// A default tab skin is filled in only when none is set. Going back to ttTab clears whatever skin
// was set, even one chosen by hand.
void TsTabSheet::SetTabType(TacTabType value) {
    tabType_ = value;
    if (tabSkin_.empty()) {
        if (value == ttButton) tabSkin_ = "SPEEDBUTTON";
        if (value == ttMenu) tabSkin_ = "MENUBTN";
    } else if (value == ttTab) {
        tabSkin_.clear();
    }
    TsPageControl* control = SkinnedPageControl();
    if (control == nullptr) return;
    // The close-button metrics also resend the tab padding, so the tab window's widths follow the
    // new type.
    control->UpdateCloseButtonMetrics();
    // The tab window sizes the tab again: a menu tab makes room for its arrow.
    if (TabIndex() >= 0) SetText(Caption());
    control->SkinData().BackgroundDirty = true;
    const int active = control->ActivePageIndex();
    // The active page may have just become a button or menu tab. FirstSelectablePage moves
    // selection to the nearest ordinary tab. The base setter is called so TsPageControl's own
    // SetActivePage is not run again.
    if (active >= 0) control->TPageControl::SetActivePage(control->Pages(control->FirstSelectablePage(active)));
    control->Invalidate();
}

void TsTabSheet::SetTabSkin(const std::string& value) {
    // The cache holds every tab's face, so a new section name only shows once the cache is
    // rebuilt.
    tabSkin_ = value;
    if (TsPageControl* control = SkinnedPageControl()) {
        control->SkinData().BackgroundDirty = true;
        control->Invalidate();
    }
}

void TsTabSheet::SetButtonSkin(const std::string& value) {
    buttonSkin_ = value;
    if (TsPageControl* control = SkinnedPageControl()) control->SkinData().Invalidate();
}

// Only this page's tab is redrawn, in state 2 when active and 0 otherwise. Nothing is drawn while
// the control loads or before it has a window.
void TsTabSheet::SetUseCloseBtn(bool value) {
    useCloseBtn_ = value;
    TsPageControl* control = SkinnedPageControl();
    if (control != nullptr && (control->ComponentState() & csLoading) == 0 && control->HandleAllocated())
        control->RepaintTab(PageIndex(), control->ActivePage() == this ? 2 : 0);
}

// Returns false only when the page cannot paint from its control (no skinned TsPageControl, not
// showing, or no DC), so the caller falls back to the default erase. In every other case it
// returns true, even when nothing was drawn, so the default erase does not paint over a picture
// that is on its way.
bool TsTabSheet::PaintFromPageControl(HDC dc) {
    TsPageControl* control = SkinnedPageControl();
    if (control == nullptr || !control->SkinData().IsSkinned() || !Showing() || dc == nullptr) return false;
    TsCommonData& data = control->SkinData();
    // The update state is refreshed first, so the PaintSuspended test just below sees the current
    // state.
    data.SetUpdating(data.CheckUpdating());
    if (data.PaintSuspended) return true;
    // A print aimed at another DC is left alone: only its own target is drawn to.
    if (data.PrintTarget != nullptr && data.PrintTarget != dc) return true;
    // PaintSkinned returns early without a window or while loading, so the cache can still be null
    // after this call. That is why the next line checks it again.
    if (data.BackgroundDirty || data.CacheBitmap == nullptr) control->PaintSkinned(nullptr);
    if (data.CacheBitmap == nullptr) return true;
    const int border = BorderWidth();
    RECT all{0, 0, Width(), Height()};
    // The first rectangle places the page in its control's coordinates, moved in by its border
    // width. The second is the page's whole client area.
    PaintChildControls(*this, data,
                       RECT{Left() + border, Top() + border, Left() + border + Width(), Top() + border + Height()}, all,
                       dc, false, 0, 0);
    // Windowless children on the page are drawn last, over the background, and kept in the page's
    // own childrenPicture_.
    PaintGraphicChildren(dc, *this, false, POINT{0, 0}, &childrenPicture_);
    return true;
}

// Draws the page's border of BorderWidth pixels by copying border-wide strips from the control's
// cache at the page's Left and Top into a DC for the page's whole window. Nothing is drawn without
// a border, while hidden or destroyed, or while skin painting is suspended.
void TsTabSheet::PaintMarginFromPageControl(TsPageControl& control) {
    const int border = BorderWidth();
    if (border <= 0 || !Showing() || (ComponentState() & csDestroying) != 0 || SkinPaintingSuspended()) return;
    TsCommonData& data = control.SkinData();
    // A print of the page control already carries the margin: it copies the whole cache.
    if (data.PaintSuspended || data.PrintTarget != nullptr) return;
    if (data.BackgroundDirty || data.CacheBitmap == nullptr) control.PaintSkinned(nullptr);
    // As in PaintFromPageControl, the rebuild can leave no cache, and then there is nothing to
    // copy.
    if (data.CacheBitmap == nullptr) return;
    pagecontrol::TabWindowDC window(Handle());
    CopyFrameStrips(window.Handle(), 0, 0, Width(), Height(), data.CacheBitmap->Canvas().Handle(), Left(), Top(),
                    border);
}

namespace {

// Reaches every child, windowed or not. Children being destroyed are skipped, so the command never
// goes to a half-destroyed control.
void SkinCommandToEveryChild(TWinControl& parent, int command, LPARAM lParam) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* child = parent.Controls(i);
        if ((child->ComponentState() & csDestroying) != 0) continue;
        child->Perform(SkinCommandMessage, SkinCommandWParam(command), lParam);
    }
}

// Only windowed children with a live handle are told. Windowless children and ones never created
// are skipped.
void DropCachesOfWindowedChildren(TWinControl& parent) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(parent.Controls(i));
        if (child != nullptr && child->HandleAllocated()) SendSkinCommandToWnd(child->Handle(), scDropCaches, 0);
    }
}

}  // namespace

// Uses the page's own skin section when one is named and the manager knows it. An unknown name
// gives a negative index and falls back to the control's section.
int TsTabSheet::SectionIndexForPage(TsPageControl& control) const {
    if (!skinData_.SkinSection.empty()) {
        const int own = GetSectionIndex(control.SkinData().GetSkinManager(), skinData_.SkinSection);
        if (own >= 0) return own;
    }
    return control.SkinData().SectionIndex;
}

// Answers a child's request for the background behind it from the control's cache. Example: a page
// at Left 5, Top 30 with border 2 gives offset (7, 32). A bitmap answer then hands out the cache
// with X = 7 and Y = 32, where the page's client area starts in it.
void TsTabSheet::AnswerBackgroundRequest(TsPageControl& control, TsBackgroundRequest& request) {
    TsCommonData& data = control.SkinData();
    if (data.BackgroundDirty || data.CacheBitmap == nullptr) control.PaintSkinned(nullptr);
    const POINT offset{Left() + BorderWidth(), Top() + BorderWidth()};
    // Without a cache the page is treated as having no section of its own, so no null bitmap is
    // handed out.
    const bool ownSection = !skinData_.SkinSection.empty() && data.CacheBitmap != nullptr;
    if (ownSection && request.PaintIt == 0) {
        request.Kind = 2;
        request.Bmp = data.CacheBitmap.get();
        request.X = 0;
        request.Y = 0;
    } else {
        // A request that paints at once reads the cache where the page lies.
        if (request.PaintIt != 0) {
            request.X += offset.x;
            request.Y += offset.y;
        }
        data.FillBackgroundRequest(request, 0, control.Handle());
    }
    // Covers a bitmap answer from either branch that does not paint at once. For the own-section
    // branch it turns the 0,0 origin into the page's place in the cache.
    if (request.Kind == 2 && request.PaintIt == 0) {
        request.X += offset.x;
        request.Y += offset.y;
    }
}

// The skin commands a page answers for its page control; true when nothing more is to be done.
bool TsTabSheet::SkinCommand(TMessage& message, TsPageControl& control) {
    TsCommonData& data = control.SkinData();
    const bool skinned = data.IsSkinned();
    const bool ownManager = IsOwnManagerCommand(message, data);
    switch (SkinCommandOf(message.WParam)) {
        // Children are told, and false lets the message reach the default handling as well.
        case scSkinLoaded: BroadcastToControls(*this, message); return false;
        case scSkinRemoved:
            // A page only repaints for its own manager's command. The broadcast to its children
            // happens either way.
            if (ownManager) Repaint();
            BroadcastToControls(*this, message);
            return false;
        case scRefreshFromSkin:
            if (ownManager && (Visible() || (ComponentState() & csDesigning) != 0)) Repaint();
            BroadcastToControls(*this, message);
            return false;
        case scResumePainting:
            // Paints that waited are made up for: the page is invalidated with erase, since its
            // erase is where it draws.
            if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
            RefreshChildControls(*this);
            return true;
        case scIsSkinned: message.Result = 1; return true;
        case scMustPaintingWait:
            if (!skinned) return false;
            // A page waits for exactly as long as its control does.
            message.Result = data.PaintSuspended ? 1 : 0;
            return true;
        case scDependsOnParentBackground: {
            if (!skinned) return false;
            const TsGeneralData& section = *data.Section();
            // The page depends on what lies behind it when its control's section blends a gradient
            // or image at any percentage above zero, or when the control itself depends on its
            // parent. The answer is given both in Result and in LParam.
            const bool depends = section.GradientPercent + section.ImagePercent > 0 || data.DependsOnParentBackground();
            message.Result = depends ? 1 : 0;
            message.LParam = message.Result;
            return true;
        }
        case scGetBackgroundColor:
            if (!skinned) return false;
            // A page has no colour of its own in the skin: the control's answer to the same
            // command is passed back.
            message.Result = control.Perform(SkinCommandMessage, message.WParam, message.LParam);
            return true;
        case scGetSection:
            // The message counts as handled even when LParam is null and nothing is filled in.
            if (auto* info = reinterpret_cast<TacSectionInfo*>(message.LParam)) info->Index = SectionIndexForPage(control);
            return true;
        case scGetBackground:
            if (!skinned) return false;
            if (auto* request = reinterpret_cast<TsBackgroundRequest*>(message.LParam)) {
                AnswerBackgroundRequest(control, *request);
                message.Result = 1;
            }
            return true;
        case scBackgroundKind:
            // LParam 1 pushes the command on to every child. Any other value reads the control's
            // state flags.
            if (message.LParam == 1)
                SkinCommandToEveryChild(*this, scBackgroundKind, 1);
            else
                message.Result = data.StateFlags;
            return true;
        case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return true;
        default: return false;
    }
}

// The messages of a page on a skinned page control; true when handled.
bool TsTabSheet::SkinnedMessage(TMessage& message, TsPageControl& control) {
    const bool designing = (ComponentState() & csDesigning) != 0;
    switch (message.Msg) {
        case WM_ERASEBKGND:
            // When the page cannot paint from its control, false lets the sheet's default erase
            // run.
            if (!PaintFromPageControl(reinterpret_cast<HDC>(message.WParam))) return false;
            message.Result = 1;
            return true;
        case WM_PAINT:
            // A hidden page is painted only at design time, where it must still show.
            if (!Visible() && !designing) return false;
            // Everything a page shows comes with its erase: the page control's picture and the
            // windowless children on it.
            if ((ComponentState() & csDestroying) == 0 && Parent() != nullptr)
                InvalidateRect(Handle(), nullptr, 1);
            {
                PAINTSTRUCT ps;
                // BeginPaint sends WM_ERASEBKGND for the region just marked for erasing, and that
                // erase is where PaintFromPageControl draws. The paint itself draws nothing more.
                BeginPaint(Handle(), &ps);
                EndPaint(Handle(), &ps);
            }
            message.Result = 0;
            return true;
        case WM_PRINT:
            // A print always reports 0, even when the page could not draw from its control.
            PaintFromPageControl(reinterpret_cast<HDC>(message.WParam));
            message.Result = 0;
            return true;
        case WM_NCPAINT:
            // Result 1 with true keeps the default non-client painting from drawing over the
            // copied margin.
            PaintMarginFromPageControl(control);
            message.Result = 1;
            return true;
        case WM_MOUSEMOVE:
            if (!designing)
                if (TsSkinManager* manager = TsSkinManager::DefaultManager()) manager->SetActiveControl(this);
            return false;
        case WM_PARENTNOTIFY: {
            const WORD event = LOWORD(message.WParam);
            // Only the creation or destruction of a child is handled here, and only at run time
            // after loading. All other notifications take the default path.
            if (designing || (ComponentState() & csLoading) != 0 || (event != WM_CREATE && event != WM_DESTROY))
                return false;
            // The base handler runs first. A newly created child is then adapted and sent
            // scBackgroundKind with 1, the same command SkinCommandToEveryChild passes to existing
            // children.
            TTabSheet::WndProc(message);
            if (event == WM_CREATE) {
                RequestControlAdapter(this);
                if (auto child = reinterpret_cast<HWND>(message.LParam); child != nullptr && IsWindow(child))
                    SendMessage(child, SkinCommandMessage, SkinCommandWParam(scBackgroundKind), 1);
            }
            return true;
        }
        // The cache holds each tab's caption, so a new caption makes it stale. False still lets
        // the sheet handle the change.
        case CM_TEXTCHANGED: control.SkinData().BackgroundDirty = true; return false;
        default: return false;
    }
}

// Order of handling: skin commands first, then the skinned messages, then the sheet's own
// handling. The two follow-ups after it run whether the control is skinned or not.
void TsTabSheet::WndProc(TMessage& message) {
    TsPageControl* control = SkinnedPageControl();
    if (control == nullptr) {
        TTabSheet::WndProc(message);
        return;
    }
    if (message.Msg == SkinCommandMessage && SkinCommand(message, *control)) return;
    if (control->SkinData().IsSkinned() && SkinnedMessage(message, *control)) return;
    TTabSheet::WndProc(message);
    // The tab shows whether its page is enabled, skinned or not.
    if (message.Msg == CM_ENABLEDCHANGED && (ComponentState() & (csDestroying | csLoading)) == 0 &&
        control->HandleAllocated() && TabVisible()) {
        // The cached tab is redrawn dimmed or plain, so the cache is rebuilt and the whole
        // control, frame included, is redrawn.
        control->SkinData().BackgroundDirty = true;
        RedrawWindow(control->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    }
    // A hidden page's children give back their pictures.
    if (message.Msg == CM_VISIBLECHANGED && !Visible() && (ComponentState() & csDestroying) == 0)
        DropCachesOfWindowedChildren(*this);
}

// ----- TsPageControl: pages and tabs -----

TsPageControl::TsPageControl(TComponent* owner) : TsSkinnedControl(owner, kPageControlKind, true) {
    AfterConstruction();
}

TsPageControl::~TsPageControl() {
    ReleaseAdapter(upDown_);
}

// Wraps the tab window's "msctls_updown32" child, the arrows it shows when tabs overflow, in a
// skin adapter. The adapter is dropped when there are no arrows, no manager or no skin. It is kept
// when it already wraps the same window. Otherwise it is rebuilt, using the UPDOWNBTN section when
// the skin has one and BUTTON when it does not.
void TsPageControl::UpdateUpDown() {
    if ((ComponentState() & csLoading) != 0) return;
    HWND arrows = HandleAllocated() ? FindWindowEx(Handle(), nullptr, "msctls_updown32", nullptr) : nullptr;
    TsSkinManager* manager = SkinData().GetSkinManager();
    if (arrows == nullptr || manager == nullptr || !SkinData().IsSkinned()) {
        ReleaseAdapter(upDown_);
        return;
    }
    if (upDown_ != nullptr && upDown_->Handle() == arrows) return;
    ReleaseAdapter(upDown_);
    const bool own = IsValidSectionIndex(manager->Tables(), GetSectionIndex(manager, "UPDOWNBTN"));
    upDown_ = std::make_unique<TacSpinWnd>(arrows, manager, own ? "UPDOWNBTN" : "BUTTON");
}

// Once loading ends, the active page is checked again. A page read as active may be a button or
// menu tab, and FirstSelectablePage moves selection off it.
void TsPageControl::Loaded() {
    TsSkinnedControl::Loaded();
    const int active = ActivePageIndex();
    if (active < 0) return;
    // What came while the control was read is adapted now: the page's controls and the arrows.
    RequestControlAdapter(ActivePage());
    UpdateUpDown();
    TPageControl::SetActivePage(Pages(FirstSelectablePage(active)));
}

UINT TsPageControl::CaptionReadingFlags() const {
    // Right-to-left captions also get DT_NOCLIP. Left-to-right ones add no flags.
    return UseRightToLeftReading() ? DT_RTLREADING | DT_NOCLIP : 0;
}

// False for an index out of range, a page with a hidden tab, or an ordinary tab. Only visible
// button and menu tabs count.
bool TsPageControl::IsButtonTab(int pageIndex) const {
    if (pageIndex < 0 || pageIndex >= PageCount()) return false;
    TsTabSheet* page = Page(pageIndex);
    return page != nullptr && page->TabVisible() && page->TabType() != ttTab;
}

// Searches forward first, then backward. Example: page 0 tab, page 1 button, page 2 hidden, page 3
// tab. Asking for 1 tries 2 (hidden), then 3, and returns 3. An index out of range, or one with no
// selectable page anywhere, comes back unchanged, so callers must not assume an ordinary tab.
int TsPageControl::FirstSelectablePage(int pageIndex) const {
    auto selectable = [&](int i) { return Pages(i)->TabVisible() && !IsButtonTab(i); };
    if (pageIndex < 0 || pageIndex >= PageCount()) return pageIndex;
    if (selectable(pageIndex)) return pageIndex;
    for (int i = pageIndex + 1; i < PageCount(); ++i)
        if (selectable(i)) return i;
    for (int i = pageIndex - 1; i >= 0; --i)
        if (selectable(i)) return i;
    return pageIndex;
}

int TsPageControl::PageIndexOfTab(int visibleIndex) const {
    // Every page is searched: hidden tabs before the wanted one push it further right.
    if (visibleIndex < 0) return -1;
    // Example: pages 0 and 2 visible, page 1 hidden. Visible index 1 is reached at page 2, so 2 is
    // returned. An index past the last visible tab gives -1.
    int seen = 0;
    for (int i = 0; i < PageCount(); ++i) {
        if (!Pages(i)->TabVisible()) continue;
        if (seen++ == visibleIndex) return i;
    }
    return -1;
}

int TsPageControl::VisibleTabCount() const {
    int count = 0;
    for (int i = 0; i < PageCount(); ++i) count += Pages(i)->TabVisible() ? 1 : 0;
    return count;
}

// Null pages and pages of another control go to the base unchanged. Pages of this control are
// moved to the nearest selectable page.
void TsPageControl::SetActivePage(TTabSheet* page) {
    if (page == nullptr || page->PageControl() != this) {
        TPageControl::SetActivePage(page);
        return;
    }
    TPageControl::SetActivePage(Pages(FirstSelectablePage(page->PageIndex())));
    // No tab change draws a page whose tab is hidden: its controls are told to paint.
    if (!page->TabVisible() && !SkinData().PaintSuspended) RefreshChildControls(*page);
}

// Selects by page index rather than tab index, and only ordinary tabs. Unlike SetActivePage it
// also selects a page whose tab is hidden, then has that page's controls painted, since no tab
// change draws them.
void TsPageControl::SelectPage(int index) {
    if (index < 0 || index >= PageCount()) return;
    TsTabSheet* page = Page(index);
    if (page == nullptr || page->TabType() != ttTab) return;
    TPageControl::SetActivePage(page);
    if (!page->TabVisible()) RefreshChildControls(*page);
}

// value is a visible-tab index and is checked against PageCount. Example: 5 pages with 3 visible
// tabs and value 4: PageIndexOfTab gives -1, the page is null, and nothing changes. A button or
// menu tab is refused the same way. Negative values pass to the base unchanged.
void TsPageControl::SetTabIndex(int value) {
    const int count = PageCount();
    if (value >= 0 && value < count) {
        const int pageIndex = PageIndexOfTab(value);
        TsTabSheet* page = pageIndex >= 0 ? Page(pageIndex) : nullptr;
        if (page == nullptr || page->TabType() != ttTab) return;
    }
    TPageControl::SetTabIndex(value);
}

// Order of checks: non-ordinary tabs are refused, then disabled pages unless
// AccessibleDisabledPages is set, then OnPageChanging may veto by clearing allow.
bool TsPageControl::CanChangeTo(TsTabSheet* page) {
    if (page == nullptr || page->TabType() != ttTab) return false;
    if (!page->Enabled() && !AccessibleDisabledPages) return false;
    bool allow = true;
    if (OnPageChanging) OnPageChanging(this, page, allow);
    return allow;
}

void TsPageControl::UpdateActivePage() {
    TPageControl::UpdateActivePage();
    TsCommonData& data = SkinData();
    // The cache shows the active tab and the active page's section, so it is stale after any
    // change of page, even when nothing is redrawn here.
    data.BackgroundDirty = true;
    if (!data.IsSkinned() || !HandleAllocated() || data.CheckUpdating()) return;
    // A change the user makes runs under the cover, which shows the new look when it goes; the
    // tab window redraws a change the program makes.
    if (PageChangeAnimated()) return;
    // visibleTabsAtPaint_ is recorded by PaintSkinned. When a different number of tabs is visible,
    // the strip layout may have changed and the whole control is painted: Perform with WParam 0
    // makes PaintMessage use BeginPaint. When the count is the same, only the strip and the active
    // tab are redrawn.
    if (VisibleTabCount() != visibleTabsAtPaint_) {
        Perform(WM_PAINT, 0, 0);
        if (TTabSheet* page = ActivePage()) page->Repaint();
    } else if (ActivePage() != nullptr) {
        pagecontrol::TabWindowDC dc(Handle());
        // The strip is redrawn first, then the active tab is drawn over it in state 2.
        RepaintTabStrip(dc.Handle());
        PaintTab(ActivePageIndex(), 2, dc.Handle());
    } else {
        data.Invalidate();
    }
}

void TsPageControl::Change() {
    // The framework moves the page on a user's change without UpdateActivePage; the skinned
    // look must follow the new page all the same.
    TPageControl::Change();
    UpdateActivePage();
}

// ----- geometry -----

int TsPageControl::TabAt(POINT p) {
    for (int i = 0; i < PageCount(); ++i) {
        if (!Pages(i)->TabVisible()) continue;
        if (PointInside(TabRect(Pages(i)->TabIndex()), p)) return i;
    }
    return -1;
}

// An active tab in tsTabs style grows by 2 pixels on every side, as it overlaps its neighbours.
// Example: {10, 2, 60, 22} becomes {8, 0, 62, 24}. Hidden or out-of-range pages give an empty
// rectangle.
RECT TsPageControl::TabRectEx(int pageIndex, bool active) {
    if (pageIndex < 0 || pageIndex >= PageCount() || !Pages(pageIndex)->TabVisible()) return RECT{};
    RECT r = TabRect(Pages(pageIndex)->TabIndex());
    if (active && Style() == tsTabs && !IsRectEmpty(r)) r = RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
    return r;
}

// The page area is the whole control minus the tab strip, found from DisplayRect with fixed
// margins. Example: tabs on top with display.top 26 make the area start at 22. With no visible tab
// or no window it is the whole control.
RECT TsPageControl::PageAreaRect() {
    RECT r{0, 0, Width(), Height()};
    if (VisibleTabCount() == 0 || !HandleAllocated()) return r;
    RECT display = DisplayRect();
    switch (TabPosition()) {
        case tpTop: r.top = display.top - 4; break;
        case tpBottom: r.bottom = display.bottom + 2; break;
        case tpLeft: r.left = display.left - 1; break;
        case tpRight: r.right = display.right + 1; break;
    }
    return r;
}

// Uses the same edges as PageAreaRect, so strip and page area meet with no gap or overlap.
// Example: on top, the strip ends at 22 where the page begins. The rectangle is empty when no tab
// is visible or there is no window, and FillTabStrip then skips the strip.
RECT TsPageControl::TabStripRect() {
    if (VisibleTabCount() == 0 || !HandleAllocated()) return RECT{};
    RECT r{0, 0, Width(), Height()};
    RECT display = DisplayRect();
    switch (TabPosition()) {
        case tpTop: r.bottom = display.top - 4; break;
        case tpBottom: r.top = display.bottom + 2; break;
        case tpLeft: r.right = display.left - 1; break;
        case tpRight: r.left = display.right + 1; break;
    }
    return r;
}

// Only the default "PAGECONTROL" name gets a variant for bottom, left or right tabs. A custom
// section name, or tabs on top, keep the section as named.
std::string TsPageControl::PositionalSection() const {
    const std::string& own = SkinData().SkinSection();
    if (TabPosition() == tpTop || own != "PAGECONTROL") return own;
    switch (TabPosition()) {
        case tpBottom: return "PAGECONTROLBOTTOM";
        case tpLeft: return "PAGECONTROLLEFT";
        default: return "PAGECONTROLRIGHT";
    }
}

// Side tabs draw their captions rotated by default, and rotateCaptions_ flips that. With it set,
// top and bottom tabs get vertical text and left and right tabs get horizontal text.
bool TsPageControl::RotatedCaption() const {
    const bool sideTabs = TabPosition() == tpLeft || TabPosition() == tpRight;
    return sideTabs != rotateCaptions_;
}

// ----- settings -----

void TsPageControl::SetShowCloseBtns(bool value) {
    showCloseBtns_ = value;
    UpdateCloseButtonMetrics();
    // A WM_SIZE with zero sizes makes the tab window lay itself out again with the new padding. It
    // is skipped while loading.
    if (HandleAllocated() && (ComponentState() & csLoading) == 0) SendMessage(Handle(), WM_SIZE, 0, 0);
    SkinData().BackgroundDirty = true;
    if (SkinData().IsSkinned()) RedrawControlNow(*this);
}

void TsPageControl::SetShowFocus(bool value) {
    showFocus_ = value;
    SkinData().Invalidate();
}

void TsPageControl::SetCloseBtnSkin(const std::string& value) {
    closeBtnSkin_ = value;
    // The glyph index is a section's with a close section and an image's without: kept from
    // before, the new kind would be drawn with the old kind's index.
    UpdateCloseButtonMetrics();
    SkinData().Invalidate();
}

void TsPageControl::SetTabPadding(int value) {
    tabPadding_ = value;
    if ((ComponentState() & csLoading) != 0) return;
    UpdateCloseButtonMetrics();
    // The tabs' new padding changes the page area: the pages are laid out again.
    if (HandleAllocated()) SendMessage(Handle(), WM_SIZE, 0, 0);
    SkinData().Invalidate();
}

void TsPageControl::SetRotateCaptions(bool value) {
    rotateCaptions_ = value;
    // While loading, or when hidden at run time, only the value is stored. The sizes are set the
    // next time the property is assigned.
    if ((ComponentState() & csLoading) != 0 || (!Visible() && (ComponentState() & csDesigning) == 0)) return;
    // The tabs change size twice: the screen sees only the result.
    std::optional<TsRedrawOff> redrawOff(std::in_place, *this);
    if (value) {
        // When there is no first tab to measure, a 24 by 24 tab is assumed.
        RECT first = PageCount() > 0 && HandleAllocated() ? TabRect(0) : RECT{0, 0, 24, 24};
        if (IsRectEmpty(first)) first = RECT{0, 0, 24, 24};
        const bool sideTabs = TabPosition() == tpLeft || TabPosition() == tpRight;
        // Example: a top tab of 60 by 20 gives width 20 (its height) and height max(20, 140) =
        // 140, a tall narrow tab for vertical text. Turning the option off sets both sizes to 0 so
        // the tab window sizes its tabs again.
        SetTabWidth(sideTabs ? first.right - first.left : first.bottom - first.top);
        SetTabHeight(std::max<int>(first.bottom - first.top, 140));
    } else {
        SetTabHeight(0);
        SetTabWidth(0);
    }
    SkinData().BackgroundDirty = true;
    // The redraw guard ends here, before the full redraw that shows the final sizes.
    redrawOff.reset();
    if (HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void TsPageControl::SetActiveIsBold(bool value) {
    activeIsBold_ = value;
    // Like SetRotateCaptions, only the value is stored while loading or hidden.
    if ((ComponentState() & csLoading) != 0 || !Visible()) return;
    SkinData().BackgroundDirty = true;
    if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

// Each call starts again from the default size and no glyph. With a close skin named, closeGlyph_
// is that section's index and the size stays default. Without one, the SICONCLOSE mask of
// GLOBALINFO is tried, then BICONCLOSE. A valid mask gives the width of one frame (at least 8) and
// the height of one state. An unskinned control, or one with no such mask, keeps -1.
void TsPageControl::UpdateCloseButtonMetrics() {
    closeWidth_ = kCloseButtonSize;
    closeHeight_ = kCloseButtonSize;
    closeGlyph_ = -1;
    TsSkinManager* manager = SkinData().GetSkinManager();
    if (SkinData().IsSkinned() && manager != nullptr) {
        if (!closeBtnSkin_.empty()) {
            closeGlyph_ = GetSectionIndex(manager, closeBtnSkin_);
        } else {
            const int info = GetSectionIndex(manager, "GLOBALINFO");
            closeGlyph_ = manager->GetMaskIndex(info, "GLOBALINFO", "SICONCLOSE");
            if (!IsValidMaskIndex(manager->Tables(), closeGlyph_))
                closeGlyph_ = manager->GetMaskIndex(info, "GLOBALINFO", "BICONCLOSE");
            if (IsValidMaskIndex(manager->Tables(), closeGlyph_)) {
                const TsMaskData& mask = manager->Tables().Masks[static_cast<size_t>(closeGlyph_)];
                closeWidth_ = std::max(MaskFrameWidth(mask), 8);
                closeHeight_ = MaskStateHeight(mask);
            } else {
                closeGlyph_ = -1;
            }
        }
    }
    // paddingUpdate_ is set only while SendPadding runs, so a call made during that message does
    // not send the padding again.
    if (!paddingUpdate_) SendPadding();
}

// Tab padding: 3 vertically and, horizontally, room for half a close button beside the caption.
// Example: close buttons on, closeWidth_ 16, no images, tabPadding_ 0 gives 8 + 7 = 15. Close
// buttons off give 6, or 4 with images, the narrowest that kMenuArrowRoom assumes.
void TsPageControl::SendPadding() {
    if (!HandleAllocated()) return;
    paddingUpdate_ = true;
    const bool images = Images() != nullptr;
    const int horizontal =
        showCloseBtns_ ? closeWidth_ / 2 + (images ? 4 : 7) + tabPadding_ : (images ? 4 : 6) + tabPadding_;
    SendMessage(Handle(), TCM_SETPADDING, 0, MAKELPARAM(horizontal, 3));
    paddingUpdate_ = false;
}

// ----- painting -----

void TsPageControl::FillTabStrip(TBitmap& cache, const TsBackgroundSource& backdrop) {
    RECT strip = TabStripRect();
    if (IsRectEmpty(strip)) return;
    HDC dc = cache.Canvas().Handle();
    if (backdrop.Bmp != nullptr) {
        // Source position in the backdrop: its origin plus the control's position plus the
        // strip's. The copy is clipped to the backdrop's size. Example: backdrop width 200, x 10,
        // strip width 250 gives w = 190. The control colour filled first shows in the last 60
        // pixels.
        const int x = backdrop.X + Left() + strip.left, y = backdrop.Y + Top() + strip.top;
        const int w = std::min<int>(strip.right - strip.left, backdrop.Bmp->Width() - x);
        const int h = std::min<int>(strip.bottom - strip.top, backdrop.Bmp->Height() - y);
        FillRectWithColor(dc, strip, static_cast<TColor>(ColorToRGB(Color())));
        if (w > 0 && h > 0 && x >= 0 && y >= 0)
            BitBlt(dc, strip.left, strip.top, w, h, backdrop.Bmp->Canvas().Handle(), x, y, SRCCOPY);
    } else {
        // With no backdrop bitmap, the backdrop colour is used, or the control's colour when the
        // backdrop is the transparent key.
        const TColor color = backdrop.Color != TransparentKey ? static_cast<TColor>(backdrop.Color)
                                                              : static_cast<TColor>(ColorToRGB(Color()));
        FillRectWithColor(dc, strip, color);
    }
}

// The cache is built in layers, each drawn over the last: control colour, then the control's
// section over the page area, the active page's own section over its bounds, the strip, and the
// tabs. BackgroundDirty is cleared only at the end. A return without a manager leaves the flag
// set.
void TsPageControl::PrepareCache() {
    TsCommonData& data = SkinData();
    TsSkinManager* manager = data.GetSkinManager();
    if (manager == nullptr) return;
    const std::string section = PositionalSection();
    // The index is replaced only when the positional name differs from the stored one, for example
    // "PAGECONTROLBOTTOM" for bottom tabs.
    if (section != data.SkinSection()) data.SectionIndex = GetSectionIndex(manager, section);
    data.PrepareCacheBitmap();
    TBitmap& cache = *data.CacheBitmap;
    TsBackgroundSource backdrop = data.GetParentBackground();
    RECT page = PageAreaRect();
    FillRectWithColor(cache.Canvas().Handle(), RECT{0, 0, Width(), Height()}, static_cast<TColor>(ColorToRGB(Color())));
    PaintSkinSection(data.SectionIndex, section, backdrop, 0, page, POINT{Left() + page.left, Top() + page.top}, cache,
                     manager);
    TsTabSheet* active = ActiveSheet();
    if (active != nullptr && !active->SkinData().SkinSection.empty()) {
        const int own = GetSectionIndex(manager, active->SkinData().SkinSection);
        // The active page's section uses the cache itself as its background, so it blends over the
        // control's section already drawn there.
        if (IsValidSectionIndex(manager->Tables(), own))
            PaintSkinSection(own, active->SkinData().SkinSection, InitBackgroundSource(&cache, 0, 0), 0,
                             active->BoundsRect(), POINT{0, 0}, cache, manager);
    }
    FillTabStrip(cache, backdrop);
    if (VisibleTabCount() > 0) PaintTabs(cache.Canvas().Handle());
    data.BackgroundDirty = false;
}

void TsPageControl::PaintTabs(HDC dc) {
    PaintEveryTab(&TsPageControl::PaintTab, dc);
}

// Takes the painter as a member pointer so one order serves any tab painter: resting tabs first,
// then the active tab. Only an active ordinary tab is held back and drawn last in state 2. An
// active page whose tab is a button or menu tab is drawn in its turn with its resting state.
void TsPageControl::PaintEveryTab(void (TsPageControl::*paint)(int pageIndex, int state, HDC dc), HDC dc) {
    TsTabSheet* active = ActiveSheet();
    const int activeIndex = active != nullptr && active->TabType() == ttTab ? active->PageIndex() : -1;
    for (int i = 0; i < PageCount(); ++i) {
        if (i == activeIndex || !Pages(i)->TabVisible()) continue;
        (this->*paint)(i, Resting(i), dc);
    }
    // The active tab last: it overlaps its neighbours.
    if (activeIndex >= 0) (this->*paint)(activeIndex, 2, dc);
}

// A tab whose menu is dropped down shows pressed (2) before hot (1). Every other tab rests at 0.
int TsPageControl::Resting(int pageIndex) const {
    if (pageIndex == droppedDownTab_) return 2;
    return pageIndex == hotTab_ ? 1 : 0;
}

// With a null dc, the control paints through its own window DC and releases it at the end.
void TsPageControl::PaintSkinned(HDC dc) {
    if (!HandleAllocated() || (ComponentState() & csLoading) != 0) return;
    TsCommonData& data = SkinData();
    data.SetUpdating(data.CheckUpdating());
    if (data.PaintSuspended) return;
    const bool ownDC = dc == nullptr;
    HDC target = ownDC ? GetDC(Handle()) : dc;
    const bool rebuild = data.BackgroundDirty || data.PartlyVisible || data.CacheBitmap == nullptr ||
                         (Parent() != nullptr && SendSkinQuery(Parent(), scIsPartlyOutside) != 0);
    RECT clip{};
    GetClipBox(target, &clip);
    // PartlyVisible is recorded after the rebuild decision, so a clipped paint makes the next
    // paint rebuild the cache.
    data.PartlyVisible = clip.right - clip.left != Width() || clip.bottom - clip.top != Height();
    if (rebuild) PrepareCache();
    if (data.CacheBitmap != nullptr) {
        const int saved = SaveDC(target);
        if (droppedDownTab_ >= 0) {
            RECT dropped = TabRectEx(droppedDownTab_, false);
            // The dropped-down tab is kept out of this paint, so its pressed face stays as
            // RepaintTab drew it.
            ExcludeClipRect(target, dropped.left, dropped.top, dropped.right, dropped.bottom);
        }
        RECT all{0, 0, Width(), Height()};
        PaintChildControls(*this, data, all, all, target, true, 0, 0);
        RestoreDC(target, saved);
        PaintGraphicChildren(target, *this, false, POINT{0, 0}, &data.ChildrenPicture);
    }
    if (ownDC) ReleaseDC(Handle(), target);
    // The active page's margin is its frame, painted from this picture as well.
    TTabSheet* active = ActivePage();
    if (VisibleTabCount() > 0 && active != nullptr && active->BorderWidth() > 0 && active->HandleAllocated())
        SendMessage(active->Handle(), WM_NCPAINT, 0, 0);
    // Read by UpdateActivePage to tell whether a page change altered the number of visible tabs
    // since this paint.
    visibleTabsAtPaint_ = VisibleTabCount();
}

// Button and menu tabs use their tab skin, or MENUBTN when none is set. When the skin lacks that
// section, MENUITEM is used for menu tabs and SPEEDBUTTON for button tabs. An ordinary tab's own
// skin name is returned unchecked, and PaintTab copes with a missing section. Otherwise the name
// follows the style, then the tab position.
std::string TsPageControl::TabSectionName(TsTabSheet& page, bool buttonTab) const {
    TsSkinManager* manager = SkinData().GetSkinManager();
    auto exists = [&](const std::string& name) {
        return manager != nullptr && IsValidSectionIndex(manager->Tables(), GetSectionIndex(manager, name));
    };
    if (buttonTab) {
        std::string name = page.TabSkin().empty() ? std::string("MENUBTN") : page.TabSkin();
        if (!exists(name)) name = page.TabType() == ttMenu ? "MENUITEM" : "SPEEDBUTTON";
        return name;
    }
    if (!page.TabSkin().empty()) return page.TabSkin();
    switch (Style()) {
        case tsButtons: return "BUTTON";
        case tsFlatButtons: return "TOOLBUTTON";
        default: break;
    }
    switch (TabPosition()) {
        case tpBottom: return "TABBOTTOM";
        case tpLeft: return "TABLEFT";
        case tpRight: return "TABRIGHT";
        default: return "TABTOP";
    }
}

// Places the parts of one tab in tab-local coordinates: caption, menu arrow, close button, image,
// focus frame, and the origin for rotated text. Any part left empty is not drawn. The rotated
// branch stacks arrow and close button from the top, the image from the bottom, and the caption
// between. The flat branch lays them out left to right.
TsTabLayout TsPageControl::LayoutTab(TCanvas& canvas, TsTabSheet& page, bool buttonTab, int state, RECT r) {
    TsTabLayout layout;
    const bool active = state == 2;
    const SIZE extent = canvas.TextExtent(page.Caption());
    const int tw = extent.cx, th = extent.cy;
    const bool menuTab = buttonTab && page.TabType() == ttMenu;
    const bool close = showCloseBtns_ && !buttonTab && page.UseCloseBtn();
    TCustomImageList* images = Images();
    const bool image = images != nullptr && page.ImageIndex() >= 0 && page.ImageIndex() < images->Count();
    const bool focusShown = showFocus_ && active && !page.Caption().empty() && !buttonTab;
    RECT t = r;
    if (RotatedCaption()) {
        // Button tabs move down and right when active, ordinary tabs up and left, to line up with
        // the grown face TabRectEx gives an active tab.
        if (active) MoveRect(r, buttonTab ? 1 : -1, buttonTab ? 1 : -1);
        t = r;
        if (menuTab) {
            layout.ArrowKind = 4;
            layout.Arrow = RECT{t.left + (t.right - t.left - kTabArrowSize) / 2, r.top + 8, 0, 0};
            layout.Arrow.right = layout.Arrow.left + kTabArrowSize;
            layout.Arrow.bottom = layout.Arrow.top + kTabArrowSize;
            t.top = layout.Arrow.bottom + 2;
            if (active) MoveRect(layout.Arrow, 0, -1);
        }
        if (close) {
            const int left = r.left + (r.right - r.left - closeWidth_) / 2;
            layout.Close = RECT{left, r.top + 4, left + closeWidth_, r.top + 4 + closeHeight_};
            t.top = layout.Close.bottom + 2;
            if (active) {
                MoveRect(r, 3, 0);
                MoveRect(layout.Close, 0, 2);
            }
        }
        if (image) {
            const int bottom =
                close ? r.bottom - 3
                      : std::min<int>(r.bottom - (r.bottom - r.top - (tw + images->Height() + 6)) / 2, r.bottom - 3);
            const int left = r.left + (r.right - r.left - images->Width()) / 2;
            layout.Image = RECT{left, bottom - images->Height(), left + images->Width(), bottom};
            if (active) MoveRect(layout.Image, buttonTab ? 0 : -3, -1);
            t.bottom = layout.Image.top - 6;
        } else {
            // With no image the caption is centred vertically by its width. Example: a tab 140
            // high with text 60 wide ends the text at r.bottom - 40. With a close button it stops
            // 5 above the bottom.
            t.bottom = close ? r.bottom - 5 : r.bottom - (r.bottom - r.top - tw) / 2;
        }
        // The text rectangle is th + 2 wide and centred across the tab. Its length is the text
        // width plus 2, but it never starts less than 3 below what lies above it.
        t.top = std::max<int>(t.bottom - tw - 2, t.top + 3);
        t.left = t.left + (t.right - t.left - th) / 2;
        t.right = t.left + th + 2;
        if (focusShown && Focused()) layout.Focus = RECT{t.left - 1, t.top - 3, t.right + 3, t.bottom + 3};
        layout.RotatedOrigin = POINT{t.left + (t.right - t.left - th) / 2, t.bottom};
        layout.Text = t;
        return layout;
    }
    const bool onTop = TabPosition() == tpTop;
    // Two pixels on the strip's far side are given up to the border between tab and page.
    if (onTop)
        r.bottom -= 2;
    else
        r.top += 2;
    // The shifts below line flat-strip captions up with the way each style draws its tab face.
    // Button tabs keep the rectangle as given.
    if (!buttonTab) {
        if (Style() != tsTabs)
            MoveRect(r, 0, 1);
        else if (!onTop)
            MoveRect(r, active ? -1 : 0, -2);
        else {
            r.top += 2;
            if (active)
                MoveRect(r, -1, -2);
            else
                MoveRect(r, 0, 1);
        }
    }
    t = r;
    bool arrowBelow = false;
    if (menuTab) {
        layout.ArrowKind = 8;
        const bool horizontalStrip = TabPosition() == tpTop || TabPosition() == tpBottom;
        // The arrow goes under the caption when the tab is tall enough. Example: tab 30 high with
        // text 13 gives 30 - 13 - 6 = 11 > 9, so it goes below and the text moves up 4. At 24
        // high, 5 is not more than 9, and the arrow stands 13 from the right edge.
        arrowBelow = horizontalStrip && r.bottom - r.top - th - 6 > kTabArrowSize;
        if (!arrowBelow) {
            const int top = t.top + (t.bottom - t.top - kTabArrowSize) / 2 + 1;
            layout.Arrow = RECT{t.right - 13, top, t.right - 13 + kTabArrowSize, top + kTabArrowSize};
            if (active) MoveRect(layout.Arrow, 1, 1);
        }
    }
    if (close) {
        const int top = r.top + (r.bottom - r.top - closeHeight_) / 2;
        // The close button sits 4 pixels in from the right, centred vertically. The caption area
        // ends where the button begins.
        layout.Close = RECT{r.right - closeWidth_ - 4, top, r.right - 4, top + closeHeight_};
        t.right = layout.Close.left;
        if (active) {
            MoveRect(r, 3, 0);
            if (onTop) MoveRect(layout.Close, 1, 1);
        }
    }
    if (image) {
        // With a close button the image sits at the left edge. Otherwise image and caption are
        // centred together with a 6-pixel gap, never starting closer than 3 to the left.
        const int left = close
                             ? r.left + 3
                             : std::max<int>(t.left + (t.right - t.left - (tw + images->Width() + 6)) / 2, r.left + 3);
        const int top = r.top + (r.bottom - r.top - images->Height()) / 2;
        layout.Image = RECT{left, top, left + images->Width(), top + images->Height()};
        // The caption keeps its place beside the image: both move when the tab is active.
        t.left = layout.Image.right + 6;
        if (active) MoveRect(layout.Image, 1, Style() == tsTabs ? 1 : 0);
    } else {
        // Without an image, the caption starts 4 from the left when a close button or side arrow
        // takes the right. Otherwise it is centred. Example: tab width 80, text 40 gives left 20.
        t.left = close || (menuTab && !arrowBelow) ? r.left + 4 : r.left + (r.right - r.left - tw) / 2;
    }
    const bool plain = !menuTab && !close;
    // The caption is the text width plus 2. A plain tab also stops 3 short of the tab's right, so
    // a long caption gets an ellipsis instead of touching the edge.
    t.right = std::min<int>(t.left + tw + 2, plain ? t.right - 3 : t.right);
    // Centres a box exactly th high on the caption area's middle.
    const int middle = (t.top + t.bottom) / 2;
    t.top = middle - th / 2;
    t.bottom = t.top + th;
    if (arrowBelow) {
        MoveRect(t, 0, -4);
        const int left = t.left + (t.right - t.left - kTabArrowSize) / 2;
        layout.Arrow = RECT{left, t.bottom, left + kTabArrowSize, t.bottom + kTabArrowSize};
        if (active) MoveRect(layout.Arrow, 1, 1);
    }
    if (focusShown && (Focused() || SkinData().HasFocus)) layout.Focus = RECT{t.left - 3, t.top, t.right + 3, t.bottom + 3};
    layout.RotatedOrigin = POINT{t.left, t.top};
    // The active caption moves last, so the focus frame computed above does not move with it.
    if (active) MoveRect(t, 1, 1);
    layout.Text = t;
    return layout;
}

// Draws one tab into an offscreen 32-bit bitmap the size of its rectangle, then copies it to dc at
// that rectangle. A hot tab scrolled partly off the left is skipped. A skin without a TABTOP
// section draws no tabs at all.
void TsPageControl::PaintTab(int pageIndex, int state, HDC dc) {
    if (pageIndex < 0 || pageIndex >= PageCount() || !Pages(pageIndex)->TabVisible()) return;
    TsTabSheet* page = Page(pageIndex);
    TsSkinManager* manager = SkinData().GetSkinManager();
    if (page == nullptr || manager == nullptr) return;
    const bool buttonTab = IsButtonTab(pageIndex);
    RECT r = TabRectEx(pageIndex, state == 2 && !buttonTab);
    if (IsRectEmpty(r) || (state == 1 && r.left < 0)) return;
    if (!IsValidSectionIndex(manager->Tables(), GetSectionIndex(manager, "TABTOP"))) return;
    const std::string name = TabSectionName(*page, buttonTab);
    const int section = GetSectionIndex(manager, name);
    // Button tabs are drawn smaller than the slot the tab window gives them.
    if (buttonTab) r = pagecontrol::ShrunkButtonTab(r, TabPosition() == tpTop || TabPosition() == tpBottom);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return;
    auto bitmap = NewPf32Bitmap(width, height);
    TCanvas& canvas = bitmap->Canvas();
    canvas.Font().Assign(Font());
    // Only the active page's caption turns bold. The others keep the control's font style.
    if (activeIsBold_ && page == ActivePage()) canvas.Font().SetStyle(canvas.Font().Style() | fsBold);
    canvas.Brush().SetStyle(bsClear);
    int shownState = state;
    TColor fontColor = Font().Color();
    const bool sectionValid = IsValidSectionIndex(manager->Tables(), section);
    if (sectionValid) {
        const TsGeneralData& data = manager->Tables().Sections[static_cast<size_t>(section)];
        // The state is clamped to the states the section has. Example: StateCount 2 turns state 2
        // into 1, and a section with one state always uses 0. Any state other than 0 takes the hot
        // font colour.
        shownState = std::min(state, std::max(data.StateCount - 1, 0));
        fontColor = static_cast<TColor>(state != 0 ? data.HotFontColor : data.FontColor);
        canvas.Font().SetColor(fontColor);
        // A see-through tab shows what lies behind the control, as the tab strip does; the
        // control's own picture under a tab holds the tab as drawn last.
        const TsBackgroundSource backdrop = SkinData().GetParentBackground();
        PaintSkinSection(section, name, backdrop, shownState, RECT{0, 0, width, height},
                         POINT{Left() + r.left, Top() + r.top}, *bitmap, manager);
    }
    if (OwnerDraw()) {
        // Owner drawing returns before the layout, so images, captions, close buttons and arrows
        // are left to the handler.
        DrawOwnerTab(pageIndex, state, r, *bitmap, dc);
        return;
    }
    const RECT local{0, 0, width, height};
    const TsTabLayout layout = LayoutTab(canvas, *page, buttonTab, state, local);
    if (!IsRectEmpty(layout.Image) && Images() != nullptr)
        Images()->Draw(canvas, layout.Image.left, layout.Image.top, page->ImageIndex(), true);
    UINT flags = DT_SINGLELINE | DT_VCENTER | CaptionReadingFlags();
    if (RotatedCaption()) {
        DrawRotatedCaption(canvas, page->Caption(), layout, fontColor);
    } else {
        // Only tabs without an arrow get an ellipsis, since an arrow tab's caption box is already
        // cut short for the arrow.
        if (layout.ArrowKind == 0) flags |= DT_END_ELLIPSIS;
        // In the state's font colour: a disabled tab is dimmed once, by the blend below.
        DrawTextOnDC(canvas.Handle(), page->Caption(), layout.Text, flags);
    }
    if (!IsRectEmpty(layout.Focus)) {
        canvas.Brush().SetStyle(bsClear);
        DrawFocusRect(canvas.Handle(), &layout.Focus);
    }
    if (!IsRectEmpty(layout.Close))
        PaintCloseButton(*bitmap, layout.Close,
                         (pageIndex == hotClose_ ? 1 : 0) + (pageIndex == pressedClose_ ? 1 : 0));
    if (!IsRectEmpty(layout.Arrow)) DrawSmallArrow(canvas, fontColor, layout.Arrow, layout.ArrowKind);
    // A disabled page, or a disabled control, blends its tab with the cache at the same place.
    // This is the only dimming a disabled tab gets.
    if ((!page->Enabled() || !Enabled()) && SkinData().CacheBitmap != nullptr)
        BlendKeyedRect(*bitmap, 0, 0, *SkinData().CacheBitmap, r, 0.4, 0xFF00FF);
    BitBlt(dc, r.left, r.top, width, height, canvas.Handle(), 0, 0, SRCCOPY);
}

// Draws a caption rotated with a font built from the canvas font. Escapement and orientation of
// -2700 tenths of a degree stand the text upright, and it starts from RotatedOrigin at the bottom
// of the text box. "MS Sans Serif" is swapped for Arial because a raster face is not drawn
// rotated.
void TsPageControl::DrawRotatedCaption(TCanvas& canvas, const std::string& caption, const TsTabLayout& layout,
                                       TColor color) {
    std::string face = canvas.Font().Name();
    if (face == "MS Sans Serif") face = "Arial";
    const TFontStyles style = canvas.Font().Style();
    HFONT rotated = CreateFont(canvas.Font().Height(), 0, -2700, -2700, (style & fsBold) ? 700 : 400,
                               (style & fsItalic) ? 1 : 0, (style & fsUnderline) ? 1 : 0, (style & fsStrikeOut) ? 1 : 0,
                               canvas.Font().Charset(), 0, 0, 0, 0, face.c_str());
    HDC dc = canvas.Handle();
    HGDIOBJ previous = SelectObject(dc, rotated);
    SetTextColor(dc, ColorToRGB(color));
    SetBkMode(dc, TRANSPARENT);
    // The caption is cut to the text box's height with an ellipsis, since the box's height is the
    // rotated text's length.
    const std::string text = FitTextWithEllipsis(canvas, caption, layout.Text.bottom - layout.Text.top);
    TextOut(dc, layout.RotatedOrigin.x, layout.RotatedOrigin.y, text.c_str(), static_cast<int>(text.size()));
    // The previous font is selected back before the rotated one is deleted, so the DC never holds
    // a deleted font.
    SelectObject(dc, previous);
    DeleteObject(rotated);
}

void TsPageControl::DrawOwnerTab(int pageIndex, int state, RECT r, TBitmap& face, HDC dc) {
    // The skinned face goes first, so a handler that draws only a caption still shows a tab, and
    // a tab without handler is never left unpainted.
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, face.Canvas().Handle(), 0, 0, SRCCOPY);
    if (!OnDrawTab) return;
    TCanvas& canvas = Canvas();
    pagecontrol::TabCanvasOnDC onDC(canvas, dc, Font());
    // The handler gets the tab index, not the page index. Its active flag is true for any state
    // other than 0, so a hot tab is also reported as active.
    OnDrawTab(this, Pages(pageIndex)->TabIndex(), r, state != 0);
}

// Copies the tab pixels under the button into a small bitmap first, so the glyph blends over the
// tab's own face, then copies the result back. A named close skin draws its section and a red
// cross 4 pixels in from each corner (from 4,4 to 11,11 on a 16-pixel button). Without one, the
// mask glyph is right-aligned in the button.
void TsPageControl::PaintCloseButton(TBitmap& bitmap, RECT r, int state) {
    TsSkinManager* manager = SkinData().GetSkinManager();
    // No glyph (-1) or no manager leaves the tab without a close button.
    if (closeGlyph_ < 0 || manager == nullptr) return;
    auto button = NewPf32Bitmap(closeWidth_, closeHeight_);
    HDC dc = button->Canvas().Handle();
    BitBlt(dc, 0, 0, closeWidth_, closeHeight_, bitmap.Canvas().Handle(), r.left, r.top, SRCCOPY);
    if (!closeBtnSkin_.empty()) {
        PaintSkinSection(closeGlyph_, closeBtnSkin_, InitBackgroundSource(button.get(), 0, 0), state,
                         RECT{0, 0, closeWidth_, closeHeight_}, POINT{0, 0}, *button, manager);
        TCanvas& canvas = button->Canvas();
        canvas.Pen().SetColor(clRed);
        canvas.Pen().SetWidth(2);
        canvas.MoveTo(4, 4);
        canvas.LineTo(closeWidth_ - 5, closeHeight_ - 5);
        canvas.MoveTo(4, closeHeight_ - 5);
        canvas.LineTo(closeWidth_ - 5, 4);
    } else if (IsValidMaskIndex(manager->Tables(), closeGlyph_)) {
        const TsMaskData& mask = manager->Tables().Masks[static_cast<size_t>(closeGlyph_)];
        DrawMaskGlyph(*button, POINT{closeWidth_ - MaskFrameWidth(mask), 0}, state, 1, mask,
                      InitBackgroundSource(button.get(), 0, 0));
    }
    BitBlt(bitmap.Canvas().Handle(), r.left, r.top, closeWidth_, closeHeight_, dc, 0, 0, SRCCOPY);
}

// Redraws one tab on its own. A window DC is made when none is given and is freed when own goes
// out of scope. The DC state is saved and restored around the clipping.
void TsPageControl::RepaintTab(int pageIndex, int state, HDC dc) {
    if (pageIndex < 0 || pageIndex >= PageCount() || !HandleAllocated()) return;
    std::unique_ptr<pagecontrol::TabWindowDC> own;
    if (dc == nullptr) {
        own = std::make_unique<pagecontrol::TabWindowDC>(Handle());
        dc = own->Handle();
    }
    const int saved = SaveDC(dc);
    TsTabSheet* active = ActiveSheet();
    const bool skinned = SkinData().IsSkinned();
    // A tab beside the active ordinary tab is clipped to its own rectangle minus the active tab's,
    // so the active tab's overlap stays on top. Without skin, the active rectangle is grown by 2
    // here, as TabRectEx grows it only for a skinned control.
    if (active != nullptr && active->TabType() == ttTab && active->PageIndex() != pageIndex) {
        RECT tab = TabRectEx(pageIndex, false);
        RECT top = TabRectEx(active->PageIndex(), skinned);
        if (!skinned) top = RECT{top.left - 2, top.top - 2, top.right + 2, top.bottom + 2};
        IntersectClipRect(dc, tab.left, tab.top, tab.right, tab.bottom);
        ExcludeClipRect(dc, top.left, top.top, top.right, top.bottom);
    }
    // A tab whose menu is dropped down always stays pressed, whatever state is asked for.
    if (pageIndex == droppedDownTab_) state = 2;
    if (skinned)
        PaintTab(pageIndex, state, dc);
    else
        PaintTabUnskinned(pageIndex, state, dc);
    RestoreDC(dc, saved);
}

// ----- mouse and keys -----

RECT TsPageControl::CloseButtonRect(int pageIndex) {
    TsTabSheet* page = Page(pageIndex);
    if (page == nullptr || !showCloseBtns_ || !page->UseCloseBtn() || IsButtonTab(pageIndex)) return RECT{};
    const bool active = page == ActivePage();
    RECT r = TabRectEx(pageIndex, active);
    if (IsRectEmpty(r)) return RECT{};
    TCanvas& canvas = Canvas();
    TsTabLayout layout;
    {
        // Measuring needs a font on a DC: the screen's, for as long as the layout takes.
        HDC screen = GetDC(nullptr);
        canvas.Lock();
        canvas.SetHandle(screen);
        canvas.Font().Assign(Font());
        // The layout is relative to the tab, so the button is moved by the tab's corner below.
        layout = LayoutTab(canvas, *page, false, active ? 2 : 1, RECT{0, 0, r.right - r.left, r.bottom - r.top});
        canvas.SetHandle(nullptr);
        canvas.Unlock();
        ReleaseDC(nullptr, screen);
    }
    if (IsRectEmpty(layout.Close)) return RECT{};
    MoveRect(layout.Close, r.left, r.top);
    return layout.Close;
}

// Returns a tab to its resting look. The active tab gets state 2, and other ordinary tabs get 0.
// Button and menu tabs are invalidated and updated through the window instead.
void TsPageControl::RepaintHotTab(int pageIndex) {
    if (pageIndex < 0 || pageIndex >= PageCount()) return;
    if (Pages(pageIndex) == ActivePage()) {
        RepaintTab(pageIndex, 2);
    } else if (!IsButtonTab(pageIndex)) {
        RepaintTab(pageIndex, 0);
    } else if (HandleAllocated()) {
        RECT r = TabRectEx(pageIndex, false);
        RedrawWindow(Handle(), &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

void TsPageControl::TrackTabsUnderMouse(TMessage& message) {
    const POINT p = PointOfLParam(message.LParam);
    const int index = TabAt(p);
    // A disabled tab's page is treated like empty space: hot state is cleared, as in the branch
    // after this block.
    if (index >= 0 && Pages(index)->Enabled()) {
        TsSkinnedControl::WndProc(message);
        // A paint already due is drawn before the tabs under the mouse are.
        MSG pending;
        PeekMessage(&pending, Handle(), WM_PAINT, WM_PAINT, PM_REMOVE);
        if (Application != nullptr) Application->ProcessMessages();
        // Processing messages may have removed or disabled pages, so the index is checked again
        // before it is used.
        if (index >= PageCount() || !Pages(index)->Enabled()) return;
        if (showCloseBtns_ && Page(index)->TabType() == ttTab) {
            const RECT close = CloseButtonRect(index);
            const int shown = Pages(index) == ActivePage() ? 2 : 1;
            // Inside the close button only the close-hot tab changes. The previous close-hot tab
            // returns to rest, and hot-tab tracking waits until the mouse leaves the button.
            if (PointInside(close, p)) {
                if (hotClose_ != index) {
                    const int previous = hotClose_;
                    hotClose_ = index;
                    if (previous >= 0) RepaintTab(previous, Pages(previous) == ActivePage() ? 2 : 0);
                    RepaintTab(index, shown);
                }
                return;
            }
            // Leaving a close button clears both its hot and pressed marks, so releasing elsewhere
            // does not close the tab.
            if (hotClose_ >= 0) {
                hotClose_ = -1;
                pressedClose_ = -1;
                RepaintTab(index, shown);
            }
        }
        // Each change of hot tab fires leave for the old tab before enter for the new one. The
        // active tab is not redrawn as hot.
        if (index == hotTab_) return;
        const int previous = hotTab_;
        hotTab_ = index;
        if (previous >= 0 && previous < PageCount()) {
            if (OnTabMouseLeave) OnTabMouseLeave(this, previous);
            RepaintHotTab(previous);
        }
        if (OnTabMouseEnter) OnTabMouseEnter(this, index);
        if (Pages(index) != ActivePage()) RepaintTab(index, 1);
        return;
    }
    // Off any enabled tab, every hot and pressed mark is cleared and the last hot tab gets its
    // leave event.
    hotClose_ = -1;
    pressedClose_ = -1;
    closePressed_ = false;
    if (hotTab_ >= 0) {
        const int previous = hotTab_;
        hotTab_ = -1;
        if (OnTabMouseLeave && previous < PageCount()) OnTabMouseLeave(this, previous);
        RepaintHotTab(previous);
    }
    TsSkinnedControl::WndProc(message);
}

void TsPageControl::MouseLeave(TMessage& message) {
    pressedClose_ = -1;
    closePressed_ = false;
    const int previous = hotTab_;
    hotTab_ = -1;
    hotClose_ = -1;
    if (previous >= 0 && previous < PageCount()) {
        if (OnTabMouseLeave) OnTabMouseLeave(this, previous);
        // While a menu is dropped down, the tab is left pressed and is not repainted.
        if (droppedDownTab_ < 0) RepaintHotTab(previous);
    }
    TsSkinnedControl::WndProc(message);
}

void TsPageControl::DropDownMenu(int pageIndex) {
    TsTabSheet* page = Page(pageIndex);
    if (page == nullptr || page->TabMenu() == nullptr) return;
    droppedDownTab_ = pageIndex;
    RepaintTab(pageIndex, 2);
    RECT r = TabRectEx(pageIndex, false);
    // The menu opens at the tab's bottom-left corner, or at its top-right corner when captions are
    // rotated, changed to screen coordinates.
    POINT at = RotatedCaption() ? POINT{r.right, r.top} : POINT{r.left, r.bottom};
    at = ClientToScreen(at);
    TPopupMenu* menu = page->TabMenu();
    // The menu runs its chosen command before it returns, and that command may show a dialog:
    // the tab is let go as soon as the menu loop ends (told to the form that owns the menu), so
    // it is not drawn pressed behind the dialog.
    TWindowProcChain::Link released;
    // The hook is joined only when a parent form exists. Without one, the tab is still let go by
    // ClickTab after this returns, since ClickTab clears droppedDownTab_.
    if (TCustomForm* form = ParentForm())
        released = form->WindowProcChain().Join([this, pageIndex](TMessage& message, const TWndMethod& inherited) {
            if (message.Msg == WM_EXITMENULOOP && droppedDownTab_ == pageIndex) {
                droppedDownTab_ = -1;
                RepaintTab(pageIndex, 0);
            }
            inherited(message);
        });
    menu->SetPopupComponent(this);
    menu->Popup(at.x, at.y);
    menu->SetPopupComponent(nullptr);
}

// OnCloseBtnClick may refuse, or may choose hiding instead of freeing. The index is checked again
// because the handler may have removed pages.
void TsPageControl::CloseTab(int pageIndex) {
    bool canClose = true;
    TacCloseAction action = acaFree;
    if (OnCloseBtnClick) OnCloseBtnClick(this, pageIndex, canClose, action);
    if (!canClose || pageIndex >= PageCount()) return;
    TTabSheet* page = Pages(pageIndex);
    TTabSheet* active = ActivePage();
    {
        TsRedrawOff off(*this);
        if (action == acaFree)
            delete page;
        else
            page->SetTabVisible(false);
        // The page that was active stays so while it is still there and shown; only when the
        // closed page itself was active does its neighbour take over.
        const bool activeStays = active != page && active != nullptr && active->TabVisible();
        if (activeStays) {
            if (ActivePage() != active) SetActivePage(active);
        } else if (PageCount() > 0) {
            // Example with 5 pages, closing the active last one at index 4. Freed: 4 remain, and
            // min(4, 3) = 3 is tried. Hidden instead: the count stays 5, so index 4 is tried, and
            // FirstSelectablePage moves past its hidden tab, backward here. OnChange fires only in
            // this branch.
            const int next = FirstSelectablePage(std::min(pageIndex, PageCount() - 1));
            SetActivePage(Pages(next));
            if (OnChange) OnChange(this);
        }
    }
    SkinData().BackgroundDirty = true;
    // The tab strip changes shape, so the cache is made dirty and the whole control, frame
    // included, is redrawn at once.
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
}

// Returns true when the click is used up and the tab window must not see it. A click off any tab
// returns false. Clicks on a disabled page are swallowed unless AccessibleDisabledPages is set.
bool TsPageControl::ClickTab(TMessage& message) {
    const bool down = message.Msg == WM_LBUTTONDOWN;
    const POINT p = PointOfLParam(message.LParam);
    const int index = TabAt(p);
    if (index < 0) return false;
    TsTabSheet* page = Page(index);
    if (page == nullptr) return false;
    if (!page->Enabled() && !AccessibleDisabledPages) return true;
    switch (page->TabType()) {
        case ttButton:
            // A button tab shows pressed on the mouse going down. On release it goes back to hot
            // and runs its OnClickBtn handler. It never becomes the active page.
            if (down) {
                SkinData().SetUpdating(true);
                RepaintTab(index, 2);
                SkinData().SetUpdating(false);
            } else {
                RepaintTab(index, 1);
                if (page->OnClickBtn) page->OnClickBtn(page);
            }
            return true;
        case ttMenu:
            // DropDownMenu returns only after the menu closes. Down and up clicks alike then clear
            // the drop-down and hot marks and redraw the whole control.
            if (down) DropDownMenu(index);
            droppedDownTab_ = -1;
            hotTab_ = -1;
            RepaintTab(index, 1);
            SkinData().SetUpdating(false);
            SkinData().BackgroundDirty = true;
            RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
            return true;
        case ttTab: break;
    }
    if (showCloseBtns_ && page->UseCloseBtn()) {
        const RECT close = CloseButtonRect(index);
        // A click outside the close button behaves like a normal tab click. It is swallowed only
        // when the mouse goes down on a page that may not be selected.
        if (!PointInside(close, p)) {
            if (!down) {
                pressedClose_ = -1;
                closePressed_ = false;
            }
            return !CanChangeTo(page) && down;
        }
        if (down) {
            pressedClose_ = index;
            closePressed_ = true;
            RepaintTab(index, page == ActivePage() ? 2 : 1);
            return true;
        }
        // Only the button that went down closes its tab.
        const bool closes = closePressed_ && pressedClose_ == index;
        closePressed_ = false;
        pressedClose_ = -1;
        if (closes)
            CloseTab(index);
        else
            RepaintTab(index, page == ActivePage() ? 2 : 1);
        return true;
    }
    // Only the mouse going down can change the page, so only a refused down is swallowed.
    return down && !CanChangeTo(page);
}

// The tab window sizes each tab by its text. A visible menu tab's text is widened with spaces so
// the tab has room for its arrow. Example: a space 4 pixels wide gives (20 + 3) / 4 = 5 spaces, 20
// pixels. At 3 pixels, 22 / 3 = 7 spaces, 21 pixels. The space width is kept at least 1, so the
// division never fails.
bool TsPageControl::GiveMenuTabRoom(TMessage& message, TCITEMA& roomy, std::string& roomyText) {
    const auto* item = reinterpret_cast<const TCITEMA*>(message.LParam);
    if (item == nullptr || (item->mask & TCIF_TEXT) == 0 || item->pszText == nullptr) return false;
    const int pageIndex = PageIndexOfTab(static_cast<int>(message.WParam));
    TsTabSheet* page = pageIndex >= 0 ? Page(pageIndex) : nullptr;
    if (page == nullptr || page->TabType() != ttMenu || !page->TabVisible()) return false;
    // The window measures the text it is given; the caption drawn is the page's own.
    auto measure = NewPf32Bitmap(1, 1);
    measure->Canvas().Font().Assign(Font());
    const int space = std::max<int>(measure->Canvas().TextExtent(" ").cx, 1);
    roomyText =
        std::string(item->pszText) + std::string(static_cast<size_t>((kMenuArrowRoom + space - 1) / space), ' ');
    // roomy and roomyText belong to the caller, WndProc, so the padded copy outlives the message
    // as it goes on to the tab window.
    roomy = *item;
    roomy.pszText = roomyText.data();
    message.LParam = reinterpret_cast<LPARAM>(&roomy);
    return true;
}

bool TsPageControl::PageChangeAnimated() const {
    TsSkinManager* manager = SkinData().GetSkinManager();
    // Page-change animation never runs at design time.
    return manager != nullptr && manager->AnimEffects.PageChange.Active && (ComponentState() & csDesigning) == 0;
}

// Animates a page change. On TCN_SELCHANGING the current look is covered with a snapshot and
// redraw is turned off before the change is asked for. When the change is refused (Result 1), or
// nothing was covered, redraw is turned back on and any cover fades out at once. On TCN_SELCHANGE
// the cover fades with the skin's time and mode, and the new page is redrawn.
void TsPageControl::SelectionNotify(TMessage& message) {
    const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
    const UINT code = header != nullptr ? header->code : 0;
    if (code == TCN_SELCHANGING) {
        // The present look is frozen under a cover while the page changes beneath it.
        if (PageChangeAnimated() && Showing()) {
            CoverControlWithSnapshot(*this);
            pageChangeCovered_ = true;
            SendMessage(Handle(), WM_SETREDRAW, 0, 0);
        }
        TsSkinnedControl::WndProc(message);
        if (message.Result == 1 || !pageChangeCovered_) {
            const LRESULT refused = message.Result;
            SendMessage(Handle(), WM_SETREDRAW, 1, 0);
            // Nothing changed: the cover goes at once.
            if (pageChangeCovered_) AnimateControlChange(*this, 0, 255, atFading);
            pageChangeCovered_ = false;
            // A synthetic mouse move refreshes the hot tab after the refused change.
            Perform(WM_MOUSEMOVE, 0, 0);
            message.Result = refused;
        }
        return;
    }
    TsSkinnedControl::WndProc(message);
    if (code != TCN_SELCHANGE || !pageChangeCovered_) return;
    pageChangeCovered_ = false;
    const TacFormAnimation& effect = SkinData().GetSkinManager()->AnimEffects.PageChange;
    AnimateControlChange(*this, effect.Time, 255, effect.Mode);
    if (TTabSheet* page = ActivePage(); page != nullptr && page->HandleAllocated())
        RedrawWindow(page->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Works out which shown tab the key moves to and asks CanChangeTo about that page. Keys that do
// not change tab are allowed. Example with 4 tabs: Ctrl+Tab on tab 3 gives (3 + 1) % 4 = 0, and
// Ctrl+Shift+Tab on tab 0 gives (0 + 3) % 4 = 3. Arrows stop at the ends.
bool TsPageControl::KeyAllowed(WPARAM key) {
    TTabSheet* active = ActivePage();
    const int count = VisibleTabCount();
    if (active == nullptr || count == 0 || !active->TabVisible()) return true;
    // The shown tab the platform moves to for the key, as it counts them.
    const int from = active->TabIndex();
    int to = from;
    switch (key) {
        case VK_LEFT:
        case VK_UP: to = std::max(0, from - 1); break;
        case VK_RIGHT:
        case VK_DOWN: to = std::min(count - 1, from + 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = count - 1; break;
        case VK_TAB:
            if ((KeyboardShiftState() & ssCtrl) == 0) return true;
            to = (from + ((KeyboardShiftState() & ssShift) != 0 ? count - 1 : 1)) % count;
            break;
        default: return true;
    }
    if (to == from) return true;
    const int pageIndex = PageIndexOfTab(to);
    return pageIndex >= 0 && CanChangeTo(Page(pageIndex));
}

// ----- messages -----

bool TsPageControl::SkinCommand(TMessage& message) {
    TsCommonData& data = SkinData();
    const bool own = IsOwnManagerCommand(message, data);
    switch (SkinCommandOf(message.WParam)) {
        case scSkinLoaded:
            if (!own) return false;
            {
                TMessage copy = message;
                // Children get a copy, so their replies leave this message's fields as they are.
                BroadcastToControls(*this, copy);
            }
            SharedControlMessageHandler(message, &data);
            UpdateCloseButtonMetrics();
            UpdateUpDown();
            data.BackgroundDirty = true;
            // The tab window measures its tabs again in the skin's fonts.
            if (HandleAllocated() && (ComponentState() & csLoading) == 0) Perform(WM_SIZE, 0, 0);
            if (HandleAllocated() && Showing()) RedrawControlNow(*this);
            return true;
        case scRefreshFromSkin:
            if (own) RefreshFromSkin(message);
            {
                TMessage copy = message;
                BroadcastToControls(*this, copy);
            }
            return true;
        case scSkinRemoved:
            if (!own) return false;
            SharedControlMessageHandler(message, &data);
            UpdateUpDown();
            UpdateCloseButtonMetrics();
            {
                TMessage copy = message;
                BroadcastToControls(*this, copy);
            }
            if (HandleAllocated() && Showing()) RedrawControlNow(*this);
            return true;
        case scResumePainting:
            // A paint asked to wait (its parent was still dirty) must be made up for: nothing
            // else redraws the control.
            if (data.PaintSuspended) {
                data.SetUpdating(false);
                if (HandleAllocated())
                    RedrawWindow(Handle(), nullptr, nullptr,
                                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
                if (ActivePage() != nullptr) ActivePage()->Perform(SkinCommandMessage, message.WParam, message.LParam);
            }
            // False lets the base resume painting as well.
            return false;
        case scUpdateEnds:
            // What changed while the update ran shows now, the pages' children included.
            if (!data.PaintSuspended && HandleAllocated()) {
                RedrawWindow(Handle(), nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
                if (ActivePage() != nullptr) ActivePage()->Perform(SkinCommandMessage, message.WParam, message.LParam);
                RefreshChildControls(*this);
            }
            return false;
        case scGraphicMouseLeave: {
            // A leave from a windowless child is handled as the mouse leaving the control.
            TMessage leave{WM_MOUSELEAVE, 0, 0, 0};
            MouseLeave(leave);
            return true;
        }
        case scIsSkinned: message.Result = 1; return true;
        case scMustPaintingWait: message.Result = data.PaintSuspended ? 1 : 0; return true;
        case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return true;
        // The control's own background is always the whole cache at 0,0, rebuilt first when stale.
        // The caller works out its offset.
        case scGetBackground: {
            auto* request = reinterpret_cast<TsBackgroundRequest*>(message.LParam);
            if (request == nullptr || !data.IsSkinned()) return false;
            if (data.BackgroundDirty || data.CacheBitmap == nullptr) PrepareCache();
            if (data.CacheBitmap == nullptr) return false;
            request->Kind = 2;
            request->Bmp = data.CacheBitmap.get();
            request->X = 0;
            request->Y = 0;
            message.Result = 1;
            return true;
        }
        default: return false;
    }
}

// Refreshes the skin data, close-button metrics, active page and arrows, then forwards the same
// message to the arrows so they refresh too.
void TsPageControl::RefreshFromSkin(TMessage& message) {
    TsCommonData& data = SkinData();
    SharedControlMessageHandler(message, &data);
    UpdateCloseButtonMetrics();
    data.BackgroundDirty = true;
    if (HandleAllocated() && Showing() && (ComponentState() & csLoading) == 0) RedrawControlNow(*this);
    if (ActivePage() != nullptr) RequestControlAdapter(ActivePage());
    UpdateUpDown();
    if (upDown_ != nullptr) SendMessage(upDown_->Handle(), message.Msg, message.WParam, message.LParam);
}

// Prints the scroll arrows into dc. Their screen position is changed to client coordinates, and
// the viewport origin is shifted so they paint at their place and then set back. The arrows get
// WM_PAINT with the DC in WParam, which common controls accept as a DC to paint on.
void TsPageControl::PrintUpDown(HDC dc) {
    if (upDown_ == nullptr || dc == nullptr || !IsWindowVisible(upDown_->Handle())) return;
    RECT arrows{};
    GetWindowRect(upDown_->Handle(), &arrows);
    const POINT origin = ScreenToClient(POINT{arrows.left, arrows.top});
    POINT previous{};
    OffsetViewportOrgEx(dc, origin.x, origin.y, &previous);
    SendMessage(upDown_->Handle(), WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    SetViewportOrgEx(dc, previous.x, previous.y, nullptr);
}

bool TsPageControl::ShowTabHint(TMessage& message) {
    auto* info = reinterpret_cast<THintInfo*>(message.LParam);
    if (info == nullptr) return false;
    const int pageIndex = TabAt(info->CursorPos);
    if (pageIndex < 0) return false;
    // The hint is placed half a cursor's size below and right of the pointer, in screen
    // coordinates.
    const POINT cursorHalf{GetSystemMetrics(SM_CXCURSOR) / 2, GetSystemMetrics(SM_CYCURSOR) / 2};
    info->HintStr = Pages(pageIndex)->Hint();
    info->HintPos = ClientToScreen(POINT{info->CursorPos.x + cursorHalf.x, info->CursorPos.y + cursorHalf.y});
    message.Result = 0;
    return true;
}

void TsPageControl::AfterStandardProcessing(TMessage& message) {
    switch (message.Msg) {
        case TCM_SETIMAGELIST:
            // The tabs are measured again with room for their images.
            if (HandleAllocated()) Perform(WM_SIZE, 0, 0);
            break;
        case WM_LBUTTONDBLCLK:
            // After a double click, a hot button-style tab is shown pressed.
            if (hotTab_ >= 0 && hotTab_ < PageCount() && (Style() != tsTabs || IsButtonTab(hotTab_)))
                RepaintTab(hotTab_, 2);
            break;
        case CM_DIALOGCHAR:
            // An accelerator may have changed the page.
            SkinData().BackgroundDirty = true;
            if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
            RefreshChildControls(*this);
            break;
        case CM_CONTROLLISTCHANGE:
        case WM_PARENTNOTIFY:
            // Third-party children are adapted only when the number of pages changed since the
            // last request, and only under the manager's third-party rule.
            if (PageCount() != pagesAtAdapterRequest_) {
                pagesAtAdapterRequest_ = PageCount();
                TsSkinManager* manager = SkinData().GetSkinManager();
                if (manager != nullptr && (manager->SkinningRules & (1u << srThirdParty)) != 0)
                    RequestControlAdapter(this);
            }
            break;
        default: break;
    }
}

void TsPageControl::PaintMessage(TMessage& message) {
    PAINTSTRUCT ps;
    // A DC passed in WParam, as in a print, is used as is. Otherwise BeginPaint supplies one and
    // EndPaint is paired with it.
    HDC dc = message.WParam != 0 ? reinterpret_cast<HDC>(message.WParam) : BeginPaint(Handle(), &ps);
    if (!SkinData().IsSkinned())
        PaintUnskinned(dc);
    else if (SkinData().NeedsSkinPainting() && !SkinPaintingSuspended())
        PaintSkinned(dc);
    if (message.WParam == 0) EndPaint(Handle(), &ps);
    message.Result = 0;
}

// Paints only the frame around the active page. The strip, the page and the active tab are clipped
// out of a window DC before drawing. The caller must make sure an active page exists.
void TsPageControl::PaintFrameAroundActivePage() {
    pagecontrol::TabWindowDC window(Handle());
    HDC dc = window.Handle();
    const RECT strip = TabStripRect();
    const RECT page = ActivePage()->BoundsRect();
    const RECT tab = TabRectEx(ActivePageIndex(), true);
    for (const RECT& r : {strip, page, tab}) ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    const RECT all{0, 0, Width(), Height()};
    PaintChildControls(*this, SkinData(), all, all, dc, true, 0, 0);
}

void TsPageControl::NonClientPaintSkinned(TMessage& message) {
    if (SkinPaintingSuspended()) return;
    TsCommonData& data = SkinData();
    // A dropped-down tab keeps non-client painting going even when the skin data does not ask for
    // it.
    if (!data.NeedsSkinPainting() && droppedDownTab_ < 0) return;
    if (ActivePage() != nullptr && !data.PaintSuspended) PaintFrameAroundActivePage();
    if (upDown_ != nullptr)
        RedrawWindow(upDown_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    message.Result = 0;
    TsSkinnedControl::WndProc(message);
}

void TsPageControl::PlainMessage(TMessage& message) {
    // Without skin, a visible control is painted through PaintMessage, which draws the unskinned
    // face.
    if (message.Msg == WM_PAINT && (Visible() || (ComponentState() & csDesigning) != 0)) {
        PaintMessage(message);
        return;
    }
    TsSkinnedControl::WndProc(message);
    switch (message.Msg) {
        case WM_CREATE:
        case TCM_SETIMAGELIST:
            // The tabs make room for their close buttons with or without skin.
            UpdateCloseButtonMetrics();
            break;
        case TCM_SETCURSEL:
            if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
            break;
        default: break;
    }
}

// A client that is already docked on one of this control's pages only moves its page to the end.
// Otherwise a new sheet takes the client. newDockSheet_ points at it while DoAddDockClient runs. A
// failure deletes the sheet and rethrows.
void TsPageControl::DockClientIntoPage(TMessage& message) {
    message.Result = 0;
    auto* source = reinterpret_cast<TDragDockObject*>(message.WParam);
    TControl* client = source != nullptr ? source->Control() : nullptr;
    if (client == nullptr) return;
    // Docked again: its page only moves to the end.
    if (auto* page = dynamic_cast<TTabSheet*>(client->Parent()); page != nullptr && page->PageControl() == this) {
        page->SetPageIndex(PageCount() - 1);
        return;
    }
    auto* sheet = new TsTabSheet(this);
    const ScopedAssign<TsTabSheet*> docking(newDockSheet_, sheet);
    try {
        if (auto* form = dynamic_cast<TCustomForm*>(client)) sheet->SetCaption(form->Caption());
        sheet->SetPageControl(this);
        DoAddDockClient(client, source->DockRect);
    } catch (...) {
        delete sheet;
        throw;
    }
    // The new tab is shown, and its page selected, only when the client is visible. The client
    // then fills its page.
    sheet->SetTabVisible(client->Visible());
    if (client->Visible()) SetActivePage(sheet);
    client->SetAlign(alClient);
}

void TsPageControl::DoAddDockClient(TControl* client, const RECT& rect) {
    // Outside DockClientIntoPage no sheet is waiting, and docking goes to the base.
    if (newDockSheet_ == nullptr) return TsSkinnedControl::DoAddDockClient(client, rect);
    client->SetParent(newDockSheet_);
}

// Handling order: skin commands, menu-tab widening, then mouse and keys outside design time. Next
// come hints, docking and selection notifications, then the unskinned path, and finally the
// skinned painting and the shared handler before the base. Any step that handles a message returns
// at once.
void TsPageControl::WndProc(TMessage& message) {
    if (message.Msg == SkinCommandMessage && SkinCommand(message)) return;
    TCITEMA roomy;
    std::string roomyText;
    // roomy and roomyText are declared here so the padded text stays alive until the base has
    // handled the message.
    if (message.Msg == TCM_INSERTITEMA || message.Msg == TCM_SETITEMA) GiveMenuTabRoom(message, roomy, roomyText);
    const bool designing = (ComponentState() & csDesigning) != 0;
    if (!designing) {
        switch (message.Msg) {
            case WM_MOUSEMOVE: TrackTabsUnderMouse(message); return;
            case WM_MOUSELEAVE:
            case CM_MOUSELEAVE: MouseLeave(message); return;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
                // Clicks on a disabled control are swallowed, as are clicks ClickTab used up.
                if (!Enabled() || ClickTab(message)) return;
                break;
            case WM_KEYDOWN:
                if (!KeyAllowed(message.WParam)) return;
                break;
            case CM_DIALOGKEY:
                // Ctrl+Tab asks about the page FindNextPage would choose, and Result 1 stops the
                // move when CanChangeTo refuses it.
                if (message.WParam == VK_TAB && (KeyboardShiftState() & ssCtrl) && ActivePage() != nullptr) {
                    TTabSheet* next = FindNextPage(ActivePage(), (KeyboardShiftState() & ssShift) == 0, true);
                    if (next != nullptr && !CanChangeTo(dynamic_cast<TsTabSheet*>(next))) {
                        message.Result = 1;
                        return;
                    }
                }
                break;
            default: break;
        }
    }
    if (message.Msg == CM_HINTSHOW && ShowTabHint(message)) return;
    if (message.Msg == CM_DOCKCLIENT) {
        DockClientIntoPage(message);
        return;
    }
    TsCommonData& data = SkinData();
    if (message.Msg == CN_NOTIFY && data.IsSkinned()) {
        SelectionNotify(message);
        return;
    }
    if (!data.IsSkinned()) {
        PlainMessage(message);
        return;
    }
    // A control that cannot paint yet skips all skinned handling.
    if (!ControlCanPaint(this)) {
        TsSkinnedControl::WndProc(message);
        return;
    }
    switch (message.Msg) {
        case WM_PAINT:
            if (!Visible() && !designing) break;
            PaintMessage(message);
            return;
        case WM_ERASEBKGND:
            // A see-through face is drawn by the paint, over what lies behind; the erase has a plain one.
            if (!data.PaintSuspended && !SkinPaintingSuspended() && (data.StateFlags & sfPlainBackground) != 0)
                PaintSkinned(reinterpret_cast<HDC>(message.WParam));
            message.Result = 1;
            return;
        case WM_PRINT:
            UpdateUpDown();
            // A print always draws a freshly built cache, then the arrows on top of it.
            data.SetUpdating(false);
            data.BackgroundDirty = true;
            PaintSkinned(reinterpret_cast<HDC>(message.WParam));
            PrintUpDown(reinterpret_cast<HDC>(message.WParam));
            return;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            data.BackgroundDirty = true;
            TsSkinnedControl::WndProc(message);
            // The focus frame is drawn on the active tab, so that tab is redrawn when focus comes
            // or goes.
            if (ActivePage() != nullptr) RepaintTab(ActivePageIndex(), 2);
            return;
        case WM_STYLECHANGING:
        case WM_STYLECHANGED:
            if ((ComponentState() & csLoading) == 0) data.BackgroundDirty = true;
            break;
        case WM_SIZE:
        case WM_HSCROLL:
        case TCM_SETCURSEL:
        case TCM_INSERTITEM:
        case TCM_DELETEITEM:
        case CM_ENABLEDCHANGED:
        // Each of these messages can change the tabs, their size or their look, so the cache is
        // marked stale and the base still handles the message.
        case CM_FONTCHANGED: data.BackgroundDirty = true; break;
        default: break;
    }
    // When the arrows window is destroyed, its adapter is released before anything can use it.
    if (message.Msg == WM_PARENTNOTIFY && LOWORD(message.WParam) == WM_DESTROY && upDown_ != nullptr &&
        reinterpret_cast<HWND>(message.LParam) == upDown_->Handle())
        ReleaseAdapter(upDown_);
    if (SharedControlMessageHandler(message, &data)) return;
    if (message.Msg == WM_NCPAINT) {
        NonClientPaintSkinned(message);
        return;
    }
    TsSkinnedControl::WndProc(message);
    if (message.Msg == WM_CREATE || message.Msg == TCM_SETIMAGELIST) UpdateCloseButtonMetrics();
    AfterStandardProcessing(message);
    // These messages can create, move or remove the arrows, so their adapter is checked again
    // afterwards.
    switch (message.Msg) {
        case WM_CREATE:
        case WM_SIZE:
        case WM_PARENTNOTIFY:
        case TCM_SETIMAGELIST:
        case TCM_INSERTITEM:
        case TCM_DELETEITEM:
        case WM_STYLECHANGED: UpdateUpDown(); break;
        default: break;
    }
}

}  // namespace parch
