// The "ListBox" class. No other implementation of the control runs here to compare with, so
// the expected answers and notification sequences below are written from the control's
// public documentation: what each LB_ message answers, which user actions notify the parent
// (LBN_SETFOCUS/KILLFOCUS always, the others only with LBS_NOTIFY, none for LB_ messages),
// and how each selection style follows the mouse and the keyboard.

#include <algorithm>
#include <random>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/display/PngFile.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/SystemColors.h"
#include "platform/gdi/Utf8Text.h"
#include "platform/win/ListBoxItems.h"
#include "tests/platform/win/MessageRecorder.h"

namespace parch::listboxtest {
namespace {

using Lines = std::vector<std::string>;

// Reads from a screen DC that is released before returning, so each call stands alone.
COLORREF ScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return c;
}

// Joins the item texts with commas for a one-line comparison.
std::string Texts(const win::ListBoxItems& items) {
    std::string out;
    for (int i = 0; i < items.Count(); ++i) out += (i ? "," : "") + items.At(i).text;
    return out;
}

TEST(ListBoxItems, SortedInsertionFoldsAsciiCaseAndKeepsEqualsInArrivalOrder) {
    win::ListBoxItems items;
    // "Apple" and "apple" are equal once folded, so they stay in the order they arrived;
    // "\xC3\x84" is the two-byte UTF-8 form of one letter.
    for (const char* t : {"pear", "Apple", "apple", "Zebra", "banana", "_x", "\xC3\x84pfel"}) {
        win::ListItem item;
        item.text = t;
        items.InsertSorted(std::move(item));
    }
    // Ordinal bytes after folding A-Z: '_' (0x5F) sorts before letters, UTF-8 lead bytes after.
    EXPECT_EQ(Texts(items), "_x,Apple,apple,banana,pear,Zebra,\xC3\x84pfel");
}

TEST(ListBoxItems, SearchesWrapFromAfterTheStartAndIndexesFollowTheirItems) {
    win::ListBoxItems items;
    // Indexes: alpha 0, beta 1, alps 2, Al 3.
    for (const char* t : {"alpha", "beta", "alps", "Al"}) items.Insert(-1, win::ListItem{t});
    struct Case {
        const char* text;
        int start;
        bool exact;
        int expected;
    };
    // A search starts after start and wraps: "AL" from 0 skips beta and finds alps at 2; "al" from
    // 3 wraps to 0; exact "al" matches only Al at 3; "alp" from 2 passes Al and wraps to alpha.
    for (const Case& c :
         {Case{"al", -1, false, 0}, Case{"AL", 0, false, 2}, Case{"al", 3, false, 0}, Case{"al", -1, true, 3},
          Case{"alp", 2, false, 0}, Case{"gamma", -1, false, -1}, Case{"", 1, false, 2}, Case{"al", 99, false, 0}}) {
        EXPECT_EQ(items.FindText(c.text, c.start, c.exact), c.expected) << c.text << " from " << c.start;
    }

    items.Select(2);  // "alps"
    // Inserting before the selected item moves the selection from 2 to 3.
    items.Insert(0, win::ListItem{"new"});
    EXPECT_EQ(items.Current(), 3);
    items.Erase(1);
    EXPECT_EQ(items.Current(), 2);
    items.Erase(2);  // the selected item goes, and the selection with it
    EXPECT_EQ(items.Current(), -1);
    // With three items left, index 9 is past the end and the insert is refused.
    EXPECT_EQ(items.Insert(9, win::ListItem{"far"}), -1);
}

class ListBox : public test::RecorderTest {
protected:
    void SetUp() override {
        parent = rec.Create("parent", WS_OVERLAPPED | WS_VISIBLE, nullptr, {0, 0, 600, 500});
        // Records the notification code of every WM_COMMAND that carries a control handle, then
        // lets the test's answer hook reply before the default colour brush is offered.
        rec.SetHandler([this](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
            if (m == WM_COMMAND && lp) notes.push_back(NoteName(HIWORD(wp)));
            if (answer)
                if (auto a = answer(m, wp, lp)) return a;
            if (m == WM_CTLCOLORLISTBOX && listBrush) return reinterpret_cast<LRESULT>(listBrush);
            return std::nullopt;
        });
    }

    static std::string NoteName(WORD code) {
        static const char* const kNames[] = {"?", "SELCHANGE", "DBLCLK", "SELCANCEL", "SETFOCUS", "KILLFOCUS"};
        // Maps LBN codes 1–5 to names; any other code, such as a negative one seen as a WORD,
        // prints as its number.
        return code < 6 ? kNames[code] : std::to_string(code);
    }

