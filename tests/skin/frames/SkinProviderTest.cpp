// The form skin provider on the headless screen with the internal skin: construction rules,
// the window procedure chain in every leaving order, the system menu style following the skin,
// the hit-test map of the title buttons, the clicks that give system commands and non-client
// drawing switched off and on again.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/win/Compositor.h"
#include "platform/win/Focus.h"
#include "platform/win/Messages.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WinApi.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLong.h"
#include "platform/win/WindowPos.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinTables.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/frames/acMainWnd.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/engine/AnimationFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch::test {
namespace {

COLORREF AsColorRef(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
}

constexpr WPARAM kProviderQuery = static_cast<WPARAM>(scGetProvider) << 16;

class SkinProviderTest : public ::testing::Test {
protected:
    void SetUp() override { LoadInternalSkin(manager); }

    TForm* MakeForm(TFormBorderStyle style = bsSizeable) {
        auto* form = new TForm(&app);
        form->SetBorderStyle(style);
        form->SetBounds(100, 100, 320, 200);
        return form;
    }
    void Show(TForm* form) {
        form->Show();
        display.PumpMessages();
    }
    // A member of the form's chain joined before the provider: it sees what the provider hands
    // on, records the system commands and keeps them from the form.
    TWindowProcChain::Link RecordSysCommands(TForm* form) {
        return form->WindowProcChain().Join([this](TMessage& message, const TWndMethod& inherited) {
            if (message.Msg == WM_SYSCOMMAND) {
                commands.push_back(static_cast<UINT>(message.WParam & 0xFFF0));
                return;
            }
            inherited(message);
        });
    }
    POINT ScreenCentre(TForm* form, const RECT& frameRect) {
        RECT window{};
        GetWindowRect(form->Handle(), &window);
        return POINT{window.left + (frameRect.left + frameRect.right) / 2,
                     window.top + (frameRect.top + frameRect.bottom) / 2};
    }
    LRESULT HitAt(TForm* form, POINT screen) {
        return SendMessage(form->Handle(), WM_NCHITTEST, 0, (screen.x & 0xFFFF) | ((screen.y & 0xFFFF) << 16));
    }
    void Click(POINT down, POINT up) {
        display.MoveMouse(down.x, down.y);
        display.PumpMessages();
        display.MouseDown();
        display.PumpMessages();
        display.MoveMouse(up.x, up.y);
        display.PumpMessages();
        display.MouseUp();
        display.PumpMessages();
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
    std::vector<UINT> commands;
};

TEST_F(SkinProviderTest, OwnerMustBeAForm) {
    TComponent notAForm(nullptr);
    try {
        TsSkinProvider provider(&notAForm);
        FAIL() << "a provider was made for a component that is no form";
    } catch (const EAbort& error) {
        EXPECT_STREQ(error.what(), "TsSkinProvider component may be used with forms only!");
    }
    EXPECT_EQ(notAForm.ComponentCount(), 0);
}

TEST_F(SkinProviderTest, SecondProviderIsPassiveAndReplacesAHookProvider) {
    TForm* form = MakeForm();
    auto* first = new TsSkinProvider(form);
    auto* second = new TsSkinProvider(form);
    EXPECT_FALSE(first->Passive());
    EXPECT_TRUE(second->Passive());
    EXPECT_EQ(form->Perform(SkinCommandMessage, kProviderQuery, 0), reinterpret_cast<LRESULT>(first));
    delete second;
    EXPECT_EQ(form->Perform(SkinCommandMessage, kProviderQuery, 0), reinterpret_cast<LRESULT>(first));
    delete first;
    EXPECT_EQ(form->Perform(SkinCommandMessage, kProviderQuery, 0), 0);

    TsSkinProvider::CreateRunTime(form);
    auto* placed = new TsSkinProvider(form);
    EXPECT_FALSE(placed->Passive());
    EXPECT_EQ(form->ComponentCount(), 1);
    EXPECT_EQ(form->Perform(SkinCommandMessage, kProviderQuery, 0), reinterpret_cast<LRESULT>(placed));
    delete form;
}

// Provider and a foreign member leave in every order; whoever is left keeps working and a
// member that left is never called (ASan sees a call into a freed provider).
TEST_F(SkinProviderTest, ChainMembersLeaveInAnyOrder) {
    for (int order = 0; order < 3; ++order) {
        SCOPED_TRACE(order);
        TForm* form = MakeForm();
        Show(form);
        int foreignCalls = 0;
        auto foreign = form->WindowProcChain().Join([&](TMessage& message, const TWndMethod& inherited) {
            ++foreignCalls;
            inherited(message);
        });
        auto* provider = new TsSkinProvider(form);
        if (order == 0) {
            delete provider;
            EXPECT_EQ(form->Perform(SkinCommandMessage, kProviderQuery, 0), 0);
            foreign.Leave();
        } else if (order == 1) {
            foreign.Leave();
            EXPECT_EQ(form->Perform(SkinCommandMessage, kProviderQuery, 0), reinterpret_cast<LRESULT>(provider));
            delete provider;
        } else {
            delete form;  // the form frees its provider; the foreign link outlives the chain
            foreign.Leave();
            continue;
        }
        int callsBefore = foreignCalls;
        SendMessage(form->Handle(), WM_NCHITTEST, 0, 0);
        EXPECT_EQ(foreignCalls, callsBefore);
        EXPECT_EQ(form->Perform(SkinCommandMessage, kProviderQuery, 0), 0);
        EXPECT_EQ(std::count(SkinnedForms.begin(), SkinnedForms.end(), form), 0);
        delete form;
    }
}

TEST_F(SkinProviderTest, SystemMenuStyleFollowsTheSkin) {
    TForm* form = MakeForm();
    Show(form);
    auto* provider = new TsSkinProvider(form);
    auto style = [&] { return static_cast<DWORD>(GetWindowLongPtr(form->Handle(), GWL_STYLE)); };
    EXPECT_EQ(style() & WS_SYSMENU, 0u);
    EXPECT_TRUE(provider->SystemMenuRemoved());

    // Given back, the system menu comes with the small icon set again, for the window system to
    // draw it on its caption.
    std::vector<WPARAM> iconsSet;
    auto icons = form->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
        if (m.Msg == WM_SETICON) iconsSet.push_back(m.WParam);
        inherited(m);
    });
    manager.SetActive(false);
    EXPECT_NE(style() & WS_SYSMENU, 0u);
    EXPECT_FALSE(provider->SystemMenuRemoved());
    EXPECT_EQ(iconsSet, std::vector<WPARAM>{ICON_SMALL});
    icons.Leave();
    // Without a skin the form gets Windows' own answers, and the provider still answers for
    // itself.
    EXPECT_EQ(form->Perform(SkinCommandMessage, kProviderQuery, 0), reinterpret_cast<LRESULT>(provider));

