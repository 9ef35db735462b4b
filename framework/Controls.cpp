/*
 * Implements the base behaviour of every control: geometry, inherited appearance, mouse input and
 * loading from property text. Setters store a value and announce it with Perform, which sends a
 * CM_ message through the window procedure chain to Dispatch; there most changes end in
 * Invalidate, which repaints the control's rectangle on its parent's window. Bounds pass through
 * the size constraints before ChangeBounds stores them, records the distances to the parent's
 * right and bottom edges and asks the parent to realign. Color, font, bidi mode and hint display
 * can follow the parent; setting one directly clears its parent flag. Raw mouse messages become
 * MouseDown, MouseUp, Click and DblClick events, and wheel turns are summed into whole steps.
 */
#include "framework/Controls.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/ScopeExit.h"
#include "framework/Actions.h"
#include "framework/ControlInternals.h"
#include "framework/Forms.h"
#include "framework/Menus.h"
#include "framework/PropertyText.h"
#include "platform/gdi/Rects.h"
#include "platform/win/WinApi.h"

namespace parch {

// Alt has no MK_ flag, so it is read from the keyboard state; a negative GetKeyState result means
// the key is down.
TShiftState MouseShiftState(WPARAM keys) {
    TShiftState shift = 0;
    if (keys & MK_SHIFT) shift |= ssShift;
    if (keys & MK_CONTROL) shift |= ssCtrl;
    if (keys & MK_LBUTTON) shift |= ssLeft;
    if (keys & MK_RBUTTON) shift |= ssRight;
    if (keys & MK_MBUTTON) shift |= ssMiddle;
    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    return shift;
}

// The ScopeExit detaches the device context and unlocks the canvas even if paint throws. The font
// is selected only after the handle is set, so it applies to dc.
void PaintOnCanvas(TCanvas& canvas, HDC dc, const TFont& font, const std::function<void()>& paint) {
    canvas.Lock();
    canvas.SetHandle(dc);
    ScopeExit release([&canvas] {
        canvas.SetHandle(nullptr);
        canvas.Unlock();
    });
    canvas.SetFont(font);
    paint();
}

TShiftState KeyboardShiftState() {
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    return shift;
}

// Takes the text after the first '|', or the whole hint when there is none. Example: "Save|Saves
// the file" gives "Saves the file" here and "Save" from GetShortHint.
std::string GetLongHint(const std::string& hint) {
    std::size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

std::string GetShortHint(const std::string& hint) {
    return hint.substr(0, hint.find('|'));
}

// A limit of zero or less means no limit. Maximums are applied before minimums, so a minimum wins
// when the two conflict: MinWidth 200, MaxWidth 100 and width 150 give 100, then 200. A negative
// result is raised to 0.
void TSizeConstraints::Apply(int& width, int& height) const {
    if (MaxWidth > 0 && width > MaxWidth) width = MaxWidth;
    if (MaxHeight > 0 && height > MaxHeight) height = MaxHeight;
    if (MinWidth > 0 && width < MinWidth) width = MinWidth;
    if (MinHeight > 0 && height < MinHeight) height = MinHeight;
    width = std::max(width, 0);
    height = std::max(height, 0);
}

// Any change to the font runs FontChanged, and messages start at WndProc until WindowProc is
// replaced.
TControl::TControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>()) {
    font_->OnChange = [this] { FontChanged(); };
    WindowProc = [this](TMessage& message) { WndProc(message); };
}

// The action link is dropped first, before the control leaves its parent's list.
TControl::~TControl() {
    actionLink_.reset();
    if (parent_) parent_->RemoveControl(this);  // which forgets the mouse state of this control
}

// An explicit mode stops following the parent even when it equals the current one.
void TControl::SetBiDiMode(TBiDiMode mode) {
    parentBiDiMode_ = false;
    if (mode == biDiMode_) return;
    biDiMode_ = mode;
    Perform(CM_BIDIMODECHANGED);
}

void TControl::SetParentBiDiMode(bool value) {
    parentBiDiMode_ = value;
    if (value) ApplyParentBiDiMode();
}

void TControl::ApplyParentBiDiMode() {
    if (!parentBiDiMode_ || !parent_ || parent_->BiDiMode() == biDiMode_) return;
    biDiMode_ = parent_->BiDiMode();
    Perform(CM_BIDIMODECHANGED);
}

// Mirrors horizontal alignment for right-to-left: right alone becomes left (DT_LEFT is zero), left
// becomes right, and centred text stays centred.
UINT TControl::DrawTextBiDiModeFlags(UINT flags) const {
    if (UseRightToLeftAlignment()) {
        if ((flags & (DT_CENTER | DT_RIGHT)) == DT_RIGHT)
            flags &= ~DT_RIGHT;  // right becomes left
        else if (!(flags & DT_CENTER))
            flags |= DT_RIGHT;
    }
    return flags | DrawTextBiDiModeFlagsReadingOnly();
}

TBasicAction* TControl::Action() const {
    return actionLink_ ? actionLink_->Action() : nullptr;
}

// While loading, checkDefaults is true, so values read from the stream win over the action's.
void TControl::SetAction(TBasicAction* action) {
    if (action == Action()) return;
    actionLink_.reset();
    if (!action) return;
    actionLink_ = std::make_unique<TControlActionLink>(this, action);
    ActionChange(action, (ComponentState() & csLoading) != 0);
}

void TControl::InitiateAction() {
    if (actionLink_) actionLink_->Update();
}

// Only TCustomAction carries these values. With checkDefaults, each value is taken only where the
// control still has its default: an empty caption or hint, or an enabled or visible state. A
// disabled control therefore stays disabled.
void TControl::ActionChange(TBasicAction* sender, bool checkDefaults) {
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action) return;
    if (!checkDefaults || Caption().empty()) SetCaption(action->Caption());
    if (!checkDefaults || enabled_) SetEnabled(action->Enabled());
    if (!checkDefaults || hint_.empty()) SetHint(action->Hint());
    if (!checkDefaults || visible_) SetVisible(action->Visible());
}

