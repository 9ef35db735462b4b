/*
 * Implements the text run's checks with stat and statvfs, and a status snapshot that decides
 * whether an interrupted run's text file is deleted.
 */
#include "cli/TextOutputChecks.h"

#include "platform/os/Files.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace parch {

namespace {

// Both paths must exist; different spellings and hard links of one file still match, since only
// device and inode are compared.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool NoRoomLeftAt(const std::string& path) {
    struct statvfs space;
    if (::statvfs(path.c_str(), &space) != 0 || space.f_blocks == 0) return false;  // no sizes told
    // Root may write into reserved blocks, so its room is f_bfree; for other users it is f_bavail.
    return (::geteuid() == 0 ? space.f_bfree : space.f_bavail) == 0;
}

std::optional<struct stat> StatusOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return status;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Another file now, or the same file written since.
bool ChangedSince(const struct stat& before, const struct stat& now) {
    // Comparing modification and status-change times to the nanosecond catches a rewrite that
    // keeps the size.
    return before.st_dev != now.st_dev || before.st_ino != now.st_ino || before.st_size != now.st_size ||
           !SameTime(before.st_mtim, now.st_mtim) || !SameTime(before.st_ctim, now.st_ctim);
}

}  // namespace

UnfinishedTextFile::UnfinishedTextFile(std::string textPath)
    : path_(std::move(textPath)), before_(StatusOf(path_)) {}

UnfinishedTextFile::~UnfinishedTextFile() {
    if (finished_) return;
    const std::optional<struct stat> now = StatusOf(path_);
    // Only a regular file is removed, and only when it did not exist before or differs from the
    // noted status.
    if (now && S_ISREG(now->st_mode) && (!before_ || ChangedSince(*before_, *now))) DeleteFile(path_);
}

std::optional<std::string> TextFileIsTheDocument(const std::string& textPath, const std::string& documentPath) {
    if (!SameFile(textPath, documentPath)) return std::nullopt;
    return "Couldn't write \"" + textPath + "\": it is the document itself!";
}

std::optional<std::string> TextCutShortByFullDisk(const std::string& textPath) {
    if (!NoRoomLeftAt(textPath)) return std::nullopt;
    return "Couldn't write \"" + textPath + "\" completely: the disk is full!";
}

}  // namespace parch
