/*
 * Skins windows the program did not skin itself, driven by a CBT hook on the installing thread
 * that reacts to window creation, activation and destruction. TrySkinWindow decides whether a
 * top-level window gets a TacProvider. That provider skins either a framework form through a
 * TsSkinProvider, or a top-level "#32770" dialog through a TacDialogWnd plus one adapter per
 * descendant window, chosen by ChooseChildAdapter and built by MakeChildAdapter. All providers
 * live in one function-static list shared by the hook functions, and a provider erases itself from
 * it when destroyed. InstallSkinHook must run before anything is skinned; RemoveSkinHook unhooks
 * and deletes every listed provider.
 */
#include "skin/frames/acDials.h"

#include <algorithm>
#include <cstdint>

#include "base/SysUtils.h"
#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/Screen.h"
#include "framework/StdCtrls.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/os/Process.h"
#include "platform/win/Dialogs.h"
#include "platform/win/Hooks.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sControlServices.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acBarAdapters.h"
#include "skin/frames/acButtonAdapters.h"
#include "skin/frames/acComboAdapters.h"
#include "skin/frames/acDialogFrame.h"
#include "skin/frames/acEditAdapters.h"
#include "skin/frames/acGridAdapters.h"
#include "skin/frames/acListViewAdapter.h"
#include "skin/frames/acMiscAdapters.h"
#include "skin/frames/acPanelAdapters.h"
#include "skin/frames/acSpinAdapters.h"
#include "skin/frames/acStaticAdapters.h"
#include "skin/frames/acTabAdapters.h"
#include "skin/frames/sSkinProvider.h"

