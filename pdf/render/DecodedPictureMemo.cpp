/*
 * Decodes an encoded picture, or gives back the picture already decoded from the same bytes. A
 * match is found by a hash of the bytes, then confirmed by comparing every byte. Inputs over
 * kMaxBytes, and pictures over kMaxPixels, skip the memo and go through the caller's scratch
 * pointer. Reaching either the picture-count bound or the pixel bound empties the memo before the
 * new picture is kept.
 */
#include "pdf/render/DecodedPictureMemo.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

namespace parch {

const AaImage* DecodedPictureMemo::Decode(const BYTE* data, std::size_t size, std::unique_ptr<AaImage>& scratch) {
    std::string error;
    if (size > kMaxBytes) {
        scratch = AaImage::Decode(data, size, error);
        return scratch.get();
    }
    const std::size_t hash = std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return entry.Hash == hash && entry.Bytes.size() == size &&
               std::equal(entry.Bytes.begin(), entry.Bytes.end(), data);
    });
    if (found != entries_.end()) return found->Picture.get();
    std::unique_ptr<AaImage> picture = AaImage::Decode(data, size, error);
    const std::int64_t pixels = picture ? std::int64_t{picture->Width()} * picture->Height() : 0;
    // Clearing here also frees pictures returned by earlier calls, so those pointers must no
    // longer be in use.
    if (entries_.size() >= kMaxPictures || pixels_ + pixels > kMaxPixels) {
        entries_.clear();
        pixels_ = 0;
    }
    if (pixels > kMaxPixels) {
        scratch = std::move(picture);
        return scratch.get();
    }
    pixels_ += pixels;
    entries_.push_back(Entry{hash, std::vector<BYTE>(data, data + size), std::move(picture)});
    return entries_.back().Picture.get();
}

}  // namespace parch
