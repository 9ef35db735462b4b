// A skinned dialog with the skin manager's extended borders: its frame and the skin's shadow are
// shown by a border window right behind it, which follows it and goes with it. Dragged by its
// caption, a dialog fades to the skin manager's blend value, with or without a border window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/win/Layered.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObject.h"
#include "platform/win/Compositor.h"
#include "platform/win/DefWindowProc.h"
#include "platform/win/Focus.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sBorderForm.h"
#include "skin/frames/sSkinProvider.h"
#include "skin/frames/sWindowAnimTimers.h"
#include "skin/frames/sTitleButtonAnim.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/frames/DialogFrameFixtures.h"
#include "tests/skin/frames/ModeOneSkin.h"
#include "tests/skin/frames/MouseDragFixture.h"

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

// Background changes a child of a dialog heard of (skin command 20).
std::vector<WPARAM>& ParentChangeNotices() {
    static std::vector<WPARAM> notices;
    return notices;
}

LRESULT ParentChangeListenerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == SkinCommandMessage && (wParam >> 16) == scParentBackgroundChanged)
        ParentChangeNotices().push_back(wParam);
    return DefWindowProc(hwnd, message, wParam, lParam);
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
    // Presses on the title at `from`; inside the move the mouse goes to `to` after 24 ms,
    // during() runs every 12 ms and the button is let go after `hold` ms.
    void DragTitle(POINT from, POINT to, unsigned hold, const std::function<void()>& during) {
        DragMouse(display, from, to, hold, [&](unsigned) { during(); });
    }
    // A point on the title bar, left of the buttons, and the face's middle, on the screen.
    static POINT TitlePoint(HWND dialog) {
        const RECT d = WindowRect(dialog);
        return POINT{d.left + 60, d.top + 10};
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

// A dialog with a border window and a scroll bar that grows shows its face over the whole new
// client, the part it gained included.
TEST_F(DialogBorderWindowTest, GrownDialogWithAScrollBarPaintsItsWholeClient) {
    HWND dialog = MakeShadowedDialog(true, kSizeableDialogStyle | WS_VSCROLL);
    ASSERT_NE(BorderOf(dialog), nullptr);
    const RECT d = WindowRect(dialog);
    SetWindowPos(dialog, nullptr, 0, 0, d.right - d.left + 60, d.bottom - d.top + 40,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    display.PumpMessages();
    RECT client{};
    GetClientRect(dialog, &client);
    HBITMAP screen = CaptureScreen();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, screen);
    int unpainted = 0;
    for (int y = 0; y < client.bottom; y += 2)
        for (int x = 0; x < client.right; x += 2) {
            POINT p{x, y};
            ClientToScreen(dialog, &p);
            unpainted += GetPixel(dc, p.x, p.y) == RGB(0, 0, 0);
        }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(screen);
    EXPECT_EQ(unpainted, 0);
    DestroyWindow(dialog);
}

// A dialog with a border window that takes a new size tells its children that what lies behind
// them changed when its face depends on the dimension that changed, and leaves its client to
// be painted once more after the border window is placed.
TEST_F(DialogBorderWindowTest, ResizedDialogTellsChildrenWhenItsFaceDependsOnTheSize) {
    WNDCLASSEX wc;
    wc.lpfnWndProc = &ParentChangeListenerProc;
    wc.lpszClassName = "ParentChangeListener";
    RegisterClassEx(&wc);
    struct Case {
        const char* name;
        std::uint16_t kind;
        int dw, dh;
        bool told;
    } cases[] = {{"wider, face follows the width", bkChangesWithWidth, 40, 0, true},
                 {"higher, face follows the width", bkChangesWithWidth, 0, 30, false},
                 {"higher, face follows the height", bkChangesWithHeight, 0, 30, true},
                 {"wider, plain face", 0, 40, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND dialog = MakeShadowedDialog(true, kSizeableDialogStyle);
        TacDialogWnd* adapter = DialogAdapterOf(dialog);
        ASSERT_NE(adapter, nullptr);
        ASSERT_NE(BorderOf(dialog), nullptr);
        HWND child = CreateWindowEx(0, "ParentChangeListener", "", WS_CHILD | WS_VISIBLE, 10, 10, 40, 20, dialog,
                                    nullptr, nullptr, nullptr);
        ASSERT_NE(child, nullptr);
        adapter->SkinData().BackgroundKind = c.kind;
        // A first change of size leaves the dialog knowing the client's size before the next.
        RECT d = WindowRect(dialog);
        SetWindowPos(dialog, nullptr, 0, 0, d.right - d.left + 2, d.bottom - d.top + 2,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        display.PumpMessages();
        ParentChangeNotices().clear();
        d = WindowRect(dialog);
        SetWindowPos(dialog, nullptr, 0, 0, d.right - d.left + c.dw, d.bottom - d.top + c.dh,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(ParentChangeNotices(), c.told ? std::vector<WPARAM>{SkinCommandWParam(scParentBackgroundChanged, 1)}
                                                : std::vector<WPARAM>{});
        // The frame image is larger than the dialog (it holds the shadow): the client waits for
        // one more paint.
        RECT pending{};
        EXPECT_TRUE(GetUpdateRect(dialog, &pending, 0));
        display.PumpMessages();
        EXPECT_FALSE(GetUpdateRect(dialog, &pending, 0));
        DestroyWindow(dialog);
        display.PumpMessages();
    }
}

// Where a dialog's border window stands: right behind the dialog; raised into the topmost band with
// a topmost dialog while it is active; a minimized dialog has it placed after the window in front
// of the dialog.
TEST_F(DialogBorderWindowTest, BorderWindowTakesItsPlaceInTheZOrderByTheDialogsState) {
    HWND dialog = MakeShadowedDialog(true, kSizeableDialogStyle | WS_MINIMIZEBOX);
    TacBorderForm* border = BorderOf(dialog);
    ASSERT_NE(border, nullptr);
    HWND layer = border->LayerHandle();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), layer) << "normal";
    EXPECT_FALSE(GetWindowLongPtr(layer, GWL_EXSTYLE) & WS_EX_TOPMOST);

    ShowWindow(dialog, SW_MINIMIZE);
    display.PumpMessages();
    ASSERT_TRUE(IsIconic(dialog));
    border->UpdateBorderWindow(false, 255);
    EXPECT_EQ(GetWindow(dialog, GW_HWNDPREV), border->LayerHandle()) << "minimized";

    ShowWindow(dialog, SW_RESTORE);
    display.PumpMessages();
    SetActiveWindow(dialog);
    SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    display.PumpMessages();
    border->UpdateBorderWindow(false, 255);
    EXPECT_TRUE(GetWindowLongPtr(border->LayerHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST) << "topmost and active";
}

// A maximized dialog's top frame lies off the screen: with a border window its title buttons come
// down by half the frame, into what shows of the title.
TEST_F(DialogBorderWindowTest, MaximizedDialogsButtonsComeDownIntoItsTitle) {
    HWND dialog = MakeShadowedDialog(true, kSizeableDialogStyle);
    TacDialogWnd* adapter = DialogAdapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    ASSERT_NE(BorderOf(dialog), nullptr);
    ASSERT_NE(manager.SkinData().BIVerticalAlign, 1) << "the internal skin's buttons follow the title's centre";
    const RECT normal = adapter->Button(HTCLOSE)->Rect;
    ASSERT_GT(normal.bottom, normal.top);
    ShowWindow(dialog, SW_MAXIMIZE);
    display.PumpMessages();
    ASSERT_TRUE(IsZoomed(dialog));
    const RECT maximized = adapter->Button(HTCLOSE)->Rect;
    EXPECT_EQ(maximized.top - normal.top, GetFrameWidth(dialog) / 2);
    ShowWindow(dialog, SW_RESTORE);
    display.PumpMessages();
    EXPECT_EQ(adapter->Button(HTCLOSE)->Rect.top, normal.top);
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
// A skin in extended draw mode 1 gives the dialog its whole title from the extended border
// picture; the title's icon, caption and buttons sit lower by the skin's centre offset there.
TEST_F(DialogBorderWindowTest, ModeOneSkinGivesTheDialogItsTitleFromTheExtendedBorderPicture) {
    constexpr int kCentreOffset = 4;
    struct Seen {
        RECT Icon, Close;
        std::uint32_t TitleMiddle;
        bool Active;
    };
    Seen seen[2] = {};
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        LoadModeOneSkin(manager, mode);
        ASSERT_EQ(manager.SkinData().BorderMode, mode);
        manager.SkinData().CenterOffset = kCentreOffset;
        HWND dialog = MakeShadowedDialog(true);
        TacDialogWnd* adapter = DialogAdapterOf(dialog);
        ASSERT_NE(adapter, nullptr);
        TacBorderForm* border = BorderOf(dialog);
        ASSERT_NE(border, nullptr);
        adapter->SkinData().BackgroundDirty = true;
        adapter->PaintAll();
        TBitmap& cache = *adapter->SkinData().CacheBitmap;
        const RECT shadow = border->GetShadowSize();
        seen[mode] = Seen{adapter->IconRect(), adapter->Button(HTCLOSE)->Rect,
                          PixelAt(cache, cache.Width() / 2, shadow.top + 5), adapter->FrameActive()};
        if (mode == 1) {
            EXPECT_EQ(shadow.top, kModeOneOffset);
            EXPECT_EQ(PixelAt(cache, kModeOneSide - 1, kModeOneOffset + 3), kModeOneCornerMark);
            HBITMAP screen = CaptureScreen();
            EXPECT_TRUE(SavePng(screen, PicturePath("dialog_extended_mode_one.png")));
            DeleteObject(screen);
        }
        DestroyWindow(dialog);
        display.PumpMessages();
    }
    const std::uint32_t title = seen[1].Active ? kModeOneActiveTitle : kModeOneInactiveTitle;
    EXPECT_EQ(seen[1].TitleMiddle, title);
    EXPECT_NE(seen[0].TitleMiddle & 0xFFFFFFu, title & 0xFFFFFFu) << "mode 0 paints the title section";
    EXPECT_EQ(seen[1].Icon.top - seen[0].Icon.top, kCentreOffset);
    EXPECT_EQ(seen[1].Close.top - seen[0].Close.top, kCentreOffset);
    EXPECT_EQ(seen[1].Close.right, seen[0].Close.right);
}

// In extended draw mode 1 the dialog's face is its section's background wherever no extended
// border picture lies over it: a skin without the picture shows the same face and title as in
// mode 0, with or without a shadow around (the shadow stretched over all of it, or nothing
// there, left a black dialog with its title floating on it).
TEST_F(DialogBorderWindowTest, ModeOneWithoutAPictureShowsTheSectionsBackground) {
    struct Seen {
        COLORREF Face;
        COLORREF Caption;
    };
    // The dialog's client middle and the first dark pixel of its caption text, on the screen.
    auto look = [&](const char* picture) {
        HWND dialog = MakeShadowedDialog(true);
        EXPECT_NE(BorderOf(dialog), nullptr);
        const RECT d = WindowRect(dialog);
        const int titleMiddle = d.top + GetSystemMetrics(SM_CYCAPTION) / 2 + 2;
        Seen seen{DialogBorderScreenPixel(POINT{(d.left + d.right) / 2, (d.top + d.bottom) / 2}), CLR_INVALID};
        for (int x = d.left + 4; x < d.left + 80 && seen.Caption == CLR_INVALID; ++x)
            for (int y = titleMiddle - 4; y <= titleMiddle + 4; ++y)
                if (Brightness(DialogBorderScreenPixel(POINT{x, y})) < 400) seen.Caption = RGB(1, 1, 1);
        HBITMAP screen = CaptureScreen();
        EXPECT_TRUE(SavePng(screen, PicturePath(picture)));
        DeleteObject(screen);
        DestroyWindow(dialog);
        display.PumpMessages();
        return seen;
    };
    const Seen modeZero = look("dialog_mode_zero.png");
    ASSERT_NE(modeZero.Caption, CLR_INVALID) << "the caption's text is found on the title";
    struct Case {
        const char* name;
        bool shadow;
        const char* picture;
    } cases[] = {{"nothing around", false, "dialog_mode_one_without_picture.png"},
                 {"a shadow around", true, "dialog_mode_one_without_picture_shadowed.png"}};
    // The default shadows belong to the process: a case run before in it may have started the
    // engine, so "nothing around" clears them for its turn and gives them back.
    TBitmap active, inactive;
    active.Assign(&ActiveShadowPicture());
    inactive.Assign(&InactiveShadowPicture());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.shadow) {
            StartSkinEngine([](const std::string&, TMsgDlgType) {});
        } else {
            ActiveShadowPicture().SetSize(0, 0);
            InactiveShadowPicture().SetSize(0, 0);
        }
        TsStoredSkin& stored = manager.InternalSkins().Add();
        stored.Name = std::string("ModeOneBare ") + c.name;
        stored.Data = ModeOneSkinWithoutPicture();
        manager.SetSkinName(stored.Name);
        ASSERT_EQ(manager.SkinData().BorderMode, 1);
        ASSERT_EQ(manager.ActiveShadowTemplate() != nullptr && !manager.ActiveShadowTemplate()->Empty(), c.shadow);
        const Seen modeOne = look(c.picture);
        EXPECT_EQ(modeOne.Face, modeZero.Face);
        EXPECT_EQ(modeOne.Caption, modeZero.Caption);
    }
    if (!active.Empty()) {
        ActiveShadowPicture().Assign(&active);
        InactiveShadowPicture().Assign(&inactive);
    }
}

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

// The hide fades the whole picture of the border window: the shadow beside the dialog goes with
// the dialog, not before it.
TEST_F(DialogBorderWindowTest, HideAnimationFadesTheShadowWithTheDialog) {
    manager.AnimEffects.DialogHide = TacFormAnimation{true, 60, atFading};
    HWND dialog = MakeShadowedDialog(true);
    TacBorderForm* border = BorderOf(dialog);
    ASSERT_NE(border, nullptr);
    display.Clock().SetAutoAdvance(false);
    const RECT shadow = border->GetShadowSize();
    const RECT d = WindowRect(dialog);
    const RECT l = WindowRect(border->LayerHandle());
    const POINT besideRight{l.right - shadow.right, (d.top + d.bottom) / 2};
    const int shown = Brightness(DialogBorderScreenPixel(besideRight));
    ASSERT_LT(shown, Brightness(kDesktopGrey));
    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    ShowWindow(dialog, SW_HIDE);
    // The first frame: the shadow still darkens the grey, most of the way it did.
    const int first = Brightness(DialogBorderScreenPixel(besideRight));
    EXPECT_LT(first, Brightness(kDesktopGrey));
    EXPECT_LE(first - shown, (Brightness(kDesktopGrey) - shown) / 2 + 3);
    int last = first;
    for (int i = 0; i < 12; ++i) {
        display.AdvanceTime(12);
        display.PumpMessages();
        // Lighter with every frame, never darker.
        const int now = Brightness(DialogBorderScreenPixel(besideRight));
        EXPECT_GE(now, last);
        last = now;
    }
    EXPECT_EQ(DialogBorderScreenPixel(besideRight), kDesktopGrey) << "gone with the fade";
}

// With glowing allowed the close button's hot look fades in over the button where the border
// window shows it.
TEST_F(DialogBorderWindowTest, TitleButtonFadesInOverTheBorderWindowsTitle) {
    manager.Effects.AllowGlowing = true;
    HWND dialog = MakeShadowedDialog(true);
    TacDialogWnd* adapter = DialogAdapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    TacBorderForm* border = BorderOf(dialog);
    ASSERT_NE(border, nullptr);
    const RECT layer = WindowRect(border->LayerHandle());
    const RECT shadow = border->GetShadowSize();
    const TacTitleButton& close = *adapter->Button(HTCLOSE);
    const POINT centre{layer.left + shadow.left + (close.Rect.left + close.Rect.right) / 2,
                       layer.top + shadow.top + (close.Rect.top + close.Rect.bottom) / 2};
    display.MoveMouse(centre.x, centre.y);
    display.PumpMessages();
    for (int i = 0; i < TacSBAnimation::kHoverSteps + 2; ++i) {
        display.AdvanceTime(TacSBAnimation::kInterval);
        display.PumpMessages();
    }
    EXPECT_EQ(adapter->HotCode(), HTCLOSE);
    ASSERT_NE(close.Animation, nullptr);
    EXPECT_EQ(close.Animation->FadeSteps, -1) << "the fade-in completed";
    ASSERT_NE(close.Animation->GlowForm(), nullptr);
    const RECT fade = WindowRect(close.Animation->GlowForm()->Handle());
    EXPECT_TRUE(IsWindowVisible(close.Animation->GlowForm()->Handle()));
    EXPECT_NEAR((fade.left + fade.right) / 2, centre.x, 1);
    EXPECT_NEAR((fade.top + fade.bottom) / 2, centre.y, 1);
    HBITMAP screen = CaptureScreen();
    EXPECT_TRUE(SavePng(screen, PicturePath("dialog_border_button_fade.png")));
    DeleteObject(screen);
    // The mouse gone, the button fades out again.
    display.MoveMouse(centre.x, centre.y + 200);
    for (int i = 0; i < TacSBAnimation::kHoverSteps + 4; ++i) {
        display.AdvanceTime(TacSBAnimation::kInterval);
        display.PumpMessages();
    }
    EXPECT_EQ(close.State, 0);
    ASSERT_NE(close.Animation, nullptr);
    EXPECT_EQ(close.Animation->GlowForm(), nullptr);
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

// ---- Translucent move

bool DialogIsLayered(HWND window) {
    return (GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

// Without a border window the dialog itself fades, a thirtieth of the way per tick, and is
// opaque again where it was let go.
TEST_F(DialogBorderWindowTest, DraggedDialogFadesToTheBlendValueAndComesBackOpaque) {
    manager.AnimEffects.BlendOnMoving = TacBlendOnMoving{true, 0, 165};
    HWND dialog = MakeShadowedDialog(false);
    TacDialogWnd* adapter = DialogAdapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    const RECT before = WindowRect(dialog);
    const POINT from = TitlePoint(dialog);
    std::vector<int> alphas;
    DragTitle(from, POINT{from.x + 70, from.y + 40}, 480, [&] {
        BYTE alpha = 0;
        if (adapter->BlendingWhileMoving() && GetLayeredWindowAttributes(dialog, nullptr, &alpha, nullptr))
            alphas.push_back(alpha);
    });
    ASSERT_GE(alphas.size(), 30u);
    EXPECT_EQ(alphas.back(), 165);
    for (size_t i = 1; i < alphas.size(); ++i) EXPECT_LE(alphas[i], alphas[i - 1]);
    // Steps of 3 over some 30 ticks, not the whole way at once.
    for (int alpha : alphas) EXPECT_EQ((255 - alpha) % 3, 0) << alpha;
    EXPECT_GE(std::count_if(alphas.begin(), alphas.end(), [](int alpha) { return alpha > 165 && alpha < 250; }), 20);
    EXPECT_FALSE(adapter->BlendingWhileMoving());
    EXPECT_EQ(adapter->MoveTimer(), nullptr);
    EXPECT_FALSE(DialogIsLayered(dialog));
    const RECT after = WindowRect(dialog);
    EXPECT_EQ(after.left - before.left, 70);
    EXPECT_EQ(after.top - before.top, 40);
}

// With a border window the border window is dragged, showing the whole dialog, and fades; the
// dialog waits unseen and takes the place where the picture was let go.
TEST_F(DialogBorderWindowTest, WithABorderWindowThePictureIsDraggedAndTheDialogFollows) {
    manager.AnimEffects.BlendOnMoving = TacBlendOnMoving{true, 0, 150};
    HWND dialog = MakeShadowedDialog(true);
    TacDialogWnd* adapter = DialogAdapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    TacBorderForm* border = BorderOf(dialog);
    ASSERT_NE(border, nullptr);
    const RECT before = WindowRect(dialog);
    RECT client{};
    GetClientRect(dialog, &client);
    POINT faceMiddle{client.right / 2, client.bottom / 2};
    ClientToScreen(dialog, &faceMiddle);
    const COLORREF face = DialogBorderScreenPixel(faceMiddle);
    ASSERT_NE(face, kDesktopGrey);
    const POINT from = TitlePoint(dialog);
    const POINT movedFace{faceMiddle.x + 330, faceMiddle.y + 220};
    std::vector<int> alphas;
    COLORREF faceWhileDragged = 0;
    COLORREF oldPlaceWhileDragged = 0;
    DragTitle(from, POINT{from.x + 330, from.y + 220}, 480, [&] {
        const TacMoveTimer* timer = adapter->MoveTimer();
        if (!adapter->BlendingWhileMoving() || timer == nullptr) return;
        alphas.push_back(timer->MoveAlpha);
        faceWhileDragged = DialogBorderScreenPixel(movedFace);
        oldPlaceWhileDragged = DialogBorderScreenPixel(faceMiddle);
        if (alphas.size() == 20) {
            HBITMAP screen = CaptureScreen();
            EXPECT_TRUE(SavePng(screen, PicturePath("dialog_border_window_dragged.png")));
            DeleteObject(screen);
        }
    });
    ASSERT_FALSE(alphas.empty());
    EXPECT_EQ(alphas.back(), 150);
    // The face moved with the picture, a mix of the face and the grey below; the dialog, still
    // where it was, shows nothing.
    for (int shift : {0, 8, 16}) {
        const int seen = static_cast<int>((faceWhileDragged >> shift) & 0xFF);
        const int was = static_cast<int>((face >> shift) & 0xFF);
        EXPECT_LE(seen, std::max(was, 128) + 2);
        EXPECT_GE(seen, std::min(was, 128) - 2);
    }
    EXPECT_NE(faceWhileDragged, face);
    EXPECT_EQ(oldPlaceWhileDragged, kDesktopGrey);

    EXPECT_FALSE(adapter->BlendingWhileMoving());
    EXPECT_EQ(adapter->MoveTimer(), nullptr);
    EXPECT_FALSE(DialogIsLayered(dialog));
    const RECT after = WindowRect(dialog);
    EXPECT_EQ(after.left - before.left, 330);
    EXPECT_EQ(after.top - before.top, 220);
    EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), border->LayerHandle());
    EXPECT_EQ(DialogBorderScreenPixel(movedFace), face);
    EXPECT_EQ(DialogBorderScreenPixel(faceMiddle), kDesktopGrey);
    HBITMAP screen = CaptureScreen();
    EXPECT_TRUE(SavePng(screen, PicturePath("dialog_border_window_after_move.png")));
    DeleteObject(screen);
}

// A dialog destroyed while it is dragged, its adapter freed with it, ends the move quietly and
// leaves nothing on the screen.
TEST_F(DialogBorderWindowTest, ADialogDestroyedWhileDraggedEndsTheMoveQuietly) {
    manager.AnimEffects.BlendOnMoving = TacBlendOnMoving{true, 0, 150};
    for (bool extended : {false, true}) {
        HWND dialog = MakeShadowedDialog(extended);
        ASSERT_NE(DialogAdapterOf(dialog), nullptr);
        const POINT from = TitlePoint(dialog);
        bool destroyed = false;
        DragTitle(from, POINT{from.x + 40, from.y + 30}, 120, [&] {
            if (destroyed) return;
            destroyed = true;
            DestroyWindow(dialog);
            FreeDestroyedProviders();
        });
        EXPECT_TRUE(destroyed);
        EXPECT_FALSE(IsWindow(dialog));
        int visible = 0;
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
            if (IsWindowVisible(w) && w != backdrop->Handle()) ++visible;
        EXPECT_EQ(visible, 0) << "extended " << extended;
    }
}

// The blend value the dialog fades to is reached in steps of a thirtieth of the way, at least 1.
TEST(DialogBlendMove, StepIsAThirtiethOfTheWayAndNeverStalls) {
    struct Case {
        int target, step;
    } cases[] = {{165, 3}, {0, 8}, {240, 1}, {254, 1}, {255, 0}};
    for (const Case& c : cases) EXPECT_EQ(DialogBlendMoveStep(static_cast<std::uint8_t>(c.target)), c.step) << c.target;
}

}  // namespace
}  // namespace parch::test
