// The shell tree over a folder tree the tests build: the root node, keys walking and expanding
// the tree, object types, paths, renaming in place, shell verbs and following the file system.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ShellPins.h"
#include "platform/display/PngFile.h"
#include "platform/os/Files.h"
#include "platform/win/Compositor.h"
#include "skin/controls/acShellCtrls.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

namespace fs = std::filesystem;

// Bound on the virtual time PumpUntil waits for a condition; with 2 ms steps that is at most 30000
// rounds, and each round also sleeps half a millisecond of real time.
constexpr std::uint64_t kShellTreeBoundMs = 60000;
constexpr std::uint64_t kShellTreeStepMs = 2;

// Reads the file's bytes unchanged; a file that cannot be opened gives an empty string, so the
// result can serve as a failure message even when the file is absent.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// root/{alpha/{beta/}, gamma/, notes.txt}.
class ShellTree : public test::ShellFolderFixture {
protected:
    // notes.txt gives root a non-folder besides the folders, which only trees built with
    // otNonFolders list.
    void SetUp() override {
        pins = &test::PinShellEnvironment();
        MakeFolderTree();
        std::ofstream(root + "/notes.txt") << "notes";
        test::LoadInternalSkin(manager);
        form = MakeForm(320, 300);
        Show(form);
    }

    // Builds a tree of 300 by 280 at 8,8 inside the 320 by 300 form; an empty rootName roots it at
    // the fixture's folder. The handle is made and messages pumped, so callers can read the root's
    // children at once.
    TsShellTreeView* NewTree(TacShellObjectTypes types = {TacShellObjectType::otFolders, TacShellObjectType::otHidden},
                             const TacRoot& rootName = {}) {
        auto* tree = Child<TsShellTreeView>(form, 8, 8, 300, 280);
        tree->SetObjectTypes(types);
        tree->SetRoot(rootName.empty() ? root : rootName);
        tree->HandleNeeded();
        display.PumpMessages();
        return tree;
    }

    // Captions of the node's direct children in tree order, walking the sibling links; a node
    // without children gives an empty vector.
    std::vector<std::string> ChildTexts(TTreeNode* node) {
        std::vector<std::string> texts;
        for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling())
            texts.push_back(child->Text());
        return texts;
    }

    // The control takes the focus first so the key press reaches it, and messages are pumped so
    // the key's handling is done before the caller checks.
    void Key(TWinControl* control, UINT key) {
        control->SetFocus();
        display.PressKey(key);
        display.PumpMessages();
    }

    // Each round pumps, tests done, moves the virtual clock on 2 ms and sleeps 0.5 ms of real
    // time; a last pump and test after the bound let a condition met in the final step still
    // count. With done always false it just runs boundMs of virtual time.
    bool PumpUntil(const std::function<bool()>& done, std::uint64_t boundMs = kShellTreeBoundMs) {
        for (std::uint64_t waited = 0; waited < boundMs; waited += kShellTreeStepMs) {
            display.PumpMessages();
            if (done()) return true;
            display.AdvanceTime(kShellTreeStepMs);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        display.PumpMessages();
        return done();
    }

    // The node's caption edited in place to text and taken with Return.
    void RenameInPlace(TsShellTreeView& tree, TTreeNode& node, const char* text) {
        node.SetSelected(true);
        tree.SetFocus();
        // ASSERTs here leave only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
        // stop the test.
        ASSERT_TRUE(node.EditText());
        display.PumpMessages();
        ASSERT_TRUE(tree.IsEditing());
        // The label's edit window is asked of the tree control itself; its text is set directly
        // and Return commits it as though typed.
        HWND edit = reinterpret_cast<HWND>(SendMessage(tree.Handle(), TVM_GETEDITCONTROL, 0, 0));
        SetWindowText(edit, text);
        display.PressKey(VK_RETURN);
        display.PumpMessages();
    }

    // Set in SetUp to the pinned shell environment; the tests read its home folder and opener log
    // through it.
    const test::ShellPins* pins = nullptr;
    TForm* form = nullptr;
};

