// The skinned control skeleton as the panel carries it: skin commands, section switches on the
// bevel, painting through the cache and the unskinned fallback.

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/WinMessages.h"
#include "skin/controls/sPanel.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"

namespace parch {
namespace {

using test::FilledBitmap;
using test::PixelAt;

// The skin keeps colours as BGR, so this value reads back from a pixel as RGB 0x996633: red 0x99,
// green 0x66, blue 0x33.
constexpr std::uint32_t kPanelColor = 0x00336699;  // BGR as the skin stores it

// Each test gets a fresh display, application, manager with five sections, and a shown 300 by 200
// form that the panels go on.
class SkinnedPanel : public ::testing::Test {
protected:
    void SetUp() override {
        // "GLASS" shows the form through it: such a panel paints through its cache; the
        // opaque ones are filled flat.
        test::LoadSections(manager,
                           {test::MakeSection("PANEL", kPanelColor, 0), test::MakeSection("PANEL_LOW", 0x00202020, 0),
                            test::MakeSection("CHECKBOX", 0x00404040, 0), test::MakeSection("BAR", 0x00606060, 0),
                            test::MakeSection("GLASS", 0x00FF0000, 50)});
        // Also BGR: the form is red, and the half-transparent GLASS section blends its blue over
        // this.
        form.SetColor(static_cast<TColor>(0x000000FF));
        form.SetBounds(0, 0, 300, 200);
        form.Show();
    }

    // The form is the owner whatever the parent is; HandleNeeded creates the window, so
    // SendMessage to Handle() reaches the panel at once.
    TsPanel* NewPanel(TWinControl* parent, RECT bounds) {
        auto* panel = new TsPanel(&form);
        panel->SetParent(parent);
        panel->SetBoundsRect(bounds);
        panel->HandleNeeded();
        return panel;
    }

