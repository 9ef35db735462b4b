#include "cli/DirectImageFiles.h"

#include "cli/ImageLibraries.h"

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace parch {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A decimal number after at least one blank, as the header's tokens come.
std::optional<unsigned> NextNumber(std::string_view file, std::size_t& at) {
    const std::size_t start = at;
    while (at < file.size() && IsBlank(file[at])) ++at;
    if (at == start) return std::nullopt;
    std::uint64_t value = 0;
    const std::size_t digits = at;
    for (; at < file.size() && file[at] >= '0' && file[at] <= '9'; ++at) {
        value = value * 10 + static_cast<unsigned>(file[at] - '0');
        if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    }
    if (at == digits) return std::nullopt;
    return static_cast<unsigned>(value);
}

std::size_t RowBytes(const AnymapLayout& layout) {
    switch (layout.Kind) {
        case '4': return (std::size_t{layout.Width} + 7) / 8;
        case '5': return layout.Width;
        default: return std::size_t{layout.Width} * 3;
    }
}

// libjpeg reports an error by calling error_exit, which must not return: it jumps back into
// Compress. Its warnings are not printed.
struct JpegErrorJump {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

void JumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrorJump*>(info->err)->Jump, 1); }
void KeepQuiet(j_common_ptr) {}

// FreeImage stores the resolution in dots per inch, rounded and cut to the field's 16 bits.
UINT16 DotsPerInch(unsigned dotsPerMeter) {
    return static_cast<UINT16>(static_cast<std::uint32_t>(0.5 + 0.0254 * dotsPerMeter));
}

// The compressed file into a buffer libjpeg allocates (the caller frees it, also after a
// failure). Nothing here has a destructor: an error leaves this frame by longjmp.
// A 1-bit picture is compressed as 8-bit grey, black 0 and white 255, one row at a time
// through greyRow (a row's width).
bool Compress(const AnymapLayout& layout, const unsigned char* pixels, int quality, unsigned dotsPerMeter,
              unsigned char* greyRow, unsigned char** buffer, unsigned long* size) {
    const JpegFunctions& jpeg = Jpeg();
    jpeg_compress_struct info{};
    JpegErrorJump error{};
    info.err = jpeg.StdError(&error.Manager);
    error.Manager.error_exit = JumpOnError;
    error.Manager.output_message = KeepQuiet;
    if (setjmp(error.Jump)) {
        jpeg.DestroyCompress(&info);
        return false;
    }
    jpeg.CreateCompress(&info, JPEG_LIB_VERSION, sizeof info);
    jpeg.MemoryDestination(&info, buffer, size);
    const bool grey = layout.Kind != '6';
    info.image_width = layout.Width;
    info.image_height = layout.Height;
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg.SetDefaults(&info);
    jpeg.SetQuality(&info, quality, TRUE);
    info.density_unit = 1;  // dots per inch
    info.X_density = info.Y_density = DotsPerInch(dotsPerMeter);
    jpeg.StartCompress(&info, TRUE);
    const std::size_t stride = RowBytes(layout);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + std::size_t{info.next_scanline} * stride);
        if (layout.Kind == '4') {
            for (std::size_t x = 0; x < layout.Width; ++x) greyRow[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
            row = greyRow;
        }
        jpeg.WriteScanlines(&info, &row, 1);
    }
    jpeg.FinishCompress(&info);
    jpeg.DestroyCompress(&info);
    return true;
}

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::optional<AnymapLayout> ParseAnymap(std::string_view file) {
    if (file.size() < 2 || file[0] != 'P' || (file[1] != '4' && file[1] != '5' && file[1] != '6')) return std::nullopt;
    AnymapLayout layout;
    layout.Kind = file[1];
    std::size_t at = 2;
    const std::optional<unsigned> width = NextNumber(file, at), height = width ? NextNumber(file, at) : std::nullopt;
    if (!height || *width == 0 || *height == 0) return std::nullopt;
    if (layout.Kind != '4' && NextNumber(file, at) != 255u) return std::nullopt;
    // One blank ends the header; the rows follow.
    if (at >= file.size() || !IsBlank(file[at])) return std::nullopt;
    layout.Width = *width;
    layout.Height = *height;
    layout.PixelOffset = at + 1;
    // Both factors fit 32 bits, so the product fits 64.
    const std::uint64_t rows = std::uint64_t{RowBytes(layout)} * layout.Height;
    if (rows != file.size() - layout.PixelOffset) return std::nullopt;
    return layout;
}

