/*
 * These tests cover control behaviour beyond drawing: Ctl3D and BiDiMode passed from parent to
 * child, mirrored text flags, context popup requests passed up the parent chain, actions driving a
 * control and being released from either side, a program-chosen hint window class, combo box hints
 * and double-buffered painting. TNoticingBox is a windowed container that paints its Color and
 * counts the change notices it receives. TSpotControl is a windowless child that fills itself
 * blue. The tests check results through counters, logs and screen pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Actions.h"
#include "framework/CustomControls.h"
#include "framework/GraphicControls.h"
#include "framework/HintWindow.h"
#include "framework/StdCtrls.h"
#include "tests/framework/FormFixture.h"

namespace parch {
namespace {

// A windowed box in its colour that counts the changes it is told of.
class TNoticingBox : public TCustomControl {
public:
    explicit TNoticingBox(TComponent* owner) : TCustomControl(owner) {
        // csAcceptsControls lets other controls be placed on the box, as inner, own, label and
        // spot are.
        SetControlStyle(ControlStyle() | csAcceptsControls);
    }
    int ctl3DChanges = 0;
    int biDiChanges = 0;

protected:
    void Paint() override {
        Canvas().Brush().SetColor(Color());
        Canvas().FillRect(ClientRect());
    }
    // Counting happens before the base handler, so every message still gets its normal handling.
    void Dispatch(TMessage& message) override {
        if (message.Msg == CM_CTL3DCHANGED) ++ctl3DChanges;
        if (message.Msg == CM_BIDIMODECHANGED) ++biDiChanges;
        TCustomControl::Dispatch(message);
    }
};

// A windowless control painting solid blue, used where a child without its own window must show
// pixels or answer context popups.
class TSpotControl : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;

protected:
    void Paint() override {
        Canvas().Brush().SetColor(clBlue);
        Canvas().FillRect(ClientRect());
    }
};

using ControlExtrasTest = FormFixture;

TEST_F(ControlExtrasTest, Ctl3DAndBiDiModeFollowTheParentUntilSetOwn) {
    TForm* form = MakeForm(300, 200);
    auto* outer = Child<TNoticingBox>(form, 0, 0, 100, 100);
    auto* inner = Child<TNoticingBox>(outer, 0, 0, 50, 50);
    auto* own = Child<TNoticingBox>(outer, 50, 0, 50, 50);
    auto* label = Child<TLabel>(outer, 0, 60, 40, 20);
    // Giving own values of its own clears ParentCtl3D and ParentBiDiMode, which is what the next
    // two lines check, so later changes on the form pass it by.
    own->SetCtl3D(true);
    own->SetBiDiMode(bdLeftToRight);
    EXPECT_FALSE(own->ParentCtl3D());
    EXPECT_FALSE(own->ParentBiDiMode());

    // The form's new values pass down through outer to inner and label; own keeps true and
    // left-to-right.
    form->SetCtl3D(false);
    form->SetBiDiMode(bdRightToLeft);
    EXPECT_FALSE(outer->Ctl3D());
    EXPECT_FALSE(inner->Ctl3D());
    EXPECT_TRUE(own->Ctl3D());
    EXPECT_EQ(inner->BiDiMode(), bdRightToLeft);
    EXPECT_EQ(label->BiDiMode(), bdRightToLeft);
    EXPECT_EQ(own->BiDiMode(), bdLeftToRight);
    // Each following box gets exactly one notice per change, and own, which no longer follows,
    // gets no Ctl3D notice.
    EXPECT_EQ(inner->ctl3DChanges, 1);
    EXPECT_EQ(inner->biDiChanges, 1);
    EXPECT_EQ(own->ctl3DChanges, 0);

    // A child put on a parent takes the parent's settings; asking to follow again does too.
    auto* late = Child<TNoticingBox>(form, 0, 120, 20, 20);
    EXPECT_FALSE(late->Ctl3D());
    EXPECT_EQ(late->BiDiMode(), bdRightToLeft);
    // Following the parent again takes the inherited right-to-left mode at once.
    own->SetParentBiDiMode(true);
    EXPECT_EQ(own->BiDiMode(), bdRightToLeft);
}

TEST_F(ControlExtrasTest, RightToLeftTurnsTheTextFlags) {
    struct Case {
        TBiDiMode mode;
        UINT flags;
        UINT expected;
    };
    // Right-to-left swaps DT_LEFT and DT_RIGHT and adds DT_RTLREADING, and centring is kept; the
    // NoAlign and ReadingOnly modes keep the alignment and only add the reading order.
    const Case cases[] = {
        {bdLeftToRight, DT_LEFT, DT_LEFT},
        {bdLeftToRight, DT_RIGHT, DT_RIGHT},
        {bdRightToLeft, DT_LEFT, DT_RIGHT | DT_RTLREADING},
        {bdRightToLeft, DT_RIGHT, DT_LEFT | DT_RTLREADING},
        {bdRightToLeft, DT_CENTER, DT_CENTER | DT_RTLREADING},
        {bdRightToLeftNoAlign, DT_LEFT, DT_LEFT | DT_RTLREADING},
        {bdRightToLeftReadingOnly, DT_RIGHT | DT_SINGLELINE, DT_RIGHT | DT_SINGLELINE | DT_RTLREADING},
    };
    TForm* form = MakeForm(100, 100);
    auto* label = Child<TLabel>(form, 0, 0, 10, 10);
    for (const Case& c : cases) {
        label->SetBiDiMode(c.mode);
        EXPECT_EQ(label->DrawTextBiDiModeFlags(c.flags), c.expected) << static_cast<int>(c.mode) << " " << c.flags;
    }
}

TEST_F(ControlExtrasTest, ContextPopupGoesToTheControlUnderTheMouseThenUp) {
    TForm* form = MakeForm(300, 200);
    auto* box = Child<TNoticingBox>(form, 20, 20, 150, 100);
    auto* spot = Child<TSpotControl>(box, 10, 10, 30, 30);
    std::vector<std::string> log;
    bool spotHandles = false;
    spot->OnContextPopup = [&](TObject*, POINT p, bool& handled) {
        log.push_back("spot " + std::to_string(p.x) + "," + std::to_string(p.y));
        handled = spotHandles;
    };
    box->OnContextPopup = [&](TObject*, POINT p, bool&) {
        log.push_back("box " + std::to_string(p.x) + "," + std::to_string(p.y));
    };
    form->OnContextPopup = [&](TObject*, POINT p, bool& handled) {
        log.push_back("form " + std::to_string(p.x) + "," + std::to_string(p.y));
        handled = true;
    };
    Show(form);
    // WM_CONTEXTMENU goes to the box's window with screen coordinates packed as two 16-bit words,
    // so -1 becomes 0xFFFF in each half, the keyboard form.
    auto request = [&](POINT screen) {
        SendMessage(box->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(box->Handle()),
                    MAKELONG(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
    };
    request(At(spot, 5, 6));
    // The spot sits at 10,10 in the box and the box at 20,20 in the form, so one point is 5,6 to
    // the spot, 15,16 to the box and 35,36 to the form. The request goes up while handled stays
    // false, and the form's handler sets it.
    EXPECT_EQ(log, (std::vector<std::string>{"spot 5,6", "box 15,16", "form 35,36"}));
    log.clear();
    spotHandles = true;
    request(At(spot, 5, 6));
    // Once the spot sets handled, neither the box nor the form is asked.
    EXPECT_EQ(log, (std::vector<std::string>{"spot 5,6"}));
    log.clear();
    request({-1, -1});  // from the keyboard: no position
    // With no position no child is hit, so the request starts at the box and passes -1,-1 on
    // unchanged.
    EXPECT_EQ(log, (std::vector<std::string>{"box -1,-1", "form -1,-1"}));
}

TEST_F(ControlExtrasTest, ActionsUpdateExecuteAndLetGo) {
    TForm* form = MakeForm(200, 100);
    auto* label = Child<TLabel>(form, 0, 0, 10, 10);
    auto* action = new TAction(nullptr);
    int executed = 0;
    action->OnExecute = [&](TObject*) { ++executed; };
    action->OnUpdate = [&](TObject* sender) { static_cast<TAction*>(sender)->SetHint("updated"); };
    action->SetCaption("Open");
    action->SetVisible(false);
    // The label takes the action's caption and visibility as soon as it is linked.
    label->SetAction(action);
    EXPECT_EQ(label->Caption(), "Open");
    EXPECT_FALSE(label->Visible());
    // The application updates the actions of the shown forms' controls when it is idle.
    Show(form);
    app.OnIdle = [](TObject*, bool& done) { done = false; };  // no waiting for more
    app.ProcessMessages();
    // Once ProcessMessages has emptied the queue, HandleMessage goes idle; the action's OnUpdate
    // then sets Hint, and the label shows that hint.
    app.HandleMessage();
    EXPECT_EQ(label->Hint(), "updated");
    // Perform sends the messages straight to the label, which has no window of its own; a press
    // and release at 1,1 inside it is a click that runs OnExecute.
    label->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(1, 1));
    label->Perform(WM_LBUTTONUP, 0, MAKELONG(1, 1));
    EXPECT_EQ(executed, 1);
    // A disabled action does not run.
    action->SetEnabled(false);
    EXPECT_FALSE(label->Enabled());
    // Execute returns false for a disabled action and does not call OnExecute, so executed stays
    // 1.
    EXPECT_FALSE(action->Execute());
    EXPECT_EQ(executed, 1);
    // The action goes first: the control forgets it.
    delete action;
    EXPECT_EQ(label->Action(), nullptr);
    // The control goes first: the action forgets it.
    auto* second = new TAction(nullptr);
    label->SetAction(second);
    // Deleting the label while it still holds second must unlink it, so the caption change
    // afterwards reaches no deleted control.
    delete label;
    second->SetCaption("still here");
    delete second;
}

// A hint window class of the program's own.
class TOwnHintWindow : public THintWindow {
public:
    using THintWindow::THintWindow;
};

TEST_F(ControlExtrasTest, TheHintControllerMakesTheApplicationsHintWindowClass) {
    TForm* form = MakeForm(300, 200);
    auto* spot = Child<TSpotControl>(form, 20, 20, 50, 50);
    spot->SetHint("Here");
    spot->SetShowHint(true);
    // The class is registered under the window class name that FindWindow looks up below.
    app.SetHintWindowClass(HintWindowClassOf<TOwnHintWindow>("TOwnHintWindow"));
    Show(form);
    POINT over = At(spot, 10, 10);
    display.MoveMouse(over.x, over.y);
    app.ProcessMessages();  // the application's loop watches for hints
    // Moving the clock past HintPause lets the next message pass show the hint.
    display.AdvanceTime(app.HintPause + 10);
    app.ProcessMessages();
    HWND hint = FindWindow("TOwnHintWindow", nullptr);
    ASSERT_TRUE(hint);
    EXPECT_TRUE(IsWindowVisible(hint));
    // FindControl maps the window handle back to its framework object, and the cast proves the
    // program's own class was made.
    EXPECT_TRUE(dynamic_cast<TOwnHintWindow*>(TWinControl::FindControl(hint)));
}

// A combo box's hint shows over its text too (an edit of the platform's own inside it), but
// not while a window holds the mouse (its dropped list, a menu, a drag).
TEST_F(ControlExtrasTest, ComboBoxHintShowsOverItsTextButNotWhileTheMouseIsHeld) {
    TForm* form = MakeForm(300, 200);
    auto* combo = Child<TComboBox>(form, 20, 20, 150, 24);
    combo->SetStyle(TComboBoxStyle::csDropDown);
    combo->SetHint("Format");
    combo->SetShowHint(true);
    app.SetHintWindowClass(HintWindowClassOf<TOwnHintWindow>("TOwnHintWindow"));
    Show(form);
    const POINT text = At(combo, 20, 12);
    // The point must hit the edit inside the combo box, a window other than the combo's own.
    ASSERT_NE(WindowFromPoint(text), combo->Handle()) << "no edit inside the combo box";
    auto hintShownAt = [&](POINT p) {
        display.MoveMouse(p.x, p.y);
        app.ProcessMessages();
        display.AdvanceTime(app.HintPause + 10);
        app.ProcessMessages();
        HWND hint = FindWindow("TOwnHintWindow", nullptr);
        const bool shown = hint && IsWindowVisible(hint);
        display.MoveMouse(280, 180);  // away, so that the next look starts afresh
        app.ProcessMessages();
        return shown;
    };
    EXPECT_TRUE(hintShownAt(text));
    // The form holding mouse capture stands in for a dropped list, menu or drag, so no hint may
    // show.
    SetCapture(form->Handle());
    EXPECT_FALSE(hintShownAt(text));
    ReleaseCapture();
}

TEST_F(ControlExtrasTest, DoubleBufferedPaintsTheSamePicture) {
    TForm* form = MakeForm(300, 200);
    form->SetColor(clWhite);
    auto* box = Child<TNoticingBox>(form, 20, 20, 150, 100);
    box->SetColor(clRed);
    Child<TSpotControl>(box, 10, 10, 30, 30);
    box->SetDoubleBuffered(true);
    Show(form);
    WindowPixels pixels(form);
    // 100,50 is red box outside the spot; 20,20 lies in the spot's 10 to 40 square and is blue;
    // 149,99 is the box's last pixel; 5,5 on the form is outside the box and stays white.
    EXPECT_EQ(pixels.At(box, 100, 50), RGB(255, 0, 0));
    EXPECT_EQ(pixels.At(box, 20, 20), RGB(0, 0, 255));
    EXPECT_EQ(pixels.At(box, 149, 99), RGB(255, 0, 0));
    EXPECT_EQ(pixels.At(form, 5, 5), RGB(255, 255, 255));
}

}  // namespace
}  // namespace parch
