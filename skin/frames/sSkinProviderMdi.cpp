// The skin provider on an MDI parent: the MDI area object that adapts the client window, the
// "MDIAREA" section in the frame image, a maximized child's icon and buttons in the menu line,
// and the window menu's list of children.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "framework/Application.h"
#include "framework/Menus.h"
#include "framework/WinControls.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/Rects.h"
#include "platform/win/Mdi.h"
#include "platform/win/MenuBar.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/SysCommand.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/acDials.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/sMDIForm.h"
#include "skin/frames/sSkinMenus.h"
#include "skin/frames/sSkinProvider.h"
#include "skin/frames/sSystemMenu.h"

namespace parch {

namespace {

// Window-menu items the provider makes carry this bit in their Tag, the children's items with
// the child's index below it.
constexpr std::intptr_t kMdiWindowMenuTag = 0x200;
constexpr std::intptr_t kMdiWindowMenuSeparatorTag = kMdiWindowMenuTag | 0x100000;

POINT MdiPointOf(LPARAM lParam) {
    return POINT{static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF)};
}

bool MdiContains(const RECT& rect, POINT point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

UINT_PTR MdiBarItemData(HMENU bar, int position) {
    MENUITEMINFO info;
    info.fMask = MIIM_DATA | MIIM_FTYPE;
    if (!GetMenuItemInfo(bar, static_cast<UINT>(position), 1, &info) || !(info.fType & MFT_OWNERDRAW)) return 0;
    return info.dwItemData;
}

// An entry of the window menu that no menu item put there (the MDI client's own list).
bool MdiForeignEntry(HMENU handle, int position) {
    MENUITEMINFO info;
    info.fMask = MIIM_ID;
    if (!GetMenuItemInfo(handle, static_cast<UINT>(position), 1, &info)) return false;
    return TMenuItem::FromCommand(info.wID) == nullptr;
}

// The size of a maximized child's button without a picture in the skin.
constexpr int kMdiDefaultButtonSize = 16;

// The provider of the MDI child that stands in its parent's frame now.
TsSkinProvider* activeMDIChildProvider = nullptr;

// The MDI child made while its parent's active child was maximized, until its first paint: it
// takes the maximized child's place, and a restore reaching it before it was ever painted is
// not taken, so that it shows in that place.
TsSkinProvider* createdWhileMaximized = nullptr;

bool MdiLiesInside(HWND window, HWND client) {
    RECT outer{};
    GetWindowRect(window, &outer);
    RECT area{};
    GetClientRect(client, &area);
    POINT topLeft{area.left, area.top};
    POINT bottomRight{area.right, area.bottom};
    ClientToScreen(client, &topLeft);
    ClientToScreen(client, &bottomRight);
    return outer.left >= topLeft.x && outer.top >= topLeft.y && outer.right <= bottomRight.x &&
           outer.bottom <= bottomRight.y;
}

// Takes WS_VISIBLE off a window for a while and puts it back unless the window went: the window
// system places it then as a hidden window, painting none of the steps.
class MdiOutOfSight {
public:
    explicit MdiOutOfSight(HWND window) : window_(window), visible_((Style(window) & WS_VISIBLE) != 0) {
        if (visible_) SetStyle(Style(window) & ~WS_VISIBLE);
    }
    MdiOutOfSight(const MdiOutOfSight&) = delete;
    MdiOutOfSight& operator=(const MdiOutOfSight&) = delete;
    ~MdiOutOfSight() {
        if (visible_ && IsWindow(window_) && !(Style(window_) & WS_VISIBLE)) SetStyle(Style(window_) | WS_VISIBLE);
    }

private:
    static DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE)); }
    void SetStyle(DWORD style) { SetWindowLongPtr(window_, GWL_STYLE, static_cast<LONG_PTR>(style)); }
    HWND window_;
    bool visible_;
};

// The MDI children of the client that holds child, child among them.
std::vector<TCustomForm*> MdiChildrenBeside(HWND child) {
    std::vector<TCustomForm*> children;
    HWND client = GetParent(child);
    for (HWND h = client ? GetWindow(client, GW_CHILD) : nullptr; h; h = GetWindow(h, GW_HWNDNEXT))
        if (auto* form = dynamic_cast<TCustomForm*>(TWinControl::FindControl(h));
            form && form->FormStyle() == fsMDIChild)
            children.push_back(form);
    return children;
}

