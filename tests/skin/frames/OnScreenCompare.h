#pragma once
// The same windows on the headless screen and, through SDL, on a private X screen.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/win/Compositor.h"
#include "platform/win/SystemValues.h"
#include "tests/platform/display/OnScreenCheck.h"

namespace parch::test {

// Pixels where the given windows show (bottom to top) that differ between the headless screen
// and a private X screen once SDL shows the same windows; empty when none. With
// PARCH_SAVE_PICTURES set, the X screen is saved there as pictureName.
inline std::string CompareWindowsOnScreen(const std::vector<HWND>& bottomToTop, const std::string& pictureName) {
    using namespace onscreen;
    if (!Xvfb::Installed()) return "Xvfb is not installed";
    Xvfb server;
    if (!server.Running()) return "Xvfb did not start";
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    HBITMAP composed = CaptureScreen();
    const std::vector<long> screen = PicturePixels(composed, width, height);
    DeleteObject(composed);
    std::vector<RECT> places;
    for (HWND hwnd : bottomToTop) {
        RECT place{};
        GetWindowRect(hwnd, &place);
        places.push_back(place);
    }
    return RunInChild([&]() -> std::string {
        setenv("DISPLAY", server.Name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        auto display = SdlDisplay::Open();
        if (!display) return "no display";
        size_t differing = 0;
        std::string first;
        Screenshot shot;
        WaitUntil(
            [&] {
                MSG msg;
                while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
                display->Pump();
                shot = server.Take();
                differing = 0;
                first.clear();
                for (const RECT& r : places)
                    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, height); ++y)
                        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, width); ++x) {
                            if (shot.At(x, y) == screen[static_cast<size_t>(y) * width + x]) continue;
                            if (differing++ == 0) first = std::to_string(x) + "," + std::to_string(y);
                        }
                return differing == 0;
            },
            kGenerousBound / 2);
        if (const char* folder = std::getenv("PARCH_SAVE_PICTURES")) {
            std::vector<std::uint32_t> bits(shot.pixels.size());
            for (size_t i = 0; i < bits.size(); ++i) bits[i] = 0xFF000000u | static_cast<std::uint32_t>(shot.pixels[i]);
            HBITMAP saved = CreateBitmap(shot.width, shot.height, 1, 32, bits.data());
            SavePng(saved, std::string(folder) + "/" + pictureName);
            DeleteObject(saved);
        }
        return differing == 0 ? "" : std::to_string(differing) + " pixels differ, first at " + first;
    });
}

}  // namespace parch::test
