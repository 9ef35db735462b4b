// A scroll adapter of its own: what it answers the skin from its skin data (its own or a
// control's), how that data's update holds the bars back, the window's own timers moving the
// bars, and see-through bar sections showing what lies behind the window.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sSkinTables.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/frames/ScrollAdapterFixtures.h"

namespace parch {
namespace {

using test::ScreenShot;
using test::ScrollAdapterTest;

SCROLLINFO SbaInfo(int nMax, UINT nPage, int nPos) {
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    info.nMin = 0;
    info.nMax = nMax;
    info.nPage = nPage;
    info.nPos = nPos;
    return info;
}

LRESULT SbaAsk(HWND w, int command, LPARAM lParam = 0, int subArgument = 0) {
    return SendMessage(w, SkinCommandMessage, SkinCommandWParam(command, subArgument), lParam);
}

// The colours down the middle of the vertical bar, on the screen.
std::vector<COLORREF> SbaBarColumn(const RECT& bar) {
    const ScreenShot shot;
    std::vector<COLORREF> column;
    for (int y = bar.top; y < bar.bottom; ++y) column.push_back(shot.Pixel((bar.left + bar.right) / 2, y));
    return column;
}

class ScrollAdapterAnswers : public ScrollAdapterTest {
protected:
    // What the window's own procedure answers the backdrop query with (nothing by default).
    void AnswerBackdropWith(std::optional<COLORREF> colour) {
        rec.SetHandler([colour](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
            if (!colour || m != SkinCommandMessage || SkinCommandOf(wp) != scGetBackground || !lp) return std::nullopt;
            auto* request = reinterpret_cast<TsBackgroundRequest*>(lp);
            request->Kind = 1;
            request->Color = *colour;
            return 0;
        });
    }
};

// The adapter answers from the skin data it was given, or from one of its own; what the window
// answers itself stands.
TEST_F(ScrollAdapterAnswers, AnswersFromItsSkinData) {
    TsCommonData given(nullptr, true);
    given.SetSkinManager(&manager);
    given.SetSkinSection("SCROLLBAR1V");
    for (TsCommonData* data : {static_cast<TsCommonData*>(nullptr), &given}) {
        SCOPED_TRACE(data ? "given skin data" : "skin data of its own");
        HWND w = rec.Create("w", WS_POPUP | WS_VISIBLE | WS_VSCROLL, nullptr, {100, 100, 300, 300});
        adapter = std::make_unique<TacScrollWnd>(w, &manager, "SCROLLBAR2V", true, nullptr, data);
        TsCommonData* answering = adapter->ScrollSkinData();
        ASSERT_NE(answering, nullptr);
        if (data) { EXPECT_EQ(answering, data); }
        EXPECT_EQ(answering->SkinSection(), data ? "SCROLLBAR1V" : "SCROLLBAR2V");

        EXPECT_EQ(SbaAsk(w, scGetCommonData), reinterpret_cast<LRESULT>(answering));
        EXPECT_EQ(SbaAsk(w, scIsSkinned), 1);
        EXPECT_EQ(SbaAsk(w, scGetApplication), reinterpret_cast<LRESULT>(Application));

        SbaAsk(w, scSetUpdating, 0, 1);
        EXPECT_TRUE(answering->PaintSuspended);
        SbaAsk(w, scResumePainting);
        EXPECT_FALSE(answering->PaintSuspended);

        TacSectionInfo section;
        section.Name = "SCROLLSLIDERV";
        SbaAsk(w, scTakeSection, reinterpret_cast<LPARAM>(&section));
        EXPECT_EQ(answering->SkinSection(), "SCROLLSLIDERV");

        // The backdrop: filled from the skin data when the window leaves it, the window's own
        // answer otherwise.
        AnswerBackdropWith(std::nullopt);
        TsBackgroundRequest unanswered;
        SbaAsk(w, scGetBackground, reinterpret_cast<LPARAM>(&unanswered));
        EXPECT_NE(unanswered.Kind, 0);
        AnswerBackdropWith(RGB(1, 2, 3));
        TsBackgroundRequest answered;
        SbaAsk(w, scGetBackground, reinterpret_cast<LPARAM>(&answered));
        EXPECT_EQ(answered.Kind, 1);
        EXPECT_EQ(answered.Color, RGB(1, 2, 3));
        AnswerBackdropWith(std::nullopt);

        // A bare window that knows no colour gets the one of its skin data.
        if (!data) {
            EXPECT_EQ(SbaAsk(w, scGetBackgroundColor), static_cast<LRESULT>(answering->GetBackgroundColor(0, w)));
        }
        adapter.reset();
        DestroyWindow(w);
    }
}

// While the window's skin data is being updated the bars keep what they showed; the end of the
// update paints them as they are.
TEST_F(ScrollAdapterAnswers, UpdatingSkinDataHoldsTheBarsBack) {
    HWND w = MakeWindow(SbaInfo(100, 10, 0));
    adapter->PaintScrollBars(nullptr);
    const RECT bar = adapter->GetVertBarRect();
    const std::vector<COLORREF> before = SbaBarColumn(bar);
    SbaAsk(w, scSetUpdating, 0, 1);
    SCROLLINFO moved = SbaInfo(100, 10, 90);
    SetScrollInfo(w, SB_VERT, &moved, 0);
    adapter->UpdateScrollInfo(true);
    adapter->PaintScrollBars(nullptr);
    EXPECT_EQ(SbaBarColumn(bar), before) << "the thumb stays where it was shown";
    SbaAsk(w, scResumePainting);
    display.PumpMessages();
    EXPECT_NE(SbaBarColumn(bar), before) << "the thumb moves once the update ends";
}

// A window that moves its bars from a timer of its own, without redrawing them, has them
// painted where they now stand.
TEST_F(ScrollAdapterAnswers, WindowTimersMoveTheBars) {
    HWND w = MakeWindow(SbaInfo(100, 10, 0));
    adapter->PaintScrollBars(nullptr);
    const RECT bar = adapter->GetVertBarRect();
    const std::vector<COLORREF> before = SbaBarColumn(bar);
    rec.SetHandler([](HWND hwnd, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_TIMER || wp != 7) return std::nullopt;
        SCROLLINFO moved = SbaInfo(100, 10, 90);
        SetScrollInfo(hwnd, SB_VERT, &moved, 0);
        return 0;
    });
    SendMessage(w, WM_TIMER, 7, 0);
    EXPECT_NE(SbaBarColumn(bar), before);
    const TacBarGeometry g = adapter->Geometry(SB_VERT);
    ASSERT_TRUE(g.HasThumb());
    EXPECT_EQ(ScreenShot().Pixel((bar.left + bar.right) / 2, bar.top + g.thumbStart + g.thumbLength / 2),
              RGB(0, 200, 200));
}

// A see-through bar section shows what the window says lies behind it.
TEST_F(ScrollAdapterAnswers, SeeThroughSectionsShowWhatLiesBehind) {
    constexpr COLORREF kBehind = RGB(30, 60, 90);
    for (TsGeneralData& section : manager.Tables().Sections)
        if (section.SectionName == "SCROLLBAR1V") section.Transparency = 100;
    AnswerBackdropWith(kBehind);
    HWND w = MakeWindow(SbaInfo(100, 10, 60));
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    display.PumpMessages();
    const RECT bar = adapter->GetVertBarRect();
    const TacBarGeometry g = adapter->Geometry(SB_VERT);
    ASSERT_TRUE(g.HasThumb());
    const int x = (bar.left + bar.right) / 2;
    const ScreenShot shot;
    EXPECT_EQ(shot.Pixel(x, bar.top + (g.firstArrow + g.thumbStart) / 2), kBehind) << "the track before the thumb";
    EXPECT_EQ(shot.Pixel(x, bar.bottom - g.secondArrow - 2), RGB(200, 200, 0)) << "the opaque track after it";
    SaveWindowPng(w, test::PicturePath("scroll_see_through_track.png"));
}

// A click on a track too short for the smallest thumb does nothing: passed on, the system would
// operate (and draw) a bar of its own under ours.
TEST_F(ScrollAdapterAnswers, ClickOnATrackWithoutThumbStaysWithTheAdapter) {
    HWND w = MakeWindow(SbaInfo(100, 10, 0), 200, 54);
    const RECT bar = adapter->GetVertBarRect();
    const TacBarGeometry g = adapter->Geometry(SB_VERT);
    ASSERT_GT(g.Track(), 0);
    ASSERT_FALSE(g.HasThumb());
    std::vector<std::string> reached;
    rec.SetHandler([&reached](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_NCLBUTTONDOWN) {
            reached.push_back("WM_NCLBUTTONDOWN " + std::to_string(wp));
            return 0;  // no system tracking here, whatever the adapter did
        }
        if (m == WM_VSCROLL) reached.push_back("WM_VSCROLL " + std::to_string(LOWORD(wp)));
        return std::nullopt;
    });
    const POINT middle{(bar.left + bar.right) / 2, bar.top + g.firstArrow + g.Track() / 2};
    EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(middle.x, middle.y)), HTVSCROLL);
    display.MoveMouse(middle.x, middle.y);
    display.MouseDown();
    display.PumpMessages();
    display.MouseUp();
    display.PumpMessages();
    EXPECT_EQ(reached, std::vector<std::string>{});
    EXPECT_EQ(GetCapture(), nullptr);
}