// The walk up from the new parent rejects any cycle, and it throws before anything changes, so on
// failure the control keeps its old parent.
void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent == this) throw EInvalidOperation("A control cannot be its own parent");
    for (TWinControl* p = parent; p; p = p->Parent())
        if (p == this) throw EInvalidOperation("A control cannot be the parent of its own parent");
    if (parent_) parent_->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

void TControl::ManualDock(TWinControl* site) {
    if (site == nullptr) return;
    TDragDockObject source(this);
    source.DockRect = site->ClientRect();
    // The drag object lives on this stack frame; its address in WPARAM is valid only while Perform
    // runs.
    site->Perform(CM_DOCKCLIENT, reinterpret_cast<WPARAM>(&source), 0);
}

// The message runs synchronously through the window procedure chain; Result starts at 0 for
// handlers that set nothing.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage message{msg, wParam, lParam, 0};
    CallWindowProcChain(message);
    return message.Result;
}

void TControl::ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) {
    if (OnConstrainedResize) OnConstrainedResize(this, minWidth, minHeight, maxWidth, maxHeight);
}

void TControl::ApplyConstraints(int& width, int& height) {
    // A copy is used, so OnConstrainedResize can tighten the limits for this one call without
    // changing constraints_.
    TSizeConstraints limits = constraints_;
    ConstrainedResize(limits.MinWidth, limits.MinHeight, limits.MaxWidth, limits.MaxHeight);
    limits.Apply(width, height);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    ApplyConstraints(width, height);
    // ChangeBounds itself skips the constraints; only this path applies them.
    ChangeBounds(left, top, width, height);
}

void TControl::ChangeBounds(int left, int top, int width, int height) {
    // Unchanged bounds do nothing: no repaint, no realign and no Resize event.
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    bool resized = width != width_ || height != height_;
    // The first Invalidate repaints the old rectangle and the second the new one.
    Invalidate();  // where it was
    StoreBounds(left, top, width, height);
    // While the parent is aligning, moves made by alignment leave the recorded edge distances
    // alone.
    if (parent_ && !parent_->aligning_) UpdateAnchorRules();
    if (parent_) {
        RequestAlign();
        Invalidate();
    }
    // Only a change of size, not a move, realigns windowed children and fires OnResize.
    if (resized) {
        if (auto* win = dynamic_cast<TWinControl*>(this)) win->Realign();
        Resize();
    }
}

void TControl::StoreBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

