// Sample data without a codec turned into the result bitmap, and the colour conversions that
// run on finished bitmaps (Lab, Separation, DeviceN, ICC profiles).

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "base/Streams.h"
#include "framework/graphics/Bitmap.h"
#include "pdf/core/ScrivletFilters.h"
#include "pdf/graphics/ScrivletImageSurface.h"
#include "pdf/images/ScrivletBitmapAccess.h"
#include "pdf/images/ScrivletImageDecoder.h"
#include "pdf/images/ScrivletImageLimits.h"
#include "pdf/images/ScrivletImageReduction.h"

namespace parch {

namespace {

// DeviceN spaces name at most this many colourants.
constexpr int kMaxComponents = 32;

bool IsSampleDepth(int bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
}

// Sample index of a row, most significant bits first.
std::uint32_t SampleAt(const std::uint8_t* row, std::int64_t index, int bits) {
    switch (bits) {
        case 8: return row[index];
        case 16: return (std::uint32_t{row[2 * index]} << 8) | row[2 * index + 1];
        default: {
            const std::int64_t bit = index * bits;
            return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        }
    }
}

struct ComponentRange {
    double low = 0;
    double high = 1;
};

std::uint8_t ClampedSampleByte(double value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
}

}  // namespace

// Sample values to bytes per component, through the Decode array: a component's decoded value
// is placed within its space's natural range (0..1, Lab's L* and a*/b* ranges) and scaled to a
// byte; Indexed components give the index itself.
class TPDFSampleMapping {
public:
    TPDFSampleMapping(const std::vector<ComponentRange>& natural, const std::vector<double>& decode, int bits,
                      bool index) {
        const std::uint32_t maximum = (1u << bits) - 1;
        const bool given = decode.size() == 2 * natural.size();
        tables_.resize(natural.size());
        for (std::size_t k = 0; k < natural.size(); ++k) {
            const ComponentRange range = natural[k];
            const double low = given ? decode[2 * k] : range.low;
            const double high = given ? decode[2 * k + 1] : range.high;
            const bool identity = low == range.low && high == range.high;
            std::vector<std::uint8_t>& table = tables_[k];
            table.resize(std::size_t{maximum} + 1);
            for (std::uint32_t s = 0; s <= maximum; ++s) {
                const double value = low + s * (high - low) / maximum;
                if (index)
                    table[s] = ClampedSampleByte(std::round(value));
                else if (identity && bits == 16)
                    table[s] = static_cast<std::uint8_t>(s >> 8);  // the most significant byte
                else
                    table[s] = ClampedSampleByte((value - range.low) / (range.high - range.low) * 255.0);
            }
        }
    }
    std::uint8_t operator()(std::size_t component, std::uint32_t sample) const { return tables_[component][sample]; }
    // The byte of every value of a component's samples, indexed by the value.
    const std::uint8_t* Table(std::size_t component) const { return tables_[component].data(); }

private:
    std::vector<std::vector<std::uint8_t>> tables_;
};

namespace {

int ComponentsOf(TPDFImageColorSpace space, const TPDFDeviceNColorSpace* deviceN) {
    using enum TPDFImageColorSpace;
    if (space == DeviceN) return deviceN ? deviceN->ColorantCount : 0;
    if (space == Lab || space == DeviceRGB) return 3;
    if (space == DeviceCMYK) return 4;
    return 1;
}

// How the samples of an image become pixels, decided once per image.
enum class SampleKind {
    Grey,  // DeviceGray, Separation (converted afterwards) and stencils
    RGB,   // DeviceRGB, and Lab (converted afterwards)
    DeviceN,
    CMYK,
    IndexedRGB,
    IndexedGrey,
    IndexedCMYK,
    IndexedDeviceN,
    IndexedSeparation,
    Unpainted,  // left black: an unknown space, or an Indexed space without a usable base
};

SampleKind SampleKindOf(bool stencil, TPDFImageColorSpace space, TPDFImageColorSpace base, std::int32_t hiVal,
                        const TPDFDeviceNColorSpace* deviceN, const TPDFSeparationColorSpace* separation) {
    using enum TPDFImageColorSpace;
    if (stencil || space == DeviceGray || space == Separation) return SampleKind::Grey;
    if (space == DeviceRGB || space == Lab) return SampleKind::RGB;
    if (space == DeviceN) return SampleKind::DeviceN;
    if (space == DeviceCMYK) return SampleKind::CMYK;
    if (space != Indexed || hiVal < 0) return SampleKind::Unpainted;
    if (base == DeviceRGB || base == Lab) return SampleKind::IndexedRGB;
    if (base == DeviceGray) return SampleKind::IndexedGrey;
    if (base == DeviceCMYK) return SampleKind::IndexedCMYK;
    if (base == DeviceN && deviceN && deviceN->ColorantCount > 0 && deviceN->ColorantCount <= kMaxComponents)
        return SampleKind::IndexedDeviceN;
    if (base == Separation && separation) return SampleKind::IndexedSeparation;
    return SampleKind::Unpainted;
}

void PutSamplePixel(BYTE* row, int x, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    row[3 * x] = b;
    row[3 * x + 1] = g;
    row[3 * x + 2] = r;
}

void PutRGBSampleRow(const std::uint8_t* samples, BYTE* row, int width, const std::uint8_t* red,
                     const std::uint8_t* green, const std::uint8_t* blue) {
    for (int x = 0; x < width; ++x, samples += 3, row += 3) {
        row[0] = blue[samples[2]];
        row[1] = green[samples[1]];
        row[2] = red[samples[0]];
    }
}

// Stencils: the samples that paint become white.
void PutGreySampleRow(const std::uint8_t* samples, BYTE* row, int width, const std::uint8_t* grey, bool stencil) {
    const std::uint8_t flip = stencil ? 255 : 0;
    for (int x = 0; x < width; ++x, row += 3)
        row[0] = row[1] = row[2] = static_cast<std::uint8_t>(grey[samples[x]] ^ flip);
}

// Blue, green and red bytes of a pixel.
using SamplePixel = std::array<std::uint8_t, 3>;
using IndexedPixels = std::vector<SamplePixel>;

SamplePixel PixelOfColor(TColor color) {
    return {static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
            static_cast<std::uint8_t>(color)};
}

// The pixel of every sample value of an Indexed image, from the pixels of its palette entries
// (0 to the highest index; a larger index takes the highest).
IndexedPixels IndexedPixelsOf(const std::uint8_t* indexOfSample, std::uint32_t maximum, const IndexedPixels& palette) {
    IndexedPixels pixels(std::size_t{maximum} + 1, {0, 0, 0});
    for (std::uint32_t s = 0; s <= maximum; ++s)
        pixels[s] = palette[std::min<std::size_t>(indexOfSample[s], palette.size() - 1)];
    return pixels;
}

void PutIndexedSampleRow(const std::uint8_t* samples, BYTE* row, int width, int bits, const IndexedPixels& pixels) {
    for (int x = 0; x < width; ++x, row += 3) {
        const SamplePixel& p = pixels[bits == 8 ? samples[x] : SampleAt(samples, x, bits)];
        row[0] = p[0];
        row[1] = p[1];
        row[2] = p[2];
    }
}

void PutSampleColor(BYTE* row, int x, TColor color) {
    PutSamplePixel(row, x, static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 8),
                   static_cast<std::uint8_t>(color >> 16));
}

}  // namespace

