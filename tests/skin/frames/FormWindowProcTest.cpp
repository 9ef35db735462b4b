// The skinned form's answers to the window messages that change what its frame shows (icon,
// enabled state, menu, styles, activation, showing), to the skin editor's messages, and the
// link to the skin editor that a program started with "/acpreview" makes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/Application.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/Menus.h"
#include "framework/StdCtrls.h"
#include "framework/Messages.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/os/Process.h"
#include "platform/win/Compositor.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/SysCommand.h"
#include "platform/win/WinApi.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLong.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sSkinMenus.h"
#include "skin/frames/sSkinProvider.h"
#include "skin/frames/sSkinProviderShared.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/SkinFixtures.h"
#include "tests/skin/frames/DialogFrameFixtures.h"
#include "tests/skin/engine/PicturePath.h"

namespace parch::test {
namespace {

// The colour of a point of a window (window coordinates) as its picture shows it.
COLORREF WindowPixel(HWND window, POINT at) {
    HBITMAP picture = CaptureWindow(window);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    COLORREF colour = GetPixel(dc, at.x, at.y) & 0xFFFFFF;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
    return colour;
}

POINT MiddleOf(const RECT& rect) {
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// How many pixels of the window's picture a full repaint of frame, client and children changes.
int PixelsAFullRepaintChanges(HWND window) {
    RECT bounds{};
    GetWindowRect(window, &bounds);
    HBITMAP shown = CaptureWindow(window);
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
    HBITMAP repainted = CaptureWindow(window);
    HDC first = CreateCompatibleDC(nullptr), second = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFirst = SelectObject(first, shown), oldSecond = SelectObject(second, repainted);
    int changed = 0;
    for (int y = 0; y < bounds.bottom - bounds.top; ++y)
        for (int x = 0; x < bounds.right - bounds.left; ++x)
            changed += (GetPixel(first, x, y) & 0xFFFFFF) != (GetPixel(second, x, y) & 0xFFFFFF);
    SelectObject(first, oldFirst);
    SelectObject(second, oldSecond);
    DeleteDC(first);
    DeleteDC(second);
    DeleteObject(shown);
    DeleteObject(repainted);
    return changed;
}

class FormWindowProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager.SetExtendedBorders(false);
        LoadInternalSkin(manager);
    }
    void TearDown() override { FadingStopped = false; }

