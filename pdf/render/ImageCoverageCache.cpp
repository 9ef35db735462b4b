/*
 * Keeps the sampled coverages of small stencil images in a multimap keyed by an FNV-1a hash of
 * their values. Coverage looks for an entry whose size, quality, sides, sub-pixel placement and
 * copied values all match the request. When none matches, it copies the values and asks the
 * caller's make callback for a new coverage. Each entry remembers the whole pixel it was made at,
 * so a recurring picture comes back with the whole-pixel offset to move it by. Trim empties
 * everything once the counted bytes exceed the bound.
 */
#include "pdf/render/ImageCoverageCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace parch {

namespace {

// Corners farther out than this are drawn otherwise: their whole pixels would not fit an int.
constexpr double kMaxCoverageOrigin = 1e6;

std::size_t CoverageValuesHash(const TPDFCoverageSamples& samples) {
    // FNV-1a over the rows, which need not lie next to each other.
    std::size_t hash = 1469598103934665603ull;
    for (int y = 0; y < samples.Height; ++y) {
        // Rows step by Stride, which may exceed Width; only the first Width bytes of each row are
        // hashed.
        const std::uint8_t* row = samples.Values + y * samples.Stride;
        for (int x = 0; x < samples.Width; ++x) hash = (hash ^ row[x]) * 1099511628211ull;
    }
    return hash;
}

// The kept values are packed rows of Width bytes, while the samples' rows step by Stride, so the
// two are compared row by row.
bool SameCoverageValues(const std::vector<std::uint8_t>& kept, const TPDFCoverageSamples& samples) {
    for (int y = 0; y < samples.Height; ++y)
        if (std::memcmp(kept.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(samples.Width),
                        samples.Values + y * samples.Stride, static_cast<std::size_t>(samples.Width)) != 0)
            return false;
    return true;
}

}  // namespace

const AaCoverage* ImageCoverageCache::Coverage(const TPDFCoverageSamples& samples, AaPoint upperLeft,
                                               AaPoint upperRight, AaPoint lowerLeft, std::uint32_t quality,
                                               const Make& make, int& dx, int& dy) {
    // Checked before hashing, so the hash and the copies never walk more than kMaxSide squared
    // bytes.
    if (!samples.Values || samples.Width <= 0 || samples.Height <= 0 || samples.Width > kMaxSide ||
        samples.Height > kMaxSide)
        return nullptr;
    // Written negated so that a NaN corner is refused as well.
    for (const AaPoint& p : {upperLeft, upperRight, lowerLeft})
        if (!(std::fabs(p.x) < kMaxCoverageOrigin && std::fabs(p.y) < kMaxCoverageOrigin)) return nullptr;
    // Example: an upper-left corner at (10.25, -3.5) gives whole pixels (10, -4) and fraction
    // (0.25, 0.5); the same picture later at (12.25, 0.5) matches that entry and comes back with
    // dx 2, dy 4.
    const double wholeX = std::floor(upperLeft.x), wholeY = std::floor(upperLeft.y);
    // The sides are compared exactly, so a picture scaled or turned in any way makes a new entry.
    const double sides[4] = {upperRight.x - upperLeft.x, upperRight.y - upperLeft.y, lowerLeft.x - upperLeft.x,
                             lowerLeft.y - upperLeft.y};
    const double fraction[2] = {upperLeft.x - wholeX, upperLeft.y - wholeY};
    const std::size_t hash = CoverageValuesHash(samples);
    // Values that share a hash share this range, and every candidate in it is checked in full.
    const auto [first, last] = entries_.equal_range(hash);
    auto found = std::find_if(first, last, [&](const auto& kept) {
        const Entry& entry = kept.second;
        return entry.width == samples.Width && entry.height == samples.Height && entry.quality == quality &&
               std::equal(sides, sides + 4, entry.sides) && std::equal(fraction, fraction + 2, entry.fraction) &&
               SameCoverageValues(entry.values, samples);
    });
    if (found == last) {
        // With the room used up, only coverages already kept are served; everything else is drawn
        // otherwise.
        if (bytes_ >= kMaxBytes) return nullptr;
        Entry entry;
        entry.width = samples.Width;
        entry.height = samples.Height;
        entry.values.resize(static_cast<std::size_t>(samples.Width) * static_cast<std::size_t>(samples.Height));
        for (int y = 0; y < samples.Height; ++y)
            std::memcpy(entry.values.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(samples.Width),
                        samples.Values + y * samples.Stride, static_cast<std::size_t>(samples.Width));
        std::copy(sides, sides + 4, entry.sides);
        std::copy(fraction, fraction + 2, entry.fraction);
        entry.quality = quality;
        entry.originX = static_cast<int>(wholeX);
        entry.originY = static_cast<int>(wholeY);
        // The entry is kept even when make fails, so a picture that cannot be sampled is not tried
        // again before Trim.
        entry.drawn = make(entry.coverage);
        // Counts both the copied values and the coverage's own values toward the bound that Trim
        // checks.
        bytes_ += entry.values.size() + entry.coverage.values.size() + sizeof(Entry);
        found = entries_.emplace(hash, std::move(entry));
    }
    const Entry& entry = found->second;
    // The difference between the request's whole pixel and the whole pixel the coverage was made
    // at.
    dx = static_cast<int>(wholeX) - entry.originX;
    dy = static_cast<int>(wholeY) - entry.originY;
    return entry.drawn ? &entry.coverage : nullptr;
}

void ImageCoverageCache::Trim() {
    if (bytes_ <= kMaxBytes) return;
    entries_.clear();
    bytes_ = 0;
}

}  // namespace parch
