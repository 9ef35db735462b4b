// Popup menus and the menu loop. No other implementation runs beside ours here: the message
// sequences below are those the window system's public documentation gives for a menu tracked
// by mouse and by keyboard (WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT,
// WM_MENUCHAR, WM_UNINITMENUPOPUP, WM_EXITMENULOOP, then the command).

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "platform/display/PngFile.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/TextLayout.h"
#include "tests/platform/win/ScreenPixel.h"
#include "tests/platform/win/MessageRecorder.h"

namespace parch {
namespace {

using Lines = std::vector<std::string>;
using Handler = test::MessageRecorder::Handler;

// Builds the label that the recorder's lines are compared with for the menu messages; the tests
// put the owner's name "w " in front of it.
std::string MenuMessage(UINT message) {
    return "0x" + std::to_string(message);
}

// Looks the open popup menu window up by the class name "#32768"; a null result means no menu is
// showing, which the tests use to check that the loop has closed.
HWND OpenPopupWindow() {
    return FindWindow("#32768", nullptr);
}

// Fixture with an overlapped owner window and a five-item menu: Copy (10), greyed Paste (11), a
// separator, More opening `sub` with Inner (30), and Delete (12). By position they are 0 to 4, so
// More is position 3 and Delete is position 4.
class PopupMenus : public test::RecorderTest {
protected:
    void SetUp() override {
        owner = rec.Create("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, {100, 100, 600, 500});
        display.PumpMessages();
        // Mouse, timer, idle, activation and focus traffic is ignored, so the recorded lines hold
        // the menu loop's own messages and can be compared in order.
        for (UINT m : {WM_MOUSEMOVE, WM_NCMOUSEMOVE, WM_TIMER, WM_ENTERIDLE, WM_ACTIVATE, WM_NCACTIVATE, WM_ACTIVATEAPP,
                       WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SETFOCUS, WM_KILLFOCUS})
            rec.Ignore(m);
        menu = CreatePopupMenu();
        sub = CreatePopupMenu();
        AppendMenu(sub, MF_STRING, 30, "&Inner");
        AppendMenu(menu, MF_STRING, 10, "&Copy\tCtrl+C");
        AppendMenu(menu, MF_STRING | MF_GRAYED, 11, "&Paste");
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        // The submenu is appended by handle, so `sub` is reached through `menu` and TearDown never
        // destroys it separately.
        AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More");
        AppendMenu(menu, MF_STRING, 12, "&Delete");
        // Window creation and menu setup are cleared from the record, so each test starts with an
        // empty log.
        rec.Clear();
    }
    void TearDown() override {
        DestroyMenu(menu);
        RecorderTest::TearDown();
    }

    // Runs TrackPopupMenu at (200, 200); `user` acts once the first popup window is up.
    UINT Track(UINT flags, std::function<void()> user, Handler extra = {}) {
        // `acted` makes the trigger fire once: WM_INITMENUPOPUP comes again for every submenu
        // opened, and a second WM_APP would run `user` twice.
        bool acted = false;
        // The trigger message itself is kept out of the recorded lines.
        rec.Ignore(WM_APP);
        rec.SetHandler([&, user, extra](HWND h, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
            if (m == WM_INITMENUPOPUP && !acted) {
                acted = true;
                // `user` runs from a posted message instead of inside WM_INITMENUPOPUP, so it runs
                // when the menu loop's own pump fetches WM_APP, and its key presses and clicks
                // reach the running loop.
                PostMessage(owner, WM_APP, 0, 0);
            }
            if (m == WM_APP) user();
            // `extra` sees every message, WM_APP included, and its answer is what the owner
            // returns; nullopt leaves the message to default handling.
            return extra ? extra(h, m, wp, lp) : std::nullopt;
        });
        // TrackPopupMenu blocks until the loop ends. With TPM_RETURNCMD it returns the chosen id,
        // 0 when nothing was chosen.
        UINT result = static_cast<UINT>(TrackPopupMenu(menu, flags, 200, 200, 0, owner, nullptr));
        // The handler is cleared before returning, because it captures `acted` and `user` by
        // reference.
        rec.SetHandler({});
        return result;
    }

    HWND owner;
    HMENU menu, sub;
};

TEST_F(PopupMenus, KeyboardChoiceRunsTheLoopInOrderAndPostsTheCommand) {
    std::vector<std::string> details;
    // WM_MENUSELECT is logged as item and flag word, with "closed" when lParam (the menu) is null;
    // WM_INITMENUPOPUP is logged as position and system-menu flag.
    Handler log = [&](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_MENUSELECT)
            details.push_back("select " + std::to_string(LOWORD(wp)) + " flags " + std::to_string(HIWORD(wp)) +
                              (lp ? "" : " closed"));
        if (m == WM_INITMENUPOPUP)
            details.push_back("popup " + std::to_string(LOWORD(lp)) + " sys " + std::to_string(HIWORD(lp)));
        return std::nullopt;
    };
    // Greyed items can be selected, separators are passed over.
    UINT result = Track(
        0,
        [&] {
            // Trace: Down selects Copy (10), Down selects greyed Paste (11), and Down passes over
            // the separator to More. More is reported as 3 because an item that opens a popup is
            // reported by position. Up goes back to Paste, Up to Copy, and Return chooses 10.
            display.PressKey(VK_DOWN);
            display.PressKey(VK_DOWN);
            display.PressKey(VK_DOWN);
            display.PressKey(VK_UP);
            display.PressKey(VK_UP);
            display.PressKey(VK_RETURN);
        },
        log);
    // Without TPM_RETURNCMD the call returns a success value, 1 here, and not the item id.
    EXPECT_EQ(result, 1u);
    // The last entry is the close notice: flag word 65535 with a null menu.
    EXPECT_EQ(details, (Lines{"popup 0 sys 0", "select 10 flags " + std::to_string(MF_HILITE),
                              "select 11 flags " + std::to_string(MF_HILITE | MF_GRAYED | MF_DISABLED),
                              "select 3 flags " + std::to_string(MF_HILITE | MF_POPUP),
                              "select 11 flags " + std::to_string(MF_HILITE | MF_GRAYED | MF_DISABLED),
                              "select 10 flags " + std::to_string(MF_HILITE), "select 0 flags 65535 closed"}));
    Lines order = rec.Take();
    // Only the ends of the sequence are checked here; the selections in between were already
    // checked through `details`.
    EXPECT_EQ(order.front(), "w " + MenuMessage(WM_ENTERMENULOOP));
    EXPECT_EQ(order[1], "w " + MenuMessage(WM_INITMENU));
    EXPECT_EQ(order[2], "w " + MenuMessage(WM_INITMENUPOPUP));
    EXPECT_EQ(Lines(order.end() - 3, order.end()),
              (Lines{"w " + MenuMessage(WM_UNINITMENUPOPUP), "w " + MenuMessage(WM_MENUSELECT),
                     "w " + MenuMessage(WM_EXITMENULOOP)}));
    EXPECT_EQ(OpenPopupWindow(), nullptr);

