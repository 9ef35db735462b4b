/*
 * Keeps a bitmap as a device-independent section handle, with its width, height and pixel format
 * held beside it. Rebuild is the one place a new handle is made: it builds the replacement first,
 * can copy the overlap of the old picture into it, then frees the canvas context and the old
 * handle. The canvas is a memory context made on demand with the bitmap selected into it, so it is
 * released before the handle is deleted, replaced or blitted elsewhere. Pixels move in and out
 * through BMP streams, 32-bit clipboard DIBs and Assign, and each of these calls Changed when the
 * picture changes.
 */
#include "framework/graphics/Bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "base/Streams.h"
#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/BmpFile.h"
#include "platform/gdi/DeviceContext.h"

namespace parch {

namespace {

// The 15- and 16-bit formats are stored as 24-bit sections, and pfDevice or any other format as
// 32-bit.
int BitsPerPixel(TPixelFormat format) {
    switch (format) {
        case pf1bit: return 1;
        case pf4bit: return 4;
        case pf8bit: return 8;
        case pf15bit:
        case pf16bit:
        case pf24bit: return 24;
        default: return 32;
    }
}

// RGBQUAD holds blue, green, red and then a reserved byte, so the arguments are put in that order.
RGBQUAD Quad(BYTE r, BYTE g, BYTE b) {
    return RGBQUAD{b, g, r, 0};
}

// The colours a new palette bitmap starts with: black and white; the sixteen VGA colours; a
// 6 x 6 x 6 colour cube followed by a grey ramp.
std::vector<RGBQUAD> DefaultColorTable(int bitsPerPixel) {
    // Depths other than 1, 4 and 8 get an empty table, and the section is made without a palette.
    std::vector<RGBQUAD> table;
    if (bitsPerPixel == 1) {
        table = {Quad(0, 0, 0), Quad(255, 255, 255)};
    } else if (bitsPerPixel == 4) {
        table = {Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
                 Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(192, 192, 192),
                 Quad(128, 128, 128), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
                 Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255)};
    } else if (bitsPerPixel == 8) {
        // Six levels per channel in steps of 51 (0, 51 ... 255) give 216 entries, and the 40 greys
        // after them make 256.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    table.push_back(
                        Quad(static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(b * 51)));
        for (int i = 0; i < 40; ++i) {
            // The greys run from 255/41 = 6 at i = 0 to 40*255/41 = 248 at i = 39, so black and
            // white stay only in the cube.
            const auto grey = static_cast<BYTE>((i + 1) * 255 / 41);
            table.push_back(Quad(grey, grey, grey));
        }
    }
    return table;
}

HBITMAP CreateDib(int width, int height, int bitsPerPixel) {
    const std::vector<RGBQUAD> colors = DefaultColorTable(bitsPerPixel);
    // At least one RGBQUAD is reserved, so the buffer is never smaller than a BITMAPINFO even when
    // the table is empty.
    std::vector<std::uint8_t> buffer(sizeof(BITMAPINFOHEADER) +
                                     sizeof(RGBQUAD) * std::max<std::size_t>(1, colors.size()));
    auto* info = reinterpret_cast<BITMAPINFO*>(buffer.data());
    info->bmiHeader = BITMAPINFOHEADER{};
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;  // bottom-up, as the framework's bitmaps always were
    info->bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    info->bmiHeader.biClrUsed = static_cast<DWORD>(colors.size());
    if (!colors.empty()) std::memcpy(info->bmiColors, colors.data(), colors.size() * sizeof(RGBQUAD));
    void* bits = nullptr;
    // The bits pointer is not kept; the pixels are reached later through ResolveHandle. A null
    // result makes Rebuild throw.
    return CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

GdiBitmap* Pixels(HBITMAP handle) {
    return ResolveHandle(handle);
}

// Copies the overlap of two bitmaps through two temporary contexts.
void CopyPicture(HBITMAP from, HBITMAP to, int width, int height) {
    HDC source = CreateCompatibleDC(nullptr);
    HDC target = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSource = SelectObject(source, from);
    HGDIOBJ oldTarget = SelectObject(target, to);
    // Callers pass the smaller of the two sizes, so only the overlap is copied.
    BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY);
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
    DeleteDC(source);
    DeleteDC(target);
}

