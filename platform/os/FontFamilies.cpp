/*
 * Lists installed font families for a character set and picks a preferred family for one, using
 * fontconfig loaded at run time from its shared library. Fontconfig() loads every function once
 * and keeps them only if all are found, so each user tests Complete() or checks for a null result.
 * SharedFontConfiguration hands out new references to one configuration that is read on first use.
 * Each caller holds its reference in a unique_ptr with ConfigDeleter, so it is dropped on every
 * return path.
 */
#include "platform/os/FontFamilies.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "platform/os/SharedLibrary.h"

namespace parch {
namespace {

// What a character set selects: every font, the symbol fonts, or the fonts of a language.
struct Selection {
    bool Everything = false;
    bool Symbol = false;
    const char* Language = nullptr;
};

// Unknown character sets give nothing, which makes both public functions return empty.
std::optional<Selection> SelectionFor(std::uint8_t charset) {
    switch (charset) {
        case DEFAULT_CHARSET:
        case MAC_CHARSET:
        // These sets name no script of their own, so every font counts for them.
        case OEM_CHARSET: return Selection{.Everything = true};
        case SYMBOL_CHARSET: return Selection{.Symbol = true};
        case ANSI_CHARSET: return Selection{.Language = "en"};
        case SHIFTJIS_CHARSET: return Selection{.Language = "ja"};
        case HANGEUL_CHARSET:
        case JOHAB_CHARSET: return Selection{.Language = "ko"};
        case GB2312_CHARSET: return Selection{.Language = "zh-cn"};
        case CHINESEBIG5_CHARSET: return Selection{.Language = "zh-tw"};
        case GREEK_CHARSET: return Selection{.Language = "el"};
        case TURKISH_CHARSET: return Selection{.Language = "tr"};
        case VIETNAMESE_CHARSET: return Selection{.Language = "vi"};
        case HEBREW_CHARSET: return Selection{.Language = "he"};
        case ARABIC_CHARSET: return Selection{.Language = "ar"};
        case BALTIC_CHARSET: return Selection{.Language = "lt"};
        case RUSSIAN_CHARSET: return Selection{.Language = "ru"};
        case THAI_CHARSET: return Selection{.Language = "th"};
        case EASTEUROPE_CHARSET: return Selection{.Language = "pl"};
        default: return std::nullopt;
    }
}

// Windows family names that documents ask for, and the metric-compatible families that stand
// in for them.
struct WindowsName {
    std::string_view Windows;
    std::string_view Compatible[3];
};
// Each row is a Windows family and up to three families that stand in for it; an unused slot is
// left empty.
constexpr WindowsName kWindowsNames[] = {
    {"Arial", {"Liberation Sans", "Arimo", "Nimbus Sans"}},
    {"Arial Narrow", {"Liberation Sans Narrow", "Nimbus Sans Narrow", {}}},
    {"Times New Roman", {"Liberation Serif", "Tinos", "Nimbus Roman"}},
    {"Courier New", {"Liberation Mono", "Cousine", "Nimbus Mono PS"}},
};

std::string_view WindowsNameFor(std::string_view family) {
    for (const WindowsName& name : kWindowsNames)
        for (std::string_view compatible : name.Compatible)
            if (family == compatible) return name.Windows;
    return {};
}

// fontconfig, loaded when fonts are first listed; every member nullptr when it cannot be.
struct FontconfigFunctions {
    decltype(&FcInitLoadConfigAndFonts) InitLoadConfigAndFonts = nullptr;
    decltype(&FcConfigReference) ConfigReference = nullptr;
    decltype(&FcConfigDestroy) ConfigDestroy = nullptr;
    decltype(&FcPatternCreate) PatternCreate = nullptr;
    decltype(&FcPatternDestroy) PatternDestroy = nullptr;
    decltype(&FcObjectSetBuild) ObjectSetBuild = nullptr;
    decltype(&FcObjectSetDestroy) ObjectSetDestroy = nullptr;
    decltype(&FcFontList) FontList = nullptr;
    decltype(&FcFontSetDestroy) FontSetDestroy = nullptr;
    decltype(&FcPatternGetString) PatternGetString = nullptr;
    decltype(&FcPatternGetBool) PatternGetBool = nullptr;
    decltype(&FcPatternGetLangSet) PatternGetLangSet = nullptr;
    decltype(&FcLangSetHasLang) LangSetHasLang = nullptr;
    decltype(&FcPatternAddString) PatternAddString = nullptr;
    decltype(&FcConfigSubstitute) ConfigSubstitute = nullptr;
    decltype(&FcDefaultSubstitute) DefaultSubstitute = nullptr;
    decltype(&FcFontMatch) FontMatch = nullptr;

