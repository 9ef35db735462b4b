// The skinned list view: report rows drawn through the skin (selection, row select, hidden
// selection, sub-items in their columns, the row under the mouse), the header from its
// section, a user's item handler left in charge, skin removal and commands of other managers,
// captions cut to fit, and the bound label beside the list.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/PngFile.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "framework/ImgList.h"
#include "framework/Messages.h"
#include "framework/StdCtrls.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "skin/controls/sListView.h"
#include "skin/engine/sPaintHelpers.h"
#include "skin/frames/acListViewAdapter.h"
#include "tests/framework/FormFixture.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

using test::PixelAt;

constexpr std::uint32_t kListFace = 0xE8E8E8;
constexpr std::uint32_t kListText = 0x101010;
constexpr std::uint32_t kSelectionFace = 0x707070;
constexpr std::uint32_t kSelectionFocusedFace = 0x5A5A5A;
constexpr std::uint32_t kHeaderFace = 0xA0A0A0;
constexpr std::uint32_t kButtonFace = 0xC4C4C4;
// The unfocused selection at half strength over the list's face, and the focused one.
constexpr std::uint32_t kHotFace = 0xACACAC;
constexpr std::uint32_t kHotFocusedFace = 0xA1A1A1;

class SkinnedListView : public FormFixture {
protected:
    void SetUp() override { Load(true); }

    void Load(bool withHeaderSection) {
        TsGeneralData edit = test::MakeSection("EDIT", kListFace, 0);
        edit.FontColor = kListText;
        TsGeneralData selection = test::MakeSection("SELECTION", kSelectionFace, 0);
        selection.HotColor = kSelectionFocusedFace;
        selection.StateProps[1].Color = kSelectionFocusedFace;
        std::vector<TsGeneralData> sections = {edit, selection, test::MakeSection("BUTTON", kButtonFace, 0)};
        if (withHeaderSection) sections.push_back(test::MakeSection("COLHEADER", kHeaderFace, 0));
        test::LoadSections(manager, sections);
        form = MakeForm(420, 300);
        Show(form);
        parking = Child<TsCustomListView>(form, 0, 280, 10, 10);
    }

    TsListView* NewReport(bool rowSelect, bool hideSelection) {
        auto* list = Child<TsListView>(form, 10, 10, 380, 200);
        list->SetBorderStyle(bsNone);
        list->Font().SetName("DejaVu Sans");
        list->Font().SetSize(9);
        list->SetViewStyle(vsReport);
        list->SetRowSelect(rowSelect);
        list->SetHideSelection(hideSelection);
        for (const char* caption : {"Name", "Size", "Type"}) {
            TListColumn* column = list->Columns().Add();
            column->SetCaption(caption);
            column->SetWidth(110);
        }
        for (int i = 0; i < 4; ++i) {
            TListItem* item = list->Items().Add();
            item->SetCaption("file " + std::to_string(i));
            item->SubItems().Add(std::to_string(1000 * (i + 1)));
            item->SubItems().Add("Document");
        }
        list->HandleNeeded();
        display.PumpMessages();
        return list;
    }

    std::unique_ptr<TBitmap> Screen(TsListView& list) {
        list.Invalidate();
        display.PumpMessages();
        return test::ScreenImage(*form, list);
    }
    // Pixels in R that are neither of the two colours.
    static int InkIn(TBitmap& picture, RECT r, std::uint32_t face) {
        int ink = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) ink += (PixelAt(picture, x, y) & 0xFFFFFF) != face;
        return ink;
    }

    // The list's header on the screen; empty without one.
    static RECT HeaderOnScreen(TsListView& list) {
        RECT r{};
        if (list.ScrollAdapter() != nullptr && list.ScrollAdapter()->Header() != nullptr)
            GetWindowRect(list.ScrollAdapter()->Header(), &r);
        return r;
    }
    // A rectangle on the screen in the list's client coordinates.
    static RECT OnList(TsListView& list, RECT onScreen) {
        const POINT topLeft = list.ScreenToClient(POINT{onScreen.left, onScreen.top});
        return RECT{topLeft.x, topLeft.y, topLeft.x + onScreen.right - onScreen.left,
                    topLeft.y + onScreen.bottom - onScreen.top};
    }
    // One square picture of a colour, as the list's only image.
    static void AddSquare(TImageList& images, int size, std::uint32_t colour) {
        images.SetWidth(size);
        images.SetHeight(size);
        TBitmap square(size, size, pf24bit);
        square.Canvas().Brush().SetColor(static_cast<TColor>(colour));
        square.Canvas().FillRect(RECT{0, 0, size, size});
        images.Add(&square, nullptr);
    }

    TsSkinManager manager;
    TForm* form = nullptr;
    TsCustomListView* parking = nullptr;
};

TEST_F(SkinnedListView, ReportRowsAreDrawnThroughTheSkin) {
    struct Case {
        const char* what;
        bool rowSelect;
        bool hideSelection;
        bool focused;
        std::uint32_t firstColumn;   // face of the selected row in column 0
        std::uint32_t secondColumn;  // and in column 1
    };
    const Case cases[] = {
        {"row select, focused", true, true, true, kSelectionFocusedFace, kSelectionFocusedFace},
        {"row select, unfocused, selection shown", true, false, false, kSelectionFace, kSelectionFace},
        {"row select, unfocused, selection hidden", true, true, false, kListFace, kListFace},
        {"first column only", false, false, true, kSelectionFocusedFace, kListFace},
    };
    for (const Case& c : cases) {
        TsListView* list = NewReport(c.rowSelect, c.hideSelection);
        ASSERT_TRUE(list->SkinData().IsSkinned()) << c.what;
        ASSERT_TRUE(list->DrawsItems()) << c.what;
        list->Items()[1]->SetSelected(true);
        if (c.focused)
            list->SetFocus();
        else
            parking->SetFocus();
        auto picture = Screen(*list);
        RECT row = list->Items()[1]->DisplayRect(LVIR_BOUNDS);
        const int y = (row.top + row.bottom) / 2;
        EXPECT_EQ(PixelAt(*picture, 100, y) & 0xFFFFFF, c.firstColumn) << c.what;
        EXPECT_EQ(PixelAt(*picture, 210, y) & 0xFFFFFF, c.secondColumn) << c.what;
        RECT other = list->Items()[2]->DisplayRect(LVIR_BOUNDS);
        EXPECT_EQ(PixelAt(*picture, 100, (other.top + other.bottom) / 2) & 0xFFFFFF, kListFace) << c.what;
        // Every column's text is in its own column of the row.
        EXPECT_GT(InkIn(*picture, RECT{0, other.top, 105, other.bottom}, kListFace), 0) << c.what;
        EXPECT_GT(InkIn(*picture, RECT{113, other.top, 215, other.bottom}, kListFace), 0) << c.what;
        EXPECT_GT(InkIn(*picture, RECT{223, other.top, 325, other.bottom}, kListFace), 0) << c.what;
        EXPECT_EQ(InkIn(*picture, RECT{335, other.top, 375, other.bottom}, kListFace), 0) << c.what;
        delete list;
    }
}

