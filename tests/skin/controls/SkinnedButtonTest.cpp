// The skinned push buttons: glyph and caption layout, the state a button shows under the mouse
// and the keyboard, the focus frame, press and hover fades on the virtual clock, the region of
// masks with cut corners, and the per-state images of TsButton; settings and key releases that
// show at once, the measured owner-drawn item, and glows let go on a new size.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/display/PngFile.h"
#include "platform/gdi/Regions.h"
#include "skin/controls/sBitBtn.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/controls/sButton.h"
#include "skin/engine/sGlow.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sPixelBlend.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

using test::PixelAt;

TEST(ButtonLayout, PlacesGlyphAndCaptionByLayoutAlignmentMarginAndSpacing) {
    const RECT client{0, 0, 100, 30};
    const SIZE glyph{16, 16};
    const SIZE text{40, 13};
    struct Case {
        const char* what;
        TButtonLayout layout;
        TAlignment alignment;
        int margin;
        int spacing;
        SIZE text;
        POINT glyphPos;
        RECT textBounds;
    };
    const Case cases[] = {
        // One block of 16 + 6 + 40 centred: (100 - 62) / 2 = 19.
        {"centred block", blGlyphLeft, taCenter, -1, 6, text, {19, 7}, {41, 9, 81, 22}},
        {"left justified", blGlyphLeft, taLeftJustify, 4, 6, text, {4, 7}, {26, 9, 66, 22}},
        {"right justified", blGlyphLeft, taRightJustify, 4, 6, text, {34, 7}, {56, 9, 96, 22}},
        {"glyph right", blGlyphRight, taCenter, -1, 6, text, {65, 7}, {19, 9, 59, 22}},
        // Without a caption the spacing is dropped.
        {"glyph alone", blGlyphLeft, taCenter, -1, 6, {0, 0}, {42, 7}, {58, 15, 58, 15}},
        // Margin and spacing both automatic: a third each of the free 44.
        {"spread", blGlyphLeft, taLeftJustify, -1, -1, text, {14, 7}, {44, 9, 84, 22}},
        {"glyph on top", blGlyphTop, taCenter, -1, 2, {40, 10}, {42, 1}, {30, 19, 70, 29}},
    };
    for (const Case& c : cases) {
        POINT glyphPos{};
        RECT textBounds{};
        CalcButtonLayout(client, glyph, c.text, static_cast<int>(c.layout), static_cast<int>(c.alignment), c.margin,
                         c.spacing, glyphPos, textBounds, 0);
        EXPECT_EQ(glyphPos.x, c.glyphPos.x) << c.what;
        EXPECT_EQ(glyphPos.y, c.glyphPos.y) << c.what;
        EXPECT_EQ(textBounds.left, c.textBounds.left) << c.what;
        EXPECT_EQ(textBounds.top, c.textBounds.top) << c.what;
        EXPECT_EQ(textBounds.right, c.textBounds.right) << c.what;
        EXPECT_EQ(textBounds.bottom, c.textBounds.bottom) << c.what;
    }
    // Right to left mirrors the sides.
    POINT glyphPos{};
    RECT textBounds{};
    CalcButtonLayout(client, glyph, text, static_cast<int>(blGlyphLeft), static_cast<int>(taCenter), -1, 6, glyphPos,
                     textBounds, 2);
    EXPECT_GT(glyphPos.x, textBounds.left);
}

