/*
 * Holds a JPEG picture as shared TJPEGData bytes plus an optional decoded TBitmap, where whichever
 * exists is the picture. Reading bytes stores them and runs a header-only TJPEGDecompressor pass
 * to fill in the size fields and the scaled size. Bitmap() decodes lazily through Decode and
 * DecodeBitmap, which choose libjpeg's output colour space from the header and the options, read
 * every row, and then add a palette or convert CMYK. Saving without bytes runs the bitmap through
 * Compressor into baseline JPEG. Option setters drop the bitmap only when bytes exist to decode it
 * again.
 */
#include "framework/graphics/JPEGImage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include <jpeglib.h>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "framework/graphics/JPEGDecompressor.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiTypes.h"

namespace parch {

namespace {

// One libjpeg compression object with its error manager; jpeg_mem_dest allocates the output buffer
// with malloc, which the destructor frees.
class Compressor {
public:
    Compressor() {
        info_.err = &errors_.library;
        if (setjmp(errors_.jump)) errors_.Raise();
        jpeg_create_compress(&info_);
    }
    ~Compressor() {
        jpeg_destroy_compress(&info_);
        std::free(output_);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // Baseline JPEG of the 24-bit blue-green-red rows, grey when asked.
    std::string Compress(JSAMPROW* rows, JDIMENSION width, JDIMENSION height, int quality, bool grey) {
        if (setjmp(errors_.jump)) errors_.Raise();
        // The members' addresses are handed over so that jpeg_finish_compress can store the final
        // buffer and its size in them.
        jpeg_mem_dest(&info_, &output_, &outputSize_);
        info_.image_width = width;
        info_.image_height = height;
        info_.input_components = 3;
        // libjpeg-turbo's BGR input order matches the byte order of the 24-bit bitmap rows, so no
        // swapping is needed.
        info_.in_color_space = JCS_EXT_BGR;
        // jpeg_set_defaults picks its settings from in_color_space, so it must come after it, and
        // the quality must come after the defaults or they would overwrite it; TRUE keeps the
        // quantisation tables baseline.
        jpeg_set_defaults(&info_);
        jpeg_set_quality(&info_, quality, TRUE);
        if (grey) jpeg_set_colorspace(&info_, JCS_GRAYSCALE);
        jpeg_start_compress(&info_, TRUE);
        // jpeg_write_scanlines may take fewer rows than offered, so the loop passes the remainder
        // starting at next_scanline.
        while (info_.next_scanline < height) {
            jpeg_write_scanlines(&info_, rows + info_.next_scanline, height - info_.next_scanline);
        }
        jpeg_finish_compress(&info_);
        // Copied into the string before the destructor frees output_.
        return std::string(reinterpret_cast<const char*>(output_), outputSize_);
    }

private:
    TJPEGErrors errors_;
    jpeg_compress_struct info_{};
    unsigned char* output_ = nullptr;
    unsigned long outputSize_ = 0;
};

// One pointer per scan line, top row first; a zero-height bitmap gives an empty vector.
std::vector<JSAMPROW> RowPointers(TBitmap& bitmap) {
    std::vector<JSAMPROW> rows(static_cast<std::size_t>(bitmap.Height()));
    for (int y = 0; y < bitmap.Height(); ++y) rows[static_cast<std::size_t>(y)] = bitmap.ScanLine(y);
    return rows;
}

void SetColorTable(TBitmap& bitmap, std::vector<RGBQUAD> colors) {
    // Does nothing when the handle resolves to no GDI bitmap.
    if (GdiBitmap* pixels = ResolveHandle(bitmap.Handle())) pixels->ColorTable() = std::move(colors);
}

// Entry i is (i, i, i), so each 8-bit grey sample indexes its own level.
std::vector<RGBQUAD> GreyRamp() {
    std::vector<RGBQUAD> colors(256);
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<BYTE>(i);
        colors[static_cast<std::size_t>(i)] = RGBQUAD{level, level, level, 0};
    }
    return colors;
}

// The palette libjpeg's quantiser chose (its colour map holds red, green, blue rows).
std::vector<RGBQUAD> QuantisedPalette(const jpeg_decompress_struct& info) {
    std::vector<RGBQUAD> colors(static_cast<std::size_t>(info.actual_number_of_colors));
    for (int i = 0; i < info.actual_number_of_colors; ++i) {
        RGBQUAD& entry = colors[static_cast<std::size_t>(i)];
        if (info.out_color_components == 1) {
            entry.rgbRed = entry.rgbGreen = entry.rgbBlue = info.colormap[0][i];
        } else {
            entry.rgbRed = info.colormap[0][i];
            entry.rgbGreen = info.colormap[1][i];
            entry.rgbBlue = info.colormap[2][i];
        }
    }
    return colors;
}

std::uint64_t SteadyMilliseconds() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// Clamps to [0, 1], scales and rounds, for example 0.5 → 127.5 → 128.
BYTE ToByte(double value) {
    return static_cast<BYTE>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

}  // namespace

TJPEGPixelFormat JPEGPixelFormatForScreen(int bitsPerPixel, int planes) {
    // Example: 8 bits × 1 plane = 8 gives jf8Bit; 16 × 1 gives jf24Bit.
    return bitsPerPixel * planes <= 8 ? jf8Bit : jf24Bit;
}

namespace {

// The screen's depth, read once when the first image is made.
TJPEGPixelFormat ScreenPixelFormat() {
    // A function-local static runs this once, and C++ makes that first run thread-safe.
    static const TJPEGPixelFormat format = [] {
        HDC screen = CreateCompatibleDC(nullptr);
        const TJPEGPixelFormat answer =
            JPEGPixelFormatForScreen(GetDeviceCaps(screen, BITSPIXEL), GetDeviceCaps(screen, PLANES));
        DeleteDC(screen);
        return answer;
    }();
    return format;
}

}  // namespace

TJPEGImage::TJPEGImage()
    : data_(std::make_shared<TJPEGData>()), pixelFormat_(ScreenPixelFormat()), clock_(SteadyMilliseconds) {}
TJPEGImage::~TJPEGImage() = default;

bool TJPEGImage::Empty() const {
    // Bytes count as content even before any decoding; with no bytes, a missing bitmap means
    // empty.
    if (!data_->bytes.empty()) return false;
    return !bitmap_ || bitmap_->Empty();
}

int TJPEGImage::Width() const {
    if (bitmap_) return bitmap_->Width();
    // scaledWidth_ comes from the last ReadHeader, which runs on every load and every scale
    // change.
    return scale_ == jsFullSize ? data_->width : scaledWidth_;
}

int TJPEGImage::Height() const {
    if (bitmap_) return bitmap_->Height();
    return scale_ == jsFullSize ? data_->height : scaledHeight_;
}

void TJPEGImage::SetGrayscale(bool grayscale) {
    if (grayscale == grayscale_) return;
    grayscale_ = grayscale;
    DropBitmap();
}

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat format) {
    if (format == pixelFormat_) return;
    pixelFormat_ = format;
    DropBitmap();
}

void TJPEGImage::SetScale(TJPEGScale scale) {
    if (scale == scale_) return;
    scale_ = scale;
    // The scaled size is worked out again from the header before the bitmap is dropped.
    if (!data_->bytes.empty()) ReadHeader();
    DropBitmap();
}

void TJPEGImage::DropBitmap() {
    // Without bytes the bitmap is the only copy of the picture, so it is kept.
    if (!data_->bytes.empty()) bitmap_.reset();
}

void TJPEGImage::Draw(TCanvas& canvas, const RECT& rect) {
    if (Empty()) return;
    Bitmap().Draw(canvas, rect);
}

void TJPEGImage::LoadFromStream(TStream& stream) {
    ReadStream(stream.GetSize() - stream.GetPosition(), stream);
}

void TJPEGImage::ReadStream(std::int64_t count, TStream& stream) {
    // data_ is swapped in only after the bytes were read; a header that then fails to parse throws
    // with the new bytes held, no bitmap and no Changed call.
    auto data = std::make_shared<TJPEGData>();
    // The count comes from the data itself: nothing is allocated for bytes that are not there.
    if (count < 0 || count > stream.GetSize() - stream.GetPosition()) throw EReadError("Stream read error");
    data->bytes.resize(static_cast<std::size_t>(count));
    stream.ReadBuffer(data->bytes.data(), count);
    data_ = std::move(data);
    bitmap_.reset();
    if (!data_->bytes.empty()) ReadHeader();
    Changed();
}

void TJPEGImage::ReadHeader() {
    TJPEGDecompressor decompressor(data_->bytes);
    decompressor.ReadHeader();
    jpeg_decompress_struct& info = decompressor.Info();
    data_->width = static_cast<int>(info.image_width);
    data_->height = static_cast<int>(info.image_height);
    data_->components = info.num_components;
    data_->grayscale = info.jpeg_color_space == JCS_GRAYSCALE;
    data_->progressive = jpeg_has_multiple_scans(&info);
    // 1u << scale_ maps jsFullSize, jsHalf, jsQuarter and jsEighth to denominators 1, 2, 4 and 8.
    decompressor.ScaleOutput(1u << scale_);
    // libjpeg rounds the output size up: 1000 × 750 at jsEighth gives 125 × 94.
    decompressor.CalcOutputDimensions();
    scaledWidth_ = static_cast<int>(info.output_width);
    scaledHeight_ = static_cast<int>(info.output_height);
}

void TJPEGImage::SaveToStream(TStream& stream) {
    // With neither bytes nor a bitmap, Compress leaves the bytes empty and nothing is written.
    if (data_->bytes.empty()) Compress();
    stream.WriteString(data_->bytes);
}

void TJPEGImage::ReadData(TStream& stream) {
    std::uint8_t count[4];
    stream.ReadBuffer(count, 4);
    // Little-endian; count[3] is widened before the shift so that it cannot overflow an int. Bytes
    // 0x10 0 0 0 give 16, and a set top bit gives a negative size, which ReadStream refuses.
    const std::int64_t size = std::int32_t(count[0] | count[1] << 8 | count[2] << 16 | std::uint32_t{count[3]} << 24);
    ReadStream(size, stream);
}

void TJPEGImage::WriteData(TStream& stream) {
    if (data_->bytes.empty() && bitmap_ && !bitmap_->Empty()) Compress();
    const auto size = static_cast<std::uint32_t>(data_->bytes.size());
    const std::uint8_t count[4] = {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                                   static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)};
    stream.WriteBuffer(count, 4);
    stream.WriteString(data_->bytes);
}

