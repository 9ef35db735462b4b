// The skinned form's own system menu: the window's system menu mirrored, its standard items
// shown and enabled for the form's border and state, the application's items between two
// separators posting their commands, and the list of skins in columns of 20.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/win/Compositor.h"
#include "platform/win/Focus.h"
#include "platform/win/Menus.h"
#include "platform/win/PopupMenus.h"
#include "platform/win/Messages.h"
#include "platform/win/SysCommand.h"
#include "platform/win/SystemMenu.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sBorderForm.h"
#include "skin/frames/sSkinProvider.h"
#include "skin/frames/sSystemMenu.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch::test {
namespace {

// A form that notes the system commands it receives.
class CommandNotingForm : public TForm {
public:
    using TForm::TForm;
    // Holds the WPARAM of each WM_SYSCOMMAND, in the order it arrived, low bits included. Tests
    // clear it just before the step they check, so only that step's commands remain.
    std::vector<WPARAM> Commands;

protected:
    // Notes the command before passing the message on to TForm::WndProc. A command is therefore
    // recorded even if the inherited handling closes or resizes the form.
    void WndProc(TMessage& message) override {
        if (message.Msg == WM_SYSCOMMAND) Commands.push_back(message.WParam);
        TForm::WndProc(message);
    }
};

// Fixture shared by every test: a headless 800 by 600 display, the application and one skin
// manager. Each test makes its own forms and deletes them before it ends. The display is declared
// first, so it is built before the application and manager and torn down after them.
class SystemMenuTest : public ::testing::Test {
protected:
    // The internal skin is loaded before any form exists, so the providers made by MakeForm start
    // with a skin.
    void SetUp() override { LoadInternalSkin(manager); }

