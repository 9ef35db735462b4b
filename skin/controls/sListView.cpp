#include "skin/controls/sListView.h"

#include <algorithm>

#include "framework/Application.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Rects.h"
#include "platform/os/KernelCalls.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/ListViewClass.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowTree.h"
#include "skin/controls/sEdit.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sScopedPaint.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinText.h"
#include "skin/engine/sVclUtils.h"
#include "skin/frames/acListViewAdapter.h"

namespace parch {

namespace {

constexpr int kListViewKind = 10;
constexpr const char* kSelectionSection = "SELECTION";
// The platform's mark of an item rectangle it could not give.
constexpr int kNoRectSentinel = static_cast<int>(0x80000023);

bool ListPointInside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Lists of Windows 6 and later light up the item under the mouse; the platform answers 6.1.
bool ListHotTrackingSystem() {
    OSVERSIONINFO info;
    return GetVersionEx(&info) && info.dwMajorVersion >= 6;
}

// A hot item shows its selection at half strength over the list's face.
constexpr double kHotBlend = 0.5;
constexpr std::uint32_t kHotBlendKey = 0xFF00FF;

// An underlined copy of the DC's font, selected for as long as it lives (nothing when not asked).
class ListCaptionUnderline {
public:
    ListCaptionUnderline(HDC dc, bool wanted) : dc_(dc) {
        LOGFONT font{};
        if (!wanted || !GetObject(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font)) return;
        font.lfUnderline = 1;
        font_ = CreateFontIndirect(&font);
        old_ = SelectObject(dc, font_);
    }
    ~ListCaptionUnderline() {
        if (font_ == nullptr) return;
        SelectObject(dc_, old_);
        DeleteObject(font_);
    }
    ListCaptionUnderline(const ListCaptionUnderline&) = delete;
    ListCaptionUnderline& operator=(const ListCaptionUnderline&) = delete;

private:
    HDC dc_;
    HFONT font_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

}  // namespace

std::string TruncateTextToHeight(HDC dc, const std::string& text, int width, UINT flags, int maxHeight) {
    if (text.empty()) return text;
    auto heightOf = [&](const std::string& candidate) {
        RECT r{0, 0, width, 0};
        DrawText(dc, candidate.c_str(), static_cast<int>(candidate.size()), &r, flags | DT_CALCRECT);
        return r.bottom - r.top;
    };
    if (heightOf(text) <= maxHeight) return text;
    std::string shortened = text;
    while (!shortened.empty()) {
        // One whole character off the end: never half of a multi-byte one.
        std::size_t end = shortened.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(shortened[end]) & 0xC0) == 0x80) --end;
        shortened.erase(end);
        if (!shortened.empty() && heightOf(shortened + "...") <= maxHeight) return shortened + "...";
    }
    return "...";
}

TsCustomListView::TsCustomListView(TComponent* owner) : TsSkinnedControl(owner, kListViewKind, true) {
    SkinData().BackgroundDirty = true;
    boundLabel_ = std::make_unique<TsBoundLabel>(SkinData());
    AfterConstruction();
}

TsCustomListView::~TsCustomListView() {
    ReleaseAdapter(adapter_);
    boundLabel_.reset();
    hooked_ = false;
}

TCustomImageList* TsCustomListView::CurrentImages() const {
    return ViewStyle() == vsIcon ? LargeImages() : SmallImages();
}

void TsCustomListView::UpdateSelectionIndex() {
    selectionSection_ = GetSectionIndex(SkinData().GetSkinManager(), kSelectionSection);
}

void TsCustomListView::HookCustomDraw(bool active) {
    hooked_ = active;
}

// Only an advanced item handler takes the drawing over; a plain one only colours the row.
bool TsCustomListView::UserDrawsItems() const {
    return static_cast<bool>(OnAdvancedCustomDrawItem);
}

bool TsCustomListView::DrawsItems() const {
    return hooked_ && SkinData().IsSkinned() && !UserDrawsItems() && (ComponentState() & csDesigning) == 0;
}

void TsCustomListView::ApplySkinColors() {
    const TsGeneralData* section = SkinData().Section();
    if (section == nullptr) return;
    if (!SkinData().CustomColor()) SetColor(static_cast<TColor>(section->Color));
    if (!SkinData().CustomFont()) Font().SetColor(static_cast<TColor>(section->FontColor));
}

