#include "pdf/images/ScrivletEPS.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "base/NumberText.h"
#include "base/Streams.h"
#include "framework/graphics/Bitmap.h"
#include "pdf/core/ScrivletFilters.h"
#include "pdf/images/ScrivletDither.h"
#include "pdf/images/ScrivletImageLimits.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/PngFile.h"

#include <zlib.h>

namespace parch {

namespace {

const char* const kEpsProlog[] = {
    "/c { curveto } def",
    "/cm { concat } def",
    "/cp { currentpoint } def",
    "/f { fill } def",
    "/f* { eofill } def",
    "/h { closepath } def",
    "/j { setlinejoin } def",
    "/J { setlinecap } def",
    "/l { lineto } def",
    "/m { moveto } def",
    "/M { setmiterlimit } def",
    "/n { newpath } def",
    "/q { gsave } def",
    "/Q { grestore } def",
    "/s { stroke } def",
    "/w { setlinewidth } def",
    "/W { clip } def",
    "/W* { eoclip } def",
    // Custom colours as CMYK scaled by the tint, for interpreters without them.
    "/findcmykcustomcolor where { pop } { /findcmykcustomcolor { 5 array astore } def } ifelse",
    ("/setcustomcolor where { pop } { /setcustomcolor { exch aload pop pop 4 { 4 index mul 4 1 roll } repeat "
     "setcmykcolor pop } def } ifelse"),
};

// A number at four decimals followed by a blank, as FloatToPDFStr(4, value) writes it. Path
// coordinates make up most of a page, so the usual case is done in integers: the value in ten
// thousandths, unless it lies so near a half that rounding it to 15 digits first (as the
// general routine does) could tip it, or is too large for that reasoning.
std::string EpsNumber(double value) {
    const double scaled = std::fabs(value) * 10000;
    const double whole = std::floor(scaled);
    if (!(scaled < 1e13) || std::fabs(scaled - whole - 0.5) < 0.01) return FloatToPDFStr(4, value) + " ";
    const auto units = static_cast<std::uint64_t>(whole) + (scaled - whole > 0.5 ? 1 : 0);
    if (units == 0) return "0 ";
    char text[32];
    char* end = text + sizeof text;
    char* put = end;
    *--put = ' ';
    std::uint64_t fraction = units % 10000;
    if (fraction != 0) {
        int places = 4;
        while (fraction % 10 == 0) fraction /= 10, --places;
        for (; places > 0; --places, fraction /= 10) *--put = static_cast<char>('0' + fraction % 10);
        *--put = '.';
    }
    std::uint64_t integer = units / 10000;
    do {
        *--put = static_cast<char>('0' + integer % 10);
        integer /= 10;
    } while (integer != 0);
    if (value < 0) *--put = '-';
    return std::string(put, end);
}
std::string EpsInteger(std::int64_t value) {
    return std::to_string(value) + " ";
}

// Characters PostScript reads as part of a name and that no escape below produces alone.
bool EpsNameCharacter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
}

// Every other byte becomes "_" and two upper-case hexadecimal digits, which keeps distinct
// names distinct.
std::string EpsSafeName(std::string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string safe;
    for (const unsigned char c : name) {
        if (EpsNameCharacter(c)) {
            safe += static_cast<char>(c);
        } else {
            safe += '_';
            safe += kHex[c >> 4];
            safe += kHex[c & 15];
        }
    }
    return safe;
}

bool EpsLight(int red, int green, int blue) {
    return 77 * red + 150 * green + 29 * blue > TMonochromeLookup::kThreshold;
}

}  // namespace

// An image's colours as red, green, blue bytes, rows top to bottom without padding. The bytes
// live in a buffer the writer keeps from image to image (a page's images are mostly of like
// sizes), so that each image does not take and clear fresh memory.
struct TPDFEPSExport::Pixels {
    int Width = 0;
    int Height = 0;
    std::string_view Rgb;

    bool Empty() const { return Width <= 0 || Height <= 0; }

    // The first `size` bytes of `buffer`, which grows when it is smaller and is never shrunk.
    static char* Room(std::string& buffer, std::size_t size) {
        if (buffer.size() < size) buffer.resize(size);
        return buffer.data();
    }

