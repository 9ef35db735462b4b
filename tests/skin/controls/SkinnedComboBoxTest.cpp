// The skinned combo box: painting with nothing to show, the read-only guards for keys, clicks
// and commands, colours after the skin is removed, the list's adapter, the frame paint while
// skin painting is suspended, and a contact sheet of the box in its states.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/PngFile.h"
#include "platform/win/ComboBoxClass.h"
#include "platform/win/Compositor.h"
#include "platform/win/Focus.h"
#include "platform/win/TextInput.h"
#include "skin/controls/sComboBox.h"
#include "skin/controls/sGroupBox.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sSkinnedForms.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

// Reaches the item drawing the window class calls for list and edit items.
class ProbedComboBox : public TsComboBox {
public:
    using TsComboBox::TsComboBox;
    // Points the control's canvas at the given DC, calls the protected DrawItem, then puts back
    // the previous handle, or null if none was allocated, so the canvas does not keep a DC its
    // caller will free.
    void DrawItemInto(HDC dc, int index, RECT r, TOwnerDrawState state) {
        HDC saved = Canvas().HandleAllocated() ? Canvas().Handle() : nullptr;
        Canvas().SetHandle(dc);
        DrawItem(index, r, state);
        Canvas().SetHandle(saved);
    }
};

// Fixture for the combo box tests: a shown skinned form on which NewCombo stacks boxes 30 pixels
// apart, optionally under another parent, with their handles made and messages pumped.
class SkinnedComboBox : public test::SkinnedForm {
protected:
    void SetUp() override { ShowSkinnedForm(300, 200); }
    ProbedComboBox* NewCombo(TComboBoxStyle style, std::vector<std::string> items, TWinControl* parent = nullptr) {
        auto* combo = Child<ProbedComboBox>(parent ? parent : form, 10, 10 + 30 * count++, 160, 22);
        combo->SetStyle(style);
        for (const std::string& item : items) combo->Items().Add(item);
        combo->HandleNeeded();
        display.PumpMessages();
        return combo;
    }
    // Runs both paint routes. The invalidate-and-pump drives the real WM_PAINT, and WM_PRINT draws
    // client and frame into a throwaway bitmap. Callers only check that nothing throws.
    void Paint(TWinControl* control) {
        control->Invalidate();
        display.PumpMessages();
        auto printed = NewPf32Bitmap(control->Width(), control->Height());
        control->Perform(WM_PRINT, reinterpret_cast<WPARAM>(printed->Canvas().Handle()), PRF_CLIENT | PRF_NONCLIENT);
    }

    int count = 0;
};

TEST_F(SkinnedComboBox, NothingToShowPaintsWithoutRaising) {
    struct Case {
        TComboBoxStyle style;
        std::vector<std::string> items;
        bool focused;
    };
    // Covers empty lists, items with none selected, the editable style and the owner-drawn style,
    // focused and not.
    const Case cases[] = {
        {csDropDownList, {}, false},
        {csDropDownList, {}, true},
        {csDropDownList, {"one", "two"}, true},  // items, none selected
        {csDropDown, {}, false},
        {csOwnerDrawFixed, {}, true},
    };
    for (const Case& c : cases) {
        ProbedComboBox* combo = NewCombo(c.style, c.items);
        ASSERT_TRUE(combo->SkinData().IsSkinned());
        ASSERT_EQ(combo->ItemIndex(), -1);
        if (c.focused) combo->SetFocus();
        EXPECT_NO_THROW(Paint(combo)) << static_cast<int>(c.style);
        // The list's focus item of an empty list, and the edit part, for index -1.
        auto item = NewPf32Bitmap(100, 18);
        // Three states are tried: the list's focus item, a selected focus item, and the edit part
        // (ODS_COMBOBOXEDIT). Each is drawn for index -1 and for index 5, which is past every list
        // here.
        for (TOwnerDrawState state : {TOwnerDrawState{odFocused}, TOwnerDrawState{odSelected | odFocused},
                                      TOwnerDrawState{ODS_COMBOBOXEDIT | odSelected}}) {
            EXPECT_NO_THROW(combo->DrawItemInto(item->Canvas().Handle(), -1, RECT{0, 0, 100, 18}, state));
            EXPECT_NO_THROW(combo->DrawItemInto(item->Canvas().Handle(), 5, RECT{0, 0, 100, 18}, state));
        }
    }
    // Unskinned as well.
    manager.SkinData().SkinActive = false;
    ProbedComboBox* plain = NewCombo(csDropDownList, {});
    auto item = NewPf32Bitmap(100, 18);
    EXPECT_NO_THROW(plain->DrawItemInto(item->Canvas().Handle(), -1, RECT{0, 0, 100, 18}, odFocused));
}

