// MDI forms. No reference program runs here: what is expected of the children (made in the
// main form's client, activated, tiled, cascaded, listed in the window menu, closed to icons)
// follows the documented behaviour of the Windows MDI messages the forms are built on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormFixture.h"
#include "base/Exceptions.h"
#include "framework/ExtCtrls.h"
#include "framework/WindowProcChain.h"

namespace parch {
namespace {

class MdiFormsTest : public FormFixture {
protected:
    // The menu bar is attached only after HandleNeeded, since SetMenu needs the form's window. The
    // Window popup is handed to the form as its window menu before the form becomes an MDI form.
    void SetUp() override {
        TForm* made = nullptr;
        app.CreateForm(made);
        main = made;
        windowMenu = CreatePopupMenu();
        AppendMenu(windowMenu, MF_STRING, 1, "&Tile");
        HMENU bar = CreateMenu();
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(windowMenu), "&Window");
        main->SetWindowMenu(windowMenu);
        main->SetFormStyle(fsMDIForm);
        main->SetBounds(0, 0, 640, 480);
        main->HandleNeeded();
        SetMenu(main->Handle(), bar);
        Show(main);
    }

    TForm* NewChild(const std::string& caption) {
        // Made with the application as owner; Show and a pump let the client create and activate
        // the child before the caller looks at it.
        auto* child = new TForm(&app);
        child->SetFormStyle(fsMDIChild);
        child->SetCaption(caption);
        child->SetBounds(0, 0, 200, 150);
        child->Show();
        display.PumpMessages();
        return child;
    }

    std::vector<std::string> Captions() {
        std::vector<std::string> result;
        // MDIChildren lists the children newest first, as the tests expect.
        for (int i = 0; i < main->MDIChildCount(); ++i) result.push_back(main->MDIChildren(i)->Caption());
        return result;
    }

