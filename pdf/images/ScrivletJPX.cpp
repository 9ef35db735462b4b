/*
 * Reads JPEG 2000 data, either JP2 boxes or a raw codestream, into TJpeg2000Bitmap and writes
 * bitmaps back as JP2 files, using OpenJPEG over in-memory stream callbacks. Loading picks the
 * format by signature and reads the header. It refuses headers whose announced image is too large,
 * or whose present tiles cannot fill enough of it, and only then decodes. Each component is then
 * mapped to a pixel byte and its samples turned into bytes, in one interleaved pass when every
 * component is at full resolution and component by component otherwise. Saving copies the bitmap's
 * bytes into component planes and encodes them at a rate derived from Quality. The file extensions
 * are registered with TPicture during static initialisation.
 */
#include "pdf/images/ScrivletJPX.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/Streams.h"
#include "framework/graphics/Picture.h"
#include "pdf/images/ScrivletBitmapAccess.h"
#include "pdf/images/ScrivletImageLimits.h"

namespace parch {

namespace {

constexpr const char* kUnknownType = "Unknown JPEG 2000 file type";
constexpr const char* kDecodingFailed = "JPEG 2000 image decoding failed";
constexpr const char* kNoImageStruct = "Failed to create JPEG 2000 image struct for saving";
constexpr const char* kEncodingFailed = "JPEG 2000 image encoding failed";

// Bytes of decoded samples an image may take whatever part of it its data covers.
constexpr std::int64_t kUnfilledAllowance = std::int64_t{64} << 20;

// Resolution levels of saved files, fewer for small pictures (each level halves the size).
constexpr int kSavedResolutions = 6;

// These deleters let unique_ptr release OpenJPEG objects on every exit, including the throws in
// LoadFromStream and SaveToStream.
struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleter>;
using StreamPtr = std::unique_ptr<opj_stream_t, StreamDeleter>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageDeleter>;

// Reads count bytes from at as one big-endian number. Callers check that the bytes lie inside the
// view. Example: bytes 01 02 give 258.
std::uint64_t BigEndian(std::string_view bytes, std::size_t at, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// --- Memory streams ---------------------------------------------------------------------------

struct MemorySource {
    // A borrowed view of the input. position is the read offset shared by the read, skip and seek
    // callbacks.
    const std::uint8_t* data;
    std::uint64_t size;
    std::uint64_t position = 0;
};

OPJ_SIZE_T ReadSource(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* source = static_cast<MemorySource*>(user);
    // At or past the end, (OPJ_SIZE_T)-1 tells OpenJPEG there is nothing more to read. Otherwise a
    // read is short only at the end of the data.
    if (source->position >= source->size) return static_cast<OPJ_SIZE_T>(-1);
    const std::uint64_t n = std::min<std::uint64_t>(count, source->size - source->position);
    std::memcpy(buffer, source->data + source->position, n);
    source->position += n;
    return n;
}

OPJ_OFF_T SkipSource(OPJ_OFF_T count, void* user) {
    auto* source = static_cast<MemorySource*>(user);
    // A skip is clamped to [0, size], and the distance actually moved is returned. Example: size
    // 100, position 90, count 30 moves 10.
    const auto target = std::clamp<std::int64_t>(static_cast<std::int64_t>(source->position) + count, 0,
                                                 static_cast<std::int64_t>(source->size));
    const OPJ_OFF_T moved = target - static_cast<std::int64_t>(source->position);
    source->position = static_cast<std::uint64_t>(target);
    return moved;
}

OPJ_BOOL SeekSource(OPJ_OFF_T offset, void* user) {
    auto* source = static_cast<MemorySource*>(user);
    // Seeking to size itself, the end, is allowed. A negative offset or one beyond the end fails
    // and leaves the position as it was.
    if (offset < 0 || static_cast<std::uint64_t>(offset) > source->size) return OPJ_FALSE;
    source->position = static_cast<std::uint64_t>(offset);
    return OPJ_TRUE;
}

StreamPtr SourceStream(MemorySource& source) {
    StreamPtr stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream) return nullptr;
    // The stream keeps a pointer to source, so source must outlive it. No free function is given,
    // because the caller owns source.
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    // The length tells OpenJPEG where the input ends.
    opj_stream_set_user_data_length(stream.get(), source.size);
    opj_stream_set_read_function(stream.get(), ReadSource);
    opj_stream_set_skip_function(stream.get(), SkipSource);
    opj_stream_set_seek_function(stream.get(), SeekSource);
    return stream;
}

struct MemoryTarget {
    std::string bytes;
    std::uint64_t position = 0;
};

OPJ_SIZE_T WriteTarget(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* target = static_cast<MemoryTarget*>(user);
    // Writes past the current end grow the buffer. A gap left by an earlier skip or seek becomes
    // zero bytes.
    if (target->position + count > target->bytes.size()) target->bytes.resize(target->position + count);
    std::memcpy(target->bytes.data() + target->position, buffer, count);
    target->position += count;
    return count;
}

OPJ_OFF_T SkipTarget(OPJ_OFF_T count, void* user) {
    auto* target = static_cast<MemoryTarget*>(user);
    const std::int64_t position = static_cast<std::int64_t>(target->position) + count;
    // A skip before the start fails with -1. Skips forward beyond the end are allowed, and the
    // next write fills the gap.
    if (position < 0) return -1;
    target->position = static_cast<std::uint64_t>(position);
    return count;
}

OPJ_BOOL SeekTarget(OPJ_OFF_T offset, void* user) {
    auto* target = static_cast<MemoryTarget*>(user);
    if (offset < 0) return OPJ_FALSE;
    target->position = static_cast<std::uint64_t>(offset);
    return OPJ_TRUE;
}

StreamPtr TargetStream(MemoryTarget& target) {
    // OPJ_FALSE makes this an output stream, and only write, skip and seek callbacks are set.
    StreamPtr stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
    if (!stream) return nullptr;
    opj_stream_set_user_data(stream.get(), &target, nullptr);
    opj_stream_set_write_function(stream.get(), WriteTarget);
    opj_stream_set_skip_function(stream.get(), SkipTarget);
    opj_stream_set_seek_function(stream.get(), SeekTarget);
    return stream;
}

// --- Loading ----------------------------------------------------------------------------------

// The byte of the pixel a component goes to (blue 0, green 1, red 2, opacity 3); -1 for none.
// OpenJPEG applies a channel-definition box itself: colour components come back in association
// order and opacity components are marked. Colour components are then placed by their order
// among the colour components, the first in the highest byte (red, or cyan for four), so that a
// header naming a space that does not fit the components (grey over three) still shows them
// all. An RGB or YCC image keeps a fourth colour component in the free fourth byte.
int TargetByte(const opj_image_t& image, OPJ_UINT32 index, int used) {
    // An opacity component takes byte 3 only in a four-byte pixel. In a three-byte pixel it is
    // dropped.
    if (image.comps[index].alpha) return used == 4 ? 3 : -1;
    int colours = 0, ordinal = 0;
    // Counts the colour components among the used ones, and how many of them come before index.
    for (OPJ_UINT32 other = 0; other < static_cast<OPJ_UINT32>(used); ++other) {
        if (image.comps[other].alpha) continue;
        if (other < index) ++ordinal;
        ++colours;
    }
    const bool threeChannelSpace = image.color_space == OPJ_CLRSPC_SRGB || image.color_space == OPJ_CLRSPC_SYCC;
    // Example: sRGB with four colour components sends ordinals 0, 1 and 2 to bytes 2, 1 and 0, and
    // the fourth to byte 3. A four-colour CMYK image is not a three-channel space, so ordinal 0
    // goes to byte 3 and ordinal 3 to byte 0.
    if (threeChannelSpace && colours > 3) return ordinal < 3 ? 2 - ordinal : 3;
    // Example: a four-byte pixel with an opacity component at index 0 sends indices 1, 2 and 3 to
    // bytes 2, 1 and 0.
    return colours - 1 - ordinal;
}

// offset lifts signed samples to unsigned ones, so at signed precision 8, -128 becomes 0 and 127
// becomes 255.
BYTE SampleToByte(std::int64_t sample, std::int64_t offset, int precision, bool asIndex) {
    // Palette indices keep their values, whatever precision they were coded with.
    if (asIndex) return static_cast<BYTE>(std::clamp<std::int64_t>(sample + offset, 0, 255));
    // At 8 bits the value is already a byte, and only its low eight bits are kept, without
    // clamping.
    if (precision == 8) return static_cast<BYTE>((sample + offset) & 0xFF);
    const std::int64_t maximum = (std::int64_t{1} << precision) - 1;
    // Other precisions scale to 0..255 with truncation, and out-of-range values clamp. At 12 bits,
    // 4095 gives 255 and 2048 gives 127.
    return static_cast<BYTE>(std::clamp<std::int64_t>((sample + offset) * 255 / maximum, 0, 255));
}

// A component's samples as bytes: one table look-up per sample for precisions up to 16 bits.
class SampleConverter {
public:
    // Callers pass precisions of 1 to 31. Signed components get an offset of 2^(prec-1).
    explicit SampleConverter(const opj_image_comp_t& component, bool asIndex = false)
        : precision_(static_cast<int>(component.prec)),
          offset_(component.sgnd ? std::int64_t{1} << (component.prec - 1) : 0),
          asIndex_(asIndex) {
        // Up to 16 bits, a table of 2^precision bytes (at most 65536) covers every in-range
        // sample. Above 16 bits table_ stays empty and every sample is computed.
        if (precision_ <= 16) {
            table_.resize(std::size_t{1} << precision_);
            for (std::int64_t value = 0; value < static_cast<std::int64_t>(table_.size()); ++value)
                table_[static_cast<std::size_t>(value)] = SampleToByte(value - offset_, offset_, precision_, asIndex_);
        }
    }
    BYTE operator()(OPJ_INT32 sample) const {
        const std::int64_t index = sample + offset_;
        // Samples outside the coded range fall back to the direct formula, which clamps them.
        if (index >= 0 && index < static_cast<std::int64_t>(table_.size()))
            return table_[static_cast<std::size_t>(index)];
        return SampleToByte(sample, offset_, precision_, asIndex_);
    }

private:
    int precision_;
    std::int64_t offset_;
    bool asIndex_;
    std::vector<BYTE> table_;
};

// Puts sample (j, i) of the component at pixel (j * dx, i * dy), repeated over its dx by dy
// block, in one byte of each pixel.
void CopyComponent(const opj_image_comp_t& component, TBitmap& bitmap, int byte, int bytesPerPixel,
                   bool asIndex = false) {
    // Components with no data, or with a precision outside 1..31, are skipped, and their bytes
    // stay untouched.
    if (!component.data || component.prec < 1 || component.prec > 31) return;
    const SampleConverter convert(component, asIndex);
    // Subsampling factors of 0 are treated as 1.
    const std::int64_t dx = std::max<OPJ_UINT32>(1, component.dx), dy = std::max<OPJ_UINT32>(1, component.dy);
    const std::int64_t width = bitmap.Width(), height = bitmap.Height();
    const auto columns = static_cast<std::int64_t>(component.w);
    // Only columns that reach the bitmap are read. Example: width 5, dx 2 and w 4 give usedColumns
    // 3, and column 2 fills only x = 4 because x stops at the width.
    const std::int64_t usedColumns = std::min<std::int64_t>(columns, (width + dx - 1) / dx);
    // Sample row i fills bitmap rows i*dy up to (i+1)*dy, clipped to the height. Rows past the
    // component's h stay untouched.
    for (std::int64_t i = 0; i < component.h && i * dy < height; ++i) {
        const OPJ_INT32* samples = component.data + i * columns;
        for (std::int64_t y = i * dy; y < std::min(height, (i + 1) * dy); ++y) {
            BYTE* row = bitmap.ScanLine(static_cast<int>(y)) + byte;
            // Rows that are not subsampled write one byte per sample, without the inner block
            // loop.
            if (dx == 1) {
                for (std::int64_t j = 0; j < usedColumns; ++j) row[j * bytesPerPixel] = convert(samples[j]);
                continue;
            }
            for (std::int64_t j = 0; j < usedColumns; ++j) {
                const BYTE value = convert(samples[j]);
                for (std::int64_t x = j * dx; x < std::min(width, (j + 1) * dx); ++x) row[x * bytesPerPixel] = value;
            }
        }
    }
}

// Where each used component goes: its byte in the pixel, or -1.
struct ComponentTarget {
    const opj_image_comp_t* Component;
    // The byte offset within the pixel, from TargetByte. Components given -1 are never stored
    // here.
    int Byte;
};

// Whether every targeted component covers the bitmap sample for pixel, so that rows can be
// written in one pass.
bool FullResolution(const std::vector<ComponentTarget>& targets, const TBitmap& bitmap) {
    for (const ComponentTarget& target : targets) {
        const opj_image_comp_t& component = *target.Component;
        // The one-pass path needs table-backed converters (precision at most 16), no subsampling,
        // and planes at least as large as the bitmap. It indexes row y and column x of each plane
        // directly.
        if (!component.data || component.prec < 1 || component.prec > 16 || component.dx != 1 || component.dy != 1 ||
            component.w < static_cast<OPJ_UINT32>(bitmap.Width()) ||
            component.h < static_cast<OPJ_UINT32>(bitmap.Height()))
            return false;
    }
    return true;
}

// Full-resolution components interleaved into the bitmap's rows in one pass: each row of the
// decoded planes is read once and every pixel written once.
void InterleaveComponents(const std::vector<ComponentTarget>& targets, TBitmap& bitmap, int bytesPerPixel) {
    // There is one converter per target, in target order, so converters[c] matches targets[c].
    std::vector<SampleConverter> converters;
    converters.reserve(targets.size());
    for (const ComponentTarget& target : targets) converters.emplace_back(*target.Component);
    const std::size_t count = targets.size();
    const int width = bitmap.Width();
    std::vector<const OPJ_INT32*> samples(count);
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (std::size_t c = 0; c < count; ++c)
            samples[c] = targets[c].Component->data + static_cast<std::int64_t>(y) * targets[c].Component->w;
        BYTE* row = bitmap.ScanLine(y);
        // Three targets, the usual RGB case, get an unrolled loop. Other counts use the general
        // loop below.
        if (count == 3) {
            const OPJ_INT32 *s0 = samples[0], *s1 = samples[1], *s2 = samples[2];
            BYTE *b0 = row + targets[0].Byte, *b1 = row + targets[1].Byte, *b2 = row + targets[2].Byte;
            for (int x = 0; x < width; ++x) {
                const std::size_t at = static_cast<std::size_t>(x) * static_cast<std::size_t>(bytesPerPixel);
                b0[at] = converters[0](s0[x]);
                b1[at] = converters[1](s1[x]);
                b2[at] = converters[2](s2[x]);
            }
            continue;
        }
        for (int x = 0; x < width; ++x) {
            BYTE* pixel = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(bytesPerPixel);
            for (std::size_t c = 0; c < count; ++c) pixel[targets[c].Byte] = converters[c](samples[c][x]);
        }
    }
}

BYTE RoundToByte(double value) {
    // Rounds to the nearest whole number before clamping to a byte, so -3.2 gives 0 and 228.9
    // gives 229.
    return static_cast<BYTE>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

// sYCC held as Y in byte 2, Cb in byte 1, Cr in byte 0, turned into red, green, blue.
void ConvertSYCC(TBitmap& bitmap, int bytesPerPixel) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        BYTE* pixel = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, pixel += bytesPerPixel) {
            // Y sits in byte 2 because TargetByte puts the first of three colour components in the
            // highest byte. Example: Y 128, Cb 128, Cr 200 give cr 72, red 128 + 100.9 = 229,
            // green 128 - 51.4 = 77, blue 128.
            const double luma = pixel[2], cb = pixel[1] - 128.0, cr = pixel[0] - 128.0;
            pixel[2] = RoundToByte(luma + 1.402 * cr);
            pixel[1] = RoundToByte(luma - 0.34414 * cb - 0.71414 * cr);
            pixel[0] = RoundToByte(luma + 1.772 * cb);
        }
    }
}

