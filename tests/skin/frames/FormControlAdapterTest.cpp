// Framework controls on a skinned form get window adapters by their class names as the skin
// manager lists them: each control the adapter of its kind, later children too, the skin's
// removal gives each its own look back, and controls freed while the form lives never leave an
// item behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "bitmap32/PropertyTable.h"
#include "framework/Buttons.h"
#include "framework/ExtCtrls.h"
#include "framework/FormDescription.h"
#include "framework/ImgList.h"
#include "framework/ListView.h"
#include "framework/Menus.h"
#include "framework/PageControl.h"
#include "framework/Scrolling.h"
#include "framework/StatusBar.h"
#include "framework/StdCtrls.h"
#include "framework/ToolBar.h"
#include "framework/TreeView.h"
#include "framework/WindowProcChain.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/win/Compositor.h"
#include "platform/win/Focus.h"
#include "platform/win/HeaderClass.h"
#include "platform/win/Messages.h"
#include "platform/win/ScrollBars.h"
#include "platform/win/TabControlClass.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowLife.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sControlQueries.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinColoredLabel.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acBarAdapters.h"
#include "skin/frames/acButtonAdapters.h"
#include "skin/frames/acComboAdapters.h"
#include "skin/frames/acCtrlAdapter.h"
#include "skin/frames/acEditAdapters.h"
#include "skin/frames/acGridAdapters.h"
#include "skin/frames/acListViewAdapter.h"
#include "skin/frames/acMainWnd.h"
#include "skin/frames/acPanelAdapters.h"
#include "skin/frames/acTabAdapters.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/acStaticAdapters.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/framework/FormFixture.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/platform/win/ControlTestSupport.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/frames/AdapterFaceCells.h"
#include "tests/skin/frames/GridFixtures.h"

namespace parch {
namespace {

// The manager's class lists as a program would fill them for the framework's standard controls.
void ListStandardControls(TsSkinManager& manager) {
    // Each pair gives a kind number and the class names listed under it, separated by CRLF. A
    // later write to the same kind replaces its names, and the choice test below relies on that.
    // Every group of writes in this file is followed by one FillThirdLists(false) call before any
    // form is skinned.
    const std::vector<std::pair<int, const char*>> lists = {
        {0, "TEdit\r\nTMemo\r\nTListBox"},
        {1, "TButton"},
        {3, "TCheckBox\r\nTRadioButton"},
        {4, "TComboBox"},
        {6, "TGroupBox"},
        {7, "TListView"},
        {9, "TTreeView"},
        {14, "TTabControl"},
        {17, "TSpeedButton"},
    };
    // Every kind is written before the single FillThirdLists call, so the lists are filled from
    // the whole set at once.
    for (const auto& [kind, names] : lists) manager.ThirdParty.WriteKindList(kind, names);
    manager.FillThirdLists(false);
}

// The parent is passed to the constructor as the owner, so deleting the form frees the control.
// Setting the parent puts it in the parent's window tree, and SetBounds places it in the parent's
// client coordinates.
template <class T>
T* PlaceOn(TWinControl* parent, int left, int top, int width, int height) {
    auto* control = new T(parent);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

// A control counts as adapted when an adapter is registered for its window handle. No registered
// adapter gives null, and so false.
bool IsAdapted(TWinControl* control) {
    return GetAdapterOfWnd(control->Handle()) != nullptr;
}

// Each test gets a fresh manager. SetUp loads the internal skin into it and then fills the
// standard class lists, so every form made afterwards is skinned against those lists unless a test
// rewrites them.
class FormControlAdapter : public FormFixture {
protected:
    // The skin is loaded before the lists are written. Tests that add kinds of their own write
    // them after SetUp and call FillThirdLists again.
    void SetUp() override {
        test::LoadInternalSkin(manager);
        ListStandardControls(manager);
    }

    // A shown form with a provider and the given children made before the provider.
    TForm* MakeSkinnedForm(const std::function<void(TForm*)>& addChildren) {
        // The children are added before Show and before the provider exists. The provider
        // therefore meets them as existing windows instead of hearing of them as they are made.
        TForm* form = MakeForm(420, 300);
        addChildren(form);
        Show(form);
        // The provider is made for a form that is already shown. PumpMessages then runs whatever
        // the provider and the windows queued, so the adapters exist by the time the caller looks.
        provider = new TsSkinProvider(form);
        display.PumpMessages();
        return form;
    }

    // This is a member, so it outlives every form a test makes and deletes.
    TsSkinManager manager;
    // The provider is made with the form as its owner. Each MakeSkinnedForm call overwrites this
    // pointer, and deleting the form frees it unless a test deleted it first.
    TsSkinProvider* provider = nullptr;
};

// One row per control kind: a name for the trace, a factory that places the control on the form,
// and a check on the adapter found for its window.
struct KindRow {
    const char* name;
    std::function<TWinControl*(TForm*)> make;
    std::function<bool(TacMainWnd*)> rightAdapter;
};

// The check uses exact type equality through typeid, so a subclass of Adapter does not pass. A
// null adapter gives false rather than a typeid call on a null reference.
template <class Adapter>
bool AdapterIs(TacMainWnd* adapter) {
    return adapter && typeid(*adapter) == typeid(Adapter);
}

// All eleven standard kinds go on one form, each made before the provider, and each must get
// exactly its listed adapter type. Memo and list box share the edit adapter, and the radio button
// shares the check box adapter.
TEST_F(FormControlAdapter, EachStandardControlGetsTheAdapterOfItsKind) {
    const std::vector<KindRow> rows = {
        {"edit", [](TForm* f) { return PlaceOn<TEdit>(f, 10, 10, 120, 24); }, AdapterIs<TacEditWnd>},
        {"memo", [](TForm* f) { return PlaceOn<TMemo>(f, 10, 40, 120, 60); }, AdapterIs<TacEditWnd>},
        {"list box", [](TForm* f) { return PlaceOn<TListBox>(f, 10, 110, 120, 80); }, AdapterIs<TacEditWnd>},
        {"combo box", [](TForm* f) { return PlaceOn<TComboBox>(f, 140, 10, 120, 24); }, AdapterIs<TacComboBoxWnd>},
        {"button", [](TForm* f) { return PlaceOn<TButton>(f, 140, 40, 90, 26); }, AdapterIs<TacBtnWnd>},
        {"check box", [](TForm* f) { return PlaceOn<TCheckBox>(f, 140, 70, 120, 20); }, AdapterIs<TacCheckBoxWnd>},
        {"radio button", [](TForm* f) { return PlaceOn<TRadioButton>(f, 140, 95, 120, 20); },
         AdapterIs<TacCheckBoxWnd>},
        {"group box", [](TForm* f) { return PlaceOn<TGroupBox>(f, 270, 10, 140, 80); }, AdapterIs<TacGroupBoxWnd>},
        {"list view", [](TForm* f) { return PlaceOn<TListView>(f, 270, 100, 140, 80); }, AdapterIs<TacListViewWnd>},
        {"tree view", [](TForm* f) { return PlaceOn<TTreeView>(f, 140, 120, 120, 80); }, AdapterIs<TacTreeViewWnd>},
        {"tab control", [](TForm* f) { return PlaceOn<TTabControl>(f, 10, 200, 200, 90); },
         AdapterIs<TacTabControlWnd>},
    };
    // The controls are kept in row order, so controls[i] belongs to rows[i] in the checks below.
    std::vector<TWinControl*> controls;
    TForm* form = MakeSkinnedForm([&](TForm* f) {
        for (const KindRow& row : rows) controls.push_back(row.make(f));
    });
    // The provider must hold an item list for the per-control checks to mean anything, so this is
    // asserted rather than expected.
    ASSERT_NE(provider->CtrlAdapter(), nullptr);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        // The adapter is looked up through the window handle, independently of the provider's
        // list, so the two lookups can be compared.
        TacMainWnd* adapter = GetAdapterOfWnd(controls[i]->Handle());
        // On failure the message names the adapter type actually found, or says that none was
        // found.
        EXPECT_TRUE(rows[i].rightAdapter(adapter)) << (adapter ? typeid(*adapter).name() : "no adapter");
        // Each adapted control must also have an item in the provider's list, and that item must
        // point to the same adapter that its window maps to.
        const TacAdapterItem* item = provider->CtrlAdapter()->ItemOf(controls[i]);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->WindowAdapter, adapter);
    }
    // Adapting again adds nothing: adapted controls answer that they are skinned.
    const int count = provider->CtrlAdapter()->Count();
    provider->CtrlAdapter()->AdaptAll();
    EXPECT_EQ(provider->CtrlAdapter()->Count(), count);
    delete form;
}

// The grid starts with this distinct colour so that, once the skin is removed, its own colour can
// be told apart from the skin's.
constexpr COLORREF kGridOwnFixed = RGB(1, 2, 3);

// A combo box of another library that may wrap an edit of its own.
class TwwDBComboBox : public TComboBox {
public:
    using TComboBox::TComboBox;
};

// A framework panel on a skinned form is painted in the section its bevels call for, and its own
// colour is left alone: it is the panel's again once the skin goes.
TEST_F(FormControlAdapter, PanelsTakeTheSectionOfTheirBevelsAndKeepTheirColour) {
    // Each row gives an outer bevel, an inner bevel and a border style, with the skin section the
    // panel's adapter is expected to use for that combination.
    struct Row {
        const char* name;
        TBevelCut outer;
        TBevelCut inner;
        TFormBorderStyle border;
        const char* section;
    };
    // Two bevels of opposite kinds give GROUPBOX whichever is outside. A single raised bevel gives
    // PANEL, a single lowered one gives PANEL_LOW, a border with no bevel gives PANEL_LOW, and a
    // bare panel gives CHECKBOX.
    const std::vector<Row> rows = {
        {"raised", bvRaised, bvNone, TFormBorderStyle::bsNone, "PANEL"},
        {"raised around lowered", bvRaised, bvLowered, TFormBorderStyle::bsNone, "GROUPBOX"},
        {"lowered", bvLowered, bvNone, TFormBorderStyle::bsNone, "PANEL_LOW"},
        {"lowered around raised", bvLowered, bvRaised, TFormBorderStyle::bsNone, "GROUPBOX"},
        {"flat with a border", bvNone, bvNone, TFormBorderStyle::bsSingle, "PANEL_LOW"},
        {"flat", bvNone, bvNone, TFormBorderStyle::bsNone, "CHECKBOX"},
    };
    // Every panel is given this colour before the provider exists, so it is the colour each one
    // must have again after the skin is removed.
    const TColor own = static_cast<TColor>(RGB(20, 140, 60));
    // TPanel appears in none of the standard lists, so it is listed here, and the lists are
    // refilled before the form is made.
    manager.ThirdParty.WriteKindList(8, "TPanel");
    manager.FillThirdLists(false);
    std::vector<TPanel*> panels;
    TForm* form = MakeSkinnedForm([&](TForm* f) {
        int top = 0;
        for (const Row& row : rows) {
            // The top is advanced before each use, so the six panels stand at 45, 90, 135, 180,
            // 225 and 270.
            TPanel* panel = PlaceOn<TPanel>(f, 10, top += 45, 150, 40);
            panel->SetBevelOuter(row.outer);
            panel->SetBevelInner(row.inner);
            panel->SetBorderStyle(row.border);
            panel->SetColor(own);
            panels.push_back(panel);
        }
    });
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        // dynamic_cast accepts any adapter derived from TacPanelWnd. A null result means there is
        // no adapter, or one of another family.
        auto* adapter = dynamic_cast<TacPanelWnd*>(GetAdapterOfWnd(panels[i]->Handle()));
        ASSERT_NE(adapter, nullptr);
        // The adapter must report this same panel as its owner, not the form or some other panel.
        EXPECT_EQ(adapter->OwnerControl(), panels[i]);
        EXPECT_EQ(adapter->SkinData().SkinSection(), rows[i].section);
    }
    // Switching the manager off removes the skin from the form. The pump lets the adapters finish
    // leaving before the colours are read.
    manager.SetActive(false);
    display.PumpMessages();
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(panels[i]->Color(), own);
    }
    delete form;
}

