#pragma once
// Colour-managed pictures: the colour profile a PNG file embeds (its iCCP chunk), and a decoded
// picture's colours taken through such a profile into sRGB, as a colour-managed load of the
// picture gives them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/AntiAliasedGraphics.h"

namespace parch {

// The profile's bytes; empty when the file is not a PNG or embeds no profile that inflates.
std::string PngEmbeddedProfile(std::string_view file);

// The picture with its colours taken through a grey or RGB profile into sRGB, over `pixels`,
// which the caller keeps while the result lives; nullptr when the profile cannot be read or
// describes other colours (the picture then stands as it is).
std::unique_ptr<AaImage> PictureInSRGB(const AaImage& picture, const std::string& profile,
                                       std::vector<std::uint32_t>& pixels);

}  // namespace parch