    manager.SetActive(true);
    EXPECT_EQ(style() & WS_SYSMENU, 0u);
    delete provider;
    EXPECT_NE(style() & WS_SYSMENU, 0u);
    delete form;
}

// The creation hook may give a form its provider before the form has a window: the form takes
// the skin when it first comes on the screen (caption buttons, its own system menu gone, its
// controls adapted), as a form that placed a provider does.
TEST_F(SkinProviderTest, ARunTimeProviderMadeBeforeTheWindowSkinsTheShownForm) {
    TForm* form = MakeForm();
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 120, 24);
    ASSERT_FALSE(form->HandleAllocated());
    manager.ThirdParty.WriteKindList(0, "TEdit");
    manager.FillThirdLists(false);
    TsSkinProvider* provider = TsSkinProvider::CreateRunTime(form);
    auto recorder = RecordSysCommands(form);
    Show(form);

    EXPECT_FALSE(provider->RunTimeCreated());
    EXPECT_EQ(GetWindowLongPtr(form->Handle(), GWL_STYLE) & WS_SYSMENU, 0);
    EXPECT_TRUE(provider->SystemMenuRemoved());
    EXPECT_NE(GetAdapterOfWnd(edit->Handle()), nullptr);
    provider->LayOutTitleButtons();
    POINT close = ScreenCentre(form, provider->CaptionButton(HTCLOSE).Rect);
    EXPECT_EQ(HitAt(form, close), HTCLOSE);
    Click(close, close);
    EXPECT_EQ(commands, std::vector<UINT>{SC_CLOSE});
    delete form;
}

struct HitCase {
    const char* Name;
    TFormBorderStyle Style;
    TBorderIcons Icons;
    std::vector<int> Shown;   // caption buttons that answer their code
    std::vector<int> Hidden;  // caption buttons that answer nothing of their own
};

