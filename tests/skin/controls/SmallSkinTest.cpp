// Buttons in the small folder skin "Pebble" that tools/make_small_test_skin.py writes with the
// faces it must give: a section that names only its parent class takes the parent's colours
// and mask, a mask with magenta corners of the kind that cuts the window region leaves those
// pixels out of the button's region, and the hover fade runs through Pillow's blends of the
// end looks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "platform/display/PngFile.h"
#include "platform/gdi/Regions.h"
#include "skin/controls/sBitBtn.h"
#include "skin/controls/sSpeedButton.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

using test::PixelAt;

const std::string kPebbleDir = PARCH_SOURCE_DIR "/tests/skin/controls/small_skin/";
constexpr int kPebbleWidth = 60;
constexpr int kPebbleHeight = 24;

std::unique_ptr<TBitmap> PebbleFace(const std::string& name) {
    auto face = test::ReadPngFile(kPebbleDir + name + ".png");
    EXPECT_TRUE(face) << "run tools/make_small_test_skin.py " << kPebbleDir;
    return face;
}

// Pixels that differ from the reference, leaving out the given ones.
int DifferingFromPebble(TBitmap& shown, const std::string& name, const std::set<std::pair<int, int>>& skipped = {}) {
    auto face = PebbleFace(name);
    if (!face || face->Width() != shown.Width() || face->Height() != shown.Height()) return -1;
    int differing = 0;
    for (int y = 0; y < shown.Height(); ++y)
        for (int x = 0; x < shown.Width(); ++x)
            if (skipped.count({x, y}) == 0)
                differing += (PixelAt(shown, x, y) & 0xFFFFFF) != (PixelAt(*face, x, y) & 0xFFFFFF);
    return differing;
}

class PebbleSkin : public FormFixture {
protected:
    void SetUp() override {
        // A relative folder would be taken from the program's folder.
        manager.SetSkinDirectory(std::filesystem::absolute(kPebbleDir).string());
        manager.SetSkinName("Pebble");
        ASSERT_TRUE(manager.SkinData().SkinActive) << "run tools/make_small_test_skin.py " << kPebbleDir;
        form = MakeForm(200, 120);
        Show(form);
    }
    void RunClock(int ms) {
        for (int t = 0; t < ms; t += 10) {
            display.AdvanceTime(10);
            display.PumpMessages();
        }
    }
    void MouseAway() {
        POINT away = At(form, 190, 110);
        display.MoveMouse(away.x, away.y);
        RunClock(100);
    }
    void MouseOver(TControl* control) {
        POINT over = At(control, control->Width() / 2, control->Height() / 2);
        display.MoveMouse(over.x, over.y);
    }
    template <class T>
    T* Place() {
        auto* control = Child<T>(form, 20, 20, kPebbleWidth, kPebbleHeight);
        display.PumpMessages();
        return control;
    }

    TsSkinManager manager;
    TForm* form = nullptr;
};

TEST_F(PebbleSkin, SectionWithOnlyAParentClassLooksAsItsParent) {
    auto* button = Place<TsSpeedButton>();
    ASSERT_EQ(button->SkinData().SkinSection(), "SPEEDBUTTON");
    MouseAway();
    EXPECT_EQ(DifferingFromPebble(*test::ScreenImage(*form, *button), "pebble_button_0"), 0) << "normal";
    MouseOver(button);
    RunClock(100);
    EXPECT_EQ(DifferingFromPebble(*test::ScreenImage(*form, *button), "pebble_button_1"), 0) << "hot";
    display.MouseDown();
    RunClock(100);
    EXPECT_EQ(DifferingFromPebble(*test::ScreenImage(*form, *button), "pebble_button_2"), 0) << "pressed";
    display.MouseUp();
    RunClock(100);
}

TEST_F(PebbleSkin, MagentaCornersOfAHugeButtonAreCutFromItsRegion) {
    auto* button = Place<TsBitBtn>();
    button->SkinData().SetSkinSection("BUTTON_HUGE");
    button->Invalidate();
    MouseAway();
    std::set<std::pair<int, int>> holes;
    std::ifstream listed(kPebbleDir + "pebble_huge_holes.txt");
    for (int x = 0, y = 0; listed >> x >> y;) holes.insert({x, y});
    ASSERT_EQ(holes.size(), 12u) << "three pixels in each corner";

    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(button->Handle(), region), 0) << "the button has a region";
    int wrong = 0;
    for (int y = 0; y < kPebbleHeight; ++y)
        for (int x = 0; x < kPebbleWidth; ++x) wrong += (PtInRegion(region, x, y) != 0) == (holes.count({x, y}) != 0);
    DeleteObject(region);
    EXPECT_EQ(wrong, 0) << "exactly the magenta corner pixels are outside the region";
    // Outside the region the screen keeps what lay there; everything inside, the half-transparent
    // ring along the stretched edges as well as the corners, is the face.
    auto shown = test::ScreenImage(*form, *button);
    std::filesystem::create_directories("build/test-output/skinned_controls/");
    SavePng(shown->Handle(), parch::test::PicturePath("test-output/skinned_controls/pebble_huge_button.png"));
    EXPECT_EQ(DifferingFromPebble(*shown, "pebble_huge_0", holes), 0) << "the face inside the region";
}

// FADINGITERATIONS 5: one frame each 10 ms, the old look weighted 204, 153, 102, 51 and 0.
TEST_F(PebbleSkin, HoverFadeFramesAreBlendsOfTheEndLooks) {
    auto* button = Place<TsBitBtn>();
    MouseAway();
    ASSERT_EQ(DifferingFromPebble(*test::ScreenImage(*form, *button), "pebble_button_0"), 0);
    MouseOver(button);
    display.PumpMessages();
    for (int alpha : {204, 153, 102, 51, 0}) {
        RunClock(10);
        EXPECT_EQ(
            DifferingFromPebble(*test::ScreenImage(*form, *button), "pebble_button_fade_" + std::to_string(alpha)), 0)
            << "A = " << alpha;
    }
    RunClock(50);
    EXPECT_EQ(DifferingFromPebble(*test::ScreenImage(*form, *button), "pebble_button_1"), 0) << "the fade ends hot";
}

}  // namespace
}  // namespace parch
