// Extraction runs of Parchdesk against Parchcli: for each set of options the files the window's
// run writes are byte for byte those of Parchcli with the equivalent command line, run from
// the same program folder. Then progress, pictures, Stop, "Stop on error" and clean-up, with
// fake engines where an engine has to fail or hang.

#include "base/SysUtils.h"
#include "framework/Menus.h"
#include "platform/os/Process.h"
#include "tests/app/DesktopFixture.h"

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace parch {
namespace {

namespace fs = std::filesystem;
using test::DesktopFixture;

using test::FileTree;
using test::ReadFileTree;
using test::SetCombo;

std::vector<std::string> Names(const FileTree& tree) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : tree) names.push_back(name);
    return names;
}

class RunFixture : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        fs::copy_file(std::string(PARCH_PROGRAM_DIR) + "Parchcli", program.Path() + "Parchcli");
        fs::copy_file(std::string(PARCH_SOURCE_DIR) + "/samples/sample.pdf", docs.Path() + "sample.pdf");
        input = docs.Path() + "sample.pdf";
    }

    void AddInput(TMainForm& form) {
        prompts.FilesToChoose = {input};
        form.sBitBtnAddPDFClick(&form);
        ASSERT_TRUE(WaitIdle(form));
        ASSERT_EQ(form.sListViewPDF->Items().Count(), 1);
    }

    void Start(TMainForm& form) {
        form.sBitBtnStartClick(&form);
        ASSERT_TRUE(WaitIdle(form));
    }

    ProcessResult Parchcli(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), program.Path() + "Parchcli");
        return RunProcessCaptured(arguments, docs.Path());
    }

    void ExpectNothingLeftInTemp() const {
        const std::string temp = program.Path() + "Temp";
        EXPECT_TRUE(!fs::exists(temp) || fs::is_empty(temp)) << "scratch files left behind";
        EXPECT_FALSE(fs::exists(program.Path() + "textract.bin"));
        EXPECT_FALSE(fs::exists(program.Path() + "iextract.bin"));
    }

    std::string input;
};

// The window's options for one case; each field left at its default means the form default.
struct OptionCase {
    const char* Name;
    bool Text;  // the text pass, else the image pass
    std::function<void(TMainForm&)> Set;
    std::vector<std::string> CliOptions;
    std::string Range;
};

class RunMatchesParchcliTest : public RunFixture, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(RunMatchesParchcliTest, WritesTheSameFiles) {
    const OptionCase& c = GetParam();
    const std::string desk = docs.Path() + "desk";
    const std::string cli = docs.Path() + "cli";
    RunDesktop([&](TMainForm& form) {
        AddInput(form);
        form.sListViewPDF->Items()[0]->SubItems().SetStrings(2, c.Range);
        form.sFilenameEditOutput->SetText(desk);
        (c.Text ? form.sCheckBoxImagesEnabled : form.sCheckBoxTextEnabled)->SetChecked(false);
        if (c.Set) c.Set(form);
        Start(form);
        EXPECT_EQ(prompts.Messages.size(), 0u) << prompts.Messages.front().Text;
        EXPECT_EQ(Row(form, 0)[5], "picture 4");
        EXPECT_EQ(Row(form, 0)[6], "unchecked");
    });
    std::vector<std::string> arguments = {"-inp", "sample.pdf", c.Text ? "-etx" : "-eim", "-out", cli};
    arguments.insert(arguments.end(), c.CliOptions.begin(), c.CliOptions.end());
    if (!c.Range.empty()) arguments.insert(arguments.end(), {"-rng", c.Range});
    const ProcessResult reference = Parchcli(arguments);
    ASSERT_EQ(reference.ExitCode, 0) << reference.Output;
    const FileTree expected = ReadFileTree(cli);
    ASSERT_FALSE(expected.empty());
    const FileTree written = ReadFileTree(desk);
    EXPECT_EQ(Names(written), Names(expected));
    EXPECT_TRUE(written == expected) << "same names, different bytes";
    ExpectNothingLeftInTemp();
}

