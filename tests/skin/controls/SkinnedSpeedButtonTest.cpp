// The skinned speed button: drop-down width and part, separators that never light up, a
// grouped button kept down, hints back however a press ends, and its face on the parent; image
// list changes shown, windowless siblings over it kept, one hot windowless control at a time.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/ExtCtrls.h"
#include "skin/controls/sSpeedButton.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

using test::PixelAt;

// A menu that only notes where it was asked to pop up (the real one runs its own loop).
class NotingMenu : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    void Popup(int x, int y) override {
        ++Popups;
        At = POINT{x, y};
    }
    int Popups = 0;
    POINT At{};
};

class SkinnedSpeedButton : public FormFixture {
protected:
    void SetUp() override {
        auto section = test::MakeSection("SPEEDBUTTON", 0x00A000, 0);
        section.StateCount = 3;
        section.HotColor = 0xA00000;
        test::LoadSections(manager, {section});
        form = MakeForm(300, 120);
        form->SetColor(static_cast<TColor>(0x0000FF));
        Show(form);
        button = Child<TsSpeedButton>(form, 20, 20, 60, 24);
        display.PumpMessages();
        app.ShowHint = true;
    }
    void MoveTo(TControl* control, int x, int y) {
        POINT p = At(control, x, y);
        display.MoveMouse(p.x, p.y);
        display.PumpMessages();
    }

    TsSkinManager manager;
    TForm* form = nullptr;
    TsSpeedButton* button = nullptr;
};

TEST_F(SkinnedSpeedButton, FaceIsPaintedOnTheParentInTheHotLookUnderTheMouse) {
    EXPECT_EQ(button->SkinData().SkinSection(), "SPEEDBUTTON");
    auto shown = test::ScreenImage(*form, *button);
    EXPECT_EQ(PixelAt(*shown, 5, 5) & 0xFFFFFF, 0x00A000u);
    MoveTo(button, 10, 10);
    EXPECT_EQ(button->CurrentState(), 1);
    shown = test::ScreenImage(*form, *button);
    EXPECT_EQ(PixelAt(*shown, 5, 5) & 0xFFFFFF, 0x0000A0u);
}

// With fading on, the face goes from one look to the other through blends of the two, frame by
// frame on the clock: into the hot look when the mouse comes, back when it leaves.
TEST_F(SkinnedSpeedButton, HoverFadesBetweenTheLooksFrameByFrame) {
    TsGeneralData& section = manager.Tables().Sections[0];
    section.FadingEnabled = true;
    section.FadingIterations = 5;
    auto face = [&] { return PixelAt(*test::ScreenImage(*form, *button), 5, 5) & 0xFFFFFFu; };
    auto fadeTo = [&](std::uint32_t last) {
        std::vector<std::uint32_t> seen{face()};
        for (int t = 0; t < 1000 && seen.back() != last; t += 10) {
            display.AdvanceTime(10);
            display.PumpMessages();
            seen.push_back(face());
        }
        return seen;
    };
    auto blended = [](const std::vector<std::uint32_t>& frames) {
        return std::any_of(frames.begin(), frames.end(), [](std::uint32_t p) {
            return test::ChannelOf(p, 0) > 0 && test::ChannelOf(p, 1) > 0;  // some blue and some green
        });
    };
    MoveTo(button, 10, 10);
    const std::vector<std::uint32_t> in = fadeTo(0x0000A0u);
    EXPECT_EQ(in.back(), 0x0000A0u);
    EXPECT_TRUE(blended(in)) << "frames between the looks";
    MoveTo(form, 200, 100);
    const std::vector<std::uint32_t> out = fadeTo(0x00A000u);
    EXPECT_EQ(out.back(), 0x00A000u);
    EXPECT_TRUE(blended(out));
}

