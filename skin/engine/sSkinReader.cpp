/*
 * Builds the skin's in-memory tables from its INI data and picture files. A TsSkinFiles source
 * (folder or pack) hands back each named picture as a fresh stream. ReadSkinTables runs four
 * passes in a fixed order: images (resets the mask list, reads the version and loads the master
 * bitmap), textures (adds small JPEGs to the masks), sections (resolves PARENTCLASS inheritance
 * and records mask indexes), and constant indexes. Every later pass relies on what the earlier
 * ones filled in. Values from the application's own INI ("Common") are merged in after the skin's
 * values, and skin sections take precedence over them.
 */
#include "skin/engine/sSkinReader.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "base/SysUtils.h"
#include "framework/graphics/Graphics.h"
#include "platform/os/Files.h"
#include "platform/win/SystemValues.h"
#include "skin/engine/acPNG.h"
#include "skin/engine/sGradient.h"

namespace parch {

// ---------------------------------------------------------------------------------------------
// Picture files

namespace {

// The name's folder parts with "\" and "/" as separators; empty when it would leave the folder.
std::vector<std::string> SafeRelativeParts(const std::string& name) {
    // An empty result doubles as the refusal signal, so the caller cannot tell a refused name from
    // an empty one; both mean "no file".
    std::vector<std::string> parts;
    // A leading separator makes the name absolute, and any colon can name a drive or a stream.
    // Either way the name is refused before it is split.
    if (name.empty() || name.front() == '\\' || name.front() == '/' || name.find(':') != std::string::npos) return {};
    size_t start = 0;
    // The loop runs with start == size once more, so a trailing separator yields an empty part,
    // which is dropped. For example, "a/./b/" gives ["a", "b"].
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        // Any ".." part refuses the whole name, so "a/../b" gives {} even though it would stay
        // inside the folder.
        if (part == "..") return {};
        if (!part.empty() && part != ".") parts.push_back(part);
        // Advancing past the separator works for both "\" and "/", because find_first_of matched
        // whichever one occurred.
        start = end + 1;
    }
    return parts;
}

// Returns folder + the entry's name as it is stored on disk. The exact spelling is tried first so
// that the usual case avoids listing the folder. The result is empty when no entry matches.
std::string FindEntryIgnoringCase(const std::string& folder, const std::string& part, bool wantFolder) {
    std::string exact = folder + part;
    if (wantFolder ? DirectoryExists(exact) : FileExists(exact)) return exact;
    // SameText compares without regard to case, so the first listed entry that matches wins even
    // if several differ only in case.
    const std::vector<std::string> names = wantFolder ? ListFolders(folder, "*") : ListFiles(folder, "*");
    for (const std::string& candidate : names)
        if (SameText(candidate, part)) return folder + candidate;
    return {};
}

// The file is read into memory whole, and the stream is rewound so that image loaders start
// reading at its first byte.
std::unique_ptr<TMemoryStream> ReadWholeFile(const std::string& path) {
    auto stream = std::make_unique<TMemoryStream>();
    stream->LoadFromFile(path);
    stream->SetPosition(0);
    return stream;
}

}  // namespace

// Resolves the name one part at a time under folder_, and matches each part without regard to
// case. Every part but the last must be a folder, and the last must be a file. An empty string
// means the name was refused or some part was not found.
std::string TsFolderFiles::Locate(const std::string& name) const {
    std::vector<std::string> parts = SafeRelativeParts(name);
    if (parts.empty()) return {};
    std::string path = folder_;
    // This makes the folder end in "/" so that FindEntryIgnoringCase can append a part directly.
    // An empty folder_ leaves the path relative.
    if (!path.empty() && path.back() != '/') path += '/';
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        // Each step replaces path with the real on-disk spelling found so far. For example,
        // "img/Btn.bmp" over a folder holding "IMG/btn.BMP" resolves to folder_/IMG/btn.BMP.
        path = FindEntryIgnoringCase(path, parts[i], !last);
        if (path.empty()) return {};
        if (!last) path += '/';
    }
    return path;
}

std::unique_ptr<TMemoryStream> TsFolderFiles::Open(const std::string& name) const {
    std::string path = Locate(name);
    return path.empty() ? nullptr : ReadWholeFile(path);
}

// The member is found by its name as given, and a missing member returns null, as the folder
// variant does.
std::unique_ptr<TMemoryStream> TsPackFiles::Open(const std::string& name) const {
    TMemoryStream* member = pack_.FindMember(name);
    if (member == nullptr) return nullptr;
    // The caller gets its own stream holding a copy of the member's bytes, rewound to the start,
    // so reading it moves no position inside the pack.
    auto copy = std::make_unique<TMemoryStream>();
    copy->WriteString(member->Bytes());
    copy->SetPosition(0);
    return copy;
}

// A bitmap that is already 32-bit is returned untouched and keeps its alpha. Any other bitmap is
// converted, and every pixel's alpha byte is then set to 255.
void MakeOpaque32(TBitmap& bitmap) {
    if (bitmap.PixelFormat() == pf32bit || bitmap.Empty()) return;
    bitmap.SetPixelFormat(pf32bit);
    for (int y = 0; y < bitmap.Height(); ++y) {
        BYTE* row = bitmap.ScanLine(y);
        // In a 32-bit scan line each pixel takes four bytes, and byte 3 of each pixel is its
        // alpha.
        for (int x = 0; x < bitmap.Width(); ++x) row[x * 4 + 3] = 255;
    }
}

// ---------------------------------------------------------------------------------------------
// Inheritance

namespace {

// This section holds the skin-wide settings. It is skipped as an owner of section masks and
// filtered out of the Common images.
const char* const kGlobalInfo = "GLOBALINFO";

// Follows PARENTCLASS from the section until lookUp answers; each section once.
template <typename LookUp>
bool SearchParentChain(const TMemIniFile& ini, const std::string& section, LookUp lookUp) {
    // The starting section counts as visited, so a parent chain that loops back to it ends the
    // search. The starting section itself is never passed to lookUp.
    std::vector<std::string> visited{section};
    std::string current = section;
    for (int depth = 0; depth < kMaxParentDepth; ++depth) {
        std::string parent = ini.ReadString(current, "PARENTCLASS", "?");
        // "?" stands in for a missing PARENTCLASS key. The walk also stops at an empty parent name
        // or at a section already seen, so a cycle such as A→B→A ends after B.
        if (parent.empty() || parent == "?" || std::find(visited.begin(), visited.end(), parent) != visited.end())
            return false;
        if (lookUp(parent)) return true;
        visited.push_back(parent);
        current = parent;
    }
    return false;
}

}  // namespace

// The section's own value wins. If it has none, the nearest ancestor that has the key supplies it,
// and if no section in the chain has it, fallback is returned.
std::string LookUpInheritedValue(const TMemIniFile& ini, const std::string& section, const std::string& key,
                                 const std::string& fallback) {
    // "?" is the "missing" marker, so a key whose value is literally "?" is treated as absent and
    // inheritance carries on past it.
    std::string value = ini.ReadString(section, key, "?");
    if (value != "?") return value;
    // The lambda stores each ancestor's reading in value, so when the walk stops, value holds
    // either the hit or the last miss ("?").
    SearchParentChain(ini, section, [&](const std::string& parent) {
        value = ini.ReadString(parent, key, "?");
        return value != "?";
    });
    return value == "?" ? fallback : value;
}