void TsCustomListView::RestorePlainColors() {
    if (!SkinData().CustomColor()) SetColor(clWindow);
    if (!SkinData().CustomFont()) Font().SetColor(clWindowText);
}

namespace {

// The list's adapter: header sections answer the mouse only as far as the list's columns do.
class TsListHeaderAdapter final : public TacListViewWnd {
public:
    TsListHeaderAdapter(TsCustomListView& list, TsSkinManager* manager)
        : TacListViewWnd(list.Handle(), manager, list.SkinData().SkinSection(), false, &list), list_(list) {}

protected:
    bool HeaderSectionsLightUp() const override { return list_.ColumnClick() && list_.HighlightHeaders; }
    bool HeaderSectionsPress() const override { return list_.ColumnClick(); }
    bool FitsHeaderCaptions() const override { return true; }
    // The list becomes the manager's hot control, so the next control that turns hot tells it.
    void HeaderSectionLit() override {
        if (TsSkinManager* manager = list_.SkinData().GetSkinManager()) manager->SetActiveControl(&list_);
    }

private:
    TsCustomListView& list_;
};

}  // namespace

void TsCustomListView::AttachAdapter() {
    ReleaseAdapter(adapter_);
    TsSkinManager* manager = SkinData().GetSkinManager();
    if (!HandleAllocated() || manager == nullptr || !SkinData().IsSkinned()) return;
    adapter_ = std::make_unique<TsListHeaderAdapter>(*this, manager);
}

bool TsCustomListView::AdapterFitsSkin() {
    return adapter_ != nullptr && HandleAllocated() && adapter_->Handle() == Handle() &&
           adapter_->SkinManager() == SkinData().GetSkinManager() && adapter_->Section() == SkinData().SkinSection();
}

void TsCustomListView::CreateWnd() {
    TsSkinnedControl::CreateWnd();
    SkinData().Loaded();
    if (!SkinData().IsSkinned()) return;
    ApplySkinColors();
    HookCustomDraw(true);
    UpdateSelectionIndex();
    AttachAdapter();
}

void TsCustomListView::DestroyWnd() {
    ReleaseAdapter(adapter_);
    TsSkinnedControl::DestroyWnd();
}

void TsCustomListView::SetViewStyle(TViewStyle value) {
    if (viewStyleChange_) return;
    if (!HandleAllocated()) {
        TsSkinnedControl::SetViewStyle(value);
        return;
    }
    viewStyleChange_ = true;
    SkinData().BeginUpdate();
    TsSkinnedControl::SetViewStyle(value);
    viewStyleChange_ = false;
    // Icons are laid out afresh to the list's present width, also when the style stays.
    constexpr WPARAM kArrangeByStyle = 0;
    SendMessage(Handle(), LVM_ARRANGE, kArrangeByStyle, 0);
    SkinData().EndUpdate(false);
    if (!SkinData().IsSkinned()) return;
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // The header is a window of its own, which the list's redraw leaves as it was.
    if (ViewStyle() == vsReport) PaintHeader();
}

bool TsCustomListView::SkinCommand(TMessage& message) {
    TsCommonData& data = SkinData();
    const bool own = IsOwnManagerCommand(message, data);
    switch (SkinCommandOf(message.WParam)) {
        case scSkinLoaded:
            if (!own) return false;
            SharedControlMessageHandler(message, &data);
            HookCustomDraw(data.IsSkinned());
            return true;
        case scSkinRemoved: {
            if (!own) return false;
            TListItems::UpdateGuard guard(Items());
            SharedControlMessageHandler(message, &data);
            ReleaseAdapter(adapter_);
            RestorePlainColors();
            HookCustomDraw(false);
            if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
            return true;
        }
        case scRefreshFromSkin: {
            if (!own) return false;
            TListItems::UpdateGuard guard(Items());
            HookCustomDraw(true);
            SharedControlMessageHandler(message, &data);
            if (data.IsSkinned() && (ComponentState() & csLoading) == 0) {
                ApplySkinColors();
                // A fitting adapter takes the refresh itself; a new one would paint its
                // window-sized picture into fresh memory.
                if (!AdapterFitsSkin()) AttachAdapter();
                UpdateSelectionIndex();
                if (HandleAllocated())
                    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
            }
            return true;
        }
        case scResumePainting:
            // The header is a window of its own: it is drawn again here, with the list.
            if (data.CheckUpdating()) return false;
            data.PrintTarget = nullptr;
            data.SetUpdating(false);
            PaintHeader();
            return true;
        case scGraphicMouseLeave:
            // Another control turned hot: the mouse is no longer over the header.
            if (adapter_ != nullptr) adapter_->ForgetHoverColumn();
            return false;
        case scIsSkinned:
        case scScrollNotify1: message.Result = 1; return true;
        case scMustPaintingWait: message.Result = data.PaintSuspended ? 1 : 0; return true;
        case scGetApplication: message.Result = reinterpret_cast<LRESULT>(Application); return true;
        default: return false;
    }
}

