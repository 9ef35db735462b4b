// The shell combo box over a folder tree the tests build, alone and linked with a shell tree
// and a shell list: the indented chain, choosing in the combo, navigating in the list, links
// that end when a linked control is freed, and a contact sheet.

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ShellPins.h"
#include "platform/display/PngFile.h"
#include "platform/win/ComboBoxExClass.h"
#include "platform/win/Compositor.h"
#include "platform/win/ImageLists.h"
#include "skin/controls/acShellCombo.h"
#include "skin/controls/acShellListView.h"
#include "skin/engine/acAlphaImageList.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

namespace fs = std::filesystem;

// root/{alpha/{beta/{deep.txt}}, gamma/, notes.txt}.
class ShellCombo : public test::ShellFolderFixture {
protected:
    // Files are written after MakeFolderTree, so alpha/beta must already exist. The skin is loaded
    // before the form is made, so every control a test adds starts out skinned.
    void SetUp() override {
        test::PinShellEnvironment();
        MakeFolderTree();
        std::ofstream(root + "/alpha/beta/deep.txt") << "deep";
        std::ofstream(root + "/notes.txt") << "notes";
        test::LoadInternalSkin(manager);
        form = MakeForm(560, 260);
        Show(form);
    }

    // ReportError is set before SetRoot, so a root that fails is collected into errors rather than
    // lost. HandleNeeded and the pump let the build finish before a test reads the items.
    TsShellComboBox* NewCombo(const TacRoot& comboRoot) {
        auto* combo = Child<TsShellComboBox>(form, 8, 8, 240, 24);
        combo->ReportError = [this](const std::string& message) { errors.push_back(message); };
        combo->SetRoot(comboRoot);
        combo->HandleNeeded();
        display.PumpMessages();
        return combo;
    }

    // A tree with a combo box and a list view linked to it, in this order of creation.
    void NewLinkedTrio() {
        // The tree is rooted first. The combo's "rfDesktop" root only lasts until linking, which
        // hands it the tree's root, and the list reports into the same errors vector as the combo.
        tree = Child<TsShellTreeView>(form, 8, 40, 240, 210);
        tree->SetRoot(root);
        tree->HandleNeeded();
        combo = NewCombo("rfDesktop");
        list = Child<TacShellListView>(form, 256, 8, 296, 242);
        list->ReportError = combo->ReportError;
        list->HandleNeeded();
        // Links are made only after all three windows exist, and the pump lets the linked controls
        // settle on the tree's root and path.
        tree->SetShellComboBox(combo);
        tree->SetShellListView(list);
        display.PumpMessages();
    }

    // Each item as "indent x 2 spaces + caption", the selected one marked with ">".
    static std::vector<std::string> Lines(TacCustomShellComboBox& box) {
        // For example, the root at indent 0 that is selected gives ">tree", and alpha at indent 1
        // gives "  alpha". The marker comes after the indent, not before it.
        std::vector<std::string> lines;
        for (int i = 0; i < box.ItemsEx().Count(); ++i) {
            TComboExItem* item = box.ItemsEx().Items(i);
            lines.push_back(std::string(2 * item->Indent(), ' ') + (i == box.ItemIndex() ? ">" : "") + item->Caption());
        }
        return lines;
    }

    // The count covers files as well as folders, so notes.txt appears, shown with its extension.
    static std::vector<std::string> ListNames(TacCustomShellListView& view) {
        std::vector<std::string> names;
        for (int i = 0; i < view.FolderCount(); ++i)
            names.push_back(view.FolderAt(i)->ShownName(TacShowExtension::seShow));
        return names;
    }

    // An empty string stands for no selection, so comparisons against a path fail visibly instead
    // of dereferencing null.
    std::string ComboPath() {
        TacShellFolder* folder = combo->SelectedFolder();
        return folder ? folder->ParsingName() : std::string();
    }
    std::string ListPath() { return list->RootFolder() ? list->RootFolder()->ParsingName() : std::string(); }

