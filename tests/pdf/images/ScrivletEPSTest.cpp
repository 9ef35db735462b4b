/*
 * Tests the EPS writer by driving its canvas and image calls and reading back the text lines it
 * keeps. EpsLines copies those lines out, EpsBody cuts off the prolog and trailer, and
 * EpsImageData recovers an image's bytes by undoing ASCII85 and Flate on the line before that
 * image's "exch def". EpsReplay turns recorded call files and PNM pictures from the fixture folder
 * into the same calls a page would make. Some tests hand the saved file to ghostscript or a Python
 * oracle script through the oracle helpers, and the last test pins whole files by MD5. Each test
 * opens the document with BeginDocument, directly or through a replayed page line, before drawing.
 */
#include "pdf/images/ScrivletEPS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <sstream>

#include "base/NumberText.h"
#include "base/Streams.h"
#include "framework/graphics/Bitmap.h"
#include "pdf/core/ScrivletDigest.h"
#include "pdf/core/ScrivletFilters.h"
#include "platform/gdi/Bitmaps.h"
#include "tests/pdf/core/ToolOracle.h"

namespace parch {
namespace {

namespace fs = std::filesystem;

// Built from a macro that expands to a string literal, so the fixtures are found from any working
// directory.
const fs::path kEpsFixtures = fs::path(PARCH_SOURCE_DIR) / "tests/pdf/images/EPSFixtures";

// Copies the writer's line list into a vector so the std search and count algorithms can be used
// on it.
std::vector<std::string> EpsLines(const TPDFEPSExport& eps) {
    std::vector<std::string> lines;
    for (int i = 0; i < eps.Lines().GetCount(); ++i) lines.push_back(eps.Lines().Get(i));
    return lines;
}

// The lines after the prolog, up to the end-of-file line.
std::vector<std::string> EpsBody(const TPDFEPSExport& eps) {
    // If the end-of-prolog marker is missing the whole list comes back. If EndDocument was never
    // called, %%EOF is not found and the body runs to the last line, which the tests that skip
    // EndDocument rely on.
    std::vector<std::string> lines = EpsLines(eps);
    auto start = std::find(lines.begin(), lines.end(), "%%ScrivletLibrary-End");
    auto end = std::find(lines.begin(), lines.end(), "%%EOF");
    return start == lines.end() ? lines : std::vector<std::string>(start + 1, end);
}

// Counts whole lines that match exactly; a line that only contains the text does not count.
int EpsCount(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// A binary PPM (P6) or PGM (P5) file as a 24-bit bitmap.
std::unique_ptr<TBitmap> EpsLoadPnm(const fs::path& path) {
    // Parses a header of four whitespace-separated words: the magic, width, height and maximum
    // sample value.
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    file >> magic >> width >> height >> maximum;
    // Skips the single whitespace byte that must follow the maximum value before the raster
    // starts. The maximum is read only to move past it, and each sample is taken as one byte.
    file.get();
    // Anything other than P6 is read as one grey channel.
    const int channels = magic == "P6" ? 3 : 1;
    std::string data(static_cast<std::size_t>(width * height * channels), '\0');
    file.read(data.data(), static_cast<std::streamsize>(data.size()));
    auto bitmap = std::make_unique<TBitmap>(width, height, pf24bit);
    for (int y = 0; y < height; ++y) {
        BYTE* row = bitmap->ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const char* in = data.data() + (static_cast<std::size_t>(y * width + x)) * channels;
            // Bitmap rows hold blue, green, red, so the file's first sample goes to byte 2. A grey
            // sample is copied to all three: a P5 value of 90 gives 90, 90, 90.
            row[3 * x + 2] = static_cast<BYTE>(in[0]);
            row[3 * x + 1] = static_cast<BYTE>(in[channels == 3 ? 1 : 0]);
            row[3 * x] = static_cast<BYTE>(in[channels == 3 ? 2 : 0]);
        }
    }
    return bitmap;
}

// Replays a call list written by tools/make_eps_fixtures.py onto the writer, as the page
// renderer would make the calls.
void EpsReplay(const fs::path& callsFile, TPDFEPSExport& eps) {
    std::ifstream calls(callsFile);
    // In a void helper a failed ASSERT records a fatal failure and returns from this helper, not
    // from the test.
    ASSERT_TRUE(calls) << callsFile;
    std::string line;
    while (std::getline(calls, line)) {
        std::istringstream words(line);
        std::string op;
        words >> op;
        std::vector<double> n;
        if (op == "color") {
            // The rest of the line after the six characters of "color " is passed through as the
            // colour operator text.
            eps.SetColor(line.substr(6));
            continue;
        }
        if (op == "image") {
            std::string name, picture, word, maskFile;
            bool stencil = false;
            words >> name >> picture;
            while (words >> word) {
                if (word == "mask") words >> maskFile;
                if (word == "stencil") stencil = true;
            }
            auto bitmap = EpsLoadPnm(kEpsFixtures / picture);
            // Both bitmaps are freed at the end of this iteration, after PaintImage has returned.
            auto mask = maskFile.empty() ? nullptr : EpsLoadPnm(kEpsFixtures / maskFile);
            TPDFEPSImage image;
            image.Bitmap = bitmap.get();
            image.Mask = mask.get();
            image.Stencil = stencil;
            // A name of "-" becomes an empty name, which makes the writer number the image itself,
            // as the naming test shows.
            eps.PaintImage(image, name == "-" ? std::string() : name);
            continue;
        }
        // Every remaining word is read as a number; each operator below takes the count it needs
        // from the front of n.
        for (double value; words >> value;) n.push_back(value);
        // The short operators follow the PDF content-stream names. "quad" is a quadratic curve,
        // and "page" carries the four box numbers passed to BeginDocument.
        if (op == "page")
            eps.BeginDocument(n[0], n[1], n[2], n[3]);
        else if (op == "n")
            eps.NewPath();
        else if (op == "h")
            eps.ClosePath();
        else if (op == "s")
            eps.Stroke();
        else if (op == "f")
            eps.Fill(false);
        else if (op == "f*")
            eps.Fill(true);
        else if (op == "B")
            eps.FillAndStroke();
        else if (op == "W")
            eps.Clip(false);
        else if (op == "W*")
            eps.Clip(true);
        else if (op == "q")
            eps.SaveState();
        else if (op == "Q")
            eps.RestoreState();
        else if (op == "m")
            eps.MoveTo(n[0], n[1]);
        else if (op == "l")
            eps.LineTo(n[0], n[1]);
        else if (op == "c")
            eps.CurveTo(n[0], n[1], n[2], n[3], n[4], n[5]);
        else if (op == "v")
            eps.CurveToV(n[0], n[1], n[2], n[3]);
        else if (op == "y")
            eps.CurveToY(n[0], n[1], n[2], n[3]);
        else if (op == "quad")
            eps.QuadCurveTo(n[0], n[1], n[2], n[3]);
        else if (op == "cm")
            eps.ConcatMatrix(n[0], n[1], n[2], n[3], n[4], n[5]);
        else if (op == "w")
            eps.SetLineWidth(n[0]);
        else if (op == "J")
            eps.SetLineCap(static_cast<int>(n[0]));
        else if (op == "j")
            eps.SetLineJoin(static_cast<int>(n[0]));
        else if (op == "M")
            eps.SetMiterLimit(n[0]);
        else
            FAIL() << "unknown call: " << line;
    }
    // Closes the document after the last call, so a replayed writer always has its trailer.
    eps.EndDocument();
}

// Saves into the oracle's scratch area and returns the path, for tests that hand the file to
// outside tools.
std::string EpsSave(const TPDFEPSExport& eps, const std::string& fileName) {
    TMemoryStream stream;
    eps.SaveToStream(stream);
    return oracle::WriteScratchFile(fileName, stream.Bytes());
}

// PARCH_EXPORT_VIEW_FOLDER, when set, keeps the EPS file and both renderings there for viewing.
std::string EpsViewingPrefix(const std::string& name) {
    // Appended to the oracle command line: nothing when unset, otherwise a space and the quoted
    // target, which becomes one more argument.
    const char* folder = std::getenv("PARCH_EXPORT_VIEW_FOLDER");
    return folder == nullptr ? std::string() : " " + oracle::Quote((fs::path(folder) / name).string());
}

std::string EpsPython() {
    // Prefers the absolute interpreter path when it exists, otherwise leaves the lookup to PATH.
    return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// ---- Lines ----

TEST(EPSExport, HeaderHasTheBoxOutwardsAndTheCustomColourProcedures) {
    TPDFEPSExport eps;
    eps.BeginDocument(1.5, 2.5, 612.5, 791.25);
    eps.EndDocument();
    const std::vector<std::string> lines = EpsLines(eps);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "%!PS-Adobe-3.0 EPSF-3.0");
    // The box is widened to whole points: 1.5 becomes 1, 2.5 becomes 2, 612.5 becomes 613 and
    // 791.25 becomes 792.
    EXPECT_EQ(lines[1], "%%BoundingBox: 1 2 613 792");
    // The high-resolution box keeps the exact values.
    EXPECT_EQ(lines[2], "%%HiResBoundingBox: 1.5 2.5 612.5 791.25");
    EXPECT_EQ(
        EpsCount(lines, "/findcmykcustomcolor where { pop } { /findcmykcustomcolor { 5 array astore } def } ifelse"),
        1);
    EXPECT_EQ(lines.back(), "%%EOF");
}

// Each case runs on a fresh writer between BeginDocument and EndDocument, and the body must equal
// Expected exactly, so one stray line fails the case.
TEST(EPSExport, DrawingCallsGiveTheirLines) {
    struct Case {
        const char* What;
        std::function<void(TPDFEPSExport&)> Calls;
        std::vector<std::string> Expected;
    };
    const std::vector<Case> cases = {
        {"line widths",
         [](TPDFEPSExport& e) {
             e.SetLineWidth(0.5);
             e.SetLineWidth(2);
             // One third comes out at four decimals as 0.3333.
             e.SetLineWidth(1.0 / 3);
         },
         {"0.5 w", "2 w", "0.3333 w"}},
        {"path",
         [](TPDFEPSExport& e) {
             e.NewPath();
             e.MoveTo(1, 2);
             e.LineTo(-3.25, 4);
             e.ClosePath();
             e.Stroke();
         },
         {"n", "1 2 m", "-3.25 4 l", "h", "s"}},
        {"curves",
         [](TPDFEPSExport& e) {
             e.MoveTo(0, 0);
             e.CurveTo(1, 2, 3, 4, 5, 6);
             // The v form is written as c with cp ahead of its four numbers. The y form repeats
             // its end point as the second control point, so 13 14 appears twice.
             e.CurveToV(7, 8, 9, 10);
             e.CurveToY(11, 12, 13, 14);
         },
         {"0 0 m", "1 2 3 4 5 6 c", "cp 7 8 9 10 c", "11 12 13 14 13 14 c"}},
        {"quadratic from the current point",
         [](TPDFEPSExport& e) {
             e.MoveTo(0, 0);
             // The quadratic from (0,0) through (3,6) to (6,0) is raised to a cubic. The first
             // control point is 0 + 2/3 of (3,6), giving (2,4); the second is (6,0) + 2/3 of
             // (-3,6), giving (4,4).
             e.QuadCurveTo(3, 6, 6, 0);
         },
         {"0 0 m", "2 4 4 4 6 0 c"}},
        {"fills, clips, fill and stroke",
         [](TPDFEPSExport& e) {
             e.Fill(false);
             e.Fill(true);
             e.Clip(false);
             e.Clip(true);
             // The base-class Fill with no argument writes a plain f. FillAndStroke wraps the fill
             // in q and Q so that the path, which a fill uses up, is still there for s.
             static_cast<TPDFGenericCanvas&>(e).Fill();
             e.FillAndStroke();
         },
         {"f", "f*", "W", "W*", "f", "q", "f", "Q", "s"}},
        {"state",
         [](TPDFEPSExport& e) {
             // The matrix is written as a bracketed array before cm.
             e.ConcatMatrix(1, 0, 0, -1, 0.5, 792);
             e.SetLineCap(1);
             e.SetLineJoin(2);
             e.SetMiterLimit(10);
         },
         {"[ 1 0 0 -1 0.5 792 ] cm", "1 J", "2 j", "10 M"}},
        {"a first fill of pure green is written",
         [](TPDFEPSExport& e) { e.SetColor("0 1 0 setrgbcolor"); },
         {"0 1 0 setrgbcolor"}},
        {"the same colour twice is written once",
         [](TPDFEPSExport& e) {
             // Repeats are detected on the colour text, so the second identical red writes
             // nothing, while a different operator is written.
             e.SetColor("1 0 0 setrgbcolor");
             e.SetColor("1 0 0 setrgbcolor");
             e.SetColor("0.5 setgray");
         },
         {"1 0 0 setrgbcolor", "0.5 setgray"}},
        {"after Q the colour of the matching q counts as written",
         [](TPDFEPSExport& e) {
             // Q brings back the colour that was current at the matching q. Red then counts as
             // written and is skipped, and blue must be written again.
             e.SetColor("1 0 0 setrgbcolor");
             e.SaveState();
             e.SetColor("0 0 1 setrgbcolor");
             e.RestoreState();
             e.SetColor("1 0 0 setrgbcolor");
             e.SetColor("0 0 1 setrgbcolor");
         },
         {"1 0 0 setrgbcolor", "q", "0 0 1 setrgbcolor", "Q", "0 0 1 setrgbcolor"}},
    };
    for (const Case& c : cases) {
        TPDFEPSExport eps;
        eps.BeginDocument(0, 0, 100, 100);
        c.Calls(eps);
        eps.EndDocument();
        EXPECT_EQ(EpsBody(eps), c.Expected) << c.What;
    }
}

// Numbers take a quick integer path; whatever the value, they must read as the PDF syntax
// writes numbers at four decimals (halves, tiny, negative, large and odd values).
TEST(EPSExport, NumbersAreWrittenAsThePdfNumberTextAtFourDecimals) {
    // Edge values sit on the four-decimal rounding boundary (0.00005, 0.99995), at huge
    // magnitudes, at a negative zero and at a tiny 1e-300. 2000 pseudo-random values follow.
    std::vector<double> values = {0,       -0.0,      0.00004,  -0.00004, 0.00005, -0.00005, 0.00015, 1.00005,
                                  2.5e-5,  0.12345,   -0.12355, 612.5,    1e9,     -3.5e12,  1e20,    123456.78905,
                                  0.99995, -0.999949, 4.35,     1.0 / 3,  2.0 / 3, 1e-300};
    std::uint32_t noise = 99;
    for (int i = 0; i < 2000; ++i) {
        // A linear congruential step with a fixed seed, so the list is the same on every run.
        noise = noise * 1664525u + 1013904223u;
        const double scale = (i % 3 == 0) ? 1e-3 : (i % 3 == 1) ? 1 : 1e4;
        // Maps the noise into [-0.5, 0.5) and scales it by 1e-3, 1 or 1e4 in turn, giving values
        // up to about 0.0005, 0.5 and 5000 in size.
        values.push_back((static_cast<double>(noise) / 4294967296.0 - 0.5) * scale);
    }
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 10, 10);
    // Without EndDocument each width is one body line, so line i must match value i.
    for (const double value : values) eps.SetLineWidth(value);
    const std::vector<std::string> body = EpsBody(eps);
    ASSERT_EQ(body.size(), values.size());
    // The writer's own number formatting is compared against FloatToPDFStr at four decimals for
    // each value.
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(body[i], FloatToPDFStr(4, values[i]) + " w") << std::to_string(values[i]);
}

TEST(EPSExport, CustomColoursAreListedBeforeTheEndOfComments) {
    // A is set twice and B once, yet each name must appear once. The colours are given after
    // BeginDocument, while the lists sit in the header, so the header is completed after the
    // drawing calls. The %%+ lines continue the comment above them.
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 10, 10);
    eps.SetColor("0 0.5 1 0 (A) findcmykcustomcolor 0.3 setcustomcolor");
    eps.SetColor("1 0 0 0 (B) findcmykcustomcolor 1 setcustomcolor");
    eps.SetColor("0 0.5 1 0 (A) findcmykcustomcolor 0.3 setcustomcolor");
    eps.EndDocument();
    const std::vector<std::string> lines = EpsLines(eps);
    const auto end = std::find(lines.begin(), lines.end(), "%%EndComments");
    ASSERT_GE(end - lines.begin(), 4);
    EXPECT_EQ(std::vector<std::string>(end - 4, end),
              (std::vector<std::string>{"%%DocumentCustomColors: (A)", "%%+ (B)", "%%CMYKCustomColor: 0 0.5 1 0 (A)",
                                        "%%+ 1 0 0 0 (B)"}));
}