namespace {

template <typename Column>
void DropNoImage(Column& column) {
    if ((column.mask & LVCF_IMAGE) != 0 && column.iImage == -1) column.mask &= ~LVCF_IMAGE;
}

}  // namespace

void TsCustomListView::WndProc(TMessage& message) {
    if (message.Msg == SkinCommandMessage && SkinCommand(message)) return;
    // A column without a picture must not ask the header for one.
    if ((message.Msg == LVM_SETCOLUMNA || message.Msg == LVM_INSERTCOLUMNA) && message.LParam != 0)
        DropNoImage(*reinterpret_cast<LVCOLUMNA*>(message.LParam));
    if ((message.Msg == LVM_SETCOLUMNW || message.Msg == LVM_INSERTCOLUMNW) && message.LParam != 0)
        DropNoImage(*reinterpret_cast<LVCOLUMNW*>(message.LParam));
    if (SkinData().IsSkinned() && (ComponentState() & csCreating) == 0 && message.Msg == CM_UIACTIVATE) {
        message.Result = 1;
        return;
    }
    if (SkinData().IsSkinned() && SharedControlMessageHandler(message, &SkinData())) return;
    if (message.Msg == CM_MOUSELEAVE && message.LParam == 0) MouseLeftList();
    TsSkinnedControl::WndProc(message);
    if (message.Msg == WM_STYLECHANGED && message.WParam == static_cast<WPARAM>(GWL_STYLE)) ForgetHeaderStates();
    // Shown, the list takes the skin's adapter and selection where a skin came without a refresh.
    if (message.Msg == CM_SHOWINGCHANGED && SkinData().IsSkinned()) {
        if (!AdapterFitsSkin()) AttachAdapter();
        UpdateSelectionIndex();
    }
    if (DrawsItems() && ListHotTrackingSystem()) {
        switch (message.Msg) {
            case WM_MOUSEMOVE:
                TrackHotItem(
                    POINT{static_cast<short>(LOWORD(message.LParam)), static_cast<short>(HIWORD(message.LParam))});
                break;
            case WM_MOUSELEAVE:
            case CM_MOUSELEAVE: DropHotItem(); break;
            case WM_SIZE:
            case WM_WINDOWPOSCHANGED: SkinData().BackgroundDirty = true; break;
            default: break;
        }
    }
    // The label keeps its own enabled state: only place, visibility and reading order follow.
    if (message.Msg != CM_ENABLEDCHANGED) FollowWithBoundLabel(boundLabel_.get(), *this, 0, message);
}

void TsCustomListView::MouseLeftList() {
    if (adapter_ == nullptr || !SkinData().IsSkinned() || ViewStyle() != vsReport) return;
    // Onto the header the mouse is still over the list.
    POINT cursor{};
    GetCursorPos(&cursor);
    if (adapter_->Header() != nullptr && WindowFromPoint(cursor) == adapter_->Header()) return;
    adapter_->ForgetHoverColumn();
}

void TsCustomListView::PaintHeader() {
    HWND header = adapter_ != nullptr ? adapter_->Header() : nullptr;
    if (header == nullptr) return;
    TsWindowDCScope dc(header);
    if (dc.Handle() != nullptr) adapter_->PaintHeader(dc.Handle());
}