    // Focus is set first so the key reaches this control, and the pump lets any linked moves land
    // before the test checks them.
    void Key(TWinControl* control, UINT key) {
        control->SetFocus();
        display.PressKey(key);
        display.PumpMessages();
    }

    TForm* form = nullptr;
    TsShellTreeView* tree = nullptr;
    TsShellComboBox* combo = nullptr;
    TacShellListView* list = nullptr;
};

TEST_F(ShellCombo, ListsTheRootItsFoldersAndTheChainToTheSelection) {
    // Only folders are listed, so notes.txt is absent. FolderAt clamps: index 99 gives the same
    // folder as the last index, 2.
    combo = NewCombo(root);
    EXPECT_EQ(Lines(*combo), (std::vector<std::string>{">tree", "  alpha", "  gamma"})) << "folders only, sorted";
    EXPECT_EQ(combo->Style(), csExDropDownList);
    ASSERT_NE(combo->Images(), nullptr);
    EXPECT_EQ(combo->ItemsEx().Items(1)->ImageIndex(), combo->FolderAt(1)->IconIndex(false));
    EXPECT_EQ(combo->FolderAt(99), combo->FolderAt(2)) << "past the end is the last item";

    // The id is resolved from the desktop, and selecting it fills in the chain: beta is inserted
    // at indent 2 under alpha, while gamma stays after it.
    TacRoot deepPath = root + "/alpha/beta";
    auto deep = ChangeRootFolder(nullptr, "rfDesktop", deepPath, nullptr);
    combo->SelectIdList(deep->AbsoluteID());
    EXPECT_EQ(Lines(*combo), (std::vector<std::string>{"tree", "  alpha", "    >beta", "  gamma"}));
    EXPECT_EQ(ComboPath(), root + "/alpha/beta");
    EXPECT_TRUE(errors.empty());
}

// The tree and the combo box draw the system's small icons through the program's one alpha
// image list over the system list itself, with the icons' pixels unchanged; a control freed
// leaves the list to the others.
TEST_F(ShellCombo, TheSystemIconsComeThroughTheAlphaImageList) {
    // The reference icon is drawn straight from the system list over a 0x336699 fill. iconPixels >
    // 0 proves the icon is visible, so the later equality checks mean something.
    NewLinkedTrio();
    const HIMAGELIST system = ShellSmallImages();
    ASSERT_NE(system, nullptr);
    const int icon = combo->FolderAt(0)->IconIndex(false);
    ASSERT_GE(icon, 0);
    auto expected = test::FilledBitmap(16, 16, 0xFF336699u);
    ImageList_Draw(system, icon, expected->Canvas().Handle(), 0, 0, ILD_TRANSPARENT);
    int iconPixels = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) iconPixels += (test::PixelAt(*expected, x, y) & 0xFFFFFF) != 0x336699;
    ASSERT_GT(iconPixels, 0);
    // Both the tree and the combo must use the alpha image list class over the system handle
    // itself, and must draw the icon pixel for pixel like the system list does.
    const std::pair<const char*, TCustomImageList*> lists[] = {{"tree", tree->Images()}, {"combo", combo->Images()}};
    for (const auto& [name, images] : lists) {
        SCOPED_TRACE(name);
        ASSERT_NE(dynamic_cast<TsAlphaImageList*>(images), nullptr);
        EXPECT_EQ(images->Handle(), system);
        auto drawn = test::FilledBitmap(16, 16, 0xFF336699u);
        images->Draw(drawn->Canvas(), 0, 0, icon);
        int differing = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if ((test::PixelAt(*drawn, x, y) & 0xFFFFFF) != (test::PixelAt(*expected, x, y) & 0xFFFFFF))
                    ++differing;
        EXPECT_EQ(differing, 0);
    }
    EXPECT_EQ(tree->Images(), combo->Images()) << "one list for the program";
    // A second tree gets the same list. Once the first tree and the second are freed, the combo's
    // list must still wrap the system handle and draw the same centre pixel.
    auto* second = Child<TsShellTreeView>(form, 8, 260, 240, 40);
    EXPECT_EQ(second->Images(), combo->Images());
    delete tree;
    tree = nullptr;
    delete second;
    ASSERT_EQ(combo->Images()->Handle(), system);
    auto drawn = test::FilledBitmap(16, 16, 0xFF336699u);
    combo->Images()->Draw(drawn->Canvas(), 0, 0, icon);
    EXPECT_EQ(test::PixelAt(*drawn, 8, 8) & 0xFFFFFF, test::PixelAt(*expected, 8, 8) & 0xFFFFFF);
}

