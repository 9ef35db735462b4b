// The page control, the list view and the shell list view in the internal skin, on one contact
// sheet in build/test-output/skinned_controls/ for people to look at: tabs normal, hot, active,
// disabled, a button tab and a menu tab with close buttons; report rows selected, checked and
// plain under a skinned header; a shell folder in report view. A second sheet holds the rows of
// a report list, selected and under the mouse, each compared with its face drawn by Pillow.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ShellPins.h"
#include "platform/display/PngFile.h"
#include "skin/controls/acShellListView.h"
#include "skin/controls/sListView.h"
#include "skin/controls/sPageControl.h"
#include "tests/framework/FormFixture.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

using test::PixelAt;

const char* const kListsSheetDir = "build/test-output/skinned_controls/";

class ListsContactSheet : public FormFixture {
protected:
    void SetUp() override {
        test::PinShellEnvironment();
        test::LoadInternalSkin(manager);
        ASSERT_TRUE(manager.SkinData().SkinActive);
        form = MakeForm(900, 330);
        Show(form);
    }
    template <class T>
    T* Place(int left, int top, int width, int height) {
        auto* control = Child<T>(form, left, top, width, height);
        control->Font().SetName("DejaVu Sans");
        control->Font().SetSize(9);
        return control;
    }
    // Pixels of R whose colour differs between two places of one picture.
    static int Differing(TBitmap& picture, RECT a, RECT b) {
        int count = 0;
        for (int y = 0; y < std::min(a.bottom - a.top, b.bottom - b.top); ++y)
            for (int x = 0; x < std::min(a.right - a.left, b.right - b.left); ++x)
                count += (PixelAt(picture, a.left + x, a.top + y) & 0xFFFFFF) !=
                         (PixelAt(picture, b.left + x, b.top + y) & 0xFFFFFF);
        return count;
    }

    TsSkinManager manager;
    TForm* form = nullptr;
    test::ScratchDir scratch;
};

TEST_F(ListsContactSheet, PageControlListAndShellListInTheInternalSkin) {
    auto* pages = Place<TsPageControl>(10, 10, 420, 150);
    pages->SetShowCloseBtns(true);
    const char* captions[] = {"Menu", "Operations", "Hot", "Disabled", "Run"};
    const TacTabType kinds[] = {ttMenu, ttTab, ttTab, ttTab, ttButton};
    for (int i = 0; i < 5; ++i) {
        auto* page = new TsTabSheet(form);
        page->SetText(captions[i]);
        page->SetPageControl(pages);
        page->SetTabType(kinds[i]);
    }
    pages->Pages(3)->SetEnabled(false);
    pages->HandleNeeded();
    pages->SelectPage(0);  // refused: a menu tab
    display.PumpMessages();
    EXPECT_EQ(pages->ActivePage()->Caption(), "Operations");

    auto* bottom = Place<TsPageControl>(10, 170, 420, 150);
    bottom->SetTabPosition(tpBottom);
    for (const char* caption : {"First", "Second"}) {
        auto* page = new TsTabSheet(form);
        page->SetText(caption);
        page->SetPageControl(bottom);
    }
    bottom->HandleNeeded();

    auto* list = Place<TsListView>(440, 10, 450, 150);
    list->SetViewStyle(vsReport);
    list->SetRowSelect(true);
    list->SetCheckboxes(true);
    list->SetHideSelection(false);
    for (const char* caption : {"Name", "Size", "Type"}) {
        TListColumn* column = list->Columns().Add();
        column->SetCaption(caption);
        column->SetWidth(140);
    }
    for (int i = 0; i < 5; ++i) {
        TListItem* item = list->Items().Add();
        item->SetCaption("report row " + std::to_string(i));
        item->SubItems().Add(std::to_string(1024 * (i + 1)));
        item->SubItems().Add(i % 2 ? "Document" : "Picture");
        item->SetChecked(i == 2 || i == 3);
    }
    list->Items()[1]->SetSelected(true);

    const std::string folder = scratch.Path() + "sheet";
    std::filesystem::create_directories(folder + "/Folder one");
    std::filesystem::create_directories(folder + "/Folder two");
    for (const char* name : {"letter.txt", "paper.pdf", "picture.png"}) std::ofstream(folder + "/" + name) << name;
    auto* shell = Place<TacShellListView>(440, 170, 450, 150);
    shell->SetViewStyle(vsReport);
    shell->SetRoot(folder);
    shell->HandleNeeded();
    display.PumpMessages();
    ASSERT_EQ(shell->Items().Count(), 5);

    // The mouse over the third tab makes it hot.
    RECT hot = pages->TabRectEx(2, false);
    POINT over = At(pages, (hot.left + hot.right) / 2, (hot.top + hot.bottom) / 2);
    display.MoveMouse(over.x, over.y);
    display.PumpMessages();
    EXPECT_EQ(pages->HotTab(), 2);

    WindowPixels pixels(form);
    const RECT client = form->ClientRect();
    auto sheet = test::FilledBitmap(client.right, client.bottom, 0xFFFFFFFFu);
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) {
            COLORREF c = pixels.At(form, x, y);
            PixelAt(*sheet, x, y) = 0xFF000000u | (std::uint32_t{GetRValue(c)} << 16) |
                                    (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
        }
    std::filesystem::create_directories(kListsSheetDir);
    ASSERT_TRUE(SavePng(sheet->Handle(), std::string(kListsSheetDir) + "lists.png"));

    // The looks differ where their states differ.
    auto onForm = [&](TControl* control, RECT r) {
        const POINT topLeft = form->ScreenToClient(control->ClientToScreen(POINT{r.left, r.top}));
        return RECT{topLeft.x, topLeft.y, topLeft.x + r.right - r.left, topLeft.y + r.bottom - r.top};
    };
    RECT normalTab = onForm(pages, pages->TabRectEx(1, false));
    RECT selectedRow = onForm(list, list->Items()[1]->DisplayRect(LVIR_BOUNDS));
    RECT plainRow = onForm(list, list->Items()[0]->DisplayRect(LVIR_BOUNDS));
    EXPECT_GT(Differing(*sheet, selectedRow, plainRow), selectedRow.right - selectedRow.left)
        << "the selected row stands out";
    EXPECT_GT(Differing(*sheet, onForm(pages, hot), onForm(pages, pages->TabRectEx(3, false))), 0)
        << "hot and disabled tabs differ";
    EXPECT_GT(Differing(*sheet, normalTab, onForm(pages, pages->TabRectEx(2, false))), 0);
}

