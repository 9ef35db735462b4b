#include "pdf/core/ScrivletFileData.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Streams.h"
#include "platform/os/Files.h"
#include "platform/os/LargeBuffers.h"
#include "platform/os/MappedFile.h"

namespace parch {

namespace {

constexpr std::size_t kBlock = 65536;

// The bytes of a source that cannot tell its size: kept in blocks, joined once at the end.
class BlockCollector {
public:
    bool Add(const char* bytes, std::size_t count, std::int64_t maxSize) {
        if (static_cast<std::int64_t>(size_ + count) > maxSize) return false;
        blocks_.emplace_back(bytes, count);
        size_ += count;
        return true;
    }
    std::size_t Size() const { return size_; }
    void JoinInto(char* out) const {
        for (const std::string& block : blocks_) {
            std::memcpy(out, block.data(), block.size());
            out += block.size();
        }
    }

private:
    std::vector<std::string> blocks_;
    std::size_t size_ = 0;
};

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Earlier(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Some file systems keep file times to the second (FAT to two seconds): a file changed less than
// that before it is opened can be changed again without its times moving, so only a file whose
// times lie at least two seconds back tells every later change. File times come from the coarse
// clock.
constexpr time_t kTimeGranularitySeconds = 2;

bool TimesTellLaterChanges(const struct stat& status) {
    timespec now {};
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return false;
    const timespec settled = {now.tv_sec - kTimeGranularitySeconds, now.tv_nsec};
    return !Earlier(settled, status.st_mtim) && !Earlier(settled, status.st_ctim);
}

}  // namespace

// A descriptor of its own on the source file, which the caller's stream may close long before
// the document goes, with the file's size and times as they were when it was taken.
class TPDFFileData::TSourceFile {
public:
    static std::unique_ptr<TSourceFile> Duplicate(int descriptor, const struct stat& opened) {
        const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        return own < 0 ? nullptr : std::unique_ptr<TSourceFile>(new TSourceFile(own, opened));
    }
    ~TSourceFile() { ::close(descriptor_); }
    TSourceFile(const TSourceFile&) = delete;
    TSourceFile& operator=(const TSourceFile&) = delete;

