// A skinned dialog with the skin manager's extended borders: its frame and the skin's shadow are
// shown by a border window right behind it, which follows it and goes with it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObject.h"
#include "platform/win/Compositor.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sBorderForm.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/frames/DialogFrameFixtures.h"

namespace parch::test {
namespace {

constexpr COLORREF kDesktopGrey = RGB(128, 128, 128);

COLORREF DialogBorderScreenPixel(POINT at) {
    HBITMAP screen = CaptureScreen();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, screen);
    const COLORREF pixel = GetPixel(dc, at.x, at.y);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(screen);
    return pixel;
}

int Brightness(COLORREF c) {
    return GetRValue(c) + GetGValue(c) + GetBValue(c);
}

class DialogBorderWindowTest : public DialogFrameTest {
protected:
    void SetUp() override {
        DialogFrameTest::SetUp();
        // A grey desktop under the dialog, left alone by the skin.
        backdrop = std::make_unique<TForm>(nullptr);
        backdrop->Tag = kHelperFormTag;
        backdrop->SetBorderStyle(bsNone);
        backdrop->SetColor(static_cast<TColor>(kDesktopGrey));
        backdrop->SetBounds(0, 0, 800, 600);
        backdrop->Show();
        display.PumpMessages();
    }
    void TearDown() override {
        backdrop.reset();
        DialogFrameTest::TearDown();
    }
    // The dialog and its border window, with extended borders asked for or not.
    HWND MakeShadowedDialog(bool extended, DWORD style = kMessageBoxStyle) {
        manager.SetExtendedBorders(extended);
        HWND dialog = MakeDialog(style);
        display.PumpMessages();
        return dialog;
    }
    static TacBorderForm* BorderOf(HWND dialog) {
        TacDialogWnd* adapter = DialogAdapterOf(dialog);
        return adapter ? adapter->BorderWindow() : nullptr;
    }
    std::unique_ptr<TForm> backdrop;
};

TEST_F(DialogBorderWindowTest, ExtendedBordersShowTheShadowBesideTheDialog) {
    HWND dialog = MakeShadowedDialog(true);
    ASSERT_NE(DialogAdapterOf(dialog), nullptr);
    TacBorderForm* border = BorderOf(dialog);
    ASSERT_NE(border, nullptr);
    HWND layer = border->LayerHandle();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(IsWindowVisible(layer));
    EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), layer);

    const RECT shadow = border->GetShadowSize();
    ASSERT_GT(shadow.right, 0);
    ASSERT_GT(shadow.bottom, 0);
    const RECT d = WindowRect(dialog);
    const RECT l = WindowRect(layer);
    EXPECT_LT(l.left, d.left);
    EXPECT_LT(l.top, d.top);
    EXPECT_GT(l.right, d.right);
    EXPECT_GT(l.bottom, d.bottom);

    HBITMAP screen = CaptureScreen();
    EXPECT_TRUE(SavePng(screen, PicturePath("dialog_border_window.png")));
    DeleteObject(screen);
    // Beside the face, inside the shadow margin, the grey is darkened (the internal skin's
    // shadow is faint); far away it is not.
    const POINT besideRight{l.right - shadow.right, (d.top + d.bottom) / 2};
    const POINT belowBottom{(d.left + d.right) / 2, l.bottom - shadow.bottom};
    const POINT farAway{l.right + 40, (d.top + d.bottom) / 2};
    EXPECT_EQ(DialogBorderScreenPixel(farAway), kDesktopGrey);
    EXPECT_LT(Brightness(DialogBorderScreenPixel(besideRight)), Brightness(kDesktopGrey));
    EXPECT_LT(Brightness(DialogBorderScreenPixel(belowBottom)), Brightness(kDesktopGrey));
}

