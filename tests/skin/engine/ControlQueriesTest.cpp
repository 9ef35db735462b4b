// Sending skin commands and asking controls and windows simple questions.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/win/Messages.h"
#include "platform/win/WinMessages.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sSkinnedForms.h"
#include "tests/skin/engine/CommonDataFixtures.h"

namespace parch {
namespace {

using test::TsGraphic;
using test::TsPanel;

// Each test gets a headless display, an application, a skin manager holding the single section
// NAVY in colour 0x00800000, and a shown 300 x 200 form. Members are built in declaration order,
// so the form is destroyed before the manager and the display.
class ControlQueries : public ::testing::Test {
protected:
    void SetUp() override {
        test::LoadSections(manager, {test::MakeSection("NAVY", 0x00800000, 0)});
        form.SetBounds(0, 0, 300, 200);
        form.Show();
    }

    HeadlessDisplay display;
    TApplication app;
    TsSkinManager manager;
    TForm form{&app};
};

// Four panels join the form as 0, 1, 2, 3, and each call moves its first argument to sit right
// after the second. Moving 3 after 0 gives 0, 3, 1, 2, and then moving 0 after 2 gives 3, 1, 2, 0,
// with the others keeping their relative order.
TEST_F(ControlQueries, PlacingAfterASiblingKeepsTheOthersInOrder) {
    std::vector<TControl*> panels;
    for (int i = 0; i < 4; ++i) {
        auto* panel = new TsPanel(&form, 51);
        panel->SetParent(&form);
        panels.push_back(panel);
    }
    auto order = [&] {
        std::vector<TControl*> now;
        for (int i = 0; i < form.ControlCount(); ++i) now.push_back(form.Controls(i));
        return now;
    };
    PlaceAfterSibling(*panels[3], panels[0]);
    EXPECT_EQ(order(), (std::vector<TControl*>{panels[0], panels[3], panels[1], panels[2]}));
    PlaceAfterSibling(*panels[0], panels[2]);
    EXPECT_EQ(order(), (std::vector<TControl*>{panels[3], panels[1], panels[2], panels[0]}));
    // From before a sibling that is not the last, right after it, not after its neighbour.
    PlaceAfterSibling(*panels[3], panels[1]);
    EXPECT_EQ(order(), (std::vector<TControl*>{panels[1], panels[3], panels[2], panels[0]}));
    // This panel is owned by the form but never parented to it, so it is not among the form's
    // controls and placing after it changes nothing.
    TsPanel stranger(&form, 51);
    PlaceAfterSibling(*panels[1], &stranger);
    EXPECT_EQ(order(), (std::vector<TControl*>{panels[1], panels[3], panels[2], panels[0]}));
}

// A panel with no parent answers 0, and asking it does not create its window.
TEST_F(ControlQueries, CommandsReachControlsThatCanAnswer) {
    TsPanel unparented(&form, 0);
    EXPECT_EQ(SendSkinCommand(&unparented, scIsSkinned, 0), 0);
    EXPECT_FALSE(unparented.HandleAllocated());

    // A windowless skinned control answers the query with 1.
    TsGraphic graphic(&form, 0);
    EXPECT_EQ(SendSkinQuery(&graphic, scIsSkinned), 1);
    // A windowless control being destroyed is not asked, as a windowed one is not.
    TsGraphic going(&form, 0);
    going.Destroying();
    EXPECT_EQ(SendSkinQuery(&going, scIsSkinned), 0);
    EXPECT_TRUE(going.Commands.empty());
    auto* panel = new TsPanel(&form, 0);
    panel->SetParent(&form);
    // Asked by handle, the parented skinned panel answers, while the plain TForm does not.
    EXPECT_TRUE(WndAnswersSkinCommand(panel->Handle(), scIsSkinned));
    EXPECT_FALSE(WndAnswersSkinCommand(form.Handle(), scIsSkinned));
}

TEST_F(ControlQueries, BackgroundColours) {
    // Without a control or a window, both lookups give 0xFF00FF. A skinned panel takes its
    // section's colour, NAVY's 0x00800000, and an unskinned edit takes its own colour, clWindow
    // resolved to RGB.
    EXPECT_EQ(GetControlBgColor(nullptr), static_cast<TColor>(0xFF00FF));
    EXPECT_EQ(GetWndBgColor(nullptr), static_cast<TColor>(0xFF00FF));
    auto* panel = new TsPanel(&form, 0);
    panel->SetParent(&form);
    panel->SkinData.SetSkinSection("NAVY");
    EXPECT_EQ(GetControlBgColor(panel), static_cast<TColor>(0x00800000));
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetColor(clWindow);
    EXPECT_EQ(GetControlBgColor(edit), static_cast<TColor>(ColorToRGB(clWindow)));
}

// The children sit in the order first, going, after. The broadcast marks first, meets going being
// destroyed and stops there, so after is never reached.
TEST_F(ControlQueries, BroadcastsStopAtAChildBeingDestroyed) {
    TMessage message{SkinCommandMessage, SkinCommandWParam(scBackgroundChanged), 0, 0};
    auto* first = new TsGraphic(&form, 0);
    first->SetParent(&form);
    auto* going = new TsGraphic(&form, 0);
    going->SetParent(&form);
    auto* after = new TsGraphic(&form, 0);
    after->SetParent(&form);
    // The flags are cleared first so that a true afterwards can only come from the broadcast.
    first->SkinData.BackgroundDirty = going->SkinData.BackgroundDirty = after->SkinData.BackgroundDirty = false;
    going->Destroying();
    BroadcastToControls(form, message);
    EXPECT_TRUE(first->SkinData.BackgroundDirty);
    EXPECT_FALSE(going->SkinData.BackgroundDirty);
    EXPECT_FALSE(after->SkinData.BackgroundDirty);
}

// Refreshing a control's children tells each windowed child to paint again, shown or not, and
// passes over windowless children, children on their way out and, while painting is suspended
// for an animation, every child.
TEST_F(ControlQueries, RefreshingChildrenReachesTheWindowedOnesThatStay) {
    // Each child gets its window through HandleNeeded, so even the hidden panel has a window to be
    // told.
    auto* container = new TsPanel(&form, 51);
    container->SetParent(&form);
    container->SetBounds(0, 0, 200, 150);
    auto addPanel = [&](bool visible) {
        auto* panel = new TsPanel(&form, 51);
        panel->SetParent(container);
        panel->SetBounds(10, 10, 40, 30);
        panel->SetVisible(visible);
        panel->HandleNeeded();
        return panel;
    };
    TsPanel* shown = addPanel(true);
    TsPanel* hidden = addPanel(false);
    TsPanel* going = addPanel(true);
    auto* graphic = new TsGraphic(&form, 0);
    graphic->SetParent(container);
    going->Destroying();
    // A refresh shows up on a test panel as a recorded scResumePainting command.
    auto refreshes = [](const test::SkinnedControl<TPanel>& panel) {
        return std::count(panel.Commands.begin(), panel.Commands.end(), scResumePainting);
    };
    {
        TsSkinPaintingSuspension animating;
        RefreshChildControls(*container);
    }
    // The count is still zero after the suspension's scope has closed, so lifting the suspension
    // does not replay the skipped refresh.
    EXPECT_EQ(refreshes(*shown), 0);
    RefreshChildControls(*container);
    EXPECT_EQ(refreshes(*shown), 1);
    EXPECT_EQ(refreshes(*hidden), 1);
    EXPECT_EQ(refreshes(*going), 0);
    EXPECT_EQ(std::count(graphic->Commands.begin(), graphic->Commands.end(), scResumePainting), 0);
}

TEST_F(ControlQueries, UnskinnedWindowsPassBroadcastsDownUnlessFiltered) {
    auto* container = new TPanel(&form);
    container->SetParent(&form);
    container->HandleNeeded();
    auto* inner = new TsPanel(&form, 0);
    inner->SetParent(container);
    inner->HandleNeeded();
    inner->SkinData.BackgroundDirty = false;
    TMessage message{SkinCommandMessage, SkinCommandWParam(scBackgroundChanged), 0, 0};

    // BroadcastFilter is global. Returning true for the container keeps the broadcast out of it,
    // and so away from inner. It is reset to nullptr afterwards so that it does not stay in force
    // for later broadcasts.
    BroadcastFilter = [container](TWinControl& child) { return &child == container; };
    BroadcastToControls(form, message);
    EXPECT_FALSE(inner->SkinData.BackgroundDirty);
    BroadcastFilter = nullptr;
    BroadcastToControls(form, message);
    EXPECT_TRUE(inner->SkinData.BackgroundDirty);
}

// The form's children in order are graphic, container and last, with inner inside container. The
// log reads graphic, inner, last: the unskinned container's own procedure never gets the command,
// while inner, reached through it, gets it in the container's place.
TEST_F(ControlQueries, BroadcastsGoInChildOrderThroughUnskinnedContainers) {
    std::vector<std::string> order;
    auto record = [&order](TControl* control, const std::string& name) {
        // The earlier procedure is captured by value and called after logging, so the control
        // still handles every message. Calling control->WindowProc there would reach this wrapper
        // again.
        TWndMethod inherited = control->WindowProc;
        control->WindowProc = [&order, inherited, name](TMessage& message) {
            if (message.Msg == SkinCommandMessage && SkinCommandOf(message.WParam) == scBackgroundChanged)
                order.push_back(name);
            inherited(message);
        };
    };
    auto* graphic = new TsGraphic(&form, 0);
    graphic->SetParent(&form);
    auto* container = new TPanel(&form);
    container->SetParent(&form);
    auto* inner = new TsPanel(&form, 0);
    inner->SetParent(container);
    auto* last = new TsPanel(&form, 0);
    last->SetParent(&form);
    for (TWinControl* windowed :
         {static_cast<TWinControl*>(container), static_cast<TWinControl*>(inner), static_cast<TWinControl*>(last)})
        windowed->HandleNeeded();
    record(graphic, "graphic");
    record(container, "container");
    record(inner, "inner");
    record(last, "last");

    TMessage message{SkinCommandMessage, SkinCommandWParam(scBackgroundChanged), 0, 0};
    BroadcastToControls(form, message);
    EXPECT_EQ(order, (std::vector<std::string>{"graphic", "inner", "last"}));
}

// Commands are cleared after the handles exist, so only what the broadcast delivers is compared.
// Nested, a child of outer, gets nothing, so the broadcast does not descend.
TEST_F(ControlQueries, ChildWindowBroadcastsReachDirectChildrenOnly) {
    auto* outer = new TsPanel(&form, 0);
    outer->SetParent(&form);
    auto* nested = new TsPanel(&form, 0);
    nested->SetParent(outer);
    outer->HandleNeeded();
    nested->HandleNeeded();
    outer->Commands.clear();
    nested->Commands.clear();
    TMessage message{SkinCommandMessage, SkinCommandWParam(scAnimationFrameReady), 0, 0};
    BroadcastToChildWindows(form.Handle(), message);
    EXPECT_EQ(outer->Commands, std::vector<int>{scAnimationFrameReady});
    EXPECT_TRUE(nested->Commands.empty());
}

// A component skinning a form that counts the notifications it hears.
class CountingProvider : public TComponent, public IFormSkinProvider {
public:
    // The form owns it through TComponent, so it sits in the form's component list. The heard
    // field counts SkinChangedNotify calls.
    explicit CountingProvider(TForm* form) : TComponent(form), form_(form) {}
    TCustomForm* ProvidedForm() const override { return form_; }
    void SkinChangedNotify() override { ++heard; }
    int heard = 0;

private:
    TForm* form_;
};

// The form owns a plain component, then dying, first and second, in that order. Only the earliest
// provider not being destroyed is notified: dying at first, then first once dying is marked, and
// second never. A form with no provider is notified without an exception.
TEST_F(ControlQueries, SkinChangesReachTheFirstLiveProviderOnly) {
    new TComponent(&form);  // not a provider
    auto* dying = new CountingProvider(&form);
    auto* first = new CountingProvider(&form);
    auto* second = new CountingProvider(&form);
    NotifyFormProvider(form);
    EXPECT_EQ(dying->heard, 1);
    EXPECT_EQ(first->heard, 0);
    dying->Destroying();
    NotifyFormProvider(form);
    EXPECT_EQ(dying->heard, 1);
    EXPECT_EQ(first->heard, 1);
    EXPECT_EQ(second->heard, 0);
    TForm bare{&app};
    EXPECT_NO_THROW(NotifyFormProvider(bare));
}

TEST_F(ControlQueries, AlignedSizesAndWindowQuestions) {
    auto addAligned = [this](TControl* control, TAlign align, int size) {
        control->SetParent(&form);
        control->SetBounds(0, 0, size, size);
        control->SetAlign(align);
    };
    addAligned(new TPanel(&form), alTop, 20);
    addAligned(new TPanel(&form), alTop, 15);
    addAligned(new TsGraphic(&form, 0), alTop, 7);
    addAligned(new TPanel(&form), alLeft, 30);
    addAligned(new TPanel(&form), alClient, 10);
    // The top-aligned panels give 20 + 15 = 35, and passing true adds the windowless graphic's 7
    // for 42. The left panel alone gives 30, and client alignment sums to 0 even with the flag
    // set.
    EXPECT_EQ(SumAlignedSizes(form, alTop, false), 35);
    EXPECT_EQ(SumAlignedSizes(form, alTop, true), 42);
    EXPECT_EQ(SumAlignedSizes(form, alLeft, false), 30);
    EXPECT_EQ(SumAlignedSizes(form, alClient, true), 0);

    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    // The panel's top parent and owner form are both the form, and it has no owner frame.
    // ControlCanPaint is false for null and for an unparented panel, and true for a panel on the
    // shown form.
    EXPECT_EQ(GetTopParentWindow(panel->Handle()), form.Handle());
    EXPECT_EQ(FindOwnerForm(panel), &form);
    EXPECT_EQ(FindOwnerFrame(panel), nullptr);
    EXPECT_FALSE(ControlCanPaint(nullptr));
    EXPECT_TRUE(ControlCanPaint(panel));
    TPanel loose(&form);
    EXPECT_FALSE(ControlCanPaint(&loose));
    EXPECT_EQ(BoundSetWindowTheme(), nullptr);
}

}  // namespace
}  // namespace parch