constexpr std::size_t kDibBytesPerPixel = 4;
static_assert(sizeof(BITMAPINFOHEADER) == 40, "a DIB header is 40 bytes");

// The header of a clipboard DIB, or nothing unless it is a 40-byte header of uncompressed
// 32-bit pixels whose rows are exactly the bytes after it.
std::optional<BITMAPINFOHEADER> ClipboardDibHeader(const std::vector<BYTE>& data) {
    BITMAPINFOHEADER header;
    if (data.size() < sizeof header) return std::nullopt;
    std::memcpy(&header, data.data(), sizeof header);
    if (header.biSize != sizeof header || header.biPlanes != 1 || header.biBitCount != 32 ||
        header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN)
        return std::nullopt;
    // A negative height marks top-down rows. INT32_MIN is refused earlier because its negation
    // does not fit in an int.
    const std::int64_t height = header.biHeight < 0 ? -std::int64_t{header.biHeight} : header.biHeight;
    const std::size_t pixelBytes = data.size() - sizeof header;
    // Compared in pixels: the data in hand bounds them, four times the header's count need not fit.
    if (pixelBytes % kDibBytesPerPixel != 0 ||
        std::int64_t{header.biWidth} * height != static_cast<std::int64_t>(pixelBytes / kDibBytesPerPixel))
        return std::nullopt;
    return header;
}

}  // namespace

// The canvas of a bitmap: a memory context of its own, holding the bitmap (or nothing while
// the bitmap is empty, so text can still be measured).
class TBitmap::BitmapCanvas : public TCanvas {
public:
    explicit BitmapCanvas(TBitmap& owner) : owner_(owner) {}
    ~BitmapCanvas() override { FreeContext(); }

    void FreeContext() {
        if (!context_) return;
        // The canvas lets go of the context before it is deleted, so it never keeps a dead handle.
        SetHandle(nullptr);
        DeleteDC(context_);
        context_ = nullptr;
    }

protected:
    void CreateHandle() override {
        context_ = CreateCompatibleDC(nullptr);
        // With an empty bitmap nothing is selected, yet the context can still measure text.
        if (owner_.handle_) SelectObject(context_, owner_.handle_);
        SetHandle(context_);
    }

private:
    TBitmap& owner_;
    HDC context_ = nullptr;
};

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TPixelFormat format) {
    Rebuild(width, height, format, false);
}

TBitmap::~TBitmap() {
    // The canvas goes first, so its context releases the bitmap before the handle is deleted.
    canvas_.reset();
    if (handle_) DeleteObject(handle_);
}

void TBitmap::FreeCanvasContext() {
    if (canvas_) canvas_->FreeContext();
}

void TBitmap::Rebuild(int width, int height, TPixelFormat format, bool keepPicture) {
    // Negative sizes clamp to zero, and a zero width or height leaves no handle at all, which
    // means the bitmap is empty.
    width = std::max(0, width);
    height = std::max(0, height);
    HBITMAP replacement = nullptr;
    if (width > 0 && height > 0) {
        replacement = CreateDib(width, height, BitsPerPixel(format));
        // The replacement is made before anything is freed, so a failed allocation throws and
        // leaves the old picture intact.
        if (!replacement) throw EInvalidGraphic("Bitmap image is too large");
        if (keepPicture && handle_) {
            // The old bitmap is taken out of the canvas context first so it can be selected for
            // the copy. A resize from 100x50 to 80x70 keeps the top-left 80x50.
            FreeCanvasContext();
            CopyPicture(handle_, replacement, std::min(width, width_), std::min(height, height_));
        }
    }
    FreeCanvasContext();
    if (handle_) DeleteObject(handle_);
    handle_ = replacement;
    width_ = width;
    height_ = height;
    format_ = format;
}

void TBitmap::SetSize(int width, int height) {
    // An unchanged size skips the rebuild and raises no change notice.
    if (width == width_ && height == height_) return;
    Rebuild(width, height, format_, true);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == format_) return;
    Rebuild(width_, height_, format, true);
    Changed();
}

TCanvas& TBitmap::Canvas() {
    if (!canvas_) {
        canvas_ = std::make_unique<BitmapCanvas>(*this);
        // Drawing on the canvas reports a change of the bitmap itself.
        canvas_->OnChange = [this] { Changed(); };
    }
    return *canvas_;
}