// The prolog's own custom-colour procedures, for interpreters that lack them: run under other
// names in ghostscript (which has its own), they must set the colour's CMYK scaled by the tint.
TEST(EPSExport, PrologCustomColoursScaleTheCmykByTheTint) {
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 10, 10);
    std::string program;
    // Only the prolog lines that test for the custom-colour procedures are kept as the program.
    for (const std::string& line : EpsLines(eps))
        if (line.find("customcolor where") != std::string::npos) program += line + "\n";
    ASSERT_FALSE(program.empty());
    // The rename also changes the name inside each "where" test, so ghostscript's built-ins are
    // not found and the prolog's own definitions run. The search resumes after the inserted text.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"findcmykcustomcolor", "ownfindcmyk"},
                                   {"setcustomcolor", "ownsetcustom"}})
        for (std::size_t at = 0; (at = program.find(from, at)) != std::string::npos; at += to.size())
            program.replace(at, from.size(), to);
    // CMYK 0.2 0.4 0.6 0.8 at tint 0.5 should give 0.1 0.2 0.3 0.4, printed times 100 and rounded
    // as "10 20 30 40 ".
    program +=
        "0.2 0.4 0.6 0.8 (Shade) ownfindcmyk 0.5 ownsetcustom currentcmykcolor 4 array astore "
        "{ 100 mul round cvi =only ( ) print } forall\n";
    const std::string file = oracle::WriteScratchFile("customcolour.ps", program);
    // No display device is opened and only the printed numbers reach the output. Errors are merged
    // into Output, so any error also fails the comparison.
    const oracle::ToolResult result =
        oracle::RunCommand("gs -q -dNODISPLAY -dSAFER -dBATCH -dNOPAUSE " + oracle::Quote(file) + " 2>&1");
    EXPECT_EQ(result.Output, "10 20 30 40 ");
}