bool MdiCaptionButton(LRESULT code) {
    return code == HTMINBUTTON || code == HTMAXBUTTON || code == HTCLOSE;
}

RECT MdiCentred(const RECT& around, int width, int height) {
    int left = around.left + (around.right - around.left - width) / 2;
    int top = around.top + (around.bottom - around.top - height) / 2;
    return RECT{left, top, left + width, top + height};
}

// The helper form that keeps a maximized child's skinned buttons on screen while a menu loop
// runs on the parent: the window system would draw its own buttons into the menu bar meanwhile.
constexpr int kMdiIconsWidth = 60;

int MdiIconsHeight() {
    return GetSystemMetrics(SM_CYMENU) + 3;
}

class TacMDIIconsForm;
// The one helper form of the process, and the provider whose frame image it shows.
TacMDIIconsForm* mdiIconsForm = nullptr;
const TsSkinProvider* mdiIconsPainter = nullptr;

class TacMDIIconsForm : public TForm {
public:
    TacMDIIconsForm() : TForm(Application) {
        Tag = kHelperFormTag;
        SetBorderStyle(bsNone);
        SetName("acMDIIcons");
    }
    TacMDIIconsForm(const TacMDIIconsForm&) = delete;
    TacMDIIconsForm& operator=(const TacMDIIconsForm&) = delete;
    // Also when the application frees it first.
    ~TacMDIIconsForm() override {
        if (mdiIconsForm != this) return;
        mdiIconsForm = nullptr;
        mdiIconsPainter = nullptr;
    }

protected:
    void CreateParams(TCreateParams& params) override {
        TForm::CreateParams(params);
        params.ExStyle |= WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
    }
};

}  // namespace

// ---- The MDI area

void TsSkinProvider::UpdateMDIArea(bool on) {
    if (!on) {
        mdiForm_.reset();
        return;
    }
    if (passive_ || form_->FormStyle() != fsMDIForm || (form_->ComponentState() & csDestroying)) return;
    if (mdiForm_ && mdiForm_->ClientAdapter() && !WndAnswersSkinCommand(form_->ClientHandle(), kCmdIsSkinned))
        mdiForm_.reset();
    if (!mdiForm_) mdiForm_ = std::make_unique<TsMDIForm>(*this);
    mdiForm_->Connect();
}

// The menu line is laid out afresh on every paint, so a new background is all the frame needs
// before the form paints it again (the region too, when it changed).
void TsSkinProvider::InvalidateFrame() {
    skinData_->BackgroundDirty = true;
    if (form_->HandleAllocated()) SendMessage(form_->Handle(), WM_NCPAINT, 0, 0);
}

void TsSkinProvider::RefreshMDIParentFrame(bool border) {
    if (TsSkinProvider* parent = MDIParentProvider()) RefreshParentFrame(*parent, border);
}

void TsSkinProvider::RefreshParentFrame(TsSkinProvider& parent, bool border) {
    if (!parent.form_->HandleAllocated()) return;
    HWND window = parent.form_->Handle();
    if (!parent.drawNonClientArea_) {
        RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_INVALIDATE);
        return;
    }
    parent.skinData_->BeginUpdate();
    // The menu line is laid out afresh on the next paint: a changed background is all it needs.
    if (parent.mdiForm_) parent.InvalidateFrame();
    parent.skinData_->BackgroundDirty = true;
    parent.skinData_->EndUpdate(false);
    if (HWND client = parent.form_->ClientHandle())
        RedrawWindow(client, nullptr, nullptr,
                     RDW_FRAME | RDW_ERASE | RDW_INTERNALPAINT | RDW_INVALIDATE | (border ? RDW_UPDATENOW : 0));
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    if (border && parent.borderForm_) parent.borderForm_->UpdateBorderWindow(false, 255);
}