class SkinProviderHitTest : public SkinProviderTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(SkinProviderHitTest, ButtonsAnswerTheirCodes) {
    const HitCase& c = GetParam();
    TForm* form = MakeForm(c.Style);
    form->SetBorderIcons(c.Icons);
    Show(form);
    auto* provider = new TsSkinProvider(form);
    provider->LayOutTitleButtons();
    for (int code : c.Shown) {
        const RECT& rect = provider->CaptionButton(code).Rect;
        ASSERT_LT(rect.left, rect.right) << code;
        EXPECT_EQ(HitAt(form, ScreenCentre(form, rect)), code);
    }
    for (int code : c.Hidden) {
        const RECT& rect = provider->CaptionButton(code).Rect;
        if (rect.left < rect.right) {
            LRESULT answer = HitAt(form, ScreenCentre(form, rect));
            EXPECT_TRUE(answer == HTCAPTION || answer == HTCLIENT) << code << " answered " << answer;
        }
    }
    delete form;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SkinProviderHitTest,
    ::testing::Values(
        HitCase{
            "Sizeable", bsSizeable, biSystemMenu | biMinimize | biMaximize, {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}, {}},
        HitCase{"NoMaximize", bsSizeable, biSystemMenu | biMinimize, {HTCLOSE, HTMINBUTTON}, {HTMAXBUTTON}},
        HitCase{"CloseOnly", bsSingle, biSystemMenu, {HTCLOSE}, {HTMAXBUTTON, HTMINBUTTON}},
        HitCase{"HelpWithoutMaximize",
                bsSizeable,
                biSystemMenu | biMinimize | biHelp,
                {HTCLOSE, HTMINBUTTON, HTHELP},
                {HTMAXBUTTON}},
        HitCase{"HelpAndClose", bsSingle, biSystemMenu | biHelp, {HTCLOSE, HTHELP}, {HTMAXBUTTON, HTMINBUTTON}},
        HitCase{"Dialog", bsDialog, biSystemMenu | biMinimize | biMaximize, {HTCLOSE}, {HTMAXBUTTON, HTMINBUTTON}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SkinProviderTest, SizingBordersAndCaption) {
    TForm* form = MakeForm();
    Show(form);
    new TsSkinProvider(form);
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    struct {
        POINT At;
        LRESULT Code;
    } cases[] = {
        {{window.left + 1, window.top + 1}, HTTOPLEFT},   {{window.right - 2, window.bottom - 2}, HTBOTTOMRIGHT},
        {{window.left + 1, window.top + 100}, HTLEFT},    {{window.left + 150, window.bottom - 2}, HTBOTTOM},
        {{window.left + 60, window.top + 12}, HTCAPTION}, {{window.left + 150, window.top + 120}, HTCLIENT},
    };
    for (const auto& c : cases) EXPECT_EQ(HitAt(form, c.At), c.Code) << c.At.x << "," << c.At.y;
    delete form;
}

// A click gives its command only when pressed and released over the same button.
TEST_F(SkinProviderTest, TitleButtonClicksGiveOneCommandOrNone) {
    TForm* form = MakeForm();
    Show(form);
    auto recorder = RecordSysCommands(form);
    auto* provider = new TsSkinProvider(form);
    provider->LayOutTitleButtons();
    POINT close = ScreenCentre(form, provider->CaptionButton(HTCLOSE).Rect);
    POINT maximize = ScreenCentre(form, provider->CaptionButton(HTMAXBUTTON).Rect);
    POINT minimize = ScreenCentre(form, provider->CaptionButton(HTMINBUTTON).Rect);
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    POINT client{window.left + 150, window.top + 120};

    struct {
        const char* Name;
        POINT Down, Up;
        std::vector<UINT> Expected;
    } cases[] = {
        {"close", close, close, {SC_CLOSE}},
        {"maximize", maximize, maximize, {SC_MAXIMIZE}},
        {"minimize", minimize, minimize, {SC_MINIMIZE}},
        {"close slid to maximize", close, maximize, {}},
        {"close released in the client area", close, client, {}},
        {"maximize released outside the form", maximize, POINT{5, 590}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        commands.clear();
        Click(c.Down, c.Up);
        EXPECT_EQ(commands, c.Expected);
        EXPECT_EQ(provider->PressedCode(), 0);
        EXPECT_EQ(GetCapture(), nullptr);
    }
    delete form;
}

// A form whose system menu has no Close cannot be closed from its title: the close button is
// not shown (its place shows the bare title, row by row of one colour), answers no hit and a
// click there closes nothing; the other buttons keep working.
TEST_F(SkinProviderTest, WithoutCloseInTheSystemMenuTheCloseButtonIsGone) {
    TForm* form = MakeForm();
    Show(form);
    auto recorder = RecordSysCommands(form);
    auto* provider = new TsSkinProvider(form);
    ASSERT_TRUE(DeleteMenu(GetSystemMenu(form->Handle(), 0), SC_CLOSE, MF_BYCOMMAND));
    provider->RedrawFrameNow();
    display.PumpMessages();
    provider->LayOutTitleButtons();
    const RECT closeRect = provider->CaptionButton(HTCLOSE).Rect;
    ASSERT_GT(closeRect.right, closeRect.left);
    const POINT close = ScreenCentre(form, closeRect);
    const POINT maximize = ScreenCentre(form, provider->CaptionButton(HTMAXBUTTON).Rect);

    HBITMAP shown = CaptureWindow(form->Handle());
    SavePng(shown, PicturePath("form_without_close.png"));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shown);
    int unevenRows = 0;
    for (int y = closeRect.top; y < closeRect.bottom; ++y)
        for (int x = closeRect.left + 1; x < closeRect.right; ++x)
            if (GetPixel(dc, x, y) != GetPixel(dc, closeRect.left, y)) {
                ++unevenRows;
                break;
            }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shown);
    EXPECT_EQ(unevenRows, 0) << "a close button shows";

    // The provider answers nothing there; the window takes the place for its caption.
    EXPECT_EQ(provider->HitTest(close), HTNOWHERE);
    EXPECT_EQ(HitAt(form, close), HTCAPTION);
    commands.clear();
    Click(close, close);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), SC_CLOSE), 0);
    EXPECT_TRUE(form->Visible());
    commands.clear();
    Click(maximize, maximize);
    EXPECT_EQ(commands, std::vector<UINT>{SC_MAXIMIZE});
    delete form;
}