// The mask a colour key makes of an image, a row of samples at a time: opaque where any sample
// lies outside its component's key range. Held packed at the image's size (a bit a pixel), or
// averaged as it comes to the size the image is drawn at.
class TPDFColorKeyMask {
public:
    TPDFColorKeyMask(const std::vector<double>& ranges, int components, int bits, std::int32_t width, std::int32_t height,
                 std::int32_t maskWidth, std::int32_t maskHeight)
        : components_(components),
          bits_(bits),
          width_(width),
          height_(height),
          packed_(static_cast<std::size_t>(width + 7) / 8) {
        for (int k = 0; k < components; ++k) {
            const double a = ranges[2 * static_cast<std::size_t>(k)], b = ranges[2 * static_cast<std::size_t>(k) + 1];
            low_.push_back(std::ceil(std::min(a, b)));
            high_.push_back(std::floor(std::max(a, b)));
        }
        if (maskWidth < width || maskHeight < height) {
            reducer_ = std::make_unique<TPDFRowReducer>(width, height, maskWidth, maskHeight);
        } else {
            bitmap_ = std::make_unique<TBitmap>(width, height, pf1bit);
            SetBitmapColorTable(*bitmap_, {kMasked, kOpaque});
        }
    }

    void AddRow(const std::uint8_t* samples) {
        if (row_ >= height_) return;
        std::fill(packed_.begin(), packed_.end(), std::uint8_t{0});
        for (std::int32_t x = 0; x < width_; ++x) {
            const std::int64_t first = static_cast<std::int64_t>(x) * components_;
            bool inside = true;
            for (int k = 0; k < components_ && inside; ++k) {
                const std::uint32_t s = SampleAt(samples, first + k, bits_);
                inside = s >= low_[static_cast<std::size_t>(k)] && s <= high_[static_cast<std::size_t>(k)];
            }
            if (!inside) packed_[static_cast<std::size_t>(x) / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        AddPacked();
    }

    // The pixels of the row last added that the key masks, as blue, green, red bytes, made black.
    void ClearMaskedPixels(BYTE* row) const {
        for (std::int32_t x = 0; x < width_; ++x)
            if (!(packed_[static_cast<std::size_t>(x) / 8] & (0x80 >> (x % 8))))
                std::memset(row + 3 * static_cast<std::size_t>(x), 0, 3);
    }

    // The mask, black where masked and white where opaque; rows never given are opaque.
    std::unique_ptr<TBitmap> Finish() {
        std::fill(packed_.begin(), packed_.end(), std::uint8_t{0xFF});
        while (row_ < height_) AddPacked();
        return reducer_ ? reducer_->Finish() : std::move(bitmap_);
    }

private:
    static constexpr RGBQUAD kMasked{0, 0, 0, 0};
    static constexpr RGBQUAD kOpaque{255, 255, 255, 0};

    void AddPacked() {
        if (reducer_)
            reducer_->AddOneBitRow(packed_.data(), kMasked, kOpaque);
        else
            std::memcpy(bitmap_->ScanLine(row_), packed_.data(), packed_.size());
        ++row_;
    }

    int components_, bits_;
    std::int32_t width_, height_;
    std::vector<double> low_, high_;
    std::vector<std::uint8_t> packed_;
    std::unique_ptr<TPDFRowReducer> reducer_;
    std::unique_ptr<TBitmap> bitmap_;
    std::int32_t row_ = 0;
};

namespace {

// Means of colours taken with masked pixels as black, divided by the share of opaque pixels the
// mask's mean gives (8-bit grey, or 24-bit whose blue byte counts): the means of the opaque
// pixels alone.
void DivideByCoverage(TBitmap& colors, const TBitmap& coverage) {
    const int step = coverage.PixelFormat() == pf8bit ? 1 : 3;
    for (int y = 0; y < colors.Height(); ++y) {
        BYTE* pixel = colors.ScanLine(y);
        const BYTE* share = const_cast<TBitmap&>(coverage).ScanLine(y);
        for (int x = 0; x < colors.Width(); ++x, pixel += 3, share += step) {
            if (*share == 0 || *share == 255) continue;
            for (int k = 0; k < 3; ++k)
                pixel[k] = static_cast<BYTE>(std::min(255u, (pixel[k] * 255u + *share / 2u) / *share));
        }
    }
}

}  // namespace

// CMYK bytes to RGB through the colour manager, remembered per colour.
class TPDFCMYKConverter {
public:
    explicit TPDFCMYKConverter(TPDFColorManager& manager) : manager_(manager) {}
    TColor operator()(std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k) {
        const std::uint32_t key = (std::uint32_t{c} << 24) | (std::uint32_t{m} << 16) | (std::uint32_t{y} << 8) | k;
        if (const auto found = cache_.find(key); found != cache_.end()) return found->second;
        TPDFRGBValue rgb;
        manager_.CMYKToRGB(TPDFCMYKValue{c / 255.0, m / 255.0, y / 255.0, k / 255.0}, rgb);
        const TColor color = ClampedSampleByte(rgb.R * 255) | (ClampedSampleByte(rgb.G * 255) << 8) |
                             (ClampedSampleByte(rgb.B * 255) << 16);
        if (cache_.size() < 1 << 16) cache_.emplace(key, color);
        return color;
    }

private:
    TPDFColorManager& manager_;
    std::unordered_map<std::uint32_t, TColor> cache_;
};

namespace {

// What Indexed entries and colour kinds convert through.
struct SampleColorSources {
    TPDFCMYKConverter& cmyk;
    TPDFDeviceNColorSpace* deviceN;
    TPDFSeparationColorSpace* separation;
};

// Bytes of one palette entry of an Indexed image of the kind.
std::size_t IndexedEntryWidth(SampleKind kind, const TPDFDeviceNColorSpace* deviceN) {
    switch (kind) {
        case SampleKind::IndexedRGB: return 3;
        case SampleKind::IndexedCMYK: return 4;
        case SampleKind::IndexedDeviceN: return static_cast<std::size_t>(deviceN->ColorantCount);
        default: return 1;
    }
}

// The pixels of an Indexed image's palette entries, each converted once (a tint transform or a
// CMYK conversion runs per entry, not per pixel); black where the lookup table holds no entry.
IndexedPixels IndexedPalette(SampleKind kind, std::int32_t hiVal, const std::string& lookup,
                             const SampleColorSources& sources) {
    const std::size_t width = IndexedEntryWidth(kind, sources.deviceN);
    IndexedPixels palette(static_cast<std::size_t>(std::min(hiVal, 255)) + 1, {0, 0, 0});
    TPDFDeviceNColor values(width);
    for (std::size_t i = 0; i < palette.size() && width * i + width <= lookup.size(); ++i) {
        const auto* e = reinterpret_cast<const std::uint8_t*>(lookup.data()) + width * i;
        switch (kind) {
            case SampleKind::IndexedRGB: palette[i] = {e[2], e[1], e[0]}; break;
            case SampleKind::IndexedGrey: palette[i] = {e[0], e[0], e[0]}; break;
            case SampleKind::IndexedCMYK: palette[i] = PixelOfColor(sources.cmyk(e[0], e[1], e[2], e[3])); break;
            case SampleKind::IndexedDeviceN:
                for (std::size_t k = 0; k < width; ++k) values[k] = e[k] / 255.0;
                sources.deviceN->SetColor(values);
                palette[i] = PixelOfColor(sources.deviceN->Color);
                break;
            case SampleKind::IndexedSeparation:
                sources.separation->SetTint(e[0] / 255.0);
                palette[i] = PixelOfColor(sources.separation->Color);
                break;
            default: break;
        }
    }
    return palette;
}

// How the samples of one image become blue, green, red pixels, a row at a time: eight-bit colour
// and grey rows and every Indexed image through tables made once, the other kinds a pixel at a
// time (DeviceN colours converted once each).
class SampleColorist {
public:
    SampleColorist(SampleKind kind, int components, int bits, std::int32_t width, bool stencil,
                   const TPDFSampleMapping& mapping, const SampleColorSources& sources, std::int32_t hiVal,
                   const std::string& lookup)
        : kind_(kind),
          components_(components),
          bits_(bits),
          width_(width),
          stencil_(stencil),
          mapping_(mapping),
          sources_(sources),
          byteRows_(bits == 8 && (kind == SampleKind::RGB || kind == SampleKind::Grey)),
          values_(static_cast<std::size_t>(components)) {
        if (kind >= SampleKind::IndexedRGB && kind <= SampleKind::IndexedSeparation)
            indexed_ = IndexedPixelsOf(mapping.Table(0), (1u << bits) - 1, IndexedPalette(kind, hiVal, lookup, sources));
    }

    void PutRow(const std::uint8_t* samples, BYTE* row) {
        if (!indexed_.empty())
            PutIndexedSampleRow(samples, row, width_, bits_, indexed_);
        else if (byteRows_ && kind_ == SampleKind::RGB)
            PutRGBSampleRow(samples, row, width_, mapping_.Table(0), mapping_.Table(1), mapping_.Table(2));
        else if (byteRows_)
            PutGreySampleRow(samples, row, width_, mapping_.Table(0), stencil_);
        else
            PutPixelRow(samples, row);
    }

private:
    void PutPixelRow(const std::uint8_t* samples, BYTE* row) {
        if (kind_ == SampleKind::Unpainted) {
            std::memset(row, 0, static_cast<std::size_t>(width_) * 3);  // no colour: black
            return;
        }
        for (int x = 0; x < width_; ++x) {
            const std::int64_t first = static_cast<std::int64_t>(x) * components_;
            const auto byteOf = [&](int k) {
                return mapping_(static_cast<std::size_t>(k), SampleAt(samples, first + k, bits_));
            };
            switch (kind_) {
                case SampleKind::RGB: PutSamplePixel(row, x, byteOf(0), byteOf(1), byteOf(2)); break;
                case SampleKind::DeviceN: PutSampleColor(row, x, DeviceNColor(byteOf)); break;
                case SampleKind::CMYK:
                    PutSampleColor(row, x, sources_.cmyk(byteOf(0), byteOf(1), byteOf(2), byteOf(3)));
                    break;
                default: {
                    // Stencils: the samples that paint become white.
                    const std::uint8_t v = stencil_ ? static_cast<std::uint8_t>(255 - byteOf(0)) : byteOf(0);
                    PutSamplePixel(row, x, v, v, v);
                }
            }
        }
    }

    // The colour of a pixel's component bytes, through the space once per distinct colour where
    // remembering it is cheaper than converting: the bytes packed into one number, a table of
    // every colour for one or two components, a table of 65,536 recent colours by the number's
    // hash for up to eight (a colour met again after another took its place is converted
    // again), and the previous pixel's colour first, as neighbours often share it. More
    // components are converted a pixel at a time.
    template <class ByteOf>
    TColor DeviceNColor(const ByteOf& byteOf) {
        if (components_ > kPackedComponents) {
            for (int k = 0; k < components_; ++k) values_[static_cast<std::size_t>(k)] = byteOf(k) / 255.0;
            return sources_.deviceN->ColorOf(values_);
        }
        std::uint64_t key = 0;
        for (int k = 0; k < components_; ++k) key = key << 8 | byteOf(k);
        if (lastKnown_ && key == lastKey_) return lastColor_;
        TColor color;
        if (components_ <= 2) {
            if (twoByteColors_.empty()) twoByteColors_.assign(std::size_t{1} << 16, kUnconverted);
            TColor& known = twoByteColors_[static_cast<std::size_t>(key)];
            if (known == kUnconverted) known = ConvertPacked(key);
            color = known;
        } else {
            if (recentKeys_.empty()) {
                // Eight components of 255 pack into the empty slots' key: give them its colour.
                recentKeys_.assign(kRecentColors, kAllBitsSet);
                recentColors_.assign(kRecentColors,
                                     components_ == kPackedComponents ? ConvertPacked(kAllBitsSet) : TColor{0});
            }
            const std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 48);
            if (recentKeys_[slot] != key) {
                recentKeys_[slot] = key;
                recentColors_[slot] = ConvertPacked(key);
            }
            color = recentColors_[slot];
        }
        lastKey_ = key;
        lastColor_ = color;
        lastKnown_ = true;
        return color;
    }

    // The colour of component bytes packed first component highest.
    TColor ConvertPacked(std::uint64_t key) {
        for (int k = components_ - 1; k >= 0; --k, key >>= 8)
            values_[static_cast<std::size_t>(k)] = static_cast<double>(key & 0xFF) / 255.0;
        return sources_.deviceN->ColorOf(values_);
    }

    static constexpr int kPackedComponents = 8;
    static constexpr std::size_t kRecentColors = std::size_t{1} << 16;  // the hash's top 16 bits
    static constexpr std::uint64_t kAllBitsSet = ~std::uint64_t{0};
    // No colour a space gives has its top byte set, so this marks a table entry not yet met.
    static constexpr TColor kUnconverted = static_cast<TColor>(0xFF000000u);

    SampleKind kind_;
    int components_, bits_;
    std::int32_t width_;
    bool stencil_;
    const TPDFSampleMapping& mapping_;
    SampleColorSources sources_;
    bool byteRows_;
    IndexedPixels indexed_;
    TPDFDeviceNColor values_;
    std::vector<TColor> twoByteColors_;
    std::vector<std::uint64_t> recentKeys_;
    std::vector<TColor> recentColors_;
    std::uint64_t lastKey_ = 0;
    TColor lastColor_ = 0;
    bool lastKnown_ = false;
};

}  // namespace

// The rows of samples as DecodeSamples reads them, each once and in order: from the data in
// place or inflated a row at a time. A colour key's mask is made from the same rows as they
// pass. Rows reduced to the device size go through one row of their own into the reduction.
class TPDFSampleRows {
public:
    const std::uint8_t* Next(int y) {
        const std::uint8_t* row =
            inflater ? inflater->NextRow() : reinterpret_cast<const std::uint8_t*>(bytes.data()) + y * stride;
        if (keyMask) keyMask->AddRow(row);
        return row;
    }
    bool Reduces() const { return targetWidth != width || targetHeight != height; }
    // Where pixel row y goes: the bitmap's own row, or the row buffer of the reduction.
    BYTE* Target(TBitmap& bitmap, int y) { return reducer ? rowBuffer.data() : bitmap.ScanLine(y); }
    void RowDone() {
        if (!reducer) return;
        // Keyed-out pixels weigh nothing in the means: their colours go in as black, and each
        // mean is divided by its share of opaque pixels once the mask is made.
        if (keyMask) keyMask->ClearMaskedPixels(rowBuffer.data());
        reducer->AddRow(rowBuffer.data());
    }

