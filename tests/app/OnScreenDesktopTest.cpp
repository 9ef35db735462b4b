// Parchdesk among other programs on a private Xvfb server, with and without openbox, as a new
// user meets it: another program's window raised over it shows, a second start's warning shows,
// the window manager (or another program) moves its window, Alt+Space opens a window menu that
// stays, and a window manager started later draws no title bar of its own over the skinned one.
// The screen with another program's window over Parchdesk is kept in the build's test output.

#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/display/OnScreenCheck.h"
#include "tests/platform/display/ParchdeskDesktop.h"
#include "tests/platform/display/StartedProgram.h"
#include "tests/platform/display/XDesktopDriver.h"

namespace parch {
namespace {

using onscreen::Program;
using onscreen::WaitUntil;
using xdesktop::Place;
using xdesktop::XDriver;

class OnScreenDesktop : public onscreen::ParchdeskDesktop {
protected:
    void SetUp() override {
        if (ServersMissing()) GTEST_SKIP() << "Xvfb or openbox is not installed";
        ASSERT_NO_FATAL_FAILURE(OpenDesktop("parchdesk-on-screen-desktop"));
    }
    void TearDown() override {
        others_.clear();
        CloseDesktop();
    }

    static std::string Describe(const Place& p) {
        return std::to_string(p.width) + "x" + std::to_string(p.height) + " at " + std::to_string(p.x) + "," +
               std::to_string(p.y);
    }

    // The first viewable window of a program started besides, standing still; 0 when none came.
    Window AwaitStandingWindowOf(Program& other) {
        std::vector<Window> seen;
        if (!WaitUntil([&] { return !(seen = x_->ViewableWindowsOf(other.Pid())).empty(); })) return 0;
        return HoldsStill(seen.front()) ? seen.front() : 0;
    }

    // Whether a user sees the window at its centre: no other window lies above it there.
    bool SeenAtItsCentre(Window w) {
        const Place p = x_->PlaceOf(w);
        return p.viewable && x_->TopLevelAt(p.x + p.width / 2, p.y + p.height / 2) == x_->TopLevelOf(w);
    }

    // The share of the place's pixels near the colour (0xRRGGBB), in per cent.
    int PercentNear(const Place& p, long colour) const {
        const std::vector<long> pixels = ScreenPatch(RECT{p.x, p.y, p.x + p.width, p.y + p.height});
        if (pixels.empty()) return 0;
        const auto near = std::count_if(pixels.begin(), pixels.end(), [colour](long c) {
            for (int shift : {0, 8, 16})
                if (std::abs(((c >> shift) & 0xFF) - ((colour >> shift) & 0xFF)) > 24) return false;
            return true;
        });
        return static_cast<int>(near * 100 / static_cast<long>(pixels.size()));
    }

    std::vector<std::unique_ptr<Program>> others_;
};

// Another program's window laid over Parchdesk and raised (as a taskbar or a click does) shows
// whole: Parchdesk's frame does not stay above every window.
TEST_P(OnScreenDesktop, AnotherProgramsWindowRaisedOverItShows) {
    if (access("/usr/bin/xterm", X_OK) != 0) GTEST_SKIP() << "xterm is not installed";
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    constexpr long kMagenta = 0xFF00FF;
    const std::string geometry = "60x20+" + std::to_string(home_.x + 150) + "+" + std::to_string(home_.y + 90);
    others_.push_back(std::make_unique<Program>("/usr/bin/xterm", Environment(),
                                                std::vector<std::string>{"-bg", "magenta", "-geometry", geometry}));
    const Window xterm = AwaitStandingWindowOf(*others_.back());
    ASSERT_NE(xterm, 0u) << "xterm did not come up";
    x_->Activate(xterm);
    Place shown;
    const bool seen = WaitUntil([&] {
        shown = x_->PlaceOf(xterm);
        return SeenAtItsCentre(xterm) && PercentNear(shown, kMagenta) >= 90;
    });
    SaveShot("xterm-over-parchdesk");
    EXPECT_TRUE(seen) << "xterm " << Describe(shown) << " shows " << PercentNear(shown, kMagenta)
                      << " % of its magenta";
}

// A second start warns that the program runs already: its message comes up where it is seen,
// over the first one's window, and answered, the second start ends.
TEST_P(OnScreenDesktop, ASecondStartsWarningIsSeen) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    others_.push_back(StartProgram());
    Program& second = *others_.back();
    const Window warning = AwaitStandingWindowOf(second);
    SaveShot("second-start-warning");
    ASSERT_NE(warning, 0u) << "the second start showed nothing";
    EXPECT_TRUE(SeenAtItsCentre(warning)) << "the warning " << Describe(x_->PlaceOf(warning)) << " lies hidden";
    if (WithWindowManager()) x_->Activate(warning);
    x_->Tap(XK_Return);
    EXPECT_TRUE(WaitUntil([&] { return !second.Running(); })) << "the second start did not end";
}

// Moved from outside (by the window manager or another program's request), the window stays
// where it was put, its picture whole there: it was put back where it stood.
TEST_P(OnScreenDesktop, MovedFromOutsideTheWindowStaysThere) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    const std::vector<long> picture = Patch(RECT{0, 0, home_.width, home_.height});
    const Place target{home_.x - 120, home_.y - 70, home_.width, home_.height, true};
    x_->MoveWindow(main_, target.x, target.y);
    ASSERT_TRUE(WaitUntil([&] { return x_->PlaceOf(main_) == target; }))
        << "never moved: " << Describe(x_->PlaceOf(main_));
    ASSERT_TRUE(HoldsStill(main_));
    SaveShot("moved-from-outside");
    EXPECT_EQ(x_->PlaceOf(main_), target) << "put back to " << Describe(x_->PlaceOf(main_));
    home_ = x_->PlaceOf(main_);
    EXPECT_EQ(Patch(RECT{0, 0, home_.width, home_.height}), picture) << "the picture did not move along";
}

