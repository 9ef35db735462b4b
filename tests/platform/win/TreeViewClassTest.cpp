// The "SysTreeView32" class. No other implementation of the control runs here to compare with,
// so the expected answers and notification sequences below are written from the control's
// public documentation: what each TVM_ message answers, which notifications the mouse and
// keyboard paths send and in what order (NM_CLICK before the selection moves; TVN_SELCHANGING
// and TVN_ITEMEXPANDING may veto), that TVM_EXPAND notifies only until TVIS_EXPANDEDONCE is
// set, and the custom-draw stages with the answers that ask for the next ones.

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/gdi/SystemColors.h"
#include "platform/gdi/Utf8Text.h"
#include "platform/win/TreeViewItems.h"
#include "tests/platform/win/NotifyTestSupport.h"

namespace parch::treeviewtest {
namespace {

using Lines = std::vector<std::string>;

// Tests the item store on its own. Insert(parent, after) places a node under `parent` (null means
// a root) after the sibling `after` (null means first). Rows lists only the visible nodes in
// display order.
TEST(TreeViewItems, RowsFollowExpansionAndStaleHandlesFindNothing) {
    win::TreeViewItems items;
    win::TreeNode* a = items.Insert(nullptr, nullptr);
    // `b` follows `a` among the roots, and `a2` follows `a1` under `a`.
    win::TreeNode* b = items.Insert(nullptr, a);
    win::TreeNode* a1 = items.Insert(a, nullptr);
    win::TreeNode* a2 = items.Insert(a, a1);
    EXPECT_EQ(items.Rows().size(), 2u);
    EXPECT_EQ(items.RowOf(a1), -1);
    // Bit 0x20 is TVIS_EXPANDED. Invalidate follows each direct state change, so Rows and RowOf
    // see the new state.
    a->state |= 0x20;  // expanded
    items.Invalidate();
    // Expanded, the rows are A 0, A1 1, A2 2 and B 3, hence the four rows, row 2 for A2 and row 3
    // for B.
    EXPECT_EQ(items.Rows().size(), 4u);
    EXPECT_EQ(items.RowOf(a2), 2);
    EXPECT_EQ(items.RowOf(b), 3);
    a->state &= ~0x20u;
    items.Invalidate();
    EXPECT_EQ(items.RowOf(a2), -1) << "a hidden node keeps no row";

    // The handles are kept before the erase, because the nodes are gone after it.
    std::uintptr_t gone = a1->id, aId = a->id;
    std::vector<std::uintptr_t> order;
    // Erase calls the callback for every node it removes, a and its two children. `order` records
    // the visiting order.
    items.Erase(a, [&](win::TreeNode& n) { order.push_back(n.id); });
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order.back(), aId) << "children go before their parent";
    EXPECT_EQ(items.Find(gone), nullptr);
    EXPECT_EQ(items.Count(), 1);
    EXPECT_EQ(items.Roots(), b);
    EXPECT_EQ(items.RowOf(b), 0);
    // A handle is never given again.
    win::TreeNode* c = items.Insert(nullptr, b);
    // The new node's handle differs from the erased `a1`'s, so an old handle cannot come to name a
    // new item.
    EXPECT_NE(c->id, gone);
}

// A chain 100000 deep, each node the only child of the one before, is erased with the callback
// counting every node. That depth works only if the erase does not recurse once per level.
TEST(TreeViewItems, DeepChainsEraseWithoutRecursion) {
    win::TreeViewItems items;
    win::TreeNode* parent = nullptr;
    for (int i = 0; i < 100000; ++i) parent = items.Insert(parent, nullptr);
    int seen = 0;
    items.Erase(items.Roots(), [&](win::TreeNode&) { ++seen; });
    EXPECT_EQ(seen, 100000);
    EXPECT_EQ(items.Count(), 0);
}

// Fixture for the SysTreeView32 tests. Notifications the parent receives are turned into lines
// such as "SELCHANGED 2 A>B", and `names` maps item handles back to the test's texts.
class TreeView : public test::NotifyTest {
protected:
    void SetUp() override {
        NotifyTest::SetUp();
        // `codeNames` gives each recorded notification its leading word. A code missing from it
        // would not read as these names in the expected lines.
        codeNames = {{TVN_SELCHANGING, "SELCHANGING"},  {TVN_SELCHANGED, "SELCHANGED"},
                     {TVN_ITEMEXPANDING, "EXPANDING"},  {TVN_ITEMEXPANDED, "EXPANDED"},
                     {TVN_DELETEITEM, "DELETE"},        {TVN_GETDISPINFO, "GETDISPINFO"},
                     {TVN_BEGINLABELEDIT, "BEGINEDIT"}, {TVN_ENDLABELEDIT, "ENDEDIT"},
                     {TVN_KEYDOWN, "KEYDOWN"},          {NM_CLICK, "NM_CLICK"},
                     {NM_DBLCLK, "NM_DBLCLK"},          {NM_RCLICK, "NM_RCLICK"},
                     {NM_RETURN, "NM_RETURN"},          {NM_CUSTOMDRAW, "CUSTOMDRAW"}};
        // Focus, custom-draw and key-down notifications are left out of the recorded lines so that
        // sequences stay short. A test that needs custom draw erases its code from this set.
        ignored = {NM_SETFOCUS, NM_KILLFOCUS, NM_CUSTOMDRAW, TVN_KEYDOWN};
        // `describe` adds the details after the name. For selection it gives the action and then
        // the old and new item names, with "-" for none, so " 0 ->A2a" means action 0 from no item
        // to A2a. For expansion it gives + or - and the item, for deletion the item, and for an
        // edit's end the text, or "(cancel)" when the text is null.
        describe = [this](const NMHDR& h) -> std::string {
            switch (h.code) {
                case TVN_SELCHANGING:
                case TVN_SELCHANGED: {
                    const auto& nm = reinterpret_cast<const NMTREEVIEW&>(h);
                    return " " + std::to_string(nm.action) + " " + NameOf(nm.itemOld.hItem) + ">" +
                           NameOf(nm.itemNew.hItem);
                }
                case TVN_ITEMEXPANDING:
                case TVN_ITEMEXPANDED: {
                    const auto& nm = reinterpret_cast<const NMTREEVIEW&>(h);
                    return std::string(nm.action == TVE_EXPAND ? " +" : " -") + NameOf(nm.itemNew.hItem);
                }
                case TVN_DELETEITEM: return " " + NameOf(reinterpret_cast<const NMTREEVIEW&>(h).itemOld.hItem);
                case TVN_ENDLABELEDIT: {
                    const auto& nm = reinterpret_cast<const NMTVDISPINFO&>(h);
                    return std::string(" ") + (nm.item.pszText ? nm.item.pszText : "(cancel)");
                }
                case NM_CUSTOMDRAW: {
                    const auto& cd = reinterpret_cast<const NMTVCUSTOMDRAW&>(h);
                    // Custom-draw lines carry the stage number and, for item stages, the item name
                    // and "L" with its level.
                    std::string s = " " + std::to_string(cd.nmcd.dwDrawStage);
                    if (cd.nmcd.dwDrawStage & CDDS_ITEM)
                        s += " " + NameOf(reinterpret_cast<HTREEITEM>(cd.nmcd.dwItemSpec)) + " L" +
                             std::to_string(cd.iLevel);
                    return s;
                }
                default: return "";
            }
        };
    }

    // "-" stands for no item, and "?" for a handle the test never inserted.
    std::string NameOf(HTREEITEM item) {
        if (!item) return "-";
        auto it = names.find(item);
        return it == names.end() ? "?" : it->second;
    }