// ---- Images ----

// A 4 x 2 picture of distinct colours in several pixel formats.
struct EpsPicture {
    // Eight colours, one for each pixel of the full picture at index y * 4 + x.
    static constexpr int kWidth = 4, kHeight = 2;
    static RGBQUAD Colour(int index) {
        static const RGBQUAD colours[] = {{0, 0, 0, 0},   {255, 255, 255, 0}, {0, 0, 255, 0},    {0, 255, 0, 0},
                                          {255, 0, 0, 0}, {40, 80, 120, 0},   {200, 100, 50, 0}, {7, 9, 11, 0}};
        return colours[index];
    }
    // Indices of a two-colour picture for the one-bit form.
    static int Bit(int x, int y) { return (x + y) % 2; }

    static std::unique_ptr<TBitmap> Make(TPixelFormat format, bool twoColours) {
        auto bitmap = std::make_unique<TBitmap>(kWidth, kHeight, format);
        GdiBitmap* bits = ResolveHandle(bitmap->Handle());
        // Paletted forms get their first table entries set to the colours, so index i shows
        // Colour(i). The loop is bounded by the table size, which covers the two-entry one-bit
        // table.
        if (bits->IsPaletted())
            for (int i = 0; i < 8 && i < static_cast<int>(bits->ColorTable().size()); ++i)
                bits->ColorTable()[i] = Colour(i);
        for (int y = 0; y < kHeight; ++y) {
            BYTE* row = bitmap->ScanLine(y);
            for (int x = 0; x < kWidth; ++x) {
                const int index = twoColours ? Bit(x, y) : y * kWidth + x;
                const RGBQUAD c = Colour(index);
                switch (format) {
                    // All four pixels sit in the first byte with pixel x at bit 7 - x. A row of 0,
                    // 1, 0, 1 gives 0x50.
                    case pf1bit: row[0] = static_cast<BYTE>(row[0] | (index << (7 - x))); break;
                    case pf8bit: row[x] = static_cast<BYTE>(index); break;
                    // 24-bit rows are stored blue, green, red.
                    case pf24bit: row[3 * x] = c.rgbBlue, row[3 * x + 1] = c.rgbGreen, row[3 * x + 2] = c.rgbRed; break;
                    // The 32-bit form adds a fully opaque fourth byte.
                    default:
                        row[4 * x] = c.rgbBlue, row[4 * x + 1] = c.rgbGreen, row[4 * x + 2] = c.rgbRed,
                                row[4 * x + 3] = 255;
                        break;
                }
            }
        }
        return bitmap;
    }
};

