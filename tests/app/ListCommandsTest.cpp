// The list commands, the menu and the keyboard: duplicates, removal (also while a page is
// being drawn), page ranges by a click in their column, check marks, grid lines and shading,
// and each short-cut obeyed or refused.

#include "app/Colorize.h"
#include "bitmap32/view/Image32.h"
#include "framework/ExtCtrls.h"
#include "framework/Menus.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/win/Input.h"
#include "platform/win/ListViewClass.h"
#include "platform/win/Messages.h"
#include "tests/app/DesktopFixture.h"

namespace parch {
namespace {

using test::DesktopFixture;

// Fixture for the list commands: each test starts once the preview documents exist. Its helpers
// either add rows directly or turn a row and column into a screen point, so that clicks and pixel
// reads land in a chosen cell.
class ListCommandsTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        // If the documents cannot be made, the assertion stops the test here, before its body
        // runs.
        ASSERT_TRUE(MakePreviewDocs());
    }
    std::string Doc(const char* name) const { return docs.Path() + name; }
    // Rows are added without reading any file: each gets 1 page, "1 KB" and an empty range.
    // Captions can therefore be paths that do not exist.
    static void AddItems(TMainForm& form, const std::vector<std::string>& captions) {
        for (const std::string& caption : captions) form.AddDocumentItem(caption, 1, "1 KB", "");
    }
    // A screen point in a cell of the list, at dx from its left edge (the middle when dx < 0).
    static POINT CellPoint(TMainForm& form, int row, int column, int dx = -1) {
        // LVM_GETSUBITEMRECT reads its flag from left and the column index from top of the
        // rectangle it is passed. Only the returned top and bottom are used.
        RECT cell{};
        cell.left = LVIR_BOUNDS;
        cell.top = column;
        SendMessage(form.sListViewPDF->Handle(), LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell));
        int left = 0;
        // The x position comes from summing the widths of earlier columns, because for column 0
        // the returned bounds span the whole row. For example, with widths 200, 60 and 80, column
        // 2 at dx -1 gives 260 + 80/2 = 300 in client coordinates.
        for (int c = 0; c < column; ++c) left += form.sListViewPDF->Columns().Items(c)->Width();
        const int width = form.sListViewPDF->Columns().Items(column)->Width();
        return form.sListViewPDF->ClientToScreen({left + (dx < 0 ? width / 2 : dx), (cell.top + cell.bottom) / 2});
    }
};

// Channels scale by the percentage and round halves to even. 255*96/100 = 244.8 gives 245 (0xF5),
// and 128*0.96 = 122.88 gives 123 (0x7B). 7*0.5 = 3.5 goes up to 4, while 5*0.5 = 2.5 goes down to
// 2.
TEST(ColorizeTest, ScalesEachChannelWithHalvesToEven) {
    EXPECT_EQ(ScaleColor(clWhite, 96), static_cast<TColor>(0x00F5F5F5));
    EXPECT_EQ(ScaleColor(static_cast<TColor>(0x00808080), 96), static_cast<TColor>(0x007B7B7B));
    EXPECT_EQ(ScaleColor(static_cast<TColor>(0x00070505), 50), static_cast<TColor>(0x00040202));
}

TEST_F(ListCommandsTest, RemoveDuplicationsKeepsFirstOccurrencesAndLetterCase) {
    RunDesktop([&](TMainForm& form) {
        // "/d/A.pdf" survives, so the comparison keeps letter case. The later copies of "/d/a.pdf"
        // go and the first one stays in place.
        AddItems(form, {"/d/a.pdf", "/d/b.pdf", "/d/a.pdf", "/d/c.pdf", "/d/a.pdf", "/d/A.pdf"});
        form.Removeduplications1Click(&form);
        EXPECT_EQ(Captions(form), (std::vector<std::string>{"/d/a.pdf", "/d/b.pdf", "/d/c.pdf", "/d/A.pdf"}));
        // A second run finds nothing and says so. Both messages stay in order in prompts.Messages.
        form.Removeduplications1Click(&form);
        ASSERT_EQ(prompts.Messages.size(), 2u);
        EXPECT_EQ(prompts.Messages[0].Text, "Duplications removed!");
        EXPECT_EQ(prompts.Messages[1].Text, "There are no duplicates!");
        EXPECT_EQ(form.sLabelListInfo->Caption(), "4 / 4");
    });
}

