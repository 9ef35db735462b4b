// Applying and removing a skin across the program's windows: which forms hear of it, in which
// order, and how skinned forms are frozen and shown again.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "framework/Application.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/engine/SkinFixtures.h"
#include "tests/skin/engine/SkinnedFormFixtures.h"

namespace parch {
namespace {

class SkinApply : public ::testing::Test {
protected:
    void SetUp() override {
        test::WriteOceanSkin(skins);
        formSkinning.providers.insert(skinned.form);
        skinned.logRedraw = true;
        plain.logRepaints = skinned.logRepaints = true;
        manager.SetSkinDirectory(skins.Path());
        manager.MessageSink = [this](const std::string& text, TMsgDlgType) { events.push_back("message " + text); };
    }

    test::ScratchDir skins;
    HeadlessDisplay display;
    TApplication app;
    std::vector<std::string> events;
    test::FakeFormSkinning formSkinning{events};
    test::RecordingForm plain{&app, "plain", events, false};
    test::RecordingForm skinned{&app, "skinned", events, true};
    TsSkinManager manager;
};

constexpr COLORREF kFadeFrame = RGB(250, 250, 250);
constexpr COLORREF kSkinFace = RGB(20, 60, 140);

// A form with a hover fade running, as a skinned control has one. A repaint from the skin
// makes its picture: while the fade runs, the fade's frame, blended from the face of the skin
// before; once the fade has heard to end, the face of the skin in use. It paints that picture.
class FadingFace {
public:
    explicit FadingFace(TForm& form) : form_(form), inherited_(form.WindowProc) {
        form_.WindowProc = [this](TMessage& message) {
            if (message.Msg == SkinCommandMessage) {
                const int command = SkinCommandOf(message.WParam);
                if (command == scNextFadeFrame) fading_ = false;
                if (command == scRefreshFromSkin) {
                    picture_ = fading_ ? kFadeFrame : kSkinFace;
                    InvalidateRect(form_.Handle(), nullptr, 1);
                }
            } else if (message.Msg == WM_ERASEBKGND) {
                message.Result = 1;
                return;
            } else if (message.Msg == WM_PAINT) {
                PaintPicture();
                return;
            }
            inherited_(message);
        };
        InvalidateRect(form_.Handle(), nullptr, 1);
    }
    ~FadingFace() { form_.WindowProc = inherited_; }
    FadingFace(const FadingFace&) = delete;
    FadingFace& operator=(const FadingFace&) = delete;

    COLORREF Shown() const {
        HDC dc = GetDC(form_.Handle());
        const COLORREF pixel = GetPixel(dc, 5, 5);
        ReleaseDC(form_.Handle(), dc);
        return pixel;
    }

private:
    void PaintPicture() {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(form_.Handle(), &paint);
        HBRUSH brush = CreateSolidBrush(picture_);
        RECT client{};
        GetClientRect(form_.Handle(), &client);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(form_.Handle(), &paint);
    }

