/*
 * Hue rotation and saturation change for single TColors, and for every coloured, non-key pixel of
 * 32-bit bitmaps. Also greying, the disabled look of glyphs, drawing one frame of a glyph strip
 * with a transparent colour, and a soft rounded shadow. A TColor keeps red in its low byte while
 * 32-bit scan lines keep blue there, so the pixel loops swap channels around the per-colour
 * routines. Routines that need 32-bit pixels return with the bitmap untouched for any other
 * format. Hue work goes through HSV: the maximum channel, the chroma and a hue in degrees, turned
 * and then rebuilt per 60° sector.
 */
#include "skin/engine/sColorTransforms.h"

#include <algorithm>
#include <cmath>

#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

namespace {

// Channels 0..255 unpacked from the low three bytes of a TColor.
struct Rgb {
    int r, g, b;
};

Rgb RgbOfColor(TColor color) {
    auto c = static_cast<std::uint32_t>(color);
    return Rgb{static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)};
}

// The top byte of keepTop is carried over, so a colour keeps its top byte through a transform.
TColor ColorOfRgb(Rgb rgb, TColor keepTop) {
    return static_cast<TColor>((static_cast<std::uint32_t>(keepTop) & 0xFF000000u) | static_cast<std::uint32_t>(rgb.r) |
                               (static_cast<std::uint32_t>(rgb.g) << 8) | (static_cast<std::uint32_t>(rgb.b) << 16));
}

// Scan-line pixels hold blue in the low byte: swap to a TColor and back around a colour routine.
template <typename ColourFunction>
void ForEachColouredPixel(TBitmap* bitmap, ColourFunction transform) {
    // A null bitmap or one that is not 32-bit is left unchanged.
    if (!bitmap || bitmap->PixelFormat() != pf32bit) return;
    for (int y = 0; y < bitmap->Height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < bitmap->Width(); ++x) {
            std::uint32_t p = row[x];
            // Key pixels stay key whatever their alpha (pictures of 24-bit files are opaque).
            if ((p & 0x00FFFFFFu) == TransparentKey) continue;
            int b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
            // Greys are skipped. The hue shift returns them unchanged (zero saturation), and the
            // saturation change moves no channel away from a mean equal to every channel.
            if (r == g && g == b) continue;
            TColor c = ExchangeRedBlue(static_cast<TColor>(p));
            row[x] = static_cast<std::uint32_t>(ExchangeRedBlue(transform(c)));
        }
    }
}

int LimitedRound(double v) {
    // Clamped before rounding, so values just outside 0..255 from HSV arithmetic still land in
    // range.
    return static_cast<int>(std::nearbyint(std::clamp(v, 0.0, 255.0)));
}

}  // namespace

TColor ShiftColorHue(int offset, TColor color) {
    // Hue as HSV: v is the largest channel, d the chroma, s = d/v.
    if (offset == 0) return color;
    Rgb c = RgbOfColor(color);
    int v = std::max({c.r, c.g, c.b});
    int d = v - std::min({c.r, c.g, c.b});
    double s = v == 0 ? 0.0 : static_cast<double>(d) / v;
    // Greys return unchanged; this also keeps d, a divisor below, from being zero.
    if (s == 0) return color;
    double h;
    if (c.r == v)
        h = 60.0 * (c.g - c.b) / d;
    else if (c.g == v)
        h = 120.0 + 60.0 * (c.b - c.r) / d;
    else
        h = 240.0 + 60.0 * (c.r - c.g) / d;
    // Example: pure red (r 255) gives h 0. With offset 120, turned is 120, sector 2 and f 0; p = 0
    // and t = 0, so the output {p, v, t} is pure green.
    if (h < 0) h += 360;
    // Negative offsets must land in 0..359 too, or whole skins turn the wrong way.
    // Rounded as the framework rounds, halves to the even degree.
    int turned = static_cast<int>(std::nearbyint(h + offset)) % 360;
    // Example: h 10 with offset -30 gives -20 % 360 = -20, raised to 340.
    if (turned < 0) turned += 360;
    int sector = turned / 60;
    // sector is 0..5 and f the fraction of the way through it, which p, q and t use to rebuild the
    // channels.
    double f = turned / 60.0 - sector;
    int p = LimitedRound(v * (1 - s));
    int q = LimitedRound(v * (1 - f * s));
    int t = LimitedRound(v * (1 - (1 - f) * s));
    Rgb out;
    switch (sector) {
        case 0: out = {v, t, p}; break;
        case 1: out = {q, v, p}; break;
        case 2: out = {p, v, t}; break;
        case 3: out = {p, q, v}; break;
        case 4: out = {t, p, v}; break;
        default: out = {v, p, q}; break;
    }
    return ColorOfRgb(out, color);
}