// Each build hands the system images to the window again (taken away, then given back), so
// icons the build added are drawn; without shell images the window's list is left alone.
TEST_F(ShellCombo, EachBuildHandsTheSystemImagesToTheWindowAgain) {
    // WindowProc is wrapped to record the lParam of each CBEM_SETIMAGELIST. A rebuild must send
    // exactly {0, system}: the list is taken away, then given back.
    combo = NewCombo(root);
    std::vector<LPARAM> handedLists;
    TWndMethod inherited = combo->WindowProc;
    combo->WindowProc = [&handedLists, inherited](TMessage& message) {
        if (message.Msg == CBEM_SETIMAGELIST) handedLists.push_back(message.LParam);
        inherited(message);
    };
    ASSERT_NE(combo->Images(), nullptr);
    const auto systemImages = reinterpret_cast<LPARAM>(combo->Images()->Handle());

    combo->SetRoot(root + "/alpha");
    EXPECT_EQ(handedLists, (std::vector<LPARAM>{0, systemImages}));
    EXPECT_EQ(SendMessage(combo->Handle(), CBEM_GETIMAGELIST, 0, 0), systemImages);

    // SetUseShellImages(false) runs before the record is cleared, so only the rebuild at SetRoot
    // is checked for silence. Afterwards the window reports no image list.
    combo->SetUseShellImages(false);
    handedLists.clear();
    combo->SetRoot(root);
    EXPECT_TRUE(handedLists.empty());
    EXPECT_EQ(SendMessage(combo->Handle(), CBEM_GETIMAGELIST, 0, 0), 0);
}

// A derived box decides what stands below the root, on every build: the first one, a new root
// and a rebuild around a chosen item.
TEST_F(ShellCombo, ADerivedBoxChoosesTheItemsBelowTheRoot) {
    // This override runs on every build. FolderAt(0) is the root, and its children are added below
    // it.
    struct ChildrenOfTheFirst : TsShellComboBox {
        using TsShellComboBox::TsShellComboBox;
        int Builds = 0;
        void AddRootItems() override {
            ++Builds;
            TacShellFolder* top = FolderAt(0);
            ASSERT_NE(top, nullptr);
            AddChildItems(0, *top);
            // Only the first child stays, with its own children below it.
            TacShellFolder* first = FolderAt(1);
            // FolderAt past the end gives the last item, so when the root has no children it
            // returns the root itself. Comparing with top stops a second, recursive add.
            if (first == nullptr || first == top) return;
            AddChildItems(1, *first);
        }
    };
    auto* box = Child<ChildrenOfTheFirst>(form, 8, 8, 240, 24);
    box->ReportError = [this](const std::string& message) { errors.push_back(message); };
    box->SetRoot(root);
    box->HandleNeeded();
    display.PumpMessages();
    EXPECT_EQ(Lines(*box), (std::vector<std::string>{">tree", "  alpha", "    beta", "  gamma"}));
    // The count is saved so the check below can show that a new root triggers another build.
    const int builds = box->Builds;
    EXPECT_GE(builds, 1);

    fs::create_directories(root + "/gamma/delta");
    box->SetRoot(root + "/gamma");
    EXPECT_EQ(Lines(*box), (std::vector<std::string>{">gamma", "  delta"}));
    EXPECT_GT(box->Builds, builds);

    TacRoot deltaPath = root + "/gamma/delta";
    auto delta = ChangeRootFolder(nullptr, "rfDesktop", deltaPath, nullptr);
    box->SelectIdList(delta->AbsoluteID());
    EXPECT_EQ(Lines(*box), (std::vector<std::string>{"gamma", "  >delta"}));
    EXPECT_TRUE(errors.empty());
}

