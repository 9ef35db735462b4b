// The provider-free window helpers on the headless screen.

#include <gtest/gtest.h>

#include "framework/Application.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/Drawing.h"
#include "platform/os/ProcedureTable.h"
#include "platform/win/Layered.h"
#include "platform/win/Painting.h"
#include "platform/win/ProcedureEntries.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acSystemSettings.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sSkinManager.h"

namespace parch {
namespace {

// Each test gets a borderless red 80 x 60 form at (100, 100) on a 640 x 480 headless screen; the
// point (140, 130) lies inside it.
class WindowHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(&app);
        form->SetBorderStyle(bsNone);
        form->SetColor(0x0000C0);  // red
        form->SetBounds(100, 100, 80, 60);
        form->Show();
        // Pumping lets the form paint before any test reads the screen.
        display.PumpMessages();
    }

    // Reads the composed screen through the screen DC, which is released after each read.
    COLORREF ScreenAt(int x, int y) {
        HDC dc = GetDC(nullptr);
        COLORREF colour = GetPixel(dc, x, y);
        ReleaseDC(nullptr, dc);
        return colour;
    }

    // Declared before app, so the display is built first and destroyed last.
    HeadlessDisplay display{640, 480};
    TApplication app;
    TForm* form = nullptr;
};

TEST_F(WindowHelpers, TheCoverHoldsTheWindowsPictureOnScreen) {
    ASSERT_EQ(ScreenAt(140, 130), 0x0000C0u);
    std::unique_ptr<TForm> cover = CreateCoverForm(form->Handle());
    EXPECT_EQ(cover->Tag, kHelperFormTag);
    EXPECT_TRUE(IsWindowVisible(cover->Handle()));
    // 0xC00000 is blue as a COLORREF; the form repaints blue under the cover.
    form->SetColor(0xC00000);
    form->Repaint();
    display.PumpMessages();
    EXPECT_EQ(ScreenAt(140, 130), 0x0000C0u);  // the cover still shows the old picture
    // Destroying the cover uncovers the form, whose new colour then shows once messages are
    // pumped.
    cover.reset();
    display.PumpMessages();
    EXPECT_EQ(ScreenAt(140, 130), 0xC00000u);
}

TEST_F(WindowHelpers, ALayeredImageWithoutPictureIsFullyTransparent) {
    // With no picture, the window still becomes layered, and the red no longer reaches the screen
    // even at alpha 255.
    SetLayeredWindowImage(form->Handle(), nullptr, 255);
    display.PumpMessages();
    EXPECT_NE(GetWindowLongPtr(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_NE(ScreenAt(140, 130), 0x0000C0u);
}

TEST_F(WindowHelpers, AnimationLayeringIsMadeOnceAndTakenAwayWithTheWindowsVisibility) {
    HWND window = form->Handle();
    // The first call layers the window with alpha 1 and reports true; a second call on a layered
    // window changes nothing and reports false.
    EXPECT_TRUE(SetWindowAnimLayered(window, true));
    BYTE alpha = 0;
    GetLayeredWindowAttributes(window, nullptr, &alpha, nullptr);
    EXPECT_EQ(alpha, 1);
    EXPECT_FALSE(SetWindowAnimLayered(window, true));  // already layered: left alone
    // Turning it off removes both the layered style and the visible style, and reports false.
    EXPECT_FALSE(SetWindowAnimLayered(window, false));
    EXPECT_EQ(GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_EQ(GetWindowLongPtr(window, GWL_STYLE) & WS_VISIBLE, 0);
}

// Registered as dwmapi's DwmIsCompositionEnabled: reports composition on and succeeds.
HRESULT FakeCompositionOn(BOOL* enabled) {
    *enabled = 1;
    return S_OK;
}

TEST_F(WindowHelpers, CompositionIsAskedOfTheDesktopManagerWhenThereIsOne) {
    // With no dwmapi entries registered, composition reads as off and the attribute call returns
    // E_NOTIMPL.
    EXPECT_FALSE(IsCompositionEnabled());
    int value = 1;
    EXPECT_EQ(CallDwmSetWindowAttribute(form->Handle(), 3, &value, sizeof value), E_NOTIMPL);
    InvalidateIconicBitmaps(form->Handle());  // nothing to ask: no effect, no failure

    RegisterProcedureOf("dwmapi", "DwmIsCompositionEnabled", &FakeCompositionOn);
    EXPECT_TRUE(IsCompositionEnabled());
    // Only the composition query is registered, so setting an attribute still returns E_NOTIMPL.
    EXPECT_EQ(CallDwmSetWindowAttribute(form->Handle(), 3, &value, sizeof value), E_NOTIMPL);
    // Unregistering keeps later tests free of a desktop manager.
    UnregisterLibrary("dwmapi");
}

TEST_F(WindowHelpers, LayeredWindowsAreThereWhileTheWindowSystemOffersThem) {
    EXPECT_TRUE(LayeredWindowsAvailable());
    UnregisterLibrary("user32");
    // The answer is kept before re-registering, so the window-system procedures are back for the
    // rest of the tests whatever it was.
    const bool withoutLibrary = LayeredWindowsAvailable();
    RegisterWindowSystemProcedures();
    EXPECT_FALSE(withoutLibrary);
    EXPECT_TRUE(LayeredWindowsAvailable());
}

// Glows are layered windows: allowed or not, none shows where the window system offers no
// layered windows. No 32-bit-on-64-bit layer forbids them here.
TEST_F(WindowHelpers, GlowsShowOnlyWhenAllowedAndLayeredWindowsExist) {
    TacSkinEffects effects;
    EXPECT_FALSE(Wow64NoComposition());
    EXPECT_TRUE(effects.GetAllowGlowing());
    UnregisterLibrary("user32");
    const bool withoutLayeredWindows = effects.GetAllowGlowing();
    RegisterWindowSystemProcedures();
    EXPECT_FALSE(withoutLayeredWindows);
    // Switching AllowGlowing off forbids glows even though layered windows exist.
    effects.AllowGlowing = false;
    EXPECT_FALSE(effects.GetAllowGlowing());
}

TEST_F(WindowHelpers, ClassNamesOfWindows) {
    EXPECT_EQ(GetWindowClassName(form->Handle()), "TForm");
    // A null window gives an empty class name.
    EXPECT_EQ(GetWindowClassName(nullptr), "");
}

}  // namespace
}  // namespace parch
