// Windows metafiles ([MS-WMF]): conversion from enhanced metafile records, and playback.

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Blits.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/EmfRecordTypes.h"
#include "platform/gdi/EmfRecords.h"
#include "platform/gdi/EnhMetafile.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi/MetafileBytes.h"
#include "platform/gdi/Paths.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Regions.h"
#include "platform/gdi/Utf8Text.h"
#include "platform/gdi/WmfRecords.h"

namespace parch {

// Owns a copy of the metafile's bytes. The HMETAFILE handles given out by SetMetaFileBitsEx point
// at these objects.
class WinMetaFile {
public:
    explicit WinMetaFile(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}
    const std::vector<BYTE>& Bytes() const { return bytes_; }

private:
    std::vector<BYTE> bytes_;
};

namespace {

namespace meta {
// Function numbers of the WMF records that WmfConverter writes and WmfPlayer reads.
constexpr std::uint16_t EOF_ = 0x0000;
constexpr std::uint16_t SAVEDC = 0x001E;
constexpr std::uint16_t SETBKMODE = 0x0102;
constexpr std::uint16_t SETMAPMODE = 0x0103;
constexpr std::uint16_t SETROP2 = 0x0104;
constexpr std::uint16_t SETPOLYFILLMODE = 0x0106;
constexpr std::uint16_t SETSTRETCHBLTMODE = 0x0107;
constexpr std::uint16_t RESTOREDC = 0x0127;
constexpr std::uint16_t SELECTOBJECT = 0x012D;
constexpr std::uint16_t SETTEXTALIGN = 0x012E;
constexpr std::uint16_t DELETEOBJECT = 0x01F0;
constexpr std::uint16_t SETBKCOLOR = 0x0201;
constexpr std::uint16_t SETTEXTCOLOR = 0x0209;
constexpr std::uint16_t SETWINDOWORG = 0x020B;
constexpr std::uint16_t SETWINDOWEXT = 0x020C;
constexpr std::uint16_t LINETO = 0x0213;
constexpr std::uint16_t MOVETO = 0x0214;
constexpr std::uint16_t CREATEPENINDIRECT = 0x02FA;
constexpr std::uint16_t CREATEFONTINDIRECT = 0x02FB;
constexpr std::uint16_t CREATEBRUSHINDIRECT = 0x02FC;
constexpr std::uint16_t POLYGON = 0x0324;
constexpr std::uint16_t POLYLINE = 0x0325;
constexpr std::uint16_t EXCLUDECLIPRECT = 0x0415;
constexpr std::uint16_t INTERSECTCLIPRECT = 0x0416;
constexpr std::uint16_t ELLIPSE = 0x0418;
constexpr std::uint16_t RECTANGLE = 0x041B;
constexpr std::uint16_t POLYPOLYGON = 0x0538;
constexpr std::uint16_t EXTTEXTOUT = 0x0A32;
constexpr std::uint16_t STRETCHDIB = 0x0F43;
}  // namespace meta

// A handle counts as a metafile only while it is in live. ResolveWmf and DeleteMetaFile consult
// the set under the lock, so a deleted or unknown handle is turned away.
struct WmfHandles {
    std::mutex lock;
    std::unordered_set<const WinMetaFile*> live;
};

WmfHandles& WmfHandleTable() {
    // The table is never destroyed, so calls made during static destruction still find it.
    static WmfHandles* handles = new WmfHandles;
    return *handles;
}

const WinMetaFile* ResolveWmf(HMETAFILE metafile) {
    WmfHandles& h = WmfHandleTable();
    std::lock_guard guard(h.lock);
    return h.live.count(metafile) ? metafile : nullptr;
}

std::int16_t WmfClamp16(double v) {
    // NaN gives 0. Other values saturate to the int16 range and then round half away from zero.
    // Example: 40000.7 gives 32767 and -1.5 gives -2.
    if (std::isnan(v)) return 0;
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
}

// Flattened cubic from `from` through two controls to `to`, appended after `from`.
void AppendBezier(POINT from, POINT c1, POINT c2, POINT to, std::vector<POINT>& out) {
    // The number of steps is half the control polygon's length, clamped to 1..256. Example: (0,0),
    // (10,0), (10,10), (0,10) has a length of 30, giving 15 steps. The loop starts at i = 1, so
    // `from` itself is not appended, and the last point is exactly `to`.
    auto distance = [](POINT a, POINT b) { return std::hypot(double(b.x) - a.x, double(b.y) - a.y); };
    const double length = distance(from, c1) + distance(c1, c2) + distance(c2, to);
    const int steps = static_cast<int>(std::clamp(length / 2, 1.0, 256.0));
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps, u = 1 - t;
        const double x = u * u * u * from.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * to.x;
        const double y = u * u * u * from.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * to.y;
        // Clamping before lround keeps the result within LONG.
        out.push_back(POINT{static_cast<LONG>(std::lround(std::clamp(x, -2e9, 2e9))),
                            static_cast<LONG>(std::lround(std::clamp(y, -2e9, 2e9)))});
    }
}

// Windows-1252 for the text records: ASCII and Latin-1 letters as they are, others '?'.
std::string AnsiOf(const std::u16string& text) {
    std::string out;
    // Each UTF-16 unit gives exactly one byte. Units 0x80 to 0x9F and units above 0xFF, each
    // surrogate half included, become '?'.
    for (char16_t c : text) out.push_back(c < 0x80 || (c >= 0xA0 && c <= 0xFF) ? static_cast<char>(c) : '?');
    return out;
}

// Converts the records of an enhanced metafile into WMF records. Paths, which WMF lacks,
// become polygons and polylines; a clip path becomes its bounding rectangle.
class WmfConverter {
public:
    // in_ reads the whole enhanced metafile. Bitmap reads pixels through it by offsets taken from
    // the record.
    WmfConverter(const BYTE* data, std::size_t size) : in_(data, size) {}
    bool Convert(std::vector<BYTE>& out);

private:
    // One figure of a path. Closed figures can be filled and are outlined as polygons.
    struct Figure {
        std::vector<POINT> points;
        bool closed = false;
    };
    // The WMF slots selected at the moment for each kind, or -1 when none is.
    struct Kinds {
        int pen = -1, brush = -1, font = -1;
    };

    std::size_t Begin(std::uint16_t function);
    void End(std::size_t start);
    void Value16(std::uint16_t function, std::uint16_t value);
    void Color(std::uint16_t function, std::uint32_t value);
    void Points(std::uint16_t function, const std::vector<POINT>& points);
    void PolyPolygon(const std::vector<std::vector<POINT>>& polygons);
    void Box(std::uint16_t function, const RECT& r);
    int NewObject();
    void Select(int index);
    void DeleteObject(int index);
    int CreatePen(std::uint32_t style, std::int32_t width, std::uint32_t color);
    int CreateBrush(std::uint32_t style, std::uint32_t color, std::uint32_t hatch);
    int StockObject(std::uint32_t stock);
    void SelectFor(std::uint32_t emfIndex);
    // The kind (0 pen, 1 brush, 2 font) of a WMF object.
    int& SlotOf(int kind) { return kind == 0 ? current_.pen : kind == 1 ? current_.brush : current_.font; }
    bool Record(std::uint32_t type, const EmfRecordView& record);
    // The path records; false for another kind.
    bool PathRecord(std::uint32_t type);
    // The records that set one mode or colour; false for another kind.
    bool ModeRecord(std::uint32_t type, std::uint32_t value);
    bool Poly(std::uint32_t type, const EmfRecordView& record);
    bool PolyPoly(std::uint32_t type, const EmfRecordView& record);
    void MoveTo(POINT to);
    void LineTo(POINT to);
    // The open figure of the path, begun at the current position when there is none.
    Figure& OpenFigure();
    void PathPaint(bool fill, bool stroke);
    void ClipToPath();
    void RemoveClip(const EmrClipRegion& clip);
    void RestoreSaved(std::int32_t relative);
    bool CreateObject(std::uint32_t type, const EmfRecordView& record);
    int CreateFont(const EmrCreateFont& font);
    void DeleteEmfObject(std::uint32_t emfIndex);
    void Bitmap(const EmfRecordView& record, const EmrDib& dib, POINT dest, SIZE destSize, std::uint32_t rop,
                int constantAlpha, bool perPixelAlpha);
    void StretchBits(const EmfRecordView& record);
    void Blend(const EmfRecordView& record);
    void Text(const EmfRecordView& record);