// The combo stays on its previous root, the desktop, and reports the failure once. The error
// message must begin with the prefix and the path; rfind at position 0 tests exactly that.
TEST_F(ShellCombo, ARootThatCannotBeUsedOrListedStillMakesTheWindow) {
    // A root that does not resolve keeps the one before and says why.
    TsShellComboBox* gone = NewCombo(root + "/gone");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Error Setting Path : " + root + "/gone", 0), 0u) << errors[0];
    EXPECT_EQ(gone->Root(), "rfDesktop");
    EXPECT_EQ(gone->ItemsEx().Items(0)->Caption(), "Desktop");
    EXPECT_TRUE(gone->HandleAllocated());
    delete gone;

    // A file resolves but has no folder to list: it stands alone.
    errors.clear();
    // A file root gives a single item with no children and reports no error.
    TsShellComboBox* file = NewCombo(root + "/notes.txt");
    EXPECT_TRUE(file->HandleAllocated());
    EXPECT_EQ(Lines(*file), std::vector<std::string>{">notes.txt"});
    EXPECT_TRUE(errors.empty());
    delete file;

    // A folder that cannot be read keeps no children instead of failing the window.
    errors.clear();
    // access() checks whether reading is really refused, because a process running as root ignores
    // the bit. The permission is restored right after the build and before any expectation, so the
    // tree can still be removed.
    fs::permissions(root + "/alpha", fs::perms::owner_read, fs::perm_options::remove);
    const bool refused = access((root + "/alpha").c_str(), R_OK) != 0;  // root may read anything
    TsShellComboBox* box = NewCombo(root + "/alpha");
    fs::permissions(root + "/alpha", fs::perms::owner_read, fs::perm_options::add);
    EXPECT_TRUE(box->HandleAllocated());
    EXPECT_TRUE(errors.empty());
    if (refused)
        EXPECT_EQ(Lines(*box), std::vector<std::string>{">alpha"});
    else
        EXPECT_EQ(Lines(*box), (std::vector<std::string>{">alpha", "  beta"}));
}

