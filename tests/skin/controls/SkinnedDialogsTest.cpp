// The skinning components' message box: captions by kind, the button table (first rule wins),
// icons, help through the application, the requested place for as long as the box is up, and
// the skin engine's error messages reaching it once the dialog services are registered. A box is
// driven from inside its modal loop by a message posted to the application window beforehand.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/win/ButtonClass.h"
#include "platform/win/DialogNavigation.h"
#include "platform/win/Dialogs.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/StaticClass.h"
#include "platform/win/WinMessages.h"
#include "platform/win/ControlSupport.h"
#include "platform/win/SystemIcons.h"
#include "platform/win/WindowClasses.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WindowTree.h"
#include "skin/controls/sDialogs.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acDials.h"
#include "skin/frames/acSBUtils.h"
#include "tests/skin/controls/ShellPins.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

using Lines = std::vector<std::string>;

// Filled by the script while the box is still up: the caption, the button texts in child order,
// the icon of the last non-button child that answers STM_GETICON with a non-null handle, the place
// requested at that moment and the application's modal level then.
struct ShownBox {
    std::string caption;
    Lines buttons;
    HICON icon = nullptr;
    TacMessageBoxPos requested;
    int modalLevel = 0;
};

class SkinnedMessageBox : public ::testing::Test {
protected:
    // A private message number above WM_APP. The hook claims only this message and returns false
    // for any other, so the main window still handles all other messages normally.
    static constexpr UINT kScript = WM_APP + 11;

    void SetUp() override {
        app.Initialize();
        // The hook runs only when the queued kScript message is dispatched, which happens inside
        // the box's modal loop. GetActiveWindow is therefore the box, and the script can read it
        // or press keys in it.
        hook = app.HookMainWindow([this](TMessage& message) {
            if (message.Msg != kScript) return false;
            HWND box = GetActiveWindow();
            if (script) script(box);
            return true;
        });
    }
    // The hook id from SetUp is needed here; without unhooking, the lambda would outlive the
    // fixture's this.
    void TearDown() override { app.UnhookMainWindow(hook); }

    // Runs show with the box's look recorded and the box closed by key once it is up.
    int Run(const std::function<int()>& show, UINT closeKey, ShownBox& seen) {
        // The script captures seen and closeKey by reference. This holds because it runs during
        // show(), before Run returns.
        script = [&](HWND box) {
            seen.caption = win::WindowText(box);
            // Walks the box's direct children in z-order, so the button list also checks the order
            // of the buttons, not just their texts.
            for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                // Sixteen characters are enough for "Button". A longer class name is cut short and
                // then never equals it.
                char cls[16];
                GetClassName(c, cls, sizeof cls);
                if (std::string(cls) == "Button")
                    seen.buttons.push_back(win::WindowText(c));
                else if (HICON icon = reinterpret_cast<HICON>(SendMessage(c, STM_GETICON, 0, 0)))
                    seen.icon = icon;
            }
            seen.requested = RequestedMessageBoxPos();
            seen.modalLevel = app.ModalLevel();
            // The key goes to the box, whose modal loop then ends, so show() returns the pressed
            // button's result.
            display.PressKey(closeKey);
        };
        // The message is posted, not sent, so it waits in the queue until the box's own loop pumps
        // it.
        PostMessage(app.Handle(), kScript, 0, 0);
        return show();
    }

    HeadlessDisplay display;
    TApplication app;
    int hook = 0;
    std::function<void(HWND)> script;
};

TEST_F(SkinnedMessageBox, CaptionsIconsAndTheButtonTable) {
    struct Case {
        TMsgDlgType kind;
        TMsgDlgButtons buttons;
        std::string caption;
        std::string shownCaption;
        const char* icon;  // nullptr: no icon
        Lines shownButtons;
        UINT style;
    };
    // Traced examples: a warning asking for Yes, No, Cancel and OK shows only OK and Cancel
    // (MB_OKCANCEL). A custom box with Ignore and Retry gets Abort added, while Retry alone gets
    // Cancel. Confirmation with only No still shows Yes. An empty set shows OK. Help adds both
    // MB_HELP and a Help button.
    const std::vector<Case> cases{
        {mtError, {mbOK}, "", "Error", IDI_ERROR, {"OK"}, MB_ICONERROR | MB_OK},
        {mtWarning,
         {mbYes, mbNo, mbCancel, mbOK},
         "",
         "Warning",
         IDI_WARNING,
         {"OK", "Cancel"},
         MB_ICONWARNING | MB_OKCANCEL},
        {mtInformation, {}, "", "Information", IDI_INFORMATION, {"OK"}, MB_ICONINFORMATION | MB_OK},
        {mtConfirmation,
         {mbYes, mbNo, mbCancel},
         "",
         "Confirm",
         IDI_QUESTION,
         {"&Yes", "&No", "Cancel"},
         MB_ICONQUESTION | MB_YESNOCANCEL},
        {mtConfirmation,
         {mbNo},
         "Own caption",
         "Own caption",
         IDI_QUESTION,
         {"&Yes", "&No"},
         MB_ICONQUESTION | MB_YESNO},
        {mtCustom, {mbIgnore, mbRetry}, "", "", nullptr, {"&Abort", "&Retry", "&Ignore"}, MB_ABORTRETRYIGNORE},
        {mtCustom, {mbRetry}, "", "", nullptr, {"&Retry", "Cancel"}, MB_RETRYCANCEL},
        {mtError, {mbOK, mbHelp}, "", "Error", IDI_ERROR, {"OK", "Help"}, MB_ICONERROR | MB_OK | MB_HELP},
    };
    for (const Case& c : cases) {
        // The custom cases have empty captions, so the numeric style is what tells their failures
        // apart.
        SCOPED_TRACE(c.shownCaption + " " + std::to_string(c.style));
        EXPECT_EQ(MessageBoxStyle(c.kind, c.buttons), c.style);
        ShownBox seen;
        int result =
            Run([&] { return MessageBoxDlgPos(c.caption, "text", c.kind, c.buttons, 0, -1, -1); }, VK_RETURN, seen);
        EXPECT_EQ(seen.caption, c.shownCaption);
        EXPECT_EQ(seen.buttons, c.shownButtons);
        EXPECT_EQ(seen.icon, c.icon ? LoadIcon(nullptr, c.icon) : nullptr);
        // Enter presses whichever button is default, and that differs by case, so only a positive
        // result is checked.
        EXPECT_GT(result, 0);
    }
}

