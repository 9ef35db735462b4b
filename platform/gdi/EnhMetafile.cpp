/*
 * Keeps enhanced metafiles as byte vectors behind handles that are registered in a locked set,
 * records them through a recorder attached to a memory context, and plays them back by walking
 * their records. CreateEnhMetaFile gives a fresh context a MetafileRecorder, and CloseEnhMetaFile
 * takes the recorder back and wraps its finished bytes in a new handle. Each handle entry point
 * first looks the handle up in the live set, so a pointer that was deleted or never issued gets 0
 * or nullptr. Playback builds an EmfPlayer that saves the target's state, maps each record from
 * the picture's frame onto the caller's rectangle, draws through the ordinary drawing calls, and
 * restores the state when the records end.
 */
#include "platform/gdi/EnhMetafile.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/EmfRecordTypes.h"
#include "platform/gdi/EmfRecords.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi/MetafileRecorder.h"
#include "platform/gdi/Paths.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Regions.h"
#include "platform/gdi/Utf8Text.h"

namespace parch {

// A finished enhanced metafile: its record bytes, checked to start with a sound header.
class EnhMetaFile {
public:
    // Takes ownership of the record bytes; the only callers are AdoptEnhMetaFile, fed by a
    // finished recording or by bytes whose header SetEnhMetaFileBits has read.
    explicit EnhMetaFile(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}
    const std::vector<BYTE>& Bytes() const { return bytes_; }

private:
    std::vector<BYTE> bytes_;
};

namespace {

// Live metafile handles; a handle is checked here before use, as graphics objects are.
struct MetafileHandles {
    std::mutex lock;
    // Pointers issued by AdoptEnhMetaFile and not yet erased by DeleteEnhMetaFile; membership is
    // the whole validity test for a handle.
    std::unordered_set<const EnhMetaFile*> live;
};

MetafileHandles& EmfHandleTable() {
    // The table is allocated once and never destroyed, so it stays usable whatever order static
    // objects are torn down in.
    static MetafileHandles* handles = new MetafileHandles;
    return *handles;
}

HENHMETAFILE AdoptEnhMetaFile(std::vector<BYTE> bytes) {
    auto* metafile = new EnhMetaFile(std::move(bytes));
    MetafileHandles& h = EmfHandleTable();
    std::lock_guard guard(h.lock);
    // Registered under the lock before the pointer is handed out, so the handle resolves as soon
    // as the caller has it.
    h.live.insert(metafile);
    return metafile;
}

const EnhMetaFile* ResolveEmf(HENHMETAFILE metafile) {
    MetafileHandles& h = EmfHandleTable();
    std::lock_guard guard(h.lock);
    // Answers nullptr for any pointer not in the table, so callers never dereference a stale or
    // made-up handle.
    return h.live.count(metafile) ? metafile : nullptr;
}

}  // namespace

// ---- recording ----

HDC CreateEnhMetaFile(HDC reference, const char* fileName, const RECT* frame, const char* description) {
    // Any file name is refused; recordings exist only in memory.
    if (fileName) return nullptr;  // only memory metafiles
    if (reference && !ResolveHandle(reference)) return nullptr;
    // Without a reference context the recording assumes 96 dots per inch on both axes.
    const int dpiX = reference ? GetDeviceCaps(reference, LOGPIXELSX) : 96;
    const int dpiY = reference ? GetDeviceCaps(reference, LOGPIXELSY) : 96;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return nullptr;
    dc->SetRecorder(std::make_unique<MetafileRecorder>(dpiX, dpiY, frame,
                                                       description ? Utf16FromUtf8(description) : std::u16string()));
    return dc;
}

bool IsRecordingDC(HDC dc) {
    return RecorderOf(ResolveHandle(dc)) != nullptr;
}

HENHMETAFILE CloseEnhMetaFile(HDC dc) {
    DeviceContext* context = ResolveHandle(dc);
    if (!context || !context->Recorder()) return nullptr;
    // The recorder is taken out before DeleteDC, so it outlives the context and can still produce
    // its bytes.
    std::unique_ptr<MetafileRecorder> recorder = context->TakeRecorder();
    DeleteDC(dc);
    return AdoptEnhMetaFile(recorder->Finish());
}

BOOL GdiComment(HDC dc, UINT size, const BYTE* data) {
    DeviceContext* context = ResolveHandle(dc);
    // A null data pointer is accepted only with a size of 0.
    if (!context || (!data && size > 0)) return 0;
    // A context that is not recording still answers success; the comment is simply dropped.
    if (MetafileRecorder* recorder = context->Recorder()) recorder->Comment(data, size);
    return 1;
}

// ---- handles ----

UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* buffer) {
    const EnhMetaFile* live = ResolveEmf(metafile);
    if (!live) return 0;
    const auto needed = static_cast<UINT>(live->Bytes().size());
    // A null buffer asks for the size: it returns the byte count without copying.
    if (!buffer) return needed;
    // A buffer that is too small gets nothing copied and 0 back, never a partial copy.
    if (size < needed) return 0;
    std::copy(live->Bytes().begin(), live->Bytes().end(), buffer);
    return needed;
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
    ENHMETAHEADER header;
    // ReadEmfHeader decides whether the bytes begin with a usable header; input over
    // kMaxMetafileBytes is refused before it is read.
    if (size > kMaxMetafileBytes || !ReadEmfHeader(data, size, header)) return nullptr;
    // nBytes may be smaller than the data given (trailing bytes are not the metafile's).
    const std::size_t used = header.nBytes >= header.nSize && header.nBytes <= size ? header.nBytes : size;
    // Example: size 1000, nSize 108 and nBytes 800 keep 800 bytes; nBytes 2000, or nBytes below
    // nSize, falls back to all 1000 bytes given.
    return AdoptEnhMetaFile(std::vector<BYTE>(data, data + used));
}

UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header) {
    const EnhMetaFile* live = ResolveEmf(metafile);
    if (!live) return 0;
    // A null header pointer asks for the size, like the null buffer in GetEnhMetaFileBits.
    if (!header) return sizeof(ENHMETAHEADER);
    if (size < sizeof(ENHMETAHEADER)) return 0;
    return ReadEmfHeader(live->Bytes().data(), live->Bytes().size(), *header) ? sizeof(ENHMETAHEADER) : 0;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
    MetafileHandles& h = EmfHandleTable();
    std::lock_guard guard(h.lock);
    // Only handles still in the table are freed, so deleting the same handle a second time answers
    // 0 and frees nothing.
    if (!h.live.erase(metafile)) return 0;
    delete metafile;
    return 1;
}

// ---- playback ----

namespace {

// Plays [MS-EMF] records onto a context, mapping the picture's frame onto a rectangle.
class EmfPlayer {
public:
    // The reader views the handle's bytes without copying them, so the metafile must stay alive
    // for the player's whole life.
    EmfPlayer(HDC dc, const BYTE* data, std::size_t size) : dc_(dc), reader_(data, size) {}
    ~EmfPlayer() {
        // Slots still filled when playback ends are freed here; Play has already restored the
        // context's state by then, so none of them is still selected.
        for (HGDIOBJ object : objects_)
            if (object) DeleteObject(object);
        if (initialClip_) DeleteObject(initialClip_);
    }

    // Plays every record after the header until EOF; answers false if there is no EOF, a record is
    // malformed or a record handler fails.
    bool Play(const RECT& rect);

private:
    // Dispatches one record by type. False means the record is damaged and playback stops; a
    // record that is sound but draws nothing still answers true.
    bool Record(std::uint32_t type, std::size_t at, std::uint32_t size);
    // The records that set one mode or colour, or clip with the path: nothing for another kind,
    // else whether the record held its value.
    std::optional<bool> ModeRecord(std::uint32_t type, const EmrValue& value);
    // The path records; false for another kind.
    bool PathRecord(std::uint32_t type);
    // Rectangles, ellipses and clip rectangles.
    bool Shape(std::uint32_t type, const EmrBox& shape);
    // relative is a negative depth, as SaveDC records give it.
    void RestoreSaved(int relative);
    void DeleteSlot(std::uint32_t index);
    // Recorded logical coordinates -> the recording's device pixels -> the target rectangle.
    POINT Map(POINT p) const { return Map(double(p.x), double(p.y)); }
    // Example: window origin (10,0), no viewport or frame offset, sx_ 2, rect_.left 100; a
    // recorded x of 30 becomes 30-10 = 20, then 100 + 20*2 = 140.
    POINT Map(double px, double py) const {
        const double x = px - windowOrg_.x + viewportOrg_.x - origin_.x;
        const double y = py - windowOrg_.y + viewportOrg_.y - origin_.y;
        // The clamp to ±1e9 keeps lround within LONG whatever scale or coordinate the record
        // holds.
        return POINT{static_cast<LONG>(std::lround(std::clamp(rect_.left + x * sx_, -1e9, 1e9))),
                     static_cast<LONG>(std::lround(std::clamp(rect_.top + y * sy_, -1e9, 1e9)))};
    }
    // Lengths (pen widths, font sizes, advances) at the target's scale, held to what a page can use.
    int MapLength(double length, double scale) const {
        return static_cast<int>(
            std::lround(std::clamp(length * std::fabs(scale), -kMaxMappedLength, kMaxMappedLength)));
    }
    static constexpr double kMaxMappedLength = 1 << 20;
    // Pens wider than this cover any page; wider ones only cost time to outline.
    int PenWidth(double width) const { return std::min(MapLength(width, sx_), kMaxPenWidth); }
    static constexpr int kMaxPenWidth = 4096;
    std::vector<POINT> Mapped(std::vector<POINT> points) const {
        for (POINT& p : points) p = Map(p);
        return points;
    }
    bool Poly(std::uint32_t type, const EmfRecordView& record, bool small);
    bool PolyPoly(std::uint32_t type, const EmfRecordView& record, bool small);
    bool CreateObject(std::uint32_t index, HGDIOBJ object);
    // Indices with the stock bit set name stock objects and ignore the table; any other index
    // outside the table gives null.
    HGDIOBJ ObjectAt(std::uint32_t index);
    bool ClipRegion(const EmfRecordView& record);
    bool StretchBits(const EmfRecordView& record);
    bool Blend(const EmfRecordView& record);
    bool Text(const EmfRecordView& record);
    bool CreatePenRecord(const EmfRecordView& record);
    bool ExtCreatePenRecord(const EmfRecordView& record);
    bool CreateBrushRecord(const EmfRecordView& record);
    bool CreateFontRecord(const EmfRecordView& record);
    // The bitmap info, with room for a full colour table, and the bits it describes.
    struct Dib {
        std::vector<std::uint32_t> info;
        const BYTE* bits = nullptr;
        // info is kept as 32-bit words so the BITMAPINFO view of its start is suitably aligned.
        const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
    };
    // The bitmap a record points at, checked against the record.
    std::optional<Dib> DibOf(const EmfRecordView& record, const EmrDib& dib);

