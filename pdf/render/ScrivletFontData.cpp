#include "pdf/render/ScrivletFontData.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "platform/gdi/FontMatch.h"
#include "platform/os/MappedFile.h"

namespace parch {

namespace {

constexpr int kFontDataBoldWeight = 700;

std::uint32_t FontDataU32(std::string_view bytes, std::size_t position) {
    if (position + 4 > bytes.size()) return 0;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes[position + i]);
    return value;
}

bool FontDataIsSfntVersion(std::uint32_t version) {
    return version == 0x00010000 || version == 0x74727565 /* true */ || version == 0x4F54544F /* OTTO */ ||
           version == 0x74797031 /* typ1 */;
}

// The whole file, when it is no larger than the limit.
bool FontDataReadFile(const std::string& path, std::string& bytes) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size >= static_cast<std::uintmax_t>(kInstalledFontDataLimit)) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.resize(static_cast<std::size_t>(size));
    file.read(bytes.data(), static_cast<std::streamsize>(size));
    return file.gcount() == static_cast<std::streamsize>(size);
}

constexpr std::string_view kFontDataStandardFolder = "/usr/share/fonts/opentype/urw-base35/";

// The OpenType file beside a Type 1 file of the same face (same name, .otf, in the same folder,
// in the matching opentype folder, or among the URW faces, whose Type 1 files are also linked
// into X11's font folder).
std::string FontDataOpenTypeSibling(const std::string& path) {
    std::filesystem::path candidate(path);
    candidate.replace_extension(".otf");
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
    std::string text = candidate.string();
    if (const std::size_t folder = text.find("/type1/"); folder != std::string::npos) {
        text.replace(folder, 7, "/opentype/");
        if (std::filesystem::is_regular_file(text, error)) return text;
    }
    const std::string urw = std::string(kFontDataStandardFolder) + candidate.filename().string();
    return std::filesystem::is_regular_file(urw, error) ? urw : std::string();
}

// The URW faces of the standard fonts: the family, and its file's name without the style.
struct FontDataStandardFace {
    std::string_view Family;
    std::string_view FileStem;
    bool Styled;  // four faces, else one face for every style
};

constexpr FontDataStandardFace kFontDataStandardFaces[] = {
    {"Nimbus Sans", "NimbusSans", true},
    {"Nimbus Roman", "NimbusRoman", true},
    {"Nimbus Mono PS", "NimbusMonoPS", true},
    {"Standard Symbols PS", "StandardSymbolsPS", false},
};

std::string_view FontDataStyleSuffix(bool bold, bool italic) {
    if (bold) return italic ? "-BoldItalic" : "-Bold";
    return italic ? "-Italic" : "-Regular";
}

// Where the face `faceIndex` starts in a font file's bytes: its table directory within a
// collection, 0 for a file of one sfnt face; npos when there is no such face.
std::size_t FontDataFaceOffset(std::string_view bytes, int faceIndex) {
    const std::uint32_t version = FontDataU32(bytes, 0);
    if (version == 0x74746366 /* ttcf */) {
        const std::uint32_t faces = FontDataU32(bytes, 8);
        if (faceIndex < 0 || static_cast<std::uint32_t>(faceIndex) >= faces) return std::string_view::npos;
        const std::uint32_t offset = FontDataU32(bytes, 12 + 4 * static_cast<std::size_t>(faceIndex));
        if (offset == 0 || offset >= bytes.size() || !FontDataIsSfntVersion(FontDataU32(bytes, offset)))
            return std::string_view::npos;
        return offset;
    }
    return FontDataIsSfntVersion(version) ? 0 : std::string_view::npos;
}

// A font file mapped whole when it is within the size limit.
std::shared_ptr<const MappedFile> FontDataMapFile(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    std::shared_ptr<const MappedFile> mapped = MappedFile::Map(descriptor);
    ::close(descriptor);
    if (!mapped || mapped->Size() >= static_cast<std::size_t>(kInstalledFontDataLimit)) return nullptr;
    return mapped;
}

// The face of a mapped file, viewed where it lies in the mapping; empty data when the file holds
// no such face.
TInstalledFontView FontDataMappedFace(std::shared_ptr<const MappedFile> mapped, int faceIndex) {
    const std::size_t offset = FontDataFaceOffset(mapped->View(), faceIndex);
    if (offset == std::string_view::npos) return {};
    return {mapped->View().substr(offset), static_cast<std::int64_t>(offset), std::move(mapped)};
}

