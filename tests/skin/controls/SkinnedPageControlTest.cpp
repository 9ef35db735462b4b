// The skinned page control: which pages may become active, clicks on the three kinds of tabs,
// close buttons pressed and released, keys, hot tracking, the look of the tabs and the page
// area on every side, owner-drawn tabs, the animated page change on the virtual clock, and the
// frame paints of the control and of a page's margin.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "framework/Application.h"
#include "platform/display/PngFile.h"
#include "platform/win/Clock.h"
#include "platform/win/Compositor.h"
#include "platform/win/Input.h"
#include "platform/win/PopupMenus.h"
#include "platform/win/WindowTree.h"
#include "skin/controls/sPageControl.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sSkinnedForms.h"
#include "tests/framework/FormFixture.h"
#include "tests/skin/controls/PageControlFixtures.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/AnimationFixtures.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

using test::kEndTabMenu;
using test::PageControlFixture;
using test::PixelAt;
using test::TabMenuPageControl;

// Greys, so that the byte order of the skin's colours and of pixels agree.
constexpr std::uint32_t kPageFace = 0x303030;
// Bottom, left and right page-control sections share this grey, different from kPageFace, so one
// probe in the page area tells the top section from the other three.
constexpr std::uint32_t kPageBottomFace = 0x383838;
constexpr std::uint32_t kTabFace = 0x505050;
constexpr std::uint32_t kTabHotFace = 0x909090;
constexpr std::uint32_t kButtonTabFace = 0x606060;
constexpr std::uint32_t kCloseFace = 0xC0C0C0;
constexpr std::uint32_t kOwnPageFace = 0xD0D0D0;
// Scribble covers a window with this; any pixel still this colour after a paint was not drawn by
// that paint.
constexpr std::uint32_t kScribble = 0x0A0A0A;

// Builds a section with three states. The second state and the hot colour take `hot`, and the font
// is white normally and black when hot. The tests expect the active tab in this hot colour, as
// kTabHotFace for the tab sides.
TsGeneralData StatedSection(const std::string& name, std::uint32_t normal, std::uint32_t hot) {
    TsGeneralData section = test::MakeSection(name, normal, 0);
    section.StateCount = 3;
    section.HotColor = hot;
    section.StateProps[1].Color = hot;
    section.FontColor = 0xFFFFFF;
    section.HotFontColor = 0x000000;
    return section;
}

// Fixture: loads a skin made only of flat test sections and then shows the form. Every control a
// test makes is painted from these greys, so a probe pixel names the section that drew it.
class SkinnedPageControl : public PageControlFixture {
protected:
    void SetUp() override {
        std::vector<TsGeneralData> sections = {test::MakeSection("PAGECONTROL", kPageFace, 0),
                                               test::MakeSection("PAGECONTROLBOTTOM", kPageBottomFace, 0),
                                               test::MakeSection("PAGECONTROLLEFT", kPageBottomFace, 0),
                                               test::MakeSection("PAGECONTROLRIGHT", kPageBottomFace, 0),
                                               StatedSection("SPEEDBUTTON", kButtonTabFace, 0xA0A0A0),
                                               StatedSection("MENUBTN", kButtonTabFace, 0xB0B0B0),
                                               StatedSection("CLOSEBTN", kCloseFace, 0xE0E0E0),
                                               test::MakeSection("OWNPAGE", kOwnPageFace, 0),
                                               test::MakeSection("GLOBALINFO", 0, 0)};
        // All four tab sides get the same faces, so tab probes expect kTabFace and kTabHotFace
        // whatever the tab position.
        for (const char* side : {"TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT"})
            sections.push_back(StatedSection(side, kTabFace, kTabHotFace));
        // The sections are loaded before ShowForm; tests that need other sections load them again
        // themselves.
        test::LoadSections(manager, sections);
        ShowForm();
    }

    // Takes the tab's rectangle, grown when it is the active page, and goes 4 pixels in plus 6
    // more: near the middle of a 15-pixel button. For a tab whose right edge is 100, x is 90, at
    // the tab's mid-height, passed through At.
    POINT CloseCentre(TsPageControl& control, int pageIndex) {
        RECT r = control.TabRectEx(pageIndex, control.ActivePageIndex() == pageIndex);
        // The close button sits 4 pixels in from the tab's right edge, 15 pixels wide.
        return At(&control, r.right - 4 - 6, (r.top + r.bottom) / 2);
    }
    // Fills a bitmap of the control's size with an opaque marker colour and sends WM_PRINT with
    // PRF_CLIENT only. The result is what a fresh client paint draws; any pixel still holding the
    // marker was left undrawn.
    std::unique_ptr<TBitmap> Printed(TsPageControl& control) {
        auto target = test::FilledBitmap(control.Width(), control.Height(), 0xFF123456u);
        SendMessage(control.Handle(), WM_PRINT, reinterpret_cast<WPARAM>(target->Canvas().Handle()), PRF_CLIENT);
        return target;
    }

    // Covers the window's whole picture, so that only what a paint draws afterwards shows.
    static void Scribble(HWND window) {
        // A window DC, so the frame is covered too; its origin is the window's top-left, hence the
        // size from GetWindowRect.
        HDC dc = GetWindowDC(window);
        RECT r{};
        GetWindowRect(window, &r);
        FillRectWithColor(dc, RECT{0, 0, r.right - r.left, r.bottom - r.top}, static_cast<TColor>(kScribble));
        ReleaseDC(window, dc);
    }

    // The manager the fixture loads; tests that change its effects or activity set them back
    // before they end.
    TsSkinManager manager;
};

// Each case makes a new control with the given tab kinds and hidden tabs, starts on a chosen page,
// acts, and checks which page is active. Menu and button tabs must never end up active.
TEST_F(SkinnedPageControl, OnlyOrdinaryTabsBecomeActive) {
    struct Case {
        const char* what;
        std::vector<TacTabType> kinds;
        std::vector<int> hidden;  // pages whose tab is hidden
        int start;                // active page before
        std::function<void(TsPageControl&)> act;
        int expectedActive;
    };
    // An action aimed at a menu or button tab either leaves the page as it was (SelectPage) or
    // moves to an ordinary neighbour (SetActivePage), first upwards and then downwards.
    // Out-of-range indexes change nothing.
    const std::vector<Case> cases = {
        {"SelectPage of a menu tab", {ttTab, ttMenu, ttTab}, {}, 0, [](TsPageControl& c) { c.SelectPage(1); }, 0},
        {"SelectPage of a button tab", {ttTab, ttButton}, {}, 0, [](TsPageControl& c) { c.SelectPage(1); }, 0},
        {"SelectPage out of range", {ttTab, ttTab}, {}, 1, [](TsPageControl& c) { c.SelectPage(7); }, 1},
        {"SelectPage of an ordinary tab", {ttMenu, ttTab, ttTab}, {}, 1, [](TsPageControl& c) { c.SelectPage(2); }, 2},
        {"SetActivePage of a menu tab goes up",
         {ttMenu, ttTab, ttTab},
         {},
         2,
         [](TsPageControl& c) { c.SetActivePage(c.Pages(0)); },
         1},
        {"SetActivePage with nothing above goes down",
         {ttTab, ttTab, ttButton},
         {},
         0,
         [](TsPageControl& c) { c.SetActivePage(c.Pages(2)); },
         1},
        {"SetActivePage of a hidden tab's page goes on",
         {ttTab, ttTab, ttTab},
         {1},
         0,
         [](TsPageControl& c) { c.SetActivePage(c.Pages(1)); },
         2},
        // The second shown tab is page 2 when page 1's tab is hidden.
        {"SetTabIndex counts shown tabs", {ttTab, ttTab, ttTab}, {1}, 0, [](TsPageControl& c) { c.SetTabIndex(1); }, 2},
        {"SetTabIndex past a hidden tab onto a button tab",
         {ttTab, ttTab, ttButton, ttTab},
         {0},
         1,
         [](TsPageControl& c) { c.SetTabIndex(1); },
         1},
        {"a page turned into a menu tab hands over",
         {ttTab, ttTab},
         {},
         0,
         [](TsPageControl& c) { c.Page(0)->SetTabType(ttMenu); },
         1},
    };
    for (const Case& c : cases) {
        TsPageControl* control = NewControl(c.kinds);
        for (int page : c.hidden) control->Pages(page)->SetTabVisible(false);
        // Called on the base class, so the skinned SetActivePage, whose redirection the cases
        // test, does not move the starting page.
        control->TPageControl::SetActivePage(control->Pages(c.start));
        c.act(*control);
        // The case's description goes into the failure message, because every case uses the same
        // assertion.
        EXPECT_EQ(control->ActivePageIndex(), c.expectedActive) << c.what;
        delete control;
    }
}

