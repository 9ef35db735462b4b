/*
 * Checks ConvertExtractedImages and the rules it uses. It takes the engine's tmp-NNN scratch files
 * in their numbered order and saves each in the requested or kind-dependent format. Each name is
 * built from the prefix, the input's base name, the page and a counter that starts at 1 each pass.
 * The pass deletes the scratch files it took and reports failures through a line printer. Pnm
 * writes files as the engine does, Inspect reads the saved files back through FreeImage, and
 * ExtractedImageConverter is also driven step by step, as while the engine runs.
 */
#include "cli/ImageConversion.h"

#include "platform/os/Files.h"
#include "tests/cli/FreeImageReference.h"
#include "tests/platform/os/ScratchDir.h"

#include "platform/os/Process.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <csignal>

namespace parch {
namespace {

// Scratch files as the image engine writes them: binary PNM, colour, grey (8 or 16 bits) or
// one bit per pixel.
std::string Pnm(char kind, unsigned width, unsigned height, int maxValue = 255) {
    // One-bit rows pack eight pixels a byte, rounded up, and have no maximum line; other kinds
    // have one or three samples, two bytes each above 255. For example, a 9x5 one-bit picture
    // gives 2 x 5 = 10 bytes, and 42x34 grey at 65535 gives 42 x 34 x 2 = 2856.
    std::string header = std::string("P") + kind + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    std::size_t size = 0;
    if (kind == '4') {
        size = (width + 7) / 8 * height;
    } else {
        header += std::to_string(maxValue) + "\n";
        size = std::size_t{width} * height * (kind == '6' ? 3 : 1) * (maxValue > 255 ? 2 : 1);
    }
    std::string pixels(size, '\0');
    // The pattern wraps through the byte range, so pixels vary while every run writes the same
    // files.
    for (std::size_t i = 0; i < size; ++i) pixels[i] = static_cast<char>(i * 37);
    return header + pixels;
}

struct SavedImage {
    FREE_IMAGE_FORMAT Format = FIF_UNKNOWN;
    unsigned Width = 0, Height = 0, DotsPerMeter = 0;
};

// The type is found from the file's content, not its extension; a file FreeImage cannot load
// leaves width and height at 0, which the width checks then catch.
SavedImage Inspect(const std::string& path) {
    SavedImage result;
    result.Format = FreeImage_GetFileType(path.c_str(), 0);
    if (FIBITMAP* dib = FreeImage_Load(result.Format, path.c_str(), 0)) {
        result.Width = FreeImage_GetWidth(dib);
        result.Height = FreeImage_GetHeight(dib);
        result.DotsPerMeter = FreeImage_GetDotsPerMeterX(dib);
        EXPECT_EQ(FreeImage_GetDotsPerMeterY(dib), result.DotsPerMeter);
        FreeImage_Unload(dib);
    }
    return result;
}

class ImageConversionTest : public ::testing::Test {
protected:
    RunParameters Params(const std::string& format = "", const std::string& filter = "") const {
        RunParameters p;
        p.TextMode = false;
        p.InputPath = "/in/report.pdf";
        p.OutputFolder = out_.Path();
        p.ImageFormat = format;
        p.SizeFilter = filter;
        return p;
    }
    bool Convert(const RunParameters& p, std::int32_t page = 0) {
        // Cleared first so each pass's lines are compared alone; lines end with \r\n here, so
        // every expected line carries it.
        log_.clear();
        return ConvertExtractedImages(p, scratch_.Path(), page,
                                      [this](std::string_view line) { (log_ += line) += "\r\n"; });
    }
    std::vector<std::string> Outputs() const { return ListFiles(out_.Path(), "*.*"); }

    test::ScratchDir scratch_, out_;
    std::string log_;
};

TEST_F(ImageConversionTest, DefaultFormatFollowsTheScratchFileKind) {
    scratch_.Write("tmp-000.ppm", Pnm('6', 12, 10));
    scratch_.Write("tmp-001.pbm", Pnm('4', 9, 5));
    scratch_.Write("tmp-002.pgm", Pnm('5', 7, 7));
    scratch_.Write("other.ppm", Pnm('6', 3, 3));
    ASSERT_TRUE(Convert(Params()));
    // ppm becomes JPEG, pbm and pgm become BMP; other.ppm is not the engine's, so it takes no
    // number and stays.
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"report-1.jpg", "report-2.bmp", "report-3.bmp"}));
    EXPECT_EQ(Inspect(out_.Path() + "report-1.jpg").Format, FIF_JPEG);
    EXPECT_EQ(Inspect(out_.Path() + "report-2.bmp").Width, 9u);
    EXPECT_EQ(ListFiles(scratch_.Path(), "tmp-*.*").size(), 0u);
    EXPECT_TRUE(FileExists(scratch_.Path() + "other.ppm"));  // not the engine's
}