const OptionCase kOptionCases[] = {
    {"TextLayout", true, nullptr, {}, ""},
    {"TextRawNoBreaks",
     true,
     [](TMainForm& f) {
         SetCombo(f.sComboBoxTextFormat, "Raw");
         f.sCheckBoxTextPageBreaks->SetChecked(false);
     },
     {"-raw", "-nbr"},
     ""},
    {"TextPerPageRange", true, [](TMainForm& f) { f.sCheckBoxSeparatePages->SetChecked(true); }, {"-spa"}, "2-3"},
    {"TextOpenRange", true, nullptr, {}, "2-"},
    {"TextPrefixWithBlanks", true, [](TMainForm& f) { f.sEditOutputPrefix->SetText("  out  "); }, {"-pre", "out"}, ""},
    {"TextSubfolder", true, [](TMainForm& f) { f.sCheckBoxCreateSubfolders->SetChecked(true); }, {"-sub"}, ""},
    // Typed with a blank before or after, a box's text passes its check and must reach the run
    // as the check read it.
    {"TextRawWithBlanks", true, [](TMainForm& f) { SetCombo(f.sComboBoxTextFormat, " Raw "); }, {"-raw"}, ""},
    {"TextLayoutWithBlanks", true, [](TMainForm& f) { SetCombo(f.sComboBoxTextFormat, "Layout "); }, {}, ""},
    {"ImagesPngAndDpiWithBlanks",
     false,
     [](TMainForm& f) {
         SetCombo(f.sComboBoxImageFormat, " PNG");
         SetCombo(f.sComboBoxDPI, "300 ");
     },
     {"-imf", "png", "-dpi", "300"},
     ""},
    {"ImagesOriginalWithBlanks", false, [](TMainForm& f) { SetCombo(f.sComboBoxImageFormat, "Original "); }, {}, ""},
    {"ImagesSmallerThanWithBlanks",
     false,
     [](TMainForm& f) {
         SetCombo(f.sComboBoxSizeFilter, " Smaller than ");
         f.sDecimalSpinEditSizeFilter->SetText(" 40 ");
     },
     {"-fil", "st", "40"},
     ""},
    {"ImagesOriginal", false, nullptr, {}, ""},
    {"ImagesBmp", false, [](TMainForm& f) { SetCombo(f.sComboBoxImageFormat, "BMP"); }, {"-imf", "bmp"}, ""},
    {"ImagesJpeg", false, [](TMainForm& f) { SetCombo(f.sComboBoxImageFormat, "JPEG"); }, {"-imf", "jpg"}, ""},
    {"ImagesJpeg2000", false, [](TMainForm& f) { SetCombo(f.sComboBoxImageFormat, "JPEG-2000"); }, {"-imf", "jp2"}, ""},
    {"ImagesPng", false, [](TMainForm& f) { SetCombo(f.sComboBoxImageFormat, "PNG"); }, {"-imf", "png"}, ""},
    {"ImagesTiff", false, [](TMainForm& f) { SetCombo(f.sComboBoxImageFormat, "TIFF"); }, {"-imf", "tiff"}, ""},
    {"ImagesSmallerThan",
     false,
     [](TMainForm& f) {
         SetCombo(f.sComboBoxSizeFilter, "Smaller than");
         f.sDecimalSpinEditSizeFilter->SetText("40");
     },
     {"-fil", "st", "40"},
     ""},
    {"ImagesLargerThan",
     false,
     [](TMainForm& f) {
         SetCombo(f.sComboBoxSizeFilter, "Larger than");
         f.sDecimalSpinEditSizeFilter->SetText("20");
     },
     {"-fil", "lt", "20"},
     ""},
    {"ImagesDpiPerPage",
     false,
     [](TMainForm& f) {
         SetCombo(f.sComboBoxDPI, "150");
         f.sCheckBoxSeparatePages->SetChecked(true);
     },
     {"-dpi", "150", "-spa"},
     "1-2"},
};

INSTANTIATE_TEST_SUITE_P(OptionSets, RunMatchesParchcliTest, ::testing::ValuesIn(kOptionCases),
                         [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.Name); });

// Runs over fake engines: each document's text engine, the image engine real.
class RunBehaviourTest : public RunFixture {
protected:
    // While a run goes: Start became Stop with its picture, the gauge shows its text over the
    // run's passes.
    static void ExpectRunningLook(TMainForm& form, int passes) {
        EXPECT_EQ(form.sBitBtnStart->Caption(), "Stop");
        EXPECT_EQ(form.sBitBtnStart->ImageIndex(), 1);
        EXPECT_TRUE(form.sLabelFXProcessing->Visible());
        EXPECT_EQ(form.sLabelFXProcessing->Caption(), "Processing:");
        EXPECT_TRUE(form.sGaugeProcess->ShowText());
        EXPECT_EQ(form.sGaugeProcess->MaxValue(), passes * kProgressStepsPerPass);
        EXPECT_EQ(form.sGaugeProcess->ShownText(), std::to_string(form.sGaugeProcess->GetPercent()) + "%");
    }
    void InstallEngine(const std::string& name, const std::string& body) const {
        fs::permissions(program.Write(name, "#!/bin/sh\n" + body + "\n"), fs::perms::owner_all);
    }
    // Copies of the sample, each a document of the list.
    std::vector<std::string> Inputs(int count) const {
        std::vector<std::string> paths;
        for (int i = 1; i <= count; ++i) {
            paths.push_back(docs.Path() + "doc" + std::to_string(i) + ".pdf");
            fs::copy_file(input, paths.back());
        }
        return paths;
    }
    void AddAll(TMainForm& form, const std::vector<std::string>& paths) {
        prompts.FilesToChoose = paths;
        form.sBitBtnAddPDFClick(&form);
        ASSERT_TRUE(WaitIdle(form));
        ASSERT_EQ(form.sListViewPDF->Items().Count(), static_cast<int>(paths.size()));
    }
    // An opener that records what it was handed.
    std::string InstallOpener() const {
        const std::string record = docs.Path() + "opened.txt";
        const std::string opener = docs.Path() + "opener.sh";
        docs.Write("opener.sh",
                   "#!/bin/sh\necho \"$@\" > '" + record + ".tmp'; mv '" + record + ".tmp' '" + record + "'\n");
        fs::permissions(opener, fs::perms::owner_all);
        ::setenv("PARCH_SHELL_OPEN", opener.c_str(), 1);
        return record;
    }
    void TearDown() override {
        ::unsetenv("PARCH_SHELL_OPEN");
        RunFixture::TearDown();
    }
};