// One document reached from a list file by "../in/a.pdf", through a linked folder and from its
// own folder is one document: the list file's entry kept its "..", and the captions were
// compared as text.
TEST_F(ListCommandsTest, RemoveDuplicationsFindsOneDocumentUnderEverySpelling) {
    namespace fs = std::filesystem;
    fs::create_directories(docs.Path() + "in");
    fs::create_directories(docs.Path() + "lists");
    fs::copy_file(Doc("small-page.pdf"), docs.Path() + "in/a.pdf");
    // The same folder is reached through a symlink, so the list file names one document by two
    // paths, both relative to the list's own folder.
    fs::create_directory_symlink(docs.Path() + "in", docs.Path() + "linked");
    docs.Write("lists/two.lst", "../in/a.pdf\r\n../linked/a.pdf\r\n");
    RunDesktop([&](TMainForm& form) {
        prompts.FilesToChoose = {docs.Path() + "lists/two.lst"};
        form.Openlist1Click(&form);
        ASSERT_TRUE(WaitIdle(form));
        // The document is added a third time, by absolute path, which gives three rows for one
        // file.
        ASSERT_TRUE(AddDocuments(form, {docs.Path() + "in/a.pdf"}));
        ASSERT_EQ(Captions(form).size(), 3u);
        form.Removeduplications1Click(&form);
        ASSERT_EQ(Captions(form).size(), 1u);
        // The kept row may use any of the three spellings, so both sides are compared after
        // canonical.
        EXPECT_EQ(fs::canonical(Captions(form)[0]), fs::canonical(docs.Path() + "in/a.pdf"));
        ASSERT_FALSE(prompts.Messages.empty());
        EXPECT_EQ(prompts.Messages.back().Text, "Duplications removed!");
    });
}

TEST_F(ListCommandsTest, RemoveAsksAndDeletesOnlyCheckedItems) {
    RunDesktop([&](TMainForm& form) {
        AddItems(form, {"/d/a.pdf", "/d/b.pdf", "/d/c.pdf"});
        // With nothing checked, Remove still asks and gets Yes, yet all three rows remain.
        form.sButtonDeselectAllClick(&form);
        prompts.Answers = {mrYes};
        form.sBitBtnRemoveClick(&form);
        ASSERT_EQ(prompts.Messages.size(), 1u);
        EXPECT_EQ(prompts.Messages[0].Text, "Are you sure you want to\r\nremove all selected items?");
        EXPECT_EQ(Captions(form).size(), 3u);

        form.sListViewPDF->Items()[1]->SetChecked(true);
        // A No answer keeps the checked row. The following Yes removes only row 1.
        prompts.Answers = {mrNo};
        form.sBitBtnRemoveClick(&form);
        EXPECT_EQ(Captions(form).size(), 3u);
        prompts.Answers = {mrYes};
        form.sBitBtnRemoveClick(&form);
        EXPECT_EQ(Captions(form), (std::vector<std::string>{"/d/a.pdf", "/d/c.pdf"}));

        prompts.Answers = {mrYes};
        // Clear removes every row whatever its check, and the info label drops to "0 / 0".
        form.sBitBtnClearClick(&form);
        EXPECT_EQ(prompts.Messages.back().Text, "Are you sure you want\r\nto remove all items?");
        EXPECT_TRUE(Captions(form).empty());
        EXPECT_EQ(form.sLabelListInfo->Caption(), "0 / 0");
    });
}

