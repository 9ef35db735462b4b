/*
 * Path and file helpers over POSIX calls, in which folder names carry a trailing slash.
 * CurrentFolder, ProgramFolder, ExtractFilePath and IncludeTrailingSlash produce that slash, and
 * ExpandFileName joins on it. The read and write functions loop over partial transfers and
 * signal-interrupted calls, and ReadFileBytes also bounds how much it will take. ListFiles and
 * ListFolders open a folder, keep the names that pass MatchesMask and the kind test, and sort them
 * with NaturalCompare.
 */
#include "platform/os/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace parch {

namespace {

bool StatPath(const std::string& path, struct stat& info) {
    // An empty path fails without a system call.
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Room for the first read of a file that announces no length (one page, less the byte added).
constexpr std::size_t kUnannouncedStart = 4095;

}  // namespace

std::string ProgramFolder() {
    std::string buffer(PATH_MAX, '\0');
    // readlink writes no terminating zero; its returned length cuts the buffer.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0) return "./";
    buffer.resize(static_cast<std::size_t>(length));
    // The folder keeps its trailing slash: "/opt/app/bin/tool" gives "/opt/app/bin/".
    return ExtractFilePath(buffer);
}

std::string CurrentFolder() {
    std::string buffer(PATH_MAX, '\0');
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) return "./";
    // getcwd writes a zero-terminated name into the larger buffer, so the buffer is cut at that
    // zero.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return IncludeTrailingSlash(buffer);
}

std::string ExpandFileName(std::string_view path, std::string_view base) {
    // Absolute paths come back unchanged; relative ones are joined without resolving "." or "..".
    if (!path.empty() && path.front() == '/') return std::string(path);
    const std::string folder = base.empty() ? CurrentFolder() : IncludeTrailingSlash(base);
    return folder + std::string(path);
}

std::string CanonicalFileName(std::string_view path, std::string_view base) {
    const std::filesystem::path absolute = ExpandFileName(path, base);
    std::error_code error;
    // Resolves links along the part of the path that exists and normalizes the rest. When that
    // fails, "/a/b/../c" still becomes "/a/c" lexically.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    if (error) resolved = absolute.lexically_normal();
    return resolved.string();
}