    HDC dc_;
    MetafileByteReader reader_;
    // The target rectangle in the context's logical units; rect_ together with sx_ and sy_ forms
    // the second stage of Map.
    RECT rect_{};
    // The frame's top-left corner in recording pixels, subtracted so the frame's corner lands on
    // rect_'s top-left.
    POINT origin_{};
    double sx_ = 1, sy_ = 1;
    // The metafile's object table, sized from the header; slot 0 is never filled.
    std::vector<HGDIOBJ> objects_;
    // The caller's clip at the start of playback, or null when the context had no clip.
    HRGN initialClip_ = nullptr;
    // How many SaveDC records are still unmatched; RestoreSaved keeps restores within this depth.
    int saveDepth_ = 0;
    // Set only by SETWINDOWORGEX and SETVIEWPORTORGEX records and applied by Map itself, not on
    // the target context.
    POINT windowOrg_{};
    POINT viewportOrg_{};
};

bool EmfPlayer::Play(const RECT& rect) {
    ENHMETAHEADER header;
    if (!ReadEmfHeader(reader_.Data(), reader_.Size(), header)) return false;
    const std::uint32_t handles =
        std::min<std::uint32_t>(std::max<std::uint32_t>(header.nHandles, 1), kMaxMetafileObjects);
    objects_.assign(handles, nullptr);

    // The frame in the recording's pixels, through the reference device's pixels per millimetre.
    const double pxPerMmX = header.szlMillimeters.cx > 0 && header.szlDevice.cx > 0
                                ? double(header.szlDevice.cx) / header.szlMillimeters.cx
                                : 96 / 25.4;
    const double pxPerMmY = header.szlMillimeters.cy > 0 && header.szlDevice.cy > 0
                                ? double(header.szlDevice.cy) / header.szlMillimeters.cy
                                : 96 / 25.4;
    const RECT& f = header.rclFrame;
    origin_ = POINT{static_cast<LONG>(std::lround(f.left / 100.0 * pxPerMmX)),
                    static_cast<LONG>(std::lround(f.top / 100.0 * pxPerMmY))};
    // rclFrame is in hundredths of a millimetre: a frame 10000 wide at 3.78 px/mm is 378 pixels,
    // and a rectangle 756 wide then gives sx_ = 2. An empty frame counts as 1 pixel so the
    // divisions below never divide by zero.
    const double pictureW = std::max(1.0, std::round((double(f.right) - f.left) / 100.0 * pxPerMmX));
    const double pictureH = std::max(1.0, std::round((double(f.bottom) - f.top) / 100.0 * pxPerMmY));
    rect_ = rect;
    sx_ = (double(rect.right) - rect.left) / pictureW;
    sy_ = (double(rect.bottom) - rect.top) / pictureH;
    if (!std::isfinite(sx_) || !std::isfinite(sy_)) return false;

    // Everything the records change (modes, selections, clip, nested saves) is undone by
    // RestoreDC(saved) at the end.
    const int saved = SaveDC(dc_);
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn answers 1 only when a clip exists; otherwise initialClip_ stays null, and a later
    // RGN_COPY with no data selects null, which removes the clip.
    if (GetClipRgn(dc_, clip) == 1)
        initialClip_ = clip;
    else
        DeleteObject(clip);

    bool sound = true;
    // Records start right after the header; the header's own record is counted as the first one
    // played.
    std::size_t at = header.nSize;
    std::uint32_t played = 1;
    while (true) {
        if (!reader_.Has(at, 8)) {
            sound = false;  // no EOF record
            break;
        }
        const std::uint32_t type = reader_.U32(at);
        const std::uint32_t size = reader_.U32(at + 4);
        // A record is accepted only when it is at least 8 bytes, a multiple of 4 and wholly inside
        // the data; more than 2^28 records also stop playback.
        if (size < 8 || size % 4 != 0 || !reader_.Has(at, size) || ++played > (1u << 28)) {
            sound = false;
            break;
        }
        if (type == emr::EOF_) break;
        // A second header record counts as damage.
        if (type == emr::HEADER || !Record(type, at, size)) {
            sound = false;
            break;
        }
        at += size;
    }
    // Any path left open or unfinished is discarded before the state is restored.
    AbortPath(dc_);
    RestoreDC(dc_, saved);
    return sound;
}

bool EmfPlayer::Poly(std::uint32_t type, const EmfRecordView& record, bool small) {
    std::vector<POINT> points;
    if (!ReadEmrPoly(record, small, points)) return false;
    // Points are mapped to the target's units before drawing, so the context's own mapping is
    // applied on top of them.
    points = Mapped(std::move(points));
    const auto count = static_cast<DWORD>(points.size());
    switch (type) {
        case emr::POLYBEZIER:
        case emr::POLYBEZIER16: PolyBezier(dc_, points.data(), count); break;
        case emr::POLYGON:
        case emr::POLYGON16: Polygon(dc_, points.data(), static_cast<int>(count)); break;
        case emr::POLYLINE:
        case emr::POLYLINE16: Polyline(dc_, points.data(), static_cast<int>(count)); break;
        case emr::POLYBEZIERTO:
        case emr::POLYBEZIERTO16: PolyBezierTo(dc_, points.data(), count); break;
        // This branch covers POLYLINETO and POLYLINETO16.
        default: PolylineTo(dc_, points.data(), count); break;
    }
    return true;
}

bool EmfPlayer::PolyPoly(std::uint32_t type, const EmfRecordView& record, bool small) {
    EmrPolyPoly figures;
    // The number of figures is bounded before counts are allocated.
    if (!ReadEmrPolyPoly(record, small, figures) || figures.counts.size() > kMaxMetafilePolyPoints) return false;
    std::vector<INT> counts(figures.counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        counts[i] = static_cast<INT>(figures.counts[i]);
        // A recorded count that does not fit in INT shows up here as negative and rejects the
        // record.
        if (counts[i] < 0) return false;
    }
    const std::vector<POINT> points = Mapped(std::move(figures.points));
    if (type == emr::POLYPOLYGON || type == emr::POLYPOLYGON16) {
        PolyPolygon(dc_, points.data(), counts.data(), static_cast<int>(counts.size()));
    } else {
        std::size_t first = 0;
        for (INT count : counts) {
            // Poly-polylines are drawn one figure at a time, each starting where the previous
            // figure's points ended.
            Polyline(dc_, points.data() + first, count);
            first += static_cast<std::size_t>(count);
        }
    }
    return true;
}

bool EmfPlayer::CreateObject(std::uint32_t index, HGDIOBJ object) {
    // Slot 0 and indices past the table are refused; the object made for them is freed rather than
    // left behind.
    if (index == 0 || index >= objects_.size() || !object) {
        if (object) DeleteObject(object);
        return false;
    }
    // A slot that is created again frees its previous object first.
    if (objects_[index]) DeleteObject(objects_[index]);
    objects_[index] = object;
    return true;
}

HGDIOBJ EmfPlayer::ObjectAt(std::uint32_t index) {
    if (index & emr::kStockObject) return GetStockObject(static_cast<int>(index & ~emr::kStockObject));
    return index < objects_.size() ? objects_[index] : nullptr;
}

bool EmfPlayer::ClipRegion(const EmfRecordView& record) {
    const EmrClipRegion clip = ReadEmrClipRegion(record);
    if (!clip.complete) return false;
    // The mode must be one of the RGN_ combine modes, and the region data must fit after the
    // record's first 16 bytes.
    if (clip.mode < RGN_AND || clip.mode > RGN_COPY || clip.dataSize > record.Size() - 16) return false;
    if (clip.dataSize == 0) {
        // Without a region only a copy is meaningful: back to the clip playback began with.
        if (clip.mode == RGN_COPY) SelectClipRgn(dc_, initialClip_);
        return true;
    }
    std::vector<RECT> rects;
    if (!ReadEmrRegionRects(record, clip.dataSize, rects)) return false;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : rects) {
        POINT corners[2] = {Map(POINT{r.left, r.top}), Map(POINT{r.right, r.bottom})};
        // Clip regions are in device units, so the mapped corners go through the context's own
        // logical-to-device mapping.
        LPtoDP(dc_, corners, 2);
        HRGN piece = CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
        CombineRgn(region, region, piece, RGN_OR);
        DeleteObject(piece);
    }
    // A copy is intersected with the starting clip, so the metafile never clips wider than the
    // caller's clip.
    if (clip.mode == RGN_COPY && initialClip_) CombineRgn(region, region, initialClip_, RGN_AND);
    ExtSelectClipRgn(dc_, region, clip.mode);
    DeleteObject(region);
    return reader_.Ok();
}

