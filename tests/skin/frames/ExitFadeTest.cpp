// The program ending with its skinned main form on the screen: the application going fades the
// form out frame by frame on the clock, before the forms are freed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/win/Compositor.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sFormSkinning.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/engine/AnimationFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/platform/win/ScreenPixel.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch::test {
namespace {

// How far a pixel stands from the background towards the form, in 0..255, on the channel
// where the two differ most.
int OpacityOverBackground(COLORREF pixel, COLORREF background, COLORREF form) {
    int best = 0;
    auto channel = [](COLORREF c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    for (int shift : {0, 8, 16})
        if (std::abs(channel(form, shift) - channel(background, shift)) >
            std::abs(channel(form, best) - channel(background, best)))
            best = shift;
    const int way = channel(form, best) - channel(background, best);
    return way == 0 ? -1 : (channel(pixel, best) - channel(background, best)) * 255 / way;
}

TEST(ExitFade, ClosingTheProgramFadesTheSkinnedMainFormOut) {
    HeadlessDisplay display{800, 600, 0};
    const TsFormSkinning formSkinning;
    auto application = std::make_unique<TApplication>();
    TForm* form = nullptr;
    application->CreateForm(form);
    // Owned by the form, as a program's manager is: it hears the application go.
    auto* manager = new TsSkinManager(form);
    LoadInternalSkin(*manager);
    manager->AnimEffects.FormShow.Active = false;
    manager->AnimEffects.FormHide = TacFormAnimation{true, 60, atFading};
    form->SetBorderStyle(bsSizeable);
    form->SetBounds(100, 100, 320, 200);
    form->SetCaption("Parchwise");
    new TsSkinProvider(form);
    const POINT centre{260, 220};
    const COLORREF background = ScreenPixel(centre.x, centre.y);
    form->Show();
    display.PumpMessages();
    const COLORREF shown = ScreenPixel(centre.x, centre.y);
    ASSERT_NE(shown, background);

    form->Close();
    ASSERT_TRUE(application->Terminated());
    EXPECT_EQ(ScreenPixel(centre.x, centre.y), shown);  // nothing fades before the program goes
    std::vector<int> opacities;
    bool saved = false;
    {
        WatchingFrames watching(display.Clock(), [&] {
            opacities.push_back(OpacityOverBackground(ScreenPixel(centre.x, centre.y), background, shown));
            if (opacities.size() != 2) return;
            HBITMAP screen = CaptureScreen();
            saved = SavePng(screen, PicturePath("exit_fade_half_way.png"));
            DeleteObject(screen);
        });
        application.reset();
    }
    EXPECT_TRUE(saved);
    // Five steps of 60 / 12 from 255 down to 0; the sleeps after the last step show nothing.
    const std::vector<int> expected{204, 153, 102, 51, 0, 0, 0};
    ASSERT_EQ(opacities.size(), expected.size());
    for (size_t i = 0; i < opacities.size(); ++i) EXPECT_NEAR(opacities[i], expected[i], 4) << "frame " << i;
    EXPECT_FALSE(HideAnimationRunning());
    EXPECT_EQ(ScreenPixel(centre.x, centre.y), background);
    EXPECT_EQ(VisibleTopLevelWindowCount(), 0);
}

}  // namespace
}  // namespace parch::test
