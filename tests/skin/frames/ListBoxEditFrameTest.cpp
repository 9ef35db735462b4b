// A framework list box on a skinned form wears the skin's edit frame and face, as a memo beside
// it does, and not the window's own sunken edge: also a list box whose scroll bar lays it out
// anew while the skin's colours are being applied.

#include <gtest/gtest.h>

#include <string>

#include "framework/StdCtrls.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acAdapterPaint.h"
#include "skin/frames/acEditAdapters.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/framework/FormFixture.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

class ListBoxEditFrame : public FormFixture {
protected:
    void SetUp() override {
        test::LoadInternalSkin(manager);
        manager.ThirdParty.WriteKindList(0, "TMemo\r\nTListBox");
        manager.FillThirdLists(false);
    }
    TsSkinManager manager;
};

TEST_F(ListBoxEditFrame, ShowsTheEditSectionsFrameAndFace) {
    for (int lines : {3, 30}) {
        SCOPED_TRACE(std::to_string(lines) + " lines");
        TForm* form = MakeForm(420, 160);
        auto* memo = Child<TMemo>(form, 10, 10, 180, 120);
        auto* list = Child<TListBox>(form, 210, 10, 180, 120);
        for (int i = 0; i < lines; ++i) list->Items().Add("List line " + std::to_string(i));
        Show(form);
        new TsSkinProvider(form);
        display.AdvanceTime(2000);
        display.PumpMessages();
        auto* adapter = dynamic_cast<TacEditWnd*>(GetAdapterOfWnd(list->Handle()));
        ASSERT_NE(adapter, nullptr);
        ASSERT_EQ(adapter->SkinData().SkinSection(), "EDIT");

        WindowPixels pixels(form);
        // The frame is the memo's, pixel for pixel, along the left and top edges the bar leaves alone.
        const int frame = adapter->FrameWidth();
        ASSERT_GT(frame, 0);
        int differing = 0;
        for (int d = 0; d < frame; ++d)
            for (int along = 4; along < 100; ++along) {
                differing += pixels.AtWindow(list, d, along) != pixels.AtWindow(memo, d, along);
                differing += pixels.AtWindow(list, along, d) != pixels.AtWindow(memo, along, d);
            }
        EXPECT_EQ(differing, 0);
        const COLORREF face = static_cast<COLORREF>(ColorToRGB(SectionColor(adapter->SkinData(), false)));
        EXPECT_EQ(pixels.AtWindow(list, 90, 112), face);
        EXPECT_EQ(list->Color(), SectionColor(adapter->SkinData(), false));
        delete form;
    }
}

}  // namespace
}  // namespace parch
