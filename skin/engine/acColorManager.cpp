/*
 * Converts rows of image samples between layouts and bit depths, optionally through a gamma table,
 * and builds palettes from grey levels or colour tables. The target is the same indexed or grey
 * form, or colour in RGB or BGR order. The setters record whether the format changed; TransformRow
 * then lets ChooseConverter pick a member-function converter once and calls it for each row. Every
 * converter walks the row with a pixel mask: the source row holds only the masked pixels packed
 * together, target pixels keep their full-row positions, and pixels the mask skips keep what the
 * target held. Set the depths before SetGammaPair, because the table is built from the depths
 * current at that call.
 */
#include "skin/engine/acColorManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/PensBrushes.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

namespace {

// Messages of the EColorConversionError exceptions thrown by the setters, ChooseConverter and
// TransformRow.
const char* const kInvalidDepth = "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.";
const char* const kInvalidSamples = "Sample count per pixel does not correspond to the given color scheme.";
const char* const kNoConverter = "Color conversion failed. Could not find a proper method.";
const char* const kIndexedMix = "Conversion between indexed and non-indexed pixel formats is not supported.";
const char* const kNoSourceRow = "Color conversion failed. No source row was given.";

// The bit of the pixel mask that decides, pixel by pixel, which target pixels receive a source
// pixel: it starts at the top bit and rotates right by one per target pixel.
class PixelMaskWalk {
public:
    explicit PixelMaskWalk(std::uint8_t mask) : mask_(mask) {}
    // True when the current pixel takes a source pixel; moves on to the next pixel.
    bool Next() {
        bool take = (mask_ & bit_) != 0;
        // 0x01 rotates back to 0x80, so the mask repeats every eight pixels: 0xFF takes every
        // pixel, and 0x88 takes pixels 0, 4, 8 and so on.
        bit_ = static_cast<std::uint8_t>((bit_ >> 1) | ((bit_ & 1) << 7));
        return take;
    }

private:
    std::uint8_t mask_;
    std::uint8_t bit_ = 0x80;
};

std::uint8_t ClampSampleByte(double value) {
    // Rounds to nearest before clamping, so 254.6 becomes 255 and -3.2 becomes 0; ClampSampleWord
    // does the same up to 65535.
    return static_cast<std::uint8_t>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}
unsigned ClampSampleWord(double value) {
    return static_cast<unsigned>(std::clamp(std::nearbyint(value), 0.0, 65535.0));
}

unsigned FieldMax(int bits) {
    // All ones in the field: 4 bits give 15, 16 bits give 65535.
    return (1u << bits) - 1;
}

// A field of `bits` bits (1..8) at field `index` of a row packed most significant bit first.
unsigned ReadField(const std::uint8_t* row, size_t index, int bits) {
    size_t bit = index * static_cast<size_t>(bits);
    // Widths 1, 2, 4 and 8 never cross a byte, so one shift reads them: 2 bits at index 5 start at
    // bit 10, in byte 1 with shift 4. Every other width, including 9 to 16, is assembled bit by
    // bit, top bit first.
    if (8 % bits == 0) {
        unsigned shift = 8 - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
        return (row[bit / 8] >> shift) & FieldMax(bits);
    }
    unsigned value = 0;
    for (int k = 0; k < bits; ++k, ++bit) value = (value << 1) | ((row[bit / 8] >> (7 - bit % 8)) & 1u);
    return value;
}

// Writes the field; the other bits of its bytes stay as they are.
void WriteField(std::uint8_t* row, size_t index, int bits, unsigned value) {
    size_t bit = index * static_cast<size_t>(bits);
    // Same split as ReadField. The mask cuts the value to the field's width and keeps the rest of
    // the byte, so a row can be filled one field at a time.
    if (8 % bits == 0) {
        unsigned shift = 8 - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
        unsigned mask = FieldMax(bits) << shift;
        row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~mask) | ((value << shift) & mask));
        return;
    }
    // Writes from the value's top bit down, in the order ReadField reads.
    for (int k = bits - 1; k >= 0; --k, ++bit) {
        auto mask = static_cast<std::uint8_t>(0x80 >> (bit % 8));
        row[bit / 8] = static_cast<std::uint8_t>(((value >> k) & 1u) ? (row[bit / 8] | mask) : (row[bit / 8] & ~mask));
    }
}

