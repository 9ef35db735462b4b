// The option boxes keep their values valid as the user types them, with the hints that say what
// a value does, and the two extraction ticks never both go off.

#include "tests/app/DesktopFixture.h"

namespace parch {
namespace {

using test::DesktopFixture;
using test::SetCombo;

class ExtractionOptionsTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        ASSERT_TRUE(MakePreviewDocs());
    }
    std::string Doc(const char* name) const { return docs.Path() + name; }
    void ClickOn(TControl& control) {
        const POINT centre = control.ClientToScreen({control.Width() / 2, control.Height() / 2});
        display.Click(centre.x, centre.y);
        Pump();
    }
    // Drops the box's list with a click on its button, as a user does.
    bool DropWithTheMouse(TsComboBox& box) {
        const POINT button = box.ClientToScreen({box.Width() - 6, box.Height() / 2});
        display.Click(button.x, button.y);
        return PumpUntil([&box] { return box.DroppedDown(); });
    }
    void Press(UINT key) {
        display.PressKey(key);
        Pump();
    }
};

using OptionBox = TsComboBox* TMainForm::*;
const std::pair<const char*, OptionBox> kItemBoxes[] = {{"image format", &TMainForm::sComboBoxImageFormat},
                                                       {"DPI", &TMainForm::sComboBoxDPI},
                                                       {"size filter", &TMainForm::sComboBoxSizeFilter}};

// Enter in an open list takes the item the arrows reached and closes the list, and nothing else:
// it presses no button of the window, not even the one clicked last ("Deselect all" unchecked
// every document, Start began a run).
TEST_F(ExtractionOptionsTest, EnterInAnOpenListChoosesTheHighlightedItem) {
    RunDesktop([&](TMainForm& form) {
        ASSERT_TRUE(AddDocuments(form, {Doc("three-pages.pdf")}));
        for (const auto& [name, member] : kItemBoxes) {
            SCOPED_TRACE(name);
            TsComboBox& box = *(form.*member);
            ClickOn(*form.sButtonDeselectAll);
            form.sListViewPDF->Items()[0]->SetChecked(true);
            Pump();
            const int before = box.ItemIndex();
            ASSERT_TRUE(DropWithTheMouse(box));
            Press(VK_DOWN);
            Press(VK_DOWN);
            Press(VK_RETURN);
            EXPECT_FALSE(box.DroppedDown());
            EXPECT_EQ(box.ItemIndex(), before + 2);
            EXPECT_EQ(box.Text(), box.Items().Strings(before + 2));
            EXPECT_TRUE(prompts.Messages.empty()) << prompts.Messages.front().Text;
            EXPECT_FALSE(form.Shared().IsExtracting);
            EXPECT_TRUE(form.sListViewPDF->Items()[0]->Checked()) << "Deselect all was pressed";
            SetCombo(&box, box.Items().Strings(0));
        }
    });
}

// On the closed box the arrows step through the items, as on any drop-down list.
TEST_F(ExtractionOptionsTest, ArrowsOnTheClosedBoxStepThroughItsItems) {
    RunDesktop([&](TMainForm& form) {
        for (const auto& [name, member] : kItemBoxes) {
            SCOPED_TRACE(name);
            TsComboBox& box = *(form.*member);
            box.SetFocus();
            Pump();
            const int before = box.ItemIndex();
            Press(VK_DOWN);
            EXPECT_FALSE(box.DroppedDown());
            EXPECT_EQ(box.ItemIndex(), before + 1);
            EXPECT_EQ(box.Text(), box.Items().Strings(before + 1));
            Press(VK_UP);
            EXPECT_EQ(box.Text(), box.Items().Strings(before));
        }
        EXPECT_TRUE(prompts.Messages.empty());
    });
}

struct TypedOption {
    const char* What;
    TsComboBox* TMainForm::*Box;
    const char* Typed;
    const char* Text;  // what the box holds afterwards
    const char* Hint;
};