void TControl::SetClientSize(int width, int height) {
    // Twice: a frame larger than the old size hides part of itself the first time.
    for (int pass = 0; pass < 2; ++pass) {
        RECT client = ClientRect();
        if (client.right == width && client.bottom == height) return;
        // The frame is the outer size minus the client size. Example: width 100, client width 90
        // and a wanted client width of 200 give an outer width of 210.
        SetBounds(left_, top_, width_ - client.right + width, height_ - client.bottom + height);
    }
}

// A control with a window asks the system where its client area starts. Any other control adds its
// own left and top to its parent's origin, recursively; without a parent, its own position is the
// result.
POINT TControl::ClientOrigin() const {
    if (auto* win = dynamic_cast<const TWinControl*>(this); win && win->handle_) {
        POINT origin{0, 0};
        ::parch::ClientToScreen(win->handle_, &origin);
        return origin;
    }
    POINT origin{left_, top_};
    if (!parent_) return origin;
    POINT parentOrigin = parent_->ClientOrigin();
    return {origin.x + parentOrigin.x, origin.y + parentOrigin.y};
}

POINT TControl::ClientToScreen(POINT point) const {
    POINT origin = ClientOrigin();
    return {point.x + origin.x, point.y + origin.y};
}

POINT TControl::ScreenToClient(POINT point) const {
    POINT origin = ClientOrigin();
    return {point.x - origin.x, point.y - origin.y};
}

void TControl::SetAlign(TAlign align) {
    if (align == align_) return;
    align_ = align;
    // An aligned control keeps to its edges; one set free again keeps its place from now on.
    if (align == alLeft || align == alRight) anchors_ = akLeft | akTop | akBottom;
    if (align == alTop || align == alBottom) anchors_ = akLeft | akTop | akRight;
    if (align == alClient) anchors_ = akLeft | akTop | akRight | akBottom;
    // alCustom leaves the anchors as they are.
    if (align == alNone) anchors_ = akLeft | akTop;
    RequestAlign();
}

void TControl::SetAnchors(TAnchors anchors) {
    anchors_ = anchors;
    UpdateAnchorRules();
}

// The current bounds are set again so the new limits take effect at once.
void TControl::SetConstraints(const TSizeConstraints& constraints) {
    constraints_ = constraints;
    SetBounds(left_, top_, width_, height_);
}

void TControl::SetAutoSize(bool value) {
    if (value == autoSize_) return;
    autoSize_ = value;
    AdjustSize();
}

void TControl::AdjustSize() {
    // Nothing happens while loading; Loaded calls this again once loading ends.
    if (!autoSize_ || (ComponentState() & csLoading)) return;
    int width = width_;
    int height = height_;
    if (CanAutoSize(width, height)) SetBounds(left_, top_, width, height);
}

// The base control never sizes itself, so AdjustSize changes nothing unless a subclass overrides
// this.
bool TControl::CanAutoSize(int&, int&) {
    return false;
}

// Records the distances from the control's right and bottom edges to the parent's client edges.
// Example: client right 300, left 50 and width 100 give anchorRight_ 150. Without a parent the
// values are marked unknown.
void TControl::UpdateAnchorRules() {
    if (!parent_) {
        anchorsKnown_ = false;
        return;
    }
    RECT client = parent_->ClientRect();
    anchorRight_ = client.right - (left_ + width_);
    anchorBottom_ = client.bottom - (top_ + height_);
    anchorsKnown_ = true;
}

void TControl::RequestAlign() {
    if (parent_) parent_->Realign();
}

void TControl::SetVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    // The new state goes in WPARAM for handlers of CM_VISIBLECHANGED.
    Perform(CM_VISIBLECHANGED, value);
    RequestAlign();
}

bool TControl::Showing() const {
    // Visible only when every ancestor is showing; in this base version a control without a parent
    // never shows.
    return visible_ && parent_ && parent_->Showing();
}

void TControl::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor color) {
    // An explicit color stops following the parent even when it is unchanged.
    parentColor_ = false;
    if (color == color_) return;
    color_ = color;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool value) {
    parentColor_ = value;
    if (value) ApplyParentColor();
}

