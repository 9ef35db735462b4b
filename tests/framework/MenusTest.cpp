// Menus of the framework over the window system's menus: shortcut texts, the form's menu bar,
// the menu loop reaching the items, context menus, owner drawing and shortcuts acting once.

#include <filesystem>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "framework/Actions.h"
#include "framework/CustomControls.h"
#include "framework/Menus.h"
#include "platform/display/PngFile.h"
#include "platform/win/MenuBar.h"
#include "platform/win/PopupMenus.h"
#include "tests/framework/FormFixture.h"

namespace parch {
namespace {

// A windowed control that takes the focus and writes down its keys and characters.
class TKeyPanel : public TCustomControl {
public:
    // Takes a tab stop so it can hold the focus; keys and typed collect what reaches it, which the
    // shortcut test counts.
    explicit TKeyPanel(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
    std::vector<WORD> keys;
    std::u16string typed;

protected:
    void Paint() override {
        Canvas().Brush().SetColor(clWhite);
        Canvas().FillRect(ClientRect());
    }
    // Records before calling the base, so every key that arrives is counted whatever the base does
    // with it.
    void KeyDown(WORD& key, TShiftState shift) override {
        keys.push_back(key);
        TCustomControl::KeyDown(key, shift);
    }
    void KeyPress(char16_t& key) override {
        typed += key;
        TCustomControl::KeyPress(key);
    }
};

// Each case is checked both ways, formatting the shortcut to text and parsing the text back to the
// same shortcut; modifiers are written in Shift, Ctrl, Alt order, as the three-modifier case
// shows.
TEST(ShortCutText, RoundTripsThroughTheKeyNames) {
    struct Case {
        TShortCut shortCut;
        const char* text;
    };
    const Case cases[] = {
        {ShortCut('S', ssCtrl), "Ctrl+S"},
        {ShortCut(VK_DELETE, ssShift), "Shift+Del"},
        {ShortCut(VK_F4, ssAlt), "Alt+F4"},
        {ShortCut(VK_F1 + 4, 0), "F5"},
        {ShortCut(VK_F12, ssCtrl), "Ctrl+F12"},
        {ShortCut('N', ssCtrl | ssShift), "Shift+Ctrl+N"},
        {ShortCut('7', ssCtrl | ssAlt | ssShift), "Shift+Ctrl+Alt+7"},
        {ShortCut(VK_BACK, ssAlt), "Alt+BkSp"},
        {ShortCut(VK_TAB, ssCtrl), "Ctrl+Tab"},
        {ShortCut(VK_ESCAPE, 0), "Esc"},
        {ShortCut(VK_RETURN, ssCtrl), "Ctrl+Enter"},
        {ShortCut(VK_SPACE, ssCtrl), "Ctrl+Space"},
        {ShortCut(VK_PRIOR, 0), "PgUp"},
        {ShortCut(VK_NEXT, 0), "PgDn"},
        {ShortCut(VK_END, 0), "End"},
        {ShortCut(VK_HOME, 0), "Home"},
        {ShortCut(VK_LEFT, ssAlt), "Alt+Left"},
        {ShortCut(VK_UP, 0), "Up"},
        {ShortCut(VK_RIGHT, 0), "Right"},
        {ShortCut(VK_DOWN, 0), "Down"},
        {ShortCut(VK_INSERT, ssShift), "Shift+Ins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ShortCutToText(c.shortCut), c.text);
        EXPECT_EQ(TextToShortCut(c.text), c.shortCut);
    }
}

TEST(ShortCutText, ReadsModifiersInAnyOrderAndRefusesWhatNamesNoKey) {
    EXPECT_EQ(TextToShortCut("ctrl+shift+n"), ShortCut('N', ssCtrl | ssShift));
    EXPECT_EQ(TextToShortCut("ALT+f4"), ShortCut(VK_F4, ssAlt));
    // Each text parses to 0: nothing after the plus, an unknown modifier, F13, a two-letter key,
    // and a key written before its modifier.
    for (const char* text : {"", "Ctrl+", "Hyper+X", "Ctrl+F13", "Ctrl+SS", "S+Ctrl"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TextToShortCut(text), 0);
    }
    // The other direction fails the same way: a shortcut whose key has no name, and 0, both give
    // an empty text.
    EXPECT_EQ(ShortCutToText(ShortCut(0x5B, ssCtrl)), "");  // a key without a name
    EXPECT_EQ(ShortCutToText(0), "");
}

// Fixture with a 400 by 300 form holding a focusable 200 by 120 panel at (20, 20); tests build
// their menus and show the form themselves.
class MenusTest : public FormFixture {
protected:
    TForm* form = nullptr;
    TKeyPanel* panel = nullptr;

    void SetUp() override {
        app.CreateForm(form);
        form->SetBounds(100, 100, 400, 300);
        panel = new TKeyPanel(form);
        panel->SetParent(form);
        panel->SetBounds(20, 20, 200, 120);
    }

    // Every item is owned by the form, whatever its menu parent, and gets a click counter only
    // when clicks is given.
    TMenuItem* Item(TMenuItem* parent, const std::string& caption, TShortCut shortCut = 0, int* clicks = nullptr) {
        auto* item = new TMenuItem(form);
        item->SetCaption(caption);
        item->SetShortCut(shortCut);
        if (clicks) item->OnClick = [clicks](TObject*) { ++*clicks; };
        parent->Add(item);
        return item;
    }

    void ShowForm() {
        form->Show();
        app.ProcessMessages();
    }

    // Runs step on the form's thread each time a popup of the menu loop has opened (told by
    // WM_INITMENUPOPUP, acted on once the popup window is up).
    static constexpr UINT kStep = WM_APP + 7;
    void OnPopupShown(std::function<void(HMENU)> step) {
        // Wraps the current window procedure: WM_INITMENUPOPUP posts kStep carrying the popup's
        // handle and still reaches the old procedure, while kStep is consumed by running step.
        // Posting defers the step until the popup window is up, since the init message comes
        // before it.
        form->WindowProc = [this, step, old = form->WindowProc](TMessage& m) {
            if (m.Msg == kStep) {
                step(reinterpret_cast<HMENU>(m.WParam));
                return;
            }
            if (m.Msg == WM_INITMENUPOPUP) PostMessage(form->Handle(), kStep, m.WParam, 0);
            old(m);
        };
    }

    // The step runs again once what it did has been handled by the menu loop.
    void StepAgain(HMENU shown) { PostMessage(form->Handle(), kStep, reinterpret_cast<WPARAM>(shown), 0); }

    static HWND PopupWindow() { return FindWindow("#32768", nullptr); }

    // Reads an entry's text by position into a 128-char buffer, shortcut text after the tab
    // included.
    static std::string MenuText(HMENU menu, UINT position) {
        char text[128] = {};
        GetMenuString(menu, position, text, sizeof text, MF_BYPOSITION);
        return text;
    }
};

// Small and then Large are checked in one radio group, so Large's check clears Small's and only
// position 1 of the View menu shows a check, with the radio mark.
TEST_F(MenusTest, MenuBarShowsTheItemsWithTheirStates) {
    auto* menu = new TMainMenu(form);
    TMenuItem* file = Item(menu->Items(), "&File");
    Item(file, "&Open", ShortCut('O', ssCtrl));
    Item(file, "&Save")->SetEnabled(false);
    Item(file, "-");
    TMenuItem* view = Item(file, "&View");
    TMenuItem* small = Item(view, "&Small");
    TMenuItem* large = Item(view, "&Large");
    small->SetRadioItem(true);
    large->SetRadioItem(true);
    small->SetChecked(true);
    large->SetChecked(true);  // the group has one checked item
    Item(file, "&Hidden")->SetVisible(false);
    Item(menu->Items(), "&Help")->SetDefault(true);
    form->SetMenu(menu);
    ShowForm();

    HMENU bar = GetMenu(form->Handle());
    // The framework's handle is the one attached to the window, it is a bar rather than a popup,
    // and a positive bottom of the bar's rect means the bar takes room.
    ASSERT_EQ(bar, menu->Handle());
    EXPECT_FALSE(win::IsPopupMenu(bar));
    EXPECT_GT(win::MenuBarRect(form->Handle()).bottom, 0);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    HMENU fileMenu = GetSubMenu(bar, 0);
    EXPECT_EQ(fileMenu, file->Handle());
    EXPECT_EQ(TMenuItem::FromHandle(fileMenu), file);

    struct Expected {
        std::string text;
        UINT flags;  // what GetMenuState answers, submenus aside
    };
    // Expected File entries by position: the shortcut text follows a tab, a disabled item reads as
    // greyed, "-" becomes a separator without text, and an item with subitems is a popup.
    const Expected items[] = {{"&Open\tCtrl+O", 0}, {"&Save", MF_GRAYED}, {"", MF_SEPARATOR}, {"&View", MF_POPUP}};
    ASSERT_EQ(GetMenuItemCount(fileMenu), 4);  // the hidden item is left out
    for (UINT i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(MenuText(fileMenu, i), items[i].text);
        EXPECT_EQ(GetMenuState(fileMenu, i, MF_BYPOSITION) & (MF_GRAYED | MF_SEPARATOR | MF_POPUP | MF_CHECKED),
                  items[i].flags);
    }
    // The platform id of the first File entry is Open's Command(), the number FromCommand maps
    // back to the item.
    EXPECT_EQ(GetMenuItemID(fileMenu, 0), file->Items(0)->Command());
    HMENU viewMenu = GetSubMenu(fileMenu, 3);
    EXPECT_FALSE(small->Checked());
    EXPECT_EQ(GetMenuState(viewMenu, 0, MF_BYPOSITION) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(viewMenu, 1, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
    MENUITEMINFO info;
    info.fMask = MIIM_FTYPE;
    GetMenuItemInfo(viewMenu, 1, 1, &info);
    EXPECT_EQ(info.fType & MFT_RADIOCHECK, MFT_RADIOCHECK);
    // With the by-position flag set, the bar's default item is Help at position 1.
    EXPECT_EQ(GetMenuDefaultItem(bar, 1, 0), 1u);
}

// Each change must edit the existing platform menus: the bar and File's submenu keep their handles
// while the texts follow. The changes run in order on shared state, so "moved" moves the Close
// that "added" made.
TEST_F(MenusTest, ItemChangesRefillTheSamePlatformMenu) {
    auto* menu = new TMainMenu(form);
    TMenuItem* file = Item(menu->Items(), "&File");
    TMenuItem* open = Item(file, "&Open");
    form->SetMenu(menu);
    ShowForm();
    HMENU bar = menu->Handle();
    HMENU fileMenu = file->Handle();

    struct Change {
        const char* name;
        std::function<void()> apply;
        std::vector<std::string> texts;  // the File menu afterwards
    };
    TMenuItem* added = nullptr;
    const Change changes[] = {
        {"caption", [&] { open->SetCaption("&Open..."); }, {"&Open..."}},
        {"shortcut", [&] { open->SetShortCut(ShortCut(VK_F1 + 2, 0)); }, {"&Open...\tF3"}},
        {"added", [&] { added = Item(file, "&Close"); }, {"&Open...\tF3", "&Close"}},
        {"moved", [&] { added->SetMenuIndex(0); }, {"&Close", "&Open...\tF3"}},
        {"hidden", [&] { open->SetVisible(false); }, {"&Close"}},
        {"shown", [&] { open->SetVisible(true); }, {"&Close", "&Open...\tF3"}},
        {"deleted", [&] { file->Delete(0); }, {"&Open...\tF3"}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        c.apply();
        EXPECT_EQ(GetMenu(form->Handle()), bar);
        EXPECT_EQ(GetSubMenu(bar, 0), fileMenu);
        std::vector<std::string> texts;
        for (int i = 0; i < GetMenuItemCount(fileMenu); ++i) texts.push_back(MenuText(fileMenu, static_cast<UINT>(i)));
        EXPECT_EQ(texts, c.texts);
    }
    // A first subitem turns an item into a submenu; the bar changes in place.
    TMenuItem* help = Item(menu->Items(), "&Help");
    // Help has no subitem yet, so its bar entry is a plain item; adding About turns that same
    // entry into Help's submenu.
    EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION) & MF_POPUP, 0u);
    TMenuItem* about = Item(help, "&About");
    EXPECT_EQ(GetSubMenu(bar, 1), help->Handle());
    UINT aboutCommand = about->Command();
    EXPECT_EQ(TMenuItem::FromCommand(aboutCommand), about);
    // Deleting the only subitem frees its command, so FromCommand answers null, and Help's entry
    // has no submenu again.
    delete about;
    EXPECT_EQ(TMenuItem::FromCommand(aboutCommand), nullptr);
    EXPECT_EQ(GetSubMenu(bar, 1), nullptr);
}

// Save's action greys it from OnUpdate, and Open's menu text comes from its action's caption, as
// the check after the click shows.
TEST_F(MenusTest, ClickThroughTheMenuLoopRunsTheItemOnceAndItsActionsUpdate) {
    auto* menu = new TMainMenu(form);
    TMenuItem* file = Item(menu->Items(), "&File");
    TMenuItem* open = Item(file, "&Open");
    TMenuItem* save = Item(file, "&Save");
    open->SetHint("Open|Opens a document");
    int opened = 0;
    int saved = 0;
    auto* openAction = new TAction(form);
    openAction->SetCaption("&Open...");
    openAction->OnExecute = [&](TObject*) { ++opened; };
    open->SetAction(openAction);
    auto* saveAction = new TAction(form);
    saveAction->SetCaption("&Save");
    saveAction->OnExecute = [&](TObject*) { ++saved; };
    bool canSave = true;
    saveAction->OnUpdate = [&](TObject*) { saveAction->SetEnabled(canSave); };
    save->SetAction(saveAction);
    canSave = false;
    EXPECT_TRUE(save->Enabled());  // its update comes when the menu opens
    form->SetMenu(menu);
    ShowForm();

    std::vector<std::string> hints;
    app.OnHint = [&](TObject*) { hints.push_back(app.Hint()); };
    bool saveGreyedWhenShown = false;
    // When File's popup is up the step reads whether Save is already greyed, then moves the mouse
    // onto Open and clicks it there, so Open is selected (and its hint shown) before the click.
    OnPopupShown([&](HMENU shown) {
        ASSERT_EQ(shown, file->Handle());
        saveGreyedWhenShown = (GetMenuState(shown, 1, MF_BYPOSITION) & MF_GRAYED) != 0;
        RECT item;
        ASSERT_TRUE(GetMenuItemRect(form->Handle(), shown, 0, &item));
        display.MoveMouse(item.left + 5, item.top + 5);
        display.Click(item.left + 5, item.top + 5);
    });
    RECT fileItem;
    ASSERT_TRUE(GetMenuItemRect(form->Handle(), menu->Handle(), 0, &fileItem));
    // Clicking File on the bar starts the menu loop; the step above does the rest inside it.
    display.Click(fileItem.left + 5, fileItem.top + 5);
    app.ProcessMessages();
    app.ProcessMessages();

    EXPECT_EQ(opened, 1);
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(saveGreyedWhenShown);
    EXPECT_FALSE(save->Enabled());
    EXPECT_EQ(MenuText(file->Handle(), 0), "&Open...");
    // The hint "Open|Opens a document" reaches OnHint as its part after the bar, "Opens a
    // document".
    ASSERT_FALSE(hints.empty());
    EXPECT_NE(std::find(hints.begin(), hints.end(), "Opens a document"), hints.end());
    EXPECT_EQ(hints.back(), "");  // the menu closed
}

// One popup is tried three ways, and PopupComponent is cleared before each, so finding the panel
// there proves this request set it.
TEST_F(MenusTest, ContextMenuRequestShowsTheControlsPopupMenu) {
    auto* popup = new TPopupMenu(form);
    int chosen = 0;
    Item(popup->Items(), "&Copy", 0, &chosen);
    int popups = 0;
    popup->OnPopup = [&](TObject*) { ++popups; };
    panel->SetPopupMenu(popup);
    ShowForm();
    // The panel is 200 by 120, so its centre is client (100, 60), where a keyboard request is
    // expected to open the popup.
    POINT centre = panel->ClientToScreen({100, 60});
    POINT inside = panel->ClientToScreen({30, 40});

    struct Case {
        const char* name;
        bool autoPopup;
        POINT sent;  // the message's point, (-1, -1) from the keyboard
        bool shows;
        POINT expectedAt;
    };
    const Case cases[] = {
        {"mouse", true, inside, true, inside},
        {"keyboard", true, {-1, -1}, true, centre},
        {"no auto popup", false, inside, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        popup->SetAutoPopup(c.autoPopup);
        popup->SetPopupComponent(nullptr);
        chosen = popups = 0;
        bool shown = false;
        RECT at{};
        // Once the popup is up its window rect gives its place, and Down then Return choose Copy,
        // so chosen counts one.
        OnPopupShown([&](HMENU) {
            shown = true;
            GetWindowRect(PopupWindow(), &at);
            display.PressKey(VK_DOWN);
            display.PressKey(VK_RETURN);
        });
        // The point goes in as two 16-bit words, so -1 becomes 0xFFFF in each, the point a
        // keyboard request carries.
        SendMessage(panel->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(panel->Handle()),
                    MAKELPARAM(static_cast<WORD>(c.sent.x), static_cast<WORD>(c.sent.y)));
        app.ProcessMessages();
        EXPECT_EQ(shown, c.shows);
        EXPECT_EQ(popups, c.shows ? 1 : 0);
        EXPECT_EQ(chosen, c.shows ? 1 : 0);
        // With auto popup off nothing opens, OnPopup does not run and nothing is chosen, so there
        // is no place to compare.
        if (!c.shows) continue;
        EXPECT_EQ(popup->PopupComponent(), panel);
        EXPECT_EQ(at.left, c.expectedAt.x);
        EXPECT_EQ(at.top, c.expectedAt.y);
    }
    delete popup;
    EXPECT_EQ(panel->PopupMenu(), nullptr);  // the control learnt the menu went
}

TEST_F(MenusTest, OwnerDrawnItemsReachTheirDrawingEventsWithTheirState) {
    auto* popup = new TPopupMenu(form);
    TMenuItem* checked = Item(popup->Items(), "&Checked");
    TMenuItem* greyed = Item(popup->Items(), "&Greyed");
    TMenuItem* plain = Item(popup->Items(), "&Plain");
    checked->SetChecked(true);
    greyed->SetEnabled(false);
    std::vector<std::pair<std::string, TOwnerDrawState>> drawn;
    // Records each draw's caption and state and fills navy when selected, yellow otherwise.
    auto record = [&](TObject* sender, TCanvas& canvas, RECT rect, TOwnerDrawState state) {
        drawn.emplace_back(static_cast<TMenuItem*>(sender)->Caption(), state);
        canvas.Brush().SetColor((state & odSelected) ? clNavy : clYellow);
        canvas.FillRect(rect);
    };
    checked->OnAdvancedDrawItem = record;
    greyed->OnAdvancedDrawItem = record;
    // The measure event gets a width above zero to start from, and its answer of 150 by 30 sizes
    // the item: the rect checked below is exactly 30 high and at least 150 wide.
    checked->OnMeasureItem = [](TObject*, TCanvas&, int& width, int& height) {
        EXPECT_GT(width, 0);
        width = 150;
        height = 30;
    };
    int clicked = 0;
    checked->OnClick = [&](TObject*) { ++clicked; };
    RECT checkedRect{};
    OnPopupShown([&](HMENU shown) {
        GetMenuItemRect(form->Handle(), shown, 0, &checkedRect);
        // Down selects Checked, the first item, so it is drawn again as selected, and Return
        // clicks it.
        display.PressKey(VK_DOWN);
        display.PressKey(VK_RETURN);
    });
    ShowForm();
    popup->Popup(200, 200);
    app.ProcessMessages();

    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(checkedRect.bottom - checkedRect.top, 30);
    EXPECT_GE(checkedRect.right - checkedRect.left, 150);
    // A set, since an item may draw more than once in one state: Checked plain and selected,
    // Greyed as grayed and disabled.
    std::set<std::pair<std::string, TOwnerDrawState>> states(drawn.begin(), drawn.end());
    EXPECT_TRUE(states.count({"&Checked", odChecked}));
    EXPECT_TRUE(states.count({"&Checked", odChecked | odSelected}));
    EXPECT_TRUE(states.count({"&Greyed", odGrayed | odDisabled}));
    for (const auto& d : drawn) EXPECT_NE(d.first, "&Plain");  // the window system draws it
    MENUITEMINFO info;
    info.fMask = MIIM_FTYPE;
    GetMenuItemInfo(popup->Handle(), 2, 1, &info);
    EXPECT_EQ(info.fType & MFT_OWNERDRAW, 0u);
    (void)plain;
}

// Both menus give Ctrl+S and the popup also Ctrl+P; the panel holds the focus, so its popup menu's
// shortcuts take part too.
TEST_F(MenusTest, AShortCutActsOnceAcrossMainMenuAndPopupMenu) {
    auto* menu = new TMainMenu(form);
    TMenuItem* file = Item(menu->Items(), "&File");
    int mainSave = 0, popupSave = 0, popupPrint = 0;
    TMenuItem* save = Item(file, "&Save", ShortCut('S', ssCtrl), &mainSave);
    auto* popup = new TPopupMenu(form);
    Item(popup->Items(), "&Save", ShortCut('S', ssCtrl), &popupSave);
    Item(popup->Items(), "&Print", ShortCut('P', ssCtrl), &popupPrint);
    form->SetMenu(menu);
    panel->SetPopupMenu(popup);
    ShowForm();
    ASSERT_TRUE(panel->Focused());
    bool formTakes = false;
    // Setting handled from formTakes lets a case make the form's handler claim every shortcut.
    form->OnShortCut = [&](TMessage&, bool& handled) { handled = formTakes; };

    struct Case {
        const char* name;
        std::function<void()> setUp;
        UINT key;
        std::vector<int> counts;  // main Save, popup Save, popup Print
    };
    // The cases run in order and keep what earlier ones set: Save stays greyed from the third case
    // into the fourth, and the fifth undoes both before hiding File and greying the popup's Save,
    // so Ctrl+S acts nowhere.
    const Case cases[] = {
        {"main menu first", [] {}, 'S', {1, 0, 0}},
        {"popup menu of the focused control", [] {}, 'P', {0, 0, 1}},
        {"greyed main item leaves it to the popup", [&] { save->SetEnabled(false); }, 'S', {0, 1, 0}},
        {"the form's OnShortCut before all", [&] { formTakes = true; }, 'S', {0, 0, 0}},
        {"hidden parent",
         [&] {
             formTakes = false;
             save->SetEnabled(true);
             file->SetVisible(false);
             popup->Items()->Items(0)->SetEnabled(false);
         },
         'S',
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        mainSave = popupSave = popupPrint = 0;
        panel->keys.clear();
        panel->typed.clear();
        display.KeyDown(VK_CONTROL);
        display.PressKey(c.key);
        display.KeyUp(VK_CONTROL);
        app.ProcessMessages();
        EXPECT_EQ((std::vector<int>{mainSave, popupSave, popupPrint}), c.counts);
        // In the last case every count is 0 and formTakes is false, so acted is false and the
        // panel must record the key once.
        bool acted = c.counts != std::vector<int>{0, 0, 0} || formTakes;
        // A key that acted reaches the control neither as a key nor as a character.
        EXPECT_EQ(std::count(panel->keys.begin(), panel->keys.end(), c.key), acted ? 0 : 1);
        if (acted) {
            EXPECT_TRUE(panel->typed.empty());
        }
    }
}

// The menu is owned by the application, not the form, so deleting the form destroys its window but
// leaves the bar's HMENU alive and tied to no window.
TEST_F(MenusTest, MenuBarOutlivesTheFormsWindowAndComesBackWithANewOne) {
    auto* menu = new TMainMenu(&app);
    Item(menu->Items(), "&File");
    form->SetMenu(menu);
    ShowForm();
    HMENU bar = menu->Handle();
    HWND first = form->Handle();
    delete form;
    form = nullptr;
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(IsMenu(bar));
    EXPECT_EQ(menu->WindowHandle(), nullptr);

    TForm* second = new TForm(&app);
    // A second form takes the same menu and shows the same HMENU; only deleting the menu itself
    // destroys it.
    second->SetMenu(menu);
    second->Show();
    app.ProcessMessages();
    EXPECT_EQ(GetMenu(second->Handle()), bar);
    delete second;
    delete menu;
    EXPECT_FALSE(IsMenu(bar));
}

// A three-item bar and a popup whose first item has its own red bitmap and second a blue picture
// from the image list; the screen is photographed with the popup open and the first item selected.
TEST_F(MenusTest, PictureOfAFormWithAMainMenuAndAPopupWithPictures) {
    auto* menu = new TMainMenu(form);
    Item(menu->Items(), "&File");
    Item(menu->Items(), "&Edit");
    Item(menu->Items(), "&Help");
    form->SetMenu(menu);
    form->SetCaption("Menus");

    auto* images = new TCustomImageList(form);
    TBitmap blue(16, 16);
    blue.Canvas().Brush().SetColor(clBlue);
    blue.Canvas().FillRect({0, 0, 16, 16});
    images->Add(&blue, nullptr);
    auto* popup = new TPopupMenu(form);
    popup->SetImages(images);
    TMenuItem* red = Item(popup->Items(), "&Red picture", ShortCut('R', ssCtrl));
    red->Bitmap().SetSize(16, 16);
    red->Bitmap().Canvas().Brush().SetColor(clRed);
    red->Bitmap().Canvas().FillRect({0, 0, 16, 16});
    red->BitmapChanged();
    Item(popup->Items(), "&Blue image", ShortCut(VK_DELETE, ssShift))->SetImageIndex(0);
    Item(popup->Items(), "-");
    Item(popup->Items(), "&Checked")->SetChecked(true);
    Item(popup->Items(), "&Greyed")->SetEnabled(false);
    ShowForm();

    std::string path = (std::filesystem::temp_directory_path() / "parch-framework-menus.png").string();
    bool saved = false;
    COLORREF redSeen = 0, blueSeen = 0, selectionSeen = 0;
    bool keyPressed = false;
    // The step runs twice: first it presses Down and returns; once Red is selected it runs again
    // to capture, save and sample the screen, then presses Escape to end the menu loop.
    OnPopupShown([&](HMENU shown) {
        // The first item is highlighted before the picture is taken: the step comes again
        // once the selection reached the form.
        if (!keyPressed) {
            keyPressed = true;
            display.PressKey(VK_DOWN);
            return;
        }
        HBITMAP screen = CaptureScreen();
        saved = SavePng(screen, path);
        HDC dc = CreateCompatibleDC(nullptr);
        // The capture is selected into a memory DC for GetPixel and put back before the DC and
        // bitmap are freed.
        HGDIOBJ old = SelectObject(dc, screen);
        RECT item;
        GetMenuItemRect(form->Handle(), shown, 0, &item);
        // Each picture is sampled 12 pixels from its item's left at the vertical middle; the
        // highlight is sampled near the selected item's top right.
        redSeen = GetPixel(dc, item.left + 12, (item.top + item.bottom) / 2);
        selectionSeen = GetPixel(dc, item.right - 4, item.top + 2);
        GetMenuItemRect(form->Handle(), shown, 1, &item);
        blueSeen = GetPixel(dc, item.left + 12, (item.top + item.bottom) / 2);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(screen);
        display.PressKey(VK_ESCAPE);
    });
    // Wraps the procedure OnPopupShown set, so it sees WM_MENUSELECT first; it posts the step
    // again only after Down was pressed and Red's command is selected, passing the popup handle
    // from lParam.
    form->WindowProc = [&, old = form->WindowProc](TMessage& m) {
        if (m.Msg == WM_MENUSELECT && keyPressed && LOWORD(m.WParam) == red->Command())
            StepAgain(reinterpret_cast<HMENU>(m.LParam));
        old(m);
    };
    POINT at = panel->ClientToScreen({40, 40});
    popup->Popup(at.x, at.y);
    app.ProcessMessages();
    EXPECT_TRUE(saved);
    EXPECT_EQ(redSeen, RGB(255, 0, 0));
    EXPECT_EQ(blueSeen, RGB(0, 0, 255));
    EXPECT_EQ(selectionSeen, ColorToRGB(clHighlight));
}

}  // namespace
}  // namespace parch