    MetafileByteReader in_;
    MetafileByteWriter out_;
    // The largest record written, in 16-bit words. It goes into the header at offset 12.
    std::uint32_t maxRecordWords_ = 0;
    std::vector<int> kindOf_;            // WMF slot -> kind, -1 when free
    std::vector<int> emfToWmf_;          // EMF index -> WMF slot
    std::vector<int> emfKind_;           // EMF index -> kind
    std::vector<int> stockTemporaries_;  // WMF slots made for stock selections, deleted when replaced
    // Select keeps these up to date. The path painting and clip removal put them back after their
    // own temporary selections.
    Kinds current_;
    // While this is set, drawing records build path_ and write nothing to the output.
    bool inPath_ = false;
    std::vector<Figure> path_;
    // The current position, in the enhanced metafile's coordinates. The ...TO records and the
    // figures of a path start from it.
    POINT position_{};
    // Kept so the fill mode can be written again after RemoveClip restores the DC.
    std::uint32_t polyFillMode_ = ALTERNATE;
    // The number of SAVEDC records from the source that are not yet restored. The SAVEDC that
    // Convert writes itself is not counted, so RESTOREDC records from the source can never reach
    // it.
    int emfSaveDepth_ = 0;
};

// Writes a size of 0 as a placeholder, then the function number. The returned offset must go to
// End, which writes the real size.
std::size_t WmfConverter::Begin(std::uint16_t function) {
    const std::size_t start = out_.Size();
    out_.U32(0);
    out_.U16(function);
    return start;
}

void WmfConverter::End(std::size_t start) {
    // The size counts 16-bit words from the start of the record, size and function included.
    // Example: a Value16 record is 4 + 2 + 2 = 8 bytes, so 4 words.
    out_.PadTo(2);
    const auto words = static_cast<std::uint32_t>((out_.Size() - start) / 2);
    out_.PatchU32(start, words);
    maxRecordWords_ = std::max(maxRecordWords_, words);
}

void WmfConverter::Value16(std::uint16_t function, std::uint16_t value) {
    const std::size_t start = Begin(function);
    out_.U16(value);
    End(start);
}

void WmfConverter::Color(std::uint16_t function, std::uint32_t value) {
    const std::size_t start = Begin(function);
    out_.U32(value);
    End(start);
}

void WmfConverter::Points(std::uint16_t function, const std::vector<POINT>& points) {
    const std::size_t start = Begin(function);
    // The point count is an int16, so at most 32767 points are written and the rest are dropped.
    const std::size_t count = std::min<std::size_t>(points.size(), 32767);
    out_.I16(static_cast<std::int16_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        out_.I16(WmfClamp16(points[i].x));
        out_.I16(WmfClamp16(points[i].y));
    }
    End(start);
}

void WmfConverter::PolyPolygon(const std::vector<std::vector<POINT>>& polygons) {
    if (polygons.empty()) return;
    // An empty list writes nothing, and a single polygon becomes a plain POLYGON record. Otherwise
    // the record holds the polygon count, each polygon's point count, and then all the points in
    // order.
    if (polygons.size() == 1) return Points(meta::POLYGON, polygons[0]);
    const std::size_t start = Begin(meta::POLYPOLYGON);
    out_.U16(static_cast<std::uint16_t>(std::min<std::size_t>(polygons.size(), 0xFFFF)));
    for (const auto& p : polygons) out_.U16(static_cast<std::uint16_t>(std::min<std::size_t>(p.size(), 0xFFFF)));
    for (const auto& p : polygons)
        for (const POINT& q : p) {
            out_.I16(WmfClamp16(q.x));
            out_.I16(WmfClamp16(q.y));
        }
    End(start);
}

void WmfConverter::Box(std::uint16_t function, const RECT& r) {
    const std::size_t start = Begin(function);
    // The record stores the rectangle's fields in the order bottom, right, top, left.
    out_.I16(WmfClamp16(r.bottom));
    out_.I16(WmfClamp16(r.right));
    out_.I16(WmfClamp16(r.top));
    out_.I16(WmfClamp16(r.left));
    End(start);
}

// WMF objects take the lowest free slot of the table.
int WmfConverter::NewObject() {
    // Does not mark the slot it finds. The caller must set kindOf_ for that slot before it asks
    // again, or the same slot is handed out twice. WmfPlayer::Add also fills the lowest empty
    // slot, so the slot numbers in SELECTOBJECT and DELETEOBJECT records match on playback.
    for (std::size_t i = 0; i < kindOf_.size(); ++i)
        if (kindOf_[i] < 0) return static_cast<int>(i);
    kindOf_.push_back(-1);
    return static_cast<int>(kindOf_.size() - 1);
}

void WmfConverter::Select(int index) {
    if (index < 0) return;
    Value16(meta::SELECTOBJECT, static_cast<std::uint16_t>(index));
    int& slot = SlotOf(kindOf_[static_cast<std::size_t>(index)]);
    const int previous = slot;
    slot = index;
    // A stock stand-in that was replaced has no further use.
    auto temporary = std::find(stockTemporaries_.begin(), stockTemporaries_.end(), previous);
    if (previous != index && temporary != stockTemporaries_.end() && emfSaveDepth_ == 0) {
        stockTemporaries_.erase(temporary);
        DeleteObject(previous);
    }
}

void WmfConverter::DeleteObject(int index) {
    // Free or out-of-range slots are ignored, so deleting the same slot twice writes only one
    // record.
    if (index < 0 || static_cast<std::size_t>(index) >= kindOf_.size() || kindOf_[index] < 0) return;
    Value16(meta::DELETEOBJECT, static_cast<std::uint16_t>(index));
    kindOf_[static_cast<std::size_t>(index)] = -1;
}

int WmfConverter::CreatePen(std::uint32_t style, std::int32_t width, std::uint32_t color) {
    const int index = NewObject();
    kindOf_[static_cast<std::size_t>(index)] = 0;
    const std::size_t start = Begin(meta::CREATEPENINDIRECT);
    out_.U16(static_cast<std::uint16_t>(style & 0xFFFF));
    out_.I16(WmfClamp16(width));
    // The pen width is stored as a point, and this is its unused second coordinate.
    out_.I16(0);
    out_.U32(color);
    End(start);
    return index;
}

int WmfConverter::CreateBrush(std::uint32_t style, std::uint32_t color, std::uint32_t hatch) {
    const int index = NewObject();
    kindOf_[static_cast<std::size_t>(index)] = 1;
    const std::size_t start = Begin(meta::CREATEBRUSHINDIRECT);
    // The style and hatch are cut to 16 bits. The colour is a full COLORREF.
    out_.U16(static_cast<std::uint16_t>(style));
    out_.U32(color);
    out_.U16(static_cast<std::uint16_t>(hatch));
    End(start);
    return index;
}

// WMF cannot name stock objects; an object of the same look stands in.
int WmfConverter::StockObject(std::uint32_t stock) {
    switch (stock) {
        case WHITE_BRUSH: return CreateBrush(BS_SOLID, RGB(255, 255, 255), 0);
        case LTGRAY_BRUSH: return CreateBrush(BS_SOLID, RGB(192, 192, 192), 0);
        case GRAY_BRUSH: return CreateBrush(BS_SOLID, RGB(128, 128, 128), 0);
        case DKGRAY_BRUSH: return CreateBrush(BS_SOLID, RGB(64, 64, 64), 0);
        case BLACK_BRUSH: return CreateBrush(BS_SOLID, RGB(0, 0, 0), 0);
        case NULL_BRUSH: return CreateBrush(BS_NULL, 0, 0);
        case WHITE_PEN: return CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
        case BLACK_PEN: return CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
        case NULL_PEN: return CreatePen(PS_NULL, 0, 0);
        default: return -1;  // stock fonts and palettes keep the reader's default
    }
}

void WmfConverter::SelectFor(std::uint32_t emfIndex) {
    if (emfIndex & emr::kStockObject) {
        const int index = StockObject(emfIndex & ~emr::kStockObject);
        if (index < 0) return;
        stockTemporaries_.push_back(index);
        Select(index);
        return;
    }
    if (emfIndex < emfToWmf_.size()) Select(emfToWmf_[emfIndex]);
}

void WmfConverter::PathPaint(bool fill, bool stroke) {
    if (fill) {
        std::vector<std::vector<POINT>> polygons;
        for (const Figure& f : path_)
            if (f.points.size() >= 3) polygons.push_back(f.points);
        // The path is filled with a null pen selected, so only the brush paints. Only figures of 3
        // or more points are filled.
        const int pen = current_.pen;
        const int nullPen = CreatePen(PS_NULL, 0, 0);
        Value16(meta::SELECTOBJECT, static_cast<std::uint16_t>(nullPen));
        PolyPolygon(polygons);
        if (pen >= 0) Value16(meta::SELECTOBJECT, static_cast<std::uint16_t>(pen));
        // The temporary null pen's slot is freed again, so the next object can take it.
        DeleteObject(nullPen);
    }
    if (stroke) {
        // Closed figures are outlines of polygons drawn without a brush; open ones polylines.
        std::vector<std::vector<POINT>> outlines;
        for (const Figure& f : path_) {
            if (f.points.size() < 2) continue;
            // Closed figures of 3 or more points are outlined as polygons with a null brush
            // selected. Open figures, and closed ones of only 2 points, become polylines.
            if (f.closed && f.points.size() >= 3)
                outlines.push_back(f.points);
            else
                Points(meta::POLYLINE, f.points);
        }
        if (!outlines.empty()) {
            const int brush = current_.brush;
            const int nullBrush = CreateBrush(BS_NULL, 0, 0);
            Value16(meta::SELECTOBJECT, static_cast<std::uint16_t>(nullBrush));
            PolyPolygon(outlines);
            if (brush >= 0) Value16(meta::SELECTOBJECT, static_cast<std::uint16_t>(brush));
            DeleteObject(nullBrush);
        }
    }
    // A path is painted only once. Any fill or stroke clears it.
    path_.clear();
}

namespace {

// a * b / 255, rounded as the blits round it.
int WmfMul255(int a, int b) {
    // Valid for a and b in 0..255. Example: 255 x 255 gives t = 65153 and (65153 + 254) >> 8 =
    // 255, and 128 x 255 gives t = 32768 and (32768 + 128) >> 8 = 128.
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

}  // namespace

void WmfConverter::Bitmap(const EmfRecordView& record, const EmrDib& dib, POINT dest, SIZE destSize, std::uint32_t rop,
                          int constantAlpha, bool perPixelAlpha) {
    // Records whose DIB does not lie within the record are skipped. So are sources that are not 32
    // bits per pixel, and pixel data smaller than width x height x 4 bytes.
    if (!dib.FitsIn(record.Size())) return;
    const std::int32_t width = record.I32(dib.offBmi + 4);
    const std::int32_t height = record.I32(dib.offBmi + 8);
    const std::uint16_t bpp = record.U16(dib.offBmi + 14);
    const std::int64_t absHeight = std::llabs(std::int64_t{height});
    // Only the 32-bit pixels this layer records are carried over, as 24-bit rows.
    if (bpp != 32 || width <= 0 || absHeight == 0 || std::int64_t{width} * absHeight > kMaxMetafileBitmapPixels ||
        std::int64_t{width} * 4 * absHeight > dib.cbBits)
        return;
    // 24-bit rows are padded to a multiple of 4 bytes. Example: width 5 gives 15 bytes and a
    // stride of 16.
    const std::int64_t stride = (std::int64_t{width} * 3 + 3) / 4 * 4;
    const std::size_t start = Begin(meta::STRETCHDIB);
    // The fixed part holds the raster operation, the colour usage, the source height and width,
    // the source origin of 0, 0, and the destination height, width, y and x, in that order.
    out_.U32(rop);
    out_.U16(DIB_RGB_COLORS);
    out_.I16(WmfClamp16(absHeight));
    out_.I16(WmfClamp16(width));
    out_.I16(0);
    out_.I16(0);
    out_.I16(WmfClamp16(destSize.cy));
    out_.I16(WmfClamp16(destSize.cx));
    out_.I16(WmfClamp16(dest.y));
    out_.I16(WmfClamp16(dest.x));
    // A 40-byte BITMAPINFOHEADER with a positive height, so the rows run bottom-up. The 16 zero
    // bytes are its last four 32-bit fields.
    out_.U32(40);
    out_.I32(width);
    out_.I32(static_cast<std::int32_t>(absHeight));
    out_.U16(1);
    out_.U16(24);
    out_.U32(BI_RGB);
    out_.U32(static_cast<std::uint32_t>(stride * absHeight));
    out_.Zeros(16);
    // Rows bottom-up; a blend is laid on white.
    for (std::int64_t row = 0; row < absHeight; ++row) {
        // A positive source height is already bottom-up and is copied in order. A negative one is
        // top-down and is read back to front.
        const std::int64_t sourceRow = height > 0 ? row : absHeight - 1 - row;
        const std::size_t line = record.Offset(dib.offBits) + static_cast<std::size_t>(sourceRow * width * 4);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t p = line + 4 * static_cast<std::size_t>(x);
            // The premultiplied pixel is laid over white, so each channel becomes c x alpha / 255
            // + 255 - a x alpha / 255. Example: (64, 64, 64) with a = 128 and a constant alpha of
            // 255 keeps 127 of the white, giving 191. With a constant of 255 and no per-pixel
            // alpha, keep is 0 and the colours are copied unchanged.
            const int keep = 255 - WmfMul255(perPixelAlpha ? in_.U8(p + 3) : 255, constantAlpha);
            for (int c = 0; c < 3; ++c)
                out_.U8(static_cast<std::uint8_t>(std::min(255, WmfMul255(in_.U8(p + c), constantAlpha) + keep)));
        }
        for (std::int64_t pad = std::int64_t{width} * 3; pad < stride; ++pad) out_.U8(0);
    }
    End(start);
}

void WmfConverter::StretchBits(const EmfRecordView& record) {
    const EmrStretchDIBits bits = ReadEmrStretchDIBits(record);
    // With a constant alpha of 255 and no per-pixel alpha, the pixels are copied unblended.
    if (bits.complete) Bitmap(record, bits.dib, bits.dest, bits.destSize, bits.rop, 255, false);
}

// A blend's constant alpha, and whether its pixels carry their own (premultiplied) alpha.
void WmfConverter::Blend(const EmfRecordView& record) {
    const EmrAlphaBlend blend = ReadEmrAlphaBlend(record);
    // blend[2] and blend[3] are the SourceConstantAlpha and AlphaFormat bytes of the
    // BLENDFUNCTION.
    if (blend.complete)
        Bitmap(record, blend.dib, blend.dest, blend.destSize, SRCCOPY, blend.blend[2],
               (blend.blend[3] & AC_SRC_ALPHA) != 0);
}

void WmfConverter::Text(const EmfRecordView& record) {
    const EmrExtTextOutW text = ReadEmrExtTextOutW(record);
    // Records that are incomplete, whose text lies outside the record, or that hold more than
    // 32767 characters are skipped, since the character count is an int16.
    if (!text.complete || !text.TextFits(record.Size()) || text.chars > 32767) return;
    const std::string ansi = AnsiOf(ReadEmrText(record, text));
    const bool hasDx = text.HasAdvances(record.Size());
    const bool hasRect = text.options & (ETO_OPAQUE | ETO_CLIPPED);
    const std::size_t start = Begin(meta::EXTTEXTOUT);
    out_.I16(WmfClamp16(text.origin.y));
    out_.I16(WmfClamp16(text.origin.x));
    out_.I16(static_cast<std::int16_t>(ansi.size()));
    // Only the opaque and clipped options are carried over. The rectangle that follows them is
    // written as left, top, right, bottom, unlike Box.
    out_.U16(static_cast<std::uint16_t>(text.options & (ETO_OPAQUE | ETO_CLIPPED)));
    if (hasRect) {
        out_.I16(WmfClamp16(text.box.left));
        out_.I16(WmfClamp16(text.box.top));
        out_.I16(WmfClamp16(text.box.right));
        out_.I16(WmfClamp16(text.box.bottom));
    }
    out_.Raw(ansi.data(), ansi.size());
    // The string is padded to an even length before the optional int16 advances, one for each
    // character of the source.
    out_.PadTo(2);
    if (hasDx)
        for (std::uint32_t i = 0; i < text.chars; ++i) out_.I16(WmfClamp16(record.I32(text.offDx + 4 * i)));
    End(start);
}

WmfConverter::Figure& WmfConverter::OpenFigure() {
    // A new figure starts at position_. After CLOSEFIGURE has moved position_ to the figure's
    // first point, the next line therefore starts a fresh figure there.
    if (path_.empty() || path_.back().closed) path_.push_back(Figure{{position_}, false});
    return path_.back();
}

bool WmfConverter::Poly(std::uint32_t type, const EmfRecordView& record) {
    // This reads the 16-bit point types as being all at or above POLYBEZIER16, and base maps them
    // onto the 32-bit types by a fixed offset.
    const bool small = type >= emr::POLYBEZIER16;
    std::vector<POINT> points;
    if (!ReadEmrPoly(record, small, points)) return false;
    const std::uint32_t base = small ? type - emr::POLYBEZIER16 + emr::POLYBEZIER : type;
    std::vector<POINT> flat;
    if (base == emr::POLYBEZIER || base == emr::POLYBEZIERTO) {
        // POLYBEZIER starts at its own first point and takes triples after it. POLYBEZIERTO starts
        // at the current position and reads every point as part of a triple. Points left over
        // after the last full triple are ignored.
        POINT from = base == emr::POLYBEZIERTO ? position_ : (points.empty() ? POINT{} : points[0]);
        flat.push_back(from);
        for (std::size_t i = base == emr::POLYBEZIER ? 1 : 0; i + 2 < points.size(); i += 3) {
            AppendBezier(from, points[i], points[i + 1], points[i + 2], flat);
            from = points[i + 2];
        }
    } else {
        // POLYLINETO, like any type besides POLYGON and POLYLINE, starts from the current
        // position.
        if (base != emr::POLYGON && base != emr::POLYLINE) flat.push_back(position_);
        flat.insert(flat.end(), points.begin(), points.end());
    }
    const bool continues = base == emr::POLYBEZIERTO || base == emr::POLYLINETO;
    if (inPath_) {
        if (continues) {
            Figure& f = OpenFigure();
            // flat always begins with the start point for these types, so skipping it is in range
            // and joins the new points onto the open figure.
            f.points.insert(f.points.end(), flat.begin() + 1, flat.end());
        } else {
            path_.push_back(Figure{flat, base == emr::POLYGON});
        }
    } else {
        Points(base == emr::POLYGON ? meta::POLYGON : meta::POLYLINE, flat);
    }
    // Only the ...TO records move the current position, and they move it to their last point.
    if (continues && !points.empty()) position_ = points.back();
    return true;
}

bool WmfConverter::PolyPoly(std::uint32_t type, const EmfRecordView& record) {
    EmrPolyPoly figures;
    if (!ReadEmrPolyPoly(record, type == emr::POLYPOLYGON16, figures)) return false;
    std::vector<std::vector<POINT>> shapes;
    std::size_t first = 0;
    for (std::uint32_t c : figures.counts) {
        shapes.emplace_back(figures.points.begin() + static_cast<std::ptrdiff_t>(first),
                            figures.points.begin() + static_cast<std::ptrdiff_t>(first + c));
        first += c;
    }
    if (inPath_) {
        // Inside a path each polygon becomes a closed figure of its own. Outside a path they are
        // written together as one POLYPOLYGON.
        for (auto& shape : shapes) path_.push_back(Figure{std::move(shape), true});
    } else {
        PolyPolygon(shapes);
    }
    return true;
}

void WmfConverter::MoveTo(POINT to) {
    position_ = to;
    if (inPath_) {
        // Inside a path a move starts a new open figure holding only that point.
        path_.push_back(Figure{{position_}, false});
        return;
    }
    const std::size_t start = Begin(meta::MOVETO);
    // Like every WMF point, the y coordinate is written before the x.
    out_.I16(WmfClamp16(position_.y));
    out_.I16(WmfClamp16(position_.x));
    End(start);
}

void WmfConverter::LineTo(POINT to) {
    if (inPath_) {
        OpenFigure().points.push_back(to);
    } else {
        const std::size_t start = Begin(meta::LINETO);
        out_.I16(WmfClamp16(to.y));
        out_.I16(WmfClamp16(to.x));
        End(start);
    }
    position_ = to;
}

// WMF has no clip paths: the path's bounding rectangle clips instead.
void WmfConverter::ClipToPath() {
    // The box starts inverted, so a path without points leaves left > right and writes no clip.
    // The path is cleared either way.
    RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const Figure& f : path_)
        for (const POINT& p : f.points) {
            box.left = std::min(box.left, p.x);
            box.top = std::min(box.top, p.y);
            box.right = std::max(box.right, p.x);
            box.bottom = std::max(box.bottom, p.y);
        }
    if (box.left <= box.right) Box(meta::INTERSECTCLIPRECT, box);
    path_.clear();
}