// A column description asking for picture -1 leaves the column's picture as it was, whichever
// character width the message is sent in.
TEST_F(SkinnedListView, AColumnGivenNoPictureKeepsItsOwn) {
    TsListView* list = NewReport(true, false);
    auto imageOf = [&](int index) {
        LVCOLUMNA column{};
        column.mask = LVCF_IMAGE;
        SendMessage(list->Handle(), LVM_GETCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
        return column.iImage;
    };
    LVCOLUMNA withImage{};
    withImage.mask = LVCF_IMAGE;
    withImage.iImage = 2;
    SendMessage(list->Handle(), LVM_SETCOLUMNA, 1, reinterpret_cast<LPARAM>(&withImage));
    ASSERT_EQ(imageOf(1), 2);
    LVCOLUMNA narrow{};
    narrow.mask = LVCF_IMAGE;
    narrow.iImage = -1;
    SendMessage(list->Handle(), LVM_SETCOLUMNA, 1, reinterpret_cast<LPARAM>(&narrow));
    EXPECT_EQ(imageOf(1), 2) << "A";
    LVCOLUMNW wide{};
    wide.mask = LVCF_IMAGE;
    wide.iImage = -1;
    SendMessage(list->Handle(), LVM_SETCOLUMNW, 1, reinterpret_cast<LPARAM>(&wide));
    EXPECT_EQ(imageOf(1), 2) << "W";
}

// A report list without whole-row selection in a skin without a selection section lights only
// the selected caption's text, as the other views do, and frames it while the list is focused.
TEST_F(SkinnedListView, WithoutASelectionSectionOnlyTheCaptionIsLitAndFramed) {
    TsGeneralData edit = test::MakeSection("EDIT", kListFace, 0);
    edit.FontColor = kListText;
    test::LoadSections(manager, {edit, test::MakeSection("BUTTON", kButtonFace, 0)});
    TsListView* list = NewReport(false, false);
    list->Items()[1]->SetSelected(true);
    list->SetFocus();
    auto picture = Screen(*list);
    const RECT row = list->Items()[1]->DisplayRect(LVIR_BOUNDS);
    const int y = (row.top + row.bottom) / 2;
    const std::uint32_t lit = static_cast<std::uint32_t>(ColorToRGB(manager.GetSelectionColor(true)));
    const std::uint32_t litPixel = ((lit & 0xFF) << 16) | (lit & 0xFF00) | ((lit >> 16) & 0xFF);
    const RECT label = list->Items()[1]->DisplayRect(LVIR_LABEL);
    EXPECT_EQ(PixelAt(*picture, label.left + 1, y) & 0xFFFFFF, litPixel) << "the caption";
    EXPECT_EQ(PixelAt(*picture, 100, y) & 0xFFFFFF, kListFace) << "past the caption";
    // The focus frame: the lit area's top row is not all of the lit colour.
    int framed = 0;
    for (int x = label.left; x < label.left + 30; ++x) framed += (PixelAt(*picture, x, row.top) & 0xFFFFFF) != litPixel;
    EXPECT_GT(framed, 5);
}

TEST_F(SkinnedListView, HeaderSectionsComeFromTheirSectionOrTheButtonSection) {
    for (bool withHeaderSection : {true, false}) {
        if (!withHeaderSection) {
            delete form;
            Load(false);
        }
        TsListView* list = NewReport(true, false);
        ASSERT_NE(list->ScrollAdapter(), nullptr);
        HWND header = list->ScrollAdapter()->Header();
        ASSERT_NE(header, nullptr);
        RECT r{};
        GetWindowRect(header, &r);
        POINT topLeft = list->ScreenToClient(POINT{r.left, r.top});
        auto picture = Screen(*list);
        const std::uint32_t expected = withHeaderSection ? kHeaderFace : kButtonFace;
        EXPECT_EQ(PixelAt(*picture, topLeft.x + 60, topLeft.y + 2) & 0xFFFFFF, expected) << withHeaderSection;
        EXPECT_EQ(PixelAt(*picture, 360, topLeft.y + 2) & 0xFFFFFF, expected) << "the filler right of the columns";
        delete list;
    }
}

// When the skin's painting resumes after an update, the list draws its header at once, so a
// header overdrawn meanwhile does not stay so until something else repaints it.
TEST_F(SkinnedListView, TheHeaderIsDrawnWhenPaintingResumes) {
    TsListView* list = NewReport(true, false);
    ASSERT_NE(list->ScrollAdapter(), nullptr);
    HWND header = list->ScrollAdapter()->Header();
    ASSERT_NE(header, nullptr);
    RECT r{};
    GetWindowRect(header, &r);
    const POINT topLeft = list->ScreenToClient(POINT{r.left, r.top});
    list->SkinData().BeginUpdate();
    HDC dc = GetWindowDC(header);
    FillRectWithColor(dc, RECT{0, 0, r.right - r.left, r.bottom - r.top}, static_cast<TColor>(0x00FF00FF));
    ReleaseDC(header, dc);
    list->SkinData().EndUpdate(false);
    list->Perform(SkinCommandMessage, SkinCommandWParam(scResumePainting), 0);
    const auto shown = test::ScreenImage(*form, *list);
    EXPECT_EQ(PixelAt(*shown, topLeft.x + 60, topLeft.y + 2) & 0xFFFFFF, kHeaderFace);
    delete list;
}

// Header captions: a text 6 pixels wider than its ink; right and centred captions keep their
// place while they fit, and otherwise start 6 pixels in (never cut at the left); a sort arrow
// stands 6 pixels right of the text.
TEST_F(SkinnedListView, HeaderCaptionsFitTheirSectionsAndTheSortArrowStandsBesideThem) {
    constexpr std::uint32_t kArrow = 0x606060;
    manager.Tables().Sections.push_back(test::MakeSection("SCROLLBTNTOP", kButtonFace, 0));
    manager.Tables().Masks.push_back(test::MakeMask(manager, "SCROLLBTNTOP", "GLYPHMASK", 7, 5, 0));
    TsListView* list = NewReport(true, false);
    TBitmap measure(1, 1, pf32bit);
    measure.Canvas().Font().Assign(list->Font());
    const std::string wide = "A caption wider than its column";
    struct Column {
        const char* caption;
        TAlignment alignment;
        int width;
    };
    const Column columns[] = {{"Name", taLeftJustify, 110}, {"Name", taRightJustify, 110}, {wide.c_str(), taCenter, 70}};
    for (int i = 0; i < 3; ++i) {
        TListColumn* column = list->Columns()[i];
        column->SetCaption(columns[i].caption);
        column->SetAlignment(columns[i].alignment);
        column->SetWidth(columns[i].width);
    }
    list->Columns()[0]->SetSortIndicator(siAscending);
    display.PumpMessages();
    HWND header = list->ScrollAdapter()->Header();
    RECT r{};
    GetWindowRect(header, &r);
    const POINT origin = list->ScreenToClient(POINT{r.left, r.top});
    auto shown = Screen(*list);
    const int rowY = origin.y + (r.bottom - r.top) / 2;
    // The first and last column of text ink (dark) in a section, from its left edge.
    auto inkColumns = [&](int left, int width) {
        std::pair<int, int> ink{-1, -1};
        for (int x = 0; x < width; ++x)
            for (int y = origin.y + 1; y < origin.y + (r.bottom - r.top) - 1; ++y)
                if (test::ChannelOf(PixelAt(*shown, origin.x + left + x, y), 1) < 0x50) {
                    if (ink.first < 0) ink.first = x;
                    ink.second = x;
                }
        return ink;
    };
    const int extent = measure.Canvas().TextWidth("Name");
    const auto leftInk = inkColumns(0, 110);
    const auto rightInk = inkColumns(110, 110);
    ASSERT_GE(leftInk.first, 0);
    ASSERT_GE(rightInk.first, 0);
    // Left: the text starts at 4; right: it ends 4 pixels in, and 6 more than its ink before.
    EXPECT_EQ(rightInk.first - leftInk.first, (110 - 4 - (extent + 6)) - 4) << "right-aligned caption";
    int arrowLeft = -1;
    for (int x = 0; x < 110 && arrowLeft < 0; ++x)
        if ((PixelAt(*shown, origin.x + x, rowY) & 0xFFFFFF) == kArrow) arrowLeft = x;
    EXPECT_EQ(arrowLeft, 4 + extent + 6 + 6) << "the sort arrow";
    const auto centredInk = inkColumns(220, 70);
    EXPECT_GE(centredInk.first, 6) << "a caption too wide starts 6 pixels in";
    EXPECT_LE(centredInk.first, 8);
    EXPECT_LT(centredInk.second, 70 - 4);
    delete list;
}

// Header sections answer the mouse as the columns do: only clickable columns light up under the
// mouse (when the list highlights headers) and look pressed under the left button.
// Columns made unclickable while a section is lit and held leave no section lit or held.
TEST_F(SkinnedListView, ColumnsMadeUnclickableLeaveNoSectionLitOrHeld) {
    TsListView* list = NewReport(true, false);
    list->SetColumnClick(true);
    list->HighlightHeaders = true;
    display.PumpMessages();
    ASSERT_NE(list->ScrollAdapter(), nullptr);
    RECT r{};
    GetWindowRect(list->ScrollAdapter()->Header(), &r);
    display.AdvanceTime(1000);
    display.MoveMouse(r.left + 110 + 40, r.top + 3);
    display.PumpMessages();
    display.MouseDown();
    display.PumpMessages();
    ASSERT_EQ(list->ScrollAdapter()->HoverColumn(), 1);
    ASSERT_EQ(list->ScrollAdapter()->PressedColumn(), 1);
    list->SetColumnClick(false);
    display.PumpMessages();
    EXPECT_EQ(list->ScrollAdapter()->HoverColumn(), -1);
    EXPECT_EQ(list->ScrollAdapter()->PressedColumn(), -1);
    display.MouseUp();
    display.PumpMessages();
    EXPECT_EQ(list->ScrollAdapter()->PressedColumn(), -1);
}

TEST_F(SkinnedListView, HeaderSectionsLightUpAndPressOnlyWhenColumnsAreClickable) {
    struct Case {
        bool columnClick;
        bool highlightHeaders;
        bool hot;
        bool pressed;
    };
    const Case cases[] = {{true, true, true, true},
                          {true, false, false, true},
                          {false, true, false, false},
                          {false, false, false, false}};
    for (const Case& c : cases) {
        TsListView* list = NewReport(true, false);
        list->SetColumnClick(c.columnClick);
        list->HighlightHeaders = c.highlightHeaders;
        display.PumpMessages();
        const RECT r = HeaderOnScreen(*list);
        ASSERT_FALSE(IsRectEmpty(&r)) << "the header";
        const RECT headerArea = OnList(*list, r);
        auto atRest = Screen(*list);
        // Over the second column, "Size".
        const POINT over{r.left + 110 + 40, r.top + 3};
        display.AdvanceTime(1000);
        display.MoveMouse(over.x, over.y);
        display.PumpMessages();
        EXPECT_EQ(list->ScrollAdapter()->HoverColumn() == 1, c.hot) << c.columnClick << c.highlightHeaders;
        display.MouseDown();
        display.PumpMessages();
        EXPECT_EQ(list->ScrollAdapter()->PressedColumn() == 1, c.pressed) << c.columnClick << c.highlightHeaders;
        auto pressed = test::ScreenImage(*form, *list);
        int changed = 0;
        for (int y = headerArea.top; y < headerArea.bottom; ++y)
            for (int x = headerArea.left; x < headerArea.right; ++x)
                changed += (PixelAt(*atRest, x, y) & 0xFFFFFF) != (PixelAt(*pressed, x, y) & 0xFFFFFF);
        EXPECT_EQ(changed > 0, c.hot || c.pressed) << c.columnClick << c.highlightHeaders << ": the header's look";
        display.MouseUp();
        display.PumpMessages();
        delete list;
    }
}

// A pressed header section shows its picture a pixel lower and a pixel further right, as its
// caption moves.
TEST_F(SkinnedListView, APressedHeaderSectionMovesItsPictureWithItsCaption) {
    constexpr std::uint32_t kImage = 0x30B030;
    TImageList images(nullptr);
    AddSquare(images, 8, kImage);
    TsListView* list = NewReport(true, false);
    list->SetSmallImages(&images);
    list->Columns().Items(1)->SetImageIndex(0);
    display.PumpMessages();
    const RECT r = HeaderOnScreen(*list);
    ASSERT_FALSE(IsRectEmpty(&r)) << "the header";
    RECT section = OnList(*list, r);
    section.left += 110;
    section.right = section.left + 110;
    // The top-left pixel of the picture within the section, or (-1, -1).
    auto pictureAt = [&](TBitmap& picture) {
        for (int y = section.top; y < section.bottom; ++y)
            for (int x = section.left; x < section.right; ++x)
                if ((PixelAt(picture, x, y) & 0xFFFFFF) == kImage) return POINT{x, y};
        return POINT{-1, -1};
    };
    auto atRest = Screen(*list);
    const POINT rest = pictureAt(*atRest);
    ASSERT_GE(rest.x, 0) << "the picture is shown";
    display.AdvanceTime(1000);
    display.MoveMouse(r.left + 110 + 60, r.top + 3);
    display.PumpMessages();
    display.MouseDown();
    display.PumpMessages();
    ASSERT_EQ(list->ScrollAdapter()->PressedColumn(), 1);
    const POINT pressed = pictureAt(*test::ScreenImage(*form, *list));
    display.MouseUp();
    display.PumpMessages();
    EXPECT_EQ(pressed.x, rest.x + 1);
    EXPECT_EQ(pressed.y, rest.y + 1);
    delete list;
}

// Dragging the horizontal thumb moves the skinned header with the rows: the header's sections
// stand where they stood, as far left as the rows moved.
TEST_F(SkinnedListView, AThumbDragAcrossMovesTheHeaderWithTheRows) {
    TsListView* list = NewReport(true, false);
    for (int c = 0; c < 3; ++c) list->Columns().Items(c)->SetWidth(300);
    display.PumpMessages();
    const RECT header = OnList(*list, HeaderOnScreen(*list));
    ASSERT_FALSE(IsRectEmpty(&header));
    const RECT row = list->Items()[0]->DisplayRect(LVIR_BOUNDS);
    auto before = Screen(*list);
    SendMessage(list->Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 100);
    display.PumpMessages();
    ASSERT_EQ(list->Items()[0]->DisplayRect(LVIR_BOUNDS).left, row.left - 100);
    auto after = test::ScreenImage(*form, *list);
    int moved = 0, stale = 0;
    for (int y : {(header.top + header.bottom) / 2, (row.top + row.bottom) / 2})
        for (int x = 0; x < 250; ++x) {
            moved += (PixelAt(*after, x, y) & 0xFFFFFF) != (PixelAt(*before, x + 100, y) & 0xFFFFFF);
            stale += (PixelAt(*after, x, y) & 0xFFFFFF) != (PixelAt(*before, x, y) & 0xFFFFFF);
        }
    EXPECT_EQ(moved, 0) << "header and rows shifted by the drag";
    EXPECT_GT(stale, 0);
    delete list;
}

TEST_F(SkinnedListView, AUsersItemHandlerKeepsDrawingTheItems) {
    TsListView* list = NewReport(true, false);
    int calls = 0;
    list->OnAdvancedCustomDrawItem = [&](TCustomListView*, TListItem*, TCustomDrawState, TCustomDrawStage,
                                         bool& defaultDraw) {
        ++calls;
        defaultDraw = true;
    };
    list->Items()[1]->SetSelected(true);
    list->SetFocus();
    EXPECT_FALSE(list->DrawsItems());
    auto picture = Screen(*list);
    EXPECT_GT(calls, 0);
    RECT row = list->Items()[1]->DisplayRect(LVIR_BOUNDS);
    EXPECT_NE(PixelAt(*picture, 100, (row.top + row.bottom) / 2) & 0xFFFFFF, kSelectionFocusedFace)
        << "the platform draws the row, not the skin";
    list->OnAdvancedCustomDrawItem = nullptr;
    EXPECT_TRUE(list->DrawsItems());
    picture = Screen(*list);
    EXPECT_EQ(PixelAt(*picture, 100, (row.top + row.bottom) / 2) & 0xFFFFFF, kSelectionFocusedFace);
    delete list;
}

// Every text of a row is written in the list's font, also after the row's check box, picture
// and sub-item picture: the caption as wide as the font makes it, selected or not, and the
// sub-items of a selected row as wide as those of another.
TEST_F(SkinnedListView, RowTextsAreWrittenInTheListsFont) {
    TImageList images(nullptr);
    AddSquare(images, 16, 0x404040);
    TsListView* list = NewReport(true, false);
    list->Font().SetSize(14);
    list->SetCheckboxes(true);
    list->SetSmallImages(&images);
    list->Items()[1]->SetCaption("file 2");
    list->Items()[1]->SubItems().SetStrings(0, "2000");
    for (int row : {1, 2}) {
        list->Items()[row]->SetImageIndex(0);
        list->Items()[row]->SubItems().SetStrings(1, "Doc");
        list->Items()[row]->SetSubItemImages(1, 0);  // a picture before the third column's text
    }
    list->Items()[1]->SetSelected(true);
    parking->SetFocus();
    auto picture = Screen(*list);
    auto measure = NewPf32Bitmap(1, 1);
    measure->Canvas().Font().Assign(list->Font());
    // The extent of what differs from the row's face, from left to right inside the span.
    auto inkWidth = [&](int row, int left, int right, std::uint32_t face) {
        RECT r = list->Items()[row]->DisplayRect(LVIR_BOUNDS);
        int first = right, last = left - 1;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = left; x < right; ++x)
                if ((PixelAt(*picture, x, y) & 0xFFFFFF) != face) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return last - first + 1;
    };
    const int caption = measure->Canvas().TextWidth("file 2");
    const int number = measure->Canvas().TextWidth("2000");
    const int document = measure->Canvas().TextWidth("Doc");
    // The caption stands right of the picture's place, which lies right of the check box.
    const int captionLeft = list->Items()[1]->DisplayRect(LVIR_ICON).right + 1;
    for (int row : {1, 2}) {
        const std::uint32_t face = row == 1 ? kSelectionFace : kListFace;
        EXPECT_NEAR(inkWidth(row, captionLeft, 105, face), caption, 3) << "caption of row " << row;
        EXPECT_NEAR(inkWidth(row, 113, 215, face), number, 3) << "sub-item of row " << row;
        EXPECT_NEAR(inkWidth(row, 220 + 1 + 16 + 1, 330, face), document, 3) << "sub-item after its picture, row " << row;
    }
    delete list;
}