class SkinnedButtons : public FormFixture {
protected:
    void SetUp() override {
        auto button = test::MakeSection("BUTTON", 0x404040, 0);
        button.StateCount = 3;
        button.HotColor = 0xC0C0C0;
        button.ShowFocus = true;
        button.FontColor = 0xFFFFFF;
        button.HotFontColor = 0x000000;
        auto fading = button;
        fading.SectionName = "FADEBUTTON";
        fading.FadingEnabled = true;
        fading.FadingIterations = 5;
        test::LoadSections(manager, {button, fading});
        form = MakeForm(300, 200);
        Show(form);
    }
    template <class T>
    T* NewButton(RECT bounds, const std::string& caption = "Start") {
        auto* b = Child<T>(form, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
        b->SetText(caption);
        display.PumpMessages();
        return b;
    }
    void RunClock(int ms) {
        for (int t = 0; t < ms; t += 10) {
            display.AdvanceTime(10);
            display.PumpMessages();
        }
    }

    TsSkinManager manager;
    TForm* form = nullptr;
};

TEST_F(SkinnedButtons, BlendIsStoredWithinPercent) {
    auto* button = NewButton<TsBitBtn>(RECT{10, 10, 90, 40});
    const std::pair<int, int> cases[] = {{150, 100}, {-5, 0}, {40, 40}};
    for (auto [set, stored] : cases) {
        button->SetBlend(set);
        EXPECT_EQ(button->Blend(), stored) << set;
    }
}

// Asked to keep its picture, a bit button shows the picture it has (a mark put into it stays),
// and renews it as the keeping ends.
TEST_F(SkinnedButtons, AKeptPictureIsShownUntilTheKeepingEnds) {
    auto* button = NewButton<TsBitBtn>(RECT{10, 10, 90, 40});
    auto keep = [&](bool on) {
        SendMessage(button->Handle(), SkinCommandMessage, SkinCommandWParam(scSetUrgentPainting, on ? 1 : 0), 0);
    };
    TBitmap& cache = *button->SkinData().CacheBitmap;
    test::PixelAt(cache, 40, 5) = 0xFF00FF00u;
    keep(true);
    EXPECT_EQ(test::PixelAt(*button->SkinData().CacheBitmap, 40, 5) & 0xFFFFFF, 0x00FF00u) << "kept";
    keep(false);
    EXPECT_NE(test::PixelAt(*button->SkinData().CacheBitmap, 40, 5) & 0xFFFFFF, 0x00FF00u) << "renewed";
}

// Settings the framework's bit button keeps show at once: a new glyph, Spacing and Layout.
TEST_F(SkinnedButtons, BitButtonGlyphSpacingAndLayoutShowAtOnce) {
    auto* button = NewButton<TsBitBtn>(RECT{10, 10, 150, 70}, "Add PDF");
    button->Glyph().Assign(test::FilledBitmap(16, 16, 0xFFE02020u).get());
    display.PumpMessages();
    auto screen = [&] { return test::ScreenImage(*form, *button); };
    auto settle = [&] { display.PumpMessages(); };
    auto rebuilt = [&] {
        button->SkinData().BackgroundDirty = true;
        return test::RepaintedImage(display, *form, *button);
    };
    const std::vector<test::ShownChange> changes = {
        {"a new glyph", [&] { button->Glyph().Assign(test::FilledBitmap(20, 20, 0xFF20E020u).get()); }},
        {"Spacing", [&] { button->SetSpacing(16); }},
        {"Layout", [&] { button->SetLayout(blGlyphTop); }},
    };
    test::ExpectShownAtOnce(changes, {true, true, true}, screen, settle, rebuilt);
}

// With the automatic margin (-1) a caption wider than the button is measured within the button:
// counting the margin as -1 pixels would let it run past both edges.
TEST_F(SkinnedButtons, AutomaticMarginMeasuresTheCaptionWithinTheButton) {
    auto* button = NewButton<TsBitBtn>(RECT{10, 10, 70, 40}, std::string(30, 'W'));
    ASSERT_EQ(button->Margin(), -1);
    button->SkinData().BackgroundDirty = true;
    button->PrepareCache();
    EXPECT_LE(button->CaptionRect.right - button->CaptionRect.left, button->Width());
    EXPECT_GE(button->CaptionRect.left, 0);
}

// A skinned push button answers a change of its keyboard cues as taken, the bit button not.
TEST_F(SkinnedButtons, KeyboardCueChangesAreAnsweredByKind) {
    auto* button = NewButton<TsButton>(RECT{10, 10, 110, 40});
    auto* bit = NewButton<TsBitBtn>(RECT{10, 50, 110, 80});
    EXPECT_EQ(SendMessage(button->Handle(), WM_UPDATEUISTATE, 0, 0), 1);
    EXPECT_EQ(SendMessage(bit->Handle(), WM_UPDATEUISTATE, 0, 0), 0);
}

// The push button's per-state images and the disabled look of both buttons show at once.
TEST_F(SkinnedButtons, StateImagesAndDisabledKindShowAtOnce) {
    TImageList images(&app, 16, 16);
    for (std::uint32_t colour : {0xFFE02020u, 0xFF20E020u, 0xFF2020E0u})
        images.Add(test::FilledBitmap(16, 16, colour).get(), nullptr);
    auto* button = NewButton<TsButton>(RECT{10, 10, 110, 40}, "Go");
    button->SetImages(&images);
    button->SetImageIndex(0);
    button->SkinData().MouseInside = true;  // hot: the hot image shows
    auto* bit = NewButton<TsBitBtn>(RECT{10, 50, 110, 80}, "Stop");
    bit->Glyph().Assign(test::FilledBitmap(16, 16, 0xFFE02020u).get());
    bit->SetEnabled(false);
    display.PumpMessages();
    auto settle = [&] { display.PumpMessages(); };
    struct Case {
        TWinControl* control;
        TsCommonData* data;
        std::vector<test::ShownChange> changes;
    };
    const Case cases[] = {
        {button, &button->SkinData(),
         {{"HotImageIndex", [&] { button->SetHotImageIndex(1); }},
          {"HotImageIndex again", [&] { button->SetHotImageIndex(2); }}}},
        {bit, &bit->SkinData(),
         {{"DisabledKind grey", [&] { bit->SetDisabledKind(1u << dkGrayed); }},
          {"DisabledKind none", [&] { bit->SetDisabledKind(0); }},
          {"DisabledGlyphKind grey", [&] { bit->SetDisabledGlyphKind(1u << dgGrayed); }},
          {"DisabledGlyphKind none", [&] { bit->SetDisabledGlyphKind(0); }}}},
    };
    for (const Case& c : cases) {
        auto screen = [&] { return test::ScreenImage(*form, *c.control); };
        auto rebuilt = [&] {
            c.data->BackgroundDirty = true;
            return test::RepaintedImage(display, *form, *c.control);
        };
        test::ExpectShownAtOnce(c.changes, std::vector<bool>(c.changes.size(), true), screen, settle, rebuilt);
    }
}

// Releasing the space bar over a pressed button shows it up again.
TEST_F(SkinnedButtons, SpaceReleaseShowsTheButtonUp) {
    for (bool push : {false, true}) {
        SCOPED_TRACE(push ? "push button" : "bit button");
        TWinControl* control = push ? static_cast<TWinControl*>(NewButton<TsButton>(RECT{10, 10, 110, 40}))
                                    : static_cast<TWinControl*>(NewButton<TsBitBtn>(RECT{10, 10, 110, 40}));
        TsCommonData& data = push ? dynamic_cast<TsButton*>(control)->SkinData()
                                  : dynamic_cast<TsBitBtn*>(control)->SkinData();
        control->SetFocus();
        display.PumpMessages();
        auto screen = [&] { return test::ScreenImage(*form, *control); };
        auto settle = [&] { display.PumpMessages(); };
        auto rebuilt = [&] {
            data.BackgroundDirty = true;
            return test::RepaintedImage(display, *form, *control);
        };
        SendMessage(control->Handle(), BM_SETSTATE, 1, 0);
        data.BackgroundDirty = true;
        control->Repaint();
        display.PumpMessages();
        const std::vector<test::ShownChange> changes = {{"space released", [&] {
                                                             SendMessage(control->Handle(), BM_SETSTATE, 0, 0);
                                                             SendMessage(control->Handle(), WM_KEYUP, VK_SPACE, 0);
                                                         }}};
        test::ExpectShownAtOnce(changes, {true}, screen, settle, rebuilt);
        delete control;
    }
}

TEST_F(SkinnedButtons, PushButtonItemMeasuresAsTheButton) {
    auto* button = NewButton<TsButton>(RECT{10, 10, 110, 46});
    MEASUREITEMSTRUCT item{};
    button->Perform(CN_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.itemWidth, 100u);
    EXPECT_EQ(item.itemHeight, 36u);
}

TEST_F(SkinnedButtons, NewSizeOfAPushButtonLetsGlowsGo) {
    manager.Tables().Masks.push_back(test::MakeMask(manager, "BUTTON", "GLOW0", 30, 30, 10));
    auto* button = NewButton<TsButton>(RECT{10, 10, 110, 40});
    ASSERT_GE(ShowGlowEffect(RECT{10, 10, 110, 40}, RECT{0, 0, 100, 30}, "BUTTON", &manager, nullptr, 255, 2, "GLOW"),
              0);
    ASSERT_EQ(GlowEffectCount(), 1);
    button->SetWidth(80);
    display.PumpMessages();
    EXPECT_EQ(GlowEffectCount(), 0);
}

TEST_F(SkinnedButtons, StateFollowsMouseKeyboardAndDefault) {
    auto* button = NewButton<TsBitBtn>(RECT{10, 10, 90, 40});
    auto* other = NewButton<TsBitBtn>(RECT{100, 10, 180, 40}, "Other");
    EXPECT_EQ(button->SkinData().SkinSection(), "BUTTON");
    EXPECT_EQ(button->CurrentState(), 0);

    display.MoveMouse(At(button, 20, 10).x, At(button, 20, 10).y);
    display.PumpMessages();
    EXPECT_EQ(button->CurrentState(), 1) << "under the mouse";

    display.MouseDown();
    display.PumpMessages();
    EXPECT_EQ(button->CurrentState(), 2) << "pressed";

    // Dragged off while held: no longer pressed.
    display.MoveMouse(At(button, 20, 60).x, At(button, 20, 60).y);
    display.PumpMessages();
    EXPECT_NE(button->CurrentState(), 2);
    display.MouseUp();
    display.PumpMessages();

    display.MoveMouse(At(other, 20, 10).x, At(other, 20, 10).y);
    display.PumpMessages();
    other->SetDefault(true);
    other->SetFocus();
    button->SetFocus();
    display.PumpMessages();
    EXPECT_EQ(button->CurrentState(), 1) << "focused";

    button->SetDown(true);
    EXPECT_EQ(button->CurrentState(), 2) << "Down";
}

TEST_F(SkinnedButtons, FocusFrameOnlyWithShowFocus) {
    auto* button = NewButton<TsBitBtn>(RECT{10, 10, 90, 40});
    button->SetFocus();
    display.PumpMessages();
    auto images = [&](bool showFocus) {
        button->SetShowFocus(showFocus);
        button->SkinData().BackgroundDirty = true;
        button->PrepareCache();
        auto copy = NewPf32Bitmap(button->Width(), button->Height());
        copy->Canvas().CopyRect(RECT{0, 0, button->Width(), button->Height()}, button->SkinData().CacheBitmap->Canvas(),
                                RECT{0, 0, button->Width(), button->Height()});
        return copy;
    };
    auto withFrame = images(true);
    auto without = images(false);
    // The dotted frame lies around the caption: black dots where the face is light grey.
    int dots = 0;
    for (int y = 0; y < button->Height(); ++y)
        for (int x = 0; x < button->Width(); ++x)
            dots += (PixelAt(*withFrame, x, y) & 0xFFFFFF) == 0 && (PixelAt(*without, x, y) & 0xFFFFFF) != 0;
    EXPECT_GT(dots, 10);
    button->SetShowFocus(true);
    button->SetEnabled(false);
    auto disabled = images(true);
    int disabledDots = 0;
    for (int y = 0; y < button->Height(); ++y)
        for (int x = 0; x < button->Width(); ++x) disabledDots += (PixelAt(*disabled, x, y) & 0xFFFFFF) == 0;
    EXPECT_EQ(disabledDots, 0) << "a disabled button shows no focus frame";
}

TEST_F(SkinnedButtons, HoverFadeShowsBlendsOfTheTwoLooks) {
    auto* button = NewButton<TsBitBtn>(RECT{10, 10, 90, 40}, "");
    button->SkinData().SetSkinSection("FADEBUTTON");
    display.PumpMessages();
    auto normal = test::ScreenImage(*form, *button);
    ASSERT_EQ(PixelAt(*normal, 40, 15) & 0xFFFFFF, 0x404040u);

    display.MoveMouse(At(button, 40, 15).x, At(button, 40, 15).y);
    display.PumpMessages();
    ASSERT_NE(button->FadeTimer(), nullptr);
    auto hot = NewPf32Bitmap(button->Width(), button->Height());
    hot->Canvas().CopyRect(RECT{0, 0, button->Width(), button->Height()}, button->SkinData().CacheBitmap->Canvas(),
                           RECT{0, 0, button->Width(), button->Height()});
    for (int alpha : {204, 153, 102, 51, 0}) {
        RunClock(10);
        auto expected = NewPf32Bitmap(button->Width(), button->Height());
        expected->Canvas().CopyRect(RECT{0, 0, button->Width(), button->Height()}, normal->Canvas(),
                                    RECT{0, 0, button->Width(), button->Height()});
        BlendBitmaps(*expected, *hot, alpha);
        auto shown = test::ScreenImage(*form, *button);
        EXPECT_EQ(test::DifferingPixels(*shown, *expected), 0) << "A = " << alpha;
    }
    RunClock(30);
    EXPECT_EQ(button->FadeTimer(), nullptr);
    EXPECT_EQ(FadeTimerCount, 0);
}

TEST_F(SkinnedButtons, PressAndReleaseRestoreHintsAndEndInTheHotLook) {
    auto* button = NewButton<TsBitBtn>(RECT{10, 10, 90, 40});
    button->SkinData().SetSkinSection("FADEBUTTON");
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    app.ShowHint = true;
    POINT p = At(button, 40, 15);
    display.MoveMouse(p.x, p.y);
    RunClock(100);
    display.MouseDown();
    display.PumpMessages();
    EXPECT_TRUE(app.ShowHint);
    display.MouseUp();
    RunClock(200);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(app.ShowHint);
    EXPECT_EQ(button->FadeTimer(), nullptr);
    auto shown = test::ScreenImage(*form, *button);
    // Exactly the hot look: the fade's last blend is a level off by rounding, so the button
    // shows its cache once the fade is over.
    EXPECT_EQ(PixelAt(*shown, 3, 3) & 0xFFFFFF, 0xC0C0C0u) << "hot after the release";
}

// What a user sees of a click with the mouse kept over the button: pressed while held (also on a
// button that has the focus already), and the focused hot look again after the release; the
// pressed look moves the caption by a pixel, so the two pictures differ.
TEST_F(SkinnedButtons, ClickWithTheMouseKeptOverShowsPressedThenHotAgain) {
    auto check = [&](TWinControl* button, const char* what) {
        SCOPED_TRACE(what);
        button->SetFocus();
        POINT p = At(button, 40, 15);
        display.MoveMouse(p.x, p.y);
        RunClock(300);
        auto hot = test::ScreenImage(*form, *button);
        display.MouseDown();
        RunClock(300);
        auto pressed = test::ScreenImage(*form, *button);
        EXPECT_GT(test::DifferingPixels(*pressed, *hot), 0) << "the press shows on a focused button";
        display.MouseUp();
        RunClock(300);
        auto released = test::ScreenImage(*form, *button);
        SavePng(released->Handle(), test::PicturePath(std::string("button_after_click_") + what + ".png"));
        EXPECT_EQ(test::DifferingPixels(*released, *hot), 0) << "the hot look after the release";
        // A second click shows the same again.
        display.MouseDown();
        RunClock(300);
        EXPECT_EQ(test::DifferingPixels(*test::ScreenImage(*form, *button), *pressed), 0) << "pressed again";
        display.MouseUp();
        RunClock(300);
        EXPECT_EQ(test::DifferingPixels(*test::ScreenImage(*form, *button), *hot), 0) << "hot again";
        display.MoveMouse(1, 1);
        RunClock(300);
    };
    for (const char* section : {"BUTTON", "FADEBUTTON"}) {
        auto* bit = NewButton<TsBitBtn>(RECT{10, 10, 90, 40});
        bit->SkinData().SetSkinSection(section);
        check(bit, (std::string("bit_") + section).c_str());
        auto* push = NewButton<TsButton>(RECT{10, 60, 90, 90});
        push->SkinData().SetSkinSection(section);
        check(push, (std::string("push_") + section).c_str());
        delete bit;
        delete push;
    }
}

TEST_F(SkinnedButtons, MaskWithCutCornersGivesTheButtonAWindowRegion) {
    TsMaskData mask = test::MakeMask(manager, "BUTTON", "BORDERSMASK", 12, 4, 2);
    mask.CornerKind = 2;
    mask.FrameCount = 3;
    // Magenta corner pixel in every state frame.
    for (int frame = 0; frame < 3; ++frame) PixelAt(*mask.Picture, frame * 4, 0) = 0xFFFF00FFu;
    manager.Tables().Masks.push_back(std::move(mask));
    manager.Tables().Sections[0].BordersMaskIdx = static_cast<int>(manager.Tables().Masks.size()) - 1;
    auto* button = NewButton<TsBitBtn>(RECT{10, 10, 90, 40});
    button->SkinData().UpdateIndexes();
    button->Invalidate();
    display.PumpMessages();
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(button->Handle(), region), 0);
    EXPECT_FALSE(PtInRegion(region, 0, 0)) << "the cut corner";
    EXPECT_TRUE(PtInRegion(region, 40, 15));
    EXPECT_TRUE(PtInRegion(region, 1, 1));
    DeleteObject(region);
}

