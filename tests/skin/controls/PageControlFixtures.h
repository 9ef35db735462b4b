#pragma once
// What the page-control tests share: a form to put page controls on, a page control whose tab
// menus can be ended from inside their loop, and the mouse to work the tabs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/PopupMenus.h"
#include "skin/controls/sPageControl.h"
#include "tests/framework/FormFixture.h"

namespace parch::test {

constexpr UINT kEndTabMenu = WM_APP + 17;

// A page control that ends a tab's popup menu once the menu's loop runs.
class TabMenuPageControl : public TsPageControl {
public:
    using TsPageControl::TsPageControl;
    int DroppedWhileOpen = -2;

protected:
    void WndProc(TMessage& message) override {
        if (message.Msg == kEndTabMenu) {
            DroppedWhileOpen = DroppedDownTab();
            EndMenu();
            return;
        }
        TsPageControl::WndProc(message);
    }
};

// Tabs of one size whatever their captions say.
class FixedTabsPageControl : public TsPageControl {
public:
    using TsPageControl::TsPageControl;

protected:
    void CreateParams(TCreateParams& params) override {
        TsPageControl::CreateParams(params);
        params.Style |= TCS_FIXEDWIDTH;
    }
};

// A form with page controls on it and the mouse to work them.
class PageControlFixture : public FormFixture {
protected:
    void ShowForm() {
        form = MakeForm(420, 260);
        Show(form);
    }

    TabMenuPageControl* NewControl(std::vector<TacTabType> kinds) {
        auto* control = Child<TabMenuPageControl>(form, 10, 10, 400, 220);
        control->Font().SetName("DejaVu Sans");
        control->Font().SetSize(9);
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            auto* page = new TsTabSheet(form);
            page->SetText("Page " + std::to_string(i));
            page->SetPageControl(control);
            page->SetTabType(kinds[i]);
        }
        control->HandleNeeded();
        display.PumpMessages();
        return control;
    }

    POINT TabCentre(TsPageControl& control, int pageIndex) {
        RECT r = control.TabRectEx(pageIndex, false);
        return At(&control, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void Press(POINT p) {
        display.AdvanceTime(1000);  // never a double click
        display.MoveMouse(p.x, p.y);
        display.PumpMessages();
        display.MouseDown();
        display.PumpMessages();
    }
    void Release(POINT p) {
        display.MoveMouse(p.x, p.y);
        display.PumpMessages();
        display.MouseUp();
        display.PumpMessages();
    }
    void ClickAt(POINT p) {
        Press(p);
        Release(p);
    }

    TForm* form = nullptr;
};

}  // namespace parch::test
