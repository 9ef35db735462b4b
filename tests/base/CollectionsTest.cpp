/*
 * Tests for the collection and list classes. TColumns, a collection of TColumn items, records
 * every change report it receives, and Captions reads the captions back in index order, so each
 * test can check both where items sit and which reports fired. The collection tests check three
 * things: item IDs follow creation rather than position, a BeginUpdate/EndUpdate pair folds many
 * changes into one whole-collection report, and Assign either replaces every item or leaves the
 * target untouched. TWatchedList records each Notify call on a TList. The list tests check the
 * editing calls, their range errors, and whether a TObjectList frees what it holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Collections.h"
#include "base/Exceptions.h"
#include "base/Lists.h"

namespace parch {
namespace {

// The caption is the only state this item has. SetCaption reports through Changed(false), which
// the update test expects to arrive as a single report naming this item.
class TColumn : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    std::string caption;
    void SetCaption(const std::string& value) {
        caption = value;
        Changed(false);
    }

protected:
    // Only another TColumn receives the caption. Any other destination is handed to the base
    // class.
    void AssignTo(TPersistent* dest) const override {
        if (auto* column = dynamic_cast<TColumn*>(dest))
            column->caption = caption;
        else
            TCollectionItem::AssignTo(dest);
    }
};

// Counts the change reports: "*" for the collection as a whole, the caption for one item.
class TColumns : public TCollection {
public:
    // ItemClass<TColumn>() sets the type that Add and Insert create, which is why the tests can
    // static_cast their results to TColumn.
    TColumns() : TCollection(ItemClass<TColumn>()) {}
    TColumn* Column(int index) const { return static_cast<TColumn*>(Items(index)); }
    std::vector<std::string> updates;

protected:
    // The collection passes null for a change to the whole collection and the item itself for a
    // change to one item.
    void Update(TCollectionItem* item) override {
        updates.push_back(item ? static_cast<TColumn*>(item)->caption : "*");
    }
};

std::vector<std::string> Captions(const TColumns& columns) {
    std::vector<std::string> out;
    for (int i = 0; i < columns.Count(); ++i) out.push_back(columns.Column(i)->caption);
    return out;
}

TEST(Collections, ItemsKeepTheirIdsWhileTheyMoveBetweenPlacesAndCollections) {
    TColumns columns;
    // IDs are handed out in the order items are added: a gets 0, b gets 1 and c gets 2.
    for (const char* name : {"a", "b", "c"}) static_cast<TColumn*>(columns.Add())->caption = name;
    TColumn* c = columns.Column(2);
    EXPECT_EQ(c->ID(), 2);
    // Moving c to index 0 shifts a and b down, but c keeps ID 2, and FindItemID still finds it by
    // that ID rather than by its place.
    c->SetIndex(0);
    EXPECT_EQ(Captions(columns), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(columns.FindItemID(2), c);
    static_cast<TColumn*>(columns.Insert(1))->caption = "new";
    EXPECT_EQ(Captions(columns), (std::vector<std::string>{"c", "new", "a", "b"}));
    // The inserted item sits at index 1 but takes the next free ID, 3.
    EXPECT_EQ(columns.Column(1)->ID(), 3);

    TColumns others;
    // Joining another collection removes the item from the first one, so a lookup of ID 2 there
    // now fails.
    c->SetCollection(&others);
    EXPECT_EQ(c->Collection(), &others);
    EXPECT_EQ(others.Count(), 1);
    EXPECT_EQ(columns.FindItemID(2), nullptr);
    // After c has left, the order is new, a, b. Deleting index 0 frees "new", and freeing a
    // directly leaves only b.
    columns.Delete(0);
    delete columns.Column(0);  // an item freed directly leaves its collection
    EXPECT_EQ(Captions(columns), (std::vector<std::string>{"b"}));
    // With one item left, index 5 is out of range.
    EXPECT_THROW(columns.Delete(5), EListError);
}

TEST(Collections, ChangesAreToldOnceAfterAnUpdate) {
    TColumns columns;
    auto* first = static_cast<TColumn*>(columns.Add());
    // Even a single Add produces a whole-collection report.
    EXPECT_EQ(columns.updates, (std::vector<std::string>{"*"}));
    columns.updates.clear();
    first->SetCaption("one");
    EXPECT_EQ(columns.updates, (std::vector<std::string>{"one"}));

    columns.updates.clear();
    // Inside the update the add, the caption change and the delete report nothing. EndUpdate then
    // sends one "*" for all three.
    columns.BeginUpdate();
    columns.Add();
    first->SetCaption("two");
    columns.Delete(1);
    columns.EndUpdate();
    EXPECT_EQ(columns.updates, (std::vector<std::string>{"*"}));
}

TEST(Collections, AssignCopiesEveryItem) {
    TColumns source, dest;
    for (const char* name : {"x", "y"}) static_cast<TColumn*>(source.Add())->caption = name;
    static_cast<TColumn*>(dest.Add())->caption = "old";
    dest.updates.clear();
    // The "old" item is replaced by copies of x and y, and the whole replacement produces one
    // report.
    dest.Assign(&source);
    EXPECT_EQ(Captions(dest), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(dest.updates, (std::vector<std::string>{"*"}));
    // An item that belongs to no collection is not a valid source for a collection. Assign raises
    // and dest keeps x and y.
    TColumn lone(nullptr);
    EXPECT_THROW(dest.Assign(&lone), EConvertError);
    EXPECT_EQ(Captions(dest), (std::vector<std::string>{"x", "y"}));
}

// A list that writes down what enters and leaves it.
class TWatchedList : public TList {
public:
    std::vector<std::pair<std::intptr_t, TListNotification>> heard;

protected:
    void Notify(void* item, TListNotification action) override {
        heard.emplace_back(reinterpret_cast<std::intptr_t>(item), action);
    }
};

// Small integers stand as pointer values so the list can hold and compare them without real
// objects behind them.
void* P(std::intptr_t value) {
    return reinterpret_cast<void*>(value);
}

std::vector<std::intptr_t> Values(const TList& list) {
    std::vector<std::intptr_t> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(reinterpret_cast<std::intptr_t>(list.Items(i)));
    return out;
}

TEST(Lists, EditingOperations) {
    TWatchedList list;
    for (int v : {5, 3, 9}) list.Add(P(v));
    list.Insert(0, P(7));
    EXPECT_EQ(Values(list), (std::vector<std::intptr_t>{7, 5, 3, 9}));
    // Trace: 7,5,3,9 after Exchange(0,3) is 9,5,3,7. Move(0,2) lifts 9 out and sets it at index 2,
    // giving 5,3,9,7.
    list.Exchange(0, 3);
    list.Move(0, 2);
    EXPECT_EQ(Values(list), (std::vector<std::intptr_t>{5, 3, 9, 7}));
    // Remove returns the index the item had (3 was at 1), or -1 when the item is absent.
    EXPECT_EQ(list.Remove(P(3)), 1);
    EXPECT_EQ(list.Remove(P(42)), -1);
    EXPECT_EQ(list.Extract(P(9)), P(9));
    list.Add(nullptr);
    list.Add(P(1));
    // Pack drops the null entry, turning 5,7,null,1 into 5,7,1. The comparator then sorts by
    // value.
    list.Pack();
    list.Sort([](void* a, void* b) {
        return static_cast<int>(reinterpret_cast<std::intptr_t>(a) - reinterpret_cast<std::intptr_t>(b));
    });
    EXPECT_EQ(Values(list), (std::vector<std::intptr_t>{1, 5, 7}));
    // Entries 0 to 3 come from the three Adds and the Insert. Exchange and Move are not heard, so
    // the Remove of 3 lands at index 4 and the Extract of 9, told as lnExtracted rather than
    // lnDeleted, at index 5.
    EXPECT_EQ(list.heard[4], std::make_pair(std::intptr_t{3}, TListNotification::lnDeleted));
    EXPECT_EQ(list.heard[5], std::make_pair(std::intptr_t{9}, TListNotification::lnExtracted));

    struct Bad {
        const char* what;
        std::function<void()> call;
    } bad[] = {
        {"Items", [&] { list.Items(3); }},
        {"negative", [&] { list.Items(-1); }},
        {"Insert", [&] { list.Insert(5, nullptr); }},
        {"Delete", [&] { list.Delete(3); }},
        {"Exchange", [&] { list.Exchange(0, 9); }},
        {"Move", [&] { list.Move(9, 0); }},
    };
    // Every out-of-range index raises EListError and leaves the three items in place.
    for (const Bad& b : bad) EXPECT_THROW(b.call(), EListError) << b.what;
    EXPECT_EQ(list.Count(), 3);
}

TEST(Lists, ObjectListFreesWhatItOwnsButNotWhatItHandsBack) {
    // Each TCounted adds one to the shared counter while it is alive.
    struct TCounted : TObject {
        explicit TCounted(int* alive) : alive(alive) { ++*alive; }
        ~TCounted() override { --*alive; }
        int* alive;
    };
    int alive = 0;
    auto* kept = new TCounted(&alive);
    {
        TObjectList list;
        list.Add(new TCounted(&alive));
        list.Add(kept);
        list.Add(new TCounted(&alive));
        // Deleting index 0 frees the owned object, so the count drops from 3 to 2.
        list.Delete(0);
        EXPECT_EQ(alive, 2);
        // Extract hands kept back unfreed. When the list goes out of scope it frees only the one
        // object still inside, so the count falls to 1.
        EXPECT_EQ(list.Extract(kept), kept);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 1);
    {
        // Passing false makes the list not own its items, so destroying it leaves kept alive.
        TObjectList borrowed(false);
        borrowed.Add(kept);
    }
    EXPECT_EQ(alive, 1);
    delete kept;
}

}  // namespace
}  // namespace parch