    TForm* main = nullptr;
    HMENU windowMenu = nullptr;
};

TEST_F(MdiFormsTest, ChildrenLiveInTheClientAndTheNewestIsActive) {
    ASSERT_NE(main->ClientHandle(), nullptr);
    RECT client{};
    GetWindowRect(main->ClientHandle(), &client);
    RECT area = main->ClientRect();
    // With nothing aligned on the form, the client window is as large as the form's client area.
    EXPECT_EQ(client.right - client.left, area.right);
    EXPECT_EQ(client.bottom - client.top, area.bottom);

    TForm* one = NewChild("One");
    TForm* two = NewChild("Two");
    EXPECT_EQ(GetParent(one->Handle()), main->ClientHandle());
    EXPECT_EQ(main->MDIChildCount(), 2);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Two", "One"}));
    EXPECT_EQ(main->ActiveMDIChild(), two);
    EXPECT_TRUE(two->Active());
    EXPECT_FALSE(one->Active());

    main->Previous();
    EXPECT_EQ(main->ActiveMDIChild(), one);
    EXPECT_TRUE(one->Active());
    EXPECT_FALSE(two->Active());
    main->Next();
    EXPECT_EQ(main->ActiveMDIChild(), two);

    // The window menu lists them, the active one checked, and its command activates.
    EXPECT_EQ(GetMenuItemCount(windowMenu), 4);
    char text[32] = {};
    GetMenuString(windowMenu, 0xFF00, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&1 One");
    EXPECT_TRUE(GetMenuState(windowMenu, 0xFF01, MF_BYCOMMAND) & MF_CHECKED);
    // Sent to the main form rather than the client, the entry's command still activates its child.
    SendMessage(main->Handle(), WM_COMMAND, 0xFF00, 0);
    EXPECT_EQ(main->ActiveMDIChild(), one);

    // Ctrl+F6 through the application's message loop.
    display.KeyDown(VK_CONTROL);
    // 0x75 is F6; with Control held it moves activation from One on to Two.
    display.PressKey(0x75);
    display.KeyUp(VK_CONTROL);
    app.ProcessMessages();
    EXPECT_EQ(main->ActiveMDIChild(), two);
}

TEST_F(MdiFormsTest, TileModesCascadeAndArrangeIcons) {
    TForm* one = NewChild("One");
    TForm* two = NewChild("Two");
    RECT area{};
    GetClientRect(main->ClientHandle(), &area);
    // Vertical tiling puts the newest child, Two, in the left half and One in the right.
    // Horizontal tiling stacks them with Two on top, each the full width.
    main->SetTileMode(tbVertical);
    main->Tile();
    EXPECT_EQ(two->Left(), 0);
    EXPECT_EQ(two->Width(), area.right / 2);
    EXPECT_EQ(two->Height(), area.bottom);
    EXPECT_EQ(one->Left(), area.right / 2);
    main->SetTileMode(tbHorizontal);
    main->Tile();
    EXPECT_EQ(two->Top(), 0);
    EXPECT_EQ(two->Width(), area.right);
    EXPECT_EQ(one->Top(), area.bottom / 2);
    // Cascade leaves One at the origin and steps Two down and right by equal amounts.
    main->Cascade();
    EXPECT_EQ(one->Left(), 0);
    EXPECT_GT(two->Left(), 0);
    EXPECT_EQ(two->Left(), two->Top());

    // Closing an MDI child makes an icon of it at the bottom of the client.
    one->Close();
    display.PumpMessages();
    EXPECT_EQ(one->WindowState(), wsMinimized);
    EXPECT_TRUE(IsIconic(one->Handle()));
    main->ArrangeIcons();
    RECT icon{};
    GetWindowRect(one->Handle(), &icon);
    // A RECT is two POINTs, so mapping two points turns the screen rectangle into client
    // coordinates.
    MapWindowPoints(nullptr, main->ClientHandle(), reinterpret_cast<POINT*>(&icon), 2);
    EXPECT_EQ(icon.bottom, area.bottom);
    EXPECT_EQ(icon.left, 0);
}

TEST_F(MdiFormsTest, FreeingTheActiveChildActivatesTheNextAndMaximizedStateCarriesOver) {
    TForm* one = NewChild("One");
    TForm* two = NewChild("Two");
    two->SetWindowState(wsMaximized);
    display.PumpMessages();
    EXPECT_TRUE(IsZoomed(two->Handle()));
    RECT client{};
    GetClientRect(main->ClientHandle(), &client);
    EXPECT_EQ(two->ClientWidth(), client.right);
    // Deleting the active maximized child activates One, which takes over the maximized state.
    // With one child left, index 1 is out of range and throws EListError.
    delete two;
    display.PumpMessages();
    EXPECT_EQ(main->MDIChildCount(), 1);
    EXPECT_EQ(main->ActiveMDIChild(), one);
    EXPECT_TRUE(IsZoomed(one->Handle()));
    EXPECT_THROW(main->MDIChildren(1), EListError);
}

// Controls aligned on the main form keep their place: the client takes what they leave, also
// after the form is sized.
TEST_F(MdiFormsTest, TheClientTakesTheAreaTheAlignedControlsLeave) {
    struct Case {
        const char* name;
        TAlign align;
    } cases[] = {{"left", alLeft}, {"top", alTop}, {"right", alRight}, {"bottom", alBottom}};
    for (const Case& c : cases) {
        auto* panel = new TPanel(main);
        panel->SetBounds(0, 0, 40, 30);
        panel->SetAlign(c.align);
        panel->SetParent(main);
        // Each alignment is checked at two widths, so the client must be laid out again after the
        // form is sized, not only when the panel arrives. The expected rectangle is the form's
        // client area less the panel's 40-wide or 30-high strip.
        for (int width : {640, 520}) {
            main->SetBounds(0, 0, width, 480);
            display.PumpMessages();
            RECT area = main->ClientRect();
            RECT expected = area;
            switch (c.align) {
                case alLeft: expected.left += 40; break;
                case alTop: expected.top += 30; break;
                case alRight: expected.right -= 40; break;
                default: expected.bottom -= 30; break;
            }
            RECT client{};
            GetWindowRect(main->ClientHandle(), &client);
            POINT origin{client.left, client.top};
            // GetWindowRect gives screen coordinates, so the client's origin is mapped into the
            // main form's client coordinates before comparing.
            ScreenToClient(main->Handle(), &origin);
            std::vector<LONG> placed{origin.x, origin.y, client.right - client.left, client.bottom - client.top};
            std::vector<LONG> wanted{expected.left, expected.top, expected.right - expected.left,
                                     expected.bottom - expected.top};
            EXPECT_EQ(placed, wanted) << c.name << " at width " << width;
        }
        // Deleting the panel before the next case keeps a single aligned control on the form.
        delete panel;
    }
}

// A form's window goes before its components: one that hooks the form's procedure hears of the
// window's end.
TEST_F(MdiFormsTest, AChildsWindowEndsBeforeItsComponentsGo) {
    // Owned by the form, the hook records WM_NCDESTROY from inside the form's window procedure
    // chain and records its own destruction. Passing every message to inherited keeps the form's
    // own handling.
    struct Hook : TComponent {
        Hook(TForm* form, std::vector<std::string>& seen) : TComponent(form), seen_(seen) {
            link_ = form->WindowProcChain().Join([this](TMessage& message, const TWndMethod& inherited) {
                if (message.Msg == WM_NCDESTROY) seen_.push_back("window ends");
                inherited(message);
            });
        }
        ~Hook() override {
            seen_.push_back("hook goes");
            // Leaves the chain so its lambda, which captures this, is not called after the hook is
            // gone.
            link_.Leave();
        }
        std::vector<std::string>& seen_;
        TWindowProcChain::Link link_;
    };
    for (bool mdiChild : {true, false}) {
        std::vector<std::string> seen;
        TForm* form = mdiChild ? NewChild("One") : new TForm(&app);
        // Not deleted here: the form frees it as its owner, which is what records 'hook goes'.
        new Hook(form, seen);
        form->Show();
        display.PumpMessages();
        delete form;
        EXPECT_EQ(seen, (std::vector<std::string>{"window ends", "hook goes"})) << (mdiChild ? "child" : "form");
    }
}

// Only a window the MDI client made marks its form as a created MDI child.
TEST_F(MdiFormsTest, FormStateTellsAWindowTheClientMade) {
    // fsCreatedMDIChild is set only while a window made by the MDI client exists. It is not set
    // before Show, nor on the main form or a plain form, and it is cleared again when the window
    // is destroyed directly.
    auto* child = new TForm(&app);
    child->SetFormStyle(fsMDIChild);
    EXPECT_EQ(child->FormState() & fsCreatedMDIChild, 0u) << "no window yet";
    child->Show();
    display.PumpMessages();
    EXPECT_NE(child->FormState() & fsCreatedMDIChild, 0u);
    EXPECT_EQ(main->FormState() & fsCreatedMDIChild, 0u);
    auto* plain = new TForm(&app);
    plain->Show();
    EXPECT_EQ(plain->FormState() & fsCreatedMDIChild, 0u);
    delete plain;
    DestroyWindow(child->Handle());
    EXPECT_EQ(child->FormState() & fsCreatedMDIChild, 0u) << "its window is gone";
    delete child;
}

TEST_F(MdiFormsTest, AnMdiChildNeedsAnMdiMainForm) {
    // Dropping the MDI style removes the client, so a child form has no client to be made in and
    // HandleNeeded throws.
    main->SetFormStyle(fsNormal);
    EXPECT_EQ(main->ClientHandle(), nullptr);
    auto* orphan = new TForm(&app);
    orphan->SetFormStyle(fsMDIChild);
    EXPECT_THROW(orphan->HandleNeeded(), EInvalidOperation);
    delete orphan;
}

}  // namespace
}  // namespace parch