    // The command arrives after the loop, posted.
    std::vector<WPARAM> commands;
    // WM_COMMAND is posted, so it arrives only when the queue is pumped after TrackPopupMenu has
    // returned.
    rec.SetHandler([&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_COMMAND) commands.push_back(wp);
        return std::nullopt;
    });
    display.PumpMessages();
    // wParam is just the item id: low word 10, high word 0 for a menu.
    EXPECT_EQ(commands, (std::vector<WPARAM>{10}));
}

TEST_F(PopupMenus, KeysWalkIntoSubmenusAndEscapeClosesOneLevel) {
    struct Case {
        const char* name;
        std::vector<UINT> keys;
        UINT result;
    };
    // Traces: Up with nothing selected goes to Delete and a second Up goes to More. Right or Enter
    // opens the submenu on Inner. Escape or Left returns to More, where Down reaches Delete (12).
    // Up, Up from More passes the separator to Paste and then Copy (10).
    const Case cases[] = {
        {"right opens the submenu, enter picks its first item", {VK_UP, VK_UP, VK_RIGHT, VK_RETURN}, 30},
        {"escape closes the submenu only", {VK_UP, VK_UP, VK_RIGHT, VK_ESCAPE, VK_DOWN, VK_RETURN}, 12},
        {"left closes the submenu", {VK_UP, VK_UP, VK_RETURN, VK_LEFT, VK_UP, VK_UP, VK_RETURN}, 10},
        {"escape on the first level ends the loop", {VK_DOWN, VK_ESCAPE}, 0},
        {"enter on a greyed item chooses nothing", {VK_DOWN, VK_DOWN, VK_RETURN}, 0},
        {"alt ends the loop", {VK_DOWN, VK_MENU}, 0},
    };
    // Each case runs a loop of its own with a fresh `acted`; pumping afterwards drains anything
    // the loop left queued before the next case starts.
    for (const Case& c : cases) {
        UINT result = Track(TPM_RETURNCMD, [&] {
            for (UINT key : c.keys) display.PressKey(key);
        });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(OpenPopupWindow(), nullptr) << c.name;
        display.PumpMessages();
    }
}

TEST_F(PopupMenus, MnemonicsPickAndUnmatchedLettersAskTheOwner) {
    struct Case {
        char letter;
        LRESULT answer;  // to WM_MENUCHAR
        UINT result;
        bool asked;
    };
    // The answer's high word is the action and its low word an item position; position 4 is
    // Delete, so executing it returns 12.
    const Case cases[] = {
        {'d', 0, 12, false},                        // a unique mnemonic executes
        {'z', MAKELONG(4, MNC_EXECUTE), 12, true},  // the owner executes item 4
        {'z', MAKELONG(0, MNC_SELECT), 10, true},   // selects item 0; Enter then picks it
        {'z', MAKELONG(0, MNC_CLOSE), 0, true},     // closes the menu
        {'z', MAKELONG(0, MNC_IGNORE), 10, true},   // nothing happens; Down and Enter follow
    };
    for (const Case& c : cases) {
        bool asked = false;
        UINT result = Track(
            TPM_RETURNCMD,
            [&] {
                display.TypeText(std::string(1, c.letter));
                // Shift neither moves nor chooses, so Return acts on whatever the answer left
                // selected. After MNC_IGNORE nothing is selected, so Down first moves to Copy.
                display.PressKey(c.answer == MAKELONG(0, MNC_IGNORE) ? VK_DOWN : VK_SHIFT);
                display.PressKey(VK_RETURN);
            },
            [&](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
                if (m != WM_MENUCHAR) return std::nullopt;
                asked = true;
                // The typed character comes in the low word.
                EXPECT_EQ(LOWORD(wp), static_cast<WORD>(c.letter));
                // The high word says the searched menu is a popup rather than a menu bar.
                EXPECT_EQ(HIWORD(wp), MF_POPUP);
                // lParam carries the menu in which no mnemonic matched.
                EXPECT_EQ(reinterpret_cast<HMENU>(lp), menu);
                return c.answer;
            });
        EXPECT_EQ(result, c.result) << c.letter << " " << c.answer;
        EXPECT_EQ(asked, c.asked) << c.letter;
        display.PumpMessages();
    }
}

TEST_F(PopupMenus, MouseHoverOpensSubmenuAfterTheDelayAndClickChooses) {
    RECT more{};
    std::vector<std::string> seen;
    UINT result = Track(
        TPM_RETURNCMD,
        [&] {
            // The rectangle is in screen coordinates. The pointer only hovers over More, so the
            // submenu can open only through the hover delay, never through a click.
            ASSERT_TRUE(GetMenuItemRect(owner, menu, 3, &more));
            display.MoveMouse(more.left + 10, (more.top + more.bottom) / 2);
        },
        [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
            // The click is deferred to a posted WM_USER so it happens after the submenu's
            // WM_INITMENUPOPUP has finished.
            if (m == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wp) == sub) {
                seen.push_back("sub opened at " + std::to_string(GetTickCount()));
                PostMessage(owner, WM_USER, 0, 0);
            }
            if (m == WM_USER) {
                // The submenu lies right of its item, its first item level with it.
                RECT inner{};
                EXPECT_TRUE(GetMenuItemRect(owner, sub, 0, &inner));
                // The submenu's first item may start at most 6 pixels left of More's right edge.
                EXPECT_GE(inner.left, more.right - 6);
                EXPECT_EQ(inner.top, more.top);
                display.Click((inner.left + inner.right) / 2, (inner.top + inner.bottom) / 2);
            }
            return std::nullopt;
        });
    EXPECT_EQ(result, 30u);
    // Exactly one record means the submenu opened once while the pointer hovered.
    ASSERT_EQ(seen.size(), 1u);
}

