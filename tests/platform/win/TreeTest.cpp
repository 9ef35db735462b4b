/*
 * Exercises the window tree and the system settings through the recorder fixture's windows. The
 * tests check enumeration order and how it survives a destroy during the walk, as well as finding
 * by text and class, parent versus owner ancestry, and sibling order. Reparenting must keep a
 * child's offset, while message-only windows stay out of screen searches, visibility and
 * activation. The last test checks that non-client metrics, system metrics, parameters and colours
 * agree with one another and with the frame of a tool window.
 */
#include <gtest/gtest.h>

#include "tests/platform/win/MessageRecorder.h"

namespace parch {
namespace {

using Lines = std::vector<std::string>;

class Tree : public test::RecorderTest {};

// Collects every descendant of `parent` in EnumChildWindows order. The vector travels through the
// LPARAM, and the callback's nonzero return keeps the walk going.
std::vector<HWND> ChildrenOf(HWND parent) {
    std::vector<HWND> list;
    EnumChildWindows(
        parent,
        [](HWND h, LPARAM lp) {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return BOOL{1};
        },
        reinterpret_cast<LPARAM>(&list));
    return list;
}

TEST_F(Tree, EnumerationFindingAndAncestors) {
    HWND owner = rec.Create("owner", WS_POPUP);
    // `top` is owned by `owner`, not its child: both are popups, which is why IsChild below is
    // false.
    HWND top = rec.Create("top", WS_POPUP, owner);
    HWND a = rec.Create("a", WS_CHILD, top, {0, 0, 5, 5});
    HWND a1 = rec.Create("a1", WS_CHILD, a, {0, 0, 5, 5});
    HWND b = rec.Create("b", WS_CHILD, top, {0, 0, 5, 5});
    // A second child with the same text "b" shows that FindWindowEx resumes after the child it is
    // given.
    HWND b2 = rec.Create("b", WS_CHILD, top, {0, 0, 5, 5});
    // Children in creation order (the first made is on top), each followed by its own.
    EXPECT_EQ(ChildrenOf(top), (std::vector<HWND>{a, a1, b, b2}));
    EXPECT_EQ(FindWindowEx(top, nullptr, nullptr, "b"), b);
    // Starting after `b` finds its namesake `b2`, and starting after `b2` finds nothing.
    EXPECT_EQ(FindWindowEx(top, b, nullptr, "b"), b2);
    EXPECT_EQ(FindWindowEx(top, b2, nullptr, "b"), nullptr);
    EXPECT_EQ(FindWindowEx(top, nullptr, "NoSuchClass", nullptr), nullptr);
    EXPECT_EQ(GetAncestor(a1, GA_PARENT), a);
    // GA_ROOT climbs parents only and stops at `top`, while GA_ROOTOWNER goes on through the owner
    // chain to `owner`.
    EXPECT_EQ(GetAncestor(a1, GA_ROOT), top);
    EXPECT_EQ(GetAncestor(a1, GA_ROOTOWNER), owner);
    // A popup's parent in the tree is the desktop, even though GetParent would give its owner.
    EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
    EXPECT_EQ(GetParent(a1), a);
    EXPECT_EQ(GetParent(owner), nullptr);
    EXPECT_TRUE(IsChild(top, a1));
    EXPECT_FALSE(IsChild(owner, top));  // owned, not a child
    // GW_HWNDNEXT stays among siblings, so from `a` it skips a's child `a1` and lands on `b`.
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b2, GW_HWNDPREV), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), b2);

    // Windows destroyed while enumerating are skipped, and the walk goes on.
    std::vector<HWND> seen;
    // The walk state carries the output list and the window to destroy, both passed through the
    // callback's LPARAM.
    struct Walk {
        std::vector<HWND>* seen;
        HWND victim;
    } walk{&seen, b};
    EnumChildWindows(
        top,
        [](HWND h, LPARAM lp) {
            auto* w = reinterpret_cast<Walk*>(lp);
            w->seen->push_back(h);
            // Destroying `b` on the first callback, made for `a`, happens before the walk reaches
            // `b`.
            if (w->seen->size() == 1) DestroyWindow(w->victim);
            return BOOL{1};
        },
        reinterpret_cast<LPARAM>(&walk));
    // `b` is gone and missing from the list, while `a1` and `b2` are still visited, so the walk
    // neither stops nor revisits.
    EXPECT_EQ(seen, (std::vector<HWND>{a, a1, b2}));
}