TEST_F(ListCommandsTest, RemovingThePreviewedDocumentEmptiesThePreviewEvenDuringItsRender) {
    RunDesktop([&](TMainForm& form) {
        ASSERT_TRUE(AddDocuments(form, {Doc("three-pages.pdf"), Doc("small-page.pdf")}));
        form.sButtonDeselectAllClick(&form);
        form.sListViewPDF->Items()[0]->SetChecked(true);
        // The render of the first document is still waiting for the GUI thread.
        form.sListViewPDF->SetSelected(form.sListViewPDF->Items()[0]);
        ASSERT_TRUE(form.Shared().IsRendering);
        prompts.Answers = {mrYes};
        // The removal happens while the render of that document is still pending. The preview
        // afterwards must be empty rather than showing the finished render.
        form.sBitBtnRemoveClick(&form);
        ASSERT_TRUE(WaitRendered(form));
        EXPECT_EQ(Captions(form), (std::vector<std::string>{Doc("small-page.pdf")}));
        EXPECT_FALSE(form.tImage32Preview->Visible());
        EXPECT_EQ(form.tImage32Preview->Bitmap().Width(), 0);
        EXPECT_EQ(form.Shared().PreviewPath, "");
        EXPECT_FALSE(form.PageButtons[0]->Enabled());
        EXPECT_FALSE(form.sDecimalSpinEditPDFPager->Enabled());

        // Selecting the remaining row turns the preview, its page buttons and the pager back on.
        ASSERT_TRUE(SelectAndRender(form, 0));
        EXPECT_TRUE(form.tImage32Preview->Visible());
        EXPECT_TRUE(form.PageButtons[0]->Enabled());
        EXPECT_TRUE(form.sDecimalSpinEditPDFPager->Enabled());
    });
}

TEST_F(ListCommandsTest, ClickInPageRangeColumnPromptsForThatRow) {
    RunDesktop([&](TMainForm& form) {
        AddItems(form, {"/d/1.pdf", "/d/2.pdf", "/d/3.pdf", "/d/4.pdf"});
        form.sListViewPDF->Items()[3]->SubItems().SetStrings(kSubItemRange, "2-3");
        Pump();
        // Column 2 is Size. A click in its middle must not open the range prompt.
        const POINT size = CellPoint(form, 3, 2);
        display.Click(size.x, size.y);
        Pump();
        EXPECT_TRUE(prompts.TextQueries.empty()) << "a click in Size prompted";

        prompts.TextAnswers = {std::string("  1-5 ")};
        // This click lands 10 pixels into the range column of row 3. The prompt shows "2-3" as its
        // default, and the padded answer is stored trimmed as "1-5".
        const POINT range = CellPoint(form, 3, 3, 10);
        display.Click(range.x, range.y);
        Pump();
        ASSERT_EQ(prompts.TextQueries.size(), 1u);
        EXPECT_EQ(prompts.TextQueries[0][0], "Page Range setting");
        EXPECT_EQ(
            prompts.TextQueries[0][1],
            "Please enter the page range for\r\n\r\n/d/4.pdf\r\n\r\nExample: 1-5  (leave it blank for all pages):\r\n");
        EXPECT_EQ(prompts.TextQueries[0][2], "2-3");
        EXPECT_EQ(Row(form, 3)[3], "1-5");

        prompts.TextAnswers = {std::string("   ")};
        // An all-blank answer to Set to all clears every range. " 4 " is then trimmed to "4" on
        // each row.
        form.Settoall1Click(&form);
        EXPECT_EQ(prompts.TextQueries.back()[1], "Please enter the page range for all items!");
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Row(form, i)[3], "");
        prompts.TextAnswers = {std::string(" 4 ")};
        form.Settoall1Click(&form);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Row(form, i)[3], "4");
        form.Clearall1Click(&form);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Row(form, i)[3], "");
    });
}

