// Parchdesk's main window handled as a user handles any window on a private Xvfb server, with
// and without openbox: maximized from its title button and from its system menu's keys,
// minimized and resized by the window manager, brought back from its minimized caption, and
// its message boxes and dialogs coming up over it wherever it stands. The maximized window and
// a message box over the moved window are kept as screenshots in the build's test output.

#include <X11/keysym.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/platform/display/OnScreenCheck.h"
#include "tests/platform/display/ParchdeskDesktop.h"
#include "tests/platform/display/XDesktopDriver.h"

namespace parch {
namespace {

using onscreen::WaitUntil;
using xdesktop::Place;
using xdesktop::XDriver;

// Places in the main window (from its top-left corner), as the form lays it out.
constexpr POINT kTitleIcon{12, 13};
constexpr POINT kTitleBar{400, 13};
constexpr POINT kMinimizeButton{889, 13};
constexpr POINT kMaximizeButton{911, 13};
constexpr POINT kStartButton{894, 601};
constexpr POINT kOutputButton{768, 603};
// The size grip at the status bar's right end, from the window's bottom-right corner.
constexpr RECT kGripFromCorner{-20, -20, -4, -4};

class ParchdeskWindowManagerOnX : public onscreen::ParchdeskDesktop {
protected:
    void SetUp() override {
        if (ServersMissing()) GTEST_SKIP() << "Xvfb or openbox is not installed";
        ASSERT_NO_FATAL_FAILURE(OpenDesktop("parchdesk-window-manager-on-x"));
    }
    void TearDown() override { CloseDesktop(); }

    Place Screen() const { return {0, 0, x_->ScreenWidth(), x_->ScreenHeight(), true}; }

    static std::string Describe(const Place& p) {
        return std::to_string(p.width) + "x" + std::to_string(p.height) + " at " + std::to_string(p.x) + "," +
               std::to_string(p.y);
    }

    // The one other window the program shows first, standing, or 0.
    Window AwaitStandingOtherWindow() {
        std::vector<Window> seen;
        if (!WaitUntil([&] { return !(seen = OtherWindows()).empty(); })) return 0;
        return HoldsStill(seen.front()) ? seen.front() : 0;
    }

    // Drags the main window by its title as a hand does, in steps the window follows, and waits
    // until it has landed.
    void DragMainWindowBy(int dx, int dy) {
        const POINT grip = At(kTitleBar);
        x_->MoveTo(grip.x, grip.y);
        XDriver::Pause();
        x_->Button(true);
        for (int step = 0; step < 4; ++step) {
            x_->MoveBy(dx / 4, dy / 4);
            XDriver::Pause();
            XDriver::Pause();
        }
        x_->Button(false);
        Place wanted = home_;
        wanted.x += 4 * (dx / 4);
        wanted.y += 4 * (dy / 4);
        ASSERT_TRUE(WaitUntil([&] { return x_->PlaceOf(main_) == wanted; }))
            << "the window is " << Describe(x_->PlaceOf(main_)) << ", not " << Describe(wanted);
        home_ = wanted;
        ASSERT_TRUE(HoldsStill(main_));
    }

    // The program's windows that show on the screen (a window may stand mapped far outside it).
    std::vector<Window> WindowsOnScreen() {
        std::vector<Window> shown;
        for (Window w : x_->ViewableWindowsOf(program_->Pid())) {
            const Place p = x_->PlaceOf(w);
            if (p.x < Screen().width && p.y < Screen().height && p.x + p.width > 0 && p.y + p.height > 0)
                shown.push_back(w);
        }
        return shown;
    }