namespace parch {
namespace {

// Low five style bits of a static window; only the values 5, 6 and 11 are tested against it.
constexpr DWORD kDialsStaticTypeMask = 0x1F;
constexpr DWORD kDialsSizeGripStyle = 0x10;
constexpr DWORD kDialsTabOwnerDraw = 0x2000;
constexpr DWORD kDialsToolBarWrapable = 0x200;

// Builds a table row; both flags default to off, which suits every kind except the edit, combo and
// list families.
TacAdapterChoice DialsChoice(TacAdapterKind kind, const char* section, bool repaintWhenCacheShown = false,
                             bool clearsSkipOwnPaint = false) {
    return TacAdapterChoice{kind, section, repaintWhenCacheShown, clearsSkipOwnPaint};
}

// Checks run in order, and the first match wins. Style 0x0F passes the first test, so it gets
// Icon, or Edge with WS_EX_STATICEDGE. Style 0x0D fails the first two tests but matches 0x0D, so
// it gets no adapter. Style 0x05 falls through to type 5, so it also gets no adapter. Style 0
// reaches the end and becomes a plain Static.
TacAdapterChoice DialsStaticChoice(DWORD style, DWORD exStyle) {
    // Bit tests exactly as the table has them: a type 7 static has both low bits set too.
    if ((style & 3) == 3 || (style & 0x0E) == 0x0E) {
        if (exStyle & WS_EX_STATICEDGE) return DialsChoice(TacAdapterKind::Edge, "EDIT");
        return DialsChoice(TacAdapterKind::Icon, "CHECKBOX");
    }
    const DWORD type = style & kDialsStaticTypeMask;
    if ((style & 0x0D) == 0x0D || type == 5 || type == 6 || type == 11) return {};
    return DialsChoice(TacAdapterKind::Static, "CHECKBOX");
}

// Low four style bits pick the family: 7 and 15 are group boxes, and 0, 1 and 8 are push buttons.
// Every other value, for example 0x0B giving type 11, falls to CheckBox.
TacAdapterChoice DialsButtonChoice(DWORD style) {
    const DWORD type = style & 0x0F;
    if (type == 7 || type == 15) return DialsChoice(TacAdapterKind::GroupBox, "GROUPBOX");
    if (type == 0 || type == 1 || type == 8) return DialsChoice(TacAdapterKind::Button, "BUTTON");
    return DialsChoice(TacAdapterKind::CheckBox, "CHECKBOX");
}

}  // namespace

// Names are compared exactly, so callers must pass the class name already lower-cased, as
// AdaptChild does. An unlisted class returns the default choice, whose kind None means the window
// is left unskinned.
TacAdapterChoice ChooseChildAdapter(std::string_view name, DWORD style, DWORD exStyle, bool visible) {
    using K = TacAdapterKind;
    if (name == "static") return DialsStaticChoice(style, exStyle);
    if (name == "#32770") return DialsChoice(K::TransPanel, "CHECKBOX");
    if (name == "tpanel") return DialsChoice(K::Panel, "CHECKBOX");
    if (name == "tsilentpaintpanel") return DialsChoice(K::Panel, "GROUPBOX");
    if (name == "edit") return visible ? DialsChoice(K::Edit, "EDIT", true, true) : TacAdapterChoice{};
    if (name == "button") return DialsButtonChoice(style);
    if (name == "combobox") return DialsChoice(K::ComboBox, "COMBOBOX", true, true);
    if (name == "combolbox") return DialsChoice(K::Edit, "COMBOBOX", false, true);
    if (name == "comboboxex32") return DialsChoice(K::ComboBox, "COMBOBOX", false, true);
    if (name == "scrollbar")
        return (style & kDialsSizeGripStyle) ? DialsChoice(K::Sizer, "CHECKBOX") : TacAdapterChoice{};
    if (name == "systabcontrol32")
        return (style & kDialsTabOwnerDraw) ? TacAdapterChoice{} : DialsChoice(K::TabControl, "PAGECONTROL");
    if (name == "syslistview32") return DialsChoice(K::ListView, "EDIT");
    if (name == "msctls_updown32") return DialsChoice(K::Spin, "SPEEDBUTTON_SMALL");
    if (name == "msctls_trackbar32") return DialsChoice(K::Track, "TRACKBAR");
    if (name == "listbox") return DialsChoice(K::Edit, "EDIT", false, true);
    if (name == "link window" || name == "syslink") return DialsChoice(K::Link, "CHECKBOX");
    // Same kind either way; only the skin section depends on style bit 0x200.
    if (name == "toolbarwindow32") return DialsChoice(K::ToolBar, (style & kDialsToolBarWrapable) ? "BAR" : "CHECKBOX");
    if (name == "systreeview32") return DialsChoice(K::TreeView, "EDIT");
    if (name == "shbrowseforfolder") return DialsChoice(K::TransPanel, "CHECKBOX");
    return {};
}

// ---------------------------------------------------------------------------------------------
// Window helpers

namespace {

// What the hook keeps for the GUI thread while it is installed.
struct DialsHookState {
    HHOOK hook = nullptr;
    std::vector<TacProvider*> providers;
};

// Created on first call and never destroyed; the hook handle and the provider list are shared by
// every function below.
DialsHookState& DialsState() {
    static DialsHookState state;
    return state;
}

// Windows of these framework classes are never skinned.
bool DialsInSkipList(const std::string& className) {
    return className == "TApplication" || className == "TfcPopup";
}

// Each rule is one bit of SkinningRules, indexed by its enum ordinal; a rule with ordinal 3 tests
// bit 0x8.
bool DialsRuleOn(const TsSkinManager& manager, TacSkinningRule rule) {
    return (manager.SkinningRules & (1u << static_cast<unsigned>(rule))) != 0;
}

// True only while the application object exists and is being destroyed; the hook and TrySkinWindow
// stop skinning then.
bool DialsApplicationGoing() {
    return Application && (Application->ComponentState() & csDestroying) != 0;
}

DWORD DialsStyle(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE));
}