// The red-green-blue bytes of the image data the writer defined.
std::string EpsImageData(const TPDFEPSExport& eps, const std::string& streamName) {
    // Reads the encoded text on the line just before "/<name> exch def". It returns empty when
    // that line is missing or is the first line.
    const std::vector<std::string> lines = EpsLines(eps);
    const auto def = std::find(lines.begin(), lines.end(), "/" + streamName + " exch def");
    if (def == lines.end() || def == lines.begin()) return {};
    // ASCII85 is undone first, then Flate, giving the raw bytes.
    return FlateDecompressStr(ASCII85DecodeStr(*(def - 1)));
}

TEST(EPSExport, ImagesOfEveryDepthAndEncodedImagesGiveTheSameColours) {
    struct Case {
        const char* What;
        TPixelFormat Format;
        bool TwoColours;
        bool Encoded;
    };
    // The same colours must come out, in red-green-blue order, whatever form the picture was given
    // in. The one-bit form joins only in the two-colour round, since a bit holds just two indices.
    for (const bool twoColours : {false, true}) {
        std::string expected;
        // Expected bytes run row by row from the top, red, green, blue for each pixel.
        for (int y = 0; y < EpsPicture::kHeight; ++y)
            for (int x = 0; x < EpsPicture::kWidth; ++x) {
                const RGBQUAD c = EpsPicture::Colour(twoColours ? EpsPicture::Bit(x, y) : y * EpsPicture::kWidth + x);
                expected += {static_cast<char>(c.rgbRed), static_cast<char>(c.rgbGreen), static_cast<char>(c.rgbBlue)};
            }
        std::vector<Case> cases = {{"8-bit", pf8bit, twoColours, false},
                                   {"24-bit", pf24bit, twoColours, false},
                                   {"32-bit", pf32bit, twoColours, false},
                                   {"BMP data without a bitmap", pf24bit, twoColours, true}};
        if (twoColours) cases.push_back({"1-bit", pf1bit, true, false});
        for (const Case& c : cases) {
            auto bitmap = EpsPicture::Make(c.Format, c.TwoColours);
            TStringStream bmp;
            // Only the encoded case saves the picture as BMP bytes; for the others bmp stays empty
            // and so does Encoded.
            if (c.Encoded) bitmap->SaveToStream(bmp);
            TBitmap freed;
            TPDFEPSImage image;
            // The encoded case points at an empty bitmap, so the colours can only come from the
            // BMP bytes.
            image.Bitmap = c.Encoded ? &freed : bitmap.get();
            image.Encoded = bmp.DataString();
            TPDFEPSExport eps;
            eps.BeginDocument(0, 0, 10, 10);
            eps.PaintImage(image, "Im");
            EXPECT_EQ(EpsImageData(eps, "datastreamforIm"), expected) << c.What;
            const std::vector<std::string> body = EpsBody(eps);
            // The declared width and a single image call must be the same for every form.
            EXPECT_EQ(EpsCount(body, "/Width 4 def"), 1) << c.What;
            EXPECT_EQ(EpsCount(body, "ImageDataDictionaryforIm image"), 1) << c.What;
        }
    }
}

