/*
 * Checks that RunCommandCaptured starts a program in the given folder with arguments split by its
 * own rules rather than by a shell. It captures standard output and error into one text and
 * describes a failure in that text. It also checks that JudgeEngineRun turns a run's result into
 * an EngineVerdict decided by the exit status.
 */
#include "cli/EngineVerdict.h"
#include "cli/ExecuteCMD.h"

#include "tests/cli/FakeProgramFolder.h"

#include <gtest/gtest.h>

namespace parch {
namespace {

TEST(ExecuteCMDTest, RunsFromTheWorkingFolderWithoutAShell) {
    const test::FakeProgramFolder program;
    program.AddScript("engine.bin", "printf '%s|' \"$@\"; echo; echo warning >&2");
    // Starting as "stale" shows the call replaces the text instead of adding to it.
    std::string output = "stale";
    // Quotes group "my pass" into one argument, while $(touch pwned) and the ; arrive as plain
    // text; a shell would have run touch and split the line there.
    RunCommandCaptured("engine.bin -upw \"my pass\" \"$(touch pwned)\" a;b", program.Path(), output);
    EXPECT_EQ(output, "-upw|my pass|$(touch pwned)|a;b|\nwarning\n");
    EXPECT_FALSE(std::filesystem::exists(program.Path() + "pwned"));

    // The list form passes each element as one argument: the space in "a b" stays and * is not
    // expanded.
    const ProcessResult run = RunCommandCaptured(std::vector<std::string>{"engine.bin", "a b", "*"}, program.Path());
    EXPECT_EQ(run.Output, "a b|*|\nwarning\n");
    EXPECT_EQ(run.ExitCode, 0);

    program.AddScript("quiet.bin", "exit 0");
    RunCommandCaptured("quiet.bin", program.Path(), output);
    EXPECT_EQ(output, "");
}

// A zero byte in what a program prints is kept like any other: the text after it (a file name,
// a warning) reaches the caller whole, also when it lies in the same piece of output.
TEST(ExecuteCMDTest, ZeroBytesInTheOutputCutNothing) {
    const test::FakeProgramFolder program;
    program.AddScript("nul.bin", "printf 'page 1\\0page 2\\n'; printf 'err\\0or\\n' >&2");
    std::string output;
    RunCommandCaptured("nul.bin", program.Path(), output);
    // The length is given because the literal holds zero bytes: 6 + 1 + 7 bytes of standard output
    // and 3 + 1 + 3 of standard error make 21.
    EXPECT_EQ(output, std::string("page 1\0page 2\nerr\0or\n", 21));
}

TEST(ExecuteCMDTest, TheTextFormNeverGivesAnEmptyTextForAFailure) {
    const test::FakeProgramFolder program;
    program.AddFakeEngines();
    struct Case {
        std::string command, folder, expected;
    };
    // Each case expects a part of the text that identifies the run: the program's name, the
    // signal, the exit code, the missing folder, or the note that there was no program.
    const Case cases[] = {
        {"textract.bin -layout x.pdf", program.Path(), "textract.bin"},
        {"crash.bin", program.Path(), "signal 11"},
        {"fails.bin", program.Path(), "exit code 3"},
        {"crash.bin", program.Path() + "gone/", "gone"},
        {"", program.Path(), "No program"},
    };
    for (const Case& c : cases) {
        std::string output;
        RunCommandCaptured(c.command, c.folder, output);
        EXPECT_NE(output.find(c.expected), std::string::npos) << c.command << ": " << output;
    }
}

// Printed "Syntax Error" lines do not fail warns.bin, while complains.bin fails on its exit code;
// a failed run's lines end with one naming the exit code or signal.
TEST(EngineVerdictTest, TheExitStatusDecidesAndPrintedTextIsOnlyAWarning) {
    const test::FakeProgramFolder program;
    program.AddFakeEngines();
    using Lines = std::vector<std::string>;
    struct Case {
        std::string program;
        bool succeeded;
        Lines lines;
    };
    const Case cases[] = {
        {"warns.bin", true, {"Syntax Warning: odd", "Syntax Error: damaged"}},
        {"quiet.bin", true, {}},
        {"fails.bin", false, {"\"fails.bin\" ended with exit code 3"}},
        {"complains.bin", false, {"Syntax Error: damaged", "\"complains.bin\" ended with exit code 1"}},
        {"crash.bin", false, {"\"crash.bin\" was stopped by signal 11"}},
        {"missing.bin", false, {"Couldn't run the command: Program \"missing.bin\" not found"}},
    };
    for (const Case& c : cases) {
        const EngineVerdict verdict = JudgeEngineRun(c.program, RunCommandCaptured({c.program}, program.Path()));
        EXPECT_EQ(verdict.Succeeded, c.succeeded) << c.program;
        EXPECT_EQ(verdict.Lines, c.lines) << c.program;
    }
    // Carriage returns and trailing blanks are cut and lines left empty are dropped: "b " becomes
    // "b" and "  " goes.
    EXPECT_EQ(OutputLines("a\r\n\r\n  \nb \n\nc"), (Lines{"a", "b", "c"}));
}

}  // namespace
}  // namespace parch