    int components = 0;
    int bits = 0;
    std::int64_t stride = 0;
    std::int32_t width = 0, height = 0;
    std::int32_t targetWidth = 0, targetHeight = 0;  // the size the colours are decoded at
    std::unique_ptr<TPDFFlateRowReader> inflater;
    std::string_view bytes;
    std::unique_ptr<TPDFColorKeyMask> keyMask;
    std::unique_ptr<TPDFRowReducer> reducer;
    std::vector<BYTE> rowBuffer;
    bool premultiplied = false;  // reduced colours of keyed-out pixels went in as black
};

std::size_t TPDFImageDecoder::SampleRowBytes() const {
    const int n = ComponentsOf(ColorSpace, DeviceNSpace.get());
    if (!IsSampleDepth(BitsPerComponent) || n < 1 || n > kMaxComponents || Width <= 0) return 0;
    return static_cast<std::size_t>((static_cast<std::int64_t>(Width) * n * BitsPerComponent + 7) / 8);
}

void TPDFImageDecoder::DecodeSamples() {
    Drawable = SamplesDrawable();
    if (!Drawable) return;
    TPDFSampleRows rows;
    OpenSampleRows(rows);
    const TPDFSampleMapping mapping = SampleMapping();
    const bool stencil = MaskKind == kMaskStencil;
    if (stencil && (rows.Reduces() || KeepsStencilCoverage())) {
        ReduceStencil([&rows](int y) { return rows.Next(y); }, mapping(0, 0), mapping(0, 1), rows.targetWidth,
                      rows.targetHeight);
        return;
    }
    // One-bit grey stays a one-bit bitmap: the Decode array becomes its two palette colours.
    const bool oneBitGrey = ColorSpace == TPDFImageColorSpace::DeviceGray && BitsPerComponent == 1 && !stencil;
    bool complete = false;
    try {
        if (oneBitGrey)
            DecodeOneBitGrey(rows, mapping);
        else
            DecodeSampleColors(rows, mapping);
        complete = true;
    } catch (const std::runtime_error&) {
        // Damaged samples: the bitmap stays as far as it got.
    }
    if (rows.reducer) Bitmap = rows.reducer->Finish();
    FinishColorKeyMask(rows);
    if (oneBitGrey) {
        Decode = {0, 1};
        return;
    }
    FinishSampleColors(complete);
}

// Whether the samples describe an image the decoder can hold.
bool TPDFImageDecoder::SamplesDrawable() const {
    const std::size_t rowBytes = SampleRowBytes();
    if (rowBytes == 0 || !ImageSizeFits(Width, Height) ||
        static_cast<std::int64_t>(rowBytes) * Height > kMaxImageBytes)
        return false;
    // Samples in a space of a name no colour space has carry no colour: the image is left out,
    // not painted black. (Masks are read as grey whatever they say.)
    return IsMaskDecoder || MaskKind == kMaskStencil || ColorSpace != TPDFImageColorSpace::Unknown;
}

void TPDFImageDecoder::OpenSampleRows(TPDFSampleRows& rows) {
    rows.components = ComponentsOf(ColorSpace, DeviceNSpace.get());
    rows.bits = BitsPerComponent;
    rows.stride = static_cast<std::int64_t>(SampleRowBytes());
    rows.width = Width;
    rows.height = Height;
    if (InflatesSamplesByRow()) {
        const TPDFPredictorParms predictor =
            DecodeParms.empty() ? TPDFPredictorParms{} : ImagePredictorParms(DecodeParms[0], 1);
        rows.inflater =
            std::make_unique<TPDFFlateRowReader>(CurrentData(), static_cast<std::size_t>(rows.stride), predictor);
    } else {
        rows.bytes = SampleData(static_cast<std::size_t>(rows.stride * Height));
    }
    // Colours are decoded at the device size when the image is drawn smaller; a colour key
    // becomes a mask and a stencil its coverage, both averaged as the colours are.
    const bool mayReduce = !KeepEncoded && !KeepBitmap;
    const std::int32_t reducedWidth = mayReduce ? ReducedSide(Width, DeviceWidth) : 0;
    const std::int32_t reducedHeight = mayReduce ? ReducedSide(Height, DeviceHeight) : 0;
    rows.targetWidth = reducedWidth ? reducedWidth : Width;
    rows.targetHeight = reducedHeight ? reducedHeight : Height;
    // A colour key masks the pixels whose every raw sample lies within its range.
    if (MaskKind != kMaskColorKey) return;
    if (ColorKeyRanges.size() != static_cast<std::size_t>(2 * rows.components)) {
        MaskKind = kMaskNone;  // a malformed key array masks nothing
        return;
    }
    rows.keyMask = std::make_unique<TPDFColorKeyMask>(ColorKeyRanges, rows.components, rows.bits, Width, Height,
                                                      rows.targetWidth, rows.targetHeight);
}

// Samples to bytes through the Decode array, within each component's natural range.
TPDFSampleMapping TPDFImageDecoder::SampleMapping() const {
    const int n = ComponentsOf(ColorSpace, DeviceNSpace.get());
    std::vector<ComponentRange> natural(static_cast<std::size_t>(n));
    if (ColorSpace == TPDFImageColorSpace::Lab && LabSpace) {
        natural = {{0, 100}, {LabSpace->Range[0], LabSpace->Range[1]}, {LabSpace->Range[2], LabSpace->Range[3]}};
    } else if (ColorSpace == TPDFImageColorSpace::Indexed) {
        natural[0] = {0, static_cast<double>((1u << BitsPerComponent) - 1)};
    }
    return TPDFSampleMapping(natural, Decode, BitsPerComponent, ColorSpace == TPDFImageColorSpace::Indexed);
}

void TPDFImageDecoder::DecodeOneBitGrey(TPDFSampleRows& rows, const TPDFSampleMapping& mapping) {
    Bitmap = std::make_unique<TBitmap>(Width, Height, pf1bit);
    const std::uint8_t off = mapping(0, 0), on = mapping(0, 1);
    SetBitmapColorTable(*Bitmap, {RGBQUAD{off, off, off, 0}, RGBQUAD{on, on, on, 0}});
    for (int y = 0; y < Height; ++y)
        std::memcpy(Bitmap->ScanLine(y), rows.Next(y), static_cast<std::size_t>(rows.stride));
}

// The samples' colours as a 24-bit bitmap of the image's size, or reduced to the device size.
void TPDFImageDecoder::DecodeSampleColors(TPDFSampleRows& rows, const TPDFSampleMapping& mapping) {
    if (rows.Reduces()) {
        rows.reducer = std::make_unique<TPDFRowReducer>(Width, Height, rows.targetWidth, rows.targetHeight);
        rows.rowBuffer.resize(static_cast<std::size_t>(Width) * 3);
        rows.premultiplied = rows.keyMask != nullptr;
        Bitmap = std::make_unique<TBitmap>();
    } else {
        Bitmap = std::make_unique<TBitmap>(Width, Height, pf24bit);
    }
    const bool stencil = MaskKind == kMaskStencil;
    TPDFCMYKConverter cmyk(*ColorManager);
    const SampleKind kind =
        SampleKindOf(stencil, ColorSpace, BaseColorSpace, HiVal, DeviceNSpace.get(), SeparationSpace.get());
    SampleColorist colorist(kind, rows.components, rows.bits, Width, stencil, mapping,
                            {cmyk, DeviceNSpace.get(), SeparationSpace.get()}, HiVal, Lookup);
    for (int y = 0; y < Height; ++y) {
        const std::uint8_t* samples = rows.Next(y);
        colorist.PutRow(samples, rows.Target(*Bitmap, y));
        rows.RowDone();
    }
}

// The colour key's mask, made from the rows as they passed, becomes the image's mask bitmap.
void TPDFImageDecoder::FinishColorKeyMask(TPDFSampleRows& rows) {
    if (!rows.keyMask) return;
    MaskBitmap = rows.keyMask->Finish();
    rows.keyMask.reset();
    MaskDecode.clear();
    MaskKind = kMaskImage;
    if (rows.premultiplied && Bitmap && !Bitmap->Empty()) DivideByCoverage(*Bitmap, *MaskBitmap);
}

// Stencils become two-colour PNGs and colours are converted; then what every sample image ends
// with: the bitmap reduced to the device size and, unmasked, kept as a PNG stream only.
void TPDFImageDecoder::FinishSampleColors(bool complete) {
    try {
        if (complete && MaskKind == kMaskStencil) MakeStencilOfSamples();
        if (complete && Bitmap) {
            if (!ICCProfile.empty()) ApplyICCProfile(*Bitmap);
            using enum TPDFImageColorSpace;
            if (ColorSpace == Lab || (ColorSpace == Indexed && BaseColorSpace == Lab)) ConvertLab(*Bitmap);
            if (ColorSpace == DeviceRGB) ConvertCalRGB(*Bitmap);
            if (ColorSpace == Separation) ConvertSeparation(*Bitmap);
        }
    } catch (const std::runtime_error&) {
        // A conversion that fails leaves the colours as decoded.
    }
    // The bitmap holds decoded colours now: what reads Decode later (a mask's alpha) sees none.
    Decode = ColorSpace == TPDFImageColorSpace::Indexed ? std::vector<double>{} : std::vector<double>{0, 1};
    ReduceToDevice();
    if (MaskKind == kMaskNone && !IsMaskDecoder && !KeepEncoded && Bitmap) {
        // The memory goes too: the decoder may stay cached long after.
        std::string().swap(Data);
        if (!KeepBitmap && !DrawnOnce && !KeepUnpacked && !DrawnOften) EncodeBitmapAsPNG();
    }
}

// A stencil's grey pixels (painted samples white) become palette index 1 of a two-colour PNG.
void TPDFImageDecoder::MakeStencilOfSamples() {
    auto oneBit = std::make_unique<TBitmap>(Width, Height, pf1bit);
    SetBitmapColorTable(*oneBit, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}});
    for (int y = 0; y < Height; ++y) {
        const BYTE* from = Bitmap->ScanLine(y);
        BYTE* to = oneBit->ScanLine(y);
        std::memset(to, 0, static_cast<std::size_t>((Width + 7) / 8));
        for (int x = 0; x < Width; ++x)
            if (from[3 * x] >= 128) to[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
    Bitmap = std::move(oneBit);
    EncodeBitmapAsPNG();
}

// Small stencils are held as their coverage at any size: one byte a sample is little for them, and
// the fill colour goes on without a picture encoded for it (drawn smaller, through the coverage
// sampled once; at or above their size, as a picture of the colour made once per colour). Page
// writers read them as they are.
bool TPDFImageDecoder::KeepsStencilCoverage() const {
    return !KeepEncoded && !KeepBitmap && Width <= kCoverageSamplesMaxSide && Height <= kCoverageSamplesMaxSide;
}

void TPDFImageDecoder::ReduceStencil(const std::function<const std::uint8_t*(int)>& row, std::uint8_t zero,
                                     std::uint8_t one, std::int32_t width, std::int32_t height) {
    // Painting samples count as white, as when the stencil is kept whole.
    const auto painted = [](std::uint8_t sample) {
        const auto level = static_cast<BYTE>(255 - sample);
        return RGBQUAD{level, level, level, 0};
    };
    TPDFRowReducer reducer(Width, Height, width, height);
    try {
        for (int y = 0; y < Height; ++y) reducer.AddOneBitRow(row(y), painted(zero), painted(one));
    } catch (const std::runtime_error&) {
        // Damaged samples: the coverage stays as far as it got.
    }
    Bitmap = reducer.Finish();
    stencilCoverage_ = true;
    Decode = {0, 1};
    // The decoder may stay cached long after: the samples go.
    std::string().swap(Data);
}

// --- Conversions of finished bitmaps -----------------------------------------------------------

namespace {

// Each distinct colour of a 24-bit bitmap converted once: convert takes red, green and blue bytes
// and gives the colour's RGB value.
template <class Convert>
void ConvertPixelsCached(TBitmap& bitmap, Convert convert) {
    std::unordered_map<std::uint32_t, std::uint32_t> cache;
    for (int y = 0; y < bitmap.Height(); ++y) {
        BYTE* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            BYTE* p = row + 3 * x;
            const std::uint32_t key = p[0] | (p[1] << 8) | (p[2] << 16);
            auto found = cache.find(key);
            if (found == cache.end()) {
                const TPDFRGBValue rgb = convert(p[2], p[1], p[0]);
                const std::uint32_t value = ClampedSampleByte(rgb.B * 255) | (ClampedSampleByte(rgb.G * 255) << 8) |
                                            (ClampedSampleByte(rgb.R * 255) << 16);
                found = cache.emplace(key, value).first;
            }
            p[0] = static_cast<BYTE>(found->second);
            p[1] = static_cast<BYTE>(found->second >> 8);
            p[2] = static_cast<BYTE>(found->second >> 16);
        }
    }
}

}  // namespace

