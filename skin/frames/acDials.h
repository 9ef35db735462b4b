#pragma once
// Skinning of windows the program did not build from skinned classes: the creation hook that
// finds them, the provider that skins a form or a system dialog, and the class table that says
// which adapter each child window of a skinned dialog gets.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Classes.h"
#include "framework/Messages.h"
#include "platform/win/WinUser.h"

namespace parch {

// The adapter families a dialog's child windows can get.
enum class TacAdapterKind {
    None,
    Edge,  // framed static
    Icon,  // icon or bitmap static
    Static,
    TransPanel,  // nested dialog page, folder-browser pane
    Panel,
    Edit,  // edit, list box, combo list
    GroupBox,
    Button,
    CheckBox,
    ComboBox,
    Sizer,
    TabControl,
    ListView,
    Spin,
    Track,
    Link,
    ToolBar,
    TreeView,
    // Kinds only framework controls of a skinned form are adapted as (by their listed class).
    BitBtn,
    Grid,
    GridEh,
    VirtualTree,
    PageControl,
    StatusBar,
    ToolBarVCL,  // the framework tool bar, whose buttons are painted through its events
    FormPanel,   // a framework panel, its section chosen from its bevels
    WWComboBox,  // a framework combo box that may wrap an edit of its own
};

struct TacAdapterChoice {
    TacAdapterKind kind = TacAdapterKind::None;
    const char* section = "";
    // Repaint on attaching only when the dialog already shows its cache.
    bool repaintWhenCacheShown = false;
    // The dialog stops skipping its own painting for this window.
    bool clearsSkipOwnPaint = false;
};

// The class table: the first row matching the lower-cased class name and the style wins.
// An "edit" gets its adapter only while it is visible.
TacAdapterChoice ChooseChildAdapter(std::string_view lowerClassName, DWORD style, DWORD exStyle, bool visible);

}  // namespace parch

namespace parch {

class TacMainWnd;
class TacDialogWnd;
class TCustomForm;
class TWinControl;
class TsSkinProvider;
class TsSkinManager;

// Sends the message to each direct child of the window, in z-order.
void SendToChildWindows(HWND window, const TMessage& message);
// Whether a descendant of the window (depth first) has this lower-cased class name.
bool HasDescendantOfClass(HWND window, const std::string& lowerClassName);

// Skins one framework form (through a TsSkinProvider) or one system dialog (through a
// TacDialogWnd, with an adapter from the class table for each descendant window).
class TacProvider : public TComponent {
public:
    explicit TacProvider(TComponent* owner = nullptr);
    ~TacProvider() override;

    void SkinForm(TCustomForm& form);
    // False when a child could not be adapted (the provider is then taken off the list).
    bool SkinDialog(HWND dialog);
    // Adapts the window's descendants, grand-children before their parents; windows adapted
    // before are skipped.
    bool AdaptChildren(HWND window);
    bool AdaptChild(HWND window);
    // Prints the window's visible children into the DC, each at its place.
    bool PrintChildWindows(HWND window, HDC dc);

    HWND DialogHandle() const { return dialogHandle_; }
    TacDialogWnd* DialogAdapter() const { return dialogAdapter_; }
    TsSkinProvider* FormSkinProvider() const { return formSkinProvider_; }
    const std::vector<TacMainWnd*>& SkinnedControls() const { return skinnedControls_; }
    bool LeftScrollBar() const { return leftScrollBar_; }

    // The adapter of a class-table choice for the window (nullptr for kind None). With an owner
    // control the adapter joins that control's window procedure chain.
    TacMainWnd* MakeChildAdapter(HWND window, const TacAdapterChoice& choice, TsSkinManager* manager,
                                 TWinControl* ownerControl = nullptr);

private:
    HWND dialogHandle_ = nullptr;
    TacDialogWnd* dialogAdapter_ = nullptr;
    TsSkinProvider* formSkinProvider_ = nullptr;
    std::vector<TacMainWnd*> skinnedControls_;
    bool leftScrollBar_ = false;
};

// When this many skinned dialogs are visible, a further one is skinned only with a tool bar.
inline constexpr int MaxVisibleSkinnedDialogs = 2;

// The window-creation hook of the GUI thread. While installed, message boxes, open and save
// dialogs and other top-level windows the program did not skin itself get a provider.
void InstallSkinHook();
// Unhooks and frees every provider.
void RemoveSkinHook();
LRESULT SkinCBTProc(int code, WPARAM wParam, LPARAM lParam);

// Attaches a provider when the window qualifies; true when one was attached.
bool TrySkinWindow(HWND window);
TacProvider* FindProviderOfWindow(HWND window);
TCustomForm* FindFormOfWindow(HWND window);
int VisibleSkinnedDialogCount();
// Frees the providers whose dialogs are gone.
void FreeDestroyedProviders();
// The providers the hook made, in the order made.
std::vector<TacProvider*> SkinHookProviders();
// The windows of the dialogs and child windows the hook's providers adapted.
std::vector<HWND> SkinHookAdapterWindows();

}  // namespace parch