// Kinds the dialog class table does not know: each listed class gets its own adapter family,
// joined to the control's window procedure chain.
TEST_F(FormControlAdapter, KindsOfOtherLibrariesGetTheirOwnAdapterFamilies) {
    // Each row names a kind number, the class name listed under it, a factory, and the exact
    // adapter type expected.
    struct Row {
        int kind;
        const char* listed;
        std::function<TWinControl*(TForm*)> make;
        std::function<bool(TacMainWnd*)> rightAdapter;
    };
    const std::vector<Row> rows = {
        {2, "TBitBtn", [](TForm* f) { return PlaceOn<TBitBtn>(f, 10, 10, 90, 28); }, AdapterIs<TacBitBtnWnd>},
        {5, "TTestGrid",
         [](TForm* f) {
             // The test grid is given its published FixedColor at construction, so the later check
             // can see the skin replace that value and then restore it.
             auto* grid = new test::TTestGrid(f, {{"FixedColor", static_cast<TColor>(kGridOwnFixed)}});
             grid->SetParent(f);
             grid->SetBounds(110, 10, 120, 80);
             return grid;
         },
         AdapterIs<TacGridWnd>},
        {11, "TwwDBGrid",
         [](TForm* f) {
             auto* grid = new test::TwwDBGrid(f, {{"FixedColor", clBtnFace}}, {}, false, "dghFixed3D");
             grid->SetParent(f);
             grid->SetBounds(240, 10, 120, 80);
             return grid;
         },
         AdapterIs<TacGridEhWnd>},
        {12, "TTestVirtualTree", [](TForm* f) { return PlaceOn<test::TTestVirtualTree>(f, 10, 100, 140, 80); },
         AdapterIs<TacVirtualTreeViewWnd>},
        {13, "TPageControl",
         [](TForm* f) {
             // The page control gets one sheet, which the form owns, so that it has a page to
             // adapt.
             auto* pages = PlaceOn<TPageControl>(f, 160, 100, 200, 90);
             auto* sheet = new TTabSheet(f);
             sheet->SetPageControl(pages);
             sheet->SetCaption("Page");
             return pages;
         },
         AdapterIs<TacPageControlWnd>},
        {14, "TTabControl", [](TForm* f) { return PlaceOn<TTabControl>(f, 10, 190, 140, 60); },
         AdapterIs<TacTabControlWnd>},
        {15, "TToolBar", [](TForm* f) { return PlaceOn<TToolBar>(f, 0, 0, 420, 26); }, AdapterIs<TacToolBarVCLWnd>},
        {16, "TStatusBar", [](TForm* f) { return PlaceOn<TStatusBar>(f, 0, 270, 420, 22); },
         AdapterIs<TacStatusBarWnd>},
        {10, "TwwDBComboBox", [](TForm* f) { return PlaceOn<TwwDBComboBox>(f, 240, 100, 120, 24); },
         AdapterIs<TacWWComboBoxWnd>},
    };
    // Every row's class is written to its own kind before the form is made, and the lists are
    // filled once afterwards.
    for (const Row& row : rows) manager.ThirdParty.WriteKindList(row.kind, row.listed);
    manager.FillThirdLists(false);
    std::vector<TWinControl*> controls;
    TForm* form = MakeSkinnedForm([&](TForm* f) {
        for (const Row& row : rows) controls.push_back(row.make(f));
    });
    ASSERT_NE(provider->CtrlAdapter(), nullptr);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].listed);
        TacMainWnd* adapter = GetAdapterOfWnd(controls[i]->Handle());
        EXPECT_TRUE(rows[i].rightAdapter(adapter)) << (adapter ? typeid(*adapter).name() : "no adapter");
        // Without an adapter the owner and item checks would dereference nothing, so the row stops
        // after the type check has already failed.
        if (!adapter) continue;
        EXPECT_EQ(adapter->OwnerControl(), controls[i]);
        const TacAdapterItem* item = provider->CtrlAdapter()->ItemOf(controls[i]);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->WindowAdapter, adapter);
    }
    // The grid's published colour is the skin's while adapted and its own once the skin goes.
    TWinControl* grid = controls[1];
    // A full synchronous redraw followed by a pump lets the grid's adapter paint. The published
    // FixedColor is expected to hold the skin's global colour only once the adapter has painted.
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    display.PumpMessages();
    EXPECT_EQ(GetColorPropIfExists(*grid, "FixedColor"), ColorToRGB(manager.GetGlobalColor()));
    manager.SetActive(false);
    display.PumpMessages();
    // After the skin is removed, no control of any family may keep an adapter on its window.
    for (TWinControl* control : controls)
        EXPECT_EQ(GetAdapterOfWnd(control->Handle()), nullptr) << control->ClassName();
    // The grid's published FixedColor is back at the value it was made with.
    EXPECT_EQ(GetColorPropIfExists(*grid, "FixedColor"), kGridOwnFixed);
    delete form;
}

// Edit-like controls show the skin's colours while adapted and get their own back whichever way
// the adapter goes.
TEST_F(FormControlAdapter, EditLikeControlsGetTheirOwnColoursBack) {
    // Both colours are set on the control before the provider exists. They are what each control
    // must have again after its adapter leaves, whichever way it leaves.
    const auto ownColour = static_cast<TColor>(RGB(250, 240, 10));
    const auto ownFont = static_cast<TColor>(RGB(90, 0, 90));
    struct Row {
        const char* name;
        std::function<TWinControl*(TForm*)> make;
    };
    const Row rows[] = {
        {"edit", [](TForm* f) { return PlaceOn<TEdit>(f, 10, 10, 120, 24); }},
        {"list box", [](TForm* f) { return PlaceOn<TListBox>(f, 10, 40, 120, 80); }},
        {"tree view", [](TForm* f) { return PlaceOn<TTreeView>(f, 140, 10, 120, 110); }},
        {"grid",
         [](TForm* f) {
             auto* grid = new test::TTestGrid(f, {{"FixedColor", static_cast<TColor>(kGridOwnFixed)}});
             grid->SetParent(f);
             grid->SetBounds(270, 10, 120, 80);
             return grid;
         }},
    };
    // The grid is not in the standard lists, so it is listed here as well.
    manager.ThirdParty.WriteKindList(5, "TTestGrid");
    manager.FillThirdLists(false);
    // The adapter can leave in two ways: its item is removed from the provider's list, or the
    // whole skin is switched off. Every row is run once each way.
    enum class Leaving { ItemRemoved, SkinRemoved };
    for (Leaving leaving : {Leaving::ItemRemoved, Leaving::SkinRemoved})
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) +
                         (leaving == Leaving::ItemRemoved ? ", item removed" : ", skin removed"));
            // A skin-removed pass switches the manager off. Switching it back on before each form
            // makes every iteration start skinned.
            manager.SetActive(true);
            TWinControl* control = nullptr;
            TForm* form = MakeSkinnedForm([&](TForm* f) {
                control = row.make(f);
                control->SetColor(ownColour);
                control->Font().SetColor(ownFont);
            });
            // Without an adapter the colour checks would prove nothing, so adaptation is asserted
            // first.
            ASSERT_TRUE(IsAdapted(control));
            RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            display.PumpMessages();
            // After painting, the control must no longer show its own colour. This shows the skin
            // replaced it while the adapter was attached.
            EXPECT_NE(control->Color(), ownColour);

            if (leaving == Leaving::SkinRemoved) {
                manager.SetActive(false);
            } else {
                // The control's item is found by its Ctrl field and removed, which detaches only
                // this control's adapter and leaves the rest of the form skinned.
                TacCtrlAdapter& items = *provider->CtrlAdapter();
                for (int i = 0; i < items.Count(); ++i)
                    if (items.GetItem(i)->Ctrl == control) items.RemoveItem(i);
            }
            // The pump lets a restore triggered by either departure run before the checks.
            display.PumpMessages();
            EXPECT_FALSE(IsAdapted(control));
            EXPECT_EQ(control->Color(), ownColour);
            EXPECT_EQ(control->Font().Color(), ownFont);
            // Only the grid has the published FixedColor, so that extra check applies just to it.
            if (dynamic_cast<test::TTestGrid*>(control)) {  // and its published colours
                EXPECT_EQ(GetColorPropIfExists(*control, "FixedColor"), kGridOwnFixed);
            }
            delete form;
        }
}

