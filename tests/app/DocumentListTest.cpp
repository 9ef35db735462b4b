// Filling the document list: the folder scan, drops and list files, what the reading worker
// makes of each kind of document (the corpus script's files), and the password loop.

#include "app/DocumentFiles.h"
#include "app/ReadingWorker.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Rects.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowPos.h"
#include "tests/app/DesktopFixture.h"
#include "tests/platform/os/ScratchDir.h"
#include "tests/platform/os/TestData.h"

#include <fstream>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace parch {
namespace {

namespace fs = std::filesystem;
using test::DesktopFixture;

// The corpus script's files, made once per build tree (parch_test_data); cases copy what they use.
const std::string kCorpus = test::TestDataFolder("pdf-corpus");

class DocumentListTest : public DesktopFixture {
protected:
    std::string Doc(const std::string& corpusName, const std::string& as) const {
        fs::copy_file(kCorpus + corpusName, docs.Path() + as);
        return docs.Path() + as;
    }
    std::vector<std::string> AddFolderAndRead(TMainForm& form, const std::string& folder) {
        prompts.FolderToChoose = folder;
        form.sBitBtnAddFolderClick(&form);
        EXPECT_TRUE(WaitIdle(form));
        return Captions(form);
    }
};

// A file of the given size made with ftruncate: a hole, which takes no room on a file system
// that keeps holes. Fails the test when the size is refused.
::testing::AssertionResult MakeFileOfSize(const std::string& path, std::uint64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return ::testing::AssertionFailure() << "cannot create " << path;
    const bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    if (!sized) return ::testing::AssertionFailure() << "the file system refuses " << size << " bytes";
    return ::testing::AssertionSuccess();
}

bool TakesRoom(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 || info.st_blocks * 512 > (std::int64_t{64} << 20);
}

// The size text of each file as the reading worker makes it: its size read in 64 bits, rounded
// to the nearest unit with halves to the even neighbour.
TEST(SizeTextTest, FilesShowTheirSizeRoundedWithHalvesToEven) {
    const test::ScratchDir folder;
    const std::pair<std::uint64_t, const char*> cases[] = {{0, "0"},
                                                           {873, "873"},
                                                           {1023, "1023"},
                                                           {1024, "1 KB"},
                                                           {1536, "2 KB"},
                                                           {2560, "2 KB"},
                                                           {1048575, "1024 KB"},
                                                           {1048576, "1 MB"},
                                                           {3 * 1048576 / 2, "2 MB"},
                                                           {5 * 1048576 / 2, "2 MB"}};
    for (const auto& [bytes, text] : cases) {
        const std::string path = folder.Path() + std::to_string(bytes) + ".pdf";
        ASSERT_TRUE(MakeFileOfSize(path, bytes));
        const std::optional<std::uint64_t> size = DocumentSize(path);
        ASSERT_EQ(size, std::optional<std::uint64_t>(bytes));
        EXPECT_EQ(SizeText(*size), text) << bytes;
    }
}

TEST(SizeTextTest, SparseFileOfThreeGigabytesShowsItsFullSize) {
    const test::ScratchDir folder;
    const std::string path = folder.Path() + "sparse.pdf";
    constexpr std::uint64_t kBytes = std::uint64_t{3} << 30;
    const ::testing::AssertionResult made = MakeFileOfSize(path, kBytes);
    if (!made) GTEST_SKIP() << made.message();
    if (TakesRoom(path)) {
        fs::remove(path);
        GTEST_SKIP() << "the scratch folder's file system keeps no sparse files";
    }
    const std::optional<std::uint64_t> size = DocumentSize(path);
    ASSERT_EQ(size, std::optional<std::uint64_t>(kBytes));
    EXPECT_EQ(SizeText(*size), "3072 MB");
}

TEST_F(DocumentListTest, FolderScanTakesPdfInAnyCaseAndLinksToFiles) {
    Doc("hand-flat.pdf", "upper.PDF");
    Doc("hand-1page.pdf", "lower.pdf");
    Doc("hand-1page.pdf", "notes.pdf.txt");
    fs::create_directory(docs.Path() + "inner.pdf");
    fs::create_symlink(docs.Path() + "lower.pdf", docs.Path() + "link.pdf");
    EXPECT_EQ(
        FindDocumentsInFolder(docs.Path()),
        (std::vector<std::string>{docs.Path() + "link.pdf", docs.Path() + "lower.pdf", docs.Path() + "upper.PDF"}));
}

TEST_F(DocumentListTest, ReadingAddsEachKindOfDocumentAsTheUserExpects) {
    const std::string plain = Doc("hand-flat.pdf", "a-plain.pdf");
    const std::string emptyUser = Doc("qpdf-r4-emptyuser.pdf", "b-owner-only.pdf");
    const std::string damaged = Doc("damaged-header-version.pdf", "c-damaged.pdf");
    const std::string unsupported = Doc("unsupported-v3.pdf", "d-unsupported.pdf");
    RunDesktop([&](TMainForm& form) {
        ASSERT_EQ(AddFolderAndRead(form, docs.Path()), (std::vector<std::string>{plain, emptyUser}));
        const std::string plainSize = SizeText(fs::file_size(plain));
        EXPECT_EQ(Row(form, 0), (std::vector<std::string>{plain, "5", plainSize, "", "", "picture 0", "checked"}));
        EXPECT_EQ(Row(form, 1)[5], "picture 0");
        ASSERT_EQ(prompts.Messages.size(), 2u);
        for (const auto& [message, path] :
             {std::pair{prompts.Messages[0], damaged}, std::pair{prompts.Messages[1], unsupported}}) {
            EXPECT_EQ(message.Text, path + "\r\n\r\nCouldn't read PDF header info!\r\nProbably this file is damaged!");
            EXPECT_EQ(message.Type, mtWarning);
        }
        EXPECT_EQ(form.sLabelListInfo->Caption(), "2 / 2");
    });
}

// A reading shuts Help and About with the other commands, and the document buttons stay shut
// while its items arrive; all come back when it ends. A run leaves Help and About usable.
TEST_F(DocumentListTest, ReadingShutsHelpAboutAndTheDocumentButtonsUntilItEnds) {
    const std::string plain = Doc("hand-flat.pdf", "a-plain.pdf");
    const std::string damaged = Doc("damaged-header-version.pdf", "b-damaged.pdf");
    RunDesktop([&](TMainForm& form) {
        const auto enabled = [&form] {
            return std::vector<bool>{form.sBitBtnHelp->Enabled(), form.sBitBtnAbout->Enabled(),
                                     form.sBitBtnPreviewPrev->Enabled(), form.sBitBtnPreviewNext->Enabled()};
        };
        std::vector<bool> duringReading;
        // The damaged document's warning comes once the plain one is in the list.
        prompts.DuringMessage = [&] { duringReading = enabled(); };
        ASSERT_TRUE(AddDocuments(form, {plain, damaged}));
        ASSERT_EQ(form.ItemCount(), 1);
        EXPECT_EQ(duringReading, std::vector<bool>(4, false)) << "Help, About, Previous and Next document";
        EXPECT_EQ(enabled(), std::vector<bool>(4, true));
        form.EnterBusyState(false, 1);
        EXPECT_TRUE(form.sBitBtnHelp->Enabled());
        EXPECT_TRUE(form.sBitBtnAbout->Enabled());
        form.LeaveBusyState();
    });
}

// Each document read shows in the list at once, and the list scrolls to it: the counter went on
// over a list that showed none of the new rows until the reading ended, and a document added
// below a long list's last visible row came in out of sight.
TEST_F(DocumentListTest, EachDocumentShowsInTheListAsItIsRead) {
    std::vector<std::string> paths;
    for (int i = 1; i <= 30; ++i) paths.push_back(Doc("hand-1page.pdf", "doc" + std::to_string(i) + ".pdf"));
    paths.push_back(Doc("damaged-header-version.pdf", "zz-damaged.pdf"));
    RunDesktop([&](TMainForm& form) {
        HWND list = form.sListViewPDF->Handle();
        // Dark pixels on the screen inside the visible part of the item's row: its text drawn.
        const auto inkInRow = [&](int index) {
            RECT row{};
            row.left = LVIR_BOUNDS;
            SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&row));
            RECT client{};
            GetClientRect(list, &client);
            IntersectRect(&row, &row, &client);
            Pump();
            HDC screen = GetDC(nullptr);
            int ink = 0;
            for (int y = row.top; y < row.bottom; ++y)
                for (int x = row.left; x < row.right; ++x) {
                    POINT at{x, y};
                    ClientToScreen(list, &at);
                    const COLORREF c = GetPixel(screen, at.x, at.y);
                    ink += GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 160 ? 1 : 0;
                }
            ReleaseDC(nullptr, screen);
            return ink;
        };
        std::optional<int> inkDuring;
        int countDuring = 0;
        // The damaged document's warning comes once the thirty others are in.
        prompts.DuringMessage = [&] {
            countDuring = form.ItemCount();
            inkDuring = inkInRow(countDuring - 1);
        };
        ASSERT_TRUE(AddDocuments(form, paths));
        ASSERT_EQ(countDuring, 30);
        ASSERT_TRUE(inkDuring);
        EXPECT_GT(*inkDuring, 60) << "the last row read is not shown";
        SaveScreen("list-after-reading-thirty-documents");
    });
}

