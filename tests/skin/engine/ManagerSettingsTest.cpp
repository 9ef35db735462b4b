// The manager's settings: foreign-control class lists, the default manager, loading from a form
// description, skinned popups and extended borders.

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/Application.h"
#include "platform/display/HeadlessDisplay.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/engine/SkinFixtures.h"
#include "tests/skin/engine/SkinnedFormFixtures.h"

namespace parch {
namespace {

// A fresh manager starts with default kind lists: kind 1 holds TButton and kind 0 a single space.
// ReadKindList and WriteKindList ignore indexes out of range, such as 20 and -1, and leave the
// text as it was.
TEST(ThirdPartyClassLists, KindsReadAndWriteByIndexAndBuildTheClassLists) {
    TsSkinManager manager;
    EXPECT_EQ(manager.ThirdLists(1), (std::vector<std::string>{"TButton"}));
    EXPECT_EQ(manager.ThirdLists(0), (std::vector<std::string>{" "}));

    std::string text = "unchanged";
    manager.ThirdParty.ReadKindList(20, text);
    EXPECT_EQ(text, "unchanged");
    manager.ThirdParty.ReadKindList(-1, text);
    EXPECT_EQ(text, "unchanged");
    manager.ThirdParty.WriteKindList(20, "TIgnored");

    // Kind lists are CR LF separated text. FillThirdLists(false) splits each into names, and an
    // empty text, as for kind 7, falls back to the single-space default.
    manager.ThirdParty.WriteKindList(0, "TEdit\r\nTMemo\r\nTMaskEdit\r\n");
    manager.ThirdParty.WriteKindList(7, "");
    manager.FillThirdLists(false);
    EXPECT_EQ(manager.ThirdLists(0), (std::vector<std::string>{"TEdit", "TMemo", "TMaskEdit"}));
    EXPECT_EQ(manager.ThirdLists(7), (std::vector<std::string>{" "}));  // empty kinds get their default

    // StoreThirdLists writes the split names back as text, each name followed by CR LF.
    manager.StoreThirdLists();
    manager.ThirdParty.ReadKindList(0, text);
    EXPECT_EQ(text, "TEdit\r\nTMemo\r\nTMaskEdit\r\n");

    // Filling with true throws away the edited lists and restores the defaults.
    manager.FillThirdLists(true);
    EXPECT_EQ(manager.ThirdLists(0), (std::vector<std::string>{" "}));
    EXPECT_STREQ(acThirdNames[19], "UpDownBtn");
}

// Writes the Ocean test skin into a scratch folder. The fake form skinning and the recording form
// append what happens to events, and Count tallies entries by text. Members are built in
// declaration order, so events exists before formSkinning and form take a reference to it.
class ManagerSettings : public ::testing::Test {
protected:
    void SetUp() override {
        test::WriteOceanSkin(skins);
        formSkinning.logSteps = false;
    }
    size_t Count(const std::string& event) const { return std::count(events.begin(), events.end(), event); }

    test::ScratchDir skins;
    HeadlessDisplay display;
    TApplication app;
    std::vector<std::string> events;
    test::FakeFormSkinning formSkinning{events};
    test::RecordingForm form{&app, "", events, false};
};

// A manager cannot stop being the default on its own, but a second manager that claims the role
// takes it from the first.
TEST_F(ManagerSettings, TheDefaultCanBeTakenOverButNotGivenUp) {
    TsSkinManager first;
    TsSkinManager second;
    first.SetIsDefault(false);
    EXPECT_TRUE(first.IsDefault());
    second.SetSkinDirectory(skins.Path());
    second.SetSkinName("Ocean");
    // Events are cleared so that only what the handover does is counted.
    events.clear();
    second.SetIsDefault(true);
    EXPECT_TRUE(second.IsDefault());
    EXPECT_FALSE(first.IsDefault());
    EXPECT_EQ(Count("applied Ocean"), 1u);  // the new default applies its skin
}

TEST_F(ManagerSettings, LoadingFromADescriptionFillsDefaultsAndAppliesWithoutFreezing) {
    TsSkinManager manager;
    manager.SetSkinDirectory(skins.Path());
    // Inside BeginUpdate the name and the empty directory only take effect when Loaded runs.
    // Loaded then fills the menu defaults, replaces the empty directory with kDefaultSkinDirectory
    // and applies Ocean exactly once.
    manager.BeginUpdate();
    manager.SetSkinName("Ocean");
    manager.SetSkinDirectory("");
    events.clear();
    manager.Loaded();
    EXPECT_EQ(manager.MenuSupport.IcoLineSkin, "ICOLINE");
    EXPECT_EQ(manager.SkinDirectory(), TsSkinManager::kDefaultSkinDirectory);
    EXPECT_EQ(events, (std::vector<std::string>{"applied Ocean"}));
}

TEST_F(ManagerSettings, SkinnedPopupsAndExtendedBorders) {
    TsSkinManager manager;
    // Turning popups off and back on announces the change only once.
    manager.SetSkinnedPopups(false);
    manager.SetSkinnedPopups(true);
    EXPECT_EQ(Count("menus follow the skin"), 1u);

    manager.SetSkinDirectory(skins.Path());
    manager.SetSkinName("Ocean");
    events.clear();
    // Repaints are logged only from here on, so the events show what the border change alone
    // caused.
    form.logRepaints = true;
    manager.SetExtendedBorders(true);
    EXPECT_TRUE(manager.ExtendedBorders());
    // Read again and repainted; the same skin is not announced anew.
    EXPECT_EQ(events, (std::vector<std::string>{"repainted"}));
}

// Each kind of animation starts with its own settings; any settings convert to any kind.
TEST(AnimationSettings, EachKindStartsWithItsDefaults) {
    // Each effect of a default TacAnimEffects is checked against its expected active flag, time
    // and mode.
    const TacAnimEffects effects;
    struct Case {
        const char* name;
        const TacFormAnimation& animation;
        int time;
        TacAnimType mode;
    };
    const Case cases[] = {{"FormShow", effects.FormShow, 0, atAero},         {"FormHide", effects.FormHide, 0, atAero},
                          {"DialogShow", effects.DialogShow, 0, atAero},     {"DialogHide", effects.DialogHide, 0, atAero},
                          {"PageChange", effects.PageChange, 0, atAero},     {"Minimizing", effects.Minimizing, 200, atAero},
                          {"SkinChanging", effects.SkinChanging, 100, atFading}};
    for (const Case& c : cases) {
        EXPECT_TRUE(c.animation.Active) << c.name;
        EXPECT_EQ(c.animation.Time, c.time) << c.name;
        EXPECT_EQ(c.animation.Mode, c.mode) << c.name;
    }
    EXPECT_FALSE(effects.BlendOnMoving.Active);
    EXPECT_EQ(effects.BlendOnMoving.BlendValue, 170);
    // TacSkinChanging can be built from a TacFormAnimation, keeping its Active flag and its Time.
    TacSkinChanging changing = TacFormAnimation{false, 40, atAero};
    EXPECT_FALSE(changing.Active);
    EXPECT_EQ(changing.Time, 40);
}

}  // namespace
}  // namespace parch
