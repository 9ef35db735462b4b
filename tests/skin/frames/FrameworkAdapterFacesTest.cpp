// The faces of the adapters that framework controls and other libraries' controls get on a form,
// in the internal skin, against the faces tools/make_adapter_refs.py composes with Pillow
// (AdapterFaceCells.h): panels, bit buttons, speed buttons, the framework tool bar, grids and
// virtual trees. The form itself is not skinned; like the parent of the plain windows' faces it
// answers backdrop questions with its plain colour, so a disabled face fades towards it.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Buttons.h"
#include "framework/ExtCtrls.h"
#include "framework/ToolBar.h"
#include "platform/win/ButtonClass.h"
#include "platform/win/ScrollBars.h"
#include "platform/win/ToolBarClass.h"
#include "platform/win/WindowProcs.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acBarAdapters.h"
#include "skin/frames/acGridAdapters.h"
#include "skin/frames/acPanelAdapters.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/framework/FormFixture.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/frames/AdapterFaceCells.h"
#include "tests/skin/frames/GridFixtures.h"

namespace parch {
namespace {

using test::FaceCell;

// What the unskinned form shows (the reference script's UNSKINNED_FORM), given as its answer to
// backdrop questions.
constexpr COLORREF kFormColour = RGB(240, 240, 240);

LRESULT AnswerBackdrop(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    if (m == SkinCommandMessage && HIWORD(static_cast<DWORD>(wp)) == scGetBackground && lp) {
        auto* request = reinterpret_cast<TsBackgroundRequest*>(lp);
        request->Kind = 1;
        request->Color = kFormColour;
        return 1;
    }
    return DefSubclassProc(h, m, wp, lp);
}

// A bar of `count` positions from 0, `page` of them shown, at `position`.
void SetBar(HWND h, int bar, int count, int page, int position) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, count - 1, static_cast<UINT>(page), position, 0};
    SetScrollInfo(h, bar, &info, true);
}

class FrameworkAdapterFaces : public FormFixture {
protected:
    void SetUp() override {
        // What the program does at start-up: the scroll bars' arrows take the system's size.
        StartSkinEngine([](const std::string&, TMsgDlgType) {});
        test::LoadInternalSkin(manager);
        ASSERT_TRUE(manager.SkinData().SkinActive);
        form = MakeForm(460, 320);
        Show(form);
        ASSERT_EQ(WindowPixels(form).At(form, 5, 5), kFormColour);
        SetWindowSubclass(form->Handle(), &AnswerBackdrop, 1, 0);
    }
    void TearDown() override { delete form; }

    template <class T>
    T* Place(int width, int height) {
        return Child<T>(form, kLeft, kTop, width, height);
    }

    void Redraw(HWND h) {
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        display.PumpMessages();
    }

    void Hover(TControl* control, int x, int y) {
        const POINT p = At(control, x, y);
        display.MoveMouse(p.x, p.y);
        display.PumpMessages();
    }

    void Rest() {
        const POINT p = At(form, 455, 315);
        display.MoveMouse(p.x, p.y);
        SetFocus(form->Handle());
        display.PumpMessages();
    }

    // Each cell of a windowed control against refs/<prefix>_<cell>.png (only inside `within`
    // when given).
    void ExpectCells(HWND h, const std::string& prefix, const std::vector<FaceCell>& cells,
                     const RECT* within = nullptr) {
        test::FaceSheet sheet(prefix);
        for (const FaceCell& cell : cells) {
            Rest();
            cell.arrange();
            Redraw(h);
            test::ExpectFaceMatchesRef(h, prefix + "_" + cell.name, cell.masked, &sheet, within);
        }
    }

    // A framework tool bar of 220 x 30 holding a button, a check button and a disabled button,
    // with its adapter.
    struct AdaptedToolBar {
        TToolBar* bar;
        TToolButton* buttons[3];
        std::unique_ptr<TacToolBarVCLWnd> adapter;
    };
    AdaptedToolBar MakeToolBar() {
        AdaptedToolBar made{};
        made.bar = Place<TToolBar>(220, 30);
        made.bar->SetAlign(alNone);
        made.bar->SetBounds(kLeft, kTop, 220, 30);
        for (TToolButton*& button : made.buttons) {
            button = new TToolButton(form);
            button->SetParent(made.bar);
        }
        made.buttons[1]->SetStyle(tbsCheck);
        made.buttons[2]->SetEnabled(false);
        made.adapter = std::make_unique<TacToolBarVCLWnd>(made.bar->Handle(), &manager, "", made.bar);
        return made;
    }

