// The border window of a skinned form with extended borders, on the headless screen: where it
// lies, what its region and the form's region hold, how its frame input reaches the form, how
// clicks on the shadow reach the window below, border double clicks, and when it goes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/Menus.h"
#include "framework/Timer.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Regions.h"
#include "platform/os/ProcedureTable.h"
#include "platform/win/Compositor.h"
#include "platform/win/Focus.h"
#include "platform/win/Layered.h"
#include "platform/win/Messages.h"
#include "platform/win/Monitors.h"
#include "platform/win/Painting.h"
#include "platform/win/PopupMenus.h"
#include "platform/win/ScreenOverlay.h"
#include "platform/win/WinApi.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sAnimations.h"
#include "skin/frames/sWindowAnimTimers.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/sBorderForm.h"
#include "skin/frames/sFormSkinning.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/platform/win/FrameWatchClock.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/frames/MouseDragFixture.h"

namespace parch::test {
namespace {

RECT BorderTestWindowRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// Whether the window's region holds a window point; every point when it has none.
bool BorderTestRegionHolds(HWND window, POINT point) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    bool holds = GetWindowRgn(window, region) == ERROR || PtInRegion(region, point.x, point.y);
    DeleteObject(region);
    return holds;
}

COLORREF BorderTestScreenPixel(POINT at) {
    HBITMAP screen = CaptureScreen();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, screen);
    COLORREF pixel = GetPixel(dc, at.x, at.y);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(screen);
    return pixel;
}

HRESULT BorderTestCompositionOn(BOOL* enabled) {
    *enabled = 1;
    return S_OK;
}

class BorderFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartSkinEngine([](const std::string&, TMsgDlgType) {});
        LoadInternalSkin(manager);
        manager.SetExtendedBorders(true);
    }

    // A shown form whose system commands are written down and not carried out.
    TForm* MakeForm(TFormBorderStyle style = bsSizeable) {
        auto* form = new TForm(&app);
        form->SetBorderStyle(style);
        form->SetBounds(150, 120, 360, 240);
        form->SetCaption("Parchwise");
        commandLinks.push_back(form->WindowProcChain().Join([this](TMessage& message, const TWndMethod& inherited) {
            if (message.Msg == WM_SYSCOMMAND && recordCommands) {
                commands.push_back(static_cast<UINT>(message.WParam & 0xFFF0));
                return;
            }
            inherited(message);
        }));
        form->Show();
        display.PumpMessages();
        return form;
    }
    // A main menu with a single "File" item.
    static void AddFileMenu(TForm& form) {
        auto* menu = new TMainMenu(&form);
        auto* item = new TMenuItem(menu->Items());
        item->SetCaption("File");
        menu->Items()->Add(item);
        form.SetMenu(menu);
    }
    TsSkinProvider* Skin(TForm* form) {
        auto* provider = new TsSkinProvider(form);
        display.PumpMessages();
        return provider;
    }
    // The skin's face of the form's client area, as the screen shows it.
    COLORREF ClientFace(TsSkinProvider& provider) {
        const auto index = static_cast<size_t>(provider.SkinData().SectionIndex);
        const TsGeneralData& section = manager.Tables().Sections.at(index);
        // An active form shows the section's hot colour.
        const auto colour = provider.ActiveLook() && section.StateCount > 1 ? section.HotColor : section.Color;
        return static_cast<COLORREF>(ColorToRGB(static_cast<TColor>(colour)));
    }
    // A frame-image point on the screen.
    POINT ScreenOf(TacBorderForm& border, POINT frame) {
        RECT layer = BorderTestWindowRect(border.LayerHandle());
        return POINT{layer.left + frame.x, layer.top + frame.y};
    }
    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // A screen point in the middle of the border window's title, `down` pixels below its top.
    static POINT TitleMiddle(TacBorderForm& border, int down) {
        RECT layer = BorderTestWindowRect(border.LayerHandle());
        return POINT{(layer.left + layer.right) / 2, layer.top + border.GetShadowSize().top + down};
    }
    // Presses on the border window's title at `title` (layer coordinates), moves the mouse by
    // `by` after 24 ms and lets go after `hold` ms; during(elapsed) runs every 12 ms meanwhile.
    void DragTitle(TacBorderForm& border, POINT title, POINT by, unsigned hold,
                   const std::function<void(unsigned)>& during = {}) {
        RECT layer = BorderTestWindowRect(border.LayerHandle());
        POINT from{layer.left + title.x, layer.top + title.y};
        DragMouse(display, from, POINT{from.x + by.x, from.y + by.y}, hold, during);
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
    std::vector<TWindowProcChain::Link> commandLinks;
    std::vector<UINT> commands;
    bool recordCommands = true;
};

TEST_F(BorderFormTest, ShownSkinnedFormGetsALayeredWindowBehindItsFrame) {
    TForm* form = MakeForm();
    TsSkinProvider* provider = Skin(form);
    TacBorderForm* border = provider->BorderForm();
    ASSERT_NE(border, nullptr);
    HWND layer = border->LayerHandle();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(IsWindowVisible(layer));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(layer, GWL_EXSTYLE)) &
                  (WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_APPWINDOW),
              WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetWindow(layer, GW_OWNER), form->Handle());

    // The form lies inside the layer at the offsets, and the layer is as large as the frame image.
    RECT formRect = BorderTestWindowRect(form->Handle());
    RECT layerRect = BorderTestWindowRect(layer);
    EXPECT_EQ(layerRect.left + border->GetLeftOffset(), formRect.left);
    EXPECT_EQ(layerRect.top + border->GetTopOffset(), formRect.top);
    SIZE image = provider->FrameImageSize();
    ASSERT_NE(provider->SkinData().CacheBitmap, nullptr);
    EXPECT_EQ(provider->SkinData().CacheBitmap->Width(), image.cx);
    EXPECT_EQ(layerRect.right - layerRect.left, image.cx);
    EXPECT_EQ(layerRect.bottom - layerRect.top, image.cy);
    RECT shadow = border->GetShadowSize();
    EXPECT_GT(shadow.left + shadow.top, 0);

    // The form keeps only its client part; the layer has a hole exactly there.
    RECT client{};
    GetClientRect(form->Handle(), &client);
    POINT clientOrigin{0, 0};
    ClientToScreen(form->Handle(), &clientOrigin);
    struct Case {
        const char* Name;
        POINT Screen;
        bool InForm;
        bool InLayer;
    } cases[] = {
        {"title", POINT{formRect.left + 40, formRect.top + 2}, false, true},
        {"left frame", POINT{formRect.left, (formRect.top + formRect.bottom) / 2}, false, true},
        {"client centre", POINT{clientOrigin.x + client.right / 2, clientOrigin.y + client.bottom / 2}, true, false},
        {"client top left", clientOrigin, true, false},
        {"client bottom right", POINT{clientOrigin.x + client.right - 1, clientOrigin.y + client.bottom - 1}, true,
         false},
        {"beside the client", POINT{clientOrigin.x - 1, clientOrigin.y + 5}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(BorderTestRegionHolds(form->Handle(), POINT{c.Screen.x - formRect.left, c.Screen.y - formRect.top}),
                  c.InForm);
        EXPECT_EQ(BorderTestRegionHolds(layer, POINT{c.Screen.x - layerRect.left, c.Screen.y - layerRect.top}),
                  c.InLayer);
    }
    // What the screen shows over the client is the form's; over the title the layer's.
    EXPECT_EQ(WindowFromPoint(Centre(
                  RECT{clientOrigin.x, clientOrigin.y, clientOrigin.x + client.right, clientOrigin.y + client.bottom})),
              form->Handle());
    EXPECT_EQ(WindowFromPoint(POINT{formRect.left + 40, formRect.top + 2}), layer);
    delete form;
}

