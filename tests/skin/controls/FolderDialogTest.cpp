// The folder picker and the directory edit, driven headless over a folder tree the tests
// build: keys walk the tree, "Create" twice, renaming in place, OK and Cancel, Execute's
// answers, drops on the edit.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "ShellPins.h"
#include "framework/Timer.h"
#include "platform/display/PngFile.h"
#include "platform/os/Files.h"
#include "platform/win/Compositor.h"
#include "platform/win/FileDrop.h"
#include "skin/controls/sDialogs.h"
#include "skin/controls/sTooledit.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch {
namespace {

namespace fs = std::filesystem;

// root/{alpha/{beta/}, gamma/, "New folder1" (a file)}.
class FolderDialog : public test::ShellFolderFixture {
protected:
    void SetUp() override {
        test::PinShellEnvironment();
        MakeFolderTree();
        test::LoadInternalSkin(manager);
        startFolder = CurrentFolder();
    }

    // Runs script on the dialog form once it is up; the script ends the modal run.
    void WhenShown(std::function<void(TPathDialogForm&)> script) {
        timer = std::make_unique<TTimer>(nullptr);
        timer->SetInterval(20);
        timer->SetOnTimer([this, script = std::move(script)](TObject*) {
            TPathDialogForm* form = PathDialogForm();
            if (!form || !form->Visible()) return;
            timer->SetEnabled(false);
            display.PumpMessages();
            script(*form);
        });
    }
    void Press(UINT key) {
        display.PressKey(key);
        display.PumpMessages();
    }
    void Click(TControl* control) {
        POINT p = control->ClientToScreen({control->Width() / 2, control->Height() / 2});
        display.Click(p.x, p.y);
        display.PumpMessages();
    }
    static std::string Selected(TPathDialogForm& form) { return form.sShellTreeView1->GetPath(); }

