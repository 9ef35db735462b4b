// The engine packages of the build's program folder, run from a copy in a folder of their own.

#include "platform/os/Files.h"
#include "platform/os/Process.h"
#include "tests/platform/os/ScratchDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

namespace parch {
namespace {

namespace fs = std::filesystem;

// A folder in shared memory, so on another file system than the tools (when /dev/shm exists).
class ShmDir {
public:
    // mkdtemp fills in the trailing XXXXXX in place and returns null on failure, for example when
    // /dev/shm is absent. In that case path_ stays empty, and the test that uses this folder
    // skips.
    ShmDir() {
        std::string pattern = "/dev/shm/parch-engines-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern + "/";
    }
    ~ShmDir() {
        std::error_code ignored;
        // Only a folder that was actually made is removed. The error_code overload swallows
        // failures, so the destructor never throws.
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    ShmDir(const ShmDir&) = delete;
    ShmDir& operator=(const ShmDir&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

bool SameFileSystem(const std::string& a, const std::string& b) {
    struct stat first, second;
    // The two paths share a file system when stat gives the same st_dev for both. If stat fails on
    // either path, the answer is false.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

std::size_t EntriesIn(const std::string& folder) {
    const auto entries = fs::directory_iterator(folder);
    // Counts the direct entries of the folder without recursing. The callers use this count to
    // show that no stray file was left behind.
    return static_cast<std::size_t>(std::distance(fs::begin(entries), fs::end(entries)));
}

// Each package, run twice (the second run finds its engine there), started from elsewhere.
void ExpectEnginesProducedIn(const std::string& program) {
    struct Case {
        const char* package;
        const char* engine;
        const char* tool;
    };
    const Case cases[] = {{"textract.dat", "textract.bin", "pdftotext"},
                          {"iextract.dat", "iextract.bin", "pdfimages"},
                          {"pdfi.dat", "pdfi.bin", "pdfinfo"}};
    for (const Case& c : cases) {
        // copy_file with default options fails if the target already exists, so each package goes
        // once into a fresh folder.
        fs::copy_file(std::string(PARCH_PROGRAM_DIR) + c.package, program + c.package);
        for (int run = 0; run < 2; ++run) {
            // Started from elsewhere: the engine still goes beside the package.
            const ProcessResult result = RunProcessCaptured({program + c.package, "-ptelmova"}, "/");
            EXPECT_EQ(result.ExitCode, 0) << result.Output;
        }
        const std::string engine = program + c.engine;
        ASSERT_TRUE(FileExists(engine));
        // The produced engine must match, byte for byte, the tool that FindProgram locates from
        // the root folder. Both reads are capped at 1 << 26 bytes (64 MiB).
        EXPECT_EQ(ReadFileBytes(engine, 1 << 26), ReadFileBytes(FindProgram(c.tool, "/").value_or(""), 1 << 26));
        // Started with the program folder as its working directory, the engine must print its
        // tool's name when given -v.
        const ProcessResult usage = RunProcessCaptured({c.engine, "-v"}, program);
        EXPECT_NE(usage.Output.find(c.tool), std::string::npos) << usage.Output;
    }
    // Nothing but packages and engines: no temporary name is left.
    EXPECT_EQ(EntriesIn(program), 6u);
}

TEST(EnginePackageTest, EachPackageProducesItsEngineBesideItself) {
    const test::ScratchDir program;
    ExpectEnginesProducedIn(program.Path());
}

TEST(EnginePackageTest, AnEngineIsCopiedWhereItCannotBeLinked) {
    const ShmDir program;
    const std::string tool = FindProgram("pdfinfo", "/").value_or("");
    // Copying can only be shown when the folder lies on another file system than the installed
    // tool. The test also skips when mkdtemp failed and the path is empty.
    if (program.Path().empty() || SameFileSystem(program.Path(), tool))
        GTEST_SKIP() << "no folder on another file system than " << tool;
    ExpectEnginesProducedIn(program.Path());
}

TEST(EnginePackageTest, AnythingButThePackageSwitchIsRefused) {
    const test::ScratchDir program;
    fs::copy_file(std::string(PARCH_PROGRAM_DIR) + "pdfi.dat", program.Path() + "pdfi.dat");
    // Three refused command lines: no switch, an unknown switch, and the accepted switch followed
    // by an extra argument. Each must exit with 1 and print the usage text.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"pdfi.dat"}, {"pdfi.dat", "-x"}, {"pdfi.dat", "-ptelmova", "more"}}) {
        const ProcessResult run = RunProcessCaptured(arguments, program.Path());
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Output.find("Usage:"), std::string::npos);
    }
    // No refused run may leave an engine behind.
    EXPECT_FALSE(FileExists(program.Path() + "pdfi.bin"));
}

TEST(EnginePackageTest, AMissingToolIsReportedAndNothingIsLeft) {
    const test::ScratchDir program;
    fs::copy_file(std::string(PARCH_PROGRAM_DIR) + "pdfi.dat", program.Path() + "pdfi.dat");
    // env replaces PATH with the program folder alone, so the tool cannot be found. The package
    // must then exit with 1 and name the missing tool.
    const ProcessResult run =
        RunProcessCaptured({"env", "PATH=" + program.Path(), program.Path() + "pdfi.dat", "-ptelmova"}, "/");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Output.find("pdfinfo is not installed"), std::string::npos) << run.Output;
    // Only the copied package remains, so the failed run left neither an engine nor a temporary
    // file.
    EXPECT_EQ(EntriesIn(program.Path()), 1u);
}

}  // namespace
}  // namespace parch
