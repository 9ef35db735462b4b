/*
 * Implements forms and the forms' side of the application's message loop. TFormsManager, installed
 * once per application, handles key shortcuts before dispatch, idle action updates and hiding
 * forms while the application is minimized. TCustomForm maps its properties to window styles, runs
 * MDI frames and children, the menu bar, focus tracking, positioning, closing and the modal loop,
 * and can build its components from a TComponentDescription. A form joins Screen when made and
 * leaves when destroyed. Style changes recreate the window or adjust the existing one. ShowModal
 * runs its own message loop until a modal result is set and the close is accepted.
 */
#include "framework/Forms.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/Exceptions.h"
#include "base/ScopeExit.h"
#include "framework/ControlInternals.h"
#include "framework/FormDescription.h"
#include "framework/HintWindow.h"
#include "framework/Menus.h"
#include "framework/PropertyText.h"
#include "framework/Timer.h"
#include "platform/gdi/TextLayout.h"
#include "platform/win/WinApi.h"

namespace parch {

// Keeps only the key's low byte and adds the shift, ctrl and alt flags: key 0x41 with ssCtrl
// becomes 0x41 | scCtrl.
TShortCut ShortCut(WORD key, TShiftState shift) {
    TShortCut result = key & 0xFF;
    if (shift & ssShift) result |= scShift;
    if (shift & ssCtrl) result |= scCtrl;
    if (shift & ssAlt) result |= scAlt;
    return result;
}

// ---------------------------------------------------------------------------------------------
// The forms' part of the application's message loop.

namespace {

// The control itself counts as within; a null control is within nothing.
bool IsWithin(const TControl* control, const TControl* ancestor) {
    for (const TControl* c = control; c; c = c->Parent())
        if (c == ancestor) return true;
    return false;
}

// The framework control a window belongs to: the window's own, or its nearest ancestor's.
TWinControl* ControlOfWindow(HWND hwnd) {
    for (HWND w = hwnd; w; w = GetParent(w))
        if (TWinControl* control = TWinControl::FindControl(w)) return control;
    return nullptr;
}

// The context menus of the control with the key and of its parents, nearest first.
bool PopupMenuShortCut(TControl* control, const TMessage& message) {
    // The nearest menu that claims the key ends the walk.
    for (TControl* c = control; c; c = c->Parent())
        if (TPopupMenu* menu = c->PopupMenu(); menu && menu->IsShortCut(message)) return true;
    return false;
}

class TFormsManager : public TFormsLink {
public:
    void ShowMainForm(TCustomForm* form) override { form->Show(); }

    void CloseMainForm(TCustomForm* form) override { form->Close(); }

    // Returns true when the key was taken here. Every message reaches the hint controller first. A
    // key-down then goes to the form's shortcuts, the popup menus up the parent chain, the MDI
    // system keys, and finally the control's CN_ notification.
    bool PreprocessMessage(MSG& msg) override {
        hints_.MessageSeen(msg);
        if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) return CharMessage(msg);
        if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
        TWinControl* control = ControlOfWindow(msg.hwnd);
        if (!control) return false;
        TMessage message{msg.message, msg.wParam, msg.lParam, 0};
        TCustomForm* form = control->ParentForm();
        // A control outside any form uses the screen's active form for shortcuts.
        if (!form && Screen) form = Screen->ActiveForm();
        if (form && form->IsShortCut(message)) return true;
        if (PopupMenuShortCut(control, message)) return true;
        if (HWND client = MainMDIClient(); client && TranslateMDISysAccel(client, &msg)) return true;
        return control->Perform(CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
    }