void TsSkinProvider::PaintMDIArea(TBitmap& image) {
    TacMDIWnd* adapter = mdiForm_ ? mdiForm_->ClientAdapter() : nullptr;
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!adapter || !manager) return;
    int index = GetSectionIndex(manager, "MDIAREA");
    if (!IsValidSectionIndex(manager->Tables(), index)) return;
    RECT area = adapter->ClientRectInImage();
    area.left = std::max<LONG>(area.left, 0);
    area.top = std::max<LONG>(area.top, 0);
    area.right = std::min<LONG>(area.right, image.Width());
    area.bottom = std::min<LONG>(area.bottom, image.Height());
    PaintSkinSection(index, "MDIAREA", EmptyBackdrop, 0, area, POINT{0, 0}, image, manager);
}

// ---- A maximized child in the menu line

TCustomForm* TsSkinProvider::MaximizedActiveMDIChild() const {
    if (form_->FormStyle() != fsMDIForm) return nullptr;
    TCustomForm* child = form_->ActiveMDIChild();
    return child && child->HandleAllocated() && IsZoomed(child->Handle()) ? child : nullptr;
}

bool TsSkinProvider::ShowsMDIButtons() const {
    if (!form_->HandleAllocated() || !GetMenu(form_->Handle())) return false;
    TCustomForm* child = MaximizedActiveMDIChild();
    return child && (child->BorderIcons() & biSystemMenu);
}

const TsTitleButtonRecord& TsSkinProvider::MDIButton(int hitCode) const {
    switch (hitCode) {
        case kMDIChildRestoreHit: return mdiButtons_.Restore;
        case kMDIChildMinimizeHit: return mdiButtons_.Min;
        default: return mdiButtons_.Close;
    }
}

// The buttons stand at the right end of the last menu line, each as wide as its picture, one
// pixel apart and one pixel inside the frame, centred on the line's height. Painting and
// hit-testing both use these rectangles.
void TsSkinProvider::LayOutMDIButtons() {
    mdiButtons_.Close.HitCode = kMDIChildCloseHit;
    mdiButtons_.Restore.HitCode = kMDIChildRestoreHit;
    mdiButtons_.Min.HitCode = kMDIChildMinimizeHit;
    for (auto* button : {&mdiButtons_.Close, &mdiButtons_.Restore, &mdiButtons_.Min}) button->Rect = RECT{};
    if (!ShowsMDIButtons()) return;
    TsSkinManager* manager = skinData_->GetSkinManager();
    SIZE button{kMdiDefaultButtonSize, kMdiDefaultButtonSize};
    if (manager && manager->ConstData().GlobalInfo >= 0) {
        int global = manager->ConstData().GlobalInfo;
        auto image = [&](const char* small, const char* big) {
            int index = manager->GetMaskIndex(global, "GLOBALINFO", small);
            return IsValidMaskIndex(manager->Tables(), index) ? index
                                                              : manager->GetMaskIndex(global, "GLOBALINFO", big);
        };
        mdiButtons_.Close.ImageIndex = image("SICONCLOSE", "BICONCLOSE");
        mdiButtons_.Restore.ImageIndex = image("SICONNORM", "BICONNORM");
        mdiButtons_.Min.ImageIndex = image("SICONMIN", "BICONMIN");
        if (IsValidMaskIndex(manager->Tables(), mdiButtons_.Close.ImageIndex)) {
            const TsMaskData& close = manager->Tables().Masks[static_cast<size_t>(mdiButtons_.Close.ImageIndex)];
            button = SIZE{MaskFrameWidth(close), MaskStateHeight(close)};
        }
    }
    HWND window = form_->Handle();
    const int lineHeight = GetSystemMetrics(SM_CYMENU) - 1;
    // The bar's rows lie between the window system's caption and the client area: measured
    // from there, a hit test does not lay the bar out again.
    RECT windowRect{};
    GetWindowRect(window, &windowRect);
    POINT clientOrigin{0, 0};
    ClientToScreen(window, &clientOrigin);
    const int barHeight = clientOrigin.y - windowRect.top - GetFrameWidth(window) - GetSysCaptionHeight(*form_);
    const int lines = std::max(1, barHeight / GetSystemMetrics(SM_CYMENU));
    const RECT shadow = ShadowSize();
    const int frame = borderForm_ ? borderForm_->FrameWidth(true) : GetFrameWidth(window);
    const int inner = borderForm_ ? 0 : GetFrameWidth(window);
    const int top = inner + CaptionHeight(true) + shadow.top + (lineHeight - static_cast<int>(button.cy)) / 2 +
                    (lines - 1) * lineHeight;
    const int right = FrameImageSize().cx - frame - shadow.right;
    int place = 0;
    for (auto* record : {&mdiButtons_.Close, &mdiButtons_.Restore, &mdiButtons_.Min}) {
        ++place;
        const int left = right - place * (static_cast<int>(button.cx) + 1);
        record->Rect = RECT{left, top, left + button.cx, top + button.cy};
    }
}