    // The screen's pixels of a rectangle given from the bottom-right corner of a place.
    std::vector<long> FromCorner(const Place& p, const RECT& r) const {
        const int right = p.x + p.width, bottom = p.y + p.height;
        return ScreenPatch(RECT{right + r.left, bottom + r.top, right + r.right, bottom + r.bottom});
    }
};

// Maximized from the title button or from the system menu's underlined letter, the window
// covers the screen exactly: its frame no wider than the screen, nothing of it cut off and no
// strip of the desktop left.
TEST_P(ParchdeskWindowManagerOnX, MaximizedWindowCoversTheScreenExactly) {
    const struct {
        const char* Name;
        std::function<void()> Maximize;
    } kWays[] = {
        {"title-button", [this] { ClickAt(kMaximizeButton); }},
        {"system-menu-letter",
         [this] {
             ClickAt(kTitleIcon);
             ASSERT_NE(AwaitStandingOtherWindow(), 0u) << "no system menu opened";
             x_->Tap(XK_x);
         }},
    };
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.Name);
        ASSERT_NO_FATAL_FAILURE(StartMainWindow());
        ASSERT_NO_FATAL_FAILURE(way.Maximize());
        Place maximized;
        const bool grew = WaitUntil([&] {
            maximized = x_->PlaceOf(main_);
            return maximized.viewable && maximized.width > home_.width && maximized.height > home_.height &&
                   OtherWindows().empty();
        });
        SaveShot(std::string("maximized-by-") + way.Name);
        ASSERT_TRUE(grew) << "not maximized: " << Describe(maximized);
        ASSERT_TRUE(HoldsStill(main_));
        SaveShot(std::string("maximized-by-") + way.Name);
        EXPECT_EQ(x_->PlaceOf(main_), Screen()) << "maximized to " << Describe(x_->PlaceOf(main_));
        program_.reset();
    }
}

// Minimized by the window manager (its own button, a taskbar, a key of its own), the window
// goes from the screen whole: no picture of it stays that a click could reach. Brought back, it
// stands where it stood.
TEST_P(ParchdeskWindowManagerOnX, MinimizedByTheWindowManagerLeavesNothingOnTheScreen) {
    if (!WithWindowManager()) GTEST_SKIP() << "only a window manager minimizes a window of its own accord";
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    x_->Iconify(main_);
    ASSERT_TRUE(WaitUntil([&] { return x_->WmState(main_) == IconicState && !x_->PlaceOf(main_).viewable; }))
        << "not iconified: state " << x_->WmState(main_);
    std::vector<Window> onScreen;
    const bool gone = WaitUntil([&] { return (onScreen = WindowsOnScreen()).empty(); });
    SaveShot("minimized-by-openbox");
    ASSERT_TRUE(gone) << onScreen.size() << " windows of the program stay on the screen, the first "
                      << Describe(x_->PlaceOf(onScreen.front())) << ", of type "
                      << x_->TypeOf(onScreen.front());
    x_->Activate(main_);
    ASSERT_TRUE(WaitUntil([&] { return x_->WmState(main_) == NormalState && x_->PlaceOf(main_) == home_; }))
        << "brought back to " << Describe(x_->PlaceOf(main_));
    ASSERT_TRUE(HoldsStill(main_));
    SaveShot("restored");
}

// A window manager may resize the window, as its frame (or its keys) let a user do: the window
// tells it a range of sizes, not its size of the moment, and takes the size it is given, laid
// out anew (its size grip stays at its bottom-right corner).
TEST_P(ParchdeskWindowManagerOnX, TheWindowManagerMayResizeTheWindow) {
    if (!WithWindowManager()) GTEST_SKIP() << "without a window manager only the program sizes its windows";
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    const XDriver::SizeLimits limits = x_->SizeLimitsOf(main_);
    EXPECT_LT(limits.minWidth, home_.width);
    EXPECT_LT(limits.minHeight, home_.height);
    EXPECT_TRUE(limits.maxWidth == 0 || limits.maxWidth > home_.width) << "at most " << limits.maxWidth << " wide";
    EXPECT_TRUE(limits.maxHeight == 0 || limits.maxHeight > home_.height) << "at most " << limits.maxHeight << " high";
    const std::vector<long> grip = FromCorner(home_, kGripFromCorner);
    const Place asked{home_.x, home_.y, home_.width + 120, home_.height + 80, true};
    x_->AskForSize(main_, asked.width, asked.height);
    Place now;
    const bool resized = WaitUntil([&] {
        now = x_->PlaceOf(main_);
        return now.width == asked.width && now.height == asked.height && FromCorner(now, kGripFromCorner) == grip;
    });
    SaveShot("resized-by-openbox");
    EXPECT_TRUE(resized) << "the window is " << Describe(now) << ", asked " << Describe(asked);
    ASSERT_TRUE(HoldsStill(main_));
    EXPECT_EQ(x_->PlaceOf(main_).width, asked.width);
}

