// Parchdesk as a user starts it (the built program, in a copy of its program folder) on a
// private Xvfb server, once without a window manager and once under openbox, driven with
// synthetic X input (XTest) and file drops from an XDND drag source of the test's own. The
// screen is kept in the build's test output at every step worth a look.

#include "tests/platform/display/OnScreenCheck.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <iostream>
#include <sstream>
#include <thread>

#include "tests/platform/display/ParchdeskDesktop.h"
#include "tests/platform/display/ProcessActivity.h"
#include "tests/platform/display/StartedProgram.h"
#include "tests/platform/display/XDesktopDriver.h"

namespace parch {
namespace {

namespace fs = std::filesystem;
using onscreen::Program;
using onscreen::WaitUntil;
using xdesktop::Place;
using xdesktop::XDriver;

// Places in the main window (from its top-left corner), as the form lays it out.
constexpr POINT kTitleBar{400, 13};
constexpr POINT kMinimizeButton{889, 13};
constexpr POINT kMenuTab{26, 37};
constexpr POINT kDocumentList{270, 280};
constexpr POINT kImageFormatArrow{694, 470};
constexpr RECT kImageFormatText{630, 462, 685, 478};
constexpr POINT kTextFormatArrow{694, 526};
constexpr POINT kOutputBox{660, 606};
constexpr RECT kOutputBoxText{592, 598, 750, 614};
constexpr POINT kOutputButton{768, 603};  // the folder button at the box's right end
constexpr POINT kAddPdfButton{58, 81};
// The option groups (Start, which keeps the focus after a reading, lies below).
// The splitter and the preview beside it (the list's frame left of it shows the focus).
constexpr RECT kSplitterAndPreview{546, 150, 700, 400};
constexpr RECT kOptionPanel{552, 443, 944, 570};
constexpr POINT kSeparatePages{734, 557};
constexpr RECT kSeparatePagesBox{727, 550, 741, 564};  // its check box
constexpr POINT kSizeFilterArrow{924, 470};
constexpr POINT kSizeFilterBox{830, 493};
// The size box's text, from inside its left edge to its arrows' left edge, a line high.
constexpr RECT kSizeBoxText{818, 482, 853, 497};
constexpr POINT kPrefixBox{906, 539};
constexpr POINT kStartButton{894, 601};
constexpr RECT kStartButtonFace{850, 585, 935, 618};
constexpr RECT kItemCount{480, 605, 545, 625};  // "checked / listed" under the document list
// The preview, its page box and the button to the last page.
constexpr RECT kPreview{554, 156, 942, 411};
constexpr POINT kPageBox{611, 430};
constexpr POINT kLastPageButton{677, 431};
constexpr POINT kFirstPageButton{559, 431};
// A row of the document list: its check box, its status picture and its name.
constexpr int kFirstRowTop = 137;
constexpr int kRowHeight = 16;
constexpr RECT kRowCheck{6, 1, 22, 15};
constexpr RECT kRowPicture{23, 1, 40, 15};
constexpr int kRowNameLeft = 100;

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

class ParchdeskOnX : public onscreen::ParchdeskDesktop {
protected:
    void SetUp() override {
        if (ServersMissing()) GTEST_SKIP() << "Xvfb or openbox is not installed";
        ASSERT_NO_FATAL_FAILURE(OpenDesktop("parchdesk-on-x"));
    }

    void TearDown() override {
        second_.reset();
        CloseDesktop();
    }

