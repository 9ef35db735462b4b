// The conversion that runs beside the image engine: this test plays the engine, writing scratch
// files one by one, and compares every result with converting after the engine's end.

#include "cli/ConversionWhileExtracting.h"

#include "platform/os/Files.h"
#include "tests/platform/os/ScratchDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace parch {
namespace {

// A binary PNM picture as the engine writes one: 'P6' colour, 'P5' grey, 'P4' one bit.
std::string EnginePicture(char kind, unsigned width, unsigned height) {
    const std::size_t size =
        kind == '4' ? (width + 7) / 8 * height : std::size_t{width} * height * (kind == '6' ? 3 : 1);
    std::string pixels(size, '\0');
    for (std::size_t i = 0; i < size; ++i) pixels[i] = static_cast<char>(i * 29 + width);
    return std::string("P") + kind + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n" +
           (kind == '4' ? "" : "255\n") + pixels;
}

// Whether the conversion took the file (it deletes what it converted) within a generous bound.
bool TakenWhileRunning(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (FileExists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

struct Dump {
    std::string Name, Bytes;
};

class ConversionWhileExtractingTest : public ::testing::Test {
protected:
    RunParameters Params(const std::string& outputFolder, const std::string& format = "") const {
        RunParameters p;
        p.TextMode = false;
        p.InputPath = "/in/report.pdf";
        p.OutputFolder = outputFolder;
        p.ImageFormat = format;
        return p;
    }
    // Every file of the folder with its bytes.
    static std::vector<Dump> Files(const std::string& folder) {
        std::vector<Dump> files;
        for (const std::string& name : ListFiles(folder, "*.*"))
            files.push_back({name, ReadFileBytes(folder + name, 1 << 24).value_or("unreadable")});
        return files;
    }
    // What converting the dumps after the engine's end gives: files and lines.
    std::pair<std::vector<Dump>, std::string> AfterTheEnd(const std::vector<Dump>& dumps, const std::string& format) {
        test::ScratchDir scratch, out;
        for (const Dump& dump : dumps) scratch.Write(dump.Name, dump.Bytes);
        std::string lines;
        ConvertExtractedImages(Params(out.Path(), format), scratch.Path(), 0,
                               [&](std::string_view line) { (lines += line) += "\n"; });
        return {Files(out.Path()), lines};
    }

    test::ScratchDir scratch_, out_;
    std::string lines_;
    LinePrinter print_ = [this](std::string_view line) { (lines_ += line) += "\n"; };
};

bool operator==(const Dump& a, const Dump& b) {
    return a.Name == b.Name && a.Bytes == b.Bytes;
}

TEST_F(ConversionWhileExtractingTest, EachFileIsConvertedOnceClosedAndTheResultIsTheSame) {
    const std::vector<Dump> dumps = {{"tmp-000.ppm", EnginePicture('6', 12, 10)},
                                     {"tmp-001.pbm", EnginePicture('4', 9, 5)},
                                     {"tmp-002.ppm", "not a picture"},
                                     {"tmp-003.pgm", EnginePicture('5', 7, 7)}};
    for (const std::string format : {"", "png"}) {
        lines_.clear();
        {
            ConversionWhileExtracting conversion(Params(out_.Path(), format), scratch_.Path(), 0);
            conversion.Begin();
            for (const Dump& dump : dumps) {
                if (dump.Name == "tmp-003.pgm") {
                    // Written in two steps: its appearance is no sign that it is complete.
                    const int fd = ::open((scratch_.Path() + dump.Name).c_str(), O_WRONLY | O_CREAT, 0644);
                    ASSERT_EQ(::write(fd, dump.Bytes.data(), 8), 8);
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    EXPECT_TRUE(FileExists(scratch_.Path() + dump.Name)) << "taken before it was complete";
                    ASSERT_EQ(::write(fd, dump.Bytes.data() + 8, dump.Bytes.size() - 8),
                              static_cast<ssize_t>(dump.Bytes.size() - 8));
                    ::close(fd);
                } else {
                    scratch_.Write(dump.Name, dump.Bytes);
                }
                EXPECT_TRUE(TakenWhileRunning(scratch_.Path() + dump.Name)) << dump.Name;
            }
            EXPECT_EQ(lines_, "") << "lines before the engine's verdict";
            EXPECT_FALSE(conversion.Complete(print_));
            const auto [files, lines] = AfterTheEnd(dumps, format);
            EXPECT_EQ(lines_, lines);
            EXPECT_EQ(lines_, "Couldn't read the extracted image \"tmp-002.ppm\"!\n");
            // The unreadable picture fails the pass: the one after it is deleted unread.
            ASSERT_EQ(Files(out_.Path()).size(), 2u) << format;
            EXPECT_TRUE(Files(out_.Path()) == files) << format;
        }
        // The failed pass leaves none of its images.
        EXPECT_EQ(ListFiles(out_.Path(), "*.*"), std::vector<std::string>{}) << format;
    }
}

TEST_F(ConversionWhileExtractingTest, FilesOutOfTheEnginesOrderWaitForTheEnd) {
    // A later file closed first waits for its predecessor; a name of another form, and what
    // follows it, is converted at the end, where its place in the order is known.
    const std::vector<Dump> dumps = {{"tmp-001.ppm", EnginePicture('6', 3, 3)},
                                     {"tmp-000.pgm", EnginePicture('5', 2, 2)},
                                     {"tmp-2.pbm", EnginePicture('4', 5, 5)},
                                     {"tmp-003.pbm", EnginePicture('4', 6, 6)},
                                     {"other.ppm", EnginePicture('6', 7, 7)}};
    {
        ConversionWhileExtracting conversion(Params(out_.Path()), scratch_.Path(), 0);
        conversion.Begin();
        for (const Dump& dump : dumps) {
            scratch_.Write(dump.Name, dump.Bytes);
            if (dump.Name == "tmp-000.pgm") {
                EXPECT_TRUE(TakenWhileRunning(scratch_.Path() + "tmp-001.ppm"));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(FileExists(scratch_.Path() + "tmp-003.pbm")) << "converted ahead of tmp-2.pbm";
        EXPECT_TRUE(conversion.Complete(print_));
        conversion.Keep();
    }
    EXPECT_TRUE(Files(out_.Path()) == AfterTheEnd(dumps, "").first);
    EXPECT_EQ(ListFiles(scratch_.Path(), "*.*"), (std::vector<std::string>{"other.ppm"}));
}

TEST_F(ConversionWhileExtractingTest, AFailedRunTakesBackWhatItConvertedAndReplacesNothing) {
    out_.Write("report-2.bmp", "the user's own file");
    for (const bool succeeded : {false, true}) {
        lines_.clear();
        {
            ConversionWhileExtracting conversion(Params(out_.Path()), scratch_.Path(), 0);
            conversion.Begin();
            scratch_.Write("tmp-000.ppm", EnginePicture('6', 5, 4));
            EXPECT_TRUE(TakenWhileRunning(scratch_.Path() + "tmp-000.ppm"));
            EXPECT_TRUE(FileExists(out_.Path() + "report-1.jpg"));
            scratch_.Write("tmp-001.pbm", EnginePicture('4', 3, 3));  // would replace report-2.bmp
            scratch_.Write("tmp-002.ppm", "not a picture");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(ReadFileBytes(out_.Path() + "report-2.bmp", 100), "the user's own file")
                << "replaced during the run";
            if (succeeded) {
                EXPECT_FALSE(conversion.Complete(print_));
                // As converting after the end: the file under the taken name is replaced.
                EXPECT_EQ(ListFiles(out_.Path(), "*.*"), (std::vector<std::string>{"report-1.jpg", "report-2.bmp"}));
                EXPECT_NE(ReadFileBytes(out_.Path() + "report-2.bmp", 100), "the user's own file");
            }
        }
        if (!succeeded) {
            EXPECT_EQ(ListFiles(out_.Path(), "*.*"), (std::vector<std::string>{"report-2.bmp"}));
            EXPECT_EQ(ReadFileBytes(out_.Path() + "report-2.bmp", 100), "the user's own file");
            EXPECT_EQ(lines_, "");
            for (const std::string& name : ListFiles(scratch_.Path(), "*.*")) DeleteFile(scratch_.Path() + name);
        } else {
            // The pass failed at its third picture: what it saved goes.
            EXPECT_EQ(ListFiles(out_.Path(), "*.*"), std::vector<std::string>{});
            EXPECT_EQ(lines_, "Couldn't read the extracted image \"tmp-002.ppm\"!\n");
            EXPECT_EQ(ListFiles(scratch_.Path(), "*.*").size(), 0u);
        }
    }
}

}  // namespace
}  // namespace parch
