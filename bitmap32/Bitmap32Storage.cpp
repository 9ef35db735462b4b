// Exchange of the 32-bit bitmap with the framework's pictures, with 32-bit BMP data and with
// the streamed "Data" property.

#include <cstring>
#include <limits>

#include "base/Exceptions.h"
#include "base/ScopeExit.h"
#include "base/Streams.h"
#include "bitmap32/Bitmap32.h"
#include "bitmap32/Bitmap32Backends.h"
#include "bitmap32/LowLevel.h"
#include "framework/graphics/Bitmap.h"
#include "framework/graphics/Metafile.h"
#include "framework/graphics/Canvas.h"
#include "framework/graphics/Graphic.h"
#include "framework/graphics/Picture.h"

namespace parch {

namespace {

// Pixel data a stream may ask a bitmap to allocate.
constexpr std::int64_t kMaxStoragePixelBytes = std::int64_t{1} << 30;
// The 14-byte file header followed by the 40-byte info header; the direct load path requires the
// pixels to start right at this offset.
constexpr int kBmpHeaderSize = 54;
constexpr int kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

// Little-endian field readers and writers; the top byte is widened to 32 bits before its shift by
// 24.
std::uint16_t StorageRead16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t StorageRead32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void StorageWrite16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void StorageWrite32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Whether a 32-bit file's pixels carry alpha in a bit field: the alpha mask follows the three
// colour masks in headers of 56 bytes and more. Peeks past the 54 bytes already read and
// returns to where it was.
bool HasAlphaMask(TStream& stream, std::uint32_t infoSize, std::uint32_t compression) {
    constexpr std::uint32_t kBitFields = 3;
    constexpr std::uint32_t kAlphaBitFields = 6;
    // Without bit fields the stored alpha bytes are kept, so the answer is true.
    if (compression != kBitFields && compression != kAlphaBitFields) return true;  // plain: bytes as stored
    // A 40-byte info header leaves no room for an alpha mask, so such a bit-field file counts as
    // having none.
    if (infoSize < 56) return false;
    unsigned char masks[16];
    // The red, green, blue and alpha masks follow the 54 bytes already read; the seek goes back by
    // exactly the bytes read, even after a short read.
    const std::int64_t got = stream.Read(masks, sizeof masks);
    stream.Seek(-got, TSeekOrigin::soCurrent);
    return got == static_cast<std::int64_t>(sizeof masks) && StorageRead32(masks + 12) != 0;
}

// Rejects sizes the stream cannot hold (so a few bytes cannot ask for gigabytes) and sizes
// beyond the cap, before anything of the bitmap changes.
void CheckStoredPixels(TStream& stream, std::int64_t width, std::int64_t height) {
    // Each side is below 2^32, so the product of the two cannot overflow 64 bits.
    if (width > 0 && height > kMaxStoragePixelBytes / 4 / width) throw EInvalidGraphic("Bitmap is too large");
    const std::int64_t bytes = width * height * 4;
    const std::int64_t available = stream.GetSize() - stream.GetPosition();
    if (bytes > available) throw EReadError("Bitmap data is truncated");
}

// Calls RestorePreviousBackend with the saved back end when it leaves scope, so the restore also
// happens when drawing throws; copying is deleted so it runs once.
class TBackendRestorer {
public:
    TBackendRestorer(TCustomBitmap32& target, TCustomBackend* saved) : target_(target), saved_(saved) {}
    ~TBackendRestorer() { RestorePreviousBackend(target_, saved_); }
    TBackendRestorer(const TBackendRestorer&) = delete;
    TBackendRestorer& operator=(const TBackendRestorer&) = delete;

private:
    TCustomBitmap32& target_;
    TCustomBackend* saved_;
};

void CopyGraphicPlain(TCustomBitmap32& target, TGraphic& graphic, TColor32 fillColor, bool resetAlphaAfterDrawing) {
    TCustomBackend* saved = nullptr;
    // Asks for a back end offering a device context or a canvas and keeps the previous one in
    // saved; the restorer is built right after, once saved is filled.
    EnsureBackendServices(target, {TBackendService::DeviceContext, TBackendService::Canvas},
                          TRequireOperatorMode::romOr, true, saved);
    TBackendRestorer restore(target, saved);
    target.SetSize(graphic.Width(), graphic.Height());
    // An empty graphic leaves an empty bitmap without drawing.
    if (target.Empty()) return;
    target.Clear(fillColor);
    const RECT bounds = target.BoundsRect();
    if (auto* dcSupport = target.BackendAs<IDeviceContextSupport>()) {
        TCanvas canvas;
        // The temporary canvas borrows the back end's device context and is detached again before
        // it is destroyed.
        canvas.SetHandle(dcSupport->DCHandle());
        graphic.Draw(canvas, bounds);
        canvas.SetHandle(nullptr);
    } else if (auto* canvasSupport = target.BackendAs<ICanvasSupport>()) {
        graphic.Draw(*canvasSupport->GetCanvas(), bounds);
    } else {
        throw Exception("Inpropriate Backend");
    }
    if (resetAlphaAfterDrawing) target.MakeOpaque();
}

// Opaque where a white and a red rendering agree, transparent elsewhere.
void CopyGraphicMasked(TCustomBitmap32& target, TGraphic& graphic) {
    // The white rendering stays in target and supplies the colours; onRed is only compared
    // against.
    CopyGraphicPlain(target, graphic, 0xFFFFFFFFu, false);
    if (target.Empty()) return;
    TCustomBitmap32 onRed;
    CopyGraphicPlain(onRed, graphic, 0xFFFF0000u, false);
    const std::int64_t count = std::int64_t{target.Width()} * target.Height();
    TColor32* bits = target.Bits();
    const TColor32* red = onRed.Bits();
    for (std::int64_t i = 0; i < count; ++i) {
        const TColor32 colour = bits[i] & 0x00FFFFFFu;
        // A pixel the graphic painted green is green on both renderings and becomes opaque; a
        // pixel it left untouched is white on one and red on the other and gets alpha 0.
        bits[i] = colour == (red[i] & 0x00FFFFFFu) ? colour | 0xFF000000u : colour;
    }
}

// A 32-bit framework bitmap's pixels, alpha bytes included, row by row. Drawn, they would pass
// through the graphic's own Draw, which a derived graphic (a PNG picture) may blend.
void CopyFrameworkPixels(TCustomBitmap32& target, TBitmap& bitmap) {
    target.SetSize(bitmap.Width(), bitmap.Height());
    if (target.Empty()) return;
    const auto width = static_cast<std::size_t>(target.Width());
    // Rows are copied one at a time through ScanLine, width * 4 bytes each, alpha included.
    for (int y = 0; y < target.Height(); ++y)
        std::memcpy(target.Bits() + width * static_cast<std::size_t>(y), bitmap.ScanLine(y), width * 4);
}

void CopyFromFrameworkBitmap(TCustomBitmap32& target, TBitmap& bitmap) {
    if (bitmap.PixelFormat() == pf32bit) {
        CopyFrameworkPixels(target, bitmap);
    } else {
        // Drawn opaque: drawn transparently, the key-coloured pixels would keep the fill colour
        // and could no longer be told apart below.
        const bool transparent = bitmap.Transparent();
        // The destructor puts the original flag back when the else block ends, also if drawing
        // throws, so the check below reads the bitmap's own setting.
        struct RestoreTransparent {
            TBitmap& bitmap;
            bool transparent;
            ~RestoreTransparent() { bitmap.SetTransparent(transparent); }
        } restore{bitmap, transparent};
        if (transparent) bitmap.SetTransparent(false);
        // Drawn on a zero fill and made opaque; the key-colour pass below then clears alpha where
        // needed.
        CopyGraphicPlain(target, bitmap, 0, true);
    }
    if (target.Empty()) return;
    if (bitmap.Transparent()) {
        // Pixels whose RGB equals the transparent colour keep their colour but get alpha 0, on
        // both paths.
        const TColor32 key = ToColor32(bitmap.TransparentColor()) & 0x00FFFFFFu;
        const std::int64_t count = std::int64_t{target.Width()} * target.Height();
        TColor32* bits = target.Bits();
        for (std::int64_t i = 0; i < count; ++i)
            if ((bits[i] & 0x00FFFFFFu) == key) bits[i] &= 0x00FFFFFFu;
    }
    // When the back end supports fonts it takes the font of the bitmap's canvas.
    if (auto* fontSupport = target.BackendAs<IFontSupport>()) fontSupport->SetFont(bitmap.Canvas().Font());
}

void CopyFromIcon(TCustomBitmap32& target, TIcon& icon) {
    // Drawn on a zero fill without forcing alpha; if every pixel's alpha is still 0, the icon is
    // drawn again by the two-background method.
    CopyGraphicPlain(target, icon, 0, false);
    if (target.Empty()) return;
    const std::int64_t count = std::int64_t{target.Width()} * target.Height();
    const TColor32* bits = target.Bits();
    for (std::int64_t i = 0; i < count; ++i)
        if (AlphaComponent(bits[i]) != 0) return;
    CopyGraphicMasked(target, icon);
}

void CopyFromGraphic(TCustomBitmap32& target, TGraphic& graphic) {
    // Framework bitmaps, icons and metafiles each have their own path; any other graphic is drawn
    // on white and made opaque.
    if (auto* bitmap = dynamic_cast<TBitmap*>(&graphic)) {
        CopyFromFrameworkBitmap(target, *bitmap);
    } else if (auto* icon = dynamic_cast<TIcon*>(&graphic)) {
        CopyFromIcon(target, *icon);
    } else if (auto* metafile = dynamic_cast<TMetafile*>(&graphic)) {
        CopyGraphicMasked(target, *metafile);
    } else {
        CopyGraphicPlain(target, graphic, 0xFFFFFFFFu, true);
    }
}

void CopyToFrameworkBitmap(TBitmap& bitmap, TCustomBitmap32& source) {
    TCustomBackend* saved = nullptr;
    // Asks only for a device-context back end; the previous one is restored when the function
    // leaves.
    EnsureBackendServices(source, {TBackendService::DeviceContext}, TRequireOperatorMode::romOr, false, saved);
    TBackendRestorer restore(source, saved);
    bitmap.SetHandleType(bmDIB);
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(source.Width(), source.Height());
    // The font is copied before the empty check, so even a zero-size bitmap gets it.
    if (auto* fontSupport = source.BackendAs<IFontSupport>()) bitmap.Canvas().Font().Assign(*fontSupport->GetFont());
    if (source.Empty()) return;
    // The whole source rectangle is drawn onto the same rectangle of the framework bitmap; without
    // device-context support nothing is drawn.
    if (auto* dcSupport = source.BackendAs<IDeviceContextSupport>())
        dcSupport->DrawOnto(bitmap.Canvas().Handle(), source.BoundsRect(), source.BoundsRect());
}

// Runs an assignment inside an update and reports one change at the end, on every path.
template <class Body>
void AssignInUpdate(TCustomBitmap32& bitmap, Body body) {
    bitmap.BeginUpdate();
    // EndUpdate comes before Changed, and both run even when the body throws.
    ScopeExit endUpdate([&bitmap] {
        bitmap.EndUpdate();
        bitmap.Changed();
    });
    body();
}

}  // namespace

void TCustomBitmap32::Assign(const TPersistent* source) {
    AssignInUpdate(*this, [&] {
        // No source empties the bitmap; another 32-bit bitmap gives its size and pixels first,
        // then its settings; any other object goes to the base class.
        if (!source) {
            SetSize(0, 0);
        } else if (const auto* bitmap = dynamic_cast<const TCustomBitmap32*>(source)) {
            bitmap->CopySizeTo(this);
            bitmap->CopySettingsTo(this);
        } else {
            TCustomMap::Assign(source);
        }
    });
}

void TCustomBitmap32::Assign(TGraphic& source) {
    AssignInUpdate(*this, [&] { CopyFromGraphic(*this, source); });
}

void TCustomBitmap32::Assign(const TPicture& source) {
    // A picture without a graphic empties the bitmap, as assigning nothing does.
    AssignInUpdate(*this, [&] {
        if (TGraphic* graphic = source.Graphic())
            CopyFromGraphic(*this, *graphic);
        else
            SetSize(0, 0);
    });
}

void TCustomBitmap32::AssignTo(TPersistent* dest) const {
    TCustomMap::AssignTo(dest);
}

void TCustomBitmap32::AssignTo(TBitmap& dest) const {
    // The transfer may park the back end for the time of the copy; the pixels are unchanged.
    CopyToFrameworkBitmap(dest, const_cast<TCustomBitmap32&>(*this));
}

void TCustomBitmap32::AssignTo(TPicture& dest) const {
    AssignTo(dest.Bitmap());
}

void TCustomBitmap32::CopySizeTo(TCustomBitmap32* dst) const {
    dst->SetSize(Width(), Height());
    // Pixels move only when this bitmap has some and the resized destination has storage; Width *
    // Height pixels are moved.
    if (!Empty() && dst->Bits()) MoveWords(bits_, dst->Bits(), Width() * Height());
}

void TCustomBitmap32::CopySettingsTo(TCustomBitmap32* dst) const {
    dst->SetDrawMode(drawMode_);
    dst->SetCombineMode(combineMode_);
    dst->SetWrapMode(wrapMode_);
    dst->SetMasterAlpha(masterAlpha_);
    dst->SetOuterColor(outerColor_);
    // The resampler class is set by name first; resampler properties are assigned only when both
    // bitmaps hold a resampler object.
    dst->SetResamplerClassName(ResamplerClassName());
    if (resamplerObject_ && dst->resamplerObject_) dst->resamplerObject_->Assign(resamplerObject_.get());
}

void TCustomBitmap32::LoadFromStream(TStream& stream) {
    unsigned char header[kBmpHeaderSize];
    stream.ReadBuffer(header, kBmpHeaderSize);
    const bool isBmp = header[0] == 'B' && header[1] == 'M';
    // Fields sit at fixed offsets: pixel offset 10, info size 14, width 18, height 22, planes 26,
    // bit count 28, compression 30.
    const std::uint32_t offBits = StorageRead32(header + 10);
    const std::uint32_t infoSize = StorageRead32(header + kFileHeaderSize);
    const auto width = static_cast<std::int32_t>(StorageRead32(header + 18));
    const auto height = static_cast<std::int32_t>(StorageRead32(header + 22));
    const std::uint16_t planes = StorageRead16(header + 26);
    const std::uint16_t bitCount = StorageRead16(header + 28);
    const std::uint32_t compression = StorageRead32(header + 30);

    // Only the plain layout (the 40-byte header with the pixels right behind it) is read here;
    // larger headers, bit fields and other depths go through the framework's reader.
    const bool direct = isBmp && bitCount == 32 && planes == 1 && compression == 0 && infoSize == kInfoHeaderSize &&
                        offBits == kBmpHeaderSize;
    if (!direct) {
        // Decided before seeking back, since HasAlphaMask peeks at the bytes just after the 54
        // read; a 32-bit file whose bit fields carry no alpha mask is made opaque after loading.
        const bool opaque = isBmp && bitCount == 32 && !HasAlphaMask(stream, infoSize, compression);
        // The framework reader gets the stream from the start of the header.
        stream.Seek(-kBmpHeaderSize, TSeekOrigin::soCurrent);
        TBitmap bitmap;
        bitmap.LoadFromStream(stream);
        // Compressed and low-depth files can describe far more 32-bit pixels than they hold.
        if (std::int64_t{bitmap.Width()} * bitmap.Height() * 4 > kMaxStoragePixelBytes)
            throw EInvalidGraphic("Bitmap is too large");
        AssignInUpdate(*this, [&] {
            CopyFromGraphic(*this, bitmap);
            if (opaque && !Empty()) MakeOpaque();
        });
        return;
    }
    // A negative height marks top-down rows and its magnitude is the row count: -3 gives 3 rows.
    const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;
    if (width < 0) throw EInvalidGraphic("Bitmap image is not valid: negative width");
    // Checked before SetSize, so a rejected file leaves the bitmap untouched.
    CheckStoredPixels(stream, width, rows);

    struct ChangedOnEveryPath {
        TCustomBitmap32& bitmap;
        ~ChangedOnEveryPath() {
            // Changed is reported on normal exits only, the early return for an empty size
            // included, not when a read throws.
            if (std::uncaught_exceptions() == 0) bitmap.Changed();
        }
    } changed{*this};
    SetSize(width, static_cast<int>(rows));
    if (Empty()) return;
    const std::int64_t rowBytes = std::int64_t{Width()} * 4;
    if (height > 0) {
        // A positive height stores the bottom row first, so rows are read into the last scan line
        // upward; top-down data is read in one block.
        for (int y = Height() - 1; y >= 0; --y) stream.ReadBuffer(ScanLine(y), rowBytes);
    } else {
        stream.ReadBuffer(bits_, rowBytes * Height());
    }
}

void TCustomBitmap32::SaveToStream(TStream& stream, bool bottomUp) const {
    const std::int64_t imageBytes = std::int64_t{Width()} * Height() * 4;
    unsigned char header[kBmpHeaderSize] = {};
    header[0] = 'B';
    header[1] = 'M';
    // Total file size: header plus image bytes, so 2 x 2 pixels give 16 + 54 = 70.
    StorageWrite32(header + 2, static_cast<std::uint32_t>(imageBytes + kBmpHeaderSize));
    StorageWrite32(header + 10, kBmpHeaderSize);
    StorageWrite32(header + 14, kInfoHeaderSize);
    StorageWrite32(header + 18, static_cast<std::uint32_t>(Width()));
    // Positive height marks bottom-up rows, negative top-down; compression stays 0 from the zeroed
    // header.
    StorageWrite32(header + 22, static_cast<std::uint32_t>(bottomUp ? Height() : -Height()));
    StorageWrite16(header + 26, 1);
    StorageWrite16(header + 28, 32);
    StorageWrite32(header + 34, static_cast<std::uint32_t>(imageBytes));
    // The header is written even for an empty bitmap; its fields meet every test of
    // LoadFromStream's direct path, so saved data reads back there.
    stream.WriteBuffer(header, kBmpHeaderSize);
    if (!bits_ || imageBytes == 0) return;
    if (bottomUp) {
        for (int y = Height() - 1; y >= 0; --y) stream.WriteBuffer(ScanLine(y), std::int64_t{Width()} * 4);
    } else {
        stream.WriteBuffer(bits_, imageBytes);
    }
}

void TCustomBitmap32::LoadFromFile(const std::string& fileName) {
    {
        TFileStream file(fileName, fmOpenRead);
        unsigned char header[kBmpHeaderSize];
        file.ReadBuffer(header, kBmpHeaderSize);
        // A BM signature goes through LoadFromStream from the header's start; anything else goes
        // through the picture's loader.
        if (header[0] == 'B' && header[1] == 'M') {
            file.Seek(-kBmpHeaderSize, TSeekOrigin::soCurrent);
            LoadFromStream(file);
            return;
        }
    }
    TPicture picture;
    picture.LoadFromFile(fileName);
    Assign(picture);
}

void TCustomBitmap32::SaveToFile(const std::string& fileName, bool bottomUp) const {
    TFileStream file(fileName, fmCreate);
    SaveToStream(file, bottomUp);
}

void TCustomBitmap32::ReadPixelData(TStream& stream) {
    struct ChangedOnEveryPath {
        TCustomBitmap32& bitmap;
        ~ChangedOnEveryPath() {
            if (std::uncaught_exceptions() == 0) bitmap.Changed();
        }
    } changed{*this};
    // Same layout as WritePixelData: two 32-bit sides, width then height, then Width * Height raw
    // pixels.
    std::int32_t size[2];
    stream.ReadBuffer(size, sizeof size);
    // Negative sides mean no pixels, as SetSize takes them.
    const std::int64_t width = std::max<std::int32_t>(size[0], 0);
    const std::int64_t height = std::max<std::int32_t>(size[1], 0);
    // Checked before SetSize, so oversized or truncated data throws with the bitmap unchanged and
    // no change reported.
    CheckStoredPixels(stream, width, height);
    SetSize(static_cast<int>(width), static_cast<int>(height));
    if (bits_) stream.ReadBuffer(bits_, std::int64_t{Width()} * Height() * 4);
}

void TCustomBitmap32::WritePixelData(TStream& stream) const {
    const std::int32_t size[2] = {Width(), Height()};
    stream.WriteBuffer(size, sizeof size);
    if (bits_) stream.WriteBuffer(bits_, std::int64_t{Width()} * Height() * 4);
}

bool TCustomBitmap32::PixelDataDiffers(const TPersistent* ancestor) const {
    // Without an ancestor only a non-empty bitmap differs; an ancestor that is not a 32-bit bitmap
    // always differs.
    if (!ancestor) return !Empty();
    const auto* bitmap = dynamic_cast<const TCustomBitmap32*>(ancestor);
    return !bitmap || !Equal(bitmap);
}

bool TCustomBitmap32::Equal(const TCustomBitmap32* other) const {
    const bool sameClass = other && typeid(*other) == typeid(*this);
    // If either side is empty they are equal only when both are; a null other is never equal.
    if (Empty() || (other && other->Empty())) return Empty() && other && other->Empty();
    if (!sameClass) return false;
    // Both bitmaps are serialized with their BMP header and compared byte for byte, so sizes and
    // pixels must both match.
    TMemoryStream mine;
    TMemoryStream theirs;
    SaveToStream(mine);
    other->SaveToStream(theirs);
    return mine.Bytes() == theirs.Bytes();
}

}  // namespace parch
