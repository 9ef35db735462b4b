// Parchdesk as a new user meets it on a real X screen (the built program in a copy of its
// program folder, on a private Xvfb server, once without a window manager and once under
// openbox): the folder dialog's root buttons in their order, shortcuts that keep out of the text
// boxes, the output folder's clear button and "Create subfolders", the open dialog's labels under
// a message box, a duplicate reached through "..", and the list's width after the window was made
// narrow and wide again. Every step waits
// for what the screen shows; the screen is kept in the build's test output.

#include "tests/platform/display/OnScreenCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/display/ParchdeskDesktop.h"
#include "tests/platform/display/StartedProgram.h"
#include "tests/platform/display/XDesktopDriver.h"

namespace parch {
namespace {

namespace fs = std::filesystem;
using onscreen::WaitUntil;
using xdesktop::Place;

// Places in the main window (from its top-left corner), as the form lays it out.
constexpr POINT kMenuTab{26, 37};
constexpr POINT kAddFolderButton{154, 81};
constexpr POINT kFirstRow{200, 145};
constexpr POINT kDocumentList{270, 280};
constexpr POINT kPrefixBox{906, 539};
constexpr POINT kCreateSubfolders{734, 537};
constexpr RECT kCreateSubfoldersBox{727, 530, 741, 544};
constexpr POINT kClearOutputButton{574, 606};
constexpr POINT kOutputBox{660, 606};
constexpr RECT kItemCount{480, 605, 545, 625};  // "checked / listed" under the document list
// A row through the empty list's middle, from inside the list to the preview beside it.
constexpr RECT kListMiddleRow{250, 400, 800, 401};
// In the folder dialog's window: the root column's buttons (70 high, stacked from the column's
// top) and the tree's first row, which holds the tree's root.
constexpr int kRootButtonLeft = 61;
constexpr int kFirstRootButtonTop = 87;
constexpr int kRootButtonHeight = 70;
constexpr POINT kTreeFirstRow{176, 60};
constexpr POINT kTreeHomeRow{171, 76};  // under the desktop's row
// "Remove duplications" in the Edit menu, dropped from the Menu tab.
constexpr POINT kRemoveDuplicationsItem{168, 176};
constexpr POINT kDialogOk{318, 386};

class ParchdeskUseOnX : public onscreen::ParchdeskDesktop {
protected:
    void SetUp() override {
        if (ServersMissing()) GTEST_SKIP() << "Xvfb or openbox is not installed";
        ASSERT_NO_FATAL_FAILURE(OpenDesktop("parchdesk-use-on-x"));
        openerLog_ = work_ / "opened.log";
        std::ofstream(work_ / "opener") << "#!/bin/sh\necho \"$@\" >> '" << openerLog_.string() << "'\n";
        fs::permissions(work_ / "opener", fs::perms::owner_all);
    }
    void TearDown() override { CloseDesktop(); }

    // Starts the program with the desktop's opener replaced by one that logs what it is given.
    void StartMainWindow() { ParchdeskDesktop::StartMainWindow({"PARCH_SHELL_OPEN=" + (work_ / "opener").string()}); }

    // The first other window once one stands; 0 when none came.
    Window AwaitOtherWindow() {
        std::vector<Window> seen;
        if (!WaitUntil([&] { return !(seen = OtherWindows()).empty(); })) return 0;
        return HoldsStill(seen.front()) ? seen.front() : 0;
    }
    bool AwaitNoOtherWindow() {
        return WaitUntil([&] { return OtherWindows().empty(); });
    }

    // Writes the sample document to the path.
    static std::string Document(const fs::path& path) {
        fs::create_directories(path.parent_path());
        fs::copy_file(fs::path(PARCH_SOURCE_DIR) / "samples" / "sample.pdf", path, fs::copy_options::overwrite_existing);
        return path.string();
    }
    // Drops the files on the list and waits until the count under it changed and stands.
    void DropOnList(const std::vector<std::string>& paths) {
        const std::vector<long> before = Patch(kItemCount);
        const POINT list = At(kDocumentList);
        ASSERT_EQ(x_->DropFiles(main_, list.x, list.y, paths), "");
        const bool listed = WaitUntil([&] { return Patch(kItemCount) != before; });
        if (!listed) SaveShot("dropped-nothing-listed");
        ASSERT_TRUE(listed) << "nothing was listed";
        ASSERT_TRUE(HoldsStill(main_));
    }
    std::vector<std::string> OpenedTargets(std::size_t atLeast) {
        std::vector<std::string> lines;
        WaitUntil([&] {
            lines.clear();
            std::ifstream in(openerLog_);
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            return lines.size() >= atLeast;
        });
        return lines;
    }

