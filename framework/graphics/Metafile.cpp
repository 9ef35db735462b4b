/*
 * Holds a picture either as an owned enhanced metafile handle or as the raw records of a Windows
 * metafile that was read, together with its size in reference pixels, in 0.01 mm, and the pixels
 * per inch that link the two. LoadFromStream looks at the bytes and hands them to LoadPlaceable or
 * LoadEnhanced. SaveToStream writes the EMF bytes, or a placeable header followed by records,
 * converting an EMF to records when needed. TMetafileCanvas records drawing into a new EMF and,
 * when it is destroyed, passes it to the metafile through SetHandle.
 */
#include "framework/graphics/Metafile.h"

#include <algorithm>
#include <cmath>

#include "base/Streams.h"
#include "base/SysUtils.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/MetafileBytes.h"

namespace parch {
namespace {

// The first 32-bit word of a placeable file; the header it opens is 22 bytes long, and the WMF
// records start right after it.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableSize = 22;
// A stream with more than 1 GiB left from its current position is refused before anything is
// allocated.
constexpr std::int64_t kMaxMetafileStream = std::int64_t{1} << 30;

// Converts pixels to hundredths of a millimetre, 2540 to the inch: 96 pixels at 96 give 2540, and
// 100 at 300 give 847 (846.67 rounded). An inch of zero or less counts as 1, so there is no
// division by zero.
int HundredthsMm(int pixels, int inch) {
    return static_cast<int>(std::lround(pixels * 2540.0 / std::max(inch, 1)));
}

// Reads from the current position to the end; an empty or over-limit remainder throws
// EInvalidGraphic before anything is read.
std::vector<BYTE> ReadAll(TStream& stream) {
    const std::int64_t left = stream.GetSize() - stream.GetPosition();
    if (left <= 0 || left > kMaxMetafileStream) throw EInvalidGraphic("The metafile is empty or too large");
    std::vector<BYTE> bytes(static_cast<std::size_t>(left));
    stream.ReadBuffer(bytes.data(), left);
    return bytes;
}

}  // namespace

TMetafile::TMetafile() = default;

TMetafile::~TMetafile() {
    Clear();
}

// Only deletes the owned EMF and drops the records; the sizes and inch_ are kept, so callers that
// need them changed set them afterwards.
void TMetafile::Clear() {
    if (handle_) DeleteEnhMetaFile(handle_);
    handle_ = nullptr;
    wmf_.clear();
}

// Negative sizes clamp to 0; the millimetre size follows from the current inch_, not from any
// recorded frame.
void TMetafile::SetSize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    mmWidth_ = HundredthsMm(width_, inch_);
    mmHeight_ = HundredthsMm(height_, inch_);
    Changed();
}

void TMetafile::SetEnhanced(bool enhanced) {
    enhanced_ = enhanced;
    Changed();
}

// Passing the handle already held does nothing, which keeps Clear from deleting it. Otherwise the
// old picture is freed and the sizes come from the header: the frame gives 0.01 mm, and the
// reference device's pixels per millimetre turn that into pixels. A frame 2540 wide on a
// 1920-pixel, 508 mm device gives 3.78 px/mm, a width of 96 and an inch of 96. When the device
// millimetres are zero, the inch argument is used instead.
void TMetafile::SetHandle(HENHMETAFILE metafile, int inch) {
    if (metafile == handle_) return;
    Clear();
    handle_ = metafile;
    inch_ = std::max(inch, 1);
    ENHMETAHEADER header;
    if (handle_ && GetEnhMetaFileHeader(handle_, sizeof header, &header)) {
        mmWidth_ = header.rclFrame.right - header.rclFrame.left;
        mmHeight_ = header.rclFrame.bottom - header.rclFrame.top;
        // The pixel size at the resolution the recording's reference device had.
        const double pxPerMmX =
            header.szlMillimeters.cx > 0 ? double(header.szlDevice.cx) / header.szlMillimeters.cx : inch_ / 25.4;
        const double pxPerMmY =
            header.szlMillimeters.cy > 0 ? double(header.szlDevice.cy) / header.szlMillimeters.cy : inch_ / 25.4;
        width_ = static_cast<int>(std::lround(mmWidth_ / 100.0 * pxPerMmX));
        height_ = static_cast<int>(std::lround(mmHeight_ / 100.0 * pxPerMmY));
        // inch_ is recomputed from the horizontal density, so a later SetSize converts with the
        // recording's resolution rather than with the argument.
        inch_ = static_cast<int>(std::lround(pxPerMmX * 25.4));
    }
    Changed();
}

