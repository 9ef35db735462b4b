// Skinned buttons linked to an action of an action list with images: each shows the action's
// image from the list, with and without a skin, and shows another at once when the action's
// ImageIndex or the list's Images change; the speed button drops its own glyph for the list's
// image; a disabled action disables the linked controls and they show it at once. A picture of
// the skinned buttons taking their images from actions is left in
// build/test-output/skinned_controls/buttons_from_actions.png.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Actions.h"
#include "platform/display/PngFile.h"
#include "platform/win/Compositor.h"
#include "skin/controls/sBitBtn.h"
#include "skin/controls/sButton.h"
#include "skin/controls/sCheckBox.h"
#include "skin/controls/sSpeedButton.h"
#include "tests/framework/ImageListSquares.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

using test::PixelAt;

constexpr std::uint32_t kRed = 0xE01010, kGreen = 0x10C010, kBlue = 0x1010E0;

int CountNear(TBitmap& picture, std::uint32_t colour) {
    int count = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const std::uint32_t p = PixelAt(picture, x, y);
            bool near = true;
            for (int shift : {0, 8, 16}) near = near && std::abs(int((p >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) <= 24;
            count += near;
        }
    return count;
}

// An action of an action list whose images are a red and a green square; the action shows the
// red one. All of it is owned by owner.
struct ListedAction {
    ListedAction(TComponent* owner, const char* caption)
        : images(MakeSquaresImageList(owner, 16, {kRed, kGreen})), list(new TActionList(owner)),
          action(new TAction(owner)) {
        list->SetImages(images);
        action->SetCaption(caption);
        action->SetActionList(list);
        action->SetImageIndex(0);
    }
    TImageList* images;
    TActionList* list;
    TAction* action;
};

// A button kind, made on a parent, with its image list and image index read back.
struct ButtonKind {
    const char* name;
    std::function<TControl*(TForm*, int top)> make;
    std::function<TCustomImageList*(TControl*)> images;
    std::function<int(TControl*)> imageIndex;
};

template <class T>
ButtonKind KindOf(const char* name, std::function<TControl*(TForm*, int)> make) {
    return {name, std::move(make), [](TControl* c) { return static_cast<T*>(c)->Images(); },
            [](TControl* c) { return static_cast<T*>(c)->ImageIndex(); }};
}

class ActionImages : public FormFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        if (Skinned()) test::LoadInternalSkin(manager);
        form = MakeForm(360, 220);
        Show(form);
        ListedAction listed(&app, "Add PDF");
        images = listed.images;
        actions = listed.list;
        action = listed.action;
        otherImages = MakeSquaresImageList(&app, 16, {kBlue, kBlue});
    }
    void TearDown() override { manager.SetActive(false); }
    static bool Skinned() { return GetParam(); }

    template <class T>
    T* Place(TForm* parent, int top, int width) {
        auto* control = Child<T>(parent, 10, top, width, 32);
        control->Font().SetName("DejaVu Sans");
        control->Font().SetSize(9);
        display.PumpMessages();
        return control;
    }
    std::vector<ButtonKind> Kinds() {
        return {KindOf<TsBitBtn>("bit button", [this](TForm* f, int top) { return Place<TsBitBtn>(f, top, 120); }),
                KindOf<TsButton>("button", [this](TForm* f, int top) { return Place<TsButton>(f, top, 120); }),
                KindOf<TsSpeedButton>("speed button",
                                      [this](TForm* f, int top) { return Place<TsSpeedButton>(f, top, 120); })};
    }
    // What the screen shows once the messages are through, with nothing repainted by hand.
    std::unique_ptr<TBitmap> Screen(TControl& control) {
        display.PumpMessages();
        return test::ScreenImage(*form, control);
    }

    TsSkinManager manager;
    TForm* form = nullptr;
    TImageList* images = nullptr;
    TImageList* otherImages = nullptr;
    TActionList* actions = nullptr;
    TAction* action = nullptr;
};

TEST_P(ActionImages, ButtonsShowTheActionsImageAndFollowItsChanges) {
    for (const ButtonKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        TControl* button = kind.make(form, 10);
        EXPECT_EQ(CountNear(*Screen(*button), kRed), 0);

        button->SetAction(action);
        EXPECT_EQ(kind.images(button), images);
        EXPECT_EQ(kind.imageIndex(button), 0);
        EXPECT_GE(CountNear(*Screen(*button), kRed), 150) << "the action's image is not shown";

        action->SetImageIndex(1);
        EXPECT_EQ(kind.imageIndex(button), 1);
        auto shown = Screen(*button);
        EXPECT_EQ(CountNear(*shown, kRed), 0) << "the old image stayed";
        EXPECT_GE(CountNear(*shown, kGreen), 150) << "the new image is not shown";

        actions->SetImages(otherImages);
        EXPECT_EQ(kind.images(button), otherImages);
        EXPECT_GE(CountNear(*Screen(*button), kBlue), 150) << "the list's new images are not shown";

        action->SetImageIndex(-1);
        shown = Screen(*button);
        EXPECT_EQ(CountNear(*shown, kBlue), 0) << "an action without an image left one";

        delete button;
        actions->SetImages(images);
        action->SetImageIndex(0);
    }
}

