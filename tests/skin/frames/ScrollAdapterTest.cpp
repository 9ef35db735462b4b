/*
 * Tests the scroll-bar adapter against a flat skin in which each bar part has a colour of its own,
 * so a pixel's colour tells which part should answer a click there. The first tests check the bar
 * geometry on its own: GetBarGeometry lays a bar out, ThumbDragPosition maps a thumb offset back
 * to a scroll position, and ScrollPartAt names the part at an offset. Most later tests drive the
 * headless display's mouse and clock and read the WM_VSCROLL and WM_HSCROLL lines that
 * RecordRequests writes down. These cover drags, held arrows, hover, loss of capture, the corner
 * and its grip, glyphs, a left-side bar and suspended painting. Other tests check how the adapter
 * joins and leaves the window's subclass chain. Each test builds its window through MakeWindow or
 * rec.Create and keeps its adapter in the fixture's field, which TearDown resets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "base/Classes.h"
#include "platform/win/ScrollBars.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinnedForms.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/frames/ScrollAdapterFixtures.h"

namespace parch {
namespace {

using test::PartOfColour;
using test::ScreenShot;
using test::ScrollAdapterTest;

// Only the range, page and position are filled in; callers that hand the structure to
// SetScrollInfo set fMask themselves.
SCROLLINFO SbInfo(int nMin, int nMax, UINT nPage, int nPos) {
    SCROLLINFO info;
    info.nMin = nMin;
    info.nMax = nMax;
    info.nPage = nPage;
    info.nPos = nPos;
    return info;
}

// Counts lines that equal the given text exactly.
int SbCountLines(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// ---------------------------------------------------------------------------------------------
// Geometry on its own

TEST(ScrollGeometry, DragPositionReachesBothEndsOfEveryRange) {
    struct Case {
        int nMin, nMax;
        UINT nPage;
        int length, arrow;
        int last;  // the position at the end of the track
    };
    // The last position is nMax - nPage + 1 when a page is set (100 - 10 + 1 = 91, 20 - 3 + 1 =
    // 18) and nMax when the page is zero (49). When there is no thumb or the range is empty, every
    // drag gives nMin.
    const Case cases[] = {
        {0, 100, 10, 200, 16, 91}, {-50, 49, 0, 200, 16, 49},
        {10, 20, 3, 120, 16, 18},  {0, 1000000, 1000, 300, 16, 999001},
        {0, 99, 100, 200, 16, 0},  // page covers the range: no thumb
        {5, 2, 1, 200, 16, 5},     // empty range
    };
    for (const Case& c : cases) {
        SCROLLINFO info = SbInfo(c.nMin, c.nMax, c.nPage, c.nMin);
        const TacBarGeometry g = GetBarGeometry(info, c.length, c.arrow, 10, true);
        SCOPED_TRACE(std::to_string(c.nMin) + ".." + std::to_string(c.nMax) + " page " + std::to_string(c.nPage));
        // Offset 0 into the free track gives nMin in every case.
        EXPECT_EQ(ThumbDragPosition(info, g, 0), c.nMin);
        EXPECT_EQ(ThumbDragPosition(info, g, g.FreeTrack()), c.last);
        // Offsets past the end of the free track are clamped to the last position.
        EXPECT_EQ(ThumbDragPosition(info, g, g.FreeTrack() + 500), c.last);  // beyond the end
        // Without a thumb there is no laid-out position to drag back, so the round trip is
        // skipped.
        if (!g.HasThumb()) continue;
        // The first and the last position laid out and dragged back are the same positions.
        for (int pos : {c.nMin, c.last}) {
            info.nPos = pos;
            const TacBarGeometry at = GetBarGeometry(info, c.length, c.arrow, 10, true);
            // thumbStart counts from the start of the bar, while drag offsets count from the start
            // of the track, hence the firstArrow subtracted.
            EXPECT_EQ(ThumbDragPosition(info, at, at.thumbStart - at.firstArrow), pos);
        }
    }
}

TEST(ScrollGeometry, ShortBarsAreTwoHalfArrowsAndNothingElse) {
    const SCROLLINFO info = SbInfo(0, 100, 10, 50);
    // Each length is at most twice the 16-pixel arrow. A 31-pixel bar splits at 15: offsets 0 to
    // 14 hit the first arrow and offsets 15 to 30 hit the second.
    for (int length : {1, 20, 31, 32}) {
        const TacBarGeometry g = GetBarGeometry(info, length, 16, 10, true);
        EXPECT_FALSE(g.HasThumb()) << length;
        for (int offset = 0; offset < length; ++offset)
            EXPECT_EQ(ScrollPartAt(g, offset), offset < length / 2 ? kPartFirstArrow : kPartSecondArrow) << length;
    }
}

// ---------------------------------------------------------------------------------------------
// The part hit is the part painted, pixel by pixel, on the headless screen

struct SbBarCase {
    const char* name;
    int height;
    SCROLLINFO vertical;
    bool disabled;  // the vertical bar: its page covers the range
};

// Runs the same pixel-by-pixel check on every SbBarCase.
class PaintedParts : public ScrollAdapterTest, public ::testing::WithParamInterface<SbBarCase> {
protected:
    // The part a click at a screen point starts, told by the first request it makes.
    int ClickedPart(POINT p) {
        ClearRequests();
        display.AdvanceTime(1000);  // no double clicks
        display.MoveMouse(p.x, p.y);
        display.MouseDown();
        display.PumpMessages();
        display.MouseUp();
        display.PumpMessages();
        // A click that sends no request starts no part.
        if (requests.empty()) return kPartNone;
        // Request lines begin with "V " or "H ", so substr(2) starts at the scroll code, and stoi
        // stops at the space that follows it.
        const int code = std::stoi(requests.front().substr(2));
        // A thumb clicked in place sends SB_THUMBPOSITION as its first request, which is mapped to
        // the thumb; any other code is returned as it is and compared with PartOfColour's part
        // numbers.
        return code == SB_THUMBPOSITION ? kPartThumb : code;
    }
};

TEST_P(PaintedParts, EveryPixelHitsThePartPaintedThere) {
    const SbBarCase& c = GetParam();
    HWND w = MakeWindow(c.vertical, 200, c.height);
    RecordRequests();
    // With the mouse away from the bars no part is hot, so the painted colours are the
    // normal-state ones that PartOfColour knows.
    display.MoveMouse(0, 0);
    display.PumpMessages();
    adapter->PaintScrollBars(nullptr);
    for (int kind : {SB_VERT, SB_HORZ}) {
        const RECT bar = kind == SB_VERT ? adapter->GetVertBarRect() : adapter->GetHorzBarRect();
        ASSERT_LT(bar.left, bar.right);
        ASSERT_LT(bar.top, bar.bottom);
        std::vector<COLORREF> painted;
        {
            // One shot of the whole bar, taken in a block of its own before any click repaints a
            // part hot or pressed.
            const ScreenShot shot;
            const int length = kind == SB_VERT ? bar.bottom - bar.top : bar.right - bar.left;
            for (int i = 0; i < length; ++i)
                painted.push_back(kind == SB_VERT ? shot.Pixel((bar.left + bar.right) / 2, bar.top + i)
                                                  : shot.Pixel(bar.left + i, (bar.top + bar.bottom) / 2));
        }
        // Whether the thumb is painted decides what the track colours mean: without a thumb they
        // map to kPartNone.
        const bool hasThumb = std::count(painted.begin(), painted.end(), RGB(0, 200, 200)) > 0;
        // A disabled bar is drawn in none of the part colours, and nothing on it can be hit.
        const bool disabledLook = std::all_of(painted.begin(), painted.end(),
                                              [](COLORREF colour) { return PartOfColour(colour, true) == -2; });
        // Only the vertical bar of the PageBeyondRange case has its page covering its range, so
        // only that bar may look disabled.
        EXPECT_EQ(disabledLook, kind == SB_VERT && c.disabled) << (kind == SB_VERT ? "vertical" : "horizontal");
        std::string mismatches;
        for (size_t i = 0; i < painted.size(); ++i) {
            const int expected = disabledLook ? kPartNone : PartOfColour(painted[i], hasThumb);
            const POINT p = kind == SB_VERT ? POINT{(bar.left + bar.right) / 2, bar.top + static_cast<int>(i)}
                                            : POINT{bar.left + static_cast<int>(i), (bar.top + bar.bottom) / 2};
            // Every pixel is clicked separately, and each click first moves the clock on by a
            // second.
            const int hit = ClickedPart(p);
            if (expected != hit)
                mismatches += " [" + std::to_string(i) + ": painted " + std::to_string(expected) + ", hit " +
                              std::to_string(hit) + "]";
        }
        EXPECT_EQ(mismatches, "") << (kind == SB_VERT ? "vertical" : "horizontal");
    }
    // Hundreds of clicks later, the adapter is still the one attached to the window.
    EXPECT_EQ(GetAdapterOfWnd(w), adapter.get());
}

// PageBeyondRange has a page of 50 over the range 0 to 10, so its vertical bar is disabled;
// ShortBar's 45-pixel window gives a short vertical bar.
const SbBarCase kSbBarCases[] = {
    {"Middle", 200, SbInfo(0, 100, 10, 30), false},       {"NonZeroMinimumNoPage", 200, SbInfo(-40, 60, 0, 10), false},
    {"PageBeyondRange", 200, SbInfo(0, 10, 50, 0), true}, {"HugeRange", 200, SbInfo(0, 1000000, 1, 500000), false},
    {"AtTheEnd", 150, SbInfo(0, 100, 30, 71), false},     {"ShortBar", 45, SbInfo(0, 100, 10, 0), false},
};
INSTANTIATE_TEST_SUITE_P(Ranges, PaintedParts, ::testing::ValuesIn(kSbBarCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Operating the bars

TEST_F(ScrollAdapterTest, ThumbDragsToBothEndsSendFirstAndLastPosition) {
    struct Case {
        SCROLLINFO info;
        bool ownPositions;  // the window keeps its own 32-bit positions (answers command 51)
        int last;
    };
    // Last positions: 100 - 10 + 1 = 91; 49 for a zero page; 1000000 - 1000 + 1 = 999001. The last
    // does not fit the 16 bits of HIWORD(wParam), so that window answers for its own positions and
    // RecordRequests reads lParam instead.
    const Case cases[] = {
        {SbInfo(0, 100, 10, 40), false, 91},
        {SbInfo(-50, 49, 0, 0), false, 49},
        {SbInfo(0, 1000000, 1000, 0), true, 999001},
    };
    for (const Case& c : cases) {
        HWND w = MakeWindow(c.info);
        RecordRequests(c.ownPositions);
        const RECT bar = adapter->GetVertBarRect();
        const TacBarGeometry g = adapter->Geometry(SB_VERT);
        ASSERT_TRUE(g.HasThumb());
        const int x = (bar.left + bar.right) / 2;
        // The press lands on the middle of the thumb.
        display.MoveMouse(x, bar.top + g.thumbStart + g.thumbLength / 2);
        display.MouseDown();
        display.PumpMessages();
        // Dragged 60 pixels past the bottom of the bar, the thumb is clamped at the last position;
        // code 5 is SB_THUMBTRACK, and "@0" shows that the clock has not moved.
        display.MoveMouse(x, bar.bottom + 60);
        display.PumpMessages();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back(), "V 5 " + std::to_string(c.last) + " @0");
        display.MoveMouse(x, bar.top - 60);
        display.PumpMessages();
        // Dragged above the top of the bar, the track position is clamped at nMin.
        EXPECT_EQ(requests.back(), "V 5 " + std::to_string(c.info.nMin) + " @0");
        ClearRequests();
        display.MouseUp();
        display.PumpMessages();
        // The release sends SB_THUMBPOSITION (4) at the final position, then SB_ENDSCROLL (8).
        EXPECT_EQ(requests, (std::vector<std::string>{"V 4 " + std::to_string(c.info.nMin) + " @0", "V 8 @0"}));
        // The adapter gives the capture back when the drag ends.
        EXPECT_EQ(GetCapture(), nullptr);
        adapter.reset();
        DestroyWindow(w);
    }
}

// The corner between the bars shows what lies behind the window there; a window of its own
// shows the skin's grip image in it, bottom-right.
TEST_F(ScrollAdapterTest, CornerShowsTheBackdropAndTheGrip) {
    constexpr COLORREF kBehind = RGB(30, 60, 90);
    constexpr COLORREF kGrip = RGB(250, 120, 10);
    TsMaskData& grip = manager.Tables().Masks.emplace_back();
    grip.Picture = NewPf32Bitmap(4, 4);
    // Every pixel of the 4x4 grip picture is kGrip and fully opaque.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<std::uint32_t*>(grip.Picture->ScanLine(y))[x] =
                0xFF000000u | static_cast<std::uint32_t>(ExchangeRedBlue(static_cast<TColor>(kGrip)));
    grip.SourceRect = RECT{0, 0, 4, 4};
    grip.FrameCount = 1;
    grip.ImageKind = ikPicture;
    for (bool withGrip : {false, true}) {
        SCOPED_TRACE(withGrip ? "with a grip image" : "without a grip image");
        // GripImage is the index of the mask just added, or -1 for no grip image.
        manager.Tables().ConstData.GripImage =
            withGrip ? static_cast<std::int16_t>(manager.Tables().Masks.size() - 1) : std::int16_t{-1};
        // The window answers the background query with kBehind, which is what the corner must
        // show.
        rec.SetHandler([&](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
            if (m != SkinCommandMessage || HIWORD(static_cast<DWORD>(wp)) != scGetBackground || !lp) return std::nullopt;
            auto* request = reinterpret_cast<TsBackgroundRequest*>(lp);
            request->Kind = 1;
            request->Color = kBehind;
            return 1;
        });
        HWND w = MakeWindow(SbInfo(0, 100, 10, 0));
        // The style is changed after creation; SWP_FRAMECHANGED makes the frame be calculated
        // again with it.
        SetWindowLongPtr(w, GWL_STYLE, GetWindowLongPtr(w, GWL_STYLE) | WS_THICKFRAME);  // sizeable
        SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
        display.PumpMessages();
        const RECT corner = adapter->GetCornerRect();
        // The corner must be wider than the 4-pixel grip, so that its top-left pixel lies outside
        // a grip drawn bottom-right.
        ASSERT_GT(corner.right - corner.left, 4);
        const ScreenShot shot;
        EXPECT_EQ(shot.Pixel(corner.left, corner.top), kBehind);
        // The bottom-right pixel is covered by the grip when a grip image is set, and by the
        // backdrop otherwise.
        EXPECT_EQ(shot.Pixel(corner.right - 1, corner.bottom - 1), withGrip ? kGrip : kBehind);
        adapter.reset();
        DestroyWindow(w);
    }
}

// Only a sizeable window of its own answers its corner as the sizing grip: the system sizes the
// window that answers it, so a child filling its form's bottom-right corner would size itself
// there, and a fixed-size window would be sized all the same. With the vertical bar on the left
// the corner lies bottom-left and sizes from there.
TEST_F(ScrollAdapterTest, OnlyAWindowOfItsOwnTakesItsCornerForTheGrip) {
    // The form is sizeable, and the child case gets the form's whole client rectangle, so the
    // child's corner lies at the form's corner.
    HWND form = rec.Create("form", WS_POPUP | WS_VISIBLE | WS_THICKFRAME, nullptr, {100, 100, 400, 400});
    RECT client{};
    GetClientRect(form, &client);
    struct Case {
        const char* name;
        HWND parent;
        DWORD style, exStyle;
        LRESULT expected;
    };
    const Case cases[] = {{"sizeable window of its own", nullptr, WS_THICKFRAME, 0, HTBOTTOMRIGHT},
                          {"fixed-size window of its own", nullptr, 0, 0, 0},
                          {"bars on the left", nullptr, WS_THICKFRAME, WS_EX_LEFTSCROLLBAR, HTBOTTOMLEFT},
                          {"child at its form's corner", form, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD style = (c.parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | c.style;
        // The parent's client rectangle holds client coordinates, and the windows of their own use
        // screen coordinates.
        HWND w = rec.Create("bars", style, c.parent, c.parent ? client : RECT{100, 100, 300, 300}, c.exStyle);
        for (int bar : {SB_VERT, SB_HORZ}) {
            // Both bars get a page of 20 over 0 to 99, and SIF_DISABLENOSCROLL keeps them shown,
            // so there is a corner between them.
            SCROLLINFO info = SbInfo(0, 99, 20, 0);
            info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
            SetScrollInfo(w, bar, &info, 1);
        }
        adapter = std::make_unique<TacScrollWnd>(w, &manager, test::kSbWindowSection, true, nullptr, nullptr);
        display.PumpMessages();
        const RECT corner = adapter->GetCornerRect();
        const POINT middle{(corner.left + corner.right) / 2, (corner.top + corner.bottom) / 2};
        const LRESULT hit = SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(middle.x, middle.y));
        // An expected value of zero pins no exact answer; it only rules out both sizing corners.
        if (c.expected)
            EXPECT_EQ(hit, c.expected);
        else
            EXPECT_TRUE(hit != HTBOTTOMRIGHT && hit != HTBOTTOMLEFT) << hit;
        adapter.reset();
        DestroyWindow(w);
    }
    DestroyWindow(form);
}

TEST_F(ScrollAdapterTest, HeldArrowRepeatsOnTheClockAndPausesOffIt) {
    MakeWindow(SbInfo(0, 100, 10, 30));
    RecordRequests();
    const RECT bar = adapter->GetVertBarRect();
    const int x = (bar.left + bar.right) / 2;
    display.MoveMouse(x, bar.bottom - 3);
    display.MouseDown();
    display.PumpMessages();
    // The first repeat comes 300 ms after the press and the following ones every 55 ms, giving
    // requests at 300, 355 and 410.
    for (int step : {300, 55, 55}) {
        display.AdvanceTime(step);
        display.PumpMessages();
    }
    display.MoveMouse(x, bar.top + 60);  // off the arrow: shown unpressed, nothing sent
    display.PumpMessages();
    // Three ticks spent off the arrow, up to 575 ms, send nothing.
    for (int i = 0; i < 3; ++i) {
        display.AdvanceTime(55);
        display.PumpMessages();
    }
    display.MoveMouse(x, bar.bottom - 3);
    display.PumpMessages();
    // Back on the arrow, the next tick at 630 ms sends a request again without a new 300 ms wait.
    display.AdvanceTime(55);
    display.PumpMessages();
    display.MouseUp();
    display.PumpMessages();
    // Half a second after the release nothing more arrives, so the repeat has stopped.
    display.AdvanceTime(500);
    display.PumpMessages();
    EXPECT_EQ(requests,
              (std::vector<std::string>{"V 1 @0", "V 1 @300", "V 1 @355", "V 1 @410", "V 1 @630", "V 8 @630"}));
    // The tracking state shared by the adapters is cleared when the press ends.
    EXPECT_EQ(ScrollTracking().clickedPart, kPartNone);
}

// A window that moves its own bar with a redraw in WM_VSCROLL shows the skin's bar right after
// the first request of a press, before any repeat tick: no pixel of the system's bar.
TEST_F(ScrollAdapterTest, AWindowMovingItsOwnBarShowsTheSkinnedBarAfterTheFirstRequest) {
    HWND w = MakeWindow(SbInfo(0, 100, 10, 30));
    rec.SetHandler([](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_VSCROLL) return std::nullopt;
        // The window moves its own bar down by one and asks for a redraw (the last argument is 1),
        // the way a plain window would.
        if (LOWORD(wp) == SB_LINEDOWN) SetScrollPos(h, SB_VERT, GetScrollPos(h, SB_VERT) + 1, 1);
        return 0;
    });
    const RECT bar = adapter->GetVertBarRect();
    const int x = (bar.left + bar.right) / 2;
    display.MoveMouse(x, bar.bottom - 3);
    display.MouseDown();
    display.PumpMessages();
    // Position 30 moved once to 31: the press sent its first request, and no repeat has come yet.
    ASSERT_EQ(GetScrollPos(w, SB_VERT), 31) << "one request, no repeat yet";
    // A pixel counts as the skin's when it is the normal or hot colour of any bar section.
    auto skinColour = [](COLORREF colour) {
        return std::any_of(test::BarSectionColours().begin(), test::BarSectionColours().end(),
                           [&](const test::BarSectionColour& c) { return colour == c.normal || colour == c.hot; });
    };
    int foreign = 0;
    {
        const ScreenShot shot;
        // Counts pixels down the middle of the bar that are not the skin's.
        for (int y = bar.top; y < bar.bottom; ++y) foreign += !skinColour(shot.Pixel(x, y));
    }
    EXPECT_EQ(foreign, 0) << "pixels down the bar are not the skin's";
    display.MouseUp();
    display.PumpMessages();
}

TEST_F(ScrollAdapterTest, LosingTheMouseEndsTheRepeat) {
    enum class Loss { OtherCapture, CancelMode, WindowDestroyed };
    for (Loss loss : {Loss::OtherCapture, Loss::CancelMode, Loss::WindowDestroyed}) {
        HWND w = MakeWindow(SbInfo(0, 100, 10, 30));
        // A second window to take the capture away.
        HWND other = rec.Create("other", WS_POPUP | WS_VISIBLE, nullptr, {400, 400, 450, 450});
        RecordRequests();
        const RECT bar = adapter->GetVertBarRect();
        display.MoveMouse((bar.left + bar.right) / 2, bar.bottom - 3);
        display.MouseDown();
        display.PumpMessages();
        // A held arrow keeps the capture on the window while its repeat runs.
        ASSERT_EQ(GetCapture(), w);
        if (loss == Loss::OtherCapture) SetCapture(other);
        if (loss == Loss::CancelMode) SendMessage(w, WM_CANCELMODE, 0, 0);
        if (loss == Loss::WindowDestroyed) DestroyWindow(w);
        // Twenty ticks of 55 ms, 1100 ms in all, run well past the 300 ms first repeat, so any
        // repeat still running would show up.
        for (int i = 0; i < 20; ++i) {
            display.AdvanceTime(55);
            display.PumpMessages();
        }
        // Only the request sent by the press itself remains.
        EXPECT_EQ(requests, (std::vector<std::string>{"V 1 @0"})) << static_cast<int>(loss);
        EXPECT_EQ(ScrollTracking().clickedPart, kPartNone);
        EXPECT_EQ(ScrollTracking().trackedWindow, nullptr);
        if (loss != Loss::WindowDestroyed) {
            // Mouse moves reach the window again.
            ReleaseCapture();
            rec.Clear();
            SendMessage(w, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
            // A mouse move sent to the window now reaches its own procedure as usual.
            EXPECT_EQ(SbCountLines(rec.Take(), "w WM_MOUSEMOVE 5,5"), 1);
        }
        display.MouseUp();
        display.PumpMessages();
        adapter.reset();
        DestroyWindow(w);
        DestroyWindow(other);
    }
}

// ---------------------------------------------------------------------------------------------
// Joining and leaving the window

LRESULT SbCountingSubclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    // Counts WM_USER + 7 in the int that the reference data points to, then passes every message
    // on.
    if (msg == WM_USER + 7) ++*reinterpret_cast<int*>(ref);
    return DefSubclassProc(hwnd, msg, wp, lp);
}

// An adapter whose own clean-up fails when its window goes.
class TFailingWhenGone : public TacScrollWnd {
public:
    using TacScrollWnd::TacScrollWnd;

protected:
    // Throws from the adapter's window-gone step to stand for a failing clean-up.
    void WindowGone() override { throw std::runtime_error("clean-up failed"); }
};

// A failure while the adapter leaves a window being destroyed goes to the application's
// handler; the window is destroyed all the same and hears nothing more from the adapter.
TEST_F(ScrollAdapterTest, AFailureWhileLeavingADestroyedWindowIsReportedAndTheWindowGoes) {
    HWND w = rec.Create("w", WS_POPUP | WS_VISIBLE | WS_VSCROLL, nullptr, {100, 100, 300, 300});
    auto failing = std::make_unique<TFailingWhenGone>(w, &manager, test::kSbWindowSection, true, nullptr, nullptr);
    display.PumpMessages();
    int reported = 0;
    // The application's exception handler counts each report.
    SetApplicationExceptionHandler([&reported](TObject*) { ++reported; });
    // The exception does not escape DestroyWindow.
    EXPECT_NO_THROW(DestroyWindow(w));
    SetApplicationExceptionHandler(nullptr);
    EXPECT_EQ(reported, 1);
    EXPECT_FALSE(IsWindow(w));
    // The window's own procedure still received its WM_NCDESTROY, once.
    EXPECT_EQ(SbCountLines(rec.Take(), "w WM_NCDESTROY"), 1);
}

TEST_F(ScrollAdapterTest, AdapterLeavesTheChainInAnyOrder) {
    enum Order { AdapterFirst, OtherFirst, WindowFirst };
    for (bool otherInFront : {false, true})
        for (Order order : {AdapterFirst, OtherFirst, WindowFirst}) {
            SCOPED_TRACE(std::string(otherInFront ? "other in front, " : "adapter in front, ") + std::to_string(order));
            int otherSaw = 0;
            HWND w = rec.Create("w", WS_POPUP | WS_VISIBLE | WS_VSCROLL, nullptr, {100, 100, 300, 300});
            // Installed before the adapter, the other subclass lies behind it; installed after, it
            // runs in front.
            auto installOther = [&] {
                SetWindowSubclass(w, &SbCountingSubclass, 1, reinterpret_cast<DWORD_PTR>(&otherSaw));
            };
            if (!otherInFront) installOther();
            adapter = std::make_unique<TacScrollWnd>(w, &manager, test::kSbWindowSection, true, nullptr, nullptr);
            if (otherInFront) installOther();
            display.PumpMessages();
            // The command is sent in the high word of wParam, and the adapter answers it with 1.
            EXPECT_EQ(SendMessage(w, SkinCommandMessage, MAKEWPARAM(0, kCmdIsSkinned), 0), 1);
            rec.Clear();
            if (order == AdapterFirst) adapter.reset();
            if (order == OtherFirst) RemoveWindowSubclass(w, &SbCountingSubclass, 1);
            if (order == WindowFirst) DestroyWindow(w);
            if (order != WindowFirst) {
                SendMessage(w, WM_USER + 7, 0, 0);
                // After the adapter leaves, the other subclass still counts the message; once it
                // is removed itself, nothing counts it.
                EXPECT_EQ(otherSaw, order == AdapterFirst ? 1 : 0);  // the other member keeps working
                DestroyWindow(w);
            }
            // Resetting here also covers the orders in which the adapter is still alive after its
            // window has gone.
            adapter.reset();
            const std::vector<std::string> lines = rec.Take();
            EXPECT_EQ(SbCountLines(lines, "w WM_DESTROY"), 1);
            EXPECT_EQ(SbCountLines(lines, "w WM_NCDESTROY"), 1);
            EXPECT_FALSE(IsWindow(w));
        }
}

TEST_F(ScrollAdapterTest, DetachedWindowIsPlainAgain) {
    HWND w = MakeWindow(SbInfo(0, 100, 10, 30));
    RECT client{};
    GetClientRect(w, &client);
    // The client area while skinned, kept to compare with the client area once the adapter is
    // gone.
    const RECT skinnedClient = client;
    adapter.reset();
    display.PumpMessages();
    EXPECT_EQ(GetAdapterOfWnd(w), nullptr);
    // With no adapter on the window, the skin command is answered with 0.
    EXPECT_EQ(SendMessage(w, SkinCommandMessage, MAKEWPARAM(0, kCmdIsSkinned), 0), 0);
    GetClientRect(w, &client);
    EXPECT_EQ(client, skinnedClient);  // the system's bars take the same room back
    // The system operates its own bars again.
    RecordRequests();
    display.Click(291, 275);  // the down arrow
    display.PumpMessages();
    ASSERT_FALSE(requests.empty());
    // The system's own bar sends SB_LINEDOWN (1) for the down arrow.
    EXPECT_EQ(requests.front(), "V 1 @0");
}

}  // namespace
}  // namespace parch

namespace parch {
namespace {

// Each state of the bar shows on the screen in the part's hot colour, and goes when it ends.
// The window is written to test-pictures/test_skin_frames/scroll_states_<n>.png for a look.
TEST_F(ScrollAdapterTest, StatesShowInTheirPartsAndEnd) {
    HWND w = MakeWindow(SbInfo(0, 100, 10, 30));
    RecordRequests();
    const RECT bar = adapter->GetVertBarRect();
    const int x = (bar.left + bar.right) / 2;
    const TacBarGeometry g = adapter->Geometry(SB_VERT);
    const int thumbMiddle = bar.top + g.thumbStart + g.thumbLength / 2;
    // Each call takes a fresh shot of the screen.
    auto pixel = [](int px, int py) { return test::ScreenShot().Pixel(px, py); };
    auto snapshot = [w](int n) { SaveWindowPng(w, test::PicturePath("scroll_states_") + std::to_string(n) + ".png"); };

    // Hover over the down arrow, then away: the hover check on the clock puts it back.
    display.MoveMouse(x, bar.bottom - 3);
    display.PumpMessages();
    // The down arrow shows SCROLLBTNBOTTOM's hot colour, while the up arrow keeps its normal red.
    EXPECT_EQ(pixel(x, bar.bottom - 3), RGB(80, 255, 80));
    EXPECT_EQ(pixel(x, bar.top + 3), RGB(200, 0, 0));
    snapshot(1);
    display.MoveMouse(20, 20);
    // The 20 ms advance lets the hover check run on the clock and put the arrow back to normal.
    display.AdvanceTime(20);
    display.PumpMessages();
    EXPECT_EQ(pixel(x, bar.bottom - 3), RGB(0, 200, 0));

    // The page area below the thumb, held.
    display.MoveMouse(x, bar.bottom - 30);
    display.MouseDown();
    display.PumpMessages();
    // SCROLLBAR2V, the track after the thumb, is shown in its pressed colour while held.
    EXPECT_EQ(pixel(x, bar.bottom - 30), RGB(255, 255, 80));
    snapshot(2);
    display.MouseUp();
    display.PumpMessages();
    EXPECT_EQ(pixel(x, bar.bottom - 30), RGB(200, 200, 0));

    // The thumb, dragged 40 pixels down: drawn pressed where the mouse put it.
    display.AdvanceTime(1000);
    display.MoveMouse(x, thumbMiddle);
    display.MouseDown();
    display.PumpMessages();
    display.MoveMouse(x, thumbMiddle + 40);
    display.PumpMessages();
    EXPECT_EQ(pixel(x, thumbMiddle + 40), RGB(80, 255, 255));
    // The place the thumb left is now the track before it, in SCROLLBAR1V's normal blue.
    EXPECT_EQ(pixel(x, thumbMiddle), RGB(0, 0, 200));  // the track before it
    snapshot(3);
    display.MouseUp();
    display.PumpMessages();
    // After the release, the thumb stays at its new place in its normal colour.
    EXPECT_EQ(pixel(x, thumbMiddle + 40), RGB(0, 200, 200));
}

}  // namespace
}  // namespace parch

namespace parch {
namespace {

// Shown through SDL on a private X screen, a window with skinned bars (an arrow hot)
// looks as the headless screen drew it.
TEST_F(ScrollAdapterTest, SkinnedBarsLookTheSameOnARealScreen) {
    // The comparison needs a private X screen; without Xvfb the test is skipped.
    if (!onscreen::Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    HWND w = MakeWindow(SbInfo(-20, 300, 40, 100));
    const RECT bar = adapter->GetVertBarRect();
    display.MoveMouse((bar.left + bar.right) / 2, bar.bottom - 3);  // the down arrow hot
    display.PumpMessages();
    HBITMAP picture = CaptureWindow(w);
    ASSERT_TRUE(picture);
    // CompareWithScreen returns an empty string when the screen matches the picture.
    EXPECT_EQ(onscreen::CompareWithScreen(w, picture, "skinned-scroll-bars"), "");
    DeleteObject(picture);
}

}  // namespace
}  // namespace parch

namespace parch {
namespace {

// A glyph 4 wide and 6 high, white, in two state frames.
void SbAddWhiteGlyph(TsSkinManager& manager, const char* section) {
    TsMaskData& glyph = manager.Tables().Masks.emplace_back();
    // An 8x6 picture split into two frames makes each state frame 4 wide and 6 high.
    glyph.Picture = std::make_unique<TBitmap>(8, 6, pf32bit);
    for (int y = 0; y < 6; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(glyph.Picture->ScanLine(y));
        std::fill(row, row + 8, 0xFFFFFFFFu);
    }
    // The owning manager, the section name and the GLYPHMASK key tie the glyph to the arrow
    // section.
    glyph.OwnerManager = &manager;
    glyph.SectionName = section;
    glyph.KeyName = "GLYPHMASK";
    glyph.SourceRect = RECT{0, 0, 8, 6};
    glyph.FrameCount = 2;
}

TEST_F(ScrollAdapterTest, ArrowGlyphsAreCentredInTheOuterBand) {
    SbAddWhiteGlyph(manager, "SCROLLBTNTOP");
    SbAddWhiteGlyph(manager, "SCROLLBTNLEFT");
    MakeWindow(SbInfo(0, 100, 10, 30));
    display.MoveMouse(0, 0);
    display.PumpMessages();
    adapter->PaintScrollBars(nullptr);
    const test::ScreenShot shot;
    const int band = ScrollBarArrowWidth();

    const RECT v = adapter->GetVertBarRect();
    // Centred across the bar's width and within the arrow band at the top: (width - 4) / 2 in,
    // (band - 6) / 2 down.
    const int vx = v.left + (v.right - v.left - 4) / 2, vy = v.top + (band - 6) / 2;
    EXPECT_EQ(shot.Pixel(vx, vy), RGB(255, 255, 255));
    EXPECT_EQ(shot.Pixel(vx + 3, vy + 5), RGB(255, 255, 255));
    // Just above the glyph and just past its right side lies the arrow's own red.
    EXPECT_EQ(shot.Pixel(vx, vy - 1), RGB(200, 0, 0));  // the arrow around it
    EXPECT_EQ(shot.Pixel(vx + 4, vy), RGB(200, 0, 0));

    const RECT h = adapter->GetHorzBarRect();  // along x: the glyph lies 4 wide, 6 high
    const int hx = h.left + (band - 4) / 2, hy = h.top + (h.bottom - h.top - 6) / 2;
    EXPECT_EQ(shot.Pixel(hx, hy), RGB(255, 255, 255));
    EXPECT_EQ(shot.Pixel(hx + 3, hy + 5), RGB(255, 255, 255));
    EXPECT_EQ(shot.Pixel(hx - 1, hy), RGB(200, 0, 0));
    // The pixel just below the glyph's last row is the arrow's red.
    EXPECT_EQ(shot.Pixel(hx, hy + 6), RGB(200, 0, 0));
}

}  // namespace
}  // namespace parch

namespace parch {
namespace {

TEST_F(ScrollAdapterTest, LeftScrollBarStyleMovesTheBarAtTheNextFrameCalculation) {
    HWND w = MakeWindow(SbInfo(0, 100, 10, 30));
    RECT window{};
    GetWindowRect(w, &window);
    // Before the style change, the vertical bar ends at the window's right edge.
    EXPECT_EQ(adapter->GetVertBarRect().right, window.right);
    SetWindowLongPtr(w, GWL_EXSTYLE, GetWindowLongPtr(w, GWL_EXSTYLE) | WS_EX_LEFTSCROLLBAR);
    // Only the frame calculation that SWP_FRAMECHANGED sets off moves the bar to the left.
    SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    display.PumpMessages();
    const RECT bar = adapter->GetVertBarRect();
    EXPECT_EQ(bar.left, window.left);
    RECT client{};
    GetClientRect(w, &client);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    EXPECT_EQ(origin.x, bar.right);  // the client area starts after the bar

    // Painted and operated on the left.
    RecordRequests();
    display.MoveMouse(0, 0);
    display.PumpMessages();
    // With the mouse away, the down arrow at the bottom of the left-hand bar shows its normal
    // green.
    EXPECT_EQ(test::ScreenShot().Pixel((bar.left + bar.right) / 2, bar.bottom - 3), RGB(0, 200, 0));
    display.MoveMouse((bar.left + bar.right) / 2, bar.bottom - 3);
    display.MouseDown();
    display.PumpMessages();
    display.MouseUp();
    display.PumpMessages();
    // A click on the moved arrow sends SB_LINEDOWN and SB_ENDSCROLL, as on the right.
    EXPECT_EQ(requests, (std::vector<std::string>{"V 1 @0", "V 8 @0"}));
}

// The hover belongs to one bar of one window at a time: hovering another window's bar shows
// the first one plain again.
TEST_F(ScrollAdapterTest, HoverMovesBetweenWindows) {
    HWND first = MakeWindow(SbInfo(0, 100, 10, 30));
    // The first adapter is moved out so that the fixture's field can hold the second one.
    auto firstAdapter = std::move(adapter);
    const RECT firstBar = firstAdapter->GetVertBarRect();
    HWND second = rec.Create("second", WS_POPUP | WS_VISIBLE | WS_VSCROLL, nullptr, {400, 100, 600, 300});
    SCROLLINFO info = SbInfo(0, 100, 10, 0);
    info.fMask = SIF_ALL;
    SetScrollInfo(second, SB_VERT, &info, 1);
    adapter = std::make_unique<TacScrollWnd>(second, &manager, test::kSbWindowSection, true, nullptr, nullptr);
    display.PumpMessages();
    const RECT secondBar = adapter->GetVertBarRect();

    const POINT firstArrow{(firstBar.left + firstBar.right) / 2, firstBar.bottom - 3};
    display.MoveMouse(firstArrow.x, firstArrow.y);
    display.PumpMessages();
    EXPECT_EQ(test::ScreenShot().Pixel(firstArrow.x, firstArrow.y), RGB(80, 255, 80));
    display.MoveMouse((secondBar.left + secondBar.right) / 2, secondBar.top + 3);
    display.PumpMessages();
    const test::ScreenShot shot;
    // Hovering the second window's up arrow returned the first window's down arrow to its normal
    // green.
    EXPECT_EQ(shot.Pixel(firstArrow.x, firstArrow.y), RGB(0, 200, 0));
    EXPECT_EQ(shot.Pixel((secondBar.left + secondBar.right) / 2, secondBar.top + 3), RGB(255, 80, 80));
    // The shared tracking state now names the second window.
    EXPECT_EQ(ScrollTracking().trackedWindow, second);
    firstAdapter.reset();
    DestroyWindow(first);
}

TEST_F(ScrollAdapterTest, NewScrollInfoIsNotPaintedWhileSkinPaintingIsSuspended) {
    HWND w = MakeWindow(SbInfo(0, 100, 10, 0));
    adapter->PaintScrollBars(nullptr);
    const RECT bar = adapter->GetVertBarRect();
    auto barColumn = [&] {
        const ScreenShot shot;
        std::vector<COLORREF> column;
        for (int y = bar.top; y < bar.bottom; ++y) column.push_back(shot.Pixel((bar.left + bar.right) / 2, y));
        return column;
    };
    const std::vector<COLORREF> before = barColumn();
    SCROLLINFO moved = SbInfo(0, 100, 10, 90);
    moved.fMask = SIF_ALL;
    // The new position is set without a redraw (the last argument is 0), so only the adapter can
    // show it.
    SetScrollInfo(w, SB_VERT, &moved, 0);
    {
        // While this object lives, skin painting is suspended, and the update paints nothing.
        TsSkinPaintingSuspension suspension;
        adapter->UpdateScrollInfo(true);
        EXPECT_EQ(barColumn(), before) << "the thumb stays where it was shown";
    }
    // Once the suspension has ended, the same update paints the thumb at its new position.
    adapter->UpdateScrollInfo(true);
    EXPECT_NE(barColumn(), before) << "the thumb moves once painting goes on";
}

}  // namespace
}  // namespace parch
