// The skinned extended combo box: indents and the selection box of its items, the read-only
// guards, painting with nothing selected, and a contact sheet of the box in its states.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "platform/display/PngFile.h"
#include "platform/win/ComboBoxClass.h"
#include "platform/win/Compositor.h"
#include "skin/controls/sComboBoxes.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/acComboAdapters.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

// Fixture for the extended combo box tests. SetUp shows a skinned form and fills a 16×16 image
// list with two solid pictures, and NewCombo stacks each new box 32 pixels below the one before
// it. BackPixel and DrawnItem give the tests a reference colour and one drawn item to compare
// pixel by pixel.
class SkinnedComboBoxEx : public test::SkinnedForm {
protected:
    void SetUp() override {
        ShowSkinnedForm(300, 220);
        images = std::make_unique<TImageList>(nullptr, 16, 16);
        // Each colour fills a whole picture, so any pixel inside an image cell tells which image
        // was drawn: image 0 is 0xFF2060C0 and image 1 is 0xFFC04020.
        for (std::uint32_t colour : {0xFF2060C0u, 0xFFC04020u}) {
            auto picture = NewPf32Bitmap(16, 16);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) test::PixelAt(*picture, x, y) = colour;
            images->Add(picture.get(), nullptr);
        }
    }
    TsComboBoxEx* NewCombo(TComboBoxExStyle style, int itemCount, bool withImages) {
        // count++ puts the n-th box at y = 10 + 32n. Tests that delete a box decrement count, so
        // the next box reuses the freed slot.
        auto* combo = Child<TsComboBoxEx>(form, 10, 10 + 32 * count++, 200, 24);
        combo->SetStyle(style);
        if (withImages) combo->SetImages(images.get());
        for (int i = 0; i < itemCount; ++i)
            combo->ItemsEx().AddItem("Item " + std::to_string(i), i % 2, (i + 1) % 2, -1, i % 3, nullptr);
        combo->HandleNeeded();
        // Pumping lets the new handle's skin hook-up and first paints finish before the caller
        // inspects the box.
        display.PumpMessages();
        return combo;
    }
    // The colour a list item's gap and unselected parts are filled with, as a pixel.
    std::uint32_t BackPixel() {
        // The hot colour goes through the same 32-bit fill the item drawing uses and is read back,
        // so the value has the bitmap's channel order rather than a COLORREF's. Alpha is masked
        // off.
        auto probe = NewPf32Bitmap(1, 1);
        FillBitmapRect32(*probe, RECT{0, 0, 1, 1}, manager.GetGlobalHotColor());
        return test::PixelAt(*probe, 0, 0) & 0xFFFFFF;
    }
    std::unique_ptr<TBitmap> DrawnItem(TsComboBoxEx& combo, int index, TOwnerDrawState state) {
        // 180×18 is the size every pixel position in these tests is measured against.
        auto item = NewPf32Bitmap(180, 18);
        combo.DrawSkinItem(index, RECT{0, 0, 180, 18}, item->Canvas().Handle(), state);
        return item;
    }

    std::unique_ptr<TImageList> images;
    int count = 0;
};

TEST_F(SkinnedComboBoxEx, IndentLeavesAGapInTheListColour) {
    // Without images, only the gap and the caption can put anything on the row.
    TsComboBoxEx* combo = NewCombo(csExDropDownList, 3, false);  // indents 0, 1, 2
    ASSERT_TRUE(combo->SkinData().IsSkinned());
    const std::uint32_t back = BackPixel();
    for (int index : {1, 2}) {
        auto item = DrawnItem(*combo, index, 0);
        // Each indent level is expected to be 10 pixels. For index 2, columns 0..19 must all be
        // background and columns 20..31 must hold some ink.
        const int gap = index * 10;
        int inGap = 0, drawnAfter = 0;
        for (int y = 0; y < 18; ++y) {
            for (int x = 0; x < gap; ++x) inGap += (test::PixelAt(*item, x, y) & 0xFFFFFF) != back;
            for (int x = gap; x < gap + 12; ++x) drawnAfter += (test::PixelAt(*item, x, y) & 0xFFFFFF) != back;
        }
        EXPECT_EQ(inGap, 0) << index;
        EXPECT_GT(drawnAfter, 0) << index;  // the caption starts right after the gap
    }
}

