#pragma once
// The base of the window adapters. An adapter joins a window's subclass chain, keeps itself in
// the window property "ACSBSC", and draws the window from the skin.

#include <memory>
#include <string>

#include "base/Classes.h"
#include "framework/Controls.h"
#include "framework/WindowProcChain.h"
#include "platform/win/WinUser.h"

namespace parch {

class TsSkinManager;
class TsCommonData;
class TWinControl;

// Name of the window property that holds a window's adapter.
inline constexpr const char* kAdapterProperty = "ACSBSC";

// Skin commands the adapters send and answer.
inline constexpr int kCmdSkinLoaded = 1;
inline constexpr int kCmdSkinRemoved = 2;
inline constexpr int kCmdRefresh = 3;
inline constexpr int kCmdIsSkinned = 7;
inline constexpr int kCmdBeforeScroll = 51;
inline constexpr int kCmdAfterScroll = 52;

// Knows a control until it is freed: an adapter reaches its control through it after leaving the
// control's window procedure chain, and never reaches a freed one.
class TacControlWatch : public TComponent {
public:
    explicit TacControlWatch(TWinControl* control);
    ~TacControlWatch() override;
    TWinControl* Control() const { return control_; }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TWinControl* control_;
};

// Base of every window adapter: joins the window's subclass chain (a framework control's window
// procedure chain when it has an owner control) and holds the window property "ACSBSC" while
// attached. Leaving takes the adapter out of the chain wherever it stands in it, so later
// subclassers keep working and nothing calls a freed adapter.
class TacMainWnd {
public:
    TacMainWnd(HWND handle, TsSkinManager* manager, std::string section, TWinControl* ownerControl = nullptr);
    virtual ~TacMainWnd();
    TacMainWnd(const TacMainWnd&) = delete;
    TacMainWnd& operator=(const TacMainWnd&) = delete;

    HWND Handle() const { return handle_; }
    TsSkinManager* SkinManager() const { return manager_; }
    const std::string& Section() const { return section_; }
    // Detached, or its control went (and the chain with it).
    bool Destroyed() const { return destroyed_ || (ownerControl_ && !ownerLink_.Joined()); }
    bool Sending() const { return sending_; }
    // The framework control the adapter works for; null for a plain window and once the control
    // is gone (its chain goes with it).
    TWinControl* OwnerControl() const { return ownerLink_.Joined() ? ownerControl_ : nullptr; }
    // Leaves the window: out of the chain, property removed, its visual theme given back and,
    // with refreshFrame, its own frame painted again when it shows. Safe to call more than once.
    void Detach(bool refreshFrame = true);
    // Leaves the window and frees the adapter: now, or, when a control drops its adapter from
    // inside a message the adapter is handling, once that message is done.
    void Release();
    // The window's text, read when the adapter joins and after each WM_SETTEXT.
    const std::string& Text() const { return text_; }
    // Made while a dialog's children were adapted: the dialog paints its controls' faces, so a
    // plain frame and the system's colours are used instead of the section's.
    bool DialogMode = false;
    // Turns dialog mode on for an adapter already made; one that took the section's colours
    // when it was made takes the dialog's instead.
    virtual void EnterDialogMode() { DialogMode = true; }

protected:
    // Joins the chain; descendants call it once they are fully built.
    void Attach();
    // Gives the window its visual theme back (the adapter switches it off on joining): for
    // adapters that leave the window's look to its theme.
    void KeepVisualTheme();
    virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // Gives the window its own colours back when the skin goes; adapters that change a
    // window's colours override it.
    virtual void RestoreOwnColors() {}
    // Sends the message to every direct child window.
    void ForwardToChildren(UINT msg, WPARAM wParam, LPARAM lParam);
    // The window messages every adapter acts on before its skin is asked about; true when the
    // message is answered.
    bool HandleWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    LRESULT CallPrevWndProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // Whether a skin is there to draw with.
    bool SkinActive() const;
    // Answers the commands every adapter answers; false when the command is not one of them.
    bool HandleSkinCommand(WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The skin data the adapter paints with; null for one that keeps none (or answers the
    // refresh itself), which leaves the refresh to the window.
    virtual TsCommonData* RefreshedSkinData() { return nullptr; }
    // The skin data the adapter's answers come from (updating, colour, backdrop, the data
    // itself); null for an adapter that keeps none.
    virtual TsCommonData* AdapterSkinData() { return RefreshedSkinData(); }
    virtual void WindowGone() {}

    bool sending_ = false;
    std::string text_;

private:
    void MakeOwnerActive();
    void HookOwnerPopupMenu();
    void LeaveGoneWindow();
    bool HandleDataCommand(TsCommonData& data, int command, WPARAM wParam, LPARAM lParam, LRESULT& result);
    static LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR refData);
    void HandleChainMessage(TMessage& message, const TWndMethod& inherited);
    // Runs WndProc with `inherited` as what hands the message on.
    void Dispatch(TMessage& message, const TWndMethod* inherited);

    HWND handle_;
    TsSkinManager* manager_;
    std::string section_;
    TWinControl* ownerControl_;
    TWindowProcChain::Link ownerLink_;
    // What hands a message on while the adapter runs inside a control's chain; null inside a
    // window subclass chain.
    const TWndMethod* inherited_ = nullptr;
    bool attached_ = false;
    bool destroyed_ = false;
    // The owner control's style before the adapter made it opaque; given back on leaving.
    TControlStyle savedControlStyle_ = 0;
    bool controlStyleSaved_ = false;
    // Messages the adapter is inside of, and whether it is to be freed when they are done.
    int dispatchDepth_ = 0;
    bool releaseWhenDone_ = false;
};

// Releases the adapter a control owns, if any.
template <class Adapter>
void ReleaseAdapter(std::unique_ptr<Adapter>& adapter) {
    if (adapter) adapter.release()->Release();
}

// The adapter of the window that holds "ACSBSC", or null.
TacMainWnd* GetAdapterOfWnd(HWND handle);

// SetWindowPos with SWP_FRAMECHANGED when full, else WM_NCPAINT with WParam 1.
void RefreshWindowFrame(HWND handle, bool full);

// Asks the top-level window the window stands in to give adapters to all its controls (skin
// command 25 without a control); its answer.
LRESULT RequestAdaptersFromTopWindow(HWND handle);

}  // namespace parch
