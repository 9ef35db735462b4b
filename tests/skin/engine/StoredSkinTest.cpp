// The manager's internal skins as a collection: copying a stored skin whole, and the skin list
// changes the manager reports when the collection changes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/SysUtils.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

using test::FilledBitmap;
using test::PixelAt;

TEST(StoredSkin, AssignCopiesEveryValueAndTheMasterBitmap) {
    TsSkinManager manager;
    TsStoredSkin& source = manager.InternalSkins().Add();
    source.Name = "Steelmoor (internal)";
    // The explicit length 6 keeps the bytes after the embedded zero, so Assign must copy Data by
    // length and not up to a terminator.
    source.Data = std::string("VLzf\0\x01", 6);
    source.MasterBitmap().Assign(FilledBitmap(3, 2, 0xFF123456u).get());
    // One pixel differs from the fill, so the copy must keep pixel positions and not only size and
    // fill.
    PixelAt(source.MasterBitmap(), 2, 1) = 0xFF654321u;
    source.Shadow1Color = 0x102030;
    source.Shadow1Offset = 4;
    source.Shadow1Blur = 6;
    source.Shadow1Transparency = 40;
    source.BorderColor = 0x0000FF;
    source.Version = 7.5;
    source.Author = "Parchwise";
    source.Description = "Grey steel";

    TsStoredSkin& copy = manager.InternalSkins().Add();
    // The copy is a second item of the same collection.
    copy.Assign(&source);
    EXPECT_EQ(copy.Name, source.Name);
    EXPECT_EQ(copy.Data, source.Data);
    EXPECT_EQ(copy.Shadow1Color, 0x102030);
    EXPECT_EQ(copy.Shadow1Offset, 4);
    EXPECT_EQ(copy.Shadow1Blur, 6);
    EXPECT_EQ(copy.Shadow1Transparency, 40);
    EXPECT_EQ(copy.BorderColor, 0x0000FF);
    EXPECT_EQ(copy.Version, 7.5);
    EXPECT_EQ(copy.Author, "Parchwise");
    EXPECT_EQ(copy.Description, "Grey steel");
    ASSERT_EQ(copy.MasterBitmap().Width(), 3);
    ASSERT_EQ(copy.MasterBitmap().Height(), 2);
    EXPECT_EQ(PixelAt(copy.MasterBitmap(), 0, 0), 0xFF123456u);
    EXPECT_EQ(PixelAt(copy.MasterBitmap(), 2, 1), 0xFF654321u);
    // The copy owns its own picture.
    PixelAt(source.MasterBitmap(), 0, 0) = 0;
    EXPECT_EQ(PixelAt(copy.MasterBitmap(), 0, 0), 0xFF123456u);
}

TEST(StoredSkin, AssigningNothingOrAnotherKindRaises) {
    TsSkinManager manager;
    TsStoredSkin& skin = manager.InternalSkins().Add();
    skin.Name = "Kept";
    // Neither null nor a collection is a stored skin; both must raise EConvertError and leave Name
    // as it was.
    EXPECT_THROW(skin.Assign(nullptr), EConvertError);
    EXPECT_THROW(skin.Assign(&manager.InternalSkins()), EConvertError);
    EXPECT_EQ(skin.Name, "Kept");
}

TEST(StoredSkin, ANewSkinStartsWithTheStreamingDefaults) {
    TsSkinManager manager;
    const TsStoredSkin& skin = manager.InternalSkins().Add();
    // A new skin starts with Shadow1Blur -1, BorderColor 0xFF00FF and an empty master bitmap.
    EXPECT_EQ(skin.Shadow1Blur, -1);
    EXPECT_EQ(skin.BorderColor, 0xFF00FF);
    EXPECT_TRUE(skin.MasterBitmap().Empty());
}

TEST(StoredSkins, ChangesOfTheCollectionReportTheSkinListChanged) {
    TsSkinManager manager;
    std::vector<TsSkinManager*> reports;
    manager.OnSkinListChanged = [&](TsSkinManager& changed) { reports.push_back(&changed); };
    TsStoredSkins& skins = manager.InternalSkins();
    // The collection's owner is the manager, and reports name that manager.
    EXPECT_EQ(skins.GetOwner(), &manager);

    skins.Add().Name = "First";
    skins.Add().Name = "Second";
    // Each Add reports once.
    EXPECT_EQ(reports, (std::vector<TsSkinManager*>{&manager, &manager}));

    reports.clear();
    skins.Delete(0);
    EXPECT_EQ(reports.size(), 1u);
    // After Delete(0) the later items move down, so "Second" is found at index 0.
    EXPECT_EQ(skins.IndexOf("Second"), 0);

    // Changes inside an update are told once, at its end.
    reports.clear();
    // Between BeginUpdate and EndUpdate reports are held back; two Adds give a single report at
    // EndUpdate.
    skins.BeginUpdate();
    skins.Add().Name = "Third";
    skins.Add().Name = "Fourth";
    EXPECT_TRUE(reports.empty());
    skins.EndUpdate();
    EXPECT_EQ(reports.size(), 1u);
}

TEST(StoredSkins, AssigningTheCollectionChangesNothing) {
    TsSkinManager manager;
    manager.InternalSkins().Add().Name = "Own";
    TsSkinManager other;
    other.InternalSkins().Add().Name = "Foreign";
    other.InternalSkins().Add().Name = "Foreign 2";
    int reports = 0;
    manager.OnSkinListChanged = [&](TsSkinManager&) { ++reports; };

    // Setting another manager's collection leaves this manager's one skin in place and reports
    // nothing.
    manager.SetInternalSkins(other.InternalSkins());
    ASSERT_EQ(manager.InternalSkins().Count(), 1);
    EXPECT_EQ(manager.InternalSkins().Items(0).Name, "Own");
    EXPECT_EQ(reports, 0);
}

}  // namespace
}  // namespace parch
