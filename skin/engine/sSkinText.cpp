/*
 * Draws skin-coloured text onto 32-bit bitmaps and device contexts. On bitmaps, InkPicture renders
 * white-on-black ink of the text, and BlendInkRow mixes each target pixel toward the text colour
 * by that ink's grey, making touched pixels opaque; WriteSectionTextOnBitmap runs such a pass for
 * each contour side and then one in the font colour. DrawTextWithGlow renders black-on-white text,
 * averages it into a grey plane, blurs it with BlurGreyPlane, keeps it in a TsGlowCache keyed by
 * text, font and layout, then tints the target and raises its alpha. DrawSectionText and
 * DrawControlText draw through GDI in a section's state colours, contour copies before the main
 * text.
 */
#include "skin/engine/sSkinText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "framework/Controls.h"
#include "platform/gdi/DrawText.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi/Rects.h"
#include "platform/gdi/TextLayout.h"
#include "skin/engine/sClassCast.h"
#include "skin/engine/sColorTransforms.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sBitmapUtils.h"
#include "skin/engine/sPixelBlend.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"

namespace parch {

namespace skin_text_detail {

// A contour colour of this value means that side gets no copy: WriteSectionTextOnBitmap skips its
// pass.
constexpr std::uint32_t kNoContour = 0xFFFFFFFFu;

// White text on black in a picture of the size, in the font given: a bare memory context
// over a 32-bit section (which starts out black), the caller's font object selected rather
// than a copy realized per pass. Text mixes every channel towards its colour by the same
// coverage, rounding alike both ways, so each channel here is 255 minus that of black text on
// white: the ink of the text.
class InkPicture {
public:
    // If the context, the section or its bits cannot be made, pixels_ stays null so Valid() is
    // false, and the destructor frees whatever was made. The negative height makes row 0 the top,
    // so Row(y) matches the text layout's y.
    InkPicture(HFONT font, const std::string& text, int width, int height, UINT format) : width_(width) {
        BITMAPINFO info{};
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        section_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!dc_ || !section_ || !bits) return;
        pixels_ = static_cast<std::uint32_t*>(bits);
        SelectObject(dc_, section_);
        SelectObject(dc_, font);
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, 0xFFFFFF);
        RECT box{0, 0, width, height};
        DrawText(dc_, text.c_str(), static_cast<int>(text.size()), &box, format);
    }
    ~InkPicture() {
        if (dc_) DeleteDC(dc_);
        if (section_) DeleteObject(section_);
    }
    InkPicture(const InkPicture&) = delete;
    InkPicture& operator=(const InkPicture&) = delete;

    bool Valid() const { return pixels_ != nullptr; }
    // Rows of 32-bit pixels carry no padding, so row y starts y times width pixels in; the product
    // is taken in ptrdiff_t so it does not overflow int.
    const std::uint32_t* Row(int y) const { return pixels_ + static_cast<std::ptrdiff_t>(y) * width_; }

private:
    int width_;
    HDC dc_ = nullptr;
    HBITMAP section_ = nullptr;
    std::uint32_t* pixels_ = nullptr;
};

// Part of the glow cache key: only name, height and style take part.
std::string FontKey(TFont& font) {
    return font.Name() + "/" + std::to_string(font.Height()) + "/" + std::to_string(font.Style());
}

}  // namespace skin_text_detail

using namespace skin_text_detail;