// A window that notes whether a reading still counted as running when it left the busy state.
class ReadingEndWindow : public ReadingWindow {
public:
    DesktopShared& Shared() override { return shared; }
    DesktopPrompts& Prompts() override { return prompts; }
    void EnterBusyState(bool, int) override {}
    void LeaveBusyState() override { readingWhenLeft = shared.IsReading; }
    void SetProgress(int) override {}
    void ShowStatusPath(const std::string&) override {}
    void AddDocumentItem(const std::string&, int, const std::string&, const std::string&, bool) override {}
    void UpdateGridLines() override {}

    DesktopShared shared;
    test::ScriptedPrompts prompts;
    std::optional<bool> readingWhenLeft;
};

// The window a reading leaves takes commands at once: the reading is over when the window
// shows it, not only once the worker's thread has wound down after that (until then a key
// such as Ctrl+S was refused, and a reading started meanwhile was marked as over).
TEST_F(DocumentListTest, ReadingIsOverWhenTheWindowLeavesTheBusyState) {
    RunDesktop([&](TMainForm&) {
        ReadingEndWindow window;
        window.shared.IsReading = true;
        TReadingPDFsProcess worker(window, {});
        worker.Start();
        worker.WaitFor();
        EXPECT_EQ(window.readingWhenLeft, std::optional<bool>(false));
        EXPECT_FALSE(window.shared.IsReading);
    });
}

