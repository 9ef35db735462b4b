/*
 * Decodes enhanced metafile records into the structures declared in EmfRecords.h by reading fixed
 * byte offsets through the record view. Each reader fetches all its fields whether or not the
 * record is long enough, then reports through `complete` or its bool result whether the record
 * held them. Point lists for single and multiple figures share one helper that bounds the count
 * before any vector is resized.
 */
#include "platform/gdi/EmfRecords.h"

#include "platform/gdi/EmfRecordTypes.h"
#include "platform/gdi/PensBrushes.h"

namespace parch {

namespace {

// Points from `offset` on, as many as `count`, each two 16-bit or two 32-bit numbers.
bool ReadEmrPoints(const EmfRecordView& record, std::size_t offset, std::uint32_t count, bool small,
                   std::vector<POINT>& points) {
    const std::size_t each = small ? 4 : 8;
    const std::size_t size = record.Size();
    // Dividing the remaining bytes avoids overflow in count * each; with size 40, offset 28 and
    // 16-bit points, (40 - 28) / 4 = 3 points at most. The cap bounds the allocation even for huge
    // records.
    if (count > kMaxMetafilePolyPoints || offset > size || count > (size - offset) / each) return false;
    MetafileByteReader& in = record.Reader();
    points.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t p = record.Offset(offset + i * each);
        points[i] = small ? POINT{in.I16(p), in.I16(p + 2)} : in.Point(p);
    }
    // The reader's status decides the result, so a failed read anywhere in the loop rejects the
    // whole list.
    return in.Ok();
}

}  // namespace

bool ReadEmfHeader(const BYTE* data, std::size_t size, ENHMETAHEADER& header) {
    // 88 bytes cover every field read below; the last one is the 4-byte value at offset 84.
    if (!data || size < 88) return false;
    MetafileByteReader r(data, size);
    header.iType = r.U32(0);
    header.nSize = r.U32(4);
    header.rclBounds = r.Rect(8);
    header.rclFrame = r.Rect(24);
    header.dSignature = r.U32(40);
    header.nVersion = r.U32(44);
    header.nBytes = r.U32(48);
    header.nRecords = r.U32(52);
    header.nHandles = r.U16(56);
    header.nDescription = r.U32(60);
    header.offDescription = r.U32(64);
    header.nPalEntries = r.U32(68);
    header.szlDevice = SIZE{r.I32(72), r.I32(76)};
    header.szlMillimeters = SIZE{r.I32(80), r.I32(84)};
    // The declared header size must cover those same 88 bytes, be a multiple of 4 and lie within
    // the buffer.
    return r.Ok() && header.iType == emr::HEADER && header.dSignature == 0x464D4520 && header.nSize >= 88 &&
           header.nSize % 4 == 0 && header.nSize <= size;
}

EmrValue ReadEmrValue(const EmfRecordView& record) {
    return EmrValue{record.U32(8), record.Holds(12)};
}

EmrPoint ReadEmrPoint(const EmfRecordView& record) {
    return EmrPoint{record.Point(8), record.Holds(16)};
}

EmrBox ReadEmrBox(const EmfRecordView& record) {
    return EmrBox{record.Rect(8), record.Holds(24)};
}

bool ReadEmrPoly(const EmfRecordView& record, bool small, std::vector<POINT>& points) {
    // The bounds rectangle fills bytes 8 to 23 and the point count sits at 24, so the points start
    // at 28.
    return record.Holds(28) && ReadEmrPoints(record, 28, record.U32(24), small, points);
}

bool ReadEmrPolyPoly(const EmfRecordView& record, bool small, EmrPolyPoly& figures) {
    if (!record.Holds(32)) return false;
    const std::uint32_t polygons = record.U32(24);
    const std::uint32_t total = record.U32(28);
    // Each figure count takes 4 bytes, so this bounds the resize by the bytes actually present.
    if (polygons > (record.Size() - 32) / 4) return false;
    figures.counts.resize(polygons);
    std::uint64_t sum = 0;
    // The sum is 64-bit so that many large counts cannot wrap around to match `total`. For counts
    // 3 and 4, total must be 7 and the points start at 32 + 4 * 2 = 40.
    for (std::uint32_t i = 0; i < polygons; ++i) sum += figures.counts[i] = record.U32(32 + 4 * std::size_t{i});
    return sum == total && ReadEmrPoints(record, 32 + 4 * std::size_t{polygons}, total, small, figures.points);
}

EmrPen ReadEmrCreatePen(const EmfRecordView& record) {
    // CREATEPEN has no brush style, so that field is 0; bytes 20 to 23 are skipped and the colour
    // comes from 24.
    return EmrPen{record.U32(8), record.U32(12), record.I32(16), 0, record.U32(24), record.Holds(28)};
}