// A mask whose focused (hot) look alone cuts a corner: the push button's region follows the
// focus when it goes, also where the mask is not drawn in the normal state at all (it skips
// state 0), and the kept picture serves the repaints that follow.
TEST_F(SkinnedButtons, RegionOfAPushButtonFollowsTheFocus) {
    struct CountingButton : TsButton {
        using TsButton::TsButton;
        void PrepareCache() override {
            ++builds;
            TsButton::PrepareCache();
        }
        int builds = 0;
    };
    TsMaskData mask = test::MakeMask(manager, "BUTTON", "BORDERSMASK", 12, 4, 2);
    mask.CornerKind = 2;
    mask.FrameCount = 3;
    PixelAt(*mask.Picture, 4, 0) = 0xFFFF00FFu;  // the hot frame's top-left corner
    manager.Tables().Masks.push_back(std::move(mask));
    TsMaskData& added = manager.Tables().Masks.back();
    manager.Tables().Sections[0].BordersMaskIdx = static_cast<int>(manager.Tables().Masks.size()) - 1;
    for (bool skipsNormal : {false, true}) {
        SCOPED_TRACE(skipsNormal ? "the mask skips the normal state" : "the mask is drawn in every state");
        if (skipsNormal) added.DrawFlags |= 0x2;
        auto* other = NewButton<TsButton>(RECT{10, 60, 90, 90}, "Other");
        auto* button = NewButton<CountingButton>(RECT{10, 10, 90, 40});
        button->SkinData().UpdateIndexes();
        other->SkinData().UpdateIndexes();
        auto cornerCut = [&] {
            display.PumpMessages();
            HRGN region = CreateRectRgn(0, 0, 0, 0);
            const bool cut = GetWindowRgn(button->Handle(), region) != 0 && !PtInRegion(region, 0, 0);
            DeleteObject(region);
            return cut;
        };
        button->SetFocus();
        button->SetBounds(10, 10, 84, 32);  // a new size makes the region again, in the focused look
        ASSERT_TRUE(cornerCut()) << "focused";
        other->SetFocus();
        EXPECT_FALSE(cornerCut()) << "the focus gone";
        const int builds = button->builds;
        for (int i = 0; i < 3; ++i) {
            button->Invalidate();
            display.PumpMessages();
        }
        EXPECT_EQ(button->builds, builds) << "repaints show the kept picture";
        delete button;
        delete other;
    }
}