// A report row's state image stands in its top-left corner, and without small images the
// caption follows it 2 pixels after the image's place.
TEST_F(SkinnedListView, ReportRowsPlaceTheStateImageAndTheCaptionAfterIt) {
    constexpr std::uint32_t kState = 0x30B030;
    TImageList states(nullptr);
    AddSquare(states, 8, kState);
    TsListView* list = NewReport(true, false);
    list->SetStateImages(&states);
    list->Items()[1]->SetStateIndex(0);
    list->Items()[1]->SetCaption("l");
    auto picture = Screen(*list);
    const RECT row = list->Items()[1]->DisplayRect(LVIR_BOUNDS);
    const RECT image{row.left + 2, row.top, row.left + 10, row.top + 8};
    EXPECT_EQ(InkIn(*picture, image, kState), 0) << "the state image fills its place";
    EXPECT_EQ(PixelAt(*picture, image.right, row.top + 1) & 0xFFFFFF, kListFace) << "and no more";
    EXPECT_EQ(PixelAt(*picture, image.left + 1, image.bottom) & 0xFFFFFF, kListFace) << "nor lower";
    // The caption, one upright stroke, starts within a pixel or two of the place after the image.
    const int captionLeft = 8 + 2 + 2;
    int firstInk = -1;
    for (int x = image.right + 1; x < row.left + 40 && firstInk < 0; ++x)
        if (InkIn(*picture, RECT{x, row.top, x + 1, row.bottom}, kListFace) > 0) firstInk = x - row.left;
    EXPECT_GE(firstInk, captionLeft);
    EXPECT_LE(firstInk, captionLeft + 2);
    delete list;
}

