// Popup-menu windows under the skin: each gets an adapter while the manager skins popups, shows
// first fully transparent and then with the menus' opacity, wears the skin's border, and the
// last one to close frees every menu adapter.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/display/PngFile.h"
#include "platform/win/Compositor.h"
#include "platform/win/Layered.h"
#include "platform/win/PopupMenus.h"
#include "skin/frames/acDials.h"
#include "skin/frames/acMiscAdapters.h"
#include "skin/frames/sFormSkinning.h"
#include "skin/frames/sSkinMenus.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/frames/PanelFamiliesFixtures.h"

namespace parch {
namespace {

using test::ScreenShot;
using test::WindowRect;

// What the window's layering was when a WM_NCPAINT arrived, seen in front of the adapter.
struct LayeringAtPaint {
    std::vector<int> alphas;  // -1: not layered
};

LRESULT RecordLayering(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    if (m == WM_NCPAINT) {
        BYTE alpha = 0;
        DWORD flags = 0;
        const bool layered = (GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
        if (layered) GetLayeredWindowAttributes(h, nullptr, &alpha, &flags);
        reinterpret_cast<LayeringAtPaint*>(ref)->alphas.push_back(layered ? alpha : -1);
    }
    return DefSubclassProc(h, m, wp, lp);
}

class MenuWndAdapter : public test::PanelFamilyTest {
protected:
    void SetUp() override {
        test::PanelFamilyTest::SetUp();
        ASSERT_EQ(TsSkinManager::DefaultManager(), &manager);
        manager.SetSkinnedPopups(true);
        SetMenusInUse(true);
    }
    void TearDown() override {
        FreeMenuWnds();
        SetMenusInUse(false);
        test::PanelFamilyTest::TearDown();
    }

    HWND MakeMenuWindow(RECT r) {
        win::RegisterPopupMenuClass();
        HWND h = CreateWindowEx(WS_EX_TOOLWINDOW, "#32768", "", WS_POPUP | WS_DLGFRAME, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        SetWindowSubclass(h, &test::CountOwnMessages, 77, reinterpret_cast<DWORD_PTR>(&own[h]));
        return h;
    }
};

TEST_F(MenuWndAdapter, ShownTransparentFirstThenWithTheMenuOpacity) {
    struct Row {
        BYTE alpha;
        int finalAlpha;  // -1: not layered in the end
    };
    for (const Row row : {Row{255, -1}, Row{200, 200}}) {
        SCOPED_TRACE(static_cast<int>(row.alpha));
        manager.MenuSupport.AlphaBlend = row.alpha;
        // As the skinned menus set it when they measure the items.
        SetMenusInUse(true);
        HWND h = MakeMenuWindow({100, 100, 260, 220});
        ASSERT_NE(AdaptPopupMenuWindow(h), nullptr);
        LayeringAtPaint seen;
        SetWindowSubclass(h, &RecordLayering, 9, reinterpret_cast<DWORD_PTR>(&seen));
        ShowWindow(h, SW_SHOWNOACTIVATE);
        display.PumpMessages();
        ASSERT_FALSE(seen.alphas.empty());
        EXPECT_EQ(seen.alphas.front(), 0);
        const bool layered = (GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
        BYTE alpha = 0;
        if (layered) GetLayeredWindowAttributes(h, nullptr, &alpha, nullptr);
        EXPECT_EQ(layered ? alpha : -1, row.finalAlpha);
        DestroyWindow(h);
        display.PumpMessages();
    }
}

TEST_F(MenuWndAdapter, BorderComesFromTheMenuSection) {
    HWND h = MakeMenuWindow({100, 100, 260, 220});
    ASSERT_NE(AdaptPopupMenuWindow(h), nullptr);
    ShowWindow(h, SW_SHOWNOACTIVATE);
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    display.PumpMessages();
    const ScreenShot screen;
    const RECT r = WindowRect(h);
    EXPECT_EQ(screen.Pixel(r.left + 1, r.top + 1), test::PanelColour("MAINMENU"));
    // The items paint the client themselves.
    HBITMAP shot = CaptureWindow(h);
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(SavePng(shot, test::PicturePath("menu_window_adapter-headless.png")));
    DeleteObject(shot);
    DestroyWindow(h);
}

TEST_F(MenuWndAdapter, LastMenuToCloseFreesEveryMenuAdapter) {
    HWND first = MakeMenuWindow({100, 100, 260, 220});
    HWND second = MakeMenuWindow({260, 120, 400, 200});
    ASSERT_NE(AdaptPopupMenuWindow(first), nullptr);
    ASSERT_NE(AdaptPopupMenuWindow(second), nullptr);
    ShowWindow(first, SW_SHOWNOACTIVATE);
    ShowWindow(second, SW_SHOWNOACTIVATE);
    display.PumpMessages();
    ASSERT_EQ(MenuWndList().size(), 2u);

    // A submenu closes: its adapter leaves the window, the other menu stays adapted.
    DestroyWindow(second);
    display.PumpMessages();
    EXPECT_EQ(GetAdapterOfWnd(second), nullptr);
    ASSERT_EQ(MenuWndList().size(), 2u);
    ASSERT_NE(MenuWndList()[1], nullptr);
    EXPECT_TRUE(MenuWndList()[1]->Destroyed());
    EXPECT_NE(GetAdapterOfWnd(first), nullptr);

    DestroyWindow(first);
    display.PumpMessages();
    EXPECT_TRUE(MenuWndList().empty());
    EXPECT_FALSE(MenusInUse());
    // Each window's own procedure saw its end once.
    for (HWND h : {first, second}) {
        EXPECT_EQ(own[h].Count(WM_DESTROY), 1);
        EXPECT_EQ(own[h].Count(WM_NCDESTROY), 1);
    }
}

TEST_F(MenuWndAdapter, NoAdapterWithoutSkinnedPopupsOrForASkinnedWindow) {
    HWND h = MakeMenuWindow({100, 100, 260, 220});
    manager.SetSkinnedPopups(false);
    EXPECT_EQ(AdaptPopupMenuWindow(h), nullptr);
    manager.SetSkinnedPopups(true);
    ASSERT_NE(AdaptPopupMenuWindow(h), nullptr);
    EXPECT_EQ(AdaptPopupMenuWindow(h), nullptr);
    EXPECT_EQ(MenuWndList().size(), 1u);
    DestroyWindow(h);
}

TEST_F(MenuWndAdapter, CreationHookAdaptsMenuWindowsWhilePopupsAreSkinned) {
    InstallSkinHook();
    for (bool skinned : {true, false}) {
        SCOPED_TRACE(skinned);
        manager.SetSkinnedPopups(skinned);
        HWND h = MakeMenuWindow({100, 100, 260, 220});
        EXPECT_EQ(GetAdapterOfWnd(h) != nullptr, skinned);
        EXPECT_EQ(MenuWndList().size(), skinned ? 1u : 0u);
        DestroyWindow(h);
        display.PumpMessages();
        EXPECT_TRUE(MenuWndList().empty());
    }
    RemoveSkinHook();
}

// Form skinning takes the creation hook away when the skin goes, and the menu adapters the hook
// made go first: none stays in an open menu's window.
TEST_F(MenuWndAdapter, RemovingTheCreationHookFreesTheMenuAdapters) {
    TsFormSkinning services;
    services.InstallCreationHook();
    HWND h = MakeMenuWindow({100, 100, 260, 220});
    ASSERT_NE(GetAdapterOfWnd(h), nullptr);
    ShowWindow(h, SW_SHOWNOACTIVATE);
    display.PumpMessages();
    services.RemoveCreationHook();
    EXPECT_TRUE(MenuWndList().empty());
    EXPECT_EQ(GetAdapterOfWnd(h), nullptr);
    EXPECT_TRUE(IsWindow(h));
    DestroyWindow(h);
    display.PumpMessages();
    EXPECT_EQ(own[h].Count(WM_NCDESTROY), 1);
}

}  // namespace
}  // namespace parch
