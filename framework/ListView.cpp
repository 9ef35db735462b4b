/*
 * Keeps the list view's items, columns and options in its own objects and mirrors them into a
 * Win32 list-view window whenever one exists. Items never give their text or image to the window.
 * They are inserted with LPSTR_TEXTCALLBACK and I_IMAGECALLBACK, with lParam pointing at the
 * TListItem, and AnswerDisplayInfo supplies the values on LVN_GETDISPINFO. While a window exists,
 * item state lives in the window; otherwise it lives in state_, and CreateWnd and DestroyWnd copy
 * items, states and column widths across. In owner-data mode only a row count is kept, and OnData
 * fills one scratch item on each fetch.
 */
#include "framework/ListView.h"

#include <algorithm>
#include <cstring>

#include "base/Exceptions.h"
#include "base/ScopeExit.h"
#include "framework/PropertyText.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Rects.h"
#include "platform/win/WinApi.h"

namespace parch {

namespace listview_impl {

// The most rows an owner-data list may show, as the window allows.
constexpr int kMaxOwnerDataRows = 1 << 24;
// The state bits copied between items and the window: selection, focus, cut and the state image
// index. Any other state bits are left to the window.
constexpr UINT kKeptStates = LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT | LVIS_STATEIMAGEMASK;

// The state image index sits in bits 12 to 15. The value 0 means no state image, and with
// checkboxes 1 shows unchecked and 2 checked.
int StateImageOf(UINT state) {
    return static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12);
}

// Caption order without regard to ASCII case, as the list's text sorting compares.
int CompareCaptions(const std::string& a, const std::string& b) {
    // Only A to Z are folded. Bytes above 127 compare by their value, so accented letters of
    // different case differ.
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : static_cast<int>(c); };
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int d = fold(static_cast<unsigned char>(a[i])) - fold(static_cast<unsigned char>(b[i]));
        if (d != 0) return d;
    }
    // When one text is a prefix of the other, the shorter sorts first, so "ab" comes before "ABC".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool StartsWithFolded(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && CompareCaptions(text.substr(0, prefix.size()), prefix) == 0;
}

int ColumnFormat(TAlignment alignment) {
    switch (alignment) {
        case taRightJustify: return LVCFMT_RIGHT;
        case taCenter: return LVCFMT_CENTER;
        case taLeftJustify: break;
    }
    return LVCFMT_LEFT;
}

// Orders by the index each item was given: the window follows an order decided beforehand.
int CompareByIndex(LPARAM first, LPARAM second, LPARAM) {
    // The window passes each row's lParam, which Insert and PutIntoWindow set to the TListItem.
    // The difference of the indices lets the window take the order of items_.
    return reinterpret_cast<const TListItem*>(first)->Index() - reinterpret_cast<const TListItem*>(second)->Index();
}

}  // namespace listview_impl

using namespace listview_impl;

// --- TListItem ---

TListItem::TListItem(TListItems& owner) : owner_(owner) {
    // Changes to the sub-item list reach the window through here. Item() removes this handler from
    // the owner-data scratch item before refilling it.
    subItems_.OnChange = [this](TObject*) { SubItemsChanged(); };
}

TListItem::~TListItem() = default;

TCustomListView& TListItem::ListView() const {
    return owner_.Owner();
}

// While a window exists and the item is placed, the window's state is the live one and only the
// kKeptStates bits are asked for. Otherwise the copy in state_ answers.
UINT TListItem::State() const {
    TCustomListView& view = ListView();
    if (view.HandleAllocated() && index_ >= 0)
        return static_cast<UINT>(
            SendMessage(view.Handle(), LVM_GETITEMSTATE, static_cast<WPARAM>(index_), kKeptStates));
    return state_;
}

// Only the bits in mask change. For example, with state_ holding selected and focused, value 0 and
// mask LVIS_SELECTED clear only the selection. While a window exists, state_ is left alone and
// OnChanging may veto the change through ItemChanging.
void TListItem::SetState(UINT value, UINT mask) {
    TCustomListView& view = ListView();
    if (view.HandleAllocated() && index_ >= 0) {
        LVITEMA item;
        item.state = value;
        item.stateMask = mask;
        SendMessage(view.Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(index_), reinterpret_cast<LPARAM>(&item));
        return;
    }
    state_ = (state_ & ~mask) | (value & mask);
}

void TListItem::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    TCustomListView& view = ListView();
    // An owner-data row is only being filled in for the window, which asks for what it needs.
    if (view.OwnerData()) {
        caption_ = caption;
        return;
    }
    // Without a window, or for an item not yet placed, only the copy changes and a sorted list
    // resorts.
    if (!view.HandleAllocated() || index_ < 0) {
        caption_ = caption;
        view.SortWhenWanted();
        return;
    }
    // The window asks for the text; it is told of the change so its change events run.
    std::string old = std::exchange(caption_, caption);
    LVITEMA item;
    item.mask = LVIF_TEXT;
    item.iItem = index_;
    item.pszText = LPSTR_TEXTCALLBACK;
    if (!SendMessage(view.Handle(), LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item))) {
        caption_ = std::move(old);  // vetoed by OnChanging
        return;
    }
    // The resort runs only after the window has accepted the text, so a vetoed caption never moves
    // the item.
    view.SortWhenWanted();
}

// The window fetches the image through LVN_GETDISPINFO, so Update only makes it redraw the row.
void TListItem::SetImageIndex(int index) {
    if (index == imageIndex_) return;
    imageIndex_ = index;
    if (!ListView().OwnerData()) Update();
}

// A sub-item whose image was never set gives -1. The vector grows only when an image is set.
int TListItem::SubItemImages(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= subItemImages_.size()) return -1;
    return subItemImages_[static_cast<std::size_t>(index)];
}

void TListItem::SetSubItemImages(int index, int image) {
    // Only indices of existing sub-items are accepted. Gaps are filled with -1, so setting index 3
    // on an empty vector gives {-1, -1, -1, image}.
    if (index < 0 || index >= subItems_.Count() || SubItemImages(index) == image) return;
    if (static_cast<std::size_t>(index) >= subItemImages_.size())
        subItemImages_.resize(static_cast<std::size_t>(index) + 1, -1);
    subItemImages_[static_cast<std::size_t>(index)] = image;
    if (!ListView().OwnerData()) Update();
}

// State image 0 (none) gives -1, 1 gives 0, and so on.
int TListItem::StateIndex() const {
    return StateImageOf(State()) - 1;
}

void TListItem::SetStateIndex(int index) {
    // Any index below -1 is treated as -1, meaning no state image. The mask keeps every other
    // state bit as it was.
    SetState(INDEXTOSTATEIMAGEMASK(static_cast<UINT>(std::max(index, -1) + 1)), LVIS_STATEIMAGEMASK);
}

bool TListItem::Checked() const {
    return StateImageOf(State()) == 2;
}

// Unchecked is state image 1, not 0, because 0 would show no box at all.
void TListItem::SetChecked(bool value) {
    SetState(INDEXTOSTATEIMAGEMASK(value ? 2 : 1), LVIS_STATEIMAGEMASK);
}