void TControl::ApplyParentColor() {
    // Runs only while following the parent and only when the colors differ, so no needless
    // repaint.
    if (!parentColor_ || !parent_ || parent_->Color() == color_) return;
    color_ = parent_->Color();
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentFont(bool value) {
    parentFont_ = value;
    if (value) ApplyParentFont();
}

void TControl::ApplyParentFont() {
    if (!parentFont_ || !parent_) return;
    font_->Assign(parent_->Font());
    parentFont_ = true;  // the copy is the parent's, not a font of the control's own
}

// Any change to the font, such as a Font.* property, marks the font as the control's own, which is
// why ApplyParentFont sets the flag again after copying.
void TControl::FontChanged() {
    parentFont_ = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    Perform(CM_TEXTCHANGED);
}

void TControl::SetShowHint(bool value) {
    parentShowHint_ = false;
    if (value == showHint_) return;
    showHint_ = value;
    Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool value) {
    parentShowHint_ = value;
    // Applies the parent's setting at once when it differs, and sends the same message SetShowHint
    // would.
    if (value && parent_ && parent_->ShowHint() != showHint_) {
        showHint_ = parent_->ShowHint();
        Perform(CM_SHOWHINTCHANGED);
    }
}

void TControl::SetCursor(TCursor cursor) {
    if (cursor == cursor_) return;
    cursor_ = cursor;
    Perform(CM_CURSORCHANGED);
}

void TControl::Invalidate() {
    // Hidden controls add nothing to repaint. An opaque control paints its whole rectangle, so the
    // background need not be erased first.
    if (visible_) InvalidateBounds(!(controlStyle_ & csOpaque));
}

void TControl::InvalidateBounds(bool erase) {
    // A control without a window paints on its parent, so the parent's window is invalidated with
    // the control's bounds; this needs the parent's handle to exist already.
    if (!parent_ || !parent_->HandleAllocated()) return;
    RECT r = BoundsRect();
    InvalidateRect(parent_->handle_, &r, erase);
}

void TControl::Update() {
    // Forwards to the parent, whose window holds the pending repaint.
    if (parent_) parent_->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

void TControl::BringToFront() {
    if (!parent_) return;
    // The last control in the parent's list is the topmost one; a windowed control is also moved
    // to the top of the window order.
    auto& list = parent_->controls_;
    list.erase(std::find(list.begin(), list.end(), this));
    list.push_back(this);
    if (auto* win = dynamic_cast<TWinControl*>(this); win && win->handle_)
        SetWindowPos(win->handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Invalidate();
}

TCustomForm* TControl::ParentForm() const {
    const TControl* top = this;
    while (top->parent_) top = top->parent_;
    // Null when the topmost ancestor is not a form.
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(top));
}

bool TControl::MouseCapture() const {
    // A control without a window owns the mouse through its parent: the parent's window holds the
    // system capture, and captureControl_ records which child it is for.
    if (auto* win = dynamic_cast<const TWinControl*>(this)) return win->handle_ && GetCapture() == win->handle_;
    return parent_ && parent_->captureControl_ == this;
}

void TControl::SetMouseCapture(bool capture) {
    if (capture == MouseCapture()) return;
    if (auto* win = dynamic_cast<TWinControl*>(this)) {
        if (capture)
            SetCapture(win->Handle());
        else
            ReleaseCapture();
        return;
    }
    if (!parent_) return;
    if (capture) {
        parent_->captureControl_ = this;
        SetCapture(parent_->Handle());
    } else {
        parent_->captureControl_ = nullptr;
        // The system capture is released only if the parent's window still holds it.
        if (parent_->handle_ && GetCapture() == parent_->handle_) ReleaseCapture();
    }
}

// Inherited values are applied first, so anchors, auto size and alignment work from the loaded
// bounds and font.
void TControl::Loaded() {
    TComponent::Loaded();
    ApplyParentColor();
    ApplyParentFont();
    UpdateAnchorRules();
    AdjustSize();
    RequestAlign();
}

void TControl::Click() {
    // A handler of the control's own comes first; without one the action executes.
    if (OnClick)
        OnClick(this);
    else if (actionLink_)
        actionLink_->Execute();
}

// Example: three turns of 40 sum to 120, which makes one step up and leaves 0. A single turn of
// -240 makes two steps down. Each step's handler is called before the || so it runs even after an
// earlier step was handled.
bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, POINT mousePos) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
    if (handled) return true;
    // Fine turns add up here until they make a whole step; the rest waits for the next turn.
    wheelAccumulator_ += wheelDelta;
    while (wheelAccumulator_ >= WHEEL_DELTA || wheelAccumulator_ <= -WHEEL_DELTA) {
        bool down = wheelAccumulator_ < 0;
        wheelAccumulator_ += down ? WHEEL_DELTA : -WHEEL_DELTA;
        handled = (down ? DoMouseWheelDown(shift, mousePos) : DoMouseWheelUp(shift, mousePos)) || handled;
    }
    return handled;
}

