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
#include "skin/engine/sMaskPaint.h"
#include "skin/engine/sSkinManager.h"
#include "skin/frames/sBorderForm.h"
#include "skin/frames/sFormSkinning.h"
#include "skin/frames/sSkinProvider.h"
#include "tests/platform/win/ControlTestSupport.h"
#include "tests/skin/engine/PaintFixtures.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/engine/SkinFixtures.h"
#include "tests/skin/frames/ModeOneSkin.h"

namespace parch::test {
namespace {

class ExtendedDrawModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartSkinEngine([](const std::string&, TMsgDlgType) {});
        manager.MessageSink = [](const std::string&, TMsgDlgType) {};
        manager.SetExtendedBorders(true);
    }
    void LoadSkin(int borderMode) {
        LoadModeOneSkin(manager, borderMode);
        ASSERT_EQ(manager.SkinName(), "Mode" + std::to_string(borderMode));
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
        const std::uint32_t title = c.Active ? kModeOneActiveTitle : kModeOneInactiveTitle;
        const int titleRows = provider->CaptionHeight(true);
        if (c.Mode == 1) {
            ASSERT_LE(shadow.top + titleRows, kModeOneTitleRows) << "the title lies in the picture's top border";
        }
        for (int y : {shadow.top + 5, shadow.top + titleRows - 2}) {
            SCOPED_TRACE(y);
            if (c.Mode == 1)
                EXPECT_EQ(PixelAt(image, middle, y), title);
            else
                EXPECT_NE(PixelAt(image, middle, y) & 0xFFFFFFu, title & 0xFFFFFFu);
        }
        if (c.Mode == 1) {
            EXPECT_EQ(shadow.left, kModeOneOffset);
            EXPECT_EQ(shadow.top, kModeOneOffset);
            // The corners keep their size; the right one ends where the image ends.
            EXPECT_EQ(PixelAt(image, kModeOneSide - 1, kModeOneOffset + 3), kModeOneCornerMark);
            EXPECT_EQ(PixelAt(image, kModeOneSide, kModeOneOffset + 3), title);
            EXPECT_EQ(PixelAt(image, image.Width() - kModeOneSide, kModeOneOffset + 3), title);
            // The border below the title, stretched down the side.
            EXPECT_EQ(PixelAt(image, kModeOneSide - 2, image.Height() / 2), kModeOneBorder);
            // The title's own content lies over it: the icon and the close button.
            const RECT icon = provider->IconRect();
            bool iconShown = false;
            for (int y = icon.top; y < icon.bottom; ++y)
                for (int x = icon.left; x < icon.right; ++x) iconShown |= PixelAt(image, x, y) != title;
            EXPECT_TRUE(iconShown);
            const RECT close = provider->CaptionButton(HTCLOSE).Rect;
            ASSERT_GT(close.right, close.left);
            EXPECT_GE(close.top, shadow.top);
            EXPECT_LE(close.bottom, kModeOneTitleRows);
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

// The picture's mask asks for a smooth stretch with the first bit of its flags: a band of stripes
// in the title, widened, then shows mixed pixels where a stripe meets the next; without the bit
// every pixel is one stripe's colour.
TEST_F(ExtendedDrawModeTest, PictureMaskAsksForASmoothStretch) {
    constexpr std::uint32_t kDark = 0xFF202020u, kLight = 0xFFE0E0E0u;
    constexpr int kStripeRow = kModeOneOffset + 1;
    LoadSkin(1);
    for (const TBitmap* frame : {manager.ActiveShadowTemplate(), manager.InactiveShadowTemplate()}) {
        ASSERT_NE(frame, nullptr);
        auto& picture = const_cast<TBitmap&>(*frame);
        for (int x = kModeOneSide; x < kModeOneFrame - kModeOneSide; ++x)
            PixelAt(picture, x, kStripeRow) = x % 2 ? kDark : kLight;
    }
    TsMaskData& mask = manager.Tables().Masks[static_cast<size_t>(manager.Tables().ConstData.ExBorderMask)];
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth" : "plain");
        mask.DrawFlags = static_cast<std::int16_t>(smooth ? 1 : 0);
        TForm* form = MakeForm();
        TsSkinProvider* provider = Skin(form);
        ASSERT_NE(provider->BorderForm(), nullptr);
        TBitmap& image = Painted(*form, *provider, true);
        int stripes = 0, mixed = 0;
        for (int x = image.Width() / 4; x < image.Width() / 2; ++x) {
            const std::uint32_t pixel = PixelAt(image, x, kStripeRow);
            (pixel == kDark || pixel == kLight ? stripes : mixed)++;
        }
        EXPECT_GT(stripes, 0);
        if (smooth)
            EXPECT_GT(mixed, 0);
        else
            EXPECT_EQ(mixed, 0);
        delete form;
        display.PumpMessages();
    }
}

// A skin in mode 1 without an extended border picture paints a form as in mode 0: its face and
// title (the frame and the title were left see-through, the caption floating on the desktop).
TEST_F(ExtendedDrawModeTest, ModeOneWithoutAPicturePaintsTheFormAsModeZero) {
    struct Seen {
        COLORREF Title, Side, Bottom;
    };
    auto look = [&](int mode, const char* picture) {
        TsStoredSkin& stored = manager.InternalSkins().Add();
        stored.Name = "Bare" + std::to_string(mode);
        stored.Data = ModeOneSkinWithoutPicture(mode);
        manager.SetSkinName(stored.Name);
        EXPECT_EQ(manager.SkinData().BorderMode, mode);
        TForm* form = MakeForm();
        TsSkinProvider* provider = Skin(form);
        EXPECT_NE(provider->BorderForm(), nullptr);
        EXPECT_EQ(provider->ExtendedDrawMode(), mode == 1);
        RECT w{};
        GetWindowRect(form->Handle(), &w);
        ScreenShot shot;
        const Seen seen{shot.Pixel((w.left + w.right) / 2, w.top + GetSystemMetrics(SM_CYCAPTION) / 2),
                        shot.Pixel(w.left + 1, (w.top + w.bottom) / 2), shot.Pixel((w.left + w.right) / 2, w.bottom - 2)};
        auto screen = CaptureScreen();
        EXPECT_TRUE(SavePng(screen, PicturePath(picture)));
        DeleteObject(screen);
        delete form;
        display.PumpMessages();
        return seen;
    };
    const Seen modeZero = look(0, "form_mode_zero_without_picture.png");
    const Seen modeOne = look(1, "form_mode_one_without_picture.png");
    EXPECT_NE(modeZero.Title, RGB(0, 0, 0));
    EXPECT_EQ(modeOne.Title, modeZero.Title);
    EXPECT_EQ(modeOne.Side, modeZero.Side);
    EXPECT_EQ(modeOne.Bottom, modeZero.Bottom);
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

// Outside mode 1 the picture lies around the face as the shadow, its corners as wide as its mask
// says (12 here, not half the picture): a band marked in the picture's top shadow row just
// after the left corner is stretched along the top of the shadow.
TEST_F(ExtendedDrawModeTest, OutsideModeOneThePicturesMaskGivesTheCorners) {
    constexpr std::uint32_t kMark = 0xFFE01010u;
    constexpr int kMaskCorner = 12, kHalfPicture = (kModeOneFrame - 1) / 2;
    LoadSkin(0);
    for (const TBitmap* frame : {manager.ActiveShadowTemplate(), manager.InactiveShadowTemplate()}) {
        ASSERT_NE(frame, nullptr);
        auto& picture = const_cast<TBitmap&>(*frame);
        for (int x = kMaskCorner; x < kHalfPicture; ++x) PixelAt(picture, x, 1) = kMark;
    }
    TForm* form = MakeForm();
    TsSkinProvider* provider = Skin(form);
    ASSERT_NE(provider->BorderForm(), nullptr);
    ASSERT_FALSE(provider->ExtendedDrawMode());
    TBitmap& image = Painted(*form, *provider, true);
    ASSERT_GT(provider->ShadowSize().top, 1);
    // A quarter of the way along the top: beyond half the picture's width from the corner.
    ASSERT_GT(image.Width() / 4, kHalfPicture);
    EXPECT_EQ(PixelAt(image, image.Width() / 4, 1), kMark);
    // The corner itself is copied as it is.
    EXPECT_EQ(PixelAt(image, kMaskCorner - 1, 1), PixelAt(image, 1, 1));
    auto screen = CaptureScreen();
    EXPECT_TRUE(SavePng(screen, PicturePath("extended_border_mode_zero_form.png")));
    DeleteObject(screen);
    delete form;
    display.PumpMessages();
}

// Outside mode 1 the form's own rounded corners show over the picture: where the corners of the
// title's mask (the form's, for a title without one) and of the form's mask are key-coloured, the
// picture lying there shows, though the title paints its whole band and the face is opaque.
TEST_F(ExtendedDrawModeTest, OutsideModeOneTheFormsRoundedCornersShowThePicture) {
    constexpr int kRounded = 3;
    for (const bool titleHasItsOwnMask : {false, true}) {
        SCOPED_TRACE(titleHasItsOwnMask ? "title with a mask of its own" : "title without a mask");
        LoadSkin(0);
        TsSkinTables& tables = manager.Tables();
        const int formIndex = GetSectionIndex(&manager, "FORM"), titleIndex = GetSectionIndex(&manager, "FORMTITLE");
        ASSERT_TRUE(IsValidSectionIndex(tables, formIndex) && IsValidSectionIndex(tables, titleIndex));
        const int formMask = tables.Sections[static_cast<size_t>(formIndex)].BordersMaskIdx;
        ASSERT_TRUE(IsValidMaskIndex(tables, formMask));
        ASSERT_FALSE(IsValidMaskIndex(tables, tables.Sections[static_cast<size_t>(titleIndex)].BordersMaskIdx));
        if (titleHasItsOwnMask) tables.Sections[static_cast<size_t>(titleIndex)].BordersMaskIdx = formMask;
        // Rounded corners: a few key-coloured pixels at the outer corners of the mask's frames.
        const TsMaskData& mask = tables.Masks[static_cast<size_t>(formMask)];
        TBitmap* maskImage = MaskImage(mask);
        ASSERT_NE(maskImage, nullptr);
        const RECT& m = mask.SourceRect;
        const int frameWidth = MaskFrameWidth(mask), stateHeight = MaskStateHeight(mask);
        for (int state = 0; state < mask.FrameCount; ++state)
            for (int y = 0; y < kRounded; ++y)
                for (int x = 0; x < kRounded - y; ++x) {
                    const int left = m.left + state * frameWidth, top = m.top;
                    PixelAt(*maskImage, left + x, top + y) = 0xFF000000u | TransparentKey;
                    PixelAt(*maskImage, left + frameWidth - 1 - x, top + stateHeight - 1 - y) = 0xFF000000u | TransparentKey;
                }
        TForm* form = MakeForm();
        TsSkinProvider* provider = Skin(form);
        ASSERT_NE(provider->BorderForm(), nullptr);
        ASSERT_FALSE(provider->ExtendedDrawMode());
        const RECT shadow = provider->ShadowSize();
        ASSERT_GT(shadow.left, 0);
        ASSERT_GT(shadow.top, 0);
        TBitmap& image = Painted(*form, *provider, true);
        const int right = image.Width() - shadow.right - 1, bottom = image.Height() - shadow.bottom - 1;
        // The picture's corners are copied as they are (premultiplied) into the image's.
        const auto picture = [](int x, int y) {
            const std::uint32_t pixel = ModeOnePixel(1, x, y), alpha = pixel >> 24;
            std::uint32_t premultiplied = pixel & 0xFF000000u;
            for (int shift : {0, 8, 16}) premultiplied |= ((pixel >> shift & 0xFFu) * alpha / 255) << shift;
            return premultiplied;
        };
        const std::uint32_t topLeft = picture(shadow.left, shadow.top);
        const std::uint32_t bottomRight = picture(kModeOneFrame - 1 - shadow.right, kModeOneFrame - 1 - shadow.bottom);
        EXPECT_EQ(PixelAt(image, shadow.left, shadow.top), topLeft);
        EXPECT_EQ(PixelAt(image, shadow.left + 1, shadow.top + 1), picture(shadow.left + 1, shadow.top + 1));
        EXPECT_EQ(PixelAt(image, right, bottom), bottomRight);
        // Beside the rounding the title and the face stay.
        EXPECT_NE(PixelAt(image, shadow.left + kRounded, shadow.top + 1), picture(shadow.left + kRounded, shadow.top + 1));
        EXPECT_NE(PixelAt(image, right - kRounded, bottom - 1), bottomRight);
        if (titleHasItsOwnMask) {
            auto screen = CaptureScreen();
            EXPECT_TRUE(SavePng(screen, PicturePath("extended_border_mode_zero_rounded_corners.png")));
            DeleteObject(screen);
        }
        delete form;
        display.PumpMessages();
    }
}

}  // namespace
}  // namespace parch::test
