// Skins in extended draw mode 1: a form with a border window takes its whole title from the
// skin's extended border picture, and a maximized form reaches higher above the screen by what
// that title loses when maximized.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/Application.h"
#include "framework/Forms.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/display/PngFile.h"
#include "platform/win/Compositor.h"
#include "platform/win/Messages.h"
#include "platform/win/Painting.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WindowPos.h"
#include "skin/engine/acSkinPack.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sBorderForm.h"
#include "skin/frames/sFormSkinning.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/engine/SkinFixtures.h"

namespace parch::test {
namespace {

// The extended border picture of the test skin: two frames (inactive, active), each a faint
// shadow kFormOffset wide around a border kSide wide, a title band and the form's face below.
constexpr int kFrame = 64;
constexpr int kFormOffset = 8;  // the internal skin's, and so the shadow's reach in mode 1
constexpr int kSide = 12;
constexpr int kTitleRows = 38;  // shadow and title: the picture's top border
constexpr std::uint32_t kInactiveTitle = 0xFF963C3Cu;
constexpr std::uint32_t kActiveTitle = 0xFF288C3Cu;
constexpr std::uint32_t kCornerMark = 0xFFF0F0F0u;
constexpr std::uint32_t kBorder = 0xFF3C3C5Au;
constexpr std::uint32_t kFace = 0xFFD2D2DCu;

std::uint32_t ModeOnePixel(int frame, int x, int y) {
    const int inX = std::min(x, kFrame - 1 - x), inY = std::min(y, kFrame - 1 - y);
    if (inX < kFormOffset || inY < kFormOffset) return 0x50000000u;
    // A mark in the top-left corner shows that the corner is copied, not stretched.
    if (x < kSide && y < kFormOffset + 4) return kCornerMark;
    if (y < kTitleRows) return frame == 1 ? kActiveTitle : kInactiveTitle;
    if (inX < kSide || inY < kSide) return kBorder;
    return kFace;
}

// The picture as PNG bytes (straight alpha).
std::string ModeOnePicture() {
    auto bitmap = NewPf32Bitmap(2 * kFrame, kFrame);
    for (int y = 0; y < kFrame; ++y)
        for (int x = 0; x < 2 * kFrame; ++x) PixelAt(*bitmap, x, y) = ModeOnePixel(x / kFrame, x % kFrame, y);
    const std::string path = PicturePath("mode_one_exborder.png");
    EXPECT_TRUE(SavePng(bitmap->Handle(), path));
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The internal skin with the GLOBALINFO keys given put first and its extended border replaced
// by the picture above.
std::string InternalSkinWith(const std::string& keys) {
    auto pack = UnpackBytes(*ReadEmbeddedResource(kInternalSkinResource));
    std::vector<std::pair<std::string, std::string>> members;
    std::string options = pack->Options->Bytes();
    const size_t section = options.find("[GLOBALINFO]");
    const size_t lineEnd = options.find('\n', section);
    options.insert(lineEnd + 1, keys);
    const size_t exBorder = options.find("EXBORDER=");
    options.replace(exBorder, options.find('\n', exBorder) - exBorder,
                    "EXBORDER=!MODEONE.PNG!2!0!0!0012!0038!0012!0012!0\r");
    members.emplace_back("Options.dat", options);
    for (const TacImageItem& item : pack->ImageItems) members.emplace_back(item.Name, item.Data->Bytes());
    members.emplace_back("ModeOne.png", ModeOnePicture());
    return MakePack(members);
}

class ExtendedDrawModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartSkinEngine([](const std::string&, TMsgDlgType) {});
        manager.MessageSink = [](const std::string&, TMsgDlgType) {};
        manager.SetExtendedBorders(true);
    }
    void LoadSkin(int borderMode) {
        TsStoredSkin& stored = manager.InternalSkins().Add();
        stored.Name = "Mode" + std::to_string(borderMode);
        stored.Data = InternalSkinWith("BORDERMODE=" + std::to_string(borderMode) + "\r\n");
        manager.SetSkinName(stored.Name);
        ASSERT_EQ(manager.SkinName(), stored.Name);
        ASSERT_EQ(manager.SkinData().BorderMode, borderMode);
    }
    TForm* MakeForm() {
        auto* form = new TForm(&app);
        form->SetBounds(150, 120, 360, 240);
        form->SetCaption("Parchwise");
        form->Show();
        display.PumpMessages();
        return form;
    }
    TsSkinProvider* Skin(TForm* form) {
        auto* provider = new TsSkinProvider(form);
        display.PumpMessages();
        return provider;
    }
    // The frame image painted afresh in the look given.
    TBitmap& Painted(TForm& form, TsSkinProvider& provider, bool active) {
        SendMessage(form.Handle(), WM_NCACTIVATE, active ? 1 : 0, 0);
        EXPECT_EQ(provider.ActiveLook(), active);
        provider.SkinData().BackgroundDirty = true;
        provider.PaintAll();
        return *provider.SkinData().CacheBitmap;
    }

