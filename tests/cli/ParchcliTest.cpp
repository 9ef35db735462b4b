// Parchcli end to end: a copy of the built program folder with a test hive, documents in a
// folder of their own, the real engines, and the poppler tools as the oracle.

#include "base/SysUtils.h"
#include "cli/ParamWrapper.h"
#include "platform/os/FileLock.h"
#include "platform/os/Files.h"
#include "platform/os/Process.h"
#include "tests/cli/FakeProgramFolder.h"
#include "tests/platform/os/ScratchDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace parch {
namespace {

namespace fs = std::filesystem;

// What a run printed and its exit status; -1 stays until a run fills it.
struct RunResult {
    std::string Output;
    int ExitCode = -1;
};

// Reads up to 16 MiB (1 << 24 bytes). An unreadable file reads as "<missing>", so comparisons fail
// on a visible value.
std::string ReadText(const std::string& path) {
    return ReadFileBytes(path, 1 << 24).value_or("<missing>");
}

// Each test gets two fresh folders. program_ holds a copy of the built program and its packages.
// docs_ holds the documents and is each run's working folder, so relative -inp and -out values
// resolve there.
class ParchcliTest : public ::testing::Test {
protected:
    // The variable is cleared so that no run inherits it from the environment that started the
    // tests.
    void SetUp() override {
        ::unsetenv("PARCH_REGISTRY_HIVE");
        // Only the program and the .dat packages are copied, no .bin engine, and
        // ExpectNothingLeftBehind requires that none remains after a run.
        for (const char* name : {"Parchcli", "textract.dat", "iextract.dat", "pdfi.dat"})
            fs::copy_file(std::string(PARCH_PROGRAM_DIR) + name, program_.Path() + name);
        // The registry file supplies the version and website lines that kBanner expects.
        program_.Write("Parchwise.reg",
                       "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tolvane\\Parchwise]\r\n"
                       "\"Version\"=\"9.8.7\"\r\n\"Website\"=\"http://test.example/\"\r\n");
        fs::copy_file(std::string(PARCH_SOURCE_DIR) + "/samples/sample.pdf", docs_.Path() + "sample.pdf");
    }

    // The program path is put first, and the run's working folder is docs_.
    RunResult Parchcli(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), program_.Path() + "Parchcli");
        const ProcessResult result = RunProcessCaptured(arguments, docs_.Path());
        // A process that did not start is reported with its start error but still returns, so the
        // comparisons that follow show what is missing.
        EXPECT_TRUE(result.Started) << result.StartError;
        return {result.Output, result.ExitCode};
    }

    // What the poppler tool itself writes for the same document and options.
    std::string Pdftotext(std::vector<std::string> options, const std::string& input = "sample.pdf") const {
        // The same encoding and line-end options as the text engine's head line, so only the
        // options under test differ.
        std::vector<std::string> arguments = {"pdftotext", "-enc", "UTF-8", "-eol", "dos"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(input);
        arguments.push_back(docs_.Path() + "expected.txt");
        EXPECT_EQ(RunProcessCaptured(arguments, docs_.Path()).ExitCode, 0);
        return ReadText(docs_.Path() + "expected.txt");
    }

    // Format, size and resolution in dots per inch as ImageMagick reads them.
    static std::string Identify(const std::string& path) {
        // The format string yields five words: kind, size, both resolutions and their unit. Any
        // other count means the file could not be read.
        const std::vector<std::string> fields =
            SplitCommandWords(RunProcessCaptured({"identify", "-format", "%m %wx%h %x %y %U", path}, "/").Output);
        if (fields.size() != 5) return "unreadable";
        // Pixels per centimetre are turned into inches: 59.06 × 2.54 ≈ 150.01, rounded to 150.
        const double toInch = fields[4] == "PixelsPerCentimeter" ? 2.54 : 1.0;
        const auto dpi = [&](const std::string& value) {
            return std::to_string(std::lround(std::stod(value) * toInch));
        };
        return fields[0] + " " + fields[1] + " " + dpi(fields[2]) + "x" + dpi(fields[3]);
    }

    // An engine of the program folder replaced by a script; runs use engines already there.
    void InstallEngine(const std::string& name, const std::string& body) const {
        // The script takes the place of any engine of that name, and a run uses it as it finds it.
        fs::permissions(program_.Write(name, "#!/bin/sh\n" + body + "\n"), fs::perms::owner_all);
    }

    void ExpectNothingLeftBehind() const {
        const std::string temp = program_.Path() + "Temp";
        // Temp may be absent or empty, but may never hold a run's scratch files.
        EXPECT_TRUE(!fs::exists(temp) || fs::is_empty(temp)) << "a run left scratch files";
        // No engine file may remain in the program folder after a run.
        for (const char* engine : {"pdfi.bin", "textract.bin", "iextract.bin"})
            EXPECT_FALSE(FileExists(program_.Path() + engine)) << engine;
    }

    test::ScratchDir program_, docs_;
};

// The banner every run prints first: rules of 48 dashes around centred lines, each ending in CR
// LF.
const std::string kBanner =
    "------------------------------------------------\r\n"
    "                Parchwise 9.8.7\r\n"
    "  Copyright (C) Tolvane. All rights reserved.\r\n"
    "              http://test.example/\r\n"
    "------------------------------------------------\r\n";

TEST(ParchcliStartTest, TheImageLibrariesAreLoadedOnlyToConvertImages) {
    // The dynamic loader lists what the program loads at its start, without running it.
    const ProcessResult listing =
        RunProcessCaptured({"env", "LD_TRACE_LOADED_OBJECTS=1", std::string(PARCH_PROGRAM_DIR) + "Parchcli"}, "/");
    // libc must appear, which shows the loader really produced a listing.
    ASSERT_NE(listing.Output.find("libc.so"), std::string::npos) << listing.Output;
    // The image libraries must not be linked at start, so runs that convert no image never load
    // them.
    EXPECT_EQ(listing.Output.find("libfreeimage"), std::string::npos) << listing.Output;
    EXPECT_EQ(listing.Output.find("libopenjp2"), std::string::npos) << listing.Output;
    // Nor the maths library, unless the shared C++ runtime of a sanitizer build brings it.
    if (listing.Output.find("libstdc++") == std::string::npos) {
        EXPECT_EQ(listing.Output.find("libm.so"), std::string::npos) << listing.Output;
    }
}

