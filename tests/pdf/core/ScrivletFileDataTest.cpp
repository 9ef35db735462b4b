// The bytes of a document's file: sources read whole and files read on demand give the same
// bytes, from the stream's position on, and a file changed underneath gives none of its new
// bytes.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Streams.h"
#include "pdf/core/ScrivletFileData.h"
#include "tests/pdf/core/PdfBuilder.h"

namespace parch {
namespace {

using testpdf::DateAnHourAhead;
using testpdf::DateToTheSecond;
using testpdf::RewriteInPlace;
using testpdf::TempFile;
using testpdf::WaitUntilWrittenBefore;

constexpr std::int64_t kNoLimit = INT32_MAX;

// Bytes that differ from place to place, so that a read from the wrong offset shows.
std::string Numbered(std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; bytes.size() < size; ++i) bytes += std::to_string(i) + ' ';
    bytes.resize(size);
    return bytes;
}

enum class Source { FileFromPosition, Pipe, Memory };

// The bytes after the first 7 of `all`, read from the source.
TPDFFileData ReadAfterSeven(Source source, const std::string& all, const TempFile& file) {
    TPDFFileData data;
    switch (source) {
        case Source::FileFromPosition: {
            THandleStream stream(::open(file.Path().c_str(), O_RDONLY));
            stream.Seek(7, TSeekOrigin::soBeginning);
            EXPECT_TRUE(data.ReadFrom(stream, kNoLimit));
            EXPECT_EQ(stream.Seek(0, TSeekOrigin::soCurrent), static_cast<std::int64_t>(all.size()));
            break;
        }
        case Source::Pipe: {
            int ends[2];
            EXPECT_EQ(::pipe(ends), 0);
            std::thread writer([&] {
                for (std::size_t written = 7; written < all.size();) {
                    const ssize_t count = ::write(ends[1], all.data() + written, all.size() - written);
                    if (count <= 0) break;
                    written += static_cast<std::size_t>(count);
                }
                ::close(ends[1]);
            });
            THandleStream stream(ends[0]);
            EXPECT_TRUE(data.ReadFrom(stream, kNoLimit));
            writer.join();
            break;
        }
        case Source::Memory: {
            TStringStream stream(all);
            stream.Seek(7, TSeekOrigin::soBeginning);
            EXPECT_TRUE(data.ReadFrom(stream, kNoLimit));
            break;
        }
    }
    return data;
}

TEST(FileData, EverySourceGivesTheSameBytes) {
    const std::size_t sizes[] = {1000, TPDFFileData::kWholeReadLimit + 7, 300000};
    std::vector<std::unique_ptr<TempFile>> files;
    for (const std::size_t size : sizes)
        files.push_back(std::make_unique<TempFile>("data" + std::to_string(size) + ".bin", Numbered(size)));
    for (const auto& file : files) WaitUntilWrittenBefore(file->Path());  // once for all
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::size_t size = sizes[i];
        const TempFile& file = *files[i];
        const std::string all = Numbered(size);
        const std::string expected = all.substr(7);
        for (const Source source : {Source::FileFromPosition, Source::Pipe, Source::Memory}) {
            SCOPED_TRACE(testing::Message() << size << " bytes, source " << static_cast<int>(source));
            TPDFFileData data = ReadAfterSeven(source, all, file);
            EXPECT_EQ(data.OnDemand(),
                      source == Source::FileFromPosition && expected.size() > TPDFFileData::kWholeReadLimit);
            ASSERT_EQ(data.Size(), expected.size());
            const struct {
                std::size_t Offset, Count;
            } reads[] = {{0, 10},
                         {5, 5000},
                         {expected.size() / 2, 70000},
                         {expected.size() - 3, 100},
                         {expected.size(), 1},
                         {expected.size() + 10, 1},
                         {12, 0},
                         {0, expected.size()}};
            // Twice: reads kept while opening must give what the file gives.
            for (int pass = 0; pass < 2; ++pass)
                for (const auto& read : reads)
                    EXPECT_TRUE(data.Copy(read.Offset, read.Count) ==
                                expected.substr(std::min(read.Offset, expected.size()), read.Count))
                        << read.Offset << "+" << read.Count;
            data.EndOpening();
            EXPECT_TRUE(data.Copy(100, 20) == expected.substr(100, 20));
            EXPECT_TRUE(data.View() == expected);

            data.DropFront(13);
            EXPECT_EQ(data.Size(), expected.size() - 13);
            EXPECT_TRUE(data.Copy(0, 30) == expected.substr(13, 30));
            EXPECT_TRUE(data.View() == expected.substr(13));
        }
    }
}

