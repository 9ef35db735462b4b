// Up-down and track-bar adapters: halves and their hover, tick placement that stays bounded,
// and the track's faded look when disabled.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/UpDown.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sMaskData.h"
#include "tests/framework/FormFixture.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/frames/AdapterFamiliesFixtures.h"

namespace parch {
namespace {

using test::FamilyColour;
using test::kFamilyBackdrop;
using test::ScreenShot;

TEST(TrackTicks, PositionsStayOnTheTrackAndBounded) {
    struct Row {
        const char* name;
        int count;
        int length;  // channel length; the thumb is 10 and the channel starts at 5
        std::vector<int> expected;
    };
    const Row rows[] = {
        {"none: channel ends", 0, 110, {10, 110}},
        {"one: channel ends", 1, 110, {10, 110}},
        {"two", 2, 110, {10, 110}},
        {"eleven over a hundred pixels", 11, 110, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}},
        {"three over an odd travel", 3, 15, {10, 13, 15}},
        {"a track no longer than the thumb", 5, 10, {10}},
    };
    for (const Row& row : rows) EXPECT_EQ(TrackTickPositions(row.count, 5, row.length, 10), row.expected) << row.name;

    // A million ticks over a hundred pixels: one per pixel, not a million.
    const std::vector<int> dense = TrackTickPositions(1000000, 5, 110, 10);
    ASSERT_EQ(dense.size(), 101u);
    EXPECT_EQ(dense.front(), 10);
    EXPECT_EQ(dense.back(), 110);
}

class SpinTrackAdapter : public test::FamilyTest {};

TEST_F(SpinTrackAdapter, SpinWithoutItsSectionPaintsButtonsAndFollowsTheMouse) {
    HWND h = Make("msctls_updown32", "", 0, {20, 20, 40, 60});
    auto adapter = std::make_unique<TacSpinWnd>(h, &manager, "");
    adapter->PaintOffsetX = 2;
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    display.MoveMouse(0, 0);
    display.PumpMessages();
    EXPECT_EQ(WindowPixel(h, 5, 3), FamilyColour("BUTTON"));
    EXPECT_EQ(WindowPixel(h, 5, 36), FamilyColour("BUTTON"));
    const RECT r = test::WindowRect(h);
    display.MoveMouse(r.left + 8, r.top + 4);
    display.PumpMessages();
    EXPECT_EQ(adapter->FirstState, 1);
    EXPECT_EQ(adapter->SecondState, 0);
    EXPECT_EQ(WindowPixel(h, 5, 3), FamilyColour("BUTTON", true));
    EXPECT_EQ(WindowPixel(h, 5, 36), FamilyColour("BUTTON"));
    // With no buddy beside it the buttons take the whole width, the paint offset too.
    EXPECT_EQ(WindowPixel(h, 0, 3), FamilyColour("BUTTON", true));
    display.MoveMouse(r.left + 8, r.bottom - 4);
    display.PumpMessages();
    EXPECT_EQ(adapter->FirstState, 0);
    EXPECT_EQ(adapter->SecondState, 1);
}

// An up-down no control owns is the skin's hot window while the mouse is over it, and stops
// being it when a move is seen outside (the button held and the mouse dragged away).
TEST_F(SpinTrackAdapter, PlainSpinIsTheHotWindowWhileTheMouseIsOverItOnly) {
    ASSERT_EQ(TsSkinManager::DefaultManager(), &manager);
    HWND h = Make("msctls_updown32", "", 0, {20, 20, 40, 60});
    auto adapter = std::make_unique<TacSpinWnd>(h, &manager, "");
    const RECT r = test::WindowRect(h);
    display.MoveMouse(r.left + 8, r.top + 4);
    display.PumpMessages();
    EXPECT_EQ(manager.ActivePlainWindow(), h);
    display.MoveMouse(r.right + 100, r.bottom + 40);
    SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 80));
    EXPECT_EQ(manager.ActivePlainWindow(), nullptr);
}

// Each half is the control's face: a tint of its skin data shows on both halves alike.
TEST_F(SpinTrackAdapter, BothHalvesShowTheControlsTintOnce) {
    HWND h = Make("msctls_updown32", "", 0, {20, 20, 40, 60});
    auto adapter = std::make_unique<TacSpinWnd>(h, &manager, "");
    display.MoveMouse(0, 0);
    adapter->SkinData().HUEOffset = 180;
    adapter->SkinData().BackgroundDirty = true;
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    display.PumpMessages();
    const COLORREF upper = WindowPixel(h, 5, 3), lower = WindowPixel(h, 5, 36);
    EXPECT_NE(upper, FamilyColour("BUTTON"));
    EXPECT_EQ(upper, lower);
}