TEST(ComboReadOnlyKeys, BlockedKeysAreTheSelectingOnes) {
    struct Case {
        WPARAM key;
        bool blocked;
    };
    const Case cases[] = {{VK_SPACE, true}, {VK_PRIOR, true},   {VK_END, true}, {VK_HOME, true}, {VK_LEFT, true},
                          {VK_DOWN, true},  {'9', true},        {'A', true},    {'Z', true},     {VK_F4, true},
                          {VK_TAB, false},  {VK_RETURN, false}, {'0', false},   {0x72, false},   {VK_INSERT, false}};
    // The second argument is the read-only flag, so each key in the table is tested with read-only
    // on.
    for (const Case& c : cases) EXPECT_EQ(ComboReadOnlyBlocksKey(c.key, true), c.blocked) << c.key;
    // With read-only off, no key is blocked, not even F4.
    EXPECT_FALSE(ComboReadOnlyBlocksKey(VK_F4, false));
}

TEST_F(SkinnedComboBox, ReadOnlyKeepsSelectionAndTextButTakesFocusAndDoubleClicks) {
    ProbedComboBox* combo = NewCombo(csDropDownList, {"alpha", "beta", "gamma"});
    combo->SetItemIndex(0);
    int doubleClicks = 0, dropDowns = 0;
    combo->OnDblClick = [&](TObject*) { ++doubleClicks; };
    combo->OnDropDown = [&](TObject*) { ++dropDowns; };
    for (bool readOnly : {true, false}) {
        combo->ReadOnly = readOnly;
        combo->SetItemIndex(0);
        // Focus goes to the form first, so the click itself must bring focus to the box.
        form->SetFocus();
        display.PumpMessages();
        POINT p = At(combo, 20, 10);
        display.Click(p.x, p.y);
        display.PumpMessages();
        EXPECT_TRUE(combo->ComboFocused()) << readOnly;
        // The click opens the list only while editable.
        EXPECT_EQ(combo->DroppedDown(), !readOnly) << readOnly;
        if (combo->DroppedDown()) {
            combo->SetDroppedDown(false);
            display.PumpMessages();
        }
        combo->SetFocus();
        // Down, then "g" (the first letter of gamma), then F4. An editable box leaves item 0 and
        // drops its list; a read-only one keeps item 0 and stays shut.
        display.PressKey(VK_DOWN);
        display.TypeText("g");
        display.PressKey(VK_F4);
        display.PumpMessages();
        EXPECT_EQ(combo->ItemIndex() == 0, readOnly) << readOnly;
        EXPECT_EQ(combo->DroppedDown(), !readOnly) << readOnly;
        if (combo->DroppedDown()) {
            combo->SetDroppedDown(false);
            display.PumpMessages();
        }
    }
    // The read-only pass adds no drop-downs, so the count holds only the editable pass's click and
    // F4.
    EXPECT_EQ(dropDowns, 2);  // only while editable: the click and F4
    combo->ReadOnly = true;
    POINT p = At(combo, 20, 10);
    // In read-only mode a double-click still reaches OnDblClick but opens nothing.
    display.DoubleClick(p.x, p.y);
    display.PumpMessages();
    EXPECT_GE(doubleClicks, 1);
    EXPECT_FALSE(combo->DroppedDown());
}

TEST_F(SkinnedComboBox, ReadOnlyEditPartRefusesTypingAndClipboard) {
    ProbedComboBox* combo = NewCombo(csDropDown, {"alpha", "beta"});
    combo->SetText("kept");
    combo->ReadOnly = true;
    combo->SetFocus();
    display.TypeText("xyz");
    display.PumpMessages();
    // These go straight to the edit window, past the keyboard path, so the edit's own guard is
    // what keeps "kept".
    SendMessage(combo->EditHandle(), WM_CLEAR, 0, 0);
    SendMessage(combo->EditHandle(), WM_CUT, 0, 0);
    EXPECT_EQ(combo->Text(), "kept");
}

