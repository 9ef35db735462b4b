/*
 * Mirrors a list of tool-button controls into a toolbar window. Each TToolButton keeps its own
 * settings and forwards every change to its TToolBar. The bar keeps buttons_ in window order,
 * gives each button a command identifier, rebuilds all window buttons from buttons_ in
 * RecreateButtons, and copies the window's item rectangles back into the buttons' bounds in
 * PlaceButtons. Once the window exists it holds the check states, and ReadDownStates copies them
 * into down_ before a rebuild so they survive it. Clicks arrive as CN_COMMAND, while drop-down
 * arrows and custom drawing arrive as CN_NOTIFY, and each finds its button by command identifier.
 */
#include "framework/ToolBar.h"

#include <algorithm>

#include "framework/ControlInternals.h"
#include "framework/Menus.h"
#include "framework/PropertyText.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/WinApi.h"

namespace parch {

namespace toolbar {

// Separators and dividers both become BTNS_SEP, and RecreateButtons then passes their width in
// iBitmap instead of an image index.
bool IsSeparatorStyle(TToolButtonStyle style) {
    return style == tbsSeparator || style == tbsDivider;
}

}  // namespace toolbar

// ---- TToolButton

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) {
    // The window class presses and clicks the button; the control only carries its settings.
    SetControlStyle(csSetCaption);
    // 23 by 22 matches the bar's default button size; on a bar with a window, PlaceButtons
    // overwrites these bounds with the window's item rectangle.
    StoreBounds(0, 0, 23, 22);
}

TToolButton::~TToolButton() {
    // toolBar_ is already null when the bar was destroyed first, because the bar's destructor
    // clears it in every button.
    if (toolBar_) toolBar_->RemoveButton(this);
}

// dynamic_cast gives null for a parent that is not a tool bar, so such a parent only unregisters
// the button. The old bar drops the button before the base call and the new bar takes it after.
// Moving to the same bar does neither, so the button keeps its place and command. Moving from bar
// A to bar B appends the button at B's end with a fresh command.
void TToolButton::SetParent(TWinControl* parent) {
    auto* toolBar = dynamic_cast<TToolBar*>(parent);
    if (toolBar_ && toolBar_ != toolBar) toolBar_->RemoveButton(this);
    TGraphicControl::SetParent(parent);
    if (toolBar && toolBar_ != toolBar) toolBar->InsertButton(this);
}

int TToolButton::Index() const {
    if (!toolBar_) return -1;
    const auto& buttons = toolBar_->buttons_;
    return static_cast<int>(std::find(buttons.begin(), buttons.end(), this) - buttons.begin());
}

// down_ sets TBSTATE_CHECKED for a check button and TBSTATE_PRESSED for any other style; for
// example an enabled, visible check button that is down gives TBSTATE_ENABLED | TBSTATE_CHECKED.
BYTE TToolButton::WindowState() const {
    BYTE state = 0;
    if (Enabled()) state |= TBSTATE_ENABLED;
    if (!Visible()) state |= TBSTATE_HIDDEN;
    if (down_) state |= (style_ == tbsCheck ? TBSTATE_CHECKED : TBSTATE_PRESSED);
    if (indeterminate_) state |= TBSTATE_INDETERMINATE;
    if (marked_) state |= TBSTATE_MARKED;
    return state;
}

// grouped_ matters only for check buttons; a grouped drop-down or plain button keeps its own
// window style.
BYTE TToolButton::WindowStyle() const {
    switch (style_) {
        case tbsCheck: return grouped_ ? BTNS_CHECKGROUP : BTNS_CHECK;
        case tbsDropDown: return BTNS_DROPDOWN;
        case tbsSeparator:
        case tbsDivider: return BTNS_SEP;
        default: return BTNS_BUTTON;
    }
}

// For a check button the window is the authority once it holds the button, because the window
// class toggles the check itself on a click. down_ answers before the handle exists, for other
// styles, and when TB_ISBUTTONCHECKED gives -1.
bool TToolButton::Down() const {
    if (toolBar_ && toolBar_->HandleAllocated() && style_ == tbsCheck) {
        // -1: the window does not hold this button (yet).
        const LRESULT checked = SendMessage(toolBar_->Handle(), TB_ISBUTTONCHECKED, static_cast<WPARAM>(command_), 0);
        if (checked >= 0) return checked != 0;
    }
    return down_;
}

