// Images that cannot be decoded, or whose end is hard to find, on a page: what follows them on
// the page is drawn all the same.

#include <gtest/gtest.h>

#include <string>

#include "pdf/core/ScrivletFilters.h"
#include "pdf/render/ScrivletRenderer.h"
#include "tests/pdf/render/ScrivletRendererTestPages.h"

namespace parch {
namespace {

using rendertest::kRed;
using rendertest::PageSpec;
using rendertest::RenderPage;
using rendertest::StreamObject;

// A 1 x 1 image whose second Flate stage inflates to 8 MB is damaged data, not a reason to
// stop the page: the image draws nothing, the rectangle after it is drawn and no error stands.
// A sound image before it shows the run reached the image at all.
TEST(ContentDamagedImages, AnImageThatCannotBeDecodedDrawsNothingAndThePageGoesOn) {
    const std::string bomb = FlateCompressStr(FlateCompressStr(std::string(8 << 20, '\0')));
    PageSpec pageSpec;
    pageSpec.Resources = "/XObject << /Good 5 0 R /Bomb 6 0 R >>";
    pageSpec.Content = "q 50 0 0 50 0 50 cm /Good Do Q q 50 0 0 50 50 50 cm /Bomb Do Q 1 0 0 rg 0 0 100 50 re f";
    pageSpec.Objects[5] = StreamObject(
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", "\x80");
    pageSpec.Objects[6] = StreamObject(
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "
        "/Filter [/FlateDecode /FlateDecode]",
        bomb);
    auto render = RenderPage(pageSpec);
    EXPECT_EQ(render->CountColor(0x808080, 0, 0, 50, 50), 50 * 50);
    EXPECT_EQ(render->CountColor(rendertest::kWhite, 50, 0, 100, 50), 50 * 50) << "the damaged image draws nothing";
    EXPECT_EQ(render->CountColor(kRed, 0, 50, 100, 100), 100 * 50) << "what follows the image is drawn";
    EXPECT_TRUE(render->Renderer().ErrorText.empty()) << render->Renderer().ErrorText;
}

// Encoded inline data may run straight into "EI": the image is drawn and so is what follows.
TEST(ContentDamagedImages, InlineDataRunningIntoEIKeepsTheImageAndTheRestOfThePage) {
    struct Case {
        const char* name;
        std::string image;
    };
    // A 2 x 1 stencil whose left sample paints: 0x40, hexadecimal or as a run-length literal.
    const Case cases[] = {
        {"hexadecimal", "BI /W 2 /H 1 /IM true /F /AHx ID 40>EI"},
        {"run-length", std::string("BI /W 2 /H 1 /IM true /F /RL ID \0\x40\x80", 35) + "EI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageSpec pageSpec;
        pageSpec.Content = "0 0 1 rg q 100 0 0 50 0 50 cm " + c.image + " Q 1 0 0 rg 0 0 100 50 re f";
        auto render = RenderPage(pageSpec);
        EXPECT_EQ(render->CountColor(rendertest::kBlue, 0, 0, 50, 50), 50 * 50) << "the image is drawn";
        EXPECT_EQ(render->CountColor(kRed, 0, 50, 100, 100), 100 * 50) << "what follows the image is drawn";
    }
}

}  // namespace
}  // namespace parch