// Columns that stop being clickable leave no header section lit or held: the header starts
// afresh with a new adapter.
void TsCustomListView::ForgetHeaderStates() {
    if (ColumnClick() || adapter_ == nullptr) return;
    if (adapter_->HoverColumn() < 0 && adapter_->PressedColumn() < 0) return;
    HWND header = adapter_->Header();
    if (header != nullptr && GetCapture() == header) ReleaseCapture();
    AttachAdapter();
    if (header != nullptr) RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// ----- hot item -----

void TsCustomListView::InvalidateItem(int index) {
    if (!HandleAllocated() || index < 0 || index >= Items().Count()) return;
    RECT bounds = Items()[index]->DisplayRect(LVIR_BOUNDS);
    if (!IsRectEmpty(bounds)) InvalidateRect(Handle(), &bounds, true);
}

void TsCustomListView::TrackHotItem(POINT p) {
    // The item under the mouse is redrawn to light up; the one that was hot goes back.
    TListItem* over = GetItemAt(p.x, p.y);
    const int index = over != nullptr ? over->Index() : -1;
    if (index == mouseItem_) return;
    mouseItem_ = index;
    if (hotItem_ >= 0 && hotItem_ != index) {
        InvalidateItem(hotItem_);
        hotItem_ = -1;
    }
    InvalidateItem(index);
}

void TsCustomListView::DropHotItem() {
    const int previous = hotItem_;
    hotItem_ = -1;
    mouseItem_ = -1;
    InvalidateItem(previous);
}

bool TsCustomListView::TakesHotItem(TListItem& item, RECT bounds) {
    if (!ListHotTrackingSystem() || !HandleAllocated()) return false;
    POINT p{};
    GetCursorPos(&p);
    p = ScreenToClient(p);
    RECT clip{};
    GetClipBox(Canvas().Handle(), &clip);
    RECT visible{std::max(bounds.left, clip.left), std::max(bounds.top, clip.top), std::min(bounds.right, clip.right),
                 std::min(bounds.bottom, clip.bottom)};
    const RECT client = ClientRect();
    if (!ListPointInside(client, p) || !ListPointInside(bounds, p) || !ListPointInside(visible, p)) return false;
    if (hotItem_ != item.Index()) {
        InvalidateItem(hotItem_);
        hotItem_ = item.Index();
    }
    return true;
}

void TsCustomListView::PrepareCache() {
    TsCommonData& data = SkinData();
    data.PrepareCacheBitmap();
    TBitmap& cache = *data.CacheBitmap;
    const RECT all{0, 0, Width(), Height()};
    if (Parent() != nullptr)
        PaintControlFaceOnParent(data, *Parent(), 0, all, POINT{Left(), Top()}, cache, true);
    else
        PaintControlFace(data, EmptyBackdrop, 0, all, POINT{0, 0}, cache, true);
    data.BackgroundDirty = false;
}

void TsCustomListView::BlendListFace(TBitmap& bitmap, RECT where) {
    TsCommonData& data = SkinData();
    if (data.BackgroundDirty || data.CacheBitmap == nullptr) PrepareCache();
    if (data.CacheBitmap == nullptr) return;
    // The cache holds the whole window: the client area starts inside the frame.
    const int frame = BorderStyle() == bsSingle ? (Ctl3D() ? 2 : 1) : 0;
    const RECT source{where.left + frame, where.top + frame, where.right + frame, where.bottom + frame};
    BlendKeyedRect(bitmap, 0, 0, *data.CacheBitmap, source, kHotBlend, kHotBlendKey);
}

// ----- item drawing -----

bool TsCustomListView::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) const {
    if (DrawsItems() && target == dtItem && stage == cdPrePaint) return true;
    return TsSkinnedControl::IsCustomDrawn(target, stage);
}

bool TsCustomListView::CustomDraw(const RECT& rect, TCustomDrawStage stage) {
    return TsSkinnedControl::CustomDraw(rect, stage);
}

bool TsCustomListView::CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage stage) {
    if (!DrawsItems() || item == nullptr) return TsSkinnedControl::CustomDrawItem(item, state, stage);
    // A plain item handler runs first: it may draw the item itself, or leave a brush for its row.
    if (stage == cdPrePaint && OnCustomDrawItem) {
        bool defaultDraw = true;
        OnCustomDrawItem(this, item, state, defaultDraw);
        if (!defaultDraw) return false;
    }
    if (stage != cdPrePaint && stage != cdPostPaint) return false;
    if (viewStyleChange_ || SkinData().CheckUpdating()) return false;
    drawState_ = state;
    drawStage_ = stage;
    DrawItem(*item, state, stage);
    // The platform never draws an item while the list draws its own.
    return false;
}

bool TsCustomListView::CustomDrawSubItem(TListItem* item, int subItem, TCustomDrawState state, TCustomDrawStage stage) {
    return TsSkinnedControl::CustomDrawSubItem(item, subItem, state, stage);
}

