// The adapter of framework combo boxes that may wrap an edit of their own: the drop-down button
// only for the drop-down styles.

#include <gtest/gtest.h>

#include <memory>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/win/Messages.h"
#include "platform/win/SystemValues.h"
#include "platform/win/WinMessages.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acComboAdapters.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/SkinFixtures.h"

namespace parch::test {
namespace {

TEST(WrappedComboAdapter, ButtonOnlyForTheDropDownStyles) {
    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
    LoadInternalSkin(manager);
    auto* form = new TForm(&app);
    form->SetBounds(50, 50, 400, 300);
    form->Show();
    display.PumpMessages();
    struct Case {
        TComboBoxStyle style;
        bool button;
    };
    // Only the two drop-down styles expect a button; the simple and owner-drawn fixed styles
    // expect none.
    const Case cases[] = {{csDropDown, true}, {csDropDownList, true}, {csSimple, false}, {csOwnerDrawFixed, false}};
    for (const Case& c : cases) {
        auto* combo = new TComboBox(form);
        combo->SetParent(form);
        combo->SetStyle(c.style);
        combo->SetBounds(10, 10, 180, 24);
        // The adapter is given the combo itself, so it can read the style set just above.
        auto adapter = std::make_unique<TacWWComboBoxWnd>(*combo, &manager, "COMBOBOX", true);
        // Pumping lets any messages from creating the combo and attaching the adapter run before
        // the button is checked.
        display.PumpMessages();
        EXPECT_EQ(adapter->HasButton(), c.button) << static_cast<int>(c.style);
        const RECT button = adapter->GetButtonRect();
        // With a button its width equals the system vertical scroll bar width; without one the
        // rect is empty, so its width is zero.
        EXPECT_EQ(button.right - button.left, c.button ? GetSystemMetrics(SM_CXVSCROLL) : 0)
            << static_cast<int>(c.style);
        // The adapter holds a reference to the combo, so it is destroyed first and never outlives
        // the control.
        adapter.reset();
        delete combo;
    }
    delete form;
}

// An item the control draws itself lands on the skinned face: a control's face is painted again
// at once after it; a bare window's is left to its next paint.
TEST(WrappedComboAdapter, AControlsFaceIsPaintedAgainAfterAnItemIsDrawn) {
    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
    LoadInternalSkin(manager);
    auto* form = new TForm(&app);
    form->SetBounds(50, 50, 400, 300);
    form->Show();
    display.PumpMessages();
    // The same window is wrapped once with its framework control passed in and once as a bare
    // handle.
    for (bool withControl : {true, false}) {
        SCOPED_TRACE(withControl ? "framework combo" : "bare window");
        auto* combo = new TComboBox(form);
        combo->SetParent(form);
        combo->SetStyle(csOwnerDrawFixed);
        combo->SetBounds(10, 10, 180, 24);
        int paints = 0;
        // The hook counts every WM_PAINT and then passes it on, so painting still takes place.
        auto watch = combo->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
            if (m.Msg == WM_PAINT) ++paints;
            inherited(m);
        });
        auto adapter = std::make_unique<TacComboBoxWnd>(combo->Handle(), &manager, "COMBOBOX", true,
                                                        withControl ? combo : nullptr);
        display.PumpMessages();
        // Paints from creation and attachment are cleared so that only the repaint after the drawn
        // item is counted.
        paints = 0;
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_COMBOBOX;
        item.hwndItem = combo->Handle();
        // SendMessage runs synchronously, so any repaint it triggers has already been counted when
        // the next line checks.
        SendMessage(combo->Handle(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(paints, withControl ? 1 : 0);
        adapter.reset();
        delete combo;
    }
    delete form;
}

}  // namespace
}  // namespace parch::test
