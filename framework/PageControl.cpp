/*
 * Wraps the native tab window class in three layers. TCustomTabControl keeps the tab captions, the
 * selection, the image list and the style flags in fields, and copies them into the window
 * whenever it is created, so they survive a window recreate. TTabControl fills the captions from a
 * string list. TPageControl derives one tab per sheet whose tab is visible, and keeps activePage_,
 * the shown sheet, in step with the selected tab. Sheets join and leave a page control only
 * through SetParent and their destructor, which call back into InsertPage and RemovePage.
 */
#include "framework/PageControl.h"

#include <algorithm>

#include "framework/ControlInternals.h"
#include "framework/PropertyText.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Rects.h"
#include "platform/win/CommonControls.h"
#include "platform/win/TabControlClass.h"
#include "platform/win/WinApi.h"

namespace parch {

namespace pagecontrol {

// Sends the control's font to its window, if it has one. The last argument 1 asks the window to
// redraw.
void SendFont(TWinControl& control) {
    if (control.HandleAllocated())
        SendMessage(control.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(control.Font().Handle()), 1);
}

}  // namespace pagecontrol

// Works the row out from where the tab lies. With tpBottom, rowCount 2, tabsArea.top 100 and h 20:
// a tab whose bottom is 120 gives 2 - (130 - 100) / 20 + 1 = 2, and one whose bottom is 140 gives
// 1. With tpTop, a bottom of 20 gives (10 + 20) / 20 = 1.
int TabRowFromRect(TTabPosition position, int rowCount, const RECT& tab, const RECT& tabsArea) {
    if (rowCount < 2 || IsRectEmpty(tab)) return 1;
    const int w = tab.right - tab.left;
    const int h = tab.bottom - tab.top;
    int row = 1;
    switch (position) {
        case tpTop: row = (h / 2 + tab.bottom) / h; break;
        case tpLeft: row = (w / 2 + tab.right) / w; break;
        case tpRight: row = rowCount - (tab.right + w / 2 - tabsArea.left) / w + 1; break;
        case tpBottom: row = rowCount - (tab.bottom + h / 2 - tabsArea.top) / h + 1; break;
    }
    // Keeps the result within 1..rowCount when a rectangle lies off the expected grid.
    return std::clamp(row, 1, rowCount);
}

// ---- TCustomTabControl

TCustomTabControl::TCustomTabControl(TComponent* owner)
    : TWinControl(owner), images_(*this, [this] { ImageListChange(); }), canvas_(std::make_unique<TCanvas>()) {
    SetControlStyle(csDoubleClicks | csOpaque);
    SetTabStop(true);
    SetColor(clBtnFace);
    SetParentColor(false);
    // Sets the default size of 289 by 193 before any window exists.
    StoreBounds(0, 0, 289, 193);
}

// Defaulted in the source file, where TCanvas is a complete type for the unique_ptr.
TCustomTabControl::~TCustomTabControl() = default;

void TCustomTabControl::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, "SysTabControl32");
    params.Style |= WS_CLIPCHILDREN;
    // Both tables are indexed by enum value, so their order must match TTabPosition (top, bottom,
    // left, right) and TTabStyle (tabs, buttons, flat buttons).
    static constexpr DWORD kPosition[] = {0, TCS_BOTTOM, TCS_VERTICAL, TCS_VERTICAL | TCS_RIGHT};
    static constexpr DWORD kStyle[] = {TCS_TABS, TCS_BUTTONS, TCS_BUTTONS | TCS_FLATBUTTONS};
    params.Style |= kPosition[static_cast<int>(tabPosition_)] | kStyle[static_cast<int>(style_)];
    if (multiLine_) params.Style |= TCS_MULTILINE;
    if (hotTrack_) params.Style |= TCS_HOTTRACK;
    // Owner draw makes the window send draw-item messages, which reach DrawItemMessage as
    // CN_DRAWITEM.
    if (ownerDraw_) params.Style |= TCS_OWNERDRAWFIXED;
}