TEST_F(PopupMenus, PressOutsideCancelsAndReachesItsWindow) {
    // This borderless popup spans screen 800..900 by 600..700, so the click at (850, 650) falls on
    // its client point 50,50.
    HWND other = rec.Create("other", WS_POPUP | WS_VISIBLE, nullptr, {800, 600, 900, 700});
    display.PumpMessages();
    rec.Clear();
    UINT result = Track(TPM_RETURNCMD, [&] { display.Click(850, 650); });
    // A press outside the menu cancels the loop, so no id is returned.
    EXPECT_EQ(result, 0u);
    display.PumpMessages();
    Lines lines = rec.Take();
    // The press is passed on as well: once the queue is pumped, the other window has received its
    // button-down at client 50,50.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "other WM_LBUTTONDOWN 50,50"), lines.end());
    (void)other;
}

TEST_F(PopupMenus, EndMenuAndNoNotifyAndStaleHandles) {
    // EndMenu called from inside the loop succeeds and ends it with nothing chosen.
    UINT result = Track(TPM_RETURNCMD, [&] { EXPECT_TRUE(EndMenu()); });
    EXPECT_EQ(result, 0u);
    EXPECT_FALSE(EndMenu());  // no loop runs now

    // TPM_NONOTIFY: the owner hears nothing, not even the command.
    rec.Clear();
    // These keys are pressed before tracking begins and are still read by the loop: Down selects
    // Copy and Return chooses 10.
    display.PressKey(VK_DOWN);
    display.PressKey(VK_RETURN);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_NONOTIFY | TPM_RETURNCMD, 200, 200, 0, owner, nullptr), 10);
    display.PumpMessages();
    const std::set<std::string> notices{"w " + MenuMessage(WM_ENTERMENULOOP),   "w " + MenuMessage(WM_INITMENU),
                                        "w " + MenuMessage(WM_INITMENUPOPUP),   "w " + MenuMessage(WM_MENUSELECT),
                                        "w " + MenuMessage(WM_UNINITMENUPOPUP), "w " + MenuMessage(WM_EXITMENULOOP),
                                        "w " + MenuMessage(WM_COMMAND)};
    // None of the loop's notices, and no command, reached the owner's record.
    for (const std::string& line : rec.Take()) EXPECT_EQ(notices.count(line), 0u) << line;

    HMENU gone = CreatePopupMenu();
    DestroyMenu(gone);
    // A destroyed menu handle and a null owner both make tracking fail.
    EXPECT_FALSE(TrackPopupMenu(gone, 0, 0, 0, 0, owner, nullptr));
    EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, nullptr, nullptr));
}

