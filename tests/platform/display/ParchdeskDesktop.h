#pragma once
// The private X desktop the on-screen cases start Parchdesk on, as a user starts it: an Xvfb
// server, openbox when the case's parameter asks for a window manager, a runtime folder and a
// copy of the program folder of the case's own (its scratch folder and lock), and a folder for
// the case's screenshots in the build's test output. Cases start the program, look at its main
// window and drive it as a user does through what is kept here.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/display/OnScreenCheck.h"
#include "tests/platform/display/StartedProgram.h"
#include "tests/platform/display/XDesktopDriver.h"

namespace parch::onscreen {

class ParchdeskDesktop : public testing::TestWithParam<bool> {
protected:
    bool WithWindowManager() const { return GetParam(); }

    // kind names the case's folders ("parchdesk-on-x"). Fails the case when a server does not
    // start; the caller skips first when Xvfb or openbox is not installed (SkipWithoutServers).
    void OpenDesktop(const std::string& kind) {
        server_ = std::make_unique<Xvfb>("1280x900x24");
        ASSERT_TRUE(server_->Running());
        x_ = std::make_unique<xdesktop::XDriver>(server_->Name());
        ASSERT_TRUE(x_->Connected());
        work_ = std::filesystem::temp_directory_path() / (kind + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(work_);
        std::filesystem::create_directories(work_ / "runtime");
        // A home of the case's own, with two folders whose names can be typed in a folder tree.
        for (const char* folder : {"alpha", "beta"}) std::filesystem::create_directories(work_ / "home" / folder);
        std::filesystem::permissions(work_ / "runtime", std::filesystem::perms::owner_all);
        if (WithWindowManager()) {
            windowManager_ = std::make_unique<Program>("/usr/bin/openbox", Environment());
            ASSERT_TRUE(WaitUntil([&] { return x_->WindowManagerRuns(); })) << "openbox did not start";
        }
        std::filesystem::copy(PARCH_PROGRAM_DIR, work_ / "program", std::filesystem::copy_options::recursive);
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        shots_ = std::filesystem::path(PARCH_BINARY_DIR) / "test-output" / kind /
                 ((WithWindowManager() ? "openbox-" : "bare-") + name.substr(0, name.find('/')));
        std::filesystem::create_directories(shots_);
    }

    // After the case's own programs have gone; the main program goes here.
    void CloseDesktop() {
        program_.reset();
        windowManager_.reset();
        x_.reset();
        server_.reset();
        if (!work_.empty()) std::filesystem::remove_all(work_);
    }

    bool ServersMissing() const {
        return !Xvfb::Installed() || (WithWindowManager() && access("/usr/bin/openbox", X_OK) != 0);
    }

    std::vector<std::string> Environment() const {
        return {"DISPLAY=" + server_->Name(), "XDG_RUNTIME_DIR=" + (work_ / "runtime").string(),
                "HOME=" + (work_ / "home").string()};
    }

    // The program as a user starts it, from its copied program folder; extra names more of the
    // environment ("NAME=value").
    std::unique_ptr<Program> StartProgram(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> environment = Environment();
        environment.insert(environment.end(), extra.begin(), extra.end());
        return std::make_unique<Program>(work_ / "program" / "Parchdesk", environment);
    }

    // Starts the program and waits until its main window shows at full strength and stands: it
    // fades in, and takes input as a user meets it only once it stands (a drop or a click that
    // comes before finds the window not yet ready for it). A loaded machine may hold a frame of
    // the fade long enough to look like rest: the tool bar's white shows only once it is over.
    void StartMainWindow(const std::vector<std::string>& extra = {}) {
        program_ = StartProgram(extra);
        ASSERT_TRUE(WaitUntil([&] {
            main_ = x_->WindowNamed(program_->Pid(), "Parchwise");
            home_ = main_ ? x_->PlaceOf(main_) : xdesktop::Place{};
            return home_.viewable && home_.width == kMainWidth && PixelAt(kToolBarBlank) == 0xFFFFFF;
        })) << "the main window did not come up";
        const bool still = HoldsStill(main_);
        SaveShot(still ? "started" : "kept-changing");
        ASSERT_TRUE(still) << "the main window's picture kept changing";
    }

    // Waits until the window's picture on the screen has come to rest: windows and popups fade
    // in, and take input as a user would meet them only once they stand. A loaded machine may hold
    // one frame of a fade for most of a second, so the picture is at rest only once it has held
    // still for half a second and for three times the longest pause between its changes (at most
    // ten seconds: a hint that showed and went again is no fade). A caret blinking in a box with
    // the focus is no change: it blinks as long as the box keeps it.
    bool HoldsStill(Window window) {
        xdesktop::Place seenPlace;
        std::vector<long> seen;
        auto since = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration longestPause{};
        bool firstLook = true;
        return WaitUntil([&] {
            const xdesktop::Place place = x_->PlaceOf(window);
            std::vector<long> now = ScreenPatch(RECT{place.x, place.y, place.x + place.width, place.y + place.height});
            const auto at = std::chrono::steady_clock::now();
            if (place != seenPlace || !OnlyACaretDiffers(now, seen, place.width)) {
                if (!firstLook) longestPause = std::max(longestPause, at - since);
                firstLook = false;
                seenPlace = place;
                seen = std::move(now);
                since = at;
            }
            const std::chrono::steady_clock::duration rest =
                std::clamp<std::chrono::steady_clock::duration>(3 * longestPause, std::chrono::milliseconds(500),
                                                                std::chrono::seconds(10));
            return place.viewable && at - since >= rest;
        }, 2 * kGenerousBound);
    }

    // Whether two pictures of one place, width pixels wide, are the same but for a caret: a
    // line no wider than a few pixels and no higher than a line of text.
    static bool OnlyACaretDiffers(const std::vector<long>& a, const std::vector<long>& b, int width) {
        if (a.size() != b.size() || width <= 0) return false;
        long left = width, right = -1, top = -1, bottom = -1;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] == b[i]) continue;
            const long x = static_cast<long>(i % width), y = static_cast<long>(i / width);
            left = std::min(left, x);
            right = std::max(right, x);
            if (top < 0) top = y;
            bottom = y;
        }
        return right < 0 || (right - left < 3 && bottom - top < 30);
    }

    // A point of the main window (from its top-left corner) on the screen.
    POINT At(POINT inWindow) const { return {home_.x + inWindow.x, home_.y + inWindow.y}; }
    long PixelAt(POINT inWindow) const { return server_->Pixel(At(inWindow).x, At(inWindow).y); }
    void ClickAt(POINT inWindow) {
        const POINT p = At(inWindow);
        x_->Click(p.x, p.y);
    }
    void MoveTo(POINT inWindow) {
        const POINT p = At(inWindow);
        x_->MoveTo(p.x, p.y);
    }
    // Types the text with the keys, as a user does. A printable ASCII character's code is its
    // key symbol; other text cannot be typed on the server's keyboard.
    void Type(const std::string& text) {
        for (const char c : text) {
            ASSERT_TRUE(c >= ' ' && c <= '~') << "no key types byte " << int(static_cast<unsigned char>(c));
            ASSERT_TRUE(x_->Tap(static_cast<KeySym>(c))) << "no key types '" << c << "'";
        }
    }
    void Chord(KeySym held, KeySym key) {
        x_->Key(held, true);
        x_->Tap(key);
        x_->Key(held, false);
    }

    // Whether the picture, width pixels wide, shows a caret: a column dark over at least ten of
    // its pixels, taller than any letter or digit of the boxes' text.
    static bool ShowsCaret(const std::vector<long>& pixels, int width) {
        if (width <= 0) return false;
        std::vector<int> dark(static_cast<std::size_t>(width));
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const long c = pixels[i];
            if (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 128) ++dark[i % dark.size()];
        }
        return std::any_of(dark.begin(), dark.end(), [](int column) { return column >= 10; });
    }
    // Waits until keys typed now reach the empty text box of a dialog at the rectangle (from the
    // window's top-left corner): X sends the keys to the window, and the box shows its caret, as
    // the box holding the focus does. A dialog takes the keyboard a moment after it shows (under
    // a window manager, once the manager gives it): a name typed before lost its first letters.
    void AwaitKeysReachBox(Window window, const RECT& box) {
        const bool reached = WaitUntil([&] {
            if (x_->KeyboardHolder() != window) return false;
            const xdesktop::Place at = x_->PlaceOf(window);
            return ShowsCaret(ScreenPatch(RECT{at.x + box.left, at.y + box.top, at.x + box.right, at.y + box.bottom}),
                              box.right - box.left);
        });
        if (!reached) SaveShot("keys-not-reaching-the-box");
        ASSERT_TRUE(reached) << "the box did not take the keys: " << x_->DescribeKeyboardRoute();
    }
    // The left end of an open or save dialog's file name box (where the caret of the empty box
    // stands), and a point inside the box to click on.
    static RECT FileNameBoxStart(const xdesktop::Place& dialog) {
        return RECT{dialog.width / 2 - 204, dialog.height - 66, dialog.width / 2 - 100, dialog.height - 44};
    }
    static POINT InFileNameBox(const xdesktop::Place& dialog) { return {dialog.width / 2, dialog.height - 50}; }
    // Clicks into the file name box of the open or save dialog and waits until it takes the keys.
    void ClickIntoFileNameBox(Window dialog) {
        const xdesktop::Place at = x_->PlaceOf(dialog);
        const POINT inside = InFileNameBox(at);
        x_->Click(at.x + inside.x, at.y + inside.y);
        ASSERT_NO_FATAL_FAILURE(AwaitKeysReachBox(dialog, FileNameBoxStart(at)));
    }

    // The screen's pixels inside a rectangle of the main window.
    std::vector<long> Patch(const RECT& r) const {
        return ScreenPatch(RECT{home_.x + r.left, home_.y + r.top, home_.x + r.right, home_.y + r.bottom});
    }
    // The screen's pixels inside the rectangle of the screen.
    std::vector<long> ScreenPatch(const RECT& r) const {
        const Screenshot shot = server_->Take();
        std::vector<long> pixels;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) pixels.push_back(shot.At(x, y));
        return pixels;
    }

    // Keeps the whole screen in the case's screenshot folder.
    void SaveShot(const std::string& name) const {
        const std::string command = "import -display " + server_->Name() + " -window root '" +
                                    (shots_ / (name + ".png")).string() + "' 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << "no screenshot " << name;
    }

    // Whether the check box in the rectangle shows its mark as an enabled box draws it: steel
    // blue, where a disabled one's is pale. Looked for inside the box's frame, which a hovered
    // box draws in the same blue (the frame alone passed for a mark, 31 of its pixels against
    // 8 inside, where a mark has 28).
    bool ShowsCheckMark(const RECT& box) const {
        const std::vector<long> pixels = Patch(RECT{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3});
        return std::count_if(pixels.begin(), pixels.end(), [](long c) {
                   const long red = (c >> 16) & 0xFF, blue = c & 0xFF;
                   return blue - red >= 90 && red < 120;
               }) >= 16;
    }

    // Windows of the program that are on the screen besides the main window and its border
    // window: its boxes, menus and dropped lists. A hint is shown as a tooltip, a border window
    // as a utility window kept with its form; neither takes the keyboard.
    std::vector<Window> OtherWindows() const {
        std::vector<Window> others;
        for (Window w : x_->ViewableWindowsOf(program_->Pid())) {
            const std::string type = x_->TypeOf(w);
            if (w != main_ && type != "_NET_WM_WINDOW_TYPE_TOOLTIP" && type != "_NET_WM_WINDOW_TYPE_UTILITY")
                others.push_back(w);
        }
        return others;
    }

    // The main window's width as the form lays it out, a button of its tool bar and a blank
    // stretch of the tool bar right of the buttons.
    static constexpr int kMainWidth = 952;
    static constexpr POINT kAboutButton{539, 81};
    static constexpr POINT kToolBarBlank{800, 80};

    std::unique_ptr<Xvfb> server_;
    std::unique_ptr<xdesktop::XDriver> x_;
    std::unique_ptr<Program> windowManager_;
    std::filesystem::path work_;
    std::filesystem::path shots_;
    std::unique_ptr<Program> program_;
    Window main_ = 0;
    xdesktop::Place home_;
};

}  // namespace parch::onscreen
