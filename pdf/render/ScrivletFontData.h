#pragma once
// The program bytes of an installed font: the sfnt file that fontconfig finds for a family,
// or, for a face inside a collection file, that face's data from its table directory on.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace parch {

struct TInstalledFontData {
    std::string Data;                 // empty when no sfnt font could be read
    std::int64_t CollectionBase = 0;  // where Data starts within its file
};

// Larger font files are not read; the default family stands in for them.
inline constexpr std::int64_t kInstalledFontDataLimit = 104857600;

// The face of the file: a collection file gives the data of face `faceIndex`, any other sfnt
// file its whole content; anything else gives empty data.
TInstalledFontData ReadSfntFontData(const std::string& path, int faceIndex);
// The same for the bytes of a font file.
TInstalledFontData SfntFaceData(std::string bytes, int faceIndex);

// The file of a URW face that stands in for a standard font (Nimbus Sans, Nimbus Roman, Nimbus
// Mono PS, Standard Symbols PS) in the style, when it lies where the URW package installs it:
// the face fontconfig finds for that family, known without loading fontconfig's configuration.
// Empty for other families and for a missing file.
std::string StandardFontFile(std::string_view family, bool bold, bool italic);

// The installed font that answers to the family and style (Windows family names included).
// A match that is no sfnt file (a Type 1 face) is replaced by the family's OpenType file.
TInstalledFontData GetFontData(const std::string& family, bool bold, bool italic);

// An installed font's bytes as the renderer draws from them: Data views what Owner keeps.
struct TInstalledFontView {
    std::string_view Data;
    std::int64_t CollectionBase = 0;
    std::shared_ptr<const void> Owner;
};

// The face of a font file, for drawing: mapped from a file that a package installed, so that
// only the parts a page reads are loaded (a package replaces its files by renaming, never cuts
// one short under a reader); a file of the user's own folders is read as ReadSfntFontData reads
// it. Empty data when the file holds no such face.
TInstalledFontView OpenFontFace(const std::string& path, int faceIndex);

// GetFontData's font, for drawing: a face in a file that a package installed is mapped from it,
// so that only the parts a page reads are loaded (a standard font's file stays mapped for the
// process); a font of the user's own folders is read as GetFontData reads it.
TInstalledFontView OpenFontData(const std::string& family, bool bold, bool italic);

}  // namespace parch
