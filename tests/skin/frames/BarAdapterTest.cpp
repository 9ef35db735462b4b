// Status bars, framework tool bars and speed buttons skinned by adapters: painted from the skin
// through the caches, still working as themselves, and given back when the adapter goes, in
// whichever order adapter and control are freed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>

#include <memory>
#include <optional>
#include <string>

#include "framework/Buttons.h"
#include "framework/ImgList.h"
#include "framework/StatusBar.h"
#include "framework/StdCtrls.h"
#include "framework/ToolBar.h"
#include "platform/gdi/Rects.h"
#include "platform/win/StatusBarClass.h"
#include "platform/win/SystemValues.h"
#include "skin/engine/acAlphaImageList.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/acBarAdapters.h"
#include "tests/framework/FormFixture.h"
#include "tests/skin/engine/PngFixtures.h"
#include "tests/skin/frames/PanelFamiliesFixtures.h"

namespace parch {
namespace {

using test::PanelColour;
using test::ScreenShot;

// A mask of its own picture for a section of the skin: one opaque frame whose borders are
// `border` pixels wide, nothing in the middle. A borders mask becomes the section's own.
TsMaskData& AddOwnMask(TsSkinManager& manager, const char* section, const char* key, COLORREF colour, int border) {
    TsMaskData& mask = manager.Tables().Masks.emplace_back();
    mask.Picture = NewPf32Bitmap(8, 8);
    const std::uint32_t pixel = 0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) reinterpret_cast<std::uint32_t*>(mask.Picture->ScanLine(y))[x] = pixel;
    mask.SectionName = section;
    mask.KeyName = key;
    mask.SourceRect = RECT{0, 0, 8, 8};
    mask.FrameCount = 1;
    mask.ImageKind = ikBordersMask;
    mask.OwnerManager = &manager;
    mask.LeftWidth = mask.TopWidth = mask.RightWidth = mask.BottomWidth = static_cast<std::int16_t>(border);
    const int sectionIndex = GetSectionIndex(manager.Tables(), section);
    EXPECT_GE(sectionIndex, 0) << section;
    if (sectionIndex >= 0 && std::string(key) == "BORDERSMASK")
        manager.Tables().Sections[static_cast<size_t>(sectionIndex)].BordersMaskIdx =
            static_cast<int>(manager.Tables().Masks.size()) - 1;
    return mask;
}

// The top-left corner pixel of a mask made by AddOwnBordersMask becomes key-coloured, a rounded
// corner that lets what lies behind show.
void KeyTopLeftCorner(TsMaskData& mask) {
    mask.CornerKind = 1;
    reinterpret_cast<std::uint32_t*>(mask.Picture->ScanLine(0))[0] = TransparentKey;
}

class StatusBarAdapter : public test::PanelFamilyTest {
protected:
    HWND MakeBar(int parts) {
        HWND h = Make(STATUSCLASSNAME, "Simple text", CCS_NOPARENTALIGN | CCS_NORESIZE, {10, 300, 410, 324});
        int rights[3] = {120, 260, -1};
        SendMessage(h, SB_SETPARTS, static_cast<WPARAM>(parts), reinterpret_cast<LPARAM>(rights));
        for (int i = 0; i < parts; ++i)
            SendMessage(h, SB_SETTEXT, static_cast<WPARAM>(i),
                        reinterpret_cast<LPARAM>(("Part " + std::to_string(i)).c_str()));
        return h;
    }
};

TEST_F(StatusBarAdapter, PanelsTextsAndSimpleMode) {
    HWND h = MakeBar(3);
    display.PumpMessages();
    const COLORREF systemFace = ScreenShot().ClientPixel(h, 200, 3);
    auto adapter = std::make_unique<TacStatusBarWnd>(h, &manager, "");
    display.PumpMessages();
    EXPECT_EQ(adapter->SkinData().SkinSection(), "STATUSBAR");
    EXPECT_EQ(adapter->PartCount(), 3);
    EXPECT_EQ(adapter->PanelText(1), "Part 1");
    EXPECT_EQ(adapter->PanelText(3), "");
    EXPECT_EQ(ScreenShot().ClientPixel(h, 200, 3), PanelColour("STATUSBAR"));

    // Simple mode shows the simple part's text (not the window's caption) over one panel; parts
    // come back after it.
    SendMessage(h, SB_SETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>("Simple part"));
    SendMessage(h, SB_SIMPLE, 1, 0);
    EXPECT_EQ(adapter->PanelText(0), "Simple part");
    SendMessage(h, SB_SIMPLE, 0, 0);
    EXPECT_EQ(adapter->PanelText(0), "Part 0");

    // Texts reach the bar itself.
    SendMessage(h, SB_SETTEXT, 2, reinterpret_cast<LPARAM>("Changed"));
    EXPECT_EQ(adapter->PanelText(2), "Changed");
    EXPECT_EQ(own[h].Count(SB_SETTEXT), 5);

    adapter.reset();
    display.PumpMessages();
    EXPECT_EQ(ScreenShot().ClientPixel(h, 200, 3), systemFace);
}

TEST_F(StatusBarAdapter, BarWithoutPartsHasNoPanelText) {
    HWND h = Make(STATUSCLASSNAME, "", CCS_NOPARENTALIGN | CCS_NORESIZE, {10, 300, 410, 324});
    SendMessage(h, SB_SETPARTS, 0, 0);
    TacStatusBarWnd adapter(h, &manager, "");
    for (int index : {-1, 0, 5}) EXPECT_EQ(adapter.PanelText(index), "") << index;
}

// The panel area of a bar, its part's rectangle less a pixel all round.
RECT PanelRect(HWND bar, int part) {
    RECT r{};
    SendMessage(bar, SB_GETRECT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&r));
    InflateRect(&r, -1, -1);
    return r;
}

