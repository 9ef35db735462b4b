// What a user meets in the skin, on the headless screen and through SDL on a private X screen:
// a message box and an open dialog skinned by the creation hook while they run, and a form
// holding a control of every adapted kind. Each must show the same pixels on both screens.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/ListView.h"
#include "framework/PageControl.h"
#include "framework/StdCtrls.h"
#include "framework/TreeView.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/win/Compositor.h"
#include "platform/win/FileDialogs.h"
#include "platform/win/MessageBox.h"
#include "platform/win/WinApi.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acDialogFrame.h"
#include "skin/frames/acDials.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/platform/win/MessageRecorder.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/frames/EveryAdaptedKind.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/frames/OnScreenCompare.h"

namespace parch::test {
namespace {

// A failed ASSERT here returns only from this helper, so the save is skipped but the calling test
// goes on.
void SaveHeadlessCapture(HWND window, const std::string& name) {
    HBITMAP picture = CaptureWindow(window);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(SavePng(picture, PicturePath(name)));
    // The captured bitmap is freed once saving has been tried, whether or not the save succeeded.
    DeleteObject(picture);
}

class SkinnedWindowsOnScreen : public ::testing::Test {
protected:
    // The skin is loaded and every adapted kind is listed with the manager before any test makes a
    // window.
    void SetUp() override {
        LoadInternalSkin(manager);
        ListEveryAdaptedKind(manager);
    }

