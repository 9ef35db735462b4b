/*
 * Feeds mouse, keyboard and wheel input through the headless display and compares the messages
 * windows receive, recorded by rec as lines of window name, message and details, against expected
 * lists. The Input fixture builds a framed top-level "top" with a child "btn" and a popup "other"
 * in SetUp, then clears the recorder so only the test's own messages are compared. Input the
 * display queues is dispatched only when messages are pumped, which Pumped does before taking the
 * recorded lines; this lets tests check what is decided when input is read, such as merged moves
 * and the capture's target. Virtual time moves through AdvanceTime, which the tests use to stay
 * inside or outside double-click and hover times.
 */
#include <gtest/gtest.h>

#include "tests/platform/win/MessageRecorder.h"

namespace parch {
namespace {

using Lines = std::vector<std::string>;

// A sizable window at (100, 100)-(500, 400) with a child "btn" whose client area starts at
// screen (114, 137), and an active popup "other" beside it.
class Input : public test::RecorderTest {
protected:
    // The popup is created last and ends up active, as the first test asserts.
    void SetUp() override {
        top = rec.Create("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, {100, 100, 500, 400});
        btn = rec.Create("btn", WS_CHILD | WS_VISIBLE, top, {10, 10, 110, 40});
        other = rec.Create("other", WS_POPUP | WS_VISIBLE, nullptr, {600, 100, 800, 300});
        display.PumpMessages();
        rec.Clear();
    }
    // Dispatches everything queued and returns the lines recorded so far.
    Lines Pumped() {
        display.PumpMessages();
        return rec.Take();
    }
    HWND top = nullptr;
    HWND btn = nullptr;
    HWND other = nullptr;
};

// Screen (150, 150) is btn client (36, 13), from its client origin (114, 137). Each window up the
// chain is asked WM_MOUSEACTIVATE with hit code 1 before activation moves from other to top, and
// the mouse messages come after the focus change.
TEST_F(Input, ClickActivatesAndReachesTheChildInClientCoordinates) {
    ASSERT_EQ(GetActiveWindow(), other);
    display.Click(150, 150);
    EXPECT_EQ(Pumped(), (Lines{"btn WM_MOUSEACTIVATE ht1", "top WM_MOUSEACTIVATE ht1", "hook ACTIVATE top",
                               "other WM_NCACTIVATE 0", "other WM_ACTIVATE 0", "top WM_WINDOWPOSCHANGING",
                               "top WM_WINDOWPOSCHANGED", "top WM_NCACTIVATE 1", "top WM_ACTIVATE 2",
                               "hook SETFOCUS top", "other WM_KILLFOCUS", "top WM_SETFOCUS", "btn WM_MOUSEMOVE 36,13",
                               "btn WM_LBUTTONDOWN 36,13", "btn WM_LBUTTONUP 36,13"}));
    EXPECT_EQ(GetActiveWindow(), top);
}

TEST_F(Input, NonClientClicksCarryTheHitCode) {
    SetActiveWindow(top);
    // Answered here: the default move and size loops would take the button-up.
    rec.SetHandler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_NCLBUTTONDOWN) return 0;
        return std::nullopt;
    });
    rec.Clear();
    // The caption answers hit code 2 and the left border 10; non-client messages carry screen
    // coordinates.
    display.Click(300, 110);  // the caption band
    display.Click(102, 250);  // the left sizing border
    EXPECT_EQ(Pumped(), (Lines{"top WM_NCMOUSEMOVE ht2 300,110", "top WM_NCLBUTTONDOWN ht2 300,110",
                               "top WM_NCLBUTTONUP ht2 300,110", "top WM_NCMOUSEMOVE ht10 102,250",
                               "top WM_NCLBUTTONDOWN ht10 102,250", "top WM_NCLBUTTONUP ht10 102,250"}));
}