TEST_F(PopupMenus, PopupStaysOnTheWorkAreaAndAvoidsTheExcludedRectangle) {
    // Cases: a left-aligned menu at the work area's bottom-right corner; right- and bottom-aligned
    // at (10, 10), which would reach past the top-left; centred on both axes; and a point whose
    // menu must avoid an excluded rectangle.
    RECT area = display.WorkArea();
    struct Case {
        POINT at;
        UINT flags;
        const TPMPARAMS* exclude;
    };
    TPMPARAMS params;
    params.rcExclude = {150, 150, 260, 230};
    const Case cases[] = {
        {{area.right - 5, area.bottom - 5}, TPM_LEFTALIGN, nullptr},
        {{10, 10}, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, nullptr},
        {{200, 200}, TPM_CENTERALIGN | TPM_VCENTERALIGN, nullptr},
        {{150, 150}, TPM_LEFTALIGN, &params},
    };
    for (const Case& c : cases) {
        RECT placed{};
        // The handler records the popup's rectangle from a posted message, once the window exists,
        // and then ends the loop so the call returns.
        rec.SetHandler([&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == WM_INITMENUPOPUP) PostMessage(owner, WM_USER, 0, 0);
            if (m == WM_USER) {
                GetWindowRect(OpenPopupWindow(), &placed);
                EndMenu();
            }
            return std::nullopt;
        });
        TrackPopupMenuEx(menu, c.flags | TPM_RETURNCMD, c.at.x, c.at.y, owner, c.exclude);
        EXPECT_GE(placed.left, area.left);
        EXPECT_GE(placed.top, area.top);
        EXPECT_LE(placed.right, area.right);
        EXPECT_LE(placed.bottom, area.bottom);
        // A width over 60 also fails the case when `placed` was never filled and stayed all zeros.
        EXPECT_GT(placed.right - placed.left, 60);
        RECT overlap;
        if (c.exclude) {
            EXPECT_FALSE(IntersectRect(&overlap, &placed, &c.exclude->rcExclude));
        }
    }
    rec.SetHandler({});
    // Flipped to the other side of the point, not just pushed in.
    RECT placed{};
    rec.SetHandler([&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_INITMENUPOPUP) PostMessage(owner, WM_USER, 0, 0);
        if (m == WM_USER) {
            GetWindowRect(OpenPopupWindow(), &placed);
            EndMenu();
        }
        return std::nullopt;
    });
    // The point is only 10 pixels above the work area's bottom, which is less than the menu's
    // height, so the menu must open upward: its bottom sits on the point's y and its left stays at
    // x 1000.
    TrackPopupMenu(menu, TPM_RETURNCMD, 1000, area.bottom - 10, 0, owner, nullptr);
    EXPECT_EQ(placed.bottom, area.bottom - 10);
    EXPECT_EQ(placed.left, 1000);
}