void TJPEGImage::SaveToClipboardFormat(WORD& format, std::vector<BYTE>& data) {
    Bitmap().SaveToClipboardFormat(format, data);
}

void TJPEGImage::LoadFromClipboardFormat(WORD format, const std::vector<BYTE>& data) {
    TBitmap bitmap;
    bitmap.LoadFromClipboardFormat(format, data);
    AssignBitmap(bitmap);
}

bool TJPEGImage::AssignTo(TGraphic& destination) {
    auto* bitmap = dynamic_cast<TBitmap*>(&destination);
    if (!bitmap) return false;
    // Bitmap() may decode here, and it throws EJPEG on damaged data.
    bitmap->Assign(&Bitmap());
    return true;
}

bool TJPEGImage::Equals(TGraphic* graphic) {
    auto* jpeg = dynamic_cast<TJPEGImage*>(graphic);
    if (!jpeg) return false;
    // Images sharing one TJPEGData are equal without any comparison; otherwise both need bytes
    // before the base class compares them.
    if (jpeg->data_ == data_) return true;
    return !data_->bytes.empty() && !jpeg->data_->bytes.empty() && TGraphic::Equals(graphic);
}

void TJPEGImage::Assign(TGraphic* source) {
    if (source == this) return;
    if (!source) {
        data_ = std::make_shared<TJPEGData>();
        bitmap_.reset();
    } else if (auto* jpeg = dynamic_cast<TJPEGImage*>(source)) {
        data_ = jpeg->data_;
        // The scaled size travels with the shared header, while this image's own options stay as
        // they were.
        scaledWidth_ = jpeg->scaledWidth_;
        scaledHeight_ = jpeg->scaledHeight_;
        bitmap_.reset();
        if (jpeg->bitmap_) {
            // The decoded bitmap is copied, not shared, so that each image owns its bitmap.
            bitmap_ = std::make_unique<TBitmap>();
            bitmap_->Assign(jpeg->bitmap_.get());
        }
    } else if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
        AssignBitmap(*bitmap);
        // AssignBitmap has already called Changed.
        return;
    } else {
        throw EConvertError("Cannot assign this picture to a JPEG image");
    }
    Changed();
}

