// The list-view adapter: the report header painted from the skin and operated through its own
// subclass, thumb drags turned into the list's scrolling, and leaving both windows' chains.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Classes.h"
#include "framework/Application.h"
#include "framework/graphics/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiText.h"
#include "platform/win/HeaderClass.h"
#include "platform/win/ListViewClass.h"
#include "platform/win/Painting.h"
#include "skin/frames/acListViewAdapter.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/frames/AdapterFamiliesFixtures.h"

namespace parch {
namespace {

using test::FamilyColour;
using test::ScreenShot;

// Fixture that builds report-style list views with the FamilyTest helpers and wraps them in
// TacListViewWnd adapters bound to the fixture's skin manager.
class ListViewAdapter : public test::FamilyTest {
protected:
    // A report view with two columns and the given number of rows.
    HWND MakeReport(int rows) {
        // Report style is what gives a list view a header control, which the adapter takes over
        // and the tests below inspect.
        HWND h = Make("SysListView32", "", LVS_REPORT | WS_VSCROLL | WS_HSCROLL, {20, 20, 300, 220}, WS_EX_CLIENTEDGE);
        const char* names[2] = {"Name", "Size"};
        for (int i = 0; i < 2; ++i) {
            LVCOLUMNA column;
            // Only the fields named in mask are read: each column gets its text and a width of 100
            // pixels, so the divider between them sits at x = 100.
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.cx = 100;
            column.pszText = const_cast<char*>(names[i]);
            // Column i is inserted at index i, making "Name" item 0 and "Size" item 1 of the
            // header.
            SendMessage(h, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
        }
        for (int i = 0; i < rows; ++i) {
            std::string text = "row " + std::to_string(i);
            LVITEMA item;
            item.mask = LVIF_TEXT;
            item.iItem = i;
            // The control copies the text during the SendMessage, so the string may die at the end
            // of the iteration.
            item.pszText = text.data();
            SendMessage(h, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
        }
        return h;
    }
    // A report view of `rows` rows (into `list`) under an adapter, shown once.
    std::unique_ptr<TacListViewWnd> AdaptedReport(int rows, HWND& list) {
        list = MakeReport(rows);
        auto adapter = std::make_unique<TacListViewWnd>(list, &manager, "", true);
        // Pumping lets the adapted list and its header paint once before the test looks at them.
        display.PumpMessages();
        return adapter;
    }
};

TEST_F(ListViewAdapter, HeaderIsPaintedFromTheSkinAndGivenBack) {
    HWND h = nullptr;
    auto adapter = AdaptedReport(5, h);
    HWND header = adapter->Header();
    ASSERT_NE(header, nullptr);
    // The adapter's Header() must be the very handle the list itself reports.
    EXPECT_EQ(header, reinterpret_cast<HWND>(SendMessage(h, LVM_GETHEADER, 0, 0)));
    // Without a COLHEADER section the header takes BUTTON's look, the list EDIT's colours.
    EXPECT_EQ(ScreenShot().ClientPixel(header, 2, 2), FamilyColour("BUTTON"));
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(h, LVM_GETBKCOLOR, 0, 0)), FamilyColour("EDIT"));

