// The skin commands an adapted window answers from its adapter's skin data: whether it waits
// for an update, its colour, its backdrop, the skin data itself and the application.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "framework/Application.h"
#include "platform/win/EditClass.h"
#include "skin/engine/sCommonData.h"
#include "skin/frames/acEditAdapters.h"
#include "tests/skin/frames/AdapterFamiliesFixtures.h"

namespace parch {
namespace {

class AdapterCommands : public test::FamilyTest {
protected:
    // Packs the command and its sub-argument into wParam and sends the skin command synchronously,
    // returning the window's answer.
    LRESULT Command(HWND window, int command, int subArgument = 0, LPARAM lParam = 0) {
        return SendMessage(window, SkinCommandMessage, SkinCommandWParam(command, subArgument), lParam);
    }
};

TEST_F(AdapterCommands, AnswersFromTheAdaptersSkinData) {
    TApplication app;
    HWND edit = Make("edit", "text", ES_MULTILINE, {20, 20, 200, 120}, WS_EX_CLIENTEDGE);
    auto adapter = std::make_unique<TacEditWnd>(edit, &manager, "", true);
    display.PumpMessages();
    TsCommonData& data = adapter->SkinData();
    struct Case {
        const char* name;
        std::function<LRESULT()> ask;
        LRESULT expected;
    };
    // The cases run in order and share state: "updating ended" relies on the preceding case having
    // resumed painting.
    const Case cases[] = {
        {"skinned", [&] { return Command(edit, scIsSkinned); }, 1},
        {"waiting", [&] { return Command(edit, scMustPaintingWait); }, 0},
        {"waiting while updating", [&] {
             // While the skin data is updating, the window must wait; scResumePainting ends the
             // update so later cases see it over.
             data.SetUpdating(true);
             LRESULT answer = Command(edit, scMustPaintingWait);
             Command(edit, scResumePainting);
             return answer;
         }, 1},
        {"updating ended", [&] { return data.PaintSuspended ? 1 : 0; }, 0},
        {"background colour", [&] { return Command(edit, scGetBackgroundColor); },
         static_cast<LRESULT>(test::FamilyColour("EDIT"))},
        {"skin data", [&] { return Command(edit, scGetCommonData); }, reinterpret_cast<LRESULT>(&data)},
        {"application", [&] { return Command(edit, scGetApplication); }, reinterpret_cast<LRESULT>(&app)},
        {"backdrop kind", [&] {
             TsBackgroundRequest request;
             Command(edit, scGetBackground, 0, reinterpret_cast<LPARAM>(&request));
             // Only whether some backdrop kind was filled in is checked, not which one.
             return static_cast<LRESULT>(request.Kind != 0);
         }, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.ask(), c.expected) << c.name;
    // The adapter is released while its window still exists; the window is destroyed after.
    adapter.reset();
    DestroyWindow(edit);
}

// An edit whose update ends is erased and painted again, frame included, at once.
TEST_F(AdapterCommands, EditErasesAndRepaintsWhenItsUpdateEnds) {
    HWND edit = Make("edit", "text", ES_MULTILINE, {20, 20, 200, 120}, WS_EX_CLIENTEDGE);
    auto adapter = std::make_unique<TacEditWnd>(edit, &manager, "", true);
    display.PumpMessages();
    adapter->SkinData().SetUpdating(true);
    // Counts are taken after the update starts, so only messages caused by resuming are measured;
    // the counts are cumulative, hence the greater-than checks.
    const int erased = own[edit].Count(WM_ERASEBKGND);
    const int painted = own[edit].Count(WM_PAINT);
    Command(edit, scResumePainting);
    EXPECT_FALSE(adapter->SkinData().PaintSuspended);
    EXPECT_GT(own[edit].Count(WM_ERASEBKGND), erased) << "the client is not erased";
    EXPECT_GT(own[edit].Count(WM_PAINT), painted) << "the client is not painted at once";
    adapter.reset();
    DestroyWindow(edit);
}

}  // namespace
}  // namespace parch
