// The adapters' faces in the internal skin against the faces tools/make_adapter_refs.py composes
// with Pillow from the skin's own pictures (AdapterFaceCells.h). Each adapted control stands
// alone on a parent of the plain colour an unskinned form shows, so a disabled face fades
// towards it.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/Compositor.h"
#include "platform/win/HeaderClass.h"
#include "platform/win/ListViewClass.h"
#include "platform/win/PopupMenus.h"
#include "platform/win/ScrollBars.h"
#include "platform/win/TabControlClass.h"
#include "skin/frames/acBarAdapters.h"
#include "skin/frames/acButtonAdapters.h"
#include "skin/frames/acComboAdapters.h"
#include "skin/frames/acEditAdapters.h"
#include "skin/frames/acListViewAdapter.h"
#include "skin/frames/acMiscAdapters.h"
#include "skin/frames/acSpinAdapters.h"
#include "skin/frames/acTabAdapters.h"
#include "skin/frames/sSkinMenus.h"
#include "skin/frames/acStaticAdapters.h"
#include "tests/platform/win/ControlTestSupport.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/frames/AdapterFaceCells.h"
#include "tests/skin/frames/AdapterFamiliesFixtures.h"

namespace parch {
namespace {

using test::ChannelOf;
using test::PixelAt;

// What an unskinned form shows under the controls (the reference script's UNSKINNED_FORM).
constexpr COLORREF kFacesBackdrop = RGB(240, 240, 240);

using test::FaceCell;

class AdapterFaces : public test::RecorderTest {
protected:
    void SetUp() override {
        // What the program does at start-up: the scroll bars' arrows take the system's size.
        StartSkinEngine([](const std::string&, TMsgDlgType) {});
        test::LoadInternalSkin(manager);
        ASSERT_TRUE(manager.SkinData().SkinActive);
        parent = rec.Create("parent", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, {40, 40, 440, 240});
        rec.SetHandler([this](HWND h, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
            if (h == selfPainted) return PaintOwnFace(h, m, wp);
            if (h != parent) return std::nullopt;
            if (m == SkinCommandMessage && HIWORD(static_cast<DWORD>(wp)) == scGetBackground && lp) {
                auto* request = reinterpret_cast<TsBackgroundRequest*>(lp);
                request->Kind = 1;
                request->Color = kFacesBackdrop;
                return 1;
            }
            if (m == WM_ERASEBKGND) {
                RECT r;
                GetClientRect(h, &r);
                HBRUSH brush = CreateSolidBrush(kFacesBackdrop);
                FillRect(reinterpret_cast<HDC>(wp), &r, brush);
                DeleteObject(brush);
                return 1;
            }
            return std::nullopt;
        });
        display.PumpMessages();
    }

    HWND Make(const char* cls, const char* text, DWORD style, int width, int height, DWORD exStyle = 0) {
        return CreateWindowEx(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, kLeft, kTop, width, height, parent,
                              nullptr, nullptr, nullptr);
    }

    // A 240 x 90 report list view with a client edge, its columns of one width and rows
    // "file 0", "file 1", ...
    HWND MakeReportList(std::initializer_list<const char*> columns, int columnWidth, int rows) {
        HWND list = Make("SysListView32", "", LVS_REPORT, 240, 90, WS_EX_CLIENTEDGE);
        int index = 0;
        for (const char* name : columns) {
            LVCOLUMNA column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.cx = columnWidth;
            column.pszText = const_cast<char*>(name);
            SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(index++), reinterpret_cast<LPARAM>(&column));
        }
        for (int i = 0; i < rows; ++i) {
            std::string text = "file " + std::to_string(i);
            LVITEMA item{};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.pszText = text.data();
            SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
        }
        return list;
    }

    // A tab control 240 pixels wide with the tabs "General", "Layout" and "Extra".
    HWND MakeTabs(DWORD style, int height) {
        HWND tabs = Make("SysTabControl32", "", style, 240, height);
        for (const char* name : {"General", "Layout", "Extra"}) {
            TCITEMA item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<char*>(name);
            SendMessage(tabs, TCM_INSERTITEM, SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0),
                        reinterpret_cast<LPARAM>(&item));
        }
        return tabs;
    }

    void Redraw(HWND h) {
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        display.PumpMessages();
    }

    void Hover(HWND h, int x, int y) {
        const RECT r = test::WindowRect(h);
        display.MoveMouse(r.left + x, r.top + y);
        display.PumpMessages();
    }

    void Rest() {
        const RECT r = test::WindowRect(parent);
        display.MoveMouse(r.right - 5, r.bottom - 5);
        SetFocus(parent);
        display.PumpMessages();
    }

    // Each cell's face against refs/<prefix>_<cell>.png.
    void ExpectCells(HWND h, const std::string& prefix, const std::vector<FaceCell>& cells) {
        test::FaceSheet sheet(prefix);
        for (const FaceCell& cell : cells) {
            Rest();
            cell.arrange();
            Redraw(h);
            test::ExpectFaceMatchesRef(h, prefix + "_" + cell.name, cell.masked, &sheet);
        }
    }

    // A window that, left to itself, erases its background to kOwnFace, as a dialog does.
    static std::optional<LRESULT> PaintOwnFace(HWND h, UINT m, WPARAM wp) {
        if (m != WM_ERASEBKGND) return std::nullopt;
        RECT r;
        GetClientRect(h, &r);
        HBRUSH brush = CreateSolidBrush(kOwnFace);
        FillRect(reinterpret_cast<HDC>(wp), &r, brush);
        DeleteObject(brush);
        return 1;
    }

    static constexpr COLORREF kOwnFace = RGB(255, 0, 128);
    HWND selfPainted = nullptr;
    static constexpr int kLeft = 20;
    static constexpr int kTop = 20;
    TsSkinManager manager;
    HWND parent = nullptr;
    std::vector<std::unique_ptr<TacMainWnd>> adapters;
};