void TListItem::SetSelected(bool value) {
    SetState(value ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

void TListItem::SetFocused(bool value) {
    SetState(value ? LVIS_FOCUSED : 0, LVIS_FOCUSED);
}

// Window column 0 holds the caption, so sub-item k is column k+1. Each of those columns is reset
// to the text callback, so the window asks AnswerDisplayInfo for the text again.
void TListItem::SubItemsChanged() {
    TCustomListView& view = ListView();
    if (!view.HandleAllocated() || index_ < 0) return;
    // Every sub-item is asked of us when drawn.
    for (int sub = 1; sub <= subItems_.Count(); ++sub) {
        LVITEMA item;
        item.iSubItem = sub;
        item.pszText = LPSTR_TEXTCALLBACK;
        SendMessage(view.Handle(), LVM_SETITEMTEXTA, static_cast<WPARAM>(index_), reinterpret_cast<LPARAM>(&item));
    }
    Update();
}

RECT TListItem::DisplayRect(int code) const {
    // LVM_GETITEMRECT reads the wanted part, an LVIR_ code, from rect.left on entry. Without a
    // window, for an unplaced item, or if the call fails, the result is an empty rectangle.
    RECT rect{code, 0, 0, 0};
    TCustomListView& view = ListView();
    if (!view.HandleAllocated() || index_ < 0 ||
        !SendMessage(view.Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(index_), reinterpret_cast<LPARAM>(&rect)))
        return RECT{0, 0, 0, 0};
    return rect;
}

void TListItem::MakeVisible(bool partialOk) {
    TCustomListView& view = ListView();
    if (view.HandleAllocated() && index_ >= 0)
        SendMessage(view.Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(index_), partialOk ? 1 : 0);
}

void TListItem::Update() {
    TCustomListView& view = ListView();
    if (view.HandleAllocated() && index_ >= 0) SendMessage(view.Handle(), LVM_UPDATE, static_cast<WPARAM>(index_), 0);
}

// Returns true only if the window opened an edit control. The window refuses when
// LVN_BEGINLABELEDIT answers 1, which happens for a read-only list or when OnEditing denies the
// edit.
bool TListItem::EditCaption() {
    TCustomListView& view = ListView();
    return view.HandleAllocated() && index_ >= 0 &&
           SendMessage(view.Handle(), LVM_EDITLABELA, static_cast<WPARAM>(index_), 0) != 0;
}

// Goes through the collection, so OnDeletion runs and the window row and the indices of later
// items follow.
void TListItem::Delete() {
    owner_.Delete(index_);
}

// --- TListItems ---

TListItems::TListItems(TCustomListView& owner) : owner_(owner) {}

TListItems::~TListItems() = default;

// An owner-data list counts ownerDataCount_, and its items_ stays empty.
int TListItems::Count() const {
    if (owner_.OwnerData()) return ownerDataCount_;
    return static_cast<int>(items_.size());
}

// Ignored for an ordinary list. The count is clamped to 0 through kMaxOwnerDataRows, so -5 gives
// 0.
void TListItems::SetCount(int count) {
    if (!owner_.OwnerData()) return;
    count = std::clamp(count, 0, kMaxOwnerDataRows);
    ownerDataCount_ = count;
    if (owner_.HandleAllocated()) SendMessage(owner_.Handle(), LVM_SETITEMCOUNT, static_cast<WPARAM>(count), 0);
}

// An ordinary list returns the owned item. An owner-data list shares one scratch item across all
// fetches, so a pointer from an earlier call now shows the latest row; OnData fills it on each
// call.
TListItem* TListItems::Item(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    if (!owner_.OwnerData()) return items_[static_cast<std::size_t>(index)].get();
    if (!scratch_) scratch_ = std::make_unique<TListItem>(const_cast<TListItems&>(*this));
    // A fresh row each time: nothing of the last fetch shows through.
    scratch_->caption_.clear();
    // The change handler is dropped before Clear, so refilling the sub-items sends nothing to the
    // window for a row that is only being fetched.
    scratch_->subItems_.OnChange = nullptr;
    scratch_->subItems_.Clear();
    scratch_->imageIndex_ = -1;
    scratch_->data_ = nullptr;
    scratch_->index_ = index;
    owner_.OwnerDataFetch(scratch_.get(), irText | irImage | irParam | irState);
    return scratch_.get();
}

TListItem* TListItems::Add() {
    return Insert(Count());
}

// The index is clamped to the range 0 through Count, so Insert(-1) puts the item first and a large
// index appends it. In a checkbox list a new item starts unchecked (state image 1).
TListItem* TListItems::Insert(int index) {
    if (owner_.OwnerData()) throw EInvalidOperation("An owner-data list view has no items of its own");
    index = std::clamp(index, 0, static_cast<int>(items_.size()));
    auto made = std::make_unique<TListItem>(*this);
    TListItem* item = made.get();
    if (owner_.Checkboxes()) item->state_ = INDEXTOSTATEIMAGEMASK(1);
    items_.insert(items_.begin() + index, std::move(made));
    // Indices from the insertion point on are renumbered before the window hears of the item, so
    // notifications it sends find every item at its right index.
    Renumber(index);
    if (owner_.HandleAllocated()) {
        LVITEMA lv;
        lv.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
        lv.iItem = index;
        lv.pszText = LPSTR_TEXTCALLBACK;
        lv.iImage = I_IMAGECALLBACK;
        lv.lParam = reinterpret_cast<LPARAM>(item);
        lv.state = item->state_;
        lv.stateMask = kKeptStates;
        SendMessage(owner_.Handle(), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&lv));
    }
    // OnInsert runs only after the item is in both items_ and the window.
    owner_.InsertItem(item);
    return item;
}

void TListItems::Delete(int index) {
    if (owner_.OwnerData() || index < 0 || index >= Count()) return;
    TListItem* item = items_[static_cast<std::size_t>(index)].get();
    // OnDeletion runs first, while the item is still fully in place.
    owner_.Delete(item);
    // OnDeletion may have deleted items itself: find the item again.
    index = item->index_;
    // If OnDeletion has already removed this item, its index_ is now -1, and nothing more is done.
    if (index < 0 || index >= Count() || items_[static_cast<std::size_t>(index)].get() != item) return;
    // The window row goes first, while items_ still holds the item, so notifications sent during
    // the deletion still find it. The item object itself is destroyed only when gone leaves scope.
    if (owner_.HandleAllocated()) SendMessage(owner_.Handle(), LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
    std::unique_ptr<TListItem> gone = std::move(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
    gone->index_ = -1;
    Renumber(index);
}

// Deletes from the last item down, so each Delete has no later items to renumber.
void TListItems::Clear() {
    if (owner_.OwnerData()) {
        SetCount(0);
        return;
    }
    UpdateGuard update(*this);
    while (!items_.empty()) Delete(Count() - 1);
}

// Calls nest. Only the first BeginUpdate turns redraw off, and only the matching last EndUpdate
// turns it back on, resorts and repaints.
void TListItems::BeginUpdate() {
    if (updateCount_++ == 0 && owner_.HandleAllocated()) SendMessage(owner_.Handle(), WM_SETREDRAW, 0, 0);
}

void TListItems::EndUpdate() {
    // An unmatched EndUpdate does nothing, so the count never goes negative.
    if (updateCount_ == 0) return;
    if (--updateCount_ > 0) return;
    // Without a window, nothing more happens here: no resort and no repaint.
    if (!owner_.HandleAllocated()) return;
    SendMessage(owner_.Handle(), WM_SETREDRAW, 1, 0);
    owner_.SortWhenWanted();
    owner_.Invalidate();
}

void TListItems::Renumber(int from) {
    for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < items_.size(); ++i)
        items_[i]->index_ = static_cast<int>(i);
}

// Fills a newly made window. An owner-data list sends only its count. Each owned item goes in at
// its own index with the state kept in state_, and its sub-item columns are then set to the text
// callback.
void TListItems::PutIntoWindow(HWND hwnd) {
    if (owner_.OwnerData()) {
        SendMessage(hwnd, LVM_SETITEMCOUNT, static_cast<WPARAM>(ownerDataCount_), 0);
        return;
    }
    for (const auto& item : items_) {
        LVITEMA lv;
        lv.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
        lv.iItem = item->index_;
        lv.pszText = LPSTR_TEXTCALLBACK;
        lv.iImage = I_IMAGECALLBACK;
        lv.lParam = reinterpret_cast<LPARAM>(item.get());
        lv.state = item->state_;
        lv.stateMask = kKeptStates;
        SendMessage(hwnd, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&lv));
        item->SubItemsChanged();
    }
}

// Before the window goes, items_ takes the window's row order, and each item copies its kept state
// bits from the window into state_, which answers until the next window exists.
void TListItems::TakeFromWindow(HWND hwnd) {
    FollowWindowOrder(hwnd);
    for (const auto& item : items_)
        item->state_ =
            static_cast<UINT>(SendMessage(hwnd, LVM_GETITEMSTATE, static_cast<WPARAM>(item->index_), kKeptStates));
}

// Rebuilds items_ in the window's row order from each row's lParam. Every row must map to one of
// our items at its recorded index; otherwise, or if reading a row fails, the order stays as it
// was.
void TListItems::FollowWindowOrder(HWND hwnd) {
    if (owner_.OwnerData()) return;
    std::vector<TListItem*> order(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        LVITEMA lv;
        lv.mask = LVIF_PARAM;
        lv.iItem = static_cast<int>(i);
        if (!SendMessage(hwnd, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lv))) return;
        auto* item = reinterpret_cast<TListItem*>(lv.lParam);
        // The window holds something else than our items: keep our order.
        if (!item || item->index_ < 0 || static_cast<std::size_t>(item->index_) >= items_.size() ||
            items_[static_cast<std::size_t>(item->index_)].get() != item)
            return;
        order[i] = item;
    }
    std::vector<std::unique_ptr<TListItem>> ordered(items_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        ordered[i] = std::move(items_[static_cast<std::size_t>(order[i]->index_)]);
    items_ = std::move(ordered);
    Renumber(0);
}

// --- TListColumn ---

TListColumn::TListColumn(TListColumns& owner) : owner_(owner) {}

// Found by a linear search of the collection on every call.
int TListColumn::Index() const {
    return owner_.IndexOf(this);
}

// pszText points into caption_, so the description is valid only until the caption changes; every
// caller sends it at once. iSubItem ties the column's display requests to the column's own index.
LVCOLUMNA TListColumn::Description() const {
    LVCOLUMNA column;
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = ColumnFormat(alignment_);
    column.cx = width_;
    column.pszText = const_cast<char*>(caption_.c_str());
    column.iSubItem = Index();
    // Without an image the header shows none (an index of -1 never reaches the window).
    if (imageIndex_ >= 0) {
        column.mask |= LVCF_IMAGE;
        column.fmt |= LVCFMT_IMAGE;
        column.iImage = imageIndex_;
    }
    return column;
}

// The header item's format is read first, so only the sort arrow bits change and the alignment and
// image flags stay.
void TListColumn::ApplySortIndicator(HWND header) const {
    if (!header) return;
    HDITEMA item;
    item.mask = HDI_FORMAT;
    int index = Index();
    if (!SendMessage(header, HDM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item))) return;
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (sortIndicator_ == siAscending) item.fmt |= HDF_SORTUP;
    if (sortIndicator_ == siDescending) item.fmt |= HDF_SORTDOWN;
    SendMessage(header, HDM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

// UpdateColumn does nothing without a window. The fields keep the values for PutColumns.
void TListColumn::Changed() {
    owner_.Owner().UpdateColumn(Index());
}

void TListColumn::SetCaption(const std::string& caption) {
    caption_ = caption;
    Changed();
}

void TListColumn::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    Changed();
}

// In report view with a window, the width is read from the window, since it can differ from width_
// once the window resizes the column.
int TListColumn::Width() const {
    TCustomListView& view = owner_.Owner();
    if (view.HandleAllocated() && view.ViewStyle() == vsReport)
        return static_cast<int>(SendMessage(view.Handle(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(Index()), 0));
    return width_;
}

// A limit of 0 means no limit. With min 50 and max 200, a width of 30 becomes 50 and 300 becomes
// 200; without limits, a negative width becomes 0.
void TListColumn::SetWidth(int width) {
    if (minWidth_ > 0) width = std::max(width, minWidth_);
    if (maxWidth_ > 0) width = std::min(width, maxWidth_);
    width_ = std::max(width, 0);
    Changed();
}

void TListColumn::SetMinWidth(int value) {
    minWidth_ = std::max(value, 0);
    // Raising the minimum past the current width widens the column at once.
    if (width_ < minWidth_) SetWidth(minWidth_);
}

void TListColumn::SetMaxWidth(int value) {
    maxWidth_ = std::max(value, 0);
    if (maxWidth_ > 0 && width_ > maxWidth_) SetWidth(maxWidth_);
}

void TListColumn::SetImageIndex(int index) {
    // Every negative index becomes -1, which Description leaves out of the window.
    imageIndex_ = std::max(index, -1);
    Changed();
}

void TListColumn::SetSortIndicator(TSortIndicator value) {
    sortIndicator_ = value;
    Changed();
}

// --- TListColumns ---

TListColumn* TListColumns::Add() {
    // The column is appended before its description is taken, so Index() finds it as the last
    // column.
    columns_.push_back(std::make_unique<TListColumn>(*this));
    TListColumn* column = columns_.back().get();
    if (owner_.HandleAllocated()) {
        LVCOLUMNA description = column->Description();
        SendMessage(owner_.Handle(), LVM_INSERTCOLUMNA, static_cast<WPARAM>(Count() - 1),
                    reinterpret_cast<LPARAM>(&description));
    }
    return column;
}

void TListColumns::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    // Removed from columns_ first, then the window column at the same index.
    columns_.erase(columns_.begin() + index);
    if (owner_.HandleAllocated()) SendMessage(owner_.Handle(), LVM_DELETECOLUMN, static_cast<WPARAM>(index), 0);
}

void TListColumns::Clear() {
    while (Count() > 0) Delete(Count() - 1);
}

int TListColumns::IndexOf(const TListColumn* column) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].get() == column) return static_cast<int>(i);
    return -1;
}