TEST_F(BorderFormTest, HitTestMapAgreesWithThePaintedFrame) {
    TForm* form = MakeForm();
    TsSkinProvider* provider = Skin(form);
    TacBorderForm& border = *provider->BorderForm();
    RECT layer = BorderTestWindowRect(border.LayerHandle());
    int width = layer.right - layer.left;
    int height = layer.bottom - layer.top;
    RECT shadow = border.GetShadowSize();
    provider->LayOutTitleButtons();
    RECT close = provider->CaptionButton(HTCLOSE).Rect;
    RECT maximize = provider->CaptionButton(HTMAXBUTTON).Rect;
    RECT icon = provider->IconRect();
    ASSERT_GT(close.right, close.left);
    // The buttons lie inside the layer's title band, right of the icon.
    EXPECT_GT(close.left, icon.right);
    EXPECT_LE(close.right, width - shadow.right);

    struct Case {
        const char* Name;
        POINT Frame;
        int Code;
    } cases[] = {
        {"close", Centre(close), HTCLOSE},
        {"maximize", Centre(maximize), HTMAXBUTTON},
        {"icon", Centre(icon), HTSYSMENU},
        {"caption", POINT{width / 2, shadow.top + 12}, HTCAPTION},
        {"top edge", POINT{width / 3, shadow.top + 1}, HTTOP},
        {"left edge", POINT{shadow.left + 1, height / 2}, HTLEFT},
        {"right edge", POINT{width - shadow.right - 1, height / 2}, HTRIGHT},
        {"bottom edge", POINT{width / 2, height - shadow.bottom - 1}, HTBOTTOM},
        {"bottom right", POINT{width - shadow.right - 1, height - shadow.bottom - 1}, HTBOTTOMRIGHT},
        {"top left", POINT{shadow.left + 1, shadow.top + 1}, HTTOPLEFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(border.HitTest(ScreenOf(border, c.Frame)), c.Code);
        EXPECT_FALSE(border.InShadowArea(c.Frame));
    }
    EXPECT_TRUE(border.InShadowArea(POINT{0, height / 2}));
    EXPECT_TRUE(border.InShadowArea(POINT{width - 1, height - 1}));

    // Every hit on the frame arrives as a non-client hit; the shadow answers as the window would.
    auto ncHit = [&](POINT frame) {
        POINT at = ScreenOf(border, frame);
        return SendMessage(border.LayerHandle(), WM_NCHITTEST, 0, (at.x & 0xFFFF) | ((at.y & 0xFFFF) << 16));
    };
    EXPECT_EQ(ncHit(Centre(close)), kBorderHitObject);
    EXPECT_EQ(ncHit(POINT{width / 2, shadow.top + 12}), kBorderHitObject);
    EXPECT_EQ(ncHit(POINT{0, height / 2}), HTCLIENT);

    // A disabled form answers nothing.
    EnableWindow(form->Handle(), 0);
    EXPECT_EQ(border.HitTest(ScreenOf(border, Centre(close))), -1);
    EnableWindow(form->Handle(), 1);
    delete form;
}

// Title buttons on the border window act once, and only when pressed and released on the same
// button.
TEST_F(BorderFormTest, TitleButtonClicksThroughTheBorderWindow) {
    struct Case {
        const char* Name;
        int Press;    // hit code pressed
        int Release;  // hit code released over (0: the client area)
        std::vector<UINT> Commands;
    } cases[] = {
        {"close", HTCLOSE, HTCLOSE, {SC_CLOSE}},
        {"maximize", HTMAXBUTTON, HTMAXBUTTON, {SC_MAXIMIZE}},
        {"minimize", HTMINBUTTON, HTMINBUTTON, {SC_MINIMIZE}},
        {"close slid to maximize", HTCLOSE, HTMAXBUTTON, {}},
        {"close released in the client", HTCLOSE, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeForm();
        TsSkinProvider* provider = Skin(form);
        TacBorderForm& border = *provider->BorderForm();
        provider->LayOutTitleButtons();
        RECT formRect = BorderTestWindowRect(form->Handle());
        commands.clear();
        POINT press = ScreenOf(border, Centre(provider->CaptionButton(c.Press).Rect));
        POINT release = c.Release != 0 ? ScreenOf(border, Centre(provider->CaptionButton(c.Release).Rect))
                                       : POINT{formRect.left + 100, formRect.bottom - 40};
        display.MoveMouse(press.x, press.y);
        display.MouseDown();
        display.PumpMessages();
        EXPECT_EQ(provider->PressedCode(), c.Press);
        display.MoveMouse(release.x, release.y);
        display.MouseUp();
        display.PumpMessages();
        EXPECT_EQ(commands, c.Commands);
        EXPECT_EQ(provider->PressedCode(), 0);
        EXPECT_EQ(GetCapture(), nullptr);
        delete form;
    }
}

TEST_F(BorderFormTest, ClickOnTheShadowReachesTheWindowBelow) {
    auto* below = new TForm(&app);
    below->SetBorderStyle(bsNone);
    below->SetBounds(0, 0, 800, 600);
    int belowClicks = 0;
    auto belowLink = below->WindowProcChain().Join([&](TMessage& message, const TWndMethod& inherited) {
        if (message.Msg == WM_LBUTTONDOWN) ++belowClicks;
        inherited(message);
    });
    // A desktop that stays below when clicked.
    SetWindowLongPtr(below->Handle(), GWL_EXSTYLE, GetWindowLongPtr(below->Handle(), GWL_EXSTYLE) | WS_EX_NOACTIVATE);
    below->Show();
    display.PumpMessages();
    TForm* form = MakeForm();
    TsSkinProvider* provider = Skin(form);
    TacBorderForm& border = *provider->BorderForm();
    HWND layer = border.LayerHandle();
    RECT layerRect = BorderTestWindowRect(layer);
    POINT onShadow{layerRect.left, (layerRect.top + layerRect.bottom) / 2};
    ASSERT_EQ(WindowFromPoint(onShadow), layer);

    display.MoveMouse(onShadow.x, onShadow.y);  // the layer lets the pixel under the mouse go
    display.PumpMessages();
    EXPECT_TRUE(border.RegionReset());
    display.Click(onShadow.x, onShadow.y);
    display.PumpMessages();
    EXPECT_EQ(belowClicks, 1);

    // Back on the frame the layer is whole again.
    RECT shadow = border.GetShadowSize();
    display.MoveMouse(layerRect.left + shadow.left + 1, onShadow.y);
    display.PumpMessages();
    EXPECT_FALSE(border.RegionReset());
    EXPECT_TRUE(BorderTestRegionHolds(layer, POINT{0, onShadow.y - layerRect.top}));
    delete form;
    delete below;
}

// The mouse on the shadow opens the pixel under it, except while the form is still being created:
// then the border window keeps its whole region.
TEST_F(BorderFormTest, ShadowKeepsItsRegionWhileTheFormIsBeingCreated) {
    for (bool creating : {false, true}) {
        SCOPED_TRACE(creating ? "being created" : "created");
        TForm* form = MakeForm();
        TsSkinProvider* provider = Skin(form);
        TacBorderForm& border = *provider->BorderForm();
        HWND layer = border.LayerHandle();
        const RECT layerRect = BorderTestWindowRect(layer);
        const POINT onShadow{layerRect.left, (layerRect.top + layerRect.bottom) / 2};
        ASSERT_EQ(WindowFromPoint(onShadow), layer);
        if (creating) form->SetControlState(form->ControlState() | csCreating);
        display.MoveMouse(onShadow.x, onShadow.y);
        display.PumpMessages();
        EXPECT_TRUE(border.RegionReset());
        EXPECT_EQ(BorderTestRegionHolds(layer, POINT{0, onShadow.y - layerRect.top}), creating);
        EXPECT_EQ(WindowFromPoint(onShadow) == layer, creating);
        form->SetControlState(form->ControlState() & ~csCreating);
        display.MoveMouse(0, 0);
        display.PumpMessages();
        delete form;
    }
}

TEST_F(BorderFormTest, DoubleClicksOnTheBordersStretchAndGiveBack) {
    struct Case {
        const char* Name;
        bool Sides;  // left or right border, else top or bottom
        bool First;  // left or top
    } cases[] = {
        {"left", true, true},
        {"right", true, false},
        {"top", false, true},
        {"bottom", false, false},
    };
    RECT work{0, 0, 800, 560};
    display.SetWorkArea(work);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeForm();
        TsSkinProvider* provider = Skin(form);
        TacBorderForm& border = *provider->BorderForm();
        RECT before = BorderTestWindowRect(form->Handle());
        RECT layer = BorderTestWindowRect(border.LayerHandle());
        RECT shadow = border.GetShadowSize();
        int width = layer.right - layer.left, height = layer.bottom - layer.top;
        POINT frame = c.Sides ? POINT{c.First ? shadow.left + 1 : width - shadow.right - 1, height / 2}
                              : POINT{width / 3, c.First ? shadow.top + 1 : height - shadow.bottom - 1};
        POINT at = ScreenOf(border, frame);
        display.DoubleClick(at.x, at.y);
        display.PumpMessages();
        RECT stretched = BorderTestWindowRect(form->Handle());
        int delta = border.ExtFrameDelta();
        if (c.Sides) {
            EXPECT_EQ(stretched.left, work.left + delta);
            EXPECT_EQ(stretched.right, work.right - delta);
            EXPECT_EQ(stretched.top, before.top);
            EXPECT_TRUE(border.WidthStretched);
        } else {
            EXPECT_EQ(stretched.top, work.top + border.ExtraTitleHeight());
            EXPECT_EQ(stretched.bottom, work.bottom - delta);
            EXPECT_EQ(stretched.left, before.left);
            EXPECT_TRUE(border.HeightStretched);
        }
        // The layer followed; a second double click on the same border gives the bounds back.
        layer = BorderTestWindowRect(border.LayerHandle());
        width = layer.right - layer.left;
        height = layer.bottom - layer.top;
        frame = c.Sides ? POINT{c.First ? shadow.left + 1 : width - shadow.right - 1, height / 2}
                        : POINT{width / 3, c.First ? shadow.top + 1 : height - shadow.bottom - 1};
        at = ScreenOf(border, frame);
        display.DoubleClick(at.x, at.y);
        display.PumpMessages();
        RECT back = BorderTestWindowRect(form->Handle());
        EXPECT_EQ(back.left, before.left);
        EXPECT_EQ(back.top, before.top);
        EXPECT_EQ(back.right, before.right);
        EXPECT_EQ(back.bottom, before.bottom);
        delete form;
    }
    // A sizeable tool window has the sizing borders but is not stretched.
    TForm* tool = MakeForm(bsSizeToolWin);
    TacBorderForm& border = *Skin(tool)->BorderForm();
    RECT before = BorderTestWindowRect(tool->Handle());
    RECT layer = BorderTestWindowRect(border.LayerHandle());
    POINT left = ScreenOf(border, POINT{border.GetShadowSize().left + 1, (layer.bottom - layer.top) / 2});
    ASSERT_EQ(border.HitTest(left), HTLEFT);
    display.DoubleClick(left.x, left.y);
    display.PumpMessages();
    RECT after = BorderTestWindowRect(tool->Handle());
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right, before.right);
    EXPECT_FALSE(border.WidthStretched);
    delete tool;
}