TEST_F(SkinnedSpeedButton, DropDownStyleWidensAndItsArrowPartOpensTheMenu) {
    button->SetButtonStyle(TToolButtonStyle::tbsDropDown);
    EXPECT_EQ(button->Width(), 76);
    NotingMenu menu(form);
    button->SetDropdownMenu(&menu);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    MoveTo(button, 10, 10);
    display.MouseDown();
    display.MouseUp();
    display.PumpMessages();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(menu.Popups, 0);
    MoveTo(button, 70, 10);
    display.MouseDown();
    display.PumpMessages();
    EXPECT_EQ(menu.Popups, 1);
    EXPECT_TRUE(menu.OwnerDraw()) << "the menu is drawn in the skin";
    EXPECT_EQ(menu.At.y, At(button, 0, button->Height() + 1).y);
    EXPECT_TRUE(app.ShowHint) << "the menu took the release";
    display.MouseUp();
    display.PumpMessages();
    EXPECT_EQ(clicks, 1);
    button->SetButtonStyle(TToolButtonStyle::tbsButton);
    EXPECT_EQ(button->Width(), 60);
}

// A drop-down menu owned elsewhere and freed first is forgotten: the next press on the arrow
// part opens nothing and touches no freed menu.
TEST_F(SkinnedSpeedButton, AFreedDropDownMenuOfAnotherOwnerIsForgotten) {
    button->SetButtonStyle(TToolButtonStyle::tbsDropDown);
    auto* menu = new NotingMenu(nullptr);
    button->SetDropdownMenu(menu);
    delete menu;
    EXPECT_EQ(button->DropdownMenu(), nullptr);
    MoveTo(button, 70, 10);
    display.MouseDown();
    display.MouseUp();
    display.PumpMessages();
    EXPECT_FALSE(button->DroppedDown());
    // A menu given and taken back is no longer watched either.
    NotingMenu kept(nullptr);
    button->SetDropdownMenu(&kept);
    button->SetDropdownMenu(nullptr);
    EXPECT_EQ(button->DropdownMenu(), nullptr);
}

TEST_F(SkinnedSpeedButton, SeparatorsNeverLightUp) {
    for (auto style : {TToolButtonStyle::tbsSeparator, TToolButtonStyle::tbsDivider}) {
        button->SetButtonStyle(style);
        MoveTo(button, 10, 10);
        EXPECT_EQ(button->CurrentState(), 0) << static_cast<int>(style);
        MoveTo(form, 250, 100);
    }
}

TEST_F(SkinnedSpeedButton, GroupedButtonStaysDownAfterTheMouseLeaves) {
    button->SetGroupIndex(3);
    button->SetAllowAllUp(true);
    button->SetDown(true);
    EXPECT_EQ(button->CurrentState(), 2);
    MoveTo(button, 10, 10);
    MoveTo(form, 250, 100);
    EXPECT_EQ(button->CurrentState(), 2);
}

TEST_F(SkinnedSpeedButton, HintsComeBackHoweverThePressEnds) {
    MoveTo(button, 10, 10);
    display.MouseDown();
    display.PumpMessages();
    EXPECT_FALSE(app.ShowHint);
    display.MouseUp();
    display.PumpMessages();
    EXPECT_TRUE(app.ShowHint) << "release";

    display.MouseDown();
    display.PumpMessages();
    button->Perform(CM_CANCELMODE);
    EXPECT_TRUE(app.ShowHint) << "cancel mode";
    display.MouseUp();
    display.PumpMessages();

    display.MouseDown();
    display.PumpMessages();
    delete button;
    EXPECT_TRUE(app.ShowHint) << "button destroyed while pressed";
    display.MouseUp();
    display.PumpMessages();
}

