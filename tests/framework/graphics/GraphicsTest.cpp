/*
 * Checks the colour, font, pen and brush wrappers against the GDI objects they build: system
 * colours resolving to RGB, font size and height converting at 96 pixels per inch, OnChange firing
 * once per real change, and when a cached handle is kept or rebuilt. Handles are read back with
 * GetObject, so each check rests on what GDI holds rather than on the wrapper's own fields.
 */
#include "framework/graphics/Graphics.h"

#include <gtest/gtest.h>

#include "platform/gdi/Fonts.h"
#include "platform/gdi/PensBrushes.h"

namespace parch {
namespace {

TEST(GraphicsTest, ColorToRGBResolvesSystemColoursAndKeepsOthers) {
    // System colours carry the high bit, which is how ColorToRGB tells them apart from plain RGB
    // values in the cases below.
    EXPECT_EQ(static_cast<std::uint32_t>(clBtnFace), 0x8000000Fu);
    EXPECT_EQ(static_cast<std::uint32_t>(clWindow), 0x80000005u);
    struct Case {
        TColor color;
        COLORREF rgb;
    };
    // The system entries expect fixed values, so they hold only where the system's colours match
    // them; plain RGB values and clNone pass through unchanged, and an unknown system index gives
    // 0.
    const Case cases[] = {
        {clBtnFace, RGB(240, 240, 240)},
        {clWindow, RGB(255, 255, 255)},
        {clWindowText, RGB(0, 0, 0)},
        {clBtnShadow, RGB(160, 160, 160)},
        {clBtnHighlight, RGB(255, 255, 255)},
        {clHighlight, RGB(0, 120, 215)},
        {clInfoBk, RGB(255, 255, 225)},
        {clGrayText, RGB(109, 109, 109)},
        {clRed, RGB(255, 0, 0)},
        {clBlue, RGB(0, 0, 255)},
        {clOlive, RGB(128, 128, 0)},
        {0x123456, 0x123456},
        {clNone, 0x1FFFFFFF},
        {SystemColor(200), 0},  // unknown index
    };
    // Streaming the colour in hex names the failing case in the output.
    for (const Case& c : cases) EXPECT_EQ(ColorToRGB(c.color), c.rgb) << std::hex << c.color;
}

TEST(GraphicsTest, FontSizeAndHeightConvertAtThePixelDensity) {
    TFont font;
    EXPECT_EQ(font.Name(), "Tahoma");
    EXPECT_EQ(font.Size(), 8);
    // Height is the negative pixel height at 96 pixels per inch: 8 * 96 / 72 = 10.67, rounded to
    // 11.
    EXPECT_EQ(font.Height(), -11);
    font.SetSize(10);
    EXPECT_EQ(font.Height(), -13);  // 10 * 96 / 72 = 13.3
    font.SetHeight(-16);
    // Converting back: 16 * 72 / 96 = 12 points.
    EXPECT_EQ(font.Size(), 12);
    font.SetHeight(20);  // a cell height reads as a negative size
    // 20 * 72 / 96 = 15, with the sign flipped.
    EXPECT_EQ(font.Size(), -15);
}

TEST(GraphicsTest, FontChangesFireOnceAndRebuildTheHandleOnlyWhenNeeded) {
    TFont font;
    int changes = 0;
    font.OnChange = [&] { ++changes; };
    // The handle is built on first use and cached, so the second call must return the same object.
    HFONT first = font.Handle();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(font.Handle(), first);

    font.SetName("Tahoma");  // unchanged: no event
    EXPECT_EQ(changes, 0);
    font.SetColor(clRed);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(font.Handle(), first) << "the colour is not part of the handle";

    // Style is part of the handle, so the handle is rebuilt; GetObject reads back what GDI was
    // given, with the height still at the default -11.
    font.SetStyle(fsBold | fsItalic);
    EXPECT_EQ(changes, 2);
    LOGFONT logical{};
    ASSERT_EQ(GetObject(font.Handle(), sizeof logical, &logical), static_cast<int>(sizeof logical));
    EXPECT_EQ(logical.lfWeight, FW_BOLD);
    EXPECT_EQ(logical.lfItalic, 1);
    EXPECT_EQ(logical.lfHeight, -11);
    EXPECT_STREQ(logical.lfFaceName, "Tahoma");

    TFont copy;
    int copyChanges = 0;
    copy.OnChange = [&] { ++copyChanges; };
    // Several properties change at once, yet Assign fires OnChange a single time.
    copy.Assign(font);
    EXPECT_EQ(copyChanges, 1);
    EXPECT_EQ(copy.Style(), fsBold | fsItalic);
    EXPECT_EQ(copy.Color(), clRed);

    // Taking over a handle takes over what it describes.
    TFont adopted;
    // Height -20, normal weight, the underline flag set and the face name last; the font must take
    // all of its properties from this handle.
    adopted.SetHandle(CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 1, 0, 0, 0, 0, 0, 0, "Courier New"));
    EXPECT_EQ(adopted.Name(), "Courier New");
    EXPECT_EQ(adopted.Height(), -20);
    EXPECT_EQ(adopted.Style(), fsUnderline);
}

// Assigning a font with the same handle properties keeps the handle made from them (the colour
// is not one of them); any other property, or a handle taken over, gives one made anew.
TEST(GraphicsTest, AssignedFontsKeepTheHandleOnlyWhileItStillDescribesThem) {
    TFont source;
    source.SetColor(clRed);
    TFont font;
    const HFONT made = font.Handle();
    int changes = 0;
    font.OnChange = [&] { ++changes; };
    // Only the colour differs, so the handle made earlier survives the assignment.
    font.Assign(source);
    EXPECT_EQ(font.Handle(), made);
    EXPECT_EQ(font.Color(), clRed);
    EXPECT_EQ(changes, 1);

    // Height is a handle property, so the next Assign must produce a new handle at -15.
    source.SetHeight(-15);
    font.Assign(source);
    LOGFONT logical{};
    ASSERT_EQ(GetObject(font.Handle(), sizeof logical, &logical), static_cast<int>(sizeof logical));
    EXPECT_EQ(logical.lfHeight, -15);
    EXPECT_EQ(changes, 2);

    // A semibold handle reads as bold; assigning a bold font must give the bold handle.
    TFont adopted;
    // FW_SEMIBOLD is 600, and it reads back as fsBold, so style, charset and pitch all match the
    // bold font while the weight inside the handle does not.
    adopted.SetHandle(CreateFont(-15, 0, 0, 0, FW_SEMIBOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma"));
    TFont bold;
    bold.SetHeight(-15);
    bold.SetStyle(fsBold);
    ASSERT_EQ(adopted.Style(), bold.Style());
    ASSERT_EQ(adopted.Charset(), bold.Charset());
    ASSERT_EQ(adopted.Pitch(), bold.Pitch());
    // The handle was taken over, so Assign must build a new one even though every compared
    // property already matches.
    adopted.Assign(bold);
    ASSERT_EQ(GetObject(adopted.Handle(), sizeof logical, &logical), static_cast<int>(sizeof logical));
    EXPECT_EQ(logical.lfWeight, FW_BOLD);
}

TEST(GraphicsTest, PenAndBrushReportChangesAndBuildMatchingHandles) {
    TPen pen;
    int penChanges = 0;
    pen.OnChange = [&] { ++penChanges; };
    pen.SetColor(clBtnShadow);
    pen.SetWidth(3);
    pen.SetWidth(3);
    pen.SetMode(pmXor);
    // The repeated width of 3 fires nothing, leaving three changes: colour, width and mode.
    EXPECT_EQ(penChanges, 3);
    LOGPEN logicalPen{};
    ASSERT_GT(GetObject(pen.Handle(), sizeof logicalPen, &logicalPen), 0);
    // clBtnShadow is resolved to RGB before the pen is created.
    EXPECT_EQ(logicalPen.lopnColor, RGB(160, 160, 160));
    EXPECT_EQ(logicalPen.lopnWidth.x, 3);

    TBrush brush;
    int brushChanges = 0;
    brush.OnChange = [&] { ++brushChanges; };
    brush.SetStyle(bsClear);
    // A clear brush hands out the stock null brush instead of creating one.
    EXPECT_EQ(brush.Handle(), GetStockObject(NULL_BRUSH));
    brush.SetColor(clYellow);  // a colour makes a clear brush solid
    EXPECT_EQ(brush.Style(), bsSolid);
    // Two changes: the style, then the colour that also switched the style back to solid.
    EXPECT_EQ(brushChanges, 2);
    LOGBRUSH logicalBrush{};
    ASSERT_GT(GetObject(brush.Handle(), sizeof logicalBrush, &logicalBrush), 0);
    EXPECT_EQ(logicalBrush.lbStyle, BS_SOLID);
    EXPECT_EQ(logicalBrush.lbColor, RGB(255, 255, 0));
    // Hatch styles become BS_HATCHED, with the hatch kind carried in lbHatch.
    brush.SetStyle(bsCross);
    ASSERT_GT(GetObject(brush.Handle(), sizeof logicalBrush, &logicalBrush), 0);
    EXPECT_EQ(logicalBrush.lbStyle, BS_HATCHED);
    EXPECT_EQ(logicalBrush.lbHatch, static_cast<UINT_PTR>(HS_CROSS));
}

}  // namespace
}  // namespace parch
