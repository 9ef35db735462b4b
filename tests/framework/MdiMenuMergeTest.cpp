// The active MDI child's main menu in its parent's bar: sorted in by group index, its items
// replacing the parent's items of the same group, gone again when the child leaves.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FormFixture.h"
#include "framework/Menus.h"

namespace parch {
namespace {

// Builds one item with its caption and group index and appends it to parent, returning it so a
// test can change it later; the group index is what merging sorts by and matches on.
TMenuItem* AddItem(TMenuItem* parent, const std::string& caption, BYTE group) {
    auto* item = new TMenuItem(parent);
    item->SetCaption(caption);
    item->SetGroupIndex(group);
    parent->Add(item);
    return item;
}

// The texts of a bar's entries, in order.
std::vector<std::string> BarTexts(HMENU bar) {
    // Reads the bar by position through the window system, so the check sees what the window shows
    // rather than what the framework lists; each text goes through a 64-char buffer.
    std::vector<std::string> texts;
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        char text[64] = {};
        GetMenuString(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        texts.emplace_back(text);
    }
    return texts;
}

using Items = std::vector<std::pair<std::string, BYTE>>;

// Creates a main menu owned by owner and puts the given captions, with their group indexes, on its
// top level in the order given.
TMainMenu* MakeMenu(TComponent* owner, const Items& items) {
    auto* menu = new TMainMenu(owner);
    for (const auto& [caption, group] : items) AddItem(menu->Items(), caption, group);
    return menu;
}

// One merge scenario: name becomes the test's suffix through the lambda closing the suite, parent
// and child are the two menus' top-level items, and bar is the expected merged order.
struct MergeCase {
    const char* name;
    Items parent;
    Items child;
    std::vector<std::string> bar;
};

class MenuMergeTest : public FormFixture, public ::testing::WithParamInterface<MergeCase> {};

// Checks the merge twice, in the platform bar and in BarItems(), then expects Unmerge to bring
// back exactly the parent's own captions in their first order before either menu is deleted.
TEST_P(MenuMergeTest, ItemsSortInByGroupAndReplaceTheirGroup) {
    const MergeCase& c = GetParam();
    TMainMenu* parent = MakeMenu(&app, c.parent);
    TMainMenu* child = MakeMenu(&app, c.child);
    parent->Merge(child);
    EXPECT_EQ(BarTexts(parent->Handle()), c.bar);
    std::vector<std::string> listed;
    for (TMenuItem* item : parent->BarItems()) listed.push_back(item->Caption());
    EXPECT_EQ(listed, c.bar);
    parent->Unmerge(child);
    std::vector<std::string> own;
    for (const auto& entry : c.parent) own.push_back(entry.first);
    EXPECT_EQ(BarTexts(parent->Handle()), own);
    delete child;
    delete parent;
}

// In ReplacingAWholeGroup the child's Paste (group 1) replaces both Edit and Copy, giving File,
// Paste, Help; in SameGroupAsTheFirst Document takes File's group 0 and Tools (5) sorts before
// Help (9); an empty child menu leaves the bar as it was.
INSTANTIATE_TEST_SUITE_P(
    Groups, MenuMergeTest,
    ::testing::Values(MergeCase{"BetweenTheParentsGroups",
                                {{"File", 0}, {"Window", 9}},
                                {{"Edit", 1}, {"View", 2}},
                                {"File", "Edit", "View", "Window"}},
                      MergeCase{"ReplacingAWholeGroup",
                                {{"File", 0}, {"Edit", 1}, {"Copy", 1}, {"Help", 9}},
                                {{"Paste", 1}},
                                {"File", "Paste", "Help"}},
                      MergeCase{"SameGroupAsTheFirst",
                                {{"File", 0}, {"Help", 9}},
                                {{"Document", 0}, {"Tools", 5}},
                                {"Document", "Tools", "Help"}},
                      MergeCase{
                          "AfterEverything", {{"File", 0}}, {{"Extra", 7}, {"More", 8}}, {"File", "Extra", "More"}},
                      MergeCase{"EmptyChildMenu", {{"File", 0}, {"Help", 9}}, {}, {"File", "Help"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The main form is the MDI parent with File (0) and Window (9) of its own; each child is shown and
// the messages pumped before a test reads the bar.
class MdiMenuMergeTest : public FormFixture {
protected:
    void SetUp() override {
        TForm* made = nullptr;
        app.CreateForm(made);
        main = made;
        main->SetFormStyle(fsMDIForm);
        main->SetBounds(0, 0, 640, 480);
        main->SetMenu(MakeMenu(main, {{"&File", 0}, {"&Window", 9}}));
        Show(main);
    }
    TForm* NewChild(const std::string& caption, const Items& menu) {
        auto* child = new TForm(&app);
        child->SetFormStyle(fsMDIChild);
        child->SetCaption(caption);
        if (!menu.empty()) child->SetMenu(MakeMenu(child, menu));
        child->Show();
        display.PumpMessages();
        return child;
    }
    std::vector<std::string> Bar() { return BarTexts(GetMenu(main->Handle())); }

    TForm* main = nullptr;
};

TEST_F(MdiMenuMergeTest, TheActiveChildsMenuShowsInTheParentsBar) {
    TForm* one = NewChild("One", {{"&Edit", 1}});
    EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "&Edit", "&Window"}));
    // Two's Document (group 0) replaces File and View (2) sorts before Window (9), while One's
    // Edit leaves the bar because only the active child's menu is merged.
    TForm* two = NewChild("Two", {{"&Document", 0}, {"&View", 2}});
    EXPECT_EQ(Bar(), (std::vector<std::string>{"&Document", "&View", "&Window"}));

    // Back to the first child: its menu again, the second's gone.
    SendMessage(main->ClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(one->Handle()), 0);
    // The activation goes to the MDI client window, not the frame, and is pumped before the bar is
    // read.
    display.PumpMessages();
    EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "&Edit", "&Window"}));

