// The skinned page control: which pages may become active, clicks on the three kinds of tabs,
// close buttons pressed and released, keys, hot tracking, and the look of the tabs and the page
// area on every side.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/Input.h"
#include "platform/win/PopupMenus.h"
#include "platform/win/WindowTree.h"
#include "skin/controls/sPageControl.h"
#include "tests/framework/FormFixture.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

using test::PixelAt;

// Greys, so that the byte order of the skin's colours and of pixels agree.
constexpr std::uint32_t kPageFace = 0x303030;
constexpr std::uint32_t kPageBottomFace = 0x383838;
constexpr std::uint32_t kTabFace = 0x505050;
constexpr std::uint32_t kTabHotFace = 0x909090;
constexpr std::uint32_t kButtonTabFace = 0x606060;
constexpr std::uint32_t kCloseFace = 0xC0C0C0;
constexpr UINT kEndTabMenu = WM_APP + 17;

TsGeneralData StatedSection(const std::string& name, std::uint32_t normal, std::uint32_t hot) {
    TsGeneralData section = test::MakeSection(name, normal, 0);
    section.StateCount = 3;
    section.HotColor = hot;
    section.StateProps[1].Color = hot;
    section.FontColor = 0xFFFFFF;
    section.HotFontColor = 0x000000;
    return section;
}

// A page control that ends a tab's popup menu once the menu's loop runs.
class TabMenuPageControl : public TsPageControl {
public:
    using TsPageControl::TsPageControl;
    int DroppedWhileOpen = -2;

protected:
    void WndProc(TMessage& message) override {
        if (message.Msg == kEndTabMenu) {
            DroppedWhileOpen = DroppedDownTab();
            EndMenu();
            return;
        }
        TsPageControl::WndProc(message);
    }
};

class SkinnedPageControl : public FormFixture {
protected:
    void SetUp() override {
        std::vector<TsGeneralData> sections = {
            test::MakeSection("PAGECONTROL", kPageFace, 0), test::MakeSection("PAGECONTROLBOTTOM", kPageBottomFace, 0),
            test::MakeSection("PAGECONTROLLEFT", kPageBottomFace, 0),
            test::MakeSection("PAGECONTROLRIGHT", kPageBottomFace, 0), StatedSection("SPEEDBUTTON", kButtonTabFace, 0xA0A0A0),
            StatedSection("MENUBTN", kButtonTabFace, 0xB0B0B0), StatedSection("CLOSEBTN", kCloseFace, 0xE0E0E0),
            test::MakeSection("GLOBALINFO", 0, 0)};
        for (const char* side : {"TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT"})
            sections.push_back(StatedSection(side, kTabFace, kTabHotFace));
        test::LoadSections(manager, sections);
        form = MakeForm(420, 260);
        Show(form);
    }