namespace skin_text_detail {

// The grey of black text on white from the ink of white text on black: 0 under full ink, 255
// where there is none; the mean of the three channels.
inline int InkGrey(std::uint32_t ink) {
    // Full ink (255, 255, 255) gives 0, no ink gives 255, and (90, 90, 90) gives (765 - 270) / 3 =
    // 165.
    return static_cast<int>((765 - (ink & 0xFF) - ((ink >> 8) & 0xFF) - ((ink >> 16) & 0xFF)) / 3);
}

// Each channel goes from the colour (under full ink) to what was there (without ink) by the
// grey, and the pixel becomes opaque; a pixel without ink is left as it is. The channel value,
// colour x (256 - grey) + target x grey, stays below 65,536: on 16-bit lanes the sums wrap back
// to it exactly.
void BlendInkRow(const std::uint32_t* ink, std::uint32_t* target, int first, int end, std::uint32_t colour) {
    // With SSE2 the vector loop takes four pixels at a time and the scalar loop finishes what is
    // left; without it the scalar loop does the whole span. Both give the same bytes for inked
    // pixels.
    int x = first;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // The colour's four bytes widened into 16-bit lanes, repeated for both pixels of a half.
    const __m128i colourLanes = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
    const __m128i colourTimes256 = _mm_slli_epi16(colourLanes, 8);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // Masks off the ink's fourth byte, so only its three colour channels decide whether a pixel
    // has ink.
    const __m128i colourBits = _mm_set1_epi32(0x00FFFFFF);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i full = _mm_set1_epi32(765);
    const __m128i third = _mm_set1_epi32(0xAAAB);  // (sum x 43,691) shr 17 = sum div 3 for sums up to 765
    // The grey of two pixels' ink, each in all four 16-bit lanes of its half.
    auto greyLanes = [&](__m128i inkLanes) {
        // Each 32-bit lane holds blue plus green or red plus the masked fourth byte; adding the
        // pair shifted down by 32 leaves the three-channel sum in the low lane of each 64-bit
        // half, which is all _mm_mul_epu32 reads.
        const __m128i pairs = _mm_madd_epi16(inkLanes, ones);  // blue + green, red + 0, per pixel
        const __m128i sums = _mm_sub_epi32(full, _mm_add_epi32(pairs, _mm_srli_epi64(pairs, 32)));
        const __m128i grey = _mm_srli_epi64(_mm_mul_epu32(sums, third), 17);
        // Broadcasts each pixel's grey from the lowest 16-bit lane of its half into all four of
        // its lanes.
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(grey, 0), 0);
    };
    auto mix = [&](__m128i targetLanes, __m128i grey) {
        // colour x 256 + target x grey - colour x grey, computed mod 65,536 and then shifted down
        // by 8. For colour 200, target 100, grey 128: 51,200 + 12,800 - 25,600 = 38,400, and
        // 38,400 >> 8 = 150.
        return _mm_srli_epi16(_mm_add_epi16(colourTimes256, _mm_sub_epi16(_mm_mullo_epi16(targetLanes, grey),
                                                                          _mm_mullo_epi16(colourLanes, grey))),
                              8);
    };
    auto inkAt = [&](int at) {
        return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ink + at)), colourBits);
    };
    while (x + 4 <= end) {
        // Most of a caption's rectangle has no ink: sixteen pixels are passed over at once.
        if (x + 16 <= end) {
            const __m128i any =
                _mm_or_si128(_mm_or_si128(inkAt(x), inkAt(x + 4)), _mm_or_si128(inkAt(x + 8), inkAt(x + 12)));
            // All 64 bytes of ink are zero, so the sixteen target pixels stay as they are.
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) {
                x += 16;
                continue;
            }
        }
        const __m128i four = inkAt(x);
        // Pixels without ink keep their loaded value, alpha included, through the select in the
        // store; only inked pixels take the blend.
        const __m128i bare = _mm_cmpeq_epi32(four, zero);
        if (_mm_movemask_epi8(bare) != 0xFFFF) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + x));
            const __m128i low = mix(_mm_unpacklo_epi8(pixels, zero), greyLanes(_mm_unpacklo_epi8(four, zero)));
            const __m128i high = mix(_mm_unpackhi_epi8(pixels, zero), greyLanes(_mm_unpackhi_epi8(four, zero)));
            // The packed channels saturate to bytes, and each blended pixel gets alpha 0xFF.
            const __m128i blended = _mm_or_si128(_mm_packus_epi16(low, high), opaque);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x),
                             _mm_or_si128(_mm_and_si128(bare, pixels), _mm_andnot_si128(bare, blended)));
        }
        x += 4;
    }