// An EMF is stretched into rect directly. WMF records that were read are turned into a temporary
// metafile on every draw, played from the box 0,0,width,height into rect, and deleted again.
void TMetafile::Draw(TCanvas& canvas, const RECT& rect) {
    if (handle_) {
        PlayEnhMetaFile(canvas.Handle(), handle_, &rect);
        return;
    }
    if (wmf_.empty()) return;
    HMETAFILE metafile = SetMetaFileBitsEx(static_cast<UINT>(wmf_.size()), wmf_.data());
    if (!metafile) return;
    PlayMetaFileInRect(canvas.Handle(), metafile, RECT{0, 0, width_, height_}, rect);
    DeleteMetaFile(metafile);
}

// A parse that fails throws before the current picture is touched; on success SetHandle frees the
// old picture, and enhanced_ is set so the picture saves as EMF.
void TMetafile::LoadEnhanced(const std::vector<BYTE>& bytes) {
    HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    if (!metafile) throw EInvalidGraphic("The enhanced metafile header is not valid");
    SetHandle(metafile);
    enhanced_ = true;
}

// A placeable WMF: the key, a bounding box in its own units, and those units per inch.
void TMetafile::LoadPlaceable(const std::vector<BYTE>& bytes) {
    // Offsets within the 22-byte header: box left, top, right and bottom at 6 to 12, units per
    // inch at 14, and the checksum at 20.
    MetafileByteReader r(bytes.data(), bytes.size());
    const RECT box{r.I16(6), r.I16(8), r.I16(10), r.I16(12)};
    const int inch = r.U16(14);
    std::uint16_t checksum = 0;
    // The checksum is the XOR of the ten 16-bit words that come before it.
    for (std::size_t i = 0; i < 20; i += 2) checksum ^= r.U16(i);
    if (!r.Ok() || inch == 0 || checksum != r.U16(20) || box.right <= box.left || box.bottom <= box.top)
        throw EInvalidGraphic("The placeable metafile header is not valid");
    // The records after the header are first tried as a metafile and the trial handle freed, so an
    // invalid file throws while the current picture is still intact.
    std::vector<BYTE> records(bytes.begin() + kPlaceableSize, bytes.end());
    HMETAFILE check = SetMetaFileBitsEx(static_cast<UINT>(records.size()), records.data());
    if (!check) throw EInvalidGraphic("The metafile header is not valid");
    DeleteMetaFile(check);
    Clear();
    wmf_ = std::move(records);
    enhanced_ = false;
    inch_ = inch;
    // The box size in its own units becomes the pixel size, and inch_ becomes those units: a box
    // 1440 wide at 1440 per inch is 1440 pixels and 2540 hundredths of a millimetre wide.
    width_ = box.right - box.left;
    height_ = box.bottom - box.top;
    mmWidth_ = HundredthsMm(width_, inch_);
    mmHeight_ = HundredthsMm(height_, inch_);
    Changed();
}

// A placeable key with records after the 22-byte header selects WMF; a first word of 1 with the
// given signature word at offset 40, in at least 88 bytes, selects EMF. Anything else throws.
void TMetafile::LoadFromStream(TStream& stream) {
    const std::vector<BYTE> bytes = ReadAll(stream);
    MetafileByteReader r(bytes.data(), bytes.size());
    if (bytes.size() > kPlaceableSize && r.U32(0) == kPlaceableKey) return LoadPlaceable(bytes);
    if (bytes.size() >= 88 && r.U32(0) == 1 && r.U32(40) == 0x464D4520) return LoadEnhanced(bytes);
    throw EInvalidGraphic("The data is not a metafile");
}

// Records that were read are returned as they are; otherwise the EMF is converted in two calls,
// one for the size and one to fill the buffer. An empty result means the conversion failed.
std::vector<BYTE> TMetafile::WmfRecords() const {
    if (!wmf_.empty()) return wmf_;
    std::vector<BYTE> records(GetWinMetaFileBits(handle_, 0, nullptr, MM_ANISOTROPIC, nullptr));
    if (!records.empty())
        GetWinMetaFileBits(handle_, static_cast<UINT>(records.size()), records.data(), MM_ANISOTROPIC, nullptr);
    return records;
}