// The tree's root passes to both linked controls. A path set on the tree moves the combo's
// selection and the list's folder, and a new root on the tree rebuilds both.
TEST_F(ShellCombo, LinkingGivesTheTreesRootAndTheTreeMovesTheOthers) {
    NewLinkedTrio();
    EXPECT_EQ(combo->Root(), tree->Root());
    EXPECT_EQ(list->Root(), tree->Root());
    EXPECT_EQ(combo->ShellTreeView(), tree);
    EXPECT_EQ(list->ShellTreeView(), tree);
    EXPECT_EQ(ListNames(*list), (std::vector<std::string>{"alpha", "gamma", "notes.txt"}));

    tree->SetPath(root + "/alpha/beta");
    EXPECT_EQ(tree->GetPath(), root + "/alpha/beta");
    EXPECT_EQ(ComboPath(), root + "/alpha/beta");
    EXPECT_EQ(Lines(*combo), (std::vector<std::string>{"tree", "  alpha", "    >beta", "  gamma"}));
    EXPECT_EQ(ListPath(), root + "/alpha/beta");
    EXPECT_EQ(ListNames(*list), std::vector<std::string>{"deep.txt"});

    // Keys in the tree: up to alpha.
    Key(tree, VK_UP);
    EXPECT_EQ(tree->GetPath(), root + "/alpha");
    EXPECT_EQ(ComboPath(), root + "/alpha");
    EXPECT_EQ(ListPath(), root + "/alpha");

    // A new root on the tree reaches both.
    fs::create_directories(root + "/gamma/inner");
    tree->SetRoot(root + "/gamma");
    EXPECT_EQ(combo->Root(), tree->Root());
    EXPECT_EQ(Lines(*combo), (std::vector<std::string>{">gamma", "  inner"}));
    EXPECT_EQ(ListNames(*list), std::vector<std::string>{"inner"});
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShellCombo, ChoosingInTheComboMovesTheTreeAndTheList) {
    NewLinkedTrio();
    std::vector<std::string> told;
    combo->OnChange = [&](TObject*) { told.push_back(ComboPath()); };
    // One VK_DOWN moves the combo from the root to alpha. The tree and the list follow, and
    // OnChange fires once: the tree's own move does not echo back.
    Key(combo, VK_DOWN);
    EXPECT_EQ(ComboPath(), root + "/alpha");
    EXPECT_EQ(tree->GetPath(), root + "/alpha");
    EXPECT_EQ(ListPath(), root + "/alpha");
    EXPECT_EQ(ListNames(*list), std::vector<std::string>{"beta"});
    EXPECT_EQ(Lines(*combo), (std::vector<std::string>{"tree", "  >alpha", "  gamma"}));
    EXPECT_EQ(told, std::vector<std::string>{root + "/alpha"}) << "one change, not one more from the tree";

    Key(combo, VK_DOWN);
    EXPECT_EQ(tree->GetPath(), root + "/gamma");
    EXPECT_EQ(ListPath(), root + "/gamma");
    Key(combo, VK_HOME);
    EXPECT_EQ(tree->GetPath(), root);
    EXPECT_EQ(ListNames(*list), (std::vector<std::string>{"alpha", "gamma", "notes.txt"}));

    // With the mouse: the list drops down and the click on "gamma" (the third row) chooses it.
    POINT field = At(combo, 20, combo->Height() / 2);
    display.Click(field.x, field.y);
    display.PumpMessages();
    ASSERT_TRUE(combo->DroppedDown());
    const int rowHeight = combo->ItemHeight();
    POINT row = At(combo, 40, combo->Height() + 1 + 2 * rowHeight + rowHeight / 2);
    display.Click(row.x, row.y);
    display.PumpMessages();
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(ComboPath(), root + "/gamma");
    EXPECT_EQ(tree->GetPath(), root + "/gamma");
    EXPECT_EQ(ListPath(), root + "/gamma");
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShellCombo, NavigatingInTheListMovesTheTreeAndTheCombo) {
    NewLinkedTrio();
    // Folders are sorted first, so index 0 is alpha at the root and beta inside alpha. Each browse
    // moves the tree and the combo, and two VK_BACK presses lead back to the root.
    list->BrowseTo(list->FolderAt(0)->AbsoluteID());  // alpha
    EXPECT_EQ(tree->GetPath(), root + "/alpha");
    EXPECT_EQ(ComboPath(), root + "/alpha");
    list->BrowseTo(list->FolderAt(0)->AbsoluteID());  // beta
    EXPECT_EQ(tree->GetPath(), root + "/alpha/beta");
    EXPECT_EQ(Lines(*combo), (std::vector<std::string>{"tree", "  alpha", "    >beta", "  gamma"}));
    Key(list, VK_BACK);
    Key(list, VK_BACK);
    EXPECT_EQ(ListPath(), root);
    EXPECT_EQ(tree->GetPath(), root);
    EXPECT_EQ(ComboPath(), root);
}

// Which linked control goes first; the others must go on working without it.
enum class ShellFreed { combo, list, tree };

