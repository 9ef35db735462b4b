// While the window system handles a new caption text or an activation change it paints its own
// caption over the form: the screen must keep showing the skinned one throughout. A member of
// the form's window procedure below the provider looks at the screen right after the window
// system's handling, that is, at the worst moment.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/Menus.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/os/ProcedureTable.h"
#include "platform/win/Compositor.h"
#include "platform/win/WinApi.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sBorderForm.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch::test {
namespace {

// The screen's pixels in rect, row by row.
std::vector<COLORREF> CoverTestScreenBand(const RECT& rect) {
    HBITMAP screen = CaptureScreen();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, screen);
    std::vector<COLORREF> pixels;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(screen);
    return pixels;
}

// Visible top-level windows besides the given one (a form frozen for a moment counts as hidden).
int CoverTestVisibleWindows(HWND besides = nullptr) {
    int count = 0;
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        if (w != besides && IsWindowVisible(w)) ++count;
    return count;
}

HRESULT CoverTestCompositionOn(BOOL* enabled) {
    *enabled = 1;
    return S_OK;
}

class CaptionCoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartSkinEngine([](const std::string&, TMsgDlgType) {});
        LoadInternalSkin(manager);
    }
    void TearDown() override { UnregisterLibrary("dwmapi"); }

    // A shown skinned form; a member below the provider runs `watch` right after the window
    // system handled the message it waits for.
    TForm* MakeForm(bool withMenu) {
        form = new TForm(&app);
        form->SetBorderStyle(bsSizeable);
        form->SetBounds(150, 120, 360, 240);
        form->SetCaption("Parchwise");
        if (withMenu) {
            auto* menu = new TMainMenu(form);
            for (const char* caption : {"&File", "&Edit", "&Help"}) {
                auto* item = new TMenuItem(menu->Items());
                item->SetCaption(caption);
                menu->Items()->Add(item);
            }
            form->SetMenu(menu);
        }
        watchLink = form->WindowProcChain().Join([this](TMessage& message, const TWndMethod& inherited) {
            inherited(message);
            if (message.Msg == watchedMessage && watch) watch();
        });
        form->Show();
        display.PumpMessages();
        provider = new TsSkinProvider(form);
        display.PumpMessages();
        return form;
    }
    RECT WindowRect() const {
        RECT rect{};
        GetWindowRect(form->Handle(), &rect);
        return rect;
    }
    // The band that shows the caption or the menu line: the form's top band, or with a border
    // window the menu line, which is all of the frame the form itself shows.
    RECT CaptionBand() const {
        RECT window = WindowRect();
        POINT client{0, 0};
        ClientToScreen(form->Handle(), &client);
        if (provider->BorderForm() == nullptr) return RECT{window.left + 2, window.top + 2, window.right - 2, client.y};
        int band = provider->BorderForm()->Owner().BorderMenuLineHeight();
        if (band == 0) return LayerTitle();
        return RECT{window.left + 8, client.y - band, window.right - 8, client.y};
    }
    // The title as the border window shows it.
    RECT LayerTitle() const {
        RECT layer{};
        GetWindowRect(provider->BorderForm()->LayerHandle(), &layer);
        RECT shadow = provider->BorderForm()->GetShadowSize();
        return RECT{layer.left + shadow.left + 30, layer.top + shadow.top + 2, layer.right - shadow.right - 120,
                    layer.top + shadow.top + provider->CaptionHeight(true) - 2};
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
    TForm* form = nullptr;
    TsSkinProvider* provider = nullptr;
    TWindowProcChain::Link watchLink;
    UINT watchedMessage = 0;
    std::function<void()> watch;
};