    // The looks of the reference script's VCL_TOOL_BAR_LOOKS.
    std::vector<FaceCell> ToolBarCells(AdaptedToolBar& made) {
        return {
            {"normal", [] {}, {}},
            {"hot", [&] { Hover(made.bar, 10, 12); }, {}},
            {"checked", [&] { made.buttons[1]->SetDown(true); }, {}},
        };
    }

    static constexpr int kLeft = 20;
    static constexpr int kTop = 20;
    TsSkinManager manager;
    TForm* form = nullptr;
};

// A panel's section follows its bevels; the face fills the whole panel, its caption masked.
TEST_F(FrameworkAdapterFaces, PanelOfEachBevel) {
    struct Look {
        const char* name;
        TBevelCut outer, inner;
    };
    const Look looks[] = {{"raised", bvRaised, bvNone},
                          {"lowered", bvLowered, bvNone},
                          {"raised_lowered", bvRaised, bvLowered},
                          {"lowered_raised", bvLowered, bvRaised},
                          {"flat", bvNone, bvNone}};
    test::FaceSheet sheet("panel");
    for (const Look& look : looks) {
        auto* panel = Place<TPanel>(120, 50);
        panel->SetBevelOuter(look.outer);
        panel->SetBevelInner(look.inner);
        panel->SetCaption("Panel");
        auto adapter = std::make_unique<TacPanelWnd>(panel->Handle(), &manager, "", panel);
        Rest();
        Redraw(panel->Handle());
        test::ExpectFaceMatchesRef(panel->Handle(), std::string("panel_") + look.name, {{30, 15, 90, 35}}, &sheet);
        adapter.reset();
        delete panel;
    }
}

// A bit button's glyph (opaque, 32 bits) lies where its layout puts it beside the caption, a pixel
// further while pressed, over the push button's face in each state.
TEST_F(FrameworkAdapterFaces, BitButtonGlyphInEachLayoutAndState) {
    auto* button = Place<TBitBtn>(100, 44);
    button->SetCaption("Apply");
    TBitmap& glyph = button->Glyph();
    glyph.SetPixelFormat(pf32bit);
    glyph.SetSize(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) test::PixelAt(glyph, x, y) = 0xFF2878C8u;  // BIT_BUTTON_GLYPH
    auto adapter = std::make_unique<TacBitBtnWnd>(button->Handle(), &manager, "", button);
    const HWND h = button->Handle();
    // The reference script's BIT_BUTTON_LOOKS: the layout, the glyph's place and how to get the state.
    struct Look {
        const char* name;
        TButtonLayout layout;
        POINT glyph;
        std::function<void()> arrange;
    };
    const auto plain = [&] { SendMessage(h, BM_SETSTATE, 0, 0); };
    const Look looks[] = {
        {"left_normal", blGlyphLeft, {26, 14}, plain},
        {"left_hot", blGlyphLeft, {26, 14}, [&] { Hover(button, 90, 38); }},
        {"left_pressed", blGlyphLeft, {27, 15}, [&] { SendMessage(h, BM_SETSTATE, 1, 0); }},
        {"right_normal", blGlyphRight, {57, 14}, plain},
        {"top_normal", blGlyphTop, {43, 6}, plain},
        {"bottom_normal", blGlyphBottom, {43, 22}, plain},
        {"left_disabled", blGlyphLeft, {26, 14}, [&] { button->SetEnabled(false); }},
    };
    std::vector<FaceCell> cells;
    for (const Look& look : looks)
        cells.push_back(FaceCell{look.name,
                                 [&, look] {
                                     button->SetLayout(look.layout);
                                     look.arrange();
                                     display.PumpMessages();
                                     const RECT r = adapter->GlyphRect();
                                     EXPECT_EQ(r.left, look.glyph.x) << look.name;
                                     EXPECT_EQ(r.top, look.glyph.y) << look.name;
                                 },
                                 {}});
    // The caption's box, wherever the layout puts it.
    test::FaceSheet sheet("bit_button");
    for (const FaceCell& cell : cells) {
        Rest();
        cell.arrange();
        Redraw(h);
        RECT caption = adapter->BitCaptionRect();
        InflateRect(&caption, 2, 2);
        test::ExpectFaceMatchesRef(h, "bit_button_" + cell.name, {caption}, &sheet);
    }
}

