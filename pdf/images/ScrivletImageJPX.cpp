// JPEG 2000 data (/JPXDecode): decoded by TJpeg2000Bitmap, its Decode array applied, then CMYK
// and Indexed pictures are brought to RGB.

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "base/Streams.h"
#include "framework/graphics/Bitmap.h"
#include "pdf/core/ScrivletStructure.h"
#include "pdf/images/ScrivletDecodeRanges.h"
#include "pdf/images/ScrivletImageDecoder.h"
#include "pdf/images/ScrivletJPX.h"

namespace parch {

namespace {

BYTE ChannelByte(double value) {
    return static_cast<BYTE>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

// A 32-bit picture whose bytes 3, 2, 1, 0 hold c, m, y, k, turned into red, green, blue.
void ConvertCMYKPixels(TBitmap& bitmap, TPDFSimpleColorManager& colors) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        BYTE* pixel = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, pixel += 4) {
            TPDFRGBValue rgb;
            colors.CMYKToRGB(TPDFCMYKValue{pixel[3] / 255.0, pixel[2] / 255.0, pixel[1] / 255.0, pixel[0] / 255.0},
                             rgb);
            pixel[2] = ChannelByte(rgb.R);
            pixel[1] = ChannelByte(rgb.G);
            pixel[0] = ChannelByte(rgb.B);
            pixel[3] = 255;
        }
    }
}

// The blue, green and red bytes of each of the 256 indices: an index above hival takes hival's
// entry, as sample images do; an entry beyond the lookup table (or no hival) gives black.
std::vector<std::array<BYTE, 3>> IndexedJPXPalette(const TPDFImageDecoder& decoder, int components) {
    std::vector<std::array<BYTE, 3>> palette(256, {0, 0, 0});
    const auto entry = [&decoder, components](int index, int component) {
        return static_cast<BYTE>(decoder.Lookup[static_cast<std::size_t>(index * components + component)]);
    };
    for (int sample = 0; sample < 256 && decoder.HiVal >= 0; ++sample) {
        const int index = std::min(sample, decoder.HiVal);
        if (static_cast<std::size_t>((index + 1) * components) > decoder.Lookup.size()) continue;
        if (components == 4) {
            TPDFRGBValue rgb;
            decoder.ColorManager->CMYKToRGB(TPDFCMYKValue{entry(index, 0) / 255.0, entry(index, 1) / 255.0,
                                                          entry(index, 2) / 255.0, entry(index, 3) / 255.0},
                                            rgb);
            palette[static_cast<std::size_t>(sample)] = {ChannelByte(rgb.B), ChannelByte(rgb.G), ChannelByte(rgb.R)};
        } else if (components == 3) {
            palette[static_cast<std::size_t>(sample)] = {entry(index, 2), entry(index, 1), entry(index, 0)};
        } else {
            palette[static_cast<std::size_t>(sample)] = {entry(index, 0), entry(index, 0), entry(index, 0)};
        }
    }
    return palette;
}

// The indices of an 8-bit Indexed picture looked up in the palette. BitsPerComponent is not
// consulted: JPEG 2000 data carries its own precision, and PDF files often leave the entry out.
void ConvertIndexedJPX(TPDFImageDecoder& decoder) {
    TBitmap& bitmap = *decoder.Bitmap;
    if (bitmap.PixelFormat() != pf8bit) return;
    const TPDFImageColorSpace base = decoder.BaseColorSpace;
    const int components = base == TPDFImageColorSpace::DeviceCMYK   ? 4
                           : base == TPDFImageColorSpace::DeviceRGB  ? 3
                           : base == TPDFImageColorSpace::DeviceGray ? 1
                                                                     : 0;
    if (components == 0) return;
    const std::vector<std::array<BYTE, 3>> palette = IndexedJPXPalette(decoder, components);
    auto converted = std::make_unique<TBitmap>(bitmap.Width(), bitmap.Height(), pf24bit);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const BYTE* from = bitmap.ScanLine(y);
        BYTE* to = converted->ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, to += 3) {
            const std::array<BYTE, 3>& pixel = palette[from[x]];
            to[0] = pixel[0];
            to[1] = pixel[1];
            to[2] = pixel[2];
        }
    }
    decoder.Bitmap = std::move(converted);
}

// The colour components of a decoded picture: a 32-bit one holds CMYK only in a CMYK space
// (else red, green, blue and an opacity that is not drawn).
int JPXColorComponents(const TBitmap& picture, TPDFImageColorSpace space) {
    switch (picture.PixelFormat()) {
        case pf8bit: return 1;
        case pf32bit: return space == TPDFImageColorSpace::DeviceCMYK ? 4 : 3;
        default: return 3;
    }
}

}  // namespace

// The Decode array maps the samples as it maps those of any image, except where they are no
// colour values it could range over (indices, Lab's own ranges) and where SMaskInData makes the
// data's opacity the mask, which has the array ignored.
bool TPDFImageDecoder::JPXTakesDecode(int components) const {
    if (ColorSpace == TPDFImageColorSpace::Indexed || ColorSpace == TPDFImageColorSpace::Lab) return false;
    if (const TPDFStream* stream = AsStream(image_); stream && stream->StreamDict) {
        const TPDFNumeric* opacity = AsNumber(ResolveObject(stream->StreamDict->GetValue("SMaskInData")));
        if (opacity && opacity->GetValue() > 0) return false;
    }
    return DecodeRangesChangePicture(Decode, components);
}

void TPDFImageDecoder::DecodeJPX() {
    Drawable = false;
    auto picture = std::make_unique<TJpeg2000Bitmap>();
    // An Indexed image's components are the indices; the JP2 palette is not the PDF's.
    picture->KeepCodedComponents = ColorSpace == TPDFImageColorSpace::Indexed;
    try {
        TStringStream stream(Data);
        picture->LoadFromStream(stream);
    } catch (const std::runtime_error&) {
        return;  // damaged or unsupported data leaves the image undrawn; a fault goes on
    }
    Bitmap = std::make_unique<TBitmap>();
    Bitmap->Assign(picture.get());
    const int components = JPXColorComponents(*Bitmap, ColorSpace);
    const bool decodes = JPXTakesDecode(components);
    if (components == 4) {
        if (decodes) ApplyDecodeRanges(*Bitmap, Decode, components);
        ConvertCMYKPixels(*Bitmap, *ColorManager);
    }
    if (ColorSpace == TPDFImageColorSpace::Indexed) ConvertIndexedJPX(*this);
    Bitmap->SetPixelFormat(pf24bit);
    if (decodes && components != 4) ApplyDecodeRanges(*Bitmap, Decode, components);
    // A mask's opacity is read through its Decode array once more when drawn: applied here, the
    // array is spent.
    if (decodes && IsMaskDecoder) Decode.clear();
    Drawable = true;
}

}  // namespace parch
