#pragma once
// TJPEGDecompressor: one libjpeg decompression of JPEG bytes in memory, with the limits every
// JPEG reader of the project applies (pixels, working memory, scans) and libjpeg's fatal errors
// turned into EJPEG. TJPEGErrors is the error handling it shares with the compressor.

#include <csetjmp>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#include <jpeglib.h>

#include "framework/graphics/JPEGImage.h"

namespace parch {

// libjpeg's error manager for one compression or decompression. Fatal errors jump back to the
// step that armed `jump` with setjmp; no C++ exception ever passes through libjpeg's frames.
// Warnings (a picture cut short, say) are not errors: libjpeg fills what is missing and goes on.
// Each step arms the jump itself: the frame that called setjmp must still be live when libjpeg
// fails, and must hold nothing that needs destroying.
struct TJPEGErrors {
    TJPEGErrors();
    TJPEGErrors(const TJPEGErrors&) = delete;
    TJPEGErrors& operator=(const TJPEGErrors&) = delete;

    // The EJPEG of the error that jumped back, or the exception a callback of ours threw.
    [[noreturn]] void Raise() const;

    jpeg_error_mgr library{};  // first: libjpeg hands back its address
    std::jmp_buf jump{};
    int code = 0;
    std::exception_ptr thrown;
};

// Where a decompression stands, as libjpeg counts it: the current pass is done by
// counter / limit, and `completedPasses` of `totalPasses` passes are behind it.
struct TJPEGProgressPosition {
    long counter = 0;
    long limit = 0;
    int completedPasses = 0;
    int totalPasses = 0;
};


class TJPEGDecompressor {
public:
    // Reads from `bytes`, which must outlive the decompressor.
    explicit TJPEGDecompressor(const std::string& bytes);
    ~TJPEGDecompressor();
    TJPEGDecompressor(const TJPEGDecompressor&) = delete;
    TJPEGDecompressor& operator=(const TJPEGDecompressor&) = delete;

    // The library's state: what the header said, and the output settings to set before Start.
    jpeg_decompress_struct& Info() { return info_; }

    // Reads the header; EJPEG when it is damaged or claims more than kMaxJPEGPixels pixels.
    void ReadHeader();
    // Output at 1/`denominator` of the picture's size (1, 2, 4 or 8), set after ReadHeader.
    void ScaleOutput(unsigned denominator) {
        info_.scale_num = 1;
        info_.scale_denom = denominator;
    }
    // Works out the output size for the settings made on Info() since ReadHeader.
    void CalcOutputDimensions();
    // Called as libjpeg works through the data (from Start on). What it throws ends the
    // decompression and comes out of the step that was running.
    void SetProgressCallback(TJPEGProgressCallback callback) { progress_.callback = std::move(callback); }
    void Start();
    // The next output row into `row`; false once every row was read.
    bool ReadRow(JSAMPROW row);
    // Every output row, the first `count` of them into `rows`, then finishes the decompression.
    void ReadRows(JSAMPROW* rows, JDIMENSION count);

private:
    struct Progress {
        jpeg_progress_mgr library{};  // first: libjpeg hands back its address
        TJPEGErrors* errors = nullptr;
        TJPEGProgressCallback callback;
    };

    static void Monitor(j_common_ptr info);

    TJPEGErrors errors_;
    Progress progress_;
    jpeg_decompress_struct info_{};
};

}  // namespace parch
