#pragma once
// The Windows metafile records this layer plays, each read into a structure in one place with
// the size it needs. A record's parameters are 16-bit words after its 6-byte head; a reader
// checks `complete` where a short record is an error, and parameters a short record lacks read
// as 0. Coordinates stay logical: the player maps them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/MetafileBytes.h"

namespace parch {

// One record's parameter words, after its 6-byte head.
class WmfRecordView : public MetafileRecordBytes {
public:
    using MetafileRecordBytes::MetafileRecordBytes;

    // Parameter word k, and the 32-bit value from word k on.
    std::int16_t Word(std::size_t k) const { return I16(6 + 2 * k); }
    std::uint16_t UWord(std::size_t k) const { return U16(6 + 2 * k); }
    std::uint32_t DWord(std::size_t k) const { return U32(6 + 2 * k); }
    // A point stored y first, from word k on.
    POINT PointYX(std::size_t k) const { return POINT{Word(k + 1), Word(k)}; }
};

struct WmfPenRecord {
    std::uint16_t style = 0;
    std::int16_t width = 0;
    COLORREF color = 0;
    bool complete = false;
};
WmfPenRecord ReadWmfPen(const WmfRecordView& record);

struct WmfBrushRecord {
    std::uint16_t style = 0;
    COLORREF color = 0;
    std::uint16_t hatch = 0;
    bool complete = false;
};
WmfBrushRecord ReadWmfBrush(const WmfRecordView& record);

// CREATEFONTINDIRECT: the logical font as recorded; the face up to its first zero.
struct WmfFontRecord {
    std::int16_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    RecordedFontBytes flags;
    std::string face;  // at most LF_FACESIZE - 1 bytes
    bool complete = false;
};
WmfFontRecord ReadWmfFont(const WmfRecordView& record);

// Rectangles, ellipses and clip rectangles.
struct WmfBoxRecord {
    RECT box{};
    bool complete = false;
};
WmfBoxRecord ReadWmfBox(const WmfRecordView& record);

// POLYGON and POLYLINE; false when the points do not fit the record.
bool ReadWmfPoly(const WmfRecordView& record, std::vector<POINT>& points);

// POLYPOLYGON: the point count of each polygon, and all points in order.
struct WmfPolyPolygonRecord {
    std::vector<INT> counts;
    std::vector<POINT> points;
};
bool ReadWmfPolyPolygon(const WmfRecordView& record, WmfPolyPolygonRecord& polygons);

// EXTTEXTOUT: the text as its single-byte characters.
struct WmfTextRecord {
    POINT origin{};
    UINT options = 0;
    RECT box{};  // when the options ask for one
    std::u16string text;
};
bool ReadWmfText(const WmfRecordView& record, WmfTextRecord& text);

// STRETCHDIB: where the bitmap goes, which part of it, and the bitmap from byte 28 on.
struct WmfStretchDibRecord {
    std::uint32_t rop = 0;
    std::uint16_t usage = 0;
    RECT source{};  // left, top, width, height
    RECT dest{};    // left, top, width, height
    bool complete = false;
};
WmfStretchDibRecord ReadWmfStretchDib(const WmfRecordView& record);
constexpr std::size_t kWmfStretchDibBitmap = 28;

}  // namespace parch
