// A skin switch fades every skinned form's new look in over its old one, on the virtual clock:
// the frames as the screen shows them, the border window's old picture going three times as
// fast, the settings that switch the fade off, and the screen left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Regions.h"
#include "platform/win/Focus.h"
#include "platform/win/Layered.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/Clock.h"
#include "platform/win/Compositor.h"
#include "platform/win/WindowTree.h"
#include "platform/win/Painting.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sSectionPaint.h"
#include "skin/engine/sSkinnedForms.h"
#include "tests/skin/engine/AnimationFixtures.h"
#include "tests/platform/win/ScreenPixel.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/SkinnedFormFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

constexpr COLORREF kOldLook = RGB(230, 40, 30);
constexpr COLORREF kNewLook = RGB(20, 60, 240);

class SkinChangeFade : public ::testing::Test {
protected:
    void SetUp() override {
        formSkinning.logSteps = false;
        form = new TForm(&app);
        form->SetBorderStyle(bsNone);
        form->SetBounds(60, 40, 120, 80);
        form->SetColor(static_cast<TColor>(kOldLook));
        // A skinned form whose look the skin decides: each skin it is told of paints it in the
        // colour of the moment.
        TWndMethod inherited = form->WindowProc;
        form->WindowProc = [this, inherited](TMessage& message) {
            if (message.Msg == SkinCommandMessage) {
                int command = static_cast<int>(message.WParam >> 16);
                if (command == 7) message.Result = 1;
                if (command == 1) form->SetColor(static_cast<TColor>(lookOfNextSkin));
                return;
            }
            inherited(message);
        };
        form->Show();
        AddSkinnedForm(form);
        formSkinning.providers.insert(form);
        test::LoadInternalSkin(manager);
        display.PumpMessages();
        lookOfNextSkin = kNewLook;
    }
    void TearDown() override {
        SetClock(std::shared_ptr<Clock>(&display.Clock(), [](Clock*) {}));
        RemoveSkinnedForm(form);
    }

    // Runs the switch with watch() called at each frame, as the screen shows it.
    void SwitchWatchingFrames(const std::function<void()>& switchSkin, const std::function<void()>& watch) {
        SetClock(std::make_shared<test::FrameWatchClock>(display.Clock(), watch));
        switchSkin();
        SetClock(std::shared_ptr<Clock>(&display.Clock(), [](Clock*) {}));
    }
    // The form's centre at each frame of the switch.
    std::vector<COLORREF> CentreAtEachFrame(const std::function<void()>& switchSkin) {
        std::vector<COLORREF> frames;
        SwitchWatchingFrames(switchSkin, [&] { frames.push_back(ScreenPixel(120, 80)); });
        return frames;
    }
    void SwitchSkin() { manager.SetSkinName(kInternalSkinName); }

    HeadlessDisplay display{400, 300, 0};
    TApplication app;
    std::vector<std::string> events;
    test::FakeFormSkinning formSkinning{events};
    TsSkinManager manager;
    TForm* form = nullptr;
    COLORREF lookOfNextSkin = kOldLook;
};

// Two colours mixed by the old one's alpha a: a/255 of the old, the rest of the new.
COLORREF MixedOf(COLORREF oldColour, COLORREF newColour, int a) {
    auto channel = [a](int oldValue, int newValue) { return (oldValue * a + newValue * (255 - a) + 127) / 255; };
    return RGB(channel(GetRValue(oldColour), GetRValue(newColour)), channel(GetGValue(oldColour), GetGValue(newColour)),
               channel(GetBValue(oldColour), GetBValue(newColour)));
}

// The form's old and new looks mixed by the old picture's alpha a.
COLORREF Mixed(int a) {
    return MixedOf(kOldLook, kNewLook, a);
}

bool Near(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= 2 && std::abs(GetGValue(a) - GetGValue(b)) <= 2 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 2;
}

// The old picture's share in each frame of a change of that time: what the new one leaves.
std::vector<int> OldShares(int time) {
    std::vector<int> shares = FormShowAlphas(time, 255);
    for (int& share : shares) share = 255 - share;
    return shares;
}