TEST_F(ListCommandsTest, ChecksByMarkAndByStatusPicture) {
    RunDesktop([&](TMainForm& form) {
        AddItems(form, {"/d/ok.pdf", "/d/failed.pdf", "/d/waiting.pdf", "/d/ok-key.pdf"});
        form.SetItemStatus(0, kPictureDone, true);
        form.SetItemStatus(1, kPictureFailed, false);
        // Row 3 gets kPictureDone + 1, yet Successful checks it, as "x--x" shows. Row 2 gets no
        // status, and only Waiting checks it.
        form.SetItemStatus(3, kPictureDone + 1, true);
        const auto checks = [&form] {
            std::string marks;
            for (int i = 0; i < form.ItemCount(); ++i) marks += form.sListViewPDF->Items()[i]->Checked() ? 'x' : '-';
            return marks;
        };
        // The list info follows each command: it is counted once, after all checks are set.
        const struct {
            // Each step names a form handler by member pointer, so the loop can call it on the
            // form and compare the resulting marks and label.
            void (TMainForm::*command)(TObject*);
            const char* checks;
            const char* listInfo;
        } steps[] = {
            {&TMainForm::Successful1Click, "x--x", "2 / 4"},
            {&TMainForm::Unsuccessfull1Click, "-x--", "1 / 4"},
            {&TMainForm::Waiting1Click, "--x-", "1 / 4"},
            {&TMainForm::sButtonInverseSelectionClick, "xx-x", "3 / 4"},
            {&TMainForm::sButtonDeselectAllClick, "----", "0 / 4"},
            {&TMainForm::sButtonSelectAllClick, "xxxx", "4 / 4"},
        };
        for (const auto& step : steps) {
            (form.*step.command)(&form);
            EXPECT_EQ(checks(), step.checks);
            EXPECT_EQ(form.sLabelListInfo->Caption(), step.listInfo) << step.checks;
        }
        // A check changed by hand afterwards still counts.
        form.sListViewPDF->Items()[2]->SetChecked(false);
        EXPECT_EQ(form.sLabelListInfo->Caption(), "3 / 4");
    });
}

TEST_F(ListCommandsTest, GridLinesFollowTheCheckAndEveryOtherRowIsShaded) {
    RunDesktop([&](TMainForm& form) {
        // The grid is off at start although Showgrid1 is checked. Two toggles on the empty list
        // leave the grid on.
        EXPECT_FALSE(form.sListViewPDF->GridLines());
        EXPECT_TRUE(form.Showgrid1->Checked());
        form.Showgrid1Click(&form);
        form.Showgrid1Click(&form);
        EXPECT_TRUE(form.sListViewPDF->GridLines()) << "toggled on an empty list";
        // A reading ends by setting the grid as the list then needs.
        ASSERT_TRUE(AddDocuments(form, {Doc("no-such-file.pdf")}));
        EXPECT_FALSE(form.sListViewPDF->GridLines()) << "a reading that left the list empty";
        ASSERT_TRUE(AddDocuments(form, {Doc("three-pages.pdf"), Doc("small-page.pdf"), Doc("damaged-page.pdf")}));
        EXPECT_TRUE(form.sListViewPDF->GridLines()) << "a reading that filled the list";
        // Repainting and pumping first makes the captured screen show the drawn rows.
        form.sListViewPDF->Invalidate();
        Pump();
        SaveScreen("list-shading");
        // Just inside the Pages column, away from its centred text: white on the first row, 245 on the second.
        HBITMAP screen = CaptureScreen();
        // The capture is selected into a memory DC only long enough to read one pixel. The old
        // object is restored before the DC is deleted. Points are screen coordinates, since the
        // capture is of the whole screen.
        const auto pixelAt = [&screen](POINT p) {
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, screen);
            const COLORREF colour = GetPixel(dc, p.x, p.y);
            SelectObject(dc, old);
            DeleteDC(dc);
            return colour;
        };
        // A dx of 3 samples just inside the Pages column, away from its centred text. The second
        // row's 245 equals ScaleColor(clWhite, 96) above.
        const POINT first = CellPoint(form, 0, 1, 3);
        const POINT second = CellPoint(form, 1, 1, 3);
        EXPECT_EQ(pixelAt(first), RGB(255, 255, 255));
        EXPECT_EQ(pixelAt(second), RGB(245, 245, 245));
        // The captured bitmap is released once both pixels have been read.
        DeleteObject(screen);
    });
}

}  // namespace
}  // namespace parch