// A form stretched over the work area's height by a double click on its top border gets its old
// height back when it is moved, and is no longer marked stretched: the next double click
// stretches it again instead of putting it back where it once was.
TEST_F(BorderFormTest, MovingAStretchedFormGivesItsHeightBack) {
    RECT work{0, 0, 800, 560};
    display.SetWorkArea(work);
    TForm* form = MakeForm();
    TsSkinProvider* provider = Skin(form);
    TacBorderForm& border = *provider->BorderForm();
    const RECT before = BorderTestWindowRect(form->Handle());
    auto doubleClickTop = [&] {
        RECT layer = BorderTestWindowRect(border.LayerHandle());
        POINT at = ScreenOf(border, POINT{(layer.right - layer.left) / 3, border.GetShadowSize().top + 1});
        display.DoubleClick(at.x, at.y);
        display.PumpMessages();
        display.AdvanceTime(1000);
    };
    doubleClickTop();
    ASSERT_TRUE(border.HeightStretched);
    ASSERT_GT(BorderTestWindowRect(form->Handle()).bottom - BorderTestWindowRect(form->Handle()).top,
              before.bottom - before.top);

    SetWindowPos(form->Handle(), nullptr, 60, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    display.PumpMessages();
    RECT moved = BorderTestWindowRect(form->Handle());
    EXPECT_EQ(moved.left, 60);
    EXPECT_EQ(moved.top, 90);
    EXPECT_EQ(moved.bottom - moved.top, before.bottom - before.top);
    EXPECT_EQ(moved.right - moved.left, before.right - before.left);
    EXPECT_FALSE(border.HeightStretched);

    doubleClickTop();
    EXPECT_TRUE(border.HeightStretched);
    EXPECT_EQ(BorderTestWindowRect(form->Handle()).top, work.top + border.ExtraTitleHeight());
    delete form;
}

// With a border window the edge of the work area meets the border window's face, not the form's
// own frame lying inside it.
TEST_F(BorderFormTest, SnappingCountsTheExtendedBorder) {
    RECT work{0, 0, 800, 560};
    display.SetWorkArea(work);
    TForm* form = MakeForm();
    TsSkinProvider* provider = Skin(form);
    provider->ScreenSnap = true;
    TacBorderForm& border = *provider->BorderForm();
    // A skin whose shadow lies beside the face: the form's own edge stays that far inside.
    manager.SkinData().ExtShadow = 6;
    const int outside = border.ExtFrameDelta() + manager.SkinData().ExtShadow;
    const int width = BorderTestWindowRect(form->Handle()).right - BorderTestWindowRect(form->Handle()).left;
    const struct {
        const char* what;
        POINT to;
        POINT expected;
    } cases[] = {{"near the left", {work.left + outside + 6, 200}, {work.left + outside, 200}},
                 {"near the right", {work.right - outside - width - 6, 200}, {work.right - outside - width, 200}},
                 {"away from the edges", {300, 200}, {300, 200}}};
    for (const auto& c : cases) {
        SetWindowPos(form->Handle(), nullptr, c.to.x, c.to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        display.PumpMessages();
        RECT rect = BorderTestWindowRect(form->Handle());
        EXPECT_EQ(rect.left, c.expected.x) << c.what;
        EXPECT_EQ(rect.top, c.expected.y) << c.what;
    }
    delete form;
}

// A double click reaching the border window during an outline drag ends the drag where it is:
// outline gone, capture given back, the form at the outline's place; then it counts as a double
// click on what lies under it.
TEST_F(BorderFormTest, DoubleClickEndsAnOutlineDrag) {
    TForm* form = MakeForm();
    TsSkinProvider* provider = Skin(form);
    provider->ResizeMode = rmBorder;
    provider->AllowBlendOnMoving = false;
    TacBorderForm& border = *provider->BorderForm();
    RECT start = BorderTestWindowRect(form->Handle());
    POINT from{start.left + 60, start.top + 6};
    ASSERT_EQ(border.HitTest(from), HTCAPTION);
    display.AdvanceTime(1000);
    display.MoveMouse(from.x, from.y);
    display.PumpMessages();
    display.MouseDown();
    display.PumpMessages();
    POINT to{from.x + 40, from.y + 25};
    display.MoveMouse(to.x, to.y);
    display.PumpMessages();
    ASSERT_TRUE(provider->BorderDragging());
    ASSERT_EQ(GetCapture(), form->Handle());
    DeleteObject(CaptureScreen());
    ASSERT_TRUE(win::ScreenOverlayShown());

    SendMessage(border.LayerHandle(), WM_NCLBUTTONDBLCLK, HTCAPTION, (to.x & 0xFFFF) | ((to.y & 0xFFFF) << 16));
    display.PumpMessages();
    EXPECT_FALSE(provider->BorderDragging());
    EXPECT_NE(GetCapture(), form->Handle());
    DeleteObject(CaptureScreen());
    EXPECT_FALSE(win::ScreenOverlayShown());
    RECT moved = BorderTestWindowRect(form->Handle());
    EXPECT_EQ(moved.left, start.left + 40);
    EXPECT_EQ(moved.top, start.top + 25);
    EXPECT_EQ(moved.right - moved.left, start.right - start.left);
    EXPECT_EQ(commands, std::vector<UINT>{SC_MAXIMIZE});

    // The button coming up afterwards starts nothing new and moves nothing.
    display.MouseUp();
    display.PumpMessages();
    RECT after = BorderTestWindowRect(form->Handle());
    EXPECT_EQ(after.left, moved.left);
    EXPECT_EQ(after.top, moved.top);
    delete form;
}

TEST_F(BorderFormTest, CaptionDoubleClickMaximizesAndIconDoubleClickCloses) {
    TForm* form = MakeForm();
    TsSkinProvider* provider = Skin(form);
    TacBorderForm& border = *provider->BorderForm();
    RECT layer = BorderTestWindowRect(border.LayerHandle());
    RECT shadow = border.GetShadowSize();
    POINT caption{layer.left + (layer.right - layer.left) / 2, layer.top + shadow.top + 12};
    auto count = [&](UINT command) { return std::count(commands.begin(), commands.end(), command); };
    display.DoubleClick(caption.x, caption.y);
    display.PumpMessages();
    // The first press starts a move as on any caption; the double click maximizes once.
    EXPECT_EQ(count(SC_MAXIMIZE), 1);
    EXPECT_EQ(count(SC_CLOSE), 0);
    commands.clear();
    POINT icon = ScreenOf(border, Centre(provider->IconRect()));
    display.DoubleClick(icon.x, icon.y);
    display.PumpMessages();
    EXPECT_EQ(count(SC_CLOSE), 1);
    EXPECT_EQ(count(SC_MAXIMIZE), 0);
    delete form;
}

// Where a close button would stand on a form whose system menu has no Close, the bare title is
// the caption with the border window as without it: a double click there maximizes the form.
TEST_F(BorderFormTest, HiddenCloseButtonsPlaceIsTheCaptionWithAndWithoutTheBorderWindow) {
    for (bool extended : {true, false}) {
        SCOPED_TRACE(extended ? "border window" : "no border window");
        manager.SetExtendedBorders(extended);
        TForm* form = MakeForm();
        ASSERT_TRUE(DeleteMenu(GetSystemMenu(form->Handle(), 0), SC_CLOSE, MF_BYCOMMAND));
        TsSkinProvider* provider = Skin(form);
        ASSERT_EQ(provider->BorderForm() != nullptr, extended);
        provider->LayOutTitleButtons();
        const RECT close = provider->CaptionButton(HTCLOSE).Rect;
        ASSERT_GT(close.right, close.left);
        POINT at{};
        if (extended) {
            TacBorderForm& border = *provider->BorderForm();
            at = ScreenOf(border, Centre(close));
            EXPECT_EQ(border.HitTest(at), HTCAPTION);
        } else {
            const RECT formRect = BorderTestWindowRect(form->Handle());
            at = POINT{formRect.left + Centre(close).x, formRect.top + Centre(close).y};
            EXPECT_EQ(SendMessage(form->Handle(), WM_NCHITTEST, 0, (at.x & 0xFFFF) | ((at.y & 0xFFFF) << 16)),
                      HTCAPTION);
        }
        commands.clear();
        display.DoubleClick(at.x, at.y);
        display.PumpMessages();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), SC_MAXIMIZE), 1);
        EXPECT_EQ(std::count(commands.begin(), commands.end(), SC_CLOSE), 0);
        delete form;
    }
}