// The engine's plain pictures are written without FreeImage in their default formats and as
// forced JPEG or BMP; the files must not change.
TEST_F(ImageConversionTest, PlainPictureFilesAreFreeImagesWithAndWithoutResolution) {
    const std::string colour = Pnm('6', 37, 29), grey = Pnm('5', 23, 31), mono = Pnm('4', 45, 9);
    struct Case {
        const char* format;
        FREE_IMAGE_FORMAT colourAndGrey, mono;
    };
    const Case cases[] = {{"", FIF_JPEG, FIF_BMP}, {"jpg", FIF_JPEG, FIF_JPEG}, {"bmp", FIF_BMP, FIF_BMP}};
    for (const Case& c : cases) {
        for (const char* dpi : {"", "150", "1"}) {
            scratch_.Write("tmp-000.ppm", colour);
            // Since the default follows the extension, this grey picture goes to JPEG with the
            // colour one, as the cases' first column says.
            scratch_.Write("tmp-001.ppm", grey);  // the engine names grey pictures .ppm too
            scratch_.Write("tmp-002.pbm", mono);
            RunParameters p = Params(c.format);
            p.Dpi = dpi;
            ASSERT_TRUE(Convert(p)) << log_;
            // An empty dpi gives no value, so 0 lets the reference keep the resolution FreeImage
            // gives a loaded picture.
            const unsigned dotsPerMeter = DotsPerMeter(dpi).value_or(0);
            const auto written = [&](int k, FREE_IMAGE_FORMAT format) {
                const std::string name = "report-" + std::to_string(k) + (format == FIF_JPEG ? ".jpg" : ".bmp");
                return ReadFileBytes(out_.Path() + name, 1 << 20).value_or("");
            };
            // The same quality flag as ChooseSaveFormat("jpg").Flags below; BMP takes none.
            const auto flags = [](FREE_IMAGE_FORMAT format) { return format == FIF_JPEG ? 80 : 0; };
            const FREE_IMAGE_FORMAT plain = c.colourAndGrey;
            EXPECT_EQ(written(1, plain), test::FreeImageFile(out_, colour, plain, flags(plain), dotsPerMeter))
                << c.format << dpi;
            EXPECT_EQ(written(2, plain), test::FreeImageFile(out_, grey, plain, flags(plain), dotsPerMeter))
                << c.format << dpi;
            EXPECT_EQ(written(3, c.mono), test::FreeImageFile(out_, mono, c.mono, flags(c.mono), dotsPerMeter))
                << c.format << dpi;
            // The pass took the scratch files, which are written again above; the outputs are
            // cleared so the next pass starts on an empty folder.
            for (const std::string& name : Outputs()) DeleteFile(out_.Path() + name);
        }
    }
}

// Each image alone is more than the reader keeps ready ahead: after each one it waits until the
// conversion has taken it, and must be woken to go on.
TEST_F(ImageConversionTest, ImagesBeyondTheReadAheadComeInTheirOrder) {
    // At 3000 x 2000, each colour picture holds 18,000,000 sample bytes.
    for (unsigned i = 0; i < 3; ++i) scratch_.Write("tmp-00" + std::to_string(i) + ".ppm", Pnm('6', 3000 + i, 2000));
    ASSERT_TRUE(Convert(Params())) << log_;
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(Inspect(out_.Path() + "report-" + std::to_string(i + 1) + ".jpg").Width, 3000 + i);
    EXPECT_EQ(ListFiles(scratch_.Path(), "tmp-*.*").size(), 0u);
}

