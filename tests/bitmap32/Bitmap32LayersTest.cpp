/*
 * Checks the layer collection and its layers: which events each change reports and in what order,
 * viewport queries, index moves, mouse routing with capture, copying, free notifications and the
 * destroy event. TRecordingHost plays the control that shows cursors, CollectionLog records
 * collection events as text, and TBoxHitLayer is hit only inside a rectangle. Layers are created
 * with Add<T>, which places them in the collection, and the collection frees the layers still in
 * it when it is cleared or destroyed; a test deletes by hand only a layer it has taken out or
 * wants gone early.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap32/Bitmap32Layers.h"

// GCC 12 takes the global new of a derived layer and the layers' destroying delete for a
// mismatch; the pair is right.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace parch {
namespace {

class TRecordingHost : public ILayerHost {
public:
    // Records every cursor the collection asks the host to show.
    void SetScreenCursor(TLayerCursor cursor) override { cursors.push_back(cursor); }
    // The control's own cursor, used when no layer claims the mouse; 7 is only a value that is
    // easy to spot.
    TLayerCursor ControlCursor() const override { return 7; }
    std::vector<TLayerCursor> cursors;
};

struct CollectionLog {
    std::vector<std::string> entries;

    void Watch(TLayerCollection& collection) {
        collection.OnChanging = [this](TObject*) { entries.push_back("changing"); };
        collection.OnChange = [this](TObject*) { entries.push_back("change"); };
        // The action and index are logged as the numbers passed in.
        collection.OnListNotify = [this](TObject*, int action, TCustomLayer*, int index) {
            entries.push_back("list " + std::to_string(action) + " " + std::to_string(index));
        };
        collection.OnLayerUpdated = [this](TObject*, TCustomLayer*) { entries.push_back("updated"); };
    }
};

// A layer that is hit only inside its box.
class TBoxHitLayer : public TCustomLayer {
public:
    using TCustomLayer::TCustomLayer;
    RECT box{0, 0, 10, 10};
    TCustomLayer* NewLayerOfSameClass(TLayerCollection* collection) const override {
        // Assign clones layers through this, so the copy keeps the derived class.
        return new TBoxHitLayer(collection);
    }

protected:
    // The box is half-open: its right and bottom edges lie outside.
    bool TestHit(int x, int y) override { return x >= box.left && x < box.right && y >= box.top && y < box.bottom; }
};

TEST(Layers, AddReportsTheNewLayerTwice) {
    CollectionLog log;  // outlives the collection, which reports while it is freed
    TLayerCollection collection;
    log.Watch(collection);
    // The new layer's list notification comes once before "change" and once after it.
    collection.Add<TCustomLayer>();
    EXPECT_EQ(log.entries, (std::vector<std::string>{"changing", "list 0 0", "change", "list 0 0"}));
}

TEST(Layers, ChangesReachTheCollectionUnlessSuppressed) {
    CollectionLog log;
    TLayerCollection collection;
    auto* layer = collection.Add<TCustomLayer>();
    // Watching starts after the Add, so only the events from Changed are logged.
    log.Watch(collection);
    layer->Changed();
    // One Changed gives the layer-updated event and two "change" events.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"updated", "change", "change"}));

    // With LOB_NO_UPDATE set, neither Changed nor a visibility change reaches the collection.
    layer->SetLayerFlags(layer->LayerFlags() | LOB_NO_UPDATE);
    log.entries.clear();
    layer->Changed();
    layer->SetVisible(false);
    EXPECT_TRUE(log.entries.empty());
}

// The viewport queries answer what the installed handler says, and the plain viewport without
// one; a collection of another kind may answer them itself.
TEST(Layers, ViewportQueriesAskTheHandlerOrAnswerThePlainViewport) {
    TLayerCollection collection;
    float x = -7, y = -7;
    // Without handlers the plain viewport is reported, overwriting the -7s: a scale of 1 and a
    // shift of 0.
    collection.GetViewportScale(x, y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);
    collection.GetViewportShift(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    collection.OnGetViewportScale = [](TObject*, float& sx, float& sy) { sx = 2, sy = 0.5f; };
    collection.OnGetViewportShift = [](TObject*, float& dx, float& dy) { dx = 10, dy = -4; };
    collection.GetViewportScale(x, y);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(y, 0.5f);
    collection.GetViewportShift(x, y);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, -4.0f);

    struct TZoomedCollection : TLayerCollection {
        void GetViewportScale(float& sx, float& sy) override { sx = sy = 3; }
    } zoomed;
    // The override is reached through a base reference, so the query is virtual.
    TLayerCollection& asBase = zoomed;
    asBase.GetViewportScale(x, y);
    EXPECT_EQ(x, 3.0f);
}

TEST(Layers, IndexMovesAreClamped) {
    TLayerCollection collection;
    auto* a = collection.Add<TCustomLayer>();
    auto* b = collection.Add<TCustomLayer>();
    auto* c = collection.Add<TCustomLayer>();
    // An index past the end goes to the last place and a negative one to the first, while the
    // other layers shift to fill the gap.
    a->SetIndex(99);
    EXPECT_EQ(collection.Items(2), a);
    EXPECT_EQ(b->Index(), 0);
    c->SetIndex(-4);
    EXPECT_EQ(collection.Items(0), c);
    // A layer taken out of its collection has index -1 and belongs to the caller, hence the delete
    // below.
    a->SetLayerCollection(nullptr);
    EXPECT_EQ(a->Index(), -1);
    EXPECT_EQ(collection.Count(), 2);
    delete a;
}

TEST(Layers, FreeingTheCollectionReportsRemovalsButNoChanges) {
    std::vector<std::string> entries;
    {
        TLayerCollection collection;
        collection.Add<TCustomLayer>();
        collection.Add<TCustomLayer>();
        // The handlers are set after the adds, so only what destruction reports is logged: a
        // removal for index 1, then for index 0, then one action 3 at index 0, with no changing,
        // change or updated events.
        collection.OnLayerUpdated = [&](TObject*, TCustomLayer*) { entries.push_back("updated"); };
        collection.OnListNotify = [&](TObject*, int action, TCustomLayer*, int index) {
            entries.push_back("list " + std::to_string(action) + " " + std::to_string(index));
        };
        collection.OnChanging = [&](TObject*) { entries.push_back("changing"); };
        collection.OnChange = [&](TObject*) { entries.push_back("change"); };
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"list 2 1", "list 2 0", "list 3 0"}));
}

TEST(Layers, MouseRoutingCapturesAndReleases) {
    TRecordingHost host;
    TLayerCollection collection(&host);
    // With no layers nothing is hit and nothing captures, and the host receives one cursor, the
    // control's own.
    EXPECT_EQ(collection.MouseDown(TLayerMouseButton::mbLeft, 0, 1, 1), nullptr);
    EXPECT_EQ(collection.MouseMove(0, 1, 1), nullptr);
    EXPECT_EQ(collection.MouseUp(TLayerMouseButton::mbLeft, 0, 1, 1), nullptr);
    EXPECT_EQ(host.cursors, (std::vector<TLayerCursor>{7}));

    auto* bottom = collection.Add<TBoxHitLayer>();
    // The later layer is on top, so it wins where the boxes overlap.
    auto* top = collection.Add<TBoxHitLayer>();
    bottom->SetLayerFlags(bottom->LayerFlags() | LOB_MOUSE_EVENTS);
    top->SetLayerFlags(top->LayerFlags() | LOB_MOUSE_EVENTS);
    top->box = RECT{5, 5, 10, 10};
    top->SetCursor(3);
    int downs = 0;
    int ups = 0;
    top->OnMouseDown = [&](TObject*, TLayerMouseButton, TLayerShiftState, int, int) { ++downs; };
    top->OnMouseUp = [&](TObject*, TLayerMouseButton, TLayerShiftState, int, int) { ++ups; };

    // (1, 1) lies outside top's box, which starts at 5.
    EXPECT_EQ(collection.LayerAtPoint(1, 1), bottom);
    // Pressing inside top's box hits it and makes it the mouse target, which then receives moves
    // and the release until the button goes up.
    EXPECT_EQ(collection.MouseDown(TLayerMouseButton::mbLeft, 0, 6, 6), top);
    EXPECT_EQ(collection.MouseTarget(), top);
    EXPECT_EQ(collection.MouseMove(0, 1, 1), top);  // captured: outside its box still goes to it
    // While top holds the capture, the host shows top's cursor.
    EXPECT_EQ(host.cursors.back(), 3);
    EXPECT_EQ(collection.MouseUp(TLayerMouseButton::mbLeft, 0, 1, 1), top);
    EXPECT_EQ(collection.MouseTarget(), nullptr);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);

    // A layer that takes no capture is found and answered, but is no listener: its own press
    // handler does not run.
    top->SetLayerFlags(top->LayerFlags() | LOB_NO_CAPTURE);
    EXPECT_EQ(collection.MouseDown(TLayerMouseButton::mbLeft, 0, 6, 6), top);
    EXPECT_EQ(collection.MouseTarget(), nullptr);
    EXPECT_EQ(downs, 1);

    // A captured layer that goes away leaves no target behind.
    bottom->SetLayerFlags(bottom->LayerFlags() & ~LOB_NO_CAPTURE);
    collection.MouseDown(TLayerMouseButton::mbRight, 0, 1, 1);
    ASSERT_EQ(collection.MouseTarget(), bottom);
    // Deleting the captured layer clears the collection's target.
    delete bottom;
    EXPECT_EQ(collection.MouseTarget(), nullptr);
}

TEST(Layers, AssignCopiesLayersOfTheSameClass) {
    TLayerCollection source;
    source.Add<TBoxHitLayer>();
    source.Add<TCustomLayer>();
    TLayerCollection copy;
    // The copy's own layer is replaced, and each copied layer keeps the class of its source layer.
    copy.Add<TCustomLayer>();
    copy.Assign(&source);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_NE(dynamic_cast<TBoxHitLayer*>(copy.Items(0)), nullptr);
    EXPECT_EQ(dynamic_cast<TBoxHitLayer*>(copy.Items(1)), nullptr);
}

TEST(Layers, FreeListenersHearOfTheLayerGoing) {
    class TListener : public TCustomLayer {
    public:
        using TCustomLayer::TCustomLayer;
        TCustomLayer* heard = nullptr;

    protected:
        void Notification(TCustomLayer* layer) override { heard = layer; }
    };
    TLayerCollection collection;
    auto* listener = collection.Add<TListener>();
    auto* watched = collection.Add<TCustomLayer>();
    // AddNotification asks to hear when watched is freed; Notification receives its address, which
    // is only compared here and never used.
    watched->AddNotification(listener);
    delete watched;
    EXPECT_EQ(listener->heard, watched);
}

// The destroy event fires before the layer is taken apart: its handler sees the derived layer
// whole, deleted by hand or by its collection.
TEST(Layers, TheDestroyEventSeesTheWholeLayer) {
    class TCountingLayer : public TCustomLayer {
    public:
        using TCustomLayer::TCustomLayer;
        int count = 3;
    };
    TLayerCollection collection;
    std::vector<int> seen;
    auto watch = [&](TCustomLayer* layer) {
        // dynamic_cast finds a TCountingLayer only while the derived part still exists; -1 marks
        // the other case.
        layer->OnDestroy = [&seen](TObject* sender) {
            const auto* counting = dynamic_cast<TCountingLayer*>(sender);
            seen.push_back(counting ? counting->count : -1);
        };
    };
    TCountingLayer* byHand = collection.Add<TCountingLayer>();
    watch(byHand);
    watch(collection.Add<TCountingLayer>());
    delete byHand;
    // Clear frees the second layer, which still belongs to the collection.
    collection.Clear();
    EXPECT_EQ(seen, (std::vector<int>{3, 3}));
}

}  // namespace
}  // namespace parch