TEST_F(SpinTrackAdapter, TheLeftStripIsLeftOnlyToABuddyLyingUnderIt) {
    struct Row {
        const char* name;
        RECT buddy;  // in the parent; the up-down lies at x 20 .. 40, its strip at 20 .. 22
        bool stripLeft;
    };
    const Row rows[] = {
        {"no buddy", {}, false},
        {"a buddy under the strip", {0, 20, 22, 60}, true},
        {"a buddy beside it", {0, 20, 20, 60}, false},
        {"a buddy under half the strip", {0, 20, 21, 60}, false},
    };
    display.MoveMouse(0, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND buddy = row.buddy.right > row.buddy.left ? Make("edit", "", WS_BORDER, row.buddy) : nullptr;
        HWND h = Make("msctls_updown32", "", 0, {20, 20, 40, 60});
        if (buddy) SendMessage(h, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
        auto adapter = std::make_unique<TacSpinWnd>(h, &manager, "");
        adapter->PaintOffsetX = 2;
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        display.PumpMessages();
        EXPECT_EQ(adapter->UnpaintedLeft(), row.stripLeft ? 2 : 0);
        EXPECT_EQ(WindowPixel(h, 2, 3), FamilyColour("BUTTON"));
        // A strip not left to the buddy is the button's (its first column may lie under the buddy).
        if (!row.stripLeft) {
            EXPECT_EQ(WindowPixel(h, 1, 3), FamilyColour("BUTTON"));
        }
        adapter.reset();
        DestroyWindow(h);
        if (buddy) DestroyWindow(buddy);
    }
}

TEST_F(SpinTrackAdapter, TrackBarTicksFollowTheTrackAndDisabledFades) {
    HWND h = Make("msctls_trackbar32", "", TBS_AUTOTICKS, {20, 20, 220, 60});
    SendMessage(h, TBM_SETRANGE, 1, MAKELPARAM(0, 10));
    SendMessage(h, TBM_SETTICFREQ, 1, 0);
    auto adapter = std::make_unique<TacTrackWnd>(h, &manager, "");
    display.PumpMessages();
    const std::vector<int> ticks = adapter->TickPositions();
    ASSERT_EQ(ticks.size(), 11u);
    const RECT channel = adapter->ChannelRect(), thumb = adapter->ThumbRect();
    const int gap = ((thumb.bottom - thumb.top) - (channel.bottom - channel.top)) / 2 + 2;
    const ScreenShot shot;
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // Ticks without an image of the skin are outlines two pixels wide.
    for (const int at : {ticks[3], ticks[7], ticks.back()})
        for (const int x : {at, at + 1}) EXPECT_EQ(shot.ClientPixel(h, x, channel.bottom + gap + 1), shadow) << x;
    EXPECT_EQ(shot.ClientPixel(h, 1, 1), FamilyColour("TRACKBAR"));

    EnableWindow(h, 0);
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    display.PumpMessages();
    const COLORREF faded = ScreenShot().ClientPixel(h, 1, 1);
    const COLORREF face = FamilyColour("TRACKBAR");
    EXPECT_NEAR(GetGValue(faded), (GetGValue(face) * 4 + GetGValue(kFamilyBackdrop) * 6) / 10, 1);
}


// A framework up-down is the skin's hot control while the mouse is over it, and stops being it
// when a move is seen outside (the button held and the mouse dragged away).
class FrameworkSpinAdapter : public FormFixture {
protected:
    void SetUp() override { test::FillFamilySkin(manager); }
    TsSkinManager manager;
};

TEST_F(FrameworkSpinAdapter, HotWhileTheMouseIsOverItOnly) {
    ASSERT_EQ(TsSkinManager::DefaultManager(), &manager);
    TForm* form = MakeForm(200, 100);
    auto* spin = Child<TUpDown>(form, 20, 20, 20, 40);
    Show(form);
    auto adapter = std::make_unique<TacSpinWnd>(spin->Handle(), &manager, "", spin);
    const POINT inside = At(spin, 8, 6), outside = At(spin, 120, 60);
    display.MoveMouse(inside.x, inside.y);
    display.PumpMessages();
    EXPECT_EQ(manager.ActiveControl(), spin);
    display.MoveMouse(outside.x, outside.y);
    SendMessage(spin->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 40));
    EXPECT_EQ(manager.ActiveControl(), nullptr);
    adapter.reset();
    delete form;
}


// A thumb image for the track bar's section: its upper half red, its lower half the skin's key
// colour (what lies under the thumb shows there).
TsMaskData HalfRedThumb(TsSkinManager& manager, int width, int height) {
    TsMaskData mask;
    mask.Picture = NewPf32Bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<std::uint32_t*>(mask.Picture->ScanLine(y))[x] = y < height / 2 ? 0xFFFF0000u : 0xFFFF00FFu;
    mask.SectionName = "TRACKBAR";
    mask.KeyName = "SLIDERMASK";
    mask.SourceRect = RECT{0, 0, width, height};
    mask.FrameCount = 1;
    mask.ImageKind = ikPicture;
    mask.OwnerManager = &manager;
    return mask;
}

