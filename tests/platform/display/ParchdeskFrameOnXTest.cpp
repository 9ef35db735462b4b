// Parchdesk's skinned frame on a private Xvfb server, with and without openbox: the system menu
// from the keyboard and from the title icon, the window snapping to the screen's edge, and the
// main window and a message box kept as screenshots in the build's test output for a look.

#include <X11/keysym.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/display/OnScreenCheck.h"
#include "tests/platform/display/ParchdeskDesktop.h"
#include "tests/platform/display/StartedProgram.h"
#include "tests/platform/display/XDesktopDriver.h"

namespace parch {
namespace {

using onscreen::WaitUntil;
using xdesktop::Place;

// Places in the main window (from its top-left corner), as the form lays it out.
constexpr POINT kTitleIcon{12, 13};
constexpr POINT kTitleBar{400, 13};
constexpr POINT kStartButton{894, 601};

class ParchdeskFrameOnX : public onscreen::ParchdeskDesktop {
protected:
    void SetUp() override {
        if (ServersMissing()) GTEST_SKIP() << "Xvfb or openbox is not installed";
        ASSERT_NO_FATAL_FAILURE(OpenDesktop("parchdesk-frame-on-x"));
    }
    void TearDown() override { CloseDesktop(); }

    Window AwaitOtherWindow() {
        std::vector<Window> seen;
        if (!WaitUntil([&] { return !(seen = OtherWindows()).empty(); })) return 0;
        return seen.front();
    }

    // Opens the system menu the way given, checks it stands below the title icon, keeps a
    // screenshot and closes it with Escape.
    void ExpectSystemMenuBelowIcon(const std::string& route, const std::function<void()>& open) {
        SCOPED_TRACE(route);
        open();
        const Window menu = AwaitOtherWindow();
        SaveShot("system-menu-" + route);
        ASSERT_NE(menu, 0u) << "no system menu opened";
        const Place place = x_->PlaceOf(menu);
        // Below the icon at the frame's left: not at the pointer, not over the caption.
        EXPECT_GE(place.x, home_.x);
        EXPECT_LE(place.x, home_.x + 12);
        EXPECT_GE(place.y, home_.y + 12);
        EXPECT_LE(place.y, home_.y + 40);
        // The skinned menu lists the window's commands, some thirty pixels a line.
        EXPECT_GE(place.height, 100);
        x_->Tap(XK_Escape);
        ASSERT_TRUE(WaitUntil([&] { return OtherWindows().empty(); })) << "the menu did not close";
    }
};

TEST_P(ParchdeskFrameOnX, AltSpaceAndTheTitleIconOpenTheSkinnedSystemMenu) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    x_->Activate(main_);
    SaveShot("main-window");
    ExpectSystemMenuBelowIcon("icon-click", [&] {
        const POINT icon = At(kTitleIcon);
        x_->Click(icon.x, icon.y);
    });
    // Openbox keeps Alt+Space for its own window menu (its default key binding): the chord never
    // reaches a program under it.
    if (WithWindowManager()) return;
    ExpectSystemMenuBelowIcon("alt-space", [&] { Chord(XK_Alt_L, XK_space); });
}

// Dragged by its title to a few pixels from the screen's left edge, the window sticks to it.
TEST_P(ParchdeskFrameOnX, DraggedNearTheEdgeTheWindowSnapsToIt) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    const POINT grip = At(kTitleBar);
    const int toEdge = home_.x - 6;
    Place landed;
    bool snapped = false;
    // A press that comes while the window still fades in starts no drag: then the window stays
    // where it was, and the hand drags again.
    for (int attempt = 0; attempt < 3 && !snapped; ++attempt) {
        x_->MoveTo(grip.x, grip.y);
        x_->Button(true);
        // Steps of a hand, each long enough for the window to follow before the next.
        for (int step = 1; step <= 4; ++step) {
            x_->MoveBy(-toEdge / 4, 0);
            xdesktop::XDriver::Pause();
            xdesktop::XDriver::Pause();
        }
        x_->MoveBy(-(toEdge - 4 * (toEdge / 4)), 0);
        xdesktop::XDriver::Pause();
        xdesktop::XDriver::Pause();
        x_->Button(false);
        snapped = WaitUntil(
            [&] {
                landed = x_->PlaceOf(main_);
                return landed.x == 0;
            },
            std::chrono::seconds(attempt < 2 ? 15 : 60));
        if (!snapped && landed.x != home_.x) break;  // it moved, and did not snap: no second try
    }
    SaveShot("snapped");
    EXPECT_TRUE(snapped) << "left edge at " << landed.x;
    EXPECT_EQ(landed.y, home_.y);
    EXPECT_EQ(landed.height, home_.height);
}

// A message box of the program, kept for a look beside the main window.
TEST_P(ParchdeskFrameOnX, AMessageBoxTakesTheSkin) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    const POINT start = At(kStartButton);
    x_->Click(start.x, start.y);
    const Window box = AwaitOtherWindow();
    SaveShot("message-box");
    ASSERT_NE(box, 0u) << "no message box for a run without documents";
    x_->Tap(XK_Return);
    EXPECT_TRUE(WaitUntil([&] { return OtherWindows().empty(); })) << "the message box did not close";
}

INSTANTIATE_TEST_SUITE_P(Screens, ParchdeskFrameOnX, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "WithoutWindowManager";
                         });

}  // namespace
}  // namespace parch