// --- TIconOptions ---

void TIconOptions::SetArrangement(TIconArrangement value) {
    // Each icon option setter rewrites the window's style bits at once. Without a window,
    // CreateParams reads the options when the window is made.
    arrangement_ = value;
    owner_.ApplyIconOptions();
}

void TIconOptions::SetAutoArrange(bool value) {
    autoArrange_ = value;
    owner_.ApplyIconOptions();
}

void TIconOptions::SetWrapText(bool value) {
    wrapText_ = value;
    owner_.ApplyIconOptions();
}

// --- TWorkAreas ---

void TWorkArea::SetRect(const RECT& rect) {
    // Any change of an area resends every area to the window.
    rect_ = rect;
    owner_.Changed();
}

TWorkArea* TWorkAreas::Add() {
    areas_.push_back(std::make_unique<TWorkArea>(*this));
    Changed();
    return areas_.back().get();
}

void TWorkAreas::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    areas_.erase(areas_.begin() + index);
    Changed();
}

void TWorkAreas::Clear() {
    areas_.clear();
    Changed();
}

void TWorkAreas::Changed() {
    owner_.ApplyWorkAreas();
}

// --- TCustomListView ---

TCustomListView::TCustomListView(TComponent* owner)
    : TWinControl(owner),
      items_(std::make_unique<TListItems>(*this)),
      columns_(std::make_unique<TListColumns>(*this)),
      canvas_(std::make_unique<TCanvas>()),
      iconOptions_(std::make_unique<TIconOptions>(*this)),
      workAreas_(std::make_unique<TWorkAreas>(*this)),
      largeImages_(*this, [this] { ImageListChanged(); }),
      smallImages_(*this, [this] { ImageListChanged(); }),
      stateImages_(*this, [this] { ImageListChanged(); }) {
    // The window takes the mouse capture itself and needs it until the button is released.
    SetControlStyle(ControlStyle() & ~(csSetCaption | csCaptureMouse));
    SetBounds(Left(), Top(), 250, 150);
    SetTabStop(true);
}