// A framework panel inside a dialog, readied for the skin.
TacMainWnd* DialsPanelAdapter(TacProvider& provider, HWND window, const std::string& section, TsSkinManager* manager) {
    TWinControl* panel = TWinControl::FindControl(window);
    if (LowerCase(GetWindowClassName(window)) == "tsilentpaintpanel") {
        // It paints nothing of its own: no caption over the skin.
        if (panel) panel->SetText("");
        auto* adapter = new TacPanelWnd(window, manager, section, panel);
        adapter->SkinData().BackgroundDirty = true;
        return adapter;
    }
    if (panel) {
        // Its labels show the skin through them in the skin's font colour; its windowed
        // children get adapters of their own.
        for (int i = 0; i < panel->ControlCount(); ++i) {
            TControl* child = panel->Controls(i);
            if (auto* label = dynamic_cast<TCustomLabel*>(child)) {
                label->Font().SetColor(manager->GetGlobalFontColor());
                label->SetTransparent(true);
            } else if (auto* windowed = dynamic_cast<TWinControl*>(child); windowed && windowed->HandleAllocated()) {
                provider.AdaptChild(windowed->Handle());
            }
        }
        panel->SetColor(manager->GetGlobalColor());
    }
    return new TacPanelWnd(window, manager, section, panel);
}

}  // namespace