// A one-page document whose cross-reference table lies past 3 GiB: between its objects and the
// table is a hole that the file system stores as nothing. Empty when the file cannot be made.
std::string MakeSparseDocument(const std::string& path) {
    constexpr std::uint64_t kTableOffset = (std::uint64_t{3} << 30) - 4096;
    const std::string objects[] = {"1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n",
                                   "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n",
                                   "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n"};
    std::string head = "%PDF-1.4\n";
    std::string table = "xref\n0 4\n0000000000 65535 f\r\n";
    for (const std::string& object : objects) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", head.size());
        table += entry;
        head += object;
    }
    table += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(kTableOffset) + "\n%%EOF\n";
    std::ofstream out(path, std::ios::binary);
    out << head;
    out.seekp(static_cast<std::streamoff>(kTableOffset));
    out << table;
    return out.good() ? path : std::string();
}

// Documents are addressed with 32-bit offsets: one of 3 GiB is refused like a damaged one, and
// the reading goes on and ends as usual.
TEST_F(DocumentListTest, DocumentOfThreeGigabytesIsRefusedAndTheReadingEnds) {
    const std::string big = MakeSparseDocument(docs.Path() + "big.pdf");
    struct stat info {};
    if (big.empty() || ::stat(big.c_str(), &info) != 0 || info.st_blocks * 512 > (std::int64_t{64} << 20))
        GTEST_SKIP() << "the scratch folder's file system keeps no sparse files";
    const std::string small = Doc("hand-1page.pdf", "small.pdf");
    RunDesktop([&](TMainForm& form) {
        ASSERT_EQ(AddFolderAndRead(form, docs.Path()), (std::vector<std::string>{small}));
        ASSERT_EQ(prompts.Messages.size(), 1u);
        EXPECT_EQ(prompts.Messages[0].Text,
                  big + "\r\n\r\nCouldn't read PDF header info!\r\nProbably this file is damaged!");
        EXPECT_EQ(form.sLabelListInfo->Caption(), "1 / 1");
    });
}

struct PasswordCase {
    const char* Name;
    std::vector<std::optional<std::string>> Answers;
    int WrongPasswordErrors;
    const char* StoredPassword;  // nullptr: not added
};

class PasswordLoopTest : public DocumentListTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordLoopTest, AsksUntilRightCancelledOrBlank) {
    const PasswordCase& c = GetParam();
    const std::string locked = Doc("qpdf-r4-aes.pdf", "locked.pdf");
    for (const auto& answer : c.Answers) prompts.Passwords.push_back(answer);
    RunDesktop([&](TMainForm& form) {
        prompts.FilesToChoose = {locked};
        form.sBitBtnAddPDFClick(&form);
        ASSERT_TRUE(WaitIdle(form));
        int errors = 0;
        for (const auto& message : prompts.Messages) errors += message.Text == "Wrong password, please try it again!";
        EXPECT_EQ(errors, c.WrongPasswordErrors);
        ASSERT_FALSE(prompts.PasswordPrompts.empty());
        EXPECT_EQ(prompts.PasswordPrompts[0],
                  locked + "\r\n\r\nThis PDF is password protected! Please enter the password:\r\n");
        if (!c.StoredPassword) {
            EXPECT_EQ(form.sListViewPDF->Items().Count(), 0);
            return;
        }
        ASSERT_EQ(form.sListViewPDF->Items().Count(), 1);
        EXPECT_EQ(Row(form, 0)[4], c.StoredPassword);
        EXPECT_EQ(Row(form, 0)[5], "picture 1");
    });
}

INSTANTIATE_TEST_SUITE_P(Answers, PasswordLoopTest,
                         ::testing::Values(PasswordCase{"WrongThenRight", {"nope", "user"}, 1, "user"},
                                           PasswordCase{"Cancel", {std::nullopt}, 0, nullptr},
                                           PasswordCase{"WrongThenCancel", {"nope", std::nullopt}, 1, nullptr},
                                           PasswordCase{"BlankAnswer", {"   "}, 0, nullptr}),
                         [](const ::testing::TestParamInfo<PasswordCase>& info) {
                             return std::string(info.param.Name);
                         });

}  // namespace
}  // namespace parch
