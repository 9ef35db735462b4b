/*
 * Checks how mouse-wheel motion reaches controls on a shown form. FormFixture supplies the form
 * and a display: Wheel feeds raw deltas in and PumpMessages delivers them. TWheelBox records every
 * delta its OnMouseWheel receives and marks it handled or not from its handles flag, so each test
 * reads what arrived from the turns vectors. SetUp nests inner inside outer beside a sibling,
 * other, and focuses inner, so turns go to inner unless a test moves focus.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CustomControls.h"
#include "tests/framework/FormFixture.h"

namespace parch {
namespace {

// A focusable box that records the wheel turns it is given and handles them when told to.
class TWheelBox : public TCustomControl {
public:
    explicit TWheelBox(TComponent* owner) : TCustomControl(owner) {
        // csAcceptsControls is added because outer serves as the parent of inner, and the tab stop
        // lets SetFocus aim turns at any box.
        SetControlStyle(ControlStyle() | csAcceptsControls);
        SetTabStop(true);
        OnMouseWheel = [this](TObject*, TShiftState, int delta, POINT, bool& handled) {
            // The delta is recorded before handled is set, so a box that passes a turn on still
            // lists it; the parent test relies on this to see the same turn in both inner and
            // outer.
            turns.push_back(delta);
            handled = handles;
        };
    }
    std::vector<int> turns;
    // When false, the event leaves handled false, and the turn is expected to go on to the parent.
    bool handles = true;
};

class WheelTest : public FormFixture {
protected:
    TForm* form = nullptr;
    TWheelBox* outer = nullptr;
    TWheelBox* inner = nullptr;
    TWheelBox* other = nullptr;

    void SetUp() override {
        form = MakeForm(300, 200);
        outer = Child<TWheelBox>(form, 10, 10, 200, 150);
        inner = Child<TWheelBox>(outer, 10, 10, 50, 50);
        other = Child<TWheelBox>(form, 220, 10, 50, 50);
        Show(form);
        // Focus is settled and pumped before any test turns, so the first wheel goes to inner.
        inner->SetFocus();
        display.PumpMessages();
    }
    // Queues every delta through the display, then pumps once, so all of them are delivered before
    // the caller checks turns.
    void Turn(const std::vector<int>& deltas) {
        for (int delta : deltas) display.Wheel(delta);
        display.PumpMessages();
    }
};

TEST_F(WheelTest, FineMotionReachesTheWindowInWholeSteps) {
    struct Case {
        std::vector<int> motion;
        std::vector<int> delivered;
    };
    // Trace of the 90 case: 90 stays below a step; 180 gives 120 and keeps 60; 150 gives 120 and
    // keeps 30; 120 gives 120, so three steps. A single 240 arrives as one 240, not as two 120s.
    const Case cases[] = {
        {{30, 30, 30, 30}, {120}},
        {{-60, -60, -60}, {-120}},
        {{40, -20, 100}, {120}},              // back and forth adds up
        {{90, 90, 90, 90}, {120, 120, 120}},  // the rest of one turn goes into the next
        {{119}, {}},
        {{240}, {240}},
        {{1, -1, 120}, {120}},
    };
    for (const Case& c : cases) {
        inner->turns.clear();
        Turn(c.motion);
        EXPECT_EQ(inner->turns, c.delivered) << "after " << c.motion.size() << " turns";
        // A turn for another window drops what is left, so the next case starts from nothing.
        other->SetFocus();
        // The zero turn aimed at other changes the target without adding motion, so whatever inner
        // had left is dropped before the next case.
        Turn({0});
        inner->SetFocus();
        display.PumpMessages();
    }
}

TEST_F(WheelTest, TheRestIsDroppedWhenTheTargetChanges) {
    // 60 for inner stays below one step. After focus moves, the next 60 starts afresh for other
    // and gives nothing, and only the third 60 completes 120 there.
    Turn({60});
    other->SetFocus();
    Turn({60});
    EXPECT_TRUE(other->turns.empty());
    Turn({60});
    EXPECT_EQ(other->turns, (std::vector<int>{120}));
    EXPECT_TRUE(inner->turns.empty());
}

TEST_F(WheelTest, AHugeTurnArrivesWhole) {
    // 48000 units must arrive as deltas that each fit the signed 16-bit wheel value, at most
    // 32767, and together add up to the whole.
    Turn({120 * 400});
    int sum = 0;
    for (int delta : inner->turns) {
        EXPECT_LE(delta, 32767);
        sum += delta;
    }
    EXPECT_EQ(sum, 120 * 400);
}

TEST_F(WheelTest, AnUnhandledTurnGoesUpToTheParentsOnce) {
    std::vector<int> formTurns;
    form->OnMouseWheel = [&](TObject*, TShiftState, int delta, POINT, bool&) { formTurns.push_back(delta); };
    inner->handles = false;
    outer->handles = true;
    // inner records -120 and passes it on; outer handles it, so the form sees nothing.
    Turn({-120});
    EXPECT_EQ(inner->turns, (std::vector<int>{-120}));
    EXPECT_EQ(outer->turns, (std::vector<int>{-120}));
    EXPECT_TRUE(formTurns.empty());

    outer->handles = false;
    // With both boxes passing it on, outer records a second turn and the form gets 120 exactly
    // once.
    Turn({120});
    EXPECT_EQ(outer->turns.size(), 2u);
    EXPECT_EQ(formTurns, (std::vector<int>{120}));  // once, though each window passes it on

    inner->handles = true;
    // Once inner handles turns again, neither outer nor the form sees this third one.
    Turn({120});
    EXPECT_EQ(outer->turns.size(), 2u);
    EXPECT_EQ(formTurns.size(), 1u);
}

TEST_F(WheelTest, UpAndDownStepsKeepTheFractionForTheNextTurn) {
    struct Case {
        std::vector<int> deltas;
        int ups;
        int downs;
    };
    // Trace of {100, 100, -80}: 200 gives one up and keeps 80, then -80 brings the rest to 0, so
    // no down; a lone 50 gives nothing.
    const Case cases[] = {
        {{60, 60}, 1, 0}, {{-40, -40, -40}, 0, 1}, {{360}, 3, 0}, {{100, 100, -80}, 1, 0}, {{50}, 0, 0},
    };
    for (const Case& c : cases) {
        // A new box for each case, so no fraction carries over from the previous case.
        auto* box = Child<TWheelBox>(form, 0, 0, 10, 10);
        // With OnMouseWheel cleared, the turns are expected to reach the up and down events
        // instead.
        box->OnMouseWheel = nullptr;
        int ups = 0, downs = 0;
        box->OnMouseWheelUp = [&](TObject*, TShiftState, POINT, bool& handled) { ++ups, handled = true; };
        box->OnMouseWheelDown = [&](TObject*, TShiftState, POINT, bool& handled) { ++downs, handled = true; };
        for (int delta : c.deltas) box->Perform(CM_MOUSEWHEEL, MouseWheelWParam(0, delta), 0);
        EXPECT_EQ(ups, c.ups) << c.deltas.size();
        EXPECT_EQ(downs, c.downs) << c.deltas.size();
        delete box;
    }
}

TEST_F(WheelTest, TheFormGivesTheTurnToItsActiveControlWhereverItArrives) {
    EXPECT_EQ(form->ActiveControl(), inner);
    // A wheel message sent straight to the form still lands on inner, its active control; -240 is
    // packed into the high word of wParam as a signed 16-bit value.
    form->Perform(WM_MOUSEWHEEL, MAKELONG(0, static_cast<WORD>(static_cast<SHORT>(-240))), 0);
    EXPECT_EQ(inner->turns, (std::vector<int>{-240}));
}

}  // namespace
}  // namespace parch