// Copies the field state into the new window in this order: font, image list, fixed tab size, then
// the tabs and the saved selection, then a realign so the children fit the new display area.
void TCustomTabControl::CreateWnd() {
    TWinControl::CreateWnd();
    pagecontrol::SendFont(*this);
    SendMessage(Handle(), TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_.Handle()));
    ApplyTabSize();
    SendTabsToWindow();
    Realign();
}

void TCustomTabControl::DestroyWnd() {
    // Reads the selection back from the window before it goes, so TabIndex keeps answering and the
    // next CreateWnd restores it.
    if (HandleAllocated()) savedTabIndex_ = TabIndex();
    TWinControl::DestroyWnd();
}

// Reads the window's selection while there is one, and the saved index otherwise.
int TCustomTabControl::TabIndex() {
    if (!HandleAllocated()) return savedTabIndex_;
    return static_cast<int>(SendMessage(Handle(), TCM_GETCURSEL, 0, 0));
}

void TCustomTabControl::SetTabIndex(int value) {
    // Any index outside -1..TabCount()-1 becomes -1. With 3 tabs, 5 gives -1, i.e. no selection.
    if (value < -1 || value >= TabCount()) value = -1;
    savedTabIndex_ = value;
    if (HandleAllocated()) SendMessage(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(value), 0);
}

// Replaces every caption. The old selection is kept when it still names a tab: index 4 with 3 new
// captions becomes -1. OnChanging and OnChange are not raised.
void TCustomTabControl::SetTabs(std::vector<std::string> captions) {
    // Read before tabs_ is replaced, because TabIndex may ask the window, which still holds the
    // old tabs.
    int index = TabIndex();
    tabs_ = std::move(captions);
    savedTabIndex_ = index < TabCount() ? index : -1;
    if (HandleAllocated()) {
        SendTabsToWindow();
        Realign();
    }
}