    // Clicks into a box and waits until it shows the focus, and until the box it leaves shows
    // its loss (else that box's next click could be taken for done by its old frame); a blinking
    // caret keeps a box from ever holding still.
    void ClickIntoBox(POINT inWindow, std::optional<POINT> leaving = std::nullopt) {
        ClickAt(inWindow);
        const bool focused = WaitUntil([&] { return ShowsFocusFrame(inWindow); });
        if (!focused) SaveShot("box-took-no-focus");
        ASSERT_TRUE(focused) << "the box took no focus";
        if (leaving) {
            ASSERT_TRUE(WaitUntil([&] { return !ShowsFocusFrame(*leaving); })) << "the box left keeps the focus";
        }
    }
    // Whether the box at the point draws the frame of the focus, blue where it is grey without.
    // A box that did not show it before is not enough to go by: it may not have drawn the loss
    // of the focus yet.
    bool ShowsFocusFrame(POINT inWindow) const {
        const std::vector<long> box = Patch(RECT{inWindow.x - 24, inWindow.y - 10, inWindow.x + 24, inWindow.y + 10});
        const auto frameBlue = [](long c) {
            const long red = (c >> 16) & 0xFF, blue = c & 0xFF;
            return blue - red >= 80 && blue >= 150;
        };
        // Its left edge and a stretch of its top, at least.
        return std::count_if(box.begin(), box.end(), frameBlue) >= 20;
    }
    // Selects all of a box's text with the keys (the box has the focus).
    void SelectAllOfBox() {
        x_->Tap(XK_Home);
        Chord(XK_Shift_L, XK_End);
    }
    // What the focused box at the point holds, as a user sees it by copying it. A copy not taken
    // is told on the error stream with what the screen shows, and tried once more from a new
    // click into the box: once, under heavy load, a copy never reached the clipboard, and nothing
    // on the screen said why.
    std::string BoxText(POINT box) {
        for (int attempt = 1;; ++attempt) {
            x_->TakeClipboard();
            SelectAllOfBox();
            const std::string route = x_->DescribeKeyboardRoute();
            Chord(XK_Control_L, XK_Insert);
            std::string failure;
            const std::string text = x_->CopiedText(&failure, std::chrono::seconds(attempt == 1 ? 20 : 60));
            if (!text.empty()) return text;
            const std::string shot = "copy-not-taken-" + std::to_string(attempt);
            SaveShot(shot);
            const std::string what =
                failure + " (" + shot + ".png); the box " + (ShowsFocusFrame(box) ? "shows" : "does not show") +
                " the focus; before the copy keys: " + route + "; after: " + x_->DescribeKeyboardRoute();
            if (attempt > 1) {
                ADD_FAILURE() << "the program did not take the copy twice: " << what;
                return text;
            }
            // Told in the test command's summary (a line starting "retried: "), until its cause is known.
            std::fprintf(stderr, "retried: the program did not take the copy; copied once more: %s\n", what.c_str());
            ClickIntoBox(box);
        }
    }
    // Drops the files on the document list and waits until they are read and listed.
    void DropOnList(const std::vector<std::string>& paths, const std::vector<long>& idleOptions) {
        const POINT list = At(kDocumentList);
        const std::vector<long> countBefore = Patch(kItemCount);
        ASSERT_EQ(x_->DropFiles(main_, list.x, list.y, paths), "");
        ASSERT_TRUE(WaitUntil([&] { return Patch(kItemCount) != countBefore; })) << "nothing was listed";
        ASSERT_TRUE(WaitUntil([&] { return !ShowsStop(); })) << "the reading did not end";
        std::vector<long> options;
        const bool optionsBack = WaitUntil([&] {
            options = Patch(kOptionPanel);
            return options == idleOptions;
        });
        if (!optionsBack) SaveShot("options-not-back");
        ASSERT_TRUE(optionsBack) << "the options stay disabled; they differ from their idle picture in "
                                 << DifferingPart(kOptionPanel, idleOptions, options);
        ASSERT_TRUE(HoldsStill(main_));
    }
    // The part of the window's rectangle (as left, top - right, bottom) where two of its
    // pictures differ.
    static std::string DifferingPart(const RECT& r, const std::vector<long>& a, const std::vector<long>& b) {
        const int width = r.right - r.left;
        RECT part{r.right, r.bottom, r.left, r.top};
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
            if (a[i] == b[i]) continue;
            const int x = r.left + static_cast<int>(i) % width, y = r.top + static_cast<int>(i) / width;
            part = {std::min<LONG>(part.left, x), std::min<LONG>(part.top, y), std::max<LONG>(part.right, x + 1),
                    std::max<LONG>(part.bottom, y + 1)};
        }
        std::ostringstream text;
        text << part.left << "," << part.top << " - " << part.right << "," << part.bottom;
        return text.str();
    }
    static RECT RowPart(int row, const RECT& part) {
        const int top = kFirstRowTop + row * kRowHeight;
        return {part.left, top + part.top, part.right, top + part.bottom};
    }

    bool ScreenShows(POINT p, const std::function<bool(long)>& test) const { return test(server_->Pixel(p.x, p.y)); }

    // The screen's pixels inside the rectangle of the main window.
    // Whether the run button shows Stop (its red square), as it does while reading or running.
    bool ShowsStop() const {
        const std::vector<long> button = Patch(kStartButtonFace);
        return std::any_of(button.begin(), button.end(), [](long c) {
            return ((c >> 16) & 0xFF) > 180 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80;
        });
    }

    // Waits until the program shows as many other windows as `count` asks and returns them
    // as they were then (none if they never came): a second look could find one gone again.
    std::vector<Window> AwaitOtherWindows(const std::function<bool(std::size_t)>& count) {
        std::vector<Window> seen;
        if (!WaitUntil([&] {
                seen = OtherWindows();
                return count(seen.size());
            }))
            seen.clear();
        return seen;
    }
    // The one other window the program shows first, or 0.
    Window AwaitOtherWindow() {
        const std::vector<Window> seen = AwaitOtherWindows([](std::size_t n) { return n >= 1; });
        return seen.empty() ? 0 : seen.front();
    }

