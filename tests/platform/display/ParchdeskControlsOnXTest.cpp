// Parchdesk's option boxes, document list, folder dialog and hints on a real X server, without
// a window manager and under openbox, driven with the mouse and the keys as a user does. Every
// step waits for what the screen shows; the screen is kept in the build's test output.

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

// Places in the main window (from its top-left corner), as the form lays it out.
constexpr POINT kDeselectAllButton{130, 613};
constexpr POINT kImageFormatText{650, 469};
struct ItemBox {
    const char* Name;
    POINT Arrow;  // the button that drops the list
    RECT Text;    // where the box shows its text
};
constexpr ItemBox kItemBoxes[] = {{"image-format", {694, 469}, {630, 462, 684, 477}},
                                  {"size-filter", {924, 467}, {818, 460, 914, 475}},
                                  {"dpi", {860, 514}, {818, 507, 850, 522}}};

constexpr POINT kDocumentList{270, 280};
constexpr RECT kItemCount{480, 605, 545, 625};  // "checked / listed" under the document list
constexpr RECT kListHeader{8, 121, 480, 136};
constexpr RECT kFirstRowName{46, 139, 320, 151};  // the first row's file name, right of its pictures
constexpr POINT kOutputBox{660, 606};
constexpr POINT kStartButton{896, 599};
// In the folder dialog's window: the tree's top row (the desktop's), the expander of Home under
// it, the third folder in Home (Documents, after alpha and beta) and the buttons.
constexpr RECT kTreeTopRow{120, 49, 430, 65};
constexpr POINT kHomeExpander{129, 73};
constexpr POINT kDocumentsRow{190, 121};
constexpr POINT kCreateButton{53, 383};
constexpr POINT kOkButton{318, 383};

class ParchdeskControlsOnX : public onscreen::ParchdeskDesktop {
protected:
    void SetUp() override {
        if (ServersMissing()) GTEST_SKIP() << "Xvfb or openbox is not installed";
        ASSERT_NO_FATAL_FAILURE(OpenDesktop("parchdesk-controls-on-x"));
    }
    void TearDown() override { CloseDesktop(); }
};

// Enter in a list dropped with the mouse takes the item the arrows reached and closes the list;
// it pressed the button clicked last instead ("Deselect all" here) and left the list open.
TEST_P(ParchdeskControlsOnX, EnterInADroppedListChoosesTheItem) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    for (const auto& [name, arrow, text] : kItemBoxes) {
        SCOPED_TRACE(name);
        ClickAt(kDeselectAllButton);
        ASSERT_TRUE(HoldsStill(main_));
        const std::vector<long> before = Patch(text);
        ClickAt(arrow);
        ASSERT_TRUE(WaitUntil([&] { return !OtherWindows().empty(); })) << "the list did not drop";
        // Three down: the image format's longest item, "JPEG-2000", shows whole in the box.
        for (int i = 0; i < 3; ++i) x_->Tap(XK_Down);
        x_->Tap(XK_Return);
        const bool closed = WaitUntil([&] { return OtherWindows().empty(); });
        ASSERT_TRUE(HoldsStill(main_));
        SaveShot(std::string(closed ? "chosen-" : "still-dropped-") + name);
        EXPECT_TRUE(closed) << "the list stays open";
        EXPECT_NE(Patch(text), before) << "the box shows what it showed before";
        if (!closed) x_->Tap(XK_Escape);
        ASSERT_TRUE(WaitUntil([&] { return OtherWindows().empty(); }));
    }
}

