// The program block and the window's life: registry values, one instance per user, what the
// window leaves of other runs when it goes, drops, list files and Stop during a reading.

#include "app/DocumentFiles.h"
#include "cli/EngineSession.h"
#include "cli/ScratchFolder.h"
#include "framework/StdCtrls.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Utf8Text.h"
#include "platform/display/PngFile.h"
#include "platform/win/Compositor.h"
#include "platform/win/FileDrop.h"
#include "platform/win/WinApi.h"
#include "framework/StatusBar.h"
#include "skin/frames/sHintManager.h"
#include "skin/controls/sLabel.h"
#include "skin/engine/sConst.h"
#include "skin/engine/sSkinManager.h"
#include "tests/app/DesktopFixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace parch {
namespace {

namespace fs = std::filesystem;
using test::DesktopFixture;

class ProgramTest : public DesktopFixture {
protected:
    std::string Sample(const std::string& as) const {
        fs::copy_file(std::string(PARCH_SOURCE_DIR) + "/samples/sample.pdf", docs.Path() + as);
        return docs.Path() + as;
    }
};

struct HiveCase {
    const char* Name;
    const char* Version;
    const char* Website;
    const char* Missing;
};

class RegistryValuesTest : public ProgramTest, public ::testing::WithParamInterface<HiveCase> {};

TEST_P(RegistryValuesTest, MissingValueIsReportedAndTheProgramEnds) {
    WriteHive(GetParam().Version, GetParam().Website);
    bool loopRan = false;
    RunDesktop([&](TMainForm&) { loopRan = true; });
    EXPECT_FALSE(loopRan);
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Type, mtError);
    EXPECT_EQ(prompts.Messages[0].Text, std::string("Could not determinated the application's\r\n") +
                                            GetParam().Missing + "\r\n\r\nPlease re-install this software!\r\n");
}

INSTANTIATE_TEST_SUITE_P(Hives, RegistryValuesTest,
                         ::testing::Values(HiveCase{"NoVersion", "", "http://www.parchwise.test/", "version number!"},
                                           HiveCase{"NoWebsite", "1.0", "", "website!"},
                                           HiveCase{"Neither", "", "", "version number!"}),
                         [](const ::testing::TestParamInfo<HiveCase>& info) { return std::string(info.param.Name); });

TEST_F(ProgramTest, SecondInstanceOnlyWarnsWhileAnotherHoldsTheLock) {
    const std::string lockPath = docs.Path() + "Parchwise.lock";
    const std::string held = docs.Path() + "held";
    const pid_t holder = ::fork();
    if (holder == 0) {
        // The child itself holds the lock, so it ends with the child.
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        ::close(::open(held.c_str(), O_WRONLY | O_CREAT, 0600));
        for (;;) ::pause();
    }
    // No application exists yet: wait for the holder without serving a message loop.
    const auto giveUp = std::chrono::steady_clock::now() + test::kGenerousBound;
    while (!fs::exists(held) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!fs::exists(held)) {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        FAIL() << "the lock holder did not start";
    }
    bool loopRan = false;
    // The warning is a modal message box, which needs the application to exist.
    bool applicationDuringWarning = false;
    // It is dressed in the program's skin, as its other boxes are.
    std::string skinDuringWarning;
    prompts.DuringMessage = [&] {
        applicationDuringWarning = Application != nullptr;
        const TsSkinManager* skins = TsSkinManager::DefaultManager();
        if (skins && skins->Active()) skinDuringWarning = skins->SkinName();
    };
    RunDesktop([&](TMainForm&) { loopRan = true; }, lockPath);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_FALSE(loopRan);
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text, "An instance of Parchwise is already running!");
    EXPECT_TRUE(applicationDuringWarning);
    EXPECT_EQ(skinDuringWarning, kInternalSkinName);
    // Once the other instance is gone, the program starts.
    RunDesktop([&](TMainForm&) { loopRan = true; }, lockPath);
    EXPECT_TRUE(loopRan);
}