TColor AdjustColorSaturation(TColor color, int amount) {
    if (amount == 0) return color;
    Rgb c = RgbOfColor(color);
    // Each channel moves away from the channel mean by amount percent, so -100 collapses a colour
    // to grey. Example: 200,100,0 has mean 100; amount 50 gives 250, 100, and -50 clamped to 0.
    double mean = (c.r + c.g + c.b) / 3.0;
    auto move = [&](int v) { return ClampToByte(static_cast<int>(std::nearbyint(v + (v - mean) * amount / 100.0))); };
    return ColorOfRgb(Rgb{move(c.r), move(c.g), move(c.b)}, color);
}

void ShiftBitmapHue(TBitmap* bitmap, int offset) {
    if (offset == 0) return;
    ForEachColouredPixel(bitmap, [offset](TColor c) { return ShiftColorHue(offset, c); });
}

void AdjustBitmapSaturation(TBitmap* bitmap, int amount) {
    if (amount == 0) return;
    ForEachColouredPixel(bitmap, [amount](TColor c) { return AdjustColorSaturation(c, amount); });
}

namespace {

// Each channel becomes the integer mean of the three, and alpha is kept. The key test compares all
// 32 bits, alpha included, unlike ForEachColouredPixel, which masks alpha off.
void DesaturatePixels(TBitmap& bitmap, bool skipKey, std::uint32_t key) {
    if (bitmap.PixelFormat() != pf32bit) return;
    for (int y = 0; y < bitmap.Height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x) {
            std::uint32_t p = row[x];
            if (skipKey && p == key) continue;
            std::uint32_t grey = ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) / 3;
            row[x] = (p & 0xFF000000u) | grey | (grey << 8) | (grey << 16);
        }
    }
}

}  // namespace

void DesaturateBitmap(TBitmap& bitmap) {
    DesaturatePixels(bitmap, false, 0);
}

void DesaturateExceptColor(TBitmap& bitmap, std::uint32_t key) {
    DesaturatePixels(bitmap, true, key);
}

// Greying is applied before blending. A valid backdrop bitmap is blended in under the glyph at the
// given offset. Otherwise a 50 blend uses the backdrop colour, or fallbackColor when the backdrop
// colour is the key.
void ApplyDisabledLook(TBitmap& bitmap, unsigned kind, TColor fallbackColor, const TsBackgroundSource& backdrop,
                       POINT offset) {
    if (kind & kDisabledGrayed) DesaturateBitmap(bitmap);
    if (!(kind & kDisabledBlended)) return;
    if (backdrop.Valid && backdrop.Bmp) {
        // The glyph keeps 40 % of itself over what lies behind it.
        int left = backdrop.X + offset.x, top = backdrop.Y + offset.y;
        RECT behind{left, top, left + bitmap.Width() - 1, top + bitmap.Height() - 1};
        BlendKeyedRect(bitmap, 0, 0, *backdrop.Bmp, behind, 0.4, TransparentKey);
        return;
    }
    TColor colour = backdrop.Color != TransparentKey ? static_cast<TColor>(backdrop.Color) : fallbackColor;
    BlendRectWithColor(bitmap, RECT{0, 0, bitmap.Width() - 1, bitmap.Height() - 1}, 50, colour);
}