// A release on a push button that was not pressed on it (the press began elsewhere) is no
// click's end: the button's mouse-up handling does not run.
TEST_F(SkinnedButtons, AReleaseWithoutAPressEndsNothing) {
    auto* button = NewButton<TsButton>(RECT{10, 10, 90, 40});
    int ups = 0, clicks = 0;
    button->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
    button->OnClick = [&](TObject*) { ++clicks; };
    const POINT inside = At(button, 20, 10);
    button->Perform(WM_LBUTTONUP, 0, MAKELPARAM(20, 10));
    display.PumpMessages();
    EXPECT_EQ(ups, 0) << "released without a press";
    EXPECT_EQ(clicks, 0);
    display.MoveMouse(inside.x, inside.y);
    display.MouseDown();
    display.MouseUp();
    display.PumpMessages();
    EXPECT_EQ(ups, 1) << "pressed and released";
    EXPECT_EQ(clicks, 1);
}

TEST_F(SkinnedButtons, ButtonImagesFollowTheStateAndFallBack) {
    TImageList images(&app);
    images.SetWidth(16);
    images.SetHeight(16);
    for (int i = 0; i < 3; ++i) {
        TBitmap picture(16, 16, pf24bit);
        images.Add(&picture, nullptr);
    }
    auto* button = NewButton<TsButton>(RECT{10, 10, 110, 70});
    button->SetImages(&images);
    button->SetImageIndex(0);
    EXPECT_EQ(button->ImageIndexForState(), 0);
    button->SetFocus();
    display.PumpMessages();
    EXPECT_EQ(button->ImageIndexForState(), 0) << "SelectedImageIndex -1 falls back";
    button->SetSelectedImageIndex(2);
    EXPECT_EQ(button->ImageIndexForState(), 2);
    button->SetEnabled(false);
    button->SetDisabledImageIndex(7);  // outside the list
    EXPECT_EQ(button->ImageIndexForState(), 0);
}