TCustomListView::~TCustomListView() {
    // The window goes first: its last notifications still find the items.
    if (HandleAllocated()) DestroyWindowHandle();
}

// kViews is indexed by the view style's value. A property that is off adds the matching
// restricting style, such as LVS_SINGLESEL when multiSelect_ is false.
void TCustomListView::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, "SysListView32");
    static constexpr DWORD kViews[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
    // The image lists belong to whoever gave them (the system lists among them): the window
    // must never destroy them with itself.
    params.Style |= LVS_SHAREIMAGELISTS | kViews[static_cast<int>(viewStyle_)];
    if (!multiSelect_) params.Style |= LVS_SINGLESEL;
    if (!hideSelection_) params.Style |= LVS_SHOWSELALWAYS;
    if (!readOnly_) params.Style |= LVS_EDITLABELS;
    if (!columnClick_) params.Style |= LVS_NOSORTHEADER;
    if (!showColumnHeaders_) params.Style |= LVS_NOCOLUMNHEADER;
    if (ownerData_) params.Style |= LVS_OWNERDATA;
    if (iconOptions_->Arrangement() == TIconArrangement::iaLeft) params.Style |= LVS_ALIGNLEFT;
    if (iconOptions_->AutoArrange()) params.Style |= LVS_AUTOARRANGE;
    if (!iconOptions_->WrapText()) params.Style |= LVS_NOLABELWRAP;
    if (borderStyle_ == bsSingle) params.ExStyle |= WS_EX_CLIENTEDGE;
}

// Items go in last, after the columns and image lists exist. puttingItems_ makes the change
// notifications caused by this insertion skip OnChanging and OnChange.
void TCustomListView::CreateWnd() {
    TWinControl::CreateWnd();
    HWND hwnd = Handle();
    SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), 0);
    ApplyColors();
    ApplyExtendedStyle();
    ApplyImageList(LVSIL_NORMAL, largeImages_);
    ApplyImageList(LVSIL_SMALL, smallImages_);
    ApplyImageList(LVSIL_STATE, stateImages_);
    ApplyWorkAreas();
    PutColumns(hwnd);
    {
        puttingItems_ = true;
        ScopeExit done([this] { puttingItems_ = false; });
        items_->PutIntoWindow(hwnd);
    }
    // Redraw is off on the old window while updates are held, so it is turned off again on the new
    // one.
    if (items_->UpdateCount() > 0) SendMessage(hwnd, WM_SETREDRAW, 0, 0);
}

void TCustomListView::DestroyWnd() {
    if (HandleAllocated()) {
        HWND hwnd = Handle();
        // Saves what only the window knew, namely row order, item states and, in report view,
        // column widths, before the base class destroys the window.
        items_->TakeFromWindow(hwnd);
        if (viewStyle_ == vsReport)
            for (int i = 0; i < columns_->Count(); ++i)
                columns_->Items(i)->width_ =
                    static_cast<int>(SendMessage(hwnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
    }
    TWinControl::DestroyWnd();
}

// Columns are inserted in order, so window indices match. The sort arrows go to the header right
// after each insert.
void TCustomListView::PutColumns(HWND hwnd) {
    for (int i = 0; i < columns_->Count(); ++i) {
        LVCOLUMNA description = columns_->Items(i)->Description();
        SendMessage(hwnd, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&description));
        columns_->Items(i)->ApplySortIndicator(HeaderHandle());
    }
}

void TCustomListView::UpdateColumn(int index) {
    if (!HandleAllocated() || index < 0) return;
    LVCOLUMNA description = columns_->Items(index)->Description();
    SendMessage(Handle(), LVM_SETCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&description));
    columns_->Items(index)->ApplySortIndicator(HeaderHandle());
}

HWND TCustomListView::HeaderHandle() {
    return HandleAllocated() ? reinterpret_cast<HWND>(SendMessage(Handle(), LVM_GETHEADER, 0, 0)) : nullptr;
}

// Builds the extended style bits from the fields that are set; hot-track styles map one bit each.
DWORD TCustomListView::ExtendedStyle() const {
    DWORD style = 0;
    if (checkboxes_) style |= LVS_EX_CHECKBOXES;
    if (rowSelect_) style |= LVS_EX_FULLROWSELECT;
    if (gridLines_) style |= LVS_EX_GRIDLINES;
    if (fullDrag_) style |= LVS_EX_HEADERDRAGDROP;
    if (flatScrollBars_) style |= LVS_EX_FLATSB;
    if (hotTrackStyles_ & htHandPoint) style |= LVS_EX_ONECLICKACTIVATE;
    if (hotTrackStyles_ & htUnderlineHot) style |= LVS_EX_UNDERLINEHOT;
    if (hotTrackStyles_ & htUnderlineCold) style |= LVS_EX_UNDERLINECOLD;
    return style;
}

void TCustomListView::ApplyExtendedStyle() {
    if (!HandleAllocated()) return;
    constexpr DWORD kOurs = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP |
                            LVS_EX_FLATSB | LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINEHOT | LVS_EX_UNDERLINECOLD;
    // kOurs is the mask passed to the window, so extended bits outside it stay as the window has
    // them.
    SendMessage(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, kOurs, ExtendedStyle());
    Invalidate();
}

// Changes one bit of the live window's style and writes only when the style differs.
void TCustomListView::ApplyStyleBit(DWORD bit, bool on) {
    if (!HandleAllocated()) return;
    LONG_PTR style = GetWindowLongPtr(Handle(), GWL_STYLE);
    LONG_PTR wanted = on ? (style | static_cast<LONG_PTR>(bit)) : (style & ~static_cast<LONG_PTR>(bit));
    if (wanted != style) SetWindowLongPtr(Handle(), GWL_STYLE, wanted);
    Invalidate();
}

void TCustomListView::ApplyColors() {
    if (!HandleAllocated()) return;
    COLORREF back = ColorToRGB(Color());
    // The text background is set to the control colour too, so item text has no separate
    // background.
    SendMessage(Handle(), LVM_SETBKCOLOR, 0, static_cast<LPARAM>(back));
    SendMessage(Handle(), LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(back));
    SendMessage(Handle(), LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Font().Color())));
}

// Does nothing without a window; CreateWnd sends all three lists once one is made.
void TCustomListView::ApplyImageList(int which, const TImageListSlot& slot) {
    if (HandleAllocated())
        SendMessage(Handle(), LVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(slot.Handle()));
}

void TCustomListView::ImageListChanged() {
    // A list changed its images (or its handle): the window draws from what it holds now.
    ApplyImageList(LVSIL_NORMAL, largeImages_);
    ApplyImageList(LVSIL_SMALL, smallImages_);
    ApplyImageList(LVSIL_STATE, stateImages_);
    if (HandleAllocated()) Invalidate();
}