// A control whose skin data the skin does not know (no section of that name) keeps the system's
// bars while the manager is on: the adapter passes everything on and answers nothing. A skin
// loaded by its manager that has the section gives the control the skinned bars.
TEST_F(ScrollAdapterAnswers, SkinDataNotSkinnedLeavesTheBarsToTheSystem) {
    TsCommonData given(nullptr, true);
    given.SetSkinManager(&manager);
    given.SetSkinSection("SBAREA");
    ASSERT_FALSE(given.IsSkinned(false));
    ASSERT_TRUE(manager.Active());
    HWND w = rec.Create("w", WS_POPUP | WS_VISIBLE | WS_VSCROLL, nullptr, {100, 100, 300, 300});
    SCROLLINFO info = SbaInfo(100, 10, 0);
    SetScrollInfo(w, SB_VERT, &info, 1);
    adapter = std::make_unique<TacScrollWnd>(w, &manager, "", true, nullptr, &given);
    const auto skinColoursOnTheRightEdge = [w] {
        RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
        const RECT window = test::WindowRect(w);
        const ScreenShot shot;
        int found = 0;
        for (int y = window.top; y < window.bottom; ++y)
            if (test::PartOfColour(shot.Pixel(window.right - 4, y), true) != -2) ++found;
        return found;
    };
    EXPECT_EQ(SbaAsk(w, scIsSkinned), 0) << "the window answers for itself";
    EXPECT_FALSE(adapter->VertBar().shown) << "the system keeps the bar's room";
    EXPECT_EQ(skinColoursOnTheRightEdge(), 0);

    TsGeneralData& section = manager.Tables().Sections.emplace_back();
    section.SectionName = "SBAREA";
    SbaAsk(w, scSkinLoaded, reinterpret_cast<LPARAM>(&manager));
    EXPECT_TRUE(given.IsSkinned(false));
    EXPECT_EQ(SbaAsk(w, scIsSkinned), 1);
    SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    EXPECT_TRUE(adapter->VertBar().shown);
    EXPECT_GT(skinColoursOnTheRightEdge(), 0);
}

}  // namespace
}  // namespace parch
