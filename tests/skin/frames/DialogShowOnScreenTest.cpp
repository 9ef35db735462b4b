// A frame half-way through a skinned dialog's show, on the headless screen and through SDL on a
// private X screen: the half-transparent picture of the dialog, its button included, over the
// desktop must look the same on both.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/Compositor.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/skin/engine/AnimationFixtures.h"
#include "tests/skin/frames/DialogFrameFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch::test {
namespace {

INT_PTR DialogShowOnScreenProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? 1 : 0;
}

class DialogShowOnScreenTest : public DialogFrameTest {
protected:
    TApplication app;
};

TEST_F(DialogShowOnScreenTest, AHalfWayFrameOfTheShowLooksTheSameOnScreen) {
    display.Clock().SetAutoAdvance(false);
    manager.AnimEffects.DialogShow = TacFormAnimation{true, 96, atFading};
    DialogTemplateBuilder builder(kMessageBoxStyle & ~static_cast<DWORD>(WS_VISIBLE), 0, RECT{0, 0, 200, 100},
                                  "Parchwise");
    builder.Font(8, "MS Shell Dlg");
    builder.AddItem("Button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{140, 78, 190, 92}, IDCANCEL, "Cancel");
    const std::vector<BYTE> bytes = builder.Build();
    HWND dialog = CreateDialogIndirectParam(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), bytes.size(),
                                            nullptr, &DialogShowOnScreenProc, 0);
    ASSERT_NE(dialog, nullptr);
    SetWindowPos(dialog, nullptr, 80, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    display.PumpMessages();

    int frame = 0;
    std::string verdict = "not compared";
    {
        WatchingFrames watching(display.Clock(), [&] {
            if (++frame != 4) return;
            // The helper is the one window on the screen meanwhile.
            HWND helper = GetWindow(GetDesktopWindow(), GW_CHILD);
            while (helper != nullptr && !IsWindowVisible(helper)) helper = GetWindow(helper, GW_HWNDNEXT);
            if (helper == nullptr) return;
            HBITMAP headless = ScreenPlaceOf(helper);
            SavePng(headless, PicturePath("dialog_show_half_way-headless.png"));
            verdict = onscreen::CompareWithScreen(helper, headless, "dialog_show_half_way");
            DeleteObject(headless);
        });
        ShowWindow(dialog, SW_SHOW);
    }
    EXPECT_EQ(frame, 9);
    EXPECT_EQ(verdict, "");
}

}  // namespace
}  // namespace parch::test