    // Drops the list of the box whose arrow is at the point and picks its second entry with the
    // first click, once the list stands; waits until the box shows the choice.
    void PickSecondEntry(POINT arrow) {
        const RECT text{arrow.x - 64, arrow.y - 8, arrow.x - 9, arrow.y + 8};
        const std::vector<long> before = Patch(text);
        ClickAt(arrow);
        const std::vector<Window> lists = AwaitOtherWindows([](std::size_t n) { return n == 1; });
        ASSERT_EQ(lists.size(), 1u) << "the list did not drop";
        ASSERT_TRUE(HoldsStill(lists.front()));
        SaveShot("dropped-list");
        const Place list = x_->PlaceOf(lists.front());
        x_->Click(list.x + list.width / 2, list.y + 24);
        ASSERT_TRUE(WaitUntil([&] { return OtherWindows().empty(); })) << "the first click was lost";
        ASSERT_TRUE(WaitUntil([&] { return Patch(text) != before; })) << "the choice did not change";
    }
    void PickSecondImageFormat() { PickSecondEntry(kImageFormatArrow); }
    // "Smaller than", the size filter's second choice, lets the size box take a size.
    void PickSmallerThan() {
        PickSecondEntry(kSizeFilterArrow);
        ASSERT_TRUE(HoldsStill(main_));
    }

    std::unique_ptr<Program> second_;
};

// ----- file drops -----

// Writes a copy of the sample document under each name, in the folder.
std::vector<std::string> Documents(const fs::path& folder, const std::vector<std::string>& names) {
    fs::create_directories(folder);
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        const fs::path path = folder / name;
        fs::copy_file(fs::path(PARCH_SOURCE_DIR) / "samples" / "sample.pdf", path,
                      fs::copy_options::overwrite_existing);
        paths.push_back(path.string());
    }
    return paths;
}

// Writes count copies of the sample document, named so that their order shows.
std::vector<std::string> Documents(const fs::path& folder, int count) {
    std::vector<std::string> names;
    // Descending names: an order taken from sorting would show.
    for (int i = 0; i < count; ++i) names.push_back("doc-" + std::to_string(100 - i) + ".pdf");
    return Documents(folder, names);
}

std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// Dropped files join the list in their order, with names as users give them (underscores,
// spaces, letters beyond ASCII, "%" and other bytes a URI escapes), and the list saves them.
TEST_P(ParchdeskOnX, DroppedFilesJoinTheListInTheirOrderAndTheOptionsComeBack) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    const std::vector<long> idleOptions = Patch(kOptionPanel);
    std::vector<std::string> expected;
    // Names as users give them: in a URI their bytes are escaped, and come back whole.
    const std::vector<std::string> usersNames = {"notes_v2.pdf", "with two  spaces.pdf", "Ünïcödé €.pdf",
                                                 "report%20final.pdf", "#1 (copy) & more.pdf"};
    std::vector<std::vector<std::string>> drops;
    for (int count : {1, 2, 25}) drops.push_back(Documents(work_ / ("drop" + std::to_string(count)), count));
    drops.push_back(Documents(work_ / "My_Files" / "Été 2026", usersNames));
    for (const std::vector<std::string>& paths : drops) {
        SCOPED_TRACE(paths.front());
        // The reading ends (Start comes back in place of Stop) with the options as they were
        // before it; a busy window would refuse the commands below.
        ASSERT_NO_FATAL_FAILURE(DropOnList(paths, idleOptions));
        expected.insert(expected.end(), paths.begin(), paths.end());
        SaveShot("after-drop-of-" + std::to_string(paths.size()));
    }
    // The list as the program saves it (Ctrl+S, a file name, Enter).
    const fs::path saved = work_ / "list.lst";
    ClickAt(kDocumentList);
    Chord(XK_Control_L, XK_s);
    Window dialogWindow = AwaitOtherWindow();
    if (!dialogWindow) SaveShot("no-save-dialog");
    ASSERT_NE(dialogWindow, 0u) << "no save dialog; the keys went to window " << x_->KeyboardHolder()
                                << ", the main window is " << main_;
    bool stands = HoldsStill(dialogWindow);
    // The first window seen may be gone by then, the dialog standing under another X window (seen
    // once without a window manager on a loaded machine; noted, not yet understood).
    const std::vector<Window> nowShown = OtherWindows();
    if (!stands && nowShown.size() == 1 && nowShown.front() != dialogWindow) {
        std::cerr << "retried: window " << dialogWindow << " came first and went; the dialog stands as window "
                  << nowShown.front() << " \"" << x_->TitleOf(nowShown.front()) << "\"\n";
        dialogWindow = nowShown.front();
        stands = HoldsStill(dialogWindow);
    }
    SaveShot(stands ? "save-dialog" : "save-dialog-not-standing");
    ASSERT_TRUE(stands) << "window " << dialogWindow
                        << " did not stand; now shown: " << ::testing::PrintToString(OtherWindows());
    // The file name box, above the file type at the dialog's foot.
    ASSERT_NO_FATAL_FAILURE(ClickIntoFileNameBox(dialogWindow));
    Type(saved.string());
    x_->Tap(XK_Return);
    // A list short of a name is shown whole below.
    WaitUntil([&] { return Lines(saved).size() == expected.size(); });
    if (!fs::exists(saved)) {
        SaveShot("list-not-saved");
        // A name typed wrong shows where the list went.
        for (const auto& entry : fs::recursive_directory_iterator(work_))
            if (entry.path().extension() == ".lst") std::cerr << "a list was saved as " << entry.path() << "\n";
    }
    ASSERT_TRUE(fs::exists(saved)) << "the list was not saved";
    EXPECT_EQ(Lines(saved), expected);
}