bool TsCustomListView::CaptionUnderlined(const TListItem& item) {
    if (HotTrackStyles() == 0 || !HandleAllocated()) return false;
    const bool hot = SendMessage(Handle(), LVM_GETHOTITEM, 0, 0) == item.Index();
    return (HotTrackStyles() & (hot ? htUnderlineHot : htUnderlineCold)) != 0;
}

TColor TsCustomListView::ItemFontColor(bool selected) const {
    TsSkinManager* manager = SkinData().GetSkinManager();
    TColor color = const_cast<TsCustomListView*>(this)->Font().Color();
    if (selected && manager != nullptr && !SkinData().CustomFont()) color = manager->GetSelectionFontColor(Focused());
    if (!Enabled()) color = MixColorsHalf(color, Color());
    return color;
}

void TsCustomListView::PaintSelection(TBitmap& bitmap, RECT where, bool hot) {
    TsSkinManager* manager = SkinData().GetSkinManager();
    if (manager != nullptr && IsValidSectionIndex(manager->Tables(), selectionSection_)) {
        FillRectWithColor(bitmap.Canvas().Handle(), RECT{0, 0, bitmap.Width(), bitmap.Height()}, Color());
        PaintSkinSection(selectionSection_, kSelectionSection, InitBackgroundSource(&bitmap, 0, 0), Focused() ? 1 : 0,
                         RECT{0, 0, bitmap.Width(), bitmap.Height()}, POINT{where.left, where.top}, bitmap, manager);
    } else {
        const TColor fill = manager != nullptr ? manager->GetSelectionColor(Focused()) : clHighlight;
        FillRectWithColor(bitmap.Canvas().Handle(), RECT{0, 0, bitmap.Width(), bitmap.Height()}, fill);
    }
    if (hot) BlendListFace(bitmap, where);
}

void TsCustomListView::WriteCaption(HDC dc, const std::string& caption, RECT r, UINT flags, bool selected, bool hot) {
    TsSkinManager* manager = SkinData().GetSkinManager();
    const bool inSelection = selected && !SkinData().CustomFont() && manager != nullptr &&
                             IsValidSectionIndex(manager->Tables(), selectionSection_);
    SetBkMode(dc, TRANSPARENT);
    if (!inSelection) {
        SetTextColor(dc, ColorToRGB(ItemFontColor(selected && !hot)));
        DrawTextOnDC(dc, caption, r, flags);
        return;
    }
    // On the selection the caption takes that section's colours, active while the list has the
    // focus and the row is more than hot; the font stays the one the context holds.
    HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
    TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.Handle();  // the canvas selects its own tools once, and keeps them from then on
    SelectObject(dc, font);
    WriteSectionText(canvas, caption, Enabled(), r, flags, selectionSection_, Focused() && !hot, manager);
    canvas.SetHandle(nullptr);
    SelectObject(dc, font);
}

int TsCustomListView::DrawCheckOrStateImage(TListItem& item, HDC dc, RECT box, POINT stateImageAt, bool selected) {
    TsSkinManager* manager = SkinData().GetSkinManager();
    if (StateImages() != nullptr && item.StateIndex() >= 0 && item.StateIndex() < StateImages()->Count()) {
        TCanvas canvas;
        canvas.SetHandle(dc);
        StateImages()->Draw(canvas, stateImageAt.x, stateImageAt.y, item.StateIndex(), Enabled());
        canvas.SetHandle(nullptr);
        return StateImages()->Width() + 2;
    }
    if (!Checkboxes()) return 0;
    const int width = SmallCheckBoxWidth(manager);
    const int height = box.bottom - box.top;
    if (width <= 0 || height <= 0) return 0;
    auto bitmap = NewPf32Bitmap(width, height);
    BitBlt(bitmap->Canvas().Handle(), 0, 0, width, height, dc, box.left, box.top, SRCCOPY);
    if (!selected) FillRectWithColor(bitmap->Canvas().Handle(), RECT{0, 0, width, height}, Color());
    DrawSmallCheckBox(RECT{0, 0, width, height}, item.Checked() ? 1 : 0, Enabled(), *bitmap,
                      InitBackgroundSource(bitmap.get(), 0, 0), manager);
    BitBlt(dc, box.left, box.top, width, height, bitmap->Canvas().Handle(), 0, 0, SRCCOPY);
    return width + 2;
}