// Nothing is written for an empty picture. The EMF path uses the same size-then-fill pair of
// calls.
void TMetafile::SaveToStream(TStream& stream) {
    if (Empty()) return;
    if (enhanced_ && handle_) {
        std::vector<BYTE> bytes(GetEnhMetaFileBits(handle_, 0, nullptr));
        GetEnhMetaFileBits(handle_, static_cast<UINT>(bytes.size()), bytes.data());
        stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        return;
    }
    const std::vector<BYTE> records = WmfRecords();
    if (records.empty()) throw EInvalidGraphicOperation("The metafile cannot be converted");
    // The records are in the reference device's pixels; the bounding box says so.
    MetafileByteWriter header;
    header.U32(kPlaceableKey);
    header.U16(0);
    header.I16(0);
    header.I16(0);
    header.I16(static_cast<std::int16_t>(std::min(width_, 32767)));
    header.I16(static_cast<std::int16_t>(std::min(height_, 32767)));
    header.U16(static_cast<std::uint16_t>(std::clamp(inch_, 1, 65535)));
    header.U32(0);
    std::uint16_t checksum = 0;
    for (std::size_t i = 0; i < 20; i += 2)
        checksum ^= static_cast<std::uint16_t>(header.Bytes()[i] | (header.Bytes()[i + 1] << 8));
    header.U16(checksum);
    stream.WriteBuffer(header.Bytes().data(), static_cast<std::int64_t>(header.Size()));
    stream.WriteBuffer(records.data(), static_cast<std::int64_t>(records.size()));
}

// Self-assignment does nothing, and nullptr empties the picture and zeroes its sizes. The EMF is
// copied through its bytes, so each object owns and deletes its own handle.
void TMetafile::Assign(TGraphic* source) {
    if (source == this) return;
    if (!source) {
        Clear();
        width_ = height_ = mmWidth_ = mmHeight_ = 0;
        Changed();
        return;
    }
    auto* other = dynamic_cast<TMetafile*>(source);
    if (!other) throw EConvertError("Cannot assign a picture of another kind to a TMetafile");
    Clear();
    if (other->handle_) {
        std::vector<BYTE> bytes(GetEnhMetaFileBits(other->handle_, 0, nullptr));
        GetEnhMetaFileBits(other->handle_, static_cast<UINT>(bytes.size()), bytes.data());
        handle_ = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    }
    wmf_ = other->wmf_;
    enhanced_ = other->enhanced_;
    width_ = other->width_;
    height_ = other->height_;
    mmWidth_ = other->mmWidth_;
    mmHeight_ = other->mmHeight_;
    inch_ = other->inch_;
    Changed();
}

// ---- TMetafileCanvas ----

TMetafileCanvas::TMetafileCanvas(TMetafile& metafile, HDC referenceDC)
    : TMetafileCanvas(metafile, referenceDC, {}, {}) {}

TMetafileCanvas::TMetafileCanvas(TMetafile& metafile, HDC referenceDC, const std::string& creator,
                                 const std::string& description)
    : metafile_(metafile) {
    // The frame comes from the reference device's own resolution, the one the recorder
    // describes in the header, so readers size the picture as it was drawn.
    inch_ = referenceDC ? std::max(GetDeviceCaps(referenceDC, LOGPIXELSX), 1) : 96;
    // The frame is in 0.01 mm at the reference resolution; without a positive width and height no
    // frame is passed, and the recorder sizes the picture itself.
    const RECT frame{0, 0, HundredthsMm(metafile.Width(), inch_), HundredthsMm(metafile.Height(), inch_)};
    std::string text;
    // creator and description are joined by a null, and c_str adds the closing one, which gives
    // two null-terminated strings; when both are empty, no description is passed.
    if (!creator.empty() || !description.empty()) text = creator + '\0' + description;
    recording_ =
        CreateEnhMetaFile(referenceDC, nullptr, metafile.Width() > 0 && metafile.Height() > 0 ? &frame : nullptr,
                          text.empty() ? nullptr : text.c_str());
    if (!recording_) throw EInvalidGraphicOperation("A metafile recording could not be started");
    SetHandle(recording_);
}

// The size and format are read before SetHandle replaces them from the recorded header. The size
// is written back when the header's rounding gives a different pixel size, so the picture keeps
// the size it was given.
TMetafileCanvas::~TMetafileCanvas() {
    SetHandle(nullptr);  // the tools go back to the stock objects, recorded as such
    const int width = metafile_.Width(), height = metafile_.Height();
    const bool enhanced = metafile_.Enhanced();
    HENHMETAFILE recorded = CloseEnhMetaFile(recording_);
    metafile_.SetHandle(recorded, inch_);
    metafile_.SetEnhanced(enhanced);
    if (width > 0 && height > 0 && (metafile_.Width() != width || metafile_.Height() != height))
        metafile_.SetSize(width, height);
}

}  // namespace parch
