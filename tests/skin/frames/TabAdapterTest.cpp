// Tab controls, page controls and their pages skinned by adapters: the face, the tabs and the
// pages come from the skin through the adapters' caches; the control still works as itself and
// is its old self again once the adapter goes.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "framework/ImgList.h"
#include "framework/PageControl.h"
#include "framework/StdCtrls.h"
#include "framework/ExtCtrls.h"
#include "framework/graphics/Bitmap.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiObject.h"
#include "platform/win/TabControlClass.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/frames/acTabAdapters.h"
#include "platform/display/PngFile.h"
#include "tests/framework/FormFixture.h"
#include "tests/skin/engine/PicturePath.h"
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

// A caption longer than its tab stays inside the tab's frame: it is written 3 pixels in from
// every edge, so the tab's sides show the tab and nothing of the text.
TEST_F(TabAdapters, ACaptionLongerThanItsTabStaysInsideTheTabsFrame) {
    HWND h = MakeTabs(TCS_FIXEDWIDTH, {20, 20, 320, 220}, 3);
    SendMessage(h, TCM_SETITEMSIZE, 0, MAKELPARAM(24, 0));
    SendMessage(h, TCM_SETCURSEL, 0, 0);
    auto adapter = std::make_unique<TacTabControlWnd>(h, &manager, "");
    display.PumpMessages();
    const ScreenShot shot;
    const COLORREF face = PanelColour("TABTOP");
    const RECT tab = adapter->TabRect(2, false);
    int inkAtTheSides = 0, inkInside = 0;
    // A tab that is not selected reaches 3 rows down under the page's frame.
    for (int y = tab.top + 3; y < tab.bottom - 6; ++y)
        for (int x = tab.left; x < tab.right; ++x) {
            const bool side = x < tab.left + 3 || x >= tab.right - 3;
            (side ? inkAtTheSides : inkInside) += shot.ClientPixel(h, x, y) != face;
        }
    EXPECT_GT(inkInside, 0) << "the caption is written";
    EXPECT_EQ(inkAtTheSides, 0);
    HBITMAP screen = CaptureScreen();
    SavePng(screen, test::PicturePath("tab_longer_caption.png"));
    DeleteObject(screen);
    adapter.reset();
    DestroyWindow(h);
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

// While a dialog shows or hides animated, erasing leaves the window to the animation's picture;
// afterwards it paints the face again. So for the tab control and the page control alike.
TEST_F(TabAdapters, EraseWaitsForADialogAnimationsEnd) {
    const auto probe = [](HWND h) { return ScreenShot().ClientPixel(h, 100, 50); };
    const auto cover = [](HWND h) {
        RECT client{};
        GetClientRect(h, &client);
        HDC dc = GetDC(h);
        HBRUSH brush = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        ReleaseDC(h, dc);
    };
    for (bool pageControl : {false, true}) {
        SCOPED_TRACE(pageControl ? "page control" : "tab control");
        HWND h = MakeTabs(0, {20, 20, 220, 120}, 0);
        std::unique_ptr<TacMainWnd> adapter;
        if (pageControl)
            adapter = std::make_unique<TacPageControlWnd>(h, &manager, "");
        else
            adapter = std::make_unique<TacTabControlWnd>(h, &manager, "");
        display.PumpMessages();
        const COLORREF face = probe(h);
        ASSERT_EQ(face, PanelColour("CHECKBOX"));
        cover(h);
        ASSERT_EQ(probe(h), RGB(255, 0, 255));
        {
            const TsAnimationRunningScope animating;
            SendMessage(h, WM_ERASEBKGND, 0, 0);
            EXPECT_EQ(probe(h), RGB(255, 0, 255));
        }
        SendMessage(h, WM_ERASEBKGND, 0, 0);
        EXPECT_EQ(probe(h), face);
        adapter.reset();
        DestroyWindow(h);
    }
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
    // The page's own manager removed its skin last; a load of it brings the page back.
    SendMessage(pageWindow, SkinCommandMessage, SkinCommandWParam(scSkinLoaded), reinterpret_cast<LPARAM>(&manager));
    test::MemoryPicture printed(300, 200, RGB(255, 0, 255));
    SendMessage(pageWindow, WM_PRINT, reinterpret_cast<WPARAM>(printed.Dc()), PRF_CLIENT);
    EXPECT_EQ(printed.Pixel(100, 100), PanelColour("PAGECONTROL"));
    adapter.reset();
    DestroyWindow(h);
}

// The colour a page's parent answers for its backdrop, with a picture of the frame beside it.
struct FrameAnswer {
    COLORREF colour;
    TBitmap* frame;
};

LRESULT AnswerColourWithFrame(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    if (m == SkinCommandMessage && HIWORD(static_cast<DWORD>(wp)) == scGetBackground && lp) {
        const auto* answer = reinterpret_cast<const FrameAnswer*>(ref);
        auto* request = reinterpret_cast<TsBackgroundRequest*>(lp);
        request->Kind = 1;
        request->Color = answer->colour;
        request->Bmp = answer->frame;
        return 1;
    }
    return DefSubclassProc(h, m, wp, lp);
}

// A page over a plain-coloured face keeps the control's frame along the tabs' side: three pixels
// deep, and only there.
TEST_F(TabAdapters, PageOnAPlainFaceKeepsTheFrameAlongTheTabsSide) {
    struct Row {
        const char* name;
        DWORD style;
        POINT edge[3];  // inside the strip, just beyond it, on the opposite side (page pixels)
    };
    const Row rows[] = {
        {"top", 0, {{50, 2}, {50, 3}, {50, 59}}},
        {"bottom", TCS_BOTTOM, {{50, 57}, {50, 56}, {50, 0}}},
        {"left", TCS_VERTICAL | TCS_MULTILINE, {{2, 30}, {3, 30}, {99, 30}}},
        {"right", TCS_VERTICAL | TCS_RIGHT | TCS_MULTILINE, {{97, 30}, {96, 30}, {0, 30}}},
    };
    constexpr COLORREF kFace = RGB(90, 100, 110), kFrame = RGB(200, 20, 120);
    TBitmap frame(300, 200);
    frame.Canvas().Brush().SetColor(static_cast<TColor>(kFrame));
    frame.Canvas().FillRect(RECT{0, 0, 300, 200});
    FrameAnswer answer{kFace, &frame};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND h = MakeTabs(row.style, {20, 20, 320, 220}, 2);
        HWND pageWindow = rec.Create("page", WS_CHILD | WS_VISIBLE, h, {60, 60, 160, 120});
        auto adapter = std::make_unique<TacPageControlWnd>(h, &manager, "");
        ASSERT_EQ(adapter->Pages().size(), 1u);
        SetWindowSubclass(h, &AnswerColourWithFrame, 78, reinterpret_cast<DWORD_PTR>(&answer));
        test::MemoryPicture printed(100, 60, RGB(255, 0, 255));
        SendMessage(pageWindow, WM_PRINT, reinterpret_cast<WPARAM>(printed.Dc()), PRF_CLIENT);
        EXPECT_EQ(printed.Pixel(row.edge[0].x, row.edge[0].y), kFrame);
        EXPECT_EQ(printed.Pixel(row.edge[1].x, row.edge[1].y), kFace);
        EXPECT_EQ(printed.Pixel(row.edge[2].x, row.edge[2].y), kFace);
        RemoveWindowSubclass(h, &AnswerColourWithFrame, 78);
        adapter.reset();
        DestroyWindow(h);
    }
    // Without tabs there is no side to keep.
    HWND bare = MakeTabs(0, {20, 20, 320, 220}, 0);
    HWND pageWindow = rec.Create("page", WS_CHILD | WS_VISIBLE, bare, {60, 60, 160, 120});
    auto adapter = std::make_unique<TacPageControlWnd>(bare, &manager, "");
    SetWindowSubclass(bare, &AnswerColourWithFrame, 78, reinterpret_cast<DWORD_PTR>(&answer));
    test::MemoryPicture printed(100, 60, RGB(255, 0, 255));
    SendMessage(pageWindow, WM_PRINT, reinterpret_cast<WPARAM>(printed.Dc()), PRF_CLIENT);
    EXPECT_EQ(printed.Pixel(50, 0), kFace);
    RemoveWindowSubclass(bare, &AnswerColourWithFrame, 78);
}

