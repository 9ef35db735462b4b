// Parchdesk's document list on a real X server, without a window manager and under openbox: the
// list is drawn in the skin, though the main window shades its rows itself. A selected row shows
// the skin's selection colour, never the platform's blue; the row under the pointer lights up.
// The screen is kept in the build's test output.

#include "tests/platform/display/OnScreenCheck.h"

#include <filesystem>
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
constexpr POINT kDocumentList{270, 280};
constexpr int kFirstRowTop = 137;
constexpr int kRowHeight = 16;
// A blank stretch of a row: the left part of its page count (the page range would open a box).
constexpr int kRowBlankX = 330;
// The stretch of a row that shows the file's name.
constexpr int kNameLeft = 40;
constexpr int kNameRight = 300;

// The internal skin's selection: its focused face and the unfocused one.
constexpr long kSelectionFocused = 0x4682B4;
constexpr long kSelectionUnfocused = 0xD6E4F0;
// What the platform's list draws a selected row with.
constexpr long kPlatformBlue = 0x0078D7;

class ParchdeskListOnX : public onscreen::ParchdeskDesktop {
protected:
    void SetUp() override {
        if (ServersMissing()) GTEST_SKIP() << "Xvfb or openbox is not installed";
        ASSERT_NO_FATAL_FAILURE(OpenDesktop("parchdesk-list-on-x"));
    }
    void TearDown() override { CloseDesktop(); }

    static POINT RowPoint(int row) { return {kRowBlankX, kFirstRowTop + row * kRowHeight + kRowHeight / 2}; }
};

TEST_P(ParchdeskListOnX, TheSelectedRowShowsTheSkinsSelection) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    const fs::path docs = work_ / "docs";
    fs::create_directories(docs);
    std::vector<std::string> paths;
    for (const char* name : {"first.pdf", "second.pdf", "third.pdf"}) {
        fs::copy_file(fs::path(PARCH_SOURCE_DIR) / "samples" / "sample.pdf", docs / name);
        paths.push_back((docs / name).string());
    }
    // The file name column of the third row, a line of text high. The name shown is the file's
    // whole path, shortened to fit: which glyph falls on a given pixel depends on where the case
    // runs, so the row is looked at as a whole.
    const RECT thirdName{kNameLeft, kFirstRowTop + 2 * kRowHeight + 2, kNameRight, kFirstRowTop + 3 * kRowHeight - 2};
    const std::vector<long> emptyRow = Patch(thirdName);
    ASSERT_EQ(x_->DropFiles(main_, At(kDocumentList).x, At(kDocumentList).y, paths), "");
    ASSERT_TRUE(WaitUntil([&] { return Patch(thirdName) != emptyRow; })) << "nothing was listed";
    ASSERT_TRUE(HoldsStill(main_)) << "the reading did not come to an end";

    // A click on the second row selects it and gives the list the focus.
    ClickAt(RowPoint(1));
    const bool selected = WaitUntil([&] { return PixelAt(RowPoint(1)) == kSelectionFocused; });
    SaveShot(selected ? "row-selected" : "row-not-in-the-selection-colour");
    EXPECT_TRUE(selected) << "the selected row shows " << std::hex << PixelAt(RowPoint(1));
    EXPECT_NE(PixelAt(RowPoint(1)), kPlatformBlue);

    // The row under the pointer lights up: the selection at half strength over the list's face.
    const long before = PixelAt(RowPoint(2));
    MoveTo(RowPoint(2));
    const bool hot = WaitUntil([&] {
        const long now = PixelAt(RowPoint(2));
        return now != before && now != kSelectionFocused && now != kSelectionUnfocused;
    });
    SaveShot(hot ? "row-under-the-pointer" : "row-under-the-pointer-unlit");
    EXPECT_TRUE(hot) << "the row under the pointer shows " << std::hex << PixelAt(RowPoint(2));
}

INSTANTIATE_TEST_SUITE_P(Screens, ParchdeskListOnX, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "WithoutWindowManager";
                         });

}  // namespace
}  // namespace parch