// While a node fills itself from its folder the pointer over the tree is the hourglass;
// afterwards its own cursor again.
TEST_F(ShellTree, FillingANodeShowsTheHourglass) {
    TsShellTreeView* tree = NewTree();
    tree->SetCursor(crHandPoint);
    std::vector<TCursor> seen;
    // Records the tree's cursor at each folder added during a fill; the handler is set after
    // NewTree, so the root's first fill is not recorded.
    tree->OnAddFolder = [&](TacShellFolder*, bool&) { seen.push_back(tree->Cursor()); };
    TTreeNode* first = tree->Items().GetFirstNode()->GetFirstChild();
    ASSERT_NE(first, nullptr);
    // Expanding alpha fills it with beta, which calls OnAddFolder.
    first->Expand(false);
    display.PumpMessages();
    // Without this, an empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(seen.empty());
    for (TCursor cursor : seen) EXPECT_EQ(cursor, crHourGlass);
    EXPECT_EQ(tree->Cursor(), crHandPoint);
}

// An OnAddFolder handler that raises while a node fills stops the filling and its error reaches
// whoever expanded the node; the pointer and the tree's drawing come back.
TEST_F(ShellTree, AnErrorWhileANodeFillsReachesTheCaller) {
    // delta gives alpha a second child, so the second OnAddFolder call during alpha's fill throws
    // partway through.
    fs::create_directory(root + "/alpha/delta");
    TsShellTreeView* tree = NewTree();
    tree->SetCursor(crHandPoint);
    int added = 0;
    tree->OnAddFolder = [&](TacShellFolder*, bool&) {
        if (++added == 2) throw Exception("no more");
    };
    TTreeNode* first = tree->Items().GetFirstNode()->GetFirstChild();
    ASSERT_NE(first, nullptr);
    EXPECT_THROW(first->Expand(false), Exception);
    display.PumpMessages();
    EXPECT_EQ(added, 2);
    EXPECT_EQ(tree->Cursor(), crHandPoint);
    // The handler holds added by reference; clearing it keeps the tree, which outlives this body,
    // from calling it once added is gone.
    tree->OnAddFolder = nullptr;
}

TEST_F(ShellTree, TheRootNodeIsExpandedAndSelected) {
    TsShellTreeView* tree = NewTree();
    TTreeNode* top = tree->Items().GetFirstNode();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Text(), "tree");
    EXPECT_TRUE(top->Expanded());
    EXPECT_TRUE(top->Selected());
    EXPECT_EQ(tree->GetPath(), root);
    EXPECT_EQ(ChildTexts(top), (std::vector<std::string>{"alpha", "gamma"})) << "folders only, in the folder's order";
    EXPECT_TRUE(top->GetFirstChild()->HasChildren());
    EXPECT_FALSE(top->GetLastChild()->HasChildren()) << "an empty folder shows no button";
}

// The desktop is a virtual folder: its places show under it, and it opens again once closed.
TEST_F(ShellTree, TheDesktopRootListsItsPlaces) {
    // Only folders are listed here, and the root is given by the name rfDesktop instead of a path.
    TsShellTreeView* tree = NewTree({TacShellObjectType::otFolders}, "rfDesktop");
    TTreeNode* top = tree->Items().GetFirstNode();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Text(), "Desktop");
    EXPECT_TRUE(top->HasChildren()) << "the root shows its button";
    EXPECT_TRUE(top->Expanded());
    const std::vector<std::string> places{"Home", "Desktop", "Documents", "Computer"};
    EXPECT_EQ(ChildTexts(top), places);
    top->Collapse(false);
    top->Expand(false);
    EXPECT_TRUE(top->Expanded());
    EXPECT_EQ(ChildTexts(top), places);
    tree->SetPath(pins->home);
    EXPECT_EQ(tree->GetPath(), pins->home);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShellTree, KeysWalkAndExpandTheTree) {
    TsShellTreeView* tree = NewTree();
    struct Step {
        UINT key;
        const char* path;  // below root
        bool alphaExpanded;
    };
    // From the selected root: Down selects alpha; Right expands it; Right again moves into beta;
    // Left returns to alpha, still expanded; Left again collapses it; Down reaches gamma; Up
    // returns to alpha; Home selects the root, whose path is root itself.
    const Step steps[] = {
        {VK_DOWN, "/alpha", false}, {VK_RIGHT, "/alpha", true}, {VK_RIGHT, "/alpha/beta", true},
        {VK_LEFT, "/alpha", true},  {VK_LEFT, "/alpha", false}, {VK_DOWN, "/gamma", false},
        {VK_UP, "/alpha", false},   {VK_HOME, "", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << "key " << step.key << " to " << step.path);
        Key(tree, step.key);
        EXPECT_EQ(tree->GetPath(), root + step.path);
        EXPECT_EQ(tree->Items().GetFirstNode()->GetFirstChild()->Expanded(), step.alphaExpanded);
    }
    EXPECT_TRUE(errors.empty());
}