BYTE* TBitmap::ScanLine(int row) {
    GdiBitmap* pixels = Pixels(handle_);
    // The call throws on an empty bitmap as well as on a row outside 0 to height-1. The clipboard
    // code treats row 0 as the top row.
    if (!pixels || row < 0 || row >= height_) throw EInvalidGraphicOperation("Scan line index out of range");
    return pixels->Row(row);
}

TColor TBitmap::TransparentColor() {
    if (transparentMode_ == tmFixed || Empty()) return transparentColor_;
    // In automatic mode the colour is that of the bottom-left pixel.
    return Canvas().Pixels(0, height_ - 1);
}

void TBitmap::SetTransparentColor(TColor color) {
    if (color == transparentColor_ && transparentMode_ == tmFixed) return;
    transparentColor_ = color;
    // clDefault switches to automatic mode, and any other colour fixes it.
    transparentMode_ = color == clDefault ? tmAuto : tmFixed;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
    if (mode == transparentMode_) return;
    if (mode == tmAuto)
        transparentColor_ = clDefault;
    else
        transparentColor_ = TransparentColor();
    transparentMode_ = mode;
    Changed();
}

void TBitmap::Draw(TCanvas& canvas, const RECT& rect) {
    if (Empty()) return;
    HDC source = Canvas().Handle();
    HDC target = canvas.Handle();
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // The whole bitmap is stretched into rect. The transparent path ignores the canvas CopyMode.
    if (Transparent()) {
        TransparentBlt(target, rect.left, rect.top, width, height, source, 0, 0, width_, height_,
                       ColorToRGB(TransparentColor()));
    } else {
        StretchBlt(target, rect.left, rect.top, width, height, source, 0, 0, width_, height_, canvas.CopyMode);
    }
}

void TBitmap::LoadFromStream(TStream& stream) {
    const std::int64_t start = stream.GetPosition();
    // ReadToEnd consumes everything after start. If the size check below fails, the stream is left
    // at its end.
    const std::string bytes = stream.ReadToEnd();
    // The file header gives the file's size: the stream is left just after the bitmap, so
    // whatever follows it can be read next.
    if (bytes.size() >= 6 && bytes[0] == 'B' && bytes[1] == 'M') {
        const auto* size = reinterpret_cast<const BYTE*>(bytes.data()) + 2;
        // The little-endian 32-bit file size sits at offset 2. For example, bytes 36 04 00 00 give
        // 0x436 = 1078.
        const std::uint32_t fileSize =
            size[0] | (size[1] << 8) | (size[2] << 16) | (static_cast<std::uint32_t>(size[3]) << 24);
        // The value 14 is the size of the BMP file header.
        if (fileSize >= 14 && fileSize < bytes.size()) stream.SetPosition(start + fileSize);
    }
    std::string error;
    HBITMAP loaded = ReadBmp(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), error);
    if (!loaded) throw EInvalidGraphic("Bitmap image is not valid: " + error);
    GdiBitmap* pixels = Pixels(loaded);
    FreeCanvasContext();
    if (handle_) DeleteObject(handle_);
    handle_ = loaded;
    width_ = pixels->Width();
    height_ = pixels->Height();
    // Any depth not listed, 16 bits among them, is recorded as pf32bit.
    switch (pixels->BitsPerPixel()) {
        case 1: format_ = pf1bit; break;
        case 4: format_ = pf4bit; break;
        case 8: format_ = pf8bit; break;
        case 24: format_ = pf24bit; break;
        default: format_ = pf32bit; break;
    }
    Changed();
}

void TBitmap::SaveToStream(TStream& stream) {
    if (Empty()) throw EInvalidGraphicOperation("Cannot save an empty bitmap");
    const GdiBitmap* pixels = Pixels(handle_);
    if (!pixels) return;
    // The rows go out from the bitmap itself: a page-sized copy would cost more than the write.
    const std::vector<BYTE> header = EncodeBmpHeader(*pixels);
    stream.WriteBuffer(header.data(), static_cast<std::int64_t>(header.size()));
    stream.WriteBuffer(pixels->Bits(), static_cast<std::int64_t>(pixels->ByteSize()));
}

