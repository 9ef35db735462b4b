#include "pdf/images/ScrivletJPEG.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "base/Streams.h"

namespace parch {

namespace {

BYTE ChannelToByte(double value) {
    return static_cast<BYTE>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

// What libjpeg may take for one picture decoded row by row: progressive data keeps all its
// coefficients, anything else a few rows of blocks.
constexpr long kMaxRowDecodeMemory = 1L << 30;
// Progressive data with more scans than this is damage: each scan walks the whole picture.
constexpr int kMaxRowDecodeScans = 1000;

// libjpeg's fatal errors come back as a longjmp to the step that armed it, and leave that step
// as EJPEG; no C++ frame lies between. Warnings (a picture cut short, say) are not errors:
// libjpeg fills what is missing and goes on, as the whole-picture decode does.
class RowDecompressor {
public:
    explicit RowDecompressor(const std::string& bytes) {
        jpeg_std_error(&errors_.library);
        errors_.library.error_exit = [](j_common_ptr info) {
            auto* errors = reinterpret_cast<Errors*>(info->err);
            errors->code = errors->library.msg_code;
            std::longjmp(errors->jump, 1);
        };
        errors_.library.emit_message = [](j_common_ptr, int) {};
        errors_.library.output_message = [](j_common_ptr) {};
        info_.err = &errors_.library;
        progress_.progress_monitor = [](j_common_ptr info) {
            auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
            if (decompress->input_scan_number <= kMaxRowDecodeScans) return;
            info->err->msg_code = JERR_BAD_SCAN_SCRIPT;
            info->err->error_exit(info);
        };
        if (setjmp(errors_.jump)) Fail();
        jpeg_create_decompress(&info_);
        info_.mem->max_memory_to_use = kMaxRowDecodeMemory;
        info_.progress = &progress_;
        jpeg_mem_src(&info_, reinterpret_cast<const unsigned char*>(bytes.data()),
                     static_cast<unsigned long>(bytes.size()));
    }
    ~RowDecompressor() { jpeg_destroy_decompress(&info_); }
    RowDecompressor(const RowDecompressor&) = delete;
    RowDecompressor& operator=(const RowDecompressor&) = delete;

    jpeg_decompress_struct& Info() { return info_; }

    // Header, then output at 1/denominator in the colour space `space`.
    void Start(unsigned denominator, J_COLOR_SPACE space) {
        if (setjmp(errors_.jump)) Fail();
        jpeg_read_header(&info_, TRUE);
        const std::int64_t pixels = std::int64_t{info_.image_width} * info_.image_height;
        if (pixels <= 0 || pixels > kMaxJPEGPixels) {
            errors_.code = JERR_IMAGE_TOO_BIG;
            Fail();
        }
        info_.scale_num = 1;
        info_.scale_denom = denominator;
        info_.out_color_space = space;
        jpeg_start_decompress(&info_);
    }
    // The next row into `row`; false once every row was read.
    bool ReadRow(JSAMPROW row) {
        if (info_.output_scanline >= info_.output_height) return false;
        if (setjmp(errors_.jump)) Fail();
        return jpeg_read_scanlines(&info_, &row, 1) == 1;
    }

private:
    struct Errors {
        jpeg_error_mgr library{};
        std::jmp_buf jump{};
        int code = 0;
    };
    [[noreturn]] void Fail() const { throw EJPEG(errors_.code, "JPEG error #" + std::to_string(errors_.code)); }

    Errors errors_;
    jpeg_progress_mgr progress_{};
    jpeg_decompress_struct info_{};
};

}  // namespace

TPDFJPEGImage::TPDFJPEGImage() : ownManager_(std::make_unique<TPDFSimpleColorManager>()), manager_(ownManager_.get()) {}

TPDFJPEGImage::~TPDFJPEGImage() = default;

void TPDFJPEGImage::SetColorManager(TPDFSimpleColorManager* manager) {
    if (!manager) return;
    manager_ = manager;
    ownManager_.reset();
}

void TPDFJPEGImage::DecodeDirectCMYK() {
    if (direct_) return;
    SetCMYKDecode({0, 1, 0, 1, 0, 1, 0, 1});
}

void TPDFJPEGImage::SetCMYKDecode(const std::array<double, 8>& decode) {
    decode_ = decode;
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
    RowDecompressor decompressor(Data().bytes);
    const bool fourComponents = Data().components == 4;
    const bool grey = Data().grayscale;
    decompressor.Start(1u << Scale(), fourComponents ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_EXT_BGR);
    const jpeg_decompress_struct& info = decompressor.Info();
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