// ----- typing into the boxes -----

// The image-size box keeps what is typed, key by key, and limits it only when it is left.
TEST_P(ParchdeskOnX, SizeBoxKeepsWhatIsTypedAndLimitsItOnLeaving) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    ASSERT_NO_FATAL_FAILURE(PickSmallerThan());
    const struct {
        const char* Keys;
        const char* Left;  // what the box shows once the focus has gone
    } kCases[] = {{"100", "100"}, {"12345", "9999"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Keys);
        ASSERT_NO_FATAL_FAILURE(ClickIntoBox(kSizeFilterBox));
        SelectAllOfBox();
        x_->Tap(XK_BackSpace);
        Type(c.Keys);
        SaveShot(std::string("typed-") + c.Keys);
        EXPECT_EQ(BoxText(kSizeFilterBox), c.Keys);
        ASSERT_NO_FATAL_FAILURE(ClickIntoBox(kPrefixBox, kSizeFilterBox));
        SaveShot(std::string("left-") + c.Keys);
        ASSERT_NO_FATAL_FAILURE(ClickIntoBox(kSizeFilterBox, kPrefixBox));
        EXPECT_EQ(BoxText(kSizeFilterBox), c.Left);
    }
}

// The size box, 56 pixels wide, holding "1000.00" (pasted: it takes no separator from the keys,
// as it shows whole sizes): the text's end, where the caret stands, shows left of the box's
// arrows. The text ran on under the arrows, its last digits and the caret hidden there.
TEST_P(ParchdeskOnX, SizeBoxShowsTheEndOfItsTextLeftOfItsArrows) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    ASSERT_NO_FATAL_FAILURE(PickSmallerThan());
    ASSERT_NO_FATAL_FAILURE(ClickIntoBox(kSizeFilterBox));
    SelectAllOfBox();
    x_->OfferClipboard("1000.00");
    Chord(XK_Shift_L, XK_Insert);
    ASSERT_TRUE(x_->ServeClipboard()) << "the box asked for nothing to paste";
    ASSERT_EQ(BoxText(kSizeFilterBox), "1000.00");
    // Copying selected the text: the caret goes back to its end.
    x_->Tap(XK_End);
    MoveTo(kDocumentList);
    // The caret stands at the end of the text.
    const bool shown =
        WaitUntil([&] { return ShowsCaret(Patch(kSizeBoxText), kSizeBoxText.right - kSizeBoxText.left); });
    SaveShot(shown ? "size-box-1000.00" : "size-box-1000.00-end-under-the-arrows");
    EXPECT_TRUE(shown) << "the end of the text and the caret stay under the arrows";
}

// Text typed quickly, shifted keys among plain ones, comes out as typed: a Shift released and
// pressed again within the same moment was once taken for held on, and the letters after it
// came out in upper case ("SAVED_LIST_OF_Names").
TEST_P(ParchdeskOnX, PrefixBoxKeepsShiftedAndPlainKeysTypedQuickly) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    ASSERT_NO_FATAL_FAILURE(ClickIntoBox(kPrefixBox));
    for (const char* typed : {"Saved_List_Of_Names", "a_B_c_D_e", "Keep_All_Bookkeeping"}) {
        SCOPED_TRACE(typed);
        SelectAllOfBox();
        x_->Tap(XK_BackSpace);
        Type(typed);
        EXPECT_EQ(BoxText(kPrefixBox), typed);
    }
}

// A page beyond the last, typed into the page box, shows the last page, and so does the box.
TEST_P(ParchdeskOnX, PageBoxGivenAPageBeyondTheLastShowsTheLast) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    const std::vector<long> idleOptions = Patch(kOptionPanel);
    // The sample has three pages.
    ASSERT_NO_FATAL_FAILURE(DropOnList(Documents(work_ / "docs", 1), idleOptions));
    ClickAt(POINT{kRowNameLeft, kFirstRowTop + kRowHeight / 2});
    ASSERT_TRUE(HoldsStill(main_));
    ClickAt(kLastPageButton);
    ASSERT_TRUE(HoldsStill(main_));
    const std::vector<long> lastPage = Patch(kPreview);
    SaveShot("last-page");
    ClickAt(kFirstPageButton);
    ASSERT_TRUE(WaitUntil([&] { return Patch(kPreview) != lastPage; })) << "the first page was not shown";
    ASSERT_TRUE(HoldsStill(main_));
    ASSERT_NO_FATAL_FAILURE(ClickIntoBox(kPageBox));
    SelectAllOfBox();
    Type("99");
    EXPECT_TRUE(WaitUntil([&] { return Patch(kPreview) == lastPage; })) << "the last page was not shown";
    SaveShot("page-99-typed");
    EXPECT_EQ(BoxText(kPageBox), "3");
}

