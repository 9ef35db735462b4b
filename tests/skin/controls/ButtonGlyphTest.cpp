// The glyph of a skinned bit button from a 32-bit image list: the frame for the state, the
// pressed frame clamped to the frames there are, and the disabled glyph half transparent; from a
// framework image list greyed, faded and half transparent as the state asks; a glyph bitmap
// without alpha with its mirror image; a greyed glyph drawn for another canvas.

#include <gtest/gtest.h>

#include "platform/display/PngFile.h"
#include "skin/controls/sBitBtn.h"
#include "skin/engine/acAlphaImageList.h"
#include "tests/skin/controls/SkinnedControlFixtures.h"
#include "tests/skin/engine/CommonDataFixtures.h"
#include "tests/skin/engine/PicturePath.h"
#include "tests/skin/engine/PngFixtures.h"

namespace parch {
namespace {

using test::PixelAt;

constexpr std::uint32_t kFace = 0x404040;

// Three 16-pixel frames: red, green, blue.
std::string ThreeFramePng() {
    const std::uint8_t colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 48; ++x)
            samples.insert(samples.end(), {colours[x / 16][0], colours[x / 16][1], colours[x / 16][2], 255});
    return test::EncodePng(48, 16, samples);
}

// Opaque glyph pixels blended at full weight may come out one step below their colour.
bool WithinOne(std::uint32_t actual, std::uint32_t expected) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(test::ChannelOf(actual, c) - test::ChannelOf(expected, c)) > 1) return false;
    return true;
}

class ButtonGlyph : public FormFixture {
protected:
    void SetUp() override {
        auto section = test::MakeSection("BUTTON", kFace, 0);
        section.StateCount = 3;
        section.HotColor = kFace;
        test::LoadSections(manager, {section});
        form = MakeForm(200, 100);
        Show(form);
        TsImgListItem& item = *images.Items().Add();
        item.ImageFormat = ifPNG;
        std::string png = ThreeFramePng();
        item.ImgData().Write(png.data(), static_cast<std::int64_t>(png.size()));
        images.GenerateStdList();
        button = Child<TsBitBtn>(form, 10, 10, 80, 30);
        button->SetImages(&images);
        button->SetImageIndex(0);
        button->SetNumGlyphs(3);
        display.PumpMessages();
    }
    // The colour at the middle of the glyph in a freshly built cache.
    std::uint32_t GlyphMiddle() {
        button->SkinData().BackgroundDirty = true;
        button->PrepareCache();
        RECT r = button->BitBtnGlyphRect();
        return PixelAt(*button->SkinData().CacheBitmap, (r.left + r.right) / 2, (r.top + r.bottom) / 2) & 0xFFFFFF;
    }

    TsSkinManager manager;
    TForm* form = nullptr;
    TsAlphaImageList images{nullptr, 48, 16};
    TsBitBtn* button = nullptr;
};

TEST_F(ButtonGlyph, FrameFollowsTheState) {
    EXPECT_PRED2(WithinOne, GlyphMiddle(), 0xFF0000u) << "normal: frame 0";
    button->SkinData().MouseInside = true;
    EXPECT_PRED2(WithinOne, GlyphMiddle(), 0x00FF00u) << "hot: frame 1";
    button->SkinData().MouseInside = false;
    button->SetDown(true);
    EXPECT_PRED2(WithinOne, GlyphMiddle(), 0x0000FFu) << "pressed and Down: frame 3 clamped to 2";
}

TEST_F(ButtonGlyph, DisabledGlyphIsBlendedHalfWay) {
    button->SetEnabled(false);
    // The same disabled face with and without the half-transparent glyph: the blended glyph
    // lets the grey face through.
    button->SetDisabledGlyphKind(0);
    std::uint32_t opaque = GlyphMiddle();
    button->SetDisabledGlyphKind(1u << dgBlended);
    std::uint32_t blended = GlyphMiddle();
    EXPECT_GT(test::ChannelOf(opaque, 2) - test::ChannelOf(blended, 2), 40);
    EXPECT_GT(test::ChannelOf(blended, 2), test::ChannelOf(blended, 1) + 20) << "still reddish";
    TsButtonGlyphInputs inputs = button->ButtonGlyphInputs();
    EXPECT_EQ(inputs.DisabledGlyphKind, 1u << dgBlended);
    EXPECT_EQ(GlyphGreyColor(inputs, false, button->SkinData()), clNone);
    inputs.DisabledGlyphKind = 1u << dgGrayed;
    EXPECT_EQ(GlyphGreyColor(inputs, false, button->SkinData()), static_cast<TColor>(kFace));
}

// A 16 x 16 picture of one colour with a magenta column at the left (the transparent colour of
// a glyph bitmap is its bottom-left pixel).
std::unique_ptr<TBitmap> RedSquare(TPixelFormat format) {
    auto bitmap = std::make_unique<TBitmap>(16, 16, format);
    bitmap->Canvas().Brush().SetColor(clRed);
    bitmap->Canvas().FillRect(RECT{0, 0, 16, 16});
    bitmap->Canvas().Brush().SetColor(static_cast<TColor>(0xFF00FF));
    bitmap->Canvas().FillRect(RECT{0, 0, 1, 16});
    return bitmap;
}

struct PlainListCase {
    const char* name;
    bool enabled;
    bool hot;
    bool grayed;
    int blend;
    TsDisabledGlyphKind glyphKind;
    std::uint32_t middle;  // 0xRRGGBB
};