int TsSkinProvider::MDIButtonAt(POINT frame) {
    if (!ShowsMDIButtons()) return 0;
    LayOutMDIButtons();
    for (const auto* button : {&mdiButtons_.Close, &mdiButtons_.Restore, &mdiButtons_.Min})
        if (MdiContains(button->Rect, frame)) return button->HitCode;
    return 0;
}

void TsSkinProvider::PaintMDIMenuItems(TBitmap& image) {
    if (!ShowsMDIButtons()) return;
    LayOutMDIButtons();
    TCustomForm* child = form_->ActiveMDIChild();
    HWND window = form_->Handle();
    HMENU bar = GetMenu(window);
    std::vector<RECT> items = win::MenuBarItemRects(window, win::MenuBarRect(window));
    POINT origin = WindowOriginInImage();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        if (MdiBarItemData(bar, i) != kMdiBarIconData) continue;
        RECT rect = items[static_cast<size_t>(i)];
        OffsetRect(&rect, origin.x, origin.y);
        // The icon fills the line's height but for a pixel above and below, one pixel in from
        // the line's start.
        const int side = std::max(0, static_cast<int>(rect.bottom - rect.top) - 2);
        const RECT square{rect.left + 1, rect.top + 1, rect.left + 1 + side, rect.top + 1 + side};
        PaintFormIconOnFrame(image, *child, square);
    }
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!manager) return;
    auto draw = [&](const TsTitleButtonRecord& button, bool enabled) {
        if (button.Rect.right <= button.Rect.left || !IsValidMaskIndex(manager->Tables(), button.ImageIndex)) return;
        const TsMaskData& mask = manager->Tables().Masks[static_cast<size_t>(button.ImageIndex)];
        RECT place = MdiCentred(button.Rect, MaskFrameWidth(mask), MaskStateHeight(mask));
        bool dimmed = !enabled || (button.State == 0 && !activeLook_);
        TsBackgroundSource behind{&image, 0, 0, TransparentKey, true};
        DrawMaskGlyph(image, POINT{place.left, place.top}, button.State, dimmed ? 2 : 1, mask, behind);
    };
    draw(mdiButtons_.Min, MDIChildAllows(kMDIChildMinimizeHit));
    draw(mdiButtons_.Restore, MDIChildAllows(kMDIChildRestoreHit));
    draw(mdiButtons_.Close, true);
}

// What the active child's system menu allows: a child with its own provider answers through its
// skinned system menu, another one through its border icons.
bool TsSkinProvider::MDIChildAllows(int code) const {
    TCustomForm* child = form_->ActiveMDIChild();
    if (!child) return false;
    if (code == kMDIChildCloseHit) return true;
    auto* provider =
        reinterpret_cast<TsSkinProvider*>(child->Perform(SkinCommandMessage, static_cast<WPARAM>(scGetProvider) << 16, 0));
    if (provider != nullptr && !provider->Passive()) {
        TsSystemMenu& menu = provider->SystemMenu();
        return code == kMDIChildMinimizeHit ? menu.EnabledMin() : menu.EnabledRestore();
    }
    const TBorderIcons icons = child->BorderIcons();
    return code == kMDIChildMinimizeHit ? (icons & biMinimize) != 0 : (icons & biMaximize) != 0;
}

// The command may free the child: nothing may follow it.
void TsSkinProvider::ClickMDIButton(int code) {
    TCustomForm* child = form_->ActiveMDIChild();
    if (!child || !child->HandleAllocated()) return;
    // A dimmed button does nothing, also when its release comes by another way.
    if (!MDIChildAllows(code)) return;
    UINT command = code == kMDIChildCloseHit ? SC_CLOSE : code == kMDIChildRestoreHit ? SC_RESTORE : SC_MINIMIZE;
    SendMessage(child->Handle(), WM_SYSCOMMAND, command, 0);
}