void TPDFImageDecoder::ConvertLab(TBitmap& bitmap) {
    if (!LabSpace || bitmap.Empty()) return;
    MakeBitmap24(bitmap);
    double lTable[256], aTable[256], bTable[256];
    for (int i = 0; i < 256; ++i) {
        lTable[i] = i * 100.0 / 255.0;
        aTable[i] = LabSpace->Range[0] + (LabSpace->Range[1] - LabSpace->Range[0]) * i / 255.0;
        bTable[i] = LabSpace->Range[2] + (LabSpace->Range[3] - LabSpace->Range[2]) * i / 255.0;
    }
    LabSpace->ToColor(TPDFLabValue{0, 0, 0}, *ColorManager);  // loads the space's ranges
    ConvertPixelsCached(bitmap, [&](BYTE r, BYTE g, BYTE b) {
        TPDFRGBValue rgb;
        ColorManager->LabToRGB(TPDFLabValue{lTable[r], aTable[g], bTable[b]}, rgb);
        return rgb;
    });
}

void TPDFImageDecoder::ConvertCalRGB(TBitmap& bitmap) {
    if (!CalRGBSpace || bitmap.Empty()) return;
    MakeBitmap24(bitmap);
    ConvertPixelsCached(bitmap,
                        [&](BYTE r, BYTE g, BYTE b) { return CalRGBSpace->ToRGB(r / 255.0, g / 255.0, b / 255.0); });
}

