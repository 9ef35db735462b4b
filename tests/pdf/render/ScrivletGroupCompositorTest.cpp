// The compositor of transparency groups on its own: the pixels a knockout group's objects leave,
// and the memory it holds for them, which a page of large knockout groups would otherwise
// multiply.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pdf/render/ScrivletGroupCompositor.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/PixelView.h"

namespace parch {
namespace {

// A white 32-bit bitmap selected into a memory context.
class GroupSurface {
public:
    GroupSurface(int width, int height) {
        BITMAPINFO info{};
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        std::memset(bits, 0xFF, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        dc_ = CreateCompatibleDC(nullptr);
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~GroupSurface() {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    GroupSurface(const GroupSurface&) = delete;
    GroupSurface& operator=(const GroupSurface&) = delete;

    HDC dc() const { return dc_; }
    std::uint32_t Pixel(int x, int y) const { return PixelView::Of(*ResolveHandle(bitmap_)).ReadColor(x, y) & 0xFFFFFF; }
    void FillBox(const TPDFPixelBox& box, COLORREF colour) const {
        HBRUSH brush = CreateSolidBrush(colour);
        const RECT rect{box.Left, box.Top, box.Right, box.Bottom};
        FillRect(dc_, &rect, brush);
        DeleteObject(brush);
    }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

std::size_t PixelsOf(const TPDFPixelBox& box) {
    return static_cast<std::size_t>(box.Width()) * static_cast<std::size_t>(box.Bottom - box.Top);
}

void ExpectColour(std::uint32_t pixel, std::uint32_t expected) {
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFF), static_cast<int>((expected >> shift) & 0xFF), 1)
            << std::hex << pixel << " for " << expected;
}

// Each object of a knockout group replaces what the group's earlier objects painted where it
// covers; the compositor holds for that at most a copy of the largest object's box (and, for a
// picture, its drawing over black) and a row, no more as objects come and go, and nothing once
// the last knockout group has ended.
TEST(GroupCompositor, KnockoutObjectsHoldScratchOfTheirBoxOnlyWhileTheGroupIsOpen) {
    constexpr int kWidth = 200, kHeight = 100;
    GroupSurface surface(kWidth, kHeight);
    TPDFGroupCompositor groups(surface.dc());
    const TPDFPixelBox page{0, 0, kWidth, kHeight};
    ASSERT_TRUE(groups.Begin(page, 0.5, false));  // a plain group holding the knockout one
    ASSERT_TRUE(groups.Begin(page, 1.0, true));
    ASSERT_TRUE(groups.KnocksOut());

    const struct {
        const char* Name;
        TPDFPixelBox Box;
        std::uint32_t Argb;  // a fill of one colour; 0 for a picture (opaque green)
        std::size_t MostScratch;
    } objects[] = {
        {"a half-alpha red fill", {10, 10, 170, 90}, 0x80FF0000u, 160 * 80 + 160},
        {"a smaller half-alpha blue fill over it", {100, 40, 130, 60}, 0x800000FFu, 160 * 80 + 160},
        {"a picture overlapping both", {150, 20, 190, 30}, 0, 160 * 80 + 40 * 10 + 160},
        {"a fill beyond the page, cut to it", {-50, 80, 60, 140}, 0xFF000000u, 160 * 80 + 40 * 10 + 160},
    };
    for (const auto& object : objects) {
        SCOPED_TRACE(object.Name);
        const TPDFPixelBox painted = object.Box.Intersect(page);
        if (object.Argb != 0) {
            groups.PaintKnockingOut(object.Box, object.Argb, [&] { surface.FillBox(painted, RGB(255, 255, 255)); });
        } else {
            groups.PaintKnockingOut(object.Box, [&] { surface.FillBox(painted, RGB(0, 255, 0)); });
        }
        EXPECT_GT(groups.ScratchPixels(), 0u);
        EXPECT_LE(groups.ScratchPixels(), object.MostScratch);
        EXPECT_LE(groups.ScratchPixels(), PixelsOf(page) + 160);
    }

    groups.End();
    EXPECT_EQ(groups.ScratchPixels(), 0u) << "the knockout group has ended";
    ASSERT_TRUE(groups.Open());
    groups.End();

    // The plain group lays all at half alpha over white: the blue replaced the red below it
    // rather than being laid over it, the picture replaced both, the black fill the red.
    const struct {
        const char* Name;
        int X, Y;
        std::uint32_t Expected;
    } pixels[] = {
        {"red alone", 20, 20, 0xFFBFBF},      {"blue over red", 110, 50, 0xBFBFFF},
        {"the picture", 160, 25, 0x80FF80},   {"black over red", 30, 85, 0x808080},
        {"black over white", 30, 95, 0x808080}, {"untouched", 195, 95, 0xFFFFFF},
    };
    for (const auto& pixel : pixels) {
        SCOPED_TRACE(pixel.Name);
        ExpectColour(surface.Pixel(pixel.X, pixel.Y), pixel.Expected);
    }
}

}  // namespace
}  // namespace parch