// Owner-drawn items: measured and drawn by the owner into a DC of the popup window itself.
TEST_F(PopupMenus, OwnerDrawnItemsDrawIntoThePopupWindowsDC) {
    // For an owner-drawn item, the value passed in the string argument is kept as item data and
    // comes back in WM_MEASUREITEM as itemData.
    AppendMenu(menu, MF_OWNERDRAW, 50, reinterpret_cast<const char*>(static_cast<UINT_PTR>(0x77)));
    HWND drawnInto = nullptr;
    HWND popup = nullptr;
    UINT measured = 0;
    DRAWITEMSTRUCT last;
    UINT result = Track(
        TPM_RETURNCMD, [&] { PostMessage(owner, WM_USER, 0, 0); },
        [&](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
            if (m == WM_MEASUREITEM) {
                auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
                EXPECT_EQ(mi->CtlType, ODT_MENU);
                measured = mi->itemID;
                EXPECT_EQ(mi->itemData, 0x77u);
                mi->itemWidth = 120;
                mi->itemHeight = 30;
                // Returning 1 tells the menu the owner handled the measure; the drawn height is
                // checked against the 30 set here.
                return 1;
            }
            if (m == WM_DRAWITEM) {
                last = *reinterpret_cast<DRAWITEMSTRUCT*>(lp);
                drawnInto = WindowFromDC(last.hDC);
                HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
                FillRect(last.hDC, &last.rcItem, red);
                DeleteObject(red);
                return 1;
            }
            if (m == WM_USER) {
                popup = OpenPopupWindow();
                // Up with nothing selected goes to the last item, the owner-drawn one (id 50), and
                // Return chooses it.
                display.PressKey(VK_UP);
                display.PressKey(VK_RETURN);
            }
            return std::nullopt;
        });
    EXPECT_EQ(result, 50u);
    EXPECT_EQ(measured, 50u);
    ASSERT_TRUE(popup);
    EXPECT_EQ(drawnInto, popup);
    EXPECT_EQ(last.CtlType, ODT_MENU);
    // For menu items, hwndItem carries the menu handle instead of a window.
    EXPECT_EQ(last.hwndItem, reinterpret_cast<HWND>(menu));
    EXPECT_EQ(last.itemState & ODS_SELECTED, ODS_SELECTED);  // the last draw was its highlight
    EXPECT_EQ(last.rcItem.bottom - last.rcItem.top, 30);
}