    HeadlessDisplay display{800, 600, 0};
    TApplication app;
    TsSkinManager manager;
};

TEST_F(ExtendedDrawModeTest, TitleIsTheExtendedBorderPictureInModeOne) {
    struct Case {
        const char* Name;
        int Mode;
        bool Active;
    } cases[] = {{"mode 1, active", 1, true}, {"mode 1, inactive", 1, false}, {"mode 0", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        LoadSkin(c.Mode);
        TForm* form = MakeForm();
        TsSkinProvider* provider = Skin(form);
        ASSERT_NE(provider->BorderForm(), nullptr);
        EXPECT_EQ(provider->ExtendedDrawMode(), c.Mode == 1);
        const RECT shadow = provider->ShadowSize();
        TBitmap& image = Painted(*form, *provider, c.Active);
        // Between the caption and the buttons, high and low in the title.
        const int middle = image.Width() / 2;
        const std::uint32_t title = c.Active ? kActiveTitle : kInactiveTitle;
        const int titleRows = provider->CaptionHeight(true);
        if (c.Mode == 1) ASSERT_LE(shadow.top + titleRows, kTitleRows) << "the title lies in the picture's top border";
        for (int y : {shadow.top + 5, shadow.top + titleRows - 2}) {
            SCOPED_TRACE(y);
            if (c.Mode == 1)
                EXPECT_EQ(PixelAt(image, middle, y), title);
            else
                EXPECT_NE(PixelAt(image, middle, y) & 0xFFFFFFu, title & 0xFFFFFFu);
        }
        if (c.Mode == 1) {
            EXPECT_EQ(shadow.left, kFormOffset);
            EXPECT_EQ(shadow.top, kFormOffset);
            // The corners keep their size; the right one ends where the image ends.
            EXPECT_EQ(PixelAt(image, kSide - 1, kFormOffset + 3), kCornerMark);
            EXPECT_EQ(PixelAt(image, kSide, kFormOffset + 3), title);
            EXPECT_EQ(PixelAt(image, image.Width() - kSide, kFormOffset + 3), title);
            // The border below the title, stretched down the side.
            EXPECT_EQ(PixelAt(image, kSide - 2, image.Height() / 2), kBorder);
            // The title's own content lies over it: the icon and the close button.
            const RECT icon = provider->IconRect();
            bool iconShown = false;
            for (int y = icon.top; y < icon.bottom; ++y)
                for (int x = icon.left; x < icon.right; ++x) iconShown |= PixelAt(image, x, y) != title;
            EXPECT_TRUE(iconShown);
            const RECT close = provider->CaptionButton(HTCLOSE).Rect;
            ASSERT_GT(close.right, close.left);
            EXPECT_GE(close.top, shadow.top);
            EXPECT_LE(close.bottom, kTitleRows);
            if (c.Active) {
                auto screen = CaptureScreen();
                EXPECT_TRUE(SavePng(screen, PicturePath("extended_mode_one_form.png")));
                DeleteObject(screen);
            }
        }
        delete form;
        display.PumpMessages();
    }
}

// A maximized form's title in mode 1 is the skin's title less what the maximized title drops, and
// the buttons' top margin: that much more lies above the work area.
TEST_F(ExtendedDrawModeTest, MaximizedFormReachesAboveTheScreenByTheLostTitle) {
    int offsets[2] = {};
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        LoadSkin(mode);
        TForm* form = MakeForm();
        TsSkinProvider* provider = Skin(form);
        form->SetWindowState(wsMaximized);
        display.PumpMessages();
        const TsSkinData& skin = manager.SkinData();
        ASSERT_GT(skin.TitleHeight, skin.MaxHeight);
        offsets[mode] = provider->MaximizedTitleOffset();
        RECT work = GetFormWorkArea(*form);
        RECT formRect{};
        GetWindowRect(form->Handle(), &formRect);
        EXPECT_EQ(formRect.top, work.top - GetFrameWidth(form->Handle()) - offsets[mode]);
        if (mode == 1) {
            EXPECT_EQ(offsets[1] - offsets[0], skin.TitleHeight - skin.MaxHeight + skin.BITop);
            auto screen = CaptureScreen();
            EXPECT_TRUE(SavePng(screen, PicturePath("extended_mode_one_maximized.png")));
            DeleteObject(screen);
        }
        delete form;
        display.PumpMessages();
    }
}

}  // namespace
}  // namespace parch::test
