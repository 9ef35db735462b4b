/*
 * Tests for component ownership trees, notifications, naming and loading, and also for TPersistent
 * assignment and TUpdateGuard. TRecorded appends its destruction and Loaded calls to a shared Log
 * and keeps every notification it hears, so a test can compare the order of events with an
 * expected list. Owners destroy their components, and the tests check that order and that the
 * csDestroying flag is set beforehand. Insertions and removals reach the owner and its siblings,
 * and FreeNotification extends removal notices across different owners, also through a
 * TComponentWatch callback. TComponentLoader marks components while they are read and calls Loaded
 * when Finish runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Classes.h"
#include "base/ComponentWatch.h"
#include "base/SysUtils.h"

namespace parch {
namespace {

using Log = std::vector<std::string>;

// A component that writes down its destruction, the notifications it hears and its Loaded
// call, with the states it saw then.
class TRecorded : public TComponent {
public:
    // The Log is not owned and must outlive the component. The name is set only after the base has
    // been built.
    TRecorded(TComponent* owner, const std::string& name, Log* log) : TComponent(owner), log_(log) { SetName(name); }
    // This body runs before the TComponent destructor frees the owned components, which is why an
    // owner logs its own "~" before any of its children.
    ~TRecorded() override { log_->push_back("~" + Name()); }

    void Loaded() override {
        TComponent::Loaded();
        log_->push_back("Loaded " + Name());
    }
    std::vector<std::pair<TComponent*, TOperation>> heard;

protected:
    // The base class handles the notification first, and only then is the event recorded.
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        heard.emplace_back(component, operation);
    }

private:
    Log* log_;
};

// Trace: Owner holds A and B, and B holds B1 and B2. Components go last-first, so B goes before A
// and B2 before B1, and each parent logs before its children.
TEST(Components, OwnerDestroysItsComponentsLastFirstAfterItsOwnBody) {
    Log log;
    auto* owner = new TRecorded(nullptr, "Owner", &log);
    new TRecorded(owner, "A", &log);
    auto* b = new TRecorded(owner, "B", &log);
    new TRecorded(b, "B1", &log);
    new TRecorded(b, "B2", &log);
    ASSERT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(b->ComponentIndex(), 1);
    EXPECT_EQ(owner->Components(1), b);
    // Index 2 is out of range for two components.
    EXPECT_THROW(owner->Components(2), Exception);
    delete owner;
    EXPECT_EQ(log, (Log{"~Owner", "~B", "~B2", "~B1", "~A"}));
}

TEST(Components, EveryOwnedComponentIsMarkedDestroyingBeforeAnyGoes) {
    struct TProbe : TComponent {
        TProbe(TComponent* owner, std::vector<bool>* seen) : TComponent(owner), seen(seen) {}
        // All three entries come out true, so the flag is set on the whole tree, grandchild
        // included, before the first destructor body runs.
        ~TProbe() override { seen->push_back((ComponentState() & csDestroying) != 0); }
        std::vector<bool>* seen;
    };
    std::vector<bool> seen;
    auto* owner = new TComponent(nullptr);
    auto* child = new TProbe(owner, &seen);
    new TProbe(child, &seen);
    new TProbe(owner, &seen);
    delete owner;
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true}));
}

TEST(Components, DeletingAComponentTakesItOutOfItsOwnerAndTellsTheTree) {
    Log log;
    TRecorded owner(nullptr, "Owner", &log);
    auto* a = new TRecorded(&owner, "A", &log);
    auto* b = new TRecorded(&owner, "B", &log);
    // Insertion is told to the owner and to what it already owned.
    ASSERT_EQ(owner.heard.size(), 2u);
    EXPECT_EQ(owner.heard[1], std::make_pair(static_cast<TComponent*>(b), TOperation::opInsert));
    EXPECT_EQ(a->heard.back(), std::make_pair(static_cast<TComponent*>(b), TOperation::opInsert));
    // The expected pair is built before the delete because b dangles afterwards. Only the pointer
    // value is compared.
    const auto removedB = std::make_pair(static_cast<TComponent*>(b), TOperation::opRemove);
    delete b;
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.heard.back(), removedB);
    EXPECT_EQ(a->heard.back(), removedB);
}

TEST(Components, FreeNotificationLinksComponentsOfDifferentOwnersBothWays) {
    Log log;
    TComponent formA(nullptr), formB(nullptr);
    auto* watcher = new TRecorded(&formA, "Watcher", &log);
    auto* images = new TRecorded(&formB, "Images", &log);
    // The owners differ, so only this link carries the removal of images to watcher.
    watcher->FreeNotification(images);
    const auto removedImages = std::make_pair(static_cast<TComponent*>(images), TOperation::opRemove);
    delete images;
    ASSERT_FALSE(watcher->heard.empty());
    EXPECT_EQ(watcher->heard.back(), removedImages);

    // The watcher goes first: the other side forgets it (no call into a freed object).
    auto* other = new TRecorded(&formB, "Other", &log);
    // Here watcher is the one deleted first. The test relies on other dropping the link, so that
    // deleting other calls nothing on the freed watcher.
    other->FreeNotification(watcher);
    delete watcher;
    delete other;
    // Removing the link by hand: nothing more is heard.
    auto* x = new TRecorded(&formA, "X", &log);
    auto* y = new TRecorded(&formB, "Y", &log);
    x->FreeNotification(y);
    // With the link removed in both directions, deleting y adds nothing to x's list.
    x->RemoveFreeNotification(y);
    std::size_t before = x->heard.size();
    delete y;
    EXPECT_EQ(x->heard.size(), before);
}

TEST(Components, AWatchPassesOnTheRemovalOfWhatItWatches) {
    std::vector<TComponent*> removed;
    // The watch calls the lambda with each watched component as it is removed.
    auto watch = std::make_unique<TComponentWatch>([&](TComponent* c) { removed.push_back(c); });
    auto* watched = new TComponent(nullptr);
    auto* dropped = new TComponent(nullptr);
    auto* outlives = new TComponent(nullptr);
    watch->FreeNotification(watched);
    watch->FreeNotification(dropped);
    watch->FreeNotification(outlives);
    // Unlinked before its deletion, dropped is never passed on.
    watch->RemoveFreeNotification(dropped);
    delete dropped;
    delete watched;
    EXPECT_EQ(removed, (std::vector<TComponent*>{watched}));
    // A watch that goes first is forgotten by what it watched.
    watch.reset();
    delete outlives;
    EXPECT_EQ(removed.size(), 1u);
}

TEST(Components, Names) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {{"Button1", true}, {"_hidden", true},    {"a", true},        {"", true},
                 {"1st", false},    {"two words", false}, {"dash-ed", false}, {"Ünï", false}};
    for (const Case& c : cases) {
        // Each case gets a fresh owner so names cannot clash across cases.
        TComponent owner(nullptr);
        auto* component = new TComponent(&owner);
        if (c.valid)
            EXPECT_NO_THROW(component->SetName(c.name)) << c.name;
        else
            EXPECT_THROW(component->SetName(c.name), EComponentError) << c.name;
    }

    TComponent owner(nullptr), other(nullptr);
    auto* first = new TComponent(&owner);
    first->SetName("Button1");
    auto* second = new TComponent(&owner);
    // Sibling names are compared without regard to case, and a refused name leaves the component
    // unnamed.
    EXPECT_THROW(second->SetName("BUTTON1"), EComponentError);
    EXPECT_TRUE(second->Name().empty());
    EXPECT_NO_THROW(first->SetName("button1"));  // its own name in other letters
    EXPECT_EQ(owner.FindComponent("BUTTON1"), first);
    EXPECT_EQ(owner.FindComponent("Nothing"), nullptr);
    // The search finds nothing for the empty name, even though second has an empty name.
    EXPECT_EQ(owner.FindComponent(""), nullptr);

    // Taking over a component whose name the new owner has already fails and changes nothing.
    auto* stranger = new TComponent(&other);
    stranger->SetName("Button1");
    // The name check comes before the move, so the failure leaves stranger with its old owner.
    EXPECT_THROW(owner.InsertComponent(stranger), EComponentError);
    EXPECT_EQ(stranger->Owner(), &other);
    stranger->SetName("Button2");
    owner.InsertComponent(stranger);
    EXPECT_EQ(stranger->Owner(), &owner);
    EXPECT_EQ(other.ComponentCount(), 0);
}

TEST(Components, LoadedComesAfterEveryComponentIsRead) {
    Log log;
    TComponent form(nullptr);
    auto* a = new TRecorded(&form, "A", &log);
    auto* b = new TRecorded(&form, "B", &log);
    auto* dropped = new TRecorded(&form, "Dropped", &log);
    {
        // Read sets csLoading and csReading. Finish clears them and calls Loaded in reading order
        // on those still alive.
        TComponentLoader loader;
        loader.Read(a);
        loader.Read(dropped);
        loader.Read(b);
        EXPECT_EQ(a->ComponentState() & (csLoading | csReading), csLoading | csReading);
        // The deleted component is dropped from the loader, so no "Loaded Dropped" follows.
        delete dropped;  // gone while reading: never told it is loaded
        loader.Finish();
    }
    EXPECT_EQ(log, (Log{"~Dropped", "Loaded A", "Loaded B"}));
    EXPECT_EQ(a->ComponentState() & (csLoading | csReading), 0u);
    EXPECT_EQ(b->ComponentState() & (csLoading | csReading), 0u);

    // Reading that fails midway leaves no flag set and calls no Loaded.
    log.clear();
    {
        // The loader is destroyed without Finish, as happens when reading fails. It must still
        // clear the flags.
        TComponentLoader loader;
        loader.Read(a);
    }
    EXPECT_EQ(a->ComponentState() & (csLoading | csReading), 0u);
    EXPECT_TRUE(log.empty());
}

TEST(Components, LoadedSeesReadingOverForAllButLoadingForLaterOnes) {
    struct TPeer : TComponent {
        using TComponent::TComponent;
        TComponent* peer = nullptr;
        TComponentState peerState = 0;
        void Loaded() override {
            TComponent::Loaded();
            // The peer's state is captured at the moment this Loaded runs.
            peerState = peer->ComponentState();
        }
    };
    TComponent form(nullptr);
    auto* first = new TPeer(&form);
    auto* second = new TComponent(&form);
    first->peer = second;
    TComponentLoader loader;
    loader.Read(first);
    loader.Read(second);
    loader.Finish();
    // At first's Loaded, second has lost csReading but still holds csLoading. Reading is cleared
    // for all components before any Loaded runs, and loading is cleared later for the ones not yet
    // told.
    EXPECT_EQ(first->peerState & (csLoading | csReading), csLoading);
}

class TPair : public TPersistent {
public:
    int a = 0, b = 0;

protected:
    // Both fields are copied only into another TPair. Anything else is handed to the base class.
    void AssignTo(TPersistent* dest) const override {
        if (auto* pair = dynamic_cast<TPair*>(dest)) {
            pair->a = a;
            pair->b = b;
            return;
        }
        TPersistent::AssignTo(dest);
    }
};

class TLonely : public TPersistent {};

// Assign goes through the source's AssignTo. TLonely adds nothing, so the base class refuses and
// names the source class first and then the destination. A null source is called "nil".
TEST(Persistent, AssignGoesThroughTheSourceAndNamesBothClassesWhenRefused) {
    TPair source, dest;
    source.a = 3;
    source.b = 4;
    dest.Assign(&source);
    EXPECT_EQ(dest.a, 3);
    EXPECT_EQ(dest.b, 4);
    TLonely lonely;
    try {
        lonely.Assign(&source);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TPair to a TLonely");
    }
    try {
        dest.Assign(nullptr);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a nil to a TPair");
    }
    EXPECT_EQ(TComponent(nullptr).ClassName(), "TComponent");
}

// An update whose end fails (a change handler refuses the change): the failure reaches the
// caller instead of ending the program, and while another failure is on its way, that one does.
TEST(UpdateGuardTest, AFailingEndOfUpdateReachesTheCaller) {
    // EndUpdate always throws, but only after it has restored the count.
    struct Updated {
        int count = 0;
        void BeginUpdate() { ++count; }
        void EndUpdate() {
            --count;
            throw Exception("change refused");
        }
    } updated;
    // The guard calls BeginUpdate when built and EndUpdate when its scope ends, and EndUpdate's
    // throw leaves the block.
    EXPECT_THROW({ TUpdateGuard<Updated> update(updated); }, Exception);
    EXPECT_EQ(updated.count, 0);
    std::string seen;
    // The scope is already unwinding from the first throw, so EndUpdate's failure is dropped. The
    // first failure reaches the catch and the count still returns to 0.
    try {
        TUpdateGuard<Updated> update(updated);
        throw Exception("the first failure");
    } catch (const Exception& e) {
        seen = e.what();
    }
    EXPECT_EQ(seen, "the first failure");
    EXPECT_EQ(updated.count, 0);
}

}  // namespace
}  // namespace parch
