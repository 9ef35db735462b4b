// The skin manager's refresh (skin command 3) on a skinned form: afterwards every control is
// painted again. Without freezing the forms each control repaints at once while the form's face
// is still out of date, and is told to wait; it must paint when the form resumes it. With the
// forms frozen, the redraw as they are let go paints the whole window by itself. Every window is
// first scribbled over in a colour no face uses: what a repaint leaves out keeps it.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "skin/controls/sBitBtn.h"
#include "skin/controls/sCheckBox.h"
#include "skin/controls/sGroupBox.h"
#include "skin/controls/sPageControl.h"
#include "skin/controls/sPanel.h"
#include "skin/controls/sStatusBar.h"
#include "skin/frames/sFormSkinning.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/platform/win/WindowScribble.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"

namespace parch {
namespace {

constexpr COLORREF kScribble = 0xFF00FF;

class SkinRefresh : public test::SkinnedFaceForm {
protected:
    void SetUp() override {
        ShowSkinnedForm(420, 260);
        provider = new TsSkinProvider(form);
        pages = Child<TsPageControl>(form, 0, 0, 420, 90);
        for (const char* caption : {"Menu", "Operations"}) {
            auto* page = new TsTabSheet(form);
            page->SetText(caption);
            page->SetPageControl(pages);
        }
        pages->SetActivePage(pages->Pages(1));
        auto* button = Child<TsBitBtn>(pages->Pages(1), 8, 6, 90, 40);
        button->SetText("Add PDF");
        auto* panel = Child<TsPanel>(form, 10, 100, 180, 60);
        panel->SetText("Preview");
        panel->SetTabStop(true);
        auto* box = Child<TsGroupBox>(form, 200, 100, 200, 100);
        box->SetText("Output Folder");
        auto* check = Child<TsCheckBox>(box, 10, 40, 120, 20);
        check->SetText("Separate Pages");
        auto* bar = Child<TsStatusBar>(form, 0, 0, 420, 24);
        bar->SetAlign(alBottom);
        waiting = {pages, button, panel, check};
        display.PumpMessages();
        Rest();
    }
    // The creation hook goes while form skinning, which installed it, is still there.
    void TearDown() override { manager.SetActive(false); }
    // Pixels of the window that still show the scribble.
    int Unpainted() {
        const std::vector<COLORREF> colors = test::WindowColors(form->Handle());
        return static_cast<int>(std::count(colors.begin(), colors.end(), kScribble));
    }

    const TsFormSkinning formSkinning;
    TsSkinProvider* provider = nullptr;
    TsPageControl* pages = nullptr;
    std::vector<TWinControl*> waiting;  // each can take the focus
};

// Right after command 3 the form's face is out of date, and a control that repaints then is told
// to wait (a focused control asks even where its face is a plain colour); the form's next paint
// resumes it.
TEST_F(SkinRefresh, AControlToldToWaitPaintsWhenTheFormResumesIt) {
    for (TWinControl* control : waiting) {
        control->SetFocus();
        display.PumpMessages();
        provider->SkinData().BackgroundDirty = true;
        RedrawWindow(control->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        test::ScribbleOverWindows(form->Handle(), kScribble);
        RedrawWindow(form->Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        display.PumpMessages();
        EXPECT_EQ(Unpainted(), 0) << control->ClassName();
    }
}

TEST_F(SkinRefresh, WithTheFormsFrozenTheRefreshAloneRepaintsTheWholeWindow) {
    test::ScribbleOverWindows(form->Handle(), kScribble);
    manager.RepaintForms(true);
    EXPECT_EQ(Unpainted(), 0);
    auto refreshed = test::WindowColors(form->Handle());
    RedrawWindow(form->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(test::WindowColors(form->Handle()), refreshed) << "a warm repaint draws the same";
}

}  // namespace
}  // namespace parch
