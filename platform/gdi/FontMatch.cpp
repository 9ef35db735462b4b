/*
 * Turns a Windows family name, a LOGFONT weight and an italic flag into an installed font file
 * through fontconfig. Match rewrites the name through the alias table, then MatchFamily completes
 * a pattern with weight, slant and substitutions and reads the best match's path, face index,
 * family and any need for synthetic bold or italic. When that face lacks the family asked for,
 * Match tries the fixed default family once more. MatchCovering instead asks for a face holding
 * one character, and both load the fontconfig handle through Configured first.
 */
#include "platform/gdi/FontMatch.h"

#include <fontconfig/fontconfig.h>

#include <array>
#include <cctype>

#include "platform/os/FontFamilies.h"

namespace parch {

namespace {

// Compares byte by byte, ignoring ASCII case; the unsigned char cast keeps UTF-8 bytes above 0x7F
// from reaching tolower as negative values, which is undefined.
bool SameAsciiText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

constexpr const char* kDefaultFamily = "Liberation Sans";

struct FamilyAlias {
    const char* windowsName;
    const char* family;
};

// Liberation shares the advance widths of Arial, Times New Roman and Courier New; the GUI
// faces of Windows (MS Sans Serif, Tahoma, Segoe UI) have no free twin and take the sans face
// closest in proportions. Verdana and DejaVu Sans share their ancestry in Bitstream Vera.
constexpr std::array kAliases = {
    FamilyAlias{"Arial", "Liberation Sans"},
    FamilyAlias{"Helvetica", "Liberation Sans"},
    FamilyAlias{"MS Sans Serif", "Liberation Sans"},
    FamilyAlias{"Microsoft Sans Serif", "Liberation Sans"},
    FamilyAlias{"MS Shell Dlg", "Liberation Sans"},
    FamilyAlias{"MS Shell Dlg 2", "Liberation Sans"},
    FamilyAlias{"Tahoma", "Liberation Sans"},
    FamilyAlias{"Segoe UI", "Liberation Sans"},
    FamilyAlias{"System", "Liberation Sans"},
    FamilyAlias{"Arial Narrow", "Nimbus Sans Narrow"},
    FamilyAlias{"Verdana", "DejaVu Sans"},
    FamilyAlias{"Times New Roman", "Liberation Serif"},
    FamilyAlias{"Times", "Liberation Serif"},
    FamilyAlias{"MS Serif", "Liberation Serif"},
    FamilyAlias{"Courier New", "Liberation Mono"},
    FamilyAlias{"Courier", "Liberation Mono"},
    FamilyAlias{"Lucida Console", "Liberation Mono"},
    FamilyAlias{"Consolas", "Liberation Mono"},
    FamilyAlias{"Fixedsys", "Liberation Mono"},
    FamilyAlias{"Terminal", "Liberation Mono"},
    FamilyAlias{"Symbol", "Standard Symbols PS"},
    FamilyAlias{"Book Antiqua", "P052"},
    FamilyAlias{"Palatino Linotype", "P052"},
    FamilyAlias{"Century Schoolbook", "C059"},
    FamilyAlias{"Bookman Old Style", "URW Bookman"},
};

// Clamps a LOGFONT weight into the OpenType range before converting it to fontconfig's scale: 0
// (FW_DONTCARE) and negatives become 400, so they ask for the regular weight, and 1200 becomes
// 1000.
int FontconfigWeight(int logfontWeight) {
    const int weight = logfontWeight <= 0 ? 400 : (logfontWeight > 1000 ? 1000 : logfontWeight);
    return FcWeightFromOpenType(weight);
}

// Asks for the weight and slant given, in a scalable face, with fontconfig's substitutions.
void CompletePattern(FcConfig* config, FcPattern* pattern, int weight, bool italic) {
    FcPatternAddInteger(pattern, FC_WEIGHT, FontconfigWeight(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The substitutions run after weight and slant are added, so the configuration's rules and
    // defaults see the whole request before FcFontMatch ranks faces.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
}

// Copies the first value into a std::string, as the pointer fontconfig hands out lives only as
// long as the pattern, which callers destroy right after reading; a missing value gives an empty
// string.
std::string PatternString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

int PatternInteger(FcPattern* pattern, const char* object, int fallback) {
    int value = 0;
    return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

}  // namespace

std::string MetricCompatibleFamily(std::string_view windowsFamily) {
    // Matched case-insensitively, so "arial" and "ARIAL" both give "Liberation Sans"; the first
    // alias whose Windows name matches wins.
    if (windowsFamily.empty() || SameAsciiText(windowsFamily, "Default")) return kDefaultFamily;
    for (const auto& alias : kAliases) {
        if (SameAsciiText(windowsFamily, alias.windowsName)) return alias.family;
    }
    return std::string(windowsFamily);
}

struct FontMatcher::Config {
    FcConfig* handle = nullptr;
    ~Config() {
        if (handle) FcConfigDestroy(handle);
    }
};

FontMatcher::FontMatcher() : config_(std::make_unique<Config>()) {}
FontMatcher::~FontMatcher() = default;

bool FontMatcher::Configured() {
    // Loaded lazily; a null answer leaves the handle null, so the next call tries again.
    if (!config_->handle) config_->handle = SharedFontConfiguration();
    return config_->handle != nullptr;
}

FontFile FontMatcher::Match(std::string_view windowsFamily, int weight, bool italic) {
    if (!Configured()) return {};
    const std::string family = MetricCompatibleFamily(windowsFamily);
    bool named = false;
    FontFile found = MatchFamily(family, weight, italic, named);
    // fontconfig answers an unknown family with whatever it ranks first; a fixed default keeps
    // unknown names on the same face whatever else is installed.
    if (!found.path.empty() && !named && family != kDefaultFamily) {
        // Example: "Wingdings" has no alias and passes unchanged; if fontconfig answers with a
        // face of another family, named is false and the default is tried, replacing the first
        // answer only when that face really carries the default family.
        FontFile fallback = MatchFamily(kDefaultFamily, weight, italic, named);
        if (!fallback.path.empty() && named) return fallback;
    }
    return found;
}

FontFile FontMatcher::MatchFamily(const std::string& family, int weight, bool italic, bool& named) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return {};
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    CompletePattern(config_->handle, pattern, weight, italic);

    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config_->handle, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return {};

    FontFile file;
    file.path = PatternString(match, FC_FILE);
    file.faceIndex = PatternInteger(match, FC_INDEX, 0);
    file.family = PatternString(match, FC_FAMILY);
    // A face may carry several family names ("DejaVu Sans" and "DejaVu Sans Light").
    named = false;
    FcChar8* name = nullptr;
    for (int i = 0; !named && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        named = SameAsciiText(reinterpret_cast<const char*>(name), family);
    const int foundWeight = PatternInteger(match, FC_WEIGHT, FC_WEIGHT_REGULAR);
    const int foundSlant = PatternInteger(match, FC_SLANT, FC_SLANT_ROMAN);
    // Compares two scales: weight is the LOGFONT value, foundWeight fontconfig's. Asking 700 and
    // finding a regular face (below FC_WEIGHT_DEMIBOLD) sets synthesizeBold; asking 0 never does.
    file.synthesizeBold = weight >= 600 && foundWeight < FC_WEIGHT_DEMIBOLD;
    // Only an upright face calls for slanting; an oblique face already counts as slanted.
    file.synthesizeItalic = italic && foundSlant == FC_SLANT_ROMAN;
    FcPatternDestroy(match);
    return file;
}

}  // namespace parch

namespace parch {

FontFile FontMatcher::MatchCovering(char32_t character, int weight, bool italic) {
    if (!Configured()) return {};
    FcCharSet* wanted = FcCharSetCreate();
    FcPattern* pattern = FcPatternCreate();
    FontFile file;
    // If either object fails to allocate, or the character cannot be added, file stays empty and
    // control falls through to the cleanup.
    if (wanted && pattern && FcCharSetAddChar(wanted, character)) {
        // fontconfig ranks covering the characters above the family, weight and slant.
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        CompletePattern(config_->handle, pattern, weight, italic);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config_->handle, pattern, &result)) {
            FcCharSet* held = nullptr;
            // FcFontMatch still answers with its best face when none covers the character, so
            // coverage is checked on the result before its file is taken.
            if (FcPatternGetCharSet(match, FC_CHARSET, 0, &held) == FcResultMatch && held &&
                FcCharSetHasChar(held, character)) {
                file.path = PatternString(match, FC_FILE);
                file.faceIndex = PatternInteger(match, FC_INDEX, 0);
                file.family = PatternString(match, FC_FAMILY);
            }
            FcPatternDestroy(match);
        }
    }
    // Both objects are freed on every path, including when the other one failed to allocate.
    if (pattern) FcPatternDestroy(pattern);
    if (wanted) FcCharSetDestroy(wanted);
    return file;
}

}  // namespace parch