// A photograph-sized image gives many lines of data; they must decode to the pixels and stay
// within the 255 characters a PostScript line may have.
TEST(EPSExport, LongImageDataDecodesAndKeepsItsLinesShort) {
    // 150 by 150 pixels give 67,500 bytes of data.
    constexpr int kSide = 150;
    TBitmap bitmap(kSide, kSide, pf24bit);
    std::string expected;
    std::uint32_t noise = 7;
    for (int y = 0; y < kSide; ++y) {
        BYTE* row = bitmap.ScanLine(y);
        for (int x = 0; x < kSide; ++x) {
            noise = noise * 1664525u + 1013904223u;
            // Noise in the top half, black below: incompressible data and long runs.
            const BYTE red = y < kSide / 2 ? static_cast<BYTE>(noise >> 24) : 0;
            // Three different bytes of one generator step give the three channels.
            const BYTE green = y < kSide / 2 ? static_cast<BYTE>(noise >> 16) : 0;
            const BYTE blue = y < kSide / 2 ? static_cast<BYTE>(noise >> 8) : 0;
            row[3 * x] = blue, row[3 * x + 1] = green, row[3 * x + 2] = red;
            expected += {static_cast<char>(red), static_cast<char>(green), static_cast<char>(blue)};
        }
    }
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 10, 10);
    // The pointer overload, with no mask.
    eps.PaintImage(&bitmap, nullptr, "Big");
    EXPECT_EQ(EpsImageData(eps, "datastreamforBig"), expected);
    TMemoryStream file;
    eps.SaveToStream(file);
    std::istringstream lines(file.Bytes());
    std::size_t longest = 0, count = 0;
    for (std::string line; std::getline(lines, line); ++count) longest = std::max(longest, line.size());
    // More than 100 lines shows the data was split into many lines, and none may exceed 255
    // characters.
    EXPECT_GT(count, 100u);
    EXPECT_LE(longest, 255u);
}