    // A list at client (10, 10) of the parent, 200 x 160, with items "item 0", "item 1"...
    HWND MakeList(DWORD style, int count = 20, RECT r = {10, 10, 210, 170}) {
        // Control ID 7 is the value the owner-draw test later sees in CtlID.
        HWND list = CreateWindowEx(0, "listbox", "", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                   r.bottom - r.top, parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
        for (int i = 0; i < count; ++i) {
            std::string text = "item " + std::to_string(i);
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        // Pumps, then clears the notes so that messages from creation and from adding items never
        // count in a test.
        display.PumpMessages();
        notes.clear();
        return list;
    }

    int ItemHeight(HWND list) { return static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0)); }

    // The screen point in the middle of an item.
    POINT ItemPoint(HWND list, int index) {
        RECT r{};
        // LB_GETITEMRECT gives client coordinates, which are turned into screen coordinates for
        // the simulated mouse.
        SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        return p;
    }

    void ClickItem(HWND list, int index) {
        POINT p = ItemPoint(list, index);
        display.Click(p.x, p.y);
        display.PumpMessages();
    }

    std::vector<int> Selected(HWND list) {
        std::vector<int> out;
        int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i)
            if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) out.push_back(i);
        return out;
    }

    void Press(UINT key) {
        display.PressKey(key);
        display.PumpMessages();
    }

    HWND parent = nullptr;
    Lines notes;
    HBRUSH listBrush = nullptr;
    std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> answer;
};

