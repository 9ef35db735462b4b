#pragma once
// TJPEGDecompressor: one libjpeg decompression of JPEG bytes in memory, with the limits every
// JPEG reader of the project applies (pixels, working memory, scans) and libjpeg's fatal errors
// turned into EJPEG. TJPEGErrors is the error handling it shares with the compressor.

#include <csetjmp>
#include <cstdio>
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

    // The EJPEG of the error that jumped back.
    [[noreturn]] void Raise() const;

    jpeg_error_mgr library{};  // first: libjpeg hands back its address
    std::jmp_buf jump{};
    int code = 0;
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
    void Start();
    // The next output row into `row`; false once every row was read.
    bool ReadRow(JSAMPROW row);
    // Every output row, the first `count` of them into `rows`, then finishes the decompression.
    void ReadRows(JSAMPROW* rows, JDIMENSION count);

private:
    TJPEGErrors errors_;
    jpeg_progress_mgr progress_{};
    jpeg_decompress_struct info_{};
};

}  // namespace parch