// Under a window manager a user moves any window by dragging it with Alt held, wherever on it:
// here from a blank stretch of the tool bar, which moves nothing by itself.
TEST_P(OnScreenDesktop, AltDragMovesTheWindowUnderAWindowManager) {
    if (!WithWindowManager()) GTEST_SKIP() << "Alt+drag is the window manager's";
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    constexpr int kSteps = 4, kStepX = 30, kStepY = 20;
    const Place target{home_.x + kSteps * kStepX, home_.y + kSteps * kStepY, home_.width, home_.height, true};
    Place landed;
    bool moved = false;
    // A press that comes while the window manager is still taking the border window (laid over
    // the window as it finishes fading in) starts no drag: then the window stays where it was,
    // and the hand drags again.
    for (int attempt = 0; attempt < 3 && !moved; ++attempt) {
        const POINT grip = At(kToolBarBlank);
        x_->MoveTo(grip.x, grip.y);
        x_->Key(XK_Alt_L, true);
        XDriver::Pause();
        x_->Button(true);
        for (int step = 0; step < kSteps; ++step) {
            x_->MoveBy(kStepX, kStepY);
            XDriver::Pause();
        }
        x_->Button(false);
        x_->Key(XK_Alt_L, false);
        moved = WaitUntil(
            [&] {
                landed = x_->PlaceOf(main_);
                return landed == target;
            },
            std::chrono::seconds(attempt < 2 ? 15 : 60));
        if (!moved && landed != home_) break;  // it moved elsewhere: no second try
    }
    ASSERT_TRUE(moved) << "dragged to " << Describe(landed) << ", not " << Describe(target);
    ASSERT_TRUE(HoldsStill(main_));
    EXPECT_EQ(x_->PlaceOf(main_), target) << "put back to " << Describe(x_->PlaceOf(main_));
}

// Alt+Space opens a window menu (the program's own, or the window manager's where it keeps the
// chord), seen over the window and staying open once Alt is let go, as a hand types the chord.
TEST_P(OnScreenDesktop, AltSpaceOpensAWindowMenuThatStays) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    if (WithWindowManager()) x_->Activate(main_);
    const std::vector<Window> before = x_->ViewableTopLevels();
    x_->Key(XK_Alt_L, true);
    x_->Tap(XK_space);
    Window menu = 0;
    const bool opened = WaitUntil([&] {
        for (Window w : x_->ViewableTopLevels()) {
            const Place p = x_->PlaceOf(w);
            if (std::find(before.begin(), before.end(), w) == before.end() && p.width > 50 && p.height > 50)
                menu = w;
        }
        return menu != 0;
    });
    x_->Key(XK_Alt_L, false);
    ASSERT_TRUE(opened) << "no menu opened";
    const bool stands = HoldsStill(menu);
    SaveShot("alt-space-menu");
    ASSERT_TRUE(stands) << "the menu did not stay";
    EXPECT_TRUE(SeenAtItsCentre(menu)) << "the menu lies hidden";
    x_->Tap(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !x_->PlaceOf(menu).viewable; })) << "the menu did not close";
}

// Started with no window manager, the window still tells window managers to draw no frame of
// theirs: one started later leaves it as it stands, with no title bar over the skinned one.
TEST_P(OnScreenDesktop, AWindowManagerStartedLaterAddsNoTitleBar) {
    if (WithWindowManager()) GTEST_SKIP() << "the window manager runs from the start";
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    others_.push_back(std::make_unique<Program>("/usr/bin/openbox", Environment()));
    ASSERT_TRUE(WaitUntil([&] { return x_->WindowManagerRuns() && x_->WmState(main_) == NormalState; }))
        << "openbox did not take the window";
    ASSERT_TRUE(HoldsStill(main_));
    SaveShot("window-manager-started-later");
    const Place frame = x_->PlaceOf(x_->TopLevelOf(main_));
    EXPECT_EQ(frame, x_->PlaceOf(main_)) << "framed as " << Describe(frame) << " around "
                                         << Describe(x_->PlaceOf(main_));
}