TEST_F(Input, MouseActivationAnswersAreHonoured) {
    // MA_NOACTIVATE keeps other active yet still delivers the press and release to btn.
    LRESULT answer = MA_NOACTIVATE;
    rec.SetHandler([&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_MOUSEACTIVATE && h == top) return answer;
        return std::nullopt;
    });
    display.Click(150, 150);
    Lines lines = Pumped();
    EXPECT_EQ(GetActiveWindow(), other);
    EXPECT_EQ(lines.back(), "btn WM_LBUTTONUP 36,13");
    EXPECT_EQ(lines[lines.size() - 2], "btn WM_LBUTTONDOWN 36,13");

    answer = MA_ACTIVATEANDEAT;
    // A second of virtual time keeps the next click from pairing with the first as a double-click.
    display.AdvanceTime(1000);
    display.Click(150, 150);
    lines = Pumped();
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "btn WM_LBUTTONDOWN 36,13"), 0);  // eaten
}

TEST_F(Input, DoubleClicksOnlyForClassesThatAskAndInTime) {
    HWND dbl =
        rec.Create("dbl", WS_CHILD | WS_VISIBLE, top, {200, 10, 300, 40}, 0, test::MessageRecorder::kDoubleClickClass);
    ASSERT_TRUE(dbl);
    SetActiveWindow(top);
    // Moves and releases are dropped from the record so only the presses are compared.
    rec.Ignore(WM_MOUSEMOVE);
    rec.Ignore(WM_LBUTTONUP);
    rec.Clear();
    display.DoubleClick(150, 150);  // "btn": no CS_DBLCLKS
    display.DoubleClick(350, 150);  // "dbl"
    display.AdvanceTime(1000);
    display.Click(350, 150);
    display.AdvanceTime(600);  // longer than the double-click time
    display.Click(350, 150);
    // btn's class has no CS_DBLCLKS, so its double-click arrives as two presses; dbl, at top
    // client x 200 and so screen 304, gets 350 as 46 and a press then WM_LBUTTONDBLCLK. The clicks
    // a second and 600 ms apart are single presses.
    EXPECT_EQ(Pumped(), (Lines{"btn WM_LBUTTONDOWN 36,13", "btn WM_LBUTTONDOWN 36,13", "dbl WM_LBUTTONDOWN 46,13",
                               "dbl WM_LBUTTONDBLCLK 46,13", "dbl WM_LBUTTONDOWN 46,13", "dbl WM_LBUTTONDOWN 46,13"}));
}

TEST_F(Input, CaptureTakesTheMouseEverywhere) {
    SetActiveWindow(top);
    rec.SetHandler([&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_LBUTTONDOWN) SetCapture(h);
        if (m == WM_LBUTTONUP) ReleaseCapture();
        return std::nullopt;
    });
    // The pointer is placed over btn first so the press lands there.
    display.MoveMouse(150, 150);
    display.PumpMessages();
    rec.Clear();
    display.MouseDown();
    display.PumpMessages();       // the button-down handler takes the capture
    display.MoveMouse(700, 200);  // over "other", but captured
    display.MouseUp();
    display.PumpMessages();  // the button-up handler gives the capture back
    display.MoveMouse(701, 200);
    // While captured, the move over other arrives in btn's coordinates: 700 - 114 = 586, 200 - 137
    // = 63. After the release gives the capture back, the next move reaches other at 701 - 600 =
    // 101, 200 - 100 = 100.
    EXPECT_EQ(Pumped(), (Lines{"btn WM_LBUTTONDOWN 36,13", "btn WM_MOUSEMOVE 586,63", "btn WM_LBUTTONUP 586,63",
                               "btn WM_CAPTURECHANGED", "other WM_MOUSEMOVE 101,100"}));
}

