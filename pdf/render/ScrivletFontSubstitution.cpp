#include "pdf/render/ScrivletFontSubstitution.h"

#include <algorithm>
#include <array>

#include "pdf/core/ScrivletExtra.h"
#include "pdf/core/ScrivletFontConst.h"
#include "platform/os/FontFamilies.h"

namespace parch {

namespace {

struct FontSubstitutionRow {
    std::string_view Aliases;  // each alias followed by "*"
    TPDFStandardFontRow Row;
};

constexpr std::array kFontSubstitutionRows = {
    FontSubstitutionRow{"Courier*CourierNew*CourierNewPSMT*CourierNewPS*", {1, "CourierNew", 629, -157}},
    FontSubstitutionRow{"Courier-Bold*Courier,Bold*CourierNew-Bold*CourierNew,Bold*CourierNewPS,BoldMT*"
                        "CourierNewPS,Bold*CourierNewPS,BoldMT,Bold*",
                        {2, "CourierNew,Bold", 626, -142}},
    FontSubstitutionRow{"Courier-BoldOblique*Courier,BoldItalic*CourierNew-BoldItalic*CourierNew,BoldItalic*"
                        "CourierNewPS-BoldItalicMT*",
                        {3, "CourierNew,BoldItalic", 626, -142}},
    FontSubstitutionRow{"Courier-Oblique*Courier,Italic*CourierNew-Italic*CourierNew,Italic*"
                        "CourierNewPS-ItalicMT*CourierNewPS,ItalicMT,Italic*",
                        {4, "CourierNew,Italic", 629, -157}},
    FontSubstitutionRow{"Helvetica*Arial*ArialMT*HelveticaNeue-Roman*HelveticaNeue-UltraLight*Arial,BoldMT,Bold*",
                        {5, "Arial", 718, -207}},
    FontSubstitutionRow{"Helvetica-Bold*Helvetica,Bold*Arial-Bold*Arial,Bold*Arial-BoldMT*HelveticaNeue,Bold*",
                        {6, "Arial,Bold", 718, -207}},
    FontSubstitutionRow{"Helvetica-BoldOblique*Helvetica-BoldItalic*Helvetica,BoldItalic*Arial-BoldItalic*"
                        "Arial,BoldItalic*Arial-BoldItalicMT*",
                        {7, "Arial,BoldItalic", 718, -207}},
    FontSubstitutionRow{"Helvetica-Oblique*Helvetica-Italic*Helvetica,Italic*Arial-Italic*Arial,Italic*Arial-ItalicMT*",
                        {8, "Arial,Italic", 718, -207}},
    FontSubstitutionRow{"Times-Roman*TimesNewRoman*TimesNewRomanPS*TimesNewRomanPSMT*",
                        {9, "TimesNewRoman", 683, -217}},
    FontSubstitutionRow{"Times-Bold*TimesNewRoman-Bold*TimesNewRoman,Bold*TimesNewRomanPS-Bold*"
                        "TimesNewRomanPS-BoldMT*TimesNewRomanPS,Bold*TimesNewRomanPS,BoldMT*",
                        {10, "TimesNewRoman,Bold", 676, -205}},
    FontSubstitutionRow{"Times-Italic*TimesNewRoman-Italic*TimesNewRoman,Italic*TimesNewRomanPS-Italic*"
                        "TimesNewRomanPS-ItalicMT*",
                        {11, "TimesNewRoman,Italic", 683, -205}},
    FontSubstitutionRow{"Times-BoldItalic*TimesNewRoman-BoldItalic*TimesNewRoman,BoldItalic*"
                        "TimesNewRomanPS-BoldItalic*TimesNewRomanPS-BoldItalicMT*",
                        {12, "TimesNewRoman,BoldItalic", 699, -205}},
    FontSubstitutionRow{"Symbol*", {13, "Symbol", 699, -205}},
    FontSubstitutionRow{"ZapfDingbats*", {14, "ZapfDingbats", 699, -205}},
};

// The name followed by "*" anywhere in the row's list, so that the tail of an alias ("Dingbats"
// of "ZapfDingbats") names its row too. An empty name is in every row, and would draw text as
// dingbats (the last row): it names none.
bool FontSubstitutionHasAlias(std::string_view aliases, std::string_view name) {
    if (name.empty()) return false;
    for (std::size_t at = aliases.find(name); at != std::string_view::npos; at = aliases.find(name, at + 1))
        if (at + name.size() < aliases.size() && aliases[at + name.size()] == '*') return true;
    return false;
}

bool FontSubstitutionEndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string FontSubstitutionReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    return StringReplaceA(text, from, to, rfReplaceAll);
}

std::string FontSubstitutionWithoutBlanks(std::string_view text) {
    std::string result;
    for (char c : text)
        if (c != ' ') result += c;
    return result;
}

bool FontSubstitutionIsSubsetTag(std::string_view name) {
    if (name.size() <= 7 || name[6] != '+') return false;
    return std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The PostScript name without "MT" marks and without a subset tag or anything after a "+".
std::string FontSubstitutionPlainName(std::string_view fontName) {
    std::string name(fontName);
    if (FontSubstitutionEndsWith(name, "MT")) name.resize(name.size() - 2);
    if (const std::size_t mt = name.find("MT-"); mt != std::string::npos) name.erase(mt, 3);

    if (FontSubstitutionIsSubsetTag(name)) name.erase(0, 7);
    if (const std::size_t plus = name.find('+'); plus != std::string::npos) name.resize(plus);
    return name;
}

// A plain PostScript name in "Family,Style" form.
std::string FontSubstitutionStyleName(std::string_view plainName) {
    std::string name = FontSubstitutionReplaceAll(plainName, "-Bold", ",Bold");
    name = FontSubstitutionReplaceAll(name, "-Italic", ",Italic");
    name = FontSubstitutionReplaceAll(name, "-Oblique", ",Italic");
    name = FontSubstitutionReplaceAll(name, "-BoldItalic", ",BoldItalic");
    name = FontSubstitutionReplaceAll(name, "-BoldOblique", ",BoldItalic");
    name = FontSubstitutionReplaceAll(name, ",Bold,Bold", ",Bold");
    return name;
}

// Takes a final style suffix off the name.
bool FontSubstitutionTakeSuffix(std::string& name, std::string_view suffix) {
    if (!FontSubstitutionEndsWith(name, suffix)) return false;
    name.resize(name.size() - suffix.size());
    return true;
}

// A name's family and the style its words give after it (after its first "," or else its
// first "-"), as in "Verdana-BoldOblique" or "Frutiger-LightItalic"; a name without such a
// separator has neither.
TPDFSubstitutedFont FontSubstitutionNamedStyle(std::string_view plainName) {
    std::size_t separator = plainName.find(',');
    if (separator == std::string_view::npos) separator = plainName.find('-');
    if (separator == std::string_view::npos) return {};
    const std::string_view words = plainName.substr(separator + 1);
    const auto has = [words](std::string_view word) { return words.find(word) != std::string_view::npos; };
    return {std::string(plainName.substr(0, separator)), has("Bold"), has("Italic") || has("Oblique")};
}

// The installed family that is the name (blanks aside), or that followed by "Italic" is; the
// end of `families` when none is.
std::vector<std::string>::const_iterator FontSubstitutionFindFamily(const std::vector<std::string>& families,
                                                                    std::string_view name, bool& italic) {
    for (auto family = families.begin(); family != families.end(); ++family) {
        const std::string compact = FontSubstitutionWithoutBlanks(*family);
        italic = false;
        if (*family == name || compact == name) return family;
        italic = true;
        if (*family + "Italic" == name || compact + "Italic" == name) return family;
    }
    return families.end();
}

}  // namespace

const TPDFStandardFontRow* FindStandardFontRow(std::string_view fontName) {
    const TPDFStandardFontRow* found = nullptr;
    for (const FontSubstitutionRow& row : kFontSubstitutionRows)
        if (FontSubstitutionHasAlias(row.Aliases, fontName)) found = &row.Row;
    return found;
}

const TPDFStandardFontRow* SubstitutedStandardRow(std::string_view fontName) {
    const std::string plain = FontSubstitutionPlainName(fontName);
    // The rows list standard names as they are written ("Times-Bold"), which the style form
    // ("Times,Bold") no longer matches: without the plain name, Times-Bold would fall back to
    // the descriptor's flags and come out as a plain sans serif.
    const TPDFStandardFontRow* row = FindStandardFontRow(FontSubstitutionStyleName(plain));
    return row ? row : FindStandardFontRow(plain);
}

TPDFSubstitutedFont SubstituteFont(std::string_view fontName, int flags, const std::vector<std::string>& families,
                                   int fontWeight) {
    const std::string plain = FontSubstitutionPlainName(fontName);
    std::string name = FontSubstitutionStyleName(plain);
    if (const TPDFStandardFontRow* row = SubstitutedStandardRow(fontName)) name = std::string(row->Target);

    TPDFSubstitutedFont style;
    if (FontSubstitutionTakeSuffix(name, ",Bold")) style.Bold = true;
    if (FontSubstitutionTakeSuffix(name, ",Italic")) style.Italic = true;
    if (FontSubstitutionTakeSuffix(name, ",BoldItalic")) style.Bold = style.Italic = true;

    bool italic = false;
    if (const auto family = FontSubstitutionFindFamily(families, name, italic); family != families.end())
        return {*family, style.Bold, style.Italic || italic};

    // The name's style is kept, as the peers keep it: its family in that style when installed
    // ("Verdana-BoldOblique"), else a stand-in to which the descriptor may add: a bold or italic
    // font without a family of its own came out upright and regular.
    const TPDFSubstitutedFont named = FontSubstitutionNamedStyle(plain);
    const bool bold = style.Bold || named.Bold || (flags & kFontFlagForceBold) || fontWeight >= kBoldFontWeight;
    const bool slanted = style.Italic || named.Italic || (flags & kFontFlagItalic);
    if (!named.Family.empty() && named.Family != name) {
        if (const auto family = FontSubstitutionFindFamily(families, named.Family, italic); family != families.end())
            return {*family, bold, slanted || italic};
    }
    TPDFSubstitutedFont fallback{"Arial", bold, slanted};
    if (flags & kFontFlagFixedPitch) fallback.Family = "Courier";
    if (flags & kFontFlagSerif) fallback.Family = "Times New Roman";
    return fallback;
}

std::vector<std::string> SubstitutionFamilies() {
    const TScrivletStringList& installed = GetFontFamilies(DEFAULT_CHARSET);
    std::vector<std::string> families;
    bool hasSymbol = false;
    bool hasDingbats = false;
    for (int i = 0; i < installed.GetCount(); ++i) {
        families.push_back(installed.Get(i));
        hasSymbol = hasSymbol || installed.Get(i) == OutlineFamilyFor("Symbol");
        hasDingbats = hasDingbats || installed.Get(i) == OutlineFamilyFor("ZapfDingbats");
    }
    // Windows always offers Symbol; here its stand-ins answer to the Windows names.
    if (hasSymbol) families.emplace_back("Symbol");
    if (hasDingbats) families.emplace_back("ZapfDingbats");
    std::sort(families.begin(), families.end(),
              [&installed](const std::string& a, const std::string& b) { return installed.CompareStrings(a, b) < 0; });
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}

const std::vector<std::string>& StandardFontStandIns() {
    static const std::vector<std::string> standIns = {"Arial", "Courier New", "Symbol", "Times New Roman"};
    return standIns;
}

std::string_view OutlineFamilyFor(std::string_view family) {
    if (family == "Arial") return "Nimbus Sans";
    if (family == "Arial Narrow") return "Nimbus Sans Narrow";
    if (family == "Times New Roman") return "Nimbus Roman";
    if (family == "Courier New" || family == "Courier") return "Nimbus Mono PS";
    if (family == "Symbol") return "Standard Symbols PS";
    if (family == "ZapfDingbats") return "D050000L";
    if (family == "MS UI Gothic" || family == "MS Mincho") return "IPAGothic";
    return family;
}

}  // namespace parch
