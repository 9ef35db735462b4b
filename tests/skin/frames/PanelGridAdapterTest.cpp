// Framework panels, bit buttons and grids of other libraries on skinned forms: their adapters
// leave the chain in any order, paint from the skin, take the grid's published colours over
// while skinned and give every one of them back.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/Buttons.h"
#include "framework/ExtCtrls.h"
#include "framework/GraphicControls.h"
#include "framework/StdCtrls.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Rects.h"
#include "platform/win/ButtonClass.h"
#include "platform/win/Compositor.h"
#include "skin/engine/sControlPaint.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/frames/acDials.h"
#include "skin/frames/acEditAdapters.h"
#include "skin/frames/acGridAdapters.h"
#include "skin/frames/acPanelAdapters.h"
#include "tests/framework/FormFixture.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/platform/win/ControlTestSupport.h"
#include "tests/platform/win/MessageRecorder.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/frames/GridFixtures.h"
#include "tests/skin/frames/PanelFamiliesFixtures.h"

namespace parch {
namespace {

using test::TTestGrid;
// The test tree's column width; the header probe below steps two of these widths past the header's
// left edge.
constexpr int kTestTreeColumnWidthForTest = test::kTestTreeColumnWidth;

// Fills the family skin and the panel sections into its own manager and makes a 460×320 form. Each
// test then attaches its adapters by hand.
class PanelGridAdapters : public FormFixture {
protected:
    void SetUp() override {
        test::FillFamilySkin(manager);
        test::AddPanelSections(manager);
        // The skin tables are complete before the form exists, so any adapter made later finds
        // every section it may ask for.
        form = MakeForm(460, 320);
    }

    // A window-level subclasser placed before the adapter, counting what reaches the control.
    void WatchOwn(HWND h) { SetWindowSubclass(h, &test::CountOwnMessages, 77, reinterpret_cast<DWORD_PTR>(&own[h])); }