void TJPEGImage::AssignBitmap(const TBitmap& bitmap) {
    data_ = std::make_shared<TJPEGData>();
    bitmap_ = std::make_unique<TBitmap>();
    // TBitmap::Assign takes a non-const pointer, hence the const_cast.
    bitmap_->Assign(const_cast<TBitmap*>(&bitmap));
    Changed();
}

TBitmap& TJPEGImage::Bitmap() {
    if (!bitmap_) {
        // An image without bytes gets an empty bitmap, so the returned reference always exists.
        if (data_->bytes.empty())
            bitmap_ = std::make_unique<TBitmap>();
        else
            Decode();
    }
    return *bitmap_;
}

std::unique_ptr<TBitmap> TJPEGImage::ReleaseBitmap() {
    TBitmap& decoded = Bitmap();
    if (data_->bytes.empty()) {
        // Without bytes the picture cannot be decoded again: the caller gets a copy.
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(&decoded);
        return copy;
    }
    // The bytes remain, so the next Bitmap() decodes again.
    return std::move(bitmap_);
}

void TJPEGImage::Decode() {
    const RECT none{0, 0, 0, 0};
    bool aborted = false;
    try {
        Progress(this, psStarting, 0, false, none, "");
        DecodeBitmap();
    } catch (const EAbort&) {
        // A stop asked for through the progress event: the rows decoded so far stay.
        aborted = true;
        // DecodeBitmap stores the partial bitmap before it rethrows EAbort; this covers an abort
        // raised before any bitmap existed.
        if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
    } catch (...) {
        // Any other failure still reports psEnding before it propagates, with bitmap_ left unset.
        Progress(this, psEnding, 0, false, none, "");
        throw;
    }
    Progress(this, psEnding, aborted ? 0 : 100, false, none, "");
}