std::optional<std::string> EncodeJpeg(const AnymapLayout& layout, std::string_view file, int quality,
                                      unsigned dotsPerMeter) {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const auto* pixels = reinterpret_cast<const unsigned char*>(file.data() + layout.PixelOffset);
    std::vector<unsigned char> greyRow(layout.Kind == '4' ? layout.Width : 0);
    const bool compressed = Compress(layout, pixels, quality, dotsPerMeter, greyRow.data(), &buffer, &size);
    std::optional<std::string> result;
    if (compressed) result.emplace(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return result;
}

std::optional<std::string> EncodeBmp(const AnymapLayout& layout, std::string_view file, unsigned dotsPerMeter) {
    constexpr std::uint32_t kHeaders = 14 + 40;
    // 1-bit and grey pictures are palette indices; colour is stored as it is.
    const std::uint32_t colours = layout.Kind == '4' ? 2 : layout.Kind == '5' ? 256 : 0;
    const std::uint32_t bitsPerPixel = layout.Kind == '4' ? 1 : layout.Kind == '5' ? 8 : 24;
    const std::uint32_t pixelOffset = kHeaders + colours * 4;
    const std::size_t rowBytes = RowBytes(layout), stride = (rowBytes + 3) / 4 * 4;
    const std::size_t pixelBytes = stride * layout.Height;
    // Row padding makes a narrow 1-bit picture up to four times its scratch file.
    if (pixelOffset + std::uint64_t{pixelBytes} > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    std::string out;
    out.reserve(pixelOffset + pixelBytes);
    out += "BM";
    PutLittleEndian(out, static_cast<std::uint32_t>(pixelOffset + pixelBytes), 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, pixelOffset, 4);
    PutLittleEndian(out, 40, 4);
    PutLittleEndian(out, layout.Width, 4);
    PutLittleEndian(out, layout.Height, 4);
    PutLittleEndian(out, 1, 2);  // planes
    PutLittleEndian(out, bitsPerPixel, 2);
    PutLittleEndian(out, 0, 4);  // no compression
    PutLittleEndian(out, 0, 4);  // image size: implied
    PutLittleEndian(out, dotsPerMeter, 4);
    PutLittleEndian(out, dotsPerMeter, 4);
    PutLittleEndian(out, colours, 4);  // colours used
    PutLittleEndian(out, colours, 4);  // colours important
    if (layout.Kind == '4') {
        PutLittleEndian(out, 0x00000000, 4);  // black
        PutLittleEndian(out, 0x00FFFFFF, 4);  // white
    }
    for (std::uint32_t level = 0; layout.Kind == '5' && level < colours; ++level)
        PutLittleEndian(out, level * 0x010101u, 4);
    // Rows go bottom up. PNM's 1 is black, palette entry 0: every bit flips. Colour goes BGR.
    const std::string_view pixels = file.substr(layout.PixelOffset);
    for (std::size_t y = layout.Height; y-- > 0;) {
        const std::string_view row = pixels.substr(y * rowBytes, rowBytes);
        if (layout.Kind == '4') {
            for (const char byte : row) out += static_cast<char>(~static_cast<unsigned char>(byte));
        } else if (layout.Kind == '5') {
            out += row;
        } else {
            for (std::size_t x = 0; x < rowBytes; x += 3) {
                out += row[x + 2];
                out += row[x + 1];
                out += row[x];
            }
        }
        out.append(stride - rowBytes, '\0');
    }
    return out;
}

}  // namespace parch
