// A frame half-way through a skinned form's show, on the headless screen and through SDL on a
// private X screen: the half-transparent picture over the desktop must look the same on both.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/Compositor.h"
#include "platform/win/WindowTree.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch::test {
namespace {

// Passes time on and calls watch() each time the show is about to sleep, its frame shown.
class ShowOnScreenClock final : public Clock {
public:
    ShowOnScreenClock(Clock& inner, std::function<void()> watch) : inner_(inner), watch_(std::move(watch)) {}
    std::uint64_t NowMs() override { return inner_.NowMs(); }
    void Sleep(std::uint64_t ms) override {
        watch_();
        inner_.Sleep(ms);
    }
    void WaitUntil(std::unique_lock<std::recursive_mutex>& lock, std::condition_variable_any& signal,
                   std::uint64_t deadlineMs) override {
        inner_.WaitUntil(lock, signal, deadlineMs);
    }

private:
    Clock& inner_;
    std::function<void()> watch_;
};

// The composed screen where the window stands.
HBITMAP ShowOnScreenPlace(HWND window) {
    RECT place{};
    GetWindowRect(window, &place);
    int width = place.right - place.left;
    int height = place.bottom - place.top;
    HBITMAP screen = CaptureScreen();
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSource = SelectObject(source, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP picture = CreateBitmap(width, height, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    BitBlt(dc, 0, 0, width, height, source, place.left, place.top, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    SelectObject(source, oldSource);
    DeleteDC(source);
    DeleteObject(screen);
    return picture;
}

TEST(FormShowOnScreenTest, AHalfWayFrameOfTheShowLooksTheSameOnScreen) {
    HeadlessDisplay display{800, 600, 0};
    display.Clock().SetAutoAdvance(false);
    TApplication app;
    TsSkinManager manager;
    LoadInternalSkin(manager);
    manager.AnimEffects.FormShow = TacFormAnimation{true, 96, atFading};
    auto* form = new TForm(&app);
    form->SetBorderStyle(bsSizeable);
    form->SetBounds(60, 50, 420, 260);
    form->SetCaption("Parchwise");
    new TsSkinProvider(form);

    int frame = 0;
    std::string verdict = "not compared";
    SetClock(std::make_shared<ShowOnScreenClock>(display.Clock(), [&] {
        if (++frame != 4) return;
        HWND helper = GetWindow(form->Handle(), GW_HWNDPREV);
        HBITMAP headless = ShowOnScreenPlace(helper);
        SavePng(headless, "build/form_show_half_way-headless.png");
        verdict = onscreen::CompareWithScreen(helper, headless, "form_show_half_way");
        DeleteObject(headless);
    }));
    form->Show();
    SetClock(std::shared_ptr<Clock>(&display.Clock(), [](Clock*) {}));
    EXPECT_EQ(verdict, "");
    delete form;
}

}  // namespace
}  // namespace parch::test
