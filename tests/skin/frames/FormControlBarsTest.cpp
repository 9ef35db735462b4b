// Controls that already show when their form gets a provider: their adapters take over the
// scroll bars and the frame at once, not only after the next frame change.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/StdCtrls.h"
#include "platform/win/ScrollBarInfo.h"
#include "platform/win/WinMessages.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acEditAdapters.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/framework/FormFixture.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

class FormControlBars : public FormFixture {
protected:
    void SetUp() override {
        test::LoadInternalSkin(manager);
        manager.ThirdParty.WriteKindList(0, "TEdit\r\nTMemo\r\nTListBox");
        manager.FillThirdLists(false);
    }
    TsSkinManager manager;
};

struct BarsCase {
    const char* name;
    std::function<TWinControl*(TForm*)> make;
};

TEST_F(FormControlBars, AShownControlsBarIsTheAdaptersAtOnce) {
    const std::vector<BarsCase> cases = {
        {"list box", [](TForm* f) {
             auto* list = new TListBox(f);
             list->SetParent(f);
             list->SetBounds(10, 10, 200, 160);
             for (int i = 0; i < 200; ++i) list->Items().Add("Line " + std::to_string(i));
             return list;
         }},
        {"memo", [](TForm* f) {
             auto* memo = new TMemo(f);
             memo->SetParent(f);
             memo->SetBounds(10, 10, 200, 160);
             memo->SetScrollBars(ssVertical);
             for (int i = 0; i < 200; ++i) memo->Lines().Add("Line " + std::to_string(i));
             return memo;
         }},
    };
    for (const BarsCase& c : cases) {
        SCOPED_TRACE(c.name);
        TForm* form = MakeForm(300, 200);
        TWinControl* control = c.make(form);
        Show(form);
        new TsSkinProvider(form);
        display.PumpMessages();
        auto* adapter = dynamic_cast<TacScrollWnd*>(GetAdapterOfWnd(control->Handle()));
        ASSERT_NE(adapter, nullptr);
        EXPECT_TRUE(adapter->VertBar().shown);
        const RECT bar = adapter->GetVertBarRect();
        ASSERT_GT(bar.right, bar.left);
        // The bar answers as the adapter's: a click on its lower arrow scrolls one line.
        const POINT arrow{(bar.left + bar.right) / 2, bar.bottom - 3};
        EXPECT_EQ(SendMessage(control->Handle(), WM_NCHITTEST, 0, MAKELPARAM(arrow.x, arrow.y)), HTVSCROLL);
        delete form;
    }
}

}  // namespace
}  // namespace parch