// Alt+Down and Alt+Up at the edit part of a read-only box drop no list, so no click can pick
// another item behind a text that shows the old one; an editable box drops it.
TEST_F(SkinnedComboBox, ReadOnlyEditPartDropsNoListOnAltArrows) {
    // csDropDown has an edit part, which is where focus lands, as the assertion below checks.
    ProbedComboBox* combo = NewCombo(csDropDown, {"alpha", "beta", "gamma"});
    combo->SetItemIndex(0);
    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "editable");
        combo->ReadOnly = readOnly;
        for (UINT arrow : {VK_DOWN, VK_UP}) {
            combo->SetFocus();
            display.PumpMessages();
            ASSERT_EQ(GetFocus(), combo->EditHandle());
            // VK_MENU held down around the arrow makes the Alt+arrow chord.
            display.KeyDown(VK_MENU);
            display.PressKey(arrow);
            display.KeyUp(VK_MENU);
            display.PumpMessages();
            EXPECT_EQ(combo->DroppedDown(), !readOnly) << arrow;
            if (combo->DroppedDown()) {
                combo->SetDroppedDown(false);
                display.PumpMessages();
            }
            // Index and text stay the same in both modes, because each opened list is closed again
            // without a choice.
            EXPECT_EQ(combo->ItemIndex(), 0);
            EXPECT_EQ(combo->Text(), "alpha");
        }
    }
}

TEST_F(SkinnedComboBox, DescribedTypingSelectsByTheRunAndDropsTheListUnlessReadOnly) {
    // With the clock held, the five typed letters come with no time between them, so "blueb" is
    // matched as one run and reaches blueberry rather than blue.
    display.Clock().SetAutoAdvance(false);
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        ProbedComboBox* combo = NewCombo(csDropDownList, {"banana", "blue", "blueberry"});
        // The properties are set by name, as a form description would set them.
        combo->SetPropertyText("AutoComplete", "True");
        combo->SetPropertyText("AutoDropDown", "True");
        combo->ReadOnly = readOnly;
        combo->SetFocus();
        display.TypeText("blueb");
        display.PumpMessages();
        // Read-only leaves the text empty because nothing was selected before typing.
        EXPECT_EQ(combo->Text(), readOnly ? "" : "blueberry");
        EXPECT_EQ(combo->DroppedDown(), !readOnly);
        combo->SetDroppedDown(false);
        display.PumpMessages();
        // One second passes before the next round, so the second box's typing does not continue
        // this run.
        display.AdvanceTime(1000);
    }
}

// The described ImeMode holds while the skinned combo box's edit has the focus.
TEST_F(SkinnedComboBox, DescribedImeModeClosesComposedTextWhileTheEditHasTheFocus) {
    ProbedComboBox* open = NewCombo(csDropDown, {"alpha"});
    ProbedComboBox* closed = NewCombo(csDropDown, {"beta"});
    // Only closed gets imDisable, so focus moving between the two edits must switch text input off
    // and on.
    closed->SetPropertyText("ImeMode", "imDisable");
    closed->SetPropertyText("ImeName", "Chinese (Simplified) - Pinyin");
    closed->SetFocus();
    display.PumpMessages();
    EXPECT_EQ(GetFocus(), closed->EditHandle());
    EXPECT_FALSE(win::TextInputOpen());
    open->SetFocus();
    display.PumpMessages();
    EXPECT_TRUE(win::TextInputOpen());
    // The IME name is kept as given.
    EXPECT_EQ(closed->ImeName, "Chinese (Simplified) - Pinyin");
}

TEST_F(SkinnedComboBox, SkinRemovalRestoresOnlyColoursThatAreNotCustom) {
    struct Case {
        bool customColor, customFont;
        TColor color, fontColor;
    };
    // The colour goes back to clWindow and the font colour to clWindowText only where the matching
    // custom flag is off; a custom value keeps red or blue.
    const Case cases[] = {{false, false, clWindow, clWindowText},
                          {true, false, clRed, clWindowText},
                          {false, true, clWindow, clBlue},
                          {true, true, clRed, clBlue}};
    for (const Case& c : cases) {
        ProbedComboBox* combo = NewCombo(csDropDown, {"a"});
        combo->SkinData().SetCustomColor(c.customColor);
        combo->SkinData().SetCustomFont(c.customFont);
        // The colours are set after the flags, so removal decides, by the flags alone, which of
        // them to keep.
        combo->SetColor(clRed);
        combo->Font().SetColor(clBlue);
        combo->Perform(SkinCommandMessage, MAKEWPARAM(0, scSkinRemoved), reinterpret_cast<LPARAM>(&manager));
        EXPECT_EQ(combo->Color(), c.color) << c.customColor << c.customFont;
        EXPECT_EQ(combo->Font().Color(), c.fontColor) << c.customColor << c.customFont;
    }
}

