#include "cli/TextOutputChecks.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace parch {

namespace {

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool NoRoomLeftAt(const std::string& path) {
    struct statvfs space;
    if (::statvfs(path.c_str(), &space) != 0 || space.f_blocks == 0) return false;  // no sizes told
    return (::geteuid() == 0 ? space.f_bfree : space.f_bavail) == 0;
}

}  // namespace

std::optional<std::string> TextFileIsTheDocument(const std::string& textPath, const std::string& documentPath) {
    if (!SameFile(textPath, documentPath)) return std::nullopt;
    return "Couldn't write \"" + textPath + "\": it is the document itself!";
}

std::optional<std::string> TextCutShortByFullDisk(const std::string& textPath) {
    if (!NoRoomLeftAt(textPath)) return std::nullopt;
    return "Couldn't write \"" + textPath + "\" completely: the disk is full!";
}

}  // namespace parch
