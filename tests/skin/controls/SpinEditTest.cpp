// Spin edits: value and text kept in step through bounds and decimals, the keys the edit
// takes, stepping by keys, buttons and wheel, the repeat of a held button on the virtual
// clock, pasting, and the spin halves drawn over the edit's face.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/PngFile.h"
#include "platform/win/Clipboard.h"
#include "skin/controls/sSpinEdit.h"
#include "skin/engine/sSkinnedForms.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

class SpinEdit : public FormFixture {
protected:
    void SetUp() override {
        test::LoadSections(
            manager, {test::MakeSection("EDIT", 0x00F0F0F0, 0), test::MakeSection("SPEEDBUTTON_SMALL", 0x00A06020, 0)});
        form = MakeForm(240, 100);
        Show(form);
        spin = Child<TsDecimalSpinEdit>(form, 10, 10, 100, 24);
        spin->HandleNeeded();
        display.PumpMessages();
    }
    void RunClock(int ms) {
        for (int t = 0; t < ms; t += 10) {
            display.AdvanceTime(10);
            display.PumpMessages();
        }
    }
    void Type(const std::string& keys) {
        spin->SetFocus();
        display.TypeText(keys);
        display.PumpMessages();
    }
    POINT UpHalf() { return spin->Button().ClientToScreen({6, 3}); }
    POINT DownHalf() { return spin->Button().ClientToScreen({6, spin->Button().Height() - 3}); }

    TsSkinManager manager;
    TForm* form = nullptr;
    TsDecimalSpinEdit* spin = nullptr;
};

TEST_F(SpinEdit, ValueIsStoredLimitedExactlyAsTheTextShowsIt) {
    struct Case {
        double minValue, maxValue;
        int decimals;
        double set;
        double value;
        std::string text;
    };
    const Case cases[] = {
        {1, 0, 0, -5, 1, "1"},       // lower bound alone: shown and stored alike
        {0, 0, 2, -5, -5, "-5.00"},  // no bounds
        {0, 0, 2, 1234.5, 1234.5, "1234.50"},
        {0, 10, 1, 12, 10, "10.0"},  // upper bound
        {0, 10, 1, -3, 0, "0.0"},    // bounds that enclose a range count, 0 among them
        {-5, 0, 1, 3, 0, "0.0"},
        {-2, 2, 3, -7, -2, "-2.000"},
        {0, 0, 2, -0.001, -0.001, "0.00"},  // no "-0.00"
        {0, 0, 0, 2.5, 2.5, "3"},           // a half rounds up
        {5, 2, 1, 1.25, 5, "5.0"},          // crossed bounds: the minimum, also when bounded again
        {5, 2, 1, 9, 5, "5.0"},
    };
    for (const Case& c : cases) {
        spin->SetMinValue(c.minValue);
        spin->SetMaxValue(c.maxValue);
        spin->SetDecimalPlaces(c.decimals);
        spin->SetValue(c.set);
        EXPECT_DOUBLE_EQ(spin->Value(), c.value) << c.set;
        EXPECT_EQ(spin->Text(), c.text) << c.set;
        EXPECT_DOUBLE_EQ(spin->ClampToBounds(spin->Value()), c.value) << c.set;
    }
}

// Setting the value fires the change event when the text it shows changes, and only then: the
// page box of the preview renders its page again on every event.
TEST_F(SpinEdit, SettingTheValueFiresTheChangeEventOnlyWhenTheTextChanges) {
    spin->SetDecimalPlaces(0);
    spin->SetValue(3);
    int changes = 0;
    spin->OnChange = [&changes](TObject*) { ++changes; };
    struct Case {
        double set;
        int changes;  // counted since the start
    } cases[] = {{3, 0}, {3.2, 0}, {4, 1}, {4, 1}, {-4, 2}, {0, 3}, {0, 3}};
    for (const Case& c : cases) {
        spin->SetValue(c.set);
        EXPECT_EQ(changes, c.changes) << c.set << " shown as " << spin->Text();
    }
    spin->SetDecimalPlaces(1);  // "0" becomes "0.0"
    EXPECT_EQ(changes, 4);
}

