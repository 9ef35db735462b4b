#include "pdf/render/ScrivletTrueTypeRasterizer.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "pdf/render/ScrivletFontData.h"
#include "pdf/render/ScrivletPicasso.h"
#include "pdf/render/ScrivletToUnicode.h"

namespace parch {

namespace {

// Composite glyphs nest at most this deep; deeper components add nothing.
constexpr int kTrueTypeMaxComponentDepth = 8;
// Glyphs one outline may be built from: components shared down a deep tree would otherwise
// multiply without end.
constexpr int kTrueTypeMaxGlyphsPerOutline = 4096;
// Points one outline may hold, however its components repeat them.
constexpr std::size_t kTrueTypeMaxPointsPerOutline = std::size_t{1} << 20;

bool TrueTypeParseNumber(std::string_view digits, int base, std::uint32_t& value) {
    if (digits.empty()) return false;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    return error == std::errc() && end == digits.data() + digits.size();
}

// The glyph of the last code whose low byte is `low`, 0 when none.
int TrueTypeGlyphOfLastLowByte(const TPDFTTEncodingRecord* record, std::uint32_t low) {
    if (!record) return 0;
    for (std::size_t i = record->Codes.size(); i-- > 0;)
        if ((record->Codes[i] & 0xFF) == low) return record->Glyphs[i];
    return 0;
}

int TrueTypeMacRomanCode(std::string_view glyphName) {
    for (const TLatinGlyph& glyph : LatinGlyphs())
        if (glyph.Name == glyphName) return glyph.MacRomanCode;
    return -1;
}

TPDFPoint TrueTypeMidpoint(TPDFPoint a, TPDFPoint b) {
    return {(a.X + b.X) / 2, (a.Y + b.Y) / 2};
}

// Quadratic segments through the pending off-curve points, with implied on-curve points
// halfway between neighbours, ending at `end`.
void TrueTypeFlushOffCurve(TPDFGenericShape& shape, std::vector<TPDFPoint>& pending, TPDFPoint end) {
    if (pending.empty()) {
        shape.AddLineTo(end.X, end.Y);
        return;
    }
    for (std::size_t j = 0; j + 1 < pending.size(); ++j) {
        const TPDFPoint implied = TrueTypeMidpoint(pending[j], pending[j + 1]);
        shape.AddQuadCurveTo(pending[j].X, pending[j].Y, implied.X, implied.Y);
    }
    shape.AddQuadCurveTo(pending.back().X, pending.back().Y, end.X, end.Y);
    pending.clear();
}

// One contour of points [first, last]. A contour that begins off the curve starts at its last
// point when that one is on the curve, else halfway between the two, so no spike runs to the
// control point.
void TrueTypeAddContour(TPDFGenericShape& shape, const TPDFTTglyfTable& glyph, std::size_t first, std::size_t last,
                        const TPDFMatrix& matrix) {
    auto point = [&](std::size_t i) {
        return MatrixTransformPoint(matrix,
                                    {static_cast<double>(glyph.Points[i].X), static_cast<double>(glyph.Points[i].Y)});
    };
    auto onCurve = [&](std::size_t i) { return (glyph.Flags[i] & 1) != 0; };
    TPDFPoint start = point(first);
    std::size_t from = first + 1;
    std::size_t to = last;
    if (!onCurve(first)) {
        from = first;
        if (onCurve(last)) {
            start = point(last);
            to = last - 1;
        } else {
            start = TrueTypeMidpoint(point(first), point(last));
        }
    }
    shape.AddMoveTo(start.X, start.Y);
    std::vector<TPDFPoint> pending;
    for (std::size_t i = from; from <= to && i <= to; ++i) {
        if (onCurve(i))
            TrueTypeFlushOffCurve(shape, pending, point(i));
        else
            pending.push_back(point(i));
    }
    if (!pending.empty()) TrueTypeFlushOffCurve(shape, pending, start);
    shape.AddClosePath();
}

void TrueTypeAddSimpleGlyph(TPDFGenericShape& shape, const TPDFTTglyfTable& glyph, const TPDFMatrix& matrix) {
    std::size_t first = 0;
    for (const std::uint16_t end : glyph.EndPtsOfContours) {
        const std::size_t last = end;
        if (last >= first && last < glyph.Points.size()) TrueTypeAddContour(shape, glyph, first, last, matrix);
        first = last + 1;
    }
}

}  // namespace

TPDFTrueTypeRasterizer2::TPDFTrueTypeRasterizer2() : font_(std::make_unique<TFont>()) {}

TPDFTrueTypeRasterizer2::~TPDFTrueTypeRasterizer2() = default;

bool TPDFTrueTypeRasterizer2::RenderGlyph(TPDFGenericCanvas& canvas, const TPDFMatrix& matrix, double x, double y,
                                          const std::string& glyphName) {
    if (parser_.GlyphCount() < 1) return false;
    const TPDFGenericShape& shape = GlyphShape(glyphName);
    TPDFMatrix placed;
    SetMatrix(placed, 1, 0, 0, 1, x, y);
    AddGlyphToCanvas(canvas, shape, MatrixProduct(placed, matrix));
    return true;
}

const TPDFGenericShape& TPDFTrueTypeRasterizer2::GlyphShape(const std::string& glyphName) {
    if (const TPDFGenericShape* kept = shapeCache_.Find(glyphName)) return *kept;
    TPDFGenericShape shape;
    const double scale = 1000.0 / parser_.GetHeader().UnitsPerEm;
    TPDFMatrix toThousandths;
    SetMatrix(toThousandths, scale, 0, 0, scale, 0, 0);
    TrueTypeBuildState state;
    state.GlyphsLeft = kTrueTypeMaxGlyphsPerOutline;
    state.PointsLeft = kTrueTypeMaxPointsPerOutline;
    BuildGlyph(&shape, FindGlyph(glyphName), toThousandths, 0, state, nullptr);
    const std::size_t bytes = shape.Bytes();
    return shapeCache_.Keep(glyphName, std::move(shape), bytes);
}

// Adds the glyph's outline to the shape (none: only its points are wanted) and appends its
// points, mapped through the matrix, to `points` (none: they are not wanted): the points a
// later component of an enclosing composite may be matched to.
void TPDFTrueTypeRasterizer2::BuildGlyph(TPDFGenericShape* shape, int glyph, const TPDFMatrix& given, int depth,
                                         TrueTypeBuildState& state, std::vector<TPDFPoint>* points) const {
    if (state.GlyphsLeft <= 0) return;
    --state.GlyphsLeft;
    TPDFTTglyfTable table;
    parser_.GetGlyph(glyph, table);
    const TPDFMatrix matrix = depth == 0 ? MatrixProduct(SideBearingShift(glyph, table), given) : given;
    if (table.Components.empty()) {
        if (table.Points.size() > state.PointsLeft) return;
        state.PointsLeft -= table.Points.size();
        if (shape) TrueTypeAddSimpleGlyph(*shape, table, matrix);
        if (points)
            for (const TPDFTTPoint& point : table.Points)
                points->push_back(
                    MatrixTransformPoint(matrix, {static_cast<double>(point.X), static_cast<double>(point.Y)}));
        return;
    }
    if (depth >= kTrueTypeMaxComponentDepth) return;
    std::vector<int>& enclosing = state.Enclosing;
    enclosing.push_back(glyph);
    // The points of the components placed so far, gathered only where they are wanted: a
    // component placed by matching points, or an enclosing glyph that wants them.
    std::vector<TPDFPoint> placed;
    const bool matching = std::any_of(table.Components.begin(), table.Components.end(),
                                      [](const TPDFTTComponent& c) { return !(c.Flags & kTTArgsAreXYValues); });
    std::vector<TPDFPoint>* const gathered = points || matching ? &placed : nullptr;
    for (const TPDFTTComponent& component : table.Components) {
        // A component naming a glyph that encloses it would never end.
        if (std::find(enclosing.begin(), enclosing.end(), component.GlyphIndex) != enclosing.end()) continue;
        TPDFMatrix placement;
        if (component.Flags & kTTArgsAreXYValues) {
            SetMatrix(placement, component.A, component.B, component.C, component.D, component.Argument1,
                      component.Argument2);
        } else {
            SetMatrix(placement, component.A, component.B, component.C, component.D, 0, 0);
            placement = MatrixProduct(placement, MatchedPointShift(component, placed, matrix, depth, state));
        }
        BuildGlyph(shape, component.GlyphIndex, MatrixProduct(placement, matrix), depth + 1, state, gathered);
    }
    enclosing.pop_back();
    if (points) points->insert(points->end(), placed.begin(), placed.end());
}

// The outermost glyph moves so that its left edge lies at its 'hmtx' left side bearing, as
// FreeType places it (and both peers with it): the two agree in a sound font, but a 'hhea' that
// counts fewer long metrics than 'hmtx' holds reads other bearings.
TPDFMatrix TPDFTrueTypeRasterizer2::SideBearingShift(int glyph, const TPDFTTglyfTable& table) const {
    TPDFMatrix shift;
    const std::optional<std::int16_t> bearing = parser_.LeftSideBearing(glyph);
    const bool drawn = !table.Points.empty() || !table.Components.empty();
    SetMatrix(shift, 1, 0, 0, 1, bearing && drawn ? *bearing - table.XMin : 0, 0);
    return shift;
}

// Arguments that name points: the component moves so that its point Argument2 lies on point
// Argument1 of the components placed before it. The shift is found where the points are
// (through the matrix) and taken back into the glyph's own units; a point either side lacks
// leaves the component in place.
TPDFMatrix TPDFTrueTypeRasterizer2::MatchedPointShift(const TPDFTTComponent& component,
                                                      const std::vector<TPDFPoint>& placed, const TPDFMatrix& matrix,
                                                      int depth, TrueTypeBuildState& state) const {
    TPDFMatrix shift;
    SetMatrix(shift, 1, 0, 0, 1, 0, 0);
    const auto anchor = static_cast<std::size_t>(component.Argument1);
    const auto own = static_cast<std::size_t>(component.Argument2);
    if (component.Argument1 < 0 || component.Argument2 < 0 || anchor >= placed.size()) return shift;
    TPDFMatrix linear;
    SetMatrix(linear, component.A, component.B, component.C, component.D, 0, 0);
    std::vector<TPDFPoint> componentPoints;
    BuildGlyph(nullptr, component.GlyphIndex, MatrixProduct(linear, matrix), depth + 1, state, &componentPoints);
    if (own >= componentPoints.size()) return shift;
    // The matrix maps glyph units to where points are; its inverse takes the shift back.
    const double determinant = matrix.a * matrix.d - matrix.b * matrix.c;
    if (determinant == 0) return shift;
    const double dx = placed[anchor].X - componentPoints[own].X;
    const double dy = placed[anchor].Y - componentPoints[own].Y;
    SetMatrix(shift, 1, 0, 0, 1, (matrix.d * dx - matrix.c * dy) / determinant,
              (matrix.a * dy - matrix.b * dx) / determinant);
    return shift;
}

int TPDFTrueTypeRasterizer2::FindGlyph(const std::string& glyphName) const {
    const std::string_view name = glyphName;
    // Asked only when the name needs them: a glyph named by its number reads neither the
    // character maps nor the glyph names.
    auto encoding = [this](std::uint16_t platform, std::uint16_t id,
                           std::optional<const TPDFTTEncodingRecord*>& found) {
        if (!found) found = parser_.Encoding(parser_.FindEncoding(platform, id));
        return *found;
    };
    std::optional<const TPDFTTEncodingRecord*> unicode, mac;
    auto unicodeMap = [&] {
        if (!unicode) unicode = UnicodeMap();
        return *unicode;
    };
    auto macMap = [&] { return encoding(1, 0, mac); };
    auto hasNames = [this] { return parser_.GlyphNameCount() > 0; };
    int glyph = 0;
    std::uint32_t number = 0;
    if (name.starts_with("U+") && name.size() >= 6 && TrueTypeParseNumber(name.substr(2, 4), 16, number)) {
        if (unicodeMap()) {
            glyph = parser_.GlyphOfFirstCode(unicodeMap(), number);
        } else if (hasNames()) {
            std::string standardName;
            UnicodeToGlyphName(static_cast<char16_t>(number), standardName);
            glyph = std::max(0, parser_.FindGlyphName(standardName));
        }
    }
    if (name.starts_with("PS:") && hasNames()) {
        const int named = parser_.FindGlyphName(name.substr(3));
        if (named >= 0) glyph = named;
    }
    if (name.starts_with("GID:") && TrueTypeParseNumber(name.substr(4), 10, number))
        glyph = static_cast<int>(std::min<std::uint32_t>(number, 0xFFFF));
    if (Symbolic && name.starts_with("CID:") && TrueTypeParseNumber(name.substr(4), 10, number))
        glyph = FindSymbolicGlyph(number);
    if (glyph == 0 && unicodeMap()) {
        const char16_t unicode = GlyphNameUnicodeValue(name);
        if (unicode != 0) glyph = parser_.GlyphOfFirstCode(unicodeMap(), unicode);
    }
    // A Macintosh map cut to the codes a subset uses holds fewer than 256 codes: the code is
    // looked up, not taken as the place in the map.
    if (glyph == 0 && macMap()) {
        const int code = TrueTypeMacRomanCode(name);
        if (code >= 0 && code <= 255) glyph = parser_.GlyphOfFirstCode(macMap(), static_cast<std::uint32_t>(code));
    }
    if (glyph == 0 && hasNames()) glyph = std::max(0, parser_.FindGlyphName(name));
    return glyph;
}

const TPDFTTEncodingRecord* TPDFTrueTypeRasterizer2::UnicodeMap() const {
    if (const TPDFTTEncodingRecord* windows = parser_.Encoding(parser_.FindEncoding(3, 1))) return windows;
    if (const TPDFTTEncodingRecord* full = parser_.Encoding(parser_.FindEncoding(3, 10))) return full;
    for (int i = 0; i < parser_.EncodingCount(); ++i)
        if (const TPDFTTEncodingRecord* record = parser_.Encoding(i); record && record->PlatformID == 0) return record;
    return nullptr;
}

// A symbolic font's code: its glyph in the symbol map (the code, in the symbol area, or by the
// low byte) or the Macintosh map by the low byte, else in the
// Unicode map as the character of that number (or of its place in the symbol area), as the
// peers read it: the last Unicode character of that low byte would be some other letter
// ("a" drew as "š"). A font with only a Unicode map draws the glyph its /Differences name names
// (as the peers do), and a code that no map holds falls back to that name.
int TPDFTrueTypeRasterizer2::FindSymbolicGlyph(std::uint32_t code) const {
    constexpr std::uint32_t kSymbolArea = 0xF000;
    const std::string& encoded = code < CodeNames.size() ? CodeNames[code] : std::string();
    const TPDFTTEncodingRecord* symbol = parser_.Encoding(parser_.FindEncoding(3, 0));
    const TPDFTTEncodingRecord* mac = parser_.Encoding(parser_.FindEncoding(1, 0));
    int glyph = 0;
    if (!symbol && !mac && !encoded.empty()) glyph = FindGlyphOfName(encoded);
    // The code itself, then its place in the symbol area, before any other code of that low
    // byte: a map holding both 0xF020 and 0xF120 drew the second's glyph for a space.
    if (glyph == 0) glyph = parser_.GlyphOfFirstCode(symbol, code);
    if (glyph == 0 && code <= 0xFF) glyph = parser_.GlyphOfFirstCode(symbol, kSymbolArea | code);
    if (glyph == 0) glyph = TrueTypeGlyphOfLastLowByte(symbol, code);
    if (glyph == 0) glyph = TrueTypeGlyphOfLastLowByte(mac, code);
    if (glyph == 0) glyph = parser_.GlyphOfFirstCode(UnicodeMap(), code);
    if (glyph == 0 && code <= 0xFF) glyph = parser_.GlyphOfFirstCode(UnicodeMap(), kSymbolArea | code);
    if (glyph == 0 && !encoded.empty()) glyph = FindGlyphOfName(encoded);
    return glyph;
}

// A glyph name through the Unicode map, else through the font's own glyph names.
int TPDFTrueTypeRasterizer2::FindGlyphOfName(const std::string& name) const {
    int glyph = 0;
    if (const char16_t unicode = GlyphNameUnicodeValue(name); unicode != 0)
        glyph = parser_.GlyphOfFirstCode(UnicodeMap(), unicode);
    if (glyph == 0 && parser_.GlyphNameCount() > 0) glyph = std::max(0, parser_.FindGlyphName(name));
    return glyph;
}

void TPDFTrueTypeRasterizer2::LoadInstalledFont() {
    const TFontStyles style = font_->Style();
    TInstalledFontView installed = OpenFontData(font_->Name(), (style & fsBold) != 0, (style & fsItalic) != 0);
    parser_.CollectionBase = installed.CollectionBase;
    parser_.LoadFromView(installed.Data, std::move(installed.Owner));
    IsCFF = parser_.CFFTableOffset() > 0;
}

void TPDFTrueTypeRasterizer2::InstalledFontWidths(const TGlyphNames& glyphNames, TGlyphWidths& widths) const {
    for (std::size_t code = 0; code < glyphNames.size(); ++code) {
        if (glyphNames[code].empty()) continue;
        const int glyph = parser_.FindGlyphName(glyphNames[code]);
        if (glyph >= 0) widths[code] = parser_.AdvanceWidth(glyph);
    }
}

TPDFSimpleTrueTypeRasterizer::TPDFSimpleTrueTypeRasterizer() : font_(std::make_unique<TFont>()) {}

TPDFSimpleTrueTypeRasterizer::~TPDFSimpleTrueTypeRasterizer() = default;

bool TPDFSimpleTrueTypeRasterizer::RenderGlyph(TPDFGenericCanvas&, const TPDFMatrix&, double, double,
                                               const std::string& glyphName) {
    const std::string_view name = glyphName;
    std::uint32_t glyph = 0;
    if ((name.starts_with("CID:") || name.starts_with("GID:")) && !TrueTypeParseNumber(name.substr(4), 10, glyph))
        glyph = 0;
    return glyph > 0;
}

}  // namespace parch