// Ticks stand below the track, above it with TBS_TOP, and on both sides with TBS_BOTH.
TEST_F(SpinTrackAdapter, TicksStandOnTheSidesTheStyleNames) {
    struct Row {
        const char* name;
        DWORD style;
        bool above;
        bool below;
    };
    const Row rows[] = {
        {"below", 0, false, true}, {"above", TBS_TOP, true, false}, {"both", TBS_BOTH, true, true}};
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND h = Make("msctls_trackbar32", "", row.style | TBS_AUTOTICKS, {20, 20, 220, 70});
        SendMessage(h, TBM_SETRANGE, 1, MAKELPARAM(0, 4));
        SendMessage(h, TBM_SETTICFREQ, 1, 0);
        auto adapter = std::make_unique<TacTrackWnd>(h, &manager, "");
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        display.PumpMessages();
        const RECT channel = adapter->ChannelRect(), thumb = adapter->ThumbRect();
        const int gap = ((thumb.bottom - thumb.top) - (channel.bottom - channel.top)) / 2 + 2;
        const int x = adapter->TickPositions().back();
        const ScreenShot shot;
        EXPECT_EQ(shot.ClientPixel(h, x, channel.top - gap - adapter->TickHeight + 1) == shadow, row.above);
        EXPECT_EQ(shot.ClientPixel(h, x, channel.bottom + gap + 1) == shadow, row.below);
        adapter.reset();
        DestroyWindow(h);
    }
}

// A thumb pointing up is its image turned upside down over what lies under it unturned: the
// channel keeps its row where the image leaves it visible.
TEST_F(SpinTrackAdapter, ThumbPointingUpTurnsOnlyItsImage) {
    struct Row {
        const char* name;
        DWORD style;
        bool redAbove;
    };
    const Row rows[] = {{"pointing down", 0, true}, {"pointing up", TBS_TOP, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND h = Make("msctls_trackbar32", "", row.style | TBS_NOTICKS, {20, 20, 220, 60});
        SendMessage(h, TBM_SETRANGE, 1, MAKELPARAM(0, 10));
        SendMessage(h, TBM_SETPOS, 1, 5);
        const RECT t = [&] {
            RECT r{};
            SendMessage(h, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
            return r;
        }();
        const int w = t.right - t.left, ht = t.bottom - t.top;
        ASSERT_GT(ht, 8);
        // A channel three rows high, a row off the thumb's middle: turning what lies under the
        // thumb would move it.
        const size_t masks = manager.Tables().Masks.size();
        manager.Tables().Masks.push_back(test::MakeMask(manager, "TRACKBAR", "SLIDERCHANNEL", 4, 4, 1));
        manager.Tables().Masks.push_back(HalfRedThumb(manager, w, ht));
        auto adapter = std::make_unique<TacTrackWnd>(h, &manager, "");
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        display.PumpMessages();
        const ScreenShot shot;
        const int beside = t.left - 6;
        bool channelSeen = false;
        for (int y = t.top; y < t.bottom; ++y) {
            const bool upper = y - t.top < ht / 2;
            const COLORREF shown = shot.ClientPixel(h, t.left + w / 2, y);
            const COLORREF under = shot.ClientPixel(h, beside, y);
            channelSeen |= under != FamilyColour("TRACKBAR");
            if (upper == row.redAbove)
                EXPECT_EQ(shown, RGB(255, 0, 0)) << "row " << y;
            else
                EXPECT_EQ(shown, under) << "row " << y;
        }
        EXPECT_TRUE(channelSeen);
        adapter.reset();
        manager.Tables().Masks.resize(masks);
        DestroyWindow(h);
    }
}

// A thumb image smaller than the thumb is scaled smoothly: where its red half meets what lies
// under the thumb, colours between the two show, not only the one or the other.
TEST_F(SpinTrackAdapter, ThumbImageIsScaledSmoothly) {
    HWND h = Make("msctls_trackbar32", "", TBS_TOP | TBS_NOTICKS, {20, 20, 220, 60});
    SendMessage(h, TBM_SETRANGE, 1, MAKELPARAM(0, 10));
    SendMessage(h, TBM_SETPOS, 1, 5);
    RECT t{};
    SendMessage(h, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&t));
    const int w = t.right - t.left, ht = t.bottom - t.top;
    ASSERT_GT(ht, 8);
    const size_t masks = manager.Tables().Masks.size();
    manager.Tables().Masks.push_back(HalfRedThumb(manager, std::max(2, w / 2), ht / 2));
    auto adapter = std::make_unique<TacTrackWnd>(h, &manager, "");
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    display.PumpMessages();
    const ScreenShot shot;
    std::set<COLORREF> beside;
    for (int y = t.top; y < t.bottom; ++y) beside.insert(shot.ClientPixel(h, t.left - 6, y));
    int between = 0;
    for (int y = t.top; y < t.bottom; ++y) {
        const COLORREF shown = shot.ClientPixel(h, t.left + w / 2, y);
        if (shown != RGB(255, 0, 0) && beside.count(shown) == 0) ++between;
    }
    EXPECT_GT(between, 0);
    adapter.reset();
    manager.Tables().Masks.resize(masks);
    DestroyWindow(h);
}

}  // namespace
}  // namespace parch
