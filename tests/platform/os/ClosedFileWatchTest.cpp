/*
 * Checks `ClosedFileWatch`, which reports the names of files in a folder once a writer has closed
 * them. `Start` gives an empty result when the path is not a folder, and `Wait` blocks until there
 * are names to report. Names from one `Wait` are not reported again, and a file still open for
 * writing is held back until it is closed. `Wake` from another thread ends a `Wait` with no names.
 */
#include "platform/os/ClosedFileWatch.h"

#include "tests/platform/os/ScratchDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

namespace parch {
namespace {

TEST(ClosedFileWatchTest, ReportsFilesOnlyOnceTheirWriterClosedThem) {
    test::ScratchDir folder;
    const auto watch = ClosedFileWatch::Start(folder.Path());
    ASSERT_TRUE(watch);
    // Kept open for writing across the first `Wait`, so it must not be reported until it is
    // closed.
    const int open = ::open((folder.Path() + "open.ppm").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(open, 0);
    ASSERT_EQ(::write(open, "P6", 2), 2);
    folder.Write("a.ppm", "first");
    folder.Write("b.pbm", "second");
    // Both names come in one `Wait`, in this order.
    EXPECT_EQ(watch->Wait(), (std::vector<std::string>{"a.ppm", "b.pbm"}));  // not the one still open
    ::close(open);
    EXPECT_EQ(watch->Wait(), (std::vector<std::string>{"open.ppm"}));
}

TEST(ClosedFileWatchTest, WakeEndsAWaitFromAnotherThread) {
    test::ScratchDir folder;
    const auto watch = ClosedFileWatch::Start(folder.Path());
    ASSERT_TRUE(watch);
    std::vector<std::string> names{"unset"};
    // `names` starts non-empty, so an empty result after `join` can only come from the `Wait` that
    // `Wake` ended.
    std::thread waiting([&] { names = watch->Wait(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    watch->Wake();
    waiting.join();
    EXPECT_TRUE(names.empty());
    // A file opened for reading only is no write.
    folder.Write("c.ppm", "x");
    EXPECT_EQ(::close(::open((folder.Path() + "c.ppm").c_str(), O_RDONLY)), 0);
    // `Write` closes `c.ppm` after writing, while the read-only open and close adds nothing, so
    // the name comes back once.
    EXPECT_EQ(watch->Wait(), (std::vector<std::string>{"c.ppm"}));
}

TEST(ClosedFileWatchTest, NothingToWatchGivesNoWatch) {
    test::ScratchDir folder;
    folder.Write("file", "x");
    // Both a missing path and a plain file fail to start a watch.
    EXPECT_FALSE(ClosedFileWatch::Start(folder.Path() + "missing"));
    EXPECT_FALSE(ClosedFileWatch::Start(folder.Path() + "file"));
}

}  // namespace
}  // namespace parch
