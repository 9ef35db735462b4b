/*
 * Drives TListView through a real window made by FormFixture. Items, sub-items, columns, checks
 * and selection must reach the window and survive the window being made anew. Window notifications
 * must come out as the OnChanging, OnChange, OnSelectItem, custom-draw, label-edit and
 * column-click events. Sorting, owner data, update brackets, image lists, form property text and
 * work areas are covered as well. Window state is read back with list-view and header messages or
 * as pixels, and input is simulated through display clicks and mouse moves. A clock that can be
 * held is used to time hovering. ReportList builds the four-column report list that most tests
 * start from.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/ListView.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Utf8Text.h"
#include "tests/framework/FormFixture.h"
#include "tests/platform/display/OnScreenCheck.h"

namespace parch {
namespace {

// A size x size 32-bit picture of one colour (B | G << 8 | R << 16 | A << 24), framed in black.
std::unique_ptr<TBitmap> ListViewTestPicture(int size, std::uint32_t value) {
    // Each pf32bit row is reached through ScanLine as 32-bit pixels. By the layout above, the edge
    // value 0xFF000000 is opaque black.
    auto bitmap = std::make_unique<TBitmap>(size, size, pf32bit);
    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < size; ++x)
            row[x] = (x == 0 || y == 0 || x == size - 1 || y == size - 1) ? 0xFF000000u : value;
    }
    return bitmap;
}

// The text the window shows for an item's column (asked of the framework through callbacks).
std::string WindowItemText(TCustomListView* list, int index, int subItem) {
    // The buffer is zeroed, so a column the window has no text for reads as "".
    char buffer[256] = {};
    LVITEMA item;
    item.iSubItem = subItem;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    // LVM_GETITEMTEXTA takes the row in wParam and reads only iSubItem, pszText and cchTextMax, so
    // the rest of the struct is left unset.
    SendMessage(list->Handle(), LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

class ListViewTest : public FormFixture {
protected:
    // A report list with the document list's four columns and the given rows.
    TListView* ReportList(TForm* form, const std::vector<std::string>& captions) {
        auto* list = Child<TListView>(form, 10, 10, 560, 200);
        list->SetViewStyle(vsReport);
        list->SetRowSelect(true);
        for (auto [caption, width, alignment] :
             std::vector<std::tuple<std::string, int, TAlignment>>{{"Input PDF File", 317, taLeftJustify},
                                                                   {"Pages", 50, taCenter},
                                                                   {"Size", 50, taCenter},
                                                                   {"Page Range", 100, taCenter}}) {
            TListColumn* column = list->Columns().Add();
            column->SetCaption(caption);
            column->SetWidth(width);
            column->SetAlignment(alignment);
        }
        for (const std::string& caption : captions) {
            TListItem* item = list->Items().Add();
            item->SetCaption(caption);
            // Sub-item 1 is the caption's length as text, so "b.pdf" gives "5". Sub-item 2 is
            // always "1 KB". The Page Range column gets no sub-item, so its text is empty.
            item->SubItems().Add(std::to_string(caption.size()));
            item->SubItems().Add("1 KB");
        }
        return list;
    }

    // DisplayRect gives the chosen part of the item in the list's client coordinates. At turns its
    // centre into the point the display's Click and MoveMouse take.
    POINT CentreOf(TCustomListView* list, TListItem* item, int code = LVIR_LABEL) {
        RECT r = item->DisplayRect(code);
        return At(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

TEST_F(ListViewTest, ItemsAndColumnsReachTheWindowAndOutliveIt) {
    TForm* form = MakeForm(600, 260);
    TListView* list = ReportList(form, {"b.pdf", "a.pdf"});  // made before the window
    // The check is set before checkboxes are on and before any window exists. Showing the form
    // must carry it into the window.
    list->Items()[1]->SetChecked(true);
    list->SetCheckboxes(true);
    Show(form);

    HWND header = reinterpret_cast<HWND>(SendMessage(list->Handle(), LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    // The header has one entry per column added in ReportList, and the window has one row per
    // caption.
    EXPECT_EQ(SendMessage(header, HDM_GETITEMCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessage(list->Handle(), LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(WindowItemText(list, 0, 0), "b.pdf");
    EXPECT_EQ(WindowItemText(list, 0, 1), "5");
    EXPECT_EQ(WindowItemText(list, 1, 2), "1 KB");
    EXPECT_EQ(WindowItemText(list, 1, 3), "");
    EXPECT_TRUE(list->Items()[1]->Checked());
    EXPECT_FALSE(list->Items()[0]->Checked());

    // Changes after the window exists reach it at once.
    list->Items()[0]->SetCaption("c.pdf");
    list->Items()[0]->SubItems().Add("1-5");
    list->Items()[0]->SetSelected(true);
    EXPECT_EQ(WindowItemText(list, 0, 0), "c.pdf");
    EXPECT_EQ(WindowItemText(list, 0, 3), "1-5");

    // A window made anew shows the same items, checks, selection and column widths.
    SendMessage(header, HDM_SETITEMA, 0, [] {
        static HDITEMA width;
        width.mask = HDI_WIDTH;
        width.cxy = 280;
        return reinterpret_cast<LPARAM>(&width);
    }());
    // Changing the border style makes the window anew. The width 280, set only on the old header,
    // must be read back into Columns()[0] before that window goes.
    list->SetBorderStyle(bsNone);
    EXPECT_EQ(WindowItemText(list, 0, 0), "c.pdf");
    EXPECT_EQ(WindowItemText(list, 0, 3), "1-5");
    EXPECT_TRUE(list->Items()[1]->Checked());
    EXPECT_EQ(list->Selected(), list->Items()[0]);
    EXPECT_EQ(list->Columns()[0]->Width(), 280);
}

TEST_F(ListViewTest, SelectionNotificationsBecomeEventsInOrder) {
    TForm* form = MakeForm(600, 260);
    TListView* list = ReportList(form, {"a", "b", "c"});
    Show(form);
    std::vector<std::string> log;
    // A null item is logged as "-".
    auto name = [](TListItem* item) { return item ? item->Caption() : std::string("-"); };
    list->OnChanging = [&](TObject*, TListItem* item, TItemChange change, bool&) {
        // Only state changes are logged; changes of text or image are left out.
        if (change == ctState) log.push_back("changing " + name(item));
    };
    list->OnChange = [&](TObject*, TListItem* item, TItemChange change) {
        if (change == ctState) log.push_back("change " + name(item) + (item->Selected() ? " on" : " off"));
    };
    list->OnSelectItem = [&](TObject*, TListItem* item, bool selected) {
        log.push_back("select " + name(item) + (selected ? " on" : " off"));
    };

    // The first click selects a, and the log is cleared, so only the move from a to b is compared.
    display.Click(CentreOf(list, list->Items()[0]).x, CentreOf(list, list->Items()[0]).y);
    display.PumpMessages();
    EXPECT_EQ(list->Selected(), list->Items()[0]);
    log.clear();
    POINT b = CentreOf(list, list->Items()[1]);
    display.Click(b.x, b.y);
    display.PumpMessages();
    // The old item gives up selection and focus first, then the new one takes both; each
    // change is asked, told, and a selection change is told as one.
    std::vector<std::string> expected = {"changing a",   "change a off", "select a off", "changing a",
                                         "change a off", "changing b",   "change b on",  "select b on"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(list->ItemIndex(), 1);

    // OnChanging refuses: the selection stays where it is.
    list->OnChanging = [](TObject*, TListItem*, TItemChange, bool& allow) { allow = false; };
    POINT c = CentreOf(list, list->Items()[2]);
    display.Click(c.x, c.y);
    display.PumpMessages();
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_FALSE(list->Items()[2]->Selected());
}

TEST_F(ListViewTest, HotTrackSelectsTheItemThePointerRestsOnForTheHoverTime) {
    struct Case {
        bool hotTrack;
        int hoverTime;
        int waitedMs;
        bool selected;
    };
    // A hover time of 300 selects after 350 ms but not after 250 ms. With -1, nothing is selected
    // at 350 ms but the item is selected at 450 ms. With hot tracking off, nothing is selected
    // even after 2000 ms.
    const Case cases[] = {
        {true, 300, 250, false}, {true, 300, 350, true}, {true, -1, 350, false},
        {true, -1, 450, true},   {false, 300, 2000, false},
    };
    // Time moves only through AdvanceTime, so each wait is exact.
    display.Clock().SetAutoAdvance(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hotTrack << " " << c.hoverTime << " " << c.waitedMs);
        TForm* form = MakeForm(600, 260);
        TListView* list = ReportList(form, {"a", "b", "c"});
        list->SetPropertyText("HotTrack", c.hotTrack ? "True" : "False");
        list->SetPropertyText("HoverTime", std::to_string(c.hoverTime));
        list->Items()[0]->SetSelected(true);
        Show(form);
        POINT first = CentreOf(list, list->Items()[0]);
        POINT over = CentreOf(list, list->Items()[1]);
        // The pointer rests on item 0 first, so the hover time starts when it enters item 1.
        display.MoveMouse(first.x, first.y);
        display.PumpMessages();
        display.MoveMouse(over.x, over.y);
        display.PumpMessages();
        display.AdvanceTime(c.waitedMs);
        display.PumpMessages();
        EXPECT_EQ(list->Items()[1]->Selected(), c.selected);
        EXPECT_EQ(list->Items()[0]->Selected(), !c.selected);  // one selection
        // Each case gets a new form, so no hover or selection carries over into the next case.
        delete form;
    }
}

TEST_F(ListViewTest, CheckBoxClicksChangeTheCheckAndTellOfIt) {
    TForm* form = MakeForm(600, 260);
    TListView* list = ReportList(form, {"a", "b"});
    list->SetCheckboxes(true);
    Show(form);
    int changes = 0;
    list->OnChange = [&](TObject*, TListItem*, TItemChange change) { changes += change == ctState ? 1 : 0; };
    EXPECT_FALSE(list->Items()[0]->Checked());
    RECT bounds = list->Items()[0]->DisplayRect(LVIR_BOUNDS);
    // LVIR_BOUNDS starts at the state image, so 8 pixels in lands on the check box.
    POINT box = At(list, bounds.left + 8, (bounds.top + bounds.bottom) / 2);  // the state image
    display.Click(box.x, box.y);
    display.PumpMessages();
    EXPECT_TRUE(list->Items()[0]->Checked());
    // One click may report more than one state change, so only a lower bound is checked.
    EXPECT_GE(changes, 1);
    list->Items()[0]->SetChecked(false);
    EXPECT_FALSE(list->Items()[0]->Checked());
    EXPECT_EQ(list->Items()[0]->StateIndex(), 0);  // the unchecked box picture
}

TEST_F(ListViewTest, ColumnClicksNameTheColumnAndSortingOrdersWindowAndItems) {
    TForm* form = MakeForm(600, 260);
    TListView* list = ReportList(form, {"delta", "Alpha", "charlie", "bravo"});
    Show(form);
    TListColumn* clicked = nullptr;
    list->OnColumnClick = [&](TObject*, TListColumn* column) { clicked = column; };
    HWND header = reinterpret_cast<HWND>(SendMessage(list->Handle(), LVM_GETHEADER, 0, 0));
    RECT r{};
    // The header's item rectangle is in the header's client coordinates, which ClientToScreen
    // converts for the click.
    SendMessage(header, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(header, &p);
    display.Click(p.x, p.y);
    display.PumpMessages();
    EXPECT_EQ(clicked, list->Columns()[2]);

    list->Items()[2]->SetSelected(true);
    // Captions are compared without regard to case: "Alpha" sorts ahead of "bravo".
    list->AlphaSort();

    std::vector<std::string> inWindow, inItems;
    for (int i = 0; i < list->Items().Count(); ++i) {
        inWindow.push_back(WindowItemText(list, i, 0));
        inItems.push_back(list->Items()[i]->Caption());
        // After the sort each item's Index matches its new position.
        EXPECT_EQ(list->Items()[i]->Index(), i);
    }
    std::vector<std::string> sorted = {"Alpha", "bravo", "charlie", "delta"};
    EXPECT_EQ(inWindow, sorted);
    EXPECT_EQ(inItems, sorted);
    EXPECT_EQ(list->Selected()->Caption(), "charlie");  // the state went with its item

    // A comparison that throws leaves window and items in one order.
    list->OnCompare = [](TObject*, TListItem* a, TListItem*, int, int& compare) {
        if (a->Caption() == "charlie") throw std::runtime_error("compare failed");
        compare = 0;
    };
    EXPECT_THROW(list->CustomSort(0), std::runtime_error);
    for (int i = 0; i < list->Items().Count(); ++i) EXPECT_EQ(WindowItemText(list, i, 0), list->Items()[i]->Caption());
}

TEST_F(ListViewTest, CustomDrawEventsRunPerStageAndDefaultDrawFalseSkipsTheItem) {
    TForm* form = MakeForm(600, 260);
    auto* list = Child<TListView>(form, 10, 10, 300, 120);
    list->SetViewStyle(vsReport);
    list->Columns().Add()->SetWidth(150);
    list->Columns().Add()->SetWidth(100);
    for (const char* caption : {"WWWWWW", "WWWWWW"}) {
        TListItem* item = list->Items().Add();
        item->SetCaption(caption);
        item->SubItems().Add("WWW");
    }
    list->Font().SetColor(clRed);
    Show(form);

    std::vector<std::string> log;
    // Indexed by the stage's underlying value, in the order of TCustomDrawStage.
    const char* stages[] = {"pre", "post", "preerase", "posterase"};
    list->OnAdvancedCustomDraw = [&](TCustomListView*, const RECT&, TCustomDrawStage stage, bool&) {
        log.push_back(std::string("control ") + stages[static_cast<int>(stage)]);
    };
    list->OnAdvancedCustomDrawItem = [&](TCustomListView*, TListItem* item, TCustomDrawState, TCustomDrawStage stage,
                                         bool& defaultDraw) {
        log.push_back("item " + std::to_string(item->Index()) + " " + stages[static_cast<int>(stage)]);
        // Refusing default drawing at item 1's pre-paint stage leaves out its sub-item and
        // post-paint events, as the expected log shows.
        if (item->Index() == 1 && stage == cdPrePaint) defaultDraw = false;
    };
    list->OnAdvancedCustomDrawSubItem = [&](TCustomListView*, TListItem* item, int subItem, TCustomDrawState,
                                            TCustomDrawStage stage, bool&) {
        log.push_back("sub " + std::to_string(item->Index()) + "." + std::to_string(subItem) + " " +
                      stages[static_cast<int>(stage)]);
    };
    // Invalidate then Update repaints at once, so the log is complete when Update returns.
    list->Invalidate();
    list->Update();
    // No erase stages appear, and item 1 gets only its pre-paint event before the control's
    // post-paint.
    std::vector<std::string> expected = {"control pre",  "item 0 pre",  "sub 0.0 pre", "sub 0.0 post", "sub 0.1 pre",
                                         "sub 0.1 post", "item 0 post", "item 1 pre",  "control post"};
    EXPECT_EQ(log, expected);

    // The window drew the first row's red text and nothing of the second.
    display.PumpMessages();
    WindowPixels pixels(form);
    auto redIn = [&](TListItem* item) {
        RECT r = item->DisplayRect(LVIR_BOUNDS);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (pixels.At(list, x, y) == RGB(255, 0, 0)) return true;
        return false;
    };
    EXPECT_TRUE(redIn(list->Items()[0]));
    EXPECT_FALSE(redIn(list->Items()[1]));
}

TEST_F(ListViewTest, AnItemEventsBrushColourShadesTheRow) {
    TForm* form = MakeForm(600, 260);
    TListView* list = ReportList(form, {"a", "b", "c"});
    list->SetColor(clWhite);
    // Every second row on the background scaled to 96 %, as the document list shades.
    list->OnCustomDrawItem = [](TCustomListView* sender, TListItem* item, TCustomDrawState, bool&) {
        // 245 is 255 scaled to 96 %, 244.8 rounded. A brush colour set in this event becomes the
        // row's background.
        if (item->Index() % 2 == 1) sender->Canvas().Brush().SetColor(static_cast<TColor>(RGB(245, 245, 245)));
    };
    Show(form);
    WindowPixels pixels(form);
    for (int i = 0; i < 3; ++i) {
        RECT r = list->Items()[i]->DisplayRect(LVIR_BOUNDS);
        COLORREF wanted = i % 2 == 1 ? RGB(245, 245, 245) : RGB(255, 255, 255);
        // Column 0 is 317 wide, so x 300 is in it. The columns end at 317 + 50 + 50 + 100 = 517,
        // so x 480 is in the last one.
        EXPECT_EQ(pixels.At(list, 300, r.top + 1), wanted) << "row " << i;  // column 0, right of the text
        EXPECT_EQ(pixels.At(list, 480, r.top + 1), wanted) << "row " << i;  // the last column
    }
}

// The view never destroys image lists it was given: they belong to whoever made them (and
// the process-wide system lists serve other controls too).
TEST_F(ListViewTest, DestroyingTheViewLeavesItsImageListsAlive) {
    TForm* form = MakeForm(300, 200);
    TImageList images(nullptr, 16, 16);
    auto picture = ListViewTestPicture(16, 0xFF00C000);
    images.Add(picture.get(), nullptr);
    HIMAGELIST handle = images.Handle();
    auto* list = Child<TListView>(form, 10, 10, 200, 100);
    list->SetSmallImages(&images);
    list->SetLargeImages(&images);
    list->SetStateImages(&images);
    Show(form);
    // LVS_SHAREIMAGELISTS keeps the list control from destroying its image lists when its window
    // is destroyed.
    EXPECT_TRUE(GetWindowLongPtr(list->Handle(), GWL_STYLE) & LVS_SHAREIMAGELISTS);
    list->SetBorderStyle(bsNone);  // a window made anew keeps the style too
    EXPECT_TRUE(GetWindowLongPtr(list->Handle(), GWL_STYLE) & LVS_SHAREIMAGELISTS);
    delete list;
    // The image list still answers with its one image after the view is gone.
    EXPECT_EQ(ImageList_GetImageCount(handle), 1);
    EXPECT_EQ(images.Count(), 1);

    // An image list freed first is let go by the view.
    auto* other = Child<TListView>(form, 10, 10, 200, 100);
    auto* owned = new TImageList(nullptr, 16, 16);
    other->SetSmallImages(owned);
    EXPECT_NE(SendMessage(other->Handle(), LVM_GETIMAGELIST, LVSIL_SMALL, 0), 0);
    // Deleting the image list first clears the view's reference and the window's small list.
    delete owned;
    EXPECT_EQ(other->SmallImages(), nullptr);
    EXPECT_EQ(SendMessage(other->Handle(), LVM_GETIMAGELIST, LVSIL_SMALL, 0), 0);
}

TEST_F(ListViewTest, AnUpdateGuardResumesRedrawingWhenAnExceptionPasses) {
    TForm* form = MakeForm(300, 200);
    auto* list = Child<TListView>(form, 10, 10, 200, 100);
    Show(form);
    HWND hwnd = list->Handle();
    auto fill = [&] {
        // The guard begins an update when made and ends it when destroyed, so the exception thrown
        // below still ends the update. While it is held the window is hidden.
        TListItems::UpdateGuard update(list->Items());
        list->Items().Add()->SetCaption("one");
        EXPECT_FALSE(IsWindowVisible(hwnd));  // redrawing held
        throw std::runtime_error("reading failed");
    };
    EXPECT_THROW(fill(), std::runtime_error);
    // The count is back at 0 and the window is shown again.
    EXPECT_EQ(list->Items().UpdateCount(), 0);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    // Nested brackets resume only at the outermost end; a surplus end does nothing.
    list->Items().BeginUpdate();
    list->Items().BeginUpdate();
    list->Items().EndUpdate();
    EXPECT_FALSE(IsWindowVisible(hwnd));
    list->Items().EndUpdate();
    list->Items().EndUpdate();
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(list->Items().UpdateCount(), 0);
}

TEST_F(ListViewTest, EmptyListsDoNotScrollAndHeaderTextsEndOnACharacter) {
    TForm* form = MakeForm(600, 260);
    TListView* list = ReportList(form, {});
    Show(form);
    list->Scroll(0, 50);  // no item 0 to measure lines by
    EXPECT_EQ(list->TopItem(), nullptr);

    // 100 two-byte characters do not fit a 129-byte buffer: the copy stops before a character.
    std::string caption;
    // 200 bytes of two-byte UTF-8 sequences.
    for (int i = 0; i < 100; ++i) caption += "\xC3\xA9";
    list->Columns()[0]->SetCaption(caption);
    HWND header = reinterpret_cast<HWND>(SendMessage(list->Handle(), LVM_GETHEADER, 0, 0));
    // 129 bytes leave 128 for text, which is 64 whole two-byte characters. ValidUtf8 returning the
    // text unchanged shows that no partial sequence is left at the end.
    char buffer[129];
    HDITEMA item;
    item.mask = HDI_TEXT;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    ASSERT_TRUE(SendMessage(header, HDM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    std::string copied = buffer;
    EXPECT_EQ(copied.size(), 128u);
    EXPECT_EQ(ValidUtf8(copied), copied);
}

TEST_F(ListViewTest, OwnerDataRowsAreAskedOfTheOwner) {
    TForm* form = MakeForm(300, 200);
    auto* list = Child<TListView>(form, 10, 10, 250, 150);
    // With owner data no items are stored. OnData fills one item for whatever index is asked,
    // which is why the rows below are read by index.
    list->SetOwnerData(true);
    list->SetViewStyle(vsReport);
    list->Columns().Add()->SetWidth(120);
    list->Columns().Add()->SetWidth(80);
    list->OnData = [](TObject*, TListItem* item) {
        item->SetCaption("row " + std::to_string(item->Index()));
        item->SubItems().Add(std::to_string(item->Index() * 10));
    };
    // Sets the number of rows the window shows; their text comes from OnData on demand.
    list->Items().SetCount(1000);
    Show(form);
    EXPECT_EQ(SendMessage(list->Handle(), LVM_GETITEMCOUNT, 0, 0), 1000);
    EXPECT_EQ(WindowItemText(list, 999, 0), "row 999");
    EXPECT_EQ(WindowItemText(list, 7, 1), "70");
    EXPECT_EQ(list->Items()[5]->Caption(), "row 5");
    // An index past the count gives null. Add throws because rows come only from the count.
    EXPECT_EQ(list->Items()[1000], nullptr);
    EXPECT_THROW(list->Items().Add(), EInvalidOperation);
    // Selecting goes to the row asked for, not to the row the shared item last held.
    list->SetItemIndex(2);
    list->SetItemIndex(5);
    EXPECT_EQ(list->ItemIndex(), 5);
    EXPECT_EQ(SendMessage(list->Handle(), LVM_GETSELECTEDCOUNT, 0, 0), 1);
    // A negative count is held at 0.
    list->Items().SetCount(-3);
    EXPECT_EQ(list->Items().Count(), 0);
}

TEST_F(ListViewTest, LabelEditingAsksAndTellsTheOwner) {
    TForm* form = MakeForm(300, 200);
    TListView* list = ReportList(form, {"old.pdf"});
    Show(form);
    std::string told;
    list->OnEdited = [&](TObject*, TListItem*, std::string& text) {
        told = text;
        text += "!";
    };
    TListItem* item = list->Items()[0];
    // EditCaption starts label editing, and LVM_GETEDITCONTROL then returns the edit window.
    ASSERT_TRUE(item->EditCaption());
    HWND edit = reinterpret_cast<HWND>(SendMessage(list->Handle(), LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    SetWindowText(edit, "new.pdf");
    // Return ends the edit. OnEdited sees the typed text and may change it, and the changed
    // "new.pdf!" is what both the item and the window keep.
    SendMessage(edit, WM_KEYDOWN, VK_RETURN, 0);
    display.PumpMessages();
    EXPECT_EQ(told, "new.pdf");
    EXPECT_EQ(item->Caption(), "new.pdf!");
    EXPECT_EQ(WindowItemText(list, 0, 0), "new.pdf!");

    // A refusing OnEditing blocks editing, and ReadOnly blocks it even with no handler.
    list->OnEditing = [](TObject*, TListItem*, bool& allow) { allow = false; };
    EXPECT_FALSE(item->EditCaption());
    list->OnEditing = nullptr;
    list->SetReadOnly(true);
    EXPECT_FALSE(item->EditCaption());
}

// A report list as the desktop program shows its documents, saved as a picture to look at.
TEST_F(ListViewTest, AReportListWithChecksIconsSortArrowAndGridLines) {
    TForm* form = MakeForm(600, 180);
    form->SetColor(clBtnFace);
    TImageList images(nullptr, 16, 16);
    for (std::uint32_t colour : {0xFFE0B000u, 0xFF30A030u, 0xFFD03030u}) {
        auto picture = ListViewTestPicture(16, colour);
        images.Add(picture.get(), nullptr);
    }
    TListView* list = ReportList(form, {"/home/ann/papers/report.pdf", "/home/ann/papers/slides.pdf",
                                        "/home/ann/scans/invoice-2026.pdf", "/home/ann/scans/letter.pdf"});
    list->SetBounds(10, 10, 580, 160);
    list->SetCheckboxes(true);
    list->SetGridLines(true);
    list->SetSmallImages(&images);
    list->SetColor(clWhite);
    list->Columns()[0]->SetSortIndicator(siAscending);
    for (int i = 0; i < list->Items().Count(); ++i) {
        // Row icons cycle through the three pictures, and every row but row 1 is checked.
        list->Items()[i]->SetImageIndex(i % 3);
        list->Items()[i]->SetChecked(i != 1);
    }
    list->OnCustomDrawItem = [](TCustomListView* sender, TListItem* item, TCustomDrawState, bool&) {
        if (item->Index() % 2 == 1) sender->Canvas().Brush().SetColor(static_cast<TColor>(RGB(245, 245, 245)));
    };
    Show(form);
    list->Items()[2]->SetSelected(true);
    list->SetFocus();
    display.PumpMessages();

    WindowPixels pixels(form);
    // The picture is written only when the variable names a directory to save into.
    if (const char* keep = std::getenv("PARCH_SAVE_PICTURES")) {
        std::string path = (std::filesystem::path(keep) / "list-view-report.png").string();
        EXPECT_TRUE(SavePng(pixels.Picture(), path));
    }
    HWND header = reinterpret_cast<HWND>(SendMessage(list->Handle(), LVM_GETHEADER, 0, 0));
    HDITEMA format;
    format.mask = HDI_FORMAT;
    SendMessage(header, HDM_GETITEMA, 0, reinterpret_cast<LPARAM>(&format));
    // siAscending becomes HDF_SORTUP in the header item's format.
    EXPECT_TRUE(format.fmt & HDF_SORTUP);
    // The first row's icon shows its picture's colour.
    RECT icon = list->Items()[0]->DisplayRect(LVIR_ICON);
    // By the picture layout, 0xFFE0B000 is red 0xE0, green 0xB0, blue 0x00. The icon's centre
    // avoids its black frame.
    EXPECT_EQ(pixels.At(list, (icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2), RGB(0xE0, 0xB0, 0x00));

    // Compared with a real screen only where Xvfb is installed; an empty result is the passing
    // case.
    if (onscreen::Xvfb::Installed()) {
        HBITMAP picture = CaptureWindow(form->Handle());
        EXPECT_EQ(onscreen::CompareWithScreen(form->Handle(), picture, "list-view-report"), "");
        DeleteObject(picture);
    }
}

// Icon options, hot-track styles and flat scroll bars as a form description gives them, set
// before the window exists or after: the window's layout and looks follow either way.
TEST_F(ListViewTest, IconOptionsHotTrackStylesAndFlatBarsReachTheWindowFromFormText) {
    struct Case {
        const char* name;
        const char* value;
        DWORD style;    // the window style bit it sets
        DWORD exStyle;  // or the extended style bits
    };
    // Each case names the style bit or extended style bits its value must set. All other bits
    // inside the masks below must stay clear.
    const Case cases[] = {
        {"IconOptions.Arrangement", "iaLeft", LVS_ALIGNLEFT, 0},
        {"IconOptions.AutoArrange", "True", LVS_AUTOARRANGE, 0},
        {"IconOptions.WrapText", "False", LVS_NOLABELWRAP, 0},
        {"FlatScrollBars", "True", 0, LVS_EX_FLATSB},
        {"HotTrackStyles", "[htHandPoint]", 0, LVS_EX_ONECLICKACTIVATE},
        {"HotTrackStyles", "[htUnderlineCold,htUnderlineHot]", 0, LVS_EX_UNDERLINECOLD | LVS_EX_UNDERLINEHOT},
    };
    for (const Case& c : cases) {
        for (bool beforeWindow : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << "=" << c.value << (beforeWindow ? " before" : " after"));
            TForm* form = MakeForm(300, 200);
            auto* list = Child<TListView>(form, 10, 10, 280, 180);
            if (beforeWindow) list->SetPropertyText(c.name, c.value);
            Show(form);
            if (!beforeWindow) list->SetPropertyText(c.name, c.value);
            const auto style = static_cast<DWORD>(GetWindowLongPtr(list->Handle(), GWL_STYLE));
            const auto exStyle = static_cast<DWORD>(SendMessage(list->Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
            // LVS_ALIGNMASK covers both alignment values, so iaLeft must show as LVS_ALIGNLEFT and
            // nothing else.
            EXPECT_EQ(style & (LVS_ALIGNMASK | LVS_AUTOARRANGE | LVS_NOLABELWRAP), c.style);
            EXPECT_EQ(exStyle & (LVS_EX_FLATSB | LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINECOLD | LVS_EX_UNDERLINEHOT),
                      c.exStyle);
            delete form;
        }
    }
    TForm* form = MakeForm(300, 200);
    auto* list = Child<TListView>(form, 10, 10, 280, 180);
    // Names outside the enumerations are rejected with an exception.
    EXPECT_THROW(list->SetPropertyText("IconOptions.Arrangement", "iaBottom"), std::exception);
    EXPECT_THROW(list->SetPropertyText("HotTrackStyles", "[htBlink]"), std::exception);
    delete form;
}

TEST_F(ListViewTest, IconsArrangedFromTheLeftRunDownFirst) {
    // iaTop places the second item beside the first; iaLeft places it below.
    for (TIconArrangement arrangement : {TIconArrangement::iaTop, TIconArrangement::iaLeft}) {
        TForm* form = MakeForm(400, 300);
        auto* list = Child<TListView>(form, 10, 10, 380, 280);
        list->IconOptions().SetArrangement(arrangement);
        for (const char* caption : {"one", "two", "three"}) list->Items().Add()->SetCaption(caption);
        Show(form);
        RECT first = list->Items()[0]->DisplayRect(LVIR_BOUNDS), second = list->Items()[1]->DisplayRect(LVIR_BOUNDS);
        if (arrangement == TIconArrangement::iaLeft) {
            EXPECT_EQ(second.left, first.left);
            EXPECT_GT(second.top, first.top);
        } else {
            EXPECT_EQ(second.top, first.top);
            EXPECT_GT(second.left, first.left);
        }
        delete form;
    }
}

// Dotted: along the edge ink and background alternate.
int InkChanges(const WindowPixels& pixels, TControl* control, POINT from, POINT step, int count, COLORREF back) {
    // Samples count points from the start point in steps of step and counts each switch between
    // background and any other colour. The first sample sets no switch, so ink, background, ink
    // gives 2, and a line that is solid or absent gives 0.
    int changes = 0;
    bool last = false;
    for (int i = 0; i < count; ++i) {
        bool ink = pixels.At(control, from.x + step.x * i, from.y + step.y * i) != back;
        changes += i > 0 && ink != last;
        last = ink;
    }
    return changes;
}

TEST_F(ListViewTest, ShownWorkAreasAreOutlinedInDotsAndHoldTheItems) {
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        TForm* form = MakeForm(420, 300);
        auto* list = Child<TListView>(form, 10, 10, 400, 280);
        list->SetColor(clWhite);
        list->SetPropertyText("ShowWorkAreas", shown ? "True" : "False");
        // The third area below has an empty rectangle, so the window reports only two areas.
        list->WorkAreas().Add()->SetRect(RECT{10, 10, 190, 110});
        list->WorkAreas().Add()->SetRect(RECT{200, 120, 380, 260});
        list->WorkAreas().Add();  // empty: no area
        for (int i = 0; i < 5; ++i) list->Items().Add()->SetCaption("item " + std::to_string(i));
        Show(form);
        UINT areas = 0;
        SendMessage(list->Handle(), LVM_GETNUMBEROFWORKAREAS, 0, reinterpret_cast<LPARAM>(&areas));
        EXPECT_EQ(areas, 2u);
        const RECT first = list->Items()[0]->DisplayRect(LVIR_BOUNDS);
        EXPECT_EQ(first.left, 10);
        EXPECT_EQ(first.top, 10);
        // The first area holds two cells across and one down; the third item opens the second.
        const RECT third = list->Items()[2]->DisplayRect(LVIR_BOUNDS);
        EXPECT_EQ(third.left, 200);
        EXPECT_EQ(third.top, 120);

        WindowPixels pixels(form);
        if (const char* keep = std::getenv("PARCH_SAVE_PICTURES"); keep && shown) {
            std::string path = (std::filesystem::path(keep) / "list-view-work-areas.png").string();
            EXPECT_TRUE(SavePng(pixels.Picture(), path));
        }
        // The second area's right and bottom edges lie where no item is.
        const int right = InkChanges(pixels, list, POINT{379, 150}, POINT{0, 1}, 100, RGB(255, 255, 255));
        const int bottom = InkChanges(pixels, list, POINT{300, 259}, POINT{1, 0}, 70, RGB(255, 255, 255));
        if (shown) {
            // More than 20 switches along one edge means the edge is dotted.
            EXPECT_GT(right, 20);
            EXPECT_GT(bottom, 20);
        } else {
            EXPECT_EQ(right, 0);
            EXPECT_EQ(bottom, 0);
        }
        // With no work areas, the items are laid out over the whole list again.
        list->WorkAreas().Clear();
        EXPECT_EQ(list->Items()[2]->DisplayRect(LVIR_BOUNDS).top, 0) << "back in the first row of the whole list";
        delete form;
    }
}

}  // namespace
}  // namespace parch