// A plain item handler that only shades rows (as the main window's document list does) leaves
// the drawing to the skin: the selected row in the skin's selection, the row under the mouse
// hot, and an unselected row in the brush the handler left.
TEST_F(SkinnedListView, APlainItemHandlerOnlyColoursTheRowsTheSkinDraws) {
    constexpr std::uint32_t kShade = 0xD0D0D0;
    TsListView* list = NewReport(true, false);
    list->SetCheckboxes(true);
    list->OnCustomDrawItem = [](TCustomListView* sender, TListItem* item, TCustomDrawState, bool& defaultDraw) {
        defaultDraw = true;
        if (item->Index() % 2 == 1) sender->Canvas().Brush().SetColor(static_cast<TColor>(kShade));
    };
    list->Items()[1]->SetSelected(true);
    list->SetFocus();
    EXPECT_TRUE(list->DrawsItems());
    auto face = [&](TBitmap& picture, int row) {
        RECT r = list->Items()[row]->DisplayRect(LVIR_BOUNDS);
        return PixelAt(picture, 210, (r.top + r.bottom) / 2) & 0xFFFFFF;
    };
    auto picture = Screen(*list);
    EXPECT_EQ(face(*picture, 1), kSelectionFocusedFace) << "selected, in the skin's selection";
    EXPECT_EQ(face(*picture, 2), kListFace);
    EXPECT_EQ(face(*picture, 3), kShade) << "unselected, in the handler's brush";
    RECT row2 = list->Items()[2]->DisplayRect(LVIR_BOUNDS);
    const POINT p = At(list, 210, (row2.top + row2.bottom) / 2);
    display.MoveMouse(p.x, p.y);
    display.PumpMessages();
    EXPECT_EQ(list->HotItem(), 2);
    EXPECT_EQ(face(*test::ScreenImage(*form, *list), 2), kHotFocusedFace) << "the row under the mouse";
    delete list;
}

// A caption on the selection is written in the selection section's colours: its active colour
// while the list has the focus, its normal one unfocused and on the row under the mouse.
TEST_F(SkinnedListView, CaptionsOnTheSelectionTakeTheSelectionsColours) {
    constexpr std::uint32_t kNormalInk = 0x10A010, kActiveInk = 0xA010A0;
    TsGeneralData edit = test::MakeSection("EDIT", kListFace, 0);
    edit.FontColor = kListText;
    TsGeneralData selection = test::MakeSection("SELECTION", kSelectionFace, 0);
    selection.StateProps[1].Color = kSelectionFocusedFace;
    selection.StateProps[0].FontColor = kNormalInk;
    selection.StateProps[1].FontColor = kActiveInk;
    test::LoadSections(manager, {edit, selection, test::MakeSection("BUTTON", kButtonFace, 0)});
    // Pixels of the item's label that lean to green, and to purple.
    auto leaning = [](TBitmap& picture, RECT r) {
        std::pair<int, int> count{0, 0};
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const std::uint32_t p = PixelAt(picture, x, y);
                const int red = test::ChannelOf(p, 2), green = test::ChannelOf(p, 1), blue = test::ChannelOf(p, 0);
                count.first += green > red + 50 && green > blue + 50;
                count.second += red > green + 50 && blue > green + 50;
            }
        return count;
    };
    for (TViewStyle style : {vsReport, vsList}) {
        SCOPED_TRACE(style == vsReport ? "report" : "list");
        TsListView* list = NewReport(true, false);
        list->SetViewStyle(style);
        list->Items()[1]->SetSelected(true);
        list->SetFocus();
        auto labelOf = [&](int item) { return list->Items()[item]->DisplayRect(LVIR_LABEL); };
        const RECT hotLabel = labelOf(2);
        const POINT p = At(list, hotLabel.left + 5, (hotLabel.top + hotLabel.bottom) / 2);
        display.MoveMouse(p.x, p.y);
        display.PumpMessages();
        ASSERT_EQ(list->HotItem(), 2);
        auto focused = test::ScreenImage(*form, *list);
        EXPECT_EQ(leaning(*focused, labelOf(1)).first, 0) << "focused selection";
        EXPECT_GT(leaning(*focused, labelOf(1)).second, 10) << "focused selection";
        EXPECT_GT(leaning(*focused, labelOf(2)).first, 10) << "hot row";
        EXPECT_EQ(leaning(*focused, labelOf(2)).second, 0) << "hot row";
        EXPECT_EQ(leaning(*focused, labelOf(0)), std::make_pair(0, 0)) << "plain row";
        display.MoveMouse(0, 0);
        parking->SetFocus();
        auto unfocused = Screen(*list);
        EXPECT_GT(leaning(*unfocused, labelOf(1)).first, 10) << "unfocused selection";
        EXPECT_EQ(leaning(*unfocused, labelOf(1)).second, 0) << "unfocused selection";
        delete list;
    }
}

