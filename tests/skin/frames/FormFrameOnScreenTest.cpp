// A skinned form with cut corners, its title icon, an added title, a user title button with a
// glyph and the close button faded in: on the headless screen and through SDL on a private X
// screen, where every pixel of the form and of the fading window must show as headless.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/win/Compositor.h"
#include "platform/win/SystemValues.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/frames/OnScreenCompare.h"

namespace parch::test {
namespace {

TEST(FormFrameOnScreenTest, CutCornersTitleAndFadingButtonLookTheSameOnScreen) {
    HeadlessDisplay display{800, 600, 0};
    display.Clock().SetAutoAdvance(false);
    TApplication app;
    TsSkinManager manager;
    LoadInternalSkin(manager);
    auto* form = new TForm(&app);
    form->SetBorderStyle(bsSizeable);
    form->SetBounds(60, 50, 420, 260);
    form->SetCaption("Parchwise");
    form->Show();
    display.PumpMessages();
    auto* provider = new TsSkinProvider(form);
    // Round the frame's corners with the key colour, as a skin with cut corners would.
    const TsMaskData& mask = manager.Tables().Masks[static_cast<size_t>(provider->SkinData().BordersMaskIndex)];
    TBitmap& master = *manager.Tables().MasterBitmap;
    int right = mask.SourceRect.left + MaskFrameWidth(mask) - 1;
    int bottom = mask.SourceRect.top + MaskStateHeight(mask) - 1;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4 - y; ++x) {
            PixelAt(master, mask.SourceRect.left + x, mask.SourceRect.top + y) = 0xFFFF00FFu;
            PixelAt(master, right - x, mask.SourceRect.top + y) = 0xFFFF00FFu;
            PixelAt(master, mask.SourceRect.left + x, bottom - y) = 0xFFFF00FFu;
            PixelAt(master, right - x, bottom - y) = 0xFFFF00FFu;
        }
    provider->AddedTitle().SetText("- two documents");
    TsTitleButton& user = provider->TitleButtons().Add();
    auto glyph = FilledBitmap(10, 10, 0xFF2F6FB0u);
    user.SetGlyph(glyph.get());
    form->SetBounds(60, 50, 420, 262);
    display.PumpMessages();

    provider->LayOutTitleButtons();
    RECT close = provider->CaptionButton(HTCLOSE).Rect;
    display.MoveMouse(60 + (close.left + close.right) / 2, 50 + (close.top + close.bottom) / 2);
    display.PumpMessages();
    for (int i = 0; i < 12; ++i) {
        display.AdvanceTime(TacSBAnimation::kInterval);
        display.PumpMessages();
    }
    const TacSBAnimation* fade = provider->CaptionButton(HTCLOSE).Animation.get();
    ASSERT_NE(fade, nullptr);
    ASSERT_NE(fade->GlowForm(), nullptr);

    HBITMAP headless = CaptureScreen();
    EXPECT_TRUE(SavePng(headless, PicturePath("skinned_form_frame-headless.png")));
    DeleteObject(headless);
    EXPECT_EQ(CompareWindowsOnScreen({form->Handle(), fade->GlowForm()->Handle()}, "skinned_form_frame-screen.png"),
              "");
    delete form;
}

// A 32-bit title-icon glyph larger than the icon's square, and the close button held down with
// the pointer on it and then off it: on the X screen as on the headless one.
TEST(FormFrameOnScreenTest, LargeTitleGlyphAndHeldCloseButtonLookTheSameOnScreen) {
    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
    LoadInternalSkin(manager);
    manager.Effects.AllowGlowing = false;  // the frame itself shows the button's state
    auto* form = new TForm(&app);
    form->SetBounds(60, 50, 420, 260);
    form->SetCaption("Parchwise");
    form->Show();
    display.PumpMessages();
    auto* provider = new TsSkinProvider(form);
    const RECT icon = provider->IconRect();
    // A ring glyph 6 pixels wider and 3 higher than the square: its far edges show it whole.
    auto glyph = FilledBitmap(icon.right - icon.left + 6, icon.bottom - icon.top + 3, 0xFF2F6FB0u);
    for (int y = 2; y < glyph->Height() - 2; ++y)
        for (int x = 2; x < glyph->Width() - 2; ++x) PixelAt(*glyph, x, y) = 0xFFF0C020u;
    provider->TitleIcon().SetGlyph(glyph.get());
    provider->RedrawFrameNow();
    display.PumpMessages();

    provider->LayOutTitleButtons();
    const RECT close = provider->CaptionButton(HTCLOSE).Rect;
    display.MoveMouse(60 + (close.left + close.right) / 2, 50 + (close.top + close.bottom) / 2);
    display.MouseDown();
    display.PumpMessages();
    ASSERT_EQ(provider->PressedCode(), HTCLOSE);
    HBITMAP held = CaptureScreen();
    EXPECT_TRUE(SavePng(held, PicturePath("held_close-headless.png")));
    DeleteObject(held);
    EXPECT_EQ(CompareWindowsOnScreen({form->Handle()}, "held_close-screen.png"), "");

    display.MoveMouse(200, 200);
    display.PumpMessages();
    HBITMAP off = CaptureScreen();
    EXPECT_TRUE(SavePng(off, PicturePath("held_close_pointer_off-headless.png")));
    DeleteObject(off);
    EXPECT_EQ(CompareWindowsOnScreen({form->Handle()}, "held_close_pointer_off-screen.png"), "");
    display.MouseUp();
    display.PumpMessages();
    delete form;
}

}  // namespace
}  // namespace parch::test
