#pragma once
// Internal skins: skins carried inside the program as pack bytes (see acSkinPack.h), kept in a
// collection of the skin manager and filled by the form description that creates it.

#include <cstdint>
#include <memory>
#include <string>

#include "base/Collections.h"
#include "framework/graphics/Bitmap.h"

namespace parch {

class TsSkinManager;

class TsStoredSkin : public TCollectionItem {
public:
    explicit TsStoredSkin(TCollection* collection);
    ~TsStoredSkin() override;

    // Copies every value of another stored skin, the data bytes and the master bitmap
    // included; a nil source (or any other kind of object) raises EConvertError.
    void Assign(const TPersistent* source) override;

    // Stored and copied with the skin; loading reads only Name and Data.
    TBitmap& MasterBitmap() { return *masterBitmap_; }
    const TBitmap& MasterBitmap() const { return *masterBitmap_; }

    std::string Name;
    // The pack bytes.
    std::string Data;
    std::int32_t Shadow1Color = 0;
    std::int32_t Shadow1Offset = 0;
    std::int32_t Shadow1Blur = -1;
    std::int32_t Shadow1Transparency = 0;
    std::int32_t BorderColor = 0xFF00FF;
    double Version = 0;
    std::string Author;
    std::string Description;

private:
    std::unique_ptr<TBitmap> masterBitmap_ = std::make_unique<TBitmap>();
};

class TsStoredSkins : public TCollection {
public:
    explicit TsStoredSkins(TsSkinManager* owner);

    TsStoredSkin& Add() { return static_cast<TsStoredSkin&>(*TCollection::Add()); }
    TsStoredSkin& Items(int index) const { return static_cast<TsStoredSkin&>(*TCollection::Items(index)); }
    // Exact, case-sensitive; the first match; -1 when none.
    int IndexOf(const std::string& name) const;
    TsSkinManager* GetOwner() const { return owner_; }

    // The collection is filled by the manager's form description only: assigning another
    // collection changes nothing.
    void Assign(const TPersistent* source) override;
    // An item (nullptr: the collection) changed: the owner's skin list changed with it.
    void Update(TCollectionItem* item) override;

private:
    TsSkinManager* owner_;
};

}  // namespace parch