    bool Complete() const {
        return InitLoadConfigAndFonts && ConfigReference && ConfigDestroy && PatternCreate && PatternDestroy &&
               ObjectSetBuild && ObjectSetDestroy && FontList && FontSetDestroy && PatternGetString && PatternGetBool &&
               PatternGetLangSet && LangSetHasLang && PatternAddString && ConfigSubstitute && DefaultSubstitute &&
               FontMatch;
    }
};

FontconfigFunctions LoadFontconfig() {
    FontconfigFunctions f;
    void* library = OpenSharedLibrary("libfontconfig.so.1");
    if (!library) return f;
// Expands, for example, to f.FontList = SharedLibraryFunction<decltype(FcFontList)>(library,
// "FcFontList"), so each member and its symbol come from one word.
#define PARCH_FONTCONFIG(name) f.name = SharedLibraryFunction<decltype(Fc##name)>(library, "Fc" #name)
    PARCH_FONTCONFIG(InitLoadConfigAndFonts);
    PARCH_FONTCONFIG(ConfigReference);
    PARCH_FONTCONFIG(ConfigDestroy);
    PARCH_FONTCONFIG(PatternCreate);
    PARCH_FONTCONFIG(PatternDestroy);
    PARCH_FONTCONFIG(ObjectSetBuild);
    PARCH_FONTCONFIG(ObjectSetDestroy);
    PARCH_FONTCONFIG(FontList);
    PARCH_FONTCONFIG(FontSetDestroy);
    PARCH_FONTCONFIG(PatternGetString);
    PARCH_FONTCONFIG(PatternGetBool);
    PARCH_FONTCONFIG(PatternGetLangSet);
    PARCH_FONTCONFIG(LangSetHasLang);
    PARCH_FONTCONFIG(PatternAddString);
    PARCH_FONTCONFIG(ConfigSubstitute);
    PARCH_FONTCONFIG(DefaultSubstitute);
    PARCH_FONTCONFIG(FontMatch);
#undef PARCH_FONTCONFIG
    // All or nothing: if even one symbol is missing, every member stays nullptr, so callers need
    // only test Complete().
    return f.Complete() ? f : FontconfigFunctions{};
}

const FontconfigFunctions& Fontconfig() {
    // A function-local static, loaded on the first call; C++ makes that first initialization safe
    // when threads race to it.
    static const FontconfigFunctions functions = LoadFontconfig();
    return functions;
}

// The configuration every font lookup of the process shares, read on its first use and released
// when the process ends, so nothing of it outlives the program (fontconfig's own default
// configuration would stay allocated to the end).
class SharedConfiguration {
public:
    // Holds one reference of its own, which the destructor drops when static objects are destroyed
    // at exit. It is nullptr when fontconfig could not be loaded.
    SharedConfiguration() : config_(Fontconfig().Complete() ? Fontconfig().InitLoadConfigAndFonts() : nullptr) {}
    ~SharedConfiguration() {
        if (config_) Fontconfig().ConfigDestroy(config_);
    }
    SharedConfiguration(const SharedConfiguration&) = delete;
    SharedConfiguration& operator=(const SharedConfiguration&) = delete;