// ---- The skinned buttons during a menu loop

RECT TsSkinProvider::MDIIconsRect() const {
    HWND window = form_->Handle();
    RECT bounds{};
    GetWindowRect(window, &bounds);
    const int frame = GetFrameWidth(window);
    const int left = bounds.right - frame - kMdiIconsWidth;
    const int top = bounds.top + frame + GetSysCaptionHeight(*form_);
    return RECT{left, top, left + kMdiIconsWidth, top + MdiIconsHeight()};
}

POINT TsSkinProvider::MDIIconsImageOrigin() const {
    RECT bounds{};
    GetWindowRect(form_->Handle(), &bounds);
    const RECT place = MDIIconsRect();
    const POINT origin = WindowOriginInImage();
    return POINT{origin.x + place.left - bounds.left, origin.y + place.top - bounds.top};
}

void TsSkinProvider::EnterMDIMenuLoop() {
    TCustomForm* child = form_->ActiveMDIChild();
    if (inMenuLoop_ || !child || !child->HandleAllocated() || !IsZoomed(child->Handle())) return;
    SetInMenuLoop(true);
    if (!mdiIconsForm) mdiIconsForm = new TacMDIIconsForm();
    mdiIconsPainter = this;
    mdiIconsForm->OnPaint = [this](TObject* sender) { PaintMDIIcons(sender); };
    const RECT place = MDIIconsRect();
    HWND helper = mdiIconsForm->Handle();
    SetWindowPos(helper, HWND_TOP, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOACTIVATE | SWP_NOREDRAW | SWP_SHOWWINDOW);
    // The screen shows a window's own picture only: it is painted before the loop goes on, so
    // that no moment shows it empty.
    UpdateWindow(helper);
}

void TsSkinProvider::ExitMDIMenuLoop() {
    delete mdiIconsForm;
    SetInMenuLoop(false);
}

void TsSkinProvider::ForgetMDIIcons() {
    if (mdiIconsPainter == this) delete mdiIconsForm;
}

void TsSkinProvider::PaintMDIIcons(TObject* sender) {
    auto* helper = dynamic_cast<TCustomForm*>(sender);
    TBitmap* image = skinData_->CacheBitmap.get();
    if (!helper || !image || !form_->HandleAllocated()) return;
    const POINT from = MDIIconsImageOrigin();
    BitBlt(helper->Canvas().Handle(), 0, 0, kMdiIconsWidth, MdiIconsHeight(), image->Canvas().Handle(), from.x, from.y,
           SRCCOPY);
}

// ---- The window menu

bool TsSkinProvider::InitWindowMenu(TMessage& message) {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (!manager || !manager->SkinnedPopups() || HIWORD(static_cast<DWORD>(message.LParam)) != 0) return false;
    TMenuItem* windowMenu = form_->WindowMenu() ? TMenuItem::FromHandle(form_->WindowMenu()) : nullptr;
    if (!windowMenu) return false;
    for (int i = windowMenu->Count() - 1; i >= 0; --i)
        if (windowMenu->Items(i)->Tag & kMdiWindowMenuTag) windowMenu->Delete(i);
    if (form_->FormStyle() != fsMDIForm || form_->MDIChildCount() == 0) return false;
    HMENU handle = windowMenu->Handle();
    if (reinterpret_cast<HMENU>(message.WParam) != handle) return false;

    for (int i = 0; i < windowMenu->Count(); ++i) windowMenu->Items(i)->InitiateAction();
    // The client's own entries for the children give way to skinned items; the application's
    // own items of the menu stay.
    for (int position = GetMenuItemCount(handle) - 1; position >= 0; --position)
        if (MdiForeignEntry(handle, position)) DeleteMenu(handle, static_cast<UINT>(position), MF_BYPOSITION);
    if (windowMenu->Count() == 0 || !windowMenu->Items(windowMenu->Count() - 1)->IsLine()) {
        auto* separator = new TMenuItem(windowMenu);
        separator->SetCaption("-");
        separator->Tag = kMdiWindowMenuSeparatorTag;
        windowMenu->Add(separator);
    }
    TCustomForm* active = form_->ActiveMDIChild();
    for (int i = 0; i < form_->MDIChildCount(); ++i) {
        TCustomForm* child = form_->MDIChildren(i);
        if (!child->Visible()) continue;
        auto* item = new TMenuItem(windowMenu);
        item->SetCaption(child->Caption());
        item->Tag = kMdiWindowMenuTag + i;
        item->SetChecked(child == active);
        item->OnClick = [this](TObject* sender) { WindowMenuClick(sender); };
        windowMenu->Add(item);
    }
    SkinableMenusOf(*manager).HookItemTree(windowMenu, true);
    message.Result = 0;
    return true;
}