// The standard faces stay mapped for the rest of the process once a page has drawn with them:
// every page naming a standard font reads the same few files, and taking a mapping down again
// costs more than drawing a page of text. There are at most as many as the standard faces;
// the table is never destroyed, so that the process ends without unmapping them one by one.
std::shared_ptr<const MappedFile> FontDataStandardMapping(const std::string& path) {
    static std::mutex lock;
    static auto* const mappings = new std::map<std::string, std::shared_ptr<const MappedFile>, std::less<>>;
    const std::lock_guard<std::mutex> guard(lock);
    if (const auto found = mappings->find(path); found != mappings->end()) return found->second;
    std::shared_ptr<const MappedFile> mapped = FontDataMapFile(path);
    if (!mapped || FontDataFaceOffset(mapped->View(), 0) != 0) return nullptr;
    mappings->emplace(path, mapped);
    return mapped;
}

// Only files that packages install are mapped: a package replaces its files by renaming, never
// cuts one short under a reader, which would fault the mapping's lost pages.
constexpr std::string_view kFontDataPackageFolder = "/usr/share/fonts/";

// The installed font that answers to the family and style, taken from its file by `open` (a
// path and a face index to a result whose Data is empty when the file holds no such sfnt face).
template <class Face, class Open>
Face FontDataFindFace(const std::string& family, bool bold, bool italic, const Open& open) {
    // The standard fonts' faces are read from their known place: fontconfig's configuration
    // costs more to load than a page of text takes to draw.
    if (const std::string known = StandardFontFile(family, bold, italic); !known.empty()) {
        Face face = open(known, 0);
        if (!face.Data.empty()) return face;
    }
    // One configuration per thread: loading fontconfig's costs more than reading a font file.
    thread_local FontMatcher matcher;
    const int weight = bold ? kFontDataBoldWeight : 0;
    FontFile file = matcher.Match(family, weight, italic);
    if (file.path.empty()) return {};
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file.path, error);
    if (!error && size >= static_cast<std::uintmax_t>(kInstalledFontDataLimit)) {
        file = matcher.Match("Arial", weight, italic);
        if (file.path.empty()) return {};
    }
    Face face = open(file.path, file.faceIndex);
    if (face.Data.empty()) {
        const std::string openType = FontDataOpenTypeSibling(file.path);
        if (!openType.empty()) face = open(openType, 0);
    }
    return face;
}

}  // namespace

std::string StandardFontFile(std::string_view family, bool bold, bool italic) {
    for (const FontDataStandardFace& face : kFontDataStandardFaces) {
        if (face.Family != family) continue;
        std::string path(kFontDataStandardFolder);
        path += face.FileStem;
        if (face.Styled) path += FontDataStyleSuffix(bold, italic);
        path += ".otf";
        std::error_code error;
        return std::filesystem::is_regular_file(path, error) ? path : std::string();
    }
    return {};
}

TInstalledFontData ReadSfntFontData(const std::string& path, int faceIndex) {
    std::string bytes;
    if (!FontDataReadFile(path, bytes)) return {};
    return SfntFaceData(std::move(bytes), faceIndex);
}

TInstalledFontData SfntFaceData(std::string bytes, int faceIndex) {
    TInstalledFontData result;
    const std::size_t offset = FontDataFaceOffset(bytes, faceIndex);
    if (offset == std::string_view::npos) return result;
    result.CollectionBase = static_cast<std::int64_t>(offset);
    // Moved down in place: a copy of a collection of CJK faces is megabytes of fresh memory.
    bytes.erase(0, offset);
    result.Data = std::move(bytes);
    return result;
}

// A collection of CJK faces is megabytes, of which a page reads the tables and the glyphs it
// shows: mapped, nothing else is loaded or copied.
TInstalledFontView OpenFontFace(const std::string& path, int faceIndex) {
    if (path.starts_with(kFontDataPackageFolder))
        if (std::shared_ptr<const MappedFile> mapped = FontDataMapFile(path))
            return FontDataMappedFace(std::move(mapped), faceIndex);
    auto read = std::make_shared<TInstalledFontData>(ReadSfntFontData(path, faceIndex));
    return {read->Data, read->CollectionBase, read};
}

TInstalledFontData GetFontData(const std::string& family, bool bold, bool italic) {
    return FontDataFindFace<TInstalledFontData>(family, bold, italic, ReadSfntFontData);
}

TInstalledFontView OpenFontData(const std::string& family, bool bold, bool italic) {
    if (const std::string known = StandardFontFile(family, bold, italic); !known.empty())
        if (std::shared_ptr<const MappedFile> mapped = FontDataStandardMapping(known))
            return FontDataMappedFace(std::move(mapped), 0);
    return FontDataFindFace<TInstalledFontView>(family, bold, italic, OpenFontFace);
}

}  // namespace parch