unsigned ReadNativeSample16(const std::uint8_t* p) {
    // Low byte first whatever the host: bytes 34 12 read as 0x1234.
    return unsigned(p[0]) | (unsigned(p[1]) << 8);
}
void WriteNativeSample16(std::uint8_t* p, unsigned value) {
    p[0] = static_cast<std::uint8_t>(value & 0xFF);
    p[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

bool IsByteOrWordDepth(int bits) {
    // The colour converters address samples only as whole bytes or 16-bit words.
    return bits == 8 || bits == 16;
}

// Reads sample `channel` of pixel `pixel` from interleaved or planar rows of `bytes`-byte
// samples, `stride` samples per interleaved pixel. The rows are planar when there is a pointer
// for each of the `planes` colour channels; an alpha plane is optional.
class SampleReader {
public:
    // Planar needs more than one plane and at least as many pointers as planes; a single pointer
    // always reads interleaved. Interleaved 16-bit RGBA pixel 2, channel 1, lies at byte (2*4+1)*2
    // = 18.
    SampleReader(TColorManager::Sources sources, int planes, int stride, int bytes)
        : sources_(sources),
          planar_(sources.size() >= static_cast<size_t>(planes) && planes > 1),
          stride_(stride),
          bytes_(bytes) {}

    const std::uint8_t* At(size_t pixel, int channel) const {
        if (planar_) return static_cast<const std::uint8_t*>(sources_[static_cast<size_t>(channel)]) + pixel * bytes_;
        return static_cast<const std::uint8_t*>(sources_[0]) + (pixel * stride_ + channel) * bytes_;
    }
    // Interleaved rows always hold the channel; planar ones hold it only when a pointer was given
    // for it, so an alpha plane counts only as a fourth pointer.
    bool HasChannel(int channel) const { return !planar_ || static_cast<size_t>(channel) < sources_.size(); }

private:
    TColorManager::Sources sources_;
    bool planar_;
    size_t stride_;
    size_t bytes_;
};

HPALETTE PaletteOfEntries(const std::vector<PALETTEENTRY>& entries) {
    // No entries give no palette. The block holds 256 entries, and the callers pass at most 256: a
    // grey count of at most 2^8, a colour count capped at 256, or a spread of at most 256.
    if (entries.empty()) return nullptr;
    // LOGPALETTE ends in the first entry; the others follow it in the same block.
    struct FullPalette {
        LOGPALETTE header;
        PALETTEENTRY more[255];
    } palette{};
    palette.header.palNumEntries = static_cast<WORD>(entries.size());
    // The entries are copied from palPalEntry onward and run on into the 255 that follow it.
    auto* first =
        reinterpret_cast<PALETTEENTRY*>(reinterpret_cast<std::uint8_t*>(&palette) + offsetof(LOGPALETTE, palPalEntry));
    std::copy(entries.begin(), entries.end(), first);
    return CreatePalette(&palette.header);
}

}  // namespace

// The table of the default gamma pair is made once: every PNG load starts a fresh converter.
TColorManager::TColorManager() {
    // The table comes from a manager built with the nullptr constructor, which skips this step, so
    // the lambda never calls this constructor again; each new manager copies the table.
    static const std::array<std::uint8_t, 256> defaultTable = [] {
        TColorManager manager(nullptr);
        manager.SetGammaPair(1.0f, 2.2f);
        return manager.gamma_;
    }();
    gamma_ = defaultTable;
}

// Skips the default table, so building that table does not recurse.
TColorManager::TColorManager(std::nullptr_t) {}

void TColorManager::SetSourceDepth(int bits) {
    // Invalid values throw before any state changes. changed_ rises only when the value differs
    // and stays raised until ChooseConverter clears it, so setting the same value again keeps the
    // chosen converter; the same holds for each setter below.
    if (bits <= 0 || bits > 16) throw EColorConversionError(kInvalidDepth);
    changed_ = changed_ || bits != sourceBits_;
    sourceBits_ = bits;
}

void TColorManager::SetTargetDepth(int bits) {
    if (bits <= 0 || bits > 16) throw EColorConversionError(kInvalidDepth);
    changed_ = changed_ || bits != targetBits_;
    targetBits_ = bits;
}

void TColorManager::SetSourceSamples(int count) {
    if (count <= 0 || count > 4) throw EColorConversionError(kInvalidSamples);
    changed_ = changed_ || count != sourceSamples_;
    sourceSamples_ = count;
}

void TColorManager::SetTargetSamples(int count) {
    if (count <= 0 || count > 4) throw EColorConversionError(kInvalidSamples);
    changed_ = changed_ || count != targetSamples_;
    targetSamples_ = count;
}

void TColorManager::SetSourceLayout(TPixelLayout layout) {
    changed_ = changed_ || layout != sourceLayout_;
    sourceLayout_ = layout;
}

void TColorManager::SetTargetLayout(TPixelLayout layout) {
    changed_ = changed_ || layout != targetLayout_;
    targetLayout_ = layout;
}

void TColorManager::SetGammaPair(float mainGamma, float displayGamma) {
    // Non-positive gammas fall back to 1.0 and 2.2, and every call marks the converter for
    // choosing again.
    mainGamma_ = mainGamma > 0 ? mainGamma : 1.0f;
    displayGamma_ = displayGamma > 0 ? displayGamma : 2.2f;
    changed_ = true;
    // Below 8 bits the table maps target-depth levels onto themselves.
    double exponent = 1.0 / (double(mainGamma_) * double(displayGamma_));
    unsigned last = sourceBits_ >= 8 ? 255 : FieldMax(std::min(targetBits_, 8));
    double scale = targetBits_ >= 8 ? 255.0 : double(FieldMax(targetBits_));
    gamma_.fill(0);
    // With 8-bit source and target, last and scale are 255, and entry 128 is
    // round((128/255)^(1/2.2)*255) = 186. With a 4-bit source and a 4-bit target, entries 0..15
    // map onto 0..15. Entries above last stay 0.
    for (unsigned i = 0; i <= last; ++i)
        gamma_[i] = static_cast<std::uint8_t>(std::nearbyint(std::pow(double(i) / last, exponent) * scale));
}

TPixelFormat TColorManager::PixelFormatFor(bool target) const {
    int bits = target ? targetBits_ : sourceBits_;
    int samples = target ? targetSamples_ : sourceSamples_;
    // Two samples, and depths not listed, give pfCustom; 3 samples of 8 bits give pf24bit, 1
    // sample of 16 bits gives pf8bit, and 4 samples of 16 bits give pf32bit.
    switch (samples) {
        case 1:
            if (bits == 1) return pf1bit;
            if (bits >= 2 && bits <= 4) return pf4bit;
            if (bits >= 8) return pf8bit;
            return pfCustom;
        case 3: return bits <= 5 ? pf15bit : pf24bit;
        case 4: return bits >= 8 ? pf32bit : pfCustom;
        default: return pfCustom;
    }
}

void TColorManager::TransformRow(Sources sources, void* target, int count, std::uint8_t mask) {
    // The converter is chosen lazily, on the first row after a setter changed something;
    // ChooseConverter can itself throw.
    if (changed_) ChooseConverter();
    if (!converter_) throw EColorConversionError(kNoConverter);
    // The missing-converter check comes first, so a bad format is reported before a null row. The
    // target needs room for count pixels in the target format; a count of 0 or less writes
    // nothing.
    if (sources.empty() || !sources[0] || !target) throw EColorConversionError(kNoSourceRow);
    if (count <= 0) return;
    (this->*converter_)(sources, static_cast<std::uint8_t*>(target), count, mask);
}

// --- Choosing the converter ------------------------------------------------------------------

bool TColorManager::TargetIsRGBOrder() const {
    return targetLayout_ == plRGB || targetLayout_ == plRGBA;
}
bool TColorManager::TargetIsBGROrder() const {
    return targetLayout_ == plBGR || targetLayout_ == plBGRA;
}

void TColorManager::ChooseConverter() {
    converter_ = nullptr;
    // Indexed-style layouts are the enum values from plIndexed through plGreyAlpha for the source,
    // and through plGrey for the target. Both sides must fall on the same side of that split.
    bool sourceIndexed = sourceLayout_ >= plIndexed && sourceLayout_ <= plGreyAlpha;
    bool targetIndexed = targetLayout_ >= plIndexed && targetLayout_ <= plGrey;
    if (sourceIndexed != targetIndexed) throw EColorConversionError(kIndexedMix);

    auto hasAlpha = [](TPixelLayout layout) { return layout == plGreyAlpha || layout == plRGBA || layout == plBGRA; };
    // optHasAlpha is set or cleared from the layouts, whatever the caller put there; the other
    // option bits are kept.
    SourceOptions = static_cast<TConvertOptions>(hasAlpha(sourceLayout_) ? SourceOptions | optHasAlpha
                                                                         : SourceOptions & ~optHasAlpha);
    TargetOptions = static_cast<TConvertOptions>(hasAlpha(targetLayout_) ? TargetOptions | optHasAlpha
                                                                         : TargetOptions & ~optHasAlpha);

    bool source16 = sourceBits_ == 16, target16 = targetBits_ == 16;
    bool toRGB = TargetIsRGBOrder(), toBGR = TargetIsBGROrder();
    // A pairing matched by no case below leaves converter_ null, and the next TransformRow throws
    // with kNoConverter. Examples are a CMYK target, or grey with alpha at depths other than 8 and
    // 16.
    switch (sourceLayout_) {
        // The field converters take packed fields of any width up to 16 bits.
        case plIndexed:
            // Four variants by which side is 16 bits wide; narrower rows are packed fields, 16-bit
            // rows are words.
            if (source16 && target16)
                converter_ = &TColorManager::ConvIndexed16;
            else if (source16)
                converter_ = &TColorManager::ConvIndexed16to8;
            else if (target16)
                converter_ = &TColorManager::ConvIndexed8to16;
            else
                converter_ = &TColorManager::ConvIndexed;
            break;
        case plGrey:
            // Grey samples of 9 to 15 bits next to 16-bit ones are neither bytes nor words, which
            // is all ConvGrey reads: such rows find no converter rather than being misread.
            if (!source16 && !target16)
                converter_ = &TColorManager::ConvIndexed;
            else if (IsByteOrWordDepth(sourceBits_) && IsByteOrWordDepth(targetBits_))
                converter_ = &TColorManager::ConvGrey;
            break;
        case plGreyAlpha:
            // ConvGrey steps over the alpha sample, so grey with alpha comes out as plain grey.
            if (IsByteOrWordDepth(sourceBits_) && IsByteOrWordDepth(targetBits_)) converter_ = &TColorManager::ConvGrey;
            break;
        case plRGB:
        case plRGBA:
            if (toRGB)
                converter_ = &TColorManager::ConvRGBtoRGB;
            else if (toBGR)
                converter_ = &TColorManager::ConvRGBtoBGR;
            break;
        case plBGR:
        case plBGRA:
            // The same sample order keeps the samples; the other order exchanges first and third.
            if (toRGB)
                converter_ = &TColorManager::ConvRGBtoBGR;
            else if (toBGR)
                converter_ = &TColorManager::ConvRGBtoRGB;
            break;
        case plCMYK:
            if (toRGB)
                converter_ = &TColorManager::ConvCMYKtoRGB;
            else if (toBGR)
                converter_ = &TColorManager::ConvCMYKtoBGR;
            break;
        case plLab:
            if (toRGB)
                converter_ = &TColorManager::ConvLabToRGB;
            else if (toBGR)
                converter_ = &TColorManager::ConvLabToBGR;
            break;
        case plYCbCr:
        case plPhotoYCC:
            // The two layouts differ only in the offsets subtracted from their chroma samples. The
            // tables are rebuilt even when no converter follows.
            if (sourceLayout_ == plYCbCr)
                BuildChromaTables(128, 128);
            else
                BuildChromaTables(137, 156);
            if (toRGB)
                converter_ = &TColorManager::ConvYCbCrToRGB;
            else if (toBGR)
                converter_ = &TColorManager::ConvYCbCrToBGR;
            break;
        default: break;
    }
    // Cleared even when no converter was found, so later rows throw at once without choosing
    // again.
    changed_ = false;
}

void TColorManager::BuildChromaTables(int redOffset, int blueOffset) {
    double kr = lumaRed_, kg = lumaGreen_, kb = lumaBlue_;
    double c = 2 - 2 * kr, d = 2 - 2 * kb;
    // For chroma sample i, each table holds its share of one colour: A adds to red from the red
    // difference, B to blue from the blue difference, and C and D to green from each. At i equal
    // to the offset every entry is 0, so such a pixel comes out grey at its luma.
    for (int i = 0; i < 256; ++i) {
        double x = i - redOffset, y = i - blueOffset;
        auto index = static_cast<size_t>(i);
        chromaA_[index] = static_cast<std::int32_t>(std::nearbyint(c * x));
        chromaB_[index] = static_cast<std::int32_t>(std::nearbyint(d * y));
        chromaC_[index] = -static_cast<std::int32_t>(std::nearbyint(kr * c / kg * x));
        chromaD_[index] = -static_cast<std::int32_t>(std::nearbyint(kb * d / kg * y));
    }
}

// --- Component rules -------------------------------------------------------------------------

std::uint8_t TColorManager::Gamma(unsigned value) const {
    // Whether gamma applies comes from the target's options; the table index is cut to a byte.
    return (TargetOptions & optApplyGamma) ? gamma_[value & 0xFF] : static_cast<std::uint8_t>(value);
}

unsigned TColorManager::ReadSource16(const std::uint8_t* p) const {
    // optBigEndian16 of the source decides the order: bytes 12 34 read as 0x1234 with it and
    // 0x3412 without.
    return (SourceOptions & optBigEndian16) ? (unsigned(p[0]) << 8) | p[1] : ReadNativeSample16(p);
}

void TColorManager::WriteTarget16(std::uint8_t* p, unsigned value) const {
    // Target words follow the source's byte-order flag; there is no target option for it.
    if (SourceOptions & optBigEndian16) {
        p[0] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        p[1] = static_cast<std::uint8_t>(value & 0xFF);
    } else {
        WriteNativeSample16(p, value);
    }
}

// --- Indexed and grey ------------------------------------------------------------------------

void TColorManager::ConvIndexed(Sources sources, std::uint8_t* target, int count, std::uint8_t mask) {
    auto* source = static_cast<const std::uint8_t*>(sources[0]);
    // Same depth with every pixel taken copies the packed bytes whole: 10 pixels of 4 bits copy
    // (40+7)/8 = 5 bytes.
    if (sourceBits_ == targetBits_ && mask == 0xFF) {
        std::memcpy(target, source, (static_cast<size_t>(count) * static_cast<size_t>(sourceBits_) + 7) / 8);
        return;
    }
    unsigned sourceMax = FieldMax(sourceBits_), targetMax = FieldMax(targetBits_);
    PixelMaskWalk walk(mask);
    size_t next = 0;
    for (size_t x = 0; x < static_cast<size_t>(count); ++x) {
        if (!walk.Next()) continue;
        unsigned value = ReadField(source, next++, sourceBits_);
        // Rescales by the ratio of the field maxima and truncates: 4-bit 15 becomes 8-bit 255, and
        // 8-bit 200 becomes 4-bit 200*15/255 = 11.
        WriteField(target, x, targetBits_, value * targetMax / sourceMax);
    }
}

void TColorManager::ConvIndexed16(Sources sources, std::uint8_t* target, int count, std::uint8_t mask) {
    auto* source = static_cast<const std::uint8_t*>(sources[0]);
    // A plain copy only for little-endian words with every pixel taken. Otherwise each word goes
    // through ReadSource16 and is written low byte first.
    if (mask == 0xFF && !(SourceOptions & optBigEndian16)) {
        std::memcpy(target, source, static_cast<size_t>(count) * 2);
        return;
    }
    PixelMaskWalk walk(mask);
    for (int x = 0; x < count; ++x, target += 2) {
        if (!walk.Next()) continue;
        WriteNativeSample16(target, ReadSource16(source));
        source += 2;
    }
}

void TColorManager::ConvIndexed16to8(Sources sources, std::uint8_t* target, int count, std::uint8_t mask) {
    auto* source = static_cast<const std::uint8_t*>(sources[0]);
    unsigned targetMax = FieldMax(targetBits_);
    PixelMaskWalk walk(mask);
    for (size_t x = 0; x < static_cast<size_t>(count); ++x) {
        if (!walk.Next()) continue;
        // 65535 becomes targetMax; to 8 bits, 32768 gives 32768*255/65535 = 127.
        WriteField(target, x, targetBits_, ReadSource16(source) * targetMax / 65535);
        source += 2;
    }
}

void TColorManager::ConvIndexed8to16(Sources sources, std::uint8_t* target, int count, std::uint8_t mask) {
    auto* source = static_cast<const std::uint8_t*>(sources[0]);
    unsigned sourceMax = FieldMax(sourceBits_);
    PixelMaskWalk walk(mask);
    size_t next = 0;
    for (int x = 0; x < count; ++x, target += 2) {
        if (!walk.Next()) continue;
        // Scaled to the full word: 8-bit 255 and 1-bit 1 both become 65535, written in the
        // source's byte order.
        WriteTarget16(target, ReadField(source, next++, sourceBits_) * 65535 / sourceMax);
    }
}

// One grey sample per pixel; an alpha sample of the source is stepped over.
void TColorManager::ConvGrey(Sources sources, std::uint8_t* target, int count, std::uint8_t mask) {
    auto* source = static_cast<const std::uint8_t*>(sources[0]);
    size_t sourceBytes = static_cast<size_t>(sourceBits_ / 8);
    // The source step doubles when the source carries alpha.
    size_t sourceStep = sourceBytes * ((SourceOptions & optHasAlpha) ? 2 : 1);
    size_t targetBytes = static_cast<size_t>(targetBits_ / 8);
    PixelMaskWalk walk(mask);
    for (int x = 0; x < count; ++x, target += targetBytes) {
        if (!walk.Next()) continue;
        unsigned value = sourceBytes == 2 ? ReadSource16(source) : source[0];
        // Between widths, 16 to 8 divides by 257 (0x8080 becomes 0x80) and 8 to 16 multiplies by
        // 257 (0xAB becomes 0xABAB). No gamma is applied here.
        if (targetBytes == 1)
            *target = static_cast<std::uint8_t>(sourceBytes == 2 ? value / 257 : value);
        else
            WriteNativeSample16(target, sourceBytes == 2 ? value : value * 257);
        source += sourceStep;
    }
}

// --- RGB and BGR -----------------------------------------------------------------------------

void TColorManager::ConvRGBtoRGB(Sources s, std::uint8_t* t, int n, std::uint8_t m) {
    ConvertColour(s, t, n, m, false);
}
void TColorManager::ConvRGBtoBGR(Sources s, std::uint8_t* t, int n, std::uint8_t m) {
    ConvertColour(s, t, n, m, true);
}

namespace {

// A pixel mask whose set bits repeat evenly (every interlace pass's mask does) as its first
// column and column step; false for other masks. The mask repeats every eight pixels, so the
// steps are even across that repeat only when the step divides eight and the first column lies
// within the first step.
bool EvenMaskSteps(std::uint8_t mask, int& first, int& step) {
    if (mask == 0) return false;
    first = 0;
    while ((mask & (0x80 >> first)) == 0) ++first;
    step = 1;
    while (step < 8 && (mask & (0x80 >> ((first + step) % 8))) == 0) ++step;
    // 0x22 gives first 2 and step 4 (pixels 2, 6, 10 and so on), and a lone 0x20 gives first 2 and
    // step 8. 0xA0 fails, because step 2 would also expect bits 4 and 6.
    if (8 % step != 0 || first >= step) return false;
    for (int bit = 0; bit < 8; ++bit) {
        bool expected = bit >= first && (bit - first) % step == 0;
        if (expected != ((mask & (0x80 >> bit)) != 0)) return false;
    }
    return true;
}

// __restrict tells the compiler the rows do not overlap, so source and target must be separate
// buffers. With Step 4 the fourth byte is carried over unchanged.
template <int Step>
void ExchangeRedBlueBytes(const std::uint8_t* __restrict source, std::uint8_t* __restrict target, int count) {
    for (int x = 0; x < count; ++x, source += Step, target += Step) {
        target[0] = source[2];
        target[1] = source[1];
        target[2] = source[0];
        if constexpr (Step == 4) target[3] = source[3];
    }
}

template <int Step>
void ExchangeRedBlueBytes(const std::uint8_t* source, std::uint8_t* target, int first, int columnStep, int count) {
    if (columnStep == 1 && first == 0) return ExchangeRedBlueBytes<Step>(source, target, count);
    target += static_cast<size_t>(first) * Step;
    // x counts target columns while the source moves one packed pixel per written column: first 2,
    // step 4 and count 10 write columns 2 and 6 from source pixels 0 and 1.
    for (int x = first; x < count; x += columnStep, source += Step, target += static_cast<size_t>(columnStep) * Step) {
        target[0] = source[2];
        target[1] = source[1];
        target[2] = source[0];
        if constexpr (Step == 4) target[3] = source[3];
    }
}

}  // namespace

// The common case of decoded pictures: interleaved 8-bit rows whose red and blue change places,
// without gamma, all pixels or an evenly spaced share of them.
bool TColorManager::ConvertPlainBytes(Sources sources, std::uint8_t* target, int count, std::uint8_t mask,
                                      bool exchange, bool sourceAlpha, bool targetAlpha) const {
    // Falls back to the general path for the same sample order, for more than one row pointer, for
    // 16-bit samples, for gamma, or when alpha is gained or dropped.
    if (!exchange || sources.size() != 1 || sourceBits_ != 8 || targetBits_ != 8 ||
        (TargetOptions & optApplyGamma) != 0 || sourceAlpha != targetAlpha)
        return false;
    int first = 0, step = 1;
    // Masks whose bits do not repeat evenly also take the general path.
    if (mask != 0xFF && !EvenMaskSteps(mask, first, step)) return false;
    const auto* source = static_cast<const std::uint8_t*>(sources[0]);
    if (sourceAlpha)
        ExchangeRedBlueBytes<4>(source, target, first, step, count);
    else
        ExchangeRedBlueBytes<3>(source, target, first, step, count);
    return true;
}

void TColorManager::ConvertColour(Sources sources, std::uint8_t* target, int count, std::uint8_t mask, bool exchange) {
    // Depths that are not whole bytes or words return without writing anything.
    if (!IsByteOrWordDepth(sourceBits_) || !IsByteOrWordDepth(targetBits_)) return;
    bool sourceAlpha = (SourceOptions & optHasAlpha) != 0;
    bool targetAlpha = (TargetOptions & optHasAlpha) != 0;
    int sourceBytes = sourceBits_ / 8, targetBytes = targetBits_ / 8;
    if (ConvertPlainBytes(sources, target, count, mask, exchange, sourceAlpha, targetAlpha)) return;
    SampleReader reader(sources, 3, sourceAlpha ? 4 : 3, sourceBytes);
    // Alpha is copied only when both sides have it and the source holds an alpha sample. Otherwise
    // a target alpha slot is stepped over and left as it was.
    bool carryAlpha = sourceAlpha && targetAlpha && reader.HasChannel(3);
    size_t targetStep = static_cast<size_t>((targetAlpha ? 4 : 3) * targetBytes);

    auto colour = [&](const std::uint8_t* p, std::uint8_t* out) {
        // Gamma applies to 8-bit values only: 16 to 8 divides by 257 first, 8 to 16 multiplies by
        // 257 after, and 16 to 16 copies without gamma. The alpha lambda below never applies
        // gamma.
        if (sourceBytes == 1 && targetBytes == 1)
            *out = Gamma(*p);
        else if (sourceBytes == 2 && targetBytes == 1)
            *out = Gamma(ReadSource16(p) / 257);
        else if (sourceBytes == 1)
            WriteTarget16(out, Gamma(*p) * 257u);
        else
            WriteTarget16(out, ReadSource16(p));
    };
    auto alpha = [&](const std::uint8_t* p, std::uint8_t* out) {
        if (sourceBytes == 1 && targetBytes == 1)
            *out = *p;
        else if (sourceBytes == 2 && targetBytes == 1)
            *out = static_cast<std::uint8_t>(ReadSource16(p) / 257);
        else if (sourceBytes == 1)
            WriteTarget16(out, *p * 257u);
        else
            WriteTarget16(out, ReadSource16(p));
    };

    PixelMaskWalk walk(mask);
    size_t pixel = 0;
    for (int x = 0; x < count; ++x, target += targetStep) {
        if (!walk.Next()) continue;
        for (int channel = 0; channel < 3; ++channel) {
            // With exchange, target channel 0 takes source channel 2 and the reverse, while green
            // stays in place.
            int from = exchange ? 2 - channel : channel;
            colour(reader.At(pixel, from), target + channel * targetBytes);
        }
        if (carryAlpha) alpha(reader.At(pixel, 3), target + 3 * targetBytes);
        ++pixel;
    }
}

// --- CMYK ------------------------------------------------------------------------------------

void TColorManager::ConvCMYKtoRGB(Sources s, std::uint8_t* t, int n, std::uint8_t m) {
    ConvertCMYK(s, t, n, m, false);
}
void TColorManager::ConvCMYKtoBGR(Sources s, std::uint8_t* t, int n, std::uint8_t m) {
    ConvertCMYK(s, t, n, m, true);
}

// 16-bit CMYK samples are read as stored.
void TColorManager::ConvertCMYK(Sources sources, std::uint8_t* target, int count, std::uint8_t mask, bool bgr) {
    if (!IsByteOrWordDepth(sourceBits_) || !IsByteOrWordDepth(targetBits_)) return;
    int sourceBytes = sourceBits_ / 8, targetBytes = targetBits_ / 8;
    SampleReader reader(sources, 4, 4, sourceBytes);
    // A target alpha slot is stepped over and left as it was; the Lab and YCC converters do the
    // same.
    size_t targetStep = static_cast<size_t>(((TargetOptions & optHasAlpha) ? 4 : 3) * targetBytes);
    auto read = [&](size_t pixel, int channel) {
        const std::uint8_t* p = reader.At(pixel, channel);
        return sourceBytes == 2 ? ReadNativeSample16(p) : unsigned(*p);
    };

    PixelMaskWalk walk(mask);
    size_t pixel = 0;
    for (int x = 0; x < count; ++x, target += targetStep) {
        if (!walk.Next()) continue;
        unsigned k = read(pixel, 3);
        unsigned results[3];  // from C, M, Y: red, green, blue
        for (int channel = 0; channel < 3; ++channel) {
            unsigned ink = read(pixel, channel);
            if (sourceBytes == 1) {
                // 8 bits: ink*k/255 - ink - k + 255 is (255-ink)(255-k)/255 up to rounding. Ink
                // 128 with k 128 gives 64 - 256 + 255 = 63; ink 0 with k 0 gives 255.
                unsigned eight = ClampToByte(int(ink * k / 255) - int(ink) - int(k) + 255);
                results[channel] = targetBytes == 2 ? eight * 257 : eight;
            } else {
                // 16 bits: the covered share ink + k - ink*k/65535 is inverted. Ink 32768 with k 0
                // gives 32767 for a 16-bit target and 255 - 127 = 128 for an 8-bit one.
                unsigned covered = (ink + k - ink * k / 65535) & 0xFFFF;
                results[channel] =
                    targetBytes == 2 ? (65535 - covered) & 0xFFFF : ClampToByte(int(255 - covered * 255 / 65535));
            }
        }
        for (int channel = 0; channel < 3; ++channel) {
            unsigned value = results[bgr ? 2 - channel : channel];
            if (targetBytes == 2)
                WriteNativeSample16(target + channel * 2, value);
            else
                target[channel] = static_cast<std::uint8_t>(value);
        }
        ++pixel;
    }
}

// --- CIE L*a*b* ------------------------------------------------------------------------------

void TColorManager::ConvLabToRGB(Sources s, std::uint8_t* t, int n, std::uint8_t m) {
    ConvertLab(s, t, n, m, false);
}
void TColorManager::ConvLabToBGR(Sources s, std::uint8_t* t, int n, std::uint8_t m) {
    ConvertLab(s, t, n, m, true);
}

// 16-bit samples are taken at 8-bit precision (div 257) and then read like 8-bit samples.
void TColorManager::ConvertLab(Sources sources, std::uint8_t* target, int count, std::uint8_t mask, bool bgr) {
    if (!IsByteOrWordDepth(sourceBits_) || !IsByteOrWordDepth(targetBits_)) return;
    int sourceBytes = sourceBits_ / 8, targetBytes = targetBits_ / 8;
    SampleReader reader(sources, 3, 3, sourceBytes);
    size_t targetStep = static_cast<size_t>(((TargetOptions & optHasAlpha) ? 4 : 3) * targetBytes);
    auto read = [&](size_t pixel, int channel) {
        const std::uint8_t* p = reader.At(pixel, channel);
        return sourceBytes == 2 ? ReadNativeSample16(p) / 257 : unsigned(*p);
    };
    auto chroma = [&](unsigned sample) {
        // With optLabABOffset the chroma samples are stored with 128 added; otherwise they are
        // signed bytes, so 200 reads as -56.
        return (SourceOptions & optLabABOffset) ? double(int(sample) - 128) : double(static_cast<std::int8_t>(sample));
    };

    PixelMaskWalk walk(mask);
    size_t pixel = 0;
    for (int x = 0; x < count; ++x, target += targetStep) {
        if (!walk.Next()) continue;
        double l = read(pixel, 0);
        // optLabLScaled maps the stored 0..255 onto 0..100.
        if (SourceOptions & optLabLScaled) l /= 2.55;
        double a = chroma(read(pixel, 1)), b = chroma(read(pixel, 2));
        double cx, cy, cz;
        // Dark L takes the linear branch, the rest the cubic one. L 100 with a = b = 0 gives fy 1
        // and all three values 1, and the weights below then give 255 for red, green and blue.
        if (l < 7.9996) {
            cy = l / 903.3;
            cx = cy + a / 3893.5;
            cz = cy - b / 1557.4;
        } else {
            double fy = (l + 16) / 116;
            cx = std::pow(fy + a / 500, 3);
            cz = std::pow(fy - b / 200, 3);
            cy = fy * fy * fy;
        }
        std::uint8_t blue = ClampSampleByte((0.099 * cx - 0.198 * cy + 1.099 * cz) * 255);
        std::uint8_t green = ClampSampleByte((-0.952 * cx + 1.893 * cy + 0.059 * cz) * 255);
        std::uint8_t red = ClampSampleByte((2.998 * cx - 1.458 * cy - 0.541 * cz) * 255);
        std::uint8_t ordered[3] = {bgr ? blue : red, green, bgr ? red : blue};
        // No gamma is applied; 16-bit targets get the byte times 257.
        for (int channel = 0; channel < 3; ++channel) {
            if (targetBytes == 2)
                WriteNativeSample16(target + channel * 2, ordered[channel] * 257u);
            else
                target[channel] = ordered[channel];
        }
        ++pixel;
    }
}

// --- YCbCr and Photo YCC ---------------------------------------------------------------------

void TColorManager::ConvYCbCrToRGB(Sources s, std::uint8_t* t, int n, std::uint8_t m) {
    ConvertYCC(s, t, n, m, false);
}
void TColorManager::ConvYCbCrToBGR(Sources s, std::uint8_t* t, int n, std::uint8_t m) {
    ConvertYCC(s, t, n, m, true);
}

// Samples in the order luma, blue difference, red difference; the chroma tables of the layout.
void TColorManager::ConvertYCC(Sources sources, std::uint8_t* target, int count, std::uint8_t mask, bool bgr) {
    if (!IsByteOrWordDepth(sourceBits_) || !IsByteOrWordDepth(targetBits_)) return;
    int sourceBytes = sourceBits_ / 8, targetBytes = targetBits_ / 8;
    SampleReader reader(sources, 3, 3, sourceBytes);
    size_t targetStep = static_cast<size_t>(((TargetOptions & optHasAlpha) ? 4 : 3) * targetBytes);
    auto read = [&](size_t pixel, int channel) {
        const std::uint8_t* p = reader.At(pixel, channel);
        return sourceBytes == 2 ? ReadNativeSample16(p) : unsigned(*p);
    };

    PixelMaskWalk walk(mask);
    size_t pixel = 0;
    for (int x = 0; x < count; ++x, target += targetStep) {
        if (!walk.Next()) continue;
        unsigned luma = read(pixel, 0), blueDiff = read(pixel, 1), redDiff = read(pixel, 2);
        unsigned red, green, blue;
        if (sourceBytes == 2 && targetBytes == 2) {
            // 16-bit source and target use fixed coefficients on full words, clamped to 0..65535;
            // the chroma tables are not used here.
            double scaled = 1.3584 * luma, t = double(blueDiff) - 40092, v = double(redDiff) - 35209;
            blue = ClampSampleWord(scaled + 2.2179 * t);
            green = ClampSampleWord(scaled - 0.9271435 * v - 0.4302726 * t);
            red = ClampSampleWord(scaled + 1.8215 * v);
        } else {
            // Otherwise the samples are brought to bytes and looked up in the tables built by
            // ChooseConverter; 16-bit targets get the results widened by 257.
            if (sourceBytes == 2) luma /= 257, blueDiff /= 257, redDiff /= 257;
            int y = int(luma);
            blue = ClampToByte(y + chromaB_[blueDiff]);
            green = ClampToByte(y + chromaD_[blueDiff] + chromaC_[redDiff]);
            red = ClampToByte(y + chromaA_[redDiff]);
            if (targetBytes == 2) red *= 257, green *= 257, blue *= 257;
        }
        unsigned ordered[3] = {bgr ? blue : red, green, bgr ? red : blue};
        for (int channel = 0; channel < 3; ++channel) {
            if (targetBytes == 2)
                WriteNativeSample16(target + channel * 2, ordered[channel]);
            else
                target[channel] = static_cast<std::uint8_t>(ordered[channel]);
        }
        ++pixel;
    }
}

// --- Palettes --------------------------------------------------------------------------------

HPALETTE TColorManager::CreateGreyPalette(bool inverted) const {
    // Depth times samples, capped at 8 bits: 4-bit grey gives 16 entries 0, 17, ..., 255. With
    // both at least 1, as the setters require, there are at least 2 entries, so the step never
    // divides by zero.
    size_t entries = size_t{1} << std::min(targetBits_ * targetSamples_, 8);
    unsigned step = 255u / static_cast<unsigned>(entries - 1);
    bool gamma = (TargetOptions & optApplyGamma) != 0;
    std::vector<PALETTEENTRY> palette(entries);
    for (size_t i = 0; i < entries; ++i) {
        unsigned level = static_cast<unsigned>(i) * step;
        auto value = static_cast<BYTE>(gamma ? gamma_[level] : level);
        // Inverted fills from the top, so entry 0 becomes the brightest level.
        palette[inverted ? entries - 1 - i : i] = PALETTEENTRY{value, value, value, 0};
    }
    return PaletteOfEntries(palette);
}

HPALETTE TColorManager::CreatePaletteFrom(Sources sources, int format, int count, bool bgrOrder) const {
    // format packs the sample width and the arrangement. Values 4 and above are 16-bit. In the low
    // two bits, 0 means interleaved triples, 1 interleaved with a fourth sample, and 2 and 3
    // planar from three pointers.
    if (format < 0 || format > 7 || count <= 0 || sources.empty() || !sources[0]) return nullptr;
    bool wide = format >= 4;
    bool planar = (format & 3) >= 2;
    if (planar && (sources.size() < 3 || !sources[1] || !sources[2])) return nullptr;
    int bytes = wide ? 2 : 1;
    int stride = (format & 3) == 1 ? 4 : 3;
    bool gamma = (TargetOptions & optApplyGamma) != 0;
    // Non-planar formats pass only the first pointer, so SampleReader reads interleaved even when
    // more pointers are given.
    SampleReader reader(planar ? sources : sources.first(1), 3, stride, bytes);
    auto read = [&](size_t entry, int channel) {
        const std::uint8_t* p = reader.At(entry, channel);
        unsigned value = wide ? ReadSource16(p) / 257 : unsigned(*p);
        return static_cast<BYTE>(gamma ? gamma_[value] : value);
    };

    // At most 256 entries are read, whatever count says.
    size_t entries = static_cast<size_t>(std::min(count, 256));
    std::vector<PALETTEENTRY> colours(entries);
    // BGR order swaps the first and third samples only for interleaved data; otherwise peRed takes
    // the first sample.
    bool reversed = bgrOrder && !planar;
    for (size_t i = 0; i < entries; ++i) {
        BYTE first = read(i, 0), second = read(i, 1), third = read(i, 2);
        colours[i] = reversed ? PALETTEENTRY{third, second, first, 0} : PALETTEENTRY{first, second, third, 0};
    }

    // Spread the colours over the target's levels when the depths differ.
    if (targetBits_ <= 8 && sourceBits_ <= 8 && sourceBits_ != targetBits_) {
        unsigned sourceMax = FieldMax(sourceBits_), targetMax = FieldMax(targetBits_);
        std::vector<PALETTEENTRY> spread(targetMax + 1);
        for (unsigned j = 0; j <= targetMax; ++j) {
            // Entry j takes source entry j*sourceMax/targetMax: 1-bit to 2-bit gives 0, 0, 0, 1,
            // and 4-bit to 1-bit gives 0 and 15. Entries pointing past the given colours stay
            // black.
            size_t from = j * sourceMax / targetMax;
            if (from < colours.size()) spread[j] = colours[from];
        }
        colours = std::move(spread);
    }
    return PaletteOfEntries(colours);
}

}  // namespace parch