    // The provider is attached before Show, so the form is first shown skinned. The pump lets
    // showing and first painting finish before the test reads anything. The caller owns the
    // returned form and deletes it; the provider is reached through the form's components.
    CommandNotingForm* MakeForm(TFormBorderStyle style, TBorderIcons icons) {
        auto* form = new CommandNotingForm(&app);
        form->SetBorderStyle(style);
        form->SetBorderIcons(icons);
        form->SetBounds(100, 100, 320, 200);
        form->SetCaption("Parchwise");
        new TsSkinProvider(form);
        form->Show();
        display.PumpMessages();
        return form;
    }
    // Returns the first TsSkinProvider among the form's components. It throws instead of returning
    // null, so a form without one fails the test at once.
    static TsSkinProvider& ProviderOf(TForm& form) {
        for (int i = 0; i < form.ComponentCount(); ++i)
            if (auto* provider = dynamic_cast<TsSkinProvider*>(form.Components(i))) return *provider;
        throw std::logic_error("the form has no provider");
    }
    // The items as "name caption" (separators "-"), hidden ones left out.
    static std::vector<std::string> Shown(TMenuItem& parent) {
        std::vector<std::string> shown;
        for (int i = 0; i < parent.Count(); ++i) {
            TMenuItem* item = parent.Items(i);
            if (!item->Visible()) continue;
            // Items added for the application have an empty Name, so they come out as a caption
            // with a leading space, for example " &About Parchwise".
            shown.push_back(item->IsLine() ? std::string("-") : item->Name() + " " + item->Caption());
        }
        return shown;
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
};

// Which standard items show depends on the border style and icons. A dialog or tool window keeps
// only Move, a separator and Close. Without biSystemMenu, Close is hidden even though the minimize
// and maximize icons are set.
TEST_F(SystemMenuTest, StandardItemsFollowTheBorderAndTheBorderIcons) {
    const TBorderIcons all = biSystemMenu | biMinimize | biMaximize;
    struct Case {
        const char* what;
        TFormBorderStyle style;
        TBorderIcons icons;
        std::vector<std::string> shown;
    };
    const std::vector<std::string> everything = {"acIR &Restore",  "acIM &Move", "acIS &Size", "acIN Mi&nimize",
                                                 "acIX Ma&ximize", "-",          "acIC &Close"};
    const std::vector<Case> cases = {
        {"sizeable", bsSizeable, all, everything},
        {"single", bsSingle, all, everything},
        {"dialog", bsDialog, all, {"acIM &Move", "-", "acIC &Close"}},
        {"tool window", bsToolWindow, all, {"acIM &Move", "-", "acIC &Close"}},
        {"sizeable tool window", bsSizeToolWin, all, {"acIM &Move", "acIS &Size", "-", "acIC &Close"}},
        {"no maximize icon",
         bsSizeable,
         biSystemMenu | biMinimize,
         {"acIR &Restore", "acIM &Move", "acIS &Size", "acIN Mi&nimize", "-", "acIC &Close"}},
        {"no system menu", bsSizeable, biMinimize | biMaximize, {"acIM &Move", "acIS &Size", "-"}},
    };
    for (const Case& c : cases) {
        CommandNotingForm* form = MakeForm(c.style, c.icons);
        TsSystemMenu& menu = ProviderOf(*form).SystemMenu();
        // Called with false here; tests that change the window's own menu first call it with true.
        menu.UpdateItems(false);
        EXPECT_EQ(Shown(*menu.Items()), c.shown) << c.what;
        // Close keeps Alt+F4 in every case, including the one where it is hidden.
        EXPECT_EQ(menu.ItemClose->ShortCut(), TextToShortCut("Alt+F4")) << c.what;
        // Each case's form is deleted before the next is made, so cases share only the manager.
        delete form;
    }
}

// Enabling follows the state. Maximized enables Restore and Size but disables Move and Maximize.
// Minimized enables Restore, Move and Maximize but not Size or Minimize. A bsSingle form is never
// sizeable, and Close is enabled throughout.
TEST_F(SystemMenuTest, StandardItemsAreEnabledForTheWindowsState) {
    struct Case {
        const char* what;
        TFormBorderStyle style;
        TWindowState state;
        bool restore, move, size, minimize, maximize;
    };
    const Case cases[] = {
        {"sizeable, normal", bsSizeable, wsNormal, false, true, true, true, true},
        {"sizeable, maximized", bsSizeable, wsMaximized, true, false, true, true, false},
        {"single: never sized", bsSingle, wsNormal, false, true, false, true, true},
        {"dialog: no maximize", bsDialog, wsNormal, false, true, true, true, false},
        {"minimized, not the main form", bsSizeable, wsMinimized, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        CommandNotingForm* form = MakeForm(c.style, biSystemMenu | biMinimize | biMaximize);
        // The state is set after showing, and messages are pumped, so the change has taken effect
        // before UpdateItems reads it.
        form->SetWindowState(c.state);
        display.PumpMessages();
        TsSystemMenu& menu = ProviderOf(*form).SystemMenu();
        menu.UpdateItems(false);
        EXPECT_EQ(menu.ItemRestore->Enabled(), c.restore) << c.what;
        EXPECT_EQ(menu.ItemMove->Enabled(), c.move) << c.what;
        EXPECT_EQ(menu.ItemSize->Enabled(), c.size) << c.what;
        EXPECT_EQ(menu.ItemMinimize->Enabled(), c.minimize) << c.what;
        EXPECT_EQ(menu.ItemMaximize->Enabled(), c.maximize) << c.what;
        EXPECT_TRUE(menu.ItemClose->Enabled()) << c.what;
        delete form;
    }
}

// GetSystemMenu with 0 returns the window's current menu rather than resetting it, so deleting
// SC_CLOSE changes the menu the skinned one mirrors.
TEST_F(SystemMenuTest, AWindowMenuWithoutCloseHidesTheCloseItemAndButton) {
    CommandNotingForm* form = MakeForm(bsSizeable, biSystemMenu | biMinimize | biMaximize);
    TsSystemMenu& menu = ProviderOf(*form).SystemMenu();
    // Checked before the deletion, so the later false can only come from removing SC_CLOSE.
    EXPECT_TRUE(menu.VisibleClose());
    DeleteMenu(GetSystemMenu(form->Handle(), 0), SC_CLOSE, MF_BYCOMMAND);
    // Rebuilt with true after the window menu changed; the hidden Close item must reflect the
    // deletion.
    menu.UpdateItems(true);
    EXPECT_FALSE(menu.ItemClose->Visible());
    // The window menu no longer has a Close entry to copy, yet the item still carries a caption.
    EXPECT_EQ(menu.ItemClose->Caption(), "Close") << "the built-in caption stands in";
    EXPECT_FALSE(menu.VisibleClose()) << "the query that shows the close button";
    delete form;
}

// Three entries are appended after Close in the window menu. In the skinned menu the two strings
// appear between the separator after Maximize and a separator before Close. The appended separator
// is not counted as an application item.
TEST_F(SystemMenuTest, TheApplicationsItemsStandBetweenTwoSeparatorsAndPostTheirCommands) {
    CommandNotingForm* form = MakeForm(bsSizeable, biSystemMenu | biMinimize | biMaximize);
    HMENU windowMenu = GetSystemMenu(form->Handle(), 0);
    AppendMenu(windowMenu, MF_SEPARATOR, 0, nullptr);
    // The text after the tab becomes the item's shortcut, and 0x0110 becomes its Tag.
    AppendMenu(windowMenu, MF_STRING, 0x0110, "&About Parchwise\tCtrl+B");
    AppendMenu(windowMenu, MF_STRING, 0x0120, "Always on &top");
    TsSystemMenu& menu = ProviderOf(*form).SystemMenu();
    menu.UpdateItems(true);
    // Only the two string items count; the appended separator does not.
    EXPECT_EQ(menu.ExtItemCount(), 2);
    const std::vector<std::string> expected = {
        "acIR &Restore",     "acIM &Move",      "acIS &Size", "acIN Mi&nimize", "acIX Ma&ximize", "-",
        " &About Parchwise", " Always on &top", "-",          "acIC &Close"};
    EXPECT_EQ(Shown(*menu.Items()), expected);
    // Index 6 is the first application item: Restore through Maximize take 0 to 4 and the
    // separator takes 5.
    TMenuItem* about = menu.Items()->Items(6);
    EXPECT_EQ(about->Tag, 0x0110);
    EXPECT_EQ(about->ShortCut(), TextToShortCut("Ctrl+B"));

    form->Commands.clear();
    // Clicking posts the command rather than sending it, so nothing arrives until the pump.
    about->Click();
    EXPECT_TRUE(form->Commands.empty()) << "posted: it runs once the menu is gone";
    display.PumpMessages();
    EXPECT_EQ(form->Commands, (std::vector<WPARAM>{0x0110}));

    // Rebuilt, the items are not doubled.
    menu.UpdateItems(true);
    // A second rebuild with true replaces the application items instead of appending them again:
    // the count is still 2.
    EXPECT_EQ(menu.ExtItemCount(), 2);
    EXPECT_EQ(Shown(*menu.Items()), expected);
    delete form;
}

// Unlike the application's items, standard items deliver their command during Click itself. Only
// the first command is checked, after masking.
TEST_F(SystemMenuTest, StandardItemsSendTheirCommands) {
    struct Case {
        const char* what;
        // A pointer to a data member lets one loop cover the three items. `(menu.*c.item)` reads
        // the item from the current form's own menu.
        TMenuItem* TsSystemMenu::*item;
        WPARAM command;
    };
    const Case cases[] = {
        {"minimize", &TsSystemMenu::ItemMinimize, SC_MINIMIZE},
        {"maximize", &TsSystemMenu::ItemMaximize, SC_MAXIMIZE},
        {"close", &TsSystemMenu::ItemClose, SC_CLOSE},
    };
    for (const Case& c : cases) {
        CommandNotingForm* form = MakeForm(bsSizeable, biSystemMenu | biMinimize | biMaximize);
        TsSystemMenu& menu = ProviderOf(*form).SystemMenu();
        menu.UpdateItems(false);
        form->Commands.clear();
        (menu.*c.item)->Click();
        ASSERT_FALSE(form->Commands.empty()) << c.what << ": sent at once";
        // The low four bits of a system command's WPARAM are reserved for the window system, so
        // only the upper bits are compared.
        EXPECT_EQ(form->Commands.front() & 0xFFF0, c.command) << c.what;
        display.PumpMessages();
        delete form;
    }
}

// Every way to the system menu opens the skinned one: the keyboard (Alt+Space) and a click on
// the title icon open it below the icon, a right click on the caption at the mouse. The window
// system's own system menu never opens on a skinned form.
TEST_F(SystemMenuTest, KeyboardIconAndCaptionOpenTheSkinnedMenu) {
    // A private message posted from WM_INITMENUPOPUP. Checks run once the menu loop is pumping and
    // the popup window exists.
    constexpr UINT kOpened = WM_USER + 0x3A7;
    // count proves exactly one popup opened. menu is the HMENU passed with WM_INITMENUPOPUP. popup
    // is the popup window's screen rectangle.
    struct Opened {
        HMENU menu = nullptr;
        RECT popup{};
        int count = 0;
    };
    enum class Route { AltSpace, IconClick, CaptionRightClick, LowCaptionRightClick };
    const struct {
        const char* what;
        Route route;
        bool belowIcon;
        bool borderWindow;
    } cases[] = {{"Alt+Space", Route::AltSpace, true, false},
                 {"left click on the title icon", Route::IconClick, true, false},
                 {"right click on the caption", Route::CaptionRightClick, false, false},
                 {"right click on the border window's caption", Route::CaptionRightClick, false, true},
                 {"right click low on the border window's taller caption", Route::LowCaptionRightClick, false, true}};
    for (const auto& c : cases) {
        // Set before MakeForm, so each case's form is created with or without the border window.
        manager.SetExtendedBorders(c.borderWindow);
        CommandNotingForm* form = MakeForm(bsSizeable, biSystemMenu | biMinimize | biMaximize);
        TsSkinProvider& provider = ProviderOf(*form);
        // The window's own system menu must already be taken away, so only the skinned one can
        // open.
        ASSERT_TRUE(provider.SystemMenuRemoved()) << c.what;
        Opened opened;
        // Each popup, once it is up and the menu loop idles, is noted and closed with Escape.
        auto link = form->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
            if (m.Msg == kOpened) {
                ++opened.count;
                opened.menu = reinterpret_cast<HMENU>(m.WParam);
                // "#32768" is the window class of popup menus. The rectangle is read before Escape
                // closes the popup and lets the menu loop end, so the later pump returns.
                GetWindowRect(FindWindow("#32768", nullptr), &opened.popup);
                display.PressKey(VK_ESCAPE);
                return;
            }
            // WM_INITMENUPOPUP arrives before the popup is shown, so its check is deferred by
            // posting. The message is still passed on for normal handling.
            if (m.Msg == WM_INITMENUPOPUP) PostMessage(form->Handle(), kOpened, m.WParam, 0);
            inherited(m);
        });
        RECT window{};
        GetWindowRect(form->Handle(), &window);
        const RECT icon = provider.IconRect();
        // IconRect is relative to the window's top-left corner, so the window's position is added.
        // With window.left 100 and an icon spanning 4 to 20, x is 112.
        const POINT onIcon{window.left + (icon.left + icon.right) / 2, window.top + (icon.top + icon.bottom) / 2};
        // A point 150 pixels into the caption, level with the icon's middle.
        POINT onCaption{window.left + 150, onIcon.y};
        if (c.route == Route::LowCaptionRightClick) {
            TacBorderForm& border = *provider.BorderForm();
            // The lowest row of the caption the border window shows above the client.
            auto captionRow = [&](int y) {
                const POINT at{onCaption.x, y};
                // A row belongs to the caption only if the border window's layer is on top there
                // and hit-tests it as HTCAPTION. The loop above stops at the last such row.
                return WindowFromPoint(at) == border.LayerHandle() && border.HitTest(at) == HTCAPTION;
            };
            while (captionRow(onCaption.y + 1)) ++onCaption.y;
            // The low point must lie below the icon's middle row, or this route would repeat the
            // plain right click.
            ASSERT_GT(onCaption.y, onIcon.y) << c.what;
        }
        // The form is made foreground so that Alt+Space reaches it.
        SetForegroundWindow(form->Handle());
        display.PumpMessages();
        switch (c.route) {
            case Route::AltSpace:
                // Alt is held across the Space press, making Alt+Space.
                display.KeyDown(VK_MENU);
                display.PressKey(VK_SPACE);
                display.KeyUp(VK_MENU);
                break;
            case Route::IconClick: display.Click(onIcon.x, onIcon.y); break;
            case Route::CaptionRightClick:
            case Route::LowCaptionRightClick:
                display.Click(onCaption.x, onCaption.y, HeadlessDisplay::Button::Right);
                break;
        }
        display.PumpMessages();
        EXPECT_EQ(opened.count, 1) << c.what;
        // Handle equality shows it was the skinned menu that opened.
        EXPECT_EQ(opened.menu, provider.SystemMenu().Handle()) << c.what << ": the skinned menu, not the window's own";
        // Opened from the icon, the popup's corner is SystemMenuPointBelowIcon. That point lies at
        // or below the icon's bottom edge and no further right than its left edge. Opened from the
        // caption, the corner is the click point.
        if (c.belowIcon) {
            const POINT at = provider.SystemMenuPointBelowIcon();
            EXPECT_EQ(opened.popup.left, at.x) << c.what;
            EXPECT_EQ(opened.popup.top, at.y) << c.what;
            EXPECT_GE(at.y, window.top + icon.bottom) << c.what << ": below the icon";
            EXPECT_LE(at.x, window.left + icon.left) << c.what;
        } else {
            EXPECT_EQ(opened.popup.left, onCaption.x) << c.what;
            EXPECT_EQ(opened.popup.top, onCaption.y) << c.what;
        }
        // The handler captures this iteration's locals, so it is unlinked before they go out of
        // scope.
        link.Leave();
        delete form;
        // Teardown messages are drained before the next case changes the border setting.
        display.PumpMessages();
    }
}

// The standard items carry the pictures of the caption buttons: a bar, a box, two boxes and a
// cross, drawn in the item's ink left of the caption (a font's letters stood there before).
TEST_F(SystemMenuTest, StandardItemsShowTheCaptionButtonsPictures) {
    // A message id distinct from the one used in the previous test.
    constexpr UINT kOpened = WM_USER + 0x3A8;
    CommandNotingForm* form = MakeForm(bsSizeable, biSystemMenu | biMinimize | biMaximize);
    TsSkinProvider& provider = ProviderOf(*form);
    // Points are relative to a 9 by 9 box. Every ink point must share one colour that differs from
    // the background; every clear point must equal the background.
    struct Glyph {
        UINT command;
        std::vector<POINT> ink;    // within the 9 x 9 box
        std::vector<POINT> clear;  // ditto
    };
    const std::vector<Glyph> glyphs = {
        {SC_MINIMIZE, {{1, 8}, {4, 7}, {7, 8}}, {{0, 0}, {4, 4}, {8, 0}}},
        {SC_MAXIMIZE, {{0, 0}, {8, 8}, {4, 0}, {0, 4}, {4, 1}}, {{4, 4}, {2, 5}}},
        {SC_RESTORE, {{0, 3}, {5, 8}, {8, 0}, {3, 0}, {8, 5}}, {{2, 6}, {6, 2}, {0, 0}}},
        {SC_CLOSE, {{0, 0}, {8, 8}, {8, 0}, {0, 8}, {4, 4}}, {{4, 0}, {0, 4}, {8, 4}, {4, 8}}},
    };
    int checked = 0;
    auto link = form->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
        if (m.Msg == kOpened) {
            HWND popup = FindWindow("#32768", nullptr);
            HMENU menu = reinterpret_cast<HMENU>(m.WParam);
            RECT place{};
            GetWindowRect(popup, &place);
            const int width = place.right - place.left, height = place.bottom - place.top;
            // PicturePixels gives width by height pixels, row by row. at(x, y) reads y * width +
            // x, so with width 150, (3, 2) is index 303.
            HBITMAP picture = CaptureWindow(popup);
            const std::vector<long> pixels = onscreen::PicturePixels(picture, width, height);
            DeleteObject(picture);
            // Bounds are not checked; the item rectangles are assumed to lie inside the captured
            // popup.
            auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; };
            // The menu's shown items stand in the window menu's order, one position each.
            std::vector<UINT> commands;
            TMenuItem& items = *provider.SystemMenu().Items();
            // Tag holds each item's command. Hidden items are skipped, so index i matches the
            // popup position that GetMenuItemRect expects.
            for (int i = 0; i < items.Count(); ++i)
                if (items.Items(i)->Visible()) commands.push_back(static_cast<UINT>(items.Items(i)->Tag));
            for (int i = 0; i < static_cast<int>(commands.size()); ++i) {
                const UINT command = commands[static_cast<std::size_t>(i)];
                for (const Glyph& glyph : glyphs) {
                    if (glyph.command != command) continue;
                    SCOPED_TRACE(command);
                    RECT item{};
                    ASSERT_TRUE(GetMenuItemRect(popup, menu, static_cast<UINT>(i), &item));
                    // Converts the item rectangle from screen coordinates to coordinates within
                    // the captured picture.
                    OffsetRect(&item, -place.left, -place.top);
                    // The picture's box: the ink found in the item's first 24 columns.
                    const long background = at(item.left + 1, item.top + 1);
                    // The box starts inverted (left = width, top = height, right = bottom = 0).
                    // The first differing pixel sets it, and later pixels grow it to the ink's
                    // bounding box within the item's first 24 columns.
                    RECT box{width, height, 0, 0};
                    for (int y = item.top; y < item.bottom; ++y)
                        for (int x = item.left; x < item.left + 24; ++x)
                            if (at(x, y) != background) box = RECT{std::min<int>(box.left, x), std::min<int>(box.top, y),
                                                                     std::max<int>(box.right, x + 1),
                                                                     std::max<int>(box.bottom, y + 1)};
                    // The minimize bar's leftmost ink is at x 1, so its found box starts one
                    // column right of the 9 by 9 box.
                    const int boxLeft = box.left - (command == SC_MINIMIZE ? 1 : 0);
                    // The box's top is taken from its bottom. With box.bottom 30, boxTop is 21,
                    // and the minimize ink point (4, 7) lands on row 28.
                    const int boxTop = box.bottom - 9;
                    // The ink colour is taken from the glyph's first ink point; the others must
                    // match it.
                    const long ink = at(boxLeft + glyph.ink[0].x, boxTop + glyph.ink[0].y);
                    EXPECT_NE(ink, background);
                    for (POINT p : glyph.ink) EXPECT_EQ(at(boxLeft + p.x, boxTop + p.y), ink) << p.x << "," << p.y;
                    for (POINT p : glyph.clear)
                        EXPECT_EQ(at(boxLeft + p.x, boxTop + p.y), background) << p.x << "," << p.y;
                    ++checked;
                }
            }
            // Returning skips the inherited handling of the private message. Escape closes the
            // popup.
            display.PressKey(VK_ESCAPE);
            return;
        }
        if (m.Msg == WM_INITMENUPOPUP) PostMessage(form->Handle(), kOpened, m.WParam, 0);
        inherited(m);
    });
    SetForegroundWindow(form->Handle());
    display.PumpMessages();
    display.KeyDown(VK_MENU);
    display.PressKey(VK_SPACE);
    display.KeyUp(VK_MENU);
    display.PumpMessages();
    // The four glyphs were each matched once, since Restore, Minimize, Maximize and Close all show
    // on a normal sizeable form.
    EXPECT_EQ(checked, 4);
    link.Leave();
    delete form;
}

