// Parchdesk used on a real X server as a new user meets it: the list while a folder is read, the
// preview's paging during a reading, a run with "Stop on error", the DPI box left behind when
// images are unticked and a clicked button. Each step waits for what the
// screen shows; the screen is kept in the build's test output.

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
constexpr POINT kDocumentList{270, 280};
constexpr RECT kItemCount{480, 605, 545, 625};  // "checked / listed" under the document list
// The rows of the list below its fourth, left of where a box centred on the window comes.
constexpr RECT kRowsBelowTheFourth{40, 139 + 4 * 16, 250, 580};
constexpr POINT kFirstRowName{200, 145};
constexpr POINT kStartButton{896, 599};
constexpr RECT kStartFace{860, 585, 935, 625};
constexpr POINT kMenuTab{43, 40};
constexpr POINT kImagesCheck{570, 472};
constexpr RECT kImagesCheckBox{563, 467, 577, 481};
constexpr RECT kDpiText{818, 507, 850, 522};
// The left part of the button's face, with its frame: the hint that comes under the pointer
// in its middle stays right of it.
constexpr RECT kSelectAllFace{6, 605, 40, 628};
constexpr POINT kSelectAll{45, 616};
constexpr POINT kDeselectAll{130, 613};
// The preview's page and its bar: the page buttons and the pager's number.
constexpr RECT kPreviewPage{560, 160, 940, 405};
constexpr POINT kFirstPageButton{558, 430};
constexpr POINT kNextPageButton{658, 430};
constexpr POINT kLastPageButton{676, 430};
constexpr POINT kPagerUpArrow{636, 426};
constexpr RECT kPagerNumber{591, 424, 630, 437};

constexpr long kStopRed = 0xD02020;

class ParchdeskDeskOnX : public onscreen::ParchdeskDesktop {
protected:
    void SetUp() override {
        if (ServersMissing()) GTEST_SKIP() << "Xvfb or openbox is not installed";
        ASSERT_NO_FATAL_FAILURE(OpenDesktop("parchdesk-desk-on-x"));
        docs_ = work_ / "docs";
        fs::create_directories(docs_);
    }
    void TearDown() override { CloseDesktop(); }