// The target of mouse input is decided when it is read: moves and the release queued behind the
// press that takes the capture go to the capturing window, in its client coordinates, though
// they happened over another window or over a frame before the press was handled.
TEST_F(Input, InputQueuedBehindAPressGoesToTheCaptureItTakes) {
    SetActiveWindow(top);
    rec.SetHandler([&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_LBUTTONDOWN) SetCapture(h);
        if (m == WM_LBUTTONUP) ReleaseCapture();
        return std::nullopt;
    });
    display.MoveMouse(150, 150);
    display.PumpMessages();
    rec.Clear();
    display.MouseDown();
    display.MoveMouse(700, 200);  // over "other"
    display.MoveMouse(300, 110);  // over top's caption
    display.MouseUp();
    // The moves and release were queued before the press was handled, yet they go to btn: the
    // caption point (300, 110) becomes 186, -27 there.
    EXPECT_EQ(Pumped(), (Lines{"btn WM_LBUTTONDOWN 36,13", "btn WM_MOUSEMOVE 586,63", "btn WM_MOUSEMOVE 186,-27",
                               "btn WM_LBUTTONUP 186,-27", "btn WM_CAPTURECHANGED"}));
}

LRESULT TransparentProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NCHITTEST) return HTTRANSPARENT;
    return DefWindowProc(hwnd, m, wp, lp);
}

TEST_F(Input, TransparentAndDisabledWindowsLetThePointThrough) {
    SetActiveWindow(top);
    // A window over "btn" that answers HTTRANSPARENT.
    HWND glass = rec.Create("glass", WS_CHILD | WS_VISIBLE, top, {0, 0, 150, 60});
    // Raised above btn, glass covers the point that would otherwise hit btn.
    SetWindowPos(glass, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowLongPtr(glass, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&TransparentProc));
    // WindowFromPoint asks WM_NCHITTEST and skips glass's HTTRANSPARENT, while
    // ChildWindowFromPoint does not ask and returns glass at top client (50, 20).
    EXPECT_EQ(WindowFromPoint({150, 150}), btn);
    EXPECT_EQ(ChildWindowFromPoint(top, {50, 20}), glass);
    // No child covers top client (50, 90), so top itself is answered; (-5, 20) lies outside top's
    // client and answers null.
    EXPECT_EQ(ChildWindowFromPointEx(top, {50, 90}, CWP_SKIPINVISIBLE), top);
    EXPECT_EQ(ChildWindowFromPoint(top, {-5, 20}), nullptr);
    // A disabled child leaves the click to its parent.
    EnableWindow(btn, 0);
    rec.Clear();
    display.Click(150, 150);
    // The click at screen (150, 150) reaches top as client 46, 23, from top's client origin (104,
    // 127).
    EXPECT_EQ(Pumped(), (Lines{"top WM_MOUSEMOVE 46,23", "top WM_LBUTTONDOWN 46,23", "top WM_LBUTTONUP 46,23"}));
    // A disabled top-level window refuses the mouse, with HTERROR in WM_SETCURSOR.
    EnableWindow(top, 0);
    rec.Watch(WM_SETCURSOR);
    rec.Clear();
    display.Click(300, 300);
    // Hit code -2 is HTERROR; the disabled top-level window gets WM_SETCURSOR with it and no mouse
    // messages, and WindowFromPoint skips it.
    EXPECT_EQ(Pumped(), (Lines{"top WM_SETCURSOR ht-2", "top WM_SETCURSOR ht-2", "top WM_SETCURSOR ht-2"}));
    EXPECT_EQ(WindowFromPoint({300, 300}), nullptr);
}

TEST_F(Input, ClickOnAWindowDisabledByItsModalPopupActivatesThePopup) {
    // The popup is owned by top, which is then disabled as a modal owner would be.
    HWND modal = rec.Create("modal", WS_POPUP | WS_VISIBLE, top, {150, 150, 250, 200});
    EnableWindow(top, 0);
    SetActiveWindow(other);
    rec.Ignore(WM_MOUSEMOVE);
    rec.Clear();
    display.Click(120, 300);
    EXPECT_EQ(GetActiveWindow(), modal);
    // Activation goes to the popup and no button message reaches any window.
    for (const auto& line : Pumped()) EXPECT_EQ(line.find("WM_LBUTTON"), std::string::npos) << line;
}