TEST_F(SystemMenuTest, TheSkinListRunsInColumnsOfTwenty) {
    // 45 skins: the internal one loaded and 44 more by name.
    for (int i = 1; i <= 44; ++i) {
        // Names are zero-padded, "Skin 01" to "Skin 44".
        TsStoredSkin& stored = manager.InternalSkins().Add();
        stored.Name = "Skin " + std::string(i < 10 ? "0" : "") + std::to_string(i);
    }
    CommandNotingForm* form = MakeForm(bsSizeable, biSystemMenu | biMinimize | biMaximize);
    TsSystemMenu& menu = ProviderOf(*form).SystemMenu();
    menu.UpdateItems(false);
    // Adding the skin items puts the skin list at index 0 and a separator at index 1, ahead of the
    // window's items.
    menu.AddSkinItems();
    TMenuItem* list = menu.Items()->Items(0);
    EXPECT_EQ(list->Name(), "SkinSelectItem");
    EXPECT_EQ(list->Caption(), "Available skins");
    EXPECT_TRUE(menu.Items()->Items(1)->IsLine());
    EXPECT_EQ(menu.Items()->Items(2), menu.ItemRestore) << "the window's items follow";
    // The count is the internal skin plus the 44 added ones.
    ASSERT_EQ(list->Count(), 45);
    std::vector<int> breaks;
    int checked = -1;
    for (int i = 0; i < list->Count(); ++i) {
        TMenuItem* item = list->Items(i);
        EXPECT_EQ(item->Name(), "SkinSelectItem" + std::to_string(i));
        EXPECT_TRUE(item->RadioItem()) << i;
        // Any break other than mbNone starts a column. The expected breaks at 20 and 40 give
        // columns of 20, 20 and 5.
        if (item->Break() != mbNone) breaks.push_back(i);
        if (item->Checked()) checked = i;
    }
    // Only items 20 and 40 break, so the first item does not count as a column start.
    EXPECT_EQ(breaks, (std::vector<int>{20, 40})) << "the 21st and the 41st start new columns";
    ASSERT_GE(checked, 0);
    EXPECT_EQ(list->Items(checked)->Caption(), manager.SkinName()) << "the skin in use is checked";
    delete form;
}

