#pragma once
// Coverage pictures of glyph outlines, made once per outline, size, slant and quarter-pixel
// position across and painted again wherever the glyph recurs: a page of text shows a few dozen
// glyphs thousands of times, and scan-converting each outline anew is most of its cost. Across,
// a glyph lands within an eighth of a pixel of where its path would; down, its origin sits on
// the pixel row at or above it, as pdftoppm places glyphs: the baselines, x-heights and
// cap-heights of a line fall on the same rows wherever the line lies, instead of a line being
// blurred over two rows by its fraction of a pixel.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "pdf/graphics/ScrivletMatrix.h"
#include "platform/gdi/AntiAliasedGraphics.h"

namespace parch {

class TPDFGenericShape;

// Where a picture may be placed down the page: on the pixel row at or above the glyph's origin
// (text, whose lines then keep their rows), or within an eighth of a pixel of it, as across
// (Type 3 glyphs, drawings as often as letters, whose rows must not drift apart from the paths
// and images around them).
enum class GlyphRows : std::uint8_t { Whole, Quarter };

class GlyphPictureCache {
public:
    // Draws the outline through the matrix into a coverage; false when it cannot be pictured.
    using Draw = std::function<bool(const TPDFMatrix& matrix, AaCoverage& coverage)>;

    // The picture of the shape placed by the matrix, made through `draw` when first asked for,
    // and the whole pixels it is to be moved by; nullptr when the glyph is to be drawn as a
    // path: a matrix beyond the device, a glyph larger than kMaxSide, or the room used up.
    // Shapes are told apart by their serial numbers and command counts, never by address: a
    // shape freed while the cache lives (a font's outline cache makes room) may leave its
    // address to another glyph's shape, and a shape grown after it was pictured has more
    // commands.
    const AaCoverage* Picture(const TPDFGenericShape& shape, const TPDFMatrix& matrix, const Draw& draw, int& dx,
                              int& dy, GlyphRows rows = GlyphRows::Whole);
    // Forgets every picture once together they take more than kMaxBytes. Pictures handed out
    // must no longer be in use.
    void Trim();

    static constexpr int kMaxSide = 256;
    static constexpr std::size_t kMaxBytes = std::size_t{4} << 20;

private:
    struct Key {
        std::uint64_t serial;
        int commands;
        double a, b, c, d;
        int quarterX;
        int quarterY;  // -1 for pictures placed on whole rows
        bool operator==(const Key& other) const;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Entry {
        bool drawn = false;  // false: the glyph cannot be pictured and is drawn as a path
        AaCoverage coverage;
    };

    std::unordered_map<Key, Entry, KeyHash> pictures_;
    std::size_t bytes_ = 0;
};

}  // namespace parch