void TsSkinProvider::WindowMenuClick(TObject* sender) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item || form_->FormStyle() != fsMDIForm || !form_->ClientHandle()) return;
    std::intptr_t index = item->Tag - kMdiWindowMenuTag;
    if (index < 0 || index >= form_->MDIChildCount()) return;
    TCustomForm* child = form_->MDIChildren(static_cast<int>(index));
    SendMessage(form_->ClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->Handle()), 0);
}

// ---- Messages

bool TsSkinProvider::HandleMDIMessage(TMessage& message, const TWndMethod& inherited) {
    if (form_->FormStyle() == fsMDIChild) return HandleMDIChildMessage(message, inherited);
    if (form_->FormStyle() != fsMDIForm) return false;
    switch (message.Msg) {
        case WM_WINDOWPOSCHANGED: {
            // The window system changes the frame when a maximized child's items come into the
            // bar or leave it: the menu line is painted again.
            const auto* position = reinterpret_cast<const WINDOWPOS*>(message.LParam);
            if (position && (position->flags & SWP_FRAMECHANGED)) skinData_->BackgroundDirty = true;
            return false;
        }
        case WM_NCHITTEST: {
            if (!borderForm_) return false;
            int code = MDIButtonAt(ScreenToFrame(MdiPointOf(message.LParam)));
            if (code == 0) return false;
            message.Result = code;
            return true;
        }
        case WM_INITMENUPOPUP: return InitWindowMenu(message);
        case WM_ENTERMENULOOP: EnterMDIMenuLoop(); return false;
        default: return false;
    }
}

TsSkinProvider* TsSkinProvider::ActiveMDIChildProvider() {
    return activeMDIChildProvider;
}

void TsSkinProvider::ForgetActiveMDIChild() {
    if (activeMDIChildProvider == this) activeMDIChildProvider = nullptr;
    if (createdWhileMaximized == this) createdWhileMaximized = nullptr;
}

void TsSkinProvider::ClearActiveMDIChild() {
    activeMDIChildProvider = nullptr;
}

void TsSkinProvider::MDIChildCreating() {
    HWND client = form_->HandleAllocated() ? GetParent(form_->Handle()) : nullptr;
    if (!client) return;
    // The parent takes the skin with its first skinned child.
    if (!MDIParentProvider() && Application)
        if (TCustomForm* main = Application->MainForm(); main && main->HandleAllocated()) TrySkinWindow(main->Handle());
    BOOL maximized = 0;
    SendMessage(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized));
    createdWhileMaximized = maximized ? this : nullptr;
}

bool TsSkinProvider::CreatedWhileMaximized() const {
    return createdWhileMaximized == this;
}