// Photographs hardly compress and are stored after a first stretch; flat pictures compress. One
// compressor serves the page's images in turn, so whichever way one went, the next starts afresh.
TEST(EPSExport, ImagesAreCompressedOrStoredEachOnItsOwnMerits) {
    // 120 by 120 by 3 channels is 43,200 bytes.
    static constexpr int kSide = 120;  // 43,200 bytes of data, well past the first stretch
    const auto picture = [](bool noisy, std::string& rgb) {
        auto bitmap = std::make_unique<TBitmap>(kSide, kSide, pf24bit);
        std::uint32_t noise = 11;
        rgb.clear();
        for (int y = 0; y < kSide; ++y) {
            BYTE* row = bitmap->ScanLine(y);
            for (int x = 0; x < kSide; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const BYTE red = noisy ? static_cast<BYTE>(noise >> 24) : 200;
                const BYTE green = noisy ? static_cast<BYTE>(noise >> 16) : 30;
                const BYTE blue = noisy ? static_cast<BYTE>(noise >> 8) : 90;
                row[3 * x] = blue, row[3 * x + 1] = green, row[3 * x + 2] = red;
                rgb += {static_cast<char>(red), static_cast<char>(green), static_cast<char>(blue)};
            }
        }
        return bitmap;
    };
    // Each order puts each kind of picture after the other kind, so a compressor left in the wrong
    // state would show on the next image.
    const std::vector<std::vector<bool>> orders = {{true, false, true}, {false, true, false}};
    for (const std::vector<bool>& order : orders) {
        TPDFEPSExport eps;
        eps.BeginDocument(0, 0, 10, 10);
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < order.size(); ++i) {
            expected.emplace_back();
            // The bitmap is destroyed at the end of each iteration but its data is checked later,
            // so PaintImage must already hold what it needs.
            const auto bitmap = picture(order[i], expected.back());
            eps.PaintImage(bitmap.get(), nullptr, "P" + std::to_string(i));
        }
        const std::vector<std::string> lines = EpsLines(eps);
        for (std::size_t i = 0; i < order.size(); ++i) {
            const std::string name = "datastreamforP" + std::to_string(i);
            const std::string what = (order[i] ? "noisy picture " : "flat picture ") + std::to_string(i);
            EXPECT_EQ(EpsImageData(eps, name), expected[i]) << what;
            const auto def = std::find(lines.begin(), lines.end(), "/" + name + " exch def");
            ASSERT_NE(def, lines.end()) << what;
            // At 43,200 bytes, noisy text must stay under 54,000 + 2,160 = 56,160 characters, and
            // flat text under 14,400.
            const std::size_t text = (def - 1)->size();
            // ASCII85 writes 5 characters for 4 bytes; stored blocks add a few bytes each.
            if (order[i])
                EXPECT_LT(text, expected[i].size() * 5 / 4 + expected[i].size() / 20) << what;
            else
                EXPECT_LT(text, expected[i].size() / 3) << what;
        }
    }
}

// Only Encoded is set, so the pixels can only come from the PNG bytes.
TEST(EPSExport, PngDataStandsInForAFreedBitmap) {
    // A 2 x 1 PNG: red, blue.
    const std::string png = oracle::FromHex(
        "89504e470d0a1a0a0000000d49484452000000020000000108020000007b40e8dd0000000f49444154789c63f8cfc0c0c0f01f"
        "00070001ff7e08b1d00000000049454e44ae426082");
    TPDFEPSImage image;
    image.Encoded = png;
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 10, 10);
    eps.PaintImage(image, "P");
    EXPECT_EQ(EpsImageData(eps, "datastreamforP"), std::string("\xff\x00\x00\x00\x00\xff", 6));
}

TEST(EPSExport, ImagesWithoutPixelsAreLeftOut) {
    TBitmap empty;
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 10, 10);
    eps.PaintImage(&empty, nullptr, "A");
    eps.PaintImage(nullptr, nullptr, "B");
    // Three ways to give no pixels: an empty bitmap, no bitmap at all, and encoded bytes that are
    // not a picture. None may leave a line in the body.
    eps.PaintImage(TPDFEPSImage{nullptr, "not an image", nullptr, false}, "C");
    eps.EndDocument();
    EXPECT_EQ(EpsBody(eps), std::vector<std::string>{});
}

TEST(EPSExport, AMaskedImageDefinesATwiceAsLargeOneBitMaskOnce) {
    auto picture = std::make_unique<TBitmap>(100, 50, pf24bit);
    // Left half opaque, right half transparent.
    auto mask = std::make_unique<TBitmap>(100, 50, pf24bit);
    // 150 bytes are the first 50 of the 100 pixels at three bytes each, so the left half is white.
    for (int y = 0; y < 50; ++y) std::memset(mask->ScanLine(y), 0xFF, 150);
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 10, 10);
    eps.PaintImage(picture.get(), mask.get(), "M");
    // Painting twice under one name defines the mask once but draws twice.
    eps.PaintImage(picture.get(), mask.get(), "M");
    const std::vector<std::string> body = EpsBody(eps);
    EXPECT_EQ(EpsCount(body, "/maskstreamforM exch def"), 1);
    // The mask is at twice the picture's size, 200 by 100. Its matrix flips rows top-down and
    // Decode [1 0] swaps the sense of the bits.
    EXPECT_EQ(EpsCount(body, "/Width 200 def"), 1);
    EXPECT_EQ(EpsCount(body, "/Height 100 def"), 1);
    EXPECT_EQ(EpsCount(body, "/ImageMatrix [ 200 0 0 -100 0 100 ] def"), 1);
    EXPECT_EQ(EpsCount(body, "/Decode [ 1 0 ] def"), 1);
    EXPECT_EQ(EpsCount(body, "MaskedImageDictionaryforM image"), 2);
    // Opaque pixels are the 1 bits: 25 bytes of ones then 25 of zeros in every row.
    const std::string bits = EpsImageData(eps, "maskstreamforM");
    // 200 bits per row are 25 bytes, over 100 rows.
    ASSERT_EQ(bits.size(), 25u * 100);
    for (int row = 0; row < 100; ++row) {
        // The opaque half covers 100 bits, or 12.5 bytes. Byte 12 holds both halves and is left
        // unchecked, while bytes 13 to 24 are zeros.
        EXPECT_EQ(bits.substr(row * 25u, 12), std::string(12, '\xff')) << row;
        EXPECT_EQ(bits.substr(row * 25u + 13, 12), std::string(12, '\0')) << row;
    }
}