    HWND MakeTree(DWORD style, RECT r = {10, 10, 260, 210}) {
        tree = Make("SysTreeView32", style, r);
        return tree;
    }

    // `after` takes a sibling or one of TVI_FIRST, TVI_LAST or TVI_SORT. A `children` of -2 leaves
    // cChildren out, and any other value, such as I_CHILDRENCALLBACK, is passed with
    // TVIF_CHILDREN.
    HTREEITEM Insert(const std::string& text, HTREEITEM parentItem = TVI_ROOT, HTREEITEM after = TVI_LAST,
                     int children = -2) {
        TVINSERTSTRUCT ins;
        ins.hParent = parentItem;
        ins.hInsertAfter = after;
        ins.item.mask = TVIF_TEXT | TVIF_PARAM;
        // `copy` gives a writable buffer, because pszText is a non-const pointer. The text
        // "@callback" instead stores LPSTR_TEXTCALLBACK, so the parent is asked for the text
        // through TVN_GETDISPINFO.
        std::string copy = text;
        ins.item.pszText = text == "@callback" ? LPSTR_TEXTCALLBACK : copy.data();
        // Each item's lParam is 100 plus the count of named items, so items get 100, 101, 102 and
        // so on in insertion order. The sort and deletion tests rely on that.
        ins.item.lParam = static_cast<LPARAM>(names.size() + 100);
        if (children != -2) {
            ins.item.mask |= TVIF_CHILDREN;
            ins.item.cChildren = children;
        }
        auto item = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
        // Only handles the control returned are named, so a refused insert adds no entry.
        if (item) names[item] = text;
        return item;
    }

    // A tree:  A (A1, A2 (A2a)), B, C (C1)
    void Fill() {
        a = Insert("A");
        a1 = Insert("A1", a);
        a2 = Insert("A2", a);
        a2a = Insert("A2a", a2);
        b = Insert("B");
        c = Insert("C");
        c1 = Insert("C1", c);
    }

    // TVM_GETNEXTITEM takes the TVGN_ relation in wParam and the starting item in lParam. A null
    // start serves relations such as TVGN_ROOT and TVGN_CARET.
    HTREEITEM Next(HTREEITEM item, UINT how) {
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
    }
    HTREEITEM Caret() { return Next(nullptr, TVGN_CARET); }
    UINT State(HTREEITEM item) {
        // The 0xFFFF mask asks for every state bit at once.
        return static_cast<UINT>(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), 0xFFFF));
    }
    bool Expanded(HTREEITEM item) { return (State(item) & TVIS_EXPANDED) != 0; }
    LRESULT Expand(HTREEITEM item, UINT code) {
        return SendMessage(tree, TVM_EXPAND, code, reinterpret_cast<LPARAM>(item));
    }
    std::string Text(HTREEITEM item) {
        char buffer[64] = {};
        TVITEM it;
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = buffer;
        it.cchTextMax = sizeof buffer;
        // A refused TVM_GETITEM, as for a deleted handle, reads as "(none)". The text comes back
        // in UTF-8 into a 64-byte buffer.
        return SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)) ? buffer : "(none)";
    }
    RECT ItemRect(HTREEITEM item, bool textOnly) {
        RECT r{};
        // TVM_GETITEMRECT reads the item handle from the start of the RECT and overwrites it with
        // the rectangle. A wParam of 1 asks for the label only, and 0 for the whole row.
        std::memcpy(static_cast<void*>(&r), &item, sizeof item);  // the item goes in, the rectangle comes out
        // The all -1 RECT marks a failed call, as for an item inside a collapsed parent.
        if (!SendMessage(tree, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&r))) return RECT{-1, -1, -1, -1};
        return r;
    }
    // The centre of the item's label in screen coordinates, the point the mouse tests click.
    POINT LabelPoint(HTREEITEM item) {
        RECT r = ItemRect(item, true);
        return ScreenPointOf(tree, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Returns the TVHT_ flags for a client point and, when asked, the item found there.
    UINT HitFlags(int x, int y, HTREEITEM* hit = nullptr) {
        TVHITTESTINFO info;
        info.pt = POINT{x, y};
        HTREEITEM found =
            reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
        if (hit) *hit = found;
        return info.flags;
    }

    HWND tree = nullptr;
    std::map<HTREEITEM, std::string> names;
    HTREEITEM a{}, a1{}, a2{}, a2a{}, b{}, c{}, c1{};
};

TEST_F(TreeView, InsertionPlacesAndNavigationFindsItems) {
    MakeTree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
    Fill();
    // TVI_SORT compares texts, so "Bb" lands after "B" and before "C". TVI_FIRST makes "First" the
    // first root, and "AfterA1" goes right after A1 under A.
    HTREEITEM sorted = Insert("Bb", TVI_ROOT, TVI_SORT);  // between B and C
    HTREEITEM first = Insert("First", TVI_ROOT, TVI_FIRST);
    HTREEITEM afterA1 = Insert("AfterA1", a, a1);
    // The 7 items of Fill plus the 3 just inserted make 10.
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 10);

    Expand(a, TVE_EXPAND);
    struct Case {
        HTREEITEM from;
        UINT how;
        HTREEITEM expected;
    };
    // Only A is expanded, so A's children are visible and A2a, inside the collapsed A2, is not.
    // The visible relations skip hidden rows, and TVGN_LASTVISIBLE is C, since C1 is hidden.
    // Nothing has been selected yet, so the caret is null.
    for (const Case& k : {Case{nullptr, TVGN_ROOT, first}, Case{first, TVGN_NEXT, a}, Case{a1, TVGN_NEXT, afterA1},
                          Case{afterA1, TVGN_PREVIOUS, a1}, Case{b, TVGN_NEXT, sorted}, Case{sorted, TVGN_NEXT, c},
                          Case{a2a, TVGN_PARENT, a2}, Case{a, TVGN_PARENT, nullptr}, Case{a, TVGN_CHILD, a1},
                          Case{nullptr, TVGN_CHILD, first}, Case{nullptr, TVGN_FIRSTVISIBLE, first},
                          Case{a, TVGN_NEXTVISIBLE, a1}, Case{a2, TVGN_NEXTVISIBLE, b} /* A2 collapsed */,
                          Case{b, TVGN_PREVIOUSVISIBLE, a2}, Case{a2a, TVGN_NEXTVISIBLE, nullptr} /* hidden */,
                          Case{nullptr, TVGN_LASTVISIBLE, c}, Case{nullptr, TVGN_CARET, nullptr}}) {
        // Comparing names rather than handles makes a failure print which item came back.
        EXPECT_EQ(NameOf(Next(k.from, k.how)), NameOf(k.expected)) << NameOf(k.from) << " how " << k.how;
    }

    // A stale handle is refused everywhere.
    SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a2));
    EXPECT_EQ(Text(a2a), "(none)");
    EXPECT_EQ(Next(a2, TVGN_NEXT), nullptr);
    EXPECT_EQ(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a2)), 0);
}

