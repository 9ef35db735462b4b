/*
 * Keeps an ordered list of layers, hit-tested from the last to the first, and routes mouse input
 * to them. Layers join and leave through SetLayerCollection, which calls InsertLayer or
 * RemoveLayer. So constructing a layer with a collection appends it, and deleting a layer removes
 * it, which is how Clear empties the list. BeginUpdate and EndUpdate nest so that OnChanging and
 * OnChange fire only at the outermost edges. A layer that takes a mouse press becomes the mouse
 * target and receives all mouse events until its last held button is released.
 */
#include "bitmap32/Bitmap32Layers.h"

#include <algorithm>

namespace parch {

TLayerCollection::TLayerCollection(ILayerHost* host) : host_(host) {}

TLayerCollection::~TLayerCollection() {
    // No changing or change event from here on; list notifications still go out.
    updateCount_ = 1;
    Clear();
}

void TLayerCollection::Notify(int action, TCustomLayer* layer, int index) {
    if (OnListNotify) OnListNotify(this, action, layer, index);
}

void TLayerCollection::InsertLayer(TCustomLayer* layer) {
    TUpdateGuard<TLayerCollection> update(*this);
    // Appends at the end. The guard bundles the change into one OnChanging/OnChange pair when no
    // outer update is open.
    items_.push_back(layer);
    layer->collection_ = this;
    Notify(kLayerAdded, layer, Count() - 1);
}

void TLayerCollection::RemoveLayer(TCustomLayer* layer) {
    TUpdateGuard<TLayerCollection> update(*this);
    const int index = IndexOf(layer);
    // A layer not in the list is ignored, with no notification.
    if (index < 0) return;
    items_.erase(items_.begin() + index);
    layer->collection_ = nullptr;
    Notify(kLayerRemoved, layer, index);
}

void TLayerCollection::MoveLayer(TCustomLayer* layer, int newIndex) {
    const int index = IndexOf(layer);
    if (index < 0 || index == newIndex) return;
    // newIndex counts positions after the layer is taken out. No notification or update bracket is
    // issued here.
    items_.erase(items_.begin() + index);
    items_.insert(items_.begin() + newIndex, layer);
}

void TLayerCollection::AnnounceAdded(TCustomLayer* layer) {
    // Moves the layer to the last position and reports it as added at its resulting index.
    layer->SetIndex(Count() - 1);
    Notify(kLayerAdded, layer, layer->Index());
}

int TLayerCollection::IndexOf(const TCustomLayer* layer) const {
    const auto found = std::find(items_.begin(), items_.end(), layer);
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

void TLayerCollection::Clear() {
    TUpdateGuard<TLayerCollection> update(*this);
    while (!items_.empty()) delete items_.back();  // each layer removes itself
    Notify(kLayersCleared, nullptr, 0);
}

void TLayerCollection::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TLayerCollection*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    TUpdateGuard<TLayerCollection> update(*this);
    while (!items_.empty()) delete items_.back();
    for (TCustomLayer* sourceLayer : other->items_) {
        // Each copy is made in this collection, placed last and announced, and only then given the
        // source's properties, all inside one update bracket.
        TCustomLayer* layer = sourceLayer->NewLayerOfSameClass(this);
        AnnounceAdded(layer);
        layer->Assign(sourceLayer);
    }
}

void TLayerCollection::BeginUpdate() {
    // Nested calls only adjust the count: Begin, Begin, End, End fires OnChanging once and
    // OnChange once.
    if (updateCount_ == 0 && OnChanging) OnChanging(this);
    ++updateCount_;
}

void TLayerCollection::EndUpdate() {
    --updateCount_;
    if (updateCount_ == 0 && OnChange) OnChange(this);
}

void TLayerCollection::OverlayUpdate() {
    // Suppressed while an update bracket is open.
    if (updateCount_ == 0 && OnGDIUpdate) OnGDIUpdate(this);
}

void TLayerCollection::GetViewportScale(float& x, float& y) {
    // Without a handler, the viewport is unscaled (1, 1); the shift likewise defaults to (0, 0).
    x = y = 1;
    if (OnGetViewportScale) OnGetViewportScale(this, x, y);
}

void TLayerCollection::GetViewportShift(float& x, float& y) {
    x = y = 0;
    if (OnGetViewportShift) OnGetViewportShift(this, x, y);
}

void TLayerCollection::RefreshLayer(TCustomLayer* layer) {
    // Fires OnChange directly, even inside an update bracket.
    if (OnLayerUpdated) OnLayerUpdated(this, layer);
    if (OnChange) OnChange(this);
}

TCustomLayer* TLayerCollection::LayerAtPoint(int x, int y, std::uint32_t optionsMask) {
    // Searches from the last layer down, so the topmost match wins. A match needs a flag in
    // optionsMask and a passing hit test.
    for (int i = Count() - 1; i >= 0; --i) {
        TCustomLayer* layer = items_[static_cast<std::size_t>(i)];
        if ((layer->LayerFlags() & optionsMask) != 0 && layer->PointHits(x, y)) return layer;
    }
    return nullptr;
}

void TLayerCollection::SetMouseTarget(TCustomLayer* layer) {
    if (layer == mouseTarget_) return;
    // The old target's held buttons are forgotten, so a later capture starts clean.
    if (mouseTarget_) mouseTarget_->pressedButtons_ = 0;
    mouseTarget_ = layer;
}

TCustomLayer* TLayerCollection::MouseDown(TLayerMouseButton button, TLayerShiftState shift, int x, int y) {
    // A captured target receives the press wherever it happens. Otherwise, the topmost hit layer
    // with LOB_MOUSE_EVENTS is chosen.
    TCustomLayer* layer = mouseTarget_ ? mouseTarget_ : LayerAtPoint(x, y, LOB_MOUSE_EVENTS);
    if (layer != mouseTarget_ && (!layer || (layer->LayerFlags() & LOB_NO_CAPTURE) == 0)) SetMouseTarget(layer);
    // Only the listener hears the press: a layer that takes no capture is reported, not pressed.
    if (mouseTarget_) {
        mouseTarget_->pressedButtons_ |= TCustomLayer::ButtonBit(button);
        mouseTarget_->MouseDown(button, shift, x, y);
    }
    return layer;
}

TCustomLayer* TLayerCollection::MouseMove(TLayerShiftState shift, int x, int y) {
    TCustomLayer* layer = mouseTarget_ ? mouseTarget_ : LayerAtPoint(x, y, LOB_MOUSE_EVENTS);
    // With no layer under the pointer, the host shows its own control cursor.
    if (layer)
        layer->MouseMove(shift, x, y);
    else if (host_)
        host_->SetScreenCursor(host_->ControlCursor());
    return layer;
}

TCustomLayer* TLayerCollection::MouseUp(TLayerMouseButton button, TLayerShiftState shift, int x, int y) {
    TCustomLayer* layer = mouseTarget_ ? mouseTarget_ : LayerAtPoint(x, y, LOB_MOUSE_EVENTS);
    if (layer) {
        // Capture ends only when the target's last held button is released: left down, right down,
        // left up keeps it, and right up then frees it.
        layer->pressedButtons_ &= ~TCustomLayer::ButtonBit(button);
        layer->MouseUp(button, shift, x, y);
    }
    if (mouseTarget_ && mouseTarget_->pressedButtons_ == 0) SetMouseTarget(nullptr);
    return layer;
}

// ---------------------------------------------------------------------------------------------

TCustomLayer::TCustomLayer(TLayerCollection* collection) {
    // Joining the collection appends the layer and issues kLayerAdded.
    SetLayerCollection(collection);
}

void TCustomLayer::operator delete(TCustomLayer* layer, std::destroying_delete_t) {
    // Runs for delete on a heap layer. OnDestroy fires while the object is still fully
    // constructed, and the flag stops the destructor from firing it again.
    layer->destroyAnnounced_ = true;
    if (layer->OnDestroy) layer->OnDestroy(layer);
    // The most-derived address must be taken before destruction, since the pointer may address a
    // base subobject and the dynamic type is gone afterwards.
    void* storage = dynamic_cast<void*>(layer);
    layer->~TCustomLayer();
    ::operator delete(storage);
}

TCustomLayer::~TCustomLayer() {
    // A layer not made with new (on the stack, in a member) announces itself here.
    if (!destroyAnnounced_ && OnDestroy) OnDestroy(this);
    if (freeListeners_) {
        // Listeners are told in reverse order. The loop re-checks the vector and its size at each
        // step, so entries dropped during a Notification call are skipped rather than read past
        // the end.
        for (std::size_t i = freeListeners_->size(); i > 0 && freeListeners_; --i) {
            if (i > freeListeners_->size()) continue;
            (*freeListeners_)[i - 1]->Notification(this);
        }
        freeListeners_.reset();
    }
    // Leaving the collection also releases any mouse capture this layer holds.
    SetLayerCollection(nullptr);
}

void TCustomLayer::AddNotification(TCustomLayer* listener) {
    if (!freeListeners_) freeListeners_ = std::make_unique<std::vector<TCustomLayer*>>();
    // A listener already in the list is not added twice.
    if (std::find(freeListeners_->begin(), freeListeners_->end(), listener) == freeListeners_->end())
        freeListeners_->push_back(listener);
}

void TCustomLayer::Changing() {
    // OnChanging fires only for a visible, updatable layer in a collection, and only outside the
    // layer's own update bracket.
    if (UpdateCount() <= 0 && Visible() && collection_ && (layerFlags_ & LOB_NO_UPDATE) == 0 && collection_->OnChanging)
        collection_->OnChanging(collection_);
}

void TCustomLayer::Update() {
    if (collection_ && (Visible() || (layerFlags_ & LOB_FORCE_UPDATE) != 0)) collection_->RefreshLayer(this);
}

void TCustomLayer::Changed() {
    // A hidden layer still refreshes through Update when LOB_FORCE_UPDATE is set. One with
    // LOB_GDI_OVERLAY triggers the collection's overlay update instead of OnChange.
    if (UpdateCount() > 0 || !collection_ || (layerFlags_ & LOB_NO_UPDATE) != 0) return;
    Update();
    if (Visible()) {
        if (collection_->OnChange) collection_->OnChange(collection_);
    } else if ((layerFlags_ & LOB_GDI_OVERLAY) != 0) {
        collection_->OverlayUpdate();
    }
    TNotifiablePersistent::Changed();
}

void TCustomLayer::SetLayerFlags(std::uint32_t flags) {
    Changing();
    layerFlags_ = flags;
    Changed();
}

void TCustomLayer::SetVisible(bool visible) {
    // Goes through SetLayerFlags, so visibility changes raise change events.
    SetLayerFlags(visible ? layerFlags_ | LOB_VISIBLE : layerFlags_ & ~LOB_VISIBLE);
}

void TCustomLayer::SetInvalid(bool invalid) {
    // Sets the flag directly, without change events.
    layerFlags_ = invalid ? layerFlags_ | LOB_INVALID : layerFlags_ & ~LOB_INVALID;
}

int TCustomLayer::Index() const {
    // -1 when detached; otherwise found by linear search.
    return collection_ ? collection_->IndexOf(this) : -1;
}

void TCustomLayer::SetIndex(int index) {
    if (!collection_ || index == Index()) return;
    // Out-of-range indexes are clamped: with 3 layers, 7 becomes 2 and -1 becomes 0. The second
    // check catches clamping onto the current slot.
    index = std::clamp(index, 0, collection_->Count() - 1);
    if (index == Index()) return;
    // Only visible layers move inside an update bracket, so moving a hidden layer raises no change
    // events.
    if (Visible()) {
        TUpdateGuard<TLayerCollection> update(*collection_);
        collection_->MoveLayer(this, index);
    } else {
        collection_->MoveLayer(this, index);
    }
}

void TCustomLayer::SetLayerCollection(TLayerCollection* collection) {
    if (collection == collection_) return;
    if (collection_) {
        // Capture is released before removal, while collection_ still points at the old list.
        // RemoveLayer then clears collection_, and InsertLayer sets it.
        if (collection_->mouseTarget_ == this) collection_->SetMouseTarget(nullptr);
        collection_->RemoveLayer(this);
    }
    if (collection) collection->InsertLayer(this);
}

void TCustomLayer::SetCursor(TLayerCursor cursor) {
    if (cursor == cursor_) return;
    cursor_ = cursor;
    // When this layer holds capture, the host cursor updates immediately.
    if (collection_ && collection_->mouseTarget_ == this && collection_->Host())
        collection_->Host()->SetScreenCursor(cursor);
}

void TCustomLayer::AssignTo(TPersistent* dest) const {
    auto* layer = dynamic_cast<TCustomLayer*>(dest);
    if (!layer) {
        TNotifiablePersistent::AssignTo(dest);
        return;
    }
    layer->SetCursor(cursor_);
    // The repaint optimiser's mark belongs to each layer itself.
    layer->SetLayerFlags((layerFlags_ & ~LOB_INVALID) | (layer->layerFlags_ & LOB_INVALID));
}

bool TCustomLayer::PointHits(int x, int y) {
    // OnHitTest may overturn the layer's own TestHit result.
    bool passed = TestHit(x, y);
    if (OnHitTest) OnHitTest(this, x, y, passed);
    return passed;
}

void TCustomLayer::PaintSurface(TBitmap32* buffer) {
    // The handler draws after Paint, over the layer's own output.
    Paint(buffer);
    if (OnPaint) OnPaint(this, buffer);
}

void TCustomLayer::MouseDown(TLayerMouseButton button, TLayerShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TCustomLayer::MouseMove(TLayerShiftState shift, int x, int y) {
    // While this layer receives moves, the host shows its cursor; MouseUp resets the host cursor
    // to kDefaultLayerCursor.
    if (collection_ && collection_->Host()) collection_->Host()->SetScreenCursor(cursor_);
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TCustomLayer::MouseUp(TLayerMouseButton button, TLayerShiftState shift, int x, int y) {
    if (collection_ && collection_->Host()) collection_->Host()->SetScreenCursor(kDefaultLayerCursor);
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

}  // namespace parch
