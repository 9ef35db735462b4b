// The skin commands a skinned form answers itself: what its controls learn about the form's
// background, updates and painting, and the window messages the skin takes from the form.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/Menus.h"
#include "framework/Messages.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/Regions.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WinMessages.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sAnimations.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/platform/win/ControlTestSupport.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/SkinFixtures.h"

namespace parch::test {
namespace {

// A control that records the skin commands it receives.
class CommandListener : public TWinControl {
public:
    explicit CommandListener(TComponent* owner) : TWinControl(owner) {}
    std::vector<int> commands;

protected:
    void WndProc(TMessage& message) override {
        if (message.Msg == SkinCommandMessage) {
            commands.push_back(SkinCommandOf(message.WParam));
            if (SkinCommandOf(message.WParam) == scIsSkinned) message.Result = 1;
            return;
        }
        TWinControl::WndProc(message);
    }
};

class FormSkinCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager.SetExtendedBorders(false);
        LoadInternalSkin(manager);
        form = new TForm(&app);
        form->SetBounds(100, 100, 320, 200);
        form->Show();
        display.PumpMessages();
        // Messages that get past the skin reach this end of the form's chain (joined before
        // the provider, which stands in front of it).
        formEnd = form->WindowProcChain().Join([this](TMessage& message, const TWndMethod& inherited) {
            reachedForm.push_back(message.Msg);
            inherited(message);
        });
        provider = new TsSkinProvider(form);
        display.PumpMessages();
        provider->SkinData().BackgroundDirty = false;
    }
    void TearDown() override {
        formEnd.Leave();
        delete form;
    }