TEST_F(CaptionCoverTest, NewCaptionNeverShowsTheWindowSystemsCaption) {
    struct Case {
        const char* Name;
        bool ExtendedBorders;
        bool Menu;
        bool Composition;
        bool CoverExpected;
    } cases[] = {
        {"own frame", false, false, false, true},
        {"own frame with menu line", false, true, false, true},
        {"border window with menu line", true, true, false, true},
        {"border window alone", true, false, false, false},
        {"own frame under composition", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        manager.SetExtendedBorders(c.ExtendedBorders);
        if (c.Composition) RegisterProcedureOf("dwmapi", "DwmIsCompositionEnabled", &CoverTestCompositionOn);
        MakeForm(c.Menu);
        ASSERT_EQ(provider->BorderForm() != nullptr, c.ExtendedBorders);
        RECT band = CaptionBand();
        ASSERT_GT(band.bottom, band.top);
        std::vector<COLORREF> before = CoverTestScreenBand(band);
        std::vector<COLORREF> titleBefore;
        if (c.ExtendedBorders) titleBefore = CoverTestScreenBand(LayerTitle());
        int windowsBefore = CoverTestVisibleWindows(form->Handle());

        bool watched = false;
        watchedMessage = WM_SETTEXT;
        watch = [&] {
            watched = true;
            EXPECT_EQ(CoverTestScreenBand(band), before);
            EXPECT_EQ(provider->CaptionCover() != nullptr, c.CoverExpected);
            EXPECT_EQ(CoverTestVisibleWindows(form->Handle()), windowsBefore + (c.CoverExpected ? 1 : 0));
        };
        form->SetCaption("Parchwise - a new caption that is longer");
        watch = nullptr;
        display.PumpMessages();
        EXPECT_TRUE(watched);

        // The new caption is on screen in the skin, and the cover has gone.
        EXPECT_EQ(provider->CaptionCover(), nullptr);
        EXPECT_EQ(CoverTestVisibleWindows(form->Handle()), windowsBefore);
        if (c.ExtendedBorders)
            EXPECT_NE(CoverTestScreenBand(LayerTitle()), titleBefore);
        else
            EXPECT_NE(CoverTestScreenBand(band), before);
        delete form;
        UnregisterLibrary("dwmapi");
    }
}

TEST_F(CaptionCoverTest, ActivationChangeKeepsTheSkinnedCaptionOnScreen) {
    MakeForm(false);
    RECT band = CaptionBand();
    std::vector<COLORREF> active = CoverTestScreenBand(band);
    bool watched = false;
    watchedMessage = WM_NCACTIVATE;
    watch = [&] {
        watched = true;
        EXPECT_EQ(CoverTestScreenBand(band), active);
        EXPECT_NE(provider->CaptionCover(), nullptr);
    };
    SendMessage(form->Handle(), WM_NCACTIVATE, 0, 0);
    watch = nullptr;
    EXPECT_TRUE(watched);
    EXPECT_EQ(provider->CaptionCover(), nullptr);
    // The inactive look is painted in the skin.
    EXPECT_NE(CoverTestScreenBand(band), active);
    EXPECT_EQ(CoverTestVisibleWindows(), 1);
    delete form;
}

// Covers are left alone where the form's picture is handed to an animation or its redraw is off.
TEST_F(CaptionCoverTest, NoCoverForAHiddenOrUnskinnedForm) {
    MakeForm(false);
    watchedMessage = WM_SETTEXT;
    int covers = 0;
    watch = [&] { covers += provider->CaptionCover() != nullptr ? 1 : 0; };
    form->Hide();
    display.PumpMessages();
    form->SetCaption("hidden");
    manager.SetActive(false);
    display.PumpMessages();
    form->Show();
    display.PumpMessages();
    form->SetCaption("unskinned");
    watch = nullptr;
    EXPECT_EQ(covers, 0);
    char text[64] = {};
    GetWindowText(form->Handle(), text, sizeof text);
    EXPECT_STREQ(text, "unskinned");
    delete form;
}

// While the form's redraw is off the window system paints no caption on screen: no cover is
// put up. The lock counts every switch-off, and a surplus switch-on leaves no debt behind.
TEST_F(CaptionCoverTest, NoCoverWhileRedrawIsOff) {
    MakeForm(false);
    watchedMessage = WM_SETTEXT;
    bool covered = false;
    watch = [&] { covered = provider->CaptionCover() != nullptr; };
    struct Step {
        WPARAM Redraw;
        int LockCount;
        bool Covered;
    } steps[] = {
        {0, 1, false}, {0, 2, false}, {1, 1, false}, {1, 0, true}, {1, 0, true}, {0, 1, false}, {1, 0, true},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index);
        SendMessage(form->Handle(), WM_SETREDRAW, step.Redraw, 0);
        EXPECT_EQ(provider->RedrawLockCount(), step.LockCount);
        covered = false;
        form->SetCaption("Parchwise " + std::to_string(index++));
        EXPECT_EQ(covered, step.Covered);
        EXPECT_EQ(provider->CaptionCover(), nullptr);
    }
    delete form;
}

}  // namespace
}  // namespace parch::test