// The skin's panel mask frames every panel, and the whole bar in simple mode.
TEST_F(StatusBarAdapter, PanelMaskFramesEachPanelOrTheWholeBarInSimpleMode) {
    const COLORREF frame = RGB(0, 200, 0);
    AddOwnMask(manager, "STATUSBAR", "STATUSPANELMASK", frame, 2);
    HWND h = MakeBar(3);
    auto adapter = std::make_unique<TacStatusBarWnd>(h, &manager, "");
    display.PumpMessages();
    const RECT second = PanelRect(h, 1);
    const int middle = (second.top + second.bottom) / 2;
    EXPECT_EQ(ScreenShot().ClientPixel(h, second.left, middle), frame);
    EXPECT_NE(ScreenShot().ClientPixel(h, 0, middle), frame);
    SendMessage(h, SB_SIMPLE, 1, 0);
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    display.PumpMessages();
    RECT client{};
    GetClientRect(h, &client);
    // The frame runs along the bar's own edges.
    for (const POINT p : {POINT{0, middle}, POINT{client.right - 1, middle}, POINT{client.right / 2, 0},
                          POINT{client.right / 2, client.bottom - 1}})
        EXPECT_EQ(ScreenShot().ClientPixel(h, p.x, p.y), frame) << p.x << ", " << p.y;
    EXPECT_NE(ScreenShot().ClientPixel(h, second.left, middle), frame);
    adapter.reset();
    DestroyWindow(h);
}

// Without a panel mask the skin's divider stands at the end of every panel but the last.
TEST_F(StatusBarAdapter, DividerStandsAfterEveryPanelButTheLast) {
    const COLORREF dividerFace = RGB(90, 30, 30);
    TsGeneralData& divider = manager.Tables().Sections.emplace_back();
    divider.SectionName = "DIVIDER";
    divider.Color = divider.HotColor = dividerFace;
    divider.TCLeft = divider.TCTop = divider.TCRight = divider.TCBottom = 0xFFFFFFFF;
    divider.HotTCLeft = divider.HotTCTop = divider.HotTCRight = divider.HotTCBottom = 0xFFFFFFFF;
    // A frame 8 pixels wide: the divider is 7 wide, its middle the section's face.
    AddOwnMask(manager, "DIVIDER", "BORDERSMASK", RGB(0, 0, 0), 2);
    HWND h = MakeBar(3);
    auto adapter = std::make_unique<TacStatusBarWnd>(h, &manager, "");
    display.PumpMessages();
    for (int part = 0; part < 3; ++part) {
        const RECT r = PanelRect(h, part);
        EXPECT_EQ(ScreenShot().ClientPixel(h, r.right - 4, (r.top + r.bottom) / 2) == dividerFace, part < 2)
            << "panel " << part;
    }
    adapter.reset();
    DestroyWindow(h);
}

// An erase paints the DC it is given, client coordinates, as the print of the whole window shows
// the client: with and without a frame around it.
TEST_F(StatusBarAdapter, EraseFillsTheGivenDCWithTheClientOfThePrintedBar) {
    for (const DWORD border : {DWORD{0}, DWORD{WS_BORDER}}) {
        SCOPED_TRACE(border ? "with a border" : "without a border");
        HWND h = MakeBar(3);
        SetWindowLongPtr(h, GWL_STYLE, GetWindowLongPtr(h, GWL_STYLE) | static_cast<LONG_PTR>(border));
        SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        auto adapter = std::make_unique<TacStatusBarWnd>(h, &manager, "");
        display.PumpMessages();
        const RECT window = test::WindowRect(h);
        POINT origin{0, 0};
        ClientToScreen(h, &origin);
        const POINT inset{origin.x - window.left, origin.y - window.top};
        EXPECT_EQ(inset.x > 0, border != 0);
        const int width = window.right - window.left, height = window.bottom - window.top;
        test::MemoryPicture printed(width, height, RGB(255, 0, 255));
        SendMessage(h, WM_PRINT, reinterpret_cast<WPARAM>(printed.Dc()), PRF_NONCLIENT | PRF_CLIENT);
        test::MemoryPicture erased(width, height, RGB(255, 0, 255));
        EXPECT_NE(SendMessage(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(erased.Dc()), 0), 0);
        RECT client{};
        GetClientRect(h, &client);
        int differing = 0, texts = 0;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x) {
                const COLORREF expected = printed.Pixel(x + inset.x, y + inset.y);
                if (erased.Pixel(x, y) != expected) ++differing;
                if (expected != PanelColour("STATUSBAR")) ++texts;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(texts, 0) << "nothing but the face to compare";
        adapter.reset();
        DestroyWindow(h);
    }
}

// ---------------------------------------------------------------------------------------------
// Framework bars and buttons

