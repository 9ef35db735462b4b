/*
 * Checks the argument handling of the command-line run. SplitText and GetParamValue turn the
 * shell's words into option values. ParseParameters and CheckParameters fill a RunParameters from
 * those values. ParsePageRange, ResolvePaths and CompleteParameters finish it once
 * PagesCountFromOutput or GetPagesCount has supplied the page count. Later cases cover naming
 * (BuildOutputPath, BaseName, ImageOutputName), the engine command lines built from finished
 * parameters, and CreateFolderChain under concurrent callers. The tests pin the needed order:
 * parse first, which reads no file, then set PageCount, then complete.
 */
#include "cli/ParamWrapper.h"

#include "base/SysUtils.h"
#include "platform/os/Files.h"
#include "tests/cli/FakeProgramFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace parch {
namespace {

using Words = std::vector<std::string>;

// Both the given separator and CR or LF cut, and runs of them yield no empty words, so leading,
// trailing and doubled blanks vanish. Quotes have no grouping meaning, as the last case shows.
TEST(SplitTextTest, CutsAtTheSeparatorAndLineBreaksAndDropsEmptyPieces) {
    EXPECT_EQ(SplitText("", ' '), Words{});
    EXPECT_EQ(SplitText("  a  b\r\nc\nd ", ' '), (Words{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitText("3-", '-'), (Words{"3"}));
    EXPECT_EQ(SplitText("\"a b\"", ' '), (Words{"\"a", "b\""}));
}

// The parse as a table over argument vectors as the shell hands them over.
struct ParseCase {
    // The argument vector exactly as the shell splits it, one string per word.
    Words arguments;
    // Whether ParseParameters accepts the vector; the expected fields below are only checked when
    // it does.
    bool usable;
    // Expected fields after the parse; an option's words are joined by one blank, so "Se" and
    // "Cret" become "Se Cret".
    std::string input, output, prefix, password, range;
};

// In accepted rows, values keep inner and outer blanks, tabs, newlines, case and inner hyphens,
// and option words match in any case and by their leading letters ("-INPUT" for inp). A repeated
// option keeps its last value. In refused rows, a value begins with "-", option and value share
// one word, or an option has an empty or missing value or is unknown, and any of these refuses the
// whole vector.
const ParseCase kParseCases[] = {
    {{"-inp", "report - Copy.pdf"}, true, "report - Copy.pdf", "", "", "", ""},
    {{"-inp", "Q3 -final.pdf", "-out", "sp ace/d  ir"}, true, "Q3 -final.pdf", "sp ace/d  ir", "", "", ""},
    {{"-inp", " lead", "trail ", "-out", "  "}, true, " lead trail ", "  ", "", "", ""},
    {{"-inp", "My", "Files/Report.PDF", "-EIM"}, true, "My Files/Report.PDF", "", "", "", ""},
    {{"-INPUT", "a.pdf", "-inp", "b.pdf", "-pas", "Se", "Cret", "-pre", "Img-", "-rng", "2-5"},
     true,
     "b.pdf",
     "",
     "Img-",
     "Se Cret",
     "2-5"},
    {{"-inp", "a\tb\nc.pdf", "-pas", "x-y", "-Pre", "p-"}, true, "a\tb\nc.pdf", "", "p-", "x-y", ""},
    {{"-inp", "a.pdf", "-pre", "-"}, false, "", "", "", "", ""},  // a lone "-" is no option word
    {{"-inp", "-final.pdf"}, false, "", "", "", "", ""},          // nor is a value beginning with "-"
    {{"-inp", "a.pdf", "-rng", "-5"}, false, "", "", "", "", ""},
    {{"-inp", "a.pdf", "-xyz"}, false, "", "", "", "", ""},
    {{"-inp a.pdf", "-eim"}, false, "", "", "", "", ""},  // option and value in one argument
    {{"-inp"}, false, "", "", "", "", ""},
    {{"-inp", "-eim"}, false, "", "", "", "", ""},
    {{"-inp", "", "-eim"}, false, "", "", "", "", ""},
    {{}, false, "", "", "", "", ""},
};

TEST(ParseParametersTest, ArgumentsAreKeptByteForByte) {
    for (const ParseCase& c : kParseCases) {
        RunParameters p;
        const std::string label = c.arguments.empty()
                                      ? std::string("<none>")
                                      : c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : "");
        // ASSERT stops at the first misjudged row, since the field checks after it would compare
        // against a refused parse.
        ASSERT_EQ(ParseParameters(c.arguments, p), c.usable) << label;
        if (!c.usable) continue;
        EXPECT_EQ(p.InputPath, c.input) << label;
        EXPECT_EQ(p.OutputFolder, c.output) << label;
        EXPECT_EQ(p.Prefix, c.prefix) << label;
        EXPECT_EQ(p.Password, c.password) << label;
        EXPECT_EQ(p.RangeText, c.range) << label;
        // ParseParameters only splits words and does not open the document, so the page count
        // stays zero until a caller sets it.
        EXPECT_EQ(p.PageCount, 0) << "the parse reads nothing";
    }
}

TEST(GetParamValueTest, ValueRunsToTheNextOptionWordAndTheLastOccurrenceWins) {
    // "inp" occurs twice here: the second value, with its leading blank, is what GetParamValue
    // returns, and "-EIM" ends the first value because it is an option word.
    const Words arguments = {"-inp", "/My Files/Report.pdf", "-EIM", "-Out", "/res", "-inp", " /b.pdf", "-pas", "Se",
                             "Cret"};
    EXPECT_EQ(GetParamValue(arguments, "inp"), " /b.pdf");
    EXPECT_EQ(GetParamValue(arguments, "out"), "/res");
    // A value runs over several words up to the next option word, joined with single blanks.
    EXPECT_EQ(GetParamValue(arguments, "pas"), "Se Cret");
    // An absent option yields an empty string rather than a failure.
    EXPECT_EQ(GetParamValue(arguments, "pre"), "");
    // Matching uses the option word's leading letters, so "-inputfile" answers a lookup for "inp".
    EXPECT_EQ(GetParamValue({"-inputfile", "x.pdf"}, "inp"), "x.pdf");
    // An empty word still brings its separating blank: "a", "" and "b" give "a" + " " + "" + " " +
    // "b".
    EXPECT_EQ(GetParamValue({"-inp", "a", "", "b"}, "inp"), "a  b");  // one blank per split
    // A word with a blank in it, or one not starting with a hyphen, is no option word, whatever
    // the case of its letters.
    EXPECT_TRUE(IsOptionWord("-Input"));
    EXPECT_FALSE(IsOptionWord("-inp x"));
    EXPECT_FALSE(IsOptionWord("Q3 -final.pdf"));
}

TEST(CheckParametersTest, OptionWordsInAnyCaseValuesAsTyped) {
    RunParameters p;
    ASSERT_TRUE(CheckParameters({"-INP",     "/My Files/Report.PDF",
                                 "-Eim",     "-pre",
                                 "Img",      "-pas",
                                 "PassWord", "-imf",
                                 "PNG",      "-FIL",
                                 "ST",       "100",
                                 "-dpi",     "150",
                                 "-sub",     "-spa",
                                 "-raw",     "-nbr",
                                 "-out",     "/Out Dir"},
                                p));
    // Paths and the password keep their case as typed; only option words are case-insensitive.
    EXPECT_EQ(p.InputPath, "/My Files/Report.PDF");
    EXPECT_FALSE(p.TextMode);
    EXPECT_EQ(p.Prefix, "Img");
    EXPECT_EQ(p.Password, "PassWord");
    // The image format is stored lowered, "PNG" becoming "png", and the two size-filter words are
    // lowered and joined, "ST" and "100" becoming "st 100".
    EXPECT_EQ(p.ImageFormat, "png");
    EXPECT_EQ(p.SizeFilter, "st 100");
    EXPECT_EQ(p.Dpi, "150");
    EXPECT_EQ(p.OutputFolder, "/Out Dir");
    // The switches that take no value simply set their flags.
    EXPECT_TRUE(p.Subfolder && p.SeparatePages && p.NoPageBreaks);
    // "-raw" turns layout mode off here.
    EXPECT_FALSE(p.Layout);

    RunParameters q;
    // Conflicting switches resolve by position, as a repeated -inp keeps "b.pdf". "-etx" after
    // "-eim" leaves text mode on, and "-lay" after "-raw" leaves layout on.
    ASSERT_TRUE(CheckParameters({"-inp", "a.pdf", "-inp", "b.pdf", "-eim", "-etx", "-raw", "-lay"}, q));
    EXPECT_EQ(q.InputPath, "b.pdf");
    EXPECT_TRUE(q.TextMode);
    EXPECT_TRUE(q.Layout);
}

TEST(CheckParametersTest, UnusableArguments) {
    // Each vector here must be refused. The reasons are: empty input, missing values, a password
    // beginning with "-", and image formats outside the accepted set or carrying path pieces. Size
    // filters without "st" or "lt" plus a whole number are refused too, as are resolutions outside
    // 1 to 65535 or not a single whole number.
    const Words lines[] = {
        {},
        {"-inp"},
        {"single"},
        {"-inp", "a.pdf", "-pas", "-secret"},
        {"-inp", "a.pdf", "-eim", "-imf", "gif"},  // formats outside the table
        {"-inp", "a.pdf", "-eim", "-imf", "../x"},
        {"-inp", "a.pdf", "-eim", "-imf", "png/.."},
        {"-inp", "a.pdf", "-eim", "-fil"},
        {"-inp", "a.pdf", "-eim", "-dpi"},
        // size filters that filter nothing
        {"-inp", "a.pdf", "-eim", "-fil", "st", "abc"},
        {"-inp", "a.pdf", "-eim", "-fil", "xx", "10"},
        {"-inp", "a.pdf", "-eim", "-fil", "st"},
        {"-inp", "a.pdf", "-eim", "-fil", "lt", "1.5"},
        {"-inp", "a.pdf", "-eim", "-fil", "10"},
        // resolutions that no format, or not every one, can record
        {"-inp", "a.pdf", "-eim", "-dpi", "0"},
        {"-inp", "a.pdf", "-eim", "-dpi", "65536"},
        {"-inp", "a.pdf", "-eim", "-dpi", "70000"},
        {"-inp", "a.pdf", "-eim", "-dpi", "99999999999"},
        {"-inp", "a.pdf", "-eim", "-dpi", "150.5"},
        {"-inp", "a.pdf", "-eim", "-dpi", "abc"},
        {"-inp", "a.pdf", "-eim", "-dpi", "150", "300"},
    };
    for (const Words& line : lines) {
        RunParameters p;
        // The last word labels a failure; the empty vector gets no label.
        EXPECT_FALSE(CheckParameters(line, p)) << (line.empty() ? "" : line.back());
    }
    // The bounds that must pass: a comparison word in any case, a threshold of zero, and both ends
    // of the 1 to 65535 resolution range.
    const Words usable[] = {
        {"-inp", "a.pdf", "-eim", "-fil", "ST", "100"}, {"-inp", "a.pdf", "-eim", "-fil", "lt", "0"},
        {"-inp", "a.pdf", "-eim", "-dpi", "1"},         {"-inp", "a.pdf", "-eim", "-dpi", "65535"},
    };
    for (const Words& line : usable) {
        RunParameters p;
        EXPECT_TRUE(CheckParameters(line, p)) << line.back();
    }
    // A format option without a value keeps the default format.
    RunParameters defaulted;
    // A second "-imf" without a value overrides the first "png", leaving the empty string for the
    // default format.
    EXPECT_TRUE(CheckParameters({"-inp", "a.pdf", "-eim", "-imf", "png", "-imf", "-out", "x"}, defaulted));
    EXPECT_EQ(defaulted.ImageFormat, "");
    // The accepted formats in any case, "tiff" beside "tif"; the stored value is the lowered
    // spelling, checked through LowerCase.
    for (const char* format : {"bmp", "JPG", "jp2", "png", "tif", "TIFF"}) {
        RunParameters p;
        EXPECT_TRUE(CheckParameters({"-inp", "a.pdf", "-imf", format}, p)) << format;
        EXPECT_EQ(p.ImageFormat, LowerCase(format));
    }
}

TEST(ParsePageRangeTest, RangesOnATenPageDocument) {
    struct Case {
        Words line;
        int first, last;
    };
    // Rows for a ten-page document: "3" gives 3..3, and the open end "3-" runs to 10. A reversed,
    // zero-based, beyond-the-end or non-numeric range falls back to 1..10. "2-4-9" gives 2..4, so
    // the piece after the second hyphen is ignored, and no -rng leaves both bounds at zero.
    const Case cases[] = {
        {{"-rng", "3"}, 3, 3},    {{"-rng", "3-"}, 3, 10},   {{"-rng", "2-5"}, 2, 5},  {{"-RNG", "2-5"}, 2, 5},
        {{"-rng", "5-2"}, 1, 10}, {{"-rng", "0-4"}, 1, 10},  {{"-rng", "x"}, 1, 10},   {{"-rng", "2-99"}, 1, 10},
        {{"-rng", "2-x"}, 1, 10}, {{"-rng", "2-4-9"}, 2, 4}, {{"-rng", "10"}, 10, 10}, {{}, 0, 0},
    };
    for (const Case& c : cases) {
        Words arguments = {"-inp", "a.pdf"};
        arguments.insert(arguments.end(), c.line.begin(), c.line.end());
        RunParameters p;
        // The range text comes from the parse. The page count is set by hand afterwards because
        // ParsePageRange needs it to fill open ends and fallbacks.
        ASSERT_TRUE(ParseParameters(arguments, p));
        p.PageCount = 10;
        ParsePageRange(p);
        EXPECT_EQ(p.FirstPage, c.first) << p.RangeText;
        EXPECT_EQ(p.LastPage, c.last) << p.RangeText;
    }
}

TEST(PagesCountTest, ReadsTheLastPagesLineAndKnowsTheUsageTextByItsFirstLine) {
    // The number after "Pages:" is read with its padding blanks ignored.
    EXPECT_EQ(PagesCountFromOutput("Title:   x\nPages:          12\nEncrypted: no\n"), 12);
    // Metadata that mentions the engine does not hide the count.
    EXPECT_EQ(PagesCountFromOutput("Title:   converted with pdfinfo\r\nPages:  7\r\n"), 7);
    // When several lines start with "Pages:", the last wins: 4, not 3.
    EXPECT_EQ(PagesCountFromOutput("Keywords: a\nPages: 3\nx\nPages: 4\n"), 4);
    // Output whose first line is the tool's version banner counts as its usage text and gives 0,
    // as do an error line and empty output.
    EXPECT_EQ(PagesCountFromOutput("pdfinfo version 22.12.0\nCopyright\nUsage: pdfinfo [options] <PDF-file>\n"), 0);
    EXPECT_EQ(PagesCountFromOutput("Command Line Error: Incorrect password\n"), 0);
    EXPECT_EQ(PagesCountFromOutput(""), 0);
    // A "Pages:" line with a non-numeric value throws EConvertError rather than giving 0.
    EXPECT_THROW(PagesCountFromOutput("Pages: many\n"), EConvertError);
}

TEST(BuildOutputPathTest, NamesFromPrefixFolderAndDocument) {
    struct Case {
        const char* input;
        const char* out;
        const char* prefix;
        bool text;
        const char* path;
        const char* folder;
    };
    // Without an output folder, text goes beside the document. A prefix gains "-" unless it
    // already ends in one, and the folder keeps its trailing blank. Only a three-letter extension
    // is replaced, so "Report.tiff" keeps it and gains ".txt". In image mode the result is the
    // folder itself with a slash.
    const Case cases[] = {
        {"/in/doc.pdf", "", "", true, "/in/doc.txt", "/in/"},
        {"/in/doc.pdf", "/res", "p", true, "/res/p-doc.txt", "/res/"},
        {"/in/doc.pdf", "/res/ ", "p-", true, "/res/ /p-doc.txt", "/res/ /"},    // the folder as given
        {"/in/Report.tiff", "/res", "", true, "/res/Report.tiff.txt", "/res/"},  // no three-letter extension
        {"/in/doc.pdf", "/res", "img", false, "/res/", "/res"},
    };
    for (const Case& c : cases) {
        RunParameters p;
        p.InputPath = c.input;
        p.OutputFolder = c.out;
        p.Prefix = c.prefix;
        p.TextMode = c.text;
        EXPECT_EQ(BuildOutputPath(p), c.path) << c.input;
        // Only in text mode is the stored folder checked, with its trailing slash.
        if (c.text) {
            EXPECT_EQ(p.OutputFolder, c.folder);
        }
        // Any non-empty prefix ends up ending in "-".
        if (*c.prefix) {
            EXPECT_EQ(p.Prefix.back(), '-');
        }
    }
}

TEST(BuildOutputPathTest, ASubfolderBesideTheDocumentDropsTheExtension) {
    // A real folder is needed because the subfolder name depends on whether it would clash with
    // the document file on disk.
    const test::ScratchDir dir;
    dir.Write("doc.pdf", "%PDF");
    RunParameters p;
    p.InputPath = dir.Path() + "doc.pdf";
    p.Subfolder = true;
    // Beside the document, a subfolder named "doc.pdf" would be the document's own path, so the
    // extension is dropped and the folder is "doc".
    EXPECT_EQ(BuildOutputPath(p), dir.Path() + "doc/doc.txt");

    RunParameters elsewhere;  // no clash in another folder: the whole file name, as before
    elsewhere.InputPath = dir.Path() + "doc.pdf";
    elsewhere.OutputFolder = dir.Path() + "res";
    elsewhere.Subfolder = true;
    elsewhere.TextMode = false;
    // In another folder there is no clash, so the whole file name "doc.pdf" names the subfolder;
    // in image mode the path ends with that folder's slash.
    EXPECT_EQ(BuildOutputPath(elsewhere), dir.Path() + "res/doc.pdf/");
}

TEST(FolderChainTest, CreatesEveryMissingLevel) {
    const test::ScratchDir dir;
    // IncludeBackslash trims blanks first: a blank-only path stays empty rather than becoming "/",
    // and " /a " becomes "/a/".
    EXPECT_EQ(IncludeBackslash("  "), "");
    EXPECT_EQ(IncludeBackslash(" /a "), "/a/");
    // Doubled and trailing slashes are tolerated while every missing level is made.
    EXPECT_TRUE(CreateFolderChain(dir.Path() + "a/b//c/"));
    EXPECT_TRUE(DirectoryExists(dir.Path() + "a/b/c"));
    // A chain that already exists counts as success.
    EXPECT_TRUE(CreateFolderChain(dir.Path() + "a/b"));
    dir.Write("file", "x");
    // A level that exists as a file makes the chain fail.
    EXPECT_FALSE(CreateFolderChain(dir.Path() + "file/sub"));
}

TEST(EngineCommandLineTest, LinesAndArgumentsOfTheEngines) {
    RunParameters p;
    p.InputPath = "/in/my doc.pdf";
    p.OutputPath = "/out/p-my doc.txt";
    p.Password = "pa ss\"$(x);|";
    p.NoPageBreaks = true;
    // EngineHead, RangeArguments and EngineTail are appended in that order; Append returns the
    // line, so the calls chain.
    EngineCommandLine text = EngineHead(p);
    text.Append(RangeArguments(2, 5)).Append(EngineTail(p, ""));
    // Text() quotes the paths containing blanks but shows the password raw. Arguments() below
    // keeps every word, the password included, as one unaltered element.
    EXPECT_EQ(text.Text(),
              "textract.bin -enc UTF-8 -eol dos -f 2 -l 5 -layout -nopgbrk -upw pa ss\"$(x);| "
              "\"/in/my doc.pdf\" \"/out/p-my doc.txt\"");
    EXPECT_EQ(text.Arguments(), (Words{"textract.bin", "-enc", "UTF-8", "-eol", "dos", "-f", "2", "-l", "5", "-layout",
                                       "-nopgbrk", "-upw", "pa ss\"$(x);|", "/in/my doc.pdf", "/out/p-my doc.txt"}));
    // The page goes before the extension of the last argument: "p-my doc.txt" becomes "p-my
    // doc-p3.txt".
    text.InsertPageIntoTextPath(3);
    EXPECT_EQ(text.Arguments().back(), "/out/p-my doc-p3.txt");

    p.Password.clear();
    p.TextMode = false;
    EngineCommandLine images = EngineHead(p);
    // A range of 0 to 0 adds no -f/-l words, and the image engine takes a file root where the text
    // engine takes a text path.
    images.Append(RangeArguments(0, 0)).Append(EngineTail(p, "/prog/Temp/run-1/tmp"));
    EXPECT_EQ(images.Text(), "iextract.bin \"/in/my doc.pdf\" \"/prog/Temp/run-1/tmp\"");
    EXPECT_EQ(PageInfoCommandLine(p).Text(), "pdfi.bin \"/in/my doc.pdf\"");
    EXPECT_EQ(PackageCommandLine("pdfi").Text(), "pdfi.dat -ptelmova");

    // An owner's password goes to every engine as the owner's.
    p.Password = "keeper";
    p.OwnerPassword = true;
    // With OwnerPassword set, "-opw" replaces "-upw" for the page-info engine and the engine tail
    // alike.
    EXPECT_EQ(PageInfoCommandLine(p).Text(), "pdfi.bin -opw keeper \"/in/my doc.pdf\"");
    EXPECT_EQ(EngineTail(p, "/prog/Temp/run-1/tmp").Text(), "-opw keeper \"/in/my doc.pdf\" \"/prog/Temp/run-1/tmp\"");
}

TEST(ImageOutputNameTest, PrefixBasePageAndNumber) {
    RunParameters p;
    p.InputPath = "/in/report.pdf";
    p.OutputFolder = "/res/";
    p.Prefix = "p-";
    // Page 0 means a whole-document run, so no "-pN" piece appears; the extension is lowered,
    // "PNG" becoming "png".
    EXPECT_EQ(ImageOutputName(p, 0, 2, "PNG"), "/res/p-report-2.png");
    // A page number adds "-p3" between the base name and the image number.
    EXPECT_EQ(ImageOutputName(p, 3, 1, "png"), "/res/p-report-p3-1.png");
    p.Prefix = "-";
    // A prefix that is only "-" adds nothing to the name.
    EXPECT_EQ(ImageOutputName(p, 0, 1, "jpg"), "/res/report-1.jpg");
}

TEST(ParseParametersTest, PathsResolvedAgainstTheCallersFolderThenThePageCountCompletesTheRun) {
    const test::FakeProgramFolder program;
    // The fake page engine records its arguments, each followed by "|", and answers ten pages.
    program.AddScript("pdfi.bin", "printf '%s|' \"$@\" > args.txt; echo 'Pages: 10'");
    RunParameters p;
    ASSERT_TRUE(ParseParameters(
        {"-inp", "In Dir/Doc.pdf", "-out", "Res", "-pre", "X", "-pas", "My Secret", "-spa", "-rng", "4-"}, p));
    // Relative paths are joined to the caller's folder, and the resolved input is what the engine
    // receives below.
    ResolvePaths(p, "/base/");
    EXPECT_EQ(p.InputPath, "/base/In Dir/Doc.pdf");
    const PagesCount pages = GetPagesCount(p, program.Path());
    EXPECT_EQ(pages.Count, 10);
    // The password reaches the engine as one argument, blank included, before the document path.
    EXPECT_EQ(ReadFileBytes(program.Path() + "args.txt", 1000).value_or(""), "-upw|My Secret|/base/In Dir/Doc.pdf|");
    p.PageCount = pages.Count;
    // Completion needs the page count: the open range "4-" ends at 10, the output path and folder
    // are resolved, and the prefix "X" gains its "-".
    CompleteParameters(p);
    EXPECT_EQ(p.OutputPath, "/base/Res/X-Doc.txt");
    EXPECT_EQ(p.OutputFolder, "/base/Res/");
    EXPECT_EQ(p.FirstPage, 4);
    EXPECT_EQ(p.LastPage, 10);

    RunParameters spa;
    ASSERT_TRUE(ParseParameters({"-inp", "/d.pdf", "-spa", "-eim"}, spa));
    spa.PageCount = 10;
    CompleteParameters(spa);
    // Separate pages without -rng span the whole document, 1 to 10, whereas ParsePageRange alone
    // left zeros.
    EXPECT_EQ(spa.FirstPage, 1);
    EXPECT_EQ(spa.LastPage, 10);
    // Without -out the folder is the document's own, here the root "/".
    EXPECT_EQ(spa.OutputFolder, "/");
}

TEST(BaseNameTest, OnlyAThreeCharacterExtensionGoesAndNoCharacterIsCut) {
    struct Case {
        const char* input;
        const char* base;
    };
    // A dot followed by exactly three characters is removed. A name with nothing before the dot
    // (".pdf"), or with a shorter or longer suffix, stays whole, and "x..pdf" loses only ".pdf".
    // Characters are counted, not bytes, so multibyte UTF-8 names are neither cut mid-character
    // nor misjudged. The euro case has three characters in five bytes; the last two-dot-free case
    // has a dot and three three-byte characters.
    const Case cases[] = {
        {"/in/report.pdf", "report"},
        {"/in/ab", "ab"},
        {"/in/a.pdf", "a"},
        {"/in/.pdf", ".pdf"},
        {"/in/ab.c", "ab.c"},
        {"/in/Report.tiff", "Report.tiff"},
        {"/in/a.b.c", "a.b.c"},
        {"/in/x..pdf", "x."},
        {"/in/\u5831\u544a.pdf", "\u5831\u544a"},
        {"/in/ab\u20ac", "ab\u20ac"},       // five bytes, three characters
        {"/in/z.\u65e5\u672c\u8a9e", "z"},  // a dot and three characters, nine bytes
        {"/in/\u00e9t\u00e9.pdf", "\u00e9t\u00e9"},
    };
    for (const Case& c : cases) EXPECT_EQ(BaseName(c.input), c.base) << c.input;
}

TEST(FolderChainTest, ParallelCreatorsOfOneChainAllSucceed) {
    const test::ScratchDir dir;
    // Twenty rounds, each on a fresh eight-level chain, give the threads many chances to race on
    // the same levels.
    for (int round = 0; round < 20; ++round) {
        const std::string chain = dir.Path() + "r" + std::to_string(round) + "/a/b/c/d/e/f/g/h";
        std::vector<int> results(8, 0);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < results.size(); ++i)
            threads.emplace_back([&, i] { results[i] = CreateFolderChain(chain) ? 1 : 0; });
        for (std::thread& thread : threads) thread.join();
        // All eight callers must report success, including those that found a level made by
        // another thread in between.
        EXPECT_EQ(std::count(results.begin(), results.end(), 1), 8) << round;
        EXPECT_TRUE(DirectoryExists(chain));
    }
}

}  // namespace
}  // namespace parch