void TJPEGImage::DecodeBitmap() {
    TJPEGDecompressor decompressor(data_->bytes);
    decompressor.ReadHeader();
    // Set after ReadHeader; libjpeg calls the monitor from Start on.
    decompressor.SetProgressCallback(ProgressReporter());
    jpeg_decompress_struct& info = decompressor.Info();
    decompressor.ScaleOutput(1u << scale_);
    info.do_block_smoothing = smoothing_ ? TRUE : FALSE;
    // Trades quality for speed: the fast integer DCT, ordered dithering and one-pass quantising.
    if (performance_ == jpBestSpeed) {
        info.dct_method = JDCT_IFAST;
        info.dither_mode = JDITHER_ORDERED;
        info.two_pass_quantize = FALSE;
    }
    // Example: a CMYK file with grayscale_ set is not grey and still decodes as 32-bit CMYK, while
    // a colour file with jf8Bit and grayscale_ clear is quantised.
    const bool fourComponents = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE || (grayscale_ && !fourComponents);
    const bool quantised = pixelFormat_ == jf8Bit && !grey && !fourComponents;
    TPixelFormat format = pf24bit;
    if (grey) {
        // Grey output keeps all 256 levels: no quantising, a plain ramp.
        info.out_color_space = JCS_GRAYSCALE;
        format = pf8bit;
    } else if (fourComponents) {
        info.out_color_space = JCS_CMYK;
        format = pf32bit;
    } else if (quantised) {
        info.out_color_space = JCS_RGB;
        info.quantize_colors = TRUE;
        // Leaves 20 of the 256 palette entries unused.
        info.desired_number_of_colors = 236;
        format = pf8bit;
    } else {
        info.out_color_space = JCS_EXT_BGR;
    }
    // Every output setting must be made before Start; output_width and output_height hold their
    // final values only after it.
    decompressor.Start();

    auto bitmap =
        std::make_unique<TBitmap>(static_cast<int>(info.output_width), static_cast<int>(info.output_height), format);
    std::vector<JSAMPROW> rows = RowPointers(*bitmap);
    std::exception_ptr abort;
    try {
        // ReadRows also finishes the decompression. Only EAbort is held here; any other error
        // destroys the new bitmap and leaves bitmap_ as it was.
        decompressor.ReadRows(rows.data(), info.output_height);
    } catch (const EAbort&) {
        abort = std::current_exception();
    }
    // The palette is set even after an abort, so that the rows already decoded show their true
    // colours.
    if (grey)
        SetColorTable(*bitmap, GreyRamp());
    else if (quantised)
        SetColorTable(*bitmap, QuantisedPalette(info));
    if (fourComponents) ConvertCMYK(*bitmap);
    bitmap_ = std::move(bitmap);
    // Rethrown after the bitmap is stored, so that Decode keeps the partial picture.
    if (abort) std::rethrow_exception(abort);
}