// The face outside the caption equals the reference pixel for pixel; the caption is there.
void ExpectRowAsReference(TBitmap& row, const std::string& reference, RECT captionBox) {
    auto expected = test::ReadPngFile("tests/skin/controls/refs/" + reference);
    ASSERT_TRUE(expected) << "run tools/make_skinned_control_refs.py tests/skin/controls/refs";
    ASSERT_EQ(expected->Width(), row.Width()) << reference;
    ASSERT_EQ(expected->Height(), row.Height()) << reference;
    int differing = 0, ink = 0;
    for (int y = 0; y < row.Height(); ++y)
        for (int x = 0; x < row.Width(); ++x) {
            const bool inCaption = x >= captionBox.left && x < captionBox.right;
            const bool same = (PixelAt(row, x, y) & 0xFFFFFF) == (PixelAt(*expected, x, y) & 0xFFFFFF);
            if (inCaption) ink += !same;
            else differing += !same;
        }
    EXPECT_EQ(differing, 0) << reference;
    EXPECT_GT(ink, 20) << reference << ": the caption";
}

TEST_F(ListsContactSheet, SelectedAndHotRowsShowTheirReferenceFaces) {
    // The geometry the reference rows were drawn for (LIST_SIZE, ROW_SIZE, HOT_ROW_TOP there).
    constexpr int kRowWidth = 300, kRowHeight = 17, kHotRowTop = 54;
    auto* list = Place<TsListView>(10, 10, 320, 120);
    list->SetViewStyle(vsReport);
    list->SetRowSelect(true);
    list->SetHideSelection(false);
    TListColumn* column = list->Columns().Add();
    column->SetCaption("Name");
    column->SetWidth(kRowWidth);
    for (const char* caption : {"plain row", "selected row", "hot row", "plain row"})
        list->Items().Add()->SetCaption(caption);
    list->Items()[1]->SetSelected(true);
    auto* elsewhere = Place<TsListView>(10, 300, 10, 10);
    display.PumpMessages();
    const RECT hotRow = list->Items()[2]->DisplayRect(LVIR_BOUNDS);
    ASSERT_EQ(hotRow.right - hotRow.left, kRowWidth);
    ASSERT_EQ(hotRow.bottom - hotRow.top, kRowHeight);
    ASSERT_EQ(hotRow.top, kHotRowTop);

    // The caption starts 5 pixels in; its box reaches a little past its text.
    auto measure = NewPf32Bitmap(1, 1);
    measure->Canvas().Font().Assign(list->Font());
    auto captionBox = [&](const char* caption) {
        return RECT{4, 0, 5 + measure->Canvas().TextExtent(caption).cx + 3, kRowHeight};
    };
    auto rowImage = [&](TBitmap& picture, int item) {
        const RECT r = list->Items()[item]->DisplayRect(LVIR_BOUNDS);
        auto row = NewPf32Bitmap(r.right - r.left, r.bottom - r.top);
        for (int y = 0; y < row->Height(); ++y)
            for (int x = 0; x < row->Width(); ++x) PixelAt(*row, x, y) = PixelAt(picture, r.left + x, r.top + y);
        return row;
    };

    std::vector<std::unique_ptr<TBitmap>> cells;
    for (int focused : {0, 1}) {
        if (focused) list->SetFocus();
        else elsewhere->SetFocus();
        const POINT over = At(list, 150, (hotRow.top + hotRow.bottom) / 2);
        display.MoveMouse(over.x, over.y);
        display.PumpMessages();
        ASSERT_EQ(list->HotItem(), 2);
        auto picture = test::ScreenImage(*form, *list);
        if (!focused) cells.push_back(rowImage(*picture, 0));
        cells.push_back(rowImage(*picture, 1));
        cells.push_back(rowImage(*picture, 2));
        const std::string size = "_" + std::to_string(kRowWidth) + "x" + std::to_string(kRowHeight) + ".png";
        ExpectRowAsReference(*cells[cells.size() - 2], "listrow_selected_" + std::to_string(focused) + size,
                             captionBox("selected row"));
        ExpectRowAsReference(*cells.back(), "listrow_hot_" + std::to_string(focused) + size, captionBox("hot row"));
    }

    // Plain, then selected and hot unfocused, then focused, one under the other on white.
    auto sheet = test::FilledBitmap(kRowWidth + 8, static_cast<int>(cells.size()) * (kRowHeight + 4) + 4, 0xFFFFFFFFu);
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (int y = 0; y < kRowHeight; ++y)
            for (int x = 0; x < kRowWidth; ++x)
                PixelAt(*sheet, 4 + x, 4 + static_cast<int>(i) * (kRowHeight + 4) + y) = PixelAt(*cells[i], x, y) | 0xFF000000u;
    std::filesystem::create_directories(kListsSheetDir);
    ASSERT_TRUE(SavePng(sheet->Handle(), std::string(kListsSheetDir) + "list_rows.png"));
}

}  // namespace
}  // namespace parch