    // The sample under new names in the folder, <stem>1.pdf and on (links to one copy).
    std::vector<std::string> Copies(const fs::path& folder, const std::string& stem, int count) const {
        fs::create_directories(folder);
        const fs::path original = folder / ("." + stem + ".original");
        fs::copy_file(fs::path(PARCH_SOURCE_DIR) / "samples" / "sample.pdf", original);
        std::vector<std::string> paths;
        for (int i = 1; i <= count; ++i) {
            const fs::path path = folder / (stem + std::to_string(i) + ".pdf");
            fs::create_hard_link(original, path);
            paths.push_back(path.string());
        }
        return paths;
    }
    // The preview fixture's documents (three-pages.pdf, locked.pdf...) in the folder.
    void MakePreviewDocs(const fs::path& folder) const {
        const std::string command =
            "/usr/bin/python3 '" PARCH_SOURCE_DIR "/tests/app/make_preview_docs.py' '" + folder.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // Drops the paths on the list and waits until the reading has ended and the window stands.
    void DropAndRead(const std::vector<std::string>& paths) {
        const std::vector<long> count = Patch(kItemCount);
        ASSERT_EQ(x_->DropFiles(main_, At(kDocumentList).x, At(kDocumentList).y, paths), "");
        ASSERT_TRUE(WaitUntil([&] { return Patch(kItemCount) != count; })) << "nothing was listed";
        ASSERT_TRUE(WaitUntil([&] { return !Busy(); }));
        ASSERT_TRUE(HoldsStill(main_));
    }
    // Whether Start shows Stop's red square: a reading or a run goes on.
    bool Busy() const {
        const std::vector<long> face = Patch(kStartFace);
        return std::count_if(face.begin(), face.end(), [](long c) {
                   for (int shift : {0, 8, 16})
                       if (std::abs(((c >> shift) & 0xFF) - ((kStopRed >> shift) & 0xFF)) > 24) return false;
                   return true;
               }) >= 30;
    }
    // The program's boxes and dialogs over the main window.
    Window AwaitOtherWindow() {
        std::vector<Window> seen;
        if (!WaitUntil([&] { return !(seen = OtherWindows()).empty(); })) return 0;
        return HoldsStill(seen.front()) ? seen.front() : 0;
    }

    fs::path docs_;
};

// A folder read into a list that holds documents already: each document shows in the list as it
// is read, the list scrolled to it. The list kept its picture of the four earlier rows until the
// reading ended, while the count under it went on. The reading is held by the password prompt of
// the folder's last document.
TEST_P(ParchdeskDeskOnX, AFoldersDocumentsShowInTheListAsTheyAreRead) {
    ASSERT_NO_FATAL_FAILURE(MakePreviewDocs(work_ / "fixtures"));
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    ASSERT_NO_FATAL_FAILURE(DropAndRead(Copies(docs_ / "earlier", "earlier", 4)));
    // Text in the rows below the four: grey or black, where an empty list and the rows' shades
    // are white or nearly.
    const auto inkBelowTheFourth = [&] {
        const std::vector<long> rows = Patch(kRowsBelowTheFourth);
        return std::count_if(rows.begin(), rows.end(), [](long c) {
            return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 200;
        });
    };
    ASSERT_EQ(inkBelowTheFourth(), 0);

    const fs::path folder = docs_ / "folder";
    Copies(folder, "doc", 30);
    fs::copy_file(work_ / "fixtures" / "locked.pdf", folder / "zz-locked.pdf");
    ASSERT_EQ(x_->DropFiles(main_, At(kDocumentList).x, At(kDocumentList).y, {folder.string()}), "");
    ASSERT_NE(AwaitOtherWindow(), 0u) << "no password prompt";
    // The list's rows are full of the documents read, scrolled down to the last of them.
    const long duringReading = inkBelowTheFourth();
    SaveShot("list-behind-the-prompt");
    x_->Tap(XK_Escape);
    ASSERT_TRUE(WaitUntil([&] { return OtherWindows().empty() && !Busy(); }));
    ASSERT_TRUE(HoldsStill(main_));
    SaveShot("list-after-the-reading");
    const long afterReading = inkBelowTheFourth();
    ASSERT_GT(afterReading, 2000) << "the folder's documents never showed";
    // Greyed while the list is shut for the reading: fewer dark pixels than black text.
    EXPECT_GT(duringReading, afterReading / 2) << "the rows read before the prompt were not shown";
}

// During a reading the page buttons and the pager's arrows turn no page, as the keys do; once it
// has ended the pager names the page shown, and the next page comes with "Next page". The pager
// said 3 over page 1, and "Next page" did nothing. The reading of a folder of thousands of
// documents goes on while the clicks come, and Stop then ends it.
TEST_P(ParchdeskDeskOnX, PagingDuringAReadingLeavesThePagerOnThePageShown) {
    ASSERT_NO_FATAL_FAILURE(MakePreviewDocs(docs_));
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    ASSERT_NO_FATAL_FAILURE(DropAndRead({(docs_ / "three-pages.pdf").string()}));
    ClickAt(kFirstRowName);
    // Each page's picture and the pager's number with it.
    std::vector<std::vector<long>> pages, numbers;
    std::vector<long> shown;
    ASSERT_TRUE(WaitUntil([&] { return (shown = Patch(kPreviewPage)) != std::vector<long>(shown.size(), 0xFFFFFF); }));
    for (int page = 1; page <= 3; ++page) {
        if (page > 1) {
            ClickAt(kNextPageButton);
            ASSERT_TRUE(WaitUntil([&] { return Patch(kPreviewPage) != pages.back(); })) << "page " << page;
        }
        MoveTo(kDocumentList);
        ASSERT_TRUE(HoldsStill(main_));
        pages.push_back(Patch(kPreviewPage));
        numbers.push_back(Patch(kPagerNumber));
        SaveShot("page-" + std::to_string(page));
    }
    ClickAt(kFirstPageButton);
    ASSERT_TRUE(WaitUntil([&] { return Patch(kPreviewPage) == pages[0] && Patch(kPagerNumber) == numbers[0]; }));

    const fs::path folder = docs_ / "many";
    Copies(folder, "doc", 4000);
    ASSERT_EQ(x_->DropFiles(main_, At(kDocumentList).x, At(kDocumentList).y, {folder.string()}), "");
    ASSERT_TRUE(WaitUntil([&] { return Busy(); })) << "the reading never showed";
    ClickAt(kLastPageButton);
    ClickAt(kNextPageButton);
    ClickAt(kPagerUpArrow);
    ClickAt(kFirstPageButton);
    ClickAt(kNextPageButton);
    SaveShot("paged-during-the-reading");
    // Still reading after the clicks: they came while it went on. Stop ends it.
    ASSERT_TRUE(Busy()) << "the reading ended before the clicks; nothing was checked";
    ClickAt(kStartButton);
    ASSERT_TRUE(WaitUntil([&] { return !Busy(); }));
    MoveTo(kDocumentList);
    ASSERT_TRUE(HoldsStill(main_));
    SaveShot("after-the-reading");
    const auto indexOf = [](const std::vector<std::vector<long>>& all, const std::vector<long>& one) {
        return static_cast<int>(std::find(all.begin(), all.end(), one) - all.begin()) + 1;
    };
    const int page = indexOf(pages, Patch(kPreviewPage)), number = indexOf(numbers, Patch(kPagerNumber));
    EXPECT_EQ(page, 1) << "a click during the reading turned the page";
    EXPECT_EQ(number, page) << "the pager names another page than the one shown";
    ClickAt(kNextPageButton);
    MoveTo(kDocumentList);
    const bool turned = WaitUntil([&] { return Patch(kPreviewPage) == pages[1]; });
    ASSERT_TRUE(HoldsStill(main_));
    SaveShot(turned ? "next-page-after-the-reading" : "next-page-did-nothing");
    EXPECT_TRUE(turned) << "\"Next page\" did not turn to page 2";
    EXPECT_EQ(Patch(kPagerNumber), numbers[1]);
}

// With "Stop on error", a document whose text pass succeeded and whose image pass then failed
// ends unchecked, as without it: its text is written. It stayed checked ("1 / 1"), for the next
// Start to write its text again.
TEST_P(ParchdeskDeskOnX, StopOnErrorUnchecksADocumentWhoseTextPassSucceeded) {
    const fs::path failing = work_ / "program" / "iextract.bin";
    std::ofstream(failing) << "#!/bin/sh\necho 'Syntax Error: damaged'\nexit 1\n";
    fs::permissions(failing, fs::perms::owner_all);
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    ASSERT_NO_FATAL_FAILURE(DropAndRead(Copies(docs_, "doc", 1)));
    // The count under the list with the document unchecked, and checked again.
    const std::vector<long> checked = Patch(kItemCount);
    ClickAt(kDeselectAll);
    ASSERT_TRUE(WaitUntil([&] { return Patch(kItemCount) != checked; }));
    const std::vector<long> unchecked = Patch(kItemCount);
    ClickAt(kSelectAll);
    ASSERT_TRUE(WaitUntil([&] { return Patch(kItemCount) == checked; }));

    // Menu > Edit > Stop on error, the last item of Edit.
    ClickAt(kMenuTab);
    ASSERT_NE(AwaitOtherWindow(), 0u) << "the menu did not open";
    x_->Tap(XK_Down);
    x_->Tap(XK_Down);
    x_->Tap(XK_Right);
    ASSERT_TRUE(WaitUntil([&] { return OtherWindows().size() == 2; })) << "Edit did not open";
    x_->Tap(XK_Up);
    ASSERT_TRUE(HoldsStill(OtherWindows().back()));
    SaveShot("stop-on-error-in-the-menu");
    x_->Tap(XK_Return);
    ASSERT_TRUE(WaitUntil([&] { return OtherWindows().empty(); })) << "the menu stayed";

    ClickAt(kStartButton);
    ASSERT_NE(AwaitOtherWindow(), 0u) << "no error came";
    SaveShot("the-image-pass-failed");
    x_->Tap(XK_Return);
    ASSERT_TRUE(WaitUntil([&] { return OtherWindows().empty() && !Busy(); })) << "the run did not end";
    MoveTo(kDocumentList);
    ASSERT_TRUE(HoldsStill(main_));
    SaveShot("after-the-run");
    EXPECT_TRUE(fs::exists(docs_ / "doc1.txt"));
    EXPECT_EQ(Patch(kItemCount), unchecked) << "the document whose text was written is still checked";
}

// A DPI the box refuses, left in it when images are unticked, does not stop a text-only run: the
// box is the image pass's. Start showed "The image's DPI must be a whole number from 1 to 65535!"
// over a box the user could no longer change.
TEST_P(ParchdeskDeskOnX, ADpiLeftInTheBoxWhenImagesAreUntickedDoesNotStopATextRun) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    ASSERT_NO_FATAL_FAILURE(DropAndRead(Copies(docs_, "doc", 1)));
    const std::vector<long> checked = Patch(kItemCount);
    const std::vector<long> dpiBefore = Patch(kDpiText);
    ClickAt({(kDpiText.left + kDpiText.right) / 2, (kDpiText.top + kDpiText.bottom) / 2});
    Chord(XK_Control_L, XK_a);
    Type("0");
    ASSERT_TRUE(WaitUntil([&] { return Patch(kDpiText) != dpiBefore; })) << "the box took no DPI";
    // A click that follows the last one at once counts as its second click, which the check box
    // does not take: the window is let come to rest first.
    ASSERT_TRUE(HoldsStill(main_));
    ClickAt(kImagesCheck);
    const bool unticked = WaitUntil([&] { return !ShowsCheckMark(kImagesCheckBox); });
    MoveTo(kDocumentList);
    ASSERT_TRUE(HoldsStill(main_));
    SaveShot("dpi-0-images-unticked");
    ASSERT_TRUE(unticked) << "images stayed ticked";

