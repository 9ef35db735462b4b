// The skin provider's menus: its skinned system menu, the form's menu line drawn into the frame
// picture, and the menu messages that concern them.

#include <memory>
#include <vector>

#include "framework/Menus.h"
#include "framework/Scrolling.h"
#include "platform/gdi/Rects.h"
#include "platform/win/Input.h"
#include "platform/win/MenuBar.h"
#include "platform/win/Messages.h"
#include "platform/win/PopupMenus.h"
#include "platform/win/SysCommand.h"
#include "platform/win/SystemMenu.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sSkinMenus.h"
#include "skin/frames/sSkinProvider.h"
#include "skin/frames/sSystemMenu.h"

namespace parch {

namespace {

constexpr UINT kPopupSystemMenuMessage = 0x0313;

}  // namespace

TsSystemMenu& TsSkinProvider::SystemMenu() {
    if (systemMenu_ == nullptr) systemMenu_ = new TsSystemMenu(this);
    return *systemMenu_;
}

void TsSkinProvider::PopupSystemMenu(int x, int y) {
    if (!form_->HandleAllocated()) return;
    TsSkinManager* manager = skinData_->GetSkinManager();
    TsSystemMenu& menu = SystemMenu();
    if (manager != nullptr && manager->SkinnedPopups()) {
        menu.UpdateItems(menu.ExtItemCount() > 0);
        if (MakeSkinMenu) {
            if (menu.Items()->Count() > 0 && menu.Items()->Items(0)->Name() == "SkinSelectItem") {
                menu.Items()->Delete(0);
                if (menu.Items()->Count() > 0 && menu.Items()->Items(0)->IsLine()) menu.Items()->Delete(0);
            }
            menu.AddSkinItems();
        }
        SkinableMenusOf(*manager).HookPopupMenu(&menu, true);
        menu.SetPopupComponent(form_);
        menu.Popup(x, y);
        return;
    }
    PopupWindowsSystemMenu(x, y);
}

// Without skinned popups the window's own system menu shows, with the items the form allows.
void TsSkinProvider::PopupWindowsSystemMenu(int x, int y) {
    HWND window = form_->Handle();
    HMENU menu = GetSystemMenu(window, 0);
    if (menu == nullptr) return;
    TsSystemMenu& queries = SystemMenu();
    auto enable = [menu](UINT command, bool on) {
        EnableMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    TWindowState state = form_->WindowState();
    // Out of sight of the window system while its menu changes: it would draw its own caption
    // over the skinned one.
    const LONG_PTR style = GetWindowLongPtr(window, GWL_STYLE);
    SetWindowLongPtr(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_VISIBLE));
    enable(SC_RESTORE, queries.VisibleRestore() && queries.EnabledRestore());
    enable(SC_MOVE, state != wsMinimized && queries.EnabledMove());
    enable(SC_SIZE, queries.VisibleSize() && state == wsNormal && queries.EnabledSize());
    enable(SC_MINIMIZE, queries.VisibleMin() && queries.EnabledMin());
    enable(SC_MAXIMIZE, queries.VisibleMax() && queries.EnabledMax());
    enable(SC_CLOSE, queries.VisibleClose());
    SetWindowLongPtr(window, GWL_STYLE, style);
    UINT command = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, window, nullptr));
    if (command != 0) PostMessage(window, WM_SYSCOMMAND, command, 0);
}

// Below the title icon, where a click on the icon or Alt+Space opens the system menu.
POINT TsSkinProvider::SystemMenuPointBelowIcon() const {
    HWND window = form_->Handle();
    RECT bounds{};
    GetWindowRect(window, &bounds);
    const bool minimized = form_->WindowState() == wsMinimized;
    if (form_->FormStyle() == fsMDIChild) {
        int y = bounds.top + GetSysCaptionHeight(*form_) + 4;
        return POINT{bounds.left, minimized ? y - 16 : y};
    }
    const int frame = GetFrameWidth(window);
    const int inner = borderForm_ ? 0 : frame;
    int y = bounds.top + inner + form_->BorderWidth() + IconHeight() + inner;
    return POINT{bounds.left + frame, minimized ? y - 16 : y};
}

void TsSkinProvider::PopupSystemMenuBelowIcon() {
    POINT at = SystemMenuPointBelowIcon();
    PopupSystemMenu(at.x, at.y);
}

// The window system moves the icon while the button is held. Let go where it was pressed, the
// child's system menu opens at the pointer: the skin took the child's WS_SYSMENU, so the window
// system opens none.
void TsSkinProvider::ClickMinimizedChildCaption(TMessage& message, const TWndMethod& inherited) {
    HWND window = form_->Handle();
    RECT before{};
    GetWindowRect(window, &before);
    std::shared_ptr<bool> alive = alive_;
    inherited(message);
    if (!*alive || !form_->HandleAllocated() || !IsIconic(window)) return;
    RECT after{};
    GetWindowRect(window, &after);
    if (!EqualRect(&before, &after)) return;
    CancelPress();
    SetHotButton(0);
    POINT at{};
    GetCursorPos(&at);
    PopupSystemMenu(at.x, at.y);
}