    static Pixels FromBitmap(TBitmap& bitmap, std::string& buffer) {
        Pixels result;
        const GdiBitmap* bits = ResolveHandle(bitmap.Handle());
        if (bits == nullptr || !ImageSizeFits(bits->Width(), bits->Height())) return result;
        const int width = bits->Width();
        const int height = bits->Height();
        const int depth = bits->BitsPerPixel();
        if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) return result;
        const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
        char* out = Room(buffer, size);
        for (int y = 0; y < height; ++y, out += static_cast<std::ptrdiff_t>(width) * 3) {
            if (depth >= 24)
                CopyDirectRow(bits->Row(y), width, depth / 8, out);
            else
                CopyPaletteRow(bits->Row(y), width, depth, bits->ColorTable(), out);
        }
        result.Width = width;
        result.Height = height;
        result.Rgb = std::string_view(buffer.data(), size);
        return result;
    }

    // Blue, green, red (and a fourth byte) per pixel to red, green, blue.
    static void CopyDirectRow(const BYTE* row, int width, int bytesPerPixel, char* out) {
        for (int x = 0; x < width; ++x, row += bytesPerPixel, out += 3) {
            out[0] = static_cast<char>(row[2]);
            out[1] = static_cast<char>(row[1]);
            out[2] = static_cast<char>(row[0]);
        }
    }

    // Indices of 1, 4 or 8 bits through the colour table; an index past its end is black.
    static void CopyPaletteRow(const BYTE* row, int width, int depth, const std::vector<RGBQUAD>& table, char* out) {
        const int perByte = 8 / depth;
        const unsigned mask = (1u << depth) - 1u;
        for (int x = 0; x < width; ++x, out += 3) {
            const int shift = 8 - depth * (x % perByte + 1);
            const unsigned index = (row[x / perByte] >> shift) & mask;
            const RGBQUAD colour = index < table.size() ? table[index] : RGBQUAD{0, 0, 0, 0};
            out[0] = static_cast<char>(colour.rgbRed);
            out[1] = static_cast<char>(colour.rgbGreen);
            out[2] = static_cast<char>(colour.rgbBlue);
        }
    }

    // A PNG or BMP file; anything else gives no pixels.
    static Pixels FromEncoded(std::string_view encoded, std::string& buffer) {
        if (encoded.empty()) return {};
        const auto* data = reinterpret_cast<const BYTE*>(encoded.data());
        if (IsPngData(data, encoded.size())) {
            DecodedPixels decoded;
            std::string error;
            if (!DecodePng(data, encoded.size(), decoded, error) || !ImageSizeFits(decoded.width, decoded.height))
                return {};
            const std::size_t size = decoded.pixels.size() * 3;
            char* out = Room(buffer, size);
            for (const std::uint32_t pixel : decoded.pixels) {
                *out++ = static_cast<char>((pixel >> 16) & 0xFF);
                *out++ = static_cast<char>((pixel >> 8) & 0xFF);
                *out++ = static_cast<char>(pixel & 0xFF);
            }
            Pixels result;
            result.Width = decoded.width;
            result.Height = decoded.height;
            result.Rgb = std::string_view(buffer.data(), size);
            return result;
        }
        if (encoded.size() >= 2 && encoded.substr(0, 2) == "BM") {
            try {
                TStringStream stream{std::string(encoded)};
                TBitmap bitmap;
                bitmap.LoadFromStream(stream);
                return FromBitmap(bitmap, buffer);
            } catch (const Exception&) {
                return {};
            }
        }
        return {};
    }

    // One bit per pixel, rows padded to whole bytes: 1 where the pixel is light.
    std::string LightBits() const {
        const std::size_t rowBytes = (static_cast<std::size_t>(Width) + 7) / 8;
        std::string bitsOut(rowBytes * static_cast<std::size_t>(Height), '\0');
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const std::size_t at =
                    (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)) * 3;
                const auto r = static_cast<unsigned char>(Rgb[at]), g = static_cast<unsigned char>(Rgb[at + 1]),
                           b = static_cast<unsigned char>(Rgb[at + 2]);
                if (EpsLight(r, g, b))
                    bitsOut[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x / 8)] |=
                        static_cast<char>(0x80 >> (x % 8));
            }
        return bitsOut;
    }
};