void TCustomListView::SetImageList(TImageListSlot& slot, int which, TCustomImageList* list) {
    // The window is told only when slot.Set reports true.
    if (slot.Set(list)) ApplyImageList(which, slot);
}

void TCustomListView::SetLargeImages(TCustomImageList* list) {
    SetImageList(largeImages_, LVSIL_NORMAL, list);
}
void TCustomListView::SetSmallImages(TCustomImageList* list) {
    SetImageList(smallImages_, LVSIL_SMALL, list);
}
void TCustomListView::SetStateImages(TCustomImageList* list) {
    SetImageList(stateImages_, LVSIL_STATE, list);
}

void TCustomListView::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    // A freed list left its link already; the window must not keep drawing from it.
    if (operation == TOperation::opRemove) ImageListChanged();
}

void TCustomListView::SetViewStyle(TViewStyle value) {
    if (value == viewStyle_) return;
    // Leaving report view saves the live column widths first, because Width() stops asking the
    // window once viewStyle_ is no longer vsReport.
    if (HandleAllocated() && viewStyle_ == vsReport)
        for (int i = 0; i < columns_->Count(); ++i) columns_->Items(i)->width_ = columns_->Items(i)->Width();
    viewStyle_ = value;
    if (HandleAllocated()) {
        static constexpr DWORD kViews[] = {LV_VIEW_ICON, LV_VIEW_SMALLICON, LV_VIEW_LIST, LV_VIEW_DETAILS};
        // LVM_SETVIEW switches the view without recreating the window, so items and their state
        // stay.
        SendMessage(Handle(), LVM_SETVIEW, kViews[static_cast<int>(value)], 0);
        // A header made for the report view starts empty of our sort arrows.
        if (value == vsReport)
            for (int i = 0; i < columns_->Count(); ++i) columns_->Items(i)->ApplySortIndicator(HeaderHandle());
    }
}

void TCustomListView::SetCheckboxes(bool value) {
    if (value == checkboxes_) return;
    checkboxes_ = value;
    // Without a window, items with no state image get state image 1 (unchecked), which
    // PutIntoWindow later sends. Turning checkboxes off leaves the state images as they are.
    if (!HandleAllocated())
        for (int i = 0; i < items_->Count(); ++i)
            if (TListItem* item = items_->Item(i); item && StateImageOf(item->state_) == 0)
                item->state_ |= INDEXTOSTATEIMAGEMASK(1);
    ApplyExtendedStyle();
}

void TCustomListView::SetRowSelect(bool value) {
    rowSelect_ = value;
    ApplyExtendedStyle();
}

void TCustomListView::SetGridLines(bool value) {
    gridLines_ = value;
    ApplyExtendedStyle();
}

void TCustomListView::SetFullDrag(bool value) {
    fullDrag_ = value;
    ApplyExtendedStyle();
}

void TCustomListView::SetFlatScrollBars(bool value) {
    flatScrollBars_ = value;
    ApplyExtendedStyle();
}

void TCustomListView::SetHotTrackStyles(TListHotTrackStyles value) {
    // Only the three known hot-track bits are kept, and any others are dropped.
    hotTrackStyles_ = value & (htHandPoint | htUnderlineCold | htUnderlineHot);
    ApplyExtendedStyle();
}

void TCustomListView::ApplyIconOptions() {
    if (!HandleAllocated()) return;
    LONG_PTR style = GetWindowLongPtr(Handle(), GWL_STYLE);
    // The alignment, auto-arrange and no-wrap bits are cleared and set again from the options, so
    // turning an option off also takes effect.
    LONG_PTR wanted = style & ~static_cast<LONG_PTR>(LVS_ALIGNMASK | LVS_AUTOARRANGE | LVS_NOLABELWRAP);
    if (iconOptions_->Arrangement() == TIconArrangement::iaLeft) wanted |= LVS_ALIGNLEFT;
    if (iconOptions_->AutoArrange()) wanted |= LVS_AUTOARRANGE;
    if (!iconOptions_->WrapText()) wanted |= LVS_NOLABELWRAP;
    if (wanted != style) SetWindowLongPtr(Handle(), GWL_STYLE, wanted);
    Invalidate();
}

void TCustomListView::SetShowWorkAreas(bool value) {
    if (value == showWorkAreas_) return;
    showWorkAreas_ = value;
    if (HandleAllocated()) Invalidate();
}

void TCustomListView::ApplyWorkAreas() {
    if (!HandleAllocated()) return;
    // Empty rectangles are skipped and at most LV_MAX_WORKAREAS are sent. With none left, the
    // window is told of zero areas.
    std::vector<RECT> rects;
    for (const auto& area : workAreas_->areas_)
        if (!IsRectEmpty(&area->Rect()) && static_cast<int>(rects.size()) < LV_MAX_WORKAREAS)
            rects.push_back(area->Rect());
    SendMessage(Handle(), LVM_SETWORKAREAS, rects.size(), reinterpret_cast<LPARAM>(rects.data()));
    Invalidate();
}