// An 8-bit bitmap shows its bytes through a palette. An identity grey ramp makes byte v show as
// grey level v.
void SetGreyPalette(TBitmap& bitmap) {
    std::vector<RGBQUAD> colors(256);
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<BYTE>(i);
        colors[static_cast<std::size_t>(i)] = RGBQUAD{level, level, level, 0};
    }
    SetBitmapColorTable(bitmap, colors);
}

bool HeaderFits(const opj_image_t& image) {
    // Empty or inverted areas, and images without components, are refused.
    if (image.x1 <= image.x0 || image.y1 <= image.y0 || image.numcomps < 1) return false;
    const std::int64_t width = std::int64_t{image.x1} - image.x0, height = std::int64_t{image.y1} - image.y0;
    if (!ImageSizeFits(width, height)) return false;
    // Every component is held as 32-bit samples while decoding.
    return std::int64_t{image.numcomps} * width * height * 4 <= kMaxImageBytes;
}

// The codestream within the bytes: all of them for a raw codestream, the contents of the
// contiguous-codestream box of a JP2 file; empty when there is none.
std::string_view CodestreamOf(std::string_view bytes, OPJ_CODEC_FORMAT format) {
    // A raw codestream is the whole input.
    if (format == OPJ_CODEC_J2K) return bytes;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        // Each JP2 box starts with a 4-byte length and a 4-byte type. A length of 1 means an
        // 8-byte length follows the type, making the box header 16 bytes.
        const std::uint64_t declared = BigEndian(bytes, at, 4);
        std::size_t header = 8;
        std::uint64_t length = declared;
        if (declared == 1) {
            if (at + 16 > bytes.size()) break;
            length = BigEndian(bytes, at + 8, 8);
            header = 16;
        }
        // The codestream box is taken to run to the end of the bytes, whatever length it declares.
        // It is checked before the length, so a codestream box of length 0 is still found.
        if (bytes.substr(at + 4, 4) == "jp2c") return bytes.substr(at + header);
        // Any of these stops the walk with no codestream: a length of 0, a length shorter than its
        // header, or one reaching past the end.
        if (declared == 0 || length < header || length > bytes.size() - at) break;
        at += static_cast<std::size_t>(length);
    }
    return {};
}