// A control docked into the page control gets a page of its own, which it fills; a shown one
// makes its page active, a hidden one gets a hidden tab. A form names its page. Docked again, a
// client's page only moves to the end.
TEST_F(SkinnedPageControl, ADockedControlGetsAPageOfItsOwn) {
    // Docks panels and a form into a control that already has two pages, and checks the pages they
    // get, their tabs, which page is active and who owns what.
    TabMenuPageControl* control = NewControl({ttTab, ttTab});
    // An opaque 30 by 20 panel with no bevel in one colour, docked into the control; messages are
    // pumped so the new page is laid out and painted before the checks.
    auto dockPanel = [&](TColor colour, bool visible) {
        auto* panel = new TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(0, 0, 30, 20);
        panel->SetBevelOuter(bvNone);
        panel->SetParentBackground(false);
        panel->SetColor(colour);
        panel->SetVisible(visible);
        panel->ManualDock(control);
        display.PumpMessages();
        return panel;
    };
    // A shown panel gets the third page and makes it active. The panel keeps the form as its
    // owner, while the new page is owned by the control.
    TPanel* red = dockPanel(clRed, true);
    ASSERT_EQ(control->PageCount(), 3);
    EXPECT_EQ(red->Parent(), control->Pages(2));
    EXPECT_EQ(red->Owner(), form);
    EXPECT_EQ(control->Pages(2)->Owner(), control);
    EXPECT_EQ(control->ActivePage(), control->Pages(2));
    EXPECT_EQ(red->Align(), alClient);
    EXPECT_TRUE(control->Pages(2)->TabVisible());
    const RECT area = control->PageAreaRect();
    // The middle of the page area must be pure red in the screen image, so the panel has been
    // stretched over the page.
    auto picture = test::ScreenImage(*form, *control);
    EXPECT_EQ(PixelAt(*picture, (area.left + area.right) / 2, (area.top + area.bottom) / 2) & 0xFFFFFFu, 0xFF0000u)
        << "the docked panel fills the page";

    // A hidden panel gets a fourth page with a hidden tab, and the active page stays the red one.
    TPanel* hidden = dockPanel(clBlue, false);
    ASSERT_EQ(control->PageCount(), 4);
    EXPECT_EQ(hidden->Parent(), control->Pages(3));
    EXPECT_FALSE(control->Pages(3)->TabVisible());
    EXPECT_EQ(control->ActivePage(), control->Pages(2));

    // A docked form gets a fifth page captioned with the form's caption.
    auto* docked = new TForm(form);
    docked->SetCaption("Docked form");
    docked->ManualDock(control);
    ASSERT_EQ(control->PageCount(), 5);
    EXPECT_EQ(control->Pages(4)->Caption(), "Docked form");

    // Docking red again adds no page: the count stays five and red now sits on the last page.
    red->ManualDock(control);
    ASSERT_EQ(control->PageCount(), 5);
    EXPECT_EQ(red->Parent(), control->Pages(4));
}

// A change of the window's style marks the picture for a rebuild, except while the control is
// read from its description (its style is still being set up then).
TEST_F(SkinnedPageControl, StyleChangesMarkThePictureForARebuild) {
    // Sends each style message twice, once shown and once while the control is being read, and
    // checks whether BackgroundDirty is set.
    TabMenuPageControl* control = NewControl({ttTab});
    struct Case {
        UINT message;
        bool loading;
        bool marked;
    } cases[] = {{WM_STYLECHANGING, false, true}, {WM_STYLECHANGED, false, true},
                 {WM_STYLECHANGING, true, false}, {WM_STYLECHANGED, true, false}};
    // BeginLoading is called when the first loading case comes and is never ended here, so both
    // loading cases run while the control is read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        if (c.loading) control->BeginLoading();
        // Cleared first so that only this message can set it.
        control->SkinData().BackgroundDirty = false;
        STYLESTRUCT styles{};
        // The old and new styles are equal, so the mark must not depend on the style actually
        // changing.
        styles.styleOld = styles.styleNew = static_cast<DWORD>(GetWindowLongPtr(control->Handle(), GWL_STYLE));
        SendMessage(control->Handle(), c.message, GWL_STYLE, reinterpret_cast<LPARAM>(&styles));
        EXPECT_EQ(control->SkinData().BackgroundDirty, c.marked) << (c.loading ? "loading" : "shown");
    }
}

// scIsSkinned is answered 1 by each page on a page control, a menu tab's page included, and 0 by a
// loose TsTabSheet placed straight on the form.
TEST_F(SkinnedPageControl, PagesAnswerThatTheyAreSkinnedOnlyOnAPageControl) {
    TsPageControl* control = NewControl({ttMenu, ttTab});
    const WPARAM isSkinned = SkinCommandWParam(scIsSkinned);
    for (int i = 0; i < control->PageCount(); ++i)
        EXPECT_EQ(SendMessage(control->Page(i)->Handle(), SkinCommandMessage, isSkinned, 0), 1) << "page " << i;
    TsTabSheet loose(form);
    loose.SetParent(form);
    EXPECT_EQ(SendMessage(loose.Handle(), SkinCommandMessage, isSkinned, 0), 0)
        << "a page on no page control draws nothing";
    delete control;
}

// PageIndexOfTab counts shown tabs only. With pages 0 and 2 hidden, tab 0 is page 1 and tab 1 is
// page 3; tab 2 and tab -1 have no page and give -1.
TEST_F(SkinnedPageControl, PageIndexOfTabLooksAtEveryPage) {
    TsPageControl* control = NewControl({ttTab, ttTab, ttTab, ttTab});
    control->Pages(0)->SetTabVisible(false);
    control->Pages(2)->SetTabVisible(false);
    EXPECT_EQ(control->PageIndexOfTab(0), 1);
    EXPECT_EQ(control->PageIndexOfTab(1), 3);
    EXPECT_EQ(control->PageIndexOfTab(2), -1);
    EXPECT_EQ(control->PageIndexOfTab(-1), -1);
    delete control;
}

// One control holds an ordinary tab, a button tab, a menu tab and another ordinary tab. It checks
// when each kind reacts, whether it becomes active, and how OnPageChanging and disabled pages
// limit a click.
TEST_F(SkinnedPageControl, ClicksOnTheThreeKindsOfTabs) {
    TabMenuPageControl* control = NewControl({ttTab, ttButton, ttMenu, ttTab});
    TPopupMenu menu(form);
    auto* item = new TMenuItem(&menu);
    item->SetCaption("Open");
    menu.Items()->Add(item);
    control->Page(2)->SetTabMenu(&menu);
    int popups = 0;
    // Posts the fixture's kEndTabMenu to the control while the menu is up, so the press that drops
    // the menu returns and the test can go on.
    menu.OnPopup = [&](TObject*) {
        ++popups;
        PostMessage(control->Handle(), kEndTabMenu, 0, 0);
    };
    int clicked = 0;
    TObject* clickedSender = nullptr;
    control->Page(1)->OnClickBtn = [&](TObject* sender) {
        ++clicked;
        clickedSender = sender;
    };

    // Press and release are separate here, so the test can see that OnClickBtn waits for the
    // release.
    Press(TabCentre(*control, 1));
    EXPECT_EQ(clicked, 0) << "a button tab fires on release";
    Release(TabCentre(*control, 1));
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(clickedSender, control->Pages(1));
    EXPECT_EQ(control->ActivePageIndex(), 0) << "a button tab never becomes active";

    Press(TabCentre(*control, 2));
    EXPECT_EQ(popups, 1) << "a menu tab drops its menu down on the press";
    // DroppedWhileOpen records the tab shown dropped down while the menu was open; once the press
    // returns, no tab is dropped down.
    EXPECT_EQ(control->DroppedWhileOpen, 2) << "the tab shows dropped down while the menu is open";
    EXPECT_EQ(control->DroppedDownTab(), -1);
    Release(TabCentre(*control, 2));
    EXPECT_EQ(popups, 1) << "not again on the release";
    EXPECT_EQ(control->ActivePageIndex(), 0);

    ClickAt(TabCentre(*control, 3));
    EXPECT_EQ(control->ActivePageIndex(), 3) << "an ordinary tab selects its page";

    // The handler is asked which page is wanted and answers with `allow`. The first click is
    // refused and the second, with allow set, goes through.
    bool allow = false;
    TsTabSheet* asked = nullptr;
    control->OnPageChanging = [&](TObject*, TsTabSheet* page, bool& allowChange) {
        asked = page;
        allowChange = allow;
    };
    ClickAt(TabCentre(*control, 0));
    EXPECT_EQ(asked, control->Pages(0));
    EXPECT_EQ(control->ActivePageIndex(), 3) << "refused by OnPageChanging";
    allow = true;
    ClickAt(TabCentre(*control, 0));
    EXPECT_EQ(control->ActivePageIndex(), 0);

    // With AccessibleDisabledPages off, a click on a disabled page's tab changes nothing.
    control->Pages(3)->SetEnabled(false);
    control->AccessibleDisabledPages = false;
    ClickAt(TabCentre(*control, 3));
    EXPECT_EQ(control->ActivePageIndex(), 0) << "a disabled page stays out of reach";
    delete control;
}

// Each case presses one close button and releases on the same button, on another one or off every
// button. Only press and release on the same button ask OnCloseBtnClick, and then the handler's
// answer decides what happens.
TEST_F(SkinnedPageControl, CloseButtonsCloseOnlyWhereTheyWerePressed) {
    struct Case {
        const char* what;
        int pressOn;    // page whose close button is pressed, -1 the tab's caption
        int releaseOn;  // page whose close button sees the release, -1 off every close button
        TacCloseAction action;
        bool canClose;
        std::vector<std::string> remaining;  // captions of the pages with shown tabs after
        std::string active;
    };
    // Page 2 is active in every case. Only the last case closes the active page, and page 1 takes
    // its place; hiding removes the tab but keeps the page.
    const std::vector<Case> cases = {
        {"press and release on one button", 1, 1, acaFree, true, {"Page 0", "Page 2"}, "Page 2"},
        {"release on another tab's button", 1, 2, acaFree, true, {"Page 0", "Page 1", "Page 2"}, "Page 2"},
        {"release off every button", 1, -1, acaFree, true, {"Page 0", "Page 1", "Page 2"}, "Page 2"},
        {"hidden instead of freed", 0, 0, acaHide, true, {"Page 1", "Page 2"}, "Page 2"},
        {"refused", 2, 2, acaFree, false, {"Page 0", "Page 1", "Page 2"}, "Page 2"},
        {"the active one closes: its neighbour takes over", 2, 2, acaFree, true, {"Page 0", "Page 1"}, "Page 1"},
    };
    for (const Case& c : cases) {
        TsPageControl* control = NewControl({ttTab, ttTab, ttTab});
        control->SetCloseBtnSkin("CLOSEBTN");
        control->SetShowCloseBtns(true);
        control->SetActivePage(control->Pages(2));
        display.PumpMessages();
        int asked = -1;
        control->OnCloseBtnClick = [&](TComponent*, int tabIndex, bool& canClose, TacCloseAction& action) {
            asked = tabIndex;
            canClose = c.canClose;
            action = c.action;
        };
        // A point inside the control, well away from every tab.
        const POINT away = At(control, 390, 200);
        const POINT release = c.releaseOn >= 0 ? CloseCentre(*control, c.releaseOn) : away;
        Press(CloseCentre(*control, c.pressOn));
        EXPECT_EQ(control->PressedCloseButton(), c.pressOn) << c.what;
        Release(release);
        std::vector<std::string> remaining;
        for (int i = 0; i < control->PageCount(); ++i)
            if (control->Pages(i)->TabVisible()) remaining.push_back(control->Pages(i)->Caption());
        EXPECT_EQ(remaining, c.remaining) << c.what;
        // `asked` keeps -1 when the handler was never called, which is what a release on another
        // place must give.
        EXPECT_EQ(asked, c.releaseOn == c.pressOn ? c.pressOn : -1) << c.what;
        ASSERT_NE(control->ActivePage(), nullptr) << c.what;
        EXPECT_EQ(control->ActivePage()->Caption(), c.active) << c.what;
        // The pressed button is forgotten after every release, whether or not it closed anything.
        EXPECT_EQ(control->PressedCloseButton(), -1) << c.what;
        delete control;
    }
}

