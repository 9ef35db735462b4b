// A skinned form's own animations on the virtual clock: the show fading in over frames that a
// watching clock records from the screen, the hide fading its snapshot out after the form is
// gone, the minimize flying a picture to the taskbar and back, and the translucent move.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/Timer.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/win/Compositor.h"
#include "platform/win/DefWindowProc.h"
#include "platform/win/Input.h"
#include "platform/win/Layered.h"
#include "platform/win/Messages.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acSystemSettings.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/frames/sFormSkinning.h"
#include "skin/frames/sWindowAnimTimers.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/engine/AnimationFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"
#include "skin/frames/sBorderForm.h"
#include "tests/skin/frames/MouseDragFixture.h"

namespace parch::test {
namespace {

COLORREF ScreenPixel(POINT at) {
    HBITMAP screen = CaptureScreen();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, screen);
    COLORREF pixel = GetPixel(dc, at.x, at.y);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(screen);
    return pixel;
}

int Channel(COLORREF c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

// The constant alpha a frame was shown with, from the pixel it gave over a known background.
int AlphaFromPixels(COLORREF shown, COLORREF background, COLORREF picture) {
    int best = 0;
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(picture, shift) - Channel(background, shift)) >
            std::abs(Channel(picture, best) - Channel(background, best)))
            best = shift;
    int way = Channel(picture, best) - Channel(background, best);
    return way == 0 ? -1 : (Channel(shown, best) - Channel(background, best)) * 255 / way;
}

bool IsLayered(HWND window) {
    return (GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

LRESULT TaskbarStripProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class FormAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadInternalSkin(manager);
        manager.AnimEffects.FormShow = TacFormAnimation{true, 100, atFading};
        manager.AnimEffects.FormHide = TacFormAnimation{false, 0, atFading};
        manager.AnimEffects.Minimizing = TacFormAnimation{true, 150, atAero};
    }
    void TearDown() override {
        SetClock(std::shared_ptr<Clock>(&display.Clock(), [](Clock*) {}));
        if (taskbar != nullptr) DestroyWindow(taskbar);
    }

    // A skinned form at (100, 100), 320 x 200, not shown yet.
    TForm* MakeForm() {
        auto* form = new TForm(&app);
        form->SetBorderStyle(bsSizeable);
        form->SetBounds(100, 100, 320, 200);
        form->SetCaption("Parchwise");
        provider = new TsSkinProvider(form);
        return form;
    }
    // Shows the form, calling look() with each frame of its show on the screen.
    void ShowWatched(TForm* form, std::function<void()> look) {
        {
            WatchingFrames watching(display.Clock(), std::move(look));
            form->Show();
        }
        display.PumpMessages();
    }
    void Tick(unsigned ms, int times = 1) {
        for (int i = 0; i < times; ++i) {
            display.AdvanceTime(ms);
            display.PumpMessages();
        }
    }
    // A taskbar strip along the bottom of the screen, as the shell has one.
    void MakeTaskbar() {
        WNDCLASSEX wc;
        wc.lpfnWndProc = &TaskbarStripProc;
        wc.lpszClassName = "Shell_TrayWnd";
        RegisterClassEx(&wc);
        taskbar = CreateWindowEx(WS_EX_TOPMOST, "Shell_TrayWnd", "", WS_POPUP, 0, 560, 800, 40, nullptr, nullptr,
                                 nullptr, nullptr);
        ShowWindow(taskbar, SW_SHOWNA);
    }
    // A form shown at once (no show animation) beside a taskbar at the bottom.
    TForm* ShowFormBesideTaskbar() {
        MakeTaskbar();
        manager.AnimEffects.FormShow.Active = false;
        TForm* form = MakeForm();
        form->Show();
        display.PumpMessages();
        return form;
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
    TsSkinProvider* provider = nullptr;
    HWND taskbar = nullptr;
};

// ---- Show

TEST_F(FormAnimationTest, ShowFadesTheFormInOverNineFramesAndHandsTheScreenBack) {
    TForm* form = MakeForm();
    POINT centre{260, 220};
    COLORREF background = ScreenPixel(centre);
    std::vector<COLORREF> frames;
    std::vector<std::unique_ptr<TBitmap>> strip;
    int windowsDuringShow = 0;
    bool formDrawnDuringShow = false;
    std::uint64_t start = display.Clock().NowMs();
    ShowWatched(form, [&] {
        frames.push_back(ScreenPixel(centre));
        windowsDuringShow = std::max(windowsDuringShow, VisibleTopLevelWindowCount());
        formDrawnDuringShow = formDrawnDuringShow || IsWindowVisible(form->Handle());
        // The whole screen region of the form, kept for the strip.
        auto shot = std::make_unique<TBitmap>(320, 200, pf32bit);
        HBITMAP screen = CaptureScreen();
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, screen);
        BitBlt(shot->Canvas().Handle(), 0, 0, 320, 200, dc, 100, 100, SRCCOPY);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(screen);
        strip.push_back(std::move(shot));
    });
    EXPECT_EQ(display.Clock().NowMs() - start, 9u * 12u);
    COLORREF shown = ScreenPixel(centre);
    ASSERT_GT(std::abs(Channel(shown, 0) - Channel(background, 0)) +
                  std::abs(Channel(shown, 8) - Channel(background, 8)) +
                  std::abs(Channel(shown, 16) - Channel(background, 16)),
              60);

    std::vector<int> expected{32, 64, 96, 128, 159, 191, 223, 255, 255};
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_NEAR(AlphaFromPixels(frames[i], background, shown), expected[i], 4) << "frame " << i;

    // Meanwhile the form was frozen and one helper window showed it; afterwards only the form is
    // there, drawn by itself, not layered and not frozen.
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_FALSE(IsLayered(form->Handle()));
    EXPECT_FALSE(SkinPaintingSuspended());
    EXPECT_FALSE(provider->InAnimation());
    EXPECT_EQ(VisibleTopLevelWindowCount(), 1);
    EXPECT_EQ(windowsDuringShow, 1);
    EXPECT_FALSE(formDrawnDuringShow);

    // The frames side by side, for looking at.
    TBitmap sheet(320 * 3, 200 * 3, pf32bit);
    for (size_t i = 0; i < strip.size(); ++i)
        BitBlt(sheet.Canvas().Handle(), static_cast<int>(i % 3) * 320, static_cast<int>(i / 3) * 200, 320, 200,
               strip[i]->Canvas().Handle(), 0, 0, SRCCOPY);
    EXPECT_TRUE(SavePng(sheet.Handle(), PicturePath("form_show_frames.png")));
}

