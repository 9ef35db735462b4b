#pragma once
// Small encoded pictures decoded once and drawn again from their pixels: a Type 3 font's glyphs
// are images, drawn thousands of times a page from the same few encoded pictures, and decoding
// each drawing's picture again cost more than drawing it. Pictures are told apart by their
// bytes, compared whole, so a picture encoded anew at the same address is never taken for
// another.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/AntiAliasedGraphics.h"

namespace parch {

class DecodedPictureMemo {
public:
    // The picture the bytes encode, decoded when they are first seen (nullptr when they encode
    // none). Pictures of more than kMaxBytes are decoded each time into `scratch`, which then
    // holds the answer, and not kept.
    const AaImage* Decode(const BYTE* data, std::size_t size, std::unique_ptr<AaImage>& scratch);

    static constexpr std::size_t kMaxBytes = 16 * 1024;
    static constexpr std::size_t kMaxPictures = 512;
    // Pixels kept in all (4 MB): beyond them every picture is forgotten, so that the memo adds
    // little to a page's peak memory.
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 20;

private:
    struct Entry {
        std::size_t Hash;
        std::vector<BYTE> Bytes;
        std::unique_ptr<AaImage> Picture;  // nullptr: the bytes encode no picture
    };

    std::vector<Entry> entries_;
    std::int64_t pixels_ = 0;
};

}  // namespace parch
