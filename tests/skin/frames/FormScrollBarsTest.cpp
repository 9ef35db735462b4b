// A skinned AutoScroll form with more to show than it holds, on the headless screen: its scroll
// adapter comes and goes with the skin, the frame leaves the bars' room to them, the bars are
// hit where they are painted, the border window's hole holds them, and provider, scroll adapter
// and a foreign window procedure member leave in every order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Regions.h"
#include "platform/win/Compositor.h"
#include "platform/win/Messages.h"
#include "platform/win/WinApi.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/sBorderForm.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch::test {
namespace {

COLORREF FormBarsColorRef(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
}

LPARAM FormBarsPoint(POINT p) {
    return static_cast<LPARAM>((p.x & 0xFFFF) | ((p.y & 0xFFFF) << 16));
}

// A window picture to read pixels from.
class FormBarsShot {
public:
    explicit FormBarsShot(HWND window) : bitmap_(CaptureWindow(window)), dc_(CreateCompatibleDC(nullptr)) {
        old_ = SelectObject(dc_, bitmap_);
    }
    ~FormBarsShot() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    FormBarsShot(const FormBarsShot&) = delete;
    FormBarsShot& operator=(const FormBarsShot&) = delete;
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y) & 0xFFFFFF; }
    HBITMAP Bitmap() const { return bitmap_; }

private:
    HBITMAP bitmap_;
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

class FormScrollBarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartSkinEngine([](const std::string&, TMsgDlgType) {});
        LoadInternalSkin(manager);
    }

    // A shown sizeable form whose client area is smaller than what it holds, in both directions
    // when overflow is set.
    TForm* MakeForm(bool overflow = true, bool autoScroll = true) {
        auto* form = new TForm(&app);
        form->SetBorderStyle(bsSizeable);
        form->SetBounds(120, 100, 320, 220);
        form->SetAutoScroll(autoScroll);
        auto* panel = new TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(overflow ? 420 : 10, overflow ? 330 : 10, 60, 40);
        form->Show();
        display.PumpMessages();
        return form;
    }
    TsSkinProvider* Skin(TForm* form) {
        auto* provider = new TsSkinProvider(form);
        display.PumpMessages();
        return provider;
    }
    static RECT WindowRectOf(HWND window) {
        RECT rect{};
        GetWindowRect(window, &rect);
        return rect;
    }
    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    static bool IsAdapted(TForm* form) { return GetAdapterOfWnd(form->Handle()) != nullptr; }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
};