// The adapter is null before the first drop and is made on it. A second drop reuses the same
// pointer. Skin removal takes the adapter away.
TEST_F(SkinnedComboBox, ListGetsItsAdapterOnceAndLosesItWithTheSkin) {
    ProbedComboBox* combo = NewCombo(csDropDownList, {"alpha", "beta"});
    EXPECT_EQ(combo->ListAdapter(), nullptr);
    combo->SetFocus();
    combo->SetDroppedDown(true);
    display.PumpMessages();
    EXPECT_TRUE(combo->ListDropped());
    TacComboListWnd* adapter = combo->ListAdapter();
    ASSERT_NE(adapter, nullptr);
    combo->SetDroppedDown(false);
    display.PumpMessages();
    EXPECT_FALSE(combo->ListDropped());
    combo->SetDroppedDown(true);
    display.PumpMessages();
    EXPECT_EQ(combo->ListAdapter(), adapter);
    combo->SetDroppedDown(false);
    display.PumpMessages();
    combo->Perform(SkinCommandMessage, MAKEWPARAM(0, scSkinRemoved), reinterpret_cast<LPARAM>(&manager));
    EXPECT_EQ(combo->ListAdapter(), nullptr);
}

// The list shows DropDownCount lines: 16 from the start, and a later count reaches the window.
TEST_F(SkinnedComboBox, DropDownCountReachesTheWindow) {
    ProbedComboBox* combo = NewCombo(csDropDownList, {"one", "two"});
    EXPECT_EQ(SendMessage(combo->Handle(), CB_GETMINVISIBLE, 0, 0), 16);
    combo->SetDropDownCount(5);
    EXPECT_EQ(SendMessage(combo->Handle(), CB_GETMINVISIBLE, 0, 0), 5);
}

TEST_F(SkinnedComboBox, ButtonRectanglesByStyleAndReading) {
    ProbedComboBox* combo = NewCombo(csDropDown, {});
    // The button is one pixel wider than a scroll bar and sits 2 pixels in from the right, top and
    // bottom. For example, with a 17-pixel scroll bar and a 160-wide box, it spans x = 140..158.
    const int b = GetSystemMetrics(SM_CXVSCROLL) + 1;
    RECT r = combo->ButtonRect();
    EXPECT_EQ(r.left, combo->Width() - b - 2);
    EXPECT_EQ(r.right - r.left, b);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.bottom, combo->Height() - 2);
    combo->SetBiDiMode(bdRightToLeft);
    // Right-to-left reading puts the button 2 pixels in from the left.
    EXPECT_EQ(combo->ButtonRect().left, 2);
    combo->SetStyle(csSimple);
    r = combo->ButtonRect();
    // csSimple has no button, so its width is 0.
    EXPECT_EQ(r.right - r.left, 0);
}