void TCustomTabControl::SetTabCaption(int index, const std::string& caption) {
    if (index < 0 || index >= TabCount()) return;
    tabs_[static_cast<std::size_t>(index)] = caption;
    if (!HandleAllocated()) return;
    TCITEMA item;
    item.mask = TCIF_TEXT;
    // The item points into tabs_ itself, so the string must not be resized or moved while the
    // message is handled.
    item.pszText = tabs_[static_cast<std::size_t>(index)].data();
    SendMessage(Handle(), TCM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    // A new caption can change the tab's width and the number of rows, and so the display area.
    Realign();
}

// Needs a window. It rebuilds the tabs from scratch, takes each image through the virtual
// GetImageIndex, and then restores savedTabIndex_ only if it is still in range.
void TCustomTabControl::SendTabsToWindow() {
    HWND hwnd = Handle();
    SendMessage(hwnd, TCM_DELETEALLITEMS, 0, 0);
    for (int i = 0; i < TabCount(); ++i) {
        TCITEMA item;
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.pszText = tabs_[static_cast<std::size_t>(i)].data();
        item.iImage = GetImageIndex(i);
        SendMessage(hwnd, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    if (savedTabIndex_ >= 0 && savedTabIndex_ < TabCount())
        SendMessage(hwnd, TCM_SETCURSEL, static_cast<WPARAM>(savedTabIndex_), 0);
}

// Changes only each tab's image, leaving its text and the selection alone.
void TCustomTabControl::UpdateTabImages() {
    if (!HandleAllocated()) return;
    for (int i = 0; i < TabCount(); ++i) {
        TCITEMA item;
        item.mask = TCIF_IMAGE;
        item.iImage = GetImageIndex(i);
        SendMessage(Handle(), TCM_SETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
}

// By default tab i shows image i, unless OnGetImageIndex rewrites imageIndex.
int TCustomTabControl::GetImageIndex(int tabIndex) {
    int imageIndex = tabIndex;
    if (OnGetImageIndex) OnGetImageIndex(this, tabIndex, imageIndex);
    return imageIndex;
}

void TCustomTabControl::SetImages(TCustomImageList* images) {
    // The window is told only when the slot reports a change.
    if (images_.Set(images)) ImageListChange();
}

// Called by the slot and by Notification. It hands the window the current list handle and re-reads
// every tab's image, then realigns because image size can change tab height.
void TCustomTabControl::ImageListChange() {
    if (!HandleAllocated()) return;
    SendMessage(Handle(), TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_.Handle()));
    UpdateTabImages();
    Realign();
}

void TCustomTabControl::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    // A freed list left its link already; the window must not keep drawing from it.
    if (operation == TOperation::opRemove && !images_.List() && HandleAllocated() &&
        SendMessage(Handle(), TCM_GETIMAGELIST, 0, 0))
        ImageListChange();
}

// The width goes in the low word and the height in the high word. The setters clamp both to
// 0..0x7FFF so they fit.
void TCustomTabControl::ApplyTabSize() {
    if (HandleAllocated())
        SendMessage(Handle(), TCM_SETITEMSIZE, 0,
                    MAKELONG(static_cast<WORD>(tabWidth_), static_cast<WORD>(tabHeight_)));
}

// Position, style, multi-line, hot tracking and owner draw are creation styles read in
// CreateParams, so each setter recreates the window, and only when the value actually changes.
void TCustomTabControl::SetTabPosition(TTabPosition value) {
    if (value == tabPosition_) return;
    tabPosition_ = value;
    RecreateWnd();
}

void TCustomTabControl::SetStyle(TTabStyle value) {
    if (value == style_) return;
    style_ = value;
    RecreateWnd();
}

void TCustomTabControl::SetMultiLine(bool value) {
    if (value == multiLine_) return;
    multiLine_ = value;
    RecreateWnd();
}

void TCustomTabControl::SetHotTrack(bool value) {
    if (value == hotTrack_) return;
    hotTrack_ = value;
    RecreateWnd();
}

void TCustomTabControl::SetOwnerDraw(bool value) {
    if (value == ownerDraw_) return;
    ownerDraw_ = value;
    RecreateWnd();
}

void TCustomTabControl::SetTabHeight(int value) {
    // There is no equality check, so every call re-sends the size and realigns.
    tabHeight_ = std::clamp(value, 0, 0x7FFF);
    ApplyTabSize();
    if (HandleAllocated()) Realign();
}

void TCustomTabControl::SetTabWidth(int value) {
    tabWidth_ = std::clamp(value, 0, 0x7FFF);
    ApplyTabSize();
    if (HandleAllocated()) Realign();
}

// Returns an empty rectangle both for an index outside the tabs and for a window that reports
// failure.
RECT TCustomTabControl::TabRect(int index) {
    RECT r{};
    if (index < 0 || index >= TabCount()) return r;
    if (!SendMessage(Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
        return RECT{};
    return r;
}

int TCustomTabControl::RowCount() {
    return static_cast<int>(SendMessage(Handle(), TCM_GETROWCOUNT, 0, 0));
}

// The client rectangle shrunk by the window to the area left under the tabs. Without a window it
// is the whole client rectangle.
RECT TCustomTabControl::DisplayRect() {
    RECT r = TWinControl::ClientRect();
    if (HandleAllocated()) SendMessage(Handle(), TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r;
}

// Example with tpTop: a client of 0..193 high and a display top of 46 gives a strip of 0..46 at
// the top. The tab's rectangle is then read against that strip.
int TCustomTabControl::TabRow(int index) {
    const RECT client = TWinControl::ClientRect();
    const RECT display = DisplayRect();
    // The strip: the part of the client area on the tabs' side of the display area.
    RECT strip = client;
    switch (tabPosition_) {
        case tpTop: strip.bottom = display.top; break;
        case tpBottom: strip.top = display.bottom; break;
        case tpLeft: strip.right = display.left; break;
        case tpRight: strip.left = display.right; break;
    }
    return TabRowFromRect(tabPosition_, RowCount(), TabRect(index), strip);
}

// Children are aligned inside the display area, so alClient sheets fill the space beside the tabs
// rather than covering them.
void TCustomTabControl::AdjustClientRect(RECT& rect) {
    TWinControl::AdjustClientRect(rect);
    if (HandleAllocated()) SendMessage(Handle(), TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&rect));
}

bool TCustomTabControl::CanChange() {
    // A change is allowed unless OnChanging sets allowChange to false.
    bool allowChange = true;
    if (OnChanging) OnChanging(this, allowChange);
    return allowChange;
}

void TCustomTabControl::Change() {
    if (OnChange) OnChange(this);
}

// Without OnDrawTab, it fills the tab with the canvas brush, which DrawItemMessage has set to the
// control's color.
void TCustomTabControl::DrawTab(int tabIndex, const RECT& rect, bool active) {
    if (OnDrawTab) {
        OnDrawTab(this, tabIndex, rect, active);
        return;
    }
    canvas_->FillRect(rect);
}

// Runs when the window asks for a tab to be drawn. The device context is saved and restored around
// the canvas work so the window gets it back in its own state, and Result 1 reports the item as
// drawn.
void TCustomTabControl::DrawItemMessage(TMessage& message) {
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
    const int saved = SaveDC(item.hDC);
    PaintOnCanvas(*canvas_, item.hDC, Font(), [&] {
        canvas_->Brush().SetColor(Color());
        DrawTab(static_cast<int>(item.itemID), item.rcItem, (item.itemState & ODS_SELECTED) != 0);
    });
    RestoreDC(item.hDC, saved);
    message.Result = 1;
}

void TCustomTabControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CN_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
            // A nonzero result to TCN_SELCHANGING makes the window keep the current tab.
            // TCN_SELCHANGE arrives after the selection has moved.
            if (header && header->code == TCN_SELCHANGING)
                message.Result = CanChange() ? 0 : 1;
            else if (header && header->code == TCN_SELCHANGE)
                Change();
            // Notifications are handled here in full and never reach the base class.
            return;
        }
        case CN_DRAWITEM: DrawItemMessage(message); return;
        case CM_FONTCHANGED:
            // The font goes to the window before the base class handles the change, and the
            // realign comes after, since new tab sizes move the display area.
            pagecontrol::SendFont(*this);
            TWinControl::Dispatch(message);
            Realign();
            return;
        case WM_SIZE:
            // A size change reflows the tab rows, so children are realigned after the base class
            // has resized.
            TWinControl::Dispatch(message);
            Realign();
            return;
        default: TWinControl::Dispatch(message);
    }
}

// Each known name goes to its setter, which runs its own checks and recreates the window where
// needed. Unknown names fall through to TWinControl.
void TCustomTabControl::SetPropertyText(const std::string& name, const std::string& value) {
    if (SameText(name, "TabIndex")) return SetTabIndex(PropertyInt(name, value));
    if (SameText(name, "MultiLine")) return SetMultiLine(PropertyBool(name, value));
    if (SameText(name, "HotTrack")) return SetHotTrack(PropertyBool(name, value));
    if (SameText(name, "OwnerDraw")) return SetOwnerDraw(PropertyBool(name, value));
    if (SameText(name, "TabHeight")) return SetTabHeight(PropertyInt(name, value));
    if (SameText(name, "TabWidth")) return SetTabWidth(PropertyInt(name, value));
    if (SameText(name, "TabPosition"))
        return SetTabPosition(PropertyEnum<TTabPosition>(
            name, value, {{"tpTop", tpTop}, {"tpBottom", tpBottom}, {"tpLeft", tpLeft}, {"tpRight", tpRight}}));
    if (SameText(name, "Style"))
        return SetStyle(PropertyEnum<TTabStyle>(
            name, value, {{"tsTabs", tsTabs}, {"tsButtons", tsButtons}, {"tsFlatButtons", tsFlatButtons}}));
    TWinControl::SetPropertyText(name, value);
}

void TCustomTabControl::SetEvent(const std::string& name, const std::any& handler) {
    if (SameText(name, "OnChange")) return AssignEvent(OnChange, name, handler);
    if (SameText(name, "OnChanging")) return AssignEvent(OnChanging, name, handler);
    if (SameText(name, "OnDrawTab")) return AssignEvent(OnDrawTab, name, handler);
    if (SameText(name, "OnGetImageIndex")) return AssignEvent(OnGetImageIndex, name, handler);
    TWinControl::SetEvent(name, handler);
}

// ---- TTabControl

TTabControl::TTabControl(TComponent* owner) : TCustomTabControl(owner), tabList_(std::make_unique<TStringList>()) {
    // Any change to the string list rebuilds all tabs from its lines in order, through SetTabs.
    tabList_->OnChange = [this](TObject*) {
        std::vector<std::string> captions;
        for (int i = 0; i < tabList_->Count(); ++i) captions.push_back(tabList_->Strings(i));
        SetTabs(std::move(captions));
    };
}

TTabControl::~TTabControl() {
    // Detaches the handler before tabList_ is destroyed after this body, so the list cannot call
    // back into the control while it is being torn down.
    tabList_->OnChange = nullptr;
}

void TTabControl::SetPropertyText(const std::string& name, const std::string& value) {
    // Tab texts set as a whole reach the tabs through the list's OnChange handler.
    if (SameText(name, "Tabs.Text")) return tabList_->SetText(value);
    TCustomTabControl::SetPropertyText(name, value);
}

// ---- TTabSheet

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
    SetControlStyle(csAcceptsControls | csClickEvents | csDoubleClicks | csSetCaption);
    SetAlign(alClient);
    // Hidden at first; the page control shows only its active sheet.
    SetVisible(false);
    SetColor(clBtnFace);
    SetParentColor(true);
}

TTabSheet::~TTabSheet() {
    // Removes the sheet from its page control so pages_ and activePage_ hold no pointer to a
    // destroyed sheet.
    if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) {
    SetParent(pageControl);
}

// A sheet leaves its old page control before the parent changes and joins the new one after.
// Moving it to the same page control keeps its place. A parent that is not a page control takes it
// out of any.
void TTabSheet::SetParent(TWinControl* parent) {
    auto* pageControl = dynamic_cast<TPageControl*>(parent);
    if (pageControl_ && pageControl_ != pageControl) pageControl_->RemovePage(this);
    TWinControl::SetParent(parent);
    if (pageControl && pageControl_ != pageControl) pageControl->InsertPage(this);
}

int TTabSheet::PageIndex() const {
    if (!pageControl_) return -1;
    const auto& pages = pageControl_->pages_;
    // The slot in pages_, counting pages with hidden tabs too.
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int value) {
    if (pageControl_) pageControl_->MovePage(this, value);
}

// Counts only the shown tabs before this sheet. For pages A (shown), B (hidden), C (shown), C
// gives 1 and B gives -1.
int TTabSheet::TabIndex() const {
    if (!pageControl_ || !tabVisible_) return -1;
    int index = 0;
    for (TTabSheet* page : pageControl_->pages_) {
        if (page == this) return index;
        if (page->tabVisible_) ++index;
    }
    return -1;
}

void TTabSheet::SetTabVisible(bool value) {
    if (value == tabVisible_) return;
    tabVisible_ = value;
    // The tabs are rebuilt, because hiding a tab shifts the positions of every later tab.
    if (pageControl_) pageControl_->PagesChanged();
}

void TTabSheet::SetImageIndex(int value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    if (pageControl_) pageControl_->UpdateTabImages();
}

void TTabSheet::SetText(const std::string& text) {
    TWinControl::SetText(text);
    // Only this sheet's tab caption changes; the other tabs are not resent.
    if (pageControl_ && TabIndex() >= 0) pageControl_->SetTabCaption(TabIndex(), text);
}

void TTabSheet::Dispatch(TMessage& message) {
    TWinControl::Dispatch(message);
    // After the base class has handled the showing change, Showing() gives the new state, which
    // picks OnShow or OnHide.
    if (message.Msg != CM_SHOWINGCHANGED) return;
    const TNotifyEvent& event = Showing() ? OnShow : OnHide;
    if (event) event(this);
}

void TTabSheet::SetPropertyText(const std::string& name, const std::string& value) {
    if (SameText(name, "TabVisible")) return SetTabVisible(PropertyBool(name, value));
    if (SameText(name, "ImageIndex")) return SetImageIndex(PropertyInt(name, value));
    if (SameText(name, "PageIndex")) return SetPageIndex(PropertyInt(name, value));
    TWinControl::SetPropertyText(name, value);
}

// ---- TPageControl

TPageControl::TPageControl(TComponent* owner) : TCustomTabControl(owner) {
    // Adds csAcceptsControls so sheets can be placed on the control as children.
    SetControlStyle(ControlStyle() | csAcceptsControls);
}

TPageControl::~TPageControl() {
    // The pages go with the window's children after this part is gone: they must not call back.
    for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
    pages_.clear();
    activePage_ = nullptr;
}

// New pages are appended, so their tab comes last among the shown ones.
void TPageControl::InsertPage(TTabSheet* page) {
    pages_.push_back(page);
    page->pageControl_ = this;
    PagesChanged();
    // The first page with a tab shows until another is chosen.
    if (!activePage_ && page->tabVisible_) SetActivePage(page);
}

// Picks the next active page while the removed page still holds its position, since FindNextPage
// searches from it. If it finds only itself, no page becomes active.
void TPageControl::RemovePage(TTabSheet* page) {
    TTabSheet* next = nullptr;
    if (page == activePage_) {
        next = FindNextPage(page, true, true);
        if (next == page) next = nullptr;
    }
    std::erase(pages_, page);
    page->pageControl_ = nullptr;
    // Cleared before PagesChanged so UpdateActivePage does not select a tab for a page that has
    // gone.
    if (page == activePage_) activePage_ = nullptr;
    PagesChanged();
    if (next) SetActivePage(next);
}

// Clamps after the erase, so indices run over the remaining pages. With 4 pages and index 10, the
// count is 3 and the page goes last.
void TPageControl::MovePage(TTabSheet* page, int index) {
    auto it = std::find(pages_.begin(), pages_.end(), page);
    if (it == pages_.end()) return;
    pages_.erase(it);
    index = std::clamp(index, 0, PageCount());
    pages_.insert(pages_.begin() + index, page);
    PagesChanged();
}

// Rebuilds the tabs from the pages whose tab is shown, in page order. It then reselects the active
// page's tab, because its position may have shifted.
void TPageControl::PagesChanged() {
    std::vector<std::string> captions;
    for (TTabSheet* page : pages_)
        if (page->tabVisible_) captions.push_back(page->Caption());
    SetTabs(std::move(captions));
    UpdateActivePage();
}

// Maps a tab position to its page by skipping pages with hidden tabs. With A shown, B hidden and C
// shown, tab 1 is C.
TTabSheet* TPageControl::PageForTab(int tabIndex) const {
    if (tabIndex < 0) return nullptr;
    int index = 0;
    for (TTabSheet* page : pages_) {
        if (!page->tabVisible_) continue;
        if (index++ == tabIndex) return page;
    }
    return nullptr;
}

// A page's own ImageIndex is the default, -1 when no page owns the tab. OnGetImageIndex may still
// rewrite it.
int TPageControl::GetImageIndex(int tabIndex) {
    TTabSheet* page = PageForTab(tabIndex);
    int imageIndex = page ? page->ImageIndex() : -1;
    if (OnGetImageIndex) OnGetImageIndex(this, tabIndex, imageIndex);
    return imageIndex;
}

// Swaps the visible sheet without touching the tab selection; callers handle that. Focus inside
// the outgoing sheet moves to the page control first, so it is not left in a hidden window.
void TPageControl::ChangeActivePage(TTabSheet* page) {
    if (page == activePage_) return;
    TTabSheet* previous = activePage_;
    // Focus inside the page that goes moves to the page control.
    if (previous && previous->HandleAllocated() && HandleAllocated() && IsChild(previous->Handle(), GetFocus()) &&
        CanFocus())
        SetFocus();
    activePage_ = page;
    if (page) {
        page->BringToFront();
        // The new sheet is raised and shown before the old one is hidden.
        page->SetVisible(true);
    }
    if (previous) previous->SetVisible(false);
    // A sheet hidden while the control changed size takes the display area as it shows.
    Realign();
}

void TPageControl::SetActivePage(TTabSheet* page) {
    // A sheet that belongs to another page control is ignored. nullptr hides the active page.
    if (page && page->PageControl() != this) return;
    ChangeActivePage(page);
    UpdateActivePage();
}

void TPageControl::SetActivePageIndex(int value) {
    // An index outside the pages makes no page active.
    SetActivePage(value >= 0 && value < PageCount() ? Pages(value) : nullptr);
}

void TPageControl::UpdateActivePage() {
    // Calls the base setter directly so TPageControl::SetTabIndex does not activate a page again.
    // An active page whose tab is hidden gives -1.
    TCustomTabControl::SetTabIndex(activePage_ ? activePage_->TabIndex() : -1);
}

void TPageControl::SetTabIndex(int value) {
    // The base clamps the index, and TabIndex() reads back the tab actually selected, whose page
    // becomes active.
    TCustomTabControl::SetTabIndex(value);
    ChangeActivePage(PageForTab(TabIndex()));
}

void TPageControl::Change() {
    // Runs after the window's selection has moved. The page is swapped before OnChange fires, so
    // handlers see the new ActivePage.
    ChangeActivePage(PageForTab(TabIndex()));
    TCustomTabControl::Change();
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const {
    const int count = PageCount();
    if (count == 0) return nullptr;
    auto it = std::find(pages_.begin(), pages_.end(), current);
    // For a page not in the list, the start is one step before the first page searched. Going
    // forward from count - 1 reaches index 0 first; going back from 0 reaches count - 1.
    int start = it == pages_.end() ? (goForward ? count - 1 : 0) : static_cast<int>(it - pages_.begin());
    int i = start;
    // At most count steps, so the last one lands back on current. That page is returned if it is
    // the only match.
    for (int step = 0; step < count; ++step) {
        i = goForward ? (i + 1) % count : (i + count - 1) % count;
        TTabSheet* page = pages_[static_cast<std::size_t>(i)];
        if (!checkTabVisible || page->TabVisible()) return page;
    }
    return nullptr;
}

void TPageControl::SelectNextPage(bool goForward, bool checkTabVisible) {
    TTabSheet* page = FindNextPage(activePage_, goForward, checkTabVisible);
    // Does nothing when no other page qualifies or OnChanging refuses.
    if (!page || page == activePage_ || !CanChange()) return;
    SetActivePage(page);
    // The base Change only raises OnChange; the page is already active.
    TCustomTabControl::Change();
}

void TPageControl::CreateWnd() {
    TCustomTabControl::CreateWnd();
    // The base restored the saved tab index; this makes the selected tab match the active page
    // again.
    UpdateActivePage();
}

void TPageControl::Loaded() {
    TCustomTabControl::Loaded();
    // After loading, the first page with a shown tab becomes active if none was chosen.
    if (!activePage_ && PageCount() > 0) SetActivePage(FindNextPage(nullptr, true, true));
}

void TPageControl::Dispatch(TMessage& message) {
    // Ctrl+Tab goes forward and Ctrl+Shift+Tab goes back, but only while focus is on the control
    // or inside it. Result 1 marks the key as used.
    if (message.Msg == CM_DIALOGKEY && message.WParam == VK_TAB && (KeyboardShiftState() & ssCtrl) &&
        HandleAllocated() && (Focused() || IsChild(Handle(), GetFocus()))) {
        SelectNextPage(!(KeyboardShiftState() & ssShift));
        message.Result = 1;
        return;
    }
    TCustomTabControl::Dispatch(message);
}

}  // namespace parch