// Controls made after the provider exists must be adapted too: an edit placed directly on the
// form, and a list box inside a panel that was itself adapted earlier.
TEST_F(FormControlAdapter, ChildrenAddedLaterAreAdaptedNestedOnesToo) {
    TPanel* panel = nullptr;
    // Only the panel exists when the provider is made. The edit and the nested list box come
    // later.
    TForm* form = MakeSkinnedForm([&](TForm* f) { panel = Child<TPanel>(f, 10, 10, 300, 200); });
    auto* edit = Child<TEdit>(form, 320, 10, 90, 24);
    auto* nested = Child<TListBox>(panel, 10, 10, 120, 100);
    // HandleNeeded makes each window now, so adaptation happens when the window is created rather
    // than waiting on some later access.
    edit->HandleNeeded();
    nested->HandleNeeded();
    display.PumpMessages();
    EXPECT_TRUE(IsAdapted(edit));
    EXPECT_TRUE(IsAdapted(nested));
    delete form;
}

// An edit whose window tells its parent nothing of its making.
class QuietEdit : public TEdit {
public:
    using TEdit::TEdit;

protected:
    // WS_EX_NOPARENTNOTIFY stops the window from sending WM_PARENTNOTIFY to its parent when it is
    // created or destroyed. Adapting it therefore cannot rely on that notification.
    void CreateParams(TCreateParams& params) override {
        TEdit::CreateParams(params);
        params.ExStyle |= WS_EX_NOPARENTNOTIFY;
    }
};

// A control put on the shown form takes the skin when it is inserted, also when its window
// tells the form nothing.
TEST_F(FormControlAdapter, AControlInsertedAtRunTimeIsAdaptedWithoutParentNotification) {
    // The form is skinned with no children, so the edit is the only control that arrives later.
    TForm* form = MakeSkinnedForm([](TForm*) {});
    auto* edit = new QuietEdit(form);
    // Whatever ClassName returns for this edit is listed next to TEdit, so the match does not
    // depend on the name the framework gives the subclass.
    manager.ThirdParty.WriteKindList(0, "TEdit\r\n" + edit->ClassName());
    manager.FillThirdLists(false);
    edit->SetBounds(10, 10, 120, 24);
    // Bounds are set first and the parent is set last. Setting the parent is the insertion that
    // must bring the adapter.
    edit->SetParent(form);
    display.PumpMessages();
    EXPECT_TRUE(IsAdapted(edit));
    delete form;
}

// A control on a page that is hidden when the form is skinned must be adapted once that page is
// brought forward by a click on its tab.
TEST_F(FormControlAdapter, APageBroughtForwardShowsItsControlsAdapted) {
    TPageControl* pages = nullptr;
    TEdit* behind = nullptr;
    TForm* form = MakeSkinnedForm([&](TForm* f) {
        pages = PlaceOn<TPageControl>(f, 10, 10, 300, 200);
        TTabSheet* sheets[2] = {new TTabSheet(f), new TTabSheet(f)};
        for (TTabSheet* sheet : sheets) sheet->SetPageControl(pages);
        sheets[0]->SetCaption("First");
        sheets[1]->SetCaption("Second");
        // Each sheet gets an edit. Only the one on the second, hidden sheet is kept for the check.
        PlaceOn<TEdit>(sheets[0], 10, 10, 120, 24);
        behind = PlaceOn<TEdit>(sheets[1], 10, 10, 120, 24);
        pages->SetActivePageIndex(0);
    });
    RECT tab{};
    // TCM_GETITEMRECT gives the rectangle of tab 1, the second tab, in the page control's client
    // coordinates.
    SendMessage(pages->Handle(), TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&tab));
    // At turns that client point on the page control into the point display.Click expects.
    const POINT centre = At(pages, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    display.Click(centre.x, centre.y);
    display.PumpMessages();
    // The click must really have switched pages, or the adapter check below would not be testing a
    // page brought forward.
    ASSERT_EQ(pages->ActivePageIndex(), 1);
    EXPECT_TRUE(IsAdapted(behind));
    delete form;
}

// A control made on a page of an adapted page control after the form was skinned takes the
// skin too: the page hears of its window.
TEST_F(FormControlAdapter, AControlMadeOnAPageLaterIsAdapted) {
    // TPageControl is not a standard kind here, so it is listed so that the page control gets its
    // own adapter.
    manager.ThirdParty.WriteKindList(13, "TPageControl");
    manager.FillThirdLists(false);
    TPageControl* pages = nullptr;
    TTabSheet* sheet = nullptr;
    TForm* form = MakeSkinnedForm([&](TForm* f) {
        pages = PlaceOn<TPageControl>(f, 10, 10, 300, 200);
        sheet = new TTabSheet(f);
        sheet->SetPageControl(pages);
        sheet->SetCaption("First");
        pages->SetActivePageIndex(0);
    });
    // The page control and its sheet must both be adapted before the edit is made, because the
    // sheet is the window that has to hear of the edit.
    ASSERT_TRUE(AdapterIs<TacPageControlWnd>(GetAdapterOfWnd(pages->Handle())));
    ASSERT_NE(GetAdapterOfWnd(sheet->Handle()), nullptr);
    // The edit is placed on the sheet only after the form has been skinned.
    auto* edit = PlaceOn<TEdit>(sheet, 10, 10, 120, 24);
    display.PumpMessages();
    // The pump must have made the edit's window. Otherwise IsAdapted could create it and test a
    // window made only by being asked for.
    ASSERT_TRUE(edit->HandleAllocated());
    EXPECT_TRUE(IsAdapted(edit));
    delete form;
}

TEST_F(FormControlAdapter, SkinRemovalGivesEachControlItsOwnLookBackAndANewSkinAdaptsAgain) {
    std::vector<TWinControl*> controls;
    TForm* form = MakeSkinnedForm([&](TForm* f) {
        controls = {Child<TEdit>(f, 10, 10, 120, 24), Child<TButton>(f, 10, 40, 90, 26),
                    Child<TComboBox>(f, 10, 80, 120, 24), Child<TListView>(f, 140, 10, 200, 120)};
    });
    // All four controls have to start adapted for the removal checks to mean anything.
    for (TWinControl* control : controls) ASSERT_TRUE(IsAdapted(control));

    manager.SetActive(false);
    display.PumpMessages();
    // Switching the skin off frees the provider's item list, not just the items in it.
    EXPECT_EQ(provider->CtrlAdapter(), nullptr);
    for (TWinControl* control : controls) {
        SCOPED_TRACE(control->ClassName());
        EXPECT_FALSE(IsAdapted(control));
        // Without an adapter, the skin query for whether the control is skinned must not answer 1.
        EXPECT_NE(SendSkinQuery(control, scIsSkinned), 1);
    }
    // The controls' own procedures still run: text set and read back through the windows.
    SetWindowText(controls[0]->Handle(), "plain again");
    char text[32] = {};
    GetWindowText(controls[0]->Handle(), text, sizeof text);
    EXPECT_STREQ(text, "plain again");

    // Switching the manager on again must attach adapters to the same, still living controls, with
    // no new provider.
    manager.SetActive(true);
    display.PumpMessages();
    for (TWinControl* control : controls) EXPECT_TRUE(IsAdapted(control)) << control->ClassName();
    delete form;
}

// The adapter paints the whole control, takes it as the hot control under the mouse, skins its
// popup menu when it is asked for, answers the background-kind question as the control would,
// and gives the control its style back when it leaves.
TEST_F(FormControlAdapter, AdaptedControlIsOpaqueHotUnderTheMouseAndSkinsItsPopup) {
    TButton* button = nullptr;
    TPopupMenu* popup = nullptr;
    TForm* form = MakeSkinnedForm([&](TForm* f) {
        button = Child<TButton>(f, 10, 40, 90, 26);
        popup = new TPopupMenu(f);
        popup->Items()->Add(new TMenuItem(popup));
        button->SetPopupMenu(popup);
    });
    ASSERT_TRUE(IsAdapted(button));
    // The hot-control and skinned-popup checks below are about this manager, so it must be the
    // default one.
    ASSERT_EQ(TsSkinManager::DefaultManager(), &manager);
    // An adapted control carries csOpaque in its control style.
    EXPECT_NE(button->ControlStyle() & csOpaque, 0u);

    // A mouse move sent straight to the button's window is enough to make the button the manager's
    // hot control.
    SendMessage(button->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(manager.ActiveControl(), button);

    // Owner drawing is switched off first, so owner drawing seen while the menu is shown can only
    // have been set by the skin.
    popup->SetOwnerDraw(false);
    bool ownerDrawnWhenShown = false;
    // The handler records the popup's owner-draw state at the moment it is shown. It then posts
    // Escape, which closes the menu so that the context-menu message returns and the test can go
    // on.
    popup->OnPopup = [&](TObject*) {
        ownerDrawnWhenShown = popup->OwnerDraw();
        PostMessage(button->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    };
    // With skinned popups switched off, the owner-draw check would not apply, so this is asserted
    // first.
    ASSERT_TRUE(manager.SkinnedPopups());
    SendMessage(button->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(button->Handle()), MAKELPARAM(20, 20));
    EXPECT_TRUE(ownerDrawnWhenShown) << "the popup was shown unskinned";

    // Its face is painted over what lies behind it.
    EXPECT_EQ(SendSkinQuery(button, scDependsOnParentBackground), 1);

    manager.SetActive(false);
    display.PumpMessages();
    ASSERT_FALSE(IsAdapted(button));
    // Once the adapter leaves, csOpaque must be cleared again. The test's own failure message
    // names the case where it stays.
    EXPECT_EQ(button->ControlStyle() & csOpaque, 0u) << "the control stayed opaque without its adapter";
    delete form;
}

// How often a form was asked to adapt the children of one control.
struct AdaptRequests {
    TControl* control = nullptr;
    int count = 0;
};

// A window subclass procedure that counts skin commands whose high word of wParam is
// scAttachAdapters and whose lParam is the watched control. Every message, counted or not, is
// passed on through DefSubclassProc.
LRESULT CountAdaptRequests(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    auto* requests = reinterpret_cast<AdaptRequests*>(ref);
    if (m == SkinCommandMessage && HIWORD(static_cast<DWORD>(wp)) == scAttachAdapters &&
        reinterpret_cast<TControl*>(lp) == requests->control)
        ++requests->count;
    return DefSubclassProc(h, m, wp, lp);
}

// A window made inside a group box is brought to the form for the skin; when the skin goes, the
// group box erases behind itself again.
TEST_F(FormControlAdapter, GroupBoxPassesNewChildWindowsOnAndStopsBeingOpaqueWithoutTheSkin) {
    TGroupBox* group = nullptr;
    TForm* form = MakeSkinnedForm([&](TForm* f) { group = Child<TGroupBox>(f, 10, 10, 200, 120); });
    ASSERT_TRUE(IsAdapted(group));
    AdaptRequests requests{group, 0};
    // The form is subclassed with id 91 and a pointer to the local counter. The same id and
    // procedure are needed to remove it again.
    SetWindowSubclass(form->Handle(), &CountAdaptRequests, 91, reinterpret_cast<DWORD_PTR>(&requests));
    // A plain system Edit window is made inside the group box, with no framework control around
    // it, so only the group box can pass it on to the form.
    HWND inner = CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 30, 80, 22, group->Handle(), nullptr,
                                nullptr, nullptr);
    display.PumpMessages();
    // At least one request naming the group box must have reached the form.
    EXPECT_GE(requests.count, 1) << "the form was not asked to adapt the group's new window";
    DestroyWindow(inner);
    // The subclass is removed while the local counter still exists, because the subclass holds a
    // pointer to it.
    RemoveWindowSubclass(form->Handle(), &CountAdaptRequests, 91);

    // The group box is opaque while adapted, so the change after the command can be seen.
    ASSERT_NE(group->ControlStyle() & csOpaque, 0u);
    // The skin-removed command is sent straight to the group box, with the command in the high
    // word and the manager as lParam, instead of switching the whole skin off.
    SendMessage(group->Handle(), SkinCommandMessage, MAKEWPARAM(0, scSkinRemoved), reinterpret_cast<LPARAM>(&manager));
    EXPECT_EQ(group->ControlStyle() & csOpaque, 0u);
    delete form;
}

// Counts the skin commands whose high word of wParam is scResumePainting into the int that ref
// points to. All messages are passed on.
LRESULT CountResumeCommands(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    if (m == SkinCommandMessage && HIWORD(static_cast<DWORD>(wp)) == scResumePainting) ++*reinterpret_cast<int*>(ref);
    return DefSubclassProc(h, m, wp, lp);
}

// Whether dark ink (text on the light skinned face) shows in the rectangle of the window.
int DarkInk(HWND window, RECT r) {
    // A single screenshot is taken and every pixel is read from it.
    const test::ScreenShot shot;
    int ink = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            // The coordinates are client coordinates of the given window.
            const COLORREF pixel = shot.ClientPixel(window, x, y);
            ink += GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel) < 3 * 100;
        }
    return ink;
}