// A file shown among the folders is never opened by expanding it, by key or by call.
TEST_F(ShellTree, ExpandingAFileOpensNothing) {
    // The log is removed first, so its existence afterwards means something was opened during this
    // test.
    fs::remove(pins->openerLog);
    TsShellTreeView* tree = NewTree({TacShellObjectType::otFolders, TacShellObjectType::otNonFolders});
    TTreeNode* top = tree->Items().GetFirstNode();
    EXPECT_EQ(ChildTexts(top), (std::vector<std::string>{"alpha", "gamma", "notes.txt"}));
    TTreeNode* notes = top->GetLastChild();
    notes->SetSelected(true);
    Key(tree, VK_RIGHT);
    notes->Expand(false);
    // Real time is given for anything launched to write its log before the check; if the log
    // exists its text is shown.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    display.PumpMessages();
    EXPECT_FALSE(fs::exists(pins->openerLog)) << ReadWhole(pins->openerLog);
    EXPECT_EQ(notes->Count(), 0);
    EXPECT_FALSE(notes->HasChildren());
}

TEST_F(ShellTree, ObjectTypesDecideWhichFoldersShowAButton) {
    fs::create_directories(root + "/gamma");
    std::ofstream(root + "/gamma/only-a-file.txt") << "x";
    struct Case {
        TacShellObjectTypes types;
        bool gammaHasButton;
    };
    for (const Case& c : {Case{{TacShellObjectType::otFolders}, false},
                          Case{{TacShellObjectType::otFolders, TacShellObjectType::otNonFolders}, true}}) {
        TsShellTreeView* tree = NewTree(c.types);
        // gamma is the root's second child, after alpha.
        TTreeNode* gamma = tree->Items().GetFirstNode()->GetFirstChild()->GetNextSibling();
        ASSERT_NE(gamma, nullptr);
        EXPECT_EQ(gamma->Text(), "gamma");
        EXPECT_EQ(gamma->HasChildren(), c.gammaHasButton) << c.types.Bits();
        // Each case builds its own tree at the same place, so the one checked is deleted before
        // the next is made.
        delete tree;
    }
}

TEST_F(ShellTree, SetPathExpandsTheWayAndSelects) {
    fs::create_directories(root + "/alpha/beta/deep/deeper");
    TsShellTreeView* tree = NewTree();
    int changes = 0;
    tree->OnChange = [&](TObject*, TTreeNode*) { ++changes; };
    tree->SetPath(root + "/alpha/beta/deep/deeper");
    EXPECT_EQ(tree->GetPath(), root + "/alpha/beta/deep/deeper");
    // Each ancestor of the selected node, up to and including the root node, must be expanded.
    for (TTreeNode* node = tree->Selected()->Parent(); node; node = node->Parent())
        EXPECT_TRUE(node->Expanded()) << node->Text();
    const int changesAfterFirst = changes;
    // The same folder with a trailing separator counts as the current selection, so OnChange must
    // not fire again.
    tree->SetPath(root + "/alpha/beta/deep/deeper/");
    EXPECT_EQ(changes, changesAfterFirst) << "the selected folder again changes nothing";
    EXPECT_THROW(tree->SetPath(root + "/no such folder"), Exception);
    EXPECT_EQ(tree->GetPath(), root + "/alpha/beta/deep/deeper");
}

