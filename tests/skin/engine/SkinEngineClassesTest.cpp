// The skin manager and the alpha image list read from a form description, their binary
// properties taken from the program's raw-data resources.

#include <gtest/gtest.h>

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/FormDescription.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/win/Resources.h"
#include "resources/EmbeddedResources.h"
#include "skin/engine/acAlphaImageList.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sSkinEngineClasses.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/engine/PngFixtures.h"
#include "tests/skin/engine/SkinFixtures.h"

namespace parch {
namespace {

// Each test builds a form from a description and reads the skin manager or the alpha image list
// back through FindComponent; binary values are named by resource instead of being written into
// the description.
class SkinEngineClasses : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration comes first, because ReadDescription creates components by class name,
        // TsSkinManager and TsAlphaImageList among them.
        RegisterSkinEngineClasses();
        // A pack with the same two members a folder skin has, Options.dat with COLOR=11 and a 20 x
        // 20 Master.bmp, so the manager can load the skin from memory.
        RegisterResource(
            nullptr, RT_RCDATA, "DESCRIBEDSKIN",
            test::MakePack({{"Options.dat", "[GLOBALINFO]\r\nMASTERBITMAP=Master.bmp\r\nVERSION=7.50\r\nCOLOR=11\r\n"},
                            {"Master.bmp", test::MakeBmp(20, 20)}}));
        // The image-list test compares an item's bytes with a fresh SolidPng call, so both calls
        // must use the same arguments.
        RegisterResource(nullptr, RT_RCDATA, "DESCRIBEDGLYPH", test::SolidPng(16, 16, 200, 100, 50, 128));
    }

    // Wraps the components in a TForm description named Described, with nothing set on the form
    // itself.
    static TComponentDescription FormWith(std::vector<TComponentDescription> components) {
        return TComponentDescription{"TForm", "Described", {}, {}, std::move(components)};
    }

    // By declaration order the display is built before the application and destroyed after it.
    HeadlessDisplay display;
    TApplication app;
};

TEST_F(SkinEngineClasses, ManagerAndImageListComeFromTheDescription) {
    auto* form = new TForm(&app);
    // Dotted names reach nested objects and numbered collection items; sets are written in
    // brackets and multi-line texts are joined with CRLF, as the assertions below read them back.
    form->ReadDescription(FormWith({{"TsSkinManager",
                                     "Skins",
                                     {{"AnimEffects.Buttons.Events", "[beMouseLeave,beMouseDown]"},
                                      {"AnimEffects.FormShow.Time", "100"},
                                      {"AnimEffects.Minimizing.Active", "False"},
                                      {"InternalSkins.0.Name", "Described (internal)"},
                                      {"InternalSkins.0.Data", "DESCRIBEDSKIN"},
                                      {"MenuSupport.IcoLineSkin", "ICOLINE"},
                                      {"SkinDirectory", "c:\\Skins"},
                                      {"SkinName", "Described (internal)"},
                                      {"SkinInfo", "7.2"},
                                      {"ThirdParty.ThirdEdits", "TEdit\r\nTMemo"},
                                      {"ThirdParty.ThirdUpDown", "TUpDown"}},
                                     {},
                                     {}},
                                    {"TsAlphaImageList",
                                     "Glyphs",
                                     {{"DrawingStyle", "dsTransparent"},
                                      {"Width", "16"},
                                      {"Height", "16"},
                                      {"Items.0.ImageFormat", "ifPNG"},
                                      {"Items.0.ImgData", "DESCRIBEDGLYPH"},
                                      {"Items.1.ImgData", "DESCRIBEDGLYPH"}},
                                     {},
                                     {}}}),
                          {});

    // FindComponent goes by the component name in the description, and the cast checks the class
    // that was created for it.
    auto* manager = dynamic_cast<TsSkinManager*>(form->FindComponent("Skins"));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->SkinName(), "Described (internal)");
    // SkinActive shows that the skin was applied once reading ended, and not only stored.
    EXPECT_TRUE(manager->SkinData().SkinActive) << "applied once the description was read";
    // 11 is the COLOR inside DESCRIBEDSKIN's Options.dat, so the internal skin named by SkinName
    // is the one that loaded.
    EXPECT_EQ(manager->GetGlobalColor(), static_cast<TColor>(11));
    // The bracketed set becomes a mask holding one BtnEventBit for each named event.
    EXPECT_EQ(manager->AnimEffects.Buttons.Events, BtnEventBit(beMouseLeave) | BtnEventBit(beMouseDown));
    EXPECT_EQ(manager->AnimEffects.FormShow.Time, 100);
    EXPECT_FALSE(manager->AnimEffects.Minimizing.Active);
    // ThirdEdits is split at its CRLF into two class names that go to list 0; ThirdUpDown fills
    // list 19.
    EXPECT_EQ(manager->ThirdLists(0), (std::vector<std::string>{"TEdit", "TMemo"}));
    EXPECT_EQ(manager->ThirdLists(19), (std::vector<std::string>{"TUpDown"}));

    auto* glyphs = dynamic_cast<TsAlphaImageList*>(form->FindComponent("Glyphs"));
    ASSERT_NE(glyphs, nullptr);
    // Items.0 and Items.1 create two collection items, and the second sets only ImgData, without
    // ImageFormat.
    ASSERT_EQ(glyphs->Items().Count(), 2);
    // The item keeps the resource's bytes unchanged.
    EXPECT_EQ(glyphs->Items().Items(1)->ImgData().Bytes(), test::SolidPng(16, 16, 200, 100, 50, 128));
    // Count asks the platform image list, which is separate from the item collection checked
    // above.
    EXPECT_EQ(glyphs->Count(), 2) << "the platform list is built when the description is complete";
    delete form;
}

