// A frame half-way through a skinned dialog's show, on the headless screen and through SDL on a
// private X screen: the half-transparent picture of the dialog, its button included, over the
// desktop must look the same on both.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/Compositor.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/skin/frames/DialogFrameFixtures.h"

namespace parch::test {
namespace {

// Passes time on and calls watch() each time the show is about to sleep, its frame shown.
class DialogShowOnScreenClock final : public Clock {
public:
    DialogShowOnScreenClock(Clock& inner, std::function<void()> watch) : inner_(inner), watch_(std::move(watch)) {}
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
HBITMAP DialogShowScreenPlace(HWND window) {
    RECT place{};
    GetWindowRect(window, &place);
    const int width = place.right - place.left, height = place.bottom - place.top;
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

INT_PTR DialogShowOnScreenProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? 1 : 0; }

class DialogShowOnScreenTest : public DialogFrameTest {
protected:
    TApplication app;
};

TEST_F(DialogShowOnScreenTest, AHalfWayFrameOfTheShowLooksTheSameOnScreen) {
    display.Clock().SetAutoAdvance(false);
    manager.AnimEffects.DialogShow = TacFormAnimation{true, 96, atFading};
    DialogTemplateBuilder builder(kMessageBoxStyle & ~static_cast<DWORD>(WS_VISIBLE), 0, RECT{0, 0, 200, 100},
                                  "Parchwise");
    builder.Font(8, "MS Shell Dlg");
    builder.AddItem("Button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{140, 78, 190, 92}, IDCANCEL, "Cancel");
    const std::vector<BYTE> bytes = builder.Build();
    HWND dialog = CreateDialogIndirectParam(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), bytes.size(),
                                            nullptr, &DialogShowOnScreenProc, 0);
    ASSERT_NE(dialog, nullptr);
    SetWindowPos(dialog, nullptr, 80, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    display.PumpMessages();

    int frame = 0;
    std::string verdict = "not compared";
    SetClock(std::make_shared<DialogShowOnScreenClock>(display.Clock(), [&] {
        if (++frame != 4) return;
        // The helper is the one window on the screen meanwhile.
        HWND helper = GetWindow(GetDesktopWindow(), GW_CHILD);
        while (helper != nullptr && !IsWindowVisible(helper)) helper = GetWindow(helper, GW_HWNDNEXT);
        if (helper == nullptr) return;
        HBITMAP headless = DialogShowScreenPlace(helper);
        SavePng(headless, "build/dialog_show_half_way-headless.png");
        verdict = onscreen::CompareWithScreen(helper, headless, "dialog_show_half_way");
        DeleteObject(headless);
    }));
    ShowWindow(dialog, SW_SHOW);
    SetClock(std::shared_ptr<Clock>(&display.Clock(), [](Clock*) {}));
    EXPECT_EQ(frame, 9);
    EXPECT_EQ(verdict, "");
}

}  // namespace
}  // namespace parch::test