bool TsCustomListView::SubItemLeftToSkin(TListItem& item, int column) {
    bool defaultDraw = true;
    if (OnAdvancedCustomDrawSubItem) OnAdvancedCustomDrawSubItem(this, &item, column, drawState_, drawStage_, defaultDraw);
    if (defaultDraw && OnCustomDrawSubItem) OnCustomDrawSubItem(this, &item, column, drawState_, defaultDraw);
    return defaultDraw;
}

void TsCustomListView::DrawSubItems(TListItem& item, HDC dc, RECT row, bool selected, bool intoRowBitmap) {
    const int columns = Columns().Count();
    int x = row.left + (columns > 0 ? Columns().Items(0)->Width() : 0);
    // On the list's canvas the sub-items take what the canvas holds; in a selected row's
    // picture, the selection's text colour.
    const TColor textColor = intoRowBitmap ? ItemFontColor(selected)
                             : Enabled()   ? Canvas().Font().Color()
                                           : MixColorsHalf(Canvas().Font().Color(), Color());
    TCustomImageList* images = SmallImages();
    HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
    for (int c = 1; c < columns; ++c) {
        TListColumn* column = Columns().Items(c);
        const int width = column->Width();
        if (item.SubItems().Count() >= c && SubItemLeftToSkin(item, c) && width > 0) {
            RECT cell{x, row.top, x + width - 4, row.bottom};
            const int image = item.SubItemImages(c - 1);
            if (images != nullptr && image >= 0 && image < images->Count()) {
                TCanvas canvas;
                canvas.SetHandle(dc);
                images->Draw(canvas, cell.left + 1, cell.top + (cell.bottom - cell.top - images->Height()) / 2, image,
                             Enabled());
                canvas.SetHandle(nullptr);
                SelectObject(dc, font);  // the picture's canvas leaves its own font behind
                cell.left += images->Width() + 2;
            }
            cell.left += 3;
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, ColorToRGB(textColor));
            UINT flags = TextAlignFlags(*this, column->Alignment()) | DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS |
                         DT_SINGLELINE | DT_VCENTER;
            DrawTextOnDC(dc, item.SubItems().Strings(c - 1), cell, flags);
        }
        if (GridLines() && GetCapture() != Handle())
            FillRectWithColor(dc, RECT{x, row.top, x + 1, row.bottom}, clBtnFace);
        x += width;
    }
}

