/*
 * Holds the internal skins of a skin manager as collection items. Each item carries its pack
 * bytes, a master bitmap and shadow, border and descriptive values. Changes to the collection are
 * passed on to the manager's skin-list handler.
 */
#include "skin/engine/sStoredSkin.h"

#include "skin/engine/sSkinManager.h"

namespace parch {

TsStoredSkin::TsStoredSkin(TCollection* collection) : TCollectionItem(collection) {}

TsStoredSkin::~TsStoredSkin() = default;

void TsStoredSkin::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TsStoredSkin*>(source);
    // Any object other than a stored skin goes to the base class's Assign.
    if (other == nullptr) return TPersistent::Assign(source);
    // Assigning a skin to itself returns before any field is touched.
    if (other == this) return;
    Data = other->Data;
    Name = other->Name;
    // The other skin's bitmap is assigned into this skin's own bitmap object; no pointer is
    // shared.
    masterBitmap_->Assign(other->masterBitmap_.get());
    Shadow1Color = other->Shadow1Color;
    Shadow1Offset = other->Shadow1Offset;
    Shadow1Blur = other->Shadow1Blur;
    Shadow1Transparency = other->Shadow1Transparency;
    BorderColor = other->BorderColor;
    Version = other->Version;
    Author = other->Author;
    Description = other->Description;
}

TsStoredSkins::TsStoredSkins(TsSkinManager* owner)
    : TCollection(TCollection::ItemClass<TsStoredSkin>(), owner), owner_(owner) {}

int TsStoredSkins::IndexOf(const std::string& name) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i).Name == name) return i;
    return -1;
}

// Left empty on purpose, so assigning another collection never replaces the skins.
void TsStoredSkins::Assign(const TPersistent* /*source*/) {}

void TsStoredSkins::Update(TCollectionItem* item) {
    TCollection::Update(item);
    // The handler runs after the base update, and only when there is an owner and it has a handler
    // set.
    if (owner_ != nullptr && owner_->OnSkinListChanged) owner_->OnSkinListChanged(*owner_);
}

}  // namespace parch