TEST_F(TreeView, TextsTravelAsUtf8AndUtf16AndCallbacksAreAsked) {
    MakeTree(TVS_HASBUTTONS | TVS_LINESATROOT);
    // The literal is split so that the "e" is not read as part of the last hex escape. The text is
    // "Grüße" in UTF-8.
    HTREEITEM item = Insert(
        "Gr\xC3\xBC\xC3\x9F"
        "e");
    TVITEMW wide;
    char16_t buffer[16] = {};
    wide.mask = TVIF_TEXT;
    wide.hItem = item;
    wide.pszText = buffer;
    wide.cchTextMax = 16;
    // TVM_GETITEMW returns the same text converted to UTF-16.
    ASSERT_TRUE(SendMessage(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&wide)));
    EXPECT_EQ(std::u16string(buffer), u"Gr\u00FC\u00DFe");
    // A small buffer is cut, never left unterminated nor cut inside a character.
    char small[4];
    TVITEM narrow;
    narrow.mask = TVIF_TEXT;
    narrow.hItem = item;
    narrow.pszText = small;
    narrow.cchTextMax = 4;
    SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&narrow));
    // The buffer holds 4 bytes. "Gr" takes 2, "ü" needs 2 more, and the terminator needs 1, so
    // "Grü" would not fit. The copy stops after "Gr" rather than split the character or drop the
    // terminator.
    EXPECT_STREQ(small, "Gr");

    char16_t newText[] = u"\u00C4ra";
    wide.pszText = newText;
    SendMessage(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&wide));
    // Text set through the wide message is stored and read back as UTF-8.
    EXPECT_EQ(Text(item), "\xC3\x84ra");

    // Text and children asked of the parent.
    answer = [](NMHDR& h) -> std::optional<LRESULT> {
        // The handler fills only the fields whose mask bits the control asks for, and returns 0
        // for TVN_GETDISPINFO. Every other code falls through to the default answer.
        if (h.code != TVN_GETDISPINFO) return std::nullopt;
        auto& di = reinterpret_cast<NMTVDISPINFO&>(h);
        if (di.item.mask & TVIF_TEXT)
            std::snprintf(di.item.pszText, static_cast<std::size_t>(di.item.cchTextMax), "asked");
        if (di.item.mask & TVIF_CHILDREN) di.item.cChildren = 1;
        return 0;
    };
    // The item's text and child count are both left for the parent to supply.
    HTREEITEM lazy = Insert("@callback", TVI_ROOT, TVI_LAST, I_CHILDRENCALLBACK);
    // The inserts' notifications are drained, so only the text request is counted.
    Take();
    EXPECT_EQ(Text(lazy), "asked");
    // One read of the text asks the parent exactly once.
    EXPECT_EQ(Take(), (Lines{"GETDISPINFO"}));
    RECT line = ItemRect(lazy, false);
    int indent = static_cast<int>(SendMessage(tree, TVM_GETINDENT, 0, 0));
    // The first indent of the row is the button column, because TVS_LINESATROOT gives root items
    // one. A button is drawn only for items with children, so hitting it shows the callback's
    // answer of 1 child was used.
    EXPECT_EQ(HitFlags(indent / 2, (line.top + line.bottom) / 2), TVHT_ONITEMBUTTON)
        << "the asked child makes a button";
}

TEST_F(TreeView, ExpandByMessageTellsOnlyUntilExpandedOnceButTheUserAlways) {
    MakeTree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
    Fill();
    Take();
    struct Step {
        UINT code;
        LRESULT result;
        Lines notes;
        bool expanded;
    };
    // The first expand of A notifies both EXPANDING and EXPANDED. Once TVIS_EXPANDEDONCE is set,
    // later expands, collapses and toggles by message succeed silently. Each step returns 1 and
    // leaves the expanded state shown.
    for (const Step& s :
         {Step{TVE_EXPAND, 1, {"EXPANDING +A", "EXPANDED +A"}, true}, Step{TVE_EXPAND, 1, {}, true},
          Step{TVE_COLLAPSE, 1, {}, false}, Step{TVE_TOGGLE, 1, {}, true}, Step{TVE_TOGGLE, 1, {}, false}}) {
        EXPECT_EQ(Expand(a, s.code), s.result);
        EXPECT_EQ(Take(), s.notes) << s.code;
        EXPECT_EQ(Expanded(a), s.expanded);
    }
    EXPECT_TRUE(State(a) & TVIS_EXPANDEDONCE);
    // B has no children, so the expand is refused with 0.
    EXPECT_EQ(Expand(b, TVE_EXPAND), 0) << "no children, nothing to expand";

    // A veto keeps the item closed.
    answer = [](NMHDR& h) -> std::optional<LRESULT> {
        // A nonzero answer to TVN_ITEMEXPANDING vetoes the expansion.
        return h.code == TVN_ITEMEXPANDING ? std::optional<LRESULT>(1) : std::nullopt;
    };
    // The veto makes TVM_EXPAND return 0, and EXPANDED is never sent.
    EXPECT_EQ(Expand(c, TVE_EXPAND), 0);
    EXPECT_EQ(Take(), (Lines{"EXPANDING +C"}));
    EXPECT_FALSE(Expanded(c));
    answer = nullptr;

    // The user's click on the button asks every time.
    display.PumpMessages();
    // A's row and half the indent locate the centre of A's button in screen coordinates.
    RECT line = ItemRect(a, false);
    int indent = static_cast<int>(SendMessage(tree, TVM_GETINDENT, 0, 0));
    POINT button = ScreenPointOf(tree, indent / 2, (line.top + line.bottom) / 2);
    // A click on the button, unlike TVM_EXPAND, notifies even though A was expanded once already.
    display.Click(button.x, button.y);
    EXPECT_EQ(Pump(), (Lines{"EXPANDING +A", "EXPANDED +A"}));
    display.AdvanceTime(1000);  // not a double click
    display.Click(button.x, button.y);
    EXPECT_EQ(Pump(), (Lines{"EXPANDING -A", "EXPANDED -A"}));
    EXPECT_FALSE(Expanded(a));

    // Collapsing over the caret moves it to the collapsed item.
    Expand(a, TVE_EXPAND);
    Expand(a2, TVE_EXPAND);
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a2a));
    // A2a is inside the part collapsing away, so the caret moves up to A, the collapsed item
    // itself.
    Expand(a, TVE_COLLAPSE);
    EXPECT_EQ(NameOf(Caret()), "A");
}

