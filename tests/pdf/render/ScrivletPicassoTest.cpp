/*
 * Exercises the drawing surface that turns path, style, clip and image calls into either an HTML
 * canvas script or pixels through plain GDI, the anti-aliased GDI+ service or cairo. Pixel tests
 * draw on small white bitmaps and compare them as character pictures, one character per pixel. The
 * GDI+ binding is process-wide, so the fixture unloads it before and after each test and a test
 * that loads it by name sees the state that load sets. A surface draws nothing until attached;
 * attaching chooses the back end, and a device context given before the canvas takes the drawing
 * instead. Images arrive as encoded streams placed on three points, and converting between
 * encodings needs the binding loaded.
 */
#include "pdf/render/ScrivletPicasso.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <lcms2.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/NumberText.h"
#include "base/Streams.h"
#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Canvas.h"
#include "pdf/images/ScrivletPNG.h"
#include "pdf/render/ScrivletGDIPlus.h"
#include "platform/gdi/Paths.h"
#include "tests/pdf/core/ToolOracle.h"

namespace parch {
namespace {

const std::string kPicassoTestHead =
    "<!DOCTYPE html><html><head><script type=\"text/javascript\">\r\n"
    "function ScrivletLibraryDraw() {\r\n"
    "  var canvas = document.getElementById(\"SVLCanvas\");\r\n"
    "  if (canvas.getContext) {\r\n"
    "    var ctx = canvas.getContext(\"2d\");\r\n";

// The closing part of the page, with the canvas sized by the width and height given to EndHTML.
std::string PicassoTestTail(int width, int height) {
    return "  }\r\n}\r\n</script>\r\n</head><body onload=\"ScrivletLibraryDraw()\">\r\n"
           "<canvas id=\"SVLCanvas\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"></canvas>\r\n</body></html>";
}

// TColor keeps red in the low byte, so 0x0000FF is red and 0xFF0000 blue.
constexpr TColor kPicassoTestRed = 0x0000FF;
constexpr TColor kPicassoTestWhite = 0xFFFFFF;
constexpr TColor kPicassoTestBlack = 0x000000;

// Starts a new path and traces the rectangle's corners in order before closing it; the caller then
// fills, strokes or clips it.
void PicassoTestRectangle(TPDFPicasso& p, double left, double top, double right, double bottom) {
    p.NewPath();
    p.MoveTo(left, top);
    p.LineTo(right, top);
    p.LineTo(right, bottom);
    p.LineTo(left, bottom);
    p.ClosePath();
}

// A white 32-bit bitmap to draw on.
struct PicassoTestPage {
    // The whole bitmap starts white, so any pixel that differs was drawn by the surface.
    explicit PicassoTestPage(int width, int height, TPixelFormat format = pf32bit) : bitmap(width, height, format) {
        bitmap.Canvas().Brush().SetColor(kPicassoTestWhite);
        bitmap.Canvas().FillRect(RECT{0, 0, width, height});
    }
    TColor At(int x, int y) { return bitmap.Canvas().Pixels(x, y); }
    // One character per pixel: '#' black, 'R' red, '.' white, '+' anything else.
    std::string Picture() {
        std::string out;
        for (int y = 0; y < bitmap.Height(); ++y) {
            for (int x = 0; x < bitmap.Width(); ++x) {
                const TColor c = At(x, y);
                out += c == kPicassoTestBlack ? '#' : c == kPicassoTestRed ? 'R' : c == kPicassoTestWhite ? '.' : '+';
            }
            out += '\n';
        }
        return out;
    }
    TBitmap bitmap;
};

// The default name is one the binding loads; the attach test shows which other names fall back to
// plain GDI.
TGDIPlusSettings PicassoTestSettings(std::u16string library = u"gdiplus.dll") {
    TGDIPlusSettings settings;
    settings.LibraryName = std::move(library);
    return settings;
}

// Each test starts from an unloaded binding, as a fresh process does.
class PicassoTest : public ::testing::Test {
protected:
    // The binding keeps its first result for the process, so unloading on both sides stops one
    // test's load from deciding another's back end.
    void SetUp() override { UnloadGDIPlus(); }
    void TearDown() override { UnloadGDIPlus(); }
};

// --- HTML script ---------------------------------------------------------------------------

std::string PicassoTestScript(void (*draw)(TPDFPicasso&)) {
    // The page written is the head, the statements of each drawing call in order, and a tail with
    // the 30 × 40 canvas EndHTML is given.
    TStringStream out;
    TPDFPicasso picasso;
    picasso.BeginHTML(&out);
    draw(picasso);
    picasso.EndHTML(30, 40);
    return out.DataString();
}

TEST(PicassoHtml, RedSquarePageIsHeadStatementsAndTail) {
    const std::string page = PicassoTestScript([](TPDFPicasso& p) {
        PicassoTestRectangle(p, 10, 10, 20, 20);
        p.SetFillColor(kPicassoTestRed);
        p.Fill();
    });
    EXPECT_EQ(page, kPicassoTestHead +
                        "ctx.beginPath();ctx.moveTo(10,10);ctx.lineTo(20,10);ctx.lineTo(20,20);ctx.lineTo(10,20);"
                        "ctx.closePath();ctx.fillStyle = \"#FF0000\";ctx.fill();" +
                        PicassoTestTail(30, 40));
}

TEST(PicassoHtml, StatementsOfEachOperation) {
    struct Case {
        void (*draw)(TPDFPicasso&);
        const char* statements;
    };
    // Coordinates are rounded to three decimals with trailing zeros dropped: 1.23456 becomes
    // 1.235, 6.0001 becomes 6, and -0.0004 becomes 0 without a sign.
    const Case cases[] = {
        {[](TPDFPicasso& p) { p.MoveTo(1.23456, 2.5); }, "ctx.moveTo(1.235,2.5);"},
        {[](TPDFPicasso& p) { p.LineTo(3, -0.0004); }, "ctx.lineTo(3,0);"},
        {[](TPDFPicasso& p) { p.CurveTo(1, 2, 3.5, 4, 5, 6.0001); }, "ctx.bezierCurveTo(1,2,3.5,4,5,6);"},
        {[](TPDFPicasso& p) { p.QuadCurveTo(1.5, 2, 3, 4); }, "ctx.quadraticCurveTo(1.5,2,3,4);"},
        {[](TPDFPicasso& p) {
             // 0x563412 is written #123456, since the colour's low byte is red.
             p.SetStrokeColor(0x563412);
             p.Stroke();
         },
         "ctx.strokeStyle = \"#123456\";ctx.stroke();"},
        {[](TPDFPicasso& p) {
             p.SetFillColor(0x0A0B0C);
             p.SetStrokeColor(0x563412);
             // FillAndStroke writes only the fill statements; the stroke colour set above never
             // appears.
             p.FillAndStroke();
         },
         "ctx.fillStyle = \"#0C0B0A\";ctx.fill();"},
        // Styles, clips and images have no statement.
        {[](TPDFPicasso& p) {
             p.SetLineWidth(3);
             p.SetDash({1, 2}, 0);
             p.RequestClip(1);
             p.EndPath();
             // The script has no clip support, so SaveState answers 0 and the surface reports that
             // it cannot draw images.
             EXPECT_EQ(p.SaveState(), 0);
             EXPECT_FALSE(p.CanDrawImages());
         },
         ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PicassoTestScript(c.draw), kPicassoTestHead + c.statements + PicassoTestTail(30, 40)) << c.statements;
    }
}

// The script's numbers are FloatToPDFStr's with three decimals, also where the shorter way of
// writing them meets rounding: halves of the last place either side of it, negatives that round
// to zero, whole numbers, large and odd values.
TEST(PicassoHtml, NumbersAreWrittenAsThreeDecimalPdfNumbers) {
    std::vector<double> values = {0.0,     -0.0,     0.0005,   -0.0005,  1.0005,  2.0015, -2.0015,   0.0004999,
                                  -0.0004, 999.9995, 999999.9, 1e6 + 0.5, -1e7,   1e300, 5e-324,    12345.6785,
                                  HUGE_VAL, -HUGE_VAL, NAN};
    // A fixed seed for the xorshift steps below, so every run checks the same 50000 random values.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 50000; ++i) {
        // The scale runs from 10^-3 to 10^6, and the value is a multiple of a millionth of it
        // between −scale and scale.
        const double scale = std::pow(10.0, static_cast<double>(next() % 10) - 3);
        const double value = (static_cast<double>(next() % 2000001) - 1000000) / 1000000.0 * scale;
        values.push_back(value);
        // the half of a thousandth, and the neighbours of the double nearest it
        const double half = (std::floor(value * 1000) + 0.5) / 1000;
        values.push_back(half);
        values.push_back(std::nextafter(half, HUGE_VAL));
        values.push_back(std::nextafter(half, -HUGE_VAL));
    }
    int mismatches = 0;
    for (double value : values) {
        std::string written;
        // AppendScriptNumber must agree with FloatToPDFStr on every value, infinities and NaN
        // included; only the first five mismatches are reported, to keep the output short.
        AppendScriptNumber(written, value);
        if (written != FloatToPDFStr(3, value) && ++mismatches <= 5)
            ADD_FAILURE() << value << ": " << written << " against " << FloatToPDFStr(3, value);
    }
}

// --- Back ends -------------------------------------------------------------------------------

TEST_F(PicassoTest, NewSurfaceDrawsNothing) {
    PicassoTestPage page(4, 4);
    TPDFPicasso picasso;
    // A new surface has no back end, BeginHTML with a null stream leaves it without one, and
    // drawing then touches no pixel.
    EXPECT_EQ(picasso.BackEnd(), TPicassoBackEnd::None);
    picasso.BeginHTML(nullptr);
    EXPECT_EQ(picasso.BackEnd(), TPicassoBackEnd::None);
    PicassoTestRectangle(picasso, 0, 0, 4, 4);
    picasso.FillAndStroke();
    EXPECT_EQ(page.Picture(), "....\n....\n....\n....\n");
}

TEST_F(PicassoTest, AntiAliasedAttachFallsBackToGdiForUnknownLibraries) {
    struct Case {
        std::u16string library;
        TPicassoBackEnd backEnd;
        std::int32_t state;
    };
    // An empty name and LazyInit load the library as gdiplus.dll does; a path elsewhere or a
    // missing file falls back to plain GDI and leaves the binding marked not found.
    const Case cases[] = {{u"gdiplus.dll", TPicassoBackEnd::GDIPlus, kGDIPlusComplete},
                          {u"", TPicassoBackEnd::GDIPlus, kGDIPlusComplete},
                          {u"LazyInit", TPicassoBackEnd::GDIPlus, kGDIPlusComplete},
                          {u"/opt/other/gdiplus.dll", TPicassoBackEnd::GDI, kGDIPlusNotFound},
                          {u"missing.dll", TPicassoBackEnd::GDI, kGDIPlusNotFound}};
    for (const Case& c : cases) {
        // Unloaded for each case so that case's library name decides the load.
        UnloadGDIPlus();
        PicassoTestPage page(8, 8);
        TPDFPicasso picasso;
        picasso.AttachCanvasGDIPlus(&page.bitmap.Canvas(), PicassoTestSettings(c.library));
        EXPECT_EQ(picasso.BackEnd(), c.backEnd);
        EXPECT_EQ(GDIPlusState(), c.state);
        EXPECT_TRUE(picasso.CanDrawImages());  // plain GDI draws images through a service of its own
        // Whichever back end it is, drawing reaches the page.
        PicassoTestRectangle(picasso, 2, 2, 6, 6);
        picasso.SetFillColor(kPicassoTestRed);
        picasso.Fill();
        EXPECT_EQ(page.At(4, 4), kPicassoTestRed);
        EXPECT_EQ(page.At(1, 1), kPicassoTestWhite);
    }
}

TEST_F(PicassoTest, LoadedBindingIsKeptByLaterAttaches) {
    // Loading by a name that does not exist answers not found and leaves the binding in that
    // state.
    EXPECT_EQ(LoadGDIPlus(u"missing.dll"), kGDIPlusNotFound);
    PicassoTestPage page(2, 2);
    TPDFPicasso picasso;
    // The binding is process-wide: a failed load is not retried with another canvas's name.
    picasso.AttachCanvasGDIPlus(&page.bitmap.Canvas(), PicassoTestSettings());
    EXPECT_EQ(picasso.BackEnd(), TPicassoBackEnd::GDI);
    // An explicit load with a good name does succeed after the failure, and loading again answers
    // complete once more.
    EXPECT_EQ(LoadGDIPlus(u"gdiplus.dll"), kGDIPlusComplete);
    EXPECT_EQ(LoadGDIPlus(u"gdiplus.dll"), kGDIPlusComplete);
    // Unloading returns the state to not loaded.
    UnloadGDIPlus();
    EXPECT_EQ(GDIPlusState(), kGDIPlusNotLoaded);
}

TEST_F(PicassoTest, GivenDeviceContextIsDrawnOnInsteadOfTheCanvas) {
    PicassoTestPage canvasPage(4, 4);
    PicassoTestPage given(4, 4);
    TPDFPicasso picasso;
    // The context given first is the one drawn on after the later attach; with no fill colour set
    // the fill paints black and the canvas bitmap stays white.
    picasso.AttachDC(4, 4, given.bitmap.Canvas().Handle());
    picasso.AttachCanvasGDIPlus(&canvasPage.bitmap.Canvas(), PicassoTestSettings());
    ASSERT_EQ(picasso.BackEnd(), TPicassoBackEnd::GDIPlus);
    PicassoTestRectangle(picasso, 0, 0, 4, 4);
    picasso.Fill();
    EXPECT_EQ(given.At(2, 2), kPicassoTestBlack);
    EXPECT_EQ(canvasPage.At(2, 2), kPicassoTestWhite);
}

TEST_F(PicassoTest, CairoAttachNeedsALibraryPath) {
    PicassoTestPage page(4, 4);
    page.bitmap.Canvas().Brush().SetColor(kPicassoTestBlack);
    page.bitmap.Canvas().FillRect(RECT{0, 0, 4, 4});
    TPDFPicasso picasso;
    // An empty library path gives no back end and leaves the black page untouched.
    picasso.AttachCairo(page.bitmap.Canvas().Handle(), u"", true);
    EXPECT_EQ(picasso.BackEnd(), TPicassoBackEnd::None);
    EXPECT_EQ(page.At(0, 0), kPicassoTestBlack);

    // A library the loader cannot open leaves the surface as it was.
    picasso.AttachCairo(page.bitmap.Canvas().Handle(), u"libcairo-2.dll", true);
    EXPECT_EQ(picasso.BackEnd(), TPicassoBackEnd::None);
    EXPECT_EQ(page.At(0, 0), kPicassoTestBlack);

    // A library that loads makes cairo the back end, and after this attach the black page reads
    // white.
    picasso.AttachCairo(page.bitmap.Canvas().Handle(), u"libcairo.so.2", true);
    EXPECT_EQ(picasso.BackEnd(), TPicassoBackEnd::Cairo);
    EXPECT_EQ(page.Picture(), "....\n....\n....\n....\n");
    EXPECT_TRUE(picasso.CanDrawImages());
    // Cairo hands out no clip token: SaveState answers 0.
    EXPECT_EQ(picasso.SaveState(), 0);
}

TEST_F(PicassoTest, CairoFillsWindingAndStrokesTheSamePathAfterFilling) {
    PicassoTestPage page(10, 10);
    TPDFPicasso picasso;
    picasso.AttachCairo(page.bitmap.Canvas().Handle(), u"libcairo.so.2", false);
    ASSERT_EQ(picasso.BackEnd(), TPicassoBackEnd::Cairo);
    // Two squares in the same direction: filled as one by non-zero winding, whatever rule is set.
    picasso.SetFillRule(2);
    PicassoTestRectangle(picasso, 0.5, 0.5, 9.5, 9.5);
    picasso.MoveTo(3.5, 3.5);
    picasso.LineTo(6.5, 3.5);
    picasso.LineTo(6.5, 6.5);
    picasso.LineTo(3.5, 6.5);
    picasso.ClosePath();
    picasso.SetFillColor(kPicassoTestRed);
    picasso.SetStrokeColor(kPicassoTestBlack);
    picasso.SetLineWidth(1);
    picasso.FillAndStroke();
    EXPECT_EQ(page.Picture(),
              "##########\n"
              "#RRRRRRRR#\n"
              "#RRRRRRRR#\n"
              "#RR####RR#\n"
              "#RR#RR#RR#\n"
              "#RR#RR#RR#\n"
              "#RR####RR#\n"
              "#RRRRRRRR#\n"
              "#RRRRRRRR#\n"
              "##########\n");
}

TEST_F(PicassoTest, QuadraticSegmentsBecomeCubicsFromTheCurrentPoint) {
    PicassoTestPage page(100, 100);
    TPDFPicasso picasso;
    picasso.AttachCanvas(&page.bitmap.Canvas());
    picasso.NewPath();
    picasso.MoveTo(0, 0);
    // The quadratic from (0, 0) with control (30, 60) to (90, 0) becomes a cubic whose controls
    // lie two thirds of the way to the control point: (20, 40) and (50, 40).
    picasso.QuadCurveTo(30, 60, 90, 0);
    // The end point is the new current point.
    picasso.QuadCurveTo(90, 30, 60, 90);
    // The second quadratic starts at (90, 0), giving controls (90, 20) and (80, 50) before (60,
    // 90); the path is read back from the device context.
    HDC dc = page.bitmap.Canvas().Handle();
    ASSERT_TRUE(parch::EndPath(dc));
    std::vector<POINT> points(7);
    std::vector<BYTE> types(7);
    // GetPath answers the number of points; seven means one move and two cubic segments of three
    // points each.
    ASSERT_EQ(GetPath(dc, points.data(), types.data(), 7), 7);
    const std::vector<std::pair<int, int>> expected = {{0, 0},   {20, 40}, {50, 40}, {90, 0},
                                                       {90, 20}, {80, 50}, {60, 90}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(points[i].x, expected[i].first) << i;
        EXPECT_EQ(points[i].y, expected[i].second) << i;
    }
}

TEST_F(PicassoTest, GdiDrawsHardEdgesWhereTheAntiAliasedBackEndBlends) {
    // A triangle whose long edge runs diagonally across the 8 × 8 page, where partly covered
    // pixels show.
    auto draw = [](TPDFPicasso& p) {
        p.NewPath();
        p.MoveTo(0, 0);
        p.LineTo(8, 0);
        p.LineTo(0, 7);
        p.ClosePath();
        p.SetFillColor(kPicassoTestBlack);
        p.Fill();
    };
    auto shades = [](PicassoTestPage& page) {
        const std::string picture = page.Picture();
        return std::count(picture.begin(), picture.end(), '+');
    };
    PicassoTestPage gdiPage(8, 8);
    TPDFPicasso gdi;
    gdi.AttachCanvas(&gdiPage.bitmap.Canvas());
    draw(gdi);
    PicassoTestPage aaPage(8, 8);
    TPDFPicasso aa;
    aa.AttachCanvasGDIPlus(&aaPage.bitmap.Canvas(), PicassoTestSettings());
    draw(aa);
    // Plain GDI leaves no '+' pixel, and the anti-aliased service leaves at least one.
    EXPECT_EQ(shades(gdiPage), 0);
    EXPECT_GT(shades(aaPage), 0);
    // Both cover the corner and leave the far corner.
    EXPECT_EQ(gdiPage.At(1, 1), kPicassoTestBlack);
    EXPECT_EQ(aaPage.At(1, 1), kPicassoTestBlack);
    EXPECT_EQ(gdiPage.At(7, 7), kPicassoTestWhite);
    EXPECT_EQ(aaPage.At(7, 7), kPicassoTestWhite);

    // Without anti-aliasing the service draws hard edges too.
    PicassoTestPage hardPage(8, 8);
    TPDFPicasso hard;
    TGDIPlusSettings settings = PicassoTestSettings();
    // AntiAlias set to 0 makes the same service draw hard edges.
    settings.AntiAlias = 0;
    hard.AttachCanvasGDIPlus(&hardPage.bitmap.Canvas(), settings);
    draw(hard);
    EXPECT_EQ(shades(hardPage), 0);
}

TEST_F(PicassoTest, StrokesFollowWidthCapsAndDashes) {
    PicassoTestPage page(16, 6);
    TPDFPicasso picasso;
    picasso.AttachCanvasGDIPlus(&page.bitmap.Canvas(), PicassoTestSettings());
    picasso.SetLineWidth(2);
    picasso.SetLineCap(2);  // projecting square
    picasso.NewPath();
    picasso.MoveTo(2, 1);
    picasso.LineTo(6, 1);
    picasso.Stroke();
    picasso.SetLineCap(0);
    // In the picture the dash phase of 1 starts the line in a gap: columns 0 and 1 blank, then two
    // on and two off across the page.
    picasso.SetDash({1, 1}, 1);
    picasso.NewPath();
    picasso.MoveTo(0, 4);
    picasso.LineTo(16, 4);
    picasso.Stroke();
    EXPECT_EQ(page.Picture(),
              ".######.........\n"
              ".######.........\n"
              "................\n"
              "..##..##..##..##\n"
              "..##..##..##..##\n"
              "................\n");
}

TEST_F(PicassoTest, ClipTokensCaptureAndBringBackClips) {
    PicassoTestPage page(6, 3);
    TPDFPicasso picasso;
    picasso.AttachCanvasGDIPlus(&page.bitmap.Canvas(), PicassoTestSettings());
    // SaveState hands out a token for the current clip; the unclipped state gets a non-zero one.
    const std::int32_t unclipped = picasso.SaveState();
    EXPECT_NE(unclipped, 0);
    // No clip requested in between: the same token, no new capture.
    EXPECT_EQ(picasso.SaveState(), unclipped);

    PicassoTestRectangle(picasso, 0, 0, 4, 3);
    // RequestClip marks the path as the next clip and EndPath ends it without painting, so only
    // the clip is left.
    picasso.RequestClip(1);
    picasso.EndPath();
    const std::int32_t left = picasso.SaveState();
    EXPECT_NE(left, unclipped);

    // A clip requested before a fill applies after the fill.
    PicassoTestRectangle(picasso, 2, 0, 6, 1);
    picasso.RequestClip(2);
    picasso.Fill();
    PicassoTestRectangle(picasso, 0, 1, 6, 2);
    picasso.Fill();
    // Restoring the left token brings back the left clip alone, without the clip requested with
    // the first fill.
    picasso.RestoreState(left);
    PicassoTestRectangle(picasso, 0, 2, 6, 3);
    picasso.Fill();
    // Row 0: the first fill, clipped to the left clip only; row 1: outside the clip the first
    // fill left (row 0, x 2..3); row 2: the left clip again.
    EXPECT_EQ(page.Picture(),
              "..##..\n"
              "......\n"
              "####..\n");

    // Back at the unclipped token, the fill of columns 4 and 5 reaches every row.
    picasso.RestoreState(unclipped);
    picasso.RestoreState(12345);  // never handed out: ignored
    PicassoTestRectangle(picasso, 4, 0, 6, 3);
    picasso.Fill();
    EXPECT_EQ(page.Picture(),
              "..####\n"
              "....##\n"
              "######\n");
}

TEST_F(PicassoTest, PlainGdiIgnoresClips) {
    PicassoTestPage page(4, 2);
    TPDFPicasso picasso;
    picasso.AttachCanvas(&page.bitmap.Canvas());
    PicassoTestRectangle(picasso, 0, 0, 1, 1);
    picasso.RequestClip(1);
    picasso.EndPath();
    // Plain GDI hands out no clip token, and the requested clip never cuts the fill.
    EXPECT_EQ(picasso.SaveState(), 0);
    PicassoTestRectangle(picasso, 0, 0, 4, 2);
    picasso.Fill();
    EXPECT_EQ(page.Picture(), "####\n####\n");
}

TEST_F(PicassoTest, AlphaIsClampedAndColoursKeepToTheirBytes) {
    struct Case {
        double alpha;
        TColor color;
        TColor expected;
    };
    // Alpha above 1 is clamped to 1, and negative alpha and NaN draw nothing; 0.5 gives alpha 128,
    // so black over white is 255 − 128 = 127, 0x7F in each channel.
    const Case cases[] = {
        {1.0, kPicassoTestRed, kPicassoTestRed},
        {7.0, kPicassoTestRed, kPicassoTestRed},
        {-3.0, kPicassoTestRed, kPicassoTestWhite},
        {std::nan(""), kPicassoTestRed, kPicassoTestWhite},
        {0.5, kPicassoTestBlack, 0x7F7F7F},  // alpha 128 over white
        // Bits above the colour's three bytes do not reach the alpha.
        {0.0, static_cast<TColor>(0xFF0000FFu), kPicassoTestWhite},
        {1.0, static_cast<TColor>(0x800000FFu), kPicassoTestRed},
    };
    for (const Case& c : cases) {
        PicassoTestPage page(2, 2);
        TPDFPicasso picasso;
        picasso.AttachCanvasGDIPlus(&page.bitmap.Canvas(), PicassoTestSettings());
        picasso.SetFillAlpha(c.alpha);
        picasso.SetFillColor(c.color);
        PicassoTestRectangle(picasso, 0, 0, 2, 2);
        picasso.Fill();
        EXPECT_EQ(page.At(1, 1), c.expected) << c.alpha << " " << c.color;
    }
}

TEST_F(PicassoTest, BrokenDashesAndFarCoordinatesDoNotStopLaterDrawing) {
    // Both the service and cairo take a dash of negative length and a rectangle reaching to −1e15
    // and go on drawing: the line comes out solid and the fill is cut to the page.
    for (bool cairo : {false, true}) {
        PicassoTestPage page(8, 4);
        TPDFPicasso picasso;
        if (cairo) {
            picasso.AttachCairo(page.bitmap.Canvas().Handle(), u"libcairo.so.2", false);
        } else {
            picasso.AttachCanvasGDIPlus(&page.bitmap.Canvas(), PicassoTestSettings());
        }
        picasso.SetLineWidth(2);
        picasso.SetDash({-1, 0}, 0);
        picasso.NewPath();
        picasso.MoveTo(0, 1);
        picasso.LineTo(8, 1);
        picasso.Stroke();
        picasso.SetFillColor(kPicassoTestRed);
        PicassoTestRectangle(picasso, -1e15, 3, 9e6, 4);
        picasso.Fill();
        EXPECT_EQ(page.Picture(),
                  "########\n"
                  "########\n"
                  "........\n"
                  "RRRRRRRR\n")
            << cairo;
    }
}

TEST_F(PicassoTest, LoneSegmentIsStrokedAndEndingAPathWithoutClipDrawsNothing) {
    PicassoTestPage page(6, 4);
    TPDFPicasso picasso;
    picasso.AttachCanvasGDIPlus(&page.bitmap.Canvas(), PicassoTestSettings());
    picasso.SetLineWidth(2);
    picasso.NewPath();
    picasso.MoveTo(1, 1);
    picasso.LineTo(5, 1);
    picasso.Stroke();
    // With no clip requested, EndPath drops this rectangle without painting it.
    PicassoTestRectangle(picasso, 0, 0, 6, 4);
    picasso.EndPath();
    picasso.Fill();  // the path is gone
    EXPECT_EQ(page.Picture(),
              ".####.\n"
              ".####.\n"
              "......\n"
              "......\n");
}

// --- Images --------------------------------------------------------------------------------

constexpr TColor kPicassoTestGreen = 0x00FF00;
constexpr TColor kPicassoTestBlue = 0xFF0000;

// Red, green / blue, black quarters as a BMP stream.
void PicassoTestQuarters(TBitmap& bitmap) {
    bitmap.SetSize(2, 2);
    // With red in TColor's low byte, the quarters read red, green, blue and black left to right,
    // top to bottom.
    bitmap.Canvas().SetPixels(0, 0, kPicassoTestRed);
    bitmap.Canvas().SetPixels(1, 0, kPicassoTestGreen);
    bitmap.Canvas().SetPixels(0, 1, kPicassoTestBlue);
    bitmap.Canvas().SetPixels(1, 1, kPicassoTestBlack);
}

void PicassoTestQuartersStream(TStream& stream) {
    // Saved as a 24-bit BMP, the encoded form the image calls read from a stream.
    TBitmap bitmap(2, 2, pf24bit);
    PicassoTestQuarters(bitmap);
    bitmap.SaveToStream(stream);
}

// 'R', 'G', 'B', '#' for the quarter colours, '.' white, '+' anything else.
std::string PicassoTestColours(PicassoTestPage& page) {
    std::string out;
    for (int y = 0; y < page.bitmap.Height(); ++y) {
        for (int x = 0; x < page.bitmap.Width(); ++x) {
            const TColor c = page.At(x, y);
            out += c == kPicassoTestRed     ? 'R'
                   : c == kPicassoTestGreen ? 'G'
                   : c == kPicassoTestBlue  ? 'B'
                   : c == kPicassoTestBlack ? '#'
                   : c == kPicassoTestWhite ? '.'
                                            : '+';
        }
        out += '\n';
    }
    return out;
}

// A graphic that writes the quarters BMP whenever it is asked to save itself, for DrawImage.
class PicassoTestGraphic : public TPDFStreamableGraphic {
public:
    void SaveToStream(TStream& stream) const override { PicassoTestQuartersStream(stream); }
};

// An image case: the quarters drawn through three points, and the page they should leave.
struct PicassoImageCase {
    const char* name;
    double x1, y1, x2, y2, x3, y3;
    const char* picture;
};

std::string PicassoTestDrawnQuarters(const PicassoImageCase& c, int width, int height, bool plain,
                                     const TGDIPlusSettings& settings) {
    PicassoTestPage page(width, height);
    TPDFPicasso picasso;
    if (plain)
        picasso.AttachCanvas(&page.bitmap.Canvas());
    else
        picasso.AttachCanvasGDIPlus(&page.bitmap.Canvas(), settings);
    TMemoryStream stream;
    PicassoTestQuartersStream(stream);
    // The three points are where the image's upper-left, upper-right and lower-left corners land.
    picasso.DrawImageStreamPoints(stream, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
    return PicassoTestColours(page);
}

TEST_F(PicassoTest, ImagesLandOnThreePointsWithNearestNeighbourSampling) {
    // Each source pixel fills a 2 × 2 block over the 4-pixel span with no blended '+' pixel, as
    // nearest-neighbour sampling gives.
    const PicassoImageCase cases[] = {
        {"upright", 1, 1, 5, 1, 1, 5, "......\n.RRGG.\n.RRGG.\n.BB##.\n.BB##.\n......\n"},
        // A quarter turn clockwise: the upper-left corner at the upper right.
        {"rotated", 5, 1, 5, 5, 1, 1, "......\n.BBRR.\n.BBRR.\n.##GG.\n.##GG.\n......\n"},
        // Flipped upside down, as PDF images arrive.
        {"flipped", 1, 5, 5, 5, 1, 1, "......\n.BB##.\n.BB##.\n.RRGG.\n.RRGG.\n......\n"},
    };
    // The anti-aliased back end, and plain GDI drawing images through a service of its own.
    for (const bool plain : {false, true})
        for (const PicassoImageCase& c : cases)
            EXPECT_EQ(PicassoTestDrawnQuarters(c, 6, 6, plain, PicassoTestSettings()), c.picture)
                << c.name << (plain ? " on plain GDI" : "");
}

TEST_F(PicassoTest, KeepImageQualityKeepsTheSmoothInterpolation) {
    for (bool keep : {false, true}) {
        PicassoTestPage page(8, 8);
        TPDFPicasso picasso;
        TGDIPlusSettings settings = PicassoTestSettings();
        settings.KeepImageQuality = keep;
        picasso.AttachCanvasGDIPlus(&page.bitmap.Canvas(), settings);
        TMemoryStream stream;
        PicassoTestQuartersStream(stream);
        picasso.DrawImageStreamPoints(stream, 0, 0, 8, 0, 0, 8);
        const std::string picture = PicassoTestColours(page);
        // Without KeepImageQuality the 2 × 2 image widens to 8 × 8 with no '+' pixel; with it,
        // blended pixels appear between the quarters.
        EXPECT_EQ(std::count(picture.begin(), picture.end(), '+') > 0, keep) << picture;
    }
}

TEST_F(PicassoTest, ColourKeyedImagesLeaveTheKeyedPixelsOut) {
    PicassoTestPage page(4, 4);
    TPDFPicasso picasso;
    picasso.AttachCanvasGDIPlus(&page.bitmap.Canvas(), PicassoTestSettings());
    TMemoryStream stream;
    PicassoTestQuartersStream(stream);
    // Black up to dark grey is transparent.
    picasso.DrawImageStreamColorKey(stream, 2, 0, 0, 4, 0, 0, 4, 2, 0xFF000000, 0xFF101010);
    EXPECT_EQ(PicassoTestColours(page), "RRGG\nRRGG\nBB..\nBB..\n");
}

TEST_F(PicassoTest, BitmapsAndGraphicsAreDrawnByBothPixelBackEnds) {
    TBitmap source(2, 2);
    PicassoTestQuarters(source);
    for (bool antiAliased : {false, true}) {
        PicassoTestPage page(4, 4);
        TPDFPicasso picasso;
        if (antiAliased) {
            picasso.AttachCanvasGDIPlus(&page.bitmap.Canvas(), PicassoTestSettings());
        } else {
            picasso.AttachCanvas(&page.bitmap.Canvas());
        }
        // Drawn from (0, 0) to (2, 2), one page pixel per source pixel, through either pixel back
        // end.
        picasso.DrawBitmap(source, 0, 0, 2, 2);
        EXPECT_EQ(PicassoTestColours(page), "RG..\nB#..\n....\n....\n") << antiAliased;
    }
    PicassoTestPage page(4, 4);
    TPDFPicasso picasso;
    picasso.AttachCanvasGDIPlus(&page.bitmap.Canvas(), PicassoTestSettings());
    // DrawImage asks the graphic for its stream and places it on three points, here the
    // lower-right 2 × 2 corner.
    picasso.DrawImage(PicassoTestGraphic(), 2, 2, 4, 2, 2, 4);
    EXPECT_EQ(PicassoTestColours(page), "....\n....\n..RG\n..B#\n");
}

// A glyph added on its own and filled paints its outline through the matrix, whether it is
// drawn from a coverage picture or as a path.
TEST_F(PicassoTest, AGlyphAddedOnItsOwnPaintsItsOutlineThroughTheMatrix) {
    TPDFGenericShape square;  // 0..10 on both axes, placed at (2, 2) twice as large
    square.AddMoveTo(0, 0);
    square.AddLineTo(10, 0);
    square.AddLineTo(10, 10);
    square.AddLineTo(0, 10);
    square.AddClosePath();
    // The matrix scales by 0.2 and moves by 2, so the 10-unit square covers 2 to 4 on both axes,
    // pixels 2 and 3.
    const TPDFMatrix placed{0.2, 0, 0, 0.2, 2, 2};
    for (const bool pictures : {false, true}) {
        SCOPED_TRACE(pictures);
        PicassoTestPage page(8, 8);
        TPDFPicasso picasso;
        picasso.AttachCanvasGDIPlus(&page.bitmap.Canvas(), PicassoTestSettings());
        picasso.SetFillColor(kPicassoTestBlack);
        picasso.NewPath();
        // Glyph pictures on or off, the fill must paint the same 2 × 2 pixels.
        picasso.SetGlyphPictures(pictures);
        AddGlyphToCanvas(picasso, square, placed);
        picasso.Fill();
        EXPECT_EQ(page.Picture(), "........\n........\n..##....\n..##....\n........\n........\n........\n........\n");
    }
}

// A grey PNG whose embedded profile has sRGB's primaries and a linear tone curve.
void PicassoTestLinearGreyPng(TStream& stream, int level) {
    // The D65 white point and sRGB's primaries with a gamma of 1, so the profile differs from sRGB
    // only in its tone curve.
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number size = 0;
    // The first call, with a null buffer, only reports the size; the second writes into a buffer
    // that large.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(linear);
    TBitmap bitmap(4, 4, pf24bit);
    // level × 0x010101 puts the same level in all three channels: 128 gives 0x808080.
    bitmap.Canvas().Brush().SetColor(static_cast<TColor>(level * 0x010101));
    bitmap.Canvas().FillRect(RECT{0, 0, 4, 4});
    TPNGWriter writer(bitmap);
    writer.SetICCProfile(bytes);
    writer.SaveToStream(stream);
}

// With UseICM the picture's own profile takes its colours into sRGB: linear mid-grey (128)
// is sRGB's 188; without it, or without a profile, the stored colours are drawn.
TEST_F(PicassoTest, DrawImageStreamAppliesTheEmbeddedProfileWithUseICM) {
    struct Case {
        bool useICM, profile;
        int low, high;  // the drawn grey level
    };
    // With a profile and UseICM the grey must land between 185 and 190, around sRGB's 188 for
    // linear 128; the other two cases must keep 128 exactly.
    for (const Case& c : {Case{true, true, 185, 190}, Case{false, true, 128, 128}, Case{true, false, 128, 128}}) {
        TMemoryStream stream;
        if (c.profile) {
            PicassoTestLinearGreyPng(stream, 128);
        } else {
            TBitmap bitmap(4, 4, pf24bit);
            bitmap.Canvas().Brush().SetColor(0x808080);
            bitmap.Canvas().FillRect(RECT{0, 0, 4, 4});
            bitmap.SaveToStream(stream);
        }
        PicassoTestPage page(4, 4);
        TPDFPicasso picasso;
        picasso.AttachCanvasGDIPlus(&page.bitmap.Canvas(), PicassoTestSettings());
        picasso.DrawImageStream(stream, c.useICM, 0, 0, 4, 4);
        const int grey = static_cast<int>(page.At(2, 2) & 0xFF);
        EXPECT_GE(grey, c.low) << c.useICM << c.profile;
        EXPECT_LE(grey, c.high) << c.useICM << c.profile;
        // All three channels must agree, so the conversion kept the grey neutral.
        EXPECT_EQ(page.At(2, 2), static_cast<TColor>(grey * 0x010101));
    }
}

TEST_F(PicassoTest, DamagedImageStreamsDrawNothing) {
    PicassoTestPage page(4, 4);
    TPDFPicasso picasso;
    picasso.AttachCanvasGDIPlus(&page.bitmap.Canvas(), PicassoTestSettings());
    // An empty stream, a BMP header with nothing valid after it, and a PNG cut off inside its
    // signature.
    for (const std::string& bytes : {std::string(), std::string("BM\x10\0\0\0garbage"), std::string("\x89PNG\r\n")}) {
        TStringStream stream(bytes);
        picasso.DrawImageStreamPoints(stream, 0, 0, 4, 0, 0, 4);
        picasso.DrawImageStream(stream, true, 0, 0, 4, 4);
    }
    EXPECT_EQ(PicassoTestColours(page), "....\n....\n....\n....\n");
    // Drawing goes on afterwards.
    PicassoTestRectangle(picasso, 0, 0, 4, 4);
    picasso.Fill();
    EXPECT_EQ(page.At(2, 2), kPicassoTestBlack);
}

TEST_F(PicassoTest, ConvertImageStreamNeedsTheBindingAndAKnownEncoder) {
    TPDFPicasso picasso;
    TMemoryStream bmp;
    PicassoTestQuartersStream(bmp);
    TMemoryStream png;
    EXPECT_FALSE(picasso.ConvertImageStream(bmp, png, "image/png"));  // nothing bound yet

    PicassoTestPage page(2, 2);
    picasso.AttachCanvasGDIPlus(&page.bitmap.Canvas(), PicassoTestSettings());
    // Mime types must match exactly, in lower case; a capital letter or an empty type fails and
    // writes nothing.
    for (const char* mime : {"image/TIFF", "image/PNG", ""}) {
        TMemoryStream out;
        EXPECT_FALSE(picasso.ConvertImageStream(bmp, out, mime)) << mime;
        EXPECT_EQ(out.GetSize(), 0) << mime;
    }
    ASSERT_TRUE(picasso.ConvertImageStream(bmp, png, "image/png"));
    EXPECT_EQ(png.Bytes().substr(0, 4), "\x89PNG");
    TMemoryStream back;
    ASSERT_TRUE(picasso.ConvertImageStream(png, back, "image/bmp"));
    EXPECT_EQ(back.Bytes().substr(0, 2), "BM");
    // The round trip keeps the pixels.
    picasso.DrawImageStreamPoints(back, 0, 0, 2, 0, 0, 2);
    EXPECT_EQ(PicassoTestColours(page), "RG\nB#\n");
    TStringStream garbage("not a picture");
    // Input that is no picture fails for any encoder, and the TIFF stream is left empty.
    EXPECT_FALSE(picasso.ConvertImageStream(garbage, png, "image/png"));
    TMemoryStream tiff;
    EXPECT_FALSE(picasso.ConvertImageStream(garbage, tiff, "image/tiff"));
    EXPECT_EQ(tiff.GetSize(), 0);
}

// TIFF is offered as well; a BMP and a PNG of the same picture become TIFF files of its pixels.
TEST_F(PicassoTest, ConvertImageStreamWritesTIFF) {
    TPDFPicasso picasso;
    PicassoTestPage page(2, 2);
    picasso.AttachCanvasGDIPlus(&page.bitmap.Canvas(), PicassoTestSettings());
    TMemoryStream bmp;
    PicassoTestQuartersStream(bmp);
    TMemoryStream png;
    ASSERT_TRUE(picasso.ConvertImageStream(bmp, png, "image/png"));
    for (TMemoryStream* source : {&bmp, &png}) {
        TMemoryStream tiff;
        ASSERT_TRUE(picasso.ConvertImageStream(*source, tiff, "image/tiff"));
        const std::string path = oracle::WriteScratchFile("converted.tif", tiff.Bytes());
        TIFF* file = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(file, nullptr);
        std::uint32_t width = 0, height = 0;
        TIFFGetField(file, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(file, TIFFTAG_IMAGELENGTH, &height);
        ASSERT_EQ(width, 2u);
        ASSERT_EQ(height, 2u);
        std::vector<std::uint32_t> pixels(4);
        // With top-left orientation the rows come back from the top, each pixel packed as ABGR
        // with alpha in the high byte.
        ASSERT_TRUE(TIFFReadRGBAImageOriented(file, width, height, pixels.data(), ORIENTATION_TOPLEFT, 0));
        TIFFClose(file);
        // Red, green / blue, black, as ABGR.
        EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF000000}));
    }
}