TEST_F(SkinnedComboBoxEx, SelectedItemOfAnEditableBoxHighlightsOnlyTheTextBox) {
    const std::uint32_t back = BackPixel();
    struct Case {
        TComboBoxExStyle style;
        bool wholeRow;
    };
    // csExDropDown has an editable text part and csExDropDownList does not; wholeRow says whether
    // the selection colour should reach the row's right end.
    for (const Case& c : {Case{csExDropDown, false}, Case{csExDropDownList, true}}) {
        TsComboBoxEx* combo = NewCombo(c.style, 2, true);
        auto item = DrawnItem(*combo, 0, odSelected);  // indent 0, image 1 when selected
        // Pixel (8, 9) is the middle of the 16-pixel image cell at indent 0.
        const std::uint32_t imageColumn = test::PixelAt(*item, 8, 9) & 0xFFFFFF;
        // Three columns right of the image, on the top row: this is inside the highlighted text
        // box in both styles.
        const std::uint32_t afterImage = test::PixelAt(*item, 16 + 3, 1) & 0xFFFFFF;
        const std::uint32_t farRight = test::PixelAt(*item, 178, 9) & 0xFFFFFF;
        EXPECT_NE(afterImage, back) << static_cast<int>(c.style);
        // Column 178 is next to the right edge. It keeps the background only in the editable
        // style, where only the text box is highlighted.
        EXPECT_EQ(farRight == back, !c.wholeRow) << static_cast<int>(c.style);
        EXPECT_EQ(imageColumn, 0x00C04020u) << static_cast<int>(c.style);  // the selected image
    }
}

TEST_F(SkinnedComboBoxEx, ReadOnlySwallowsSelectionEditAndDropDown) {
    TsComboBoxEx* combo = NewCombo(csExDropDownList, 3, true);
    combo->SetItemIndex(0);
    int selects = 0;
    combo->OnSelect = [&](TObject*) { ++selects; };
    combo->ReadOnly = true;
    // Each command notification, which the test name calls selection, edit and drop-down, must
    // return 1 while read-only. OnSelect must never fire.
    for (WORD code : {WORD{1}, WORD{5}, WORD{7}}) {
        LRESULT result = combo->Perform(CN_COMMAND, MAKEWPARAM(0, code), 0);
        EXPECT_EQ(result, 1) << code;
    }
    EXPECT_EQ(selects, 0);
    combo->SetFocus();
    display.PressKey(VK_DOWN);
    display.PressKey(VK_END);
    // Every caption starts with "Item", so typing "i" would pick an item by its letter if the
    // guard let it through.
    display.TypeText("i");
    display.PumpMessages();
    EXPECT_EQ(combo->ItemIndex(), 0);
    // A click on the box body must not open the list. This is checked both by the window's state
    // and by the skin's list adapter.
    POINT p = At(combo, 20, 10);
    display.Click(p.x, p.y);
    display.PumpMessages();
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_FALSE(combo->ListDropped());

    combo->ReadOnly = false;
    display.PressKey(VK_DOWN);
    display.PumpMessages();
    // With ReadOnly cleared, the same Down key moves to item 1. This shows the earlier standstill
    // came from ReadOnly and not from lost focus.
    EXPECT_EQ(combo->ItemIndex(), 1);
}

// The adapted list takes the skin's window colour its rows lie on, or the box's own colour, and
// takes it again when the skin is refreshed.
TEST_F(SkinnedComboBoxEx, ListTakesTheWindowColourOrTheBoxColour) {
    const int global = GetSectionIndex(manager.Tables(), "GLOBALINFO");
    ASSERT_GE(global, 0);
    // The hot colour is set before the box exists, so the adapter made on the first drop must read
    // it from the skin's tables.
    manager.Tables().Sections[static_cast<std::size_t>(global)].HotColor = 0xE0F0FF;
    TsComboBoxEx* combo = NewCombo(csExDropDownList, 3, false);
    combo->SetDroppedDown(true);
    display.PumpMessages();
    ASSERT_NE(combo->ListAdapter(), nullptr);
    EXPECT_EQ(ColorToRGB(combo->ListAdapter()->Color()), ColorToRGB(manager.GetGlobalHotColor()));
    combo->SetDroppedDown(false);
    display.PumpMessages();
    // A custom colour makes the refresh below switch the list to the box's own 0x3060A0 instead of
    // the skin's window colour.
    combo->SkinData().SetCustomColor(true);
    combo->SetColor(static_cast<TColor>(0x3060A0));
    combo->Perform(SkinCommandMessage, SkinCommandWParam(scRefreshFromSkin), reinterpret_cast<LPARAM>(&manager));
    EXPECT_EQ(ColorToRGB(combo->ListAdapter()->Color()), 0x3060A0u);
}