// Hovering a button paints it hot in the window; leaving it paints it normal again.
TEST_F(SkinProviderTest, HoverPaintsTheButtonHotAndAHeldPressShowsOnlyOverIt) {
    // Without glowing the frame itself shows the state (no fading window over the button).
    manager.Effects.AllowGlowing = false;
    TForm* form = MakeForm();
    Show(form);
    auto* provider = new TsSkinProvider(form);
    provider->LayOutTitleButtons();
    RECT closeRect = provider->CaptionButton(HTCLOSE).Rect;
    POINT close = ScreenCentre(form, closeRect);
    auto buttonPixels = [&] {
        HBITMAP shown = CaptureWindow(form->Handle());
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, shown);
        std::vector<COLORREF> pixels;
        for (int y = closeRect.top; y < closeRect.bottom; ++y)
            for (int x = closeRect.left; x < closeRect.right; ++x) pixels.push_back(GetPixel(dc, x, y));
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(shown);
        return pixels;
    };
    std::vector<COLORREF> normal = buttonPixels();

    display.MoveMouse(close.x, close.y);
    display.PumpMessages();
    EXPECT_EQ(provider->HotCode(), HTCLOSE);
    EXPECT_EQ(provider->CaptionButton(HTCLOSE).State, 1);
    EXPECT_NE(buttonPixels(), normal);

    display.MoveMouse(close.x - 150, close.y + 80);
    display.PumpMessages();
    EXPECT_EQ(provider->CaptionButton(HTCLOSE).State, 0);
    EXPECT_EQ(buttonPixels(), normal);

    // Held down, the button looks pressed only while the pointer is on it, as letting go acts
    // only there.
    auto recorder = RecordSysCommands(form);
    display.MoveMouse(close.x, close.y);
    display.MouseDown();
    display.PumpMessages();
    const std::vector<COLORREF> pressed = buttonPixels();
    EXPECT_NE(pressed, normal);
    display.MoveMouse(close.x - 150, close.y + 80);
    display.PumpMessages();
    EXPECT_EQ(buttonPixels(), normal);
    display.MoveMouse(close.x + 1, close.y);
    display.PumpMessages();
    EXPECT_EQ(buttonPixels(), pressed);
    display.MoveMouse(close.x - 150, close.y + 80);
    display.MouseUp();
    display.PumpMessages();
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(buttonPixels(), normal);
    delete form;
}