void TsSkinProvider::MaximizeIfCreatedWhileMaximized() {
    if (createdWhileMaximized != this || !form_->HandleAllocated()) return;
    createdWhileMaximized = nullptr;
    SendMessage(form_->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
}

// A plain face leaves the client part of the frame image unused: a child wholly inside the
// client keeps only the image's rows above its client area, down to the first client row.
void TsSkinProvider::MDIChildErasing() {
    if (createdWhileMaximized == this) activeMDIChildProvider = this;
    TBitmap* image = skinData_->CacheBitmap.get();
    if (ClientFromImage() || !image || !form_->HandleAllocated()) return;
    HWND client = GetParent(form_->Handle());
    if (!client || !MdiLiesInside(form_->Handle(), client)) return;
    const int rows = TopAreaHeight() + 1;
    if (rows < image->Height()) image->SetSize(image->Width(), rows);
}

// A child the client made is shown or activated: the parent's menu line, MDI area and client
// edge are painted again (the MDI area object is attached afresh when it was lost).
void TsSkinProvider::MDIChildActivationShown() {
    if (form_->FormStyle() != fsMDIChild || !form_->Showing() || !(form_->FormState() & fsCreatedMDIChild)) return;
    TsSkinProvider* parent = MDIParentProvider();
    if (!parent || !parent->form_->HandleAllocated()) return;
    parent->skinData_->BackgroundDirty = true;
    parent->UpdateMDIArea(true);
    SendMessage(parent->form_->Handle(), WM_NCPAINT, 1, 0);
    if (HWND client = parent->form_->ClientHandle()) SendMessage(client, WM_NCPAINT, 1, 0);
}

// Holds the MDI parent's painting while a maximized child's system command runs; the hold ends
// once, also when the command throws out or frees the parent.
class TsSkinProvider::MDIParentHold {
public:
    MDIParentHold(TsSkinProvider* parent, bool hold)
        : parent_(hold ? parent : nullptr), alive_(parent_ ? parent_->alive_ : nullptr) {
        if (parent_) parent_->skinData_->BeginUpdate();
    }
    MDIParentHold(const MDIParentHold&) = delete;
    MDIParentHold& operator=(const MDIParentHold&) = delete;
    ~MDIParentHold() { End(); }
    void End() {
        if (TsSkinProvider* parent = std::exchange(parent_, nullptr); parent && *alive_)
            parent->skinData_->EndUpdate(false);
    }

private:
    TsSkinProvider* parent_;
    std::shared_ptr<bool> alive_;
};

// Holds the MDI parent's painting (for a maximized child) and its window region while a child's
// close runs, and paints the parent once when it ends, accepted, refused or thrown out of.
class TsSkinProvider::MDIParentUpdate {
public:
    MDIParentUpdate(TsSkinProvider* parent, bool hold)
        : parent_(parent), alive_(parent ? parent->alive_ : nullptr), hold_(parent, hold) {
        if (!parent_) return;
        wasInMenuLoop_ = parent_->inMenuLoop_;
        parent_->SetInMenuLoop(true);
    }
    MDIParentUpdate(const MDIParentUpdate&) = delete;
    MDIParentUpdate& operator=(const MDIParentUpdate&) = delete;
    ~MDIParentUpdate() {
        if (!alive_ || !*alive_) return;
        parent_->SetInMenuLoop(wasInMenuLoop_);
        hold_.End();
        RefreshParentFrame(*parent_, true);
    }

private:
    TsSkinProvider* parent_;
    std::shared_ptr<bool> alive_;
    MDIParentHold hold_;
    bool wasInMenuLoop_ = false;
};

// The close may free the child and this provider with it.
void TsSkinProvider::CloseMDIChild(TMessage& message, const TWndMethod& inherited) {
    std::shared_ptr<bool> alive = alive_;
    MDIParentUpdate update(MDIParentProvider(), form_->HandleAllocated() && IsZoomed(form_->Handle()));
    inherited(message);
    if (*alive) SetHotButton(0);
}

// A maximized child's icon and buttons stand in its parent's menu line: when it stops being the
// maximized active one, the parent's frame is painted without them.
bool TsSkinProvider::HandleMDIChildMessage(TMessage& message, const TWndMethod& inherited) {
    switch (message.Msg) {
        case WM_SYSCOMMAND: return HandleMDIChildSysCommand(message, inherited);
        case WM_NCHITTEST: {
            // The window system would show its own buttons over the skin's while WS_SYSMENU is on.
            if (borderForm_) return false;
            int code = HitTest(MdiPointOf(message.LParam));
            if (MdiCaptionButton(code)) UpdateSysMenuStyle(true);
            return false;
        }
        case WM_MDIACTIVATE:
        case WM_MDIDESTROY: {
            bool maximized = IsZoomed(form_->Handle());
            inherited(message);
            TsSkinProvider* parent = MDIParentProvider();
            if (!parent || !parent->form_->HandleAllocated()) return true;
            if (maximized) {
                SendMessage(parent->form_->Handle(), WM_NCPAINT, 0, 0);
                RefreshMDIParentFrame(true);
            } else {
                parent->InvalidateFrame();
            }
            activeMDIChildProvider = this;
            return true;
        }
        default: return false;
    }
}

// The child's icon and buttons come into the parent's menu line.
void TsSkinProvider::MDIChildMaximized() {
    if (form_->FormStyle() != fsMDIChild || !form_->Showing()) return;
    if (TsSkinProvider* parent = MDIParentProvider()) {
        parent->skinData_->BackgroundDirty = true;
        RedrawWindow(parent->form_->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    }
    RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_INVALIDATE);
}

// The window system shows the child maximized as it would show a hidden one, without painting
// its steps on the way; the child's new picture is on screen when the command returns.
void TsSkinProvider::MaximizeMDIChild(TMessage& message, const TWndMethod& inherited) {
    activeMDIChildProvider = this;
    std::shared_ptr<bool> alive = alive_;
    HWND window = form_->Handle();
    {
        MdiOutOfSight hidden(window);
        inherited(message);
    }
    if (!*alive) return;
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INTERNALPAINT);
    if (TsSkinProvider* parent = MDIParentProvider(); parent && parent->mdiForm_) RefreshMDIParentFrame(true);
}