// With a border window the show fades in the whole frame picture, the extended title above the
// form's own window included, every part at one opacity; the border window then shows it on as
// the last frame did.
TEST_F(FormAnimationTest, ShowWithABorderWindowFadesTheWholeFramePictureIn) {
    manager.SetExtendedBorders(true);
    TForm* form = MakeForm();
    const POINT extended{260, 98};  // above the form's window, in the extended title
    const POINT centre{260, 220};
    const COLORREF background = ScreenPixel(centre);
    ASSERT_EQ(ScreenPixel(extended), background);
    std::vector<std::pair<COLORREF, COLORREF>> frames;
    int windowsDuringShow = 0;
    ShowWatched(form, [&] {
        frames.push_back({ScreenPixel(extended), ScreenPixel(centre)});
        windowsDuringShow = std::max(windowsDuringShow, VisibleTopLevelWindowCount());
    });
    ASSERT_NE(provider->BorderForm(), nullptr);
    const COLORREF extendedShown = ScreenPixel(extended);
    const COLORREF centreShown = ScreenPixel(centre);
    ASSERT_NE(extendedShown, background) << "the extended title shows once the form is up";
    ASSERT_FALSE(frames.empty());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_NEAR(AlphaFromPixels(frames[i].first, background, extendedShown),
                    AlphaFromPixels(frames[i].second, background, centreShown), 4)
            << "frame " << i;
    EXPECT_EQ(frames.back().first, extendedShown);
    EXPECT_EQ(windowsDuringShow, 1) << "one picture showed the frames";
    EXPECT_EQ(VisibleTopLevelWindowCount(), 2) << "the form and its border window";
    delete form;
}

