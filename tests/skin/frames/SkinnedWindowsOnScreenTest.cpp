// What a user meets in the skin, on the headless screen and through SDL on a private X screen:
// a message box and an open dialog skinned by the creation hook while they run, and a form
// holding a control of every adapted kind. Each must show the same pixels on both screens.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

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
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acDialogFrame.h"
#include "skin/frames/acDials.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/platform/win/MessageRecorder.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/frames/OnScreenCompare.h"

namespace parch::test {
namespace {

void SaveHeadlessCapture(HWND window, const std::string& name) {
    HBITMAP picture = CaptureWindow(window);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(SavePng(picture, "build/" + name));
    DeleteObject(picture);
}

class SkinnedWindowsOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        LoadInternalSkin(manager);
        const std::pair<int, const char*> lists[] = {
            {0, "TEdit\r\nTMemo\r\nTListBox"}, {1, "TButton"},   {3, "TCheckBox\r\nTRadioButton"},
            {4, "TComboBox"},                  {6, "TGroupBox"}, {7, "TListView"},
            {9, "TTreeView"},                  {14, "TTabControl"},
        };
        for (const auto& [kind, names] : lists) manager.ThirdParty.WriteKindList(kind, names);
        manager.FillThirdLists(false);
    }

    // Runs modal (a message box, a file dialog) and calls script once, with the dialog that
    // runs up and painted; the script must end the dialog.
    void WhileModal(const std::function<void()>& modal, const std::function<void(HWND)>& script) {
        constexpr UINT kScript = WM_APP + 31;
        HWND helper = rec.Create("helper", WS_POPUP);
        bool ran = false;
        rec.SetHandler([&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (h != helper || m != kScript) return std::nullopt;
            ran = true;
            display.AdvanceTime(2000);  // any show animation is over
            display.PumpMessages();
            script(GetActiveWindow());
            return 0;
        });
        PostMessage(helper, kScript, 0, 0);
        modal();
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
            EXPECT_EQ(MessageBoxIndirect(&params), IDOK);
        },
        [&](HWND box) {
            ASSERT_NE(dynamic_cast<TacDialogWnd*>(GetAdapterOfWnd(box)), nullptr) << "the box is not skinned";
            SaveHeadlessCapture(box, "skinned_message_box-headless.png");
            EXPECT_EQ(CompareWindowsOnScreen({box}, "skinned_message_box-screen.png"), "");
            PostMessage(box, WM_COMMAND, IDOK, 0);
        });
    RemoveSkinHook();
}

TEST_F(SkinnedWindowsOnScreen, AnOpenDialogLooksTheSame) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "parch_skinned_open_dialog";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Archive");
    for (const char* name : {"annual report.pdf", "invoice 2026-11.pdf", "notes.txt"})
        std::ofstream(folder / name) << "%PDF-1.4\n";
    InstallSkinHook();
    WhileModal(
        [&] {
            char file[512] = "";
            OPENFILENAME ofn;
            ofn.lpstrFilter = "PDF documents\0*.pdf\0All files\0*.*\0";
            ofn.lpstrFile = file;
            ofn.nMaxFile = sizeof file;
            const std::string initial = folder.string();
            ofn.lpstrInitialDir = initial.c_str();
            ofn.lpstrTitle = "Open a document";
            ofn.Flags = OFN_HIDEREADONLY;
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

template <class T>
T* PlaceOn(TWinControl* parent, int left, int top, int width, int height) {
    auto* control = new T(parent);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

TEST_F(SkinnedWindowsOnScreen, AFormWithEveryAdaptedKindLooksTheSame) {
    auto* form = new TForm(&app);
    form->SetBounds(40, 30, 700, 520);
    form->SetCaption("Every adapted control");
    PlaceOn<TEdit>(form, 10, 10, 200, 24)->SetText("An edit line");
    auto* memo = PlaceOn<TMemo>(form, 10, 44, 200, 110);
    for (int i = 0; i < 12; ++i) memo->Lines().Add("Memo line " + std::to_string(i));
    auto* list = PlaceOn<TListBox>(form, 10, 164, 200, 110);
    for (int i = 0; i < 20; ++i) list->Items().Add("List line " + std::to_string(i));
    auto* combo = PlaceOn<TComboBox>(form, 10, 284, 200, 24);
    for (const char* choice : {"Text", "Images", "Both"}) combo->Items().Add(choice);
    combo->SetItemIndex(2);
    PlaceOn<TButton>(form, 10, 320, 100, 30)->SetCaption("Extract");
    PlaceOn<TCheckBox>(form, 10, 360, 200, 22)->SetCaption("Keep pictures");
    PlaceOn<TRadioButton>(form, 10, 386, 200, 22)->SetCaption("Text only");
    PlaceOn<TGroupBox>(form, 230, 10, 220, 120)->SetCaption("Output");
    auto* view = PlaceOn<TListView>(form, 230, 140, 220, 140);
    view->SetViewStyle(vsReport);
    view->Columns().Add()->SetCaption("Name");
    for (int i = 0; i < 12; ++i) view->Items().Add()->SetCaption("Document " + std::to_string(i));
    auto* tree = PlaceOn<TTreeView>(form, 230, 290, 220, 140);
    for (int i = 0; i < 12; ++i) tree->Items().Add(nullptr, "Folder " + std::to_string(i));
    auto* tabs = PlaceOn<TTabControl>(form, 470, 10, 200, 150);
    tabs->Tabs().Add("First");
    tabs->Tabs().Add("Second");
    form->Show();
    display.PumpMessages();
    auto* provider = new TsSkinProvider(form);
    display.AdvanceTime(2000);
    display.PumpMessages();
    ASSERT_NE(provider->CtrlAdapter(), nullptr);
    for (TWinControl* control : {static_cast<TWinControl*>(memo), static_cast<TWinControl*>(list),
                                 static_cast<TWinControl*>(combo), static_cast<TWinControl*>(view),
                                 static_cast<TWinControl*>(tree), static_cast<TWinControl*>(tabs)})
        EXPECT_NE(GetAdapterOfWnd(control->Handle()), nullptr) << control->ClassName() << " is not adapted";
    SaveHeadlessCapture(form->Handle(), "skinned_controls_form-headless.png");
    EXPECT_EQ(CompareWindowsOnScreen({form->Handle()}, "skinned_controls_form-screen.png"), "");
    delete form;
}

}  // namespace
}  // namespace parch::test