namespace {

// The bottom-left pixel of a frame supplies that frame's transparent colour.
std::uint32_t BottomLeftPixel(TBitmap& bitmap, int frameLeft) {
    return reinterpret_cast<const std::uint32_t*>(bitmap.ScanLine(bitmap.Height() - 1))[frameLeft];
}

// Copies one frame, leaving out the transparent colour; copied pixels keep their alpha when the
// glyph has alpha of its own, else they are opaque (as a glyph of one frame is drawn).
void CopyFrameKeyed(TBitmap& glyph, RECT frame, TBitmap& dst, POINT at, std::uint32_t transparent, bool ownAlpha) {
    // ORed into each copied pixel: full alpha for glyphs without alpha of their own, nothing for
    // 32-bit ones.
    const std::uint32_t opaque = ownAlpha ? 0u : 0xFF000000u;
    for (int y = frame.top; y < frame.bottom; ++y) {
        int dy = at.y + y - frame.top;
        if (dy < 0 || dy >= dst.Height()) continue;
        const auto* s = reinterpret_cast<const std::uint32_t*>(glyph.ScanLine(y));
        auto* d = reinterpret_cast<std::uint32_t*>(dst.ScanLine(dy));
        for (int x = frame.left; x < frame.right; ++x) {
            int dx = at.x + x - frame.left;
            if (dx >= 0 && dx < dst.Width() && s[x] != transparent) d[dx] = s[x] | opaque;
        }
    }
}

// Picks a strip frame. A disabled glyph or state 0 takes frame 0, and state 1 takes frame 1. State
// 2 takes down+2 when that frame exists, else frame 1 (frame 0 in a one-frame strip). 4-bit
// originals fall back to frame 0. Example: 2 frames, state 2, down 0: 2 is not below 2, so
// min(1,1) gives 1.
int GlyphFrameIndex(const TBitmap& original, int numGlyphs, bool enabled, int buttonState, int down) {
    bool fourBit = original.PixelFormat() == pf4bit;
    if (!enabled || buttonState == 0) return 0;
    if (buttonState == 1) return fourBit ? 0 : 1;
    if (buttonState == 2) {
        if (down + 2 < numGlyphs) return down + 2;
        return fourBit ? 0 : std::min(1, numGlyphs - 1);
    }
    return 0;
}

}  // namespace

void DrawTransparentGlyph(TBitmap& glyph, TBitmap& dst, RECT r, int numGlyphs, bool enabled, unsigned disabledKind,
                          int buttonState, int blendPercent, int down) {
    if (glyph.Empty() || dst.PixelFormat() != pf32bit) return;
    // Counts below 1 are treated as one frame.
    numGlyphs = std::max(1, numGlyphs);
    // Working copy: the 32-bit conversion and the greying below never touch the caller's glyph.
    TBitmap g;
    g.Assign(&glyph);
    g.SetPixelFormat(pf32bit);
    POINT at{r.left, r.top};
    RECT whole{0, 0, g.Width() - 1, g.Height() - 1};
    // A single-frame glyph: enabled ones are copied opaque, or blended when state 0 and
    // blendPercent at least 1. Disabled ones follow disabledKind.
    if (numGlyphs == 1) {
        if (enabled) {
            if (buttonState != 0 || blendPercent < 1)
                CopyKeyedOpaque(dst, g, at.x, at.y, BottomLeftPixel(g, 0));
            else
                BlendKeyedRect(dst, at.x, at.y, g, whole, blendPercent / 100.0, TransparentKey);
            return;
        }
        if (disabledKind & kGlyphGrayed) DesaturateBitmap(g);
        std::uint32_t transparent = BottomLeftPixel(g, 0);
        if (disabledKind & kGlyphBlended)
            BlendKeyedRect(dst, at.x, at.y, g, whole, 0.5, transparent);
        else
            CopyKeyedOpaque(dst, g, at.x, at.y, transparent);
        return;
    }
    int frameWidth = g.Width() / numGlyphs;
    // A strip narrower than its frame count draws nothing.
    if (frameWidth < 1) return;
    int index = GlyphFrameIndex(glyph, numGlyphs, enabled, buttonState, down);
    RECT frame{index * frameWidth, 0, (index + 1) * frameWidth, g.Height()};
    // A disabled glyph in state 0 with a positive blend percent blends frame 0 instead of copying
    // it.
    if (!enabled && buttonState == 0 && blendPercent > 0) {
        BlendKeyedRect(dst, at.x, at.y, g, RECT{frame.left, 0, frame.right - 1, g.Height() - 1}, blendPercent / 100.0,
                       TransparentKey);
        return;
    }
    // Alpha comes from the glyph only when the original was 32-bit.
    CopyFrameKeyed(g, frame, dst, at, BottomLeftPixel(g, frame.left), glyph.PixelFormat() == pf32bit);
}