// An OnExit handler that throws (a validation abort) must not leave the box deaf to later
// focus changes: each still takes the box out of its hot look.
TEST_F(SkinnedComboBoxEx, AnExitHandlerThatThrowsLeavesLaterFocusChangesHandled) {
    TsComboBoxEx* combo = NewCombo(csExDropDownList, 3, true);
    TsComboBoxEx* other = NewCombo(csExDropDownList, 3, true);
    int exits = 0;
    // Only the first exit throws; later exits are only counted.
    combo->OnExit = [&](TObject*) {
        if (++exits == 1) throw EAbort();
    };
    combo->SetFocus();
    display.PumpMessages();
    // The EAbort escapes the focus change, so it is caught here to let the test go on.
    try {
        other->SetFocus();
    } catch (const EAbort&) {}
    display.PumpMessages();
    ASSERT_EQ(exits, 1);
    // First the box regains focus, then other takes it, so the box loses focus. Before each step
    // MouseInside is forced on, and the focus change must clear it. The second step runs the
    // handler again, so exits ends at 2.
    for (TsComboBoxEx* target : {combo, other}) {
        combo->SkinData().MouseInside = true;
        target->SetFocus();
        EXPECT_FALSE(combo->SkinData().MouseInside) << (target == combo ? "focus gained" : "focus lost");
        display.PumpMessages();
    }
    EXPECT_EQ(exits, 2);
}

TEST_F(SkinnedComboBoxEx, NothingSelectedPaintsWithoutRaising) {
    for (TComboBoxExStyle style : {csExDropDown, csExDropDownList}) {
        for (int items : {0, 2}) {
            TsComboBoxEx* combo = NewCombo(style, items, items > 0);
            ASSERT_EQ(combo->ItemIndex(), -1);
            combo->SetFocus();
            combo->Invalidate();
            EXPECT_NO_THROW(display.PumpMessages());
            auto printed = NewPf32Bitmap(combo->Width(), combo->Height());
            EXPECT_NO_THROW(combo->Perform(WM_PRINT, reinterpret_cast<WPARAM>(printed->Canvas().Handle()), PRF_CLIENT));
            // Index 7 is past every item, since a box has at most 2, and it is drawn selected and
            // focused.
            EXPECT_NO_THROW(DrawnItem(*combo, 7, odSelected | odFocused));
            delete combo;
            // Frees the slot so the next box is placed where this one was.
            --count;
        }
    }
}

// Five rows, with row i selecting item i % 3, are put into five different looks and saved as one
// picture.
TEST_F(SkinnedComboBoxEx, ContactSheet) {
    form->SetClientSize(220, 5 * 32 + 10);
    std::vector<TsComboBoxEx*> rows;
    for (int i = 0; i < 5; ++i) {
        TsComboBoxEx* row = NewCombo(csExDropDownList, 3, true);
        row->SetItemIndex(i % 3);
        rows.push_back(row);
    }
    // normal, hot, focused, dropped down, disabled
    POINT hot = At(rows[1], 10, 10);
    display.MoveMouse(hot.x, hot.y);
    display.PumpMessages();
    rows[2]->SetFocus();
    rows[4]->SetEnabled(false);
    // A drop-down notification sent straight to the box gives row 3 its dropped look without a
    // real list window.
    rows[3]->Perform(CN_COMMAND, MAKEWPARAM(0, 7), 0);
    // Clears each row's skin cache so every row repaints in the state it was just given.
    for (auto* row : rows) row->SkinData().Invalidate();
    display.PumpMessages();
    auto normal = test::ScreenImage(*form, *rows[0]);
    // Only the disabled row is asserted to differ from the normal one; the saved picture is for
    // looking at.
    EXPECT_GT(test::DifferingPixels(*normal, *test::ScreenImage(*form, *rows[4])), 0);
    HBITMAP picture = CaptureWindow(form->Handle());
    EXPECT_TRUE(SavePng(picture, parch::test::PicturePath("combo_box_ex_contact_sheet.png")));
    DeleteObject(picture);
}

}  // namespace
}  // namespace parch