// A pass that succeeds unchecks its document; a failed pass shows the failed picture, also over
// the other pass's success, and leaves the check as it was: only a document whose every pass
// failed keeps it for the next Start.
struct FailedPassCase {
    const char* Name;
    bool TextFails;
    bool ImagesFail;
    const char* Check;  // what the run leaves
    const char* ListInfo;
};

class FailedPassTest : public RunBehaviourTest, public ::testing::WithParamInterface<FailedPassCase> {};

TEST_P(FailedPassTest, ShowsTheFailedPictureAndUnchecksAfterASuccess) {
    const FailedPassCase& c = GetParam();
    if (c.TextFails) InstallEngine("textract.bin", "echo 'Syntax Error: damaged'; exit 1");
    if (c.ImagesFail) InstallEngine("iextract.bin", "echo 'Syntax Error: damaged'; exit 1");
    RunDesktop([&](TMainForm& form) {
        AddAll(form, Inputs(3));
        form.sFilenameEditOutput->SetText(docs.Path() + "out");
        Start(form);
        EXPECT_EQ(form.sGaugeProcess->MaxValue(), 6 * kProgressStepsPerPass);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Row(form, i)[5], "picture 6") << i;
            EXPECT_EQ(Row(form, i)[6], c.Check) << i;
        }
        EXPECT_EQ(form.sLabelListInfo->Caption(), c.ListInfo);
        EXPECT_TRUE(prompts.Messages.empty());
    });
    EXPECT_EQ(fs::exists(docs.Path() + "out/doc1.txt"), !c.TextFails);
    EXPECT_EQ(fs::exists(docs.Path() + "out/doc1-1.jpg") || fs::exists(docs.Path() + "out/doc1-1.bmp"), !c.ImagesFail);
    ExpectNothingLeftInTemp();
}

const FailedPassCase kFailedPassCases[] = {
    {"TextPass", true, false, "unchecked", "0 / 3"},
    {"ImagePassAfterASuccessfulTextPass", false, true, "unchecked", "0 / 3"},
    {"BothPasses", true, true, "checked", "3 / 3"},
};
INSTANTIATE_TEST_SUITE_P(Verdicts, FailedPassTest, ::testing::ValuesIn(kFailedPassCases),
                         [](const ::testing::TestParamInfo<FailedPassCase>& info) { return std::string(info.param.Name); });

TEST_F(RunBehaviourTest, ListInfoCountsWhatARunLeavesChecked) {
    // The second document's only pass fails and it keeps its check; the last one passes after it.
    InstallEngine("textract.bin", "case \"$*\" in *doc2.pdf*) echo 'Syntax Error: damaged'; exit 1;; esac");
    RunDesktop([&](TMainForm& form) {
        AddAll(form, Inputs(3));
        form.sFilenameEditOutput->SetText(docs.Path() + "out");
        form.sCheckBoxImagesEnabled->SetChecked(false);
        EXPECT_EQ(form.sLabelListInfo->Caption(), "3 / 3");
        Start(form);
        EXPECT_EQ(Row(form, 0)[6], "unchecked");
        EXPECT_EQ(Row(form, 1)[6], "checked");
        EXPECT_EQ(Row(form, 2)[6], "unchecked");
        EXPECT_EQ(form.sLabelListInfo->Caption(), "1 / 3");
    });
}

// Each finished document updates the list info while the run goes; checks changed in between
// (by hand here) must count too.
TEST_F(RunBehaviourTest, ListInfoFollowsEachStatusAndTheChecksChangedBetween) {
    RunDesktop([&](TMainForm& form) {
        AddAll(form, Inputs(4));
        const auto item = [&form](int index) { return form.sListViewPDF->Items()[index]; };
        const int done = StatusPicture(kPictureDone, ""), failed = StatusPicture(kPictureFailed, "");
        struct Step {
            std::function<void()> change;
            const char* listInfo;
        };
        const Step steps[] = {
            {[] {}, "4 / 4"},
            {[&] { item(3)->SetChecked(false); }, "3 / 4"},
            {[&] { form.SetItemStatus(0, done, true); }, "2 / 4"},
            {[&] { form.SetItemStatus(1, failed, false); }, "2 / 4"},
            {[&] { item(3)->SetChecked(true); }, "3 / 4"},
            {[&] { form.SetItemStatus(3, done, true); }, "2 / 4"},
            {[&] { form.SetItemStatus(0, done, true); }, "2 / 4"},
            {[&] { item(0)->SetChecked(true); }, "3 / 4"},
            {[&] { form.SetItemStatus(2, done, true); }, "2 / 4"},
            {[&] { form.SetItemStatus(0, done, true); }, "1 / 4"},
        };
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            steps[i].change();
            EXPECT_EQ(form.sLabelListInfo->Caption(), steps[i].listInfo) << "step " << i;
        }
        EXPECT_FALSE(item(0)->Checked());
        EXPECT_TRUE(item(1)->Checked());
    });
}

