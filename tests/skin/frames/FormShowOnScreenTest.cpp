// A frame half-way through a skinned form's show, on the headless screen and through SDL on a
// private X screen: the half-transparent picture over the desktop must look the same on both.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/Compositor.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/skin/engine/AnimationFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch::test {
namespace {

TEST(FormShowOnScreenTest, AHalfWayFrameOfTheShowLooksTheSameOnScreen) {
    HeadlessDisplay display{800, 600, 0};
    display.Clock().SetAutoAdvance(false);
    TApplication app;
    TsSkinManager manager;
    LoadInternalSkin(manager);
    manager.AnimEffects.FormShow = TacFormAnimation{true, 96, atFading};
    auto* form = new TForm(&app);
    form->SetBorderStyle(bsSizeable);
    form->SetBounds(60, 50, 420, 260);
    form->SetCaption("Parchwise");
    new TsSkinProvider(form);

    int frame = 0;
    std::string verdict = "not compared";
    {
        WatchingFrames watching(display.Clock(), [&] {
            if (++frame != 4) return;
            HWND helper = GetWindow(form->Handle(), GW_HWNDPREV);
            HBITMAP headless = ScreenPlaceOf(helper);
            SavePng(headless, PicturePath("form_show_half_way-headless.png"));
            verdict = onscreen::CompareWithScreen(helper, headless, "form_show_half_way");
            DeleteObject(headless);
        });
        form->Show();
    }
    EXPECT_EQ(verdict, "");
    delete form;
}

}  // namespace
}  // namespace parch::test