    std::string startFolder;
    std::unique_ptr<TTimer> timer;
};

TEST_F(FolderDialog, KeysCreateTwiceRenameAndOk) {
    std::ofstream(root + "/alpha/New folder1") << "a file in the way";
    TsPathDialog dialog(nullptr);
    dialog.Root = root;
    dialog.Path = root + "/alpha";
    std::vector<std::string> seen;
    WhenShown([&](TPathDialogForm& form) {
        seen.push_back(Selected(form));
        EXPECT_TRUE(form.sBitBtn3->Visible());
        EXPECT_TRUE(form.sBitBtn1->Enabled());
        form.sShellTreeView1->SetFocus();
        Press(VK_RIGHT);  // alpha opens
        Press(VK_DOWN);   // beta
        seen.push_back(Selected(form));
        Press(VK_LEFT);  // back to alpha
        seen.push_back(Selected(form));

        Click(form.sBitBtn3);
        EXPECT_TRUE(form.sShellTreeView1->IsEditing());
        seen.push_back(Selected(form));
        // OK while a caption is edited takes the caption and keeps the dialog.
        HWND edit = reinterpret_cast<HWND>(SendMessage(form.sShellTreeView1->Handle(), TVM_GETEDITCONTROL, 0, 0));
        SetWindowText(edit, "renamed");
        Click(form.sBitBtn1);
        EXPECT_TRUE(form.Visible());
        EXPECT_FALSE(form.sShellTreeView1->IsEditing());
        display.PumpMessages();
        seen.push_back(Selected(form));

        form.sShellTreeView1->SetFocus();
        Press(VK_LEFT);  // the new folder was expanded: it closes
        Press(VK_LEFT);  // up to alpha again
        Click(form.sBitBtn3);
        SendMessage(form.sShellTreeView1->Handle(), TVM_ENDEDITLABELNOW, 1, 0);
        display.PumpMessages();
        seen.push_back(Selected(form));
        Click(form.sBitBtn1);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(seen, (std::vector<std::string>{root + "/alpha", root + "/alpha/beta", root + "/alpha",
                                              root + "/alpha/New folder2", root + "/alpha/renamed",
                                              root + "/alpha/New folder2"}));
    EXPECT_EQ(dialog.Path, root + "/alpha/New folder2");
    EXPECT_TRUE(fs::is_directory(root + "/alpha/renamed"));
    EXPECT_TRUE(fs::is_regular_file(root + "/alpha/New folder1")) << "the file in the way is left alone";
    EXPECT_EQ(PathDialogForm(), nullptr);
    EXPECT_EQ(CurrentFolder(), startFolder);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(FolderDialog, TheDirectoryEditWritesOnlyWhatOkChose) {
    TForm* form = MakeForm(300, 60);
    auto* edit = Child<TsDirectoryEdit>(form, 8, 8, 280, 22);
    edit->Root = root;
    Show(form);
    struct Case {
        const char* what;
        std::string text;
        std::string initialDir;
        bool ok;
        std::string expected;
    };
    const std::string gone = root + "/gone";
    const std::vector<Case> cases = {
        {"OK on the edit's folder", root + "/gamma", "", true, root + "/gamma"},
        {"Cancel keeps a vanished folder's text", gone, "", false, gone},
        {"Cancel keeps an empty edit empty", "", root + "/alpha", false, ""},
        {"OK on InitialDir for an empty edit", "", root + "/alpha", true, root + "/alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit->SetText(c.text);
        edit->InitialDir = c.initialDir;
        std::string startedAt;
        WhenShown([&](TPathDialogForm& dialog) {
            startedAt = Selected(dialog);
            Click(c.ok ? dialog.sBitBtn1 : dialog.sBitBtn2);
        });
        edit->ClickButton();
        EXPECT_EQ(edit->Text(), c.expected);
        if (!c.text.empty() && c.text != gone) {
            EXPECT_EQ(startedAt, c.text);
        }
        if (c.text.empty() && !c.initialDir.empty()) {
            EXPECT_EQ(startedAt, c.initialDir);
        }
        EXPECT_EQ(CurrentFolder(), startFolder);
    }
    bool asked = false;
    edit->OnBeforeDialog = [&](TObject*, std::string&, bool& action) {
        asked = true;
        action = false;
    };
    edit->SetText("unchanged");
    edit->ClickButton();
    EXPECT_TRUE(asked);
    EXPECT_EQ(edit->Text(), "unchanged");

    // The folder button inside the edit's right edge opens the dialog when clicked.
    edit->OnBeforeDialog = nullptr;
    EXPECT_EQ(edit->DefaultGlyphId(), dgFolder);
    ASSERT_TRUE(edit->Button().Visible());
    bool opened = false;
    WhenShown([&](TPathDialogForm& dialog) {
        opened = true;
        Click(dialog.sBitBtn2);
    });
    Click(&edit->Button());
    EXPECT_TRUE(opened);
    EXPECT_EQ(edit->Text(), "unchanged");
}

TEST_F(FolderDialog, DropsGiveWholeNamesFoldersOfFilesAndListsWhenAsked) {
    TForm* form = MakeForm(300, 60);
    auto* edit = Child<TsDirectoryEdit>(form, 8, 8, 280, 22);
    edit->SetAcceptFiles(true);
    Show(form);
    std::string deep = root;
    while (deep.size() < 300) deep += "/a-rather-long-folder-name";
    fs::create_directories(deep);
    std::ofstream(root + "/alpha/file.txt") << "x";
    struct Case {
        bool multiple;
        std::vector<std::string> dropped;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {false, {root + "/gamma"}, root + "/gamma"},
        {false, {root + "/alpha/file.txt"}, root + "/alpha"},
        {false, {deep}, deep},
        {false, {root + "/gamma", root + "/alpha"}, root + "/gamma"},
        {true, {root + "/gamma", root + "/alpha/file.txt"}, root + "/gamma;" + root + "/alpha"},
        // Cut at its null byte the name would read as an existing folder: it names none.
        {false, {root + "/gamma" + std::string(1, '\0') + "/x"}, ""},
        {true, {root + "/gamma" + std::string(1, '\0') + "/x", root + "/alpha"}, root + "/alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        edit->SetText("");
        edit->SetMultipleDirs(c.multiple);
        int told = 0;
        edit->OnDropFiles = [&](TObject*) { ++told; };
        ASSERT_TRUE(win::DropFiles(edit->ClientToScreen({5, 5}), c.dropped));
        display.PumpMessages();
        EXPECT_EQ(edit->Text(), c.expected);
        EXPECT_EQ(told, 1);
    }
    EXPECT_EQ(edit->MaxLength(), 255) << "the limit stays for typing";
}

// The dialog can be sized: its bottom-right corner shows the skin's grip over the client's face
// and answers as the sizing corner.
TEST_F(FolderDialog, TheBottomRightCornerIsTheSizeGrip) {
    TsPathDialog dialog(nullptr);
    dialog.Root = root;
    LRESULT onGrip = HTNOWHERE, besideGrip = HTNOWHERE;
    int marks = -1;
    WhenShown([&](TPathDialogForm& form) {
        TsSkinProvider& provider = *form.sSkinProvider1;
        const int index = provider.GripImageIndex();
        if (index >= 0) {
            RECT window{};
            GetWindowRect(form.Handle(), &window);
            const POINT grip = provider.GripPosition();
            auto hitAt = [&](int x, int y) {
                const int sx = window.left + x, sy = window.top + y;
                return SendMessage(form.Handle(), WM_NCHITTEST, 0, (sx & 0xFFFF) | ((sy & 0xFFFF) << 16));
            };
            onGrip = hitAt(grip.x + 4, grip.y + 4);
            besideGrip = hitAt(grip.x - 3, grip.y - 3);
            const TsMaskData& mask = manager.Tables().Masks[static_cast<size_t>(index)];
            HBITMAP picture = CaptureWindow(form.Handle());
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, picture);
            const COLORREF face = GetPixel(dc, grip.x - 2, grip.y - 2);
            marks = 0;
            for (int y = 0; y < MaskStateHeight(mask); ++y)
                for (int x = 0; x < MaskFrameWidth(mask); ++x) marks += GetPixel(dc, grip.x + x, grip.y + y) != face;
            SelectObject(dc, old);
            DeleteDC(dc);
            DeleteObject(picture);
        }
        Click(form.sBitBtn2);
    });
    EXPECT_FALSE(dialog.Execute());
    ASSERT_GE(marks, 0) << "the skin has a grip image";
    EXPECT_EQ(onGrip, HTBOTTOMRIGHT);
    EXPECT_EQ(besideGrip, HTCLIENT);
    EXPECT_GT(marks, 0) << "the grip shows in the corner";
}

TEST_F(FolderDialog, ContactSheet) {
    TsPathDialog dialog(nullptr);
    dialog.Root = root;
    dialog.Path = root + "/alpha/beta";
    dialog.ShowRootBtns = true;
    dialog.Caption = "Output folder";
    WhenShown([&](TPathDialogForm& form) {
        form.sShellTreeView1->SetFocus();
        display.PumpMessages();
        HBITMAP picture = CaptureWindow(form.Handle());
        EXPECT_TRUE(SavePng(picture, parch::test::PicturePath("folder_dialog_contact_sheet.png")));
        DeleteObject(picture);
        Click(form.sBitBtn2);
    });
    EXPECT_FALSE(dialog.Execute());
}

}  // namespace
}  // namespace parch