// ----- stopping a run -----

// Stopped while its pages are written one by one, a document gets the page in work finished and
// no more: the note shows at once, while its pages are still being written; the document cut short
// then keeps its check and its picture, as the one after it does, while the document done before
// it shows success, unchecked.
TEST_P(ParchdeskOnX, StoppedRunLeavesOutThePagesAfterThePageInWork) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    const std::vector<long> idleOptions = Patch(kOptionPanel);
    const fs::path docs = work_ / "docs";
    fs::create_directories(docs);
    const fs::path sample = fs::path(PARCH_SOURCE_DIR) / "samples" / "sample.pdf";
    // Long enough that a loaded machine cannot write every page while the stop is being given
    // (99 pages were written in that time under the sanitizers beside other work).
    constexpr int kLongPages = 999;
    std::string pages;
    for (int i = 0; i < kLongPages / 3; ++i) pages += " " + Quoted(sample) + " 1-3";
    ASSERT_EQ(std::system(("qpdf --empty --pages " + Quoted(sample) + " 1 -- " + Quoted(docs / "a-short.pdf")).c_str()),
              0);
    ASSERT_EQ(std::system(("qpdf --empty --pages" + pages + " -- " + Quoted(docs / "b-long.pdf")).c_str()), 0);
    fs::copy_file(docs / "a-short.pdf", docs / "c-after.pdf");
    ASSERT_NO_FATAL_FAILURE(DropOnList(
        {(docs / "a-short.pdf").string(), (docs / "b-long.pdf").string(), (docs / "c-after.pdf").string()},
        idleOptions));
    const std::vector<long> checked = Patch(RowPart(2, kRowCheck));
    const std::vector<long> waiting = Patch(RowPart(2, kRowPicture));
    // The second row is shaded: its own faces.
    const std::vector<long> checkedLong = Patch(RowPart(1, kRowCheck));
    const std::vector<long> waitingLong = Patch(RowPart(1, kRowPicture));
    // With no output folder, the pages are written beside the document. Without its check the
    // run would write each document whole, and end before Stop could be given.
    ClickAt(kSeparatePages);
    if (!WaitUntil([&] { return ShowsCheckMark(kSeparatePagesBox); })) {
        // Seen twice on a loaded machine: the click was not taken. Told in the test command's
        // summary (a line starting "retried: "), until its cause is known.
        std::fprintf(stderr, "retried: the click on Separate Pages was not taken; clicked once more\n");
        ClickAt(kSeparatePages);
    }
    ASSERT_TRUE(WaitUntil([&] { return ShowsCheckMark(kSeparatePagesBox); })) << "Separate Pages not checked";
    ASSERT_TRUE(HoldsStill(main_));
    SaveShot("ready");
    ClickAt(kStartButton);
    // Stop once the long document's pages are being written.
    const auto pagesWritten = [&](const std::string& prefix) {  // text files, one a page
        int count = 0;
        for (const auto& entry : fs::directory_iterator(docs)) {
            const std::string name = entry.path().filename().string();
            count += name.starts_with(prefix) && name.ends_with(".txt");
        }
        return count;
    };
    ASSERT_TRUE(WaitUntil([&] { return pagesWritten("b-long-") >= 2; })) << "the long document's pages did not come";
    // The hand comes back to the button, now Stop.
    const POINT away = At(POINT{kPreview.left + 20, kPreview.top + 20});
    x_->MoveTo(away.x, away.y);
    XDriver::Pause();
    ClickAt(kStartButton);
    // Yes to stopping: the note comes; the run may end behind it once the page in work is written.
    const Window confirmation = AwaitOtherWindow();
    ASSERT_NE(confirmation, 0u) << "no confirmation";
    ASSERT_TRUE(HoldsStill(confirmation));
    SaveShot("confirmation");
    x_->Tap(XK_Return);
    Window note = 0;
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<Window> shown = OtherWindows();
        note = shown.size() == 1 && shown.front() != confirmation ? shown.front() : 0;
        return note != 0;
    })) << "no note";
    SaveShot("note");
    x_->Tap(XK_Return);
    ASSERT_TRUE(WaitUntil([&] { return !x_->PlaceOf(note).viewable; })) << "the note stays";
    // The run ends once the page in work is written: the window then holds still.
    ASSERT_TRUE(WaitUntil([&] { return !ShowsStop(); }, std::chrono::seconds(300))) << "the run did not end";
    x_->MoveTo(away.x, away.y);
    ASSERT_TRUE(HoldsStill(main_));
    SaveShot("stopped");
    EXPECT_LT(pagesWritten("b-long-"), kLongPages) << "the pages after the stop were written";
    EXPECT_EQ(pagesWritten("c-after-"), 0) << "the run went on after the stop";
    const std::vector<long> success = Patch(RowPart(0, kRowPicture));
    EXPECT_NE(success, waiting) << "the document done shows no success";
    EXPECT_EQ(Patch(RowPart(1, kRowPicture)), waitingLong) << "the document cut short shows a verdict";
    EXPECT_EQ(Patch(RowPart(1, kRowCheck)), checkedLong) << "the document cut short lost its check";
    EXPECT_EQ(Patch(RowPart(2, kRowCheck)), checked) << "the document after the stop lost its check";
    EXPECT_EQ(Patch(RowPart(2, kRowPicture)), waiting) << "the document after the stop changed its picture";
}