// With four tabs and page 2 active, closing tab 0 removes a page but keeps the same active page
// object, and OnChange is not raised.
TEST_F(SkinnedPageControl, ClosingATabLeftOfTheActiveOneKeepsTheActivePage) {
    TsPageControl* control = NewControl({ttTab, ttTab, ttTab, ttTab});
    control->SetCloseBtnSkin("CLOSEBTN");
    control->SetShowCloseBtns(true);
    control->SetActivePage(control->Pages(2));
    display.PumpMessages();
    TTabSheet* active = control->ActivePage();
    int changes = 0;
    control->OnChange = [&](TObject*) { ++changes; };
    ClickAt(CloseCentre(*control, 0));
    EXPECT_EQ(control->PageCount(), 3);
    EXPECT_EQ(control->ActivePage(), active);
    EXPECT_EQ(changes, 0);
    delete control;
}

// The control turns its window's redrawing off while a tab closes: an OnChange handler that
// throws (a validation abort) still leaves the control shown and redrawn.
TEST_F(SkinnedPageControl, AChangeHandlerThatThrowsWhileATabClosesLeavesTheControlShown) {
    // The active page's tab is closed, so the active page changes and OnChange runs and throws
    // EAbort. The page is still removed and the window is still visible afterwards.
    TsPageControl* control = NewControl({ttTab, ttTab, ttTab});
    control->SetCloseBtnSkin("CLOSEBTN");
    control->SetShowCloseBtns(true);
    control->SetActivePage(control->Pages(2));
    display.PumpMessages();
    control->OnChange = [](TObject*) { throw EAbort(); };
    ClickAt(CloseCentre(*control, 2));
    ASSERT_EQ(control->PageCount(), 2);
    EXPECT_TRUE(IsWindowVisible(control->Handle()));
    delete control;
}

// Each case focuses the control on a start page, presses one key and checks the active page.
TEST_F(SkinnedPageControl, KeysMoveOnlyOntoSelectablePages) {
    struct Case {
        std::vector<TacTabType> kinds;
        int start;
        UINT key;
        int expected;
    };
    // An arrow moves to the neighbouring page unless that page's tab is a button or a menu, or
    // there is no neighbour. Home and End go to the first or last page only when that page is an
    // ordinary tab.
    const std::vector<Case> cases = {
        {{ttTab, ttTab, ttTab}, 0, VK_RIGHT, 1},    {{ttTab, ttTab, ttTab}, 2, VK_LEFT, 1},
        {{ttTab, ttButton, ttTab}, 0, VK_RIGHT, 0}, {{ttMenu, ttTab, ttTab}, 1, VK_LEFT, 1},
        {{ttTab, ttTab}, 1, VK_RIGHT, 1},           {{ttMenu, ttTab, ttTab}, 2, VK_HOME, 2},
        {{ttTab, ttTab, ttButton}, 0, VK_END, 0},   {{ttTab, ttTab, ttTab}, 0, VK_END, 2},
        {{ttTab, ttButton, ttTab}, 2, VK_UP, 2},
    };
    for (const Case& c : cases) {
        TsPageControl* control = NewControl(c.kinds);
        control->SetActivePage(control->Pages(c.start));
        control->SetFocus();
        display.PumpMessages();
        display.PressKey(c.key);
        display.PumpMessages();
        EXPECT_EQ(control->ActivePageIndex(), c.expected) << c.start << " key " << c.key;
        delete control;
    }
}

// Ctrl+Tab moves to the next page and wraps from the last to the first. It does nothing when that
// page's tab is a button or a menu.
TEST_F(SkinnedPageControl, CtrlTabGoesOnlyToASelectablePage) {
    struct Case {
        std::vector<TacTabType> kinds;
        int start;
        int expected;
    };
    const std::vector<Case> cases = {
        {{ttTab, ttTab, ttTab}, 0, 1},
        {{ttTab, ttButton, ttTab}, 0, 0},
        {{ttTab, ttTab, ttMenu}, 1, 1},
        {{ttMenu, ttTab, ttTab}, 2, 2},  // wraps onto the menu tab: refused
    };
    for (const Case& c : cases) {
        TsPageControl* control = NewControl(c.kinds);
        control->SetActivePage(control->Pages(c.start));
        control->SetFocus();
        display.PumpMessages();
        display.KeyDown(VK_CONTROL);
        display.PressKey(VK_TAB);
        display.KeyUp(VK_CONTROL);
        display.PumpMessages();
        EXPECT_EQ(control->ActivePageIndex(), c.expected) << "from " << c.start;
        delete control;
    }
}

// The mouse moves onto tab 1, onto tab 2 and onto tab 2 again, then away from the tabs. Only real
// changes raise events, each in enter and leave pairs, and the button tab is tracked too.
TEST_F(SkinnedPageControl, HotTrackingTellsWhichTabTheMouseEntersAndLeaves) {
    TsPageControl* control = NewControl({ttTab, ttTab, ttButton});
    std::vector<std::string> events;
    control->OnTabMouseEnter = [&](TComponent*, int tab) { events.push_back("enter " + std::to_string(tab)); };
    control->OnTabMouseLeave = [&](TComponent*, int tab) { events.push_back("leave " + std::to_string(tab)); };
    for (int page : {1, 2, 2}) {
        POINT p = TabCentre(*control, page);
        display.MoveMouse(p.x, p.y);
        display.PumpMessages();
    }
    EXPECT_EQ(control->HotTab(), 2);
    POINT away = At(control, 200, 150);
    display.MoveMouse(away.x, away.y);
    display.PumpMessages();
    EXPECT_EQ(control->HotTab(), -1);
    EXPECT_EQ(events, (std::vector<std::string>{"enter 1", "leave 1", "enter 2", "leave 2"}));
    delete control;
}

// For each tab position it prints the control and probes the middle of the page area, a normal
// tab's corner, the active tab's grown corner and the button tab near the top of its middle. The
// top side uses PAGECONTROL; the other three sides give the kPageBottomFace grey.
TEST_F(SkinnedPageControl, TabsAndPageAreaArePaintedFromTheirSectionsOnEverySide) {
    struct Case {
        TTabPosition position;
        std::uint32_t pageFace;
    };
    for (const Case& c : {Case{tpTop, kPageFace}, Case{tpBottom, kPageBottomFace}, Case{tpLeft, kPageBottomFace},
                          Case{tpRight, kPageBottomFace}}) {
        TsPageControl* control = NewControl({ttTab, ttTab, ttButton});
        control->SkinData().SetSkinSection("PAGECONTROL");
        control->SetTabPosition(c.position);
        control->SetActivePage(control->Pages(1));
        display.PumpMessages();
        auto picture = Printed(*control);
        RECT page = control->PageAreaRect();
        const int midX = (page.left + page.right) / 2, midY = (page.top + page.bottom) / 2;
        EXPECT_EQ(PixelAt(*picture, midX, midY) & 0xFFFFFF, c.pageFace) << static_cast<int>(c.position);
        RECT normal = control->TabRectEx(0, false);
        EXPECT_EQ(PixelAt(*picture, normal.left + 2, normal.top + 2) & 0xFFFFFF, kTabFace)
            << "normal tab, side " << static_cast<int>(c.position);
        RECT active = control->TabRectEx(1, true);
        EXPECT_EQ(PixelAt(*picture, active.left + 2, active.top + 2) & 0xFFFFFF, kTabHotFace)
            << "the active tab in the active state, grown, side " << static_cast<int>(c.position);
        RECT button = control->TabRectEx(2, false);
        EXPECT_EQ(PixelAt(*picture, (button.left + button.right) / 2, button.top + 3) & 0xFFFFFF, kButtonTabFace)
            << "button tab, side " << static_cast<int>(c.position);
        delete control;
    }
}