TEST_F(Input, SetCursorAsksTheParentFirstThenUsesTheClassCursor) {
    SetActiveWindow(top);
    rec.Watch(WM_SETCURSOR);
    rec.Clear();
    // The cursor is cleared so the arrow checked below can only have come from the move.
    SetCursor(nullptr);
    display.MoveMouse(150, 150);
    EXPECT_EQ(rec.Take(), (Lines{"btn WM_SETCURSOR ht1", "top WM_SETCURSOR ht1"}));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
    // Over top's left sizing border the cursor becomes the west-east sizing arrow.
    display.MoveMouse(102, 250);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZEWE));
}

// The wheel turns the window under the pointer, whichever has the focus, and goes up to its
// parent when not taken; over none of the windows it goes to the focus.
TEST_F(Input, WheelGoesToTheWindowUnderThePointerAndUpToItsParent) {
    const struct {
        const char* Over;
        POINT At;
        Lines Expected;
    } kCases[] = {
        {"another top-level window", {700, 200}, {"other WM_MOUSEWHEEL -120"}},
        {"the focus's parent", {300, 300}, {"top WM_MOUSEWHEEL -120"}},
        {"the focus", {150, 150}, {"btn WM_MOUSEWHEEL -120", "top WM_MOUSEWHEEL -120"}},
        {"no window", {900, 600}, {"btn WM_MOUSEWHEEL -120", "top WM_MOUSEWHEEL -120"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Over);
        // Activation, focus and pointer are set afresh for each case, and their messages are
        // pumped and cleared, so only the wheel's lines are compared.
        SetActiveWindow(top);
        SetFocus(btn);
        display.MoveMouse(c.At.x, c.At.y);
        Pumped();
        rec.Clear();
        // -120 is one notch turned toward the user.
        display.Wheel(-120);
        EXPECT_EQ(Pumped(), c.Expected);
    }
}

TEST_F(Input, KeysGoToTheFocusAndTranslateIntoCharacters) {
    SetActiveWindow(top);
    SetFocus(btn);
    rec.Clear();
    display.PressKey('A');
    display.KeyDown(VK_SHIFT);
    display.PressKey('2');
    display.KeyUp(VK_SHIFT);
    display.KeyDown(VK_MENU);
    display.PressKey('F');
    display.KeyUp(VK_MENU);
    // 'A' without shift gives 'a' and shift with '2' gives '@'; with Alt held the keys become
    // WM_SYSKEYDOWN and WM_SYSCHAR, and top, the top-level window, gets WM_SYSCOMMAND.
    EXPECT_EQ(Pumped(), (Lines{"btn WM_KEYDOWN 65", "btn WM_CHAR a", "btn WM_KEYUP 65", "btn WM_KEYDOWN 16",
                               "btn WM_KEYDOWN 50", "btn WM_CHAR @", "btn WM_KEYUP 50", "btn WM_KEYUP 16",
                               "btn WM_SYSKEYDOWN 18", "btn WM_SYSKEYDOWN 70", "btn WM_SYSCHAR f", "top WM_SYSCOMMAND",
                               "btn WM_SYSKEYUP 70", "btn WM_SYSKEYUP 18"}));
    rec.Ignore(WM_KEYDOWN);
    rec.Ignore(WM_KEYUP);
    display.TypeText("h\xC3\xA9\xF0\x9F\x98\x80");  // "hé😀"
    // "é" is character 233; the emoji U+1F600 is beyond 16 bits and arrives as the UTF-16 pair
    // 0xD83D and 0xDE00, 55357 and 56832.
    EXPECT_EQ(Pumped(), (Lines{"btn WM_CHAR h", "btn WM_CHAR 233", "btn WM_CHAR 55357", "btn WM_CHAR 56832"}));
}

TEST_F(Input, KeyStateFollowsTheMessagesReadAsyncStateTheInput) {
    SetActiveWindow(top);
    display.KeyDown(VK_CONTROL);
    // The asynchronous state follows input as it is queued; GetKeyState changes only once the
    // message is read by the pump.
    EXPECT_TRUE(GetAsyncKeyState(VK_CONTROL) & 0x8000);
    EXPECT_FALSE(GetKeyState(VK_CONTROL) & 0x8000);  // not read yet
    display.PumpMessages();
    EXPECT_TRUE(GetKeyState(VK_CONTROL) & 0x8000);
    display.KeyUp(VK_CONTROL);
    display.PumpMessages();
    EXPECT_FALSE(GetKeyState(VK_CONTROL) & 0x8000);
    display.PressKey(VK_CAPITAL);
    display.PumpMessages();
    // The low bit of Caps Lock's state is its toggle, set by one full press.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);  // toggled on
    display.PressKey(VK_CAPITAL);
    display.PumpMessages();
}

TEST_F(Input, TrackMouseEventReportsLeaveAndHoverOnVirtualTime) {
    SetActiveWindow(top);
    display.MoveMouse(150, 150);
    display.PumpMessages();
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE | TME_HOVER;
    track.hwndTrack = btn;
    track.dwHoverTime = HOVER_DEFAULT;
    ASSERT_TRUE(TrackMouseEvent(&track));
    rec.Ignore(WM_MOUSEMOVE);
    rec.Clear();
    // With the clock's auto-advance off, time moves only through AdvanceTime, so the hover time
    // can be checked to the millisecond: nothing at 399, WM_MOUSEHOVER at 400.
    display.Clock().SetAutoAdvance(false);
    display.AdvanceTime(399);
    EXPECT_TRUE(Pumped().empty());
    display.AdvanceTime(1);
    EXPECT_EQ(Pumped(), (Lines{"btn WM_MOUSEHOVER"}));
    display.MoveMouse(300, 300);  // out of "btn"
    EXPECT_EQ(Pumped(), (Lines{"btn WM_MOUSELEAVE"}));
    display.AdvanceTime(1000);
    EXPECT_TRUE(Pumped().empty());  // each report ends its tracking
    // Asking while the cursor is elsewhere reports the leave at once.
    track.dwFlags = TME_LEAVE;
    TrackMouseEvent(&track);
    EXPECT_EQ(Pumped(), (Lines{"btn WM_MOUSELEAVE"}));
}

TEST_F(Input, DragMovesWithTheButtonHeld) {
    SetActiveWindow(top);
    rec.Clear();
    // The drag goes from (150, 150) to (170, 158) in 2 steps; the last move reaches btn as 56, 21,
    // from 170 - 114 and 158 - 137.
    display.Drag({150, 150}, {170, 158}, 2);
    // The moves in between were not read yet, so they merged into one.
    EXPECT_EQ(Pumped(), (Lines{"btn WM_MOUSEMOVE 36,13", "btn WM_LBUTTONDOWN 36,13", "btn WM_MOUSEMOVE 56,21",
                               "btn WM_LBUTTONUP 56,21"}));
    // The button is released by the end of the drag.
    EXPECT_FALSE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
}

TEST_F(Input, MouseMovesMergeWhileUnread) {
    SetActiveWindow(top);
    rec.Clear();
    for (int x = 150; x < 160; ++x) display.MoveMouse(x, 150);
    // Ten unread moves from x 150 to 159 leave one, at the last point: 159 - 114 = 45.
    EXPECT_EQ(Pumped(), (Lines{"btn WM_MOUSEMOVE 45,13"}));
}

TEST_F(Input, WorkAreaChangesAreAnnounced) {
    display.SetWorkArea({0, 30, 1920, 1080});
    // The lines are taken without a pump, so top already got its one WM_SETTINGCHANGE during
    // SetWorkArea.
    Lines lines = rec.Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "top WM_SETTINGCHANGE"), 1);
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(work, (RECT{0, 30, 1920, 1080}));
    // After the call the screen metrics read 1920 by 1080.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
}

}  // namespace
}  // namespace parch