// A skin removed by the control's own manager gives the control its own look at once, before
// any further message is handled; one of another manager leaves the skin on.
TEST_F(TabAdapters, SkinRemovedByItsManagerRepaintsTheControlAtOnce) {
    HWND h = MakeTabs(0, {20, 20, 320, 220}, 3);
    SendMessage(h, TCM_SETCURSEL, 0, 0);
    auto adapter = std::make_unique<TacTabControlWnd>(h, &manager, "");
    display.PumpMessages();
    ASSERT_EQ(ScreenShot().ClientPixel(h, 150, 120), PanelColour("PAGECONTROL"));
    TsSkinManager other;
    SendMessage(h, SkinCommandMessage, SkinCommandWParam(scSkinRemoved), reinterpret_cast<LPARAM>(&other));
    display.PumpMessages();
    EXPECT_EQ(ScreenShot().ClientPixel(h, 150, 120), PanelColour("PAGECONTROL"));
    SendMessage(h, SkinCommandMessage, SkinCommandWParam(scSkinRemoved), reinterpret_cast<LPARAM>(&manager));
    EXPECT_NE(ScreenShot().ClientPixel(h, 150, 120), PanelColour("PAGECONTROL"));
    adapter.reset();
    DestroyWindow(h);
}

// A control whose painting waited paints again once its manager refreshes the skin.
TEST_F(TabAdapters, RefreshEndsAWaitAndRepaints) {
    HWND h = MakeTabs(0, {20, 20, 320, 220}, 3);
    auto adapter = std::make_unique<TacTabControlWnd>(h, &manager, "");
    display.PumpMessages();
    adapter->SkinData().SetUpdating(true);
    test::MemoryPicture waiting(300, 200, RGB(255, 0, 255));
    SendMessage(h, WM_PRINT, reinterpret_cast<WPARAM>(waiting.Dc()), PRF_CLIENT);
    ASSERT_EQ(waiting.Pixel(150, 120), RGB(255, 0, 255)) << "a waiting control painted";
    SendMessage(h, SkinCommandMessage, SkinCommandWParam(scRefreshFromSkin), reinterpret_cast<LPARAM>(&manager));
    test::MemoryPicture printed(300, 200, RGB(255, 0, 255));
    SendMessage(h, WM_PRINT, reinterpret_cast<WPARAM>(printed.Dc()), PRF_CLIENT);
    EXPECT_EQ(printed.Pixel(150, 120), PanelColour("PAGECONTROL"));
    adapter.reset();
    DestroyWindow(h);
}