// This works like LookUpInheritedValue, but -1 marks a missing key, so a section that writes -1
// explicitly defers to its parent.
int LookUpInheritedInt(const TMemIniFile& ini, const std::string& section, const std::string& key, int fallback) {
    int value = ini.ReadInteger(section, key, -1);
    // A value found in the section itself is returned as read, without going through ColorToRGB.
    if (value != -1) return value;
    bool found = SearchParentChain(ini, section, [&](const std::string& parent) {
        value = ini.ReadInteger(parent, key, -1);
        return value != -1;
    });
    return found ? static_cast<int>(ColorToRGB(value)) : fallback;
}

// ---------------------------------------------------------------------------------------------
// Image values

namespace {

// Skins older than this version have the stretch bit of their borders-mask draw flags recomputed
// by RepairDrawMode.
constexpr double kDrawModeRepairVersion = 7.4;
// PNG pictures in skins up to and including this version have their transparent white blackened;
// later skins get their alpha premultiplied.
constexpr double kPremultiplyVersion = 7.45;

// The digits at 1-based position `position`; a value too short fails the load.
int FixedField(const std::string& value, size_t position, size_t length) {
    if (value.size() < position - 1 + length)
        throw EConvertError("'" + value + "' is too short for a skin image value");
    // The field is taken as a slice of the value. For example, in "@0010,0020,0110,0050,3,1",
    // FixedField(value, 22, 1) reads the single character at index 21, which is "3".
    return StrToInt(std::string_view(value).substr(position - 1, length));
}

// The four coordinates are four-digit fields that start at positions 2, 7, 12 and 17. The prefix
// character sits at position 1, and each field is followed by one separator character. From the
// example above, this gives left 10, top 20, right 110, bottom 50.
RECT FixedRect(const std::string& value) {
    return RECT{FixedField(value, 2, 4), FixedField(value, 7, 4), FixedField(value, 12, 4), FixedField(value, 17, 4)};
}

// The result holds the non-empty runs between any of the separator characters. For example, "0,
// 0,90" split at " ," gives ["0", "0", "90"].
std::vector<std::string> SplitAt(std::string_view text, std::string_view separators) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// Every field, empty ones included.
std::vector<std::string> SplitFields(std::string_view text, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        // A separator at the very end adds one more empty field, so "A!!3" gives ["A", "", "3"]
        // and "A!" gives ["A", ""].
        fields.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

// Clamps the value into [low, 32767] before narrowing to int16, so large values saturate instead
// of wrapping around.
std::int16_t AtLeast(int value, int low) {
    return static_cast<std::int16_t>(std::clamp(value, low, 32767));
}

// Equal widths from the rectangle when a borders mask gives none.
void DefaultBorderWidths(TsMaskData& mask) {
    // This only fills widths when all four are zero. A mask that gives even one width keeps its
    // widths exactly as written.
    if (mask.LeftWidth + mask.TopWidth + mask.RightWidth + mask.BottomWidth != 0) return;
    if (mask.CommonBorderWidth != 0) {
        mask.LeftWidth = mask.TopWidth = mask.RightWidth = mask.BottomWidth = mask.CommonBorderWidth;
        return;
    }
    // The fallback splits each frame into thirds across and each band into thirds down. For
    // example, a 90x60 rectangle with 3 frames and 1 extra band gets side widths of 90/9 = 10 and
    // top and bottom widths of 60/6 = 10.
    int width = mask.SourceRect.right - mask.SourceRect.left;
    int height = mask.SourceRect.bottom - mask.SourceRect.top;
    // A frame count below 1 is treated as 1 here, so this default never divides by zero before
    // NormaliseMask has run.
    mask.LeftWidth = mask.RightWidth = static_cast<std::int16_t>(width / (std::max<int>(mask.FrameCount, 1) * 3));
    mask.TopWidth = mask.BottomWidth = static_cast<std::int16_t>(height / ((mask.ExtraBands + 1) * 3));
}

// Whether a rectangle can be an image of the picture: not inverted, and either holding some of
// its pixels or, when empty, placed within it. The rectangle is kept as written: its frames and
// bands are counted from it, and painting cuts only what the picture holds.
bool PlacedOnPicture(const RECT& r, int width, int height) {
    // Here is an example on a 100-pixel axis. The span 90..120 passes because it holds pixels 90
    // to 99, and 100..100 passes as an empty span at the edge. The span 100..110 fails because it
    // holds no pixel, and so does 120..100, because it is inverted.
    auto onAxis = [](LONG from, LONG to, int size) {
        if (to < from) return false;
        return to == from ? from >= 0 && from <= size : from < size && to > 0;
    };
    return onAxis(r.left, r.right, width) && onAxis(r.top, r.bottom, height);
}

// Counts and widths that painting can trust; false when the rectangle is not on its picture.
bool NormaliseMask(TsMaskData& mask, const TBitmap* master) {
    // Clamping happens before the placement test, so even a rejected mask never reaches a painter
    // with a zero frame count or negative widths.
    mask.FrameCount = AtLeast(mask.FrameCount, 1);
    mask.ExtraBands = AtLeast(mask.ExtraBands, 0);
    mask.CommonBorderWidth = AtLeast(mask.CommonBorderWidth, 0);
    mask.LeftWidth = AtLeast(mask.LeftWidth, 0);
    mask.TopWidth = AtLeast(mask.TopWidth, 0);
    mask.RightWidth = AtLeast(mask.RightWidth, 0);
    mask.BottomWidth = AtLeast(mask.BottomWidth, 0);
    // A mask with its own picture is checked against that picture. Otherwise it is checked against
    // the master bitmap. Without either, the mask is rejected.
    const TBitmap* picture = mask.Picture ? mask.Picture.get() : master;
    return picture != nullptr && PlacedOnPicture(mask.SourceRect, picture->Width(), picture->Height());
}

// Turns one INI value into a TsMaskData and appends it to tables_.Masks. It reads the skin version
// from tables_.SkinData, so that version must be set before any value is read. The format readers
// return false to drop a value. A fixed-width value that is too short makes them throw
// EConvertError, and that error ends the whole image load.
class ImageValueReader {
public:
    ImageValueReader(const TsSkinReadContext& context, TsSkinTables& tables) : context_(context), tables_(tables) {}

    // The caller passes only non-empty values, so value.front() is always a real character.
    void Read(const std::string& section, const std::string& key, const std::string& value) {
        TsMaskData mask;
        mask.SectionName = section;
        mask.KeyName = key;
        mask.OwnerManager = context_.Owner;
        bool made = false;
        // The first character selects the format: "~" texture, "@" picture, "^" borders mask, "!"
        // a picture file of the skin's own. Any other value is either a bitmap file name (no "#")
        // or the parenthesised free form.
        switch (value.front()) {
            case '~': made = ReadTexture(value, mask); break;
            case '@': made = ReadPicture(value, mask); break;
            case '^': made = ReadBordersMask(value, mask); break;
            case '!': made = ReadOwnFile(value, mask); break;
            default:
                // A bare "#" holds no rectangle, so it produces no mask.
                if (value.find('#') == std::string::npos)
                    made = ReadPlainBitmap(value, mask);
                else if (value != "#")
                    made = ReadFreeForm(value, mask);
        }
        // A value that fails to parse, or whose rectangle misses its picture, is dropped here, and
        // no entry is added to Masks.
        if (!made || !NormaliseMask(mask, tables_.MasterBitmap.get())) return;
        // Only borders masks get their corners scanned, and the scan is always made against the
        // master bitmap.
        if (mask.ImageKind == ikBordersMask) mask.CornerKind = ScanMaskCorners(mask, tables_.MasterBitmap.get());
        tables_.Masks.push_back(std::move(mask));
    }

    // A value of the application's sections: a picture file of its own (also any value while
    // the skin has no master bitmap), or a rectangle of the master bitmap ("#" form).
    void ReadCommon(const std::string& section, const std::string& key, const std::string& value) {
        TsMaskData mask;
        // Common entries are stored with upper-case names, so lookups match them whatever case the
        // application's INI uses.
        mask.SectionName = UpperCase(section);
        mask.KeyName = UpperCase(key);
        mask.OwnerManager = context_.Owner;
        // A skin without a master bitmap keeps an empty one: no rectangle can be cut from it.
        const bool noMaster = !tables_.MasterBitmap || tables_.MasterBitmap->Empty();
        // With no usable master bitmap, even a "#" value is treated as a file name. Because it
        // then also needs ".BMP", it is dropped unless it names a bitmap.
        if (value.find('#') == std::string::npos || noMaster) {
            // The check is made on an upper-case copy, so ".bmp" in any case is accepted. The file
            // itself is read through CommonFiles, not through the skin's files.
            if (UpperCase(value).find(".BMP") == std::string::npos) return;
            mask.Picture = LoadPicture(value, false, context_.CommonFiles);
            if (!mask.Picture) return;
            // The whole picture is the entry's image.
            mask.FrameCount = 1;
            mask.SourceRect = RECT{0, 0, mask.Picture->Width(), mask.Picture->Height()};
            tables_.Masks.push_back(std::move(mask));
            return;
        }
        // The "#" form is read exactly as it is for skin values and checked against the master
        // bitmap. Afterwards its corners are scanned as a borders mask.
        if (value == "#" || !ReadFreeForm(value, mask) || !NormaliseMask(mask, tables_.MasterBitmap.get())) return;
        mask.CornerKind = ScanMaskCorners(mask, tables_.MasterBitmap.get());
        tables_.Masks.push_back(std::move(mask));
    }

private:
    double Version() const { return tables_.SkinData.Version; }

    // A texture has a single frame, and its draw flags are the two digits at position 22. The
    // extra-band digit at position 25 is optional, so a 24-character value is still accepted with
    // 0 bands.
    bool ReadTexture(const std::string& value, TsMaskData& mask) {
        mask.ImageKind = ikTexture;
        mask.FrameCount = 1;
        mask.SourceRect = FixedRect(value);
        mask.DrawFlags = static_cast<std::int16_t>(FixedField(value, 22, 2));
        // The length is checked first, so a texture value may stop right after its draw flags
        // without throwing.
        mask.ExtraBands = static_cast<std::int16_t>(value.size() >= 25 ? FixedField(value, 25, 1) : 0);
        return true;
    }

    // The digit at position 22 is the frame count and the digit at position 24 is the band count.
    // Widths stay at zero, since a picture has no borders.
    bool ReadPicture(const std::string& value, TsMaskData& mask) {
        mask.ImageKind = ikPicture;
        mask.SourceRect = FixedRect(value);
        mask.FrameCount = static_cast<std::int16_t>(FixedField(value, 22, 1));
        mask.ExtraBands = static_cast<std::int16_t>(FixedField(value, 24, 1));
        return true;
    }

    // Every field here is required. A value shorter than 48 characters throws from FixedField and
    // aborts the load.
    bool ReadBordersMask(const std::string& value, TsMaskData& mask) {
        mask.ImageKind = ikBordersMask;
        mask.SourceRect = FixedRect(value);
        mask.LeftWidth = static_cast<std::int16_t>(FixedField(value, 22, 4));
        mask.TopWidth = static_cast<std::int16_t>(FixedField(value, 27, 4));
        mask.RightWidth = static_cast<std::int16_t>(FixedField(value, 32, 4));
        mask.BottomWidth = static_cast<std::int16_t>(FixedField(value, 37, 4));
        mask.FrameCount = static_cast<std::int16_t>(FixedField(value, 42, 1));
        mask.ExtraBands = static_cast<std::int16_t>(FixedField(value, 44, 1));
        mask.DrawFlags = static_cast<std::int16_t>(FixedField(value, 46, 1));
        // The repair must see the draw flags just read, and it must run before CommonBorderWidth
        // and the default widths are applied, because it tests the widths exactly as written.
        if (mask.ExtraBands > 0 && Version() < kDrawModeRepairVersion) RepairDrawMode(mask);
        // CommonBorderWidth is read only after the repair, and it is applied by
        // DefaultBorderWidths only when all four written widths are zero.
        mask.CommonBorderWidth = static_cast<std::int16_t>(FixedField(value, 48, 1));
        DefaultBorderWidths(mask);
        return true;
    }

    // Older skins stretch only masks whose centre is one pixel wide and high.
    static void RepairDrawMode(TsMaskData& mask) {
        // Here is an example. With a 63x42 rectangle, 3 frames and 1 extra band, a frame is 21
        // wide and a band 21 high. Widths 10/10/10/10 leave a 1x1 centre, so bit 1 is set. Any
        // other centre clears that bit.
        int frameWidth = mask.FrameCount > 0 ? (mask.SourceRect.right - mask.SourceRect.left) / mask.FrameCount : 0;
        // The caller runs this only when ExtraBands > 0, so the divisor is at least 2.
        int bandHeight = (mask.SourceRect.bottom - mask.SourceRect.top) / (mask.ExtraBands + 1);
        bool onePixelCentre =
            frameWidth - mask.LeftWidth - mask.RightWidth == 1 && bandHeight - mask.TopWidth - mask.BottomWidth == 1;
        mask.DrawFlags = static_cast<std::int16_t>(onePixelCentre ? (mask.DrawFlags | 1) : (mask.DrawFlags & ~1));
    }

    // Skin pictures come from the skin's own files. ReadCommon uses the three-argument form with
    // CommonFiles instead.
    std::unique_ptr<TBitmap> LoadPicture(const std::string& fileName, bool isPng) const {
        return LoadPicture(fileName, isPng, context_.Files);
    }

    // Returns null when there is no file source, when the file is missing, or when the decoded
    // picture has no width. Any picture it returns is 32-bit.
    std::unique_ptr<TBitmap> LoadPicture(const std::string& fileName, bool isPng, const TsSkinFiles* files) const {
        if (files == nullptr) return nullptr;
        std::unique_ptr<TMemoryStream> stream = files->Open(fileName);
        if (!stream) return nullptr;
        std::unique_ptr<TBitmap> picture;
        if (isPng) {
            TPNGGraphic png;
            png.LoadFromStream(*stream);
            picture = std::make_unique<TBitmap>();
            picture->Assign(&png);
            // Layered drawing wants premultiplied alpha; older skins only clear transparent white.
            if (Version() <= kPremultiplyVersion)
                BlackenTransparentWhite(*picture);
            else
                PremultiplyAlpha32(*picture);
        } else {
            picture = std::make_unique<TBitmap>();
            picture->LoadFromStream(*stream);
        }
        // A BMP loaded from a stream that decoded nothing ends up with zero width and is refused
        // here.
        if (!picture || picture->Width() <= 0) return nullptr;
        // A PNG that decoded to 32-bit keeps its alpha, because MakeOpaque32 leaves 32-bit bitmaps
        // alone. Any other bitmap becomes 32-bit with full alpha.
        MakeOpaque32(*picture);
        return picture;
    }

    // The value is "!" followed by "!"-separated fields: file, frames, bands, kind, left, top,
    // right, bottom, draw flags. For example, "!SKIN.PNG!3!1!2" loads SKIN.PNG as a PNG with 3
    // frames, 1 band and kind 2, using default widths and draw flags 1.
    bool ReadOwnFile(const std::string& value, TsMaskData& mask) {
        // SplitFields always returns at least one field, so fields[0] exists even for the bare
        // value "!".
        std::vector<std::string> fields = SplitFields(std::string_view(value).substr(1), '!');
        // The extension test is made on the name as written, with no case change, so only ".PNG"
        // or ".BMP" in capitals is accepted.
        const std::string& file = fields[0];
        bool isPng = file.find(".PNG") != std::string::npos;
        if (!isPng && file.find(".BMP") == std::string::npos) return false;
        // Missing or non-numeric fields read as 0. That is why frames and bands can come out as 0
        // until they are clamped.
        auto number = [&](size_t index) { return index < fields.size() ? StrToIntDef(fields[index], 0) : 0; };
        mask.Picture = LoadPicture(file, isPng);
        if (!mask.Picture) return false;
        // The kind is clamped into 0..4 before the narrowing cast to uint8.
        mask.ImageKind = static_cast<std::uint8_t>(std::clamp(number(3), 0, 4));
        mask.FrameCount = static_cast<std::int16_t>(number(1));
        mask.ExtraBands = static_cast<std::int16_t>(number(2));
        mask.SourceRect = RECT{0, 0, mask.Picture->Width(), mask.Picture->Height()};
        // When widths are given, they are used as written, even if they are all zero, and only
        // NormaliseMask clamps them later. The defaults apply only when the value stops before the
        // width fields.
        if (fields.size() > 4) {
            mask.LeftWidth = static_cast<std::int16_t>(number(4));
            mask.TopWidth = static_cast<std::int16_t>(number(5));
            mask.RightWidth = static_cast<std::int16_t>(number(6));
            mask.BottomWidth = static_cast<std::int16_t>(number(7));
        } else {
            // The counts are clamped first, because DefaultBorderWidths divides by them.
            mask.FrameCount = AtLeast(mask.FrameCount, 1);
            mask.ExtraBands = AtLeast(mask.ExtraBands, 0);
            DefaultBorderWidths(mask);
        }
        // The draw flags are 1 unless a ninth field is present.
        mask.DrawFlags = static_cast<std::int16_t>(fields.size() > 8 ? number(8) : 1);
        return true;
    }

    // A plain bitmap name becomes a borders mask covering the whole picture, with 3 frames and 1
    // extra band. For example, a 90x60 file gets widths of 10 on every side.
    bool ReadPlainBitmap(const std::string& value, TsMaskData& mask) {
        if (UpperCase(value).find(".BMP") == std::string::npos) return false;
        mask.Picture = LoadPicture(value, false);
        if (!mask.Picture) return false;
        // The names are upper-cased only for this form and for the free form; the fixed-width
        // forms keep the section and key as they appear in the INI.
        mask.SectionName = UpperCase(mask.SectionName);
        mask.KeyName = UpperCase(mask.KeyName);
        mask.ImageKind = ikBordersMask;
        mask.FrameCount = 3;
        mask.ExtraBands = 1;
        mask.SourceRect = RECT{0, 0, mask.Picture->Width(), mask.Picture->Height()};
        DefaultBorderWidths(mask);
        return true;
    }

    // Example: "#(0,0,90,60)(3,1)" splits at the brackets into "#", "0,0,90,60" and "3,1". This
    // gives the rectangle 0,0,90,60, 3 frames, 1 band, common width 0 and draw flags 1.
    bool ReadFreeForm(const std::string& value, TsMaskData& mask) {
        std::vector<std::string> groups;
        // Groups that are only blanks are dropped, so spaces between the brackets do not shift the
        // rectangle group away from index 1.
        for (const std::string& group : SplitAt(value, "()"))
            if (!Trim(group).empty()) groups.push_back(group);
        // Group 0 is whatever text comes before the first bracket. The rectangle is expected in
        // group 1 and the counts in group 2.
        std::vector<std::string> rect = groups.size() > 1 ? SplitAt(groups[1], " ,") : std::vector<std::string>{};
        std::vector<std::string> counts = groups.size() > 2 ? SplitAt(groups[2], " ,") : std::vector<std::string>{};
        // A rectangle with fewer than four numbers throws, as a short fixed-width value does, and
        // aborts the image load.
        if (rect.size() < 4) throw EConvertError("'" + value + "' is too short for a skin image value");
        auto count = [&](size_t index, int missing) {
            return index < counts.size() ? StrToInt(counts[index]) : missing;
        };
        mask.SectionName = UpperCase(mask.SectionName);
        mask.KeyName = UpperCase(mask.KeyName);
        mask.ImageKind = ikBordersMask;
        mask.SourceRect = RECT{StrToInt(rect[0]), StrToInt(rect[1]), StrToInt(rect[2]), StrToInt(rect[3])};
        mask.FrameCount = AtLeast(count(0, 1), 1);
        mask.ExtraBands = AtLeast(count(1, 0), 0);
        mask.CommonBorderWidth = AtLeast(count(2, 0), 0);
        // Unlike the other counts, the draw flags are not clamped, and they default to 1 when the
        // counts group has fewer than four numbers.
        mask.DrawFlags = static_cast<std::int16_t>(count(3, 1));
        DefaultBorderWidths(mask);
        return true;
    }

    const TsSkinReadContext& context_;
    TsSkinTables& tables_;
};

// Accepts only text that from_chars parses as a double in its entirety, after trimming. "7.45"
// gives 7.45, while "7,45", "v7" or an empty value give 0, so unversioned skins count as the
// oldest.
double ReadVersion(const TMemIniFile& ini) {
    std::string text = Trim(ini.ReadString(kGlobalInfo, "VERSION", ""));
    double value = 0;
    // from_chars does not depend on the locale, so a decimal point is always read as ".".
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// This always returns a bitmap. If MASTERBITMAP is missing or cannot be opened, the bitmap is
// empty, and ReadCommon treats it as "no master".
std::unique_ptr<TBitmap> LoadMasterBitmap(const TsSkinReadContext& context) {
    auto master = std::make_unique<TBitmap>();
    std::string name = context.Ini->ReadString(kGlobalInfo, "MASTERBITMAP", "");
    if (!name.empty() && context.Files != nullptr)
        if (std::unique_ptr<TMemoryStream> stream = context.Files->Open(name)) master->LoadFromStream(*stream);
    // The master bitmap is converted to 32-bit with full alpha before its transparency key is set,
    // so every cut rectangle shares one format.
    MakeOpaque32(*master);
    master->SetTransparentColor(static_cast<TColor>(TransparentKey));
    master->SetTransparent(true);
    master->SetHandleType(bmDIB);
    return master;
}

}  // namespace

// Clears the masks and the master bitmap before reading anything, so a repeated call never mixes
// two skins. With no skin INI, both stay empty.
void ReadSkinImages(const TsSkinReadContext& context, TsSkinTables& tables) {
    tables.Masks.clear();
    tables.MasterBitmap.reset();
    if (context.Ini == nullptr) return;
    const TMemIniFile& ini = *context.Ini;
    // The version must be known before any value is read, because LoadPicture and ReadBordersMask
    // both consult it.
    tables.SkinData.Version = ReadVersion(ini);
    // The master bitmap is loaded before the reader is created, because Read and ReadCommon check
    // rectangles against it.
    tables.MasterBitmap = LoadMasterBitmap(context);
    ImageValueReader reader(context, tables);
    for (const std::string& section : ini.ReadSections()) {
        for (const std::string& key : ini.ReadSection(section)) {
            // The key that names the master bitmap is skipped so that its file name is not read
            // again as a plain bitmap mask.
            if (section == kGlobalInfo && key == "MASTERBITMAP") continue;
            std::string value = ini.ReadString(section, key, "");
            if (!value.empty()) reader.Read(section, key, value);
        }
    }
    // Common entries are appended after all skin masks, so for the same section and key a skin
    // mask comes first in Masks.
    if (context.Common == nullptr) return;
    for (const std::string& section : context.Common->ReadSections()) {
        // The comparison is made on an upper-case copy, so the application's GLOBALINFO section is
        // skipped whatever its case. Missing Common keys read as "-", which ReadCommon drops.
        if (UpperCase(section) == kGlobalInfo) continue;
        for (const std::string& key : context.Common->ReadSection(section))
            reader.ReadCommon(section, key, context.Common->ReadString(section, key, "-"));
    }
}

// ---------------------------------------------------------------------------------------------
// Large textures

namespace {

// A JPEG of this many pixels or more is kept compressed as a pattern. For example, 1000x900 =
// 900000 stays a pattern, while 640x480 = 307200 becomes a decoded texture mask.
constexpr long long kPatternPixels = 900000;

// The test is for a JPEG extension anywhere in the value, in any case.
bool IsJpegName(const std::string& value) {
    std::string upper = UpperCase(value);
    return upper.find(".JPG") != std::string::npos || upper.find(".JPEG") != std::string::npos;
}

// The application's sections: every JPEG of the skin folder is kept as a texture.
void ReadCommonPatterns(const TsSkinReadContext& context, TsSkinTables& tables) {
    // JPEGs from the Common INI are always kept whole as patterns, whatever their size, with
    // upper-case names. Images that decode to zero width are skipped.
    if (context.Common == nullptr || context.CommonFiles == nullptr) return;
    const TMemIniFile& ini = *context.Common;
    for (const std::string& section : ini.ReadSections()) {
        for (const std::string& key : ini.ReadSection(section)) {
            std::string value = ini.ReadString(section, key, "-");
            if (!IsJpegName(value)) continue;
            std::unique_ptr<TMemoryStream> stream = context.CommonFiles->Open(value);
            if (!stream) continue;
            auto jpeg = std::make_unique<TJPEGImage>();
            jpeg->LoadFromStream(*stream);
            if (jpeg->Width() > 0) tables.Patterns.push_back({std::move(jpeg), UpperCase(section), UpperCase(key)});
        }
    }
}

}  // namespace

// This clears only Patterns. Small JPEGs are appended to Masks, so it must run after
// ReadSkinImages, which clears and fills Masks.
void ReadSkinPatterns(const TsSkinReadContext& context, TsSkinTables& tables) {
    tables.Patterns.clear();
    if (context.Ini == nullptr) return;
    const TMemIniFile& ini = *context.Ini;
    for (const std::string& section : ini.ReadSections()) {
        for (const std::string& key : ini.ReadSection(section)) {
            std::string value = ini.ReadString(section, key, "-");
            // Without a file source, every JPEG value is skipped, and the loop still walks all
            // keys.
            if (!IsJpegName(value) || context.Files == nullptr) continue;
            std::unique_ptr<TMemoryStream> stream = context.Files->Open(value);
            if (!stream) continue;
            auto jpeg = std::make_unique<TJPEGImage>();
            jpeg->LoadFromStream(*stream);
            if (jpeg->Width() <= 0 || jpeg->Height() <= 0) continue;
            // The product is taken in long long so that large dimensions cannot overflow int.
            if (static_cast<long long>(jpeg->Width()) * jpeg->Height() >= kPatternPixels) {
                tables.Patterns.push_back({std::move(jpeg), UpperCase(section), UpperCase(key)});
                continue;
            }
            // Small textures are decoded once here so that painting never decodes JPEG.
            TsMaskData mask;
            mask.Picture = std::make_unique<TBitmap>();
            mask.Picture->Assign(&jpeg->Bitmap());
            MakeOpaque32(*mask.Picture);
            mask.SectionName = UpperCase(section);
            mask.KeyName = UpperCase(key);
            mask.ImageKind = ikTexture;
            mask.FrameCount = 1;
            mask.OwnerManager = context.Owner;
            mask.SourceRect = RECT{0, 0, mask.Picture->Width(), mask.Picture->Height()};
            tables.Masks.push_back(std::move(mask));
        }
    }
    // Common patterns are added after the skin's, so skin entries come first in Patterns.
    ReadCommonPatterns(context, tables);
}

// ---------------------------------------------------------------------------------------------
// Sections

namespace {

// This reads the value as text and converts it with StrToInt, so a fallback such as "-1" is parsed
// the same way as a written value.
std::int16_t ReadShortText(const TMemIniFile& ini, const char* key, const char* fallback) {
    return static_cast<std::int16_t>(StrToInt(ini.ReadString(kGlobalInfo, key, fallback)));
}

std::int16_t ReadShort(const TMemIniFile& ini, const char* key, int fallback) {
    return static_cast<std::int16_t>(ini.ReadInteger(kGlobalInfo, key, fallback));
}

// Fills the skin-wide settings from GLOBALINFO. Every key has a default, so a skin without this
// section still gets usable metrics.
void ReadGlobalInfo(const TMemIniFile& ini, TsSkinData& data) {
    data.Version = ReadVersion(ini);
    data.Author = ini.ReadString(kGlobalInfo, "AUTHOR", "");
    data.Description = ini.ReadString(kGlobalInfo, "DESCRIPTION", "");
    data.BorderWidth = ReadShort(ini, "BORDERWIDTH", 4);
    data.TitleHeight = ReadShort(ini, "TITLEHEIGHT", 30);
    data.MaxHeight = ReadShort(ini, "MAXHEIGHT", 0);
    // A MAXHEIGHT of 0, written or missing, falls back to the title height.
    if (data.MaxHeight == 0) data.MaxHeight = data.TitleHeight;
    // Without FORMOFFSET, the offset defaults to the system's sizing-frame width.
    data.FormOffset = ReadShort(ini, "FORMOFFSET", GetSystemMetrics(SM_CXFRAME));
    data.AlignOffset = ReadShort(ini, "ALIGNOFFSET", 0);
    data.CenterOffset = ReadShort(ini, "CENTEROFFSET", 0);
    data.BorderMode = ReadShort(ini, "BORDERMODE", 0);
    data.Shadow1Color = static_cast<std::uint32_t>(ini.ReadInteger(kGlobalInfo, "SHADOW1COLOR", 0));
    data.Shadow1Offset = ReadShortText(ini, "SHADOW1OFFSET", "0");
    data.Shadow1Blur = ReadShortText(ini, "SHADOW1BLUR", "-1");
    data.Shadow1Transparency = ReadShortText(ini, "SHADOW1TRANSPARENCY", "0");
    data.BISpace = ReadShort(ini, "BISPACE", 0);
    data.BIVerticalAlign = ReadShort(ini, "BIVALIGN", 0);
    data.BIRight = ReadShort(ini, "BIRIGHT", 0);
    data.BILeft = ReadShort(ini, "BILEFT", 0);
    data.BITop = ReadShort(ini, "BITOP", 0);
    data.BorderColor = static_cast<std::uint32_t>(ini.ReadInteger(kGlobalInfo, "BORDERCOLOR", 0));
    data.BIKeepHueMode = ReadShort(ini, "BIKEEPHUE", 0);
    data.BIconCloseGlow = ReadShortText(ini, "BICONCLOSEGLOW", "0");
    data.BIconCloseGlowMargin = ReadShortText(ini, "BICONCLOSEGLOWMARGIN", "0");
    data.BIconMaxGlow = ReadShortText(ini, "BICONMAXGLOW", "0");
    data.BIconMaxGlowMargin = ReadShortText(ini, "BICONMAXGLOWMARGIN", "0");
    data.BIconMinGlow = ReadShortText(ini, "BICONMINGLOW", "0");
    data.BIconMinGlowMargin = ReadShortText(ini, "BICONMINGLOWMARGIN", "0");
    data.AeroBlur = ini.ReadInteger(kGlobalInfo, "AEROBLUR", 0) != 0;
    data.ExtShadow = ini.ReadInteger(kGlobalInfo, "EXTSHADOW", 0);
}

// Only "1" and "TRUE" in any case count as true; every other value, including "yes", is false.
bool IsTrueText(const std::string& value) {
    return value == "1" || UpperCase(value) == "TRUE";
}

// Reads the state values of one state ("" for normal, the hot key names otherwise).
struct StateKeys {
    const char* color;
    const char* fontColor;
    const char* tc[4];
    const char* transparency;
    const char* gradientPercent;
    const char* gradientData;
    const char* gradientFallback;
    const char* imagePercent;
    const char* glowColor;
    const char* glowSize;
};

// The normal state falls back to " " for gradient data when no section in the chain has one. That
// is a single character, so the size test in ReadState zeroes the gradient percent.
constexpr StateKeys kNormalKeys{"COLOR",
                                "FONTCOLOR",
                                {"TCLEFT", "TCTOP", "TCRIGHT", "TCBOTTOM"},
                                "TRANSPARENCY",
                                "GRADIENTPERCENT",
                                "GRADIENTDATA",
                                " ",
                                "IMAGEPERCENT",
                                "GCOL",
                                "GSIZE"};
// The hot state falls back to an empty string, which also zeroes the hot gradient percent when
// nothing is inherited.
constexpr StateKeys kHotKeys{"HOTCOLOR",
                             "HOTFONTCOLOR",
                             {"HOTTCLEFT", "HOTTCTOP", "HOTTCRIGHT", "HOTTCBOTTOM"},
                             "HOTTRANSPARENCY",
                             "HOTGRADIENTPERCENT",
                             "HOTGRADIENTDATA",
                             "",
                             "HOTIMAGEPERCENT",
                             "HGCOL",
                             "HGSIZE"};

// Reads every value of one state through LookUpInheritedInt or LookUpInheritedValue, so each key
// falls back to the section's ancestors before its default.
TsGenState ReadState(const TMemIniFile& ini, const std::string& section, const StateKeys& keys) {
    auto integer = [&](const char* key, int fallback) { return LookUpInheritedInt(ini, section, key, fallback); };
    TsGenState state;
    // The default white goes through ColorToRGB like any read colour.
    state.Color = ColorToRGB(integer(keys.color, 0xFFFFFF));
    state.FontColor = static_cast<std::uint32_t>(integer(keys.fontColor, 0));
    // A contour colour no section in the chain gives is none (all bits set), not black: a skin
    // without contour keys would otherwise smear every caption with black copies.
    state.TCLeft = static_cast<std::uint32_t>(integer(keys.tc[0], -1));
    state.TCTop = static_cast<std::uint32_t>(integer(keys.tc[1], -1));
    state.TCRight = static_cast<std::uint32_t>(integer(keys.tc[2], -1));
    state.TCBottom = static_cast<std::uint32_t>(integer(keys.tc[3], -1));
    state.Transparency = integer(keys.transparency, 0);
    state.GradientPercent = integer(keys.gradientPercent, 0);
    // The gradient data is kept as text, and it is parsed into GradientArray only when it has at
    // least two characters. Anything shorter disables the gradient by setting its percent to 0.
    state.GradientData = LookUpInheritedValue(ini, section, keys.gradientData, keys.gradientFallback);
    if (state.GradientData.size() >= 2)
        ParseGradientData(state.GradientData, state.GradientArray);
    else
        state.GradientPercent = 0;
    state.ImagePercent = integer(keys.imagePercent, 0);
    state.GlowColor = ColorToRGB(integer(keys.glowColor, 0xFFFFFF));
    state.GlowSize = static_cast<std::uint8_t>(integer(keys.glowSize, 0));
    return state;
}

// Mirrors the normal state into the flat fields of TsGeneralData, so readers of either form see
// the same values.
void CopyNormalFlatFields(const TsGenState& s, TsGeneralData& d) {
    d.Color = s.Color;
    d.Transparency = s.Transparency;
    d.GradientPercent = s.GradientPercent;
    d.GradientData = s.GradientData;
    d.GradientArray = s.GradientArray;
    d.ImagePercent = s.ImagePercent;
    d.FontColor = s.FontColor;
    d.TCLeft = s.TCLeft, d.TCTop = s.TCTop, d.TCRight = s.TCRight, d.TCBottom = s.TCBottom;
    d.GlowColor = s.GlowColor;
    d.GlowSize = s.GlowSize;
}

// This copy runs only when a hot state is read, so a section with fewer than two states leaves the
// flat Hot fields as TsGeneralData initialised them.
void CopyHotFlatFields(const TsGenState& s, TsGeneralData& d) {
    d.HotColor = s.Color;
    d.HotTransparency = s.Transparency;
    d.HotGradientPercent = s.GradientPercent;
    d.HotGradientData = s.GradientData;
    d.HotGradientArray = s.GradientArray;
    d.HotImagePercent = s.ImagePercent;
    d.HotFontColor = s.FontColor;
    d.HotTCLeft = s.TCLeft, d.HotTCTop = s.TCTop, d.HotTCRight = s.TCRight, d.HotTCBottom = s.TCBottom;
    d.HotGlowColor = s.GlowColor;
    d.HotGlowSize = s.GlowSize;
}

// Builds one section's record. Its STATES, flags and state values are all inherited through
// PARENTCLASS, while ParentSection holds only the section's own key.
TsGeneralData ReadSection(const TMemIniFile& ini, const std::string& section) {
    TsGeneralData data;
    data.SectionName = section;
    data.ParentSection = ini.ReadString(section, "PARENTCLASS", "");
    // The state count is at least 1, even if a section writes 0 or a negative number.
    data.StateCount = std::max(1, LookUpInheritedInt(ini, section, "STATES", 4));
    data.GiveOwnFont = IsTrueText(LookUpInheritedValue(ini, section, "GIVEOWNFONT", "0"));
    data.ReservedBoolean = IsTrueText(LookUpInheritedValue(ini, section, "RESERVEDBOOLEAN", "0"));
    data.ShowFocus = IsTrueText(LookUpInheritedValue(ini, section, "SHOWFOCUS", "0"));
    data.FadingEnabled = IsTrueText(LookUpInheritedValue(ini, section, "FADINGENABLED", "0"));
    data.FadingIterations = LookUpInheritedInt(ini, section, "FADINGITERATIONS", 5);
    data.Glow = LookUpInheritedInt(ini, section, "GLOW", 0);
    data.GlowMargin = LookUpInheritedInt(ini, section, "GLOWMARGIN", 0);
    data.StateProps[0] = ReadState(ini, section, kNormalKeys);
    CopyNormalFlatFields(data.StateProps[0], data);
    // With a single state, the hot state is a copy of the normal one, so code that indexes
    // StateProps[1] still finds values.
    if (data.StateCount < 2) {
        data.StateProps[1] = data.StateProps[0];
    } else {
        data.StateProps[1] = ReadState(ini, section, kHotKeys);
        CopyHotFlatFields(data.StateProps[1], data);
    }
    return data;
}

// The keys of a section as INI text lines.
void AppendSectionText(const TMemIniFile& ini, const std::string& section, const std::string& name, std::string& text) {
    text += "[" + name + "]\n";
    // The keys are written in the order ReadSection returns them, one "key=value" line each.
    for (const std::string& key : ini.ReadSection(section)) text += key + "=" + ini.ReadString(section, key, "") + "\n";
}

// The skin section a common section names as its parent, and every section that one inherits
// from, so that a key the parent only inherits is found too.
void AppendParentChainText(const TMemIniFile& skin, const std::string& parent, std::string& text) {
    // A parent that the skin does not have contributes nothing. The common section then inherits
    // only from its own keys and the defaults.
    if (parent.empty() || !skin.SectionExists(parent)) return;
    AppendSectionText(skin, parent, parent, text);
    // The lambda always returns false, so the walk goes through the whole chain, appending each
    // existing ancestor after the parent until the chain ends, loops or reaches kMaxParentDepth.
    SearchParentChain(skin, parent, [&](const std::string& ancestor) {
        if (skin.SectionExists(ancestor)) AppendSectionText(skin, ancestor, ancestor, text);
        return false;
    });
}

// A section the application adds: its own keys (-1 and "?" count as missing), else those the
// skin section its PARENTCLASS names has or inherits, else the defaults.
TsGeneralData ReadCommonSection(const TMemIniFile& skin, const TMemIniFile& common, const std::string& section) {
    // The parent name is upper-cased, so it is matched against the skin's sections in the spelling
    // that the merged text then repeats.
    std::string parent = UpperCase(common.ReadString(section, "PARENTCLASS", ""));
    std::string text;
    AppendParentChainText(skin, parent, text);
    text += "[" + section + "]\n";
    for (const std::string& key : common.ReadSection(section)) {
        std::string value = common.ReadString(section, key, "");
        // "-1" and "?" are both missing markers in the lookups, so these keys are left out and
        // inheritance reaches the parent instead. PARENTCLASS and STATES are written separately
        // below.
        if (key == "PARENTCLASS" || key == "STATES" || Trim(value) == "-1" || Trim(value) == "?") continue;
        text += key + "=" + value + "\n";
    }
    // Four states are forced, so ReadSection always reads a hot state for a common section.
    text += "STATES=4\n";
    // Writing PARENTCLASS into the merged section lets ReadSection inherit from the parent chain
    // that was copied into the same text above.
    if (!parent.empty()) text += "PARENTCLASS=" + parent + "\n";
    // The merged INI holds only this section and its skin ancestors, so all lookups for the common
    // section resolve within it.
    TMemIniFile merged(text);
    TsGeneralData data = ReadSection(merged, section);
    // Text colours without a value anywhere are "none" here rather than black.
    auto none = [&](const char* key) { return LookUpInheritedValue(merged, section, key, "?") == "?"; };
    const char* const keys[2][4] = {{"TCLEFT", "TCTOP", "TCRIGHT", "TCBOTTOM"},
                                    {"HOTTCLEFT", "HOTTCTOP", "HOTTCRIGHT", "HOTTCBOTTOM"}};
    // The flat fields and the per-state fields are set together, so both forms agree on "none".
    std::uint32_t* flat[2][4] = {{&data.TCLeft, &data.TCTop, &data.TCRight, &data.TCBottom},
                                 {&data.HotTCLeft, &data.HotTCTop, &data.HotTCRight, &data.HotTCBottom}};
    // State 0 is normal and state 1 is hot. Both exist here, because STATES=4 forced the hot state
    // to be read.
    for (size_t state = 0; state < 2; ++state) {
        TsGenState& props = data.StateProps[state];
        std::uint32_t* inState[4] = {&props.TCLeft, &props.TCTop, &props.TCRight, &props.TCBottom};
        for (size_t side = 0; side < 4; ++side)
            if (none(keys[state][side])) *flat[state][side] = *inState[side] = 0xFFFFFFFFu;
    }
    // "-1" marks a common section with no parent; a named parent is stored upper-cased.
    data.ParentSection = parent.empty() ? "-1" : parent;
    return data;
}

}  // namespace

// Reads GLOBALINFO, then one record per skin section in INI order, then each Common section whose
// name no skin section already uses. Finally, it records every section's mask indexes.
void ReadSkinSections(const TsSkinReadContext& context, TsSkinTables& tables) {
    tables.Sections.clear();
    if (context.Ini == nullptr) return;
    const TMemIniFile& ini = *context.Ini;
    // ReadGlobalInfo sets SkinData.Version again from the same key, so it matches what the image
    // pass used.
    ReadGlobalInfo(ini, tables.SkinData);
    for (const std::string& section : ini.ReadSections()) tables.Sections.push_back(ReadSection(ini, section));
    // Common sections are appended after all skin sections, so skin records keep the indexes of
    // their INI order.
    if (context.Common != nullptr)
        for (const std::string& section : context.Common->ReadSections())
            if (GetSectionIndex(tables, section) < 0)
                tables.Sections.push_back(ReadCommonSection(ini, *context.Common, section));
    // Mask indexes point into Masks and Patterns, so they hold only while those lists stay as the
    // image and texture passes left them.
    SectionMaskIndexes(tables);
}

// Stores, for each section, the indexes that GetMaskIndex and GetTextureIndex find for its
// standard image keys. The section's own position is passed to both lookups.
void SectionMaskIndexes(TsSkinTables& tables) {
    for (size_t i = 0; i < tables.Sections.size(); ++i) {
        TsGeneralData& section = tables.Sections[i];
        // GLOBALINFO owns no borders or corner images, so its indexes keep whatever they already
        // held.
        if (section.SectionName == kGlobalInfo) continue;
        int index = static_cast<int>(i);
        const std::string& name = section.SectionName;
        section.BordersMaskIdx = GetMaskIndex(tables, index, name, "BORDERSMASK");
        section.ImgTopLeftIdx = GetMaskIndex(tables, index, name, "IMGTOPLEFT");
        section.ImgTopRightIdx = GetMaskIndex(tables, index, name, "IMGTOPRIGHT");
        section.ImgBottomLeftIdx = GetMaskIndex(tables, index, name, "IMGBTMLEFT");
        section.ImgBottomRightIdx = GetMaskIndex(tables, index, name, "IMGBTMRIGHT");
        section.PatternIdx = GetTextureIndex(tables, index, name, "PATTERN");
    }
}

// ---------------------------------------------------------------------------------------------
// Constant indexes

namespace {

std::int16_t Short(int value) {
    return static_cast<std::int16_t>(value);
}

}  // namespace

// Resets every constant index, then looks up the sections and masks that controls use most, so
// that painting can use stored numbers instead of searching by name.
void InitConstIndexes(TsSkinTables& tables) {
    TsSkinConstIndexes& c = tables.ConstData;
    // Assigning a fresh value first means a control section missing from this skin keeps the
    // struct's default index rather than one from an earlier skin.
    c = TsSkinConstIndexes{};
    auto section = [&](const char* name) { return GetSectionIndex(tables, name); };
    auto mask = [&](const char* sectionName, const char* key) {
        return GetMaskIndex(tables, section(sectionName), sectionName, key);
    };
    // GLOBALINFO glyphs are searched only among masks that GLOBALINFO owns itself
    // (FindOwnMaskIndex), with no inheritance involved.
    auto globalMask = [&](const char* key) { return Short(FindOwnMaskIndex(tables, kGlobalInfo, key)); };

    c.GlobalInfo = Short(section(kGlobalInfo));
    // The check, grip and border glyphs are looked up only when GLOBALINFO exists; otherwise they
    // keep their reset values.
    if (c.GlobalInfo >= 0) {
        c.ExBorderMask = globalMask("EXBORDER");
        const char* checks[9] = {"BOXCHECKED",  "BOXUNCHECKED", "BOXGRAYED",      "RADIOCHECKED", "RADIOUNCHECKED",
                                 "RADIOGRAYED", "SMALLCHECKED", "SMALLUNCHECKED", "SMALLGRAYED"};
        for (int i = 0; i < 9; ++i) c.CheckGlyph[i] = globalMask(checks[i]);
        c.GripImage = globalMask("GRIPIMAGE");
        c.GripHorz = globalMask("GRIPHORZ");
        c.GripVert = globalMask("GRIPVERT");
    }
    c.ComboBtnSection = section("COMBOBTN");
    // The combo button's borders come only from its own masks, while its patterns go through
    // GetTextureIndex with the section index.
    c.ComboBtnBorders = FindOwnMaskIndex(tables, "COMBOBTN", "BORDERSMASK");
    c.ComboBtnPattern = GetTextureIndex(tables, c.ComboBtnSection, "COMBOBTN", "PATTERN");
    c.ComboBtnHotPattern = GetTextureIndex(tables, c.ComboBtnSection, "COMBOBTN", "HOTPATTERN");
    c.ComboBoxGlyph = FindOwnMaskIndex(tables, "COMBOBOX", "GLYPHMASK");

    const char* tabs[4] = {"TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT"};
    for (int i = 0; i < 4; ++i) {
        c.TabSection[i] = Short(section(tabs[i]));
        // The mask lambda looks the section up again by name, so each lookup passes that section's
        // current index.
        c.TabBorders[i] = Short(mask(tabs[i], "BORDERSMASK"));
    }
    const char* buttons[4] = {"SCROLLBTNTOP", "SCROLLBTNBOTTOM", "SCROLLBTNLEFT", "SCROLLBTNRIGHT"};
    for (int i = 0; i < 4; ++i) {
        c.ScrollBtnSection[i] = Short(section(buttons[i]));
        c.ScrollBtnBorders[i] = Short(mask(buttons[i], "BORDERSMASK"));
        c.ScrollBtnPattern[i] = Short(mask(buttons[i], "PATTERN"));
        c.ScrollBtnHotPattern[i] = Short(mask(buttons[i], "HOTPATTERN"));
        c.ScrollBtnGlyph[i] = Short(mask(buttons[i], "GLYPHMASK"));
    }
    const char* sliders[2] = {"SCROLLSLIDERV", "SCROLLSLIDERH"};
    for (int i = 0; i < 2; ++i) {
        c.SliderSection[i] = Short(section(sliders[i]));
        c.SliderBorders[i] = Short(mask(sliders[i], "BORDERSMASK"));
        c.SliderGlyph[i] = Short(mask(sliders[i], "GLYPHMASK"));
    }
    c.SliderHPattern = Short(mask("SCROLLSLIDERH", "PATTERN"));
    c.SliderHHotPattern = Short(mask("SCROLLSLIDERH", "HOTPATTERN"));
    c.SliderVPattern = Short(mask("SCROLLSLIDERV", "PATTERN"));
    c.SliderVHotPattern = Short(mask("SCROLLSLIDERV", "HOTPATTERN"));
    const char* bars[4] = {"SCROLLBAR1H", "SCROLLBAR1V", "SCROLLBAR2H", "SCROLLBAR2V"};
    for (int i = 0; i < 4; ++i) {
        c.ScrollBarSection[i] = Short(section(bars[i]));
        c.ScrollBarBorders[i] = Short(mask(bars[i], "BORDERSMASK"));
        c.ScrollBarPattern[i] = Short(mask(bars[i], "PATTERN"));
        c.ScrollBarHotPattern[i] = Short(mask(bars[i], "HOTPATTERN"));
    }
    c.WebButtonSection = section("WEBBUTTON");
    // This recomputes every section's mask indexes over the same tables. It is the last step, run
    // after the constants are set.
    SectionMaskIndexes(tables);
}

// The passes must run in this order. Images reset Masks and set the version and master bitmap,
// textures append to Masks, sections index into both lists, and constants read the finished
// sections.
TsSkinTables ReadSkinTables(const TsSkinReadContext& context) {
    TsSkinTables tables;
    ReadSkinImages(context, tables);
    // Textures run second because they append small JPEG textures to the Masks that the image pass
    // just cleared and filled.
    ReadSkinPatterns(context, tables);
    // Sections run after both image passes, because their stored indexes point into Masks and
    // Patterns.
    ReadSkinSections(context, tables);
    // The constant indexes need the finished section list, since they look up sections and their
    // masks by name.
    InitConstIndexes(tables);
    return tables;
}

}  // namespace parch