TEST_F(SpinEdit, TypedTextFollowsTheKeyRules) {
    struct Case {
        std::string typed;
        int decimals;
        std::string text;  // what the edit holds afterwards
        double value;
    };
    const Case cases[] = {
        {"12.5", 2, "12.5", 12.5}, {"+", 2, "+", 0},  // not a number yet: reads as 0, raises nothing
        {".", 2, ".", 0},          {"-.", 2, "-.", 0},
        {"-.5", 2, "-.5", -0.5},   {"1.2.3", 2, "1.23", 1.23},  // a second separator is refused
        {"1.5", 0, "15", 15},                                   // no decimals, no separator
        {"1-2", 2, "12", 12},                                   // a sign only at the start
        {"a1b2", 2, "12", 12},     {"7\r", 2, "7", 7},          // Enter is consumed
        {"7\n", 2, "7", 7},  // Ctrl+Enter's line feed passes the key rules; the edit has one line
    };
    for (const Case& c : cases) {
        spin->SetDecimalPlaces(c.decimals);
        spin->SetText("");
        EXPECT_NO_THROW(Type(c.typed)) << c.typed;
        EXPECT_EQ(spin->Text(), c.text) << c.typed;
        EXPECT_DOUBLE_EQ(spin->Value(), c.value) << c.typed;
    }
    // Without the system separator both separator keys type it, once.
    spin->SetUseSystemDecSeparator(false);
    spin->SetDecimalPlaces(2);
    for (const char* typed : {"1,5", "1,.5", "1.,5"}) {
        spin->SetText("");
        Type(typed);
        EXPECT_EQ(spin->Text(), "1.5") << typed;
        EXPECT_DOUBLE_EQ(spin->Value(), 1.5) << typed;
    }
}

// A digit may go anywhere; a sign or a separator never before the sign there is. Text that is
// no number reads as 0 until it is one again.
TEST_F(SpinEdit, SignsAndSeparatorsNeverGoBeforeAnExistingSign) {
    spin->SetDecimalPlaces(2);
    Type("-5");
    spin->SetSelStart(0);
    spin->SetSelLength(0);
    Type("3+.");
    EXPECT_EQ(spin->Text(), "3-5");
    EXPECT_DOUBLE_EQ(spin->Value(), 0);
    spin->SelectAll();
    Type("+");
    EXPECT_EQ(spin->Text(), "+") << "a sign may replace the whole text";
}

// The text shows the bounded value once the user leaves; the value is the one shown (with only
// a lower bound as well).
TEST_F(SpinEdit, LeavingTheEditShowsTheBoundedValue) {
    auto* other = Child<TEdit>(form, 10, 50, 60, 22);
    struct Case {
        double minValue, maxValue;
        int decimals;
        std::string typed;
        double value;
        std::string text;
    };
    const Case cases[] = {
        {0, 10, 1, "250", 10, "10.0"},
        {1, 0, 0, "-5", 1, "1"},
        {0, 0, 1, "-5", -5, "-5.0"},
        {0, 10, 1, "-5", 0, "0.0"},
    };
    for (const Case& c : cases) {
        spin->SetMinValue(c.minValue);
        spin->SetMaxValue(c.maxValue);
        spin->SetDecimalPlaces(c.decimals);
        spin->SetText("");
        Type(c.typed);
        EXPECT_EQ(spin->Text(), c.typed);
        EXPECT_DOUBLE_EQ(spin->Value(), c.value) << c.typed << " while typed";
        other->SetFocus();
        display.PumpMessages();
        EXPECT_EQ(spin->Text(), c.text) << c.typed;
        EXPECT_DOUBLE_EQ(spin->Value(), c.value) << c.typed;
    }
}

