/*
 * Builds the windowed base control on top of Win32 windows. A control keeps its bounds, text and
 * settings in fields and makes its window lazily through HandleNeeded. That call makes the
 * parent's window first and then every child in tab order. CreateWnd registers a class of the
 * control's own name whose procedure is ControlWindowProc; that procedure finds the control
 * through a window property and passes each message through MainWndProc, WndProc and Dispatch.
 * Dispatch reflects child notifications back to the child as CN_ messages and falls back to the
 * class's default procedure through DefaultHandler. The rest lays out children by alignment and
 * anchors, routes mouse input to windowless children, keeps tab order and focus, and paints
 * bevels, borders and double-buffered content.
 */
#include "framework/WinControls.h"

#include <algorithm>
#include <vector>

#include "base/Exceptions.h"
#include "base/ScopeExit.h"
#include "base/ScopedAssign.h"
#include "framework/ControlInternals.h"
#include "framework/Forms.h"
#include "framework/PropertyText.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Rects.h"
#include "platform/win/TextInput.h"
#include "platform/win/WinApi.h"

namespace parch {

namespace {

// The name of the window property that holds the control pointer; FindControl and
// ControlWindowProc both read it.
constexpr const char* kControlProperty = "ParchControl";

// The control whose window is being made: its window procedure binds to it on the first
// message.
thread_local TWinControl* creatingControl = nullptr;

// A brush is made for each fill and deleted at once, so nothing is kept between paints.
void FillWithColor(HDC dc, const RECT& rect, TColor color) {
    HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

}  // namespace

LRESULT ControlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before the property exists come during CreateWindowEx. The first of
    // them binds the window to creatingControl, which is then cleared so no later window binds to
    // the same control.
    auto* control = static_cast<TWinControl*>(GetProp(hwnd, kControlProperty));
    if (!control) {
        control = creatingControl;
        // A window of this class made outside CreateWnd has no control and gets the default
        // procedure.
        if (!control) return DefWindowProc(hwnd, msg, wParam, lParam);
        creatingControl = nullptr;
        control->handle_ = hwnd;
        SetProp(hwnd, kControlProperty, control);
    }
    // The message starts with Result 0, which is what is returned unless a handler sets it.
    TMessage message{msg, wParam, lParam, 0};
    control->MainWndProc(message);
    if (msg == WM_NCDESTROY) {
        RemoveProp(hwnd, kControlProperty);
        // The handle is cleared only if the control still holds this window, so a handle made
        // since is not wiped.
        if (control->handle_ == hwnd) {
            control->handle_ = nullptr;
            control->showing_ = false;  // a window made again is shown again
        }
    }
    // A released form is freed once its message is handled; nothing of it runs after this.
    if (msg == CM_RELEASE) delete control;
    return message.Result;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
    // The parts of derived classes and whatever replaced the window procedure may be gone:
    // the last messages of the window are this class's own.
    WindowProcChain().Close();
    WindowProc = [this](TMessage& message) { TWinControl::WndProc(message); };
    // Children go with their parent, the topmost first.
    while (!controls_.empty()) delete controls_.back();
    // The window goes after the children, whose windows are its descendants.
    if (handle_) DestroyWindowHandle();
}

TWinControl* TWinControl::FindControl(HWND hwnd) {
    // A null HWND gives null, and so does any window without the property.
    return hwnd ? static_cast<TWinControl*>(GetProp(hwnd, kControlProperty)) : nullptr;
}

HWND TWinControl::Handle() {
    // Reading the handle creates the window on demand, so even a read can build the whole parent
    // chain.
    HandleNeeded();
    return handle_;
}

void TWinControl::HandleNeeded() {
    if (handle_) return;
    if (parent_) parent_->HandleNeeded();  // makes this window too, with the parent's children
    // Making the parent's window may already have made this one through the parent's CreateHandle,
    // so it is checked again to avoid making it twice.
    if (handle_) return;
    CreateWnd();
    CreateHandle();
}

void TWinControl::CreateParams(TCreateParams& params) {
    // The caption comes from the stored text, so text set before the window exists shows in it.
    params.Caption = Text();
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (ControlStyle() & csAcceptsControls) {
        params.Style |= WS_CLIPCHILDREN;
        // Containers clip their children out of their own painting and let dialog navigation enter
        // their children.
        params.ExStyle |= WS_EX_CONTROLPARENT;
    }
    if (!Enabled()) params.Style |= WS_DISABLED;
    if (tabStop_) params.Style |= WS_TABSTOP;
    params.X = left_;
    params.Y = top_;
    params.Width = width_;
    params.Height = height_;
    // Asking for the parent's Handle makes the parent's window first if needed.
    if (parent_) params.WndParent = parent_->Handle();
    params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    // DefWindowProc is the default procedure for a class of our own; CreateSubClass replaces the
    // whole class info, this included, with a system class's.
    params.WindowClass.lpfnWndProc = DefWindowProc;
    params.WindowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The window class is named after the control's class, so all controls of one class share a
    // registration.
    params.WinClassName = ClassName();
}

void TWinControl::CreateSubClass(TCreateParams& params, const char* controlClassName) {
    WNDCLASSEX system;
    // A null instance makes GetClassInfoEx look among the system's classes; an unknown name throws
    // with the OS error code.
    if (!GetClassInfoEx(nullptr, controlClassName, &system))
        throw EOSError(std::string("Window class \"") + controlClassName + "\" does not exist",
                       static_cast<int>(GetLastError()));
    params.WindowClass = system;
    // The class of our own name keeps the procedure of the class it stands on as the default.
    params.WindowClass.style &= ~(CS_OWNDC | CS_CLASSDC | CS_PARENTDC | CS_GLOBALCLASS);
}

void TWinControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    // A child style with no parent window cannot be created, so creation fails here with the
    // control's name rather than inside CreateWindowEx.
    if ((params.Style & WS_CHILD) && !params.WndParent)
        throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    // The class's procedure is kept before it is swapped, so DefaultHandler can call it:
    // DefWindowProc for own classes, the system control's procedure for subclassed ones.
    defWndProc_ = params.WindowClass.lpfnWndProc;
    WNDCLASSEX registered;
    // Registration happens once per class name; a class found already registered keeps the
    // settings of its first registration.
    if (!GetClassInfoEx(nullptr, params.WinClassName.c_str(), &registered)) {
        WNDCLASSEX wc = params.WindowClass;
        wc.lpfnWndProc = ControlWindowProc;
        wc.lpszClassName = params.WinClassName.c_str();
        wc.lpszMenuName = nullptr;
        if (!RegisterClassEx(&wc))
            throw EOSError("Cannot register the window class " + params.WinClassName, static_cast<int>(GetLastError()));
    }
    {
        // creatingControl is set only for the span of CreateWindowHandle and restored afterwards,
        // so the messages sent during creation bind to this control.
        ScopedAssign<TWinControl*> creating(creatingControl, this);
        CreateWindowHandle(params);
    }
    // handle_ is set by ControlWindowProc on the first message, so null here means no message came
    // and creation failed.
    if (!handle_) throw EOSError("Cannot create the window of " + Name(), static_cast<int>(GetLastError()));
}

