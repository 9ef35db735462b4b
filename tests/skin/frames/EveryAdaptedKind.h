// A control of every kind the skin manager adapts that the framework has, for the forms that
// show or time all of them at once. (Grids, GridEh and the virtual tree have no framework class;
// their adapters are tried on the test controls of GridFixtures.h.)
#pragma once

#include <algorithm>
#include <string>
#include <utility>

#include "framework/Buttons.h"
#include "framework/ExtCtrls.h"
#include "framework/ListView.h"
#include "framework/PageControl.h"
#include "framework/Scrolling.h"
#include "framework/StatusBar.h"
#include "framework/StdCtrls.h"
#include "framework/ToolBar.h"
#include "framework/TreeView.h"
#include "framework/UpDown.h"
#include "skin/engine/sSkinManager.h"

namespace parch::test {

// Names every framework class below in the manager's class list of its kind.
inline void ListEveryAdaptedKind(TsSkinManager& manager) {
    // Each pair holds a kind number of the manager's lists and the class names for it, separated
    // by "\r\n", so one kind can name several classes. These numbers are the manager's own and are
    // not the case numbers of PlaceAdaptedKind.
    const std::pair<int, const char*> lists[] = {
        {0, "TEdit\r\nTMemo\r\nTListBox"},
        {1, "TButton"},
        {2, "TBitBtn"},
        {3, "TCheckBox\r\nTRadioButton"},
        {4, "TComboBox"},
        {6, "TGroupBox"},
        {7, "TListView"},
        {8, "TPanel"},
        {9, "TTreeView"},
        {13, "TPageControl"},
        {14, "TTabControl"},
        {15, "TToolBar"},
        {16, "TStatusBar"},
        {17, "TSpeedButton"},
        {18, "TScrollBox"},
        {19, "TUpDown"},
    };
    // Writes one list per kind into ThirdParty. Each kind appears once in the table, so no write
    // replaces another.
    for (const auto& [kind, names] : lists) manager.ThirdParty.WriteKindList(kind, names);
    // Runs once, after all sixteen lists are written.
    manager.FillThirdLists(false);
}

// Matches the cases of PlaceAdaptedKind, 0 to 17 plus the default, which takes 18.
// PlaceAdaptedKind folds any kind into this range, so kind 20 gives 20 % 19 = 1, the memo.
constexpr int kAdaptedKinds = 19;

namespace adapted_kind_detail {

// Makes a control of type T, passes the parent to its constructor and also sets it as the window
// parent, then places it in r.
template <class T>
T* PlaceOn(TWinControl* parent, const RECT& r) {
    auto* control = new T(parent);
    control->SetParent(parent);
    // Turns the corner rectangle into left, top, width and height: r = {10, 20, 110, 44} gives
    // SetBounds(10, 20, 100, 24).
    control->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return control;
}

// Keeps the cell's left, top and right and cuts it to at most `height` rows. A cell {0, 0, 200,
// 15} with height 24 keeps bottom 15, so a short cell is never overrun.
inline RECT Row(const RECT& cell, int height) {
    return {cell.left, cell.top, cell.right, std::min(cell.bottom, cell.top + height)};
}

}  // namespace adapted_kind_detail

// Places control `kind` (0 .. kAdaptedKinds - 1, modulo) of the list in `cell` of `parent`,
// with some content; one-line controls take the cell's top row.
inline TControl* PlaceAdaptedKind(TWinControl* parent, int kind, const RECT& cell) {
    using adapted_kind_detail::PlaceOn;
    using adapted_kind_detail::Row;
    // C++ keeps the sign of %, so a negative kind such as -1 matches no case and falls to the
    // default, the up-down.
    switch (kind % kAdaptedKinds) {
        case 0: {
            auto* edit = PlaceOn<TEdit>(parent, Row(cell, 24));
            edit->SetText("An edit line");
            return edit;
        }
        case 1: {
            auto* memo = PlaceOn<TMemo>(parent, cell);
            for (int line = 0; line < 30; ++line) memo->Lines().Add("Memo line " + std::to_string(line));
            return memo;
        }
        case 2: {
            auto* list = PlaceOn<TListBox>(parent, cell);
            for (int line = 0; line < 30; ++line) list->Items().Add("List line " + std::to_string(line));
            return list;
        }
        case 3: {
            auto* combo = PlaceOn<TComboBox>(parent, Row(cell, 24));
            for (const char* choice : {"Text", "Images", "Both"}) combo->Items().Add(choice);
            // Index 2 is "Both", the third item added just above.
            combo->SetItemIndex(2);
            return combo;
        }
        case 4: {
            auto* button = PlaceOn<TButton>(parent, Row(cell, 30));
            button->SetCaption("Extract");
            return button;
        }
        case 5: {
            auto* button = PlaceOn<TBitBtn>(parent, Row(cell, 30));
            button->SetCaption("Open");
            return button;
        }
        case 6: {
            auto* box = PlaceOn<TCheckBox>(parent, Row(cell, 22));
            box->SetCaption("Keep pictures");
            return box;
        }
        case 7: {
            auto* radio = PlaceOn<TRadioButton>(parent, Row(cell, 22));
            radio->SetCaption("Text only");
            return radio;
        }
        case 8: {
            auto* group = PlaceOn<TGroupBox>(parent, cell);
            group->SetCaption("Output");
            return group;
        }
        case 9: {
            auto* view = PlaceOn<TListView>(parent, cell);
            // Report style with a single "Name" column, and thirty items, each captioned in that
            // column.
            view->SetViewStyle(vsReport);
            view->Columns().Add()->SetCaption("Name");
            for (int line = 0; line < 30; ++line) view->Items().Add()->SetCaption("Document " + std::to_string(line));
            return view;
        }
        case 10: {
            auto* tree = PlaceOn<TTreeView>(parent, cell);
            for (int node = 0; node < 30; ++node) tree->Items().Add(nullptr, "Folder " + std::to_string(node));
            return tree;
        }
        case 11: {
            auto* panel = PlaceOn<TPanel>(parent, cell);
            panel->SetCaption("Preview");
            return panel;
        }
        case 12: {
            auto* pages = PlaceOn<TPageControl>(parent, cell);
            for (const char* caption : {"Options", "Menu"}) {
                // The sheets are owned by `parent`, not by the page control. SetPageControl is
                // what joins each sheet to `pages`.
                auto* sheet = new TTabSheet(parent);
                sheet->SetPageControl(pages);
                sheet->SetCaption(caption);
            }
            return pages;
        }
        case 13: {
            auto* tabs = PlaceOn<TTabControl>(parent, cell);
            tabs->Tabs().Add("First");
            tabs->Tabs().Add("Second");
            return tabs;
        }
        case 14: {
            auto* bar = PlaceOn<TToolBar>(parent, Row(cell, 30));
            // With alignment off, SetBounds places the bar again at the cell's top row, 30 pixels
            // high. Unlike Row, it does not cut this height to a shorter cell.
            bar->SetAlign(alNone);
            bar->SetBounds(cell.left, cell.top, cell.right - cell.left, 30);
            // Three captionless tool buttons, owned by `parent` and shown inside the bar.
            for (int i = 0; i < 3; ++i) (new TToolButton(parent))->SetParent(bar);
            return bar;
        }
        case 15: {
            auto* status = PlaceOn<TStatusBar>(parent, Row(cell, 22));
            // Same steps as the toolbar: alignment off, then the bounds set again to a 22-pixel
            // top row.
            status->SetAlign(alNone);
            status->SetBounds(cell.left, cell.top, cell.right - cell.left, 22);
            for (const char* text : {"Ready", "12 documents"}) {
                TStatusPanel* panel = status->Panels().Add();
                panel->SetText(text);
                // Two panels 90 pixels wide each, 180 in all, whatever the cell's width.
                panel->SetWidth(90);
            }
            return status;
        }
        case 16: {
            auto* button = PlaceOn<TSpeedButton>(parent, Row(cell, 26));
            button->SetCaption("Pages");
            return button;
        }
        case 17: {
            auto* box = PlaceOn<TScrollBox>(parent, cell);
            // The inner panel is twice the cell in each direction: a 150 by 100 cell gives a 300
            // by 200 panel at the box's origin, more than the box shows at once.
            auto* inner = PlaceOn<TPanel>(box, {0, 0, 2 * (cell.right - cell.left), 2 * (cell.bottom - cell.top)});
            inner->SetCaption("Scrolled");
            return box;
        }
        default: {
            // A fixed 17 by 24 at the cell's top-left, whatever the cell's size. SetMax comes
            // before SetPosition, so the position 3 lies within 0 to 10.
            auto* upDown = PlaceOn<TUpDown>(parent, {cell.left, cell.top, cell.left + 17, cell.top + 24});
            upDown->SetMax(10);
            upDown->SetPosition(3);
            return upDown;
        }
    }
}

}  // namespace parch::test