TEST_F(ListBox, MessagesAnswerAsDocumentedAndNeverNotify) {
    // Starts empty and sorted, with LBS_NOTIFY on, so that the final check shows no LB_ message
    // notifies.
    HWND list = MakeList(LBS_SORT | LBS_NOTIFY | WS_VSCROLL, 0);
    auto send = [&](UINT m, WPARAM wp, auto lp) { return SendMessage(list, m, wp, (LPARAM)(lp)); };
    char buffer[64] = {};
    EXPECT_EQ(send(LB_ADDSTRING, 0, "pear"), 0);
    // "Apple" folds before "pear" and goes to 0; "Äpfel"'s lead byte 0xC3 sorts after all ASCII,
    // so it goes last at 2.
    EXPECT_EQ(send(LB_ADDSTRING, 0, "Apple"), 0);
    EXPECT_EQ(send(LB_ADDSTRING, 0, "\xC3\x84pfel"), 2);  // "Äpfel": two bytes for the first letter
    EXPECT_EQ(send(LB_INSERTSTRING, 1, "fig"), 1);        // inserting never sorts
    EXPECT_EQ(send(LB_INSERTSTRING, 9, "far"), LB_ERR);
    EXPECT_EQ(send(LB_GETCOUNT, 0, 0), 4);
    // After the insert the order is Apple, fig, pear, Äpfel, so index 3 is "Äpfel": 2 + 4 = 6
    // bytes.
    EXPECT_EQ(send(LB_GETTEXTLEN, 3, 0), 6);  // bytes of UTF-8, what LB_GETTEXT copies
    EXPECT_EQ(send(LB_GETTEXT, 3, buffer), 6);
    EXPECT_STREQ(buffer, "\xC3\x84pfel");
    EXPECT_EQ(send(LB_GETTEXT, 4, buffer), LB_ERR);
    EXPECT_EQ(send(LB_FINDSTRING, static_cast<WPARAM>(-1), "P"), 2);
    EXPECT_EQ(send(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "APPLE"), 0);
    EXPECT_EQ(send(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "App"), LB_ERR);
    EXPECT_EQ(send(LB_GETCURSEL, 0, 0), LB_ERR);
    // Selects the first prefix match, "fig" at 1, and answers its index.
    EXPECT_EQ(send(LB_SELECTSTRING, static_cast<WPARAM>(-1), "fi"), 1);
    EXPECT_EQ(send(LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(send(LB_SETCURSEL, 7, 0), LB_ERR);
    EXPECT_EQ(send(LB_GETCURSEL, 0, 0), 1);                             // a bad index leaves the selection
    EXPECT_EQ(send(LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);  // cleared, and answered so
    EXPECT_EQ(send(LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(send(LB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(send(LB_GETSEL, 2, 0), 1);
    EXPECT_EQ(send(LB_GETSEL, 9, 0), LB_ERR);
    EXPECT_EQ(send(LB_GETSELCOUNT, 0, 0), LB_ERR);  // single selection has no count
    EXPECT_EQ(send(LB_SETSEL, 1, 0), LB_ERR);
    EXPECT_EQ(send(LB_SETITEMDATA, 2, 0x1234), LB_OKAY);
    EXPECT_EQ(send(LB_GETITEMDATA, 2, 0), 0x1234);
    EXPECT_EQ(send(LB_SETITEMHEIGHT, 0, 300), LB_ERR);  // beyond 255
    EXPECT_EQ(send(LB_SETCOUNT, 10, 0), LB_ERR);        // only for no-data lists, which are not kept
    // Answers the current count plus the reserved items: 4 + 100 = 104.
    EXPECT_EQ(send(LB_INITSTORAGE, 100, 1000), 104);
    EXPECT_EQ(send(LB_DELETESTRING, 0, 0), 3);  // answers how many are left
    // Deleting "Apple" at 0 moves the selected "pear" from 2 to 1.
    EXPECT_EQ(send(LB_GETCURSEL, 0, 0), 1);     // the selection moved with its item
    EXPECT_EQ(send(LB_DELETESTRING, 5, 0), LB_ERR);
    EXPECT_EQ(send(WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
    EXPECT_EQ(send(LB_RESETCONTENT, 0, 0), LB_OKAY);
    EXPECT_EQ(send(LB_GETCOUNT, 0, 0), 0);
    EXPECT_TRUE(notes.empty()) << notes.front();
}

// Broken UTF-8 given to a list is stored as valid UTF-8, found again by the same bytes, and a
// drop-down list's combo box shows the chosen item in valid UTF-8 too.
TEST_F(ListBox, BrokenTextsAreKeptAsValidUtf8) {
    // Holds truncated two- and four-byte sequences and a lone 0xFF byte.
    static const char kBroken[] = "ok\xC3 \xF0\x9F\x98 end\xFF";
    HWND list = MakeList(0, 0);
    HWND combo = CreateWindowEx(0, "combobox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 250, 10, 150, 200, parent,
                                reinterpret_cast<HMENU>(8), nullptr, nullptr);
    // Runs the same checks on a plain list and on a drop-down list, each using its own family of
    // messages.
    for (const auto& [window, add, get, find, select] :
         {std::tuple{list, LB_ADDSTRING, LB_GETTEXT, LB_FINDSTRINGEXACT, LB_SETCURSEL},
          std::tuple{combo, CB_ADDSTRING, CB_GETLBTEXT, CB_FINDSTRINGEXACT, CB_SETCURSEL}}) {
        ASSERT_EQ(SendMessage(window, add, 0, reinterpret_cast<LPARAM>(kBroken)), 0);
        char buffer[64] = {};
        const LRESULT length = SendMessage(window, get, 0, reinterpret_cast<LPARAM>(buffer));
        // The stored text is whatever ValidUtf8 makes of the input, and the length reply counts
        // its bytes.
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), ValidUtf8(kBroken));
        EXPECT_EQ(SendMessage(window, find, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(kBroken)), 0);
        // Selecting item 0 makes the combo box show that text, which GetWindowText reads below.
        SendMessage(window, select, 0, 0);
    }
    char shown[64] = {};
    const int length = GetWindowText(combo, shown, sizeof shown);
    EXPECT_EQ(std::string(shown, static_cast<std::size_t>(length)), ValidUtf8(kBroken));
}

TEST_F(ListBox, ClassNamesAreFoundWithoutRegardToCase) {
    for (const char* name : {"LISTBOX", "ListBox", "combolbox"}) {
        // "combolbox" is the class of a combo box's drop-down list and is created here on its own.
        HWND w = CreateWindowEx(0, name, "", WS_CHILD, 0, 0, 50, 50, parent, nullptr, nullptr, nullptr);
        EXPECT_NE(w, nullptr) << name;
    }
}

TEST_F(ListBox, SingleSelectionFollowsClicksAndKeysAndNotifiesOnlyChanges) {
    HWND list = MakeList(LBS_NOTIFY);
    // The first click focuses the list and then selects, so SETFOCUS comes before SELCHANGE.
    ClickItem(list, 2);
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(notes, (Lines{"SETFOCUS", "SELCHANGE"}));
    notes.clear();
    // Moving the clock apart keeps the two clicks from counting as a double click.
    display.AdvanceTime(1000);  // not a double click
    ClickItem(list, 2);         // the same item again: no change to tell
    EXPECT_TRUE(notes.empty());
    display.AdvanceTime(1000);
    POINT p = ItemPoint(list, 4);
    display.DoubleClick(p.x, p.y);
    display.PumpMessages();
    EXPECT_EQ(notes, (Lines{"SELCHANGE", "DBLCLK"}));
    notes.clear();

    struct Step {
        UINT key;
        int expected;
    };
    // Items on one page of the 160-pixel client area; Page Down goes to the last item on it.
    int rows = 160 / ItemHeight(list);
    for (Step s : {Step{VK_DOWN, 5}, Step{VK_UP, 4}, Step{VK_END, 19}, Step{VK_HOME, 0}, Step{VK_NEXT, rows - 1},
                   Step{VK_PRIOR, 0}}) {
        Press(s.key);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), s.expected) << s.key;
    }
    // Each of the six keys changed the selection, and each change notifies once.
    EXPECT_EQ(notes.size(), 6u);
    notes.clear();
    Press(VK_UP);  // at the top already
    EXPECT_TRUE(notes.empty());

    // Typing a letter goes to the next item that begins with it.
    SendMessage(list, LB_INSERTSTRING, 3, reinterpret_cast<LPARAM>("zeta"));
    // Inserted texts go where they are told even though the others are "item N", so "zeta" is at 3
    // and "Zulu" at 8.
    SendMessage(list, LB_INSERTSTRING, 8, reinterpret_cast<LPARAM>("Zulu"));
    display.TypeText("z");
    display.PumpMessages();
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3);
    // A second "z" searches on past the current item, and its capital Z matches regardless of
    // case.
    display.TypeText("z");
    display.PumpMessages();
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 8);
    EXPECT_EQ(notes, (Lines{"SELCHANGE", "SELCHANGE"}));

    notes.clear();
    SetFocus(parent);
    EXPECT_EQ(notes, (Lines{"KILLFOCUS"}));
}

TEST_F(ListBox, AParentMayDestroyTheListInsideANotification) {
    HWND list = MakeList(LBS_NOTIFY | LBS_EXTENDEDSEL);
    answer = [&](UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        // Destroys the list in the middle of its own click handling.
        if (m == WM_COMMAND && HIWORD(wp) == LBN_SELCHANGE) DestroyWindow(list);
        return std::nullopt;
    };
    ClickItem(list, 3);
    EXPECT_FALSE(IsWindow(list));
    // Destruction must also release the mouse capture that the click took.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ListBox, WithoutNotifyOnlyFocusIsTold) {
    HWND list = MakeList(0);
    ClickItem(list, 1);
    display.AdvanceTime(1000);
    POINT p = ItemPoint(list, 3);
    display.DoubleClick(p.x, p.y);
    Press(VK_DOWN);
    SetFocus(parent);
    EXPECT_EQ(notes, (Lines{"SETFOCUS", "KILLFOCUS"}));
    // The click selected 1, the double click 3 and Down 4, with none of it reported without
    // LBS_NOTIFY.
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 4);
}

TEST_F(ListBox, ExtendedSelectionRangesFromTheAnchor) {
    HWND list = MakeList(LBS_EXTENDEDSEL | LBS_NOTIFY);
    ClickItem(list, 1);
    display.KeyDown(VK_SHIFT);
    // Shift-click selects from the anchor (1) to the item, while the caret moves to 4.
    ClickItem(list, 4);
    display.KeyUp(VK_SHIFT);
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(SendMessage(list, LB_GETANCHORINDEX, 0, 0), 1);
    EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), 4);

    display.KeyDown(VK_CONTROL);
    ClickItem(list, 7);  // control adds one and moves the anchor
    display.KeyUp(VK_CONTROL);
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 2, 3, 4, 7}));
    EXPECT_EQ(SendMessage(list, LB_GETANCHORINDEX, 0, 0), 7);

    display.KeyDown(VK_SHIFT);
    // Shift+arrows range from the anchor 7 to the caret and drop the earlier selection, leaving 7,
    // 8, 9.
    Press(VK_DOWN);
    Press(VK_DOWN);
    display.KeyUp(VK_SHIFT);
    EXPECT_EQ(Selected(list), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 3);
    int items[8] = {};
    // Capacity 2 limits the copy to two indexes, 7 and 8.
    EXPECT_EQ(SendMessage(list, LB_GETSELITEMS, 2, reinterpret_cast<LPARAM>(items)), 2);
    EXPECT_EQ(items[1], 8);

    Press(VK_HOME);  // a plain key selects one
    EXPECT_EQ(Selected(list), (std::vector<int>{0}));

    // Dragging selects from where the button went down, holding the mouse meanwhile.
    notes.clear();
    display.Drag(ItemPoint(list, 2), ItemPoint(list, 5));
    display.PumpMessages();
    EXPECT_EQ(Selected(list), (std::vector<int>{2, 3, 4, 5}));
    // The drag has released its capture by the time the button goes up.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_GE(notes.size(), 2u);
    EXPECT_TRUE(std::all_of(notes.begin(), notes.end(), [](const std::string& n) { return n == "SELCHANGE"; }));

    notes.clear();
    EXPECT_EQ(SendMessage(list, LB_SELITEMRANGEEX, 10, 12), LB_OKAY);
    // A first index greater than the last deselects the range, so 10–11 go and 12 stays.
    EXPECT_EQ(SendMessage(list, LB_SELITEMRANGEEX, 11, 10), LB_OKAY);  // backwards: deselects
    EXPECT_EQ(Selected(list), (std::vector<int>{2, 3, 4, 5, 12}));
    // Index -1 with wParam 0 deselects every item.
    EXPECT_EQ(SendMessage(list, LB_SETSEL, 0, -1), LB_OKAY);
    EXPECT_TRUE(Selected(list).empty());
    EXPECT_TRUE(notes.empty());
}

