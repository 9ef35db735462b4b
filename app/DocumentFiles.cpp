/*
 * File helpers behind the document list: recognising PDFs by extension and existence, turning byte
 * counts into size texts, listing a folder's PDFs, and reading and writing list files that hold
 * one path per line.
 */
#include "app/DocumentFiles.h"

#include "base/SysUtils.h"
#include "platform/os/Files.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace parch {

namespace {

// The most ReadFileBytes is asked to read of a list file: 64 MiB.
constexpr std::size_t kMaxListFileBytes = std::size_t{64} << 20;

bool HasPdfExtension(std::string_view name) {
    return EndsText(".pdf", name);
}

}  // namespace

bool IsPdfDocument(const std::string& path) {
    return HasPdfExtension(path) && FileExists(path);
}

std::string SizeText(std::uint64_t bytes) {
    constexpr std::uint64_t kKilo = 1024;
    constexpr std::uint64_t kMega = kKilo * kKilo;
    // Below 1024 the bare number is shown, with no unit; above that, sizes round half to even, so
    // 1536 bytes gives "2 KB" and 2560 gives "2 KB" too.
    if (bytes < kKilo) return IntToStr(static_cast<std::int64_t>(bytes));
    if (bytes < kMega) return IntToStr(RoundHalfEven(static_cast<double>(bytes) / kKilo)) + " KB";
    return IntToStr(RoundHalfEven(static_cast<double>(bytes) / kMega)) + " MB";
}

std::optional<std::uint64_t> DocumentSize(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

std::vector<std::string> FindDocumentsInFolder(const std::string& folder) {
    const std::string prefix = IncludeTrailingSlash(folder);
    // Any case of ".pdf" matches and links are followed; the names come back with the folder in
    // front.
    std::vector<std::string> names = ListFiles(folder, "*.pdf", MaskCase::Ignored, ListedLinks::Followed);
    for (std::string& name : names) name = prefix + name;
    return names;
}

std::optional<std::vector<std::string>> ReadDocumentList(const std::string& listFile) {
    const std::optional<std::string> bytes = ReadFileBytes(listFile, kMaxListFileBytes);
    if (!bytes) return std::nullopt;
    const std::string base = ExtractFilePath(ExpandFileName(listFile));
    std::vector<std::string> paths;
    std::size_t start = 0;
    // A last newline leaves one empty line at start == size, which is skipped as blank. An empty
    // file gives an empty list; nullopt means the file was not read.
    while (start <= bytes->size()) {
        std::size_t end = bytes->find('\n', start);
        if (end == std::string::npos) end = bytes->size();
        std::string line = bytes->substr(start, end - start);
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        // Full names as the user would write them: "." and ".." taken out, links kept.
        if (!Trim(line).empty())
            paths.push_back(std::filesystem::path(ExpandFileName(line, base)).lexically_normal().string());
        start = end + 1;
    }
    return paths;
}

bool WriteDocumentList(const std::string& listFile, const std::vector<std::string>& paths) {
    std::ofstream out(listFile, std::ios::binary | std::ios::trunc);
    // Each path ends in CRLF, written as bytes. The result is judged after close, so a file that
    // could not be opened answers false.
    for (const std::string& path : paths) out << path << "\r\n";
    out.close();
    return !out.fail();
}

}  // namespace parch