TEST_F(TreeView, SelectionAsksThenTellsAndMayBeRefused) {
    MakeTree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
    Fill();
    Take();
    // The call succeeds even though A2a is inside two collapsed parents.
    EXPECT_EQ(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a2a)), 1);
    // Selecting a hidden item opens its ancestors (told, since the user sees them open).
    EXPECT_EQ(Take(), (Lines{"SELCHANGING 0 ->A2a", "EXPANDING +A", "EXPANDED +A", "EXPANDING +A2", "EXPANDED +A2",
                             "SELCHANGED 0 ->A2a"}));
    // The caret item carries TVIS_SELECTED.
    EXPECT_TRUE(State(a2a) & TVIS_SELECTED);
    // Selecting the caret item again returns 1 and sends no notifications.
    EXPECT_EQ(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a2a)), 1);
    EXPECT_EQ(Take(), Lines{}) << "the caret already there: nothing to tell";

    answer = [](NMHDR& h) -> std::optional<LRESULT> {
        // A nonzero answer to TVN_SELCHANGING refuses the change.
        return h.code == TVN_SELCHANGING ? std::optional<LRESULT>(1) : std::nullopt;
    };
    // The refused selection returns 0, SELCHANGED never comes, and the caret stays on A2a.
    EXPECT_EQ(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b)), 0);
    EXPECT_EQ(Take(), (Lines{"SELCHANGING 0 A2a>B"}));
    EXPECT_EQ(NameOf(Caret()), "A2a");
    answer = nullptr;

    // The mouse: the click is told before the selection moves.
    display.PumpMessages();
    POINT p = LabelPoint(b);
    display.Click(p.x, p.y);
    // A click on B's label sends NM_CLICK first. The selection notifications that follow carry
    // action 1, the mouse, while the message-driven ones above carry action 0.
    EXPECT_EQ(Pump(), (Lines{"NM_CLICK", "SELCHANGING 1 A2a>B", "SELCHANGED 1 A2a>B"}));

    // The drop target is a separate mark from the caret. Setting it changes C's state but sends no
    // selection notifications.
    SendMessage(tree, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(c));
    EXPECT_EQ(NameOf(Next(nullptr, TVGN_DROPHILITE)), "C");
    EXPECT_TRUE(State(c) & TVIS_DROPHILITED);
    EXPECT_EQ(Take(), Lines{});

    // Other items may be marked selected and unmarked through their state; the caret stays selected.
    const auto markSelected = [this](HTREEITEM item, bool selected) {
        TVITEMA change{};
        change.mask = TVIF_HANDLE | TVIF_STATE;
        change.hItem = item;
        // Only the TVIS_SELECTED bit is in the mask, so the other state bits stay as they are.
        change.state = selected ? TVIS_SELECTED : 0;
        change.stateMask = TVIS_SELECTED;
        SendMessage(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change));
    };
    markSelected(c, true);
    EXPECT_TRUE(State(c) & TVIS_SELECTED);
    markSelected(c, false);
    EXPECT_FALSE(State(c) & TVIS_SELECTED);
    // Unmarking the caret item is ignored: B stays the caret and stays selected.
    markSelected(b, false);
    EXPECT_EQ(NameOf(Caret()), "B");
    EXPECT_TRUE(State(b) & TVIS_SELECTED);
}

// Walks the visible rows with the keys, one key per case. Each case lists the notifications the
// key sends and where the caret ends, in the order the keys are pressed.
TEST_F(TreeView, KeyboardWalksTheVisibleRows) {
    MakeTree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
    Fill();
    SetFocus(tree);
    // Selecting before the pump lets the focus and selection notifications clear before the cases
    // start.
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a));
    display.PumpMessages();
    Take();
    struct Case {
        UINT key;
        const char* caret;
        Lines notes;
    };
    // From A, with the tree collapsed, each key acts on the state the previous one left. Right
    // expands a collapsed item and steps into an expanded one; Left steps out of a child and
    // collapses an expanded parent. * expands A and every descendant with children, so A2 as well,
    // and its notes come even though A was expanded once. End goes to the last visible row, C. +
    // and - expand and collapse C, Home returns to A, and Return only notifies. Key moves carry
    // action 2.
    for (const Case& k : {
             Case{VK_DOWN, "B", {"SELCHANGING 2 A>B", "SELCHANGED 2 A>B"}},
             Case{VK_UP, "A", {"SELCHANGING 2 B>A", "SELCHANGED 2 B>A"}},
             Case{VK_RIGHT, "A", {"EXPANDING +A", "EXPANDED +A"}},
             Case{VK_RIGHT, "A1", {"SELCHANGING 2 A>A1", "SELCHANGED 2 A>A1"}},
             Case{VK_LEFT, "A", {"SELCHANGING 2 A1>A", "SELCHANGED 2 A1>A"}},
             Case{VK_LEFT, "A", {"EXPANDING -A", "EXPANDED -A"}},
             Case{VK_MULTIPLY, "A", {"EXPANDING +A", "EXPANDED +A", "EXPANDING +A2", "EXPANDED +A2"}},
             Case{VK_END, "C", {"SELCHANGING 2 A>C", "SELCHANGED 2 A>C"}},
             Case{VK_ADD, "C", {"EXPANDING +C", "EXPANDED +C"}},
             Case{VK_SUBTRACT, "C", {"EXPANDING -C", "EXPANDED -C"}},
             Case{VK_HOME, "A", {"SELCHANGING 2 C>A", "SELCHANGED 2 C>A"}},
             Case{VK_RETURN, "A", {"NM_RETURN"}},
         }) {
        // The key is pressed on the display, so it goes through focus and the message loop like a
        // user's.
        display.PressKey(k.key);
        EXPECT_EQ(Pump(), k.notes) << "key " << k.key;
        EXPECT_EQ(NameOf(Caret()), k.caret) << "key " << k.key;
    }
    // Type-ahead: a letter moves to the next item starting with it, letters typed together
    // spell a prefix. (The keys above typed "*+-": they are forgotten after a pause.)
    display.AdvanceTime(2000);
    // From A, "a" moves to the next item starting with that letter, A1, which is visible since *
    // expanded A.
    display.TypeText("a");
    Pump();
    EXPECT_EQ(NameOf(Caret()), "A1");
    display.AdvanceTime(2000);
    display.TypeText("c1");
    Pump();
    EXPECT_EQ(NameOf(Caret()), "C") << "C1 is hidden in C: the search stops at C";
    display.AdvanceTime(2000);
    // The search starts from C, wraps to the top and matches the whole prefix "a2a". A2a is
    // visible, because * also expanded A2.
    display.TypeText("a2a");
    Pump();
    EXPECT_EQ(NameOf(Caret()), "A2a");
    // One more pump drains anything the last keys left queued.
    Pump();
}

TEST_F(TreeView, DeletingTellsEveryItemAndHandsTheCaretOn) {
    MakeTree(TVS_HASLINES);
    Fill();
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a2));
    Take();
    // Deleting A deletes its whole subtree, each child before its parent: A1, then A2's child A2a,
    // then A2, then A. The caret sat on A2 inside it, so it moves to the next row, B, with action
    // 0 from no item.
    SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a));
    EXPECT_EQ(Take(),
              (Lines{"DELETE A1", "DELETE A2a", "DELETE A2", "DELETE A", "SELCHANGING 0 ->B", "SELCHANGED 0 ->B"}));
    EXPECT_EQ(NameOf(Caret()), "B");
    // TVI_ROOT deletes every item. No selection notifications are recorded, and the caret ends up
    // null.
    SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    EXPECT_EQ(Take(), (Lines{"DELETE B", "DELETE C1", "DELETE C"}));
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Caret(), nullptr);

    // The control's end deletes what is left, telling each.
    Insert("Last");
    Take();
    // Destroying the control deletes the items still in it, telling the parent of each one.
    DestroyWindow(tree);
    EXPECT_EQ(Take(), (Lines{"DELETE Last"}));
}

