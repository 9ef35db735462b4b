// No peer program exists for the common controls here: the message sequences and answers
// pinned below are taken from Windows' public documentation of the track bar (TBM_ messages,
// TBS_ styles, TB_ codes in WM_HSCROLL / WM_VSCROLL, the custom-draw stages with TBCD_ items),
// recorded through the test parent.

#include <gtest/gtest.h>

#include <climits>

#include "platform/display/PngFile.h"
#include "tests/platform/win/BarsTestSupport.h"

namespace parch {
namespace {

using test::Lines;

// Fixture for the track bar tests. Each helper queries one control through its TBM_ messages, and
// the test parent records the scroll notifications into `log`.
class TrackBar : public test::BarsTest {
protected:
    // Every bar starts with the range 0..100, so positions in the tests are percentages of the
    // travel. The pump and `log.clear()` drop whatever creation and the range change produced, so
    // each test's log holds only what the test itself causes.
    HWND MakeBar(DWORD style = 0, RECT r = {20, 20, 260, 60}, int id = 5) {
        HWND bar = Make(TRACKBAR_CLASS, "", style, r, id);
        // A wParam of 1 asks for a redraw, and MAKELPARAM packs the minimum in the low word and
        // the maximum in the high word.
        SendMessage(bar, TBM_SETRANGE, 1, MAKELPARAM(0, 100));
        display.PumpMessages();
        log.clear();
        return bar;
    }
    // TBM_GETTHUMBRECT and TBM_GETCHANNELRECT fill a caller's RECT in client coordinates. The
    // zeroed RECT is what a caller gets back if the control leaves it untouched.
    RECT Thumb(HWND bar) {
        RECT r{};
        SendMessage(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    RECT Channel(HWND bar) {
        RECT r{};
        SendMessage(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    LRESULT Pos(HWND bar) { return SendMessage(bar, TBM_GETPOS, 0, 0); }
    // Builds the line the test parent records for a WM_HSCROLL: the TB_ code and then the
    // position. Codes other than the thumb ones carry position 0, so `pos` defaults to 0.
    std::string H(WORD code, int pos = 0) { return "hscroll " + std::to_string(code) + " " + std::to_string(pos); }
};

TEST_F(TrackBar, NumberOfTicsCountsBothEndsUnlessThereAreNone) {
    struct Case {
        const char* name;
        DWORD style;
        int frequency;  // 0: not set
        std::vector<int> set;
        LRESULT expected;
    };
    // The two ends of the range always count when tics are shown. Over 0..100, a frequency of 10
    // adds 10..90 (9 tics), so 9 + 2 = 11. A frequency of 30 adds 30, 60 and 90, so 3 + 2 = 5. In
    // "set by hand", 25 and 50 count once each, while 101 and -3 lie outside the range, so 2 + 2 =
    // 4. TBS_NOTICKS gives 0 whatever is set.
    const Case cases[] = {
        {"plain", 0, 0, {}, 2},
        {"auto every 10", TBS_AUTOTICKS, 10, {}, 11},
        {"auto every 30", TBS_AUTOTICKS, 30, {}, 5},
        {"set by hand", 0, 0, {25, 50, 50, 101, -3}, 4},
        {"no tics", TBS_NOTICKS, 0, {25}, 0},
        {"no tics, auto", TBS_NOTICKS | TBS_AUTOTICKS, 10, {}, 0},
    };
    for (const Case& c : cases) {
        HWND bar = MakeBar(c.style);
        // Frequency 0 means the case sets none. Sending TBM_SETTICFREQ only when it is set keeps
        // the control's own default in the other cases.
        if (c.frequency) SendMessage(bar, TBM_SETTICFREQ, static_cast<WPARAM>(c.frequency), 0);
        for (int v : c.set) SendMessage(bar, TBM_SETTIC, 0, v);
        EXPECT_EQ(SendMessage(bar, TBM_GETNUMTICS, 0, 0), c.expected) << c.name;
        DestroyWindow(bar);
    }
    HWND bar = MakeBar();
    EXPECT_TRUE(SendMessage(bar, TBM_SETTIC, 0, 50));
    EXPECT_TRUE(SendMessage(bar, TBM_SETTIC, 0, 25));
    EXPECT_FALSE(SendMessage(bar, TBM_SETTIC, 0, 150));  // outside the range
    EXPECT_EQ(SendMessage(bar, TBM_GETTIC, 0, 0), 25);   // in order, the ends not among them
    EXPECT_EQ(SendMessage(bar, TBM_GETTIC, 1, 0), 50);
    EXPECT_EQ(SendMessage(bar, TBM_GETTIC, 2, 0), -1);
    // TBM_GETPTICS hands out the control's own array of the set tics, in the same ascending order
    // as TBM_GETTIC, so index 1 is 50.
    const auto* tics = reinterpret_cast<const int*>(SendMessage(bar, TBM_GETPTICS, 0, 0));
    ASSERT_NE(tics, nullptr);
    EXPECT_EQ(tics[1], 50);
    const RECT channel = Channel(bar);
    // TBM_GETTICPOS takes a tic index, not a value, so index 0 is the tic at 25 and index 1 the
    // tic at 50, both in client x coordinates.
    const LRESULT at25 = SendMessage(bar, TBM_GETTICPOS, 0, 0);
    const LRESULT at50 = SendMessage(bar, TBM_GETTICPOS, 1, 0);
    EXPECT_GT(at25, channel.left);
    EXPECT_LT(at50, channel.right);
    // Both spans cover 25 units: one from the left of the channel to tic 25, the other from tic 25
    // to tic 50. The pixel distances must agree within 4, which allows for rounding and the
    // thumb's half-width at the ends.
    EXPECT_NEAR(at50 - at25, (at25 - channel.left), 4);  // 25 apart either way
    // The thumb centre at position 50 stands on the tic of 50.
    SendMessage(bar, TBM_SETPOS, 1, 50);
    const RECT thumb = Thumb(bar);
    // Integer halving of left + right gives the thumb's centre column, which must be the very
    // pixel of tic 50.
    EXPECT_EQ((thumb.left + thumb.right) / 2, at50);
    // Clearing takes away only the tics set by hand. The two ends stay, so the count drops back to
    // 2 and there is no tic at index 0.
    SendMessage(bar, TBM_CLEARTICS, 1, 0);
    EXPECT_EQ(SendMessage(bar, TBM_GETNUMTICS, 0, 0), 2);
    EXPECT_EQ(SendMessage(bar, TBM_GETTIC, 0, 0), -1);
}

TEST_F(TrackBar, ValuesAreKeptInsideTheRange) {
    HWND bar = MakeBar();
    // 150 lies above the maximum of 100, so the stored position is clamped to 100.
    SendMessage(bar, TBM_SETPOS, 1, 150);
    EXPECT_EQ(Pos(bar), 100);
    // Lowering the maximum below the current position drags the position down with it, from 100 to
    // 60.
    SendMessage(bar, TBM_SETRANGEMAX, 1, 60);
    EXPECT_EQ(SendMessage(bar, TBM_GETRANGEMAX, 0, 0), 60);
    EXPECT_EQ(Pos(bar), 60);
    SendMessage(bar, TBM_SETRANGEMIN, 1, 70);
    // The cast to WORD puts -10 into the low word as 0xFFF6. Reading the minimum back as -10 shows
    // the control sign-extends the word.
    SendMessage(bar, TBM_SETRANGE, 1, MAKELPARAM(static_cast<WORD>(-10), 10));
    EXPECT_EQ(SendMessage(bar, TBM_GETRANGEMIN, 0, 0), -10);
    // Whatever the stray minimum of 70 did to it, the new range -10..10 pulls the position to its
    // top, 10.
    EXPECT_EQ(Pos(bar), 10);
    SendMessage(bar, TBM_SETPOS, 1, -50);
    EXPECT_EQ(Pos(bar), -10);
    EXPECT_TRUE(log.empty());                                // setting is not telling
    EXPECT_EQ(SendMessage(bar, TBM_SETPAGESIZE, 0, 5), 20);  // the old page size
    EXPECT_EQ(SendMessage(bar, TBM_GETPAGESIZE, 0, 0), 5);
    // Like the page size, the line size returns the old value, so the default line size is 1.
    EXPECT_EQ(SendMessage(bar, TBM_SETLINESIZE, 0, 3), 1);
    // The selection is a second pair of values inside the range, given as start and end words.
    // TBM_SETSELEND then moves only the end.
    SendMessage(bar, TBM_SETSEL, 1, MAKELPARAM(2, 8));
    EXPECT_EQ(SendMessage(bar, TBM_GETSELSTART, 0, 0), 2);
    EXPECT_EQ(SendMessage(bar, TBM_GETSELEND, 0, 0), 8);
    SendMessage(bar, TBM_SETSELEND, 1, 9);
    EXPECT_EQ(SendMessage(bar, TBM_GETSELEND, 0, 0), 9);
    // Clearing the selection resets both ends, so the end reads back as 0.
    SendMessage(bar, TBM_CLEARSEL, 1, 0);
    EXPECT_EQ(SendMessage(bar, TBM_GETSELEND, 0, 0), 0);
}

TEST_F(TrackBar, GeometryFollowsTheSidesAndTheOrientation) {
    HWND below = MakeBar(0, {10, 10, 210, 50}, 1);
    HWND above = MakeBar(TBS_TOP, {10, 60, 210, 100}, 2);
    HWND both = MakeBar(TBS_BOTH, {10, 110, 210, 150}, 3);
    HWND upright = MakeBar(TBS_VERT, {250, 10, 290, 210}, 4);
    // Tics below push the thumb up, tics above push it down, both sides centre it.
    EXPECT_LT(Thumb(below).top, Thumb(both).top);
    EXPECT_GT(Thumb(above).top, Thumb(both).top);
    // For all three horizontal layouts, the thumb stands out above and below the channel. The
    // channel runs along the bar, and the thumb at position 0 never starts left of the channel.
    for (HWND bar : {below, above, both}) {
        const RECT thumb = Thumb(bar);
        const RECT channel = Channel(bar);
        EXPECT_LT(thumb.top, channel.top);
        EXPECT_GT(thumb.bottom, channel.bottom);
        EXPECT_GT(channel.right - channel.left, channel.bottom - channel.top);
        EXPECT_GE(thumb.left, channel.left);
    }
    const RECT channel = Channel(upright);
    EXPECT_GT(channel.bottom - channel.top, channel.right - channel.left);  // runs down the bar
    const RECT top = Thumb(upright);
    // Position 100 on a vertical bar moves the thumb down the channel, not across it. The thumb
    // keeps its column and stays inside the channel's end.
    SendMessage(upright, TBM_SETPOS, 1, 100);
    const RECT bottom = Thumb(upright);
    EXPECT_EQ(bottom.left, top.left);
    EXPECT_GT(bottom.top, top.top);
    EXPECT_LE(bottom.bottom, channel.bottom);
    // A fixed length is the thumb's length across the bar.
    HWND fixed = MakeBar(TBS_FIXEDLENGTH | TBS_BOTH, {10, 160, 210, 200}, 6);
    // The length travels in wParam. With TBS_FIXEDLENGTH it becomes the thumb's full height across
    // a horizontal bar: 12 pixels.
    SendMessage(fixed, TBM_SETTHUMBLENGTH, 12, 0);
    EXPECT_EQ(SendMessage(fixed, TBM_GETTHUMBLENGTH, 0, 0), 12);
    EXPECT_EQ(Thumb(fixed).bottom - Thumb(fixed).top, 12);
}

TEST_F(TrackBar, KeysMoveAndTellTheParentThenEndTheTrack) {
    struct Case {
        DWORD style;
        UINT key;
        WORD code;
        LRESULT pos;
    };
    // Each bar starts at 50 with line size 1 and page size 20, so a line moves 50 to 51 or 49 and
    // a page moves it to 70 or 30. Home and End jump to 0 and 100. TBS_DOWNISLEFT swaps the codes
    // the up and down arrows send.
    const Case cases[] = {
        {0, VK_RIGHT, TB_LINEDOWN, 51},
        {0, VK_DOWN, TB_LINEDOWN, 51},
        {0, VK_LEFT, TB_LINEUP, 49},
        {0, VK_UP, TB_LINEUP, 49},
        {TBS_DOWNISLEFT, VK_DOWN, TB_LINEUP, 49},
        {TBS_DOWNISLEFT, VK_UP, TB_LINEDOWN, 51},
        {0, VK_NEXT, TB_PAGEDOWN, 70},
        {0, VK_PRIOR, TB_PAGEUP, 30},
        {0, VK_HOME, TB_TOP, 0},
        {0, VK_END, TB_BOTTOM, 100},
    };
    for (const Case& c : cases) {
        HWND bar = MakeBar(c.style);
        // Setting the position by message is silent, so each key press is the only source of
        // notifications in the log.
        SendMessage(bar, TBM_SETPOS, 1, 50);
        SetFocus(bar);
        display.PumpMessages();
        // The focus change and its pump can add lines of their own, so the log is cleared just
        // before the key press.
        log.clear();
        display.PressKey(c.key);
        display.PumpMessages();
        EXPECT_EQ(Pos(bar), c.pos) << c.key;
        // Every key gives its TB_ code first and then TB_ENDTRACK. Both go through WM_HSCROLL with
        // position 0.
        EXPECT_EQ(log, (Lines{H(c.code), H(TB_ENDTRACK)})) << c.key;
        DestroyWindow(bar);
    }
    // At the end nothing moves, so nothing but the end of the track is told.
    HWND bar = MakeBar(TBS_VERT, {20, 20, 60, 220});
    SendMessage(bar, TBM_SETPOS, 1, 100);
    SetFocus(bar);
    display.PumpMessages();
    log.clear();
    display.PressKey(VK_END);
    display.PumpMessages();
    // On a vertical bar the parent hears WM_VSCROLL. Already at 100, End moves nothing, so only
    // TB_ENDTRACK (8) is sent.
    EXPECT_EQ(log, (Lines{"vscroll 8 0"}));
}

TEST_F(TrackBar, DraggingTheThumbTracksThenSetsThePosition) {
    HWND bar = MakeBar();
    const RECT thumb = Thumb(bar);
    const RECT channel = Channel(bar);
    // The press lands on the thumb's centre, given in screen coordinates because the display moves
    // a real pointer.
    const POINT from = ScreenPointOf(bar, (thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    display.MoveMouse(from.x, from.y);
    display.MouseDown();
    display.PumpMessages();
    EXPECT_EQ(GetCapture(), bar);
    EXPECT_EQ(GetFocus(), bar);
    // `travel` is how far the thumb's centre can move: the channel's width minus the thumb's
    // width. Half of it is about position 50, and twice it overshoots the end.
    const int travel = (channel.right - channel.left) - (thumb.right - thumb.left);
    display.MoveMouse(from.x + travel / 2, from.y + 30);  // off the bar across it still drags
    display.PumpMessages();
    EXPECT_NEAR(Pos(bar), 50, 1);
    const int middle = static_cast<int>(Pos(bar));
    // Dragging past the end clamps the position to the maximum rather than leaving the range.
    display.MoveMouse(from.x + travel * 2, from.y);
    display.PumpMessages();
    EXPECT_EQ(Pos(bar), 100);
    display.MouseUp();
    display.PumpMessages();
    EXPECT_EQ(GetCapture(), nullptr);
    // Pressing the thumb sends nothing. Each move that changes the position sends TB_THUMBTRACK
    // with the live value, and the release sends TB_THUMBPOSITION with the final value, then
    // TB_ENDTRACK.
    EXPECT_EQ(log, (Lines{H(TB_THUMBTRACK, middle), H(TB_THUMBTRACK, 100), H(TB_THUMBPOSITION, 100), H(TB_ENDTRACK)}));
}

TEST_F(TrackBar, HoldingOnTheChannelPagesTowardThePointOnTheClock) {
    HWND bar = MakeBar();
    const RECT channel = Channel(bar);
    const RECT thumb = Thumb(bar);
    // With auto-advance off, time moves only through AdvanceTime, so the repeat delays can be
    // counted to the millisecond.
    display.Clock().SetAutoAdvance(false);
    // The point lies in the channel right of the thumb at 0, so each page moves toward it by the
    // page size of 20.
    const POINT at = ScreenPointOf(bar, channel.right - 5, (thumb.top + thumb.bottom) / 2);
    display.MoveMouse(at.x, at.y);
    display.MouseDown();
    display.PumpMessages();
    // The press pages at once, from 0 to 20.
    EXPECT_EQ(Pos(bar), 20);
    display.AdvanceTime(399);
    display.PumpMessages();
    EXPECT_EQ(Pos(bar), 20);  // the first repeat waits longer
    display.AdvanceTime(1);
    display.PumpMessages();
    // The first repeat comes 400 ms after the press, and later repeats every 100 ms: 40, then 60.
    EXPECT_EQ(Pos(bar), 40);
    display.AdvanceTime(100);
    display.PumpMessages();
    EXPECT_EQ(Pos(bar), 60);
    display.MouseUp();
    display.PumpMessages();
    display.AdvanceTime(1000);
    display.PumpMessages();
    EXPECT_EQ(Pos(bar), 60);  // released: no more pages
    // Every page, the first included, is told as TB_PAGEDOWN with position 0. The release adds one
    // TB_ENDTRACK.
    EXPECT_EQ(log, (Lines{H(TB_PAGEDOWN), H(TB_PAGEDOWN), H(TB_PAGEDOWN), H(TB_ENDTRACK)}));
}

TEST_F(TrackBar, AutomaticTicsOverAHugeRangeStayFewAndOnTheFrequency) {
    HWND bar = MakeBar(TBS_AUTOTICKS);
    // Frequency 1 over the whole int range would mean about four billion tics. The count must stay
    // between 1000 and 8192 tics plus the two ends, so the control spaces them out rather than
    // storing one per step.
    SendMessage(bar, TBM_SETTICFREQ, 1, 0);
    SendMessage(bar, TBM_SETRANGEMIN, 0, INT_MIN);
    SendMessage(bar, TBM_SETRANGEMAX, 0, INT_MAX);
    const LRESULT count = SendMessage(bar, TBM_GETNUMTICS, 0, 0);
    EXPECT_GT(count, 1000);
    EXPECT_LE(count, 8192 + 2);
    long long previous = INT_MIN;
    // Only indices below count - 2 are tics inside the range, since the two ends have no index.
    // `previous` is a long long starting at INT_MIN, so the first comparison cannot overflow.
    for (WPARAM i = 0; i + 2 < static_cast<WPARAM>(count); ++i) {
        const long long tic = SendMessage(bar, TBM_GETTIC, i, 0);
        ASSERT_GT(tic, previous) << i;
        previous = tic;
    }
    EXPECT_LT(previous, INT_MAX);
    // A range that fits keeps a tic at every step of the frequency.
    SendMessage(bar, TBM_SETTICFREQ, 5, 0);
    SendMessage(bar, TBM_SETRANGEMIN, 0, 0);
    SendMessage(bar, TBM_SETRANGEMAX, 0, 30000);
    // Over 0..30000 with frequency 5, the tics inside the range are 5, 10, ... 29995, which makes
    // 5999 of them. Adding the two ends gives 6001, and index 0 is 5.
    EXPECT_EQ(SendMessage(bar, TBM_GETNUMTICS, 0, 0), 5999 + 2);
    EXPECT_EQ(SendMessage(bar, TBM_GETTIC, 0, 0), 5);
    RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);  // paints in bounded time
}

TEST_F(TrackBar, CustomDrawAsksForTicsChannelAndThumbInOrder) {
    HWND bar = MakeBar(TBS_AUTOTICKS);
    recordDraw = true;
    customDraw = [](const NMCUSTOMDRAW& draw) -> LRESULT {
        // The whole-control prepaint asks for item stages and a postpaint. The thumb's item
        // prepaint is answered with CDRF_SKIPDEFAULT, and every other item asks for its own
        // postpaint.
        if (draw.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        if (draw.dwDrawStage == CDDS_ITEMPREPAINT && draw.dwItemSpec == TBCD_THUMB) return CDRF_SKIPDEFAULT;
        if (draw.dwDrawStage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYPOSTPAINT;
        return CDRF_DODEFAULT;
    };
    SendMessage(bar, TBM_SETPOS, 1, 50);
    RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The item numbers are the TBCD_ codes: tics 1, channel 3, thumb 2. They come in that order.
    // The skipped thumb gets no item postpaint, and the whole-control postpaint ends the paint.
    EXPECT_EQ(stages, (Lines{"prepaint", "itemprepaint 1", "itempostpaint 1", "itemprepaint 3", "itempostpaint 3",
                             "itemprepaint 2", "postpaint"}));
    // The skipped thumb left the channel showing where it would be.
    const RECT channel = Channel(bar);
    const test::ScreenShot shot;
    RECT client;
    GetClientRect(bar, &client);
    // The column at half the client width is where the thumb at 50 would stand. With the thumb
    // skipped, the channel's midline shows window colour there.
    EXPECT_EQ(shot.ClientPixel(bar, client.right / 2, (channel.top + channel.bottom) / 2), GetSysColor(COLOR_WINDOW));
    // Without item notifications only the whole-control stages are asked about.
    stages.clear();
    customDraw = nullptr;
    // With the handler gone, the prepaint answer asks for no item stages, so only "prepaint" is
    // recorded.
    RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(stages, (Lines{"prepaint"}));
}

TEST_F(TrackBar, ThumbAndTicsArePainted) {
    HWND bar = MakeBar(TBS_AUTOTICKS | TBS_BOTH, {20, 20, 260, 70});
    // With frequency 25 over 0..100, tics stand at 0, 25, 50, 75 and 100. The position of 30 keeps
    // the thumb off the tics tested.
    SendMessage(bar, TBM_SETTICFREQ, 25, 0);
    SendMessage(bar, TBM_SETPOS, 1, 30);
    HWND buddy = Make("Static", "0", SS_RIGHT, {0, 0, 16, 14}, 8);
    // A wParam of 1 names the left buddy. The call returns the previous buddy, which is none, so
    // 0.
    EXPECT_EQ(SendMessage(bar, TBM_SETBUDDY, 1, reinterpret_cast<LPARAM>(buddy)), 0);
    EXPECT_EQ(SendMessage(bar, TBM_GETBUDDY, 1, 0), reinterpret_cast<LRESULT>(buddy));
    EXPECT_EQ(test::WindowRect(buddy).right, test::WindowRect(bar).left);  // placed at the start
    display.PumpMessages();
    // The image is written to the test temp directory for inspection. The pixel checks below read
    // the screen through ScreenShot, not this file.
    EXPECT_TRUE(SaveWindowPng(parent, ::testing::TempDir() + "trackbar.png"));
    const test::ScreenShot shot;
    const RECT thumb = Thumb(bar);
    // Raised thumb: light on its top-left, dark on its bottom-right.
    EXPECT_EQ(shot.ClientPixel(bar, thumb.left, thumb.top + 3), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(shot.ClientPixel(bar, thumb.left + 1, thumb.top + 3), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(shot.ClientPixel(bar, thumb.right - 1, thumb.top + 3), GetSysColor(COLOR_3DDKSHADOW));
    // Five tics (0, 25, 50, 75, 100) on each side.
    for (int i = 0; i < 3; ++i) {
        // Index 0 stands for the tic at position 0: the channel's left edge plus half the thumb
        // width, where the thumb's centre stands at the minimum. Indexes 1 and 2 ask TBM_GETTICPOS
        // for the tics at 25 and 50.
        const int x = i == 0 ? static_cast<int>((Channel(bar).left + (thumb.right - thumb.left) / 2))
                             : static_cast<int>(SendMessage(bar, TBM_GETTICPOS, static_cast<WPARAM>(i - 1), 0));
        EXPECT_EQ(shot.ClientPixel(bar, x, thumb.bottom + 3), GetSysColor(COLOR_BTNTEXT)) << i;
        EXPECT_EQ(shot.ClientPixel(bar, x, thumb.top - 3), GetSysColor(COLOR_BTNTEXT)) << i;
        // Two pixels right of a tic is face colour again, so each tic mark is narrower than that.
        EXPECT_EQ(shot.ClientPixel(bar, x + 2, thumb.bottom + 3), GetSysColor(COLOR_3DFACE)) << i;
    }
}

}  // namespace
}  // namespace parch