TEST(EPSExport, AnImageWithoutAMaskIsOfTypeOneOnly) {
    auto picture = EpsPicture::Make(pf24bit, false);
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 10, 10);
    eps.PaintImage(picture.get(), nullptr, "I");
    const std::vector<std::string> body = EpsBody(eps);
    EXPECT_EQ(EpsCount(body, "/ImageType 1 def"), 1);
    EXPECT_EQ(EpsCount(body, "/ImageType 3 def"), 0);
}

TEST(EPSExport, StencilsPaintTheirLightPixelsWithImagemask) {
    // A one-bit, two-colour picture painted as a stencil.
    auto shape = EpsPicture::Make(pf1bit, true);
    TPDFEPSImage image;
    image.Bitmap = shape.get();
    image.Stencil = true;
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 10, 10);
    eps.PaintImage(image, "S");
    const std::vector<std::string> body = EpsBody(eps);
    EXPECT_EQ(EpsCount(body, "StencilDictionaryforS imagemask"), 1);
    EXPECT_EQ(EpsCount(body, "/BitsPerComponent 1 def"), 1);
    // imagemask paints with the current colour, so no colour space is set.
    EXPECT_EQ(EpsCount(body, "/DeviceRGB setcolorspace"), 0);
    // Rows 0101 and 1010, white being index 1.
    EXPECT_EQ(EpsImageData(eps, "datastreamforS"), std::string("\x50\xa0", 2));
}

TEST(EPSExport, ImageNamesAreSafeAndUnnamedImagesNeverShareData) {
    auto picture = EpsPicture::Make(pf24bit, false);
    TPDFEPSExport eps;
    eps.BeginDocument(0, 0, 10, 10);
    // Unnamed images are numbered in order, _Image1 then _Image2, so two calls never share data.
    eps.PaintImage(picture.get(), nullptr, "");
    eps.PaintImage(picture.get(), nullptr, "");
    eps.PaintImage(picture.get(), nullptr, "7 0 R/(x)");
    eps.PaintImage(picture.get(), nullptr, "12.0.R");
    const std::vector<std::string> body = EpsBody(eps);
    EXPECT_EQ(EpsCount(body, "/datastreamfor_Image1 exch def"), 1);
    EXPECT_EQ(EpsCount(body, "/datastreamfor_Image2 exch def"), 1);
    // Each space, slash or parenthesis becomes an underscore and two hex digits: space is _20, /
    // is _2F, ( is _28 and ) is _29. Letters, digits and dots stay as they are.
    EXPECT_EQ(EpsCount(body, "/datastreamfor7_200_20R_2F_28x_29 exch def"), 1);
    EXPECT_EQ(EpsCount(body, "/datastreamfor12.0.R exch def"), 1);
}

// ---- Against outside renderers ----

struct EpsDrawing {
    const char* Name;
};

// Lets gtest print a parameter by its name in failure messages.
void PrintTo(const EpsDrawing& drawing, std::ostream* out) {
    *out << drawing.Name;
}

class EPSDrawings : public ::testing::TestWithParam<EpsDrawing> {};

// ghostscript's rendering of what the writer made from the calls against pdftoppm's rendering
// of the same drawing as a PDF page; the bounding box holds what ghostscript draws.
TEST_P(EPSDrawings, RenderAsThePdfPage) {
    const std::string name = GetParam().Name;
    TPDFEPSExport eps;
    EpsReplay(kEpsFixtures / (name + ".calls"), eps);
    const std::string file = EpsSave(eps, name + ".eps");
    // When the viewing folder is set, the EPS file is copied there as well.
    if (const char* folder = std::getenv("PARCH_EXPORT_VIEW_FOLDER"))
        fs::copy_file(file, fs::path(folder) / (name + ".eps"), fs::copy_options::overwrite_existing);
    const oracle::ToolResult result = oracle::RunCommand(
        EpsPython() + " " + PARCH_SOURCE_DIR "/tools/export_oracle.py eps " + oracle::Quote(file) + " " +
        oracle::Quote((kEpsFixtures / (name + ".pdf")).string()) + EpsViewingPrefix(name) + " 2>&1");
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
}