// File names in Japanese are drawn in their own letters, from an installed face that holds them
// (the skin's face lacks them), here in the list of the open dialog: two names of as many
// different letters differ on the screen, where the empty boxes of a face that lacks them look
// alike.
TEST_P(OnScreenDesktop, JapaneseFileNamesShowTheirLetters) {
    if (WithWindowManager()) GTEST_SKIP() << "the fonts are the same under a window manager";
    constexpr POINT kAddPdfButton{58, 81};
    // The names of the dialog's first two rows, from the dialog's top-left corner.
    constexpr RECT kFirstName{36, 94, 230, 108};
    constexpr int kRowHeight = 17;
    const std::filesystem::path docs = work_ / "docs";
    std::filesystem::create_directories(docs);
    for (const char* name : {"\u8cc7\u6599.pdf", "\u5831\u544a.pdf"})  // two letters each
        std::filesystem::copy_file(std::filesystem::path(PARCH_SOURCE_DIR) / "samples" / "sample.pdf", docs / name);
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    ClickAt(kAddPdfButton);
    Window open = 0;
    ASSERT_TRUE(WaitUntil([&] { return (open = x_->WindowNamed(program_->Pid(), "Open")) != 0; })) << "no open dialog";
    ASSERT_TRUE(HoldsStill(open));
    const Place dialog = x_->PlaceOf(open);
    const auto nameOfRow = [&](int row) {
        return ScreenPatch(RECT{dialog.x + kFirstName.left, dialog.y + kFirstName.top + row * kRowHeight,
                                dialog.x + kFirstName.right, dialog.y + kFirstName.bottom + row * kRowHeight});
    };
    const std::vector<long> emptyRow = nameOfRow(1);
    ASSERT_NO_FATAL_FAILURE(ClickIntoFileNameBox(open));
    ASSERT_NO_FATAL_FAILURE(Type(docs.string()));
    x_->Tap(XK_Return);
    ASSERT_TRUE(WaitUntil([&] { return nameOfRow(1) != emptyRow; })) << "the folder was not listed";
    ASSERT_TRUE(HoldsStill(open));
    SaveShot("japanese-file-names");
    // Where each row has ink: its pixels off the row's own background (a selected row has
    // another background and text colour, not other shapes).
    const auto inkOf = [](const std::vector<long>& pixels) {
        std::map<long, int> counts;
        for (long c : pixels) ++counts[c];
        const long background =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        std::vector<bool> ink;
        for (long c : pixels) ink.push_back(c != background);
        return ink;
    };
    EXPECT_NE(inkOf(nameOfRow(0)), inkOf(nameOfRow(1))) << "the two names look alike";
    x_->Tap(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !x_->PlaceOf(open).viewable; })) << "the dialog did not close";
}

// The wheel over the document list scrolls it while another control (the prefix box) has the
// focus: its scroll bar's thumb moves up (the reading leaves the last document added in view).
TEST_P(OnScreenDesktop, TheWheelOverTheListScrollsItWhateverHasTheFocus) {
    if (WithWindowManager()) GTEST_SKIP() << "the wheel goes the same way under a window manager";
    constexpr POINT kDocumentList{270, 400};
    constexpr POINT kPrefixBox{905, 536};
    constexpr RECT kListScrollBar{527, 140, 541, 590};
    constexpr int kDocuments = 40;  // more rows than the list shows
    const std::filesystem::path docs = work_ / "docs";
    std::filesystem::create_directories(docs);
    std::vector<std::string> paths;
    for (int i = 0; i < kDocuments; ++i) {
        const std::filesystem::path path = docs / ("doc" + std::to_string(100 + i) + ".pdf");
        std::filesystem::copy_file(std::filesystem::path(PARCH_SOURCE_DIR) / "samples" / "sample.pdf", path);
        paths.push_back(path.string());
    }
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    const std::vector<long> noScrollBar = Patch(kListScrollBar);
    ASSERT_EQ(x_->DropFiles(main_, At(kDocumentList).x, At(kDocumentList).y, paths), "");
    ASSERT_TRUE(WaitUntil([&] { return Patch(kListScrollBar) != noScrollBar; })) << "the list got no scroll bar";
    ASSERT_TRUE(HoldsStill(main_)) << "the reading did not come to an end";
    ClickAt(kPrefixBox);
    MoveTo(kDocumentList);
    ASSERT_TRUE(HoldsStill(main_));
    const std::vector<long> atTheEnd = Patch(kListScrollBar);
    for (int notch = 0; notch < 3; ++notch) {
        x_->Button(true, 4);
        x_->Button(false, 4);
    }
    const bool scrolled = WaitUntil([&] { return Patch(kListScrollBar) != atTheEnd; });
    SaveShot(scrolled ? "list-scrolled-by-the-wheel" : "list-not-scrolled");
    EXPECT_TRUE(scrolled) << "the list did not scroll";
}

INSTANTIATE_TEST_SUITE_P(Screens, OnScreenDesktop, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "WithoutWindowManager";
                         });

}  // namespace
}  // namespace parch