// A speed button has no window: its handler paints the "SPEEDBUTTON" face on the form, hot under
// the mouse, pressed while down, faded when disabled.
TEST_F(FrameworkAdapterFaces, SpeedButtonInEachState) {
    auto* button = Place<TSpeedButton>(80, 26);
    button->SetText("Speed");
    button->SetGroupIndex(1);
    button->SetAllowAllUp(true);
    TsCommonData data(nullptr, true);
    TacSpeedButtonHandler handler(button, "", &manager, &data);
    const auto onScreen = [&] {
        const POINT p = At(form, kLeft, kTop);
        return RECT{p.x, p.y, p.x + 80, p.y + 26};
    };
    const std::vector<FaceCell> cells = {
        {"normal", [] {}, {}},
        {"hot", [&] { Hover(button, 70, 20); }, {}},
        {"down", [&] { button->SetDown(true); }, {}},
        {"disabled",
         [&] {
             button->SetDown(false);
             button->SetEnabled(false);
         },
         {}},
    };
    test::FaceSheet sheet("speed_button");
    for (const FaceCell& cell : cells) {
        Rest();
        cell.arrange();
        button->Invalidate();
        display.PumpMessages();
        RECT caption = handler.CaptionRect();
        InflateRect(&caption, 2, 2);
        test::ExpectFaceMatchesRef(onScreen(), "speed_button_" + cell.name, {caption}, &sheet);
    }
}