TEST_F(AdapterFaces, ButtonNormalHotPressedAndDisabled) {
    HWND button = Make("Button", "Apply", BS_PUSHBUTTON, 90, 30);
    auto adapter = std::make_unique<TacBtnWnd>(button, &manager, "");
    RECT caption = adapter->CaptionRect();
    const RECT captionBox{caption.left - 2, caption.top - 2, caption.right + 3, caption.bottom + 3};
    ExpectCells(button, "button",
                {
                    {"normal", [] {}, {captionBox}},
                    {"hot", [&] { Hover(button, 45, 25); }, {captionBox}},
                    {"pressed", [&] { SendMessage(button, BM_SETSTATE, 1, 0); }, {captionBox}},
                    {"disabled",
                     [&] {
                         SendMessage(button, BM_SETSTATE, 0, 0);
                         EnableWindow(button, false);
                     },
                     {captionBox}},
                });
}

// The frame strips come from the "EDIT" face (hot while hovered or focused); inside them the
// edit control paints its client in the section's colour. Disabled, the frame keeps its normal
// look and the edit control paints its client in the system's button face.
TEST_F(AdapterFaces, EditNormalHotFocusedAndDisabled) {
    HWND edit = Make("Edit", "Prefix_", ES_AUTOHSCROLL, 150, 24, WS_EX_CLIENTEDGE);
    auto adapter = std::make_unique<TacEditWnd>(edit, &manager, "", true);
    ASSERT_EQ(adapter->FrameWidth(), 2);
    const RECT textBox{2, 2, 70, 22};
    ExpectCells(edit, "edit",
                {
                    {"normal", [] {}, {textBox}},
                    {"hot", [&] { Hover(edit, 120, 12); }, {textBox}},
                    {"focused",
                     [&] {
                         SetFocus(edit);
                         SendMessage(edit, EM_SETSEL, 0, 0);
                         display.PumpMessages();
                     },
                     {textBox}},
                    {"disabled", [&] { EnableWindow(edit, false); }, {textBox}},
                });
}

// The frame is the "GROUPBOX" face from half the caption band down; above it, and behind the
// caption, lies the parent's colour.
TEST_F(AdapterFaces, GroupBoxNormalAndDisabled) {
    HWND group = Make("Button", "Options", BS_GROUPBOX, 160, 70);
    auto adapter = std::make_unique<TacGroupBoxWnd>(group, &manager, "");
    const RECT band = adapter->CaptionArea();
    ASSERT_EQ((band.bottom - band.top) / 2, 8) << "the composed face starts 8 rows down";
    ExpectCells(group, "group_box",
                {
                    {"normal", [] {}, {band}},
                    {"disabled", [&] { EnableWindow(group, false); }, {band}},
                });
}

// The drop-down list combo: the "COMBOBOX" face, its button the "COMBOBTN" face in the
// button's state with the section's glyph centred on it, the field the combo box's own
// painting in the section's colour (the system's button face when disabled).
TEST_F(AdapterFaces, ComboBoxNormalHotAndDisabled) {
    HWND combo = Make("ComboBox", "", CBS_DROPDOWNLIST, 170, 24);
    for (const char* name : {"First choice", "Second choice"})
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    auto adapter = std::make_unique<TacComboBoxWnd>(combo, &manager, "", true);
    const RECT textBox{2, 2, 110, 22};
    ExpectCells(combo, "combo_box",
                {
                    {"normal", [] {}, {textBox}},
                    {"hot", [&] { Hover(combo, 60, 11); }, {textBox}},
                    {"dropped",
                     [&] {
                         SendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
                         display.PumpMessages();
                     },
                     {textBox}},
                    {"disabled",
                     [&] {
                         SendMessage(combo, CB_SHOWDROPDOWN, 0, 0);
                         EnableWindow(combo, false);
                     },
                     {textBox}},
                });
}

// The "CHECKBOX" section's colour (hot while hovered) with the skin's glyph for the check
// state at the left, in the frame of the state: hot 1, pressed 2.
TEST_F(AdapterFaces, CheckBoxAndRadioButtonInEachLook) {
    HWND box = Make("Button", "Checked box", BS_CHECKBOX, 150, 22);
    auto adapter = std::make_unique<TacCheckBoxWnd>(box, &manager, "");
    const RECT glyph = adapter->GlyphRect();
    ASSERT_EQ(glyph.left, 0);
    ASSERT_EQ(glyph.top, 3) << "the composed glyph is 16 high, centred";
    const RECT caption{glyph.right + 1, 0, glyph.right + 90, 22};
    auto check = [&](WPARAM state) {
        return [&, state] {
            SendMessage(box, BM_SETCHECK, state, 0);
            display.PumpMessages();
        };
    };
    ExpectCells(box, "check_box",
                {
                    {"unchecked", check(BST_UNCHECKED), {caption}},
                    {"unchecked_hot",
                     [&] {
                         check(BST_UNCHECKED)();
                         Hover(box, 120, 11);
                     },
                     {caption}},
                    {"checked", check(BST_CHECKED), {caption}},
                    {"checked_pressed",
                     [&] {
                         check(BST_CHECKED)();
                         SendMessage(box, BM_SETSTATE, 1, 0);
                     },
                     {caption}},
                    {"checked_disabled",
                     [&] {
                         SendMessage(box, BM_SETSTATE, 0, 0);
                         check(BST_CHECKED)();
                         EnableWindow(box, false);
                     },
                     {caption}},
                });

    HWND radio = Make("Button", "Radio on", BS_RADIOBUTTON, 150, 22);
    SendMessage(radio, BM_SETCHECK, BST_CHECKED, 0);
    auto radioAdapter = std::make_unique<TacCheckBoxWnd>(radio, &manager, "");
    ShowWindow(box, SW_HIDE);
    ExpectCells(radio, "check_box", {{"radio_checked", [] {}, {caption}}});
}