    TForm* ShownSkinnedForm() {
        auto* form = new TForm(&app);
        form->SetBounds(100, 100, 320, 200);
        form->SetCaption("Parchwise");
        form->Show();
        display.PumpMessages();
        provider = new TsSkinProvider(form);
        display.PumpMessages();
        return form;
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
    TsSkinProvider* provider = nullptr;
};

// An icon given to the form at run time shows in the skinned title at once.
TEST_F(FormWindowProcTest, AnIconChangedAtRunTimeShowsInTheTitle) {
    TForm* form = ShownSkinnedForm();
    POINT middle = MiddleOf(provider->IconRect());
    ASSERT_NE(WindowPixel(form->Handle(), middle), 0x2020E0u);
    TIcon red;
    red.Image().Assign(FilledBitmap(16, 16, 0xFFE02020u).get());
    form->Icon().Assign(&red);
    EXPECT_EQ(WindowPixel(form->Handle(), middle), 0x2020E0u);
    HBITMAP shown = CaptureWindow(form->Handle());
    SavePng(shown, PicturePath("skinned_form_icon.png"));
    DeleteObject(shown);
    delete form;
}

// What the frame shows may change with these: it is painted again (the skinned frame does not
// follow the system colours, but the menu line is laid out again).
TEST_F(FormWindowProcTest, ChangesThatRepaintTheFrame) {
    struct Case {
        const char* name;
        std::function<void(TForm&)> change;
    };
    const Case cases[] = {
        {"disabled", [](TForm& form) { form.SetEnabled(false); }},
        {"enabled again", [](TForm& form) { form.SetEnabled(true); }},
        {"system colours", [](TForm& form) { SendMessage(form.Handle(), WM_SYSCOLORCHANGE, 0, 0); }},
    };
    auto* form = new TForm(&app);
    form->SetBounds(100, 100, 320, 200);
    auto* menu = new TMainMenu(form);
    auto* file = new TMenuItem(menu);
    file->SetCaption("File");
    menu->Items()->Add(file);
    form->SetMenu(menu);
    form->Show();
    display.PumpMessages();
    provider = new TsSkinProvider(form);
    display.PumpMessages();
    int framePaints = 0;
    auto counter = form->WindowProcChain().Join([&](TMessage& message, const TWndMethod& inherited) {
        if (message.Msg == WM_NCPAINT) ++framePaints;
        inherited(message);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        framePaints = 0;
        c.change(*form);
        display.PumpMessages();
        EXPECT_GE(framePaints, 1);
        EXPECT_FALSE(provider->SkinData().BackgroundDirty);
    }
    counter.Leave();
    delete form;
}

// A change of the system's settings makes the frame picture anew at its next paint: what the
// skin had changed meanwhile shows; a paint without it shows the picture kept.
TEST_F(FormWindowProcTest, ASettingsChangePaintsTheFramePictureAnew) {
    TForm* form = ShownSkinnedForm();
    const int rows = provider->TopAreaHeight();
    auto titleBand = [&] {
        HBITMAP shown = CaptureWindow(form->Handle());
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, shown);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < form->Width(); ++x) pixels.push_back(GetPixel(dc, x, y));
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(shown);
        return pixels;
    };
    const std::vector<COLORREF> before = titleBand();
    for (TsGeneralData& section : manager.Tables().Sections) {
        section.Color = section.HotColor = 0x3A7FC4;
        section.GradientPercent = section.HotGradientPercent = 0;
        for (TsGenState& state : section.StateProps) {
            state.Color = 0x3A7FC4;
            state.GradientPercent = 0;
        }
    }
    SendMessage(form->Handle(), WM_NCPAINT, 1, 0);
    EXPECT_EQ(titleBand(), before) << "the kept picture";
    SendMessage(form->Handle(), WM_SETTINGCHANGE, 0, 0);
    SendMessage(form->Handle(), WM_NCPAINT, 1, 0);
    EXPECT_NE(titleBand(), before) << "a picture made anew";
    delete form;
}

// A menu of the form opening reaches the form also while popups are not skinned: the form
// updates its items' actions there, and the window system's menus would otherwise show stale
// enabled and checked states.
TEST_F(FormWindowProcTest, OpeningMenuReachesTheFormWithPlainPopups) {
    manager.SetSkinnedPopups(false);
    auto* form = new TForm(&app);
    form->SetBounds(100, 100, 320, 200);
    auto* menu = new TMainMenu(form);
    auto* file = new TMenuItem(menu);
    file->SetCaption("File");
    menu->Items()->Add(file);
    auto* open = new TMenuItem(menu);
    open->SetCaption("Open");
    file->Add(open);
    form->SetMenu(menu);
    form->Show();
    display.PumpMessages();
    int opened = 0;
    auto formEnd = form->WindowProcChain().Join([&](TMessage& message, const TWndMethod& inherited) {
        if (message.Msg == WM_INITMENUPOPUP) ++opened;
        inherited(message);
    });
    provider = new TsSkinProvider(form);
    display.PumpMessages();
    SendMessage(form->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file->Handle()), 0);
    EXPECT_EQ(opened, 1);
    formEnd.Leave();
    delete form;
}

// The screen's colour at a point of a window (window coordinates): with a border window that
// is where the border window shows the title.
COLORREF ScreenPixelOfWindow(HWND window, POINT at) {
    RECT rect{};
    GetWindowRect(window, &rect);
    HBITMAP screen = CaptureScreen();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, screen);
    COLORREF colour = GetPixel(dc, rect.left + at.x, rect.top + at.y) & 0xFFFFFF;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(screen);
    return colour;
}

