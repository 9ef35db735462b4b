/*
 * Tests the skin text routines: the colour text pass, section text drawn with a skin's colours,
 * glowing text with its cached coverage, the grey-plane blur, ellipsis fitting and font assignment
 * that depends on look. Most tests build their target with Caption, so every drawing uses one face
 * and height, then read pixels back through PixelAt and ChannelOf. The formula test draws the same
 * text black on white with DrawText as a reference ink. It then checks every pixel the pass wrote
 * against a blend computed from that ink. Each test builds its own bitmaps, manager or cache and
 * shares no state with the others.
 */
#include <gtest/gtest.h>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/TextLayout.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sSkinText.h"
#include "tests/skin/engine/SkinFixtures.h"
#include "tests/skin/engine/PaintFixtures.h"

namespace parch {
namespace {

using test::ChannelOf;
using test::FilledBitmap;
using test::PixelAt;

// A negative GDI font height asks for a character height in pixels, so every caption draws glyphs
// of the same 14-pixel size.
std::unique_ptr<TBitmap> Caption(int width, int height, std::uint32_t pixel) {
    auto bitmap = FilledBitmap(width, height, pixel);
    bitmap->Canvas().Font().SetName("DejaVu Sans");
    bitmap->Canvas().Font().SetHeight(-14);
    return bitmap;
}

TEST(SkinText, TextPassInksInTheColourAndLeavesTheRest) {
    auto bitmap = Caption(60, 20, 0x00102030u);
    // The backdrop has alpha 0 and channel 2 at 0x10, so blending toward red can only raise
    // channel 2, and any ink makes the pixel opaque.
    WriteTextPassOnBitmap(*bitmap, "Wg", RECT{0, 0, 60, 20}, DT_SINGLELINE, clRed);
    int inked = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            std::uint32_t p = PixelAt(*bitmap, x, y);
            // Only pixels equal to the backdrop count as untouched, so even faint antialiased
            // edges count as inked.
            if (p == 0x00102030u) continue;
            ++inked;
            EXPECT_EQ(p >> 24, 255u);
            EXPECT_GE(ChannelOf(p, 2), 0x10);  // toward red
        }
    // More than 20 inked pixels shows "Wg" was really drawn; the bottom-right corner lies beyond
    // the glyphs and must keep the backdrop.
    EXPECT_GT(inked, 20);
    EXPECT_EQ(PixelAt(*bitmap, 59, 19), 0x00102030u);
    // Beyond the target's edges nothing is written.
    auto edge = Caption(10, 10, 0u);
    // No assertion follows: the call only has to complete when the rectangle reaches past all four
    // sides of the 10×10 target.
    WriteTextPassOnBitmap(*edge, "Wg", RECT{-20, -5, 40, 15}, DT_SINGLELINE, clRed);
}

// A section of one state (the menu line's) writes its hot text as its normal text: in its own
// font colour and without contours it does not have.
TEST(SkinText, HotTextOfASectionOfOneStateKeepsItsColours) {
    test::ScratchDir skins;
    TsSkinManager manager;
    // The MENULINE section has a single state and FONTCOLOR=255, the red the loop below counts.
    test::LoadFolderSkin(manager, skins, "Flat", "[MENULINE]\r\nSTATES=1\r\nFONTCOLOR=255\r\n");
    ASSERT_TRUE(manager.SkinData().SkinActive);
    const int section = GetSectionIndex(manager.Tables(), "MENULINE");
    ASSERT_GE(section, 0);

    // Normal and hot text must give the same result: red ink on white, and no pixel whose channel
    // 2 drops under 0x80, which a contour or another colour would cause.
    for (bool hot : {false, true}) {
        auto bitmap = Caption(60, 20, 0x00FFFFFFu);
        WriteSectionTextOnBitmap(*bitmap, "File", true, RECT{0, 0, 60, 20}, DT_SINGLELINE, section, hot, &manager);
        int reddish = 0, dark = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x) {
                std::uint32_t p = PixelAt(*bitmap, x, y);
                // White has green at 0xFF, so a pixel with red above 0xC0 and green under 0x80 can
                // only be text ink.
                if (ChannelOf(p, 2) > 0xC0 && ChannelOf(p, 1) < 0x80) ++reddish;
                if (ChannelOf(p, 2) < 0x80) ++dark;
            }
        EXPECT_GT(reddish, 10) << "hot " << hot;
        EXPECT_EQ(dark, 0) << "hot " << hot;
    }
}

// The ink of the text as the pass lays it out: black on white in a bitmap of the rectangle.
std::unique_ptr<TBitmap> InkOf(TFont& font, const std::string& text, int width, int height, UINT format) {
    // The box starts at the origin with the pass rectangle's size, so an ink pixel (ix, iy)
    // corresponds to target pixel (r.left + ix, r.top + iy).
    auto ink = FilledBitmap(width, height, 0x00FFFFFFu);
    TCanvas& canvas = ink->Canvas();
    canvas.Brush().SetColor(clWhite);
    canvas.FillRect(RECT{0, 0, width, height});
    canvas.Font().Assign(font);
    HDC dc = canvas.Handle();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0);
    RECT box{0, 0, width, height};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
    return ink;
}