// "Create" in the output folder's dialog under Desktop > Home > Documents makes the folder there,
// with the rename box over its row: the tree jumped to the same folder reached through Computer
// and put the box over another row. Escape gives the rename up; a name typed and Enter renames
// the folder, and the run writes into it (OK took the old name, and the run made it anew).
TEST_P(ParchdeskControlsOnX, FolderCreatedInTheDialogIsRenamedAndUsed) {
    const fs::path documents = work_ / "home" / "Documents";
    fs::create_directories(work_ / "home" / ".cache");
    fs::create_directories(documents);
    const fs::path document = work_ / "docs" / "sample.pdf";
    fs::create_directories(document.parent_path());
    fs::copy_file(fs::path(PARCH_SOURCE_DIR) / "samples" / "sample.pdf", document);
    const fs::path openerLog = work_ / "opened.log";
    std::ofstream(work_ / "opener") << "#!/bin/sh\necho \"$@\" >> '" << openerLog.string() << "'\n";
    fs::permissions(work_ / "opener", fs::perms::owner_all);
    ASSERT_NO_FATAL_FAILURE(StartMainWindow({"PARCH_SHELL_OPEN=" + (work_ / "opener").string()}));

    const std::vector<long> noDocuments = Patch(kItemCount);
    ASSERT_EQ(x_->DropFiles(main_, At(kDocumentList).x, At(kDocumentList).y, {document.string()}), "");
    ASSERT_TRUE(WaitUntil([&] { return Patch(kItemCount) != noDocuments; })) << "nothing was listed";
    ASSERT_TRUE(HoldsStill(main_));

    ClickAt(kOutputBox);
    std::vector<Window> seen;
    ASSERT_TRUE(WaitUntil([&] { return !(seen = OtherWindows()).empty(); })) << "no folder dialog";
    const Window dialog = seen.front();
    ASSERT_TRUE(HoldsStill(dialog));
    const xdesktop::Place at = x_->PlaceOf(dialog);
    const auto clickInDialog = [&](POINT p) {
        x_->Click(at.x + p.x, at.y + p.y);
        return HoldsStill(dialog);
    };
    const auto treeTop = [&] {
        return ScreenPatch(RECT{at.x + kTreeTopRow.left, at.y + kTreeTopRow.top, at.x + kTreeTopRow.right,
                                at.y + kTreeTopRow.bottom});
    };
    ASSERT_TRUE(clickInDialog(kHomeExpander));
    ASSERT_TRUE(clickInDialog(kDocumentsRow));
    SaveShot("folder-dialog-documents");
    const std::vector<long> topBefore = treeTop();

    ASSERT_TRUE(clickInDialog(kCreateButton));
    SaveShot("folder-dialog-after-create");
    ASSERT_TRUE(WaitUntil([&] { return fs::is_directory(documents / "New folder1"); }));
    EXPECT_EQ(treeTop(), topBefore) << "the tree jumped to another branch";
    Type("gone");
    x_->Tap(XK_Escape);
    ASSERT_TRUE(HoldsStill(dialog));
    SaveShot("folder-dialog-after-escape");
    EXPECT_TRUE(x_->PlaceOf(dialog).viewable) << "Escape closed the dialog";
    EXPECT_FALSE(fs::exists(documents / "gone")) << "Escape renamed the folder";

    ASSERT_TRUE(clickInDialog(kDocumentsRow));
    ASSERT_TRUE(clickInDialog(kCreateButton));
    ASSERT_TRUE(WaitUntil([&] { return fs::is_directory(documents / "New folder2"); }));
    Type("mine");
    x_->Tap(XK_Return);
    ASSERT_TRUE(WaitUntil([&] { return fs::is_directory(documents / "mine"); })) << "not renamed";
    ASSERT_TRUE(HoldsStill(dialog));
    SaveShot("folder-dialog-renamed");
    x_->Click(at.x + kOkButton.x, at.y + kOkButton.y);
    ASSERT_TRUE(WaitUntil([&] { return !x_->PlaceOf(dialog).viewable; })) << "the dialog stays";

    ClickAt(kStartButton);
    std::string opened;
    const bool ran = WaitUntil([&] {
        std::ifstream in(openerLog);
        return static_cast<bool>(std::getline(in, opened));
    });
    SaveShot(ran ? "run-done" : "run-not-done");
    ASSERT_TRUE(ran) << "the run did not end";
    EXPECT_EQ(opened, (documents / "mine").string());
    EXPECT_TRUE(fs::exists(documents / "mine" / "sample.txt"));
    EXPECT_FALSE(fs::exists(documents / "New folder2")) << "the run made the old name anew";
}

