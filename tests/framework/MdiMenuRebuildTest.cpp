// A form's main menu changed while an MDI client has put entries of its own into it: the
// maximized child's icon and buttons in the bar and the list of children in the window menu
// stay where they stood, around the menu's own items.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormFixture.h"
#include "framework/Menus.h"
#include "platform/win/Mdi.h"

namespace parch {
namespace {

class MdiMenuRebuildTest : public FormFixture {
protected:
    void SetUp() override {
        TForm* made = nullptr;
        app.CreateForm(made);
        main = made;
        main->SetFormStyle(fsMDIForm);
        main->SetBounds(0, 0, 640, 480);
        auto* menu = new TMainMenu(main);
        fileItem = Add(menu->Items(), "&File");
        windowItem = Add(menu->Items(), "&Window");
        Add(windowItem, "&Tile");
        main->SetMenu(menu);
        main->SetWindowMenu(windowItem->Handle());
        Show(main);
    }
    static TMenuItem* Add(TMenuItem* parent, const std::string& caption) {
        auto* item = new TMenuItem(parent);
        item->SetCaption(caption);
        parent->Add(item);
        return item;
    }
    TForm* NewChild(const std::string& caption) {
        auto* child = new TForm(&app);
        child->SetFormStyle(fsMDIChild);
        child->SetCaption(caption);
        child->Show();
        display.PumpMessages();
        return child;
    }
    // Each entry of a menu as its item data (owner-drawn entries) or its text.
    static std::vector<std::string> Entries(HMENU menu) {
        std::vector<std::string> result;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            MENUITEMINFO info;
            info.fMask = MIIM_DATA | MIIM_FTYPE;
            GetMenuItemInfo(menu, static_cast<UINT>(i), 1, &info);
            char text[64] = {};
            GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            if (info.fType & MFT_SEPARATOR)
                result.push_back("-");
            else if (info.dwItemData == kMdiBarIconData)
                result.push_back("<icon>");
            else if (info.dwItemData == kMdiBarMinimizeData)
                result.push_back("<min>");
            else if (info.dwItemData == kMdiBarRestoreData)
                result.push_back("<restore>");
            else if (info.dwItemData == kMdiBarCloseData)
                result.push_back("<close>");
            else
                result.push_back(text);
        }
        return result;
    }

    TForm* main = nullptr;
    TMenuItem* fileItem = nullptr;
    TMenuItem* windowItem = nullptr;
};

TEST_F(MdiMenuRebuildTest, ClientEntriesSurviveChangesToTheMenu) {
    NewChild("One");
    TForm* two = NewChild("Two");
    two->SetWindowState(wsMaximized);
    display.PumpMessages();
    HMENU bar = GetMenu(main->Handle());
    const std::vector<std::string> barBefore{"<icon>", "&File", "&Window", "<min>", "<restore>", "<close>"};
    const std::vector<std::string> listBefore{"&Tile", "-", "&1 One", "&2 Two"};
    ASSERT_EQ(Entries(bar), barBefore);
    ASSERT_EQ(Entries(windowItem->Handle()), listBefore);

    // A new item in the window menu rebuilds it and the bar above it.
    Add(windowItem, "&Cascade");
    EXPECT_EQ(Entries(bar), barBefore);
    EXPECT_EQ(Entries(windowItem->Handle()), (std::vector<std::string>{"&Tile", "&Cascade", "-", "&1 One", "&2 Two"}));

    // A new item in the bar lands among the menu's own items.
    Add(main->Menu()->Items(), "&Help");
    EXPECT_EQ(Entries(bar),
              (std::vector<std::string>{"<icon>", "&File", "&Window", "&Help", "<min>", "<restore>", "<close>"}));
    fileItem->SetCaption("&Document");
    EXPECT_EQ(Entries(bar)[1], "&Document");

    // The client still takes its entries away when the child is restored.
    two->SetWindowState(wsNormal);
    display.PumpMessages();
    EXPECT_EQ(Entries(bar), (std::vector<std::string>{"&Document", "&Window", "&Help"}));
}

}  // namespace
}  // namespace parch