// The options' hints carry markup: the hint manager lays them out as the program describes it,
// instead of the markup showing as text or being thrown away.
TEST_F(ProgramTest, OptionHintsAreLaidOutByTheHintManager) {
    RunDesktop([&](TMainForm& form) {
        TsHintManager* manager = TsHintManager::Current();
        ASSERT_TRUE(manager);
        EXPECT_EQ(manager->Owner(), &form);
        EXPECT_TRUE(manager->HTMLMode);
        EXPECT_EQ(manager->PauseHide(), 15000);
        EXPECT_EQ(manager->HintKind().MaxWidth, 501);

        auto* button = dynamic_cast<TControl*>(form.FindComponent("sSpeedButtonOpenFolder"));
        ASSERT_TRUE(button);
        const POINT over = button->ClientToScreen({10, 10});
        display.MoveMouse(over.x, over.y);
        Pump();
        display.AdvanceTime(static_cast<std::uint64_t>(Application->HintPause) + 10);
        HWND hint = nullptr;
        ASSERT_TRUE(PumpUntil([&] {
            hint = FindWindow("TsSimplyHintWindow", nullptr);
            return hint && IsWindowVisible(hint);
        }));
        char text[128] = {};
        GetWindowText(hint, text, sizeof text);
        EXPECT_STREQ(text, "Open output folder after extraction<br>Status: <b>on</b>");
        // Two lines of laid-out text: taller than one line, narrower than the markup would be.
        RECT r;
        GetWindowRect(hint, &r);
        EXPECT_GT(r.bottom - r.top, 2 * 13);
        EXPECT_LE(r.right - r.left, 501);
        // The body has the colour of the skin's hint section, not the black of no colour.
        HDC screen = GetDC(nullptr);
        const COLORREF body = GetPixel(screen, r.left + 4, r.bottom - 4);
        ReleaseDC(nullptr, screen);
        const std::vector<TsGeneralData>& sections = form.sSkinManager1->Tables().Sections;
        const auto hintSection = std::find_if(sections.begin(), sections.end(), [](const TsGeneralData& section) {
            return section.SectionName == "HINT";
        });
        ASSERT_NE(hintSection, sections.end());
        EXPECT_EQ(body, static_cast<COLORREF>(ColorToRGB(static_cast<TColor>(hintSection->Color))));
    });
}

