// JPEG data (/DCTDecode): decoded by TPDFJPEGImage, stretched to the image's size, then the
// Decode array and the colour space's conversion applied.

#include <algorithm>
#include <array>
#include <cmath>

#include "base/Streams.h"
#include "framework/graphics/Bitmap.h"
#include "pdf/images/ScrivletBitmapAccess.h"
#include "pdf/images/ScrivletBitmapSurface.h"
#include "pdf/images/ScrivletDecodeRanges.h"
#include "pdf/images/ScrivletImageDecoder.h"
#include "pdf/images/ScrivletImageLimits.h"
#include "pdf/images/ScrivletImageReduction.h"
#include "pdf/images/ScrivletJPEG.h"

namespace parch {

static_assert(kMaxJPEGPixels == kMaxImagePixels, "the JPEG picture and the image decoder share one size bound");

namespace {

// The picture averaged down to width x height, its rows reduced as they are decoded, from the
// smallest of libjpeg's scales that has at least twice as many pixels a side (the full size when
// none has): the box average then always spans two or more of them, where a span of one or two
// would sample sharp edges unevenly. Nil when even the full size has fewer pixels than asked
// (the picture is stretched instead).
std::unique_ptr<TBitmap> DecodedReduced(TPDFJPEGImage& jpeg, std::int32_t width, std::int32_t height) {
    for (const TJPEGScale scale : {jsEighth, jsQuarter, jsHalf, jsFullSize}) {
        jpeg.SetScale(scale);
        const std::int64_t wanted = scale == jsFullSize ? 1 : 2;
        if (jpeg.Width() < wanted * width || jpeg.Height() < wanted * height) continue;
        TPDFRowReducer reducer(jpeg.Width(), jpeg.Height(), width, height);
        jpeg.DecodeRows([&reducer](const BYTE* row) { reducer.AddRow(row); });
        return reducer.Finish();
    }
    return nullptr;
}

}  // namespace

void TPDFImageDecoder::DecodeDCT() {
    Drawable = true;
    // Writers leave line ends (CR LF as well as LF) or other bytes before the start marker; the
    // JPEG begins at the first FF D8.
    if (const std::size_t start = Data.find("\xFF\xD8"); start != std::string::npos && start > 0) Data.erase(0, start);
    if (KeepEncoded) {
        EncodedKind = kEncodedJPEG;
        EncodedStream = std::make_unique<TMemoryStream>();
        EncodedStream->WriteString(Data);
        Data.clear();
        return;
    }
    if (!ImageSizeFits(Width, Height)) {
        Drawable = false;
        return;
    }
    if (Data.empty()) {
        Bitmap = std::make_unique<TBitmap>(Width, Height, pf24bit);
        return;
    }

    TPDFJPEGImage jpeg;
    jpeg.SetColorManager(ColorManager);
    std::unique_ptr<TBitmap> picture;
    bool pictureReduced = false;  // already at the size it is drawn at
    int components = 0;
    const std::vector<double>& decode = Decode;
    // Drawn smaller than it is, the picture is decoded toward the drawn size, never below it.
    const std::int32_t reducedWidth = MayReduce() ? ReducedSide(Width, DeviceWidth) : 0;
    const std::int32_t reducedHeight = MayReduce() ? ReducedSide(Height, DeviceHeight) : 0;
    const bool reduces = reducedWidth > 0 || reducedHeight > 0;
    const std::int32_t width = reducedWidth ? reducedWidth : Width;
    const std::int32_t height = reducedHeight ? reducedHeight : Height;
    try {
        TStringStream stream(Data);
        jpeg.LoadFromStream(stream);
        components = jpeg.Data().components;
        if (components == 4) {
            // CMYK and YCCK samples are read as stored unless a Decode array says otherwise
            // (Adobe's inverted data comes with [1 0 1 0 1 0 1 0]).
            std::array<double, 8> ranges = {0, 1, 0, 1, 0, 1, 0, 1};
            if (decode.size() >= 8) std::copy_n(decode.begin(), 8, ranges.begin());
            jpeg.SetCMYKDecode(ranges);
        }
        if (reduces) picture = DecodedReduced(jpeg, width, height);
        pictureReduced = picture != nullptr;
        if (!picture) {
            jpeg.SetScale(jsFullSize);
            picture = jpeg.ReleaseBitmap();
        }
    } catch (...) {
        // Unreadable data leaves a blank picture of the size it was decoded for behind.
        Bitmap = std::make_unique<TBitmap>(reduces ? width : Width, reduces ? height : Height, pf24bit);
        throw;
    }
    const bool fits = pictureReduced || (picture->Width() == Width && picture->Height() == Height);
    if (fits && picture->PixelFormat() == pf24bit)
        Bitmap = std::move(picture);  // decoded in place: no copy
    else
        Bitmap = fits ? Bitmap24Copy(*picture) : ScaledBitmap(*picture, Width, Height);
    const bool numericSpace = ColorSpace != TPDFImageColorSpace::Lab && ColorSpace != TPDFImageColorSpace::Indexed;
    if (components != 4 && numericSpace && DecodeRangesChangePicture(decode, components)) {
        ApplyDecodeRanges(*Bitmap, decode, components);
        // A mask's opacity is read through its Decode array once more when drawn: applied here,
        // the array is spent.
        if (IsMaskDecoder) Decode.clear();
    }

    if (ColorSpace == TPDFImageColorSpace::Lab)
        ConvertLab(*Bitmap);
    else if (ColorSpace == TPDFImageColorSpace::DeviceRGB && components == 3)
        ConvertCalRGB(*Bitmap);
    else if (ColorSpace == TPDFImageColorSpace::Separation)
        ConvertSeparation(*Bitmap);
    else if (ColorSpace == TPDFImageColorSpace::DeviceN)
        ConvertDeviceN(*Bitmap);
    if (!ICCProfile.empty()) ApplyICCProfile(*Bitmap);
    if (Bitmap->PixelFormat() != pf24bit) Bitmap->SetPixelFormat(pf24bit);
}

}  // namespace parch
