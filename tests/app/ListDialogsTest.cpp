// Parchdesk's own file dialogs, driven with the keys on the headless display: where each one
// starts (the folder of the last file chosen, else the home folder; never the program's own
// folder it runs in) and the default extension a typed list name gets.

#include "app/DesktopPrompts.h"
#include "framework/Forms.h"
#include "platform/win/FileDialogs.h"
#include "platform/win/Input.h"
#include "platform/win/WinApi.h"
#include "skin/controls/sDialogs.h"
#include "skin/controls/acShellCtrls.h"
#include "tests/app/DesktopFixture.h"
#include "tests/framework/FileDialogListing.h"

#include <unistd.h>

namespace parch {
namespace {

namespace fs = std::filesystem;
using test::DesktopFixture;

constexpr const char* kListFilter = "List Text File (*.lst)|*.lst";
constexpr const char* kPdfFilter = "Portable Document Format (*.pdf)|*.pdf";

class ListDialogsTest : public DesktopFixture {
protected:
    static constexpr UINT kStep = WM_APP + 23;
    test::ScratchDir home;
    std::string savedHome;
    std::string savedFolder;

    void SetUp() override {
        DesktopFixture::SetUp();
        savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        ::setenv("HOME", home.Path().c_str(), 1);
        savedFolder = fs::current_path().string();
        // The program runs in its own folder, which holds files of its own.
        fs::current_path(program.Path());
        program.Write("scratch.lst", "");
        home.Write("home.lst", "");
        fs::create_directory(docs.Path() + "lists");
        docs.Write("lists/kept.lst", "");
        docs.Write("lists/a.pdf", "");
    }
    void TearDown() override {
        fs::current_path(savedFolder);
        ::setenv("HOME", savedHome.c_str(), 1);
        DesktopFixture::TearDown();
    }

    // step runs in the next dialog once it is up: posted before the dialog's loop starts.
    void InNextDialog(TForm& form, std::function<void(HWND)> step) {
        form.WindowProc = [step, old = form.WindowProc, &form](TMessage& m) {
            if (m.Msg != kStep) return old(m);
            // This handler goes with the assignment: what it needs is copied first.
            const std::function<void(HWND)> run = step;
            TForm& owner = form;
            owner.WindowProc = old;
            run(GetActiveWindow());
        };
        PostMessage(form.Handle(), kStep, 0, 0);
    }
    void TypeAndEnter(HWND dialog, const std::string& text) {
        SetFocus(GetDlgItem(dialog, edt1));
        display.TypeText(text);
        display.PressKey(VK_RETURN);
    }
};

TEST_F(ListDialogsTest, DialogsStartInTheLastFolderUsedAndSavedListsGetTheirExtension) {
    RunDesktop([&](TMainForm& form) {
        DesktopPrompts dialogs;
        const struct {
            const char* What;
            bool Save;
            const char* Filter;
            const char* Typed;
            std::vector<std::string> Listed;  // where the dialog starts
            std::string Chosen;
        } kSteps[] = {
            {"first open, in the home folder", false, kListFilter, "", {"home.lst"}, ""},
            {"a list elsewhere", false, kListFilter, "", {"home.lst"}, docs.Path() + "lists/kept.lst"},
            {"saved without extension", true, kListFilter, "mylist", {"kept.lst"}, docs.Path() + "lists/mylist.lst"},
            {"the saved list shows",
             false,
             kListFilter,
             "mylist.lst",
             {"kept.lst", "mylist.lst"},
             docs.Path() + "lists/mylist.lst"},
            {"documents in the same folder", false, kPdfFilter, "a.pdf", {"a.pdf"}, docs.Path() + "lists/a.pdf"},
        };
        for (const auto& step : kSteps) {
            std::vector<std::string> listed;
            const std::string typed = *step.Typed ? step.Typed : step.Chosen;
            InNextDialog(form, [&](HWND dialog) {
                listed = test::ListedFileNames(dialog);
                if (typed.empty())
                    display.PressKey(VK_ESCAPE);
                else
                    TypeAndEnter(dialog, typed);
            });
            std::string chosen;
            if (step.Save) {
                chosen = dialogs.ChooseSaveFile("Save PDF file list", step.Filter);
            } else {
                const std::vector<std::string> files = dialogs.ChooseFiles("Open PDF file list", step.Filter, false);
                if (!files.empty()) chosen = files.front();
            }
            EXPECT_EQ(listed, step.Listed) << step.What;
            EXPECT_EQ(chosen, step.Chosen) << step.What;
            if (step.Save && !chosen.empty()) std::ofstream(chosen) << "x";
        }
    });
}

// The folder dialog of Add Folder starts at the folder chosen last (a dialog made afresh for each
// use started at the desktop every time), and offers no "Create": it picks folders of documents.
TEST_F(ListDialogsTest, FolderDialogStartsWhereTheLastFolderWasChosen) {
    RunDesktop([&](TMainForm& form) {
        DesktopPrompts dialogs;
        const std::string lists = docs.Path() + "lists";
        const std::string desktop = home.Path() + "Desktop";  // the tree's first node
        const struct {
            const char* What;
            std::string Pick;      // selected before OK; empty: Escape
            std::string StartsAt;  // the selection the dialog shows first
            std::string Chosen;
        } kSteps[] = {
            {"first use: the desktop", lists, desktop, lists},
            {"the folder chosen before", "", lists, ""},
            {"still there after a cancel", "", lists, ""},
        };
        for (const auto& step : kSteps) {
            SCOPED_TRACE(step.What);
            std::string startsAt = "(no dialog)";
            bool createShown = true;
            InNextDialog(form, [&](HWND) {
                TPathDialogForm* dialog = PathDialogForm();
                if (dialog == nullptr) return;
                startsAt = dialog->sShellTreeView1->GetPath();
                createShown = dialog->sBitBtn3->Visible();
                if (step.Pick.empty()) {
                    display.PressKey(VK_ESCAPE);
                    return;
                }
                dialog->sShellTreeView1->SetPath(step.Pick);
                display.PumpMessages();
                dialog->sBitBtn1->Click();
            });
            EXPECT_EQ(dialogs.ChooseFolder(""), step.Chosen);
            EXPECT_EQ(startsAt, step.StartsAt);
            EXPECT_FALSE(createShown);
        }
    });
}

}  // namespace
}  // namespace parch