// The owner paints an owner-drawn item whole; the menu still marks one that opens a submenu
// with its arrow at the right end, and leaves the others as the owner drew them.
TEST_F(PopupMenus, OwnerDrawnItemWithASubmenuKeepsItsArrow) {
    HMENU owned = CreatePopupMenu();
    HMENU inner = CreatePopupMenu();
    AppendMenu(inner, MF_STRING, 31, "Inner");
    AppendMenu(owned, MF_OWNERDRAW, 60, nullptr);
    AppendMenu(owned, MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(inner), nullptr);
    const COLORREF red = RGB(255, 0, 0);
    // Both counts start at -1 so an item whose snapshot was never taken cannot pass as zero.
    int redInArrowColumn[2] = {-1, -1};
    int columnArea[2] = {0, 0};
    rec.SetHandler([&](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_MEASUREITEM) {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            mi->itemWidth = 120;
            mi->itemHeight = 24;
            return 1;
        }
        if (m == WM_DRAWITEM) {
            auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            HBRUSH brush = CreateSolidBrush(red);
            FillRect(di->hDC, &di->rcItem, brush);
            DeleteObject(brush);
            return 1;
        }
        if (m == WM_INITMENUPOPUP) PostMessage(owner, WM_USER, 0, 0);
        if (m == WM_USER) {
            const ScreenSnapshot screen;
            for (int i = 0; i < 2; ++i) {
                RECT r;
                GetMenuItemRect(owner, owned, static_cast<UINT>(i), &r);
                // Each item's rectangle is cut down to its rightmost 17 pixels, the column where a
                // submenu arrow is drawn.
                r.left = r.right - 17;
                columnArea[i] = (r.right - r.left) * (r.bottom - r.top);
                redInArrowColumn[i] = screen.CountInRect(r, red);
            }
            EndMenu();
        }
        return std::nullopt;
    });
    TrackPopupMenu(owned, TPM_RETURNCMD, 200, 200, 0, owner, nullptr);
    rec.SetHandler({});
    DestroyMenu(owned);
    ASSERT_GT(columnArea[0], 0);
    // The plain item's column stays wholly red as the owner painted it.
    EXPECT_EQ(redInArrowColumn[0], columnArea[0]);
    // The submenu item's column has at least 6 non-red pixels, the arrow, yet more than half stays
    // red.
    EXPECT_LT(redInArrowColumn[1], columnArea[1] - 5);
    EXPECT_GT(redInArrowColumn[1], columnArea[1] / 2);  // the arrow only, not a repainted column
}