void TsCustomListView::DrawReportRow(TListItem& item, RECT row, bool selected, bool hot, TColor rowColor) {
    HDC listDC = Canvas().Handle();
    const int width = row.right - row.left, height = row.bottom - row.top;
    auto bitmap = NewPf32Bitmap(width, height);
    HDC dc = bitmap->Canvas().Handle();
    // The row's texts are in the font of the list's canvas, as the list's context holds it.
    HGDIOBJ rowFont = GetCurrentObject(listDC, OBJ_FONT);
    const int firstWidth = Columns().Count() > 0 ? Columns().Items(0)->Width() : width;
    TsSkinManager* manager = SkinData().GetSkinManager();
    const bool selectionSection = manager != nullptr && IsValidSectionIndex(manager->Tables(), selectionSection_);
    // Without a whole selected row the caption's label is the item's own, in the row's picture.
    RECT label = item.DisplayRect(LVIR_LABEL);
    OffsetRect(&label, -row.left, -row.top);
    // Selected without the skin's selection, only the caption's text is lit (and framed when
    // focused).
    RECT litText = label;
    if (!RowSelect()) {
        RECT measured{0, 0, 0, 0};
        const std::string& text = item.Caption();
        DrawText(listDC, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_SINGLELINE);
        litText.right = std::min<int>(label.left + measured.right + 5, label.right);
    }
    if (selected) {
        FillRectWithColor(dc, RECT{0, 0, width, height}, Color());
        RECT highlight{0, 0, RowSelect() ? width : std::min(width, firstWidth), height};
        if (!RowSelect() && !selectionSection) highlight = litText;
        if (!IsRectEmpty(highlight)) {
            auto selection = NewPf32Bitmap(highlight.right - highlight.left, highlight.bottom - highlight.top);
            PaintSelection(*selection,
                           RECT{row.left + highlight.left, row.top + highlight.top, row.left + highlight.right,
                                row.top + highlight.bottom},
                           hot);
            BitBlt(dc, highlight.left, highlight.top, selection->Width(), selection->Height(),
                   selection->Canvas().Handle(), 0, 0, SRCCOPY);
        }
    } else {
        FillRectWithColor(dc, RECT{0, 0, width, height}, rowColor);
    }
    // A whole-row selection puts the state image in the row's top-left corner, the icon where the
    // list places it and the caption right after them; a check box stands 3 pixels in.
    const int stateHeight = StateImages() != nullptr ? StateImages()->Height() : 0;
    const POINT stateAt = RowSelect() ? POINT{2, 0} : POINT{3, (height - stateHeight) / 2};
    const int box = DrawCheckOrStateImage(item, dc, RECT{3, 0, 3 + height, height}, stateAt, selected);
    int iconRight = RowSelect() ? box : box + 3;
    if (TCustomImageList* images = SmallImages()) {
        RECT icon = item.DisplayRect(LVIR_ICON);
        OffsetRect(&icon, -row.left, -row.top);
        if (!RowSelect()) icon = RECT{iconRight, 0, iconRight + images->Width(), height};
        if (item.ImageIndex() >= 0 && item.ImageIndex() < images->Count()) {
            TCanvas canvas;
            canvas.SetHandle(dc);
            images->Draw(canvas, icon.left + (icon.right - icon.left - images->Width()) / 2,
                         icon.top + (icon.bottom - icon.top - images->Height()) / 2, item.ImageIndex(), Enabled());
            canvas.SetHandle(nullptr);
        }
        iconRight = icon.right;
    }
    // A whole selected row's caption runs to the end of its column (2 pixels short while the
    // column is being resized); otherwise it ends a pixel inside the item's label.
    const bool resizing = GetCapture() != nullptr && GetParent(GetCapture()) == Handle();
    const int captionRight = RowSelect() ? (resizing ? firstWidth - 2 : firstWidth) : label.right - 1;
    RECT caption{iconRight + 2, 0, captionRight, height};
    if (!IsRectEmpty(caption)) {
        // Pictures drawn before may have left another font in the context.
        SelectObject(dc, rowFont);
        ListCaptionUnderline underline(dc, CaptionUnderlined(item));
        WriteCaption(dc, item.Caption(), caption,
                     DT_NOPREFIX | DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, selected, hot);
    }
    if (selected && !hot && !RowSelect() && Focused() && !selectionSection && !IsRectEmpty(litText))
        DrawFocusRect(dc, &litText);
    if (GridLines() && GetCapture() != Handle()) FillRectWithColor(dc, RECT{0, height - 1, width, height}, clBtnFace);
    if (selected) {
        // A selected row is one picture, its sub-items in it.
        SelectObject(dc, rowFont);
        DrawSubItems(item, dc, RECT{0, 0, width, height}, !hot && RowSelect(), true);
        BitBlt(listDC, row.left, row.top, width, height, dc, 0, 0, SRCCOPY);
        return;
    }
    // Elsewhere the sub-items go onto the list's canvas, where their handlers draw too.
    BitBlt(listDC, row.left, row.top, width, height, dc, 0, 0, SRCCOPY);
    DrawSubItems(item, listDC, row, false, false);
}

RECT TsCustomListView::IconViewCheckBox(TListItem& item, RECT bounds, int boxWidth) {
    const int height = std::max(SmallCheckBoxHeight(SkinData().GetSkinManager()), 1);
    TCustomImageList* large = LargeImages();
    if (large != nullptr && item.ImageIndex() >= 0) {
        // Beside the bottom of the large icon, the two centred together.
        const RECT icon = item.DisplayRect(LVIR_ICON);
        const int left = icon.left + (icon.right - icon.left - large->Width() - boxWidth) / 2;
        return RECT{left, icon.bottom - height, left + boxWidth, icon.bottom};
    }
    const int left = bounds.left + (bounds.right - bounds.left - boxWidth - 2) / 2 - boxWidth;
    return RECT{left, bounds.top + 4, left + boxWidth, bounds.top + 4 + height};
}