    TabMenuPageControl* NewControl(std::vector<TacTabType> kinds) {
        auto* control = Child<TabMenuPageControl>(form, 10, 10, 400, 220);
        control->Font().SetName("DejaVu Sans");
        control->Font().SetSize(9);
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            auto* page = new TsTabSheet(form);
            page->SetText("Page " + std::to_string(i));
            page->SetPageControl(control);
            page->SetTabType(kinds[i]);
        }
        control->HandleNeeded();
        display.PumpMessages();
        return control;
    }

    POINT TabCentre(TsPageControl& control, int pageIndex) {
        RECT r = control.TabRectEx(pageIndex, false);
        return At(&control, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    POINT CloseCentre(TsPageControl& control, int pageIndex) {
        RECT r = control.TabRectEx(pageIndex, control.ActivePageIndex() == pageIndex);
        // The close button sits 4 pixels in from the tab's right edge, 15 pixels wide.
        return At(&control, r.right - 4 - 6, (r.top + r.bottom) / 2);
    }
    void Press(POINT p) {
        display.AdvanceTime(1000);  // never a double click
        display.MoveMouse(p.x, p.y);
        display.PumpMessages();
        display.MouseDown();
        display.PumpMessages();
    }
    void Release(POINT p) {
        display.MoveMouse(p.x, p.y);
        display.PumpMessages();
        display.MouseUp();
        display.PumpMessages();
    }
    void ClickAt(POINT p) {
        Press(p);
        Release(p);
    }
    std::unique_ptr<TBitmap> Printed(TsPageControl& control) {
        auto target = test::FilledBitmap(control.Width(), control.Height(), 0xFF123456u);
        SendMessage(control.Handle(), WM_PRINT, reinterpret_cast<WPARAM>(target->Canvas().Handle()), PRF_CLIENT);
        return target;
    }

    TsSkinManager manager;
    TForm* form = nullptr;
};

TEST_F(SkinnedPageControl, OnlyOrdinaryTabsBecomeActive) {
    struct Case {
        const char* what;
        std::vector<TacTabType> kinds;
        std::vector<int> hidden;  // pages whose tab is hidden
        int start;                // active page before
        std::function<void(TsPageControl&)> act;
        int expectedActive;
    };
    const std::vector<Case> cases = {
        {"SelectPage of a menu tab", {ttTab, ttMenu, ttTab}, {}, 0, [](TsPageControl& c) { c.SelectPage(1); }, 0},
        {"SelectPage of a button tab", {ttTab, ttButton}, {}, 0, [](TsPageControl& c) { c.SelectPage(1); }, 0},
        {"SelectPage out of range", {ttTab, ttTab}, {}, 1, [](TsPageControl& c) { c.SelectPage(7); }, 1},
        {"SelectPage of an ordinary tab", {ttMenu, ttTab, ttTab}, {}, 1, [](TsPageControl& c) { c.SelectPage(2); }, 2},
        {"SetActivePage of a menu tab goes up", {ttMenu, ttTab, ttTab}, {}, 2,
         [](TsPageControl& c) { c.SetActivePage(c.Pages(0)); }, 1},
        {"SetActivePage with nothing above goes down", {ttTab, ttTab, ttButton}, {}, 0,
         [](TsPageControl& c) { c.SetActivePage(c.Pages(2)); }, 1},
        {"SetActivePage of a hidden tab's page goes on", {ttTab, ttTab, ttTab}, {1}, 0,
         [](TsPageControl& c) { c.SetActivePage(c.Pages(1)); }, 2},
        // The second shown tab is page 2 when page 1's tab is hidden.
        {"SetTabIndex counts shown tabs", {ttTab, ttTab, ttTab}, {1}, 0, [](TsPageControl& c) { c.SetTabIndex(1); }, 2},
        {"SetTabIndex past a hidden tab onto a button tab", {ttTab, ttTab, ttButton, ttTab}, {0}, 1,
         [](TsPageControl& c) { c.SetTabIndex(1); }, 1},
        {"a page turned into a menu tab hands over", {ttTab, ttTab}, {}, 0,
         [](TsPageControl& c) { c.Page(0)->SetTabType(ttMenu); }, 1},
    };
    for (const Case& c : cases) {
        TsPageControl* control = NewControl(c.kinds);
        for (int page : c.hidden) control->Pages(page)->SetTabVisible(false);
        control->TPageControl::SetActivePage(control->Pages(c.start));
        c.act(*control);
        EXPECT_EQ(control->ActivePageIndex(), c.expectedActive) << c.what;
        delete control;
    }
}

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

TEST_F(SkinnedPageControl, ClicksOnTheThreeKindsOfTabs) {
    TabMenuPageControl* control = NewControl({ttTab, ttButton, ttMenu, ttTab});
    TPopupMenu menu(form);
    auto* item = new TMenuItem(&menu);
    item->SetCaption("Open");
    menu.Items()->Add(item);
    control->Page(2)->SetTabMenu(&menu);
    int popups = 0;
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

    Press(TabCentre(*control, 1));
    EXPECT_EQ(clicked, 0) << "a button tab fires on release";
    Release(TabCentre(*control, 1));
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(clickedSender, control->Pages(1));
    EXPECT_EQ(control->ActivePageIndex(), 0) << "a button tab never becomes active";

    Press(TabCentre(*control, 2));
    EXPECT_EQ(popups, 1) << "a menu tab drops its menu down on the press";
    EXPECT_EQ(control->DroppedWhileOpen, 2) << "the tab shows dropped down while the menu is open";
    EXPECT_EQ(control->DroppedDownTab(), -1);
    Release(TabCentre(*control, 2));
    EXPECT_EQ(popups, 1) << "not again on the release";
    EXPECT_EQ(control->ActivePageIndex(), 0);

    ClickAt(TabCentre(*control, 3));
    EXPECT_EQ(control->ActivePageIndex(), 3) << "an ordinary tab selects its page";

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

    control->Pages(3)->SetEnabled(false);
    control->AccessibleDisabledPages = false;
    ClickAt(TabCentre(*control, 3));
    EXPECT_EQ(control->ActivePageIndex(), 0) << "a disabled page stays out of reach";
    delete control;
}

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
        control->CloseBtnSkin = "CLOSEBTN";
        control->SetShowCloseBtns(true);
        control->SetActivePage(control->Pages(2));
        display.PumpMessages();
        int asked = -1;
        control->OnCloseBtnClick = [&](TComponent*, int tabIndex, bool& canClose, TacCloseAction& action) {
            asked = tabIndex;
            canClose = c.canClose;
            action = c.action;
        };
        const POINT away = At(control, 390, 200);
        const POINT release = c.releaseOn >= 0 ? CloseCentre(*control, c.releaseOn) : away;
        Press(CloseCentre(*control, c.pressOn));
        EXPECT_EQ(control->PressedCloseButton(), c.pressOn) << c.what;
        Release(release);
        std::vector<std::string> remaining;
        for (int i = 0; i < control->PageCount(); ++i)
            if (control->Pages(i)->TabVisible()) remaining.push_back(control->Pages(i)->Caption());
        EXPECT_EQ(remaining, c.remaining) << c.what;
        EXPECT_EQ(asked, c.releaseOn == c.pressOn ? c.pressOn : -1) << c.what;
        ASSERT_NE(control->ActivePage(), nullptr) << c.what;
        EXPECT_EQ(control->ActivePage()->Caption(), c.active) << c.what;
        EXPECT_EQ(control->PressedCloseButton(), -1) << c.what;
        delete control;
    }
}