    int Descriptor() const { return descriptor_; }
    // Written, cut or replaced in place since: its size, modification or change time moved.
    bool Changed() const {
        struct stat now {};
        return ::fstat(descriptor_, &now) != 0 || now.st_size != opened_.st_size ||
               !SameTime(now.st_mtim, opened_.st_mtim) || !SameTime(now.st_ctim, opened_.st_ctim);
    }

private:
    TSourceFile(int descriptor, const struct stat& opened) : descriptor_(descriptor), opened_(opened) {}
    int descriptor_;
    struct stat opened_;
};

TPDFFileData::TPDFFileData() = default;
TPDFFileData::~TPDFFileData() = default;
TPDFFileData::TPDFFileData(TPDFFileData&&) noexcept = default;
TPDFFileData& TPDFFileData::operator=(TPDFFileData&&) noexcept = default;

void TPDFFileData::Hold(std::unique_ptr<char[]> buffer, std::size_t size) {
    buffer_ = std::move(buffer);
    held_ = {buffer_.get(), size};
    size_ = size;
}

bool TPDFFileData::ReadFrom(TStream& stream, std::int64_t maxSize) {
    *this = TPDFFileData();
    bool tooLarge = false;
    if (ReadRegularFile(stream, maxSize, tooLarge)) return true;
    if (tooLarge) return false;
    if (ReadExactly(stream, maxSize)) return true;
    *this = TPDFFileData();
    return false;
}

// A file stream over a regular file, from its position on: read whole when small, else kept
// open and read on demand.
bool TPDFFileData::ReadRegularFile(TStream& stream, std::int64_t maxSize, bool& tooLarge) {
    const auto* file = dynamic_cast<const THandleStream*>(&stream);
    struct stat status {};
    if (!file || ::fstat(file->Handle(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    const std::int64_t position = stream.Seek(0, TSeekOrigin::soCurrent);
    if (position < 0 || position > status.st_size) return false;
    const std::int64_t size = status.st_size - position;
    if (size > maxSize) {
        tooLarge = true;
        return false;
    }
    if (static_cast<std::size_t>(size) <= kWholeReadLimit || !TimesTellLaterChanges(status)) {
        auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size));
        // A file cut short meanwhile gives what is left.
        const std::size_t got = ReadFileAt(file->Handle(), static_cast<std::uint64_t>(position), buffer.get(),
                                           static_cast<std::size_t>(size));
        Hold(std::move(buffer), got);
    } else {
        file_ = TSourceFile::Duplicate(file->Handle(), status);
        if (!file_) return false;
        fileOffset_ = static_cast<std::uint64_t>(position);
        size_ = static_cast<std::size_t>(size);
        keepingReads_ = true;
    }
    stream.Seek(0, TSeekOrigin::soEnd);
    return true;
}

// One buffer of the size the stream announces; a stream that gives more (a pipe, a device, a
// size it cannot tell) is read in blocks up to the limit and joined once.
bool TPDFFileData::ReadExactly(TStream& stream, std::int64_t maxSize) {
    const std::int64_t position = stream.Seek(0, TSeekOrigin::soCurrent);
    const std::int64_t end = position >= 0 ? stream.GetSize() : -1;
    const std::int64_t announced = end >= position && position >= 0 ? end - position : 0;
    if (announced > maxSize) return false;

    auto exact = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(announced));
    std::size_t got = 0;
    while (got < static_cast<std::size_t>(announced)) {
        const std::int64_t count = stream.Read(exact.get() + got, announced - static_cast<std::int64_t>(got));
        if (count <= 0) break;
        got += static_cast<std::size_t>(count);
    }
    char block[kBlock];
    std::int64_t count = stream.Read(block, sizeof block);
    if (count <= 0) {
        Hold(std::move(exact), got);
        return true;
    }

    BlockCollector blocks;
    if (!blocks.Add(exact.get(), got, maxSize)) return false;
    exact.reset();
    for (; count > 0; count = stream.Read(block, sizeof block))
        if (!blocks.Add(block, static_cast<std::size_t>(count), maxSize)) return false;
    auto joined = std::make_unique_for_overwrite<char[]>(blocks.Size());
    blocks.JoinInto(joined.get());
    Hold(std::move(joined), blocks.Size());
    return true;
}

std::string_view TPDFFileData::View() const {
    if (!file_) return held_;
    ThrowIfChanged();
    if (!mapped_) mapped_ = MappedFile::Map(file_->Descriptor());
    if (!mapped_) return {};
    // The file may have changed size since it was opened: no more than it holds now.
    const std::string_view whole = mapped_->View();
    return fileOffset_ < whole.size() ? whole.substr(static_cast<std::size_t>(fileOffset_), size_) : std::string_view();
}

std::string TPDFFileData::Copy(std::size_t offset, std::size_t count) const {
    if (offset >= size_ || count == 0) return {};
    count = std::min(count, size_ - offset);
    if (!file_) return std::string(held_.substr(offset, count));
    if (const TKeptRead* kept = KeptReadOf(offset, count)) return kept->Bytes.substr(offset - kept->Offset, count);
    if (!keepingReads_ || count > kMaxKeptRead) return ReadFile(offset, count);
    const std::size_t reach = std::min(std::max(count, kMinKeptRead), size_ - offset);
    if (keptBytes_ + reach > kMaxKeptBytes) return ReadFile(offset, count);
    TKeptRead& kept = keptReads_.emplace_back(TKeptRead{offset, ReadFile(offset, reach)});
    keptBytes_ += reach;
    return kept.Bytes.substr(0, count);
}

std::string TPDFFileData::ReadFile(std::size_t offset, std::size_t count) const {
    std::string bytes;
    ResizeStringForFilling(bytes, count);
    bytes.resize(ReadFileAt(file_->Descriptor(), fileOffset_ + offset, bytes.data(), count));
    // Asked after the read: a change that began before it shows in the times by now.
    ThrowIfChanged();
    return bytes;
}

void TPDFFileData::ThrowIfChanged() const {
    if (file_->Changed()) throw EPDFFileChanged();
}

// A read kept whole around the range; a read that found the file shorter keeps what it got.
const TPDFFileData::TKeptRead* TPDFFileData::KeptReadOf(std::size_t offset, std::size_t count) const {
    for (const TKeptRead& kept : keptReads_)
        if (offset >= kept.Offset && offset - kept.Offset + count <= kept.Bytes.size()) return &kept;
    return nullptr;
}

void TPDFFileData::EndOpening() {
    keepingReads_ = false;
    keptReads_.clear();
    keptReads_.shrink_to_fit();
    keptBytes_ = 0;
}

void TPDFFileData::DropFront(std::size_t count) {
    count = std::min(count, size_);
    held_.remove_prefix(std::min(count, held_.size()));
    fileOffset_ += count;
    size_ -= count;
    // Kept reads count from the old front.
    keptReads_.clear();
    keptBytes_ = 0;
}

}  // namespace parch