void TBitmap::SaveToClipboardFormat(WORD& format, std::vector<BYTE>& data) {
    format = CF_DIB;
    data.clear();
    if (Empty()) return;
    // Only a 32-bit bitmap holds alpha; the pixels of any other format are opaque.
    const bool keepsAlpha = format_ == pf32bit;
    TBitmap converted;
    TBitmap* source = this;
    // Formats below 32 bits are widened in a temporary copy, so every row is width*4 bytes.
    if (BitsPerPixel(format_) != 32) {
        converted.Assign(this);
        converted.SetPixelFormat(pf32bit);
        source = &converted;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * kDibBytesPerPixel;
    BITMAPINFOHEADER header;
    header.biWidth = width_;
    header.biHeight = height_;
    header.biBitCount = 32;
    header.biSizeImage = static_cast<DWORD>(rowBytes * static_cast<std::size_t>(height_));
    data.resize(sizeof header + rowBytes * static_cast<std::size_t>(height_));
    std::memcpy(data.data(), &header, sizeof header);
    for (int y = 0; y < height_; ++y) {
        // Rows are written bottom-up to match the positive biHeight. With height 3, row 0 goes to
        // data row 2.
        BYTE* row = data.data() + sizeof header + static_cast<std::size_t>(height_ - 1 - y) * rowBytes;
        std::memcpy(row, source->ScanLine(y), rowBytes);
        if (!keepsAlpha)
            for (std::size_t x = 3; x < rowBytes; x += kDibBytesPerPixel) row[x] = 255;
    }
}

void TBitmap::LoadFromClipboardFormat(WORD format, const std::vector<BYTE>& data) {
    if (format != CF_DIB) throw EInvalidGraphic("Unsupported clipboard format");
    const std::optional<BITMAPINFOHEADER> header = ClipboardDibHeader(data);
    if (!header) throw EInvalidGraphic("Clipboard data is not a 32-bit device-independent bitmap");
    const int width = header->biWidth;
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // A positive height means the data's last row is the image's top row.
    const bool bottomUp = header->biHeight > 0;
    // Any old picture is discarded without copying. The size was validated above, so
    // width*height*4 bytes are present.
    Rebuild(width, height, pf32bit, false);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * kDibBytesPerPixel;
    for (int y = 0; y < height; ++y) {
        const std::size_t dataRow = static_cast<std::size_t>(bottomUp ? height - 1 - y : y);
        std::memcpy(ScanLine(y), data.data() + sizeof(BITMAPINFOHEADER) + dataRow * rowBytes, rowBytes);
    }
    Changed();
}

void TBitmap::Assign(TGraphic* source) {
    if (source == this) return;
    if (!source) {
        // A null source empties the bitmap but keeps its pixel format.
        Rebuild(0, 0, format_, false);
        Changed();
        return;
    }
    if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
        // Assigning from another bitmap rebuilds at the same size and format, then copies the raw
        // bits and the palette directly.
        Rebuild(bitmap->width_, bitmap->height_, bitmap->format_, false);
        if (GdiBitmap* from = Pixels(bitmap->handle_), *to = Pixels(handle_); from && to) {
            std::memcpy(to->Bits(), from->Bits(), static_cast<std::size_t>(from->ByteSize()));
            to->ColorTable() = from->ColorTable();
        }
        handleType_ = bitmap->handleType_;
        transparentColor_ = bitmap->transparentColor_;
        transparentMode_ = bitmap->transparentMode_;
        SetTransparent(bitmap->Transparent());
        Changed();
        return;
    }
    // A graphic that can copy itself into a bitmap gets the first chance to do so.
    if (source->AssignTo(*this)) return;
    // Any other graphic is drawn over a white fill. pfDevice becomes pf32bit here.
    Rebuild(source->Width(), source->Height(), format_ == pfDevice ? pf32bit : format_, false);
    if (!Empty()) {
        TCanvas& canvas = Canvas();
        canvas.Brush().SetColor(clWhite);
        canvas.FillRect(RECT{0, 0, width_, height_});
        source->Draw(canvas, RECT{0, 0, width_, height_});
    }
    Changed();
}

}  // namespace parch