TEST_F(SkinnedPageControl, ClosingATabLeftOfTheActiveOneKeepsTheActivePage) {
    TsPageControl* control = NewControl({ttTab, ttTab, ttTab, ttTab});
    control->CloseBtnSkin = "CLOSEBTN";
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

TEST_F(SkinnedPageControl, KeysMoveOnlyOntoSelectablePages) {
    struct Case {
        std::vector<TacTabType> kinds;
        int start;
        UINT key;
        int expected;
    };
    const std::vector<Case> cases = {
        {{ttTab, ttTab, ttTab}, 0, VK_RIGHT, 1},
        {{ttTab, ttTab, ttTab}, 2, VK_LEFT, 1},
        {{ttTab, ttButton, ttTab}, 0, VK_RIGHT, 0},
        {{ttMenu, ttTab, ttTab}, 1, VK_LEFT, 1},
        {{ttTab, ttTab}, 1, VK_RIGHT, 1},
        {{ttMenu, ttTab, ttTab}, 2, VK_HOME, 2},
        {{ttTab, ttTab, ttButton}, 0, VK_END, 0},
        {{ttTab, ttTab, ttTab}, 0, VK_END, 2},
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

TEST_F(SkinnedPageControl, RotatedCaptionsMakeLongTabsWithUprightText) {
    TsPageControl* control = NewControl({ttTab, ttTab});
    control->SetRotateCaptions(true);
    display.PumpMessages();
    RECT tab = control->TabRectEx(0, false);
    EXPECT_GE(tab.bottom - tab.top, 140);
    auto picture = Printed(*control);
    // The caption runs down the tab: ink in a narrow column, over more rows than it is wide.
    int left = tab.right, right = tab.left, top = tab.bottom, bottom = tab.top;
    for (int y = tab.top + 2; y < tab.bottom - 2; ++y)
        for (int x = tab.left + 2; x < tab.right - 2; ++x)
            if ((PixelAt(*picture, x, y) & 0xFFFFFF) != kTabFace) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_LT(left, right) << "the caption is drawn";
    EXPECT_GT(bottom - top, 2 * (right - left));
    delete control;
}

}  // namespace
}  // namespace parch