    TForm& form_;
    TWndMethod inherited_;
    bool fading_ = true;
    COLORREF picture_ = kFadeFrame;
};

TEST_F(SkinApply, ASwitchFreezesTellsEveryFormOnceAndFadesIn) {
    FadingFace plainFace(*plain.form);
    FadingFace skinnedFace(*skinned.form);
    manager.SetSkinName("Ocean");
    // The skinned form changes out of sight and comes back with the fade: no half-painted
    // frame of it is ever on the screen.
    EXPECT_EQ(events, (std::vector<std::string>{"snapshot", "skinned: redraw 0",
                                                // Forms without a provider through the application's list, then the
                                                // skinned forms.
                                                "plain: applied Ocean", "skinned: applied Ocean frozen", "hook on",
                                                "plain: repainted", "skinned: repainted frozen", "skinned: redraw 1",
                                                // The fade ends by giving the form its drawing back.
                                                "skinned: redraw 1", "fade 100"}));
    // Running fades end before the repaint, so no form shows a frame of the old skin afterwards.
    display.PumpMessages();
    EXPECT_EQ(plainFace.Shown(), kSkinFace);
    EXPECT_EQ(skinnedFace.Shown(), kSkinFace);
    EXPECT_FALSE(SkinApplying);
    EXPECT_FALSE(SkinPaintingSuspended());
    EXPECT_TRUE(IsWindowVisible(skinned.form->Handle()));

    events.clear();
    manager.SetActive(false);
    EXPECT_EQ(events, (std::vector<std::string>{"hook off", "plain: removed Ocean", "skinned: removed Ocean"}));
    EXPECT_TRUE(manager.Tables().Sections.empty());
    EXPECT_FALSE(manager.CreationHookInstalled());
}

// Controls may tell the announcement of a new skin, which repaints them anyway, from their own
// changes: the flag stands only while the skin-loaded command goes round, not for removal or refresh.
TEST_F(SkinApply, TheBroadcastFlagStandsOnlyWhileTheNewSkinIsAnnounced) {
    std::vector<std::pair<int, bool>> heard;
    for (test::RecordingForm* recording : {&plain, &skinned}) {
        TWndMethod recorded = recording->form->WindowProc;
        recording->form->WindowProc = [&heard, recorded](TMessage& message) {
            if (message.Msg == SkinCommandMessage)
                heard.emplace_back(static_cast<int>(message.WParam >> 16), SkinBroadcastActive);
            recorded(message);
        };
    }
    manager.SetSkinName("Ocean");
    manager.SetActive(false);
    std::map<int, int> heardWithFlag;
    std::map<int, int> heardWithoutFlag;
    for (const auto& [command, broadcasting] : heard) ++(broadcasting ? heardWithFlag : heardWithoutFlag)[command];
    EXPECT_EQ(heardWithFlag[scSkinLoaded], 2);
    EXPECT_EQ(heardWithoutFlag[scSkinLoaded], 0);
    for (int command : {scSkinRemoved, scRefreshFromSkin}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(heardWithFlag[command], 0);
        EXPECT_EQ(heardWithoutFlag[command], 2);
    }
    EXPECT_FALSE(SkinBroadcastActive);
}

TEST_F(SkinApply, AnUnanimatedUpdateShowsTheFormsWithoutFading) {
    manager.SetSkinName("Ocean");
    events.clear();
    manager.BeginUpdate();
    manager.EndUpdate(true, false);
    EXPECT_NE(std::find(events.begin(), events.end(), "shown"), events.end());
    EXPECT_TRUE(manager.AnimEffects.SkinChanging.Active);  // restored after the update
}

TEST_F(SkinApply, WhileTheApplicationIsMinimizedNothingIsFrozenButEveryFormHears) {
    app.Minimize();
    manager.SetSkinName("Ocean");
    EXPECT_EQ(std::count(events.begin(), events.end(), "skinned: redraw 0"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "plain: applied Ocean"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "skinned: applied Ocean"), 1);
}

TEST_F(SkinApply, AFormFailingDuringTheSwitchLeavesNoWindowFrozen) {
    manager.SetSkinName("Ocean");
    formSkinning.failAdapterList = true;
    EXPECT_THROW(manager.UpdateSkin(true), std::runtime_error);
    EXPECT_TRUE(skinned.drawing);
    EXPECT_TRUE(formSkinning.frozen.empty());
    EXPECT_FALSE(SkinApplying);
    EXPECT_FALSE(SkinPaintingSuspended());
}

TEST_F(SkinApply, FormsOfAnotherManagerAreNotFrozen) {
    TsSkinManager other;
    formSkinning.usedManager = &other;
    manager.SetSkinName("Ocean");
    EXPECT_EQ(std::count(events.begin(), events.end(), "skinned: redraw 0"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "skinned: applied Ocean"), 1);
}

// A form that has no window yet (made, never shown) is passed over by the switch: it takes
// the skin when its window is made. Asking it would make a window for every such form.
TEST_F(SkinApply, FormsWithoutAWindowAreNotGivenOne) {
    TForm* unshown = new TForm(&app);
    TForm* unshownSkinned = new TForm(&app);
    AddSkinnedForm(unshownSkinned);
    manager.SetSkinName("Ocean");
    manager.SetActive(false);
    EXPECT_FALSE(unshown->HandleAllocated());
    EXPECT_FALSE(unshownSkinned->HandleAllocated());
    EXPECT_EQ(std::count(events.begin(), events.end(), "plain: applied Ocean"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "skinned: applied Ocean frozen"), 1);
    RemoveSkinnedForm(unshownSkinned);
    delete unshownSkinned;
    delete unshown;
}

TEST_F(SkinApply, OnlyTheDefaultManagerInstallsTheCreationHook) {
    TsSkinManager second;
    second.SetSkinDirectory(skins.Path());
    second.SetSkinName("Ocean");
    EXPECT_FALSE(second.CreationHookInstalled());
    EXPECT_EQ(std::count(events.begin(), events.end(), "hook on"), 0);
}

// A switch that applies nothing leaves no animation pending: painting that waits while one runs
// would wait for ever.
TEST_F(SkinApply, ASwitchThatAppliesNothingLeavesNoAnimationPending) {
    struct Case {
        const char* name;
        std::function<void()> switchSkin;
        bool snapshotTaken;
    } cases[] = {
        {"manager read from its description",
         [&] {
             manager.BeginLoading();
             manager.SetSkinName("Ocean");
             manager.EndReading();
             manager.Loaded();
         },
         false},
        {"no skin found", [&] { manager.SetSkinName("Nowhere"); }, true},
    };
    for (const Case& c : cases) {
        events.clear();
        c.switchSkin();
        EXPECT_FALSE(SkinPaintingSuspended()) << c.name;
        EXPECT_EQ(std::count(events.begin(), events.end(), "snapshot"), c.snapshotTaken ? 1 : 0) << c.name;
    }
}

TEST(SkinnedFormList, RemovingTakesEveryEntryOfTheFormAndNothingElse) {
    std::vector<TCustomForm*> saved = std::exchange(SkinnedForms, {});
    auto* a = reinterpret_cast<TCustomForm*>(0x10);
    auto* b = reinterpret_cast<TCustomForm*>(0x20);
    auto* c = reinterpret_cast<TCustomForm*>(0x30);
    AddSkinnedForm(a);
    AddSkinnedForm(b);
    AddSkinnedForm(a);
    RemoveSkinnedForm(c);
    EXPECT_EQ(SkinnedForms, (std::vector<TCustomForm*>{a, b, a}));
    RemoveSkinnedForm(a);
    EXPECT_EQ(SkinnedForms, (std::vector<TCustomForm*>{b}));
    RemoveSkinnedForm(b);
    EXPECT_TRUE(SkinnedForms.empty());
    SkinnedForms = saved;
}

}  // namespace
}  // namespace parch
