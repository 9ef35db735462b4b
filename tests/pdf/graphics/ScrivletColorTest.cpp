/*
 * Tests the colour code: number text, packing RGB into a TColor, the simple colour manager's CMYK,
 * Lab and white-point conversions, and the CalRGB, Lab, Separation and DeviceN spaces. Spaces load
 * from PDF arrays that testfunctions::Objects parses, with objects registered by number so
 * references resolve. Separation and DeviceN spaces take a TPDFSimpleColorManager in their
 * constructor. SetTint or SetColor then sets the space's Color and PostScript fields, which the
 * tests read back. Each space keeps a bounded cache of converted colours.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FunctionObjects.h"
#include "base/Exceptions.h"
#include "pdf/graphics/ScrivletColor.h"

namespace parch {
namespace {

using testfunctions::Objects;

// A value that is no number, used to show what each routine does with it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares channel by channel within a tolerance; the default 1e-4 suits tables given to four
// decimals.
void ExpectRGB(const TPDFRGBValue& rgb, double r, double g, double b, double tolerance = 1e-4) {
    EXPECT_NEAR(rgb.R, r, tolerance);
    EXPECT_NEAR(rgb.G, g, tolerance);
    EXPECT_NEAR(rgb.B, b, tolerance);
}

// ---- Number text and packing

TEST(FormatPSNumber, AtMostThreeDecimalsAndABlank) {
    struct Case {
        double value;
        std::string expected;
    };
    // Rounds to three decimals: 0.12345 gives 0.123 and 0.1235 gives 0.124. -0.0004 rounds to zero
    // and is written without a sign, and NaN is written as 0. Each result ends in one blank, so
    // numbers can be joined as they are.
    for (const Case& c :
         {Case{0, "0 "}, Case{1, "1 "}, Case{0.5, "0.5 "}, Case{0.12345, "0.123 "}, Case{0.1235, "0.124 "},
          Case{-0.25, "-0.25 "}, Case{-0.0004, "0 "}, Case{12.3, "12.3 "}, Case{kNaN, "0 "}}) {
        EXPECT_EQ(FormatPSNumber(c.value), c.expected) << c.value;
    }
}

TEST(PackColor, ClampsEveryChannelAndRoundsHalfToEven) {
    // Red is the low byte and blue the high one: green alone is 255 << 8 = 65280, and blue alone
    // is 255 << 16 = 16711680.
    EXPECT_EQ(PackColor(1, 0, 0), 255);
    EXPECT_EQ(PackColor(0, 0, 1), 16711680);
    EXPECT_EQ(PackColor(0, 1, 0), 65280);
    // Channels are clamped to 0..1 before scaling by 255, so 1.2 counts as 1 and -0.1 as 0.
    EXPECT_EQ(PackColor(1.2, -0.1, 0.5), (128 << 16) + 255);  // 127.5 rounds to 128
    // NaN becomes 0, and the infinities clamp like large finite numbers.
    EXPECT_EQ(PackColor(kNaN, kNaN, kNaN), 0);
    EXPECT_EQ(PackColor(1e300, -1e300, std::numeric_limits<double>::infinity()), (255 << 16) + 255);
    EXPECT_EQ(PackColor(2.5 / 255, 0, 0), 2);  // 2.5 to the even 2
    EXPECT_EQ(PackColor(3.5 / 255, 0, 0), 4);
}

// ---- The simple colour manager

TEST(TPDFSimpleColorManager, Defaults) {
    // A new manager has the D65 white point, a and b ranges of -128..127 and the accurate CMYK
    // path switched on.
    TPDFSimpleColorManager manager;
    EXPECT_EQ(manager.WhitePoint[0], 0.9505);
    EXPECT_EQ(manager.WhitePoint[1], 1.0);
    EXPECT_EQ(manager.WhitePoint[2], 1.089);
    EXPECT_EQ(manager.ABRange[0], -128);
    EXPECT_EQ(manager.ABRange[1], 127);
    EXPECT_EQ(manager.ABRange[2], -128);
    EXPECT_EQ(manager.ABRange[3], 127);
    EXPECT_TRUE(manager.AccurateCMYK);
}

TEST(TPDFSimpleColorManager, AccurateCMYK) {
    TPDFSimpleColorManager manager;
    struct Case {
        TPDFCMYKValue cmyk;
        double r, g, b;
    };
    // The accurate path is not the simple formula. k alone at 1 gives a dark grey of about 0.137,
    // 0.122, 0.126, and only all four inks at 1 give black.
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, 1, 1, 1},           {{0, 0, 0, 1}, 0.1373, 0.1216, 0.1255}, {{1, 1, 1, 1}, 0, 0, 0},
        {{1, 0, 0, 0}, 0, 0.6784, 0.9373}, {{0, 1, 0, 0}, 0.9255, 0, 0.549},       {{0, 0, 1, 0}, 1, 0.949, 0},
    };
    for (const Case& c : cases) {
        TPDFRGBValue rgb;
        manager.CMYKToRGB(c.cmyk, rgb);
        ExpectRGB(rgb, c.r, c.g, c.b);
    }
    // Not clamped: values beyond 0..1 stay.
    TPDFRGBValue rgb;
    // c = 2 gives R = -1.
    manager.CMYKToRGB({2, 0, 0, 0}, rgb);
    EXPECT_NEAR(rgb.R, -1, 1e-9);
}

TEST(TPDFSimpleColorManager, SimpleCMYK) {
    TPDFSimpleColorManager manager;
    manager.AccurateCMYK = false;
    struct Case {
        TPDFCMYKValue cmyk;
        double r, g, b;
    };
    // Each channel is the product of one ink's complement and black's, clamped to 0..1. c 0.5 with
    // k 0.5 gives R (1 - 0.5)(1 - 0.5) = 0.25 and G 0.5, and c 2 gives 0, not -1. The free
    // SimpleCMYKToRGB must agree with the manager when AccurateCMYK is off.
    for (const Case& c :
         {Case{{0, 0, 0, 0}, 1, 1, 1}, Case{{0.5, 0, 0, 0.5}, 0.25, 0.5, 0.5}, Case{{1, 0.2, 0, 0}, 0, 0.8, 1},
          Case{{0.5, 0.5, 0.5, 1}, 0, 0, 0}, Case{{2, 0, 0, 0}, 0, 1, 1}}) {
        TPDFRGBValue rgb;
        manager.CMYKToRGB(c.cmyk, rgb);
        ExpectRGB(rgb, c.r, c.g, c.b, 1e-12);
        const TPDFRGBValue simple = SimpleCMYKToRGB(c.cmyk);
        ExpectRGB(simple, c.r, c.g, c.b, 1e-12);
    }
}

TEST(TPDFSimpleColorManager, RGBToColor) {
    TPDFSimpleColorManager manager;
    // RGBToColor packs as PackColor does; a NaN channel becomes 0, so NaN, 1, NaN leaves only
    // green, 255 << 8.
    EXPECT_EQ(manager.RGBToColor({1, 0, 0}), 255);
    EXPECT_EQ(manager.RGBToColor({0, 0, 1}), 16711680);
    EXPECT_EQ(manager.RGBToColor({1.2, -0.1, 0.5}), (128 << 16) + 255);
    EXPECT_EQ(manager.RGBToColor({kNaN, 1, kNaN}), 255 << 8);
}

TEST(TPDFSimpleColorManager, LabToRGB) {
    TPDFSimpleColorManager manager;
    TPDFRGBValue rgb;
    manager.LabToRGB({100, 0, 0}, rgb);
    ExpectRGB(rgb, 1, 1, 1, 1e-3);
    manager.LabToRGB({0, 0, 0}, rgb);
    ExpectRGB(rgb, 0, 0, 0, 1e-9);
    manager.LabToRGB({kNaN, 0, 0}, rgb);  // L not a number is its lower bound
    ExpectRGB(rgb, 0, 0, 0, 1e-9);
    manager.LabToRGB({150, 0, 0}, rgb);  // L clamped to 100
    ExpectRGB(rgb, 1, 1, 1, 1e-3);
    // A mid grey: L 50 gives Y 0.1842 and sRGB about 0.466.
    manager.LabToRGB({50, 0, 0}, rgb);
    EXPECT_NEAR(rgb.R, 0.466, 0.005);
    EXPECT_NEAR(rgb.G, 0.466, 0.005);
    EXPECT_NEAR(rgb.B, 0.466, 0.005);
    // A red: a positive.
    manager.LabToRGB({50, 80, 60}, rgb);
    EXPECT_GT(rgb.R, 0.7);
    EXPECT_LT(rgb.G, 0.2);
    // Into sRGB, whose gamma the channels take: its primaries come out whole, and a green beyond
    // it has no red (as an Adobe RGB matrix gave it, 60 of 255).
    manager.LabToRGB({53.2408, 80.0925, 67.2032}, rgb);
    ExpectRGB(rgb, 1, 0, 0, 2e-3);
    manager.LabToRGB({87.7347, -86.1827, 83.1793}, rgb);
    ExpectRGB(rgb, 0, 1, 0, 2e-3);
    manager.LabToRGB({32.2970, 79.1875, -107.8602}, rgb);
    ExpectRGB(rgb, 0, 0, 1, 2e-3);
    manager.LabToRGB({46.63, -61.46, 57.48}, rgb);
    // The out-of-gamut green packs to green 132 and nothing else.
    EXPECT_EQ(manager.RGBToColor(rgb), PackColor(0, 132 / 255.0, 0));
    // a and b are clamped to the ranges.
    TPDFRGBValue clamped;
    // With a and b narrowed to -10..10, a 80 and b 60 land on 10 and 10, and NaN a and b land on
    // the lower bounds -10 and -10, so each pair converts alike.
    manager.SetABRange(-10, 10, -10, 10);
    manager.LabToRGB({50, 80, 60}, rgb);
    manager.LabToRGB({50, 10, 10}, clamped);
    ExpectRGB(rgb, clamped.R, clamped.G, clamped.B, 1e-12);
    manager.LabToRGB({50, kNaN, kNaN}, rgb);
    manager.LabToRGB({50, -10, -10}, clamped);
    ExpectRGB(rgb, clamped.R, clamped.G, clamped.B, 1e-12);
}

TEST(TPDFSimpleColorManager, SetWhitePointAndABRange) {
    TPDFSimpleColorManager manager;
    // Y 1 with positive X and Z is accepted.
    EXPECT_TRUE(manager.SetWhitePoint(0.9642, 1.0, 0.8249));
    EXPECT_EQ(manager.WhitePoint[0], 0.9642);
    EXPECT_EQ(manager.WhitePoint[2], 0.8249);
    // Y 0.5 is refused. A refused call restores the default white point, not the 0.9642 set just
    // before.
    EXPECT_FALSE(manager.SetWhitePoint(0.9642, 0.5, 0.8249));
    EXPECT_EQ(manager.WhitePoint[0], 0.9505);
    EXPECT_EQ(manager.WhitePoint[1], 1.0);
    EXPECT_EQ(manager.WhitePoint[2], 1.089);
    // Zero X, negative Z and NaN X are each refused.
    EXPECT_FALSE(manager.SetWhitePoint(0, 1, 1));
    EXPECT_FALSE(manager.SetWhitePoint(1, 1, -1));
    EXPECT_FALSE(manager.SetWhitePoint(kNaN, 1, 1));
    // The order is a min, a max, b min, b max.
    manager.SetABRange(-1, 2, -3, 4);
    EXPECT_EQ(manager.ABRange[0], -1);
    EXPECT_EQ(manager.ABRange[1], 2);
    EXPECT_EQ(manager.ABRange[2], -3);
    EXPECT_EQ(manager.ABRange[3], 4);
}

// ---- CalRGB space

// A CalRGB space that describes sRGB's own primaries and D65 white with gamma 1 takes linear
// light: its colours come out as sRGB encodes them.
TEST(TPDFCalRGBColorSpace, ConvertsThroughMatrixGammaAndWhitePoint) {
    Objects objects;
    TPDFCalRGBColorSpace space;
    space.LoadFromArray(
        AsArray(objects.Parse("[/CalRGB << /WhitePoint [0.9505 1 1.089] "
                              "/Matrix [0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505] >>]")));
    ASSERT_TRUE(space.Calibrated());
    struct Case {
        double a, b, c, r, g, bl;
    };
    // A linear 0.2140 comes out as sRGB 0.5, since ((0.5 + 0.055) / 1.055)^2.4 is about 0.214. The
    // 0.01 tolerance absorbs the four-decimal matrix.
    for (const Case& c :
         {Case{1, 0, 0, 1, 0, 0}, Case{0, 1, 0, 0, 1, 0}, Case{0, 0, 1, 0, 0, 1}, Case{1, 1, 1, 1, 1, 1},
          Case{0.2140, 0.2140, 0.2140, 0.5, 0.5, 0.5}, Case{0.0331, 0.2140, 0.6038, 0.2, 0.5, 0.8}}) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
        ExpectRGB(space.ToRGB(c.a, c.b, c.c), c.r, c.g, c.bl, 0.01);
    }

    // A gamma of 2.2 takes 0.5 to 0.2176 of linear light before sRGB's own curve; greys stay grey.
    TPDFCalRGBColorSpace gamma;
    gamma.LoadFromArray(
        AsArray(objects.Parse("[/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [2.2 2.2 2.2] "
                              "/Matrix [0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505] >>]")));
    ExpectRGB(gamma.ToRGB(0.5, 0.5, 0.5), 0.504, 0.504, 0.504, 0.01);
}

TEST(TPDFCalRGBColorSpace, WithoutAUsableWhitePointStaysDeviceRGB) {
    Objects objects;
    // These lack a dictionary or a white point, or have one with Y 0 or only two numbers. The
    // space then passes colours through as device RGB, clamping 2 to 1.
    for (const char* text : {"[/CalRGB << /Gamma [2 2 2] >>]", "[/CalRGB << /WhitePoint [0.95 0 1.09] >>]",
                             "[/CalRGB << /WhitePoint [1 1] >>]", "[/CalRGB]", "[/CalRGB /Name]"}) {
        SCOPED_TRACE(text);
        TPDFCalRGBColorSpace space;
        space.LoadFromArray(AsArray(objects.Parse(text)));
        EXPECT_FALSE(space.Calibrated());
        ExpectRGB(space.ToRGB(0.25, 0.5, 2), 0.25, 0.5, 1);
    }
}

// ---- Lab space

TEST(TPDFLabColorSpace, LoadsWhitePointAndRange) {
    Objects objects;
    TPDFLabColorSpace space;
    space.LoadFromArray(AsArray(objects.Parse("[/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-50 50 -60 60] >>]")));
    EXPECT_EQ(space.WhitePoint[0], 0.9642);
    EXPECT_EQ(space.WhitePoint[2], 0.8249);
    EXPECT_EQ(space.Range[0], -50);
    EXPECT_EQ(space.Range[3], 60);

    // Ranges of another length fall back to the default; references go through OnResolve.
    TPDFLabColorSpace other;
    // Object 4's Range has three numbers instead of four, and its white point is a reference to
    // object 5.
    objects.Number(4, objects.Parse("<< /WhitePoint 5 0 R /Range [-50 50 -60] >>"));
    objects.Number(5, objects.Parse("[0.95 1 1.09]"));
    int resolved = 0;
    other.OnResolve = [&](TPDFIndRef* reference) {
        ++resolved;
        return reference->Resolve();
    };
    // Set to 7 first, to show that the short range resets it to the default -100 instead of
    // leaving it.
    other.Range[0] = 7;
    other.LoadFromArray(AsArray(objects.Parse("[/Lab 4 0 R]")));
    // OnResolve sees both references: 4 0 R for the dictionary and 5 0 R for the white point.
    EXPECT_EQ(resolved, 2);
    EXPECT_EQ(other.WhitePoint[0], 0.95);
    EXPECT_EQ(other.Range[0], -100);
    EXPECT_EQ(other.Range[3], 100);

    // No dictionary: nothing is read.
    TPDFLabColorSpace none;
    // None of these three loads finds a dictionary, so the white point keeps its initial 0.
    none.LoadFromArray(AsArray(objects.Parse("[/Lab]")));
    none.LoadFromArray(AsArray(objects.Parse("[/Lab /Name]")));
    none.LoadFromArray(nullptr);
    EXPECT_EQ(none.WhitePoint[0], 0);
    // A white point that is not 3 numbers is not taken.
    none.LoadFromArray(AsArray(objects.Parse("[/Lab << /WhitePoint [1 1 /x] >>]")));
    EXPECT_EQ(none.WhitePoint[0], 0);
}

TEST(TPDFLabColorSpace, DecodesSamples) {
    TPDFLabColorSpace space;
    space.Range[0] = -50;
    space.Range[1] = 50;
    space.Range[2] = 0;
    space.Range[3] = 100;
    // A sample from 0..max maps onto the range: for a, 0 of 255 gives -50 and 255 gives 50. For b
    // over 0..100, 51 of 255 gives 51 * 100 / 255 = 20. A max of 0 throws EZeroDivide.
    EXPECT_DOUBLE_EQ(space.DecodeA(0, 255), -50);
    EXPECT_DOUBLE_EQ(space.DecodeA(255, 255), 50);
    EXPECT_DOUBLE_EQ(space.DecodeB(51, 255), 20);
    EXPECT_THROW(space.DecodeA(1, 0), EZeroDivide);
}

TEST(TPDFLabColorSpace, ToColorUsesTheDefaultWhitePointAndTheSpaceRange) {
    Objects objects;
    TPDFLabColorSpace space;
    space.LoadFromArray(AsArray(objects.Parse("[/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-20 20 -20 20] >>]")));
    TPDFSimpleColorManager manager;
    manager.SetWhitePoint(0.9642, 1, 0.8249);
    // ToColor writes the default white point and the space's a and b range into the manager.
    // Afterwards the manager holds 0.9505 and 1.089, not what SetWhitePoint gave it, and the range
    // -20..20.
    EXPECT_EQ(space.ToColor(100, 0, 0, manager), 0xFFFFFF);  // white stays white
    EXPECT_EQ(manager.WhitePoint[0], 0.9505);
    EXPECT_EQ(manager.WhitePoint[2], 1.089);
    EXPECT_EQ(manager.ABRange[0], -20);
    EXPECT_EQ(manager.ABRange[3], 20);
    EXPECT_EQ(space.ToColor({0, 0, 0}, manager), 0);
    // a beyond the space's range is clamped to it.
    EXPECT_EQ(space.ToColor(50, 100, 0, manager), space.ToColor(50, 20, 0, manager));
}

// ---- Separation

// A Separation array with the alternate and the function given as PDF text.
TPDFArray* SeparationArray(Objects& objects, const std::string& alternate, const std::string& function,
                           const std::string& colorant = "/Spot") {
    // Colorant, alternate and function are pasted in as text, so each case can pass a name, an
    // array, a reference or a dictionary.
    return AsArray(objects.Parse("[/Separation " + colorant + " " + alternate + " " + function + "]"));
}

TEST(TPDFSeparationColorSpace, GreyAlternate) {
    Objects objects;
    TPDFSimpleColorManager manager;
    TPDFSeparationColorSpace space(&manager);
    space.LoadFromArray(
        SeparationArray(objects, "/DeviceGray", "<< /FunctionType 2 /Domain [0 1] /C0 [0.5] /C1 [0.5] >>"), "CS0");
    EXPECT_EQ(space.ResourceName, "CS0");
    EXPECT_EQ(space.ColorantName, "Spot");
    // Names are stored without their slash.
    EXPECT_EQ(space.AlternateName, "DeviceGray");
    ASSERT_NE(space.TintTransform, nullptr);
    // C0 and C1 are both 0.5, so any tint gives grey 0.5. That packs as 127.5 rounded to the even
    // 128 per channel, 0x808080 = 8421504, and the grey is written as three equal RGB values.
    space.SetTint(1);
    EXPECT_EQ(space.Color, 8421504);
    EXPECT_EQ(space.PostScript, "0.5 0.5 0.5 setrgbcolor");
}

TEST(TPDFSeparationColorSpace, AFunctionOfTwoInputsKeepsTheDefaults) {
    Objects objects;
    TPDFSeparationColorSpace space;
    // The domain has two pairs, so the function wants two inputs and one tint cannot drive it. The
    // space keeps its defaults: Color 0 and "0.5 setgray".
    space.LoadFromArray(SeparationArray(objects, "/DeviceGray", "<< /FunctionType 2 /Domain [0 1 0 1] /C0 [0.5] >>"));
    ASSERT_NE(space.TintTransform, nullptr);
    space.SetTint(0.5);
    EXPECT_EQ(space.Color, 0);
    EXPECT_EQ(space.PostScript, "0.5 setgray");
}

TEST(TPDFSeparationColorSpace, Alternates) {
    struct Case {
        std::string alternate, function;
        double tint;
        TColor color;
        std::string postScript;
    };
    // Runs from black at tint 0 to 1, 0.5, 0 at tint 1.
    const std::string rgb = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0.5 0] >>";
    // ICC object 20 has /N 3 and counts as RGB, so at tint 0.5 the outputs are half of C1. An
    // empty Lab dictionary at tint 0 gives L 0, which is black. The default cases are an RGB
    // alternate with two outputs, a grey one with three, Pattern, CMYK with the three-output
    // function, function type 7 and a name where a function should be.
    const std::vector<Case> cases = {
        {"/DeviceRGB", rgb, 1, PackColor(1, 0.5, 0), "1 0.5 0 setrgbcolor"},
        {"[/CalRGB << >>]", rgb, 1, PackColor(1, 0.5, 0), "1 0.5 0 setrgbcolor"},
        {"[/ICCBased 20 0 R]", rgb, 0.5, PackColor(0.5, 0.25, 0), "0.5 0.25 0 setrgbcolor"},
        // Unclamped outputs are clamped before packing; the text keeps them.
        {"/DeviceRGB", "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [2 -1 0.5] >>", 1, (128 << 16) + 255,
         "2 -1 0.5 setrgbcolor"},
        {"/DeviceGray", "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [3] >>", 1, 0xFFFFFF, "3 3 3 setrgbcolor"},
        // An ICC profile's /N names its device space.
        {"[/ICCBased 21 0 R]", "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >>", 0.25, PackColor(0.25, 0.25, 0.25),
         "0.25 0.25 0.25 setrgbcolor"},
        // Lab: through the manager, the text of the RGB values.
        {"[/Lab << /WhitePoint [0.9505 1 1.089] >>]", "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [100 0 0] >>",
         1, 0xFFFFFF, "1 1 1 setrgbcolor"},
        {"[/Lab << >>]", "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [100 0 0] >>", 0, 0, "0 0 0 setrgbcolor"},
        // Anything else keeps the defaults.
        {"/DeviceRGB", "<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] >>", 1, 0, "0.5 setgray"},
        {"/DeviceGray", rgb, 1, 0, "0.5 setgray"},
        {"/Pattern", rgb, 1, 0, "0.5 setgray"},
        {"/DeviceCMYK", rgb, 1, 0, "0.5 setgray"},
        {"/DeviceGray", "<< /FunctionType 7 /Domain [0 1] >>", 1, 0, "0.5 setgray"},
        {"/DeviceGray", "/NotAFunction", 1, 0, "0.5 setgray"},
    };
    // Each case gets fresh objects with ICC profiles 20 and 21 registered as streams, and a fresh
    // manager.
    for (const Case& c : cases) {
        Objects objects;
        objects.Number(20, objects.Stream("<< /N 3 /Alternate /DeviceRGB >>", ""));
        objects.Number(21, objects.Stream("<< /N 1 >>", ""));
        TPDFSimpleColorManager manager;
        TPDFSeparationColorSpace space(&manager);
        space.LoadFromArray(SeparationArray(objects, c.alternate, c.function));
        space.SetTint(c.tint);
        EXPECT_EQ(space.Color, c.color) << c.alternate << " " << c.function;
        EXPECT_EQ(space.PostScript, c.postScript) << c.alternate << " " << c.function;
    }
}

// A spot colour with a Lab alternate converts through the alternate's own space: the same
// before and after another Lab space has given the shared manager a narrow range, for
// Separation and DeviceN alike, and the same as that Lab space converting the outputs itself.
TEST(TPDFSeparationColorSpace, LabAlternatesConvertWithTheirOwnRange) {
    Objects objects;
    const std::string alternate = "[/Lab << /WhitePoint [0.9505 1 1.089] >>]";
    TPDFLabColorSpace alternateSpace;
    alternateSpace.LoadFromArray(AsArray(objects.Parse(alternate)));
    TPDFLabColorSpace narrow;
    narrow.LoadFromArray(AsArray(objects.Parse("[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-10 10 -10 10] >>]")));
    TPDFSimpleColorManager manager;
    TPDFSimpleColorManager fresh;
    const TColor expected = alternateSpace.ToColor(50, 60, -30, fresh);
    ASSERT_NE(expected, narrow.ToColor(50, 60, -30, fresh));  // the range matters for this colour

    // A new space on the shared manager each call, so the second pair of calls runs after
    // narrow.ToColor has written -10..10 into that manager.
    auto separation = [&] {
        TPDFSeparationColorSpace space(&manager);
        space.LoadFromArray(SeparationArray(
            objects, alternate, "<< /FunctionType 2 /Domain [0 1] /C0 [100 0 0] /C1 [50 60 -30] /N 1 >>"));
        space.SetTint(1);
        return space.Color;
    };
    auto deviceN = [&] {
        TPDFDeviceNColorSpace space(&manager);
        space.LoadFromArray(AsArray(objects.Parse("[/DeviceN [/Spot] " + alternate +
                                                  " << /FunctionType 2 /Domain [0 1] /C0 [100 0 0] "
                                                  "/C1 [50 60 -30] /N 1 >>]")));
        space.SetColor({1});
        return space.Color;
    };
    EXPECT_EQ(separation(), expected);
    EXPECT_EQ(deviceN(), expected);
    narrow.ToColor(50, 0, 0, manager);  // a Lab fill of the narrow space before the spot colours
    EXPECT_EQ(separation(), expected);
    EXPECT_EQ(deviceN(), expected);
}

// One ink, one colour: a Separation and a DeviceN space of one colorant over the same CMYK
// transform give the same colour; tints beyond the transform's domain are clipped to it.
TEST(TPDFSeparationColorSpace, AnInkHasOneColourInBothSpacesAndTintsStayInTheDomain) {
    Objects objects;
    const std::string transform = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0.1 0.8 0.6 0.05] /N 1 >>";
    TPDFSimpleColorManager manager;
    TPDFSeparationColorSpace separation(&manager);
    separation.LoadFromArray(SeparationArray(objects, "/DeviceCMYK", transform));
    TPDFDeviceNColorSpace deviceN(&manager);
    deviceN.LoadFromArray(AsArray(objects.Parse("[/DeviceN [/Spot] /DeviceCMYK " + transform + "]")));
    // Both spaces at tints 0.25 and 1 through the one manager.
    for (double tint : {0.25, 1.0}) {
        separation.SetTint(tint);
        deviceN.SetColor({tint});
        EXPECT_EQ(deviceN.Color, separation.Color) << tint;
    }
    separation.SetTint(1);
    const TColor full = separation.Color;
    // Tint 2 is clipped to the domain top, 1, and gives the full colour. -1 is clipped to 0, where
    // C0 has no ink, giving white.
    separation.SetTint(2);
    EXPECT_EQ(separation.Color, full);
    deviceN.SetColor({2});
    EXPECT_EQ(deviceN.Color, full);
    separation.SetTint(-1);
    EXPECT_EQ(separation.Color, 0xFFFFFFu);
}

TEST(TPDFSeparationColorSpace, ICCBasedAlternateNames) {
    struct Case {
        std::string profile, expected;
    };
    // A profile's /Alternate comes before /N, as CalGray with /N 4 shows. Otherwise /N 1, 3 and 4
    // give the grey, RGB and CMYK device spaces, and /N 2 leaves ICCBased. The function is null,
    // so no transform is made.
    for (const Case& c : {Case{"<< /N 3 /Alternate /DeviceRGB >>", "DeviceRGB"}, Case{"<< /N 4 >>", "DeviceCMYK"},
                          Case{"<< /N 1 >>", "DeviceGray"}, Case{"<< /N 3 >>", "DeviceRGB"},
                          Case{"<< /N 2 >>", "ICCBased"}, Case{"<< /Alternate /CalGray /N 4 >>", "CalGray"}}) {
        Objects objects;
        objects.Number(20, objects.Stream(c.profile, ""));
        TPDFSeparationColorSpace space;
        space.LoadFromArray(SeparationArray(objects, "[/ICCBased 20 0 R]", "null"));
        EXPECT_EQ(space.AlternateName, c.expected) << c.profile;
        EXPECT_EQ(space.TintTransform, nullptr);
    }
    // A profile that is not a stream leaves the name.
    Objects objects;
    TPDFSeparationColorSpace space;
    // The profile is an inline dictionary, not a stream, so its /N is not read.
    space.LoadFromArray(SeparationArray(objects, "[/ICCBased << /N 4 >>]", "null"));
    EXPECT_EQ(space.AlternateName, "ICCBased");
    // A Lab alternate gets its Lab space.
    space.LoadFromArray(SeparationArray(objects, "[/Lab << /Range [-1 1 -2 2] >>]", "null"));
    ASSERT_NE(space.LabSpace, nullptr);
    EXPECT_EQ(space.LabSpace->Range[3], 2);
    // [/Lab] has no dictionary, and the reload sets the earlier LabSpace back to null.
    space.LoadFromArray(SeparationArray(objects, "[/Lab]", "null"));
    EXPECT_EQ(space.LabSpace, nullptr);
}

TEST(TPDFSeparationColorSpace, CMYKAlternateAndItsCustomColour) {
    Objects objects;
    TPDFSimpleColorManager manager;
    TPDFSeparationColorSpace space(&manager);
    space.LoadFromArray(SeparationArray(
        objects, "/DeviceCMYK", "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.5 1 0] >>", "/Orange"));
    // At tint 0.3 the function gives 0, 0.15, 0.3, 0. The text names the ink with its full-tint
    // values from C1, then sets the tint, while Color is the tinted CMYK through the manager.
    space.SetTint(0.3);
    EXPECT_EQ(space.PostScript, "0 0.5 1 0 (Orange) findcmykcustomcolor 0.3 setcustomcolor");
    TPDFRGBValue rgb;
    manager.CMYKToRGB({0, 0.15, 0.3, 0}, rgb);
    EXPECT_EQ(space.Color, manager.RGBToColor(rgb));
}

TEST(TPDFSeparationColorSpace, ReferencesAreResolved) {
    Objects objects;
    // Colorant, alternate and function each sit behind a reference.
    objects.Number(30, objects.Parse("/Gold"));
    objects.Number(31, objects.Parse("/DeviceGray"));
    objects.Number(32, objects.Stream("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ 2 div }"));
    TPDFArray* array = AsArray(objects.Parse("[/Separation 30 0 R 31 0 R 32 0 R]"));

    TPDFSeparationColorSpace plain;
    // Without OnResolve the references are still followed. The type 4 program halves the tint, so
    // tint 1 gives grey 0.5.
    plain.LoadFromArray(array);
    EXPECT_EQ(plain.ColorantName, "Gold");
    EXPECT_EQ(plain.AlternateName, "DeviceGray");
    plain.SetTint(1);
    EXPECT_EQ(plain.PostScript, "0.5 0.5 0.5 setrgbcolor");

    TPDFSeparationColorSpace callback;
    int calls = 0;
    callback.OnResolve = [&](TPDFIndRef* reference) -> TPDFObject* {
        ++calls;
        return reference->Resolve();
    };
    callback.LoadFromArray(array);
    // One call each for the colorant, alternate and function.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(callback.ColorantName, "Gold");
    ASSERT_NE(callback.TintTransform, nullptr);

    // Loading again clears what the last load found.
    callback.LoadFromArray(AsArray(objects.Parse("[/Separation]")), "X");
    EXPECT_EQ(callback.ColorantName, "");
    EXPECT_EQ(callback.AlternateName, "");
    EXPECT_EQ(callback.TintTransform, nullptr);
    EXPECT_EQ(callback.ResourceName, "X");
}

TEST(TPDFSeparationColorSpace, TheCacheKeepsExactTintsAndIsBounded) {
    Objects objects;
    TPDFSeparationColorSpace space;
    space.LoadFromArray(SeparationArray(objects, "/DeviceGray", "<< /FunctionType 2 /Domain [0 1] >>"));
    // The cache is keyed by the exact double, so repeating 0.3 adds nothing.
    space.SetTint(0.3);
    space.SetTint(0.3);
    EXPECT_EQ(space.CacheCount(), 1u);
    space.SetTint(0.30000000000000004);  // another tint, though its text is the same
    EXPECT_EQ(space.CacheCount(), 2u);
    EXPECT_EQ(space.PostScript, "0.3 0.3 0.3 setrgbcolor");
    // Back to 0.3, which hits its own entry and gives grey 0.3.
    space.SetTint(0.3);
    EXPECT_EQ(space.Color, PackColor(0.3, 0.3, 0.3));

    // Tints 1e-6 apart fill the cache to kColorCacheLimit + 1 entries, the most it holds.
    for (int i = 0; space.CacheCount() < kColorCacheLimit + 1; ++i) space.SetTint(0.5 + i * 1e-6);
    EXPECT_EQ(space.CacheCount(), kColorCacheLimit + 1);
    space.SetTint(0.9);  // the 1,002nd tint empties the cache first
    EXPECT_EQ(space.CacheCount(), 1u);
    EXPECT_EQ(space.Color, PackColor(0.9, 0.9, 0.9));
    EXPECT_THROW(space.SetTint(kNaN), EMathError);  // an exponential of no number is a fault
}

TEST(TPDFSeparationColorSpace, ArithmeticFaultsReachTheCaller) {
    Objects objects;
    TPDFSeparationColorSpace space;
    // /N -1 makes the transform x^-1. Tint 0 throws EMathError from 0^-1, and tint 0.5 gives 2 per
    // output, written unclamped.
    space.LoadFromArray(SeparationArray(objects, "/DeviceGray", "<< /FunctionType 2 /Domain [0 1] /N -1 >>"));
    EXPECT_THROW(space.SetTint(0), EMathError);
    space.SetTint(0.5);
    EXPECT_EQ(space.PostScript, "2 2 2 setrgbcolor");
}

// ---- DeviceN

TEST(TPDFDeviceNColorSpace, ColorantNames) {
    struct Case {
        std::string names, expected;
        int count;
    };
    // Names are joined with commas inside brackets, and the count follows the array's length. The
    // reference 40 0 R resolves to /Spot.
    for (const Case& c : {Case{"[/Cyan /Magenta]", "[Cyan,Magenta]", 2}, Case{"[/a /b 5]", "[a,b,]", 3},
                          Case{"[/a 5 /b]", "[a,b]", 3}, Case{"[]", "[]", 0}, Case{"[40 0 R /x]", "[Spot,x]", 2}}) {
        Objects objects;
        objects.Number(40, objects.Parse("/Spot"));
        TPDFDeviceNColorSpace space;
        space.LoadFromArray(AsArray(objects.Parse("[/DeviceN " + c.names + " /DeviceCMYK null]")), "N1");
        EXPECT_EQ(space.ColorantNames, c.expected) << c.names;
        EXPECT_EQ(space.ColorantCount, c.count) << c.names;
        EXPECT_EQ(space.AlternateName, "DeviceCMYK");
        EXPECT_EQ(space.ResourceName, "N1");
    }
    Objects objects;
    TPDFDeviceNColorSpace space;
    // The names are not an array, so nothing is read: the count is 0 and no alternate is named.
    space.LoadFromArray(AsArray(objects.Parse("[/DeviceN /Cyan /DeviceCMYK null]")));
    EXPECT_EQ(space.ColorantCount, 0);
    EXPECT_EQ(space.AlternateName, "");
}

TEST(TPDFDeviceNColorSpace, CMYKAlternate) {
    Objects objects;
    // The program pushes two zeros after the two inputs, so the CMYK is c, m, 0, 0.
    objects.Number(41, objects.Stream("<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] >>", "{ 0 0 }"));
    TPDFSimpleColorManager manager;  // accurate, as for a Separation's ink
    TPDFDeviceNColorSpace space(&manager);
    space.LoadFromArray(AsArray(objects.Parse("[/DeviceN [/Cyan /Magenta] /DeviceCMYK 41 0 R]")));
    auto throughManager = [&manager](double c, double m) {
        TPDFRGBValue rgb;
        manager.CMYKToRGB({c, m, 0, 0}, rgb);
        return manager.RGBToColor(rgb);
    };
    // 0.2 and 0.4 go through the manager's accurate CMYK, so the colour is not the simple
    // formula's 0.8, 0.6, 1.
    space.SetColor({0.2, 0.4});
    EXPECT_EQ(space.Color, throughManager(0.2, 0.4));
    EXPECT_NE(space.Color, PackColor(0.8, 0.6, 1));  // not the simple formula
    EXPECT_EQ(space.PostScript, "1 0.4 0 0 ([Cyan,Magenta]) findcmykcustomcolor 0.2 0.4 setcustomcolor");
    // The colour alone is the same, and is not cached.
    EXPECT_EQ(space.ColorOf({0.3, 0.4}), throughManager(0.3, 0.4));
    EXPECT_EQ(space.CacheCount(), 1u);
    // The wrong number of components keeps the defaults.
    space.SetColor({0.2});
    EXPECT_EQ(space.Color, 0);
    EXPECT_EQ(space.PostScript, "0.5 setgray");
    EXPECT_EQ(space.ColorOf({0.2}), 0);
    // Cached by the formatted components.
    space.SetColor({0.2, 0.4});
    // At three decimals 0.2001 prints as 0.2, so the PostScript text is unchanged.
    space.SetColor({0.2001, 0.4});
    EXPECT_EQ(space.CacheCount(), 2u);
    EXPECT_EQ(space.PostScript, "1 0.4 0 0 ([Cyan,Magenta]) findcmykcustomcolor 0.2 0.4 setcustomcolor");
}

TEST(TPDFDeviceNColorSpace, OtherAlternates) {
    struct Case {
        std::string alternate, program;
        TColor color;
        std::string postScript;
    };
    // With inputs 0.25 and 0.75, {0.5} appends a third output, and {2} gives blue 2, which is
    // clamped in Color but kept in the text. {pop} leaves 0.25 as grey, and (0.25 + 0.75) * 0.5 =
    // 0.5 gives 1 - 0.5 = 0.5. {1} yields only three outputs for CMYK, so the defaults stay.
    for (const Case& c :
         {Case{"/DeviceRGB", "{ 0.5 }", PackColor(0.25, 0.75, 0.5), "0.25 0.75 0.5 setrgbcolor"},
          Case{"/DeviceRGB", "{ 2 }", PackColor(0.25, 0.75, 1), "0.25 0.75 2 setrgbcolor"},
          Case{"[/Lab << >>]", "{ pop pop 100 0 0 }", 0xFFFFFF, "1 1 1 setrgbcolor"},
          // a grey alternate is grey, as a Separation's is (it was black)
          Case{"/DeviceGray", "{ pop }", PackColor(0.25, 0.25, 0.25), "0.25 0.25 0.25 setrgbcolor"},
          Case{"/DeviceGray", "{ add 0.5 mul 1 exch sub }", PackColor(0.5, 0.5, 0.5), "0.5 0.5 0.5 setrgbcolor"},
          Case{"/DeviceCMYK", "{ 1 }", 0, "0.5 setgray"}}) {
        Objects objects;
        // A grey alternate takes a one-output range, and the others take three.
        const std::string range = c.alternate == "/DeviceGray" ? "[0 1]" : "[0 1 0 1 0 1]";
        objects.Number(42, objects.Stream("<< /FunctionType 4 /Domain [0 1 0 1] /Range " + range + " >>", c.program));
        TPDFDeviceNColorSpace space;
        space.LoadFromArray(AsArray(objects.Parse("[/DeviceN [/a /b] " + c.alternate + " 42 0 R]")));
        EXPECT_EQ(space.ColorOf({0.25, 0.75}), c.color) << c.alternate << c.program;
        space.SetColor({0.25, 0.75});
        EXPECT_EQ(space.Color, c.color) << c.alternate << c.program;
        EXPECT_EQ(space.PostScript, c.postScript) << c.alternate << c.program;
    }
}

TEST(TPDFDeviceNColorSpace, The1002ndColourEmptiesTheCache) {
    Objects objects;
    objects.Number(43, objects.Stream("<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] >>", "{ 0 }"));
    TPDFDeviceNColorSpace space;
    space.LoadFromArray(AsArray(objects.Parse("[/DeviceN [/a /b] /DeviceRGB 43 0 R]")));
    // 1001 distinct colours, i / 1000 from 0 to 1, fill the cache.
    for (int i = 0; i < 1001; ++i) space.SetColor({i / 1000.0, 0});
    EXPECT_EQ(space.CacheCount(), 1001u);
    space.SetColor({0.5, 0});  // held: no new entry
    EXPECT_EQ(space.CacheCount(), 1001u);
    // A new colour when the cache is full empties it and then stores itself, leaving 1. The
    // program's 0 makes this RGB 0.5, 1, 0.
    space.SetColor({0.5, 1});
    EXPECT_EQ(space.CacheCount(), 1u);
    EXPECT_EQ(space.Color, PackColor(0.5, 1, 0));
}

}  // namespace
}  // namespace parch