TEST_F(ListBox, MultipleSelectionTogglesByClickAndSpace) {
    HWND list = MakeList(LBS_MULTIPLESEL | LBS_NOTIFY);
    // Clicks toggle, so clicking 1 twice cancels out; the time steps keep the clicks from becoming
    // a double click.
    for (int item : {1, 3, 1}) {
        ClickItem(list, item);
        display.AdvanceTime(1000);
    }
    EXPECT_EQ(Selected(list), (std::vector<int>{3}));
    // The caret was on 1 from the last click and moves to 2 without changing the selection.
    Press(VK_DOWN);  // the caret walks alone
    EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), 2);
    EXPECT_EQ(Selected(list), (std::vector<int>{3}));
    Press(VK_SPACE);
    EXPECT_EQ(Selected(list), (std::vector<int>{2, 3}));
    // One SELCHANGE each for the three clicks and the space, and none for the arrow.
    EXPECT_EQ(notes, (Lines{"SETFOCUS", "SELCHANGE", "SELCHANGE", "SELCHANGE", "SELCHANGE"}));
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 1, 0), LB_ERR);  // single selection only
    // LB_SELITEMRANGE takes the first and last index in LPARAM's low and high words, selecting 5
    // through 6.
    EXPECT_EQ(SendMessage(list, LB_SELITEMRANGE, 1, MAKELPARAM(5, 6)), LB_OKAY);
    EXPECT_EQ(Selected(list), (std::vector<int>{2, 3, 5, 6}));
}