TEST_F(ParchcliTest, UsageAndInitializationErrorAreTheProgramsOwnTexts) {
    // Every refused vector must print exactly the usage text kept beside the tests and end with
    // status 2.
    const std::string usage = ReadText(std::string(PARCH_SOURCE_DIR) + "/tests/cli/data/usage.txt");
    const std::vector<std::vector<std::string>> unusable = {
        {},
        {"-inp sample.pdf"},  // option and value in one argument
        {"-INP sample.pdf", "-eim"},
        {"-inp", "sample.pdf", "-xyz"},
        {"-inp", "sample.pdf", "-eim", "-imf", "gif"},
        {"-inp", "sample.pdf", "-eim", "-imf", "../x"},
        {"-inp"},
        // values that cannot be honoured, of every option that takes one to mean something
        {"-inp", "sample.pdf", "-pas", "-secret"},
        {"-inp", "sample.pdf", "-eim", "-fil", "st", "abc", "-out", "bad"},
        {"-inp", "sample.pdf", "-eim", "-fil", "xx", "10", "-out", "bad"},
        {"-inp", "sample.pdf", "-eim", "-dpi", "0", "-out", "bad"},
        {"-inp", "sample.pdf", "-eim", "-dpi", "70000", "-out", "bad"},
        {"-inp", "sample.pdf", "-eim", "-dpi", "99999999999", "-out", "bad"},
        {"-inp", "sample.pdf", "-eim", "-dpi", "-out", "bad"},
        // a prefix is part of a file name: no output may land outside the output folder
        {"-inp", "sample.pdf", "-out", "bad", "-pre", "../ESC"},
        {"-inp", "sample.pdf", "-out", "bad/deep", "-spa", "-pre", "../../ESC"},
        {"-inp", "sample.pdf", "-eim", "-out", "bad", "-pre", "../ESC"},
        {"-inp", "sample.pdf", "-eim", "-out", "bad", "-pre", "sub/ESC"},
        {"-inp", "sample.pdf", "-out", "bad", "-pre", "/ESC"},
    };
    for (const auto& arguments : unusable) {
        const RunResult run = Parchcli(arguments);
        EXPECT_EQ(run.Output, usage) << (arguments.empty() ? "" : arguments.back());
        EXPECT_EQ(run.ExitCode, 2);
    }
    // Refused runs may leave no scratch files and may not create the output folder. They may not
    // write a text file or place a prefixed file outside docs_.
    ExpectNothingLeftBehind();
    EXPECT_FALSE(fs::exists(docs_.Path() + "bad")) << "a refused run wrote output";
    EXPECT_FALSE(FileExists(docs_.Path() + "sample.txt")) << "a refused run wrote output";
    EXPECT_EQ(ListFiles(docs_.Path(), "ESC*"), std::vector<std::string>{}) << "written outside the output folder";

    const std::string block = ReadText(std::string(PARCH_SOURCE_DIR) + "/tests/cli/data/initialization-error.txt");
    // A registry file with only a version, and then no registry file at all, both end in the
    // initialization error block; the missing file's status is 1.
    program_.Write("Parchwise.reg",
                   "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\Software\\Tolvane\\Parchwise]\r\n\"Version\"=\"1\"\r\n");
    EXPECT_EQ(Parchcli({"-inp", "sample.pdf"}).Output, block);
    DeleteFile(program_.Path() + "Parchwise.reg");
    const RunResult missing = Parchcli({"-inp", "sample.pdf"});
    EXPECT_EQ(missing.Output, block);
    EXPECT_EQ(missing.ExitCode, 1);
}

TEST_F(ParchcliTest, TextRunsWriteWhatThePopplerToolWrites) {
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> oracle;
    };
    // Each row pairs run options with the poppler options that must give identical text. Layout is
    // the default and "-raw" replaces it. On this three-page sample, "2-" ends at 3, and the
    // reversed "3-1" falls back to pages 1 to 3.
    const Case cases[] = {
        {{}, {"-layout"}},
        {{"-raw"}, {"-raw"}},
        {{"-nbr", "-LAY"}, {"-layout", "-nopgbrk"}},
        {{"-rng", "2-3"}, {"-f", "2", "-l", "3", "-layout"}},
        {{"-rng", "2-"}, {"-f", "2", "-l", "3", "-layout"}},
        {{"-rng", "3-1"}, {"-f", "1", "-l", "3", "-layout"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"-inp", "sample.pdf", "-out", "Res"};  // relative to the caller
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const RunResult run = Parchcli(arguments);
        EXPECT_EQ(run.Output, kBanner + "Processing...\r\nDone.\r\n");
        EXPECT_EQ(run.ExitCode, 0);
        // The text file takes the document's base name, in the folder resolved against the
        // caller's folder.
        EXPECT_EQ(ReadText(docs_.Path() + "Res/sample.txt"), Pdftotext(c.oracle)) << c.oracle.back();
    }
    ExpectNothingLeftBehind();
}

TEST_F(ParchcliTest, PerPageTextRunsNameEachPage) {
    const RunResult run = Parchcli({"-inp", "sample.pdf", "-spa", "-rng", "2-3", "-pre", "Pre", "-out", "Out Dir"});
    // Each page announces itself. Each file is named by the prefix plus "-", the base name and
    // "-pN".
    EXPECT_EQ(run.Output, kBanner + "Processing page 2...\r\nProcessing page 3...\r\nDone.\r\n");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(ListFiles(docs_.Path() + "Out Dir", "*.*"),
              (std::vector<std::string>{"Pre-sample-p2.txt", "Pre-sample-p3.txt"}));
    for (const char* page : {"2", "3"})
        EXPECT_EQ(ReadText(docs_.Path() + "Out Dir/Pre-sample-p" + page + ".txt"),
                  Pdftotext({"-f", page, "-l", page, "-layout"}));
}

TEST_F(ParchcliTest, PathsPrefixAndPasswordKeepTheirCaseAndCharacters) {
    const std::string password = "My pa$s;|'\"x";  // two words on the command line
    // qpdf encrypts the sample with this user password, an owner password and 256-bit keys.
    ASSERT_EQ(RunProcessCaptured({"qpdf", "--encrypt", password, "owner", "256", "--", "sample.pdf", "Locked File.PDF"},
                                 docs_.Path())
                  .ExitCode,
              0);
    // The password arrives as two words, which the run joins with one blank. Its quote, dollar,
    // semicolon and bar must reach the engine unchanged.
    const RunResult run = Parchcli({"-inp", "Locked", "File.PDF", "-pas", "My", "pa$s;|'\"x", "-pre", "Big"});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_EQ(ReadText(docs_.Path() + "Big-Locked File.txt"),
              Pdftotext({"-layout", "-upw", password}, "Locked File.PDF"));

    // Only the first letter's case differs and the run must refuse it. The message quotes the
    // resolved path and the engine's own complaint.
    const RunResult wrong = Parchcli({"-inp", "Locked", "File.PDF", "-pas", "my", "pa$s;|'\"x"});
    EXPECT_EQ(wrong.Output, kBanner + "Couldn't determinated \"" + docs_.Path() +
                                "Locked File.PDF\" pages count!\r\n"
                                "The password is wrong (Command Line Error: Incorrect password).\r\n");
    EXPECT_EQ(wrong.ExitCode, 1);
    ExpectNothingLeftBehind();
}

// The owner's password opens a document as well as the user's; the engines take it as such.
TEST_F(ParchcliTest, OwnerPasswordOpensTheDocumentForEveryEngine) {
    // "reader" is the user password and "keeper" the owner's; the runs give only the owner's.
    ASSERT_EQ(RunProcessCaptured({"qpdf", "--encrypt", "reader", "keeper", "256", "--", "sample.pdf", "locked.pdf"},
                                 docs_.Path())
                  .ExitCode,
              0);
    const RunResult text = Parchcli({"-inp", "locked.pdf", "-pas", "keeper", "-out", "text"});
    EXPECT_EQ(text.Output, kBanner + "Processing...\r\nDone.\r\n");
    // The oracle opens the file with -opw, so the text run must have passed the password as the
    // owner's.
    EXPECT_EQ(ReadText(docs_.Path() + "text/locked.txt"), Pdftotext({"-layout", "-opw", "keeper"}, "locked.pdf"));
    const RunResult pages =
        Parchcli({"-inp", "locked.pdf", "-pas", "keeper", "-eim", "-spa", "-rng", "1-2", "-out", "img"});
    EXPECT_EQ(pages.Output, kBanner + "Processing page 1...\r\nProcessing page 2...\r\nDone.\r\n");
    // A per-page image run must also open the file with it and produce page-named images.
    EXPECT_FALSE(ListFiles(docs_.Path() + "img", "locked-p*").empty());
    ExpectNothingLeftBehind();
}

