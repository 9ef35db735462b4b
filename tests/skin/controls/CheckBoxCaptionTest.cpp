// A skinned check box on a form in the internal skin shows its caption whatever its size and
// whether it sizes itself, on the form and inside a group box.

#include <gtest/gtest.h>

#include <cstdint>

#include "skin/controls/sCheckBox.h"
#include "skin/controls/sGroupBox.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"

namespace parch {
namespace {

class CheckBoxCaption : public test::SkinnedFaceForm {
protected:
    void SetUp() override {
        ShowSkinnedForm(420, 260);
        new TsSkinProvider(form);
        group = Child<TsGroupBox>(form, 200, 10, 210, 200);
        group->SetText("Output Folder");
        display.PumpMessages();
    }

    // Dark pixels right of the glyph: the caption's strokes on the skin's light face.
    int CaptionPixels(TWinControl* parent, int width, int height, bool autoSize) {
        auto* check = Child<TsCheckBox>(parent, 10, 40, width, height);
        check->SetAutoSize(autoSize);
        check->SetBounds(10, 40, width, height);
        check->SetText("Stop on error");
        display.PumpMessages();
        Rest();
        auto shown = test::RepaintedImage(display, *form, *check);
        int dark = 0;
        for (int y = 0; y < shown->Height(); ++y)
            for (int x = check->CheckRect().right + 1; x < shown->Width(); ++x) {
                const std::uint32_t c = test::PixelAt(*shown, x, y);
                dark += ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) < 3 * 128;
            }
        delete check;
        return dark;
    }

    TsGroupBox* group = nullptr;
};

TEST_F(CheckBoxCaption, ShowsForEverySizeAndAutoSize) {
    struct Case {
        int width, height;
        bool autoSize;
    };
    const Case cases[] = {{120, 20, false}, {120, 20, true}, {90, 17, false},
                          {160, 24, false}, {160, 24, true}, {120, 40, false}};
    for (TWinControl* parent : {static_cast<TWinControl*>(form), static_cast<TWinControl*>(group)})
        for (const Case& c : cases) {
            EXPECT_GT(CaptionPixels(parent, c.width, c.height, c.autoSize), 20)
                << (parent == form ? "on the form " : "in the group box ") << c.width << "x" << c.height
                << (c.autoSize ? " sizing itself" : "");
        }
}

}  // namespace
}  // namespace parch