TEST(PicassoBinding, EncodersAreFoundByExactMimeTypeOnlyWhenBound) {
    UnloadGDIPlus();
    TPDFImageEncoder encoder{};
    EXPECT_FALSE(FindImageEncoderClsid(u"image/png", encoder));
    // An empty name loads the library, as the attach tests show.
    ASSERT_EQ(LoadGDIPlus(u""), kGDIPlusComplete);
    EXPECT_TRUE(FindImageEncoderClsid(u"image/png", encoder));
    EXPECT_EQ(encoder, TPDFImageEncoder::Png);
    EXPECT_TRUE(FindImageEncoderClsid(u"image/bmp", encoder));
    EXPECT_EQ(encoder, TPDFImageEncoder::Bmp);
    EXPECT_TRUE(FindImageEncoderClsid(u"image/tiff", encoder));
    EXPECT_EQ(encoder, TPDFImageEncoder::Tiff);
    // The lookup is exact and case-sensitive; a non-ASCII character also fails.
    EXPECT_FALSE(FindImageEncoderClsid(u"image/PNG", encoder));
    EXPECT_FALSE(FindImageEncoderClsid(u"image/Tiff", encoder));
    EXPECT_FALSE(FindImageEncoderClsid(u"image/p\u00F1g", encoder));
    UnloadGDIPlus();

    TCairoDLL cairo;
    // An empty name or a path to no file fails and leaves the binding unloaded; a name the loader
    // finds succeeds.
    EXPECT_FALSE(cairo.Load(u""));
    EXPECT_FALSE(cairo.Loaded());
    EXPECT_FALSE(cairo.Load(u"/nonexistent/libcairo.so.2"));
    EXPECT_FALSE(cairo.Loaded());
    EXPECT_TRUE(cairo.Load(u"libcairo.so.2"));
    EXPECT_TRUE(cairo.Loaded());
}

