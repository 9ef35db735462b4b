// A skinned system dialog's animated show and hide on the virtual clock: the show fading a
// picture of the dialog (frame, face and buttons) in where the dialog appears, the close fading
// a snapshot of it out after the dialog is gone, and nothing left on the screen either way.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "framework/Application.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/win/Clock.h"
#include "platform/win/Compositor.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sSkinnedForms.h"
#include "tests/skin/frames/DialogFrameFixtures.h"
#include "tests/skin/engine/AnimationFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch::test {
namespace {

// Takes a fresh capture of the whole screen for each pixel read, and frees the capture and its
// memory DC before returning.
COLORREF DialogScreenPixel(POINT at) {
    HBITMAP screen = CaptureScreen();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, screen);
    COLORREF pixel = GetPixel(dc, at.x, at.y);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(screen);
    return pixel;
}

// Extracts one 8-bit channel of a COLORREF: shift 0 is red, 8 is green, 16 is blue.
int DialogChannel(COLORREF c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

// The constant alpha a frame was shown with, from the pixel it gave over a known background;
// -1 when picture and background do not differ.
int DialogFrameAlpha(COLORREF shown, COLORREF background, COLORREF picture) {
    // Picks the channel where picture and background differ most, giving the largest divisor and
    // the least rounding. Example: background (0,0,0) and picture (10,200,40) pick green, and a
    // shown green of 100 gives 100*255/200 = 127.
    int best = 0;
    for (int shift : {0, 8, 16})
        if (std::abs(DialogChannel(picture, shift) - DialogChannel(background, shift)) >
            std::abs(DialogChannel(picture, best) - DialogChannel(background, best)))
            best = shift;
    // The sign is kept: when the picture is darker than the background, both numerator and divisor
    // are negative and the alpha still comes out positive.
    int way = DialogChannel(picture, best) - DialogChannel(background, best);
    return way == 0 ? -1 : (DialogChannel(shown, best) - DialogChannel(background, best)) * 255 / way;
}

// The screen under the rectangle.
std::unique_ptr<TBitmap> CaptureDialogArea(const RECT& area) {
    // The bitmap is the rectangle's size and the copy starts at its top-left, so a point in the
    // capture is its screen point minus area.left and area.top.
    auto shot = std::make_unique<TBitmap>(area.right - area.left, area.bottom - area.top, pf32bit);
    HBITMAP screen = CaptureScreen();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, screen);
    BitBlt(shot->Canvas().Handle(), 0, 0, shot->Width(), shot->Height(), dc, area.left, area.top, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(screen);
    return shot;
}

// The coordinates are relative to the captured area, not to the screen.
COLORREF AreaPixel(TBitmap& area, int x, int y) {
    return GetPixel(area.Canvas().Handle(), x, y);
}

// Walks the desktop's children in z-order and counts the visible ones. Any visible top-level
// window counts, so the tests read this as "helper or dialog on screen".
int VisibleTopLevelWindowsNow() {
    int count = 0;
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w)) ++count;
    return count;
}

// A dialog that closes on Cancel the way message boxes do (EndDialog hides it), or, when told
// so, refuses to close.
bool refuseToClose = false;

// Returning 1 from WM_INITDIALOG lets the dialog manager set the default focus. Cancel is reported
// as handled even when refused, and then the dialog stays shown.
INT_PTR ClosingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return 1;
    // A WM_COMMAND from a button carries the command id in the low word of wParam.
    if (message == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) == IDCANCEL) {
        if (!refuseToClose) EndDialog(dialog, IDCANCEL);
        return 1;
    }
    return 0;
}

class DialogAnimationTest : public DialogFrameTest {
protected:
    void SetUp() override {
        DialogFrameTest::SetUp();
        refuseToClose = false;
        // Both effects start off, so each test turns on only the animation it checks, and any
        // other show or hide happens at once.
        manager.AnimEffects.DialogShow = TacFormAnimation{false, 0, atFading};
        manager.AnimEffects.DialogHide = TacFormAnimation{false, 0, atFading};
    }
    void TearDown() override {
        // Sets the display's own clock as the global clock before the base teardown; the no-op
        // deleter keeps the shared_ptr from deleting a clock the display owns.
        SetClock(std::shared_ptr<Clock>(&display.Clock(), [](Clock*) {}));
        DialogFrameTest::TearDown();
    }