#endif
    const int c0 = static_cast<int>(colour & 0xFF), c1 = static_cast<int>((colour >> 8) & 0xFF),
              c2 = static_cast<int>((colour >> 16) & 0xFF);
    for (; x < end; ++x) {
        // The ink's fourth byte is dropped here too, as in the vector path.
        std::uint32_t pixel = ink[x] & 0xFFFFFFu;
        if (pixel == 0) continue;
        int g = InkGrey(pixel);
        std::uint32_t t = target[x];
        auto channel = [g, t](int shift, int cv) {
            int tv = static_cast<int>((t >> shift) & 0xFF);
            // For colour 200, target 100 and grey 165: (200 x 91 + 100 x 165) >> 8 = 35,700 >> 8 =
            // 139.
            return static_cast<std::uint32_t>((cv * (256 - g) + tv * g) >> 8) << shift;
        };
        target[x] = 0xFF000000u | channel(0, c0) | channel(8, c1) | channel(16, c2);
    }
}

}  // namespace skin_text_detail

void WriteTextPassOnBitmap(TBitmap& bitmap, const std::string& text, RECT r, UINT format, TColor colour) {
    int width = RectWidth(r), height = RectHeight(r);
    // Only 32-bit bitmaps take the blend; anything else, or an empty rectangle, draws nothing.
    if (width <= 0 || height <= 0 || bitmap.PixelFormat() != pf32bit) return;
    // The part of the rectangle inside the bitmap; the text is laid out in the whole of it.
    int firstX = std::max(0, -r.left), endX = std::min(width, bitmap.Width() - r.left);
    int firstY = std::max(0, -r.top), endY = std::min(height, bitmap.Height() - r.top);
    if (firstX >= endX || firstY >= endY) return;
    // The ink uses the font selected in the bitmap's canvas and is as large as the whole
    // rectangle, so wrapping and alignment are those of r even where r leaves the bitmap.
    const InkPicture ink(bitmap.Canvas().Font().Handle(), text, width, height, format);
    if (!ink.Valid()) return;
    // The colour is turned to RGB and passed through ExchangeRedBlue before BlendInkRow sets it
    // against the pixel bytes channel by channel.
    std::uint32_t c = static_cast<std::uint32_t>(ExchangeRedBlue(static_cast<TColor>(ColorToRGB(colour))));
    const PixelRows targetRows(bitmap);
    // The target row is offset by r.left, so the same x indexes ink and target; x starts at
    // firstX, which keeps r.left + x at 0 or more.
    for (int y = firstY; y < endY; ++y) BlendInkRow(ink.Row(y), targetRows.Row(r.top + y) + r.left, firstX, endX, c);
}