    TsSkinManager manager;
    TForm* form = nullptr;
    // One message log per watched window. std::map keeps each entry at a fixed address as more are
    // added, which matters because WatchOwn hands that address to the subclass as its reference
    // data.
    std::map<HWND, test::OwnProcedureLog> own;
};

// Places a test grid at 10,10 with a size of 200×150. It publishes the colours given, plus colours
// on named sub-objects. dataSource makes it data-aware, and optionsEh fills its options string.
TTestGrid* MakeGrid(TWinControl* parent, std::map<std::string, TColor> colors,
                    std::map<std::string, std::map<std::string, TColor>> objects = {}, bool dataSource = false,
                    std::string optionsEh = "") {
    auto* grid = new TTestGrid(parent, std::move(colors), std::move(objects), dataSource, std::move(optionsEh));
    grid->SetParent(parent);
    grid->SetBounds(10, 10, 200, 150);
    return grid;
}

// Like MakeTree below, but at a chosen left edge and built with the tree's one-argument
// constructor.
test::TTestVirtualTree* MakeTreeAt(TWinControl* parent, int left) {
    auto* tree = new test::TTestVirtualTree(parent);
    tree->SetParent(parent);
    tree->SetBounds(left, 10, 200, 150);
    return tree;
}

// ---------------------------------------------------------------------------------------------
// Sections and the class table

TEST(PanelSection, ChosenByTheBevels) {
    struct Row {
        TBevelCut outer, inner;
        TFormBorderStyle border;
        const char* section;
    };
    // Matching bevels keep the outer bevel's section, and a raised/lowered mix gives GROUPBOX. A
    // single border with no bevels counts as lowered, and an outer bevel of none or space falls to
    // CHECKBOX.
    const Row rows[] = {
        {bvRaised, bvNone, TFormBorderStyle::bsNone, "PANEL"},
        {bvRaised, bvRaised, TFormBorderStyle::bsNone, "PANEL"},
        {bvRaised, bvLowered, TFormBorderStyle::bsNone, "GROUPBOX"},
        {bvLowered, bvNone, TFormBorderStyle::bsNone, "PANEL_LOW"},
        {bvLowered, bvRaised, TFormBorderStyle::bsNone, "GROUPBOX"},
        {bvLowered, bvLowered, TFormBorderStyle::bsNone, "PANEL_LOW"},
        {bvNone, bvNone, TFormBorderStyle::bsSingle, "PANEL_LOW"},
        {bvNone, bvRaised, TFormBorderStyle::bsNone, "CHECKBOX"},
        {bvSpace, bvNone, TFormBorderStyle::bsNone, "CHECKBOX"},
    };
    // One panel serves every row, since each row sets all three inputs that the choice depends on.
    TPanel panel(nullptr);
    for (const Row& row : rows) {
        panel.SetBevelOuter(row.outer);
        panel.SetBevelInner(row.inner);
        panel.SetBorderStyle(row.border);
        EXPECT_EQ(PanelSectionByBevels(panel), row.section)
            << static_cast<int>(row.outer) << "/" << static_cast<int>(row.inner);
    }
}

// Both class names map to the Panel adapter kind with the same flags. The plain panel is given
// CHECKBOX and the silent-paint panel GROUPBOX.
TEST(PanelSection, DialogPanelClassesGetThePanelAdapter) {
    EXPECT_EQ(ChooseChildAdapter("tpanel", 0, 0, true).kind, TacAdapterKind::Panel);
    EXPECT_STREQ(ChooseChildAdapter("tpanel", 0, 0, true).section, "CHECKBOX");
    EXPECT_EQ(ChooseChildAdapter("tsilentpaintpanel", 0, 0, true).kind, TacAdapterKind::Panel);
    EXPECT_STREQ(ChooseChildAdapter("tsilentpaintpanel", 0, 0, true).section, "GROUPBOX");
}

// Readying the panel also restyles its contents. The label's red font becomes the global font
// colour and the label turns transparent, while the panel's yellow becomes the global colour.
TEST_F(PanelGridAdapters, ClassTableReadiesTheFrameworkPanelOfADialog) {
    auto* panel = Child<TPanel>(form, 10, 10, 120, 80);
    auto* label = Child<TLabel>(panel, 5, 5, 80, 16);
    label->Font().SetColor(clRed);
    label->SetTransparent(false);
    panel->SetColor(clYellow);
    Show(form);
    TacProvider factory;
    // The adapter comes from the provider and the class-table entry, not from a direct
    // constructor, so the kind-to-class mapping is tested too.
    std::unique_ptr<TacMainWnd> adapter(
        factory.MakeChildAdapter(panel->Handle(), ChooseChildAdapter("tpanel", 0, 0, true), &manager));
    // dynamic_cast proves the factory built a panel adapter and not some other adapter kind.
    auto* panelAdapter = dynamic_cast<TacPanelWnd*>(adapter.get());
    ASSERT_NE(panelAdapter, nullptr);
    EXPECT_EQ(panelAdapter->Panel(), panel);
    EXPECT_EQ(panelAdapter->Section(), "CHECKBOX");
    EXPECT_EQ(label->Font().Color(), manager.GetGlobalFontColor());
    EXPECT_TRUE(label->Transparent());
    EXPECT_EQ(panel->Color(), manager.GetGlobalColor());
}

// ---------------------------------------------------------------------------------------------
// Joining and leaving

struct ChainCase {
    const char* name;
    // Creates the control on the given form. The test deletes it itself, at a point that depends
    // on the teardown order.
    std::function<TWinControl*(TForm*)> make;
    // Attaches this family's adapter to the control's window. Resetting the returned pointer is
    // what makes the adapter leave.
    std::function<std::unique_ptr<TacMainWnd>(TWinControl*, TsSkinManager*)> adapt;
};

// Five families, each with a maker and its own adapter. The grid rows differ in data-awareness and
// options, so both grid adapters get exercised.
const std::vector<ChainCase>& ChainCases() {
    static const std::vector<ChainCase> cases = {
        {"panel",
         [](TForm* f) {
             auto* p = new TPanel(f);
             p->SetParent(f);
             p->SetBounds(10, 10, 150, 100);
             p->SetCaption("Panel");
             return p;
         },
         [](TWinControl* c, TsSkinManager* m) { return std::make_unique<TacPanelWnd>(c->Handle(), m, "", c); }},
        {"bit button",
         [](TForm* f) {
             auto* b = new TBitBtn(f);
             b->SetParent(f);
             b->SetBounds(10, 10, 100, 30);
             b->SetKind(bkOK);
             return b;
         },
         [](TWinControl* c, TsSkinManager* m) { return std::make_unique<TacBitBtnWnd>(c->Handle(), m, "", c); }},
        {"grid",
         [](TForm* f) {
             return MakeGrid(f, {{"FixedColor", clBtnFace}}, {}, true);
         },
         [](TWinControl* c, TsSkinManager* m) { return std::make_unique<TacGridWnd>(c->Handle(), m, "", true, c); }},
        {"grid with options",
         [](TForm* f) {
             return MakeGrid(f, {{"FixedColor", clBtnFace}}, {}, false, "dghFixed3D");
         },
         [](TWinControl* c, TsSkinManager* m) { return std::make_unique<TacGridEhWnd>(c->Handle(), m, "", true, c); }},
        {"virtual tree",
         [](TForm* f) {
             auto* t = new test::TTestVirtualTree(f);
             t->SetParent(f);
             t->SetBounds(10, 10, 200, 150);
             return t;
         },
         [](TWinControl* c, TsSkinManager* m) {
             return std::make_unique<TacVirtualTreeViewWnd>(c->Handle(), m, "", true, c);
         }},
    };
    return cases;
}

// Counts a private message seen by a subclasser installed after both adapters, which places it in
// front of them in the chain.
struct FrontSeen {
    int seen = 0;
};

// Counts WM_USER + 7 and passes every message on, so everything behind it in the chain still
// receives its messages.
LRESULT PanelGridCountInFront(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    if (m == WM_USER + 7) ++reinterpret_cast<FrontSeen*>(ref)->seen;
    return DefSubclassProc(h, m, wp, lp);
}

// Runs each family through three teardown orders: the window first, the adapters in creation
// order, and the adapters in reverse. In every order the window's own procedure must see
// WM_DESTROY and WM_NCDESTROY exactly once.
TEST_F(PanelGridAdapters, EveryAdapterLeavesInAnyOrder) {
    Show(form);
    for (const ChainCase& c : ChainCases())
        for (int order = 0; order < 3; ++order) {
            SCOPED_TRACE(std::string(c.name) + " order " + std::to_string(order));
            TWinControl* control = c.make(form);
            const HWND h = control->Handle();
            WatchOwn(h);
            std::unique_ptr<TacMainWnd> adapter = c.adapt(control, &manager);
            // A second adapter of another family behind it, and a subclasser in front.
            auto second = std::make_unique<TacEditWnd>(h, &manager, "EDIT", false);
            FrontSeen front;
            // The reference data points at a local that lives until the control is deleted later
            // in the same iteration.
            SetWindowSubclass(h, &PanelGridCountInFront, 5, reinterpret_cast<DWORD_PTR>(&front));
            display.PumpMessages();
            // With both adapters joined, the window must answer the is-skinned command with 1
            // before any teardown begins.
            ASSERT_EQ(SendMessage(h, SkinCommandMessage, MAKEWPARAM(0, kCmdIsSkinned), 0), 1);
            // A reference into the map entry that WatchOwn created. It stays valid because
            // std::map does not move its entries.
            const test::OwnProcedureLog& log = own[h];
            if (order == 0) {
                // The window goes first; both adapters notice and are freed afterwards.
                delete control;
                // The second adapter already counts itself destroyed before its owner frees it, so
                // both resets below run after the window is gone.
                EXPECT_TRUE(second->Destroyed());
                adapter.reset();
                second.reset();
            } else {
                if (order == 1) {
                    adapter.reset();
                    second.reset();
                } else {
                    second.reset();
                    adapter.reset();
                }
                // Whichever adapter left first, once both are gone the adapter property must be
                // off the window.
                EXPECT_EQ(GetProp(h, kAdapterProperty), nullptr);
                // A message sent now must pass the front subclasser once and reach the control's
                // own log once. This shows that neither leaving adapter dropped a link or
                // duplicated one.
                SendMessage(h, WM_USER + 7, 0, 0);
                EXPECT_EQ(front.seen, 1);
                EXPECT_EQ(log.Count(WM_USER + 7), 1);
                // Pending messages are handled before the control goes, so no queued message
                // arrives at a deleted window.
                display.PumpMessages();
                delete control;
            }
            EXPECT_EQ(log.Count(WM_DESTROY), 1);
            EXPECT_EQ(log.Count(WM_NCDESTROY), 1);
            display.PumpMessages();
        }
}

// ---------------------------------------------------------------------------------------------
// Panels

TEST_F(PanelGridAdapters, PanelIsPaintedFromItsSectionAndPaintsItselfAgainAfterwards) {
    auto* raised = Child<TPanel>(form, 10, 10, 160, 90);
    raised->SetCaption("");
    auto* lowered = Child<TPanel>(form, 190, 10, 160, 90);
    lowered->SetCaption("");
    lowered->SetBevelOuter(bvLowered);
    Show(form);
    // The raised panel's own face before any adapter joins, kept so it can be compared after that
    // adapter leaves.
    const COLORREF own = WindowPixels(form).At(raised, 40, 40);
    auto raisedAdapter = std::make_unique<TacPanelWnd>(raised->Handle(), &manager, "", raised);
    auto loweredAdapter = std::make_unique<TacPanelWnd>(lowered->Handle(), &manager, "", lowered);
    display.PumpMessages();
    {
        WindowPixels pixels(form);
        // A default panel is raised and so is painted from PANEL; the lowered one is painted from
        // PANEL_LOW.
        EXPECT_EQ(pixels.At(raised, 40, 40), test::PanelColour("PANEL"));
        EXPECT_EQ(pixels.At(lowered, 40, 40), test::PanelColour("PANEL_LOW"));
    }
    // Only the raised panel's adapter leaves. After a pump it must paint exactly its own face
    // again.
    raisedAdapter.reset();
    display.PumpMessages();
    EXPECT_EQ(WindowPixels(form).At(raised, 40, 40), own);
}

// A bordered panel printed shows as the screen does: its face at its place inside the border,
// no ring of the window left out, and its child windows when the print asks for them. The
// form's picture for an animation prints each control alone and its children after it.
TEST_F(PanelGridAdapters, BorderedPanelPrintsAsTheScreenShowsIt) {
    auto* panel = Child<TPanel>(form, 10, 10, 200, 120);
    panel->SetCaption("");
    panel->SetBorderStyle(bsSingle);
    auto* inner = Child<TPanel>(panel, 20, 20, 80, 40);
    inner->SetCaption("");
    inner->SetBevelOuter(bvLowered);
    Show(form);
    auto adapter = std::make_unique<TacPanelWnd>(panel->Handle(), &manager, "", panel);
    auto innerAdapter = std::make_unique<TacPanelWnd>(inner->Handle(), &manager, "", inner);
    // RDW_FRAME and RDW_ALLCHILDREN repaint the border and the inner panel with both adapters in
    // place before the screen is read.
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    display.PumpMessages();
    const RECT r = test::WindowRect(panel->Handle());
    const int width = r.right - r.left, height = r.bottom - r.top;
    // A window wider than its client area proves there is a border ring for the print to cover.
    ASSERT_GT(width - panel->ClientWidth(), 0) << "the panel has a border";
    // Screen captured once, before either print, and used as the reference for both.
    const test::ScreenShot shot;
    const std::vector<std::pair<const char*, std::function<void(TBitmap&)>>> prints = {
        {"print with its children",
         [&](TBitmap& picture) {
             SendMessage(panel->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(picture.Canvas().Handle()),
                         PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
         }},
        {"the form picture's print", [&](TBitmap& picture) { PaintControlToBitmap(picture, *panel, 0, 0, nullptr); }},
    };
    for (const auto& [name, print] : prints) {
        SCOPED_TRACE(name);
        // Filled with magenta first, so any pixel the print leaves unpainted differs from the
        // screen and is counted.
        TBitmap picture(width, height, pf32bit);
        picture.Canvas().Brush().SetColor(static_cast<TColor>(RGB(255, 0, 255)));
        picture.Canvas().FillRect(RECT{0, 0, width, height});
        print(picture);
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                differing += (GetPixel(picture.Canvas().Handle(), x, y) & 0xFFFFFF) != shot.Pixel(r.left + x, r.top + y);
        EXPECT_EQ(differing, 0) << "of " << width * height << " pixels differ from the screen";
    }
    innerAdapter.reset();
    adapter.reset();
}

// A windowless control that keeps the skin commands it hears.
class TSkinCommandHearer : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    // The HIWORD of each skin command's wParam, in the order received. Having no window, the
    // control hears these only through WndProc.
    std::vector<int> heard;

protected:
    void WndProc(TMessage& message) override {
        if (message.Msg == SkinCommandMessage) heard.push_back(HIWORD(static_cast<DWORD>(message.WParam)));
        TGraphicControl::WndProc(message);
    }
};

// A skin change passed on by a framework panel's adapter reaches the panel's windowless
// children as well as its windows.
TEST_F(PanelGridAdapters, SkinChangesReachThePanelsWindowlessChildren) {
    auto* panel = Child<TPanel>(form, 10, 10, 200, 100);
    panel->SetCaption("");
    auto* hearer = Child<TSkinCommandHearer>(panel, 10, 10, 20, 20);
    Show(form);
    auto adapter = std::make_unique<TacPanelWnd>(panel->Handle(), &manager, "", panel);
    display.PumpMessages();
    // Commands heard while the adapter joined are discarded, so only the refresh sent below is
    // checked.
    hearer->heard.clear();
    SendMessage(panel->Handle(), SkinCommandMessage, SkinCommandWParam(scRefreshFromSkin),
                reinterpret_cast<LPARAM>(&manager));
    // Exactly one entry: the adapter passed the refresh on once, and with its code intact.
    EXPECT_EQ(hearer->heard, std::vector<int>{scRefreshFromSkin});
}

TEST_F(PanelGridAdapters, PanelCaptionFollowsItsText) {
    auto* panel = Child<TPanel>(form, 10, 10, 200, 60);
    panel->SetCaption("");
    Show(form);
    auto adapter = std::make_unique<TacPanelWnd>(panel->Handle(), &manager, "PANEL", panel);
    display.PumpMessages();
    // Counts pixels in rows 20 to 39 across the first 200 columns that differ from the PANEL face,
    // which is where caption text would show.
    const auto inkIn = [&](TControl* control) {
        WindowPixels pixels(form);
        int ink = 0;
        for (int x = 0; x < 200; ++x)
            for (int y = 20; y < 40; ++y) ink += pixels.At(control, x, y) != test::PanelColour("PANEL");
        return ink;
    };
    // With an empty caption, the band is plain face.
    EXPECT_EQ(inkIn(panel), 0);
    // Only the caption changes and nothing repaints explicitly; the pump alone must bring the
    // text.
    panel->SetCaption("Caption of the panel");
    display.PumpMessages();
    EXPECT_GT(inkIn(panel), 0);
}

// ---------------------------------------------------------------------------------------------
// Bit buttons

TEST_F(PanelGridAdapters, BitButtonGlyphGoesWhereTheLayoutSays) {
    auto* button = Child<TBitBtn>(form, 10, 10, 120, 40);
    button->SetCaption("Go");
    button->Glyph().SetSize(16, 16);
    button->Glyph().SetPixelFormat(pf24bit);
    Show(form);
    auto adapter = std::make_unique<TacBitBtnWnd>(button->Handle(), &manager, "", button);
    display.PumpMessages();
    struct Row {
        TButtonLayout layout;
        // The glyph against the caption.
        std::function<bool(RECT glyph, RECT caption)> placed;
    };
    // Each layout is checked against the caption rectangle's midpoint. For example, blGlyphLeft
    // needs the glyph's right edge at or before the caption's horizontal middle.
    const Row rows[] = {
        {blGlyphLeft, [](RECT g, RECT c) { return g.right <= c.left + (c.right - c.left) / 2; }},
        {blGlyphRight, [](RECT g, RECT c) { return g.left >= c.left + (c.right - c.left) / 2; }},
        {blGlyphTop, [](RECT g, RECT c) { return g.bottom <= c.top + (c.bottom - c.top) / 2; }},
        {blGlyphBottom, [](RECT g, RECT c) { return g.top >= c.top + (c.bottom - c.top) / 2; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.layout));
        button->SetLayout(row.layout);
        // No pump after SetLayout, so GlyphRect must reflect the new layout at once.
        const RECT glyph = adapter->GlyphRect();
        EXPECT_EQ(glyph.right - glyph.left, 16);
        EXPECT_EQ(glyph.bottom - glyph.top, 16);
        EXPECT_TRUE(row.placed(glyph, adapter->BitCaptionRect()));
    }
    // Several glyph images side by side: one of them is the glyph.
    button->Glyph().SetSize(64, 16);
    // A 64-wide strip of 4 images makes each one 64 / 4 = 16 wide, so the glyph place stays 16
    // wide.
    button->SetNumGlyphs(4);
    const RECT glyph = adapter->GlyphRect();
    EXPECT_EQ(glyph.right - glyph.left, 16);
}

TEST_F(PanelGridAdapters, PlainButtonImageSitsLeftOfTheCaption) {
    Show(form);
    HWND button = CreateWindowEx(0, "Button", "Image", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 140, 40,
                                 form->Handle(), nullptr, nullptr, nullptr);
    // A 20×12 bitmap with no bits supplied; only its size matters to the layout.
    HBITMAP image = CreateBitmap(20, 12, 1, 32, nullptr);
    SendMessage(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
    // No framework control is passed, so the glyph size must come from the image the button was
    // given through BM_SETIMAGE.
    auto adapter = std::make_unique<TacBitBtnWnd>(button, &manager, "");
    // The image's own size, though nothing set a separate dimension on it.
    const RECT glyph = adapter->GlyphRect();
    EXPECT_EQ(glyph.right - glyph.left, 20);
    EXPECT_EQ(glyph.bottom - glyph.top, 12);
    // The image ends exactly two pixels left of the caption's left edge.
    EXPECT_EQ(glyph.right, adapter->BitCaptionRect().left - 2);
    adapter.reset();
    DestroyWindow(button);
    DeleteObject(image);
}

TEST_F(PanelGridAdapters, BitButtonWithoutGlyphHasNoGlyphPlace) {
    auto* button = Child<TBitBtn>(form, 10, 10, 120, 40);
    button->SetCaption("Plain");
    Show(form);
    auto adapter = std::make_unique<TacBitBtnWnd>(button->Handle(), &manager, "", button);
    // No glyph set and no kind set, so the adapter reports an empty glyph place.
    const RECT glyph = adapter->GlyphRect();
    EXPECT_TRUE(IsRectEmpty(&glyph));
}

TEST_F(PanelGridAdapters, BitButtonOfAKindShowsTheKindsGlyphUnlessItHasItsOwn) {
    struct Row {
        TBitBtnKind kind;
        COLORREF mark;  // the colour the kind's picture is drawn in
    };
    const Row rows[] = {{bkOK, ColorToRGB(clGreen)}, {bkCancel, ColorToRGB(clRed)}, {bkClose, ColorToRGB(clMaroon)}};
    std::vector<TBitBtn*> buttons;
    // Three buttons 110 apart and each 100 wide, so they sit side by side without overlapping.
    for (int i = 0; i < 3; ++i) {
        buttons.push_back(Child<TBitBtn>(form, 10 + 110 * i, 10, 100, 32));
        buttons.back()->SetKind(rows[i].kind);
    }
    Show(form);
    std::vector<std::unique_ptr<TacBitBtnWnd>> adapters;
    for (TBitBtn* button : buttons)
        adapters.push_back(std::make_unique<TacBitBtnWnd>(button->Handle(), &manager, "", button));
    // RDW_UPDATENOW and the pump ensure all three faces are painted before the pixels are read.
    RedrawWindow(form->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();
    WindowPixels pixels(form);
    // Counts pixels of the given colour inside a rectangle given in the button's window
    // coordinates.
    auto marksIn = [&](TBitBtn* button, RECT r, COLORREF mark) {
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) count += pixels.AtWindow(button, x, y) == mark ? 1 : 0;
        return count;
    };
    for (size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(BitBtnCaption(rows[i].kind));
        const RECT glyph = adapters[i]->GlyphRect();
        const TBitmap& shown = buttons[i]->ShownGlyph();
        // Each button got a kind but no glyph of its own, yet the kind supplies a picture to show.
        ASSERT_FALSE(shown.Empty());
        EXPECT_EQ(glyph.right - glyph.left, shown.Width());
        EXPECT_EQ(glyph.bottom - glyph.top, shown.Height());
        // Left of the caption, and the kind's picture on the skinned face.
        EXPECT_LE(glyph.right, adapters[i]->BitCaptionRect().left +
                                   (adapters[i]->BitCaptionRect().right - adapters[i]->BitCaptionRect().left) / 2);
        // More than four pixels in the kind's colour shows that the kind's picture was drawn, not
        // just a stray pixel.
        EXPECT_GT(marksIn(buttons[i], glyph, rows[i].mark), 4);
        // The glyph's see-through corner shows the face beside it.
        EXPECT_EQ(pixels.AtWindow(buttons[i], glyph.left, glyph.top),
                  pixels.AtWindow(buttons[i], glyph.left - 1, glyph.top));
        EXPECT_NE(pixels.AtWindow(buttons[i], glyph.left, glyph.top), ColorToRGB(clOlive));
    }
    // A glyph of its own wins over the kind's.
    TBitBtn* own = buttons[0];
    // A 12×10 glyph of the OK button's own replaces the kind's picture, and GlyphRect follows its
    // 12-pixel width.
    own->Glyph().SetSize(12, 10);
    own->Glyph().SetPixelFormat(pf24bit);
    EXPECT_EQ(adapters[0]->GlyphRect().right - adapters[0]->GlyphRect().left, 12);
    EXPECT_EQ(own->ShownNumGlyphs(), own->NumGlyphs());
    adapters.clear();
}

// ---------------------------------------------------------------------------------------------
// Grids

TEST(GridColorProperties, ReadAsRgbAndSkippedWhenMissing) {
    TTestGrid grid(nullptr, {{"FixedColor", clBtnFace}, {"TitleColor", static_cast<TColor>(RGB(1, 2, 3))}});
    EXPECT_EQ(GetColorPropIfExists(grid, "FixedColor"), ColorToRGB(clBtnFace));
    EXPECT_EQ(GetColorPropIfExists(grid, "TitleColor"), RGB(1, 2, 3));
    // A property the grid does not publish reads as 0, and setting it does nothing. A published
    // one, like TitleColor, is set.
    EXPECT_EQ(GetColorPropIfExists(grid, "FooterColor"), 0u);
    SetColorPropIfExists(grid, "FooterColor", clRed);
    SetColorPropIfExists(grid, "TitleColor", clRed);
    EXPECT_EQ(grid.ColorOf("TitleColor"), clRed);
}

// Three distinct colours, so each restored value can be traced to the property it came from.
constexpr TColor kOwnA = static_cast<TColor>(RGB(11, 12, 13));
constexpr TColor kOwnB = static_cast<TColor>(RGB(21, 22, 23));
constexpr TColor kOwnC = static_cast<TColor>(RGB(31, 32, 33));
// FixedGradientFrom starts at this value, yet after the adapter leaves the test expects clBtnFace
// there and not kNoColor.
constexpr TColor kNoColor = static_cast<TColor>(0x1FFFFFFF);

TEST_F(PanelGridAdapters, GridColoursTakeTheSkinAndComeBack) {
    const TColor global = manager.GetGlobalColor();
    const TColor hot = manager.GetGlobalHotColor();
    const TColor font = manager.GetGlobalFontColor();
    const auto border = static_cast<TColor>(manager.SkinData().BorderColor);
    // The grid-line colours are the hot colour mixed with the edit font colour: factor 0.7 for the
    // look grid and 0.8 for the line-colour grid.
    const TColor lines7 = MixColorsByFactor(hot, manager.GetEditFontColor(), 0.7);
    const TColor lines8 = MixColorsByFactor(hot, manager.GetEditFontColor(), 0.8);
    auto* look = MakeGrid(form,
                          {{"FixedColor", kOwnA},
                           {"GridLineColor", kOwnB},
                           {"GridFixedLineColor", kOwnC},
                           {"SelectionColor", kOwnA},
                           {"SelectionTextColor", kOwnB},
                           {"IndicatorIconColor", kOwnC}},
                          {{"ControlLook",
                            {{"FixedGradientFrom", kNoColor},
                             {"FixedGradientTo", kOwnA},
                             {"FixedGradientMirrorFrom", kOwnB},
                             {"FixedGradientMirrorTo", kOwnC}}},
                           {"TitleFont", {{"Color", kOwnA}}},
                           {"FixedFont", {{"Color", kOwnB}}}});
    // Line colours without a "ControlLook" belong to some other meaning: left alone.
    auto* lineColors =
        MakeGrid(form, {{"GridLineColor", kOwnB}, {"FooterColor", kOwnC}},
                 {{"LineColors", {{"FixedColor", kOwnA}, {"DataColor", kOwnB}, {"ShadowColor", kOwnC}}}});
    // Keeps the two 200-wide grids apart: one spans 10 to 210 and the other 230 to 430.
    lineColors->SetLeft(230);
    Show(form);
    auto lookAdapter = std::make_unique<TacGridWnd>(look->Handle(), &manager, "", true, look);
    auto linesAdapter = std::make_unique<TacGridWnd>(lineColors->Handle(), &manager, "", true, lineColors);
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();

    struct Row {
        TTestGrid* grid;
        const char* object;  // nullptr: the grid's own property
        const char* name;
        TColor skinned;
        TColor restored;
    };
    const Row rows[] = {
        {look, nullptr, "FixedColor", global, kOwnA},
        {look, nullptr, "GridLineColor", lines7, kOwnB},
        {look, nullptr, "GridFixedLineColor", border, kOwnC},
        {look, nullptr, "SelectionColor", manager.GetSelectionColor(true), kOwnA},
        {look, nullptr, "SelectionTextColor", manager.GetSelectionFontColor(true), kOwnB},
        {look, nullptr, "IndicatorIconColor", static_cast<TColor>(test::FamilySectionColours()[0].font), kOwnC},
        {look, "ControlLook", "FixedGradientFrom", MixColorsByFactor(global, hot, 0.5), clBtnFace},
        {look, "ControlLook", "FixedGradientTo", global, kOwnA},
        {look, "ControlLook", "FixedGradientMirrorFrom", MixColorsByFactor(global, clBlack, 0.95), kOwnB},
        {look, "ControlLook", "FixedGradientMirrorTo", MixColorsByFactor(global, clWhite, 0.9), kOwnC},
        // Two fonts, each keeping its own colour.
        {look, "TitleFont", "Color", font, kOwnA},
        {look, "FixedFont", "Color", font, kOwnB},
        {lineColors, nullptr, "GridLineColor", kOwnB, kOwnB},
        {lineColors, nullptr, "FooterColor", static_cast<TColor>(0), kOwnC},
        {lineColors, "LineColors", "FixedColor", border, kOwnA},
        {lineColors, "LineColors", "DataColor", lines8, kOwnB},
        // Shadow lines come back in the data lines' colour.
        {lineColors, "LineColors", "ShadowColor", MixColorsByFactor(hot, manager.GetEditFontColor(), 0.8), kOwnB},
    };
    // Reads either the grid's own property or a property of a named sub-object, depending on
    // row.object.
    const auto value = [](const Row& row) {
        return row.object ? row.grid->ObjectColor(row.object, row.name) : row.grid->ColorOf(row.name);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.object ? row.object : "") + "." + row.name);
        EXPECT_EQ(value(row), row.skinned);
    }
    // Both adapters leave before any restored value is read, so the second loop checks the final
    // state only.
    lookAdapter.reset();
    linesAdapter.reset();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.object ? row.object : "") + "." + row.name + " restored");
        EXPECT_EQ(value(row), row.restored);
    }
}