TEST_F(SkinProviderTest, CaptionDoubleClickMaximizesWhenAllowed) {
    struct {
        const char* Name;
        TBorderIcons Icons;
        std::vector<UINT> Expected;
    } cases[] = {
        {"maximizable", biSystemMenu | biMinimize | biMaximize, {SC_MAXIMIZE}},
        {"no maximize", biSystemMenu | biMinimize, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeForm();
        form->SetBorderIcons(c.Icons);
        Show(form);
        auto recorder = RecordSysCommands(form);
        new TsSkinProvider(form);
        commands.clear();
        RECT window{};
        GetWindowRect(form->Handle(), &window);
        display.DoubleClick(window.left + 60, window.top + 12);
        display.PumpMessages();
        // The first press on the caption starts Windows' own move.
        std::erase(commands, SC_MOVE);
        EXPECT_EQ(commands, c.Expected);
        delete form;
    }
}

// The press on the title icon opens the system menu at once; a double click there still closes
// the form, once.
TEST_F(SkinProviderTest, IconDoubleClickClosesThoughThePressOpensTheMenu) {
    TForm* form = MakeForm();
    int closes = 0;
    form->OnClose = [&closes](TObject*, TCloseAction& action) {
        ++closes;
        action = caNone;
    };
    Show(form);
    auto* provider = new TsSkinProvider(form);
    const POINT icon = ScreenCentre(form, provider->IconRect());
    ASSERT_EQ(HitAt(form, icon), HTSYSMENU);
    display.DoubleClick(icon.x, icon.y);
    display.PumpMessages();
    EXPECT_EQ(closes, 1);
    delete form;
}

TEST_F(SkinProviderTest, LostCaptureCancelsThePress) {
    TForm* form = MakeForm();
    Show(form);
    auto recorder = RecordSysCommands(form);
    auto* provider = new TsSkinProvider(form);
    provider->LayOutTitleButtons();
    POINT close = ScreenCentre(form, provider->CaptionButton(HTCLOSE).Rect);
    display.MoveMouse(close.x, close.y);
    display.MouseDown();
    display.PumpMessages();
    ASSERT_EQ(provider->PressedCode(), HTCLOSE);
    ASSERT_EQ(GetCapture(), form->Handle());

    ReleaseCapture();
    display.PumpMessages();
    EXPECT_EQ(provider->PressedCode(), 0);
    EXPECT_EQ(provider->CaptionButton(HTCLOSE).State, 0);
    display.MouseUp();
    display.PumpMessages();
    EXPECT_TRUE(commands.empty());
    delete form;
}

// The provider goes (with its form, or alone) while a button is held: the capture goes with it
// and the release reaches nothing freed.
TEST_F(SkinProviderTest, GoingWhileAButtonIsHeld) {
    for (bool formFirst : {true, false}) {
        SCOPED_TRACE(formFirst ? "form freed" : "provider freed");
        TForm* form = MakeForm();
        Show(form);
        auto recorder = RecordSysCommands(form);
        auto* provider = new TsSkinProvider(form);
        provider->LayOutTitleButtons();
        POINT close = ScreenCentre(form, provider->CaptionButton(HTCLOSE).Rect);
        display.MoveMouse(close.x, close.y);
        display.MouseDown();
        display.PumpMessages();
        ASSERT_EQ(GetCapture(), form->Handle());
        if (formFirst) {
            delete form;
            form = nullptr;
        } else {
            delete provider;
        }
        EXPECT_EQ(GetCapture(), nullptr);
        display.MouseUp();
        display.PumpMessages();
        EXPECT_TRUE(commands.empty());
        delete form;
    }
}

TEST_F(SkinProviderTest, UserTitleButtons) {
    TForm* form = MakeForm();
    auto* provider = new TsSkinProvider(form);
    TsTitleButton& hidden = provider->TitleButtons().Add();
    TsTitleButton& disabled = provider->TitleButtons().Add();
    TsTitleButton& working = provider->TitleButtons().Add();
    EXPECT_EQ(working.Name(), "TsTitleButton");
    hidden.SetVisible(false);
    disabled.Enabled = false;
    std::vector<std::string> events;
    // Left-button clicks with no shift key held.
    auto record = [&](const char* what) {
        return [&events, what](TsTitleButton&, TMouseButton button, TShiftState shift, int, int) {
            events.push_back(std::string(what) + (button == mbLeft && shift == 0 ? "" : " other"));
        };
    };
    working.OnMouseDown = record("down");
    working.OnMouseUp = record("up");
    Show(form);
    auto recorder = RecordSysCommands(form);
    provider->LayOutTitleButtons();

    // The hidden button takes no room: the disabled one lies next to the caption buttons.
    const RECT& minimize = provider->CaptionButton(HTMINBUTTON).Rect;
    EXPECT_LT(disabled.Button.Rect.right, minimize.left);
    EXPECT_LT(working.Button.Rect.right, disabled.Button.Rect.left);
    // A disabled button is no button: the provider answers the client, and the window system
    // takes the place for its caption.
    EXPECT_EQ(provider->HitTest(ScreenCentre(form, disabled.Button.Rect)), HTCLIENT);
    EXPECT_EQ(HitAt(form, ScreenCentre(form, disabled.Button.Rect)), HTCAPTION);
    POINT at = ScreenCentre(form, working.Button.Rect);
    EXPECT_EQ(HitAt(form, at), kUserTitleButtonHitBase + 2);

    Click(at, at);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
    EXPECT_TRUE(commands.empty());
    // Released off the button, the press still ends with its release.
    events.clear();
    display.AdvanceTime(GetDoubleClickTime() + 1);
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    Click(at, POINT{window.left + 150, window.top + 120});
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(provider->PressedCode(), 0);
    EXPECT_TRUE(commands.empty());

    // The collection belongs to the provider; a button taken out leaves the title and the
    // next one takes its place and its code.
    EXPECT_EQ(provider->TitleButtons().GetOwner(), provider);
    provider->TitleButtons().Delete(1);
    ASSERT_EQ(provider->TitleButtons().Count(), 2);
    provider->LayOutTitleButtons();
    EXPECT_EQ(&provider->TitleButtons().Items(1), &working);
    EXPECT_EQ(HitAt(form, ScreenCentre(form, working.Button.Rect)), kUserTitleButtonHitBase + 1);
    EXPECT_THROW(provider->TitleButtons().Delete(5), EListError);
    delete form;
}

// Setting a provider's title buttons gives its title copies of the other provider's buttons:
// their looks, hints and events, each shown and answering at its place.
TEST_F(SkinProviderTest, TitleButtonsSetFromAnotherProviderAreCopiesInTheTitle) {
    TForm* source = MakeForm();
    auto* from = new TsSkinProvider(source);
    TsTitleButton& first = from->TitleButtons().Add();
    first.SetName("Pin");
    first.Hint = "Keep on top";
    first.SetVisible(false);
    std::vector<std::string> events;
    first.OnMouseUp = [&events](TsTitleButton& sender, TMouseButton, TShiftState, int, int) {
        events.push_back(sender.Name());
    };
    TsTitleButton& second = from->TitleButtons().Add();
    second.SetName("Help");
    second.Enabled = false;
    second.UseSkinData = false;
    second.SetGlyph(FilledBitmap(10, 12, 0xFF2F6FB0u).get());

    TForm* form = MakeForm();
    auto* provider = new TsSkinProvider(form);
    TsTitleButton& old = provider->TitleButtons().Add();
    old.Hint = "Old";
    Show(form);
    provider->LayOutTitleButtons();
    const POINT onOld = ScreenCentre(form, old.Button.Rect);
    display.MoveMouse(onOld.x, onOld.y);
    display.PumpMessages();
    ASSERT_EQ(provider->HotCode(), kUserTitleButtonHitBase);
    ASSERT_NE(provider->TitleButtonHint(), nullptr);
    provider->SetTitleButtons(from->TitleButtons());
    // The old button's hover and hint went with it.
    EXPECT_NE(provider->HotCode(), kUserTitleButtonHitBase);
    EXPECT_EQ(provider->TitleButtonHint(), nullptr);

    TsTitleButtons& buttons = provider->TitleButtons();
    ASSERT_EQ(buttons.Count(), 2);
    EXPECT_EQ(buttons.GetOwner(), provider);
    EXPECT_NE(&buttons.Items(0), &first);
    EXPECT_EQ(buttons.Items(0).Name(), "Pin");
    EXPECT_EQ(buttons.Items(0).Hint, "Keep on top");
    EXPECT_TRUE(buttons.Items(0).Visible());
    EXPECT_EQ(buttons.Items(1).Name(), "Help");
    EXPECT_FALSE(buttons.Items(1).Enabled);
    EXPECT_FALSE(buttons.Items(1).UseSkinData);
    EXPECT_EQ(buttons.Items(1).Glyph().Width(), 10);
    EXPECT_EQ(buttons.Items(1).Glyph().Height(), 12);
    EXPECT_EQ(from->TitleButtons().Count(), 2);

    provider->LayOutTitleButtons();
    const POINT at = ScreenCentre(form, buttons.Items(0).Button.Rect);
    EXPECT_EQ(HitAt(form, at), kUserTitleButtonHitBase);
    Click(at, at);
    EXPECT_EQ(events, std::vector<std::string>{"Pin"});
    delete form;
    delete source;
}

// A user button hidden while the pointer lies on it is no longer hot, and no hover picture of it
// stays on the screen.
TEST_F(SkinProviderTest, AUserButtonHiddenUnderThePointerLeavesNothingBehind) {
    TForm* form = MakeForm();
    auto* provider = new TsSkinProvider(form);
    TsTitleButton& button = provider->TitleButtons().Add();
    Show(form);
    provider->LayOutTitleButtons();
    const int windowsBefore = VisibleTopLevelWindowCount();
    const POINT at = ScreenCentre(form, button.Button.Rect);
    display.MoveMouse(at.x, at.y);
    display.PumpMessages();
    ASSERT_EQ(provider->HotCode(), kUserTitleButtonHitBase);
    button.SetVisible(false);
    display.PumpMessages();
    EXPECT_NE(provider->HotCode(), kUserTitleButtonHitBase);
    EXPECT_EQ(button.Button.Animation, nullptr);
    EXPECT_EQ(VisibleTopLevelWindowCount(), windowsBefore);
    delete form;
}

// The close button stands alone (its own picture) only when neither maximize nor minimize
// shows beside it.
TEST_F(SkinProviderTest, CloseStandsAloneOnlyWithoutMaximizeAndMinimize) {
    const int global = manager.ConstData().GlobalInfo;
    const int alone = manager.GetMaskIndex(global, "GLOBALINFO", "BICLOSEALONE");
    const int joined = manager.GetMaskIndex(global, "GLOBALINFO", "BICONCLOSE");
    ASSERT_NE(alone, joined);
    const struct {
        const char* what;
        TBorderIcons icons;
        int image;
    } cases[] = {{"minimize and maximize", biSystemMenu | biMinimize | biMaximize, joined},
                 {"minimize only", biSystemMenu | biMinimize, joined},
                 {"maximize only", biSystemMenu | biMaximize, joined},
                 {"close only", biSystemMenu, alone}};
    for (const auto& c : cases) {
        TForm* form = MakeForm();
        form->SetBorderIcons(c.icons);
        auto* provider = new TsSkinProvider(form);
        Show(form);
        provider->LayOutTitleButtons();
        EXPECT_EQ(provider->CaptionButton(HTCLOSE).ImageIndex, c.image) << c.what;
        delete form;
    }
}

// A user button is never narrower than its glyph; a small glyph keeps the skin's width.
TEST_F(SkinProviderTest, UserButtonIsAsWideAsItsGlyphNeeds) {
    const int global = manager.ConstData().GlobalInfo;
    const int image = manager.GetMaskIndex(global, "GLOBALINFO", "TITLEBUTTON");
    ASSERT_GE(image, 0);
    const int skinWidth = MaskFrameWidth(manager.Tables().Masks[static_cast<size_t>(image)]);
    const struct {
        const char* what;
        int glyphWidth;
        bool useSkinData;
        int width;
    } cases[] = {{"wide glyph", 40, true, 42},
                 {"small glyph", 8, true, skinWidth},
                 {"wide glyph without skin data", 30, false, 32},
                 {"no glyph, no skin data", 0, false, 21}};
    for (const auto& c : cases) {
        TForm* form = MakeForm();
        auto* provider = new TsSkinProvider(form);
        TsTitleButton& button = provider->TitleButtons().Add();
        button.UseSkinData = c.useSkinData;
        if (c.glyphWidth > 0) {
            TBitmap glyph(c.glyphWidth, 12, pf24bit);
            button.SetGlyph(&glyph);
        }
        Show(form);
        provider->LayOutTitleButtons();
        EXPECT_EQ(button.Button.Rect.right - button.Button.Rect.left, c.width) << c.what;
        // The caption buttons keep their room: the user button lies left of them.
        EXPECT_LT(button.Button.Rect.right, provider->CaptionButton(HTMINBUTTON).Rect.left) << c.what;
        delete form;
    }
}

// Maximizing or restoring leaves no button hot: the maximize button moved away from under the
// mouse that clicked it, whichever way the command came.
TEST_F(SkinProviderTest, MaximizeAndRestoreReleaseTheMaximizeButton) {
    manager.Effects.AllowGlowing = false;
    TForm* form = MakeForm();
    auto* provider = new TsSkinProvider(form);
    Show(form);
    for (UINT command : {SC_MAXIMIZE, SC_RESTORE}) {
        provider->LayOutTitleButtons();
        POINT maximize = ScreenCentre(form, provider->CaptionButton(HTMAXBUTTON).Rect);
        display.MoveMouse(maximize.x, maximize.y);
        display.PumpMessages();
        ASSERT_EQ(provider->HotCode(), HTMAXBUTTON);
        SendMessage(form->Handle(), WM_SYSCOMMAND, command, 0);
        display.PumpMessages();
        EXPECT_EQ(provider->HotCode(), 0) << command;
        EXPECT_EQ(provider->CaptionButton(HTMAXBUTTON).State, 0) << command;
    }
    delete form;
}

// The window shows the frame image around its client area, and the image differs from the
// frame Windows draws without the skin.
TEST_F(SkinProviderTest, WindowShowsTheFrameImage) {
    TForm* form = MakeForm();
    form->SetCaption("Parchwise");
    Show(form);
    auto* provider = new TsSkinProvider(form);
    provider->TitleButtons().Add();
    provider->RedrawFrameNow();
    display.PumpMessages();

    HBITMAP shown = CaptureWindow(form->Handle());
    SavePng(shown, PicturePath("skinned_form-headless.png"));
    HDC shownDc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldShown = SelectObject(shownDc, shown);
    TBitmap& image = *provider->SkinData().CacheBitmap;
    ASSERT_EQ(image.Width(), form->Width());
    int top = provider->TopAreaHeight();
    ASSERT_GT(top, 0);
    int mismatches = 0;
    for (int y = 0; y < top; ++y)
        for (int x = 0; x < image.Width(); ++x)
            if ((GetPixel(shownDc, x, y) & 0xFFFFFF) != AsColorRef(PixelAt(image, x, y))) ++mismatches;
    EXPECT_EQ(mismatches, 0);

    int width = image.Width();
    delete provider;
    form->Perform(WM_NCPAINT, 1, 0);
    HBITMAP plain = CaptureWindow(form->Handle());
    HDC plainDc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldPlain = SelectObject(plainDc, plain);
    int changed = 0;
    for (int x = 0; x < width; ++x)
        if (GetPixel(shownDc, x, top / 2) != GetPixel(plainDc, x, top / 2)) ++changed;
    EXPECT_GT(changed, width / 2);
    SelectObject(plainDc, oldPlain);
    DeleteDC(plainDc);
    DeleteObject(plain);
    SelectObject(shownDc, oldShown);
    DeleteDC(shownDc);
    DeleteObject(shown);
    delete form;
}

// The screen's pixels over a window's top band: with a border window that is where the
// border window shows the title.
std::vector<COLORREF> ProviderTopBand(HWND window, int height) {
    RECT rect{};
    GetWindowRect(window, &rect);
    HBITMAP screen = CaptureScreen();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, screen);
    std::vector<COLORREF> pixels;
    for (int y = rect.top; y < rect.top + height; ++y)
        for (int x = rect.left; x < rect.right; ++x) pixels.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(screen);
    return pixels;
}