    // A child without a menu leaves the parent's own.
    TForm* plain = NewChild("Plain", {});
    EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "&Window"}));
    // A menu given to the active child shows at once, and leaves with it.
    plain->SetMenu(MakeMenu(plain, {{"&Sheet", 1}}));
    // No pumping is needed here: the bar changes as soon as the active child's menu is set.
    EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "&Sheet", "&Window"}));
    plain->SetMenu(nullptr);
    EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "&Window"}));
    delete plain;
    display.PumpMessages();
    delete two;
    delete one;
    display.PumpMessages();
    EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "&Window"}));
}

TEST_F(MdiMenuMergeTest, MergedItemsRunAndFollowTheirChanges) {
    TForm* child = NewChild("One", {{"&Edit", 1}});
    TMenuItem* edit = child->Menu()->Items()->Items(0);
    TMenuItem* undo = AddItem(edit, "&Undo", 0);
    int clicks = 0;
    // The command id comes from the child's item, yet it is sent to the parent's frame window;
    // clicks counts how often the child's handler ran.
    undo->OnClick = [&clicks](TObject*) { ++clicks; };
    // The parent's window gets the command of the child's item.
    SendMessage(main->Handle(), WM_COMMAND, undo->Command(), 0);
    EXPECT_EQ(clicks, 1);

    // A top-level item added to the already merged child menu sorts in by its group 5, between
    // Edit (1) and Window (9), with no merge call from the test.
    AddItem(child->Menu()->Items(), "&Tools", 5);
    EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "&Edit", "&Tools", "&Window"}));
    edit->SetVisible(false);
    EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "&Tools", "&Window"}));

    // The child's menu freed before the child: the bar keeps the parent's own.
    delete child->Menu();
    EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "&Window"}));
    delete child;
    display.PumpMessages();
}

}  // namespace
}  // namespace parch
