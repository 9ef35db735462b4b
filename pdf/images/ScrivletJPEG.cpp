/*
 * Turns the CMYK samples of JPEG data into blue, green, red pixels through a PDF colour manager
 * and a Decode range for each ink. This happens for whole bitmaps in ConvertCMYK and row by row in
 * DecodeRows. SetCMYKDecode keeps the Decode array and the direct flag in step, and drops the
 * cached bitmap so the next Bitmap() decodes with the new reading.
 */
#include "pdf/images/ScrivletJPEG.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Streams.h"
#include "framework/graphics/JPEGDecompressor.h"

namespace parch {

namespace {

// Clamps first and then rounds to 0..255, so 1.2 gives 255 and 0.5 gives 128.
BYTE ChannelToByte(double value) {
    return static_cast<BYTE>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

}  // namespace

TPDFJPEGImage::TPDFJPEGImage() : ownManager_(std::make_unique<TPDFSimpleColorManager>()), manager_(ownManager_.get()) {}

TPDFJPEGImage::~TPDFJPEGImage() = default;

void TPDFJPEGImage::SetColorManager(TPDFSimpleColorManager* manager) {
    if (!manager) return;
    manager_ = manager;
    // The own manager is freed only after manager_ points elsewhere, so manager_ never refers to
    // the freed one.
    ownManager_.reset();
}

void TPDFJPEGImage::DecodeDirectCMYK() {
    if (direct_) return;
    SetCMYKDecode({0, 1, 0, 1, 0, 1, 0, 1});
}

void TPDFJPEGImage::SetCMYKDecode(const std::array<double, 8>& decode) {
    decode_ = decode;
    // Direct means exactly the identity ranges. The default decode_ of [1 0 1 0 1 0 1 0] reads
    // each sample inverted, so a byte of 0 gives 1.
    direct_ = decode == std::array<double, 8>{0, 1, 0, 1, 0, 1, 0, 1};
    DropBitmap();
}

void TPDFJPEGImage::SaveAsBMP(TStream& stream) {
    TBitmap bitmap;
    bitmap.Assign(&Bitmap());
    bitmap.SaveToStream(stream);
}

void TPDFJPEGImage::CMYKRowToBGR(const BYTE* from, BYTE* to, int width) const {
    const auto sample = [this](BYTE byte, int component) {
        const double low = decode_[component * 2], high = decode_[component * 2 + 1];
        // Example: with range [1 0], a byte of 51 gives 1 + 0.2 * (0 - 1) = 0.8.
        return low + byte / 255.0 * (high - low);
    };
    for (int x = 0; x < width; ++x, from += 4, to += 3) {
        TPDFRGBValue rgb;
        manager_->CMYKToRGB(
            TPDFCMYKValue{sample(from[0], 0), sample(from[1], 1), sample(from[2], 2), sample(from[3], 3)}, rgb);
        to[0] = ChannelToByte(rgb.B);
        to[1] = ChannelToByte(rgb.G);
        to[2] = ChannelToByte(rgb.R);
    }
}

void TPDFJPEGImage::ConvertCMYK(TBitmap& bitmap) {
    TBitmap converted(bitmap.Width(), bitmap.Height(), pf24bit);
    for (int y = 0; y < bitmap.Height(); ++y) CMYKRowToBGR(bitmap.ScanLine(y), converted.ScanLine(y), bitmap.Width());
    bitmap.Assign(&converted);
}

void TPDFJPEGImage::DecodeRows(const TRowSink& sink) {
    if (Data().bytes.empty()) return;
    TJPEGDecompressor decompressor(Data().bytes);
    const bool fourComponents = Data().components == 4;
    const bool grey = Data().grayscale;
    decompressor.ReadHeader();
    jpeg_decompress_struct& info = decompressor.Info();
    decompressor.ScaleOutput(1u << Scale());
    // Four components are asked for as raw CMYK and converted here, and grey is widened to three
    // bytes below. Any other layout comes from the library as BGR bytes that go to the sink
    // unchanged.
    info.out_color_space = fourComponents ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    decompressor.Start();
    const int width = static_cast<int>(info.output_width);
    std::vector<BYTE> decoded(static_cast<std::size_t>(width) * static_cast<std::size_t>(info.output_components));
    std::vector<BYTE> bgr(grey || fourComponents ? static_cast<std::size_t>(width) * 3 : 0);
    while (decompressor.ReadRow(decoded.data())) {
        if (fourComponents) {
            CMYKRowToBGR(decoded.data(), bgr.data(), width);
        } else if (grey) {
            for (int x = 0; x < width; ++x) bgr[3 * x] = bgr[3 * x + 1] = bgr[3 * x + 2] = decoded[x];
        }
        sink(bgr.empty() ? decoded.data() : bgr.data());
    }
}

}  // namespace parch