void WriteSectionTextOnBitmap(TBitmap& bitmap, const std::string& text, bool contour, RECT r, UINT format,
                              int sectionIndex, bool hot, TsSkinManager* manager) {
    if (text.empty() || IsRectEmpty(r)) return;
    // A null manager falls back to the default manager, and with none at all nothing is drawn.
    if (!manager) manager = TsSkinManager::DefaultManager();
    if (!manager) return;
    const TsSkinTables& tables = manager->Tables();
    if (!IsValidSectionIndex(tables, sectionIndex)) {
        // Without a valid section there is one pass in the canvas font's colour and no contour.
        WriteTextPassOnBitmap(bitmap, text, r, format, bitmap.Canvas().Font().Color());
        return;
    }
    // A section of one state keeps its normal look for the hot state too.
    const TsGenState& look = tables.Sections[static_cast<size_t>(sectionIndex)].StateProps[hot ? 1 : 0];
    if (contour) {
        const std::uint32_t colours[4] = {look.TCLeft, look.TCTop, look.TCRight, look.TCBottom};
        // One pixel left, up, right and down, in the order of TCLeft, TCTop, TCRight and TCBottom.
        // These passes come before the main pass so the font-coloured text lies over them.
        const POINT shifts[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
        for (int i = 0; i < 4; ++i)
            if (colours[i] != kNoContour)
                WriteTextPassOnBitmap(
                    bitmap, text,
                    RECT{r.left + shifts[i].x, r.top + shifts[i].y, r.right + shifts[i].x, r.bottom + shifts[i].y},
                    format, static_cast<TColor>(colours[i]));
    }
    WriteTextPassOnBitmap(bitmap, text, r, format, static_cast<TColor>(look.FontColor));
}

// A separable Gaussian blur of a grey plane in place, with sigma equal to the radius; a radius
// below 1 or an empty plane leaves it unchanged.
void BlurGreyPlane(std::vector<std::uint8_t>& values, int width, int height, int radius) {
    if (radius < 1 || width < 1 || height < 1) return;
    // The kernel keeps the taps whose weights, summed from the outside, reach 1/510.
    double sigma = radius;
    auto weight = [sigma](int i) { return std::exp(-(i / sigma) * (i / sigma) / 2); };
    int half = 100;
    double tail = 0;
    // Trims the kernel from 100 taps each side inward while the dropped weights sum to under
    // 1/510. For radius 1 the weights at 4 and at 3 are about 0.0003 and 0.011; the tail crosses
    // 1/510 while adding tap 3, and the decrement after it leaves taps -2 to 2.
    while (tail < 1.0 / 510 && half > 1) {
        tail += 2 * weight(half);
        --half;
    }
    std::vector<double> kernel(static_cast<size_t>(2 * half + 1));
    double total = 0;
    for (int i = -half; i <= half; ++i) total += kernel[static_cast<size_t>(i + half)] = weight(i);
    // Scaled so the weights sum to 1 and a flat plane stays flat.
    for (double& k : kernel) k /= total;
    std::vector<std::uint8_t> line;
    auto pass = [&](int count, int length, auto at) {
        // Each row or column is copied into line first, so taps read the unblurred values while
        // results are written back in place.
        line.resize(static_cast<size_t>(length));
        for (int n = 0; n < count; ++n) {
            for (int i = 0; i < length; ++i) line[static_cast<size_t>(i)] = at(n, i);
            for (int i = 0; i < length; ++i) {
                double sum = 0;
                for (int k = -half; k <= half; ++k)
                    sum += kernel[static_cast<size_t>(k + half)] *
                           line[static_cast<size_t>(std::clamp(i + k, 0, length - 1))];
                // The sum is truncated, not rounded.
                at(n, i) = static_cast<std::uint8_t>(std::clamp(static_cast<int>(sum), 0, 255));
            }
        }
    };
    // Rows first, then columns, over the same plane.
    pass(height, width, [&](int row, int i) -> std::uint8_t& { return values[static_cast<size_t>(row * width + i)]; });
    pass(width, height,
         [&](int column, int i) -> std::uint8_t& { return values[static_cast<size_t>(i * width + column)]; });
}

void DrawTextWithGlow(TBitmap& bitmap, const std::string& text, RECT r, TsGlowCache& cache, TColor glowColor,
                      int glowSize, int contourFlags, UINT format) {
    if (bitmap.PixelFormat() != pf32bit || IsRectEmpty(r)) return;
    // The margin d around r lets the blur spread outside the text box; a negative glow size counts
    // as 0.
    int d = std::max(glowSize, 0) + 4;
    int width = RectWidth(r) + 2 * d, height = RectHeight(r) + 2 * d;
    // The text, font key, glow size, contour flags, format and plane size all go into the key, so
    // any change of one rebuilds the plane.
    std::string key = text + '\n' + FontKey(bitmap.Canvas().Font()) + '\n' + std::to_string(glowSize) + '/' +
                      std::to_string(contourFlags) + '/' + std::to_string(format) + '/' + std::to_string(width) + 'x' +
                      std::to_string(height);
    if (cache.Key != key || cache.Width != width || cache.Height != height) {
        TFont& font = bitmap.Canvas().Font();
        auto ink = NewPf32Bitmap(width, height);
        TCanvas& canvas = ink->Canvas();
        canvas.Brush().SetColor(clWhite);
        // A white ground with black text, so the grey mean is 255 where there is no ink and lower
        // under it.
        canvas.FillRect(RECT{0, 0, width, height});
        canvas.Font().Assign(font);
        HDC dc = canvas.Handle();
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, 0);
        const POINT shifts[5] = {{0, 0}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}};
        for (int i = 0; i < 5; ++i) {
            // Entry 0, the unshifted text, is always drawn; bits 0 to 3 of contourFlags add the
            // copies shifted left, up, right and down.
            if (i > 0 && !(contourFlags & (1 << (i - 1)))) continue;
            RECT box{d + shifts[i].x, d + shifts[i].y, d + RectWidth(r) + shifts[i].x, d + RectHeight(r) + shifts[i].y};
            DrawText(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
        }
        cache.Values.assign(static_cast<size_t>(width) * height, 255);
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(ink->ScanLine(y));
            for (int x = 0; x < width; ++x) {
                std::uint32_t p = row[x];
                cache.Values[static_cast<size_t>(y * width + x)] =
                    static_cast<std::uint8_t>(((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) / 3);
            }
        }
        // The blur radius is the glow size, so a glow size below 1 keeps the plane sharp.
        BlurGreyPlane(cache.Values, width, height, glowSize);
        cache.Width = width;
        cache.Height = height;
        cache.Key = key;
        // Counts the rebuilds of the plane.
        ++cache.Renders;
    }
    std::uint32_t c = static_cast<std::uint32_t>(ExchangeRedBlue(static_cast<TColor>(ColorToRGB(glowColor))));
    for (int y = 0; y < height; ++y) {
        int ty = r.top + y - d;
        // Plane rows and columns that fall outside the bitmap are skipped, as are pixels of value
        // 255, which carry no glow.
        if (ty < 0 || ty >= bitmap.Height()) continue;
        auto* target = reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(ty));
        for (int x = 0; x < width; ++x) {
            int tx = r.left + x - d;
            int v = cache.Values[static_cast<size_t>(y * width + x)];
            if (tx < 0 || tx >= bitmap.Width() || v == 255) continue;
            std::uint32_t t = target[tx], out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                int cv = static_cast<int>((c >> (8 * ch)) & 0xFF), tv = static_cast<int>((t >> (8 * ch)) & 0xFF);
                // Each channel moves from the glow colour at v 0 to the target at v 255: colour
                // 200, target 100, v 51 gives 200 - 100 x 51 / 255 = 180.
                out |= static_cast<std::uint32_t>(cv + (tv - cv) * v / 255) << (8 * ch);
            }
            int a = static_cast<int>(t >> 24);
            // Alpha rises toward 255 by the glow's strength: a = 128 with v = 128 gives 128 + 127
            // x 127 / 255 = 191, and v = 0 makes any alpha 255.
            a += (255 - v) * (255 - a) / 255;
            target[tx] = out | static_cast<std::uint32_t>(a) << 24;
        }
    }
}