    // Each call returns a reference that the caller must release with ConfigDestroy.
    FcConfig* NewReference() const { return config_ ? Fontconfig().ConfigReference(config_) : nullptr; }

private:
    FcConfig* config_;
};

// The deleters call through the loaded table. unique_ptr never calls them on nullptr, and non-null
// objects only come from that same table.
struct PatternDeleter {
    void operator()(FcPattern* p) const { Fontconfig().PatternDestroy(p); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* s) const { Fontconfig().ObjectSetDestroy(s); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { Fontconfig().FontSetDestroy(s); }
};
struct ConfigDeleter {
    void operator()(FcConfig* c) const { Fontconfig().ConfigDestroy(c); }
};

// The family name in English when the font has one, else its first.
std::optional<std::string> EnglishFamily(FcPattern* font) {
    FcChar8* family = nullptr;
    FcChar8* language = nullptr;
    // FC_FAMILY and FC_FAMILYLANG are indexed in parallel: families ["X", "Y"] with languages
    // ["ja", "en"] give "Y". The strings are copied because they point into the pattern.
    for (int i = 0; Fontconfig().PatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        if (Fontconfig().PatternGetString(font, FC_FAMILYLANG, i, &language) == FcResultMatch &&
            std::string_view(reinterpret_cast<char*>(language)) == "en")
            return std::string(reinterpret_cast<char*>(family));
    if (Fontconfig().PatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch) return std::nullopt;
    return std::string(reinterpret_cast<char*>(family));
}

bool Covers(FcPattern* font, const Selection& selection) {
    if (selection.Everything) return true;
    if (selection.Symbol) {
        FcBool symbol = FcFalse;
        // A font without the FC_SYMBOL property counts as not a symbol font.
        return Fontconfig().PatternGetBool(font, FC_SYMBOL, 0, &symbol) == FcResultMatch && symbol;
    }
    FcLangSet* languages = nullptr;
    if (Fontconfig().PatternGetLangSet(font, FC_LANG, 0, &languages) != FcResultMatch) return false;
    // FcLangEqual needs both language and territory to agree, so for "zh-cn" a font listing only
    // "zh-tw" is left out.
    return Fontconfig().LangSetHasLang(languages, reinterpret_cast<const FcChar8*>(selection.Language)) == FcLangEqual;
}

}  // namespace

std::vector<std::string> InstalledFontFamilies(std::uint8_t charset) {
    std::optional<Selection> selection = SelectionFor(charset);
    if (!selection) return {};
    std::unique_ptr<FcConfig, ConfigDeleter> config(SharedFontConfiguration());
    if (!config) return {};
    // An empty pattern lists every font. The object set fetches only the four properties that
    // Covers and EnglishFamily read.
    std::unique_ptr<FcPattern, PatternDeleter> pattern(Fontconfig().PatternCreate());
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
        Fontconfig().ObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_LANG, FC_SYMBOL, nullptr));
    std::unique_ptr<FcFontSet, FontSetDeleter> fonts(Fontconfig().FontList(config.get(), pattern.get(), objects.get()));
    std::vector<std::string> families;
    if (!fonts) return families;
    std::set<std::string, std::less<>> seen;
    // Keeps fontconfig's order while dropping repeats, since many fonts share a family.
    auto add = [&](std::string_view family) {
        if (seen.emplace(family).second) families.emplace_back(family);
    };
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        if (!Covers(font, *selection)) continue;
        std::optional<std::string> family = EnglishFamily(font);
        if (!family) continue;
        add(*family);
        if (std::string_view windows = WindowsNameFor(*family); !windows.empty()) add(windows);
    }
    return families;
}

std::string PreferredFontFamily(std::uint8_t charset) {
    std::optional<Selection> selection = SelectionFor(charset);
    // Only language selections have a preferred family; the everything and symbol selections give
    // an empty text.
    if (!selection || !selection->Language) return {};
    std::unique_ptr<FcConfig, ConfigDeleter> config(SharedFontConfiguration());
    if (!config) return {};
    std::unique_ptr<FcPattern, PatternDeleter> pattern(Fontconfig().PatternCreate());
    Fontconfig().PatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(selection->Language));
    // The configuration's substitutions and then the defaults fill in the pattern before it is
    // matched.
    Fontconfig().ConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
    Fontconfig().DefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, PatternDeleter> match(Fontconfig().FontMatch(config.get(), pattern.get(), &result));
    // fontconfig falls back to any font at all: only one of the language counts.
    if (!match || !Covers(match.get(), *selection)) return {};
    // Gives an empty text when the matched font has no family name.
    return EnglishFamily(match.get()).value_or(std::string());
}

FcConfig* SharedFontConfiguration() {
    // Created on the first call, so the configuration is read only when fonts are first looked up.
    static const SharedConfiguration shared;
    return shared.NewReference();
}

}  // namespace parch