// The shown work areas' edges, dotted in the text colour, over what the window drew.
void TCustomListView::DrawWorkAreas(HDC dc) {
    // Runs at post-paint from CustomDrawNotify, and only in the icon and small-icon views.
    if (!showWorkAreas_ || (viewStyle_ != vsIcon && viewStyle_ != vsSmallIcon)) return;
    HPEN pen = CreatePen(PS_DOT, 1, ColorToRGB(Font().Color()));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The null brush leaves the inside unpainted, so only the outlines show.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    for (const auto& area : workAreas_->areas_) {
        const RECT& r = area->Rect();
        if (!IsRectEmpty(&r)) Rectangle(dc, r.left, r.top, r.right, r.bottom);
    }
    // The old objects are selected back before the pen is deleted, because a pen still selected
    // into the device context must not be deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

void TCustomListView::SetMultiSelect(bool value) {
    multiSelect_ = value;
    // The window style is the inverse of each of these properties: LVS_SINGLESEL is on when
    // MultiSelect is off, and likewise for the setters below.
    ApplyStyleBit(LVS_SINGLESEL, !value);
}

void TCustomListView::SetHideSelection(bool value) {
    hideSelection_ = value;
    ApplyStyleBit(LVS_SHOWSELALWAYS, !value);
}

void TCustomListView::SetReadOnly(bool value) {
    readOnly_ = value;
    ApplyStyleBit(LVS_EDITLABELS, !value);
}

void TCustomListView::SetColumnClick(bool value) {
    columnClick_ = value;
    ApplyStyleBit(LVS_NOSORTHEADER, !value);
}

void TCustomListView::SetShowColumnHeaders(bool value) {
    showColumnHeaders_ = value;
    ApplyStyleBit(LVS_NOCOLUMNHEADER, !value);
}

void TCustomListView::SetOwnerData(bool value) {
    if (value == ownerData_) return;
    // The window keeps the kind of list it was made with.
    if (!value)
        items_->ownerDataCount_ = 0;
    else
        items_->items_.clear();
    ownerData_ = value;
    RecreateWnd();
}

void TCustomListView::SetSortType(TSortType value) {
    if (value == sortType_) return;
    sortType_ = value;
    SortWhenWanted();
}

void TCustomListView::SetBorderStyle(TBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    // The border is a creation style (WS_EX_CLIENTEDGE in CreateParams), so the window must be
    // remade.
    RecreateWnd();
}

TListItem* TCustomListView::GetNextItem(TListItem* start, UINT flags) const {
    // With a window, LVM_GETNEXTITEM searches after start's index (-1 means from the beginning),
    // and a -1 answer becomes nullptr through Item. Without a window, a linear scan after start
    // honours only LVNI_SELECTED and LVNI_FOCUSED.
    int from = start ? start->Index() : -1;
    if (HandleAllocated()) {
        HWND hwnd = const_cast<TCustomListView*>(this)->Handle();
        return items_->Item(static_cast<int>(SendMessage(hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(from), flags)));
    }
    for (int i = from + 1; i < items_->Count(); ++i) {
        TListItem* item = items_->Item(i);
        if ((!(flags & LVNI_SELECTED) || item->Selected()) && (!(flags & LVNI_FOCUSED) || item->Focused())) return item;
    }
    return nullptr;
}

TListItem* TCustomListView::Selected() const {
    return GetNextItem(nullptr, LVNI_SELECTED);
}

void TCustomListView::SetSelected(TListItem* item) {
    // An owner-data list hands out one scratch item, which clearing the selection fills with
    // another row: the row wanted is kept by its index.
    const int index = item ? item->Index() : -1;
    // ClearSelection may leave a vetoed item selected. The wanted row is then selected alongside
    // it.
    ClearSelection();
    if (index < 0) return;
    item = items_->Item(index);
    if (!item) return;
    item->SetSelected(true);
    item->SetFocused(true);
}

int TCustomListView::ItemIndex() const {
    TListItem* item = Selected();
    return item ? item->Index() : -1;
}

void TCustomListView::SetItemIndex(int index) {
    SetSelected(items_->Item(index));
}

int TCustomListView::SelCount() const {
    if (HandleAllocated())
        return static_cast<int>(SendMessage(const_cast<TCustomListView*>(this)->Handle(), LVM_GETSELECTEDCOUNT, 0, 0));
    int count = 0;
    for (int i = 0; i < items_->Count(); ++i) count += items_->Item(i)->Selected() ? 1 : 0;
    return count;
}

void TCustomListView::ClearSelection() {
    // Asks for the first selected item afresh after each change. The loop stops when OnChanging
    // keeps an item selected, since otherwise it would find that item forever.
    while (TListItem* item = Selected()) {
        item->SetSelected(false);
        if (item->Selected()) return;  // OnChanging kept it
    }
}

void TCustomListView::SelectAll() {
    // A single-select list ignores SelectAll.
    if (!multiSelect_) return;
    for (int i = 0; i < items_->Count(); ++i) items_->Item(i)->SetSelected(true);
}

TListItem* TCustomListView::TopItem() const {
    // Icon views have no top row, so they give nullptr.
    if (!HandleAllocated() || viewStyle_ == vsIcon || viewStyle_ == vsSmallIcon) return nullptr;
    return items_->Item(
        static_cast<int>(SendMessage(const_cast<TCustomListView*>(this)->Handle(), LVM_GETTOPINDEX, 0, 0)));
}

TListItem* TCustomListView::GetItemAt(int x, int y) const {
    if (!HandleAllocated()) return nullptr;
    LVHITTESTINFO info;
    info.pt = {x, y};
    int index = static_cast<int>(
        SendMessage(const_cast<TCustomListView*>(this)->Handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    // Client coordinates. Only a hit on the item's icon, label or state icon counts, not the empty
    // space beside it.
    return (info.flags & LVHT_ONITEM) ? items_->Item(index) : nullptr;
}

int TCustomListView::CompareItems(TListItem* item1, TListItem* item2, int data) {
    // OnCompare overrides everything, and its result stays 0 (equal) if it leaves it unset. stData
    // orders by the Data pointer value; any other sort type compares captions with case folded.
    if (OnCompare) {
        int compare = 0;
        OnCompare(this, item1, item2, data, compare);
        return compare;
    }
    if (sortType_ == stData) {
        auto a = reinterpret_cast<std::uintptr_t>(item1->Data()), b = reinterpret_cast<std::uintptr_t>(item2->Data());
        return a < b ? -1 : a > b ? 1 : 0;
    }
    return CompareCaptions(item1->Caption(), item2->Caption());
}

bool TCustomListView::CustomSort(int data) {
    if (ownerData_) return false;
    auto& items = items_->items_;
    // Decided on plain pointers, where a comparison may throw without harm to the items; the
    // window only follows.
    std::vector<TListItem*> order;
    order.reserve(items.size());
    for (const auto& item : items) order.push_back(item.get());
    // The sort is stable, so equal items keep their order: captions "b", "A", "a" sort to "A",
    // "a", "b".
    std::stable_sort(order.begin(), order.end(),
                     [&](TListItem* a, TListItem* b) { return CompareItems(a, b, data) < 0; });
    std::vector<std::unique_ptr<TListItem>> sorted;
    sorted.reserve(items.size());
    // Items are moved by their old index_, still valid because Renumber runs only afterwards.
    for (TListItem* item : order) sorted.push_back(std::move(items[static_cast<std::size_t>(item->index_)]));
    items = std::move(sorted);
    items_->Renumber(0);
    // The window is then reordered to match through CompareByIndex.
    ItemsOrderChanged();
    return true;
}

bool TCustomListView::AlphaSort() {
    return CustomSort(0);
}

void TCustomListView::ItemsOrderChanged() {
    if (HandleAllocated()) SendMessage(Handle(), LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&CompareByIndex));
}

void TCustomListView::SortWhenWanted() {
    // No sort runs while updates are held; EndUpdate calls this again when the last update ends
    // with a window.
    if (sortType_ == stNone || ownerData_ || items_->UpdateCount() > 0) return;
    CustomSort(0);
}

void TCustomListView::Scroll(int dx, int dy) {
    // The window measures lines by item 0: an empty list has nothing to scroll by.
    if (!HandleAllocated() || items_->Count() == 0) return;
    SendMessage(Handle(), LVM_SCROLL, static_cast<WPARAM>(dx), dy);
}

bool TCustomListView::IsEditing() const {
    return HandleAllocated() &&
           SendMessage(const_cast<TCustomListView*>(this)->Handle(), LVM_GETEDITCONTROL, 0, 0) != 0;
}

// --- events ---

bool TCustomListView::CanChange(TListItem* item, TItemChange change) {
    // With no handler set, the change is allowed.
    bool allow = true;
    if (OnChanging) OnChanging(this, item, change, allow);
    return allow;
}

void TCustomListView::Change(TListItem* item, TItemChange change) {
    if (OnChange) OnChange(this, item, change);
}

void TCustomListView::DoSelectItem(TListItem* item, bool selected) {
    if (OnSelectItem) OnSelectItem(this, item, selected);
}

void TCustomListView::ColClick(TListColumn* column) {
    if (OnColumnClick) OnColumnClick(this, column);
}

bool TCustomListView::CanEdit(TListItem* item) {
    bool allow = true;
    if (OnEditing) OnEditing(this, item, allow);
    return allow;
}

void TCustomListView::Edit(TListItem* item, std::string& text) {
    if (OnEdited) OnEdited(this, item, text);
}

void TCustomListView::Delete(TListItem* item) {
    if (OnDeletion) OnDeletion(this, item);
}

void TCustomListView::InsertItem(TListItem* item) {
    if (OnInsert) OnInsert(this, item);
}

bool TCustomListView::OwnerDataFetch(TListItem* item, TItemRequest) {
    // Gives false when OnData is not set. The request flags are not passed on to the handler.
    if (!OnData) return false;
    OnData(this, item);
    return true;
}

// Answers -1 for every search.
int TCustomListView::OwnerDataFind(TItemFind, const std::string&, bool, int) {
    return -1;
}

bool TCustomListView::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) const {
    // The plain OnCustomDraw events run only at pre-paint, while the advanced ones run at any
    // stage. With only OnCustomDrawItem set, this is true for (dtItem, cdPrePaint) and false for
    // (dtItem, cdPostPaint).
    switch (target) {
        case dtControl: return (stage == cdPrePaint && OnCustomDraw) || OnAdvancedCustomDraw;
        case dtItem: return (stage == cdPrePaint && OnCustomDrawItem) || OnAdvancedCustomDrawItem;
        case dtSubItem: return (stage == cdPrePaint && OnCustomDrawSubItem) || OnAdvancedCustomDrawSubItem;
    }
    return false;
}

bool TCustomListView::CustomDraw(const RECT& rect, TCustomDrawStage stage) {
    bool defaultDraw = true;
    // The plain event runs first. If it turns default drawing off, the advanced event is skipped.
    if (stage == cdPrePaint && OnCustomDraw) OnCustomDraw(this, rect, defaultDraw);
    if (defaultDraw && OnAdvancedCustomDraw) OnAdvancedCustomDraw(this, rect, stage, defaultDraw);
    return defaultDraw;
}

bool TCustomListView::CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage stage) {
    bool defaultDraw = true;
    if (stage == cdPrePaint && OnCustomDrawItem) OnCustomDrawItem(this, item, state, defaultDraw);
    if (defaultDraw && OnAdvancedCustomDrawItem) OnAdvancedCustomDrawItem(this, item, state, stage, defaultDraw);
    return defaultDraw;
}