// A form turned translucent takes the border window with it at once.
TEST_F(FormWindowProcTest, ATranslucentFormTakesItsBorderWindowAlong) {
    manager.SetExtendedBorders(true);
    TForm* form = ShownSkinnedForm();
    ASSERT_NE(provider->BorderForm(), nullptr);
    POINT title{form->Width() / 2, 4};
    COLORREF opaque = ScreenPixelOfWindow(form->Handle(), title);
    form->SetAlphaBlendValue(60);
    form->SetAlphaBlend(true);
    display.PumpMessages();
    COLORREF translucent = ScreenPixelOfWindow(form->Handle(), title);
    EXPECT_NE(translucent, opaque);
    HBITMAP screen = CaptureScreen();
    SavePng(screen, PicturePath("skinned_form_translucent.png"));
    DeleteObject(screen);
    form->SetAlphaBlend(false);
    display.PumpMessages();
    EXPECT_EQ(ScreenPixelOfWindow(form->Handle(), title), opaque);
    delete form;
}

// Activating the program and sizing the form bring the border window back to its place right
// behind the form, where something else may have put it meanwhile.
TEST_F(FormWindowProcTest, ActivationAndSizingPutTheBorderWindowBackBehindTheForm) {
    manager.SetExtendedBorders(true);
    TForm* form = ShownSkinnedForm();
    ASSERT_NE(provider->BorderForm(), nullptr);
    HWND layer = provider->BorderForm()->LayerHandle();
    ASSERT_NE(layer, nullptr);
    RECT placed{};
    GetWindowRect(layer, &placed);
    ASSERT_EQ(GetWindow(form->Handle(), GW_HWNDNEXT), layer);
    struct Case {
        const char* name;
        UINT message;
    };
    for (const Case& c : {Case{"program activated", WM_ACTIVATEAPP}, Case{"form sized", WM_SIZING}}) {
        SCOPED_TRACE(c.name);
        SetWindowPos(layer, HWND_BOTTOM, placed.left + 60, placed.top + 40, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        RECT moved{};
        GetWindowRect(layer, &moved);
        ASSERT_NE(moved.left, placed.left);
        RECT sizing{};
        GetWindowRect(form->Handle(), &sizing);
        SendMessage(form->Handle(), c.message, c.message == WM_SIZING ? WMSZ_BOTTOMRIGHT : 1,
                    c.message == WM_SIZING ? reinterpret_cast<LPARAM>(&sizing) : 0);
        RECT now{};
        GetWindowRect(layer, &now);
        EXPECT_EQ(now.left, placed.left);
        EXPECT_EQ(now.top, placed.top);
        EXPECT_EQ(GetWindow(form->Handle(), GW_HWNDNEXT), layer);
    }
    delete form;
}

// The mouse on the form's own face leaves no control hot; the mouse coming onto the form makes
// the form the hot control.
TEST_F(FormWindowProcTest, TheMouseOnTheFormMovesTheManagersHotControl) {
    TForm* form = ShownSkinnedForm();
    auto* panel = new TPanel(form);
    panel->SetBounds(10, 10, 100, 60);
    panel->SetParent(form);
    display.PumpMessages();
    struct Case {
        const char* name;
        UINT message;
        TWinControl* hotAfter;
    };
    const Case cases[] = {
        {"mouse moved over the form", WM_MOUSEMOVE, nullptr},
        {"mouse came onto the form", CM_MOUSEENTER, form},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.SetActiveControl(panel);
        ASSERT_EQ(manager.ActiveControl(), panel);
        SendMessage(form->Handle(), c.message, 0, c.message == WM_MOUSEMOVE ? MAKELPARAM(200, 120) : 0);
        EXPECT_EQ(manager.ActiveControl(), c.hotAfter);
    }
    manager.SetActiveControl(nullptr);
    delete form;
}

// The idling of a modal loop the form owns never reaches the form's own procedure.
TEST_F(FormWindowProcTest, IdlingOfAModalLoopStopsAtTheSkin) {
    auto* form = new TForm(&app);
    form->SetBounds(100, 100, 320, 200);
    int reached = 0;
    auto counter = form->WindowProcChain().Join([&](TMessage& message, const TWndMethod& inherited) {
        if (message.Msg == WM_ENTERIDLE) ++reached;
        inherited(message);
    });
    form->Show();
    display.PumpMessages();
    provider = new TsSkinProvider(form);
    display.PumpMessages();
    constexpr WPARAM kIdleInMenu = 2;
    EXPECT_EQ(SendMessage(form->Handle(), WM_ENTERIDLE, kIdleInMenu, 0), 0);
    EXPECT_EQ(reached, 0);
    counter.Leave();
    delete form;
}

// A form printed into a memory context shows its skinned frame and client as the screen shows
// the window, with and without the border window of the extended borders.
TEST_F(FormWindowProcTest, APrintedFormShowsItsSkinnedFrame) {
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "border window" : "frame on the form");
        manager.SetExtendedBorders(extended);
        TForm* form = ShownSkinnedForm();
        ASSERT_EQ(provider->BorderForm() != nullptr, extended);
        RECT window{};
        GetWindowRect(form->Handle(), &window);
        const int width = window.right - window.left, height = window.bottom - window.top;
        auto printed = FilledBitmap(width, height, 0xFF000000u);
        SendMessage(form->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(printed->Canvas().Handle()),
                    PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT);
        // The window's rectangle of the screen: the border window shows the frame around the form.
        HBITMAP screen = CaptureScreen();
        HDC screenDC = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(screenDC, screen);
        // The rounded corners let the desktop through on the screen.
        const int corner = 8;
        int differing = 0, compared = 0;
        std::string firstAt;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                bool inCorner = (x < corner || x >= width - corner) && (y < corner || y >= height - corner);
                if (inCorner) continue;
                ++compared;
                COLORREF shown = GetPixel(screenDC, window.left + x, window.top + y) & 0xFFFFFF;
                COLORREF print = GetPixel(printed->Canvas().Handle(), x, y) & 0xFFFFFF;
                if (shown != print && !differing++)
                    firstAt = std::to_string(x) + "," + std::to_string(y) + ": printed " + std::to_string(print) +
                              ", shown " + std::to_string(shown);
            }
        SelectObject(screenDC, old);
        DeleteDC(screenDC);
        DeleteObject(screen);
        EXPECT_GT(compared, width * height / 2);
        EXPECT_EQ(differing, 0) << "first at " << firstAt;
        SavePng(printed->Handle(),
                PicturePath(extended ? "skinned_form_printed_border_window.png" : "skinned_form_printed.png"));
        delete form;
        display.PumpMessages();
    }
}

