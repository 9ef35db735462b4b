// Parchdesk's title on a private Xvfb server, with and without openbox: the caption is written
// in the system's caption font, as every title of the desktop is, and not in the font a fresh
// picture starts with. The caption's ink on the screen is measured and set beside the ink of
// the same text written here in each of the two fonts.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiObject.h"
#include "platform/win/SystemValues.h"
#include "tests/platform/display/OnScreenCheck.h"
#include "tests/platform/display/ParchdeskDesktop.h"
#include "tests/platform/display/XDesktopDriver.h"

namespace parch {
namespace {

using onscreen::WaitUntil;

constexpr char kCaption[] = "Parchwise";
// Where the caption stands in the main window (from its top-left corner): the title band right
// of the title icon and well left of the title buttons.
constexpr RECT kCaptionBand{26, 2, 470, 27};

// The box round a text's ink: the pixels it covers at least half.
struct InkBox {
    int width = 0;
    int height = 0;
};

// coverage holds width-wide rows of how much of each pixel the ink covers (0 to 1).
InkBox InkBoxOf(const std::vector<double>& coverage, int width) {
    int left = width, right = -1, top = -1, bottom = -1;
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        if (coverage[i] < 0.5) continue;
        const int x = static_cast<int>(i % static_cast<std::size_t>(width));
        const int y = static_cast<int>(i / static_cast<std::size_t>(width));
        left = std::min(left, x);
        right = std::max(right, x);
        if (top < 0) top = y;
        bottom = y;
    }
    if (right < 0) return {};
    return {right - left + 1, bottom - top + 1};
}

double Luminance(long rgb) {
    return (((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF)) / 3.0;
}

// The ink of the text written black on white in the font, as the skin writes a title before
// mixing it in the section's colour.
InkBox InkInFont(const LOGFONT& logical, const std::string& text) {
    constexpr int kWidth = 400, kHeight = 40;
    BITMAPINFO info{};
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    std::memset(bits, 0xFF, static_cast<std::size_t>(kWidth) * kHeight * 4);
    HFONT font = CreateFontIndirect(&logical);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0);
    RECT box{4, 0, kWidth, kHeight};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    std::vector<double> coverage;
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    for (int i = 0; i < kWidth * kHeight; ++i) coverage.push_back(1.0 - Luminance(pixels[i] & 0xFFFFFF) / 255.0);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return InkBoxOf(coverage, kWidth);
}

class ParchdeskCaptionOnX : public onscreen::ParchdeskDesktop {
protected:
    void SetUp() override {
        if (ServersMissing()) GTEST_SKIP() << "Xvfb or openbox is not installed";
        ASSERT_NO_FATAL_FAILURE(OpenDesktop("parchdesk-caption-on-x"));
    }
    void TearDown() override { CloseDesktop(); }

    // The caption's ink on the screen: each pixel's coverage measured between the title's own
    // colour (the band's most common lightness) and the text's (its darkest), whatever look the
    // window has.
    InkBox CaptionInkOnScreen() const {
        const std::vector<long> band = Patch(kCaptionBand);
        std::vector<int> lightness;
        for (long pixel : band) lightness.push_back(static_cast<int>(Luminance(pixel)));
        std::vector<int> sorted = lightness;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
        const double title = sorted[sorted.size() / 2];
        const double text = *std::min_element(lightness.begin(), lightness.end());
        if (title - text < 40) return {};  // no text in the band
        std::vector<double> coverage;
        for (int value : lightness) coverage.push_back((title - value) / (title - text));
        return InkBoxOf(coverage, kCaptionBand.right - kCaptionBand.left);
    }
};

TEST_P(ParchdeskCaptionOnX, TheCaptionIsWrittenInTheSystemCaptionFont) {
    NONCLIENTMETRICS metrics{};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    // The font a picture's canvas has until one is chosen for it: Tahoma of 11 pixels.
    LOGFONT pictureDefault{};
    pictureDefault.lfHeight = -11;
    pictureDefault.lfWeight = FW_NORMAL;
    std::strcpy(pictureDefault.lfFaceName, "Tahoma");
    const InkBox inCaptionFont = InkInFont(metrics.lfCaptionFont, kCaption);
    const InkBox inDefaultFont = InkInFont(pictureDefault, kCaption);
    ASSERT_GE(std::abs(inCaptionFont.width - inDefaultFont.width), 3)
        << "the two fonts write the caption too much alike to be told apart";

    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    InkBox onScreen;
    // The window comes up in its final look (StartMainWindow waited for it to stand).
    ASSERT_TRUE(WaitUntil([&] { return (onScreen = CaptionInkOnScreen()).width > 0; })) << "no caption on the title";
    SaveShot("caption");
    EXPECT_NEAR(onScreen.width, inCaptionFont.width, 1)
        << "the default font writes it " << inDefaultFont.width << " pixels wide";
    EXPECT_NEAR(onScreen.height, inCaptionFont.height, 1)
        << "the default font writes it " << inDefaultFont.height << " pixels high";
}

INSTANTIATE_TEST_SUITE_P(Screens, ParchdeskCaptionOnX, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "UnderOpenbox" : "WithoutWindowManager";
                         });

}  // namespace
}  // namespace parch