// ----- minimize and restore -----

// Minimized and brought back, the window shows itself whole, follows the pointer with its hover
// frames and answers its buttons at once.
// Without a window manager the restoring click may reach the display before the program has read
// the click on the minimize button (a loaded machine): it must still meet the minimized window.
TEST_P(ParchdeskOnX, MinimizedWindowComesBackWhole) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    SaveShot("before");
    const std::vector<long> splitterAndPreview = Patch(kSplitterAndPreview);
    ClickAt(kMinimizeButton);
    if (WithWindowManager()) {
        // The window manager hides it, and brings it back when it is activated.
        ASSERT_TRUE(WaitUntil([&] { return x_->WmState(main_) == IconicState && !x_->PlaceOf(main_).viewable; }))
            << "not iconified: state " << x_->WmState(main_);
        SaveShot("minimized");
        x_->Activate(main_);
        ASSERT_TRUE(WaitUntil([&] { return x_->WmState(main_) == NormalState && x_->PlaceOf(main_) == home_; }));
    } else {
        // With nobody to hide it, it stands as a minimized caption at the screen's bottom-left
        // corner (it stayed where it was, and took no more hovering), and a click brings it back.
        Place minimized;
        const bool atBottom = WaitUntil([&] {
            minimized = x_->PlaceOf(main_);
            return minimized.viewable && minimized.x == 0 && minimized.y + minimized.height == 900 &&
                   minimized.width < home_.width / 4 && minimized.height < 40;
        });
        SaveShot("minimized");
        ASSERT_TRUE(atBottom) << "minimized at " << minimized.x << "," << minimized.y << " " << minimized.width << "x"
                              << minimized.height;
        x_->Click(minimized.x + minimized.width / 2, minimized.y + minimized.height / 2);
        ASSERT_TRUE(WaitUntil([&] { return x_->PlaceOf(main_) == home_; })) << "not restored to its place";
    }
    // Whole again, as it was.
    const bool whole = WaitUntil([&] { return Patch(kSplitterAndPreview) == splitterAndPreview; });
    if (!whole) SaveShot("restored-not-whole");
    ASSERT_TRUE(whole) << "after the restore the panels differ in "
                       << DifferingPart(kSplitterAndPreview, splitterAndPreview, Patch(kSplitterAndPreview));
    // Its picture may still fade back in.
    ASSERT_TRUE(HoldsStill(main_));
    SaveShot("restored");
    // The buttons light up under the pointer again, one after the other.
    const RECT addPdf{kAddPdfButton.x - 40, kAddPdfButton.y - 20, kAddPdfButton.x + 40, kAddPdfButton.y + 20};
    const std::vector<long> addPdfAtRest = Patch(addPdf);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "over Add PDF" : "away again");
        const POINT to = At(pass == 0 ? kAddPdfButton : POINT{kAddPdfButton.x + 96, kAddPdfButton.y});
        x_->MoveTo(to.x, to.y);
        EXPECT_TRUE(WaitUntil([&] { return (Patch(addPdf) != addPdfAtRest) == (pass == 0); }))
            << "the hover frame does not follow the pointer";
    }
    SaveShot("hovering-after-restore");
    // Back for good: it answers its buttons.
    ClickAt(kAboutButton);
    EXPECT_TRUE(WaitUntil([&] { return !OtherWindows().empty(); })) << "the About box did not open";
    EXPECT_EQ(x_->PlaceOf(main_), home_);
    SaveShot("restored-with-about-box");
}

// ----- dragging the window -----

TEST_P(ParchdeskOnX, DraggedWindowLandsWhereThePointerEnds) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    const POINT grip = At(kTitleBar);
    x_->MoveTo(grip.x, grip.y);
    x_->Button(true);
    // Steps of a hand, which then rests and lets go: the window has followed the last step by
    // then, and the release must not repeat it. It ends well away from the screen's edges, where
    // the window would snap to them.
    for (int step = 1; step <= 4; ++step) {
        x_->MoveBy(-30, -15);
        XDriver::Pause();
        XDriver::Pause();
    }
    x_->Button(false);
    Place wanted = home_;
    wanted.x -= 120;
    wanted.y -= 60;
    EXPECT_TRUE(WaitUntil([&] { return x_->PlaceOf(main_) == wanted; }))
        << "window at " << x_->PlaceOf(main_).x << "," << x_->PlaceOf(main_).y << ", wanted " << wanted.x << ","
        << wanted.y;
    SaveShot("dragged");
}