// Without a window manager the minimized window stands as a caption at the screen's bottom; a
// double click there, as a click, brings the window back where it stood, however quick the hand:
// the second click may meet the window on its way back (a loaded machine may take longer for that
// than a hand takes between its clicks), or come before the program has read the first, and be
// read only once the window stands back in place. Either way it must not take the window along:
// read late, it was placed on the restored window's title and dragged the window down to where
// the caption stood, only its title left on the screen.
TEST_P(ParchdeskWindowManagerOnX, DoubleClickOnTheMinimizedCaptionRestoresTheWindowInPlace) {
    if (WithWindowManager()) GTEST_SKIP() << "a window manager hides a minimized window itself";
    const struct {
        const char* Name;
        bool SecondClickAfterTheRestoreBegan;
    } kHands[] = {{"second-click-as-it-comes-back", true}, {"quick-double-click", false}};
    for (const auto& hand : kHands) {
        SCOPED_TRACE(hand.Name);
        ASSERT_NO_FATAL_FAILURE(StartMainWindow());
        ClickAt(kMinimizeButton);
        Place caption;
        ASSERT_TRUE(WaitUntil([&] {
            caption = x_->PlaceOf(main_);
            return caption.viewable && caption.y + caption.height == Screen().height && caption.height < 40;
        })) << "minimized to "
            << Describe(caption);
        ASSERT_TRUE(HoldsStill(main_));
        x_->Click(caption.x + caption.width / 2, caption.y + caption.height / 2);
        if (hand.SecondClickAfterTheRestoreBegan)
            ASSERT_TRUE(WaitUntil([&] { return x_->PlaceOf(main_) != caption; })) << "the first click did not restore it";
        else
            XDriver::Pause();
        x_->Button(true);
        x_->Button(false);
        Place restored;
        const bool back = WaitUntil([&] {
            restored = x_->PlaceOf(main_);
            return restored.viewable && restored.width == home_.width && restored.height == home_.height;
        });
        ASSERT_TRUE(back) << "not restored: " << Describe(restored);
        ASSERT_TRUE(HoldsStill(main_));
        SaveShot(std::string("restored-by-") + hand.Name);
        EXPECT_EQ(x_->PlaceOf(main_), home_) << "restored to " << Describe(x_->PlaceOf(main_));
        program_.reset();
    }
}

// Message boxes and dialogs come up centred on the main window wherever it stands, not on the
// screen's centre.
TEST_P(ParchdeskWindowManagerOnX, MessagesAndDialogsComeCentredOnTheMainWindow) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    // Towards the screen's top-left corner, away from its centre.
    ASSERT_NO_FATAL_FAILURE(DragMainWindowBy(-140, -96));
    const struct {
        const char* Name;
        POINT OpenedBy;  // a button of the main window
        KeySym ClosedBy;
    } kCases[] = {
        {"message-box", kStartButton, XK_Return},
        {"folder-dialog", kOutputButton, XK_Escape},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Name);
        ClickAt(c.OpenedBy);
        const Window box = AwaitStandingOtherWindow();
        SaveShot(std::string(c.Name) + "-over-moved-window");
        ASSERT_NE(box, 0u) << "nothing opened";
        const Place at = x_->PlaceOf(box);
        EXPECT_NEAR(at.x + at.width / 2, home_.x + home_.width / 2, 1) << Describe(at);
        EXPECT_NEAR(at.y + at.height / 2, home_.y + home_.height / 2, 1) << Describe(at);
        x_->Tap(c.ClosedBy);
        ASSERT_TRUE(WaitUntil([&] { return OtherWindows().empty(); })) << "it did not close";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ParchdeskWindowManagerOnX, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "WithoutWindowManager";
                         });

}  // namespace
}  // namespace parch