// A page change the program makes shows on the tab strip at once, as a full repaint draws it.
TEST_F(SkinnedPageControl, APageChangeRedrawsTheTabStripAtOnce) {
    // The page-change effect is turned off so that SetActivePage draws directly, with no
    // cross-fade in between.
    manager.AnimEffects.PageChange.Active = false;
    TsPageControl* control = NewControl({ttTab, ttTab, ttTab});
    control->SkinData().SetSkinSection("PAGECONTROL");
    display.PumpMessages();
    control->SetActivePage(control->Pages(2));
    auto shown = test::ScreenImage(*form, *control);
    const RECT active = control->TabRectEx(2, true);
    EXPECT_EQ(PixelAt(*shown, active.left + 2, active.top + 2) & 0xFFFFFF, kTabHotFace);
    RECT strip = control->TabStripRect();
    // The strip rectangle is grown by 2 rows so the compared area takes in the part of the active
    // tab below the strip.
    strip.bottom += 2;  // the active tab reaches into the page area
    auto printed = Printed(*control);
    int differing = 0;
    for (int y = strip.top; y < strip.bottom; ++y)
        for (int x = strip.left; x < strip.right; ++x)
            differing += (PixelAt(*shown, x, y) & 0xFFFFFF) != (PixelAt(*printed, x, y) & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
    delete control;
}

// A disabled tab is its enabled picture mixed once with what lies under it: its caption keeps
// 40 % of its contrast to the face. It used to be dimmed in the text as well, and kept 16 %.
TEST_F(SkinnedPageControl, ADisabledTabsCaptionIsDimmedOnce) {
    // Compares the contrast between a menu tab's caption and its face, enabled and disabled, using
    // the low byte of the pixels. Because the skin is all greys, one byte stands for the whole
    // colour.
    TsPageControl* control = NewControl({ttMenu, ttTab});
    control->Page(0)->SetCaption("Menu");
    display.PumpMessages();
    const RECT tab = control->TabRectEx(0, false);
    const auto enabled = Printed(*control);
    // The caption's brightest pixel (white on the grey face) and a pixel of the face.
    POINT glyph = {tab.left, tab.top};
    for (int y = tab.top; y < tab.bottom; ++y)
        for (int x = tab.left; x < tab.right; ++x)
            if ((PixelAt(*enabled, x, y) & 0xFF) > (PixelAt(*enabled, glyph.x, glyph.y) & 0xFF)) glyph = {x, y};
    const POINT face{tab.left + 3, tab.top + 3};
    const int contrast = static_cast<int>(PixelAt(*enabled, glyph.x, glyph.y) & 0xFF) -
                         static_cast<int>(PixelAt(*enabled, face.x, face.y) & 0xFF);
    ASSERT_GT(contrast, 100) << "the caption shows";

    control->Page(0)->SetEnabled(false);
    display.PumpMessages();
    const auto disabled = Printed(*control);
    const int dimmed = static_cast<int>(PixelAt(*disabled, glyph.x, glyph.y) & 0xFF) -
                       static_cast<int>(PixelAt(*disabled, face.x, face.y) & 0xFF);
    // With an enabled contrast of 200, the disabled one must be 80, give or take 2.
    EXPECT_NEAR(dimmed, contrast * 0.4, 2);
    delete control;
}

// ButtonSkin keeps the section name and leaves a pending update region right after it is set,
// before any messages are handled.
TEST_F(SkinnedPageControl, APagesButtonSkinIsKeptAndRepaintsTheControl) {
    TsPageControl* control = NewControl({ttTab, ttButton});
    display.PumpMessages();
    control->Page(1)->SetButtonSkin("MENUBTN");
    EXPECT_EQ(control->Page(1)->ButtonSkin(), "MENUBTN");
    RECT pending{};
    EXPECT_TRUE(GetUpdateRect(control->Handle(), &pending, false)) << "the control is to be repainted";
    delete control;
}

// The close-button section and the focus rectangle show as soon as they are set on a shown
// control; a close section set then is drawn with its own index, not the skin image's it replaces.
TEST_F(SkinnedPageControl, TabSettingsShowAtOnce) {
    // Close buttons are shown on a control whose skin has no close image; the CLOSEBTN section,
    // ShowFocus and Enabled are then set one after another, and each must leave the control to be
    // repainted.
    TsPageControl* control = NewControl({ttTab, ttTab});
    control->SetShowCloseBtns(true);
    control->SetActivePage(control->Pages(1));
    display.PumpMessages();
    // Inside the 15-pixel button 4 pixels in from the tab's right edge, clear of its red cross.
    const RECT tab = control->TabRectEx(0, false);
    // 4 pixels in from the tab's right edge, back 15 for the button's left side and 2 into it. For
    // a tab whose right edge is 100 that is x 83, at the tab's mid-height.
    const POINT close{tab.right - 4 - 15 + 2, (tab.top + tab.bottom) / 2};
    // Before the section is set, the probe must not already hold the close face, or the later
    // check would prove nothing.
    ASSERT_NE(PixelAt(*Printed(*control), close.x, close.y) & 0xFFFFFF, kCloseFace) << "the skin has no close image";

    control->SetCloseBtnSkin("CLOSEBTN");
    RECT pending{};
    EXPECT_TRUE(GetUpdateRect(control->Handle(), &pending, false)) << "a close section repaints the control";
    display.PumpMessages();
    EXPECT_EQ(PixelAt(*Printed(*control), close.x, close.y) & 0xFFFFFF, kCloseFace) << "the close section";

    control->SetShowFocus(false);
    EXPECT_FALSE(control->ShowFocus());
    EXPECT_TRUE(GetUpdateRect(control->Handle(), &pending, false)) << "ShowFocus repaints the control";
    display.PumpMessages();

    control->SetEnabled(false);
    EXPECT_TRUE(GetUpdateRect(control->Handle(), &pending, false)) << "disabling repaints the control";
    delete control;
}

// A page is drawn whole from its page control's picture at every paint; a resize asks no
// repaint of the class beside that.
TEST_F(SkinnedPageControl, PagesAskNoClassRepaintOnResize) {
    // The first page's window class must have neither CS_HREDRAW nor CS_VREDRAW.
    TsPageControl* control = NewControl({ttTab, ttTab});
    display.PumpMessages();
    const auto style = GetClassLongPtr(control->Pages(0)->Handle(), GCL_STYLE);
    EXPECT_EQ(style & (CS_HREDRAW | CS_VREDRAW), 0u);
    delete control;
}

// The composed screen, where a window that was not repainted still shows its old look.
std::uint32_t OnScreenPixel(TControl& control, POINT p) {
    // Captures the whole screen and reads one pixel at the control's point turned into screen
    // coordinates. GetPixel returns the colour as a COLORREF, whose byte order the greys make
    // irrelevant.
    const POINT at = control.ClientToScreen(p);
    HBITMAP screen = CaptureScreen();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, screen);
    const std::uint32_t pixel = GetPixel(dc, at.x, at.y);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(screen);
    return pixel;
}

TEST_F(SkinnedPageControl, ATabRepaintsWhenItsPageIsDisabledOrEnabled) {
    // The probe is a normal menu tab's face. Its on-screen pixel is compared before disabling,
    // after disabling and after enabling again.
    TsPageControl* control = NewControl({ttMenu, ttTab});
    control->SkinData().SetSkinSection("PAGECONTROL");
    display.PumpMessages();
    const RECT tab = control->TabRectEx(0, false);
    const POINT probe{tab.left + 3, tab.top + 3};
    const std::uint32_t enabled = OnScreenPixel(*control, probe);
    // First the screen must match a fresh print, so that later differences come from the enabled
    // state alone.
    ASSERT_EQ(enabled & 0xFFFFFF, PixelAt(*Printed(*control), probe.x, probe.y) & 0xFFFFFF);

    control->Page(0)->SetEnabled(false);
    display.PumpMessages();
    const std::uint32_t disabled = OnScreenPixel(*control, probe);
    EXPECT_NE(disabled & 0xFFFFFF, enabled & 0xFFFFFF) << "the disabled tab is mixed with the background";
    EXPECT_EQ(disabled & 0xFFFFFF, PixelAt(*Printed(*control), probe.x, probe.y) & 0xFFFFFF)
        << "the screen shows what a fresh paint draws";

    control->Page(0)->SetEnabled(true);
    display.PumpMessages();
    EXPECT_EQ(OnScreenPixel(*control, probe) & 0xFFFFFF, enabled & 0xFFFFFF);
    delete control;
}

// A page changed while the control's painting waits for an update shows once the update ends,
// also when its end asks for no repaint.
TEST_F(SkinnedPageControl, WhatChangedDuringAnUpdateShowsWhenItEnds) {
    // No effect runs, so the active-page change is drawn only by painting, which waits during the
    // update.
    manager.AnimEffects.PageChange.Active = false;
    TsPageControl* control = NewControl({ttTab, ttTab, ttTab});
    control->SkinData().SetSkinSection("PAGECONTROL");
    control->SetActivePage(control->Pages(0));
    display.PumpMessages();
    const RECT tab = control->TabRectEx(2, false);
    const POINT probe{(tab.left + tab.right) / 2, tab.top + 3};
    const std::uint32_t before = OnScreenPixel(*control, probe) & 0xFFFFFF;
    // The page changes and messages are handled while painting waits. EndUpdate(false) asks for no
    // repaint, yet after the next pump the screen must show the new active tab and match a fresh
    // print.
    control->SkinData().BeginUpdate();
    control->SetActivePage(control->Pages(2));
    display.PumpMessages();
    control->SkinData().EndUpdate(false);
    display.PumpMessages();
    const std::uint32_t after = OnScreenPixel(*control, probe) & 0xFFFFFF;
    EXPECT_NE(after, before) << "the newly active tab";
    EXPECT_EQ(after, PixelAt(*Printed(*control), probe.x, probe.y) & 0xFFFFFF) << "what a fresh paint draws";
    delete control;
}

// Eight tabs in a 120-pixel control bring the updown arrows, which the control wraps in an
// adapter. The adapter follows the arrows' window as it goes and comes back, and it goes when the
// control's own skin is removed.
TEST_F(SkinnedPageControl, TheArrowsOfTabsThatDoNotFitAreSkinnedWhileTheyShow) {
    TsPageControl* control = NewControl({ttTab, ttTab, ttTab, ttTab, ttTab, ttTab, ttTab, ttTab});
    control->SetWidth(120);
    display.PumpMessages();
    HWND arrows = FindWindowEx(control->Handle(), nullptr, "msctls_updown32", nullptr);
    ASSERT_NE(arrows, nullptr) << "eight tabs do not fit in 120 pixels";
    ASSERT_NE(control->UpDownAdapter(), nullptr);
    EXPECT_EQ(control->UpDownAdapter()->Handle(), arrows);
    control->SetWidth(400);
    control->Pages(7)->SetTabVisible(false);
    // Page 7 is already hidden, so after this loop only page 0's tab shows and the arrows are no
    // longer needed.
    for (int i = 1; i < 7; ++i) control->Pages(i)->SetTabVisible(false);
    display.PumpMessages();
    EXPECT_EQ(FindWindowEx(control->Handle(), nullptr, "msctls_updown32", nullptr), nullptr);
    EXPECT_EQ(control->UpDownAdapter(), nullptr) << "gone with its window";
    for (int i = 1; i < 8; ++i) control->Pages(i)->SetTabVisible(true);
    control->SetWidth(120);
    display.PumpMessages();
    ASSERT_NE(control->UpDownAdapter(), nullptr);
    control->Perform(SkinCommandMessage, SkinCommandWParam(scSkinRemoved), reinterpret_cast<LPARAM>(&manager));
    EXPECT_EQ(control->UpDownAdapter(), nullptr) << "no skin, no skinned arrows";
    delete control;
}