// The parent may delete other items, the doomed item's ancestors or everything while it hears
// of a deletion; each item goes once, told with its own value, and the count stays true.
TEST_F(TreeView, TheParentMayDeleteMoreWhileItemsAreDeleted) {
    // `left` is how many of the 7 items of Fill remain. For "A2" then "A", only B, C and C1 are
    // left, so 3 remain and 4 are told. For "A2a" then "A2", A, A1, B, C and C1 remain, so 5. For
    // "C1" then "C1", the second request names an item already being deleted, so 6 remain.
    struct Case {
        const char* deleted;
        const char* thenDeleted;  // by the parent, at the first TVN_DELETEITEM
        int left;
    };
    const Case cases[] = {{"A2", "A", 3}, {"A", "@root", 0}, {"A", "C", 1}, {"A2a", "A2", 5}, {"C1", "C1", 6}};
    for (const Case& c : cases) {
        MakeTree(TVS_HASLINES | TVS_HASBUTTONS);
        Fill();
        std::map<std::string, HTREEITEM> byName;
        // Handles are looked up by text, since the case table names items rather than holding
        // handles.
        for (const auto& [item, name] : names) byName[name] = item;
        std::vector<LPARAM> told;
        bool struck = false;
        answer = [&](NMHDR& h) -> std::optional<LRESULT> {
            if (h.code != TVN_DELETEITEM) return std::nullopt;
            // The parent records the lParam the notice carries, so each deleted item can be
            // checked to be told with its own value.
            told.push_back(reinterpret_cast<NMTREEVIEW&>(h).itemOld.lParam);
            // std::exchange makes only the first TVN_DELETEITEM trigger the extra deletion. The
            // parent's deletion runs while the control is still sending that notice.
            if (!std::exchange(struck, true)) {
                HTREEITEM more = std::strcmp(c.thenDeleted, "@root") == 0 ? TVI_ROOT : byName[c.thenDeleted];
                SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(more));
            }
            return std::nullopt;
        };
        SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(byName[c.deleted]));
        answer = nullptr;
        EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), c.left) << c.deleted << " then " << c.thenDeleted;
        std::sort(told.begin(), told.end());
        // Sorted, any two equal neighbours would mean one item was told twice.
        EXPECT_EQ(std::adjacent_find(told.begin(), told.end()), told.end()) << "an item told twice";
        // Every item removed is told, so the count of notices plus `left` must be 7.
        EXPECT_EQ(static_cast<int>(told.size()), 7 - c.left) << c.deleted << " then " << c.thenDeleted;
        DestroyWindow(tree);
        // A fresh tree is built on each pass, so the names of the destroyed tree's handles are
        // dropped.
        names.clear();
    }
}

// Deleting an item under edit ends the edit first; the parent may delete the item itself then.
TEST_F(TreeView, AnItemDeletedWhileItsEditEndsIsDeletedOnce) {
    MakeTree(TVS_EDITLABELS | TVS_HASLINES);
    Fill();
    // The edit is opened on A1, inside A, before the deletion.
    ASSERT_NE(SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(a1)), 0);
    answer = [this](NMHDR& h) -> std::optional<LRESULT> {
        // The parent deletes A again from within the end-of-edit notice, while the first deletion
        // of A is still under way.
        if (h.code == TVN_ENDLABELEDIT) SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a));
        return std::nullopt;
    };
    Take();
    EXPECT_EQ(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)), 1);
    answer = nullptr;
    // The edit ends before any item goes, as a cancel. Then A's four items are told once each,
    // children first, and B, C and C1 remain.
    EXPECT_EQ(Take(), (Lines{"ENDEDIT (cancel)", "DELETE A1", "DELETE A2a", "DELETE A2", "DELETE A"}));
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 3);
}

// Starting an edit ends the one open first, and the parent, told of that, may delete the item
// asked for or the whole tree: no edit starts and nothing freed is read.
TEST_F(TreeView, TheParentMayDeleteTheNextItemWhileTheOpenEditEnds) {
    for (const bool wholeTree : {false, true}) {
        MakeTree(TVS_EDITLABELS | TVS_HASLINES);
        Fill();
        // An edit is already open on A1, so starting one on B must first end it.
        ASSERT_NE(SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(a1)), 0);
        answer = [this, wholeTree](NMHDR& h) -> std::optional<LRESULT> {
            if (h.code != TVN_ENDLABELEDIT) return std::nullopt;
            // Told that the open edit ends, the parent removes either the item about to be edited
            // or the whole control.
            if (wholeTree)
                DestroyWindow(tree);
            else
                SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b));
            return std::nullopt;
        };
        // Either way the new edit does not start, and TVM_EDITLABEL returns 0.
        EXPECT_EQ(SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(b)), 0) << wholeTree;
        answer = nullptr;
        EXPECT_EQ(IsWindow(tree), !wholeTree);
        if (!wholeTree) {
            // No edit control is left behind in the surviving tree.
            EXPECT_EQ(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0), 0);
            DestroyWindow(tree);
        }
        names.clear();
    }
}

// Ending an edit from its own keys moves the focus back to the tree; a parent that destroys
// the tree on being told of that focus gets it destroyed, and nothing freed is read.
TEST_F(TreeView, TheParentMayDestroyTheTreeWhileAnEditEndsByItsKeys) {
    // Return ends the edit by keeping the text, and Escape by cancelling. Both paths hand the
    // focus back to the tree.
    for (const WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_ESCAPE}}) {
        MakeTree(TVS_EDITLABELS | TVS_HASLINES);
        Fill();
        auto edit = reinterpret_cast<HWND>(SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(b)));
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(GetFocus(), edit);
        answer = [this](NMHDR& h) -> std::optional<LRESULT> {
            if (h.code == NM_SETFOCUS) DestroyWindow(tree);
            return std::nullopt;
        };
        // The key is sent straight to the edit control, so the edit, the tree and the parent
        // handler all run inside this call.
        SendMessage(edit, WM_KEYDOWN, key, 0);
        answer = nullptr;
        // Destroying the tree from its NM_SETFOCUS takes the edit window with it.
        EXPECT_FALSE(IsWindow(tree)) << "key " << key;
        EXPECT_FALSE(IsWindow(edit)) << "key " << key;
    }
}

// Bringing an item into view opens its ancestors, and each opening asks the parent, which may
// delete the item, an ancestor still to open, or everything: nothing freed is read after.
TEST_F(TreeView, TheParentMayDeleteItemsWhileAncestorsOpenForAnItem) {
    struct Case {
        UINT message;
        const char* deletedAtOpening;
    };
    // Each case makes A2a, hidden under A and A2, come into view by one of three messages. The
    // parent deletes an item at the first TVN_ITEMEXPANDING: A2a itself, an ancestor, or every
    // item.
    const Case cases[] = {{TVM_EDITLABEL, "A2a"},     {TVM_EDITLABEL, "A"},      {TVM_EDITLABEL, "@root"},
                          {TVM_ENSUREVISIBLE, "A2a"}, {TVM_ENSUREVISIBLE, "A2"}, {TVM_SELECTITEM, "A2a"},
                          {TVM_SELECTITEM, "A"}};
    for (const Case& c : cases) {
        MakeTree(TVS_EDITLABELS | TVS_HASLINES | TVS_HASBUTTONS);
        Fill();
        std::map<std::string, HTREEITEM> byName;
        for (const auto& [item, name] : names) byName[name] = item;
        // B is the caret first, so selecting A2a is a real move away from an existing caret.
        SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b));
        bool struck = false;
        answer = [&](NMHDR& h) -> std::optional<LRESULT> {
            if (h.code == TVN_ITEMEXPANDING && !std::exchange(struck, true)) {
                const bool all = std::strcmp(c.deletedAtOpening, "@root") == 0;
                SendMessage(tree, TVM_DELETEITEM, 0,
                            reinterpret_cast<LPARAM>(all ? TVI_ROOT : byName[c.deletedAtOpening]));
            }
            return std::nullopt;
        };
        // Only TVM_SELECTITEM uses wParam, for the TVGN_ relation. The other two messages get 0.
        const WPARAM how = c.message == TVM_SELECTITEM ? TVGN_CARET : 0;
        const LRESULT result = SendMessage(tree, c.message, how, reinterpret_cast<LPARAM>(a2a));
        answer = nullptr;
        // TVM_EDITLABEL and TVM_ENSUREVISIBLE must report failure. For the selection only the
        // final state is checked.
        if (c.message != TVM_SELECTITEM) {
            EXPECT_EQ(result, 0) << c.deletedAtOpening;
        }
        // Whatever was deleted, the caret never lands on A2a, and no edit control exists.
        EXPECT_EQ(Next(nullptr, TVGN_CARET) == a2a, false) << c.deletedAtOpening;
        EXPECT_EQ(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0), 0) << c.deletedAtOpening;
        DestroyWindow(tree);
        names.clear();
    }
}