// ---------------------------------------------------------------------------------------------
// Framework tab and page controls

class FrameworkTabAdapters : public FormFixture {
protected:
    void SetUp() override {
        test::AddPanelSections(manager);
        test::FillFamilySkin(manager);
    }

    // A list of images of one colour each.
    TCustomImageList* SolidImages(TComponent* owner, COLORREF colour, int count) {
        auto* list = new TCustomImageList(owner, 16, 16);
        TBitmap image(16, 16);
        image.Canvas().Brush().SetColor(static_cast<TColor>(colour));
        image.Canvas().FillRect(RECT{0, 0, 16, 16});
        for (int i = 0; i < count; ++i) list->Add(&image, nullptr);
        return list;
    }

    TsSkinManager manager;
};

int PixelsOf(const test::MemoryPicture& picture, RECT r, COLORREF colour) {
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) count += picture.Pixel(x, y) == colour;
    return count;
}

// Rows of r holding near-white ink (the tab sections write white).
int InkRows(const test::MemoryPicture& picture, RECT r) {
    int rows = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const COLORREF p = picture.Pixel(x, y);
            if (GetRValue(p) > 200 && GetGValue(p) > 200 && GetBValue(p) > 200) {
                ++rows;
                break;
            }
        }
    return rows;
}

// The tabs of a framework control are written in the control's font and show its own images,
// whatever font and list its window was handed besides.
TEST_F(FrameworkTabAdapters, TabsTakeTheControlsFontAndImages) {
    constexpr COLORREF kOwn = RGB(250, 0, 0), kWindows = RGB(0, 250, 0);
    TForm* form = MakeForm(400, 220);
    auto* tabs = Child<TTabControl>(form, 10, 10, 360, 180);
    tabs->Tabs().Add("First");
    tabs->Tabs().Add("Second");
    tabs->SetImages(SolidImages(form, kOwn, 2));
    TCustomImageList* windows = SolidImages(form, kWindows, 2);
    Show(form);
    LOGFONT description{};
    description.lfHeight = -30;
    description.lfWeight = FW_BOLD;
    std::strcpy(description.lfFaceName, "Arial");
    HFONT large = CreateFontIndirect(&description);
    SendMessage(tabs->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(large), 0);
    SendMessage(tabs->Handle(), TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(windows->Handle()));
    auto adapter = std::make_unique<TacTabControlWnd>(tabs->Handle(), &manager, "", tabs);
    test::MemoryPicture printed(360, 180, RGB(255, 0, 255));
    SendMessage(tabs->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(printed.Dc()), PRF_CLIENT);
    const RECT tab = adapter->TabRect(1, false);
    EXPECT_GT(PixelsOf(printed, tab, kOwn), 100) << "the control's image is missing";
    EXPECT_EQ(PixelsOf(printed, tab, kWindows), 0);
    const int rows = InkRows(printed, tab);
    EXPECT_GT(rows, 4) << "no text";
    EXPECT_LT(rows, 18) << "the text is in the window's large font";
    adapter.reset();
    delete form;
    DeleteObject(large);
}

