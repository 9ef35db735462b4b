/*
 * Drives forms and the application through a headless display. It covers reading a form from a
 * description; showing, activating, closing and freeing forms; modal loops; keyboard routing;
 * window styles and icons; hints; minimising; cursors; and a captured picture of a described form.
 * The FormsTest fixture registers the two test controls so descriptions can name them, and owns
 * the display, the application and a log that event handlers write to. Tests set a property or
 * synthesise input through the display, then call Pump so the application handles the queued
 * messages before anything is checked.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "base/Exceptions.h"
#include "framework/FormDescription.h"
#include "framework/Forms.h"
#include "framework/GraphicControls.h"
#include "framework/HintWindow.h"
#include "framework/StdCtrls.h"
#include "framework/Timer.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/GdiObject.h"
#include "platform/win/Compositor.h"
#include "platform/win/WinApi.h"
#include "tests/platform/display/OnScreenCheck.h"

namespace parch {
namespace {

// A plain windowed panel in its colour, able to take the focus.
class TTestPanel : public TCustomControl {
public:
    // csAcceptsControls lets a description nest one panel in another, as Holder holds Panel1; the
    // tab stop lets the panel take the focus when its form shows.
    explicit TTestPanel(TComponent* owner) : TCustomControl(owner) {
        SetControlStyle(ControlStyle() | csAcceptsControls);
        SetTabStop(true);
    }
    // Every key that reaches KeyDown, in order, so tests can see which keys the form kept back.
    std::vector<WORD> keys;

protected:
    void Paint() override {
        Canvas().Brush().SetColor(Color());
        Canvas().FillRect(ClientRect());
    }
    void KeyDown(WORD& key, TShiftState shift) override {
        keys.push_back(key);
        TCustomControl::KeyDown(key, shift);
    }
};

// A windowless disc drawn in its colour.
class TTestDisc : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;

protected:
    // The circle leaves the corners of its bounds unpainted, so the form's colour shows there.
    void Paint() override {
        Canvas().Brush().SetColor(Color());
        Canvas().Pen().SetColor(Color());
        Canvas().Ellipse(ClientRect());
    }
};

class FormsTest : public ::testing::Test {
protected:
    // Registered under their class names so descriptions can create them by name.
    FormsTest() {
        RegisterComponentClass<TTestPanel>("TTestPanel");
        RegisterComponentClass<TTestDisc>("TTestDisc");
    }
    std::vector<std::string> log;  // outlives the forms, whose OnDestroy may write to it
    // Declared before app, so it is built first and destroyed after the application.
    HeadlessDisplay display;
    TApplication app;

    // The text is captured by value, so the handler stays valid after the caller's string is gone.
    TNotifyEvent Logger(const std::string& text) {
        return [this, text](TObject*) { log.push_back(text); };
    }
    void Pump() { app.ProcessMessages(); }
    // A form at (100, 100), 300 x 200, with a disc at (20, 20), 50 x 50, that shows its hint.
    TTestDisc* DiscWithHint(TForm*& form, const std::string& hint) {
        // The form comes back through the reference; its owner is the application.
        form = new TForm(&app);
        form->SetBounds(100, 100, 300, 200);
        auto* disc = new TTestDisc(form);
        disc->SetParent(form);
        disc->SetBounds(20, 20, 50, 50);
        disc->SetHint(hint);
        disc->SetShowHint(true);
        return disc;
    }
};

// A watcher that learns when a component goes away.
class TWatcher : public TComponent {
public:
    // No owner: it lives on the test's stack and only hears of components through
    // FreeNotification.
    TWatcher() : TComponent(nullptr) {}
    bool gone = false;

protected:
    // Only removal matters; the flag tells whether a watched form has been freed.
    void Notification(TComponent*, TOperation operation) override {
        if (operation == TOperation::opRemove) gone = true;
    }
};

TEST_F(FormsTest, DescriptionBuildsComponentsInOrderThenLoadsThemAndFiresOnCreate) {
    std::vector<std::string> order;
    // Handlers are looked up by the names the description gives; Tick is there only so that
    // Timer1's OnTimer binding finds its handler.
    THandlerTable handlers{
        {"FormCreate", TNotifyEvent([&](TObject* sender) {
             auto* form = static_cast<TForm*>(sender);
             // Every component is there and loaded when OnCreate runs.
             auto* panel = static_cast<TTestPanel*>(form->FindComponent("Panel1"));
             // Logs Panel1's width at OnCreate together with its parent's name.
             order.push_back("create " + std::to_string(panel->Width()) + " " + panel->Parent()->Name());
         })},
        {"Tick", TNotifyEvent([&](TObject*) {})},
        {"PanelResize", TNotifyEvent([&](TObject*) { order.push_back("resize"); })},
    };
    TComponentDescription description{
        "TForm",
        "Form1",
        {{"Caption", "Demo"}, {"ClientWidth", "300"}, {"ClientHeight", "200"}, {"Color", "clWhite"}},
        {{"OnCreate", "FormCreate"}},
        {
            {"TTestPanel",
             "Holder",
             {{"Width", "200"}, {"Align", "alTop"}, {"Height", "50"}},
             {},
             {
                 {"TTestPanel",
                  "Panel1",
                  {{"Left", "10"}, {"Width", "40"}, {"Anchors", "[akLeft, akTop, akRight]"}},
                  {{"OnResize", "PanelResize"}},
                  {}},
             }},
            {"TTimer", "Timer1", {{"Interval", "250"}, {"Enabled", "False"}}, {{"OnTimer", "Tick"}}, {}},
        }};
    auto* form = new TForm(&app);
    form->ReadDescription(description, handlers);
    EXPECT_EQ(form->Name(), "Form1");
    EXPECT_EQ(form->Caption(), "Demo");
    EXPECT_EQ(form->ClientWidth(), 300);
    auto* holder = static_cast<TTestPanel*>(form->FindComponent("Holder"));
    auto* timer = static_cast<TTimer*>(form->FindComponent("Timer1"));
    ASSERT_TRUE(holder && timer);
    EXPECT_EQ(holder->Width(), 300);
    EXPECT_EQ(timer->Interval(), 250u);
    EXPECT_FALSE(timer->Enabled());
    // Reading is over, so the form is no longer in the loading state.
    EXPECT_EQ(form->ComponentState() & csLoading, 0u);
    // Panel1 was read 40 wide in a holder 200 wide; the holder's alignment to the form's 300
    // waited for the end of reading and then widened Panel1 by its right anchor.
    EXPECT_EQ(order, (std::vector<std::string>{"resize", "create 140 Holder"}));
}

TEST_F(FormsTest, DescriptionErrorsNameWhatIsWrong) {
    struct Case {
        TComponentDescription child;
        const char* message;
    };
    // An empty expected message is found in any text, so the last row only checks that a name
    // beginning with a digit raises an error.
    const Case cases[] = {
        {{"TNoSuchClass", "A", {}, {}, {}}, "Class TNoSuchClass not found"},
        {{"TTestPanel", "B", {{"Colour", "clRed"}}, {}, {}}, "Property Colour does not exist"},
        {{"TTestPanel", "C", {{"Width", "wide"}}, {}, {}}, "Invalid value \"wide\" for property Width"},
        {{"TTestPanel", "D", {}, {{"OnClick", "Missing"}}, {}}, "Handler Missing for OnClick does not exist"},
        {{"TTestPanel", "E", {}, {{"OnKeyDown", "Plain"}}, {}}, "The handler for OnKeyDown has the wrong type"},
        {{"TTestPanel", "1F", {}, {}, {}}, ""},
    };
    THandlerTable handlers{{"Plain", TNotifyEvent([](TObject*) {})}};
    for (const Case& c : cases) {
        auto* form = new TForm(&app);
        // A nameless form holding just the one faulty child.
        TComponentDescription description{"TForm", "", {}, {}, {c.child}};
        try {
            form->ReadDescription(description, handlers);
            // Reached only when reading did not throw.
            ADD_FAILURE() << "no error for " << c.child.Name;
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Nothing half-read stays loading.
        for (int i = 0; i < form->ComponentCount(); ++i)
            EXPECT_EQ(form->Components(i)->ComponentState() & csLoading, 0u);
        // Each case uses a fresh form, so one case's partly read children cannot affect the next.
        delete form;
    }
}

TEST_F(FormsTest, LifeCycleFromCreateToDestroy) {
    TForm* form = nullptr;
    // The first form made through CreateForm becomes the main form.
    app.CreateForm(form);  // the main form
    auto* second = new TForm(&app);
    EXPECT_EQ(app.MainForm(), form);
    EXPECT_EQ(Screen->FormCount(), 2);
    for (auto [f, name] : {std::pair{form, "main"}, std::pair{second, "second"}}) {
        std::string n = name;
        f->OnShow = Logger(n + " show");
        f->OnHide = Logger(n + " hide");
        f->OnActivate = Logger(n + " activate");
        f->OnDeactivate = Logger(n + " deactivate");
        f->OnResize = Logger(n + " resize");
        f->OnDestroy = Logger(n + " destroy");
    }
    form->SetBounds(10, 10, 300, 200);
    form->Show();
    Pump();
    EXPECT_EQ(Screen->ActiveForm(), form);
    second->Show();
    Pump();
    EXPECT_EQ(Screen->ActiveForm(), second);
    EXPECT_EQ(log, (std::vector<std::string>{"main resize", "main show", "main activate", "second show",
                                             "main deactivate", "second activate"}));

    // Close asks OnCloseQuery, then OnClose chooses: refuse, hide, free.
    log.clear();
    bool allow = false;
    second->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = allow; };
    TCloseAction choice = caNone;
    second->OnClose = [&](TObject*, TCloseAction& action) {
        log.push_back("close");
        action = choice;
    };
    // First close: OnCloseQuery refuses, so OnClose is not called and nothing is logged. Second:
    // allowed, but OnClose answers caNone and the form stays. Third: caHide hides it, which
    // deactivates it and reactivates the main form.
    second->Close();
    EXPECT_TRUE(second->Visible());
    allow = true;
    second->Close();
    EXPECT_TRUE(second->Visible());
    choice = caHide;
    second->Close();
    EXPECT_FALSE(second->Visible());
    EXPECT_EQ(log, (std::vector<std::string>{"close", "close", "second hide", "second deactivate", "main activate"}));

    // Release frees the form once its messages are handled, not before.
    TWatcher watcher;
    // Makes the form tell the watcher when it is removed.
    second->FreeNotification(&watcher);
    choice = caFree;
    second->Show();
    Pump();
    log.clear();
    second->Close();
    // Still alive right after Close; only the next Pump frees it, leaving the main form as the
    // only one on the Screen.
    EXPECT_FALSE(watcher.gone);
    Pump();
    EXPECT_TRUE(watcher.gone);
    EXPECT_EQ(Screen->FormCount(), 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "second destroy"), log.end());

    // Closing the main form ends the application.
    form->Close();
    EXPECT_TRUE(app.Terminated());
}

TEST_F(FormsTest, RunShowsTheMainFormAndClosingItEndsTheLoop) {
    TForm* main = nullptr;
    app.CreateForm(main);
    // WM_CLOSE is posted, not sent, so it waits in the queue until Run's loop takes it; closing
    // the main form then ends that loop and Run returns.
    main->OnShow = [&](TObject*) {
        log.push_back("show");
        PostMessage(main->Handle(), WM_CLOSE, 0, 0);
    };
    main->OnClose = [&](TObject*, TCloseAction&) { log.push_back("close"); };
    app.Run();
    EXPECT_TRUE(app.Terminated());
    EXPECT_EQ(log, (std::vector<std::string>{"show", "close"}));
}

// A form that sets its own OnCreate while it is being built, as a form class does.
class TSelfCreatingForm : public TForm {
public:
    // OnCreate is set inside the constructor, before CreateForm finishes the form.
    explicit TSelfCreatingForm(TComponent* owner) : TForm(owner) {
        OnCreate = [this](TObject*) { ++created; };
    }
    int created = 0;
};

TEST_F(FormsTest, CreateFormFiresOnCreateOnceBeforeTheFormBecomesTheMainForm) {
    TSelfCreatingForm* form = nullptr;
    app.CreateForm(form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->created, 1);
    // A second AfterConstruction must not fire OnCreate again: the count stays 1.
    form->AfterConstruction();
    EXPECT_EQ(form->created, 1);
}

// A form that notes, for each message its window receives, whether it counted as being created.
class TCreationWatchingForm : public TForm {
public:
    using TForm::TForm;
    std::map<UINT, bool> creatingAt;  // the last state seen with each message

protected:
    void WndProc(TMessage& message) override {
        // Records the flag before handing the message on, so it reflects the state when the
        // message arrived.
        creatingAt[message.Msg] = (ControlState() & csCreating) != 0;
        TForm::WndProc(message);
    }
};

// While its window is being made a form is being created; once the window (with its menu bar and
// MDI client) stands, it is not, and what it hears later is heard by a finished form.
TEST_F(FormsTest, AFormIsBeingCreatedOnlyWhileItsWindowIsMade) {
    // Both styles must end with the flag cleared, the MDI form after its client window is made as
    // well.
    for (TFormStyle style : {fsNormal, fsMDIForm}) {
        SCOPED_TRACE(static_cast<int>(style));
        auto* form = new TCreationWatchingForm(&app);
        form->SetFormStyle(style);
        form->SetBounds(100, 100, 300, 200);
        EXPECT_EQ(form->ControlState() & csCreating, 0u);
        form->HandleNeeded();
        EXPECT_TRUE(form->creatingAt[WM_CREATE]);
        EXPECT_TRUE(form->creatingAt[WM_NCCREATE]);
        EXPECT_EQ(form->ControlState() & csCreating, 0u);
        form->Show();
        form->SetBounds(110, 110, 320, 220);
        Pump();
        // at() throws if the message never reached the window, so these also check that showing
        // and resizing sent WM_SHOWWINDOW and WM_SIZE.
        EXPECT_FALSE(form->creatingAt.at(WM_SHOWWINDOW));
        EXPECT_FALSE(form->creatingAt.at(WM_SIZE));
        delete form;
    }
}

TEST_F(FormsTest, ShowModalAnswersTheModalResultAndDisablesTheOtherWindows) {
    TForm* main = nullptr;
    app.CreateForm(main);
    main->Show();
    Pump();
    auto* dialog = new TForm(&app);
    dialog->SetPosition(poMainFormCenter);
    dialog->SetBounds(0, 0, 200, 100);
    bool mainEnabledDuring = true;
    // Owned by the dialog and ticking inside the modal loop; its tick records whether the main
    // form was disabled and ends the loop with mrRetry.
    auto* timer = new TTimer(dialog);
    timer->SetInterval(100);
    timer->SetOnTimer([&](TObject*) {
        mainEnabledDuring = IsWindowEnabled(main->Handle());
        dialog->SetModalResult(mrRetry);
    });
    int modalBegins = 0;
    app.OnModalBegin = [&](TObject*) { ++modalBegins; };
    EXPECT_EQ(dialog->ShowModal(), mrRetry);
    EXPECT_FALSE(mainEnabledDuring);
    EXPECT_TRUE(IsWindowEnabled(main->Handle()));
    EXPECT_FALSE(dialog->Visible());
    EXPECT_EQ(modalBegins, 1);
    EXPECT_EQ(app.ModalLevel(), 0);
    // Centred over the main form.
    EXPECT_EQ(dialog->Left() + dialog->Width() / 2, main->Left() + main->Width() / 2);
    EXPECT_EQ(dialog->Top() + dialog->Height() / 2, main->Top() + main->Height() / 2);

    // OnCloseQuery can keep a modal form up; a visible form cannot go modal.
    timer->SetEnabled(false);
    int asked = 0;
    // The first ask refuses (asked = 1) and later ones allow. OnActivate sets mrOk at once, which
    // is refused. The dialog therefore stays until the 50-interval timer sets mrAbort and the
    // second ask allows it.
    dialog->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
    dialog->OnActivate = [&](TObject*) { dialog->SetModalResult(mrOk); };
    auto* retry = new TTimer(dialog);
    retry->SetInterval(50);
    retry->SetOnTimer([&](TObject*) { dialog->SetModalResult(mrAbort); });
    EXPECT_EQ(dialog->ShowModal(), mrAbort);
    EXPECT_EQ(asked, 2);
    dialog->Show();
    // Show made the form visible, and ShowModal on a visible form throws EInvalidOperation.
    EXPECT_THROW(dialog->ShowModal(), EInvalidOperation);
}

TEST_F(FormsTest, DefaultAndCancelButtonsAnswerEnterAndEscape) {
    TForm* main = nullptr;
    app.CreateForm(main);
    auto* dialog = new TForm(&app);
    dialog->SetBounds(50, 50, 300, 200);
    auto* edit = new TTestPanel(dialog);
    edit->SetParent(dialog);
    edit->SetBounds(10, 10, 100, 20);
    auto* ok = new TButton(dialog);
    ok->SetParent(dialog);
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    auto* cancel = new TButton(dialog);
    cancel->SetParent(dialog);
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    for (UINT key : {VK_RETURN, VK_ESCAPE}) {
        // The key is pressed once the dialog is active, so it reaches the modal form: Enter picks
        // the default button's mrOk, Escape the cancel button's mrCancel.
        dialog->OnActivate = [&, key](TObject*) { display.PressKey(key); };
        TModalResult result = dialog->ShowModal();
        EXPECT_EQ(result, key == VK_RETURN ? mrOk : mrCancel);
        EXPECT_TRUE(edit->keys.empty());  // dialog keys do not reach the focused control
    }
}

TEST_F(FormsTest, KeyPreviewAndShortCutsSeeKeysBeforeTheFocusedControl) {
    TForm* form = nullptr;
    app.CreateForm(form);
    auto* panel = new TTestPanel(form);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 50, 50);
    form->Show();
    Pump();
    ASSERT_TRUE(panel->Focused());

    std::vector<WORD> previewed;
    form->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
        previewed.push_back(key);
        if (key == 'A') key = 0;  // swallowed
    };
    std::vector<TShortCut> shortCuts;
    form->OnShortCut = [&](TMessage& message, bool& handled) {
        // Rebuilds the shortcut from the virtual key in WParam and the shift keys currently down.
        TShortCut sc = ShortCut(static_cast<WORD>(message.WParam), KeyboardShiftState());
        if (sc == (scCtrl | 'S')) {
            shortCuts.push_back(sc);
            handled = true;
        }
    };
    display.PressKey('A');
    display.PressKey('B');
    Pump();
    EXPECT_TRUE(previewed.empty());  // without KeyPreview the form sees nothing
    EXPECT_EQ(panel->keys, (std::vector<WORD>{'A', 'B'}));

    form->SetKeyPreview(true);
    panel->keys.clear();
    display.PressKey('A');
    display.PressKey('B');
    display.KeyDown(VK_CONTROL);
    display.PressKey('S');
    display.KeyUp(VK_CONTROL);
    Pump();
    // 'A' is previewed but swallowed, so it never reaches the panel. Ctrl+S is handled as a
    // shortcut, so neither the preview nor the panel sees the S, only the Control key before it.
    EXPECT_EQ(previewed, (std::vector<WORD>{'A', 'B', VK_CONTROL}));
    EXPECT_EQ(panel->keys, (std::vector<WORD>{'B', VK_CONTROL}));
    EXPECT_EQ(shortCuts, (std::vector<TShortCut>{scCtrl | 'S'}));

    // Characters too: the form may change them before the control sees them.
    std::u16string typed;
    form->OnKeyPress = [&](TObject*, char16_t& key) {
        if (key == u'x') key = u'y';
    };
    panel->OnKeyPress = [&](TObject*, char16_t& key) { typed += key; };
    // The form's OnKeyPress turns x into y before the panel sees it; z passes unchanged.
    display.TypeText("xz");
    Pump();
    EXPECT_EQ(typed, u"yz");
}

TEST_F(FormsTest, StyleStateAndBlendReachTheWindow) {
    auto* form = new TForm(&app);
    form->SetBorderStyle(bsDialog);
    form->SetBorderIcons(biSystemMenu);
    form->SetFormStyle(fsStayOnTop);
    form->SetAlphaBlend(true);
    form->SetAlphaBlendValue(128);
    form->SetPosition(poScreenCenter);
    form->SetBounds(0, 0, 400, 300);
    form->Show();
    Pump();
    HWND wnd = form->Handle();
    auto style = static_cast<DWORD>(GetWindowLongPtr(wnd, GWL_STYLE));
    auto exStyle = static_cast<DWORD>(GetWindowLongPtr(wnd, GWL_EXSTYLE));
    // bsDialog keeps the caption and system menu but no sizing frame or minimise and maximise
    // boxes, and adds the dialog frame; fsStayOnTop gives WS_EX_TOPMOST and AlphaBlend
    // WS_EX_LAYERED.
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(exStyle & WS_EX_DLGMODALFRAME);
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(exStyle & WS_EX_LAYERED);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(wnd, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 128);
    // poScreenCenter: the left edge is half of what the screen width leaves beside the 400-wide
    // form.
    EXPECT_EQ(form->Left(), (GetSystemMetrics(SM_CXSCREEN) - 400) / 2);

    form->SetWindowState(wsMaximized);
    EXPECT_TRUE(IsZoomed(wnd));
    form->SetWindowState(wsMinimized);
    EXPECT_TRUE(IsIconic(wnd));
    form->SetWindowState(wsNormal);
    EXPECT_FALSE(IsIconic(wnd) || IsZoomed(wnd));
    // Back in the normal state the form has its width of 400 again.
    EXPECT_EQ(form->Width(), 400);
}

// A form's icon changed while it has a window reaches the window as its big icon; a dialog
// frame keeps none.
TEST_F(FormsTest, AnIconChangedAtRunTimeReachesTheWindow) {
    for (TFormBorderStyle style : {bsSizeable, bsDialog}) {
        SCOPED_TRACE(static_cast<int>(style));
        auto* form = new TForm(&app);
        form->SetBorderStyle(style);
        form->Show();
        Pump();
        int setIcons = 0;
        // Joins the window procedure chain to count WM_SETICON for the big icon, passing each
        // message on.
        auto counter = form->WindowProcChain().Join([&](TMessage& message, const TWndMethod& inherited) {
            if (message.Msg == WM_SETICON && message.WParam == ICON_BIG) ++setIcons;
            inherited(message);
        });
        TIcon picture;
        picture.SetSize(16, 16);
        form->Icon().Assign(&picture);
        auto bigIcon = reinterpret_cast<HICON>(SendMessage(form->Handle(), WM_GETICON, ICON_BIG, 0));
        if (style == bsDialog) {
            EXPECT_EQ(setIcons, 0);
            EXPECT_EQ(bigIcon, nullptr);
        } else {
            EXPECT_EQ(setIcons, 1);
            EXPECT_EQ(bigIcon, form->Icon().Handle());
        }
        // Leaves the chain before the form is deleted, so the handler and the counter it captured
        // are no longer called.
        counter.Leave();
        delete form;
    }
}

TEST_F(FormsTest, HintShowsAfterThePauseAndHidesAfterTheHidePause) {
    TForm* form = nullptr;
    // The text before the bar is the short hint shown in the window; the part after it is the long
    // hint given to the application.
    TTestDisc* disc = DiscWithHint(form, "Disc|The long text of the disc");
    auto* plain = new TTestDisc(form);
    plain->SetParent(form);
    plain->SetBounds(150, 20, 50, 50);
    form->Show();
    Pump();
    std::vector<std::string> hints;
    app.OnHint = [&](TObject*) { hints.push_back(app.Hint()); };

    POINT over = disc->ClientToScreen({10, 10});
    display.MoveMouse(over.x, over.y);
    Pump();
    EXPECT_EQ(hints, (std::vector<std::string>{"The long text of the disc"}));
    auto hintWindow = [] { return FindWindow("THintWindow", nullptr); };
    // 10 short of HintPause nothing shows; 20 more puts the time 10 past it.
    display.AdvanceTime(app.HintPause - 10);
    Pump();
    EXPECT_TRUE(!hintWindow() || !IsWindowVisible(hintWindow()));
    display.AdvanceTime(20);
    Pump();
    ASSERT_TRUE(hintWindow());
    EXPECT_TRUE(IsWindowVisible(hintWindow()));
    char text[32] = {};
    GetWindowText(hintWindow(), text, sizeof text);
    EXPECT_STREQ(text, "Disc");
    RECT r;
    GetWindowRect(hintWindow(), &r);
    EXPECT_GT(r.top, over.y);  // below the cursor

    display.AdvanceTime(app.HintHidePause + 10);
    Pump();
    EXPECT_FALSE(IsWindowVisible(hintWindow()));

    // A control without a hint clears the application's hint; a click cancels a due one.
    POINT away = plain->ClientToScreen({5, 5});
    display.MoveMouse(away.x, away.y);
    Pump();
    // Moving onto a control without a hint sets the application's hint to empty, which fires
    // OnHint.
    EXPECT_EQ(hints.back(), "");
    display.MoveMouse(over.x, over.y);
    Pump();
    // The click over the disc cancels the pending hint, so it stays hidden even after the full
    // pause.
    display.MouseDown();
    display.MouseUp();
    display.AdvanceTime(app.HintPause + 10);
    Pump();
    EXPECT_FALSE(IsWindowVisible(hintWindow()));

    // OnShowHint may change the text; moving on from a shown hint shows the next one after the
    // short pause.
    std::vector<TControl*> shownFor;
    app.OnShowHint = [&](std::string& hint, bool&, THintInfo& info) {
        shownFor.push_back(info.HintControl);
        hint = "Changed";
    };
    // Moving away and back starts a fresh pause.
    display.MoveMouse(away.x, away.y);
    Pump();
    display.MoveMouse(over.x, over.y);
    Pump();
    display.AdvanceTime(app.HintPause + 10);
    Pump();
    GetWindowText(hintWindow(), text, sizeof text);
    EXPECT_STREQ(text, "Changed");
    plain->SetHint("Plain");
    plain->SetShowHint(true);
    display.MoveMouse(away.x, away.y);
    Pump();
    // From a shown hint, the next control's hint needs only HintShortPause; OnShowHint ran once
    // for each of the two hints shown.
    display.AdvanceTime(app.HintShortPause + 10);
    Pump();
    EXPECT_TRUE(IsWindowVisible(hintWindow()));
    EXPECT_EQ(shownFor, (std::vector<TControl*>{disc, plain}));
}

// A pointer that leaves for the desktop, where no message tells of it, takes the hint along
// once the application has nothing left to do: a shown one goes at once, a due one never
// shows (the hint stayed for the whole hide pause, fifteen seconds in Parchdesk).
TEST_F(FormsTest, AHintGoesWithThePointerLeavingForTheDesktop) {
    TForm* form = nullptr;
    TTestDisc* disc = DiscWithHint(form, "Disc");
    form->Show();
    Pump();
    auto hintShown = [] {
        HWND hint = FindWindow("THintWindow", nullptr);
        return hint && IsWindowVisible(hint);
    };
    ASSERT_NE(app.FormsLink(), nullptr);
    const POINT over = disc->ClientToScreen({10, 10});
    // (20, 20) is outside the form placed at (100, 100); Idle is called directly after the pump.
    const auto leaveForTheDesktop = [&] {
        display.MoveMouse(20, 20);
        Pump();
        app.FormsLink()->Idle();
    };
    for (const bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst ? "shown" : "due");
        display.MoveMouse(over.x, over.y);
        Pump();
        if (shownFirst) {
            display.AdvanceTime(app.HintPause + 10);
            Pump();
            ASSERT_TRUE(hintShown());
        }
        leaveForTheDesktop();
        EXPECT_FALSE(hintShown());
        // After a further full pause and another idle call, the hint still has not appeared.
        display.AdvanceTime(app.HintPause + 10);
        Pump();
        app.FormsLink()->Idle();
        EXPECT_FALSE(hintShown());
    }
}

TEST_F(FormsTest, MinimizingTheApplicationHidesItsFormsAndRestoringBringsThemBack) {
    TForm* main = nullptr;
    app.CreateForm(main);
    auto* hidden = new TForm(&app);
    main->Show();
    Pump();
    app.Minimize();
    EXPECT_FALSE(IsWindowVisible(main->Handle()));
    app.Restore();
    EXPECT_TRUE(IsWindowVisible(main->Handle()));
    // Restoring does not show the form that was never shown.
    EXPECT_FALSE(hidden->HandleAllocated() && IsWindowVisible(hidden->Handle()));
}

TEST_F(FormsTest, TheCursorIsTheScreensOrTheOneOfTheControlUnderTheMouse) {
    auto* form = new TForm(&app);
    form->SetBounds(100, 100, 300, 200);
    auto* disc = new TTestDisc(form);
    disc->SetParent(form);
    disc->SetBounds(20, 20, 50, 50);
    disc->SetCursor(crHandPoint);
    form->SetCursor(crCross);
    form->Show();
    Pump();
    auto moveTo = [&](TControl* control, int x, int y) {
        POINT p = control->ClientToScreen({x, y});
        display.MoveMouse(p.x, p.y);
        Pump();
        return GetCursor();
    };
    // A control's cursor wins over its form's; over the form, away from the disc, the form's cross
    // shows.
    EXPECT_EQ(moveTo(disc, 5, 5), Screen->Cursors(crHandPoint));
    EXPECT_EQ(moveTo(form, 200, 150), Screen->Cursors(crCross));
    Screen->SetCursor(crHourGlass);
    // A screen cursor other than crDefault overrides every control's.
    EXPECT_EQ(moveTo(disc, 6, 6), Screen->Cursors(crHourGlass));
    // Reset so the screen cursor does not stay an hourglass for later tests.
    Screen->SetCursor(crDefault);
}

TEST_F(FormsTest, DemonstrationFormFromADescriptionOnTheHeadlessScreen) {
    // Client 240 x 160; a red band 40 high along the top; a navy side 60 wide below it; a lime
    // disc at (120, 70), 60 x 60; and a default OK button at (150, 130).
    TComponentDescription description{
        "TForm",
        "DemoForm",
        {{"Caption", "Demonstration"},
         {"Left", "40"},
         {"Top", "30"},
         {"ClientWidth", "240"},
         {"ClientHeight", "160"},
         {"Color", "clWhite"},
         {"BorderStyle", "bsSingle"}},
        {},
        {
            {"TTestPanel", "Band", {{"Align", "alTop"}, {"Height", "40"}, {"Color", "clRed"}}, {}, {}},
            {"TTestPanel", "Side", {{"Align", "alLeft"}, {"Width", "60"}, {"Color", "clNavy"}}, {}, {}},
            {"TTestDisc",
             "Disc",
             {{"Left", "120"}, {"Top", "70"}, {"Width", "60"}, {"Height", "60"}, {"Color", "clLime"}},
             {},
             {}},
            {"TButton",
             "OkButton",
             {{"Left", "150"}, {"Top", "130"}, {"Caption", "OK"}, {"Default", "True"}, {"ModalResult", "1"}},
             {},
             {}},
        }};
    auto* form = new TForm(&app);
    form->ReadDescription(description, {});
    form->Show();
    Pump();

    // The window's picture as the screen shows it, saved as PNG and read pixel by pixel.
    HBITMAP picture = CaptureWindow(form->Handle());
    ASSERT_TRUE(picture);
    std::string path = (std::filesystem::temp_directory_path() / "parch-demo-form.png").string();
    EXPECT_TRUE(SavePng(picture, path));
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    std::filesystem::remove(path);

    RECT window;
    GetWindowRect(form->Handle(), &window);
    POINT clientOrigin = form->ClientToScreen({0, 0});
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    // Turns client coordinates into the picture's by adding the client origin's offset from the
    // window's top-left corner.
    auto at = [&](int x, int y) {
        return GetPixel(dc, clientOrigin.x - window.left + x, clientOrigin.y - window.top + y);
    };
    EXPECT_EQ(at(5, 5), RGB(255, 0, 0));  // the band
    // (120, 39) is the band's last row.
    EXPECT_EQ(at(120, 39), RGB(255, 0, 0));
    EXPECT_EQ(at(30, 100), RGB(0, 0, 128));      // the side panel
    EXPECT_EQ(at(150, 100), RGB(0, 255, 0));     // the middle of the disc
    // (121, 71) lies in the corner of the disc's bounding box, outside the circle.
    EXPECT_EQ(at(121, 71), RGB(255, 255, 255));  // outside its circle: the form
    EXPECT_EQ(at(230, 60), RGB(255, 255, 255));
    EXPECT_EQ(at(150, 130), GetSysColor(COLOR_WINDOWFRAME));  // the default button's frame
    // The old bitmap is selected back before the DC is deleted, so the captured one can still be
    // compared and then deleted.
    SelectObject(dc, old);
    DeleteDC(dc);

    // Shown through the SDL display on a real X screen, it looks as the headless screen drew it.
    if (onscreen::Xvfb::Installed()) {
        // An empty string means the on-screen picture matched.
        EXPECT_EQ(onscreen::CompareWithScreen(form->Handle(), picture, "demo-form"), "");
    }
    DeleteObject(picture);
}

}  // namespace
}  // namespace parch
