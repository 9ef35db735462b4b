/*
 * Checks the string list type through its public calls: sorted adding under each duplicates mode,
 * searching, name=value lines, text splitting, file round trips, objects kept beside lines,
 * capacity growth and change events. Each test builds its own lists, so no state passes between
 * tests. LinesOf turns a list into a plain vector so a whole list can be compared in one
 * expectation. Sorted mode, case sensitivity and the duplicates mode are set before lines are
 * added, because they decide where each Add lands.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "base/StringList.h"

namespace parch {
namespace {

using Lines = std::vector<std::string>;

// Copies every line by value, from index 0 to Count() - 1; the objects beside the lines are left
// out.
Lines LinesOf(const TStrings& list) {
    Lines out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
    return out;
}

TEST(StringLists, SortedAddingFollowsTheDuplicatesMode) {
    struct Case {
        TDuplicates mode;
        bool caseSensitive;
        Lines added;
        Lines expected;
    } cases[] = {
        {TDuplicates::dupIgnore, false, {"b", "a", "B", "c"}, {"a", "b", "c"}},
        // An accepted duplicate goes before the lines equal to it.
        {TDuplicates::dupAccept, false, {"b", "a", "B", "c"}, {"a", "B", "b", "c"}},
        {TDuplicates::dupIgnore, true, {"b", "a", "B", "c"}, {"B", "a", "b", "c"}},
        {TDuplicates::dupAccept, true, {"x", "x"}, {"x", "x"}},
    };
    // Sensitivity, sorting and Duplicates are all set before any Add, so every line is placed
    // under the final rules; with case-sensitive comparison "B" sorts before "a" because
    // upper-case letters have lower codes.
    for (const Case& c : cases) {
        TStringList list;
        list.SetCaseSensitive(c.caseSensitive);
        list.SetSorted(true);
        list.Duplicates = c.mode;
        for (const std::string& s : c.added) list.Add(s);
        EXPECT_EQ(LinesOf(list), c.expected);
    }
    // There is no SetCaseSensitive call here, so "ONE" counts as a duplicate of "one" only because
    // comparison is case-insensitive by default; the throw leaves the count at 1.
    TStringList refusing;
    refusing.SetSorted(true);
    refusing.Duplicates = TDuplicates::dupError;
    refusing.Add("one");
    EXPECT_THROW(refusing.Add("ONE"), EStringListError);
    EXPECT_EQ(refusing.Count(), 1);
}

TEST(StringLists, SortedListsSearchAndRefusePlacedEdits) {
    TStringList list;
    for (const char* s : {"pear", "Apple", "fig", "apple"}) list.Add(s);
    list.SetSorted(true);  // sorting is stable: "Apple" stays before "apple"
    EXPECT_EQ(LinesOf(list), (Lines{"Apple", "apple", "fig", "pear"}));
    // Find returns whether the text is present and sets index either way: to the matching line, or
    // to where the text would be inserted, so "grape" gives 3, between "fig" and "pear".
    int index = -1;
    EXPECT_TRUE(list.Find("FIG", index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(list.Find("grape", index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(list.IndexOf("PEAR"), 3);
    // A sorted list rejects edits that choose a position, since they could break the order.
    EXPECT_THROW(list.Insert(0, "x"), EStringListError);
    EXPECT_THROW(list.SetStrings(0, "x"), EStringListError);
    // 'A' has a lower code than 'a', so the order already fits case-sensitive comparison; what
    // changes is matching, and "APPLE" now finds nothing.
    list.SetCaseSensitive(true);
    EXPECT_EQ(LinesOf(list), (Lines{"Apple", "apple", "fig", "pear"}));
    EXPECT_EQ(list.IndexOf("APPLE"), -1);

    // An ignored duplicate keeps the object of the line already there.
    TObject first, second;
    TStringList owners;
    owners.SetSorted(true);
    owners.AddObject("k", &first);
    // The default duplicates mode ignores "K" as equal to "k", and AddObject returns the index of
    // the line already there.
    EXPECT_EQ(owners.AddObject("K", &second), 0);
    EXPECT_EQ(owners.Objects(0), &first);

    TStringList custom;
    for (const char* s : {"ccc", "a", "bb"}) custom.Add(s);
    // The comparer returns a negative number when line a goes first; comparing "a" with "ccc"
    // gives 3 - 1 = 2, so the longer line leads.
    custom.CustomSort([](const TStringList& l, int a, int b) {
        return static_cast<int>(l.Strings(b).size()) - static_cast<int>(l.Strings(a).size());
    });
    EXPECT_EQ(LinesOf(custom), (Lines{"ccc", "bb", "a"}));
}

TEST(StringLists, NameValueLines) {
    TStringList list;
    // Four lines are split at CRLF, and the last one has an empty name.
    list.SetText("Version=1.2\r\nplain line\r\nWebsite=http://x/?a=b\r\n=nameless\r\n");
    struct Case {
        const char* name;
        const char* value;
        int index;
    } cases[] = {
        {"Version", "1.2", 0}, {"VERSION", "1.2", 0},  {"Website", "http://x/?a=b", 2},
        {"", "nameless", 3},   {"plain line", "", -1}, {"Missing", "", -1},
    };
    // Names match without regard to case, and the value is everything after the first separator,
    // so the '=' inside the query string stays in it; a line without a separator has no name and
    // matches nothing, not even its own text.
    for (const Case& c : cases) {
        EXPECT_EQ(list.Values(c.name), c.value) << c.name;
        EXPECT_EQ(list.IndexOfName(c.name), c.index) << c.name;
    }
    // A line without a separator has an empty name.
    EXPECT_EQ(list.Names(1), "");
    EXPECT_EQ(list.Names(2), "Website");
    EXPECT_EQ(list.ValueFromIndex(2), "http://x/?a=b");

    list.SetValues("version", "2.0");  // replaces the line, in the spelling given
    // A name that is not present is appended at the end.
    list.SetValues("New", "n");
    // An empty value deletes the line, so "=nameless" moves up to index 2.
    list.SetValues("Website", "");
    EXPECT_EQ(LinesOf(list), (Lines{"version=2.0", "plain line", "=nameless", "New=n"}));
    // Lookups split at the new separator from here on.
    list.NameValueSeparator = ':';
    list.Add("key:value");
    EXPECT_EQ(list.Values("key"), "value");
}

TEST(StringLists, TextSplitsAtEveryKindOfLineBreak) {
    struct Case {
        const char* text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
    };
    // CR, LF and CRLF each end a line, and a break at the very end adds no empty line; two breaks
    // in a row ("\r\r", or "\n" then "\r\n") leave an empty line between them, and a text of only
    // "\r\n" is one empty line.
    for (const Case& c : cases) {
        TStringList list;
        list.SetText(c.text);
        EXPECT_EQ(LinesOf(list), c.lines) << c.text;
    }
    TStringList list;
    // Text writes CRLF after every line, the last one included, whatever breaks were read.
    list.SetText("one\ntwo");
    EXPECT_EQ(list.Text(), "one\r\ntwo\r\n");
}

TEST(StringLists, FilesAreWrittenWithCrLfAndReadBack) {
    std::string path = ::testing::TempDir() + "/stringlist.lst";
    TStringList list;
    // An empty line and a non-ASCII byte sequence check that the file keeps every line and byte
    // exactly.
    for (const char* s : {"/docs/a b.pdf", "", "/docs/ü.pdf"}) list.Add(s);
    list.SaveToFile(path);
    // The raw bytes are read back to see the CRLF endings.
    TFileStream raw(path, fmOpenRead);
    EXPECT_EQ(raw.ReadToEnd(), "/docs/a b.pdf\r\n\r\n/docs/ü.pdf\r\n");
    TStringList back;
    // The stale line checks that loading replaces the contents rather than appending to them.
    back.Add("stale");
    back.LoadFromFile(path);
    EXPECT_TRUE(back.Equals(list));
    // With the file gone, the next load must fail to open.
    std::remove(path.c_str());
    EXPECT_THROW(back.LoadFromFile(path), EFOpenError);
    EXPECT_TRUE(back.Equals(list));  // a failed load loses nothing
}

TEST(StringLists, ObjectsTravelWithTheirLines) {
    TObject a, b, c;
    TStringList list;
    list.AddObject("a", &a);
    list.AddObject("b", &b);
    // Inserting at 0 gives c a b before the moves below.
    list.InsertObject(0, "c", &c);
    list.Exchange(0, 2);  // b a c
    list.Move(0, 1);      // a b c
    EXPECT_EQ(LinesOf(list), (Lines{"a", "b", "c"}));
    EXPECT_EQ(list.Objects(0), &a);
    EXPECT_EQ(list.Objects(1), &b);
    EXPECT_EQ(list.IndexOfObject(&c), 2);
    // Replacing a line's text keeps the object beside it.
    list.SetStrings(2, "C");
    EXPECT_EQ(list.Objects(2), &c);
    // Indexes past the last line or below zero throw rather than returning a value.
    EXPECT_THROW(list.Strings(3), EStringListError);
    EXPECT_THROW(list.Delete(-1), EStringListError);

    TStringList copy;
    // Assign copies the strings and the object pointers themselves: the copy's third line points
    // at the same c.
    copy.Assign(&list);
    EXPECT_EQ(LinesOf(copy), LinesOf(list));
    EXPECT_EQ(copy.Objects(2), &c);

    // Each TCounted raises the shared counter when built and lowers it when destroyed, so alive
    // counts the live objects.
    struct TCounted : TObject {
        explicit TCounted(int* alive) : alive(alive) { ++*alive; }
        ~TCounted() override { --*alive; }
        int* alive;
    };
    int alive = 0;
    {
        TStringList owning;
        // With OwnsObjects set, Delete destroys the line's object, and destroying the list at the
        // closing brace destroys the rest.
        owning.OwnsObjects = true;
        owning.AddObject("x", new TCounted(&alive));
        owning.AddObject("y", new TCounted(&alive));
        owning.Delete(0);
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
}

TEST(StringLists, RoomGrowsInSteps) {
    TStringList list;
    std::vector<int> steps;
    // Records each new capacity as lines are added: steps of 4 up to 12, of 16 up to 76, then a
    // quarter of the current size (76 + 19 = 95, 95 + 23 = 118).
    for (int i = 0; i < 100; ++i) {
        list.Add(std::to_string(i));
        if (steps.empty() || steps.back() != list.Capacity()) steps.push_back(list.Capacity());
    }
    EXPECT_EQ(steps, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    list.SetCapacity(10);  // never shrinks
    EXPECT_EQ(list.Capacity(), 118);
    list.Sort();
    EXPECT_EQ(list.Capacity(), 118);
    // Clear frees the room as well as the lines.
    list.Clear();
    EXPECT_EQ(list.Capacity(), 0);
    // Reserving 1000 first means the 1000 adds need no growth step.
    list.SetCapacity(1000);
    for (int i = 0; i < 1000; ++i) list.Add("x");
    EXPECT_EQ(list.Capacity(), 1000);
}

TEST(StringLists, TakenLinesFollowTheInsertRules) {
    TStringList list;
    // Moved strings go through the same index checks as copied ones: 0 to Count() is allowed, 3
    // with two lines is not, and a sorted list refuses any placed insert.
    std::string line(100, 'z');
    list.InsertObject(0, std::move(line), nullptr);
    list.InsertObject(0, std::string("a"), nullptr);
    EXPECT_EQ(LinesOf(list), (Lines{"a", std::string(100, 'z')}));
    EXPECT_EQ(list.StringRef(1), std::string(100, 'z'));
    EXPECT_THROW(list.InsertObject(3, std::string("b"), nullptr), EStringListError);
    EXPECT_THROW(list.StringRef(2), EStringListError);
    list.SetSorted(true);
    EXPECT_THROW(list.InsertObject(0, std::string("b"), nullptr), EStringListError);
}

TEST(StringLists, ChangeEventsAreHeldBackDuringAnUpdate) {
    TStringList list;
    std::vector<std::string> events;
    // The handlers log into a local vector in the order they fire.
    list.OnChanging = [&](TObject*) { events.push_back("changing"); };
    list.OnChange = [&](TObject*) { events.push_back("change"); };
    list.Add("a");
    EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));
    events.clear();
    // Updates nest: one "changing" shows up for the first edit, the inner EndUpdate fires nothing,
    // and "change" waits for the outermost EndUpdate.
    list.BeginUpdate();
    list.Add("b");
    list.BeginUpdate();
    list.Delete(0);
    list.EndUpdate();
    EXPECT_EQ(events, (std::vector<std::string>{"changing"}));
    list.EndUpdate();
    EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));
    events.clear();
    // SetText replaces all the lines as one update, so two new lines bring a single pair of
    // events.
    list.SetText("x\ny");
    EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));
}

}  // namespace
}  // namespace parch