// ---- Lines ----

// A page is tens of thousands of lines (every glyph is its outline), so the list doubles its
// room rather than growing by a quarter each time.
void TPDFEPSExport::WriteLine(std::string_view line) {
    if (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    if (lines_.GetCount() == lines_.GetCapacity()) lines_.SetCapacity(2 * lines_.GetCapacity() + 1024);
    lines_.Add(line);
}

// Lines made for the list (numbers joined to an operator, image data) go in without a copy.
void TPDFEPSExport::WriteLine(std::string&& line) {
    if (!line.empty() && line.back() == ' ') line.pop_back();
    if (lines_.GetCount() == lines_.GetCapacity()) lines_.SetCapacity(2 * lines_.GetCapacity() + 1024);
    lines_.Add(std::move(line));
}

void TPDFEPSExport::WriteOperator(std::initializer_list<double> numbers, std::string_view op) {
    std::string line;
    for (const double value : numbers) line += EpsNumber(value);
    line += op;
    WriteLine(std::move(line));
}

// Gathered into blocks of 64 KB: a page is thousands of short lines, and a file stream writes
// each call through to the file. Lines longer than a block (image data) go out by themselves.
void TPDFEPSExport::SaveToStream(TStream& stream) const {
    constexpr std::size_t kBlock = 64 * 1024;
    std::string block;
    block.reserve(kBlock);
    const auto flush = [&] {
        stream.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
        block.clear();
    };
    for (int i = 0; i < lines_.GetCount(); ++i) {
        const std::string& line = lines_.Get(i);
        if (block.size() + line.size() + 2 > kBlock) {
            if (!block.empty()) flush();
            if (line.size() + 2 > kBlock) {
                stream.WriteBuffer(line.data(), static_cast<std::int64_t>(line.size()));
                stream.WriteBuffer("\r\n", 2);
                continue;
            }
        }
        block += line;
        block += "\r\n";
    }
    if (!block.empty()) flush();
}

// ---- Document ----

void TPDFEPSExport::BeginDocument(double x1, double y1, double x2, double y2) {
    lines_.Clear();
    imageNames_.clear();
    customColors_.clear();
    colorStack_.clear();
    lastColor_.clear();
    anonymousImages_ = 0;
    WriteLine("%!PS-Adobe-3.0 EPSF-3.0");
    WriteLine("%%BoundingBox: " + EpsInteger(static_cast<std::int64_t>(std::floor(x1))) +
              EpsInteger(static_cast<std::int64_t>(std::floor(y1))) +
              EpsInteger(static_cast<std::int64_t>(std::ceil(x2))) +
              EpsInteger(static_cast<std::int64_t>(std::ceil(y2))));
    WriteLine("%%HiResBoundingBox: " + EpsNumber(x1) + EpsNumber(y1) + EpsNumber(x2) + EpsNumber(y2));
    WriteLine("%%Creator: (Scrivlet Library DVer)");
    WriteLine("%%DocumentProcessColors: (Cyan) (Magenta) (Yellow) (Black)");
    WriteLine("%%EndComments");
    WriteLine("%%ScrivletLibrary-Start");
    for (const char* line : kEpsProlog) WriteLine(line);
    WriteLine("%%ScrivletLibrary-End");
}

void TPDFEPSExport::EndDocument() {
    const int endComments = lines_.IndexOf("%%EndComments");
    if (endComments >= 0) {
        int at = endComments;
        const auto upTo = [](const std::string& text, std::size_t from) {
            const std::size_t close = text.find(')', from);
            return close == std::string::npos ? std::string() : text.substr(from, close + 1 - from);
        };
        for (std::size_t i = 0; i < customColors_.size(); ++i) {
            const std::size_t open = customColors_[i].find('(');
            const std::string name = open == std::string::npos ? std::string() : upTo(customColors_[i], open);
            lines_.Insert(at++, (i == 0 ? "%%DocumentCustomColors: " : "%%+ ") + name);
        }
        for (std::size_t i = 0; i < customColors_.size(); ++i)
            lines_.Insert(at++, (i == 0 ? "%%CMYKCustomColor: " : "%%+ ") + upTo(customColors_[i], 0));
    }
    WriteLine("%%EOF");
}

// ---- Paths ----

void TPDFEPSExport::NewPath() {
    WriteLine("n");
}

void TPDFEPSExport::MoveTo(double x, double y) {
    WriteOperator({x, y}, "m");
    currentX_ = x;
    currentY_ = y;
}

void TPDFEPSExport::LineTo(double x, double y) {
    WriteOperator({x, y}, "l");
    currentX_ = x;
    currentY_ = y;
}

void TPDFEPSExport::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    WriteOperator({x1, y1, x2, y2, x3, y3}, "c");
    currentX_ = x3;
    currentY_ = y3;
}

