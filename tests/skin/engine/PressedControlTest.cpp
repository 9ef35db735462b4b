// The control pressed under the mouse: the hint setting its press switched off comes back on
// its release, when a popup menu takes the mouse from it, or when it is destroyed mid-press;
// a second press does not overwrite the setting from before the first.

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "skin/engine/sPressedControl.h"
#include "tests/skin/engine/CommonDataFixtures.h"

namespace parch {
namespace {

using test::TsGraphic;

class PressedControlRecord : public ::testing::Test {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 300, 200);
        form.Show();
        app.ShowHint = true;
    }
    TsGraphic* Add() {
        auto* control = new TsGraphic(&form, 0);
        control->SetParent(&form);
        control->SetBoundsRect(RECT{10, 10, 60, 30});
        control->Commands.clear();
        return control;
    }
    static int TimesTold(const TsGraphic& control) {
        return static_cast<int>(
            std::count(control.Commands.begin(), control.Commands.end(), kCommandMouseTakenByMenu));
    }

    HeadlessDisplay display;
    TApplication app;
    TForm form{&app};
};

TEST_F(PressedControlRecord, OnlyItsOwnReleaseEndsThePress) {
    TsGraphic* pressed = Add();
    TsGraphic* other = Add();
    RecordPressedControl(pressed);
    EXPECT_FALSE(app.ShowHint);
    RecordPressedControl(other);
    EXPECT_EQ(PressedControl(), pressed) << "the first press stays recorded";
    ReleasePressedControl(other);
    EXPECT_FALSE(app.ShowHint);
    ReleasePressedControl(pressed);
    EXPECT_TRUE(app.ShowHint);
    EXPECT_EQ(PressedControl(), nullptr);
    EXPECT_EQ(TimesTold(*pressed), 0) << "a release is no menu";
}

TEST_F(PressedControlRecord, MenuTellsThePressedControlOnce) {
    TsGraphic* pressed = Add();
    app.ShowHint = false;
    RecordPressedControl(pressed);
    PressedControlLostToMenu();
    PressedControlLostToMenu();
    EXPECT_EQ(TimesTold(*pressed), 1);
    EXPECT_FALSE(app.ShowHint) << "the setting from before the press, not hints switched on";
}

TEST_F(PressedControlRecord, DestroyedMidPressGivesTheHintsBack) {
    TsGraphic* pressed = Add();
    RecordPressedControl(pressed);
    delete pressed;
    EXPECT_TRUE(app.ShowHint);
    EXPECT_EQ(PressedControl(), nullptr);
    PressedControlLostToMenu();  // nothing left to tell
    TsGraphic* next = Add();
    RecordPressedControl(next);
    EXPECT_EQ(PressedControl(), next);
    ReleasePressedControl(next);
}

}  // namespace
}  // namespace parch