TEST_F(SkinnedButtons, CaptionAndImageBelowAnImageOnTop) {
    TImageList images(&app);
    images.SetWidth(16);
    images.SetHeight(16);
    TBitmap picture(16, 16, pf24bit);
    images.Add(&picture, nullptr);
    auto* button = NewButton<TsButton>(RECT{10, 10, 110, 70}, "Go");
    button->SetImages(&images);
    button->SetImageIndex(0);
    button->SetImageAlignment(iaTop);
    button->ImageMargins().SetMargin(1, 4);
    RECT caption = button->CaptionRect();
    RECT image = button->ImageRect();
    int captionHeight = caption.bottom - caption.top;
    // 32 = top margin 4 + twice the content margin 6 + image height 16.
    EXPECT_EQ(caption.top, 32 + (60 - 6 - 32 - captionHeight) / 2);
    EXPECT_EQ(image.top, 10);
}

// A drop-down menu that either comes back at once (the release then reaches the button) or runs
// the window system's menu loop, which takes the release of the press that opened it and is
// closed with Escape.
class SplitMenu : public TPopupMenu {
public:
    SplitMenu(TComponent* owner, HeadlessDisplay& display, bool takesRelease)
        : TPopupMenu(owner), display_(display), takesRelease_(takesRelease) {
        auto* item = new TMenuItem(this);
        item->SetCaption("Open");
        Items()->Add(item);
    }
    void Popup(int x, int y) override {
        ++Popups;
        if (!takesRelease_) return;
        display_.MouseUp();
        display_.PressKey(VK_ESCAPE);
        TPopupMenu::Popup(x, y);
    }
    int Popups = 0;

private:
    HeadlessDisplay& display_;
    bool takesRelease_;
};

