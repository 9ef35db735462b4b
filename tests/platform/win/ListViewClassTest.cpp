// The "SysListView32" class. No other implementation of the control runs here to compare with:
// the expected notification sequences and answers below are written from the control's public
// documentation (which LVN_ and NM_ notifications a click, a key or a message causes and in
// what order, the custom-draw stages and the answers honoured) and recorded with the message
// recorder's parent.

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/display/PngFile.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/Utf8Text.h"
#include "platform/win/ScrollBars.h"
#include "tests/platform/win/ListViewTestSupport.h"

namespace parch::listviewtest {
namespace {

using test::Lines;

// Turns one notification into the single line the tests compare against: the code's short name,
// then the fields that matter for that code. For an item change the line carries the index and the
// old and new states in hex. With LVIS_FOCUSED as 1 and LVIS_SELECTED as 2, "ITEMCHANGING 0 0>3"
// means item 0 is gaining both states, and "2 3>1" means item 2 is losing only its selection.
std::string StateChange(NMHDR* hdr) {
    // The cast is read only in the branches whose codes carry an NMLISTVIEW record, so other codes
    // never have their record taken for one.
    auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
    std::string name = test::NotifyName(hdr->code);
    // Both the asking and the telling side of an item change are shown in the same form, so a test
    // can see each pair and its order.
    if (hdr->code == LVN_ITEMCHANGING || hdr->code == LVN_ITEMCHANGED)
        return name + " " + std::to_string(nm->iItem) + " " + test::Hex(nm->uOldState) + ">" + test::Hex(nm->uNewState);
    // These codes carry NMITEMACTIVATE. Its iItem is -1 when the click lands on no item, as in
    // "NM_CLICK -1" below.
    if (hdr->code == NM_CLICK || hdr->code == NM_DBLCLK || hdr->code == NM_RCLICK || hdr->code == LVN_ITEMACTIVATE)
        return name + " " + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(hdr)->iItem);
    // Printed as item/sub-item. A column click has no item, so it reads "COLUMNCLICK -1/1" for the
    // second column, while insertions and deletions read "0/0".
    if (hdr->code == LVN_COLUMNCLICK || hdr->code == LVN_INSERTITEM || hdr->code == LVN_DELETEITEM)
        return name + " " + std::to_string(nm->iItem) + "/" + std::to_string(nm->iSubItem);
    // Any other code, such as DELETEALLITEMS or a header's HDN_ITEMCLICK, is named alone.
    return name;
}

// Fixture shared by all the tests. It makes list controls as children of the notify fixture's
// parent window and drives them only through their messages and the headless display. The parent's
// notifications become lines through describe, and answers replaces the parent's reply for a code.
class ListView : public test::ListViewNotifyTest {
protected:
    // Runs for each test before its body. A test may still change quiet and describe afterwards,
    // and the custom-draw tests below do.
    void SetUp() override {
        ListViewNotifyTest::SetUp();
        // These codes come with every paint, focus change or key. Keeping them out of the recorded
        // lines leaves the expected sequences short. A test that wants them erases the code from
        // this set.
        quiet = {NM_CUSTOMDRAW, LVN_GETDISPINFO, NM_SETFOCUS, NM_KILLFOCUS, LVN_KEYDOWN};
        describe = StateChange;
    }