// Every setting of the look shows at once: the glyph, Spacing and Layout, and the button's own
// style settings.
TEST_F(SkinnedSpeedButton, ChangedSettingsShowAtOnce) {
    button->SetBounds(20, 20, 120, 60);
    button->SetText("Open");
    button->Font().SetName("DejaVu Sans");
    button->Glyph().Assign(test::FilledBitmap(16, 16, 0xFFE02020u).get());
    display.PumpMessages();
    auto screen = [&] { return test::ScreenImage(*form, *button); };
    auto settle = [&] { display.PumpMessages(); };
    auto rebuilt = [&] {
        button->SkinData().BackgroundDirty = true;
        return test::RepaintedImage(display, *form, *button);
    };
    TsSpeedButton& b = *button;
    const std::vector<test::ShownChange> changes = {
        {"a new glyph", [&] { b.Glyph().Assign(test::FilledBitmap(20, 20, 0xFF20E020u).get()); }},
        {"Spacing", [&] { b.SetSpacing(14); }},
        {"Layout", [&] { b.SetLayout(blGlyphTop); }},
        {"Grayed", [&] { b.SetGrayed(true); }},
        {"Reflected", [&] { b.SetReflected(true); }},
        {"TextOffset", [&] { b.SetTextOffset(9); }},
        {"Alignment", [&] { b.SetAlignment(taLeftJustify); }},
        {"TextAlignment and a second line", [&] {
             b.SetText("Open\nfolder");
             b.SetTextAlignment(taRightJustify);
         }},
        {"DrawOverBorder", [&] { b.SetDrawOverBorder(false); }},
        {"ShowCaption", [&] { b.SetShowCaption(false); }},
    };
    // Aligning a block that fills the button, or drawing borders that the section lacks, may
    // leave the picture as it was.
    test::ExpectShownAtOnce(changes, {true, true, true, true, true, true, false, true, false, true}, screen, settle,
                            rebuilt);
}

TEST_F(SkinnedSpeedButton, ChangedImageListContentsShowAtOnce) {
    TImageList images(&app, 16, 16);
    images.Add(test::FilledBitmap(16, 16, 0xFFE02020u).get(), nullptr);
    button->SetImages(&images);
    button->SetImageIndex(0);
    display.PumpMessages();
    auto screen = [&] { return test::ScreenImage(*form, *button); };
    auto settle = [&] { display.PumpMessages(); };
    auto rebuilt = [&] {
        button->SkinData().BackgroundDirty = true;
        return test::RepaintedImage(display, *form, *button);
    };
    const std::vector<test::ShownChange> changes = {
        {"image replaced", [&] { images.Replace(0, test::FilledBitmap(16, 16, 0xFF20E020u).get(), nullptr); }},
    };
    test::ExpectShownAtOnce(changes, {true}, screen, settle, rebuilt);
}

// A repaint of the button alone keeps a windowless sibling above it on top, and one beneath it
// beneath.
TEST_F(SkinnedSpeedButton, WindowlessSiblingsKeepTheirPlaceAboveOrBeneathItsRepaint) {
    for (bool above : {true, false}) {
        SCOPED_TRACE(above ? "above" : "beneath");
        auto* picture = Child<TImage>(form, 60, 30, 40, 10);
        picture->Picture().Bitmap().Assign(test::FilledBitmap(40, 10, 0xFFFFFF00u).get());
        if (!above) button->BringToFront();
        display.PumpMessages();
        auto underPicture = [&] { return PixelAt(*test::ScreenImage(*form, *button), 50, 15) & 0xFFFFFF; };
        const std::uint32_t normal = above ? 0xFFFF00u : 0x00A000u;
        ASSERT_EQ(underPicture(), normal);
        MoveTo(button, 10, 10);  // the hot look is painted at once
        ASSERT_EQ(button->CurrentState(), 1);
        EXPECT_EQ(underPicture(), above ? 0xFFFF00u : 0x0000A0u);
        EXPECT_EQ(PixelAt(*test::ScreenImage(*form, *button), 5, 5) & 0xFFFFFF, 0x0000A0u) << "the hot face";
        MoveTo(form, 250, 100);
        delete picture;
        display.PumpMessages();
    }
}

TEST_F(SkinnedSpeedButton, OnlyOneWindowlessControlIsHot) {
    auto* other = Child<TsSpeedButton>(form, 120, 20, 60, 24);
    display.PumpMessages();
    button->Perform(CM_MOUSEENTER, 0, 0);
    ASSERT_TRUE(button->SkinData().MouseInside);
    // The pointer reaches the other button without the first being told that it left.
    other->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_TRUE(other->SkinData().MouseInside);
    EXPECT_FALSE(button->SkinData().MouseInside);
    EXPECT_EQ(manager.ActiveGraphControl(), other);
}

}  // namespace
}  // namespace parch