    // Where the empty list's white ends, along a row through its middle; -1 when nowhere.
    int ListRightEdge() const {
        const std::vector<long> row = Patch(kListMiddleRow);
        for (std::size_t i = 0; i < row.size(); ++i)
            if ((row[i] & 0xFFFFFF) != 0xFFFFFF) return kListMiddleRow.left + static_cast<int>(i);
        return -1;
    }

    fs::path openerLog_;
};

// Add Folder's dialog stacks its root buttons Desktop, Computer, Documents from the top: the
// third roots the tree at the documents folder, whose document OK then lists. The buttons used
// to stack Desktop, Documents, Computer.
TEST_P(ParchdeskUseOnX, FolderDialogsRootButtonsStandInTheirOrder) {
    fs::create_directories(work_ / "home" / ".config");
    std::ofstream(work_ / "home" / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    Document(work_ / "home" / "Papers" / "paper.pdf");
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    SaveShot("main-window");
    const std::vector<long> emptyCount = Patch(kItemCount);
    ClickAt(kAddFolderButton);
    const Window dialog = AwaitOtherWindow();
    ASSERT_NE(dialog, 0u) << "no folder dialog";
    SaveShot("folder-dialog");
    const Place at = x_->PlaceOf(dialog);
    x_->Click(at.x + kRootButtonLeft, at.y + kFirstRootButtonTop + 2 * kRootButtonHeight);
    ASSERT_TRUE(HoldsStill(dialog));
    x_->Click(at.x + kTreeFirstRow.x, at.y + kTreeFirstRow.y);
    ASSERT_TRUE(HoldsStill(dialog));
    SaveShot("folder-dialog-documents");
    x_->Click(at.x + kDialogOk.x, at.y + kDialogOk.y);
    ASSERT_TRUE(WaitUntil([&] { return !x_->PlaceOf(dialog).viewable; })) << "the dialog stays";
    const bool listed = WaitUntil([&] { return Patch(kItemCount) != emptyCount; });
    SaveShot(listed ? "documents-listed" : "nothing-listed");
    EXPECT_TRUE(listed) << "the third root button did not lead to the documents folder";
}

// With a row selected, Ctrl+V in the prefix box pastes and starts no viewer (it started the
// system's PDF program); in the list it still does.
TEST_P(ParchdeskUseOnX, CtrlVInATextBoxStartsNothing) {
    const std::string pdf = Document(work_ / "docs" / "a.pdf");
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    ASSERT_NO_FATAL_FAILURE(DropOnList({pdf}));
    ClickAt(kFirstRow);
    ASSERT_TRUE(HoldsStill(main_));
    ClickAt(kPrefixBox);
    ASSERT_TRUE(HoldsStill(main_));
    Chord(XK_Control_L, XK_v);
    Chord(XK_Control_L, XK_a);
    ASSERT_TRUE(HoldsStill(main_));
    EXPECT_TRUE(OtherWindows().empty()) << "Ctrl+A in the box opened a dialog";
    // The same key in the list opens the document; the log then holds that open alone.
    ClickAt(kFirstRow);
    ASSERT_TRUE(HoldsStill(main_));
    Chord(XK_Control_L, XK_v);
    EXPECT_EQ(OpenedTargets(1), std::vector<std::string>{pdf});
    SaveShot("after-ctrl-v");
}

// The clear button empties the output folder and unticks "Create subfolders" (it stayed
// ticked, and the next run wrote a subfolder beside the document).
TEST_P(ParchdeskUseOnX, ClearingTheOutputFolderUnticksCreateSubfolders) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    ClickAt(kOutputBox);
    const Window dialog = AwaitOtherWindow();
    ASSERT_NE(dialog, 0u) << "no folder dialog";
    const Place at = x_->PlaceOf(dialog);
    x_->Click(at.x + kTreeHomeRow.x, at.y + kTreeHomeRow.y);
    ASSERT_TRUE(HoldsStill(dialog));
    x_->Click(at.x + kDialogOk.x, at.y + kDialogOk.y);
    ASSERT_TRUE(AwaitNoOtherWindow()) << "the dialog stays";
    ASSERT_TRUE(HoldsStill(main_));
    ClickAt(kCreateSubfolders);
    const bool ticked = WaitUntil([&] { return ShowsCheckMark(kCreateSubfoldersBox); });
    if (!ticked) SaveShot("subfolders-not-ticked");
    ASSERT_TRUE(ticked) << "the box took no tick";
    ASSERT_TRUE(HoldsStill(main_));
    SaveShot("subfolders-ticked");
    ClickAt(kClearOutputButton);
    const bool unticked = WaitUntil([&] { return !ShowsCheckMark(kCreateSubfoldersBox); });
    SaveShot(unticked ? "cleared-and-unticked" : "cleared-still-ticked");
    EXPECT_TRUE(unticked);
    EXPECT_TRUE(OtherWindows().empty()) << "clearing warned";
}

// The open dialog's labels lie on the dialog's body as it looks, also while a message box stands
// over the dialog (a name that is not there, opened) and the body takes its inactive look: they
// kept the active look, a lighter box behind each of them.
TEST_P(ParchdeskUseOnX, OpenDialogsLabelsLieOnItsBodyUnderAMessageBox) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    ClickAt(kDocumentList);
    Chord(XK_Control_L, XK_o);
    const Window open = AwaitOtherWindow();
    ASSERT_NE(open, 0u) << "no open dialog";
    const Place dialog = x_->PlaceOf(open);
    // Whether most of each label's place ("Look in:", "File name:", "Files of type:", their
    // words' start and what lies between the letters) shows the body's colour beside the labels.
    const auto labelsOnTheBody = [&] {
        const auto at = [&](int x, int y) { return POINT{dialog.x + x, dialog.y + (y < 0 ? dialog.height + y : y)}; };
        const POINT body = at(30, -41);
        const long bodyColour = server_->Pixel(body.x, body.y);
        for (const int top : {45, -61, -32}) {
            const POINT from = at(12, top);
            const std::vector<long> label = ScreenPatch(RECT{from.x, from.y, from.x + 48, from.y + 12});
            if (std::count(label.begin(), label.end(), bodyColour) * 2 < static_cast<long>(label.size())) return false;
        }
        return true;
    };
    EXPECT_TRUE(labelsOnTheBody()) << "the labels lie in boxes of their own";
    ASSERT_NO_FATAL_FAILURE(ClickIntoFileNameBox(open));
    Type((work_ / "not-there.lst").string());
    x_->Tap(XK_Return);
    std::vector<Window> shown;
    ASSERT_TRUE(WaitUntil([&] { return (shown = OtherWindows()).size() == 2; })) << "no message over the dialog";
    for (Window w : shown) ASSERT_TRUE(HoldsStill(w));
    SaveShot("open-dialog-under-a-message");
    EXPECT_TRUE(labelsOnTheBody()) << "the labels lie in boxes of their own under the message";
    x_->Tap(XK_Return);
    ASSERT_TRUE(WaitUntil([&] { return OtherWindows().size() == 1; })) << "the message stayed";
    ASSERT_TRUE(WaitUntil([&] { return x_->KeyboardHolder() == open; })) << "the dialog did not take the keys back";
    x_->Tap(XK_Escape);
    EXPECT_TRUE(AwaitNoOtherWindow()) << "the dialog stayed";
}

// A list file's "../in/a.pdf" and the same document dropped from its folder are one document:
// "Remove duplications" (Menu, Edit) leaves one. The list file's entry kept its "..", and the
// names were compared as text.
TEST_P(ParchdeskUseOnX, RemoveDuplicationsFindsADuplicateThroughDotDot) {
    const std::string pdf = Document(work_ / "docs" / "in" / "a.pdf");
    fs::create_directories(work_ / "docs" / "lists");
    std::ofstream(work_ / "docs" / "lists" / "one.lst") << "../in/a.pdf\r\n";
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    // The list file, by Ctrl+O, its name and Enter.
    const std::vector<long> emptyCount = Patch(kItemCount);
    ClickAt(kDocumentList);
    Chord(XK_Control_L, XK_o);
    const Window open = AwaitOtherWindow();
    ASSERT_NE(open, 0u) << "no open dialog";
    ASSERT_TRUE(HoldsStill(open));
    ASSERT_NO_FATAL_FAILURE(ClickIntoFileNameBox(open));
    Type((work_ / "docs" / "lists" / "one.lst").string());
    x_->Tap(XK_Return);
    ASSERT_TRUE(WaitUntil([&] { return Patch(kItemCount) != emptyCount; })) << "the list file was not read";
    // The count is the one of a single document once two looks, a still window apart, agree: a
    // reading slowed down by a busy machine may rest longer than the window's stillness lasts.
    ASSERT_TRUE(HoldsStill(main_));
    std::vector<long> oneListed = Patch(kItemCount);
    for (int look = 0; look < 5; ++look) {
        ASSERT_TRUE(HoldsStill(main_));
        std::vector<long> again = Patch(kItemCount);
        if (again == oneListed) break;
        oneListed = std::move(again);
    }
    SaveShot("one-listed");
    ASSERT_NO_FATAL_FAILURE(DropOnList({pdf}));
    SaveShot("listed-twice");
    // Menu, Edit (by the keys), then a click on the item.
    ClickAt(kMenuTab);
    const Window menu = AwaitOtherWindow();
    ASSERT_NE(menu, 0u) << "no menu";
    for (KeySym key : {XK_Down, XK_Down, XK_Right}) x_->Tap(key);
    std::vector<Window> shown;
    ASSERT_TRUE(WaitUntil([&] { return (shown = OtherWindows()).size() == 2; })) << "the Edit menu did not open";
    ASSERT_TRUE(HoldsStill(shown.back()));
    SaveShot("edit-menu");
    ClickAt(kRemoveDuplicationsItem);
    ASSERT_TRUE(WaitUntil([&] { return (shown = OtherWindows()).size() == 1 && shown.front() != menu; }))
        << "no message";
    const Window box = AwaitOtherWindow();
    SaveShot("duplicates-message");
    ASSERT_NE(box, 0u);
    x_->Tap(XK_Return);
    ASSERT_TRUE(AwaitNoOtherWindow());
    const bool one = WaitUntil([&] { return Patch(kItemCount) == oneListed; });
    SaveShot(one ? "one-left" : "both-left");
    EXPECT_TRUE(one) << "the duplicate through \"..\" stayed";
}

// Made narrow by its right edge and wide again, the window gives the list back its width: the
// list's end, the splitter and the count beside them stand where they stood (the preview kept
// the room, the list a scroll bar).
TEST_P(ParchdeskUseOnX, TheListGetsItsWidthBackWhenTheWindowWidensAgain) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    const int before = ListRightEdge();
    ASSERT_GT(before, 0);
    const auto dragRightEdge = [&](int dx) {
        const Place now = x_->PlaceOf(main_);
        const int x = now.x + now.width - 2, y = now.y + now.height / 2;
        x_->MoveTo(x, y);
        xdesktop::XDriver::Pause();
        x_->Button(true);
        for (int step = 1; step <= 10; ++step) {
            x_->MoveTo(x + dx * step / 10, y);
            xdesktop::XDriver::Pause();
        }
        x_->Button(false);
    };
    dragRightEdge(-500);
    ASSERT_TRUE(WaitUntil([&] { return x_->PlaceOf(main_).width < 900; })) << "the window did not narrow";
    ASSERT_TRUE(HoldsStill(main_));
    SaveShot("narrowed");
    home_ = x_->PlaceOf(main_);
    EXPECT_LT(ListRightEdge(), before) << "the narrow window took its width from the list";
    const int narrow = home_.width;
    dragRightEdge(952 - narrow);
    ASSERT_TRUE(WaitUntil([&] { return x_->PlaceOf(main_).width == 952; })) << "the window did not widen again";
    ASSERT_TRUE(HoldsStill(main_));
    home_ = x_->PlaceOf(main_);
    SaveShot("widened-again");
    EXPECT_EQ(ListRightEdge(), before) << "the list did not get its width back";
}

INSTANTIATE_TEST_SUITE_P(Screens, ParchdeskUseOnX, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "WithoutWindowManager";
                         });

}  // namespace
}  // namespace parch