TEST_F(ShellTree, RenamingInPlaceRenamesTheFolderAndSortsItIn) {
    TsShellTreeView* tree = NewTree();
    TTreeNode* gamma = tree->Items().GetFirstNode()->GetLastChild();
    // gamma is the root's last child; renamed to aardvark it must move before alpha, as the
    // expected order shows.
    ASSERT_NO_FATAL_FAILURE(RenameInPlace(*tree, *gamma, "aardvark"));
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(fs::is_directory(root + "/aardvark"));
    EXPECT_FALSE(fs::exists(root + "/gamma"));
    EXPECT_EQ(ChildTexts(tree->Items().GetFirstNode()), (std::vector<std::string>{"aardvark", "alpha"}));
    EXPECT_EQ(tree->GetPath(), root + "/aardvark");
}

TEST_F(ShellTree, RenamingOntoATakenNameIsRefusedAndKeepsBoth) {
    TsShellTreeView* tree = NewTree();
    TTreeNode* gamma = tree->Items().GetFirstNode()->GetLastChild();
    // alpha is taken, so the rename fails with exactly one error, and neither folder nor the order
    // of nodes changes.
    ASSERT_NO_FATAL_FAILURE(RenameInPlace(*tree, *gamma, "alpha"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front(), "Rename to alpha failed");
    EXPECT_TRUE(fs::is_directory(root + "/gamma"));
    EXPECT_TRUE(fs::is_directory(root + "/alpha/beta"));
    EXPECT_EQ(ChildTexts(tree->Items().GetFirstNode()), (std::vector<std::string>{"alpha", "gamma"}));
}

TEST_F(ShellTree, VerbsRenameDeleteAndPaste) {
    TsShellTreeView* tree = NewTree();
    TTreeNode* gamma = tree->Items().GetFirstNode()->GetLastChild();
    gamma->SetSelected(true);
    tree->SetFocus();
    const std::string before = CurrentFolder();

    bool handled = false;
    tree->HandleVerb("open", handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(CurrentFolder(), before) << "opening never moves the process's current folder";
    tree->HandleVerb("Rename", handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(tree->IsEditing());
    // A wParam of 1 ends the label edit and discards the text, so gamma is not renamed.
    SendMessage(tree->Handle(), TVM_ENDEDITLABELNOW, 1, 0);

    // A delete reported while gamma still exists leaves its node in the tree.
    tree->VerbCompleted("delete", true);
    EXPECT_NE(tree->Items().GetFirstNode()->GetLastChild(), nullptr);
    EXPECT_EQ(tree->Items().GetFirstNode()->GetLastChild()->Text(), "gamma") << "the folder is still there";

    // A folder made under gamma before a paste is reported must show afterwards: the selected node
    // is read again and gains a button.
    fs::create_directories(root + "/gamma/pasted");
    tree->VerbCompleted("paste", true);
    ASSERT_NE(tree->Selected(), nullptr);
    EXPECT_EQ(tree->GetPath(), root + "/gamma");
    EXPECT_TRUE(tree->Selected()->HasChildren()) << "the pasted folder was read";

    // Only once the folder is really gone does a reported delete remove its node.
    fs::remove_all(root + "/gamma");
    tree->VerbCompleted("delete", true);
    EXPECT_EQ(ChildTexts(tree->Items().GetFirstNode()), (std::vector<std::string>{"alpha"}));
}

TEST_F(ShellTree, AutoRefreshFollowsTheFolderOnceABurst) {
    // With automatic advance off, virtual time moves only through PumpUntil's steps, so the quiet
    // period is counted in those steps.
    display.Clock().SetAutoAdvance(false);
    TsShellTreeView* tree = NewTree();
    int reads = 0;
    // alpha is added again on each refill of the root, so counting it counts refreshes after the
    // first fill.
    tree->OnAddFolder = [&](TacShellFolder* folder, bool&) {
        if (folder->ShownName(TacShowExtension::seShow) == "alpha") ++reads;
    };
    tree->SetAutoRefresh(true);
    ASSERT_TRUE(tree->Notifier() && tree->Notifier()->Watching());
    for (int i = 0; i < 200; ++i) fs::create_directories(root + "/new" + std::to_string(i));
    // 202 = the 200 new folders plus alpha and gamma.
    EXPECT_TRUE(PumpUntil([&] { return tree->Items().GetFirstNode()->Count() == 202; }));
    // A condition never met runs five quiet periods of virtual time, long enough for a second
    // refresh to show in reads.
    PumpUntil([] { return false; }, 5 * TacCustomShellChangeNotifier::kQuietMs);
    EXPECT_EQ(reads, 1) << "one refresh for the burst";
    EXPECT_EQ(tree->GetPath(), root) << "the selection survives";

    fs::remove_all(root + "/alpha");
    EXPECT_TRUE(PumpUntil([&] { return tree->Items().GetFirstNode()->Count() == 201; }));
    tree->SetAutoRefresh(false);
    EXPECT_EQ(tree->Notifier(), nullptr);
}

// A new root is watched from the moment it stands, not the folder watched before it.
TEST_F(ShellTree, AutoRefreshWatchesANewRoot) {
    display.Clock().SetAutoAdvance(false);
    TsShellTreeView* tree = NewTree();
    tree->SetAutoRefresh(true);
    // Auto refresh is on before the root changes, so the notifier must move from the old root to
    // the new one.
    tree->SetRoot(root + "/alpha");
    display.PumpMessages();
    ASSERT_EQ(tree->GetPath(), root + "/alpha");
    ASSERT_TRUE(tree->Notifier() && tree->Notifier()->Watching());
    EXPECT_EQ(tree->Notifier()->Root(), root + "/alpha");
    fs::create_directories(root + "/alpha/fresh");
    EXPECT_TRUE(PumpUntil([&] {
        return ChildTexts(tree->Items().GetFirstNode()) == std::vector<std::string>{"beta", "fresh"};
    }));
}

TEST_F(ShellTree, ContactSheet) {
    TsShellTreeView* tree = NewTree();
    tree->SetPath(root + "/alpha/beta");
    tree->SetFocus();
    display.PumpMessages();
    // The whole form is captured and saved as a picture to look at; the checks below read
    // ScreenImage instead.
    HBITMAP picture = CaptureWindow(form->Handle());
    SavePng(picture, parch::test::PicturePath("shell_tree_contact_sheet.png"));
    DeleteObject(picture);

    // The path is opened down to its folder, which stands selected in the skin's selection face;
    // every shown folder has its icon left of its caption.
    ASSERT_NE(tree->Selected(), nullptr);
    EXPECT_EQ(tree->Selected()->Text(), "beta");
    const auto shown = test::ScreenImage(*form, *tree);
    const RECT selected = tree->Selected()->DisplayRect(true);
    const RECT parent = tree->Selected()->Parent()->DisplayRect(true);
    // Compares one pixel just inside the captions of the selected node and its parent, with the
    // top byte masked off so only colour counts.
    EXPECT_NE(test::PixelAt(*shown, selected.left + 1, selected.top + 1) & 0xFFFFFF,
              test::PixelAt(*shown, parent.left + 1, parent.top + 1) & 0xFFFFFF)
        << "the selected caption stands out";
    for (TTreeNode* node = tree->Selected(); node; node = node->Parent()) {
        SCOPED_TRACE(node->Text());
        const RECT caption = node->DisplayRect(true);
        // Background is sampled 4 pixels right of the caption; the icon band runs from 20 pixels
        // left of the caption (clamped at 0) to 2 pixels short of it, and more than 20 of its
        // pixels must differ from that background.
        const std::uint32_t background = test::PixelAt(*shown, caption.right + 4, caption.top + 1) & 0xFFFFFF;
        int icon = 0;
        for (int y = caption.top; y < caption.bottom; ++y)
            for (int x = std::max(0, caption.left - 20); x < caption.left - 2; ++x)
                icon += (test::PixelAt(*shown, x, y) & 0xFFFFFF) != background;
        EXPECT_GT(icon, 20);
    }
}

}  // namespace
}  // namespace parch
