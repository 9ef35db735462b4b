#include "framework/graphics/JPEGDecompressor.h"

#include <csetjmp>
#include <cstdint>
#include <string>

#include <jerror.h>

namespace parch {

namespace {

// Working memory libjpeg may take for one image (progressive data keeps every coefficient).
constexpr long kMaxJPEGMemory = 1L << 30;
// Progressive data with more scans than this is refused: each scan walks the whole image.
constexpr int kMaxJPEGScans = 1000;

void LimitScans(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxJPEGScans) {
        info->err->msg_code = JERR_BAD_SCAN_SCRIPT;
        info->err->error_exit(info);
    }
}

}  // namespace

// Runs inside libjpeg: an exception must not unwind its frames, so it is kept and the
// decompression leaves by the error jump, which throws it again.
void TJPEGDecompressor::Monitor(j_common_ptr info) {
    LimitScans(info);
    auto* progress = reinterpret_cast<Progress*>(info->progress);
    if (!progress->callback) return;
    const TJPEGProgressPosition position{progress->library.pass_counter, progress->library.pass_limit,
                                         progress->library.completed_passes, progress->library.total_passes};
    try {
        progress->callback(position);
    } catch (...) {
        progress->errors->thrown = std::current_exception();
    }
    // Jumped outside the handler, so that the exception being handled is closed first.
    if (progress->errors->thrown) std::longjmp(progress->errors->jump, 1);
}

TJPEGErrors::TJPEGErrors() {
    jpeg_std_error(&library);
    library.error_exit = [](j_common_ptr info) {
        auto* errors = reinterpret_cast<TJPEGErrors*>(info->err);
        errors->code = errors->library.msg_code;
        std::longjmp(errors->jump, 1);
    };
    library.emit_message = [](j_common_ptr, int) {};
    library.output_message = [](j_common_ptr) {};
}

void TJPEGErrors::Raise() const {
    if (thrown) std::rethrow_exception(thrown);
    throw EJPEG(code, "JPEG error #" + std::to_string(code));
}

TJPEGDecompressor::TJPEGDecompressor(const std::string& bytes) {
    info_.err = &errors_.library;
    progress_.library.progress_monitor = Monitor;
    progress_.errors = &errors_;
    if (setjmp(errors_.jump)) errors_.Raise();
    jpeg_create_decompress(&info_);
    info_.mem->max_memory_to_use = kMaxJPEGMemory;
    info_.progress = &progress_.library;
    jpeg_mem_src(&info_, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
}

TJPEGDecompressor::~TJPEGDecompressor() {
    jpeg_destroy_decompress(&info_);
}

void TJPEGDecompressor::ReadHeader() {
    if (setjmp(errors_.jump)) errors_.Raise();
    jpeg_read_header(&info_, TRUE);
    const std::int64_t pixels = std::int64_t{info_.image_width} * info_.image_height;
    if (pixels <= 0 || pixels > kMaxJPEGPixels) {
        errors_.code = JERR_IMAGE_TOO_BIG;
        errors_.Raise();
    }
}

void TJPEGDecompressor::CalcOutputDimensions() {
    if (setjmp(errors_.jump)) errors_.Raise();
    jpeg_calc_output_dimensions(&info_);
}

void TJPEGDecompressor::Start() {
    if (setjmp(errors_.jump)) errors_.Raise();
    jpeg_start_decompress(&info_);
}

bool TJPEGDecompressor::ReadRow(JSAMPROW row) {
    if (info_.output_scanline >= info_.output_height) return false;
    if (setjmp(errors_.jump)) errors_.Raise();
    return jpeg_read_scanlines(&info_, &row, 1) == 1;
}

void TJPEGDecompressor::ReadRows(JSAMPROW* rows, JDIMENSION count) {
    if (setjmp(errors_.jump)) errors_.Raise();
    while (info_.output_scanline < count) {
        const JDIMENSION done = info_.output_scanline;
        if (jpeg_read_scanlines(&info_, rows + done, count - done) == 0) break;
    }
    jpeg_finish_decompress(&info_);
}

}  // namespace parch