// The value holds 18 significant digits, and the text shows it rounded from them: an 18-digit
// number or a short decimal shown with 18 places comes back as typed, and a 5 typed past the
// last place shown rounds up whatever binary number lies under it.
TEST_F(SpinEdit, LeavingTheEditShowsTheNumberAsTyped) {
    auto* other = Child<TEdit>(form, 10, 50, 60, 22);
    spin->SetMinValue(0);
    spin->SetMaxValue(0);
    struct Case {
        int decimals;
        std::string typed;
        std::string shown;
    };
    const Case cases[] = {
        {0, "123456789012345678", "123456789012345678"},
        {18, "0.1", "0.100000000000000000"},
        {2, "1.005", "1.01"},
        {2, "2.675", "2.68"},
        {2, "-0.125", "-0.13"},
        {1, "0.04", "0.0"},
        {1, "999999999999999999.97", "1E18"},  // 19 integer digits once rounded
        {2, "123456789012345678901", "1.23456789012345679E20"},
        // Keys type no exponent; these are pasted.
        {2, "1e400", "1E400"},  // past a double's range
        {0, "-2.5e-4000", "0"},
    };
    for (const Case& c : cases) {
        spin->SetDecimalPlaces(c.decimals);
        spin->SetText("");
        if (c.typed.find('e') == std::string::npos) {
            Type(c.typed);
        } else {
            SetClipboardText(c.typed);
            spin->Perform(WM_PASTE, 0, 0);
        }
        other->SetFocus();
        display.PumpMessages();
        EXPECT_EQ(spin->Text(), c.shown) << c.typed;
        long double typed = 0;
        ASSERT_TRUE(TryReadSpinNumber(c.typed, typed));
        EXPECT_EQ(spin->Value(), typed) << c.typed << ": the value is kept whole";
        spin->SetFocus();
        display.PumpMessages();
    }
}

// Without the editor the number changes by stepping alone: no key that deletes takes a digit.
TEST_F(SpinEdit, WithoutTheEditorOnlyStepsChangeTheNumber) {
    spin->SetDecimalPlaces(0);
    spin->SetValue(12);
    spin->SetEditorEnabled(false);
    spin->SetFocus();
    display.PumpMessages();
    for (UINT key : {VK_END, VK_BACK, VK_HOME, VK_DELETE}) display.PressKey(key);
    Type("5");
    display.PumpMessages();
    EXPECT_EQ(spin->Text(), "12");
    EXPECT_DOUBLE_EQ(spin->Value(), 12);
    display.PressKey(VK_UP);
    display.PumpMessages();
    EXPECT_EQ(spin->Text(), "13");
    // With the editor both keys delete.
    spin->SetEditorEnabled(true);
    for (UINT key : {VK_END, VK_BACK, VK_HOME, VK_DELETE}) display.PressKey(key);
    display.PumpMessages();
    EXPECT_EQ(spin->Text(), "");
}

// A whole-number spin edit a program derives from the base edit, with the base's key rules.
class WholeSpinEdit : public TsBaseSpinEdit {
public:
    using TsBaseSpinEdit::TsBaseSpinEdit;
    void StepUp() override { SetText(std::to_string(std::stoi(Text()) + 1)); }
    void StepDown() override { SetText(std::to_string(std::stoi(Text()) - 1)); }
};

// Without the editor no control character and no clipboard key edits the number, in either
// spin edit: cut, paste and undo as typed characters, Shift+Insert, Shift+Delete.
TEST_F(SpinEdit, WithoutTheEditorNoClipboardKeyChangesTheNumber) {
    auto* whole = Child<WholeSpinEdit>(form, 10, 50, 100, 24);
    spin->SetDecimalPlaces(0);
    struct Key {
        const char* what;
        std::function<void()> press;
    };
    auto shifted = [this](UINT key) {
        display.KeyDown(VK_SHIFT);
        display.PressKey(key);
        display.KeyUp(VK_SHIFT);
    };
    const Key keys[] = {
        {"Ctrl+X", [this] { display.TypeText("\x18"); }},
        {"Ctrl+V", [this] { display.TypeText("\x16"); }},
        {"Ctrl+Z", [this] { display.TypeText("\x1a"); }},
        {"Backspace", [this] { display.TypeText("\x08"); }},
        {"Shift+Insert", [&] { shifted(VK_INSERT); }},
        {"Shift+Delete", [&] { shifted(VK_DELETE); }},
    };
    for (TsBaseSpinEdit* edit : std::vector<TsBaseSpinEdit*>{spin, whole}) {
        for (const Key& key : keys) {
            edit->SetEditorEnabled(true);
            edit->SetText("12");
            edit->SetEditorEnabled(false);
            edit->SetFocus();
            edit->SelectAll();
            SetClipboardText("7");
            display.PumpMessages();
            key.press();
            display.PumpMessages();
            EXPECT_EQ(edit->Text(), "12") << key.what << (edit == spin ? " (decimal)" : " (whole)");
        }
        // Letters and digits are refused too; stepping still changes the number.
        display.TypeText("a5");
        display.PressKey(VK_UP);
        display.PumpMessages();
        EXPECT_EQ(edit->Text(), "13");
    }
    // The whole-number edit still copies (a control character that changes nothing).
    display.TypeText("\x01\x03");
    display.PumpMessages();
    EXPECT_EQ(GetClipboardText(), "13");
}

