#pragma once
// File and folder names, the current folder and file icons.

#include <memory>
#include <string>
#include <string_view>

namespace parch {

class TIcon;

bool FolderExists(const std::string& path);
// The name of the file or folder the path names; empty when nothing is there. There are no
// short (8.3) names here, so both forms give the found name.
std::string GetLongFileName(const std::string& path);
std::string GetShortFileName(const std::string& path);

// The path rebuilt from the names its components have where they are found (a component that
// is not found keeps its name as written); what comes before the first separator stays as it
// is. With no short (8.3) names here, both forms give the names found.
std::string ToLongPathName(const std::string& path);
std::string ToShortPathName(const std::string& path);
// Makes the folder the current one; true on success.
bool SetCurrentFolder(const std::string& path);
// The icon the shell shows for the file (flags as SHGetFileInfo takes them); nullptr when the
// file does not exist or the shell gives no icon.
std::unique_ptr<TIcon> GetFileIcon(const std::string& file, unsigned flags);

// Empty stays empty; a trailing "/" becomes "\"; a one-letter drive gets ":\", others "\".
std::string AppendPathDelimiter(std::string_view path);

}  // namespace parch
