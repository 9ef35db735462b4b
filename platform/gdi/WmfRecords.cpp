/*
 * Reads single metafile records into the structures the player uses. Each reader takes parameters
 * from fixed word positions of a WmfRecordView and reports, in `complete` or its return value,
 * whether the record was long enough. Point lists go through one helper that bounds the count by
 * the record's size before any read.
 */
#include "platform/gdi/WmfRecords.h"

#include "platform/gdi/FontTypes.h"
#include "platform/gdi/GdiText.h"

namespace parch {

namespace {

// 16-bit points from byte `offset` of the record on.
bool ReadWmfPoints(const WmfRecordView& record, std::size_t offset, std::size_t count, std::vector<POINT>& points) {
    // Dividing the room left by 4, instead of multiplying the count by 4, keeps a huge count from
    // overflowing. A 20-byte record with points from byte 8 holds at most 3.
    if (offset > record.Size() || count > (record.Size() - offset) / 4) return false;
    MetafileByteReader& in = record.Reader();
    points.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t p = record.Offset(offset + 4 * i);
        points[i] = POINT{in.I16(p), in.I16(p + 2)};
    }
    // Fails also when the shared reader recorded a failed read.
    return in.Ok();
}

}  // namespace

WmfPenRecord ReadWmfPen(const WmfRecordView& record) {
    // Word 2 is skipped, and the colour is the 32-bit value at words 3 and 4, so complete needs 16
    // bytes.
    return WmfPenRecord{record.UWord(0), record.Word(1), record.DWord(3), record.Holds(16)};
}

WmfBrushRecord ReadWmfBrush(const WmfRecordView& record) {
    return WmfBrushRecord{record.UWord(0), record.DWord(1), record.UWord(3), record.Holds(14)};
}

WmfFontRecord ReadWmfFont(const WmfRecordView& record) {
    WmfFontRecord font;
    // The 6-byte head, five words and the flag bytes 16 to 23; the face starts at byte 24.
    font.complete = record.Holds(6 + 18);
    if (!font.complete) return font;
    font.height = record.Word(0);
    font.width = record.Word(1);
    font.escapement = record.Word(2);
    font.orientation = record.Word(3);
    font.weight = record.Word(4);
    font.flags.Read(record, 16);
    // Stops at the first zero, at the record's end or after LF_FACESIZE - 1 characters, whichever
    // comes first.
    for (std::size_t i = 0; i + 1 < LF_FACESIZE && 24 + i < record.Size(); ++i) {
        const auto c = static_cast<char>(record.U8(24 + i));
        if (!c) break;
        font.face.push_back(c);
    }
    return font;
}

WmfBoxRecord ReadWmfBox(const WmfRecordView& record) {
    // The record stores the edges in reverse: bottom, right, top, left.
    return WmfBoxRecord{RECT{record.Word(3), record.Word(2), record.Word(1), record.Word(0)}, record.Holds(14)};
}

bool ReadWmfPoly(const WmfRecordView& record, std::vector<POINT>& points) {
    const int count = record.Word(0);
    return count >= 0 && ReadWmfPoints(record, 8, static_cast<std::size_t>(count), points);
}

bool ReadWmfPolyPolygon(const WmfRecordView& record, WmfPolyPolygonRecord& polygons) {
    const std::size_t count = record.UWord(0);
    // The counts take words 1 to count, that is bytes 8 up to 8 + 2 * count, and the points follow
    // them.
    if (8 + 2 * count > record.Size()) return false;
    polygons.counts.resize(count);
    std::size_t total = 0;
    for (std::size_t k = 0; k < count; ++k) total += static_cast<std::size_t>(polygons.counts[k] = record.UWord(1 + k));
    return ReadWmfPoints(record, 8 + 2 * count, total, polygons.points);
}

bool ReadWmfText(const WmfRecordView& record, WmfTextRecord& text) {
    if (!record.Holds(14)) return false;
    text.origin = record.PointYX(0);
    const std::size_t length = record.UWord(2);
    text.options = record.UWord(3);
    std::size_t offset = 14;
    // With a box the text starts at byte 22 instead of 14, so 5 characters with a box need a
    // record of at least 27 bytes.
    if (text.options & (ETO_OPAQUE | ETO_CLIPPED)) {
        text.box = RECT{record.Word(4), record.Word(5), record.Word(6), record.Word(7)};
        offset += 8;
    }
    // Checked before clearing, so a failed read leaves the previous text in place.
    if (offset > record.Size() || length > record.Size() - offset) return false;
    text.text.clear();
    // Each byte becomes one UTF-16 unit unchanged; no code page is applied.
    for (std::size_t k = 0; k < length; ++k) text.text.push_back(static_cast<char16_t>(record.U8(offset + k)));
    return true;
}

WmfStretchDibRecord ReadWmfStretchDib(const WmfRecordView& record) {
    WmfStretchDibRecord dib;
    dib.rop = record.DWord(0);
    dib.usage = record.UWord(2);
    // Both rectangles are stored in reverse: height, width, top, left. The source is in words 3 to
    // 6 and the destination in 7 to 10, which puts the bitmap at byte 6 + 2 * 11 = 28.
    dib.source = RECT{record.Word(6), record.Word(5), record.Word(4), record.Word(3)};
    dib.dest = RECT{record.Word(10), record.Word(9), record.Word(8), record.Word(7)};
    // 40 bytes must follow the bitmap's start at byte 28.
    dib.complete = record.Holds(kWmfStretchDibBitmap + 40);
    return dib;
}

}  // namespace parch
