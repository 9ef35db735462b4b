/*
 * Two colour-management helpers. The first walks a PNG file's chunks up to its image data and
 * inflates the profile of the first iCCP chunk, within a size cap. The second opens such a profile
 * with Little CMS and builds a transform from its grey or RGB space into sRGB. It then runs each
 * row of a decoded picture through that transform, keeps each pixel's alpha, and writes
 * premultiplied pixels into the caller's buffer. The second takes the first's result, and an empty
 * profile makes it give nullptr.
 */
#include "pdf/render/PictureColourProfile.h"

#include <lcms2.h>

#include <array>

#include "pdf/core/ScrivletFilters.h"

namespace parch {

namespace {

constexpr std::string_view kPictureColourPngSignature = "\x89PNG\r\n\x1a\n";
// Profiles run to some kilobytes; a larger inflated one is a damaged or hostile file.
constexpr std::size_t kPictureColourMaxProfile = std::size_t{4} << 20;

// Reads at most the first four bytes, most significant first; fewer bytes give a smaller value
// rather than failing. Example: bytes 00 00 01 0D read as 269.
std::uint32_t PictureColourBigEndian32(std::string_view bytes) {
    std::uint32_t value = 0;
    for (char c : bytes.substr(0, 4)) value = value << 8 | static_cast<std::uint8_t>(c);
    return value;
}

// Deleters that let unique_ptr close the Little CMS handles on every return path.
struct PictureColourProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct PictureColourTransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};

}  // namespace

// The chunks before the image data: "iCCP" holds a name, its ending zero, the compression
// method and the deflated profile.
std::string PngEmbeddedProfile(std::string_view file) {
    if (!file.starts_with(kPictureColourPngSignature)) return {};
    std::size_t at = kPictureColourPngSignature.size();
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the step of
    // 12 plus the length.
    while (at + 8 <= file.size()) {
        const std::uint32_t length = PictureColourBigEndian32(file.substr(at));
        const std::string_view type = file.substr(at + 4, 4);
        // The search stops at image data, where no profile is read. Since at + 8 <= size inside
        // the loop, the subtraction cannot wrap, and a length that runs past the file ends the
        // search.
        if (type == "IDAT" || length > file.size() - at - 8) return {};
        const std::string_view data = file.substr(at + 8, length);
        if (type == "iCCP") {
            const std::size_t nameEnd = data.find('\0');
            // After the name's ending zero comes the compression method, and only 0 is accepted;
            // the deflated profile starts two bytes after that zero.
            if (nameEnd == std::string_view::npos || nameEnd + 2 > data.size() || data[nameEnd + 1] != 0) return {};
            return FlateDecompressStr(data.substr(nameEnd + 2), kPictureColourMaxProfile);
        }
        at += std::size_t{12} + length;
    }
    return {};
}

std::unique_ptr<AaImage> PictureInSRGB(const AaImage& picture, const std::string& profile,
                                       std::vector<std::uint32_t>& pixels) {
    if (profile.empty()) return nullptr;
    std::unique_ptr<void, PictureColourProfileCloser> source(
        cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())));
    if (!source) return nullptr;
    const cmsColorSpaceSignature space = cmsGetColorSpace(source.get());
    // Any space other than grey or RGB gives nullptr, which leaves the picture as it is.
    if (space != cmsSigGrayData && space != cmsSigRgbData) return nullptr;
    const bool grey = space == cmsSigGrayData;
    std::unique_ptr<void, PictureColourProfileCloser> srgb(cmsCreate_sRGBProfile());
    std::unique_ptr<void, PictureColourTransformDeleter> transform(cmsCreateTransform(
        source.get(), grey ? TYPE_GRAY_8 : TYPE_RGB_8, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0));
    if (!transform) return nullptr;
    const int width = picture.Width(), height = picture.Height();
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // Both buffers hold three bytes per pixel. A grey source fills only the first width bytes of
    // in, one per pixel, each taken from the pixel's red channel.
    std::vector<std::uint8_t> in(3 * static_cast<std::size_t>(width)), out(in.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t argb = picture.Pixel(x, y);
            const std::array<std::uint8_t, 3> rgb = {static_cast<std::uint8_t>(argb >> 16),
                                                     static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb)};
            if (grey)
                in[static_cast<std::size_t>(x)] = rgb[0];
            else
                std::copy(rgb.begin(), rgb.end(), in.begin() + 3 * x);
        }
        // Converts one whole row per call.
        cmsDoTransform(transform.get(), in.data(), out.data(), static_cast<cmsUInt32Number>(width));
        for (int x = 0; x < width; ++x) {
            // The transform sees colour only, so each pixel's alpha is read back from the source
            // and joined to the converted colour before premultiplying.
            const std::uint32_t alpha = picture.Pixel(x, y) & 0xFF000000u;
            const std::uint32_t argb = alpha | std::uint32_t{out[3 * x]} << 16 | std::uint32_t{out[3 * x + 1]} << 8 |
                                       out[3 * x + 2];
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                AaPremultiply(argb);
        }
    }
    return AaImage::OverPixels(pixels.data(), width, height);
}

}  // namespace parch