TEST_F(ParchcliTest, ImageRunsConvertFilterAndStampEveryFormat) {
    struct Case {
        std::string format;
        std::string kind;
    };
    // Each requested spelling is paired with the kind ImageMagick must report; "JPG" keeps its
    // case in the request but not in the extension.
    const Case cases[] = {{"bmp", "BMP"}, {"JPG", "JPEG"}, {"jp2", "JP2"},
                          {"png", "PNG"}, {"tif", "TIFF"}, {"tiff", "TIFF"}};
    for (const Case& c : cases) {
        const std::string out = "img-" + c.format;
        const RunResult run =
            Parchcli({"-inp", "sample.pdf", "-eim", "-imf", c.format, "-fil", "LT", "16", "-dpi", "150", "-out", out});
        EXPECT_EQ(run.Output, kBanner + "Processing...\r\nDone.\r\n") << c.format;
        EXPECT_EQ(run.ExitCode, 0);
        const std::string extension = LowerCase(c.format);
        const std::vector<std::string> expected = {"sample-1." + extension, "sample-2." + extension,
                                                   "sample-3." + extension};
        ASSERT_EQ(ListFiles(docs_.Path() + out, "*.*"), expected) << c.format;
        const std::string sizes[] = {"64x48", "32x32", "40x32"};
        for (int i = 0; i < 3; ++i) {
            const std::string info = Identify(docs_.Path() + out + "/" + expected[i]);
            // Either the bare kind or the kind followed by "3" is accepted as the first field.
            EXPECT_TRUE(info.starts_with(c.kind + " ") || info.starts_with(c.kind + "3 ")) << info;
            EXPECT_NE(info.find(" " + sizes[i] + " "), std::string::npos) << info;
            if (c.kind != "JP2") {  // the JPEG 2000 writer keeps no resolution
                // The -dpi value must be stamped into every other format.
                EXPECT_TRUE(info.ends_with(" 150x150")) << expected[i] << ": " << info;
            }
        }
    }
    ExpectNothingLeftBehind();
}

TEST_F(ParchcliTest, ImageRunsKeepTheEngineKindAndNumberEachPageRun) {
    // Without -imf, images keep the kind the engine produced: the first three come out as .jpg,
    // the fourth as .bmp.
    const RunResult whole = Parchcli({"-inp", "sample.pdf", "-eim"});
    EXPECT_EQ(whole.ExitCode, 0) << whole.Output;
    EXPECT_EQ(ListFiles(docs_.Path(), "sample-*.*"),
              (std::vector<std::string>{"sample-1.jpg", "sample-2.jpg", "sample-3.jpg", "sample-4.bmp"}));

    const RunResult jp2 = Parchcli({"-inp", "sample.pdf", "-eim", "-imf", "jp2", "-out", "jp2"});
    EXPECT_EQ(jp2.ExitCode, 0) << jp2.Output;
    // Converted to jp2, all four images are kept, the 8x8 one included, numbered in the engine's
    // order.
    const std::string sizes[] = {"64x48", "8x8", "32x32", "40x32"};
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE(Identify(docs_.Path() + "jp2/sample-" + std::to_string(k) + ".jp2")
                        .starts_with("JP2 " + sizes[k - 1] + " "))
            << k;

    // With "st 16" only the 8x8 image is kept. It lies on page 1, so a single file for page 1,
    // number 1 results.
    const RunResult pages =
        Parchcli({"-inp", "sample.pdf", "-eim", "-spa", "-fil", "st", "16", "-out", "small", "-pre", "s"});
    EXPECT_EQ(pages.Output,
              kBanner + "Processing page 1...\r\nProcessing page 2...\r\nProcessing page 3...\r\nDone.\r\n");
    EXPECT_EQ(ListFiles(docs_.Path() + "small", "*.*"), (std::vector<std::string>{"s-sample-p1-1.jpg"}));
    EXPECT_NE(Identify(docs_.Path() + "small/s-sample-p1-1.jpg").find("8x8"), std::string::npos);
    ExpectNothingLeftBehind();
}

TEST_F(ParchcliTest, SubfolderBesideTheDocumentAndOutputFailuresAreReported) {
    // With -sub and no -out, the text goes into a folder named after the document without its
    // extension.
    const RunResult sub = Parchcli({"-inp", docs_.Path() + "sample.pdf", "-sub"});
    EXPECT_EQ(sub.ExitCode, 0) << sub.Output;
    EXPECT_TRUE(FileExists(docs_.Path() + "sample/sample.txt"));

    docs_.Write("blocker", "a file where a folder should go");
    // A file standing where the chain needs a folder makes the run fail before the engine; the
    // message names the folder with its trailing slash.
    const RunResult folder = Parchcli({"-inp", "sample.pdf", "-out", "blocker/res"});
    EXPECT_EQ(folder.Output, kBanner + "Couldn't create the output folder \"" + docs_.Path() + "blocker/res/\"!\r\n");
    EXPECT_EQ(folder.ExitCode, 1);

    // A folder holding the text file's name lets the run start, but the engine cannot open the
    // file, and the run must not claim success.
    ASSERT_TRUE(CreateDir(docs_.Path() + "taken") && CreateDir(docs_.Path() + "taken/sample.txt"));
    const RunResult engine = Parchcli({"-inp", "sample.pdf", "-out", "taken"});
    EXPECT_EQ(engine.Output.find("Done."), std::string::npos) << engine.Output;
    EXPECT_NE(engine.Output.find("Couldn't open text file"), std::string::npos) << engine.Output;
    EXPECT_EQ(engine.ExitCode, 1);

    // Page 1's file is blocked the same way, yet page 2 is still written, and the run ends with
    // status 1.
    ASSERT_TRUE(CreateDir(docs_.Path() + "taken/sample-p1.txt"));
    const RunResult perPage = Parchcli({"-inp", "sample.pdf", "-out", "taken", "-spa", "-rng", "1-2"});
    EXPECT_EQ(perPage.Output.find("Done."), std::string::npos) << perPage.Output;
    EXPECT_TRUE(FileExists(docs_.Path() + "taken/sample-p2.txt"));  // the run goes on
    EXPECT_EQ(perPage.ExitCode, 1);

    // A file that is not a PDF fails at the page count.
    docs_.Write("not.pdf", "plain text");
    const RunResult notPdf = Parchcli({"-inp", "not.pdf"});
    EXPECT_NE(notPdf.Output.find("pages count!"), std::string::npos);
    EXPECT_EQ(notPdf.ExitCode, 1);
    ExpectNothingLeftBehind();
}

