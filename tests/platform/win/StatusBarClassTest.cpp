// No peer program exists for the common controls here: the message sequences and answers
// pinned below are taken from Windows' public documentation of the status bar (SB_ messages,
// SBT_ types, NM_ notifications with NMMOUSE, WM_DRAWITEM for owner-drawn parts), recorded
// through the test parent.

#include <gtest/gtest.h>

#include "platform/display/PngFile.h"
#include "tests/platform/win/BarsTestSupport.h"

namespace parch {
namespace {

using test::Lines;

class StatusBar : public test::BarsTest {
protected:
    HWND MakeBar(DWORD style = 0, int id = 7) {
        HWND bar = Make(STATUSCLASSNAME, "", style, {0, 0, 50, 10}, id);
        display.PumpMessages();
        return bar;
    }
    void SetParts(HWND bar, std::vector<int> rights) {
        EXPECT_TRUE(SendMessage(bar, SB_SETPARTS, rights.size(), reinterpret_cast<LPARAM>(rights.data())));
    }
    RECT PartRect(HWND bar, int part) {
        RECT r{};
        EXPECT_TRUE(SendMessage(bar, SB_GETRECT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    RECT InParent(HWND h) {
        RECT r = test::WindowRect(h);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

TEST_F(StatusBar, PartsEndAtTheirRightEdgesAndMinusOneReachesTheBarsEdge) {
    HWND bar = MakeBar();
    // A new bar already has one part, so the count asked for with a null array is 1.
    EXPECT_EQ(SendMessage(bar, SB_GETPARTS, 0, 0), 1);  // one part from the start
    SetParts(bar, {120, 250, -1});
    int rights[4] = {0, 0, 0, 0};
    // Asking for up to 4 edges returns the 3 parts actually present and fills only that many
    // entries.
    EXPECT_EQ(SendMessage(bar, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(rights)), 3);
    EXPECT_EQ(rights[0], 120);
    EXPECT_EQ(rights[1], 250);
    EXPECT_EQ(rights[2], -1);
    EXPECT_EQ(rights[3], 0);  // beyond the parts: untouched
    EXPECT_EQ(SendMessage(bar, SB_GETPARTS, 0, 0), 3);

    // The entries start at -1 so each is seen to be written. In the documented order they are the
    // horizontal border, the vertical border and the gap between parts, which the rectangle checks
    // below use.
    int borders[3] = {-1, -1, -1};
    EXPECT_TRUE(SendMessage(bar, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders)));
    RECT client;
    GetClientRect(bar, &client);
    const RECT first = PartRect(bar, 0);
    const RECT second = PartRect(bar, 1);
    const RECT last = PartRect(bar, 2);
    EXPECT_EQ(first.left, borders[0]);
    EXPECT_EQ(first.right, 120);
    // The second part starts one gap after the first part's edge, at 120 + borders[2], not at 120
    // itself.
    EXPECT_EQ(second.left, 120 + borders[2]);
    EXPECT_EQ(second.right, 250);
    EXPECT_EQ(last.left, 250 + borders[2]);
    // The -1 edge makes the last part end at the client's right edge, whatever the bar's width.
    EXPECT_EQ(last.right, client.right);
    EXPECT_EQ(first.top, borders[1]);
    EXPECT_EQ(first.bottom, client.bottom - borders[1]);
    RECT none{};
    // Index 3 is past the three parts, so the rectangle request fails.
    EXPECT_FALSE(SendMessage(bar, SB_GETRECT, 3, reinterpret_cast<LPARAM>(&none)));
    EXPECT_FALSE(SendMessage(bar, SB_SETPARTS, 0, 0));  // no parts is refused, the old ones stay
    EXPECT_EQ(SendMessage(bar, SB_GETPARTS, 0, 0), 3);
}

// The get messages pack the text length into the low word of the answer and the SBT_ drawing type
// into the high word. Both come back as they were set, per part.
TEST_F(StatusBar, TextsInBothFormsAnswerLengthAndType) {
    HWND bar = MakeBar();
    SetParts(bar, {100, 200, -1});
    // The part index sits in the low bits of wParam with the drawing type OR'd on. Index 3 is
    // refused further down because only parts 0 to 2 exist.
    EXPECT_TRUE(SendMessage(bar, SB_SETTEXTA, 0 | SBT_POPOUT, reinterpret_cast<LPARAM>("Ready")));
    // This is five UTF-16 units, two of them outside ASCII and two bytes each in UTF-8. That gives
    // the 7 in the A form against the 5 in the W form checked below.
    const char16_t wide[] = u"Gr\u00F6\u00DFe";
    EXPECT_TRUE(SendMessage(bar, SB_SETTEXTW, 1 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(wide)));
    EXPECT_FALSE(SendMessage(bar, SB_SETTEXTA, 3, reinterpret_cast<LPARAM>("no such part")));

    // The 5 is the length of "Ready" and SBT_POPOUT is the type it was set with.
    EXPECT_EQ(SendMessage(bar, SB_GETTEXTLENGTHA, 0, 0), MAKELONG(5, SBT_POPOUT));
    char text[32] = {};
    EXPECT_EQ(SendMessage(bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text)), MAKELONG(5, SBT_POPOUT));
    EXPECT_STREQ(text, "Ready");
    // UTF-8 bytes in the A form, UTF-16 units in the W form.
    EXPECT_EQ(SendMessage(bar, SB_GETTEXTLENGTHA, 1, 0), MAKELONG(7, SBT_NOBORDERS));
    EXPECT_EQ(SendMessage(bar, SB_GETTEXTLENGTHW, 1, 0), MAKELONG(5, SBT_NOBORDERS));
    char16_t back[16] = {};
    EXPECT_EQ(SendMessage(bar, SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(back)), MAKELONG(5, SBT_NOBORDERS));
    EXPECT_EQ(std::u16string(back), std::u16string(wide));
    // Part 2 never got text, so its length and type are both zero.
    EXPECT_EQ(SendMessage(bar, SB_GETTEXTLENGTHA, 2, 0), 0);
    // WM_SETTEXT is the first part's text.
    SetWindowText(bar, "Done");
    // SetWindowText carries no drawing type, so the high word falls back to 0.
    EXPECT_EQ(SendMessage(bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text)), MAKELONG(4, 0));
    EXPECT_STREQ(text, "Done");
}

// With SBT_OWNERDRAW the lParam is an opaque value, not a string. The bar keeps 1234 and hands it
// to the parent as itemData when the part is painted.
TEST_F(StatusBar, OwnerDrawnPartIsDrawnByTheParentWithItsValue) {
    HWND bar = MakeBar();
    SetParts(bar, {100, 200, -1});
    EXPECT_TRUE(SendMessage(bar, SB_SETTEXTA, 1 | SBT_OWNERDRAW, 1234));
    EXPECT_EQ(SendMessage(bar, SB_GETTEXTA, 1, 0), 1234);  // the value, not a length
    // The list is cleared so that only the forced repaint's draw items count. A single entry shows
    // the two text parts are drawn by the bar itself.
    drawn.clear();
    // RDW_UPDATENOW paints before returning, so WM_DRAWITEM has reached the parent by the next
    // line.
    RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_EQ(drawn.size(), 1u);
    const DRAWITEMSTRUCT& item = drawn[0];
    // The test expects a zero CtlType here; itemID is the part index and CtlID the 7 given by
    // MakeBar.
    EXPECT_EQ(item.CtlType, 0u);
    EXPECT_EQ(item.CtlID, 7u);
    EXPECT_EQ(item.itemID, 1u);
    EXPECT_EQ(item.itemData, 1234u);
    EXPECT_EQ(item.hwndItem, bar);
    EXPECT_EQ(item.itemAction, ODA_DRAWENTIRE);
    const RECT part = PartRect(bar, 1);
    // Inside the part's sunken edge.
    EXPECT_EQ(item.rcItem.left, part.left + 1);
    EXPECT_EQ(item.rcItem.right, part.right - 1);
}

// SB_SIMPLEID addresses the simple part's own text. That text is kept apart from the texts of the
// parts, which is why "part zero" comes back after simple mode ends.
TEST_F(StatusBar, SimpleModeShowsOnePartOverTheWholeBar) {
    HWND bar = MakeBar();
    SetParts(bar, {100, 200, -1});
    SendMessage(bar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("part zero"));
    SendMessage(bar, SB_SIMPLE, 1, 0);
    EXPECT_EQ(SendMessage(bar, SB_ISSIMPLE, 0, 0), 1);
    EXPECT_TRUE(SendMessage(bar, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>("Loading...")));
    char text[32] = {};
    SendMessage(bar, SB_GETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Loading...");
    RECT client;
    GetClientRect(bar, &client);
    // In simple mode, part 0's rectangle covers the whole client width.
    EXPECT_EQ(PartRect(bar, 0).right, client.right);
    UINT_PTR item = 0;
    // The NM_CLICK lParam is an NMMOUSE whose dwItemSpec names the part hit. Other codes are
    // ignored, and nullopt gives no answer of its own.
    notify = [&](const NMHDR* h) -> std::optional<LRESULT> {
        if (h->code == NM_CLICK) item = reinterpret_cast<const NMMOUSE*>(h)->dwItemSpec;
        return std::nullopt;
    };
    // x 50 lies inside the first of the hidden parts, yet the click reports SB_SIMPLEID.
    ClickAt(bar, 50, client.bottom / 2);
    EXPECT_EQ(item, SB_SIMPLEID);
    // Leaving simple mode brings the parts and their texts back.
    SendMessage(bar, SB_SIMPLE, 0, 0);
    EXPECT_EQ(SendMessage(bar, SB_ISSIMPLE, 0, 0), 0);
    SendMessage(bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "part zero");
    // The edges set earlier come back, so part 0 ends at 100 again.
    EXPECT_EQ(PartRect(bar, 0).right, 100);
}

// Each notification is recorded as code, part, x in client coordinates and sender ID. This checks
// the order and the content together.
TEST_F(StatusBar, MouseNotificationsCarryThePartHit) {
    HWND bar = MakeBar();
    SetParts(bar, {100, 200, -1});
    Lines heard;
    notify = [&](const NMHDR* h) -> std::optional<LRESULT> {
        const auto* mouse = reinterpret_cast<const NMMOUSE*>(h);
        heard.push_back(std::to_string(static_cast<int>(h->code)) + " part " + std::to_string(mouse->dwItemSpec) +
                        " at " + std::to_string(mouse->pt.x) + " from " + std::to_string(h->idFrom));
        return std::nullopt;
    };
    // 150 lies between 100 and 200, so it hits part 1. 20 is in part 0, and 300 is past 200 in the
    // -1 part, so it hits part 2.
    ClickAt(bar, 150, 5);
    ClickAt(bar, 20, 5);
    const POINT right = ScreenPointOf(bar, 300, 5);
    display.Click(right.x, right.y, HeadlessDisplay::Button::Right);
    display.PumpMessages();
    // Moving virtual time a second on keeps the earlier clicks from pairing with the double click
    // that follows.
    display.AdvanceTime(1000);
    const POINT twice = ScreenPointOf(bar, 30, 5);
    // The double click is expected as NM_CLICK, NM_DBLCLK and NM_CLICK, all in part 0 at x 30.
    display.DoubleClick(twice.x, twice.y);
    display.PumpMessages();
    // These are cast to int the same way as in the handler, so the expected text matches what was
    // recorded.
    const std::string click = std::to_string(static_cast<int>(NM_CLICK));
    const std::string rclick = std::to_string(static_cast<int>(NM_RCLICK));
    const std::string dblclk = std::to_string(static_cast<int>(NM_DBLCLK));
    EXPECT_EQ(heard,
              (Lines{click + " part 1 at 150 from 7", click + " part 0 at 20 from 7", rclick + " part 2 at 300 from 7",
                     click + " part 0 at 30 from 7", dblclk + " part 0 at 30 from 7", click + " part 0 at 30 from 7"}));
}

// The default bar aligns to the parent's bottom and CCS_TOP to its top. CCS_NORESIZE with
// CCS_NOPARENTALIGN keeps the rectangle given at creation.
TEST_F(StatusBar, FollowsTheParentsSizeAlongTheChosenEdge) {
    HWND bottom = MakeBar(0, 1);
    HWND top = MakeBar(CCS_TOP, 2);
    HWND fixed = Make(STATUSCLASSNAME, "", CCS_NORESIZE | CCS_NOPARENTALIGN, {10, 100, 210, 140}, 3);
    RECT client;
    GetClientRect(parent, &client);
    const RECT b = InParent(bottom);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.right, client.right);
    EXPECT_EQ(b.bottom, client.bottom);
    const int height = b.bottom - b.top;
    // The bar takes its own height, not the 10 asked for at creation.
    EXPECT_GT(height, 15);
    EXPECT_EQ(InParent(top).top, 0);

    // The parent grows to 500x260. The bottom bar must still touch the new bottom and right edges
    // with an unchanged height, while the fixed bar stays where it was made.
    SetWindowPos(parent, nullptr, 0, 0, 500, 260, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(parent, &client);
    for (HWND bar : {bottom, top, fixed}) SendMessage(bar, WM_SIZE, 0, 0);  // the parent passes its WM_SIZE on
    EXPECT_EQ(InParent(bottom).bottom, client.bottom);
    EXPECT_EQ(InParent(bottom).right, client.right);
    EXPECT_EQ(InParent(bottom).bottom - InParent(bottom).top, height);
    EXPECT_EQ(InParent(top).right, client.right);
    EXPECT_EQ(InParent(fixed).left, 10);
    EXPECT_EQ(InParent(fixed).bottom, 140);

    // A taller minimum makes a taller bar.
    SendMessage(bottom, SB_SETMINHEIGHT, 40, 0);
    // The new minimum is applied at the next layout, which this WM_SIZE starts.
    SendMessage(bottom, WM_SIZE, 0, 0);
    EXPECT_GE(InParent(bottom).bottom - InParent(bottom).top, 40);
}

// SBARS_SIZEGRIP makes the bottom-right corner answer HTBOTTOMRIGHT, so dragging there sizes the
// top-level parent. A bar without a grip, and the middle of the gripped bar, both answer HTCLIENT.
TEST_F(StatusBar, TheGripSizesTheTopLevelWindowByItsCorner) {
    HWND bar = MakeBar(SBARS_SIZEGRIP);
    HWND plain = MakeBar(CCS_TOP, 2);
    RECT client;
    GetClientRect(bar, &client);
    const POINT corner = ScreenPointOf(bar, client.right - 3, client.bottom - 3);
    EXPECT_EQ(SendMessage(bar, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
    // This uses the same x, with y taken inside the top bar: without a grip even the corner is
    // plain client area.
    EXPECT_EQ(SendMessage(plain, WM_NCHITTEST, 0, MAKELPARAM(corner.x, ScreenPointOf(plain, 0, 3).y)), HTCLIENT);
    const POINT middle = ScreenPointOf(bar, 50, 5);
    EXPECT_EQ(SendMessage(bar, WM_NCHITTEST, 0, MAKELPARAM(middle.x, middle.y)), HTCLIENT);

    const RECT before = test::WindowRect(parent);
    // The press below starts the sizing. While it runs, the hook moves the mouse 40 right and 30
    // down and releases the button.
    duringSizeMove = [&] {
        display.MoveMouse(corner.x + 40, corner.y + 30);
        display.MouseUp();
    };
    display.MoveMouse(corner.x, corner.y);
    display.MouseDown();
    display.PumpMessages();
    duringSizeMove = nullptr;
    const RECT after = test::WindowRect(parent);
    // Only the bottom-right corner follows the drag: left and top stay, while right and bottom
    // grow by 40 and 30.
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right + 40);
    EXPECT_EQ(after.bottom, before.bottom + 30);
}

// A three-part bar with a grip and a child window is painted and saved as a PNG. Pixels are then
// checked for the edges, the text, the child and the grip.
TEST_F(StatusBar, ThreePanelsWithGripAndAChildInsideArePainted) {
    HWND bar = MakeBar(SBARS_SIZEGRIP | WS_CLIPCHILDREN);
    SetParts(bar, {120, 260, -1});
    SendMessage(bar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("Ready"));
    // A leading tab centres "Page 3". In "right\t\tend", the text after the second tab is
    // right-aligned, which the last check relies on.
    SendMessage(bar, SB_SETTEXTA, 1 | SBT_POPOUT, reinterpret_cast<LPARAM>("\tPage 3"));
    SendMessage(bar, SB_SETTEXTA, 2 | SBT_NOBORDERS, reinterpret_cast<LPARAM>("right\t\tend"));
    const RECT inside = PartRect(bar, 1);
    // The child is 10x6 and sits 4,2 inside part 1. WS_CLIPCHILDREN on the bar keeps the bar's
    // painting from covering it.
    HWND child = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, inside.left + 4, inside.top + 2,
                                10, 6, bar, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    display.PumpMessages();
    EXPECT_TRUE(SaveWindowPng(parent, ::testing::TempDir() + "statusbar.png"));

    // The shot is taken after the pump above, so all painting is done.
    const test::ScreenShot shot;
    const RECT first = PartRect(bar, 0);
    const RECT last = PartRect(bar, 2);
    RECT client;
    GetClientRect(bar, &client);
    // Sunken: shadow on the top-left, light on the bottom-right; raised the other way round.
    EXPECT_EQ(shot.ClientPixel(bar, first.left, first.top + 3), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(shot.ClientPixel(bar, first.right - 1, first.top + 3), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(shot.ClientPixel(bar, inside.left, inside.top + 3), GetSysColor(COLOR_3DHILIGHT));
    // No border for the last part.
    EXPECT_EQ(shot.ClientPixel(bar, last.left, last.top + 3), GetSysColor(COLOR_3DFACE));
    // Text in the parts: dark pixels at the first part's left and in the middle of the second.
    auto darkIn = [&](RECT r) {
        int dark = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) dark += GetGValue(shot.ClientPixel(bar, x, y)) < 128;
        return dark;
    };
    EXPECT_GT(darkIn({first.left + 2, first.top + 2, first.left + 40, first.bottom - 2}), 10);
    // This band reaches 25 pixels either side of part 1's middle, where the centred text lies.
    EXPECT_GT(darkIn({(inside.left + inside.right) / 2 - 25, inside.top + 2, (inside.left + inside.right) / 2 + 25,
                      inside.bottom - 2}),
              10);
    // The child sits over the part; the grip's lines in the corner.
    EXPECT_EQ(shot.ClientPixel(child, 2, 2), GetSysColor(COLOR_WINDOWFRAME));
    // This counts shadow-coloured pixels in the bar's bottom-right 12x12 corner, where the grip's
    // lines are drawn.
    int gripShadow = 0;
    for (int y = client.bottom - 12; y < client.bottom; ++y)
        for (int x = client.right - 12; x < client.right; ++x)
            gripShadow += shot.ClientPixel(bar, x, y) == GetSysColor(COLOR_3DSHADOW);
    EXPECT_GT(gripShadow, 5);
    // The last part's text keeps clear of the grip: "end" stands left of it.
    const RECT grip{client.right - client.bottom, 0, client.right, client.bottom};
    EXPECT_GT(darkIn({grip.left - 25, last.top + 2, grip.left, last.bottom - 2}), 5);
}

}  // namespace
}  // namespace parch