    // Members are built in declaration order, so app must come before form, which is built with
    // &app.
    HeadlessDisplay display;
    TApplication app;
    TsSkinManager manager;
    TForm form{&app};
};

TEST_F(SkinnedPanel, TakesThePanelSectionWhenConstructed) {
    TsPanel* panel = NewPanel(&form, RECT{0, 0, 50, 30});
    EXPECT_EQ(panel->SkinData().SkinSection(), "PANEL");
    EXPECT_EQ(panel->SkinData().ControlKind, 51);
    EXPECT_TRUE(panel->SkinData().IsSkinned());
    EXPECT_EQ(GetPropertyText(*panel, "SkinData.SkinSection"), "PANEL");
}

// Raised belongs with PANEL, lowered with PANEL_LOW and none with CHECKBOX. A section is replaced
// by the new bevel's section only when it is the old bevel's own; BAR, or a move to bvSpace, keeps
// the section.
TEST_F(SkinnedPanel, BevelChangeSwitchesOnlyTheSectionThatBelongsToTheOldBevel) {
    struct Case {
        std::string section;
        TBevelCut from;
        TBevelCut to;
        std::string expected;
    };
    const Case cases[] = {
        {"PANEL", bvRaised, bvNone, "CHECKBOX"},
        {"PANEL", bvRaised, bvLowered, "PANEL_LOW"},
        {"PANEL_LOW", bvLowered, bvRaised, "PANEL"},
        {"CHECKBOX", bvNone, bvLowered, "PANEL_LOW"},
        {"BAR", bvRaised, bvNone, "BAR"},
        {"PANEL", bvRaised, bvSpace, "PANEL"},
        {"PANEL_LOW", bvRaised, bvNone, "PANEL_LOW"},  // section not the raised one: kept
    };
    for (const Case& c : cases) {
        TsPanel* panel = NewPanel(&form, RECT{0, 0, 50, 30});
        panel->SetBevelOuter(c.from);
        // Recorded by hand so the following change treats c.from as the old bevel, whatever the
        // first SetBevelOuter stored.
        panel->LastBevelOuter = c.from;
        // Set after the first bevel change so that change cannot overwrite the section under test.
        panel->SkinData().SetSkinSection(c.section);
        panel->SetBevelOuter(c.to);
        EXPECT_EQ(panel->SkinData().SkinSection(), c.expected) << c.section << " -> " << static_cast<int>(c.to);
        EXPECT_EQ(panel->LastBevelOuter, c.to);
        // Deleted so each case starts from a newly built panel.
        delete panel;
    }
}

TEST_F(SkinnedPanel, LifecycleCommandsActOnlyForTheOwnManagerButAlwaysReachTheChildren) {
    TsPanel* panel = NewPanel(&form, RECT{0, 0, 100, 60});
    // This fixture panel records every skin command it is sent, in order.
    auto* child = new test::TsPanel(&form, 0);
    child->SetParent(panel);
    child->SetBounds(5, 5, 20, 20);
    // A second manager stands for a sender the panel does not belong to.
    TsSkinManager other;
    for (int command : {scSkinLoaded, scSkinRemoved, scRefreshFromSkin}) {
        for (TsSkinManager* sender : {&manager, &other}) {
            // Flags are reset before each send, so a foreign sender's command can be seen to have
            // left them alone.
            child->Commands.clear();
            panel->SkinData().BackgroundDirty = false;
            panel->SkinData().SectionIndex = 0;
            SendMessage(panel->Handle(), SkinCommandMessage, SkinCommandWParam(command),
                        reinterpret_cast<LPARAM>(sender));
            // Redrawing the panel may also tell the child to refresh (command 6).
            EXPECT_NE(std::find(child->Commands.begin(), child->Commands.end(), command), child->Commands.end())
                << command;
            // For the foreign manager the child gets exactly the one command, and the panel's
            // dirty flag and section index stay as they were reset; for the own manager only the
            // presence of the command is checked.
            if (sender == &other) {
                EXPECT_EQ(child->Commands, std::vector<int>{command}) << command;
                EXPECT_FALSE(panel->SkinData().BackgroundDirty) << command;
                EXPECT_EQ(panel->SkinData().SectionIndex, 0) << command;
            }
        }
    }
    // Removing the own manager's skin leaves the panel unskinned.
    SendMessage(panel->Handle(), SkinCommandMessage, SkinCommandWParam(scSkinRemoved),
                reinterpret_cast<LPARAM>(&manager));
    EXPECT_FALSE(panel->SkinData().IsSkinned());
}

TEST_F(SkinnedPanel, AnswersSkinnedAndApplicationQuestionsEvenUnskinned) {
    TsPanel* panel = NewPanel(&form, RECT{0, 0, 50, 30});
    panel->SkinData().SetSkinSection("MISSING");
    ASSERT_FALSE(panel->SkinData().IsSkinned());
    // Both questions are answered even though the section is missing, with 1 and the global
    // Application pointer.
    EXPECT_EQ(SendMessage(panel->Handle(), SkinCommandMessage, SkinCommandWParam(scIsSkinned), 0), 1);
    EXPECT_EQ(SendMessage(panel->Handle(), SkinCommandMessage, SkinCommandWParam(scGetApplication), 0),
              reinterpret_cast<LRESULT>(Application));
}

TEST_F(SkinnedPanel, UnskinnedPanelWithOnPaintKeepsItsBackgroundAndPrintsItsCanvas) {
    TsPanel* panel = NewPanel(&form, RECT{0, 0, 40, 20});
    panel->SkinData().SetSkinSection("MISSING");
    // A distinct fill shows any drawing; the 0xFFFFFF mask drops the alpha byte.
    auto target = FilledBitmap(40, 20, 0xFF010203u);
    HDC dc = target->Canvas().Handle();

    // Without OnPaint, WM_PRINT draws nothing.
    SendMessage(panel->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    EXPECT_EQ(PixelAt(*target, 10, 10) & 0xFFFFFF, 0x010203u);

    int paints = 0;
    panel->OnPaint = [&](TObject*, TCanvas& canvas) {
        ++paints;
        canvas.Brush().SetColor(static_cast<TColor>(0x0000FF00));
        canvas.FillRect(RECT{0, 0, 40, 20});
    };
    // With OnPaint assigned, erasing must leave the target as it was.
    SendMessage(panel->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    EXPECT_EQ(PixelAt(*target, 10, 10) & 0xFFFFFF, 0x010203u) << "erased although OnPaint is assigned";
    SendMessage(panel->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    // The single WM_PRINT runs the handler once, and its green fill reaches the caller's DC.
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(PixelAt(*target, 10, 10) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(SkinnedPanel, CacheIsRebuiltOnlyAfterTheBackgroundChanged) {
    TsPanel* panel = NewPanel(&form, RECT{10, 10, 80, 50});
    panel->SkinData().SetSkinSection("GLASS");
    int rebuilds = 0;
    panel->OnPaint = [&](TObject*, TCanvas&) { ++rebuilds; };
    // Forces the first PaintAll to rebuild the cache through OnPaint.
    panel->SkinData().BackgroundDirty = true;
    ASSERT_TRUE(panel->SkinData().NeedsSkinPainting());
    auto target = NewPf32Bitmap(70, 40);
    HDC dc = target->Canvas().Handle();
    panel->PaintAll(dc, false);
    // Nothing changed, so the second paint reuses the cache and the count stays 1.
    panel->PaintAll(dc, false);
    EXPECT_EQ(rebuilds, 1);
    // Shrinking to 60 by 40 changes the background, so the next paint rebuilds.
    panel->SetBounds(10, 10, 60, 40);
    panel->PaintAll(dc, false);
    EXPECT_EQ(rebuilds, 2);
    // With PaintUrgent set, even a dirty background does not rebuild.
    panel->SkinData().PaintUrgent = true;  // command 9: keep the cache
    panel->SkinData().BackgroundDirty = true;
    panel->PaintAll(dc, false);
    EXPECT_EQ(rebuilds, 2);
}

TEST_F(SkinnedPanel, PrintGivesThePaintedImageInBothPaintingModes) {
    struct Case {
        std::string section;
        bool cached;
    };
    // PANEL is filled flat and GLASS paints through its cache; both must print exactly what was
    // shown.
    for (const Case& c : {Case{"PANEL", false}, Case{"GLASS", true}}) {
        TsPanel* panel = NewPanel(&form, RECT{10, 10, 90, 50});
        panel->SkinData().SetSkinSection(c.section);
        panel->SetText("Panel");
        ASSERT_EQ(panel->SkinData().NeedsSkinPainting(), c.cached) << c.section;
        // Lets the panel paint on screen before the screen image is taken.
        display.PumpMessages();
        auto painted = test::ScreenImage(form, *panel);
        // 80 by 40 matches the panel's bounds, 10..90 by 10..50.
        auto printed = FilledBitmap(80, 40, 0);
        SendMessage(panel->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(printed->Canvas().Handle()), PRF_CLIENT);
        EXPECT_EQ(test::DifferingPixels(*painted, *printed), 0) << c.section;
        std::uint32_t corner = PixelAt(*painted, 1, 1) & 0xFFFFFF;
        if (c.cached) {
            // Half the section's blue over the form's red.
            EXPECT_NEAR(test::ChannelOf(corner, 0), 128, 2);
            EXPECT_NEAR(test::ChannelOf(corner, 2), 128, 2);
        } else {
            EXPECT_EQ(corner, 0x996633u);  // the section colour, RGB in the pixel
        }
        delete panel;
    }
}

TEST_F(SkinnedPanel, BackgroundRequestThroughAWindowBorderAddsTheEdges) {
    struct Case {
        TBorderStyle border;
        TBevelCut inner;
        int borderWidth;
        int expectedOffset;
    };
    // With a single border the offset is the sum of the bevels' widths and the border width: 1 for
    // the outer bevel alone, and 1 + 1 + 3 = 5 with a raised inner bevel and width 3.
    const Case cases[] = {
        {bsNone, bvRaised, 3, 0},    // no window border: offsets untouched
        {bsSingle, bvNone, 0, 1},    // one outer bevel of width 1
        {bsSingle, bvRaised, 3, 5},  // two bevels and the border width
    };
    for (const Case& c : cases) {
        TsPanel* panel = NewPanel(&form, RECT{0, 0, 60, 40});
        panel->SkinData().SetSkinSection("GLASS");  // answers with its cache, not a colour
        panel->SetBorderStyle(c.border);
        panel->SetBevelInner(c.inner);
        panel->SetBorderWidth(c.borderWidth);
        // The cache is built and marked clean first, so the request is answered from it rather
        // than triggering a repaint.
        panel->SkinData().PrepareCacheBitmap();
        panel->SkinData().BackgroundDirty = false;
        TsBackgroundRequest request;
        SendMessage(panel->Handle(), SkinCommandMessage, SkinCommandWParam(scGetBackground),
                    reinterpret_cast<LPARAM>(&request));
        EXPECT_EQ(request.Kind, 2);
        EXPECT_EQ(request.X, c.expectedOffset);
        EXPECT_EQ(request.Y, c.expectedOffset);
        delete panel;
    }
}

// Panels on a form skinned with the internal skin, as the main window places them: bevel-less
// holders filled flat, a bar aligned to the holder's bottom.
class SkinnedPanelsOnAForm : public test::SkinnedFaceForm {
protected:
    // The provider is attached only after the skinned form is shown.
    void SetUp() override {
        ShowSkinnedForm(400, 260);
        new TsSkinProvider(form);
    }
    // The panel first spans the parent's client width, and alignment is applied last, after the
    // bevel and the section are set.
    TsPanel* BevelLessPanel(TWinControl* parent, TAlign align, int height) {
        auto* panel = Child<TsPanel>(parent, 0, 0, parent->ClientWidth(), height);
        panel->SetBevelOuter(bvNone);
        panel->SkinData().SetSkinSection("CHECKBOX");
        panel->SetAlign(align);
        return panel;
    }
};

// Growing the window moves the bar down: what the window system has to paint again must show
// the bar's face and caption, not the pixels that lay there before, without another repaint.
TEST_F(SkinnedPanelsOnAForm, ABarMovedByAGrowingWindowShowsItsFace) {
    // Height 0 is enough because alClient sizes the holder to the form.
    TsPanel* holder = BevelLessPanel(form, alClient, 0);
    TsPanel* bar = BevelLessPanel(holder, alBottom, 30);
    bar->SetText("3 / 12");
    display.PumpMessages();
    // Checks that the bar takes the flat-fill path and not the cached one.
    ASSERT_FALSE(bar->SkinData().NeedsSkinPainting()) << "the bar is filled flat, as in the main window";

    // The form grows by 120 by 90 pixels, so alBottom moves the bar down inside the holder.
    form->SetBounds(form->Left(), form->Top(), form->Width() + 120, form->Height() + 90);
    display.PumpMessages();
    auto shown = test::ScreenImage(*form, *bar);
    // The repainted image of the bar must match what is already on screen, pixel for pixel.
    auto repainted = test::RepaintedImage(display, *form, *bar);
    EXPECT_EQ(test::DifferingPixels(*shown, *repainted), 0);
}

}  // namespace
}  // namespace parch