// A control that publishes a colour of its own for while it has the focus shows the skin's
// colour then too, and gets its own back when the adapter leaves.
TEST_F(PanelGridAdapters, OwnFocusColourTakesTheSkinsAndComesBack) {
    // A grid that publishes FocusColor, adapted here through the edit family.
    auto* grid = MakeGrid(form, {{"FocusColor", kOwnA}});
    Show(form);
    auto adapter = std::make_unique<TacEditWnd>(grid->Handle(), &manager, "EDIT", true, grid);
    RedrawWindow(grid->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    display.PumpMessages();
    // The grid's colour must differ from kOwnA; otherwise the next check could pass without
    // FocusColor ever changing.
    ASSERT_NE(grid->Color(), kOwnA);
    EXPECT_EQ(grid->ColorOf("FocusColor"), grid->Color()) << "the skin's colour, focused or not";
    adapter.reset();
    EXPECT_EQ(grid->ColorOf("FocusColor"), kOwnA);
}

TEST_F(PanelGridAdapters, OwnColoursSurviveTheSkinGoingAndComingBack) {
    auto* grid =
        MakeGrid(form, {{"FixedColor", kOwnA}}, {{"LineColors", {{"DataColor", kOwnB}, {"ShadowColor", kOwnC}}}});
    test::TTestVirtualTree* tree = MakeTreeAt(form, 230);
    Show(form);
    auto gridAdapter = std::make_unique<TacGridWnd>(grid->Handle(), &manager, "", true, grid);
    auto treeAdapter = std::make_unique<TacVirtualTreeViewWnd>(tree->Handle(), &manager, "", true, tree);
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();
    // Sends the same skin command to the grid and the tree, with the manager as lParam.
    const auto command = [&](int which) {
        for (HWND h : {grid->Handle(), tree->Handle()})
            SendMessage(h, SkinCommandMessage, MAKEWPARAM(0, which), reinterpret_cast<LPARAM>(&manager));
    };
    // Two rounds of removal then refresh. The second removal must still restore kOwnA rather than
    // save the skin's colour as the program's own.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        command(kCmdSkinRemoved);
        EXPECT_EQ(grid->ColorOf("FixedColor"), kOwnA);
        // Removing the skin also gives the tree its black file text back and clears the draw event
        // the adapter set.
        EXPECT_EQ(tree->vetColors_.Get("FileTextColor"), clBlack);
        EXPECT_EQ(tree->onDraw_, nullptr);
        // A refresh brings the skin's colours and the tree's draw event back while the adapters
        // are still attached.
        command(kCmdRefresh);
        EXPECT_EQ(grid->ColorOf("FixedColor"), manager.GetGlobalColor());
        EXPECT_NE(tree->onDraw_, nullptr);
    }
    gridAdapter.reset();
    treeAdapter.reset();
    EXPECT_EQ(grid->ColorOf("FixedColor"), kOwnA);
    EXPECT_EQ(grid->ObjectColor("LineColors", "DataColor"), kOwnB);
    // ShadowColor comes back as kOwnB, the data lines' colour, not as its own kOwnC.
    EXPECT_EQ(grid->ObjectColor("LineColors", "ShadowColor"), kOwnB);
    EXPECT_EQ(tree->vetColors_.Get("FileTextColor"), clBlack);
    EXPECT_EQ(tree->header_.Value("Options"), "hoVisible");
}

