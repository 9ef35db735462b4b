/*
 * Checks how SetCommonSections adds sections, pictures and master rectangles on top of a loaded
 * folder skin, and reads the results back through Tables(). New sections take their own keys
 * first, then their parent's resolved values, then defaults. Sections the skin already has keep
 * their values. Picture values resolve only to files inside the skin folder. The fixture builds
 * the "Slate" folder skin and loads it, each fixture test calls SetCommonSections, and the last
 * setting replaces the earlier one.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "skin/engine/sSkinManager.h"
#include "tests/skin/engine/SkinFixtures.h"

namespace parch {
namespace {

// A folder skin with a PANEL section and a BUTTON section, and a picture beside it.
class CommonSectionsTest : public testing::Test {
protected:
    void SetUp() override {
        // The folder and its files must exist before SetSkinName, because the skin is read when
        // the name is set and the assertion stops the test if it did not load.
        std::filesystem::create_directory(skins.Path() + "Slate");
        skins.Write("Slate/Options.dat",
                    "[GLOBALINFO]\r\nMASTERBITMAP=Master.bmp\r\nVERSION=7.50\r\n"
                    "[PANEL]\r\nCOLOR=1193046\r\nHOTCOLOR=2236962\r\nTCLEFT=5\r\n"
                    "[BUTTON]\r\nCOLOR=77\r\n");
        // Master.bmp is the MASTERBITMAP that "#" rectangles are cut from. Extra.bmp is 6 wide,
        // the width the picture test checks to tell it apart.
        skins.Write("Slate/Master.bmp", test::MakeBmp(20, 20));
        skins.Write("Slate/Extra.bmp", test::MakeBmp(6, 4));
        manager.SetSkinDirectory(skins.Path());
        manager.SetSkinName("Slate");
        ASSERT_TRUE(manager.SkinData().SkinActive);
    }

    // On a miss this records a failure and still returns section 0, so a caller's later checks
    // fail instead of indexing with -1.
    const TsGeneralData& Section(const char* name) {
        int index = GetSectionIndex(manager.Tables(), name);
        EXPECT_GE(index, 0) << name;
        return manager.Tables().Sections.at(static_cast<size_t>(index < 0 ? 0 : index));
    }

    test::ScratchDir skins;
    TsSkinManager manager;
};

TEST_F(CommonSectionsTest, NewSectionsTakeTheirKeysThenTheParentsThenDefaults) {
    // "PARENT CLASS = panel" comes back as "PARENTCLASS=panel", with its spaces dropped and its
    // value's case kept, while the comment line is kept as it was. HOTCOLOR=-1 counts as missing,
    // and [BUTTON] COLOR=1 does not change the skin's own 77.
    manager.SetCommonSections({"[MYPANEL]", "PARENT CLASS = panel", "COLOR = 255", "HOTCOLOR=-1", "FONTCOLOR=?",
                               "[LONE]", "GLOW=3", "; a comment stays as it is", "[BUTTON]", "COLOR=1"});
    ASSERT_EQ(manager.CommonSections()[1], "PARENTCLASS=panel");
    EXPECT_EQ(manager.CommonSections()[7], "; a comment stays as it is");

    const TsGeneralData& mine = Section("MYPANEL");
    // The parent name matches "panel" whatever its case and is stored as the skin's "PANEL".
    EXPECT_EQ(mine.ParentSection, "PANEL");
    EXPECT_EQ(mine.StateCount, 4);
    EXPECT_EQ(mine.Color, 255u);
    EXPECT_EQ(mine.HotColor, 2236962u);  // -1 counts as missing: the parent's
    EXPECT_EQ(mine.TCLeft, 5u);
    EXPECT_EQ(mine.TCTop, 0xFFFFFFFFu);  // nowhere: none
    EXPECT_EQ(mine.StateProps[1].Color, 2236962u);

    const TsGeneralData& lone = Section("LONE");
    // With no PARENTCLASS the parent is "-1" and unset keys take defaults, such as white and 5
    // fading iterations.
    EXPECT_EQ(lone.ParentSection, "-1");
    EXPECT_EQ(lone.Glow, 3);
    EXPECT_EQ(lone.Color, 0xFFFFFFu);
    EXPECT_EQ(lone.FadingIterations, 5);

    EXPECT_EQ(Section("BUTTON").Color, 77u);  // sections of the skin stay as the skin has them
}

// Inheritance runs through a chain: MYSEC takes BUTTON's values after BUTTON has taken BASE's, so
// both end with 255 and 65280.
TEST(CommonSectionsInheritance, ANewSectionTakesWhatItsParentInherits) {
    test::ScratchDir skins;
    TsSkinManager manager;
    test::LoadFolderSkin(manager, skins, "Layered",
                         "[BASE]\r\nCOLOR=255\r\nFONTCOLOR=65280\r\n[BUTTON]\r\nPARENTCLASS=BASE\r\n");
    ASSERT_TRUE(manager.SkinData().SkinActive);
    manager.SetCommonSections({"[MYSEC]", "PARENTCLASS=BUTTON"});

    for (const char* name : {"BUTTON", "MYSEC"}) {
        int index = GetSectionIndex(manager.Tables(), name);
        ASSERT_GE(index, 0) << name;
        const TsGeneralData& section = manager.Tables().Sections[static_cast<size_t>(index)];
        EXPECT_EQ(section.Color, 255u) << name;
        EXPECT_EQ(section.FontColor, 65280u) << name;
    }
}

TEST_F(CommonSectionsTest, AddPicturesFromTheSkinFolderAndRectanglesOfTheMaster) {
    // "#(0,0,12,8)(2,1,3)" is a rectangle of the master: right 12, 2 frames, 1 extra band, and no
    // picture of its own. "extra.bmp" still finds Extra.bmp. A missing file, and an image key in
    // GLOBALINFO, give no mask.
    manager.SetCommonSections({"[MYPANEL]", "BORDERSMASK=#(0,0,12,8)(2,1,3)", "IMGTOPLEFT=extra.bmp",
                               "MISSING=Nothing.bmp", "[GLOBALINFO]", "IMGTOPRIGHT=Extra.bmp"});
    const TsSkinTables& tables = manager.Tables();
    const TsGeneralData& mine = Section("MYPANEL");
    ASSERT_GE(mine.BordersMaskIdx, 0);
    const TsMaskData& borders = tables.Masks[static_cast<size_t>(mine.BordersMaskIdx)];
    EXPECT_EQ(borders.Picture, nullptr);
    EXPECT_EQ(borders.SourceRect.right, 12);
    EXPECT_EQ(borders.FrameCount, 2);
    EXPECT_EQ(borders.ExtraBands, 1);
    ASSERT_GE(mine.ImgTopLeftIdx, 0);
    const TsMaskData& picture = tables.Masks[static_cast<size_t>(mine.ImgTopLeftIdx)];
    ASSERT_NE(picture.Picture, nullptr);
    EXPECT_EQ(picture.Picture->Width(), 6);
    EXPECT_EQ(picture.KeyName, "IMGTOPLEFT");
    EXPECT_EQ(FindOwnMaskIndex(tables, "MYPANEL", "MISSING"), -1);
    EXPECT_EQ(FindOwnMaskIndex(tables, "GLOBALINFO", "IMGTOPRIGHT"), -1);

    // An empty list removes the sections added before, so each call replaces rather than adds.
    manager.SetCommonSections({});
    EXPECT_LT(GetSectionIndex(manager.Tables(), "MYPANEL"), 0);
}

TEST_F(CommonSectionsTest, PicturesOutsideTheSkinFolderNameNothing) {
    skins.Write("Outside.bmp", test::MakeBmp(4, 4));
    // A path that climbs out with "..\" or starts at the root gives no mask, even though
    // Outside.bmp exists one level up.
    manager.SetCommonSections({"[MYPANEL]", "IMGTOPLEFT=..\\Outside.bmp", "IMGTOPRIGHT=/etc/passwd.bmp"});
    EXPECT_EQ(FindOwnMaskIndex(manager.Tables(), "MYPANEL", "IMGTOPLEFT"), -1);
    EXPECT_EQ(FindOwnMaskIndex(manager.Tables(), "MYPANEL", "IMGTOPRIGHT"), -1);
}

// Without a master bitmap no "#" rectangle can be cut, so such a value is a picture file too.
TEST_F(CommonSectionsTest, WithoutAMasterBitmapEveryValueIsAPictureFile) {
    std::filesystem::create_directory(skins.Path() + "Bare");
    skins.Write("Bare/Options.dat", "[GLOBALINFO]\r\nVERSION=7.50\r\n[PANEL]\r\nCOLOR=1\r\n");
    skins.Write("Bare/Frame#2.bmp", test::MakeBmp(6, 4));
    // The same manager switches to Bare, which has no MASTERBITMAP, and the directory set in SetUp
    // still applies.
    manager.SetSkinName("Bare");
    ASSERT_TRUE(manager.SkinData().SkinActive);
    // "Frame#2.bmp" is read as a file name, and the "#" rectangle looks for a file of that name,
    // finds none, and gives no mask.
    manager.SetCommonSections({"[MYPANEL]", "IMGTOPLEFT=Frame#2.bmp", "BORDERSMASK=#(0,0,12,8)(2,1,3)"});
    const TsSkinTables& tables = manager.Tables();
    int index = FindOwnMaskIndex(tables, "MYPANEL", "IMGTOPLEFT");
    ASSERT_GE(index, 0);
    ASSERT_NE(tables.Masks[static_cast<size_t>(index)].Picture, nullptr);
    EXPECT_EQ(tables.Masks[static_cast<size_t>(index)].Picture->Width(), 6);
    EXPECT_EQ(FindOwnMaskIndex(tables, "MYPANEL", "BORDERSMASK"), -1);  // no file of that name
}

}  // namespace
}  // namespace parch