TEST_F(ProgramTest, LockFileThatCannotBeMadeDoesNotStopTheProgram) {
    bool loopRan = false;
    RunDesktop([&](TMainForm&) { loopRan = true; }, "/proc/parch-no-such/Parchwise.lock");
    EXPECT_TRUE(loopRan);
    EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(ProgramTest, ClosingLeavesAnotherRunsEnginesAndScratchFilesAlone) {
    // Another run (of either program) is using the engines and its scratch folder.
    EngineSession otherRun(program.Path());
    const ScratchFolder otherScratch(program.Path());
    program.Write("textract.bin", "#!/bin/sh\n");
    const std::string image = otherScratch.Path() + "tmp-000.ppm";
    std::ofstream(image) << "P3 1 1 255 0 0 0";
    RunDesktop([&](TMainForm&) {});
    EXPECT_TRUE(fs::exists(program.Path() + "textract.bin"));
    EXPECT_TRUE(fs::exists(image));
}

// What ended runs left behind goes when the window closes: loose scratch files and the engines,
// even when no run took place; subfolders and hidden files stay.
TEST_F(ProgramTest, ClosingDeletesLeftScratchFilesAndTheEngines) {
    const std::vector<std::string> gone = {"textract.bin", "iextract.bin", "Temp/tmp-000.ppm", "Temp/tmp-001.jpg",
                                           "Temp/notes.txt"};
    const std::vector<std::string> kept = {"Temp/kept/tmp-002.ppm", "Temp/.hidden", "textract.dat"};
    fs::create_directories(program.Path() + "Temp/kept");
    for (const std::vector<std::string>* files : {&gone, &kept})
        for (const std::string& file : *files) program.Write(file, "left behind");
    RunDesktop([&](TMainForm&) {});
    for (const std::string& file : gone) EXPECT_FALSE(fs::exists(program.Path() + file)) << file;
    for (const std::string& file : kept) EXPECT_TRUE(fs::exists(program.Path() + file)) << file;
}

TEST_F(ProgramTest, WebLabelKeepsItsPlaceAtTheRightWhenTheWindowWidens) {
    RunDesktop([&](TMainForm& form) {
        EXPECT_EQ(form.sLabelFXWebpage->Caption(), "www.parchwise.test");
        for (const int width : {952, 1200}) {
            form.SetWidth(width);
            Pump();
            EXPECT_EQ(form.sLabelFXWebpage->Left() + form.sLabelFXWebpage->Width(), width - 25) << width;
            EXPECT_EQ(form.sStatusBar1->Panels().Items(1)->Width(), width - (295 + form.sLabelFXWebpage->Width()) - 38);
        }
    });
}

// The status line keeps a path that fits whole; a longer one keeps its first 12 characters,
// "... " and the longest tail that fits beside "Processing:". Characters, not bytes: a path of
// two-byte letters cut by bytes showed half a letter at both cuts.
TEST_F(ProgramTest, StatusLineShortensALongPathToTheLongestTailThatFits) {
    const auto longPath = [](const std::string& folder) {
        std::string path = "/home/" + folder + "/";
        while (path.size() < 400) path += folder + "-" + std::to_string(path.size()) + "/";
        return path + "report.pdf";
    };
    const struct {
        const char* what;
        std::string path;
    } kCases[] = {
        {"letters of one byte", longPath("reader")},
        {"letters of two and three bytes", longPath("\xc3\xa9t\xc3\xa9\xe2\x82\xacs\xc3\xb8")},
    };
    RunDesktop([&](TMainForm& form) {
        TsLabelFX& label = *form.sLabelFXCurrentPDF;
        const int room = form.sStatusBar1->Panels().Items(1)->Width() - form.sLabelFXProcessing->Width();
        ASSERT_GT(room, 0);
        form.ShowStatusPath("/docs/a.pdf");
        EXPECT_EQ(label.Caption(), "/docs/a.pdf");
        for (const auto& c : kCases) {
            SCOPED_TRACE(c.what);
            const std::string& path = c.path;
            form.ShowStatusPath(path);
            EXPECT_TRUE(label.Visible());
            EXPECT_LE(label.Width(), room);
            const std::string caption = label.Caption();
            EXPECT_EQ(ValidUtf8(caption), caption) << "a character was cut";
            const std::string head = path.substr(0, ByteOffsetOfCodePoint(path, 12)) + "... ";
            ASSERT_EQ(caption.rfind(head, 0), 0u) << caption;
            const std::size_t tail = caption.size() - head.size();
            ASSERT_GT(tail, 0u);
            EXPECT_EQ(caption.substr(head.size()), path.substr(path.size() - tail));
            // One character more of the tail does not fit.
            const std::size_t tailStart = path.size() - tail;
            std::size_t longer = tailStart - 1;
            while ((static_cast<unsigned char>(path[longer]) & 0xC0) == 0x80) --longer;
            label.SetCaption(head + path.substr(longer));
            EXPECT_GT(label.Width(), room) << "a longer tail fits";
        }
    });
}

TEST_F(ProgramTest, DroppedNamesAreTakenWholeAndFoldersScanned) {
    // A path far beyond 511 characters, in folders of legal length.
    std::string deep = docs.Path();
    for (int i = 0; i < 4; ++i) {
        deep += std::string(200, static_cast<char>('a' + i)) + "/";
        fs::create_directory(deep);
    }
    fs::copy_file(Sample("plain.pdf"), deep + "long.pdf");
    fs::create_directory(docs.Path() + "empty");
    RunDesktop([&](TMainForm& form) {
        RECT r;
        GetWindowRect(form.sListViewPDF->Handle(), &r);
        ASSERT_TRUE(win::DropFiles({r.left + 20, r.top + 40},
                                   {deep + "long.pdf", docs.Path() + "empty", docs.Path() + "x.txt"}));
        ASSERT_TRUE(PumpUntil([&] { return form.Shared().Reading && form.Shared().Reading.Finished(); }));
        ASSERT_TRUE(WaitIdle(form));
        EXPECT_EQ(Captions(form), std::vector<std::string>{deep + "long.pdf"});
        EXPECT_TRUE(prompts.Messages.empty());
        ASSERT_TRUE(win::DropFiles({r.left + 20, r.top + 40}, {docs.Path() + "empty"}));
        Pump();
        ASSERT_EQ(prompts.Messages.size(), 1u);
        EXPECT_EQ(prompts.Messages[0].Text, "Could not found PDF files!");
    });
}

// The screen's window system may hand over the files of one drop one by one, each as a drop
// of its own, all queued before the window sees the first: they are read as one drop, in the
// order dropped, and the options come back afterwards.
TEST_F(ProgramTest, FilesDroppedOneByOneAreReadInOrderAndTheOptionsComeBack) {
    const std::vector<std::string> files{Sample("c.pdf"), Sample("a.pdf"), Sample("b.pdf")};
    RunDesktop([&](TMainForm& form) {
        const std::vector<TControl*> options{form.sCheckBoxImagesEnabled, form.sComboBoxImageFormat,
                                             form.sEditOutputPrefix, form.sFilenameEditOutput,
                                             form.sCheckBoxSeparatePages};
        RECT r;
        GetWindowRect(form.sListViewPDF->Handle(), &r);
        for (const std::string& file : files) ASSERT_TRUE(win::DropFiles({r.left + 20, r.top + 40}, {file}));
        ASSERT_TRUE(PumpUntil([&] { return form.Shared().Reading && form.Shared().Reading.Finished(); }));
        ASSERT_TRUE(WaitIdle(form));
        EXPECT_EQ(Captions(form), files);
        for (TControl* option : options) EXPECT_TRUE(option->Enabled()) << option->Name();
        // A reading that follows leaves them as it found them.
        prompts.FilesToChoose = {Sample("d.pdf")};
        form.sBitBtnAddPDFClick(&form);
        ASSERT_TRUE(WaitIdle(form));
        EXPECT_EQ(form.sListViewPDF->Items().Count(), 4);
        for (TControl* option : options) EXPECT_TRUE(option->Enabled()) << option->Name();
        EXPECT_TRUE(prompts.Messages.empty());
    });
}

TEST_F(ProgramTest, ListFileLinesAreTakenAgainstTheListFilesFolder) {
    const std::string doc = Sample("plain.pdf");
    fs::create_directory(docs.Path() + "lists");
    const std::string list = docs.Write("lists/docs.lst", "../plain.pdf\r\n\r\nnotes.txt\r\n" + doc + "\n");
    RunDesktop([&](TMainForm& form) {
        prompts.FilesToChoose = {list};
        form.Openlist1Click(&form);
        ASSERT_TRUE(WaitIdle(form));
        // The line's full name, without its "..".
        EXPECT_EQ(Captions(form), (std::vector<std::string>{doc, doc}));
        EXPECT_TRUE(prompts.Messages.empty());
        const std::string saved = docs.Path() + "saved.lst";
        prompts.FilesToChoose = {saved};
        form.Savelist1Click(&form);
        EXPECT_EQ(ReadFileBytes(saved, 4096).value_or(""), doc + "\r\n" + doc + "\r\n");
    });
}

TEST_F(ProgramTest, StopDuringAReadingKeepsWhatWasRead) {
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) paths.push_back(Sample("doc" + std::to_string(i) + ".pdf"));
    RunDesktop([&](TMainForm& form) {
        // The stop comes while the first document's damaged-file warning is up.
        paths.insert(paths.begin() + 2, docs.Write("broken.pdf", "not a pdf"));
        prompts.DuringMessage = [&] { form.sBitBtnStartClick(&form); };
        prompts.FilesToChoose = paths;
        form.sBitBtnAddPDFClick(&form);
        ASSERT_TRUE(WaitIdle(form));
        EXPECT_EQ(Captions(form), (std::vector<std::string>{paths[0], paths[1]}));
        EXPECT_EQ(form.sBitBtnStart->Caption(), "Start");
        EXPECT_TRUE(form.sBitBtnAddPDF->Enabled());
        EXPECT_FALSE(form.Shared().IsReading);
    });
}

// The window as a user sees it, written for a look: build/default/test-data/parchdesk.png.
TEST_F(ProgramTest, WindowPicture) {
    RunDesktop([&](TMainForm& form) {
        prompts.FilesToChoose = {Sample("report.pdf"), Sample("letter.pdf"), Sample("notes.pdf")};
        form.sBitBtnAddPDFClick(&form);
        ASSERT_TRUE(WaitIdle(form));
        form.SetItemStatus(0, 4, true);
        form.SetItemStatus(1, 7, false);
        Pump();
        const HBITMAP picture = CaptureWindow(form.Handle());
        fs::create_directories(std::string(PARCH_BINARY_DIR) + "/test-data");
        EXPECT_TRUE(SavePng(picture, std::string(PARCH_BINARY_DIR) + "/test-data/parchdesk.png"));
        DeleteObject(picture);
    });
}

}  // namespace
}  // namespace parch