void TPDFImageDecoder::ConvertSeparation(TBitmap& bitmap) {
    if (!SeparationSpace || bitmap.Empty()) return;
    MakeBitmap24(bitmap);
    TColor tints[256];
    for (int i = 0; i < 256; ++i) {
        SeparationSpace->SetTint(i / 255.0);
        tints[i] = SeparationSpace->Color;
    }
    for (int y = 0; y < bitmap.Height(); ++y) {
        BYTE* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) PutSampleColor(row, x, tints[row[3 * x]]);
    }
}

void TPDFImageDecoder::ConvertDeviceN(TBitmap& bitmap) {
    if (!DeviceNSpace || bitmap.Empty() || DeviceNSpace->ColorantCount < 1 ||
        DeviceNSpace->ColorantCount > kMaxComponents)
        return;
    MakeBitmap24(bitmap);
    TColor tints[256];
    TPDFDeviceNColor values(static_cast<std::size_t>(DeviceNSpace->ColorantCount), 0.0);
    for (int i = 0; i < 256; ++i) {
        values[0] = i / 255.0;
        DeviceNSpace->SetColor(values);
        tints[i] = DeviceNSpace->Color;
    }
    for (int y = 0; y < bitmap.Height(); ++y) {
        BYTE* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) PutSampleColor(row, x, tints[row[3 * x]]);
    }
}

