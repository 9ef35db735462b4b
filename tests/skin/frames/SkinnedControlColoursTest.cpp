// A skinned control that keeps a colour or a font colour of its own keeps it under the adapter
// that paints its frame: the adapter works on the control's skin data, not on a copy.

#include <gtest/gtest.h>

#include <memory>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "framework/ListView.h"
#include "framework/StdCtrls.h"
#include "framework/TreeView.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acEditAdapters.h"
#include "skin/frames/acListViewAdapter.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/SkinFixtures.h"

namespace parch::test {
namespace {

// A control with skin data of its own, which it gives to whoever asks (command 37).
template <class Control>
class WithSkinData : public Control {
public:
    // The owner passed in also owns this control, so deleting the form would delete it too; the
    // test instead deletes each control itself at the end of every case.
    explicit WithSkinData(TComponent* owner) : Control(owner) {}
    // This is the skin data the adapters are expected to work on; afterwards the test reads the
    // control's own Color and Font to see whether painting through an adapter left them red.
    TsCommonData data{this, true};

protected:
    void WndProc(TMessage& message) override {
        // Only the command that asks for common data is answered here, with the address of data,
        // so a caller asking the window for its skin data gets this very object; every other
        // message gets the control's usual handling.
        if (message.Msg == SkinCommandMessage && SkinCommandOf(message.WParam) == scGetCommonData) {
            message.Result = reinterpret_cast<LRESULT>(&data);
            return;
        }
        Control::WndProc(message);
    }
};

class SkinnedControlColoursTest : public ::testing::Test {
protected:
    // The skin is loaded into the manager before any control is placed, and the form is shown and
    // pumped so that it has a window to parent the controls.
    void SetUp() override {
        LoadInternalSkin(manager);
        form = new TForm(&app);
        form->SetBounds(50, 50, 400, 300);
        form->Show();
        display.PumpMessages();
    }
    void TearDown() override { delete form; }

    template <class Control>
    WithSkinData<Control>* Place(bool customColor, bool customFont) {
        auto* control = new WithSkinData<Control>(form);
        control->SetParent(form);
        control->SetBounds(10, 10, 200, 120);
        control->data.SetSkinManager(&manager);
        control->data.SetSkinSection("EDIT");
        control->data.UpdateIndexes();
        control->data.SetCustomColor(customColor);
        control->data.SetCustomFont(customFont);
        control->SetColor(clRed);
        control->Font().SetColor(clRed);
        control->Handle();
        return control;
    }
    void Paint(HWND window) {
        // This invalidates the client and the frame, erases them, and paints at once; pumping then
        // runs the messages that painting queued.
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        display.PumpMessages();
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
    TForm* form = nullptr;
};

TEST_F(SkinnedControlColoursTest, OwnColoursHoldUnderTheAdapter) {
    struct Case {
        const char* name;
        bool customColor, customFont;
    };
    // For "font", customColor is false, so after painting the control's colour must no longer be
    // red, while its red font colour must remain.
    const Case cases[] = {{"colour", true, false}, {"font", false, true}, {"both", true, true}};
    for (const Case& c : cases) {
        auto* edit = Place<TMemo>(c.customColor, c.customFont);
        auto memoAdapter = std::make_unique<TacEditWnd>(edit->Handle(), &manager, "EDIT", true, edit);
        auto* list = Place<TListView>(c.customColor, c.customFont);
        auto listAdapter = std::make_unique<TacListViewWnd>(list->Handle(), &manager, "EDIT", true, list);
        auto* tree = Place<TTreeView>(c.customColor, c.customFont);
        auto treeAdapter = std::make_unique<TacTreeViewWnd>(tree->Handle(), &manager, "EDIT", true, tree);
        // All three adapters exist before any control is painted.
        Paint(edit->Handle());
        Paint(list->Handle());
        Paint(tree->Handle());
        for (TWinControl* control :
             {static_cast<TWinControl*>(edit), static_cast<TWinControl*>(list), static_cast<TWinControl*>(tree)}) {
            SCOPED_TRACE(control->ClassName());
            EXPECT_EQ(control->Color() == clRed, c.customColor) << c.name << ": the control's own colour";
            EXPECT_EQ(control->Font().Color() == clRed, c.customFont) << c.name << ": the control's own font colour";
        }
        // Each adapter was given its control's pointer, so it is released before that control is
        // deleted.
        memoAdapter.reset();
        listAdapter.reset();
        treeAdapter.reset();
        delete edit;
        delete list;
        delete tree;
    }
}

}  // namespace
}  // namespace parch::test