    // Makes a visible child list with control id 7 in the given parent-relative rectangle, 300 by
    // 200 at (10, 10) by default. The style argument is added to WS_CHILD | WS_VISIBLE, so it only
    // needs the view and list styles.
    HWND Make(DWORD style, DWORD exStyle = 0, RECT r = {10, 10, 310, 210}) {
        HWND h = CreateWindowEx(0, "SysListView32", "", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
        // List view extended styles are set by message after creation. The exStyle argument of
        // CreateWindowEx is the window's own extended style, which is why 0 is passed there.
        if (exStyle) SendMessage(h, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, exStyle);
        // Creation notifications are pumped here and then dropped by the clear below. This way a
        // test's first Pump holds only what the test itself caused.
        display.PumpMessages();
        log.clear();
        return h;
    }
    // Inserts a column at the given index with a title, a width in pixels and an alignment. The
    // mask names exactly the three fields filled in, so the uninitialised rest of the LVCOLUMN is
    // not read.
    static void AddColumn(HWND h, int index, const char* text, int width, int format = LVCFMT_LEFT) {
        LVCOLUMN c;
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        c.pszText = const_cast<char*>(text);
        c.cx = width;
        c.fmt = format;
        SendMessage(h, LVM_INSERTCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&c));
    }
    // Appends one item with its text and lParam and returns its index. The i-th entry of subItems
    // becomes the text of column i + 1.
    static int AddItem(HWND h, const std::string& text, LPARAM param = 0, std::vector<std::string> subItems = {}) {
        LVITEM item;
        item.mask = LVIF_TEXT | LVIF_PARAM;
        // An index past the end appends, so every call adds after the items already there.
        item.iItem = INT32_MAX;
        item.pszText = const_cast<char*>(text.c_str());
        item.lParam = param;
        int index = static_cast<int>(SendMessage(h, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
        for (std::size_t i = 0; i < subItems.size(); ++i) {
            // Only iSubItem and pszText are filled. LVM_SETITEMTEXT takes its item index from
            // wParam and reads just these two fields.
            LVITEM sub;
            sub.iSubItem = static_cast<int>(i + 1);
            sub.pszText = const_cast<char*>(subItems[i].c_str());
            SendMessage(h, LVM_SETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&sub));
        }
        return index;
    }
    // Reads an item's or sub-item's text as UTF-8 into a zeroed 256-byte buffer. A text of 256
    // bytes or more comes back cut short. A refused read leaves the zeros, so it yields "".
    static std::string Text(HWND h, int index, int subItem = 0) {
        char buffer[256] = {};
        LVITEM item;
        item.iSubItem = subItem;
        item.pszText = buffer;
        item.cchTextMax = sizeof buffer;
        SendMessage(h, LVM_GETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    // Lists the selected indices in ascending order, joined by commas, such as "1,3". It gives ""
    // when nothing is selected.
    static std::string Selected(HWND h) {
        std::string out;
        // Each search starts after the last index found. The first starts at -1, which means from
        // the first item. The loop ends when the answer is negative.
        for (int i = -1;
             (i = static_cast<int>(SendMessage(h, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
            out += (out.empty() ? "" : ",") + std::to_string(i);
        return out;
    }
    // Returns the focused item's index, or -1 when no item has the focus.
    static int Focused(HWND h) {
        return static_cast<int>(SendMessage(h, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    }
    // Changes only the state bits named in mask. The other bits of the item are kept, so selection
    // can be set without touching focus or check state.
    static void SetState(HWND h, int index, UINT state, UINT mask) {
        LVITEM item;
        item.state = state;
        item.stateMask = mask;
        SendMessage(h, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    // The LVIR_ code goes into left on the way in, as LVM_GETITEMRECT expects. The result is in
    // the list's client coordinates. The message's return value is not looked at here.
    static RECT ItemRect(HWND h, int index, int code) {
        RECT r{code, 0, 0, 0};
        SendMessage(h, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // A point of an item part, in screen coordinates.
    POINT PartPoint(HWND h, int index, int code, int dx = 4) {
        // Aims 4 pixels inside the part's left edge at its vertical middle, so the point sits well
        // inside a label or icon.
        RECT r = ItemRect(h, index, code);
        // The display's mouse works in screen coordinates, so the client point is converted.
        return ScreenPointOf(h, POINT{r.left + dx, (r.top + r.bottom) / 2});
    }
    // Clicks at a screen point and lets the control handle it before the clock moves on. The lines
    // the click recorded stay for the next Pump.
    void Click(POINT p) {
        display.Click(p.x, p.y);
        display.PumpMessages();
        display.AdvanceTime(1000);  // never taken for a double click
    }
    // A report view with two columns, "Name" 120 pixels wide and "Size" 80 pixels right-aligned,
    // so the Size column covers client x 120 to 200. Item i reads "item i", has lParam i and has
    // size text i * 10.
    HWND Report(int items, DWORD style = 0, DWORD exStyle = 0) {
        HWND h = Make(LVS_REPORT | style, exStyle);
        AddColumn(h, 0, "Name", 120);
        AddColumn(h, 1, "Size", 80, LVCFMT_RIGHT);
        for (int i = 0; i < items; ++i) AddItem(h, "item " + std::to_string(i), i, {std::to_string(i * 10)});
        display.PumpMessages();
        // Clears the insertions just made, so a test's first Pump holds only its own actions.
        log.clear();
        return h;
    }
};

// ---- items, columns and texts ---------------------------------------------------------------

TEST_F(ListView, ItemsAndSubItemsKeepTheirTextsInUtf8AndUtf16) {
    HWND h = Report(0);
    // The first item of an empty list gets index 0. Its two sub-item texts go to columns 1 and 2,
    // although the view has only columns 0 and 1.
    EXPECT_EQ(AddItem(h, "first", 11, {"1", "one"}), 0);
    LVITEMW wide;
    wide.mask = LVIF_TEXT | LVIF_PARAM;
    wide.iItem = 0;
    // One letter takes two UTF-8 bytes, and the last character lies outside the BMP. That makes it
    // a surrogate pair in UTF-16 and four bytes in UTF-8.
    std::u16string caption = u"Zw\u00F6lf \U0001F600";
    wide.pszText = caption.data();
    wide.lParam = 12;
    // The wide insert at index 0 goes in front of "first", which becomes item 1.
    EXPECT_EQ(SendMessage(h, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&wide)), 0);
    // Both insertions report item 0: the first into the empty list, the second in front of it.
    EXPECT_EQ(Pump(), (Lines{"INSERTITEM 0/0", "INSERTITEM 0/0"}));

    EXPECT_EQ(SendMessage(h, LVM_GETITEMCOUNT, 0, 0), 2);
    // A text given in UTF-16 is read back through the narrow message as UTF-8, with ö as C3 B6 and
    // the emoji as four bytes.
    EXPECT_EQ(Text(h, 0), "Zw\xC3\xB6lf \xF0\x9F\x98\x80");
    EXPECT_EQ(Text(h, 1), "first");
    // The text for column 2 is kept even though no such column exists.
    EXPECT_EQ(Text(h, 1, 2), "one");
    // An item given no sub-item texts reads "" for them.
    EXPECT_EQ(Text(h, 0, 1), "");

    char16_t back[32] = {};
    LVITEMW get;
    get.mask = LVIF_TEXT | LVIF_PARAM;
    get.iItem = 0;
    get.pszText = back;
    get.cchTextMax = 32;
    // Reading with the wide message returns the exact UTF-16 that was given, surrogate pair
    // included, along with the lParam.
    ASSERT_TRUE(SendMessage(h, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(std::u16string(back), caption);
    EXPECT_EQ(get.lParam, 12);

    EXPECT_TRUE(SendMessage(h, LVM_DELETEITEM, 0, 0));
    // Index 5 is out of range. It fails and is not notified, so only one DELETEITEM line follows.
    EXPECT_FALSE(SendMessage(h, LVM_DELETEITEM, 5, 0));
    EXPECT_EQ(Pump(), (Lines{"DELETEITEM 0/0"}));
    EXPECT_EQ(Text(h, 0), "first");
    EXPECT_TRUE(SendMessage(h, LVM_DELETEALLITEMS, 0, 0));
    // Emptying the list is told once as DELETEALLITEMS, then once per item. Here only "first" was
    // left, at index 0.
    EXPECT_EQ(Pump(), (Lines{"DELETEALLITEMS", "DELETEITEM 0/0"}));
    EXPECT_EQ(SendMessage(h, LVM_GETITEMCOUNT, 0, 0), 0);
}

// A sub-item far past any column is refused rather than making the item hold texts up to it.
TEST_F(ListView, SubItemTextsStopAtABoundedIndex) {
    HWND h = Report(0);
    ASSERT_EQ(AddItem(h, "first"), 0);
    // 1023 is the highest sub-item index taken. 1024 and 1 << 30 are both refused with 0, and they
    // leave nothing behind to read back.
    for (const auto& [subItem, kept] : {std::pair{1023, true}, {1024, false}, {1 << 30, false}}) {
        LVITEM sub;
        sub.iSubItem = subItem;
        sub.pszText = const_cast<char*>("far");
        EXPECT_EQ(SendMessage(h, LVM_SETITEMTEXT, 0, reinterpret_cast<LPARAM>(&sub)), kept ? 1 : 0) << subItem;
        EXPECT_EQ(Text(h, 0, subItem), kept ? "far" : "") << subItem;
    }
}

// Copies into a caller's buffer stop where no character is split: a 129-byte column buffer
// must not end in half a character, nor a UTF-16 buffer in half a surrogate pair.
TEST_F(ListView, TextCopiesStopAtACharacterBoundary) {
    // The 'x' characters fill bytes 0 to 126, so byte 127 is where the first two-byte é begins.
    HWND h = Report(0);
    std::string title(127, 'x');
    title += "\xC3\xA9\xC3\xA9";  // é at bytes 127-128: a 129-byte buffer holds 128 bytes and the zero
    LVCOLUMN column;
    column.mask = LVCF_TEXT;
    column.pszText = title.data();
    ASSERT_TRUE(SendMessage(h, LVM_SETCOLUMN, 0, reinterpret_cast<LPARAM>(&column)));
    char buffer[129];
    // The '#' fill shows up any byte that is not overwritten, and it would show a missing
    // terminator.
    std::memset(buffer, '#', sizeof buffer);
    LVCOLUMN get;
    get.mask = LVCF_TEXT;
    get.pszText = buffer;
    get.cchTextMax = sizeof buffer;
    ASSERT_TRUE(SendMessage(h, LVM_GETCOLUMN, 0, reinterpret_cast<LPARAM>(&get)));
    // Keeping byte 127 would leave half of é. The copy stops one byte earlier, at 127 bytes and
    // the zero.
    EXPECT_EQ(std::string(buffer), std::string(127, 'x'));

    AddItem(h, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");  // a é € 😀: 1 + 2 + 3 + 4 bytes
    struct Case {
        int size;
        const char* expected;
    };
    // cchTextMax counts the terminator. Size 3 leaves two text bytes: "a" plus half of é, so only
    // "a". Size 6 leaves five: "aé" plus two of €'s three bytes, so "aé". Size 10 leaves nine, one
    // short of the emoji. Size 11 holds all ten bytes.
    for (const Case& c : {Case{1, ""}, Case{2, "a"}, Case{3, "a"}, Case{4, "a\xC3\xA9"}, Case{6, "a\xC3\xA9"},
                          Case{7, "a\xC3\xA9\xE2\x82\xAC"}, Case{10, "a\xC3\xA9\xE2\x82\xAC"},
                          Case{11, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"}}) {
        char out[16];
        std::memset(out, '#', sizeof out);
        LVITEM item;
        item.pszText = out;
        item.cchTextMax = c.size;
        // The answer is the number of bytes copied without the terminator. For size 6 that is 3,
        // the length of "aé".
        LRESULT copied = SendMessage(h, LVM_GETITEMTEXT, 0, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(std::string(out), c.expected) << c.size;
        EXPECT_EQ(copied, static_cast<LRESULT>(std::strlen(c.expected))) << c.size;
        // The byte just past cchTextMax must still be '#': a cut text never writes beyond the size
        // it was given.
        EXPECT_EQ(out[c.size], '#') << "wrote past the buffer at " << c.size;
    }
    // In UTF-16 the text is a, é and € as one unit each, then the emoji as two. Size 4 holds three
    // units and the zero. Size 5 would split the pair, so it keeps three. Size 6 holds all five.
    for (int size : {4, 5, 6}) {
        char16_t out[8] = {};
        LVITEMW item;
        item.pszText = out;
        item.cchTextMax = size;
        SendMessage(h, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(std::u16string(out), size < 6 ? u"a\u00E9\u20AC" : u"a\u00E9\u20AC\U0001F600") << size;
    }
}

TEST_F(ListView, ColumnsMirrorIntoTheHeaderAndKeepTheirOrder) {
    HWND h = Report(1);
    // Only a report view has a header. It is a separate control whose items mirror the list's
    // columns.
    HWND header = reinterpret_cast<HWND>(SendMessage(h, LVM_GETHEADER, 0, 0));
    ASSERT_TRUE(header);
    EXPECT_EQ(SendMessage(header, HDM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessage(h, LVM_GETCOLUMNWIDTH, 1, 0), 80);
    // The width travels in the low word of lParam. The header item's cxy must change with it.
    EXPECT_TRUE(SendMessage(h, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(55, 0)));
    HDITEM hi;
    hi.mask = HDI_WIDTH;
    SendMessage(header, HDM_GETITEM, 1, reinterpret_cast<LPARAM>(&hi));
    EXPECT_EQ(hi.cxy, 55);

    // The order array lists column indices in display order. Here column 1, Size, is shown first.
    int order[2] = {1, 0};
    EXPECT_TRUE(SendMessage(h, LVM_SETCOLUMNORDERARRAY, 2, reinterpret_cast<LPARAM>(order)));
    int back[2] = {};
    SendMessage(header, HDM_GETORDERARRAY, 2, reinterpret_cast<LPARAM>(back));
    EXPECT_EQ(back[0], 1);
    // For LVM_GETSUBITEMRECT the LVIR_ code goes in left and the sub-item index in top.
    RECT sub{LVIR_BOUNDS, 1, 0, 0};
    sub.top = 1;
    ASSERT_TRUE(SendMessage(h, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&sub)));
    // With Size moved to the front at its new width of 55, it spans x 0 to 55.
    EXPECT_EQ(sub.left, 0) << "the size column now comes first";
    EXPECT_EQ(sub.right, 55);
    int bad[2] = {1, 1};
    // An order naming the same column twice is refused.
    EXPECT_FALSE(SendMessage(h, LVM_SETCOLUMNORDERARRAY, 2, reinterpret_cast<LPARAM>(bad)));

    // LVSCW_AUTOSIZE is a negative constant. It is cast to WORD so it fits the low word that
    // carries the width.
    EXPECT_TRUE(SendMessage(h, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(static_cast<WORD>(LVSCW_AUTOSIZE), 0)));
    int autoWidth = static_cast<int>(SendMessage(h, LVM_GETCOLUMNWIDTH, 0, 0));
    int textWidth = static_cast<int>(SendMessage(h, LVM_GETSTRINGWIDTH, 0, reinterpret_cast<LPARAM>("item 0")));
    // An autosized column is wider than its widest text, here "item 0" in the only row. The margin
    // it adds stays under 30 pixels.
    EXPECT_GT(autoWidth, textWidth);
    EXPECT_LT(autoWidth, textWidth + 30);

    // Deleting column 0 leaves only Size, now at index 0 in the list and in the header.
    EXPECT_TRUE(SendMessage(h, LVM_DELETECOLUMN, 0, 0));
    EXPECT_EQ(SendMessage(header, HDM_GETITEMCOUNT, 0, 0), 1);

    // A negative width set on the header is taken as 0, and the column follows what was taken.
    hi.cxy = -7;
    // hi.mask still holds HDI_WIDTH from the earlier read, so only the width is set.
    EXPECT_TRUE(SendMessage(header, HDM_SETITEM, 0, reinterpret_cast<LPARAM>(&hi)));
    SendMessage(header, HDM_GETITEM, 0, reinterpret_cast<LPARAM>(&hi));
    EXPECT_EQ(hi.cxy, 0);
    // The list reads the width the header stored, not the one it was handed.
    EXPECT_EQ(SendMessage(h, LVM_GETCOLUMNWIDTH, 0, 0), 0);
}

TEST_F(ListView, AReportViewMakesItsHeaderAndAnnouncesIt) {
    // An icon view starts with no header.
    HWND icons = Make(LVS_ICON);
    EXPECT_FALSE(SendMessage(icons, LVM_GETHEADER, 0, 0));
    // Empties the message recorder, so only messages caused by the view switch are looked at
    // below.
    rec.Clear();
    SendMessage(icons, LVM_SETVIEW, LV_VIEW_DETAILS, 0);
    EXPECT_EQ(SendMessage(icons, LVM_GETVIEW, 0, 0), static_cast<LRESULT>(LV_VIEW_DETAILS));
    HWND header = reinterpret_cast<HWND>(SendMessage(icons, LVM_GETHEADER, 0, 0));
    ASSERT_TRUE(header);
    Lines parentNotes;
    for (const std::string& line : rec.Take())
        if (line.find("WM_PARENTNOTIFY") != std::string::npos) parentNotes.push_back(line);
    // Making the header is announced to the parent exactly once.
    EXPECT_EQ(parentNotes, (Lines{"parent WM_PARENTNOTIFY 1"}));
    char name[32] = {};
    GetClassName(header, name, sizeof name);
    EXPECT_STREQ(name, "SysHeader32");
    // The new header is shown at once, without any other message.
    EXPECT_TRUE(IsWindowVisible(header));
}

// ---- mouse and keyboard ---------------------------------------------------------------------

TEST_F(ListView, AClickSelectsTheItemAndTellsTheChangesInOrder) {
    HWND h = Report(4);
    // The first click on item 0 gives it both selection and focus, 0 to 3, as one
    // asking-and-telling pair. NM_CLICK with the item follows.
    Click(PartPoint(h, 0, LVIR_LABEL));
    EXPECT_EQ(Pump(), (Lines{"ITEMCHANGING 0 0>3", "ITEMCHANGED 0 0>3", "NM_CLICK 0"}));
    Click(PartPoint(h, 2, LVIR_LABEL));
    // Moving to item 2 happens one state at a time. Item 0 loses its selection (3>1), then its
    // focus (1>0), and only then does item 2 gain both. Each step is asked before it is told.
    EXPECT_EQ(Pump(), (Lines{"ITEMCHANGING 0 3>1", "ITEMCHANGED 0 3>1", "ITEMCHANGING 0 1>0", "ITEMCHANGED 0 1>0",
                             "ITEMCHANGING 2 0>3", "ITEMCHANGED 2 0>3", "NM_CLICK 2"}));
    // A veto keeps the old selection.
    answers[LVN_ITEMCHANGING] = [](NMHDR*) { return LRESULT{1}; };
    // With every ITEMCHANGING refused, the click on item 3 changes nothing.
    Click(PartPoint(h, 3, LVIR_LABEL));
    answers.clear();
    EXPECT_EQ(Selected(h), "2");
    // Drops the lines of the vetoed click.
    Pump();
    // Below the items: everything is deselected, NM_CLICK tells -1.
    RECT client;
    GetClientRect(h, &client);
    // Five pixels above the client's bottom edge lies below the four rows, so the point hits no
    // item.
    Click(ScreenPointOf(h, POINT{20, client.bottom - 5}));
    // Item 2 loses its selection but keeps the focus (3>1), and the click reports item -1.
    EXPECT_EQ(Pump(), (Lines{"ITEMCHANGING 2 3>1", "ITEMCHANGED 2 3>1", "NM_CLICK -1"}));
}

TEST_F(ListView, DoubleAndRightClicksTellTheParent) {
    HWND h = Report(3);
    POINT p = PartPoint(h, 1, LVIR_LABEL);
    display.DoubleClick(p.x, p.y);
    // The double click also selects and clicks first. Only its last two lines are fixed:
    // NM_DBLCLK, then LVN_ITEMACTIVATE for the same item.
    Lines lines = Pump();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "NM_DBLCLK 1");
    EXPECT_EQ(lines.back(), "ITEMACTIVATE 1");
    // Moves the clock past any double-click time, so the right click stands alone.
    display.AdvanceTime(1000);
    POINT q = PartPoint(h, 2, LVIR_LABEL);
    display.Click(q.x, q.y, HeadlessDisplay::Button::Right);
    // A right click changes the selection exactly as a left click does, and it ends in NM_RCLICK.
    EXPECT_EQ(Pump(), (Lines{"ITEMCHANGING 1 3>1", "ITEMCHANGED 1 3>1", "ITEMCHANGING 1 1>0", "ITEMCHANGED 1 1>0",
                             "ITEMCHANGING 2 0>3", "ITEMCHANGED 2 0>3", "NM_RCLICK 2"}));
}

TEST_F(ListView, ControlAndShiftClicksBuildTheSelection) {
    HWND h = Report(6);
    Click(PartPoint(h, 1, LVIR_LABEL));
    display.KeyDown(VK_CONTROL);
    // Control adds item 3 to the selection and makes it the anchor for the next Shift click.
    Click(PartPoint(h, 3, LVIR_LABEL));
    display.KeyUp(VK_CONTROL);
    EXPECT_EQ(Selected(h), "1,3");
    display.KeyDown(VK_SHIFT);
    Click(PartPoint(h, 5, LVIR_LABEL));
    display.KeyUp(VK_SHIFT);
    // Shift selects the range from the anchor, item 3, to the clicked item 5, and drops item 1. A
    // range from item 1 would have given "1,2,3,4,5".
    EXPECT_EQ(Selected(h), "3,4,5");
    EXPECT_EQ(Focused(h), 5);
    EXPECT_EQ(SendMessage(h, LVM_GETSELECTEDCOUNT, 0, 0), 3);
}

TEST_F(ListView, KeysMoveTheFocusAndTheSelection) {
    struct Case {
        const char* name;
        // A modifier is held down only around its own key press.
        std::vector<std::pair<UINT, UINT>> keys;  // key, modifier (0 none)
        const char* selected;
        int focused;
    };
    for (const Case& c : {
             // Each case starts fresh on a 20-row list with item 0 selected and focused. Plain
             // arrows move both states, so two presses of Down land on 2.
             Case{"down twice", {{VK_DOWN, 0}, {VK_DOWN, 0}}, "2", 2},
             Case{"shift down", {{VK_DOWN, 0}, {VK_DOWN, VK_SHIFT}, {VK_DOWN, VK_SHIFT}}, "1,2,3", 3},
             Case{"control walks, space toggles",
                  {{VK_DOWN, VK_CONTROL}, {VK_DOWN, VK_CONTROL}, {VK_SPACE, VK_CONTROL}},
                  "0,2",
                  2},
             Case{"end then up", {{VK_END, 0}, {VK_UP, 0}}, "18", 18},
             Case{"home", {{VK_END, 0}, {VK_HOME, 0}}, "0", 0},
             Case{"page down", {{VK_NEXT, 0}}, nullptr, -1},
         }) {
        HWND h = Report(20);
        SetFocus(h);
        // Gives every case the same start: item 0 selected and focused.
        SetState(h, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        for (auto [key, modifier] : c.keys) {
            if (modifier) display.KeyDown(modifier);
            display.PressKey(key);
            if (modifier) display.KeyUp(modifier);
            display.PumpMessages();
        }
        if (c.selected) {
            EXPECT_EQ(Selected(h), c.selected) << c.name;
            EXPECT_EQ(Focused(h), c.focused) << c.name;
        } else {  // a page down goes a page less one row and keeps the focus in view
            int page = static_cast<int>(SendMessage(h, LVM_GETCOUNTPERPAGE, 0, 0));
            EXPECT_EQ(Focused(h), page - 1) << c.name;
            // The focused row must lie within the visible page: top <= focus < top + page.
            int top = static_cast<int>(SendMessage(h, LVM_GETTOPINDEX, 0, 0));
            EXPECT_LE(top, page - 1);
            EXPECT_GT(top + page, page - 1);
        }
        // Each case makes its own window. Destroying it keeps the next case's list alone under the
        // parent.
        DestroyWindow(h);
    }
}

TEST_F(ListView, TypingFindsTheItemByItsFirstLetters) {
    HWND h = Make(LVS_REPORT);
    AddColumn(h, 0, "Name", 100);
    // The items keep their insertion order, since no sorting style is given.
    for (const char* t : {"apple", "banana", "Blueberry", "cherry", "bluebell"}) AddItem(h, t);
    SetFocus(h);
    display.TypeText("b");
    display.PumpMessages();
    // "b" finds the first item starting with b, "banana" at 1.
    EXPECT_EQ(Selected(h), "1");
    display.TypeText("lueb");
    display.PumpMessages();
    // The letters typed so far join into "blueb". "banana" no longer matches, and "Blueberry" does
    // regardless of case.
    EXPECT_EQ(Selected(h), "2") << "the typed letters add up";
    display.TypeText("el");
    display.PumpMessages();
    // "bluebel" no longer matches "Blueberry", whose seventh letter is r. The next match is
    // "bluebell" at 4.
    EXPECT_EQ(Selected(h), "4");
    display.AdvanceTime(3000);
    display.TypeText("c");
    display.PumpMessages();
    // A 3000 ms pause is long enough for the gathered letters to be dropped, so "c" alone finds
    // "cherry".
    EXPECT_EQ(Selected(h), "3") << "after a pause the search starts anew";
}

TEST_F(ListView, CheckBoxesAreStateImagesToggledByClickAndSpace) {
    HWND h = Report(3, 0, LVS_EX_CHECKBOXES);
    // With check boxes, every new item starts with state image 1, the empty box. It is 0x1000 in
    // the state bits.
    EXPECT_EQ(SendMessage(h, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(1)));
    RECT box = ItemRect(h, 1, LVIR_BOUNDS);
    LVHITTESTINFO hit;
    RECT label = ItemRect(h, 1, LVIR_LABEL);
    RECT icon = ItemRect(h, 1, LVIR_ICON);
    // Six pixels left of the icon part, at the middle of the row, lies on the check box.
    hit.pt = {icon.left - 6, (box.top + box.bottom) / 2};
    EXPECT_EQ(SendMessage(h, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, LVHT_ONITEMSTATEICON);
    Click(ScreenPointOf(h, hit.pt));
    // A click on the box moves item 1 from state image 1 to 2. The change is asked and told, and
    // NM_CLICK follows.
    EXPECT_EQ(Pump(), (Lines{"ITEMCHANGING 1 1000>2000", "ITEMCHANGED 1 1000>2000", "NM_CLICK 1"}));
    EXPECT_EQ(Selected(h), "") << "a click on the box does not select";

    // A click on the label selects item 1 and gives it the focus. Space then acts on it.
    Click(ScreenPointOf(h, POINT{label.left + 4, (label.top + label.bottom) / 2}));
    Pump();
    display.PressKey(VK_SPACE);
    display.PumpMessages();
    // Space turns the box of the focused item back from checked (2) to empty (1).
    EXPECT_EQ(SendMessage(h, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK), static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(1)));
    answers[LVN_ITEMCHANGING] = [](NMHDR*) { return LRESULT{1}; };
    display.PressKey(VK_SPACE);
    display.PumpMessages();
    // A refused ITEMCHANGING keeps the state image as it was.
    EXPECT_EQ(SendMessage(h, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK), static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(1)))
        << "vetoed";
    answers.clear();
    // Item 2 is checked directly, so row 0 shows an empty box and row 2 a checked one.
    SetState(h, 2, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
    Pump();

    // The boxes on the screen are DrawFrameControl cells, checked and not.
    UpdateWindow(h);
    for (int index : {0, 2}) {
        RECT row = ItemRect(h, index, LVIR_BOUNDS);
        // The picture that row's box should match: a flat button check cell, checked only for row
        // 2.
        test::MemoryPicture expected(kCheckGlyphSize, kCheckGlyphSize);
        RECT cell{0, 0, kCheckGlyphSize, kCheckGlyphSize};
        DrawFrameControl(expected.Dc(), &cell, DFC_BUTTON,
                         DFCS_BUTTONCHECK | DFCS_FLAT | (index == 2 ? DFCS_CHECKED : 0));
        bool found = false;
        // The cell is looked for at every height where it fits inside the row, and at x from 0 to
        // 23 near the left edge. An empty comparison result means a match.
        for (int y = row.top; y + kCheckGlyphSize <= row.bottom && !found; ++y)
            for (int x = 0; x < 24 && !found; ++x)
                found = test::CompareClientWithPicture(h, expected, POINT{x, y}).empty();
        EXPECT_TRUE(found) << "no check box cell in row " << index;
    }
}

// ---- custom draw ----------------------------------------------------------------------------

std::string StageName(DWORD stage) {
    // Maps a custom-draw stage to the name used in the expected lines. The sub-item stages are the
    // item stages with CDDS_SUBITEM added, and any other stage shows as its number.
    switch (stage) {
        case CDDS_PREPAINT: return "PREPAINT";
        case CDDS_POSTPAINT: return "POSTPAINT";
        case CDDS_ITEMPREPAINT: return "ITEMPREPAINT";
        case CDDS_ITEMPOSTPAINT: return "ITEMPOSTPAINT";
        case CDDS_SUBITEM | CDDS_ITEMPREPAINT: return "SUBITEMPREPAINT";
        case CDDS_SUBITEM | CDDS_ITEMPOSTPAINT: return "SUBITEMPOSTPAINT";
        default: return "stage" + std::to_string(stage);
    }
}

TEST_F(ListView, CustomDrawGoesThroughItsStagesAndTakesTheColoursOfTheAnswers) {
    HWND h = Report(2);
    // The header draws with its own NM_CUSTOMDRAW. Ignoring its sender keeps only the list's
    // stages in the lines.
    ignoredSenders.insert(reinterpret_cast<HWND>(SendMessage(h, LVM_GETHEADER, 0, 0)));
    quiet.erase(NM_CUSTOMDRAW);
    describe = [](NMHDR* hdr) {
        // Only custom-draw records carry draw stages; others (the deletions at the end) are named alone.
        if (hdr->code != NM_CUSTOMDRAW) return "code " + std::to_string(static_cast<int>(hdr->code));
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
        std::string line = StageName(cd->nmcd.dwDrawStage);
        // Item stages add the item index, and sub-item stages add "/sub-item", as in
        // "SUBITEMPREPAINT 1/0".
        if (cd->nmcd.dwDrawStage & CDDS_ITEM) line += " " + std::to_string(cd->nmcd.dwItemSpec);
        if (cd->nmcd.dwDrawStage & CDDS_SUBITEM) line += "/" + std::to_string(cd->iSubItem);
        return line;
    };
    // The background for each cell, indexed by item and then by sub-item.
    const COLORREF kCellColours[2][2] = {{RGB(200, 0, 0), RGB(0, 200, 0)}, {RGB(0, 0, 200), RGB(200, 200, 0)}};
    answers[NM_CUSTOMDRAW] = [&](NMHDR* hdr) -> LRESULT {
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
        switch (cd->nmcd.dwDrawStage) {
            // Asks for item notifications and a closing POSTPAINT.
            case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
            // Each item asks for its sub-item stages and an ITEMPOSTPAINT of its own.
            case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT;
            case CDDS_SUBITEM | CDDS_ITEMPREPAINT:
                // Every cell takes its own background with white text. The cell of item 1, column
                // 1 is not drawn by the list at all.
                cd->clrTextBk = kCellColours[cd->nmcd.dwItemSpec][cd->iSubItem];
                cd->clrText = RGB(255, 255, 255);
                return cd->nmcd.dwItemSpec == 1 && cd->iSubItem == 1 ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
            default: return CDRF_DODEFAULT;
        }
    };
    InvalidateRect(h, nullptr, 1);
    // Each item goes through its pre-paint, one stage per column and its post-paint before the
    // next item starts. No SUBITEMPOSTPAINT appears, because no sub-item answer asked for one.
    EXPECT_EQ(Pump(),
              (Lines{"PREPAINT", "ITEMPREPAINT 0", "SUBITEMPREPAINT 0/0", "SUBITEMPREPAINT 0/1", "ITEMPOSTPAINT 0",
                     "ITEMPREPAINT 1", "SUBITEMPREPAINT 1/0", "SUBITEMPREPAINT 1/1", "ITEMPOSTPAINT 1", "POSTPAINT"}));
    test::ScreenShot shot;
    RECT row0 = ItemRect(h, 0, LVIR_BOUNDS), row1 = ItemRect(h, 1, LVIR_BOUNDS);
    // Two pixels above each row's bottom is inside the row but off the text. x 118 lies in the
    // Name column (0 to 120) and x 190 in Size (120 to 200).
    int y0 = row0.bottom - 2, y1 = row1.bottom - 2;
    EXPECT_EQ(shot.ClientPixel(h, 118, y0), kCellColours[0][0]);
    EXPECT_EQ(shot.ClientPixel(h, 190, y0), kCellColours[0][1]);
    EXPECT_EQ(shot.ClientPixel(h, 118, y1), kCellColours[1][0]);
    EXPECT_EQ(shot.ClientPixel(h, 190, y1), GetSysColor(COLOR_WINDOW)) << "a skipped cell is left to the parent";

    // SKIPDEFAULT at the start leaves everything to the parent.
    answers[NM_CUSTOMDRAW] = [](NMHDR*) { return CDRF_SKIPDEFAULT; };
    InvalidateRect(h, nullptr, 1);
    // A SKIPDEFAULT answer at PREPAINT leaves the item stages unasked.
    EXPECT_EQ(Pump(), (Lines{"PREPAINT"}));
}

TEST_F(ListView, SelectionShowsInTheHighlightColourAndGreyWithoutFocus) {
    // Full-row selection paints the selected row across every column. Grid lines draw the cell
    // borders. LVS_SHOWSELALWAYS keeps the selection drawn while the list lacks focus.
    HWND h = Report(3, LVS_SHOWSELALWAYS, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    SetFocus(h);
    SetState(h, 1, LVIS_SELECTED, LVIS_SELECTED);
    UpdateWindow(h);
    RECT row = ItemRect(h, 1, LVIR_BOUNDS);
    int y = (row.top + row.bottom) / 2;
    {
        test::ScreenShot shot;
        // x 112 is in the Name column past its text, and x 150 is in the Size column. Both must be
        // highlighted.
        EXPECT_EQ(shot.ClientPixel(h, 112, y), GetSysColor(COLOR_HIGHLIGHT));
        EXPECT_EQ(shot.ClientPixel(h, 150, y), GetSysColor(COLOR_HIGHLIGHT)) << "the whole row";
        // Grid lines: under each row and at each column's right edge.
        EXPECT_EQ(shot.ClientPixel(h, 60, row.top - 1), GetSysColor(COLOR_3DFACE));
        EXPECT_EQ(shot.ClientPixel(h, 119, ItemRect(h, 2, LVIR_BOUNDS).top + 3), GetSysColor(COLOR_3DFACE));
    }
    SetFocus(parent);
    UpdateWindow(h);
    test::ScreenShot shot;
    // Without focus the selected row turns from the highlight colour to the face colour.
    EXPECT_EQ(shot.ClientPixel(h, 150, y), GetSysColor(COLOR_3DFACE)) << "shown without focus by LVS_SHOWSELALWAYS";
}

// ---- owner data, callbacks and sorting ------------------------------------------------------

TEST_F(ListView, OwnerDataAsksForWhatItShowsAndNoMore) {
    HWND h = Make(LVS_REPORT | LVS_OWNERDATA);
    AddColumn(h, 0, "Name", 120);
    AddColumn(h, 1, "Size", 80);
    int asked = 0;
    // Owner-data rows have no texts of their own. Every text shown is asked for here and written
    // into the list's buffer as "row <item>.<sub-item>", cut to cchTextMax by snprintf. Each
    // request is counted.
    answers[LVN_GETDISPINFO] = [&](NMHDR* hdr) -> LRESULT {
        auto* info = reinterpret_cast<NMLVDISPINFO*>(hdr);
        ++asked;
        if (info->item.mask & LVIF_TEXT) {
            std::string text = "row " + std::to_string(info->item.iItem) + "." + std::to_string(info->item.iSubItem);
            std::snprintf(info->item.pszText, static_cast<std::size_t>(info->item.cchTextMax), "%s", text.c_str());
        }
        return 0;
    };
    EXPECT_TRUE(SendMessage(h, LVM_SETITEMCOUNT, 100000, 0));
    // The count stays 100000 after the refused request.
    EXPECT_FALSE(SendMessage(h, LVM_SETITEMCOUNT, 1 << 30, 0)) << "refused, not allocated";
    EXPECT_EQ(SendMessage(h, LVM_GETITEMCOUNT, 0, 0), 100000);
    // Even the last row's sub-item text comes from the parent, on demand.
    EXPECT_EQ(Text(h, 99999, 1), "row 99999.1");
    display.PumpMessages();
    // Counting starts anew for a full repaint, after the reads above.
    asked = 0;
    InvalidateRect(h, nullptr, 1);
    UpdateWindow(h);
    int page = static_cast<int>(SendMessage(h, LVM_GETCOUNTPERPAGE, 0, 0));
    EXPECT_GT(asked, 0);
    // At most page + 1 rows are visible, each with two columns. The bound lets each visible cell
    // be asked for twice.
    EXPECT_LE(asked, (page + 1) * 2 * 2) << "only the rows on the screen are asked for";
    SetState(h, 70000, LVIS_SELECTED, LVIS_SELECTED);
    // The list keeps the selection itself, even though it keeps no items.
    EXPECT_EQ(Selected(h), "70000");
    SendMessage(h, LVM_ENSUREVISIBLE, 70000, 0);
    // Ensuring the item is visible scrolls it to the last full row. With a page of 10 rows the top
    // would be 69991.
    EXPECT_EQ(SendMessage(h, LVM_GETTOPINDEX, 0, 0), 70000 - page + 1);

    // Its items have nothing of their own: emptying it is told once, not once per item.
    Pump();
    EXPECT_TRUE(SendMessage(h, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(Pump(), (Lines{"DELETEALLITEMS"}));
    EXPECT_EQ(SendMessage(h, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListView, CallbackTextsAreAskedOfTheParent) {
    HWND h = Report(0);
    LVITEM item;
    item.mask = LVIF_TEXT;
    item.pszText = LPSTR_TEXTCALLBACK;
    // The callback text marks the item's text as held by the parent, so each read of it sends
    // LVN_GETDISPINFO.
    SendMessage(h, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    static const char kAnswer[] = "from the parent";
    answers[LVN_GETDISPINFO] = [](NMHDR* hdr) -> LRESULT {
        // The answer replaces pszText with the parent's own string instead of filling the list's
        // buffer. The list copies it from there.
        reinterpret_cast<NMLVDISPINFO*>(hdr)->item.pszText = const_cast<char*>(kAnswer);  // its own string
        return 0;
    };
    EXPECT_EQ(Text(h, 0), kAnswer);

    // A parent that empties the list while it answers leaves the rest of the item unread.
    answers[LVN_GETDISPINFO] = [h](NMHDR*) -> LRESULT {
        SendMessage(h, LVM_DELETEALLITEMS, 0, 0);
        return 0;
    };
    char buffer[16];
    LVITEM read;
    read.mask = LVIF_TEXT | LVIF_INDENT;
    read.iItem = 0;
    read.iSubItem = 0;
    read.pszText = buffer;
    read.cchTextMax = sizeof buffer;
    read.iIndent = 5;
    // The read asks for text, which empties the list while the parent answers, and for the indent.
    SendMessage(h, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&read));
    EXPECT_EQ(SendMessage(h, LVM_GETITEMCOUNT, 0, 0), 0);
    // iIndent keeps the 5 it was given: nothing of the deleted item is written into the record
    // after the answer.
    EXPECT_EQ(read.iIndent, 5);
}

// The parent's answer may hold broken UTF-8, given as its own string or copied into the
// control's buffer; what the list hands out is valid UTF-8 either way.
TEST_F(ListView, DisplayTextsFromTheParentComeBackAsValidUtf8) {
    // The string holds a cut two-byte sequence, a cut four-byte sequence and a lone 0xFF byte.
    static const char kBroken[] = "ok\xC3 \xF0\x9F\x98 end\xFF";
    for (bool byPointer : {true, false}) {
        HWND h = Report(0);
        LVITEM item;
        item.mask = LVIF_TEXT;
        item.pszText = LPSTR_TEXTCALLBACK;
        SendMessage(h, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
        answers[LVN_GETDISPINFO] = [byPointer](NMHDR* hdr) -> LRESULT {
            auto& asked = reinterpret_cast<NMLVDISPINFO*>(hdr)->item;
            if (byPointer)
                asked.pszText = const_cast<char*>(kBroken);
            else
                std::strncpy(asked.pszText, kBroken, static_cast<std::size_t>(asked.cchTextMax));
            return 0;
        };
        const std::string text = Text(h, 0);
        // The list must hand out what ValidUtf8 makes of the broken answer. Applying ValidUtf8
        // again must change nothing.
        EXPECT_EQ(text, ValidUtf8(kBroken)) << byPointer;
        EXPECT_EQ(ValidUtf8(text), text) << byPointer;
        DestroyWindow(h);
    }
}

// Pixel counts at the ends of an int scroll to the first or last page, without overflowing.
TEST_F(ListView, ScrollingByExtremePixelCountsStopsAtTheEnds) {
    struct Case {
        DWORD view;
        int dx, dy;
        bool toEnd;
    };
    // In report view dy scrolls rows and dx scrolls columns. In list view the items run in
    // columns, so dx alone moves through them. INT_MAX and INT_MIN also test that the pixel-to-row
    // arithmetic does not overflow.
    const Case cases[] = {{LVS_REPORT, 0, INT_MAX, true},
                          {LVS_REPORT, INT_MAX, INT_MAX, true},
                          {LVS_REPORT, INT_MIN, INT_MIN, false},
                          {LVS_LIST, INT_MAX, 0, true},
                          {LVS_LIST, INT_MIN, 0, false}};
    for (const Case& c : cases) {
        HWND h = Report(300);
        SendMessage(h, LVM_SETVIEW, c.view == LVS_LIST ? LV_VIEW_LIST : LV_VIEW_DETAILS, 0);
        // Every case starts from the middle of the 300 rows, so either end is a real move.
        SendMessage(h, LVM_ENSUREVISIBLE, 150, 0);
        EXPECT_EQ(SendMessage(h, LVM_SCROLL, static_cast<WPARAM>(c.dx), c.dy), 1);
        const LRESULT perPage = SendMessage(h, LVM_GETCOUNTPERPAGE, 0, 0);
        const LRESULT top = SendMessage(h, LVM_GETTOPINDEX, 0, 0);
        if (c.toEnd)
            EXPECT_GT(top + perPage, 299) << c.dx << " " << c.dy;
        else
            EXPECT_EQ(top, 0) << c.dx << " " << c.dy;
        DestroyWindow(h);
    }
}

// A single-selection list never holds two selected items: an item inserted or set selected
// takes the selection over, unless the parent keeps the old one, which then stays alone.
TEST_F(ListView, ASingleSelectionStaysSingleWhenItemsComeSelected) {
    for (bool parentKeepsTheOld : {false, true}) {
        HWND h = Report(0, LVS_SINGLESEL);
        // The parent refuses only a change that takes the selection away from an item that had it,
        // and only on the run that keeps the old one.
        answers[LVN_ITEMCHANGING] = [parentKeepsTheOld](NMHDR* hdr) -> LRESULT {
            const auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
            return parentKeepsTheOld && (nm->uOldState & LVIS_SELECTED) && !(nm->uNewState & LVIS_SELECTED);
        };
        for (int i = 0; i < 3; ++i) {
            LVITEM item;
            item.mask = LVIF_TEXT | LVIF_STATE;
            item.iItem = i;
            item.pszText = const_cast<char*>("x");
            // Every insertion asks for its item to come selected.
            item.state = item.stateMask = LVIS_SELECTED;
            ASSERT_EQ(SendMessage(h, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)), i);
        }
        SetState(h, 1, LVIS_SELECTED, LVIS_SELECTED);
        EXPECT_EQ(SendMessage(h, LVM_GETSELECTEDCOUNT, 0, 0), 1) << parentKeepsTheOld;
        // Allowed, each newcomer takes the selection over and item 1, set last, keeps it. Refused,
        // item 0 stays selected and no newcomer gains it, so the count is still 1.
        EXPECT_EQ(Selected(h), parentKeepsTheOld ? "0" : "1");
        // The answer goes before the next run, which makes its own list.
        answers.erase(LVN_ITEMCHANGING);
        DestroyWindow(h);
    }
}

// Searches start after any index an int holds, the last one too.
TEST_F(ListView, NextItemSearchesFromAnyStart) {
    HWND h = Report(3);
    SetState(h, 2, LVIS_SELECTED, LVIS_SELECTED);
    const struct {
        int start;
        LRESULT found;
    } cases[] = {{-1, 2}, {INT_MIN, 2}, {1, 2}, {2, -1}, {INT_MAX, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(SendMessage(h, LVM_GETNEXTITEM, static_cast<WPARAM>(c.start), LVNI_SELECTED), c.found) << c.start;
}

// A right click on the header comes as a plain NMHDR: the list passes it on and reads no
// header record from it.
TEST_F(ListView, TheHeadersPlainNotificationsPassThroughUnread) {
    HWND h = Report(2);
    HWND header = reinterpret_cast<HWND>(SendMessage(h, LVM_GETHEADER, 0, 0));
    ASSERT_TRUE(header);
    // Tells which window sent each notification, header or list.
    describe = [header](NMHDR* hdr) {
        return test::NotifyName(hdr->code) + (hdr->hwndFrom == header ? " header" : " list");
    };
    // The message goes straight to the header at header point (10, 5), with no click through the
    // display.
    SendMessage(header, WM_RBUTTONUP, 0, MAKELPARAM(10, 5));
    // Only the header's own notification reaches the parent. The list sends nothing of its own for
    // it.
    EXPECT_EQ(Pump(), (Lines{"NM_RCLICK header"}));
}

// Compares by tens digit, scaled by the direction given to LVM_SORTITEMS. Items in the same ten
// compare equal, so a stable sort keeps them in insertion order. 12 against 18 gives 0, and 35
// against 12 gives 2.
int ByTens(LPARAM a, LPARAM b, LPARAM direction) {
    return static_cast<int>((a / 10 - b / 10) * direction);
}

TEST_F(ListView, SortingIsStableAndKeepsTheFocusWithItsItem) {
    HWND h = Report(0);
    const int params[] = {31, 12, 35, 10, 18, 33};
    // Each item's text and lParam are its number.
    for (int p : params) AddItem(h, std::to_string(p), p);
    SetState(h, 4, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);  // "18"
    EXPECT_TRUE(SendMessage(h, LVM_SORTITEMS, 1, reinterpret_cast<LPARAM>(&ByTens)));
    std::string order;
    for (int i = 0; i < 6; ++i) order += Text(h, i) + " ";
    // The tens of 1 come first in insertion order, 12 10 18, then the tens of 3, 31 35 33.
    EXPECT_EQ(order, "12 10 18 31 35 33 ");
    // "18" moves from index 4 to 2, and its focus and selection move with it.
    EXPECT_EQ(Focused(h), 2);
    EXPECT_EQ(Selected(h), "2");
    // SORTITEMSEX compares by index: reverse the current order.
    EXPECT_TRUE(SendMessage(h, LVM_SORTITEMSEX, 0, reinterpret_cast<LPARAM>(+[](LPARAM a, LPARAM b, LPARAM) {
                                return static_cast<int>(b - a);
                            })));
    EXPECT_EQ(Text(h, 0), "33");
}

// ---- label editing --------------------------------------------------------------------------

std::string EditText(NMHDR* hdr) {
    // The record is read as NMLVDISPINFO only for the two label-edit codes. Every other code goes
    // to StateChange.
    auto* info = reinterpret_cast<NMLVDISPINFO*>(hdr);
    std::string name = test::NotifyName(hdr->code);
    if (hdr->code != LVN_BEGINLABELEDIT && hdr->code != LVN_ENDLABELEDIT) return StateChange(hdr);
    // A null pszText shows as null, which is how an ending with no text is told apart from an
    // empty one.
    return name + " " + std::to_string(info->item.iItem) + " " +
           (info->item.pszText ? "\"" + std::string(info->item.pszText) + "\"" : "null");
}

TEST_F(ListView, LabelEditingAsksBeforeAndTellsTheTextAfter) {
    HWND h = Report(2, LVS_EDITLABELS);
    describe = EditText;
    SetFocus(h);
    // LVM_EDITLABEL returns the editor window it made for item 1.
    HWND edit = reinterpret_cast<HWND>(SendMessage(h, LVM_EDITLABEL, 1, 0));
    ASSERT_TRUE(edit);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(h, LVM_GETEDITCONTROL, 0, 0)), edit);
    EXPECT_EQ(GetFocus(), edit);
    display.TypeText("renamed");
    display.PressKey(VK_RETURN);
    // Installed before Pump. The accepted rename below depends on this answer of 1 being in place
    // when ENDLABELEDIT is asked.
    answers[LVN_ENDLABELEDIT] = [](NMHDR*) { return LRESULT{1}; };
    EXPECT_EQ(Pump(), (Lines{"BEGINLABELEDIT 1 \"item 1\"", "ENDLABELEDIT 1 \"renamed\""}));
    EXPECT_EQ(Text(h, 1), "renamed");
    // Ending the edit destroys the editor and gives the focus back to the list.
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(GetFocus(), h);

    // Escape ends with no text and changes nothing.
    edit = reinterpret_cast<HWND>(SendMessage(h, LVM_EDITLABEL, 0, 0));
    display.TypeText("lost");
    display.PressKey(VK_ESCAPE);
    // Escape ends the edit with a null text. The item keeps its text even though the installed
    // answer is still 1.
    EXPECT_EQ(Pump(), (Lines{"BEGINLABELEDIT 0 \"item 0\"", "ENDLABELEDIT 0 null"}));
    EXPECT_EQ(Text(h, 0), "item 0");

    // An answer of FALSE refuses the new text; a vetoed beginning makes no editor.
    answers[LVN_ENDLABELEDIT] = [](NMHDR*) { return LRESULT{0}; };
    SendMessage(h, LVM_EDITLABEL, 0, 0);
    display.TypeText("refused");
    display.PressKey(VK_RETURN);
    Pump();
    // With the answer 0 the typed text is dropped.
    EXPECT_EQ(Text(h, 0), "item 0");
    answers[LVN_BEGINLABELEDIT] = [](NMHDR*) { return LRESULT{1}; };
    // A refused beginning returns no editor, and none is left behind.
    EXPECT_FALSE(SendMessage(h, LVM_EDITLABEL, 0, 0));
    EXPECT_FALSE(SendMessage(h, LVM_GETEDITCONTROL, 0, 0));
}

TEST_F(ListView, AClickOnTheSelectedLabelStartsEditingAfterADelay) {
    HWND h = Report(2, LVS_EDITLABELS);
    describe = EditText;
    // The first click selects item 0. Its lines are dropped by the Pump that follows.
    Click(PartPoint(h, 0, LVIR_LABEL));
    Pump();
    POINT p = PartPoint(h, 0, LVIR_LABEL);
    display.Click(p.x, p.y);
    // Handles the second click without taking its lines, so they stay for the Pump below.
    display.PumpMessages();
    // A click on an already selected label waits. Within the double-click time it could still turn
    // into a double click.
    EXPECT_FALSE(SendMessage(h, LVM_GETEDITCONTROL, 0, 0)) << "not before the double-click time";
    display.AdvanceTime(GetDoubleClickTime() + 10);
    // Once the double-click time has passed, the second click's NM_CLICK is followed by the start
    // of editing.
    EXPECT_EQ(Pump(), (Lines{"NM_CLICK 0", "BEGINLABELEDIT 0 \"item 0\""}));
    EXPECT_TRUE(SendMessage(h, LVM_GETEDITCONTROL, 0, 0));
}

// ---- scrolling, redrawing and image lists ---------------------------------------------------

// An empty list has no row to scroll by: nothing moves, and no item rectangle is made up.
TEST_F(ListView, AnEmptyListScrollsNothing) {
    // Every view is tried, each on a fresh list with one column and no items.
    for (DWORD view : {LVS_REPORT, LVS_LIST, LVS_ICON, LVS_SMALLICON}) {
        HWND h = Make(view);
        AddColumn(h, 0, "Name", 100);
        RECT r{LVIR_BOUNDS, 7, 7, 7};
        // With no items the rectangle request fails and gives a zero-size rectangle. It invents no
        // row.
        EXPECT_FALSE(SendMessage(h, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
        EXPECT_EQ(r.right - r.left, 0);
        EXPECT_EQ(r.bottom - r.top, 0);
        // Scrolling by message, by thumb and by page moves nothing, in both directions.
        SendMessage(h, LVM_SCROLL, 500, 1000);
        SendMessage(h, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40), 0);
        SendMessage(h, WM_VSCROLL, SB_PAGEDOWN, 0);
        SendMessage(h, WM_HSCROLL, SB_PAGERIGHT, 0);
        EXPECT_EQ(SendMessage(h, LVM_GETTOPINDEX, 0, 0), 0) << view;
        EXPECT_EQ(GetScrollPos(h, SB_VERT), 0) << view;
        EXPECT_EQ(GetScrollPos(h, SB_HORZ), 0) << view;
        DestroyWindow(h);
    }
}

TEST_F(ListView, ScrollingUsesWholeRowsAndThirtyTwoBitPositions) {
    // Owner data lets 100000 rows exist without items, making the scroll positions large.
    HWND h = Make(LVS_REPORT | LVS_OWNERDATA);
    AddColumn(h, 0, "Name", 100);
    SendMessage(h, LVM_SETITEMCOUNT, 100000, 0);
    int rowHeight = static_cast<int>(ItemRect(h, 0, LVIR_BOUNDS).bottom - ItemRect(h, 0, LVIR_BOUNDS).top);
    // Scrolling by three rows' worth of pixels moves the top index by exactly three.
    SendMessage(h, LVM_SCROLL, 0, 3 * rowHeight);
    EXPECT_EQ(SendMessage(h, LVM_GETTOPINDEX, 0, 0), 3);
    SCROLLINFO si;
    si.fMask = SIF_POS;
    si.nPos = 70000;
    SetScrollInfo(h, SB_VERT, &si, 0);
    // 70000 does not fit the 16-bit thumb position and arrives as 70000 - 65536 = 4464. The list
    // must take the position set on the bar.
    SendMessage(h, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(70000)), 0);
    EXPECT_EQ(SendMessage(h, LVM_GETTOPINDEX, 0, 0), 70000) << "the bar's own 32-bit position, not the 16-bit WParam";
    SendMessage(h, WM_VSCROLL, SB_BOTTOM, 0);
    int page = static_cast<int>(SendMessage(h, LVM_GETCOUNTPERPAGE, 0, 0));
    // SB_BOTTOM puts the last full page on the screen: its top is 100000 minus the rows per page.
    EXPECT_EQ(SendMessage(h, LVM_GETTOPINDEX, 0, 0), 100000 - page);
    RECT header;
    GetWindowRect(reinterpret_cast<HWND>(SendMessage(h, LVM_GETHEADER, 0, 0)), &header);
    // Item rectangles are in client coordinates, so the top row's top equals the header's height.
    EXPECT_EQ(ItemRect(h, 100000 - page, LVIR_BOUNDS).top, header.bottom - header.top)
        << "the top row starts under the header";
}

TEST_F(ListView, SetRedrawSuspendsPaintingUntilItIsBack) {
    HWND h = Report(3);
    ignoredSenders.insert(reinterpret_cast<HWND>(SendMessage(h, LVM_GETHEADER, 0, 0)));
    quiet.erase(NM_CUSTOMDRAW);
    // Every recorded line is a custom-draw stage here, since all other codes are quiet or ignored.
    describe = [](NMHDR* hdr) { return StageName(reinterpret_cast<NMCUSTOMDRAW*>(hdr)->dwDrawStage); };
    // The 50 insertions below would otherwise fill the lines.
    quiet.insert(LVN_INSERTITEM);
    SendMessage(h, WM_SETREDRAW, 0, 0);
    for (int i = 0; i < 50; ++i) AddItem(h, "more");
    InvalidateRect(h, nullptr, 1);
    // While redraw is off, an invalidated list paints nothing.
    EXPECT_EQ(Pump(), Lines{});
    SendMessage(h, WM_SETREDRAW, 1, 0);
    // Turning redraw back on paints once.
    EXPECT_EQ(Pump(), (Lines{"PREPAINT"}));
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    GetScrollInfo(h, SB_VERT, &si);
    // The bar follows the count gathered while redraw was off: 3 + 50 = 53 rows, so the range ends
    // at 52.
    EXPECT_EQ(si.nMax, 52) << "the bar caught up";
}

TEST_F(ListView, ImageListsGoWithTheViewUnlessShared) {
    for (bool shared : {false, true}) {
        HWND h = Make(LVS_REPORT | (shared ? LVS_SHAREIMAGELISTS : 0));
        HIMAGELIST small = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
        HIMAGELIST state = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
        // LVM_SETIMAGELIST returns the list it replaces, none the first time.
        EXPECT_EQ(SendMessage(h, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small)), 0);
        SendMessage(h, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(state));
        EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessage(h, LVM_GETIMAGELIST, LVSIL_SMALL, 0)), small);
        DestroyWindow(h);
        // Without LVS_SHAREIMAGELISTS, destroying the view destroys its image lists. With it they
        // survive, and the test frees them itself.
        EXPECT_EQ(IsImageListHandle(small), shared);
        EXPECT_EQ(IsImageListHandle(state), shared);
        if (shared) {
            ImageList_Destroy(small);
            ImageList_Destroy(state);
        }
    }
    // A system list given to an unshared view survives it.
    HIMAGELIST system = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    // Marked as a system list, it outlives even an unshared view. The mark is taken off again
    // before the list is freed.
    ImageList_SetSystemList(system, true);
    HWND h = Make(LVS_REPORT);
    SendMessage(h, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(system));
    DestroyWindow(h);
    EXPECT_TRUE(IsImageListHandle(system));
    ImageList_SetSystemList(system, false);
    ImageList_Destroy(system);
}

TEST_F(ListView, HitTestsAndRectanglesAgree) {
    HWND h = Report(5);
    // A small image list gives the icon part a real size, so the icon and label points differ.
    HIMAGELIST small = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    SendMessage(h, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
    struct Case {
        int code;
        UINT flags;
    };
    for (const Case& c : {Case{LVIR_ICON, LVHT_ONITEMICON}, Case{LVIR_LABEL, LVHT_ONITEMLABEL}}) {
        RECT r = ItemRect(h, 3, c.code);
        LVHITTESTINFO hit;
        // The centre of each part of item 3 must be reported as that part.
        hit.pt = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        EXPECT_EQ(SendMessage(h, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 3);
        EXPECT_EQ(hit.flags, c.flags);
    }
    LVHITTESTINFO sub;
    // x 150 lies in the Size column (120 to 200), three pixels below the top of row 2.
    sub.pt = {150, (ItemRect(h, 2, LVIR_BOUNDS).top + 3)};
    EXPECT_EQ(SendMessage(h, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&sub)), 2);
    EXPECT_EQ(sub.iSubItem, 1);
    LVHITTESTINFO none;
    // Client point (20, 190) lies below the five rows.
    none.pt = {20, 190};
    EXPECT_EQ(SendMessage(h, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&none)), -1);
    EXPECT_EQ(none.flags, LVHT_NOWHERE);
    // Neighbours by direction, and selections found from a start.
    SetState(h, 1, LVIS_SELECTED, LVIS_SELECTED);
    SetState(h, 4, LVIS_SELECTED, LVIS_SELECTED);
    // LVNI_BELOW takes the next row down from 2. Adding LVNI_SELECTED to LVNI_ABOVE looks upward
    // for the nearest selected row, 1.
    EXPECT_EQ(SendMessage(h, LVM_GETNEXTITEM, 2, LVNI_BELOW), 3);
    EXPECT_EQ(SendMessage(h, LVM_GETNEXTITEM, 2, LVNI_ABOVE | LVNI_SELECTED), 1);
    EXPECT_EQ(SendMessage(h, LVM_GETNEXTITEM, 1, LVNI_SELECTED), 4);
    // No selected item follows 4, the last one selected.
    EXPECT_EQ(SendMessage(h, LVM_GETNEXTITEM, 4, LVNI_SELECTED), -1);
    DestroyWindow(h);
}

TEST_F(ListView, TheHeadersClicksBecomeColumnClicks) {
    HWND h = Report(2);
    HWND header = reinterpret_cast<HWND>(SendMessage(h, LVM_GETHEADER, 0, 0));
    RECT item;
    SendMessage(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    Click(ScreenPointOf(header, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}));
    // A click on the header's second item is told first by the header. The list then reports it as
    // a column click on column 1 with no item.
    EXPECT_EQ(Pump(), (Lines{"HDN_ITEMCLICK", "COLUMNCLICK -1/1"}));
    // A divider dragged in the header resizes the column.
    display.Drag(ScreenPointOf(header, POINT{item.right - 1, 5}), ScreenPointOf(header, POINT{item.right + 29, 5}));
    display.PumpMessages();
    EXPECT_EQ(SendMessage(h, LVM_GETCOLUMNWIDTH, 1, 0), 110);
    // The parent may veto the tracking.
    answers[HDN_BEGINTRACK] = [](NMHDR*) { return LRESULT{1}; };
    SendMessage(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    // The same drag, started from the new edge, must now change nothing.
    display.Drag(ScreenPointOf(header, POINT{item.right - 1, 5}), ScreenPointOf(header, POINT{item.right + 29, 5}));
    display.PumpMessages();
    EXPECT_EQ(SendMessage(h, LVM_GETCOLUMNWIDTH, 1, 0), 110);
}

TEST_F(ListView, OtherViewsLayTheirItemsOut) {
    struct Case {
        DWORD view;
        bool downFirst;  // item 1 below item 0 (list) or beside it
    };
    // List view fills downward first. The small-icon and icon views fill across first.
    for (const Case& c : {Case{LVS_LIST, true}, Case{LVS_SMALLICON, false}, Case{LVS_ICON, false}}) {
        HWND h = Make(c.view);
        for (int i = 0; i < 30; ++i) AddItem(h, "item " + std::to_string(i));
        RECT a = ItemRect(h, 0, LVIR_BOUNDS), b = ItemRect(h, 1, LVIR_BOUNDS);
        if (c.downFirst) {
            EXPECT_EQ(b.left, a.left) << c.view;
            EXPECT_EQ(b.top, a.bottom) << c.view;
        } else {
            EXPECT_EQ(b.top, a.top) << c.view;
            EXPECT_EQ(b.left, a.right) << c.view;
        }
        LVHITTESTINFO hit;
        RECT r = ItemRect(h, 1, LVIR_LABEL);
        hit.pt = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // A hit test at the centre of item 1's label finds item 1 wherever the view put it.
        EXPECT_EQ(SendMessage(h, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1) << c.view;
        DestroyWindow(h);
    }
}

// ---- icon-view layout and work areas --------------------------------------------------------

TEST_F(ListView, IconViewsArrangeFromTheTopOrTheLeftAndKeepTheirPlacesUnlessAutoArranged) {
    struct Case {
        DWORD style;
        bool secondBelowFirst;
        bool reflowsWhenNarrowed;  // without LVM_ARRANGE
    };
    // Only the auto-arranged styles move their items when the window narrows. LVS_ALIGNLEFT fills
    // downward instead of across.
    for (const Case& c : {Case{LVS_ICON, false, false}, Case{LVS_ICON | LVS_AUTOARRANGE, false, true},
                          Case{LVS_SMALLICON | LVS_AUTOARRANGE, false, true},
                          Case{LVS_ICON | LVS_ALIGNLEFT, true, false}}) {
        // A 320 by 240 window, wide enough for items 0 to 2 to share the first line.
        HWND h = Make(c.style, 0, {10, 10, 330, 250});
        for (int i = 0; i < 12; ++i) AddItem(h, "item " + std::to_string(i));
        RECT first = ItemRect(h, 0, LVIR_BOUNDS), second = ItemRect(h, 1, LVIR_BOUNDS);
        if (c.secondBelowFirst) {
            EXPECT_EQ(second.left, first.left) << c.style;
            EXPECT_EQ(second.top, first.bottom) << c.style;
        } else {
            EXPECT_EQ(second.top, first.top) << c.style;
            EXPECT_EQ(second.left, first.right) << c.style;
        }
        // Narrowed to two cells: items beyond the second cell of a line move only when arranged.
        const int cellWidth = first.right - first.left, cellHeight = first.bottom - first.top;
        // Top-aligned views check item 2, the third in the first line. The left-aligned view
        // checks item 1, below the first.
        const int item = c.secondBelowFirst ? 1 : 2;
        const RECT before = ItemRect(h, item, LVIR_BOUNDS);
        // The new size leaves room for two cells a line plus 40 pixels, and three cells down plus
        // 10.
        SetWindowPos(h, nullptr, 0, 0, 2 * cellWidth + 40, 3 * cellHeight + 10, SWP_NOMOVE | SWP_NOZORDER);
        display.PumpMessages();
        const RECT after = ItemRect(h, item, LVIR_BOUNDS);
        const bool moved = after.left != before.left || after.top != before.top;
        EXPECT_EQ(moved, c.reflowsWhenNarrowed) << c.style;
        SendMessage(h, LVM_ARRANGE, 0, 0);
        if (!c.secondBelowFirst) {
            const RECT arranged = ItemRect(h, 2, LVIR_BOUNDS);
            // After arranging in a window two cells wide, item 2 starts the second line, directly
            // under the first item.
            EXPECT_EQ(arranged.left, first.left) << c.style << ": arranged into two cells a line";
            EXPECT_EQ(arranged.top, first.bottom) << c.style;
        }
        // What the view shows and what a hit finds agree wherever the items went.
        RECT label = ItemRect(h, 3, LVIR_LABEL);
        LVHITTESTINFO hit;
        hit.pt = {(label.left + label.right) / 2, (label.top + label.bottom) / 2};
        EXPECT_EQ(SendMessage(h, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 3) << c.style;
        DestroyWindow(h);
    }
}

TEST_F(ListView, AnIconViewAlignedLeftScrollsAcross) {
    // 240 by 160 is too small for 40 items in the columns that LVS_ALIGNLEFT fills downward. The
    // overflow goes sideways.
    HWND h = Make(LVS_ICON | LVS_ALIGNLEFT, 0, {10, 10, 250, 170});
    for (int i = 0; i < 40; ++i) AddItem(h, "item " + std::to_string(i));
    SCROLLINFO across, down;
    across.fMask = down.fMask = SIF_ALL;
    GetScrollInfo(h, SB_HORZ, &across);
    GetScrollInfo(h, SB_VERT, &down);
    EXPECT_GT(across.nMax, 0);
    // The items extend only to the right, so there is no vertical range.
    EXPECT_EQ(down.nMax, 0);
    const RECT first = ItemRect(h, 0, LVIR_BOUNDS);
    SendMessage(h, WM_HSCROLL, SB_LINEDOWN, 0);
    // One line of horizontal scrolling moves the items by exactly one cell width.
    EXPECT_EQ(ItemRect(h, 0, LVIR_BOUNDS).left, first.left - (first.right - first.left));
    DestroyWindow(h);
}

TEST_F(ListView, WorkAreasHoldTheItemsInOrderAndStopScrolling) {
    struct Case {
        DWORD align;
        bool secondBelowFirst;
    };
    for (const Case& c : {Case{LVS_ALIGNTOP, false}, Case{LVS_ALIGNLEFT, true}}) {
        // A 400 by 280 window, with LVS_ALIGNTOP filling rows and LVS_ALIGNLEFT filling columns.
        HWND h = Make(LVS_ICON | c.align, 0, {10, 10, 410, 290});
        for (int i = 0; i < 20; ++i) AddItem(h, "item " + std::to_string(i));
        // Item 0's place with no work areas, kept to compare once the areas are taken away.
        const RECT plain = ItemRect(h, 0, LVIR_BOUNDS);
        const int w = plain.right - plain.left, ht = plain.bottom - plain.top;
        // Room for two by two cells in the first area; the second takes the rest.
        const RECT areas[] = {{20, 15, 20 + 2 * w + 5, 15 + 2 * ht + 5}, {250, 15, 400, 60}};
        ASSERT_EQ(SendMessage(h, LVM_SETWORKAREAS, 2, reinterpret_cast<LPARAM>(areas)), 1);
        UINT count = 0;
        SendMessage(h, LVM_GETNUMBEROFWORKAREAS, 0, reinterpret_cast<LPARAM>(&count));
        EXPECT_EQ(count, 2u);
        RECT back[2] = {};
        SendMessage(h, LVM_GETWORKAREAS, 2, reinterpret_cast<LPARAM>(back));
        EXPECT_EQ(back[1].left, 250);
        EXPECT_EQ(back[1].bottom, 60);

        auto origin = [&](int item) {
            RECT r = ItemRect(h, item, LVIR_BOUNDS);
            return POINT{r.left, r.top};
        };
        EXPECT_EQ(origin(0).x, 20);
        EXPECT_EQ(origin(0).y, 15);
        // Item 1 goes beside item 0 when filling rows and below it when filling columns.
        EXPECT_EQ(origin(1).x, c.secondBelowFirst ? 20 : 20 + w) << c.align;
        EXPECT_EQ(origin(1).y, c.secondBelowFirst ? 15 + ht : 15) << c.align;
        // In both orders item 3 takes the fourth cell, diagonal from the first.
        EXPECT_EQ(origin(3).x, 20 + w);
        EXPECT_EQ(origin(3).y, 15 + ht);
        EXPECT_EQ(origin(4).x, 250) << "the fifth item opens the second area";
        EXPECT_EQ(origin(4).y, 15);
        RECT label = ItemRect(h, 4, LVIR_LABEL);
        LVHITTESTINFO hit;
        hit.pt = {(label.left + label.right) / 2, (label.top + label.bottom) / 2};
        EXPECT_EQ(SendMessage(h, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 4);
        // Items are in the areas, not in a scrolled grid.
        SCROLLINFO si;
        si.fMask = SIF_ALL;
        GetScrollInfo(h, c.align == LVS_ALIGNLEFT ? SB_HORZ : SB_VERT, &si);
        // Items placed in work areas give no scroll range along the fill direction.
        EXPECT_EQ(si.nMax, 0) << c.align;
        SendMessage(h, LVM_SCROLL, 0, 500);
        // Scrolling by 500 pixels leaves the items where the areas put them.
        EXPECT_EQ(origin(0).y, 15);

        // Zero areas with no array removes them.
        SendMessage(h, LVM_SETWORKAREAS, 0, 0);
        EXPECT_EQ(origin(0).x, plain.left) << "no areas: the whole client area again";
        EXPECT_EQ(origin(0).y, plain.top);
        DestroyWindow(h);
    }
}

// The longest run of pixels in one row of r that differ from the background.
int LongestRunOfInk(const test::ScreenShot& shot, HWND h, RECT r, COLORREF background) {
    int longest = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left, run = 0; x < r.right; ++x) {
            run = shot.ClientPixel(h, x, y) != background ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    return longest;
}

// Counts the rows of r that hold at least one pixel unlike the background. Each row stops at its
// first such pixel.
int RowsWithInk(const test::ScreenShot& shot, HWND h, RECT r, COLORREF background) {
    int rows = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        bool ink = false;
        for (int x = r.left; x < r.right && !ink; ++x) ink = shot.ClientPixel(h, x, y) != background;
        rows += ink;
    }
    return rows;
}

TEST_F(ListView, IconCaptionsWrapUnlessTheStyleKeepsThemOnOneLine) {
    for (bool wrap : {true, false}) {
        HWND h = Make(LVS_ICON | (wrap ? 0 : LVS_NOLABELWRAP));
        // The caption is too wide for one icon cell, so it needs more than one line when wrapping
        // is allowed.
        AddItem(h, "lilt limit tilt lilt limit");
        UpdateWindow(h);
        const RECT label = ItemRect(h, 0, LVIR_LABEL);
        test::ScreenShot shot;
        TEXTMETRIC tm;
        HDC dc = GetDC(h);
        auto font = reinterpret_cast<HFONT>(SendMessage(h, WM_GETFONT, 0, 0));
        // A list with no font set returns null for WM_GETFONT. DEFAULT_GUI_FONT is then used for
        // the metrics.
        SelectObject(dc, font ? font : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
        GetTextMetrics(dc, &tm);
        ReleaseDC(h, dc);
        const int rows = RowsWithInk(shot, h, label, GetSysColor(COLOR_WINDOW));
        if (wrap)
            EXPECT_GT(rows, tm.tmHeight) << "two lines of text";
        else
            EXPECT_LE(rows, tm.tmHeight) << "one line of text";
        // Only a wrapped label gets a rectangle taller than one line with two pixels to spare.
        EXPECT_EQ(wrap, label.bottom - label.top > tm.tmHeight + 2);
        DestroyWindow(h);
    }
}

// ---- hot tracking ---------------------------------------------------------------------------

TEST_F(ListView, CaptionsAreUnderlinedWhileHotOrWhileNotAsTheStylesAsk) {
    struct Case {
        DWORD exStyle;
        bool hotUnderlined;
        bool coldUnderlined;
    };
    // Each style underlines only the kind of item it names, hot or cold. Both together underline
    // every caption.
    for (const Case& c : {Case{0, false, false}, Case{LVS_EX_UNDERLINEHOT, true, false},
                          Case{LVS_EX_UNDERLINECOLD, false, true},
                          Case{LVS_EX_UNDERLINEHOT | LVS_EX_UNDERLINECOLD, true, true}}) {
        HWND h = Make(LVS_LIST, c.exStyle);
        AddItem(h, "lilt lilt");
        AddItem(h, "lilt lilt");
        POINT over = PartPoint(h, 0, LVIR_LABEL);
        display.MoveMouse(over.x, over.y);
        display.PumpMessages();
        // The item under the mouse becomes the hot item.
        EXPECT_EQ(SendMessage(h, LVM_GETHOTITEM, 0, 0), 0);
        UpdateWindow(h);
        test::ScreenShot shot;
        const COLORREF back = GetSysColor(COLOR_WINDOW);
        // Lowercase l, i and t leave no long row of ink; only a line under them does.
        EXPECT_EQ(LongestRunOfInk(shot, h, ItemRect(h, 0, LVIR_LABEL), back) > 20, c.hotUnderlined) << c.exStyle;
        EXPECT_EQ(LongestRunOfInk(shot, h, ItemRect(h, 1, LVIR_LABEL), back) > 20, c.coldUnderlined) << c.exStyle;
        display.MoveMouse(5, 5);  // off the list: nothing is hot
        display.PumpMessages();
        EXPECT_EQ(SendMessage(h, LVM_GETHOTITEM, 0, 0), -1);
        DestroyWindow(h);
    }
}

TEST_F(ListView, OneClickActivationShowsTheHandOverItemsAndActivatesOnAClick) {
    const HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    for (DWORD exStyle : {DWORD{0}, LVS_EX_ONECLICKACTIVATE}) {
        HWND h = Report(3, 0, exStyle);
        POINT item = PartPoint(h, 1, LVIR_LABEL);
        display.MoveMouse(item.x, item.y);
        display.PumpMessages();
        // The hand cursor shows over an item only with one-click activation.
        EXPECT_EQ(GetCursor() == hand, exStyle != 0) << exStyle;
        // Client point (20, 150) lies below the three rows. No item is there, so no hand.
        POINT empty = ScreenPointOf(h, POINT{20, 150});
        display.MoveMouse(empty.x, empty.y);
        display.PumpMessages();
        EXPECT_NE(GetCursor(), hand);
        Click(item);
        Lines got = Pump();
        const bool activated = std::find(got.begin(), got.end(), "ITEMACTIVATE 1") != got.end();
        // Only one-click activation turns a single click into LVN_ITEMACTIVATE.
        EXPECT_EQ(activated, exStyle != 0) << exStyle;
        DestroyWindow(h);
    }
}

TEST_F(ListView, FlatScrollBarsLoseTheirRelief) {
    struct Case {
        bool flatFirst;
        bool flatNow;
    };
    // The three cases are never flat, made flat after creation, and flat at creation then turned
    // off again.
    for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, false}}) {
        HWND h = Report(40, 0, c.flatFirst ? LVS_EX_FLATSB : 0);
        // wParam is the mask, so only LVS_EX_FLATSB is changed and the other extended styles are
        // kept.
        SendMessage(h, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FLATSB, c.flatNow ? LVS_EX_FLATSB : 0);
        display.PumpMessages();
        const RECT bar = win::ScrollBarRectOnScreen(h, SB_VERT);
        ASSERT_FALSE(IsRectEmpty(&bar));
        win::ScrollState state;
        ASSERT_TRUE(win::GetScrollState(h, SB_VERT, state));
        // Lays the vertical bar out from its scroll state and on-screen size, to find where the
        // thumb starts.
        const win::ScrollGeometry g = win::LayOutScrollBar(state, bar.bottom - bar.top, bar.right - bar.left);
        ASSERT_GT(g.thumbLength, 0);
        test::ScreenShot shot;
        // The thumb's top-left corner: lit in relief, shadowed when flat.
        const COLORREF corner = shot.Pixel(bar.left, bar.top + g.thumbStart);
        EXPECT_EQ(corner, GetSysColor(c.flatNow ? COLOR_3DSHADOW : COLOR_3DLIGHT)) << c.flatFirst << c.flatNow;
        // The screen is saved as a picture only when PARCH_SAVE_PICTURES names a folder, and only
        // in the flat case.
        if (const char* folder = std::getenv("PARCH_SAVE_PICTURES"); folder && c.flatNow) {
            HBITMAP screen = CaptureScreen();
            EXPECT_TRUE(SavePng(screen, std::string(folder) + "/list-view-flat-scroll-bars.png"));
            DeleteObject(screen);
        }
        DestroyWindow(h);
    }
}

// ---- the look of a report view --------------------------------------------------------------

HBITMAP SolidBitmap(int width, int height, COLORREF colour) {
    // Returns a bitmap filled with colour and then painted in the window colour inside a 3-pixel
    // frame. A 16 by 16 bitmap keeps a 10 by 10 centre at (3, 3) to (13, 13). The caller owns the
    // bitmap.
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    RECT inner{3, 3, width - 3, height - 3};
    FillRect(dc, &inner, GetSysColorBrush(COLOR_WINDOW));
    // Selecting the old object back releases the bitmap from the memory DC before the DC is
    // deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

TEST_F(ListView, AReportWithChecksIconsSortArrowGridAndShadedRows) {
    HWND h = Report(0, 0, LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    // A third column at x 200 to 280, past Name and Size.
    AddColumn(h, 2, "Kind", 80);
    HIMAGELIST small = ImageList_Create(16, 16, ILC_COLOR32, 2, 1);
    for (COLORREF c : {RGB(200, 40, 40), RGB(40, 120, 200)}) {
        HBITMAP b = SolidBitmap(16, 16, c);
        ImageList_Add(small, b, nullptr);
        // ImageList_Add keeps its own copy of the bitmap, as the image list API does, so each
        // bitmap can be deleted here.
        DeleteObject(b);
    }
    SendMessage(h, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
    for (int i = 0; i < 8; ++i) {
        int index = AddItem(h, "Document " + std::to_string(i) + ".pdf", i,
                            {std::to_string((i + 1) * 1234) + " KB", i % 2 ? "PDF" : "Text"});
        LVITEM image;
        image.mask = LVIF_IMAGE;
        image.iItem = index;
        // Even items show image 0 and odd items image 1.
        image.iImage = i % 2;
        SendMessage(h, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&image));
    }
    SetState(h, 1, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
    SetState(h, 3, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
    SetFocus(h);
    SetState(h, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    HWND header = reinterpret_cast<HWND>(SendMessage(h, LVM_GETHEADER, 0, 0));
    HDITEM sort;
    sort.mask = HDI_FORMAT;
    // HDF_SORTUP asks the header to draw a sort arrow on the Name column.
    sort.fmt = HDF_STRING | HDF_SORTUP;
    SendMessage(header, HDM_SETITEM, 0, reinterpret_cast<LPARAM>(&sort));
    const COLORREF kShade = RGB(235, 240, 250);
    answers[NM_CUSTOMDRAW] = [&](NMHDR* hdr) -> LRESULT {
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
        // The header's own custom-draw notifications reach this answer too. Anything not from the
        // list is left to default drawing.
        if (hdr->hwndFrom != h) return CDRF_DODEFAULT;
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        // Odd rows get a shaded background, and even rows keep the default.
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && cd->nmcd.dwItemSpec % 2) cd->clrTextBk = kShade;
        return CDRF_DODEFAULT;
    };
    InvalidateRect(h, nullptr, 1);
    UpdateWindow(h);
    UpdateWindow(header);

    test::ScreenShot shot;
    RECT row1 = ItemRect(h, 1, LVIR_BOUNDS);
    // x 200 is the first pixel of the Kind column. Row 1 is odd, checked and not selected.
    EXPECT_EQ(shot.ClientPixel(h, 200, row1.top + 2), kShade) << "odd rows shaded";
    RECT row4 = ItemRect(h, 4, LVIR_BOUNDS);
    EXPECT_EQ(shot.ClientPixel(h, 200, row4.top + 2), GetSysColor(COLOR_WINDOW));
    RECT icon = ItemRect(h, 3, LVIR_ICON);
    // One pixel in from the icon's corner falls on the 3-pixel coloured frame, not the
    // window-coloured centre. Item 3 uses image 1, the blue one.
    EXPECT_EQ(shot.ClientPixel(h, icon.left + 1, icon.top + 1), RGB(40, 120, 200)) << "the item's icon";
    RECT headerItem;
    SendMessage(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&headerItem));
    int arrow = 0;
    // Counts button-shadow pixels in the rightmost 24 pixels of the Name header item, where the
    // arrow is drawn.
    for (int y = headerItem.top; y < headerItem.bottom; ++y)
        for (int x = headerItem.right - 24; x < headerItem.right; ++x)
            arrow += shot.ClientPixel(header, x, y) == GetSysColor(COLOR_BTNSHADOW);
    EXPECT_GT(arrow, 10) << "a sort arrow at the right of the sorted column";

    if (const char* folder = std::getenv("PARCH_SAVE_PICTURES")) {
        // The folder is made first, so saving works even if it did not exist.
        std::filesystem::create_directories(folder);
        HBITMAP screen = CaptureScreen();
        EXPECT_TRUE(SavePng(screen, std::string(folder) + "/list-view-report.png"));
        DeleteObject(screen);
    }
    DestroyWindow(h);
}

}  // namespace
}  // namespace parch::listviewtest
