// The main window's short-cuts, obeyed or refused by the busy state, once per key press; the
// menu's web, mail, viewer and exit commands at the opener; saving the list under the name as
// chosen; the About box driven by real clicks; and the Menu tab, which drops the menu down and
// is shut while the program is busy.

#include "app/UnitAboutDialog.h"
#include "framework/Application.h"
#include "framework/Menus.h"
#include "framework/StdCtrls.h"
#include "framework/Timer.h"
#include "platform/win/Clipboard.h"
#include "platform/win/PopupMenus.h"
#include "platform/win/WinApi.h"
#include "platform/win/Input.h"
#include "platform/win/WindowTree.h"
#include "tests/app/DesktopFixture.h"

namespace parch {
namespace {

using test::DesktopFixture;
using test::SetCombo;

class KeyboardAndMenuTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        ASSERT_TRUE(MakePreviewDocs());
    }
    std::string Doc(const char* name) const { return docs.Path() + name; }
    void CtrlKey(UINT key) {
        display.KeyDown(VK_CONTROL);
        display.PressKey(key);
        display.KeyUp(VK_CONTROL);
        Pump();
    }
    // While the About box is up, clicks the centre of the named control in it.
    void ClickInAboutBoxSoon(TMainForm& form, const std::string& name) {
        auto* timer = new TTimer(&form);
        timer->SetInterval(50);
        timer->SetOnTimer([this, &form, name, timer](TObject*) {
            if (!form.AboutBox || !form.AboutBox->Visible()) return;
            auto* control = dynamic_cast<TControl*>(form.AboutBox->FindComponent(name));
            const POINT centre = control->ClientToScreen({control->Width() / 2, control->Height() / 2});
            // The last box's picture fades out over the new one for a moment; the click waits.
            auto* windowed = dynamic_cast<TWinControl*>(control);
            if (WindowFromPoint(centre) != (windowed ? windowed->Handle() : control->Parent()->Handle())) return;
            timer->SetEnabled(false);
            aboutCaptions = {form.AboutBox->Caption(), form.AboutBox->sLabelSoftwareName->Caption(),
                             form.AboutBox->sLabel2->Caption(), form.AboutBox->sLabelDescription->Caption()};
            SaveScreen("about-box");
            display.Click(centre.x, centre.y);
        });
    }
    std::vector<std::string> aboutCaptions;
};

