#pragma once
// A skinned system dialog on the headless screen: the internal skin as the default manager, the
// creation hook installed, and dialogs made from templates whose own procedure writes down
// what reaches it behind the adapters.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/DialogTemplates.h"
#include "platform/win/Dialogs.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/SysCommand.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acDialogFrame.h"
#include "skin/frames/acDials.h"
#include "tests/platform/win/ControlTestSupport.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch::test {

// What a dialog's own procedure saw, per dialog.
struct DialogProcLog {
    std::map<UINT, int> counts;
    std::vector<WPARAM> sysCommands;
    int Count(UINT message) const {
        auto it = counts.find(message);
        return it == counts.end() ? 0 : it->second;
    }
};

inline std::map<HWND, DialogProcLog>& DialogLogs() {
    static std::map<HWND, DialogProcLog> logs;
    return logs;
}

inline INT_PTR RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    DialogProcLog& log = DialogLogs()[dialog];
    ++log.counts[message];
    if (message == WM_SYSCOMMAND) log.sysCommands.push_back(wParam & 0xFFF0);
    if (message == WM_INITDIALOG) return 1;
    // Close, as the system would do it, is left to the tests that want it.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) return 1;
    return 0;
}

class DialogFrameTest : public RecorderTest {
protected:
    void SetUp() override {
        DialogLogs().clear();
        LoadInternalSkin(manager);
        InstallSkinHook();
    }
    void TearDown() override {
        RemoveSkinHook();
        RecorderTest::TearDown();
        DialogLogs().clear();
    }

    // A dialog of the given styles at (100, 80), in dialog units 200 x 100, with the items the
    // builder gets from `items`.
    HWND MakeDialog(DWORD style, DWORD exStyle = 0, const std::string& title = "Parchwise",
                    const std::function<void(DialogTemplateBuilder&)>& items = {}) {
        DialogTemplateBuilder builder(style, exStyle, RECT{0, 0, 200, 100}, title);
        builder.Font(8, "MS Shell Dlg");
        if (items) items(builder);
        const std::vector<BYTE> bytes = builder.Build();
        HWND dialog = CreateDialogIndirectParam(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()),
                                                bytes.size(), nullptr, &RecordingDialogProc, 0);
        if (dialog) SetWindowPos(dialog, nullptr, 100, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        display.PumpMessages();
        return dialog;
    }

    static TacDialogWnd* DialogAdapterOf(HWND dialog) { return dynamic_cast<TacDialogWnd*>(GetAdapterOfWnd(dialog)); }

    static LPARAM ScreenPoint(POINT p) { return static_cast<LPARAM>((p.x & 0xFFFF) | ((p.y & 0xFFFF) << 16)); }

    // The centre of a title button on the screen.
    static POINT ButtonCentre(HWND dialog, const TacTitleButton& button) {
        const RECT w = WindowRect(dialog);
        return POINT{w.left + (button.Rect.left + button.Rect.right) / 2,
                     w.top + (button.Rect.top + button.Rect.bottom) / 2};
    }

    TsSkinManager manager;
};

// Message boxes and others: the common dialog styles.
inline constexpr DWORD kMessageBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
inline constexpr DWORD kSizeableDialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE;

}  // namespace parch::test