void TWinControl::CreateWindowHandle(const TCreateParams& params) {
    // A child has an ID of its own among its siblings: WM_MEASUREITEM names the child by it.
    HMENU id = nullptr;
    if ((params.Style & WS_CHILD) && parent_)
        id = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(++parent_->lastChildId_));
    CreateWindowEx(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(), params.Style, params.X,
                   params.Y, params.Width, params.Height, params.WndParent, id, nullptr, params.Param);
}

void TWinControl::CreateHandle() {
    // Children are made in tab order and then laid out; only after that is this control's
    // visibility applied.
    for (TWinControl* child : tabList_) child->HandleNeeded();
    Realign();
    // A window without a parent control is not shown from here.
    if (parent_) UpdateShowing();
}

void TWinControl::DestroyWnd() {
    // The window's text outlives it in the control.
    DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
    // The flag makes SetBounds skip SetWindowPos while the window is going away.
    SetControlState(ControlState() | csDestroyingHandle);
    HWND wnd = handle_;
    if (wnd) DestroyWindow(wnd);
    handle_ = nullptr;
    // After destruction the control is not showing; UpdateShowing shows it again with the next
    // window.
    showing_ = false;
    SetControlState(ControlState() & ~csDestroyingHandle);
}

void TWinControl::RecreateWnd() {
    if (!handle_) return;
    // Focus is read before the window is destroyed, since a new window does not inherit it.
    bool wasFocused = Focused();
    DestroyWnd();
    HandleNeeded();
    UpdateShowing();
    // Focus is restored only if the control can still take it.
    if (wasFocused && CanFocus()) ::parch::SetFocus(handle_);
}

void TWinControl::InsertControl(TControl* control) {
    // The parent is set first because applying the parent-derived properties reads parent_.
    control->parent_ = this;
    controls_.push_back(control);
    auto* win = dynamic_cast<TWinControl*>(control);
    // Windowed children also join the tab list, at the end of the tab order.
    if (win) tabList_.push_back(win);
    control->ApplyParentColor();
    control->ApplyParentFont();
    control->ApplyParentBiDiMode();
    if (win) win->ApplyParentCtl3D();
    if (control->parentShowHint_) control->showHint_ = ShowHint();
    // Anchor distances are recorded now unless the control is loading; in that case PlaceAnchored
    // takes them later.
    if (!(control->ComponentState() & csLoading)) control->UpdateAnchorRules();
    // The child's window is made only if this control already has one; otherwise it waits for this
    // control's creation.
    if (win && handle_) {
        win->HandleNeeded();
        win->UpdateShowing();
    }
    // WParam names the control and LParam 1 marks an insertion; RemoveControl sends 0.
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 1);
    Realign();
    control->Invalidate();
}

void TWinControl::RemoveControl(TControl* control) {
    auto it = std::find(controls_.begin(), controls_.end(), control);
    // A control that is not a child is ignored.
    if (it == controls_.end()) return;
    control->Invalidate();
    ForgetMouseStateOf(control);
    if (TCustomForm* form = ParentForm()) form->Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 0);
    auto* win = dynamic_cast<TWinControl*>(control);
    // A windowed child loses its window before it leaves the lists.
    if (win && win->handle_) win->DestroyWnd();
    controls_.erase(it);
    // A control being freed is no longer a TWinControl here (its destructor has run), so it is
    // found by address.
    std::erase_if(tabList_, [control](TWinControl* child) { return static_cast<TControl*>(child) == control; });
    control->parent_ = nullptr;
    // Anchor distances are dropped so they are measured again under the next parent.
    control->anchorsKnown_ = false;
    // While this control is being destroyed, no one is told and nothing is realigned.
    if (!(ComponentState() & csDestroying)) {
        Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 0);
        Realign();
    }
}

TControl* TWinControl::ControlAtPos(POINT point, bool allowDisabled, bool allowWinControls) const {
    // Children are scanned from the last added, which lies on top, so the topmost hit wins.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        bool windowed = dynamic_cast<TWinControl*>(c) != nullptr;
        // Unless allowWinControls is set, windowed children are skipped, since their own windows
        // take their mouse messages.
        if (windowed && !allowWinControls) continue;
        if (!c->Visible() || (!allowDisabled && !c->Enabled())) continue;
        if (PtInRect(c->BoundsRect(), point)) return c;
    }
    return nullptr;
}

bool TWinControl::ContainsControl(const TControl* control) const {
    // A control does not contain itself, and null gives false.
    return control && control != this && IsInside(control, this);
}

void TWinControl::Broadcast(TMessage& message) {
    // A copy of the list is walked so handlers may add or remove children; the first nonzero
    // Result stops the broadcast.
    for (TControl* c : std::vector(controls_)) {
        c->CallWindowProcChain(message);
        if (message.Result) return;
    }
}

RECT TWinControl::ClientRect() const {
    RECT r{0, 0, width_, height_};
    // Before the window exists, the client area is taken to be the whole bounds.
    if (handle_) GetClientRect(handle_, &r);
    return r;
}

void TWinControl::AdjustClientRect(RECT&) {}

