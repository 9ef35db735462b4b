// The image of a tool-bar button drawn for a tool-bar adapter: which list and state a
// custom-draw state picks, and where the image lands.

#include <gtest/gtest.h>

#include <memory>

#include "framework/Forms.h"
#include "framework/ImgList.h"
#include "framework/ToolBar.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sToolButtonGlyph.h"
#include "tests/framework/FormFixture.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

// Every pixel of the single 16 x 16 image gets the given colour, alpha included, so any pixel the
// glyph covers shows which of the two lists it came from.
std::unique_ptr<TImageList> SolidToolImages(std::uint32_t colour) {
    auto list = std::make_unique<TImageList>(nullptr, 16, 16);
    auto picture = NewPf32Bitmap(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) test::PixelAt(*picture, x, y) = colour;
    list->Add(picture.get(), nullptr);
    return list;
}

TEST(ToolButtonGlyph, StateOfACustomDrawState) {
    struct Case {
        TCustomDrawState state;
        int expected;
    };
    // The expected states: no flags and disabled alone give 0, hot or focused give 1 (hot wins
    // over disabled), and selected or checked give 2 (checked wins over hot).
    const Case cases[] = {{0, 0},          {cdsDisabled, 0},          {cdsHot, 1},
                          {cdsFocused, 1}, {cdsDisabled | cdsHot, 1}, {cdsSelected, 2},
                          {cdsChecked, 2}, {cdsHot | cdsChecked, 2}};
    // Streaming c.state names the failing flag combination in the message.
    for (const Case& c : cases) EXPECT_EQ(ToolButtonGlyphState(c.state), c.expected) << c.state;
}

class ToolButtonGlyphDrawing : public FormFixture {};

TEST_F(ToolButtonGlyphDrawing, ListAndPlaceFollowTheState) {
    // The two lists differ in colour, so the pixel read back tells normal from hot; comparisons
    // mask off the alpha byte.
    auto normal = SolidToolImages(0xFF2060C0u);
    auto hot = SolidToolImages(0xFFC04020u);
    TForm* form = MakeForm(200, 60);
    auto* bar = new TToolBar(form);
    bar->SetParent(form);
    bar->SetImages(normal.get());
    bar->SetHotImages(hot.get());
    auto* button = new TToolButton(form);
    button->SetParent(bar);
    button->SetImageIndex(0);
    Show(form);
    // The image is expected centred across the button and then one pixel right, e.g. a
    // 24-pixel-wide button gives (24 - 16) / 2 + 1 = 5.
    const int left = (button->Width() - 16) / 2 + 1;
    const int top = (button->Height() - 16) / 2;
    struct Case {
        TCustomDrawState state;
        std::uint32_t colour;
        int shift;
    };
    // Disabled and plain states draw from the normal list, hot from the hot list, and selected
    // from the hot list moved one pixel right and down.
    const Case cases[] = {
        {cdsDisabled, 0x2060C0u, 0}, {0, 0x2060C0u, 0}, {cdsHot, 0xC04020u, 0}, {cdsSelected, 0xC04020u, 1}};
    for (const Case& c : cases) {
        auto target = NewPf32Bitmap(button->Width(), button->Height());
        DrawToolButtonGlyph(*bar, *button, c.state, *target);
        // Checking the image's first and last pixels at the shifted place catches both a wrong
        // offset and a wrong size.
        EXPECT_EQ(test::PixelAt(*target, left + c.shift, top + c.shift) & 0xFFFFFF, c.colour) << c.state;
        EXPECT_EQ(test::PixelAt(*target, left + 15 + c.shift, top + 15 + c.shift) & 0xFFFFFF, c.colour) << c.state;
        // For a moved image, the unshifted top-left corner must not carry its colour, so a shift
        // cannot pass as a larger image.
        if (c.shift != 0) {
            EXPECT_NE(test::PixelAt(*target, left, top) & 0xFFFFFF, c.colour) << c.state;
        }
    }
}

}  // namespace
}  // namespace parch