// Red over the 0x404040 face: halfway is 0xA02020 (rounded either way).
const PlainListCase kPlainListCases[] = {
    {"normal", true, false, false, 0, 1u << dgBlended, 0xFF0000},
    {"normal greyed", true, false, true, 0, 1u << dgBlended, 0x555555},
    {"hot greyed shows the colour", true, true, true, 0, 1u << dgBlended, 0xFF0000},
    {"normal blend 50", true, false, false, 50, 1u << dgBlended, 0xA02020},
    {"hot blend 50 shows the colour", true, true, false, 50, 1u << dgBlended, 0xFF0000},
    {"disabled blended", false, false, false, 0, 1u << dgBlended, 0xA02020},
    {"disabled greyed", false, false, false, 0, 1u << dgGrayed, 0x555555},
    {"disabled plain", false, false, false, 0, 0, 0xFF0000},
};

TEST_F(ButtonGlyph, FrameworkImageListFollowsStateGreyAndBlend) {
    TImageList plain(nullptr, 16, 16);
    auto square = RedSquare(pf32bit);
    ASSERT_EQ(plain.AddMasked(square.get(), static_cast<TColor>(0xFF00FF)), 0);
    button->SetImages(&plain);
    button->SetNumGlyphs(1);
    button->SetDisabledKind(0);  // the glyph's own disabled look alone
    for (const PlainListCase& c : kPlainListCases) {
        SCOPED_TRACE(c.name);
        button->SetEnabled(c.enabled);
        button->SkinData().MouseInside = c.hot;
        button->SetGrayed(c.grayed);
        button->SetBlend(c.blend);
        button->SetDisabledGlyphKind(c.glyphKind);
        EXPECT_PRED2(WithinOne, GlyphMiddle(), c.middle);
        RECT r = button->BitBtnGlyphRect();
        EXPECT_EQ(PixelAt(*button->SkinData().CacheBitmap, r.left, r.top + 8) & 0xFFFFFF, kFace)
            << "the list's transparent colour is left out";
    }
}

TEST_F(ButtonGlyph, GlyphWithoutAlphaIsReflected) {
    button->SetImages(nullptr);
    button->SetNumGlyphs(1);
    auto square = RedSquare(pf24bit);
    button->Glyph().Assign(square.get());
    for (bool reflected : {false, true}) {
        SCOPED_TRACE(reflected ? "reflected" : "plain");
        button->SetReflected(reflected);
        EXPECT_PRED2(WithinOne, GlyphMiddle(), 0xFF0000u);
        RECT r = button->BitBtnGlyphRect();
        const std::uint32_t below = PixelAt(*button->SkinData().CacheBitmap, r.left + 8, r.bottom + 1) & 0xFFFFFF;
        if (reflected)
            EXPECT_GT(test::ChannelOf(below, 2), test::ChannelOf(below, 1) + 30) << "the mirror image is reddish";
        else
            EXPECT_EQ(below, kFace);
        EXPECT_EQ(PixelAt(*button->SkinData().CacheBitmap, r.left, r.top + 8) & 0xFFFFFF, kFace)
            << "the transparent colour is left out";
    }
    EXPECT_TRUE(SavePng(button->SkinData().CacheBitmap->Handle(), test::PicturePath("button_reflected_glyph.png")));
}

// A 32-bit glyph whose alpha is zero everywhere (a bitmap saved without alpha) is drawn by its
// colours, enabled as well as disabled: by its alpha it would not show at all.
TEST_F(ButtonGlyph, ThirtyTwoBitGlyphWithoutAlphaShowsItsColours) {
    button->SetImages(nullptr);
    button->SetNumGlyphs(1);
    button->SetDisabledKind(0);
    button->SetDisabledGlyphKind(0);
    auto square = RedSquare(pf32bit);
    for (int y = 0; y < 16; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(square->ScanLine(y));
        for (int x = 0; x < 16; ++x) row[x] &= 0xFFFFFFu;
    }
    button->Glyph().Assign(square.get());
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        button->SetEnabled(enabled);
        EXPECT_PRED2(WithinOne, GlyphMiddle(), 0xFF0000u);
    }
}

TEST_F(ButtonGlyph, GreyGlyphForAnotherCanvasIsDesaturated) {
    // A 32-bit red glyph, greyed in the normal state, drawn onto a white canvas: grey, not a
    // tint toward the face colour.
    button->SetImages(nullptr);
    button->SetNumGlyphs(1);
    auto square = RedSquare(pf32bit);
    for (int y = 0; y < 16; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(square->ScanLine(y));
        for (int x = 0; x < 16; ++x) row[x] = x == 0 ? 0 : 0xFFFF0000u;
    }
    button->Glyph().Assign(square.get());
    button->SetGrayed(true);
    button->PrepareCache();
    TBitmap canvas(button->Width(), button->Height(), pf32bit);
    canvas.Canvas().Brush().SetColor(clWhite);
    canvas.Canvas().FillRect(RECT{0, 0, button->Width(), button->Height()});
    DrawButtonGlyph(*button, &canvas.Canvas());
    RECT r = button->BitBtnGlyphRect();
    EXPECT_PRED2(WithinOne, PixelAt(canvas, r.left + 8, r.top + 8) & 0xFFFFFF, 0x555555u);
    EXPECT_EQ(PixelAt(canvas, r.left, r.top + 8) & 0xFFFFFF, 0xFFFFFFu) << "transparent pixels keep the canvas";
}

}  // namespace
}  // namespace parch