// Removing the clip: back to the state saved at the start, with the selections and modes in
// force again.
void WmfConverter::RemoveClip(const EmrClipRegion& clip) {
    // Only a reset to no clip is carried over: RGN_COPY with no region data, while no save from
    // the source is open. Other region selections have no equivalent here and are dropped.
    if (clip.dataSize != 0 || static_cast<std::uint32_t>(clip.mode) != RGN_COPY || emfSaveDepth_ != 0) return;
    // Restoring the SAVEDC from Convert's opening clears the clip. The save is then made again at
    // once, so a later reset can go back to it once more.
    const std::size_t restore = Begin(meta::RESTOREDC);
    out_.I16(-1);
    End(restore);
    const std::size_t save = Begin(meta::SAVEDC);
    End(save);
    // The restore also dropped the selections and the fill mode, so they are written again from
    // current_ and polyFillMode_.
    for (int index : {current_.pen, current_.brush, current_.font})
        if (index >= 0) Value16(meta::SELECTOBJECT, static_cast<std::uint16_t>(index));
    Value16(meta::SETPOLYFILLMODE, static_cast<std::uint16_t>(polyFillMode_));
}

void WmfConverter::RestoreSaved(std::int32_t relative) {
    // Only negative depths within the open saves are honoured. Example: with 2 saves open, -1
    // leaves 1 open, and -3 is ignored, which keeps Convert's own save out of reach.
    if (relative >= 0 || relative < -emfSaveDepth_) return;
    const std::size_t start = Begin(meta::RESTOREDC);
    out_.I16(static_cast<std::int16_t>(relative));
    End(start);
    emfSaveDepth_ += relative;
}

