/*
 * Looks up, or makes, the coverage picture of a glyph outline. The key is the shape's serial and
 * command count, the matrix's linear part, and the quarter-pixel rest of its origin. The caller's
 * draw callback makes a picture only on the first request for a key. The origin's whole pixels
 * come back through dx and dy, and the caller moves the picture by them. Trim empties the map once
 * the counted bytes pass the bound.
 */
#include "pdf/render/GlyphPictureCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/graphics/ScrivletGenericCanvas.h"

namespace parch {

namespace {

// Origins farther out than this are drawn as paths: their whole pixels would not fit an int.
constexpr double kMaxOrigin = 1e6;

// Mixes one 64-bit value into the seed; KeyHash chains it over every key field, so that a change
// in any field changes the hash.
std::size_t HashBits(std::size_t seed, std::uint64_t bits) {
    return seed ^ (bits + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

// Copies the double's bytes instead of converting it to an integer, so every fraction bit reaches
// the hash.
std::uint64_t BitsOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The whole pixel at or below v and the quarter of a pixel nearest to its rest (0..3), the
// next whole pixel taking a rest that rounds up to four quarters.
void SplitQuarters(double v, int& whole, int& quarter) {
    // Example: v = 2.9 gives a floor of 2 and a rest of 0.9, which rounds to 4 quarters, so whole
    // becomes 3 and quarter 0; v = -0.3 gives whole -1 and quarter 3, from a rest of 0.7.
    const double floor = std::floor(v);
    whole = static_cast<int>(floor);
    quarter = static_cast<int>(std::lround((v - floor) * 4));
    if (quarter == 4) {
        ++whole;
        quarter = 0;
    }
}

}  // namespace

bool GlyphPictureCache::Key::operator==(const Key& other) const {
    return serial == other.serial && commands == other.commands && a == other.a && b == other.b && c == other.c && d == other.d &&
           quarterX == other.quarterX && quarterY == other.quarterY;
}

std::size_t GlyphPictureCache::KeyHash::operator()(const Key& key) const {
    std::size_t seed = HashBits(std::hash<std::uint64_t>()(key.serial), static_cast<std::uint64_t>(key.commands));
    for (double v : {key.a, key.b, key.c, key.d}) seed = HashBits(seed, BitsOf(v));
    seed = HashBits(seed, static_cast<std::uint64_t>(key.quarterX));
    return HashBits(seed, static_cast<std::uint64_t>(key.quarterY));
}

const AaCoverage* GlyphPictureCache::Picture(const TPDFGenericShape& shape, const TPDFMatrix& matrix, const Draw& draw,
                                             int& dx, int& dy, GlyphRows rows) {
    for (double v : {matrix.a, matrix.b, matrix.c, matrix.d})
        if (!std::isfinite(v)) return nullptr;
    // Written negated so that a NaN origin also fails the test and the glyph is drawn as a path.
    if (!(std::fabs(matrix.e) < kMaxOrigin && std::fabs(matrix.f) < kMaxOrigin)) return nullptr;
    // quarterY starts at -1 so that a whole-row picture never shares a key with a quarter-row
    // picture at quarter 0.
    Key key{shape.Serial(), shape.Count(), matrix.a, matrix.b, matrix.c, matrix.d, 0, -1};
    SplitQuarters(matrix.e, dx, key.quarterX);
    if (rows == GlyphRows::Quarter)
        SplitQuarters(matrix.f, dy, key.quarterY);
    else
        dy = static_cast<int>(std::floor(matrix.f));
    auto found = pictures_.find(key);
    if (found == pictures_.end()) {
        // Once the room is used up, unseen glyphs are drawn as paths, while pictures already kept
        // are still served until Trim.
        if (bytes_ >= kMaxBytes) return nullptr;
        Entry entry;
        // The picture is drawn translated only by the quarter rest, and the whole pixels go back
        // as dx and dy; for a whole-row picture max(-1, 0) makes the vertical rest 0.
        const TPDFMatrix atQuarter{matrix.a, matrix.b, matrix.c, matrix.d, key.quarterX / 4.0,
                                   std::max(key.quarterY, 0) / 4.0};
        entry.drawn = draw(atQuarter, entry.coverage);
        bytes_ += entry.coverage.values.size() + sizeof(Entry);
        found = pictures_.emplace(key, std::move(entry)).first;
    }
    return found->second.drawn ? &found->second.coverage : nullptr;
}

void GlyphPictureCache::Trim() {
    if (bytes_ <= kMaxBytes) return;
    pictures_.clear();
    bytes_ = 0;
}

}  // namespace parch
