/*
 * Lists the system's font families and loads four technology pictures, each gathered on first use
 * and kept in a function-local static until the program ends. EnumerateFontFamilies passes the
 * list to the system's enumerator. Its callback CollectFamily hands each family to AddFontFamily,
 * which drops repeated names and classifies the type flags through FontTechnologyOf. The pictures
 * come from embedded resources named after the technologies.
 */
#include "skin/controls/acFontList.h"

#include <cstring>
#include <optional>

#include "base/Streams.h"
#include "base/SysUtils.h"
#include "framework/graphics/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/FontEnumeration.h"
#include "platform/win/Painting.h"
#include "resources/EmbeddedResources.h"

namespace parch {

namespace fontlist_detail {

// Resource names in TFontTechnology order, so a technology value indexes them: ftDevice (0) gives
// "PS" and ftRaster (2) gives "RASTER".
constexpr std::array<const char*, 4> kTechnologyGlyphs = {"PS", "TTF", "RASTER", "UNKNOWN"};

// Enumeration callback; data carries the TFontsArray whose address EnumerateFontFamilies passes as
// the LPARAM.
int CollectFamily(const LOGFONT* font, const TEXTMETRIC*, DWORD fontType, LPARAM data) {
    AddFontFamily(*reinterpret_cast<TFontsArray*>(data), *font, fontType);
    return 1;  // every family is wanted
}

// A missing resource leaves an empty bitmap, so the result is never null.
std::unique_ptr<TBitmap> LoadGlyph(const char* name) {
    auto bitmap = std::make_unique<TBitmap>();
    if (std::optional<std::string> bytes = ReadEmbeddedResource(name)) {
        TStringStream stream(std::move(*bytes));
        bitmap->LoadFromStream(stream);
    }
    return bitmap;
}

struct FontGlyphs {
    FontGlyphs() {
        for (size_t i = 0; i < kTechnologyGlyphs.size(); ++i) pictures[i] = LoadGlyph(kTechnologyGlyphs[i]);
    }
    std::array<std::unique_ptr<TBitmap>, 4> pictures;
};

}  // namespace fontlist_detail

using namespace fontlist_detail;

// Only exact values match; a value with two type bits set falls to ftOther.
std::uint8_t FontTechnologyOf(DWORD fontType) {
    switch (fontType) {
        case RASTER_FONTTYPE: return ftRaster;
        case DEVICE_FONTTYPE: return ftDevice;
        case TRUETYPE_FONTTYPE: return ftTrueType;
        default: return ftOther;
    }
}

void AddFontFamily(TFontsArray& fonts, const LOGFONT& font, DWORD fontType) {
    std::string name(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
    // An empty face name is kept only when it would be the first entry.
    if (name.empty() && !fonts.empty()) return;
    for (const TFontClass& listed : fonts)
        if (SameText(listed.Name, name)) return;
    fonts.push_back(TFontClass{std::move(name), FontTechnologyOf(fontType)});
}

TFontsArray EnumerateFontFamilies() {
    TFontsArray fonts;
    // The screen's context; without a display, a memory context lists the same fonts.
    if (HDC screen = GetDC(nullptr)) {
        EnumFontFamilies(screen, nullptr, &CollectFamily, reinterpret_cast<LPARAM>(&fonts));
        ReleaseDC(nullptr, screen);
    } else if (HDC memory = CreateCompatibleDC(nullptr)) {
        EnumFontFamilies(memory, nullptr, &CollectFamily, reinterpret_cast<LPARAM>(&fonts));
        DeleteDC(memory);
    }
    return fonts;
}

const TFontsArray& InstalledFontFamilies() {
    // Built on the first call; later calls return the same list, so fonts installed afterwards are
    // not seen.
    static const TFontsArray fonts = EnumerateFontFamilies();
    return fonts;
}

TBitmap* FontTechnologyGlyph(int technology) {
    static const FontGlyphs glyphs;
    // Guards the index: 4 or -1 gives nullptr.
    if (technology < 0 || technology >= static_cast<int>(glyphs.pictures.size())) return nullptr;
    return glyphs.pictures[static_cast<size_t>(technology)].get();
}

}  // namespace parch