    // Removing the adapter and forcing a synchronous repaint of list and header must bring back
    // non-skin colours on both.
    adapter.reset();
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();
    EXPECT_NE(ScreenShot().ClientPixel(header, 2, 2), FamilyColour("BUTTON"));
    EXPECT_NE(static_cast<COLORREF>(SendMessage(h, LVM_GETBKCOLOR, 0, 0)), FamilyColour("EDIT"));
}

// A print draws only into the DC it is given: the list on the screen, its header included,
// stays as it was, and the picture shows the skinned header at its place.
TEST_F(ListViewAdapter, PrintLeavesTheScreenAsItWas) {
    HWND h = nullptr;
    auto adapter = AdaptedReport(5, h);
    HWND header = adapter->Header();
    ASSERT_NE(header, nullptr);
    RECT r{}, headerRect{};
    GetWindowRect(h, &r);
    GetWindowRect(header, &headerRect);
    const int width = r.right - r.left, height = r.bottom - r.top;
    auto shown = [&] {
        const ScreenShot shot;
        std::vector<COLORREF> pixels;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) pixels.push_back(shot.Pixel(x, y));
        return pixels;
    };
    const std::vector<COLORREF> before = shown();
    // Pixels are stored row by row, so the point 2,2 inside the header is found at (row offset) *
    // width + column offset relative to the list's window rectangle.
    ASSERT_EQ(before[static_cast<size_t>((headerRect.top - r.top + 2) * width + headerRect.left - r.left + 2)],
              FamilyColour("BUTTON"));
    TBitmap printed(width, height, pf32bit);
    // PRF_CHILDREN includes the header in the picture; the flags together ask for frame,
    // background and client area.
    SendMessage(h, WM_PRINT, reinterpret_cast<WPARAM>(printed.Canvas().Handle()),
                PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
    const std::vector<COLORREF> after = shown();
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
    EXPECT_EQ(changed, 0) << "pixels of the list on the screen changed";
    // The mask keeps only the low 24 bits, the colour, before comparing with the family colour.
    EXPECT_EQ(GetPixel(printed.Canvas().Handle(), headerRect.left - r.left + 2, headerRect.top - r.top + 2) & 0xFFFFFF,
              FamilyColour("BUTTON"));
}

// The header's pixels as the screen shows them after a repaint of the header alone.
std::vector<COLORREF> HeaderPixels(HWND header) {
    // RDW_UPDATENOW paints the header before returning, so the screenshot taken next already holds
    // the new face.
    RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT client{};
    GetClientRect(header, &client);
    const ScreenShot shot;
    std::vector<COLORREF> pixels;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) pixels.push_back(shot.ClientPixel(header, x, y));
    return pixels;
}

TEST_F(ListViewAdapter, KeptHeaderFaceFollowsEveryChange) {
    HWND h = nullptr;
    auto adapter = AdaptedReport(3, h);
    HWND header = adapter->Header();
    ASSERT_NE(header, nullptr);
    RECT headerRect = test::WindowRect(header);
    // The bold font is deleted only after the list is destroyed, so the list never holds a deleted
    // font.
    HFONT bold = CreateFont(-15, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    auto setColumn = [&](UINT mask, int width, const char* text) {
        HDITEMA item{};
        item.mask = mask;
        item.cxy = width;
        item.pszText = const_cast<char*>(text);
        SendMessage(header, HDM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    };
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"text", [&] { setColumn(HDI_TEXT, 0, "Title"); }},
        {"width", [&] { setColumn(HDI_WIDTH, 60, nullptr); }},
        {"hover", [&] { SendMessage(header, WM_NCHITTEST, 0, MAKELPARAM(headerRect.left + 80, headerRect.top + 3)); }},
        {"font", [&] { SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(bold), 0); }},
        {"skin",
         [&] {
             // Recolouring the BUTTON section, both normal and hot, then sending kCmdRefresh with
             // the manager changes the skin the header is drawn from.
             for (TsGeneralData& section : manager.Tables().Sections)
                 if (section.SectionName == "BUTTON") section.Color = section.HotColor = RGB(200, 40, 40);
             SendMessage(h, SkinCommandMessage, MAKEWPARAM(0, kCmdRefresh), reinterpret_cast<LPARAM>(&manager));
         }},
    };
    std::vector<COLORREF> before = HeaderPixels(header);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        const std::vector<COLORREF> kept = HeaderPixels(header);
        // Each change must show on the header; before then becomes the new face, so every change
        // is judged against the one before it.
        EXPECT_NE(kept, before);
        // Drawn afresh, the header must look as the kept face does.
        SendMessage(h, SkinCommandMessage, MAKEWPARAM(0, scRebuildCache), 0);
        EXPECT_EQ(HeaderPixels(header), kept);
        before = kept;
    }
    adapter.reset();
    DestroyWindow(h);
    DeleteObject(bold);
}