std::string FitTextWithEllipsis(TCanvas& canvas, const std::string& text, int maxWidth) {
    // A width of 0 or less gives an empty string; text that already fits comes back unchanged.
    std::string result = maxWidth > 0 ? text : std::string();
    if (result.empty() || canvas.TextWidth(result) <= maxWidth) return result;
    while (!result.empty()) {
        // Characters are taken off the end until the rest plus "..." fits: "Hello" with room only
        // for "Hel..." loses o, then l. If nothing fits, the result is empty, with no ellipsis.
        if (canvas.TextWidth(result + "...") <= maxWidth) return result + "...";
        // One whole character: its continuation bytes, then its lead byte.
        while (!result.empty() && (static_cast<unsigned char>(result.back()) & 0xC0) == 0x80) result.pop_back();
        if (!result.empty()) result.pop_back();
    }
    return result;
}

void AssignFontIfDifferent(TFont& target, const TFont& source) {
    // Nine properties are compared; when all match, the target is left as it is.
    const bool same = target.Name() == source.Name() && target.Height() == source.Height() &&
                      target.Color() == source.Color() && target.Style() == source.Style() &&
                      target.Charset() == source.Charset() && target.Pitch() == source.Pitch() &&
                      target.Orientation() == source.Orientation() && target.Quality() == source.Quality() &&
                      target.PixelsPerInch() == source.PixelsPerInch();
    if (!same) target.Assign(source);
}