// Only one child stands maximized: restoring one (an icon too) brings every other maximized child
// back to its normal place, so that the restored one is seen; all children are painted again.
void TsSkinProvider::RestoreMDIChild(TMessage& message, const TWndMethod& inherited, bool maximized) {
    ForgetActiveMDIChild();
    {
        MDIParentHold hold(MDIParentProvider(), maximized);
        inherited(message);
    }
    skinData_->BackgroundDirty = true;
    UpdateSysMenuStyle(true);
    for (TCustomForm* child : MdiChildrenBeside(form_->Handle())) {
        if (child != form_ && child->WindowState() == wsMaximized) child->SetWindowState(wsNormal);
        if (child->HandleAllocated())
            RedrawWindow(child->Handle(), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
    }
    RefreshMDIParentFrame(true);
}

bool TsSkinProvider::HandleMDIChildSysCommand(TMessage& message, const TWndMethod& inherited) {
    const bool maximized = IsZoomed(form_->Handle());
    switch (message.WParam & 0xFFF0) {
        case SC_MINIMIZE:
            if (maximized) RefreshMDIParentFrame(true);
            {
                MDIParentHold hold(MDIParentProvider(), maximized);
                inherited(message);
            }
            RefreshMDIParentFrame(true);
            // The image of the child at its old size is of no more use: the minimized child's
            // frame is painted into a new one.
            if (skinData_->CacheBitmap) skinData_->CacheBitmap->SetSize(0, 0);
            skinData_->BackgroundDirty = true;
            return true;
        case SC_MAXIMIZE: MaximizeMDIChild(message, inherited); return true;
        case SC_CLOSE: CloseMDIChild(message, inherited); return true;
        case SC_RESTORE:
            if (CreatedWhileMaximized()) {
                message.Result = 0;
                return true;
            }
            // A minimized child restored may come back maximized: the parent's frame waits too.
            RestoreMDIChild(message, inherited, maximized || IsIconic(form_->Handle()));
            return true;
        // The parent's menu line takes the keyboard's menu commands; the child does not.
        case SC_KEYMENU: message.Result = 0; return true;
        // The parent is not held while other commands run: their default handling may run a
        // menu or a move loop.
        default: return false;
    }
}

void TsSkinProvider::PassMDIChildDestroy(TMessage& message, const TWndMethod& inherited) {
    // Once the handle is gone the parent is no longer found through it.
    TsSkinProvider* parent = MDIParentProvider();
    inherited(message);
    if (!parent || !parent->form_->HandleAllocated()) return;
    parent->InvalidateFrame();
    HWND client = parent->form_->ClientHandle();
    if (client && !parent->form_->ActiveMDIChild())
        RedrawWindow(client, nullptr, nullptr,
                     RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INTERNALPAINT | RDW_INVALIDATE);
}

}  // namespace parch
