// Parchdesk's skin manager as the main window stores it, and what its settings show: the main
// window and the file dialog fading in frame by frame on the virtual clock, and the layered
// border window with its shadow around the main window.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "framework/Timer.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/win/Clock.h"
#include "platform/win/Dialogs.h"
#include "platform/win/Messages.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "resources/EmbeddedResources.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/frames/sBorderForm.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/app/DesktopFixture.h"
#include "tests/skin/engine/AnimationFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

using test::DesktopFixture;

COLORREF PixelOfBitmap(HBITMAP bitmap, POINT at) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF pixel = GetPixel(dc, at.x, at.y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return pixel;
}

COLORREF PixelOfScreen(POINT at) {
    HBITMAP screen = CaptureScreen();
    const COLORREF pixel = PixelOfBitmap(screen, at);
    DeleteObject(screen);
    return pixel;
}

// The screen as it was when made, for the pixels a window later covers.
class ScreenBefore {
public:
    ScreenBefore() : screen_(CaptureScreen()) {}
    ~ScreenBefore() { DeleteObject(screen_); }
    ScreenBefore(const ScreenBefore&) = delete;
    ScreenBefore& operator=(const ScreenBefore&) = delete;
    COLORREF Pixel(POINT at) const { return PixelOfBitmap(screen_, at); }

private:
    HBITMAP screen_;
};