    // A hidden message-box-like dialog at (100, 80) with a Cancel button in its lower right.
    HWND MakeHiddenDialog() {
        // WS_VISIBLE is removed so the dialog is created hidden, and the later ShowWindow is what
        // starts the show animation.
        DialogTemplateBuilder builder(kMessageBoxStyle & ~static_cast<DWORD>(WS_VISIBLE), 0, RECT{0, 0, 200, 100},
                                      "Parchwise");
        builder.Font(8, "MS Shell Dlg");
        builder.AddItem("Button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{140, 78, 190, 92}, IDCANCEL, "Cancel");
        const std::vector<BYTE> bytes = builder.Build();
        // A modeless dialog: creation returns at once, and the test drives all messages itself.
        HWND dialog = CreateDialogIndirectParam(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()),
                                                bytes.size(), nullptr, &ClosingDialogProc, 0);
        EXPECT_NE(dialog, nullptr);
        // Moves only the position, keeping the size and z-order and not activating the dialog.
        SetWindowPos(dialog, nullptr, 100, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        display.PumpMessages();
        return dialog;
    }
    HWND ShownDialog() {
        HWND dialog = MakeHiddenDialog();
        ShowWindow(dialog, SW_SHOW);
        display.PumpMessages();
        return dialog;
    }
    // Runs the action with watch() called at every frame an animation shows.
    void Watched(const std::function<void()>& action, std::function<void()> watch) {
        {
            // The watcher lives only in this inner scope, so watch() sees only the frames of the
            // action, not the messages pumped afterwards.
            WatchingFrames watching(display.Clock(), std::move(watch));
            action();
        }
        display.PumpMessages();
    }
    // Advances the virtual clock, then pumps messages so any timer due by then runs.
    void Tick(unsigned ms) {
        display.AdvanceTime(ms);
        display.PumpMessages();
    }
    // Points on the screen: the middle of the client face, and the Cancel button's middle.
    static POINT FaceMiddle(HWND dialog) {
        RECT client{};
        GetClientRect(dialog, &client);
        // A third of the way in from the top-left, which stays clear of the Cancel button in the
        // lower right.
        POINT p{client.right / 3, client.bottom / 3};
        ClientToScreen(dialog, &p);
        return p;
    }
    // A screen pixel of the shown Cancel button that differs from the face (its border or its
    // caption's ink).
    static POINT ButtonInk(HWND dialog) {
        // Scans the button's rectangle row by row for the first pixel that differs from the face
        // colour. If there is none, it records a failure and returns the button's corner so the
        // test can go on.
        const RECT r = WindowRect(GetDlgItem(dialog, IDCANCEL));
        const COLORREF face = DialogScreenPixel(FaceMiddle(dialog));
        auto area = CaptureDialogArea(r);
        for (int y = 0; y < area->Height(); ++y)
            for (int x = 0; x < area->Width(); ++x)
                if (AreaPixel(*area, x, y) != face) return POINT{r.left + x, r.top + y};
        ADD_FAILURE() << "the button is not drawn";
        return POINT{r.left, r.top};
    }

    TApplication app;
};

// ---- Show

TEST_F(DialogAnimationTest, ShowFadesThePictureInOverNineFramesAndHandsTheScreenBack) {
    // A 100 ms fade; the test expects it to take nine frames, with the clock advancing 12 ms per
    // frame (108 ms in all).
    manager.AnimEffects.DialogShow = TacFormAnimation{true, 100, atFading};
    HWND dialog = MakeHiddenDialog();
    const RECT bounds = WindowRect(dialog);
    const int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    // Captured before the show, this is the picture at alpha 0 that each frame's alpha is measured
    // against.
    auto background = CaptureDialogArea(bounds);
    int windowsDuringShow = 0;
    bool dialogDrawnDuringShow = false;
    // Starts true and is and-ed at every frame, so a single frame without suspended skin painting
    // makes it false.
    bool animatingDuringShow = true;
    std::vector<std::unique_ptr<TBitmap>> frames;
    const std::uint64_t start = display.Clock().NowMs();
    Watched([&] { ShowWindow(dialog, SW_SHOW); },
            [&] {
                // Keeps the highest count seen over all frames; more than one would mean the
                // dialog or another cover showed beside the helper.
                windowsDuringShow = std::max(windowsDuringShow, VisibleTopLevelWindowsNow());
                // The dialog must stay hidden through every frame, because the picture is drawn by
                // the helper rather than by the dialog.
                dialogDrawnDuringShow = dialogDrawnDuringShow || IsWindowVisible(dialog);
                animatingDuringShow = animatingDuringShow && SkinPaintingSuspended();
                frames.push_back(CaptureDialogArea(bounds));
            });
    // Nine frames of 12 ms each must have passed on the virtual clock once the show returns.
    EXPECT_EQ(display.Clock().NowMs() - start, 9u * 12u);
    auto shown = CaptureDialogArea(bounds);

    // Two points to follow: the middle of the face, and a pixel of the button that stands out
    // of the face.
    const POINT faceScreen = FaceMiddle(dialog);
    // The face point converted from screen coordinates into the captured area's coordinates.
    const POINT face{faceScreen.x - bounds.left, faceScreen.y - bounds.top};
    const RECT buttonRect = WindowRect(GetDlgItem(dialog, IDCANCEL));
    POINT button{-1, -1};
    // Finds the first button pixel that differs both from the face and from the background, so an
    // alpha can be measured there. The loops stop as soon as button.x is set.
    for (int y = buttonRect.top; y < buttonRect.bottom && button.x < 0; ++y)
        for (int x = buttonRect.left; x < buttonRect.right && button.x < 0; ++x)
            if (AreaPixel(*shown, x - bounds.left, y - bounds.top) != AreaPixel(*shown, face.x, face.y) &&
                AreaPixel(*shown, x - bounds.left, y - bounds.top) !=
                    AreaPixel(*background, x - bounds.left, y - bounds.top))
                button = POINT{x - bounds.left, y - bounds.top};
    ASSERT_GE(button.x, 0) << "the button is not drawn";
    // If the face matched the background, DialogFrameAlpha would return -1, and no alpha could be
    // read there.
    ASSERT_NE(AreaPixel(*shown, face.x, face.y), AreaPixel(*background, face.x, face.y));

    // The frames rise by 255 / 8, and the picture holds the button where the dialog draws it.
    const std::vector<int> expected{32, 64, 96, 128, 159, 191, 223, 255, 255};
    // The worked steps of 255/8 = 31.875 are 31.9, 63.75, 95.6, 127.5, 159.4, 191.25, 223.1 and
    // 255, rounded as listed; the ninth frame repeats 255. The tolerance of 4 allows for rounding
    // in screen channels.
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        for (POINT p : {face, button})
            EXPECT_NEAR(DialogFrameAlpha(AreaPixel(*frames[i], p.x, p.y), AreaPixel(*background, p.x, p.y),
                                         AreaPixel(*shown, p.x, p.y)),
                        expected[i], 4)
                << "frame " << i << " at " << p.x << "," << p.y;
    // At the button pixel, the last frame must match the dialog's own drawing exactly.
    EXPECT_EQ(AreaPixel(*frames.back(), button.x, button.y), AreaPixel(*shown, button.x, button.y));

    // Meanwhile only the helper was on screen; afterwards only the dialog, drawn by itself.
    EXPECT_EQ(windowsDuringShow, 1);
    EXPECT_FALSE(dialogDrawnDuringShow);
    EXPECT_TRUE(animatingDuringShow);
    EXPECT_FALSE(SkinPaintingSuspended());
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(VisibleTopLevelWindowsNow(), 1);

    // Tiles the nine frames into a 3 by 3 sheet, with frame i at column i%3 and row i/3 (frame 4
    // at w, h), and saves it as a picture.
    TBitmap sheet(w * 3, h * 3, pf32bit);
    for (size_t i = 0; i < frames.size(); ++i)
        BitBlt(sheet.Canvas().Handle(), static_cast<int>(i % 3) * w, static_cast<int>(i / 3) * h, w, h,
               frames[i]->Canvas().Handle(), 0, 0, SRCCOPY);
    EXPECT_TRUE(SavePng(sheet.Handle(), PicturePath("dialog_show_frames.png")));
}

TEST_F(DialogAnimationTest, AeroShowGrowsFromTheMiddle) {
    manager.AnimEffects.DialogShow = TacFormAnimation{true, 96, atAero};
    HWND dialog = MakeHiddenDialog();
    const RECT bounds = WindowRect(dialog);
    // An edge point 3 px in from the left at half height. Growing from the middle, the middle must
    // already differ at the first frame, while the edge differs only by the last.
    const POINT corner{bounds.left + 3, bounds.top + (bounds.bottom - bounds.top) / 2};
    const POINT middle{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
    const COLORREF cornerBackground = DialogScreenPixel(corner);
    const COLORREF middleBackground = DialogScreenPixel(middle);
    std::vector<bool> cornerShown, middleShown;
    Watched([&] { ShowWindow(dialog, SW_SHOW); },
            [&] {
                cornerShown.push_back(DialogScreenPixel(corner) != cornerBackground);
                middleShown.push_back(DialogScreenPixel(middle) != middleBackground);
            });
    ASSERT_EQ(cornerShown.size(), 9u);
    EXPECT_FALSE(cornerShown.front());
    EXPECT_TRUE(cornerShown.back());
    EXPECT_TRUE(middleShown.front());
    EXPECT_EQ(VisibleTopLevelWindowsNow(), 1);
}

// None of these cases may give a watched frame: a time of 11 or of 0, or the effect switched off.
// The dialog must appear at once, drawn.
TEST_F(DialogAnimationTest, ShowWithoutAStepOrWithTheEffectOffAppearsAtOnce) {
    const struct {
        const char* name;
        TacFormAnimation show;
    } cases[] = {
        {"time 11", {true, 11, atFading}}, {"time 0", {true, 0, atAero}}, {"effect off", {false, 100, atFading}}};
    for (const auto& c : cases) {
        manager.AnimEffects.DialogShow = c.show;
        HWND dialog = MakeHiddenDialog();
        int sleeps = 0;
        const COLORREF before = DialogScreenPixel(FaceMiddle(dialog));
        Watched([&] { ShowWindow(dialog, SW_SHOW); }, [&] { ++sleeps; });
        EXPECT_EQ(sleeps, 0) << c.name;
        EXPECT_TRUE(IsWindowVisible(dialog)) << c.name;
        EXPECT_NE(DialogScreenPixel(FaceMiddle(dialog)), before) << c.name;
        EXPECT_EQ(VisibleTopLevelWindowsNow(), 1) << c.name;
        DestroyWindow(dialog);
        display.PumpMessages();
    }
    // Shown again while on screen, the dialog does not fade in a second time.
    manager.AnimEffects.DialogShow = TacFormAnimation{true, 100, atFading};
    HWND dialog = ShownDialog();
    int sleeps = 0;
    // SW_SHOWNA on a dialog that is already visible must start no new fade.
    Watched([&] { ShowWindow(dialog, SW_SHOWNA); }, [&] { ++sleeps; });
    EXPECT_EQ(sleeps, 0);
    EXPECT_EQ(VisibleTopLevelWindowsNow(), 1);
}

// ---- Hide

TEST_F(DialogAnimationTest, CloseFadesASnapshotWithTheButtonsWhereTheDialogWas) {
    // A 60 ms fading hide; the alpha is expected to fall by 51 per 12 ms tick: 204, 153, 102, 51,
    // 0, with one more reading of 0 before it stops.
    manager.AnimEffects.DialogHide = TacFormAnimation{true, 60, atFading};
    HWND dialog = MakeHiddenDialog();
    const POINT face = FaceMiddle(dialog);
    const COLORREF backgroundAtFace = DialogScreenPixel(face);
    // The whole screen is captured before the show, so the background under a button pixel found
    // only later can still be read.
    const auto background = CaptureDialogArea(RECT{0, 0, 800, 600});
    ShowWindow(dialog, SW_SHOW);
    display.PumpMessages();
    const POINT button = ButtonInk(dialog);
    const COLORREF backgroundAtButton = AreaPixel(*background, button.x, button.y);
    const COLORREF shownFace = DialogScreenPixel(face);
    const COLORREF shownButton = DialogScreenPixel(button);

    // Cancel calls EndDialog, which hides the dialog. The checks follow with no pumping, so the
    // hide animation must already be running when SendMessage returns.
    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindowVisible(dialog));
    ASSERT_TRUE(HideAnimationRunning());
    EXPECT_EQ(VisibleTopLevelWindowsNow(), 1);  // the fading snapshot only
    // The first frame has already stepped down, the face and the button with it.
    EXPECT_NEAR(DialogFrameAlpha(DialogScreenPixel(face), backgroundAtFace, shownFace), 204, 4);
    EXPECT_NEAR(DialogFrameAlpha(DialogScreenPixel(button), backgroundAtButton, shownButton), 204, 4);
    std::vector<int> alphas{HideAnimationAlpha()};
    // At most eight ticks; an alpha is recorded only while the animation still runs, and the loop
    // ends once it stops.
    for (int i = 0; i < 8 && HideAnimationRunning(); ++i) {
        Tick(12);
        if (HideAnimationRunning()) alphas.push_back(HideAnimationAlpha());
    }
    EXPECT_EQ(alphas, (std::vector<int>{204, 153, 102, 51, 0, 0}));
    EXPECT_FALSE(HideAnimationRunning());
    EXPECT_EQ(VisibleTopLevelWindowsNow(), 0);
    // Once the fade is over, the screen at the face is back to the original background, with
    // nothing left over it.
    EXPECT_EQ(DialogScreenPixel(face), backgroundAtFace);
    EXPECT_FALSE(SkinPaintingSuspended());
    // After the hide the dialog must not be left with the layered extended style.
    EXPECT_FALSE(GetWindowLongPtr(dialog, GWL_EXSTYLE) & WS_EX_LAYERED);
}

TEST_F(DialogAnimationTest, AHideWithoutTheCloseCommandStillShowsTheButtons) {
    HWND dialog = ShownDialog();
    const POINT button = ButtonInk(dialog);
    const COLORREF shownButton = DialogScreenPixel(button);
    // The hide effect is set only after the show, so the show itself (left off by SetUp) happens
    // at once.
    manager.AnimEffects.DialogHide = TacFormAnimation{true, 60, atAero};
    ShowWindow(dialog, SW_HIDE);
    ASSERT_TRUE(HideAnimationRunning());
    // Aero: the first frame is the whole snapshot, at 204.
    const COLORREF firstFrame = DialogScreenPixel(button);
    // The background is read only once the animation is over, when nothing covers the button
    // pixel.
    for (int i = 0; i < 8 && HideAnimationRunning(); ++i) Tick(12);
    const COLORREF background = DialogScreenPixel(button);
    EXPECT_NEAR(DialogFrameAlpha(firstFrame, background, shownButton), 204, 4);
    EXPECT_EQ(VisibleTopLevelWindowsNow(), 0);

    // Shown again, the dialog draws itself from a fresh face.
    ShowWindow(dialog, SW_SHOW);
    // Shown again, the dialog must paint itself as it did before, not keep a faded picture.
    display.PumpMessages();
    EXPECT_EQ(DialogScreenPixel(button), shownButton);
    EXPECT_EQ(VisibleTopLevelWindowsNow(), 1);
}

TEST_F(DialogAnimationTest, ACloseTheDialogRefusesLeavesNoCoverOverIt) {
    manager.AnimEffects.DialogHide = TacFormAnimation{true, 60, atFading};
    HWND dialog = ShownDialog();
    const POINT face = FaceMiddle(dialog);
    const COLORREF shownFace = DialogScreenPixel(face);
    refuseToClose = true;
    // With the close refused, pumping must leave no snapshot or cover on screen: the dialog is the
    // window hit at the face, and it looks unchanged.
    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    display.PumpMessages();
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_FALSE(HideAnimationRunning());
    EXPECT_EQ(VisibleTopLevelWindowsNow(), 1);
    EXPECT_EQ(WindowFromPoint(face), dialog);
    EXPECT_EQ(DialogScreenPixel(face), shownFace);

    // It still fades when it does close later.
    refuseToClose = false;
    // No pumping before the check: the accepted close must start the fade while SendMessage is
    // still running.
    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(HideAnimationRunning());
    for (int i = 0; i < 8 && HideAnimationRunning(); ++i) Tick(12);
    EXPECT_EQ(VisibleTopLevelWindowsNow(), 0);
}

// In each case the hide must run no animation and leave no window visible; the dialog is destroyed
// before the next case.
TEST_F(DialogAnimationTest, HideWithoutAStepLeavesNothing) {
    const struct {
        const char* name;
        TacFormAnimation hide;
    } cases[] = {
        {"time 11", {true, 11, atFading}}, {"time 0", {true, 0, atFading}}, {"effect off", {false, 60, atAero}}};
    for (const auto& c : cases) {
        manager.AnimEffects.DialogHide = c.hide;
        HWND dialog = ShownDialog();
        SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        display.PumpMessages();
        EXPECT_FALSE(IsWindowVisible(dialog)) << c.name;
        EXPECT_FALSE(HideAnimationRunning()) << c.name;
        EXPECT_EQ(VisibleTopLevelWindowsNow(), 0) << c.name;
        DestroyWindow(dialog);
        display.PumpMessages();
    }
}

}  // namespace
}  // namespace parch::test