void TToolButton::SetDown(bool value) {
    // Compared with Down() rather than down_, so a button the window already checked is not sent
    // again.
    if (value == Down()) return;
    down_ = value;
    if (!toolBar_) return;
    // Checking a grouped button in the window unchecks its neighbours there, so ReadDownStates
    // pulls every check button's state back into down_. Other styles only need their state bits
    // refreshed.
    if (toolBar_->HandleAllocated() && style_ == tbsCheck) {
        SendMessage(toolBar_->Handle(), TB_CHECKBUTTON, static_cast<WPARAM>(command_), value ? 1 : 0);
        toolBar_->ReadDownStates();
    } else {
        toolBar_->UpdateButtonState(this);
    }
}

void TToolButton::SetStyle(TToolButtonStyle value) {
    if (value == style_) return;
    style_ = value;
    // The style decides the window button's fsStyle, which TB_SETSTATE cannot change, so all
    // window buttons are rebuilt.
    if (toolBar_) toolBar_->RecreateButtons();
}

void TToolButton::SetGrouped(bool value) {
    if (value == grouped_) return;
    grouped_ = value;
    // Grouping changes BTNS_CHECK to BTNS_CHECKGROUP, a style bit, so this also needs a full
    // rebuild.
    if (toolBar_) toolBar_->RecreateButtons();
}

void TToolButton::SetIndeterminate(bool value) {
    if (value == indeterminate_) return;
    indeterminate_ = value;
    if (toolBar_) toolBar_->UpdateButtonState(this);
}

void TToolButton::SetMarked(bool value) {
    if (value == marked_) return;
    marked_ = value;
    if (toolBar_) toolBar_->UpdateButtonState(this);
}

void TToolButton::SetImageIndex(int value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    // An image change alone goes through TB_SETBUTTONINFOA with TBIF_IMAGE and needs no rebuild.
    if (toolBar_) toolBar_->UpdateButton(this);
}

void TToolButton::SetDropdownMenu(TPopupMenu* menu) {
    if (menu == dropdownMenu_) return;
    // The free notification on the old menu is removed before the link moves, and the new menu's
    // notification lets Notification clear the pointer when that menu is freed.
    if (dropdownMenu_) dropdownMenu_->RemoveFreeNotification(this);
    dropdownMenu_ = menu;
    if (menu) menu->FreeNotification(this);
}

void TToolButton::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == dropdownMenu_) dropdownMenu_ = nullptr;
}

void TToolButton::SetText(const std::string& text) {
    TGraphicControl::SetText(text);
    // The caption reaches the window only through iString when a button is added, so a text change
    // rebuilds every button.
    if (toolBar_) toolBar_->RecreateButtons();
}

void TToolButton::SetEnabled(bool value) {
    TGraphicControl::SetEnabled(value);
    if (toolBar_) toolBar_->UpdateButtonState(this);
}

void TToolButton::Dispatch(TMessage& message) {
    TGraphicControl::Dispatch(message);
    // Runs after the base handled the change, so WindowState already sees the new Visible(). The
    // rebuild also reruns PlaceButtons, so every button's bounds follow the new layout.
    if (message.Msg == CM_VISIBLECHANGED && toolBar_) toolBar_->RecreateButtons();
}

void TToolButton::SetPropertyText(const std::string& name, const std::string& value) {
    if (SameText(name, "Style"))
        return SetStyle(PropertyEnum<TToolButtonStyle>(name, value,
                                                       {{"tbsButton", tbsButton},
                                                        {"tbsCheck", tbsCheck},
                                                        {"tbsDropDown", tbsDropDown},
                                                        {"tbsSeparator", tbsSeparator},
                                                        {"tbsDivider", tbsDivider}}));
    if (SameText(name, "Down")) return SetDown(PropertyBool(name, value));
    if (SameText(name, "Grouped")) return SetGrouped(PropertyBool(name, value));
    // AllowAllUp is only stored; CommandMessage reads it when a grouped button is clicked. Names
    // not matched here go to the base class.
    if (SameText(name, "AllowAllUp")) return SetAllowAllUp(PropertyBool(name, value));
    if (SameText(name, "ImageIndex")) return SetImageIndex(PropertyInt(name, value));
    if (SameText(name, "Indeterminate")) return SetIndeterminate(PropertyBool(name, value));
    if (SameText(name, "Marked")) return SetMarked(PropertyBool(name, value));
    TGraphicControl::SetPropertyText(name, value);
}