std::optional<EmfPlayer::Dib> EmfPlayer::DibOf(const EmfRecordView& record, const EmrDib& dib) {
    if (!dib.FitsIn(record.Size())) return std::nullopt;
    Dib result;
    // cbBmi is rounded up to whole words and 256 zero words are added, room for a 256-entry colour
    // table beyond what the record holds.
    result.info.assign((dib.cbBmi + 3) / 4 + 256, 0);
    std::copy_n(reader_.Data() + record.Offset(dib.offBmi), dib.cbBmi, reinterpret_cast<BYTE*>(result.info.data()));
    const BITMAPINFOHEADER& header = result.Info()->bmiHeader;
    const std::int64_t width = header.biWidth;
    const std::int64_t height = std::llabs(header.biHeight);
    // biSize under 40, non-positive sizes and more than kMaxMetafileBitmapPixels pixels are
    // refused; a negative biHeight (top-down rows) is measured by its absolute value.
    if (header.biSize < 40 || width <= 0 || height <= 0 || width * height > kMaxMetafileBitmapPixels)
        return std::nullopt;
    if (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS) return std::nullopt;
    // The colour table the header describes must fit in the recorded info plus the 1024 zero bytes
    // added above.
    if (40 + ColorTableBytes(header) > std::int64_t{dib.cbBmi} + 1024) return std::nullopt;
    // Rows are padded to 32 bits: 3 pixels at 24 bits make (72+31)/32*4 = 12 bytes per row.
    const std::int64_t stride = (width * header.biBitCount + 31) / 32 * 4;
    if (header.biBitCount == 0 || stride * height > dib.cbBits) return std::nullopt;
    result.bits = reader_.Data() + record.Offset(dib.offBits);
    return result;
}