// Marks the tiles that have a tile-part in the codestream (its SOT segment and SOD marker
// within the bytes).
std::vector<bool> TilesPresent(std::string_view codestream, std::size_t tileCount) {
    std::vector<bool> present(tileCount, false);
    constexpr std::uint64_t kStartOfTile = 0xFF90, kTilePartHead = 14;
    // Main-header marker segments are skipped by their 2-byte length fields, which count
    // themselves but not the marker, until the first start-of-tile marker.
    std::size_t at = 2;  // after the start-of-codestream marker
    while (at + 4 <= codestream.size() && BigEndian(codestream, at, 2) != kStartOfTile)
        at += 2 + static_cast<std::size_t>(BigEndian(codestream, at + 2, 2));
    while (at + kTilePartHead <= codestream.size() && BigEndian(codestream, at, 2) == kStartOfTile) {
        // In the SOT segment, the tile index is the 2 bytes after the segment length. The
        // tile-part length is the 4 bytes after that, counted from the marker.
        const std::uint64_t tile = BigEndian(codestream, at + 4, 2), length = BigEndian(codestream, at + 6, 4);
        if (tile < tileCount) present[static_cast<std::size_t>(tile)] = true;
        if (length < kTilePartHead) break;  // 0: the last tile-part runs to the end
        // Tile-parts are walked by their lengths. The walk stops at the first bytes that are not a
        // start-of-tile marker, or at the end of the codestream.
        at += static_cast<std::size_t>(length);
    }
    return present;
}