// A lit header section goes out wherever the mouse leaves the header to: the list's body,
// the form around the list, or another skinned control.
TEST_F(SkinnedListView, AHeaderSectionGoesOutWhereverTheMouseLeavesTheHeader) {
    auto* other = Child<TsListView>(form, 10, 230, 200, 40);
    other->HandleNeeded();
    TsListView* list = NewReport(true, false);
    ASSERT_NE(list->ScrollAdapter(), nullptr);
    HWND header = list->ScrollAdapter()->Header();
    ASSERT_NE(header, nullptr);
    RECT r{};
    GetWindowRect(header, &r);
    const POINT overSize{r.left + 110 + 40, r.top + 3};
    const struct {
        const char* where;
        POINT to;
    } cases[] = {
        {"the list's body", At(list, 200, 120)},
        {"the form", At(form, 400, 100)},
        {"another skinned control", At(other, 100, 20)},
    };
    for (const auto& c : cases) {
        display.MoveMouse(overSize.x, overSize.y);
        display.PumpMessages();
        ASSERT_EQ(list->ScrollAdapter()->HoverColumn(), 1) << c.where;
        display.MoveMouse(c.to.x, c.to.y);
        display.PumpMessages();
        EXPECT_EQ(list->ScrollAdapter()->HoverColumn(), -1) << c.where;
    }
    delete list;
    delete other;
}

// Sub-items while the skin draws the rows: the user's sub-item handlers run for every column and
// one may draw its cell itself, and a sub-item's image stands before its text.
TEST_F(SkinnedListView, SubItemsTakeTheirHandlersAndImages) {
    constexpr std::uint32_t kOwnCell = 0x3C3C3C, kImage = 0x30B030;
    TImageList images(nullptr);
    AddSquare(images, 16, kImage);
    TsListView* list = NewReport(true, false);
    list->SetSmallImages(&images);
    list->Items()[2]->SetSubItemImages(0, 0);
    std::vector<std::pair<int, int>> advanced, plain;  // (item, column) asked of each handler
    list->OnAdvancedCustomDrawSubItem = [&](TCustomListView* sender, TListItem* item, int column, TCustomDrawState,
                                            TCustomDrawStage, bool& defaultDraw) {
        advanced.emplace_back(item->Index(), column);
        if (item->Index() != 3 || column != 2) return;
        // Column 2 of row 3 is drawn by the handler alone.
        RECT cell = item->DisplayRect(LVIR_BOUNDS);
        cell.left = 220;
        cell.right = 330;
        sender->Canvas().Brush().SetColor(static_cast<TColor>(kOwnCell));
        sender->Canvas().FillRect(cell);
        defaultDraw = false;
    };
    list->OnCustomDrawSubItem = [&](TCustomListView*, TListItem* item, int column, TCustomDrawState, bool&) {
        plain.emplace_back(item->Index(), column);
    };
    ASSERT_TRUE(list->DrawsItems());
    auto picture = Screen(*list);
    for (int row = 0; row < 4; ++row)
        for (int column : {1, 2}) {
            EXPECT_NE(std::find(advanced.begin(), advanced.end(), std::pair{row, column}), advanced.end())
                << row << "," << column;
            EXPECT_EQ(std::find(plain.begin(), plain.end(), std::pair{row, column}) != plain.end(),
                      row != 3 || column != 2)
                << "the plain handler is not asked once the advanced one drew the cell: " << row << "," << column;
        }
    RECT row3 = list->Items()[3]->DisplayRect(LVIR_BOUNDS);
    EXPECT_EQ(PixelAt(*picture, 280, (row3.top + row3.bottom) / 2) & 0xFFFFFF, kOwnCell) << "the handler's cell";
    EXPECT_GT(InkIn(*picture, RECT{113, row3.top, 215, row3.bottom}, kListFace), 0) << "column 1 still drawn";
    RECT row2 = list->Items()[2]->DisplayRect(LVIR_BOUNDS);
    EXPECT_EQ(PixelAt(*picture, 110 + 1 + 8, (row2.top + row2.bottom) / 2) & 0xFFFFFF, kImage) << "the sub-item's image";
    RECT row1 = list->Items()[1]->DisplayRect(LVIR_BOUNDS);
    EXPECT_EQ(PixelAt(*picture, 110 + 1 + 8, (row1.top + row1.bottom) / 2) & 0xFFFFFF, kListFace) << "no image there";
    delete list;
}

// The icon views of lists of the platform version we report select the whole item in the skin
// and give icon items their check boxes; without a selection section the focused item shows a
// focus rectangle.
TEST_F(SkinnedListView, IconViewsSelectTheWholeItemAndShowCheckBoxes) {
    auto* list = Child<TsListView>(form, 10, 10, 380, 200);
    list->SetBorderStyle(bsNone);
    list->Font().SetName("DejaVu Sans");
    list->Font().SetSize(9);
    list->SetCheckboxes(true);
    for (const char* caption : {"first", "second"}) list->Items().Add()->SetCaption(caption);
    list->Items()[1]->SetChecked(true);
    list->HandleNeeded();
    display.PumpMessages();
    list->Items()[0]->SetSelected(true);
    list->SetFocus();
    ASSERT_TRUE(list->DrawsItems());
    auto picture = Screen(*list);
    const RECT bounds = list->Items()[0]->DisplayRect(LVIR_BOUNDS);
    const RECT label = list->Items()[0]->DisplayRect(LVIR_LABEL);
    ASSERT_LT(bounds.top + 2, label.top);
    EXPECT_EQ(PixelAt(*picture, (bounds.left + bounds.right) / 2, bounds.top + 2) & 0xFFFFFF, kSelectionFocusedFace)
        << "above the caption, inside the item";
    // The unselected second item's check box stands in its upper part, where only the face was.
    const RECT second = list->Items()[1]->DisplayRect(LVIR_BOUNDS);
    const RECT secondLabel = list->Items()[1]->DisplayRect(LVIR_LABEL);
    EXPECT_GT(InkIn(*picture, RECT{second.left, second.top, second.right, secondLabel.top}, kListFace), 0)
        << "a check box";
    if (const char* keep = std::getenv("PARCH_SAVE_PICTURES")) {
        EXPECT_TRUE(SavePng(picture->Handle(), (std::filesystem::path(keep) / "skinned-icon-checks.png").string()));
    }
    delete list;
}