    // Runs modal (a message box, a file dialog) and calls script once, with the dialog that
    // runs up and painted; the script must end the dialog.
    void WhileModal(const std::function<void()>& modal, const std::function<void(HWND)>& script) {
        // WM_APP + 31 falls in the range that applications use for their own messages, so no
        // system message is mistaken for the cue to run the script.
        constexpr UINT kScript = WM_APP + 31;
        HWND helper = rec.Create("helper", WS_POPUP);
        bool ran = false;
        // The handler sees every recorded message; returning nullopt leaves everything except
        // kScript on the helper to its usual handling.
        rec.SetHandler([&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (h != helper || m != kScript) return std::nullopt;
            ran = true;
            display.AdvanceTime(2000);  // any show animation is over
            display.PumpMessages();
            // After the clock has moved on and the messages have been pumped, the active window is
            // the dialog that the modal call opened.
            script(GetActiveWindow());
            return 0;
        });
        PostMessage(helper, kScript, 0, 0);
        // The posted cue is handled by the dialog's own message loop, so script runs inside this
        // call, and this call returns only once the script has ended the dialog.
        modal();
        // The handler is cleared before returning because its lambda captures locals of this
        // method by reference. If ran is still false, the modal call returned without dispatching
        // the cue.
        rec.SetHandler({});
        EXPECT_TRUE(ran);
        DestroyWindow(helper);
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
    MessageRecorder rec;
};

TEST_F(SkinnedWindowsOnScreen, AMessageBoxLooksTheSame) {
    InstallSkinHook();
    WhileModal(
        [&] {
            MSGBOXPARAMS params;
            params.lpszText = "The document could not be read.\nIt may be damaged.";
            params.lpszCaption = "Parchwise";
            params.dwStyle = MB_OKCANCEL | MB_ICONWARNING;
            // IDOK is expected because the script ends the box by posting WM_COMMAND with IDOK.
            EXPECT_EQ(MessageBoxIndirect(&params), IDOK);
        },
        [&](HWND box) {
            // The hook installed before the call must have given the box a dialog adapter as it
            // was created.
            ASSERT_NE(dynamic_cast<TacDialogWnd*>(GetAdapterOfWnd(box)), nullptr) << "the box is not skinned";
            SaveHeadlessCapture(box, "skinned_message_box-headless.png");
            // An empty string from the comparison is what a match looks like; any other text
            // describes the difference.
            EXPECT_EQ(CompareWindowsOnScreen({box}, "skinned_message_box-screen.png"), "");
            PostMessage(box, WM_COMMAND, IDOK, 0);
        });
    // The hook is removed so that windows created later are not skinned by it.
    RemoveSkinHook();
}

TEST_F(SkinnedWindowsOnScreen, AnOpenDialogLooksTheSame) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "parch_skinned_open_dialog";
    // Clearing the folder first keeps files left over from an earlier run out of the listing, and
    // so out of the pixels.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Archive");
    for (const char* name : {"annual report.pdf", "invoice 2026-11.pdf", "notes.txt"})
        std::ofstream(folder / name) << "%PDF-1.4\n";
    InstallSkinHook();
    WhileModal(
        [&] {
            char file[512] = "";
            OPENFILENAME ofn;
            // Each description and its pattern end with a NUL, and the literal's own terminator
            // closes the list.
            ofn.lpstrFilter = "PDF documents\0*.pdf\0All files\0*.*\0";
            ofn.lpstrFile = file;
            ofn.nMaxFile = sizeof file;
            // The path is kept in a named string so that c_str() stays valid for the whole time
            // the dialog runs.
            const std::string initial = folder.string();
            ofn.lpstrInitialDir = initial.c_str();
            ofn.lpstrTitle = "Open a document";
            ofn.Flags = OFN_HIDEREADONLY;
            // GetOpenFileName returns false because the script cancels the dialog with IDCANCEL.
            EXPECT_FALSE(GetOpenFileName(&ofn));  // cancelled
        },
        [&](HWND dialog) {
            ASSERT_NE(dynamic_cast<TacDialogWnd*>(GetAdapterOfWnd(dialog)), nullptr) << "the dialog is not skinned";
            SaveHeadlessCapture(dialog, "skinned_open_dialog-headless.png");
            EXPECT_EQ(CompareWindowsOnScreen({dialog}, "skinned_open_dialog-screen.png"), "");
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    RemoveSkinHook();
    std::filesystem::remove_all(folder);
}

TEST_F(SkinnedWindowsOnScreen, AFormWithEveryAdaptedKindLooksTheSame) {
    auto* form = new TForm(&app);
    form->SetBounds(20, 10, 770, 580);
    form->SetCaption("Every adapted control");
    // Four columns of cells 180 x 94.
    std::vector<TControl*> controls;
    for (int kind = 0; kind < kAdaptedKinds; ++kind) {
        // For example, kind 5 lands in column 1 and row 1: left is 8 + 188 = 196 and top is 8 +
        // 102 = 110, so its cell spans 196..376 by 110..204, with 8-pixel gaps between cells.
        const int left = 8 + (kind % 4) * 188, top = 8 + (kind / 4) * 102;
        controls.push_back(PlaceAdaptedKind(form, kind, {left, top, left + 180, top + 94}));
    }
    form->Show();
    display.PumpMessages();
    // The provider is created only after the form is shown and pumped; the clock is then advanced
    // 2000 ms and pumped again before anything is checked.
    auto* provider = new TsSkinProvider(form);
    display.AdvanceTime(2000);
    display.PumpMessages();
    ASSERT_NE(provider->CtrlAdapter(), nullptr);
    for (TControl* control : controls) {
        auto* windowed = dynamic_cast<TWinControl*>(control);
        if (!windowed) continue;  // speed buttons are painted by a windowless handler
        // A windowed control counts as adapted if an adapter is registered for its handle, or if
        // it answers the scIsSkinned command with 1.
        const bool adapted = GetAdapterOfWnd(windowed->Handle()) != nullptr ||
                             SendSkinCommandToWnd(windowed->Handle(), scIsSkinned, 0) == 1;
        EXPECT_TRUE(adapted) << control->ClassName() << " is neither adapted nor skinned";
    }
    SaveHeadlessCapture(form->Handle(), "skinned_controls_form-headless.png");
    EXPECT_EQ(CompareWindowsOnScreen({form->Handle()}, "skinned_controls_form-screen.png"), "");
    // Deleting the form also deletes the controls it owns.
    delete form;
}

}  // namespace
}  // namespace parch::test