void TsCustomListView::DrawOtherView(TListItem& item, RECT bounds, bool selected, bool hot, TColor rowColor) {
    HDC dc = Canvas().Handle();
    RECT label = item.DisplayRect(LVIR_LABEL);
    RECT icon = item.DisplayRect(LVIR_ICON);
    const bool iconView = ViewStyle() == vsIcon;
    FillRectWithColor(dc, bounds, rowColor);
    UINT flags = DT_NOPREFIX;
    std::string caption = item.Caption();
    if (iconView) {
        flags |= DT_CENTER | DT_END_ELLIPSIS | DT_WORD_ELLIPSIS |
                 (IconOptions().WrapText() ? DT_WORDBREAK : DT_SINGLELINE);
        if (selected) {
            // A selected caption's label ends just below its text.
            RECT measured = label;
            DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &measured, flags | DT_CALCRECT);
            label.bottom = std::min<LONG>(measured.bottom + 2, label.bottom);
        }
        // A hot item counts as selected for its look, yet its caption is shortened as a cold one.
        if (!selected || hot)
            caption = TruncateTextToHeight(dc, caption, label.right - label.left, flags, label.bottom - label.top);
    } else {
        flags |= DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER;
    }
    TsSkinManager* manager = SkinData().GetSkinManager();
    const bool selectionSection = manager != nullptr && IsValidSectionIndex(manager->Tables(), selectionSection_);
    RECT text = label;
    if (selected && !IsRectEmpty(label)) {
        if (!iconView) {
            RECT measured{0, 0, 0, 0};
            DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &measured, DT_CALCRECT | DT_SINGLELINE);
            text.right = std::min<int>(label.left + measured.right + 5, label.right);
        }
        // Lists of Windows 6 and later select the whole item in the skin, not only its text.
        RECT highlight = text;
        if (selectionSection && ListHotTrackingSystem()) {
            highlight = bounds;
            if (ViewStyle() == vsReport && Columns().Count() > 0)
                highlight.right = std::min<int>(highlight.right, bounds.left + Columns().Items(0)->Width());
        }
        if (!IsRectEmpty(highlight)) {
            auto bitmap = NewPf32Bitmap(highlight.right - highlight.left, highlight.bottom - highlight.top);
            PaintSelection(*bitmap, highlight, hot);
            BitBlt(dc, highlight.left, highlight.top, bitmap->Width(), bitmap->Height(), bitmap->Canvas().Handle(), 0,
                   0, SRCCOPY);
        }
    }
    if (!iconView) {
        label.left += 2;
        label.right -= 1;
    }
    {
        ListCaptionUnderline underline(dc, CaptionUnderlined(item));
        WriteCaption(dc, caption, label, flags, selected, hot);
    }
    // Without a selection section the focused item shows where the focus is.
    if (selected && !hot && Focused() && !selectionSection && !IsRectEmpty(text)) DrawFocusRect(dc, &text);
    const int boxWidth = Checkboxes() ? SmallCheckBoxWidth(manager) + 2 : 0;
    if (Checkboxes()) {
        const RECT box = iconView ? IconViewCheckBox(item, bounds, boxWidth)
                                  : RECT{bounds.left + 3, bounds.top, bounds.left + 3 + boxWidth, bounds.bottom};
        const int stateHeight = StateImages() != nullptr ? StateImages()->Height() : 0;
        DrawCheckOrStateImage(item, dc, box, POINT{box.left, box.top + (box.bottom - box.top - stateHeight) / 2},
                              selected);
    }
    TCustomImageList* images = CurrentImages();
    if (images != nullptr && item.ImageIndex() >= 0 && item.ImageIndex() < images->Count() && !IsRectEmpty(icon)) {
        // The icon keeps clear of the check box beside it.
        RECT area = icon;
        if ((iconView || ViewStyle() == vsSmallIcon) && ListHotTrackingSystem()) area.left += boxWidth;
        if (!selected) FillRectWithColor(dc, icon, Color());
        images->Draw(Canvas(), area.left + (area.right - area.left - images->Width()) / 2,
                     area.top + (area.bottom - area.top - images->Height()) / 2, item.ImageIndex(), Enabled());
    }
}

void TsCustomListView::DrawItem(TListItem& item, TCustomDrawState, TCustomDrawStage) {
    RECT bounds = item.DisplayRect(LVIR_BOUNDS);
    if (IsRectEmpty(bounds) || bounds.left == kNoRectSentinel) return;
    // A list that hides its selection while unfocused shows the item plainly.
    bool selected = item.Selected() && (!HideSelection() || Focused());
    // An item under the mouse looks selected, at half strength.
    const bool hot = !selected && TakesHotItem(item, bounds);
    selected = selected || hot;
    // What a plain item handler left in the brush colours an unselected row.
    const TColor rowColor = Canvas().Brush().Color();
    if (ViewStyle() == vsReport)
        DrawReportRow(item, bounds, selected, hot, rowColor);
    else
        DrawOtherView(item, bounds, selected, hot, rowColor);
}

}  // namespace parch