    // A character goes to the focused control first as CN_CHAR or CN_SYSCHAR: what it does
    // not take may be an accelerator (CM_DIALOGCHAR).
    static bool CharMessage(const MSG& msg) {
        TWinControl* control = ControlOfWindow(msg.hwnd);
        return control && control->Perform(CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
    }

    // Hints first, then each visible form updates the actions of all its controls.
    void Idle() override {
        hints_.MouseIdle();
        if (!Screen) return;
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (TCustomForm* form = Screen->Forms(i); form->Visible()) form->UpdateActions();
    }

    // Minimizing records and hides every form window that is visible. Restoring shows them without
    // activating them and skips windows destroyed meanwhile. The list is cleared both times, so
    // each minimize starts fresh.
    void ApplicationMinimized(bool minimized) override {
        if (!Screen) return;
        if (minimized) {
            hidden_.clear();
            for (int i = 0; i < Screen->FormCount(); ++i) {
                TCustomForm* form = Screen->Forms(i);
                if (form->HandleAllocated() && IsWindowVisible(form->Handle())) {
                    hidden_.push_back(form->Handle());
                    ShowWindow(form->Handle(), SW_HIDE);
                }
            }
            return;
        }
        for (HWND wnd : hidden_)
            if (IsWindow(wnd)) ShowWindow(wnd, SW_SHOWNA);
        hidden_.clear();
    }

    // Message boxes are not part of the window system yet: the error goes to standard error.
    void ShowException(const std::string& message, const std::string& title) override {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
    }

private:
    THintController hints_;
    std::vector<HWND> hidden_;
};

}  // namespace

void InstallFormsLink() {
    // Does nothing without an application or when a link is already installed.
    if (!Application || Application->FormsLink()) return;
    // One per application, living as long as it does.
    auto* link = new TFormsManager;
    // Owned by the application component, so the link is deleted with it, after the application's
    // pointer to it is cleared if it still points there.
    struct LinkOwner : TComponent {
        LinkOwner(TComponent* owner, TFormsManager* link) : TComponent(owner), link_(link) {}
        ~LinkOwner() override {
            if (Application && Application->FormsLink() == link_) Application->SetFormsLink(nullptr);
            delete link_;
        }
        TFormsManager* link_;
    };
    new LinkOwner(Application, link);
    Application->SetFormsLink(link);
}

namespace {

// A new icon goes to the window as its big icon (a dialog frame shows none): the form's own,
// else the application window's.
void SendFormIcon(TCustomForm& form) {
    if (!form.HandleAllocated() || form.BorderStyle() == bsDialog) return;
    HICON icon = form.Icon().Empty() ? nullptr : form.Icon().Handle();
    if (!icon && Application)
        icon = reinterpret_cast<HICON>(SendMessage(Application->Handle(), WM_GETICON, ICON_BIG, 0));
    SendMessage(form.Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TCustomForm

TCustomForm::TCustomForm(TComponent* owner) : TScrollingWinControl(owner), icon_(std::make_unique<TIcon>()) {
    // Any change to the icon sends it to the window again.
    icon_->OnChange = [this] { SendFormIcon(*this); };
    InstallFormsLink();
    SetControlStyle(ControlStyle() | csAcceptsControls);
    // A new form is hidden until shown.
    SetVisible(false);
    SetParentFont(false);
    SetColor(clBtnFace);
    StoreBounds(0, 0, 320, 240);
    // The screen's form list holds each form from construction until its destructor.
    if (Screen) Screen->AddForm(this);
}

void TCustomForm::PaintWindow(HDC dc) {
    TScrollingWinControl::PaintWindow(dc);
    // OnPaint runs after the base painting, on the same device context.
    PaintOnDC(dc);
}

void TCustomForm::PaintOnDC(HDC dc) {
    if (!OnPaint || !dc) return;
    PaintOnCanvas(*canvas_, dc, Font(), [this] { OnPaint(this); });
}

// The menu goes, then the form leaves Screen, then OnDestroy runs. An exception from OnDestroy
// goes to HandleEventException so destruction goes on. The window follows, then the owned
// components.
TCustomForm::~TCustomForm() {
    Destroying();
    // The menu bar belongs to the main menu, not to the window going now.
    SetMenu(nullptr);
    if (Screen) Screen->RemoveForm(this);
    if (OnDestroy) {
        try {
            OnDestroy(this);
        } catch (...) {
            HandleEventException(this);
        }
    }
    // The window goes before the components, so that those hooking its procedure (a skin
    // provider) see its last messages; they go while the form is still whole.
    if (HandleAllocated()) DestroyWindowHandle();
    DestroyComponents();
    activeControl_ = nullptr;
}

// Properties are set in listed order. A property that throws EUnresolvedReference is deferred and
// tried again once every component exists; a second failure becomes EPropertyError. Events are
// looked up by handler name, and a missing handler throws. Every component is owned by the form
// and parented to the control that lists it.
void TCustomForm::ReadDescription(const TComponentDescription& description, const THandlerTable& handlers) {
    TComponentLoader loader;
    auto handlerOf = [&](const std::string& event, const std::string& handlerName) -> const std::any& {
        auto it = handlers.find(handlerName);
        if (it == handlers.end()) throw EPropertyError("Handler " + handlerName + " for " + event + " does not exist");
        return it->second;
    };
    // Controls parse their own text; other components need a setter from their class entry, or the
    // property is reported as missing.
    auto setProperty = [](TComponent* component, const TComponentClass* cls, const std::string& name,
                          const std::string& value) {
        if (auto* control = dynamic_cast<TControl*>(component))
            control->SetPropertyText(name, value);
        else if (cls && cls->SetProperty)
            cls->SetProperty(component, name, value);
        else
            throw EPropertyError("Property " + name + " does not exist in " + component->ClassName());
    };
    // Properties that name a component listed later, set again once every component exists.
    struct PendingReference {
        TComponent* component;
        const TComponentClass* cls;
        std::string name, value;
    };
    std::vector<PendingReference> pending;
    auto apply = [&](TComponent* component, const TComponentDescription& d, const TComponentClass* cls) {
        for (const auto& [name, value] : d.Properties) {
            try {
                setProperty(component, cls, name, value);
            } catch (const EUnresolvedReference&) {
                pending.push_back({component, cls, name, value});
            }
        }
        for (const auto& [event, handlerName] : d.Events) {
            const std::any& handler = handlerOf(event, handlerName);
            if (auto* control = dynamic_cast<TControl*>(component))
                control->SetEvent(event, handler);
            else if (cls && cls->SetEvent)
                cls->SetEvent(component, event, handler);
            else
                throw EPropertyError("Event " + event + " does not exist in " + component->ClassName());
        }
    };
    // Each class sits behind a unique_ptr, so the cls pointers kept in pending stay valid as the
    // vector grows.
    std::vector<std::unique_ptr<TComponentClass>> classes;  // kept for the pending references
    std::function<void(const TComponentDescription&, TWinControl*)> readChildren = [&](const TComponentDescription& d,
                                                                                       TWinControl* parent) {
        for (const TComponentDescription& child : d.Children) {
            TComponentClass& cls = *classes.emplace_back(
                std::make_unique<TComponentClass>(FindComponentClass(child.ClassName)));
            // The unique_ptr deletes the new component if SetName or SetParent throws before it is
            // released.
            std::unique_ptr<TComponent> made(cls.Create(this));
            TComponent* component = made.get();
            loader.Read(component);
            component->SetName(child.Name);
            auto* control = dynamic_cast<TControl*>(component);
            if (control) control->SetParent(parent);
            made.release();  // owned by the form from here on
            apply(component, child, &cls);
            // Only windowed controls can hold children; any other component with children throws.
            if (auto* holder = dynamic_cast<TWinControl*>(component))
                readChildren(child, holder);
            else if (!child.Children.empty())
                throw EPropertyError(child.Name + " cannot hold controls");
        }
    };
    // The form's own name, properties and events come first, then its children depth first.
    loader.Read(this);
    if (!description.Name.empty()) SetName(description.Name);
    apply(this, description, nullptr);
    readChildren(description, this);
    for (const PendingReference& reference : pending) {
        try {
            setProperty(reference.component, reference.cls, reference.name, reference.value);
        } catch (const EUnresolvedReference& unresolved) {
            throw EPropertyError(unresolved.Message());
        }
    }
    // Deferred references are resolved before the loader finishes and before OnCreate runs.
    loader.Finish();
    AfterConstruction();
}

void TCustomForm::AfterConstruction() {
    // created_ makes OnCreate run only once, however often this is called.
    if (created_) return;
    created_ = true;
    DoCreate();
}

void TCustomForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}

// bsSizeable with system menu, minimize and help gives caption, thick frame, system menu and
// minimize box, but no help button, because a minimize box exists. bsDialog with system menu and
// help gets the help button. An MDI child swaps WS_POPUP for WS_CHILD whatever its border.
void TCustomForm::FrameStyles(DWORD& style, DWORD& exStyle) const {
    style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    exStyle = 0;
    switch (borderStyle_) {
        case bsNone: style |= WS_POPUP; break;
        case bsSingle:
        case bsToolWindow: style |= WS_CAPTION | WS_BORDER; break;
        case bsSizeable:
        case bsSizeToolWin: style |= WS_CAPTION | WS_THICKFRAME; break;
        case bsDialog:
            style |= WS_POPUP | WS_CAPTION;
            exStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
            break;
    }
    if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) exStyle |= WS_EX_TOOLWINDOW;
    if (borderStyle_ != bsNone && (borderIcons_ & biSystemMenu)) {
        style |= WS_SYSMENU;
        if (borderStyle_ == bsSingle || borderStyle_ == bsSizeable) {
            if (borderIcons_ & biMinimize) style |= WS_MINIMIZEBOX;
            if (borderIcons_ & biMaximize) style |= WS_MAXIMIZEBOX;
        }
        if ((borderIcons_ & biHelp) && !(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) exStyle |= WS_EX_CONTEXTHELP;
    }
    if (formStyle_ == fsStayOnTop) exStyle |= WS_EX_TOPMOST;
    if (formStyle_ == fsMDIChild) {
        style = (style & ~WS_POPUP) | WS_CHILD;
        exStyle |= WS_EX_MDICHILD;
    }
    if (alphaBlend_) exStyle |= WS_EX_LAYERED;
}

void TCustomForm::CreateParams(TCreateParams& params) {
    TScrollingWinControl::CreateParams(params);
    FrameStyles(params.Style, params.ExStyle);
    if (!Enabled()) params.Style |= WS_DISABLED;
    // Top-level forms are owned by the application's window. An MDI child's parent is the main
    // form's MDI client instead, and there must be one.
    params.WndParent = Application ? Application->Handle() : nullptr;
    // No class brush, so the window system does not erase the background itself.
    params.WindowClass.hbrBackground = nullptr;
    if (formStyle_ == fsMDIChild) {
        params.WndParent = MainMDIClient();
        if (!params.WndParent) throw EInvalidOperation("Cannot create form. No MDI forms are currently active");
    }
}

// ---------------------------------------------------------------------------------------------
// MDI forms and children.

HWND MainMDIClient() {
    // Only a main form with fsMDIForm has a client to give.
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    return main && main->FormStyle() == fsMDIForm ? main->ClientHandle() : nullptr;
}

void TCustomForm::CreateWnd() {
    // Until its window, menu bar and MDI client stand, the form is being created: what the
    // window hears meanwhile must not take it for a finished one.
    struct CreatingMark {
        TCustomForm& form;
        explicit CreatingMark(TCustomForm& f) : form(f) { form.SetControlState(form.ControlState() | csCreating); }
        ~CreatingMark() { form.SetControlState(form.ControlState() & ~csCreating); }
        CreatingMark(const CreatingMark&) = delete;
        CreatingMark& operator=(const CreatingMark&) = delete;
    } creating(*this);
    TScrollingWinControl::CreateWnd();
    // The menu bar first: it takes its rows from the client area the MDI client fills. An MDI
    // child has no bar: its menu shows in its parent's.
    if (menu_ && formStyle_ != fsMDIChild) {
        menu_->SetWindowHandle(Handle());
        ::parch::SetMenu(Handle(), menu_->Handle());
    }
    if (formStyle_ != fsMDIForm) return;
    // windowMenu_ is the menu in which the client lists its children.
    CLIENTCREATESTRUCT ccs{windowMenu_, 0xFF00};
    RECT area = ClientRect();
    // The client shows its bars while children lie beyond it.
    constexpr DWORD kClientStyle =
        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_HSCROLL | WS_VSCROLL | MDIS_ALLCHILDSTYLES;
    clientHandle_ = CreateWindowEx(WS_EX_CLIENTEDGE, kMdiClientClass, nullptr, kClientStyle, 0, 0, area.right,
                                   area.bottom, Handle(), nullptr, nullptr, &ccs);
    if (!clientHandle_) throw EOSError("Cannot create the MDI client of " + Name(), static_cast<int>(GetLastError()));
    // Realign has AlignControls move the new client into the area left after aligned controls.
    Realign();
}

// An MDI child is made by its client, which numbers it and takes it into the window menu.
void TCustomForm::CreateWindowHandle(const TCreateParams& params) {
    // Forms that are not MDI children get an ordinary window.
    if (formStyle_ != fsMDIChild) return TScrollingWinControl::CreateWindowHandle(params);
    MDICREATESTRUCT cs{params.WinClassName.c_str(),
                       params.Caption.c_str(),
                       nullptr,
                       params.X,
                       params.Y,
                       params.Width,
                       params.Height,
                       params.Style,
                       reinterpret_cast<LPARAM>(params.Param)};
    // The client creates the child. A nonzero result marks the form as created that way, and
    // WM_NCDESTROY clears the mark.
    if (SendMessage(params.WndParent, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&cs))) formState_ |= fsCreatedMDIChild;
}

void TCustomForm::DestroyWindowHandle() {
    TScrollingWinControl::DestroyWindowHandle();
    // The MDI client is a child of the form's window and goes with it, so only the stored handle
    // is left to clear.
    clientHandle_ = nullptr;
}

void TCustomForm::AlignControls(TControl* control, RECT& rect) {
    TScrollingWinControl::AlignControls(control, rect);
    // The client fills what aligned controls leave; a negative width or height becomes 0.
    if (clientHandle_)
        MoveWindow(clientHandle_, rect.left, rect.top, std::max(0, static_cast<int>(rect.right - rect.left)),
                   std::max(0, static_cast<int>(rect.bottom - rect.top)), 1);
}

void TCustomForm::DefaultHandler(TMessage& message) {
    // An MDI frame and MDI child must pass unhandled messages to DefFrameProc and DefMDIChildProc
    // for the window system's MDI handling to work.
    if (formStyle_ == fsMDIForm && clientHandle_ && HandleAllocated()) {
        message.Result = DefFrameProc(Handle(), clientHandle_, message.Msg, message.WParam, message.LParam);
        return;
    }
    if (formStyle_ == fsMDIChild && HandleAllocated()) {
        message.Result = DefMDIChildProc(Handle(), message.Msg, message.WParam, message.LParam);
        return;
    }
    TScrollingWinControl::DefaultHandler(message);
}

// Walks the client's child windows in z-order and keeps those that are framework forms with
// fsMDIChild. Without a client the list is empty.
std::vector<TCustomForm*> TCustomForm::MDIChildList() const {
    std::vector<TCustomForm*> children;
    if (!clientHandle_) return children;
    for (HWND h = GetWindow(clientHandle_, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (auto* form = dynamic_cast<TCustomForm*>(TWinControl::FindControl(h));
            form && form->formStyle_ == fsMDIChild)
            children.push_back(form);
    return children;
}

int TCustomForm::MDIChildCount() const {
    return static_cast<int>(MDIChildList().size());
}

TCustomForm* TCustomForm::MDIChildren(int index) const {
    // The list is rebuilt on every call; an index outside it throws EListError.
    std::vector<TCustomForm*> children = MDIChildList();
    if (index < 0 || index >= static_cast<int>(children.size()))
        throw EListError("MDI child index out of bounds (" + std::to_string(index) + ")");
    return children[static_cast<std::size_t>(index)];
}

TCustomForm* TCustomForm::ActiveMDIChild() const {
    if (!clientHandle_) return nullptr;
    auto active = reinterpret_cast<HWND>(SendMessage(clientHandle_, WM_MDIGETACTIVE, 0, 0));
    // The active child window counts only when it belongs to a framework form.
    return active ? dynamic_cast<TCustomForm*>(TWinControl::FindControl(active)) : nullptr;
}

void TCustomForm::Cascade() {
    if (clientHandle_) SendMessage(clientHandle_, WM_MDICASCADE, 0, 0);
}

void TCustomForm::Tile() {
    if (clientHandle_)
        SendMessage(clientHandle_, WM_MDITILE, tileMode_ == tbVertical ? MDITILE_VERTICAL : MDITILE_HORIZONTAL, 0);
}

void TCustomForm::ArrangeIcons() {
    if (clientHandle_) SendMessage(clientHandle_, WM_MDIICONARRANGE, 0, 0);
}

void TCustomForm::Next() {
    if (clientHandle_) SendMessage(clientHandle_, WM_MDINEXT, 0, 0);
}

void TCustomForm::Previous() {
    // lParam 1 makes WM_MDINEXT step to the previous child.
    if (clientHandle_) SendMessage(clientHandle_, WM_MDINEXT, 0, 1);
}

void TCustomForm::SetWindowMenu(HMENU menu) {
    windowMenu_ = menu;
    if (clientHandle_) SendMessage(clientHandle_, WM_MDISETMENU, 0, reinterpret_cast<LPARAM>(menu));
}

RECT TCustomForm::ClientRect() const {
    // Before a window exists, the client size comes from the styles the window would get, so
    // children can be aligned ahead of time.
    if (HandleAllocated()) return TWinControl::ClientRect();
    DWORD style, exStyle;
    FrameStyles(style, exStyle);
    RECT client = win::DefaultClientRect(style, exStyle, RECT{0, 0, Width(), Height()});
    return {0, 0, std::max(0, static_cast<int>(client.right - client.left)),
            std::max(0, static_cast<int>(client.bottom - client.top))};
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons icons) {
    if (icons == borderIcons_) return;
    borderIcons_ = icons;
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle style) {
    if (style == formStyle_) return;
    // Any move into or out of an MDI style recreates the window; other changes only toggle topmost
    // on an existing window.
    bool mdi = style == fsMDIChild || style == fsMDIForm || formStyle_ == fsMDIChild || formStyle_ == fsMDIForm;
    formStyle_ = style;
    if (mdi) return RecreateWnd();
    if (HandleAllocated())
        SetWindowPos(Handle(), style == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetWindowState(TWindowState state) {
    if (state == windowState_) return;
    windowState_ = state;
    // Without a window, or while hidden, the state is only stored, and ShowingChanged applies it
    // when the form appears.
    if (!HandleAllocated() || !Showing()) return;
    ShowWindow(Handle(), state == wsMinimized ? SW_MINIMIZE : state == wsMaximized ? SW_MAXIMIZE : SW_RESTORE);
    // A window minimized from maximized restores to maximized first; normal means normal.
    if (state == wsNormal && IsZoomed(Handle())) ShowWindow(Handle(), SW_RESTORE);
}

void TCustomForm::SetAlphaBlend(bool value) {
    if (value == alphaBlend_) return;
    alphaBlend_ = value;
    if (!HandleAllocated()) return;
    // The layered flag is toggled on the existing window instead of recreating it.
    LONG_PTR exStyle = GetWindowLongPtr(Handle(), GWL_EXSTYLE);
    SetWindowLongPtr(Handle(), GWL_EXSTYLE, value ? (exStyle | WS_EX_LAYERED) : (exStyle & ~LONG_PTR(WS_EX_LAYERED)));
    ApplyAlphaBlend();
}

void TCustomForm::SetAlphaBlendValue(BYTE value) {
    alphaBlendValue_ = value;
    ApplyAlphaBlend();
}

void TCustomForm::ApplyAlphaBlend() {
    // alphaBlendValue_ runs from 0 for fully clear to 255 for opaque.
    if (alphaBlend_ && HandleAllocated()) SetLayeredWindowAttributes(Handle(), 0, alphaBlendValue_, LWA_ALPHA);
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    // The control must lie inside the form and cannot be the form itself.
    if (control && (control == this || !ContainsControl(control)))
        throw EInvalidOperation("Invalid active control for form " + Name());
    // On an active, showing form only the focus is moved, and this branch does not set
    // activeControl_.
    if (control && Showing() && active_) {
        if (!control->CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
        ::parch::SetFocus(control->Handle());
        return;
    }
    activeControl_ = control;
}

void TCustomForm::FocusChanged(TWinControl* control) {
    if (control == activeControl_ || control == this) return;
    TWinControl* old = activeControl_;
    activeControl_ = control;
    if (old) old->Perform(CM_EXIT);
    // The check is made again because CM_EXIT on the old control can change activeControl_;
    // CM_ENTER goes only if the new one is still active.
    if (control && control == activeControl_) control->Perform(CM_ENTER);
    // Scrolling parents bring the focused control into view.
    if (control && control == activeControl_)
        for (TWinControl* p = control->Parent(); p; p = p->Parent())
            if (auto* scrolling = dynamic_cast<TScrollingWinControl*>(p); scrolling && scrolling->AutoScroll())
                scrolling->ScrollInView(control);
}

void TCustomForm::UpdateActions() {
    // Iterative depth-first walk with an explicit stack, so deep control trees cannot exhaust the
    // call stack.
    std::vector<TControl*> pending{this};
    while (!pending.empty()) {
        TControl* control = pending.back();
        pending.pop_back();
        control->InitiateAction();
        if (auto* win = dynamic_cast<TWinControl*>(control))
            for (int i = 0; i < win->ControlCount(); ++i) pending.push_back(win->Controls(i));
    }
}

void TCustomForm::MouseWheelHandler(TMessage& message) {
    // With an active control the wheel goes to it, and its result becomes the message's result.
    if (activeControl_)
        message.Result = activeControl_->Perform(CM_MOUSEWHEEL, message.WParam, message.LParam);
    else
        TScrollingWinControl::MouseWheelHandler(message);
}

void TCustomForm::Show() {
    SetVisible(true);
    if (HandleAllocated()) SetForegroundWindow(Handle());
}

void TCustomForm::ShowingChanged() {
    // OnShow runs before the window appears. The position is applied only on the first showing,
    // and the alpha value before the window shows.
    if (Showing()) {
        if (OnShow) OnShow(this);
        if (!positioned_) ApplyPosition();
        ApplyAlphaBlend();
        int command = windowState_ == wsMinimized   ? SW_SHOWMINIMIZED
                      : windowState_ == wsMaximized ? SW_SHOWMAXIMIZED
                                                    : SW_SHOWNORMAL;
        ShowWindow(Handle(), command);
        if (formStyle_ == fsStayOnTop)
            SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    }
    if (OnHide) OnHide(this);
    if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
}

// poScreenCenter for a 320 by 240 form on a 1920 by 1080 screen gives left (1920 - 320) / 2 = 800
// and top (1080 - 240) / 2 = 420. Centring over another form keeps the result inside the work
// area. A form that is itself the main or owner form centres on the work area, and positions that
// centre nothing return at once.
void TCustomForm::ApplyPosition() {
    positioned_ = true;
    const TCustomForm* over = nullptr;
    switch (position_) {
        case poMainFormCenter: over = Application ? Application->MainForm() : nullptr; break;
        case poOwnerFormCenter:
            over = dynamic_cast<const TCustomForm*>(Owner());
            if (!over && Application) over = Application->MainForm();
            break;
        case poScreenCenter:
        case poDesktopCenter:
            // A form shown modally is a dialog: it comes up where the window system puts
            // centred dialogs, over the window the user works in (when there is one).
            if (HWND owner = GetWindow(Handle(), GW_OWNER); modal_ && win::WindowDialogIsFor(owner)) {
                const POINT at = win::CentredDialogPosition(owner, SIZE{Width(), Height()});
                SetBounds(at.x, at.y, Width(), Height());
                return;
            }
            break;
        default: return;
    }
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (over && over != this)
        area = over->BoundsRect();
    else if (position_ == poMainFormCenter || position_ == poOwnerFormCenter) {
        if (Screen) area = Screen->WorkAreaRect();
    }
    int left = area.left + (area.right - area.left - Width()) / 2;
    int top = area.top + (area.bottom - area.top - Height()) / 2;
    // Centred over another form, the form stays on the work area.
    if (over && over != this && Screen) {
        RECT work = Screen->WorkAreaRect();
        left = std::max(static_cast<int>(work.left), std::min(left, static_cast<int>(work.right) - Width()));
        top = std::max(static_cast<int>(work.top), std::min(top, static_cast<int>(work.bottom) - Height()));
    }
    SetBounds(left, top, Width(), Height());
}

// Collects this thread's top-level windows that are visible and enabled, the form excepted, then
// disables them. The list is how ShowModal re-enables exactly those.
void TCustomForm::DisableOtherWindows(std::vector<HWND>& disabled) {
    DWORD thread = GetCurrentThreadId();
    struct Search {
        HWND self;
        std::vector<HWND>* list;
    } search{Handle(), &disabled};
    EnumThreadWindows(
        thread,
        [](HWND wnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (wnd != s->self && IsWindowVisible(wnd) && IsWindowEnabled(wnd)) s->list->push_back(wnd);
            return 1;
        },
        reinterpret_cast<LPARAM>(&search));
    for (HWND wnd : disabled) EnableWindow(wnd, 0);
}

TModalResult TCustomForm::ShowModal() {
    // Only a hidden, enabled form that is not already modal can be shown modally.
    if (Visible() || !Enabled() || modal_) throw EInvalidOperation("Cannot make a visible window modal");
    if (!Application) throw EInvalidOperation("Modal forms need an application");
    if (GetCapture()) SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
    ReleaseCapture();
    HWND activeBefore = GetActiveWindow();
    std::vector<HWND> disabled;
    HandleNeeded();
    DisableOtherWindows(disabled);
    Application->ModalStarted();
    modal_ = true;
    modalResult_ = mrNone;
    // Runs even when the loop throws: other windows are re-enabled, the window active before
    // regains activation and the application leaves modal mode.
    ScopeExit restore([&] {
        modal_ = false;
        for (HWND wnd : disabled)
            if (IsWindow(wnd)) EnableWindow(wnd, 1);
        if (activeBefore && IsWindow(activeBefore)) SetActiveWindow(activeBefore);
        Application->ModalFinished();
    });
    Show();
    while (true) {
        Application->HandleMessage();
        // A terminating application forces mrCancel and ends the loop even if the close is
        // refused.
        if (Application->Terminated()) modalResult_ = mrCancel;
        if (modalResult_ == mrNone) continue;
        // A close that OnCloseQuery or OnClose refuses keeps the form up.
        TCloseAction action = caHide;
        // A refused query or a caNone action clears the result and keeps the loop running; any
        // other action just ends it.
        if (!CloseQuery()) action = caNone;
        if (action != caNone) DoClose(action);
        if (action == caNone && !Application->Terminated()) {
            modalResult_ = mrNone;
            continue;
        }
        break;
    }
    Hide();
    return modalResult_;
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& action) {
    if (OnClose) OnClose(this, action);
}

void TCustomForm::Close() {
    // While modal, Close only sets a result, and the modal loop does the querying.
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    bool isMain = Application && Application->MainForm() == this;
    // The main form defaults to caFree and a secondary form to caHide, and OnClose may change
    // either.
    TCloseAction action = isMain ? caFree : caHide;
    // An MDI child cannot hide in its client: it goes to an icon, or stays without one.
    if (formStyle_ == fsMDIChild) action = (borderIcons_ & biMinimize) ? caMinimize : caNone;
    DoClose(action);
    if (action == caNone) return;
    if (isMain) {
        // The application frees its forms when it goes.
        Application->Terminate();
        return;
    }
    if (action == caHide) Hide();
    if (action == caMinimize) SetWindowState(wsMinimized);
    if (action == caFree) Release();
}

void TCustomForm::Release() {
    // With a window the deletion is posted as CM_RELEASE, so it happens after the messages now
    // being handled; without one the form is deleted at once, and the caller must not touch it
    // again.
    if (HandleAllocated())
        PostMessage(Handle(), CM_RELEASE, 0, 0);
    else
        delete this;
}

// Sets the form active, makes it the screen's active form and runs OnActivate before the focus
// moves.
void TCustomForm::Activate() {
    active_ = true;
    if (Screen) Screen->SetActiveForm(this);
    if (OnActivate) OnActivate(this);
    // The focus returns to the control that had it, or goes to the first one that takes it.
    TWinControl* target = activeControl_;
    if (!target || !target->CanFocus()) target = FindNextControl(nullptr, true, true, false);
    if (target && target->CanFocus()) ::parch::SetFocus(target->Handle());
}

void TCustomForm::Deactivate() {
    active_ = false;
    if (OnDeactivate) OnDeactivate(this);
}

bool TCustomForm::IsShortCut(TMessage& message) {
    // OnShortCut goes first and can claim the key before the main menu sees it.
    bool handled = false;
    if (OnShortCut) OnShortCut(message, handled);
    if (handled) return true;
    return menu_ && menu_->IsShortCut(message);
}

void TCustomForm::SetMenu(TMainMenu* menu) {
    // An MDI child's menu is merged into the parent's bar instead of being set on its own window.
    if (menu_ == menu) return;
    if (formStyle_ == fsMDIChild) return SetMDIChildMenu(menu);
    if (menu_) {
        menu_->RemoveFreeNotification(this);
        menu_->SetWindowHandle(nullptr);
    }
    menu_ = menu;
    // The free notification lets Notification clear menu_ if the menu is destroyed first.
    if (menu_) menu_->FreeNotification(this);
    if (!HandleAllocated()) return;
    if (menu_) menu_->SetWindowHandle(Handle());
    ::parch::SetMenu(Handle(), menu_ ? menu_->Handle() : nullptr);
}

// The active child's new menu takes the old one's place in the parent's bar.
void TCustomForm::SetMDIChildMenu(TMainMenu* menu) {
    // Takes the old menu out of the parent's bar, then merges the new one only if this child is
    // the client's active one.
    MergeMenu(false);
    if (menu_) menu_->RemoveFreeNotification(this);
    menu_ = menu;
    if (menu_) menu_->FreeNotification(this);
    HWND client = HandleAllocated() ? GetParent(Handle()) : nullptr;
    if (client && reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)) == Handle()) MergeMenu(true);
}

void TCustomForm::MergeMenu(bool on) {
    if (formStyle_ != fsMDIChild || !HandleAllocated()) return;
    HWND client = GetParent(Handle());
    // The parent form is the owner of the MDI client's parent window; with no form or no menu
    // there, nothing happens.
    auto* parent = client ? dynamic_cast<TCustomForm*>(TWinControl::FindControl(GetParent(client))) : nullptr;
    if (!parent || !parent->menu_) return;
    if (on && menu_)
        parent->menu_->Merge(menu_);
    else if (!on)
        parent->menu_->Unmerge(parent->menu_->Merged() == menu_ ? menu_ : nullptr);
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
    TScrollingWinControl::Notification(component, operation);
    // Only the removal of the form's own menu matters here; the bar is taken off the window.
    if (operation != TOperation::opRemove || component != menu_) return;
    menu_ = nullptr;
    if (HandleAllocated()) ::parch::SetMenu(Handle(), nullptr);
}

bool TCustomForm::DialogKey(TMessage& message) {
    TShiftState shift = KeyboardShiftState();
    // Keys combined with Ctrl or Alt are not dialog keys.
    if (shift & (ssCtrl | ssAlt)) return false;
    switch (message.WParam) {
        case VK_TAB: SelectNext(activeControl_, !(shift & ssShift), true); return true;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (!activeControl_ || !activeControl_->Parent()) return false;
            bool forward = message.WParam == VK_RIGHT || message.WParam == VK_DOWN;
            // Arrow keys move only among the active control's siblings, forward for right and
            // down.
            TWinControl* next = activeControl_->Parent()->FindNextControl(activeControl_, forward, false, true);
            if (next) next->SetFocus();
            return next != nullptr;
        }
        default: return false;
    }
}

void TCustomForm::Dispatch(TMessage& message) {
    switch (message.Msg) {
        // WM_CLOSE goes through Close, so queries and the close action decide, and the default
        // handler never destroys the window directly.
        case WM_CLOSE: Close(); return;
        case WM_ACTIVATE:
            TScrollingWinControl::Dispatch(message);
            // The low word of wParam tells activation from deactivation.
            if (LOWORD(message.WParam) != WA_INACTIVE)
                Activate();
            else
                Deactivate();
            return;
        case WM_DESTROY:
            // The menu bar belongs to the main menu: taken off first, it does not go with the window.
            if (formStyle_ == fsMDIChild) MergeMenu(false);
            if (menu_ && GetMenu(Handle()) == menu_->Handle()) ::parch::SetMenu(Handle(), nullptr);
            if (menu_) menu_->SetWindowHandle(nullptr);
            TScrollingWinControl::Dispatch(message);
            return;
        case WM_COMMAND:
        case WM_INITMENUPOPUP:
        case WM_MEASUREITEM:
        case WM_DRAWITEM:
        case WM_MENUCHAR:
        case WM_MENUSELECT:
            if (!DispatchMenuMessage(menu_, message)) TScrollingWinControl::Dispatch(message);
            return;
        case CM_FOCUSCHANGED:
            FocusChanged(reinterpret_cast<TWinControl*>(message.LParam));
            Broadcast(message);  // buttons move the default look
            return;
        case CM_CONTROLCHANGE:
            // A control leaving the form takes the active control with it when it holds it.
            if (!message.LParam && IsWithin(activeControl_, reinterpret_cast<TControl*>(message.WParam)))
                activeControl_ = nullptr;
            return;
        case CM_DIALOGKEY:
            // Buttons first (default and cancel), then moving the focus.
            Broadcast(message);
            // Buttons get the key first; only an unclaimed key moves the focus.
            if (!message.Result && DialogKey(message)) message.Result = 1;
            return;
        case WM_MDIACTIVATE:
            TScrollingWinControl::Dispatch(message);
            // lParam is the child being activated and wParam the one being deactivated, so each
            // child merges or unmerges its own menu.
            if (reinterpret_cast<HWND>(message.LParam) == Handle()) {
                MergeMenu(true);
                Activate();
            } else if (reinterpret_cast<HWND>(message.WParam) == Handle()) {
                MergeMenu(false);
                Deactivate();
            }
            return;
        case WM_NCDESTROY:
            formState_ &= ~fsCreatedMDIChild;
            TScrollingWinControl::Dispatch(message);
            return;
        case WM_SIZE:
            TScrollingWinControl::Dispatch(message);
            if (clientHandle_) Realign();
            // Keeps windowState_ in step with minimizing, maximizing and restoring done by the
            // user.
            if (message.WParam == SIZE_MINIMIZED) windowState_ = wsMinimized;
            if (message.WParam == SIZE_MAXIMIZED) windowState_ = wsMaximized;
            if (message.WParam == SIZE_RESTORED) windowState_ = wsNormal;
            return;
        default: TScrollingWinControl::Dispatch(message);
    }
}

void TCustomForm::SetPropertyText(const std::string& name, const std::string& value) {
    if (SameText(name, "BorderStyle"))
        return SetBorderStyle(PropertyEnum<TFormBorderStyle>(name, value,
                                                             {{"bsNone", bsNone},
                                                              {"bsSingle", bsSingle},
                                                              {"bsSizeable", bsSizeable},
                                                              {"bsDialog", bsDialog},
                                                              {"bsToolWindow", bsToolWindow},
                                                              {"bsSizeToolWin", bsSizeToolWin}}));
    if (SameText(name, "BorderIcons"))
        return SetBorderIcons(PropertySet(name, value,
                                          {{"biSystemMenu", biSystemMenu},
                                           {"biMinimize", biMinimize},
                                           {"biMaximize", biMaximize},
                                           {"biHelp", biHelp}}));
    if (SameText(name, "FormStyle"))
        return SetFormStyle(PropertyEnum<TFormStyle>(name, value,
                                                     {{"fsNormal", fsNormal},
                                                      {"fsMDIChild", fsMDIChild},
                                                      {"fsMDIForm", fsMDIForm},
                                                      {"fsStayOnTop", fsStayOnTop}}));
    if (SameText(name, "Position"))
        return SetPosition(PropertyEnum<TPosition>(name, value,
                                                   {{"poDesigned", poDesigned},
                                                    {"poDefault", poDefault},
                                                    {"poDefaultPosOnly", poDefaultPosOnly},
                                                    {"poDefaultSizeOnly", poDefaultSizeOnly},
                                                    {"poScreenCenter", poScreenCenter},
                                                    {"poDesktopCenter", poDesktopCenter},
                                                    {"poMainFormCenter", poMainFormCenter},
                                                    {"poOwnerFormCenter", poOwnerFormCenter}}));
    if (SameText(name, "WindowState"))
        return SetWindowState(PropertyEnum<TWindowState>(
            name, value, {{"wsNormal", wsNormal}, {"wsMinimized", wsMinimized}, {"wsMaximized", wsMaximized}}));
    if (SameText(name, "KeyPreview")) return SetKeyPreview(PropertyBool(name, value));
    if (SameText(name, "AlphaBlend")) return SetAlphaBlend(PropertyBool(name, value));
    if (SameText(name, "AlphaBlendValue")) {
        int alpha = PropertyInt(name, value);
        // Anything outside 0 to 255 is rejected before the narrowing cast.
        if (alpha < 0 || alpha > 255) PropertyValueError(name, value);
        return SetAlphaBlendValue(static_cast<BYTE>(alpha));
    }
    if (SameText(name, "ActiveControl")) {
        // The value names one of the form's components, which must be a windowed control.
        auto* control = dynamic_cast<TWinControl*>(FindComponent(value));
        if (!control) PropertyValueError(name, value);
        return SetActiveControl(control);
    }
    TScrollingWinControl::SetPropertyText(name, value);
}

void TCustomForm::SetEvent(const std::string& name, const std::any& handler) {
    // Form events are stored by AssignEvent; other names go to the base class.
    if (SameText(name, "OnCreate")) return AssignEvent(OnCreate, name, handler);
    if (SameText(name, "OnDestroy")) return AssignEvent(OnDestroy, name, handler);
    if (SameText(name, "OnShow")) return AssignEvent(OnShow, name, handler);
    if (SameText(name, "OnHide")) return AssignEvent(OnHide, name, handler);
    if (SameText(name, "OnActivate")) return AssignEvent(OnActivate, name, handler);
    if (SameText(name, "OnDeactivate")) return AssignEvent(OnDeactivate, name, handler);
    if (SameText(name, "OnClose")) return AssignEvent(OnClose, name, handler);
    if (SameText(name, "OnCloseQuery")) return AssignEvent(OnCloseQuery, name, handler);
    if (SameText(name, "OnShortCut")) return AssignEvent(OnShortCut, name, handler);
    TScrollingWinControl::SetEvent(name, handler);
}

}  // namespace parch