int DrawTextOnDC(HDC dc, const std::string& text, RECT r, UINT format) {
    return DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

SIZE DCTextExtent(HDC dc, const std::string& text) {
    SIZE size{0, 0};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

namespace {

constexpr std::uint32_t kNoContourColour = 0xFFFFFFFFu;

// Left, up, right, down: the contour copies and where each goes.
struct ContourCopy {
    // A member pointer to the TsGenState field that holds this copy's colour.
    std::uint32_t TsGenState::*colour;
    int dx, dy;
};
constexpr ContourCopy kContourCopies[4] = {{&TsGenState::TCLeft, -1, 0},
                                           {&TsGenState::TCTop, 0, -1},
                                           {&TsGenState::TCRight, 1, 0},
                                           {&TsGenState::TCBottom, 0, 1}};

template <class Tint>
void DrawInColours(HDC dc, const std::string& text, RECT r, UINT format, const TsGenState& state, Tint tint) {
    for (const ContourCopy& copy : kContourCopies) {
        // A side whose colour is kNoContourColour gets no copy.
        const std::uint32_t colour = state.*copy.colour;
        if (colour == kNoContourColour) continue;
        // Each colour goes through tint before it is turned to RGB, so the contour and main
        // colours take the same adjustment.
        SetTextColor(dc, ColorToRGB(tint(static_cast<TColor>(colour))));
        DrawTextOnDC(dc, text, RECT{r.left + copy.dx, r.top + copy.dy, r.right + copy.dx, r.bottom + copy.dy}, format);
    }
    // The main text is drawn last, over its contour copies.
    SetTextColor(dc, ColorToRGB(tint(static_cast<TColor>(state.FontColor))));
    DrawTextOnDC(dc, text, r, format);
}

// SaveDC for one scope; the canvas's own objects are selected again after RestoreDC.
class SavedCanvasState {
public:
    // saved_ is the level SaveDC returns; RestoreDC in the destructor undoes the clip, text colour
    // and background mode set within the scope.
    explicit SavedCanvasState(TCanvas& canvas) : dc_(canvas.Handle()), saved_(SaveDC(dc_)) {}
    ~SavedCanvasState() { RestoreDC(dc_, saved_); }
    SavedCanvasState(const SavedCanvasState&) = delete;
    SavedCanvasState& operator=(const SavedCanvasState&) = delete;
    HDC Handle() const { return dc_; }

private:
    HDC dc_;
    int saved_;
};

// The section whose colours a control's text takes.
int TextSectionIndex(TsCommonData& data, TsSkinManager& manager, int state) {
    const int own = data.SectionIndex;
    TControl* host = data.HostControl;
    if (host == nullptr) return own;
    // The section is replaced only for a control that takes its parent's look, uses its parent's
    // font and has a parent, and only when the section's transparency for the state is above 0;
    // then FindFontSectionIndex picks the section.
    const bool takesParentLook = data.ControlKind == 32 || data.ControlKind == 33 || data.ControlKind == 74 ||
                                 ClassCast<TWinControl>(host) == nullptr;
    if (!takesParentLook || !host->ParentFont() || host->Parent() == nullptr) return own;
    const TsGeneralData& section = manager.Tables().Sections[static_cast<size_t>(own)];
    const int transparency = state == 0 ? section.Transparency : section.HotTransparency;
    return transparency > 0 ? FindFontSectionIndex(host, own, &manager, state) : own;
}

}  // namespace

void DrawSectionText(TCanvas& canvas, const std::string& text, bool enabled, RECT r, UINT format, int sectionIndex,
                     bool hot, TsSkinManager* manager) {
    // A section index means nothing without the manager whose tables it indexes.
    if (text.empty() || manager == nullptr || !IsValidSectionIndex(manager->Tables(), sectionIndex)) return;
    // A disabled text gets neither contour nor state colours: one pass in the section's font
    // colour mixed with its Color by 0.4.
    const TsGeneralData& section = manager->Tables().Sections[static_cast<size_t>(sectionIndex)];
    HDC dc = canvas.Handle();
    SetBkMode(dc, TRANSPARENT);
    auto asIs = [](TColor c) { return c; };
    if (enabled) {
        DrawInColours(dc, text, r, format, section.StateProps[hot ? 1 : 0], asIs);
        return;
    }
    SetTextColor(dc, ColorToRGB(MixColorsByFactor(static_cast<TColor>(section.FontColor),
                                                  static_cast<TColor>(section.Color), 0.4)));
    DrawTextOnDC(dc, text, r, format);
}

void DrawControlText(TCanvas& canvas, const std::string& text, bool enabled, RECT r, UINT format, TsCommonData& data,
                     bool hot) {
    TsSkinManager* manager = data.GetSkinManager();
    // A hot web button's text is drawn underlined.
    if (hot && manager != nullptr && data.SectionIndex >= 0 &&
        data.SectionIndex == manager->ConstData().WebButtonSection)
        canvas.Font().SetStyle(canvas.Font().Style() | fsUnderline);
    SavedCanvasState saved(canvas);
    HDC dc = saved.Handle();
    // Text drawn below is clipped to r until the saved state is restored.
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    canvas.Brush().SetStyle(bsClear);
    SetBkMode(dc, TRANSPARENT);

    // Unskinned controls, and controls with their own font, draw in the canvas's text colour; when
    // disabled, a highlight copy offset by one pixel goes under the shadow-coloured text, giving
    // an engraved look.
    if (!data.IsSkinned() || data.CustomFont()) {
        if (enabled) {
            DrawTextOnDC(dc, text, r, format);
            return;
        }
        SetTextColor(dc, ColorToRGB(clBtnHighlight));
        DrawTextOnDC(dc, text, RECT{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1}, format);
        SetTextColor(dc, ColorToRGB(clBtnShadow));
        DrawTextOnDC(dc, text, r, format);
        return;
    }
    const int state = hot ? 1 : 0;
    const int sectionIndex = TextSectionIndex(data, *manager, state);
    // A section that is not valid for the manager's tables leaves plain text in the current
    // colour.
    if (!IsValidSectionIndex(manager->Tables(), sectionIndex)) {
        DrawTextOnDC(dc, text, r, format);
        return;
    }
    const TsGeneralData& section = manager->Tables().Sections[static_cast<size_t>(sectionIndex)];
    const TsGenState& look = section.StateProps[static_cast<size_t>(state)];
    // Every skin colour used below passes through the control's hue offset and then its
    // saturation.
    auto tint = [&data](TColor c) { return AdjustColorSaturation(ShiftColorHue(data.HUEOffset, c), data.Saturation); };
    // The glow goes onto the cache bitmap before any text, with contour flags 15, so all four
    // shifted copies add to it.
    if (data.CacheBitmap != nullptr && look.GlowSize != 0) {
        TsGlowCache glow;
        DrawTextWithGlow(*data.CacheBitmap, text, r, glow, tint(static_cast<TColor>(look.GlowColor)), look.GlowSize, 15,
                         format);
    }
    // Disabled skinned text mixes the section's font colour with the manager's global colour by
    // 0.4 and is tinted like the rest.
    if (!enabled) {
        SetTextColor(dc, ColorToRGB(tint(MixColorsByFactor(static_cast<TColor>(section.FontColor),
                                                           manager->GetGlobalColor(), 0.4))));
        DrawTextOnDC(dc, text, r, format);
        return;
    }
    // DT_NOCLIP lets the text run past r, but the clip region set above still bounds it.
    DrawInColours(dc, text, r, format | DT_NOCLIP, look, tint);
}

}  // namespace parch
