#pragma once
// The bytes of an open document's file, owned for the document's lifetime. A small regular file
// and any other source (a pipe, a device, a stream in memory) are read once into a buffer of
// exactly their size; a larger regular file is read where it is asked for, so that opening it
// touches only the few places that opening needs (header, cross references, catalog and page
// tree), and it is mapped read-only only when something needs all of it at once. A file read on
// demand that is rewritten, cut or replaced in place after opening is not read on: its offsets
// would name other bytes, so every later read answers EPDFFileChanged.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/SysUtils.h"

namespace parch {

class EPDFFileChanged : public Exception {
public:
    EPDFFileChanged() : Exception("The file was changed after it was opened") {}
};

class MappedFile;
class TStream;

class TPDFFileData {
public:
    // Regular files up to this size are read whole: one read costs less than reading their
    // few places one by one. So is a larger file whose times do not lie at least two seconds
    // back (or lie ahead of the clock): on a file system that keeps times to the second, a
    // rewrite within that time could leave them as they are.
    static constexpr std::size_t kWholeReadLimit = 65536;
    // While the document opens, reads of a file up to kMaxKeptRead bytes are kept (at least
    // kMinKeptRead bytes from where they start, at most kMaxKeptBytes in all) and served again:
    // opening reads the header, the file's end and neighbouring objects more than once.
    static constexpr std::size_t kMinKeptRead = 4096;
    static constexpr std::size_t kMaxKeptRead = 65536;
    static constexpr std::size_t kMaxKeptBytes = 262144;

    TPDFFileData();
    ~TPDFFileData();
    TPDFFileData(TPDFFileData&&) noexcept;
    TPDFFileData& operator=(TPDFFileData&&) noexcept;

    // The stream's bytes from its position to its end; false (and no bytes) when they are more
    // than `maxSize`. The stream is left at its end, as reading it would.
    bool ReadFrom(TStream& stream, std::int64_t maxSize);

    // All the bytes at once. A file read on demand is mapped on the first call; a mapped file
    // that another process cuts short faults when the lost pages are read, so the view serves
    // the reading done while the document opens, and Copy serves everything later.
    // EPDFFileChanged when the file read on demand changed since it was opened.
    std::string_view View() const;
    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    // The bytes are read from the file when asked for, not held.
    bool OnDemand() const { return file_ != nullptr; }
    // Up to `count` bytes from `offset`, cut at the end. EPDFFileChanged when the file read on
    // demand changed since it was opened (its size, modification or change time differ).
    std::string Copy(std::size_t offset, std::size_t count) const;
    // Opening is over: reads kept since (see kMinKeptRead) are dropped, and later reads go to
    // the file.
    void EndOpening();
    // Drops the first `count` bytes: offsets then count from there.
    void DropFront(std::size_t count);

private:
    class TSourceFile;
    struct TKeptRead {
        std::size_t Offset = 0;
        std::string Bytes;
    };

    bool ReadRegularFile(TStream& stream, std::int64_t maxSize, bool& tooLarge);
    bool ReadExactly(TStream& stream, std::int64_t maxSize);
    void Hold(std::unique_ptr<char[]> buffer, std::size_t size);
    std::string ReadFile(std::size_t offset, std::size_t count) const;
    void ThrowIfChanged() const;
    const TKeptRead* KeptReadOf(std::size_t offset, std::size_t count) const;

    std::unique_ptr<TSourceFile> file_;
    std::unique_ptr<char[]> buffer_;
    std::string_view held_;         // the buffer's bytes, for sources read whole
    std::uint64_t fileOffset_ = 0;  // of the first byte in the file read on demand
    std::size_t size_ = 0;
    // Made on the first View of a file read on demand, kept with the file.
    mutable std::unique_ptr<MappedFile> mapped_;
    bool keepingReads_ = false;
    mutable std::vector<TKeptRead> keptReads_;
    mutable std::size_t keptBytes_ = 0;
};

}  // namespace parch