// ---- TToolBar

TToolBar::TToolBar(TComponent* owner)
    : TWinControl(owner),
      images_(*this, [this] { ApplyImageLists(); }),
      hotImages_(*this, [this] { ApplyImageLists(); }),
      disabledImages_(*this, [this] { ApplyImageLists(); }),
      canvas_(std::make_unique<TCanvas>()) {
    // The window class captures the mouse and reports clicks itself.
    SetControlStyle(csAcceptsControls | csDoubleClicks | csSetCaption);
    SetColor(clBtnFace);
    SetParentColor(false);
    // 150 by 29 is only the starting size: alTop makes the framework stretch the bar across its
    // parent's top edge.
    StoreBounds(0, 0, 150, 29);
    SetAlign(alTop);
}

TToolBar::~TToolBar() {
    // The buttons go with the children after this part is gone: they must not call back.
    for (TToolButton* button : buttons_) button->toolBar_ = nullptr;
    // Once the list is empty and toolBar_ is cleared in each button, the buttons' later
    // destructors and SetParent calls find no bar to call.
    buttons_.clear();
}

void TToolBar::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, TOOLBARCLASSNAME);
    // The framework places the bar (Align), not the window class.
    params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER | WS_CLIPCHILDREN;
    // Flat, list and wrapable are creation styles; their setters recreate the window so that the
    // new style is applied here.
    if (flat_) params.Style |= TBSTYLE_FLAT;
    if (list_) params.Style |= TBSTYLE_LIST;
    if (wrapable_) params.Style |= TBSTYLE_WRAPABLE;
}

void TToolBar::CreateWnd() {
    TWinControl::CreateWnd();
    HWND hwnd = Handle();
    // TB_BUTTONSTRUCTSIZE must be sent before any button is added. Font, indent and image lists
    // are set before RecreateButtons so that the first layout already measures captions and
    // pictures at their final size.
    SendMessage(hwnd, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), 0);
    // TBSTYLE_EX_DRAWDDARROWS gives drop-down buttons a separate arrow, and a click on that arrow
    // produces the TBN_DROPDOWN that DropDownMessage handles.
    SendMessage(hwnd, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    SendMessage(hwnd, TB_SETINDENT, static_cast<WPARAM>(indent_), 0);
    ApplyImageLists();
    RecreateButtons();
}

void TToolBar::InsertButton(TToolButton* button) {
    buttons_.push_back(button);
    button->toolBar_ = this;
    // Commands start at 1 and only grow, so a removed button's identifier is not handed to another
    // button. For example, three inserts get 1, 2 and 3; removing the second and inserting again
    // gives 4.
    button->command_ = nextCommand_++;
    RecreateButtons();
}

void TToolBar::RemoveButton(TToolButton* button) {
    // Removes every occurrence of the pointer; the other buttons keep their commands and order.
    std::erase(buttons_, button);
    button->toolBar_ = nullptr;
    RecreateButtons();
}

void TToolBar::RecreateButtons() {
    if (!HandleAllocated()) return;
    HWND hwnd = Handle();
    // Deleting the window buttons would lose check states held only by the window, so they are
    // read into down_ first and then fed back through WindowState.
    ReadDownStates();
    while (SendMessage(hwnd, TB_BUTTONCOUNT, 0, 0) > 0) SendMessage(hwnd, TB_DELETEBUTTON, 0, 0);
    // The setters clamp width and height to 0..0x7FFF, so both fit the WORD halves of MAKELONG.
    SendMessage(hwnd, TB_SETBUTTONSIZE, 0, MAKELONG(static_cast<WORD>(buttonWidth_), static_cast<WORD>(buttonHeight_)));
    std::vector<std::string> captions;
    // The reserve keeps the vector from reallocating. A reallocation would move the strings and
    // could invalidate the c_str() pointers handed to the window through iString.
    captions.reserve(buttons_.size());
    for (TToolButton* button : buttons_) {
        captions.push_back(button->Caption());
        TBBUTTON record;
        const bool separator = toolbar::IsSeparatorStyle(button->style_);
        record.iBitmap = separator ? button->Width() : button->imageIndex_;
        record.idCommand = button->command_;
        record.fsState = button->WindowState();
        record.fsStyle = button->WindowStyle();
        // -1 in iString means no text, which separators always get and other buttons get while
        // ShowCaptions is off.
        record.iString = showCaptions_ && !separator ? reinterpret_cast<INT_PTR>(captions.back().c_str()) : -1;
        // Buttons are added one at a time in buttons_ order, so window index i belongs to
        // buttons_[i]. PlaceButtons relies on this.
        SendMessage(hwnd, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&record));
    }
    PlaceButtons();
}