// Switching the skinned frame off hands frame, title, system menu, region, border window and
// scroll bars back to the window system, and ends a press that was under way: its release
// would never reach the provider again. Switching it on takes everything back.
TEST_F(SkinProviderTest, NonClientDrawingSwitchesOffAndBack) {
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "border window" : "own frame");
        manager.SetExtendedBorders(extended);
        TForm* form = MakeForm();
        form->SetCaption("Parchwise");
        form->SetAutoScroll(true);
        Show(form);
        auto recorder = RecordSysCommands(form);
        auto* provider = new TsSkinProvider(form);
        display.PumpMessages();
        HWND window = form->Handle();
        auto style = [&] { return static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE)); };
        auto hasRegion = [&] {
            RECT box{};
            return GetWindowRgnBox(window, &box) != 0;
        };
        ASSERT_EQ(provider->BorderForm() != nullptr, extended);
        ASSERT_NE(provider->ScrollWnd(), nullptr);
        ASSERT_TRUE(hasRegion());
        int top = provider->TopAreaHeight();
        std::vector<COLORREF> skinned = ProviderTopBand(window, top);

        // Held on the close button (a normal frame's close lies where the skin's does).
        provider->LayOutTitleButtons();
        RECT close = provider->CaptionButton(HTCLOSE).Rect;
        POINT origin = provider->WindowOriginInImage();
        OffsetRect(&close, -origin.x, -origin.y);
        POINT at = ScreenCentre(form, close);
        display.MoveMouse(at.x, at.y);
        display.MouseDown();
        display.PumpMessages();
        ASSERT_EQ(provider->PressedCode(), HTCLOSE);

        provider->SetDrawNonClientArea(false);
        display.PumpMessages();
        EXPECT_EQ(provider->PressedCode(), 0);
        EXPECT_NE(GetCapture(), window);
        EXPECT_NE(style() & WS_SYSMENU, 0u);
        EXPECT_EQ(provider->BorderForm(), nullptr);
        EXPECT_EQ(provider->ScrollWnd(), nullptr);
        EXPECT_FALSE(hasRegion());
        EXPECT_NE(ProviderTopBand(window, top), skinned);
        display.MouseUp();
        display.PumpMessages();
        EXPECT_TRUE(commands.empty());

        provider->SetDrawNonClientArea(true);
        display.PumpMessages();
        EXPECT_EQ(style() & WS_SYSMENU, 0u);
        EXPECT_EQ(provider->BorderForm() != nullptr, extended);
        EXPECT_NE(provider->ScrollWnd(), nullptr);
        EXPECT_TRUE(hasRegion());
        EXPECT_EQ(ProviderTopBand(window, top), skinned);
        delete form;
        commands.clear();
    }
}

