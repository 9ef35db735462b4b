// The page control, the list view and the shell list view in the internal skin, on one contact
// sheet in build/test-output/skinned_controls/ for people to look at: tabs normal, hot, active,
// disabled, a button tab and a menu tab with close buttons; report rows selected, checked and
// plain under a skinned header; a shell folder in report view. A second sheet holds the rows of
// a report list, selected, under the mouse, checked and disabled, others the header sections and the tabs in each of
// their states, each compared with its face drawn by Pillow.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ShellPins.h"
#include "platform/display/PngFile.h"
#include "platform/win/HeaderClass.h"
#include "platform/win/TabControlClass.h"
#include "skin/controls/acShellListView.h"
#include "skin/controls/sListView.h"
#include "skin/controls/sPageControl.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/frames/acListViewAdapter.h"
#include "tests/framework/FormFixture.h"
#include "tests/skin/controls/PageControlFixtures.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

using test::FixedTabsPageControl;
using test::PixelAt;

// Folder the pictures are saved to, relative to the working directory of the test run; each saving
// step creates it first, so nothing has to be prepared.
const char* const kListsSheetDir = "build/test-output/skinned_controls/";

// Fixture for all four tests: a shown 900 by 330 form in the internal skin, with the shell
// environment pinned before the skin loads. Controls are placed with Place so they all use the
// font the caption boxes below are measured with.
class ListsContactSheet : public FormFixture {
protected:
    void SetUp() override {
        test::PinShellEnvironment();
        test::LoadInternalSkin(manager);
        // Every test compares skinned faces, so without an active skin nothing can be checked and
        // the test stops here.
        ASSERT_TRUE(manager.SkinData().SkinActive);
        form = MakeForm(900, 330);
        Show(form);
    }
    // Makes a child of the form at the given client rectangle and gives it a fixed font and size;
    // the measure bitmaps copy this font, so TextExtent and the caption boxes built from it agree
    // with what the control draws.
    template <class T>
    T* Place(int left, int top, int width, int height) {
        auto* control = Child<T>(form, left, top, width, height);
        control->Font().SetName("DejaVu Sans");
        control->Font().SetSize(9);
        return control;
    }
    // Five tab sheets of the given captions and kinds, the fourth disabled; the window made.
    void AddFiveTabs(TsPageControl& pages, const char* const (&captions)[5], const TacTabType (&kinds)[5]) {
        // Each sheet is owned by the form and joins the control through SetPageControl, so the
        // array order is the tab order: captions[3] lands on Pages(3), which is disabled below.
        for (int i = 0; i < 5; ++i) {
            auto* page = new TsTabSheet(form);
            page->SetText(captions[i]);
            page->SetPageControl(&pages);
            page->SetTabType(kinds[i]);
        }
        pages.Pages(3)->SetEnabled(false);
        // Forces the window to exist after all five sheets have joined, so tab rectangles can be
        // asked for straight away.
        pages.HandleNeeded();
    }
    // The control as the screen shows it while the mouse is held down at a point, a second after
    // the last click so that no double click is taken; the button is released after.
    std::unique_ptr<TBitmap> PressedImage(TWinControl& control, POINT at) {
        display.AdvanceTime(1000);
        // Each step pumps messages, so the move, the press and the release are each handled before
        // the next step.
        display.MoveMouse(at.x, at.y);
        display.PumpMessages();
        display.MouseDown();
        display.PumpMessages();
        // The picture is taken between press and release, the one moment the pressed face is on
        // screen; releasing afterwards leaves the control unpressed for later steps.
        auto pressed = test::ScreenImage(*form, control);
        display.MouseUp();
        display.PumpMessages();
        return pressed;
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
    // Folder for the files the shell list shows; each fixture gets its own.
    test::ScratchDir scratch;
};

TEST_F(ListsContactSheet, PageControlListAndShellListInTheInternalSkin) {
    auto* pages = Place<TsPageControl>(10, 10, 420, 150);
    pages->SetShowCloseBtns(true);
    const char* captions[] = {"Menu", "Operations", "Hot", "Disabled", "Run"};
    const TacTabType kinds[] = {ttMenu, ttTab, ttTab, ttTab, ttButton};
    AddFiveTabs(*pages, captions, kinds);
    pages->SelectPage(0);  // refused: a menu tab
    display.PumpMessages();
    // With the menu tab refused, the active page is expected to be the first plain tab,
    // Operations.
    EXPECT_EQ(pages->ActivePage()->Caption(), "Operations");

    // A second control with its tabs along the bottom, shown only on the sheet; no check below
    // looks at it.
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
    // Five rows with sizes 1024 to 5120 and types alternating from Picture on row 0; rows 2 and 3
    // are checked and row 1 is selected below, so the sheet shows selected, checked and plain rows
    // side by side.
    for (int i = 0; i < 5; ++i) {
        TListItem* item = list->Items().Add();
        item->SetCaption("report row " + std::to_string(i));
        item->SubItems().Add(std::to_string(1024 * (i + 1)));
        item->SubItems().Add(i % 2 ? "Document" : "Picture");
        item->SetChecked(i == 2 || i == 3);
    }
    list->Items()[1]->SetSelected(true);

    // The folder for the shell list: two subfolders and three small files, each holding its own
    // name, five entries in all, which the count check below requires.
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
    // The centre of the tab's rectangle keeps the mouse away from its edges and the neighbouring
    // tabs.
    POINT over = At(pages, (hot.left + hot.right) / 2, (hot.top + hot.bottom) / 2);
    display.MoveMouse(over.x, over.y);
    display.PumpMessages();
    EXPECT_EQ(pages->HotTab(), 2);

    // Copies every client pixel as the window shows it into the 32-bit sheet, moving the
    // COLORREF's red, green and blue into the 0xAARRGGBB layout with full alpha; e.g. COLORREF
    // 0x00332211 (red 0x11) becomes 0xFF112233.
    WindowPixels pixels(form);
    const RECT client = form->ClientRect();
    auto sheet = test::FilledBitmap(client.right, client.bottom, 0xFFFFFFFFu);
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) {
            COLORREF c = pixels.At(form, x, y);
            PixelAt(*sheet, x, y) =
                0xFF000000u | (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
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
    // The selected row must differ in more pixels than its width, that is more than one full line
    // of pixels, so a single line drawn across the row is not enough.
    EXPECT_GT(Differing(*sheet, selectedRow, plainRow), selectedRow.right - selectedRow.left)
        << "the selected row stands out";
    EXPECT_GT(Differing(*sheet, onForm(pages, hot), onForm(pages, pages->TabRectEx(3, false))), 0)
        << "hot and disabled tabs differ";
    EXPECT_GT(Differing(*sheet, normalTab, onForm(pages, pages->TabRectEx(2, false))), 0);
}

// Within the compared part, the face outside the caption box equals the reference pixel for
// pixel; the caption box holds the caption.
void ExpectFaceAsReference(TBitmap& shown, const std::string& reference, RECT captionBox, RECT compared) {
    // The reference is read from the source tree, whatever directory the test runs in.
    auto expected = test::ReadPngFile(PARCH_SOURCE_DIR "/tests/skin/controls/refs/" + reference);
    ASSERT_TRUE(expected) << "run tools/make_skinned_control_refs.py tests/skin/controls/refs";
    // Pixels are compared at the same coordinates in both pictures, so the sizes must match
    // exactly.
    ASSERT_EQ(expected->Width(), shown.Width()) << reference;
    ASSERT_EQ(expected->Height(), shown.Height()) << reference;
    // Only pixels inside compared are visited; outside the caption box every one must match, with
    // alpha ignored. Inside it, more than 20 must differ, which is taken as the caption being
    // drawn there.
    int differing = 0, ink = 0;
    for (int y = compared.top; y < compared.bottom; ++y)
        for (int x = compared.left; x < compared.right; ++x) {
            const bool inCaption =
                x >= captionBox.left && x < captionBox.right && y >= captionBox.top && y < captionBox.bottom;
            const bool same = (PixelAt(shown, x, y) & 0xFFFFFF) == (PixelAt(*expected, x, y) & 0xFFFFFF);
            if (inCaption)
                ink += !same;
            else
                differing += !same;
        }
    EXPECT_EQ(differing, 0) << reference;
    EXPECT_GT(ink, 20) << reference << ": the caption";
}

// The part of a picture at R, as a bitmap of its own.
std::unique_ptr<TBitmap> CellOf(TBitmap& picture, RECT r) {
    // Pixels are copied whole, alpha included; r must lie inside the picture, as nothing here
    // checks the bounds.
    auto cell = NewPf32Bitmap(r.right - r.left, r.bottom - r.top);
    for (int y = 0; y < cell->Height(); ++y)
        for (int x = 0; x < cell->Width(); ++x) PixelAt(*cell, x, y) = PixelAt(picture, r.left + x, r.top + y);
    return cell;
}

// Cells one under the other on white, saved for looking at.
void SaveCells(const std::vector<std::unique_ptr<TBitmap>>& cells, const std::string& name) {
    // A 4-pixel margin above, below and between the cells and the widest cell plus 4 on each side;
    // e.g. two 300x17 cells make a 308 by 46 sheet.
    int width = 0, height = 4;
    for (const auto& cell : cells) {
        width = std::max(width, cell->Width() + 8);
        height += cell->Height() + 4;
    }
    auto sheet = test::FilledBitmap(width, height, 0xFFFFFFFFu);
    int top = 4;
    for (const auto& cell : cells) {
        for (int y = 0; y < cell->Height(); ++y)
            for (int x = 0; x < cell->Width(); ++x)
                PixelAt(*sheet, 4 + x, top + y) = PixelAt(*cell, x, y) | 0xFF000000u;
        top += cell->Height() + 4;
    }
    std::filesystem::create_directories(kListsSheetDir);
    ASSERT_TRUE(SavePng(sheet->Handle(), std::string(kListsSheetDir) + name));
}

TEST_F(ListsContactSheet, SelectedHotAndDisabledRowsShowTheirReferenceFaces) {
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
    // A tiny second list whose only use is to take the focus, so the first list can be pictured
    // unfocused.
    auto* elsewhere = Place<TsListView>(10, 300, 10, 10);
    display.PumpMessages();
    const RECT hotRow = list->Items()[2]->DisplayRect(LVIR_BOUNDS);
    ASSERT_EQ(hotRow.right - hotRow.left, kRowWidth);
    ASSERT_EQ(hotRow.bottom - hotRow.top, kRowHeight);
    ASSERT_EQ(hotRow.top, kHotRowTop);

    // The caption starts 2 pixels in; its box reaches a little past its text.
    auto measure = NewPf32Bitmap(1, 1);
    measure->Canvas().Font().Assign(list->Font());
    auto captionBox = [&](const char* caption) {
        // The box runs from x=1 to 2 + text width + 3 over the full row height; e.g. a 60-pixel
        // caption gives columns 1 to 64.
        return RECT{1, 0, 2 + measure->Canvas().TextExtent(caption).cx + 3, kRowHeight};
    };
    auto rowImage = [&](TBitmap& picture, int item) {
        return CellOf(picture, list->Items()[item]->DisplayRect(LVIR_BOUNDS));
    };
    const RECT wholeRow{0, 0, kRowWidth, kRowHeight};

    std::vector<std::unique_ptr<TBitmap>> cells;
    // Unfocused pass first, then focused. Each pass hovers the hot row, takes a picture and checks
    // the selected and hot rows against references named with the focus flag, e.g.
    // listrow_selected_0_300x17.png; the plain row is kept only from the first pass.
    for (int focused : {0, 1}) {
        if (focused)
            list->SetFocus();
        else
            elsewhere->SetFocus();
        // x = 150 is the middle of the 300-pixel row, and the vertical middle of the third row
        // keeps the mouse inside it.
        const POINT over = At(list, 150, (hotRow.top + hotRow.bottom) / 2);
        display.MoveMouse(over.x, over.y);
        display.PumpMessages();
        // Row 2 must be hot in both passes, since its face is compared against the hot reference
        // each time.
        ASSERT_EQ(list->HotItem(), 2);
        auto picture = test::ScreenImage(*form, *list);
        if (!focused) cells.push_back(rowImage(*picture, 0));
        cells.push_back(rowImage(*picture, 1));
        cells.push_back(rowImage(*picture, 2));
        const std::string size = "_" + std::to_string(kRowWidth) + "x" + std::to_string(kRowHeight) + ".png";
        // After the pushes the selected row is second to last in cells and the hot row is last.
        ExpectFaceAsReference(*cells[cells.size() - 2], "listrow_selected_" + std::to_string(focused) + size,
                              captionBox("selected row"), wholeRow);
        ExpectFaceAsReference(*cells.back(), "listrow_hot_" + std::to_string(focused) + size, captionBox("hot row"),
                              wholeRow);
    }
    // A disabled list keeps the unfocused selection's face; its captions fade toward the face.
    auto darkestInk = [&](TBitmap& row, RECT box) {
        // Smallest value of channel 1 over the box, so a lower result means darker ink.
        int darkest = 255;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                darkest = std::min(darkest, test::ChannelOf(PixelAt(row, x, y), 1));
        return darkest;
    };
    // cells[1] is the selected row from the unfocused pass, the face the disabled list must keep.
    const int enabledInk = darkestInk(*cells[1], captionBox("selected row"));
    // Moving the mouse off the list means no row is hot in the disabled picture; the focus goes to
    // the other list before the list is disabled.
    display.MoveMouse(0, 0);
    elsewhere->SetFocus();
    list->SetEnabled(false);
    display.PumpMessages();
    auto disabled = test::ScreenImage(*form, *list);
    cells.push_back(rowImage(*disabled, 1));
    ExpectFaceAsReference(*cells.back(),
                          "listrow_selected_0_" + std::to_string(kRowWidth) + "x" + std::to_string(kRowHeight) + ".png",
                          captionBox("selected row"), wholeRow);
    // The disabled caption's darkest ink must be more than 40 levels lighter than the enabled one;
    // e.g. enabled ink of 20 needs more than 60.
    EXPECT_GT(darkestInk(*cells.back(), captionBox("selected row")), enabledInk + 40) << "the caption fades";
    // Plain, then selected and hot unfocused, then focused, then selected in a disabled list.
    SaveCells(cells, "list_rows.png");
}

TEST_F(ListsContactSheet, CheckedRowsShowTheSkinsCheckBox) {
    constexpr int kRowWidth = 300, kRowHeight = 17;
    auto* list = Place<TsListView>(10, 10, 320, 120);
    list->SetViewStyle(vsReport);
    list->SetRowSelect(true);
    list->SetHideSelection(false);
    list->SetCheckboxes(true);
    TListColumn* column = list->Columns().Add();
    column->SetCaption("Name");
    column->SetWidth(kRowWidth);
    for (const char* caption : {"checked row", "checked and selected"}) list->Items().Add()->SetCaption(caption);
    for (int i = 0; i < 2; ++i) list->Items()[i]->SetChecked(true);
    // Both rows are checked and the second is also selected; with the focus on the other list,
    // both faces are the unfocused ones, whose reference names carry 0.
    list->Items()[1]->SetSelected(true);
    auto* elsewhere = Place<TsListView>(10, 300, 10, 10);
    elsewhere->SetFocus();
    display.PumpMessages();
    auto picture = test::ScreenImage(*form, *list);

    auto measure = NewPf32Bitmap(1, 1);
    measure->Canvas().Font().Assign(list->Font());
    // The caption follows the check box's place (its width and 2) and 2 pixels more.
    const int captionLeft = SmallCheckBoxWidth(&manager) + 2 + 2;
    auto captionBox = [&](const char* caption) {
        return RECT{captionLeft - 1, 0, captionLeft + measure->Canvas().TextExtent(caption).cx + 3, kRowHeight};
    };
    const RECT wholeRow{0, 0, kRowWidth, kRowHeight};
    std::vector<std::unique_ptr<TBitmap>> cells;
    const char* references[] = {"listrow_checked_0_300x17.png", "listrow_checkedselected_0_300x17.png"};
    const char* captions[] = {"checked row", "checked and selected"};
    for (int i = 0; i < 2; ++i) {
        cells.push_back(CellOf(*picture, list->Items()[i]->DisplayRect(LVIR_BOUNDS)));
        ExpectFaceAsReference(*cells.back(), references[i], captionBox(captions[i]), wholeRow);
    }
    SaveCells(cells, "list_checked_rows.png");
}

TEST_F(ListsContactSheet, HeaderSectionsShowTheirReferenceFaces) {
    // The section size the references were drawn for (HEADER_SECTION_SIZE there).
    constexpr int kSectionWidth = 150, kSectionHeight = 20;
    auto* list = Place<TsListView>(10, 10, 320, 120);
    list->SetViewStyle(vsReport);
    for (const char* caption : {"Name", "Size"}) {
        TListColumn* column = list->Columns().Add();
        column->SetCaption(caption);
        column->SetWidth(kSectionWidth);
    }
    list->Items().Add()->SetCaption("row");
    display.PumpMessages();
    // The header is reached through the list's scroll adapter; both must exist before any section
    // can be measured.
    ASSERT_NE(list->ScrollAdapter(), nullptr);
    HWND header = list->ScrollAdapter()->Header();
    ASSERT_NE(header, nullptr);
    auto sectionRect = [&](int index) {
        RECT r{};
        // HDM_GETITEMRECT gives the section in header client coordinates; adding the header's
        // screen origin and mapping back gives list client coordinates, which match the pictures
        // taken of the list.
        SendMessage(header, HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        RECT onHeader{};
        GetWindowRect(header, &onHeader);
        const POINT topLeft = list->ScreenToClient(POINT{onHeader.left + r.left, onHeader.top + r.top});
        return RECT{topLeft.x, topLeft.y, topLeft.x + r.right - r.left, topLeft.y + r.bottom - r.top};
    };
    for (int i = 0; i < 2; ++i) {
        const RECT r = sectionRect(i);
        ASSERT_EQ(r.right - r.left, kSectionWidth) << i;
        ASSERT_EQ(r.bottom - r.top, kSectionHeight) << i;
    }
    auto centreOf = [&](int i) {
        const RECT r = sectionRect(i);
        return At(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    // The hovered picture gives section 0 normal and section 1 hot; the pressed picture, taken
    // with section 0 held down, shows section 1 normal again, so it is compared with the same
    // reference as the first section.
    display.MoveMouse(centreOf(1).x, centreOf(1).y);
    display.PumpMessages();
    auto hovered = test::ScreenImage(*form, *list);
    auto pressed = PressedImage(*list, centreOf(0));

    auto measure = NewPf32Bitmap(1, 1);
    measure->Canvas().Font().Assign(list->Font());
    // Left-aligned captions start 4 pixels in (one more when pressed).
    auto captionBox = [&](const char* caption) {
        // The box runs from x=3 to 4 + text width + 4, so it still holds the caption when pressing
        // shifts it one pixel right.
        return RECT{3, 0, 4 + measure->Canvas().TextExtent(caption).cx + 4, kSectionHeight};
    };
    const RECT whole{0, 0, kSectionWidth, kSectionHeight};
    std::vector<std::unique_ptr<TBitmap>> cells;
    cells.push_back(CellOf(*hovered, sectionRect(0)));
    ExpectFaceAsReference(*cells.back(), "colheader_0_150x20.png", captionBox("Name"), whole);
    cells.push_back(CellOf(*hovered, sectionRect(1)));
    ExpectFaceAsReference(*cells.back(), "colheader_1_150x20.png", captionBox("Size"), whole);
    cells.push_back(CellOf(*pressed, sectionRect(0)));
    ExpectFaceAsReference(*cells.back(), "colheader_2_150x20.png", captionBox("Name"), whole);
    cells.push_back(CellOf(*pressed, sectionRect(1)));
    ExpectFaceAsReference(*cells.back(), "colheader_0_150x20.png", captionBox("Size"), whole);
    // Normal, hot, pressed, and normal beside a pressed one.
    SaveCells(cells, "header_sections.png");
}

TEST_F(ListsContactSheet, TabsShowTheirReferenceFaces) {
    // The tab size the references were drawn for (TAB_SIZE there).
    constexpr int kTabWidth = 90, kTabHeight = 24;
    // This control adds TCS_FIXEDWIDTH, so every tab takes the width set below whatever its
    // caption, which the size asserts rely on.
    auto* pages = Place<FixedTabsPageControl>(10, 10, 520, 100);
    const char* captions[] = {"Normal", "Active", "Hot", "Disabled", "Run"};
    const TacTabType kinds[] = {ttTab, ttTab, ttTab, ttTab, ttButton};
    AddFiveTabs(*pages, captions, kinds);
    pages->SetTabWidth(kTabWidth);
    pages->SetTabHeight(kTabHeight);
    // Tab 0 stays normal, tab 1 is active, tab 2 turns hot under the mouse, tab 3 was disabled by
    // AddFiveTabs and tab 4 is the button tab.
    pages->SetActivePage(pages->Pages(1));
    display.PumpMessages();
    for (int i = 0; i < 5; ++i) {
        const RECT r = pages->TabRectEx(i, false);
        ASSERT_EQ(r.right - r.left, kTabWidth) << i;
        ASSERT_EQ(r.bottom - r.top, kTabHeight) << i;
    }
    auto centreOf = [&](int i) {
        const RECT r = pages->TabRectEx(i, false);
        return At(pages, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    display.MoveMouse(centreOf(2).x, centreOf(2).y);
    display.PumpMessages();
    ASSERT_EQ(pages->HotTab(), 2);
    auto hovered = test::ScreenImage(*form, *pages);
    // The button tab held down.
    auto pressed = PressedImage(*pages, centreOf(4));

    auto measure = NewPf32Bitmap(1, 1);
    measure->Canvas().Font().Assign(pages->Font());
    // The caption is centred; its box reaches a little past its text on both sides.
    auto captionBox = [&](const char* caption, int width, int height) {
        const int text = measure->Canvas().TextExtent(caption).cx;
        // Centred text spans (width - text)/2 to (width + text)/2; the box adds 4 on the left and
        // 6 on the right, e.g. a 40-pixel caption in a 90-pixel tab gives 21 to 71.
        return RECT{(width - text) / 2 - 4, 0, (width + text) / 2 + 6, height};
    };
    // A neighbour of the active tab is partly covered by it; a tab's lowest rows may lie over
    // the page's edge, which the disabled tab shows through.
    const RECT active = pages->TabRectEx(1, true);
    const int pageTop = pages->PageAreaRect().top;
    // Drops the columns the active tab covers: a tab crossing its left edge keeps only its part to
    // the left, one crossing its right edge only its part to the right. E.g. a tab at 0..90 with
    // the active tab starting at 88 keeps columns 0 to 88.
    auto uncovered = [&](int i) {
        const RECT r = pages->TabRectEx(i, false);
        RECT part{0, 0, kTabWidth, kTabHeight};
        if (r.right > active.left && r.left < active.left) part.right = active.left - r.left;
        if (r.left < active.right && r.right > active.right) part.left = active.right - r.left;
        return part;
    };

    std::vector<std::unique_ptr<TBitmap>> cells;
    cells.push_back(CellOf(*hovered, pages->TabRectEx(0, false)));
    ExpectFaceAsReference(*cells.back(), "tab_0_90x24.png", captionBox("Normal", kTabWidth, kTabHeight), uncovered(0));
    cells.push_back(CellOf(*hovered, pages->TabRectEx(2, false)));
    ExpectFaceAsReference(*cells.back(), "tab_1_90x24.png", captionBox("Hot", kTabWidth, kTabHeight), uncovered(2));
    cells.push_back(CellOf(*hovered, active));
    ExpectFaceAsReference(*cells.back(), "tab_2_94x28.png", captionBox("Active", kTabWidth + 4, kTabHeight + 4),
                          RECT{0, 0, kTabWidth + 4, kTabHeight + 4});
    cells.push_back(CellOf(*hovered, pages->TabRectEx(3, false)));
    RECT aboveThePage = uncovered(3);
    // Compares only the rows above the page's top, capped at the tab height; e.g. a tab at top 2
    // over a page starting at 24 compares 22 rows.
    aboveThePage.bottom = std::min<int>(kTabHeight, pageTop - pages->TabRectEx(3, false).top);
    ExpectFaceAsReference(*cells.back(), "tab_disabled_90x24.png", captionBox("Disabled", kTabWidth, kTabHeight),
                          aboveThePage);
    RECT button = pages->TabRectEx(4, false);
    // The pressed button face is compared inset 3 pixels left and right and 1 top and bottom, 84
    // by 22, the size of its reference.
    button = RECT{button.left + 3, button.top + 1, button.right - 3, button.bottom - 1};
    cells.push_back(CellOf(*pressed, button));
    ExpectFaceAsReference(*cells.back(), "tab_button_2_84x22.png", captionBox("Run", kTabWidth - 6, kTabHeight - 2),
                          RECT{0, 0, kTabWidth - 6, kTabHeight - 2});
    // Normal, hot, active, disabled, pressed.
    SaveCells(cells, "tabs.png");
}

}  // namespace
}  // namespace parch