TEST_F(RunBehaviourTest, StopOnErrorShowsTheOutputAndEndsTheRun) {
    InstallEngine("textract.bin", "echo 'Syntax Error: damaged'; exit 1");
    const std::string record = InstallOpener();
    RunDesktop([&](TMainForm& form) {
        const std::vector<std::string> paths = Inputs(2);
        AddAll(form, paths);
        form.sFilenameEditOutput->SetText(docs.Path() + "out");
        form.Stoponerror1Click(&form);
        Start(form);
        ASSERT_EQ(prompts.Messages.size(), 1u);
        EXPECT_EQ(prompts.Messages[0].Type, mtError);
        EXPECT_EQ(prompts.Messages[0].Text.rfind(paths[0] + "\r\n\r\nSyntax Error: damaged", 0), 0u)
            << prompts.Messages[0].Text;
        EXPECT_EQ(Row(form, 0)[5], "picture 6");
        EXPECT_EQ(Row(form, 1)[5], "picture 0");
        EXPECT_EQ(Row(form, 1)[6], "checked");
    });
    EXPECT_FALSE(fs::exists(record)) << "the output folder was opened after a failed run";
    ExpectNothingLeftInTemp();
}

// With "Stop on error", a document whose text pass succeeded and whose image pass then failed is
// unchecked as without it: its text is written, and the next Start would write it again. The
// documents after it are left as they were.
TEST_F(RunBehaviourTest, StopOnErrorUnchecksADocumentWhoseTextPassSucceeded) {
    InstallEngine("iextract.bin", "echo 'Syntax Error: damaged'; exit 1");
    RunDesktop([&](TMainForm& form) {
        AddAll(form, Inputs(2));
        form.sFilenameEditOutput->SetText(docs.Path() + "out");
        form.Stoponerror1Click(&form);
        Start(form);
        ASSERT_EQ(prompts.Messages.size(), 1u);
        EXPECT_EQ(prompts.Messages[0].Type, mtError);
        EXPECT_EQ(Row(form, 0)[5], "picture 6");
        EXPECT_EQ(Row(form, 0)[6], "unchecked");
        EXPECT_EQ(Row(form, 1)[5], "picture 0");
        EXPECT_EQ(Row(form, 1)[6], "checked");
        EXPECT_EQ(form.sLabelListInfo->Caption(), "1 / 2");
    });
    EXPECT_TRUE(fs::exists(docs.Path() + "out/doc1.txt"));
    EXPECT_FALSE(fs::exists(docs.Path() + "out/doc2.txt"));
    ExpectNothingLeftInTemp();
}

// An engine that ends well but prints something succeeded: its document gets the done picture
// and loses its check, and with "Stop on error" what it printed is shown as a warning while the
// run goes on to the next document. The warning used to be dropped.
TEST_F(RunBehaviourTest, ASuccessfulEnginesWarningIsShownAndTheRunGoesOn) {
    InstallEngine("textract.bin", "echo 'Syntax Warning: odd font'; exit 0");
    RunDesktop([&](TMainForm& form) {
        const std::vector<std::string> paths = Inputs(2);
        AddAll(form, paths);
        form.sCheckBoxImagesEnabled->SetChecked(false);
        form.sFilenameEditOutput->SetText(docs.Path() + "out");
        form.Stoponerror1Click(&form);
        Start(form);
        ASSERT_EQ(prompts.Messages.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(prompts.Messages[i].Type, mtWarning);
            EXPECT_EQ(prompts.Messages[i].Text, paths[i] + "\r\n\r\nSyntax Warning: odd font");
            EXPECT_EQ(Row(form, static_cast<int>(i))[5], "picture 4");
            EXPECT_EQ(Row(form, static_cast<int>(i))[6], "unchecked");
        }
    });
    ExpectNothingLeftInTemp();
}

// An error raised in a run (a "Pages" text that is no number) ends it, and is shown once the
// window is restored.
TEST_F(RunBehaviourTest, RaisedErrorIsShownOnceTheWindowIsRestored) {
    RunDesktop([&](TMainForm& form) {
        AddAll(form, Inputs(1));
        form.sListViewPDF->Items()[0]->SubItems().SetStrings(kSubItemPages, "many");
        form.sFilenameEditOutput->SetText(docs.Path() + "out");
        std::string startCaption;
        bool listEnabled = false;
        prompts.DuringMessage = [&] {
            startCaption = form.sBitBtnStart->Caption();
            listEnabled = form.sListViewPDF->Enabled();
        };
        Start(form);
        ASSERT_EQ(prompts.Messages.size(), 1u);
        EXPECT_EQ(prompts.Messages[0].Type, mtError);
        EXPECT_NE(prompts.Messages[0].Text.find("'many'"), std::string::npos) << prompts.Messages[0].Text;
        EXPECT_EQ(startCaption, "Start");
        EXPECT_TRUE(listEnabled);
        EXPECT_EQ(Row(form, 0)[6], "checked");
    });
    ExpectNothingLeftInTemp();
}

// The text engine would empty a document that is also its text file (the text file's name is
// a link to the document): the pass fails and the document stays whole.
TEST_F(RunBehaviourTest, ATextFileThatIsTheDocumentItselfIsNotWritten) {
    const std::string document = Inputs(1).front();
    const std::string text = docs.Path() + "doc1.txt";
    fs::create_hard_link(document, text);
    const std::string bytes = ReadFileBytes(document, 1 << 26).value_or("");
    RunDesktop([&](TMainForm& form) {
        AddAll(form, {document});
        form.sFilenameEditOutput->SetText(docs.Path());
        form.sEditOutputPrefix->SetText("");
        form.Stoponerror1Click(&form);
        Start(form);
        ASSERT_EQ(prompts.Messages.size(), 1u);
        EXPECT_EQ(prompts.Messages[0].Text,
                  document + "\r\n\r\nCouldn't write \"" + text + "\": it is the document itself!");
        EXPECT_EQ(Row(form, 0)[5], "picture 6");
    });
    EXPECT_TRUE(ReadFileBytes(document, 1 << 26).value_or("") == bytes) << "the document was changed";
    ExpectNothingLeftInTemp();
}