bool TCustomListView::CustomDrawSubItem(TListItem* item, int subItem, TCustomDrawState state, TCustomDrawStage stage) {
    bool defaultDraw = true;
    if (stage == cdPrePaint && OnCustomDrawSubItem) OnCustomDrawSubItem(this, item, subItem, state, defaultDraw);
    if (defaultDraw && OnAdvancedCustomDrawSubItem)
        OnAdvancedCustomDrawSubItem(this, item, subItem, state, stage, defaultDraw);
    return defaultDraw;
}

// --- window messages ---

LRESULT TCustomListView::CustomDrawNotify(NMLVCUSTOMDRAW& draw) {
    const DWORD drawStage = draw.nmcd.dwDrawStage;
    const TCustomDrawStage stage = CustomDrawStageOf(drawStage);
    HDC dc = draw.nmcd.hdc;
    // The events draw on the canvas over the window's context; what they leave in the
    // canvas's font and brush becomes the item's font and colours.
    bool defaultDraw = true;
    TCustomDrawLook look{Font().Color(), Color(), nullptr};
    auto onCanvas = [&](const std::function<bool()>& event) {
        defaultDraw = RunCustomDrawEvent(*canvas_, dc, Font(), Color(), look, event);
    };

    // For control stages, the control events run and the work areas are drawn after the paint.
    // Item notifications are asked for only if some item or sub-item event exists, and post-paint
    // only for a control event or shown work areas.
    if (!(drawStage & CDDS_ITEM)) {
        if (IsCustomDrawn(dtControl, stage)) onCanvas([&] { return CustomDraw(draw.nmcd.rc, stage); });
        if (stage == cdPostPaint) DrawWorkAreas(dc);
        if (!defaultDraw) return CDRF_SKIPDEFAULT;
        LRESULT result = CDRF_DODEFAULT;
        if (stage == cdPrePaint) {
            if (IsCustomDrawn(dtItem, cdPrePaint) || IsCustomDrawn(dtItem, cdPostPaint) ||
                IsCustomDrawn(dtSubItem, cdPrePaint) || IsCustomDrawn(dtSubItem, cdPostPaint))
                result |= CDRF_NOTIFYITEMDRAW;
            if (IsCustomDrawn(dtControl, cdPostPaint) || showWorkAreas_) result |= CDRF_NOTIFYPOSTPAINT;
        }
        return result;
    }

    // dwItemSpec is the row index. For owner data, Item fills the scratch item through OnData
    // before the events see it.
    TListItem* item = items_->Item(static_cast<int>(draw.nmcd.dwItemSpec));
    if (!item) return CDRF_DODEFAULT;
    const bool subItem = (drawStage & CDDS_SUBITEM) != 0;
    const TCustomDrawTarget target = subItem ? dtSubItem : dtItem;
    const TCustomDrawState state = draw.nmcd.uItemState;
    if (IsCustomDrawn(target, stage)) {
        onCanvas([&] {
            return subItem ? CustomDrawSubItem(item, draw.iSubItem, state, stage) : CustomDrawItem(item, state, stage);
        });
    }
    if (!defaultDraw) return CDRF_SKIPDEFAULT;
    LRESULT result = CDRF_DODEFAULT;
    if (stage == cdPrePaint) {
        // When the event left a font, its colours and font become this item's, and CDRF_NEWFONT
        // tells the window.
        if (look.font) {
            draw.clrText = ColorToRGB(look.textColor);
            draw.clrTextBk = ColorToRGB(look.backColor);
            SelectObject(dc, look.font);
            result |= CDRF_NEWFONT;
        }
        // Sub-item notifications are asked for on the item's pre-paint, and only when a sub-item
        // event exists.
        if (!subItem && (IsCustomDrawn(dtSubItem, cdPrePaint) || IsCustomDrawn(dtSubItem, cdPostPaint)))
            result |= CDRF_NOTIFYSUBITEMDRAW;
        if (IsCustomDrawn(target, cdPostPaint)) result |= CDRF_NOTIFYPOSTPAINT;
    }
    return result;
}

// Column 0 shows the caption and column k shows sub-item k-1. A column beyond the sub-items, or a
// negative one, gets an empty string. Only column 0 gets an image; the others get -1.
void TCustomListView::AnswerDisplayInfo(NMLVDISPINFO& info) {
    LVITEMA& out = info.item;
    TListItem* item = items_->Item(out.iItem);
    if (!item) return;
    if (out.mask & LVIF_TEXT) {
        const std::string* text = nullptr;
        if (out.iSubItem == 0) text = &item->Caption();
        std::string sub;
        if (out.iSubItem > 0 && out.iSubItem <= item->SubItems().Count()) {
            sub = item->SubItems().Strings(out.iSubItem - 1);
            text = &sub;
        }
        if (out.pszText && out.cchTextMax > 0)
            win::CopyTextToBuffer(text ? *text : std::string(), out.pszText, out.cchTextMax);
    }
    if (out.mask & LVIF_IMAGE) out.iImage = out.iSubItem == 0 ? item->ImageIndex() : -1;
}

void TCustomListView::ItemChanging(TMessage& message, const NMLISTVIEW& nm) {
    // Changes caused by PutIntoWindow are not reported.
    if (puttingItems_) return;
    TListItem* item = items_->Item(nm.iItem);
    if (!item) return;
    // The kind of change is text if the text changed, else image, else state. A result of 1 vetoes
    // the window's change.
    TItemChange change = (nm.uChanged & LVIF_TEXT) ? ctText : (nm.uChanged & LVIF_IMAGE) ? ctImage : ctState;
    if (!CanChange(item, change)) message.Result = 1;
}

void TCustomListView::ItemChanged(const NMLISTVIEW& nm) {
    if (puttingItems_) return;
    TListItem* item = items_->Item(nm.iItem);
    if (!item) return;
    TItemChange change = (nm.uChanged & LVIF_TEXT) ? ctText : (nm.uChanged & LVIF_IMAGE) ? ctImage : ctState;
    Change(item, change);
    // OnSelectItem runs only when the selected bit flipped: old state 0 and new state
    // LVIS_SELECTED give selected = true.
    if (change == ctState && ((nm.uOldState ^ nm.uNewState) & LVIS_SELECTED)) {
        item = items_->Item(nm.iItem);  // OnChange may have changed the list
        if (item) DoSelectItem(item, (nm.uNewState & LVIS_SELECTED) != 0);
    }
}