// The menus' extra-line font is stored as the manager's own nested properties.
TEST_F(SkinEngineClasses, MenuExtraLineFontComesFromTheDescription) {
    auto* form = new TForm(&app);
    form->ReadDescription(FormWith({{"TsSkinManager",
                                     "Skins",
                                     {{"MenuSupport.IcoLineSkin", "ICONS"},
                                      {"MenuSupport.ExtraLineFont.Color", "clMaroon"},
                                      {"MenuSupport.ExtraLineFont.Height", "-15"},
                                      {"MenuSupport.ExtraLineFont.Name", "MS Sans Serif"}},
                                     {},
                                     {}}}),
                          {});
    // The three ExtraLineFont entries all land in one TFont that the manager holds in MenuSupport.
    auto* manager = dynamic_cast<TsSkinManager*>(form->FindComponent("Skins"));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->MenuSupport.IcoLineSkin, "ICONS");
    TFont& font = manager->MenuSupport.ExtraLineFont();
    EXPECT_EQ(font.Name(), "MS Sans Serif");
    EXPECT_EQ(font.Height(), -15);
    // clMaroon is read by its colour name, not as a number.
    EXPECT_EQ(font.Color(), clMaroon);
    delete form;
}

// A numbered resource is named as "#" and its number: the program's built-in skin.
TEST_F(SkinEngineClasses, StoredSkinDataFromANumberedResource) {
    auto* form = new TForm(&app);
    // A resource number n is written "#n"; here it names the embedded internal skin.
    const std::string number = "#" + std::to_string(kInternalSkinResource);
    form->ReadDescription(FormWith({{"TsSkinManager",
                                     "Skins",
                                     {{"InternalSkins.0.Name", kInternalSkinName},
                                      {"InternalSkins.0.Data", number},
                                      {"SkinName", kInternalSkinName}},
                                     {},
                                     {}}}),
                          {});
    auto* manager = dynamic_cast<TsSkinManager*>(form->FindComponent("Skins"));
    ASSERT_NE(manager, nullptr);
    // Only item 0 was described, so the collection holds one stored skin.
    ASSERT_EQ(manager->InternalSkins().Count(), 1);
    EXPECT_EQ(manager->InternalSkins().Items(0).Data, ReadEmbeddedResource(kInternalSkinResource));
    // kInternalSkinName is both the stored skin's name and SkinName, so that skin is applied.
    EXPECT_TRUE(manager->SkinData().SkinActive);
    delete form;
}

