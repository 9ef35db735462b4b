// Form skinning registered with the skin engine: the manager then installs and removes the
// window-creation hook with its skin, finds the forms whose providers draw with it, and freezes
// them while a new skin is applied. Without the registration none of that happens.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/win/DialogTemplates.h"
#include "platform/win/Dialogs.h"
#include "platform/win/WindowLife.h"
#include "platform/win/WindowPos.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/acSBUtils.h"
#include "skin/frames/sFormSkinning.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/framework/FormFixture.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

INT_PTR QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? 1 : 0;
}

class FormSkinningServicesTest : public FormFixture {
protected:
    HWND MakeDialog() {
        DialogTemplateBuilder builder(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE, 0,
                                      RECT{0, 0, 160, 60}, "Parchwise");
        builder.Font(8, "MS Shell Dlg");
        const std::vector<BYTE> bytes = builder.Build();
        HWND dialog = CreateDialogIndirectParam(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()),
                                                bytes.size(), nullptr, &QuietDialogProc, 0);
        display.PumpMessages();
        dialogs.push_back(dialog);
        return dialog;
    }
    void TearDown() override {
        for (HWND dialog : dialogs)
            if (IsWindow(dialog)) DestroyWindow(dialog);
    }
    std::vector<HWND> dialogs;
};

TEST_F(FormSkinningServicesTest, TheSkinInstallsTheCreationHookAndItsRemovalTakesItAway) {
    {
        TsSkinManager unregistered;
        test::LoadInternalSkin(unregistered);
        EXPECT_EQ(GetAdapterOfWnd(MakeDialog()), nullptr);  // no form skinning: no hook
    }
    TsFormSkinning services;
    TsSkinManager manager;
    ASSERT_TRUE(manager.IsDefault());
    test::LoadInternalSkin(manager);
    HWND skinned = MakeDialog();
    EXPECT_NE(GetAdapterOfWnd(skinned), nullptr);
    manager.SetActive(false);
    EXPECT_EQ(GetAdapterOfWnd(skinned), nullptr);  // given back its own look
    EXPECT_EQ(GetAdapterOfWnd(MakeDialog()), nullptr);
}

TEST_F(FormSkinningServicesTest, FormsOfTheManagerAreFrozenWhileANewSkinIsApplied) {
    TsFormSkinning services;
    TsSkinManager manager;
    test::LoadInternalSkin(manager);
    TForm* form = MakeForm(200, 100);
    auto* provider = new TsSkinProvider(form);
    TForm* hooked = MakeForm(200, 100);  // given a provider by the creation hook
    TForm* plain = MakeForm(200, 100);
    plain->Tag = kHelperFormTag;  // the library's own windows are left alone
    for (TForm* f : {form, hooked, plain}) Show(f);
    TsSkinManager other;
    EXPECT_TRUE(services.ProviderUsesManager(*form, manager));
    EXPECT_TRUE(services.ProviderUsesManager(*hooked, manager));
    EXPECT_FALSE(services.ProviderUsesManager(*form, other));
    EXPECT_FALSE(services.ProviderUsesManager(*plain, manager));

    // WM_SETREDRAW's argument as each form sees it; the plain form's counted from 10.
    std::vector<WPARAM> redraw;
    for (TForm* f : {form, plain})
        f->WindowProc = [&redraw, base = WPARAM{f == form ? 0u : 10u}, old = f->WindowProc](TMessage& m) {
            if (m.Msg == WM_SETREDRAW) redraw.push_back(base + m.WParam);
            old(m);
        };
    manager.SetHueOffset(40);  // read again and applied, frozen
    display.PumpMessages();
    // The skinned form was frozen and let go again (by the unfreeze, and once more as its fade
    // gives it the screen back); the plain form was left alone.
    EXPECT_EQ(std::count(redraw.begin(), redraw.end(), WPARAM{0}), 1);
    EXPECT_EQ(std::count(redraw.begin(), redraw.end(), WPARAM{1}), 2);
    EXPECT_FALSE(services.IsFrozen(*hooked));
    EXPECT_EQ(std::count_if(redraw.begin(), redraw.end(), [](WPARAM w) { return w >= 10; }), 0);
    EXPECT_FALSE(provider->FrozenForSkinChange);
    EXPECT_FALSE(services.IsFrozen(*form));
}

// The end of a skin change with its animation on is told to the form's handler, once.
TEST_F(FormSkinningServicesTest, AfterAnimationHearsTheSkinChangeEnd) {
    TsFormSkinning services;
    TsSkinManager manager;
    test::LoadInternalSkin(manager);
    TForm* form = MakeForm(200, 100);
    auto* provider = new TsSkinProvider(form);
    Show(form);
    std::vector<TacAnimEvent> ended;
    provider->OnAfterAnimation = [&](TacAnimEvent animType) { ended.push_back(animType); };
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "not animated");
        ended.clear();
        manager.AnimEffects.SkinChanging.Active = animated;
        manager.SetHueOffset(animated ? 40 : 20);
        display.PumpMessages();
        EXPECT_EQ(ended, animated ? std::vector<TacAnimEvent>{aeSkinChanging} : std::vector<TacAnimEvent>{});
    }
}

}  // namespace
}  // namespace parch