// The adapter is there exactly while an AutoScroll form is skinned, and the bars' room is
// given back to the system without it.
TEST_F(FormScrollBarsTest, AdapterFollowsAutoScrollAndTheSkin) {
    struct Case {
        const char* Name;
        bool AutoScroll;
        bool Overflow;
        bool Adapted;
        bool BarsShown;
    } cases[] = {
        {"overflowing", true, true, true, true},
        {"everything visible", true, false, true, false},
        {"no AutoScroll", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeForm(c.Overflow, c.AutoScroll);
        TsSkinProvider* provider = Skin(form);
        ASSERT_EQ(provider->ScrollWnd() != nullptr, c.Adapted);
        EXPECT_EQ(IsAdapted(form), c.Adapted);
        if (c.Adapted) {
            EXPECT_EQ(provider->ScrollWnd()->VertBar().shown, c.BarsShown);
            EXPECT_EQ(provider->ScrollWnd()->HorzBar().shown, c.BarsShown);
            SIZE bars = provider->SkinnedScrollBarSize();
            EXPECT_EQ(bars.cx > 0 && bars.cy > 0, c.BarsShown);
        }

        manager.SetActive(false);
        display.PumpMessages();
        EXPECT_EQ(provider->ScrollWnd(), nullptr);
        EXPECT_FALSE(IsAdapted(form));
        EXPECT_EQ(provider->SkinnedScrollBarSize().cx, 0);

        manager.SetActive(true);
        display.PumpMessages();
        EXPECT_EQ(provider->ScrollWnd() != nullptr, c.Adapted);
        EXPECT_EQ(IsAdapted(form), c.Adapted);
        delete form;
    }
}

// What the screen shows over each bar is the skinned bar, after a frame repaint too; the frame
// strips are the frame image's; a point over a bar hits the bar and one beside it the frame.
TEST_F(FormScrollBarsTest, BarsArePaintedWhereTheyAreHit) {
    TForm* form = MakeForm();
    form->SetCaption("Scrolled");
    TsSkinProvider* provider = Skin(form);
    TacScrollWnd* adapter = provider->ScrollWnd();
    ASSERT_NE(adapter, nullptr);
    ASSERT_TRUE(adapter->VertBar().shown && adapter->HorzBar().shown);
    // A frame repaint alone (a title button going hot does this) must leave the bars standing.
    provider->RedrawFrameNow();
    display.PumpMessages();

    HWND window = form->Handle();
    RECT windowRect = WindowRectOf(window);
    POINT clientOrigin{0, 0};
    ClientToScreen(window, &clientOrigin);
    // The client offsets are where the client area lies in the frame image.
    EXPECT_EQ(provider->ClientOffsetX(), clientOrigin.x - windowRect.left);
    EXPECT_EQ(provider->ClientOffsetY(), clientOrigin.y - windowRect.top);

    FormBarsShot shot(window);
    SavePng(shot.Bitmap(), PicturePath("skinned_form_scroll_bars-headless.png"));
    for (int kind : {SB_VERT, SB_HORZ}) {
        SCOPED_TRACE(kind == SB_VERT ? "vertical" : "horizontal");
        RECT bar = kind == SB_VERT ? adapter->GetVertBarRect() : adapter->GetHorzBarRect();
        TBitmap painted(1, 1, pf32bit);
        ASSERT_TRUE(adapter->PaintBar(kind, painted));
        ASSERT_EQ(painted.Width(), bar.right - bar.left);
        ASSERT_EQ(painted.Height(), bar.bottom - bar.top);
        int mismatches = 0;
        for (int y = 0; y < painted.Height(); ++y)
            for (int x = 0; x < painted.Width(); ++x)
                if (shot.At(bar.left - windowRect.left + x, bar.top - windowRect.top + y) !=
                    FormBarsColorRef(PixelAt(painted, x, y)))
                    ++mismatches;
        EXPECT_EQ(mismatches, 0);

        POINT centre = Centre(bar);
        EXPECT_EQ(SendMessage(window, WM_NCHITTEST, 0, FormBarsPoint(centre)), kind == SB_VERT ? HTVSCROLL : HTHSCROLL);
        // Just outside the bar lies the sizing frame.
        POINT outside =
            kind == SB_VERT ? POINT{windowRect.right - 1, centre.y} : POINT{centre.x, windowRect.bottom - 1};
        EXPECT_EQ(SendMessage(window, WM_NCHITTEST, 0, FormBarsPoint(outside)), kind == SB_VERT ? HTRIGHT : HTBOTTOM);
    }

    // The square between the bars sizes the form.
    EXPECT_EQ(SendMessage(window, WM_NCHITTEST, 0, FormBarsPoint(Centre(adapter->GetCornerRect()))), HTBOTTOMRIGHT);

    // The frame's right and bottom strips are the frame image's.
    TBitmap& image = *provider->SkinData().CacheBitmap;
    ASSERT_EQ(image.Width(), windowRect.right - windowRect.left);
    RECT vertical = adapter->GetVertBarRect();
    int strip = windowRect.right - vertical.right;
    ASSERT_GT(strip, 0);
    int mismatches = 0;
    for (int y = vertical.top - windowRect.top; y < vertical.bottom - windowRect.top; ++y)
        for (int x = image.Width() - strip; x < image.Width(); ++x)
            if (shot.At(x, y) != FormBarsColorRef(PixelAt(image, x, y))) ++mismatches;
    EXPECT_EQ(mismatches, 0);

    // A click on the lower arrow scrolls the form down one step.
    int before = form->VertScrollBar().Position();
    POINT arrow{Centre(vertical).x, vertical.bottom - 3};
    display.AdvanceTime(1000);
    display.MoveMouse(arrow.x, arrow.y);
    display.PumpMessages();
    display.MouseDown();
    display.PumpMessages();
    display.MouseUp();
    display.PumpMessages();
    EXPECT_GT(form->VertScrollBar().Position(), before);
    delete form;
}

// A child placed beyond the client area later brings the skinned bars, and the frame makes
// room for them.
TEST_F(FormScrollBarsTest, ChildBeyondTheClientAreaBringsTheBars) {
    TForm* form = MakeForm(false);
    TsSkinProvider* provider = Skin(form);
    TacScrollWnd* adapter = provider->ScrollWnd();
    ASSERT_NE(adapter, nullptr);
    ASSERT_FALSE(adapter->VertBar().shown);
    int offsetBefore = provider->ClientOffsetX();

    auto* far = new TPanel(form);
    far->SetParent(form);
    far->SetBounds(20, 400, 60, 40);
    display.PumpMessages();
    EXPECT_EQ(provider->ScrollWnd(), adapter);
    EXPECT_TRUE(adapter->VertBar().shown);
    EXPECT_FALSE(adapter->HorzBar().shown);
    EXPECT_GT(provider->SkinnedScrollBarSize().cx, 0);
    EXPECT_EQ(provider->ClientOffsetX(), offsetBefore);
    RECT bar = adapter->GetVertBarRect();
    EXPECT_EQ(SendMessage(form->Handle(), WM_NCHITTEST, 0, FormBarsPoint(Centre(bar))), HTVSCROLL);
    TBitmap painted(1, 1, pf32bit);
    ASSERT_TRUE(adapter->PaintBar(SB_VERT, painted));
    FormBarsShot shot(form->Handle());
    RECT windowRect = WindowRectOf(form->Handle());
    POINT middle{painted.Width() / 2, painted.Height() / 2};
    EXPECT_EQ(shot.At(bar.left - windowRect.left + middle.x, bar.top - windowRect.top + middle.y),
              FormBarsColorRef(PixelAt(painted, middle.x, middle.y)));
    delete form;
}

// Provider, scroll adapter and a foreign member leave in every order, the form going first in
// some: nothing that left is called again (ASan sees a call into freed memory), the foreign
// member keeps working while it stays, and the form ends up with the system's bars.
TEST_F(FormScrollBarsTest, ProviderScrollAdapterAndForeignMemberLeaveInAnyOrder) {
    enum Step { kProvider, kScrollAdapter, kForeign, kForm };
    const std::vector<std::vector<Step>> orders = {
        {kProvider, kScrollAdapter, kForeign},
        {kProvider, kForeign, kScrollAdapter},
        {kScrollAdapter, kProvider, kForeign},
        {kScrollAdapter, kForeign, kProvider},
        {kForeign, kProvider, kScrollAdapter},
        {kForeign, kScrollAdapter, kProvider},
        {kForm},
        {kScrollAdapter, kForm},
        {kForeign, kForm},
    };
    for (size_t i = 0; i < orders.size(); ++i) {
        SCOPED_TRACE(i);
        TForm* form = MakeForm();
        TsSkinProvider* provider = Skin(form);
        ASSERT_NE(provider->ScrollWnd(), nullptr);
        int foreignCalls = 0;
        auto foreign = form->WindowProcChain().Join([&](TMessage& message, const TWndMethod& inherited) {
            ++foreignCalls;
            inherited(message);
        });
        bool foreignJoined = true;
        bool formGone = false;
        auto stir = [&] {
            HWND window = form->Handle();
            RECT bar = WindowRectOf(window);
            SendMessage(window, WM_NCHITTEST, 0, FormBarsPoint(POINT{bar.right - 12, bar.bottom - 30}));
            SetWindowPos(window, nullptr, 0, 0, 330, 230, SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
            SendMessage(window, WM_NCPAINT, 1, 0);
            SendMessage(window, WM_VSCROLL, SB_LINEDOWN, 0);
            display.PumpMessages();
        };
        for (Step step : orders[i]) {
            switch (step) {
                case kProvider:
                    delete provider;
                    provider = nullptr;
                    break;
                case kScrollAdapter:
                    // The skin goes for this form alone: its scroll adapter is freed.
                    if (provider) {
                        SendMessage(form->Handle(), SkinCommandMessage, static_cast<WPARAM>(scSkinRemoved) << 16,
                                    reinterpret_cast<LPARAM>(&manager));
                        EXPECT_EQ(provider->ScrollWnd(), nullptr);
                    }
                    break;
                case kForeign:
                    foreign.Leave();
                    foreignJoined = false;
                    break;
                case kForm:
                    delete form;
                    formGone = true;
                    break;
            }
            if (formGone) break;
            EXPECT_EQ(GetAdapterOfWnd(form->Handle()) != nullptr, provider && provider->ScrollWnd());
            int callsBefore = foreignCalls;
            stir();
            EXPECT_EQ(foreignCalls > callsBefore, foreignJoined);
        }
        foreign.Leave();
        if (formGone) continue;
        EXPECT_FALSE(IsAdapted(form));
        EXPECT_EQ(form->Perform(SkinCommandMessage, static_cast<WPARAM>(scGetProvider) << 16, 0), 0);
        delete form;
    }
}

// With extended borders the form paints its bars itself: the border window's hole holds the
// client area and both bars, and only them.
TEST_F(FormScrollBarsTest, BorderWindowHoleHoldsTheBars) {
    manager.SetExtendedBorders(true);
    TForm* form = MakeForm();
    TsSkinProvider* provider = Skin(form);
    TacBorderForm* border = provider->BorderForm();
    ASSERT_NE(border, nullptr);
    TacScrollWnd* adapter = provider->ScrollWnd();
    ASSERT_NE(adapter, nullptr);
    ASSERT_TRUE(adapter->VertBar().shown && adapter->HorzBar().shown);
    HWND layer = border->LayerHandle();
    RECT layerRect = WindowRectOf(layer);
    RECT formRect = WindowRectOf(form->Handle());
    RECT vertical = adapter->GetVertBarRect();
    RECT horizontal = adapter->GetHorzBarRect();
    RECT corner = adapter->GetCornerRect();
    auto layerHolds = [&](POINT screen) {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        bool holds = GetWindowRgn(layer, region) == ERROR ||
                     PtInRegion(region, screen.x - layerRect.left, screen.y - layerRect.top);
        DeleteObject(region);
        return holds;
    };
    struct Case {
        const char* Name;
        POINT Screen;
        bool InLayer;
    } cases[] = {
        {"vertical bar", Centre(vertical), false},
        {"vertical bar's outer edge", POINT{vertical.right - 1, Centre(vertical).y}, false},
        {"horizontal bar", Centre(horizontal), false},
        {"horizontal bar's lower edge", POINT{Centre(horizontal).x, horizontal.bottom - 1}, false},
        {"corner between the bars", Centre(corner), false},
        {"frame right of the vertical bar", POINT{vertical.right, Centre(vertical).y}, true},
        {"frame below the horizontal bar", POINT{Centre(horizontal).x, horizontal.bottom}, true},
        {"title", POINT{formRect.left + 40, formRect.top + 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(layerHolds(c.Screen), c.InLayer);
    }
    // The screen shows the form's bars there, and a click on one reaches the form.
    EXPECT_EQ(WindowFromPoint(Centre(vertical)), form->Handle());
    EXPECT_EQ(WindowFromPoint(Centre(horizontal)), form->Handle());
    delete form;
}

}  // namespace
}  // namespace parch::test
