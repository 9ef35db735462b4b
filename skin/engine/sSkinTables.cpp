/*
 * Resolves look-ups in a loaded skin's tables: sections by name; mask, texture and pattern entries
 * by section and key, falling back through the PARENTCLASS chain; and the geometry of a mask
 * entry. Each chained finder passes a one-section search to SearchSectionChain, which tries the
 * named section, then its ParentSection, and stops at the first hit, an unknown section, a name
 * already visited or kMaxParentDepth steps. Frame width and band height divide the source
 * rectangle. Border widths fall back from the entry's own width to the common width to the whole
 * span, and ScanMaskCorners tests the corner blocks of frame 0 for the key colour.
 */
#include "skin/engine/sSkinTables.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

namespace parch {

namespace {

// Walks the section and its PARENTCLASS chain until the search answers; each section once.
int SearchSectionChain(const TsSkinTables& tables, int sectionIndex, std::string_view sectionName,
                       const std::function<int(std::string_view)>& searchOne) {
    // Names already searched; a parent that names one of them ends the walk with -1 at once. For A
    // whose parent is B whose parent is A, the walk searches A and B, then finds A in the list and
    // stops.
    std::vector<std::string> visited;
    std::string name(sectionName);
    int index = sectionIndex;
    for (int depth = 0; depth < kMaxParentDepth; ++depth) {
        // GetSectionIndex gives -1 for a parent name not in the table, so a chain that names a
        // missing section ends here with -1.
        if (index < 0 || index >= static_cast<int>(tables.Sections.size()) || name.empty()) return -1;
        int found = searchOne(name);
        if (found >= 0) return found;
        visited.push_back(name);
        const std::string& parent = tables.Sections[static_cast<size_t>(index)].ParentSection;
        if (parent.empty() || std::find(visited.begin(), visited.end(), parent) != visited.end()) return -1;
        name = parent;
        // The index follows the name so that the next turn checks the parent exists and reads its
        // own ParentSection.
        index = GetSectionIndex(tables, name);
    }
    return -1;
}

int FindMaskEntry(const TsSkinTables& tables, std::string_view sectionName, std::string_view propName,
                  bool texturesOnly) {
    for (size_t i = 0; i < tables.Masks.size(); ++i) {
        const TsMaskData& mask = tables.Masks[i];
        // Skipping other image kinds here means a non-texture entry in the own section cannot hide
        // a texture further up the chain.
        if (texturesOnly && mask.ImageKind != ikTexture) continue;
        // Table order decides between duplicates: the first entry of the section and key wins.
        if (mask.SectionName == sectionName && mask.KeyName == propName) return static_cast<int>(i);
    }
    return -1;
}

bool IsKeyColour(const BYTE* pixel) {
    // The fourth byte is not read, so a key-coloured pixel counts whatever its alpha.
    return pixel[0] == 0xFF && pixel[1] == 0 && pixel[2] == 0xFF;
}

// The block is cut to the bitmap; a zero or negative width or height gives an empty loop. Pixels
// are read four bytes apart, so the bitmap must be 32-bit, which ScanMaskCorners checks first.
bool BlockHasKeyColour(TBitmap& bitmap, int left, int width, int top, int height) {
    int right = std::min(left + width, bitmap.Width() - 1);
    int bottom = std::min(top + height, bitmap.Height() - 1);
    for (int y = std::max(top, 0); y < bottom; ++y) {
        const BYTE* row = bitmap.ScanLine(y);
        for (int x = std::max(left, 0); x < right; ++x)
            if (IsKeyColour(row + x * 4)) return true;
    }
    return false;
}

}  // namespace

// A linear scan for an exact name match; the first section of that name wins, and -1 means none.
int GetSectionIndex(const TsSkinTables& tables, std::string_view name) {
    for (size_t i = 0; i < tables.Sections.size(); ++i)
        if (tables.Sections[i].SectionName == name) return static_cast<int>(i);
    return -1;
}

int GetMaskIndex(const TsSkinTables& tables, int sectionIndex, std::string_view sectionName,
                 std::string_view propName) {
    return SearchSectionChain(tables, sectionIndex, sectionName,
                              [&](std::string_view name) { return FindMaskEntry(tables, name, propName, false); });
}

// Only the section itself is searched, with no PARENTCLASS fallback, and an empty section name
// never matches.
int FindOwnMaskIndex(const TsSkinTables& tables, std::string_view sectionName, std::string_view propName) {
    if (sectionName.empty()) return -1;
    return FindMaskEntry(tables, sectionName, propName, false);
}

int GetTextureIndex(const TsSkinTables& tables, int sectionIndex, std::string_view sectionName,
                    std::string_view propName) {
    // An empty mask table answers -1 without walking the chain.
    if (tables.Masks.empty()) return -1;
    return SearchSectionChain(tables, sectionIndex, sectionName,
                              [&](std::string_view name) { return FindMaskEntry(tables, name, propName, true); });
}

int GetPatternIndex(const TsSkinTables& tables, int sectionIndex, std::string_view sectionName,
                    std::string_view propName) {
    if (tables.Patterns.empty()) return -1;
    return SearchSectionChain(tables, sectionIndex, sectionName, [&](std::string_view name) {
        for (size_t i = 0; i < tables.Patterns.size(); ++i)
            if (tables.Patterns[i].SectionName == name && tables.Patterns[i].KeyName == propName)
                return static_cast<int>(i);
        return -1;
    });
}

bool IsValidMaskIndex(const TsSkinTables& tables, int index) {
    return index >= 0 && index < static_cast<int>(tables.Masks.size());
}

bool IsValidSectionIndex(const TsSkinTables& tables, int index) {
    return index >= 0 && index < static_cast<int>(tables.Sections.size());
}

namespace {

// A span of the source rectangle divided in parts, in 64 bits so a hostile rectangle cannot
// overflow, saturated to int.
int SpanPart(std::int64_t from, std::int64_t to, std::int64_t parts) {
    // Integer division truncates toward zero: left 10, right 110 in 4 frames gives 25; a reversed
    // rectangle gives a negative part.
    const std::int64_t part = (to - from) / parts;
    return static_cast<int>(
        std::clamp<std::int64_t>(part, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

int MaskFrameWidth(const TsMaskData& mask) {
    // No frames gives 0 rather than a division by zero.
    if (mask.FrameCount <= 0) return 0;
    return SpanPart(mask.SourceRect.left, mask.SourceRect.right, mask.FrameCount);
}

int MaskStateHeight(const TsMaskData& mask) {
    if (mask.ExtraBands < 0) return 0;
    // ExtraBands counts the bands beyond the first: top 0, bottom 60, ExtraBands 2 gives 3 bands
    // of 20. The sum is made in 64 bits so the largest int cannot overflow.
    return SpanPart(mask.SourceRect.top, mask.SourceRect.bottom, std::int64_t{mask.ExtraBands} + 1);
}

namespace {

// With own 0, CommonBorderWidth 5 and a frame of 25, the answer is 5; with both at 0 it is 25.
int BorderWidthOf(const TsMaskData& mask, std::int16_t own, int whole) {
    if (own > 0) return own;
    if (mask.CommonBorderWidth > 0) return mask.CommonBorderWidth;
    return whole;
}

}  // namespace

int LeftBorderWidth(TsSkinTables& tables, int index) {
    TsMaskData& mask = tables.Masks[static_cast<size_t>(index)];
    // A zero FrameCount is written back into the table as 1, so this and every later
    // MaskFrameWidth of the entry divide by one frame; that write is why this function takes the
    // tables non-const.
    if (mask.FrameCount == 0) mask.FrameCount = 1;
    return BorderWidthOf(mask, mask.LeftWidth, MaskFrameWidth(mask));
}

int TopBorderWidth(const TsSkinTables& tables, int index) {
    const TsMaskData& mask = tables.Masks[static_cast<size_t>(index)];
    return BorderWidthOf(mask, mask.TopWidth, MaskStateHeight(mask));
}

int RightBorderWidth(const TsSkinTables& tables, int index) {
    const TsMaskData& mask = tables.Masks[static_cast<size_t>(index)];
    return BorderWidthOf(mask, mask.RightWidth, MaskFrameWidth(mask));
}

int BottomBorderWidth(const TsSkinTables& tables, int index) {
    const TsMaskData& mask = tables.Masks[static_cast<size_t>(index)];
    return BorderWidthOf(mask, mask.BottomWidth, MaskStateHeight(mask));
}

std::int16_t ScanMaskCorners(const TsMaskData& mask, TBitmap* masterBitmap) {
    // This entry is answered without reading any pixel.
    if (mask.SectionName == "BUTTON_HUGE" && mask.KeyName == "BORDERSMASK") return 2;
    // The entry's own Picture wins over the master bitmap.
    TBitmap* bitmap = mask.Picture ? mask.Picture.get() : masterBitmap;
    if (bitmap == nullptr || bitmap->Empty() || bitmap->PixelFormat() != pf32bit) return 0;
    const RECT& r = mask.SourceRect;
    // The right and bottom blocks end where frame 0 and band 0 end: left 0, frame width 30,
    // RightWidth 6 gives a right block from 24.
    int rightStart = r.left + MaskFrameWidth(mask) - mask.RightWidth;
    int bottomStart = r.top + MaskStateHeight(mask) - mask.BottomWidth;
    bool found = BlockHasKeyColour(*bitmap, r.left, mask.LeftWidth, r.top, mask.TopWidth) ||
                 BlockHasKeyColour(*bitmap, rightStart, mask.RightWidth, r.top, mask.TopWidth) ||
                 BlockHasKeyColour(*bitmap, r.left, mask.LeftWidth, bottomStart, mask.BottomWidth) ||
                 BlockHasKeyColour(*bitmap, rightStart, mask.RightWidth, bottomStart, mask.BottomWidth);
    return found ? 1 : 0;
}

}  // namespace parch