// A collapse that drops the children frees the caret, the hot item and the item under edit
// among them: the caret moves up to the collapsed item and the edit ends first.
TEST_F(TreeView, ACollapseThatDropsChildrenLeavesNothingPointingAtThem) {
    MakeTree(TVS_EDITLABELS | TVS_HASLINES | TVS_HASBUTTONS | TVS_TRACKSELECT);
    Fill();
    Expand(a, TVE_EXPAND);
    Expand(a2, TVE_EXPAND);
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a2a));
    // With TVS_TRACKSELECT, resting the mouse on A1's label makes A1 the hot item.
    const POINT over = LabelPoint(a1);
    display.MoveMouse(over.x, over.y);
    display.PumpMessages();
    // The edit is opened on A2. The caret sits on A2a and the hot item is A1, so all three are
    // among the children about to go.
    ASSERT_NE(SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(a2)), 0);
    Take();
    // TVE_COLLAPSERESET with the collapse removes A's children, not only hides them, so the 7
    // items drop to 4: A, B, C and C1.
    EXPECT_EQ(Expand(a, TVE_COLLAPSE | TVE_COLLAPSERESET), 1);
    EXPECT_EQ(Caret(), a);
    EXPECT_EQ(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0), 0);
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 4);
    const Lines told = Take();
    // The edit's end is the first notification, ahead of the deletions the reset causes.
    EXPECT_EQ(told.front(), "ENDEDIT (cancel)");
    // The tree still paints, hit-tests and takes keys with the children gone.
    display.MoveMouse(over.x, over.y + 1);
    display.PumpMessages();
    UpdateWindow(tree);
    // The caret is on A after the collapse, so Down moves it to B.
    SendMessage(tree, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(Caret(), b);
}

// While the tree asks for a text it holds its items: a parent that deletes them then is refused,
// one that destroys the tree gets it destroyed, and nothing freed is read.
TEST_F(TreeView, ItemsHoldStillWhileTheParentIsAskedForTexts) {
    for (bool destroy : {false, true}) {
        MakeTree(TVS_HASLINES | TVS_HASBUTTONS);
        Insert("@callback");
        // The items are a callback root, a root B, and a callback child under B, 3 in all.
        Insert("@callback", Insert("B"));
        answer = [this, destroy](NMHDR& h) -> std::optional<LRESULT> {
            if (h.code != TVN_GETDISPINFO) return std::nullopt;
            // The text answered is a pointer to a literal the control only reads.
            reinterpret_cast<NMTVDISPINFO&>(h).item.pszText = const_cast<char*>("asked");
            if (destroy)
                DestroyWindow(tree);
            else
                EXPECT_EQ(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)), 0);
            return std::nullopt;
        };
        // Expanding and repainting make the control ask for the callback texts, which runs the
        // handler above.
        SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(Next(nullptr, TVGN_ROOT)));
        InvalidateRect(tree, nullptr, 1);
        UpdateWindow(tree);
        answer = nullptr;
        if (destroy) {
            EXPECT_FALSE(IsWindow(tree));
        } else {
            // After the refused deletion all 3 items remain.
            EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 3);
            DestroyWindow(tree);
        }
        names.clear();
    }
}

// Broken UTF-8, stored or answered by the parent, comes back valid.
TEST_F(TreeView, TextsComeBackAsValidUtf8) {
    // The literal holds byte sequences that are not valid UTF-8. The same bytes are stored on one
    // item and answered by the parent for a callback item.
    static const char kBroken[] = "x\xC3 \xE2\x82 y\xFF";
    MakeTree(TVS_HASLINES);
    HTREEITEM stored = Insert(kBroken);
    HTREEITEM asked = Insert("@callback");
    answer = [](NMHDR& h) -> std::optional<LRESULT> {
        if (h.code == TVN_GETDISPINFO) reinterpret_cast<NMTVDISPINFO&>(h).item.pszText = const_cast<char*>(kBroken);
        return std::nullopt;
    };
    for (HTREEITEM item : {stored, asked}) {
        const std::string text = Text(item);
        // Both texts come back equal to ValidUtf8 of the input.
        EXPECT_EQ(text, ValidUtf8(kBroken));
        // Running ValidUtf8 on the result changes nothing, so what came back is already valid.
        EXPECT_EQ(ValidUtf8(text), text);
    }
    answer = nullptr;
}

TEST_F(TreeView, HitTestsAndRectanglesFollowTheRowLayout) {
    MakeTree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
    Fill();
    // One 16-pixel image gives every item an image column before its label.
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 2, 0);
    ImageList_AddIcon(images, test::MakeSolidIcon(16, 16, RGB(200, 0, 0)));
    SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    int indent = static_cast<int>(SendMessage(tree, TVM_GETINDENT, 0, 0));
    int height = static_cast<int>(SendMessage(tree, TVM_GETITEMHEIGHT, 0, 0));
    EXPECT_GE(height, 16);
    // B is the second row while A is collapsed, so its row spans height..2*height and starts at x
    // 0.
    RECT label = ItemRect(b, true), line = ItemRect(b, false);
    EXPECT_EQ(line.left, 0);
    EXPECT_EQ(line.top, height);
    EXPECT_EQ(line.bottom, 2 * height);
    // The label starts after one indent for the root column, the 16-pixel image and 1 pixel more.
    EXPECT_EQ(label.left, indent + 16 + 1) << "after the root column and the image";
    // A1 is inside collapsed A, so ItemRect fails and returns the -1 rectangle.
    EXPECT_EQ(ItemRect(a1, false).left, -1) << "a hidden item has no rectangle";

    // `y` is the middle of B's row.
    int y = height + height / 2;
    HTREEITEM hit = nullptr;
    struct Case {
        int x, y;
        UINT flags;
        HTREEITEM item;
    };
    // Row 0 is A's, where the root column holds A's button. B has no children, so the same column
    // in its row is indent. Past the indent comes the icon, then the label, then the space right
    // of it. 3*height + 2 lies below C, the last of the three visible rows, and negative
    // coordinates are above or to the left.
    for (const Case& k :
         {Case{indent / 2, height / 2, TVHT_ONITEMBUTTON, a}, Case{indent / 2, y, TVHT_ONITEMINDENT, b},
          Case{indent + 3, y, TVHT_ONITEMICON, b}, Case{label.left + 2, y, TVHT_ONITEMLABEL, b},
          Case{label.right + 5, y, TVHT_ONITEMRIGHT, b}, Case{20, 3 * height + 2, TVHT_NOWHERE, nullptr},
          Case{20, -5, TVHT_ABOVE, nullptr}, Case{-3, 5, TVHT_TOLEFT, nullptr}}) {
        EXPECT_EQ(HitFlags(k.x, k.y, &hit), k.flags) << k.x << "," << k.y;
        EXPECT_EQ(NameOf(hit), NameOf(k.item)) << k.x << "," << k.y;
    }
    SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    ImageList_Destroy(images);
}