bool EmfPlayer::StretchBits(const EmfRecordView& record) {
    const EmrStretchDIBits stretch = ReadEmrStretchDIBits(record);
    if (!stretch.complete) return false;
    const std::optional<Dib> dib = DibOf(record, stretch.dib);
    if (!dib) return false;
    // The source rectangle must lie in the bitmap; a record pointing elsewhere draws nothing.
    const RECT& src = stretch.source;
    const BITMAPINFOHEADER* header = &dib->Info()->bmiHeader;
    // The source rectangle's right and bottom are read as width and height, so left+right must
    // stay within biWidth; the 64-bit sums cannot overflow.
    if (src.left < 0 || src.top < 0 || src.right < 0 || src.bottom < 0 ||
        std::int64_t{src.left} + src.right > header->biWidth ||
        std::int64_t{src.top} + src.bottom > std::llabs(std::int64_t{header->biHeight}))
        return true;
    const POINT p0 = Map(stretch.dest);
    // The far corner is mapped on its own rather than scaling the size, so offsets and flips apply
    // to both corners alike.
    const POINT p1 = Map(double(stretch.dest.x) + stretch.destSize.cx, double(stretch.dest.y) + stretch.destSize.cy);
    StretchDIBits(dc_, p0.x, p0.y, p1.x - p0.x, p1.y - p0.y, src.left, src.top, src.right, src.bottom, dib->bits,
                  dib->Info(), stretch.usage, stretch.rop);
    return reader_.Ok();
}