// Setting a skin from an item strips the caption to a skin name. "&Pebble" gives "Pebble", " &2"
// at the end is dropped, and "R&&D" gives "RD", as the cases expect.
TEST_F(SystemMenuTest, ASkinItemSetsTheSkinNamedByItsCaption) {
    struct Case {
        const char* caption;
        const char* skinName;
    };
    const Case cases[] = {
        {"&Pebble", "Pebble"},
        {"Steel (internal)", "Steel (internal)"},
        {"Steel (internal) &2", "Steel (internal)"},
        {"R&&D", "RD"},
    };
    for (const Case& c : cases) {
        TsSkinManager names;  // off: it keeps the name it is given and loads nothing
        names.SetActive(false);
        TsStoredSkin& stored = names.InternalSkins().Add();
        stored.Name = c.caption;
        CommandNotingForm* form = MakeForm(bsSizeable, biSystemMenu);
        // The provider is pointed at this case's manager, so the skin list holds only the one
        // caption.
        ProviderOf(*form).SkinData().SetSkinManager(&names);
        TsSystemMenu& menu = ProviderOf(*form).SystemMenu();
        menu.AddSkinItems();
        ASSERT_EQ(menu.Items()->Items(0)->Count(), 1) << c.caption;
        // Clicking the only skin item asks the manager to set the skin named by that item.
        menu.Items()->Items(0)->Items(0)->Click();
        EXPECT_EQ(names.SkinName(), c.skinName) << c.caption;
        // The form is deleted while names, which its provider uses, still exists.
        delete form;
    }
}

}  // namespace
}  // namespace parch::test
