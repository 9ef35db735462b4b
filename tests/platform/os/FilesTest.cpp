/*
 * Checks the file helpers: program and current folders, splitting and joining paths, canonical
 * names, classic wildcard masks, and folder listings in natural order. It also covers whole-file
 * and head reads with a size limit, rename, delete, unique folders, and `EnsureDir` racing across
 * threads. Each test works in its own `ScratchDir` and builds the files it needs there.
 */
#include "platform/os/Files.h"

#include "tests/platform/os/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace parch {
namespace {

TEST(FilesTest, ProgramAndCurrentFoldersEndInASlash) {
    const std::string program = ProgramFolder();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.front(), '/');
    EXPECT_EQ(program.back(), '/');
    // The program folder must hold the running test binary.
    EXPECT_TRUE(FileExists(program + "test_platform_os"));
    EXPECT_EQ(CurrentFolder().back(), '/');
}

TEST(FilesTest, PathParts) {
    EXPECT_EQ(ExtractFileName("/a/b/doc.pdf"), "doc.pdf");
    EXPECT_EQ(ExtractFilePath("/a/b/doc.pdf"), "/a/b/");
    EXPECT_EQ(ExtractFileName("doc.pdf"), "doc.pdf");
    EXPECT_EQ(ExtractFilePath("doc.pdf"), "");
    EXPECT_EQ(IncludeTrailingSlash("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingSlash("/a/"), "/a/");
    // An empty path stays empty rather than becoming "/".
    EXPECT_EQ(IncludeTrailingSlash(""), "");
    // A base without a trailing slash still gets one before the relative part; an absolute path
    // ignores the base, and the default base is the current folder.
    EXPECT_EQ(ExpandFileName("x/y.pdf", "/base"), "/base/x/y.pdf");
    EXPECT_EQ(ExpandFileName("/abs.pdf", "/base"), "/abs.pdf");
    EXPECT_EQ(ExpandFileName("y.pdf"), CurrentFolder() + "y.pdf");
}

// One file written several ways has one canonical name: a list file's "../in/a.pdf" and the
// same document added from its folder were two entries to the duplicate check.
TEST(FilesTest, CanonicalNamesTakeOutDotsAndLinks) {
    test::ScratchDir scratch;
    namespace fs = std::filesystem;
    // The expected names start from the resolved scratch path, since the scratch folder's own path
    // may go through links.
    const std::string real = fs::canonical(scratch.Path()).string();
    fs::create_directories(scratch.Path() + "in");
    fs::create_directories(scratch.Path() + "lists");
    scratch.Write("in/a.pdf", "%PDF");
    fs::create_directory_symlink(scratch.Path() + "in", scratch.Path() + "linked");
    const struct {
        const char* path;
        std::string base;
        std::string canonical;
    } kCases[] = {
        {"../in/a.pdf", scratch.Path() + "lists/", real + "/in/a.pdf"},
        {"./in/./a.pdf", scratch.Path(), real + "/in/a.pdf"},
        {"linked/a.pdf", scratch.Path(), real + "/in/a.pdf"},
        {"lists/../in/missing.pdf", scratch.Path(), real + "/in/missing.pdf"},
        {"/no/such/../folder/x.pdf", "", "/no/folder/x.pdf"},
        {"Linked/a.pdf", scratch.Path(), real + "/Linked/a.pdf"},  // letter case is kept
    };
    for (const auto& c : kCases) EXPECT_EQ(CanonicalFileName(c.path, c.base), c.canonical) << c.path;
}

TEST(FilesTest, MasksMatchLikeTheClassicWildcards) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    };
    const Case cases[] = {
        {"tmp-000.ppm", "tmp-*.*", true},
        {"tmp-000", "tmp-*.*", true},
        {"tmp.ppm", "tmp-*.*", false},
        {"xtmp-1.ppm", "tmp-*.*", false},
        {"anything", "*.*", true},
        {"a.b.c", "*.*", true},
        {"abc", "a?c", true},
        {"abbc", "a?c", false},
        {"report.pdf", "*.pdf", true},
        {"report.pdfx", "*.pdf", false},
        {"aXbXc", "a*b*c", true},
        {"", "*", true},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(FilesTest, ListFilesGivesOrdinaryVisibleFilesInNaturalOrder) {
    const test::ScratchDir dir;
    for (const char* name : {"tmp-1000.ppm", "tmp-999.pbm", "tmp-002.ppm", ".tmp-hidden.ppm", "other.txt"})
        dir.Write(name, "x");
    ASSERT_TRUE(CreateDir(dir.Path() + "tmp-folder.d"));
    using Names = std::vector<std::string>;
    // Digit runs sort by value, so 002 < 999 < 1000. The dot file and the folder are left out.
    EXPECT_EQ(ListFiles(dir.Path(), "tmp-*.*"), (Names{"tmp-002.ppm", "tmp-999.pbm", "tmp-1000.ppm"}));
    // The three tmp files and "other.txt": the hidden file and the folder are still excluded.
    EXPECT_EQ(ListFiles(dir.Path(), "*.*").size(), 4u);
    EXPECT_TRUE(ListFiles(dir.Path() + "missing", "*.*").empty());
    EXPECT_EQ(ListFolders(dir.Path(), "*.*"), (Names{"tmp-folder.d"}));
    // Letters in any case, and links taken by what they name, when asked.
    dir.Write("Upper.TMP-3.PPM", "x");
    ::symlink("tmp-002.ppm", (dir.Path() + "tmp-link.ppm").c_str());
    // By default the mask's case is exact and links are skipped, so neither the upper-case file
    // nor the link is listed.
    EXPECT_EQ(ListFiles(dir.Path(), "*.ppm"), (Names{"tmp-002.ppm", "tmp-1000.ppm"}));
    // With case ignored, the capital "Upper" name sorts first, and the link to a file is listed as
    // a file.
    EXPECT_EQ(ListFiles(dir.Path(), "*.ppm", MaskCase::Ignored, ListedLinks::Followed),
              (Names{"Upper.TMP-3.PPM", "tmp-002.ppm", "tmp-1000.ppm", "tmp-link.ppm"}));
    // A link that names nothing, or a folder, is no file even when followed.
    ::symlink("missing.ppm", (dir.Path() + "tmp-dangling.ppm").c_str());
    ::symlink("tmp-folder.d", (dir.Path() + "tmp-folderlink.ppm").c_str());
    // The dangling link and the link to a folder stay out even when links are followed.
    EXPECT_EQ(ListFiles(dir.Path(), "tmp-*.ppm", MaskCase::Exact, ListedLinks::Followed),
              (Names{"tmp-002.ppm", "tmp-1000.ppm", "tmp-link.ppm"}));
    // The link to a folder is not listed as a folder either, with links not followed by default.
    EXPECT_EQ(ListFolders(dir.Path(), "*"), (Names{"tmp-folder.d"}));
    EXPECT_LT(NaturalCompare("p2", "p10"), 0);
    // The letters differ before any digits, so "b" sorts after "a10".
    EXPECT_GT(NaturalCompare("b", "a10"), 0);
    EXPECT_EQ(NaturalCompare("x7", "x7"), 0);
}

TEST(FilesTest, ReadFileBytesTakesWholeFilesWhateverLengthTheyAnnounce) {
    const test::ScratchDir dir;
    std::string large(200000, '\0');
    // The byte pattern includes zeros, so a read that stopped at a NUL would not match.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
    const std::string file = dir.Write("large.bin", large);
    // The limit is the largest accepted size: a file of exactly that length is read, and one byte
    // over is refused.
    EXPECT_EQ(ReadFileBytes(file, large.size()), large);
    EXPECT_FALSE(ReadFileBytes(file, large.size() - 1).has_value());
    EXPECT_EQ(ReadFileBytes(dir.Write("empty.bin", ""), 0), std::string());
    // Files under /proc announce no length: they are read to their end, within the limit.
    const std::optional<std::string> status = ReadFileBytes("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->rfind("Name:", 0), 0u);
    EXPECT_NE(status->find("\nPid:"), std::string::npos);
    EXPECT_FALSE(ReadFileBytes("/proc/self/status", 64).has_value());
    // Some give their records a part at a time, each part short of what was asked: the mapping
    // details of this program (several pages of them) are there up to the last mapping's.
    const std::optional<std::string> smaps = ReadFileBytes("/proc/self/smaps", 1 << 24);
    ASSERT_TRUE(smaps.has_value());
    EXPECT_GT(smaps->size(), 8192u);
    EXPECT_NE(smaps->find("[stack]"), std::string::npos);
    // The text must end on a whole last line starting "VmFlags:". Position `size - 2` skips the
    // final newline, so `rfind` finds the line start.
    EXPECT_EQ(smaps->rfind("VmFlags:"), smaps->rfind('\n', smaps->size() - 2) + 1);
    // A folder is refused rather than read.
    EXPECT_FALSE(ReadFileBytes(dir.Path(), 1 << 20).has_value());
}

TEST(FilesTest, FoldersFilesAndUniqueFolders) {
    const test::ScratchDir dir;
    const std::string file = dir.Write("f.bin", "abc");
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(DirectoryExists(file));
    EXPECT_TRUE(DirectoryExists(dir.Path()));
    EXPECT_FALSE(FileExists(dir.Path()));
    EXPECT_EQ(ReadFileBytes(file, 3).value_or("?"), "abc");
    // A limit below the file's length gives nothing, unlike `ReadFileHead` below, which cuts at
    // the count.
    EXPECT_FALSE(ReadFileBytes(file, 2).has_value());
    EXPECT_FALSE(ReadFileBytes(dir.Path() + "none", 10).has_value());
    // A head is cut at the count, whole when the file is shorter, empty for an empty file.
    EXPECT_EQ(ReadFileHead(file, 2).value_or("?"), "ab");
    EXPECT_EQ(ReadFileHead(file, 1024).value_or("?"), "abc");
    EXPECT_EQ(ReadFileHead(dir.Write("empty.bin", ""), 16).value_or("?"), "");
    EXPECT_FALSE(ReadFileHead(dir.Path() + "none", 10).has_value());
    EXPECT_TRUE(RenameFile(file, dir.Path() + "g.bin"));
    EXPECT_TRUE(DeleteFile(dir.Path() + "g.bin"));
    EXPECT_FALSE(PathExists(dir.Path() + "g.bin"));

    // Two calls with the same prefix must yield different folders, each ending in a slash.
    const auto first = CreateUniqueFolder(dir.Path(), "run-");
    const auto second = CreateUniqueFolder(dir.Path(), "run-");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(DirectoryExists(*first));
    EXPECT_EQ(first->back(), '/');
    EXPECT_TRUE(RemoveDir(*first));
    // No unique folder is made under a parent that does not exist.
    EXPECT_FALSE(CreateUniqueFolder(dir.Path() + "missing", "run-").has_value());
}

TEST(FilesTest, EnsureDirSucceedsWhoeverMadeTheFolder) {
    const test::ScratchDir dir;
    // Threads racing for one new folder: each one sees it there afterwards.
    for (int round = 0; round < 20; ++round) {
        const std::string folder = dir.Path() + "race" + std::to_string(round);
        // One flag per thread, written only by that thread; read only after every `join`.
        std::vector<int> made(8, 0);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < made.size(); ++i)
            threads.emplace_back([&, i] { made[i] = EnsureDir(folder) ? 1 : 0; });
        for (std::thread& thread : threads) thread.join();
        // All eight must report success, whether they made the folder or found it made by another
        // thread.
        EXPECT_EQ(std::count(made.begin(), made.end(), 1), 8) << round;
    }
    EXPECT_TRUE(EnsureDir(dir.Path() + "race0"));
    const std::string file = dir.Write("file", "x");
    // A path held by a plain file is refused, and a missing parent is not created.
    EXPECT_FALSE(EnsureDir(file));
    EXPECT_FALSE(EnsureDir(dir.Path() + "missing/child"));
}

}  // namespace
}  // namespace parch