TEST_F(RunBehaviourTest, SuccessfulRunHandsTheOutputFolderToTheOpener) {
    const std::string record = InstallOpener();
    RunDesktop([&](TMainForm& form) {
        AddAll(form, Inputs(1));
        form.sFilenameEditOutput->SetText(docs.Path() + "out");
        Start(form);
        EXPECT_EQ(Row(form, 0)[5], "picture 4");
        EXPECT_TRUE(PumpUntil([&] { return fs::exists(record); }));
    });
    EXPECT_EQ(ReadFileBytes(record, 4096).value_or(""), docs.Path() + "out\n");
}

TEST_F(RunBehaviourTest, OutputFolderThatCannotBeMadeFailsEveryPass) {
    RunDesktop([&](TMainForm& form) {
        AddAll(form, Inputs(1));
        form.sFilenameEditOutput->SetText("/proc/parch-no-such/out");
        Start(form);
        EXPECT_EQ(Row(form, 0)[5], "picture 6");
        EXPECT_EQ(Row(form, 0)[6], "checked");
    });
    ExpectNothingLeftInTemp();
}

// A stop lets the engine run in work finish and leaves out every pass after it: the document in
// work gets no verdict and, with the rest, stays untouched. The note that says so comes at once,
// while the engine still runs.
TEST_F(RunBehaviourTest, StopLetsTheEngineRunFinishAndLeavesTheRestUntouched) {
    const std::string started = docs.Path() + "started";
    const std::string release = docs.Path() + "release";
    InstallEngine("textract.bin",
                  "touch '" + started + "'; while [ ! -e '" + release + "' ]; do sleep 0.02; done; exit 0");
    const std::string record = InstallOpener();
    RunDesktop([&](TMainForm& form) {
        AddAll(form, Inputs(4));
        form.sFilenameEditOutput->SetText(docs.Path() + "out");
        form.sBitBtnStartClick(&form);
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(started); }));
        ExpectRunningLook(form, 8);
        prompts.Answers = {mrYes};
        bool runningAtTheNote = false;
        prompts.DuringMessage = [&] {  // the confirmation; then the note
            prompts.DuringMessage = [&] { runningAtTheNote = form.Shared().IsExtracting; };
        };
        form.sBitBtnStartClick(&form);
        ASSERT_EQ(prompts.Messages.size(), 2u);
        EXPECT_EQ(prompts.Messages[0].Text, "Are you sure you want to cancel the extraction?");
        EXPECT_EQ(prompts.Messages[1].Text, "Process will terminated after the current document extraction!");
        EXPECT_TRUE(runningAtTheNote) << "the note came after the run";
        docs.Write("release", "");
        ASSERT_TRUE(WaitIdle(form));
        // The first document's image pass was left out: it is neither done nor failed.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Row(form, i)[5], "picture 0") << i;
            EXPECT_EQ(Row(form, i)[6], "checked") << i;
        }
        EXPECT_EQ(form.sBitBtnStart->Caption(), "Start");
        EXPECT_EQ(form.sBitBtnStart->ImageIndex(), 0);
        EXPECT_FALSE(form.sGaugeProcess->ShowText());
        EXPECT_EQ(form.sGaugeProcess->Progress(), 0);
        EXPECT_FALSE(form.sLabelFXProcessing->Visible());
        EXPECT_TRUE(form.sListViewPDF->Enabled());
    });
    EXPECT_FALSE(fs::exists(record)) << "a stopped run opened the output folder";
    EXPECT_TRUE(ListFiles(docs.Path() + "out", "doc1-*.jpg").empty()) << "the image pass ran after the stop";
    ExpectNothingLeftInTemp();
}

// What the window shows of one document is there before the next document's engine starts.
TEST_F(RunBehaviourTest, EachDocumentShowsItsOutcomeBeforeTheNextEngineRuns) {
    const std::string started = docs.Path() + "started";
    const std::string release = docs.Path() + "release";
    InstallEngine("textract.bin", "case \"$*\" in *doc2.pdf*) touch '" + started + "'; while [ ! -e '" + release +
                                      "' ]; do sleep 0.02; done;; esac; exit 0");
    RunDesktop([&](TMainForm& form) {
        const std::vector<std::string> paths = Inputs(2);
        AddAll(form, paths);
        form.sFilenameEditOutput->SetText(docs.Path() + "out");
        form.sCheckBoxImagesEnabled->SetChecked(false);
        form.sBitBtnStartClick(&form);
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(started); }));
        EXPECT_EQ(Row(form, 0)[5], "picture 4");
        EXPECT_EQ(Row(form, 0)[6], "unchecked");
        EXPECT_EQ(Row(form, 1)[5], "picture 0");
        EXPECT_EQ(form.sGaugeProcess->Progress(), 3 * kProgressStepsPerPass);
        EXPECT_NE(form.sLabelFXCurrentPDF->Caption().find("doc2.pdf"), std::string::npos)
            << form.sLabelFXCurrentPDF->Caption();
        docs.Write("release", "");
        ASSERT_TRUE(WaitIdle(form));
        EXPECT_EQ(Row(form, 1)[5], "picture 4");
        EXPECT_EQ(Row(form, 1)[6], "unchecked");
    });
    ExpectNothingLeftInTemp();
}