TEST_F(ImageConversionTest, EveryForcedFormatTakesEveryScratchKind) {
    struct Case {
        const char* format;
        FREE_IMAGE_FORMAT expected;
    };
    // tif and tiff both give TIFF, and the output keeps the extension as given, as the names below
    // show.
    const Case cases[] = {{"bmp", FIF_BMP}, {"jpg", FIF_JPEG}, {"jp2", FIF_JP2},
                          {"png", FIF_PNG}, {"tif", FIF_TIFF}, {"tiff", FIF_TIFF}};
    for (const Case& c : cases) {
        // Small sides too: the library's own JPEG 2000 writer refuses them.
        scratch_.Write("tmp-000.ppm", Pnm('6', 40, 32));
        scratch_.Write("tmp-001.pbm", Pnm('4', 41, 33));
        // 16-bit samples, maximum 65535, in grey here and colour next.
        scratch_.Write("tmp-002.pgm", Pnm('5', 42, 34, 65535));
        scratch_.Write("tmp-003.ppm", Pnm('6', 43, 35, 65535));
        scratch_.Write("tmp-004.ppm", Pnm('6', 44, 8));
        scratch_.Write("tmp-005.pbm", Pnm('4', 45, 1));
        scratch_.Write("tmp-006.pgm", Pnm('5', 46, 3));
        EXPECT_TRUE(Convert(Params(c.format))) << c.format << ": " << log_;
        for (int k = 1; k <= 7; ++k) {
            const std::string name = out_.Path() + "report-" + std::to_string(k) + "." + c.format;
            const SavedImage saved = Inspect(name);
            EXPECT_EQ(saved.Format, c.expected) << name;
            // The widths 40 to 46 in scratch order show that each report-k is the k-th scratch
            // file.
            EXPECT_EQ(saved.Width, 39u + k) << name;
            DeleteFile(name);
        }
    }
}

TEST_F(ImageConversionTest, SizeFilterResolutionAndPerPageNames) {
    scratch_.Write("tmp-000.ppm", Pnm('6', 50, 200));
    scratch_.Write("tmp-001.ppm", Pnm('6', 50, 50));
    scratch_.Write("tmp-002.ppm", Pnm('6', 99, 99));
    RunParameters p = Params("png", "st 100");
    p.Prefix = "p-";
    p.Dpi = "150";
    ASSERT_TRUE(Convert(p, 3));
    // With "st 100", 50x200 is dropped while 50x50 and 99x99 pass; a dropped picture takes no
    // number, so 99x99 becomes report-p3-2. With page 3 the name is the prefix, the base name,
    // -p3- and then the counter.
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"p-report-p3-1.png", "p-report-p3-2.png"}));
    // 150 dpi is 150 / 0.0254 = 5905.5 dots per meter, stored as 5906.
    EXPECT_EQ(Inspect(out_.Path() + "p-report-p3-1.png").DotsPerMeter, 5906u);
    EXPECT_EQ(Inspect(out_.Path() + "p-report-p3-2.png").Width, 99u);

    scratch_.Write("tmp-000.pgm", Pnm('5', 16, 400));
    scratch_.Write("tmp-001.pgm", Pnm('5', 17, 17));
    ASSERT_TRUE(Convert(Params("bmp", "lt 16"), 4));  // numbering starts again per run
    EXPECT_TRUE(FileExists(out_.Path() + "report-p4-1.bmp"));
    // "lt 16" drops 16x400 and keeps 17x17, which becomes number 1.
    EXPECT_FALSE(FileExists(out_.Path() + "report-p4-2.bmp"));
}

TEST(ImageConversionRulesTest, FilterFormatAndResolutionTables) {
    struct FilterCase {
        const char* filter;
        unsigned w, h;
        bool kept;
    };
    // A filter that does not parse (an unknown word, a non-number, a missing or negative value, or
    // an empty one) keeps every picture.
    const FilterCase filters[] = {
        {"st 100", 50, 200, false}, {"st 100", 50, 50, true},   {"lt 16", 16, 400, false},
        {"lt 16", 17, 17, true},    {"st abc", 500, 500, true}, {"xx 10", 500, 500, true},
        {"", 1, 1, true},           {"st", 500, 500, true},     {"lt -1", 0, 0, true},
    };
    for (const FilterCase& c : filters) EXPECT_EQ(PassesSizeFilter(c.filter, c.w, c.h), c.kept) << c.filter;

    EXPECT_EQ(ChooseSaveFormat("jpg", "tmp-0.pbm").Flags, 80);
    // JPEG 2000 gets its own flag value.
    EXPECT_EQ(ChooseSaveFormat("jp2", "tmp-0.pbm").Flags, 26);
    // The default for .PPM shows that extensions match without regard to case.
    EXPECT_EQ(ChooseSaveFormat("", "tmp-0.PPM").Extension, "jpg");
    EXPECT_EQ(ChooseSaveFormat("tiff", "tmp-0.ppm").Format, FIF_TIFF);

    // Rounded to the nearest, not cut: 300 gives 11811.02 and so 11811, and 72 gives 2834.6 and so
    // 2835; text that is not a number, a negative one or an empty one gives nothing.
    EXPECT_EQ(DotsPerMeter("150").value_or(0), 5906u);
    EXPECT_EQ(DotsPerMeter("300").value_or(0), 11811u);
    EXPECT_EQ(DotsPerMeter("72").value_or(0), 2835u);
    EXPECT_FALSE(DotsPerMeter("abc"));
    EXPECT_FALSE(DotsPerMeter("-150"));
    EXPECT_FALSE(DotsPerMeter(""));
}

