// The folder picker and the directory edit, driven headless over a folder tree the tests
// build: keys walk the tree, "Create" twice, renaming in place, OK and Cancel, Execute's
// answers, drops on the edit.

#include <gtest/gtest.h>

#include <algorithm>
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
#include "skin/controls/sGroupBox.h"
#include "skin/engine/sControlServices.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/sFormSkinning.h"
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

    // The start folder of a dialog becomes the current one; the next test starts where this did.
    void TearDown() override { ChangeCurrentFolder(startFolder); }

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

// The messages the skinned controls would show, kept instead.
class KeptMessages : public TsControlServices {
public:
    KeptMessages() : previous_(SetControlServices(this)) {}
    ~KeptMessages() override { SetControlServices(previous_); }
    TModalResult MessageBoxDlg(const std::string& text, TMsgDlgType, TMsgDlgButtons) override {
        Texts.push_back(text);
        return mrOk;
    }
    std::vector<std::string> Texts;

private:
    TsControlServices* previous_;
};

TEST_F(FolderDialog, KeysCreateTwiceRenameAndOk) {
    std::ofstream(root + "/gamma/New folder1") << "a file in the way";
    KeptMessages messages;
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

        // Only folders take the names: a file "New folder1" in gamma stops the creation there.
        form.sShellTreeView1->SetPath(root + "/gamma");
        display.PumpMessages();
        Click(form.sBitBtn3);
        seen.push_back(Selected(form));
        form.sShellTreeView1->SetPath(root + "/alpha/New folder1");
        display.PumpMessages();
        Click(form.sBitBtn1);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(seen, (std::vector<std::string>{root + "/alpha", root + "/alpha/beta", root + "/alpha",
                                              root + "/alpha/New folder1", root + "/alpha/renamed",
                                              root + "/alpha/New folder1", root + "/gamma"}));
    EXPECT_EQ(dialog.Path, root + "/alpha/New folder1");
    EXPECT_TRUE(fs::is_directory(root + "/alpha/renamed"));
    EXPECT_TRUE(fs::is_regular_file(root + "/gamma/New folder1")) << "the file in the way is left alone";
    EXPECT_EQ(messages.Texts, (std::vector<std::string>{"Directory " + root + "/gamma/New folder1 can`t be created!"}));
    EXPECT_EQ(PathDialogForm(), nullptr);
    EXPECT_EQ(CurrentFolder(), root + "/alpha/") << "the start folder became the current one";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Create under Desktop > Home > a folder: the new folder is made and selected where the user is,
// with the rename box over its row (the tree went to the same folder reached through Computer,
// with the box over an unrelated row, and the rename left that selection on the old name).
// Escape gives up the rename and keeps the dialog; Enter renames, and OK takes the new name.
TEST_F(FolderDialog, CreateUnderHomeRenamesWhereTheUserIs) {
    const std::string home = test::PinShellEnvironment().home;
    fs::remove_all(home + "/Dokumente/New folder1");
    fs::remove_all(home + "/Dokumente/mine");
    TsPathDialog dialog(nullptr);
    dialog.DialogOptions.Include(TSelectDirOpt::sdAllowCreate);
    auto childNamed = [](TTreeNode* parent, const std::string& caption) -> TTreeNode* {
        for (TTreeNode* child = parent ? parent->GetFirstChild() : nullptr; child; child = child->GetNextSibling())
            if (child->Text() == caption) return child;
        return nullptr;
    };
    auto editRect = [](TPathDialogForm& form) {
        RECT r{};
        HWND edit = reinterpret_cast<HWND>(SendMessage(form.sShellTreeView1->Handle(), TVM_GETEDITCONTROL, 0, 0));
        if (!edit) return r;
        GetWindowRect(edit, &r);
        MapWindowPoints(nullptr, form.sShellTreeView1->Handle(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    std::vector<std::string> seen;
    bool escapeKeptTheDialog = false;
    WhenShown([&](TPathDialogForm& form) {
        TTreeNode* desktop = form.sShellTreeView1->Items().GetFirstNode();
        ASSERT_NE(desktop, nullptr);
        desktop->Expand(false);
        TTreeNode* homeNode = nullptr;
        for (TTreeNode* child = desktop->GetFirstChild(); child; child = child->GetNextSibling())
            if (auto* folder = static_cast<TacShellFolder*>(child->Data()); folder && folder->ParsingName() == home)
                homeNode = child;
        ASSERT_NE(homeNode, nullptr) << "no home under the desktop";
        homeNode->Expand(false);
        TTreeNode* documents = childNamed(homeNode, "Dokumente");
        ASSERT_NE(documents, nullptr);
        documents->SetSelected(true);
        form.sShellTreeView1->SetFocus();
        display.PumpMessages();

        Click(form.sBitBtn3);
        TTreeNode* made = form.sShellTreeView1->Selected();
        ASSERT_NE(made, nullptr);
        // The folder read again is a node of its own; its place in the tree is what counts.
        documents = made->Parent();
        ASSERT_NE(documents, nullptr);
        EXPECT_EQ(documents->Text(), "Dokumente");
        EXPECT_EQ(documents->Parent(), homeNode) << "the selection left the branch the user was in";
        EXPECT_TRUE(form.sShellTreeView1->IsEditing());
        const RECT row = made->DisplayRect(true);
        const RECT box = editRect(form);
        EXPECT_LT(box.top, row.bottom) << "the rename box is not over the new folder's row";
        EXPECT_GT(box.bottom, row.top) << "the rename box is not over the new folder's row";
        seen.push_back(Selected(form));

        SetWindowText(reinterpret_cast<HWND>(SendMessage(form.sShellTreeView1->Handle(), TVM_GETEDITCONTROL, 0, 0)),
                      "given up");
        Press(VK_ESCAPE);
        escapeKeptTheDialog = form.Visible();
        EXPECT_FALSE(form.sShellTreeView1->IsEditing()) << "Escape left the rename box";
        seen.push_back(Selected(form));

        documents->SetSelected(true);
        Click(form.sBitBtn3);  // New folder2, renamed
        HWND edit = reinterpret_cast<HWND>(SendMessage(form.sShellTreeView1->Handle(), TVM_GETEDITCONTROL, 0, 0));
        ASSERT_NE(edit, nullptr);
        SetWindowText(edit, "mine");
        Press(VK_RETURN);
        EXPECT_FALSE(form.sShellTreeView1->IsEditing());
        seen.push_back(Selected(form));
        Click(form.sBitBtn1);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(escapeKeptTheDialog);
    const std::string documents = home + "/Dokumente/";
    EXPECT_EQ(seen, (std::vector<std::string>{documents + "New folder1", documents + "New folder1", documents + "mine"}));
    EXPECT_EQ(dialog.Path, documents + "mine");
    EXPECT_TRUE(fs::is_directory(documents + "New folder1")) << "Escape keeps the folder under its first name";
    EXPECT_FALSE(fs::exists(documents + "given up")) << "Escape renamed the folder";
    fs::remove_all(documents + "given up");
    EXPECT_TRUE(fs::is_directory(documents + "mine"));
    fs::remove_all(documents + "New folder1");
    fs::remove_all(documents + "mine");
}

// Hidden folders (a dot before the name) are programs' settings and caches: the tree leaves them
// out, ".cache" beside the user's own folders among them.
TEST_F(FolderDialog, HiddenFoldersAreLeftOut) {
    fs::create_directories(root + "/.cache/thumbnails");
    fs::create_directories(root + "/alpha/.config");
    TsPathDialog dialog(nullptr);
    dialog.Root = root;
    dialog.Path = root + "/alpha/beta";
    std::vector<std::string> listed;
    WhenShown([&](TPathDialogForm& form) {
        for (TTreeNode* node = form.sShellTreeView1->Items().GetFirstNode(); node; node = node->GetNext())
            listed.push_back(node->Text());
        Click(form.sBitBtn2);
    });
    dialog.Execute();
    EXPECT_EQ(listed, (std::vector<std::string>{"tree", "alpha", "beta", "gamma"}));
}

// Execute's answer and Path, and the current folder: OK answers true even for a selection that
// names no folder any more (Path then keeps its value); a start folder that exists becomes the
// current one unless NoChangeDir.
TEST_F(FolderDialog, ExecuteAnswersOkAndMovesTheCurrentFolderToTheStart) {
    struct Case {
        const char* what;
        std::string path;
        bool noChangeDir;
        bool ok;
        bool removeSelection;
        bool answer;
        std::string pathAfter;
        std::string currentFolder;  // empty: the one before
    };
    const std::vector<Case> cases = {
        {"\".\" is no start", ".", false, false, false, false, ".", ""},
        {"a missing start", root + "/missing", false, false, false, false, root + "/missing", ""},
        {"an existing start", root + "/alpha", false, false, false, false, root + "/alpha", root + "/alpha/"},
        {"NoChangeDir", root + "/alpha", true, false, false, false, root + "/alpha", ""},
        {"OK on a folder", root + "/alpha/beta", false, true, false, true, root + "/alpha/beta",
         root + "/alpha/beta/"},
        {"OK on a folder that went away", root + "/alpha", true, true, true, true, root + "/alpha", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChangeCurrentFolder(startFolder);
        TsPathDialog dialog(nullptr);
        dialog.Root = root;
        dialog.Path = c.path;
        dialog.NoChangeDir = c.noChangeDir;
        WhenShown([&](TPathDialogForm& form) {
            if (c.removeSelection) {
                form.sShellTreeView1->SetPath(root + "/gamma");
                display.PumpMessages();
                fs::remove_all(root + "/gamma");
            }
            Click(c.ok ? form.sBitBtn1 : form.sBitBtn2);
        });
        EXPECT_EQ(dialog.Execute(), c.answer);
        EXPECT_EQ(dialog.Path, c.pathAfter);
        EXPECT_EQ(CurrentFolder(), c.currentFolder.empty() ? startFolder : c.currentFolder);
    }
}

// OK writes the folder chosen; any other end writes back the folder the dialog started from (the
// text, or InitialDir for an empty text), or nothing when that names no folder. The start
// folder becomes the current one unless NoChangeDir.
TEST_F(FolderDialog, TheDirectoryEditWritesBackWhatItStartedFromOrWhatOkChose) {
    TForm* form = MakeForm(300, 60);
    auto* edit = Child<TsDirectoryEdit>(form, 8, 8, 280, 22);
    edit->Root = root;
    Show(form);
    struct Case {
        const char* what;
        std::string text;
        std::string initialDir;
        bool noChangeDir;
        bool ok;
        std::string expected;
        std::string currentFolder;  // empty: the one before
    };
    const std::string gone = root + "/gone";
    const std::vector<Case> cases = {
        {"OK on the edit's folder", root + "/gamma", "", false, true, root + "/gamma", root + "/gamma/"},
        {"Cancel empties a vanished folder's text", gone, "", false, false, "", ""},
        {"Cancel writes InitialDir into an empty edit", "", root + "/alpha", false, false, root + "/alpha",
         root + "/alpha/"},
        {"OK on InitialDir for an empty edit", "", root + "/alpha", false, true, root + "/alpha", root + "/alpha/"},
        {"NoChangeDir keeps the current folder", root + "/gamma", "", true, true, root + "/gamma", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChangeCurrentFolder(startFolder);
        edit->SetText(c.text);
        edit->InitialDir = c.initialDir;
        edit->NoChangeDir = c.noChangeDir;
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
        EXPECT_EQ(CurrentFolder(), c.currentFolder.empty() ? startFolder : c.currentFolder);
    }
    edit->NoChangeDir = false;
    bool asked = false;
    edit->OnBeforeDialog = [&](TObject*, std::string&, bool& action) {
        asked = true;
        action = false;
    };
    edit->SetText("unchanged");
    edit->ClickButton();
    EXPECT_TRUE(asked);
    EXPECT_EQ(edit->Text(), "unchanged") << "no dialog, nothing written";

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
    EXPECT_EQ(edit->Text(), "") << "Cancel writes back a start that names no folder";
}

// A folder the user picks in the tree (by mouse, or by typing its name) and confirms with OK or
// Enter is the edit's text as soon as the dialog closes. The edit is wired as the desktop's
// output folder is: a click anywhere on the field opens the dialog, and the field is clicked
// with the mouse, on its text or on its button.
TEST_F(FolderDialog, TheFolderPickedInTheTreeIsTakenAtOnce) {
    TForm* form = MakeForm(300, 60);
    auto* edit = Child<TsDirectoryEdit>(form, 8, 8, 280, 22);
    edit->Root = root;
    edit->SetDirectInput(false);
    edit->OnClick = [edit](TObject*) { edit->ClickButton(); };
    Show(form);
    auto nodeNamed = [](TPathDialogForm& dialog, const std::string& caption) -> TTreeNode* {
        for (TTreeNode* node = dialog.sShellTreeView1->Items().GetFirstNode(); node; node = node->GetNext())
            if (node->Text() == caption) return node;
        return nullptr;
    };
    struct Case {
        const char* what;
        bool onButton;
        bool byMouse;
        bool okByEnter;
    };
    const Case cases[] = {
        {"button; mouse; OK", true, true, false},  {"button; typed; Enter", true, false, true},
        {"field; mouse; OK", false, true, false},  {"field; mouse; Enter", false, true, true},
        {"field; typed; OK", false, false, false}, {"button; mouse; Enter", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit->SetText("");
        std::string pickedInTree;
        int dialogs = 0;
        // Every dialog that comes up is answered: the first by the user's pick, any other by Cancel.
        TPathDialogForm* answered = nullptr;
        std::function<void(TPathDialogForm&)> pick;
        TTimer watcher(nullptr);
        watcher.SetInterval(20);
        watcher.SetOnTimer([&](TObject*) {
            TPathDialogForm* dialog = PathDialogForm();
            if (!dialog || !dialog->Visible() || dialog == answered) return;
            answered = dialog;
            display.PumpMessages();
            if (++dialogs > 1) {
                dialog->SetModalResult(mrCancel);
                return;
            }
            pick(*dialog);
        });
        pick = [&](TPathDialogForm& dialog) {
            TTreeNode* gamma = nodeNamed(dialog, "gamma");
            if (gamma == nullptr) {
                ADD_FAILURE() << "no gamma in the tree";
                dialog.SetModalResult(mrCancel);
                return;
            }
            if (c.byMouse) {
                const RECT r = gamma->DisplayRect(true);
                const POINT at =
                    dialog.sShellTreeView1->ClientToScreen({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                display.Click(at.x, at.y);
            } else {
                dialog.sShellTreeView1->SetFocus();
                display.TypeText("gam");
            }
            display.PumpMessages();
            pickedInTree = Selected(dialog);
            if (c.okByEnter) {
                display.PressKey(VK_RETURN);
                app.ProcessMessages();  // the application turns Enter into the default button's click
            } else {
                Click(dialog.sBitBtn1);
            }
            if (dialog.ModalResult() == mrNone) {
                ADD_FAILURE() << "the dialog stayed open";
                dialog.SetModalResult(mrCancel);
            }
        };
        const POINT at = c.onButton ? edit->Button().ClientToScreen({edit->Button().Width() / 2, 10})
                                    : edit->ClientToScreen({20, edit->Height() / 2});
        display.Click(at.x, at.y);
        display.PumpMessages();
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(pickedInTree, root + "/gamma");
        EXPECT_EQ(edit->Text(), root + "/gamma");
        // The box shows the new text: what is on the screen is what a repaint from scratch draws.
        auto shown = test::ScreenImage(*form, *edit);
        edit->SkinData().BackgroundDirty = true;
        auto fresh = test::RepaintedImage(display, *form, *edit);
        EXPECT_EQ(test::DifferingPixels(*shown, *fresh), 0) << "the box still shows what it showed before";
        display.AdvanceTime(1000);  // the next click is no double click
    }
}

// On a form drawn by a skin provider, inside a group box as the desktop's output folder is, the
// box shows the folder picked as soon as the dialog closes.
TEST_F(FolderDialog, TheBoxOnASkinnedFormShowsThePickAtOnce) {
    const TsFormSkinning formSkinning;
    TForm* form = MakeForm(320, 90);
    new TsSkinProvider(form);
    auto* box = Child<TsGroupBox>(form, 4, 4, 300, 70);
    box->SetText("Output Folder");
    auto* edit = Child<TsDirectoryEdit>(box, 8, 24, 280, 22);
    edit->Root = root;
    edit->SetDirectInput(false);
    edit->ShowRootBtns = true;
    edit->OnClick = [edit](TObject*) { edit->ClickButton(); };
    Show(form);
    for (const std::string& folder : {root + "/gamma", root + "/alpha"}) {
        SCOPED_TRACE(folder);
        std::string seen = "no dialog";
        WhenShown([&](TPathDialogForm& dialog) {
            dialog.sShellTreeView1->SetPath(folder);
            display.PumpMessages();
            seen = Selected(dialog);
            const POINT centre = dialog.sBitBtn1->ClientToScreen({dialog.sBitBtn1->Width() / 2, dialog.sBitBtn1->Height() / 2});
            for (int wait = 0; wait < 500 && WindowFromPoint(centre) != dialog.sBitBtn1->Handle(); ++wait) {
                display.AdvanceTime(20);
                display.PumpMessages();
            }
            HWND under = WindowFromPoint(centre);
            seen += " under OK: " + std::to_string(under == dialog.sBitBtn1->Handle());
            Click(dialog.sBitBtn1);
            seen += " result " + std::to_string(static_cast<int>(dialog.ModalResult()));
        });
        const POINT at = edit->ClientToScreen({20, edit->Height() / 2});
        // A window fading in or out over the form takes the click until it has gone.
        for (int wait = 0; wait < 500 && WindowFromPoint(at) != edit->Handle(); ++wait) {
            display.AdvanceTime(20);
            display.PumpMessages();
        }
        ASSERT_EQ(WindowFromPoint(at), edit->Handle());
        display.AdvanceTime(1000);
        display.Click(at.x, at.y);
        display.PumpMessages();
        EXPECT_EQ(edit->Text(), folder) << seen;
        auto shown = test::ScreenImage(*form, *edit);
        edit->SkinData().BackgroundDirty = true;
        auto fresh = test::RepaintedImage(display, *form, *edit);
        EXPECT_EQ(test::DifferingPixels(*shown, *fresh), 0) << "the box still shows what it showed before";
    }
    manager.SetActive(false);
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

// The root column stacks its buttons from the top in the order they were added (each new one
// used to land second), each 70 high with the folder's name, and a click on one roots the tree
// there; the column tracks its scroll bar's thumb. The picture is kept as the dialog's contact
// sheet.
TEST_F(FolderDialog, RootButtonsStackInTheOrderAddedAndRootTheTree) {
    TsPathDialog dialog(nullptr);
    dialog.Root = root;
    dialog.Path = root + "/alpha/beta";
    dialog.ShowRootBtns = true;
    dialog.Caption = "Output folder";
    struct Shown {
        std::intptr_t tag;
        std::string caption;
        int top, width, height;
        std::string rootAfterClick;
    };
    std::vector<Shown> shown;
    bool tracking = false;
    std::string prompt;
    WhenShown([&](TPathDialogForm& form) {
        if (auto* label = dynamic_cast<TsEditLabel*>(form.sShellTreeView1->BoundLabel().Label()))
            prompt = label->Caption();
        form.sShellTreeView1->SetFocus();
        display.PumpMessages();
        HBITMAP picture = CaptureWindow(form.Handle());
        EXPECT_TRUE(SavePng(picture, parch::test::PicturePath("folder_dialog_contact_sheet.png")));
        DeleteObject(picture);
        tracking = form.sScrollBox1->VertScrollBar().Tracking();
        std::vector<TControl*> buttons;
        for (int i = 0; i < form.sScrollBox1->ControlCount(); ++i) buttons.push_back(form.sScrollBox1->Controls(i));
        std::sort(buttons.begin(), buttons.end(), [](TControl* a, TControl* b) { return a->Top() < b->Top(); });
        for (TControl* button : buttons) {
            Click(button);
            shown.push_back({button->Tag, dynamic_cast<TsSpeedButton*>(button)->Caption(),
                             button->Top(), button->Width(), button->Height(),
                             form.sShellTreeView1->Root()});
        }
        Click(form.sBitBtn2);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(tracking);
    EXPECT_EQ(prompt, "Output folder") << "the prompt is a skinned edit label";
    const int columnWidth = 101 - 2 * GetSystemMetrics(SM_CXEDGE);
    ASSERT_EQ(shown.size(), 3u) << "Desktop, Computer and Documents (no network folder here)";
    const std::pair<TacRootFolder, const char*> expected[] = {
        {TacRootFolder::rfDesktop, "rfDesktop"}, {TacRootFolder::rfMyComputer, "rfMyComputer"},
        {TacRootFolder::rfPersonal, "rfPersonal"}};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].tag, static_cast<std::intptr_t>(expected[i].first));
        EXPECT_EQ(shown[i].top, static_cast<int>(i) * 70);
        EXPECT_EQ(shown[i].height, 70);
        EXPECT_GT(shown[i].width, columnWidth / 2) << "the button spans the column";
        EXPECT_FALSE(shown[i].caption.empty());
        EXPECT_EQ(shown[i].rootAfterClick, expected[i].second);
    }
}

// The root column follows its thumb while the thumb is dragged, not only once it is let go.
TEST_F(FolderDialog, TheRootColumnFollowsItsThumbWhileItIsDragged) {
    TsPathDialog dialog(nullptr);
    dialog.Root = root;
    dialog.ShowRootBtns = true;
    int before = 0, whileHeld = 0, afterwards = 0;
    bool scrolls = false;
    WhenShown([&](TPathDialogForm& form) {
        form.SetBounds(form.Left(), form.Top(), form.Width(), 250);
        display.PumpMessages();
        TsScrollBox& column = *form.sScrollBox1;
        // What the column holds beside its buttons gives it its scroll range.
        auto* below = new TPanel(&form);
        below->SetParent(&column);
        below->SetBounds(0, 0, 20, 400);
        display.PumpMessages();
        TControl* content = below;
        TacScrollWnd* adapter = column.ScrollAdapter();
        scrolls = adapter != nullptr && adapter->VertBar().shown && adapter->Geometry(SB_VERT).HasThumb();
        if (scrolls) {
            const RECT bar = adapter->GetVertBarRect();
            const TacBarGeometry thumb = adapter->Geometry(SB_VERT);
            const POINT grab{(bar.left + bar.right) / 2, bar.top + thumb.thumbStart + thumb.thumbLength / 2};
            before = content->Top();
            display.MoveMouse(grab.x, grab.y);
            display.PumpMessages();
            display.MouseDown();
            display.PumpMessages();
            display.MoveMouse(grab.x, bar.bottom);
            display.PumpMessages();
            whileHeld = content->Top();
            display.MouseUp();
            display.PumpMessages();
            afterwards = content->Top();
        }
        Click(form.sBitBtn2);
    });
    EXPECT_FALSE(dialog.Execute());
    ASSERT_TRUE(scrolls) << "the column holds more than it shows";
    EXPECT_LT(whileHeld, before) << "what it holds moved up while the thumb was held";
    EXPECT_EQ(afterwards, whileHeld) << "and stayed where the thumb was let go";
}

// The wheel scrolls the folder tree, and a folder just made with Create stands whole in view
// with its caption being edited, also below a long list of folders.
TEST_F(FolderDialog, TheWheelScrollsTheTreeAndANewFolderShowsWhole) {
    for (int i = 0; i < 40; ++i) fs::create_directories(root + "/gamma/sub" + std::to_string(100 + i));
    TsPathDialog dialog(nullptr);
    dialog.Root = root;
    dialog.Path = root + "/alpha";
    int topBefore = -1, topAfter = -1;
    RECT made{}, client{};
    std::string selected;
    WhenShown([&](TPathDialogForm& form) {
        HWND tree = form.sShellTreeView1->Handle();
        const auto topRow = [tree] {
            return SendMessage(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0);
        };
        form.sShellTreeView1->SetPath(root + "/gamma");
        SendMessage(tree, TVM_EXPAND, TVE_EXPAND, SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        SendMessage(tree, WM_VSCROLL, SB_TOP, 0);
        display.PumpMessages();
        form.sShellTreeView1->SetFocus();
        topBefore = static_cast<int>(topRow());
        display.Wheel(-WHEEL_DELTA);
        display.PumpMessages();
        topAfter = static_cast<int>(topRow());

        // The last of gamma's folders, at the tree's foot, gets a new folder.
        form.sShellTreeView1->SetPath(root + "/gamma/sub139");
        display.PumpMessages();
        Click(form.sBitBtn3);
        SendMessage(tree, TVM_ENDEDITLABELNOW, 1, 0);
        display.PumpMessages();
        selected = Selected(form);
        TTreeNode* node = form.sShellTreeView1->Selected();
        if (node) made = node->DisplayRect(false);
        GetClientRect(tree, &client);
        Click(form.sBitBtn2);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_NE(topAfter, topBefore) << "the wheel scrolled nothing";
    EXPECT_EQ(selected, root + "/gamma/sub139/New folder1");
    EXPECT_GE(made.top, client.top);
    EXPECT_LE(made.bottom, client.bottom) << "the new folder's row is cut off at the bottom";
    EXPECT_GT(made.bottom, made.top);
}

}  // namespace
}  // namespace parch