TEST_F(ParchcliTest, AClosedOrBrokenStandardOutputLeavesTheRunWhole) {
    struct Case {
        std::string name;
        std::vector<std::string> starter;
    };
    const Case cases[] = {
        {"closed", {"sh", "-c", "exec \"$0\" \"$@\" >&-"}},
        // A pipe whose reader is gone before the run starts, with SIGPIPE's default action.
        {"broken",
         {"python3", "-c",
          "import os, subprocess, sys\nr, w = os.pipe()\nos.close(r)\n"
          "sys.exit(subprocess.call(sys.argv[1:], stdout=w))"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.starter;
        // Each case writes into a folder named after it.
        for (const std::string& argument : {program_.Path() + "Parchcli", std::string("-inp"),
                                            std::string("sample.pdf"), std::string("-out"), c.name})
            arguments.push_back(argument);
        const ProcessResult run = RunProcessCaptured(arguments, docs_.Path());
        // The run must end with status 0 and must not be killed by SIGPIPE; a failure shows the
        // signal.
        EXPECT_EQ(run.ExitCode, 0) << c.name << ": " << run.Output << " signal " << run.Signal;
        EXPECT_EQ(ReadText(docs_.Path() + c.name + "/sample.txt"), Pdftotext({"-layout"})) << c.name;
        // With descriptor 1 closed, the next file the run opens can receive number 1, and printed
        // lines would land in it, so the lock file must stay empty.
        EXPECT_EQ(ReadText(program_.Path() + "engines.lock"), "") << c.name << ": the run's lines went into a file";
        ExpectNothingLeftBehind();
    }
}

TEST_F(ParchcliTest, ATextFileThatIsTheDocumentItselfIsNotWritten) {
    const std::string document = ReadText(docs_.Path() + "sample.pdf");
    // There are three ways for the text file to be the document. notes.txt as input names itself
    // as output, linked.txt is a symbolic link to the input, and paged-p1.txt is a hard link to
    // it.
    docs_.Write("notes.txt", document);
    docs_.Write("linked.pdf", document);
    fs::create_symlink("linked.pdf", docs_.Path() + "linked.txt");
    docs_.Write("paged.pdf", document);
    fs::create_hard_link(docs_.Path() + "paged.pdf", docs_.Path() + "paged-p1.txt");
    struct Case {
        std::vector<std::string> arguments;
        std::string refused, printed;
    };
    // The message names the refused path; in the per-page run, page 2 goes on after page 1 is
    // refused.
    const Case cases[] = {
        {{"-inp", "notes.txt"}, "notes.txt", "Processing...\r\n"},
        {{"-inp", "linked.pdf"}, "linked.txt", "Processing...\r\n"},
        {{"-inp", "paged.pdf", "-spa", "-rng", "1-2"}, "paged-p1.txt", "Processing page 1...\r\n"},
    };
    for (const Case& c : cases) {
        const RunResult run = Parchcli(c.arguments);
        std::string expected =
            kBanner + c.printed + "Couldn't write \"" + docs_.Path() + c.refused + "\": it is the document itself!\r\n";
        if (c.arguments.size() > 2) expected += "Processing page 2...\r\n";  // the other pages go on
        EXPECT_EQ(run.Output, expected);
        EXPECT_EQ(run.ExitCode, 1);
        // The document must still hold its original bytes.
        EXPECT_EQ(ReadText(docs_.Path() + c.arguments[1]), document) << c.arguments[1];
    }
    // The page that had no clash is written normally.
    EXPECT_EQ(ReadText(docs_.Path() + "paged-p2.txt"), Pdftotext({"-f", "2", "-l", "2", "-layout"}));
    ExpectNothingLeftBehind();
}

TEST_F(ParchcliTest, ATextRunOntoAFullDiskIsNoSuccess) {
    // A small file system that only the run sees, in a mount namespace of its own (root only),
    // filled up before the run.
    if (RunProcessCaptured({"unshare", "--mount", "true"}, "/").ExitCode != 0) GTEST_SKIP() << "no mount namespace";
    const std::string full = docs_.Path() + "full";
    ASSERT_TRUE(CreateDir(full));
    // Inside the namespace, a 64 KiB tmpfs is mounted over the output folder and filled by cat
    // until it fails; only then is the run started on it.
    const std::vector<std::string> arguments = {
        "unshare",
        "--mount",
        "sh",
        "-c",
        "mount -t tmpfs -o size=64k tmpfs \"$0\" && { cat /dev/zero > \"$0/filler\" 2>/dev/null; exec \"$@\"; }",
        full,
        program_.Path() + "Parchcli",
        "-inp",
        "sample.pdf",
        "-out",
        full,
        "-spa",
        "-rng",
        "2"};
    const ProcessResult run = RunProcessCaptured(arguments, docs_.Path());
    // The run must report the incomplete write by path and cause rather than print Done.
    EXPECT_EQ(run.Output, kBanner + "Processing page 2...\r\nCouldn't write \"" + full +
                              "/sample-p2.txt\" completely: the disk is full!\r\n");
    EXPECT_EQ(run.ExitCode, 1);
    ExpectNothingLeftBehind();
}

// An image engine that would fill the disk (a tiny document can declare a picture of 30 GB) is
// stopped while a tenth of the disk is still free, and what it wrote goes. The scratch space is
// a small file system that only the run sees (root only); the engine writes 20 MB into it.
TEST_F(ParchcliTest, AnImageEngineIsStoppedBeforeItFillsTheDisk) {
    if (RunProcessCaptured({"unshare", "--mount", "true"}, "/").ExitCode != 0) GTEST_SKIP() << "no mount namespace";
    const std::string temp = program_.Path() + "Temp";
    ASSERT_TRUE(CreateDir(temp));
    const std::string finished = docs_.Path() + "engine finished";
    // One page, and an image engine that writes 200 chunks of 100000 bytes (20 MB) into one
    // picture with 10 ms between chunks, then marks that it finished.
    InstallEngine("pdfi.bin", "echo 'Pages: 1'");
    InstallEngine("iextract.bin", "i=0; while [ $i -lt 200 ]; do head -c 100000 /dev/zero || exit 1; sleep 0.01; "
                                  "i=$((i+1)); done > \"$2-000.ppm\"; : > '" + finished + "'");
    // An 8 MiB tmpfs is mounted over Temp for this run only. Afterwards the free KiB are printed,
    // then any entry left in Temp other than a run- folder. A leftover would thus become the last
    // line and fail the numeric check.
    const ProcessResult run = RunProcessCaptured(
        {"unshare", "--mount", "sh", "-c",
         "mount -t tmpfs -o size=8m tmpfs \"$0\" && { \"$@\"; code=$?; df -k --output=avail \"$0\" | tail -1; "
         "ls -A \"$0\" | grep -v '^run-' ; exit $code; }",
         temp, program_.Path() + "Parchcli", "-inp", "sample.pdf", "-eim", "-out", "out"},
        docs_.Path());
    // The message names the run's own scratch folder under Temp.
    const std::string stopped = "The image engine was stopped before it filled the disk holding \"" + temp + "/run-";
    EXPECT_TRUE(run.Output.starts_with(kBanner + "Processing...\r\n" + stopped)) << run.Output;
    EXPECT_NE(run.Output.find("/\"!\r\n"), std::string::npos) << run.Output;
    EXPECT_EQ(run.ExitCode, 1);
    // The missing marker shows that the engine was stopped before its loop ended.
    EXPECT_FALSE(FileExists(finished));
    // What the engine wrote went with the run: the small disk is free again (the last line).
    const std::vector<std::string> lines = SplitText(run.Output, '\n');
    ASSERT_FALSE(lines.empty());
    // More than 7000 of the 8192 KiB must be free again, so the partial picture was removed.
    EXPECT_GT(StrToIntDef(Trim(lines.back()), 0), 7000) << run.Output;
    EXPECT_EQ(ListFiles(docs_.Path() + "out", "*.*"), std::vector<std::string>{});
}

TEST_F(ParchcliTest, AWriteProtectedFileUnderAnImagesNameIsKept) {
    // Run as another user than root, for whom write protection counts.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
    // Both folders and all their contents go to the other user, so only the protected file is
    // unwritable for it.
    for (const std::string& folder : {program_.Path(), docs_.Path()}) {
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
    }
    const std::string kept = "the user's own file, write-protected";
    struct Case {
        std::string format, image;
    };
    const Case cases[] = {{"", "sample-1.jpg"}, {"png", "sample-2.png"}};  // written directly / by FreeImage
    for (const Case& c : cases) {
        // The file bearing the image's future name belongs to the other user but is read-only, so
        // the run, lacking root, cannot overwrite it.
        const std::string protectedFile = docs_.Write(c.image, kept);
        ASSERT_EQ(::chown(protectedFile.c_str(), 65534, 65534), 0);
        fs::permissions(protectedFile, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // setpriv switches the real and effective ids and clears all groups before the run starts.
        std::vector<std::string> arguments = {
            "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program_.Path() + "Parchcli",
            "-inp",    "sample.pdf",    "-eim"};
        if (!c.format.empty()) arguments.insert(arguments.end(), {"-imf", c.format});
        const ProcessResult run = RunProcessCaptured(arguments, docs_.Path());
        EXPECT_EQ(run.Output, kBanner + "Processing...\r\nCouldn't save the image \"" + protectedFile + "\"!\r\n");
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(ReadText(protectedFile), kept) << c.image;
        // The failed save fails the pass: no image after it is saved.
        for (const std::string& name : ListFiles(docs_.Path(), "sample-*.*"))
            EXPECT_LE(name, c.image) << "saved after the failed one";
    }
    ExpectNothingLeftBehind();
}

TEST_F(ParchcliTest, MetadataNamingThePageEngineDoesNotHideThePageCount) {
    // make_sample.py writes the sample with the given title.
    ASSERT_EQ(RunProcessCaptured({"python3", std::string(PARCH_SOURCE_DIR) + "/samples/make_sample.py", "--title",
                                  "Converted by pdfinfo", "titled.pdf"},
                                 docs_.Path())
                  .ExitCode,
              0);
    // A title naming the page-info tool must not make the run take its output for the tool's usage
    // text.
    const RunResult run = Parchcli({"-inp", "titled.pdf"});
    EXPECT_EQ(run.Output, kBanner + "Processing...\r\nDone.\r\n");
    EXPECT_EQ(ReadText(docs_.Path() + "titled.txt"), Pdftotext({"-layout"}, "titled.pdf"));
}

TEST_F(ParchcliTest, TheEnginesExitStatusDecidesTheVerdict) {
    using test::FakeEngine;
    struct Case {
        const char* pageInfo;
        const char* engine;
        std::string body;
        std::string printed;
        int exitCode;
    };
    // An engine that prints its usage text and exits 99 gets the engine-error line. Warnings with
    // status 0 are shown indented after " Warning: " and end in Done, and blank lines are dropped.
    // Silent or complaining failures report the exit status, a crash reports its signal, and an
    // unreadable page count reports the conversion error.
    const Case cases[] = {
        {"Pages: 3", "textract.bin", "printf 'pdftotext version 22\\nUsage: pdftotext [options]\\n'; exit 99",
         "Processing...\r\nZembrix text extraction engine error!\r\n\"textract.bin\" ended with exit code 99\r\n", 1},
        {"Pages: 3", "iextract.bin", "echo 'Usage: pdfimages [options]'; exit 99",
         "Processing...\r\nZembrix image extraction engine error!\r\n\"iextract.bin\" ended with exit code 99\r\n", 1},
        {"Pages: 3", "textract.bin", FakeEngine::kWarns,
         "Processing...\r\n Warning: Syntax Warning: odd\r\n Warning: Syntax Error: damaged\r\nDone.\r\n", 0},
        {"Pages: 3", "textract.bin", "printf '\\r\\n\\n'", "Processing...\r\nDone.\r\n", 0},
        {"Pages: 3", "textract.bin", FakeEngine::kFailsSilently,
         "Processing...\r\n\"textract.bin\" ended with exit code 3\r\n", 1},
        {"Pages: 3", "textract.bin", FakeEngine::kComplains,
         "Processing...\r\nSyntax Error: damaged\r\n\"textract.bin\" ended with exit code 1\r\n", 1},
        {"Pages: 3", "iextract.bin", FakeEngine::kCrashes,
         "Processing...\r\n\"iextract.bin\" was stopped by signal 11\r\n", 1},
        {"Pages: many", "textract.bin", "true", "Error: 'many' is not a valid integer value\r\n", 1},
    };
    for (const Case& c : cases) {
        // Engines already in the folder are used as they are, and deleted after the run.
        InstallEngine("pdfi.bin", "echo '" + std::string(c.pageInfo) + "'");
        InstallEngine(c.engine, c.body);
        const bool images = std::string(c.engine) == "iextract.bin";
        // -eim selects the image engine, -etx the text engine.
        const RunResult run = Parchcli({"-inp", "sample.pdf", images ? "-eim" : "-etx"});
        EXPECT_EQ(run.Output, kBanner + c.printed) << c.body;
        EXPECT_EQ(run.ExitCode, c.exitCode) << c.body;
        ExpectNothingLeftBehind();
    }
}

// An engine's output is kept up to a bound; what is dropped beyond it is said on standard
// error, and the run's verdict still follows the exit status.
TEST_F(ParchcliTest, OutputBeyondWhatIsKeptIsSaidToBeDropped) {
    InstallEngine("pdfi.bin", "echo 'Pages: 3'");
    const struct {
        const char* Case;
        std::string Body;
        std::string Note;
        int ExitCode;
    } cases[] = {
        {"a warning of 17 MB", "head -c 17000000 /dev/zero | tr '\\0' x; exit 0",
         "\"textract.bin\" printed more than is kept: the middle of its output is not shown.\n", 0},
        {"a short warning", "echo 'Syntax Warning: odd'; exit 0", "", 0},
    };
    // 17,000,000 bytes exceed what is kept, so a note on standard error is expected; a short
    // warning gives none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        InstallEngine("textract.bin", c.Body);
        // Standard output goes to /dev/null, so the captured output holds only what the run writes
        // to standard error.
        const ProcessResult run = RunProcessCaptured(
            {"sh", "-c", "\"$0\" -inp sample.pdf -etx >/dev/null", program_.Path() + "Parchcli"}, docs_.Path());
        EXPECT_EQ(run.Output, c.Note);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        ExpectNothingLeftBehind();
    }
}

// A damaged catalog can make the page engine print tens of megabytes of warnings before the page
// count: the count is still read.
TEST_F(ParchcliTest, ThePageCountAfterMoreWarningsThanAreKeptIsRead) {
    InstallEngine("pdfi.bin", "head -c 20000000 /dev/zero | tr '\\0' x | fold -w 80 | sed 's/^/Syntax Error: /'; echo; "
                              "printf 'Pages:          3\\nEncrypted:      no\\n'");
    const RunResult run = Parchcli({"-inp", "sample.pdf", "-out", "text"});
    EXPECT_EQ(run.Output, kBanner + "Processing...\r\nDone.\r\n");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(ReadText(docs_.Path() + "text/sample.txt"), Pdftotext({"-layout"}));
    ExpectNothingLeftBehind();
}

TEST_F(ParchcliTest, AWarningKeepsThePagesImagesAFailureDiscardsThem) {
    InstallEngine("pdfi.bin", "echo 'Pages: 3'");
    // Arguments: -f n -l n input root. Each page writes an image; page 1 warns, page 2 fails.
    InstallEngine("iextract.bin",
                  "printf 'P5\\n1 1\\n255\\n\\200' > \"$6-00$2.pgm\"\n"
                  "case $2 in 1) echo 'Syntax Warning: odd';; 2) echo 'Syntax Error: damaged'; exit 1;; esac");
    // Page 1's warning keeps its image. Page 2's failure removes the image it wrote and prints its
    // error, and page 3 goes on. Grey pictures are saved as .bmp by default.
    const RunResult run = Parchcli({"-inp", "sample.pdf", "-eim", "-spa", "-out", "pages"});
    EXPECT_EQ(run.Output,
              kBanner +
                  "Processing page 1...\r\n Warning: Syntax Warning: odd\r\n"
                  "Processing page 2...\r\nSyntax Error: damaged\r\n\"iextract.bin\" ended with exit code 1\r\n"
                  "Processing page 3...\r\n");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(ListFiles(docs_.Path() + "pages", "*.*"),
              (std::vector<std::string>{"sample-p1-1.bmp", "sample-p3-1.bmp"}));
    ExpectNothingLeftBehind();
}

TEST_F(ParchcliTest, ArgumentsReachTheEnginesByteForByte) {
    // The fake text engine writes each argument followed by a NUL byte, so blanks and quotes are
    // recorded intact.
    const std::string record = docs_.Path() + "arguments";
    struct Case {
        std::vector<std::string> arguments;
        std::string input, text;
    };
    // The rows cover names with " - " and " -", a multi-word -INPUT value, and a prefix and folder
    // keeping their outer blanks. They also cover a name without extension gaining ".txt" and a
    // UTF-8 name with a page range.
    const Case cases[] = {
        {{"-inp", "report - Copy.pdf"}, "report - Copy.pdf", "report - Copy.txt"},
        {{"-inp", "Q3 -final.pdf", "-out", "sp ace/d  ir"}, "Q3 -final.pdf", "sp ace/d  ir/Q3 -final.txt"},
        {{"-INPUT", "My", "Files.pdf", "-pre", " p ", "-out", " o "}, "My Files.pdf", " o / p -My Files.txt"},
        {{"-inp", "ab"}, "ab", "ab.txt"},
        {{"-inp", "\u5831\u544a.pdf", "-rng", "2"}, "\u5831\u544a.pdf", "\u5831\u544a.txt"},
    };
    for (const Case& c : cases) {
        InstallEngine("pdfi.bin", "echo 'Pages: 2'");
        InstallEngine("textract.bin", "printf '%s\\0' \"$@\" > '" + record + "'");
        const RunResult run = Parchcli(c.arguments);
        EXPECT_EQ(run.ExitCode, 0) << run.Output;
        std::vector<std::string> received;
        const std::string all = ReadText(record);
        // Splits the record at each NUL; since every argument ends with one, nothing trails after
        // the last.
        for (std::size_t at = 0, end; (end = all.find('\0', at)) != std::string::npos; at = end + 1)
            received.push_back(all.substr(at, end - at));
        ASSERT_GE(received.size(), 2u) << c.input;
        // The input and the text file are the engine's last two arguments.
        EXPECT_EQ(received[received.size() - 2], docs_.Path() + c.input);
        EXPECT_EQ(received.back(), docs_.Path() + c.text);
        // The output folder must exist even when its name has blanks around it.
        EXPECT_TRUE(DirectoryExists(ExtractFilePath(docs_.Path() + c.text))) << c.text;
    }
}

// A valid document whose page tree holds no page.
std::string NoPagesDocument() {
    // Two objects: a catalog pointing to object 2, and a page tree with no kids and a count of 0.
    const std::string objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"};
    std::string file = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < 2; ++i) {
        // Each object's byte offset is recorded for the cross-reference table; the first is 9, the
        // length of the header line.
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = file.size();
    // Entry 0 heads the free list, so the table has three entries for two objects.
    file += "xref\n0 3\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char line[24];
        // Each entry is 20 bytes: a ten-digit offset, blank, five-digit generation, blank, "n",
        // blank and LF. The 24-byte buffer holds it with its terminating NUL.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        file += line;
    }
    // startxref gives the byte offset at which "xref" begins.
    return file + "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

TEST_F(ParchcliTest, AnUnreadablePageCountSaysWhy) {
    ASSERT_EQ(RunProcessCaptured({"qpdf", "--encrypt", "secret", "owner", "256", "--", "sample.pdf", "locked.pdf"},
                                 docs_.Path())
                  .ExitCode,
              0);
    docs_.Write("empty.pdf", "");
    docs_.Write("no-pages.pdf", NoPagesDocument());
    // 300 bytes exceed the usual 255-byte limit for one file name component.
    const std::string longName(300, 'n');
    docs_.Write("text.pdf", "just some text\n");
    docs_.Write("damaged.pdf", ReadText(docs_.Path() + "sample.pdf").substr(0, 300));
    ASSERT_TRUE(CreateDir(docs_.Path() + "folder.pdf"));
    fs::create_symlink("/dev/null", docs_.Path() + "device.pdf");
    ASSERT_EQ(::mkfifo((docs_.Path() + "pipe.pdf").c_str(), 0600), 0);  // no writer ever comes
    struct Case {
        std::vector<std::string> arguments;
        std::string cause;
    };
    // Each cause follows a fixed line naming the resolved path, with the engine's message in
    // parentheses where it gave one. The over-long name appears both alone and in the middle of a
    // path under a folder.
    const Case cases[] = {
        {{"-inp", "missing.pdf"}, "No such file."},
        {{"-inp", "folder.pdf"}, "It is a folder, not a file."},
        {{"-inp", "device.pdf"}, "It is not an ordinary file (a pipe or a device)."},
        {{"-inp", "pipe.pdf"}, "It is not an ordinary file (a pipe or a device)."},
        {{"-inp", "empty.pdf"}, "The file is empty."},
        {{"-inp", "text.pdf"}, "The file is not a PDF document."},
        {{"-inp", "damaged.pdf"}, "The document is damaged beyond repair (Syntax Error: Couldn't read xref table)."},
        {{"-inp", "no-pages.pdf"}, "The document has no pages."},
        {{"-inp", longName + ".pdf"}, "The file name is too long."},
        {{"-inp", "folder.pdf/" + longName + "/x.pdf"}, "The file name is too long."},
        {{"-inp", "locked.pdf"}, "The document needs a password (-pas) (Command Line Error: Incorrect password)."},
        {{"-inp", "locked.pdf", "-pas", "wrong"}, "The password is wrong (Command Line Error: Incorrect password)."},
    };
    for (const Case& c : cases) {
        const RunResult run = Parchcli(c.arguments);
        EXPECT_EQ(run.Output, kBanner + "Couldn't determinated \"" + docs_.Path() + c.arguments[1] +
                                  "\" pages count!\r\n" + c.cause + "\r\n");
        EXPECT_EQ(run.ExitCode, 1);
    }
    ExpectNothingLeftBehind();
}

TEST_F(ParchcliTest, ParallelRunsIntoOneNewFolderChainAllSucceed) {
    // Engines that answer at once, kept for the whole test: a run deletes the engines only
    // when no other holds the lock, and the test holds it too.
    InstallEngine("pdfi.bin", "echo Pages: 1");
    // The fake text engine takes its last argument and creates that file empty.
    InstallEngine("textract.bin", "for a; do last=$a; done; : > \"$last\"");
    // A shared lock on the lock file the runs use keeps every run from deleting the fake engines.
    FileLock engines(program_.Path() + "engines.lock");
    ASSERT_TRUE(engines.LockShared());
    // Fifty rounds of eight runs, each round into a fresh nine-level chain, with a prefix per run
    // so the files differ.
    for (int round = 0; round < 50; ++round) {
        const std::string chain = "chain" + std::to_string(round) + "/a/b/c/d/e/f/g/h";
        std::vector<RunResult> runs(8);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < runs.size(); ++i)
            threads.emplace_back([&, i] {
                runs[i] = Parchcli({"-inp", "sample.pdf", "-out", chain, "-pre", std::to_string(i)});
            });
        for (std::thread& thread : threads) thread.join();
        for (std::size_t i = 0; i < runs.size(); ++i) {
            ASSERT_EQ(runs[i].ExitCode, 0) << "round " << round << ": " << runs[i].Output;
            EXPECT_TRUE(FileExists(docs_.Path() + chain + "/" + std::to_string(i) + "-sample.txt"));
        }
    }
    // After unlocking, the test deletes the engines itself, since no run was free to.
    engines.Unlock();
    DeleteFile(program_.Path() + "pdfi.bin");
    DeleteFile(program_.Path() + "textract.bin");
    ExpectNothingLeftBehind();
}

// Arguments of a whole-document image engine: input root. Writes a grey picture, then waits
// (at most ten seconds) until the run has converted it, as a slow engine's later pictures would.
constexpr const char* kWritesAnImageAndWaitsForItsConversion =
    "printf 'P5\\n2 2\\n255\\n\\001\\002\\003\\004' > \"$2-000.pgm\"; i=0; "
    "while [ -e \"$2-000.pgm\" ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done; ";

TEST_F(ParchcliTest, ImagesAreConvertedWhileTheEngineRunsAndShownAfterItsVerdict) {
    struct Case {
        int exitCode;
        std::string printed;
        std::vector<std::string> images;
    };
    // With status 0, the junk third picture fails the pass after two were saved, and those go too.
    // With status 1, the engine's failure discards them. Either way nothing remains.
    const Case cases[] = {
        // The pass fails at its third picture: the two saved before go too.
        {0,
         "Processing...\r\n Warning: Syntax Warning: odd\r\nCouldn't read the extracted image \"tmp-002.ppm\"!\r\n",
         {}},
        {1, "Processing...\r\nSyntax Warning: odd\r\n\"iextract.bin\" ended with exit code 1\r\n", {}},
    };
    for (const Case& c : cases) {
        const std::string out = "out" + std::to_string(c.exitCode), marker = docs_.Path() + "converted meanwhile";
        DeleteFile(marker);
        InstallEngine("pdfi.bin", "echo 'Pages: 1'");
        // After its first picture the engine waits up to 1000 × 10 ms = 10 s for the run to
        // convert and remove it. The marker records that this happened while the engine ran. The
        // third picture is junk.
        InstallEngine("iextract.bin", std::string(kWritesAnImageAndWaitsForItsConversion) +
                                          "[ -e \"$2-000.pgm\" ] || : > '" + marker +
                                          "'; "
                                          "printf 'P6\\n1 1\\n255\\n\\001\\002\\003' > \"$2-001.ppm\"; "
                                          "echo junk > \"$2-002.ppm\"; echo 'Syntax Warning: odd'; exit " +
                                          std::to_string(c.exitCode));
        const RunResult run = Parchcli({"-inp", "sample.pdf", "-eim", "-out", out});
        // The first picture must have gone while the engine was still waiting.
        EXPECT_TRUE(FileExists(marker)) << "nothing was converted while the engine ran";
        // The warning is shown only after the engine's verdict: indented on success, and as plain
        // text before the failure line otherwise.
        EXPECT_EQ(run.Output, kBanner + c.printed);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(ListFiles(docs_.Path() + out, "*.*"), c.images) << c.exitCode;
        ExpectNothingLeftBehind();
    }
}

// A pass whose conversion fails (a picture that cannot be read) leaves none of its images,
// however many were saved before; in a per-page run, only that page's images go.
TEST_F(ParchcliTest, AFailedConversionTakesBackThePassesImages) {
    // Whole document (input root): 29 good pictures, then a broken one. Per page (-f n -l n
    // input root): two good pictures each, and page 2's second is broken. A run deletes the
    // engines it used: each run gets them again.
    const auto installEngines = [this] {
        // The script chooses by argument count. Two arguments mean a whole-document run of 30
        // pictures, index 29 broken. Page runs write two each, and only page 2 breaks one, at
        // index 1, since index 9 never occurs.
        InstallEngine("pdfi.bin", "echo 'Pages: 3'");
        InstallEngine("iextract.bin",
                  "if [ $# -eq 2 ]; then root=$2; count=30; broken=29; else root=$6; count=2; "
                  "broken=$(( $2 == 2 ? 1 : 9 )); fi; i=0; while [ $i -lt $count ]; do "
                  "name=$(printf '%s-%03d.pgm' \"$root\" $i); "
                  "if [ $i -eq $broken ]; then echo junk > \"$name\"; "
                  "else printf 'P5\\n1 1\\n255\\n\\200' > \"$name\"; fi; i=$((i+1)); done");
    };
    installEngines();
    const RunResult whole = Parchcli({"-inp", "sample.pdf", "-eim", "-out", "whole"});
    // The 29 saved images are taken back with the pass, so the folder stays empty.
    EXPECT_EQ(whole.Output, kBanner + "Processing...\r\nCouldn't read the extracted image \"tmp-029.pgm\"!\r\n");
    EXPECT_EQ(whole.ExitCode, 1);
    EXPECT_EQ(ListFiles(docs_.Path() + "whole", "*.*"), std::vector<std::string>{});

    installEngines();
    const RunResult pages = Parchcli({"-inp", "sample.pdf", "-eim", "-spa", "-out", "pages"});
    EXPECT_EQ(pages.Output, kBanner + "Processing page 1...\r\nProcessing page 2...\r\n"
                                      "Couldn't read the extracted image \"tmp-001.pgm\"!\r\nProcessing page 3...\r\n");
    EXPECT_EQ(pages.ExitCode, 1);
    // Pages 1 and 3 keep both their images; page 2 loses the one saved before its broken picture.
    EXPECT_EQ(ListFiles(docs_.Path() + "pages", "*.*"),
              (std::vector<std::string>{"sample-p1-1.bmp", "sample-p1-2.bmp", "sample-p3-1.bmp", "sample-p3-2.bmp"}));
    ExpectNothingLeftBehind();
}

// False for a process that is gone or only waits to be reaped.
bool ProcessAlive(const std::string& pid) {
    // The stat line comes from /proc; a missing entry means the process is gone.
    const std::optional<std::string> stat = ReadFileBytes("/proc/" + pid + "/stat", 4096);
    if (!stat) return false;
    // The command name sits in parentheses and may itself contain ")", so the last one is taken.
    // The state letter follows it after one blank; Z and X mark a zombie or a dead task.
    const std::size_t close = stat->rfind(')');
    return close != std::string::npos && close + 2 < stat->size() && (*stat)[close + 2] != 'Z' &&
           (*stat)[close + 2] != 'X';
}

// Polls the condition every 5 ms and gives up once the bound has passed, returning whether it came
// true.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST_F(ParchcliTest, AnInterruptedRunTakesItsEngineAlongAndTheNextRunLeavesNothing) {
    // SIGKILL gives the run no chance to clean up; SIGINT lets it.
    for (const int signal : {SIGKILL, SIGINT}) {
        const std::string pidFile = docs_.Path() + "engine.pid";
        DeleteFile(pidFile);
        InstallEngine("pdfi.bin", "echo 'Pages: 1'");
        // Arguments: input root. It writes an image, waits until it is converted, then hangs.
        InstallEngine("iextract.bin", std::string(kWritesAnImageAndWaitsForItsConversion) + "echo $PPID > '" + pidFile +
                                          ".parent'; " + test::FakeEngine::Hangs(pidFile));
        // The run goes on a thread, since Parchcli blocks until the interrupted process ends.
        RunResult interrupted;
        std::thread run([&] {
            interrupted = Parchcli({"-inp", "sample.pdf", "-eim", "-out", "stopped" + std::to_string(signal)});
        });
        // Once the pid file exists, the first picture was converted; the .parent file holds the
        // engine's $PPID, which is the run that gets the signal.
        const bool started = WaitFor([&] { return FileExists(pidFile); }, std::chrono::seconds(60));
        const std::string engine = Trim(ReadText(pidFile));
        if (started) {
            EXPECT_TRUE(ProcessAlive(engine));
            ::kill(StrToInt(Trim(ReadText(pidFile + ".parent"))), signal);
            // The engine goes at once with its parent, or on the signal the parent received.
            EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(engine); }, std::chrono::seconds(1))) << signal;
        }
        run.join();
        // Checked only after the join, so the thread is never left running when the test stops.
        ASSERT_TRUE(started) << signal;
        if (signal == SIGINT) {
            // Status 130 is 128 plus SIGINT's number 2.
            EXPECT_EQ(interrupted.ExitCode, 130);
            EXPECT_EQ(interrupted.Output, kBanner + "Processing...\r\nInterrupted by signal 2!\r\n");
            EXPECT_EQ(ListFiles(docs_.Path() + "stopped2", "*.*"), std::vector<std::string>{})
                << "an image converted meanwhile";
            ExpectNothingLeftBehind();
        }
        // The next run (with the real engines) removes what a killed run left.
        DeleteFile(program_.Path() + "pdfi.bin");
        DeleteFile(program_.Path() + "iextract.bin");
        const RunResult next = Parchcli({"-inp", "sample.pdf", "-eim", "-out", "next"});
        EXPECT_EQ(next.Output, kBanner + "Processing...\r\nDone.\r\n") << signal;
        ExpectNothingLeftBehind();
    }
}

