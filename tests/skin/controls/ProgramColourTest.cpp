// A skinned memo, tree view or list view whose skin data keeps a colour and a font colour of its
// own shows the colours the program gave it: attaching the window adapter, painting and
// refreshing from the skin leave them alone; controls that take the skin's colours get them.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "skin/controls/sListView.h"
#include "skin/controls/sMemo.h"
#include "skin/controls/sTreeView.h"
#include "skin/frames/acAdapterPaint.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"

namespace parch {
namespace {

class ProgramColour : public test::SkinnedForm {
protected:
    void SetUp() override { ShowSkinnedForm(420, 240); }

    // Both skin flags follow the one argument, and red with blue is set before the handle exists,
    // so attaching the adapter in HandleNeeded and the first paint already meet the program's
    // colours; the pump lets creation messages run.
    template <typename Control>
    Control* Make(bool custom) {
        auto* control = Child<Control>(form, 10, 10, 180, 120);
        control->SkinData().SetCustomColor(custom);
        control->SkinData().SetCustomFont(custom);
        control->SetColor(clRed);
        control->Font().SetColor(clBlue);
        control->HandleNeeded();
        display.PumpMessages();
        return control;
    }
};

TEST_F(ProgramColour, CustomColoursSurviveTheAdapterAndRefreshes) {
    // One entry per control type: how to make it, how to reach its skin data, and whether its
    // window adapter is attached; the list view's check always passes, as no adapter is asked of
    // it.
    struct Kind {
        std::string name;
        std::function<TWinControl*(bool custom)> make;
        std::function<TsCommonData&(TWinControl*)> data;
        std::function<bool(TWinControl*)> adapted;
    };
    const Kind kinds[] = {
        {"memo", [&](bool custom) -> TWinControl* { return Make<TsMemo>(custom); },
         [](TWinControl* c) -> TsCommonData& { return static_cast<TsMemo*>(c)->SkinData(); },
         [](TWinControl* c) { return static_cast<TsMemo*>(c)->ScrollAdapter() != nullptr; }},
        {"tree view", [&](bool custom) -> TWinControl* { return Make<TsTreeView>(custom); },
         [](TWinControl* c) -> TsCommonData& { return static_cast<TsTreeView*>(c)->SkinData(); },
         [](TWinControl* c) { return static_cast<TsTreeView*>(c)->ScrollAdapter() != nullptr; }},
        {"list view", [&](bool custom) -> TWinControl* { return Make<TsListView>(custom); },
         [](TWinControl* c) -> TsCommonData& { return static_cast<TsListView*>(c)->SkinData(); },
         [](TWinControl*) { return true; }},
    };
    for (const Kind& kind : kinds) {
        for (bool custom : {true, false}) {
            SCOPED_TRACE(kind.name + (custom ? ", custom colours" : ", skin's colours"));
            TWinControl* control = kind.make(custom);
            ASSERT_TRUE(kind.adapted(control));
            // The section's own colours, read after creation, are what a control without custom
            // colours must end up showing.
            const TColor skinColour = SectionColor(kind.data(control), false);
            const TColor skinFont = SectionFontColor(kind.data(control), false);
            // Were the skin's colours red or blue, both cases would look alike and the test could
            // prove nothing, so it stops here.
            ASSERT_NE(skinColour, clRed);
            ASSERT_NE(skinFont, clBlue);
            control->Invalidate();
            display.PumpMessages();
            EXPECT_EQ(control->Color(), custom ? clRed : skinColour) << "after attaching and painting";
            EXPECT_EQ(control->Font().Color(), custom ? clBlue : skinFont) << "after attaching and painting";

            // The same refresh command the skin sends, with the manager's address as LPARAM, so
            // colours are reapplied from the skin a second time.
            control->Perform(SkinCommandMessage, SkinCommandWParam(scRefreshFromSkin),
                             reinterpret_cast<LPARAM>(&manager));
            control->Invalidate();
            display.PumpMessages();
            EXPECT_EQ(control->Color(), custom ? clRed : skinColour) << "after a refresh from the skin";
            EXPECT_EQ(control->Font().Color(), custom ? clBlue : skinFont) << "after a refresh from the skin";
            // Each control is deleted before the next is made, so only one child sits at 10,10 at
            // any time.
            delete control;
        }
    }
}

}  // namespace
}  // namespace parch
