#pragma once
// The enhanced metafile records this layer plays and converts, each read into a structure in
// one place with the size it needs. A reader checks `complete` where a short record is an
// error; fields a short record lacks read as 0.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/EnhMetafile.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/MetafileBytes.h"

namespace parch {

using EmfRecordView = MetafileRecordBytes;

// The header record, checked to be one.
bool ReadEmfHeader(const BYTE* data, std::size_t size, ENHMETAHEADER& header);

// Modes, colours, object indices and save levels: one 32-bit value.
struct EmrValue {
    std::uint32_t value = 0;
    bool complete = false;
};
EmrValue ReadEmrValue(const EmfRecordView& record);

// MOVETOEX, LINETO and the origins: one point.
struct EmrPoint {
    POINT point{};
    bool complete = false;
};
EmrPoint ReadEmrPoint(const EmfRecordView& record);

// Rectangles, ellipses and clip rectangles: one box.
struct EmrBox {
    RECT box{};
    bool complete = false;
};
EmrBox ReadEmrBox(const EmfRecordView& record);

// The polygons, polylines and Béziers; `small`: 16-bit points.
bool ReadEmrPoly(const EmfRecordView& record, bool small, std::vector<POINT>& points);

// POLYPOLYGON and POLYPOLYLINE: the point count of each figure, and all points in order.
struct EmrPolyPoly {
    std::vector<std::uint32_t> counts;
    std::vector<POINT> points;
};
bool ReadEmrPolyPoly(const EmfRecordView& record, bool small, EmrPolyPoly& figures);

// CREATEPEN and EXTCREATEPEN; the brush style only in the latter.
struct EmrPen {
    std::uint32_t index = 0;
    std::uint32_t style = 0;
    std::int64_t width = 0;  // signed in CREATEPEN, unsigned in EXTCREATEPEN
    std::uint32_t brushStyle = 0;
    COLORREF color = 0;
    bool complete = false;
};
EmrPen ReadEmrCreatePen(const EmfRecordView& record);
EmrPen ReadEmrExtCreatePen(const EmfRecordView& record);

struct EmrCreateBrush {
    std::uint32_t index = 0;
    std::uint32_t style = 0;
    COLORREF color = 0;
    std::uint32_t hatch = 0;
    bool complete = false;
};
EmrCreateBrush ReadEmrCreateBrush(const EmfRecordView& record);
// A brush as either format records it: styles other than solid, hollow and hatched draw solid.
HBRUSH CreateRecordedBrush(std::uint32_t style, COLORREF color, std::uint32_t hatch);

// EXTCREATEFONTINDIRECTW: the logical font as recorded; the face up to its first zero.
struct EmrCreateFont {
    std::uint32_t index = 0;
    std::int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    RecordedFontBytes flags;
    std::u16string face;
    bool complete = false;
};
EmrCreateFont ReadEmrCreateFont(const EmfRecordView& record);

// EXTSELECTCLIPRGN: the mode and the rectangles of the region (none: remove the clip).
struct EmrClipRegion {
    std::uint32_t dataSize = 0;
    int mode = 0;
    bool complete = false;
};
EmrClipRegion ReadEmrClipRegion(const EmfRecordView& record);
// The region's rectangles; false when the region data does not fit the record.
bool ReadEmrRegionRects(const EmfRecordView& record, std::uint32_t dataSize, std::vector<RECT>& rects);

// Where a bitmap record keeps its bitmap info and bits, relative to the record.
struct EmrDib {
    std::uint32_t offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0;
    // The info and bits lie inside the record, the info holding at least its header.
    bool FitsIn(std::size_t recordSize) const {
        return cbBmi >= 40 && offBmi <= recordSize && cbBmi <= recordSize - offBmi && offBits <= recordSize &&
               cbBits <= recordSize - offBits;
    }
};

struct EmrStretchDIBits {
    POINT dest{};
    RECT source{};  // left, top, width, height
    EmrDib dib;
    std::uint32_t usage = 0;
    std::uint32_t rop = 0;
    SIZE destSize{};
    bool complete = false;
};
EmrStretchDIBits ReadEmrStretchDIBits(const EmfRecordView& record);

struct EmrAlphaBlend {
    POINT dest{};
    SIZE destSize{};
    BYTE blend[4] = {};  // operation, flags, constant alpha, alpha format
    POINT source{};
    EmrDib dib;
    SIZE sourceSize{};
    bool complete = false;
};
EmrAlphaBlend ReadEmrAlphaBlend(const EmfRecordView& record);

struct EmrExtTextOutW {
    POINT origin{};
    std::uint32_t chars = 0;
    std::uint32_t offString = 0;
    std::uint32_t options = 0;
    RECT box{};
    std::uint32_t offDx = 0;
    bool complete = false;
    // The string fits in the record.
    bool TextFits(std::size_t recordSize) const {
        return offString <= recordSize && chars <= (recordSize - offString) / 2;
    }
    // There are advances, and they fit in the record.
    bool HasAdvances(std::size_t recordSize) const {
        return offDx != 0 && offDx <= recordSize && chars <= (recordSize - offDx) / 4;
    }
};
EmrExtTextOutW ReadEmrExtTextOutW(const EmfRecordView& record);
// The record's text; the caller has checked TextFits.
std::u16string ReadEmrText(const EmfRecordView& record, const EmrExtTextOutW& text);

}  // namespace parch
