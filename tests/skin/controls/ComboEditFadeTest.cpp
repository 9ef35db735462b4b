// The combo edit's button fades between its normal and hot looks on the virtual clock: the
// frames on the screen are blends of the two looks, a leave during the fade turns it back, and
// what forbids fading shows the new look at once. A frame in the middle of the fade looks the
// same on an X screen.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/display/PngFile.h"
#include "platform/gdi/Blits.h"
#include "platform/win/Compositor.h"
#include "skin/controls/sCustomComboEdit.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinManager.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

std::unique_ptr<TBitmap> CopyOfPicture(TBitmap& source) {
    auto copy = NewPf32Bitmap(source.Width(), source.Height());
    BitBlt(copy->Canvas().Handle(), 0, 0, source.Width(), source.Height(), source.Canvas().Handle(), 0, 0, SRCCOPY);
    return copy;
}

// The old look weighted by alpha over the new one, as a fade frame must show it.
std::unique_ptr<TBitmap> FadeFrame(TBitmap& from, TBitmap& to, int alpha) {
    auto frame = CopyOfPicture(from);
    BlendBitmaps(*frame, to, alpha);
    return frame;
}

class ComboEditFade : public FormFixture {
protected:
    void SetUp() override {
        auto edit = test::MakeSection("EDIT", 0x00F0F0F0, 0);
        edit.HotColor = 0x00A0C0E0;
        edit.StateProps[1].Color = 0x00A0C0E0;
        auto button = test::MakeSection("SPEEDBUTTON_SMALL", 0x00A06020, 0);
        button.FadingEnabled = true;
        button.FadingIterations = 5;
        auto still = button;
        still.SectionName = "STILLBUTTON";
        still.FadingEnabled = false;
        test::LoadSections(manager, {edit, button, still});
        form = MakeForm(300, 120);
        Show(form);
        combo = Child<TsCustomComboEdit>(form, 10, 10, 150, 22);
        combo->SetDefaultGlyphId(dgEllipsis);
        display.PumpMessages();
        // The mouse rests on the edit's text first, as it does on its way to the button.
        MoveTo(combo, 20, 10);
        RunClock(100);
    }
    void TearDown() override { FadingStopped = false; }
    void RunClock(int ms) {
        for (int t = 0; t < ms; t += 10) {
            display.AdvanceTime(10);
            display.PumpMessages();
        }
    }
    void MoveTo(TControl* control, int x, int y) {
        POINT p = At(control, x, y);
        display.MoveMouse(p.x, p.y);
        display.PumpMessages();
    }
    TsEditButton& Button() { return combo->Button(); }
    void EnterButton() { MoveTo(&Button(), Button().Width() / 2, Button().Height() / 2); }
    std::unique_ptr<TBitmap> Shown() { return test::ScreenImage(*form, Button()); }
    // Frames shown at once and after each tick of 10 ms until the fade ends, each compared
    // with the blend of the two looks.
    void ExpectFrames(TBitmap& from, TBitmap& to, const std::vector<int>& alphas, const char* what) {
        for (int alpha : alphas) {
            auto expected = FadeFrame(from, to, alpha);
            auto shown = Shown();
            EXPECT_EQ(test::DifferingPixels(*shown, *expected), 0) << what << ", A = " << alpha;
            RunClock(10);
        }
    }

    TsSkinManager manager;
    TForm* form = nullptr;
    TsCustomComboEdit* combo = nullptr;
};

TEST_F(ComboEditFade, EnteringAndLeavingShowBlendsOfTheTwoLooks) {
    auto normal = Shown();
    EnterButton();
    ASSERT_NE(Button().FadeTimer(), nullptr);
    EXPECT_EQ(Button().FadeTimer()->Interval(), 10u);
    auto hot = CopyOfPicture(*Button().SkinData().CacheBitmap);
    ASSERT_GT(test::DifferingPixels(*normal, *hot), 20) << "the hot look differs from the normal one";

    ExpectFrames(*normal, *hot, {204, 153, 102, 51, 0}, "entering");
    EXPECT_EQ(Button().FadeTimer(), nullptr) << "the finished fade is freed";
    EXPECT_EQ(FadeTimerCount, 0);
    auto shown = Shown();
    EXPECT_EQ(test::DifferingPixels(*shown, *hot), 0) << "the hot look stays";

    MoveTo(combo, 20, 10);
    ASSERT_NE(Button().FadeTimer(), nullptr);
    ExpectFrames(*hot, *normal, {204, 153, 102, 51, 0}, "leaving");
    EXPECT_EQ(Button().FadeTimer(), nullptr);
    shown = Shown();
    EXPECT_EQ(test::DifferingPixels(*shown, *normal), 0) << "the normal look is back";
}