// Parchdesk's size filter: a 56-pixel box holding "1000.00". Its end, with the caret, stays
// left of the spin buttons, as the box shows it while the user edits it and while it does not.
TEST_F(SpinEdit, TheTextStopsWhereTheButtonsBegin) {
    auto* other = Child<TEdit>(form, 10, 50, 60, 22);
    spin->SetBounds(10, 10, 56, 21);
    spin->SetDecimalPlaces(2);
    spin->SetValue(1000);
    spin->SetFocus();
    display.PressKey(VK_END);
    display.PumpMessages();
    const int buttonLeft = spin->Button().Left();
    POINT caret{};
    GetCaretPos(&caret);
    EXPECT_LE(caret.x, buttonLeft) << "the caret after the last digit";
    // The last digit begins left of the buttons, a digit's width from the caret.
    const LRESULT last = SendMessage(spin->Handle(), EM_POSFROMCHAR, 6, 0);
    EXPECT_LT(static_cast<short>(LOWORD(last)), caret.x);
    auto focused = test::WholeWindowImage(*form, *spin);
    SavePng(focused->Handle(), test::PicturePath("spin_edit_1000_focused.png"));
    other->SetFocus();
    display.PumpMessages();
    SavePng(test::WholeWindowImage(*form, *spin)->Handle(), test::PicturePath("spin_edit_1000.png"));
}

TEST_F(SpinEdit, StepsByKeysButtonsAndWheel) {
    int handlerCalls = 0;
    struct Case {
        const char* what;
        bool upHandler;
        bool readOnly;
        double expected;  // from 5, increment 0.5
    };
    const Case cases[] = {
        {"up key", false, false, 5.5},      {"down key", false, false, 4.5},    {"up button", false, false, 5.5},
        {"down button", false, false, 4.5}, {"wheel notch", false, false, 5.5}, {"two notches down", false, false, 4},
        {"small wheel", false, false, 5},   {"up key", true, false, 5},         {"up button", true, false, 5},
        {"wheel notch", true, false, 5.5},  {"up key", false, true, 5},         {"wheel notch", false, true, 5},
    };
    for (const Case& c : cases) {
        spin->SetIncrement(0.5);
        spin->SetReadOnly(false);
        spin->SetValue(5);
        spin->OnUpClick = c.upHandler ? TNotifyEvent([&](TObject*) { ++handlerCalls; }) : TNotifyEvent();
        spin->SetReadOnly(c.readOnly);
        spin->SetFocus();
        display.PumpMessages();
        std::string what = c.what;
        if (what == "up key") display.PressKey(VK_UP);
        if (what == "down key") display.PressKey(VK_DOWN);
        if (what == "up button") display.Click(UpHalf().x, UpHalf().y);
        if (what == "down button") display.Click(DownHalf().x, DownHalf().y);
        POINT middle = spin->ClientToScreen({20, 10});
        display.MoveMouse(middle.x, middle.y);
        if (what == "wheel notch") display.Wheel(120);
        if (what == "two notches down") display.Wheel(-240);
        if (what == "small wheel") display.Wheel(60);
        display.PumpMessages();
        EXPECT_DOUBLE_EQ(spin->Value(), c.expected) << c.what << " handler " << c.upHandler << " ro " << c.readOnly;
    }
    EXPECT_EQ(handlerCalls, 2);
}

