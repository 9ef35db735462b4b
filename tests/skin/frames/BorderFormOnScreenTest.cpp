// A skinned form with its border window through SDL on a private X screen: every pixel of the
// form and of the border window must show as on the headless screen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/win/Compositor.h"
#include "platform/win/SystemValues.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sBorderForm.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/frames/OnScreenCompare.h"

namespace parch::test {
namespace {

TEST(BorderFormOnScreenTest, FormWithBorderWindowLooksTheSameOnScreen) {
    HeadlessDisplay display{800, 600, 0};
    display.Clock().SetAutoAdvance(false);
    TApplication app;
    StartSkinEngine([](const std::string&, TMsgDlgType) {});
    TsSkinManager manager;
    LoadInternalSkin(manager);
    manager.SetExtendedBorders(true);
    auto* form = new TForm(&app);
    form->SetBorderStyle(bsSizeable);
    form->SetBounds(60, 50, 420, 260);
    form->SetCaption("Parchwise");
    form->Show();
    display.PumpMessages();
    auto* provider = new TsSkinProvider(form);
    display.PumpMessages();
    ASSERT_NE(provider->BorderForm(), nullptr);
    HBITMAP headless = CaptureScreen();
    EXPECT_TRUE(SavePng(headless, PicturePath("border_window-headless.png")));
    DeleteObject(headless);
    EXPECT_EQ(
        CompareWindowsOnScreen({provider->BorderForm()->LayerHandle(), form->Handle()}, "border_window-screen.png"),
        "");
    delete form;
}

}  // namespace
}  // namespace parch::test