TEST_F(RunBehaviourTest, ClosingDuringARunAsksAndWaitsForTheWorker) {
    const std::string started = docs.Path() + "started";
    const std::string release = docs.Path() + "release";
    InstallEngine("textract.bin",
                  "touch '" + started + "'; while [ ! -e '" + release + "' ]; do sleep 0.02; done; exit 0");
    RunDesktop([&](TMainForm& form) {
        AddAll(form, Inputs(2));
        form.sBitBtnStartClick(&form);
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(started); }));
        prompts.Answers = {mrNo};
        form.Close();
        EXPECT_TRUE(form.Visible()) << "No keeps the window";
        EXPECT_TRUE(form.Shared().IsExtracting);
        prompts.Answers = {mrYes};
        // The engine run in progress ends while the window waits for the worker.
        prompts.DuringMessage = [&] { std::ofstream(release).put('x'); };
    });
    ExpectNothingLeftInTemp();
}

TEST_F(RunBehaviourTest, PasswordWithBlanksOpensAndExtractsAsTyped) {
    const std::string locked = docs.Path() + "locked.pdf";
    ASSERT_EQ(
        RunProcessCaptured({"qpdf", "--encrypt", " pw ", " pw ", "256", "--", input, locked}, docs.Path()).ExitCode, 0);
    prompts.Passwords = {std::string(" pw ")};
    RunDesktop([&](TMainForm& form) {
        AddAll(form, {locked});
        EXPECT_EQ(Row(form, 0)[4], " pw ");
        form.sFilenameEditOutput->SetText(docs.Path() + "out");
        Start(form);
        EXPECT_EQ(Row(form, 0)[5], "picture 5");
        EXPECT_EQ(Row(form, 0)[6], "unchecked");
    });
    EXPECT_TRUE(fs::exists(docs.Path() + "out/locked.txt"));
}

// A document opens with its user's or its owner's password; the engines must take either.
TEST_F(RunBehaviourTest, UserAndOwnerPasswordsBothExtract) {
    const std::string locked = docs.Path() + "locked.pdf";
    ASSERT_EQ(
        RunProcessCaptured({"qpdf", "--encrypt", "reader", "keeper", "256", "--", input, locked}, docs.Path()).ExitCode,
        0);
    for (const char* password : {"reader", "keeper"}) {
        SCOPED_TRACE(password);
        fs::remove_all(docs.Path() + "out");
        prompts.Passwords = {std::string(password)};
        RunDesktop([&](TMainForm& form) {
            AddAll(form, {locked});
            form.sFilenameEditOutput->SetText(docs.Path() + "out");
            Start(form);
            EXPECT_TRUE(prompts.Messages.empty()) << prompts.Messages.front().Text;
            TListItem* item = form.sListViewPDF->Items()[0];
            EXPECT_EQ(item->ImageIndex(), 5);
            EXPECT_FALSE(item->Checked());
        });
        EXPECT_TRUE(fs::exists(docs.Path() + "out/locked.txt"));
        EXPECT_FALSE(ListFiles(docs.Path() + "out", "locked-1.*").empty()) << "no image was written";
    }
}

TEST_F(RunBehaviourTest, OutputNamingAFileIsReplacedByAFolderOnYesOnly) {
    const std::string target = docs.Path() + "target";
    RunDesktop([&](TMainForm& form) {
        AddAll(form, Inputs(1));
        docs.Write("target", "a file");
        form.sFilenameEditOutput->SetText(" " + target + " ");
        prompts.Answers = {mrNo};
        form.sBitBtnStartClick(&form);
        ASSERT_TRUE(WaitIdle(form));
        ASSERT_EQ(prompts.Messages.size(), 1u);
        EXPECT_EQ(prompts.Messages[0].Text, target + " already exists.\r\nDo you want to replace it?");
        EXPECT_TRUE(fs::is_regular_file(target));
        prompts.Answers = {mrYes};
        Start(form);
        EXPECT_TRUE(fs::is_directory(target));
        EXPECT_EQ(Row(form, 0)[5], "picture 4");
    });
    EXPECT_TRUE(fs::exists(target + "/doc1.txt"));
}

// A resolution no image records is refused at Start with a word, as Parchcli refuses it; the
// ends of the range are taken.
TEST_F(RunBehaviourTest, DpiOutsideWhatImagesRecordIsRefused) {
    struct Case {
        const char* Typed;
        bool Refused;
    };
    const Case cases[] = {{"0", true}, {"65536", true}, {"-5", true}, {"1", false}, {"65535", false}};
    RunDesktop([&](TMainForm& form) {
        AddAll(form, Inputs(1));
        form.sFilenameEditOutput->SetText(docs.Path() + "out");
        form.sCheckBoxTextEnabled->SetChecked(false);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Typed);
            form.sListViewPDF->Items()[0]->SetChecked(true);
            SetCombo(form.sComboBoxDPI, c.Typed);
            ASSERT_EQ(form.sComboBoxDPI->Text(), c.Typed);
            prompts.Messages.clear();
            Start(form);
            if (c.Refused) {
                ASSERT_EQ(prompts.Messages.size(), 1u);
                EXPECT_EQ(prompts.Messages[0].Text, kDpiOutOfRangeText);
                EXPECT_EQ(prompts.Messages[0].Type, mtWarning);
                EXPECT_EQ(Row(form, 0)[6], "checked") << "no run";
            } else {
                EXPECT_TRUE(prompts.Messages.empty()) << prompts.Messages.front().Text;
                EXPECT_EQ(Row(form, 0)[6], "unchecked") << "the run went";
            }
        }
    });
    ExpectNothingLeftInTemp();
}

