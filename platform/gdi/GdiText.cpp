/*
 * Draws and measures UTF-8 text on device contexts through the selected font's instance.
 * ExtTextOut resolves the handle and the font, then either hands UTF-16 text to the context's
 * metafile recorder or decodes it to code points and calls DrawCharacters. DrawCharacters fills
 * the optional rectangle, places the run by the context's alignment, paints the background and
 * then the glyph coverage, and under TA_UPDATECP moves the current position. TextOut and
 * ExtTextOutCharacters funnel into the same path, so only ExtTextOut talks to the recorder.
 */
#include "platform/gdi/GdiText.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/MetafileRecorder.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/Utf8Text.h"

namespace parch {

namespace {

std::u32string DecodeCounted(const char* text, int count) {
    // A null pointer or a non-positive count gives empty text; otherwise exactly count bytes are
    // decoded.
    if (!text || count <= 0) return {};
    return DecodeUtf8(std::string_view(text, static_cast<std::size_t>(count)));
}

// Where the text may land in device coordinates: the context's drawable area, and the
// caller's rectangle when given.
RECT DeviceBound(DeviceContext& context, const RECT* deviceClip) {
    // The clip bounds are shifted by the surface origin so they share coordinates with deviceClip
    // before the two are intersected.
    RECT bound = context.EffectiveClip().Bounds();
    const POINT surface = context.SurfaceOrigin();
    bound = RECT{bound.left - surface.x, bound.top - surface.y, bound.right - surface.x, bound.bottom - surface.y};
    if (deviceClip) IntersectRect(&bound, &bound, deviceClip);
    return bound;
}

void Paint(DeviceContext& context, const GlyphCoverage& coverage, COLORREF color, const RECT* clip) {
    if (coverage.Empty()) return;
    CoverageMask mask;
    mask.data = coverage.alpha.data();
    mask.width = coverage.Width();
    mask.height = coverage.Height();
    // The stride equals the width because the coverage holds one alpha entry per pixel with no row
    // padding.
    mask.stride = coverage.Width();
    context.PaintCoverage(coverage.bounds.left, coverage.bounds.top, mask, color, clip);
}

// ExtTextOut's drawing once the text is decoded, on a context that does not record.
BOOL DrawCharacters(DeviceContext& context, GdiFont& font, int x, int y, UINT options, const RECT* rect,
                    std::u32string_view characters, const INT* dx) {
    DeviceContextState& state = context.State();
    FontInstance& instance = font.Instance();
    const TEXTMETRIC& metrics = instance.Metrics();

    // rect is converted to device coordinates once; it is the ETO_OPAQUE fill and, only with
    // ETO_CLIPPED, the clip for every later paint.
    const RECT deviceRect = rect ? context.ToDevice(*rect) : RECT{};
    const RECT* clip = rect && (options & ETO_CLIPPED) ? &deviceRect : nullptr;
    if (rect && (options & ETO_OPAQUE)) context.FillDeviceRect(deviceRect, state.bkColor);

    // The span takes one dx entry per decoded character; with dx given the character extra is
    // passed as 0, since explicit advances replace it.
    const std::span<const int> spacing = dx ? std::span<const int>(dx, characters.size()) : std::span<const int>();
    const std::vector<int> positions = instance.CharPositions(characters, spacing, dx ? 0 : state.textCharacterExtra);
    // positions holds cumulative advances, so its last entry is the width of the whole run.
    const int width = positions.back();

    const bool updateCP = (state.textAlign & TA_UPDATECP) != 0;
    const POINT logicalReference = updateCP ? state.currentPosition : POINT{x, y};
    TextPlacement placement;
    placement.reference = context.ToDevice(logicalReference);
    // TA_CENTER's bits include TA_RIGHT's, so the masked value is TA_LEFT, TA_RIGHT or TA_CENTER;
    // e.g. a 100-unit run centred starts 50 units left of the reference.
    switch (state.textAlign & TA_CENTER) {
        case TA_RIGHT: placement.alongBaseline = -width; break;
        case TA_CENTER: placement.alongBaseline = -width / 2; break;
        default: break;
    }
    // TA_TOP, the default, moves the baseline down by the ascent from the reference; TA_BOTTOM
    // lifts it by the descent.
    switch (state.textAlign & TA_BASELINE) {
        case TA_BASELINE: break;
        case TA_BOTTOM: placement.downToBaseline = -metrics.tmDescent; break;
        default: placement.downToBaseline = metrics.tmAscent; break;
    }

    if (state.bkMode == OPAQUE && width > 0) {
        // lfEscapement is in tenths of a degree, so a multiple of 3600 means a horizontal baseline
        // and the background is a plain rectangle from ascent to descent; any other angle renders
        // the rotated cell as coverage instead.
        if (instance.Request().lfEscapement % 3600 == 0) {
            const LONG left = placement.reference.x + placement.alongBaseline;
            const LONG baseline = placement.reference.y + placement.downToBaseline;
            context.FillDeviceRect(RECT{left, baseline - metrics.tmAscent, left + width, baseline + metrics.tmDescent},
                                   state.bkColor, clip);
        } else {
            Paint(context, instance.RenderCell(placement, 0, width, DeviceBound(context, clip)), state.bkColor, clip);
        }
    }
    // The text is painted after the background so the glyphs lie on top of it.
    Paint(context, instance.Render(characters, positions, placement, DeviceBound(context, clip)), state.textColor,
          clip);

    // Centred text leaves the current position where it was; right-aligned text moves it left by
    // the width, left-aligned text moves it right.
    if (updateCP) {
        switch (state.textAlign & TA_CENTER) {
            case TA_RIGHT: state.currentPosition.x -= width; break;
            case TA_CENTER: break;
            default: state.currentPosition.x += width; break;
        }
    }
    return 1;
}

}  // namespace

BOOL TextOut(HDC dc, int x, int y, const char* text, int count) {
    // A negative count draws nothing instead of wrapping to a huge unsigned value.
    return ExtTextOut(dc, x, y, 0, nullptr, text, count < 0 ? 0 : static_cast<UINT>(count), nullptr);
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const INT* dx) {
    DeviceContext* context = ResolveHandle(dc);
    GdiFont* font = SelectedFont(dc);
    if (!context || !font) return 0;
    if (MetafileRecorder* recorder = context->Recorder()) {
        // The recorder stores UTF-16; a null text is recorded as empty.
        const std::u16string wide = Utf16FromUtf8(std::string_view(text ? text : "", text ? count : 0));
        // Advances are given per byte; they follow the characters only when each is one byte.
        const bool perCharacter = dx && wide.size() == count;
        recorder->TextOut(*context, POINT{x, y}, options, rect, wide, perCharacter ? dx : nullptr);
        return 1;
    }
    // The count is capped at 2^30 so the cast to int stays positive.
    const std::u32string characters = DecodeCounted(text, static_cast<int>(std::min<UINT>(count, 1u << 30)));
    return DrawCharacters(*context, *font, x, y, options, rect, characters, dx);
}

BOOL ExtTextOutCharacters(HDC dc, int x, int y, UINT options, const RECT* rect, std::u32string_view text,
                          const INT* dx) {
    DeviceContext* context = ResolveHandle(dc);
    GdiFont* font = SelectedFont(dc);
    if (!context || !font) return 0;
    // A recording context gets the characters re-encoded as UTF-8 through ExtTextOut, so recording
    // has a single path.
    if (context->Recorder()) {
        const std::string utf8 = EncodeUtf8(text);
        return ExtTextOut(dc, x, y, options, rect, utf8.data(), static_cast<UINT>(utf8.size()), dx);
    }
    return DrawCharacters(*context, *font, x, y, options, rect, text, dx);
}

BOOL GetTextExtentPoint32(HDC dc, const char* text, int count, SIZE* size) {
    DeviceContext* context = ResolveHandle(dc);
    GdiFont* font = SelectedFont(dc);
    if (!context || !font || !size || count < 0) return 0;
    *size = font->Instance().TextExtent(DecodeCounted(text, count), context->State().textCharacterExtra);
    return 1;
}

BOOL GetTextExtentExPoint(HDC dc, const char* text, int count, int maxExtent, INT* fit, INT* dx, SIZE* size) {
    DeviceContext* context = ResolveHandle(dc);
    GdiFont* font = SelectedFont(dc);
    if (!context || !font || !size || count < 0) return 0;
    const std::u32string characters = DecodeCounted(text, count);
    const std::vector<int> positions =
        font->Instance().CharPositions(characters, {}, context->State().textCharacterExtra);
    // fitting counts the leading characters whose end lies within maxExtent and stops at the first
    // that does not, because it grows only while it equals i; e.g. ends 10, 20, 30 with maxExtent
    // 25 give 2.
    int fitting = 0;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        // dx receives the extent up to the end of character i, not that character's own advance.
        if (dx) dx[i] = positions[i + 1];
        if (positions[i + 1] <= maxExtent && fitting == static_cast<int>(i)) ++fitting;
    }
    if (fit) *fit = fitting;
    *size = SIZE{positions.back(), font->Instance().Metrics().tmHeight};
    return 1;
}

}  // namespace parch