// The decoder takes memory for the whole announced image before it decodes, and tiles missing
// from the data stay empty. Beyond a small allowance, the tiles present must cover at least
// half of the image, so that a header over a few bytes cannot claim a gigabyte.
bool TilesCanFill(std::string_view bytes, OPJ_CODEC_FORMAT format, const opj_image_t& image, opj_codec_t* codec) {
    const std::int64_t width = std::int64_t{image.x1} - image.x0, height = std::int64_t{image.y1} - image.y0;
    // Images whose 32-bit samples fit within the 64 MiB allowance pass without any look at their
    // tiles.
    if (std::int64_t{image.numcomps} * width * height * 4 <= kUnfilledAllowance) return true;
    std::unique_ptr<opj_codestream_info_v2_t, void (*)(opj_codestream_info_v2_t*)> grid(
        opj_get_cstr_info(codec), [](opj_codestream_info_v2_t* info) { opj_destroy_cstr_info(&info); });
    // Without a usable tile grid from the decoder, the image is refused.
    if (!grid || grid->tw == 0 || grid->th == 0 || grid->tdx == 0 || grid->tdy == 0) return false;
    const std::vector<bool> present =
        TilesPresent(CodestreamOf(bytes, format), std::size_t{grid->tw} * std::size_t{grid->th});
    std::int64_t covered = 0;
    for (std::size_t tile = 0; tile < present.size(); ++tile) {
        if (!present[tile]) continue;
        // Example: with tw 3, tile 4 is column 1, row 1. Its area is that grid cell clipped to the
        // image.
        const std::int64_t column = static_cast<std::int64_t>(tile % grid->tw),
                           row = static_cast<std::int64_t>(tile / grid->tw);
        const std::int64_t left = std::max<std::int64_t>(grid->tx0 + column * grid->tdx, image.x0);
        const std::int64_t right = std::min<std::int64_t>(grid->tx0 + (column + 1) * grid->tdx, image.x1);
        const std::int64_t top = std::max<std::int64_t>(grid->ty0 + row * grid->tdy, image.y0);
        const std::int64_t bottom = std::min<std::int64_t>(grid->ty0 + (row + 1) * grid->tdy, image.y1);
        if (right > left && bottom > top) covered += (right - left) * (bottom - top);
    }
    // Example: a 10000 by 10000 three-component image, with 1.2 GB of samples, split into four
    // 5000 by 5000 tiles. With one tile present it covers 25 million of 100 million pixels and is
    // refused. Two present tiles would pass.
    return covered * 2 >= width * height;
}