// While documents are read the list shows its header and rows, also behind the password prompt
// (it went blank); shut for the reading, it shows them greyed.
TEST_P(ParchdeskControlsOnX, TheListKeepsItsPictureWhileDocumentsAreRead) {
    const fs::path docs = work_ / "docs";
    fs::create_directories(docs);
    fs::copy_file(fs::path(PARCH_SOURCE_DIR) / "samples" / "sample.pdf", docs / "plain.pdf");
    const std::string command = "qpdf --encrypt secret secret 256 -- '" + (docs / "plain.pdf").string() + "' '" +
                                (docs / "locked.pdf").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    const std::vector<long> noDocuments = Patch(kItemCount);
    ASSERT_EQ(x_->DropFiles(main_, At(kDocumentList).x, At(kDocumentList).y, {(docs / "plain.pdf").string()}), "");
    ASSERT_TRUE(WaitUntil([&] { return Patch(kItemCount) != noDocuments; })) << "nothing was listed";
    ASSERT_TRUE(HoldsStill(main_));
    // Text, black or greyed, against the white of an empty row or header.
    const auto inked = [](const std::vector<long>& pixels) {
        return std::count_if(pixels.begin(), pixels.end(), [](long c) {
            return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 200;
        });
    };
    const long header = inked(Patch(kListHeader)), row = inked(Patch(kFirstRowName));

    ASSERT_EQ(x_->DropFiles(main_, At(kDocumentList).x, At(kDocumentList).y, {(docs / "locked.pdf").string()}), "");
    std::vector<Window> seen;
    ASSERT_TRUE(WaitUntil([&] { return !(seen = OtherWindows()).empty(); })) << "no password prompt";
    ASSERT_TRUE(HoldsStill(seen.front()));
    const bool kept = inked(Patch(kListHeader)) > header / 2 && inked(Patch(kFirstRowName)) > row / 2;
    SaveShot(kept ? "list-behind-the-prompt" : "list-blank-behind-the-prompt");
    EXPECT_TRUE(kept) << "the list lost its picture while the documents were read";
    x_->Tap(XK_Escape);
    ASSERT_TRUE(WaitUntil([&] { return OtherWindows().empty(); }));
}

// A hint shows its body to its last column and row, with no black edge there (a soft shadow's mask
// that started black left one).
TEST_P(ParchdeskControlsOnX, AHintHasNoBlackEdge) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    MoveTo(kImageFormatText);
    Window hint = 0;
    ASSERT_TRUE(WaitUntil([&] {
        for (Window w : x_->ViewableWindowsOf(program_->Pid())) {
            const xdesktop::Place p = x_->PlaceOf(w);
            if (x_->TypeOf(w) == "_NET_WM_WINDOW_TYPE_TOOLTIP" && p.width < home_.width / 2) hint = w;
        }
        return hint != 0;
    })) << "no hint came up";
    ASSERT_TRUE(HoldsStill(hint));
    const xdesktop::Place at = x_->PlaceOf(hint);
    const std::vector<long> right = ScreenPatch(RECT{at.x + at.width - 1, at.y, at.x + at.width, at.y + at.height});
    const std::vector<long> bottom = ScreenPatch(RECT{at.x, at.y + at.height - 1, at.x + at.width, at.y + at.height});
    const auto black = [](const std::vector<long>& line) {
        return std::count_if(line.begin(), line.end(), [](long c) { return (c & 0xFFFFFF) == 0; });
    };
    SaveShot("hint");
    EXPECT_LT(black(right), static_cast<long>(right.size()) / 2) << "the hint's right column is black";
    EXPECT_LT(black(bottom), static_cast<long>(bottom.size()) / 2) << "the hint's bottom row is black";
}

// The pager and the size filter's spin edit stand disabled from the start: their buttons show
// greyed in the edit's face. The buttons' window, which paints nothing while its edit is
// disabled, stayed over them as a black block (the skin came after the form disabled them).
TEST_P(ParchdeskControlsOnX, SpinEditsDisabledFromTheStartShowTheirGreyedButtons) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    const struct {
        const char* Name;
        RECT Buttons;  // inside the spin buttons' window
    } kSpins[] = {{"pager", {630, 422, 644, 436}}, {"size-filter", {854, 485, 868, 498}}};
    SaveShot("disabled-spin-edits");
    for (const auto& [name, buttons] : kSpins) {
        SCOPED_TRACE(name);
        const std::vector<long> pixels = Patch(buttons);
        const long black = std::count_if(pixels.begin(), pixels.end(), [](long c) { return (c & 0xFFFFFF) == 0; });
        EXPECT_LT(black, static_cast<long>(pixels.size()) / 4) << black << " of " << pixels.size() << " pixels black";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ParchdeskControlsOnX, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "WithoutWindowManager";
                         });

}  // namespace
}  // namespace parch