bool TControl::DoMouseWheelDown(TShiftState shift, POINT mousePos) {
    bool handled = false;
    if (OnMouseWheelDown) OnMouseWheelDown(this, shift, mousePos, handled);
    return handled;
}

bool TControl::DoMouseWheelUp(TShiftState shift, POINT mousePos) {
    bool handled = false;
    if (OnMouseWheelUp) OnMouseWheelUp(this, shift, mousePos, handled);
    return handled;
}

// Wheel messages go to the control's form first; only the form itself, or a control with no form,
// turns the message into CM_MOUSEWHEEL.
void TControl::MouseWheelHandler(TMessage& message) {
    TCustomForm* form = ParentForm();
    if (form && form != this) {
        form->MouseWheelHandler(message);
        return;
    }
    message.Result = Perform(CM_MOUSEWHEEL, message.WParam, message.LParam);
}

void TControl::HandleMouseWheel(TMessage& message) {
    POINT pos = PointFromLParam(message.LParam);
    message.Result = 0;
    // The low word of WPARAM is used as the shift state. An unhandled wheel message passes up to
    // the parent, so the nearest handling ancestor sets Result.
    if (DoMouseWheel(static_cast<TShiftState>(LOWORD(message.WParam)), MouseWheelDelta(message.WParam), pos))
        message.Result = 1;
    else if (parent_)
        message.Result = parent_->Perform(CM_MOUSEWHEEL, message.WParam, message.LParam);
}

void TControl::DoContextPopup(POINT mousePos, bool& handled) {
    if (OnContextPopup) OnContextPopup(this, mousePos, handled);
    if (handled || !popupMenu_ || !popupMenu_->AutoPopup()) return;
    // From the keyboard the menu opens at the control's centre.
    bool fromKeyboard = mousePos.x == -1 && mousePos.y == -1;
    POINT at = ClientToScreen(fromKeyboard ? POINT{width_ / 2, height_ / 2} : mousePos);
    popupMenu_->SetPopupComponent(this);
    // handled is set before Popup, so callers see the event as taken even while the menu runs.
    handled = true;
    popupMenu_->Popup(at.x, at.y);
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
    if (popupMenu_ == menu) return;
    // The free notification makes Notification clear popupMenu_ when the menu is destroyed, so no
    // dangling pointer remains.
    if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = menu;
    if (popupMenu_) popupMenu_->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == popupMenu_) popupMenu_ = nullptr;
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

// Messages other than client-area mouse messages go straight to Dispatch. For mouse messages,
// WindowHandlesPressFirst decides whether Dispatch runs before or after the events are raised.
void TControl::WndProc(TMessage& message) {
    if (!IsMouseClientMessage(message.Msg)) return Dispatch(message);
    if (WindowHandlesPressFirst()) {
        Dispatch(message);
        HandleMouseMessage(message);
        return;
    }
    HandleMouseMessage(message);
    Dispatch(message);
}

void TControl::HandleMouseMessage(TMessage& message) {
    POINT p = PointFromLParam(message.LParam);
    TShiftState shift = MouseShiftState(message.WParam);
    switch (message.Msg) {
        case WM_MOUSEMOVE: MouseMove(shift, p.x, p.y); break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (controlStyle_ & csCaptureMouse) SetMouseCapture(true);
            // With csDoubleClicks a double click raises DblClick and carries ssDouble, and it does
            // not mark a click, so the release that follows fires no Click. Without that style it
            // counts as a second ordinary press.
            if (message.Msg == WM_LBUTTONDBLCLK && (controlStyle_ & csDoubleClicks)) {
                shift |= ssDouble;
                DblClick();
            } else {
                controlState_ |= csLButtonDown | csClicked;
            }
            MouseDown(mbLeft, shift, p.x, p.y);
            break;
        case WM_LBUTTONUP: {
            // Click fires only for a release inside the client area after a press that started on
            // this control.
            bool clicked = (controlState_ & csClicked) && PtInRect(ClientRect(), p);
            controlState_ &= ~(csLButtonDown | csClicked);
            if (controlStyle_ & csCaptureMouse) SetMouseCapture(false);
            if (clicked && (controlStyle_ & csClickEvents)) Click();
            MouseUp(mbLeft, shift, p.x, p.y);
            break;
        }
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK: MouseDown(mbRight, shift, p.x, p.y); break;
        case WM_RBUTTONUP: MouseUp(mbRight, shift, p.x, p.y); break;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK: MouseDown(mbMiddle, shift, p.x, p.y); break;
        case WM_MBUTTONUP: MouseUp(mbMiddle, shift, p.x, p.y); break;
        default: break;
    }
}

void TControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CM_MOUSEENTER:
            if (OnMouseEnter) OnMouseEnter(this);
            return;
        case CM_MOUSELEAVE:
            if (OnMouseLeave) OnMouseLeave(this);
            return;
        case CM_VISIBLECHANGED:
            // Shown, an opaque control covers its rectangle; hidden, the parent's background must.
            InvalidateBounds(!visible_ || !(controlStyle_ & csOpaque));
            return;
        case CM_COLORCHANGED:
        case CM_FONTCHANGED:
        case CM_TEXTCHANGED:
        case CM_ENABLEDCHANGED:
        case CM_INVALIDATE: Invalidate(); return;
        case CM_PARENTCOLORCHANGED: ApplyParentColor(); return;
        case CM_PARENTBIDIMODECHANGED: ApplyParentBiDiMode(); return;
        case CM_BIDIMODECHANGED: Invalidate(); return;
        case CM_MOUSEWHEEL: HandleMouseWheel(message); return;
        case CM_PARENTFONTCHANGED: ApplyParentFont(); return;
        case CM_PARENTSHOWHINTCHANGED:
            // Only a control that still follows its parent copies the parent's new setting.
            if (parentShowHint_) SetParentShowHint(true);
            return;
        default: DefaultHandler(message);
    }
}

// Unknown messages end here and are ignored by the base control.
void TControl::DefaultHandler(TMessage&) {}