void TToolBar::UpdateButton(TToolButton* button) {
    if (!HandleAllocated()) return;
    TBBUTTONINFOA info;
    info.dwMask = TBIF_IMAGE;
    info.iImage = button->imageIndex_;
    SendMessage(Handle(), TB_SETBUTTONINFOA, static_cast<WPARAM>(button->command_), reinterpret_cast<LPARAM>(&info));
}

void TToolBar::UpdateButtonState(TToolButton* button) {
    if (!HandleAllocated()) return;
    // TB_SETSTATE replaces all state bits at once, so WindowState has to report every bit, not
    // only the one that changed.
    SendMessage(Handle(), TB_SETSTATE, static_cast<WPARAM>(button->command_), button->WindowState());
}

// Callers check HandleAllocated first. A button whose TB_GETITEMRECT fails keeps its previous
// bounds.
void TToolBar::PlaceButtons() {
    for (int i = 0; i < ButtonCount(); ++i) {
        RECT r{};
        if (SendMessage(Handle(), TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)))
            buttons_[static_cast<std::size_t>(i)]->PlaceAt(r);
    }
}

void TToolBar::ReadDownStates() {
    for (TToolButton* button : buttons_)
        if (button->style_ == tbsCheck) button->down_ = button->Down();
}

// Linear search; a command that matches no button, such as one from a removed button, gives
// nullptr, and callers ignore it.
TToolButton* TToolBar::ButtonOfCommand(int command) const {
    for (TToolButton* button : buttons_)
        if (button->command_ == command) return button;
    return nullptr;
}

void TToolBar::ApplyImageLists() {
    if (!HandleAllocated()) return;
    HWND hwnd = Handle();
    // The bitmap size comes from the main list only; hot and disabled pictures are drawn in the
    // same cells.
    if (TCustomImageList* list = images_.List())
        SendMessage(hwnd, TB_SETBITMAPSIZE, 0,
                    MAKELONG(static_cast<WORD>(list->Width()), static_cast<WORD>(list->Height())));
    SendMessage(hwnd, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_.Handle()));
    SendMessage(hwnd, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(hotImages_.Handle()));
    SendMessage(hwnd, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(disabledImages_.Handle()));
    // A new bitmap size changes the item rectangles, so the buttons are placed again and the whole
    // bar is repainted with its background erased.
    PlaceButtons();
    InvalidateRect(hwnd, nullptr, 1);
}

void TToolBar::SetImages(TCustomImageList* value) {
    // The lists are applied only when Set returns true.
    if (images_.Set(value)) ApplyImageLists();
}

void TToolBar::SetHotImages(TCustomImageList* value) {
    if (hotImages_.Set(value)) ApplyImageLists();
}

void TToolBar::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation != TOperation::opRemove || !HandleAllocated()) return;
    // A freed list left its link already; the window must not keep drawing from it.
    const bool stale = (!images_.List() && SendMessage(Handle(), TB_GETIMAGELIST, 0, 0)) ||
                       (!hotImages_.List() && SendMessage(Handle(), TB_GETHOTIMAGELIST, 0, 0)) ||
                       (!disabledImages_.List() && SendMessage(Handle(), TB_GETDISABLEDIMAGELIST, 0, 0));
    if (stale) ApplyImageLists();
}

void TToolBar::SetShowCaptions(bool value) {
    if (value == showCaptions_) return;
    showCaptions_ = value;
    RecreateButtons();
}

void TToolBar::SetList(bool value) {
    if (value == list_) return;
    list_ = value;
    // List, flat and wrapable are window creation styles (see CreateParams), so the window is made
    // again; CreateWnd then rebuilds the buttons.
    RecreateWnd();
}

void TToolBar::SetFlat(bool value) {
    if (value == flat_) return;
    flat_ = value;
    RecreateWnd();
}

void TToolBar::SetWrapable(bool value) {
    if (value == wrapable_) return;
    wrapable_ = value;
    RecreateWnd();
}