// A list box is the edit family's: the "EDIT" frame strips (hot while hovered or focused)
// round the list box's own client in the section's colour, its items' text masked.
TEST_F(AdapterFaces, ListBoxNormalHotFocusedAndDisabled) {
    HWND list = Make("ListBox", "", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 150, 70, WS_EX_CLIENTEDGE);
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    auto adapter = std::make_unique<TacEditWnd>(list, &manager, "", true);
    const RECT items{2, 2, 60, 58};
    ExpectCells(list, "list_box",
                {
                    {"normal", [] {}, {items}},
                    {"hot", [&] { Hover(list, 120, 60); }, {items}},
                    {"focused",
                     [&] {
                         SetFocus(list);
                         display.PumpMessages();
                     },
                     {items}},
                    {"disabled", [&] { EnableWindow(list, false); }, {items}},
                });
}

// The tree view fills its client in the section's colour itself, inside the "EDIT" strips.
TEST_F(AdapterFaces, TreeViewNormalFocusedAndDisabled) {
    HWND tree = Make("SysTreeView32", "", 0, 150, 70, WS_EX_CLIENTEDGE);
    for (const char* name : {"Documents", "Pictures", "Music"}) {
        TVINSERTSTRUCTA item{};
        item.hParent = TVI_ROOT;
        item.item.mask = TVIF_TEXT;
        item.item.pszText = const_cast<char*>(name);
        SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    auto adapter = std::make_unique<TacTreeViewWnd>(tree, &manager, "", true);
    const RECT items{2, 2, 100, 60};
    ExpectCells(tree, "tree_view",
                {
                    {"normal", [] {}, {items}},
                    {"focused",
                     [&] {
                         SetFocus(tree);
                         display.PumpMessages();
                     },
                     {items}},
                    {"disabled", [&] { EnableWindow(tree, false); }, {items}},
                });
}

// Static text and links stand on the "CHECKBOX" section's colour; only the text is theirs.
TEST_F(AdapterFaces, StaticAndLinkOnTheirSection) {
    HWND label = Make("Static", "A label", SS_LEFT, 120, 20);
    auto labelAdapter = std::make_unique<TacStaticWnd>(label, &manager, "");
    const RECT text{0, 0, 80, 20};
    ExpectCells(label, "static",
                {{"normal", [] {}, {text}}, {"disabled", [&] { EnableWindow(label, false); }, {text}}});
    ShowWindow(label, SW_HIDE);
    HWND link = Make("Static", "See <A>the page</A>", SS_LEFT, 120, 20);
    auto linkAdapter = std::make_unique<TacLinkWnd>(link, &manager, "");
    ExpectCells(link, "link", {{"normal", [] {}, {text}}});
}

// Tool-bar buttons are "TOOLBUTTON" faces in their state over the bar's "CHECKBOX" colour; a
// disabled button fades towards the bar; separators draw nothing (the skin's "DIVIDER" has no
// picture).
TEST_F(AdapterFaces, ToolBarButtonsInEachState) {
    HWND bar = Make(TOOLBARCLASSNAME, "", CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 220, 40);
    TBBUTTON buttons[4] = {};
    const char* captions[4] = {"Open", "Save", "", "Off"};
    for (int i = 0; i < 4; ++i) {
        buttons[i].idCommand = i + 1;
        buttons[i].fsState = i == 3 ? 0 : TBSTATE_ENABLED;
        buttons[i].fsStyle = i == 2 ? BTNS_SEP : BTNS_BUTTON;
        buttons[i].iString = i == 2 ? -1 : reinterpret_cast<INT_PTR>(captions[i]);
    }
    SendMessage(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessage(bar, TB_ADDBUTTONS, 4, reinterpret_cast<LPARAM>(buttons));
    auto adapter = std::make_unique<TacToolBarWnd>(bar, &manager, "");
    // The reference script's TOOL_BAR_ITEMS.
    const std::vector<RECT> items = {{0, 0, 33, 35}, {33, 0, 66, 35}, {66, 0, 74, 35}, {74, 0, 107, 35}};
    for (int i = 0; i < 4; ++i) {
        RECT r{};
        SendMessage(bar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        ASSERT_TRUE(EqualRect(&r, &items[static_cast<size_t>(i)])) << "button " << i;
    }
    std::vector<RECT> captionBoxes;
    for (int i : {0, 1, 3}) {
        const RECT& r = items[static_cast<size_t>(i)];
        captionBoxes.push_back(RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3});
    }
    ExpectCells(
        bar, "tool_bar",
        {
            {"normal", [] {}, captionBoxes},
            {"hot", [&] { Hover(bar, (items[0].left + items[0].right) / 2, items[0].bottom - 2); }, captionBoxes},
            {"pressed",
             [&] {
                 SendMessage(bar, TB_PRESSBUTTON, 2, 1);
                 display.PumpMessages();
             },
             captionBoxes},
        });
}

// The editable combo box: the drop-down list's face and button, its field the inner edit's.
// The combo hands the focus on to its edit at once; it looks focused while the edit has the
// focus and normal again once the focus left both.
TEST_F(AdapterFaces, EditableComboBoxNormalHotFocusedAndDisabled) {
    HWND combo = Make("ComboBox", "Typed", CBS_DROPDOWN, 170, 24);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Typed"));
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    auto adapter = std::make_unique<TacComboBoxWnd>(combo, &manager, "", true);
    const RECT textBox{2, 2, 110, 22};
    const std::function<void()> unchanged = [] {};
    ExpectCells(combo, "combo_edit",
                {
                    {"normal", unchanged, {textBox}},
                    {"hot", [&] { Hover(combo, 160, 11); }, {textBox}},
                    {"focused",
                     [&] {
                         SetFocus(combo);
                         display.PumpMessages();
                     },
                     {textBox}},
                    {"normal", unchanged, {textBox}},
                    {"disabled", [&] { EnableWindow(combo, false); }, {textBox}},
                });
}

// The track bar: the "SLIDERCHANNEL" across the channel, the "TICKHORZ" ticks under it and the
// "SLIDERMASK" thumb, over the "TRACKBAR" colour; disabled, all faded towards the parent.
TEST_F(AdapterFaces, TrackBarNormalHotFocusedHeldAndDisabled) {
    HWND track = Make("msctls_trackbar32", "", TBS_AUTOTICKS, 160, 34);
    SendMessage(track, TBM_SETRANGE, 1, MAKELPARAM(0, 4));
    SendMessage(track, TBM_SETTICFREQ, 1, 0);
    SendMessage(track, TBM_SETPOS, 1, 1);
    auto adapter = std::make_unique<TacTrackWnd>(track, &manager, "");
    // The reference script's TRACK_BAR_CHANNEL and TRACK_BAR_THUMB.
    const RECT channel{7, 11, 153, 17}, thumb{40, 4, 51, 24};
    const RECT shownChannel = adapter->ChannelRect(), shownThumb = adapter->ThumbRect();
    ASSERT_TRUE(EqualRect(&shownChannel, &channel));
    ASSERT_TRUE(EqualRect(&shownThumb, &thumb));
    ASSERT_EQ(SendMessage(track, TBM_GETNUMTICS, 0, 0), 5);
    ExpectCells(track, "track_bar",
                {
                    {"normal", [] {}, {thumb}},
                    // One frame of channel and tick and one state of the section: hovered,
                    // focused and held, the bar keeps its look but for the thumb.
                    {"normal", [&] { Hover(track, 120, 14); }, {thumb}},
                    {"normal",
                     [&] {
                         SetFocus(track);
                         display.PumpMessages();
                     },
                     {thumb}},
                    {"disabled", [&] { EnableWindow(track, false); }, {thumb}},
                    {"normal",
                     [&] {
                         EnableWindow(track, true);
                         Hover(track, 45, 14);
                         display.MouseDown();
                         display.PumpMessages();
                     },
                     {thumb}},
                });
    display.MouseUp();
    display.PumpMessages();
}

// The tab control: "TABTOP" tabs (the selected one grown and active) over the parent's colour,
// and the "PAGECONTROL" face below them.
TEST_F(AdapterFaces, TabControlWithFirstAndSecondSelected) {
    HWND tabs = MakeTabs(0, 100);
    auto adapter = std::make_unique<TacTabControlWnd>(tabs, &manager, "");
    SendMessage(tabs, TCM_SETCURSEL, 0, 0);
    // The reference script's TAB_CONTROL_FRAME, TAB_RECTS and SELECTED_TAB_RECTS.
    const RECT frame{0, 25, 240, 100};
    const RECT tabRects[3] = {{2, 2, 66, 29}, {67, 2, 126, 29}, {127, 2, 173, 29}};
    const RECT selectedRects[3] = {{0, 0, 69, 27}, {65, 0, 129, 27}, {125, 0, 176, 27}};
    const RECT shownFrame = adapter->FrameRect();
    ASSERT_TRUE(EqualRect(&shownFrame, &frame));
    std::vector<RECT> captions;
    for (int i = 0; i < 3; ++i) {
        const RECT plain = adapter->TabRect(i, false), selected = adapter->TabRect(i, true);
        ASSERT_TRUE(EqualRect(&plain, &tabRects[i])) << "tab " << i;
        ASSERT_TRUE(EqualRect(&selected, &selectedRects[i])) << "tab " << i;
        captions.push_back(RECT{plain.left + 4, plain.top + 3, plain.right - 4, plain.bottom - 5});
    }
    ExpectCells(tabs, "tab_control",
                {
                    {"first", [] {}, captions},
                    {"second",
                     [&] {
                         SendMessage(tabs, TCM_SETCURSEL, 1, 0);
                         display.PumpMessages();
                     },
                     captions},
                });
}

// The report list view: the "EDIT" strips (hot while the mouse is over the list) round the
// list's client in the section's colour, its header's items "COLHEADER" faces (hot under the
// mouse, pressed under the held button) and the header's rest right of the last item an item
// of its own in the normal state.
TEST_F(AdapterFaces, ListViewHeaderNormalHotAndPressed) {
    HWND list = MakeReportList({"Name", "Size"}, 80, 3);
    auto adapter = std::make_unique<TacListViewWnd>(list, &manager, "", true);
    HWND header = adapter->Header();
    ASSERT_NE(header, nullptr);
    // The reference script's LIST_VIEW_HEADER and LIST_VIEW_COLUMNS.
    const RECT headerRect = test::WindowRect(header), listRect = test::WindowRect(list);
    ASSERT_EQ(headerRect.left - listRect.left, 2);
    ASSERT_EQ(headerRect.top - listRect.top, 2);
    ASSERT_EQ(headerRect.bottom - headerRect.top, 18);
    std::vector<RECT> texts = {{4, 22, 60, 70}};
    for (int i = 0; i < 2; ++i) {
        RECT r{};
        SendMessage(header, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        ASSERT_EQ(r.left, 80 * i);
        ASSERT_EQ(r.right, 80 * (i + 1));
        texts.push_back(RECT{r.left + 2 + 4, 2 + 3, r.left + 2 + 60, 2 + 16});
    }
    ExpectCells(list, "list_view",
                {
                    {"normal", [] {}, texts},
                    {"hot", [&] { Hover(list, 120, 60); }, texts},
                    {"header_hot", [&] { Hover(list, 40, 10); }, texts},
                    {"header_pressed",
                     [&] {
                         Hover(list, 40, 10);
                         display.MouseDown();
                         display.PumpMessages();
                     },
                     texts},
                });
    display.MouseUp();
    display.PumpMessages();
}

// A list box with more items than it shows: its vertical bar is the skin's scroll sections, the
// thumb placed by the top item shown.
TEST_F(AdapterFaces, ListBoxScrollBarScrolledHotAndPressed) {
    HWND list = Make("ListBox", "", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL, 150, 70, WS_EX_CLIENTEDGE);
    for (int i = 0; i < 12; ++i)
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("Item " + std::to_string(i)).c_str()));
    auto adapter = std::make_unique<TacEditWnd>(list, &manager, "", true);
    // The thumb the reference script's thumb_span places: 11 long, 17, 20 and 28 from the top.
    auto expectThumb = [&](int start) {
        const TacBarGeometry g = adapter->Geometry(SB_VERT);
        EXPECT_EQ(g.length, 66);
        EXPECT_EQ(g.firstArrow, 17);
        EXPECT_EQ(g.secondArrow, 17);
        EXPECT_EQ(g.thumbStart, start);
        EXPECT_EQ(g.thumbLength, 11);
    };
    expectThumb(17);
    const RECT items{2, 2, 60, 68};
    ExpectCells(list, "list_box_bar",
                {
                    {"top", [] {}, {items}},
                    {"scrolled",
                     [&] {
                         SendMessage(list, LB_SETTOPINDEX, 4, 0);
                         display.PumpMessages();
                         expectThumb(28);
                     },
                     {items}},
                    {"thumb_hot",
                     [&] {
                         SendMessage(list, LB_SETTOPINDEX, 0, 0);
                         Hover(list, 139, 24);
                         display.AdvanceTime(30);
                         display.PumpMessages();
                     },
                     {items}},
                    // Pressed on the down arrow right after leaving the thumb, before the hover
                    // was looked at again: the list went one line down at once, and the thumb
                    // is no longer lit once the hover is looked at while the button is held.
                    {"down_pressed",
                     [&] {
                         display.MoveMouse(test::WindowRect(list).left + 139, test::WindowRect(list).top + 60);
                         display.MouseDown();
                         display.AdvanceTime(30);
                         display.PumpMessages();
                         expectThumb(20);
                     },
                     {items}},
                });
    display.MouseUp();
    display.PumpMessages();
}

// The vertical track bar is the horizontal one turned: the channel, ticks ("TICKVERT") and thumb
// at the same places across and along the track.
TEST_F(AdapterFaces, VerticalTrackBar) {
    HWND track = Make("msctls_trackbar32", "", TBS_AUTOTICKS | TBS_VERT, 34, 160);
    SendMessage(track, TBM_SETRANGE, 1, MAKELPARAM(0, 4));
    SendMessage(track, TBM_SETTICFREQ, 1, 0);
    SendMessage(track, TBM_SETPOS, 1, 1);
    auto adapter = std::make_unique<TacTrackWnd>(track, &manager, "");
    const RECT channel{11, 7, 17, 153}, thumb{4, 40, 24, 51};
    const RECT shownChannel = adapter->ChannelRect(), shownThumb = adapter->ThumbRect();
    ASSERT_TRUE(EqualRect(&shownChannel, &channel));
    ASSERT_TRUE(EqualRect(&shownThumb, &thumb));
    ExpectCells(track, "track_bar_vertical", {{"normal", [] {}, {thumb}}});
}

// Buttons with images: the image 4 pixels down, centred across the button or, on a whole
// drop-down button, across what the skin's down arrow leaves; pressed, both move by a pixel.
TEST_F(AdapterFaces, ToolBarImagesAndDropDownArrow) {
    HWND bar = Make(TOOLBARCLASSNAME, "", CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 220, 50);
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 2, 0);
    auto strip = NewPf32Bitmap(32, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) PixelAt(*strip, x, y) = x < 16 ? 0xFF808080u : 0xFFC03020u;
    ImageList_Add(images, strip->Handle(), nullptr);
    SendMessage(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    TBBUTTON buttons[2] = {};
    const char* labels[2] = {"Open", "Menu"};
    for (int i = 0; i < 2; ++i) {
        buttons[i].idCommand = i + 1;
        buttons[i].iBitmap = 1;
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = i == 1 ? BTNS_WHOLEDROPDOWN : BTNS_BUTTON;
        buttons[i].iString = reinterpret_cast<INT_PTR>(labels[i]);
    }
    SendMessage(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessage(bar, TB_ADDBUTTONS, 2, reinterpret_cast<LPARAM>(buttons));
    auto adapter = std::make_unique<TacToolBarWnd>(bar, &manager, "");
    // The reference script's TOOL_BAR_IMAGE_ITEMS; the captions below the images are masked.
    const RECT items[2] = {{0, 0, 33, 36}, {33, 0, 80, 36}};
    std::vector<RECT> captions;
    for (int i = 0; i < 2; ++i) {
        RECT r{};
        SendMessage(bar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        ASSERT_TRUE(EqualRect(&r, &items[i])) << "button " << i;
        captions.push_back(RECT{r.left + 2, 21, r.right - 1, r.bottom - 1});
    }
    ExpectCells(bar, "tool_bar_images",
                {
                    {"normal", [] {}, captions},
                    {"menu_hot", [&] { Hover(bar, 75, 5); }, captions},
                    {"menu_pressed",
                     [&] {
                         SendMessage(bar, TB_PRESSBUTTON, 2, 1);
                         display.PumpMessages();
                     },
                     captions},
                });
    ImageList_Destroy(images);
}

// Button tabs are "BUTTON" faces, the selected one pressed, over the same frame.
TEST_F(AdapterFaces, TabControlButtons) {
    HWND tabs = MakeTabs(TCS_BUTTONS, 100);
    SendMessage(tabs, TCM_SETCURSEL, 1, 0);
    auto adapter = std::make_unique<TacTabControlWnd>(tabs, &manager, "");
    // The reference script's frame and tabs of "tab_buttons": a selected button keeps its size.
    const RECT frame{0, 26, 240, 100};
    const RECT buttonRects[3] = {{2, 2, 67, 25}, {70, 2, 130, 25}, {133, 2, 180, 25}};
    const RECT shownFrame = adapter->FrameRect();
    ASSERT_TRUE(EqualRect(&shownFrame, &frame));
    std::vector<RECT> captions;
    for (int i = 0; i < 3; ++i) {
        const RECT plain = adapter->TabRect(i, false), selected = adapter->TabRect(i, true);
        ASSERT_TRUE(EqualRect(&plain, &buttonRects[i])) << "button " << i;
        ASSERT_TRUE(EqualRect(&selected, &buttonRects[i])) << "button " << i;
        captions.push_back(RECT{plain.left + 4, plain.top + 3, plain.right - 4, plain.bottom - 3});
    }
    ExpectCells(tabs, "tab_buttons", {{"second", [] {}, captions}});
}

// The size grip shows what lies behind it with the skin's grip picture in its bottom-right corner.
TEST_F(AdapterFaces, SizeGripOverTheParent) {
    HWND grip = Make("ScrollBar", "", SBS_SIZEGRIP, 20, 20);
    auto adapter = std::make_unique<TacSizerWnd>(grip, &manager, "");
    ExpectCells(grip, "size_grip", {{"normal", [] {}, {}}});
}

// A nested dialog page, though it erases to a face of its own, shows its parent through it round
// the adapted button it holds.
TEST_F(AdapterFaces, TransparentPanelShowsItsParentAroundItsChild) {
    HWND page = rec.Create("page", WS_CHILD | WS_VISIBLE, parent, {kLeft, kTop, kLeft + 130, kTop + 60});
    selfPainted = page;
    auto adapter = std::make_unique<TacTransPanelWnd>(page, &manager, "");
    // The reference script's TRANS_PANEL_BUTTON.
    HWND button = CreateWindowEx(0, "Button", "Inside", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 15, 90, 30, page,
                                 nullptr, nullptr, nullptr);
    auto buttonAdapter = std::make_unique<TacBtnWnd>(button, &manager, "");
    const RECT caption = buttonAdapter->CaptionRect();
    const RECT captionBox{20 + caption.left - 2, 15 + caption.top - 2, 20 + caption.right + 3, 15 + caption.bottom + 3};
    ExpectCells(page, "trans_panel", {{"normal", [&] { Redraw(button); }, {captionBox}}});
}

// A tree view with more items than it shows: the skin's vertical bar inside the right strip, or
// inside the left one for a window that keeps its bar on the left.
TEST_F(AdapterFaces, TreeViewScrollBarRightAndLeft) {
    struct Side {
        const char* prefix;
        DWORD exStyle;
        RECT items;
    };
    const Side sides[] = {{"tree_view_bar", WS_EX_CLIENTEDGE, {2, 2, 100, 68}},
                          {"tree_view_left_bar", WS_EX_CLIENTEDGE | WS_EX_LEFTSCROLLBAR, {19, 2, 117, 68}}};
    for (const Side& side : sides) {
        HWND tree = Make("SysTreeView32", "", 0, 150, 70, side.exStyle);
        std::vector<LPARAM> folders;
        for (int i = 0; i < 12; ++i) {
            const std::string name = "Folder " + std::to_string(i);
            TVINSERTSTRUCTA item{};
            item.hParent = TVI_ROOT;
            item.hInsertAfter = TVI_LAST;
            item.item.mask = TVIF_TEXT;
            item.item.pszText = const_cast<char*>(name.c_str());
            folders.push_back(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
        }
        auto adapter = std::make_unique<TacTreeViewWnd>(tree, &manager, "", true);
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL};
        GetScrollInfo(tree, SB_VERT, &info);
        // The reference script's TREE_VIEW_ITEMS and TREE_VIEW_PAGE.
        ASSERT_EQ(info.nMax - info.nMin + 1, 12) << side.prefix;
        ASSERT_EQ(info.nPage, 4u) << side.prefix;
        ExpectCells(tree, side.prefix,
                    {
                        {"top", [] {}, {side.items}},
                        {"scrolled",
                         [&] {
                             SendMessage(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, folders[5]);
                             display.PumpMessages();
                         },
                         {side.items}},
                    });
        adapter.reset();
        DestroyWindow(tree);
    }
}

// A report list view with more rows and wider columns than it shows: both skinned bars, the
// corner between them the horizontal track's face, and the header above the rows.
TEST_F(AdapterFaces, ListViewScrollBars) {
    HWND list = MakeReportList({"Name", "Size", "Kind"}, 100, 10);
    auto adapter = std::make_unique<TacListViewWnd>(list, &manager, "", true);
    // The reference script's rows, page and columns: the bars' ranges and pages as the list
    // view sets them, and the layout the script draws from them.
    struct BarFacts {
        int bar, count, page, length, thumbLength;
    };
    for (const BarFacts& expected : {BarFacts{SB_VERT, 10, 3, 69, 11}, BarFacts{SB_HORZ, 300, 219, 219, 135}}) {
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL};
        GetScrollInfo(list, expected.bar, &info);
        EXPECT_EQ(info.nMax - info.nMin + 1, expected.count) << expected.bar;
        EXPECT_EQ(static_cast<int>(info.nPage), expected.page) << expected.bar;
        const TacBarGeometry g = adapter->Geometry(expected.bar);
        EXPECT_EQ(g.length, expected.length) << expected.bar;
        EXPECT_EQ(g.thumbLength, expected.thumbLength) << expected.bar;
    }
    HWND header = adapter->Header();
    const RECT headerRect = test::WindowRect(header), listRect = test::WindowRect(list);
    ASSERT_EQ(headerRect.left - listRect.left, 2);
    ASSERT_EQ(headerRect.right - headerRect.left, 219) << "the header ends at the vertical bar";
    std::vector<RECT> texts = {{4, 22, 60, 71}};
    for (int i = 0; i < 3; ++i) {
        RECT r{};
        SendMessage(header, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        ASSERT_EQ(r.left, 100 * i);
        texts.push_back(RECT{r.left + 2 + 4, 2 + 3, r.left + 2 + 60, 2 + 16});
    }
    ExpectCells(list, "list_view_bars",
                {
                    {"top", [] {}, texts},
                    {"scrolled",
                     [&] {
                         SendMessage(list, LVM_SCROLL, 0, 17 * 3);
                         display.PumpMessages();
                     },
                     texts},
                });
}

// Tabs at the bottom, left and right: their side's tab sections (which take the top tabs' look
// here), the selected tab grown towards the frame and drawn last, the frame the page control's.
TEST_F(AdapterFaces, TabControlOnEachSide) {
    // The reference script's kinds: the frame and each tab, not selected and selected.
    struct Side {
        const char* prefix;
        DWORD style;
        int height;
        RECT frame;
        RECT tabs[3];
        RECT selectedTabs[3];
    };
    const Side sides[] = {
        {"tab_bottom",
         TCS_BOTTOM,
         100,
         {0, 0, 240, 75},
         {{2, 73, 66, 98}, {67, 73, 126, 98}, {127, 73, 173, 98}},
         {{0, 72, 69, 99}, {65, 72, 129, 99}, {125, 72, 176, 99}}},
        {"tab_left",
         TCS_VERTICAL | TCS_MULTILINE,
         178,
         {26, 0, 240, 178},
         {{2, 1, 28, 67}, {2, 66, 28, 127}, {2, 126, 28, 174}},
         {{1, 0, 28, 68}, {1, 65, 28, 128}, {1, 125, 28, 175}}},
        {"tab_right",
         TCS_VERTICAL | TCS_RIGHT | TCS_MULTILINE,
         178,
         {0, 0, 214, 178},
         {{213, 1, 237, 67}, {213, 66, 237, 127}, {213, 126, 237, 174}},
         {{212, 0, 239, 69}, {212, 65, 239, 129}, {212, 125, 239, 176}}},
    };
    for (const Side& side : sides) {
        HWND tabs = MakeTabs(side.style, side.height);
        SendMessage(tabs, TCM_SETCURSEL, 1, 0);
        auto adapter = std::make_unique<TacTabControlWnd>(tabs, &manager, "");
        const RECT shownFrame = adapter->FrameRect();
        ASSERT_TRUE(EqualRect(&shownFrame, &side.frame)) << side.prefix;
        std::vector<RECT> captions;
        for (int i = 0; i < 3; ++i) {
            const RECT plain = adapter->TabRect(i, false), selected = adapter->TabRect(i, true);
            ASSERT_TRUE(EqualRect(&plain, &side.tabs[i])) << side.prefix << " tab " << i;
            ASSERT_TRUE(EqualRect(&selected, &side.selectedTabs[i])) << side.prefix << " tab " << i;
            captions.push_back(RECT{plain.left + 3, plain.top + 3, plain.right - 3, plain.bottom - 3});
        }
        ExpectCells(tabs, side.prefix, {{"second", [] {}, captions}});
        adapter.reset();
        DestroyWindow(tabs);
    }
}

// The up-down control: two "SPEEDBUTTON_SMALL" faces, each in its own state (hot under the
// mouse, pressed under the held button), with the scroll arrows' glyphs centred on them.
TEST_F(AdapterFaces, SpinButtonsVerticalAndHorizontal) {
    HWND spin = Make("msctls_updown32", "", 0, 18, 32);
    auto adapter = std::make_unique<TacSpinWnd>(spin, &manager, "");
    ExpectCells(spin, "spin",
                {
                    {"normal", [] {}, {}},
                    {"up_hot", [&] { Hover(spin, 9, 5); }, {}},
                    {"down_pressed",
                     [&] {
                         Hover(spin, 9, 26);
                         display.MouseDown();
                         display.PumpMessages();
                     },
                     {}},
                });
    display.MouseUp();
    display.PumpMessages();
    ShowWindow(spin, SW_HIDE);
    HWND across = Make("msctls_updown32", "", UDS_HORZ, 32, 18);
    auto acrossAdapter = std::make_unique<TacSpinWnd>(across, &manager, "");
    ExpectCells(across, "spin", {{"horizontal", [] {}, {}}});
}

// Picture statics showing a flat 32 by 24 bitmap (the reference script's PICTURE): the picture
// static stands on the "CHECKBOX" colour with its bitmap at the top left; the static with a
// sunken edge paints itself (the bitmap one pixel in, its own background round it) under the
// "EDIT" face's 2-pixel strips.
TEST_F(AdapterFaces, PictureStaticAndStaticEdge) {
    auto picture = NewPf32Bitmap(32, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) PixelAt(*picture, x, y) = 0xFFC03020u;
    struct Kind {
        const char* prefix;
        DWORD exStyle;
        std::function<std::unique_ptr<TacMainWnd>(HWND)> adapt;
    };
    const Kind kinds[] = {
        {"picture_static", 0, [&](HWND h) { return std::make_unique<TacIconWnd>(h, &manager, ""); }},
        {"static_edge", WS_EX_STATICEDGE, [&](HWND h) { return std::make_unique<TacEdgeWnd>(h, &manager, "EDIT"); }},
    };
    for (const Kind& kind : kinds) {
        HWND h = Make("Static", "", SS_BITMAP | SS_REALSIZEIMAGE, 60, 40, kind.exStyle);
        SendMessage(h, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture->Handle()));
        auto adapter = kind.adapt(h);
        ExpectCells(h, kind.prefix, {{"normal", [] {}, {}}});
        adapter.reset();
        DestroyWindow(h);
    }
}

// The dropped list of a combo box with more items than it shows: a frame of the skin's border
// colour round the list's client (its items masked), and the skin's vertical bar.
TEST_F(AdapterFaces, ComboBoxDroppedList) {
    HWND combo = Make("ComboBox", "", CBS_DROPDOWNLIST, 170, 24);
    for (int i = 0; i < 12; ++i)
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("Choice " + std::to_string(i)).c_str()));
    SendMessage(combo, CB_SETMINVISIBLE, 5, 0);
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    auto adapter = std::make_unique<TacComboBoxWnd>(combo, &manager, "", true);
    SendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
    display.PumpMessages();
    HWND list = adapter->ListHandle();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(adapter->ListAdapter(), nullptr);
    // The reference script's COMBO_LIST_SIZE, COMBO_LIST_ITEMS and COMBO_LIST_PAGE: a 1-pixel
    // frame, the bar inside it, its thumb placed as the list box's.
    const RECT r = test::WindowRect(list);
    ASSERT_EQ(r.right - r.left, 170);
    ASSERT_EQ(r.bottom - r.top, 82);
    ASSERT_EQ(adapter->ListAdapter()->FrameWidth(), 1);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL};
    GetScrollInfo(list, SB_VERT, &info);
    ASSERT_EQ(info.nMax - info.nMin + 1, 12);
    ASSERT_EQ(info.nPage, 5u);
    const RECT items{1, 1, 152, 81};
    ExpectCells(list, "combo_list", {{"dropped", [] {}, {items}}});
    SendMessage(combo, CB_SHOWDROPDOWN, 0, 0);
    display.PumpMessages();
}