TEST_F(FormAnimationTest, ShowWithoutAStepOrWithoutAnimationAppearsAtOnce) {
    struct Case {
        const char* name;
        bool active;
        int time;
        bool allow;
    } cases[] = {{"time 11", true, 11, true}, {"effect off", false, 100, true}, {"form forbids", true, 100, false}};
    for (const Case& c : cases) {
        manager.AnimEffects.FormShow = TacFormAnimation{c.active, c.time, atAero};
        TForm* form = MakeForm();
        provider->AllowAnimation = c.allow;
        int sleeps = 0;
        ShowWatched(form, [&] { ++sleeps; });
        EXPECT_EQ(sleeps, 0) << c.name;
        EXPECT_TRUE(IsWindowVisible(form->Handle())) << c.name;
        EXPECT_FALSE(IsLayered(form->Handle())) << c.name;
        EXPECT_EQ(VisibleTopLevelWindowCount(), 1) << c.name;
        delete form;
    }
}

TEST_F(FormAnimationTest, AeroShowGrowsFromTheMiddleAndAFormWithAlphaBlendKeepsItsValue) {
    manager.AnimEffects.FormShow = TacFormAnimation{true, 96, atAero};
    TForm* form = MakeForm();
    form->SetAlphaBlend(true);
    form->SetAlphaBlendValue(200);
    POINT corner{104, 150};  // inside the form, outside the first frame's eighth inset
    POINT middle{260, 200};
    COLORREF background = ScreenPixel(corner);
    std::vector<bool> cornerShown;
    std::vector<bool> middleShown;
    ShowWatched(form, [&] {
        cornerShown.push_back(ScreenPixel(corner) != background);
        middleShown.push_back(ScreenPixel(middle) != background);
    });
    ASSERT_EQ(cornerShown.size(), 9u);
    EXPECT_FALSE(cornerShown.front());
    EXPECT_TRUE(cornerShown.back());
    EXPECT_TRUE(middleShown.front());
    EXPECT_TRUE(form->AlphaBlend());
    EXPECT_EQ(form->AlphaBlendValue(), 200);
    BYTE alpha = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(form->Handle(), nullptr, &alpha, nullptr));
    EXPECT_EQ(alpha, 200);
    EXPECT_EQ(VisibleTopLevelWindowCount(), 1);
}

// ---- Hide

TEST_F(FormAnimationTest, HideFadesASnapshotWhereTheFormWasAndLeavesNothingBehind) {
    manager.AnimEffects.FormShow.Active = false;
    manager.AnimEffects.FormHide = TacFormAnimation{true, 60, atFading};
    TForm* form = MakeForm();
    form->Show();
    display.PumpMessages();
    POINT centre{260, 220};
    COLORREF shown = ScreenPixel(centre);

    form->Hide();
    EXPECT_FALSE(IsWindowVisible(form->Handle()));
    ASSERT_TRUE(HideAnimationRunning());
    // Still the form's picture on screen, fading on the hide timer.
    EXPECT_NE(ScreenPixel(centre), shown);  // the first frame has already stepped down
    std::vector<int> alphas{HideAnimationAlpha()};
    for (int i = 0; i < 8 && HideAnimationRunning(); ++i) {
        Tick(12);
        if (HideAnimationRunning()) alphas.push_back(HideAnimationAlpha());
    }
    EXPECT_EQ(alphas, (std::vector<int>{204, 153, 102, 51, 0, 0}));
    EXPECT_FALSE(HideAnimationRunning());
    EXPECT_EQ(VisibleTopLevelWindowCount(), 0);
    EXPECT_FALSE(SkinPaintingSuspended());

    // The fading picture does not depend on the form: freeing it meanwhile changes nothing.
    form->Show();
    display.PumpMessages();
    form->Hide();
    ASSERT_TRUE(HideAnimationRunning());
    delete form;
    for (int i = 0; i < 8; ++i) Tick(12);
    EXPECT_FALSE(HideAnimationRunning());
    EXPECT_EQ(VisibleTopLevelWindowCount(), 0);
}