namespace {

struct ProfileDeleter {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};

}  // namespace

// The profile's colours to sRGB when the profile describes the pixels (grey or RGB); any other
// profile leaves the colours as they are. Applied once.
void TPDFImageDecoder::ApplyICCProfile(TBitmap& bitmap) {
    const std::string profileBytes = std::move(ICCProfile);
    ICCProfile.clear();
    if (profileBytes.empty() || bitmap.Empty()) return;
    std::unique_ptr<void, ProfileDeleter> profile(
        cmsOpenProfileFromMem(profileBytes.data(), static_cast<cmsUInt32Number>(profileBytes.size())));
    if (!profile) return;
    const cmsColorSpaceSignature space = cmsGetColorSpace(profile.get());
    if (space != cmsSigGrayData && space != cmsSigRgbData) return;
    std::unique_ptr<void, ProfileDeleter> srgb(cmsCreate_sRGBProfile());
    const bool grey = space == cmsSigGrayData;
    std::unique_ptr<void, TransformDeleter> transform(cmsCreateTransform(profile.get(), grey ? TYPE_GRAY_8 : TYPE_BGR_8,
                                                                         srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL, 0));
    if (!transform) return;
    MakeBitmap24(bitmap);
    std::vector<std::uint8_t> greys(static_cast<std::size_t>(bitmap.Width()));
    for (int y = 0; y < bitmap.Height(); ++y) {
        BYTE* row = bitmap.ScanLine(y);
        if (grey) {
            for (int x = 0; x < bitmap.Width(); ++x) greys[static_cast<std::size_t>(x)] = row[3 * x];
            cmsDoTransform(transform.get(), greys.data(), row, static_cast<cmsUInt32Number>(bitmap.Width()));
        } else {
            cmsDoTransform(transform.get(), row, row, static_cast<cmsUInt32Number>(bitmap.Width()));
        }
    }
}

}  // namespace parch
