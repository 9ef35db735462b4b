// Status bars, framework tool bars and speed buttons skinned by adapters: painted from the skin
// through the caches, still working as themselves, and given back when the adapter goes, in
// whichever order adapter and control are freed.

#include <gtest/gtest.h>

#include <cstdint>

#include <memory>
#include <optional>
#include <string>

#include "framework/Buttons.h"
#include "framework/StatusBar.h"
#include "framework/StdCtrls.h"
#include "framework/ToolBar.h"
#include "platform/gdi/Rects.h"
#include "platform/win/StatusBarClass.h"
#include "skin/engine/sSkinnedForms.h"
#include "skin/engine/sSkinTables.h"
#include "skin/frames/acBarAdapters.h"
#include "tests/framework/FormFixture.h"
#include "tests/skin/frames/PanelFamiliesFixtures.h"

namespace parch {
namespace {

using test::PanelColour;
using test::ScreenShot;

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

    // Simple mode shows the window's text over one panel; parts come back after it.
    SendMessage(h, SB_SIMPLE, 1, 0);
    EXPECT_EQ(adapter->PanelText(0), "Simple text");
    SendMessage(h, SB_SIMPLE, 0, 0);
    EXPECT_EQ(adapter->PanelText(0), "Part 0");

    // Texts reach the bar itself.
    SendMessage(h, SB_SETTEXT, 2, reinterpret_cast<LPARAM>("Changed"));
    EXPECT_EQ(adapter->PanelText(2), "Changed");
    EXPECT_EQ(own[h].Count(SB_SETTEXT), 4);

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

// ---------------------------------------------------------------------------------------------
// Framework bars and buttons

class FrameworkBarAdapter : public FormFixture {
protected:
    void SetUp() override {
        test::AddPanelSections(manager);
        test::FillFamilySkin(manager);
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
    display.MoveMouse(5, 500);
    RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    display.PumpMessages();
    RECT item{};
    SendMessage(bar->Handle(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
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