// Skinned, a disabled edit draws its buttons greyed into its own face: the buttons' window must
// not cover it, also when the edit was disabled before the skin came.
TEST_F(SpinEdit, ButtonsGiveWayToTheDisabledFaceWhateverCameFirst) {
    manager.SkinData().SkinActive = false;
    auto* early = Child<TsDecimalSpinEdit>(form, 10, 50, 100, 24);
    early->HandleNeeded();
    early->SetEnabled(false);
    EXPECT_TRUE(early->Button().Visible()) << "unskinned, the buttons draw their own disabled look";
    manager.SkinData().SkinActive = true;
    const auto send = [&](int command) {
        TMessage message = MakeSkinCommand(command, &manager);
        early->Perform(message.Msg, message.WParam, message.LParam);
    };
    send(scSkinLoaded);
    EXPECT_FALSE(early->Button().Visible()) << "disabled before the skin came";
    early->SetEnabled(true);
    EXPECT_TRUE(early->Button().Visible());
    early->SetEnabled(false);
    EXPECT_FALSE(early->Button().Visible()) << "disabled while skinned";
    send(scSkinRemoved);
    EXPECT_TRUE(early->Button().Visible()) << "the skin removed";
}

// A picture given to a half replaces its arrow there; the half goes back to its arrow when the
// spin button is enabled or disabled.
TEST_F(SpinEdit, AGlyphReplacesTheArrowOfItsHalf) {
    TBitmap glyph(7, 7, pf24bit);
    glyph.Canvas().Brush().SetColor(clWhite);  // the bottom-left colour is the transparent one
    glyph.Canvas().FillRect(RECT{0, 0, 7, 7});
    glyph.Canvas().Brush().SetColor(static_cast<TColor>(0x1010E0));
    glyph.Canvas().FillRect(RECT{1, 0, 7, 6});
    TsSpinButton& button = spin->Button();
    auto redPixels = [&](int top, int bottom) {
        auto shown = test::RepaintedImage(display, *form, button);
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < shown->Width(); ++x) count += (test::PixelAt(*shown, x, y) & 0xFFFFFF) == 0xE01010u;
        return count;
    };
    const int middle = button.Height() / 2;
    EXPECT_EQ(redPixels(0, button.Height()), 0);
    button.SetUpGlyph(&glyph);
    display.PumpMessages();
    EXPECT_GT(redPixels(0, middle), 20) << "the up half shows the picture";
    EXPECT_EQ(redPixels(middle, button.Height()), 0) << "the down half keeps its arrow";
    EXPECT_TRUE(button.DownGlyph().Empty());
    button.SetEnabled(false);
    button.SetEnabled(true);
    EXPECT_TRUE(button.UpGlyph().Empty());
    EXPECT_EQ(redPixels(0, button.Height()), 0);
}

// The arrow of a half stays where it is while the half is held down; only the face shows the
// press.
// Where the halves' section fades, a half fades to its hot look as the mouse comes and back as it
// goes, frame by frame on the clock; where it does not, the new look shows at once.
TEST_F(SpinEdit, AHalfFadesBetweenItsLooksWhereItsSectionFades) {
    TsGeneralData* section = nullptr;
    for (TsGeneralData& s : manager.Tables().Sections)
        if (s.SectionName == "SPEEDBUTTON_SMALL") section = &s;
    ASSERT_NE(section, nullptr);
    section->Color = section->StateProps[0].Color = 0x808080;
    section->HotColor = section->StateProps[1].Color = 0x202020;
    section->FadingIterations = 6;
    TsSpinButton& button = spin->Button();
    const POINT away = form->ClientToScreen({200, 80});
    auto face = [&] { return test::PixelAt(*test::ScreenImage(*form, button), 2, 2) & 0xFF; };
    for (bool fading : {true, false}) {
        SCOPED_TRACE(fading ? "fading" : "not fading");
        section->FadingEnabled = fading;
        spin->SkinData().UpdateIndexes();
        display.MoveMouse(away.x, away.y);
        display.PumpMessages();
        RunClock(200);
        const auto normal = test::PixelAt(*test::RepaintedImage(display, *form, button), 2, 2) & 0xFF;
        display.MoveMouse(UpHalf().x, UpHalf().y);
        display.PumpMessages();
        RunClock(20);
        const auto partway = face();
        RunClock(200);
        const auto hot = face();
        ASSERT_LT(hot, normal);
        if (fading) {
            EXPECT_GT(partway, hot) << "on its way";
            EXPECT_LT(partway, normal) << "on its way";
        } else {
            EXPECT_EQ(partway, hot) << "at once";
        }
        display.MoveMouse(away.x, away.y);
        display.PumpMessages();
        RunClock(20);
        if (fading) {
            EXPECT_LT(face(), normal) << "fading back";
        }
        RunClock(200);
        EXPECT_EQ(face(), normal);
    }
    // A repaint of the edit (its number changed) ends a half's fade: the half shows its new look.
    section->FadingEnabled = true;
    display.MoveMouse(UpHalf().x, UpHalf().y);
    display.PumpMessages();
    RunClock(20);
    spin->SetValue(spin->Value() + 1);
    display.PumpMessages();
    const auto atOnce = face();
    RunClock(200);
    EXPECT_EQ(atOnce, face());
}