// ----- popups take their first click -----

TEST_P(ParchdeskOnX, FirstClickInAMenuChoosesItsItem) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    ClickAt(kMenuTab);
    const std::vector<Window> menus = AwaitOtherWindows([](std::size_t n) { return n == 1; });
    ASSERT_EQ(menus.size(), 1u) << "the menu did not open";
    const Window menuWindow = menus.front();
    ASSERT_TRUE(HoldsStill(menuWindow));
    SaveShot("menu");
    const Place menu = x_->PlaceOf(menuWindow);
    // "File" is the first item: its submenu opens on the first click.
    x_->Click(menu.x + 30, menu.y + 12);
    Window submenuWindow = 0;
    for (Window w : AwaitOtherWindows([](std::size_t n) { return n == 2; }))
        if (w != menuWindow) submenuWindow = w;
    ASSERT_NE(submenuWindow, 0u) << "the first click was lost";
    ASSERT_TRUE(HoldsStill(submenuWindow));
    SaveShot("submenu");
    const Place submenu = x_->PlaceOf(submenuWindow);
    // "Exit" is its last item: the program ends.
    x_->Click(submenu.x + 30, submenu.y + submenu.height - 12);
    EXPECT_TRUE(WaitUntil([&] { return !program_->Running(); })) << "Exit was not chosen";
    EXPECT_TRUE(program_->EndedCleanly());
}

TEST_P(ParchdeskOnX, FirstClickInADroppedListChoosesItsItem) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    ASSERT_NO_FATAL_FAILURE(PickSecondImageFormat());
    SaveShot("chosen");
}

// A window left alone sleeps once a dropped list has been used. The box chosen in keeps the
// focus, its caret blinking a few seconds and then resting; from then on nothing wakes the
// program. A blink's drawing once woke the program for the answers X gave to its own requests,
// each of those waking the next, and the caret blinked for good, each blink sending every window
// to X again.
TEST_P(ParchdeskOnX, IdleWindowSleepsAfterAListWasUsed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PARCH_IDLE_CASE_SANITIZED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PARCH_IDLE_CASE_SANITIZED
#endif
#endif
#ifdef PARCH_IDLE_CASE_SANITIZED
    // The sanitizers' own work may wake the program; the display watcher's and the caret's own
    // tests hold the causes in every build.
    GTEST_SKIP() << "counts the program's wake-ups, which a sanitizer's own work adds to";
#endif
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    ASSERT_NO_FATAL_FAILURE(PickSecondImageFormat());
    // The pointer rests on the empty document list, where no hint shows.
    const POINT rest = At(kDocumentList);
    x_->MoveTo(rest.x, rest.y);
    ASSERT_TRUE(HoldsStill(main_));
    SaveShot("idle-after-a-list");
    // Two seconds at a time, until a span passes with no wake-up worth counting.
    const auto quietSpan = [&] {
        const onscreen::ProcessActivity start = onscreen::ActivityOf(program_->Pid());
        std::this_thread::sleep_for(std::chrono::seconds(2));  // the span watched, not a wait for anything
        return onscreen::ActivityOf(program_->Pid()).wakeups - start.wakeups <= 2;
    };
    EXPECT_TRUE(WaitUntil(quietSpan)) << "the idle window kept waking up";
    SaveShot("idle-after-a-list-at-rest");
}

// ----- hints -----

// The program's hints shown now: small windows that take no input (the border window around
// the main window is of that kind too, but larger than the main window).
std::vector<Window> ShownHints(xdesktop::XDriver& x, pid_t pid, const Place& main) {
    std::vector<Window> hints;
    for (Window w : x.ViewableWindowsOf(pid)) {
        const Place p = x.PlaceOf(w);
        if (x.TypeOf(w) == "_NET_WM_WINDOW_TYPE_TOOLTIP" && p.width < main.width / 2) hints.push_back(w);
    }
    return hints;
}