TEST_F(ListBox, NoSelectionStyleIgnoresTheUser) {
    HWND list = MakeList(LBS_NOSEL | LBS_NOTIFY);
    ClickItem(list, 2);
    Press(VK_DOWN);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(notes, (Lines{"SETFOCUS"}));
}

TEST_F(ListBox, OwnerDrawnItemsAreMeasuredAndDrawnByTheParent) {
    Lines measured, drawn;
    answer = [&](UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_MEASUREITEM) {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            measured.push_back(std::to_string(mi->CtlType) + " " + std::to_string(mi->CtlID) + " item " +
                               std::to_string(static_cast<int>(mi->itemID)) + " data " + std::to_string(mi->itemData));
            // Heights of 10, 12 and 14 for items 0–2 put item 2 at 10 + 12 = 22 down, reaching 36.
            mi->itemHeight = 10 + 2 * mi->itemID;
            return 1;
        }
        if (m == WM_DRAWITEM) {
            auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            drawn.push_back(std::to_string(di->CtlType) + " " + std::to_string(di->itemID) + " a" +
                            std::to_string(di->itemAction) + " s" + std::to_string(di->itemState) + " h" +
                            std::to_string(di->rcItem.bottom - di->rcItem.top) + " d" + std::to_string(di->itemData));
            return 1;
        }
        return std::nullopt;
    };
    HWND list = MakeList(LBS_OWNERDRAWVARIABLE, 0);
    // Without LBS_HASSTRINGS, LPARAM is stored as item data, not read as text.
    for (LPARAM data : {100, 200, 300}) SendMessage(list, LB_ADDSTRING, 0, data);
    EXPECT_EQ(measured, (Lines{"2 7 item 0 data 100", "2 7 item 1 data 200", "2 7 item 2 data 300"}));
    EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 2, 0), 14);
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 200);
    // With no strings, LB_FINDSTRING compares the stored data.
    EXPECT_EQ(SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), 300), 2);  // without strings: by data
    RECT r{};
    SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.top, 22);
    EXPECT_EQ(r.bottom, 36);

    SetFocus(list);
    SendMessage(list, LB_SETCURSEL, 1, 0);
    drawn.clear();
    UpdateWindow(list);
    // CtlType 2 is ODT_LISTBOX, a1 is ODA_DRAWENTIRE, and s17 is ODS_SELECTED (1) plus ODS_FOCUS
    // (16) on the selected, focused item 1.
    EXPECT_EQ(drawn, (Lines{"2 0 a1 s0 h10 d100", "2 1 a1 s17 h12 d200", "2 2 a1 s0 h14 d300"}));

    measured.clear();
    MakeList(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 5);
    // A fixed-height list asks once for the height of all its items, not once per item.
    EXPECT_EQ(measured, (Lines{"2 7 item 0 data 0"}));  // once, when made
}

