// The frame picture of a skinned form in the internal skin against the one
// tools/make_frame_refs.py composes with Pillow from the skin's own pictures: face, title band
// and caption buttons, in the frame image and as the window shows it, every pixel around the
// client area exactly except in the caption box, which only has to show some text. The windows
// as shown and their references are written side by side to build/frame_sheet.png for a look.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/Compositor.h"
#include "platform/win/Messages.h"
#include "platform/win/WindowPos.h"
#include "platform/win/WinApi.h"
#include "platform/win/WinMessages.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch::test {
namespace {

// One cell of the reference script's CELLS.
struct FrameRefCell {
    const char* Name;
    TFormBorderStyle Style;
    int Width, Height;
    int FrameWidth, CaptionHeight;
    bool Active;
    bool Maximized;
};

constexpr FrameRefCell kFrameRefCells[] = {
    {"sizeable_active", bsSizeable, 320, 200, 4, 23, true, false},
    {"sizeable_inactive", bsSizeable, 320, 200, 4, 23, false, false},
    {"sizeable_maximized", bsSizeable, 808, 608, 4, 23, true, true},
    {"tool_window_active", bsToolWindow, 240, 140, 3, 17, true, false},
};

class FrameRefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadInternalSkin(manager);
        manager.SetExtendedBorders(false);
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
};

TEST_F(FrameRefsTest, FramesMatchThePillowComposition) {
    std::vector<std::unique_ptr<TBitmap>> shown, composed;
    for (const FrameRefCell& cell : kFrameRefCells) {
        SCOPED_TRACE(cell.Name);
        auto* form = new TForm(&app);
        form->SetBorderStyle(cell.Style);
        form->SetBounds(60, 50, cell.Width, cell.Height);
        form->SetCaption("Parchwise frame");
        form->Show();
        display.PumpMessages();
        auto* provider = new TsSkinProvider(form);
        provider->SetShowAppIcon(false);
        display.PumpMessages();
        if (cell.Maximized) {
            form->SetWindowState(wsMaximized);
            display.PumpMessages();
        }
        ASSERT_EQ(form->Width(), cell.Width);
        ASSERT_EQ(form->Height(), cell.Height);
        ASSERT_EQ(GetFrameWidth(form->Handle()), cell.FrameWidth);
        ASSERT_EQ(provider->CaptionHeight(), cell.CaptionHeight);
        ASSERT_EQ(provider->TopAreaHeight(), cell.FrameWidth + cell.CaptionHeight);
        if (!cell.Active) SendMessage(form->Handle(), WM_NCACTIVATE, 0, 0);
        ASSERT_EQ(provider->ActiveLook(), cell.Active);
        provider->PaintAll();

        TBitmap& frame = *provider->SkinData().CacheBitmap;
        auto reference = ReadPngFile(std::string("tests/skin/frames/refs/frame_") + cell.Name + ".png");
        ASSERT_TRUE(reference) << "run tools/make_frame_refs.py tests/skin/frames/refs";
        ASSERT_EQ(frame.Width(), reference->Width());
        ASSERT_EQ(frame.Height(), reference->Height());

        // The caption box: from the frame to the leftmost caption button, on the caption's rows.
        int buttonsLeft = frame.Width();
        for (int code : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}) {
            const RECT& r = provider->CaptionButton(code).Rect;
            if (r.right > r.left) buttonsLeft = std::min<int>(buttonsLeft, r.left);
        }
        const RECT captionBox{cell.FrameWidth, cell.FrameWidth, buttonsLeft,
                              cell.FrameWidth + cell.CaptionHeight};
        // The client area is the form's own: only the frame around it is shown.
        RECT window{}, client{};
        GetWindowRect(form->Handle(), &window);
        GetClientRect(form->Handle(), &client);
        POINT clientOrigin{0, 0};
        ClientToScreen(form->Handle(), &clientOrigin);
        OffsetRect(&client, clientOrigin.x - window.left, clientOrigin.y - window.top);
        auto inside = [](const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
        auto compare = [&](const char* what, auto pixelAt) {
            int differing = 0, ink = 0;
            std::string first;
            for (int y = 0; y < reference->Height(); ++y)
                for (int x = 0; x < reference->Width(); ++x) {
                    if (inside(client, x, y)) continue;
                    std::uint32_t p = pixelAt(x, y) & 0xFFFFFF, r = PixelAt(*reference, x, y) & 0xFFFFFF;
                    if (inside(captionBox, x, y)) {
                        ink += p != r;
                    } else if (p != r && !differing++) {
                        first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p) +
                                ", composed " + std::to_string(r);
                    }
                }
            EXPECT_EQ(differing, 0) << what << ", first at " << first;
            EXPECT_GT(ink, 20) << what << ": the caption shows";
        };
        compare("frame image", [&](int x, int y) { return PixelAt(frame, x, y); });
        // The window shows that image around its client area.
        HBITMAP captured = CaptureWindow(form->Handle());
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, captured);
        compare("window", [&](int x, int y) {
            COLORREF c = GetPixel(dc, x, y);
            return (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
        });
        auto copy = NewPf32Bitmap(reference->Width(), reference->Height());
        BitBlt(copy->Canvas().Handle(), 0, 0, copy->Width(), copy->Height(), dc, 0, 0, SRCCOPY);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(captured);

        shown.push_back(std::move(copy));
        composed.push_back(std::move(reference));
        delete form;
    }

    // Shown above, composed below, one column per cell.
    int width = 0, height = 0;
    for (const auto& cell : shown) {
        width += cell->Width() + 8;
        height = std::max(height, cell->Height());
    }
    TBitmap sheet(width, 2 * height + 8, pf32bit);
    PatBlt(sheet.Canvas().Handle(), 0, 0, sheet.Width(), sheet.Height(), WHITENESS);
    int x = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        BitBlt(sheet.Canvas().Handle(), x, 0, shown[i]->Width(), shown[i]->Height(), shown[i]->Canvas().Handle(), 0, 0,
               SRCCOPY);
        BitBlt(sheet.Canvas().Handle(), x, height + 8, composed[i]->Width(), composed[i]->Height(),
               composed[i]->Canvas().Handle(), 0, 0, SRCCOPY);
        x += shown[i]->Width() + 8;
    }
    EXPECT_TRUE(SavePng(sheet.Handle(), "build/frame_sheet.png"));
}

