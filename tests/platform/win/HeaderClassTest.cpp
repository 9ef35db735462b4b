// The "SysHeader32" class. No other implementation of the control runs here to compare with:
// the expected HDN_ sequences (divider tracking with and without full dragging, item clicks,
// drag and drop of items) and the answers the parent may give are written from the control's
// public documentation and recorded with the message recorder's parent.

#include <climits>

#include <gtest/gtest.h>

#include "tests/platform/win/ListViewTestSupport.h"

namespace parch::headertest {
namespace {

using test::Lines;

// Turns a recorded notification into one log line: its name, the item index, then " w" and the
// width or " o" and the order when the item structure's mask carries HDI_WIDTH or HDI_ORDER. A
// track of item 0 to 120 pixels reads "HDN_TRACK 0 w120"; a notification with no item structure,
// such as a click, gives only "HDN_ITEMCLICK 1".
std::string Describe(NMHDR* hdr) {
    auto* nm = reinterpret_cast<NMHEADER*>(hdr);
    std::string line = test::NotifyName(hdr->code) + " " + std::to_string(nm->iItem);
    if (nm->pitem && (nm->pitem->mask & HDI_WIDTH)) line += " w" + std::to_string(nm->pitem->cxy);
    if (nm->pitem && (nm->pitem->mask & HDI_ORDER)) line += " o" + std::to_string(nm->pitem->iOrder);
    return line;
}

// Each test builds its header with Make on the fixture's parent and drives it through display or
// direct messages. It then compares what Pump returns with the expected Lines; answers maps a
// notification code to what the parent returns for it.
class Header : public test::ListViewNotifyTest {
protected:
    void SetUp() override {
        ListViewNotifyTest::SetUp();
        // Custom-draw notifications come with every paint, so they are kept quiet; the expected
        // sequences below list only HDN_ codes.
        describe = Describe;
        quiet = {NM_CUSTOMDRAW};
    }
    // Creates the header at (10, 10), 360 by 24, and appends one item per width, with text "Column
    // i" and lParam 100 + i. With the default widths the dividers fall at x = 100, 180 and 240,
    // which the tests' points rely on. Pumping and then clearing the log keeps the insertions and
    // the first paint out of every expectation.
    HWND Make(DWORD style, std::initializer_list<int> widths = {100, 80, 60}) {
        HWND h = CreateWindowEx(0, "SysHeader32", "", WS_CHILD | WS_VISIBLE | style, 10, 10, 360, 24, parent,
                                reinterpret_cast<HMENU>(3), nullptr, nullptr);
        int i = 0;
        for (int w : widths) {
            std::string text = "Column " + std::to_string(i);
            HDITEM item;
            item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
            item.pszText = text.data();
            item.cxy = w;
            item.fmt = HDF_STRING;
            item.lParam = 100 + i;
            SendMessage(h, HDM_INSERTITEM, static_cast<WPARAM>(i++), reinterpret_cast<LPARAM>(&item));
        }
        display.PumpMessages();
        log.clear();
        return h;
    }
    static int Width(HWND h, int index) {
        HDITEM item;
        item.mask = HDI_WIDTH;
        SendMessage(h, HDM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return item.cxy;
    }
    // Entry k of the result is the index of the item shown in position k, so {1, 2, 0} means item
    // 0 is shown last.
    static std::vector<int> Order(HWND h) {
        std::vector<int> order(static_cast<std::size_t>(SendMessage(h, HDM_GETITEMCOUNT, 0, 0)));
        SendMessage(h, HDM_GETORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
        return order;
    }
};

TEST_F(Header, ItemsKeepTheirFieldsAndTheirDisplayOrder) {
    HWND h = Make(HDS_BUTTONS);
    EXPECT_EQ(SendMessage(h, HDM_GETITEMCOUNT, 0, 0), 3);
    HDITEM item;
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_ORDER;
    item.pszText = const_cast<char*>("first");
    item.cxy = 40;
    item.iOrder = 2;
    // Inserting at index 0 with iOrder 2 shifts the three old items to indexes 1 to 3 and shows
    // the new one third.
    EXPECT_EQ(SendMessage(h, HDM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)), 0);
    // Display order: Column 0 (index 1), Column 1 (index 2), the new item (index 0), Column 2
    // (index 3).
    EXPECT_EQ(Order(h), (std::vector<int>{1, 2, 0, 3}));
    EXPECT_EQ(SendMessage(h, HDM_ORDERTOINDEX, 2, 0), 0);
    RECT r;
    ASSERT_TRUE(SendMessage(h, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
    // The new item follows widths 100 and 80, so it spans 180 to 180 + 40 = 220.
    EXPECT_EQ(r.left, 180);
    EXPECT_EQ(r.right, 220);
    int bad[4] = {0, 0, 1, 2};
    // Index 0 appears twice and 3 is missing, so this is not a permutation of the four items and
    // is refused.
    EXPECT_FALSE(SendMessage(h, HDM_SETORDERARRAY, 4, reinterpret_cast<LPARAM>(bad)));
    EXPECT_TRUE(SendMessage(h, HDM_DELETEITEM, 0, 0));
    // Deleting item 0 renumbers the rest to 0, 1, 2, again in display order.
    EXPECT_EQ(Order(h), (std::vector<int>{0, 1, 2}));

    char buffer[64];
    HDITEM get;
    get.mask = HDI_TEXT | HDI_LPARAM | HDI_FORMAT;
    get.pszText = buffer;
    get.cchTextMax = sizeof buffer;
    ASSERT_TRUE(SendMessage(h, HDM_GETITEM, 1, reinterpret_cast<LPARAM>(&get)));
    EXPECT_STREQ(buffer, "Column 1");
    EXPECT_EQ(get.lParam, 101);
    // Index 7 is past the three items, so the call fails.
    EXPECT_FALSE(SendMessage(h, HDM_GETITEM, 7, reinterpret_cast<LPARAM>(&get)));

    // A 129-byte buffer never ends in half a character.
    std::string title(127, 'x');
    // 127 'x' plus a three-byte character make 130 bytes; the 129-byte buffer leaves 128 for text,
    // so the whole character is dropped and the copy ends after the 127 'x'.
    title += "\xE2\x82\xAC";
    HDITEM set;
    set.mask = HDI_TEXT;
    set.pszText = title.data();
    SendMessage(h, HDM_SETITEM, 0, reinterpret_cast<LPARAM>(&set));
    // HDM_SETITEM may log change notifications; clearing keeps them out of the log.
    log.clear();
    char small[129];
    get.mask = HDI_TEXT;
    get.pszText = small;
    get.cchTextMax = sizeof small;
    SendMessage(h, HDM_GETITEM, 0, reinterpret_cast<LPARAM>(&get));
    EXPECT_EQ(std::string(small), std::string(127, 'x'));

    RECT area{0, 0, 300, 200};
    WINDOWPOS pos;
    HDLAYOUT layout{&area, &pos};
    // HDM_LAYOUT puts the header's position in pos and takes its height off the top of area. The
    // header spans the full 300 pixels, and area.top moves from 0 to pos.cy.
    ASSERT_TRUE(SendMessage(h, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)));
    EXPECT_GT(pos.cy, 10);
    EXPECT_EQ(area.top, pos.cy);
    EXPECT_EQ(pos.cx, 300);
}

TEST_F(Header, HitTestsTellHeadersDividersAndOpenings) {
    // Item 1 has zero width, so items 0 and 1 both end at x = 100 and item 2 covers 100 to 160.
    HWND h = Make(HDS_BUTTONS, {100, 0, 60});
    struct Case {
        POINT pt;
        UINT flags;
        int item;
    };
    // Just left of x = 100 is item 0's divider, just right of it the opening of the zero-width
    // item 1. Past 160 there is no item, left of 0 is HHT_TOLEFT and y = 40 is below the 24-pixel
    // height, each with item -1.
    for (const Case& c :
         {Case{{50, 10}, HHT_ONHEADER, 0}, Case{{98, 10}, HHT_ONDIVIDER, 0}, Case{{101, 10}, HHT_ONDIVOPEN, 1},
          Case{{130, 10}, HHT_ONHEADER, 2}, Case{{300, 10}, HHT_NOWHERE, -1}, Case{{-5, 10}, HHT_TOLEFT, -1},
          Case{{50, 40}, HHT_BELOW, -1}}) {
        HDHITTESTINFO info;
        info.pt = c.pt;
        EXPECT_EQ(SendMessage(h, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), c.item) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(info.flags, c.flags) << c.pt.x << "," << c.pt.y;
    }
}

TEST_F(Header, DraggingADividerTracksWithTheParentsConsent) {
    struct Case {
        DWORD style;
        Lines expected;
        int width;
    };
    // Mouse moves queued together arrive as one, so each case sees one move.
    for (const Case& c : {
             // Without full drag only the tracking line moves: HDN_TRACK reports 120, and the
             // width, with its change notifications, is committed after HDN_ENDTRACK. With
             // HDS_FULLDRAG the item is resized during the drag, so the change comes before
             // HDN_ENDTRACK and no HDN_TRACK is sent.
             Case{0,
                  {"HDN_BEGINTRACK 0 w100", "HDN_TRACK 0 w120", "HDN_ENDTRACK 0 w120", "HDN_ITEMCHANGING 0 w120",
                   "HDN_ITEMCHANGED 0 w120"},
                  120},
             Case{HDS_FULLDRAG,
                  {"HDN_BEGINTRACK 0 w100", "HDN_ITEMCHANGING 0 w120", "HDN_ITEMCHANGED 0 w120", "HDN_ENDTRACK 0 w120"},
                  120},
         }) {
        // The drag starts on item 0's divider at x = 100 and ends 20 pixels right, hence width
        // 120.
        HWND h = Make(HDS_BUTTONS | c.style);
        display.Drag(ScreenPointOf(h, POINT{100, 10}), ScreenPointOf(h, POINT{120, 10}), 2);
        EXPECT_EQ(Pump(), c.expected) << c.style;
        EXPECT_EQ(Width(h, 0), c.width);
        // Each case makes its own header and destroys it, so the next case starts from fresh
        // items.
        DestroyWindow(h);
    }
    HWND h = Make(HDS_BUTTONS);
    // A nonzero answer to HDN_BEGINTRACK refuses the track: nothing follows it and the width stays
    // 100.
    answers[HDN_BEGINTRACK] = [](NMHDR*) { return LRESULT{1}; };
    display.Drag(ScreenPointOf(h, POINT{100, 10}), ScreenPointOf(h, POINT{130, 10}), 2);
    EXPECT_EQ(Pump(), (Lines{"HDN_BEGINTRACK 0 w100"}));
    EXPECT_EQ(Width(h, 0), 100);
    // The entry is overwritten, not erased, so tracking is now allowed; a nonzero HDN_ITEMCHANGING
    // answer then refuses the 30-pixel widening at the end of the drag.
    answers[HDN_BEGINTRACK] = [](NMHDR*) { return LRESULT{0}; };
    answers[HDN_ITEMCHANGING] = [](NMHDR*) { return LRESULT{1}; };
    display.Drag(ScreenPointOf(h, POINT{100, 10}), ScreenPointOf(h, POINT{130, 10}), 2);
    Pump();
    EXPECT_EQ(Width(h, 0), 100) << "the change was vetoed";
}

// The parent may delete the items or destroy the header while it is told of a change or asked
// how to draw: the header then stops, with no item or memory of the old state touched.
TEST_F(Header, TheParentMayEmptyOrDestroyItFromInsideItsNotifications) {
    enum class Then { Empty, Destroy };
    struct Case {
        const char* what;
        UINT code;
        DWORD style;
        Then then;
    };
    const Case cases[] = {
        {"set while changing", HDN_ITEMCHANGING, 0, Then::Empty},
        {"set while changing", HDN_ITEMCHANGING, 0, Then::Destroy},
        {"tracked", HDN_BEGINTRACK, 0, Then::Empty},
        {"tracked with full drag", HDN_BEGINTRACK, HDS_FULLDRAG, Then::Empty},
        {"tracked with full drag", HDN_ITEMCHANGING, HDS_FULLDRAG, Then::Destroy},
        {"painted", NM_CUSTOMDRAW, 0, Then::Empty},
        {"painted", NM_CUSTOMDRAW, 0, Then::Destroy},
    };
    for (const Case& c : cases) {
        HWND h = Make(HDS_BUTTONS | c.style);
        // c refers into cases, which outlives the loop, and h is captured by value for this case
        // only.
        answers[c.code] = [&c, h](NMHDR* hdr) -> LRESULT {
            // At prepaint the answer asks for item-stage notifications, so the emptying or
            // destroying happens while an item is being drawn, not before painting starts.
            if (c.code == NM_CUSTOMDRAW && reinterpret_cast<NMCUSTOMDRAW*>(hdr)->dwDrawStage == CDDS_PREPAINT)
                return CDRF_NOTIFYITEMDRAW;
            if (c.then == Then::Destroy)
                DestroyWindow(h);
            else
                while (SendMessage(h, HDM_DELETEITEM, 0, 0)) {}
            return 0;
        };
        // Each notification is raised its own way: a forced synchronous paint, a press on the
        // divider at x = 100 with a move and release sent straight to the header, or HDM_SETITEM
        // on item 1. The full-drag HDN_ITEMCHANGING case also takes the mouse path, since with
        // full drag the change comes during the move.
        if (c.code == NM_CUSTOMDRAW) {
            InvalidateRect(h, nullptr, 1);
            UpdateWindow(h);
        } else if (c.code == HDN_BEGINTRACK || c.style == HDS_FULLDRAG) {
            SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 10));
            SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(130, 10));
            SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(140, 10));
        } else {
            HDITEM item;
            item.mask = HDI_WIDTH;
            item.cxy = 55;
            // The parent empties or destroys the header inside HDN_ITEMCHANGING, so the set is
            // expected to report failure.
            EXPECT_EQ(SendMessage(h, HDM_SETITEM, 1, reinterpret_cast<LPARAM>(&item)), 0) << c.what;
        }
        Pump();
        // The answer captured this case's h, so it is erased before the next case makes a new
        // header.
        answers.erase(c.code);
        if (c.then == Then::Destroy) {
            EXPECT_FALSE(IsWindow(h)) << c.what;
        } else {
            // An emptied header still exists and is destroyed here.
            EXPECT_EQ(SendMessage(h, HDM_GETITEMCOUNT, 0, 0), 0) << c.what;
            DestroyWindow(h);
        }
    }
}