// A form closed fades out whether its close hides it or frees it (freed, it is no longer painted
// when it disappears: its picture is the one it showed when it closed), closed by the program or
// through the window's close. A refused close leaves the form as it was.
TEST_F(FormAnimationTest, ClosingFadesTheFormOutWhetherItIsHiddenOrFreed) {
    manager.AnimEffects.FormShow.Active = false;
    manager.AnimEffects.FormHide = TacFormAnimation{true, 60, atFading};
    const POINT centre{260, 220};
    const COLORREF desktop = ScreenPixel(centre);
    const struct {
        const char* name;
        TCloseAction action;
        bool windowClose;
    } cases[] = {{"hidden", caHide, false},
                 {"freed", caFree, false},
                 {"freed through the window's close", caFree, true},
                 {"refused", caNone, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TCloseAction action = c.action;
        TForm* form = MakeForm();
        bool freed = false;
        form->OnClose = [action](TObject*, TCloseAction& chosen) { chosen = action; };
        form->OnDestroy = [&freed](TObject*) { freed = true; };
        form->Show();
        display.PumpMessages();
        const COLORREF shown = ScreenPixel(centre);
        ASSERT_NE(shown, desktop);

        if (c.windowClose)
            PostMessage(form->Handle(), WM_CLOSE, 0, 0);
        else
            form->Close();
        display.PumpMessages();
        EXPECT_EQ(freed, action == caFree);
        if (action == caNone) {
            EXPECT_FALSE(HideAnimationRunning());
            EXPECT_TRUE(IsWindowVisible(form->Handle()));
            EXPECT_EQ(ScreenPixel(centre), shown);
            delete form;
            continue;
        }
        ASSERT_TRUE(HideAnimationRunning());
        // The form's picture, a step down from opaque, where the form stood.
        const int alpha = AlphaFromPixels(ScreenPixel(centre), desktop, shown);
        EXPECT_GT(alpha, 150);
        EXPECT_LT(alpha, 255);
        for (int i = 0; i < 8; ++i) Tick(12);
        EXPECT_FALSE(HideAnimationRunning());
        EXPECT_EQ(ScreenPixel(centre), desktop);
        if (!freed) delete form;
    }
}

// The application window going at the program's end fades the main form out at once, frame by
// frame, and the form's own hide afterwards does not fade it a second time.
TEST_F(FormAnimationTest, TheMainFormFadesOutOnceWhenTheProgramEnds) {
    const TsFormSkinning formSkinning;
    manager.AnimEffects.FormShow.Active = false;
    manager.AnimEffects.FormHide = TacFormAnimation{true, 60, atFading};
    TForm* form = nullptr;
    app.CreateForm(form);
    form->SetBorderStyle(bsSizeable);
    form->SetBounds(100, 100, 320, 200);
    provider = new TsSkinProvider(form);
    POINT centre{260, 220};
    COLORREF background = ScreenPixel(centre);
    form->Show();
    display.PumpMessages();
    COLORREF shown = ScreenPixel(centre);

    app.Terminate();
    std::vector<int> alphas;
    {
        WatchingFrames watching(display.Clock(), [&] { alphas.push_back(AlphaFromPixels(ScreenPixel(centre), background, shown)); });
        WINDOWPOS position{};
        position.hwnd = app.Handle();
        position.flags = SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE;
        SendMessage(app.Handle(), WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
    }
    // The last sleep follows the step that lets the helper go: the form itself stays all but
    // transparent until the program ends.
    const std::vector<int> expected{204, 153, 102, 51, 0, 0, 0};
    ASSERT_EQ(alphas.size(), expected.size());
    for (size_t i = 0; i < alphas.size(); ++i) EXPECT_NEAR(alphas[i], expected[i], 4) << "frame " << i;
    EXPECT_FALSE(HideAnimationRunning());

    form->Hide();
    EXPECT_FALSE(HideAnimationRunning());
    EXPECT_EQ(VisibleTopLevelWindowCount(), 0);
}

// The handler hears which animation of the form ended.
TEST_F(FormAnimationTest, AfterAnimationNamesTheAnimationThatEnded) {
    manager.AnimEffects.FormHide = TacFormAnimation{true, 60, atFading};
    TForm* form = MakeForm();
    std::vector<TacAnimEvent> ended;
    provider->OnAfterAnimation = [&](TacAnimEvent animType) { ended.push_back(animType); };
    form->Show();
    display.PumpMessages();
    EXPECT_EQ(ended, (std::vector<TacAnimEvent>{aeShowing}));
    form->Hide();
    for (int i = 0; i < 8; ++i) Tick(12);
    EXPECT_EQ(ended, (std::vector<TacAnimEvent>{aeShowing, aeHiding}));
    delete form;
}

TEST_F(FormAnimationTest, HideWithoutAnimationLeavesNoCoverOrSnapshot) {
    struct Case {
        const char* name;
        TacFormAnimation hide;
        bool allow;
    } cases[] = {{"time 0", {true, 0, atFading}, true},
                 {"time 11", {true, 11, atFading}, true},
                 {"effect off", {false, 100, atFading}, true},
                 {"form forbids", {true, 100, atAero}, false}};
    manager.AnimEffects.FormShow.Active = false;
    for (const Case& c : cases) {
        manager.AnimEffects.FormHide = c.hide;
        TForm* form = MakeForm();
        provider->AllowAnimation = c.allow;
        form->Show();
        display.PumpMessages();
        form->Hide();
        display.PumpMessages();
        EXPECT_FALSE(HideAnimationRunning()) << c.name;
        EXPECT_EQ(VisibleTopLevelWindowCount(), 0) << c.name;
        // The form can come back and go again.
        form->Show();
        display.PumpMessages();
        EXPECT_TRUE(IsWindowVisible(form->Handle())) << c.name;
        EXPECT_EQ(VisibleTopLevelWindowCount(), 1) << c.name;
        delete form;
        display.PumpMessages();
    }
}

// ---- Minimize and restore

TEST_F(FormAnimationTest, MinimizeFliesToTheTaskbarEdgeAndRestoreFliesBack) {
    TForm* form = ShowFormBesideTaskbar();
    RECT before{};
    GetWindowRect(form->Handle(), &before);

    provider->StartMinimizeAnimation();
    ShowWindow(form->Handle(), SW_MINIMIZE);
    display.PumpMessages();
    auto* timer = dynamic_cast<TacMinTimer*>(provider->AnimationTimer());
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Steps, 10);
    EXPECT_EQ(timer->TaskbarEdge, kTaskbarEdgeBottom);
    EXPECT_EQ(timer->TargetRect.top, 560);
    EXPECT_EQ(timer->TargetRect.left, 260);  // level with the form's centre
    ASSERT_NE(timer->FlyForm(), nullptr);
    HWND fly = timer->FlyForm()->Handle();

    // The picture shrinks toward the edge, fading, one step every 15 ms, under the taskbar.
    std::vector<int> opacities;
    int lastTop = before.top;
    while (timer->Enabled() && opacities.size() < 20) {
        Tick(TacMinTimer::kInterval);
        opacities.push_back(timer->Opacity);
        if (timer->Enabled()) {
            RECT r{};
            GetWindowRect(fly, &r);
            EXPECT_GE(static_cast<int>(timer->PosTop), lastTop);
            lastTop = static_cast<int>(timer->PosTop);
            EXPECT_EQ(GetWindow(taskbar, GW_HWNDNEXT), fly);
            if (opacities.size() == 4) SavePng(CaptureScreen(), PicturePath("form_minimize_frame.png"));
        }
    }
    EXPECT_EQ(opacities, (std::vector<int>{227, 199, 171, 143, 115, 87, 59, 31, 3, 0}));
    EXPECT_TRUE(timer->AtTaskbar);
    EXPECT_FALSE(provider->MinimizeAnimationRunning());
    EXPECT_FALSE(IsWindowVisible(fly));
    EXPECT_TRUE(IsIconic(form->Handle()));
    EXPECT_FALSE(IsLayered(form->Handle()));

    // The window system's own minimize animation is off while the picture hands the form back.
    ASSERT_TRUE(GetMinimizeAnimation());
    std::vector<bool> animationWhenRestored;
    auto restored = form->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
        if (m.Msg == WM_SIZE && m.WParam == SIZE_RESTORED) animationWhenRestored.push_back(GetMinimizeAnimation());
        inherited(m);
    });
    ASSERT_TRUE(provider->StartRestoreAnimation());
    EXPECT_FALSE(provider->StartRestoreAnimation());  // one restore at a time
    for (int i = 0; i < 20 && timer->Enabled(); ++i) Tick(TacMinTimer::kInterval);
    EXPECT_EQ(animationWhenRestored, std::vector<bool>{false});
    EXPECT_TRUE(GetMinimizeAnimation()) << "the setting comes back";
    EXPECT_FALSE(timer->Enabled());
    EXPECT_FALSE(provider->RestoreAnimationRunning());
    EXPECT_EQ(timer->FlyForm(), nullptr);
    EXPECT_FALSE(IsIconic(form->Handle()));
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_FALSE(IsLayered(form->Handle()));
    RECT after{};
    GetWindowRect(form->Handle(), &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(VisibleTopLevelWindowCount(), 2);  // the form and the taskbar
}