bool TsSkinProvider::HandleMenuMessage(TMessage& message, const TWndMethod& inherited) {
    switch (message.Msg) {
        case WM_INITMENUPOPUP: {
            // The skin draws the frame: the window system's keyboard sizing is not offered in
            // its own system menu.
            TsSkinManager* manager = skinData_->GetSkinManager();
            if (manager != nullptr && manager->SkinnedPopups() && HIWORD(static_cast<DWORD>(message.LParam)) != 0)
                EnableMenuItem(reinterpret_cast<HMENU>(message.WParam), SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
            return false;
        }
        case WM_NCLBUTTONDOWN: {
            if (message.WParam == static_cast<WPARAM>(HTCAPTION) && form_->FormStyle() == fsMDIChild &&
                IsIconic(form_->Handle())) {
                ClickMinimizedChildCaption(message, inherited);
                return true;
            }
            if (message.WParam != static_cast<WPARAM>(HTSYSMENU)) return false;
            // The program may answer the click itself; otherwise the skinned menu opens.
            message.Result = 0;
            std::shared_ptr<bool> alive = alive_;
            inherited(message);
            if (!*alive || message.Result != 0 || !form_->HandleAllocated()) return true;
            CancelPress();
            SetHotButton(0);
            PopupSystemMenuBelowIcon();
            return true;
        }
        case WM_SYSCOMMAND: {
            const UINT command = static_cast<UINT>(message.WParam & 0xFFF0);
            if (form_->FormStyle() == fsMDIChild) return false;
            if (command == SC_KEYMENU && message.LParam == ' ' && systemMenuRemoved_ && HasBorder()) {
                std::shared_ptr<bool> alive = alive_;
                inherited(message);
                if (*alive && form_->HandleAllocated()) PopupSystemMenuBelowIcon();
                return true;
            }
            if (command == SC_MAXIMIZE || command == SC_RESTORE) {
                // The maximize button moved away under the mouse: it is released, not left hot.
                std::shared_ptr<bool> alive = alive_;
                inherited(message);
                if (!*alive || !form_->HandleAllocated()) return true;
                if (VisibleMax()) hotCode_ = HTMAXBUTTON;
                SetHotButton(0);
                return true;
            }
            return false;
        }
        case WM_NCRBUTTONDOWN:
            return message.WParam == static_cast<WPARAM>(HTCAPTION) || message.WParam == static_cast<WPARAM>(HTSYSMENU);
        case WM_NCRBUTTONUP: {
            if (!HasBorder()) return false;
            POINT at = PointFromLParam(message.LParam);
            // The border window's title is taller than the form's own: it measures its own.
            int code = borderForm_ ? borderForm_->HitTest(at) : HitTest(at);
            if (code == HTCAPTION || code == HTSYSMENU) {
                SetHotButton(0);
                PopupSystemMenu(at.x, at.y);
            }
            message.Result = 0;
            return true;
        }
        case kPopupSystemMenuMessage: {
            POINT at{};
            GetCursorPos(&at);
            PopupSystemMenu(at.x, at.y);
            return true;
        }
        case WM_MENUSELECT:
        case WM_EXITMENULOOP:
            // The window system drew the bar's highlight plainly: the skinned line takes over.
            inherited(message);
            if (form_->Menu() != nullptr && form_->HandleAllocated() && IsSkinnedNow()) {
                skinData_->BackgroundDirty = true;
                PaintFrameToWindow();
            }
            if (message.Msg == WM_EXITMENULOOP) ClearMenuBgCache();
            return true;
        default: return false;
    }
}

// The form's items are drawn where the bar lays them out; the active MDI child's merged items
// are drawn group by group between them, the form's items of a group the child has left out.
void TsSkinProvider::PaintMenuLine(TBitmap& image) {
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (manager == nullptr || form_->Menu() == nullptr || !form_->HandleAllocated()) return;
    if (!menuLineImage_) menuLineImage_ = std::make_unique<TBitmap>(0, 0, pf32bit);
    HWND window = form_->Handle();
    if (!PaintMenuLineBackground(*manager, window, image, *menuLineImage_, MenuLineSection())) return;
    const RECT band = win::MenuBarRect(window);
    const int width = band.right - band.left;
    const int height = band.bottom - band.top;
    // The items are drawn onto a copy of the line, then the whole line goes into the frame.
    TBitmap work(width, height, pf32bit);
    CopyPixels32(work, 0, 0, *menuLineImage_, 0, 0, width, height);
    std::vector<RECT> places = win::MenuBarItemRects(window, band);
    for (RECT& place : places) OffsetRect(&place, -band.left, -band.top);
    const HMENU bar = GetMenu(window);
    menuWalk_ = MenuLineWalk{&work.Canvas(), bar, &places, width};
    for (int position = 0; position < static_cast<int>(places.size()); ++position) {
        const RECT& place = places[static_cast<size_t>(position)];
        TMenuItem* item = MenuLineItemAt(bar, position);
        if (item == nullptr) {
            // The maximized child's icon takes its place at the start of the line.
            if (position == 0) menuWalk_.At = POINT{place.right, place.top};
            continue;
        }
        if (item->GetParentMenu() != form_->Menu()) continue;  // a merged item: in its group's run
        bool mergedGroup = PaintMergedMenuItems(item->GroupIndex());
        if (mergedGroup || item->GroupIndex() == menuWalk_.LastMergedGroup || !item->Visible()) continue;
        DrawMenuLineEntry(bar, position, *item, work.Canvas(), place);
        menuWalk_.At = POINT{place.right, place.top};
    }
    PaintMergedMenuItems(0x7FFFFFFF);
    menuWalk_ = MenuLineWalk{};
    CopyPixels32(image, band.left, band.top, work, 0, 0, width, height);
}

bool TsSkinProvider::PaintMergedMenuItems(int group) {
    TCustomForm* child = form_->FormStyle() == fsMDIForm ? form_->ActiveMDIChild() : nullptr;
    TMainMenu* merged = form_->Menu() != nullptr ? form_->Menu()->Merged() : nullptr;
    TsSkinManager* manager = skinData_->GetSkinManager();
    if (menuWalk_.Canvas == nullptr || child == nullptr || merged == nullptr || merged != child->Menu() || !manager)
        return false;
    const TsSkinableMenus& menus = SkinableMenusOf(*manager);
    const TMenuItem* root = merged->Items();
    const int paintedBefore = menuWalk_.LastMergedGroup;
    while (menuWalk_.NextMerged < root->Count()) {
        TMenuItem* item = root->Items(menuWalk_.NextMerged);
        if (item->GroupIndex() > group) break;
        ++menuWalk_.NextMerged;
        if (!item->Visible() || item->GroupIndex() <= paintedBefore || !menus.HasMenuLineHandlers(*item)) continue;
        // Its size is the one the bar gives it; its place follows the items before it.
        int position = -1;
        for (int p = 0; p < static_cast<int>(menuWalk_.Places->size()) && position < 0; ++p)
            if (MenuLineItemAt(menuWalk_.Bar, p) == item) position = p;
        if (position < 0) continue;
        const RECT& measured = (*menuWalk_.Places)[static_cast<size_t>(position)];
        const int itemWidth = measured.right - measured.left;
        const int lineHeight = measured.bottom - measured.top;
        if (menuWalk_.At.x > 0 && menuWalk_.At.x + itemWidth > menuWalk_.LineWidth)
            menuWalk_.At = POINT{0, menuWalk_.At.y + lineHeight};
        RECT place{menuWalk_.At.x, menuWalk_.At.y, menuWalk_.At.x + itemWidth, menuWalk_.At.y + lineHeight};
        DrawMenuLineEntry(menuWalk_.Bar, position, *item, *menuWalk_.Canvas, place);
        menuWalk_.At.x = place.right;
        menuWalk_.LastMergedGroup = item->GroupIndex();
    }
    return menuWalk_.LastMergedGroup == group;
}

void TsSkinProvider::HookMergedMenu() {
    TsSkinManager* manager = skinData_->GetSkinManager();
    TMainMenu* merged = form_->Menu() != nullptr ? form_->Menu()->Merged() : nullptr;
    if (manager == nullptr || merged == nullptr || passive_ || !manager->SkinnedPopups()) return;
    TsSkinableMenus& menus = SkinableMenusOf(*manager);
    TMenuItem* root = merged->Items();
    bool hooked = true;
    for (int i = 0; i < root->Count(); ++i) hooked = hooked && menus.HasMenuLineHandlers(*root->Items(i));
    if (hooked) return;
    menus.HookMainMenu(merged, true);
    for (int i = 0; i < root->Count(); ++i) menus.HookItemTree(root->Items(i), true);
}

void TsSkinProvider::HookMenus(bool on) {
    TsSkinManager* manager = skinData_->GetSkinManager();
    // Menus are drawn by the default manager's look: another manager's would be shown nowhere.
    if (manager == nullptr || passive_ || !manager->IsDefault()) return;
    TsSkinableMenus& menus = SkinableMenusOf(*manager);
    if (form_->Menu() != nullptr) {
        // The menu line is the skin's only inside a skinned frame; its popups are the skin's
        // also under the window system's frame.
        menus.HookMainMenu(form_->Menu(), on && drawNonClientArea_);
        for (int i = 0; i < form_->Menu()->Items()->Count(); ++i)
            menus.HookItemTree(form_->Menu()->Items()->Items(i), on && manager->SkinnedPopups());
    }
    HookPopupMenusOwnedBy(*form_, menus, on);
}

// The popup menus of the owner, and of the frames on it, which own theirs.
void TsSkinProvider::HookPopupMenusOwnedBy(TComponent& owner, TsSkinableMenus& menus, bool on) {
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        TComponent* component = owner.Components(i);
        if (auto* popup = dynamic_cast<TPopupMenu*>(component); popup != nullptr && popup != systemMenu_)
            menus.HookPopupMenu(popup, on);
        else if (auto* frame = dynamic_cast<TCustomFrame*>(component))
            HookPopupMenusOwnedBy(*frame, menus, on);
    }
}

}  // namespace parch