// The owner may empty the list, or destroy it, while it measures an item being added.
TEST_F(ListBox, TheOwnerMayChangeTheItemsWhileMeasuringOne) {
    struct Case {
        const char* what;
        bool destroy;
        LRESULT added;
    };
    for (const Case& c : {Case{"emptied", false, 2}, Case{"destroyed", true, LB_ERR}}) {
        SCOPED_TRACE(c.what);
        HWND list = nullptr;
        bool strike = false;
        answer = [&](UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
            if (m != WM_MEASUREITEM) return std::nullopt;
            reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 30;
            // During the third add, either empties the list or destroys it from inside
            // WM_MEASUREITEM.
            if (strike) c.destroy ? DestroyWindow(list) : SendMessage(list, LB_RESETCONTENT, 0, 0);
            return 1;
        };
        list = MakeList(LBS_OWNERDRAWVARIABLE, 0);
        SendMessage(list, LB_ADDSTRING, 0, 100);
        SendMessage(list, LB_ADDSTRING, 0, 200);
        strike = true;
        // Emptying still answers index 2 for the add, while destruction answers LB_ERR.
        EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, 300), c.added);
        strike = false;
        EXPECT_EQ(IsWindow(list), !c.destroy);
        if (!c.destroy) {
            // The item being added is gone too, and the list remains usable afterwards.
            EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
            EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, 400), 0);
            EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 0, 0), 30);
            DestroyWindow(list);
        }
        // Clears the hook so that the next case, and teardown, run without it.
        answer = nullptr;
    }
}

TEST_F(ListBox, WantKeyboardInputAsksTheParentFirst) {
    LRESULT reply = -2;
    Lines asked;
    // WM_VKEYTOITEM carries the key in the low word (40 is VK_DOWN) and the caret in the high
    // word.
    answer = [&](UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_VKEYTOITEM) return std::nullopt;
        asked.push_back(std::to_string(LOWORD(wp)) + " caret " + std::to_string(HIWORD(wp)));
        // -2 means the parent handled the key, a value of 0 or more moves to that item, and -1
        // lets the list act by itself.
        return reply;
    };
    HWND list = MakeList(LBS_WANTKEYBOARDINPUT | LBS_NOTIFY);
    SetFocus(list);
    SendMessage(list, LB_SETCURSEL, 2, 0);
    Press(VK_DOWN);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);  // handled by the parent
    reply = 9;
    Press(VK_DOWN);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 9);
    reply = -1;
    Press(VK_DOWN);
    // With -1 the list does its own move, one down from 9.
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 10);
    EXPECT_EQ(asked, (Lines{"40 caret 2", "40 caret 2", "40 caret 9"}));
}

TEST_F(ListBox, HeightIsCutToWholeItemsUnlessAskedNotTo) {
    // The client area asked for is 65 pixels high; without LBS_NOINTEGRALHEIGHT it is cut down to
    // whole items.
    HWND cut = MakeList(0, 3, {10, 10, 110, 75});
    HWND kept = MakeList(LBS_NOINTEGRALHEIGHT, 3, {120, 10, 220, 75});
    RECT client;
    GetClientRect(cut, &client);
    EXPECT_EQ(client.bottom % ItemHeight(cut), 0);
    EXPECT_LT(client.bottom, 65);
    GetClientRect(kept, &client);
    EXPECT_EQ(client.bottom, 65);
}