int WmfConverter::CreateFont(const EmrCreateFont& font) {
    const int index = NewObject();
    kindOf_[static_cast<std::size_t>(index)] = 2;
    const std::size_t start = Begin(meta::CREATEFONTINDIRECT);
    // Height, width, escapement, orientation and weight are written as int16 values, followed by
    // the flag bytes.
    for (std::int32_t field : {font.height, font.width, font.escapement, font.orientation, font.weight})
        out_.I16(WmfClamp16(field));
    for (std::uint8_t flag : font.flags.bytes) out_.U8(flag);
    // The face is cut to 31 UTF-16 units and zero-padded to 32 bytes, so it always ends in a 0.
    std::string ansi = AnsiOf(font.face.substr(0, 31));
    ansi.resize(32, '\0');
    out_.Raw(ansi.data(), 32);
    End(start);
    return index;
}

// The pens, brushes and fonts: made under a WMF slot of their own, which the EMF index names.
bool WmfConverter::CreateObject(std::uint32_t type, const EmfRecordView& record) {
    const std::uint32_t emfIndex = ReadEmrValue(record).value;
    // EMF index 0, or any index at or above kMaxMetafileObjects, makes Record fail and ends the
    // conversion.
    if (emfIndex == 0 || emfIndex >= kMaxMetafileObjects) return false;
    int index = -1;
    if (type == emr::CREATEPEN) {
        const EmrPen pen = ReadEmrCreatePen(record);
        index = CreatePen(pen.style, static_cast<std::int32_t>(pen.width), pen.color);
    } else if (type == emr::EXTCREATEPEN) {
        const EmrPen pen = ReadEmrExtCreatePen(record);
        index = CreatePen(pen.style & 0xFFFF, static_cast<std::int32_t>(pen.width), pen.color);
    } else if (type == emr::CREATEBRUSHINDIRECT) {
        const EmrCreateBrush brush = ReadEmrCreateBrush(record);
        index = CreateBrush(brush.style, brush.color, brush.hatch);
    } else {
        const EmrCreateFont font = ReadEmrCreateFont(record);
        if (!font.complete) return false;
        index = CreateFont(font);
    }
    // Creating under an EMF index that already names an object deletes the old WMF object. The new
    // one was made first, so it takes a different slot.
    if (emfToWmf_.size() <= emfIndex) emfToWmf_.resize(emfIndex + 1, -1);
    if (emfToWmf_[emfIndex] >= 0) DeleteObject(emfToWmf_[emfIndex]);
    emfToWmf_[emfIndex] = index;
    return true;
}