void TToolBar::SetButtonWidth(int value) {
    // Negative values become 0 and large ones 0x7FFF. With no equality check, every call rebuilds
    // the buttons.
    buttonWidth_ = std::clamp(value, 0, 0x7FFF);
    RecreateButtons();
}

void TToolBar::SetButtonHeight(int value) {
    buttonHeight_ = std::clamp(value, 0, 0x7FFF);
    RecreateButtons();
}

void TToolBar::SetIndent(int value) {
    indent_ = std::clamp(value, 0, 0x7FFF);
    if (HandleAllocated()) {
        SendMessage(Handle(), TB_SETINDENT, static_cast<WPARAM>(indent_), 0);
        // The indent moves every button, so the bounds are read again; no rebuild is needed.
        PlaceButtons();
    }
}

void TToolBar::WndProc(TMessage& message) {
    // The buttons' mouse messages belong to the window class, which presses and clicks them.
    if (IsMouseClientMessage(message.Msg) && !CaptureControl()) {
        TControl* over = ControlAtPos(PointFromLParam(message.LParam), true);
        if (!over || dynamic_cast<TToolButton*>(over)) {
            TControl::WndProc(message);
            return;
        }
    }
    TWinControl::WndProc(message);
}

void TToolBar::CommandMessage(TMessage& message) {
    // The command identifier is in the low word of WParam; a command from no known button is
    // dropped.
    TToolButton* button = ButtonOfCommand(LOWORD(message.WParam));
    if (!button) return;
    // The window checked or unchecked the button (and its group) before it told us.
    const bool wasDown = button->down_;
    ReadDownStates();
    // The window class keeps a clicked group button checked. When AllowAllUp is set and the button
    // was already down, the check is undone here. Example: a grouped button is down, down_ stays
    // true after ReadDownStates, so it gets TB_CHECKBUTTON 0 and down_ false, and the group is
    // left with none down.
    if (button->style_ == tbsCheck && button->grouped_ && wasDown && button->allowAllUp_) {
        SendMessage(Handle(), TB_CHECKBUTTON, static_cast<WPARAM>(button->command_), 0);
        button->down_ = false;
    }
    // OnClick runs after every down_ is in step with the window, so the handler reads the new
    // states.
    button->Click();
}

void TToolBar::DropDownMessage(TMessage& message, const NMTOOLBAR& note) {
    // Set before any early return, so the window does its default handling even when the button
    // has no menu.
    message.Result = TBDDRET_DEFAULT;
    TToolButton* button = ButtonOfCommand(note.iItem);
    if (!button || !button->dropdownMenu_) return;
    // The menu opens in screen coordinates at the bottom-left corner of the button rectangle, just
    // below the button.
    POINT below = ClientToScreen({note.rcButton.left, note.rcButton.bottom});
    TPopupMenu* menu = button->dropdownMenu_;
    menu->SetPopupComponent(button);
    menu->Popup(below.x, below.y);
}

bool TToolBar::CustomDraw(const RECT& rect, TCustomDrawStage stage) {
    bool defaultDraw = true;
    // Both handlers share one defaultDraw. The advanced handler runs even when OnCustomDraw
    // already cleared it, and either can suppress the default drawing.
    if (stage == cdPrePaint && OnCustomDraw) OnCustomDraw(this, rect, defaultDraw);
    if (OnAdvancedCustomDraw) OnAdvancedCustomDraw(this, rect, stage, defaultDraw);
    return defaultDraw;
}

bool TToolBar::CustomDrawButton(TToolButton* button, TCustomDrawState state, TCustomDrawStage stage,
                                TTBCustomDrawFlags& flags) {
    bool defaultDraw = true;
    if (stage == cdPrePaint && OnCustomDrawButton) OnCustomDrawButton(this, button, state, defaultDraw);
    // flags collects the TBCDRF_ answers the advanced handler adds; the simple button event is
    // raised only at pre-paint.
    if (OnAdvancedCustomDrawButton) OnAdvancedCustomDrawButton(this, button, state, stage, flags, defaultDraw);
    return defaultDraw;
}