// HDM_LAYOUT takes any rectangle: the header's width and the area left saturate.
TEST_F(Header, LayoutOfAnExtremeAreaSaturates) {
    HWND h = Make(0);
    struct Case {
        RECT area;
        int width;
        bool topAtLimit;
    };
    // The second area is INT_MAX - INT_MIN wide, which does not fit an int, so the width stops at
    // INT_MAX. Its top, INT_MAX - 1, plus a positive height would overflow too, so it stops at
    // INT_MAX. The first area checks the plain case: top 0 moves to pos.cy.
    const Case cases[] = {{{0, 0, 300, 200}, 300, false}, {{INT_MIN, INT_MAX - 1, INT_MAX, INT_MAX}, INT_MAX, true}};
    for (const Case& c : cases) {
        RECT area = c.area;
        WINDOWPOS pos;
        HDLAYOUT layout;
        layout.prc = &area;
        layout.pwpos = &pos;
        ASSERT_EQ(SendMessage(h, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)), 1);
        EXPECT_EQ(pos.cx, c.width);
        EXPECT_GT(pos.cy, 0);
        EXPECT_EQ(area.top, c.topAtLimit ? INT_MAX : c.area.top + pos.cy);
    }
}

TEST_F(Header, ClicksAndDoubleClicksTellTheParent) {
    HWND h = Make(HDS_BUTTONS);
    // x = 140 lies in item 1 (100 to 180).
    POINT p = ScreenPointOf(h, POINT{140, 10});
    display.Click(p.x, p.y);
    EXPECT_EQ(Pump(), (Lines{"HDN_ITEMCLICK 1"}));
    // A second of time apart keeps the next click from pairing with this one into a double click.
    display.AdvanceTime(1000);
    // x = 180 is item 1's right divider.
    POINT divider = ScreenPointOf(h, POINT{180, 10});
    display.DoubleClick(divider.x, divider.y);
    Lines lines = Pump();
    // Only the last line is checked: whatever its first click logs, the double click ends with
    // HDN_DIVIDERDBLCLICK for item 1.
    EXPECT_EQ(lines.back(), "HDN_DIVIDERDBLCLICK 1");
}