void TPDFEPSExport::QuadCurveTo(double x1, double y1, double x2, double y2) {
    const double c1x = currentX_ + (x1 - currentX_) * 2 / 3;
    const double c1y = currentY_ + (y1 - currentY_) * 2 / 3;
    const double c2x = x1 + (x2 - x1) / 3;
    const double c2y = y1 + (y2 - y1) / 3;
    CurveTo(c1x, c1y, c2x, c2y, x2, y2);
}

void TPDFEPSExport::CurveToV(double x2, double y2, double x3, double y3) {
    WriteLine("cp " + EpsNumber(x2) + EpsNumber(y2) + EpsNumber(x3) + EpsNumber(y3) + "c");
    currentX_ = x3;
    currentY_ = y3;
}

void TPDFEPSExport::CurveToY(double x1, double y1, double x3, double y3) {
    WriteOperator({x1, y1, x3, y3, x3, y3}, "c");
    currentX_ = x3;
    currentY_ = y3;
}

void TPDFEPSExport::ClosePath() {
    WriteLine("h");
}
void TPDFEPSExport::Stroke() {
    WriteLine("s");
}
void TPDFEPSExport::Fill() {
    WriteLine("f");
}
void TPDFEPSExport::Fill(bool evenOdd) {
    WriteLine(evenOdd ? "f*" : "f");
}
void TPDFEPSExport::Clip(bool evenOdd) {
    WriteLine(evenOdd ? "W*" : "W");
}

void TPDFEPSExport::FillAndStroke() {
    WriteLine("q");
    WriteLine("f");
    WriteLine("Q");
    WriteLine("s");
}

// ---- State ----

void TPDFEPSExport::SaveState() {
    WriteLine("q");
    colorStack_.push_back(lastColor_);
}

void TPDFEPSExport::RestoreState() {
    WriteLine("Q");
    if (colorStack_.empty()) return;
    lastColor_ = colorStack_.back();
    colorStack_.pop_back();
}

void TPDFEPSExport::ConcatMatrix(double a, double b, double c, double d, double e, double f) {
    WriteLine("[ " + EpsNumber(a) + EpsNumber(b) + EpsNumber(c) + EpsNumber(d) + EpsNumber(e) + EpsNumber(f) + "] cm");
}

void TPDFEPSExport::SetLineWidth(double width) {
    WriteOperator({width}, "w");
}
void TPDFEPSExport::SetLineCap(int cap) {
    WriteLine(EpsInteger(cap) + "J");
}
void TPDFEPSExport::SetLineJoin(int join) {
    WriteLine(EpsInteger(join) + "j");
}
void TPDFEPSExport::SetMiterLimit(double limit) {
    WriteOperator({limit}, "M");
}

void TPDFEPSExport::SetColor(const std::string& postScript) {
    if (postScript.find("findcmykcustomcolor") != std::string::npos &&
        std::find(customColors_.begin(), customColors_.end(), postScript) == customColors_.end())
        customColors_.push_back(postScript);
    if (postScript == lastColor_) return;
    WriteLine(postScript);
    lastColor_ = postScript;
}

// ---- Images ----

std::string TPDFEPSExport::ImageNameFor(const std::string& name) {
    // "_I" never results from the escapes of EpsSafeName, so these cannot meet a given name.
    if (name.empty()) return "_Image" + std::to_string(++anonymousImages_);
    return EpsSafeName(name);
}

