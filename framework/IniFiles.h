#pragma once
// TMemIniFile: an INI text held in memory. Sections keep the order of the text and keys the
// order within their section; empty lines and ";" comments are skipped, lines before the first
// section ignored, and the first of repeated keys wins. By default names compare exactly
// (case-sensitive), as skin descriptions need, spaces around lines, names and values go, and a
// repeated section adds its keys to the first one; TIniRules chooses otherwise.

#include <string>
#include <string_view>
#include <vector>

namespace parch {

struct TIniRules {
    bool CaseSensitive = true;
    // Lines as they stand: no spaces trimmed, and a line with an empty key kept.
    bool LiteralLines = false;
    // Off: a repeated section stands apart, and the first one answers.
    bool MergeRepeatedSections = true;
};

class TMemIniFile {
public:
    TMemIniFile() = default;
    explicit TMemIniFile(TIniRules rules) : rules_(rules) {}
    explicit TMemIniFile(std::string_view text) { SetText(text); }

    // Replaces the whole content by the INI text (CR LF, LF or CR line breaks).
    void SetText(std::string_view text);
    // Replaces the whole content by INI lines.
    void SetLines(const std::vector<std::string>& lines);
    void Clear() { sections_.clear(); }

    bool SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSections() const;
    // The keys of the section in text order; empty for a missing section.
    std::vector<std::string> ReadSection(std::string_view section) const;

    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // Decimal, or hexadecimal after "0x" or "$"; anything else gives the fallback.
    int ReadInteger(std::string_view section, std::string_view key, int fallback) const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    void ReadLines(const std::vector<std::string_view>& lines);
    bool SameName(std::string_view a, std::string_view b) const;
    const Section* FindSection(std::string_view name) const;
    const Entry* FindEntry(std::string_view section, std::string_view key) const;

    TIniRules rules_;
    std::vector<Section> sections_;
};

}  // namespace parch