// A pointer that leaves the window for the desktop takes every hint with it, whether it goes
// step by step or in one jump: after a dropped list closed with Escape, a combo box's hint came
// up once the pointer had gone over a button and off the window, and stayed there. Jumping off,
// the pointer was taken to be back where the list was dropped (SDL answered with the place it
// last read), over the combo box.
TEST_P(ParchdeskOnX, NoHintShowsWithThePointerOutsideTheWindow) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    for (const bool jump : {false, true}) {
        SCOPED_TRACE(jump ? "off in one jump" : "off step by step");
        ClickAt(kTextFormatArrow);
        const std::vector<Window> lists = AwaitOtherWindows([](std::size_t n) { return n == 1; });
        ASSERT_EQ(lists.size(), 1u) << "the list did not drop";
        ASSERT_TRUE(HoldsStill(lists.front()));
        x_->Tap(XK_Escape);
        ASSERT_TRUE(WaitUntil([&] { return OtherWindows().empty(); })) << "the list stays";
        // Over the button and on, as a hand goes, to the desktop left of the window, or far off.
        const POINT button = At(kAddPdfButton);
        x_->MoveTo(button.x, button.y);
        XDriver::Pause();
        if (jump) {
            x_->MoveTo(20, 20);
        } else {
            for (int step = 0; step < 6; ++step) {
                x_->MoveBy(-20, 0);
                XDriver::Pause();
            }
        }
        // Longer than a hint takes to come up, twice over.
        std::size_t mostHints = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            const std::size_t hints = ShownHints(*x_, program_->Pid(), home_).size();
            if (hints > mostHints) SaveShot(jump ? "hint-outside-after-a-jump" : "hint-outside");
            mostHints = std::max(mostHints, hints);
            XDriver::Pause();
        }
        SaveShot(jump ? "pointer-outside-after-a-jump" : "pointer-outside");
        EXPECT_EQ(mostHints, 0u) << "a hint showed with the pointer outside the window";
    }
}

// ----- the output folder -----

// OK in the folder dialog puts the folder chosen into the output box at once, however the dialog
// was opened and the folder picked: opened from the box's button, the box went on showing its old
// text (empty the first time) until something else redrew it. Each choice is a folder other than
// the one before, so the box must show a new picture every time.
TEST_P(ParchdeskOnX, FolderDialogOkFillsTheOutputBoxAtOnce) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    const struct {
        const char* Name;
        POINT OpenAt;                  // the box's button, or its text
        std::optional<POINT> PickAt;   // a folder clicked in the dialog (else typed)
        const char* Typed;             // keys typed in the tree: a folder's name, found as typed
        bool ExpandFirst;              // the selected folder's subfolders opened with Right
        bool OkByMouse;                // else Enter
    } kCases[] = {
        {"home-by-mouse-from-the-button", kOutputButton, POINT{170, 75}, "", false, true},
        {"beta-by-keys-from-the-button", kOutputButton, std::nullopt, "beta", true, false},
        {"alpha-by-keys-from-the-text", kOutputBox, std::nullopt, "alpha", false, false},
    };
    std::vector<long> shown = Patch(kOutputBoxText);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Name);
        ClickAt(c.OpenAt);
        const Window dialog = AwaitOtherWindow();
        ASSERT_NE(dialog, 0u) << "no folder dialog";
        ASSERT_TRUE(HoldsStill(dialog));
        const Place at = x_->PlaceOf(dialog);
        if (c.PickAt) x_->Click(at.x + c.PickAt->x, at.y + c.PickAt->y);
        if (c.ExpandFirst) x_->Tap(XK_Right);
        Type(c.Typed);
        ASSERT_TRUE(HoldsStill(dialog));
        SaveShot(std::string(c.Name) + "-picked");
        if (c.OkByMouse)
            x_->Click(at.x + 318, at.y + 386);
        else
            x_->Tap(XK_Return);
        ASSERT_TRUE(WaitUntil([&] { return !x_->PlaceOf(dialog).viewable; })) << "the dialog stays";
        ASSERT_TRUE(HoldsStill(main_));
        SaveShot(std::string(c.Name) + "-after-ok");
        const std::vector<long> now = Patch(kOutputBoxText);
        EXPECT_TRUE(now != shown) << "the output box still shows what it showed before OK";
        shown = now;
    }
}

// ----- termination -----

// SIGTERM ends the program at once, a modal box notwithstanding, as closing it does: the scratch
// folder goes, the lock is given up (a new instance starts without the warning).
TEST_P(ParchdeskOnX, TerminationEndsTheProgramWhileAModalBoxIsShown) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    ClickAt(kAboutButton);
    ASSERT_TRUE(WaitUntil([&] { return !OtherWindows().empty(); })) << "the About box did not open";
    // A second instance shows its warning, a modal box of its own: it ends on SIGTERM too.
    second_ = StartProgram();
    ASSERT_TRUE(WaitUntil([&] { return !x_->ViewableWindowsOf(second_->Pid()).empty(); })) << "no warning shown";
    SaveShot("about-box-and-warning");
    for (Program* program : {second_.get(), program_.get()}) {
        // Nobody closes the boxes: a program that waited for them would never end. How fast it
        // ends is not asserted (its hide fades run frame by frame, slowly under the sanitizers).
        kill(program->Pid(), SIGTERM);
        ASSERT_TRUE(WaitUntil([&] { return !program->Running(); })) << "SIGTERM was ignored";
        EXPECT_TRUE(program->EndedCleanly());
    }
    const fs::path scratch = work_ / "program" / "Temp";
    EXPECT_TRUE(!fs::exists(scratch) || fs::is_empty(scratch));
    // The lock went with it: the next start shows the main window, not the warning.
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
}

INSTANTIATE_TEST_SUITE_P(Screens, ParchdeskOnX, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "WithoutWindowManager";
                         });

}  // namespace
}  // namespace parch