// A run that went through says so in the status line, where it named its documents; one that
// Stop on error ended does not.
TEST_F(RunBehaviourTest, TheStatusLineSaysARunWentThrough) {
    RunDesktop([&](TMainForm& form) {
        AddAll(form, Inputs(1));
        form.sFilenameEditOutput->SetText(docs.Path() + "out");
        form.sCheckBoxImagesEnabled->SetChecked(false);
        Start(form);
        EXPECT_TRUE(form.sLabelFXCurrentPDF->Visible());
        EXPECT_EQ(form.sLabelFXCurrentPDF->Caption(), "Done.");
        EXPECT_FALSE(form.sLabelFXProcessing->Visible());

        InstallEngine("textract.bin", "echo 'Syntax Error: damaged'; exit 1");
        form.sListViewPDF->Items()[0]->SetChecked(true);
        form.Stoponerror1Click(&form);
        Start(form);
        EXPECT_FALSE(form.sLabelFXCurrentPDF->Visible()) << form.sLabelFXCurrentPDF->Caption();
    });
}

// The DPI box is the image pass's: a number it refuses, left in it when images were unticked,
// does not stop a text-only run.
TEST_F(RunBehaviourTest, ARefusedDpiLeftWhenImagesAreUntickedDoesNotStopATextRun) {
    RunDesktop([&](TMainForm& form) {
        AddAll(form, Inputs(1));
        form.sFilenameEditOutput->SetText(docs.Path() + "out");
        SetCombo(form.sComboBoxDPI, "0");
        form.sCheckBoxImagesEnabled->SetChecked(false);
        ASSERT_FALSE(form.sComboBoxDPI->Enabled());
        Start(form);
        EXPECT_TRUE(prompts.Messages.empty()) << prompts.Messages.front().Text;
        EXPECT_EQ(Row(form, 0)[6], "unchecked");
    });
    EXPECT_TRUE(fs::exists(docs.Path() + "out/doc1.txt"));
    ExpectNothingLeftInTemp();
}

// Start puts the preview prompt back, whatever left it out meanwhile, before the run changes
// anything of the list.
TEST_F(RunBehaviourTest, StartShowsThePreviewPrompt) {
    const std::string started = docs.Path() + "started";
    InstallEngine("textract.bin", "touch '" + started + "'; while [ ! -e '" + docs.Path() + "release' ]; do sleep 0.02; done");
    RunDesktop([&](TMainForm& form) {
        AddAll(form, Inputs(1));
        form.sFilenameEditOutput->SetText(docs.Path() + "out");
        form.sPanelContent->SetCaption("");
        form.sBitBtnStartClick(&form);
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(started); }));
        EXPECT_EQ(form.sPanelContent->Caption(), "Click on the list to preview");
        docs.Write("release", "");
        ASSERT_TRUE(WaitIdle(form));
    });
}

TEST_F(RunBehaviourTest, SecondStopEndsAHungEngineAndThatPassFails) {
    const std::string started = docs.Path() + "started";
    // Ignores SIGTERM, so only the SIGKILL that follows ends it; it has written half its text.
    InstallEngine("textract.bin", "trap '' TERM; for last; do :; done; echo half > \"$last\"; touch '" + started +
                                      "'; while true; do sleep 0.05; done");
    RunDesktop([&](TMainForm& form) {
        AddAll(form, Inputs(2));
        form.sFilenameEditOutput->SetText(docs.Path() + "out");
        form.sBitBtnStartClick(&form);
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(started); }));
        prompts.Answers = {mrYes, mrYes};
        form.sBitBtnStartClick(&form);
        EXPECT_TRUE(form.Shared().IsExtracting) << "the first Stop waits for the engine";
        form.sBitBtnStartClick(&form);
        ASSERT_TRUE(WaitIdle(form));
        EXPECT_EQ(Row(form, 0)[5], "picture 6");
        EXPECT_EQ(Row(form, 0)[6], "checked");
        EXPECT_EQ(Row(form, 1)[5], "picture 0");
    });
    EXPECT_TRUE(ListFiles(docs.Path() + "out", "*.txt").empty()) << "the ended engine's half text was kept";
    ExpectNothingLeftInTemp();
}

// A stop lets the engine run in work finish, whether it writes one page or the whole range, and
// leaves out the pages and the image pass after it: the document keeps its check and picture,
// for the next Start to extract it whole.
struct StopCase {
    const char* Name;
    bool SeparatePages;
    bool Images;
    bool StopOnError;
    bool FirstPageFails = false;  // then the document shows the failure, still checked
};