void WmfConverter::DeleteEmfObject(std::uint32_t emfIndex) {
    if (emfIndex < emfToWmf_.size() && emfToWmf_[emfIndex] >= 0) {
        DeleteObject(emfToWmf_[emfIndex]);
        emfToWmf_[emfIndex] = -1;
    }
}

// BEGINPATH drops any earlier path. ENDPATH keeps the figures for a later fill, stroke or clip.
// ABORTPATH drops them.
bool WmfConverter::PathRecord(std::uint32_t type) {
    switch (type) {
        case emr::BEGINPATH:
            inPath_ = true;
            path_.clear();
            return true;
        case emr::ENDPATH: inPath_ = false; return true;
        case emr::ABORTPATH:
            inPath_ = false;
            path_.clear();
            return true;
        case emr::CLOSEFIGURE:
            if (!path_.empty()) {
                path_.back().closed = true;
                // Closing a figure moves the current position back to its first point.
                position_ = path_.back().points.front();
            }
            return true;
        case emr::FILLPATH: PathPaint(true, false); return true;
        case emr::STROKEPATH: PathPaint(false, true); return true;
        case emr::STROKEANDFILLPATH: PathPaint(true, true); return true;
        case emr::SELECTCLIPPATH: ClipToPath(); return true;
        default: return false;
    }
}

bool WmfConverter::ModeRecord(std::uint32_t type, std::uint32_t value) {
    switch (type) {
        case emr::SETBKMODE: Value16(meta::SETBKMODE, static_cast<std::uint16_t>(value)); return true;
        case emr::SETPOLYFILLMODE:
            // Remembered so that RemoveClip can write the fill mode again.
            polyFillMode_ = value;
            Value16(meta::SETPOLYFILLMODE, static_cast<std::uint16_t>(value));
            return true;
        case emr::SETROP2: Value16(meta::SETROP2, static_cast<std::uint16_t>(value)); return true;
        case emr::SETSTRETCHBLTMODE: Value16(meta::SETSTRETCHBLTMODE, static_cast<std::uint16_t>(value)); return true;
        case emr::SETTEXTALIGN: Value16(meta::SETTEXTALIGN, static_cast<std::uint16_t>(value)); return true;
        case emr::SETTEXTCOLOR: Color(meta::SETTEXTCOLOR, value); return true;
        case emr::SETBKCOLOR: Color(meta::SETBKCOLOR, value); return true;
        default: return false;
    }
}