EmrPen ReadEmrExtCreatePen(const EmfRecordView& record) {
    // Bytes 12 to 27 are not read, and completeness requires 52 bytes.
    return EmrPen{record.U32(8), record.U32(28), record.U32(32), record.U32(36), record.U32(40), record.Holds(52)};
}

EmrCreateBrush ReadEmrCreateBrush(const EmfRecordView& record) {
    return EmrCreateBrush{record.U32(8), record.U32(12), record.U32(16), record.U32(20), record.Holds(24)};
}

HBRUSH CreateRecordedBrush(std::uint32_t style, COLORREF color, std::uint32_t hatch) {
    LOGBRUSH brush;
    brush.lbStyle = style;
    brush.lbColor = color;
    brush.lbHatch = hatch;
    // Any other style, a patterned one for example, becomes a solid brush in the recorded colour.
    if (brush.lbStyle != BS_SOLID && brush.lbStyle != BS_NULL && brush.lbStyle != BS_HATCHED) brush.lbStyle = BS_SOLID;
    return CreateBrushIndirect(&brush);
}

EmrCreateFont ReadEmrCreateFont(const EmfRecordView& record) {
    EmrCreateFont font;
    font.index = record.U32(8);
    font.height = record.I32(12);
    font.width = record.I32(16);
    font.escapement = record.I32(20);
    font.orientation = record.I32(24);
    font.weight = record.I32(28);
    font.flags.Read(record, 32);
    // The face takes at most 32 UTF-16 units, from bytes 40 to 103.
    for (int i = 0; i < 32; ++i) {
        const char16_t c = static_cast<char16_t>(record.U16(40 + 2 * i));
        if (c == 0) break;
        font.face.push_back(c);
    }
    // 12 + 92 = 104 is where the face field ends.
    font.complete = record.Holds(12 + 92);
    return font;
}

EmrClipRegion ReadEmrClipRegion(const EmfRecordView& record) {
    return EmrClipRegion{record.U32(8), record.I32(12), record.Holds(16)};
}

bool ReadEmrRegionRects(const EmfRecordView& record, std::uint32_t dataSize, std::vector<RECT>& rects) {
    if (dataSize < 32) return false;
    // The region data starts at 16, and its rectangle count is 8 bytes into that data.
    const std::uint32_t count = record.U32(16 + 8);
    // Rectangles follow a 32-byte region header, 16 bytes each. A dataSize of 64 allows (64 - 32)
    // / 16 = 2.
    if (count > (dataSize - 32) / 16) return false;
    rects.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) rects[i] = record.Rect(16 + 32 + 16 * std::size_t{i});
    return true;
}

EmrStretchDIBits ReadEmrStretchDIBits(const EmfRecordView& record) {
    EmrStretchDIBits bits;
    bits.dest = record.Point(24);
    bits.source = record.Rect(32);
    bits.dib = EmrDib{record.U32(48), record.U32(52), record.U32(56), record.U32(60)};
    bits.usage = record.U32(64);
    bits.rop = record.U32(68);
    bits.destSize = SIZE{record.I32(72), record.I32(76)};
    bits.complete = record.Holds(80);
    return bits;
}

EmrAlphaBlend ReadEmrAlphaBlend(const EmfRecordView& record) {
    EmrAlphaBlend blend;
    blend.dest = record.Point(24);
    blend.destSize = SIZE{record.I32(32), record.I32(36)};
    // The four blend bytes sit at offsets 40 to 43.
    for (int b = 0; b < 4; ++b) blend.blend[b] = record.U8(40 + b);
    blend.source = record.Point(44);
    blend.dib = EmrDib{record.U32(84), record.U32(88), record.U32(92), record.U32(96)};
    blend.sourceSize = SIZE{record.I32(100), record.I32(104)};
    blend.complete = record.Holds(108);
    return blend;
}

EmrExtTextOutW ReadEmrExtTextOutW(const EmfRecordView& record) {
    EmrExtTextOutW text;
    text.origin = record.Point(36);
    text.chars = record.U32(44);
    text.offString = record.U32(48);
    text.options = record.U32(52);
    text.box = record.Rect(56);
    text.offDx = record.U32(72);
    // This covers only the fixed fields; TextFits checks the string separately.
    text.complete = record.Holds(76);
    return text;
}

std::u16string ReadEmrText(const EmfRecordView& record, const EmrExtTextOutW& text) {
    // offString is relative to the record, and each character is one 16-bit unit.
    std::u16string result(text.chars, u'\0');
    for (std::uint32_t i = 0; i < text.chars; ++i)
        result[i] = static_cast<char16_t>(record.U16(text.offString + 2 * i));
    return result;
}

}  // namespace parch