// Maximized from the taskbar while its picture waits there, the form flies out and is maximized
// with the window system's own minimize animation switched off; the setting comes back after.
TEST_F(FormAnimationTest, MaximizedFromTheTaskbarRunsWithoutTheSystemAnimation) {
    TForm* form = ShowFormBesideTaskbar();
    provider->StartMinimizeAnimation();
    ShowWindow(form->Handle(), SW_MINIMIZE);
    display.PumpMessages();
    auto* timer = dynamic_cast<TacMinTimer*>(provider->AnimationTimer());
    ASSERT_NE(timer, nullptr);
    for (int i = 0; i < 20 && timer->Enabled(); ++i) Tick(TacMinTimer::kInterval);
    ASSERT_TRUE(timer->AtTaskbar);
    ASSERT_TRUE(GetMinimizeAnimation());

    std::vector<bool> animationWhenMaximized;
    auto watch = form->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
        if (m.Msg == WM_SIZE && m.WParam == SIZE_MAXIMIZED) animationWhenMaximized.push_back(GetMinimizeAnimation());
        inherited(m);
    });
    SendMessage(form->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    for (int i = 0; i < 20 && timer->Enabled(); ++i) Tick(TacMinTimer::kInterval);
    EXPECT_TRUE(IsZoomed(form->Handle()));
    EXPECT_EQ(animationWhenMaximized, std::vector<bool>{false});
    EXPECT_TRUE(GetMinimizeAnimation()) << "the setting comes back";
}