// Counts the skin commands of a kind that reach a window.
LRESULT CountSkinCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR command, DWORD_PTR counter) {
    if (message == SkinCommandMessage && SkinCommandOf(wParam) == static_cast<int>(command))
        ++*reinterpret_cast<int*>(counter);
    return DefSubclassProc(window, message, wParam, lParam);
}

using FormOverDialogs = DialogFrameTest;

// A form with a border window moved or sized over skinned dialogs has them painted again.
TEST_F(FormOverDialogs, TheEndOfAMoveRepaintsTheSkinnedDialogs) {
    HWND dialog = MakeDialog(kMessageBoxStyle);
    ASSERT_FALSE(SkinHookProviders().empty());
    int repaints = 0;
    SetWindowSubclass(dialog, &CountSkinCommand, scAnimationFrameReady, reinterpret_cast<DWORD_PTR>(&repaints));
    manager.SetExtendedBorders(true);
    TForm form(nullptr);
    form.SetBounds(100, 100, 320, 200);
    form.Show();
    display.PumpMessages();
    auto* provider = new TsSkinProvider(&form);
    display.PumpMessages();
    ASSERT_NE(provider->BorderForm(), nullptr);
    repaints = 0;
    SendMessage(form.Handle(), WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(repaints, 1);
    RemoveWindowSubclass(dialog, &CountSkinCommand, scAnimationFrameReady);
    DestroyWindow(dialog);
}

// A hidden form keeps no frame picture; shown again it paints its frame afresh.
TEST_F(FormWindowProcTest, HidingDropsTheFramePicture) {
    TForm* form = ShownSkinnedForm();
    POINT title{provider->IconRect().right + 40, 8};
    COLORREF shown = WindowPixel(form->Handle(), title);
    ASSERT_GT(provider->SkinData().CacheBitmap->Width(), 0);
    form->Hide();
    display.PumpMessages();
    EXPECT_EQ(provider->SkinData().CacheBitmap->Width(), 0);
    EXPECT_EQ(provider->SkinData().CacheBitmap->Height(), 0);
    form->Show();
    display.PumpMessages();
    EXPECT_EQ(provider->SkinData().CacheBitmap->Width(), form->Width());
    EXPECT_EQ(WindowPixel(form->Handle(), title), shown);
    delete form;
}

// A menu item renamed while the form is on screen shows its new text in the skinned menu line.
TEST_F(FormWindowProcTest, AChangedMenuShowsInTheMenuLine) {
    auto* form = new TForm(&app);
    form->SetBounds(100, 100, 320, 200);
    auto* menu = new TMainMenu(form);
    auto* file = new TMenuItem(menu);
    file->SetCaption("File");
    menu->Items()->Add(file);
    form->SetMenu(menu);
    form->Show();
    display.PumpMessages();
    provider = new TsSkinProvider(form);
    display.PumpMessages();
    RECT client{};
    GetClientRect(form->Handle(), &client);
    POINT origin{0, 0};
    ClientToScreen(form->Handle(), &origin);
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    int menuBottom = origin.y - window.top;
    auto lineOf = [&] {
        std::vector<COLORREF> line;
        HBITMAP picture = CaptureWindow(form->Handle());
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, picture);
        for (int y = menuBottom - 12; y < menuBottom - 4; ++y)
            for (int x = 60; x < 160; ++x) line.push_back(GetPixel(dc, x, y));
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(picture);
        return line;
    };
    std::vector<COLORREF> before = lineOf();
    HBITMAP first = CaptureWindow(form->Handle());
    SavePng(first, PicturePath("skinned_form_menu_before.png"));
    DeleteObject(first);
    file->SetCaption("File of documents");
    display.PumpMessages();
    EXPECT_NE(lineOf(), before);
    HBITMAP shown = CaptureWindow(form->Handle());
    SavePng(shown, PicturePath("skinned_form_menu_changed.png"));
    DeleteObject(shown);
    delete form;
}

