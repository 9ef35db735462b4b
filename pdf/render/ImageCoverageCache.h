#pragma once
// Coverages of small stencil images (the glyph images of bitmap fonts), sampled onto device
// pixels once per picture, size and position within a pixel and painted again, moved by whole
// pixels, wherever the picture recurs: a page of such text shows a few dozen pictures thousands
// of times. Pictures are told apart by their values, compared whole, so values decoded anew at
// the same address are never taken for others.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "pdf/graphics/ScrivletImageSurface.h"
#include "platform/gdi/AntiAliasedGraphics.h"

namespace parch {

class ImageCoverageCache {
public:
    // Samples the values onto the device where the corners place them into a coverage; false
    // when they cannot be sampled so.
    using Make = std::function<bool(AaCoverage& coverage)>;

    // The coverage of the values placed on the corners (upper-left, upper-right, lower-left, in
    // device pixels) with the drawing settings `quality` stands for, made through `make` when
    // first asked for, and the whole pixels it is to be moved by; nullptr when it is to be drawn
    // otherwise: values larger than kMaxSide a side, corners beyond the device, a picture that
    // cannot be made, or the room used up.
    const AaCoverage* Coverage(const TPDFCoverageSamples& samples, AaPoint upperLeft, AaPoint upperRight,
                               AaPoint lowerLeft, std::uint32_t quality, const Make& make, int& dx, int& dy);
    // Forgets every coverage once together they take more than kMaxBytes. Coverages handed out
    // must no longer be in use.
    void Trim();

    static constexpr int kMaxSide = kCoverageSamplesMaxSide;
    static constexpr std::size_t kMaxBytes = std::size_t{4} << 20;

private:
    struct Entry {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> values;  // rows of `width`, top first
        // The sides (upper-right and lower-left less upper-left), the upper-left corner's place
        // within its pixel, and the settings.
        double sides[4] = {};
        double fraction[2] = {};
        std::uint32_t quality = 0;
        // The whole pixel of the upper-left corner the coverage was made at.
        int originX = 0;
        int originY = 0;
        bool drawn = false;  // false: the picture cannot be sampled and is drawn otherwise
        AaCoverage coverage;
    };

    // By the hash of their values.
    std::unordered_multimap<std::size_t, Entry> entries_;
    std::size_t bytes_ = 0;
};

}  // namespace parch