// The erase draws the face only where the paint leaves it out: for a plain background. A
// see-through one is drawn by the paint, over what lies behind, and the erase leaves it alone.
TEST_F(SkinnedPageControl, TheEraseDrawsOnlyAPlainFace) {
    // Runs once with an opaque page-control section and once with transparency 50. It checks that
    // WM_ERASEBKGND draws the page area only for the opaque one.
    for (int transparency : {0, 50}) {
        // The first section of the loaded tables is changed before the control is made; the ASSERT
        // below confirms that the change reached the control's background kind.
        manager.Tables().Sections[0].Transparency = transparency;
        TsPageControl* control = NewControl({ttTab, ttTab});
        // Recomputes StateFlags from the section, so sfPlainBackground reflects the transparency
        // just set.
        control->SkinData().UpdateBackgroundKind(false);
        const bool plain = (control->SkinData().StateFlags & sfPlainBackground) != 0;
        ASSERT_EQ(plain, transparency == 0);
        auto erased = test::FilledBitmap(control->Width(), control->Height(), 0xFF123456u);
        control->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(erased->Canvas().Handle()), 0);
        const RECT page = control->PageAreaRect();
        // The marker colour still showing at the page area's corner means the erase left that
        // pixel alone.
        const bool drawn = (PixelAt(*erased, page.left + 1, page.top + 1) & 0xFFFFFF) != 0x123456u;
        EXPECT_EQ(drawn, plain) << "transparency " << transparency;
        delete control;
    }
}

// A paint that is due when the mouse comes onto a tab is drawn while the move is handled, before
// the tab under the mouse lights up: the tab's picture is not lost under it, and nothing stays
// unpainted.
TEST_F(SkinnedPageControl, APaintDueWhenTheMouseComesOnATabIsDrawnFirst) {
    // Covers the control with the scribble colour, invalidates it and sends a mouse move over tab
    // 1 in client coordinates. No paint is pumped in between, so whatever shows was drawn while
    // the move was handled.
    TsPageControl* control = NewControl({ttTab, ttTab});
    const RECT page = control->PageAreaRect();
    const RECT tab = control->TabRectEx(1, false);
    Scribble(control->Handle());
    InvalidateRect(control->Handle(), nullptr, 1);
    control->Perform(WM_MOUSEMOVE, 0, MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
    RECT pending{};
    // A pending update region would mean the due paint was still waiting after the move.
    EXPECT_FALSE(GetUpdateRect(control->Handle(), &pending, false)) << "the due paint was drawn";
    auto shown = test::ScreenImage(*form, *control);
    EXPECT_NE(PixelAt(*shown, page.left + 1, page.top + 1) & 0xFFFFFF, kScribble) << "the page area's frame";
    EXPECT_EQ(PixelAt(*shown, tab.left + 3, tab.top + 3) & 0xFFFFFF, kTabHotFace) << "the tab under the mouse";
    delete control;
}

// Arrows that came while the control was read are skinned once it is loaded.
TEST_F(SkinnedPageControl, ArrowsMadeWhileReadAreSkinnedWhenLoaded) {
    // A control being read gets eight pages and its window while loading. The arrows exist but are
    // not adapted until Loaded is called.
    auto* control = Child<TsPageControl>(form, 10, 10, 120, 220);
    control->BeginLoading();
    for (int i = 0; i < 8; ++i) {
        auto* page = new TsTabSheet(form);
        page->SetText("Page " + std::to_string(i));
        page->SetPageControl(control);
    }
    control->HandleNeeded();
    display.PumpMessages();
    HWND arrows = FindWindowEx(control->Handle(), nullptr, "msctls_updown32", nullptr);
    ASSERT_NE(arrows, nullptr) << "eight tabs do not fit in 120 pixels";
    ASSERT_EQ(control->UpDownAdapter(), nullptr) << "nothing is adapted while the control is read";
    // Loaded ends the read, and the arrows made during it get their adapter at once, without
    // another pump.
    static_cast<TComponent*>(control)->Loaded();
    ASSERT_NE(control->UpDownAdapter(), nullptr);
    EXPECT_EQ(control->UpDownAdapter()->Handle(), arrows);
    delete control;
}

// Padding that makes the tabs too wide for the control brings the arrows, skinned, at once.
TEST_F(SkinnedPageControl, TabPaddingLaysTheTabsOutAgain) {
    // Four tabs fit in the fixture's 400-pixel control. A padding of 60 makes them too wide, and
    // the arrows must come with their adapter.
    TsPageControl* control = NewControl({ttTab, ttTab, ttTab, ttTab});
    ASSERT_EQ(control->UpDownAdapter(), nullptr) << "four tabs fit in 400 pixels";
    control->SetTabPadding(60);
    display.PumpMessages();
    HWND arrows = FindWindowEx(control->Handle(), nullptr, "msctls_updown32", nullptr);
    ASSERT_NE(arrows, nullptr);
    ASSERT_NE(control->UpDownAdapter(), nullptr);
    EXPECT_EQ(control->UpDownAdapter()->Handle(), arrows);
    delete control;
}

// A print of the control carries the arrows of tabs that do not fit, as the screen shows them.
TEST_F(SkinnedPageControl, APrintShowsTheArrowsOfTabsThatDoNotFit) {
    // Works out the arrows' place within the control from both window rectangles. It compares that
    // area between a client print and the screen image, and the failure message gives the number
    // of pixels compared.
    TsPageControl* control = NewControl({ttTab, ttTab, ttTab, ttTab, ttTab, ttTab, ttTab, ttTab});
    control->SetWidth(120);
    display.PumpMessages();
    HWND arrows = FindWindowEx(control->Handle(), nullptr, "msctls_updown32", nullptr);
    ASSERT_NE(arrows, nullptr);
    RECT onScreen{}, whole{};
    GetWindowRect(arrows, &onScreen);
    GetWindowRect(control->Handle(), &whole);
    const RECT place{onScreen.left - whole.left, onScreen.top - whole.top, onScreen.right - whole.left,
                     onScreen.bottom - whole.top};
    ASSERT_GT(place.right - place.left, 0);
    auto printed = Printed(*control);
    auto shown = test::ScreenImage(*form, *control);
    int differing = 0;
    for (int y = place.top; y < place.bottom; ++y)
        for (int x = place.left; x < place.right; ++x)
            differing += (PixelAt(*printed, x, y) & 0xFFFFFF) != (PixelAt(*shown, x, y) & 0xFFFFFF);
    EXPECT_EQ(differing, 0) << "of " << (place.right - place.left) * (place.bottom - place.top);
    delete control;
}

// Each change of ActiveIsBold is checked by the shared helper against a picture rebuilt from
// scratch. The rebuild marks the background dirty before repainting, so it cannot reuse the cached
// picture.
TEST_F(SkinnedPageControl, ActiveIsBoldShowsAtOnce) {
    TsPageControl* control = NewControl({ttTab, ttTab});
    display.PumpMessages();
    auto screen = [&] { return test::ScreenImage(*form, *control); };
    auto settle = [&] { display.PumpMessages(); };
    auto rebuilt = [&] {
        control->SkinData().BackgroundDirty = true;
        return test::RepaintedImage(display, *form, *control);
    };
    const std::vector<test::ShownChange> changes = {
        {"bold on", [&] { control->SetActiveIsBold(true); }},
        {"bold off", [&] { control->SetActiveIsBold(false); }},
    };
    test::ExpectShownAtOnce(changes, {true, true}, screen, settle, rebuilt);
    delete control;
}

// Captions that run along the tab: rotated on tabs at the top, and on tabs at either side. The
// caption runs down the middle of its tab: ink in a narrow column, centred across the tab, over
// more rows than it is wide. With or without a skin.
// A tab's image and caption: side by side, the caption keeps its distance from the image when the
// tab becomes active (both move by the pixel the active tab's face moves).
TEST_F(SkinnedPageControl, ATabsCaptionKeepsItsDistanceFromTheImageWhenActive) {
    // A solid 16 by 16 image in a colour the scan looks for, given to both pages.
    TImageList images(&app, 16, 16);
    images.Add(test::FilledBitmap(16, 16, 0xFFE02020u).get(), nullptr);
    TsPageControl* control = NewControl({ttTab, ttTab});
    control->SetImages(&images);
    for (int i = 0; i < 2; ++i) control->Pages(i)->SetImageIndex(0);
    // Makes a page active, repaints and samples the face near tab 0's right edge. It then walks
    // columns left to right: the last column holding the image colour is imageRight, and the first
    // later column, more than one past it, holding anything but the face is where the caption
    // starts.
    auto gap = [&](int activeIndex) {
        control->SetActivePage(control->Pages(activeIndex));
        display.PumpMessages();
        auto picture = test::RepaintedImage(display, *form, *control);
        RECT tab = control->TabRectEx(0, activeIndex == 0);
        const std::uint32_t face = PixelAt(*picture, tab.right - 3, tab.top + 4) & 0xFFFFFF;
        int imageRight = -1, captionLeft = -1;
        // The outer loop stops once the caption is found; the inner break leaves the column at its
        // first non-face pixel.
        for (int x = tab.left; x < tab.right && captionLeft < 0; ++x)
            for (int y = tab.top + 2; y < tab.bottom - 2; ++y) {
                const std::uint32_t p = PixelAt(*picture, x, y) & 0xFFFFFF;
                if (p == 0xE02020u) imageRight = x;
                else if (imageRight >= 0 && x > imageRight + 1 && p != face) {
                    captionLeft = x;
                    break;
                }
            }
        EXPECT_GE(imageRight, 0) << "the image shows";
        // With the image ending at column 25 and the caption starting at 30, the gap is 5.
        return captionLeft - imageRight;
    };
    // Tab 0 at rest, then active: the gap must be more than 2 and the same in both.
    const int resting = gap(1);
    EXPECT_GT(resting, 2);
    EXPECT_EQ(gap(0), resting) << "active";
    delete control;
}

// Tabs at the top with rotated captions, and tabs at either side, each with and without a skin.
// The check takes the box of all non-face pixels in tab 0 and requires it to be tall, narrow and
// centred.
TEST_F(SkinnedPageControl, RotatedCaptionsRunDownTheMiddleOfTheirTabs) {
    struct Case {
        TTabPosition position;
        bool rotate;
        bool skinned;
    };
    const Case cases[] = {{tpTop, true, true},  {tpLeft, false, true},  {tpRight, false, true},
                          {tpTop, true, false}, {tpLeft, false, false}, {tpRight, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.position)) + (c.skinned ? " skinned" : " plain"));
        // Turns the skin on or off for this case; it is turned back on after the loop.
        manager.SetActive(c.skinned);
        TsPageControl* control = NewControl({ttTab, ttTab});
        control->SetTabPosition(c.position);
        control->SetRotateCaptions(c.rotate);
        control->SetActivePage(control->Pages(1));
        display.PumpMessages();
        RECT tab = control->TabRectEx(0, false);
        if (c.rotate) {
            // Rotated captions make a top tab at least 140 pixels tall.
            EXPECT_GE(tab.bottom - tab.top, 140);
        }
        auto picture = test::RepaintedImage(display, *form, *control);
        SavePng(picture->Handle(),
                test::PicturePath("rotated_captions_" + std::to_string(static_cast<int>(c.position)) +
                                  (c.skinned ? "_skinned" : "_plain") + ".png"));
        // The tab's face: the colour most of its edge column holds.
        const std::uint32_t face = PixelAt(*picture, tab.left + 3, tab.top + 3) & 0xFFFFFF;
        // Starts with an inverted box, so that any ink pixel shrinks it into a real one; if no ink
        // is found, left stays above right and the ASSERT fails.
        int left = tab.right, right = tab.left, top = tab.bottom, bottom = tab.top;
        for (int y = tab.top + 3; y < tab.bottom - 3; ++y)
            for (int x = tab.left + 3; x < tab.right - 3; ++x)
                if ((PixelAt(*picture, x, y) & 0xFFFFFF) != face) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_LT(left, right) << "the caption is drawn";
        // Taller than twice its width: a column of ink 10 pixels wide must span more than 20 rows.
        EXPECT_GT(bottom - top, 2 * (right - left));
        // The ink's centre must lie within 4 pixels of the tab's centre across the tab.
        EXPECT_NEAR((left + right) / 2.0, (tab.left + tab.right) / 2.0, 4.0) << "centred across the tab";
        delete control;
    }
    manager.SetActive(true);
}