// A press on the split part opens the menu and nothing else: no click of the button, whoever
// takes the release, and the press ends with the menu: the button is up again, holds no capture,
// and the next click elsewhere is that control's.
TEST_F(SkinnedButtons, SplitArrowOpensTheMenuAndEndsThePress) {
    for (bool takesRelease : {false, true}) {
        SCOPED_TRACE(takesRelease ? "the menu loop takes the release" : "the release reaches the button");
        auto* split = NewButton<TsButton>(RECT{10, 10, 110, 50}, "Go");
        split->SetStyle(TsButton::TButtonStyle::bsSplitButton);
        SplitMenu menu(form, display, takesRelease);
        split->DropDownMenu = &menu;
        auto* other = NewButton<TsButton>(RECT{10, 60, 110, 100}, "Other");
        int splitClicks = 0, otherClicks = 0;
        split->OnClick = [&](TObject*) { ++splitClicks; };
        other->OnClick = [&](TObject*) { ++otherClicks; };

        split->SetFocus();
        POINT arrow = At(split, 92, 20);
        display.MoveMouse(arrow.x, arrow.y);
        RunClock(300);
        auto hot = test::ScreenImage(*form, *split);
        display.MouseDown();
        display.PumpMessages();
        if (!takesRelease) display.MouseUp();
        RunClock(300);
        EXPECT_EQ(menu.Popups, 1);
        EXPECT_EQ(splitClicks, 0) << "the arrow does not click the button";
        EXPECT_EQ(SendMessage(split->Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED, 0) << "the button is up";
        EXPECT_NE(GetCapture(), split->Handle());
        EXPECT_EQ(test::DifferingPixels(*test::ScreenImage(*form, *split), *hot), 0) << "shown up, hot";

        POINT elsewhere = At(other, 40, 20);
        display.Click(elsewhere.x, elsewhere.y);
        RunClock(300);
        EXPECT_EQ(otherClicks, 1) << "the next click is the other button's";
        EXPECT_EQ(splitClicks, 0);
        delete split;
        delete other;
        display.MoveMouse(1, 1);
        display.PumpMessages();
    }
}

// The two later styles as drawn: a split button keeps its last 16 pixels for the split part (a
// line 15 pixels in from the right and an arrow, in the section's font colour) and centres its
// caption in the rest; a command link writes its caption from the top, beside the room of an
// image, and its note below the caption.
TEST_F(SkinnedButtons, SplitButtonsAndCommandLinksDrawTheirParts) {
    auto* split = NewButton<TsButton>(RECT{10, 10, 110, 50}, "Go");
    split->SetStyle(TsButton::TButtonStyle::bsSplitButton);
    auto* link = NewButton<TsButton>(RECT{10, 60, 210, 140}, "Go");
    link->SetStyle(TsButton::TButtonStyle::bsCommandLink);
    link->SetCommandLinkHint("note");
    display.PumpMessages();

    // Pixels of the section's font colour (white: the split part) or of the captions (black) over
    // the dark grey face.
    auto inkIn = [](TBitmap& picture, RECT r, bool white = true) {
        int ink = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const int level = test::ChannelOf(PixelAt(picture, x, y), 1);
                ink += white ? level == 0xFF : level < 0x20;
            }
        return ink;
    };
    auto splitPicture = test::ScreenImage(*form, *split);
    EXPECT_EQ(inkIn(*splitPicture, RECT{85, 4, 86, 36}), 32) << "the split line";
    EXPECT_GT(inkIn(*splitPicture, RECT{87, 0, 100, 40}), 0) << "the arrow";
    // The caption is centred in the 84 pixels left of the split part.
    int left = 100, right = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 84; ++x)
            if (test::ChannelOf(PixelAt(*splitPicture, x, y), 1) < 0x20) left = std::min(left, x), right = std::max(right, x);
    ASSERT_LE(left, right);
    EXPECT_NEAR((left + right) / 2.0, 42, 2.5);

    auto linkPicture = test::ScreenImage(*form, *link);
    const RECT caption = link->CaptionRect();
    EXPECT_EQ(caption.left, 32 + 6 + 6) << "beside the room of an image";
    EXPECT_EQ(caption.top, 6);
    EXPECT_EQ(inkIn(*linkPicture, RECT{0, 0, caption.left - 1, 80}, false), 0);
    EXPECT_GT(inkIn(*linkPicture, caption, false), 0);
    EXPECT_GT(inkIn(*linkPicture, RECT{caption.left, caption.bottom + 6, 200, 74}, false), 0) << "the note";
}

TEST_F(SkinnedButtons, ImageMarginsAssignCopiesAllAndChangesOnce) {
    TImageMargins from;
    from.SetMargin(0, 1);
    from.SetMargin(1, 2);
    from.SetMargin(2, 3);
    from.SetMargin(3, 4);
    TImageMargins to;
    int changes = 0;
    to.OnChange = [&] { ++changes; };
    to.Assign(from);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(to.Left() + to.Top() * 10 + to.Right() * 100 + to.Bottom() * 1000, 4321);
}

}  // namespace
}  // namespace parch
