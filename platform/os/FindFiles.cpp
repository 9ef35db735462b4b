/*
 * Implements a FindFirstFile-style folder search with POSIX calls. FindFirstFile splits the
 * pattern at its last "/". It then either describes one exact item through ReadFindData, or opens
 * the folder and takes the first match from NextMatch. The heap-allocated Search becomes the
 * returned HANDLE: FindNextFile keeps reading through it, and FindClose deletes it, which closes
 * the folder. Every item found goes through FindDataFromStatus, which turns a stat record into
 * attribute bits, a split 64-bit size and FILETIME values.
 */
#include "platform/os/FindFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace parch {

namespace findfiles {

void Report(DWORD* error, DWORD value) {
    if (error) *error = value;
}

// ENOENT, and any error without a closer code, comes back as ERROR_FILE_NOT_FOUND.
DWORD ErrorFromErrno(int error) {
    switch (error) {
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM: return ERROR_ACCESS_DENIED;
        default: return ERROR_FILE_NOT_FOUND;
    }
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The state behind one search handle. It owns the open folder and its destructor closes it, so
// deleting the Search in FindClose is the only release needed.
struct Search {
    DIR* folder = nullptr;
    std::string folderPath;  // with a trailing "/" unless empty
    std::string pattern;
    bool exhausted = false;  // a search for one exact item has given it
    ~Search() {
        if (folder) closedir(folder);
    }
};

bool FillFromEntry(Search& search, const char* name, WIN32_FIND_DATA& data) {
    struct stat status {};
    // The entry is examined relative to the open folder, so names with any bytes work.
    if (fstatat(dirfd(search.folder), name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    // Once the no-follow status shows a link, the target's status replaces it. If the target is
    // missing, the link's own status stays, and isLink still marks the entry as a reparse point.
    bool isLink = S_ISLNK(status.st_mode);
    if (isLink) {
        struct stat target {};
        if (fstatat(dirfd(search.folder), name, &target, 0) == 0) status = target;
    }
    data = FindDataFromStatus(name, status, isLink);
    return true;
}

// Reads entries until one passes the pattern and can be examined. Entries that fail fstatat, such
// as ones removed since readdir listed them, are skipped. An exact-item search, or one without an
// open folder, goes straight to ERROR_NO_MORE_FILES.
bool NextMatch(Search& search, WIN32_FIND_DATA& data, DWORD* error) {
    while (!search.exhausted && search.folder) {
        dirent* entry = readdir(search.folder);
        if (!entry) break;
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!MatchesFindPattern(name, search.pattern)) continue;
        if (FillFromEntry(search, entry->d_name, data)) return true;
    }
    Report(error, ERROR_NO_MORE_FILES);
    return false;
}

}  // namespace findfiles

// Counts 100-nanosecond ticks since 1601. The Unix epoch itself (0 s, 0 ns) gives 11644473600 ×
// 10000000 = 116444736000000000 ticks, split into high and low 32 bits. Times before 1601 clamp to
// zero.
FILETIME FileTimeFromUnix(std::int64_t seconds, long nanoseconds) {
    constexpr std::int64_t kEpochDifference = 11644473600LL;  // 1601 to 1970, in seconds
    std::int64_t ticks = (seconds + kEpochDifference) * 10000000LL + nanoseconds / 100;
    if (ticks < 0) ticks = 0;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
    return time;
}

WIN32_FIND_DATA FindDataFromStatus(std::string_view name, const struct stat& status, bool isLink) {
    WIN32_FIND_DATA data;
    data.cFileName = std::string(name);
    DWORD attributes = 0;
    if (S_ISDIR(status.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (!S_ISREG(status.st_mode))
        attributes |= FILE_ATTRIBUTE_SYSTEM;
    if (!name.empty() && name[0] == '.') attributes |= FILE_ATTRIBUTE_HIDDEN;
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    if (isLink) attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    // With no bit set, as for a writable regular file named "a.txt", the attributes become
    // FILE_ATTRIBUTE_NORMAL alone.
    data.dwFileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    if (S_ISREG(status.st_mode)) {
        auto size = static_cast<std::uint64_t>(status.st_size);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    }
    data.ftLastWriteTime = FileTimeFromUnix(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
    data.ftLastAccessTime = FileTimeFromUnix(status.st_atim.tv_sec, status.st_atim.tv_nsec);
    // Linux keeps no creation time in stat; the status-change time is the nearest.
    data.ftCreationTime = FileTimeFromUnix(status.st_ctim.tv_sec, status.st_ctim.tv_nsec);
    return data;
}

bool MatchesFindPattern(std::string_view name, std::string_view pattern) {
    // Iterative glob with one back-track point: linear in practice, no recursion.
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    // Trace of "A.PDF" against "*.pdf": the star records starP 0 and starN 0. "A" fails against
    // ".", so the star absorbs it and matching resumes at name position 1, where ".PDF" matches
    // ".pdf" letter by letter. Trailing stars are skipped once the name ends.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || findfiles::AsciiLower(pattern[p]) == findfiles::AsciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool IsPlainFile(const WIN32_FIND_DATA& data) {
    return (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

HANDLE FindFirstFile(std::string_view pattern, WIN32_FIND_DATA& data, DWORD* error) {
    auto search = std::make_unique<findfiles::Search>();
    std::size_t slash = pattern.rfind('/');
    if (slash == std::string_view::npos) {
        search->folderPath = "";
        search->pattern = std::string(pattern);
    } else {
        search->folderPath = std::string(pattern.substr(0, slash + 1));
        search->pattern = std::string(pattern.substr(slash + 1));
    }
    if (search->pattern.empty()) {
        findfiles::Report(error, ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Without wildcards the search names one item: that exact path, case and all.
    if (search->pattern.find_first_of("*?") == std::string::npos) {
        // An exact-item handle has no open folder and is marked exhausted, so the first
        // FindNextFile on it reports ERROR_NO_MORE_FILES.
        if (!ReadFindData(std::string(pattern), data, error)) return INVALID_HANDLE_VALUE;
        search->exhausted = true;
        return search.release();
    }
    search->folder = opendir(search->folderPath.empty() ? "." : search->folderPath.c_str());
    if (!search->folder) {
        DWORD code = findfiles::ErrorFromErrno(errno);
        // A folder that cannot be found means the path is missing, so ENOENT's code becomes
        // ERROR_PATH_NOT_FOUND.
        findfiles::Report(error, code == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : code);
        return INVALID_HANDLE_VALUE;
    }
    // No error pointer is passed here, so an empty result reads as ERROR_FILE_NOT_FOUND rather
    // than ERROR_NO_MORE_FILES. The unique_ptr closes the folder on this path.
    if (!findfiles::NextMatch(*search, data, nullptr)) {
        findfiles::Report(error, ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return search.release();
}

bool FindNextFile(HANDLE search, WIN32_FIND_DATA& data, DWORD* error) {
    if (!search || search == INVALID_HANDLE_VALUE) {
        findfiles::Report(error, ERROR_INVALID_HANDLE);
        return false;
    }
    return findfiles::NextMatch(*static_cast<findfiles::Search*>(search), data, error);
}

bool FindClose(HANDLE search) {
    if (!search || search == INVALID_HANDLE_VALUE) return false;
    delete static_cast<findfiles::Search*>(search);
    return true;
}

bool ReadFindData(const std::string& path, WIN32_FIND_DATA& data, DWORD* error) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        findfiles::Report(error, findfiles::ErrorFromErrno(errno));
        return false;
    }
    bool isLink = S_ISLNK(status.st_mode);
    if (isLink) {
        struct stat target {};
        if (stat(path.c_str(), &target) == 0) status = target;
    }
    std::string_view name = path;
    while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
    std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos && name.size() > 1) name = name.substr(slash + 1);
    data = FindDataFromStatus(name, status, isLink);
    return true;
}

}  // namespace parch