// Returns false only when a record cannot be read, which ends the conversion. Records with no WMF
// picture are passed over and still count as read.
bool WmfConverter::Record(std::uint32_t type, const EmfRecordView& record) {
    // A short record of one value reads as 0.
    const std::uint32_t value = ReadEmrValue(record).value;
    switch (type) {
        case emr::POLYBEZIER16:
        case emr::POLYGON16:
        case emr::POLYLINE16:
        case emr::POLYBEZIERTO16:
        case emr::POLYLINETO16:
        case emr::POLYBEZIER:
        case emr::POLYGON:
        case emr::POLYLINE:
        case emr::POLYBEZIERTO:
        case emr::POLYLINETO: return Poly(type, record);
        case emr::POLYPOLYGON16:
        case emr::POLYPOLYGON: return PolyPoly(type, record);
        case emr::MOVETOEX:
        case emr::LINETO: {
            const EmrPoint to = ReadEmrPoint(record);
            if (!to.complete) return false;
            if (type == emr::MOVETOEX)
                MoveTo(to.point);
            else
                LineTo(to.point);
            return true;
        }
        case emr::EXTSELECTCLIPRGN: RemoveClip(ReadEmrClipRegion(record)); return true;
        case emr::INTERSECTCLIPRECT:
        case emr::EXCLUDECLIPRECT:
        case emr::RECTANGLE:
        case emr::ELLIPSE: {
            const EmrBox shape = ReadEmrBox(record);
            if (!shape.complete) return false;
            Box(type == emr::INTERSECTCLIPRECT ? meta::INTERSECTCLIPRECT
                : type == emr::EXCLUDECLIPRECT ? meta::EXCLUDECLIPRECT
                : type == emr::RECTANGLE       ? meta::RECTANGLE
                                               : meta::ELLIPSE,
                shape.box);
            return true;
        }
        case emr::SAVEDC: {
            const std::size_t start = Begin(meta::SAVEDC);
            End(start);
            ++emfSaveDepth_;
            return true;
        }
        case emr::RESTOREDC: RestoreSaved(static_cast<std::int32_t>(value)); return true;
        case emr::CREATEPEN:
        case emr::EXTCREATEPEN:
        case emr::CREATEBRUSHINDIRECT:
        case emr::EXTCREATEFONTINDIRECTW: return CreateObject(type, record);
        case emr::SELECTOBJECT: SelectFor(value); return true;
        case emr::DELETEOBJECT: DeleteEmfObject(value); return true;
        case emr::STRETCHDIBITS: StretchBits(record); return true;
        case emr::ALPHABLEND: Blend(record); return true;
        case emr::EXTTEXTOUTW: Text(record); return true;
        default:
            // Paths and modes have steps of their own; other records have no picture in WMF.
            if (!PathRecord(type)) ModeRecord(type, value);
            return true;
    }
}

bool WmfConverter::Convert(std::vector<BYTE>& result) {
    ENHMETAHEADER header;
    if (!ReadEmfHeader(in_.Data(), in_.Size(), header)) return false;
    // Pixels per millimetre come from the header's device and millimetre sizes, or 96 dpi when the
    // millimetre size is 0.
    const double pxPerMmX =
        header.szlMillimeters.cx > 0 ? double(header.szlDevice.cx) / header.szlMillimeters.cx : 96 / 25.4;
    const double pxPerMmY =
        header.szlMillimeters.cy > 0 ? double(header.szlDevice.cy) / header.szlMillimeters.cy : 96 / 25.4;
    const RECT& f = header.rclFrame;

    out_.Zeros(18);  // header, completed below
    Value16(meta::SETMAPMODE, MM_ANISOTROPIC);
    std::size_t start = Begin(meta::SETWINDOWORG);
    // rclFrame is in hundredths of a millimetre. Example: a frame 21000 wide at 96 dpi is 210 mm x
    // 3.7795, which gives 794 pixels of window extent. The origin is written y first.
    out_.I16(WmfClamp16(f.top / 100.0 * pxPerMmY));
    out_.I16(WmfClamp16(f.left / 100.0 * pxPerMmX));
    End(start);
    start = Begin(meta::SETWINDOWEXT);
    out_.I16(WmfClamp16((double(f.bottom) - f.top) / 100.0 * pxPerMmY));
    out_.I16(WmfClamp16((double(f.right) - f.left) / 100.0 * pxPerMmX));
    End(start);
    start = Begin(meta::SAVEDC);  // the state a removed clip goes back to
    End(start);

    bool sound = false;
    // A record must be at least 8 bytes, a multiple of 4 bytes, and lie inside the data. Otherwise
    // the loop stops without EOF and Convert returns false, though the bytes written so far still
    // become a complete metafile.
    for (std::size_t at = header.nSize; in_.Has(at, 8);) {
        const std::uint32_t type = in_.U32(at);
        const std::uint32_t size = in_.U32(at + 4);
        if (size < 8 || size % 4 != 0 || !in_.Has(at, size)) break;
        if (type == emr::EOF_) {
            sound = true;
            break;
        }
        if (!Record(type, EmfRecordView(in_, at, size))) break;
        at += size;
    }
    // Objects still alive are deleted, and Convert's opening save is restored, before the closing
    // EOF record.
    for (std::size_t i = 0; i < kindOf_.size(); ++i)
        if (kindOf_[i] >= 0) DeleteObject(static_cast<int>(i));
    start = Begin(meta::RESTOREDC);
    out_.I16(-1);
    End(start);
    start = Begin(meta::EOF_);
    End(start);

    out_.PatchU16(0, 1);       // memory metafile
    out_.PatchU16(2, 9);       // header words
    out_.PatchU16(4, 0x0300);  // version
    out_.PatchU32(6, static_cast<std::uint32_t>(out_.Size() / 2));
    // The object count is the number of slots ever used. WmfPlayer sizes its object table from it.
    out_.PatchU16(10, static_cast<std::uint16_t>(std::min<std::size_t>(kindOf_.size(), 0xFFFF)));
    out_.PatchU32(12, maxRecordWords_);
    out_.PatchU16(16, 0);
    result = std::move(out_.Bytes());
    return sound;
}

// ---- playback ----

class WmfPlayer {
public:
    WmfPlayer(HDC dc, const BYTE* data, std::size_t size) : dc_(dc), in_(data, size) {}
    // Deletes each object the records created but did not delete.
    ~WmfPlayer() {
        for (HGDIOBJ object : objects_)
            if (object) parch::DeleteObject(object);
    }
    // window: the picture's origin and extent; null means those the records set.
    bool Play(const RECT* window, const RECT* rect);

private:
    POINT Map(int x, int y) const {
        // Maps window coordinates to the device. Example: origin 0, extent 1000 and a target of
        // 0..500 give sx_ = 0.5, so x = 300 maps to 150. Without a target rectangle the scale
        // stays 1 and only the origin is subtracted.
        return POINT{static_cast<LONG>(std::lround(rect_.left + (x - org_.x) * sx_)),
                     static_cast<LONG>(std::lround(rect_.top + (y - org_.y) * sy_))};
    }
    POINT Map(POINT p) const { return Map(p.x, p.y); }
    std::vector<POINT> Mapped(std::vector<POINT> points) const {
        for (POINT& p : points) p = Map(p);
        return points;
    }
    void Rescale();
    bool Record(std::uint16_t function, const WmfRecordView& record);
    bool Add(HGDIOBJ object);
    bool Pen(const WmfRecordView& record);
    bool Brush(const WmfRecordView& record);
    bool Font(const WmfRecordView& record);
    bool Shape(std::uint16_t function, const WmfRecordView& record);
    bool Poly(std::uint16_t function, const WmfRecordView& record);
    bool PolyPolygonRecord(const WmfRecordView& record);
    bool Text(const WmfRecordView& record);
    bool StretchDib(const WmfRecordView& record);
    void RestoreSaved(int relative);
    void DeleteSlot(std::uint16_t index);

    // The player draws straight into this DC. Play saves its state first and restores it at the
    // end.
    HDC dc_;
    MetafileByteReader in_;
    std::vector<HGDIOBJ> objects_;
    // Set when Play is given a window and a target. The window records then leave org_ and ext_
    // alone.
    bool fixedWindow_ = false;
    RECT rect_{};
    POINT org_{};
    SIZE ext_{1, 1};
    double sx_ = 1, sy_ = 1;
    int saveDepth_ = 0;
};

void WmfPlayer::Rescale() {
    // A target rectangle of zero size when none was fixed keeps the scale at 1. An extent of 0
    // also gives a scale of 1 instead of dividing by 0.
    if (!fixedWindow_ && rect_.right == rect_.left && rect_.bottom == rect_.top) return;
    sx_ = ext_.cx ? (double(rect_.right) - rect_.left) / ext_.cx : 1;
    sy_ = ext_.cy ? (double(rect_.bottom) - rect_.top) / ext_.cy : 1;
}