// A run interrupted once its engine has ended well: none of the images it saved stays. The
// engine waits until its picture is converted, then prints more warnings than a pipe holds and
// has the run interrupted while the run shows them to a reader that is not reading yet.
TEST_F(ParchcliTest, ARunInterruptedAfterItsEngineEndedLeavesNoImages) {
    InstallEngine("pdfi.bin", "echo 'Pages: 1'");
    // After its picture is converted, the engine prints 300000 bytes as lines of 100, more than a
    // pipe holds. A background job sends SIGINT to the run half a second later.
    InstallEngine("iextract.bin", std::string(kWritesAnImageAndWaitsForItsConversion) +
                                      "head -c 300000 /dev/zero | tr '\\0' w | fold -w 100; "
                                      "(sleep 0.5; kill -INT $PPID) >/dev/null 2>&1 &");
    // The reader sleeps 2 s before reading, so the run is blocked writing warnings when the signal
    // comes. The run's status goes to a file because the pipeline's status is the reader's.
    const ProcessResult run = RunProcessCaptured(
        {"sh", "-c", "{ \"$0\" \"$@\"; echo $? > \"$0 code\"; } | { sleep 2; cat > /dev/null; }",
         program_.Path() + "Parchcli", "-inp", "sample.pdf", "-eim", "-out", "stopped"},
        docs_.Path());
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_EQ(Trim(ReadText(program_.Path() + "Parchcli code")), "130");
    EXPECT_EQ(ListFiles(docs_.Path() + "stopped", "*.*"), std::vector<std::string>{});
    ExpectNothingLeftBehind();
}