class StoppedDocumentTest : public RunBehaviourTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedDocumentTest, LeavesOutWhatFollowsTheEngineRun) {
    const StopCase& c = GetParam();
    const std::string started = docs.Path() + "started";
    const std::string release = docs.Path() + "release";
    // Page 2 (per page) or the whole range (at once) holds until released; every run writes
    // its text file, as the engine does.
    const std::string firstPage = c.FirstPageFails ? "*'-f 1 -l 1 '*) echo 'Syntax Error: damaged'; exit 1;; " : "";
    InstallEngine("textract.bin", "for last; do :; done; case \"$*\" in " + firstPage + "*'-f 2 '*|*'-f 1 -l 3 '*) touch '" +
                                      started + "'; while [ ! -e '" + release +
                                      "' ]; do sleep 0.02; done;; esac; : > \"$last\"; exit 0");
    const std::string document = docs.Path() + "three.pdf";
    ASSERT_EQ(RunProcessCaptured({"qpdf", "--empty", "--pages", input, "1", input, "1", input, "1", "--", document},
                                 docs.Path())
                  .ExitCode,
              0);
    RunDesktop([&](TMainForm& form) {
        AddAll(form, {document, Inputs(1).front()});
        ASSERT_EQ(Row(form, 0)[1], "3");
        form.sFilenameEditOutput->SetText(docs.Path() + "out");
        form.sCheckBoxSeparatePages->SetChecked(c.SeparatePages);
        form.sCheckBoxImagesEnabled->SetChecked(c.Images);
        if (c.StopOnError) form.Stoponerror1Click(&form);
        form.sBitBtnStartClick(&form);
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(started); }));
        if (c.SeparatePages) {
            // One page of three written: the gauge has moved a third of the first pass on.
            EXPECT_TRUE(PumpUntil([&] { return form.sGaugeProcess->Progress() == kProgressStepsPerPass / 3; }))
                << form.sGaugeProcess->Progress();
            // The status bar names the page in work after the document (shortened from the front).
            EXPECT_TRUE(PumpUntil([&] { return EndsText("three.pdf - Page 2", form.sLabelFXCurrentPDF->Caption()); }))
                << form.sLabelFXCurrentPDF->Caption();
        }
        prompts.Answers = {mrYes};
        form.sBitBtnStartClick(&form);
        docs.Write("release", "");
        ASSERT_TRUE(WaitIdle(form));
        EXPECT_EQ(Row(form, 0)[5], c.FirstPageFails ? "picture 6" : "picture 0");
        EXPECT_EQ(Row(form, 0)[6], "checked");
        EXPECT_EQ(Row(form, 1)[5], "picture 0") << "the next document was run";
        EXPECT_EQ(Row(form, 1)[6], "checked");
        ASSERT_EQ(prompts.Messages.size(), 2u) << prompts.Messages.back().Text;
        EXPECT_EQ(prompts.Messages[1].Text, "Process will terminated after the current document extraction!");
    });
    if (c.SeparatePages) {
        EXPECT_TRUE(fs::exists(docs.Path() + "out/three-p2.txt")) << "the page in work was cut short";
        EXPECT_FALSE(fs::exists(docs.Path() + "out/three-p3.txt")) << "a page after the stop ran";
    } else {
        EXPECT_TRUE(fs::exists(docs.Path() + "out/three.txt")) << "the engine run in work was cut short";
    }
    if (c.Images) {
        EXPECT_TRUE(ListFiles(docs.Path() + "out", "three-*.jpg").empty()) << "the image pass ran after the stop";
    }
    ExpectNothingLeftInTemp();
}

const StopCase kStopCases[] = {
    {"PerPageTextOnly", true, false, false},
    {"PerPageWithStopOnError", true, false, true},
    {"WholeRangeWithItsImagePass", false, true, false},
    {"PerPageAfterAFailedPage", true, false, false, true},
};
INSTANTIATE_TEST_SUITE_P(Stops, StoppedDocumentTest, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.Name); });

// Closing the window during a run is the user's cancel: with "Stop on error" on, it shows no
// error and the window goes once the cancel is confirmed.
TEST_F(RunBehaviourTest, ClosingWithStopOnErrorShowsNoError) {
    const std::string started = docs.Path() + "started";
    InstallEngine("textract.bin", "touch '" + started + "'; exec sleep 600");
    RunDesktop([&](TMainForm& form) {
        AddAll(form, Inputs(1));
        form.Stoponerror1Click(&form);
        form.sBitBtnStartClick(&form);
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(started); }));
        prompts.Answers = {mrYes};
    });
    ASSERT_EQ(prompts.Messages.size(), 1u) << prompts.Messages.back().Text;
    EXPECT_EQ(prompts.Messages[0].Text, "Are you sure you want to cancel the extraction?");
    ExpectNothingLeftInTemp();
}

TEST_F(RunBehaviourTest, ClosingEndsAHungEngine) {
    const std::string started = docs.Path() + "started";
    const std::string pidFile = docs.Path() + "engine.pid";
    InstallEngine("textract.bin", "echo $$ > '" + pidFile + "'; touch '" + started + "'; exec sleep 600");
    RunDesktop([&](TMainForm& form) {
        AddAll(form, Inputs(1));
        form.sBitBtnStartClick(&form);
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(started); }));
        ExpectRunningLook(form, 2);  // two passes of one document
        prompts.Answers = {mrYes};
    });
    const std::string pid = Trim(ReadFileBytes(pidFile, 64).value_or(""));
    ASSERT_FALSE(pid.empty());
    EXPECT_FALSE(fs::exists("/proc/" + pid + "/cmdline") &&
                 ReadFileBytes("/proc/" + pid + "/cmdline", 4096).value_or("").find("sleep") != std::string::npos)
        << "the engine outlived the window";
    ExpectNothingLeftInTemp();
}

}  // namespace
}  // namespace parch