// The source bits go through a memory context, as the call needs one.
bool EmfPlayer::Blend(const EmfRecordView& record) {
    const EmrAlphaBlend blended = ReadEmrAlphaBlend(record);
    if (!blended.complete) return false;
    const std::optional<Dib> recorded = DibOf(record, blended.dib);
    if (!recorded) return false;
    const BITMAPINFO* header = recorded->Info();
    void* pixels = nullptr;
    // AlphaBlend needs a source context, so the recorded pixels are copied into a DIB section
    // selected into a memory context.
    HBITMAP dib = CreateDIBSection(nullptr, header, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!dib) return true;  // a picture this layer cannot hold is left out
    const std::int64_t stride = (std::int64_t{header->bmiHeader.biWidth} * header->bmiHeader.biBitCount + 31) / 32 * 4;
    // DibOf already checked that cbBits holds stride times height bytes, so this copy stays within
    // the record.
    std::copy_n(recorded->bits, stride * std::llabs(header->bmiHeader.biHeight), static_cast<BYTE*>(pixels));
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(source, dib);
    const POINT p0 = Map(blended.dest);
    const POINT p1 = Map(double(blended.dest.x) + blended.destSize.cx, double(blended.dest.y) + blended.destSize.cy);
    // The four recorded bytes fill the BLENDFUNCTION fields in their declared order.
    BLENDFUNCTION blend{blended.blend[0], blended.blend[1], blended.blend[2], blended.blend[3]};
    // The source rectangle is in the bitmap's own pixels and is not mapped.
    AlphaBlend(dc_, p0.x, p0.y, p1.x - p0.x, p1.y - p0.y, source, blended.source.x, blended.source.y,
               blended.sourceSize.cx, blended.sourceSize.cy, blend);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(dib);
    return reader_.Ok();
}

bool EmfPlayer::Text(const EmfRecordView& record) {
    const EmrExtTextOutW text = ReadEmrExtTextOutW(record);
    if (!text.complete || !text.TextFits(record.Size())) return false;
    const POINT origin = Map(text.origin);
    const std::string utf8 = Utf8FromUtf16(ReadEmrText(record, text));
    // Advances apply per character; they are kept only when each character is one byte.
    std::vector<INT> dx;
    // Example: "abc" is 3 characters and 3 UTF-8 bytes, so its advances are kept; any character
    // encoded in more than one byte makes the lengths differ and drops all advances.
    if (text.HasAdvances(record.Size()) && utf8.size() == text.chars) {
        dx.resize(text.chars);
        for (std::uint32_t i = 0; i < text.chars; ++i) dx[i] = MapLength(record.I32(text.offDx + 4 * i), sx_);
    }
    const POINT c0 = Map(POINT{text.box.left, text.box.top}), c1 = Map(POINT{text.box.right, text.box.bottom});
    const RECT mapped{c0.x, c0.y, c1.x, c1.y};
    // The box is passed only when the options ask for it to be filled or to clip.
    const bool hasRect = text.options & (ETO_OPAQUE | ETO_CLIPPED);
    ExtTextOut(dc_, origin.x, origin.y, text.options, hasRect ? &mapped : nullptr, utf8.data(),
               static_cast<UINT>(utf8.size()), dx.empty() ? nullptr : dx.data());
    return reader_.Ok();
}

bool EmfPlayer::CreatePenRecord(const EmfRecordView& record) {
    const EmrPen pen = ReadEmrCreatePen(record);
    if (!pen.complete) return false;
    // The result is true whether or not the slot was filled, so a pen that cannot be made never
    // stops playback.
    return CreateObject(pen.index, CreatePen(static_cast<int>(pen.style), PenWidth(pen.width), pen.color)) || true;
}

bool EmfPlayer::ExtCreatePenRecord(const EmfRecordView& record) {
    const EmrPen pen = ReadEmrExtCreatePen(record);
    if (!pen.complete) return false;
    LOGBRUSH brush;
    brush.lbStyle = pen.brushStyle;
    brush.lbColor = pen.color;
    // User dash styles carry no dashes here; such pens draw solid.
    const DWORD dash = (pen.style & PS_STYLE_MASK) == PS_USERSTYLE ? PS_SOLID : (pen.style & PS_STYLE_MASK);
    // The type, end-cap and join bits outside the style mask are kept; only the dash style is
    // replaced.
    const DWORD style = (pen.style & ~static_cast<DWORD>(PS_STYLE_MASK)) | dash;
    const auto width = static_cast<DWORD>(PenWidth(pen.width));
    // No user dash array is passed, since user styles were turned into solid above.
    return CreateObject(pen.index, ExtCreatePen(style, width, &brush, 0, nullptr)) || true;
}