// The text file an interrupted engine left half written goes, as an interrupted image run's
// images go; an earlier run's file that the engine never reached stays.
TEST_F(ParchcliTest, AnInterruptedTextRunTakesBackItsTextFile) {
    const struct {
        int Signal;
        bool EarlierFile;
        bool EngineWrites;
        int ExitCode;
        bool FileStays;
    } cases[] = {
        {SIGINT, false, true, 130, false},
        {SIGTERM, true, true, 143, false},
        {SIGINT, true, false, 130, true},
        {SIGHUP, false, true, 129, false},  // the terminal closed
    };
    // Each signal gives 128 plus its number: SIGINT 130, SIGTERM 143, SIGHUP 129. A file the
    // engine wrote goes, even over an earlier run's file. An earlier file the engine never touched
    // stays.
    const std::string pidFile = docs_.Path() + "engine.pid";
    InstallEngine("pdfi.bin", "echo 'Pages: 1'");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Signal << (c.EarlierFile ? " over an earlier file" : "")
                                        << (c.EngineWrites ? "" : ", engine writes nothing"));
        DeleteFile(pidFile);
        // The row's index names its own output folder, so rows never see each other's files.
        const std::string out = "text" + std::to_string(&c - cases);
        const std::string textFile = docs_.Path() + out + "/sample.txt";
        if (c.EarlierFile) {
            ASSERT_TRUE(CreateDir(docs_.Path() + out));
            ASSERT_TRUE(WriteFileBytes(textFile, "an earlier run's text"));
        }
        // The text file is the last argument.
        InstallEngine("textract.bin", std::string("for last; do :; done; ") +
                                          (c.EngineWrites ? "printf 'half a page' > \"$last\"; " : "") + "echo $PPID > '" +
                                          pidFile + ".parent'; " + test::FakeEngine::Hangs(pidFile));
        RunResult interrupted;
        std::thread run([&] { interrupted = Parchcli({"-inp", "sample.pdf", "-out", out}); });
        const bool started = WaitFor([&] { return FileExists(pidFile); }, std::chrono::seconds(60));
        if (started) ::kill(StrToInt(Trim(ReadText(pidFile + ".parent"))), c.Signal);
        run.join();
        ASSERT_TRUE(started);
        EXPECT_EQ(interrupted.ExitCode, c.ExitCode);
        EXPECT_EQ(interrupted.Output,
                  kBanner + "Processing...\r\nInterrupted by signal " + std::to_string(c.Signal) + "!\r\n");
        EXPECT_EQ(FileExists(textFile), c.FileStays);
        if (c.FileStays) {
            EXPECT_EQ(ReadText(textFile), "an earlier run's text");
        }
        ExpectNothingLeftBehind();
    }
}