int ChannelOf(COLORREF c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

int Brightness(COLORREF c) {
    return ChannelOf(c, 0) + ChannelOf(c, 8) + ChannelOf(c, 16);
}

// The constant alpha a frame was shown with, from the pixel it gave over a known background,
// read on the channel where picture and background differ most.
int FrameAlpha(COLORREF shown, COLORREF background, COLORREF picture) {
    int best = 0;
    for (int shift : {0, 8, 16})
        if (std::abs(ChannelOf(picture, shift) - ChannelOf(background, shift)) >
            std::abs(ChannelOf(picture, best) - ChannelOf(background, best)))
            best = shift;
    const int way = ChannelOf(picture, best) - ChannelOf(background, best);
    return way == 0 ? -1 : (ChannelOf(shown, best) - ChannelOf(background, best)) * 255 / way;
}

RECT ScreenRectOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

POINT CentreOf(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool IsLayeredWindow(HWND window) {
    return (GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

// The alphas of a 100 ms fade: a frame every 12 ms, an eighth more each, the last one held.
const std::vector<int> kFadeOf100Ms{32, 64, 96, 128, 159, 191, 223, 255, 255};

class SkinEffectsTest : public DesktopFixture {
protected:
    // Runs show() with look() called at each frame of an animation it starts.
    void SeeingFrames(const std::function<void()>& look, const std::function<void()>& show) {
        SetClock(std::make_shared<test::FrameWatchClock>(display.Clock(), look));
        struct Restore {
            HeadlessDisplay& display;
            ~Restore() {
                SetClock(std::shared_ptr<Clock>(&display.Clock(), [](Clock*) {}));
            }
        } restore{display};
        show();
    }

    // The frames' alphas at `at` on the screen, against the background and the final picture.
    static void ExpectFadeIn(const std::vector<COLORREF>& frames, COLORREF background, COLORREF shown,
                             const char* what) {
        ASSERT_GT(std::abs(Brightness(shown) - Brightness(background)), 60)
            << what << ": the point shows little contrast";
        ASSERT_EQ(frames.size(), kFadeOf100Ms.size()) << what;
        for (std::size_t i = 0; i < frames.size(); ++i)
            EXPECT_NEAR(FrameAlpha(frames[i], background, shown), kFadeOf100Ms[i], 6) << what << ", frame " << i;
    }
};

TEST_F(SkinEffectsTest, StoredManagerCarriesTheWindowsSettings) {
    RunDesktop([&](TMainForm& form) {
        ASSERT_NE(form.sSkinManager1, nullptr);
        TsSkinManager& manager = *form.sSkinManager1;
        EXPECT_TRUE(manager.ExtendedBorders());
        EXPECT_TRUE(manager.Active());
        EXPECT_EQ(manager.SkinName(), kInternalSkinName);
        EXPECT_EQ(manager.SkinDirectory(), program.Path()) << "the program folder replaces the stored one";

        TacAnimEffects& effects = manager.AnimEffects;
        EXPECT_EQ(effects.Buttons.Events,
                  BtnEventBit(beMouseLeave) | BtnEventBit(beMouseDown) | BtnEventBit(beMouseUp));
        const struct {
            const char* Name;
            const TacFormAnimation& Animation;
            bool Active;
            int Time;
            TacAnimType Mode;
        } animations[] = {
            {"DialogShow", effects.DialogShow, true, 100, atAero},
            {"FormShow", effects.FormShow, true, 100, atAero},
            {"FormHide", effects.FormHide, true, 100, atAero},
            {"DialogHide", effects.DialogHide, true, 100, atAero},
            {"PageChange", effects.PageChange, true, 100, atAero},
            {"Minimizing", effects.Minimizing, false, 200, atAero},
            {"SkinChanging", effects.SkinChanging, true, 100, atFading},
        };
        for (const auto& a : animations) {
            EXPECT_EQ(a.Animation.Active, a.Active) << a.Name;
            EXPECT_EQ(a.Animation.Time, a.Time) << a.Name;
            EXPECT_EQ(a.Animation.Mode, a.Mode) << a.Name;
        }

        using Classes = std::vector<std::string>;
        const struct {
            int Kind;
            Classes Names;
        } foreign[] = {
            {0,
             {"TEdit", "TMemo", "TMaskEdit", "TLabeledEdit", "THotKey", "TListBox", "TCheckListBox", "TRichEdit",
              "TDateTimePicker"}},
            {1, {"TButton"}},
            {2, {"TBitBtn"}},
            {3, {"TCheckBox", "TRadioButton", "TGroupButton"}},
            {4, {"TComboBox", "TColorBox"}},
            {5, {"TStringGrid", "TDrawGrid"}},
            {6, {"TGroupBox", "TRadioGroup"}},
            {7, {"TListView"}},
            {8, {"TPanel"}},
            {9, {"TTreeView"}},
            {10, {}},
            {13, {"TPageControl"}},
            {14, {"TTabControl"}},
            {15, {"TToolBar"}},
            {16, {"TStatusBar"}},
            {17, {"TSpeedButton"}},
            {18, {"TScrollBox"}},
            {19, {"TUpDown"}},
        };
        for (const auto& f : foreign) {
            Classes listed;
            for (const std::string& name : manager.ThirdLists(f.Kind))
                if (!Trim(name).empty()) listed.push_back(name);
            EXPECT_EQ(listed, f.Names) << "kind " << f.Kind;
        }

        EXPECT_EQ(manager.MenuSupport.IcoLineSkin, "ICOLINE");
        TFont& lineFont = manager.MenuSupport.ExtraLineFont();
        EXPECT_EQ(lineFont.Name(), "MS Sans Serif");
        EXPECT_EQ(lineFont.Height(), -11);
        EXPECT_EQ(lineFont.Color(), clWindowText);

        ASSERT_EQ(manager.InternalSkins().Count(), 1);
        const TsStoredSkin& skin = manager.InternalSkins().Items(0);
        EXPECT_EQ(skin.Name, kInternalSkinName);
        EXPECT_EQ(skin.Data, ReadEmbeddedResource(kInternalSkinResource));
        EXPECT_EQ(skin.Shadow1Color, 0);
        EXPECT_EQ(skin.Shadow1Offset, 0);
        EXPECT_EQ(skin.Shadow1Transparency, 0);
    });
}

// The first top-level window of the class, shown or not.
HWND TopLevelOfClass(const char* className) {
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        char name[64] = {};
        GetClassName(w, name, sizeof name);
        if (std::string(name) == className) return w;
    }
    return nullptr;
}

// The window grows out of its middle as it fades in: the point looked at lies in the middle of
// the preview's face, which covers the same point of the picture in every frame.
TEST_F(SkinEffectsTest, MainWindowFadesIn) {
    std::vector<COLORREF> frames;
    bool formDrawnDuringShow = false;
    bool borderWindowDuringShow = false;
    RECT pictureRect{};
    std::unique_ptr<ScreenBefore> before;
    POINT point{};
    ShowMainWindow = [&](TMainForm& form) {
        Pump();
        before = std::make_unique<ScreenBefore>();
        SeeingFrames(
            [&] {
                TControl& face = *form.sPanelContent;
                point = face.ClientToScreen(POINT{face.Width() / 2, face.Height() / 2});
                frames.push_back(PixelOfScreen(point));
                formDrawnDuringShow = formDrawnDuringShow || !IsLayeredWindow(form.Handle());
                const TacBorderForm* border = form.sSkinProvider1->BorderForm();
                borderWindowDuringShow = borderWindowDuringShow ||
                                         (border && border->LayerHandle() && IsWindowVisible(border->LayerHandle()));
                if (HWND picture = TopLevelOfClass("TacShowHelperForm")) pictureRect = ScreenRectOf(picture);
                if (frames.size() == 4) SaveScreen("main_window_mid_fade");
            },
            [&] { form.Show(); });
    };
    RunDesktop([&](TMainForm& form) {
        ASSERT_NE(before, nullptr);
        ExpectFadeIn(frames, before->Pixel(point), PixelOfScreen(point), "main window");
        EXPECT_FALSE(formDrawnDuringShow) << "the window itself stays transparent while its picture fades in";
        EXPECT_FALSE(borderWindowDuringShow) << "the picture holds borders and shadow until the window is back";
        ASSERT_NE(form.sSkinProvider1->BorderForm(), nullptr);
        const RECT layer = ScreenRectOf(form.sSkinProvider1->BorderForm()->LayerHandle());
        EXPECT_EQ(std::vector<LONG>({pictureRect.left, pictureRect.top, pictureRect.right, pictureRect.bottom}),
                  std::vector<LONG>({layer.left, layer.top, layer.right, layer.bottom}))
            << "the picture stood where the border window then shows the frame";
        EXPECT_FALSE(IsLayeredWindow(form.Handle())) << "afterwards the window draws itself again";
        EXPECT_FALSE(SkinPaintingSuspended());
    });
}

// The file dialog of "Add PDF" is a system dialog: it fades in as dialogs do.
TEST_F(SkinEffectsTest, FileDialogFadesIn) {
    RunDesktop([&](TMainForm& form) {
        // The dialog comes up centred on the window, kept on the screen: with the window almost
        // wholly beyond the screen's left edge, the dialog's middle fades in over the bare desktop.
        form.SetBounds(40 - form.Width(), 0, form.Width(), form.Height());
        Pump();
        const ScreenBefore before;
        std::vector<COLORREF> frames;
        POINT point{};
        bool watching = true;
        COLORREF shown = 0;
        auto* closer = new TTimer(&form);
        closer->SetInterval(20);
        closer->SetOnTimer([&](TObject*) {
            HWND dialog = TopLevelOfClass("#32770");
            if (!dialog || !IsWindowVisible(dialog) || SkinPaintingSuspended()) return;
            closer->SetEnabled(false);
            watching = false;
            Pump();
            shown = PixelOfScreen(point);
            SaveScreen("file_dialog_shown");
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        SeeingFrames(
            [&] {
                HWND dialog = TopLevelOfClass("#32770");
                if (!watching || !dialog) return;
                point = CentreOf(ScreenRectOf(dialog));
                frames.push_back(PixelOfScreen(point));
                if (frames.size() == 4) SaveScreen("file_dialog_mid_fade");
            },
            [&] {
                form.Prompts().DesktopPrompts::ChooseFiles("Add PDF", "Portable Document Format (*.pdf)|*.pdf", true);
            });
        ExpectFadeIn(frames, before.Pixel(point), shown, "file dialog");
    });
}

// The main window's one title button has neither skin picture nor glyph: it takes its place
// left of the caption buttons, lights up as a title button under the mouse, and the title shows
// nothing on it.
TEST_F(SkinEffectsTest, MainWindowTitleButtonStandsEmptyBesideTheCaptionButtons) {
    RunDesktop([&](TMainForm& form) {
        ASSERT_NE(form.sSkinProvider1, nullptr);
        TsSkinProvider& provider = *form.sSkinProvider1;
        ASSERT_EQ(provider.TitleButtons().Count(), 1);
        TsTitleButton& button = provider.TitleButtons().Items(0);
        provider.LayOutTitleButtons();
        const RECT user = button.Button.Rect;
        ASSERT_GT(user.right, user.left);
        ASSERT_GT(user.bottom, user.top);
        for (int code : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}) {
            const RECT caption = provider.CaptionButton(code).Rect;
            if (caption.right > caption.left) {
                EXPECT_LE(user.right, caption.left) << code;
            }
        }

        // Under the mouse it is the hot title button.
        ASSERT_NE(provider.BorderForm(), nullptr);
        const RECT image = ScreenRectOf(provider.BorderForm()->LayerHandle());
        const POINT over{image.left + (user.left + user.right) / 2, image.top + (user.top + user.bottom) / 2};
        display.MoveMouse(over.x, over.y);
        Pump();
        EXPECT_EQ(provider.HotCode(), kUserTitleButtonHitBase);
        // Onto a control of the window: the button's fade sees the mouse gone and lets it go.
        display.MoveMouse(image.left + (image.right - image.left) / 2, image.bottom - 40);
        Pump();
        for (int i = 0; i < 30 && provider.HotCode() != 0; ++i) {
            display.AdvanceTime(20);
            Pump();
        }
        EXPECT_EQ(provider.HotCode(), 0);

        // Its place in the title is painted as if it were not there.
        auto buttonPixels = [&] {
            provider.SkinData().BackgroundDirty = true;
            provider.PaintAll();
            std::vector<std::uint32_t> pixels;
            for (int y = user.top; y < user.bottom; ++y)
                for (int x = user.left; x < user.right; ++x)
                    pixels.push_back(test::PixelAt(*provider.SkinData().CacheBitmap, x, y));
            return pixels;
        };
        const std::vector<std::uint32_t> shown = buttonPixels();
        button.SetVisible(false);
        EXPECT_EQ(buttonPixels(), shown);
        button.SetVisible(true);
    });
}

TEST_F(SkinEffectsTest, MainWindowHasALayeredBorderWindowWithItsShadow) {
    RunDesktop([&](TMainForm& form) {
        // A white desktop under everything, for the shadow to show on.
        auto* desktop = new TForm(&form);
        desktop->SetBorderStyle(bsNone);
        desktop->SetColor(clWhite);
        desktop->Tag = kHelperFormTag;  // no skin of its own
        desktop->SetBounds(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        SetWindowLongPtr(desktop->Handle(), GWL_EXSTYLE,
                         GetWindowLongPtr(desktop->Handle(), GWL_EXSTYLE) | WS_EX_NOACTIVATE);
        ShowWindow(desktop->Handle(), SW_SHOWNOACTIVATE);
        SetWindowPos(desktop->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        Pump();
        ASSERT_NE(form.sSkinProvider1, nullptr);
        TacBorderForm* border = form.sSkinProvider1->BorderForm();
        ASSERT_NE(border, nullptr);
        HWND layer = border->LayerHandle();
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(IsWindowVisible(layer));
        EXPECT_TRUE(IsLayeredWindow(layer));
        EXPECT_EQ(GetWindow(layer, GW_OWNER), form.Handle());

        const RECT shadow = border->GetShadowSize();
        const RECT formRect = ScreenRectOf(form.Handle());
        const RECT layerRect = ScreenRectOf(layer);
        EXPECT_EQ(layerRect.left + border->GetLeftOffset(), formRect.left);
        EXPECT_EQ(layerRect.top + border->GetTopOffset(), formRect.top);
        EXPECT_GT(shadow.left, 0);
        EXPECT_GT(shadow.right, 0);
        EXPECT_GT(shadow.bottom, 0);
        SaveScreen("main_window_border_shadow");
        // The shadow darkens the desktop beside the window, nearer the window the more.
        const int middle = (layerRect.top + layerRect.bottom) / 2;
        const COLORREF desktopPixel = PixelOfScreen(POINT{layerRect.right + 40, middle});
        const COLORREF farShadow = PixelOfScreen(POINT{layerRect.right - 1, middle});
        const COLORREF nearShadow = PixelOfScreen(POINT{layerRect.right - shadow.right, middle});
        EXPECT_LT(Brightness(farShadow), Brightness(desktopPixel)) << "outer edge of the shadow";
        EXPECT_LT(Brightness(nearShadow), Brightness(farShadow)) << "the shadow deepens towards the window";
        EXPECT_EQ(WindowFromPoint(POINT{layerRect.right - shadow.right / 2, middle}), layer);
    });
}

}  // namespace
}  // namespace parch
