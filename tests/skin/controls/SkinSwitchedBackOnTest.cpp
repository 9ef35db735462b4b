// A skin switched off and on again: every skinned control of a form with a skin provider (on the
// form, on a panel, on a tab sheet) takes the skin again and looks as it did before.

#include <gtest/gtest.h>

#include <vector>

#include "skin/controls/sEdit.h"
#include "skin/controls/sMaskEdit.h"
#include "skin/controls/sPageControl.h"
#include "skin/controls/sPanel.h"
#include "skin/engine/sCommonData.h"
#include "skin/frames/sFormSkinning.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"

namespace parch {
namespace {

class SkinSwitchedBackOn : public test::SkinnedFaceForm {
protected:
    struct Skinnable {
        TWinControl* control;
        const TsCommonData* data;
    };

    void SetUp() override {
        ShowSkinnedForm(420, 260);
        provider = new TsSkinProvider(form);
        edit = Add(Child<TsEdit>(form, 10, 10, 120, 24));
        edit->SetText("Output");
        Add(Child<TsMaskEdit>(form, 10, 40, 120, 24))->SetText("Mask");
        auto* panel = Add(Child<TsPanel>(form, 10, 80, 200, 60));
        Add(Child<TsEdit>(panel, 10, 10, 120, 24));
        auto* pages = Add(Child<TsPageControl>(form, 220, 10, 190, 120));
        auto* page = new TsTabSheet(form);
        page->SetText("Pages");
        page->SetPageControl(pages);
        Add(Child<TsMaskEdit>(page, 10, 10, 120, 24));
        display.PumpMessages();
        Rest();
    }
    void TearDown() override { manager.SetActive(false); }

    template <class T>
    T* Add(T* control) {
        controls.push_back({control, &control->SkinData()});
        return control;
    }
    // Each control whose skinned state is not the one expected, with its parent.
    std::vector<std::string> NotInState(bool skinned) const {
        std::vector<std::string> wrong;
        for (const Skinnable& c : controls)
            if (c.data->IsSkinned() != skinned)
                wrong.push_back(c.control->ClassName() + " on " + c.control->Parent()->ClassName());
        return wrong;
    }

    const TsFormSkinning formSkinning;
    TsSkinProvider* provider = nullptr;
    TsEdit* edit = nullptr;
    std::vector<Skinnable> controls;
};

TEST_F(SkinSwitchedBackOn, EveryControlTakesTheSkinAgain) {
    ASSERT_EQ(NotInState(true), std::vector<std::string>{});
    auto before = test::RepaintedImage(display, *form, *edit);

    manager.SetActive(false);
    display.PumpMessages();
    EXPECT_EQ(NotInState(false), std::vector<std::string>{});

    manager.SetActive(true);
    display.PumpMessages();
    Rest();
    EXPECT_EQ(NotInState(true), std::vector<std::string>{});
    auto after = test::RepaintedImage(display, *form, *edit);
    EXPECT_EQ(test::DifferingPixels(*before, *after), 0) << "the edit looks as it did before";
}

}  // namespace
}  // namespace parch
