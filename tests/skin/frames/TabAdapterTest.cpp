// Tab controls, page controls and their pages skinned by adapters: the face, the tabs and the
// pages come from the skin through the adapters' caches; the control still works as itself and
// is its old self again once the adapter goes.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/win/TabControlClass.h"
#include "skin/frames/acTabAdapters.h"
#include "tests/skin/frames/PanelFamiliesFixtures.h"

namespace parch {
namespace {

using test::kFamilyBackdrop;
using test::PanelColour;
using test::ScreenShot;

class TabAdapters : public test::PanelFamilyTest {
protected:
    HWND MakeTabs(DWORD style, RECT r, int count) {
        HWND h = Make("SysTabControl32", "", style, r);
        for (int i = 0; i < count; ++i) {
            std::string text = "Page " + std::to_string(i + 1);
            TCITEMA item;
            item.mask = TCIF_TEXT;
            item.pszText = text.data();
            SendMessage(h, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        }
        return h;
    }
};

TEST(TabRows, RowsCountFromTheTabsSideAndAnEmptyTabIsInTheFirst) {
    struct Row {
        const char* name;
        TacTabPosition position;
        int rows;
        RECT tab;
        RECT area;
        int row;
    };
    const Row rows[] = {
        {"one row", TacTabPosition::Top, 1, {0, 40, 60, 60}, {0, 0, 200, 64}, 1},
        {"top, first row next to the page", TacTabPosition::Top, 3, {0, 42, 60, 62}, {0, 0, 200, 64}, 3},
        {"top, outermost row", TacTabPosition::Top, 3, {0, 2, 60, 22}, {0, 0, 200, 64}, 1},
        {"bottom, outermost row", TacTabPosition::Bottom, 2, {0, 122, 60, 142}, {0, 100, 200, 144}, 1},
        {"bottom, row next to the page", TacTabPosition::Bottom, 2, {0, 102, 60, 122}, {0, 100, 200, 144}, 2},
        {"left, second column", TacTabPosition::Left, 2, {22, 0, 42, 60}, {0, 0, 44, 200}, 2},
        {"right, column next to the page", TacTabPosition::Right, 2, {102, 0, 122, 60}, {100, 0, 144, 200}, 2},
        {"empty tab among rows", TacTabPosition::Top, 3, {10, 10, 10, 10}, {0, 0, 200, 64}, 1},
        {"tab of no height", TacTabPosition::Bottom, 2, {0, 50, 60, 50}, {0, 0, 200, 64}, 1},
        {"tab of no width", TacTabPosition::Right, 2, {30, 0, 30, 60}, {0, 0, 200, 64}, 1},
    };
    for (const Row& row : rows) EXPECT_EQ(TabRowOf(row.position, row.rows, row.tab, row.area), row.row) << row.name;
}

TEST_F(TabAdapters, FaceAndTabsComeFromTheSectionsOfTheTabsSide) {
    struct Row {
        const char* name;
        DWORD style;
        const char* face;
        const char* tab;
    };
    const Row rows[] = {
        {"top", 0, "PAGECONTROL", "TABTOP"},
        {"bottom", TCS_BOTTOM, "PAGECONTROLBOTTOM", "TABBOTTOM"},
        {"left", TCS_VERTICAL | TCS_MULTILINE, "PAGECONTROLLEFT", "TABLEFT"},
        {"right", TCS_VERTICAL | TCS_RIGHT | TCS_MULTILINE, "PAGECONTROLRIGHT", "TABRIGHT"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND h = MakeTabs(row.style, {20, 20, 320, 220}, 3);
        SendMessage(h, TCM_SETCURSEL, 0, 0);
        auto adapter = std::make_unique<TacTabControlWnd>(h, &manager, "");
        display.PumpMessages();
        EXPECT_EQ(adapter->FaceSection(), row.face);
        const RECT display = adapter->DisplayRect();
        const ScreenShot shot;
        EXPECT_EQ(shot.ClientPixel(h, (display.left + display.right) / 2, (display.top + display.bottom) / 2),
                  PanelColour(row.face));
        // A tab that is not selected in its normal colour, the selected one drawn active.
        const RECT other = adapter->TabRect(1, false);
        EXPECT_EQ(shot.ClientPixel(h, other.left + 3, other.top + 3), PanelColour(row.tab));
        const RECT selected = adapter->TabRect(0, true);
        EXPECT_EQ(shot.ClientPixel(h, selected.left + 3, selected.top + 2), PanelColour(row.tab, true));
        // Beyond the last tab the parent shows through.
        const RECT area = adapter->TabsAreaRect();
        EXPECT_EQ(shot.ClientPixel(h, area.right - 2, area.bottom - 2), kFamilyBackdrop);
        adapter.reset();
        DestroyWindow(h);
    }
}

TEST_F(TabAdapters, FaceSectionWithoutTabsAndWithAnOwnSection) {
    HWND empty = MakeTabs(0, {20, 20, 220, 120}, 0);
    auto plain = std::make_unique<TacTabControlWnd>(empty, &manager, "");
    display.PumpMessages();
    EXPECT_EQ(plain->FaceSection(), "CHECKBOX");
    EXPECT_EQ(ScreenShot().ClientPixel(empty, 100, 50), PanelColour("CHECKBOX"));

    // A section of its own holds on every side.
    for (DWORD style : {DWORD{0}, DWORD{TCS_BOTTOM}, DWORD{TCS_VERTICAL}}) {
        HWND h = MakeTabs(style, {240, 20, 440, 160}, 2);
        TacTabControlWnd own(h, &manager, "PANEL");
        EXPECT_EQ(own.FaceSection(), "PANEL");
        DestroyWindow(h);
    }
}

TEST_F(TabAdapters, ControlKeepsWorkingAndGetsItsLookBack) {
    HWND h = MakeTabs(0, {20, 20, 320, 220}, 3);
    display.PumpMessages();
    const COLORREF systemFace = ScreenShot().ClientPixel(h, 150, 120);
    auto adapter = std::make_unique<TacTabControlWnd>(h, &manager, "");
    display.PumpMessages();
    const int paints = own[h].Count(WM_PAINT);
    // Selecting goes to the control itself, and the new tab is drawn selected.
    SendMessage(h, TCM_SETCURSEL, 2, 0);
    display.PumpMessages();
    EXPECT_EQ(SendMessage(h, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(own[h].Count(TCM_SETCURSEL), 1);
    const RECT selected = adapter->TabRect(2, true);
    EXPECT_EQ(ScreenShot().ClientPixel(h, selected.left + 3, selected.top + 2), PanelColour("TABTOP", true));
    EXPECT_EQ(own[h].Count(WM_PAINT), paints) << "the control painted itself under the adapter";
    // Printed, it shows the same face.
    test::MemoryPicture printed(300, 200, RGB(255, 0, 255));
    SendMessage(h, WM_PRINT, reinterpret_cast<WPARAM>(printed.Dc()), PRF_CLIENT);
    EXPECT_EQ(printed.Pixel(150, 120), PanelColour("PAGECONTROL"));

    adapter.reset();
    display.PumpMessages();
    EXPECT_EQ(ScreenShot().ClientPixel(h, 150, 120), systemFace);
    EXPECT_GT(own[h].Count(WM_PAINT), paints);
}

TEST_F(TabAdapters, ScrollArrowsGetASpinAdapterWhileTheyExist) {
    HWND h = MakeTabs(0, {20, 20, 140, 120}, 8);
    auto adapter = std::make_unique<TacTabControlWnd>(h, &manager, "");
    display.PumpMessages();
    HWND arrows = FindWindowEx(h, nullptr, "msctls_updown32", nullptr);
    ASSERT_NE(arrows, nullptr) << "eight tabs fit in 120 pixels";
    ASSERT_NE(adapter->UpDownAdapter(), nullptr);
    EXPECT_EQ(adapter->UpDownAdapter()->Handle(), arrows);
    EXPECT_EQ(GetAdapterOfWnd(arrows), adapter->UpDownAdapter());
    EXPECT_EQ(adapter->UpDownAdapter()->SkinData().SkinSection(), "UPDOWNBTN");

    // Wide enough for every tab: the arrows go, and their adapter with them.
    SetWindowPos(h, nullptr, 0, 0, 560, 100, SWP_NOMOVE | SWP_NOZORDER);
    display.PumpMessages();
    EXPECT_EQ(FindWindowEx(h, nullptr, "msctls_updown32", nullptr), nullptr);
    EXPECT_EQ(adapter->UpDownAdapter(), nullptr);
    // Narrow again: new arrows, a new adapter.
    SetWindowPos(h, nullptr, 0, 0, 120, 100, SWP_NOMOVE | SWP_NOZORDER);
    display.PumpMessages();
    arrows = FindWindowEx(h, nullptr, "msctls_updown32", nullptr);
    ASSERT_NE(arrows, nullptr);
    ASSERT_NE(adapter->UpDownAdapter(), nullptr);
    EXPECT_EQ(adapter->UpDownAdapter()->Handle(), arrows);
    adapter.reset();
    EXPECT_EQ(GetProp(arrows, kAdapterProperty), nullptr);
}

TEST_F(TabAdapters, PagesShowTheControlsFaceBehindThem) {
    HWND h = MakeTabs(0, {20, 20, 320, 220}, 2);
    SendMessage(h, TCM_SETCURSEL, 0, 0);
    RECT page{0, 0, 300, 200};
    SendMessage(h, TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&page));
    HWND pageWindow = rec.Create("page", WS_CHILD | WS_VISIBLE, h, page);
    auto adapter = std::make_unique<TacPageControlWnd>(h, &manager, "");
    ASSERT_EQ(adapter->Pages().size(), 1u);
    EXPECT_EQ(GetAdapterOfWnd(pageWindow), adapter->Pages().front().get());
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();
    EXPECT_EQ(ScreenShot().ClientPixel(pageWindow, 40, 40), PanelColour("PAGECONTROL"));

    // A page made later is adapted when the control hears of it.
    HWND later = rec.Create("later", WS_CHILD | WS_VISIBLE, h, {page.left, page.top, page.left + 40, page.top + 40});
    SendMessage(h, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, 0), reinterpret_cast<LPARAM>(later));
    EXPECT_EQ(adapter->Pages().size(), 2u);
    EXPECT_NE(GetAdapterOfWnd(later), nullptr);
    // A page destroyed first leaves its adapter behind harmlessly; the control's goes last.
    DestroyWindow(later);
    adapter.reset();
    EXPECT_EQ(GetProp(pageWindow, kAdapterProperty), nullptr);
}

// A skin loaded, removed or refreshed reaches the controls on a page once, whichever manager
// it comes from; a print of the page shows the control's face behind it.
TEST_F(TabAdapters, PagesPassSkinChangesOnToTheirControls) {
    HWND h = MakeTabs(0, {20, 20, 320, 220}, 2);
    RECT page{0, 0, 300, 200};
    SendMessage(h, TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&page));
    HWND pageWindow = rec.Create("page", WS_CHILD | WS_VISIBLE, h, page);
    HWND control = rec.Create("control", WS_CHILD | WS_VISIBLE, pageWindow, {4, 4, 60, 30});
    int heard = 0;
    rec.SetHandler([&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (w == control && m == SkinCommandMessage) ++heard;
        return std::nullopt;
    });
    auto adapter = std::make_unique<TacPageControlWnd>(h, &manager, "");
    ASSERT_EQ(adapter->Pages().size(), 1u);
    TsSkinManager other;
    for (TsSkinManager* from : {&manager, &other})
        for (int command : {scSkinLoaded, scRefreshFromSkin, scSkinRemoved}) {
            SCOPED_TRACE(std::to_string(command) + (from == &manager ? " of the page's manager" : " of another"));
            heard = 0;
            SendMessage(pageWindow, SkinCommandMessage, SkinCommandWParam(command), reinterpret_cast<LPARAM>(from));
            EXPECT_EQ(heard, 1);
        }
    rec.SetHandler(nullptr);  // it counts into this test's locals
    test::MemoryPicture printed(300, 200, RGB(255, 0, 255));
    SendMessage(pageWindow, WM_PRINT, reinterpret_cast<WPARAM>(printed.Dc()), PRF_CLIENT);
    EXPECT_EQ(printed.Pixel(100, 100), PanelColour("PAGECONTROL"));
    adapter.reset();
    DestroyWindow(h);
}

}  // namespace
}  // namespace parch