void TWinControl::EnableAlign() {
    // Calls nest: alignment resumes only when the count returns to zero, and it realigns then only
    // if a request came in meanwhile.
    if (alignDisabled_ > 0 && --alignDisabled_ == 0 && (ControlState() & csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() {
    AlignChildren();
}

void TWinControl::AlignControls(TControl*, RECT& rect) {
    // Controls are placed in a fixed order, each band taking its slice of rect: top, bottom, left
    // and right, then client over what remains, and custom last.
    auto place = [](TControl* c, int left, int top, int width, int height) { c->SetBounds(left, top, width, height); };
    auto aligned = [this](TAlign align) {
        std::vector<TControl*> list;
        for (TControl* c : controls_)
            if (c->Align() == align && c->Visible()) list.push_back(c);
        return list;
    };
    auto byPosition = [&](TAlign align, auto key) {
        std::vector<TControl*> list = aligned(align);
        std::stable_sort(list.begin(), list.end(), [&](TControl* a, TControl* b) { return key(a) < key(b); });
        return list;
    };
    for (TControl* c : byPosition(alTop, [](TControl* c) { return c->Top(); })) {
        // Example: with rect 0,0,200,100 and a top child 20 high, the child gets 0,0 with size
        // 200x20, and rect.top becomes 20.
        place(c, rect.left, rect.top, rect.right - rect.left, c->Height());
        rect.top += c->Height();
    }
    // Sorting by the negative bottom edge places the lowest child first, against the bottom.
    for (TControl* c : byPosition(alBottom, [](TControl* c) { return -(c->Top() + c->Height()); })) {
        place(c, rect.left, rect.bottom - c->Height(), rect.right - rect.left, c->Height());
        rect.bottom -= c->Height();
    }
    for (TControl* c : byPosition(alLeft, [](TControl* c) { return c->Left(); })) {
        // Side bands span only the height left by the top and bottom bands, never less than zero.
        place(c, rect.left, rect.top, c->Width(), std::max(0, static_cast<int>(rect.bottom - rect.top)));
        rect.left += c->Width();
    }
    for (TControl* c : byPosition(alRight, [](TControl* c) { return -(c->Left() + c->Width()); })) {
        place(c, rect.right - c->Width(), rect.top, c->Width(), std::max(0, static_cast<int>(rect.bottom - rect.top)));
        rect.right -= c->Width();
    }
    // Every client-aligned child gets the same remaining rectangle.
    for (TControl* c : aligned(alClient))
        place(c, rect.left, rect.top, std::max(0, static_cast<int>(rect.right - rect.left)),
              std::max(0, static_cast<int>(rect.bottom - rect.top)));
    for (TControl* c : aligned(alCustom)) {
        int left = c->Left(), top = c->Top(), width = c->Width(), height = c->Height();
        // CustomAlignPosition may change any of the four values before placement; the base version
        // leaves them as they are.
        CustomAlignPosition(c, left, top, width, height);
        place(c, left, top, width, height);
    }
}

void TWinControl::CustomAlignPosition(TControl*, int&, int&, int&, int&) {}

void TWinControl::AlignChildren() {
    // The request is deferred: the flag records it so that Loaded or EnableAlign realigns later.
    if (alignDisabled_ > 0 || (ComponentState() & (csLoading | csDestroying))) {
        SetControlState(ControlState() | csAlignmentNeeded);
        return;
    }
    // A child's SetBounds may lead back here; the guard stops the nested pass.
    if (aligning_) return;
    {
        ScopedAssign aligning(aligning_, true);
        SetControlState(ControlState() & ~csAlignmentNeeded);
        RECT client = ClientRect();
        RECT rect = client;
        // Children are aligned within the adjusted rectangle, but anchors work against the full
        // client area.
        AdjustClientRect(rect);
        AlignControls(nullptr, rect);
        for (TControl* c : std::vector(controls_))
            if (c->Align() == alNone) PlaceAnchored(c, client);
    }
    ControlsAligned();
    AdjustSize();
}

void TWinControl::PlaceAnchored(TControl* c, const RECT& client) {
    // A child without recorded distances records them now and keeps its place this time.
    if (!c->anchorsKnown_) {
        c->UpdateAnchorRules();
        return;
    }
    TAnchors a = c->Anchors();
    int left = c->Left(), top = c->Top(), width = c->Width(), height = c->Height();
    // Right anchoring keeps the distance to the client's right edge. Example: client right 300,
    // left 10 and anchorRight_ 20 give a width of 270 with akLeft; without akLeft, a 100-wide
    // child gets left 300-100-20 = 180.
    if (a & akRight) {
        if (a & akLeft)
            width = client.right - left - c->anchorRight_;
        else
            left = client.right - width - c->anchorRight_;
    }
    if (a & akBottom) {
        if (a & akTop)
            height = client.bottom - top - c->anchorBottom_;
        else
            top = client.bottom - height - c->anchorBottom_;
    }
    c->SetBounds(left, top, width, height);
}

bool TWinControl::CanAutoSize(int& width, int& height) {
    // Free children set the extent by their far edges, side bands add their widths and stacked
    // bands their heights; client-aligned children add nothing.
    int contentWidth = 0, contentHeight = 0, sideWidth = 0, stackHeight = 0;
    for (TControl* c : controls_) {
        if (!c->Visible()) continue;
        switch (c->Align()) {
            case alNone:
            case alCustom:
                contentWidth = std::max(contentWidth, c->Left() + c->Width());
                contentHeight = std::max(contentHeight, c->Top() + c->Height());
                break;
            case alLeft:
            case alRight: sideWidth += c->Width(); break;
            case alTop:
            case alBottom: stackHeight += c->Height(); break;
            case alClient: break;
        }
    }
    RECT client = ClientRect();
    // The non-client size is added back: bounds 120 wide with a 116-wide client and content 200
    // wide give 204.
    width = std::max(contentWidth, sideWidth) + (width_ - client.right);
    height = std::max(contentHeight, stackHeight) + (height_ - client.bottom);
    return true;
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    ApplyConstraints(width, height);
    // While a window exists it is moved, and the fields follow from its report. Before creation or
    // during destruction, the fields are set directly.
    if (handle_ && !(ControlState() & csDestroyingHandle)) {
        // The window reports the new place back through WM_WINDOWPOSCHANGED.
        SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    TControl::SetBounds(left, top, width, height);
}

void TWinControl::UpdateBoundsFromWindow() {
    // A minimized window's rectangle is not its normal place, so the fields keep the last one.
    if (IsIconic(handle_)) return;
    RECT r;
    GetWindowRect(handle_, &r);
    if (GetWindowLongPtr(handle_, GWL_STYLE) & WS_CHILD) {
        HWND parentWnd = GetParent(handle_);
        // A child's rectangle is converted from screen coordinates to its parent's client
        // coordinates.
        MapWindowPoints(nullptr, parentWnd, reinterpret_cast<POINT*>(&r), 2);
    }
    ChangeBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TWinControl::Loaded() {
    TControl::Loaded();
    // Alignment deferred during loading is done now.
    if (ControlState() & csAlignmentNeeded) Realign();
}

void TWinControl::SetEnabled(bool value) {
    if (value == Enabled()) return;
    TControl::SetEnabled(value);
    // EnableWindow runs after the base class, so the stored state has already changed.
    if (handle_) EnableWindow(handle_, value);
}

void TWinControl::SetText(const std::string& text) {
    if (handle_) {
        if (text != Text()) SetWindowText(handle_, text.c_str());  // WM_SETTEXT stores and reports it
        return;
    }
    TControl::SetText(text);
}

void TWinControl::Invalidate() {
    // Erasing is asked for unless csOpaque says the control paints its whole area.
    if (handle_) InvalidateRect(handle_, nullptr, !(ControlStyle() & csOpaque));
}

void TWinControl::Update() {
    if (handle_) UpdateWindow(handle_);
}

bool TWinControl::Showing() const {
    return showing_;
}

// A control coming into view finds its children showing already (a form's show takes its
// picture then); one going out of view hides before its children do.
void TWinControl::UpdateShowing() {
    // A control shows only if it is visible and its parent shows; a control with no parent shows
    // on Visible alone.
    bool show = Visible() && (parent_ ? parent_->showing_ : true);
    // Showing needs a window, so one is made here.
    if (show && !handle_) HandleNeeded();
    if (show != showing_) {
        showing_ = show;
        try {
            if (show)
                for (TWinControl* child : std::vector(tabList_)) child->UpdateShowing();
            Perform(CM_SHOWINGCHANGED);
        } catch (...) {
            // If showing fails, the flag is restored before the exception travels on.
            showing_ = !show;
            throw;
        }
        if (show) return;
    }
    // This is reached when hiding or when nothing changed, so the children are brought in line
    // either way.
    for (TWinControl* child : std::vector(tabList_)) child->UpdateShowing();
}

void TWinControl::ShowingChanged() {
    if (!handle_) return;
    UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    // Only visibility changes; size, place, z-order and activation are left alone.
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0, flags | (showing_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::SetTabStop(bool value) {
    if (value == tabStop_) return;
    tabStop_ = value;
    if (handle_) {
        LONG_PTR style = GetWindowLongPtr(handle_, GWL_STYLE);
        // The window's style is edited in place, so no recreation is needed.
        SetWindowLongPtr(handle_, GWL_STYLE, value ? (style | WS_TABSTOP) : (style & ~LONG_PTR(WS_TABSTOP)));
    }
    Perform(CM_TABSTOPCHANGED);
}

int TWinControl::TabOrder() const {
    // -1 means there is no parent or the control is not in its tab list.
    if (!parent_) return -1;
    const auto& list = parent_->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
    if (!parent_) return;
    auto& list = parent_->tabList_;
    list.erase(std::find(list.begin(), list.end(), this));
    // The order is clamped: a value past the end appends, and a negative one puts the control
    // first.
    order = std::clamp(order, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + order, this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    // The list is built depth-first: each child is followed by its own descendants, so the order
    // runs through nested containers.
    for (TWinControl* child : tabList_) {
        list.push_back(child);
        child->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    int count = static_cast<int>(list.size());
    auto found = std::find(list.begin(), list.end(), current);
    // If current is absent, the start sits just before the first item in the chosen direction.
    // With 3 items, forward starts at 2 and steps to 0; backward starts at 0 and steps to 2.
    int start = found == list.end() ? (goForward ? count - 1 : 0) : static_cast<int>(found - list.begin());
    int i = start;
    for (int step = 0; step < count; ++step) {
        // Modular steps wrap at either end, and count steps reach each item once.
        i = goForward ? (i + 1) % count : (i + count - 1) % count;
        TWinControl* c = list[static_cast<std::size_t>(i)];
        if (c == current) continue;
        // With checkParent set, only direct children qualify.
        if (c->CanFocus() && (!checkTabStop || c->TabStop()) && (!checkParent || c->Parent() == this)) return c;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
    if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, false)) next->SetFocus();
}

bool TWinControl::CanFocus() const {
    // Every ancestor must be visible and enabled as well.
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

bool TWinControl::Focused() const {
    return handle_ && GetFocus() == handle_;
}

void TWinControl::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    // A form not yet shown cannot hold focus, so the control is recorded as its active control
    // instead.
    if (TCustomForm* form = ParentForm(); form && form != this && !form->Showing()) {
        form->SetActiveControl(this);  // takes the focus when the form is shown
        return;
    }
    ::parch::SetFocus(Handle());
}

void TWinControl::WMSetFocus() {
    // The form is told which control now has focus.
    if (TCustomForm* form = ParentForm()) form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(this));
}

void TWinControl::SetIme() {
    if (ImeMode == imDontCare) return;
    // imDontCare leaves the input state as it was; imDisable and imClose close text input, and
    // every other mode opens it.
    win::SetTextInputOpen(ImeMode != imDisable && ImeMode != imClose);
}

void TWinControl::ResetIme() {
    // Leaving a control always reopens text input.
    win::SetTextInputOpen(true);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char16_t& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

bool TWinControl::DoKeyDown(TMessage& message) {
    TCustomForm* form = ParentForm();
    // With KeyPreview set, the form sees the key first; if its handler consumes the key, the
    // control never sees it.
    if (form && form != this && form->KeyPreview() && static_cast<TWinControl*>(form)->DoKeyDown(message)) return true;
    WORD key = static_cast<WORD>(message.WParam);
    KeyDown(key, KeyboardShiftState());
    message.WParam = key;
    // A handler that sets key to 0 consumes it, and DefaultHandler is then skipped. Any other
    // change is written back to WParam and passed on.
    return key == 0;
}

bool TWinControl::DoKeyUp(TMessage& message) {
    TCustomForm* form = ParentForm();
    if (form && form != this && form->KeyPreview() && static_cast<TWinControl*>(form)->DoKeyUp(message)) return true;
    WORD key = static_cast<WORD>(message.WParam);
    KeyUp(key, KeyboardShiftState());
    message.WParam = key;
    return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& message) {
    TCustomForm* form = ParentForm();
    if (form && form != this && form->KeyPreview() && static_cast<TWinControl*>(form)->DoKeyPress(message)) return true;
    char16_t key = static_cast<char16_t>(message.WParam);
    KeyPress(key);
    message.WParam = key;
    return key == 0;
}

void TWinControl::MainWndProc(TMessage& message) {
    try {
        // No exception leaves the window procedure; HandleEventException deals with it, and the
        // message returns whatever Result it has.
        CallWindowProcChain(message);
    } catch (...) {
        HandleEventException(this);
    }
}

void TWinControl::WndProc(TMessage& message) {
    switch (message.Msg) {
        case WM_SETFOCUS:
            WMSetFocus();
            SetIme();
            break;
        case WM_KILLFOCUS: ResetIme(); break;
        case WM_MOUSELEAVE:
            // While a windowless child holds the capture the hover stays; its release decides.
            if (captureControl_) break;
            SetMouseControl(nullptr);
            break;
        case WM_CAPTURECHANGED: captureControl_ = nullptr; break;
        default:
            if (IsMouseClientMessage(message.Msg)) {
                RouteMouseToChildren(message);
                if (message.Handled) return;  // taken by a windowless child
            }
            break;
    }
    TControl::WndProc(message);
}

void TWinControl::RouteMouseToChildren(TMessage& message) {
    POINT p = PointFromLParam(message.LParam);
    TControl* target = nullptr;
    // A child holding the capture gets every mouse message, even outside its bounds; otherwise the
    // enabled child under the pointer gets it.
    if (captureControl_)
        target = captureControl_;
    else
        target = ControlAtPos(p, false);
    if (message.Msg == WM_MOUSEMOVE && !captureControl_) {
        // TrackMouseEvent asks for WM_MOUSELEAVE, so the hover can be cleared when the pointer
        // leaves this window.
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = handle_;
        TrackMouseEvent(&track);
        // Hover counts disabled children too, unlike the click target; over empty space it falls
        // to this control.
        TControl* over = ControlAtPos(p, true);
        SetMouseControl(over ? over : this);
    }
    if (!target) return;
    // The point is converted to the child's coordinates: a click at 50,40 on a child at 30,10
    // arrives as 20,30.
    POINT local{p.x - target->Left(), p.y - target->Top()};
    message.Result = target->Perform(message.Msg, message.WParam, LParamOf(local));
    // When a capture ended outside its control, the hover goes to what is under the mouse now.
    if (!captureControl_ && target == mouseControl_ && !PtInRect(target->BoundsRect(), p)) {
        TControl* over = PtInRect(ClientRect(), p) ? ControlAtPos(p, true) : nullptr;
        SetMouseControl(over ? over : (PtInRect(ClientRect(), p) ? this : nullptr));
    }
    // Handled stops WndProc here, so the message is not also processed as this control's own.
    message.Handled = true;
}

void TWinControl::SetMouseControl(TControl* control) {
    if (control == mouseControl_) return;
    TControl* old = mouseControl_;
    mouseControl_ = control;
    if (old) old->Perform(CM_MOUSELEAVE);
    // The leave handler may have changed the hover again, so enter is sent only if the new control
    // still holds it.
    if (control && control == mouseControl_) control->Perform(CM_MOUSEENTER);
}

void TWinControl::ForgetMouseStateOf(TControl* child) {
    if (mouseControl_ == child) mouseControl_ = nullptr;
    if (captureControl_ == child) captureControl_ = nullptr;
    // A windowed child also drops the state of its own subtree, since its children go with it.
    if (auto* win = dynamic_cast<TWinControl*>(child)) win->ForgetMouseState();
}

void TWinControl::ForgetMouseState() {
    mouseControl_ = nullptr;
    captureControl_ = nullptr;
    for (TWinControl* child : tabList_) child->ForgetMouseState();
}

bool TWinControl::ReflectNotification(TMessage& message) {
    HWND child = nullptr;
    switch (message.Msg) {
        case WM_COMMAND:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        // These messages carry the child's window in LParam.
        case WM_CTLCOLORSTATIC: child = reinterpret_cast<HWND>(message.LParam); break;
        case WM_NOTIFY:
            if (message.LParam) child = reinterpret_cast<const NMHDR*>(message.LParam)->hwndFrom;
            break;
        case WM_DRAWITEM:
            if (message.LParam) child = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam)->hwndItem;
            break;
        case WM_MEASUREITEM:
            if (message.LParam) {
                // WM_MEASUREITEM carries no window, only the control ID that CreateWindowHandle
                // gave the child, so the ID is matched among windowed children.
                auto id = static_cast<LONG_PTR>(reinterpret_cast<const MEASUREITEMSTRUCT*>(message.LParam)->CtlID);
                for (TWinControl* c : tabList_)
                    if (c->handle_ && GetWindowLongPtr(c->handle_, GWL_ID) == id) child = c->handle_;
            }
            break;
        default: return false;
    }
    TWinControl* control = FindControl(child);
    // Messages about windows without a control, or from this control itself, stay with it.
    if (!control || control == this) return false;
    // The child gets the message as CN_BASE plus the original number, and its result becomes the
    // parent's answer.
    message.Result = control->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
    return true;
}

void TWinControl::Dispatch(TMessage& message) {
    if (ReflectNotification(message)) return;
    switch (message.Msg) {
        case WM_PAINT:
        case WM_PRINTCLIENT: PaintHandler(message); return;
        case WM_ERASEBKGND: {
            // Double-buffered: only the erase into the paint bitmap (WParam = LParam) fills.
            if (doubleBuffered_ && message.WParam != static_cast<WPARAM>(message.LParam)) {
                message.Result = 1;
                return;
            }
            RECT r = ClientRect();
            // The background is filled with the control's color over the whole client area.
            FillWithColor(reinterpret_cast<HDC>(message.WParam), r, Color());
            message.Result = 1;
            return;
        }
        case WM_WINDOWPOSCHANGED:
            // The window's own handling runs first, then the fields are read back from the window.
            DefaultHandler(message);
            UpdateBoundsFromWindow();
            return;
        case WM_GETMINMAXINFO: {
            DefaultHandler(message);
            auto* info = reinterpret_cast<MINMAXINFO*>(message.LParam);
            const TSizeConstraints& c = Constraints();
            // Zero means no constraint, so the default limit stays.
            if (c.MinWidth > 0) info->ptMinTrackSize.x = c.MinWidth;
            if (c.MinHeight > 0) info->ptMinTrackSize.y = c.MinHeight;
            if (c.MaxWidth > 0) info->ptMaxTrackSize.x = c.MaxWidth;
            if (c.MaxHeight > 0) info->ptMaxTrackSize.y = c.MaxHeight;
            return;
        }
        case WM_SETTEXT: {
            // Example: the outer set takes number 1; a nested set during DefaultHandler takes 2,
            // so the outer one finds 2 and returns.
            const unsigned set = ++textSets_;
            DefaultHandler(message);
            // A change handler run by the window may have set another text meanwhile: that one
            // stays. Otherwise the text is the message's, byte for byte (the window shows bytes
            // that are no UTF-8 as replacement characters; a file name must keep them).
            if (textSets_ != set) return;
            const std::string text = message.LParam ? reinterpret_cast<const char*>(message.LParam) : "";
            if (text != Text()) TControl::SetText(text);
            return;
        }
        case WM_SETCURSOR:
            // Only this window's client area is handled; other hit-test areas and child windows
            // keep the default cursor.
            if (LOWORD(message.LParam) == HTCLIENT && reinterpret_cast<HWND>(message.WParam) == handle_ && Screen) {
                // A cursor set on Screen overrides every control; otherwise the windowless child
                // under the pointer, or this control, picks the cursor.
                TCursor cursor = Screen->Cursor();
                if (cursor == crDefault) {
                    POINT p;
                    GetCursorPos(&p);
                    TControl* over = ControlAtPos(ScreenToClient(p), false);
                    cursor = over ? over->Cursor() : Cursor();
                }
                if (cursor != crDefault) {
                    ::parch::SetCursor(Screen->Cursors(cursor));
                    message.Result = 1;
                    return;
                }
            }
            DefaultHandler(message);
            return;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // The default procedure runs only if no handler consumed the key.
            if (!DoKeyDown(message)) DefaultHandler(message);
            return;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (!DoKeyUp(message)) DefaultHandler(message);
            return;
        case WM_CHAR:
            if (!DoKeyPress(message)) DefaultHandler(message);
            return;
        case CN_KEYDOWN:
        case CN_SYSKEYDOWN: {
            // Keys the control does not want itself are the form's dialog keys.
            LRESULT wanted = 0;
            // Other keys return without a result and are processed normally.
            switch (message.WParam) {
                case VK_TAB: wanted = DLGC_WANTTAB; break;
                case VK_LEFT:
                case VK_RIGHT:
                case VK_UP:
                case VK_DOWN: wanted = DLGC_WANTARROWS; break;
                case VK_RETURN:
                case VK_ESCAPE:
                case VK_CANCEL: wanted = DLGC_WANTALLKEYS; break;
                default: return;
            }
            // Example: Tab on a control whose WM_GETDLGCODE lacks DLGC_WANTTAB goes to the form as
            // CM_DIALOGKEY, and a nonzero answer marks it taken with Result 1.
            if (Perform(WM_GETDLGCODE) & wanted) return;
            if (TCustomForm* form = ParentForm())
                if (form->Perform(CM_DIALOGKEY, message.WParam, message.LParam)) message.Result = 1;
            return;
        }
        case CN_CHAR:
            // A character the focused control does not take may be a control's accelerator.
            if (!(Perform(WM_GETDLGCODE) & DLGC_WANTCHARS))
                if (TCustomForm* form = ParentForm())
                    message.Result = form->Perform(CM_DIALOGCHAR, message.WParam, message.LParam);
            return;
        case CN_SYSCHAR:
            // Space typed with Alt is not offered to the form as an accelerator.
            if (message.WParam != VK_SPACE)
                if (TCustomForm* form = ParentForm())
                    message.Result = form->Perform(CM_DIALOGCHAR, message.WParam, message.LParam);
            return;
        case CM_DIALOGKEY:
        case CM_DIALOGCHAR:
        // These go to every child until one sets a Result.
        case CM_FOCUSCHANGED: Broadcast(message); return;
        case WM_GETDLGCODE: DefaultHandler(message); return;
        case CM_VISIBLECHANGED: UpdateShowing(); return;
        case CM_SHOWINGCHANGED: ShowingChanged(); return;
        case CM_ENABLEDCHANGED:
            // A control disabled while focused passes the focus to the next tab stop in its form.
            if (!Enabled() && Focused())
                if (TCustomForm* form = ParentForm(); form && form != this) form->SelectNext(this, true, true);
            Invalidate();
            return;
        case CM_COLORCHANGED: {
            Invalidate();
            // Children are told afterwards, so those that follow the parent's color can take it.
            TMessage notify{CM_PARENTCOLORCHANGED, 0, 0, 0};
            Broadcast(notify);
            return;
        }
        case CM_FONTCHANGED: {
            Invalidate();
            TMessage notify{CM_PARENTFONTCHANGED, 0, 0, 0};
            Broadcast(notify);
            return;
        }
        case CM_SHOWHINTCHANGED: {
            TMessage notify{CM_PARENTSHOWHINTCHANGED, 0, 0, 0};
            Broadcast(notify);
            return;
        }
        case CM_ENTER: DoEnter(); return;
        case CM_CTL3DCHANGED: {
            FrameChanged();
            TMessage notify{CM_PARENTCTL3DCHANGED, 0, 0, 0};
            Broadcast(notify);
            return;
        }
        case CM_PARENTCTL3DCHANGED: ApplyParentCtl3D(); return;
        case CM_BIDIMODECHANGED: {
            Invalidate();
            TMessage notify{CM_PARENTBIDIMODECHANGED, 0, 0, 0};
            Broadcast(notify);
            return;
        }
        case WM_NCCALCSIZE: NonClientCalcSize(message); return;
        case WM_NCPAINT: NonClientPaint(message); return;
        case WM_CONTEXTMENU: ContextMenu(message); return;
        case WM_MOUSEWHEEL: MouseWheel(message); return;
        case CM_EXIT: DoExit(); return;
        case CM_DOCKCLIENT: DockClient(message); return;
        default: TControl::Dispatch(message);
    }
}

void TWinControl::DockClient(TMessage& message) {
    // Result stays 0 when there is no source or no control to dock.
    message.Result = 0;
    auto* source = reinterpret_cast<TDragDockObject*>(message.WParam);
    if (source == nullptr || source->Control() == nullptr) return;
    DoAddDockClient(source->Control(), source->DockRect);
}

void TWinControl::DoAddDockClient(TControl* client, const RECT& rect) {
    client->SetParent(this);
    client->SetBoundsRect(rect);
}

void TWinControl::DefaultHandler(TMessage& message) {
    // Without a window there is nothing to call, and Result stays as it was.
    if (!handle_) return;
    message.Result =
        CallWindowProc(defWndProc_ ? defWndProc_ : DefWindowProc, handle_, message.Msg, message.WParam, message.LParam);
}

void TWinControl::PaintHandler(TMessage& message) {
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    // A DC in WParam, as WM_PRINTCLIENT gives, is painted into directly, without BeginPaint.
    if (dc) {
        PaintWindow(dc);
        PaintControls(dc, nullptr);
        return;
    }
    PAINTSTRUCT ps;
    dc = BeginPaint(handle_, &ps);
    // EndPaint runs on every exit, an exception included.
    ScopeExit endPaint([this, &ps] { EndPaint(handle_, &ps); });
    if (doubleBuffered_) {
        DoubleBufferedPaint(dc);
    } else {
        PaintWindow(dc);
        PaintControls(dc, nullptr);
    }
}

void TWinControl::DoubleBufferedPaint(HDC dc) {
    RECT client = ClientRect();
    HDC memory = CreateCompatibleDC(dc);
    // The bitmap covers the client area and matches the screen DC, so the final copy needs no
    // conversion.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    ScopeExit release([=] {
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
    });
    // WParam and LParam are the same DC, which is the one case where WM_ERASEBKGND fills while
    // double-buffered.
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), reinterpret_cast<LPARAM>(memory));
    PaintWindow(memory);
    PaintControls(memory, nullptr);
    // A single copy to the screen replaces a separate erase and paint.
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
}

void TWinControl::SetCtl3D(bool value) {
    // Setting Ctl3D directly stops following the parent, even when the value is unchanged.
    parentCtl3D_ = false;
    if (value == ctl3D_) return;
    ctl3D_ = value;
    Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool value) {
    parentCtl3D_ = value;
    // Turning the link back on takes the parent's value at once.
    if (value) ApplyParentCtl3D();
}

void TWinControl::ApplyParentCtl3D() {
    // Nothing happens unless the control follows a parent whose value differs.
    if (!parentCtl3D_ || !parent_ || parent_->ctl3D_ == ctl3D_) return;
    ctl3D_ = parent_->ctl3D_;
    Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetBevelInner(TBevelCut value) {
    if (value == bevelInner_) return;
    bevelInner_ = value;
    FrameChanged();
}

void TWinControl::SetBevelOuter(TBevelCut value) {
    if (value == bevelOuter_) return;
    bevelOuter_ = value;
    FrameChanged();
}

void TWinControl::SetBevelKind(TBevelKind value) {
    if (value == bevelKind_) return;
    bevelKind_ = value;
    FrameChanged();
}

void TWinControl::SetBevelWidth(int value) {
    // Bevel width is at least 1.
    value = std::max(value, 1);
    if (value == bevelWidth_) return;
    bevelWidth_ = value;
    FrameChanged();
}

void TWinControl::SetBevelEdges(TBevelEdges value) {
    if (value == bevelEdges_) return;
    bevelEdges_ = value;
    FrameChanged();
}

void TWinControl::SetBorderWidth(int value) {
    // Border width is at least 0.
    value = std::max(value, 0);
    if (value == borderWidth_) return;
    borderWidth_ = value;
    FrameChanged();
}

void TWinControl::FrameChanged() {
    if (!handle_) return;
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Realign();
    Invalidate();
}

int TWinControl::NonClientEdge(TBevelEdges edge) const {
    if (bevelKind_ == bkNone || !(bevelEdges_ & edge)) return 0;
    // Each of the inner and outer cuts that is not bvNone adds one bevel width: both set with
    // width 2 give 4 on every edge in bevelEdges_.
    int cuts = (bevelInner_ != bvNone ? 1 : 0) + (bevelOuter_ != bvNone ? 1 : 0);
    return cuts * bevelWidth_;
}

void TWinControl::NonClientCalcSize(TMessage& message) {
    // Without a rectangle there is nothing to adjust.
    if (!message.LParam) return DefaultHandler(message);
    // A nonzero WParam means LParam points to NCCALCSIZE_PARAMS, whose first rectangle is the one
    // to shrink; otherwise LParam is the rectangle itself.
    RECT* rect = message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam)->rgrc[0]
                                : reinterpret_cast<RECT*>(message.LParam);
    // The bevel lies outermost, the window's own border inside it, the margin innermost.
    rect->left += NonClientEdge(beLeft);
    rect->top += NonClientEdge(beTop);
    rect->right -= NonClientEdge(beRight);
    rect->bottom -= NonClientEdge(beBottom);
    DefaultHandler(message);
    // Example: a window 100 wide, a bevel of 2 per side, a native border of 1 per side and
    // BorderWidth 3 give a client width of 100 - 4 - 2 - 6 = 88.
    InflateRect(rect, -borderWidth_, -borderWidth_);
    // The client rectangle never turns inside out when the frame is wider than the window.
    rect->right = std::max(rect->right, rect->left);
    rect->bottom = std::max(rect->bottom, rect->top);
}

void TWinControl::NonClientPaint(TMessage& message) {
    DefaultHandler(message);
    // Nothing more is drawn for a plain frame or a hidden window.
    if ((bevelKind_ == bkNone && borderWidth_ == 0) || !handle_ || !IsWindowVisible(handle_)) return;
    RECT window;
    GetWindowRect(handle_, &window);
    POINT clientOrigin{0, 0};
    ::parch::ClientToScreen(handle_, &clientOrigin);
    RECT client;
    GetClientRect(handle_, &client);
    // The client rectangle is moved into window coordinates, which the window DC uses.
    OffsetRect(&client, clientOrigin.x - window.left, clientOrigin.y - window.top);
    RECT whole{0, 0, window.right - window.left, window.bottom - window.top};
    HDC dc = GetWindowDC(handle_);
    int saved = SaveDC(dc);
    // The client area is clipped out, so only the frame is drawn over.
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    if (borderWidth_ > 0) {
        RECT margin = client;
        InflateRect(&margin, borderWidth_, borderWidth_);
        // The margin is the ring of BorderWidth around the client, filled with the control's
        // color.
        FillWithColor(dc, margin, Color());
    }
    if (bevelKind_ != bkNone) {
        static constexpr UINT kInner[] = {0, BDR_SUNKENINNER, BDR_RAISEDINNER, 0};
        static constexpr UINT kOuter[] = {0, BDR_SUNKENOUTER, BDR_RAISEDOUTER, 0};
        static constexpr UINT kKind[] = {0, 0, BF_SOFT, BF_FLAT};
        // These tables are indexed by the enums' underlying values, so their order must follow the
        // enum declarations.
        UINT edge = kInner[static_cast<int>(bevelInner_)] | kOuter[static_cast<int>(bevelOuter_)];
        // bevelEdges_ goes straight into DrawEdge's flags as the edges to draw; without Ctl3D the
        // edge is drawn with BF_MONO.
        UINT flags = bevelEdges_ | kKind[static_cast<int>(bevelKind_)] | (ctl3D_ ? 0 : BF_MONO);
        DrawEdge(dc, &whole, edge, flags);
    }
    RestoreDC(dc, saved);
    ReleaseDC(handle_, dc);
}

void TWinControl::ContextMenu(TMessage& message) {
    POINT screen = PointFromLParam(message.LParam);
    // A context menu asked for from the keyboard carries -1,-1 as its point.
    bool fromKeyboard = screen.x == -1 && screen.y == -1;
    bool handled = false;
    if (!fromKeyboard) {
        POINT local = ScreenToClient(screen);
        TControl* child = ControlAtPos(local, false);
        // The child under the pointer is asked first, with the point in its own coordinates; this
        // control is asked only if the child did not handle it.
        if (child) child->DoContextPopup({local.x - child->Left(), local.y - child->Top()}, handled);
        if (!handled) DoContextPopup(local, handled);
    } else {
        DoContextPopup({-1, -1}, handled);
    }
    if (handled) {
        message.Result = 1;
        return;
    }
    DefaultHandler(message);  // on to the parent window
}

void TWinControl::MouseWheel(TMessage& message) {
    // The message is rebuilt with the shift state and the delta decoded from WParam before
    // MouseWheelHandler sees it.
    TMessage wheel{message.Msg,
                   MouseWheelWParam(MouseShiftState(LOWORD(message.WParam)), MouseWheelDelta(message.WParam)),
                   message.LParam, 0};
    MouseWheelHandler(wheel);
    message.Result = wheel.Result;
    // CM_MOUSEWHEEL already went up through the controls. A control over a window class of the
    // system (a tree or list view) scrolls by the wheel that none took; a foreign parent window
    // is asked as well.
    const bool systemClass = defWndProc_ != nullptr && defWndProc_ != &DefWindowProc;
    if (!message.Result && (systemClass || !FindControl(GetParent(handle_)))) DefaultHandler(message);
}

void TWinControl::PaintWindow(HDC dc) {
    TMessage message{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
    // The default procedure paints into the given DC; for a subclassed system control, this draws
    // the control itself.
    DefaultHandler(message);
}

void TWinControl::PaintControls(HDC dc, TControl* first) {
    // Painting starts from first when it is given; a first that is not among the children paints
    // nothing.
    auto it = first ? std::find(controls_.begin(), controls_.end(), first) : controls_.begin();
    for (; it != controls_.end(); ++it) {
        TControl* c = *it;
        // Windowed children paint in their own windows, so only visible windowless ones are drawn
        // here.
        if (dynamic_cast<TWinControl*>(c) || !c->Visible()) continue;
        const int saved = SaveDC(dc);
        ScopeExit restore([dc, saved] { RestoreDC(dc, saved); });
        // The DC's origin moves to the child's corner and drawing is clipped to its size, so the
        // child paints in its own coordinates; the saved state comes back after each child.
        OffsetViewportOrgEx(dc, c->Left(), c->Top(), nullptr);
        IntersectClipRect(dc, 0, 0, c->Width(), c->Height());
        c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    }
}

void TWinControl::PaintTo(HDC dc, int x, int y) {
    // Printing needs a window, so one is made if missing.
    HandleNeeded();
    int saved = SaveDC(dc);
    OffsetViewportOrgEx(dc, x, y, nullptr);
    // csPaintCopy is set only for the span of WM_PRINT.
    SetControlState(ControlState() | csPaintCopy);
    SendMessage(handle_, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    SetControlState(ControlState() & ~csPaintCopy);
    RestoreDC(dc, saved);
    // Children that are visible paint too, even while the whole is not on the screen.
    RECT window;
    GetWindowRect(handle_, &window);
    POINT client{0, 0};
    ::parch::ClientToScreen(handle_, &client);
    // Children sit relative to the client origin, which lies inside the frame: window left 100 and
    // client left 102 put the children 2 pixels further in from x.
    int originX = x + client.x - window.left;
    int originY = y + client.y - window.top;
    for (TControl* c : controls_) {
        auto* win = dynamic_cast<TWinControl*>(c);
        if (!win || !win->Visible()) continue;
        int clip = SaveDC(dc);
        // Each child is clipped to this control's client area.
        IntersectClipRect(dc, originX, originY, originX + ClientWidth(), originY + ClientHeight());
        win->PaintTo(dc, originX + win->Left(), originY + win->Top());
        RestoreDC(dc, clip);
    }
}

void TWinControl::SetPropertyText(const std::string& name, const std::string& value) {
    // Both bevel cut properties share this name table.
    static const std::initializer_list<std::pair<const char*, TBevelCut>> cuts = {
        {"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}, {"bvSpace", bvSpace}};
    // Names are checked in turn, and any not listed here go on to TControl.
    if (SameText(name, "TabStop")) return SetTabStop(PropertyBool(name, value));
    if (SameText(name, "Ctl3D")) return SetCtl3D(PropertyBool(name, value));
    if (SameText(name, "ParentCtl3D")) return SetParentCtl3D(PropertyBool(name, value));
    if (SameText(name, "BevelInner")) return SetBevelInner(PropertyEnum<TBevelCut>(name, value, cuts));
    if (SameText(name, "BevelOuter")) return SetBevelOuter(PropertyEnum<TBevelCut>(name, value, cuts));
    if (SameText(name, "BevelKind"))
        return SetBevelKind(PropertyEnum<TBevelKind>(
            name, value, {{"bkNone", bkNone}, {"bkTile", bkTile}, {"bkSoft", bkSoft}, {"bkFlat", bkFlat}}));
    if (SameText(name, "BevelWidth")) return SetBevelWidth(PropertyInt(name, value));
    if (SameText(name, "BevelEdges"))
        return SetBevelEdges(PropertySet(
            name, value, {{"beLeft", beLeft}, {"beTop", beTop}, {"beRight", beRight}, {"beBottom", beBottom}}));
    if (SameText(name, "BorderWidth")) return SetBorderWidth(PropertyInt(name, value));
    if (SameText(name, "DoubleBuffered")) return SetDoubleBuffered(PropertyBool(name, value));
    if (SameText(name, "DockSite")) return SetDockSite(PropertyBool(name, value));
    if (SameText(name, "UseDockManager")) return SetUseDockManager(PropertyBool(name, value));
    if (SameText(name, "TabOrder")) return SetTabOrder(PropertyInt(name, value));
    if (SameText(name, "ImeMode"))
        return void(ImeMode = PropertyEnum<TImeMode>(
                        name, value,
                        {{"imDisable", imDisable}, {"imClose", imClose}, {"imOpen", imOpen}, {"imDontCare", imDontCare},
                         {"imSAlpha", imSAlpha}, {"imAlpha", imAlpha}, {"imHira", imHira}, {"imSKata", imSKata},
                         {"imKata", imKata}, {"imChinese", imChinese}, {"imSHanguel", imSHanguel},
                         {"imHanguel", imHanguel}}));
    // ImeName is kept as given, with no parsing.
    if (SameText(name, "ImeName")) return void(ImeName = value);
    TControl::SetPropertyText(name, value);
}

void TWinControl::SetEvent(const std::string& name, const std::any& handler) {
    // Handlers are assigned by name through AssignEvent; unknown names go on to TControl.
    if (SameText(name, "OnEnter")) return AssignEvent(OnEnter, name, handler);
    if (SameText(name, "OnExit")) return AssignEvent(OnExit, name, handler);
    if (SameText(name, "OnKeyDown")) return AssignEvent(OnKeyDown, name, handler);
    if (SameText(name, "OnKeyUp")) return AssignEvent(OnKeyUp, name, handler);
    if (SameText(name, "OnKeyPress")) return AssignEvent(OnKeyPress, name, handler);
    if (SameText(name, "OnDockDrop")) return AssignEvent(OnDockDrop, name, handler);
    if (SameText(name, "OnDockOver")) return AssignEvent(OnDockOver, name, handler);
    if (SameText(name, "OnUnDock")) return AssignEvent(OnUnDock, name, handler);
    if (SameText(name, "OnGetSiteInfo")) return AssignEvent(OnGetSiteInfo, name, handler);
    TControl::SetEvent(name, handler);
}

}  // namespace parch