// While the window system draws the frame, changes of the title's settings leave the screen
// alone: no skinned title is painted over the window system's.
TEST_F(SkinProviderTest, TitleChangesPaintNothingWhileTheFrameIsTheWindowSystems) {
    TForm* form = MakeForm();
    form->SetCaption("Parchwise");
    Show(form);
    auto* provider = new TsSkinProvider(form);
    display.PumpMessages();
    const int top = provider->TopAreaHeight();
    provider->SetDrawNonClientArea(false);
    display.PumpMessages();
    const std::vector<COLORREF> systems = ProviderTopBand(form->Handle(), top);
    provider->SetCaptionAlignment(taCenter);
    provider->AddedTitle().SetText("- two documents");
    provider->TitleButtons().Add();
    display.PumpMessages();
    EXPECT_EQ(ProviderTopBand(form->Handle(), top), systems);
    delete form;
}

// Rows of the provider's start and measures, without a border window.
class ProviderMeasuresTest : public SkinProviderTest {
protected:
    void SetUp() override {
        SkinProviderTest::SetUp();
        manager.SetExtendedBorders(false);
    }
};

// The client area lies ClientOffsetY below the window's top also with a BorderWidth margin.
TEST_F(ProviderMeasuresTest, ClientOffsetsHoldWithABorderWidth) {
    for (int margin : {0, 6}) {
        TForm* form = MakeForm();
        form->SetBorderWidth(margin);
        Show(form);
        auto* provider = new TsSkinProvider(form);
        display.PumpMessages();
        ASSERT_EQ(provider->BorderForm(), nullptr);
        RECT window{};
        GetWindowRect(form->Handle(), &window);
        POINT client{0, 0};
        ClientToScreen(form->Handle(), &client);
        EXPECT_EQ(provider->ClientOffsetY(), client.y - window.top) << "BorderWidth " << margin;
        EXPECT_EQ(provider->ClientOffsetX(), client.x - window.left) << "BorderWidth " << margin;
        delete form;
    }
}