// Sent synchronously, and only to direct children; grandchildren do not receive the message.
void SendToChildWindows(HWND window, const TMessage& message) {
    for (HWND child = GetTopWindow(window); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessage(child, message.Msg, message.WParam, message.LParam);
}

// Each child is tested before its own subtree, and the search stops at the first match.
bool HasDescendantOfClass(HWND window, const std::string& lowerClassName) {
    for (HWND child = GetTopWindow(window); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (LowerCase(GetWindowClassName(child)) == lowerClassName) return true;
        if (HasDescendantOfClass(child, lowerClassName)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// TacProvider

TacProvider::TacProvider(TComponent* owner) : TComponent(owner) {}

// The provider leaves the shared list first, so the hook functions can no longer find it while its
// adapters are released.
TacProvider::~TacProvider() {
    auto& providers = DialsState().providers;
    providers.erase(std::remove(providers.begin(), providers.end(), this), providers.end());
    for (TacMainWnd* adapter : skinnedControls_) adapter->Release();
    skinnedControls_.clear();
    // Provider is cleared before the adapter restores the dialog's own look and is released, so
    // the adapter no longer points at this provider.
    if (dialogAdapter_) {
        dialogAdapter_->Provider = nullptr;
        dialogAdapter_->GiveBackOwnLook();
        dialogAdapter_->Release();
        dialogAdapter_ = nullptr;
    }
}

void TacProvider::SkinForm(TCustomForm& form) {
    // A form the program did not skin itself keeps its own colour.
    const TColor ownColor = form.Color();
    // Colour is restored after the runtime provider is set up and told not to use the global
    // colour.
    formSkinProvider_ = TsSkinProvider::CreateRunTime(&form);
    formSkinProvider_->SetUseGlobalColor(false);
    form.SetColor(ownColor);
    // Under a debugger the form is left to its next paint: an immediate redraw here would paint
    // between the debugger's stops.
    if (form.HandleAllocated() && !DebuggerAttached()) {
        UpdateWindow(form.Handle());
        RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    }
    // Set only after the redraw above, so that paint ran with the menu setting as it stood.
    formSkinProvider_->MakeSkinMenu = false;
}

bool TacProvider::SkinDialog(HWND dialog) {
    // Recorded before the early return, so FindProviderOfWindow finds this provider even when
    // nothing is skinned.
    dialogHandle_ = dialog;
    TsSkinManager* manager = TsSkinManager::DefaultManager();
    // Returns true without adapting when an adapter already exists or no active manager is
    // present; the caller counts that as success.
    if (dialogAdapter_ || !manager || !manager->Active()) return true;
    leftScrollBar_ = (GetWindowLongPtr(dialog, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0;
    dialogAdapter_ = new TacDialogWnd(dialog, manager, "DIALOG", false);
    dialogAdapter_->Provider = this;
    // A coordinate of -1 means no place was requested; the dialog moves if either coordinate is
    // set.
    const TacMessageBoxPos position = RequestedMessageBoxPos();
    if (position.x != -1 || position.y != -1)
        SetWindowPos(dialog, nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | SWP_NOREDRAW | SWP_NOOWNERZORDER);
    // On failure the provider only leaves the list; the caller deletes it, and the destructor then
    // releases the dialog adapter made above.
    if (!AdaptChildren(dialog)) {
        auto& providers = DialsState().providers;
        providers.erase(std::remove(providers.begin(), providers.end(), this), providers.end());
        return false;
    }
    // Runs only after every descendant has its adapter, and the skin-loaded command follows it.
    dialogAdapter_->InitDialog();
    SendSkinCommandToWnd(dialog, kCmdSkinLoaded, reinterpret_cast<LPARAM>(manager));
    return true;
}

// Each child's subtree is adapted before the child itself, so grandchildren get adapters before
// their parents. Only windows with WS_CHILD are adapted, and the first failure stops the walk.
bool TacProvider::AdaptChildren(HWND window) {
    for (HWND child = GetTopWindow(window); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!AdaptChildren(child)) return false;
        if ((DialsStyle(child) & WS_CHILD) && !AdaptChild(child)) return false;
    }
    return true;
}

// Returns false only for a null window. Skipped windows, already skinned windows, a missing
// manager and a kind of None all count as success.
bool TacProvider::AdaptChild(HWND window) {
    if (!window) return false;
    if (WndAnswersSkinCommand(window, kCmdIsSkinned)) return true;
    TsSkinManager* manager = TsSkinManager::DefaultManager();
    if (!manager) return true;
    const TacAdapterChoice choice =
        ChooseChildAdapter(LowerCase(GetWindowClassName(window)), DialsStyle(window),
                           static_cast<DWORD>(GetWindowLongPtr(window, GWL_EXSTYLE)), IsWindowVisible(window) != 0);
    if (choice.kind == TacAdapterKind::None) return true;
    // Only the edit, combo and list-box rows set this flag, so the dialog's own painting is no
    // longer skipped once one of them is present.
    if (choice.clearsSkipOwnPaint && dialogAdapter_) dialogAdapter_->SkipOwnPaint = false;
    TacMainWnd* adapter = MakeChildAdapter(window, choice, manager);
    if (!adapter) return true;
    // Enters dialog mode before being stored; the stored adapters are released in the destructor.
    adapter->EnterDialogMode();
    skinnedControls_.push_back(adapter);
    return true;
}

TacMainWnd* TacProvider::MakeChildAdapter(HWND window, const TacAdapterChoice& choice, TsSkinManager* manager,
                                          TWinControl* ownerControl) {
    using K = TacAdapterKind;
    // The section is copied into a std::string before any adapter is constructed.
    const std::string section = choice.section;
    TWinControl* owner = ownerControl;
    // Repaint stays on unless the row asks for the cache check. An edit adapted before the dialog
    // has a non-empty cache bitmap therefore gets repaint false.
    bool repaint = true;
    if (choice.repaintWhenCacheShown)
        repaint = dialogAdapter_ && dialogAdapter_->SkinData().CacheBitmap &&
                  !dialogAdapter_->SkinData().CacheBitmap->Empty();
    switch (choice.kind) {
        case K::Static: return new TacStaticWnd(window, manager, section, owner);
        case K::TransPanel: return new TacTransPanelWnd(window, manager, section, owner);
        case K::Edit: return new TacEditWnd(window, manager, section, repaint, owner);
        case K::GroupBox: return new TacGroupBoxWnd(window, manager, section, owner);
        case K::Button: return new TacBtnWnd(window, manager, section, owner);
        case K::CheckBox: return new TacCheckBoxWnd(window, manager, section, owner);
        case K::ComboBox: return new TacComboBoxWnd(window, manager, section, repaint, owner);
        case K::Sizer: return new TacSizerWnd(window, manager, section, owner);
        case K::ListView: return new TacListViewWnd(window, manager, section, repaint, owner);
        case K::Spin: {
            auto* spin = new TacSpinWnd(window, manager, section, owner);
            // Spin adapters are shifted two pixels right when painted; no other kind gets an
            // offset.
            spin->PaintOffsetX = 2;
            return spin;
        }
        case K::Track: return new TacTrackWnd(window, manager, section, owner);
        case K::Link: return new TacLinkWnd(window, manager, section, owner);
        case K::ToolBar: return new TacToolBarWnd(window, manager, section, owner);
        case K::TreeView: return new TacTreeViewWnd(window, manager, section, repaint, owner);
        case K::Edge: return new TacEdgeWnd(window, manager, section, owner);
        case K::Icon: return new TacIconWnd(window, manager, section, owner);
        // A framework panel inside a dialog is painted for its control when there is one.
        case K::Panel: return DialsPanelAdapter(*this, window, section, manager);
        case K::TabControl: return new TacTabControlWnd(window, manager, section, owner);
        case K::BitBtn: return new TacBitBtnWnd(window, manager, section, owner);
        case K::Grid: return new TacGridWnd(window, manager, section, repaint, owner);
        case K::GridEh: return new TacGridEhWnd(window, manager, section, repaint, owner);
        case K::VirtualTree: return new TacVirtualTreeViewWnd(window, manager, section, repaint, owner);
        case K::PageControl: return new TacPageControlWnd(window, manager, section, owner);
        case K::StatusBar: return new TacStatusBarWnd(window, manager, section, owner);
        case K::ToolBarVCL: return new TacToolBarVCLWnd(window, manager, section, owner);
        // On a form the panel keeps its own colour: the skin paints its face over it.
        case K::FormPanel: return new TacPanelWnd(window, manager, section, owner);
        // This kind needs a framework control, so it yields nullptr without an owner, and
        // AdaptChild then stores nothing.
        case K::WWComboBox: return owner ? new TacWWComboBoxWnd(*owner, manager, section, repaint) : nullptr;
        case K::None: break;
    }
    return nullptr;
}

// Each child's screen rectangle is mapped into the parent's client coordinates and the viewport
// origin is moved there. The recursive call runs inside that saved state, so grandchildren are
// placed relative to their parent. RestoreDC undoes the offset before the next sibling. Every path
// returns false.
bool TacProvider::PrintChildWindows(HWND window, HDC dc) {
    for (HWND child = GetTopWindow(window); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const int saved = SaveDC(dc);
        RECT r{};
        GetWindowRect(child, &r);
        POINT topLeft{r.left, r.top};
        ScreenToClient(window, &topLeft);
        OffsetViewportOrgEx(dc, topLeft.x, topLeft.y, nullptr);
        const DWORD style = DialsStyle(child);
        // Hidden and non-child windows are not printed, but their descendants are still visited by
        // the recursion below.
        if ((style & WS_CHILD) && (style & WS_VISIBLE)) {
            // The WM_PRINT is bracketed by scPrinting commands: first with the DC, then with 0.
            SendMessage(child, SkinCommandMessage, MAKEWPARAM(0, scPrinting), reinterpret_cast<LPARAM>(dc));
            SendMessage(child, WM_PRINT, reinterpret_cast<WPARAM>(dc), 0);
            SendMessage(child, SkinCommandMessage, MAKEWPARAM(0, scPrinting), 0);
        }
        PrintChildWindows(child, dc);
        RestoreDC(dc, saved);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The hook

TacProvider* FindProviderOfWindow(HWND window) {
    // Once the application has terminated, no provider is reported. The search matches only
    // DialogHandle, which form providers leave null unless SkinDialog was called.
    if (Application && Application->Terminated()) return nullptr;
    for (TacProvider* provider : DialsState().providers)
        if (provider->DialogHandle() == window) return provider;
    return nullptr;
}

TCustomForm* FindFormOfWindow(HWND window) {
    if (!Screen) return nullptr;
    // Forms are scanned from the last to the first, skipping those being destroyed; MDI children
    // of an MDI form are matched too.
    for (int i = Screen->FormCount() - 1; i >= 0; --i) {
        TCustomForm* form = Screen->Forms(i);
        if (!form || (form->ComponentState() & csDestroying)) continue;
        if (form->HandleAllocated() && form->Handle() == window) return form;
        if (form->FormStyle() == fsMDIForm)
            for (int j = 0; j < form->MDIChildCount(); ++j) {
                TCustomForm* child = form->MDIChildren(j);
                if (child && child->HandleAllocated() && child->Handle() == window) return child;
            }
    }
    return nullptr;
}

// Counts providers whose dialog adapter's window is visible; form providers have no dialog adapter
// and are never counted.
int VisibleSkinnedDialogCount() {
    int count = 0;
    for (TacProvider* provider : DialsState().providers)
        if (provider->DialogAdapter() && IsWindowVisible(provider->DialogAdapter()->Handle())) ++count;
    return count;
}

// Only ownerless providers whose dialog adapter reports destroyed are deleted; providers owned by
// a form are left to that form.
void FreeDestroyedProviders() {
    // Copied first: freeing a provider takes it off the list.
    const std::vector<TacProvider*> providers = DialsState().providers;
    for (TacProvider* provider : providers)
        if (provider->DialogAdapter() && provider->DialogAdapter()->Destroyed() && !provider->Owner()) delete provider;
}

// Returns a copy, so callers may iterate it while providers are freed.
std::vector<TacProvider*> SkinHookProviders() {
    return DialsState().providers;
}

// For each provider, the dialog window comes first, then its controls; destroyed adapters are left
// out.
std::vector<HWND> SkinHookAdapterWindows() {
    std::vector<HWND> windows;
    for (TacProvider* provider : DialsState().providers) {
        if (provider->DialogAdapter() && !provider->DialogAdapter()->Destroyed())
            windows.push_back(provider->DialogHandle());
        for (TacMainWnd* adapter : provider->SkinnedControls())
            if (!adapter->Destroyed()) windows.push_back(adapter->Handle());
    }
    return windows;
}

bool TrySkinWindow(HWND window) {
    TsSkinManager* manager = TsSkinManager::DefaultManager();
    // Windows already answering kCmdIsSkinned are skipped here, and windows with a provider are
    // skipped below.
    if (!manager || DialsApplicationGoing() || WndAnswersSkinCommand(window, kCmdIsSkinned)) return false;
    const std::string className = GetWindowClassName(window);
    const DWORD style = DialsStyle(window);
    // A popup without a border is never skinned.
    if ((style & WS_POPUP) && !(style & WS_BORDER)) return false;
    if (FindProviderOfWindow(window)) return false;
    auto& providers = DialsState().providers;
    TCustomForm* form = FindFormOfWindow(window);
    // A window with no form, or one whose form is still loading, can only be skinned as a system
    // dialog.
    if (!form || (form->ComponentState() & csLoading)) {
        // A dialog page inside another dialog is a child window; an owned dialog (every message
        // box and file dialog of the program has an owner, which GetParent reports) is skinned.
        if (className != "#32770" || (style & WS_CHILD) || !DialsRuleOn(*manager, srStdDialogs)) return false;
        // With MaxVisibleSkinnedDialogs at 2, once two skinned dialogs are visible (2 > 1), a
        // third is skinned only if it contains a "toolbarwindow32" window.
        if (VisibleSkinnedDialogCount() > MaxVisibleSkinnedDialogs - 1 &&
            !HasDescendantOfClass(window, "toolbarwindow32"))
            return false;
        auto* provider = new TacProvider(nullptr);
        // Listed before SkinDialog runs; on failure SkinDialog takes it off the list and it is
        // deleted here.
        providers.push_back(provider);
        if (!provider->SkinDialog(window)) delete provider;
        return true;
    }
    // Forms whose Tag has every kHelperFormTag bit set are skipped.
    if ((form->Tag & kHelperFormTag) == kHelperFormTag) return false;
    if (DialsInSkipList(className)) return false;
    // "TMessageForm" is governed by the standard-dialogs rule; every other form by the
    // standard-forms rule.
    if (!DialsRuleOn(*manager, className == "TMessageForm" ? srStdDialogs : srStdForms)) return false;
    // The form owns this provider, so the form frees it; FreeDestroyedProviders never deletes it.
    auto* provider = new TacProvider(form);
    providers.push_back(provider);
    provider->SkinForm(*form);
    // MDI children with a handle that are not yet skinned get providers of their own.
    if (form->FormStyle() == fsMDIForm)
        for (int i = 0; i < form->MDIChildCount(); ++i) {
            TCustomForm* child = form->MDIChildren(i);
            if (!child || !child->HandleAllocated() || WndAnswersSkinCommand(child->Handle(), kCmdIsSkinned)) continue;
            auto* childProvider = new TacProvider(child);
            providers.push_back(childProvider);
            childProvider->SkinForm(*child);
        }
    return true;
}

LRESULT SkinCBTProc(int code, WPARAM wParam, LPARAM lParam) {
    // The next hook runs first, and its result is returned unchanged, so skinning never alters the
    // creation outcome.
    const LRESULT result = CallNextHookEx(DialsState().hook, code, wParam, lParam);
    if (DialsApplicationGoing()) return result;
    HWND window = reinterpret_cast<HWND>(wParam);
    switch (code) {
        case HCBT_CREATEWND: {
            if (!window || !lParam) break;
            CREATESTRUCT* create = reinterpret_cast<CBT_CREATEWND*>(lParam)->lpcs;
            if (!create) break;
            // A class pointer below 0x10000 holds an atom rather than a string, so the dialog
            // class is recognised by its atom.
            const auto atom = reinterpret_cast<std::uintptr_t>(create->lpszClass);
            if (atom == kDialogClassAtom) {
                // The window is placed from the creation record once the hook returns, so a
                // requested message-box place goes there too (a move made now would be undone).
                const TacMessageBoxPos position = RequestedMessageBoxPos();
                // TrySkinWindow can return true after deleting a failed provider, so the provider
                // is looked up again before the creation record is moved.
                if (TrySkinWindow(window) && FindProviderOfWindow(window) && (position.x != -1 || position.y != -1)) {
                    create->x = position.x;
                    create->y = position.y;
                }
            } else if (atom < 0x10000) {
                // Popup menus ("#32768") get their look from the skinned menus; other atoms
                // are left alone.
            } else {
                const std::string className = GetWindowClassName(window);
                // "TPUtilWindow" windows are never skinned.
                if (className == "TPUtilWindow") break;
                if (className == "#32768") {
                    AdaptPopupMenuWindow(window);
                    break;
                }
                TCustomForm* mainForm = Application ? Application->MainForm() : nullptr;
                // True when there is no main form, or when it already has a handle that is not
                // this window. While the main form's own handle is being created, nothing is
                // skinned here.
                const bool mainFormReady = !mainForm || (mainForm->HandleAllocated() && mainForm->Handle() != window);
                // Only top-level windows with a non-zero style and a non-zero extended style are
                // tried at creation; others can still be skinned at activation.
                if (create->dwExStyle != 0 && create->style != 0 && mainFormReady && !GetParent(window))
                    TrySkinWindow(window);
            }
            break;
        }
        // Any window's destruction triggers a sweep of providers whose dialogs are gone.
        case HCBT_DESTROYWND: FreeDestroyedProviders(); break;
        // Activation retries skinning, which catches windows skipped at creation.
        case HCBT_ACTIVATE: TrySkinWindow(window); break;
        default: break;
    }
    return result;
}

// A second call is a no-op. The hook is bound to the calling thread, so that thread must be the
// one creating the windows.
void InstallSkinHook() {
    DialsHookState& state = DialsState();
    if (state.hook) return;
    state.hook = SetWindowsHookEx(WH_CBT, &SkinCBTProc, nullptr, GetCurrentThreadId());
}

// Unhooks first, so no callback runs during the deletions. The list is copied because each
// destructor erases itself from the original, which is then cleared.
void RemoveSkinHook() {
    DialsHookState& state = DialsState();
    if (state.hook) UnhookWindowsHookEx(state.hook);
    state.hook = nullptr;
    const std::vector<TacProvider*> providers = state.providers;
    for (TacProvider* provider : providers) delete provider;
    state.providers.clear();
}

}  // namespace parch