TEST_F(ExtractionOptionsTest, TypedTextBecomesAnItemWithItsHint) {
    const TypedOption cases[] = {
        {"unknown format", &TMainForm::sComboBoxImageFormat, "gif", "Original",
         "Output image format: <b>Keep the original</b>"},
        {"forced format", &TMainForm::sComboBoxImageFormat, "JPEG-2000", "JPEG-2000",
         "Forced output image format: <b>JPEG-2000</b> - JPEG-2000 File Format (*.JP2)"},
        {"format in other case", &TMainForm::sComboBoxImageFormat, "png", "Original",
         "Output image format: <b>Keep the original</b>"},
        {"unknown text format", &TMainForm::sComboBoxTextFormat, "Rawx", "Layout",
         "Maintain (as best as possible) the<br>original physical layout of the text"},
        {"raw text", &TMainForm::sComboBoxTextFormat, "Raw", "Raw", "Keep the text in content stream order"},
        {"DPI that is no number", &TMainForm::sComboBoxDPI, "12x", "-", "Output image's DPI<br>Keep the default"},
        {"DPI number", &TMainForm::sComboBoxDPI, "300", "300", ""},
        {"DPI back to the default", &TMainForm::sComboBoxDPI, "-", "-", "Output image's DPI<br>Keep the default"},
    };
    RunDesktop([&](TMainForm& form) {
        for (const TypedOption& c : cases) {
            TsComboBox* box = form.*c.Box;
            SetCombo(box, c.Typed);
            EXPECT_EQ(box->Text(), c.Text) << c.What;
            EXPECT_EQ(box->Hint(), c.Hint) << c.What;
        }
    });
}

// A size filter typed with blanks around it is the filter it names: " None " leaves the size box
// off and says nothing of a filter, also once images are ticked again.
TEST_F(ExtractionOptionsTest, SizeFilterTypedWithBlanksIsTheFilterItNames) {
    RunDesktop([&](TMainForm& form) {
        SetCombo(form.sComboBoxSizeFilter, " Larger than ");
        EXPECT_TRUE(form.sDecimalSpinEditSizeFilter->Enabled());
        SetCombo(form.sComboBoxSizeFilter, " None ");
        EXPECT_FALSE(form.sDecimalSpinEditSizeFilter->Enabled());
        EXPECT_EQ(form.sComboBoxSizeFilter->Hint(), "");
        form.sCheckBoxImagesEnabled->SetChecked(false);
        form.sCheckBoxImagesEnabled->SetChecked(true);
        EXPECT_FALSE(form.sDecimalSpinEditSizeFilter->Enabled());
    });
}

// Unticking one pass while the other is off ticks the other again, with the controls that belong
// to it enabled.
TEST_F(ExtractionOptionsTest, OneExtractionAlwaysStaysTicked) {
    RunDesktop([&](TMainForm& form) {
        TsCheckBox& text = *form.sCheckBoxTextEnabled;
        TsCheckBox& images = *form.sCheckBoxImagesEnabled;
        text.SetChecked(false);
        EXPECT_FALSE(form.sComboBoxTextFormat->Enabled());
        EXPECT_FALSE(form.sCheckBoxTextPageBreaks->Enabled());
        images.SetChecked(false);
        EXPECT_TRUE(text.Checked()) << "unticking images ticked text";
        EXPECT_TRUE(form.sComboBoxTextFormat->Enabled());
        EXPECT_TRUE(form.sCheckBoxTextPageBreaks->Enabled());
        EXPECT_FALSE(form.sComboBoxImageFormat->Enabled());
        EXPECT_FALSE(form.sComboBoxDPI->Enabled());
        EXPECT_FALSE(form.sComboBoxSizeFilter->Enabled());
        text.SetChecked(false);
        EXPECT_TRUE(images.Checked()) << "unticking text ticked images";
        EXPECT_TRUE(form.sComboBoxImageFormat->Enabled());
        EXPECT_TRUE(form.sComboBoxDPI->Enabled());
        EXPECT_TRUE(form.sComboBoxSizeFilter->Enabled());
        EXPECT_FALSE(form.sDecimalSpinEditSizeFilter->Enabled()) << "the size filter is None";
        EXPECT_FALSE(form.sComboBoxTextFormat->Enabled());
    });
}

}  // namespace
}  // namespace parch