// Setting the view style draws the list at once, in the report style its header with it, and
// lays the icons out afresh to the list's present width.
TEST_F(SkinnedListView, SettingTheViewStyleDrawsTheHeaderAndArrangesTheIcons) {
    TsListView* list = NewReport(true, false);
    ASSERT_NE(list->ScrollAdapter(), nullptr);
    HWND header = list->ScrollAdapter()->Header();
    ASSERT_NE(header, nullptr);
    RECT r{};
    GetWindowRect(header, &r);
    const POINT topLeft = list->ScreenToClient(POINT{r.left, r.top});
    HDC dc = GetWindowDC(header);
    FillRectWithColor(dc, RECT{0, 0, r.right - r.left, r.bottom - r.top}, static_cast<TColor>(0x00FF00FF));
    ReleaseDC(header, dc);
    list->SetViewStyle(vsReport);
    EXPECT_EQ(PixelAt(*test::ScreenImage(*form, *list), topLeft.x + 60, topLeft.y + 2) & 0xFFFFFF, kHeaderFace);

    list->SetViewStyle(vsIcon);
    display.PumpMessages();
    ASSERT_EQ(list->Items()[1]->DisplayRect(LVIR_BOUNDS).top, list->Items()[0]->DisplayRect(LVIR_BOUNDS).top)
        << "one line of icons";
    // Narrowed, the icons keep their places until they are arranged.
    list->SetBounds(list->Left(), list->Top(), list->Items()[1]->DisplayRect(LVIR_BOUNDS).left + 4, list->Height());
    display.PumpMessages();
    ASSERT_EQ(list->Items()[1]->DisplayRect(LVIR_BOUNDS).top, list->Items()[0]->DisplayRect(LVIR_BOUNDS).top);
    list->SetViewStyle(vsIcon);
    EXPECT_GT(list->Items()[1]->DisplayRect(LVIR_BOUNDS).top, list->Items()[0]->DisplayRect(LVIR_BOUNDS).top)
        << "arranged to the narrower list";
    delete list;
}

// Every selected row takes the focused or the unfocused selection as the list gains or loses
// the focus, with no repaint asked for beside the focus change.
TEST_F(SkinnedListView, EverySelectedRowFollowsTheFocus) {
    TsListView* list = NewReport(true, false);
    list->SetMultiSelect(true);
    list->Items()[1]->SetSelected(true);
    list->Items()[3]->SetSelected(true);
    list->Items()[2]->SetFocused(true);
    display.PumpMessages();
    auto rowFace = [&](TBitmap& picture, int index) {
        const RECT row = list->Items()[index]->DisplayRect(LVIR_BOUNDS);
        return PixelAt(picture, 100, (row.top + row.bottom) / 2) & 0xFFFFFF;
    };
    for (bool focused : {true, false, true}) {
        if (focused)
            list->SetFocus();
        else
            parking->SetFocus();
        display.PumpMessages();
        auto shown = test::ScreenImage(*form, *list);
        const std::uint32_t face = focused ? kSelectionFocusedFace : kSelectionFace;
        EXPECT_EQ(rowFace(*shown, 1), face) << focused;
        EXPECT_EQ(rowFace(*shown, 3), face) << focused;
        EXPECT_EQ(test::DifferingPixels(*shown, *Screen(*list)), 0) << focused << ": as a whole repaint shows it";
    }
    delete list;
}

// A list whose window was made before the skin came, and which was told only that the skin was
// loaded, takes its skinned frame, bars and header when it is hidden and shown.
TEST_F(SkinnedListView, AListShownAgainTakesTheSkinsAdapter) {
    std::vector<TsGeneralData> sections = std::move(manager.Tables().Sections);
    manager.Tables().Sections.clear();
    TsListView* list = NewReport(true, false);
    ASSERT_FALSE(list->SkinData().IsSkinned());
    test::LoadSections(manager, std::move(sections));
    list->Perform(SkinCommandMessage, SkinCommandWParam(scSkinLoaded), reinterpret_cast<LPARAM>(&manager));
    ASSERT_TRUE(list->SkinData().IsSkinned());
    ASSERT_EQ(list->ScrollAdapter(), nullptr);
    list->SetVisible(false);
    display.PumpMessages();
    list->SetVisible(true);
    display.PumpMessages();
    ASSERT_NE(list->ScrollAdapter(), nullptr);
    HWND header = list->ScrollAdapter()->Header();
    ASSERT_NE(header, nullptr);
    RECT r{};
    GetWindowRect(header, &r);
    const POINT topLeft = list->ScreenToClient(POINT{r.left, r.top});
    EXPECT_EQ(PixelAt(*Screen(*list), topLeft.x + 60, topLeft.y + 2) & 0xFFFFFF, kHeaderFace);
    delete list;
}

TEST_F(SkinnedListView, WithoutASelectionSectionTheFocusedItemShowsAFocusRectangle) {
    TsGeneralData edit = test::MakeSection("EDIT", kListFace, 0);
    edit.FontColor = kListText;
    test::LoadSections(manager, {edit, test::MakeSection("BUTTON", kButtonFace, 0)});
    auto* list = Child<TsListView>(form, 10, 10, 380, 200);
    list->SetBorderStyle(bsNone);
    list->SetViewStyle(vsList);
    for (const char* caption : {"first", "second"}) list->Items().Add()->SetCaption(caption);
    list->HandleNeeded();
    display.PumpMessages();
    list->Items()[0]->SetSelected(true);
    const RECT label = list->Items()[0]->DisplayRect(LVIR_LABEL);
    auto edgeInk = [&](TBitmap& picture) {
        // Along the top edge of the selection, which is one colour without a focus rectangle.
        int changes = 0;
        for (int x = label.left + 2; x < label.left + 20; ++x)
            changes += PixelAt(picture, x, label.top) != PixelAt(picture, x - 1, label.top);
        return changes;
    };
    parking->SetFocus();
    EXPECT_EQ(edgeInk(*Screen(*list)), 0) << "unfocused: no focus rectangle";
    list->SetFocus();
    EXPECT_GT(edgeInk(*Screen(*list)), 4) << "focused: a dotted focus rectangle";
    EXPECT_EQ(list->Perform(CM_UIACTIVATE, 0, 0), 1) << "the skinned list answers the activation itself";
    delete list;
}

TEST_F(SkinnedListView, SkinRemovalGivesThePlainListBackAndOtherManagersAreIgnored) {
    TsListView* list = NewReport(true, false);
    EXPECT_EQ(ColorToRGB(list->Color()), kListFace);

    TsSkinManager other;
    TMessage foreign{SkinCommandMessage, SkinCommandWParam(scSkinRemoved), reinterpret_cast<LPARAM>(&other), 0};
    list->Perform(foreign.Msg, foreign.WParam, foreign.LParam);
    EXPECT_TRUE(list->DrawsItems()) << "another manager's removal is not ours";
    EXPECT_NE(list->ScrollAdapter(), nullptr);

    list->Perform(SkinCommandMessage, SkinCommandWParam(scSkinRemoved), reinterpret_cast<LPARAM>(&manager));
    EXPECT_FALSE(list->DrawsItems());
    EXPECT_EQ(list->ScrollAdapter(), nullptr);
    EXPECT_EQ(list->Color(), clWindow);
    EXPECT_EQ(list->Font().Color(), clWindowText);
    delete list;
}

