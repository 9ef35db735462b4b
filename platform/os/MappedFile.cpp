/*
 * Maps a regular file read-only into memory, owning a private duplicate of the descriptor for as
 * long as the mapping lives.
 */
#include "platform/os/MappedFile.h"

#include "platform/os/Files.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace parch {

std::unique_ptr<MappedFile> MappedFile::Map(int descriptor) {
    struct stat status {};
    // Anything but a non-empty regular file gives nullptr, since a zero-length mapping cannot be
    // made.
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
        return nullptr;
    const auto size = static_cast<std::size_t>(status.st_size);
    // The duplicate, closed on exec, belongs to the object, so the caller keeps and closes its own
    // descriptor.
    const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return nullptr;
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, own, 0);
    if (data == MAP_FAILED) {
        ::close(own);
        return nullptr;
    }
    return std::unique_ptr<MappedFile>(new MappedFile(own, static_cast<const char*>(data), size));
}

MappedFile::~MappedFile() {
    ::munmap(const_cast<char*>(data_), size_);
    ::close(descriptor_);
}

std::size_t MappedFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t count) const {
    // Reads through the owned descriptor rather than through the mapping.
    return ReadFileAt(descriptor_, offset, buffer, count);
}

}  // namespace parch