// A page control is the tab control with page windows over its display area; each page, though
// it erases to a face of its own, shows the control's own picture behind it, so the whole looks as
// the tab control alone does.
TEST_F(AdapterFaces, PageControlLooksAsTheTabControlBehindItsPage) {
    HWND tabs = MakeTabs(0, 100);
    SendMessage(tabs, TCM_SETCURSEL, 0, 0);
    RECT display{0, 0, 240, 100};
    SendMessage(tabs, TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&display));
    HWND page = rec.Create("page", WS_CHILD | WS_VISIBLE, tabs, display);
    selfPainted = page;
    auto adapter = std::make_unique<TacPageControlWnd>(tabs, &manager, "");
    ASSERT_EQ(adapter->Pages().size(), 1u);
    ASSERT_EQ(adapter->Pages().front()->Handle(), page);
    std::vector<RECT> captions;
    for (int i = 0; i < 3; ++i) {
        const RECT plain = adapter->TabRect(i, false);
        captions.push_back(RECT{plain.left + 4, plain.top + 3, plain.right - 4, plain.bottom - 5});
    }
    ExpectCells(
        tabs, "tab_control",
        {{"first",
          [&] { RedrawWindow(tabs, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW); },
          captions}});
}

// The status bar: the "STATUSBAR" colour with the section's panel borders round each part's
// rectangle less a pixel all round.
TEST_F(AdapterFaces, StatusBarWithThreeParts) {
    HWND bar = Make(STATUSCLASSNAME, "", CCS_NOPARENTALIGN | CCS_NORESIZE, 360, 24);
    int rights[3] = {120, 260, -1};
    SendMessage(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rights));
    for (int i = 0; i < 3; ++i)
        SendMessage(bar, SB_SETTEXT, static_cast<WPARAM>(i),
                    reinterpret_cast<LPARAM>(("Part " + std::to_string(i)).c_str()));
    auto adapter = std::make_unique<TacStatusBarWnd>(bar, &manager, "");
    // The reference script's STATUS_BAR_PARTS: each part's rectangle as the bar gives it.
    const RECT parts[3] = {{0, 2, 120, 22}, {122, 2, 260, 22}, {262, 2, 360, 22}};
    std::vector<RECT> texts;
    for (int i = 0; i < 3; ++i) {
        RECT r{};
        SendMessage(bar, SB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        ASSERT_TRUE(EqualRect(&r, &parts[i])) << "part " << i;
        texts.push_back(RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3});
    }
    ExpectCells(bar, "status_bar", {{"normal", [] {}, texts}});
}

// A popup menu's window: the "MAINMENU" face as its 3-pixel border and, erased from the same
// picture, as its client (the items paint over it themselves).
TEST_F(AdapterFaces, PopupMenuWindow) {
    ASSERT_EQ(TsSkinManager::DefaultManager(), &manager);
    manager.SetSkinnedPopups(true);
    SetMenusInUse(true);
    win::RegisterPopupMenuClass();
    HWND menu = CreateWindowEx(WS_EX_TOOLWINDOW, "#32768", "", WS_POPUP | WS_DLGFRAME, 60, 60, 160, 120, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(AdaptPopupMenuWindow(menu), nullptr);
    ShowWindow(menu, SW_SHOWNOACTIVATE);
    display.PumpMessages();
    ExpectCells(menu, "menu_window", {{"normal", [] {}, {}}});
    DestroyWindow(menu);
    display.PumpMessages();
    FreeMenuWnds();
    SetMenusInUse(false);
}

}  // namespace
}  // namespace parch