// The skin's refresh keeps an adapter that still fits the list (making it anew painted a
// window-sized picture into fresh memory), and the list and its header still show a changed
// section at once; a changed section name gets a new adapter.
TEST_F(SkinnedListView, ARefreshKeepsAFittingAdapterAndShowsTheChangedSections) {
    TsListView* list = NewReport(true, false);
    const TacListViewWnd* adapter = list->ScrollAdapter();
    ASSERT_NE(adapter, nullptr);
    HWND header = adapter->Header();
    ASSERT_NE(header, nullptr);
    RECT r{};
    GetWindowRect(header, &r);
    const POINT headerAt = list->ScreenToClient(POINT{r.left + 60, r.top + 2});
    const POINT faceAt{200, 180};  // below the rows
    auto shown = [&](POINT at) { return PixelAt(*test::ScreenImage(*form, *list), at.x, at.y) & 0xFFFFFF; };
    auto refresh = [&] {
        SendMessage(list->Handle(), SkinCommandMessage, SkinCommandWParam(scRefreshFromSkin),
                    reinterpret_cast<LPARAM>(&manager));
    };
    display.PumpMessages();
    ASSERT_EQ(shown(faceAt), kListFace);
    ASSERT_EQ(shown(headerAt), kHeaderFace);

    constexpr std::uint32_t kNewFace = 0x606060, kNewHeader = 0x909090;
    for (auto [name, colour] : {std::pair{"EDIT", kNewFace}, std::pair{"COLHEADER", kNewHeader}}) {
        TsGeneralData& section = manager.Tables().Sections[static_cast<std::size_t>(GetSectionIndex(&manager, name))];
        section.Color = colour;
        section.StateProps[0].Color = colour;
    }
    refresh();
    EXPECT_EQ(list->ScrollAdapter(), adapter) << "kept";
    EXPECT_EQ(shown(faceAt), kNewFace);
    EXPECT_EQ(shown(headerAt), kNewHeader);
    display.PumpMessages();
    EXPECT_EQ(shown(faceAt), kNewFace) << "after the queue ran";
    EXPECT_EQ(shown(headerAt), kNewHeader) << "after the queue ran";

    list->SkinData().SetSkinSection("BUTTON");
    refresh();
    ASSERT_NE(list->ScrollAdapter(), nullptr);
    EXPECT_EQ(list->ScrollAdapter()->Section(), "BUTTON") << "a new section, a new adapter";
    display.PumpMessages();
    EXPECT_EQ(shown(faceAt), kButtonFace);
    delete list;
}

TEST_F(SkinnedListView, TheRowUnderTheMouseShowsTheSelectionAtHalfStrength) {
    TsListView* list = NewReport(true, false);
    list->Items()[1]->SetSelected(true);
    parking->SetFocus();
    display.PumpMessages();
    auto rowCentre = [&](int i) {
        RECT r = list->Items()[i]->DisplayRect(LVIR_BOUNDS);
        return POINT{210, (r.top + r.bottom) / 2};
    };
    RECT last = list->Items()[3]->DisplayRect(LVIR_BOUNDS);
    struct Step {
        const char* what;
        POINT mouse;  // client point of the list
        int hot;
        std::vector<std::uint32_t> faces;  // rows 0 to 3
    };
    const std::vector<Step> steps = {
        {"onto row 2", rowCentre(2), 2, {kListFace, kSelectionFace, kHotFace, kListFace}},
        {"on to row 3", rowCentre(3), 3, {kListFace, kSelectionFace, kListFace, kHotFace}},
        {"onto the selected row", rowCentre(1), -1, {kListFace, kSelectionFace, kListFace, kListFace}},
        {"onto row 0", rowCentre(0), 0, {kHotFace, kSelectionFace, kListFace, kListFace}},
        {"below the rows", POINT{210, last.bottom + 30}, -1, {kListFace, kSelectionFace, kListFace, kListFace}},
        {"back onto row 2", rowCentre(2), 2, {kListFace, kSelectionFace, kHotFace, kListFace}},
        {"out of the list", POINT{-5, -5}, -1, {kListFace, kSelectionFace, kListFace, kListFace}},
    };
    for (const Step& step : steps) {
        const POINT p = At(list, step.mouse.x, step.mouse.y);
        display.MoveMouse(p.x, p.y);
        display.PumpMessages();
        EXPECT_EQ(list->HotItem(), step.hot) << step.what;
        // What the screen shows after the move itself, with no repaint asked for.
        auto picture = test::ScreenImage(*form, *list);
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(PixelAt(*picture, 210, rowCentre(row).y) & 0xFFFFFF, step.faces[static_cast<size_t>(row)])
                << step.what << ", row " << row;
    }
    // The hot row's caption keeps the list's own text colour.
    const POINT p = At(list, rowCentre(2).x, rowCentre(2).y);
    display.MoveMouse(p.x, p.y);
    display.PumpMessages();
    auto picture = test::ScreenImage(*form, *list);
    RECT row = list->Items()[2]->DisplayRect(LVIR_BOUNDS);
    int darkest = 255;
    for (int y = row.top; y < row.bottom; ++y)
        for (int x = 0; x < 100; ++x) darkest = std::min(darkest, test::ChannelOf(PixelAt(*picture, x, y), 0));
    EXPECT_LT(darkest, 0x40) << "dark ink of the list's text colour";
    delete list;
}

// The icon view the skinned list draws itself keeps the framework's icon and hot-track
// options: captions wrapped or on one line, underlined as the styles ask, the hand over items,
// and shown work areas outlined over the skinned face.
TEST_F(SkinnedListView, TheSkinnedIconViewHonoursTheIconAndHotTrackOptions) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> properties;
        bool mouseOnFirst;
        bool wrapped;  // the first caption takes more than one line
        bool firstUnderlined;
        bool secondUnderlined;
        bool hand;
        bool outlined;
    };
    const Case cases[] = {
        {"plain", {}, false, true, false, false, false, false},
        {"one line", {{"IconOptions.WrapText", "False"}}, false, false, false, false, false, false},
        {"cold underlined", {{"HotTrackStyles", "[htUnderlineCold]"}}, true, true, false, true, false, false},
        {"hot underlined, hand", {{"HotTrackStyles", "[htUnderlineHot,htHandPoint]"}}, true, true, true, false, true,
         false},
        {"work areas shown", {{"ShowWorkAreas", "True"}}, false, true, false, false, false, true},
    };
    const HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* list = Child<TsListView>(form, 10, 10, 380, 200);
        list->SetBorderStyle(bsNone);
        list->Font().SetName("DejaVu Sans");
        list->Font().SetSize(9);
        for (const auto& [name, value] : c.properties) list->SetPropertyText(name, value);
        list->WorkAreas().Add()->SetRect(RECT{4, 4, 370, 190});
        list->Items().Add()->SetCaption("lilt lilt lilt lilt lilt");
        list->Items().Add()->SetCaption("lilt lilt");
        list->HandleNeeded();
        display.PumpMessages();
        ASSERT_TRUE(list->DrawsItems());
        const RECT label = list->Items()[0]->DisplayRect(LVIR_LABEL);
        const RECT second = list->Items()[1]->DisplayRect(LVIR_LABEL);
        const POINT over = At(list, (label.left + label.right) / 2, label.top + 3);
        const POINT away = At(list, 200, 150);
        display.MoveMouse(c.mouseOnFirst ? over.x : away.x, c.mouseOnFirst ? over.y : away.y);
        display.PumpMessages();
        EXPECT_EQ(GetCursor() == hand, c.hand);
        auto picture = test::ScreenImage(*form, *list);

        // Text is dark; the list's face and a hot item's half-strength selection are light.
        auto dark = [&](int x, int y) { return test::ChannelOf(PixelAt(*picture, x, y), 0) < 0x50; };
        int rows = 0, firstRun = 0, secondRun = 0;
        for (int y = label.top; y < label.bottom; ++y) {
            bool ink = false;
            for (int x = label.left, run = 0; x < label.right; ++x) {
                const bool here = dark(x, y);
                ink = ink || here;
                run = here ? run + 1 : 0;
                firstRun = std::max(firstRun, run);
            }
            rows += ink;
        }
        for (int y = second.top; y < second.bottom; ++y)
            for (int x = second.left, run = 0; x < second.right; ++x) {
                run = dark(x, y) ? run + 1 : 0;
                secondRun = std::max(secondRun, run);
            }
        auto measure = NewPf32Bitmap(1, 1);
        measure->Canvas().Font().Assign(list->Font());
        const int line = measure->Canvas().TextHeight("Xg");
        EXPECT_EQ(rows > line + 1, c.wrapped) << rows << " rows of ink, lines of " << line;
        EXPECT_EQ(firstRun > 25, c.firstUnderlined) << firstRun;
        EXPECT_EQ(secondRun > 25, c.secondUnderlined) << secondRun;
        // The work area's bottom edge, well below the items.
        int changes = 0;
        for (int x = 100; x < 200; ++x)
            changes += ((PixelAt(*picture, x, 189) & 0xFFFFFF) != kListFace) !=
                       ((PixelAt(*picture, x - 1, 189) & 0xFFFFFF) != kListFace);
        EXPECT_EQ(changes > 20, c.outlined) << changes;
        if (const char* keep = std::getenv("PARCH_SAVE_PICTURES"); keep && std::string(c.what) == "hot underlined, hand") {
            EXPECT_TRUE(SavePng(test::ScreenImage(*form, *list)->Handle(),
                                (std::filesystem::path(keep) / "skinned-icon-view.png").string()));
        }
        display.MoveMouse(away.x, away.y);
        display.PumpMessages();
        delete list;
    }
}