// A tab control paints the labels it holds over its face.
TEST_F(FormControlAdapter, TabControlPaintsItsLabels) {
    TTabControl* tabs = nullptr;
    TForm* form = MakeSkinnedForm([&](TForm* f) {
        tabs = Child<TTabControl>(f, 10, 10, 300, 160);
        tabs->Tabs().Add("First");
        auto* label = PlaceOn<TLabel>(tabs, 20, 60, 160, 24);
        // A run of wide capitals at size 14 gives many dark pixels, so a missing label cannot pass
        // the threshold of 40 by chance.
        label->SetCaption("WWWWWWWW");
        label->Font().SetSize(14);
    });
    ASSERT_TRUE(IsAdapted(tabs));
    // The tab control alone is redrawn synchronously, with erase and frame, so the label has to
    // come from the tab control's own painting.
    RedrawWindow(tabs->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    display.PumpMessages();
    // The rectangle is the label's bounds in the tab control's client area, 20 to 180 across and
    // 60 to 84 down.
    EXPECT_GT(DarkInk(tabs->Handle(), RECT{20, 60, 180, 84}), 40) << "the label's text is missing";
    delete form;
}

// The group box paints the labels it holds (they have no window of their own) and tells its
// child windows they may paint once it has painted.
TEST_F(FormControlAdapter, GroupBoxPaintsItsLabelsAndLetsItsChildWindowsPaint) {
    TGroupBox* group = nullptr;
    TLabel* label = nullptr;
    TEdit* edit = nullptr;
    TForm* form = MakeSkinnedForm([&](TForm* f) {
        group = Child<TGroupBox>(f, 10, 10, 260, 140);
        label = PlaceOn<TLabel>(group, 12, 30, 160, 24);
        label->SetCaption("WWWWWWWW");
        label->Font().SetSize(14);
        edit = Child<TEdit>(group, 12, 80, 120, 24);
    });
    // The group box has to be adapted, because the painting of labels and the resume commands come
    // from its adapter.
    ASSERT_TRUE(IsAdapted(group));
    int resumes = 0;
    // The edit inside the group box is subclassed with id 92 to count the resume-painting commands
    // it receives.
    SetWindowSubclass(edit->Handle(), &CountResumeCommands, 92, reinterpret_cast<DWORD_PTR>(&resumes));
    // The group box is redrawn synchronously and the pump then delivers anything it posted to its
    // children.
    RedrawWindow(group->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    display.PumpMessages();
    // The skin gives the label its font colour: any dark ink on the light face is its text.
    EXPECT_GT(DarkInk(group->Handle(), RECT{12, 30, 172, 54}), 40) << "the label's text is missing";
    // The edit must have been told at least once that it may paint.
    EXPECT_GE(resumes, 1);
    RemoveWindowSubclass(edit->Handle(), &CountResumeCommands, 92);
    delete form;
}

// A header item whose format asks for an image shows the list's small image left of its text;
// a centred item centres image and text together.
TEST_F(FormControlAdapter, HeaderItemsShowTheListsSmallImages) {
    // The image is one solid, pure red colour, so a pixel that exactly equals it can only be the
    // image.
    constexpr COLORREF kImage = RGB(250, 0, 0);
    TImageList images(nullptr, 16, 16);
    auto picture = NewPf32Bitmap(16, 16);
    picture->Canvas().Brush().SetColor(static_cast<TColor>(kImage));
    picture->Canvas().FillRect(RECT{0, 0, 16, 16});
    // Index 0 in the list is the red picture that the header items ask for.
    images.Add(picture.get(), nullptr);
    TListView* view = nullptr;
    MakeSkinnedForm([&](TForm* f) {
        view = Child<TListView>(f, 10, 10, 300, 150);
        view->SetViewStyle(vsReport);
        view->Columns().Add()->SetWidth(120);
        view->SetSmallImages(&images);
    });
    auto* adapter = dynamic_cast<TacListViewWnd*>(GetAdapterOfWnd(view->Handle()));
    ASSERT_NE(adapter, nullptr);
    // The header is the list view adapter's own. In report style with one column it must exist.
    HWND header = adapter->Header();
    ASSERT_NE(header, nullptr);
    // Each case gives a header format and the expected x of the image's first pixel relative to
    // the item's left edge, where -1 means no image may appear.
    struct Case {
        const char* name;
        int format;
        int imageLeft;  // -1: no image
    };
    // The text rectangle is the item inset by 4; an empty caption is 5 pixels wide.
    const Case cases[] = {
        {"left", HDF_LEFT | HDF_IMAGE, 4},
        {"centred", HDF_CENTER | HDF_IMAGE, (120 - 8 - 5 - 20) / 2 + 4},
        {"no image asked for", HDF_CENTER, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The item is rewritten with the case's format, image 0 and an empty caption, then redrawn
        // synchronously before it is sampled.
        HDITEMA item{};
        item.mask = HDI_FORMAT | HDI_IMAGE | HDI_TEXT;
        item.fmt = c.format;
        item.iImage = 0;
        item.pszText = const_cast<char*>("");
        SendMessage(header, HDM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        display.PumpMessages();
        RECT itemRect{};
        // The item rectangle is in the header's client coordinates, the same coordinates the
        // screenshot is read in.
        SendMessage(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&itemRect));
        const test::ScreenShot shot;
        const int middle = (itemRect.top + itemRect.bottom) / 2;
        // The scan runs along the item's middle row and stops at the first pixel that is exactly
        // the image colour. The result is that pixel's offset from the item's left edge, or -1 if
        // there is none.
        int first = -1;
        for (int x = itemRect.left; x < itemRect.right && first < 0; ++x)
            if (shot.ClientPixel(header, x, middle) == kImage) first = x - itemRect.left;
        EXPECT_EQ(first, c.imageLeft);
    }
    // The image list is a local that is destroyed when the test ends, so the view is detached from
    // it first.
    view->SetSmallImages(nullptr);
}

// One edit goes through each case: whether it is adapted, and in which section, depends on the
// class lists, the skinning rules, its tag and the provider's OnSkinItem event.
TEST_F(FormControlAdapter, ChoiceFollowsTheListsTheRulesAndTheEvent) {
    struct Case {
        const char* name;
        // setUp runs after the provider is made and before the edit exists, so its changes apply
        // when the edit is adapted.
        std::function<void(TsSkinManager&, TsSkinProvider*)> setUp;  // before the provider adapts
        std::intptr_t tag;
        bool adapted;
        const char* section;  // of the adapter when adapted
    };
    const std::vector<Case> cases = {
        {"listed", [](auto&, auto*) {}, 0, true, "EDIT"},
        {"foreign controls off", [](TsSkinManager& m, auto*) { m.SkinningRules &= ~(1u << srThirdParty); }, 0, false,
         ""},
        {"tagged never", [](auto&, auto*) {}, kHelperFormTag, false, ""},
        {"not listed",
         [](TsSkinManager& m, auto*) {
             // Kind 0 is rewritten to hold only TMemo, which leaves TEdit in no list.
             m.ThirdParty.WriteKindList(0, "TMemo");
             m.FillThirdLists(false);
         },
         0, false, ""},
        {"listed twice: lower kind wins",
         [](TsSkinManager& m, auto*) {
             // TEdit also appears under kind 18. It still gets the EDIT section of its kind 0
             // entry.
             m.ThirdParty.WriteKindList(18, "TEdit");
             m.FillThirdLists(false);
         },
         0, true, "EDIT"},
        {"listed only as scroll control",
         [](TsSkinManager& m, auto*) {
             // With TEdit moved out of kind 0 and listed only under kind 18, the edit is adapted
             // in the PANEL_LOW section.
             m.ThirdParty.WriteKindList(0, "TMemo");
             m.ThirdParty.WriteKindList(18, "TEdit");
             m.FillThirdLists(false);
         },
         0, true, "PANEL_LOW"},
        {"event refuses",
         [](auto&, TsSkinProvider* p) { p->OnSkinItem = [](TComponent*, bool& add, std::string&) { add = false; }; }, 0,
         false, ""},
        {"event names the section",
         [](auto&, TsSkinProvider* p) {
             // The event gives the section as lower-case "panel", and the adapter reports it as
             // "PANEL".
             p->OnSkinItem = [](TComponent*, bool&, std::string& section) { section = "panel"; };
         },
         0, true, "PANEL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rules and lists are reset at the start of every case, because earlier cases cleared a
        // rule bit, rewrote kind 0 and wrote to kind 18.
        manager.SkinningRules = AllSkinningRules;
        // Writing a single space to kind 18 clears what an earlier case listed there.
        manager.ThirdParty.WriteKindList(18, " ");
        ListStandardControls(manager);
        TForm* form = MakeForm(200, 100);
        Show(form);
        // A local provider is used, not the fixture's. It is freed when its form is deleted.
        auto* formProvider = new TsSkinProvider(form);
        c.setUp(manager, formProvider);
        // The edit is made only after setUp, so the rules, lists and event set up for the case are
        // all in force when it is adapted.
        auto* edit = new TEdit(form);
        edit->Tag = c.tag;
        edit->SetParent(form);
        // The window is forced to exist, and the pump lets adaptation finish before the adapter is
        // looked up.
        edit->HandleNeeded();
        display.PumpMessages();
        TacMainWnd* adapter = GetAdapterOfWnd(edit->Handle());
        EXPECT_EQ(adapter != nullptr, c.adapted);
        if (adapter) {
            // The section is checked only when an adapter exists, because unadapted cases give an
            // empty section.
            EXPECT_EQ(adapter->Section(), c.section);
        }
        delete form;
    }
}

// A button its owner draws, as other libraries make them.
class OwnerDrawnButton : public TButtonControl {
public:
    using TButtonControl::TButtonControl;

protected:
    // CreateSubClass makes the control's window from the system Button class, and BS_OWNERDRAW
    // marks it as a button its owner draws.
    void CreateParams(TCreateParams& params) override {
        TButtonControl::CreateParams(params);
        CreateSubClass(params, "Button");
        params.Style |= BS_OWNERDRAW;
    }
};

// A push button of another library's class.
class DefaultPushButton : public TButton {
public:
    using TButton::TButton;
};

// The list a class is in decides its adapter, whatever style its window has: an owner-drawn
// button listed as a button shows the button's face, a default push button listed as a check box
// is painted as one, and an owner-drawn tab control listed as a tab control is adapted.
TEST_F(FormControlAdapter, TheListNotTheButtonStyleDecidesTheAdapter) {
    // This colour is written into the BUTTON section for the normal, hot and both state entries,
    // so any state the button face is in shows it.
    constexpr COLORREF kButtonFace = RGB(40, 170, 210);
    const int index = GetSectionIndex(&manager, "BUTTON");
    ASSERT_GE(index, 0);
    TsGeneralData& section = manager.Tables().Sections[static_cast<std::size_t>(index)];
    section.Color = section.HotColor = section.StateProps[0].Color = section.StateProps[1].Color = kButtonFace;
    // OwnerDrawnButton is listed as a button, and DefaultPushButton as a check box, next to the
    // standard names of each kind.
    manager.ThirdParty.WriteKindList(1, "TButton\r\nOwnerDrawnButton");
    manager.ThirdParty.WriteKindList(3, "TCheckBox\r\nTRadioButton\r\nDefaultPushButton");
    manager.FillThirdLists(false);
    TWinControl* drawn = nullptr;
    TButton* listedAsCheckBox = nullptr;
    TTabControl* tabs = nullptr;
    TForm* form = MakeSkinnedForm([&](TForm* f) {
        drawn = PlaceOn<OwnerDrawnButton>(f, 10, 10, 100, 28);
        listedAsCheckBox = PlaceOn<DefaultPushButton>(f, 10, 50, 120, 24);
        // SetDefault gives this push button the default style. The style check below confirms the
        // window has it.
        listedAsCheckBox->SetDefault(true);
        listedAsCheckBox->SetCaption("Listed");
        tabs = PlaceOn<TTabControl>(f, 10, 90, 200, 80);
        // An owner-drawn tab control with one tab must still get the tab control adapter, because
        // it is listed as one.
        tabs->SetOwnerDraw(true);
        tabs->Tabs().Add("Drawn");
    });
    EXPECT_TRUE(AdapterIs<TacTabControlWnd>(GetAdapterOfWnd(tabs->Handle())));
    // The low four bits of a button's style hold its type. Asserting them confirms the windows
    // really have the owner-draw and default push styles the test is about.
    ASSERT_EQ(GetWindowLongPtr(drawn->Handle(), GWL_STYLE) & 0x0F, BS_OWNERDRAW);
    ASSERT_EQ(GetWindowLongPtr(listedAsCheckBox->Handle(), GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
    EXPECT_TRUE(AdapterIs<TacBtnWnd>(GetAdapterOfWnd(drawn->Handle())));
    EXPECT_TRUE(AdapterIs<TacCheckBoxWnd>(GetAdapterOfWnd(listedAsCheckBox->Handle())));
    // Everything is redrawn, and the pump lets each adapter paint.
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    display.PumpMessages();
    const RECT whole{0, 0, 100, 28};
    // More than half of the 100 by 28 area, that is more than 1400 pixels, must be the button
    // section's colour.
    EXPECT_GT(test::CountPixels(drawn->Handle(), whole, kButtonFace), 100 * 28 / 2);
    // A push button painted as a check box must show none of the button section's colour.
    EXPECT_EQ(test::CountPixels(listedAsCheckBox->Handle(), RECT{0, 0, 120, 24}, kButtonFace), 0);
    delete form;
}

// Stands for the skinned controls' frame adapter: registered under its class name, it takes
// the frame's skin commands as that adapter does (the frame answers that it is skinned).
class StandInFrameAdapter : public TComponent, public IPublishedProperties {
public:
    // Made as a component of a frame, the adapter joins the frame's window procedure chain. There
    // it answers the skin query for whether the window is skinned with 1 and passes every other
    // message on. Each instance made increments the counter.
    explicit StandInFrameAdapter(TComponent* owner)
        : TComponent(owner), skinData_(std::make_unique<TsCommonData>(this, true)) {
        if (auto* frame = dynamic_cast<TFrame*>(owner))
            link_ = frame->WindowProcChain().Join([](TMessage& message, const TWndMethod& inherited) {
                if (message.Msg == SkinCommandMessage && SkinCommandOf(message.WParam) == scIsSkinned) {
                    message.Result = 1;
                    return;
                }
                inherited(message);
            });
        ++made;
    }
    // Leaving the chain on destruction means the frame no longer answers that it is skinned once
    // this adapter is gone.
    ~StandInFrameAdapter() override { link_.Leave(); }
    // A static table publishes skinData_ under the name SkinData as a class property, so code that
    // reads published properties by name finds this adapter's TsCommonData and can set its
    // section.
    const TPropertyTable& PublishedProperties() const override {
        static const TPropertyTable table = {{"SkinData", TTypeKind::tkClass, {}, {}, [](const TObject& object) {
                                                  return static_cast<TPersistent*>(
                                                      static_cast<const StandInFrameAdapter&>(object).skinData_.get());
                                              }}};
        return table;
    }
    const std::string& Section() const { return skinData_->SkinSection(); }
    // The count of instances made. Tests reset it before each run and compare it after.
    static inline int made = 0;

private:
    std::unique_ptr<TsCommonData> skinData_;
    TWindowProcChain::Link link_;
};

// A frame is skinned by the registered frame adapter, in the group box's section, once; the
// event may keep it unskinned; its own controls are adapted as the form's are.
TEST_F(FormControlAdapter, FramesGetTheFrameAdapterOnce) {
    RegisterComponentClass<StandInFrameAdapter>(kFrameAdapterClassName);
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "event refuses the frame" : "frame adapted");
        StandInFrameAdapter::made = 0;
        TEdit* edit = nullptr;
        TFrame* frame = nullptr;
        TForm* form = MakeForm(300, 200);
        Show(form);
        provider = new TsSkinProvider(form);
        // In the refused run, the event allows every item except frames. The edit on the frame
        // must still be adapted.
        if (refused)
            provider->OnSkinItem = [](TComponent* item, bool& add, std::string&) {
                add = dynamic_cast<TFrame*>(item) == nullptr;
            };
        frame = PlaceOn<TFrame>(form, 10, 10, 200, 120);
        edit = PlaceOn<TEdit>(frame, 8, 8, 100, 24);
        edit->HandleNeeded();
        display.PumpMessages();
        // AdaptAll is run twice with a pump between. A frame that got two adapters would show up
        // as made being 2.
        provider->CtrlAdapter()->AdaptAll();
        display.PumpMessages();
        provider->CtrlAdapter()->AdaptAll();
        EXPECT_TRUE(IsAdapted(edit));
        if (refused) {
            EXPECT_EQ(StandInFrameAdapter::made, 0);
        } else {
            EXPECT_EQ(StandInFrameAdapter::made, 1);
            // The frame owns exactly two components here: the edit and the adapter made for it.
            ASSERT_EQ(frame->ComponentCount(), 2);  // the edit and the adapter
            StandInFrameAdapter* adapter = nullptr;
            for (int i = 0; i < frame->ComponentCount() && !adapter; ++i)
                adapter = dynamic_cast<StandInFrameAdapter*>(frame->Components(i));
            ASSERT_NE(adapter, nullptr);
            EXPECT_EQ(adapter->Section(), "GROUPBOX");
            // The frame has no item in the provider's list. Its adapter is the component it owns.
            EXPECT_EQ(provider->CtrlAdapter()->ItemOf(frame), nullptr) << "the frame adapter is the frame's own";
        }
        delete form;
    }
    // Without the class known, frames are left as they are.
    RegisterComponentClass(kFrameAdapterClassName, TComponentClass{});
    // This last case has no expectation. It passes when skinning a form with a frame, and deleting
    // that form, both complete while no adapter class is registered.
    TForm* form = MakeForm(300, 200);
    PlaceOn<TFrame>(form, 10, 10, 200, 120);
    Show(form);
    provider = new TsSkinProvider(form);
    display.PumpMessages();
    delete form;
}

// A control listed after the form was adapted waits for a command that adapts again.
TEST_F(FormControlAdapter, SkinCommandsAdaptControlsListedLater) {
    // Each case gives the skin command to send to the form, and whether lParam names the control.
    struct Case {
        const char* name;
        int command;
        bool passControl;
    };
    for (const Case& c :
         {Case{"attach this control", scAttachAdapters, true}, Case{"attach all", scAttachAdapters, false},
          Case{"refresh from the skin", scRefreshFromSkin, false}}) {
        SCOPED_TRACE(c.name);
        // Kind 0 lists only TMemo while the form is skinned, so the edit starts unadapted.
        manager.ThirdParty.WriteKindList(0, "TMemo");
        manager.FillThirdLists(false);
        TEdit* edit = nullptr;
        TForm* form = MakeSkinnedForm([&](TForm* f) { edit = PlaceOn<TEdit>(f, 10, 10, 120, 24); });
        ASSERT_FALSE(IsAdapted(edit));
        // The standard lists come back only after the form has been skinned, so nothing adapts the
        // edit until a command asks.
        ListStandardControls(manager);
        // lParam is the edit as a TControl pointer for the single-control command, the manager for
        // the refresh, and 0 for attaching everything.
        const LPARAM lParam = c.passControl                    ? reinterpret_cast<LPARAM>(static_cast<TControl*>(edit))
                              : c.command == scRefreshFromSkin ? reinterpret_cast<LPARAM>(&manager)
                                                               : 0;
        // The command goes in the high word of wParam, with a low word of 0.
        SendMessage(form->Handle(), SkinCommandMessage, static_cast<WPARAM>(c.command) << 16, lParam);
        // No pump runs, because SendMessage returns only after the form has handled the command.
        EXPECT_TRUE(IsAdapted(edit));
        delete form;
    }
}

TEST_F(FormControlAdapter, ControlsFreedWhileTheFormLivesLeaveNoItem) {
    TEdit* edit = nullptr;
    TSpeedButton* speed = nullptr;
    TSpeedButton* flat = nullptr;
    TForm* form = MakeSkinnedForm([&](TForm* f) {
        edit = Child<TEdit>(f, 10, 10, 120, 24);
        Child<TButton>(f, 10, 40, 90, 26);
        speed = Child<TSpeedButton>(f, 150, 10, 60, 24);
        flat = Child<TSpeedButton>(f, 220, 10, 60, 24);
        flat->SetFlat(true);
    });
    TacCtrlAdapter* adapter = provider->CtrlAdapter();
    ASSERT_NE(adapter, nullptr);
    // The provider's list holds 2 windowed items, the edit and the button. Its graphic list holds
    // 2 items, one for each speed button.
    ASSERT_EQ(adapter->Count(), 2);
    ASSERT_EQ(adapter->GraphCount(), 2);
    for (int i = 0; i < adapter->GraphCount(); ++i) {
        const TacGraphItem* item = adapter->GetGraphItem(i);
        // The flat speed button uses the SPEEDBUTTON_SMALL section and the other uses SPEEDBUTTON.
        EXPECT_EQ(item->ItemSkinData->SkinSection(), item->Ctrl == flat ? "SPEEDBUTTON_SMALL" : "SPEEDBUTTON");
    }

    // Controls are freed directly while the form and provider live on. Each must take its item
    // with it.
    delete edit;
    delete speed;
    // One windowed item, the button's, and one graphic item, the flat speed button's, remain.
    EXPECT_EQ(adapter->Count(), 1);
    ASSERT_EQ(adapter->GraphCount(), 1);
    EXPECT_EQ(adapter->GetGraphItem(0)->Ctrl, flat);
    // Clearing, skin removal and the form's end touch only what still lives (ASan watches).
    manager.SetActive(false);
    display.PumpMessages();
    manager.SetActive(true);
    display.PumpMessages();
    delete form;
}

// The provider may be deleted before its form, or freed with the form. Both orders must end
// cleanly.
TEST_F(FormControlAdapter, ProviderOrFormMayGoFirst) {
    for (bool providerFirst : {true, false}) {
        SCOPED_TRACE(providerFirst ? "provider first" : "form first");
        TEdit* edit = nullptr;
        TForm* form = MakeSkinnedForm([&](TForm* f) {
            edit = Child<TEdit>(f, 10, 10, 120, 24);
            Child<TSpeedButton>(f, 150, 10, 60, 24);
        });
        ASSERT_TRUE(IsAdapted(edit));
        if (providerFirst) {
            // Deleting the provider alone removes the adapters of the controls it skinned.
            delete provider;
            EXPECT_FALSE(IsAdapted(edit));
            // The edit's text still goes in and comes out through its own window after the adapter
            // has left.
            edit->SetText("still works");
            EXPECT_EQ(edit->Text(), "still works");
        }
        // In the form-first run, the provider is still alive here and is freed together with the
        // form.
        delete form;
    }
}

// A label of another kind than the framework's.
class OtherKindOfLabel : public TCustomLabel {
public:
    // A label class derived from TCustomLabel but not TLabel, so it is not the framework's own
    // label.
    explicit OtherKindOfLabel(TComponent* owner) : TCustomLabel(owner) {}
};

// A label that takes its colours from the skin by itself, as the skinned labels do.
class SkinColoredLabel : public TCustomLabel, public ISkinColoredLabel {
public:
    // This label implements ISkinColoredLabel, and the provider leaves its colour alone.
    explicit SkinColoredLabel(TComponent* owner) : TCustomLabel(owner) {}
};

// Each row gives a label kind, its tag, and whether the skin's font colour replaces the label's
// own red.
TEST_F(FormControlAdapter, LabelsTakeTheSkinsFontColour) {
    struct Row {
        const char* name;
        std::function<TCustomLabel*(TForm*)> make;
        int tag;
        bool recoloured;
    };
    // Only a label of another kind with kKeepLabelColorTag, and the label that colours itself,
    // keep their red.
    const std::vector<Row> rows = {
        {"framework label", [this](TForm* f) { return Child<TLabel>(f, 10, 10, 120, 20); }, 0, true},
        // The controls pass recolours every framework label it meets, the tagged one too.
        {"tagged framework label", [this](TForm* f) { return Child<TLabel>(f, 10, 40, 120, 20); }, kKeepLabelColorTag,
         true},
        {"label of another kind", [this](TForm* f) { return Child<OtherKindOfLabel>(f, 10, 100, 120, 20); }, 0, true},
        {"tagged label of another kind", [this](TForm* f) { return Child<OtherKindOfLabel>(f, 10, 130, 120, 20); },
         kKeepLabelColorTag, false},
        {"skin's own label", [this](TForm* f) { return Child<SkinColoredLabel>(f, 10, 160, 120, 20); }, 0, false},
    };
    std::vector<TCustomLabel*> labels;
    TForm* form = MakeSkinnedForm([&](TForm* f) {
        for (const Row& row : rows) {
            TCustomLabel* label = row.make(f);
            label->Tag = row.tag;
            // Every label is set to red before the provider exists, so the red can be told apart
            // from the skin's font colour.
            label->Font().SetColor(clRed);
            labels.push_back(label);
        }
    });
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(labels[i]->Font().Color(), rows[i].recoloured ? manager.GetGlobalFontColor() : clRed);
        if (rows[i].recoloured) {
            // A recoloured label loses csOpaque while the skin is on.
            EXPECT_EQ(labels[i]->ControlStyle() & csOpaque, 0u);
        }
    }
    // This label is placed after the form was adapted. AdaptAll then picks it up.
    auto* gone = PlaceOn<TLabel>(form, 10, 70, 120, 20);
    provider->CtrlAdapter()->AdaptAll();
    // The three recoloured rows and the new label make 4 items in the provider's label list.
    ASSERT_EQ(provider->CtrlAdapter()->LabelCount(), 4);
    // Freeing the label while the form lives removes its item, which leaves 3.
    delete gone;
    EXPECT_EQ(provider->CtrlAdapter()->LabelCount(), 3);

    // Without the skin each label has its own colour and style back.
    manager.SetActive(false);
    display.PumpMessages();
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        // After the skin is removed, every label has its red font again and carries csOpaque,
        // including those the skin never recoloured.
        EXPECT_EQ(labels[i]->Font().Color(), clRed);
        EXPECT_NE(labels[i]->ControlStyle() & csOpaque, 0u);
    }
    delete form;
}

// A size grip is never the hot control: the mouse over an enabled grip takes the hot control away.
TEST_F(FormControlAdapter, SizeGripTakesTheHotControlAway) {
    ASSERT_EQ(TsSkinManager::DefaultManager(), &manager);
    TEdit* edit = nullptr;
    TForm* form = MakeSkinnedForm([&](TForm* f) { edit = PlaceOn<TEdit>(f, 10, 10, 120, 24); });
    // A system ScrollBar with SBS_SIZEGRIP is made directly on the form, and a sizer adapter on
    // the stack is attached to it.
    HWND grip = CreateWindowEx(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP, 380, 260, 20, 20,
                               form->Handle(), nullptr, nullptr, nullptr);
    TacSizerWnd adapter(grip, &manager, "");
    RECT r{};
    GetWindowRect(grip, &r);
    // WM_NCHITTEST takes screen coordinates, so the point is 2 pixels inside the grip's window
    // rectangle.
    const LPARAM corner = MAKELPARAM(r.left + 2, r.top + 2);
    struct Row {
        const char* name;
        bool enabled;
        bool hotAfter;
    };
    // An enabled grip takes the hot control away. A disabled grip leaves the edit hot.
    for (const Row& row : {Row{"enabled", true, false}, Row{"disabled", false, true}}) {
        SCOPED_TRACE(row.name);
        EnableWindow(grip, row.enabled ? 1 : 0);
        // The edit is made hot before each hit test, so every row starts from the same state.
        manager.SetActiveControl(edit);
        ASSERT_EQ(manager.ActiveControl(), edit);
        // The grip answers as the bottom-right sizing corner whether it is enabled or not.
        EXPECT_EQ(SendMessage(grip, WM_NCHITTEST, 0, corner), HTBOTTOMRIGHT);
        EXPECT_EQ(manager.ActiveControl() == edit, row.hotAfter);
    }
    // The hot control is cleared before the form and the edit are deleted.
    manager.SetActiveControl(nullptr);
    delete form;
}

// A window deep in a skinned form asks the form for adapters: a control that lost its adapter gets
// one again.
TEST_F(FormControlAdapter, AWindowInTheFormAsksItForAdapters) {
    TPanel* panel = nullptr;
    TEdit* edit = nullptr;
    TForm* form = MakeSkinnedForm([&](TForm* f) {
        panel = Child<TPanel>(f, 10, 10, 200, 100);
        edit = PlaceOn<TEdit>(panel, 10, 10, 120, 24);
    });
    ASSERT_TRUE(IsAdapted(edit));
    TacCtrlAdapter& items = *provider->CtrlAdapter();
    // The edit's item is found by its Ctrl field and removed, which takes its adapter away while
    // the form stays skinned.
    for (int i = 0; i < items.Count(); ++i)
        if (items.GetItem(i)->Ctrl == edit) items.RemoveItem(i);
    ASSERT_FALSE(IsAdapted(edit));
    // The request starts at the edit's window inside the panel. The edit is adapted again by the
    // time the call returns, with no pump.
    RequestAdaptersFromTopWindow(edit->Handle());
    EXPECT_TRUE(IsAdapted(edit));
    delete form;
}

// A disabled memo's skinned frame fades toward what lies behind it, and comes back whole when the
// memo is enabled again.
TEST_F(FormControlAdapter, DisabledEditFrameFadesTowardTheBackdrop) {
    TMemo* memo = nullptr;
    TForm* form = MakeSkinnedForm([&](TForm* f) { memo = Child<TMemo>(f, 20, 20, 150, 80); });
    ASSERT_TRUE(IsAdapted(memo));
    display.PumpMessages();
    // The memo's window rectangle, in screen coordinates, includes its frame.
    const RECT r = test::WindowRect(memo->Handle());
    POINT client{0, 0};
    ClientToScreen(memo->Handle(), &client);
    // The frame's width is the distance from the window's left edge to the client area's left
    // edge, both in screen coordinates.
    const int frame = client.x - r.left;
    ASSERT_GT(frame, 0);
    // The frame's pixels across its left and top strips, and the form beside the memo.
    auto framePixels = [&] {
        const test::ScreenShot shot;
        std::vector<std::uint32_t> pixels;
        for (int x = 0; x < frame; ++x) pixels.push_back(shot.Pixel(r.left + x, (r.top + r.bottom) / 2) & 0xFFFFFF);
        for (int y = 0; y < frame; ++y) pixels.push_back(shot.Pixel((r.left + r.right) / 2, r.top + y) & 0xFFFFFF);
        return pixels;
    };
    // The form's colour 3 pixels to the left of the memo stands for what lies behind its frame.
    const std::uint32_t behind = test::ScreenShot().Pixel(r.left - 3, (r.top + r.bottom) / 2) & 0xFFFFFF;
    // The distance is the sum of the absolute differences of the three colour channels. For
    // example, 0x808080 against 0x708090 gives 0 + 16 + 16 = 32.
    auto distance = [behind](std::uint32_t pixel) {
        int sum = 0;
        for (int shift : {0, 8, 16}) sum += std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((behind >> shift) & 0xFF));
        return sum;
    };
    const std::vector<std::uint32_t> enabled = framePixels();
    memo->SetEnabled(false);
    display.PumpMessages();
    const std::vector<std::uint32_t> disabled = framePixels();
    ASSERT_EQ(enabled.size(), disabled.size());
    int faded = 0;
    for (std::size_t i = 0; i < enabled.size(); ++i) {
        SCOPED_TRACE(i);
        // No disabled frame pixel may be farther from the backdrop than when enabled, and at least
        // one must be strictly closer.
        EXPECT_LE(distance(disabled[i]), distance(enabled[i]));
        if (distance(disabled[i]) < distance(enabled[i])) ++faded;
    }
    EXPECT_GT(faded, 0) << "the frame of a disabled memo looks as the enabled one";
    memo->SetEnabled(true);
    display.PumpMessages();
    // Once the memo is enabled again, every sampled pixel must match the enabled picture exactly.
    EXPECT_EQ(framePixels(), enabled);
    delete form;
}

// A section changed in the skin shows on the adapted controls as soon as the manager's refresh
// returns, with no message loop run: no control keeps a picture made from the old section.
TEST_F(FormControlAdapter, RefreshShowsAChangedSectionAtOnce) {
    struct Face {
        HWND window;
        std::string section;
        // Each point is an offset from the window's top-left corner.
        POINT at;  // a point of the window that shows the section's colour
    };
    std::vector<Face> faces;
    TForm* form = MakeSkinnedForm([&](TForm* f) {
        faces.push_back({Child<TEdit>(f, 10, 10, 150, 24)->Handle(), "EDIT", {75, 12}});
        faces.push_back({Child<TMemo>(f, 10, 50, 150, 60)->Handle(), "EDIT", {75, 45}});
        faces.push_back({Child<TButton>(f, 180, 10, 100, 28)->Handle(), "BUTTON", {50, 14}});
        faces.push_back({Child<TGroupBox>(f, 180, 50, 140, 90)->Handle(), "GROUPBOX", {70, 50}});
    });
    // This redraw sets the old look on screen for the check that the old colour is not showing.
    RedrawWindow(form->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    auto shown = [](const Face& face) {
        const RECT r = test::WindowRect(face.window);
        return test::ScreenShot().Pixel(r.left + face.at.x, r.top + face.at.y) & 0xFFFFFF;
    };
    // Section colours are stored in BGR order, so the constant is compared as the raw screen pixel
    // value.
    constexpr std::uint32_t kNewColor = 0x3A7FC4;  // BGR, as sections keep colours
    for (const Face& face : faces) {
        const int index = GetSectionIndex(&manager, face.section);
        ASSERT_GE(index, 0) << face.section;
        TsGeneralData& section = manager.Tables().Sections[static_cast<std::size_t>(index)];
        // The old face must not already show the new colour, or the check after the refresh would
        // prove nothing.
        ASSERT_NE(shown(face), kNewColor) << face.section;
        // Both the base colour and the first state's colour are changed, so either one can be what
        // is painted.
        section.Color = kNewColor;
        section.StateProps[0].Color = kNewColor;
    }
    // The screen is read straight after this call returns, with no message loop, so the repaint
    // must be synchronous.
    manager.RepaintForms(false);
    for (const Face& face : faces) EXPECT_EQ(shown(face), kNewColor) << face.section;
    // Nothing painted later brings an old picture back.
    display.PumpMessages();
    for (const Face& face : faces) EXPECT_EQ(shown(face), kNewColor) << face.section << " after the queue ran";
    delete form;
}

// Controls on a form take the skin's frame and the section's colours: the plain frame and the
// system's colours are a dialog's, whose own painting shows around its controls. The section is
// given colours of its own so that the system's would show; the form is kept in
// skinned_form_controls.png to look at.
TEST_F(FormControlAdapter, FormControlsShowTheSectionNotTheDialogLook) {
    constexpr COLORREF kSectionColor = RGB(200, 230, 180);
    constexpr COLORREF kSectionFont = RGB(150, 20, 120);
    const int index = GetSectionIndex(&manager, "EDIT");
    ASSERT_GE(index, 0);
    // The EDIT section gets its own background and font colours for both states, so that painting
    // in system colours would show.
    TsGeneralData& edit = manager.Tables().Sections[static_cast<std::size_t>(index)];
    edit.Color = edit.HotColor = edit.StateProps[0].Color = edit.StateProps[1].Color = kSectionColor;
    edit.FontColor = edit.HotFontColor = edit.StateProps[0].FontColor = edit.StateProps[1].FontColor = kSectionFont;
    TListView* view = nullptr;
    TTreeView* tree = nullptr;
    std::vector<TWinControl*> controls;
    TForm* form = MakeSkinnedForm([&](TForm* f) {
        auto* line = Child<TEdit>(f, 10, 10, 150, 24);
        line->SetText("An edit");
        auto* list = Child<TListBox>(f, 10, 44, 150, 70);
        list->Items().Add("List item");
        auto* combo = Child<TComboBox>(f, 10, 124, 150, 24);
        view = Child<TListView>(f, 180, 10, 200, 80);
        view->SetViewStyle(vsList);
        for (const char* name : {"One", "Two"}) view->Items().Add()->SetCaption(name);
        tree = Child<TTreeView>(f, 180, 100, 200, 80);
        controls = {line, Child<TMemo>(f, 10, 158, 150, 60), list, combo, view, tree};
    });
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    display.PumpMessages();
    // A picture of the form is saved for people to look at. Nothing in the checks reads it.
    HBITMAP picture = CaptureWindow(form->Handle());
    SavePng(picture, test::PicturePath("skinned_form_controls.png"));
    DeleteObject(picture);

    const test::ScreenShot shot;
    // The plain frame of a dialog control is taken to be this border colour outside the system
    // window colour.
    const COLORREF border = static_cast<COLORREF>(manager.SkinData().BorderColor);
    const COLORREF window = static_cast<COLORREF>(ColorToRGB(clWindow));
    for (TWinControl* control : controls) {
        SCOPED_TRACE(control->ClassName());
        ASSERT_TRUE(IsAdapted(control));
        // The plain frame: the skin's border colour round the system's window colour.
        const RECT r = test::WindowRect(control->Handle());
        bool plain = true;
        // The frame counts as plain only if every pixel of the top row, 2 pixels in from each end,
        // is the border colour and the row below is the window colour.
        for (int x = r.left + 2; x < r.right - 2; ++x)
            plain = plain && shot.Pixel(x, r.top) == border && shot.Pixel(x, r.top + 1) == window;
        EXPECT_FALSE(plain) << "the frame is the plain one of a dialog's control";
    }
    // The lists' insides and the list view's text are in the section's colours.
    EXPECT_EQ(shot.ClientPixel(view->Handle(), view->ClientWidth() - 3, view->ClientHeight() - 3), kSectionColor);
    EXPECT_EQ(shot.ClientPixel(tree->Handle(), tree->ClientWidth() - 3, tree->ClientHeight() - 3), kSectionColor);
    // The text is smoothed into the background: its darkest ink is near the font colour.
    auto nearPixels = [&](COLORREF colour) {
        int near = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < view->ClientWidth(); ++x) {
                const COLORREF pixel = shot.ClientPixel(view->Handle(), x, y);
                near += std::abs(GetRValue(pixel) - GetRValue(colour)) + std::abs(GetGValue(pixel) - GetGValue(colour)) +
                            std::abs(GetBValue(pixel) - GetBValue(colour)) <
                        60;
            }
        return near;
    };
    EXPECT_GT(nearPixels(kSectionFont), 0);
    // Not one pixel may be near black, so the section's font colour must have replaced the default
    // text colour.
    EXPECT_EQ(nearPixels(RGB(0, 0, 0)), 0) << "black text";
    delete form;
}

// A print of a skinned combo box (a form's picture for an animation) shows it as the screen
// does, field included: the text at the combo's own place in the combo's own font, also for a
// combo given no font, and the text of an editable combo's edit; each printed picture stands right
// of its screen picture in combo_printed_beside_screen.png.
TEST_F(FormControlAdapter, AComboBoxPrintsInTheSkinAsTheScreenShowsIt) {
    // Two framework combos are made, a drop-down list and an editable drop-down, then a system
    // combo of no framework control.
    std::vector<HWND> combos;
    std::unique_ptr<TacComboBoxWnd> plainAdapter;
    TForm* form = MakeSkinnedForm([&](TForm* f) {
        for (TComboBoxStyle style : {TComboBoxStyle::csDropDownList, TComboBoxStyle::csDropDown}) {
            auto* combo = Child<TComboBox>(f, 10, 10 + 40 * static_cast<int>(combos.size()), 150, 24);
            combo->SetStyle(style);
            combo->Items().Add("Reports");
            combo->Items().Add("Pages");
            combo->SetItemIndex(0);
            combos.push_back(combo->Handle());
        }
    });
    // A combo box of no framework control, given no font.
    HWND plain = CreateWindowEx(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 90, 150, 24,
                                form->Handle(), nullptr, nullptr, nullptr);
    SendMessage(plain, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Reports"));
    SendMessage(plain, CB_SETCURSEL, 0, 0);
    // The plain combo may already have been adapted by the form. An adapter is made here only if
    // it was not, and the unique_ptr owns it.
    if (!GetAdapterOfWnd(plain)) plainAdapter = std::make_unique<TacComboBoxWnd>(plain, &manager, "", true);
    combos.push_back(plain);
    // The first combo is focused, so the focused look is part of what the print must reproduce.
    SetFocus(combos[0]);
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    display.PumpMessages();
    const test::ScreenShot shot;
    constexpr int kRowHeight = 40;
    // The sheet is wide enough for two combo pictures side by side, at 150 each plus margins, with
    // one 40-pixel row per combo.
    TBitmap sheet(2 * 150 + 30, static_cast<int>(combos.size()) * kRowHeight + 10, pf32bit);
    sheet.Canvas().Brush().SetColor(clWhite);
    sheet.Canvas().FillRect(RECT{0, 0, sheet.Width(), sheet.Height()});
    for (size_t i = 0; i < combos.size(); ++i) {
        SCOPED_TRACE(i);
        const HWND combo = combos[i];
        ASSERT_NE(dynamic_cast<TacComboBoxWnd*>(GetAdapterOfWnd(combo)), nullptr);
        const RECT r = test::WindowRect(combo);
        const int width = r.right - r.left, height = r.bottom - r.top;
        // Each combo has to fit inside one row of the sheet.
        ASSERT_LT(height, kRowHeight);
        TBitmap printed(width, height, pf32bit);
        // WM_PRINT with these flags asks the combo to paint its frame, background, client area and
        // children into the bitmap's DC.
        SendMessage(combo, WM_PRINT, reinterpret_cast<WPARAM>(printed.Canvas().Handle()),
                    PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
        int differing = 0, ink = 0;
        // The field's background is sampled 4 pixels above the bottom edge, at mid width.
        const COLORREF fieldGround = shot.Pixel(r.left + width / 2, r.bottom - 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const COLORREF shown = shot.Pixel(r.left + x, r.top + y);
                // Any printed pixel that differs from the screen counts, so the print must match
                // exactly.
                differing += (GetPixel(printed.Canvas().Handle(), x, y) & 0xFFFFFF) != shown;
                // Ink is any pixel at least 4 pixels inside the edges, in the left half, that
                // differs from the field's background.
                ink += y > 3 && y < height - 4 && x > 3 && x < width / 2 && shown != fieldGround;
            }
        EXPECT_EQ(differing, 0) << "of the printed combo's pixels differ from the screen";
        EXPECT_GT(ink, 20) << "the field shows its text";
        const int row = 10 + static_cast<int>(i) * kRowHeight;
        const std::unique_ptr<TBitmap> onScreen = test::ShownFace(r);
        BitBlt(sheet.Canvas().Handle(), 10, row, width, height, onScreen->Canvas().Handle(), 0, 0, SRCCOPY);
        BitBlt(sheet.Canvas().Handle(), width + 20, row, width, height, printed.Canvas().Handle(), 0, 0, SRCCOPY);
    }
    // Every pixel's alpha is set to 255, so the saved 32-bit picture is opaque.
    SetAlphaInRect(sheet, RECT{0, 0, sheet.Width(), sheet.Height()}, 255, false);
    SavePng(sheet.Handle(), test::PicturePath("combo_printed_beside_screen.png"));
    // The adapter is freed before its window is destroyed.
    plainAdapter.reset();
    DestroyWindow(plain);
    delete form;
}

// The form with every standard control, skinned and with the skin switched off, side by side in
// form_control_adapters.png for people to look at; each control's place shows the skin's face in
// one picture and the control's own in the other.
TEST_F(FormControlAdapter, ContactSheet) {
    std::vector<TControl*> controls;
    TForm* form = MakeSkinnedForm([&](TForm* f) {
        auto* edit = Child<TEdit>(f, 10, 10, 150, 24);
        edit->SetText("An edit");
        auto* list = Child<TListBox>(f, 10, 44, 150, 90);
        for (int i = 0; i < 20; ++i) list->Items().Add("List item " + std::to_string(i));
        auto* combo = Child<TComboBox>(f, 10, 144, 150, 24);
        combo->Items().Add("Combo");
        auto* button = Child<TButton>(f, 180, 10, 100, 28);
        button->SetCaption("Button");
        auto* check = Child<TCheckBox>(f, 180, 48, 120, 20);
        check->SetCaption("Check box");
        auto* radio = Child<TRadioButton>(f, 180, 72, 120, 20);
        radio->SetCaption("Radio");
        auto* group = Child<TGroupBox>(f, 300, 10, 110, 90);
        group->SetCaption("Group");
        auto* view = Child<TListView>(f, 180, 110, 230, 80);
        view->SetViewStyle(vsList);
        for (const char* name : {"One", "Two", "Three"}) view->Items().Add()->SetCaption(name);
        auto* tabs = Child<TTabControl>(f, 10, 200, 250, 90);
        tabs->Tabs().Add("First");
        tabs->Tabs().Add("Second");
        auto* speed = Child<TSpeedButton>(f, 280, 210, 80, 26);
        speed->SetCaption("Speed");
        controls = {edit, list, combo, button, check, radio, group, view, tabs, speed};
        // The label is drawn but is not in the list of compared controls.
        Child<TLabel>(f, 280, 250, 120, 20)->SetCaption("A label");
    });
    auto capture = [&] {
        RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        display.PumpMessages();
        return CaptureWindow(form->Handle());
    };
    HBITMAP skinned = capture();
    // The second capture pumps messages, so the skin has gone by the time the plain picture is
    // taken.
    manager.SetActive(false);
    HBITMAP plain = capture();

    BITMAP left{}, right{};
    GetObject(skinned, sizeof left, &left);
    GetObject(plain, sizeof right, &right);
    // The two pictures must be the same size, because pixels are compared at the same index in
    // both.
    ASSERT_EQ(left.bmWidth, right.bmWidth);
    ASSERT_EQ(left.bmHeight, right.bmHeight);
    const std::vector<long> skinnedPixels = onscreen::PicturePixels(skinned, left.bmWidth, left.bmHeight);
    const std::vector<long> plainPixels = onscreen::PicturePixels(plain, right.bmWidth, right.bmHeight);
    RECT frame{};
    GetWindowRect(form->Handle(), &frame);
    for (TControl* control : controls) {
        SCOPED_TRACE(typeid(*control).name());
        // The control's client origin in screen coordinates, minus the form's window origin, gives
        // its place in the captures.
        const POINT origin = control->ClientToScreen({0, 0});
        int differing = 0;
        for (int y = 0; y < control->Height(); ++y)
            for (int x = 0; x < control->Width(); ++x) {
                const std::size_t at =
                    static_cast<std::size_t>(origin.y - frame.top + y) * left.bmWidth + (origin.x - frame.left + x);
                differing += skinnedPixels[at] != plainPixels[at];
            }
        // The skin gives every one of them a look of its own: at least a frame all round.
        EXPECT_GE(differing, 2 * (control->Width() + control->Height()) - 4);
    }

    HDC screen = GetDC(nullptr);
    // The sheet holds both captures with a 10-pixel margin and a 10-pixel gap between them.
    HBITMAP sheet =
        CreateCompatibleBitmap(screen, left.bmWidth + right.bmWidth + 30, std::max(left.bmHeight, right.bmHeight) + 20);
    ReleaseDC(nullptr, screen);
    HDC sheetDC = CreateCompatibleDC(nullptr);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSheet = SelectObject(sheetDC, sheet);
    RECT all{0, 0, left.bmWidth + right.bmWidth + 30, std::max(left.bmHeight, right.bmHeight) + 20};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(sheetDC, &all, white);
    DeleteObject(white);
    HGDIOBJ oldSource = SelectObject(source, skinned);
    BitBlt(sheetDC, 10, 10, left.bmWidth, left.bmHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, plain);
    BitBlt(sheetDC, left.bmWidth + 20, 10, right.bmWidth, right.bmHeight, source, 0, 0, SRCCOPY);
    // The originally selected bitmaps go back into the DCs before the DCs are deleted, and the
    // bitmaps are freed after that.
    SelectObject(source, oldSource);
    SelectObject(sheetDC, oldSheet);
    DeleteDC(source);
    DeleteDC(sheetDC);
    SavePng(sheet, test::PicturePath("form_control_adapters.png"));
    DeleteObject(sheet);
    DeleteObject(skinned);
    DeleteObject(plain);
    delete form;
}

}  // namespace
}  // namespace parch