// A binding frees the library it opened when it goes (here one that nothing else loads), and a
// second load gives back the first library.
TEST(PicassoBinding, CairoBindingFreesItsLibrary) {
    // RTLD_NOLOAD only reports whether the library is already in the process without loading it,
    // and the handle it gives is closed at once.
    const auto loaded = [](const char* name) {
        void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    };
    // A library nothing else in the process loads, so its presence shows the binding's own handle.
    ASSERT_FALSE(loaded("libogg.so.0"));
    {
        TCairoDLL cairo;
        // Any library that opens counts as loaded here.
        ASSERT_TRUE(cairo.Load(u"libogg.so.0"));
        EXPECT_TRUE(loaded("libogg.so.0"));
    }
    EXPECT_FALSE(loaded("libogg.so.0"));
    TCairoDLL cairo;
    ASSERT_TRUE(cairo.Load(u"libogg.so.0"));
    // Loading a second library lets go of the first, which leaves the process.
    ASSERT_TRUE(cairo.Load(u"libcairo.so.2"));
    EXPECT_FALSE(loaded("libogg.so.0"));
}

// A page of everything the anti-aliased back end draws, saved as a PNG for looking at.
TEST_F(PicassoTest, SceneOfPathsDashesClipAndImage) {
    PicassoTestPage page(240, 160);
    TPDFPicasso picasso;
    picasso.AttachCanvasGDIPlus(&page.bitmap.Canvas(), PicassoTestSettings());
    // A star, even-odd: its centre stays empty.
    picasso.SetFillRule(2);
    picasso.NewPath();
    for (int i = 0; i < 5; ++i) {
        // Each point turns 4π/5 from the last, starting straight up from the centre (60, 60), so
        // joining them in order draws a five-pointed star.
        const double angle = -M_PI / 2 + i * 4 * M_PI / 5;
        const double x = 60 + 45 * std::cos(angle), y = 60 + 45 * std::sin(angle);
        i == 0 ? picasso.MoveTo(x, y) : picasso.LineTo(x, y);
    }
    picasso.ClosePath();
    picasso.SetFillColor(0x00A0FF);
    picasso.SetStrokeColor(0x400000);
    picasso.SetLineWidth(3);
    picasso.SetLineJoin(1);
    picasso.FillAndStroke();
    // Dashed curves with round caps, half transparent.
    picasso.SetLineCap(1);
    picasso.SetDash({2, 1.5}, 0);
    picasso.SetStrokeAlpha(0.6);
    picasso.SetStrokeColor(0x008000);
    picasso.SetLineWidth(4);
    picasso.NewPath();
    picasso.MoveTo(10, 140);
    picasso.CurveTo(60, 80, 120, 180, 230, 110);
    picasso.Stroke();
    picasso.SetDash({}, 0);
    picasso.SetStrokeAlpha(1);
    // A circle-ish clip, then an image on three points, rotated, inside it.
    const std::int32_t unclipped = picasso.SaveState();
    picasso.NewPath();
    picasso.MoveTo(170, 20);
    picasso.QuadCurveTo(220, 20, 220, 60);
    picasso.QuadCurveTo(220, 100, 170, 100);
    picasso.QuadCurveTo(120, 100, 120, 60);
    // Four quadratics through (170, 20), (220, 60), (170, 100) and (120, 60) close a rounded loop
    // 100 wide and 80 high around (170, 60).
    picasso.QuadCurveTo(120, 20, 170, 20);
    picasso.RequestClip(1);
    picasso.EndPath();
    TMemoryStream image;
    PicassoTestQuartersStream(image);
    // Upper-left corner at (170, 0), upper-right at (240, 70), lower-left at (100, 70): the image
    // is turned 45 degrees.
    picasso.DrawImageStreamPoints(image, 170, 0, 240, 70, 100, 70);
    picasso.RestoreState(unclipped);
    picasso.SetFillColor(kPicassoTestBlack);
    PicassoTestRectangle(picasso, 200, 130, 230, 150);
    picasso.Fill();

    EXPECT_EQ(page.At(60, 60), kPicassoTestWhite);    // the star's centre
    EXPECT_EQ(page.At(60, 35), 0x00A0FF);             // the star's upper arm
    EXPECT_EQ(page.At(130, 25), kPicassoTestWhite);   // clipped off the image
    EXPECT_EQ(page.At(170, 30), kPicassoTestRed);     // the image's upper-left quarter, rotated
    EXPECT_EQ(page.At(215, 140), kPicassoTestBlack);  // drawn after the clip was restored

    TMemoryStream bmp;
    page.bitmap.SaveToStream(bmp);
    TMemoryStream png;
    ASSERT_TRUE(picasso.ConvertImageStream(bmp, png, "image/png"));
    // The page is converted to PNG through the binding and left in the test's temporary folder for
    // viewing.
    png.SaveToFile(::testing::TempDir() + "picasso_scene.png");
}

}  // namespace
}  // namespace parch