TEST_F(ListBox, ItemGeometryAndHitTesting) {
    HWND list = MakeList(WS_VSCROLL | LBS_NOINTEGRALHEIGHT);
    int h = ItemHeight(list);
    EXPECT_EQ(SendMessage(list, LB_SETTOPINDEX, 5, 0), LB_OKAY);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 5);
    RECT r{};
    SendMessage(list, LB_GETITEMRECT, 7, reinterpret_cast<LPARAM>(&r));
    // With 5 at the top, item 7 is the third row; item 3 is two rows above the view.
    EXPECT_EQ(r.top, 2 * h);
    SendMessage(list, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.top, -2 * h);  // above the view
    // The high word is 0 for a point inside the client area; at y = -3 it is 1, and the low word
    // still gives the nearest item, 4.
    EXPECT_EQ(SendMessage(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, h + 1)), MAKELONG(6, 0));
    EXPECT_EQ(SendMessage(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, static_cast<WORD>(-3))), MAKELONG(4, 1));
    EXPECT_EQ(SendMessage(list, LB_SETTOPINDEX, 19, 0), LB_OKAY);  // kept to the last full page
    // The top index is held so the last page stays full: 20 items minus the rows on a page.
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 20 - 160 / h);
    EXPECT_EQ(SendMessage(list, LB_SETTOPINDEX, 20, 0), LB_ERR);
    SendMessage(list, LB_SETTOPINDEX, 0, 0);
    SendMessage(list, LB_SETCURSEL, 15, 0);  // selecting scrolls the item into view
    // Selecting 15 from the top scrolls just far enough to make it the bottom row.
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 16 - 160 / h);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(list, SB_VERT, &si);
    EXPECT_EQ(si.nMax, 19);
    EXPECT_EQ(si.nPage, static_cast<UINT>(160 / h));
    EXPECT_EQ(si.nPos, 16 - 160 / h);
}

TEST_F(ListBox, MultipleColumnsFillDownwardsAndScrollByColumns) {
    HWND list = MakeList(LBS_MULTICOLUMN | LBS_NOINTEGRALHEIGHT | WS_HSCROLL, 100, {10, 10, 210, 170});
    // With 50-pixel columns, the 200-pixel-wide list shows 4 columns.
    EXPECT_EQ(SendMessage(list, LB_SETCOLUMNWIDTH, 50, 0), LB_OKAY);
    int h = ItemHeight(list);
    RECT client;
    GetClientRect(list, &client);
    int rows = client.bottom / h;  // 4 columns of 50 show
    ASSERT_GT(rows, 1);
    RECT r{};
    // Index rows + 1 is the second item of column 1, so its left edge is 50 and its top is one
    // item height down.
    SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(rows + 1), reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, h);
    EXPECT_EQ(r.right, 100);
    // x = 120 falls in column 2 and y in row 2, giving 2*rows + 2.
    EXPECT_EQ(SendMessage(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(120, 2 * h + 1)), MAKELONG(2 * rows + 2, 0));

    ClickItem(list, 1);
    // In a multicolumn list, the right arrow moves by a whole column of rows.
    Press(VK_RIGHT);  // a column on
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1 + rows);
    Press(VK_LEFT);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);

    // The number of columns is ceil(100 / rows).
    int columns = (100 + rows - 1) / rows;
    ASSERT_GT(columns, 5);
    SendMessage(list, LB_SETCURSEL, 99, 0);  // the last column comes into view at the right
    // Making item 99 visible puts the last column on the right, so the top index is the first item
    // of column columns - 4.
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), (columns - 4) * rows);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(list, SB_HORZ, &si);
    EXPECT_EQ(si.nMax, columns - 1);
    EXPECT_EQ(si.nPage, 4u);
    EXPECT_EQ(si.nPos, columns - 4);
    // One step left moves the view back one column.
    SendMessage(list, WM_HSCROLL, SB_LINELEFT, 0);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), (columns - 5) * rows);
    // Top indexes snap to the start of their column, so rows + 1 becomes rows.
    SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(rows + 1), 0);  // a column's first item is the top
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), rows);
}

TEST_F(ListBox, ThumbPositionsBeyondSixteenBitsComeFromTheScrollBar) {
    HWND list = MakeList(WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0);
    // Reserves room for 70000 items before adding them one at a time.
    SendMessage(list, LB_INITSTORAGE, 70000, 0);
    for (int i = 0; i < 70000; ++i) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
    int last = 70000 - 160 / ItemHeight(list);

    // The way a skin drives the bar: the position goes into the bar, WParam carries 16 bits.
    SCROLLINFO si;
    si.fMask = SIF_POS;
    si.nPos = 68000;
    SetScrollInfo(list, SB_VERT, &si, 0);
    // WPARAM carries only 68000 mod 65536; getting 68000 back shows the list reads the full
    // position from the bar.
    SendMessage(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(68000)), 0);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 68000);
    si.nPos = last + 2;  // a skinned drag to the end overshoots by one
    SetScrollInfo(list, SB_VERT, &si, 0);
    SendMessage(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 65535), 0);
    // A position past the end is held to the last full page.
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), last);

    // Dragging the bar's own thumb to the end.
    SendMessage(list, LB_SETTOPINDEX, 0, 0);
    display.PumpMessages();
    RECT bar = win::ScrollBarRectOnScreen(list, SB_VERT);
    int x = (bar.left + bar.right) / 2;
    int arrow = bar.right - bar.left;
    // Starts just below the top arrow, taking the arrow as high as the bar is wide, and drags 40
    // pixels beyond the bar's bottom in 6 steps.
    display.Drag({x, bar.top + arrow + 3}, {x, bar.bottom + 40}, 6);
    display.PumpMessages();
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), last);
}