// The pixels of R as the window shows them.
std::vector<std::uint32_t> ShownPixels(HWND window, const RECT& r) {
    HBITMAP captured = CaptureWindow(window);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, captured);
    std::vector<std::uint32_t> pixels;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) pixels.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(captured);
    return pixels;
}

// The pixels of R of the frame image, in the window's colour order.
std::vector<std::uint32_t> ImagePixels(TBitmap& image, const RECT& r) {
    std::vector<std::uint32_t> pixels;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            std::uint32_t p = PixelAt(image, x, y);
            pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
    return pixels;
}

// Maximized and restored from the title, the window shows the maximize button of its new state
// as soon as it has been painted, also when the form already had the maximized size.
TEST_F(FrameRefsTest, MaximizeButtonFollowsTheStateWithoutAForcedRepaint) {
    struct Case {
        const char* Name;
        RECT Bounds;
    };
    for (const Case& c : {Case{"smaller than maximized", {60, 50, 380, 250}},
                          Case{"where maximized", {-4, -4, 804, 604}}}) {
        SCOPED_TRACE(c.Name);
        auto* form = new TForm(&app);
        form->SetBorderStyle(bsSizeable);
        form->SetBounds(c.Bounds.left, c.Bounds.top, c.Bounds.right - c.Bounds.left, c.Bounds.bottom - c.Bounds.top);
        form->Show();
        display.PumpMessages();
        auto* provider = new TsSkinProvider(form);
        provider->SetShowAppIcon(false);
        display.PumpMessages();

        struct Step {
            WPARAM Command;
            TWindowState State;
        };
        std::vector<std::vector<std::uint32_t>> shownButtons;
        for (const Step& step : {Step{SC_MAXIMIZE, wsMaximized}, Step{SC_RESTORE, wsNormal}}) {
            SendMessage(form->Handle(), WM_SYSCOMMAND, step.Command, 0);
            display.PumpMessages();
            EXPECT_EQ(form->WindowState(), step.State);
            // The part of the button on the screen (a maximized frame reaches past its edges).
            RECT window{}, button{}, screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            GetWindowRect(form->Handle(), &window);
            OffsetRect(&screen, -window.left, -window.top);
            IntersectRect(&button, &provider->CaptionButton(HTMAXBUTTON).Rect, &screen);
            ASSERT_GT(button.right, button.left);
            std::vector<std::uint32_t> shown = ShownPixels(form->Handle(), button);
            // What the window shows against the frame painted afresh for the form as it is now.
            provider->PaintAll();
            EXPECT_EQ(shown, ImagePixels(*provider->SkinData().CacheBitmap, button));
            shownButtons.push_back(std::move(shown));
        }
        EXPECT_NE(shownButtons[0], shownButtons[1]) << "the restore and maximize glyphs differ";
        delete form;
    }
}

}  // namespace
}  // namespace parch::test