TEST_F(FormAnimationTest, AWorkAreaChangeAimsThePictureAtTheTaskbarWhereItIsNow) {
    ShowFormBesideTaskbar();
    provider->StartMinimizeAnimation();
    auto* timer = dynamic_cast<TacMinTimer*>(provider->AnimationTimer());
    ASSERT_NE(timer, nullptr);
    ASSERT_EQ(timer->TaskbarEdge, kTaskbarEdgeBottom);

    SetWindowPos(taskbar, nullptr, 0, 0, 800, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    display.SetWorkArea(RECT{0, 40, 800, 600});
    display.PumpMessages();
    EXPECT_EQ(timer->TaskbarEdge, kTaskbarEdgeTop);
    EXPECT_EQ(timer->TargetRect.top, 40);
    EXPECT_EQ(timer->TargetRect.left, 260);
    EXPECT_DOUBLE_EQ(timer->StepY, (40.0 - 200.0) / timer->Steps);
}

TEST_F(FormAnimationTest, MinimizeTimingAndOpacityEdges) {
    manager.AnimEffects.FormShow.Active = false;
    manager.AnimEffects.Minimizing = TacFormAnimation{true, 0, atAero};
    TForm* form = MakeForm();
    form->SetAlphaBlend(true);
    form->SetAlphaBlendValue(200);
    form->Show();
    display.PumpMessages();
    provider->StartMinimizeAnimation();
    auto* timer = dynamic_cast<TacMinTimer*>(provider->AnimationTimer());
    ASSERT_NE(timer, nullptr);
    // Time 0 still gives a step; without a taskbar the picture flies to (0, 0).
    EXPECT_EQ(timer->Steps, 1);
    EXPECT_EQ(timer->StartAlpha, 200);
    EXPECT_EQ(timer->TargetRect.left, 0);
    EXPECT_EQ(timer->TargetRect.top, 0);
    // A second minimize while one runs changes nothing.
    provider->StartMinimizeAnimation();
    EXPECT_EQ(provider->AnimationTimer(), timer);
    ShowWindow(form->Handle(), SW_MINIMIZE);
    Tick(TacMinTimer::kInterval);
    EXPECT_TRUE(timer->AtTaskbar);
    ASSERT_TRUE(provider->StartRestoreAnimation());
    Tick(TacMinTimer::kInterval);
    EXPECT_FALSE(IsIconic(form->Handle()));
    BYTE alpha = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(form->Handle(), nullptr, &alpha, nullptr));
    EXPECT_EQ(alpha, 200);
}