TEST(FileData, SourcesBeyondTheLimitAreRefused) {
    const std::string all = Numbered(200000);
    const TempFile file("large.bin", all);
    for (const std::int64_t limit : {std::int64_t{1000}, std::int64_t{199999}}) {
        TPDFFileData data;
        THandleStream onDisk(::open(file.Path().c_str(), O_RDONLY));
        EXPECT_FALSE(data.ReadFrom(onDisk, limit)) << limit;
        EXPECT_TRUE(data.Empty());
        TStringStream inMemory(all);
        EXPECT_FALSE(data.ReadFrom(inMemory, limit)) << limit;
        EXPECT_TRUE(data.Empty());
    }
}

TPDFFileData ReadFile(const std::string& path) {
    TPDFFileData data;
    THandleStream stream(::open(path.c_str(), O_RDONLY));
    EXPECT_TRUE(data.ReadFrom(stream, kNoLimit));
    return data;
}

// Offsets read while opening name other bytes in a file changed since: no read goes on in it.
TEST(FileData, AFileChangedAfterOpeningIsNotReadOn) {
    const std::string all = Numbered(300000);
    const struct {
        const char* Name;
        std::function<void(const std::string& path)> Change;
    } changes[] = {
        {"cut short", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 120), 0); }},
        {"rewritten in place", [](const std::string& path) { RewriteInPlace(path, 40, std::string(200, 'x')); }},
        {"grown", [&](const std::string& path) { RewriteInPlace(path, all.size(), "appended"); }},
    };
    std::vector<std::unique_ptr<TempFile>> files;
    for (const auto& change : changes) files.push_back(std::make_unique<TempFile>(std::string(change.Name) + ".bin", all));
    for (const auto& file : files) WaitUntilWrittenBefore(file->Path());  // once for all
    for (const auto& change : changes) {
        SCOPED_TRACE(change.Name);
        const TempFile& file = *files[static_cast<std::size_t>(&change - changes)];
        TPDFFileData data = ReadFile(file.Path());
        ASSERT_TRUE(data.OnDemand());
        EXPECT_EQ(data.Copy(50, 100), all.substr(50, 100));
        data.EndOpening();
        change.Change(file.Path());
        EXPECT_THROW(data.Copy(50, 100), EPDFFileChanged);
        EXPECT_THROW(data.Copy(299990, 10), EPDFFileChanged);
        EXPECT_THROW(data.View(), EPDFFileChanged);
        EXPECT_EQ(data.Size(), all.size());  // the size it was opened with
    }
}

// Times written less than two seconds before the open (a file system that keeps times to the
// second may leave them as they are through a rewrite), or ahead of the clock: such a file is
// read whole, and keeps the bytes it was opened with.
TEST(FileData, AFileWhoseTimesCannotTellAChangeIsReadWhole) {
    const std::string all = Numbered(300000);
    const struct {
        const char* Name;
        bool (*Date)(const std::string& path);
    } datings[] = {{"an hour ahead", DateAnHourAhead}, {"to the present second", DateToTheSecond}};
    for (const auto& dating : datings) {
        SCOPED_TRACE(dating.Name);
        const TempFile file("dated.bin", all);
        ASSERT_TRUE(dating.Date(file.Path()));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the clock's present tick
        TPDFFileData data = ReadFile(file.Path());
        EXPECT_FALSE(data.OnDemand());
        data.EndOpening();
        RewriteInPlace(file.Path(), 40, std::string(200, 'x'));
        ASSERT_TRUE(dating.Date(file.Path()));  // the same times again
        EXPECT_EQ(data.Copy(30, 300), all.substr(30, 300));
        EXPECT_TRUE(data.View() == all);
    }
}

}  // namespace
}  // namespace parch