TEST_F(SpinEdit, AHeldHalfKeepsItsArrowInPlace) {
    TsSpinButton& button = spin->Button();
    const int middle = button.Height() / 2;
    // The bounds of the up half's pixels that differ from its face in its middle row's first
    // column inside the edge.
    auto arrowBounds = [&] {
        auto shown = test::RepaintedImage(display, *form, button);
        RECT r{button.Width(), middle, -1, -1};
        const std::uint32_t face = test::PixelAt(*shown, 2, middle / 2) & 0xFFFFFF;
        for (int y = 2; y < middle - 1; ++y)
            for (int x = 2; x < button.Width() - 2; ++x)
                if ((test::PixelAt(*shown, x, y) & 0xFFFFFF) != face) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    };
    for (bool skinned : {true, false}) {
        manager.SkinData().SkinActive = skinned;
        spin->SkinData().UpdateIndexes();
        const RECT released = arrowBounds();
        ASSERT_GT(released.right, released.left) << "skinned " << skinned << ": an arrow is drawn";
        display.MoveMouse(UpHalf().x, UpHalf().y);
        display.MouseDown();
        display.PumpMessages();
        const RECT held = arrowBounds();
        display.MouseUp();
        display.PumpMessages();
        EXPECT_EQ(held.left, released.left) << "skinned " << skinned;
        EXPECT_EQ(held.top, released.top) << "skinned " << skinned;
        EXPECT_EQ(held.right, released.right) << "skinned " << skinned;
        EXPECT_EQ(held.bottom, released.bottom) << "skinned " << skinned;
    }
}

TEST_F(SpinEdit, HeldButtonRepeatsOnTheClockWhileItKeepsTheMouse) {
    spin->SetDecimalPlaces(0);
    struct Step {
        int ms;
        double value;
    };
    spin->SetValue(0);
    display.MoveMouse(UpHalf().x, UpHalf().y);
    display.MouseDown();
    display.PumpMessages();
    EXPECT_DOUBLE_EQ(spin->Value(), 0) << "a press alone does not step";
    for (const Step& s : {Step{390, 0}, Step{20, 1}, Step{100, 2}, Step{100, 3}}) {
        RunClock(s.ms);
        EXPECT_DOUBLE_EQ(spin->Value(), s.value);
    }
    // Off the button the repeat goes on (the capture stays); released there, no extra step.
    POINT away = form->ClientToScreen({200, 80});
    display.MoveMouse(away.x, away.y);
    RunClock(100);
    EXPECT_DOUBLE_EQ(spin->Value(), 4);
    display.MouseUp();
    display.PumpMessages();
    RunClock(500);
    EXPECT_DOUBLE_EQ(spin->Value(), 4);
    EXPECT_FALSE(spin->Button().UpButton().Repeating());

    // A short click steps once, on release.
    display.Click(DownHalf().x, DownHalf().y);
    display.PumpMessages();
    RunClock(500);
    EXPECT_DOUBLE_EQ(spin->Value(), 3);
}