// For short, one-letter and long captions, lays out the menu tab as it is painted and checks that
// the arrow has width, misses the caption's rectangle and stays inside the tab.
TEST_F(SkinnedPageControl, AMenuTabHasRoomForItsArrowBesideItsCaption) {
    for (const char* caption : {"Menu", "M", "A much longer menu caption"}) {
        TsPageControl* control = NewControl({ttMenu, ttTab});
        control->Pages(0)->SetText(caption);
        display.PumpMessages();
        EXPECT_EQ(control->Pages(0)->Caption(), caption) << "the caption stays as it was given";
        // The menu tab as it is painted: its rectangle shrunk by 3 along the strip, 1 across.
        const RECT tab = control->TabRectEx(0, false);
        // A 1 by 1 bitmap only lends a canvas with the control's font for LayoutTab to measure
        // with.
        auto bitmap = NewPf32Bitmap(1, 1);
        bitmap->Canvas().Font().Assign(control->Font());
        // The rectangle is in the tab's own coordinates, 3 pixels shorter at each end along the
        // strip and 1 at each side across it, as the menu tab is painted.
        const TsTabLayout layout = control->LayoutTab(bitmap->Canvas(), *control->Page(0), true, 0,
                                                      RECT{0, 0, tab.right - tab.left - 6, tab.bottom - tab.top - 2});
        ASSERT_LT(layout.Arrow.left, layout.Arrow.right) << caption;
        RECT overlap{};
        EXPECT_FALSE(IntersectRect(&overlap, &layout.Text, &layout.Arrow))
            << caption << ": the arrow covers the caption";
        EXPECT_LE(layout.Arrow.right, tab.right - tab.left - 6) << caption << ": the arrow inside the tab";
        delete control;
    }
}

// With the page-change effect on, a page the program chooses shows at once, its tab lit.
TEST_F(SkinnedPageControl, WithThePageChangeEffectOnAProgramsChangeShowsItsTab) {
    // A 100-millisecond fade is on, and page 1 has its own section so that its face differs from
    // page 0's.
    manager.AnimEffects.PageChange = TacFormAnimation{true, 100, atFading};
    TsPageControl* control = NewControl({ttTab, ttTab});
    control->Page(1)->SkinData().SkinSection = "OWNPAGE";
    display.PumpMessages();
    control->SetActivePage(control->Pages(1));
    display.PumpMessages();
    auto shown = test::ScreenImage(*form, *control);
    const RECT tab = control->TabRectEx(1, true), old = control->TabRectEx(0, false);
    // The newly active tab must differ from the tab it replaced, so it shows lit at once.
    const std::uint32_t lit = PixelAt(*shown, tab.left + 4, tab.top + 4) & 0xFFFFFF;
    EXPECT_NE(lit, PixelAt(*shown, old.left + 4, old.top + 4) & 0xFFFFFF) << "the new page's tab";
    RECT area = control->PageAreaRect();
    EXPECT_EQ(PixelAt(*shown, (area.left + area.right) / 2, (area.top + area.bottom) / 2) & 0xFFFFFF, kOwnPageFace);
    // The effect is switched off again so the next test does not inherit it.
    manager.AnimEffects.PageChange.Active = false;
    delete control;
}