TEST_F(SkinChangeFade, TheNewLookFadesInOverTheOldOneFrameByFrame) {
    EXPECT_EQ(OldShares(100), (std::vector<int>{223, 191, 159, 127, 96, 64, 32, 0, 0}));
    manager.AnimEffects.SkinChanging = TacFormAnimation{true, 100, atFading};
    const std::uint64_t start = GetTickCount64();
    std::vector<COLORREF> frames = CentreAtEachFrame([&] { SwitchSkin(); });
    EXPECT_EQ(GetTickCount64() - start, 9u * 12u);

    std::vector<int> alphas = OldShares(100);
    ASSERT_EQ(frames.size(), alphas.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(Near(frames[i], Mixed(alphas[i])))
            << "frame " << i << ": " << std::hex << frames[i] << " wanted " << Mixed(alphas[i]);

    EXPECT_EQ(ScreenPixel(120, 80), kNewLook);
    EXPECT_EQ(test::VisibleTopLevelWindowCount(), 1);
    EXPECT_FALSE(SkinPaintingSuspended());
    EXPECT_TRUE(formSkinning.frozen.empty());
}

TEST_F(SkinChangeFade, WithoutTheFadeTheNewLookComesAtOnce) {
    struct Case {
        const char* name;
        TacFormAnimation changing;
        bool providerDrawsFrame;
        bool animatedUpdate;
    } cases[] = {{"time 0", {true, 0, atFading}, true, true},
                 {"time below one step", {true, 11, atAero}, true, true},
                 {"switched off", {false, 100, atFading}, true, true},
                 {"frame drawn by the window system", {true, 100, atFading}, false, true},
                 {"update without animation", {true, 100, atFading}, true, false}};
    for (const Case& c : cases) {
        form->SetColor(static_cast<TColor>(kOldLook));
        display.PumpMessages();
        manager.AnimEffects.SkinChanging = c.changing;
        formSkinning.drawsNonClientArea = c.providerDrawsFrame;
        const std::uint64_t start = GetTickCount64();
        std::vector<COLORREF> frames = CentreAtEachFrame([&] {
            if (c.animatedUpdate) return SwitchSkin();
            manager.BeginUpdate();
            SwitchSkin();
            manager.EndUpdate(true, false);
        });
        EXPECT_TRUE(frames.empty()) << c.name;
        EXPECT_EQ(GetTickCount64() - start, 0u) << c.name;
        EXPECT_EQ(ScreenPixel(120, 80), kNewLook) << c.name;
        EXPECT_EQ(test::VisibleTopLevelWindowCount(), 1) << c.name;
        EXPECT_FALSE(SkinPaintingSuspended()) << c.name;
    }
}

// A change prepared inside an update must not keep skin painting suspended once the update ends
// without the frozen repaint, nor once the manager is switched off inside it.
TEST_F(SkinChangeFade, AnUpdateEndedWithoutTheFrozenRepaintLeavesPaintingOn) {
    manager.AnimEffects.SkinChanging = TacFormAnimation{true, 100, atFading};
    manager.BeginUpdate();
    SwitchSkin();
    manager.EndUpdate(false);
    EXPECT_FALSE(SkinPaintingSuspended()) << "ended without freezing";

    manager.BeginUpdate();
    SwitchSkin();
    manager.SetActive(false);
    manager.EndUpdate(true);
    EXPECT_FALSE(SkinPaintingSuspended()) << "switched off inside the update";
    EXPECT_TRUE(formSkinning.frozen.empty());
}

TEST_F(SkinChangeFade, InAeroModeTheNewPictureGrowsFromTheMiddle) {
    manager.AnimEffects.SkinChanging = TacFormAnimation{true, 96, atAero};
    std::vector<COLORREF> corners;
    std::vector<COLORREF> centres;
    SwitchWatchingFrames([&] { SwitchSkin(); },
                         [&] {
                             ScreenSnapshot screen;
                             corners.push_back(screen.Pixel(61, 41));
                             centres.push_back(screen.Pixel(120, 80));
                         });
    ASSERT_EQ(corners.size(), 9u);
    // The new picture starts an eighth inside the edges: the corner keeps the old look until it
    // has grown there, the centre takes the new one from the first frame on.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(corners[i], kOldLook) << "frame " << i;
    EXPECT_TRUE(Near(centres.front(), Mixed(OldShares(96).front())));
    EXPECT_NE(corners.back(), kOldLook);
    EXPECT_EQ(ScreenPixel(61, 41), kNewLook);
}

// One frame half-way through a switch to the skin turned by a third of the colour circle, kept
// as a picture to look at: a form painted from the skin's sections fades between both tints.
TEST_F(SkinChangeFade, AHalfWayFrameIsSavedToLookAt) {
    form->SetBounds(40, 30, 320, 200);
    TWndMethod skinned = form->WindowProc;
    auto paintFromSkin = [this](HDC dc) {
        PaintSectionToDC(GetSectionIndex(&manager, "FORM"), "FORM", EmptyBackdrop, 0, RECT{0, 0, 320, 200}, {}, dc,
                         &manager);
        PaintSectionToDC(GetSectionIndex(&manager, "BUTTON"), "BUTTON", EmptyBackdrop, 0, RECT{30, 140, 130, 170}, {},
                         dc, &manager);
        PaintSectionToDC(GetSectionIndex(&manager, "BUTTON"), "BUTTON", EmptyBackdrop, 1, RECT{160, 140, 260, 170}, {},
                         dc, &manager);
        PaintSectionToDC(GetSectionIndex(&manager, "EDIT"), "EDIT", EmptyBackdrop, 0, RECT{30, 30, 290, 56}, {}, dc,
                         &manager);
    };
    form->WindowProc = [this, skinned, paintFromSkin](TMessage& message) {
        // Printed for the new picture of a change, or painted on the screen.
        if (message.Msg == WM_PRINTCLIENT) return paintFromSkin(reinterpret_cast<HDC>(message.WParam));
        if (message.Msg != WM_PAINT) return skinned(message);
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(form->Handle(), &paint);
        paintFromSkin(dc);
        EndPaint(form->Handle(), &paint);
    };
    form->Invalidate();
    display.PumpMessages();
    const COLORREF buttonBefore = ScreenPixel(40 + 80, 30 + 155);
    manager.AnimEffects.SkinChanging = TacFormAnimation{true, 100, atFading};
    std::vector<COLORREF> buttonAtEachFrame;
    bool saved = false;
    SwitchWatchingFrames([&] { manager.SetHueOffset(120); },
                         [&] {
                             buttonAtEachFrame.push_back(ScreenPixel(40 + 80, 30 + 155));
                             if (buttonAtEachFrame.size() != 4) return;
                             HBITMAP screen = CaptureScreen();
                             saved = SavePng(screen, parch::test::PicturePath("skin_change_half_way.png"));
                             DeleteObject(screen);
                         });
    EXPECT_TRUE(saved);
    ASSERT_EQ(buttonAtEachFrame.size(), 9u);
    const COLORREF buttonAfter = ScreenPixel(40 + 80, 30 + 155);
    EXPECT_NE(buttonBefore, buttonAfter);
    // Half-way, the button stands between its two tints.
    EXPECT_NE(buttonAtEachFrame[3], buttonBefore);
    EXPECT_NE(buttonAtEachFrame[3], buttonAfter);
    EXPECT_EQ(buttonAtEachFrame.back(), buttonAfter);
}

// A skin editor's preview shows its skin at once: the push is not faded, and the fade stays
// switched on for later switches.
TEST_F(SkinChangeFade, ASkinPushedByAnEditorComesWithoutTheFade) {
    manager.AnimEffects.SkinChanging = TacFormAnimation{true, 100, atFading};
    std::string record(30646, '\0');
    record[1] = '\xA4';  // the marker 0xA400, little-endian
    record.replace(4, std::string(kInternalSkinName).size(), kInternalSkinName);
    TacCopyData data{0, static_cast<std::uint32_t>(record.size()), record.data()};
    TMessage message{};
    message.Msg = 0x004A;
    message.WParam = 7;
    message.LParam = reinterpret_cast<LPARAM>(&data);
    std::vector<COLORREF> frames = CentreAtEachFrame([&] { ReceiveEditorSkin(message, manager); });
    EditorLinkActive = false;
    EXPECT_EQ(message.Result, 1);
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(ScreenPixel(120, 80), kNewLook);
    EXPECT_TRUE(manager.AnimEffects.SkinChanging.Active);
}

// A 32-bit picture of one opaque colour.
std::unique_ptr<TBitmap> Filled(int width, int height, COLORREF colour) {
    auto picture = NewPf32Bitmap(width, height);
    const std::uint32_t pixel = 0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    for (int y = 0; y < height; ++y) std::fill_n(reinterpret_cast<std::uint32_t*>(picture->ScanLine(y)), width, pixel);
    return picture;
}

// The constant alpha a picture of that colour was shown with over that background.
int ShownAlpha(COLORREF shown, COLORREF background, COLORREF colour) {
    const int way = GetRValue(colour) - GetRValue(background);
    return way == 0 ? -1 : (GetRValue(shown) - GetRValue(background)) * 255 / way;
}

// A border window standing 10 pixels around the form, below it, showing the old frame; form
// skinning hands over the new frame picture (one colour, a corner of it showing nothing) and
// the border window's old picture.
class BorderWindowChange {
public:
    static constexpr COLORREF kOldFrame = RGB(250, 0, 0);
    static constexpr COLORREF kNewFrame = RGB(0, 250, 0);

    BorderWindowChange(TForm& form, test::FakeFormSkinning& formSkinning) : border_(NewHelperForm()) {
        border_->SetBounds(50, 30, 140, 100);
        oldFrame_ = Filled(140, 100, kOldFrame);
        ShowOldFrame();
        ShowWindow(border_->Handle(), SW_SHOWNOACTIVATE);
        SetWindowPos(border_->Handle(), form.Handle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        formSkinning.makeAnimatedForm = [this](TCustomForm& animatedForm) {
            auto made = std::make_unique<test::PrintedForm>(animatedForm);
            made->origin = POINT{10, 10};
            made->framePicture = Filled(140, 100, kNewFrame);
            for (int y = 0; y < 6; ++y)
                std::fill_n(reinterpret_cast<std::uint32_t*>(made->framePicture->ScanLine(y)), 6, 0u);
            made->oldPictureWindow = border_->Handle();
            made->oldPicture = Filled(140, 100, kOldFrame);
            changeDone = made->changeDone;
            return made;
        };
    }
    std::shared_ptr<bool> changeDone;

    void ShowOldFrame() { SetLayeredWindowImage(border_->Handle(), oldFrame_.get(), 255); }

private:
    std::unique_ptr<TForm> border_;
    std::unique_ptr<TBitmap> oldFrame_;
};

// A form with a border window: the window around it shows the picture from before the switch
// while the new picture comes, and lets it go three times as fast as the new one comes.
TEST_F(SkinChangeFade, TheBorderWindowsOldPictureGoesThreeTimesAsFast) {
    const POINT besideHole{52, 32};
    const COLORREF background = ScreenPixel(besideHole.x, besideHole.y);
    BorderWindowChange change(*form, formSkinning);
    display.PumpMessages();
    manager.AnimEffects.SkinChanging = TacFormAnimation{true, 100, atFading};
    std::vector<int> oldAlphas;
    std::vector<COLORREF> centres;
    SwitchWatchingFrames([&] { SwitchSkin(); },
                         [&] {
                             ScreenSnapshot screen;
                             oldAlphas.push_back(ShownAlpha(screen.Pixel(besideHole.x, besideHole.y), background,
                                                            BorderWindowChange::kOldFrame));
                             centres.push_back(screen.Pixel(120, 80));
                         });
    const std::vector<int> expected{255, 255, 255, 255, 255, 192, 96, 0, 0};
    ASSERT_EQ(oldAlphas.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(oldAlphas[i], expected[i], 3) << "frame " << i;
        // The form's own window keeps the old look under the new picture.
        EXPECT_TRUE(Near(centres[i], Mixed(OldShares(100)[i]))) << "frame " << i;
    }
    ASSERT_NE(change.changeDone, nullptr);
    EXPECT_TRUE(*change.changeDone);
    EXPECT_EQ(ScreenPixel(120, 80), kNewLook);
    EXPECT_EQ(test::VisibleTopLevelWindowCount(), 2);
}

// The form's own window keeps only its client part: the frame ring around it is the border
// window's. There the old frame stays under the new one until the form's translucency lets
// what lies behind come through (an opaque form never does), so each frame shows the two
// frames mixed, what lies behind (black) no more than at the end, and at the end no old frame.
TEST_F(SkinChangeFade, TheFrameRingAroundTheClientShowsWhatLiesBehindOnlyAsTheFormLetsIt) {
    SetWindowRgn(form->Handle(), CreateRectRgn(2, 2, 118, 78), 1);
    BorderWindowChange change(*form, formSkinning);
    const POINT ring{61, 60};
    for (int finalAlpha : {255, 200}) {
        SCOPED_TRACE(finalAlpha);
        form->SetColor(static_cast<TColor>(kOldLook));
        form->SetAlphaBlend(finalAlpha != 255);
        form->SetAlphaBlendValue(static_cast<BYTE>(finalAlpha));
        change.ShowOldFrame();
        display.PumpMessages();
        ASSERT_EQ(ScreenPixel(ring.x, ring.y), BorderWindowChange::kOldFrame);
        manager.AnimEffects.SkinChanging = TacFormAnimation{true, 100, atFading};
        std::vector<COLORREF> ringAtEachFrame;
        SwitchWatchingFrames([&] { SwitchSkin(); }, [&] { ringAtEachFrame.push_back(ScreenPixel(ring.x, ring.y)); });
        ASSERT_EQ(ringAtEachFrame.size(), 9u);
        for (size_t i = 0; i < ringAtEachFrame.size(); ++i) {
            // The new picture holds the form's new look there; the old frame is pure red.
            const double newShare = GetBValue(ringAtEachFrame[i]) / static_cast<double>(GetBValue(kNewLook));
            const double oldShare = (GetRValue(ringAtEachFrame[i]) - GetRValue(kNewLook) * newShare) /
                                    GetRValue(BorderWindowChange::kOldFrame);
            EXPECT_LE(1 - newShare - oldShare, 1 - finalAlpha / 255.0 + 0.02) << "frame " << i;
            if (i + 1 == ringAtEachFrame.size()) {
                EXPECT_LE(oldShare, 0.02);
            }
        }
        if (finalAlpha == 255) {
            EXPECT_TRUE(Near(ringAtEachFrame[4], MixedOf(BorderWindowChange::kOldFrame, kNewLook, OldShares(100)[4])));
        }
    }
}

// Without form skinning's animation the form is covered by a snapshot window, which takes the
// form's shape.
TEST_F(SkinChangeFade, TheSnapshotOfAShapedFormTakesItsShape) {
    formSkinning.animatesForms = false;
    SetWindowRgn(form->Handle(), CreateRectRgn(10, 10, 100, 60), 1);
    manager.AnimEffects.SkinChanging = TacFormAnimation{true, 48, atFading};
    std::vector<RECT> snapshotShapes;
    SwitchWatchingFrames([&] { SwitchSkin(); },
                         [&] {
                             for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != nullptr;
                                  w = GetWindow(w, GW_HWNDNEXT)) {
                                 char text[32] = {};
                                 GetWindowText(w, text, sizeof text);
                                 RECT box{};
                                 if (std::string(text) == "acOutputWindow" && GetWindowRgnBox(w, &box) != ERROR)
                                     snapshotShapes.push_back(box);
                             }
                         });
    ASSERT_EQ(snapshotShapes.size(), 4u);
    for (const RECT& box : snapshotShapes) {
        EXPECT_EQ(box.left, 10);
        EXPECT_EQ(box.top, 10);
        EXPECT_EQ(box.right, 100);
        EXPECT_EQ(box.bottom, 60);
    }
    EXPECT_EQ(ScreenPixel(110, 70), kNewLook);
}

// A maximized form with a border window is shown maximized anew once its change has faded in,
// and the window that was active before stays active; a form that is not maximized is not shown
// again.
TEST_F(SkinChangeFade, AMaximizedFormWithABorderWindowIsShownAgainMaximized) {
    BorderWindowChange change(*form, formSkinning);
    std::unique_ptr<TForm> other(NewHelperForm());
    other->SetBounds(300, 200, 40, 40);
    ShowWindow(other->Handle(), SW_SHOWNORMAL);
    int shows = 0;
    TWndMethod inherited = form->WindowProc;
    form->WindowProc = [&shows, inherited](TMessage& message) {
        if (message.Msg == WM_WINDOWPOSCHANGED &&
            (reinterpret_cast<const WINDOWPOS*>(message.LParam)->flags & SWP_SHOWWINDOW) != 0)
            ++shows;
        inherited(message);
    };
    manager.AnimEffects.SkinChanging = TacFormAnimation{true, 48, atFading};
    for (bool maximized : {false, true}) {
        ShowWindow(form->Handle(), maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        SetActiveWindow(other->Handle());
        display.PumpMessages();
        shows = 0;
        SwitchSkin();
        display.PumpMessages();
        EXPECT_EQ(shows, maximized ? 1 : 0) << maximized;
        EXPECT_EQ(IsZoomed(form->Handle()) != 0, maximized);
        EXPECT_TRUE(IsWindowVisible(form->Handle()));
        EXPECT_EQ(GetActiveWindow(), other->Handle()) << maximized;
    }
}

}  // namespace
}  // namespace parch