bool EmfPlayer::CreateBrushRecord(const EmfRecordView& record) {
    const EmrCreateBrush recorded = ReadEmrCreateBrush(record);
    if (!recorded.complete) return false;
    // As with pens, a brush that cannot be made leaves the slot empty without stopping playback.
    return CreateObject(recorded.index, CreateRecordedBrush(recorded.style, recorded.color, recorded.hatch)) || true;
}

bool EmfPlayer::CreateFontRecord(const EmfRecordView& record) {
    const EmrCreateFont font = ReadEmrCreateFont(record);
    if (!font.complete) return false;
    LOGFONT lf;
    // Heights scale by sy_ and widths by sx_, so a stretched picture gets a stretched font.
    lf.lfHeight = MapLength(font.height, sy_);  // keeps the sign: cell or character height
    lf.lfWidth = MapLength(font.width, sx_);
    lf.lfEscapement = font.escapement;
    lf.lfOrientation = font.orientation;
    lf.lfWeight = font.weight;
    font.flags.ApplyTo(lf);
    // The face name is cut to LF_FACESIZE-1 bytes, leaving room for the terminator.
    const std::string name = Utf8FromUtf16(font.face).substr(0, LF_FACESIZE - 1);
    std::copy(name.begin(), name.end(), lf.lfFaceName);
    return CreateObject(font.index, CreateFontIndirect(&lf)) || true;
}

std::optional<bool> EmfPlayer::ModeRecord(std::uint32_t type, const EmrValue& value) {
    // Each case picks a captureless lambda as a plain function pointer, so one call site serves
    // every mode record.
    void (*set)(HDC, std::uint32_t) = nullptr;
    switch (type) {
        case emr::SETBKMODE: set = [](HDC dc, std::uint32_t v) { SetBkMode(dc, static_cast<int>(v)); }; break;
        case emr::SETPOLYFILLMODE:
            set = [](HDC dc, std::uint32_t v) { SetPolyFillMode(dc, static_cast<int>(v)); };
            break;
        case emr::SETROP2: set = [](HDC dc, std::uint32_t v) { SetROP2(dc, static_cast<int>(v)); }; break;
        case emr::SETSTRETCHBLTMODE:
            set = [](HDC dc, std::uint32_t v) { SetStretchBltMode(dc, static_cast<int>(v)); };
            break;
        case emr::SETTEXTALIGN: set = [](HDC dc, std::uint32_t v) { SetTextAlign(dc, v); }; break;
        case emr::SETTEXTCOLOR: set = [](HDC dc, std::uint32_t v) { SetTextColor(dc, v); }; break;
        case emr::SETBKCOLOR: set = [](HDC dc, std::uint32_t v) { SetBkColor(dc, v); }; break;
        case emr::SELECTCLIPPATH: set = [](HDC dc, std::uint32_t v) { SelectClipPath(dc, static_cast<int>(v)); }; break;
        default: return std::nullopt;
    }
    // The type was recognised, so a record too short for its value answers false and counts as
    // damage.
    if (!value.complete) return false;
    set(dc_, value.value);
    return true;
}

bool EmfPlayer::PathRecord(std::uint32_t type) {
    switch (type) {
        // Each path call's own result is dropped; a recognised path record always answers true.
        case emr::BEGINPATH: return BeginPath(dc_), true;
        case emr::ENDPATH: return EndPath(dc_), true;
        case emr::CLOSEFIGURE: return CloseFigure(dc_), true;
        case emr::ABORTPATH: return AbortPath(dc_), true;
        case emr::FILLPATH: return FillPath(dc_), true;
        case emr::STROKEPATH: return StrokePath(dc_), true;
        case emr::STROKEANDFILLPATH: return StrokeAndFillPath(dc_), true;
        default: return false;
    }
}

bool EmfPlayer::Shape(std::uint32_t type, const EmrBox& shape) {
    if (!shape.complete) return false;
    const RECT& b = shape.box;
    const POINT p0 = Map(POINT{b.left, b.top}), p1 = Map(POINT{b.right, b.bottom});
    // Clip rectangles and shapes are mapped the same way; clip rectangles are given in logical
    // units.
    if (type == emr::INTERSECTCLIPRECT)
        IntersectClipRect(dc_, p0.x, p0.y, p1.x, p1.y);
    else if (type == emr::EXCLUDECLIPRECT)
        ExcludeClipRect(dc_, p0.x, p0.y, p1.x, p1.y);
    else if (type == emr::RECTANGLE)
        Rectangle(dc_, p0.x, p0.y, p1.x, p1.y);
    else
        Ellipse(dc_, p0.x, p0.y, p1.x, p1.y);
    return true;
}