// A run of separate pages interrupted on its second page leaves none of what it wrote: the
// first page's text file goes too.
TEST_F(ParchcliTest, AnInterruptedRunOfSeparatePagesTakesBackTheEarlierPages) {
    const std::string pidFile = docs_.Path() + "engine.pid";
    InstallEngine("pdfi.bin", "echo 'Pages: 2'");
    // The text file is the last argument; the second page's engine hangs once it has written.
    InstallEngine("textract.bin", std::string("for last; do :; done; printf 'a page' > \"$last\"; "
                                              "case \"$last\" in *-p2*) echo $PPID > '") +
                                      pidFile + ".parent'; " + test::FakeEngine::Hangs(pidFile) + ";; esac");
    RunResult interrupted;
    // With -spa on a two-page document, page 1's engine ends normally and page 2's hangs after
    // writing.
    std::thread run([&] { interrupted = Parchcli({"-inp", "sample.pdf", "-spa", "-out", "pages"}); });
    const bool started = WaitFor([&] { return FileExists(pidFile); }, std::chrono::seconds(60));
    if (started) ::kill(StrToInt(Trim(ReadText(pidFile + ".parent"))), SIGINT);
    run.join();
    ASSERT_TRUE(started);
    EXPECT_EQ(interrupted.ExitCode, 130);
    // Both page files go, page 1's although its engine finished.
    EXPECT_EQ(ListFiles(docs_.Path() + "pages", "*.*"), std::vector<std::string>{});
    ExpectNothingLeftBehind();
}