// --- Saving -----------------------------------------------------------------------------------

int ResolutionsFor(int width, int height) {
    // Adds a level while the smaller side still keeps a pixel after being halved that many times,
    // up to kSavedResolutions. Examples: 1 by 1 gives 1, 3 by 3 gives 2, 100 by 50 gives 6.
    int levels = 1;
    while (levels < kSavedResolutions && (std::min(width, height) >> levels) > 0) ++levels;
    return levels;
}

void RegisterPictureFormats() {
    for (const char* extension : {"jp2", "j2k", "jpc"}) {
        TPicture::RegisterFileFormat(extension, "JPEG 2000 Image", [] { return std::make_unique<TJpeg2000Bitmap>(); });
    }
}

// Running the registration from this initialiser does it once, at static initialisation.
// LoadFromStream names the flag so it stays referenced.
const bool registered = (RegisterPictureFormats(), true);

}  // namespace

// Returns the compression ratio OpenJPEG is asked for, or 0 for lossless, and the ratio grows as
// quality falls. Example: 100 by 100 pixels with 3 components (n 30000) at quality 100 (step 15)
// give 30000 / (13333 + 550 + 284) ≈ 2.1. At quality 0 (step 115) they give 30000 / (227 + 834) ≈
// 28.
double Jpeg2000Rate(std::int64_t width, std::int64_t height, int components, int quality, bool lossless) {
    if (lossless) return 0;
    const double n = static_cast<double>(width * height * components);
    const double step = 115.0 - std::clamp(quality, 0, 100);
    return n / (n * 100.0 / (step * step) + 550.0 + 142.0 * (components - 1));
}