TEST_F(DialogBorderWindowTest, BorderWindowFollowsMoveAndResizeAndGoesWithTheDialog) {
    HWND dialog = MakeShadowedDialog(true, kSizeableDialogStyle);
    TacBorderForm* border = BorderOf(dialog);
    ASSERT_NE(border, nullptr);
    HWND layer = border->LayerHandle();
    const RECT before = WindowRect(layer);
    const RECT dialogBefore = WindowRect(dialog);

    SetWindowPos(dialog, nullptr, dialogBefore.left + 37, dialogBefore.top + 21, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    display.PumpMessages();
    RECT moved = WindowRect(border->LayerHandle());
    EXPECT_EQ(moved.left - before.left, 37);
    EXPECT_EQ(moved.top - before.top, 21);
    EXPECT_EQ(moved.right - moved.left, before.right - before.left);

    SetWindowPos(dialog, nullptr, 0, 0, dialogBefore.right - dialogBefore.left + 50,
                 dialogBefore.bottom - dialogBefore.top + 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    display.PumpMessages();
    const RECT resized = WindowRect(border->LayerHandle());
    EXPECT_EQ(resized.right - resized.left, before.right - before.left + 50);
    EXPECT_EQ(resized.bottom - resized.top, before.bottom - before.top + 30);
    EXPECT_EQ(resized.left, moved.left);

    // Hidden, the dialog shows no frame; shown again, it does.
    ShowWindow(dialog, SW_HIDE);
    display.PumpMessages();
    EXPECT_TRUE(border->LayerHandle() == nullptr || !IsWindowVisible(border->LayerHandle()));
    ShowWindow(dialog, SW_SHOWNOACTIVATE);
    display.PumpMessages();
    ASSERT_NE(border->LayerHandle(), nullptr);
    EXPECT_TRUE(IsWindowVisible(border->LayerHandle()));

    layer = border->LayerHandle();
    DestroyWindow(dialog);
    display.PumpMessages();
    EXPECT_FALSE(IsWindow(layer));
}

TEST_F(DialogBorderWindowTest, WithoutExtendedBordersThereIsNoBorderWindow) {
    HWND dialog = MakeShadowedDialog(false);
    ASSERT_NE(DialogAdapterOf(dialog), nullptr);
    EXPECT_EQ(BorderOf(dialog), nullptr);
    const RECT d = WindowRect(dialog);
    EXPECT_EQ(DialogBorderScreenPixel(POINT{d.right + 3, (d.top + d.bottom) / 2}), kDesktopGrey);
}

// The title lies on the border window: a click on its close button closes the dialog.
TEST_F(DialogBorderWindowTest, CloseButtonOnTheBorderWindowClosesTheDialog) {
    HWND dialog = MakeShadowedDialog(true);
    TacDialogWnd* adapter = DialogAdapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    TacBorderForm* border = BorderOf(dialog);
    ASSERT_NE(border, nullptr);
    const RECT layer = WindowRect(border->LayerHandle());
    const RECT shadow = border->GetShadowSize();
    const RECT close = adapter->Button(HTCLOSE)->Rect;
    ASSERT_GT(close.right, close.left);
    const POINT centre{layer.left + shadow.left + (close.left + close.right) / 2,
                       layer.top + shadow.top + (close.top + close.bottom) / 2};
    // The button's centre lies on the title, outside the dialog's own region.
    EXPECT_LT(centre.y, WindowRect(dialog).top + GetSystemMetrics(SM_CYCAPTION));
    display.Click(centre.x, centre.y);
    display.PumpMessages();
    const std::vector<WPARAM>& commands = DialogLogs()[dialog].sysCommands;
    EXPECT_NE(std::find(commands.begin(), commands.end(), static_cast<WPARAM>(SC_CLOSE)), commands.end());
}

// The hide fades the dialog's own rectangle where the dialog was: neither shifted by the shadow
// nor with the shadow's margin drawn opaque around it.
TEST_F(DialogBorderWindowTest, HideAnimationShowsTheDialogWhereItWas) {
    manager.AnimEffects.DialogHide = TacFormAnimation{true, 60, atFading};
    HWND dialog = MakeShadowedDialog(true);
    ASSERT_NE(BorderOf(dialog), nullptr);
    display.Clock().SetAutoAdvance(false);
    const RECT d = WindowRect(dialog);
    // Corner pixels just inside the dialog, and the title's middle.
    const std::vector<POINT> points{{d.left + 1, d.top + 8}, {d.right - 2, d.bottom - 2}, {(d.left + d.right) / 2, d.top + 8}};
    std::vector<COLORREF> shown;
    for (POINT p : points) shown.push_back(DialogBorderScreenPixel(p));
    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    ShowWindow(dialog, SW_HIDE);
    // The first frame is most of the dialog over the grey.
    for (size_t i = 0; i < points.size(); ++i) {
        const COLORREF now = DialogBorderScreenPixel(points[i]);
        for (int channel = 0; channel < 3; ++channel) {
            const int was = static_cast<int>((shown[i] >> (8 * channel)) & 0xFF);
            const int grey = 128;
            const int seen = static_cast<int>((now >> (8 * channel)) & 0xFF);
            EXPECT_LE(seen, std::max(was, grey) + 2) << "point " << i;
            EXPECT_GE(seen, std::min(was, grey) - 2) << "point " << i;
            EXPECT_LE(std::abs(seen - was), std::abs(grey - was) / 2 + 2) << "point " << i;
        }
    }
    display.AdvanceTime(200);
    display.PumpMessages();
}

// The mouse over the close button on the border window lights it there.
TEST_F(DialogBorderWindowTest, CloseButtonOnTheBorderWindowLightsUnderTheMouse) {
    HWND dialog = MakeShadowedDialog(true);
    TacDialogWnd* adapter = DialogAdapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    TacBorderForm* border = BorderOf(dialog);
    ASSERT_NE(border, nullptr);
    const RECT layer = WindowRect(border->LayerHandle());
    const RECT shadow = border->GetShadowSize();
    const RECT close = adapter->Button(HTCLOSE)->Rect;
    const POINT origin{layer.left + shadow.left, layer.top + shadow.top};
    auto buttonPixels = [&] {
        std::vector<COLORREF> pixels;
        HBITMAP screen = CaptureScreen();
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, screen);
        for (int y = close.top; y < close.bottom; ++y)
            for (int x = close.left; x < close.right; ++x) pixels.push_back(GetPixel(dc, origin.x + x, origin.y + y));
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(screen);
        return pixels;
    };
    const std::vector<COLORREF> normal = buttonPixels();
    display.MoveMouse(origin.x + (close.left + close.right) / 2, origin.y + (close.top + close.bottom) / 2);
    display.PumpMessages();
    display.AdvanceTime(500);
    display.PumpMessages();
    EXPECT_EQ(adapter->HotCode(), HTCLOSE);
    EXPECT_NE(buttonPixels(), normal);
}

}  // namespace
}  // namespace parch::test