TEST_F(ListViewAdapter, ListGetsTheSkinColoursBackAtTheNextPaint) {
    HWND h = nullptr;
    auto adapter = AdaptedReport(3, h);
    // Colours set by the application are replaced by the skin's EDIT colour at the next paint,
    // both in what the list reports and on the screen.
    SendMessage(h, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(RGB(255, 0, 0)));
    SendMessage(h, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(RGB(0, 255, 0)));
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(h, LVM_GETBKCOLOR, 0, 0)), FamilyColour("EDIT"));
    RECT client{};
    GetClientRect(h, &client);
    // A point 3 pixels inside the bottom-right of the client area, away from the three rows.
    EXPECT_EQ(ScreenShot().ClientPixel(h, client.right - 3, client.bottom - 3), FamilyColour("EDIT"));
}

TEST_F(ListViewAdapter, HeaderSubclassLeavesWithoutCuttingOutLaterOnes) {
    HWND h = MakeReport(3);
    auto adapter = std::make_unique<TacListViewWnd>(h, &manager, "", true);
    HWND header = adapter->Header();
    ASSERT_NE(header, nullptr);
    test::OwnProcedureLog inFront;
    // This subclass, id 9, is installed after the adapter's, so it runs in front of it in the
    // header's chain.
    SetWindowSubclass(header, &test::CountOwnMessages, 9, reinterpret_cast<DWORD_PTR>(&inFront));
    adapter.reset();
    // After the adapter leaves, a message and the destruction must still reach the later subclass
    // exactly once each, and the fixture's log of the list sees its WM_NCDESTROY once.
    SendMessage(header, WM_USER + 3, 0, 0);
    EXPECT_EQ(inFront.Count(WM_USER + 3), 1);
    DestroyWindow(h);
    EXPECT_EQ(inFront.Count(WM_NCDESTROY), 1);
    EXPECT_EQ(own[h].Count(WM_NCDESTROY), 1);
}

constexpr UINT kHeaderFails = WM_USER + 11;

// The header's own procedure, failing on one message.
LRESULT FailOnRequest(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    // Throws on kHeaderFails only; every other message goes down the subclass chain unchanged.
    if (m == kHeaderFails) throw std::runtime_error("header failed");
    return DefSubclassProc(h, m, wp, lp);
}

// A failure behind the skinned header goes to the application's handler of failures; the
// message counts as handled and the header keeps working.
TEST_F(ListViewAdapter, FailureInTheHeaderGoesToTheApplicationsHandler) {
    HWND h = MakeReport(3);
    HWND header = reinterpret_cast<HWND>(SendMessage(h, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    // Installed before the adapter, this procedure sits behind the adapter's, so the exception
    // passes back through the adapter's procedure.
    SetWindowSubclass(header, &FailOnRequest, 12, 0);
    auto adapter = std::make_unique<TacListViewWnd>(h, &manager, "", true);
    ASSERT_EQ(adapter->Header(), header);
    // SetApplicationExceptionHandler would otherwise replace the handler of an existing
    // application.
    ASSERT_EQ(Application, nullptr) << "the failure handler below would replace the application's";
    int reported = 0;
    SetApplicationExceptionHandler([&reported](TObject*) { ++reported; });
    // No exception may escape SendMessage, and the failed message returns 0.
    EXPECT_NO_THROW(EXPECT_EQ(SendMessage(header, kHeaderFails, 0, 0), 0));
    SetApplicationExceptionHandler(nullptr);
    EXPECT_EQ(reported, 1);
    // The header still answers afterwards: both columns are there.
    EXPECT_EQ(SendMessage(header, HDM_GETITEMCOUNT, 0, 0), 2);
    adapter.reset();
    // The test's own subclass is removed only after the adapter is gone.
    RemoveWindowSubclass(header, &FailOnRequest, 12);
}

TEST_F(ListViewAdapter, PressedAndHoverColumnsFollowTheOrderOfTheHeader) {
    HWND h = MakeReport(3);
    auto adapter = std::make_unique<TacListViewWnd>(h, &manager, "", true);
    HWND header = adapter->Header();
    ASSERT_NE(header, nullptr);
    int order[2] = {1, 0};
    // Order {1, 0} shows item 1 left-most without changing item indices.
    SendMessage(header, HDM_SETORDERARRAY, 2, reinterpret_cast<LPARAM>(order));
    display.PumpMessages();
    RECT headerRect = test::WindowRect(header);
    // The left-most column is item 1 now.
    const POINT left{headerRect.left + 20, headerRect.top + 3};
    // ColumnAt gives 0 for the left-most point, while the hover set by the hit test is item 1, the
    // item shown there.
    EXPECT_EQ(adapter->ColumnAt(left), 0);
    SendMessage(header, WM_NCHITTEST, 0, MAKELPARAM(left.x, left.y));
    EXPECT_EQ(adapter->HoverColumn(), 1);

    // A press on a column presses it; a press on a divider presses none.
    SendMessage(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 3));
    EXPECT_EQ(adapter->PressedColumn(), 1);
    SendMessage(header, WM_LBUTTONUP, 0, MAKELPARAM(20, 3));
    EXPECT_EQ(adapter->PressedColumn(), -1);
    // Capture is released between presses so the first press does not carry into the second.
    ReleaseCapture();
    SendMessage(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 3));
    EXPECT_EQ(adapter->PressedColumn(), -1);
    SendMessage(header, WM_LBUTTONUP, 0, MAKELPARAM(100, 3));
    ReleaseCapture();
}