void TJpeg2000Bitmap::LoadFromStream(TStream& stream) {
    static_cast<void>(registered);
    // start is where the JPEG 2000 data begins in the stream. Every position set below is relative
    // to it.
    const std::int64_t start = stream.GetPosition();
    // A memory stream's bytes are read where they lie; other streams are read into a copy.
    std::string copied;
    std::string_view bytes;
    // For a memory stream, the view points into its buffer, which must stay unchanged while
    // decoding. from is clamped to the buffer.
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
        const std::string& held = memory->Bytes();
        const auto from =
            static_cast<std::size_t>(std::clamp<std::int64_t>(start, 0, static_cast<std::int64_t>(held.size())));
        bytes = std::string_view(held).substr(from);
        stream.Seek(0, TSeekOrigin::soEnd);  // as if read; success moves back after the bytes used
    } else {
        copied = stream.ReadToEnd();
        bytes = copied;
    }
    static const unsigned char kJP2Signature[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20};
    static const unsigned char kCodestreamStart[] = {0xFF, 0x4F, 0xFF, 0x51};
    // The signature is looked at, not consumed: a stream of another kind is left where it was.
    auto unknownType = [&] {
        stream.SetPosition(start);
        return EJpeg2000Error(kUnknownType);
    };
    // Fewer than 8 bytes cannot hold the JP2 signature. As for any unknown type, the stream goes
    // back to start before the throw.
    if (bytes.size() < 8) throw unknownType();
    OPJ_CODEC_FORMAT format;
    // A JP2 file is recognised by its 8-byte signature box, and a raw codestream by its first two
    // markers.
    if (std::memcmp(bytes.data(), kJP2Signature, 8) == 0)
        format = OPJ_CODEC_JP2;
    else if (std::memcmp(bytes.data(), kCodestreamStart, 4) == 0)
        format = OPJ_CODEC_J2K;
    else
        throw unknownType();

    CodecPtr codec(opj_create_decompress(format));
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // With KeepCodedComponents, the palette, component-mapping and channel-definition boxes are
    // not applied, so components come back as coded; for one component, these are palette indices.
    if (KeepCodedComponents) parameters.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
    MemorySource source{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    StreamPtr input = SourceStream(source);
    if (!codec || !input || !opj_setup_decoder(codec.get(), &parameters)) throw EJpeg2000Error(kDecodingFailed);
    opj_image_t* header = nullptr;
    const bool headerRead = opj_read_header(input.get(), codec.get(), &header);
    ImagePtr image(header);
    // The announced size is checked before opj_decode, which allocates memory for the whole image.
    if (!headerRead || !image || !HeaderFits(*image) || !TilesCanFill(bytes, format, *image, codec.get()))
        throw EJpeg2000Error(kDecodingFailed);
    if (!opj_decode(codec.get(), input.get(), image.get()) || !opj_end_decompress(codec.get(), input.get()))
        throw EJpeg2000Error(kDecodingFailed);
    // Success leaves the stream just after the bytes the decoder read. Failures after the format
    // check leave a memory stream at its end.
    stream.SetPosition(start + static_cast<std::int64_t>(std::min<std::uint64_t>(source.position, bytes.size())));

    const int width = static_cast<int>(image->x1 - image->x0), height = static_cast<int>(image->y1 - image->y0);
    const int components = static_cast<int>(image->numcomps);
    // Images of 3 or 4 components keep them all. Any other count shows only the first component,
    // as grey.
    const int used = components == 3 || components == 4 ? components : 1;
    // Emptying the bitmap before changing its format leaves no old pixels to carry into the new
    // one.
    SetSize(0, 0);
    SetPixelFormat(used == 3 ? pf24bit : used == 4 ? pf32bit : pf8bit);
    SetSize(width, height);
    if (used == 1) {
        SetGreyPalette(*this);
        // With KeepCodedComponents, the one component holds palette indices, which are copied
        // unscaled and clamped to 0..255.
        CopyComponent(image->comps[0], *this, 0, 1, KeepCodedComponents);
    } else {
        std::vector<ComponentTarget> targets;
        for (int index = 0; index < used; ++index) {
            const int byte = TargetByte(*image, static_cast<OPJ_UINT32>(index), used);
            // Components with no byte, such as opacity in a three-byte pixel, are left out.
            if (byte >= 0) targets.push_back({&image->comps[index], byte});
        }
        if (FullResolution(targets, *this)) {
            InterleaveComponents(targets, *this, used);
        } else {
            for (const ComponentTarget& target : targets) CopyComponent(*target.Component, *this, target.Byte, used);
        }
        // sYCC is converted only after every component is placed, because each pixel needs its Y,
        // Cb and Cr together.
        if (image->color_space == OPJ_CLRSPC_SYCC) ConvertSYCC(*this, used);
    }
    Changed();
}