TEST_F(SkinnedComboBox, PrintEqualsTheScreen) {
    for (TComboBoxStyle style : {csDropDownList, csDropDown}) {
        ProbedComboBox* combo = NewCombo(style, {"alpha", "beta"});
        combo->SetItemIndex(1);
        combo->SkinData().Invalidate();
        display.PumpMessages();
        WindowPixels pixels(form);
        auto screen = NewPf32Bitmap(combo->Width(), combo->Height());
        for (int y = 0; y < combo->Height(); ++y)
            for (int x = 0; x < combo->Width(); ++x) {
                // The screen is read as COLORREF values and repacked as 0xFFRRGGBB, the bitmap's
                // layout, so it compares exactly with the print.
                COLORREF c = pixels.AtWindow(combo, x, y);
                test::PixelAt(*screen, x, y) = 0xFF000000u | (std::uint32_t{GetRValue(c)} << 16) |
                                               (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
            }
        auto printed = NewPf32Bitmap(combo->Width(), combo->Height());
        combo->Perform(WM_PRINT, reinterpret_cast<WPARAM>(printed->Canvas().Handle()), PRF_CLIENT | PRF_NONCLIENT);
        EXPECT_EQ(test::DifferingPixels(*screen, *printed), 0) << static_cast<int>(style);
    }
}

// The arrow's see-through pixels show the button's face under them, not the box's colour: the
// internal skin's box is white and its button grey, and a white square stood in the button.
TEST_F(SkinnedComboBox, TheArrowsSeeThroughPixelsShowTheButtonUnderThem) {
    ProbedComboBox* combo = NewCombo(csDropDownList, {"alpha"});
    combo->SetItemIndex(0);
    display.PumpMessages();
    auto printed = NewPf32Bitmap(combo->Width(), combo->Height());
    combo->Perform(WM_PRINT, reinterpret_cast<WPARAM>(printed->Canvas().Handle()), PRF_CLIENT | PRF_NONCLIENT);
    const RECT button = combo->ButtonRect();
    const int glyphWidth = 16;  // the internal skin's arrow frames
    // The top-left of a 16-wide arrow frame centred in the button, with the frame's height taken
    // from GlyphHeight.
    const POINT at{button.left + (button.right - button.left - glyphWidth) / 2,
                   (combo->Height() - combo->GlyphHeight()) / 2};
    const TsGeneralData* box = combo->SkinData().Section();
    ASSERT_NE(box, nullptr);
    const std::uint32_t boxColour = ColorToRGB(static_cast<TColor>(box->Color));
    // ColorToRGB puts red in the low byte; swapping red and blue gives the bitmap's pixel layout.
    const std::uint32_t boxPixel = ((boxColour & 0xFF) << 16) | (boxColour & 0xFF00) | ((boxColour >> 16) & 0xFF);
    // Beside the arrow, inside the arrow's frame: a see-through pixel of the skin's picture.
    const std::uint32_t inside = test::PixelAt(*printed, at.x + 3, at.y + 8) & 0xFFFFFF;
    EXPECT_NE(inside, boxPixel);
    // The skin's button section is looked up to show its colour is not the box's, which is what
    // makes the first check meaningful.
    const int buttonFace = GetSectionIndex(manager.Tables(), "COMBOBTN");
    ASSERT_GE(buttonFace, 0);
    EXPECT_NE(ColorToRGB(static_cast<TColor>(manager.Tables().Sections[static_cast<size_t>(buttonFace)].Color)), boxColour)
        << "the skin's button and box differ, so the case shows the fault";
}

// A frame paint draws the box only while skin painting is suspended (its own paints are left
// out then); otherwise the box's paints draw it and the frame paint leaves it alone.
TEST_F(SkinnedComboBox, AFramePaintDrawsTheBoxOnlyWhileSkinPaintingIsSuspended) {
    // A dark colour that no skin paint is expected to use. The window DC is filled with it before
    // the frame paint, so any part left unpainted still shows it.
    constexpr std::uint32_t scribble = 0x0A0A0A;
    ProbedComboBox* combo = NewCombo(csDropDownList, {"alpha", "beta"});
    combo->SetItemIndex(1);
    display.PumpMessages();
    auto shownAfterFramePaint = [&] {
        HDC dc = GetWindowDC(combo->Handle());
        FillRectWithColor(dc, RECT{0, 0, combo->Width(), combo->Height()}, static_cast<TColor>(scribble));
        ReleaseDC(combo->Handle(), dc);
        SendMessage(combo->Handle(), WM_NCPAINT, 0, 0);
        return test::ScreenImage(*form, *combo);
    };
    auto scribbled = test::FilledBitmap(combo->Width(), combo->Height(), 0xFF000000u | scribble);
    // When not suspended, the frame paint must leave every scribbled pixel in place.
    EXPECT_EQ(test::DifferingPixels(*shownAfterFramePaint(), *scribbled), 0) << "not suspended";
    std::unique_ptr<TBitmap> shown;
    {
        TsSkinPaintingSuspension suspended;
        shown = shownAfterFramePaint();
    }
    auto printed = NewPf32Bitmap(combo->Width(), combo->Height());
    combo->Perform(WM_PRINT, reinterpret_cast<WPARAM>(printed->Canvas().Handle()), PRF_CLIENT | PRF_NONCLIENT);
    // While suspended, the frame paint must draw exactly what a full print draws.
    EXPECT_EQ(test::DifferingPixels(*shown, *printed), 0) << "suspended";
}

// The drawn styles tell the window class how tall the edit field is: a line of the font. The
// shown item, written from the field's top, then fills it evenly, as high above as below.
TEST_F(SkinnedComboBox, FieldIsALineOfTheFontSoTheShownTextSitsInItsMiddle) {
    const auto printed = [](ProbedComboBox* combo) {
        // The skin cache is cleared so each print redraws from scratch.
        combo->SkinData().Invalidate();
        auto picture = NewPf32Bitmap(combo->Width(), combo->Height());
        combo->Perform(WM_PRINT, reinterpret_cast<WPARAM>(picture->Canvas().Handle()), PRF_CLIENT | PRF_NONCLIENT);
        return picture;
    };
    for (TComboBoxStyle style : {csDropDownList, csDropDown}) {
        ProbedComboBox* combo = NewCombo(style, {"Hg"});
        // The field is expected to be the font's line height minus 4, and the box that height plus
        // a 3-pixel frame on each side.
        const int line = GetFontLineHeight(combo->Font().Handle()) - 4;
        EXPECT_EQ(SendMessage(combo->Handle(), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), line);
        EXPECT_EQ(combo->Height(), line + 6) << "the field and its 3-pixel frame";

        const auto empty = printed(combo);
        combo->SetItemIndex(0);
        display.PumpMessages();
        const auto shown = printed(combo);
        // Finds the first and last rows where the print with the item differs from the empty one,
        // scanning from inside the frame to just left of the button.
        int first = -1, last = -1;
        for (int y = 0; y < combo->Height(); ++y)
            for (int x = 3; x < combo->ButtonRect().left - 1; ++x)
                if (test::PixelAt(*empty, x, y) != test::PixelAt(*shown, x, y)) {
                    if (first < 0) first = y;
                    last = y;
                }
        ASSERT_GE(first, 0) << "the item is drawn, style " << static_cast<int>(style);
        // Counts the rows between the frame and the ink. For example, with height 22 and ink on
        // rows 7..14, above is 4 and below is 22 − 3 − 15 = 4.
        const int above = first - 3, below = combo->Height() - 3 - (last + 1);
        EXPECT_LE(std::abs(above - below), 1) << "ink rows " << first << ".." << last << " of " << combo->Height()
                                              << ", style " << static_cast<int>(style);
    }
}

// The list is drawn by its combo, which the list reaches through the combo's parent: the form,
// or a skinned group box as in Parchdesk's option boxes.
// A list dropped from code while the box has no focus paints nothing yet; its paint must still
// leave nothing to paint, frame included, or every message loop would paint it for ever.
TEST_F(SkinnedComboBox, AListDroppedWithoutTheFocusLeavesNothingToPaint) {
    ProbedComboBox* combo = NewCombo(csDropDownList, {"Original", "PNG", "JPEG"});
    combo->SetDroppedDown(true);
    ASSERT_TRUE(combo->DroppedDown());
    ASSERT_NE(GetFocus(), combo->Handle());
    int listPaints = 0;
    MSG msg;
    // The cap of 100 messages makes a list that keeps repainting fail the check instead of hanging
    // the loop.
    while (listPaints < 100 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_PAINT && msg.hwnd == combo->ListHandle()) ++listPaints;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    EXPECT_LE(listPaints, 1);
}

TEST_F(SkinnedComboBox, DroppedListShowsItsItemsAndTheSelection) {
    form->SetClientSize(420, 220);
    auto* box = Child<TsGroupBox>(form, 200, 10, 200, 120);
    box->HandleNeeded();
    const int global = GetSectionIndex(manager.Tables(), "GLOBALINFO");
    ASSERT_GE(global, 0);
    // The hot colour is set to a known value before the boxes exist; the rows are later checked
    // against it.
    manager.Tables().Sections[static_cast<std::size_t>(global)].HotColor = 0xE0F0FF;
    for (TWinControl* parent : {static_cast<TWinControl*>(form), static_cast<TWinControl*>(box)}) {
        // count is reset so the box on the form and the box in the group box sit at the same place
        // in their parents.
        count = 0;
        const std::string where = parent == form ? "form" : "group box";
        ProbedComboBox* combo = NewCombo(csDropDownList, {"Original", "PNG", "JPEG"}, parent);
        combo->SetItemIndex(1);
        const POINT click = At(combo, 20, 10);  // the user's way: the click focuses and drops
        display.Click(click.x, click.y);
        display.PumpMessages();
        ASSERT_TRUE(combo->DroppedDown()) << where;
        const HWND list = combo->ListHandle();
        ASSERT_TRUE(IsWindowVisible(list)) << where;
        HBITMAP picture = CaptureWindow(list);
        ASSERT_NE(picture, nullptr) << where;
        EXPECT_TRUE(
            SavePng(picture, parch::test::PicturePath("combo_box_dropped_list_on_" +
                                                      std::string(parent == form ? "form" : "group_box") + ".png")));
        // The captured picture covers the whole window rectangle, so `at` shifts client
        // coordinates by the client origin minus the window's top-left.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, picture);
        RECT window{}, client{};
        GetWindowRect(list, &window);
        GetClientRect(list, &client);
        POINT origin{0, 0};
        ClientToScreen(list, &origin);
        const auto at = [&](int x, int y) {
            return GetPixel(dc, origin.x - window.left + x, origin.y - window.top + y);
        };
        const int rowHeight = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
        ASSERT_GT(rowHeight, 0);
        const auto darkPixels = [&](int row) {
            int dark = 0;
            for (int y = row * rowHeight; y < (row + 1) * rowHeight; ++y)
                for (int x = 0; x < client.right; ++x) {
                    const COLORREF c = at(x, y);
                    // A pixel whose channels sum to less than 3 × 96 counts as text ink.
                    dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 96;
                }
            return dark;
        };
        EXPECT_GT(darkPixels(0), 0) << "the first item's text, on the " << where;
        EXPECT_GT(darkPixels(2), 0) << "the third item's text, on the " << where;
        // The selected row stands out from the others: its backdrop, right of the text, is the
        // skin's selection.
        const int x = client.right - 6, y = rowHeight / 2;
        EXPECT_NE(at(x, y), at(x, rowHeight + y)) << "the selected row, on the " << where;
        EXPECT_EQ(at(x, rowHeight + y), ColorToRGB(manager.GetSelectionColor(true))) << where;
        // The other rows lie on the skin's window colour (here unlike the box's own), as the
        // extended combo box's rows do.
        EXPECT_EQ(at(x, y), ColorToRGB(manager.GetGlobalHotColor())) << where;
        EXPECT_NE(ColorToRGB(manager.GetGlobalHotColor()), ColorToRGB(combo->Color())) << where;
        // Puts back the DC's original bitmap before freeing both, then closes the list so the next
        // parent starts with no list open.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(picture);
        combo->SetDroppedDown(false);
        display.PumpMessages();
    }
}

TEST_F(SkinnedComboBox, ContactSheet) {
    form->SetClientSize(200, 5 * 30 + 10);
    std::vector<ProbedComboBox*> rows;
    for (int i = 0; i < 5; ++i) {
        ProbedComboBox* row =
            NewCombo(i == 4 ? csDropDown : csDropDownList, {"Portable Network Graphics", "JPEG", "TIFF"});
        row->SetItemIndex(0);
        rows.push_back(row);
    }
    // normal, hot, focused, dropped down, disabled
    POINT hot = At(rows[1], 10, 10);
    display.MoveMouse(hot.x, hot.y);
    display.PumpMessages();
    rows[2]->SetFocus();
    display.PumpMessages();
    rows[4]->SetEnabled(false);
    rows[3]->Perform(CN_COMMAND, MAKEWPARAM(0, 7), 0);  // the list dropped: the button pressed
    // Marks row 3's background stale so its pressed button is drawn afresh.
    rows[3]->SkinData().BackgroundDirty = true;
    for (auto* row : rows) row->SkinData().Invalidate();
    display.PumpMessages();
    auto normal = test::ScreenImage(*form, *rows[0]);
    // Only the focused and dropped rows are asserted to differ from the normal one.
    EXPECT_GT(test::DifferingPixels(*normal, *test::ScreenImage(*form, *rows[2])), 0);
    EXPECT_GT(test::DifferingPixels(*normal, *test::ScreenImage(*form, *rows[3])), 0);
    HBITMAP picture = CaptureWindow(form->Handle());
    EXPECT_TRUE(SavePng(picture, parch::test::PicturePath("combo_box_contact_sheet.png")));
    DeleteObject(picture);
}

}  // namespace
}  // namespace parch