void TControl::SetPropertyText(const std::string& name, const std::string& value) {
    // Names are matched without regard to case, and the first match returns. An unknown name
    // throws EPropertyError naming the class.
    if (SameText(name, "Left")) return SetLeft(PropertyInt(name, value));
    if (SameText(name, "Top")) return SetTop(PropertyInt(name, value));
    if (SameText(name, "Width")) return SetWidth(PropertyInt(name, value));
    if (SameText(name, "Height")) return SetHeight(PropertyInt(name, value));
    if (SameText(name, "ClientWidth")) return SetClientSize(PropertyInt(name, value), ClientHeight());
    if (SameText(name, "ClientHeight")) return SetClientSize(ClientWidth(), PropertyInt(name, value));
    if (SameText(name, "Align"))
        return SetAlign(PropertyEnum<TAlign>(name, value,
                                             {{"alNone", alNone},
                                              {"alTop", alTop},
                                              {"alBottom", alBottom},
                                              {"alLeft", alLeft},
                                              {"alRight", alRight},
                                              {"alClient", alClient},
                                              {"alCustom", alCustom}}));
    if (SameText(name, "Anchors"))
        return SetAnchors(PropertySet(
            name, value, {{"akLeft", akLeft}, {"akTop", akTop}, {"akRight", akRight}, {"akBottom", akBottom}}));
    // Constraints are stored without being applied; Loaded and later SetBounds calls apply them.
    if (SameText(name, "Constraints.MinWidth")) return void(constraints_.MinWidth = PropertyInt(name, value));
    if (SameText(name, "Constraints.MinHeight")) return void(constraints_.MinHeight = PropertyInt(name, value));
    if (SameText(name, "Constraints.MaxWidth")) return void(constraints_.MaxWidth = PropertyInt(name, value));
    if (SameText(name, "Constraints.MaxHeight")) return void(constraints_.MaxHeight = PropertyInt(name, value));
    if (SameText(name, "AutoSize")) return SetAutoSize(PropertyBool(name, value));
    if (SameText(name, "Visible")) return SetVisible(PropertyBool(name, value));
    if (SameText(name, "Enabled")) return SetEnabled(PropertyBool(name, value));
    if (SameText(name, "Color")) return SetColor(PropertyColor(name, value));
    if (SameText(name, "ParentColor")) return SetParentColor(PropertyBool(name, value));
    if (SameText(name, "ParentFont")) return SetParentFont(PropertyBool(name, value));
    // Caption and Text are the same property.
    if (SameText(name, "Caption") || SameText(name, "Text")) return SetText(value);
    if (SameText(name, "Hint")) return SetHint(value);
    if (SameText(name, "ShowHint")) return SetShowHint(PropertyBool(name, value));
    if (SameText(name, "ParentShowHint")) return SetParentShowHint(PropertyBool(name, value));
    if (SameText(name, "Cursor")) return SetCursor(static_cast<TCursor>(PropertyInt(name, value)));
    if (SameText(name, "Tag")) return void(Tag = PropertyInt(name, value));
    if (SameText(name, "BiDiMode"))
        return SetBiDiMode(PropertyEnum<TBiDiMode>(name, value,
                                                   {{"bdLeftToRight", bdLeftToRight},
                                                    {"bdRightToLeft", bdRightToLeft},
                                                    {"bdRightToLeftNoAlign", bdRightToLeftNoAlign},
                                                    {"bdRightToLeftReadingOnly", bdRightToLeftReadingOnly}}));
    if (SameText(name, "ParentBiDiMode")) return SetParentBiDiMode(PropertyBool(name, value));
    if (SameText(name, "DragMode"))
        return SetDragMode(
            PropertyEnum<TDragMode>(name, value, {{"dmManual", dmManual}, {"dmAutomatic", dmAutomatic}}));
    if (SameText(name, "DragKind"))
        return SetDragKind(PropertyEnum<TDragKind>(name, value, {{"dkDrag", dkDrag}, {"dkDock", dkDock}}));
    if (SameText(name, "DragCursor")) return SetDragCursor(static_cast<TCursor>(PropertyInt(name, value)));
    if (SameText(name, "Font.Name")) return font_->SetName(value);
    if (SameText(name, "Font.Size")) return font_->SetSize(PropertyInt(name, value));
    if (SameText(name, "Font.Height")) return font_->SetHeight(PropertyInt(name, value));
    if (SameText(name, "Font.Color")) return font_->SetColor(PropertyColor(name, value));
    if (SameText(name, "Font.Style"))
        return font_->SetStyle(PropertySet(
            name, value,
            {{"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}}));
    throw EPropertyError("Property " + name + " does not exist in " + ClassName());
}

void TControl::SetEvent(const std::string& name, const std::any& handler) {
    // Each name binds its own event through AssignEvent; an unknown event name throws
    // EPropertyError.
    if (SameText(name, "OnClick")) return AssignEvent(OnClick, name, handler);
    if (SameText(name, "OnDblClick")) return AssignEvent(OnDblClick, name, handler);
    if (SameText(name, "OnResize")) return AssignEvent(OnResize, name, handler);
    if (SameText(name, "OnConstrainedResize")) return AssignEvent(OnConstrainedResize, name, handler);
    if (SameText(name, "OnMouseDown")) return AssignEvent(OnMouseDown, name, handler);
    if (SameText(name, "OnMouseUp")) return AssignEvent(OnMouseUp, name, handler);
    if (SameText(name, "OnMouseMove")) return AssignEvent(OnMouseMove, name, handler);
    if (SameText(name, "OnMouseEnter")) return AssignEvent(OnMouseEnter, name, handler);
    if (SameText(name, "OnMouseLeave")) return AssignEvent(OnMouseLeave, name, handler);
    if (SameText(name, "OnMouseWheel")) return AssignEvent(OnMouseWheel, name, handler);
    if (SameText(name, "OnMouseWheelDown")) return AssignEvent(OnMouseWheelDown, name, handler);
    if (SameText(name, "OnMouseWheelUp")) return AssignEvent(OnMouseWheelUp, name, handler);
    if (SameText(name, "OnContextPopup")) return AssignEvent(OnContextPopup, name, handler);
    if (SameText(name, "OnDragDrop")) return AssignEvent(OnDragDrop, name, handler);
    if (SameText(name, "OnDragOver")) return AssignEvent(OnDragOver, name, handler);
    if (SameText(name, "OnEndDrag")) return AssignEvent(OnEndDrag, name, handler);
    if (SameText(name, "OnStartDrag")) return AssignEvent(OnStartDrag, name, handler);
    if (SameText(name, "OnEndDock")) return AssignEvent(OnEndDock, name, handler);
    if (SameText(name, "OnStartDock")) return AssignEvent(OnStartDock, name, handler);
    throw EPropertyError("Event " + name + " does not exist in " + ClassName());
}

}  // namespace parch