    LRESULT Command(int command, int subArgument = 0, LPARAM lParam = 0) {
        return SendMessage(form->Handle(), SkinCommandMessage, SkinCommandWParam(command, subArgument), lParam);
    }
    const TsGeneralData& FormSection() {
        return manager.Tables().Sections.at(static_cast<size_t>(GetSectionIndex(manager.Tables(), "FORM")));
    }
    bool Reached(UINT msg) const {
        for (UINT seen : reachedForm)
            if (seen == msg) return true;
        return false;
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
    TForm* form = nullptr;
    TsSkinProvider* provider = nullptr;
    TWindowProcChain::Link formEnd;
    std::vector<UINT> reachedForm;
};

// Controls ask the form for its colour and its kind of background: the answers are the form
// section's, never black.
TEST_F(FormSkinCommandsTest, AnswersOfTheSkinnedForm) {
    const TsGeneralData& section = FormSection();
    ASSERT_NE(section.Color & 0xFFFFFF, 0u) << "the internal skin's form colour must not be black for this test";
    // The colour the client shows: the section's hot colour while the form looks active.
    const std::uint32_t face = provider->ActiveLook() && section.StateCount > 1 ? section.HotColor : section.Color;
    struct Case {
        const char* name;
        std::function<LRESULT()> ask;
        LRESULT expected;
    };
    const Case cases[] = {
        {"skinned", [&] { return Command(scIsSkinned); }, 1},
        {"background colour", [&] { return Command(scGetBackgroundColor); }, static_cast<LRESULT>(face)},
        {"background kind", [&] { return Command(scDependsOnParentBackground); },
         section.GradientPercent + section.ImagePercent > 0 ? 1 : 0},
        {"waiting with a changed frame", [&] {
             provider->SkinData().BackgroundDirty = true;
             return Command(scMustPaintingWait);
         }, 0},
        {"waiting while updating", [&] {
             // A form whose face is painted from the skin (not one plain colour).
             provider->SkinData().StateFlags &= static_cast<std::uint16_t>(~sfPlainBackground);
             Command(scSetUpdating, 1);
             LRESULT answer = Command(scMustPaintingWait);
             Command(scResumePainting);
             return answer;
         }, 1},
        {"waiting after the update", [&] { return Command(scMustPaintingWait); }, 0},
        {"application", [&] { return Command(scGetApplication); }, reinterpret_cast<LRESULT>(&app)},
        {"provider", [&] { return Command(scGetProvider); }, reinterpret_cast<LRESULT>(provider)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.ask(), c.expected) << c.name;
    EXPECT_EQ(GetControlBgColor(form), static_cast<TColor>(ColorToRGB(static_cast<TColor>(face))));
}

// What the commands do to the form and its controls.
TEST_F(FormSkinCommandsTest, CommandsActOnTheForm) {
    auto* listener = new CommandListener(form);
    listener->SetParent(form);
    listener->Handle();
    TsSkinManager other;

    // Controls are told of another manager's skin going, the form itself keeps its skin.
    Command(scSkinRemoved, 0, reinterpret_cast<LPARAM>(&other));
    EXPECT_EQ(std::count(listener->commands.begin(), listener->commands.end(), scSkinRemoved), 1);
    EXPECT_TRUE(provider->SkinData().IsSkinned(true));

    // The end of a suspended update lets the form paint again.
    Command(scSetUpdating, 1);
    ASSERT_TRUE(provider->SkinData().PaintSuspended);
    Command(scResumePainting);
    EXPECT_FALSE(provider->SkinData().PaintSuspended);

    // A menu changed inside an update is told again when the update ends.
    provider->SkinData().PaintSuspended = true;
    form->Perform(CM_MENUCHANGED, 0, 0);
    provider->SkinData().PaintSuspended = false;
    reachedForm.clear();
    Command(scUpdateEnds);
    EXPECT_TRUE(Reached(CM_MENUCHANGED));
    reachedForm.clear();
    Command(scUpdateEnds);
    EXPECT_FALSE(Reached(CM_MENUCHANGED)) << "told once only";
    // Also when the skin went away during the update.
    provider->SkinData().PaintSuspended = true;
    form->Perform(CM_MENUCHANGED, 0, 0);
    provider->SkinData().PaintSuspended = false;
    manager.SetActive(false);
    reachedForm.clear();
    Command(scUpdateEnds);
    EXPECT_TRUE(Reached(CM_MENUCHANGED)) << "without the skin";
    manager.SetActive(true);

    // 51 holds the form's drawing, 52 lets it go.
    Command(scScrollNotify1);
    EXPECT_EQ(provider->RedrawLockCount(), 1);
    Command(scScrollNotify2);
    EXPECT_EQ(provider->RedrawLockCount(), 0);
}

// A refresh of the skin shows on a shown form at once: its frame is painted anew and the border
// window comes or goes with the manager's extended borders.
TEST_F(FormSkinCommandsTest, ARefreshShowsOnTheShownFormAtOnce) {
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    const POINT title{window.left + 60, window.top + 8};
    const COLORREF shown = ScreenShot().Pixel(title.x, title.y);
    const auto paintStale = [&] {
        HDC dc = GetWindowDC(form->Handle());
        HBRUSH stale = CreateSolidBrush(RGB(255, 0, 255));
        const RECT band{0, 0, window.right - window.left, 16};
        FillRect(dc, &band, stale);
        DeleteObject(stale);
        ReleaseDC(form->Handle(), dc);
        ASSERT_EQ(ScreenShot().Pixel(title.x, title.y), RGB(255, 0, 255));
    };
    paintStale();
    Command(scRefreshFromSkin, 0, reinterpret_cast<LPARAM>(&manager));
    display.PumpMessages();
    EXPECT_EQ(ScreenShot().Pixel(title.x, title.y), shown) << "the frame was not painted again";

    // Also while another form fades out: once the fading has ended the frame shows the refresh.
    manager.AnimEffects.FormHide = TacFormAnimation{true, 60, atFading};
    auto* fading = new TForm(&app);
    fading->SetBounds(450, 300, 200, 150);
    fading->Show();
    new TsSkinProvider(fading);
    display.PumpMessages();
    fading->Hide();
    ASSERT_TRUE(HideAnimationRunning());
    paintStale();
    Command(scRefreshFromSkin, 0, reinterpret_cast<LPARAM>(&manager));
    for (int tick = 0; tick < 10 && HideAnimationRunning(); ++tick) {
        display.AdvanceTime(12);
        display.PumpMessages();
    }
    ASSERT_FALSE(HideAnimationRunning());
    display.PumpMessages();
    EXPECT_EQ(ScreenShot().Pixel(title.x, title.y), shown) << "the frame was not painted again after the fading";
    delete fading;
    display.PumpMessages();

    for (bool extended : {true, false}) {
        manager.SetExtendedBorders(extended);
        display.PumpMessages();
        EXPECT_EQ(provider->BorderForm() != nullptr, extended) << "extended borders " << extended;
    }
}

// The form's own manager removing its skin gives the form its system menu, its shape and its
// menu bar back: the bar is built again by the window system, told through the menu's change.
TEST_F(FormSkinCommandsTest, TheOwnSkinsRemovalGivesTheFormItsOwnFrameBack) {
    auto* menu = new TMainMenu(form);
    auto* item = new TMenuItem(menu->Items());
    item->SetCaption("File");
    menu->Items()->Add(item);
    form->SetMenu(menu);
    display.PumpMessages();
    auto style = [&] { return static_cast<DWORD>(GetWindowLongPtr(form->Handle(), GWL_STYLE)); };
    auto hasRegion = [&] {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        const bool shaped = GetWindowRgn(form->Handle(), region) != ERROR;
        DeleteObject(region);
        return shaped;
    };
    ASSERT_EQ(style() & WS_SYSMENU, 0u);
    ASSERT_TRUE(hasRegion()) << "the skin's corners shape the form";
    reachedForm.clear();
    Command(scSkinRemoved, 0, reinterpret_cast<LPARAM>(&manager));
    EXPECT_NE(style() & WS_SYSMENU, 0u);
    EXPECT_FALSE(hasRegion());
    EXPECT_TRUE(Reached(CM_MENUCHANGED)) << "the menu bar is built again";
    EXPECT_FALSE(provider->SkinData().IsSkinned(true));
}

// The mouse leaving the form (told by command 30) leaves no title button hot.
TEST_F(FormSkinCommandsTest, MouseLeftClearsTheHotTitleButton) {
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    const RECT close = provider->CaptionButton(HTCLOSE).Rect;
    display.MoveMouse(window.left + (close.left + close.right) / 2, window.top + (close.top + close.bottom) / 2);
    display.PumpMessages();
    ASSERT_EQ(provider->HotCode(), HTCLOSE);
    Command(scGraphicMouseLeave);
    EXPECT_LE(provider->HotCode(), 0);
    EXPECT_EQ(provider->CaptionButton(HTCLOSE).State, 0);
}

// Messages the skin answers itself.
TEST_F(FormSkinCommandsTest, MessagesTheSkinTakes) {
    // A framework question and the taskbar's requests for a minimized window's pictures.
    for (UINT question : {0xB04Cu, 0x0323u, 0x0326u}) {
        reachedForm.clear();
        EXPECT_EQ(SendMessage(form->Handle(), question, 0, 0), 0) << question;
        EXPECT_FALSE(Reached(question)) << question;
    }
}

}  // namespace
}  // namespace parch::test