// A column sorted up shows the skin's arrow 6 pixels right of its text, which is 5 pixels wider
// than its ink.
TEST_F(ListViewAdapter, TheSortArrowStandsSixPixelsRightOfTheText) {
    constexpr COLORREF kArrow = RGB(0x60, 0x60, 0x60);
    manager.Tables().Masks.push_back(test::MakeMask(manager, "SCROLLBTNTOP", "GLYPHMASK", 7, 5, 0));
    HWND h = MakeReport(1);
    HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    auto adapter = std::make_unique<TacListViewWnd>(h, &manager, "", true);
    HWND header = adapter->Header();
    ASSERT_NE(header, nullptr);
    HDITEMA item{};
    item.mask = HDI_FORMAT;
    item.fmt = HDF_LEFT | HDF_STRING | HDF_SORTUP;
    SendMessage(header, HDM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    display.PumpMessages();
    // The text is measured in the same font through the header's DC, and the old font is selected
    // back before the DC is released.
    HDC dc = GetDC(header);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32(dc, "Name", 4, &extent);
    SelectObject(dc, old);
    ReleaseDC(header, dc);
    RECT first{};
    SendMessage(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const ScreenShot shot;
    int arrowLeft = -1;
    // Columns are scanned left to right, each top to bottom, so arrowLeft is the smallest x in
    // item 0 holding the arrow colour.
    for (int x = 0; x < first.right && arrowLeft < 0; ++x)
        for (int y = 0; y < first.bottom && arrowLeft < 0; ++y)
            if (shot.ClientPixel(header, x, y) == kArrow) arrowLeft = x;
    // For example, an extent of 30 gives 4 + (30 + 5) + 6 = 45.
    EXPECT_EQ(arrowLeft, 4 + (extent.cx + 5) + 6);
    adapter.reset();
    DestroyWindow(h);
    DeleteObject(font);
}

TEST_F(ListViewAdapter, ThumbDragsScrollByWholeRows) {
    struct Row {
        const char* name;
        int rows;
        int target;
        int top;
    };
    const Row rows[] = {
        {"rows", 100, 10, 10},
        {"to the start again", 100, 0, 0},
        {"empty list", 0, 10, 0},  // no row to measure: nothing scrolls
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND h = MakeReport(row.rows);
        auto adapter = std::make_unique<TacListViewWnd>(h, &manager, "", true);
        display.PumpMessages();
        // The reset case first scrolls 200 pixels down, so a drag to row 0 has something to undo.
        if (row.target == 0) SendMessage(h, LVM_SCROLL, 0, 200);
        // The adapter must accept kCmdBeforeScroll, answering 1, before the thumb message arrives.
        EXPECT_EQ(SendMessage(h, SkinCommandMessage, MAKEWPARAM(0, kCmdBeforeScroll), 0), 1);
        // The target row travels in lParam; the top index must land on it exactly, and an empty
        // list stays at 0.
        SendMessage(h, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), row.target);
        EXPECT_EQ(SendMessage(h, LVM_GETTOPINDEX, 0, 0), row.top);
        adapter.reset();
        DestroyWindow(h);
    }
}

}  // namespace
}  // namespace parch