TEST_F(ImageConversionTest, UnreadableScratchFilesAndFailedSavesAreReported) {
    // The header promises 99999x99999 pixels but five bytes follow, so the read fails; the good
    // file after it is deleted too, and only the first is reported.
    scratch_.Write("tmp-000.ppm", "P6\n99999 99999\n255\nshort");
    scratch_.Write("tmp-001.ppm", Pnm('6', 8, 8));
    EXPECT_FALSE(Convert(Params("png")));
    EXPECT_EQ(log_, "Couldn't read the extracted image \"tmp-000.ppm\"!\r\n");
    EXPECT_EQ(ListFiles(scratch_.Path(), "tmp-*.*").size(), 0u);

    // Through FreeImage and written without it.
    for (const char* format : {"png", ""}) {
        scratch_.Write("tmp-000.ppm", Pnm('6', 8, 8));
        scratch_.Write("tmp-001.pbm", Pnm('4', 8, 8));
        RunParameters p = Params(format);
        // A folder that does not exist makes the first save fail; the line names the full output
        // path, and both scratch files still go.
        p.OutputFolder = out_.Path() + "missing/";
        EXPECT_FALSE(Convert(p));
        const std::string first = p.OutputFolder + "report-1." + (*format ? "png" : "jpg");
        EXPECT_EQ(log_, "Couldn't save the image \"" + first + "\"!\r\n");
        EXPECT_EQ(ListFiles(scratch_.Path(), "tmp-*.*").size(), 0u);
    }
}

