/*
 * Checks the shell context menu shown for a file: the chosen verb is offered first to the
 * control's HandleVerb, goes on to the shell only when the control leaves it unhandled, and is
 * reported through VerbCompleted. VerbControl reacts to the menu's WM_INITMENUPOPUP by posting
 * WM_APP to itself, so the test's key presses run from the message loop while the menu is being
 * tracked. At that moment it also records whether TrackedShellContextMenu is set. The fixture
 * resolves a scratch folder as a shell folder and creates files in it on demand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ShellPins.h"
#include "framework/CustomControls.h"
#include "skin/controls/acShellCtrls.h"
#include "tests/framework/FormFixture.h"

namespace parch {
namespace {

namespace fs = std::filesystem;

// A control that takes part in menu commands: it handles the verbs it is told to and logs what
// the menu asks of it. Once the menu is up it runs the test's user actions.
class VerbControl : public TCustomControl, public IacShellVerbHandler {
public:
    using TCustomControl::TCustomControl;

    // handled is true only on an exact match, but every verb the menu asks about is logged,
    // including the ones left to the shell.
    void HandleVerb(const std::string& verb, bool& handled) override {
        log.push_back("handle " + verb);
        handled = verb == handledVerb;
    }
    void VerbCompleted(const std::string& verb, bool succeeded) override {
        log.push_back("done " + verb + (succeeded ? " ok" : " failed"));
    }

    std::vector<std::string> log;
    std::string handledVerb;
    std::function<void()> whenMenuIsUp;
    bool trackedWhileUp = false;

protected:
    // The user actions are posted rather than run here, so the keys are pressed after this init
    // message returns. whenMenuIsUp is moved out and cleared before it is called, so it runs once
    // per menu even if another popup init arrives. WM_APP is not passed on.
    void WndProc(TMessage& message) override {
        if (message.Msg == WM_INITMENUPOPUP && whenMenuIsUp) {
            trackedWhileUp = TrackedShellContextMenu() != nullptr;
            PostMessage(Handle(), WM_APP, 0, 0);
        }
        if (message.Msg == WM_APP && whenMenuIsUp) {
            auto user = std::move(whenMenuIsUp);
            whenMenuIsUp = nullptr;
            user();
            return;
        }
        TCustomControl::WndProc(message);
    }
};

class ShellContextMenu : public FormFixture {
protected:
    void SetUp() override {
        test::PinShellEnvironment();
        folderPath_ = scratch_.Path() + "items";
        fs::create_directories(folderPath_);
        TacRoot root = folderPath_;
        folder_ = ChangeRootFolder(nullptr, "rfDesktop", root, [](const std::string& m) { ADD_FAILURE() << m; });
        form_ = MakeForm(300, 200);
        control_ = Child<VerbControl>(form_, 10, 10, 200, 150);
        Show(form_);
    }

    // Writes the file and then parses its name relative to the scratch folder. It gives null when
    // the shell cannot parse the name.
    std::unique_ptr<TacShellFolder> Item(const std::string& name) {
        std::ofstream(folderPath_ + "/" + name) << "content";
        LPITEMIDLIST id = nullptr;
        ULONG eaten = 0;
        if (FAILED(folder_->ShellFolder()->ParseDisplayName(name, &eaten, &id, nullptr))) return nullptr;
        TIdList owned(id);
        return std::make_unique<TacShellFolder>(folder_.get(), nullptr, id);
    }

    test::ScratchDir scratch_;
    std::string folderPath_;
    std::unique_ptr<TacShellFolder> folder_;
    TForm* form_ = nullptr;
    VerbControl* control_ = nullptr;
};

// The key counts pick menu rows in the pinned environment: one down is open and three downs is
// delete. Delete is not the handled verb, so it reaches the shell and removes the file. Escape
// asks nothing of the control. Names come from the first four characters of each case, giving a
// separate file per case.
TEST_F(ShellContextMenu, ChosenVerbsGoToTheControlFirstThenToTheShell) {
    struct Case {
        const char* name;
        std::vector<UINT> keys;
        std::string handledVerb;
        std::vector<std::string> log;
        bool fileStays;
    } cases[] = {
        {"open taken by the control", {VK_DOWN, VK_RETURN}, "open", {"handle open", "done open ok"}, true},
        {"trash left to the shell",
         {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN},
         "open",
         {"handle delete", "done delete ok"},
         false},
        {"escape chooses nothing", {VK_ESCAPE}, "open", {}, true},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.name).substr(0, 4) + ".txt";
        auto item = Item(name);
        ASSERT_TRUE(item) << c.name;
        control_->log.clear();
        control_->handledVerb = c.handledVerb;
        control_->trackedWhileUp = false;
        control_->whenMenuIsUp = [&] {
            for (UINT key : c.keys) display.PressKey(key);
        };
        ShowShellContextMenu(control_, item.get(), 20, 20);
        EXPECT_EQ(control_->log, c.log) << c.name;
        EXPECT_TRUE(control_->trackedWhileUp) << c.name;
        EXPECT_EQ(TrackedShellContextMenu(), nullptr) << c.name;
        EXPECT_EQ(fs::exists(folderPath_ + "/" + name), c.fileStays) << c.name;
        display.PumpMessages();
    }
    // With no item, no menu is shown and the control is asked nothing.
    ShowShellContextMenu(control_, nullptr, 20, 20);  // nothing to show, nothing happens
    EXPECT_TRUE(control_->log.empty());
}

// "open" left to the shell starts the opener in the item's folder.
TEST_F(ShellContextMenu, OpenLeftToTheShellStartsTheOpenerInTheItemsFolder) {
    // The opener's log is removed first so a stale entry cannot pass. An empty handledVerb leaves
    // open to the shell, though the control is still asked and told.
    const test::ShellPins& pins = test::PinShellEnvironment();
    fs::remove(pins.openerFolderLog);
    auto item = Item("opened.txt");
    ASSERT_TRUE(item);
    control_->handledVerb = "";
    control_->whenMenuIsUp = [&] {
        for (UINT key : {VK_DOWN, VK_RETURN}) display.PressKey(key);
    };
    ShowShellContextMenu(control_, item.get(), 20, 20);
    EXPECT_EQ(control_->log, (std::vector<std::string>{"handle open", "done open ok"}));
    EXPECT_EQ(test::AwaitOpenerFolder(pins), folderPath_);
}

}  // namespace
}  // namespace parch