TEST_F(ListBox, PartialWheelTurnsAddUp) {
    HWND list = MakeList(WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 100);
    SetFocus(list);
    SendMessage(list, LB_SETTOPINDEX, 50, 0);
    UINT lines = 3;
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    auto wheel = [&](int delta) {
        SendMessage(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
        return static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
    };
    // A notch is 120 units, so each -40 is held back until the total reaches -120, which scrolls
    // down by lines.
    EXPECT_EQ(wheel(-40), 50);
    EXPECT_EQ(wheel(-40), 50);
    EXPECT_EQ(wheel(-40), 50 + static_cast<int>(lines));  // three thirds make a step
    EXPECT_EQ(wheel(-100), 50 + static_cast<int>(lines));
    // -100 was left over, so -140 brings the total to -240: two steps and no remainder.
    EXPECT_EQ(wheel(-140), 50 + 3 * static_cast<int>(lines));  // 240: two steps, nothing left over
    EXPECT_EQ(wheel(60), 50 + 3 * static_cast<int>(lines));
    // The first +60 only builds up; the second reaches +120 and scrolls up one step.
    EXPECT_EQ(wheel(60), 50 + 2 * static_cast<int>(lines));
}

TEST_F(ListBox, SortedListsOfManyItemsStayInOrder) {
    HWND list = MakeList(LBS_SORT, 0);
    std::vector<std::string> words;
    // A fixed seed keeps the words the same on every run; they are digits only, so std::sort's
    // byte order matches the list's folded order.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) words.push_back(std::to_string(random() % 1000000));
    for (const std::string& w : words) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str()));
    std::sort(words.begin(), words.end());
    char buffer[16];
    for (int i : {0, 1, 9999, 19999}) {
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
        EXPECT_EQ(buffer, words[static_cast<std::size_t>(i)]);
    }
}

TEST_F(ListBox, PaintsTheParentsColoursAndTheSelectionInHighlight) {
    Lines colorQuestions;
    answer = [&](UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        // Records whether WM_CTLCOLORLISTBOX carried the list's handle in LPARAM.
        if (m == WM_CTLCOLORLISTBOX) colorQuestions.push_back(lp ? "with list" : "without");
        return std::nullopt;
    };
    listBrush = CreateSolidBrush(RGB(250, 240, 200));
    HWND list = MakeList(WS_BORDER | WS_VSCROLL, 30, {20, 20, 220, 180});
    SendMessage(list, LB_SETCURSEL, 1, 0);
    display.PumpMessages();
    EXPECT_FALSE(colorQuestions.empty());
    RECT r{};
    SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    // Sampled near the right end of the row, away from the item text.
    POINT edge{r.right - 3, r.top + 1};
    ClientToScreen(list, &edge);
    EXPECT_EQ(ScreenPixel(edge.x, edge.y), GetSysColor(COLOR_HIGHLIGHT));
    SendMessage(list, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r));
    edge = {r.right - 3, r.top + 1};
    ClientToScreen(list, &edge);
    EXPECT_EQ(ScreenPixel(edge.x, edge.y), RGB(250, 240, 200));

    // WM_PRINTCLIENT gives what WM_PAINT put on the screen.
    RECT client;
    GetClientRect(list, &client);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessage(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    POINT origin{0, 0};
    ClientToScreen(list, &origin);
    int differences = 0;
    // Compares every third pixel, in both directions, of the printed client area with the screen.
    for (int y = 0; y < client.bottom; y += 3)
        for (int x = 0; x < client.right; x += 3)
            differences += GetPixel(memory, x, y) != GetPixel(screen, origin.x + x, origin.y + y);
    EXPECT_EQ(differences, 0);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    std::string path = ::testing::TempDir() + "listbox.png";
    // Saves the screen as a PNG in the test temporary folder.
    EXPECT_TRUE(SaveScreenPng(path));
    // The fixture's handler hands this brush out, so it is cleared once deleted.
    DeleteObject(reinterpret_cast<HGDIOBJ>(listBrush));
    listBrush = nullptr;
}

}  // namespace
}  // namespace parch::listboxtest