TEST_F(Header, ItemsAreDraggedIntoANewOrder) {
    HWND h = Make(HDS_BUTTONS | HDS_DRAGDROP);
    // From x = 30 in item 0 to x = 230 in item 2's span (180 to 240), so item 0 moves to position
    // 2.
    display.Drag(ScreenPointOf(h, POINT{30, 10}), ScreenPointOf(h, POINT{230, 10}), 4);
    EXPECT_EQ(Pump(), (Lines{"HDN_BEGINDRAG 0 o0", "HDN_ENDDRAG 0 o2"}));
    EXPECT_EQ(Order(h), (std::vector<int>{1, 2, 0}));
    // A nonzero HDN_ENDDRAG answer refuses the drop. This drag starts at x = 30, which now shows
    // item 1, and the order stays {1, 2, 0}.
    answers[HDN_ENDDRAG] = [](NMHDR*) { return LRESULT{1}; };
    display.Drag(ScreenPointOf(h, POINT{30, 10}), ScreenPointOf(h, POINT{230, 10}), 4);
    Pump();
    EXPECT_EQ(Order(h), (std::vector<int>{1, 2, 0})) << "vetoed";
    // Without HDS_DRAGDROP a drag is just a press.
    DestroyWindow(h);
    HWND plain = Make(HDS_BUTTONS);
    display.Drag(ScreenPointOf(plain, POINT{30, 10}), ScreenPointOf(plain, POINT{230, 10}), 4);
    // Press and release fall on different items, and nothing is logged, not even a click.
    EXPECT_EQ(Pump(), Lines{});
    EXPECT_EQ(Order(plain), (std::vector<int>{0, 1, 2}));
}