TEST_F(SkinnedMessageBox, PlaceAndModalTimeLastExactlyAsLongAsTheBox) {
    ShownBox seen;
    int result = Run(
        [] {
            return MessageBoxDlgPos("", "placed", mtInformation, {mbOK, mbCancel}, 0, 40, 60);
        },
        VK_ESCAPE, seen);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(seen.requested.x, 40);
    EXPECT_EQ(seen.requested.y, 60);
    // The box raises the modal level to 1 only while it is up, and it is back to 0 after it
    // closes.
    EXPECT_EQ(seen.modalLevel, 1);
    EXPECT_EQ(app.ModalLevel(), 0);

    // A later box without a place is not moved.
    ShownBox later;
    EXPECT_EQ(Run([] { return MessageBoxDlg("unplaced", mtWarning, {mbOK}, 0); }, VK_RETURN, later), IDOK);
    EXPECT_EQ(later.requested.x, -1);
    EXPECT_EQ(later.requested.y, -1);
    // The requested place is cleared again once a box closes, not just ignored by the next one.
    EXPECT_EQ(RequestedMessageBoxPos().x, -1);
}

TEST_F(SkinnedMessageBox, HelpAsksTheApplicationForTheContext) {
    std::vector<int> contexts;
    app.OnHelp = [&](int context) {
        contexts.push_back(context);
        return true;
    };
    // Context 0 and a nonzero context are shown in turn. Both boxes are closed by Escape, so each
    // returns IDCANCEL.
    for (int helpCtx : {0, 4711}) {
        script = [&](HWND box) {
            SendDlgItemMessage(box, IDHELP, BM_CLICK, 0, 0);
            EXPECT_TRUE(IsWindowVisible(box));  // help leaves the box open
            display.PressKey(VK_ESCAPE);
        };
        PostMessage(app.Handle(), kScript, 0, 0);
        EXPECT_EQ(MessageBoxDlg("help", mtInformation, {mbOK, mbCancel, mbHelp}, helpCtx), IDCANCEL);
    }
    EXPECT_EQ(contexts, std::vector<int>{4711});  // context 0 asks for nothing
}

TEST_F(SkinnedMessageBox, EngineErrorsGoThroughTheRegisteredServices) {
    ShownBox seen;
    {
        TsDialogServices services;
        // Constructing the object registers it as the control services.
        EXPECT_EQ(ControlServices(), &services);
        Run(
            [] {
                ShowErrorMessage("Skin not found");
                // Run needs an int result, and the error call's own result is not examined.
                return 0;
            },
            VK_RETURN, seen);
    }
    EXPECT_EQ(seen.caption, "Error");
    EXPECT_EQ(seen.buttons, Lines{"OK"});
    EXPECT_EQ(seen.icon, LoadIcon(nullptr, IDI_ERROR));
    EXPECT_EQ(ControlServices(), nullptr);  // the services leave with their object
}

// With the creation hook on, the box is a skinned dialog, moved to the place asked for; the next
// box without a place stays where the system puts it.
TEST_F(SkinnedMessageBox, ASkinnedBoxGoesWhereItIsAsked) {
    TsSkinManager manager;
    test::LoadInternalSkin(manager);
    // The manager and its internal skin must be loaded first, so boxes created under the hook get
    // an adapter.
    InstallSkinHook();
    struct Seen {
        RECT rect{};
        bool adapted = false;
    };
    auto showAndLook = [&](int x, int y) {
        Seen seen;
        // The script fills the lambda's local seen while MessageBoxDlgPos runs, before seen is
        // returned.
        script = [&](HWND box) {
            GetWindowRect(box, &seen.rect);
            seen.adapted = GetAdapterOfWnd(box) != nullptr;
            display.PressKey(VK_RETURN);
        };
        PostMessage(app.Handle(), kScript, 0, 0);
        MessageBoxDlgPos("", "placed", mtInformation, {mbOK}, 0, x, y);
        return seen;
    };
    const Seen placed = showAndLook(40, 60);
    const Seen unplaced = showAndLook(-1, -1);
    // The hook is removed before the checks, so later tests see unskinned boxes.
    RemoveSkinHook();
    EXPECT_TRUE(placed.adapted);
    EXPECT_EQ(placed.rect.left, 40);
    EXPECT_EQ(placed.rect.top, 60);
    EXPECT_TRUE(unplaced.adapted);
    // Where the system puts an unplaced box is not fixed, so it is only required not to land on
    // the requested corner.
    EXPECT_FALSE(unplaced.rect.left == 40 && unplaced.rect.top == 60);
}

}  // namespace
}  // namespace parch
