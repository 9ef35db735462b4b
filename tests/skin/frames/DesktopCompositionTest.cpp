// The desktop manager's services a skinned form uses, with and without a desktop manager (a fake
// one registered by name), and the border window's blur behind its face.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/Regions.h"
#include "platform/os/ProcedureTable.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/acWindowHelpers.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sBorderForm.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch::test {
namespace {

// One logged call into the fake desktop manager. What names the service, and an attribute call
// carries its attribute number in it. Value holds the attribute's BOOL value or the blur flags.
// Enable and Region are filled only by blur calls and stay false for attribute calls.
struct CompositionCall {
    std::string What;
    HWND Window;
    DWORD Value;  // attribute value, or blur flags
    bool Enable;
    bool Region;
};
// Shared log that every fake procedure appends to. TearDown empties it so each test starts with
// none, and the blur test also clears it after each case.
std::vector<CompositionCall> compositionCalls;

// Stands in for DwmIsCompositionEnabled and always reports composition as on, so the code under
// test takes its desktop-manager paths.
HRESULT CompositionFakeOn(BOOL* enabled) {
    *enabled = 1;
    return S_OK;
}
// Reads the value as a BOOL, so it only records attributes whose value is a BOOL; the size
// argument is ignored.
HRESULT CompositionFakeSetAttribute(HWND window, DWORD attribute, const void* value, DWORD) {
    compositionCalls.push_back({"attribute " + std::to_string(attribute), window,
                                static_cast<DWORD>(*static_cast<const BOOL*>(value)), false, false});
    return S_OK;
}
// Logs only whether a blur region was passed, not the region itself, since the tests check only
// its presence.
HRESULT CompositionFakeBlur(HWND window, const DWM_BLURBEHIND* blur) {
    compositionCalls.push_back({"blur", window, blur->dwFlags, blur->fEnable != 0, blur->hRgnBlur != nullptr});
    return S_OK;
}

class DesktopComposition : public ::testing::Test {
protected:
    // Unregistering after each test means the next test starts with no desktop manager, which the
    // first test's opening calls rely on.
    void TearDown() override {
        UnregisterLibrary("dwmapi");
        compositionCalls.clear();
    }
    // Registering these three procedures under the library's name is what makes a desktop manager
    // appear present to the services under test.
    void RegisterFakeManager() {
        RegisterProcedureOf("dwmapi", "DwmIsCompositionEnabled", &CompositionFakeOn);
        RegisterProcedureOf("dwmapi", "DwmSetWindowAttribute", &CompositionFakeSetAttribute);
        RegisterProcedureOf("dwmapi", "DwmEnableBlurBehindWindow", &CompositionFakeBlur);
    }
    HeadlessDisplay display{800, 600, 0};
    TApplication app;
};

TEST_F(DesktopComposition, ServicesCallTheDesktopManagerOnlyWhenThereIsOne) {
    auto* form = new TForm(&app);
    HWND window = form->Handle();
    HRGN region = CreateRectRgn(0, 0, 10, 10);
    // With nothing registered yet, both services must find no manager and make no call, so the log
    // stays empty.
    SetDwmTransitionsDisabled(window, true);
    EnableBlurBehind(window, true, region);
    EXPECT_TRUE(compositionCalls.empty());

    RegisterFakeManager();
    SetDwmTransitionsDisabled(window, true);
    SetDwmTransitionsDisabled(window, false);
    EnableBlurBehind(window, true, region);
    EnableBlurBehind(window, false, nullptr);
    ASSERT_EQ(compositionCalls.size(), 4u);
    EXPECT_EQ(compositionCalls[0].What, "attribute 3");
    EXPECT_EQ(compositionCalls[0].Value, 1u);
    EXPECT_EQ(compositionCalls[1].Value, 0u);
    EXPECT_EQ(compositionCalls[2].What, "blur");
    EXPECT_EQ(compositionCalls[2].Value, 3u);  // enable and region
    EXPECT_TRUE(compositionCalls[2].Enable);
    // Turning blur off passes no region, so only the enable flag is set, and the call says
    // disabled.
    EXPECT_EQ(compositionCalls[3].Value, 1u);
    EXPECT_FALSE(compositionCalls[3].Enable);
    DeleteObject(region);
    delete form;
}

TEST_F(DesktopComposition, TaskbarWindowIsFoundByItsClass) {
    // No window of the taskbar's class exists yet, so the lookup gives null; once the tray window
    // is destroyed it gives null again.
    EXPECT_EQ(FindTaskbarWindow(), nullptr);
    WNDCLASSEX wc;
    wc.lpfnWndProc = &DefWindowProc;
    wc.lpszClassName = "Shell_TrayWnd";
    RegisterClassEx(&wc);
    HWND tray = CreateWindowEx(0, "Shell_TrayWnd", "", WS_POPUP, 0, 560, 800, 40, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(FindTaskbarWindow(), tray);
    DestroyWindow(tray);
    EXPECT_EQ(FindTaskbarWindow(), nullptr);
}

// The border window blurs behind its face when the manager allows it and the skin asks for it.
TEST_F(DesktopComposition, BorderWindowBlursWhenSkinAndManagerAgree) {
    RegisterFakeManager();
    StartSkinEngine([](const std::string&, TMsgDlgType) {});
    TsSkinManager manager;
    LoadInternalSkin(manager);
    manager.SetExtendedBorders(true);
    // Each case sets the manager's permission and the skin's request; only when both hold is blur
    // expected on, with a region.
    struct Case {
        const char* Name;
        bool Allowed;
        bool SkinAsks;
        bool Blurred;
    } cases[] = {
        {"both", true, true, true},
        {"manager forbids", false, true, false},
        {"skin does not ask", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        manager.Effects.AllowAeroBluring = c.Allowed;
        manager.Tables().SkinData.AeroBlur = c.SkinAsks;
        auto* form = new TForm(&app);
        form->SetBounds(100, 100, 300, 200);
        form->Show();
        display.PumpMessages();
        auto* provider = new TsSkinProvider(form);
        display.PumpMessages();
        ASSERT_NE(provider->BorderForm(), nullptr);
        // Blur calls are matched by the border form's layer handle, because the log may also hold
        // calls for other windows.
        HWND layer = provider->BorderForm()->LayerHandle();
        bool sawBlur = false;
        for (const CompositionCall& call : compositionCalls)
            if (call.What == "blur" && call.Window == layer) {
                sawBlur = true;
                EXPECT_EQ(call.Enable, c.Blurred);
                EXPECT_EQ(call.Region, c.Blurred);
            }
        // A blur call is expected in every case, enabling or disabling it, so the layer is told
        // its blur state even when blur is not wanted.
        EXPECT_TRUE(sawBlur);
        compositionCalls.clear();
        delete form;
    }
}

}  // namespace
}  // namespace parch::test