INSTANTIATE_TEST_SUITE_P(SkinnedAndNot, ActionImages, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Skinned" : "Unskinned"; });

class ActionState : public test::SkinnedFaceForm {
protected:
    void SetUp() override {
        ShowSkinnedForm(380, 260);
        ListedAction listed(&app, "Open files");
        actions = listed.list;
        action = listed.action;
    }
    std::unique_ptr<TBitmap> Screen(TControl& control) {
        display.PumpMessages();
        return test::ScreenImage(*form, control);
    }

    TActionList* actions = nullptr;
    TAction* action = nullptr;
};

// With an image from the list the speed button's own glyph goes; an action without an image
// leaves the glyph alone.
TEST_F(ActionState, SpeedButtonDropsItsGlyphForTheListsImage) {
    for (int index : {0, -1}) {
        SCOPED_TRACE(index);
        action->SetImageIndex(index);
        auto* speed = Child<TsSpeedButton>(form, 10, 10, 60, 32);
        speed->Glyph().SetSize(16, 16);
        speed->SetAction(action);
        EXPECT_EQ(speed->Glyph().Empty(), index >= 0);
        delete speed;
    }
}

// Disabling the action disables each linked control, and the screen shows it without a repaint
// by hand.
TEST_F(ActionState, DisabledActionDisablesTheLinkedControlsAtOnce) {
    std::vector<TControl*> controls = {Child<TsCheckBox>(form, 10, 10, 150, 24), Child<TsButton>(form, 10, 50, 120, 32),
                                       Child<TsBitBtn>(form, 10, 100, 120, 32),
                                       Child<TsSpeedButton>(form, 10, 150, 120, 32)};
    for (TControl* control : controls) control->SetAction(action);
    Rest();
    std::vector<std::unique_ptr<TBitmap>> before;
    for (TControl* control : controls) before.push_back(Screen(*control));

    action->SetEnabled(false);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        TControl* control = controls[i];
        SCOPED_TRACE(control->ClassName());
        EXPECT_FALSE(control->Enabled());
        auto shown = Screen(*control);
        auto fresh = test::RepaintedImage(display, *form, *control);
        EXPECT_EQ(test::DifferingPixels(*shown, *fresh), 0) << "the enabled picture stayed";
        EXPECT_NE(test::DifferingPixels(*before[i], *fresh), 0);
    }
}

// Linked while loading, the button takes the action's Enabled even where it was disabled on its
// own; the bit button keeps its own setting then.
TEST_F(ActionState, ButtonTakesTheActionsEnabledWhileLoading) {
    auto* button = Child<TsButton>(form, 10, 10, 120, 32);
    auto* bit = Child<TsBitBtn>(form, 10, 50, 120, 32);
    for (TControl* control : {static_cast<TControl*>(button), static_cast<TControl*>(bit)}) {
        control->SetEnabled(false);
        control->BeginLoading();
        control->SetAction(action);
        static_cast<TComponent*>(control)->Loaded();
    }
    EXPECT_TRUE(button->Enabled());
    EXPECT_FALSE(bit->Enabled());
}

// An action update tells a skinned bit button its action's Enabled again, also where the button
// was switched on or off on its own since; the plain button leaves the message to the framework.
TEST_F(ActionState, ActionUpdateGivesTheBitButtonItsActionsEnabled) {
    auto* bit = Child<TsBitBtn>(form, 10, 10, 120, 32);
    auto* button = Child<TsButton>(form, 10, 50, 120, 32);
    bit->SetAction(action);
    button->SetAction(action);
    for (bool actionEnabled : {false, true}) {
        SCOPED_TRACE(actionEnabled);
        action->SetEnabled(actionEnabled);
        bit->SetEnabled(!actionEnabled);
        button->SetEnabled(!actionEnabled);
        bit->Perform(CM_ACTIONUPDATE, 0, 0);
        button->Perform(CM_ACTIONUPDATE, 0, 0);
        EXPECT_EQ(bit->Enabled(), actionEnabled);
        EXPECT_EQ(button->Enabled(), !actionEnabled);
    }
}

// The skinned buttons with their images from actions, saved for a person to look at: the enabled
// action's image stands on each button in its own colour under a dark caption; the disabled
// action's image and caption are drawn dimmed.
TEST_F(ActionState, Picture) {
    auto* second = new TAction(&app);
    second->SetCaption("Remove");
    second->SetActionList(actions);
    second->SetImageIndex(1);
    second->SetEnabled(false);
    std::vector<std::vector<TControl*>> rows;
    int top = 10;
    for (TBasicAction* a : {static_cast<TBasicAction*>(action), static_cast<TBasicAction*>(second)}) {
        rows.push_back({Child<TsButton>(form, 10, top, 110, 32), Child<TsBitBtn>(form, 130, top, 110, 32),
                        Child<TsSpeedButton>(form, 250, top, 90, 32), Child<TsCheckBox>(form, 10, top + 40, 150, 24)});
        for (TControl* control : rows.back()) control->SetAction(a);
        top += 80;
    }
    Rest();
    HBITMAP shot = CaptureWindow(form->Handle());
    SavePng(shot, test::PicturePath("test-output/skinned_controls/buttons_from_actions.png"));
    DeleteObject(shot);

    auto darkInk = [](TBitmap& picture) {
        int count = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) {
                const std::uint32_t p = PixelAt(picture, x, y);
                count += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 240;
            }
        return count;
    };
    for (std::size_t i = 0; i < rows[0].size(); ++i) {
        TControl& enabled = *rows[0][i];
        TControl& disabled = *rows[1][i];
        SCOPED_TRACE(enabled.ClassName());
        auto on = Screen(enabled);
        auto off = Screen(disabled);
        if (i < 3) {
            EXPECT_GE(CountNear(*on, kRed), 150) << "the enabled action's image";
            EXPECT_EQ(CountNear(*off, kGreen), 0) << "the disabled action's image at full colour";
        }
        EXPECT_GT(darkInk(*on), 20) << "the enabled caption";
        EXPECT_EQ(darkInk(*off), 0) << "the disabled caption drawn dark";
    }
}

}  // namespace
}  // namespace parch