// Every pixel against the model: under ink of grey g each channel becomes
// (colour x (256 - g) + target x g) div 256 and the pixel opaque; under white ink it stays.
// Odd widths, rectangles hanging over every edge and a busy backdrop included.
TEST(SkinText, TextPassMatchesItsFormulaEverywhere) {
    // The cases cover an exact fit with odd sizes, a rectangle hanging over the left, top and
    // right edges, one past the right and bottom, and one inside drawn in black.
    const struct {
        int width, height;
        RECT r;
        TColor colour;
    } cases[] = {{61, 21, RECT{0, 0, 61, 21}, static_cast<TColor>(0x3080F0)},
                 {37, 19, RECT{-9, -4, 42, 17}, clRed},
                 {40, 18, RECT{5, 3, 52, 26}, static_cast<TColor>(0x00FF00)},
                 {33, 22, RECT{1, 2, 28, 20}, clBlack}};
    for (const auto& c : cases) {
        auto bitmap = Caption(c.width, c.height, 0u);
        // The backdrop varies all four bytes, alpha included, so a blend that mixed channels or
        // kept the old alpha would fail.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                PixelAt(*bitmap, x, y) = static_cast<std::uint32_t>((x * 37 + y * 11) & 0xFF) << 24 |
                                         static_cast<std::uint32_t>((x * 7) & 0xFF) << 16 |
                                         static_cast<std::uint32_t>((y * 13) & 0xFF) << 8 |
                                         static_cast<std::uint32_t>((x * y) & 0xFF);
        auto before = FilledBitmap(c.width, c.height, 0u);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) PixelAt(*before, x, y) = PixelAt(*bitmap, x, y);
        const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        const int w = c.r.right - c.r.left, h = c.r.bottom - c.r.top;
        auto ink = InkOf(bitmap->Canvas().Font(), "Wgo Mi", w, h, format);
        WriteTextPassOnBitmap(*bitmap, "Wgo Mi", c.r, format, c.colour);
        const std::uint32_t colour = static_cast<std::uint32_t>(ColorToRGB(c.colour));
        const int channels[3] = {static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                                 static_cast<int>(colour & 0xFF)};  // blue, green, red
        int inked = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const std::uint32_t old = PixelAt(*before, x, y);
                std::uint32_t want = old;
                // Pixels outside the rectangle, and pixels under white ink, must keep their old
                // value exactly.
                const int ix = x - c.r.left, iy = y - c.r.top;
                if (ix >= 0 && iy >= 0 && ix < w && iy < h) {
                    const std::uint32_t i = PixelAt(*ink, ix, iy) & 0xFFFFFFu;
                    if (i != 0xFFFFFFu) {
                        ++inked;
                        // Example: blue 0xF0 over an old value of 0x10 under grey ink g = 128
                        // gives (0xF0×128 + 0x10×128) / 256 = 128, while black ink (g = 0) gives
                        // the colour itself.
                        const int g = (ChannelOf(i, 0) + ChannelOf(i, 1) + ChannelOf(i, 2)) / 3;
                        want = 0xFF000000u;
                        for (int ch = 0; ch < 3; ++ch)
                            want |=
                                static_cast<std::uint32_t>((channels[ch] * (256 - g) + ChannelOf(old, ch) * g) / 256)
                                << (8 * ch);
                    }
                }
                // ASSERT stops a case at its first mismatch and reports its coordinates and the
                // case's width.
                ASSERT_EQ(PixelAt(*bitmap, x, y), want) << x << "," << y << " of case " << c.width;
            }
        EXPECT_GT(inked, 30) << c.width;
    }
}

// Captions of the same size must not share a glow; the same caption reuses it.
TEST(SkinText, GlowCacheFollowsTheCaption) {
    auto bitmap = Caption(80, 30, 0xFFFFFFFFu);
    TsGlowCache cache;
    // The backdrop is white and opaque; the glow is blue with size 3.
    DrawTextWithGlow(*bitmap, "Open", RECT{10, 5, 70, 25}, cache, clBlue, 3, 0, DT_SINGLELINE);
    std::vector<std::uint8_t> open = cache.Values;
    DrawTextWithGlow(*bitmap, "Open", RECT{10, 5, 70, 25}, cache, clBlue, 3, 0, DT_SINGLELINE);
    // The same caption, rectangle and size reuse the cached glow instead of rendering it again.
    EXPECT_EQ(cache.Renders, 1);
    // Only the text differs, so a second render and different values show that the cache follows
    // the caption and not just its size.
    DrawTextWithGlow(*bitmap, "Save", RECT{10, 5, 70, 25}, cache, clBlue, 3, 0, DT_SINGLELINE);
    EXPECT_EQ(cache.Renders, 2);
    EXPECT_NE(cache.Values, open);
    std::uint32_t near = PixelAt(*bitmap, 20, 15);
    // Pixel (20, 15) lies inside the rectangle near the glyphs.
    EXPECT_LT(ChannelOf(near, 2), 255);  // the white turned toward blue
    EXPECT_EQ(ChannelOf(near, 0), 255);
    // Size 0: the text's own coverage, unblurred.
    TsGlowCache sharp;
    // A separate cache, so its Values hold only this size-0 coverage.
    DrawTextWithGlow(*bitmap, "Open", RECT{10, 5, 70, 25}, sharp, clBlue, 0, 0, DT_SINGLELINE);
    int dark = 0;
    for (std::uint8_t v : sharp.Values) dark += v < 64;
    EXPECT_GT(dark, 10);
}