TEST_F(ShellCombo, AFreedLinkedControlEndsItsLink) {
    // Each pass builds a fresh trio over the fields left dangling by the previous pass. It then
    // frees one control and checks that the other two still follow each other but no longer refer
    // to it.
    for (ShellFreed freed : {ShellFreed::combo, ShellFreed::list, ShellFreed::tree}) {
        SCOPED_TRACE(static_cast<int>(freed));
        NewLinkedTrio();
        switch (freed) {
            case ShellFreed::combo:
                delete combo;
                EXPECT_EQ(tree->ShellComboBox(), nullptr);
                tree->SetPath(root + "/alpha");
                EXPECT_EQ(ListPath(), root + "/alpha") << "the list still follows";
                delete tree;
                delete list;
                break;
            case ShellFreed::list:
                delete list;
                EXPECT_EQ(tree->ShellListView(), nullptr);
                Key(combo, VK_DOWN);
                EXPECT_EQ(tree->GetPath(), root + "/alpha") << "the tree still follows";
                delete combo;
                delete tree;
                break;
            case ShellFreed::tree:
                delete tree;
                EXPECT_EQ(combo->ShellTreeView(), nullptr);
                EXPECT_EQ(list->ShellTreeView(), nullptr);
                Key(combo, VK_DOWN);
                // With the tree gone, the list's GoUp must not reach the combo, which stays on
                // alpha.
                list->GoUp();
                EXPECT_EQ(ComboPath(), root + "/alpha");
                delete list;
                delete combo;
                break;
        }
        display.PumpMessages();
    }
    EXPECT_TRUE(errors.empty());
}

// The owner frees the last made first, so with treeFirstMade false the tree goes first; with true
// it goes last.
TEST_F(ShellCombo, AFormFreesLinkedControlsInEitherOrder) {
    // The owner frees its components one by one, the last made first, without telling the
    // others: each linked control drops its link itself, whether the tree goes first or last.
    for (bool treeFirstMade : {true, false}) {
        SCOPED_TRACE(treeFirstMade);
        TForm* other = MakeForm(560, 260);
        Show(other);
        TsShellTreeView* linkedTree = treeFirstMade ? Child<TsShellTreeView>(other, 8, 40, 240, 210) : nullptr;
        auto* linkedCombo = Child<TsShellComboBox>(other, 8, 8, 240, 24);
        auto* linkedList = Child<TacShellListView>(other, 256, 8, 296, 242);
        if (!linkedTree) linkedTree = Child<TsShellTreeView>(other, 8, 40, 240, 210);
        linkedTree->SetRoot(root);
        linkedTree->HandleNeeded();
        linkedTree->SetShellComboBox(linkedCombo);
        linkedTree->SetShellListView(linkedList);
        linkedTree->SetPath(root + "/alpha");
        display.PumpMessages();
        ASSERT_EQ(linkedList->RootFolder()->ParsingName(), root + "/alpha");
        delete other;
        display.PumpMessages();
    }
    EXPECT_TRUE(errors.empty());
}

// The form's window is captured, and compared with the screen only when Xvfb is installed. The
// dropped state is captured from the whole screen rather than the form. Each bitmap is deleted
// after it is saved.
TEST_F(ShellCombo, ContactSheet) {
    NewLinkedTrio();
    tree->SetPath(root + "/alpha/beta");
    combo->SetFocus();
    display.PumpMessages();
    HBITMAP closed = CaptureWindow(form->Handle());
    EXPECT_TRUE(SavePng(closed, parch::test::PicturePath("shell_combo_contact_sheet.png")));
    if (onscreen::Xvfb::Installed()) {
        EXPECT_EQ(onscreen::CompareWithScreen(form->Handle(), closed, "shell_combo_form"), "");
    }
    DeleteObject(closed);
    combo->SetDroppedDown(true);
    display.PumpMessages();
    HBITMAP dropped = CaptureScreen();
    EXPECT_TRUE(SavePng(dropped, parch::test::PicturePath("shell_combo_dropped.png")));
    DeleteObject(dropped);
    combo->SetDroppedDown(false);
}

}  // namespace
}  // namespace parch