// Each fixture's name also names its test case.
INSTANTIATE_TEST_SUITE_P(Fixtures, EPSDrawings,
                         ::testing::Values(EpsDrawing{"paths"}, EpsDrawing{"colours"}, EpsDrawing{"images"}),
                         [](const ::testing::TestParamInfo<EpsDrawing>& info) { return std::string(info.param.Name); });

TEST(EPSExport, ABoxOffTheGridHoldsTheWholeDrawing) {
    TPDFEPSExport eps;
    EpsReplay(kEpsFixtures / "box.calls", eps);
    // box.calls places the drawing off whole points, and the box must be widened outwards to 1 2
    // 121 81.
    EXPECT_EQ(EpsLines(eps)[1], "%%BoundingBox: 1 2 121 81");
    const std::string file = EpsSave(eps, "box.eps");
    // The same script in bbox mode checks the saved file against its bounding box.
    const oracle::ToolResult result = oracle::RunCommand(
        EpsPython() + " " + PARCH_SOURCE_DIR "/tools/export_oracle.py bbox " + oracle::Quote(file) + " 2>&1");
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
}

// ---- Output pinned ----

// Pictures of every depth the writer reads, large enough that their compressed data runs over
// several deflate blocks and many text lines: noise, gradients and flat stretches, a soft mask
// of graded opacity and a stencil.
void EpsPaintPinnedPictures(TPDFEPSExport& eps) {
    std::uint32_t noise = 2024;
    const auto next = [&noise] { return static_cast<BYTE>((noise = noise * 1664525u + 1013904223u) >> 24); };
    // Rows cycle in bands of 40: ten rows of a byte ramp i * 3 + y that wraps at 256, five rows of
    // zeros, then 25 rows of noise.
    const auto fill = [&](TBitmap& bitmap, int bytesPerRow) {
        for (int y = 0; y < bitmap.Height(); ++y) {
            BYTE* row = bitmap.ScanLine(y);
            for (int i = 0; i < bytesPerRow; ++i)
                row[i] = y % 40 < 10 ? static_cast<BYTE>(i * 3 + y) : y % 40 < 15 ? BYTE{0} : next();
        }
    };
    // 32-bit, 8-bit and 1-bit pictures of odd sizes; the 1-bit rows of 333 pixels fill (333 + 7) /
    // 8 = 42 bytes.
    TBitmap photo(320, 200, pf24bit), wide(150, 90, pf32bit), paletted(203, 120, pf8bit), bits(333, 50, pf1bit);
    fill(photo, 3 * 320);
    fill(wide, 4 * 150);
    fill(paletted, 203);
    fill(bits, (333 + 7) / 8);
    // Table entry i gets blue i, green 255 - i and red i * 7, each cut to a byte.
    if (GdiBitmap* table = ResolveHandle(paletted.Handle()))
        for (std::size_t i = 0; i < table->ColorTable().size(); ++i)
            table->ColorTable()[i] =
                RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), 0};
    TBitmap masked(160, 100, pf24bit), mask(160, 100, pf24bit);
    fill(masked, 3 * 160);
    // A graded grey mask, x * 2 + y / 3 capped at 255; for example x 100 and y 60 gives 220.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) std::memset(mask.ScanLine(y) + 3 * x, std::min(255, x * 2 + y / 3), 3);
    TBitmap stencil(97, 61, pf24bit);
    fill(stencil, 3 * 97);
    eps.BeginDocument(0, 0, 612, 792);
    eps.PaintImage(&photo, nullptr, "Photo");
    eps.PaintImage(&wide, nullptr, "Wide");
    eps.PaintImage(&paletted, nullptr, "Paletted");
    eps.PaintImage(&bits, nullptr, "Bits");
    eps.PaintImage(&masked, &mask, "Masked");
    // Aggregate order as in the empty-image test: bitmap, encoded bytes, mask, stencil flag.
    eps.PaintImage(TPDFEPSImage{&stencil, {}, nullptr, true}, "Stencil");
    // Photo is painted again under the same name after the other pictures.
    eps.PaintImage(&photo, nullptr, "Photo");
    eps.EndDocument();
}

// The files the writer makes are pinned byte for byte, so that work on its speed cannot change
// a byte of them unnoticed.
TEST(EPSExport, FilesStayByteForByteTheSame) {
    struct Case {
        const char* What;
        std::function<void(TPDFEPSExport&)> Draw;
        const char* MD5;
    };
    const auto replay = [](const char* name) {
        return [name](TPDFEPSExport& eps) { EpsReplay(kEpsFixtures / name, eps); };
    };
    // Any change in number text, line splitting or compressed bytes changes the hash.
    const Case cases[] = {
        {"paths", replay("paths.calls"), "421ebbd28b481a707a2fe15535ea23e7"},
        {"colours", replay("colours.calls"), "0062cf020bf121257a64ed0b04d1c504"},
        {"images", replay("images.calls"), "dce3855189a77e1d8e46de904a632e25"},
        {"pictures of every depth", EpsPaintPinnedPictures, "f009b7a91400329acb82c497bebedbe1"},
    };
    for (const Case& c : cases) {
        TPDFEPSExport eps;
        c.Draw(eps);
        TMemoryStream file;
        eps.SaveToStream(file);
        // The hash covers the whole saved file, prolog and trailer included.
        EXPECT_EQ(MD5ToHex(MD5OfString(file.Bytes())), c.MD5) << c.What;
    }
}

}  // namespace
}  // namespace parch