TEST_F(Header, OwnerDrawnItemsAndSortArrowsArePainted) {
    HWND h = Make(HDS_BUTTONS);
    HDITEM item;
    item.mask = HDI_FORMAT;
    item.fmt = HDF_OWNERDRAW;
    // Item 2 becomes owner-drawn: its painting goes to the parent and is recorded in drawn.
    SendMessage(h, HDM_SETITEM, 2, reinterpret_cast<LPARAM>(&item));
    // Counts pixels of the button-shadow colour in a 22-pixel band near the item's right edge.
    // UpdateWindow first finishes the repaint that HDM_SETITEM asked for.
    auto arrowPixels = [&](int index) {
        UpdateWindow(h);
        RECT r;
        SendMessage(h, HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        test::ScreenShot shot;
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.right - 24; x < r.right - 2; ++x)
                n += shot.ClientPixel(h, x, y) == GetSysColor(COLOR_BTNSHADOW);
        return n;
    };
    int before = arrowPixels(0);
    for (int format : {HDF_STRING | HDF_SORTUP, HDF_STRING | HDF_SORTDOWN}) {
        item.fmt = format;
        SendMessage(h, HDM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
        // Each sort flag must add more than 10 shadow pixels to the plain item's count.
        EXPECT_GT(arrowPixels(0), before + 10) << format;
    }
    ASSERT_FALSE(drawn.empty());
    // The last owner-draw call is for item 2. Its data is Make's lParam 100 + 2, and its rectangle
    // starts after widths 100 and 80.
    EXPECT_EQ(drawn.back().CtlType, ODT_HEADER);
    EXPECT_EQ(drawn.back().itemID, 2u);
    EXPECT_EQ(drawn.back().itemData, 102u);
    EXPECT_EQ(drawn.back().rcItem.left, 180);
}

}  // namespace
}  // namespace parch::headertest