TEST_F(ComboEditFade, LeavingDuringTheFadeTurnsItBackFromWhereItStood) {
    auto normal = Shown();
    EnterButton();
    auto hot = CopyOfPicture(*Button().SkinData().CacheBitmap);
    RunClock(10);  // frames 1 and 2 shown; the next would be 3 of 5
    MoveTo(combo, 20, 10);
    ASSERT_NE(Button().FadeTimer(), nullptr);
    // The reversed fade starts from the hot look at frame 5 - 3 = 2.
    ExpectFrames(*hot, *normal, {153, 102, 51, 0}, "turning back");
    EXPECT_EQ(Button().FadeTimer(), nullptr);
    EXPECT_EQ(FadeTimerCount, 0);
    auto shown = Shown();
    EXPECT_EQ(test::DifferingPixels(*shown, *normal), 0);
}

TEST_F(ComboEditFade, WhatForbidsFadingShowsTheNewLookAtOnce) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"hover not among the button's events", [this] { Button().AnimatEvents = 0; }},
        {"section without fading", [this] { Button().SkinData().SetSkinSection("STILLBUTTON"); }},
        {"fading stopped for the session", [] { FadingStopped = true; }},
    };
    for (const Case& c : cases) {
        c.arrange();
        MoveTo(combo, 20, 10);
        RunClock(100);
        auto normal = Shown();
        EnterButton();
        EXPECT_EQ(Button().FadeTimer(), nullptr) << c.what;
        auto shown = Shown();
        EXPECT_EQ(test::DifferingPixels(*shown, *Button().SkinData().CacheBitmap), 0) << c.what;
        EXPECT_GT(test::DifferingPixels(*shown, *normal), 20) << c.what;
        Button().AnimatEvents = (1u << aeMouseEnter) | (1u << aeMouseLeave);
        Button().SkinData().SetSkinSection("SPEEDBUTTON_SMALL");
        FadingStopped = false;
    }
}

TEST_F(ComboEditFade, DisablingOrFreeingTheEditEndsTheFade) {
    EnterButton();
    ASSERT_NE(Button().FadeTimer(), nullptr);
    combo->SetEnabled(false);
    EXPECT_EQ(Button().FadeTimer(), nullptr);
    RunClock(100);
    combo->SetEnabled(true);
    MoveTo(combo, 20, 10);
    RunClock(100);
    EnterButton();
    ASSERT_NE(Button().FadeTimer(), nullptr);
    delete combo;
    EXPECT_EQ(FadeTimerCount, 0);
    RunClock(100);
}

TEST_F(ComboEditFade, AFrameInTheMiddleLooksTheSameOnAnXScreen) {
    combo->SetText("C:/output");
    RunClock(10);
    auto normal = Shown();
    EnterButton();
    RunClock(10);
    ASSERT_NE(Button().FadeTimer(), nullptr);
    auto hot = CopyOfPicture(*Button().SkinData().CacheBitmap);
    auto expected = FadeFrame(*normal, *hot, 153);
    auto shown = Shown();
    ASSERT_EQ(test::DifferingPixels(*shown, *expected), 0);
    HBITMAP picture = CaptureWindow(form->Handle());
    EXPECT_TRUE(SavePng(picture, parch::test::PicturePath("combo_edit_fade-headless.png")));
    if (onscreen::Xvfb::Installed()) {
        EXPECT_EQ(onscreen::CompareWithScreen(form->Handle(), picture, "combo_edit_fade"), "");
    }
    DeleteObject(picture);
}

}  // namespace
}  // namespace parch
