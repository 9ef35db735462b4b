// The bytes of a document's file: sources read whole and files read on demand give the same
// bytes, from the stream's position on, and a file cut short underneath gives less, never a
// fault.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "base/Streams.h"
#include "pdf/core/ScrivletFileData.h"
#include "tests/pdf/core/PdfBuilder.h"

namespace parch {
namespace {

using testpdf::TempFile;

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
    for (const std::size_t size : {std::size_t{1000}, TPDFFileData::kWholeReadLimit + 7, std::size_t{300000}}) {
        const std::string all = Numbered(size);
        const std::string expected = all.substr(7);
        const TempFile file("data.bin", all);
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

// Once the document is open, every read goes to the file as it is now.
TEST(FileData, AFileCutShortGivesWhatIsLeft) {
    const std::string all = Numbered(300000);
    const TempFile file("cut.bin", all);
    TPDFFileData data;
    {
        THandleStream stream(::open(file.Path().c_str(), O_RDONLY));
        ASSERT_TRUE(data.ReadFrom(stream, kNoLimit));
    }
    ASSERT_TRUE(data.OnDemand());
    EXPECT_EQ(data.Copy(299990, 100), all.substr(299990));
    EXPECT_EQ(data.Copy(50, 100), all.substr(50, 100));
    data.EndOpening();
    ASSERT_EQ(::truncate(file.Path().c_str(), 120), 0);
    EXPECT_EQ(data.Copy(299990, 100), "");
    EXPECT_EQ(data.Copy(50, 100), all.substr(50, 70));
    EXPECT_EQ(data.Size(), all.size());  // the size it was opened with
}

}  // namespace
}  // namespace parch
