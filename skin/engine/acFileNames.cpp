/*
 * Turns paths into found names, changes the current folder, fetches shell icons and appends path
 * delimiters. ToLongPathName and ToShortPathName both hand RebuildPathNames a lookup that runs a
 * find-first search on each prefix of the path. GetShortFileName simply returns GetLongFileName's
 * answer. No state is kept between calls.
 */
#include "skin/engine/acFileNames.h"

#include <unistd.h>

#include "framework/graphics/Picture.h"
#include "platform/os/FindFiles.h"
#include "platform/os/Files.h"
#include "platform/win/ShellFileInfo.h"

namespace parch {

bool FolderExists(const std::string& path) {
    return DirectoryExists(path);
}

std::string GetLongFileName(const std::string& path) {
    WIN32_FIND_DATA data;
    HANDLE search = FindFirstFile(path, data);
    if (search == INVALID_HANDLE_VALUE) return {};
    // Only the first match's name is kept; the search handle is closed before the name is
    // returned.
    FindClose(search);
    return data.cFileName;
}

std::string GetShortFileName(const std::string& path) {
    return GetLongFileName(path);
}

namespace {

bool IsPathSeparator(char c) {
    return c == '/' || c == '\\';
}

// Each component after the first separator takes the name that nameOf finds for the path cut
// after it; separators stay as written.
std::string RebuildPathNames(const std::string& path, std::string (*nameOf)(const std::string&)) {
    size_t start = 0;
    while (start < path.size() && !IsPathSeparator(path[start])) ++start;
    // Text before the first separator, such as a drive "C:" or a leading relative name, is copied
    // without any lookup.
    std::string result = path.substr(0, start);
    // For "C:\dir\..\f": "dir" is looked up as "C:\dir", ".." is kept, and "f" is looked up as
    // "C:\dir\..\f".
    while (start < path.size()) {
        size_t componentStart = start + 1;
        size_t end = componentStart;
        while (end < path.size() && !IsPathSeparator(path[end])) ++end;
        std::string component = path.substr(componentStart, end - componentStart);
        // Empty components from doubled or trailing separators are kept without a lookup, as are
        // "." and "..".
        if (!component.empty() && component != "." && component != "..") {
            std::string found = nameOf(path.substr(0, end));
            if (!found.empty()) component = found;
        }
        // The separator is copied as written, so a path mixing '/' and '\' keeps its mix.
        result += path[start];
        result += component;
        start = end;
    }
    return result;
}

}  // namespace

std::string ToLongPathName(const std::string& path) {
    return RebuildPathNames(path, GetLongFileName);
}
std::string ToShortPathName(const std::string& path) {
    return RebuildPathNames(path, GetShortFileName);
}

bool SetCurrentFolder(const std::string& path) {
    return !path.empty() && ::chdir(path.c_str()) == 0;
}

std::unique_ptr<TIcon> GetFileIcon(const std::string& file, unsigned flags) {
    if (!FileExists(file) && !DirectoryExists(file)) return nullptr;
    SHFILEINFO info;
    // SHGFI_ICON is always added to the caller's flags. A zero return or a null handle means no
    // icon.
    if (SHGetFileInfo(file.c_str(), 0, &info, sizeof(info), flags | SHGFI_ICON) == 0 || info.hIcon == nullptr)
        return nullptr;
    auto icon = std::make_unique<TIcon>();
    icon->SetHandle(info.hIcon);
    if (icon->Empty()) return nullptr;
    return icon;
}

std::string AppendPathDelimiter(std::string_view path) {
    if (path.empty()) return {};
    std::string result(path);
    if (result.back() == '\\') return result;
    if (result.back() == '/') {
        result.back() = '\\';
        return result;
    }
    // A one-character path is taken as a drive letter: "C" gives "C:\", "dir" gives "dir\", and
    // "C:/" gives "C:\".
    return result + (result.size() == 1 ? ":\\" : "\\");
}

}  // namespace parch