// The form's popup menu and the menu line's items measured by the window system take the
// skinned look also when they came after the form was prepared.
TEST_F(FormWindowProcTest, MenusMetLaterTakeTheSkinnedLook) {
    auto* form = new TForm(&app);
    form->SetBounds(100, 100, 320, 200);
    auto* menu = new TMainMenu(form);
    auto* file = new TMenuItem(menu);
    file->SetCaption("File");
    menu->Items()->Add(file);
    form->SetMenu(menu);
    form->Show();
    display.PumpMessages();
    provider = new TsSkinProvider(form);
    display.PumpMessages();
    TsSkinableMenus& menus = SkinableMenusOf(manager);

    auto* late = new TMenuItem(menu);
    late->SetCaption("Open");
    file->Add(late);
    ASSERT_FALSE(menus.HasPopupHandlers(*late));
    MEASUREITEMSTRUCT measure;
    measure.CtlType = ODT_MENU;
    measure.itemID = late->Command();
    SendMessage(form->Handle(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
    EXPECT_TRUE(menus.HasPopupHandlers(*late));

    TPopupMenu popup(nullptr);
    popup.SetAutoPopup(false);
    auto* copy = new TMenuItem(&popup);
    copy->SetCaption("Copy");
    popup.Items()->Add(copy);
    form->SetPopupMenu(&popup);
    ASSERT_FALSE(popup.OwnerDraw());
    SendMessage(form->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(form->Handle()), MAKELPARAM(150, 150));
    EXPECT_TRUE(popup.OwnerDraw());
    EXPECT_TRUE(menus.HasPopupHandlers(*copy));
    form->SetPopupMenu(nullptr);
    delete form;
}

// A windowless control that notes the skin commands reaching it.
class CommandNotingLabel : public TLabel {
public:
    using TLabel::TLabel;
    std::vector<std::pair<int, LPARAM>> Commands;

protected:
    void WndProc(TMessage& message) override {
        if (message.Msg == SkinCommandMessage)
            Commands.emplace_back(SkinCommandOf(message.WParam), message.LParam);
        TLabel::WndProc(message);
    }
};

// The form takes the skin's global colour again whenever a skin comes or is refreshed, and the
// controls that take their parent's colour follow it; without the skin it is clBtnFace.
TEST_F(FormWindowProcTest, SkinLoadedOrRefreshedGivesTheFormTheGlobalColourAgain) {
    TForm* form = ShownSkinnedForm();
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetParentColor(true);
    const TColor global = manager.GetGlobalColor();
    ASSERT_NE(ColorToRGB(global), ColorToRGB(clBtnFace));
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {{"skin switched off and on",
                  [&] {
                      manager.SetActive(false);
                      display.PumpMessages();
                      EXPECT_EQ(form->Color(), clBtnFace);
                      manager.SetActive(true);
                  }},
                 {"skin refreshed after the form lost its colour", [&] {
                      form->SetColor(clBtnFace);
                      SendMessage(form->Handle(), SkinCommandMessage, SkinCommandWParam(scRefreshFromSkin),
                                  reinterpret_cast<LPARAM>(&manager));
                  }}};
    for (const auto& c : cases) {
        c.change();
        display.PumpMessages();
        EXPECT_EQ(form->Color(), global) << c.what;
        EXPECT_EQ(panel->Color(), global) << c.what;
    }
    delete form;
}

// Children lying on a background that changes with the form's width or height hear of a size
// change in that direction (command 20, with a redraw); children made or freed on the form make
// the others look at their background kind again (command 36).
TEST_F(FormWindowProcTest, ChildrenHearOfSizeAndSiblingChanges) {
    TForm* form = ShownSkinnedForm();
    auto* label = new CommandNotingLabel(form);
    label->SetParent(form);
    auto count = [&](int command, LPARAM lParam) {
        int n = 0;
        for (const auto& [seen, argument] : label->Commands) n += seen == command && argument == lParam;
        return n;
    };
    const struct {
        const char* what;
        std::uint8_t kind;
        SIZE grow;
        bool told;
    } sizes[] = {{"wider, background changes with width", bkChangesWithWidth, {40, 0}, true},
                 {"taller, background changes with width", bkChangesWithWidth, {0, 40}, false},
                 {"taller, background changes with height", bkChangesWithHeight, {0, 40}, true},
                 {"wider, plain background", 0, {40, 0}, false}};
    for (const auto& c : sizes) {
        provider->SkinData().BackgroundKind = c.kind;
        label->Commands.clear();
        form->SetBounds(form->Left(), form->Top(), form->Width() + c.grow.cx, form->Height() + c.grow.cy);
        display.PumpMessages();
        EXPECT_EQ(count(scParentBackgroundChanged, 0) > 0, c.told) << c.what;
    }
    label->Commands.clear();
    auto* sibling = new TPanel(form);
    sibling->SetParent(form);
    sibling->HandleNeeded();
    display.PumpMessages();
    EXPECT_GT(count(scBackgroundKind, 1), 0) << "a child made";
    label->Commands.clear();
    delete sibling;
    display.PumpMessages();
    EXPECT_GT(count(scBackgroundKind, 1), 0) << "a child freed";
    delete form;
}

// A form grown or shrunk, with the skin drawing its frame or not, and a form first shown
// maximized or where the system places it, shows what a full repaint would show: nothing of the
// earlier size or of the unskinned frame stays on screen.
TEST_F(FormWindowProcTest, SizedOrFirstShownFormsShowTheirWholeSkinnedPicture) {
    const struct {
        const char* what;
        bool drawFrame;
        SIZE grow;
    } sizes[] = {{"shrunk", true, {-60, -40}}, {"grown", true, {80, 60}},
                 {"shrunk, frame left to the system", false, {-60, -40}},
                 {"grown, frame left to the system", false, {80, 60}}};
    for (const auto& c : sizes) {
        TForm* form = ShownSkinnedForm();
        provider->SetDrawNonClientArea(c.drawFrame);
        display.PumpMessages();
        form->SetBounds(form->Left(), form->Top(), form->Width() + c.grow.cx, form->Height() + c.grow.cy);
        display.PumpMessages();
        EXPECT_EQ(PixelsAFullRepaintChanges(form->Handle()), 0) << c.what;
        delete form;
        display.PumpMessages();
    }
    for (bool maximized : {false, true}) {
        auto* form = new TForm(&app);
        form->SetBounds(100, 100, 320, 200);
        if (maximized)
            form->SetWindowState(wsMaximized);
        else
            form->SetPosition(poDefault);
        provider = new TsSkinProvider(form);
        form->Show();
        display.PumpMessages();
        EXPECT_EQ(PixelsAFullRepaintChanges(form->Handle()), 0) << (maximized ? "maximized" : "placed by the system");
        delete form;
        display.PumpMessages();
    }
}

// Coming forward, the form hooks the menus added meanwhile and brings its system menu's items
// up to date.
TEST_F(FormWindowProcTest, ActivationHooksMenusAndUpdatesTheSystemMenu) {
    TForm* form = ShownSkinnedForm();
    auto* popup = new TPopupMenu(form);
    auto* copy = new TMenuItem(popup);
    copy->SetCaption("Copy");
    popup->Items()->Add(copy);
    TsSkinableMenus& menus = SkinableMenusOf(manager);
    ASSERT_FALSE(menus.HasPopupHandlers(*copy));
    SendMessage(form->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(menus.HasPopupHandlers(*copy));
    delete form;
}

// What the form does on the skin editor's message, by its WParam; what the form's own
// procedure receives of it.
TEST_F(FormWindowProcTest, TheSkinEditorsMessage) {
    struct Case {
        WPARAM command;
        LRESULT answer;
        bool passedOn;
        bool closes;
    };
    const Case cases[] = {
        {1, 0, false, true},
        {3, 5, true, false},
        {4, 1, false, false},
        {9, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        auto* form = new TForm(&app);
        form->SetBounds(100, 100, 320, 200);
        form->Show();
        display.PumpMessages();
        int received = 0;
        auto own = form->WindowProcChain().Join([&](TMessage& message, const TWndMethod& inherited) {
            if (message.Msg != kSkinEditorMessage) return inherited(message);
            ++received;
            message.Result = 5;
        });
        bool closed = false;
        form->OnClose = [&](TObject*, TCloseAction& action) {
            closed = true;
            action = caHide;
        };
        provider = new TsSkinProvider(form);
        display.PumpMessages();
        EXPECT_EQ(SendMessage(form->Handle(), kSkinEditorMessage, c.command, 0), c.answer);
        display.PumpMessages();
        EXPECT_EQ(received, c.passedOn ? 1 : 0);
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(form->Visible(), !c.closes);
        own.Leave();
        delete form;
    }
}

// The session ends: fading stops for good.
TEST_F(FormWindowProcTest, TheEndOfTheSessionStopsFading) {
    TForm* form = ShownSkinnedForm();
    ASSERT_FALSE(FadingStopped);
    SendMessage(form->Handle(), WM_QUERYENDSESSION, 0, 0);
    EXPECT_TRUE(FadingStopped);
    delete form;
}

// ---- The skin editor link

std::string EditorSkinOptions(const char* color) {
    return std::string("[GLOBALINFO]\r\nMASTERBITMAP=Master.bmp\r\nVERSION=7.50\r\nCOLOR=") + color + "\r\n";
}

// A skin editor's record: marker, name, folder and the text in place of the skin's options.
std::string EditorRecord(const std::string& name, const std::string& folder, const std::string& options) {
    std::string record(30646, '\0');
    record[0] = '\x00';
    record[1] = '\xA4';
    record.replace(4, name.size(), name);
    record.replace(132, folder.size(), folder);
    record.replace(645, options.size(), options);
    return record;
}

LRESULT SendEditorRecord(HWND form, const std::string& record) {
    TacCopyData data;
    data.Size = static_cast<std::uint32_t>(record.size());
    data.Data = record.data();
    return SendMessage(form, WM_COPYDATA, 7, reinterpret_cast<LPARAM>(&data));
}

// A window titled as the skin editor that records the forms offered to it and takes them.
class FakeSkinEditor {
public:
    // answer: what it answers when offered a form.
    explicit FakeSkinEditor(TApplication& app, LRESULT answer = 1) : form_(new TForm(&app)) {
        form_->SetCaption(kSkinEditorTitle);
        form_->HandleNeeded();
        link_ = form_->WindowProcChain().Join([this, answer](TMessage& message, const TWndMethod& inherited) {
            if (message.Msg != kSkinEditorMessage) return inherited(message);
            if (message.WParam == 3) Offered.push_back(reinterpret_cast<HWND>(message.LParam));
            message.Result = answer;
        });
    }
    ~FakeSkinEditor() {
        link_.Leave();
        delete form_;
    }
    std::vector<HWND> Offered;

private:
    TForm* form_;
    TWindowProcChain::Link link_;
};

class SkinEditorLink : public FormWindowProcTest {
protected:
    void SetUp() override {
        FormWindowProcTest::SetUp();
        std::filesystem::create_directory(skins.Path() + "Ocean");
        skins.Write("Ocean/Options.dat", EditorSkinOptions("11"));
        skins.Write("Ocean/Master.bmp", MakeBmp(20, 20));
    }
    TForm* ShownForm(TForm*& reference) {
        app.CreateForm(reference);
        reference->SetBounds(100, 100, 320, 200);
        new TsSkinProvider(reference);
        reference->Show();
        display.PumpMessages();
        return reference;
    }
    ScratchDir skins;
};

// Started without "/acpreview" the program offers no form to an editor, and no form takes an
// editor's skin.
TEST_F(SkinEditorLink, WithoutThePreviewSwitchNothingIsLinked) {
    FakeSkinEditor editor(app);
    TForm* main = nullptr;
    ShownForm(main);
    EXPECT_TRUE(editor.Offered.empty());
    EXPECT_EQ(SkinEditorLinkedForm(), nullptr);
    std::string record = EditorRecord("Ocean", skins.Path(), EditorSkinOptions("77"));
    EXPECT_EQ(SendEditorRecord(main->Handle(), record), 0);
    EXPECT_EQ(manager.SkinName(), "Steelmoor (internal)");
    delete main;
}

// Run by the next test in a program of its own started with "/acpreview": the main form is
// offered to the editor when it shows, once; a form shown later is not; the editor's skin is
// taken by the linked form only.
TEST_F(SkinEditorLink, DISABLED_StartedForPreview) {
    FakeSkinEditor editor(app);
    TForm* main = nullptr;
    ShownForm(main);
    ASSERT_EQ(editor.Offered, std::vector<HWND>{main->Handle()});
    EXPECT_EQ(SkinEditorLinkedForm(), main->Handle());
    TForm* other = nullptr;
    ShownForm(other);
    main->Hide();
    main->Show();
    display.PumpMessages();
    EXPECT_EQ(editor.Offered.size(), 1u);

    std::string record = EditorRecord("Ocean", skins.Path(), EditorSkinOptions("77"));
    EXPECT_EQ(SendEditorRecord(other->Handle(), record), 0);
    EXPECT_EQ(manager.SkinName(), "Steelmoor (internal)");
    EXPECT_EQ(SendEditorRecord(main->Handle(), record), 1);
    EXPECT_EQ(manager.SkinName(), "Ocean");
    EXPECT_EQ(manager.GetGlobalColor(), 77);
    delete other;
    delete main;
}

// Run like the one before: an editor that never takes the form is offered it 101 times, and
// the form stays linked.
TEST_F(SkinEditorLink, DISABLED_StartedForPreviewWithAnEditorThatNeverAnswers) {
    FakeSkinEditor editor(app, 0);
    TForm* main = nullptr;
    ShownForm(main);
    EXPECT_EQ(editor.Offered, std::vector<HWND>(101, main->Handle()));
    EXPECT_EQ(SkinEditorLinkedForm(), main->Handle());
    delete main;
}

TEST_F(SkinEditorLink, AProgramStartedForPreviewLinksItsMainFormBothWays) {
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const char* child : {"DISABLED_StartedForPreview", "DISABLED_StartedForPreviewWithAnEditorThatNeverAnswers"}) {
        SCOPED_TRACE(child);
        ProcessResult run =
            RunProcessCaptured({self, "/acpreview", std::string("--gtest_filter=SkinEditorLink.") + child,
                                "--gtest_also_run_disabled_tests"},
                               std::filesystem::current_path().string());
        ASSERT_TRUE(run.Started) << run.StartError;
        EXPECT_EQ(run.ExitCode, 0) << run.Output;
        EXPECT_NE(run.Output.find("[  PASSED  ] 1 test"), std::string::npos) << run.Output;
    }
}

}  // namespace
}  // namespace parch::test