void TCustomListView::EndLabelEdit(TMessage& message, NMLVDISPINFO& info) {
    // The caption stays ours: the window is never told to keep the text itself.
    message.Result = 0;
    TListItem* item = items_->Item(info.item.iItem);
    if (!item || !info.item.pszText) return;
    std::string text = info.item.pszText;
    Edit(item, text);
    // Owner-data rows have no caption of their own to keep. OnEdited may change the text before it
    // becomes the caption.
    if (!ownerData_) item->SetCaption(text);
}

void TCustomListView::Notify(TMessage& message) {
    auto* header = reinterpret_cast<NMHDR*>(message.LParam);
    if (!header) return;
    switch (header->code) {
        case NM_CUSTOMDRAW: message.Result = CustomDrawNotify(*reinterpret_cast<NMLVCUSTOMDRAW*>(header)); return;
        case LVN_GETDISPINFO: AnswerDisplayInfo(*reinterpret_cast<NMLVDISPINFO*>(header)); return;
        case LVN_ITEMCHANGING: ItemChanging(message, *reinterpret_cast<NMLISTVIEW*>(header)); return;
        case LVN_ITEMCHANGED: ItemChanged(*reinterpret_cast<NMLISTVIEW*>(header)); return;
        case LVN_COLUMNCLICK: {
            int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
            // Clicks are ignored while ColumnClick is off, and so is any column index outside the
            // collection.
            if (columnClick_ && column >= 0 && column < columns_->Count()) ColClick(columns_->Items(column));
            return;
        }
        case LVN_BEGINLABELEDIT: {
            TListItem* item = items_->Item(reinterpret_cast<NMLVDISPINFO*>(header)->item.iItem);
            // 0 lets the window open the edit, and 1 stops it.
            message.Result = (item && !readOnly_ && CanEdit(item)) ? 0 : 1;
            return;
        }
        case LVN_ENDLABELEDIT: EndLabelEdit(message, *reinterpret_cast<NMLVDISPINFO*>(header)); return;
        default: return;
    }
}

namespace {
// The id of the hover timer on this window.
constexpr UINT_PTR kHoverTimerId = 0x4C56;
// The delay used when HoverTime is negative.
constexpr int kSystemHoverMs = 400;
}  // namespace

void TCustomListView::TrackHover(int x, int y) {
    // The timer restarts only when the pointer moves to another item. Moving off every item sets
    // hoverItem_ to -1 and stops the timer, and with HotTrack off no item is tracked at all.
    TListItem* item = HotTrack ? GetItemAt(x, y) : nullptr;
    int index = item ? item->Index() : -1;
    if (index == hoverItem_) return;
    hoverItem_ = index;
    KillTimer(Handle(), kHoverTimerId);
    if (index >= 0) SetTimer(Handle(), kHoverTimerId, static_cast<UINT>(HoverTime >= 0 ? HoverTime : kSystemHoverMs), nullptr);
}

void TCustomListView::HoverRested() {
    KillTimer(Handle(), kHoverTimerId);
    POINT p{};
    GetCursorPos(&p);
    p = ScreenToClient(p);
    TListItem* item = HotTrack ? GetItemAt(p.x, p.y) : nullptr;
    // Selects the item only if the pointer still rests on the hovered item and that item is not
    // already selected. In a single-select list, other selections are cleared first.
    if (!item || item->Index() != hoverItem_ || item->Selected()) return;
    if (!MultiSelect())
        for (int i = 0; i < items_->Count(); ++i)
            if (i != item->Index() && (*items_)[i]->Selected()) (*items_)[i]->SetSelected(false);
    item->SetSelected(true);
    item->SetFocused(true);
}

void TCustomListView::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_MOUSEMOVE:
            TrackHover(static_cast<short>(LOWORD(message.LParam)), static_cast<short>(HIWORD(message.LParam)));
            break;
        case WM_MOUSELEAVE:
            KillTimer(Handle(), kHoverTimerId);
            hoverItem_ = -1;
            break;
        case WM_TIMER:
            // The hover timer ends here. Other timers go on to the base class.
            if (message.WParam == kHoverTimerId) {
                HoverRested();
                return;
            }
            break;
        case WM_PAINT:
        case WM_ERASEBKGND:
            // The window class paints the whole face, into its own paint context.
            DefaultHandler(message);
            return;
        case CN_NOTIFY: Notify(message); return;
        case CM_COLORCHANGED: ApplyColors(); break;
        case CM_FONTCHANGED:
            // lParam 1 makes the window redraw with the new font.
            if (HandleAllocated()) SendMessage(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), 1);
            ApplyColors();
            break;
        default: break;
    }
    TWinControl::Dispatch(message);
}

void TCustomListView::SetPropertyText(const std::string& name, const std::string& value) {
    // Names compare without case, and unknown names go on to the base class. HotTrack and
    // HoverTime are plain fields with no setter.
    if (SameText(name, "ViewStyle"))
        return SetViewStyle(PropertyEnum<TViewStyle>(
            name, value,
            {{"vsIcon", vsIcon}, {"vsSmallIcon", vsSmallIcon}, {"vsList", vsList}, {"vsReport", vsReport}}));
    if (SameText(name, "Checkboxes")) return SetCheckboxes(PropertyBool(name, value));
    if (SameText(name, "RowSelect")) return SetRowSelect(PropertyBool(name, value));
    if (SameText(name, "HotTrack")) return void(HotTrack = PropertyBool(name, value));
    if (SameText(name, "HoverTime")) return void(HoverTime = PropertyInt(name, value));
    if (SameText(name, "GridLines")) return SetGridLines(PropertyBool(name, value));
    if (SameText(name, "MultiSelect")) return SetMultiSelect(PropertyBool(name, value));
    if (SameText(name, "HideSelection")) return SetHideSelection(PropertyBool(name, value));
    if (SameText(name, "ReadOnly")) return SetReadOnly(PropertyBool(name, value));
    if (SameText(name, "ColumnClick")) return SetColumnClick(PropertyBool(name, value));
    if (SameText(name, "ShowColumnHeaders")) return SetShowColumnHeaders(PropertyBool(name, value));
    if (SameText(name, "OwnerData")) return SetOwnerData(PropertyBool(name, value));
    if (SameText(name, "FlatScrollBars")) return SetFlatScrollBars(PropertyBool(name, value));
    if (SameText(name, "HotTrackStyles"))
        return SetHotTrackStyles(PropertySet(
            name, value,
            {{"htHandPoint", htHandPoint}, {"htUnderlineCold", htUnderlineCold}, {"htUnderlineHot", htUnderlineHot}}));
    if (SameText(name, "IconOptions.Arrangement"))
        return iconOptions_->SetArrangement(
            PropertyEnum<TIconArrangement>(name, value, {{"iaTop", TIconArrangement::iaTop}, {"iaLeft", TIconArrangement::iaLeft}}));
    if (SameText(name, "IconOptions.AutoArrange")) return iconOptions_->SetAutoArrange(PropertyBool(name, value));
    if (SameText(name, "IconOptions.WrapText")) return iconOptions_->SetWrapText(PropertyBool(name, value));
    if (SameText(name, "ShowWorkAreas")) return SetShowWorkAreas(PropertyBool(name, value));
    TWinControl::SetPropertyText(name, value);
}

}  // namespace parch