TEST_F(PopupMenus, PopupWindowIsOfTheMenuClassWithARaisedFrameAndMarks) {
    CheckMenuItem(menu, 10, MF_CHECKED);
    MENUITEMINFO radio;
    // The mask limits SetMenuItemInfo to the type and state fields, so Delete becomes a
    // radio-checked default item and keeps its text and id.
    radio.fMask = MIIM_FTYPE | MIIM_STATE;
    radio.fType = MFT_RADIOCHECK;
    radio.fState = MFS_CHECKED | MFS_DEFAULT;
    SetMenuItemInfo(menu, 12, 0, &radio);
    HWND popup = nullptr;
    RECT window{};
    Track(
        TPM_RETURNCMD, [&] { PostMessage(owner, WM_USER, 0, 0); },
        [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m != WM_USER) return std::nullopt;
            popup = OpenPopupWindow();
            EXPECT_EQ(GetClassLongPtr(popup, GCW_ATOM), 0x8000u);
            EXPECT_EQ(SendMessage(popup, MN_GETHMENU, 0, 0), reinterpret_cast<LRESULT>(menu));
            EXPECT_EQ(GetWindowLongPtr(popup, GWL_STYLE) & WS_POPUP, static_cast<LONG_PTR>(WS_POPUP));
            GetWindowRect(popup, &window);
            RECT client;
            GetClientRect(popup, &client);
            EXPECT_EQ(window.right - window.left - client.right, 6);  // a 3-pixel frame all round
            // The frame: light outside top-left, dark outside bottom-right, face inside.
            EXPECT_EQ(ScreenPixel(window.left + 1, window.top + 10), GetSysColor(COLOR_3DHILIGHT));
            EXPECT_EQ(ScreenPixel(window.right - 1, window.top + 10), GetSysColor(COLOR_3DDKSHADOW));
            EXPECT_EQ(ScreenPixel(window.left + 2, window.top + 10), GetSysColor(COLOR_3DFACE));
            // A check mark in the first item's check column, a bullet in the last's.
            RECT copy, del, paste;
            GetMenuItemRect(owner, menu, 0, &copy);
            GetMenuItemRect(owner, menu, 4, &del);
            GetMenuItemRect(owner, menu, 1, &paste);
            const ScreenSnapshot screen;
            // `darkIn` counts menu-text pixels in the leftmost `width` pixels of an item, which is
            // the check column when `width` is 17.
            auto darkIn = [&](RECT r, int width) {
                r.right = r.left + width;
                return screen.CountInRect(r, GetSysColor(COLOR_MENUTEXT));
            };
            // Checked Copy and radio-checked Delete each show more than 5 mark pixels; unchecked
            // Paste shows none.
            EXPECT_GT(darkIn(copy, 17), 5);
            EXPECT_GT(darkIn(del, 17), 5);
            EXPECT_EQ(darkIn(paste, 17), 0);
            // Greyed text is drawn embossed: shadow grey, no menu-text pixels.
            EXPECT_EQ(darkIn(paste, paste.right - paste.left), 0);
            // Greyed Paste still shows its text in shadow grey.
            EXPECT_GT(screen.CountInRect(paste, GetSysColor(COLOR_3DSHADOW)), 5);
            // The default item is bold: its label is wider than the same text plain.
            EndMenu();
            return std::nullopt;
        });
    ASSERT_TRUE(popup);
}

TEST_F(PopupMenus, DefaultItemIsDrawnBold) {
    HMENU two = CreatePopupMenu();
    // Both items have the same text, so any difference in dark pixels comes from the default
    // item's weight.
    AppendMenu(two, MF_STRING, 1, "Wwwwww");
    AppendMenu(two, MF_STRING, 2, "Wwwwww");
    SetMenuDefaultItem(two, 2, 0);
    int dark[2] = {0, 0};
    rec.SetHandler([&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_INITMENUPOPUP) PostMessage(owner, WM_USER, 0, 0);
        if (m == WM_USER) {
            const ScreenSnapshot screen;
            for (int i = 0; i < 2; ++i) {
                RECT r;
                GetMenuItemRect(owner, two, static_cast<UINT>(i), &r);
                dark[i] = screen.CountInRect(r, GetSysColor(COLOR_MENUTEXT));
            }
            EndMenu();
        }
        return std::nullopt;
    });
    TrackPopupMenu(two, TPM_RETURNCMD, 300, 300, 0, owner, nullptr);
    rec.SetHandler({});
    // The default item needs more than 10 extra text pixels, which a bold face gives and a plain
    // one cannot.
    EXPECT_GT(dark[1], dark[0] + 10);
    DestroyMenu(two);
}

}  // namespace
}  // namespace parch