// The BorderWidth margin round the client area is the frame's: on the screen it shows what the
// frame image holds there, on every side.
TEST_F(ProviderMeasuresTest, BorderWidthMarginShowsTheFrameAllRound) {
    TForm* form = MakeForm();
    form->SetBorderWidth(6);
    form->SetColor(clRed);
    Show(form);
    auto* provider = new TsSkinProvider(form);
    display.PumpMessages();
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    display.PumpMessages();
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    RECT client{};
    GetClientRect(form->Handle(), &client);
    POINT origin{0, 0};
    ClientToScreen(form->Handle(), &origin);
    // Window coordinates of the client area.
    const int left = origin.x - window.left, top = origin.y - window.top;
    const int right = left + client.right, bottom = top + client.bottom;
    provider->SkinData().BackgroundDirty = true;
    provider->PaintAll();
    TBitmap& image = *provider->SkinData().CacheBitmap;
    HBITMAP screen = CaptureScreen();
    EXPECT_TRUE(SavePng(screen, PicturePath("skinned_form_border_width.png")));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, screen);
    const struct {
        const char* Name;
        POINT At;
    } margins[] = {{"top", {(left + right) / 2, top - 3}},
                   {"bottom", {(left + right) / 2, bottom + 3}},
                   {"left", {left - 3, (top + bottom) / 2}},
                   {"right", {right + 2, (top + bottom) / 2}}};
    for (const auto& m : margins) {
        std::uint32_t p = PixelAt(image, m.At.x, m.At.y);
        EXPECT_EQ(GetPixel(dc, window.left + m.At.x, window.top + m.At.y) & 0xFFFFFF,
                  RGB(ChannelOf(p, 2), ChannelOf(p, 1), ChannelOf(p, 0)))
            << m.Name;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(screen);
    delete form;
}

// A small tool window is never made translucent while it moves and takes the skin's colour.
TEST_F(ProviderMeasuresTest, SizeableToolWindowStartsWithoutBlendOnMoving) {
    struct Case {
        TFormBorderStyle style;
        bool blends;
    };
    for (const Case& c : {Case{bsSizeable, true}, Case{bsSizeToolWin, false}}) {
        TForm* form = MakeForm(c.style);
        Show(form);
        auto* provider = new TsSkinProvider(form);
        EXPECT_EQ(provider->AllowBlendOnMoving, c.blends) << static_cast<int>(c.style);
        EXPECT_TRUE(provider->UseGlobalColor()) << static_cast<int>(c.style);
        delete form;
    }
}

// The border window learns of the owner's minimize animation and of a skin change freezing it
// (it then shows the owner's whole picture instead of rebuilding the frame).
TEST_F(SkinProviderTest, BorderWindowLearnsTheOwnersStates) {
    manager.SetExtendedBorders(true);
    manager.AnimEffects.Minimizing.Active = true;
    TForm* form = MakeForm();
    Show(form);
    auto* provider = new TsSkinProvider(form);
    display.PumpMessages();
    ASSERT_NE(provider->BorderForm(), nullptr);
    const TacBorderOwner& owner = *provider;
    EXPECT_EQ(owner.BorderOwnerState() & (osFrozen | osMinimizing | osResizing), 0u);
    provider->FrozenForSkinChange = true;
    EXPECT_TRUE(owner.BorderOwnerState() & osFrozen);
    provider->FrozenForSkinChange = false;
    provider->StartMinimizeAnimation();
    ASSERT_TRUE(provider->MinimizeAnimationRunning());
    EXPECT_TRUE(owner.BorderOwnerState() & osMinimizing);
    delete form;
}

}  // namespace
}  // namespace parch::test