bool WmfPlayer::Add(HGDIOBJ object) {
    // Takes the lowest empty slot, matching WmfConverter::NewObject.
    for (HGDIOBJ& slot : objects_)
        if (!slot) {
            slot = object;
            return true;
        }
    // When the table is full the new object is deleted. The callers still count the record as
    // read.
    if (object) parch::DeleteObject(object);
    return false;  // more objects than the header announced
}

bool WmfPlayer::Pen(const WmfRecordView& record) {
    const WmfPenRecord pen = ReadWmfPen(record);
    if (!pen.complete) return false;
    // Pens wider than this cover any page; wider ones only cost time to outline.
    const int width = static_cast<int>(std::lround(std::min(pen.width * std::fabs(sx_), 4096.0)));
    const DWORD style = pen.style;
    // End cap or join bits make the pen geometric so that those bits take effect. Other styles go
    // through CreatePen.
    if (style & (PS_ENDCAP_MASK | PS_JOIN_MASK)) {
        LOGBRUSH brush;
        brush.lbColor = pen.color;
        return Add(ExtCreatePen(PS_GEOMETRIC | style, static_cast<DWORD>(width), &brush, 0, nullptr)), true;
    }
    return Add(CreatePen(static_cast<int>(style), width, pen.color)), true;
}

bool WmfPlayer::Brush(const WmfRecordView& record) {
    const WmfBrushRecord recorded = ReadWmfBrush(record);
    if (!recorded.complete) return false;
    return Add(CreateRecordedBrush(recorded.style, recorded.color, recorded.hatch)), true;
}

bool WmfPlayer::Font(const WmfRecordView& record) {
    const WmfFontRecord font = ReadWmfFont(record);
    if (!font.complete) return false;
    LOGFONT lf;
    // Height and width are scaled by the size of the y and x scales and clamped to ±1e6 before
    // rounding.
    lf.lfHeight = static_cast<LONG>(std::lround(std::clamp(font.height * std::fabs(sy_), -1e6, 1e6)));
    lf.lfWidth = static_cast<LONG>(std::lround(std::clamp(font.width * std::fabs(sx_), -1e6, 1e6)));
    lf.lfEscapement = font.escapement;
    lf.lfOrientation = font.orientation;
    lf.lfWeight = font.weight;
    font.flags.ApplyTo(lf);
    std::copy(font.face.begin(), font.face.end(), lf.lfFaceName);
    return Add(CreateFontIndirect(&lf)), true;
}

bool WmfPlayer::Shape(std::uint16_t function, const WmfRecordView& record) {
    const WmfBoxRecord shape = ReadWmfBox(record);
    if (!shape.complete) return false;
    // Both corners are mapped, so a flipped mapping can give a box in any corner order.
    const POINT a = Map(shape.box.left, shape.box.top), b = Map(shape.box.right, shape.box.bottom);
    if (function == meta::RECTANGLE)
        Rectangle(dc_, a.x, a.y, b.x, b.y);
    else if (function == meta::ELLIPSE)
        Ellipse(dc_, a.x, a.y, b.x, b.y);
    else if (function == meta::INTERSECTCLIPRECT)
        IntersectClipRect(dc_, a.x, a.y, b.x, b.y);
    else
        ExcludeClipRect(dc_, a.x, a.y, b.x, b.y);
    return true;
}

bool WmfPlayer::Poly(std::uint16_t function, const WmfRecordView& record) {
    std::vector<POINT> points;
    if (!ReadWmfPoly(record, points)) return false;
    points = Mapped(std::move(points));
    const int count = static_cast<int>(points.size());
    if (function == meta::POLYGON)
        Polygon(dc_, points.data(), count);
    else
        Polyline(dc_, points.data(), count);
    return true;
}

bool WmfPlayer::PolyPolygonRecord(const WmfRecordView& record) {
    WmfPolyPolygonRecord polygons;
    if (!ReadWmfPolyPolygon(record, polygons)) return false;
    const std::vector<POINT> points = Mapped(std::move(polygons.points));
    // An empty list of counts draws nothing.
    if (!polygons.counts.empty())
        PolyPolygon(dc_, points.data(), polygons.counts.data(), static_cast<int>(polygons.counts.size()));
    return true;
}

bool WmfPlayer::Text(const WmfRecordView& record) {
    WmfTextRecord text;
    if (!ReadWmfText(record, text)) return false;
    const POINT p = Map(text.origin);
    const bool hasRect = text.options & (ETO_OPAQUE | ETO_CLIPPED);
    RECT box{};
    if (hasRect) {
        const POINT a = Map(text.box.left, text.box.top), b = Map(text.box.right, text.box.bottom);
        box = RECT{a.x, a.y, b.x, b.y};
    }
    // The recorded text is converted from UTF-16 to UTF-8 for ExtTextOut. Recorded advances are
    // not passed, so the font's own spacing applies.
    const std::string utf8 = Utf8FromUtf16(text.text);
    ExtTextOut(dc_, p.x, p.y, text.options, hasRect ? &box : nullptr, utf8.data(), static_cast<UINT>(utf8.size()),
               nullptr);
    return true;
}

bool WmfPlayer::StretchDib(const WmfRecordView& record) {
    const WmfStretchDibRecord stretch = ReadWmfStretchDib(record);
    if (!stretch.complete) return false;
    const std::size_t dibSize = record.Size() - kWmfStretchDibBitmap;
    std::vector<std::uint32_t> info((dibSize + 3) / 4 + 256, 0);
    // Copies the DIB into a buffer of 32-bit words, so its header can be read through
    // BITMAPINFOHEADER.
    std::copy_n(in_.Data() + record.Offset(kWmfStretchDibBitmap), dibSize, reinterpret_cast<BYTE*>(info.data()));
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(info.data());
    const std::int64_t width = h->biWidth, height = std::llabs(std::int64_t{h->biHeight});
    if (h->biSize < 40 || width <= 0 || height <= 0 || width * height > kMaxMetafileBitmapPixels ||
        h->biCompression != BI_RGB || h->biBitCount == 0)
        return false;
    const std::int64_t tableBytes = ColorTableBytes(*h);
    const std::int64_t stride = (width * h->biBitCount + 31) / 32 * 4;
    // Only uncompressed DIBs are accepted, and the header, colour table and rows must fit within
    // the record. Rows are padded to 4 bytes. Example: width 5 at 24 bits is 120 bits, giving a
    // stride of 16.
    if (h->biSize + tableBytes + stride * height > static_cast<std::int64_t>(dibSize)) return false;
    const BYTE* bits = in_.Data() + record.Offset(kWmfStretchDibBitmap) + h->biSize + tableBytes;
    const RECT& d = stretch.dest;
    const RECT& s = stretch.source;
    const POINT a = Map(d.left, d.top);
    // The destination's right and bottom fields hold a width and a height, so the far corner is
    // left + right, top + bottom. The source is passed on the same way, as x, y, width and height.
    const POINT b = Map(d.left + d.right, d.top + d.bottom);
    StretchDIBits(dc_, a.x, a.y, b.x - a.x, b.y - a.y, s.left, s.top, s.right, s.bottom, bits,
                  reinterpret_cast<const BITMAPINFO*>(info.data()), stretch.usage, stretch.rop);
    return true;
}