TEST_F(BorderFormTest, MaximizedFormShowsNeitherShadowNorExtendedBorder) {
    TForm* form = MakeForm();
    TsSkinProvider* provider = Skin(form);
    recordCommands = false;
    form->SetWindowState(wsMaximized);
    display.PumpMessages();
    TacBorderForm& border = *provider->BorderForm();
    RECT box{};
    ASSERT_NE(GetWindowRgnBox(border.LayerHandle(), &box), ERROR);
    RECT layer = BorderTestWindowRect(border.LayerHandle());
    RECT shadow = border.GetShadowSize();
    int inset = border.FrameWidth(false) + border.ExtFrameDelta();
    EXPECT_EQ(box.left, inset + shadow.left);
    EXPECT_EQ(box.top, shadow.top + 4);
    EXPECT_EQ(box.right, layer.right - layer.left - inset - shadow.right);
    // The client hole reaches the sides and the bottom of that rectangle: only the title remains.
    EXPECT_EQ(box.bottom, provider->ClientOffsetY());
    EXPECT_FALSE(border.InShadowArea(POINT{0, 0}));  // no shadow on a maximized form
    delete form;
}

// A maximized form shows its title inside the work area: with a border window the skin's
// maximized title height (lower than the system caption + 4 in this skin), without one the
// system caption. Caption height, client offset, the buttons, the hit test and the border
// window's place all tell the same story.
TEST_F(BorderFormTest, MaximizedTitleAgreesWithClientButtonsAndBorderWindow) {
    struct Case {
        const char* Name;
        bool ExtendedBorders;
        bool Menu;
    } cases[] = {{"with border window", true, false},
                 {"with border window and menu", true, true},
                 {"without border window", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        manager.SetExtendedBorders(c.ExtendedBorders);
        TForm* form = MakeForm();
        if (c.Menu) AddFileMenu(*form);
        TsSkinProvider* provider = Skin(form);
        recordCommands = false;
        form->SetWindowState(wsMaximized);
        display.PumpMessages();
        ASSERT_EQ(provider->BorderForm() != nullptr, c.ExtendedBorders);
        int system = GetSysCaptionHeight(*form);
        int frame = GetFrameWidth(form->Handle());
        RECT work = GetFormWorkArea(*form);
        RECT formRect = BorderTestWindowRect(form->Handle());
        POINT client{0, 0};
        ClientToScreen(form->Handle(), &client);
        provider->LayOutTitleButtons();
        RECT close = provider->CaptionButton(HTCLOSE).Rect;
        ASSERT_GT(close.bottom, close.top);
        EXPECT_EQ(formRect.left, work.left - frame);
        EXPECT_EQ(formRect.right, work.right + frame);
        EXPECT_EQ(formRect.bottom, work.bottom + frame);
        if (!c.ExtendedBorders) {
            EXPECT_FALSE(provider->HasMaximizedTitle());
            EXPECT_EQ(provider->CaptionHeight(true), system);
            EXPECT_EQ(formRect.top, work.top - frame);
            EXPECT_EQ(client.y - work.top, system);
            EXPECT_EQ(provider->ClientOffsetY(), client.y - formRect.top);
            // The buttons sit in the caption that shows (their top row may lie in the frame the
            // region cuts off), and answer there.
            POINT centre = Centre(close);
            EXPECT_GE(centre.y + formRect.top, work.top);
            EXPECT_LE(close.bottom + formRect.top, client.y);
            EXPECT_EQ(provider->HitTest(POINT{formRect.left + centre.x, formRect.top + centre.y}), HTCLOSE);
        } else {
            TacBorderForm& border = *provider->BorderForm();
            const TsSkinData& skin = manager.SkinData();
            ASSERT_LT(skin.MaxHeight, system + 4);
            EXPECT_TRUE(provider->HasMaximizedTitle());
            EXPECT_EQ(provider->CaptionHeight(false), system + 4);
            EXPECT_EQ(provider->CaptionHeight(true), std::max<int>(skin.TitleHeight, system + 4));
            RECT layer = BorderTestWindowRect(border.LayerHandle());
            RECT box{};
            ASSERT_NE(GetWindowRgnBox(border.LayerHandle(), &box), ERROR);
            // The title shows from the work area's top down to the client, the skin's maximized
            // title height.
            EXPECT_EQ(layer.top + box.top, work.top);
            int titleBottom = client.y;
            if (c.Menu) {
                // The menu line starts right under the title.
                RECT item{};
                ASSERT_TRUE(GetMenuItemRect(form->Handle(), GetMenu(form->Handle()), 0, &item));
                titleBottom = item.top;
            }
            EXPECT_EQ(titleBottom - work.top, skin.MaxHeight);
            EXPECT_EQ(formRect.top, work.top - frame - provider->MaximizedTitleOffset());
            // The frame image holds the form where the screen has it, all of it.
            EXPECT_EQ(layer.top + border.OwnerTopInImage(), formRect.top);
            EXPECT_EQ(provider->ClientOffsetY(), client.y - layer.top);
            EXPECT_GE(layer.bottom, formRect.bottom);
            // The buttons sit in the title that shows, and answer there.
            EXPECT_GE(close.top + layer.top, work.top);
            EXPECT_LE(close.bottom + layer.top, titleBottom);
            EXPECT_EQ(border.HitTest(ScreenOf(border, Centre(close))), HTCLOSE);
            HBITMAP screen = CaptureScreen();
            EXPECT_TRUE(SavePng(screen, PicturePath(c.Menu ? "maximized_title_menu-headless.png"
                                                           : "maximized_title-headless.png")));
            DeleteObject(screen);
        }
        delete form;
        display.PumpMessages();
    }
}

// The top row of the caption's text in the frame image (-1 without any).
int BorderTestCaptionTop(TForm& form, TsSkinProvider& provider) {
    auto paint = [&] {
        provider.SkinData().BackgroundDirty = true;
        provider.PaintAll();
        auto copy = NewPf32Bitmap(1, 1);
        copy->Assign(provider.SkinData().CacheBitmap.get());
        return copy;
    };
    const std::string caption = form.Caption();
    auto with = paint();
    form.SetCaption("");
    auto without = paint();
    form.SetCaption(caption);
    for (int y = 0; y < with->Height(); ++y)
        for (int x = provider.IconRect().right + 2; x < with->Width() / 2; ++x)
            if (PixelAt(*with, x, y) != PixelAt(*without, x, y)) return y;
    return -1;
}

// The skin's centre offset moves the title's icon, caption and the title buttons that do not
// follow the skin's vertical alignment down; a maximized form whose maximized title is lower than
// its title has them centred in what shows of it.
TEST_F(BorderFormTest, TitleIconCaptionAndButtonsFollowTheSkinsTitleCentre) {
    struct Case {
        const char* Name;
        bool Maximized;
        int CentreOffset;
        int MaxTitleLower;  // how much lower than the title the maximized title is
        int IconShift, CaptionShift, ButtonShift;
    } cases[] = {
        {"centre offset", false, 5, 0, 5, 5, 5},
        {"maximized, same titles", true, 0, 0, 0, 0, 0},
        {"maximized, lower maximized title", true, 0, 12, 4, 6, 4},
        {"maximized, centre offset and lower maximized title", true, 3, 12, 7, 9, 5},
    };
    TsSkinData& skin = manager.SkinData();
    ASSERT_NE(skin.BIVerticalAlign, 1) << "the internal skin's buttons follow the title's centre";
    const TsSkinData saved = skin;
    auto closeRect = [](TsSkinProvider& provider) {
        provider.LayOutTitleButtons();
        return provider.CaptionButton(HTCLOSE).Rect;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeForm();
        TsSkinProvider* provider = Skin(form);
        recordCommands = false;
        if (c.Maximized) form->SetWindowState(wsMaximized);
        display.PumpMessages();
        ASSERT_NE(provider->BorderForm(), nullptr);
        const int height = provider->CaptionHeight(true);
        skin.MaxHeight = skin.TitleHeight;
        const int iconTop = provider->IconRect().top;
        const int captionTop = BorderTestCaptionTop(*form, *provider);
        ASSERT_GE(captionTop, 0);
        const RECT close = closeRect(*provider);
        ASSERT_GT(close.bottom, close.top);
        skin.CenterOffset = static_cast<std::int16_t>(c.CentreOffset);
        skin.MaxHeight = static_cast<std::int16_t>(skin.TitleHeight - c.MaxTitleLower);
        ASSERT_EQ(provider->CaptionHeight(true), height) << "the title keeps its height";
        EXPECT_EQ(provider->IconRect().top - iconTop, c.IconShift);
        EXPECT_EQ(BorderTestCaptionTop(*form, *provider) - captionTop, c.CaptionShift);
        const RECT moved = closeRect(*provider);
        EXPECT_EQ(moved.top - close.top, c.ButtonShift);
        // The buttons and the icon share the title's middle.
        const RECT icon = provider->IconRect();
        EXPECT_NEAR((moved.top + moved.bottom) / 2, (icon.top + icon.bottom) / 2, 2);
        skin = saved;
        delete form;
        display.PumpMessages();
    }
}

// A form made wider shows its menu line over the whole new width, not only the old one.
TEST_F(BorderFormTest, MenuLineSpansTheFormAfterItGrows) {
    struct Case {
        const char* Name;
        bool Maximize;
    } cases[] = {{"resized", false}, {"maximized", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeForm();
        AddFileMenu(*form);
        Skin(form);
        recordCommands = false;
        if (c.Maximize)
            form->SetWindowState(wsMaximized);
        else
            form->SetBounds(50, 50, 600, 300);
        display.PumpMessages();
        RECT bar{};
        ASSERT_TRUE(GetMenuItemRect(form->Handle(), GetMenu(form->Handle()), 0, &bar));
        RECT formRect = BorderTestWindowRect(form->Handle());
        ASSERT_GT(formRect.right - formRect.left, 500);
        int row = (bar.top + bar.bottom) / 2;
        EXPECT_EQ(BorderTestScreenPixel(POINT{formRect.right - 20, row}),
                  BorderTestScreenPixel(POINT{bar.right + 20, row}));
        delete form;
        display.PumpMessages();
    }
}

// The layer goes with whatever ends first, and nothing touches it afterwards.
TEST_F(BorderFormTest, BorderWindowGoesWithProviderFormSkinOrVisibility) {
    enum class Ending { ProviderFreed, FormFreed, SkinRemoved, FormHidden, Disallowed };
    struct Case {
        const char* Name;
        Ending How;
    } cases[] = {
        {"provider freed", Ending::ProviderFreed},
        {"form freed", Ending::FormFreed},
        {"skin removed", Ending::SkinRemoved},
        {"form hidden", Ending::FormHidden},
        {"extended borders disallowed", Ending::Disallowed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeForm();
        TsSkinProvider* provider = Skin(form);
        HWND layer = provider->BorderForm()->LayerHandle();
        ASSERT_TRUE(IsWindow(layer));
        switch (c.How) {
            case Ending::ProviderFreed: delete provider; break;
            case Ending::FormFreed:
                delete form;
                form = nullptr;
                break;
            case Ending::SkinRemoved: manager.SetActive(false); break;
            case Ending::FormHidden: form->Hide(); break;
            case Ending::Disallowed: provider->SetAllowExtBorders(false); break;
        }
        display.PumpMessages();
        EXPECT_FALSE(IsWindow(layer));
        if (form && c.How != Ending::FormHidden) {
            // The form has its whole frame back.
            RECT formRect = BorderTestWindowRect(form->Handle());
            EXPECT_TRUE(BorderTestRegionHolds(form->Handle(), POINT{40, 2}));
            (void)formRect;
        }
        if (c.How == Ending::FormHidden) {
            form->Show();
            display.PumpMessages();
            ASSERT_NE(provider->BorderForm(), nullptr);
            EXPECT_TRUE(IsWindowVisible(provider->BorderForm()->LayerHandle()));
        }
        if (c.How == Ending::SkinRemoved) {
            manager.SetActive(true);
            display.PumpMessages();
        }
        if (c.How == Ending::Disallowed) {
            // The shadow beside the form is gone from the screen, and the form paints its own
            // skinned title; allowed again, the border window is back.
            const RECT formRect = BorderTestWindowRect(form->Handle());
            EXPECT_EQ(BorderTestScreenPixel(POINT{formRect.left - 3, (formRect.top + formRect.bottom) / 2}),
                      BorderTestScreenPixel(POINT{5, 5}));
            const std::uint32_t title = PixelAt(*provider->SkinData().CacheBitmap, 120, 8);
            EXPECT_EQ(BorderTestScreenPixel(POINT{formRect.left + 120, formRect.top + 8}),
                      RGB((title >> 16) & 0xFF, (title >> 8) & 0xFF, title & 0xFF));
            provider->SetAllowExtBorders(true);
            display.PumpMessages();
            ASSERT_NE(provider->BorderForm(), nullptr);
            EXPECT_TRUE(IsWindowVisible(provider->BorderForm()->LayerHandle()));
        }
        delete form;
    }
}

// Whether window a stands above window b among the top-level windows.
bool BorderTestAbove(HWND a, HWND b) {
    for (HWND w = GetWindow(a, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w == b) return true;
    return false;
}

// A form that stays on top keeps its frame on top with it: other windows brought forward go
// behind both; back to a normal form, its frame goes behind them with it.
TEST_F(BorderFormTest, StayOnTopFormKeepsItsFrameInFrontOfOtherWindows) {
    TForm* onTop = MakeForm();
    onTop->SetFormStyle(fsStayOnTop);
    TsSkinProvider* provider = Skin(onTop);
    HWND layer = provider->BorderForm()->LayerHandle();
    ASSERT_TRUE(IsWindowVisible(layer));
    TForm* other = MakeForm();
    other->SetBounds(100, 100, 360, 240);
    SetForegroundWindow(other->Handle());
    display.PumpMessages();
    EXPECT_TRUE(BorderTestAbove(onTop->Handle(), other->Handle()));
    EXPECT_TRUE(BorderTestAbove(layer, other->Handle()));

    SetForegroundWindow(onTop->Handle());
    display.PumpMessages();
    EXPECT_TRUE(BorderTestAbove(layer, other->Handle()));
    EXPECT_EQ(provider->BorderForm()->LayerHandle(), layer);
    // Moved alone in the z-order, the frame goes back right behind its form.
    TForm* third = MakeForm();
    third->SetFormStyle(fsStayOnTop);
    SetWindowPos(layer, third->Handle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    display.PumpMessages();
    EXPECT_EQ(GetWindow(onTop->Handle(), GW_HWNDNEXT), layer);
    delete third;

    onTop->SetFormStyle(fsNormal);
    display.PumpMessages();
    SetForegroundWindow(other->Handle());
    display.PumpMessages();
    EXPECT_TRUE(BorderTestAbove(other->Handle(), onTop->Handle()));
    EXPECT_TRUE(BorderTestAbove(other->Handle(), provider->BorderForm()->LayerHandle()));
    delete other;
    delete onTop;
}

TEST_F(BorderFormTest, TranslucentFormMakesItsBorderTranslucentToo) {
    auto* below = new TForm(&app);
    below->SetBorderStyle(bsNone);
    below->SetBounds(0, 0, 800, 600);
    below->SetColor(static_cast<TColor>(0x00FF00));
    below->Show();
    display.PumpMessages();
    TForm* form = MakeForm();
    TsSkinProvider* provider = Skin(form);
    TacBorderForm& border = *provider->BorderForm();
    RECT layer = BorderTestWindowRect(border.LayerHandle());
    RECT shadow = border.GetShadowSize();
    POINT title{layer.left + (layer.right - layer.left) / 2, layer.top + shadow.top + 6};
    COLORREF opaque = BorderTestScreenPixel(title);
    form->SetAlphaBlendValue(100);
    form->SetAlphaBlend(true);
    provider->SkinData().BackgroundDirty = true;
    border.UpdateBorderWindow(true, 255);
    display.PumpMessages();
    COLORREF translucent = BorderTestScreenPixel(title);
    // The green below shows through the title now: red and blue fall, green rises.
    auto channel = [](COLORREF c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    EXPECT_LT(channel(translucent, 0), channel(opaque, 0) * 3 / 4);
    EXPECT_LT(channel(translucent, 16), channel(opaque, 16) * 3 / 4);
    EXPECT_GE(channel(translucent, 8), channel(opaque, 8));
    delete form;
    delete below;
}

TEST_F(BorderFormTest, ABorderWindowWaitsForARunningAnimationToEnd) {
    TForm* form = MakeForm();
    TacBorderForm& border = *Skin(form)->BorderForm();
    const POINT title = TitleMiddle(border, 6);
    const COLORREF opaque = BorderTestScreenPixel(title);
    {
        TsAnimationRunningScope running;
        border.UpdateBorderWindow(true, 80);
        display.PumpMessages();
        EXPECT_EQ(BorderTestScreenPixel(title), opaque);
    }
    border.UpdateBorderWindow(true, 80);
    display.PumpMessages();
    EXPECT_NE(BorderTestScreenPixel(title), opaque);
    delete form;
}

// The hide animation fades the picture of the whole form, extended frame and shadow included,
// where the form stood: every part of it at one and the same opacity; also when the form's close
// frees it, and it is no longer painted when it disappears.
TEST_F(BorderFormTest, HideFadesTheWholeFramePictureWhereTheFormStood) {
    auto* below = new TForm(&app);
    below->SetBorderStyle(bsNone);
    below->SetBounds(0, 0, 800, 600);
    below->SetColor(static_cast<TColor>(0x00A000));
    below->Show();
    display.PumpMessages();
    for (bool freedByClose : {false, true}) {
        SCOPED_TRACE(freedByClose ? "freed by its close" : "hidden");
        manager.AnimEffects.FormHide.Active = false;
        TForm* form = MakeForm();
        form->SetColor(static_cast<TColor>(0xF0F0F0));
        TsSkinProvider* provider = Skin(form);
        TacBorderForm& border = *provider->BorderForm();
        RECT layer = BorderTestWindowRect(border.LayerHandle());
        RECT shadow = border.GetShadowSize();
        RECT formRect = BorderTestWindowRect(form->Handle());
        POINT title{layer.left + (layer.right - layer.left) / 2, layer.top + shadow.top + 6};
        POINT client{(formRect.left + formRect.right) / 2, (formRect.top + formRect.bottom) / 2};
        POINT rightBorder{layer.right - shadow.right - 2, client.y};
        POINT bottomLeft{layer.left + shadow.left + 2, layer.bottom - shadow.bottom - 2};
        std::vector<POINT> points{title, client, rightBorder, bottomLeft};
        std::vector<COLORREF> shown;
        for (POINT p : points) shown.push_back(BorderTestScreenPixel(p));
        const COLORREF green = 0x00A000;

        manager.AnimEffects.FormHide = TacFormAnimation{true, 60, atFading};
        if (freedByClose) {
            form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
            form->Close();
            display.PumpMessages();
            form = nullptr;
        } else {
            form->Hide();
            EXPECT_EQ(provider->BorderForm()->LayerHandle(), nullptr);
        }
        ASSERT_TRUE(HideAnimationRunning());
        for (int frame = 0; frame < 3 && HideAnimationRunning(); ++frame) {
            SCOPED_TRACE(frame);
            int alpha = HideAnimationAlpha();
            if (frame == 1 && !freedByClose) {
                HBITMAP screen = CaptureScreen();
                EXPECT_TRUE(SavePng(screen, PicturePath("border_window_hide_fading.png")));
                DeleteObject(screen);
            }
            // Each point shows its old colour over the green below at the animation's opacity.
            for (size_t i = 0; i < points.size(); ++i) {
                SCOPED_TRACE(i);
                COLORREF now = BorderTestScreenPixel(points[i]);
                for (int shift : {0, 8, 16}) {
                    int from = static_cast<int>((shown[i] >> shift) & 0xFF);
                    int back = static_cast<int>((green >> shift) & 0xFF);
                    int expected = back + (from - back) * alpha / 255;
                    EXPECT_NEAR(static_cast<int>((now >> shift) & 0xFF), expected, 4);
                }
            }
            display.AdvanceTime(12);
            display.PumpMessages();
        }
        if (form) {
            // The picture goes on without the form, and shown again the form has its border window.
            form->Show();
            display.PumpMessages();
            ASSERT_NE(provider->BorderForm(), nullptr);
            EXPECT_TRUE(IsWindowVisible(provider->BorderForm()->LayerHandle()));
            form->Hide();
            delete form;
        }
        for (int i = 0; i < 8; ++i) {
            display.AdvanceTime(12);
            display.PumpMessages();
        }
        EXPECT_FALSE(HideAnimationRunning());
        EXPECT_EQ(BorderTestScreenPixel(title), green);
        EXPECT_EQ(BorderTestScreenPixel(client), green);
    }
    delete below;
}

// Dragged by its caption, the form fades to the blend value as a whole, frame and client in
// one picture in the border window, and takes the place where it was let go.
TEST_F(BorderFormTest, TranslucentMoveFadesTheWholeFormAndLeavesItWhereItWasDropped) {
    auto* below = new TForm(&app);
    below->SetBorderStyle(bsNone);
    below->SetBounds(0, 0, 800, 600);
    below->SetColor(static_cast<TColor>(0x00A000));
    below->Show();
    display.PumpMessages();
    manager.AnimEffects.BlendOnMoving = TacBlendOnMoving{true, 120, 170};
    TForm* form = MakeForm();
    form->SetColor(static_cast<TColor>(0xF0F0F0));
    TsSkinProvider* provider = Skin(form);
    TacBorderForm& border = *provider->BorderForm();
    RECT before = BorderTestWindowRect(form->Handle());
    RECT layer = BorderTestWindowRect(border.LayerHandle());
    RECT shadow = border.GetShadowSize();
    POINT titleInLayer{(layer.right - layer.left) / 2, shadow.top + 6};
    POINT clientInForm{(before.right - before.left) / 2, (before.bottom - before.top) / 2};
    COLORREF titleShown = BorderTestScreenPixel(POINT{layer.left + titleInLayer.x, layer.top + titleInLayer.y});
    const COLORREF green = 0x00A000, face = ClientFace(*provider);
    auto blended = [&](COLORREF colour, int alpha, COLORREF now) {
        for (int shift : {0, 8, 16}) {
            int from = static_cast<int>((colour >> shift) & 0xFF), back = static_cast<int>((green >> shift) & 0xFF);
            if (std::abs(static_cast<int>((now >> shift) & 0xFF) - (back + (from - back) * alpha / 255)) > 4)
                return false;
        }
        return true;
    };

    bool sawBlending = false, formHidden = true, clientTranslucent = false, titleTranslucent = false;
    DragTitle(border, titleInLayer, POINT{30, 18}, 240, [&](unsigned elapsed) {
        if (provider->BlendingWhileMoving()) {
            sawBlending = true;
            // The form itself shows nothing; the border window shows all of it.
            RECT formNow = BorderTestWindowRect(form->Handle());
            formHidden = formHidden && formNow.left == before.left &&
                         WindowFromPoint(POINT{formNow.left + clientInForm.x, formNow.top + clientInForm.y}) ==
                             border.LayerHandle();
            if (elapsed >= 200) {
                RECT layerNow = BorderTestWindowRect(border.LayerHandle());
                POINT client{layerNow.left + border.GetLeftOffset() + clientInForm.x,
                             layerNow.top + border.GetTopOffset() + clientInForm.y};
                if (elapsed == 204) {
                    HBITMAP screen = CaptureScreen();
                    EXPECT_TRUE(SavePng(screen, PicturePath("border_window_translucent_move.png")));
                    DeleteObject(screen);
                }
                clientTranslucent = blended(face, 170, BorderTestScreenPixel(client));
                titleTranslucent = blended(
                    titleShown, 170,
                    BorderTestScreenPixel(POINT{layerNow.left + titleInLayer.x, layerNow.top + titleInLayer.y}));
            }
        }
    });

    EXPECT_TRUE(sawBlending);
    EXPECT_TRUE(formHidden);
    EXPECT_TRUE(clientTranslucent);
    EXPECT_TRUE(titleTranslucent);
    EXPECT_FALSE(provider->BlendingWhileMoving());
    EXPECT_EQ(provider->AnimationTimer(), nullptr);
    RECT after = BorderTestWindowRect(form->Handle());
    EXPECT_EQ(after.left, before.left + 30);
    EXPECT_EQ(after.top, before.top + 18);
    EXPECT_FALSE(GetWindowLongPtr(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
    // The border window is behind the form again, with its client hole, and all opaque.
    RECT layerAfter = BorderTestWindowRect(border.LayerHandle());
    EXPECT_EQ(layerAfter.left + border.GetLeftOffset(), after.left);
    EXPECT_EQ(layerAfter.top + border.GetTopOffset(), after.top);
    POINT clientAfter{after.left + clientInForm.x, after.top + clientInForm.y};
    EXPECT_EQ(WindowFromPoint(clientAfter), form->Handle());
    EXPECT_EQ(BorderTestScreenPixel(clientAfter), face);
    EXPECT_EQ(BorderTestScreenPixel(POINT{layerAfter.left + titleInLayer.x, layerAfter.top + titleInLayer.y}),
              titleShown);
    delete form;
    delete below;
}

// Under desktop composition the border window fades only toward a real translucency; the form
// is moved all the same.
TEST_F(BorderFormTest, UnderCompositionOnlyARealBlendValueFadesTheMove) {
    struct Case {
        const char* Name;
        bool Composition;
        std::uint8_t BlendValue;
        bool Allowed;
        bool Blends;
    } cases[] = {
        {"no composition", false, 255, true, true},
        {"composition, translucent", true, 170, true, true},
        {"composition, opaque value", true, 255, true, false},
        {"composition, form forbids", true, 170, false, false},
    };
    recordCommands = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Composition) RegisterProcedureOf("dwmapi", "DwmIsCompositionEnabled", &BorderTestCompositionOn);
        manager.AnimEffects.BlendOnMoving = TacBlendOnMoving{true, 0, c.BlendValue};
        TForm* form = MakeForm();
        TsSkinProvider* provider = Skin(form);
        provider->AllowBlendOnMoving = c.Allowed;
        RECT before = BorderTestWindowRect(form->Handle());
        TacBorderForm& border = *provider->BorderForm();
        bool blended = false;
        DragTitle(border, POINT{60, border.GetShadowSize().top + 6}, POINT{20, 10}, 60,
                  [&](unsigned) { blended = blended || provider->BlendingWhileMoving(); });
        EXPECT_EQ(blended, c.Blends);
        RECT after = BorderTestWindowRect(form->Handle());
        EXPECT_EQ(after.left, before.left + 20);
        EXPECT_EQ(after.top, before.top + 10);
        delete form;
        UnregisterLibrary("dwmapi");
    }
}

// Dragged near the work area's edge, the translucent picture's face snaps to it and the form
// lands where the picture shows it.
TEST_F(BorderFormTest, TranslucentMoveSnapsTheFaceToTheWorkArea) {
    RECT work{0, 0, 800, 560};
    display.SetWorkArea(work);
    manager.AnimEffects.BlendOnMoving = TacBlendOnMoving{true, 0, 170};
    int align = manager.SkinData().AlignOffset;
    struct Case {
        const char* Name;
        bool Snap;
        bool TopLeft;  // toward the top left corner, else the bottom right
        int Expected;  // the face's distance from those edges after the drop
    } cases[] = {
        {"top left, snapping", true, true, align},
        {"bottom right, snapping", true, false, align},
        {"top left, no snapping", false, true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeForm();
        TsSkinProvider* provider = Skin(form);
        provider->ScreenSnap = c.Snap;
        TacBorderForm& border = *provider->BorderForm();
        RECT shadow = border.GetShadowSize();
        RECT layer = BorderTestWindowRect(border.LayerHandle());
        RECT face{layer.left + shadow.left, layer.top + shadow.top, layer.right - shadow.right,
                  layer.bottom - shadow.bottom};
        POINT by = c.TopLeft ? POINT{work.left + 6 - face.left, work.top + 6 - face.top}
                             : POINT{work.right - 6 - face.right, work.bottom - 6 - face.bottom};
        DragTitle(border, POINT{60, shadow.top + 6}, by, 60);
        layer = BorderTestWindowRect(border.LayerHandle());
        face = RECT{layer.left + shadow.left, layer.top + shadow.top, layer.right - shadow.right,
                    layer.bottom - shadow.bottom};
        if (c.TopLeft) {
            EXPECT_EQ(face.left - work.left, c.Expected);
            EXPECT_EQ(face.top - work.top, c.Expected);
        } else {
            EXPECT_EQ(work.right - face.right, c.Expected);
            EXPECT_EQ(work.bottom - face.bottom, c.Expected);
        }
        RECT formRect = BorderTestWindowRect(form->Handle());
        EXPECT_EQ(formRect.left, layer.left + border.GetLeftOffset());
        EXPECT_EQ(formRect.top, layer.top + border.GetTopOffset());
        delete form;
    }
}

// With a border window the whole frame image flies to the taskbar and back in the border
// window's own layer, unsquashed; restored, the layer shows the frame behind the form again.
TEST_F(BorderFormTest, MinimizeAndRestoreFlyTheWholeFrameInTheBorderWindow) {
    manager.AnimEffects.Minimizing = TacFormAnimation{true, 150, atAero};
    TForm* form = MakeForm();
    TsSkinProvider* provider = Skin(form);
    TacBorderForm& border = *provider->BorderForm();
    const RECT layerBefore = BorderTestWindowRect(border.LayerHandle());
    const RECT formBefore = BorderTestWindowRect(form->Handle());

    provider->StartMinimizeAnimation();
    ShowWindow(form->Handle(), SW_MINIMIZE);
    display.PumpMessages();
    auto* timer = dynamic_cast<TacMinTimer*>(provider->AnimationTimer());
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(timer->FlyForm(), nullptr);
    EXPECT_FALSE(timer->OwnsFlyForm());
    EXPECT_EQ(timer->FlyForm(), border.LayerForm());
    EXPECT_TRUE(EqualRect(&timer->StartRect, &layerBefore));
    EXPECT_EQ(timer->Snapshot->Width(), layerBefore.right - layerBefore.left);
    EXPECT_EQ(timer->Snapshot->Height(), layerBefore.bottom - layerBefore.top);
    for (int i = 0; i < 30 && timer->Enabled(); ++i) {
        display.AdvanceTime(TacMinTimer::kInterval);
        display.PumpMessages();
        if (i == 2) {
            HBITMAP shot = CaptureScreen();
            EXPECT_TRUE(SavePng(shot, PicturePath("border_window_minimize_frame.png")));
            DeleteObject(shot);
        }
    }
    EXPECT_TRUE(timer->AtTaskbar);
    EXPECT_FALSE(provider->MinimizeAnimationRunning());
    EXPECT_FALSE(border.Updating);
    // Nothing of the form stays on the screen: a frame it shows lies with the iconic window,
    // off the screen.
    EXPECT_TRUE(border.LayerHandle() == nullptr || !IsWindowVisible(border.LayerHandle()) ||
                BorderTestWindowRect(border.LayerHandle()).right < 0);

    ASSERT_TRUE(provider->StartRestoreAnimation());
    ASSERT_NE(timer->FlyForm(), nullptr);
    EXPECT_EQ(timer->FlyForm(), border.LayerForm());
    for (int i = 0; i < 30 && timer->Enabled(); ++i) {
        display.AdvanceTime(TacMinTimer::kInterval);
        display.PumpMessages();
    }
    EXPECT_FALSE(provider->RestoreAnimationRunning());
    EXPECT_EQ(timer->FlyForm(), nullptr);
    EXPECT_FALSE(border.Updating);
    EXPECT_FALSE(IsIconic(form->Handle()));
    const RECT formAfter = BorderTestWindowRect(form->Handle());
    EXPECT_TRUE(EqualRect(&formAfter, &formBefore));
    ASSERT_NE(border.LayerHandle(), nullptr);
    EXPECT_TRUE(IsWindowVisible(border.LayerHandle()));
    const RECT layerAfter = BorderTestWindowRect(border.LayerHandle());
    EXPECT_TRUE(EqualRect(&layerAfter, &layerBefore));
    EXPECT_EQ(GetWindow(form->Handle(), GW_HWNDNEXT), border.LayerHandle());
    delete form;
}

// A form closed and freed while it is dragged ends the move quietly.
TEST_F(BorderFormTest, FormFreedDuringTheTranslucentMoveEndsItQuietly) {
    manager.AnimEffects.BlendOnMoving = TacBlendOnMoving{true, 0, 170};
    TForm* form = MakeForm();
    TsSkinProvider* provider = Skin(form);
    RECT layer = BorderTestWindowRect(provider->BorderForm()->LayerHandle());
    POINT from{(layer.left + layer.right) / 2, layer.top + provider->BorderForm()->GetShadowSize().top + 6};
    TTimer sampler(nullptr);
    bool freed = false;
    sampler.SetInterval(12);
    sampler.SetOnTimer([&](TObject*) {
        if (!freed) {
            freed = true;
            delete form;
            return;
        }
        sampler.SetEnabled(false);
        display.MouseUp();
    });
    display.MoveMouse(from.x, from.y);
    display.MouseDown();
    display.PumpMessages();
    display.AdvanceTime(1000);
    display.PumpMessages();
    EXPECT_TRUE(freed);
    int visible = 0;
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w)) ++visible;
    EXPECT_EQ(visible, 0);
}

// A contact sheet: the form with its border window over a plain desktop, active and inactive.
// A skin change of a form with a border window: the new picture, frame and shadow included,
// fades in over the old one, which the border window holds until it gives way near the end.
TEST_F(BorderFormTest, ASkinChangeFadesTheNewFrameInOverTheOld) {
    const TsFormSkinning formSkinning;
    manager.AnimEffects.SkinChanging = TacFormAnimation{true, 96, atFading};
    TForm* form = MakeForm();
    TsSkinProvider* provider = Skin(form);
    ASSERT_NE(provider->BorderForm(), nullptr);
    const POINT title = TitleMiddle(*provider->BorderForm(), 12);
    const COLORREF before = BorderTestScreenPixel(title);
    RECT layer = BorderTestWindowRect(provider->BorderForm()->LayerHandle());
    const int width = layer.right - layer.left, height = layer.bottom - layer.top;
    std::vector<COLORREF> titles;
    std::vector<std::unique_ptr<TBitmap>> strip;
    auto watchFrame = [&] {
        titles.push_back(BorderTestScreenPixel(title));
        auto shot = std::make_unique<TBitmap>(width, height, pf32bit);
        HBITMAP screen = CaptureScreen();
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, screen);
        BitBlt(shot->Canvas().Handle(), 0, 0, width, height, dc, layer.left, layer.top, SRCCOPY);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(screen);
        strip.push_back(std::move(shot));
    };
    {
        test::WatchingFrames watching(display.Clock(), watchFrame);
        manager.SetHueOffset(120);
    }
    display.PumpMessages();
    TBitmap sheet(width * 3, height * 3, pf32bit);
    for (size_t i = 0; i < strip.size(); ++i)
        BitBlt(sheet.Canvas().Handle(), static_cast<int>(i % 3) * width, static_cast<int>(i / 3) * height, width,
               height, strip[i]->Canvas().Handle(), 0, 0, SRCCOPY);
    EXPECT_TRUE(SavePng(sheet.Handle(), PicturePath("border_window_skin_change.png")));
    // The border window then shows the new frame as the last frame did, not the old picture.
    {
        watchFrame();
        TBitmap& after = *strip.back();
        TBitmap& lastFrame = *strip[strip.size() - 2];
        int differing = 0;
        for (int y = 0; y < height; ++y) {
            const auto* shown = reinterpret_cast<const std::uint32_t*>(after.ScanLine(y));
            const auto* faded = reinterpret_cast<const std::uint32_t*>(lastFrame.ScanLine(y));
            for (int x = 0; x < width; ++x) differing += ((shown[x] ^ faded[x]) & 0xFFFFFFu) != 0;
        }
        EXPECT_EQ(differing, 0);
        strip.pop_back();
        titles.pop_back();
    }
    const COLORREF after = BorderTestScreenPixel(title);
    ASSERT_NE(before, after);
    ASSERT_EQ(titles.size(), 9u);
    auto distance = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
               std::abs(GetBValue(a) - GetBValue(b));
    };
    // First nearly the old title, half-way between both, last the new one.
    EXPECT_LT(distance(titles.front(), before), distance(titles.front(), after));
    EXPECT_GT(distance(titles[4], before), 0);
    EXPECT_GT(distance(titles[4], after), 0);
    EXPECT_LE(distance(titles.back(), after), 3);
    // Afterwards the form and its border window, nothing else, and the border window follows
    // the form again.
    int shown = 0;
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w)) ++shown;
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(provider->BorderForm()->Updating);
}

TEST_F(BorderFormTest, ContactSheetOfAFormWithItsBorderWindow) {
    auto* below = new TForm(&app);
    below->SetBorderStyle(bsNone);
    below->SetBounds(0, 0, 800, 600);
    below->SetColor(static_cast<TColor>(0xE0D8C8));
    below->Show();
    display.PumpMessages();
    TForm* form = MakeForm();
    form->SetColor(static_cast<TColor>(0xF0F0F0));
    TsSkinProvider* provider = Skin(form);
    provider->TitleButtons().Add().SetGlyph(FilledBitmap(10, 10, 0xFF2F6FB0u).get());
    provider->AddedTitle().SetText("- border window");
    form->SetBounds(150, 120, 362, 240);
    display.PumpMessages();
    const int cellWidth = 362 + 80, cellHeight = 240 + 80;
    RECT formRect = BorderTestWindowRect(form->Handle());
    POINT cellOrigin{formRect.left - 40, formRect.top - 40};

    TBitmap sheet(cellWidth * 2, cellHeight, pf32bit);
    auto capture = [&](int column, int row) {
        HBITMAP screen = CaptureScreen();
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, screen);
        BitBlt(sheet.Canvas().Handle(), column * cellWidth, row * cellHeight, cellWidth, cellHeight, dc, cellOrigin.x,
               cellOrigin.y, SRCCOPY);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(screen);
    };
    auto look = [&](bool active) {
        SendMessage(form->Handle(), WM_NCACTIVATE, active ? 1 : 0, 0);
        display.PumpMessages();
    };
    capture(0, 0);
    look(false);
    capture(1, 0);

    EXPECT_TRUE(SavePng(sheet.Handle(), PicturePath("border_window_sheet.png")));

    // The form was made wider after it was skinned: its shape follows, so that nothing of the
    // desktop shows between the client area and the frame, in either look.
    POINT clientOrigin{0, 0};
    ClientToScreen(form->Handle(), &clientOrigin);
    RECT client{};
    GetClientRect(form->Handle(), &client);
    RECT layerRect = BorderTestWindowRect(provider->BorderForm()->LayerHandle());
    int rightFace = layerRect.right - provider->BorderForm()->GetShadowSize().right;
    for (int column = 0; column < 2; ++column) {
        // The client shows the skin's face of each look (the active one first): the frame is
        // painted around it.
        POINT centre{clientOrigin.x + client.right / 2 - cellOrigin.x,
                     clientOrigin.y + client.bottom / 2 - cellOrigin.y};
        const TsGeneralData& section =
            manager.Tables().Sections.at(static_cast<size_t>(provider->SkinData().SectionIndex));
        const auto face = static_cast<COLORREF>(
            ColorToRGB(static_cast<TColor>(column == 0 && section.StateCount > 1 ? section.HotColor : section.Color)));
        EXPECT_EQ(GetPixel(sheet.Canvas().Handle(), column * cellWidth + centre.x, centre.y), face)
            << "column " << column;
        for (int y : {clientOrigin.y + 10, clientOrigin.y + client.bottom / 2, clientOrigin.y + client.bottom - 3})
            for (int x = clientOrigin.x; x < rightFace; ++x) {
                COLORREF pixel =
                    GetPixel(sheet.Canvas().Handle(), column * cellWidth + x - cellOrigin.x, y - cellOrigin.y);
                ASSERT_NE(pixel, static_cast<COLORREF>(0xE0D8C8)) << "column " << column << " x " << x << " y " << y;
            }
    }

    // Around the frame the picture is the skin's translucent shadow; the desktop further out is
    // untouched.
    TBitmap& image = *provider->SkinData().CacheBitmap;
    RECT shadow = provider->BorderForm()->GetShadowSize();
    ASSERT_GT(shadow.left, 0);
    std::uint32_t cast = PixelAt(image, shadow.left - 1, image.Height() / 2);
    EXPECT_GT(cast >> 24, 0u);
    EXPECT_LT(cast >> 24, 255u);
    EXPECT_EQ(PixelAt(image, shadow.left, image.Height() / 2) >> 24, 255u);
    EXPECT_EQ(GetPixel(sheet.Canvas().Handle(), 5, cellHeight / 2), static_cast<COLORREF>(0xE0D8C8));
    delete form;
    delete below;
}

}  // namespace
}  // namespace parch::test