void TPDFEPSExport::WriteDataStream(std::string&& encoded, const std::string& streamName) {
    WriteLine("currentfile /ASCII85Decode filter /FlateDecode filter");
    WriteLine("/ReusableStreamDecode filter");
    WriteLine(std::move(encoded));
    WriteLine("/" + streamName + " exch def");
}

void TPDFEPSExport::WriteImageDictionary(const std::string& dictionaryName, const std::string& streamName, int width,
                                         int height, int bitsPerComponent, std::string_view decode) {
    WriteLine("/" + dictionaryName + " 8 dict def");
    WriteLine(dictionaryName + " begin");
    WriteLine("/ImageType 1 def");
    WriteLine("/Width " + std::to_string(width) + " def");
    WriteLine("/Height " + std::to_string(height) + " def");
    WriteLine("/BitsPerComponent " + std::to_string(bitsPerComponent) + " def");
    WriteLine("/DataSource " + streamName + " def");
    WriteLine("/MultipleDataSources false def");
    WriteLine("/ImageMatrix [ " + EpsInteger(width) + "0 0 " + EpsInteger(-static_cast<std::int64_t>(height)) + "0 " +
              EpsInteger(height) + "] def");
    WriteLine("/Decode " + std::string(decode) + " def");
    WriteLine("end");
}

namespace {

// The mask at twice its size, dithered to black and white and packed to one bit per pixel
// (1 for opaque, as the dithered white converts). Empty when the doubled mask is too large.
std::string EpsDitheredMaskBits(std::string_view rgb, int width, int height, int& maskWidth, int& maskHeight) {
    maskWidth = 2 * width;
    maskHeight = 2 * height;
    if (!ImageSizeFits(maskWidth, maskHeight)) return {};
    TBitmap doubled(maskWidth, maskHeight, pf24bit);
    for (int y = 0; y < maskHeight; ++y) {
        BYTE* out = doubled.ScanLine(y);
        const char* in = rgb.data() + static_cast<std::size_t>(y / 2) * static_cast<std::size_t>(width) * 3;
        for (int x = 0; x < maskWidth; ++x, out += 3) {
            const char* pixel = in + static_cast<std::size_t>(x / 2) * 3;
            out[0] = static_cast<BYTE>(pixel[2]);
            out[1] = static_cast<BYTE>(pixel[1]);
            out[2] = static_cast<BYTE>(pixel[0]);
        }
    }
    TBitmap dithered;
    DitherToMonochrome(doubled, dithered);
    dithered.SetPixelFormat(pf1bit);
    const std::size_t rowBytes = (static_cast<std::size_t>(maskWidth) + 7) / 8;
    std::string bits;
    bits.reserve(rowBytes * static_cast<std::size_t>(maskHeight));
    for (int y = 0; y < maskHeight; ++y) bits.append(reinterpret_cast<const char*>(dithered.ScanLine(y)), rowBytes);
    return bits;
}

}  // namespace