TEST_F(FormAnimationTest, RestoreDuringAMinimizeRunsBackFromWhereItWas) {
    manager.AnimEffects.FormShow.Active = false;
    TForm* form = MakeForm();
    form->Show();
    display.PumpMessages();
    provider->StartMinimizeAnimation();
    auto* timer = dynamic_cast<TacMinTimer*>(provider->AnimationTimer());
    ASSERT_NE(timer, nullptr);
    Tick(TacMinTimer::kInterval, 3);
    double leftHalfWay = timer->PosLeft;
    int opacityHalfWay = timer->Opacity;
    ASSERT_LT(opacityHalfWay, 255);
    ASSERT_TRUE(provider->StartRestoreAnimation());
    Tick(TacMinTimer::kInterval);
    EXPECT_GT(timer->PosLeft, leftHalfWay);  // growing back toward the form's place
    EXPECT_GT(timer->Opacity, opacityHalfWay);
    for (int i = 0; i < 10 && timer->Enabled(); ++i) Tick(TacMinTimer::kInterval);
    EXPECT_FALSE(timer->Enabled());
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_FALSE(IsLayered(form->Handle()));
    EXPECT_EQ(VisibleTopLevelWindowCount(), 1);
}

TEST_F(FormAnimationTest, AFormRestoredWithoutTheAnimationMinimizesAnimatedAgain) {
    manager.AnimEffects.FormShow.Active = false;
    TForm* form = MakeForm();
    form->Show();
    display.PumpMessages();
    auto minimize = [&] {
        provider->StartMinimizeAnimation();
        ShowWindow(form->Handle(), SW_MINIMIZE);
        display.PumpMessages();
        std::vector<int> opacities;
        auto* timer = dynamic_cast<TacMinTimer*>(provider->AnimationTimer());
        while (timer != nullptr && timer->Enabled() && opacities.size() < 20) {
            Tick(TacMinTimer::kInterval);
            opacities.push_back(timer->Opacity);
        }
        return opacities;
    };
    std::vector<int> first = minimize();
    ShowWindow(form->Handle(), SW_RESTORE);  // no restore animation
    display.PumpMessages();
    EXPECT_EQ(minimize(), first);
    EXPECT_EQ(first.size(), 10u);
}

