/*
 * Answers questions about controls and windows and sends them the library's skin commands.
 * SendSkinCommand routes a command to a windowed control's handle, or through Perform for a
 * windowless control, and most queries and refreshes are built on it. The broadcasts walk a
 * control tree or a window's direct children, and the global BroadcastFilter decides which
 * unskinned windowed children are skipped. The rest are small helpers for owner lookup, geometry,
 * alignment sums, text flags, the cursor position and z-order.
 */
#include "skin/engine/sControlQueries.h"

#include "framework/Forms.h"
#include "framework/Scrolling.h"
#include "framework/WinControls.h"
#include "platform/os/ProcedureTable.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sClassCast.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinnedForms.h"

namespace parch {

// When set and it returns true for an unskinned windowed child, BroadcastToControls does not
// descend into that child.
std::function<bool(TWinControl& child)> BroadcastFilter;

namespace {

// True only for a non-null component whose state has csDestroying; null counts as not going.
bool ControlGoing(const TComponent* component) {
    return component != nullptr && (component->ComponentState() & csDestroying) != 0;
}

LRESULT SendTo(HWND window, const TMessage& message) {
    return SendMessage(window, message.Msg, message.WParam, message.LParam);
}

}  // namespace

// The function-local static binds once, on the first call; a missing library or export gives null,
// which is then returned on every later call without retrying.
SetWindowThemeFunction BoundSetWindowTheme() {
    static const SetWindowThemeFunction bound = []() -> SetWindowThemeFunction {
        HMODULE module = LoadLibrary("UXTHEME");
        if (module == nullptr) return nullptr;
        return GetProcAddressOf<std::remove_pointer_t<SetWindowThemeFunction>>(module, "SetWindowTheme");
    }();
    return bound;
}

LRESULT SendSkinCommandToWnd(HWND window, int command, LPARAM lParam) {
    return SendMessage(window, SkinCommandMessage, SkinCommandWParam(command), lParam);
}

LRESULT SendSkinCommand(TControl* control, int command, LPARAM lParam) {
    // A control on its way out, windowless or not, starts nothing more.
    if (control == nullptr || ControlGoing(control)) return 0;
    if (auto* windowed = ClassCast<TWinControl>(control)) {
        if (!windowed->HandleAllocated()) return 0;
        return SendSkinCommandToWnd(windowed->Handle(), command, lParam);
    }
    return control->Perform(SkinCommandMessage, SkinCommandWParam(command), lParam);
}

// Only an answer of exactly 1 counts, so a window that leaves the message unhandled and answers 0
// reads as not answering.
bool WndAnswersSkinCommand(HWND window, int command) {
    return SendSkinCommandToWnd(window, command, 0) == 1;
}

// Null gives the transparent key, and an unskinned control gives its own Color as RGB. A skinned
// control is asked for its colour, with TransparentKey passed as lParam.
TColor GetControlBgColor(TControl* control) {
    if (control == nullptr) return static_cast<TColor>(TransparentKey);
    if (SendSkinCommand(control, scIsSkinned, 0) != 1) return static_cast<TColor>(ColorToRGB(control->Color()));
    auto answer = control->Perform(SkinCommandMessage, SkinCommandWParam(scGetBackgroundColor), TransparentKey);
    return static_cast<TColor>(ColorToRGB(static_cast<TColor>(answer)));
}

// There is no check that the window is skinned: whatever it returns to the command is converted as
// a colour.
TColor GetWndBgColor(HWND window) {
    if (window == nullptr) return static_cast<TColor>(TransparentKey);
    return static_cast<TColor>(
        ColorToRGB(static_cast<TColor>(SendSkinCommandToWnd(window, scGetBackgroundColor, TransparentKey))));
}

// Windowless children are skipped. Showing windowed children with a handle are messaged directly;
// the rest go through SendSkinCommand, which sends nothing when no handle exists.
void RefreshChildControls(TWinControl& control) {
    if (SkinPaintingSuspended()) return;
    for (int i = 0; i < control.ControlCount(); ++i) {
        TControl* child = control.Controls(i);
        auto* windowed = ClassCast<TWinControl>(child);
        if (windowed == nullptr || ControlGoing(child)) continue;
        if (windowed->HandleAllocated() && windowed->Showing())
            SendSkinCommandToWnd(windowed->Handle(), scResumePainting, 0);
        else
            SendSkinCommand(child, scResumePainting, 0);
    }
}

// Walks the direct children in z-order and skips windows without the WS_CHILD style.
void RefreshChildWindows(HWND window) {
    for (HWND child = GetTopWindow(window); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if ((GetWindowLongPtr(child, GWL_STYLE) & WS_CHILD) != 0) SendSkinCommandToWnd(child, scResumePainting, 0);
}

// A destroying child ends the whole walk, so later siblings get nothing. Children without a window
// get Perform. Skinned windowed children get the message at their handle and are not descended
// into. Unskinned ones are recursed unless BroadcastFilter rejects them.
void BroadcastToControls(TWinControl& control, TMessage& message) {
    for (int i = 0; i < control.ControlCount(); ++i) {
        TControl* child = control.Controls(i);
        if (ControlGoing(child)) return;
        auto* windowed = ClassCast<TWinControl>(child);
        if (windowed == nullptr || !windowed->HandleAllocated()) {
            child->Perform(message.Msg, message.WParam, message.LParam);
        } else if (SendSkinCommandToWnd(windowed->Handle(), scIsSkinned, 0) != 0) {
            SendTo(windowed->Handle(), message);
        } else if (!(BroadcastFilter && BroadcastFilter(*windowed))) {
            BroadcastToControls(*windowed, message);
        }
    }
}

namespace {

struct ChildWindowBroadcast {
    HWND parent;
    TMessage* message;
};

// EnumChildWindows visits all descendants, so the parent test keeps only direct children;
// returning 1 lets the enumeration go on.
BOOL SendToDirectChild(HWND window, LPARAM data) {
    auto* broadcast = reinterpret_cast<ChildWindowBroadcast*>(data);
    if (GetParent(window) == broadcast->parent) SendTo(window, *broadcast->message);
    return 1;
}

}  // namespace

void BroadcastToChildWindows(HWND window, TMessage& message) {
    ChildWindowBroadcast broadcast{window, &message};
    EnumChildWindows(window, SendToDirectChild, reinterpret_cast<LPARAM>(&broadcast));
}

// Nothing is sent while designing or loading, or when there is no parent form; the control's
// pointer travels as lParam.
void RequestControlAdapter(TControl* control) {
    if (control == nullptr || (control->ComponentState() & (csDesigning | csLoading)) != 0) return;
    TCustomForm* form = control->ParentForm();
    if (form == nullptr) return;
    SendSkinCommandToWnd(form->Handle(), scAttachAdapters, reinterpret_cast<LPARAM>(control));
}

// A windowed control needs an allocated handle, must not be creating, reading state, loading or
// destroying, and must have a parent.
bool ControlCanPaint(TControl* control) {
    if (control == nullptr) return false;
    if (auto* windowed = ClassCast<TWinControl>(control); windowed != nullptr && !windowed->HandleAllocated())
        return false;
    if ((control->ControlState() & (csCreating | csReadingState)) != 0) return false;
    if ((control->ComponentState() & (csLoading | csDestroying)) != 0) return false;
    return control->Parent() != nullptr;
}

// Only the first provider that is not being destroyed is notified; the loop returns after it.
void NotifyFormProvider(TCustomForm& form) {
    for (int i = 0; i < form.ComponentCount(); ++i) {
        TComponent* component = form.Components(i);
        auto* provider = dynamic_cast<IFormSkinProvider*>(component);
        if (provider == nullptr || (component->ComponentState() & csDestroying) != 0) continue;
        provider->SkinChangedNotify();
        return;
    }
}

TCustomForm* FindOwnerForm(TComponent* component) {
    for (TComponent* c = component; c != nullptr; c = c->Owner())
        if (auto* form = ClassCast<TCustomForm>(c)) return form;
    return nullptr;
}

TCustomFrame* FindOwnerFrame(TComponent* component) {
    for (TComponent* c = component; c != nullptr; c = c->Owner())
        if (auto* frame = ClassCast<TCustomFrame>(c)) return frame;
    return nullptr;
}

// Climbs GetParent until it yields null; since GetParent also returns the owner of an owned
// top-level window, the climb can pass into the owner.
HWND GetTopParentWindow(HWND window) {
    HWND top = window;
    for (HWND parent = GetParent(top); parent != nullptr; parent = GetParent(top)) top = parent;
    return top;
}

// The offset is the client origin on screen minus the window's top-left. For example, a window at
// (100,50) with its client origin at (104,72) gives dx 4 and dy 22, so client {0,0,200,100}
// becomes {4,22,204,122}.
RECT GetClientRectInWindow(HWND window) {
    RECT client{};
    RECT bounds{};
    GetClientRect(window, &client);
    GetWindowRect(window, &bounds);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    int dx = origin.x - bounds.left;
    int dy = origin.y - bounds.top;
    return RECT{client.left + dx, client.top + dy, client.right + dx, client.bottom + dy};
}

// Top and bottom alignment add heights, left and right add widths, and any other alignment sums to
// 0. Invisible children are always skipped, and windowless ones unless includeGraphic is set.
int SumAlignedSizes(TWinControl& control, TAlign align, bool includeGraphic) {
    int sum = 0;
    for (int i = 0; i < control.ControlCount(); ++i) {
        TControl* child = control.Controls(i);
        if (!child->Visible() || child->Align() != align) continue;
        if (!includeGraphic && ClassCast<TWinControl>(child) == nullptr) continue;
        switch (align) {
            case alTop:
            case alBottom: sum += child->Height(); break;
            case alLeft:
            case alRight: sum += child->Width(); break;
            default: break;
        }
    }
    return sum;
}

UINT TextAlignFlags(const TControl& control, TAlignment alignment) {
    // taLeftJustify and any unlisted value fall to DT_LEFT.
    UINT flags = alignment == taRightJustify ? DT_RIGHT : alignment == taCenter ? DT_CENTER : DT_LEFT;
    return control.DrawTextBiDiModeFlags(flags | DT_VCENTER | DT_EXPANDTABS);
}

std::optional<POINT> GetCursorPoint() {
    POINT point{};
    // nullopt when GetCursorPos fails.
    if (!GetCursorPos(&point)) return std::nullopt;
    return point;
}

void PlaceAfterSibling(TControl& control, TControl* sibling) {
    TWinControl* parent = control.Parent();
    if (parent == nullptr || sibling == nullptr || sibling == &control) return;
    // When the sibling appears more than once, the last index wins.
    int siblingIndex = -1;
    for (int i = 0; i < parent->ControlCount(); ++i)
        if (parent->Controls(i) == sibling) siblingIndex = i;
    if (siblingIndex < 0) return;
    // The control goes to the top, then everything that lay above the sibling goes over it.
    std::vector<TControl*> above;
    // Example: children [A,S,B,C] with control A and sibling S give above = [B,C]. A to front
    // gives [S,B,C,A], then B and C give [S,A,B,C].
    for (int i = siblingIndex + 1; i < parent->ControlCount(); ++i)
        if (parent->Controls(i) != &control) above.push_back(parent->Controls(i));
    control.BringToFront();
    for (TControl* other : above) other->BringToFront();
}

}  // namespace parch