// An icon-view caption too long for its label is shortened to whole lines whether or not the
// mouse is over it: under the mouse it used to be drawn whole, its last line cut through at the
// label's bottom. The hot picture's text ends where the cold one's does.
TEST_F(SkinnedListView, AHotIconCaptionIsShortenedAsAColdOneIs) {
    auto* list = Child<TsListView>(form, 10, 10, 380, 200);
    list->SetBorderStyle(bsNone);
    list->Font().SetName("DejaVu Sans");
    list->Font().SetSize(9);
    list->Items().Add()->SetCaption("lilt lilt lilt lilt lilt lilt lilt lilt lilt lilt lilt lilt lilt lilt lilt");
    list->HandleNeeded();
    display.PumpMessages();
    ASSERT_TRUE(list->DrawsItems());
    const RECT label = list->Items()[0]->DisplayRect(LVIR_LABEL);
    // The lowest row of the label that holds text (dark pixels), or -1.
    auto lowestInkRow = [&] {
        auto picture = test::ScreenImage(*form, *list);
        int lowest = -1;
        for (int y = label.top; y < label.bottom; ++y)
            for (int x = label.left; x < label.right; ++x)
                if (test::ChannelOf(PixelAt(*picture, x, y), 0) < 0x50) lowest = y;
        return lowest;
    };
    const POINT away = At(list, 300, 150);
    display.MoveMouse(away.x, away.y);
    display.PumpMessages();
    const int cold = lowestInkRow();
    ASSERT_GT(cold, label.top);
    const POINT over = At(list, (label.left + label.right) / 2, label.top + 3);
    display.MoveMouse(over.x, over.y);
    display.PumpMessages();
    ASSERT_EQ(list->HotItem(), 0);
    ASSERT_FALSE(list->Items()[0]->Selected());
    // The hot caption is in the selection's ink, which may darken its edge a pixel further; a
    // caption shortened otherwise ends a whole line away.
    EXPECT_NEAR(lowestInkRow(), cold, 1) << "label " << label.top << ".." << label.bottom;
    display.MoveMouse(away.x, away.y);
    display.PumpMessages();
    delete list;
}

TEST_F(SkinnedListView, TheBoundLabelStaysBesideTheList) {
    TsListView* list = NewReport(true, false);
    list->SetBounds(150, 40, 220, 150);
    list->BoundLabel().SetCaption("Documents");
    list->BoundLabel().SetActive(true);
    TCustomLabel* label = list->BoundLabel().Label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Parent(), form);
    EXPECT_TRUE(label->Visible());
    // Left of the list, centred on its height.
    auto middleOffset = [&] { return (list->Top() + list->Height() / 2) - (label->Top() + label->Height() / 2); };
    const int gap = list->Left() - (label->Left() + label->Width());
    EXPECT_GE(gap, 0);
    EXPECT_LE(std::abs(middleOffset()), 1);

    list->SetBounds(180, 90, 200, 120);
    EXPECT_EQ(list->Left() - (label->Left() + label->Width()), gap) << "moved with the list";
    EXPECT_LE(std::abs(middleOffset()), 1) << "moved with the list";
    list->SetVisible(false);
    EXPECT_FALSE(label->Visible());
    list->SetVisible(true);
    EXPECT_TRUE(label->Visible());
    list->SetEnabled(false);
    EXPECT_TRUE(label->Enabled()) << "the label keeps its own enabled state";
    delete list;
}

TEST(ListViewCaptions, CaptionsAreCutToTheirHeight) {
    HeadlessDisplay display;
    auto bitmap = NewPf32Bitmap(10, 10);
    HDC dc = bitmap->Canvas().Handle();
    const int line = [&] {
        RECT r{0, 0, 1000, 0};
        DrawText(dc, "X", 1, &r, DT_CALCRECT | DT_WORDBREAK);
        return r.bottom;
    }();
    struct Case {
        std::string text;
        int width;
        int maxHeight;
        std::string expected;
    };
    const Case cases[] = {
        {"", 10, 0, ""},
        {"short", 200, line, "short"},
        {"a caption far too long for one line of forty pixels", 40, 0, "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TruncateTextToHeight(dc, c.text, c.width, DT_WORDBREAK | DT_CENTER, c.maxHeight), c.expected)
            << c.text;
    const std::string cut = TruncateTextToHeight(dc, "a caption far too long for one line", 60, DT_WORDBREAK, line);
    ASSERT_GE(cut.size(), 4u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    RECT r{0, 0, 60, 0};
    DrawText(dc, cut.c_str(), static_cast<int>(cut.size()), &r, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_LE(r.bottom, line);
    for (int width : {12, 18, 24, 30, 36}) {
        const std::string accents = TruncateTextToHeight(dc, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                                                         width, DT_WORDBREAK, line);
        for (std::size_t i = 0; i < accents.size(); ++i)
            if (accents[i] == '\xC3') {
                EXPECT_EQ(accents[i + 1], '\xA9') << "never half a character, " << width;
            }
    }
    // A caption of two-byte letters keeps as much as fits, as an ASCII one does: one character
    // more would not fit.
    const std::string cyrillic =
        "\xD0\x9F\xD1\x80\xD0\xB8 \xD0\xB2\xD0\xB5\xD1\x82 "
        "\xD1\x81\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB0 "
        "\xD0\xBC\xD0\xB8\xD1\x80\xD0\xB0";  // "При вет страна мира"
    const int width = [&] {
        RECT r{0, 0, 1000, 0};
        DrawText(dc, "\xD0\x9F\xD1\x80\xD0\xB8 \xD0\xB2\xD0\xB5\xD1\x82", -1, &r, DT_CALCRECT | DT_SINGLELINE);
        return r.right + 2;
    }();
    const std::string kept = TruncateTextToHeight(dc, cyrillic, width, DT_WORDBREAK, 2 * line);
    ASSERT_GT(kept.size(), 3u) << "more than the dots";
    const std::string prefix = kept.substr(0, kept.size() - 3);
    EXPECT_EQ(kept.substr(kept.size() - 3), "...");
    ASSERT_EQ(cyrillic.compare(0, prefix.size(), prefix), 0) << kept;
    EXPECT_GE(prefix.size(), 13u) << kept << ": the whole first line and more";
    auto heightOf = [&](const std::string& candidate) {
        RECT r{0, 0, width, 0};
        DrawText(dc, candidate.c_str(), static_cast<int>(candidate.size()), &r, DT_CALCRECT | DT_WORDBREAK);
        return r.bottom;
    };
    EXPECT_LE(heightOf(kept), 2 * line);
    std::size_t next = prefix.size() + 1;
    while (next < cyrillic.size() && (static_cast<unsigned char>(cyrillic[next]) & 0xC0) == 0x80) ++next;
    EXPECT_GT(heightOf(cyrillic.substr(0, next) + "..."), 2 * line) << "one character more";
}

}  // namespace
}  // namespace parch