void TJpeg2000Bitmap::SaveToStream(TStream& stream) {
    TBitmap source;
    source.Assign(this);
    // Pixel formats other than 24-bit and 32-bit are converted to 24-bit first, so each pixel has
    // 3 or 4 bytes.
    if (source.PixelFormat() != pf24bit && source.PixelFormat() != pf32bit) source.SetPixelFormat(pf24bit);
    const int components = source.PixelFormat() == pf32bit ? 4 : 3;
    const int width = source.Width(), height = source.Height();
    if (width < 1 || height < 1) throw EJpeg2000Error(kNoImageStruct);

    std::vector<opj_image_cmptparm_t> parameters(static_cast<std::size_t>(components));
    for (opj_image_cmptparm_t& parameter : parameters) {
        parameter = opj_image_cmptparm_t{};
        parameter.dx = parameter.dy = 1;
        parameter.w = static_cast<OPJ_UINT32>(width);
        parameter.h = static_cast<OPJ_UINT32>(height);
        parameter.prec = 8;
        parameter.sgnd = 0;
    }
    // The components are 8-bit unsigned planes the size of the bitmap, tagged as sRGB.
    ImagePtr image(opj_image_create(static_cast<OPJ_UINT32>(components), parameters.data(), OPJ_CLRSPC_SRGB));
    if (!image) throw EJpeg2000Error(kNoImageStruct);
    image->x1 = static_cast<OPJ_UINT32>(width);
    image->y1 = static_cast<OPJ_UINT32>(height);
    // A fourth component comes from the bitmap's fourth byte and is saved as opacity.
    if (components == 4) image->comps[3].alpha = 1;
    // Component c takes byte kSourceByte[c] of each pixel: red from byte 2, green from 1, blue
    // from 0 and opacity from 3, because the bitmap stores blue first.
    static const int kSourceByte[] = {2, 1, 0, 3};
    for (int y = 0; y < height; ++y) {
        const BYTE* row = source.ScanLine(y);
        for (int c = 0; c < components; ++c) {
            OPJ_INT32* samples = image->comps[c].data + static_cast<std::int64_t>(y) * width;
            for (int x = 0; x < width; ++x) samples[x] = row[x * components + kSourceByte[c]];
        }
    }

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    // There is one quality layer, whose rate comes from Jpeg2000Rate. cp_disto_alloc selects
    // allocation by rate.
    settings.numresolution = ResolutionsFor(width, height);
    settings.tcp_numlayers = 1;
    settings.cp_disto_alloc = 1;
    settings.tcp_rates[0] = static_cast<float>(Jpeg2000Rate(width, height, components, Quality, Lossless));
    CodecPtr codec(opj_create_compress(OPJ_CODEC_JP2));
    MemoryTarget target;
    StreamPtr output = TargetStream(target);
    if (!codec || !output || !opj_setup_encoder(codec.get(), &settings, image.get()) ||
        !opj_start_compress(codec.get(), image.get(), output.get()) || !opj_encode(codec.get(), output.get()) ||
        !opj_end_compress(codec.get(), output.get()))
        throw EJpeg2000Error(kEncodingFailed);
    output.reset();
    stream.WriteString(target.bytes);
}

}  // namespace parch