// The framework tool bar's buttons: a "TOOLBUTTON" face each, hot under the mouse, pressed
// while checked, the disabled one faded towards the bar.
TEST_F(FrameworkAdapterFaces, FrameworkToolBarButtons) {
    AdaptedToolBar made = MakeToolBar();
    // The reference script's VCL_TOOL_BAR_ITEMS.
    const RECT items[3] = {{0, 0, 23, 22}, {23, 0, 46, 22}, {46, 0, 69, 22}};
    for (int i = 0; i < 3; ++i) {
        RECT r{};
        SendMessage(made.bar->Handle(), TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        EXPECT_TRUE(EqualRect(&r, &items[i])) << "button " << i;
    }
    const RECT buttons{0, 0, 69, 22};
    ExpectCells(made.bar->Handle(), "vcl_tool_bar", ToolBarCells(made), &buttons);
}

// Around its buttons the bar shows its "TOOLBAR" face, which the adapter copies into the bar at
// the pre-paint stage; the bar's window class lays its own background only when it is erased,
// which the adapter answers, so nothing covers that face afterwards.
TEST_F(FrameworkAdapterFaces, FrameworkToolBarAroundItsButtons) {
    AdaptedToolBar made = MakeToolBar();
    ExpectCells(made.bar->Handle(), "vcl_tool_bar", ToolBarCells(made));
}

// Grids of other libraries: the "EDIT" frame strips, both skinned bars placed by the grid's
// scroll information, and the grid's own painting in the colours the skin gave it: its fixed
// row the skin's, its lines its own unless it has a "ControlLook" object.
TEST_F(FrameworkAdapterFaces, GridsWithBothBars) {
    struct Kind {
        const char* prefix;
        std::map<std::string, std::map<std::string, TColor>> objects;
        std::string optionsEh;
        std::function<std::unique_ptr<TacMainWnd>(test::TTestGrid*)> adapt;
    };
    const std::map<std::string, std::map<std::string, TColor>> look = {
        {"ControlLook", {{"FixedGradientFrom", clBtnFace}, {"FixedGradientTo", clBtnFace}}}};
    const auto plain = [&](test::TTestGrid* g) {
        return std::make_unique<TacGridWnd>(g->Handle(), &manager, "", true, g);
    };
    const Kind kinds[] = {
        {"grid", {}, "", plain},
        {"grid_look", look, "", plain},
        {"grid_eh", look, "dghFixed3D",
         [&](test::TTestGrid* g) { return std::make_unique<TacGridEhWnd>(g->Handle(), &manager, "", true, g); }},
    };
    for (const Kind& kind : kinds) {
        auto* grid = new test::TTestGrid(form, {{"FixedColor", clBtnFace}, {"GridLineColor", clSilver}}, kind.objects,
                                         false, kind.optionsEh);
        grid->SetParent(form);
        grid->SetBounds(kLeft, kTop, 200, 150);
        const HWND h = grid->Handle();
        // The reference script's GRID_BARS.
        SetBar(h, SB_VERT, 50, 10, 0);
        SetBar(h, SB_HORZ, 400, 179, 0);
        auto adapter = kind.adapt(grid);
        display.PumpMessages();
        ExpectCells(h, kind.prefix,
                    {
                        {"top", [] {}, {}},
                        {"scrolled", [&] { SetBar(h, SB_VERT, 50, 10, 20); }, {}},
                    });
        adapter.reset();
        delete grid;
    }
}

// A virtual tree: the "EDIT" frame strips, its header painted from the skin through the tree's
// own header events ("COLHEADER" columns, the sort glyph on the first), and both skinned bars
// below the header. The column under the mouse is hot and the one held down pressed, the sort
// glyph with its column, while the other column and the frame stay normal.
TEST_F(FrameworkAdapterFaces, VirtualTreeHeaderAndBars) {
    auto* tree = new test::TTestVirtualTree(form);
    tree->SetParent(form);
    tree->SetBounds(kLeft, kTop, 200, 150);
    const HWND h = tree->Handle();
    // The reference script's VIRTUAL_TREE_BARS.
    SetBar(h, SB_VERT, 40, 8, 0);
    SetBar(h, SB_HORZ, 300, 179, 0);
    auto adapter = std::make_unique<TacVirtualTreeViewWnd>(h, &manager, "", true, tree);
    display.PumpMessages();
    ASSERT_TRUE(adapter->HeaderEventsInstalled());
    // The columns' captions: each column's text box (4 in from its left, 16 before its right).
    const std::vector<RECT> captions = {{2 + 4, 2, 2 + 64, 22}, {82 + 4, 2, 82 + 64, 22}};
    ExpectCells(h, "virtual_tree",
                {
                    {"top", [] {}, captions},
                    {"scrolled", [&] { SetBar(h, SB_VERT, 40, 8, 16); }, captions},
                    {"first_hot",
                     [&] {
                         SetBar(h, SB_VERT, 40, 8, 0);
                         tree->PointAtColumns(0, -1);
                     },
                     captions},
                    // Held down, the column is under the mouse as well.
                    {"first_pressed", [&] { tree->PointAtColumns(0, 0); }, captions},
                    {"second_pressed", [&] { tree->PointAtColumns(1, 1); }, captions},
                });
    adapter.reset();
}

// The MDI client of a skinned parent shows the parent's picture where it lies: the "MDIAREA"
// face, its client edge included.
TEST_F(FrameworkAdapterFaces, MdiClientArea) {
    TForm* parentForm = nullptr;
    app.CreateForm(parentForm);
    parentForm->SetFormStyle(fsMDIForm);
    parentForm->SetBounds(40, 30, 420, 300);
    parentForm->Show();
    display.PumpMessages();
    new TsSkinProvider(parentForm);
    display.PumpMessages();
    const HWND client = parentForm->ClientHandle();
    ASSERT_NE(GetAdapterOfWnd(client), nullptr);
    // The reference script's MDI_CLIENT_SIZE.
    const RECT r = test::WindowRect(client);
    EXPECT_EQ(r.right - r.left, 412);
    EXPECT_EQ(r.bottom - r.top, 269);
    Redraw(parentForm->Handle());
    test::FaceSheet sheet("mdi_client");
    test::ExpectFaceMatchesRef(client, "mdi_client_normal", {}, &sheet);
    delete parentForm;
    display.PumpMessages();
}

}  // namespace
}  // namespace parch