TJPEGProgressCallback TJPEGImage::ProgressReporter() {
    // Timed from creation, so the first psRunning comes at least kProgressIntervalMs after the
    // decode began.
    std::uint64_t lastReport = clock_();
    return [this, lastReport](const TJPEGProgressPosition& position) mutable {
        const std::uint64_t now = clock_();
        // Skips a position with no limit or no passes, which would divide by zero.
        if (now - lastReport < kProgressIntervalMs || position.limit <= 0 || position.totalPasses <= 0) return;
        lastReport = now;
        const double done = static_cast<double>(position.counter) / static_cast<double>(position.limit);
        // Example: counter 50, limit 200, completedPasses 1, totalPasses 2 give (0.25 + 1) × 100 /
        // 2 = 62.5, sent as 62.
        const double percent = (done + position.completedPasses) * 100.0 / position.totalPasses;
        Progress(this, psRunning, static_cast<BYTE>(std::clamp(percent, 0.0, 100.0)), false, RECT{0, 0, 0, 0}, "");
    };
}

void TJPEGImage::SetProgressClock(TMillisecondClock clock) {
    clock_ = clock ? std::move(clock) : SteadyMilliseconds;
}

void TJPEGImage::ConvertCMYK(TBitmap& bitmap) {
    TBitmap converted(bitmap.Width(), bitmap.Height(), pf24bit);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const BYTE* from = bitmap.ScanLine(y);
        BYTE* to = converted.ScanLine(y);
        // The 32-bit source advances 4 bytes a pixel and the 24-bit result 3.
        for (int x = 0; x < bitmap.Width(); ++x, from += 4, to += 3) {
            // Adobe's CMYK data is stored inverted: a byte of 255 means no ink.
            const double c = from[0] / 255.0, m = from[1] / 255.0, yellow = from[2] / 255.0, k = from[3] / 255.0;
            // Example: yellow and k both 255 give full blue (255), while k = 0 gives 0, black,
            // whatever the other inks are.
            to[0] = ToByte(std::min(1.0, yellow * k));
            to[1] = ToByte(std::min(1.0, m * k));
            to[2] = ToByte(std::min(1.0, c * k));
        }
    }
    // The caller's bitmap becomes the 24-bit result.
    bitmap.Assign(&converted);
}

void TJPEGImage::Compress() {
    auto data = std::make_shared<TJPEGData>();
    // Without a bitmap the data becomes empty, so the image is empty afterwards.
    if (bitmap_ && !bitmap_->Empty()) {
        TBitmap copy;
        // A 24-bit copy gives Compressor BGR rows and leaves the format of bitmap_ untouched.
        copy.Assign(bitmap_.get());
        copy.SetPixelFormat(pf24bit);
        std::vector<JSAMPROW> rows = RowPointers(copy);
        Compressor compressor;
        data->bytes = compressor.Compress(rows.data(), static_cast<JDIMENSION>(copy.Width()),
                                          static_cast<JDIMENSION>(copy.Height()),
                                          std::clamp(compressionQuality_, 1, 100), grayscale_);
        data->width = copy.Width();
        data->height = copy.Height();
        data->components = grayscale_ ? 1 : 3;
        data->grayscale = grayscale_;
    }
    // The decoded bitmap stays; only the bytes and their header fields are replaced.
    data_ = std::move(data);
}

}  // namespace parch
