// Controls on a skinned form in the internal skin copy their caches when the form is repainted
// unchanged, and still show every change: a mark put into a cache shows only when that cache
// is copied as it stands, and after a change the repainted window must equal the window with
// every cache rebuilt from scratch.

#include <gtest/gtest.h>

#include <functional>

#include "skin/controls/sCheckBox.h"
#include "skin/controls/sGroupBox.h"
#include "skin/controls/sLabel.h"
#include "skin/controls/sPanel.h"
#include "skin/controls/sStatusBar.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"

namespace parch {
namespace {

class KeptCaches : public test::SkinnedFaceForm {
protected:
    void SetUp() override {
        ShowSkinnedForm(420, 260);
        new TsSkinProvider(form);
        bar = Child<TsStatusBar>(form, 0, 0, 420, 24);
        bar->SetAlign(alBottom);
        for (int width : {150, 120, 50}) bar->Panels().Add()->SetWidth(width);
        box = Child<TsGroupBox>(form, 10, 10, 200, 100);
        box->SetText("Output Folder");
        check = Child<TsCheckBox>(box, 10, 40, 120, 20);
        check->SetText("Stop on error");
        effect = Child<TsLabelFX>(form, 230, 20, 150, 30);
        effect->SetAutoSize(false);
        effect->Shadow().SetMode(smCustom);
        effect->SetText("Parchwise");
        display.PumpMessages();
        Rest();
    }
    std::unique_ptr<TBitmap> RepaintWhole() { return test::RepaintedImage(display, *form, *form); }
    void DirtyEveryCache() {
        bar->SkinData().BackgroundDirty = true;
        box->SkinData().BackgroundDirty = true;
        check->SkinData().BackgroundDirty = true;
        effect->Perform(SkinCommandMessage, SkinCommandWParam(scRefreshFromSkin), reinterpret_cast<LPARAM>(&manager));
    }

    TsStatusBar* bar = nullptr;
    TsGroupBox* box = nullptr;
    TsCheckBox* check = nullptr;
    TsLabelFX* effect = nullptr;
};

// The status bar along the form's bottom edge counts as partly outside its form and is made anew
// at every paint; a check box and a group box paint their faces anew at every paint wherever
// they stand.
TEST_F(KeptCaches, AnUnchangedFormCopiesTheCachesOfTheControlsOnIt) {
    RepaintWhole();
    RepaintWhole();
    struct Mark {
        const char* what;
        TControl* control;
        TsCommonData& data;
        POINT at;
        bool kept;
    };
    const Mark marks[] = {
        {"status bar", bar, bar->SkinData(), POINT{300, 12}, false},
        {"group box", box, box->SkinData(), POINT{150, 60}, false},
        {"check box", check, check->SkinData(), POINT{60, 10}, false},
    };
    for (const Mark& mark : marks) test::PixelAt(*mark.data.CacheBitmap, mark.at.x, mark.at.y) = 0xFF00FF00u;
    auto shown = RepaintWhole();
    for (const Mark& mark : marks) {
        const POINT origin = mark.control->ClientToScreen(POINT{0, 0});
        const POINT formOrigin = form->ClientToScreen(POINT{0, 0});
        const POINT at{origin.x - formOrigin.x + mark.at.x, origin.y - formOrigin.y + mark.at.y};
        EXPECT_EQ((test::PixelAt(*shown, at.x, at.y) & 0xFFFFFF) == 0x00FF00u, mark.kept) << mark.what;
    }
}

TEST_F(KeptCaches, EveryChangeStillReachesTheScreen) {
    test::ExpectKeptCachesFollow(
        {
            {"panel text", [&] { bar->Panels().Items(1)->SetText("Processing:"); }},
            {"caption", [&] { box->SetText("Image"); }},
            {"form size", [&] { form->SetClientSize(480, 300); }},
            {"box moved", [&] { box->SetBounds(40, 30, 200, 100); }},
            {"check box checked", [&] { check->SetChecked(true); }},
            {"check box caption", [&] { check->SetText("Stop"); }},
            {"check box font", [&] { check->Font().SetStyle(fsBold); }},
            {"check box margin", [&] { check->SetMargin(8); }},
            {"check box focused", [&] { check->SetFocus(); }},
            {"check box disabled", [&] { check->SetEnabled(false); }},
            {"effect text", [&] { effect->SetText("Parchdesk"); }},
            {"effect font", [&] { effect->Font().SetHeight(-18); }},
            {"effect blur", [&] { effect->Shadow().SetBlurCount(2); }},
            {"effect distance", [&] { effect->Shadow().SetDistance(3); }},
            {"effect shadow colour", [&] { effect->Shadow().SetColor(clRed); }},
        },
        [&] { return RepaintWhole(); }, [&] { display.PumpMessages(); }, [&] { DirtyEveryCache(); });
}

// A panel with a lowered border on a flat panel, as the preview's: its frame is drawn again
// only when something it is drawn from changes. After each change the window must equal the
// window with a new panel in its place, given the same change, which has nothing kept.
TEST_F(KeptCaches, ABorderedPanelsFrameFollowsWhatItIsDrawnFrom) {
    auto* flat = Child<TsPanel>(form, 220, 110, 190, 120);
    flat->SetBevelOuter(bvNone);
    // Changed (when asked) before it is shown, so that it is first painted as changed.
    auto framedPanel = [&](const std::function<void(TsPanel&)>& change) {
        auto* panel = new TsPanel(form);
        panel->SetBounds(10, 10, 150, 90);
        panel->SetBevelOuter(bvLowered);
        if (change) change(*panel);
        panel->SetParent(flat);
        return panel;
    };
    struct Case {
        const char* what;
        std::function<void(TsPanel& framed)> change;
    };
    const Case cases[] = {
        {"size", [](TsPanel& framed) { framed.SetBounds(10, 10, 120, 70); }},
        {"own colour",
         [](TsPanel& framed) {
             framed.SkinData().SetCustomColor(true);
             framed.SetColor(clYellow);
         }},
        {"colour behind",
         [&](TsPanel&) {
             flat->SkinData().SetCustomColor(true);
             flat->SetColor(clNavy);
         }},
        {"bevel", [](TsPanel& framed) { framed.SetBevelOuter(bvRaised); }},
        {"section", [](TsPanel& framed) { framed.SkinData().SetSkinSection("GROUPBOX"); }},
    };
    for (const Case& c : cases) {
        TsPanel* framed = framedPanel(nullptr);
        display.PumpMessages();
        ASSERT_GT(framed->SkinData().MaxBorderWidth(), 0);
        RepaintWhole();
        auto before = RepaintWhole();
        c.change(*framed);
        display.PumpMessages();
        auto kept = RepaintWhole();
        delete framed;
        TsPanel* fresh = framedPanel(c.change);
        display.PumpMessages();
        auto drawn = RepaintWhole();
        EXPECT_EQ(test::DifferingPixels(*kept, *drawn), 0) << c.what;
        EXPECT_NE(test::DifferingPixels(*before, *drawn), 0) << c.what;
        delete fresh;
        flat->SkinData().SetCustomColor(false);
    }
}

}  // namespace
}  // namespace parch
