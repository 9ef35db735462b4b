#include "pdf/images/ScrivletJBIG2.h"

#include "pdf/images/ScrivletJBIG2Bitmap.h"
#include "pdf/images/ScrivletJBIG2Stream.h"

namespace parch {

bool TSVLJBIG2Decoder::Decode(const TJBIG2ByteArray& data, const TJBIG2ByteArray& globalData) {
    width_ = 0;
    height_ = 0;
    pixels_.reset();
    if (data.empty()) return false;
    // Damaged data of any kind ends the decode here: the image stays undrawn, the page goes on.
    // Sizes are capped while reading, so running out of memory is no damage and goes on up.
    try {
        TJBIG2StreamDecoder streamDecoder;
        if (!globalData.empty()) streamDecoder.SetGlobalData(globalData);
        streamDecoder.DecodeStream(data);
        if (streamDecoder.GetNumberOfPages() <= 0) return false;
        TJBIG2Bitmap* page = streamDecoder.GetPageBitmap();
        if (page == nullptr) return false;
        if (page->Width() <= 0 || page->Height() <= 0) return false;
        width_ = page->Width();
        height_ = page->Height();
        pixels_ = page->TakePixels();
        return true;
    } catch (const std::runtime_error&) {
        width_ = 0;
        height_ = 0;
        pixels_.reset();
        return false;
    }
}

bool TSVLJBIG2Decoder::Decode(const TJBIG2ByteArray& data) {
    return Decode(data, TJBIG2ByteArray{});
}

const std::uint8_t* TSVLJBIG2Decoder::PackedRow(std::int32_t rowIndex) const {
    if (rowIndex < 0 || rowIndex >= height_ || pixels_ == nullptr) return nullptr;
    return pixels_.get() + static_cast<std::size_t>(rowIndex) * RowBytes();
}

bool TSVLJBIG2Decoder::GetRow(std::int32_t rowIndex, TJBIG2ByteArray& row) const {
    const std::uint8_t* packed = PackedRow(rowIndex);
    if (packed == nullptr) {
        row.assign(static_cast<std::size_t>(width_), 0);
        return false;
    }
    row.resize(RowBytes() * 8);
    Jbig2UnpackRow(packed, width_, row.data());
    row.resize(static_cast<std::size_t>(width_));
    return true;
}

}  // namespace parch