// Only the states this metafile saved may be restored.
void EmfPlayer::RestoreSaved(int relative) {
    // Example: with saveDepth_ 2, -1 restores one level and leaves depth 1, while -3 or any
    // positive value is ignored, so states saved before playback stay out of reach.
    if (relative >= 0 || relative < -saveDepth_) return;
    RestoreDC(dc_, relative);
    saveDepth_ += relative;
}

void EmfPlayer::DeleteSlot(std::uint32_t index) {
    // Slot 0, indices past the table and empty slots are ignored.
    if (index != 0 && index < objects_.size() && objects_[index]) {
        DeleteObject(objects_[index]);  // waits while selected
        objects_[index] = nullptr;
    }
}

bool EmfPlayer::Record(std::uint32_t type, std::size_t at, std::uint32_t size) {
    const EmfRecordView record(reader_, at, size);
    const EmrValue value = ReadEmrValue(record);
    // A record of one value: its step, when the record holds the value.
    auto withValue = [&](auto&& step) { return value.complete && (step(value.value), true); };
    switch (type) {
        case emr::POLYBEZIER:
        case emr::POLYGON:
        case emr::POLYLINE:
        case emr::POLYBEZIERTO:
        case emr::POLYLINETO: return Poly(type, record, false);
        case emr::POLYBEZIER16:
        case emr::POLYGON16:
        case emr::POLYLINE16:
        case emr::POLYBEZIERTO16:
        case emr::POLYLINETO16: return Poly(type, record, true);
        case emr::POLYPOLYLINE:
        case emr::POLYPOLYGON: return PolyPoly(type, record, false);
        case emr::POLYPOLYLINE16:
        case emr::POLYPOLYGON16: return PolyPoly(type, record, true);
        case emr::MOVETOEX:
        case emr::LINETO: {
            const EmrPoint to = ReadEmrPoint(record);
            if (!to.complete) return false;
            const POINT p = Map(to.point);
            if (type == emr::MOVETOEX)
                MoveToEx(dc_, p.x, p.y, nullptr);
            else
                LineTo(dc_, p.x, p.y);
            return true;
        }
        case emr::SETWINDOWORGEX:
        case emr::SETVIEWPORTORGEX: {
            const EmrPoint origin = ReadEmrPoint(record);
            if (!origin.complete) return false;
            (type == emr::SETWINDOWORGEX ? windowOrg_ : viewportOrg_) = origin.point;
            return true;
        }
        case emr::INTERSECTCLIPRECT:
        case emr::EXCLUDECLIPRECT:
        case emr::RECTANGLE:
        case emr::ELLIPSE: return Shape(type, ReadEmrBox(record));
        case emr::SAVEDC:
            SaveDC(dc_);
            ++saveDepth_;
            return true;
        case emr::RESTOREDC:
            // The value is read as unsigned and reinterpreted as a signed depth, so a recorded -1
            // arrives as -1.
            return withValue([&](std::uint32_t relative) { RestoreSaved(static_cast<int>(relative)); });
        case emr::SELECTOBJECT:
            return withValue([&](std::uint32_t index) {
                // An unknown or empty index selects nothing.
                if (HGDIOBJ object = ObjectAt(index)) SelectObject(dc_, object);
            });
        case emr::DELETEOBJECT: return withValue([&](std::uint32_t index) { DeleteSlot(index); });
        case emr::CREATEPEN: return CreatePenRecord(record);
        case emr::EXTCREATEPEN: return ExtCreatePenRecord(record);
        case emr::CREATEBRUSHINDIRECT: return CreateBrushRecord(record);
        case emr::EXTCREATEFONTINDIRECTW: return CreateFontRecord(record);
        case emr::EXTSELECTCLIPRGN: return ClipRegion(record);
        case emr::STRETCHDIBITS: return StretchBits(record);
        case emr::ALPHABLEND: return Blend(record);
        case emr::EXTTEXTOUTW: return Text(record);
        default:
            // Mode records return whether their value was present; other unknown types fall
            // through to the path records.
            if (const std::optional<bool> held = ModeRecord(type, value)) return *held;
            PathRecord(type);
            return true;  // records without a picture of their own here (comments, other modes)
    }
}

}  // namespace

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect) {
    const EnhMetaFile* live = ResolveEmf(metafile);
    // A stale handle, a null rectangle or an unknown context answers 0 without drawing.
    if (!live || !rect || !ResolveHandle(dc)) return 0;
    EmfPlayer player(dc, live->Bytes().data(), live->Bytes().size());
    // The player is built per call, so no object table or state carries over from one playback to
    // the next.
    return player.Play(*rect) ? 1 : 0;
}

}  // namespace parch