// The first image that cannot be read or saved fails the pass; the scratch files after it are
// deleted without being read (an unreadable one among them is not reported) and nothing more
// is saved. The save fails where a folder stands under the second image's name.
TEST_F(ImageConversionTest, AFailedImageEndsThePassAndTheRestGoUnread) {
    // Each case fails at the second picture; tmp-003 would be reported as unreadable if it were
    // read, so the single expected line shows it is not.
    const struct {
        const char* Case;
        const char* Format;
        std::string Second;        // the second scratch file's bytes
        const char* BlockedName;   // an output name taken by a folder, or none
        std::string Line;
    } cases[] = {
        {"save fails, through FreeImage", "png", Pnm('6', 8, 8), "report-2.png",
         "Couldn't save the image \"" + out_.Path() + "report-2.png\"!\r\n"},
        {"save fails, written straight", "", Pnm('6', 8, 8), "report-2.jpg",
         "Couldn't save the image \"" + out_.Path() + "report-2.jpg\"!\r\n"},
        {"read fails, read ahead", "tif", "P6\n8 8\n255\ncut", nullptr,
         "Couldn't read the extracted image \"tmp-001.ppm\"!\r\n"},
        {"read fails, read in turn", "bmp", "P6\n8 8\n255\ncut", nullptr,
         "Couldn't read the extracted image \"tmp-001.ppm\"!\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        scratch_.Write("tmp-000.ppm", Pnm('6', 8, 8));
        scratch_.Write("tmp-001.ppm", c.Second);
        scratch_.Write("tmp-002.ppm", Pnm('6', 8, 8));
        scratch_.Write("tmp-003.ppm", "not an image");
        scratch_.Write("tmp-004.ppm", Pnm('6', 8, 8));
        if (c.BlockedName) {
            ASSERT_TRUE(CreateDir(out_.Path() + c.BlockedName));
        }
        EXPECT_FALSE(Convert(Params(c.Format)));
        EXPECT_EQ(log_, c.Line);
        // The picture saved before the failure stays after this call: only report-1 exists.
        EXPECT_EQ(Outputs(), std::vector<std::string>{std::string("report-1.") + (*c.Format ? c.Format : "jpg")});
        EXPECT_EQ(ListFiles(scratch_.Path(), "tmp-*.*"), std::vector<std::string>{});
        for (const std::string& name : ListFiles(out_.Path(), "*.*")) DeleteFile(out_.Path() + name);
        if (c.BlockedName) {
            RemoveDir(out_.Path() + c.BlockedName);
        }
    }

    // Step by step, as while the engine runs: after a failed step each file is deleted unread.
    ExtractedImageConverter converter(Params("png"), scratch_.Path(), 0);
    scratch_.Write("tmp-000.ppm", "not an image");
    scratch_.Write("tmp-001.ppm", Pnm('6', 8, 8));
    scratch_.Write("tmp-002.ppm", Pnm('6', 8, 8));
    log_.clear();
    const LinePrinter print = [this](std::string_view line) { (log_ += line) += "\r\n"; };
    // The first step fails and reports; the next file is deleted unread and also gives nullopt,
    // and ConvertRemaining then deletes the last one without saving and returns false.
    EXPECT_EQ(converter.Convert("tmp-000.ppm", print), std::nullopt);
    EXPECT_EQ(converter.Convert("tmp-001.ppm", print), std::nullopt);
    EXPECT_FALSE(converter.ConvertRemaining(print));
    EXPECT_EQ(log_, "Couldn't read the extracted image \"tmp-000.ppm\"!\r\n");
    EXPECT_EQ(Outputs(), std::vector<std::string>{});
    EXPECT_EQ(ListFiles(scratch_.Path(), "tmp-*.*"), std::vector<std::string>{});
}

// Each cut file is refused rather than completed: colour 10 bytes short, grey cut to half, one-bit
// 1 byte short, under the default format, png and bmp alike.
TEST_F(ImageConversionTest, AScratchFileCutShortIsUnreadableNotFilledUp) {
    // The engine's files end early when its disk runs full; it still ends well.
    const std::string colour = Pnm('6', 8, 8), grey = Pnm('5', 8, 8), bits = Pnm('4', 16, 16);
    const struct {
        const char* Name;
        std::string Bytes;
    } cut[] = {
        {"tmp-000.ppm", colour.substr(0, colour.size() - 10)},
        {"tmp-001.pgm", grey.substr(0, grey.size() / 2)},
        {"tmp-002.pbm", bits.substr(0, bits.size() - 1)},
    };
    for (const char* format : {"", "png", "bmp"}) {
        for (const auto& file : cut) {
            // Convert clears the log, so each line checked belongs to this file alone.
            scratch_.Write(file.Name, file.Bytes);
            EXPECT_FALSE(Convert(Params(format)));
            EXPECT_EQ(log_, "Couldn't read the extracted image \"" + std::string(file.Name) + "\"!\r\n") << format;
            EXPECT_EQ(Outputs(), std::vector<std::string>{}) << format;
        }
    }
}

TEST_F(ImageConversionTest, AnInterruptedConversionStopsAndLeavesTheRestToTheScratchFolder) {
    for (const char* name : {"tmp-000.ppm", "tmp-001.ppm", "tmp-002.ppm", "tmp-003.ppm"})
        scratch_.Write(name, Pnm('6', 64, 48));
    {
        // While this object lives, the raised SIGINT is caught instead of ending the test, and the
        // conversion stops before saving anything: no output, and all four scratch files are left.
        const TerminationSignals signals;
        ::raise(SIGINT);
        EXPECT_FALSE(Convert(Params()));
    }
    EXPECT_TRUE(Outputs().empty());
    EXPECT_EQ(ListFiles(scratch_.Path(), "tmp-*.*").size(), 4u);
    // Nothing of the engine's in the folder: nothing to do, and no failure.
    for (const std::string& name : ListFiles(scratch_.Path(), "tmp-*.*")) DeleteFile(scratch_.Path() + name);
    // An empty folder means nothing to do: the pass returns true and prints no lines.
    EXPECT_TRUE(Convert(Params()));
    EXPECT_TRUE(log_.empty());
}

}  // namespace
}  // namespace parch