// Pasted text stays when it is a number, in any form a number is written in; otherwise the
// previous value comes back in its shortest form.
TEST_F(SpinEdit, PasteKeepsOnlyNumbers) {
    struct Case {
        long double before;
        std::string clipboard;
        std::string text;
        long double value;
    };
    const Case cases[] = {
        {7, "42.25", "42.25", 42.25},
        {7, "abc", "7", 7},
        {7, "1e5", "1e5", 100000},
        {7, " 12 ", " 12 ", 12},
        {7, "--3", "7", 7},
        {7, "-0.5", "-0.5", -0.5},
        {7, "1e4000", "1e4000", 1e4000L},  // beyond the doubles, not beyond the value
        {7, "1e5000", "7", 7},
        {1e20, "x", "1E20", 1e20},
        {-1e400L, "x", "-1E400", -1e400L},
        {0.00001L, "x", "1E-5", 0.00001L},
        {2.5, "1.2.3", "2.5", 2.5},
    };
    for (const Case& c : cases) {
        spin->SetDecimalPlaces(2);
        spin->SetValue(c.before);
        spin->SelectAll();
        SetClipboardText(c.clipboard);
        EXPECT_NO_THROW(spin->Perform(WM_PASTE, 0, 0)) << c.clipboard;
        EXPECT_EQ(spin->Text(), c.text) << c.clipboard;
        EXPECT_EQ(spin->Value(), c.value) << c.clipboard;
    }
}

TEST_F(SpinEdit, NumberTextReadsWhatANumberIsWrittenAs) {
    struct Case {
        const char* text;
        bool number;
        double value;
    };
    const Case cases[] = {
        {"12", true, 12},       {"-1.5", true, -1.5},  {"+.25", true, 0.25},  {"3.", true, 3},
        {"1e3", true, 1000},    {"2.5E-1", true, 0.25}, {" 1 ", true, 1},     {"-1E20", true, -1e20},
        {"", false, 0},         {"-", false, 0},        {"+", false, 0},      {".", false, 0},
        {"-.", false, 0},       {"1e", false, 0},       {"e5", false, 0},     {"1e+", false, 0},
        {"1.2.3", false, 0},    {"inf", false, 0},      {"nan", false, 0},    {"3-5", false, 0},
        {"0x10", false, 0},     {"1 2", false, 0},      {"1e5000", false, 0}, {"1,5", false, 0},
        {"2E-600", true, 0},    {"-1e-999", true, 0},
    };
    for (const Case& c : cases) {
        double value = 0;
        EXPECT_EQ(TryReadSpinNumber(c.text, value), c.number) << c.text;
        if (c.number) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
    const struct {
        long double value;
        int decimals;
        const char* text;
    } written[] = {
        {1e17, 2, "100000000000000000.00"},  // 18 integer digits: still fixed
        {1e18, 2, "1E18"},                   // more: scientific
        {-1e20, 0, "-1E20"},
        {-2.345, 2, "-2.35"},
        {-0.001, 2, "0.00"},
        {1.5e400L, 2, "1.5E400"},  // beyond the doubles, still a number
        {-1e-400L, 2, "0.00"},
    };
    for (const auto& w : written) {
        EXPECT_EQ(SpinValueText(w.value, w.decimals), w.text) << w.text;
        long double back = 0;
        EXPECT_TRUE(TryReadSpinNumber(w.text, back)) << w.text << " reads back";
    }
}

// Read from a description, a spin button lays out its halves once it is loaded (not while it
// is read).
TEST_F(SpinEdit, ALoadedSpinButtonLaysOutItsHalves) {
    auto* button = new TsSpinButton(form);
    {
        TComponentLoader loader;
        loader.Read(button);
        button->SetParent(form);
        button->SetBounds(150, 10, 20, 30);
        loader.Finish();
    }
    EXPECT_EQ(button->UpButton().BoundsRect(), (RECT{0, 0, 20, 15}));
    EXPECT_EQ(button->DownButton().BoundsRect(), (RECT{0, 15, 20, 30}));
}

}  // namespace
}  // namespace parch
