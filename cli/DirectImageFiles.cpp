#include "cli/DirectImageFiles.h"

#include "cli/ImageLibraries.h"

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace parch {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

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

// FreeImage stores the resolution in dots per inch, rounded and cut to the field's 16 bits.
UINT16 DotsPerInch(unsigned dotsPerMeter) {
    return static_cast<UINT16>(static_cast<std::uint32_t>(0.5 + 0.0254 * dotsPerMeter));
}

}  // namespace

// One libjpeg compressor, set up for one kind of picture, quality and resolution. Neither of
// its set-up and compression has anything with a destructor in its frame: an error leaves it by
// longjmp.
struct JpegEncoder::Compressor {
    // libjpeg reports an error by calling error_exit, which must not return: it jumps back into
    // the set-up or the compression. Its warnings are not printed.
    struct ErrorJump {
        jpeg_error_mgr Manager;
        std::jmp_buf Jump;
    };
    static void JumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->Jump, 1); }
    static void KeepQuiet(j_common_ptr) {}

    const JpegFunctions& Functions;
    jpeg_compress_struct Info{};
    ErrorJump Error{};
    bool Grey = false;
    int Quality = 0;
    unsigned DotsPerMeter = 0;

    explicit Compressor(const JpegFunctions& jpeg) : Functions(jpeg) {}
    ~Compressor() { Functions.DestroyCompress(&Info); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    bool Suits(bool grey, int quality, unsigned dotsPerMeter) const {
        return Grey == grey && Quality == quality && DotsPerMeter == dotsPerMeter;
    }

    // Creates it and sets it up as every picture of its kind is compressed; false when libjpeg
    // failed (it is then only to be destroyed).
    bool SetUp(bool grey, int quality, unsigned dotsPerMeter) {
        Info.err = Functions.StdError(&Error.Manager);
        Error.Manager.error_exit = JumpOnError;
        Error.Manager.output_message = KeepQuiet;
        if (setjmp(Error.Jump)) return false;
        Functions.CreateCompress(&Info, JPEG_LIB_VERSION, sizeof Info);
        Info.input_components = grey ? 1 : 3;
        Info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
        Functions.SetDefaults(&Info);
        Functions.SetQuality(&Info, quality, TRUE);
        Info.density_unit = 1;  // dots per inch
        Info.X_density = Info.Y_density = DotsPerInch(dotsPerMeter);
        Grey = grey;
        Quality = quality;
        DotsPerMeter = dotsPerMeter;
        return true;
    }

    // The compressed file into a buffer libjpeg allocates (the caller frees it, also after a
    // failure); false when libjpeg refused the picture (it is then only to be destroyed). A
    // 1-bit picture is compressed as 8-bit grey, black 0 and white 255, one row at a time
    // through greyRow (a row's width).
    bool Compress(const AnymapLayout& layout, const unsigned char* pixels, unsigned char* greyRow,
                  unsigned char** buffer, unsigned long* size) {
        if (setjmp(Error.Jump)) return false;
        Info.image_width = layout.Width;
        Info.image_height = layout.Height;
        Functions.MemoryDestination(&Info, buffer, size);
        Functions.StartCompress(&Info, TRUE);
        const std::size_t stride = RowBytes(layout);
        while (Info.next_scanline < Info.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(pixels + std::size_t{Info.next_scanline} * stride);
            if (layout.Kind == '4') {
                for (std::size_t x = 0; x < layout.Width; ++x) greyRow[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
                row = greyRow;
            }
            Functions.WriteScanlines(&Info, &row, 1);
        }
        Functions.FinishCompress(&Info);
        return true;
    }
};

namespace {

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

namespace {

// The layout the header of the plain form announces, whatever follows it.
std::optional<AnymapLayout> ParseAnymapHeader(std::string_view file) {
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
    return layout;
}

// Both factors fit 32 bits, so the product fits 64.
std::uint64_t AnnouncedRowsBytes(const AnymapLayout& layout) {
    return std::uint64_t{RowBytes(layout)} * layout.Height;
}

}  // namespace

std::optional<AnymapLayout> ParseAnymap(std::string_view file) {
    const std::optional<AnymapLayout> layout = ParseAnymapHeader(file);
    if (!layout || AnnouncedRowsBytes(*layout) != file.size() - layout->PixelOffset) return std::nullopt;
    return layout;
}

bool IsCutShortAnymap(std::string_view file) {
    const std::optional<AnymapLayout> layout = ParseAnymapHeader(file);
    return layout && AnnouncedRowsBytes(*layout) > file.size() - layout->PixelOffset;
}

std::optional<std::string> EncodeJpeg(const AnymapLayout& layout, std::string_view file, int quality,
                                      unsigned dotsPerMeter) {
    return JpegEncoder().Encode(layout, file, quality, dotsPerMeter);
}

JpegEncoder::JpegEncoder() = default;
JpegEncoder::~JpegEncoder() = default;

std::optional<std::string> JpegEncoder::Encode(const AnymapLayout& layout, std::string_view file, int quality,
                                               unsigned dotsPerMeter) {
    const JpegFunctions& jpeg = Jpeg();
    const bool grey = layout.Kind != '6';
    std::unique_ptr<Compressor>& compressor = grey ? grey_ : colour_;
    if (compressor && !compressor->Suits(grey, quality, dotsPerMeter)) compressor.reset();
    if (!compressor) {
        auto made = std::make_unique<Compressor>(jpeg);
        if (!made->SetUp(grey, quality, dotsPerMeter)) return std::nullopt;
        compressor = std::move(made);
    }
    if (layout.Kind == '4' && greyRow_.size() < layout.Width) greyRow_.resize(layout.Width);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const auto* pixels = reinterpret_cast<const unsigned char*>(file.data() + layout.PixelOffset);
    const bool compressed = compressor->Compress(layout, pixels, greyRow_.data(), &buffer, &size);
    std::optional<std::string> result;
    if (compressed)
        result.emplace(reinterpret_cast<const char*>(buffer), size);
    else
        compressor.reset();  // left midway: no state of it is trusted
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