TEST_F(TreeView, ScrollingUsesWholeRowsAndThirtyTwoBitPositions) {
    MakeTree(TVS_HASLINES | WS_VSCROLL);
    // With no item to measure by, scrolling moves nothing and breaks nothing.
    for (WORD code : {SB_LINEDOWN, SB_PAGEDOWN, SB_BOTTOM, SB_THUMBPOSITION})
        SendMessage(tree, WM_VSCROLL, MAKEWPARAM(code, 40), 0);
    // Scrolling an empty tree leaves no first visible item.
    EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), nullptr);

    // Redraw is off while 70000 items are inserted, then turned back on before the scroll bar is
    // read.
    SendMessage(tree, WM_SETREDRAW, 0, 0);
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 70000; ++i) {
        TVINSERTSTRUCT ins;
        ins.hParent = TVI_ROOT;
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT;
        std::string text = "row " + std::to_string(i);
        ins.item.pszText = text.data();
        items.push_back(
            reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins))));
    }
    SendMessage(tree, WM_SETREDRAW, 1, 0);
    display.PumpMessages();
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(tree, SB_VERT, &si);
    // The range counts whole rows: 0..69999 for 70000 rows, with the page as the number of fully
    // visible rows.
    EXPECT_EQ(si.nMax, 69999);
    int visible = static_cast<int>(SendMessage(tree, TVM_GETVISIBLECOUNT, 0, 0));
    EXPECT_EQ(static_cast<int>(si.nPage), visible);

    SendMessage(tree, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    // At the bottom the first visible row is the one that leaves exactly `visible` rows to the
    // end.
    EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), items[static_cast<std::size_t>(70000 - visible)]);
    // A thumb position beyond 16 bits comes from the bar, not from the message.
    SendMessage(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(items[66000]));
    // 66000 does not fit in the WORD of the message and would arrive as 464. The first visible row
    // was first set to 66000 by message, and the tree keeps it, so the position is read from the
    // bar's 32-bit value.
    SendMessage(tree, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(66000)), 0);
    EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), items[66000]);
    SendMessage(tree, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
    // One line up moves one row, to 65999, and the bar's position follows.
    EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), items[65999]);
    GetScrollInfo(tree, SB_VERT, &si);
    EXPECT_EQ(si.nPos, 65999);

    // Bringing row 10, far above the view, into view scrolls until it is the first visible row.
    SendMessage(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(items[10]));
    EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), items[10]);
}

TEST_F(TreeView, SortingByTextAndByCallback) {
    MakeTree(0);
    for (const char* t : {"pear", "Apple", "fig", "banana"}) Insert(t);
    // Sorting by text ignores case, so "Apple" comes first.
    SendMessage(tree, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    std::string order;
    for (HTREEITEM i = Next(nullptr, TVGN_ROOT); i; i = Next(i, TVGN_NEXT)) order += Text(i) + ",";
    EXPECT_EQ(order, "Apple,banana,fig,pear,");

    TVSORTCB sort;
    sort.hParent = TVI_ROOT;
    // The comparator gets the items' lParams. pear, Apple, fig and banana got 100, 101, 102 and
    // 103 in insertion order, so the descending order is banana, fig, Apple, pear.
    sort.lpfnCompare = [](LPARAM x, LPARAM y, LPARAM) { return static_cast<int>(y - x); };  // by lParam, descending
    SendMessage(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
    order.clear();
    for (HTREEITEM i = Next(nullptr, TVGN_ROOT); i; i = Next(i, TVGN_NEXT)) order += Text(i) + ",";
    EXPECT_EQ(order, "banana,fig,Apple,pear,");
}

TEST_F(TreeView, CustomDrawStagesFollowTheAnswers) {
    MakeTree(TVS_HASLINES | TVS_LINESATROOT);
    Fill();
    Expand(a, TVE_EXPAND);
    // Custom draw is recorded in this test.
    ignored.erase(NM_CUSTOMDRAW);
    HTREEITEM recolored = a1;
    answer = [&](NMHDR& h) -> std::optional<LRESULT> {
        if (h.code != NM_CUSTOMDRAW) return std::nullopt;
        auto& cd = reinterpret_cast<NMTVCUSTOMDRAW&>(h);
        // The whole-control prepaint asks for item stages and a postpaint.
        if (cd.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        if (cd.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            auto item = reinterpret_cast<HTREEITEM>(cd.nmcd.dwItemSpec);
            if (item == recolored) {
                cd.clrTextBk = RGB(0, 200, 0);
                // A1's label background is changed to green, and A1 asks for its own item
                // postpaint.
                return CDRF_NOTIFYPOSTPAINT;
            }
            // B answers CDRF_SKIPDEFAULT, so the control draws nothing for it.
            if (item == b) return CDRF_SKIPDEFAULT;
        }
        return CDRF_DODEFAULT;
    };
    Take();
    InvalidateRect(tree, nullptr, 1);
    Lines notes = Pump();
    // 1 and 2 are CDDS_PREPAINT and CDDS_POSTPAINT, and 65537 and 65538 are the item prepaint and
    // postpaint. Every visible row gets an item prepaint, with A's children at level 1. Only A1
    // gets a postpaint, and A2a and C1 are hidden so they never come.
    EXPECT_EQ(notes,
              (Lines{"CUSTOMDRAW 1", "CUSTOMDRAW 65537 A L0", "CUSTOMDRAW 65537 A1 L1", "CUSTOMDRAW 65538 A1 L1",
                     "CUSTOMDRAW 65537 A2 L1", "CUSTOMDRAW 65537 B L0", "CUSTOMDRAW 65537 C L0", "CUSTOMDRAW 2"}));
    test::ScreenShot shot;
    RECT label = ItemRect(a1, true);
    // The pixel just inside A1's label shows the background the handler set.
    EXPECT_EQ(shot.ClientPixel(tree, label.left + 1, label.top + 1), RGB(0, 200, 0));
    RECT skipped = ItemRect(b, true);
    int inked = 0;
    // Every pixel of B's label rectangle is counted when it differs from the window colour.
    for (int x = skipped.left; x < skipped.right; ++x)
        for (int y = skipped.top; y < skipped.bottom; ++y)
            inked += shot.ClientPixel(tree, x, y) != GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(inked, 0) << "a skipped item is not drawn";

    // Without item notifications asked, only the control's stages come.
    answer = nullptr;
    InvalidateRect(tree, nullptr, 1);
    // With no handler, the prepaint answer asks for nothing more, so only stage 1 comes.
    EXPECT_EQ(Pump(), (Lines{"CUSTOMDRAW 1"}));
}

TEST_F(TreeView, LabelEditingAsksAndTellsTheOutcome) {
    MakeTree(TVS_EDITLABELS | TVS_HASLINES);
    Fill();
    Take();
    // A nonzero answer to TVN_BEGINLABELEDIT refuses the edit.
    answer = [](NMHDR& h) -> std::optional<LRESULT> {
        return h.code == TVN_BEGINLABELEDIT ? std::optional<LRESULT>(1) : std::nullopt;
    };
    EXPECT_EQ(SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(b)), 0) << "refused";
    EXPECT_EQ(Take(), (Lines{"BEGINEDIT"}));

    bool accept = true;
    // The answer to TVN_ENDLABELEDIT decides whether the new text is kept: 1 keeps it and 0 drops
    // it.
    answer = [&](NMHDR& h) -> std::optional<LRESULT> {
        return h.code == TVN_ENDLABELEDIT ? std::optional<LRESULT>(accept ? 1 : 0) : std::nullopt;
    };
    auto edit = reinterpret_cast<HWND>(SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(b)));
    ASSERT_NE(edit, nullptr);
    // The open edit control is the window TVM_EDITLABEL returned, and it starts with the item's
    // text and the focus.
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0)), edit);
    EXPECT_EQ(win::WindowText(edit), "B");
    EXPECT_EQ(GetFocus(), edit);
    display.TypeText("Bee");
    display.PressKey(VK_RETURN);
    // Return ends the edit with the typed text, and the accepted text becomes the label. The edit
    // window is destroyed and no edit control remains.
    EXPECT_EQ(Pump(), (Lines{"BEGINEDIT", "ENDEDIT Bee"}));
    EXPECT_EQ(Text(b), "Bee");
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0), 0);

    edit = reinterpret_cast<HWND>(SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(c)));
    display.TypeText("gone");
    display.PressKey(VK_ESCAPE);
    // Escape ends the edit with a null text, recorded as "(cancel)", and the label stays "C".
    EXPECT_EQ(Pump(), (Lines{"BEGINEDIT", "ENDEDIT (cancel)"}));
    EXPECT_EQ(Text(c), "C");

    accept = false;
    SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(c));
    display.TypeText("refused");
    display.PumpMessages();
    // TVM_ENDEDITLABELNOW ends the edit by keeping the text. The parent's 0 answer drops it, so
    // the label stays "C".
    EXPECT_EQ(SendMessage(tree, TVM_ENDEDITLABELNOW, 0, 0), 1);
    EXPECT_EQ(Pump(), (Lines{"BEGINEDIT", "ENDEDIT refused"}));
    EXPECT_EQ(Text(c), "C");
}