// Image data is written once and read once by the printer, so the writing must be quick: the
// fastest level with runs only (repeated bytes, as in flat areas) compresses photographs as well
// as the fastest full search does in a third of the time. Photographs hardly shrink even so:
// when the first stretch of an image saves less than an eighth, the rest goes into stored
// blocks, which still make one Flate stream. One compressor serves every image of the page, so
// its tables are set up once.
class TPDFEPSExport::Compressor {
public:
    Compressor() { ready_ = deflateInit2(&stream_, kLevel, Z_DEFLATED, 15, 8, kStrategy) == Z_OK; }
    ~Compressor() {
        if (ready_) deflateEnd(&stream_);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // The compressed bytes go to the start of `out`, which only ever grows (so that its bytes
    // are not cleared again for every image); their count comes back, 0 when compression fails.
    std::size_t Compress(std::string_view data, std::string& out) {
        if (!ready_ || deflateReset(&stream_) != Z_OK) return 0;
        // The worst case of either way of compressing, and a little for switching between them.
        const std::size_t bound = deflateBound(&stream_, static_cast<uLong>(data.size())) + 64;
        if (out.size() < bound) out.resize(bound);
        stream_.next_out = reinterpret_cast<Bytef*>(out.data());
        stream_.avail_out = static_cast<uInt>(out.size());
        // The previous image may have left the compressor storing.
        if (deflateParams(&stream_, kLevel, kStrategy) != Z_OK) return 0;
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        if (data.size() > kProbe) {
            stream_.avail_in = static_cast<uInt>(kProbe);
            if (deflate(&stream_, Z_BLOCK) != Z_OK) return 0;
            if (8 * stream_.total_out > 7 * stream_.total_in && deflateParams(&stream_, 0, Z_DEFAULT_STRATEGY) != Z_OK)
                return 0;
        }
        stream_.avail_in = static_cast<uInt>(data.size() - stream_.total_in);
        return deflate(&stream_, Z_FINISH) == Z_STREAM_END ? static_cast<std::size_t>(stream_.total_out) : 0;
    }

private:
    static constexpr int kLevel = Z_BEST_SPEED;
    static constexpr int kStrategy = Z_RLE;
    static constexpr std::size_t kProbe = 16 * 1024;

    z_stream stream_{};
    bool ready_ = false;
};

namespace {

constexpr std::uint32_t kAscii85Pair = 85 * 85;

// The two ASCII85 digits of every number below 85 x 85.
constexpr std::array<std::array<char, 2>, kAscii85Pair> kAscii85Pairs = [] {
    std::array<std::array<char, 2>, kAscii85Pair> pairs{};
    for (std::uint32_t n = 0; n < kAscii85Pair; ++n)
        pairs[n] = {static_cast<char>('!' + n / 85), static_cast<char>('!' + n % 85)};
    return pairs;
}();

// ASCII85 with "z" for four zero bytes, a line break (CR LF) once a line passes 70 characters
// and "~>" at the end. The text is made a line at a time into room reserved for the worst case,
// so that its memory is neither cleared first nor copied after.
std::string EpsAscii85(std::string_view data) {
    const std::size_t groups = (data.size() + 3) / 4;
    // A broken line holds at least 15 groups of at most five characters.
    std::string text;
    text.reserve(groups * 5 + (groups / 15 + 1) * 2 + 2);
    char line[80];
    char* put = line;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // "z", or one digit more than the group has bytes, most significant first.
    const auto putGroup = [&put](std::uint32_t value, std::size_t count) {
        if (count == 4 && value == 0) {
            *put++ = 'z';
            return;
        }
        // Two digits at a time from a table of every remainder by 85 x 85.
        const std::uint32_t high = value / kAscii85Pair, top = high / kAscii85Pair;
        char digits[5];
        digits[0] = static_cast<char>('!' + top);
        std::memcpy(digits + 1, kAscii85Pairs[high - top * kAscii85Pair].data(), 2);
        std::memcpy(digits + 3, kAscii85Pairs[value - high * kAscii85Pair].data(), 2);
        std::memcpy(put, digits, count + 1);
        put += count + 1;
    };
    const auto endLineWhenFull = [&] {
        if (put - line > 70) {
            *put++ = '\r';
            *put++ = '\n';
            text.append(line, static_cast<std::size_t>(put - line));
            put = line;
        }
    };
    const std::size_t whole = data.size() / 4 * 4;
    for (std::size_t at = 0; at < whole; at += 4) {
        std::uint32_t value;
        std::memcpy(&value, bytes + at, sizeof value);
        putGroup(__builtin_bswap32(value), 4);
        endLineWhenFull();
    }
    // The last bytes, padded with zeros, give one digit more than their count.
    if (const std::size_t count = data.size() - whole; count > 0) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | (i < count ? bytes[whole + i] : 0u);
        putGroup(value, count);
        endLineWhenFull();
    }
    *put++ = '~';
    *put++ = '>';
    text.append(line, static_cast<std::size_t>(put - line));
    return text;
}

}  // namespace

TPDFEPSExport::TPDFEPSExport() = default;
TPDFEPSExport::~TPDFEPSExport() = default;

std::string TPDFEPSExport::Encode(std::string_view data) {
    if (!compressor_) compressor_ = std::make_unique<Compressor>();
    if (data.empty()) return {};
    const std::size_t compressed = compressor_->Compress(data, compressed_);
    if (compressed == 0) return {};
    return EpsAscii85(std::string_view(compressed_).substr(0, compressed));
}

