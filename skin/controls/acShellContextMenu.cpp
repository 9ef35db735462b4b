/*
 * Shows the shell's context menu for one item and runs the chosen command. The shell menu fills a
 * popup owned by PopupMenuHandle. While TrackPopupMenu runs, TrackedMenuSlot holds the menu's
 * IContextMenu2 form for TrackedShellContextMenu, and the slot is emptied when tracking ends. A
 * control that implements IacShellVerbHandler may carry out the verb itself before the shell does.
 */
#include "skin/controls/acShellCtrls.h"

#include "framework/Menus.h"
#include "platform/win/Menus.h"
#include "platform/win/PopupMenus.h"
#include "platform/win/WinUser.h"

namespace parch {

namespace acshell {
std::shared_ptr<IContextMenu2>& TrackedMenuSlot() {
    static std::shared_ptr<IContextMenu2> tracked;
    return tracked;
}

// Sets the tracked menu for one scope and clears it on every way out.
class TrackedMenuScope {
public:
    explicit TrackedMenuScope(std::shared_ptr<IContextMenu2> menu) { TrackedMenuSlot() = std::move(menu); }
    ~TrackedMenuScope() { TrackedMenuSlot().reset(); }
    TrackedMenuScope(const TrackedMenuScope&) = delete;
    TrackedMenuScope& operator=(const TrackedMenuScope&) = delete;
};

// A popup menu destroyed with its holder.
class PopupMenuHandle {
public:
    PopupMenuHandle() : menu_(CreatePopupMenu()) {}
    ~PopupMenuHandle() {
        if (menu_) DestroyMenu(menu_);
    }
    PopupMenuHandle(const PopupMenuHandle&) = delete;
    PopupMenuHandle& operator=(const PopupMenuHandle&) = delete;
    HMENU Get() const { return menu_; }

private:
    HMENU menu_;
};

constexpr UINT kFirstShellCommand = 1;
// The range of command IDs the shell menu may use; TrackPopupMenu returns 0 when nothing is
// chosen, so the IDs start at 1.
constexpr UINT kLastShellCommand = 0x7FFF;
}  // namespace acshell

IContextMenu2* TrackedShellContextMenu() {
    return acshell::TrackedMenuSlot().get();
}

void ShowShellContextMenu(TWinControl* control, TacShellFolder* folder, int x, int y) {
    if (!folder || !control) return;
    std::shared_ptr<IContextMenu> shellMenu;
    LPCITEMIDLIST items[] = {folder->RelativeID()};
    if (FAILED(CreateShellContextMenu(folder->ParentInterface(), 1, items, shellMenu)) || !shellMenu) return;
    HWND window = control->Handle();
    POINT at = control->ClientToScreen({x, y});
    acshell::PopupMenuHandle popup;
    if (!popup.Get()) return;
    shellMenu->QueryContextMenu(popup.Get(), 0, acshell::kFirstShellCommand, acshell::kLastShellCommand,
                                CMF_EXPLORE | CMF_CANRENAME);
    UINT command = 0;
    {
        // Null when the menu has no IContextMenu2 form; the slot then holds nothing during
        // tracking.
        acshell::TrackedMenuScope tracking(std::dynamic_pointer_cast<IContextMenu2>(shellMenu));
        command = static_cast<UINT>(
            TrackPopupMenu(popup.Get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr));
    }
    if (command == 0) return;
    // Command IDs begin at kFirstShellCommand, so command 5 is shell offset 4, the number that
    // both GetCommandString and InvokeCommand take.
    const UINT offset = command - acshell::kFirstShellCommand;
    // Zero-filled, so the verb stays empty when the shell gives no verb string.
    char verbText[256] = {};
    shellMenu->GetCommandString(offset, GCS_VERBA, nullptr, verbText, sizeof verbText);
    const std::string verb = verbText;
    auto* verbHandler = dynamic_cast<IacShellVerbHandler*>(control);
    bool handled = false;
    bool succeeded = false;
    if (verbHandler) {
        verbHandler->HandleVerb(verb, handled);
        succeeded = handled;
    }
    if (!handled) {
        CMINVOKECOMMANDINFO info;
        info.hwnd = window;
        info.lpVerb = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(offset));
        info.nShow = SW_SHOWNORMAL;
        succeeded = shellMenu->InvokeCommand(&info) == S_OK;
    }
    // The handler hears the result whether it or the shell ran the command.
    if (verbHandler) verbHandler->VerbCompleted(verb, succeeded);
}

}  // namespace parch