std::string ExtractFileName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // "/a/b.txt" gives "b.txt"; a path ending in "/" gives "".
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ExtractFilePath(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // "/a/b.txt" gives "/a/"; a name without a slash gives "".
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string IncludeTrailingSlash(std::string_view folder) {
    std::string result(folder);
    // An empty folder stays empty rather than becoming the root "/".
    if (!result.empty() && result.back() != '/') result += '/';
    return result;
}

bool FileExists(const std::string& path) {
    struct stat info;
    // Links are followed, and anything that exists and is not a folder counts, FIFOs and devices
    // included.
    return StatPath(path, info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat info;
    return StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool PathExists(const std::string& path) {
    struct stat info;
    return StatPath(path, info);
}

bool CreateDir(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0;
}
bool EnsureDir(const std::string& path) {
    if (CreateDir(path)) return true;
    // Whoever made it, a folder is what was asked for; a file of that name is not.
    return errno == EEXIST && DirectoryExists(path);
}

bool RemoveDir(const std::string& path) {
    return ::rmdir(path.c_str()) == 0;
}
bool DeleteFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    // std::rename replaces an existing target on POSIX systems.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::size_t ReadFileAt(int descriptor, std::uint64_t offset, char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        // pread leaves the descriptor's file offset alone, so reads at different positions do not
        // disturb each other.
        const ssize_t got = ::pread(descriptor, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        // End of file or an error stops early, and the count read so far is returned.
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::optional<std::string> ReadFileBytes(const std::string& path, std::size_t maxSize) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Read straight into the text, sized by the file's length where it has one and one byte
    // more, until a read finds nothing: a file whose length holds takes two calls. A short read
    // is not taken for the end (a network or user-space file system may give a part at a time,
    // as files under /proc do, which announce no length).
    struct stat info;
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const std::size_t announced = regular && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    // The extra byte lets the end show as a zero-length read without growing the buffer. A
    // 100-byte file gets 101 bytes, reads 100, then reads 0 and stops.
    std::string data(std::min(announced > 0 ? announced : kUnannouncedStart, maxSize) + 1, '\0');
    std::size_t used = 0;
    bool ok = true;
    for (;;) {
        if (used == data.size()) {
            // The buffer never exceeds maxSize + 1, so filling it means the file is too long. With
            // maxSize 10, a 20-byte file gets 11 bytes, fills them, and gives no result.
            if (used > maxSize) {
                ok = false;
                break;
            }
            // The buffer doubles, to at least 4096 bytes, capped at maxSize + 1.
            data.resize(std::min(std::max(used * 2, std::size_t{4096}), maxSize + 1));
        }
        const std::size_t asked = data.size() - used;
        const ssize_t n = ::read(fd, data.data() + used, asked);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) break;
        if (n < 0) {
            ok = false;
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A read error and an oversize file both give no result, as a failed open does.
    if (!ok || used > maxSize) return std::nullopt;
    data.resize(used);
    return data;
}

std::optional<std::string> ReadFileHead(const std::string& path, std::size_t count) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string head(count, '\0');
    // A shorter file gives a shorter head, and an empty file gives an empty string, unlike a
    // failed open.
    head.resize(ReadFileAt(fd, 0, head.data(), count));
    ::close(fd);
    return head;
}

bool WriteFileBytes(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    while (ok && !bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, so the loop cannot spin.
        ok = n > 0;
        if (ok) bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // close can report a write error too. On failure the file may be left truncated or partly
    // written.
    return ::close(fd) == 0 && ok;
}

std::optional<std::string> CreateUniqueFolder(std::string_view parent, std::string_view prefix) {
    std::string pattern = IncludeTrailingSlash(parent) + std::string(prefix) + "XXXXXX";
    // mkdtemp replaces the six X's in place and creates the folder with mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    return pattern + "/";
}

bool MatchesMask(std::string_view name, std::string_view mask, MaskCase maskCase) {
    const auto same = [maskCase](char a, char b) {
        if (maskCase == MaskCase::Exact) return a == b;
        // Only ASCII letters fold case.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    };
    // "*.*" also matches names without a dot: for them the ".*" is dropped, so "README" is tested
    // against "*".
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
        mask.remove_suffix(2);
    // Iterative wildcard match with backtracking to the last "*".
    std::size_t n = 0, m = 0, starMask = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || same(mask[m], name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            // Remember the star and let it match nothing at first.
            starMask = m++;
            starName = n;
        } else if (starMask != std::string_view::npos) {
            // Retry just after the last star, with the star taking one more character of the name.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    // Trailing stars match the empty rest of the name.
    return m == mask.size();
}

// Digit runs compare by value: leading zeros are stripped, a shorter run is smaller, and runs of
// equal length compare digit by digit, so "file9" sorts before "file10". Other bytes compare as
// unsigned.
int NaturalCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t iEnd = i, jEnd = j;
            while (iEnd < a.size() && IsDigit(a[iEnd])) ++iEnd;
            while (jEnd < b.size() && IsDigit(b[jEnd])) ++jEnd;
            std::string_view x = a.substr(i, iEnd - i), y = b.substr(j, jEnd - j);
            while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
            while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
            i = iEnd;
            j = jEnd;
        } else {
            if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
            ++i;
            ++j;
        }
    }
    // When one name runs out first after all runs matched, the longer name sorts later.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    // Names equal by value, such as "a01" and "a1", fall back to a plain comparison that puts
    // "a01" first, so the order is total.
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

namespace {

// The entry's kind as the directory reports it; only a link followed, or a file system that
// does not report kinds, costs a look at the entry itself.
bool IsListedKind(const std::string& path, unsigned char reported, bool folders, ListedLinks links) {
    // Folders and regular files are decided from the reported kind, with no system call.
    if (reported == DT_DIR || reported == DT_REG) return (reported == DT_DIR) == folders;
    // Other reported kinds (FIFOs, sockets, devices) are never listed, and neither are links when
    // links are skipped. Only unknown kinds and links that are not skipped reach the stat below.
    if (reported != DT_UNKNOWN && (reported != DT_LNK || links == ListedLinks::Skipped)) return false;
    struct stat info;
    // With links skipped, lstat sees a link as a link, which is neither a folder nor a regular
    // file.
    if ((links == ListedLinks::Followed ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0)
        return false;
    return folders ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

std::vector<std::string> ListEntries(const std::string& folder, std::string_view mask, bool folders, MaskCase maskCase,
                                     ListedLinks links) {
    std::vector<std::string> names;
    // The deleter closes the directory on every return.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return names;
    const std::string prefix = IncludeTrailingSlash(folder);
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        // Names starting with a dot are skipped, "." and ".." among them. The mask is tested
        // before the kind, so non-matching names cost no stat.
        if (name.empty() || name.front() == '.' || !MatchesMask(name, mask, maskCase)) continue;
        if (IsListedKind(prefix + name, entry->d_type, folders, links)) names.push_back(name);
    }
    // The order comes from NaturalCompare, not from the order the directory lists its entries in.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return NaturalCompare(a, b) < 0; });
    return names;
}

}  // namespace

std::vector<std::string> ListFiles(const std::string& folder, std::string_view mask, MaskCase maskCase,
                                   ListedLinks links) {
    return ListEntries(folder, mask, false, maskCase, links);
}

std::vector<std::string> ListFolders(const std::string& folder, std::string_view mask) {
    // Case is matched exactly, and links to folders are not listed.
    return ListEntries(folder, mask, true, MaskCase::Exact, ListedLinks::Skipped);
}

}  // namespace parch