TEST_F(Tree, ReparentingKeepsTheOffsetInTheNewParent) {
    HWND first = rec.Create("first", WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 300, 300});
    HWND second = rec.Create("second", WS_POPUP | WS_VISIBLE, nullptr, {400, 0, 700, 300});
    HWND child = rec.Create("child", WS_CHILD | WS_VISIBLE, first, {10, 10, 60, 60});
    // SetParent returns the old parent.
    EXPECT_EQ(SetParent(child, second), first);
    EXPECT_EQ(GetParent(child), second);
    RECT r;
    GetWindowRect(child, &r);
    // The child sat at (10,10) in `first`, whose origin is the screen's (0,0). In `second`, whose
    // origin is (400,0), the same offset lands at (410,10) on screen.
    EXPECT_EQ(r, (RECT{410, 10, 460, 60}));
    EXPECT_TRUE(IsWindowVisible(child));
    // `child` now lives inside `second`, so making `second` its child would form a cycle. The call
    // fails and returns null.
    EXPECT_EQ(SetParent(second, child), nullptr);  // no cycles
}

TEST_F(Tree, MessageOnlyWindowsStayOutOfTheScreenTree) {
    // HWND_MESSAGE as the parent makes a message-only window with no position or size.
    HWND hidden =
        CreateWindowEx(0, test::MessageRecorder::kClass, "msg", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hidden);
    // It is found by searching under HWND_MESSAGE, but FindWindow, which searches the screen's
    // top-level windows, does not see it.
    EXPECT_EQ(FindWindowEx(HWND_MESSAGE, nullptr, nullptr, "msg"), hidden);
    EXPECT_EQ(FindWindow(nullptr, "msg"), nullptr);
    ShowWindow(hidden, SW_SHOW);
    // Showing it leaves it invisible, and it can be neither active nor foreground.
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_NE(GetActiveWindow(), hidden);
    EXPECT_FALSE(SetForegroundWindow(hidden));
    // It still runs its window procedure: WM_SETTEXT returns 1.
    EXPECT_EQ(SendMessage(hidden, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("still works")), 1);
    DestroyWindow(hidden);
}

TEST_F(Tree, SystemValuesComeFromOneTable) {
    NONCLIENTMETRICS metrics;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0));
    // The scroll width in the non-client metrics and SM_CXVSCROLL come from the same value.
    EXPECT_EQ(metrics.iScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
    // SM_CYCAPTION and SM_CYMENU are each one pixel more than the non-client caption and menu
    // heights.
    EXPECT_EQ(metrics.iCaptionHeight, GetSystemMetrics(SM_CYCAPTION) - 1);
    EXPECT_EQ(metrics.iMenuHeight, GetSystemMetrics(SM_CYMENU) - 1);
    // A negative lfHeight gives the font's character height rather than its cell height.
    EXPECT_LT(metrics.lfCaptionFont.lfHeight, 0);
    metrics.cbSize = 340;  // a record of another size is refused, not overrun
    EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0));

    ANIMATIONINFO animation;
    animation.iMinAnimate = 0;
    // Animation is turned off, then read into a record preset to 5. Reading back 0 proves the get
    // overwrote the field with the stored value.
    ASSERT_TRUE(SystemParametersInfo(SPI_SETANIMATION, 0, &animation, 0));
    animation.iMinAnimate = 5;
    SystemParametersInfo(SPI_GETANIMATION, 0, &animation, 0);
    EXPECT_EQ(animation.iMinAnimate, 0);
    animation.iMinAnimate = 1;
    // The minimum-animation setting goes back to 1 once the round trip is checked.
    SystemParametersInfo(SPI_SETANIMATION, 0, &animation, 0);

    BOOL on = 1;
    // For this setting the value travels in the pointer itself: null sets it off and 1 sets it on.
    // The get writes a BOOL.
    SystemParametersInfo(SPI_SETTOOLTIPFADE, 0, nullptr, 0);
    SystemParametersInfo(SPI_GETTOOLTIPFADE, 0, &on, 0);
    EXPECT_FALSE(on);
    SystemParametersInfo(SPI_SETTOOLTIPFADE, 0, reinterpret_cast<void*>(1), 0);
    SystemParametersInfo(SPI_GETTOOLTIPFADE, 0, &on, 0);
    EXPECT_TRUE(on);
    // An action code the table does not know fails.
    EXPECT_FALSE(SystemParametersInfo(0x7777, 0, &on, 0));

    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    // A colour index past the known ones yields 0.
    EXPECT_EQ(GetSysColor(99), 0u);

    // The default frame is built from the same metrics.
    HWND tool = rec.Create("tool", WS_POPUP | WS_CAPTION | WS_SYSMENU, nullptr, {0, 0, 200, 100}, WS_EX_TOOLWINDOW);
    RECT client;
    GetClientRect(tool, &client);
    // The client height is the window's 100 less a dialog frame on top and bottom and one small
    // caption.
    EXPECT_EQ(client.bottom, 100 - 2 * GetSystemMetrics(SM_CYDLGFRAME) - GetSystemMetrics(SM_CYSMCAPTION));
    POINT cursor;
    SetCursorPos(20, 30);
    GetCursorPos(&cursor);
    // SetCursorPos and GetCursorPos round-trip the same screen point.
    EXPECT_EQ(cursor, (POINT{20, 30}));
}

}  // namespace
}  // namespace parch