TEST_F(ParchcliTest, ConcurrentRunsKeepTheirOwnImagesAndEngines) {
    std::vector<RunResult> runs(4);
    std::vector<std::thread> threads;
    // Odd-numbered runs extract per-page png images while even ones write text, all at once, each
    // into its own folder.
    for (std::size_t i = 0; i < runs.size(); ++i)
        threads.emplace_back([&, i] {
            runs[i] =
                i % 2 ? Parchcli({"-inp", "sample.pdf", "-eim", "-spa", "-imf", "png", "-out", "c" + std::to_string(i)})
                      : Parchcli({"-inp", "sample.pdf", "-out", "c" + std::to_string(i)});
        });
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].ExitCode, 0) << runs[i].Output;
        const std::string out = docs_.Path() + "c" + std::to_string(i);
        if (i % 2) {
            // Page 1 yields two images, and pages 2 and 3 one each.
            EXPECT_EQ(ListFiles(out, "*.*"), (std::vector<std::string>{"sample-p1-1.png", "sample-p1-2.png",
                                                                       "sample-p2-1.png", "sample-p3-1.png"}));
        } else {
            EXPECT_EQ(ReadText(out + "/sample.txt"), Pdftotext({"-layout"}));
        }
    }
    ExpectNothingLeftBehind();
}

}  // namespace
}  // namespace parch