TEST_F(TreeView, WithoutAFontOfItsOwnItUsesTheDefaultGuiFont) {
    struct Look {
        LONG labelWidth;
        LRESULT itemHeight;
        HGDIOBJ editFont;
    };
    // Builds a tree with the given font, or with none, and measures the label width, the row
    // height and the font the label's edit uses. It destroys the tree before returning.
    auto lookWith = [this](HGDIOBJ font) {
        MakeTree(TVS_EDITLABELS);
        if (font) SendMessage(tree, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        HTREEITEM item = Insert("Documents and settings");
        RECT label = ItemRect(item, true);
        Look look{label.right - label.left, SendMessage(tree, TVM_GETITEMHEIGHT, 0, 0), nullptr};
        HWND edit = reinterpret_cast<HWND>(SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item)));
        if (edit) look.editFont = reinterpret_cast<HGDIOBJ>(SendMessage(edit, WM_GETFONT, 0, 0));
        DestroyWindow(tree);
        return look;
    };
    HGDIOBJ gui = GetStockObject(DEFAULT_GUI_FONT);
    // Three trees are measured: no font set, DEFAULT_GUI_FONT set, and SYSTEM_FONT set.
    Look plain = lookWith(nullptr), guiFont = lookWith(gui), systemFont = lookWith(GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(plain.labelWidth, guiFont.labelWidth);
    EXPECT_EQ(plain.itemHeight, guiFont.itemHeight);
    // A tree with no font measures like one given DEFAULT_GUI_FONT and unlike one given
    // SYSTEM_FONT. Its edit gets the stock GUI font handle itself.
    EXPECT_NE(plain.labelWidth, systemFont.labelWidth) << "not the bold system font";
    EXPECT_EQ(plain.editFont, gui) << "the label's edit gets the same font";
}

TEST_F(TreeView, DrawsLinesButtonsAndSelectionColours) {
    MakeTree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
    Fill();
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 2, 0);
    ImageList_AddIcon(images, test::MakeSolidIcon(16, 16, RGB(30, 90, 200)));
    ImageList_AddIcon(images, test::MakeSolidIcon(16, 16, RGB(220, 160, 0)));
    // Image 0 is blue and image 1 orange. Items not set below keep image 0.
    SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    TVITEM folder;
    folder.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    // A, A2 and C show the orange image whether selected or not. A2a, the one selected below,
    // keeps image 0 for both.
    folder.iImage = folder.iSelectedImage = 1;
    for (HTREEITEM item : {a, a2, c}) {
        folder.hItem = item;
        SendMessage(tree, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&folder));
    }
    Expand(a, TVE_EXPAND);
    Expand(a2, TVE_EXPAND);
    SetFocus(tree);
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a2a));
    display.PumpMessages();
    SaveScreen("tree-view.png");

    int indent = static_cast<int>(SendMessage(tree, TVM_GETINDENT, 0, 0));
    test::ScreenShot shot;
    // A's button: a framed box with a minus (expanded), C's with a plus.
    RECT lineA = ItemRect(a, false), lineC = ItemRect(c, false);
    // `cx` is the centre of the root column, with the half rounded up for an odd indent. It is the
    // middle of each button, and `cyA` and `cyC` are the middles of A's and C's rows.
    int cx = indent - indent / 2, cyA = (lineA.top + lineA.bottom) / 2, cyC = (lineC.top + lineC.bottom) / 2;
    COLORREF ink = GetSysColor(COLOR_WINDOWTEXT), frame = GetSysColor(COLOR_BTNSHADOW);
    // Ink two pixels left of centre is the minus bar. Two pixels above centre is ink only in the
    // plus, which C shows and expanded A does not.
    EXPECT_EQ(shot.ClientPixel(tree, cx - 2, cyA), ink);
    EXPECT_NE(shot.ClientPixel(tree, cx, cyA - 2), ink) << "expanded: no vertical bar";
    EXPECT_EQ(shot.ClientPixel(tree, cx, cyC - 2), ink) << "collapsed: a plus";
    // Four pixels left of centre is the button's frame.
    EXPECT_EQ(shot.ClientPixel(tree, cx - 4, cyA), frame);
    // The dotted line from A down to B passes A1's row in A's column.
    RECT lineA1 = ItemRect(a1, false);
    // Counts the pixels of A's column in A1's row that are in line colour. A dotted line inks
    // about every other pixel, hence at least half the row height, less one.
    int dots = 0;
    for (int y = lineA1.top; y < lineA1.bottom; ++y)
        dots += shot.ClientPixel(tree, cx, y) == GetSysColor(COLOR_GRAYTEXT);
    EXPECT_GE(dots, (lineA1.bottom - lineA1.top) / 2 - 1);
    // Selected and focused: highlight behind the label; the image shown is the selected one.
    RECT label = ItemRect(a2a, true);
    // The focused selection fills behind the label in the highlight colour.
    EXPECT_EQ(shot.ClientPixel(tree, label.right - 2, label.top + 2), GetSysColor(COLOR_HIGHLIGHT));
    // Eight pixels left of a label falls inside its 16-pixel image. A2a shows blue image 0, while
    // A's row shows orange image 1.
    EXPECT_EQ(shot.ClientPixel(tree, label.left - 8, label.top + 8), RGB(30, 90, 200));
    EXPECT_EQ(shot.ClientPixel(tree, ItemRect(a, true).left - 8, lineA.top + 8), RGB(220, 160, 0));

    // Without the focus, TVS_SHOWSELALWAYS keeps a quieter mark.
    SetFocus(parent);
    display.PumpMessages();
    test::ScreenShot unfocused;
    // With the focus elsewhere, TVS_SHOWSELALWAYS keeps the selection shown in the face colour
    // instead of the highlight.
    EXPECT_EQ(unfocused.ClientPixel(tree, label.right - 2, label.top + 2), GetSysColor(COLOR_BTNFACE));
    SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    ImageList_Destroy(images);
}

}  // namespace
}  // namespace parch::treeviewtest