// The manager's rules, its own sections and a stored skin's version and master picture.
TEST_F(SkinEngineClasses, RulesCommonSectionsAndStoredSkinDetailsComeFromTheDescription) {
    // Width and height differ (12 x 7), so a swap of the two would show.
    RegisterResource(nullptr, RT_RCDATA, "DESCRIBEDMASTER", test::MakeBmp(12, 7));
    auto* form = new TForm(&app);
    form->ReadDescription(FormWith({{"TsSkinManager",
                                     "Skins",
                                     {{"InternalSkins.0.Name", "Described (internal)"},
                                      {"InternalSkins.0.Data", "DESCRIBEDSKIN"},
                                      {"InternalSkins.0.Version", "7.2"},
                                      {"InternalSkins.0.MasterBitmap", "DESCRIBEDMASTER"},
                                      {"SkinningRules", "[srStdForms,srThirdParty]"},
                                      {"CommonSections", "[OWNPANEL]\r\nCOLOR = 255\r\n"},
                                      {"SkinName", "Described (internal)"}},
                                     {},
                                     {}}}),
                          {});
    auto* manager = dynamic_cast<TsSkinManager*>(form->FindComponent("Skins"));
    ASSERT_NE(manager, nullptr);
    const TsStoredSkin& stored = manager->InternalSkins().Items(0);
    // "7.2" is read with a dot as the decimal sign; "7,2" and an empty version are among the
    // refused cases.
    EXPECT_DOUBLE_EQ(stored.Version, 7.2);
    EXPECT_EQ(stored.MasterBitmap().Width(), 12);
    EXPECT_EQ(stored.MasterBitmap().Height(), 7);
    // Each named rule sets the bit at its enumerator's position.
    EXPECT_EQ(manager->SkinningRules, (1u << srStdForms) | (1u << srThirdParty));
    // The text is split into lines and the spaces around "=" are dropped, so "COLOR = 255" is kept
    // as "COLOR=255".
    EXPECT_EQ(manager->CommonSections(), (std::vector<std::string>{"[OWNPANEL]", "COLOR=255"}));
    // OWNPANEL exists only in CommonSections and not in the pack's Options.dat, so finding it
    // shows that common sections join the loaded skin's tables.
    const int own = GetSectionIndex(manager, "OWNPANEL");
    ASSERT_GE(own, 0);
    EXPECT_EQ(manager->Tables().Sections[static_cast<size_t>(own)].Color, 255u);
    delete form;
}

// Every case must fail with EPropertyError and not load partly or be ignored; the streamed class
// and property name identify the failing case.
TEST_F(SkinEngineClasses, BadDescriptionsAreRefusedByName) {
    struct Case {
        const char* className;
        const char* property;
        const char* value;
    };
    // Refused values: an unregistered resource name, a resource number and one that overflows,
    // item 3 with no earlier items, a too-large time, unknown names at the top level and inside
    // AnimEffects, the font and MenuSupport, a non-numeric font height, bad versions, a PNG as
    // master bitmap, a set member the rules reject, empty image data and an unknown image format.
    const Case cases[] = {
        {"TsSkinManager", "InternalSkins.0.Data", "NOSUCHRESOURCE"},
        {"TsSkinManager", "InternalSkins.0.Data", "#17"},
        {"TsSkinManager", "InternalSkins.0.Data", "#99999999999999999999"},
        {"TsSkinManager", "InternalSkins.3.Name", "gap"},
        {"TsSkinManager", "AnimEffects.FormShow.Time", "70000"},
        {"TsSkinManager", "AnimEffects.Nothing.Time", "1"},
        {"TsSkinManager", "Colour", "1"},
        {"TsSkinManager", "MenuSupport.ExtraLineFont.Height", "tall"},
        {"TsSkinManager", "MenuSupport.ExtraLineFont.Pitch", "fpFixed"},
        {"TsSkinManager", "MenuSupport.ExtraLine", "1"},
        {"TsSkinManager", "InternalSkins.0.Version", "7,2"},
        {"TsSkinManager", "InternalSkins.0.Version", ""},
        {"TsSkinManager", "InternalSkins.0.MasterBitmap", "DESCRIBEDGLYPH"},
        {"TsSkinManager", "SkinningRules", "[srAll]"},
        {"TsAlphaImageList", "Items.0.ImgData", ""},
        {"TsAlphaImageList", "Items.0.ImageFormat", "ifGIF"},
    };
    // Each case gets a fresh form, deleted after the throw, so nothing half-read carries over into
    // the next case.
    for (const Case& c : cases) {
        auto* form = new TForm(&app);
        EXPECT_THROW(form->ReadDescription(FormWith({{c.className, "Thing", {{c.property, c.value}}, {}, {}}}), {}),
                     EPropertyError)
            << c.className << "." << c.property;
        delete form;
    }
}

}  // namespace
}  // namespace parch