TEST_F(KeyboardAndMenuTest, TheMenuTabDropsTheMenuBelowItselfAndIsShutWhileBusy) {
    RunDesktop([&](TMainForm& form) {
        TsPageControl& pages = *form.sPageControl;
        const int menuTab = form.sTabSheetMenu->PageIndex();
        EXPECT_EQ(form.sTabSheetMenu->TabType(), ttMenu);
        EXPECT_EQ(form.sTabSheetMenu->TabMenu(), form.PopupMenu1);
        EXPECT_EQ(pages.ActivePage(), form.sTabSheetEdit) << "Operations is the page shown";
        EXPECT_EQ(form.sBitBtnAddPDF->Parent(), form.sTabSheetEdit);

        int popups = 0;
        form.PopupMenu1->OnPopup = [&](TObject*) { ++popups; };
        // While the menu is up: where it stands, and how its tab looks.
        struct Seen {
            bool Open = false;
            POINT MenuAt{};
            int DroppedTab = -2;
        } seen;
        const auto watchMenu = [&] {
            seen = {};
            auto* timer = new TTimer(&form);
            timer->SetInterval(20);
            timer->SetOnTimer([&, timer](TObject*) {
                HWND menu = FindWindow("#32768", nullptr);
                if (!menu || !IsWindowVisible(menu)) return;
                timer->SetEnabled(false);
                RECT r{};
                GetWindowRect(menu, &r);
                seen = {true, {r.left, r.top}, pages.DroppedDownTab()};
                SaveScreen("menu-tab-menu");
                EndMenu();
            });
            return timer;
        };
        const RECT tab = pages.TabRectEx(menuTab, false);
        const POINT tabCentre = pages.ClientToScreen({(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
        const POINT underTab = pages.ClientToScreen({tab.left, tab.bottom});

        TTimer* watch = watchMenu();
        display.Click(tabCentre.x, tabCentre.y);
        Pump();
        EXPECT_EQ(popups, 1);
        EXPECT_TRUE(seen.Open);
        EXPECT_EQ(seen.MenuAt.x, underTab.x);
        EXPECT_EQ(seen.MenuAt.y, underTab.y);
        EXPECT_EQ(seen.DroppedTab, menuTab) << "the tab shows pressed while its menu is open";
        EXPECT_EQ(pages.DroppedDownTab(), -1);
        EXPECT_EQ(pages.ActivePage(), form.sTabSheetEdit) << "the Menu tab never becomes the page shown";
        delete watch;

        // Busy: the tab is disabled and a click on it opens nothing.
        form.EnterBusyState(false, 1);
        EXPECT_FALSE(form.sTabSheetMenu->Enabled());
        watch = watchMenu();
        display.AdvanceTime(1000);
        display.Click(tabCentre.x, tabCentre.y);
        Pump();
        EXPECT_EQ(popups, 1);
        EXPECT_FALSE(seen.Open);
        delete watch;
        form.LeaveBusyState();

        EXPECT_TRUE(form.sTabSheetMenu->Enabled());
        watch = watchMenu();
        display.AdvanceTime(1000);
        display.Click(tabCentre.x, tabCentre.y);
        Pump();
        EXPECT_EQ(popups, 2) << "back after the busy state";
        EXPECT_TRUE(seen.Open);
        delete watch;
    });
}

// A command chosen from the Menu tab's menu runs once the menu has closed; the tab is let go
// by then, not drawn pressed behind the box the command shows.
TEST_F(KeyboardAndMenuTest, TheMenuTabIsLetGoBeforeTheChosenCommandShowsItsBox) {
    RunDesktop([&](TMainForm& form) {
        TsPageControl& pages = *form.sPageControl;
        // A last item whose command notes how the tab stands while it runs.
        int droppedDuringCommand = -2;
        auto* probe = new TMenuItem(form.PopupMenu1);
        probe->SetCaption("Probe");
        probe->OnClick = [&](TObject*) { droppedDuringCommand = pages.DroppedDownTab(); };
        form.PopupMenu1->Items()->Add(probe);
        int droppedWhileUp = -2;
        auto* timer = new TTimer(&form);
        timer->SetInterval(20);
        timer->SetOnTimer([&, timer](TObject*) {
            HWND menu = FindWindow("#32768", nullptr);
            if (!menu || !IsWindowVisible(menu)) return;
            timer->SetEnabled(false);
            droppedWhileUp = pages.DroppedDownTab();
            display.PressKey(VK_UP);  // the last item
            display.PressKey(VK_RETURN);
        });
        ClickMenuTab(form);
        Pump();
        EXPECT_EQ(droppedWhileUp, form.sTabSheetMenu->PageIndex()) << "pressed while the menu is up";
        EXPECT_EQ(droppedDuringCommand, -1) << "still pressed while the chosen command ran";
        delete timer;
    });
}

TEST_F(KeyboardAndMenuTest, ShortCutsActOncePerPressAndOnlyWhenAllowed) {
    RunDesktop([&](TMainForm& form) {
        ASSERT_TRUE(AddDocuments(form, {Doc("three-pages.pdf")}));
        ASSERT_TRUE(SelectAndRender(form, 0));
        form.sListViewPDF->SetFocus();
        Pump();
        // Held Right: the repeats do nothing.
        display.KeyDown(VK_RIGHT);
        display.KeyDown(VK_RIGHT);
        display.KeyDown(VK_RIGHT);
        display.KeyUp(VK_RIGHT);
        Pump();
        ASSERT_TRUE(WaitRendered(form));
        EXPECT_EQ(form.Shared().PreviewPage, 2);
        display.PressKey(VK_LEFT);
        Pump();
        ASSERT_TRUE(WaitRendered(form));
        EXPECT_EQ(form.Shared().PreviewPage, 1);

        // Ctrl+A and Ctrl+F open their dialogs; Ctrl+O only while the list is empty.
        prompts.FilesToChoose.clear();
        CtrlKey('A');
        EXPECT_EQ(prompts.FileDialogs, 2);
        CtrlKey('F');
        EXPECT_EQ(prompts.FolderDialogs, 1);
        CtrlKey('O');
        EXPECT_EQ(prompts.FileDialogs, 2);
        CtrlKey('S');
        EXPECT_EQ(prompts.SaveDialogs, 1);

        // Busy: nothing but Ctrl+B; no page turns.
        form.Shared().IsReading = true;
        CtrlKey('A');
        CtrlKey('F');
        CtrlKey('S');
        CtrlKey('W');
        display.PressKey(VK_RIGHT);
        Pump();
        EXPECT_EQ(prompts.FileDialogs, 2);
        EXPECT_EQ(prompts.FolderDialogs, 1);
        EXPECT_EQ(prompts.SaveDialogs, 1);
        EXPECT_FALSE(Application->Terminated());
        EXPECT_FALSE(form.Shared().IsRendering);
        EXPECT_EQ(form.Shared().PreviewPage, 1);
        form.Shared().IsReading = false;

        // Ctrl released before the key: a plain key.
        display.KeyDown(VK_CONTROL);
        display.KeyUp(VK_CONTROL);
        display.PressKey('A');
        Pump();
        EXPECT_EQ(prompts.FileDialogs, 2);

        CtrlKey('W');
        EXPECT_TRUE(Application->Terminated());
    });
}

// In a text box, the keys the box edits with are the box's alone: with a row selected, Ctrl+V
// in the prefix box pasted and also started the PDF viewer, Ctrl+A in the size box opened Add
// PDF, Left and Right turned preview pages while they moved the caret. Shortcuts the boxes do
// not use still act there.
TEST_F(KeyboardAndMenuTest, KeysATextBoxEditsWithStartNoCommand) {
    const std::string log = InstallOpenerLog();
    RunDesktop([&](TMainForm& form) {
        ASSERT_TRUE(AddDocuments(form, {Doc("three-pages.pdf")}));
        ASSERT_TRUE(SelectAndRender(form, 0));
        ASSERT_TRUE(form.Defaultviewer1->Enabled());
        prompts.FilesToChoose.clear();
        SetClipboardText("out");
        SetCombo(form.sComboBoxSizeFilter, "Smaller than");
        const struct {
            const char* what;
            TWinControl* box;
            std::function<void()> keys;
        } kCases[] = {
            {"Ctrl+V in the prefix box", form.sEditOutputPrefix, [&] { CtrlKey('V'); }},
            {"Ctrl+A in the size box", form.sDecimalSpinEditSizeFilter, [&] { CtrlKey('A'); }},
            {"Right and Left in the prefix box", form.sEditOutputPrefix,
             [&] {
                 display.PressKey(VK_RIGHT);
                 display.PressKey(VK_LEFT);
                 display.PressKey(VK_RIGHT);
                 Pump();
             }},
            {"Ctrl+A in the typed text of the image-format box", form.sComboBoxImageFormat, [&] { CtrlKey('A'); }},
        };
        for (const auto& c : kCases) {
            SCOPED_TRACE(c.what);
            c.box->SetFocus();
            Pump();
            c.keys();
            EXPECT_EQ(prompts.FileDialogs, 1) << "Add PDF opened";
            EXPECT_FALSE(form.Shared().IsRendering);
            EXPECT_EQ(form.Shared().PreviewPage, 1) << "a page turned";
        }
        EXPECT_EQ(form.sEditOutputPrefix->Text(), "out") << "the box pasted";
        // Keys the boxes do not edit with keep their command.
        form.sEditOutputPrefix->SetFocus();
        CtrlKey('F');
        EXPECT_EQ(prompts.FolderDialogs, 1);
        // A later open shows the log in order: the viewer never ran before it.
        form.OpenWebsite(&form);
        EXPECT_EQ(OpenedTargets(log, 1), (std::vector<std::string>{"http://www.parchwise.test/"}));
    });
}

TEST_F(KeyboardAndMenuTest, WebMailAndViewerCommandsReachTheOpener) {
    const std::string log = InstallOpenerLog();
    RunDesktop([&](TMainForm& form) {
        AddDocuments(form, {Doc("small-page.pdf")});
        form.Defaultviewer1Click(&form);  // nothing selected: an empty target, refused
        ASSERT_TRUE(SelectAndRender(form, 0));
        EXPECT_TRUE(form.Defaultviewer1->Enabled());
        form.OpenWebsite(&form);
        form.Videotutorial1Click(&form);
        prompts.Answers = {mrCancel, mrOk};
        form.Feedback1Click(&form);
        form.Feedback1Click(&form);
        EXPECT_EQ(
            prompts.Messages.back().Text,
            "Feedback\r\n\r\n  Please click on OK button to send any\r\n  comments or questions you may have!\r\n");
        CtrlKey('V');
        std::vector<std::string> opened = OpenedTargets(log, 4);
        std::sort(opened.begin(), opened.end());  // the opener runs detached
        EXPECT_EQ(opened, (std::vector<std::string>{Doc("small-page.pdf"), "http://www.parchwise.test/",
                                                    "http://www.parchwise.test/?playvideo",
                                                    "mailto:feedback@www.parchwise.test"}));
    });
}

TEST_F(KeyboardAndMenuTest, SaveFileListUsesTheNameAsChosen) {
    RunDesktop([&](TMainForm& form) {
        ASSERT_TRUE(AddDocuments(form, {Doc("small-page.pdf")}));
        docs.Write("a.lst", "keep\r\n");
        prompts.FilesToChoose = {docs.Path() + "a.lst "};
        form.Savelist1Click(&form);
        EXPECT_EQ(ReadFileBytes(docs.Path() + "a.lst", 4096).value_or(""), "keep\r\n");
        EXPECT_EQ(ReadFileBytes(docs.Path() + "a.lst ", 4096).value_or(""), Doc("small-page.pdf") + "\r\n");
    });
}

TEST_F(KeyboardAndMenuTest, AboutBoxShowsTheProductAndItsDescriptionOpensTheWebsite) {
    const std::string log = InstallOpenerLog();
    RunDesktop([&](TMainForm& form) {
        ClickInAboutBoxSoon(form, "sBitBtnOK");
        CtrlKey('B');
        EXPECT_EQ(form.AboutBox, nullptr);
        EXPECT_EQ(aboutCaptions,
                  (std::vector<std::string>{"About Parchwise", "Parchwise 9.8.7", "http://www.parchwise.test/",
                                            "Professional PDF image and text content\r\nextraction tool."}));
        // The product's name, the notice, the address, the description and the picture each close
        // the box and open the web site.
        const std::vector<std::string> clickable{"sLabelSoftwareName", "sLabel1", "sLabel2", "sLabelDescription",
                                                 "ImageAppLogo"};
        for (const std::string& name : clickable) {
            ClickInAboutBoxSoon(form, name);
            form.sBitBtnAboutClick(&form);
            EXPECT_EQ(form.AboutBox, nullptr) << name;
        }
        EXPECT_EQ(OpenedTargets(log, clickable.size()),
                  std::vector<std::string>(clickable.size(), "http://www.parchwise.test/"));
    });
}

}  // namespace
}  // namespace parch