// The clipped area is copied out, and a grey mask of concentric rounded rings is built, darkening
// inwards from 255 to floorLevel. ApplyColorMask then mixes the shadow colour by the mask, and the
// result is copied back.
void PaintSoftShadow(TBitmap& bitmap, RECT r, int transparency, TColor color, int blurSize, int radius) {
    r = IntersectRects(r, RECT{0, 0, bitmap.Width(), bitmap.Height()});
    int width = RectWidth(r), height = RectHeight(r);
    if (width < 1 || height < 1 || bitmap.PixelFormat() != pf32bit) return;
    auto picture = NewPf32Bitmap(width, height);
    for (int y = 0; y < height; ++y)
        std::copy_n(reinterpret_cast<const std::uint32_t*>(bitmap.ScanLine(r.top + y)) + r.left, width,
                    reinterpret_cast<std::uint32_t*>(picture->ScanLine(y)));
    auto mask = NewPf32Bitmap(width, height);
    // Blur and corner radius are capped at half the smaller side, so rings cannot cross.
    int s = std::min({width / 2, height / 2, blurSize});
    int rr = std::min({width / 2, height / 2, radius});
    int floorLevel = transparency * 255 / 100;
    TCanvas& canvas = mask->Canvas();
    canvas.Pen().SetStyle(psClear);
    canvas.Brush().SetStyle(bsSolid);
    auto grey = [](int level) { return static_cast<TColor>(level | (level << 8) | (level << 16)); };
    // White keeps the picture: what no ring covers (the corners outside the rounding) stays as
    // it was instead of taking the pure shadow colour.
    canvas.Brush().SetColor(grey(255));
    canvas.FillRect(RECT{0, 0, width, height});
    // A shape drawn without a pen leaves out its last column and row; one more on the right and
    // at the bottom makes each ring as wide there as on the left and at the top.
    for (int k = 0; k <= s; ++k) {
        // Example: transparency 20 gives floorLevel 51. With s 3, the rings k = 1..3 get
        // 51+153=204, 51+102=153 and 51+51=102, and the centre gets 51.
        int level =
            k == 0 ? 255 : floorLevel + static_cast<int>(std::nearbyint((255.0 - floorLevel) / (s + 1) * (s + 1 - k)));
        canvas.Brush().SetColor(grey(ClampToByte(level)));
        canvas.RoundRect(k, k, width - k + 1, height - k + 1, rr, rr);
    }
    canvas.Brush().SetColor(grey(floorLevel));
    canvas.RoundRect(s, s, width - s + 1, height - s + 1, s, s);
    ApplyColorMask(*picture, *mask, color);
    for (int y = 0; y < height; ++y)
        std::copy_n(reinterpret_cast<const std::uint32_t*>(picture->ScanLine(y)), width,
                    reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(r.top + y)) + r.left);
}

}  // namespace parch
