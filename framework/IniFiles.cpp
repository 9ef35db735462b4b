/*
 * Reads INI text into TMemIniFile's sections and entries and answers lookups from them. SetText
 * splits raw text into lines and SetLines takes lines as given; both pass them to ReadLines, which
 * rebuilds the whole content under the rules held in rules_. Every lookup goes through FindSection
 * and FindEntry, which scan linearly in text order and compare names with SameName, so the first
 * match answers. ReadInteger parses the value that the same lookup finds, and gives the fallback
 * on any failure.
 */
#include "framework/IniFiles.h"

#include <charconv>

#include "base/SysUtils.h"

namespace parch {

namespace {

// Cuts the text at each CR, LF or CR LF pair. The views point into text, so the text must outlive
// them. A last line without a break is kept, but a final break adds no empty line: "a\r\nb\nc"
// gives "a", "b", "c", and "a\n" gives only "a".
std::vector<std::string_view> SplitIniLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        // A CR followed by LF is one break, so the LF is skipped and no empty line appears between
        // them.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Takes an optional '-' and then decimal digits, or hex digits after "0x", "0X" or "$", and the
// rest must be digits only. The digits are read as an unsigned 32-bit magnitude and the sign is
// applied afterwards, so "$FF" gives 255 and "-0x1" gives -1.
std::optional<int> ParseIniInteger(std::string_view text) {
    int base = 10;
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    } else if (text.size() > 1 && text[0] == '$') {
        text.remove_prefix(1);
        base = 16;
    }
    // A lone "-" or an empty value gives no number.
    if (text.empty()) return std::nullopt;
    std::uint32_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // from_chars also fails on a magnitude beyond 32 bits, so "0x100000000" gives nullopt.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Hexadecimal values cover the whole 32 bits (colours); decimal ones must fit an int.
    if (base == 10 && magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu)) return std::nullopt;
    // The negation wraps in unsigned arithmetic: "-2147483648" has magnitude 0x80000000, which
    // negates to itself and becomes INT_MIN. A hex value such as "$FFFFFFFF" keeps its bits and
    // reads as -1.
    std::uint32_t bits = negative ? 0u - magnitude : magnitude;
    return static_cast<int>(bits);
}

}  // namespace

void TMemIniFile::SetText(std::string_view text) {
    ReadLines(SplitIniLines(text));
}

void TMemIniFile::SetLines(const std::vector<std::string>& lines) {
    ReadLines(std::vector<std::string_view>(lines.begin(), lines.end()));
}

// Clears and rebuilds sections_. A bracketed line opens a section (or reopens one), and any other
// line with '=' becomes an entry of the current section. Lines before the first section and lines
// without '=' are dropped.
void TMemIniFile::ReadLines(const std::vector<std::string_view>& lines) {
    sections_.clear();
    const bool literal = rules_.LiteralLines;
    Section* current = nullptr;
    for (std::string_view rawLine : lines) {
        std::string line = literal ? std::string(rawLine) : Trim(rawLine);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            std::string_view inner = std::string_view(line).substr(1, line.size() - 2);
            std::string name = literal ? std::string(inner) : Trim(inner);
            // With merging on, a header whose name was already seen reopens that section, so its
            // keys append to it. Otherwise every header makes a new section, and FindSection keeps
            // answering with the first one.
            current = rules_.MergeRepeatedSections ? const_cast<Section*>(FindSection(name)) : nullptr;
            // current is set from the new element right after emplace_back, so a reallocation of
            // sections_ never leaves it pointing at an old element.
            if (current == nullptr) current = &sections_.emplace_back(Section{name, {}});
            continue;
        }
        // The split is at the first '=', so "k=a=b" gives key "k" and value "a=b".
        size_t equals = line.find('=');
        if (current == nullptr || equals == std::string::npos) continue;
        std::string_view keyPart = std::string_view(line).substr(0, equals);
        std::string_view valuePart = std::string_view(line).substr(equals + 1);
        // The whole line was trimmed already, so only the inner sides need trimming here: "  k = v
        // " gives "k" and "v".
        std::string key = literal ? std::string(keyPart) : TrimRight(keyPart);
        if (key.empty() && !literal) continue;
        std::string value = literal ? std::string(valuePart) : TrimLeft(valuePart);
        bool repeated = false;
        // A key already in the section is dropped, so the first value wins even across merged
        // sections.
        for (const Entry& entry : current->entries) repeated = repeated || SameName(entry.key, key);
        if (!repeated) current->entries.push_back({std::move(key), std::move(value)});
    }
}

bool TMemIniFile::SameName(std::string_view a, std::string_view b) const {
    return rules_.CaseSensitive ? a == b : SameText(a, b);
}

const TMemIniFile::Section* TMemIniFile::FindSection(std::string_view name) const {
    for (const Section& section : sections_)
        if (SameName(section.name, name)) return &section;
    return nullptr;
}

// Only the first section that matches the name is searched, so with MergeRepeatedSections off,
// keys of a later section with the same name are never found.
const TMemIniFile::Entry* TMemIniFile::FindEntry(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    if (found == nullptr) return nullptr;
    for (const Entry& entry : found->entries)
        if (SameName(entry.key, key)) return &entry;
    return nullptr;
}

bool TMemIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindEntry(section, key) != nullptr;
}

std::vector<std::string> TMemIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const Section& section : sections_) names.push_back(section.name);
    return names;
}

std::vector<std::string> TMemIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* found = FindSection(section))
        for (const Entry& entry : found->entries) keys.push_back(entry.key);
    return keys;
}

std::string TMemIniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
    const Entry* entry = FindEntry(section, key);
    return entry ? entry->value : std::string(fallback);
}

int TMemIniFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
    const Entry* entry = FindEntry(section, key);
    if (entry == nullptr) return fallback;
    // A value that is present but does not parse, such as "12abc" or "", gives the fallback, just
    // as a missing key does.
    return ParseIniInteger(entry->value).value_or(fallback);
}

}  // namespace parch