class FrameworkBarAdapter : public FormFixture {
protected:
    void SetUp() override {
        test::AddPanelSections(manager);
        test::FillFamilySkin(manager);
    }
    // With the mouse away, the bar painted at once; the rectangle of its first button.
    RECT PaintBarAtRest(TToolBar* bar) {
        display.MoveMouse(5, 500);
        RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
        display.PumpMessages();
        RECT item{};
        SendMessage(bar->Handle(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
        return item;
    }
    // A 400 x 40 tool bar on the form, its only button a check button showing image 0 of the
    // lists.
    TToolButton* OneImageButtonBar(TForm* form, TCustomImageList* images, TCustomImageList* hotImages) {
        auto* toolBar = Child<TToolBar>(form, 0, 0, 400, 40);
        toolBar->SetImages(images);
        toolBar->SetHotImages(hotImages);
        auto* button = new TToolButton(form);
        button->SetParent(toolBar);
        button->SetStyle(tbsCheck);
        button->SetImageIndex(0);
        return button;
    }
    TsSkinManager manager;
};

TEST_F(FrameworkBarAdapter, StatusBarPanelsComeFromTheControl) {
    TForm* form = MakeForm(400, 200);
    auto* bar = Child<TStatusBar>(form, 0, 170, 400, 24);
    bar->Panels().Add()->SetText("First");
    bar->Panels().Add()->SetText("Second");
    Show(form);
    auto adapter = std::make_unique<TacStatusBarWnd>(bar->Handle(), &manager, "", bar);
    EXPECT_EQ(adapter->StatusBar(), bar);
    EXPECT_EQ(adapter->PanelText(1), "Second");
    bar->Panels().Items(1)->SetText("Renamed");
    EXPECT_EQ(adapter->PanelText(1), "Renamed");
    // With SimplePanel on, the simple text shows in place of the panels.
    bar->SetSimpleText("Ready");
    bar->SetSimplePanel(true);
    EXPECT_EQ(adapter->PanelText(0), "Ready");
    bar->SetSimplePanel(false);
    EXPECT_EQ(adapter->PanelText(0), "First");
    // The control going first leaves the adapter without it.
    delete bar;
    EXPECT_EQ(adapter->StatusBar(), nullptr);
    EXPECT_TRUE(adapter->Destroyed());
}

TEST_F(FrameworkBarAdapter, ToolBarButtonsAreDrawnByTheAdapterWhileItStands) {
    TForm* form = MakeForm(400, 200);
    auto* bar = Child<TToolBar>(form, 0, 0, 400, 30);
    bar->SetShowCaptions(true);
    TToolButton* buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new TToolButton(form);
        buttons[i]->SetParent(bar);
        buttons[i]->SetText("B" + std::to_string(i));
    }
    buttons[1]->SetDown(true);
    buttons[2]->SetEnabled(false);
    Show(form);
    auto adapter = std::make_unique<TacToolBarVCLWnd>(bar->Handle(), &manager, "", bar);
    EXPECT_TRUE(bar->OnAdvancedCustomDraw);
    EXPECT_TRUE(bar->OnAdvancedCustomDrawButton);
    RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    display.PumpMessages();
    RECT first{}, second{};
    SendMessage(bar->Handle(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    SendMessage(bar->Handle(), TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    {
        WindowPixels pixels(form);
        EXPECT_EQ(pixels.At(bar, first.left + 1, first.top + 1), PanelColour("TOOLBUTTON"));
        EXPECT_EQ(pixels.At(bar, second.left + 1, second.top + 1), PanelColour("TOOLBUTTON", true));
    }
    EXPECT_EQ(adapter->ButtonState(1, false), 2);

    // The hot button follows the mouse, and a disabled button never becomes hot.
    struct Move {
        int button;
        int hot;
    };
    for (const Move move : {Move{0, 0}, Move{2, 0}, Move{1, 1}}) {
        RECT r{};
        SendMessage(bar->Handle(), TB_GETITEMRECT, static_cast<WPARAM>(move.button), reinterpret_cast<LPARAM>(&r));
        const POINT p = At(bar, r.left + 3, r.top + 3);
        display.MoveMouse(p.x, p.y);
        display.PumpMessages();
        EXPECT_EQ(adapter->HotIndex(), move.hot) << "over button " << move.button;
    }
    display.MoveMouse(5, 500);
    display.PumpMessages();
    EXPECT_EQ(adapter->HotIndex(), -1);

    adapter.reset();
    EXPECT_FALSE(bar->OnAdvancedCustomDraw);
    EXPECT_FALSE(bar->OnAdvancedCustomDrawButton);
}

// The program's own drawing handlers stand aside while the adapter draws and come back with the
// skin's removal and the adapter's end.
TEST_F(FrameworkBarAdapter, TheProgramsOwnToolBarDrawingComesBack) {
    TForm* form = MakeForm(400, 200);
    auto* bar = Child<TToolBar>(form, 0, 0, 400, 30);
    int ownBarDraws = 0, ownButtonDraws = 0;
    bar->OnAdvancedCustomDraw = [&](TToolBar*, const RECT&, TCustomDrawStage, bool&) { ++ownBarDraws; };
    bar->OnAdvancedCustomDrawButton = [&](TToolBar*, TToolButton*, TCustomDrawState, TCustomDrawStage,
                                          TTBCustomDrawFlags&, bool&) { ++ownButtonDraws; };
    auto callBoth = [&] {
        bool defaultDraw = true;
        TTBCustomDrawFlags flags{};
        bar->OnAdvancedCustomDraw(bar, RECT{0, 0, 1, 1}, cdPostPaint, defaultDraw);
        bar->OnAdvancedCustomDrawButton(bar, nullptr, 0, cdPostPaint, flags, defaultDraw);
    };
    Show(form);
    for (bool removeSkinFirst : {true, false}) {
        SCOPED_TRACE(removeSkinFirst ? "skin removed" : "adapter freed");
        auto adapter = std::make_unique<TacToolBarVCLWnd>(bar->Handle(), &manager, "", bar);
        ownBarDraws = ownButtonDraws = 0;
        callBoth();
        EXPECT_EQ(ownBarDraws + ownButtonDraws, 0) << "the adapter's handlers draw meanwhile";
        if (removeSkinFirst)
            SendMessage(bar->Handle(), SkinCommandMessage, MAKEWPARAM(0, 2), reinterpret_cast<LPARAM>(&manager));
        else
            adapter.reset();
        ASSERT_TRUE(bar->OnAdvancedCustomDraw);
        ASSERT_TRUE(bar->OnAdvancedCustomDrawButton);
        callBoth();
        EXPECT_EQ(ownBarDraws, 1);
        EXPECT_EQ(ownButtonDraws, 1);
    }
}

// The hot button going from the end of the bar leaves no button hot, even the next one put in
// its place.
TEST_F(FrameworkBarAdapter, HotButtonDeletedFromTheEndLeavesNoneHot) {
    TForm* form = MakeForm(400, 200);
    auto* bar = Child<TToolBar>(form, 0, 0, 400, 30);
    bar->SetShowCaptions(true);
    TToolButton* buttons[2];
    for (int i = 0; i < 2; ++i) {
        buttons[i] = new TToolButton(form);
        buttons[i]->SetParent(bar);
        buttons[i]->SetText("B" + std::to_string(i));
    }
    Show(form);
    auto adapter = std::make_unique<TacToolBarVCLWnd>(bar->Handle(), &manager, "", bar);
    display.PumpMessages();
    RECT r{};
    SendMessage(bar->Handle(), TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    const POINT p = At(bar, r.left + 3, r.top + 3);
    display.MoveMouse(p.x, p.y);
    display.PumpMessages();
    ASSERT_EQ(adapter->HotIndex(), 1);
    delete buttons[1];
    EXPECT_EQ(adapter->HotIndex(), -1);
}

// Key-coloured corners of the skin's borders mask show the form behind a tool bar and a speed
// button, also while the mask's frame is left out of the normal state.
TEST_F(FrameworkBarAdapter, KeyedMaskCornersShowTheFormBehindBarAndSpeedButton) {
    struct Case {
        const char* section;
        bool speedButton;
    };
    for (const Case c : {Case{"TOOLBAR", false}, Case{"SPEEDBUTTON", true}}) {
        SCOPED_TRACE(c.section);
        TsSkinManager skin;
        test::AddPanelSections(skin);
        test::FillFamilySkin(skin);
        TsMaskData& mask = AddOwnMask(skin, c.section, "BORDERSMASK", RGB(0, 200, 0), 2);
        KeyTopLeftCorner(mask);
        mask.DrawFlags = 2;
        TForm* form = MakeForm(400, 200);
        TControl* control = nullptr;
        std::unique_ptr<TacToolBarVCLWnd> barAdapter;
        std::unique_ptr<TsCommonData> buttonData;
        std::unique_ptr<TacSpeedButtonHandler> handler;
        if (c.speedButton) {
            control = Child<TSpeedButton>(form, 20, 20, 90, 28);
            Show(form);
            buttonData = std::make_unique<TsCommonData>(control, true);
            handler = std::make_unique<TacSpeedButtonHandler>(static_cast<TSpeedButton*>(control), "", &skin,
                                                              buttonData.get());
        } else {
            auto* bar = Child<TToolBar>(form, 20, 20, 300, 40);
            bar->SetAlign(alNone);
            bar->SetBounds(20, 20, 300, 40);
            control = bar;
            Show(form);
            barAdapter = std::make_unique<TacToolBarVCLWnd>(bar->Handle(), &skin, "", bar);
        }
        display.MoveMouse(5, 500);
        form->Repaint();
        RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        display.PumpMessages();
        const WindowPixels pixels(form);
        const COLORREF behind = pixels.At(form, 10, 10);
        EXPECT_EQ(pixels.At(control, 0, 0), behind);
        EXPECT_EQ(pixels.At(control, 1, 1), PanelColour(c.section));
        handler.reset();
        barAdapter.reset();
        delete form;
    }
}

// The arrow part of a drop-down button is framed by the button's borders once more; a plain
// button has no frame inside.
TEST_F(FrameworkBarAdapter, DropDownArrowPartHasAButtonFrameOfItsOwn) {
    const COLORREF frame = RGB(0, 200, 0);
    AddOwnMask(manager, "TOOLBUTTON", "BORDERSMASK", frame, 2);
    const int arrowWidth = GetSystemMetrics(SM_CXVSCROLL) - 2;
    for (const TToolButtonStyle style : {tbsButton, tbsDropDown}) {
        SCOPED_TRACE(style == tbsDropDown ? "drop-down button" : "plain button");
        TForm* form = MakeForm(400, 200);
        auto* bar = Child<TToolBar>(form, 0, 0, 400, 40);
        auto* button = new TToolButton(form);
        button->SetParent(bar);
        button->SetStyle(style);
        Show(form);
        auto adapter = std::make_unique<TacToolBarVCLWnd>(bar->Handle(), &manager, "", bar);
        const RECT item = PaintBarAtRest(bar);
        ASSERT_GT(item.right - item.left, arrowWidth + 6);
        const int middle = (item.top + item.bottom) / 2;
        const int partLeft = item.right - arrowWidth;
        const WindowPixels pixels(form);
        // The button's own frame is there either way.
        EXPECT_EQ(pixels.At(bar, item.left, middle), frame);
        EXPECT_EQ(pixels.At(bar, item.right - 1, middle), frame);
        EXPECT_EQ(pixels.At(bar, partLeft - 1, middle), PanelColour("TOOLBUTTON"));
        for (int x : {partLeft, partLeft + 1})
            EXPECT_EQ(pixels.At(bar, x, middle) == frame, style == tbsDropDown) << "column " << x;
        adapter.reset();
        delete form;
    }
}

std::unique_ptr<TImageList> SolidImages(std::uint32_t colour) {
    auto list = std::make_unique<TImageList>(nullptr, 16, 16);
    auto picture = NewPf32Bitmap(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) reinterpret_cast<std::uint32_t*>(picture->ScanLine(y))[x] = colour;
    list->Add(picture.get(), nullptr);
    return list;
}

// A button's image comes from the hot list while the button is hot, pressed or checked, from
// the normal list otherwise; a disabled button's image fades with the rest of the button, once.
TEST_F(FrameworkBarAdapter, ToolButtonImagesFollowTheButtonsState) {
    auto normal = SolidImages(0xFFFF0000u);
    auto hot = SolidImages(0xFF0000FFu);
    const COLORREF bar = PanelColour("TOOLBAR");
    // 40 % of the red image over the bar.
    const COLORREF faded = RGB((2 * 255 + 3 * GetRValue(bar)) / 5, 3 * GetGValue(bar) / 5, 3 * GetBValue(bar) / 5);
    struct Case {
        const char* what;
        bool down;
        bool enabled;
        COLORREF expected;
    };
    const Case cases[] = {
        {"normal", false, true, RGB(255, 0, 0)},
        {"checked", true, true, RGB(0, 0, 255)},
        {"disabled", false, false, faded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TForm* form = MakeForm(400, 200);
        TToolButton* button = OneImageButtonBar(form, normal.get(), hot.get());
        auto* toolBar = button->ToolBar();
        button->SetDown(c.down);
        button->SetEnabled(c.enabled);
        Show(form);
        auto adapter = std::make_unique<TacToolBarVCLWnd>(toolBar->Handle(), &manager, "", toolBar);
        const RECT item = PaintBarAtRest(toolBar);
        const COLORREF shown =
            WindowPixels(form).At(toolBar, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
        EXPECT_NEAR(GetRValue(shown), GetRValue(c.expected), 3);
        EXPECT_NEAR(GetGValue(shown), GetGValue(c.expected), 3);
        EXPECT_NEAR(GetBValue(shown), GetBValue(c.expected), 3);
        adapter.reset();
        delete form;
    }
}

// A 16 x 16 alpha image list of one opaque colour.
std::unique_ptr<TsAlphaImageList> SolidAlphaImages(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto list = std::make_unique<TsAlphaImageList>(nullptr, 16, 16);
    TsImgListItem& item = *list->Items().Add();
    item.ImageFormat = ifPNG;
    const std::string png = test::SolidPng(16, 16, r, g, b, 255);
    item.ImgData().WriteBuffer(png.data(), static_cast<std::int64_t>(png.size()));
    list->GenerateStdList();
    return list;
}

// A button's alpha image stands where the tool-bar glyph routine puts it: one pixel right of
// the middle (5 from the left on a list-style bar), vertically centred, moved by a pixel while
// pressed; the hot list's image while hot or checked.
TEST_F(FrameworkBarAdapter, ToolButtonAlphaImageStandsInItsPlaceForEachState) {
    auto normal = SolidAlphaImages(0x20, 0x60, 0xC0);
    auto hot = SolidAlphaImages(0xC0, 0x40, 0x20);
    enum class Look { Rest, Hot, Checked };
    struct Case {
        const char* what;
        bool listStyle;
        Look look;
        COLORREF colour;
    };
    const Case cases[] = {
        {"at rest", false, Look::Rest, RGB(0x20, 0x60, 0xC0)},
        {"hot", false, Look::Hot, RGB(0xC0, 0x40, 0x20)},
        {"checked", false, Look::Checked, RGB(0xC0, 0x40, 0x20)},
        {"list style, hot", true, Look::Hot, RGB(0xC0, 0x40, 0x20)},
        {"list style, checked", true, Look::Checked, RGB(0xC0, 0x40, 0x20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TForm* form = MakeForm(400, 200);
        TToolButton* button = OneImageButtonBar(form, normal.get(), hot.get());
        auto* toolBar = button->ToolBar();
        toolBar->SetList(c.listStyle);
        button->SetDown(c.look == Look::Checked);
        Show(form);
        auto adapter = std::make_unique<TacToolBarVCLWnd>(toolBar->Handle(), &manager, "", toolBar);
        const RECT item = PaintBarAtRest(toolBar);
        if (c.look == Look::Hot) {
            const POINT p = At(toolBar, item.left + 2, item.top + 2);
            display.MoveMouse(p.x, p.y);
            display.PumpMessages();
            ASSERT_EQ(adapter->HotIndex(), 0);
        }
        const int shift = c.look == Look::Checked ? 1 : 0;
        const int left = item.left + (c.listStyle ? 5 : (item.right - item.left - 16) / 2 + 1) + shift;
        const int top = item.top + (item.bottom - item.top - 16) / 2 + shift;
        const WindowPixels pixels(form);
        // Blending may round a channel by one.
        const auto image = [&](int x, int y) {
            const COLORREF shown = pixels.At(toolBar, x, y);
            return std::abs(GetRValue(shown) - GetRValue(c.colour)) <= 2 &&
                   std::abs(GetGValue(shown) - GetGValue(c.colour)) <= 2 &&
                   std::abs(GetBValue(shown) - GetBValue(c.colour)) <= 2;
        };
        EXPECT_TRUE(image(left, top));
        EXPECT_TRUE(image(left + 15, top + 15));
        EXPECT_FALSE(image(left - 1, top + 8));
        EXPECT_FALSE(image(left + 16, top + 8));
        EXPECT_FALSE(image(left + 8, top - 1));
        EXPECT_FALSE(image(left + 8, top + 16));
        adapter.reset();
        delete form;
    }
}

// The bar answers what every skinned control answers: a control on it asking its section learns
// the bar's, a changed background renews the bar's picture, painting waits while told to.
TEST_F(FrameworkBarAdapter, ToolBarAnswersTheCommandsEverySkinnedControlAnswers) {
    TForm* form = MakeForm(400, 200);
    auto* bar = Child<TToolBar>(form, 0, 0, 400, 40);
    Show(form);
    auto adapter = std::make_unique<TacToolBarVCLWnd>(bar->Handle(), &manager, "", bar);
    PaintBarAtRest(bar);
    TsCommonData& data = adapter->SkinData();
    ASSERT_GE(data.SectionIndex, 0);
    TacSectionInfo asked;
    SendMessage(bar->Handle(), SkinCommandMessage, SkinCommandWParam(scGetSection), reinterpret_cast<LPARAM>(&asked));
    EXPECT_EQ(asked.Index, data.SectionIndex);

    struct Case {
        const char* what;
        WPARAM command;
        bool TsCommonData::*flag;
        bool expected;
    };
    const Case cases[] = {
        {"background changed", SkinCommandWParam(scBackgroundChanged), &TsCommonData::BackgroundDirty, true},
        {"painting told to wait", SkinCommandWParam(scSetUpdating, 1), &TsCommonData::PaintSuspended, true},
        {"painting told to go on", SkinCommandWParam(scSetUpdating, 0), &TsCommonData::PaintSuspended, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data.*c.flag = !c.expected;
        SendMessage(bar->Handle(), SkinCommandMessage, c.command, 0);
        EXPECT_EQ(data.*c.flag, c.expected);
    }
    adapter.reset();
}

// A window that names a section as its own when asked, as a skinned parent does.
LRESULT AnswerSectionAsked(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    if (m == SkinCommandMessage && HIWORD(static_cast<DWORD>(wp)) == scGetSection && lp) {
        reinterpret_cast<TacSectionInfo*>(lp)->Index = static_cast<int>(ref);
        return 1;
    }
    return DefSubclassProc(h, m, wp, lp);
}

// How many pixels of the rectangle (client coordinates of the control) pass the test.
template <class Test>
int CountPixels(const WindowPixels& pixels, const TControl* control, RECT r, Test test) {
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (test(pixels.At(control, x, y))) ++count;
    return count;
}

// A parent section that gives its own font colours the captions of the buttons on the bar.
TEST_F(FrameworkBarAdapter, ToolBarCaptionsTakeTheTextColourTheBarsParentGives) {
    TForm* form = MakeForm(400, 200);
    auto* bar = Child<TToolBar>(form, 0, 0, 400, 40);
    bar->SetShowCaptions(true);
    auto* button = new TToolButton(form);
    button->SetParent(bar);
    button->SetText("WWW");
    Show(form);
    const int panel = GetSectionIndex(manager.Tables(), "PANEL");
    ASSERT_GE(panel, 0);
    manager.Tables().Sections[static_cast<size_t>(panel)].GiveOwnFont = true;
    SetWindowSubclass(form->Handle(), &AnswerSectionAsked, 93, static_cast<DWORD_PTR>(panel));
    auto adapter = std::make_unique<TacToolBarVCLWnd>(bar->Handle(), &manager, "", bar);
    const RECT item = PaintBarAtRest(bar);
    const WindowPixels pixels(form);
    // The tool button's own text colour is yellow, the panel's nearly black.
    const int yellow = CountPixels(pixels, bar, item, [](COLORREF c) { return GetRValue(c) > 160 && GetGValue(c) > 160; });
    const int dark = CountPixels(pixels, bar, item, [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 90; });
    EXPECT_EQ(yellow, 0);
    EXPECT_GT(dark, 0);
    RemoveWindowSubclass(form->Handle(), &AnswerSectionAsked, 93);
    adapter.reset();
}

LRESULT CountResumeCommands(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    if (m == SkinCommandMessage && HIWORD(static_cast<DWORD>(wp)) == scResumePainting) ++*reinterpret_cast<int*>(ref);
    return DefSubclassProc(h, m, wp, lp);
}

// The bar's frame waits while a show or hide animation runs; painting the bar tells the controls
// on it to paint as well.
TEST_F(FrameworkBarAdapter, ToolBarFrameWaitsForAnimationsAndItsPaintReachesItsControls) {
    TForm* form = MakeForm(400, 200);
    auto* bar = Child<TToolBar>(form, 0, 0, 400, 40);
    bar->SetBorderWidth(4);
    auto* edit = new TEdit(form);
    edit->SetParent(bar);
    edit->SetBounds(200, 4, 80, 22);
    Show(form);
    auto adapter = std::make_unique<TacToolBarVCLWnd>(bar->Handle(), &manager, "", bar);
    display.PumpMessages();
    int resumes = 0;
    SetWindowSubclass(edit->Handle(), &CountResumeCommands, 94, reinterpret_cast<DWORD_PTR>(&resumes));
    RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    display.PumpMessages();
    EXPECT_GE(resumes, 1) << "the edit on the bar was not told to paint";
    RemoveWindowSubclass(edit->Handle(), &CountResumeCommands, 94);

    const COLORREF mark = RGB(250, 0, 250);
    auto markFrame = [&] {
        HDC dc = GetWindowDC(bar->Handle());
        HBRUSH brush = CreateSolidBrush(mark);
        RECT r{0, 0, 400, 2};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        ReleaseDC(bar->Handle(), dc);
    };
    for (bool animating : {true, false}) {
        SCOPED_TRACE(animating ? "animation running" : "no animation");
        markFrame();
        {
            std::optional<TsAnimationRunningScope> running;
            if (animating) running.emplace();
            SendMessage(bar->Handle(), WM_NCPAINT, 1, 0);
        }
        const WindowPixels pixels(form);
        EXPECT_EQ(pixels.AtWindow(bar, 100, 1) == mark, animating);
    }
    adapter.reset();
}

// Printed, a tool bar with a border shows the skin's frame from the cache around its client,
// its buttons drawn inside the client where the screen shows them.
TEST_F(FrameworkBarAdapter, PrintedToolBarHasItsFrameAndButtonsInPlace) {
    TForm* form = MakeForm(400, 200);
    auto* bar = Child<TToolBar>(form, 0, 0, 400, 40);
    bar->SetBorderWidth(4);
    bar->SetShowCaptions(true);
    auto* button = new TToolButton(form);
    button->SetParent(bar);
    button->SetText("B");
    Show(form);
    auto adapter = std::make_unique<TacToolBarVCLWnd>(bar->Handle(), &manager, "", bar);
    RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    display.PumpMessages();
    RECT item{};
    SendMessage(bar->Handle(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    POINT origin{0, 0};
    ClientToScreen(bar->Handle(), &origin);
    RECT window{};
    GetWindowRect(bar->Handle(), &window);
    const POINT edge{origin.x - window.left, origin.y - window.top};
    ASSERT_GT(edge.x, 0) << "the bar has no border to print";
    test::MemoryPicture printed(400, 40, RGB(255, 0, 255));
    SendMessage(bar->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(printed.Dc()), PRF_NONCLIENT | PRF_CLIENT);
    EXPECT_NE(printed.Pixel(0, 0), RGB(255, 0, 255)) << "no frame printed";
    EXPECT_EQ(printed.Pixel(edge.x + item.left + 1, edge.y + item.top + 1), PanelColour("TOOLBUTTON"));
    adapter.reset();
}

// An adapter that left the bar's chain before being freed can no longer clear the bar's draw
// events; they stay on the bar and must neither reach the freed adapter nor paint the skin.
TEST_F(FrameworkBarAdapter, ToolBarDrawsItselfAfterAnAdapterThatLeftFirstIsFreed) {
    TForm* form = MakeForm(400, 200);
    auto* bar = Child<TToolBar>(form, 0, 0, 400, 30);
    bar->SetShowCaptions(true);
    auto* button = new TToolButton(form);
    button->SetParent(bar);
    button->SetText("B0");
    Show(form);
    auto adapter = std::make_unique<TacToolBarVCLWnd>(bar->Handle(), &manager, "", bar);
    RECT first{};
    SendMessage(bar->Handle(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    display.PumpMessages();
    EXPECT_EQ(WindowPixels(form).At(bar, first.left + 1, first.top + 1), PanelColour("TOOLBUTTON"));

    adapter->Detach();
    adapter.reset();
    RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    display.PumpMessages();
    EXPECT_NE(WindowPixels(form).At(bar, first.left + 1, first.top + 1), PanelColour("TOOLBUTTON"));
}

TEST_F(FrameworkBarAdapter, SpeedButtonHandlerLeavesInEveryOrder) {
    enum Order { HandlerFirst, ButtonFirst, SkinRemovedFirst };
    for (Order order : {HandlerFirst, ButtonFirst, SkinRemovedFirst}) {
        SCOPED_TRACE(order);
        TForm* form = MakeForm(300, 100);
        auto* button = Child<TSpeedButton>(form, 20, 20, 90, 28);
        button->SetText("Speed");
        int ownPaints = 0;
        button->WindowProc = [&ownPaints, old = button->WindowProc](TMessage& m) {
            if (m.Msg == WM_PAINT) ++ownPaints;
            old(m);
        };
        Show(form);
        TsCommonData data(nullptr, true);
        auto handler = std::make_unique<TacSpeedButtonHandler>(button, "", &manager, &data);
        form->Invalidate();
        display.PumpMessages();
        ownPaints = 0;
        EXPECT_EQ(button->Perform(SkinCommandMessage, MAKEWPARAM(0, kCmdIsSkinned), 0), 1);
        form->Repaint();
        display.PumpMessages();
        EXPECT_EQ(ownPaints, 0) << "the button painted itself under the handler";
        EXPECT_EQ(WindowPixels(form).At(button, 3, 3), PanelColour("SPEEDBUTTON"));

        switch (order) {
            case HandlerFirst:
                handler.reset();
                form->Repaint();
                display.PumpMessages();
                EXPECT_GT(ownPaints, 0);
                delete button;
                break;
            case ButtonFirst:
                // The button goes first: the handler forgets it and touches nothing of it.
                delete button;
                EXPECT_EQ(handler->Control(), nullptr);
                EXPECT_EQ(handler->State(), 0);
                handler.reset();
                break;
            case SkinRemovedFirst:
                button->Perform(SkinCommandMessage, MAKEWPARAM(0, kCmdSkinRemoved), reinterpret_cast<LPARAM>(&manager));
                EXPECT_TRUE(handler->Detached());
                EXPECT_EQ(button->Perform(SkinCommandMessage, MAKEWPARAM(0, kCmdIsSkinned), 0), 0);
                form->Repaint();
                display.PumpMessages();
                EXPECT_GT(ownPaints, 0);
                handler.reset();
                delete button;
                break;
        }
        delete form;
    }
}

// A single 32-bit glyph is laid over the face by its alpha: clear pixels show the face, half
// clear ones half of it, opaque ones the glyph.
TEST_F(FrameworkBarAdapter, SpeedButtonBlendsASingle32BitGlyphByItsAlpha) {
    TForm* form = MakeForm(300, 100);
    auto* button = Child<TSpeedButton>(form, 10, 10, 100, 40);
    TBitmap& glyph = button->Glyph();
    glyph.SetPixelFormat(pf32bit);
    glyph.SetSize(16, 16);
    // Rows 0-5 clear, 6-10 red at half alpha, 11-15 opaque red (BGRA, straight colours).
    for (int y = 0; y < 16; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(glyph.ScanLine(y));
        const std::uint32_t alpha = y < 6 ? 0 : y < 11 ? 128 : 255;
        for (int x = 0; x < 16; ++x) row[x] = (alpha << 24) | (y < 6 ? 0u : 0x00FF0000u);
    }
    TsCommonData data(nullptr, true);
    TacSpeedButtonHandler handler(button, "", &manager, &data);
    handler.PaintCache();
    ASSERT_TRUE(data.CacheBitmap);
    const RECT at = handler.GlyphRect();
    auto cachePixel = [&](int y) {
        return static_cast<COLORREF>(data.CacheBitmap->Canvas().Pixels(at.left + 8, at.top + y)) & 0xFFFFFF;
    };
    const COLORREF face = PanelColour("SPEEDBUTTON");
    // Blending rounds by a level or two.
    auto expectNear = [](COLORREF shown, COLORREF expected, const char* what) {
        EXPECT_NEAR(GetRValue(shown), GetRValue(expected), 2) << what;
        EXPECT_NEAR(GetGValue(shown), GetGValue(expected), 2) << what;
        EXPECT_NEAR(GetBValue(shown), GetBValue(expected), 2) << what;
    };
    expectNear(cachePixel(2), face, "clear");
    expectNear(cachePixel(13), RGB(255, 0, 0), "opaque");
    expectNear(cachePixel(8), RGB((255 + GetRValue(face)) / 2, GetGValue(face) / 2, GetBValue(face) / 2), "half");
}

// The short line of a caption on two lines starts where the reading order starts: at the left of
// the caption for left-to-right text, at its right for right-to-left text.
TEST_F(FrameworkBarAdapter, SpeedButtonCaptionLinesFollowTheReadingOrder) {
    TForm* form = MakeForm(300, 100);
    auto* button = Child<TSpeedButton>(form, 10, 10, 140, 50);
    button->SetText("WWWWWWWW\nW");
    TsCommonData data(button, true);
    TacSpeedButtonHandler handler(button, "", &manager, &data);
    struct Case {
        TBiDiMode mode;
        bool shortLineAtRight;
    };
    for (const Case c : {Case{bdLeftToRight, false}, Case{bdRightToLeft, true}}) {
        SCOPED_TRACE(c.shortLineAtRight ? "right to left" : "left to right");
        button->SetBiDiMode(c.mode);
        handler.PaintCache();
        ASSERT_TRUE(data.CacheBitmap);
        const RECT caption = handler.CaptionRect();
        const int width = caption.right - caption.left;
        // Ink is what stands well apart from the face; the second line lies in the lower half of
        // the caption.
        const COLORREF face = PanelColour("SPEEDBUTTON");
        auto ink = [face](COLORREF c) {
            return std::abs(GetRValue(c) - GetRValue(face)) + std::abs(GetGValue(c) - GetGValue(face)) +
                       std::abs(GetBValue(c) - GetBValue(face)) >
                   120;
        };
        int firstInk = caption.right;
        for (int y = (caption.top + caption.bottom) / 2; y < caption.bottom; ++y)
            for (int x = caption.left; x < caption.right; ++x)
                if (ink(static_cast<COLORREF>(data.CacheBitmap->Canvas().Pixels(x, y)) & 0xFFFFFF))
                    firstInk = std::min(firstInk, x);
        ASSERT_LT(firstInk, caption.right) << "no second line written";
        if (c.shortLineAtRight)
            EXPECT_GT(firstInk, caption.left + width / 2);
        else
            EXPECT_LT(firstInk, caption.left + width / 3);
    }
}

TEST_F(FrameworkBarAdapter, SpeedButtonGlyphAndCaptionPlaces) {
    TForm* form = MakeForm(300, 100);
    auto* button = Child<TSpeedButton>(form, 10, 10, 100, 40);
    button->Glyph().SetSize(16, 16);
    button->SetText("Go");
    TsCommonData data(nullptr, true);
    TacSpeedButtonHandler handler(button, "", &manager, &data);
    struct Row {
        TButtonLayout layout;
        int margin;
    };
    for (const Row row : {Row{blGlyphLeft, -1}, Row{blGlyphRight, -1}, Row{blGlyphTop, -1}, Row{blGlyphBottom, -1},
                          Row{blGlyphLeft, 5}, Row{blGlyphTop, 3}}) {
        button->SetLayout(row.layout);
        button->SetMargin(row.margin);
        const RECT glyph = handler.GlyphRect(), caption = handler.CaptionRect();
        SCOPED_TRACE(static_cast<int>(row.layout));
        EXPECT_EQ(glyph.right - glyph.left, 16);
        // Glyph and caption never overlap, and both stay inside the button.
        RECT overlap{};
        EXPECT_FALSE(IntersectRect(&overlap, &glyph, &caption));
        EXPECT_GE(std::min(glyph.left, caption.left), 0);
        EXPECT_LE(std::max(glyph.right, caption.right), 100);
        if (row.margin >= 0 && row.layout == blGlyphLeft) {
            EXPECT_EQ(glyph.left, row.margin);
        }
        if (row.margin >= 0 && row.layout == blGlyphTop) {
            EXPECT_EQ(glyph.top, row.margin);
        }
    }
    // Pressed, both move one pixel right and down.
    button->SetLayout(blGlyphLeft);
    button->SetMargin(-1);
    const RECT up = handler.GlyphRect();
    button->SetGroupIndex(1);
    button->SetDown(true);
    const RECT down = handler.GlyphRect();
    EXPECT_EQ(down.left - up.left, 1);
    EXPECT_EQ(down.top - up.top, 1);
}

}  // namespace
}  // namespace parch