// Scroll arrows that came with new tabs get their adapter when a control is put on the tab
// control, before any paint.
TEST_F(FrameworkTabAdapters, ArrowsAreAdaptedWhenTheControlListChanges) {
    TForm* form = MakeForm(300, 200);
    auto* tabs = Child<TTabControl>(form, 10, 10, 140, 120);
    tabs->Tabs().Add("First");
    Show(form);
    auto adapter = std::make_unique<TacTabControlWnd>(tabs->Handle(), &manager, "", tabs);
    ASSERT_EQ(adapter->UpDownAdapter(), nullptr);
    for (int i = 2; i <= 8; ++i) tabs->Tabs().Add("Page " + std::to_string(i));
    HWND arrows = FindWindowEx(tabs->Handle(), nullptr, "msctls_updown32", nullptr);
    ASSERT_NE(arrows, nullptr) << "eight tabs fit in 140 pixels";
    auto* panel = new TPanel(form);
    panel->SetParent(tabs);
    ASSERT_NE(adapter->UpDownAdapter(), nullptr);
    EXPECT_EQ(adapter->UpDownAdapter()->Handle(), arrows);
    adapter.reset();
    delete form;
}

LRESULT CountResumes(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    if (m == SkinCommandMessage && HIWORD(static_cast<DWORD>(wp)) == scResumePainting) ++*reinterpret_cast<int*>(ref);
    return DefSubclassProc(h, m, wp, lp);
}

// A framework page control's pages are its sheets (a control placed on it beside them is no
// page); each page paints the labels on it, tells its controls they may paint, and has a
// control made on it later adapted.
TEST_F(FrameworkTabAdapters, PagesAreTheSheetsAndPaintTheirLabels) {
    TForm* form = MakeForm(400, 260);
    auto* pages = Child<TPageControl>(form, 10, 10, 360, 220);
    TTabSheet* sheets[2] = {new TTabSheet(form), new TTabSheet(form)};
    for (TTabSheet* sheet : sheets) sheet->SetPageControl(pages);
    sheets[0]->SetCaption("First");
    sheets[1]->SetCaption("Second");
    auto* label = new TLabel(form);
    label->SetParent(sheets[0]);
    label->SetBounds(10, 40, 200, 30);
    label->SetCaption("WWWWWWWWWW");
    label->Font().SetSize(14);
    auto* panel = new TPanel(form);
    panel->SetParent(sheets[0]);
    panel->SetBounds(10, 90, 100, 40);
    auto* beside = new TPanel(form);
    beside->SetParent(pages);
    beside->SetBounds(300, 2, 40, 20);
    pages->SetActivePageIndex(0);
    Show(form);
    int resumes = 0;
    SetWindowSubclass(panel->Handle(), &CountResumes, 91, reinterpret_cast<DWORD_PTR>(&resumes));

    auto adapter = std::make_unique<TacPageControlWnd>(pages->Handle(), &manager, "", pages);
    ASSERT_EQ(adapter->Pages().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(adapter->Pages()[i]->Handle(), sheets[i]->Handle());
        EXPECT_EQ(adapter->Pages()[i]->Page, sheets[i]);
    }
    EXPECT_EQ(GetAdapterOfWnd(beside->Handle()), nullptr) << "a panel beside the sheets became a page";

    RedrawWindow(pages->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();
    {
        WindowPixels pixels(form);
        int ink = 0;
        for (int y = 40; y < 70; ++y)
            for (int x = 10; x < 210; ++x) {
                const COLORREF p = pixels.At(sheets[0], x, y);
                ink += GetRValue(p) + GetGValue(p) + GetBValue(p) < 3 * 100;
            }
        EXPECT_GT(ink, 40) << "the label's text is missing";
        EXPECT_EQ(pixels.At(sheets[0], 300, 150), PanelColour("PAGECONTROL"));
    }
    EXPECT_GE(resumes, 1) << "the page's controls were not told to paint";
    RemoveWindowSubclass(panel->Handle(), &CountResumes, 91);
    adapter.reset();
    delete form;
}

}  // namespace
}  // namespace parch