void WmfPlayer::RestoreSaved(int relative) {
    // Only negative depths within this player's own saves are honoured, so the save made in Play
    // is never restored early.
    if (relative < 0 && relative >= -saveDepth_) {
        RestoreDC(dc_, relative);
        saveDepth_ += relative;
    }
}

void WmfPlayer::DeleteSlot(std::uint16_t index) {
    // Slots out of range or already empty are ignored.
    if (index < objects_.size() && objects_[index]) {
        parch::DeleteObject(objects_[index]);
        objects_[index] = nullptr;
    }
}

bool WmfPlayer::Record(std::uint16_t function, const WmfRecordView& record) {
    switch (function) {
        case meta::SETWINDOWORG:
            if (!fixedWindow_) org_ = record.PointYX(0);
            Rescale();
            return true;
        case meta::SETWINDOWEXT:
            if (!fixedWindow_) {
                const POINT extent = record.PointYX(0);
                ext_ = SIZE{extent.x, extent.y};
            }
            Rescale();
            return true;
        // SETMAPMODE is ignored because Map does all the scaling.
        case meta::SETMAPMODE: return true;
        case meta::SETBKMODE: SetBkMode(dc_, record.UWord(0)); return true;
        case meta::SETPOLYFILLMODE: SetPolyFillMode(dc_, record.UWord(0)); return true;
        case meta::SETROP2: SetROP2(dc_, record.UWord(0)); return true;
        case meta::SETSTRETCHBLTMODE: SetStretchBltMode(dc_, record.UWord(0)); return true;
        case meta::SETTEXTALIGN: SetTextAlign(dc_, record.UWord(0)); return true;
        case meta::SETTEXTCOLOR: SetTextColor(dc_, record.DWord(0)); return true;
        case meta::SETBKCOLOR: SetBkColor(dc_, record.DWord(0)); return true;
        case meta::SAVEDC:
            SaveDC(dc_);
            ++saveDepth_;
            return true;
        case meta::RESTOREDC: RestoreSaved(record.Word(0)); return true;
        case meta::SELECTOBJECT:
            // A SELECTOBJECT naming an empty or out-of-range slot selects nothing.
            if (record.UWord(0) < objects_.size() && objects_[record.UWord(0)])
                SelectObject(dc_, objects_[record.UWord(0)]);
            return true;
        case meta::DELETEOBJECT: DeleteSlot(record.UWord(0)); return true;
        case meta::CREATEPENINDIRECT: return Pen(record);
        case meta::CREATEBRUSHINDIRECT: return Brush(record);
        case meta::CREATEFONTINDIRECT: return Font(record);
        case meta::MOVETO:
        case meta::LINETO: {
            const POINT p = Map(record.PointYX(0));
            if (function == meta::MOVETO)
                MoveToEx(dc_, p.x, p.y, nullptr);
            else
                LineTo(dc_, p.x, p.y);
            return true;
        }
        case meta::RECTANGLE:
        case meta::ELLIPSE:
        case meta::INTERSECTCLIPRECT:
        case meta::EXCLUDECLIPRECT: return Shape(function, record);
        case meta::POLYGON:
        case meta::POLYLINE: return Poly(function, record);
        case meta::POLYPOLYGON: return PolyPolygonRecord(record);
        case meta::EXTTEXTOUT: return Text(record);
        case meta::STRETCHDIB: return StretchDib(record);
        // Functions not listed are passed over and playback goes on.
        default: return true;
    }
}

bool WmfPlayer::Play(const RECT* window, const RECT* rect) {
    // The data must hold at least the 18-byte header, and the header-size word must be 9.
    if (in_.Size() < 18 || in_.U16(2) != 9) return false;
    const std::size_t objectCount = std::min<std::size_t>(in_.U16(10), kMaxMetafileObjects);
    objects_.assign(objectCount, nullptr);
    if (window && rect) {
        fixedWindow_ = true;
        org_ = POINT{window->left, window->top};
        ext_ = SIZE{window->right - window->left, window->bottom - window->top};
        rect_ = *rect;
        Rescale();
    }
    const int saved = SaveDC(dc_);
    bool sound = false;
    for (std::size_t at = 18; in_.Has(at, 6);) {
        // The record size is in 16-bit words, and the function number follows it at byte 4.
        // Records shorter than 6 bytes, or running past the data, end playback as unsound.
        const std::uint64_t size = std::uint64_t{in_.U32(at)} * 2;
        const std::uint16_t function = in_.U16(at + 4);
        if (size < 6 || !in_.Has(at, size)) break;
        if (function == meta::EOF_) {
            sound = true;
            break;
        }
        if (!Record(function, WmfRecordView(in_, at, static_cast<std::size_t>(size)))) break;
        at += static_cast<std::size_t>(size);
    }
    // Whatever the records left selected or clipped, the DC goes back to its state from before
    // playback.
    RestoreDC(dc_, saved);
    return sound;
}

}  // namespace

UINT GetWinMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* buffer, int, HDC) {
    // The first call asks for the size of the enhanced metafile and the second fetches its bytes.
    std::vector<BYTE> emf(GetEnhMetaFileBits(metafile, 0, nullptr));
    if (emf.empty() || !GetEnhMetaFileBits(metafile, static_cast<UINT>(emf.size()), emf.data())) return 0;
    std::vector<BYTE> wmf;
    WmfConverter converter(emf.data(), emf.size());
    // A conversion that stopped early still answers the bytes written so far. Only a failure that
    // wrote nothing gives 0.
    if (!converter.Convert(wmf) && wmf.empty()) return 0;
    const auto needed = static_cast<UINT>(wmf.size());
    // With no buffer, the answer is the size needed. A buffer too small for that size gets nothing
    // and 0.
    if (!buffer) return needed;
    if (size < needed) return 0;
    std::copy(wmf.begin(), wmf.end(), buffer);
    return needed;
}

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data) {
    if (!data || size < 18 || size > kMaxMetafileBytes) return nullptr;
    MetafileByteReader r(data, size);
    // The type word must be 1 or 2 and the header must be 9 words. The bytes are copied, so the
    // caller keeps its own buffer.
    if ((r.U16(0) != 1 && r.U16(0) != 2) || r.U16(2) != 9) return nullptr;
    auto* metafile = new WinMetaFile(std::vector<BYTE>(data, data + size));
    WmfHandles& h = WmfHandleTable();
    std::lock_guard guard(h.lock);
    h.live.insert(metafile);
    return metafile;
}

BOOL PlayMetaFile(HDC dc, HMETAFILE metafile) {
    const WinMetaFile* live = ResolveWmf(metafile);
    if (!live || !ResolveHandle(dc)) return 0;
    WmfPlayer player(dc, live->Bytes().data(), live->Bytes().size());
    // Answers 1 only when playback reached the EOF record.
    return player.Play(nullptr, nullptr) ? 1 : 0;
}

BOOL PlayMetaFileInRect(HDC dc, HMETAFILE metafile, const RECT& window, const RECT& rect) {
    const WinMetaFile* live = ResolveWmf(metafile);
    if (!live || !ResolveHandle(dc)) return 0;
    WmfPlayer player(dc, live->Bytes().data(), live->Bytes().size());
    return player.Play(&window, &rect) ? 1 : 0;
}

BOOL DeleteMetaFile(HMETAFILE metafile) {
    WmfHandles& h = WmfHandleTable();
    std::lock_guard guard(h.lock);
    // A handle not in the set, or deleted before, answers 0 and frees nothing.
    if (!h.live.erase(metafile)) return 0;
    delete metafile;
    return 1;
}

}  // namespace parch
