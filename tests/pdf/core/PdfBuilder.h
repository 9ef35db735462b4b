#pragma once
// Writes small PDF files in tests: numbered objects, a classic cross-reference table and a
// trailer, with the offsets right unless a test asks otherwise; and reads them back.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "base/Streams.h"
#include "pdf/core/ScrivletDocument.h"

namespace parch::testpdf {

struct PdfParts {
    std::map<int, std::string> Objects;  // number to the text between "obj" and "endobj"
    std::string TrailerExtra;            // more trailer entries
    std::string Header = "%PDF-1.4\n";
};

inline std::string BuildPdf(const PdfParts& parts) {
    std::string file = parts.Header;
    std::map<int, std::size_t> offsets;
    int highest = 0;
    for (const auto& [number, text] : parts.Objects) {
        offsets[number] = file.size();
        file += std::to_string(number) + " 0 obj\n" + text + "\nendobj\n";
        highest = number;
    }
    const std::size_t xref = file.size();
    file += "xref\n0 " + std::to_string(highest + 1) + "\n0000000000 65535 f \n";
    for (int number = 1; number <= highest; ++number) {
        char line[32];
        if (offsets.count(number))
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[number]);
        else
            std::snprintf(line, sizeof line, "0000000000 65535 f \n");
        file += line;
    }
    file += "trailer\n<< /Size " + std::to_string(highest + 1) + " /Root 1 0 R" + parts.TrailerExtra +
            " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return file;
}

// Catalog 1, pages 2 with the kids given, and the objects given.
inline PdfParts PagesParts(const std::string& pagesDictionary) {
    PdfParts parts;
    parts.Objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    parts.Objects[2] = pagesDictionary;
    return parts;
}

// A page under the /Pages node `parent`.
inline std::string Page(int parent) {
    return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 612 792] >>";
}

// A file in the temporary folder, removed with the test.
class TempFile {
public:
    TempFile(const std::string& name, const std::string& bytes)
        : path_((std::filesystem::temp_directory_path() / ("parch-doc-" + std::to_string(::getpid()) + "-" + name))
                    .string()) {
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~TempFile() { std::filesystem::remove(path_); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Returns once the file's modification and change times lie two seconds before the coarse
// clock, as those of a file not written just now do: a large one is then read on demand (a file
// system may keep times to the second, or two).
inline void WaitUntilWrittenBefore(const std::string& path) {
    const auto settled = [](const timespec& time, const timespec& now) {
        return time.tv_sec + 2 < now.tv_sec || (time.tv_sec + 2 == now.tv_sec && time.tv_nsec <= now.tv_nsec);
    };
    for (;;) {
        struct stat status {};
        timespec now {};
        if (::stat(path.c_str(), &status) != 0 || ::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return;
        if (settled(status.st_mtim, now) && settled(status.st_ctim, now)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Sets the file's access and modification times to the clock's present second without its
// fraction, as a file system that keeps times to the second writes them.
inline bool DateToTheSecond(const std::string& path) {
    timespec now[2] {};
    if (::clock_gettime(CLOCK_REALTIME, &now[1]) != 0) return false;
    now[1].tv_nsec = 0;
    now[0] = now[1];
    return ::utimensat(AT_FDCWD, path.c_str(), now, 0) == 0;
}

// Sets the file's access and modification times an hour ahead of the clock.
inline bool DateAnHourAhead(const std::string& path) {
    timespec ahead[2] {};
    if (::clock_gettime(CLOCK_REALTIME, &ahead[1]) != 0) return false;
    ahead[1].tv_sec += 3600;
    ahead[0] = ahead[1];
    return ::utimensat(AT_FDCWD, path.c_str(), ahead, 0) == 0;
}

// Overwrites the file's bytes from `offset` in place, as another program saving over it would.
inline void RewriteInPlace(const std::string& path, std::size_t offset, const std::string& bytes) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::uint8_t Read(TPDFDocument& document, const std::string& file, std::u16string_view password = u"") {
    TStringStream stream(file);
    return document.ReadDocument(stream, password);
}

}  // namespace parch::testpdf
