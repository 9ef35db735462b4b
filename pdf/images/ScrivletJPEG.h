#pragma once
// TPDFJPEGImage: the framework's JPEG picture as the PDF library uses it. It converts CMYK and
// YCCK data through a PDF colour manager, reading the four samples either as they are stored
// (direct) or inverted as Adobe's programs store them, or through a PDF Decode array.

#include <array>
#include <functional>
#include <memory>

#include "framework/graphics/JPEGImage.h"
#include "pdf/graphics/ScrivletColor.h"

namespace parch {

class TStream;

class TPDFJPEGImage : public TJPEGImage {
public:
    TPDFJPEGImage();
    ~TPDFJPEGImage() override;

    // The caller's manager from now on (the caller keeps owning it); nil is ignored.
    void SetColorManager(TPDFSimpleColorManager* manager);
    // Reads CMYK samples as they are stored (byte / 255) from now on, decoding again.
    void DecodeDirectCMYK();
    // Reads each CMYK sample through its Decode range: low + byte / 255 * (high - low). Takes
    // eight numbers; the direct reading is [0 1 0 1 0 1 0 1].
    void SetCMYKDecode(const std::array<double, 8>& decode);
    bool DirectCMYK() const { return direct_; }

    // The decoded picture written as a BMP file.
    void SaveAsBMP(TStream& stream);

    // Receives the rows of DecodeRows: blue, green, red bytes, Width() pixels long.
    using TRowSink = std::function<void(const BYTE* row)>;
    // Decodes the loaded bytes at the current Scale, handing each row over as it comes instead of
    // making a bitmap of the picture: working memory stays at a few rows (the whole coefficient
    // set only for progressive data). Colours as Bitmap() gives them. EJPEG for damaged data,
    // after the rows decoded so far.
    void DecodeRows(const TRowSink& sink);

    std::unique_ptr<TGraphic> NewEmpty() const override { return std::make_unique<TPDFJPEGImage>(); }

protected:
    void ConvertCMYK(TBitmap& bitmap) override;

private:
    // One row of c, m, y, k bytes as blue, green, red through the Decode ranges.
    void CMYKRowToBGR(const BYTE* from, BYTE* to, int width) const;

    std::unique_ptr<TPDFSimpleColorManager> ownManager_;
    TPDFSimpleColorManager* manager_;
    bool direct_ = false;
    std::array<double, 8> decode_ = {1, 0, 1, 0, 1, 0, 1, 0};
};

}  // namespace parch
