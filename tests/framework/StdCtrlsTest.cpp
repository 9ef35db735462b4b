/*
 * Exercises the standard controls (edits, memos, buttons, check boxes, radio buttons, group boxes,
 * list boxes and combo boxes) against the native windows behind them. Each test makes a form
 * through FormFixture, adds children with Child and shows the form. It drives input through the
 * fixture's display (TypeText, PressKey, Click, AdvanceTime) and pumps it with app.ProcessMessages
 * or display.PumpMessages. It then compares the control's properties with what the window reports
 * through SendMessage and GetWindowLongPtr. Several tests change a property that makes the window
 * again and check that text, items, objects and selection survive; others read pixels or save
 * pictures.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/Buttons.h"
#include "framework/FormDescription.h"
#include "framework/Mask.h"
#include "framework/StdCtrls.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/GdiObject.h"
#include "platform/win/ButtonClass.h"
#include "platform/win/ComboBoxClass.h"
#include "platform/win/Compositor.h"
#include "platform/win/EditClass.h"
#include "platform/win/ListBoxClass.h"
#include "platform/win/TextInput.h"
#include "tests/framework/FormFixture.h"
#include "tests/platform/display/OnScreenCheck.h"

namespace parch {
namespace {

// An edit that records its change notifications in the order they come.
template <class Base>
class TOrderRecorder : public Base {
public:
    // Hooks OnChange in the constructor, so each event lands in the log after whatever Dispatch
    // recorded for the same change.
    explicit TOrderRecorder(TComponent* owner) : Base(owner) {
        Base::OnChange = [this](TObject*) { order.push_back("OnChange"); };
    }
    // Filled in arrival order; tests clear it between phases.
    std::vector<std::string> order;

protected:
    // Logs CM_CHANGED before passing the message on, so a log reading CM_CHANGED then OnChange
    // shows that the message reached the control before its event fired.
    void Dispatch(TMessage& message) override {
        if (message.Msg == CM_CHANGED) order.push_back("CM_CHANGED");
        Base::Dispatch(message);
    }
};

// Adds nothing; all setup comes from FormFixture.
class StdCtrlsTest : public FormFixture {};

TEST_F(StdCtrlsTest, EditChangeSendsChangedBeforeOnChangeForSetTextAndTyping) {
    TForm* form = MakeForm(200, 100);
    auto* edit = Child<TOrderRecorder<TEdit>>(form, 10, 10, 120, 21);
    Show(form);
    // A SetText from code gives exactly one message and one event, in that order.
    edit->SetText("abc");
    EXPECT_EQ(edit->order, (std::vector<std::string>{"CM_CHANGED", "OnChange"}));
    EXPECT_EQ(edit->Text(), "abc");

    edit->order.clear();
    // SelectAll makes the typed text replace "abc". Each of the two keys then brings its own
    // message and event, hence four entries.
    edit->SetFocus();
    edit->SelectAll();
    display.TypeText("xy");
    app.ProcessMessages();
    EXPECT_EQ(edit->Text(), "xy");
    EXPECT_EQ(edit->order, (std::vector<std::string>{"CM_CHANGED", "OnChange", "CM_CHANGED", "OnChange"}));
    EXPECT_TRUE(edit->Modified());
}

// A change handler that replaces the text set: the control's text is what the window holds,
// not the text first set.
TEST_F(StdCtrlsTest, EditTextReplacedByItsChangeHandlerIsTheTextKept) {
    TForm* form = MakeForm(200, 100);
    auto* edit = Child<TEdit>(form, 10, 10, 120, 21);
    Show(form);
    // The guard stops the handler's own SetText from recursing without end, since that SetText
    // fires OnChange again with "16".
    edit->OnChange = [edit](TObject*) {
        if (edit->Text() != "16") edit->SetText("16");
    };
    // Both a differing text and the empty text must end as "16", in the control and in the window
    // text read through GetWindowText.
    for (const char* typed : {"12x", ""}) {
        edit->SetText(typed);
        EXPECT_EQ(edit->Text(), "16") << typed;
        char window[16] = {};
        GetWindowText(edit->Handle(), window, sizeof window);
        EXPECT_STREQ(window, "16") << typed;
    }
}

TEST_F(StdCtrlsTest, EditTextThatIsNoUtf8IsKeptByteForByte) {
    // Linux file names may hold any bytes; the edit shows replacement characters for them.
    TForm* form = MakeForm(200, 100);
    auto* edit = Child<TEdit>(form, 10, 10, 120, 21);
    Show(form);
    // The two trailing bytes are not valid UTF-8. Text must still return them unchanged, not the
    // replacement characters the window shows.
    const std::string name = "/tmp/a\xff\xfe";
    edit->SetText(name);
    EXPECT_EQ(edit->Text(), name);
}

// A multi-line edit window reports no change for a text set from outside; the framework tells
// it once, as it tells every key typed.
TEST_F(StdCtrlsTest, SettingTheTextOfAMemoTellsTheChangeOnceAsTypingDoes) {
    TForm* form = MakeForm(300, 200);
    auto* edit = Child<TOrderRecorder<TEdit>>(form, 10, 10, 120, 21);
    auto* memo = Child<TOrderRecorder<TMemo>>(form, 10, 40, 200, 100);
    Show(form);
    edit->SetText("one");
    memo->SetText("one\r\ntwo");
    // The single-line edit logs its usual message and event. The memo must log the same single
    // pair, neither none nor two.
    EXPECT_EQ(edit->order.size(), 2u);
    EXPECT_EQ(memo->order, (std::vector<std::string>{"CM_CHANGED", "OnChange"}));
    EXPECT_EQ(memo->Text(), "one\r\ntwo");

    memo->order.clear();
    memo->SetFocus();
    display.TypeText("z");
    app.ProcessMessages();
    // One key typed into the memo gives exactly one pair as well.
    EXPECT_EQ(memo->order, (std::vector<std::string>{"CM_CHANGED", "OnChange"}));
    EXPECT_NE(memo->Text().find('z'), std::string::npos);
}

TEST_F(StdCtrlsTest, MemoLinesWorkThroughTheWindowsLines) {
    TForm* form = MakeForm(300, 200);
    auto* memo = Child<TMemo>(form, 10, 10, 250, 150);
    Show(form);
    // Lines works on the window's text, so each change is read back through Text to show that it
    // reached the window.
    TStrings& lines = memo->Lines();
    EXPECT_EQ(lines.Count(), 0);
    lines.Add("first");
    lines.Add("third");
    lines.Insert(1, "second");
    EXPECT_EQ(lines.Count(), 3);
    EXPECT_EQ(lines.Strings(1), "second");
    // Each line is followed by CR LF, so three lines end with a trailing break.
    EXPECT_EQ(memo->Text(), "first\r\nsecond\r\nthird\r\n");
    // A non-ASCII line checks that its UTF-8 bytes survive the round trip through the window.
    lines.SetStrings(0, "Grüße");
    lines.Delete(2);
    EXPECT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Text(), "Grüße\r\nsecond\r\n");
    lines.Delete(0);
    EXPECT_EQ(memo->Text(), "second\r\n");
    // Only two lines remain, so index 5 is out of range and must throw rather than be ignored.
    EXPECT_THROW(lines.Delete(5), EStringListError);
    // Plain LF breaks count as line ends too: "a\nb\n" gives two lines.
    lines.SetText("a\nb\n");
    EXPECT_EQ(lines.Count(), 2);
    lines.Add("c");  // after a final line break: no empty line in between
    EXPECT_EQ(lines.Strings(2), "c");
    EXPECT_EQ(lines.Count(), 3);
}

TEST_F(StdCtrlsTest, EditKeepsTextAndModifiedAcrossRecreation) {
    TForm* form = MakeForm(200, 100);
    auto* edit = Child<TEdit>(form, 10, 10, 120, 21);
    // The text is typed rather than set, so Modified is true before the window is made again.
    Show(form);
    edit->SetFocus();
    display.TypeText("kept");
    app.ProcessMessages();
    edit->SetMaxLength(10);
    edit->SetBorderStyle(bsNone);  // makes the window again
    EXPECT_EQ(edit->Text(), "kept");
    EXPECT_TRUE(edit->Modified());
    // Upper case applies to the text already there and also sets ES_UPPERCASE on the window.
    edit->SetCharCase(ecUpperCase);
    EXPECT_EQ(edit->Text(), "KEPT");
    // The length limit set before the recreation reaches the new window.
    EXPECT_EQ(SendMessage(edit->Handle(), EM_GETLIMITTEXT, 0, 0), 10);
    EXPECT_TRUE(GetWindowLongPtr(edit->Handle(), GWL_STYLE) & ES_UPPERCASE);
}

// The mask follows code points, not bytes. "Grüße" is 7 bytes but 5 code points, "日本" is 6 bytes
// and 2, and "a😀" is 1 + 4 bytes and 2. A mask character outside ASCII is repeated whole, and a
// zero mask character leaves the text as it is.
TEST(PasswordMask, OneCharacterPerCodePoint) {
    struct Case {
        std::string text;
        char32_t passwordChar;
        std::string shown;
    } cases[] = {
        {"abc", U'*', "***"},    {"Grüße", U'*', "*****"}, {"日本", U'*', "**"}, {"a😀", U'\u25CF', "\u25CF\u25CF"},
        {"secret", 0, "secret"},
    };
    for (const Case& c : cases) EXPECT_EQ(PasswordMaskText(c.text, c.passwordChar), c.shown) << c.text;
}

TEST_F(StdCtrlsTest, EditShowsItsPasswordPerCodePoint) {
    TForm* form = MakeForm(200, 100);
    auto* edit = Child<TEdit>(form, 10, 10, 120, 21);
    // Text and password are set before Show, so both must be applied when the window is made.
    // "añb" holds 3 code points in 4 bytes, hence three stars.
    edit->SetText("añb");
    edit->SetPasswordChar(U'*');
    Show(form);
    EXPECT_EQ(edit->DisplayText(), "***");
    EXPECT_TRUE(GetWindowLongPtr(edit->Handle(), GWL_STYLE) & ES_PASSWORD);
}

TEST_F(StdCtrlsTest, EnterClicksTheFocusedOrElseTheDefaultButtonAndEscapeTheCancelOne) {
    TForm* form = MakeForm(300, 100);
    auto* edit = Child<TEdit>(form, 10, 10, 100, 21);
    auto* ok = Child<TButton>(form, 10, 40, 75, 25);
    auto* other = Child<TButton>(form, 90, 40, 75, 25);
    auto* cancel = Child<TButton>(form, 170, 40, 75, 25);
    ok->SetDefault(true);
    cancel->SetCancel(true);
    std::vector<TObject*> clicks;
    for (TButton* b : {ok, other, cancel}) b->OnClick = [&](TObject* sender) { clicks.push_back(sender); };
    // Masks the style down to its button type so that BS_DEFPUSHBUTTON and BS_PUSHBUTTON compare
    // directly.
    auto style = [](TButton* b) { return GetWindowLongPtr(b->Handle(), GWL_STYLE) & BS_TYPEMASK; };
    Show(form);
    edit->SetFocus();
    app.ProcessMessages();
    EXPECT_EQ(style(ok), BS_DEFPUSHBUTTON);

    // Enter goes to the focused button if there is one, else to the default button; Escape reaches
    // the cancel button in both focus cases.
    struct Step {
        TWinControl* focus;
        UINT key;
        TObject* clicked;
    } steps[] = {
        {edit, VK_RETURN, ok}, {edit, VK_ESCAPE, cancel}, {other, VK_RETURN, other}, {other, VK_ESCAPE, cancel}};
    for (const Step& s : steps) {
        s.focus->SetFocus();
        app.ProcessMessages();
        clicks.clear();
        display.PressKey(s.key);
        app.ProcessMessages();
        // Stops at the first key that clicks no button or more than one, where clicks[0] would be
        // out of range or misleading.
        ASSERT_EQ(clicks.size(), 1u) << s.key;
        EXPECT_EQ(clicks[0], s.clicked);
    }
    // The focused button shows as the default one; the default button gets the look back later.
    other->SetFocus();
    app.ProcessMessages();
    EXPECT_EQ(style(other), BS_DEFPUSHBUTTON);
    EXPECT_EQ(style(ok), BS_PUSHBUTTON);
    edit->SetFocus();
    app.ProcessMessages();
    EXPECT_EQ(style(ok), BS_DEFPUSHBUTTON);
    EXPECT_EQ(style(other), BS_PUSHBUTTON);
}

TEST_F(StdCtrlsTest, ButtonClickSetsTheFormsModalResult) {
    TForm* form = MakeForm(200, 100);
    auto* button = Child<TButton>(form, 10, 10, 75, 25);
    button->SetModalResult(mrRetry);
    Show(form);
    // The point (10, 10) in the button's own coordinates lies inside its 75 by 25 bounds.
    display.Click(At(button, 10, 10).x, At(button, 10, 10).y);
    app.ProcessMessages();
    EXPECT_EQ(form->ModalResult(), mrRetry);
}

TEST_F(StdCtrlsTest, AltAndAnAcceleratorReachLabelsButtonsAndCheckBoxes) {
    TForm* form = MakeForm(300, 150);
    auto* edit = Child<TEdit>(form, 80, 10, 100, 21);
    auto* other = Child<TEdit>(form, 80, 40, 100, 21);
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetCaption("&Name");
    label->SetFocusControl(edit);
    auto* button = Child<TButton>(form, 10, 70, 75, 25);
    button->SetCaption("&Go");
    auto* check = Child<TCheckBox>(form, 100, 70, 90, 20);
    check->SetCaption("&Keep");
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    Show(form);
    // Focus starts on the other edit, so Alt+N moving focus to the first edit shows that the label
    // passed its accelerator to its FocusControl.
    other->SetFocus();
    app.ProcessMessages();
    // Holds Alt down around the key, as a user pressing Alt with a letter would.
    auto alt = [&](UINT key) {
        display.KeyDown(VK_MENU);
        display.PressKey(key);
        display.KeyUp(VK_MENU);
        app.ProcessMessages();
    };
    alt('N');
    EXPECT_TRUE(edit->Focused());
    alt('G');
    EXPECT_EQ(clicks, 1);
    alt('K');
    // The check box accelerator both toggles the box and focuses it.
    EXPECT_TRUE(check->Checked());
    EXPECT_TRUE(check->Focused());
    // A button does not take characters: a plain letter is its accelerator too.
    button->SetFocus();
    app.ProcessMessages();
    display.TypeText("g");
    app.ProcessMessages();
    EXPECT_EQ(clicks, 2);
}

TEST_F(StdCtrlsTest, CheckBoxClicksGoThroughItsStates) {
    TForm* form = MakeForm(200, 100);
    auto* check = Child<TCheckBox>(form, 10, 10, 100, 20);
    check->SetAllowGrayed(true);
    int clicks = 0;
    check->OnClick = [&](TObject*) { ++clicks; };
    Show(form);
    // With AllowGrayed, clicks cycle unchecked, grayed, checked, unchecked. Starting unchecked,
    // four clicks give grayed, checked, unchecked, grayed.
    TCheckBoxState expected[] = {cbGrayed, cbChecked, cbUnchecked, cbGrayed};
    for (TCheckBoxState state : expected) {
        display.Click(At(check, 6, 10).x, At(check, 6, 10).y);
        app.ProcessMessages();
        EXPECT_EQ(check->State(), state);
        // The state values equal the window's BM_GETCHECK codes, so a cast compares them.
        EXPECT_EQ(SendMessage(check->Handle(), BM_GETCHECK, 0, 0), static_cast<LRESULT>(state));
    }
    EXPECT_EQ(clicks, 4);
    check->SetChecked(true);
    // From cbGrayed, SetChecked(true) is a real change and fires OnClick. The second call changes
    // nothing and fires nothing.
    EXPECT_EQ(clicks, 5);  // a change from code clicks as well
    check->SetChecked(true);
    EXPECT_EQ(clicks, 5);
}

TEST_F(StdCtrlsTest, ARadioButtonUnchecksOnlyItsSiblings) {
    TForm* form = MakeForm(300, 150);
    // Radio buttons group by parent: the three in the group box exclude each other, and the one on
    // the form stands apart.
    auto* group = Child<TGroupBox>(form, 10, 10, 130, 120);
    group->SetCaption("Group");
    std::vector<TRadioButton*> inGroup;
    for (int i = 0; i < 3; ++i) inGroup.push_back(Child<TRadioButton>(group, 8, 20 + 25 * i, 100, 20));
    auto* outside = Child<TRadioButton>(form, 160, 20, 100, 20);
    outside->SetChecked(true);
    Show(form);
    // Checked from code before the clicks, so the first click must uncheck it.
    inGroup[0]->SetChecked(true);
    for (int clicked : {2, 1}) {
        display.Click(At(inGroup[clicked], 6, 10).x, At(inGroup[clicked], 6, 10).y);
        app.ProcessMessages();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(inGroup[i]->Checked(), i == clicked);
            EXPECT_EQ(SendMessage(inGroup[i]->Handle(), BM_GETCHECK, 0, 0), i == clicked ? BST_CHECKED : BST_UNCHECKED);
        }
    }
    // The form's radio button has a different parent, so it stays checked through every click.
    EXPECT_TRUE(outside->Checked());
}

TEST_F(StdCtrlsTest, AlignedChildrenOfAGroupBoxSitBelowItsCaption) {
    TForm* form = MakeForm(300, 150);
    auto* group = Child<TGroupBox>(form, 10, 10, 130, 120);
    group->SetCaption("Group");
    auto* inside = Child<TEdit>(group, 0, 0, 50, 21);
    inside->SetAlign(alTop);
    // Placed at 0, 0 and aligned to the top, the edit must still be moved below the caption
    // (between 10 and 29) and in from the frame.
    Show(form);
    EXPECT_GE(inside->Top(), 10);
    EXPECT_LT(inside->Top(), 30);
    EXPECT_GT(inside->Left(), 0);
}

TEST_F(StdCtrlsTest, ListBoxKeepsItemsObjectsAndSelectionAcrossRecreation) {
    TForm* form = MakeForm(300, 200);
    auto* list = Child<TListBox>(form, 10, 10, 150, 150);
    TObject marker;
    list->Items().Add("beta");  // before the window exists
    Show(form);
    // The object pointer must follow its string through sorting and recreation.
    list->Items().AddObject("alpha", &marker);
    list->Items().Insert(0, "gamma");
    // In the unsorted order gamma, beta, alpha, index 2 is "alpha".
    list->SetItemIndex(2);
    list->SetSorted(true);  // makes the window again
    ASSERT_EQ(list->Items().Count(), 3);
    // After sorting the order is alpha, beta, gamma, so the marker now sits at index 0.
    EXPECT_EQ(list->Items().Strings(0), "alpha");
    EXPECT_EQ(list->Items().Objects(0), &marker);
    EXPECT_EQ(list->Items().IndexOf("gamma"), 2);
    EXPECT_TRUE(GetWindowLongPtr(list->Handle(), GWL_STYLE) & LBS_SORT);

    list->SetMultiSelect(true);
    list->SetSelected(0, true);
    list->SetSelected(2, true);
    EXPECT_EQ(list->SelCount(), 2);
    // Both selected items and the object survive this second recreation.
    list->SetExtendedSelect(false);  // again a new window
    EXPECT_EQ(list->SelCount(), 2);
    EXPECT_TRUE(list->Selected(0));
    EXPECT_FALSE(list->Selected(1));
    EXPECT_TRUE(list->Selected(2));
    EXPECT_EQ(list->Items().Objects(0), &marker);
}

TEST_F(StdCtrlsTest, ListBoxClickAndItemPositions) {
    TForm* form = MakeForm(300, 200);
    auto* list = Child<TListBox>(form, 10, 10, 150, 150);
    for (const char* s : {"one", "two", "three"}) list->Items().Add(s);
    int clicks = 0, doubleClicks = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    list->OnDblClick = [&](TObject*) { ++doubleClicks; };
    Show(form);
    RECT second = list->ItemRect(1);
    // One pixel below the top of item 1 hits item 1.
    EXPECT_EQ(list->ItemAtPos({second.left + 3, second.top + 1}, true), 1);
    // Point (3, 140) lies below the last of three items. With true, ItemAtPos answers -1; with
    // false it gives the index one past the last item, here 3.
    EXPECT_EQ(list->ItemAtPos({3, 140}, true), -1);
    EXPECT_EQ(list->ItemAtPos({3, 140}, false), 3);
    display.Click(At(list, second.left + 3, second.top + 2).x, At(list, second.left + 3, second.top + 2).y);
    app.ProcessMessages();
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    // An index set from code fires no OnClick, unlike a click.
    list->SetItemIndex(0);  // from code: no click
    EXPECT_EQ(clicks, 1);
    display.DoubleClick(At(list, second.left + 3, second.top + 2).x, At(list, second.left + 3, second.top + 2).y);
    app.ProcessMessages();
    EXPECT_EQ(doubleClicks, 1);
}

TEST_F(StdCtrlsTest, OwnerDrawnListBoxDrawsAndMeasuresItsItemsThroughTheControl) {
    TForm* form = MakeForm(300, 200);
    auto* list = Child<TListBox>(form, 10, 10, 150, 150);
    Child<TEdit>(form, 170, 10, 100, 21);  // a sibling: WM_MEASUREITEM must still find the list
    list->SetStyle(lbOwnerDrawVariable);
    std::vector<int> drawn;
    // Heights are 10, 15 and 20 for indices 0, 1 and 2, and each measured rectangle is checked
    // against the same formula.
    list->OnMeasureItem = [](TWinControl*, int index, int& height) { height = 10 + 5 * index; };
    list->OnDrawItem = [&](TWinControl* control, int index, RECT rect, TOwnerDrawState) {
        drawn.push_back(index);
        auto* self = static_cast<TListBox*>(control);
        self->Canvas().Brush().SetColor(index == 1 ? clRed : clWhite);
        self->Canvas().FillRect(rect);
    };
    Show(form);
    // Items are added after the window exists, so each one is measured and drawn through the
    // window's messages.
    for (const char* s : {"one", "two", "three"}) list->Items().Add(s);
    app.ProcessMessages();
    for (int i = 0; i < 3; ++i) {
        RECT r = list->ItemRect(i);
        EXPECT_EQ(r.bottom - r.top, 10 + 5 * i) << i;
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), i), drawn.end()) << i;
    }
    WindowPixels pixels(form);
    RECT second = list->ItemRect(1);
    // Item 1 was filled red, and (5, 5) lies inside its 15-pixel-high rectangle.
    EXPECT_EQ(pixels.At(list, second.left + 5, second.top + 5), RGB(255, 0, 0));
}

// The dropped list of an owner-drawn combo is drawn by the combo, whether it sits on the form or
// inside a group box: the list's items reach the combo's OnDrawItem through its parent.
TEST_F(StdCtrlsTest, OwnerDrawnComboDrawsItsDroppedListThroughTheControl) {
    TForm* form = MakeForm(400, 200);
    auto* box = Child<TGroupBox>(form, 180, 10, 200, 100);
    Show(form);
    // The same steps run once with the combo on the form and once inside the group box. Each combo
    // is made after Show and left in place.
    for (TWinControl* parent : {static_cast<TWinControl*>(form), static_cast<TWinControl*>(box)}) {
        auto* combo = Child<TComboBox>(parent, 10, 20, 150, 21);
        combo->SetStyle(csOwnerDrawFixed);
        for (const char* s : {"one", "two", "three"}) combo->Items().Add(s);
        std::vector<int> listed;
        combo->OnDrawItem = [&](TWinControl*, int index, RECT, TOwnerDrawState state) {
            // Calls for the edit part carry odComboBoxEdit and are left out, so only the dropped
            // list's items are counted.
            if (!(state & odComboBoxEdit)) listed.push_back(index);
        };
        combo->SetDroppedDown(true);
        app.ProcessMessages();
        // Forces the list to paint now, so its draw calls have happened before the check.
        UpdateWindow(combo->ListHandle());
        EXPECT_EQ(listed, (std::vector<int>{0, 1, 2})) << (parent == form ? "on the form" : "in the group box");
        combo->SetDroppedDown(false);
        app.ProcessMessages();
    }
}

TEST_F(StdCtrlsTest, ComboDropDownCountReachesTheWindowOnEveryDropDown) {
    TForm* form = MakeForm(300, 200);
    auto* combo = Child<TComboBox>(form, 10, 10, 150, 21);
    for (int i = 0; i < 20; ++i) combo->Items().Add("item " + std::to_string(i));
    combo->SetDropDownCount(5);
    int drops = 0, closes = 0;
    combo->OnDropDown = [&](TObject*) { ++drops; };
    combo->OnCloseUp = [&](TObject*) { ++closes; };
    Show(form);
    // The count set before Show reaches the window.
    EXPECT_EQ(SendMessage(combo->Handle(), CB_GETMINVISIBLE, 0, 0), 5);
    for (int round = 0; round < 2; ++round) {
        // Something else changed the window's count meanwhile.
        SendMessage(combo->Handle(), CB_SETMINVISIBLE, 12, 0);
        // Dropping down must apply 5 again, over the 12 set directly on the window.
        combo->SetDroppedDown(true);
        app.ProcessMessages();
        EXPECT_TRUE(combo->DroppedDown());
        EXPECT_EQ(SendMessage(combo->Handle(), CB_GETMINVISIBLE, 0, 0), 5);
        RECT list;
        GetWindowRect(combo->ListHandle(), &list);
        // Five items plus 4 pixels of frame is the most height the list may take.
        EXPECT_LE(list.bottom - list.top, 5 * combo->ItemHeight() + 4);
        combo->SetDroppedDown(false);
        app.ProcessMessages();
    }
    // Each drop and each close fires its event once per round.
    EXPECT_EQ(drops, 2);
    EXPECT_EQ(closes, 2);
}

// A combo box that records what reaches its inner edit.
class TEditWatchingCombo : public TComboBox {
public:
    using TComboBox::TComboBox;
    // The wParam of every WM_CHAR the inner edit receives, in order.
    std::vector<WPARAM> chars;

protected:
    // Records before passing the message on, so a key that is swallowed later still appears here.
    void EditWndProc(TMessage& message) override {
        if (message.Msg == WM_CHAR) chars.push_back(message.WParam);
        TComboBox::EditWndProc(message);
    }
};

TEST_F(StdCtrlsTest, ComboInnerEditIsSubclassedAndItsKeysReachTheCombo) {
    TForm* form = MakeForm(300, 200);
    auto* combo = Child<TEditWatchingCombo>(form, 10, 10, 150, 21);
    combo->AutoComplete = false;  // every key reaches the edit as typed
    combo->Items().Add("apple");
    combo->Items().Add("banana");
    std::vector<char16_t> pressed;
    combo->OnKeyPress = [&](TObject*, char16_t& key) {
        pressed.push_back(key);
        if (key == u'x') key = 0;  // swallowed
    };
    int changes = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    Show(form);
    COMBOBOXINFO info;
    // GetComboBoxInfo gives the inner edit and list handles straight from the window, to compare
    // with the control's own.
    ASSERT_TRUE(GetComboBoxInfo(combo->Handle(), &info));
    EXPECT_EQ(combo->EditHandle(), info.hwndItem);
    EXPECT_EQ(combo->ListHandle(), info.hwndList);
    combo->SetFocus();
    display.TypeText("axb");
    app.ProcessMessages();
    // The edit sees all three characters, x included; the swallowing happens afterwards, in
    // OnKeyPress.
    EXPECT_EQ(combo->chars, (std::vector<WPARAM>{'a', 'x', 'b'}));
    EXPECT_EQ(pressed, (std::vector<char16_t>{u'a', u'x', u'b'}));
    // Only a and b reach the text, so OnChange fires twice.
    EXPECT_EQ(combo->Text(), "ab");
    EXPECT_EQ(changes, 2);

    int selects = 0;
    combo->OnSelect = [&](TObject*) { ++selects; };
    // Down arrow with no item selected picks the first item, fires OnSelect once and takes over
    // its text.
    display.PressKey(VK_DOWN);
    app.ProcessMessages();
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(combo->Text(), "apple");
}

// The focused control decides whether the display takes composed text: a control that wants
// the input method off has it off while it holds the focus, the next control has it back.
TEST_F(StdCtrlsTest, ImeModeSwitchesComposedTextInputWithTheFocus) {
    struct Case {
        const char* mode;
        bool openWhileFocused;
    };
    // imDisable and imClose turn composed input off while the control holds the focus; the other
    // modes leave it on.
    for (const Case& c : {Case{"imDisable", false}, Case{"imClose", false}, Case{"imOpen", true},
                          Case{"imDontCare", true}, Case{"imHira", true}}) {
        for (bool combo : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.mode << (combo ? " combo box" : " edit"));
            TForm* form = MakeForm(300, 200);
            // Each mode is tried on an edit and on a combo box.
            TWinControl* asking = combo ? static_cast<TWinControl*>(Child<TComboBox>(form, 10, 10, 150, 21))
                                        : Child<TEdit>(form, 10, 10, 150, 21);
            auto* other = Child<TEdit>(form, 10, 50, 150, 21);
            asking->SetPropertyText("ImeMode", c.mode);
            asking->SetPropertyText("ImeName", "Japanese (Kana)");
            Show(form);
            other->SetFocus();
            display.PumpMessages();
            // Focusing the plain edit first sets a known open state before the tested control
            // takes the focus.
            ASSERT_TRUE(win::TextInputOpen());
            asking->SetFocus();  // a drop-down combo box gives the focus to its edit
            display.PumpMessages();
            EXPECT_EQ(win::TextInputOpen(), c.openWhileFocused);
            other->SetFocus();
            display.PumpMessages();
            EXPECT_TRUE(win::TextInputOpen());
            // ImeName is kept as given.
            EXPECT_EQ(asking->ImeName, "Japanese (Kana)");
            // Each round makes its own form and deletes it before the next round.
            delete form;
        }
    }
    // An unowned edit on the stack serves for the property check alone.
    TEdit edit(nullptr);
    // An unknown mode name throws and leaves the default imDontCare.
    EXPECT_THROW(edit.SetPropertyText("ImeMode", "imTelepathic"), std::exception);
    EXPECT_EQ(edit.ImeMode, imDontCare);
}

// The display follows the state: told at once when it registers, then at each change.
TEST_F(StdCtrlsTest, TheDisplayHearsOfEveryTextInputChange) {
    std::vector<bool> heard;
    // Registering reports the current state at once, which gives the first true.
    win::SetTextInputBackend([&](bool open) { heard.push_back(open); });
    TForm* form = MakeForm(300, 200);
    auto* closed = Child<TEdit>(form, 10, 10, 150, 21);
    auto* open = Child<TEdit>(form, 10, 50, 150, 21);
    closed->ImeMode = imDisable;
    Show(form);
    closed->SetFocus();
    display.PumpMessages();
    open->SetFocus();
    display.PumpMessages();
    // Unregistered before the form is deleted, so focus changes during its destruction are not
    // recorded.
    win::SetTextInputBackend({});
    // Three reports: on registering, when the closed edit takes the focus, and when the open edit
    // takes it back.
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
    delete form;
}

TEST_F(StdCtrlsTest, TypingInADropDownListSelectsByTheRunTypedAndMayDropItDown) {
    struct Case {
        bool autoComplete;
        bool autoDropDown;
        std::vector<std::string> runs;  // typed with a pause between them
        std::string selected;
        bool dropped;
    };
    const Case cases[] = {
        {true, false, {"blueb"}, "blueberry", false},
        {true, false, {"BLUEB"}, "blueberry", false},
        {true, false, {"blx"}, "blue", false},  // no item for the whole run: a new run from x
        {true, false, {"ab"}, "ab", false},
        {true, false, {"a", "b"}, "banana", false},  // a pause starts a new run
        {true, true, {"c"}, "cherry", true},
        {false, false, {"blueb"}, "blue", false},  // the window's own one-letter steps
        {false, true, {"c"}, "cherry", true},
    };
    // With the clock held still, keys within a run are typed with no time passing, and only
    // AdvanceTime separates runs.
    display.Clock().SetAutoAdvance(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runs.front());
        TForm* form = MakeForm(300, 200);
        auto* combo = Child<TComboBox>(form, 10, 10, 150, 21);
        combo->SetStyle(csDropDownList);
        for (const char* item : {"ab", "banana", "blue", "blueberry", "cherry"}) combo->Items().Add(item);
        combo->AutoComplete = c.autoComplete;
        combo->AutoDropDown = c.autoDropDown;
        int selects = 0;
        combo->OnSelect = [&](TObject*) { ++selects; };
        Show(form);
        combo->SetFocus();
        for (const std::string& run : c.runs) {
            display.TypeText(run);
            app.ProcessMessages();
            // The pause after each run ends it, so the next run starts a new search.
            display.AdvanceTime(1000);
        }
        EXPECT_EQ(combo->Text(), c.selected);
        // OnSelect must fire at least once per case; its exact count is left open.
        EXPECT_GE(selects, 1);
        EXPECT_EQ(combo->DroppedDown(), c.dropped);
        delete form;
    }
}

TEST_F(StdCtrlsTest, TypingInAnEditableComboFillsInTheRestOfTheFirstItemThatFits) {
    struct Case {
        bool autoComplete;
        const char* typed;
        const char* text;
        const char* selected;  // the part filled in, selected
        int itemIndex;         // -2: not looked at
    };
    const Case cases[] = {
        {true, "bl", "blue", "ue", 2},
        {true, "blueb", "blueberry", "erry", 3},
        {true, "blx", "blx", "", -2},  // nothing starts so: typed as it is
        {true, "BA", "banana", "nana", 1},  // the items' own case
        {false, "bl", "bl", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << (c.autoComplete ? "" : " without completion"));
        TForm* form = MakeForm(300, 200);
        auto* combo = Child<TComboBox>(form, 10, 10, 150, 21);
        for (const char* item : {"ab", "banana", "blue", "blueberry"}) combo->Items().Add(item);
        // AutoComplete is set here through its property text, "True" or "False", rather than by
        // field assignment.
        combo->SetPropertyText("AutoComplete", c.autoComplete ? "True" : "False");
        int changes = 0;
        combo->OnChange = [&](TObject*) { ++changes; };
        Show(form);
        combo->SetFocus();
        display.TypeText(c.typed);
        app.ProcessMessages();
        // The text becomes the first item whose start matches what was typed, in the item's own
        // case. The rest is filled in and left selected, so further typing replaces it.
        EXPECT_EQ(combo->Text(), c.text);
        EXPECT_EQ(combo->SelText(), c.selected);
        if (c.itemIndex != -2) { EXPECT_EQ(combo->ItemIndex(), c.itemIndex); }
        // OnChange fires once per key, completion included, so the count equals the typed length.
        EXPECT_EQ(changes, static_cast<int>(std::string(c.typed).size())) << "each key tells of the change";
        delete form;
    }
    // Backspace takes the filled-in part away; typing on goes on from what was typed.
    TForm* form = MakeForm(300, 200);
    auto* combo = Child<TComboBox>(form, 10, 10, 150, 21);
    for (const char* item : {"blue", "blueberry"}) combo->Items().Add(item);
    Show(form);
    combo->SetFocus();
    // "bl" completes to "blue" with "ue" selected, and Backspace removes only that part. Typing
    // "ueb" then completes to "blueberry".
    display.TypeText("bl");
    display.PressKey(VK_BACK);
    app.ProcessMessages();
    EXPECT_EQ(combo->Text(), "bl");
    display.TypeText("ueb");
    app.ProcessMessages();
    EXPECT_EQ(combo->Text(), "blueberry");
    delete form;
}

TEST_F(StdCtrlsTest, ComboKeepsItemsIndexAndTextAcrossRecreation) {
    TForm* form = MakeForm(300, 200);
    auto* combo = Child<TComboBox>(form, 10, 10, 150, 21);
    TObject marker;
    // Items, object and index are set before the window exists, and must be there when it is
    // shown.
    combo->Items().AddObject("first", &marker);
    combo->Items().Add("second");
    combo->SetItemIndex(1);
    Show(form);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), "second");
    // Changing the style makes the window again.
    combo->SetStyle(csDropDownList);
    EXPECT_EQ(combo->Items().Count(), 2);
    EXPECT_EQ(combo->Items().Objects(0), &marker);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->EditHandle(), nullptr);  // a drop-down list has no edit
    EXPECT_NE(combo->ListHandle(), nullptr);
}

TEST_F(StdCtrlsTest, DescriptionsMakeTheStandardControls) {
    // Each child entry gives a class name, a component name and property texts. ReadDescription
    // creates the components under the form, where FindComponent finds them by name.
    TComponentDescription description{
        "TForm",
        "Dialog",
        {{"ClientWidth", "300"}, {"ClientHeight", "200"}},
        {},
        {
            {"TEdit", "NameEdit", {{"Text", "Ann"}, {"MaxLength", "8"}}, {}, {}},
            {"TCheckBox", "Keep", {{"Checked", "True"}}, {}, {}},
            {"TComboBox", "Kind", {{"Style", "csDropDownList"}, {"DropDownCount", "4"}}, {}, {}},
            {"TMaskEdit", "Date", {{"EditMask", "00/00/0000;1;_"}}, {}, {}},
            {"TBitBtn", "Ok", {{"Kind", "bkOK"}}, {}, {}},
        }};
    auto* form = new TForm(&app);
    form->ReadDescription(description, {});
    EXPECT_EQ(static_cast<TEdit*>(form->FindComponent("NameEdit"))->MaxLength(), 8);
    EXPECT_TRUE(static_cast<TCheckBox*>(form->FindComponent("Keep"))->Checked());
    EXPECT_EQ(static_cast<TComboBox*>(form->FindComponent("Kind"))->DropDownCount(), 4);
    // With "_" as the mask's blank character, the empty masked edit shows the mask's literals with
    // blanks between them.
    EXPECT_EQ(static_cast<TMaskEdit*>(form->FindComponent("Date"))->EditText(), "__/__/____");
    // A bitmap button of kind bkOK answers mrOk.
    EXPECT_EQ(static_cast<TBitBtn*>(form->FindComponent("Ok"))->ModalResult(), mrOk);
}

// Every standard control on one form, saved as a picture to look at.
TEST_F(StdCtrlsTest, AFormWithEveryStandardControl) {
    TForm* form = MakeForm(420, 300);
    form->SetColor(clBtnFace);
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetBounds(10, 12, 60, 17);
    label->SetCaption("&Name:");
    auto* edit = Child<TEdit>(form, 70, 10, 120, 21);
    edit->SetText("Edit text");
    auto* mask = Child<TMaskEdit>(form, 200, 10, 100, 21);
    mask->SetEditMask("00/00/0000;0;_");
    // Only the digits are given; the mask puts its literals around them, as EditText shows below.
    mask->SetText("12252026");
    auto* memo = Child<TMemo>(form, 10, 40, 180, 70);
    memo->Lines().Add("A memo");
    memo->Lines().Add("with two lines");
    memo->SetScrollBars(ssVertical);
    auto* group = Child<TGroupBox>(form, 200, 40, 200, 100);
    group->SetCaption("Options");
    auto* check = Child<TCheckBox>(group, 10, 20, 150, 20);
    check->SetCaption("&Check box");
    check->SetChecked(true);
    auto* radio1 = Child<TRadioButton>(group, 10, 45, 150, 20);
    radio1->SetCaption("Radio one");
    radio1->SetChecked(true);
    auto* radio2 = Child<TRadioButton>(group, 10, 70, 150, 20);
    radio2->SetCaption("Radio two");
    auto* list = Child<TListBox>(form, 10, 120, 180, 80);
    for (const char* s : {"List item 1", "List item 2", "List item 3"}) list->Items().Add(s);
    list->SetItemIndex(1);
    auto* combo = Child<TComboBox>(form, 200, 150, 200, 21);
    combo->Items().Add("Combo item");
    combo->SetItemIndex(0);
    auto* button = Child<TButton>(form, 10, 260, 75, 25);
    button->SetCaption("Button");
    button->SetDefault(true);
    auto* ok = Child<TBitBtn>(form, 100, 260, 90, 25);
    ok->SetKind(bkOK);
    auto* cancel = Child<TBitBtn>(form, 200, 260, 90, 25);
    cancel->SetKind(bkCancel);
    Show(form);
    edit->SetFocus();
    app.ProcessMessages();

    WindowPixels pixels(form);
    // The picture is written only when PARCH_SAVE_PICTURES names a directory.
    if (const char* keep = std::getenv("PARCH_SAVE_PICTURES")) {
        std::string path = (std::filesystem::path(keep) / "standard-controls.png").string();
        EXPECT_TRUE(SavePng(pixels.Picture(), path));
    }
    EXPECT_EQ(mask->EditText(), "12/25/2026");
    // The selected list item is highlighted; the edit's face is the window colour.
    RECT selected = list->ItemRect(1);
    // Three pixels in from the right of the selected item must be the highlight colour.
    EXPECT_EQ(pixels.At(list, selected.right - 3, selected.top + 2), GetSysColor(COLOR_HIGHLIGHT));
    // Near the edit's right edge, away from its text, the face shows the window colour.
    EXPECT_EQ(pixels.At(edit, edit->ClientRect().right - 3, 3), GetSysColor(COLOR_WINDOW));
    // The OK glyph's green tick lies in the left part of its button.
    bool green = false;
    // Scans the left area of the OK button for its glyph's green, and both loops stop at the first
    // match.
    for (int y = 4; y < 21 && !green; ++y)
        for (int x = 4; x < 40 && !green; ++x) green = pixels.At(ok, x, y) == RGB(0, 128, 0);
    EXPECT_TRUE(green);

    // Shown through the SDL display on a real X screen, the form looks as the headless screen drew it.
    if (onscreen::Xvfb::Installed()) {
        // An empty string from CompareWithScreen means the capture and the screen agreed.
        HBITMAP picture = CaptureWindow(form->Handle());
        EXPECT_EQ(onscreen::CompareWithScreen(form->Handle(), picture, "standard-controls"), "");
        DeleteObject(picture);
    }
}

}  // namespace
}  // namespace parch