TEST_F(PanelGridAdapters, GridWithoutNamedPropertiesGetsOnlyTheFrame) {
    auto* grid = MakeGrid(form, {});
    Show(form);
    // The grid's own top-left pixel before the adapter joins, kept for comparison once it has
    // joined.
    const COLORREF ownCorner = WindowPixels(form).AtWindow(grid, 0, 0);
    auto adapter = std::make_unique<TacGridWnd>(grid->Handle(), &manager, "", true, grid);
    RedrawWindow(grid->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    display.PumpMessages();
    EXPECT_NE(WindowPixels(form).AtWindow(grid, 0, 0), ownCorner);
    // The grid publishes no colour, so nothing is saved. Only the frame changes, and the grid
    // still paints its own client area.
    EXPECT_TRUE(adapter->SavedColors().empty());
    EXPECT_GT(grid->PaintCount(), 0);
}

TEST_F(PanelGridAdapters, ThumbDragEndOnDataAwareGridSendsTheFinalPosition) {
    struct Row {
        const char* name;
        std::function<TTestGrid*(TForm*)> make;
        std::vector<int> codes;
        int topRow;
    };
    // The data-aware grid gets an SB_THUMBPOSITION inserted before SB_ENDSCROLL. The grid that
    // scrolls itself and the plain grid see only the track and the end. All three end at row 40.
    const Row rows[] = {
        {"data-aware",
         [](TForm* f) { return MakeGrid(f, {}, {}, true); },
         {SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL},
         40},
        {"data-aware that scrolls itself",
         [](TForm* f) {
             auto* g = new test::TwwDBGrid(f, {}, {}, true);
             g->SetParent(f);
             g->SetBounds(10, 10, 200, 150);
             return g;
         },
         {SB_THUMBTRACK, SB_ENDSCROLL},
         40},
        {"plain", [](TForm* f) { return MakeGrid(f, {}); }, {SB_THUMBTRACK, SB_ENDSCROLL}, 40},
    };
    Show(form);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTestGrid* grid = row.make(form);
        display.PumpMessages();
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        // Range 0 to 100 with a page of 10 allows positions up to 100 − 10 + 1 = 91, so 40 is well
        // inside.
        info.nMax = 100;
        info.nPage = 10;
        SetScrollInfo(grid->Handle(), SB_VERT, &info, true);
        auto adapter = std::make_unique<TacGridWnd>(grid->Handle(), &manager, "", true, grid);
        display.PumpMessages();
        // What a drag of the skinned bar's thumb sends, then its end.
        SendScrollCommand(grid->Handle(), WM_VSCROLL, SB_THUMBTRACK, 40);
        SendMessage(grid->Handle(), WM_VSCROLL, SB_ENDSCROLL, 0);
        EXPECT_EQ(grid->ScrollCodes(), row.codes);
        EXPECT_EQ(grid->TopRow(), row.topRow);
        EXPECT_EQ(GetScrollPos(grid->Handle(), SB_VERT), 40);
        // The adapter leaves before the grid is deleted, on every row.
        adapter.reset();
        delete grid;
    }
}