bool TPDFEPSExport::DefineImage(const TPDFEPSImage& image, const std::string& name, ImageKind& kind) {
    const bool haveBitmap = image.Bitmap != nullptr && !image.Bitmap->Empty();
    const Pixels pixels =
        haveBitmap ? Pixels::FromBitmap(*image.Bitmap, imagePixels_) : Pixels::FromEncoded(image.Encoded, imagePixels_);
    if (pixels.Empty()) return false;

    if (image.Stencil) {
        std::string data = Encode(pixels.LightBits());
        if (data.empty()) return false;
        kind = ImageKind::Stencil;
        WriteDataStream(std::move(data), "datastreamfor" + name);
        WriteImageDictionary("StencilDictionaryfor" + name, "datastreamfor" + name, pixels.Width, pixels.Height, 1,
                             "[ 1 0 ]");
        return true;
    }

    std::string maskData;
    int maskWidth = 0, maskHeight = 0;
    if (image.Mask != nullptr && !image.Mask->Empty()) {
        const Pixels mask = Pixels::FromBitmap(*image.Mask, maskPixels_);
        if (!mask.Empty()) {
            maskData = Encode(EpsDitheredMaskBits(mask.Rgb, mask.Width, mask.Height, maskWidth, maskHeight));
            if (maskData.empty()) return false;
        }
    }
    std::string imageData = Encode(pixels.Rgb);
    if (imageData.empty()) return false;

    kind = maskData.empty() ? ImageKind::Plain : ImageKind::Masked;
    if (kind == ImageKind::Masked) WriteDataStream(std::move(maskData), "maskstreamfor" + name);
    WriteDataStream(std::move(imageData), "datastreamfor" + name);
    WriteImageDictionary("ImageDataDictionaryfor" + name, "datastreamfor" + name, pixels.Width, pixels.Height, 8,
                         "[ 0 1 0 1 0 1 ]");
    if (kind == ImageKind::Masked) {
        WriteImageDictionary("ImageMaskDictionaryfor" + name, "maskstreamfor" + name, maskWidth, maskHeight, 1,
                             "[ 1 0 ]");
        WriteLine("/MaskedImageDictionaryfor" + name + " 7 dict def");
        WriteLine("MaskedImageDictionaryfor" + name + " begin");
        WriteLine("/ImageType 3 def");
        WriteLine("/InterleaveType 3 def");
        WriteLine("/MaskDict ImageMaskDictionaryfor" + name + " def");
        WriteLine("/DataDict ImageDataDictionaryfor" + name + " def");
        WriteLine("end");
    }
    return true;
}

// Colour images are drawn in their own saved state: the colour space they need replaces the
// current colour, which the page's next fill may still count on, and a later drawing of the
// same image may come while another colour space is current.
void TPDFEPSExport::DrawDefinedImage(const std::string& name, ImageKind kind) {
    switch (kind) {
        case ImageKind::Masked:
            WriteLine("q");
            WriteLine("/DeviceRGB setcolorspace");
            WriteLine("maskstreamfor" + name + " resetfile");
            WriteLine("datastreamfor" + name + " resetfile");
            WriteLine("MaskedImageDictionaryfor" + name + " image");
            WriteLine("Q");
            break;
        case ImageKind::Plain:
            WriteLine("q");
            WriteLine("/DeviceRGB setcolorspace");
            WriteLine("datastreamfor" + name + " resetfile");
            WriteLine("ImageDataDictionaryfor" + name + " image");
            WriteLine("Q");
            break;
        case ImageKind::Stencil:
            WriteLine("datastreamfor" + name + " resetfile");
            WriteLine("StencilDictionaryfor" + name + " imagemask");
            break;
    }
}

void TPDFEPSExport::PaintImage(const TPDFEPSImage& image, const std::string& name) {
    const std::string safeName = ImageNameFor(name);
    auto defined = imageNames_.find(safeName);
    if (defined == imageNames_.end()) {
        ImageKind kind = ImageKind::Plain;
        if (!DefineImage(image, safeName, kind)) return;
        defined = imageNames_.emplace(safeName, kind).first;
    }
    DrawDefinedImage(safeName, defined->second);
}

}  // namespace parch