LRESULT TToolBar::CustomDrawMessage(NMTBCUSTOMDRAW& draw) {
    const bool barEvents = OnCustomDraw || OnAdvancedCustomDraw;
    const bool buttonEvents = OnCustomDrawButton || OnAdvancedCustomDrawButton;
    // With no drawing handler, no canvas is set up and the window draws everything itself.
    if (!barEvents && !buttonEvents) return CDRF_DODEFAULT;
    const DWORD stage = draw.nmcd.dwDrawStage;
    const TCustomDrawStage drawStage = CustomDrawStageOf(stage);
    LRESULT result = CDRF_DODEFAULT;
    PaintOnCanvas(*canvas_, draw.nmcd.hdc, Font(), [&] {
        if (stage & CDDS_ITEM) {
            TToolButton* button = ButtonOfCommand(static_cast<int>(draw.nmcd.dwItemSpec));
            if (!button) return;
            TTBCustomDrawFlags flags = 0;
            // An unknown item falls back to the window's drawing. The handler's flags are OR-ed
            // into the result even when default drawing is skipped.
            if (!CustomDrawButton(button, draw.nmcd.uItemState, drawStage, flags)) result |= CDRF_SKIPDEFAULT;
            result |= static_cast<LRESULT>(flags);
            return;
        }
        if (barEvents && !CustomDraw(draw.nmcd.rc, drawStage)) {
            result = CDRF_SKIPDEFAULT;
            return;
        }
        // Item and post-paint notifications are requested at pre-paint only when a handler wants
        // them. For example, with only OnCustomDrawButton set, the bar answers CDRF_NOTIFYITEMDRAW
        // and no post-paint.
        if (stage == CDDS_PREPAINT) {
            if (buttonEvents) result |= CDRF_NOTIFYITEMDRAW;
            if (OnAdvancedCustomDraw) result |= CDRF_NOTIFYPOSTPAINT;
        }
    });
    return result;
}

void TToolBar::NotifyMessage(TMessage& message) {
    auto* header = reinterpret_cast<NMHDR*>(message.LParam);
    // Notifications other than custom drawing and drop-down leave message.Result untouched.
    if (!header) return;
    if (header->code == NM_CUSTOMDRAW) {
        message.Result = CustomDrawMessage(*reinterpret_cast<NMTBCUSTOMDRAW*>(header));
    } else if (header->code == TBN_DROPDOWN) {
        DropDownMessage(message, *reinterpret_cast<const NMTOOLBAR*>(header));
    }
}

void TToolBar::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CN_COMMAND: CommandMessage(message); return;
        case CN_NOTIFY: NotifyMessage(message); return;
        case CM_FONTCHANGED:
            if (HandleAllocated()) {
                // The redraw flag 1 repaints at once. The rebuild then makes the window measure
                // the captions with the new font before the base class sees the change.
                SendMessage(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), 1);
                RecreateButtons();
            }
            TWinControl::Dispatch(message);
            return;
        case WM_SIZE:
            // A wrapable bar lays its rows out anew.
            TWinControl::Dispatch(message);
            if (HandleAllocated()) PlaceButtons();
            return;
        default: TWinControl::Dispatch(message);
    }
}

void TToolBar::SetPropertyText(const std::string& name, const std::string& value) {
    if (SameText(name, "ShowCaptions")) return SetShowCaptions(PropertyBool(name, value));
    if (SameText(name, "List")) return SetList(PropertyBool(name, value));
    if (SameText(name, "Flat")) return SetFlat(PropertyBool(name, value));
    if (SameText(name, "Wrapable")) return SetWrapable(PropertyBool(name, value));
    if (SameText(name, "ButtonWidth")) return SetButtonWidth(PropertyInt(name, value));
    if (SameText(name, "ButtonHeight")) return SetButtonHeight(PropertyInt(name, value));
    if (SameText(name, "Indent")) return SetIndent(PropertyInt(name, value));
    // Names not matched here go to the base class.
    TWinControl::SetPropertyText(name, value);
}

void TToolBar::SetEvent(const std::string& name, const std::any& handler) {
    if (SameText(name, "OnCustomDraw")) return AssignEvent(OnCustomDraw, name, handler);
    if (SameText(name, "OnCustomDrawButton")) return AssignEvent(OnCustomDrawButton, name, handler);
    if (SameText(name, "OnAdvancedCustomDraw")) return AssignEvent(OnAdvancedCustomDraw, name, handler);
    if (SameText(name, "OnAdvancedCustomDrawButton")) return AssignEvent(OnAdvancedCustomDrawButton, name, handler);
    // Names not matched here go to the base class.
    TWinControl::SetEvent(name, handler);
}

}  // namespace parch