TEST_F(PanelGridAdapters, PrintedGridShowsItsCellsInsideTheSkinnedFrame) {
    auto* grid = MakeGrid(form, {{"FixedColor", kOwnA}});
    Show(form);
    auto adapter = std::make_unique<TacGridWnd>(grid->Handle(), &manager, "", true, grid);
    display.PumpMessages();
    HDC dc = CreateCompatibleDC(nullptr);
    // A 32-bit bitmap the size of the whole window, so the print can include the non-client frame.
    HBITMAP picture = CreateBitmap(grid->Width(), grid->Height(), 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    SendMessage(grid->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_NONCLIENT);
    // The skinned frame's width, used to find where the cells begin inside it.
    const int edge = adapter->FrameWidth();
    // The fixed row, in the skin's colour, starts right inside the frame.
    EXPECT_EQ(GetPixel(dc, edge + 3, edge + 3), ColorToRGB(manager.GetGlobalColor()));
    EXPECT_NE(GetPixel(dc, 0, 0), ColorToRGB(manager.GetGlobalColor()));
    // The original bitmap goes back into the DC before the picture is deleted, as GDI requires for
    // a selected bitmap.
    SelectObject(dc, old);
    DeleteObject(picture);
    DeleteDC(dc);
}

TEST_F(PanelGridAdapters, OptionsOfOldThemedSystemsStayAsTheGridHasThem) {
    // Only systems before version 6 had their 3-D fixed cells switched off; this one reports 6.1.
    auto* grid = MakeGrid(form, {{"FixedColor", kOwnA}}, {}, false, "dghFixed3D,dghHighlightFocus");
    Show(form);
    auto adapter = std::make_unique<TacGridEhWnd>(grid->Handle(), &manager, "", true, grid);
    RedrawWindow(grid->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    display.PumpMessages();
    // The options string stays exactly as set, while the fixed colour still takes the skin's
    // colour.
    EXPECT_EQ(grid->OptionsEh(), "dghFixed3D,dghHighlightFocus");
    EXPECT_EQ(grid->ColorOf("FixedColor"), manager.GetGlobalColor());
    adapter.reset();
    EXPECT_EQ(grid->ColorOf("FixedColor"), kOwnA);
}

// ---------------------------------------------------------------------------------------------
// Virtual trees

using test::TTestVirtualTree;

// Places a test tree at 10,10 with a size of 240×150 and the given header options.
TTestVirtualTree* MakeTree(TWinControl* parent, const std::string& headerOptions = "hoVisible") {
    auto* tree = new TTestVirtualTree(parent, headerOptions);
    tree->SetParent(parent);
    tree->SetBounds(10, 10, 240, 150);
    return tree;
}

TEST_F(PanelGridAdapters, TreeHeaderEventsComeAndGoWithTheSkin) {
    struct Row {
        const char* name;
        bool programPainter;
        const char* headerOptions;
        bool installed;
    };
    // The adapter installs its header events unless the program already has a painter. An
    // owner-draw option already present does not stop it.
    const Row rows[] = {
        {"no painter", false, "hoVisible", true},
        {"owner-drawn already", false, "hoVisible,hoOwnerDraw", true},
        {"program's painter", true, "hoVisible", false},
    };
    Show(form);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTestVirtualTree* tree = MakeTree(form, row.headerOptions);
        int programCalls = 0;
        // The painter counts through a captured local. Because it stays set after the adapter
        // leaves, the tree is deleted before that local goes out of scope.
        if (row.programPainter) tree->onDraw_ = [&](TacHeaderPaintInfo&, unsigned) { ++programCalls; };
        display.PumpMessages();
        auto adapter = std::make_unique<TacVirtualTreeViewWnd>(tree->Handle(), &manager, "", true, tree);
        RedrawWindow(tree->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
        display.PumpMessages();
        EXPECT_EQ(adapter->HeaderEventsInstalled(), row.installed);
        EXPECT_EQ(tree->onQuery_ != nullptr, row.installed);
        EXPECT_TRUE(tree->onDraw_ != nullptr);
        // hoOwnerDraw is present while skinned if the adapter installed its events or if the
        // options already had it.
        EXPECT_EQ(tree->header_.Value("Options").find("hoOwnerDraw") != std::string::npos,
                  row.installed || std::string(row.headerOptions).find("hoOwnerDraw") != std::string::npos);
        adapter.reset();
        // Only what the skin put there goes: a program's painter stays, and keeps being called.
        EXPECT_EQ(tree->onDraw_ != nullptr, row.programPainter);
        EXPECT_EQ(tree->onQuery_, nullptr);
        EXPECT_EQ(tree->header_.Value("Options"), row.headerOptions);
        if (row.programPainter) {
            // Owner draw is switched on by hand, so a repaint must go to the program's painter,
            // which still counts calls.
            tree->header_.Set("Options", "hoVisible,hoOwnerDraw");
            const int before = programCalls;
            RedrawWindow(tree->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
            display.PumpMessages();
            EXPECT_GT(programCalls, before);
        }
        delete tree;
    }
}

TEST_F(PanelGridAdapters, TreeColoursTakeTheSkinAndComeBackAsTheyWere) {
    TTestVirtualTree* tree = MakeTree(form);
    const TColor ownHeader = static_cast<TColor>(RGB(40, 50, 60));
    // The header's colour is stored as the decimal text of the TColor value.
    tree->header_.Set("Color", std::to_string(static_cast<int>(ownHeader)));
    Show(form);
    auto adapter = std::make_unique<TacVirtualTreeViewWnd>(tree->Handle(), &manager, "", true, tree);
    RedrawWindow(tree->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    display.PumpMessages();
    const auto editFont = static_cast<TColor>(test::FamilySectionColours()[0].font);
    EXPECT_EQ(tree->vetColors_.Get("FileTextColor"), editFont);
    EXPECT_EQ(tree->vetColors_.Get("FolderTextColor"), editFont);
    EXPECT_EQ(tree->vetColors_.Get("CompressedTextColor"), editFont);
    EXPECT_EQ(tree->paintInfoColumn_.Get("Color"), manager.GetGlobalColor());
    // Style is 1 while skinned and returns to 0 when the adapter leaves.
    EXPECT_EQ(static_cast<int>(tree->paintInfoColumn_.Get("Style")), 1);
    EXPECT_EQ(tree->header_.Int("Color"), static_cast<int>(manager.GetGlobalHotColor()));
    EXPECT_EQ(tree->headerFont_.Get("Color"), manager.GetGlobalFontColor());
    EXPECT_FALSE(tree->themed_);
    adapter.reset();
    EXPECT_EQ(tree->vetColors_.Get("FileTextColor"), clBlack);
    EXPECT_EQ(tree->vetColors_.Get("FolderTextColor"), clNavy);
    EXPECT_EQ(tree->vetColors_.Get("CompressedTextColor"), clBlue);
    EXPECT_EQ(tree->paintInfoColumn_.Get("Color"), clWindow);
    EXPECT_EQ(static_cast<int>(tree->paintInfoColumn_.Get("Style")), 0);
    // The program's own header colour, not a default one.
    EXPECT_EQ(tree->header_.Int("Color"), static_cast<int>(ownHeader));
    EXPECT_EQ(tree->headerFont_.Get("Color"), clBtnText);
    EXPECT_TRUE(tree->themed_);
}

TEST_F(PanelGridAdapters, TreeHeaderIsPaintedFromTheSkinOnScreenAndInPrint) {
    TTestVirtualTree* tree = MakeTree(form);
    Show(form);
    auto adapter = std::make_unique<TacVirtualTreeViewWnd>(tree->Handle(), &manager, "", true, tree);
    RedrawWindow(tree->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    display.PumpMessages();
    const RECT header = tree->HeaderRect();
    // Header columns are painted in the BUTTON family colour, and the header past them in the EDIT
    // colour.
    const COLORREF column = test::FamilyColour("BUTTON");
    const COLORREF rest = test::FamilyColour("EDIT");
    {
        WindowPixels pixels(form);
        EXPECT_EQ(pixels.AtWindow(tree, header.left + 40, header.bottom - 2), column);
        // Two column widths plus 20 from the header's left edge lands past the columns, where the
        // rest of the header shows.
        EXPECT_EQ(pixels.AtWindow(tree, header.left + 2 * kTestTreeColumnWidthForTest + 20, header.top + 10), rest);
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP picture = CreateBitmap(tree->Width(), tree->Height(), 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    // Printing into a memory DC must give the same header colour at the same place as the screen.
    SendMessage(tree->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_NONCLIENT);
    EXPECT_EQ(GetPixel(dc, header.left + 40, header.bottom - 2), column);
    // The rows start below the header.
    EXPECT_EQ(GetPixel(dc, header.left + 40, header.bottom + 5), ColorToRGB(clWindow));
    SelectObject(dc, old);
    DeleteObject(picture);
    DeleteDC(dc);
}

// ---------------------------------------------------------------------------------------------
// The picture

TEST_F(PanelGridAdapters, ContactSheet) {
    // Four bevel pairs whose panels each show, as their caption, the section chosen for them.
    const std::pair<TBevelCut, TBevelCut> bevels[] = {
        {bvRaised, bvNone}, {bvLowered, bvNone}, {bvRaised, bvLowered}, {bvNone, bvNone}};
    std::vector<std::unique_ptr<TacMainWnd>> adapters;
    int x = 10;
    for (const auto& [outer, inner] : bevels) {
        auto* panel = Child<TPanel>(form, x, 10, 100, 70);
        panel->SetBevelOuter(outer);
        panel->SetBevelInner(inner);
        panel->SetCaption(PanelSectionByBevels(*panel));
        x += 110;
    }
    auto* okButton = Child<TBitBtn>(form, 10, 100, 100, 32);
    okButton->SetKind(bkOK);
    auto* glyphButton = Child<TBitBtn>(form, 120, 100, 100, 48);
    glyphButton->SetCaption("Top");
    glyphButton->SetLayout(blGlyphTop);
    glyphButton->Glyph().SetSize(16, 16);
    glyphButton->Glyph().SetPixelFormat(pf24bit);
    // The glyph's bottom-left colour is its see-through one.
    glyphButton->Glyph().Canvas().Brush().SetColor(clWhite);
    glyphButton->Glyph().Canvas().FillRect(RECT{0, 0, 16, 16});
    glyphButton->Glyph().Canvas().Brush().SetColor(clRed);
    glyphButton->Glyph().Canvas().FillRect(RECT{3, 3, 13, 13});
    auto* disabled = Child<TBitBtn>(form, 230, 100, 100, 32);
    disabled->SetKind(bkCancel);
    disabled->SetEnabled(false);
    auto* grid = MakeGrid(form, {{"FixedColor", kOwnA}, {"GridLineColor", kOwnB}},
                          {{"ControlLook", {{"FixedGradientTo", kOwnA}}}});
    grid->SetBounds(10, 160, 200, 140);
    auto* tree = MakeTree(form);
    tree->SetBounds(230, 160, 220, 140);
    Show(form);
    // adapters[5] below assumes the form lists its controls in creation order: four panels, the OK
    // button, then the glyph button.
    for (int i = 0; i < form->ControlCount(); ++i) {
        auto* control = dynamic_cast<TWinControl*>(form->Controls(i));
        if (!control) continue;
        if (dynamic_cast<TPanel*>(control))
            adapters.push_back(std::make_unique<TacPanelWnd>(control->Handle(), &manager, "", control));
        else if (dynamic_cast<TBitBtn*>(control))
            adapters.push_back(std::make_unique<TacBitBtnWnd>(control->Handle(), &manager, "", control));
        else if (dynamic_cast<TTestVirtualTree*>(control))
            adapters.push_back(std::make_unique<TacVirtualTreeViewWnd>(control->Handle(), &manager, "", true, control));
        else if (dynamic_cast<TTestGrid*>(control))
            adapters.push_back(std::make_unique<TacGridWnd>(control->Handle(), &manager, "", true, control));
    }
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = 100;
    // Range 0 to 100, page 20 and position 30 on both grid bars and the tree's vertical bar, so
    // each skinned bar shows its thumb away from either end.
    info.nPage = 20;
    info.nPos = 30;
    SetScrollInfo(grid->Handle(), SB_VERT, &info, true);
    SetScrollInfo(grid->Handle(), SB_HORZ, &info, true);
    SetScrollInfo(tree->Handle(), SB_VERT, &info, true);
    RedrawWindow(form->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();
    WindowPixels pixels(form);
    EXPECT_TRUE(SavePng(pixels.Picture(), test::PicturePath("panel_grid_adapters-headless.png")));
    // Shown through SDL on a private X screen, the form looks as the headless screen drew it.
    HBITMAP shot = CaptureWindow(form->Handle());
    ASSERT_NE(shot, nullptr);
    // An empty result means every pixel on the X screen matched the headless screen's picture.
    EXPECT_EQ(onscreen::CompareWithScreen(form->Handle(), shot, "panel_grid_adapters"), "");
    DeleteObject(shot);
    // The grid's fixed row at 20,5 shows the global colour instead of its own kOwnA.
    EXPECT_EQ(pixels.At(grid, 20, 5), ColorToRGB(manager.GetGlobalColor()));
    auto* glyphAdapter = dynamic_cast<TacBitBtnWnd*>(adapters[5].get());
    ASSERT_NE(glyphAdapter, nullptr);
    const RECT glyph = glyphAdapter->GlyphRect();
    // At +8,+8 the glyph's red centre shows; at +1,+1 the white corner is see-through and shows
    // the BUTTON face.
    EXPECT_EQ(pixels.AtWindow(glyphButton, glyph.left + 8, glyph.top + 8), RGB(255, 0, 0));
    EXPECT_EQ(pixels.AtWindow(glyphButton, glyph.left + 1, glyph.top + 1), test::FamilyColour("BUTTON"));
    adapters.clear();
}

}  // namespace
}  // namespace parch