TEST(SkinText, BlurSpreadsAndKeepsFlatPlanes) {
    // A 21×21 white plane with one black pixel at its centre.
    std::vector<std::uint8_t> plane(21 * 21, 255);
    plane[10 * 21 + 10] = 0;
    // With size 2 the centre gains brightness from its neighbours, and the pixel two columns to
    // the right darkens below 255.
    BlurGreyPlane(plane, 21, 21, 2);
    EXPECT_GT(plane[10 * 21 + 10], 0);
    EXPECT_LT(plane[10 * 21 + 12], 255);
    std::vector<std::uint8_t> flat(16, 200);
    // A flat 4×4 plane of 200 blurred with size 0 must come back unchanged.
    BlurGreyPlane(flat, 4, 4, 0);
    EXPECT_EQ(flat, std::vector<std::uint8_t>(16, 200));
}

TEST(SkinText, EllipsisShortensFromTheEnd) {
    auto bitmap = Caption(10, 10, 0u);
    TCanvas& canvas = bitmap->Canvas();
    // Width 0 leaves nothing, and text that already fits is returned without dots.
    EXPECT_EQ(FitTextWithEllipsis(canvas, "Document", 0), "");
    EXPECT_EQ(FitTextWithEllipsis(canvas, "Doc", 1000), "Doc");
    // A width exactly that of "Documents..." must allow that result, so the fit check includes the
    // limit.
    std::string cut = FitTextWithEllipsis(canvas, "Documents and pages", canvas.TextWidth("Documents..."));
    EXPECT_EQ(cut, "Documents...");
    // A non-ASCII first letter is kept whole in front of the dots.
    EXPECT_EQ(FitTextWithEllipsis(canvas, "Ärger", canvas.TextWidth("Ä...")), "Ä...");
    // When not even the dots fit, the result is empty rather than a clipped ellipsis.
    EXPECT_EQ(FitTextWithEllipsis(canvas, "Wide", 2), "");
}

// A font that already looks like the source keeps its handle; any one difference makes it
// take the source's look.
TEST(SkinText, FontAssignedOnlyWhenItsLookDiffers) {
    // Each entry changes exactly one property, so any failure names the single difference that was
    // not noticed.
    struct Change {
        const char* Name;
        void (*Apply)(TFont&);
    };
    const Change changes[] = {
        {"name", [](TFont& f) { f.SetName("DejaVu Serif"); }},
        {"height", [](TFont& f) { f.SetHeight(-20); }},
        {"colour", [](TFont& f) { f.SetColor(clRed); }},
        {"style", [](TFont& f) { f.SetStyle(fsBold); }},
        {"charset", [](TFont& f) { f.SetCharset(2); }},
        {"pitch", [](TFont& f) { f.SetPitch(fpFixed); }},
        {"orientation", [](TFont& f) { f.SetOrientation(900); }},
        {"quality", [](TFont& f) { f.SetQuality(fqNonAntialiased); }},
        {"resolution", [](TFont& f) { f.SetPixelsPerInch(144); }},
    };
    TFont source, target;
    source.SetName("DejaVu Sans");
    source.SetSize(9);
    target.Assign(source);
    // The handle is realized before the call, so an unchanged handle proves a matching font was
    // not assigned again.
    HFONT realized = target.Handle();
    AssignFontIfDifferent(target, source);
    EXPECT_EQ(target.Handle(), realized);
    // Each font starts as the source and must come out with all nine properties of the changed
    // font, whichever single one differs.
    for (const Change& change : changes) {
        TFont changed;
        changed.Assign(source);
        change.Apply(changed);
        TFont font;
        font.Assign(source);
        AssignFontIfDifferent(font, changed);
        EXPECT_EQ(font.Name(), changed.Name()) << change.Name;
        EXPECT_EQ(font.Height(), changed.Height()) << change.Name;
        EXPECT_EQ(font.Color(), changed.Color()) << change.Name;
        EXPECT_EQ(font.Style(), changed.Style()) << change.Name;
        EXPECT_EQ(font.Charset(), changed.Charset()) << change.Name;
        EXPECT_EQ(font.Pitch(), changed.Pitch()) << change.Name;
        EXPECT_EQ(font.Orientation(), changed.Orientation()) << change.Name;
        EXPECT_EQ(font.Quality(), changed.Quality()) << change.Name;
        EXPECT_EQ(font.PixelsPerInch(), changed.PixelsPerInch()) << change.Name;
    }
}

}  // namespace
}  // namespace parch