TEST_F(FormAnimationTest, MaximizingAFormMinimizedWithTheAnimationFliesItBack) {
    manager.AnimEffects.FormShow.Active = false;
    TForm* form = MakeForm();
    form->Show();
    display.PumpMessages();
    provider->StartMinimizeAnimation();
    SendMessage(form->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    display.PumpMessages();
    auto* timer = dynamic_cast<TacMinTimer*>(provider->AnimationTimer());
    ASSERT_NE(timer, nullptr);
    for (int i = 0; i < 20 && timer->Enabled(); ++i) Tick(TacMinTimer::kInterval);
    ASSERT_TRUE(timer->AtTaskbar);
    ASSERT_TRUE(IsIconic(form->Handle()));

    SendMessage(form->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(provider->RestoreAnimationRunning());
    for (int i = 0; i < 20 && timer->Enabled(); ++i) Tick(TacMinTimer::kInterval);
    EXPECT_FALSE(provider->RestoreAnimationRunning());
    EXPECT_TRUE(IsZoomed(form->Handle()));
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_FALSE(IsLayered(form->Handle()));
    EXPECT_EQ(VisibleTopLevelWindowCount(), 1);
}

// ---- Translucent move

TEST(FormBlendMove, StepReachesTheTargetAndNeverStalls) {
    struct Case {
        int target, time, step;
    } cases[] = {{170, 12, 85},  {170, 0, 85},   {170, 1000, 1}, {170, 120, 9},
                 {250, 1000, 1}, {255, 1000, 0}, {0, 24, 128}};
    for (const Case& c : cases)
        EXPECT_EQ(BlendMoveStep(static_cast<std::uint8_t>(c.target), c.time), c.step) << c.target << " " << c.time;
}

class FormMoveTest : public FormAnimationTest {
protected:
    // Presses on the caption; inside the move, the mouse goes to `to` after `wait` ms, during()
    // runs at each sample and the button is let go after `hold` ms.
    // A form shown at once that turns translucent as set while it is dragged.
    TForm* ShowFormToMove(TacBlendOnMoving blend) {
        manager.AnimEffects.FormShow.Active = false;
        manager.AnimEffects.BlendOnMoving = blend;
        TForm* form = MakeForm();
        form->Show();
        display.PumpMessages();
        return form;
    }
    void DragCaption(TForm* form, POINT to, unsigned hold, std::function<void()> during = {}) {
        POINT from{form->Left() + 150, form->Top() + 12};
        DragMouse(display, from, to, hold, [&](unsigned) {
            if (during) during();
        });
    }
};

TEST_F(FormMoveTest, TheFormFadesToTheBlendValueWhileDraggedAndComesBackOpaque) {
    TForm* form = ShowFormToMove(TacBlendOnMoving{true, 120, 170});
    std::vector<int> alphas;
    DragCaption(form, POINT{330, 150}, 240, [&] {
        BYTE alpha = 0;
        if (provider->BlendingWhileMoving() && GetLayeredWindowAttributes(form->Handle(), nullptr, &alpha, nullptr))
            alphas.push_back(alpha);
    });
    ASSERT_FALSE(alphas.empty());
    EXPECT_EQ(alphas.back(), 170);
    for (size_t i = 1; i < alphas.size(); ++i) EXPECT_LE(alphas[i], alphas[i - 1]);
    for (int alpha : alphas) EXPECT_GE(alpha, 170);
    EXPECT_FALSE(provider->BlendingWhileMoving());
    EXPECT_EQ(provider->AnimationTimer(), nullptr);
    EXPECT_FALSE(IsLayered(form->Handle()));
    EXPECT_EQ(form->Left(), 180);
    EXPECT_EQ(form->Top(), 138);
    EXPECT_EQ(VisibleTopLevelWindowCount(), 1);
}

// A title button changing its state while the form is translucent in a move is painted in the
// frame: a fade would put its own opaque window over the translucent form.
TEST_F(FormMoveTest, TitleButtonsDoNotFadeWhileTheFormIsTranslucentInAMove) {
    TForm* form = ShowFormToMove(TacBlendOnMoving{true, 120, 170});
    provider->LayOutTitleButtons();
    const RECT close = provider->CaptionButton(HTCLOSE).Rect;
    std::vector<bool> fading;
    DragCaption(form, POINT{330, 150}, 120, [&] {
        if (!provider->BlendingWhileMoving() || !fading.empty()) return;
        POINT at{form->Left() + (close.left + close.right) / 2, form->Top() + (close.top + close.bottom) / 2};
        SendMessage(form->Handle(), WM_NCMOUSEMOVE, HTCLOSE, (at.x & 0xFFFF) | ((at.y & 0xFFFF) << 16));
        fading.push_back(provider->CaptionButton(HTCLOSE).Animation != nullptr);
    });
    EXPECT_EQ(fading, std::vector<bool>{false});
}

TEST_F(FormMoveTest, AFormClosedAndFreedDuringTheMoveEndsItQuietly) {
    TForm* form = ShowFormToMove(TacBlendOnMoving{true, 0, 170});
    bool freed = false;
    DragCaption(form, POINT{330, 150}, 120, [&] {
        if (freed) return;
        freed = true;
        delete form;
    });
    EXPECT_TRUE(freed);
    EXPECT_EQ(VisibleTopLevelWindowCount(), 0);
}

}  // namespace
}  // namespace parch::test
