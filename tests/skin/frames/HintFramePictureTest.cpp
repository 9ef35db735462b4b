// A frame handed out by OnShowHint shown as the hint's picture, with and without an active
// skin, and the hint's shape and region made anew when its frame is redrawn.

#include <memory>
#include <optional>

#include "framework/ExtCtrls.h"
#include "framework/Scrolling.h"
#include "platform/display/PngFile.h"
#include "platform/gdi/Regions.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/frames/HintFixture.h"

namespace parch::test {
namespace {

constexpr POINT kFrameHintMouse{300, 200};
constexpr COLORREF kHintBodyColour = RGB(250, 240, 120);
constexpr COLORREF kFrameColour = RGB(30, 90, 200);
constexpr COLORREF kPanelColour = RGB(200, 30, 30);
constexpr COLORREF kImageColour = RGB(20, 160, 40);

// A 100 x 60 frame: a windowed panel at (10, 10) and a windowless image at (60, 30).
TFrame* MakeHintFrame() {
    auto* frame = new TFrame(nullptr);
    frame->SetBounds(0, 0, 100, 60);
    frame->SetColor(static_cast<TColor>(kFrameColour));
    auto* panel = new TPanel(frame);
    panel->SetParent(frame);
    panel->SetBounds(10, 10, 30, 20);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(static_cast<TColor>(kPanelColour));
    auto* image = new TImage(frame);
    image->SetParent(frame);
    image->SetBounds(60, 30, 24, 16);
    TBitmap& picture = image->Picture().Bitmap();
    picture.SetSize(24, 16);
    picture.Canvas().Brush().SetColor(static_cast<TColor>(kImageColour));
    picture.Canvas().FillRect(RECT{0, 0, 24, 16});
    return frame;
}

struct FramePictureCase {
    const char* Name;
    bool SkinActive;
    COLORREF FrameArea;  // a point of the frame no child covers
};

// Without an active skin only the children are painted and the hint's body shows between them;
// with one the frame prints itself as on screen.
const FramePictureCase kFramePictureCases[] = {
    {"NoSkin", false, kHintBodyColour},
    {"SkinActive", true, kFrameColour},
};

class HintFramePictureTest : public HintFixture, public ::testing::WithParamInterface<FramePictureCase> {};

TEST_P(HintFramePictureTest, ChildrenShowAtTheirPlacesInTheHint) {
    const FramePictureCase& c = GetParam();
    std::optional<TsSkinManager> skin;
    if (c.SkinActive) LoadInternalSkin(skin.emplace());
    ASSERT_EQ(TsSkinManager::DefaultManager() != nullptr && TsSkinManager::DefaultManager()->Active(), c.SkinActive);
    UsePlainLook(hsSimply, static_cast<TColor>(kHintBodyColour));
    manager->HintKind().MarginH = manager->HintKind().MarginV = 0;
    manager->OnShowHint = [](std::string&, bool&, THintInfo&, TFrame*& frame) { frame = MakeHintFrame(); };
    THintInfo info;
    std::string text = "with a frame";
    bool canShow = true;
    manager->ShowHintHandler(text, canShow, info);
    display.MoveMouse(kFrameHintMouse.x, kFrameHintMouse.y);
    TsSimplyHintWindow window(nullptr);
    RECT r = window.CalcHintRect(300, text);
    ASSERT_EQ(r.right, 100);
    ASSERT_EQ(r.bottom, 60);
    window.ActivateHint(r, text);
    ASSERT_TRUE(window.IsHintShowing());
    RECT placed;
    GetWindowRect(window.Handle(), &placed);
    HintScreenPixels screen;
    auto at = [&](int x, int y) { return screen.At(placed.left + x, placed.top + y); };
    EXPECT_EQ(at(12, 12), kPanelColour);
    EXPECT_EQ(at(38, 28), kPanelColour);
    EXPECT_EQ(at(61, 31), kImageColour);
    EXPECT_EQ(at(83, 45), kImageColour);
    EXPECT_EQ(at(5, 50), c.FrameArea);
    EXPECT_EQ(at(90, 5), c.FrameArea);
    // For the eye: the screen with the hint on it.
    EXPECT_TRUE(SavePng(screen.Picture(), PicturePath(std::string("hint_frame_") + c.Name + ".png")));
}

INSTANTIATE_TEST_SUITE_P(Skin, HintFramePictureTest, ::testing::ValuesIn(kFramePictureCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class HintShapeRebuildTest : public HintFixture {
protected:
    // The window's region, or nullptr when it has none.
    static HRGN RegionOf(HWND window) {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        if (GetWindowRgn(window, region) != ERROR) return region;
        DeleteObject(region);
        return nullptr;
    }
};

// The skinned hint's region is its mask's inside; a redrawn frame brings it back after it
// was dropped, and it is the same region as before.
TEST_F(HintShapeRebuildTest, ARedrawnFrameRestoresTheSkinnedRegion) {
    TsSkinManager skin;
    LoadInternalSkin(skin);
    manager->SetUseSkinData(true);
    manager->HintKind().SetStyle(hsSimply);
    manager->Animated = false;
    ASSERT_TRUE(manager->SkinUsed());
    display.MoveMouse(kFrameHintMouse.x, kFrameHintMouse.y);
    TsSimplyHintWindow window(nullptr);
    RECT r = window.CalcHintRect(0, "Skinned hint");
    window.ActivateHint(r, "Skinned hint");
    HRGN shown = RegionOf(window.Handle());
    ASSERT_NE(shown, nullptr);
    RECT box;
    GetRgnBox(shown, &box);
    EXPECT_GT(box.right - box.left, 0);

    SetWindowRgn(window.Handle(), nullptr, 0);
    ASSERT_EQ(RegionOf(window.Handle()), nullptr);
    EXPECT_EQ(SendMessage(window.Handle(), WM_NCPAINT, 1, 0), 1);
    HRGN rebuilt = RegionOf(window.Handle());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(EqualRgn(shown, rebuilt));
    DeleteObject(shown);
    DeleteObject(rebuilt);
}

// Unskinned looks have no region, and a window without a manager only answers the message.
TEST_F(HintShapeRebuildTest, UnskinnedOrWithoutManagerNoRegionIsSet) {
    UsePlainLook(hsComics, clYellow);
    display.MoveMouse(kFrameHintMouse.x, kFrameHintMouse.y);
    TsComicsHintWindow window(nullptr);
    window.ActivateHint(RECT{0, 0, 120, 60}, "");
    ASSERT_TRUE(window.IsHintShowing());
    EXPECT_EQ(SendMessage(window.Handle(), WM_NCPAINT, 1, 0), 1);
    EXPECT_EQ(RegionOf(window.Handle()), nullptr);
    manager.reset();
    EXPECT_EQ(SendMessage(window.Handle(), WM_NCPAINT, 1, 0), 1);
    EXPECT_EQ(RegionOf(window.Handle()), nullptr);
}

}  // namespace
}  // namespace parch::test