    ClickAt(kStartButton);
    const fs::path text = docs_ / "doc1.txt";
    ASSERT_TRUE(WaitUntil([&] { return !OtherWindows().empty() || (fs::exists(text) && !Busy()); }));
    const bool refused = !OtherWindows().empty();
    SaveShot(refused ? "start-refused" : "after-the-run");
    EXPECT_FALSE(refused) << "Start refused the text run for the disabled DPI box";
    if (refused) {
        x_->Tap(XK_Return);
        return;
    }
    ASSERT_TRUE(WaitUntil([&] { return Patch(kItemCount) != checked; })) << "the document stayed checked";
}

// Pixels that differ between two pictures of one place.
long Differing(const std::vector<long>& a, const std::vector<long>& b) {
    long differing = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) differing += a[i] != b[i];
    return differing;
}

// A push button shows its pressed look while the mouse holds it down, and only then: after the
// release, with the pointer still over it, it kept the pressed look; and a press on the button
// that already had the focus showed none.
TEST_P(ParchdeskDeskOnX, APushButtonLooksPressedOnlyWhileHeldDown) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    MoveTo(kSelectAll);
    ASSERT_TRUE(HoldsStill(main_));
    const std::vector<long> hovered = Patch(kSelectAllFace);
    const auto lookWith = [&](bool down, const std::string& name) {
        x_->Button(down);
        EXPECT_TRUE(HoldsStill(main_));
        SaveShot(name);
        return Patch(kSelectAllFace);
    };
    const std::vector<long> pressed = lookWith(true, "select-all-pressed");
    const std::vector<long> released = lookWith(false, "select-all-released");
    const std::vector<long> pressedAgain = lookWith(true, "select-all-pressed-again");
    const std::vector<long> releasedAgain = lookWith(false, "select-all-released-again");
    // The pressed look's frame is the thicker and darker: a tenth of the place changes with it.
    const long frame = static_cast<long>(hovered.size()) / 10;
    EXPECT_GT(Differing(hovered, pressed), frame) << "a press shows no pressed look";
    EXPECT_GT(Differing(pressed, released), frame) << "after the release the button still looks pressed";
    EXPECT_GT(Differing(released, pressedAgain), frame) << "a press on the focused button shows no pressed look";
    EXPECT_GT(Differing(pressedAgain, releasedAgain), frame) << "after the second release it still looks pressed";
    EXPECT_EQ(Differing(pressed, pressedAgain), 0) << "the two presses look different";
}

INSTANTIATE_TEST_SUITE_P(Screens, ParchdeskDeskOnX, testing::Values(false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "WithoutWindowManager";
                         });

}  // namespace
}  // namespace parch