// Each case clicks tab 1 and records every frame shown during the click. With the effect on and
// the change allowed, it checks the number of frames, the time spent and each frame's mix of the
// two faces; otherwise no frame may be drawn.
TEST_F(SkinnedPageControl, APageChangeCrossFadesOnTheClockFromTheOldPageToTheNew) {
    struct Case {
        const char* what;
        bool effectActive;
        int time;
        bool refused;
        int expectedPage;
        std::uint32_t expectedFace;
    };
    const Case cases[] = {
        {"a tenth of a second", true, 100, false, 1, kOwnPageFace},
        {"time 0 shows the new page at once", true, 0, false, 1, kOwnPageFace},
        {"effect off", false, 100, false, 1, kOwnPageFace},
        {"a refused change", true, 100, true, 0, kPageFace},
    };
    for (const Case& c : cases) {
        // The effect is set before the control is made; the fixture's manager is reset after the
        // loop.
        manager.AnimEffects.PageChange = TacFormAnimation{c.effectActive, c.time, atFading};
        TsPageControl* control = NewControl({ttTab, ttTab});
        control->Page(1)->SkinData().SkinSection = "OWNPAGE";
        // Only the last case refuses the change, so that case expects page 0 and its face
        // afterwards.
        control->OnPageChanging = [&](TObject*, TsTabSheet*, bool& allow) { allow = !c.refused; };
        display.PumpMessages();
        RECT area = control->PageAreaRect();
        const POINT probe{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
        auto faceNow = [&] { return PixelAt(*test::ScreenImage(*form, *control), probe.x, probe.y) & 0xFFFFFF; };
        ASSERT_EQ(faceNow(), kPageFace) << c.what;
        // The control count is taken before the click, so a cover added to the form for the fade
        // must be gone afterwards.
        const int childrenBefore = form->ControlCount();

        std::vector<std::uint32_t> frames;
        std::vector<std::unique_ptr<TBitmap>> strip;
        {
            // For each frame the watcher reports on the display's clock, it keeps the screen image
            // and the probe pixel in the page area's middle.
            test::WatchingFrames recording(display.Clock(), [&] {
                strip.push_back(test::ScreenImage(*form, *control));
                frames.push_back(PixelAt(*strip.back(), probe.x, probe.y) & 0xFFFFFF);
            });
            const POINT tab = TabCentre(*control, 1);
            display.AdvanceTime(1000);
            display.MoveMouse(tab.x, tab.y);
            display.PumpMessages();
            // The tick count is read around the press alone, because the fade runs while the press
            // is handled.
            const std::uint64_t start = GetTickCount64();
            display.MouseDown();
            display.PumpMessages();
            const std::uint64_t elapsed = GetTickCount64() - start;
            display.MouseUp();
            display.PumpMessages();

            // The frames in between are the old page's face mixed into the new one's by the
            // weights of a change of that time; the last weight is shown without a sleep after it.
            const bool animated = c.effectActive && !c.refused && c.time >= 12;
            std::vector<int> weights = animated ? ControlChangeWeights(c.time) : std::vector<int>{};
            // The last weight is shown without a sleep after it and is not one of the recorded
            // frames, so it is dropped before counting.
            if (!weights.empty()) weights.pop_back();
            ASSERT_EQ(frames.size(), weights.size()) << c.what;
            EXPECT_EQ(elapsed, 12u * weights.size()) << c.what;
            for (std::size_t i = 0; i < frames.size(); ++i) {
                const int oldGrey = kPageFace & 0xFF, newGrey = kOwnPageFace & 0xFF;
                // A weight of 256 gives the old grey and 0 the new one. With the old 48, the new
                // 208 and a weight of 128, ((48 - 208) * 128 + 208 * 256) >> 8 gives 128.
                const int grey = ((oldGrey - newGrey) * weights[i] + newGrey * 256) >> 8;
                // Multiplying by 0x010101 copies the grey into all three colour bytes.
                EXPECT_EQ(frames[i], static_cast<std::uint32_t>(grey * 0x010101)) << c.what << ", frame " << i;
            }
        }
        EXPECT_EQ(control->ActivePageIndex(), c.expectedPage) << c.what;
        EXPECT_EQ(faceNow(), c.expectedFace) << c.what;
        EXPECT_EQ(form->ControlCount(), childrenBefore) << c.what << ": the cover is gone";

        // For the 100-millisecond fade, puts the recorded frames and the final picture side by
        // side on a white sheet, 4 pixels apart. Their pixels are forced opaque, and the sheet is
        // saved for people to look at.
        if (c.time == 100 && !strip.empty()) {
            strip.push_back(test::ScreenImage(*form, *control));
            const int w = control->Width(), h = control->Height();
            auto sheet = test::FilledBitmap((w + 4) * static_cast<int>(strip.size()) + 4, h + 8, 0xFFFFFFFFu);
            for (std::size_t i = 0; i < strip.size(); ++i)
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        PixelAt(*sheet, 4 + static_cast<int>(i) * (w + 4) + x, 4 + y) =
                            PixelAt(*strip[i], x, y) | 0xFF000000u;
            std::filesystem::create_directories("build/test-output/skinned_controls/");
            EXPECT_TRUE(
                SavePng(sheet->Handle(), parch::test::PicturePath("test-output/skinned_controls/page_change.png")));
        }
        delete control;
    }
    manager.AnimEffects.PageChange = TacFormAnimation{};
}

// Runs once with an OnDrawTab handler that marks each tab with a red square and once without one.
// Either way each tab must keep its skinned face and show no caption of the control's own.
TEST_F(SkinnedPageControl, OwnerDrawnTabsKeepTheSkinnedFaceUnderTheUsersDrawing) {
    for (bool handler : {true, false}) {
        TsPageControl* control = NewControl({ttTab, ttTab, ttTab});
        control->SetOwnerDraw(true);
        struct Call {
            int tab;
            RECT rect;
            bool active;
        };
        std::vector<Call> calls;
        if (handler)
            control->OnDrawTab = [&](TObject* sender, int tab, const RECT& r, bool active) {
                EXPECT_EQ(sender, control);
                calls.push_back(Call{tab, r, active});
                TCanvas& canvas = control->Canvas();
                canvas.Brush().SetStyle(bsSolid);
                canvas.Brush().SetColor(clRed);
                canvas.FillRect(RECT{r.left + 3, r.top + 3, r.left + 9, r.top + 9});
            };
        control->SetActivePage(control->Pages(1));
        display.PumpMessages();
        // The calls from painting before the print are forgotten, so only the print's calls are
        // checked.
        calls.clear();
        auto picture = Printed(*control);
        // After the print the canvas must no longer hold a handle, so the DC lent for drawing the
        // tabs was given back.
        EXPECT_FALSE(control->Canvas().HandleAllocated()) << "the canvas gives the tab's DC back";
        if (handler) {
            // One call per tab, the active tab last, each given the tab's rectangle (grown for the
            // active one) and its active state.
            ASSERT_EQ(calls.size(), 3u);
            // The active tab is drawn last, over its neighbours.
            EXPECT_EQ(calls.back().tab, 1);
            for (const Call& call : calls) {
                const RECT expected = control->TabRectEx(call.tab, call.tab == 1);
                EXPECT_TRUE(EqualRect(&call.rect, &expected)) << call.tab;
                EXPECT_EQ(call.active, call.tab == 1) << call.tab;
            }
        }
        // (5, 5) lies inside the red square, so it is red with a handler and the face without one.
        // Columns from 10 in to 4 short of the right edge must hold the face alone.
        for (int tab = 0; tab < 3; ++tab) {
            const RECT r = control->TabRectEx(tab, tab == 1);
            const std::uint32_t face = tab == 1 ? kTabHotFace : kTabFace;
            const std::uint32_t mark = PixelAt(*picture, r.left + 5, r.top + 5) & 0xFFFFFF;
            EXPECT_EQ(mark, handler ? 0xFF0000u : face) << "tab " << tab << ", handler " << handler;
            // The skinned face and nothing of the control's own caption.
            int others = 0;
            for (int y = r.top + 2; y < r.bottom - 2; ++y)
                for (int x = r.left + 10; x < r.right - 4; ++x) others += (PixelAt(*picture, x, y) & 0xFFFFFF) != face;
            EXPECT_EQ(others, 0) << "tab " << tab << ", handler " << handler;
        }
        delete control;
    }
}

// A frame paint of the focused control draws the page area's frame around the active page from
// the skin; the tab strip and the active tab are left to their own painting. Nothing is drawn
// while skin painting is suspended, nor for a plain background the background erase draws.
TEST_F(SkinnedPageControl, AFramePaintDrawsOnlyTheFrameAroundTheActivePage) {
    // The probes sit just outside the active page on three sides, on the active tab and on the tab
    // strip. They check what WM_NCPAINT alone draws when the control is unfocused, while painting
    // is suspended, and when it is focused.
    TsPageControl* control = NewControl({ttTab, ttTab});
    control->SkinData().SetSkinSection("PAGECONTROL");
    display.PumpMessages();
    const RECT page = control->ActivePage()->BoundsRect();
    const RECT tab = control->TabRectEx(0, true);
    const RECT strip = control->TabStripRect();
    const int midY = (page.top + page.bottom) / 2;
    // Covers the window with the scribble colour and sends only WM_NCPAINT, so any pixel that
    // changes was drawn by the frame paint.
    auto shownAfterFramePaint = [&] {
        Scribble(control->Handle());
        SendMessage(control->Handle(), WM_NCPAINT, 0, 0);
        return test::ScreenImage(*form, *control);
    };
    // Precondition: unfocused with a plain background, the control needs no skin painting, so its
    // frame paint draws nothing.
    ASSERT_FALSE(control->SkinData().NeedsSkinPainting()) << "a plain background, not focused";
    EXPECT_EQ(PixelAt(*shownAfterFramePaint(), page.left - 1, midY) & 0xFFFFFF, kScribble) << "not focused";
    control->SetFocus();
    display.PumpMessages();
    {
        // The suspension lasts only for this block, so the frame paint after it runs normally.
        TsSkinPaintingSuspension suspended;
        auto shown = shownAfterFramePaint();
        EXPECT_EQ(PixelAt(*shown, page.left - 1, midY) & 0xFFFFFF, kScribble) << "suspended";
    }
    auto shown = shownAfterFramePaint();
    EXPECT_EQ(PixelAt(*shown, page.left - 1, midY) & 0xFFFFFF, kPageFace) << "frame left of the page";
    EXPECT_EQ(PixelAt(*shown, page.right, midY) & 0xFFFFFF, kPageFace) << "frame right of the page";
    EXPECT_EQ(PixelAt(*shown, (page.left + page.right) / 2, page.bottom) & 0xFFFFFF, kPageFace) << "frame below";
    EXPECT_EQ(PixelAt(*shown, (tab.left + tab.right) / 2, tab.bottom - 1) & 0xFFFFFF, kScribble) << "the active tab";
    EXPECT_EQ(PixelAt(*shown, strip.right - 2, strip.top + 2) & 0xFFFFFF, kScribble) << "the tab strip";
    delete control;
}

// A page's BorderWidth margin shows the page control's background like the rest of the page,
// not the page's own colour; it is left alone while skin painting is suspended.
TEST_F(SkinnedPageControl, APagesMarginShowsThePageControlsBackground) {
    // A red page with an 8-pixel border. Probes at its corners, 4 pixels into the margin and 20
    // pixels in must all show the page control's face, not red.
    TsPageControl* control = NewControl({ttTab});
    control->SkinData().SetSkinSection("PAGECONTROL");
    TTabSheet* sheet = control->Pages(0);
    sheet->SetColor(clRed);
    sheet->SetBorderWidth(8);
    display.PumpMessages();
    auto shown = test::RepaintedImage(display, *form, *control);
    const RECT page = sheet->BoundsRect();
    for (POINT p : {POINT{page.left + 1, page.top + 1}, POINT{page.right - 2, page.bottom - 2},
                    POINT{page.left + 4, (page.top + page.bottom) / 2}, POINT{page.left + 20, page.top + 20}})
        EXPECT_EQ(PixelAt(*shown, p.x, p.y) & 0xFFFFFF, kPageFace) << p.x << "," << p.y;
    std::filesystem::create_directories("build/test-output/skinned_controls/");
    EXPECT_TRUE(SavePng(shown->Handle(), parch::test::PicturePath("test-output/skinned_controls/page_margin.png")));
    {
        // While skin painting is suspended, a frame paint of the page itself leaves its margin
        // scribbled.
        TsSkinPaintingSuspension suspended;
        Scribble(sheet->Handle());
        SendMessage(sheet->Handle(), WM_NCPAINT, 0, 0);
        auto still = test::ScreenImage(*form, *control);
        EXPECT_EQ(PixelAt(*still, page.left + 1, page.top + 1) & 0xFFFFFF, kScribble);
    }
    // A paint of the page control alone draws the margin of its active page too.
    Scribble(sheet->Handle());
    // Only the page control is invalidated; the scribbled margin of its page must still be painted
    // over.
    InvalidateRect(control->Handle(), nullptr, 1);
    display.PumpMessages();
    auto repainted = test::ScreenImage(*form, *control);
    EXPECT_EQ(PixelAt(*repainted, page.left + 1, page.top + 1) & 0xFFFFFF, kPageFace);
    delete control;
}

// A windowed control that counts as skinned and keeps the skin commands it is told.
class CommandRecorder : public TWinControl {
public:
    using TWinControl::TWinControl;
    // The skin commands received, in order, with scIsSkinned left out.
    std::vector<int> Told;

protected:
    // Answers scIsSkinned with 1 and stops there, so the window counts as skinned. Every other
    // skin command is recorded first and then passed to the base class.
    void WndProc(TMessage& message) override {
        if (message.Msg == SkinCommandMessage) {
            const int command = SkinCommandOf(message.WParam);
            if (command == scIsSkinned) {
                message.Result = 1;
                return;
            }
            Told.push_back(command);
        }
        TWinControl::WndProc(message);
    }
};

// A skin loaded, removed or refreshed reaches the controls on every page, the hidden ones too.
TEST_F(SkinnedPageControl, SkinChangesReachTheControlsOnThePages) {
    // One recorder on each page; each of the three commands sent to the control must reach every
    // recorder exactly once.
    TsPageControl* control = NewControl({ttTab, ttTab});
    std::vector<CommandRecorder*> recorders;
    for (int i = 0; i < control->PageCount(); ++i) {
        recorders.push_back(new CommandRecorder(form));
        recorders.back()->SetParent(control->Pages(i));
        recorders.back()->SetBounds(4, 4, 40, 20);
    }
    control->HandleNeeded();
    for (int command : {scSkinLoaded, scSkinRemoved, scRefreshFromSkin}) {
        for (CommandRecorder* recorder : recorders) recorder->Told.clear();
        SendMessage(control->Handle(), SkinCommandMessage, SkinCommandWParam(command),
                    reinterpret_cast<LPARAM>(&manager));
        for (std::size_t i = 0; i < recorders.size(); ++i)
            EXPECT_EQ(std::count(recorders[i]->Told.begin(), recorders[i]->Told.end(), command), 1)
                << "command " << command << ", page " << i;
    }
    delete control;
}

// A page made active while its tab is hidden gets no tab change to draw it: the controls on it
// are told to paint (not while the page control's own painting waits).
TEST_F(SkinnedPageControl, APageWithAHiddenTabTellsItsControlsToPaintWhenMadeActive) {
    // Page 2's tab is hidden. When page 2 is made active, its recorder must get one
    // scResumePainting, unless the control's painting was waiting at that moment. Pages with shown
    // tabs must never get one.
    TsPageControl* control = NewControl({ttTab, ttTab, ttTab});
    std::vector<CommandRecorder*> recorders;
    for (int i = 0; i < control->PageCount(); ++i) {
        recorders.push_back(new CommandRecorder(form));
        recorders.back()->SetParent(control->Pages(i));
        recorders.back()->SetBounds(4, 4, 40, 20);
    }
    control->Pages(2)->SetTabVisible(false);
    display.PumpMessages();
    // Counts the scResumePainting commands recorded on one page's control.
    auto resumed = [&](int page) {
        const std::vector<int>& told = recorders[static_cast<std::size_t>(page)]->Told;
        return std::count(told.begin(), told.end(), scResumePainting);
    };
    auto forget = [&] {
        for (CommandRecorder* recorder : recorders) recorder->Told.clear();
    };
    const struct {
        const char* how;
        bool suspended;
        std::function<void()> makeActive;
        int resumedOnHiddenPage;
    } cases[] = {
        {"SelectPage", false, [&] { control->SelectPage(2); }, 1},
        {"SetActivePage", false, [&] { control->SetActivePage(control->Pages(2)); }, 1},
        {"SetActivePage while painting waits", true, [&] { control->SetActivePage(control->Pages(2)); }, 0},
    };
    for (const auto& c : cases) {
        // Each case starts from page 0, with messages handled and nothing recorded.
        control->SelectPage(0);
        display.PumpMessages();
        forget();
        // In the waiting case, SetUpdating holds the control's painting only while the page is
        // made active, and is cleared right after.
        control->SkinData().SetUpdating(c.suspended);
        c.makeActive();
        control->SkinData().SetUpdating(false);
        EXPECT_EQ(resumed(2), c.resumedOnHiddenPage) << c.how;
        EXPECT_EQ(resumed(0) + resumed(1), 0) << c.how << ": pages with a tab are drawn by the tab change";
    }
    forget();
    // Making page 1 active, whose tab is shown, must send no scResumePainting to its control.
    control->SelectPage(1);
    EXPECT_EQ(resumed(1), 0) << "a page with a shown tab";
    delete control;
}

// A half see-through tab mixes with what lies behind the control, the active tab as the others:
// mixed with the control's own picture under it, it took the colour of the tab drawn there
// before and showed that tab's caption through its own.
TEST_F(SkinnedPageControl, SeeThroughTabsShowWhatLiesBehindTheControl) {
    // A grey page control and red tabs that are half see-through in every state, on a green form.
    // If every tab mixes with the same form behind it, all three tabs show the same colour.
    std::vector<TsGeneralData> sections = {test::MakeSection("PAGECONTROL", 0x808080, 0),
                                           test::MakeSection("GLOBALINFO", 0, 0)};
    TsGeneralData tab = test::MakeSection("TABTOP", 0xFF0000, 50);
    tab.StateCount = 3;
    for (auto& state : tab.StateProps) {
        state.Color = 0xFF0000;
        state.Transparency = 50;
    }
    sections.push_back(tab);
    test::LoadSections(manager, sections);
    form->SetColor(static_cast<TColor>(0x00FF00));
    TsPageControl* control = NewControl({ttTab, ttTab, ttTab});
    control->SetActivePage(control->Pages(1));
    display.PumpMessages();
    // The form and all its children are redrawn at once, so the tabs mix with a freshly painted
    // form.
    RedrawWindow(form->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();
    auto picture = test::WholeWindowImage(*form, *control);
    // Samples each tab at (3, 4) inside its rectangle, using the grown rectangle for the active
    // tab.
    auto pixel = [&](int page) {
        RECT r = control->TabRectEx(page, page == 1);
        return test::PixelAt(*picture, r.left + 3, r.top + 4) & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(1), pixel(0)) << "the active tab";
    EXPECT_EQ(pixel(2), pixel(0));
    delete control;
}

// What a page answers for its page control.
TEST_F(SkinnedPageControl, APageAnswersForItsPageControl) {
    // Asks a plain page, a page with its own section and the control the same skin questions, and
    // compares the answers.
    TsPageControl* control = NewControl({ttTab, ttTab});
    control->SkinData().SetSkinSection("PAGECONTROL");
    control->Page(1)->SkinData().SkinSection = "OWNPAGE";
    display.PumpMessages();
    auto ask = [](TWinControl* window, int command, LPARAM lParam = 0) {
        return SendMessage(window->Handle(), SkinCommandMessage, SkinCommandWParam(command), lParam);
    };
    TsTabSheet* plain = control->Page(0);
    TsTabSheet* own = control->Page(1);

    // While the control is updating, both the page and the control answer scMustPaintingWait with
    // 1; after that, a dirty background alone gives 0.
    control->SkinData().SetUpdating(true);
    EXPECT_EQ(ask(plain, scMustPaintingWait), 1) << "the page waits while its page control updates";
    EXPECT_EQ(ask(control, scMustPaintingWait), 1);
    control->SkinData().SetUpdating(false);
    control->SkinData().BackgroundDirty = true;
    EXPECT_EQ(ask(plain, scMustPaintingWait), 0);
    EXPECT_EQ(ask(control, scMustPaintingWait), 0) << "a dirty cache is no reason to wait";

    // The plain page reports the control's background colour, which is the PAGECONTROL face.
    EXPECT_EQ(ask(plain, scGetBackgroundColor), ask(control, scGetBackgroundColor));
    EXPECT_EQ(static_cast<std::uint32_t>(ask(plain, scGetBackgroundColor)), kPageFace);

    // The plain page reports the control's section index, the own page reports the index of
    // OWNPAGE, and a section the skin lacks falls back to the control's index.
    TacSectionInfo info;
    ask(plain, scGetSection, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.Index, control->SkinData().SectionIndex);
    ask(own, scGetSection, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.Index, GetSectionIndex(&manager, "OWNPAGE"));
    own->SkinData().SkinSection = "NOSUCHSECTION";
    ask(own, scGetSection, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.Index, control->SkinData().SectionIndex) << "a section the skin lacks falls back";

    EXPECT_EQ(ask(plain, scDependsOnParentBackground), 0) << "a plain page-control section";
    // The page's background kind is the control's StateFlags.
    EXPECT_EQ(ask(plain, scBackgroundKind), control->SkinData().StateFlags);
    delete control;
}

// A tab's hint is its page's, shown beside the cursor; off the tabs the hint stays the control's.
TEST_F(SkinnedPageControl, ATabsHintIsItsPages) {
    // Sends CM_HINTSHOW for a point on a tab and for a point low in the page area, and checks the
    // hint text, the answer and, on the tab, where the hint is placed.
    TsPageControl* control = NewControl({ttTab, ttTab});
    control->Pages(1)->SetHint("The second page");
    control->SetHint("The control");
    const RECT tab = control->TabRectEx(1, false);
    struct Case {
        POINT at;
        std::string expected;
        LRESULT answer;
    };
    const Case cases[] = {
        {POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2}, "The second page", 0},
        {POINT{control->Width() / 2, control->Height() - 10}, "The control", 0},
    };
    for (const Case& c : cases) {
        THintInfo info;
        info.CursorPos = c.at;
        // The hint starts as the control's, so the second case shows that a point off the tabs
        // leaves it as it was.
        info.HintStr = "The control";
        EXPECT_EQ(control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), c.answer);
        EXPECT_EQ(info.HintStr, c.expected);
        if (c.expected == "The second page") {
            // The cursor point in screen coordinates; the hint must be placed right of it and
            // below it.
            const POINT screen = control->ClientToScreen(c.at);
            EXPECT_GT(info.HintPos.x, screen.x);
            EXPECT_GT(info.HintPos.y, screen.y);
        }
    }
    delete control;
}

}  // namespace
}  // namespace parch
